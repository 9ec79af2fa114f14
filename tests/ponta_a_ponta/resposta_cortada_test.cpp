// An answer cut off by a kill, end to end: a second process of this test program runs the
// real start-up and main window on a home prepared with a provider stood in on loopback,
// sends a prompt with the keyboard, and is killed (SIGKILL) while the stand-in holds the
// stream after its first piece. Then this process starts the program on the same home: the
// answer is closed as interrupted before the list shows, its text kept, and the message
// view says so. Pictures go under capturas/ponta_a_ponta/.

#include "apoio/avisos_do_processo.h"
#include "apoio/banco_de_teste.h"
#include "apoio/captura.h"
#include "apoio/diagnosticos_de_teste.h"
#include "apoio/servidor_simulado.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/raiz/partes_da_plataforma.h"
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
#include "core/tarefas/retomada_duravel.h"
#include "data/db.h"
#include "data/store.h"
#include "main/inicio.h"
#include "main/modos.h"
#include "main/objetos_da_janela.h"
#include "plataforma/instancia_unica.h"
#include "ponta_a_ponta/processo_novo.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/destino_do_aviso.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/chat/caixa_do_compositor.h"
#include "ui/chat/chat_page.h"
#include "ui/mensagem/lista_de_mensagens.h"
#include "ui/mensagem/message_view.h"
#include "ui/mensagem/texto_rico.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Real time, only to catch a hang: the machine may be many times slower than usual.
constexpr int kEspera = 240'000;

const QString kChaveDoCorte = u"sk-corte-7781"_qs;
const QString kModeloDoCorte = u"modelo-corte"_qs;
const QString kPromptCortado = u"Conte a historia do farol"_qs;
// Sent with a space after it but compared without one, both on screen and in the stored message.
const QString kInicioCortado = u"Era uma vez um farol no fim do mundo."_qs;
const QString kFimCortado = u"E a luz nunca se apagou."_qs;
// The child prints this and the parent searches the child's output for it, so both sides must use
// this one constant.
constexpr char kMorraAgora[] = "[resposta-cortada] pronta para morrer";
constexpr char kVariavelDaCasa[] = "LUMORA_CORTE_CASA";
constexpr char kVariavelDoCofre[] = "LUMORA_CORTE_COFRE";

// Builds one server-sent event: "data: ", a JSON chunk and the blank line that ends the event. For
// "Farol" the chunk carries choices[0].delta.content = "Farol".
QByteArray eventoDeTexto(const QString& texto) {
    Json delta = Json::object();
    delta["content"] = json::js(texto);
    return "data: " +
           json::bytes(Json{{"id", "corte"},
                            {"object", "chat.completion.chunk"},
                            {"choices", Json::array({Json{{"index", 0}, {"delta", delta}}})}}) +
           "\n\n";
}

// The first piece goes out at once; the rest waits at the gate.
QList<apoio::Pedaco> respostaSegura(std::shared_ptr<apoio::Comporta> comporta) {
    // An empty delta with finish_reason "stop" marks a normal end. It comes after the gated piece,
    // so the process that gets killed does not receive it.
    const QByteArray fim =
        "data: " +
        json::bytes(
            Json{{"choices",
                  Json::array({Json{{"index", 0}, {"delta", Json::object()}, {"finish_reason", "stop"}}})}}) +
        "\n\n";
    // Only the second piece names the gate; the pieces behind it need none of their own because
    // they go out in order.
    return {apoio::Pedaco{0, eventoDeTexto(kInicioCortado + u' '), {}},
            apoio::Pedaco{0, eventoDeTexto(kFimCortado), comporta}, apoio::Pedaco{0, fim, {}},
            apoio::Pedaco{0, "data: [DONE]\n\n", {}}};
}

// Searches the descendants of each visible top-level window, not the window itself. The default
// null name matches widgets of any name.
template <typename W> QList<W*> visiveisNaTela(const QString& nome = {}) {
    QList<W*> r;
    for (QWidget* topo : QApplication::topLevelWidgets()) {
        if (!topo->isVisible()) continue;
        for (W* w : topo->findChildren<W*>(nome))
            if (w->isVisible()) r << w;
    }
    return r;
}

ChatPage* chatNaTela() {
    // Null means that no chat is visible yet, which lets the tests poll this until the window has
    // built its page.
    const QList<ChatPage*> l = visiveisNaTela<ChatPage>();
    return l.isEmpty() ? nullptr : l.first();
}

// Has to come before each start made in this process. The test below calls it to prepare the home,
// to read what the kill left, and again before the next start, so that no step works with objects
// of the one before.
void processoNovo(const QString& servicoDoCofre) {
    ponta_a_ponta::processoNovo(servicoDoCofre);
}

// Runs the start-up coroutine to its end, for at most kEspera. The result is a QPointer, so it
// turns null if the window is destroyed, and callers assert it before use.
QPointer<QWidget> abrirOPrograma() {
    auto tarefa = inicio::iniciarJanelas(modos::escolher({}));
    return apoio::aguardar(std::move(tarefa), kEspera);
}

// Handling posted events can post new ones, such as layout and paint requests, so three rounds run
// before the picture is taken.
void fotografar(QWidget* janela, const QString& nome) {
    QDir().mkpath(QDir(QCoreApplication::applicationDirPath()).filePath(u"capturas/ponta_a_ponta"_qs));
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    apoio::salvarCaptura(janela, u"ponta_a_ponta/"_qs + nome);
}

// The answer rows the history shows.
QList<MessageView*> respostasNaTela(ChatPage* pagina) {
    // Rows without a message are skipped before the role is read. Callers rely on this and
    // dereference entradas().mensagem without checking it.
    QList<MessageView*> r;
    for (MessageView* v : pagina->historico()->viewport()->findChildren<MessageView*>())
        if (v->isVisible() && v->entradas().mensagem && v->entradas().mensagem->role == u"assistant") r << v;
    return r;
}

// Joins the visible text blocks with newlines, so a contains() check only matches a phrase that
// sits within one block.
QString textoNaVista(QWidget* w) {
    QStringList partes;
    for (TextoRico* t : w->findChildren<TextoRico*>())
        if (t->isVisible()) partes << t->textoSimples();
    return partes.join(u'\n');
}

// Both processes use this fixture, each with its own folders. The child takes the vault's service
// name from the environment instead of its own servico, and the kill means its TearDown does not
// run.
class RespostaCortada : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(execucao.isValid() && temporaria.isValid());
        runtimeAntes = qgetenv("XDG_RUNTIME_DIR");
        // The child inherits this value, then replaces it in its own SetUp, so the two processes
        // do not share a runtime folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(execucao.path()));
    }
    void TearDown() override {
        // The window goes first, and pending deleteLater calls are flushed next, so that widgets
        // are gone before the services below are reset. The QPointer is null if no window was
        // opened or it has already closed.
        if (janela) delete janela.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        try {
            // The key lives in the system vault, outside the temporary folders, so it has to be
            // removed by hand. A vault that throws must not keep the resets below from running.
            CofreKeychain cofre(servico);
            apoio::aguardar(cofre.apagar(u"apikey_corte"_qs));
        } catch (...) {
        }
        apoio::refazerBandeja();
        apoio::refazerDiagnosticos();
        servicos::updater().trabalhoEmCurso = nullptr;
        apoio::reiniciarBanco();
        partes_da_plataforma::refazerInstanciaUnicaParaTeste();
        objetos_da_janela::daRaiz().refazerDeepLinksParaTeste();
        // Restored last, so the resets above still run with the temporary folder.
        qputenv("XDG_RUNTIME_DIR", runtimeAntes);
    }

    QTemporaryDir execucao;
    QTemporaryDir temporaria;
    QByteArray runtimeAntes;
    // A new id for each fixture keeps the vault entries of different runs apart.
    QString servico = u"lumora-corte-"_qs + app_state::newId();
    QPointer<QWidget> janela;
};

} // namespace

// The process that gets killed: only run by the test below, in a process of its own.
TEST_F(RespostaCortada, DISABLED_TheProgramUntilItIsKilled) {
    // Without the variable the test stops here, before it changes the environment or opens a home
    // it was not given.
    const QString casa = qEnvironmentVariable(kVariavelDaCasa);
    ASSERT_FALSE(casa.isEmpty());
    // All of these must be set before processoNovo and the start-up, so that paths are worked out
    // from the parent's home. With /tmp/x as home, the configuration folder becomes
    // /tmp/x/.config.
    const QByteArray raiz = QFile::encodeName(casa);
    qputenv("HOME", raiz);
    qputenv("XDG_CONFIG_HOME", raiz + "/.config");
    qputenv("XDG_DATA_HOME", raiz + "/.local/share");
    qputenv("XDG_CACHE_HOME", raiz + "/.cache");
    qputenv("XDG_STATE_HOME", raiz + "/.local/state");
    processoNovo(qEnvironmentVariable(kVariavelDoCofre));
    janela = abrirOPrograma();
    ASSERT_TRUE(janela);
    // Qt gives keyboard focus only inside the active window, and the typing below depends on it.
    QApplication::setActiveWindow(janela);
    ChatPage* chat = nullptr;
    ASSERT_TRUE(apoio::girarAte([&] { return (chat = chatNaTela()) != nullptr; }, kEspera))
        << "with a provider the chat is home";
    QPlainTextEdit* entrada = chat->compositor()->entrada();
    ASSERT_TRUE(entrada);
    entrada->setFocus();
    QTest::keyClicks(entrada, kPromptCortado);
    // Checked before Return is pressed, so that lost keystrokes show up here and not as a missing
    // answer later.
    ASSERT_EQ(entrada->toPlainText(), kPromptCortado);
    QTest::keyClick(entrada, Qt::Key_Return);
    // The first piece is on screen and already stored while the answer still streams.
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            for (MessageView* v : respostasNaTela(chat))
                if (textoNaVista(v).contains(kInicioCortado)) return true;
            return false;
        },
        kEspera));
    // Waited for apart from the screen: a kill before the text reaches the database would leave
    // the parent no partial answer to find.
    ASSERT_TRUE(apoio::girarAte(
        [] {
            for (const Message& m : apoio::aguardar(servicos::db().listMessagesEmAndamento()))
                if (m.text().contains(kInicioCortado)) return true;
            return false;
        },
        kEspera));
    std::printf("%s\n", kMorraAgora);
    // Standard output is a pipe here and therefore buffered. Without the flush the marker could
    // stay in memory and the parent would wait until its limit.
    std::fflush(stdout);
    // Streams until the kill.
    apoio::girarAte([] { return false; }, kEspera);
    FAIL() << "never killed";
}

TEST_F(RespostaCortada, AnAnswerKilledMidStreamIsClosedAtTheNextStartWithItsText) {
    // Shared with the request handler, which outlives this line. It stays closed until the
    // regeneration at the end.
    auto comporta = std::make_shared<apoio::Comporta>();
    apoio::ServidorSimulado provedor;
    provedor.roteirizar("GET", u"/v1/models"_qs, [](const apoio::PedidoGravado&) {
        return apoio::Roteiro::json(200,
                                    R"({"object":"list","data":[{"id":"modelo-corte","object":"model"}]})");
    });
    provedor.roteirizar("POST", u"/v1/chat/completions"_qs, [comporta](const apoio::PedidoGravado& g) {
        apoio::Roteiro r;
        r.tipo = "text/event-stream";
        // The request that names the conversation can quote the prompt too, so its instruction
        // text is excluded. It gets the short "Farol" answer at once, and only the real answer
        // waits at the gate.
        if (g.corpo.contains(kPromptCortado.toUtf8()) && !g.corpo.contains("Você nomeia conversas"))
            r.pedacos = respostaSegura(comporta);
        else
            r.pedacos = {apoio::Pedaco{0, eventoDeTexto(u"Farol"_qs), {}},
                         apoio::Pedaco{0, "data: [DONE]\n\n", {}}};
        return r;
    });

    // ---- The home: one provider of the person's own, its key in the vault.
    processoNovo(servico);
    apoio::aguardar(servicos::store().init());
    ProviderProfile perfil;
    perfil.id = u"corte"_qs;
    perfil.name = u"Servidor do farol"_qs;
    perfil.kind = ProviderKind::openai;
    // The address ends in /v1, the prefix under which the two routes above are registered.
    perfil.baseUrl = provedor.url() + u"/v1"_qs;
    perfil.model = kModeloDoCorte;
    perfil.models = {kModeloDoCorte};
    ASSERT_TRUE(apoio::aguardar(servicos::store().saveProviders({perfil})));
    ASSERT_TRUE(apoio::aguardar(servicos::store().definirProvedorAtivo(perfil.id)));
    apoio::aguardar(servicos::store().writeKey(perfil.id, kChaveDoCorte));
    apoio::reiniciarStore(std::make_unique<CofreKeychain>(servico));

    // ---- The first process: sends the prompt and is killed while the answer streams.
    QProcess filho;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QString::fromLatin1(kVariavelDaCasa), QDir::homePath());
    ambiente.insert(QString::fromLatin1(kVariavelDoCofre), servico);
    // Its own temporary home goes with this test's folder.
    ambiente.insert(u"TMPDIR"_qs, temporaria.path());
    filho.setProcessEnvironment(ambiente);
    filho.setProcessChannelMode(QProcess::MergedChannels);
    // The same executable runs again with a filter for the single disabled test; Google Test skips
    // it unless the second flag is given too.
    filho.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=RespostaCortada.DISABLED_TheProgramUntilItIsKilled"_qs,
                 u"--gtest_also_run_disabled_tests"_qs});
    ASSERT_TRUE(filho.waitForStarted(30'000));
    QByteArray saida;
    const bool pronto = apoio::girarAte(
        [&] {
            // Output is accumulated because the marker may arrive split between two reads. A child
            // that exits early also ends the wait, so the next assertion checks for the marker
            // itself and prints the output.
            saida += filho.readAll();
            return saida.contains(kMorraAgora) || filho.state() == QProcess::NotRunning;
        },
        kEspera);
    ASSERT_TRUE(pronto && saida.contains(kMorraAgora)) << saida.toStdString();
    filho.kill(); // SIGKILL: no quit routine, no last save
    ASSERT_TRUE(filho.waitForFinished(30'000));
    // A process ended by a signal is reported as CrashExit; a normal exit would mean the child
    // finished by itself before the kill.
    EXPECT_EQ(filho.exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(comporta->aberta()) << "killed while the stand-in still held the answer";

    // The kill left the answer streaming on disk.
    processoNovo(servico);
    // Read before the start-up runs, because the start-up closes such messages. The id and
    // updatedAt kept here are compared with the row afterwards.
    const QList<Message> deixadas = apoio::aguardar(servicos::db().listMessagesEmAndamento());
    ASSERT_EQ(deixadas.size(), 1);
    const QString id = deixadas.first().id;
    EXPECT_EQ(deixadas.first().text(), kInicioCortado);

    // ---- The next start on the same home.
    processoNovo(servico);
    janela = abrirOPrograma();
    ASSERT_TRUE(janela);
    QApplication::setActiveWindow(janela);
    ChatPage* chat = nullptr;
    ASSERT_TRUE(apoio::girarAte([&] { return (chat = chatNaTela()) != nullptr; }, kEspera));
    // Asked once, without polling: by the time the chat is visible no message may still be in
    // progress.
    EXPECT_TRUE(apoio::aguardar(servicos::db().listMessagesEmAndamento()).isEmpty());
    std::optional<Message> guardada;
    for (const Message& m : apoio::aguardar(servicos::db().listMessages(deixadas.first().conversationId)))
        if (m.id == id) guardada = m;
    ASSERT_TRUE(guardada);
    EXPECT_EQ(guardada->status, u"blocked");
    EXPECT_EQ(guardada->error, QString::fromUtf16(retomada_duravel::kErroInterrompida));
    EXPECT_EQ(guardada->text(), kInicioCortado) << "what streamed stays";
    // A later time shows that closing the answer rewrote the row.
    EXPECT_GT(guardada->updatedAt, deixadas.first().updatedAt);

    // The conversation, as the person finds it: the answer says the app closed.
    // The start reopens the conversation the person was in.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return AppState::instance().conversaAberta().ehAberta(guardada->conversationId); }, kEspera));
    MessageView* vista = nullptr;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            // Cleared on each pass, so a view destroyed between passes is not kept as a stale
            // pointer.
            vista = nullptr;
            for (MessageView* v : respostasNaTela(chat))
                if (v->entradas().mensagem->id == id) vista = v;
            return vista && vista->findChild<QLabel*>(u"interrompida-pelo-fechamento"_qs);
        },
        kEspera));
    auto* linha = vista->findChild<QLabel*>(u"interrompida-pelo-fechamento"_qs);
    EXPECT_TRUE(linha->isVisible());
    EXPECT_FALSE(linha->text().isEmpty());
    EXPECT_TRUE(textoNaVista(vista).contains(kInicioCortado));
    auto* regenerar = vista->findChild<QPushButton*>(u"regenerar-interrompida"_qs);
    ASSERT_TRUE(regenerar);
    EXPECT_TRUE(regenerar->isVisible());
    fotografar(janela, u"20_resposta_cortada_pelo_kill"_qs);

    // Regenerating answers the same prompt again, this time to its end.
    comporta->abrir();
    // The gate has to be open by now: regenerating sends the same prompt, so the handler picks the
    // gated answer again and the wait below would otherwise run out.
    QTest::mouseClick(regenerar, Qt::LeftButton);
    // Exactly one answer row means the new answer took the place of the interrupted one. The size
    // is tested first, so first() is not called on an empty list.
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            const QList<MessageView*> r = respostasNaTela(chat);
            return r.size() == 1 && r.first()->entradas().mensagem->status == u"completed" &&
                   textoNaVista(r.first()).contains(kFimCortado) &&
                   !r.first()->findChild<QLabel*>(u"interrompida-pelo-fechamento"_qs);
        },
        kEspera));
    // The row can read "completed" while the turn is still winding up, so the test waits for the
    // conversation to be free before the last picture and the teardown.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return !AppState::instance().sessoesDoTurno().conversaOcupada(guardada->conversationId); },
        kEspera));
    fotografar(janela, u"21_resposta_cortada_regenerada"_qs);
}
