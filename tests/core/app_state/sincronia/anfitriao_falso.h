#pragma once

// A stand-in for the central state behind the account sync: one sync profile and its key
// (signed out while `perfil` is none), the local owner "eu", failure texts shown as they
// come, and no account snapshot, open conversation, list or turns.

#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/base/assincrono.h"

namespace sincronia_teste {

class AnfitriaoFalso : public AnfitriaoDaSincronia {
public:
    std::optional<ProviderProfile> perfil;
    QString chave;
    QString dono = QStringLiteral("eu");

    QList<ProviderProfile> provedores() const override {
        return perfil ? QList<ProviderProfile>{*perfil} : QList<ProviderProfile>{};
    }
    std::optional<ProviderProfile> provedorDaSincronia() const override { return perfil; }
    std::optional<ProviderProfile> provedorAtivo() const override { return perfil; }
    QCoro::Task<QString> chaveDoPerfil(QString) override { co_return assincrono::copia(chave); }
    QString contaDasConversas() const override { return dono; }
    QString idDaConta() const override { return {}; }
    std::optional<ZuAccount> conta() const override { return std::nullopt; }
    bool emPrimeiroPlano() const override { return true; }
    bool encerrando() const override { return false; }
    void marcarFalhaDeRede() override {}
    void marcarRedeOk() override {}
    QString erroParaTela(const std::optional<QString>& erro) const override {
        return erro.value_or(QString());
    }
    QCoro::Task<> ligarServidorDaCasa() override { co_return; }
    // The automations' sync is tied nowhere.
    void ligarSincroniaDasAutomacoes(std::function<void()>) override {}

    std::optional<Conversation> conversaAberta() const override { return std::nullopt; }
    void mudarConversaAberta(const QString&, const std::function<void(Conversation&)>&) override {}
    QList<Message> mensagensAbertas() const override { return {}; }
    void substituirMensagemAberta(const Message&) override {}
    QCoro::Task<> abrirConversa(QString, QString) override { co_return; }
    bool conversaOcupada(const QString&) const override { return false; }
    bool streaming() const override { return false; }
    bool filaVazia(const QString&) const override { return true; }
    bool sessaoCancelada(const QString&) const override { return false; }
    QCoro::Task<> lembrarAvisoMcp(QString, std::optional<AvisoMcp>) override { co_return; }
    QCoro::Task<> recuperarPlanosAprovados(QString) override { co_return; }
    QCoro::Task<> acertarMotorDe(Conversation, bool) override { co_return; }
    QStringList mcpsAtivosDe(const std::optional<Conversation>&) const override { return {}; }

    QList<Conversation> conversasDaLista() const override { return {}; }
    QCoro::Task<> recarregarConversas() override { co_return; }
    void recalcularLista() override {}
    QCoro::Task<bool> apagarConversaLocal(QString) override { co_return false; }
    void definirProjetosUsadosNaConta(QSet<QString>) override {}
    // No companions here: nothing merged, nothing to link.
    bool legadoDaSinapseJuntado(const QString&, qint64) const override { return false; }
    void conversaDaSinapseChegou(const QString&) override {}
};

} // namespace sincronia_teste
