/*
 * Checks how a provider profile becomes a state, a set of model chips and a models line, and that
 * the card shows the same and reports its refreshes. The pure functions get plain profiles in
 * tables; the refresh tests register a profile in AppState, script a simulated server, await the
 * task from atualizarParaTeste and then read the card's labels. Routes are scripted again between
 * refreshes to move one card from failure to success or back. Provider list, store, theme and
 * language are shared by the whole process, so tests that change the theme or language put them
 * back and the fixture renews the root.
 */
#include "ui/conta/cartao_provedor.h"
#include "apoio/idioma_de_teste.h"

#include "apoio/captura.h"
#include "apoio/clientes_oficiais.h"
#include "apoio/raiz_nova.h"
#include "apoio/servidor_simulado.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/provedores/atualizacao_provedores.h"
#include "core/texto/idioma.h"
#include "ui/base/tema.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The starting profile is a custom preset reached through the API, with no models set; tests that
// need the house, a known preset or an official account change the fields afterwards.
ProviderProfile perfil(const QString& id, const QString& url, ProviderAccess acesso = ProviderAccess::api) {
    ProviderProfile p;
    p.id = id;
    p.name = u"Provedor "_qs + id;
    p.baseUrl = url;
    p.access = acesso;
    p.presetId = u"custom"_qs;
    return p;
}

// Names run from modelo-1 to modelo-n, so a name's number is its place in the list; zero gives an
// empty list.
QStringList modelos(int n) {
    QStringList l;
    for (int i = 1; i <= n; ++i)
        l << u"modelo-"_qs + QString::number(i);
    return l;
}

// Takes labels at any depth, shown or hidden, and leaves out button texts, since a QPushButton is
// not a QLabel.
QStringList textos(const QWidget& w) {
    QStringList r;
    for (QLabel* l : w.findChildren<QLabel*>())
        if (!l->text().isEmpty()) r << l->text();
    return r;
}

struct Cartao : ::testing::Test {
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::abrirStoreDeTeste();
        apoio::raizNova();
    }
    void TearDown() override {
        // A card shown starts the check of its client's version; it ends before the next test's
        // state (and, after the last test, before the process's leak check).
        apoio::girarAte([] { return !servicos::atualizadorDeProvedores().conferindo(); });
        apoio::raizNova();
    }
};

} // namespace

TEST_F(Cartao, HowAProfileReachesItsModels) {
    const struct {
        const char* url;
        ProviderAccess acesso;
        bool daCasa;
        EstadoDoProvedor estado;
        const char* rotulo;
    } casos[] = {
        {"http://192.168.0.20:8080/v1", ProviderAccess::api, false, EstadoDoProvedor::local, "Local"},
        {"https://api.openai.com/v1", ProviderAccess::api, false, EstadoDoProvedor::chavePropria,
         "Chave própria"},
        {"http://172.32.0.1/v1", ProviderAccess::api, false, EstadoDoProvedor::chavePropria, "Chave própria"},
        {"http://172.16.4.2:1234/v1", ProviderAccess::api, false, EstadoDoProvedor::local, "Local"},
        {"http://172.31.255.9/v1", ProviderAccess::api, false, EstadoDoProvedor::local, "Local"},
        {"http://10.1.2.3/v1", ProviderAccess::api, false, EstadoDoProvedor::local, "Local"},
        {"https://meu-servidor.example:11434/v1", ProviderAccess::api, false, EstadoDoProvedor::local,
         "Local"},
        {"http://LOCALHOST:9000/v1", ProviderAccess::api, false, EstadoDoProvedor::local, "Local"},
        {"https://api.example/10.0.0.1", ProviderAccess::api, false, EstadoDoProvedor::chavePropria,
         "Chave própria"},
        {"http://localhost:3000", ProviderAccess::contaOficial, false, EstadoDoProvedor::contaOficial,
         "Conta oficial"},
        {"http://127.0.0.1/v1", ProviderAccess::api, true, EstadoDoProvedor::conectado, "Conectado"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.url);
        const auto e =
            cartao_provedor::estadoDoProvedor(perfil(u"p"_qs, QString::fromUtf8(c.url), c.acesso), c.daCasa);
        EXPECT_EQ(e, c.estado);
        EXPECT_EQ(cartao_provedor::rotuloDoEstadoDoProvedor(e), QString::fromUtf8(c.rotulo));
    }
}

TEST_F(Cartao, ChipsCountTheEnginesAndPutTheCurrentModelFirst) {
    // At most four chips are shown, the current model first and the others in list order. With 7
    // models and modelo-6 current the chips are 6, 1, 2, 3, and 7 - 4 = 3 remain.
    const struct {
        const char* caso;
        int modelos;
        // A current model that is not in the list gets no chip: with "outro" and two models the
        // chips are just those two.
        const char* atual;
        // No value means no filter, and the line gives the total alone. With 3 visible out of 12
        // the line reads 3/12, and the remainder is counted within the 3, so it is 0 and not 8.
        std::optional<QStringList> visiveis;
        QStringList fichas;
        int restantes;
        const char* linha;
    } casos[] = {
        {"sete motores",
         7,
         "modelo-1",
         std::nullopt,
         {u"modelo-1"_qs, u"modelo-2"_qs, u"modelo-3"_qs, u"modelo-4"_qs},
         3,
         "Modelos ativos · 7"},
        {"o atual é o sexto",
         7,
         "modelo-6",
         std::nullopt,
         {u"modelo-6"_qs, u"modelo-1"_qs, u"modelo-2"_qs, u"modelo-3"_qs},
         3,
         "Modelos ativos · 7"},
        {"filtro de 3 em 12",
         12,
         "modelo-9",
         QStringList{u"modelo-2"_qs, u"modelo-9"_qs, u"modelo-11"_qs},
         {u"modelo-9"_qs, u"modelo-2"_qs, u"modelo-11"_qs},
         0,
         "Modelos ativos · 3/12"},
        {"atual fora da lista",
         2,
         "outro",
         std::nullopt,
         {u"modelo-1"_qs, u"modelo-2"_qs},
         0,
         "Modelos ativos · 2"},
        {"sem modelos", 0, "", std::nullopt, {}, 0, "Nenhum modelo carregado ainda."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ProviderProfile p = perfil(u"p"_qs, u"https://api.example/v1"_qs);
        p.models = modelos(c.modelos);
        p.model = QString::fromUtf8(c.atual);
        p.modelosVisiveis = c.visiveis;
        const auto f = cartao_provedor::fichasDe(p, false, false);
        EXPECT_EQ(f.mostradas, c.fichas);
        EXPECT_EQ(f.restantes, c.restantes);
        EXPECT_EQ(cartao_provedor::linhaDeModelos(p, f), QString::fromUtf8(c.linha));

        // The card shows the same.
        CartaoDeProvedor cartao(p, [] {});
        // Names are read from the chips' tool tips, so the check does not depend on how a chip
        // writes its name. The order matters too: the chips must be found in the order fichasDe
        // gave.
        QStringList vistas;
        for (QLabel* l : cartao.findChildren<QLabel*>())
            if (l->objectName().startsWith(u"ficha")) vistas << l->toolTip();
        EXPECT_EQ(vistas, c.fichas);
        auto* mais = cartao.findChild<QLabel*>(u"maisModelos"_qs);
        // The label for the rest exists only when something is left over: "+3" for three, no label
        // at all for zero.
        EXPECT_EQ(mais != nullptr, c.restantes > 0);
        if (mais) EXPECT_EQ(mais->text(), u"+"_qs + QString::number(c.restantes));
    }
}

TEST_F(Cartao, TheHouseCardAndATappableCard) {
    AppState& estado = AppState::instance();
    ProviderProfile casa = perfil(u"casa"_qs, u"https://api.lumora.talvex.app/v1"_qs);
    casa.presetId = u"lumora"_qs;
    casa.builtin = true;
    casa.name = u"Lumora (Talvex)"_qs;
    casa.models = {u"Lumora"_qs};
    casa.model = u"Lumora"_qs;
    ProviderProfile meu = perfil(u"meu"_qs, u"http://127.0.0.1:11434/v1"_qs);
    meu.presetId = u"ollama"_qs;
    meu.models = modelos(3);
    meu.model = u"modelo-2"_qs;
    estado.provedores().definirProvedores({casa, meu});
    // With the other profile active, the house card must carry no in-use mark while the second
    // card does.
    apoio::aguardar(estado.provedores().definirProvedorAtivo(u"meu"_qs));

    // Built without a tap callback, so there is nothing to configure: the button and the chevron
    // must not exist, rather than merely be hidden. Refreshing the models stays possible.
    CartaoDeProvedor cartaoDaCasa(casa);
    EXPECT_EQ(cartaoDaCasa.objectName(), u"cartao-provedor-casa");
    // contains compares whole strings, so the longer profile name does not satisfy this; some
    // label must read exactly the short one.
    EXPECT_TRUE(textos(cartaoDaCasa).contains(u"Lumora"_qs));
    EXPECT_TRUE(textos(cartaoDaCasa).contains(u"Conectado"_qs));
    EXPECT_FALSE(cartaoDaCasa.findChild<QPushButton*>(u"provedor-configurar-casa"_qs));
    EXPECT_FALSE(cartaoDaCasa.findChild<QLabel*>(u"chevron"_qs));
    EXPECT_FALSE(cartaoDaCasa.findChild<QWidget*>(u"emUso"_qs));
    EXPECT_FALSE(cartaoDaCasa.findChild<QWidget*>(u"blocoDeVersao"_qs));
    EXPECT_TRUE(cartaoDaCasa.findChild<QPushButton*>(u"provedor-atualizar-casa"_qs));

    int toques = 0;
    CartaoDeProvedor cartao(meu, [&] { ++toques; });
    // The card needs a real size for the click at (10, 10) to land on it and not on a child.
    cartao.resize(420, cartao.sizeHint().height());
    cartao.show();
    EXPECT_TRUE(textos(cartao).contains(u"Local"_qs));
    EXPECT_TRUE(textos(cartao).contains(u"em uso"_qs));
    EXPECT_TRUE(cartao.findChild<QLabel*>(u"chevron"_qs));
    QTest::mouseClick(cartao.findChild<QPushButton*>(u"provedor-configurar-meu"_qs), Qt::LeftButton);
    QTest::mouseClick(&cartao, Qt::LeftButton, {}, QPoint(10, 10));
    // One call for the button and one for the card's own surface; a button click that also reached
    // the card would give 3.
    EXPECT_EQ(toques, 2);
}

TEST_F(Cartao, ARefreshShowsItsFailureWithoutTheLeadIn) {
    apoio::ServidorSimulado servidor;
    servidor.roteirizar("GET", u"/v1/models"_qs,
                        apoio::Roteiro::json(401, R"({"error":{"message":"chave inválida"}})"));
    // The base address already ends in /v1, and the refresh adds /models to it, which is the
    // scripted route.
    ProviderProfile p = perfil(u"p1"_qs, servidor.url() + u"/v1"_qs);
    AppState::instance().provedores().definirProvedores({p});
    CartaoDeProvedor cartao(p, [] {});
    apoio::aguardar(cartao.atualizarParaTeste());
    ASSERT_TRUE(cartao.erro());
    // The message joins the wording for the status, the HTTP code and the server's own
    // error.message.
    EXPECT_EQ(*cartao.erro(), u"Chave rejeitada (HTTP 401): chave inválida"_qs);
    EXPECT_FALSE(cartao.erro()->startsWith(u"Exception"));
    auto* erro = cartao.findChild<QLabel*>(u"erroDoCartao"_qs);
    ASSERT_TRUE(erro);
    EXPECT_EQ(erro->text(), *cartao.erro());
    // A failure must also end the busy state, or the button would stay disabled and the person
    // could not try again.
    EXPECT_FALSE(cartao.atualizando());
    EXPECT_TRUE(cartao.findChild<QPushButton*>(u"provedor-atualizar-p1"_qs)->isEnabled());

    // A good refresh clears the message and counts the new models.
    servidor.roteirizar("GET", u"/v1/models"_qs,
                        apoio::Roteiro::json(200, R"({"data":[{"id":"a"},{"id":"b"}]})"));
    apoio::aguardar(cartao.atualizarParaTeste());
    EXPECT_FALSE(cartao.erro());
    // Looked up again instead of through the earlier pointer, because the label is expected to be
    // gone by now.
    EXPECT_FALSE(cartao.findChild<QLabel*>(u"erroDoCartao"_qs));
    EXPECT_EQ(cartao.findChild<QLabel*>(u"linhaDeModelos"_qs)->text(), u"Modelos ativos · 2"_qs);
}

// A refresh says it is under way and then what it brought, and a card built again for the same
// profile (the settings page rebuilds its cards when the models change) still says it; a failure
// takes the word back.
TEST_F(Cartao, ARefreshSaysWhatItBroughtEvenOnTheRebuiltCard) {
    apoio::ServidorSimulado servidor;
    servidor.roteirizar("GET", u"/v1/models"_qs,
                        apoio::Roteiro::json(200, R"({"data":[{"id":"a"},{"id":"b"},{"id":"c"}]})"));
    ProviderProfile p = perfil(u"p-aviso"_qs, servidor.url() + u"/v1"_qs);
    AppState::instance().provedores().definirProvedores({p});
    // A card without the notice gives an empty string, so the checks below need not tell a missing
    // label from an empty one.
    const auto aviso = [](const QWidget& c) {
        auto* l = c.findChild<QLabel*>(u"avisoDaAtualizacao"_qs);
        return l ? l->text() : QString();
    };
    // The time is matched by shape only, since the clock is not fixed; the count must be the three
    // ids the server lists, with nothing after it.
    const QRegularExpression feito(u"^Lista atualizada às \\d\\d:\\d\\d · modelos: 3$"_qs);
    {
        // The inner scope destroys this card before the next one is built, so the notice the
        // rebuilt card shows cannot be held by the widget itself.
        CartaoDeProvedor cartao(p, [] {});
        EXPECT_EQ(aviso(cartao), QString()) << "nothing refreshed yet";
        // The task is kept and not awaited yet: it has started and is suspended on the request,
        // which is the only moment the busy label and the disabled button can be seen.
        auto tarefa = cartao.atualizarParaTeste();
        auto* botao = cartao.findChild<QPushButton*>(u"provedor-atualizar-p-aviso"_qs);
        ASSERT_TRUE(botao);
        EXPECT_EQ(botao->text(), u"Atualizando modelos…"_qs);
        EXPECT_FALSE(botao->isEnabled());
        apoio::aguardar(std::move(tarefa));
        EXPECT_TRUE(feito.match(aviso(cartao)).hasMatch()) << aviso(cartao).toStdString();
        EXPECT_EQ(cartao.findChild<QPushButton*>(u"provedor-atualizar-p-aviso"_qs)->text(),
                  u"Atualizar modelos"_qs);
    }
    // Built from the profile AppState holds after the refresh, not from the local p, as a page
    // rebuilt on a models change would do.
    CartaoDeProvedor refeito(AppState::instance().provedores().provedores().first(), [] {});
    EXPECT_TRUE(feito.match(aviso(refeito)).hasMatch()) << aviso(refeito).toStdString();
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        // A new card for each theme, made after the theme is applied, so that the capture shows it
        // from construction on.
        CartaoDeProvedor visto(AppState::instance().provedores().provedores().first(), [] {});
        visto.resize(420, visto.sizeHint().height());
        apoio::salvarCaptura(&visto, escuro ? u"cartao_atualizado_escuro"_qs : u"cartao_atualizado_claro"_qs);
    }
    tema::aplicar(tema::Modo::claro, 1.0);

    // A server that lists nothing says so instead of a count of none.
    servidor.roteirizar("GET", u"/v1/models"_qs, apoio::Roteiro::json(200, R"({"data":[]})"));
    apoio::aguardar(refeito.atualizarParaTeste());
    EXPECT_TRUE(aviso(refeito).endsWith(u": o servidor não listou nenhum modelo."_qs))
        << aviso(refeito).toStdString();

    // A failed refresh shows its error and no older success.
    servidor.roteirizar("GET", u"/v1/models"_qs,
                        apoio::Roteiro::json(500, R"({"error":{"message":"caiu"}})"));
    apoio::aguardar(refeito.atualizarParaTeste());
    EXPECT_TRUE(refeito.erro());
    EXPECT_EQ(aviso(refeito), QString());
    // A new card for the same profile has no notice either, so the failure dropped the remembered
    // success and not just the label on the card that failed.
    CartaoDeProvedor depoisDaFalha(p, [] {});
    EXPECT_EQ(aviso(depoisDaFalha), QString());

    // In English.
    Idioma::aplicar(u"en"_qs);
    servidor.roteirizar("GET", u"/v1/models"_qs, apoio::Roteiro::json(200, R"({"data":[{"id":"a"}]})"));
    // This card was built while the language was Portuguese; the notice must follow the language
    // in force when the refresh ends.
    apoio::aguardar(depoisDaFalha.atualizarParaTeste());
    EXPECT_TRUE(aviso(depoisDaFalha).startsWith(u"List refreshed at "_qs))
        << aviso(depoisDaFalha).toStdString();
    EXPECT_TRUE(aviso(depoisDaFalha).endsWith(u" · models: 1"_qs));
    // The other tests compare Portuguese texts, so the language is renewed before this one ends.
    apoio::refazerIdioma();
}

// A key the vault does not give is not sent as an empty one: the refresh asks the server
// nothing and the card says why, in the person's words.
TEST_F(Cartao, ARefreshWhoseKeyTheVaultDoesNotGiveAsksNothing) {
    auto cofre = std::make_unique<apoio::CofreNaMemoria>();
    // The store takes ownership of the vault, so this plain pointer is good only while that store
    // keeps it; it lets the test fill the vault and make its reads fail.
    apoio::CofreNaMemoria* falho = cofre.get();
    apoio::reiniciarStore(std::move(cofre));
    apoio::aguardar(servicos::store().init());
    apoio::ServidorSimulado servidor;
    // Scripted so that a request sent without the key would get an answer, and with it a different
    // message from the one expected below.
    servidor.roteirizar("GET", u"/v1/models"_qs,
                        apoio::Roteiro::json(401, R"({"error":{"message":"chave inválida"}})"));
    ProviderProfile p = perfil(u"p1"_qs, servidor.url() + u"/v1"_qs);
    AppState::instance().provedores().definirProvedores({p});
    // The key is put in under the profile's id before reads start to fail, so the case is a vault
    // that does not answer and not a provider without a key.
    falho->itens.insert(u"apikey_p1"_qs, u"sk-1"_qs);
    falho->falharLeituras = true;
    for (const bool escuro : {false, true}) {
        SCOPED_TRACE(escuro ? "escuro" : "claro");
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        CartaoDeProvedor cartao(p, [] {});
        apoio::aguardar(cartao.atualizarParaTeste());
        ASSERT_TRUE(cartao.erro());
        EXPECT_EQ(*cartao.erro(),
                  u"O cofre de senhas do sistema não respondeu — nada foi enviado sem a chave. "
                  u"Desbloqueie o cofre e tente de novo."_qs);
        // The server's log covers both passes of the loop, so neither card may have sent anything.
        EXPECT_TRUE(servidor.pedidos().isEmpty());
        EXPECT_FALSE(cartao.atualizando());
        cartao.resize(420, cartao.sizeHint().height());
        apoio::salvarCaptura(&cartao, escuro ? u"cartao_sem_cofre_escuro"_qs : u"cartao_sem_cofre_claro"_qs);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST_F(Cartao, CardsToLookAt) {
    // The official card's version block asks the client and the package registry for
    // versions: only fake clients answer, and the test ends after they have.
    apoio::ClientesOficiais clientes;
    clientes.codex();
    AppState& estado = AppState::instance();
    ProviderProfile casa = perfil(u"casa"_qs, u"https://api.lumora.talvex.app/v1"_qs);
    casa.presetId = u"lumora"_qs;
    casa.builtin = true;
    casa.models = {u"Lumora"_qs};
    casa.model = u"Lumora"_qs;
    ProviderProfile local = perfil(u"local"_qs, u"http://127.0.0.1:11434/v1"_qs);
    // The long name shows how the title is cut at the page's width of 440.
    local.name = u"Ollama neste computador com um nome bem comprido para cortar"_qs;
    local.presetId = u"ollama"_qs;
    local.models = modelos(7);
    // The sixth of seven models is current, so the capture shows it moved to the front with three
    // left over.
    local.model = u"modelo-6"_qs;
    ProviderProfile oficial = perfil(u"oficial"_qs, u"runtime://codex"_qs, ProviderAccess::contaOficial);
    oficial.presetId = u"conta-codex"_qs;
    oficial.runtimeId = u"codex"_qs;
    oficial.name = u"OpenAI Codex (minha conta)"_qs;
    ProviderProfile chave = perfil(u"chave"_qs, u"https://api.mistral.ai/v1"_qs);
    chave.name = u"Mistral"_qs;
    chave.presetId = u"mistral"_qs;
    chave.models = modelos(12);
    chave.model = u"modelo-3"_qs;
    // Three visible models out of twelve give the filtered form of the line, 3/12.
    chave.modelosVisiveis = QStringList{u"modelo-1"_qs, u"modelo-3"_qs, u"modelo-5"_qs};
    estado.provedores().definirProvedores({casa, local, oficial, chave});
    apoio::aguardar(estado.provedores().definirProvedorAtivo(u"local"_qs));
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QWidget pagina;
        pagina.setProperty("papel", u"pagina"_qs);
        pagina.setAttribute(Qt::WA_StyledBackground);
        auto* coluna = new QVBoxLayout(&pagina);
        // The house gets an empty std::function, the form of a card that cannot be tapped; the
        // other cards get a callback that does nothing, which is enough to make them tappable.
        for (const ProviderProfile& p : estado.provedores().provedores())
            coluna->addWidget(new CartaoDeProvedor(
                p, p.id == u"casa" ? std::function<void()>() : [] {}));
        pagina.resize(440, pagina.sizeHint().height());
        pagina.show();
        // The condition is never true, so this simply turns the event loop until its limit of 50
        // runs out, giving the page time to settle before the capture.
        apoio::girarAte([] { return false; }, 50);
        apoio::salvarCaptura(&pagina, escuro ? u"cartoes_escuro"_qs : u"cartoes_claro"_qs);
    }
    // The state is asked for by the client's runtimeId, not by the profile's id. The fake programs
    // belong to this test, so the installed version must have come in before they go away.
    EXPECT_TRUE(apoio::girarAte(
        [] { return !servicos::atualizadorDeProvedores().estadoDe(u"codex"_qs).instalada.isEmpty(); }));
    tema::aplicar(tema::Modo::claro, 1.0);
}
