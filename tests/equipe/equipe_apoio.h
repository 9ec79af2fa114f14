#pragma once

// The team suites' fixture: a fresh central state with the store open and the account-sync
// provider "p1" on the one account-server stand-in, whose accounts Ana (the principal),
// Bruno and Carla speak by their own keys. Nobody is signed in until `entrar`.

#include "apoio/conta_simulada.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "equipe/caixa_equipe.h"
#include "equipe/equipe_estado.h"

namespace equipe_teste {

using namespace Qt::StringLiterals;

inline const QString kAna = u"a11ce000000000000000000000000001"_s;
inline const QString kBruno = u"b0b00000000000000000000000000002"_s;
inline const QString kCarla = u"ca7a0000000000000000000000000003"_s;

class NaContaDaEquipe : public estado_teste::EstadoTeste {
public:
    void SetUp() override {
        estado_teste::EstadoTeste::SetUp();
        abrirStore();
        partes_da_raiz::refazerEstadoDaEquipe();
        partes_da_raiz::refazerCaixaDaEquipe();
        conta.exigirChave = true;
        apoio::Titular& ana = conta.titulares.first();
        ana = {kAna, u"ana@lumora.local"_s, u"Ana"_s, u"chave-ana"_s, u"/zu/equipe/foto/ana.png"_s};
        conta.mensagens.idDoTitular = kAna;
        conta.adicionarTitular({kBruno, u"bruno@lumora.local"_s, u"Bruno"_s, u"chave-bruno"_s, {}});
        conta.adicionarTitular({kCarla, u"carla@lumora.local"_s, u"Carla"_s, u"chave-carla"_s, {}});
        ProviderProfile p = perfil(u"p1"_s);
        p.baseUrl = conta.base();
        p.zuSync = true;
        estado().provedores().definirProvedores({p});
    }
    void TearDown() override {
        partes_da_raiz::refazerCaixaDaEquipe();
        partes_da_raiz::refazerEstadoDaEquipe();
        estado().sessaoDaConta().definirContaParaTeste(std::nullopt);
        girar();
        estado_teste::EstadoTeste::TearDown();
    }

    // Signs in as that account: its key in the vault, then the account snapshot.
    void entrar(const QString& id) {
        const apoio::Titular* t = conta.titularPorId(id);
        ASSERT_NE(t, nullptr);
        cofre->itens.insert(u"apikey_p1"_s, t->chave);
        estado().sessaoDaConta().definirContaParaTeste(ZuAccount::fromJson(
            Json{{"id", json::js(t->id)}, {"email", json::js(t->email)}, {"plan", "pro"}}));
        Q_EMIT estado().sessaoDaConta().mudou();
    }
    void sair() {
        estado().sessaoDaConta().definirContaParaTeste(std::nullopt);
        Q_EMIT estado().sessaoDaConta().mudou();
    }

    // The team requests that reached the stand-in on this path (after "/v1/zu/equipe").
    QList<apoio::PedidoGravado> pedidosEm(const QString& caminho) const {
        return conta.servidor.pedidosEm(u"/v1/zu/equipe"_s + caminho);
    }
    static void avancar(qint64 ms) { relogio::RelogioManual::atual()->avancar(ms); }

    // A team of Ana (owner) and Bruno (member) named `nome`; answers its id.
    QString equipeDaAnaEDoBruno(const QString& nome) {
        return conta.equipes.criar(Json{{"nome", json::js(nome)}},
                                   {{kAna, u"dono"_s}, {kBruno, u"membro"_s}});
    }

    apoio::ContaSimulada conta;
};

} // namespace equipe_teste
