// The plugin store's page against a store over HTTPS (the TLS stand-in with the test
// authority): the published plugins and the installed mark, the refusals of the catalogue shown
// over the last list, only the latest of two overlapping loads applied, and installing by link.

#include "ui/loja_plugins_page/loja_plugins_page.h"

#include "apoio/captura.h"
#include "apoio/cliente_tls_de_teste.h"
#include "apoio/mcp_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/plugins_lumora/plugins_lumora.h"
#include "core/rede/servidor_http.h"
#include "ui/base/tema.h"
#include "ui/plugins_acoes/plugins_acoes.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Builds one manifest as JSON bytes. The version is fixed at 2.1.0, so the name "Alfa" shows on a
// card as "Alfa 2.1.0". The author's name holds i tags, which lets a case tell text shown as
// written from text rendered as markup.
QByteArray manifesto(const char* id, const char* nome, const QString& descricao = u"Faz uma coisa."_s) {
    return json::bytes(Json{{"schema", "lumora.plugin.v1"},
                            {"id", id},
                            {"nome", nome},
                            {"versao", "2.1.0"},
                            {"origem", "externo"},
                            {"autor", "Ana <i>Lima</i>"},
                            {"descricao", json::js(descricao)},
                            {"componentes", Json::array({Json{{"tipo", "hook"}, {"id", "aviso"}}})},
                            {"habilitado", true}});
}

// Wraps each manifest in an object under "manifesto" and puts a comma before all but the first, so
// two manifests A and B give {"plugins":[{"manifesto":A},{"manifesto":B}]}. An empty list gives an
// empty array.
QByteArray catalogoDaLoja(std::initializer_list<QByteArray> manifestos) {
    QByteArray r = "{\"plugins\":[";
    bool primeiro = true;
    for (const QByteArray& m : manifestos) {
        if (!primeiro) r += ',';
        primeiro = false;
        r += "{\"manifesto\":" + m + "}";
    }
    return r + "]}";
}

// The page's request goes through the replaced HTTP client to the TLS relay, which passes it on to
// the plain server below. The /loja.json route answers with the status and corpo of that moment,
// or parks the response when segurar is set. Installing goes through AcoesDePlugins, whose dialogs
// are replaced by lambdas that answer at once.
class LojaDePlugins : public ::testing::Test {
protected:
    // The case's own catalogue, on the tests' MCP registry; first, so it outlives what uses it.
    CatalogoPluginsLumora plugins{apoio::mcpDeTeste().mcp};
    // The order matters: the server must listen before the relay can be given its port, and the
    // relay must exist before the client is pointed at it. The catalogue's file is removed first,
    // so an install from an earlier case cannot mark a card here.
    void SetUp() override {
        QFile::remove(plugins.arquivoParaTeste());
        http.rota(
            "GET", u"/loja.json"_s,
            [this](const servidor_http::PedidoAoServidorHttp&, servidor_http::RespostaDoServidorHttp* r) {
                // Counted before the hold, so a parked request counts as well.
                ++pedidos;
                if (segurar) {
                    // A QPointer turns null if the response object is destroyed while it is
                    // parked.
                    seguradas << QPointer<servidor_http::RespostaDoServidorHttp>(r);
                    return;
                }
                // Both values are read when the request arrives, so a case changes them first and
                // then clicks reload.
                r->responder(status, corpo);
            });
        http.rota("GET", u"/m.json"_s,
                  [](const servidor_http::PedidoAoServidorHttp&, servidor_http::RespostaDoServidorHttp* r) {
                      r->responder(200, manifesto("link.plugin", "Pelo link"));
                  });
        ASSERT_TRUE(http.ouvir());
        tls = std::make_unique<apoio::RetransmissorTls>(http.porta());
        // Keeps the client that was in place before, for TearDown to put back.
        original = apoio::ClienteTlsDeTeste::instalar(tls->porta());
        AcoesDePlugins::Servicos s;
        s.catalogo = &plugins;
        s.loja = &servicos::lojaPlugins();
        // Declares the hook "aviso" as available, the one component that manifesto() lists.
        s.componentes = [] {
            ValidadorPluginLumora::Disponiveis d;
            d[TipoComponentePlugin::hook] = {u"aviso"_s};
            return d;
        };
        s.contar = [this]() -> QCoro::Task<> {
            ++contagens;
            co_return;
        };
        // Stands in for the plugin's sheet: it says yes exactly when it was opened to install.
        s.ficha = [](QWidget*, const ManifestoPluginLumora&, bool paraInstalar) { return paraInstalar; };
        // Stands in for the link prompt and gives the address of the /m.json route without asking.
        s.pedirLink = [](QWidget*) -> std::optional<QString> {
            return apoio::ClienteTlsDeTeste::endereco(u"/m.json"_s);
        };
        s.avisar = [this](QWidget*, const QString& texto, bool) { avisos << texto; };
        acoes = std::make_unique<AcoesDePlugins>(s);
    }
    // The page goes first, while the actions and the catalogue it refers to are still alive. The
    // wait has a condition that is never true, so it turns the event loop for its whole limit and
    // lets pending work end before the client is swapped back.
    void TearDown() override {
        delete pagina;
        apoio::girarAte([] { return false; }, 30);
        QFile::remove(plugins.arquivoParaTeste());
        // The client is shared by the whole program, so leaving the test one in place would send
        // later requests to a relay that is gone.
        transport::clienteHttp() = original;
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // Starts the load but does not wait for it; pair it with carregada(). The page has no parent
    // and is freed by TearDown or by the case, so delete the old page before opening a second one.
    LojaPluginsPage* abrir() {
        pagina = new LojaPluginsPage(servicos::lojaPlugins(), plugins, *acoes,
                                     apoio::ClienteTlsDeTeste::endereco(u"/loja.json"_s));
        pagina->resize(900, 640);
        pagina->show();
        return pagina;
    }
    // Also false when the page has been deleted, in which case it waits out its limit.
    bool carregada() {
        return apoio::girarAte([&] { return pagina && !pagina->carregando(); }, 20'000);
    }
    // A missing label gives a visible marker, so the comparison fails with readable text instead
    // of reading through a null pointer.
    QString textoDe(const QString& nome) {
        auto* l = pagina->findChild<QLabel*>(nome);
        return l ? l->text() : u"<ausente>"_s;
    }

    servidor_http::ServidorHttp http;
    std::unique_ptr<apoio::RetransmissorTls> tls;
    // The call inside decltype is not evaluated; it only names the type that instalar returns.
    decltype(apoio::ClienteTlsDeTeste::instalar(0)) original;
    std::unique_ptr<AcoesDePlugins> acoes;
    QPointer<LojaPluginsPage> pagina;
    int status = 200;
    QByteArray corpo;
    bool segurar = false;
    // In order of arrival: index 0 is the oldest request.
    QList<QPointer<servidor_http::RespostaDoServidorHttp>> seguradas;
    int pedidos = 0;
    int contagens = 0;
    QStringList avisos;
};

} // namespace

TEST_F(LojaDePlugins, ListsThePublishedPluginsAndMarksAnInstalledOneWithoutReloading) {
    // The second description is eight characters repeated 120 times, 960 in all, far more than
    // three lines of a card can hold.
    corpo = catalogoDaLoja(
        {manifesto("a.plugin", "Alfa"), manifesto("b.plugin", "Beta", u"palavra "_s.repeated(120))});
    abrir();
    // Read before the event loop turns again, so the answer cannot have been handled yet.
    EXPECT_TRUE(pagina->carregando());
    EXPECT_TRUE(pagina->findChild<QWidget*>(u"loja-plugins-carregando"_s));
    ASSERT_TRUE(carregada());
    EXPECT_EQ(pedidos, 1);
    ASSERT_EQ(pagina->itens().size(), 2);
    auto* alfa = pagina->findChild<QFrame*>(u"loja-a.plugin"_s);
    ASSERT_TRUE(alfa);
    QStringList textos;
    for (QLabel* l : alfa->findChildren<QLabel*>()) {
        textos << l->text();
        // QLabel guesses the format by default and would render the author's tags, so the format
        // has to be set to plain on each label with text.
        if (!l->text().isEmpty()) EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
    }
    EXPECT_TRUE(textos.contains(u"Alfa 2.1.0"_s));
    EXPECT_TRUE(textos.contains(u"de Ana <i>Lima</i> · Faz uma coisa."_s))
        << textos.join(u" | "_s).toStdString();
    auto* longa = pagina->findChild<QFrame*>(u"loja-b.plugin"_s)->findChild<QLabel*>(u"loja-detalhe"_s);
    // The cards came with the answer; their show and layout are posted events that run before
    // the first paint, and may still be queued when the load ends outside such a run.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(longa->text().endsWith(u'…')) << "a long description is cut";
    // The height is polled because the layout settles in later events; three line spacings plus 8
    // pixels is the limit.
    EXPECT_TRUE(
        apoio::girarAte([&] { return longa->height() <= longa->fontMetrics().lineSpacing() * 3 + 8; }, 5'000))
        << "at most three lines, once laid out: " << longa->height();
    tema::aplicar(tema::Modo::claro, 1.0);
    apoio::salvarCaptura(pagina, u"loja_plugins_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    pagina->findChild<QToolButton*>(u"loja-plugins-atualizar"_s)->click();
    ASSERT_TRUE(carregada());
    apoio::girarAte([] { return false; }, 50);
    apoio::salvarCaptura(pagina, u"loja_plugins_escuro"_s);
    EXPECT_EQ(pedidos, 2);
    // Looked up again, since the pointer taken before the reload may belong to a card that was
    // replaced.
    alfa = pagina->findChild<QFrame*>(u"loja-a.plugin"_s);
    alfa->findChild<QPushButton*>(u"instalar"_s)->click();
    // The card is searched afresh on each turn, because installing can replace it while this
    // waits.
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            auto* f = pagina->findChild<QFrame*>(u"loja-a.plugin"_s);
            return f && f->findChild<QLabel*>(u"instalado"_s);
        },
        20'000))
        << avisos.join(u" | "_s).toStdString();
    EXPECT_FALSE(pagina->findChild<QFrame*>(u"loja-a.plugin"_s)->findChild<QPushButton*>(u"instalar"_s));
    EXPECT_TRUE(pagina->findChild<QFrame*>(u"loja-b.plugin"_s)->findChild<QPushButton*>(u"instalar"_s));
    EXPECT_EQ(pedidos, 2) << "the mark needs no new catalogue";
    EXPECT_EQ(avisos, QStringList{u"Instalado (desligado): Alfa"_s});
    EXPECT_EQ(contagens, 1);
    ASSERT_EQ(plugins.itens().size(), 1);
    EXPECT_FALSE(plugins.itens()[0].habilitado) << "a store plugin arrives off";
}

TEST_F(LojaDePlugins, RefusalsOfTheCatalogueShowOverTheLastList) {
    struct Caso {
        int status;
        QByteArray corpo;
        QString esperado;
    };
    // One case for each kind of refusal: a status other than 200, a body one byte over the
    // accepted size, and valid JSON that is not a list of plugins.
    const QList<Caso> casos{
        {404, "{}", u"O catálogo respondeu 404."_s},
        {200, QByteArray(LojaPlugins::kTetoDoCorpo + 1, ' '), u"O arquivo passou do tamanho aceito."_s},
        {200, "\"texto\"", u"O catálogo precisa ser uma lista de plugins."_s},
    };
    corpo = catalogoDaLoja({manifesto("a.plugin", "Alfa")});
    abrir();
    ASSERT_TRUE(carregada());
    ASSERT_EQ(pagina->itens().size(), 1);
    for (const Caso& c : casos) {
        status = c.status;
        corpo = c.corpo;
        pagina->findChild<QToolButton*>(u"loja-plugins-atualizar"_s)->click();
        // The three sentences differ, so an error left from the previous round would fail the
        // comparison that follows.
        ASSERT_TRUE(
            apoio::girarAte([&] { return !pagina->carregando() && !pagina->erro().isEmpty(); }, 20'000));
        EXPECT_EQ(pagina->erro(), c.esperado);
        EXPECT_EQ(textoDe(u"loja-plugins-erro-texto"_s), c.esperado);
        EXPECT_TRUE(pagina->findChild<QFrame*>(u"loja-a.plugin"_s)) << "the last list stays under the error";
        EXPECT_FALSE(pagina->findChild<QWidget*>(u"loja-vazia"_s));
    }
    apoio::salvarCaptura(pagina, u"loja_plugins_erro_claro"_s);
    status = 200;
    // A bare array is accepted as a catalogue too. Its first entry lacks most of the manifest and
    // its second is a number, so neither becomes an item, and that is an empty list, not an error.
    corpo = "[{\"manifesto\":{\"id\":\"sem.autor\",\"nome\":\"X\"}}, 7]";
    pagina->findChild<QToolButton*>(u"loja-plugins-atualizar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina->carregando() && pagina->itens().isEmpty(); }, 20'000));
    EXPECT_TRUE(pagina->erro().isEmpty());
    EXPECT_FALSE(pagina->findChild<QFrame*>(u"loja-plugins-erro"_s));
    ASSERT_TRUE(pagina->findChild<QWidget*>(u"loja-vazia"_s)) << "nothing usable: the empty text";
    bool vazio = false;
    for (QLabel* l : pagina->findChild<QWidget*>(u"loja-vazia"_s)->findChildren<QLabel*>())
        vazio = vazio || l->text() == u"Nenhum plugin publicado ainda.";
    EXPECT_TRUE(vazio);
}

TEST_F(LojaDePlugins, OnlyTheLatestOfTwoLoadsIsApplied) {
    segurar = true;
    abrir();
    // The first request must be parked before the second is sent, or the indexes below would not
    // tell the older from the newer.
    ASSERT_TRUE(apoio::girarAte([&] { return seguradas.size() == 1; }, 20'000));
    pagina->findChild<QToolButton*>(u"loja-plugins-atualizar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return seguradas.size() == 2; }, 20'000));
    // The newer answers first; the older one arrives after it.
    seguradas[1]->responder(200, catalogoDaLoja({manifesto("nova.plugin", "Nova")}));
    ASSERT_TRUE(carregada());
    ASSERT_EQ(pagina->itens().size(), 1);
    EXPECT_EQ(pagina->itens()[0].manifesto.id, u"nova.plugin"_s);
    // The older response must still be there to be answered; otherwise the case would show nothing
    // about a late arrival.
    ASSERT_TRUE(seguradas[0]);
    seguradas[0]->responder(200, catalogoDaLoja({manifesto("velha.plugin", "Velha")}));
    // Turns the event loop for the whole limit, giving the stale answer time to reach the page.
    apoio::girarAte([] { return false; }, 300);
    ASSERT_EQ(pagina->itens().size(), 1);
    EXPECT_EQ(pagina->itens()[0].manifesto.id, u"nova.plugin"_s) << "the stale catalogue never wins";
    EXPECT_TRUE(pagina->findChild<QFrame*>(u"loja-nova.plugin"_s));
    EXPECT_FALSE(pagina->findChild<QFrame*>(u"loja-velha.plugin"_s));
}

TEST_F(LojaDePlugins, LeavingWhileItLoadsAppliesNothingAndALinkInstallRedraws) {
    segurar = true;
    abrir();
    ASSERT_TRUE(apoio::girarAte([&] { return seguradas.size() == 1; }, 20'000));
    // Deleting through the QPointer also makes it null, which the check after the wait reads.
    delete pagina;
    seguradas[0]->responder(200, catalogoDaLoja({manifesto("a.plugin", "Alfa")}));
    apoio::girarAte([] { return false; }, 200);
    EXPECT_FALSE(pagina);

    segurar = false;
    // Carries the same id that /m.json serves, so installing by link must mark this card.
    corpo = catalogoDaLoja({manifesto("link.plugin", "Pelo link")});
    abrir();
    ASSERT_TRUE(carregada());
    EXPECT_TRUE(pagina->findChild<QFrame*>(u"loja-link.plugin"_s)->findChild<QPushButton*>(u"instalar"_s));
    pagina->findChild<QToolButton*>(u"loja-plugins-link"_s)->click();
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            auto* f = pagina->findChild<QFrame*>(u"loja-link.plugin"_s);
            return f && f->findChild<QLabel*>(u"instalado"_s);
        },
        20'000))
        << avisos.join(u" | "_s).toStdString();
    EXPECT_EQ(avisos, QStringList{u"Instalado (desligado): Pelo link"_s});
    EXPECT_EQ(contagens, 1);
}
