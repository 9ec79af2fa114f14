/*
 * A host for the settings code that answers from plain public fields, so a test decides the open
 * conversation, its messages, the loaded list and the provider profiles by assigning them. The
 * methods that change the open conversation act on those same fields, and the ones that take a
 * conversation id do nothing when another conversation is open. The remaining coroutines finish at
 * once without touching any field, so what a test sees change comes from the settings themselves.
 */
#pragma once

// The conversation settings' tests that need no central state: a plain host whose fields the
// tests set and read.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "sync/zu_sync.h"

#include <algorithm>

class AnfitriaoDosAjustesDeTeste : public AnfitriaoDosAjustes {
public:
    std::optional<Conversation> aberta;
    QList<Message> abertas;
    QList<Conversation> lista;
    QList<ProviderProfile> perfis;
    bool zuPermitido = false;
    bool comConta = false;
    QSet<QString> ocupadas;

    std::optional<Conversation> conversaAberta() const override { return aberta; }
    // The change runs in place on the field. With nothing open, or with another id open, the
    // callback is not called at all.
    void mudarConversaAberta(const QString& id, const std::function<void(Conversation&)>& mudar) override {
        if (aberta && aberta->id == id) mudar(*aberta);
    }
    QList<Message> mensagensAbertas() const override { return abertas; }
    // Matches by message id alone, since no conversation id arrives here. A message whose id is
    // not in the list is dropped, not appended.
    void substituirMensagemAberta(const Message& mensagem) override {
        for (Message& m : abertas)
            if (m.id == mensagem.id) m = mensagem;
    }
    void acrescentarMensagensAbertas(const QString& conversaId, const QList<Message>& novas) override {
        if (aberta && aberta->id == conversaId) abertas << novas;
    }
    void removerMensagemAberta(const QString& conversaId, const QString& mensagemId) override {
        if (aberta && aberta->id == conversaId)
            abertas.removeIf([&](const Message& m) { return m.id == mensagemId; });
    }
    QCoro::Task<> novaConversa() override {
        aberta = Conversation(QStringLiteral("nova"), {}, {}, {}, 0, 0, {});
        abertas.clear();
        co_return;
    }
    void novoChat() override {
        aberta.reset();
        abertas.clear();
    }
    QCoro::Task<> reabrirConversa(QString) override { co_return; }
    std::optional<Conversation> conversaDaLista(const QString& id) const override {
        const auto it =
            std::find_if(lista.cbegin(), lista.cend(), [&](const Conversation& c) { return c.id == id; });
        // The caller gets a copy, so changing it leaves the list as it was.
        return it == lista.cend() ? std::nullopt : std::optional(*it);
    }
    QCoro::Task<> recarregarConversas() override { co_return; }
    std::optional<ProviderProfile> provedorDaSincronia() const override {
        // The first match in list order wins: a second profile with zuSync set is ignored.
        for (const ProviderProfile& p : perfis)
            if (p.zuSync) return p;
        return std::nullopt;
    }
    QCoro::Task<QString> chaveDoPerfil(QString) override { co_return QStringLiteral("chave"); }
    QList<ProviderProfile> provedores() const override { return perfis; }
    std::optional<ProviderProfile> provedorAtivo() const override {
        return perfis.isEmpty() ? std::nullopt : std::optional(perfis.first());
    }
    std::optional<ProviderProfile>
    provedorDaConversa(const std::optional<Conversation>& conversa) const override {
        // No conversation gives the active provider, but a conversation with an unknown providerId
        // gives nothing; it does not fall back to the active one.
        if (!conversa) return provedorAtivo();
        for (const ProviderProfile& p : perfis)
            if (p.id == conversa->providerId) return p;
        return std::nullopt;
    }
    bool ehDaCasa(const ProviderProfile&) const override { return false; }
    std::optional<QString> motorDaCasaCorrigido(const QString&, bool) const override { return std::nullopt; }
    bool podeZu() const override { return zuPermitido; }
    bool temConta() const override { return comConta; }
    QCoro::Task<> aplicarConversaDaConta(ProviderProfile, ZuConversation) override { co_return; }
    QCoro::Task<> sincronizarModeloDaConversa(Conversation) override { co_return; }
    bool conversaOcupada(const QString& id) const override { return ocupadas.contains(id); }
    bool streaming() const override { return false; }
    QCoro::Task<> responderPedidoGuardado(Conversation, Message) override { co_return; }
    QCoro::Task<> tituloProvisorio(Conversation, QString) override { co_return; }
    qint64 instanteDepoisDe(const QList<Message>& mensagens) const override {
        // The list need not be in time order: createdAt values 5, 9 and 7 give 10, and an empty
        // list gives 1.
        qint64 ultimo = 0;
        for (const Message& m : mensagens)
            ultimo = std::max(ultimo, m.createdAt);
        return ultimo + 1;
    }
};
