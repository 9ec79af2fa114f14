#pragma once

// The provider profiles' tests that need only the service: the central state's fresh store
// and vault (EstadoTeste) and a Provedores of their own on a plain host whose fields the
// tests set and read.

#include "core/app_state/estado_apoio.h"
#include "core/app_state/provedores/provedores.h"

namespace estado_teste {

class AnfitriaoDosProvedoresDeTeste : public AnfitriaoDosProvedores {
public:
    std::optional<Conversation> aberta;
    QList<Conversation> lista;
    QHash<QString, QString> avisosDoMotor;
    bool admin = false;
    bool emSincronia = false;
    // "conta", "mcps", "sync <pages>" and "eventos", in the order asked.
    QStringList passosDaConta;

    std::optional<Conversation> conversaAberta() const override { return aberta; }
    QList<Conversation> conversasDaLista() const override { return lista; }
    void mudarConversaAberta(const QString& id, const std::function<void(Conversation&)>& mudar) override {
        if (aberta && aberta->id == id) mudar(*aberta);
    }
    void definirMotorNaLista(const QString& id, const QString& providerId, const QString& modelo) override {
        for (Conversation& c : lista)
            if (c.id == id) {
                c.providerId = providerId;
                c.model = modelo;
            }
    }
    void definirAvisoDoMotor(const QString& conversaId, const QString& aviso) override {
        avisosDoMotor.insert(conversaId, aviso);
    }
    bool souAdmin() const override { return admin; }
    bool capacidadeDoModeloEm(const Conversation&, const QString&) const override { return true; }
    bool sincronizando() const override { return emSincronia; }
    QCoro::Task<> carregarConta(bool) override {
        passosDaConta << QStringLiteral("conta");
        co_return;
    }
    QCoro::Task<> sincronizarMcps() override {
        passosDaConta << QStringLiteral("mcps");
        co_return;
    }
    QCoro::Task<> sincronizar(int paginas) override {
        passosDaConta << QStringLiteral("sync %1").arg(paginas);
        co_return;
    }
    QCoro::Task<> ligarEventos() override {
        passosDaConta << QStringLiteral("eventos");
        co_return;
    }
};

// The store open, and a service of the test's own.
class ServicoDeProvedoresTeste : public EstadoTeste {
public:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
    }
    AnfitriaoDosProvedoresDeTeste anfitriao;
    Provedores provedores{anfitriao};
};

} // namespace estado_teste
