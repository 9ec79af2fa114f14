// A person's first chat, end to end, through the real interface: the real start-up
// sequence and main window on a fresh home, the real vault (the Secret Service of the
// private D-Bus session scripts/test starts), and an OpenAI-compatible provider stood in
// on loopback. The test finds widgets by their names and acts only with keys and clicks;
// it reads the central state only to look, never to act. Each step saves a picture of the
// main window under capturas/ponta_a_ponta/.

#include "apoio/avisos_do_processo.h"
#include "apoio/banco_de_teste.h"
#include "apoio/captura.h"
#include "apoio/diagnosticos_de_teste.h"
#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/partes_da_plataforma.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/atualizacoes/updater.h"
#include "core/avisos/bandeja.h"
#include "core/avisos/contador_icone.h"
#include "core/avisos/push.h"
#include "core/base/janela_secundaria.h"
#include "core/base/json.h"
#include "core/conversas/status_na_lista.h"
#include "core/desktop/arranque.h"
#include "core/desktop/deep_links.h"
#include "core/diagnostico/log_local.h"
#include "core/diagnostico/vigia_de_travamento.h"
#include "core/provedores/atualizacao_provedores.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "data/store.h"
#include "llm/cerebro.h"
#include "main/inicio.h"
#include "main/modos.h"
#include "main/objetos_da_janela.h"
#include "plataforma/instancia_unica.h"
#include "ponta_a_ponta/interface.h"
#include "ponta_a_ponta/processo_novo.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/destino_do_aviso.h"
#include "ui/base/lumora_title_bar.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/chat/chat_page.h"
#include "ui/mensagem/bloco_de_codigo.h"
#include "ui/mensagem/formulas.h"
#include "ui/mensagem/lista_de_mensagens.h"
#include "ui/mensagem/markdown.h"
#include "ui/mensagem/message_view.h"
#include "ui/mensagem/texto_rico.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QToolButton>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace ponta_a_ponta;

const QString kChave = u"sk-ponta-a-ponta-5521-segredo"_qs;
const QString kModelo = u"modelo-ponta"_qs;
const QString kPrompt1 = u"Me mostre um exemplo de markdown com título, lista, código e fórmula"_qs;
const QString kPrompt2 = u"E agora uma frase curta"_qs;
const QString kPrompt3 = u"Conte uma história bem longa"_qs;
// Served as the answer to the naming request, then expected word for word as the first row of the
// conversation list.
const QString kTitulo = u"Guia de markdown"_qs;
const QString kResposta2 = u"Depois da primeira, a segunda."_qs;
// The two halves of the third answer travel as separate pieces with a gate between them, so the
// test can demand that the first shows and the second does not.
const QString kComecoDa3 = u"Era uma vez um farol no fim do mundo."_qs;
const QString kFimDa3 = u"Esta parte nunca chega."_qs;

// ---- The stand-in provider

QByteArray pedaco(const QString& texto) {
    // Wraps one piece of text as a streamed chunk: "ok" becomes a choices array holding index 0
    // with the delta {"content":"ok"}.
    Json delta = Json::object();
    delta["content"] = json::js(texto);
    Json escolha{{"index", 0}, {"delta", delta}};
    return json::bytes(
        Json{{"id", "ponta"}, {"object", "chat.completion.chunk"}, {"choices", Json::array({escolha})}});
}

// Builds a whole event stream: one event per part, then the finish, then the [DONE] mark.
// `segurarAntesDe` is the index of the event that waits for the gate; with four parts and 2, parts
// 0 and 1 go out and part 2 waits. The default -1 matches no index, so nothing waits.
QList<apoio::Pedaco> sse(const QStringList& partes, int segurarAntesDe = -1,
                         std::shared_ptr<apoio::Comporta> comporta = {}) {
    QList<apoio::Pedaco> r;
    for (int i = 0; i < partes.size(); ++i) {
        // The blank line made by the two line breaks ends an event; without it the client would
        // join this event to the next.
        apoio::Pedaco p{0, "data: " + pedaco(partes[i]) + "\n\n", {}};
        if (i == segurarAntesDe) p.comporta = comporta;
        r << p;
    }
    // The closing chunk has an empty delta and carries only the finish reason, so it adds no text
    // to the answer.
    apoio::Pedaco fim{
        0,
        "data: " +
            json::bytes(Json{
                {"choices",
                 Json::array({Json{{"index", 0}, {"delta", Json::object()}, {"finish_reason", "stop"}}})}}) +
            "\n\n",
        {}};
    // An index equal to the number of parts holds the finish itself: with two parts and 2, both
    // texts go out and the answer stays open.
    if (segurarAntesDe == partes.size()) fim.comporta = comporta;
    r << fim << apoio::Pedaco{0, "data: [DONE]\n\n", {}};
    return r;
}

// A message's content may be a plain string or an array of parts. The texts of an array are joined
// in order; parts without text add nothing, and any other kind of value gives an empty string.
QString textoDoConteudo(const Json& conteudo) {
    if (conteudo.is_string()) return json::qs(conteudo);
    QString r;
    if (conteudo.is_array())
        for (const Json& parte : conteudo)
            if (parte.is_object() && parte.contains("text")) r += json::qs(parte["text"]);
    return r;
}

// The three things the chat route needs from a request in order to choose an answer and record it.
struct PedidoDeChat {
    QString sistema;
    QString ultimoDaPessoa;
    QString modelo;
};

PedidoDeChat lerPedido(const QByteArray& corpo) {
    PedidoDeChat p;
    // A body that is not JSON is read as an empty object, so it brings no messages and the route
    // falls through to its plain "ok".
    const Json j = json::tentarLer(corpo).value_or(Json::object());
    p.modelo = json::qs(j.value("model", Json()));
    if (j.contains("messages") && j["messages"].is_array())
        for (const Json& m : j["messages"]) {
            const QString papel = json::qs(m.value("role", Json()));
            // System messages add up while each user message replaces the one before. With user A,
            // an answer and user B, `ultimoDaPessoa` ends as B.
            if (papel == u"system") p.sistema += textoDoConteudo(m.value("content", Json()));
            if (papel == u"user") p.ultimoDaPessoa = textoDoConteudo(m.value("content", Json()));
        }
    return p;
}

// An OpenAI-compatible server on loopback: two models, and answers chosen by the prompt.
// The first answer holds before its code block and the third before its end until the test
// opens their gates, so "while it streams" lasts as long as the test needs.
struct ProvedorSimulado {
    apoio::ServidorSimulado servidor;
    // Shared between this object and the stream pieces: the test opens the gate here while the
    // server may still be holding a piece on it.
    std::shared_ptr<apoio::Comporta> primeira = std::make_shared<apoio::Comporta>();
    // The test never opens this one. It stops the third answer while the gate holds it, so the
    // second half is never released.
    std::shared_ptr<apoio::Comporta> terceira = std::make_shared<apoio::Comporta>();
    // The prompts of the chat requests, in the order they arrived (internal requests left out).
    QStringList prompts;
    // Filled together with `prompts`, so the same index in both lists belongs to the same request.
    QStringList modelos;

    ProvedorSimulado() {
        // The editor's test button and its model search depend on this route. A wrong key gets a
        // 401 whose message the status label must repeat word for word.
        servidor.roteirizar("GET", u"/v1/models"_qs, [](const apoio::PedidoGravado& g) {
            if (g.cabecalho("authorization") != "Bearer " + kChave.toUtf8())
                return apoio::Roteiro::json(401,
                                            R"({"error":{"message":"Incorrect API key provided",)"
                                            R"("type":"invalid_request_error","code":"invalid_api_key"}})");
            // The two ids here are what the status counts when the test later expects "2
            // modelo(s)".
            return apoio::Roteiro::json(200, R"({"object":"list","data":[)"
                                             R"({"id":"modelo-geral","object":"model"},)"
                                             R"({"id":"modelo-ponta","object":"model"}]})");
        });
        // The handler captures `this` and writes to the lists above, so the object must stay in
        // place while the server can still answer.
        servidor.roteirizar("POST", u"/v1/chat/completions"_qs, [this](const apoio::PedidoGravado& g) {
            const PedidoDeChat p = lerPedido(g.corpo);
            apoio::Roteiro r;
            r.tipo = "text/event-stream";
            // The internal requests are recognised by their system text and return before the
            // prompts are looked at. That keeps them out of `prompts` even if they quote the
            // person's words.
            if (p.sistema.contains(u"Você nomeia conversas")) {
                r.pedacos = sse({kTitulo});
                return r;
            }
            if (p.sistema == TituloAutomatico::sistemaDosTopicos()) {
                r.pedacos = sse({u"• Guia rápido de Python"_qs});
                return r;
            }
            // Only the newest user message is searched. A second request that repeats the first
            // prompt as history is therefore recorded once, as kPrompt2. Searching with contains
            // allows other text around the prompt.
            for (const QString& prompt : {kPrompt1, kPrompt2, kPrompt3})
                if (p.ultimoDaPessoa.contains(prompt)) {
                    prompts << prompt;
                    modelos << p.modelo;
                }
            // Each part feeds a later check on the drawn answer: a heading, a list of three items,
            // a python block and a formula. The gate at index 2 lets the heading and the list
            // through and holds the rest.
            if (p.ultimoDaPessoa.contains(kPrompt1))
                r.pedacos =
                    sse({u"# Guia rápido\n\n"_qs,
                         u"Três passos:\n\n- abrir o editor\n- escrever o código\n- conferir a conta\n\n"_qs,
                         u"```python\ndef area(r):\n    return 3.14159 * r * r\n```\n\n"_qs,
                         u"A área do círculo é $\\pi r^2$.\n"_qs},
                        2, primeira);
            else if (p.ultimoDaPessoa.contains(kPrompt2))
                r.pedacos = sse({kResposta2});
            else if (p.ultimoDaPessoa.contains(kPrompt3))
                r.pedacos = sse({kComecoDa3 + u' ', kFimDa3}, 1, terceira);
            else
                r.pedacos = sse({u"ok"_qs}); // the provider test's probes
            return r;
        });
    }
    // Ends in /v1 because the program adds the rest of the path itself, which gives the two routes
    // set up above.
    QString urlBase() const { return servidor.url() + u"/v1"_qs; }
};

// The conversation list as the window shows it: its rows' titles from top to bottom.
QStringList titulosDaLista() {
    QStringList r;
    for (QWidget* lista : visiveis<QWidget>(u"lista-de-conversas"_qs)) {
        QList<QWidget*> linhas;
        // A row is recognised by its "linha-" name and a title label inside it; the label check
        // also lets the loop below read the text without testing for null.
        for (QWidget* w : lista->findChildren<QWidget*>())
            if (w->isVisible() && w->objectName().startsWith(u"linha-") &&
                w->findChild<QLabel*>(u"titulo"_qs))
                linhas << w;
        // findChildren follows the object tree, not the layout, so the rows are put in order by
        // where they are drawn.
        std::sort(linhas.begin(), linhas.end(), [lista](QWidget* a, QWidget* b) {
            return a->mapTo(lista, QPoint()).y() < b->mapTo(lista, QPoint()).y();
        });
        for (QWidget* w : linhas)
            r << w->findChild<QLabel*>(u"titulo"_qs)->text();
    }
    return r;
}

// The conversation, titled by the model, at the top of the list. A narrow window keeps the
// list in a drawer: the person opens it from the app bar.
void conferirLista(QWidget* janela, const QString& nomeDaFoto) {
    bool gavetaAberta = false;
    // An absent list means the window is narrow. If there is no drawer button either, the wait
    // below fails and reports an empty list.
    if (visiveis<QWidget>(u"lista-de-conversas"_qs).isEmpty())
        if (const QList<QToolButton*> abrir = visiveis<QToolButton>(u"abrir-gaveta"_qs); !abrir.isEmpty()) {
            clicar(abrir.first());
            gavetaAberta = true;
        }
    // The title comes from a separate request to the model, so the row may first show other words;
    // the wait ends when the first row has the final title.
    EXPECT_TRUE(apoio::girarAte(
        [&] {
            const QStringList t = titulosDaLista();
            return !t.isEmpty() && t.first() == kTitulo;
        },
        kLimite))
        << "the list shows: " << titulosDaLista().join(u" | "_qs).toStdString();
    foto(janela, nomeDaFoto);
    // A wide window shows the list beside the chat, so there is no drawer to close.
    if (!gavetaAberta) return;
    // Choosing the conversation closes the drawer over the chat.
    for (QLabel* titulo : visiveis<QLabel>(u"titulo"_qs))
        if (titulo->text() == kTitulo && titulo->parentWidget()->objectName().startsWith(u"linha-")) {
            // Other labels may also be called "titulo", so the parent's name decides which one is
            // a row. The loop stops after the click because choosing a row may rebuild the list
            // and leave the remaining pointers stale.
            clicar(titulo->parentWidget());
            break;
        }
    EXPECT_TRUE(
        apoio::girarAte([] { return visiveis<QWidget>(u"lista-de-conversas"_qs).isEmpty(); }, kLimite))
        << "the drawer closes once a conversation is chosen";
}

// Files under the folder whose bytes hold the text.
QStringList arquivosCom(const QString& pasta, const QByteArray& texto) {
    QStringList r;
    // Without the Hidden flag the walk would pass over dot files and dot folders, where programs
    // on Linux often keep their settings and data.
    QDirIterator it(pasta, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // Matches raw bytes, so databases and other binary files are searched like text. A file
        // that cannot be opened is left out of the result.
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(texto)) r << f.fileName();
    }
    return r;
}

// Describes the keyboard focus for failure messages: class and name of the focused widget, the
// active window, then every visible window, with "(min)" on the minimised ones. A focused line
// edit named chave reads "QLineEdit#chave".
std::string foco() {
    QWidget* f = QApplication::focusWidget();
    QWidget* a = QApplication::activeWindow();
    return (f ? QString::fromLatin1(f->metaObject()->className()) + u'#' + f->objectName() : u"nenhum"_qs)
               .toStdString() +
           " in window " + (a ? a->objectName().toStdString() + "/" + a->metaObject()->className() : "none") +
           [] {
               std::string r = "; windows:";
               for (QWidget* t : QApplication::topLevelWidgets())
                   if (t->isVisible())
                       r += std::string(" ") + t->metaObject()->className() + "#" +
                            t->objectName().toStdString() + (t->isMinimized() ? "(min)" : "");
               return r;
           }();
}

// One entry per request in the form "GET /v1/models", used to show in a failure message what
// reached the server.
QStringList caminhos(const apoio::ServidorSimulado& servidor) {
    QStringList r;
    for (const auto& p : servidor.pedidos())
        r << QString::fromLatin1(p.metodo) + u' ' + p.caminho;
    return r;
}

// Much of the program's state belongs to the process and not to the window, so TearDown has to
// undo by hand what a start leaves behind before another test runs in the same process.
class PrimeiroChat : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(execucao.isValid());
        // This window's single-instance socket lives in a runtime folder of its own.
        runtimeAntes = qgetenv("XDG_RUNTIME_DIR");
        // Has to be set before the program starts, since the start is what reads it.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(execucao.path()));
        // A fresh id in the name keeps this run's vault entries apart from those of any other run.
        servico = u"lumora-ponta-"_qs + app_state::newId();
        novoProcesso(servico);
    }
    void TearDown() override {
        // After a normal road this closes the second start's window. After an early failure it is
        // whichever window was still open, and a null pointer means the quit already took it.
        if (janela) delete janela.data();
        // Objects handed to deleteLater wait for an event loop that no longer runs here. They are
        // destroyed now, before the resets below replace the services around them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Clearing the vault is a best effort: without a Secret Service the call throws, and the
        // resets that follow must still run.
        try {
            CofreKeychain cofre(servico);
            // The id stays empty until the provider has been saved, and before that there is no
            // key entry to erase.
            if (!idDoPerfil.isEmpty()) apoio::aguardar(cofre.apagar(u"apikey_"_qs + idDoPerfil));
        } catch (...) {
        }
        apoio::refazerBandeja();
        apoio::refazerDiagnosticos();
        refazerParteDaRaiz<AtualizadorDeProvedores>();
        refazerParteDaRaiz<StatusDasConversas>();
        servicos::updater().trabalhoEmCurso = nullptr;
        apoio::reiniciarBanco();
        partes_da_plataforma::refazerInstanciaUnicaParaTeste();
        objetos_da_janela::daRaiz().refazerDeepLinksParaTeste();
        // The temporary folder is deleted with the fixture, so the variable must stop pointing at
        // it by then.
        qputenv("XDG_RUNTIME_DIR", runtimeAntes);
    }

    QTemporaryDir execucao;
    QByteArray runtimeAntes;
    // The same name serves both starts, which is how the second one finds the key the first one
    // stored.
    QString servico;
    // The saved provider's id; the vault entry of its key is named "apikey_" followed by it.
    QString idDoPerfil;
    // Becomes null by itself when the program deletes the window, and the test waits for exactly
    // that after the quit.
    QPointer<QWidget> janela;
};

} // namespace

// One long road in which each step builds on the state the one before it left. Conditions the next
// steps need are therefore ASSERTs, and checks that only describe the result are EXPECTs.
TEST_F(PrimeiroChat, FromOwnKeyToThreeAnswersThatOutliveARestart) {
    // The vault must answer before anything else: this road keeps the key nowhere else.
    try {
        CofreKeychain sonda(servico);
        // Writing and erasing a throwaway entry proves that the vault accepts both; any exception
        // leads to the FAIL below, which ends the test.
        apoio::aguardar(sonda.gravar(u"sonda"_qs, u"1"_qs));
        apoio::aguardar(sonda.apagar(u"sonda"_qs));
    } catch (...) {
        FAIL() << "no Secret Service answers on this D-Bus session: run under scripts/test, or inside "
                  "dbus-run-session with gnome-keyring-daemon --unlock (see RECEITAS.md)";
    }
    ProvedorSimulado provedor;

    // ---- The first start: a fresh home shows the welcome.
    janela = iniciar();
    ASSERT_TRUE(janela);
    // novoProcesso removed the log file, so a ready line found here was written by this start.
    ASSERT_TRUE(apoio::girarAte(logTemPronto, kLimite)) << "the ready line";
    QWidget* boasVindas = esperar<QWidget>(u"onboardingPage"_qs);
    ASSERT_TRUE(boasVindas);
    ativar(janela);
    foto(janela, u"01_boas_vindas"_qs);

    // ---- Own key: the provider picker, an OpenAI-compatible server.
    clicar(boasVindas->findChild<QAbstractButton*>(u"escolherProvedor"_qs));
    QWidget* seletor = esperar<QWidget>(u"seletorDeProvedor"_qs);
    ASSERT_TRUE(seletor);
    auto* personalizado = seletor->findChild<QAbstractButton*>(u"custom"_qs);
    ASSERT_TRUE(personalizado);
    trazerAVista(personalizado);
    apoio::salvarCaptura(seletor, u"ponta_a_ponta/02_seletor_de_provedor"_qs);
    clicar(personalizado);
    // The main window is made active only once the picker is gone, because nothing does that by
    // itself on the offscreen platform.
    ASSERT_TRUE(
        apoio::girarAte([&] { return visiveis<QWidget>(u"seletorDeProvedor"_qs).isEmpty(); }, kLimite));
    ativar(janela);

    // The editor: base URL and key, test (the model list comes from the stand-in), pick a model.
    QWidget* editor = esperar<QWidget>(u"providerPage"_qs);
    ASSERT_TRUE(editor);
    auto* url = editor->findChild<QLineEdit*>(u"urlBase"_qs);
    auto* chave = editor->findChild<QLineEdit*>(u"chave"_qs);
    auto* modelo = editor->findChild<QLineEdit*>(u"modelo"_qs);
    ASSERT_TRUE(url && chave && modelo);
    digitar(url, provedor.urlBase());
    // A key mistyped first: the test says so in words a person can act on.
    digitar(chave, u"sk-errada"_qs);
    EXPECT_EQ(chave->echoMode(), QLineEdit::Password) << "the key is not shown while typed";
    foto(janela, u"03_provedor_preenchido"_qs);
    // If the button is missing, clicar records the failure and returns from itself only; this test
    // then goes on to the wait below, which stops it.
    clicar(editor->findChild<QAbstractButton*>(u"testar"_qs));
    QLabel* status = nullptr;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            // The label is looked up again on each turn, since the page may create or replace it
            // after the click. The result counts as in when a status shows and the test button can
            // be pressed again.
            status = editor->findChild<QLabel*>(u"mensagemDeStatus"_qs);
            auto* testar = editor->findChild<QAbstractButton*>(u"testar"_qs);
            return status && status->isVisible() && testar && testar->isEnabled();
        },
        kLimite));
    EXPECT_FALSE(status->text().contains(u'{')) << "no raw reply: " << status->text().toStdString();
    EXPECT_EQ(status->text(), u"Incorrect API key provided") << "the provider's own reason";
    foto(janela, u"03b_chave_errada"_qs);
    trazerAVista(chave);
    // The click focuses the field and Ctrl+A selects the wrong key, so the first letter typed
    // replaces it. `teclar` is used because `digitar` clicks first, which would drop the selection
    // and leave both keys in the field.
    QTest::mouseClick(chave, Qt::LeftButton, {}, QPoint(8, chave->height() / 2));
    QTest::keyClick(chave, Qt::Key_A, Qt::ControlModifier);
    teclar(chave, kChave);
    clicar(editor->findChild<QAbstractButton*>(u"testar"_qs));
    status = nullptr;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            status = editor->findChild<QLabel*>(u"mensagemDeStatus"_qs);
            auto* testar = editor->findChild<QAbstractButton*>(u"testar"_qs);
            return status && status->isVisible() && testar && testar->isEnabled();
        },
        kLimite))
        << "requests: " << caminhos(provedor.servidor).join(u", "_qs).toStdString();
    EXPECT_TRUE(status->text().contains(u"2 modelo(s)"_qs)) << status->text().toStdString();
    ASSERT_FALSE(provedor.servidor.pedidosEm(u"/v1/models"_qs).isEmpty());
    // The last request is the one to look at: an earlier one carried the mistyped key.
    EXPECT_EQ(provedor.servidor.pedidosEm(u"/v1/models"_qs).last().cabecalho("authorization"),
              "Bearer " + kChave.toUtf8());
    foto(janela, u"04_provedor_testado"_qs);

    clicar(botaoDaAcao(modelo, u"buscarModelos"_qs));
    auto* lista = esperar<QListWidget>(u"listaDeModelos"_qs);
    ASSERT_TRUE(lista);
    QListWidgetItem* escolhido = nullptr;
    for (int i = 0; i < lista->count(); ++i)
        if (lista->item(i)->text() == kModelo) escolhido = lista->item(i);
    ASSERT_TRUE(escolhido) << "the stand-in's models are offered";
    foto(janela, u"05_modelos"_qs);
    // List items are not widgets, so the click goes to the viewport at the item's rectangle, which
    // is given in the viewport's coordinates.
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualItemRect(escolhido).center());
    ASSERT_TRUE(apoio::girarAte([&] { return modelo->text() == kModelo; }, kLimite));
    // Saving waits until the model is in the field and the sheet has closed, so the click on the
    // save button does not land while the sheet is still open.
    ASSERT_TRUE(apoio::girarAte([&] { return visiveis<QWidget>(u"modelSheet"_qs).isEmpty(); }, kLimite));
    ativar(janela);
    clicar(editor->findChild<QAbstractButton*>(u"salvar"_qs));

    // ---- The chat home.
    ChatPage* chat = nullptr;
    ASSERT_TRUE(apoio::girarAte([&] { return (chat = paginaDoChat()) != nullptr; }, kLimite));
    ASSERT_EQ(AppState::instance().provedores().provedores().size(), 1);
    // Kept for the vault check at the end and for TearDown, which erases the entry.
    idDoPerfil = AppState::instance().provedores().provedores().first().id;
    QPlainTextEdit* entrada = chat->compositor()->entrada();
    ASSERT_TRUE(entrada);
    ativar(janela);
    // Keys sent by QTest go straight to the widget it is given, focused or not, so typing alone
    // would not show that the composer holds the keyboard.
    ASSERT_TRUE(apoio::girarAte([&] { return entrada->hasFocus(); }, kLimite))
        << "the composer takes the keyboard when the chat opens; focus: " << foco();
    foto(janela, u"06_chat_vazio"_qs);

    // ---- The first prompt: Enter sends, the answer streams.
    teclar(entrada, kPrompt1);
    QTest::keyClick(entrada, Qt::Key_Return);
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            // This text is in the second part, ahead of the gate. Everything down to the opening
            // of the gate is thus checked while the answer is surely unfinished.
            const auto h = historico(chat);
            return h.size() == 2 && h[1].texto.contains(u"abrir o editor"_qs);
        },
        kLimite))
        << "the first part of the answer shows while it streams";
    EXPECT_TRUE(entrada->toPlainText().isEmpty()) << "the composer clears on send";
    EXPECT_TRUE(entrada->hasFocus()) << "the keyboard stays in the composer";
    EXPECT_TRUE(historico(chat)[0].texto.contains(kPrompt1));
    EXPECT_TRUE(chat->compositor()->botaoParar()->isVisible()) << "a streaming answer can be stopped";
    // The new conversation is in the list at once, under the prompt's words until it is named.
    EXPECT_TRUE(apoio::girarAte(
        [&] {
            // A long prompt may be cut in the row. "Me mostre um exemplo…" loses its ellipsis and
            // must then be the start of the prompt.
            const QStringList t = titulosDaLista();
            return t.size() == 1 &&
                   kPrompt1.startsWith(QString(t.first()).remove(u"..."_qs).remove(u'…').trimmed());
        },
        kLimite))
        << "the list shows: " << titulosDaLista().join(u" | "_qs).toStdString();
    foto(janela, u"07_primeira_transmitindo"_qs);

    // ---- A second prompt while the first still streams waits in the queue.
    teclar(entrada, kPrompt2);
    QTest::keyClick(entrada, Qt::Key_Return);
    ASSERT_TRUE(apoio::girarAte([&] { return entrada->toPlainText().isEmpty(); }, kLimite));
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            const QList<Message> fila = AppState::instance().envio().fila();
            return fila.size() == 1 && fila.first().text().contains(kPrompt2);
        },
        kLimite))
        << "the second prompt is queued";
    // The gate is still closed, so a second entry here would mean that the queue did not wait for
    // the running answer.
    EXPECT_EQ(provedor.prompts, QStringList{kPrompt1}) << "nothing is sent while the first streams";
    {
        // The header counts what waits.
        QLabel* contador = nullptr;
        EXPECT_TRUE(apoio::girarAte(
            [&] {
                const QList<QLabel*> l = visiveis<QLabel>(u"contador-fila-prompts"_qs);
                contador = l.isEmpty() ? nullptr : l.first();
                return contador && contador->text().startsWith(u"1/"_qs);
            },
            kLimite))
            << "the queue is shown";
    }
    EXPECT_EQ(papeis(historico(chat)), (QStringList{u"user"_qs, u"assistant"_qs}))
        << "a queued prompt is not drawn in the history";
    EXPECT_TRUE(entrada->hasFocus());
    foto(janela, u"08_segunda_na_fila"_qs);

    // The first answer ends; the queued prompt is answered after it, in order.
    provedor.primeira->abrir();
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            const auto h = historico(chat);
            // The total comes from the list itself because `historico` returns only the rows built
            // near the view. The completed status and the idle conversation are awaited too, so
            // the next steps do not act in the middle of a turn.
            return chat->historico()->quantidade() == 4 && !h.isEmpty() &&
                   h.last().texto.contains(kResposta2) &&
                   h.last().vista->entradas().mensagem->status == u"completed" &&
                   !AppState::instance().sessoesDoTurno().conversaOcupada(
                       AppState::instance().conversaAberta().atual()->id);
        },
        kLimite));
    EXPECT_EQ(provedor.prompts, (QStringList{kPrompt1, kPrompt2}));
    EXPECT_EQ(provedor.modelos, (QStringList{kModelo, kModelo})) << "the model picked in the editor answers";
    // The history followed the stream down to its end.
    {
        QScrollBar* barra = chat->historico()->verticalScrollBar();
        ASSERT_TRUE(apoio::girarAte([&] { return barra->value() == barra->maximum(); }, kLimite))
            << "the history follows the answer to its end";
    }
    foto(janela, u"09_duas_respostas"_qs);
    {
        // These rows carry no view pointer, since scrolling may destroy the views. That is why the
        // first answer's view is looked up again below.
        const auto todas = historicoInteiro(chat);
        EXPECT_EQ(papeis(todas), (QStringList{u"user"_qs, u"assistant"_qs, u"user"_qs, u"assistant"_qs}));
        ASSERT_EQ(todas.size(), 4);
        EXPECT_TRUE(todas[2].texto.contains(kPrompt2));

        // The first answer drawn as markdown: a heading, a list, highlighted code, a formula.
        chat->historico()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        // Index 0 is the first prompt and 1 its answer. `value` gives an empty id if the row is
        // missing, and the wait below then fails instead of reading out of range.
        const QString idDaPrimeira = chat->historico()->chaves().value(1);
        MessageView* primeira = nullptr;
        ASSERT_TRUE(apoio::girarAte(
            [&] {
                // After the jump to the top the list still has to build its rows there, so the
                // view is searched for until it exists.
                for (const LinhaVista& l : historico(chat))
                    if (l.vista->entradas().mensagem->id == idDaPrimeira) primeira = l.vista;
                return primeira != nullptr;
            },
            kLimite));
        auto* md = primeira->findChild<markdown::VistaMarkdown*>();
        ASSERT_TRUE(md);
        bool titulo = false;
        bool listaDeTres = false;
        for (TextoRico* t : md->textos()) {
            QTextDocument* doc = t->documento();
            // Zero means "not found in this document". The heading counts as larger only when both
            // sizes were found in the same document.
            double corpo = 0;
            double doTitulo = 0;
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
                // The size is read from the first run of text, which can differ from the block's
                // own format; an empty block has no run and falls back to that format.
                const QTextCharFormat f =
                    b.begin() != b.end() ? b.begin().fragment().charFormat() : b.charFormat();
                // pixelSize is -1 when a font was sized in points, and the point size is used
                // then.
                const double tamanho =
                    f.font().pixelSize() > 0 ? f.font().pixelSize() : f.font().pointSizeF();
                if (b.text().contains(u"Guia rápido"_qs)) doTitulo = tamanho;
                if (b.text().contains(u"Três passos"_qs)) corpo = tamanho;
                // The text must equal the item without its dash, in a list of exactly three, which
                // tells a real list from lines that merely begin with a dash.
                if (b.textList() && b.textList()->count() == 3 && b.text() == u"abrir o editor")
                    listaDeTres = true;
            }
            if (doTitulo > 0 && corpo > 0 && doTitulo > corpo) titulo = true;
        }
        EXPECT_TRUE(titulo) << "the heading is drawn larger than the body";
        EXPECT_TRUE(listaDeTres) << "the three items are a list";
        auto* codigo = primeira->findChild<BlocoDeCodigo*>();
        ASSERT_TRUE(codigo);
        EXPECT_EQ(codigo->linguagem(), u"python");
        // Colouring may finish after the text is drawn, so it is awaited rather than checked once.
        ASSERT_TRUE(apoio::girarAte([&] { return codigo->colorido(); }, kLimite))
            << "the code is highlighted";
        // The formula is asked for by its source without the dollar signs, until a picture exists
        // for it.
        ASSERT_TRUE(apoio::girarAte(
            [] { return servicos_ui::formulas().svg(u"\\pi r^2"_qs, false).has_value(); }, kLimite))
            << "the formula is drawn";
        EXPECT_FALSE(servicos_ui::formulas().falhou(u"\\pi r^2"_qs, false));
        bool formulaNoTexto = false;
        // A drawn formula stands in the text's HTML as a reference beginning with "formula:", so
        // finding it ties the picture to this answer.
        for (TextoRico* t : md->textos())
            formulaNoTexto = formulaNoTexto || t->html().contains(u"formula:"_qs);
        EXPECT_TRUE(formulaNoTexto);
        EXPECT_FALSE(todas[1].texto.contains(u"```"_qs)) << "no markdown source shows";
        foto(janela, u"09b_primeira_resposta"_qs);
        // The next steps read the newest rows, and the list builds rows only near the view, so it
        // goes back to the bottom.
        chat->historico()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    }

    // ---- The conversation at the top of the list, with its title.
    conferirLista(janela, u"10_lista_com_titulo"_qs);

    // ---- A third answer stopped midway: what streamed stays, marked as stopped.
    // This time the send button: the keyboard comes back to the composer.
    teclar(entrada, kPrompt3);
    clicar(chat->compositor()->botaoEnviar());
    // Six rows are three prompts and three answers. The opening sentence precedes the gate, so it
    // arrives, and the answer then stays open until the stop button is clicked.
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            const auto h = historico(chat);
            return chat->historico()->quantidade() == 6 && !h.isEmpty() &&
                   h.last().texto.contains(kComecoDa3);
        },
        kLimite));
    EXPECT_TRUE(entrada->toPlainText().isEmpty());
    EXPECT_TRUE(entrada->hasFocus()) << "focus: " << foco();
    foto(janela, u"11_terceira_transmitindo"_qs);
    ASSERT_TRUE(chat->compositor()->botaoParar()->isVisible());
    clicar(chat->compositor()->botaoParar());
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            const auto h = historico(chat);
            return chat->historico()->quantidade() == 6 && !h.isEmpty() && h.last().interrompida;
        },
        kLimite))
        << "the stopped answer is marked";
    {
        const auto h = historico(chat);
        ASSERT_FALSE(h.isEmpty());
        EXPECT_TRUE(h.last().texto.contains(kComecoDa3)) << "what streamed stays";
        EXPECT_FALSE(h.last().texto.contains(kFimDa3));
    }
    ASSERT_TRUE(apoio::girarAte([&] { return !chat->compositor()->botaoParar()->isVisible(); }, kLimite));
    EXPECT_TRUE(entrada->hasFocus()) << "the keyboard is back in the composer after stopping; focus: "
                                     << foco();
    foto(janela, u"12_terceira_interrompida"_qs);
    // The stop button goes as the stream ends; the turn goes on a moment longer, storing the
    // stopped answer and refreshing the list. A quit meanwhile rightly asks whether to leave
    // that work unfinished, which is not this road: it quits once the conversation is at rest.
    ASSERT_TRUE(apoio::girarAte(
        [] { return AppState::instance().quantidadeConversasComTrabalhoAtivo() == 0; }, kLimite))
        << "the stopped answer's conversation comes to rest";

    // ---- Quit through the window: the File menu's quit.
    auto* barra = janela->findChild<LumoraTitleBar*>();
    ASSERT_TRUE(barra);
    clicar(barra->findChild<QPushButton*>(u"barra-menu-0"_qs));
    QWidget* sair = esperar<QWidget>(u"menu-sair"_qs);
    ASSERT_TRUE(sair);
    foto(janela, u"13_menu_arquivo"_qs);
    clicar(sair);
    // From here on `chat`, `entrada` and the other pointers into the first window are dangling;
    // `chat` is set anew after the second start, and the others must not be used again.
    ASSERT_TRUE(apoio::girarAte([&] { return janela.isNull(); }, kLimite)) << "the window goes with the quit";
    EXPECT_TRUE(servicos::bandeja().saindo());

    // ---- The second start, with the same home.
    novoProcesso(servico);
    // Finds the conversation through the same home and the key through the same vault service
    // name.
    janela = iniciar();
    ASSERT_TRUE(janela);
    ASSERT_TRUE(apoio::girarAte(logTemPronto, kLimite));
    ativar(janela);
    // The variable still holds the old page's address, so the wait overwrites it with the new
    // window's page before anything reads it.
    ASSERT_TRUE(apoio::girarAte([&] { return (chat = paginaDoChat()) != nullptr; }, kLimite))
        << "with a provider the chat is home";
    conferirLista(janela, u"14a_lista_depois_de_reabrir"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return chat->historico()->quantidade() == 6; }, kLimite))
        << "the conversation holds its three prompts and three answers";
    {
        const auto h = historicoInteiro(chat);
        // The size is asserted first because the checks below index up to 5.
        ASSERT_EQ(h.size(), 6) << papeis(h).join(u' ').toStdString() << " of "
                               << chat->historico()->chaves().join(u' ').toStdString();
        EXPECT_EQ(papeis(h), (QStringList{u"user"_qs, u"assistant"_qs, u"user"_qs, u"assistant"_qs,
                                          u"user"_qs, u"assistant"_qs}));
        EXPECT_TRUE(h[1].texto.contains(u"abrir o editor"_qs));
        EXPECT_TRUE(h[3].texto.contains(kResposta2));
        EXPECT_TRUE(h[5].texto.contains(kComecoDa3));
        // The mark was set before the quit, so seeing it here shows that the stop was stored with
        // the answer and not only drawn.
        EXPECT_TRUE(h[5].interrompida);
    }
    foto(janela, u"14_depois_de_reabrir"_qs);

    // ---- The key lives in the vault, and in no file under the home.
    CofreKeychain cofre(servico);
    // Read through a vault object of the test's own. Comparing with an optional makes a missing
    // entry fail just as a wrong key does.
    EXPECT_EQ(apoio::aguardar(cofre.ler(u"apikey_"_qs + idDoPerfil)), std::optional<QString>(kChave));
    // Log lines still waiting to be written would escape the search, so they are flushed to disk
    // first.
    servicos::log().esperarTudoParaTeste();
    // Comparing with an empty list makes a failure print the names of the files that hold the key.
    EXPECT_EQ(arquivosCom(QDir::homePath(), kChave.toUtf8()), QStringList());
}
