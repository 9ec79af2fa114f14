// The icon badge's unread counter: it counts the finished, unseen conversations of the list
// its starter hands it, recounts when that list or its status marks change, and stops hearing
// them once switched off.

#include "core/avisos/contador_nao_lidas.h"

#include "apoio/tarefa.h"
#include "core/avisos/contador_icone.h"
#include "core/conversas/status_na_lista.h"
#include "core/portas/conta_de_sync.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>
#include <memory>

namespace {

// A signed-in account whose session never changes.
class ContaConectada : public app_state::ContaDeSync {
public:
    std::optional<app_state::PerfilDeSync> provedorDaSincronia() const override { return std::nullopt; }
    QCoro::Task<QString> chaveDoPerfil(QString) override { co_return QString(); }
    bool contaConectada() const override { return true; }
};

class ContadorNaoLidas : public ::testing::Test {
public:
    void SetUp() override {
        anterior = app_state::contaDeSync();
        app_state::instalarContaDeSync(&conta);
    }
    void TearDown() override {
        if (contador_nao_lidas::ligadoParaTeste())
            apoio::aguardar(contador_nao_lidas::desligarContadorNaoLidas(icone));
        contador_nao_lidas::esquecerFontesParaTeste();
        app_state::instalarContaDeSync(anterior);
    }
    // "c1" ran and stopped while another conversation was open: finished and unseen.
    void c1ConcluidaSemSerVista() {
        marcas.observar({{u"c1"_qs, TrabalhoNaLista::rodando}}, u"outra"_qs, {});
        marcas.observar({}, u"outra"_qs, {});
    }
    // The last count handed to the badge once the queue applied it.
    int ultima() {
        apoio::girarAte([] { return false; }, 20);
        return contagens->isEmpty() ? -1 : contagens->last();
    }

    // The list's status marks the counter reads.
    StatusDasConversas marcas;
    ContaConectada conta;
    app_state::ContaDeSync* anterior = nullptr;
    std::shared_ptr<QList<int>> contagens = std::make_shared<QList<int>>();
    // The badge the counter hands its counts to: each one it applies is written down.
    ContadorIcone icone{[contagens = contagens](int n, QString) -> QCoro::Task<> {
        *contagens << n;
        co_return;
    }};
    // The badge as the counter looks it up at each count.
    std::function<ContadorIcone&()> doIcone() {
        return [this]() -> ContadorIcone& { return icone; };
    }
    // The list's ids, and an object whose name change stands for the list's change signal.
    QStringList ids;
    QObject lista;
    contador_nao_lidas::ListaDoContador listaDoContador() {
        return {[this] { return ids; },
                [this](std::function<void()> aoMudar) {
                    return QObject::connect(&lista, &QObject::objectNameChanged, &lista, std::move(aoMudar));
                },
                [this](const QStringList& quais) { return marcas.concluidasNaoLidas(quais); },
                [this](std::function<void()> aoMudar) {
                    return QObject::connect(&marcas, &StatusDasConversas::mudou, &marcas, std::move(aoMudar));
                }};
    }
};

} // namespace

TEST_F(ContadorNaoLidas, CountsTheHandedListAndRecountsWhenItChangesUntilSwitchedOff) {
    c1ConcluidaSemSerVista();
    contador_nao_lidas::ligarContadorNaoLidas(doIcone(), listaDoContador());
    EXPECT_EQ(ultima(), 0) << "c1 is not listed yet";

    ids = {u"c1"_qs, u"c2"_qs};
    lista.setObjectName(u"mudou-1"_qs);
    EXPECT_EQ(ultima(), 1);
    EXPECT_EQ(contador_nao_lidas::contagemAtual(), 1);

    ids = {u"c2"_qs};
    lista.setObjectName(u"mudou-2"_qs);
    EXPECT_EQ(ultima(), 0);

    apoio::aguardar(contador_nao_lidas::desligarContadorNaoLidas(icone));
    const qsizetype depois = contagens->size();
    ids = {u"c1"_qs};
    lista.setObjectName(u"mudou-3"_qs);
    apoio::girarAte([] { return false; }, 20);
    EXPECT_EQ(contagens->size(), depois) << "a switched-off counter no longer hears the list";
}

TEST_F(ContadorNaoLidas, AnAddedSourceCountsAndIsHeardWhileTheCounterIsOn) {
    int daFonte = 0;
    QObject fonte;
    contador_nao_lidas::ligarContadorNaoLidas(doIcone(), listaDoContador());
    // Added after the counter is on: heard at once.
    contador_nao_lidas::adicionarFonte(
        {[&daFonte] { return daFonte; },
         [&fonte](std::function<void()> aoMudar) {
             return QList{QObject::connect(&fonte, &QObject::objectNameChanged, &fonte, std::move(aoMudar))};
         }});
    daFonte = 4;
    fonte.setObjectName(u"mudou"_qs);
    EXPECT_EQ(ultima(), 4);
    c1ConcluidaSemSerVista();
    ids = {u"c1"_qs};
    lista.setObjectName(u"mudou-1"_qs);
    EXPECT_EQ(ultima(), 5);
    EXPECT_EQ(contador_nao_lidas::contagemAtual(), 5);
}

TEST_F(ContadorNaoLidas, RecountsWhenAListedConversationsMarkChangesUntilSwitchedOff) {
    ids = {u"c1"_qs};
    contador_nao_lidas::ligarContadorNaoLidas(doIcone(), listaDoContador());
    EXPECT_EQ(ultima(), 0);
    // Only the marks change (the list stays): the badge follows them.
    StatusDasConversas& status = marcas;
    status.observar({{u"c1"_qs, TrabalhoNaLista::rodando}}, u"outra"_qs, {});
    status.observar({}, u"outra"_qs, {});
    Q_EMIT status.mudou();
    EXPECT_EQ(ultima(), 1);
    // Opening c1 marks it seen.
    status.observar({}, u"c1"_qs, {});
    Q_EMIT status.mudou();
    EXPECT_EQ(ultima(), 0);

    apoio::aguardar(contador_nao_lidas::desligarContadorNaoLidas(icone));
    const qsizetype depois = contagens->size();
    status.observar({{u"c1"_qs, TrabalhoNaLista::rodando}}, u"outra"_qs, {});
    status.observar({}, u"outra"_qs, {});
    Q_EMIT status.mudou();
    apoio::girarAte([] { return false; }, 20);
    EXPECT_EQ(contagens->size(), depois) << "a switched-off counter no longer hears the marks";
}
