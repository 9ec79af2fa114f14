#pragma once

// The inbox the messaging benchmarks run against: the settings store with Ana signed in as the
// local account, the encrypted messaging store in a temporary folder, the account stand-in
// behind a signed-in session with the accounts given, and the process's inbox state loaded
// from it.
// Torn down in the reverse order when it goes.

#include "apoio/conta_simulada.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/portas/conta_de_sync.h"
#include "data/store.h"
#include "mensagens/banco/banco_mensagens.h"
#include "mensagens/mensagens_api.h"
#include "mensagens/mensagens_estado.h"
#include "ui/base/servicos_da_interface.h"

#include <QTemporaryDir>

inline const QString kEuNaCaixa = QStringLiteral("ana");

class ContaDoBench : public app_state::ContaDeSync {
public:
    QString base;
    std::optional<app_state::PerfilDeSync> provedorDaSincronia() const override {
        return app_state::PerfilDeSync{QStringLiteral("zu"), base, true, false};
    }
    QString idDaConta() const override { return kEuNaCaixa; }
    bool contaConectada() const override { return true; }
    QCoro::Task<QString> chaveDoPerfil(QString) override { co_return QStringLiteral("chave-de-ana"); }
    QCoro::Task<QString> garantirIdAparelho() override { co_return QStringLiteral("aparelho-1"); }
};

class CaixaDeBench {
public:
    CaixaDeBench() {
        apoio::abrirStoreDeTeste();
        apoio::aguardar(servicos::store().setContaLocal(QStringLiteral("ana@exemplo.com")));
        BancoMensagens::definirPastaParaTeste(_pasta.path());
        conta.base = servidor.base();
    }
    // The inbox with these channel accounts, loaded; false when it did not load in 20 s.
    bool ligar(Json contas) {
        servidor.mensagens.contas = std::move(contas);
        app_state::instalarContaDeSync(&conta);
        MensagensApi::esquecer();
        servicos_ui::mensagensEstado().ligar();
        return apoio::girarAte([] { return servicos_ui::mensagensEstado().carregado(); }, 20'000);
    }
    ~CaixaDeBench() {
        servicos_ui::mensagensEstado().desligar();
        servicos_ui::mensagensEstado().limpar();
        apoio::aguardar(BancoMensagens::fechar());
        BancoMensagens::definirPastaParaTeste(std::nullopt);
        app_state::instalarContaDeSync(nullptr);
    }

    apoio::ContaSimulada servidor;
    ContaDoBench conta;

private:
    QTemporaryDir _pasta;
};
