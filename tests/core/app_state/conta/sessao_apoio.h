#pragma once

// A plain host for the account session's tests that need only the service: the profiles and keys it
// answers with, the neighbours' values it hands out, and a record of what the service asked of them.

#include "core/app_state/conta/sessao_da_conta.h"

#include "apoio/avisos_do_processo.h"
#include "core/avisos/push.h"
#include "sync/zu_sync.h"

class AnfitriaoDaSessaoDeTeste : public AnfitriaoDaSessaoDaConta {
public:
    QList<ProviderProfile> perfis;
    QHash<QString, QString> chaves;
    QList<Conversation> lista;
    bool primeiroPlano = true;
    qint64 geracaoDeFilas = 0;
    // Ids of the shared prompt queues that were told of a change.
    QStringList filasAvisadas;

    std::optional<ProviderProfile> provedorDaSincronia() const override {
        for (const ProviderProfile& p : perfis)
            if (p.zuSync) return p;
        return std::nullopt;
    }
    std::optional<ProviderProfile> provedorDaCasa() const override { return std::nullopt; }
    std::optional<ProviderProfile> provedorAtivo() const override {
        return perfis.isEmpty() ? std::nullopt : std::optional(perfis.first());
    }
    QList<ProviderProfile> provedores() const override { return perfis; }
    QCoro::Task<QString> chaveDoPerfil(QString idDoPerfil) override { co_return chaves.value(idDoPerfil); }
    QCoro::Task<> salvarProvedor(ProviderProfile, std::optional<QString>) override { co_return; }
    QCoro::Task<> definirProvedorAtivo(QString) override { co_return; }
    QCoro::Task<> removerProvedor(QString) override { co_return; }
    QCoro::Task<QStringList> buscarModelos(ProviderProfile) override { co_return QStringList(); }

    QCoro::Task<> sincronizarEspaco() override { co_return; }
    QCoro::Task<> sincronizarMcps() override { co_return; }
    QCoro::Task<> sincronizarAutomacoesConta() override { co_return; }
    QCoro::Task<> puxarConversaDaConta(ProviderProfile, ZuSync, QString, qint64) override { co_return; }
    QCoro::Task<bool> aplicarExclusaoRemota(ZuDeletedConversation) override { co_return false; }
    void esquecerNovaSync() override {}
    QCoro::Task<> contarMemorias() override { co_return; }

    void fecharConversaAberta() override {}
    void cancelarTurnos() override {}
    void esquecerFilasNaMemoria() override {}
    void esquecerProjetosDoEspaco() override {}
    void esquecerListaDoDono() override {}
    QCoro::Task<> recarregarLista() override { co_return; }
    void pararReligador() override {}
    void esquecerFalhasDeSsh() override {}
    void iniciarCanalExecutor() override { ++canaisIniciados; }
    int canaisIniciados = 0;

    bool emPrimeiroPlano() const override { return primeiroPlano; }
    bool encerrando() const override { return false; }
    const QList<Conversation>& conversas() const override { return lista; }
    qint64 geracaoDasFilas() const override { return geracaoDeFilas; }
    QCoro::Task<> filaMudouPeloEvento(QString id) override {
        filasAvisadas << id;
        co_return;
    }
    // A push session of the service's own, over the process's store and notices.
    PushLumora pushDaSessao{apoio::avisosDoProcesso()};
    PushLumora& push() override { return pushDaSessao; }
};
