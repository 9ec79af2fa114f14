#pragma once

// The fixture of the messaging-state tests: a real settings store with an in-memory vault,
// the manual clock, the real encrypted store in a temporary folder, a signed-in account
// whose session can be switched, the account server's messaging stand-in, the permission
// service with a scripted person, and the notices recorded.

#include "apoio/avisos_do_processo.h"
#include "apoio/conta_simulada.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/avisos/notificacoes.h"
#include "core/avisos/push.h"
#include "core/base/relogio.h"
#include "core/diagnostico/log_local.h"
#include "core/permissoes/permissoes_apoio.h"
#include "core/portas/conta_de_sync.h"
#include "data/store.h"
#include "mensagens/banco/banco_mensagens.h"
#include "mensagens/banco/cripto_mensagens.h"
#include "mensagens/estados_da_caixa.h"
#include "mensagens/mensagens_api.h"
#include "mensagens/mensagens_estado.h"
#include "ui/base/servicos_da_interface.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace mensagens_teste {

using apoio::aguardar;

class ContaTrocavel : public app_state::ContaDeSync {
public:
    QString base;
    QString conta = QStringLiteral("ana");
    int leituras = 0;
    QList<std::function<void()>> ouvintes;
    std::optional<app_state::PerfilDeSync> provedorDaSincronia() const override {
        if (conta.isEmpty()) return std::nullopt;
        return app_state::PerfilDeSync{QStringLiteral("zu"), base, true, false};
    }
    QString idDaConta() const override { return conta; }
    bool contaConectada() const override { return !conta.isEmpty(); }
    QCoro::Task<QString> chaveDoPerfil(QString) override {
        ++leituras;
        co_return QStringLiteral("chave-de-") + conta;
    }
    QCoro::Task<QString> garantirIdAparelho() override { co_return QStringLiteral("aparelho-1"); }
    QMetaObject::Connection aoMudarConta(std::function<void()> f) override {
        ouvintes << std::move(f);
        return {};
    }
    void trocar(const QString& nova) {
        conta = nova;
        const auto copia = ouvintes;
        for (const auto& f : copia)
            f();
    }
};

inline Json contaWhats(const QString& id = QStringLiteral("whatsapp:1"),
                       const QString& papel = QStringLiteral("dono")) {
    return Json{{"id", json::js(id)}, {"canal", "whatsapp"}, {"apelido", "Loja"}, {"papel", json::js(papel)}};
}

// A fresh pair of inbox states, kept to the end of the test program: a loop or a wait of an
// earlier case may still wake on its states after they were stopped, and finds them there.
inline EstadosDaCaixa& novosEstadosDaCaixa() {
    // Never destroyed either, so that the states stay reachable to the end.
    static auto* feitos = new QList<EstadosDaCaixa*>();
    *feitos << new EstadosDaCaixa({&servicos::notificacoes, &pushDaRaiz, &servicos::log, &servicos::store});
    return *feitos->last();
}

class MensagensBase : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar(1'700'000'000'000);
        apoio::abrirStoreDeTeste();
        aguardar(servicos::store().setContaLocal(QStringLiteral("ana@exemplo.com")));
        ASSERT_TRUE(pasta.isValid());
        BancoMensagens::definirPastaParaTeste(pasta.path());
        apoio::reiniciarPermissoes();
        pessoa.instalar();
        apoio::refazerNotificacoes();
        apoio::refazerPush();
        pushDaRaiz().emPrimeiroPlano = [this] { return primeiroPlano; };
        conta.base = servidor.base();
        app_state::instalarContaDeSync(&conta);
        MensagensApi::esquecer();
        EstadosDaCaixa& novos = novosEstadosDaCaixa();
        estado_ = &novos.mensagens();
        atendente_ = &novos.atendente();
    }
    void TearDown() override {
        pararEstados();
        // The inbox's receiver waits on the clock or on a poll the stand-in holds on it: moved
        // past both, it wakes, finds its account gone and ends, instead of staying suspended
        // until the test program exits.
        avancar(servidor.mensagens.esperaDaFilaMs + MensagensEstado::kEsperaLongaMs + 1'000, 5'000);
        aguardar(BancoMensagens::fechar());
        BancoMensagens::definirPastaParaTeste(std::nullopt);
        app_state::instalarContaDeSync(nullptr);
        apoio::refazerPush();
        apoio::reiniciarPermissoes();
        relogio::RelogioManual::desinstalar();
    }
    static MensagensEstado& estado() { return *estado_; }
    static AtendenteEstado& atendente() { return *atendente_; }
    // The case's inbox stops (its receiver ends, its loads are dropped) and a fresh one takes
    // its place, as after a restart of the program.
    void reiniciarEstados() {
        pararEstados();
        EstadosDaCaixa& novos = novosEstadosDaCaixa();
        estado_ = &novos.mensagens();
        atendente_ = &novos.atendente();
    }
    // The case goes on with the program's own inbox, the one the root hands to the screens it
    // opens itself (a notice's page, a link); the end of the case stops it.
    void usarOsDoPrograma() {
        pararEstados();
        estado_ = &servicos_ui::mensagensEstado();
        atendente_ = &servicos_ui::atendenteEstado();
    }
    // Stops the case's inbox: the account is no longer followed, its timers stop, its receiver
    // ends and what it held is forgotten; the account's listeners it left go with it.
    void pararEstados() {
        estado().desligar();
        estado().limpar();
        conta.ouvintes.clear();
        MensagensApi::esquecer();
    }
    static void girar(int ms = 30) {
        apoio::girarAte([] { return false; }, ms);
    }
    // Advances the manual clock in steps, turning the event loop between them.
    static void avancar(qint64 ms, qint64 passo = 250) {
        for (qint64 feito = 0; feito < ms; feito += passo) {
            relogio::RelogioManual::atual()->avancar(std::min(passo, ms - feito));
            girar(5);
        }
        girar(20);
    }
    static qint64 agoraS() { return relogio::agoraMs() / 1000; }
    // Loads with the given accounts and waits for the load to finish.
    void carregarCom(const Json& contas) {
        servidor.mensagens.contas = contas;
        const bool carrega = !estado().carregado();
        const qint64 antes = estado().mudancas();
        estado().ligar();
        ASSERT_TRUE(apoio::girarAte([] { return estado().carregado(); }, 20'000));
        // With accounts, the load goes on after it reads as loaded: their assignments and reply
        // windows arrive on their own, and that pass ends with a notice of change. A test that
        // went on before it would meet that notice in the middle of its own first steps.
        if (carrega && !estado().idsDasContas().isEmpty())
            ASSERT_TRUE(apoio::girarAte([antes] { return estado().mudancas() > antes; }, 20'000));
        girar(30);
    }
    std::shared_ptr<BancoMensagens> banco() {
        return aguardar(BancoMensagens::de(servicos::store(), conta.conta));
    }
    static Json evento(const QString& t, const QString& conversa, Json resto = Json::object(),
                       const QString& contaId = QStringLiteral("whatsapp:1")) {
        Json e = {{"t", json::js(t)}, {"conta", json::js(contaId)}, {"conversa", json::js(conversa)}};
        for (auto it = resto.begin(); it != resto.end(); ++it)
            e[it.key()] = *it;
        return e;
    }
    // A customer's message event, sent `ts` seconds since the epoch.
    static Json doCliente(const QString& conversa, const QString& id, qint64 ts,
                          const QString& texto = QStringLiteral("oi")) {
        return evento(QStringLiteral("msg"), conversa,
                      Json{{"id", json::js(id)},
                           {"ts", ts},
                           {"origem", "webhook"},
                           {"texto", json::js(texto)},
                           {"nome", "Bia"}});
    }
    static Json lote(Json eventos) { return Json{{"versao", 3}, {"eventos", std::move(eventos)}}; }
    // An event sealed for this device, as the server would send it.
    QString selado(const Json& ev) {
        const QByteArray segredo =
            aguardar(estado().chaveDoAparelhoParaTeste(MensagensApi::capturarSessao()));
        const QByteArray publica = aguardar(CriptoMensagens::publicaDe(segredo));
        return apoio::MensagensDaConta::selar(publica, QStringLiteral("aparelho-1"), json::bytes(ev));
    }
    Json item(qint64 id, const Json& ev) { return Json{{"id", id}, {"envelope", json::js(selado(ev))}}; }

    // The case's inbox states (the messaging state and the attendant's it follows).
    static inline MensagensEstado* estado_ = nullptr;
    static inline AtendenteEstado* atendente_ = nullptr;
    QTemporaryDir pasta;
    apoio::ContaSimulada servidor;
    ContaTrocavel conta;
    permissoes_teste::Pessoa pessoa;
    bool primeiroPlano = false;
};

} // namespace mensagens_teste
