#include "apoio/janela_de_teste.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/tarefas/retomada_duravel.h"
#include "core/tarefas/tarefas.h"
#include "main/objetos_da_janela.h"
#include "ui/base/animacao.h"
#include "ui/base/contexto_conversa.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/chat/avisos_do_chat.h"
#include "ui/chat/bancada.h"
#include "ui/chat/cartoes_da_resposta.h"
#include "ui/chat/chat_page.h"
#include "ui/chat/chips_de_contexto.h"
#include "ui/chat/historico_da_conversa.h"
#include "ui/chat/sanfona_de_acoes.h"
#include "ui/chat/tela_vazia.h"
#include "ui/mensagem/acoes_mensagem_pessoal.h"
#include "ui/tarefas/objetivo_conversa.h"
#include "ui/tarefas/tarefas_painel.h"

#include "apoio/captura.h"
#include "apoio/pinturas.h"
#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/plano/plano_da_conversa.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/atualizacoes/updater.h"
#include "core/base/json.h"
#include "core/desktop/compartilhado.h"
#include "core/ferramentas/ditado.h"
#include "core/indice/atalhos_compositor.h"
#include "core/registros/plano_do_turno.h"
#include "equipe/chat_compartilhado.h"
#include "llm/registry.h"
#include "apoio/movimento_de_teste.h"
#include "plataforma/movimento_reduzido.h"
#include "sinapses/vigia_do_humor.h"
#include "ui/ajustes/settings_page.h"
#include "ui/arquivos/visualizador_de_imagens.h"
#include "ui/arquivos/visualizador_doc.h"
#include "ui/base/avatares.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/entrada_desktop.h"
#include "ui/base/faixa_do_topo.h"
#include "ui/base/largura.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/chat/anexos_do_compositor.h"
#include "ui/chat/compositor_da_conversa.h"
#include "ui/chat/folha_do_modelo.h"
#include "ui/chat/guia_no_chat.h"
#include "ui/chat/medidor_da_conversa.h"
#include "ui/chat/mencoes_compositor.h"
#include "ui/chat/menu_de_atalhos.h"
#include "ui/chat/pastilhas_compositor.h"
#include "ui/chat/preparo_de_anexos.h"
#include "ui/mensagem/lista_de_mensagens.h"
#include "ui/mensagem/message_view.h"
#include "ui/mensagem/resposta_transmitida.h"
#include "ui/mensagem/texto_rico.h"
#include "ui/navegacao/conversation_drawer.h"
#include "ui/navegacao/status_na_lista_visual.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <tuple>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

Message resposta(const QString& conversa, const QString& texto, qint64 em,
                 const QString& modelo = u"modelo-a"_s, const char* status = models::statusConcluida) {
    Message m(app_state::newId(), conversa, u"assistant"_s, {ContentPart::text(texto)}, em, em);
    m.status = QString::fromLatin1(status);
    m.model = modelo;
    return m;
}

// One chunk of a chat-completions stream.
QByteArray pedacoDeTexto(const char* t) {
    Json c = Json::parse(R"({"choices":[{"index":0,"delta":{}}]})");
    c["choices"][0]["delta"]["content"] = t;
    return json::bytes(c);
}
const QByteArray kFimDaResposta = R"({"choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})";

// The chat page of the main window on a real central state, store and database, with
// the model stood in by the scripted transport and the update server by a loopback
// stand-in that has no manifest.
class PaginaDoChat : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        // Streamed stretches show at once; their reveal has its own tests.
        apoio::refazerMovimentoReduzido();
        servicos::movimentoReduzido().definir(true);
        apoio::refazerObjetosDaJanela();
        atualizacoes.roteirizar("*", u"/*"_s, apoio::Roteiro::json(404, "{}"));
        refazerUpdaterDaRaiz();
        servicos::updater().definirEnderecoDoManifesto(QUrl(atualizacoes.url() + u"/manifesto.json"_s));
        apoio::refazerTelasNoLayout();
        navegador = std::make_unique<Navegador>();
        pagina = new ChatPage(false);
        navegador->definirInicio(pagina);
        navegador->resize(1100, 720);
        navegador->show();
        avisos = std::make_unique<QSignalSpy>(pagina.data(), &ChatPage::avisou);
        girar();
    }
    // The provider answers the conversation's summary (asked once an answer ends) with
    // `resumo` and every other chat request with `fala`.
    static void responder(apoio::ServidorSimulado& provedor, const apoio::Roteiro& fala,
                          const apoio::Roteiro& resumo) {
        provedor.roteirizar("POST", u"/v1/chat/completions"_s, [fala, resumo](const apoio::PedidoGravado& g) {
            const Json corpo = json::ler(g.corpo);
            if (corpo.is_object() && corpo.contains("messages"))
                for (const Json& m : corpo["messages"])
                    if (json::qs(m.value("content", Json())) == TituloAutomatico::sistemaDosTopicos())
                        return resumo;
            return fala;
        });
    }
    // An answer streamed as `partes`, then its end: every piece after the first, and the end,
    // waits for a gate of its own (in that order in `comportas`).
    static apoio::Roteiro emPartesComComportas(const QStringList& partes,
                                               QList<std::shared_ptr<apoio::Comporta>>& comportas) {
        QList<QByteArray> eventos;
        for (const QString& p : partes)
            eventos << pedacoDeTexto(p.toUtf8().constData());
        eventos << kFimDaResposta << "[DONE]";
        apoio::Roteiro fala = apoio::Roteiro::eventos(eventos);
        for (qsizetype i = 1; i <= partes.size(); ++i) {
            comportas << std::make_shared<apoio::Comporta>();
            fala.pedacos[i].comporta = comportas.last();
        }
        return fala;
    }
    // Asks for an answer streamed as `partes` (as above, each piece after the first and the end
    // behind a gate of its own, in the order returned) and sends the question.
    QList<std::shared_ptr<apoio::Comporta>> perguntarEmPartes(apoio::ServidorSimulado& provedor,
                                                              const QStringList& partes) {
        QList<std::shared_ptr<apoio::Comporta>> comportas;
        const apoio::Roteiro fala = emPartesComComportas(partes, comportas);
        responder(provedor, fala,
                  apoio::Roteiro::eventos({pedacoDeTexto("• Partes"), kFimDaResposta, "[DONE]"}));
        digitar(u"Conte em partes."_s);
        teclar(Qt::Key_Return);
        return comportas;
    }
    // The real transport against the loopback stand-in, as the only provider.
    void usarOProvedor(const apoio::ServidorSimulado& provedor) {
        registry::substituirParaTeste(nullptr);
        ProviderProfile real = perfil(u"p1"_s);
        real.baseUrl = provedor.url() + u"/v1"_s;
        estado().provedores().definirProvedores({real});
    }
    void TearDown() override {
        avisos.reset();
        navegador.reset();
        AvisoNoTopo::esconderAvisos();
        apoio::refazerTelasNoLayout();
        girar();
        servicos::updater().pararDeVigiar();
        TurnoDoDono::TearDown();
        apoio::refazerMovimentoReduzido();
        apoio::refazerObjetosDaJanela();
    }

    // A chat ready to write in: plain chat was chosen on its empty screen.
    Conversation abrir(const QString& id) {
        Conversation c = nova(id);
        aguardar(servicos::db().upsertConversation(c));
        estado().ajustes().marcarModoEscolhido(id);
        estado().conversaAberta().mudarAtual(c);
        estado().conversaAberta().mudarMensagens(mensagensDe(id));
        avisarMudancaDosServicos();
        return c;
    }
    void digitar(const QString& texto) {
        pagina->compositor()->entrada()->setFocus();
        pagina->compositor()->entrada()->setPlainText(texto);
        pagina->compositor()->entrada()->moveCursor(QTextCursor::End);
    }
    void teclar(Qt::Key tecla, Qt::KeyboardModifiers mod = Qt::NoModifier) {
        QTest::keyClick(pagina->compositor()->entrada(), tecla, mod);
    }
    QString composto() const { return pagina->compositor()->entrada()->toPlainText(); }
    QList<Message> doUsuario(const QString& id) {
        QList<Message> saida;
        for (const Message& m : mensagensDe(id))
            if (m.role == u"user"_s) saida << m;
        return saida;
    }
    QString ultimoAviso() const { return avisos->isEmpty() ? QString() : avisos->last().at(0).toString(); }
    bool ultimoErro() const { return !avisos->isEmpty() && avisos->last().at(1).toBool(); }
    MessageView* linha(const QString& id) const { return pagina->findChild<MessageView*>(u"linha-"_s + id); }
    // What a row shows: the texts of its visible labels and rich texts, in order.
    QString textoDaLinha(const QString& id) const {
        MessageView* v = linha(id);
        if (!v) return {};
        QStringList t;
        for (QWidget* w : v->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(v)) continue;
            if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) t << l->text();
            if (auto* r = qobject_cast<TextoRico*>(w)) t << r->textoSimples();
        }
        return t.join(u'\n');
    }
    // The same texts of a row of `em`, top to bottom and left to right as they are laid out.
    static QString textoNaOrdemDaTela(const ChatPage* em, const QString& id) {
        MessageView* v = em->findChild<MessageView*>(u"linha-"_s + id);
        if (!v) return {};
        QList<std::tuple<int, int, QString>> t;
        for (QWidget* w : v->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(v)) continue;
            const QPoint canto = w->mapTo(v, QPoint(0, 0));
            if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty())
                t.append({canto.y(), canto.x(), l->text()});
            if (auto* r = qobject_cast<TextoRico*>(w)) t.append({canto.y(), canto.x(), r->textoSimples()});
        }
        std::sort(t.begin(), t.end());
        QStringList textos;
        for (const auto& [y, x, texto] : std::as_const(t))
            textos << texto;
        return textos.join(u'\n');
    }
    static void pausar(const QString& id) {
        estado().envio().definirParadaParaTeste(id, ParadaDaFila{u"parada"_s, MotivoDaParada::desativada});
    }
    // A real file for the attachment preparation.
    QString arquivo(const QString& nome, const QByteArray& conteudo, qint64 tamanho = -1) {
        const QString caminho = QDir(pasta.path()).filePath(nome);
        QFile f(caminho);
        f.open(QIODevice::WriteOnly);
        f.write(conteudo);
        if (tamanho >= 0) f.resize(tamanho);
        return caminho;
    }

    // Saves the page as `nome`_claro. A test's first capture also takes the page to the dark
    // theme, saves `nome`_escuro and comes back to the light one, so the rest of the test runs
    // on a page restyled twice; its later captures do so only with LUMORA_CAPTURAS set (a theme
    // change restyles every widget of the program, most of what a capture costs).
    void capturar(const QString& nome) {
        const bool idaEVolta = !_temaJaFoiEVoltou || !qEnvironmentVariableIsEmpty("LUMORA_CAPTURAS");
        _temaJaFoiEVoltou = true;
        for (const bool escuro : {false, true}) {
            if (escuro && !idaEVolta) return;
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            avisarMudancaDosServicos();
            girar();
            apoio::salvarCaptura(navegador.get(), nome + (escuro ? u"_escuro"_s : u"_claro"_s));
        }
        tema::aplicar(tema::Modo::claro, 1.0);
        avisarMudancaDosServicos();
        girar();
    }
    bool _temaJaFoiEVoltou = false;

    apoio::ServidorSimulado atualizacoes;
    std::unique_ptr<Navegador> navegador;
    QPointer<ChatPage> pagina;
    std::unique_ptr<QSignalSpy> avisos;
};

} // namespace

TEST(RespostaVisual, AnswerGroupsTheirTextAndTheMostAdvancedCopy) {
    const qint64 dia = QDateTime(QDate(2026, 3, 10), QTime(12, 0)).toMSecsSinceEpoch();
    const qint64 outroDia = QDateTime(QDate(2026, 3, 11), QTime(12, 0)).toMSecsSinceEpoch();
    struct Caso {
        const char* nome;
        Message anterior;
        Message atual;
        bool continua;
    };
    Message pergunta = resposta(u"c"_s, u"p"_s, dia);
    pergunta.role = u"user"_s;
    const QList<Caso> casos = {
        {"same model, same day", resposta(u"c"_s, u"a"_s, dia), resposta(u"c"_s, u"b"_s, dia + 1), true},
        {"models differ", resposta(u"c"_s, u"a"_s, dia), resposta(u"c"_s, u"b"_s, dia, u"outro"_s), false},
        {"one model empty", resposta(u"c"_s, u"a"_s, dia, QString()), resposta(u"c"_s, u"b"_s, dia), true},
        {"another day", resposta(u"c"_s, u"a"_s, dia), resposta(u"c"_s, u"b"_s, outroDia), false},
        {"previous failed", resposta(u"c"_s, u"a"_s, dia, u"modelo-a"_s, models::statusFalhou),
         resposta(u"c"_s, u"b"_s, dia), false},
        {"current blocked", resposta(u"c"_s, u"a"_s, dia),
         resposta(u"c"_s, u"b"_s, dia, u"modelo-a"_s, models::statusBloqueada), false},
        {"current cancelled", resposta(u"c"_s, u"a"_s, dia),
         resposta(u"c"_s, u"b"_s, dia, u"modelo-a"_s, models::statusCancelada), false},
        {"after a prompt", pergunta, resposta(u"c"_s, u"b"_s, dia), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(chat_page::continuaRespostaVisual(&c.anterior, c.atual), c.continua);
    }
    EXPECT_FALSE(chat_page::continuaRespostaVisual(nullptr, resposta(u"c"_s, u"b"_s, dia)));

    const QList<Message> grupo = {pergunta, resposta(u"c"_s, u"primeira"_s, dia),
                                  resposta(u"c"_s, QString(), dia), resposta(u"c"_s, u"terceira"_s, dia)};
    EXPECT_EQ(chat_page::textoDaRespostaVisual(grupo, 3), u"primeira\n\nterceira"_s);
    EXPECT_EQ(chat_page::textoDaRespostaVisual(grupo, 1), u"primeira"_s);
    EXPECT_EQ(chat_page::textoDaRespostaVisual(grupo, -1), QString());
    EXPECT_EQ(chat_page::textoDaRespostaVisual(grupo, 4), QString());

    Message guardada = resposta(u"c"_s, u"texto longo já salvo"_s, dia, u"m"_s, models::statusStreaming);
    Message viva = guardada;
    viva.parts = {ContentPart::text(u"curto"_s)};
    EXPECT_EQ(chat_page::mensagemMaisAvancadaVisual(guardada, viva).text(), u"texto longo já salvo"_s);
    guardada.status = QString::fromLatin1(models::statusBloqueada);
    EXPECT_EQ(chat_page::mensagemMaisAvancadaVisual(guardada, viva).text(), u"curto"_s);
    guardada.status = QString::fromLatin1(models::statusConcluida);
    viva.parts = {ContentPart::text(u"bem mais longo que o salvo"_s)};
    EXPECT_EQ(chat_page::mensagemMaisAvancadaVisual(guardada, viva).status, u"completed"_s);
    Message outra = viva;
    outra.id = u"outra"_s;
    EXPECT_EQ(chat_page::mensagemMaisAvancadaVisual(guardada, outra).id, u"outra"_s);
}

// Of a stored and a live copy of a streaming answer, the one whose text as shown (trimmed, its
// text parts joined, pictures aside) is longer is shown; the live one when neither is.
TEST(RespostaVisual, TheMostAdvancedCopyComparesTheTextsAsShown) {
    const qint64 dia = QDateTime(QDate(2026, 3, 10), QTime(12, 0)).toMSecsSinceEpoch();
    const auto texto = [](const QString& t) { return ContentPart::text(t); };
    const ContentPart figura = ContentPart::image(u"image/png"_s, u"/tmp/figura.png"_s);
    const struct {
        const char* nome;
        QList<ContentPart> guardada;
        QList<ContentPart> viva;
        bool mostraAGuardada;
    } casos[] = {
        {"blank lines after the stored text do not count",
         {texto(u"abc\n\n\n\n\n\n"_s)},
         {texto(u"abcd"_s)},
         false},
        {"blanks around the live text do not count",
         {texto(u"texto salvo maior"_s)},
         {texto(u"  curto \n\n\n\n\n\n\n\n\n\n\n\n\n\n"_s)},
         true},
        {"the same text trimmed shows the live copy", {texto(u"mesmo\n\n"_s)}, {texto(u"\tmesmo"_s)}, false},
        {"two text parts count joined",
         {texto(u"um"_s), texto(u"dois três quatro"_s)},
         {texto(u"um dois"_s)},
         true},
        {"one live part longer than two stored ones",
         {texto(u"um"_s), texto(u"dois"_s)},
         {texto(u"um dois três"_s)},
         false},
        {"a picture beside the text counts nothing",
         {figura, texto(u"abc  "_s)},
         {texto(u"ab"_s), figura},
         true},
        {"only blanks against nothing", {texto(u"   \n"_s)}, {}, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Message guardada = resposta(u"c"_s, QString(), dia, u"guardada"_s, models::statusStreaming);
        guardada.parts = c.guardada;
        Message viva = guardada;
        viva.model = u"viva"_s;
        viva.parts = c.viva;
        EXPECT_EQ(chat_page::mensagemMaisAvancadaVisual(guardada, viva).model,
                  c.mostraAGuardada ? u"guardada"_s : u"viva"_s);
    }
}

TEST(RespostaVisual, AnAnswerOnceSeenFinishedNeverStreamsAgain) {
    EstadoVisualMonotonicoDaConversa estado;
    Message m = resposta(u"c"_s, u"oi"_s, 1, u"m"_s, models::statusStreaming);
    EXPECT_TRUE(estado.estaTransmitindo(m, true));
    EXPECT_FALSE(estado.estaTransmitindo(m, false));
    m.status = QString::fromLatin1(models::statusConcluida);
    EXPECT_FALSE(estado.estaTransmitindo(m, true));
    // A stale copy of the same id, streaming again.
    m.status = QString::fromLatin1(models::statusStreaming);
    EXPECT_FALSE(estado.estaTransmitindo(m, true));
    Message bloqueada = resposta(u"c"_s, u"x"_s, 1, u"m"_s, models::statusBloqueada);
    EXPECT_FALSE(estado.estaTransmitindo(bloqueada, true));
    Message pergunta = resposta(u"c"_s, u"x"_s, 1, u"m"_s, models::statusStreaming);
    pergunta.role = u"user"_s;
    EXPECT_FALSE(estado.estaTransmitindo(pergunta, true));
    // The page moves on to another conversation: what it saw of the first is not kept.
    EXPECT_TRUE(estado.viuFinal(m.id));
    const Message daOutra = resposta(u"d"_s, u"y"_s, 2);
    EXPECT_FALSE(estado.estaTransmitindo(daOutra, true));
    EXPECT_TRUE(estado.viuFinal(daOutra.id));
    EXPECT_FALSE(estado.viuFinal(m.id));
}

TEST_F(PaginaDoChat, BlanksDoNothingAndEnterSendsAPrompt) {
    const Conversation c = abrir(u"c1"_s);
    digitar(u"   \n  "_s);
    teclar(Qt::Key_Return);
    girar();
    EXPECT_TRUE(doUsuario(c.id).isEmpty());
    EXPECT_TRUE(avisos->isEmpty());

    digitar(u"pergunta"_s);
    teclar(Qt::Key_Return);
    ate([&] {
        return !estado().sessoesDoTurno().algoAndando() && estado().conversaAberta().mensagens().size() == 2;
    });
    EXPECT_EQ(composto(), QString());
    ASSERT_EQ(doUsuario(c.id).size(), 1);
    EXPECT_EQ(doUsuario(c.id).first().text(), u"pergunta"_s);
    girar();
    // The history shows the prompt and the answer through the row builder.
    EXPECT_TRUE(textoDaLinha(estado().conversaAberta().mensagens().first().id).contains(u"pergunta"_s));
    EXPECT_TRUE(textoDaLinha(estado().conversaAberta().mensagens().last().id).contains(u"feito"_s));
    EXPECT_FALSE(pagina->findChild<QWidget*>(u"conversa-vazia"_s)->isVisible());

    // Shift+Enter breaks the line; with "send_on_enter" off, Enter does too.
    digitar(u"linha"_s);
    teclar(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(composto(), u"linha\n"_s);
    ASSERT_TRUE(aguardar(servicos::store().preferencias().gravar(u"send_on_enter"_s, false)));
    teclar(Qt::Key_Return);
    girar();
    EXPECT_EQ(composto(), u"linha\n\n"_s);
    EXPECT_EQ(doUsuario(c.id).size(), 1);
}

// A person types into the composer of a window with no conversation open and presses Enter:
// the prompt goes out through the central state's send to the provider (the loopback
// stand-in, through the real chat-completions transport), and the answer streams into the
// history, drawn by the message view as streaming until it ends.
TEST_F(PaginaDoChat, ATypedPromptGoesOutAndTheAnswerStreamsIntoTheHistory) {
    apoio::ServidorSimulado provedor;
    usarOProvedor(provedor);
    apoio::Roteiro fala = apoio::Roteiro::eventos(
        {pedacoDeTexto("Olá! "), pedacoDeTexto("Tudo certo por aqui."), kFimDaResposta, "[DONE]"});
    // The rest of the answer comes 30 s later on the test's clock (the turn closes a
    // stream only after 45 s of silence).
    fala.pedacos[1].atrasoMs = 30'000;
    // The conversation's summary, asked once the answer ends, is answered at once.
    const apoio::Roteiro resumo =
        apoio::Roteiro::eventos({pedacoDeTexto("• Como vai o projeto"), kFimDaResposta, "[DONE]"});
    responder(provedor, fala, resumo);
    ASSERT_FALSE(estado().conversaAberta().atual());

    pagina->compositor()->entrada()->setFocus();
    QTest::keyClicks(pagina->compositor()->entrada(), u"Como vai o projeto?"_s);
    EXPECT_EQ(pagina->controlador()->texto(), u"Como vai o projeto?"_s);
    teclar(Qt::Key_Return);

    // The first words arrive: the prompt is stored, the answer row streams.
    // The live answer reaches the page on the state's clock. It moves in small steps, and
    // at most one second once the first words are in, far short of the second chunk.
    QString respostaId;
    qint64 andado = 0;
    qint64 textoEm = -1;
    ate([&] {
        const std::optional<Message> viva =
            estado().conversaAberta().atual()
                ? estado().sessoesDoTurno().mensagemViva(estado().conversaAberta().atual()->id)
                : std::nullopt;
        if (viva && !viva->text().isEmpty() && textoEm < 0) textoEm = andado;
        if (textoEm < 0 || andado - textoEm < 1000) {
            relogio::RelogioManual::atual()->avancar(5);
            andado += 5;
        }
        if (!viva) return false;
        respostaId = viva->id;
        return textoDaLinha(respostaId).contains(u"Olá!"_s);
    });
    EXPECT_EQ(composto(), QString());
    const QString conversaId = estado().conversaAberta().atual()->id;
    ASSERT_EQ(doUsuario(conversaId).size(), 1);
    const Message pedido = doUsuario(conversaId).first();
    EXPECT_EQ(pedido.text(), u"Como vai o projeto?"_s);
    EXPECT_TRUE(textoDaLinha(pedido.id).contains(u"Como vai o projeto?"_s));
    ASSERT_TRUE(linha(respostaId));
    EXPECT_TRUE(linha(respostaId)->property("transmitindo").toBool());
    EXPECT_TRUE(linha(respostaId)->findChild<QWidget*>(u"indicador-de-progresso"_s));
    EXPECT_FALSE(textoDaLinha(respostaId).contains(u"Tudo certo"_s));
    EXPECT_FALSE(pagina->findChild<QWidget*>(u"conversa-vazia"_s)->isVisible());
    // A repaint while the answer streams builds the streaming row only; the prompt's row
    // keeps what it built. Two asked in one turn of the loop build it once.
    const int construidas = pagina->linhasConstruidas();
    Q_EMIT estado().motor().mudou();
    Q_EMIT estado().motor().mudou();
    EXPECT_TRUE(pagina->historicoPendente());
    pagina->montarHistoricoPendente();
    EXPECT_EQ(pagina->linhasConstruidas(), construidas + 1);
    // The strip says the chat is answering.
    ASSERT_TRUE(pagina->faixa()->pastilhaDaEtapa());
    EXPECT_EQ(pagina->faixa()->faixa().rotuloDaEtapa, u"Respondendo"_s);
    EXPECT_TRUE(pagina->faixa()->faixa().etapaEmCurso);
    apoio::salvarCaptura(navegador.get(), u"chat_resposta_chegando_claro"_s);
    const QList<apoio::PedidoGravado> pedidos = provedor.pedidosEm(u"/v1/chat/completions"_s);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_TRUE(QString::fromUtf8(pedidos[0].corpo).contains(u"Como vai o projeto?"_s));

    // The body the stream builds is the finished answer's, and the prompt's row stays as built.
    const QPointer<CorpoDaResposta> corpoTransmitido = linha(respostaId)->corpo();
    const QPointer<MessageView> linhaDoPedido = linha(pedido.id);
    ASSERT_TRUE(corpoTransmitido && linhaDoPedido);
    const MessageView::Montagens montagensAoVivo = linha(respostaId)->montagens();
    EXPECT_EQ(montagensAoVivo.barraDeAcoes, 0);
    // What the rest of the page shows while the answer streams, counted from here to the end.
    auto* chips = pagina->findChild<ChipsDeContexto*>();
    ASSERT_TRUE(chips);
    const int vaziasAoVivo = pagina->telaVazia()->reconstrucoes();
    const int faixasAoVivo = pagina->faixa()->montagens();
    const int alturaDaFaixa = chips->height();

    // The rest arrives and the answer ends: drawn whole, no longer streaming.
    // The rest is due; the clock then moves in steps that stay short of the turn's guard
    // of silence, so only the stream's own end closes the answer.
    relogio::RelogioManual::atual()->avancar(30'000);
    qint64 depois = 0;
    ate([&] {
        if (depois < 8'000) {
            relogio::RelogioManual::atual()->avancar(20);
            depois += 20;
        }
        return !estado().sessoesDoTurno().conversaOcupada(conversaId) &&
               estado().motor().finalizacoesPendentes().empty() && linha(respostaId) &&
               !linha(respostaId)->property("transmitindo").toBool();
    });
    girar();
    EXPECT_TRUE(textoDaLinha(respostaId).contains(u"Olá! Tudo certo por aqui."_s))
        << textoDaLinha(respostaId).toStdString();
    EXPECT_FALSE(linha(respostaId)->findChild<QWidget*>(u"indicador-de-progresso"_s));
    EXPECT_TRUE(linha(respostaId)->findChild<QWidget*>(u"barra-de-acoes"_s));
    EXPECT_EQ(linha(respostaId)->corpo(), corpoTransmitido.data());
    EXPECT_EQ(linha(pedido.id), linhaDoPedido.data());
    // The end and the stored answer finish the streamed view: its header is not made again,
    // its action bar once.
    EXPECT_EQ(linha(respostaId)->montagens().vista, montagensAoVivo.vista);
    EXPECT_EQ(linha(respostaId)->montagens().cabecalho, montagensAoVivo.cabecalho);
    EXPECT_EQ(linha(respostaId)->montagens().barraDeAcoes, 1);
    // The empty screen, hidden behind the history, is never built; the strip is built once
    // more, at the end, for its new stage, at the same height.
    EXPECT_EQ(pagina->telaVazia()->reconstrucoes(), vaziasAoVivo);
    EXPECT_EQ(pagina->faixa()->montagens(), faixasAoVivo + 1);
    EXPECT_FALSE(pagina->faixa()->faixa().etapaEmCurso);
    EXPECT_EQ(pagina->faixa()->faixa().rotuloDaEtapa, u"Pronto"_s);
    EXPECT_EQ(chips->height(), alturaDaFaixa);
    EXPECT_EQ(pagina->faixa()->geometry(), chips->rect());
    EXPECT_TRUE(pagina->monotonico().viuFinal(respostaId));
    EXPECT_TRUE(pagina->seguindoFim());
    apoio::salvarCaptura(navegador.get(), u"chat_resposta_pronta_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    avisarMudancaDosServicos();
    girar();
    apoio::salvarCaptura(navegador.get(), u"chat_resposta_pronta_escuro"_s);
    tema::aplicar(tema::Modo::claro, 1.0);
}

// The changes made in one turn of the event loop (a message stored, the last one replaced, the
// title and the queue, the theme) rebuild the rows once, at the start of the next turn: until
// then the rows stay as they were. They end exactly as a page built afresh on the same state
// shows them.
TEST_F(PaginaDoChat, ChangesInOneTurnShareOneRebuildThatEndsAsAFreshPage) {
    const Conversation c = abrir(u"uma-volta"_s);
    const qint64 t0 = app_state::nowMs() - 60'000;
    for (int i = 0; i < 3; ++i) {
        aguardar(servicos::db().upsertMessage(usuario(c.id, u"Pergunta %1"_s.arg(i), t0 + 10 * i)));
        aguardar(servicos::db().upsertMessage(resposta(c.id, u"Resposta **%1**."_s.arg(i), t0 + 10 * i + 1)));
    }
    estado().conversaAberta().mudarMensagens(mensagensDe(c.id));
    girar();
    ASSERT_EQ(pagina->historico()->quantidade(), 6);

    // `preparar` writes what the change needs (it may turn the loop); `mudar` makes the changes
    // in one turn. The rebuild computes again only the rows whose message changed, and hands
    // the list new keys only when a row came or went.
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        std::function<void()> mudar;
        qsizetype refeitas;
        bool chavesNovas;
    };
    QList<Message> guardadas;
    std::optional<Message> trocada;
    const QList<Caso> casos = {
        {"a prompt and its answer stored",
         [&] {
             aguardar(servicos::db().upsertMessage(usuario(c.id, u"Mais uma"_s, t0 + 100)));
             aguardar(servicos::db().upsertMessage(resposta(c.id, u"Mais uma resposta."_s, t0 + 101)));
             guardadas = mensagensDe(c.id);
         },
         [&] {
             estado().conversaAberta().mudarMensagens(guardadas.first(guardadas.size() - 1));
             estado().conversaAberta().mudarMensagens(guardadas);
             avisarMudancaDosServicos();
         },
         2, true},
        {"the last answer replaced",
         [&] {
             trocada = mensagensDe(c.id).last();
             trocada->parts = {ContentPart::text(u"Resposta trocada, *inteira*."_s)};
             trocada->updatedAt = t0 + 200;
             aguardar(servicos::db().upsertMessage(*trocada));
         },
         [&] {
             EXPECT_TRUE(estado().conversaAberta().substituirMensagem(*trocada));
             Q_EMIT estado().motor().mudou();
         },
         1, false},
        {"the title and the queue", [] {},
         [&] {
             estado().conversaAberta().editarAtual(c.id,
                                                   [](Conversation& a) { a.title = u"Outro título"_s; });
             Q_EMIT estado().envio().mudou();
             Q_EMIT estado().ajustes().mudou();
         },
         0, false},
        {"the theme", [] {},
         [&] {
             tema::aplicar(tema::Modo::escuro, 1.0);
             avisarMudancaDosServicos();
         },
         0, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        caso.preparar();
        girar();
        const int montados = pagina->historicosMontados();
        const int pedidos = pagina->historicosPedidos();
        const QStringList antes = pagina->historico()->chaves();
        const int chavesDefinidas = pagina->chavesDefinidas();
        caso.mudar();
        EXPECT_TRUE(pagina->historicoPendente());
        EXPECT_GE(pagina->historicosPedidos(), pedidos + 2);
        EXPECT_EQ(pagina->historicosMontados(), montados);
        EXPECT_EQ(pagina->historico()->chaves(), antes);
        // The next turn of the loop: one rebuild for them all.
        QCoreApplication::sendPostedEvents(pagina, QEvent::MetaCall);
        EXPECT_FALSE(pagina->historicoPendente());
        EXPECT_EQ(pagina->historicosMontados(), montados + 1);
        EXPECT_EQ(pagina->linhasRefeitas(), caso.refeitas);
        EXPECT_EQ(pagina->chavesDefinidas(), chavesDefinidas + (caso.chavesNovas ? 1 : 0));
        girar();

        QWidget janela;
        janela.resize(navegador->size());
        auto* coluna = new QVBoxLayout(&janela);
        coluna->setContentsMargins(0, 0, 0, 0);
        auto* fresca = new ChatPage(true);
        coluna->addWidget(fresca);
        janela.show();
        girar();
        const QStringList chaves = pagina->historico()->chaves();
        EXPECT_EQ(fresca->historico()->chaves(), chaves);
        for (const QString& id : chaves) {
            const QString visto = textoNaOrdemDaTela(pagina, id);
            EXPECT_FALSE(visto.isEmpty()) << id.toStdString();
            EXPECT_EQ(visto, textoNaOrdemDaTela(fresca, id)) << id.toStdString();
        }
    }
    EXPECT_TRUE(textoDaLinha(pagina->historico()->chaves().last()).contains(u"Resposta trocada, inteira."_s));
    tema::aplicar(tema::Modo::claro, 1.0);
    avisarMudancaDosServicos();
    girar();
}

// While an answer streams, each new piece of its text updates the streaming row alone (the
// rows are not all brought up to date again) and nothing writes the preferences file; the
// finished row and the stored answer hold the whole text.
TEST_F(PaginaDoChat, AStreamingAnswerUpdatesItsOwnRowAndWritesNoPreferences) {
    apoio::ServidorSimulado provedor;
    usarOProvedor(provedor);
    const QStringList partes = {u"Primeira parte. "_s, u"Segunda parte. "_s, u"Terceira parte. "_s,
                                u"Quarta parte."_s};
    const QList<std::shared_ptr<apoio::Comporta>> comportas = perguntarEmPartes(provedor, partes);
    const Preferencias& preferencias = servicos::store().preferencias();
    QString respostaId;
    const auto mostra = [&](const QString& texto) {
        return apoio::girarAte([&] {
            relogio::RelogioManual::atual()->avancar(20);
            const std::optional<QString> aberta = estado().conversaAberta().idAberto();
            const std::optional<Message> viva =
                aberta ? estado().sessoesDoTurno().mensagemViva(*aberta) : std::nullopt;
            if (viva) respostaId = viva->id;
            return !respostaId.isEmpty() && textoDaLinha(respostaId).contains(texto);
        });
    };
    ASSERT_TRUE(mostra(partes.first().trimmed()));
    const QString conversaId = *estado().conversaAberta().idAberto();
    // What the send itself stored (the conversation it opened) is on disk by now.
    ate([] { return Preferencias::gravacoesEmCurso() == 0; });
    const int gravacoes = preferencias.gravacoesDoArquivo();
    for (qsizetype i = 1; i < partes.size(); ++i) {
        const int montados = pagina->historicosMontados();
        const int soAViva = pagina->atualizacoesDaRespostaViva();
        comportas.at(i - 1)->abrir();
        ASSERT_TRUE(mostra(partes.at(i).trimmed())) << i;
        EXPECT_TRUE(linha(respostaId)->property("transmitindo").toBool());
        EXPECT_EQ(pagina->historicosMontados(), montados) << "piece " << i;
        EXPECT_GT(pagina->atualizacoesDaRespostaViva(), soAViva) << "piece " << i;
    }
    EXPECT_EQ(preferencias.gravacoesDoArquivo(), gravacoes);

    comportas.last()->abrir();
    ate([&] {
        relogio::RelogioManual::atual()->avancar(20);
        return !estado().sessoesDoTurno().conversaOcupada(conversaId) && linha(respostaId) &&
               !linha(respostaId)->property("transmitindo").toBool();
    });
    const QString inteira = partes.join(QString());
    girar();
    EXPECT_TRUE(textoDaLinha(respostaId).contains(inteira)) << textoDaLinha(respostaId).toStdString();
    const QList<Message> guardadas = mensagensDe(conversaId);
    ASSERT_FALSE(guardadas.isEmpty());
    EXPECT_EQ(guardadas.last().id, respostaId);
    EXPECT_EQ(guardadas.last().text(), inteira);
}

// While an answer streams, the frames in which its text grows paint its own row and the
// widgets it lies in; of the rest of the page only small leaves that move on their own (a
// turning spinner) paint. No container outside the answer's chain (the work strip, the
// composer, the page around them) is painted while the pieces arrive.
TEST_F(PaginaDoChat, AStreamingAnswerPaintsNoContainerOutsideItsOwnChain) {
    servicos::movimentoReduzido().definir(false);
    apoio::ServidorSimulado provedor;
    usarOProvedor(provedor);
    QStringList partes;
    for (int i = 0; i < 6; ++i)
        partes << u"Parte %1 da resposta, com texto bastante para quebrar a linha na coluna da conversa. "_s
                      .arg(i);
    const QList<std::shared_ptr<apoio::Comporta>> comportas = perguntarEmPartes(provedor, partes);
    QString respostaId;
    const auto mostra = [&](const QString& texto) {
        return apoio::girarAte([&] {
            relogio::RelogioManual::atual()->avancar(20);
            const std::optional<QString> aberta = estado().conversaAberta().idAberto();
            const std::optional<Message> viva =
                aberta ? estado().sessoesDoTurno().mensagemViva(*aberta) : std::nullopt;
            if (viva) respostaId = viva->id;
            return !respostaId.isEmpty() && textoDaLinha(respostaId).contains(texto);
        });
    };
    ASSERT_TRUE(mostra(partes.first().trimmed()));
    auto* faixa = pagina->findChild<FaixaDeTrabalhoView*>(u"faixa-de-trabalho"_s);
    ASSERT_TRUE(faixa && faixa->isVisible());
    ASSERT_TRUE(faixa->pastilhaDaEtapa() && faixa->pastilhaDaEtapa()->campos().carregando)
        << "the stage spinner turns";
    // The composer's caret blinks on a clock of its own: it is put away here.
    if (QWidget* foco = QApplication::focusWidget()) foco->clearFocus();
    girar();
    QStringList fora;
    int pinturasDaLinha = 0;
    for (qsizetype i = 1; i < partes.size(); ++i) {
        apoio::PinturasContadas pinturas;
        qApp->installEventFilter(&pinturas);
        comportas.at(i - 1)->abrir();
        const bool mostrou = mostra(partes.at(i).trimmed());
        qApp->removeEventFilter(&pinturas);
        ASSERT_TRUE(mostrou) << i;
        MessageView* viva = linha(respostaId);
        ASSERT_TRUE(viva);
        for (auto it = pinturas.n.cbegin(); it != pinturas.n.cend(); ++it) {
            auto* w = qobject_cast<const QWidget*>(it.key());
            if (!w) continue;
            if (w == viva || viva->isAncestorOf(w)) {
                pinturasDaLinha += it.value();
                continue;
            }
            if (w->isAncestorOf(viva)) continue;
            bool folha = true;
            for (const QWidget* filho : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                folha = folha && !filho->isVisible();
            if (!folha) fora << QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
        }
    }
    fora.removeDuplicates();
    EXPECT_GT(pinturasDaLinha, 0) << "the answer's row painted as it grew";
    EXPECT_TRUE(fora.isEmpty()) << fora.join(u", "_s).toStdString();
    comportas.last()->abrir();
    ate([&] {
        relogio::RelogioManual::atual()->avancar(20);
        return !estado().sessoesDoTurno().conversaOcupada(*estado().conversaAberta().idAberto());
    });
    apoio::refazerMovimentoReduzido();
}

// While the answer is being revealed, the live row takes its new text in a beat of the frame
// clock, before the reveal's step that reads it: one pass of the list and one frame for both,
// never a pass and a frame of the row's own between two beats. What the row shows is the same.
TEST_F(PaginaDoChat, WhileTheRevealRunsTheLiveRowChangesInTheRevealsBeat) {
    servicos::movimentoReduzido().definir(false);
    apoio::ServidorSimulado provedor;
    usarOProvedor(provedor);
    // Long pieces, so the reveal is still showing one when the next comes.
    QStringList partes;
    for (int i = 0; i < 5; ++i)
        partes << u"Parte %1: "_s.arg(i) + u"palavras que o leitor ainda vai ver chegar aos poucos. "_s.repeated(8);
    const QList<std::shared_ptr<apoio::Comporta>> comportas = perguntarEmPartes(provedor, partes);
    QString respostaId;
    const auto revelando = [&] {
        MessageView* viva = respostaId.isEmpty() ? nullptr : linha(respostaId);
        if (!viva) return false;
        for (const RespostaTransmitida* r : viva->findChildren<RespostaTransmitida*>())
            if (r->revelando()) return true;
        return false;
    };
    ASSERT_TRUE(apoio::girarAte([&] {
        relogio::RelogioManual::atual()->avancar(5);
        const std::optional<QString> aberta = estado().conversaAberta().idAberto();
        const std::optional<Message> viva =
            aberta ? estado().sessoesDoTurno().mensagemViva(*aberta) : std::nullopt;
        if (viva) respostaId = viva->id;
        return revelando();
    }));
    // Each millisecond on its own: a change of the row tells whether a beat came with it.
    int naBatida = 0;
    int foraDaBatida = 0;
    for (qsizetype i = 1; i < partes.size(); ++i) {
        comportas.at(i - 1)->abrir();
        for (int ms = 0; ms < 200; ++ms) {
            const bool antes = revelando();
            const qint64 batidas = RelogioDeQuadros::batidas();
            const int mudancas = pagina->atualizacoesDaRespostaViva();
            relogio::RelogioManual::atual()->avancar(1);
            QCoreApplication::processEvents();
            if (antes && pagina->atualizacoesDaRespostaViva() != mudancas)
                ++(RelogioDeQuadros::batidas() != batidas ? naBatida : foraDaBatida);
        }
    }
    EXPECT_GT(naBatida, 0) << "the row changed while the reveal ran";
    EXPECT_EQ(foraDaBatida, 0) << "the row changed between two beats";
    comportas.last()->abrir();
    const QString inteira = partes.join(QString()).trimmed();
    ASSERT_TRUE(apoio::girarAte([&] {
        relogio::RelogioManual::atual()->avancar(20);
        return !estado().sessoesDoTurno().conversaOcupada(*estado().conversaAberta().idAberto()) &&
               linha(respostaId) && !linha(respostaId)->property("transmitindo").toBool();
    }));
    girar();
    EXPECT_TRUE(textoDaLinha(respostaId).contains(inteira)) << textoDaLinha(respostaId).toStdString();
    apoio::refazerMovimentoReduzido();
}

// The history paints the page's own colour behind its rows (so a streaming answer repaints
// the list alone): in both themes, in plain chat and under the code mode's tint, the window
// looks exactly as it does with the page's background showing through the list.
TEST_F(PaginaDoChat, TheHistorysOwnBackgroundIsThePagesColourInEveryThemeAndMode) {
    const qint64 t0 = app_state::nowMs() - 10'000;
    for (const bool codigo : {false, true}) {
        Conversation c = nova(codigo ? u"fundo-codigo"_s : u"fundo-chat"_s);
        c.codigo = codigo;
        aguardar(servicos::db().upsertConversation(c));
        estado().ajustes().marcarModoEscolhido(c.id);
        aguardar(servicos::db().upsertMessage(usuario(c.id, u"Uma pergunta"_s, t0)));
        aguardar(servicos::db().upsertMessage(resposta(c.id, u"Uma resposta **curta**."_s, t0 + 1)));
        estado().conversaAberta().mudarAtual(c);
        estado().conversaAberta().mudarMensagens(mensagensDe(c.id));
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            avisarMudancaDosServicos();
            girar();
            ListaDeMensagens* lista = pagina->historico();
            const std::optional<QColor> fundo = lista->fundo();
            ASSERT_TRUE(fundo) << "codigo " << codigo << " escuro " << escuro;
            const QImage comFundo = navegador->grab().toImage();
            lista->definirFundo(std::nullopt);
            girar();
            const QImage semFundo = navegador->grab().toImage();
            lista->definirFundo(fundo);
            EXPECT_TRUE(comFundo == semFundo) << "codigo " << codigo << " escuro " << escuro;
            apoio::salvarCaptura(comFundo, (codigo ? u"chat_fundo_codigo_"_s : u"chat_fundo_"_s) +
                                               (escuro ? u"escuro"_s : u"claro"_s));
        }
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

// What a person finds cut in an 800 px window, while an answer streams and once it ended,
// with the chat alone and beside an open side panel: the avatars beside the prompts stay
// clear of the scroll bar, the strip's stage pill shows its whole label (or, on a narrow
// strip, only its spinner), and the live status's clock sits right after its words.
TEST_F(PaginaDoChat, InAnEightHundredPixelWindowTheRowsThePillAndTheStatusShowWhole) {
    apoio::ServidorSimulado provedor;
    usarOProvedor(provedor);
    apoio::Roteiro fala =
        apoio::Roteiro::eventos({pedacoDeTexto("Claro: "), pedacoDeTexto("o frete subiu 4% no trimestre."),
                                 kFimDaResposta, "[DONE]"});
    // The rest comes 30 s later on the test's clock: the answer streams meanwhile.
    fala.pedacos[1].atrasoMs = 30'000;
    const apoio::Roteiro resumo =
        apoio::Roteiro::eventos({pedacoDeTexto("• Frete"), kFimDaResposta, "[DONE]"});
    responder(provedor, fala, resumo);
    navegador->resize(800, 720);
    auto* historico = pagina->findChild<ListaDeMensagens*>(u"historico"_s);
    ASSERT_TRUE(historico);

    // Every prompt in view: its bubble and the avatar beside it lie, across, inside the part
    // of the view the scroll bar leaves free, and the bubble leaves the avatar uncovered.
    const auto conferirAvatares = [&] {
        const QRect vista = historico->viewport()->geometry();
        int direita = vista.right();
        QScrollBar* barra = historico->verticalScrollBar();
        if (barra->isVisible()) direita = std::min(direita, barra->mapTo(historico, QPoint(0, 0)).x() - 1);
        const auto naLista = [&](QWidget* w) { return QRect(w->mapTo(historico, QPoint(0, 0)), w->size()); };
        int vistos = 0;
        for (AvatarUsuario* a : historico->viewport()->findChildren<AvatarUsuario*>()) {
            const QRect r = naLista(a);
            if (!a->isVisibleTo(historico->viewport()) || !r.intersects(vista)) continue;
            ++vistos;
            EXPECT_TRUE(r.left() >= vista.left() && r.right() <= direita)
                << "avatar across " << r.left() << ".." << r.right() << ", free " << vista.left() << ".."
                << direita;
            auto* bolha = a->parentWidget()->findChild<QLabel*>(u"bolha-do-usuario"_s);
            ASSERT_TRUE(bolha);
            const QRect b = naLista(bolha);
            EXPECT_TRUE(b.left() >= vista.left() && b.right() <= direita)
                << "bubble across " << b.left() << ".." << b.right() << ", free " << vista.left() << ".."
                << direita;
            EXPECT_LT(b.right(), r.left()) << "the bubble covers the avatar";
            // A short prompt still stays on one line (10 px of padding above and below).
            if (bolha->text().size() < 20)
                EXPECT_LT(bolha->height(), 20 + 2 * bolha->fontMetrics().lineSpacing()) << "wrapped";
        }
        EXPECT_GT(vistos, 0);
    };

    struct Caso {
        const char* nome;
        bool painel;
    };
    for (const Caso& caso : {Caso{"sozinho", false}, Caso{"com_painel", true}}) {
        SCOPED_TRACE(caso.nome);
        const Conversation c = abrir(QString::fromLatin1(caso.nome));
        if (caso.painel) servicos_ui::areaTrabalho().mostrarPainelEm(Painel::tarefas);
        const qint64 t0 = app_state::nowMs() - 60'000;
        // Enough history for the scroll bar, and prompts long enough to fill their bubbles.
        for (int i = 0; i < 4; ++i) {
            aguardar(servicos::db().upsertMessage(usuario(
                c.id,
                u"Pode comparar as vendas deste trimestre com as do mesmo trimestre do ano passado, por região?"_s,
                t0 + 2 * i)));
            aguardar(servicos::db().upsertMessage(
                resposta(c.id,
                         u"As vendas cresceram 12% no trimestre, puxadas pela linha de cafés especiais; o Sul"
                         u" ficou estável e o Nordeste subiu 20%."_s,
                         t0 + 2 * i + 1)));
        }
        estado().conversaAberta().mudarMensagens(mensagensDe(c.id));
        avisarMudancaDosServicos();
        girar();
        ASSERT_EQ(servicos_ui::areaTrabalho().painelAberto(), caso.painel);
        digitar(u"E o frete?"_s);
        teclar(Qt::Key_Return);

        QString respostaId;
        ate([&] {
            relogio::RelogioManual::atual()->avancar(5);
            const std::optional<Message> viva = estado().sessoesDoTurno().mensagemViva(c.id);
            if (!viva || viva->text().isEmpty()) return false;
            respostaId = viva->id;
            return linha(respostaId) && textoDaLinha(respostaId).contains(u"Claro"_s);
        });
        // Some seconds of text arriving: the status reads "digitando..." and its clock shows.
        for (int i = 0; i < 40; ++i) {
            relogio::RelogioManual::atual()->avancar(100);
            girar(2);
        }
        girar();
        ASSERT_TRUE(linha(respostaId));
        ASSERT_TRUE(linha(respostaId)->property("transmitindo").toBool());
        auto* palavras = linha(respostaId)->findChild<QWidget*>(u"estado-linha"_s);
        auto* relogioDaLinha = linha(respostaId)->findChild<QLabel*>(u"estado-relogio"_s);
        ASSERT_TRUE(palavras && relogioDaLinha);
        EXPECT_EQ(palavras->accessibleName(), u"digitando..."_s);
        ASSERT_TRUE(relogioDaLinha->isVisible());
        const int largura = palavras->fontMetrics().horizontalAdvance(palavras->accessibleName());
        EXPECT_GE(palavras->width(), largura) << "the words are cut";
        const int fimDasPalavras = palavras->mapTo(linha(respostaId), QPoint(0, 0)).x() + largura;
        const int inicioDoRelogio = relogioDaLinha->mapTo(linha(respostaId), QPoint(0, 0)).x();
        EXPECT_GE(inicioDoRelogio, fimDasPalavras) << "the clock covers the words";
        EXPECT_LE(inicioDoRelogio - fimDasPalavras, tema::espaco::p + 4)
            << "the clock sits away from the words";

        // Wide, the stage pill shows its whole label; narrow, a running stage is its spinner.
        PastilhaDaFaixa* etapa = pagina->faixa()->pastilhaDaEtapa();
        ASSERT_TRUE(etapa);
        EXPECT_EQ(etapa->campos().rotulo, u"Respondendo"_s);
        if (pagina->faixa()->width() >= 600)
            EXPECT_EQ(etapa->rotuloVisivel(), u"Respondendo"_s);
        else
            EXPECT_TRUE(etapa->campos().somenteIcone && etapa->rotuloVisivel().isEmpty());
        EXPECT_EQ(caso.painel, pagina->faixa()->width() < 600);
        conferirAvatares();
        capturar(u"chat_800_"_s + QString::fromLatin1(caso.nome) + u"_transmitindo"_s);

        // The rest arrives and the answer ends.
        relogio::RelogioManual::atual()->avancar(30'000);
        qint64 depois = 0;
        ate([&] {
            if (depois < 8'000) {
                relogio::RelogioManual::atual()->avancar(20);
                depois += 20;
            }
            return !estado().sessoesDoTurno().conversaOcupada(c.id) &&
                   estado().motor().finalizacoesPendentes().empty() && linha(respostaId) &&
                   !linha(respostaId)->property("transmitindo").toBool();
        });
        girar();
        EXPECT_TRUE(textoDaLinha(respostaId).contains(u"o frete subiu 4%"_s));
        // The finished stage's pill reads whole.
        etapa = pagina->faixa()->pastilhaDaEtapa();
        ASSERT_TRUE(etapa);
        EXPECT_EQ(etapa->rotuloVisivel(), u"Pronto"_s);
        conferirAvatares();
        capturar(u"chat_800_"_s + QString::fromLatin1(caso.nome) + u"_pronta"_s);
    }
    apoio::refazerAreaTrabalho();
}

TEST_F(PaginaDoChat, WithoutAProviderTheSettingsOpenOnTheAccountAndTheTextStays) {
    estado().provedores().definirProvedores({});
    digitar(u"olá"_s);
    teclar(Qt::Key_Return);
    girar();
    // The window is wide: the settings open beside the rail, in the layout.
    ASSERT_TRUE(servicos_ui::telasNoLayout().atual());
    EXPECT_EQ(servicos_ui::telasNoLayout().atual()->id, u"ajustes"_s);
    ASSERT_TRUE(pagina->palco()->area());
    auto* ajustes = pagina->palco()->area()->findChild<SettingsPage*>();
    ASSERT_TRUE(ajustes);
    EXPECT_EQ(ajustes->secao(), u"conta"_s);
    EXPECT_EQ(composto(), u"olá"_s);
}

TEST_F(PaginaDoChat, AFullQueueGivesBackTheTypedCommandAndAPausedQueueSaysSo) {
    const Conversation c = abrir(u"c1"_s);
    apoio::aguardar(servicos::comandosSalvos().salvar(QString(), u"revisar"_s, u"Revise: {{argumento}}"_s));
    pausar(c.id);
    digitar(u"/revisar meu texto"_s);
    teclar(Qt::Key_Return, Qt::ControlModifier);
    ate([&] { return !avisos->isEmpty(); });
    EXPECT_EQ(ultimoAviso(), u"Entrou na fila — mas a fila está em pausa. Toque em Continuar."_s);
    EXPECT_FALSE(ultimoErro());
    EXPECT_EQ(composto(), QString());
    ASSERT_EQ(estado().envio().filaDe(c.id).size(), 1);
    EXPECT_EQ(estado().envio().filaDe(c.id).first().text(), u"Revise: meu texto"_s);

    for (int i = 1; i < 15; ++i)
        enfileirar(c, u"pedido "_s + QString::number(i));
    digitar(u"/revisar outro"_s);
    teclar(Qt::Key_Return);
    ate([&] { return avisos->size() == 2; });
    EXPECT_EQ(ultimoAviso(), u"A fila está cheia (15). Espere terminar ou limpe a fila."_s);
    EXPECT_TRUE(ultimoErro());
    EXPECT_EQ(composto(), u"/revisar outro"_s);
    // The banner on the stack shows it in the error tone.
    const QList<FaixaPtr>& faixas = servicos_ui::faixasDoTopo().faixas();
    const auto faixa = std::find_if(faixas.begin(), faixas.end(),
                                    [&](const FaixaPtr& f) { return f->texto == ultimoAviso(); });
    ASSERT_NE(faixa, faixas.end());
    EXPECT_EQ((*faixa)->tom, TomDoAviso::erro);
    apoio::salvarCaptura(navegador.get(), u"chat_fila_cheia_claro"_s);
}

TEST_F(PaginaDoChat, ASendDuringPreparationWaitsAndGoesOutByItself) {
    const Conversation c = abrir(u"c1"_s);
    const QString notas = arquivo(u"notas.txt"_s, "anotações da reunião\n");
    pagina->receberArquivosParaTeste({ArquivoEscolhido::doCaminho(notas)});
    ASSERT_TRUE(pagina->preparo()->ocupado());
    digitar(u"resuma o anexo"_s);
    teclar(Qt::Key_Return);
    ASSERT_TRUE(pagina->pendente());
    EXPECT_TRUE(pagina->findChild<QWidget*>(u"envio-aguardando-anexos"_s)->isVisible());
    EXPECT_EQ(composto(), u"resuma o anexo"_s);

    ate([&] { return doUsuario(c.id).size() == 1; });
    EXPECT_FALSE(pagina->pendente());
    const Message enviada = doUsuario(c.id).first();
    EXPECT_EQ(enviada.text(), u"resuma o anexo"_s);
    ASSERT_EQ(enviada.docs().size(), 1);
    EXPECT_EQ(enviada.docs().first().nome(), u"notas.txt"_s);
    EXPECT_TRUE(enviada.docs().first().lido());
    EXPECT_EQ(composto(), QString());
    EXPECT_TRUE(pagina->anexos().isEmpty());
}

TEST_F(PaginaDoChat, AWaitingSendIsDroppedAfterAConversationSwitchOrAFailedAttachment) {
    const Conversation c = abrir(u"c1"_s);
    const Conversation outra = nova(u"c2"_s);
    aguardar(servicos::db().upsertConversation(outra));
    pagina->receberArquivosParaTeste({ArquivoEscolhido::doCaminho(arquivo(u"a.txt"_s, "a\n"))});
    digitar(u"primeiro"_s);
    teclar(Qt::Key_Return);
    ASSERT_TRUE(pagina->pendente());
    // Another conversation opens before the attachment is ready (no event turns between).
    estado().conversaAberta().mudarAtual(outra);
    estado().conversaAberta().mudarMensagens(QList<Message>{});
    avisarMudancaDosServicos();
    ate([&] { return !pagina->preparo()->ocupado(); });
    girar();
    EXPECT_FALSE(pagina->pendente());
    EXPECT_TRUE(doUsuario(c.id).isEmpty());
    EXPECT_TRUE(doUsuario(outra.id).isEmpty());
    EXPECT_EQ(composto(), u"primeiro"_s);
    EXPECT_TRUE(avisos->isEmpty());
    EXPECT_EQ(pagina->anexos().size(), 1);

    // A file over the ceiling fails while another is still being prepared for a waiting
    // send: that send is dropped with a notice once nothing is busy.
    pagina->receberArquivosParaTeste({ArquivoEscolhido::doCaminho(arquivo(u"b.txt"_s, "b\n"))});
    teclar(Qt::Key_Return);
    ASSERT_TRUE(pagina->pendente());
    pagina->receberArquivosParaTeste(
        {ArquivoEscolhido::doCaminho(arquivo(u"enorme.txt"_s, "x", 20'971'521))});
    ASSERT_TRUE(pagina->preparo()->temErro());
    ASSERT_TRUE(pagina->pendente());
    ate([&] { return !pagina->pendente(); });
    EXPECT_EQ(pagina->anexos().size(), 2);
    EXPECT_EQ(ultimoAviso(), u"Um anexo não ficou pronto. Tente de novo ou remova antes de enviar."_s);
    EXPECT_TRUE(ultimoErro());
    ASSERT_EQ(pagina->preparo()->itens().size(), 1);
    EXPECT_EQ(pagina->preparo()->itens().first()->erro(), u"enorme.txt: passa do teto de 20 MB."_s);
    // While it stays failed, a send is refused at once.
    teclar(Qt::Key_Return);
    girar();
    EXPECT_EQ(avisos->size(), 2);
    EXPECT_TRUE(doUsuario(outra.id).isEmpty());
}

TEST_F(PaginaDoChat, AFailedMentionKeepsTheComposerAndASuccessfulOneTravelsAsAPart) {
    const Conversation c = abrir(u"c1"_s);
    const Conversation irma = [&] {
        Conversation x = nova(u"irma"_s);
        x.title = u"Plano de viagem"_s;
        aguardar(servicos::db().upsertConversation(x));
        aguardar(servicos::db().upsertMessage(usuario(x.id, u"ir para Lisboa"_s, app_state::nowMs())));
        return x;
    }();
    const MencaoPrompt bloqueada{
        TipoMencao::url, u"https://exemplo.com/?q=1"_s, u"https://exemplo.com/?q=1"_s, {}, {}, {}};
    pagina->controlador()->adicionar(bloqueada);
    digitar(u"veja isto"_s);
    teclar(Qt::Key_Return);
    ate([&] { return !avisos->isEmpty(); });
    EXPECT_EQ(ultimoAviso(),
              u"Não consegui preparar a mensagem. Seu texto continua na caixa. Revise os anexos antes "
              u"de tentar novamente."_s);
    EXPECT_TRUE(ultimoErro());
    EXPECT_EQ(composto(), u"veja isto"_s);
    EXPECT_EQ(pagina->controlador()->mencoes().size(), 1);
    EXPECT_FALSE(pagina->preparandoMencoes());

    pagina->controlador()->remover(bloqueada);
    pagina->controlador()->adicionar(MencaoPrompt{TipoMencao::conversa, irma.id, irma.title, {}, {}, {}});
    teclar(Qt::Key_Return);
    ate([&] { return doUsuario(c.id).size() == 1; });
    const Message enviada = doUsuario(c.id).first();
    ASSERT_EQ(enviada.parts.size(), 2);
    EXPECT_EQ(enviada.parts[1].type(), u"mencao"_s);
    EXPECT_TRUE(enviada.parts[1].text()->contains(u"ir para Lisboa"_s));
    EXPECT_TRUE(pagina->controlador()->mencoes().isEmpty());
}

TEST_F(PaginaDoChat, TheListStopsFollowingWhenTheReaderGoesBackAndResumesNearTheEnd) {
    const Conversation c = abrir(u"longa"_s);
    const qint64 t0 = app_state::nowMs();
    QList<Message> muitas;
    for (int i = 0; i < 40; ++i) {
        Message m =
            i % 2
                ? resposta(c.id, u"resposta "_s + QString::number(i) + u"\nsegunda linha\nterceira"_s, t0 + i)
                : usuario(c.id, u"pergunta "_s + QString::number(i), t0 + i);
        aguardar(servicos::db().upsertMessage(m));
    }
    estado().conversaAberta().mudarMensagens(mensagensDe(c.id));
    avisarMudancaDosServicos();
    girar();
    QScrollBar* barra = pagina->historico()->verticalScrollBar();
    ASSERT_GT(barra->maximum(), 500);
    EXPECT_EQ(barra->value(), barra->maximum());
    EXPECT_TRUE(pagina->seguindoFim());

    // A wheel turn towards the start: the reader went back.
    QWheelEvent roda(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(pagina->historico()->viewport(), &roda);
    EXPECT_FALSE(pagina->seguindoFim());
    barra->setValue(barra->maximum() - 300);
    avisarMudancaDosServicos();
    girar();
    EXPECT_EQ(barra->value(), barra->maximum() - 300);

    // A scroll that ends far from the end keeps it so; one that ends within 120 px follows.
    relogio::RelogioManual::atual()->avancar(200);
    EXPECT_FALSE(pagina->seguindoFim());
    barra->setValue(barra->maximum() - 100);
    barra->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    relogio::RelogioManual::atual()->avancar(200);
    EXPECT_TRUE(pagina->seguindoFim());

    // Rows already built are kept when nothing in them changed.
    const int construidas = pagina->linhasConstruidas();
    avisarMudancaDosServicos();
    girar();
    EXPECT_EQ(pagina->linhasConstruidas(), construidas);
}

TEST_F(PaginaDoChat, ALongConversationOpensBuildingOnlyTheRowsNearTheView) {
    const Conversation c = abrir(u"muito-longa"_s);
    const qint64 t0 = app_state::nowMs() - 2'000;
    QList<Message> muitas;
    for (int i = 0; i < 2'000; ++i)
        muitas << (i % 2 ? resposta(c.id, u"**resposta** "_s + QString::number(i) + u"\n\n- um\n- dois"_s,
                                    t0 + i)
                         : usuario(c.id, u"pergunta "_s + QString::number(i), t0 + i));
    const int antes = pagina->linhasConstruidas();
    estado().conversaAberta().mudarMensagens(muitas);
    avisarMudancaDosServicos();
    girar();
    ListaDeMensagens* lista = pagina->historico();
    EXPECT_EQ(lista->quantidade(), 2'000);
    const int construidas = pagina->linhasConstruidas() - antes;
    EXPECT_GT(construidas, 0);
    EXPECT_LT(construidas, 60) << "only the rows near the end, where it opens";
    EXPECT_TRUE(lista->linha(muitas.last().id)) << "it opens at the newest message";
    EXPECT_FALSE(lista->linha(muitas.first().id));
    EXPECT_EQ(lista->verticalScrollBar()->value(), lista->verticalScrollBar()->maximum());

    // The reader goes back to the first message: it and the rows around it are built, not
    // the ones between.
    QWheelEvent roda(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(lista->viewport(), &roda);
    ASSERT_FALSE(pagina->seguindoFim());
    ASSERT_TRUE(lista->mostrarLinha(muitas.first().id));
    girar();
    EXPECT_LT(pagina->linhasConstruidas() - antes, 120);
    EXPECT_FALSE(lista->linha(muitas.at(1'000).id));
}

TEST_F(PaginaDoChat, ThePageAsAPersonSeesIt) {
    const Conversation c = abrir(u"vista"_s);
    const qint64 t0 = app_state::nowMs();
    aguardar(servicos::db().upsertMessage(
        usuario(c.id, u"Pode resumir o relatório de vendas do trimestre?"_s, t0)));
    aguardar(servicos::db().upsertMessage(resposta(
        c.id, u"Claro. As vendas cresceram 12% no trimestre, puxadas pela linha de cafés especiais."_s,
        t0 + 1)));
    aguardar(servicos::db().upsertMessage(
        resposta(c.id, u"No próximo trimestre, vale olhar os custos de frete."_s, t0 + 2)));
    estado().conversaAberta().mudarMensagens(mensagensDe(c.id));
    avisarMudancaDosServicos();
    pagina->controlador()->adicionar(MencaoPrompt{
        TipoMencao::arquivo, u"src/vendas.csv"_s, u"src/vendas.csv"_s, u"src/vendas.csv"_s, {}, u"/p"_s});
    digitar(u"Compare com o ano passado"_s);
    pagina->receberArquivosParaTeste(
        {ArquivoEscolhido::doCaminho(arquivo(u"planilha-2025.csv"_s, "a,b\n1,2\n"))});
    ate([&] { return !pagina->preparo()->ocupado(); });
    pagina->receberArquivosParaTeste(
        {ArquivoEscolhido::doCaminho(arquivo(u"enorme.txt"_s, "x", 20'971'521))});
    ate([&] { return pagina->preparo()->temErro(); });
    girar();
    // The continued answer has no header of its own, and only the group's last row carries
    // the group's text and its action bar.
    MessageView* primeira = linha(estado().conversaAberta().mensagens()[1].id);
    MessageView* segunda = linha(estado().conversaAberta().mensagens()[2].id);
    ASSERT_TRUE(primeira && segunda);
    EXPECT_TRUE(primeira->findChild<QWidget*>(u"cabecalho-da-resposta"_s));
    EXPECT_FALSE(segunda->findChild<QWidget*>(u"cabecalho-da-resposta"_s));
    EXPECT_FALSE(primeira->findChild<QWidget*>(u"barra-de-acoes"_s));
    EXPECT_TRUE(segunda->findChild<QWidget*>(u"barra-de-acoes"_s));
    EXPECT_EQ(segunda->entradas().textoDaResposta, estado().conversaAberta().mensagens()[1].text() +
                                                       u"\n\n"_s +
                                                       estado().conversaAberta().mensagens()[2].text());
    // One composer, the component's, fits the window at both widths.
    EXPECT_EQ(pagina->findChildren<CampoDoCompositor*>().size(), 1);
    for (const int largura : {1200, 700}) {
        // Dragged narrower: the side list leaves for the drawer on the way, then the window
        // goes the rest of the way.
        navegador->resize(largura, 800);
        girar();
        navegador->resize(largura, 800);
        for (const auto modo : {tema::Modo::claro, tema::Modo::escuro}) {
            tema::aplicar(modo, 1.0);
            avisarMudancaDosServicos();
            girar();
            SCOPED_TRACE(largura);
            // A composer laid out wide never holds the window wide: it narrows to the drawer's form.
            EXPECT_EQ(navegador->width(), largura);
            EXPECT_EQ(pagina->modoLateral(), largura < 900 ? ModoLateral::oculta : ModoLateral::fixa);
            QToolButton* enviar = pagina->compositor()->botaoEnviar();
            ASSERT_TRUE(enviar->isVisible());
            const QRect noNavegador(enviar->mapTo(navegador.get(), QPoint(0, 0)), enviar->size());
            EXPECT_TRUE(navegador->rect().contains(noNavegador)) << "the send button is never cut off";
            EXPECT_TRUE(pagina->compositor()->faixaDeAnexos()->isVisible());
            apoio::salvarCaptura(navegador.get(),
                                 u"chat_pagina_"_s + QString::number(largura) +
                                     (modo == tema::Modo::claro ? u"_claro"_s : u"_escuro"_s));
        }
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST_F(PaginaDoChat, TheShortcutMenuIsDrivenFromTheKeyboard) {
    abrir(u"menu"_s);
    for (const char* n : {"resumir", "revisar", "traduzir"})
        apoio::aguardar(servicos::comandosSalvos().salvar(u"Descrição de "_s + QString::fromLatin1(n),
                                                          QString::fromLatin1(n), u"Faça: {{argumento}}"_s));
    digitar(u"/"_s);
    ate([&] { return pagina->compositor()->menuDeAtalhos()->menu().sugestoes.size() == 3; });
    ASSERT_TRUE(pagina->compositor()->menuDeAtalhos()->lista());
    EXPECT_TRUE(pagina->compositor()->menuDeAtalhos()->lista()->isVisible());
    apoio::salvarCaptura(navegador.get(), u"chat_menu_de_atalhos_claro"_s);
    teclar(Qt::Key_Up);
    EXPECT_EQ(pagina->compositor()->menuDeAtalhos()->selecionado(), 2);
    teclar(Qt::Key_Down);
    EXPECT_EQ(pagina->compositor()->menuDeAtalhos()->selecionado(), 0);
    teclar(Qt::Key_Down);
    // Enter picks the suggestion instead of sending.
    teclar(Qt::Key_Return);
    EXPECT_EQ(composto(), u"/revisar "_s);
    EXPECT_TRUE(pagina->compositor()->menuDeAtalhos()->menu().vazio());
    EXPECT_FALSE(pagina->compositor()->menuDeAtalhos()->lista()->isVisible());

    // Escape closes the menu; Enter then sends.
    digitar(u"/tr"_s);
    ate([&] { return !pagina->compositor()->menuDeAtalhos()->menu().vazio(); });
    teclar(Qt::Key_Escape);
    EXPECT_TRUE(pagina->compositor()->menuDeAtalhos()->menu().vazio());

    // A mention: the at sign and what was typed go, the chip comes.
    Conversation irma = nova(u"irma"_s);
    irma.title = u"Plano de férias"_s;
    estado().lista().definirConversasParaTeste({estado().conversaAberta().atual().value(), irma});
    digitar(u"veja @pla"_s);
    ate([&] { return !pagina->compositor()->menuDeAtalhos()->menu().vazio(); });
    teclar(Qt::Key_Return);
    EXPECT_EQ(composto(), u"veja "_s);
    ASSERT_EQ(pagina->controlador()->mencoes().size(), 1);
    EXPECT_EQ(pagina->controlador()->mencoes().first().chave(), u"conversa:irma"_s);
}

// The composer is wrapped in the desktop entry: Control+V with a file copied in the file
// manager attaches it (a document chip), with only text it types the text.
TEST_F(PaginaDoChat, PastingAFileAttachesItAndPastingTextTypesIt) {
    abrir(u"c1"_s);
    auto* dados = new QMimeData;
    dados->setUrls({QUrl::fromLocalFile(arquivo(u"notas.txt"_s, "linha um\n"))});
    dados->setText(u"não é para digitar"_s);
    QGuiApplication::clipboard()->setMimeData(dados);
    digitar(QString());
    teclar(Qt::Key_V, Qt::ControlModifier);
    ate([&] { return pagina->anexos().size() == 1; });
    EXPECT_EQ(composto(), QString());
    EXPECT_EQ(pagina->anexos().first().type(), u"doc"_s);
    girar();
    auto* ficha = pagina->findChild<FichaDoc*>(u"anexo-pronto-0"_s);
    ASSERT_TRUE(ficha);
    EXPECT_EQ(ficha->nome(), u"notas.txt"_s);
    ficha->botaoRemover()->click();
    girar();
    EXPECT_TRUE(pagina->anexos().isEmpty());

    QGuiApplication::clipboard()->setText(u"colado"_s);
    digitar(u"texto "_s);
    teclar(Qt::Key_V, Qt::ControlModifier);
    ate([&] { return composto() == u"texto colado"_s; });
    EXPECT_TRUE(pagina->anexos().isEmpty());
}

// Many attachments stay in one row 90 high that scrolls sideways: the composer does not grow.
TEST_F(PaginaDoChat, AttachmentsStayInOneSidewaysRow) {
    abrir(u"c1"_s);
    QImage foto(240, 160, QImage::Format_RGB32);
    foto.fill(QColor(0xFF3B82F6));
    QList<ArquivoEscolhido> arquivos;
    for (int i = 0; i < 3; ++i) {
        const QString caminho = pasta.filePath(u"foto-%1.png"_s.arg(i));
        foto.save(caminho);
        arquivos << ArquivoEscolhido::doCaminho(caminho);
    }
    arquivos << ArquivoEscolhido::doCaminho(arquivo(u"relatorio.txt"_s, "linha um\n"));
    pagina->receberArquivosParaTeste(arquivos);
    ate([&] { return pagina->anexos().size() == 4; });
    girar();
    FaixaDeAnexos* faixa = pagina->compositor()->faixaDeAnexos();
    ASSERT_TRUE(faixa->isVisible());
    EXPECT_EQ(faixa->height(), 90);
    int miniaturas = 0;
    for (QWidget* item : faixa->itens())
        if (qobject_cast<MiniaturaDeAnexo*>(item)) ++miniaturas;
    EXPECT_EQ(miniaturas, 3);
    QWidget* compositor = pagina->findChild<AlvoAprender*>(u"alvo-aprender-rascunho"_s)->parentWidget();
    for (const auto modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        girar();
        apoio::salvarCaptura(compositor, modo == tema::Modo::claro ? u"compositor_anexos_claro"_s
                                                                   : u"compositor_anexos_escuro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    girar();

    const int altura = compositor->height();
    pagina->receberArquivosParaTeste(arquivos);
    ate([&] { return pagina->anexos().size() == 8; });
    girar();
    EXPECT_EQ(compositor->height(), altura);
    EXPECT_GT(faixa->horizontalScrollBar()->maximum(), 0);

    // A pending image opens in the image viewer over the window, the document in the
    // document viewer.
    for (QWidget* item : faixa->itens())
        if (auto* m = qobject_cast<MiniaturaDeAnexo*>(item); m && m->objectName() == u"anexo-pronto-1"_s)
            QTest::mouseClick(m, Qt::LeftButton, {}, m->rect().center());
    girar();
    auto* visualizador = pagina->window()->findChild<VisualizadorDeImagens*>();
    ASSERT_NE(visualizador, nullptr);
    EXPECT_EQ(visualizador->atual(), 1);
    EXPECT_EQ(visualizador->total(), 6);
    visualizador->fechar();
    girar();
    FichaDoc* ficha = nullptr;
    for (QWidget* item : faixa->itens())
        if (auto* f = qobject_cast<FichaDoc*>(item)) ficha = f;
    ASSERT_NE(ficha, nullptr);
    Navegador nav;
    nav.definirInicio(new QWidget);
    QTest::mouseClick(ficha, Qt::LeftButton, {}, QPoint(8, 8));
    girar();
    auto* documento = qobject_cast<VisualizadorDoc*>(nav.paginaAtual());
    ASSERT_NE(documento, nullptr);
    EXPECT_EQ(documento->parte().nome(), std::optional<QString>(u"relatorio.txt"_s));
    documento->fechar();

    // The thumbnail's close button removes that attachment.
    QToolButton* fechar = nullptr;
    for (QWidget* item : faixa->itens())
        if (auto* m = qobject_cast<MiniaturaDeAnexo*>(item); m && m->objectName() == u"anexo-pronto-0"_s)
            fechar = m->botaoRemover();
    ASSERT_TRUE(fechar);
    fechar->click();
    girar();
    EXPECT_EQ(pagina->anexos().size(), 7);
}

TEST_F(PaginaDoChat, EnterUnderAnExpiredSessionOpensTheSignInDialog) {
    // A row of the page (or of a mosaic panel: both wire rows here) with the failure.
    auto* vista = new MessageView(pagina);
    Message m(u"m1"_s, u"c1"_s, u"assistant"_s, {}, 1'000, 1'000);
    m.status = u"failed"_s;
    m.error = u"sessao_expirada: token velho"_s;
    EntradasDaMensagem e;
    e.mensagem = m;
    vista->definir(e, ContextoDaMensagem{.erroParaTela = u"Sua sessão expirou."_s});
    chat_page::ligarAcoesDaLinha(
        vista, pagina, pagina->servicos(), [](Message, QString) -> QCoro::Task<> { co_return; },
        u"[teste] "_s);
    vista->show();
    auto* entrar = vista->findChild<QPushButton*>(u"chat-entrar-novamente"_s);
    ASSERT_TRUE(entrar);
    entrar->click();
    ASSERT_TRUE(apoio::girarAte([&] {
        largura::Painel* p = largura::painelAberto(pagina->window());
        return p && (p->findChild<QWidget*>(u"contaPage"_s) ||
                     (p->conteudo() && p->conteudo()->objectName() == u"contaPage"_s));
    }));
}

TEST_F(PaginaDoChat, TheModelSelectorShowsTheModelAndOpensTheSheet) {
    Conversation c = abrir(u"c1"_s);
    girar();
    QToolButton* seletor = pagina->compositor()->seletorDeModelo();
    ASSERT_TRUE(seletor);
    // The generic provider offers reasoning levels: the level follows the label.
    EXPECT_EQ(seletor->text(), estado().provedores().rotuloDoModelo(u"modelo-a"_s) + u" · automático"_s);
    seletor->click();
    girar();
    largura::Dropdown* d = largura::dropdownAberto(pagina);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->findChild<FolhaDoModelo*>());
    d->fechar();
    girar();
    Q_UNUSED(c);
}

// ---- The composer's footer, keys, notices and hooks

TEST(MensagemDeBoasVindas, TheNameIsCleanedAndABlankNameGivesNone) {
    EXPECT_EQ(chat_page::mensagemBoasVindas(u"Ana"_s), u"Bem-vindo de volta, Ana!"_s);
    EXPECT_EQ(chat_page::mensagemBoasVindas(u"  Ana \t  Maria\n"_s), u"Bem-vindo de volta, Ana Maria!"_s);
    EXPECT_EQ(chat_page::mensagemBoasVindas(u"  \n "_s), std::nullopt);
    EXPECT_EQ(chat_page::mensagemBoasVindas(std::nullopt), std::nullopt);
}

TEST_F(PaginaDoChat, TheFooterFollowsItsWidth) {
    EXPECT_FALSE(compositor_da_conversa::rodapeLargo(619));
    EXPECT_TRUE(compositor_da_conversa::rodapeLargo(620));
    EXPECT_EQ(compositor_da_conversa::larguraDasPastilhas(620), 620 - 342);
    EXPECT_EQ(compositor_da_conversa::larguraDasPastilhas(400), 400 - 239);
    EXPECT_EQ(compositor_da_conversa::larguraDasPastilhas(399), 399 - 195);
    EXPECT_EQ(compositor_da_conversa::larguraDasPastilhas(200), 34);
    EXPECT_EQ(compositor_da_conversa::larguraDasPastilhas(0), 34);

    abrir(u"c1"_s);
    girar();
    // The page at 1100 gives the composer its 760: wide, the meter and the kind's label show.
    ASSERT_GE(pagina->compositor()->rodape()->width(), 620);
    EXPECT_TRUE(pagina->compositor()->medidor()->isVisible());
    EXPECT_EQ(pagina->compositor()->pastilhas()->maximumWidth(),
              compositor_da_conversa::larguraDasPastilhas(pagina->compositor()->rodape()->width()));
    EXPECT_EQ(pagina->compositor()->botaoEnviar()->width(), 38);
    auto* tipo = pagina->findChild<PastilhaDoCompositor*>(u"pastilha-tipo"_s);
    ASSERT_TRUE(tipo);
    EXPECT_TRUE(tipo->entradas().rotulo.has_value());
    apoio::salvarCaptura(pagina->compositor()->rodape()->parentWidget(), u"compositor_largo_claro"_s);

    // A narrow window: the meter goes, the kind pill keeps only its icon, the buttons shrink.
    pagina->compositor()->entradaDesktop()->setMaximumWidth(520);
    girar();
    ASSERT_LT(pagina->compositor()->rodape()->width(), 620);
    EXPECT_FALSE(pagina->compositor()->medidor()->isVisible());
    EXPECT_FALSE(tipo->entradas().rotulo.has_value());
    EXPECT_EQ(pagina->compositor()->botaoEnviar()->width(), 34);
    EXPECT_EQ(pagina->compositor()->pastilhas()->maximumWidth(),
              compositor_da_conversa::larguraDasPastilhas(pagina->compositor()->rodape()->width()));
    apoio::salvarCaptura(pagina->compositor()->rodape()->parentWidget(), u"compositor_estreito_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    girar();
    apoio::salvarCaptura(pagina->compositor()->rodape()->parentWidget(), u"compositor_estreito_escuro"_s);
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST_F(PaginaDoChat, WhileGeneratingTheSendButtonQueuesAndTheStopButtonShows) {
    const Conversation c = abrir(u"c1"_s);
    EXPECT_EQ(pagina->compositor()->botaoEnviar()->toolTip(), u"Enviar (Enter)"_s);
    EXPECT_FALSE(pagina->compositor()->botaoParar()->isVisible());
    auto portao = std::make_shared<Portao>();
    transporte->passos = {evento(LlmEvent::delta(u"pensando"_s)), espera(portao),
                          evento(LlmEvent::done(std::nullopt))};
    digitar(u"primeira"_s);
    teclar(Qt::Key_Return);
    // The page hears of the streaming answer at its next frame.
    ate([&] {
        relogio::RelogioManual::atual()->avancar(20);
        return estado().sessoesDoTurno().streaming() && pagina->compositor()->botaoParar()->isVisible();
    });
    EXPECT_EQ(pagina->compositor()->botaoEnviar()->toolTip(), u"Mandar para a fila"_s);
    EXPECT_TRUE(pagina->compositor()->botaoParar()->isVisible());
    EXPECT_EQ(pagina->compositor()->botaoParar()->toolTip(), u"Parar"_s);
    // The send button still sends: the prompt joins the queue.
    digitar(u"segunda"_s);
    QTest::mouseClick(pagina->compositor()->botaoEnviar(), Qt::LeftButton);
    ate([&] { return estado().envio().filaDe(c.id).size() == 1; });
    EXPECT_EQ(estado().envio().filaDe(c.id).first().text(), u"segunda"_s);
    apoio::salvarCaptura(pagina->compositor()->rodape()->parentWidget(), u"compositor_gerando_claro"_s);
    portao->completar();
    ate([&] {
        relogio::RelogioManual::atual()->avancar(20);
        // Both prompts answered, the queue drained.
        return !estado().sessoesDoTurno().algoAndando() && !estado().envio().drenando() &&
               estado().envio().filaDe(c.id).isEmpty() && estado().conversaAberta().mensagens().size() == 4 &&
               !pagina->compositor()->botaoParar()->isVisible();
    });

    // With "send_on_enter" off the tooltip drops "(Enter)" and Ctrl+Enter still queues.
    ASSERT_TRUE(aguardar(servicos::store().preferencias().gravar(u"send_on_enter"_s, false)));
    avisarMudancaDosServicos();
    girar();
    EXPECT_EQ(pagina->compositor()->botaoEnviar()->toolTip(), u"Enviar"_s);
    const qsizetype antes = doUsuario(c.id).size();
    digitar(u"na fila"_s);
    teclar(Qt::Key_Return);
    EXPECT_EQ(composto(), u"na fila\n"_s);
    teclar(Qt::Key_Return, Qt::ControlModifier);
    ate([&] { return doUsuario(c.id).size() == antes + 1; });
    ate([&] { return !estado().sessoesDoTurno().algoAndando(); });
}

TEST_F(PaginaDoChat, TheVisionNoticeShowsOnlyForAnImageOnAModelWithoutSight) {
    ProviderProfile cego = perfil(u"p1"_s);
    cego.supportsVision = false;
    estado().provedores().definirProvedores({cego});
    abrir(u"c1"_s);
    auto* aviso = pagina->findChild<QWidget*>(u"aviso-modelo-sem-visao"_s);
    ASSERT_TRUE(aviso);
    pagina->receberArquivosParaTeste({ArquivoEscolhido::doCaminho(arquivo(u"notas.txt"_s, "texto\n"))});
    ate([&] { return !pagina->preparo()->ocupado(); });
    girar();
    ASSERT_EQ(pagina->anexos().size(), 1);
    EXPECT_FALSE(aviso->isVisible());
    QImage foto(40, 30, QImage::Format_RGB32);
    foto.fill(Qt::darkGreen);
    const QString caminho = QDir(pasta.path()).filePath(u"foto.png"_s);
    ASSERT_TRUE(foto.save(caminho));
    pagina->receberArquivosParaTeste({ArquivoEscolhido::doCaminho(caminho)});
    ate([&] { return !pagina->preparo()->ocupado() && pagina->anexos().size() == 2; });
    girar();
    EXPECT_TRUE(aviso->isVisible());
    // A model that sees: no notice.
    mudarPerfil(0, [&](ProviderProfile& alvo) { alvo.supportsVision = true; });
    avisarMudancaDosServicos();
    girar();
    EXPECT_FALSE(aviso->isVisible());
}

TEST_F(PaginaDoChat, ThePlusButtonOpensTheControlsAndThePlanSwitchCreatesTheConversation) {
    ASSERT_FALSE(estado().conversaAberta().atual());
    EXPECT_EQ(pagina->compositor()->botaoControles()->toolTip(), u"Anexar e ajustar"_s);
    pagina->compositor()->botaoControles()->click();
    girar();
    largura::Dropdown* menu = largura::dropdownAberto(pagina);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->findChild<QWidget*>(u"controles-arquivos"_s));
    EXPECT_TRUE(menu->findChild<QWidget*>(u"controles-fila"_s));
    EXPECT_TRUE(menu->findChild<QWidget*>(u"controles-pensar"_s));
    EXPECT_FALSE(menu->findChild<QWidget*>(u"controles-mcp"_s)); // no external MCP server
    apoio::salvarCaptura(menu->moldura(), u"menu_controles_claro"_s);
    auto* plano = menu->findChild<ControleDePlano*>();
    ASSERT_TRUE(plano);
    EXPECT_FALSE(plano->interruptor()->isChecked());
    QTest::mouseClick(plano->interruptor(), Qt::LeftButton);
    ate([&] {
        return estado().conversaAberta().atual() &&
               estado().plano().modoPlanoEm(estado().conversaAberta().atual()->id);
    });
    girar();
    // The change closed the menu; the "+" shows the plan mark.
    EXPECT_FALSE(largura::dropdownAberto(pagina));
    EXPECT_TRUE(
        pagina->compositor()->botaoControles()->property("marcas").toStringList().contains(u"plano"_s));
}

// The controls offer the gallery of images always and the camera only where a camera exists;
// a photo from the camera becomes an image attachment, and a camera that fails says so.
TEST_F(PaginaDoChat, TheControlsOfferImagesAndTheCameraOnlyWhereOneExists) {
    struct Restaurar {
        ~Restaurar() {
            anexos::consultaDaCameraParaTeste() = [] { return camera::temCamera(); };
            anexos::abridorDaCameraParaTeste() = [](QWidget* p, camera::AoTerminar f) {
                return camera::abrirCamera(p, std::move(f));
            };
        }
    } restaurar;
    camera::AoTerminar fim;
    anexos::abridorDaCameraParaTeste() = [&fim](QWidget*, camera::AoTerminar f) {
        fim = std::move(f);
        return true;
    };
    abrir(u"c1"_s);
    const auto abrirMenu = [&] {
        pagina->compositor()->botaoControles()->click();
        girar();
        return largura::dropdownAberto(pagina);
    };
    for (const bool haCamera : {false, true}) {
        SCOPED_TRACE(haCamera ? "a camera" : "no camera");
        anexos::consultaDaCameraParaTeste() = [haCamera] { return haCamera; };
        largura::Dropdown* menu = abrirMenu();
        ASSERT_TRUE(menu);
        EXPECT_TRUE(menu->findChild<QWidget*>(u"controles-arquivos"_s));
        EXPECT_TRUE(menu->findChild<QWidget*>(u"controles-imagens"_s));
        EXPECT_EQ(menu->findChild<QWidget*>(u"controles-camera"_s) != nullptr, haCamera);
        if (haCamera)
            for (const bool escuro : {false, true}) {
                tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
                menu->fechar();
                girar();
                menu = abrirMenu();
                ASSERT_TRUE(menu);
                apoio::salvarCaptura(menu->moldura(), escuro ? u"menu_controles_camera_escuro"_s
                                                             : u"menu_controles_camera_claro"_s);
            }
        tema::aplicar(tema::Modo::claro, 1.0);
        menu->fechar();
        girar();
    }

    // The camera's photo is attached as an image.
    largura::Dropdown* menu = abrirMenu();
    ASSERT_TRUE(menu);
    auto* linhaDaCamera = menu->findChild<Tocavel*>(u"controles-camera"_s);
    ASSERT_TRUE(linhaDaCamera);
    linhaDaCamera->tocar();
    ate([&] { return bool(fim); });
    EXPECT_FALSE(largura::dropdownAberto(pagina));
    QImage foto(40, 30, QImage::Format_RGB32);
    foto.fill(Qt::darkCyan);
    std::exchange(fim, {})(foto, QString());
    ate([&] { return !pagina->preparo()->ocupado() && pagina->anexos().size() == 1; });
    EXPECT_EQ(pagina->anexos().first().type(), u"image"_s);

    // A camera that fails: a notice, nothing attached.
    menu = abrirMenu();
    ASSERT_TRUE(menu);
    menu->findChild<Tocavel*>(u"controles-camera"_s)->tocar();
    ate([&] { return bool(fim); });
    const qsizetype antes = avisos->size();
    std::exchange(fim, {})(QImage(), u"dispositivo ocupado"_s);
    ate([&] { return avisos->size() > antes; });
    EXPECT_EQ(avisos->last().at(0).toString(), u"Não consegui abrir a câmera: dispositivo ocupado"_s);
    EXPECT_EQ(pagina->anexos().size(), 1);
}

// Dictation through a stand-in service: partial texts while recording, a final text on stop.
class DitadoNaPagina : public PaginaDoChat {
protected:
    void SetUp() override {
        PaginaDoChat::SetUp();
        servicos::ditado().definirServico(
            Ditado::Servico{[this]() -> std::optional<QString> { return erroAoComecar; },
                            [this]() -> QCoro::Task<QString> {
                                const QString f = final;
                                co_return f;
                            }});
        girar();
    }
    void parar() {
        aguardar(servicos::ditado().parar());
        girar();
    }
    std::optional<QString> erroAoComecar;
    QString final;
};

TEST_F(DitadoNaPagina, PartialsFollowTheBaseTextAndTheFinalReplacesTheLastPartial) {
    abrir(u"c1"_s);
    ASSERT_TRUE(pagina->compositor()->ditado()->isVisible());
    EXPECT_EQ(pagina->compositor()->ditado()->botao()->toolTip(), u"Falar em vez de digitar"_s);
    digitar(u"word "_s);
    pagina->compositor()->ditado()->tocar();
    ASSERT_TRUE(servicos::ditado().gravando());
    EXPECT_EQ(pagina->compositor()->ditado()->botao()->toolTip(), u"Parar e transcrever"_s);
    // The pill ticks each second on its own: 0:59, then 1:00 at the minute.
    relogio::RelogioManual::atual()->avancar(59'000);
    girar();
    EXPECT_EQ(pagina->compositor()->ditado()->tempo(), u"0:59"_s);
    relogio::RelogioManual::atual()->avancar(1'000);
    girar();
    EXPECT_EQ(pagina->compositor()->ditado()->tempo(), u"1:00"_s);
    relogio::RelogioManual::atual()->avancar(5'000);
    girar();
    EXPECT_EQ(pagina->compositor()->ditado()->tempo(), u"1:05"_s);
    servicos::ditado().definirParcial(u"hello"_s);
    EXPECT_EQ(composto(), u"word hello"_s);
    servicos::ditado().definirParcial(u"hello there"_s);
    EXPECT_EQ(composto(), u"word hello there"_s);
    final = u"Hello there."_s;
    parar();
    EXPECT_EQ(composto(), u"word Hello there."_s);
    EXPECT_EQ(pagina->compositor()->entrada()->textCursor().position(), composto().size());

    // A second dictation starts from the text in the composer then.
    pagina->compositor()->ditado()->tocar();
    servicos::ditado().definirParcial(u"again"_s);
    EXPECT_EQ(composto(), u"word Hello there. again"_s);
    final = u"Again!"_s;
    parar();
    EXPECT_EQ(composto(), u"word Hello there. Again!"_s);

    // A blank final leaves the composer as it was.
    pagina->compositor()->ditado()->tocar();
    final = u"   "_s;
    parar();
    EXPECT_EQ(composto(), u"word Hello there. Again!"_s);

    // Into an empty composer: the transcription alone.
    digitar(QString());
    pagina->compositor()->ditado()->tocar();
    final = u"só isto"_s;
    parar();
    EXPECT_EQ(composto(), u"só isto"_s);
}

TEST_F(DitadoNaPagina, DictationStartedElsewhereNeverWritesIntoThisComposer) {
    abrir(u"c1"_s);
    digitar(u"meu texto"_s);
    QObject painel;
    QString recebido;
    servicos::ditado().comecar(&painel, [&](const QString& t) { recebido = t; });
    servicos::ditado().definirParcial(u"do painel"_s);
    EXPECT_EQ(composto(), u"meu texto"_s);
    // This page's button cannot stop another composer's recording.
    EXPECT_FALSE(pagina->compositor()->ditado()->botao()->isEnabled());
    final = u"do painel."_s;
    parar();
    EXPECT_EQ(recebido, u"do painel."_s);
    EXPECT_EQ(composto(), u"meu texto"_s);
}

TEST_F(DitadoNaPagina, NoMicrophoneIsSaidAndNoServiceHidesTheButton) {
    abrir(u"c1"_s);
    erroAoComecar = u"Nenhum microfone encontrado neste computador."_s;
    pagina->compositor()->ditado()->tocar();
    EXPECT_FALSE(servicos::ditado().gravando());
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Nenhum microfone encontrado neste computador."_s));
    digitar(u"ainda escrevo"_s);
    EXPECT_EQ(composto(), u"ainda escrevo"_s);
    servicos::ditado().definirServico(std::nullopt);
    girar();
    EXPECT_FALSE(pagina->compositor()->ditado()->isVisible());
}

// A failed transcription is told once the stop ends, on this page's button.
TEST_F(DitadoNaPagina, AFailedStopIsToldAsANotice) {
    abrir(u"c1"_s);
    digitar(u"antes"_s);
    servicos::ditado().definirServico(Ditado::Servico{[]() -> std::optional<QString> { return std::nullopt; },
                                                      []() -> QCoro::Task<QString> {
                                                          throw ErroDoDitado(
                                                              u"Não consegui transcrever agora."_s);
                                                          co_return QString();
                                                      }});
    pagina->compositor()->ditado()->tocar();
    ASSERT_TRUE(servicos::ditado().gravando());
    pagina->compositor()->ditado()->tocar();
    ate([] { return !servicos::ditado().transcrevendo(); });
    girar();
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Não consegui transcrever agora."_s));
    EXPECT_EQ(composto(), u"antes"_s);
}

// The composer's text tells a companion's mood and a team-shared room that the person types,
// unless it is a guide exercise; the guide watches its drafts and the send refuses them.
class GanchosDoCompositor : public PaginaDoChat {
protected:
    void SetUp() override {
        partes_da_raiz::refazerChatCompartilhado();
        PaginaDoChat::SetUp();
    }
    void TearDown() override {
        // The case's guide: the next case's root has a fresh one; the retired root keeps this one
        // for its saves.
        AprenderLumora& guia = servicos::aprender();
        PaginaDoChat::TearDown();
        apoio::girarAte([&guia] { return guia.gravacoesPendentes() == 0; });
        const QString pasta = QFileInfo(AprenderLumora::arquivoDe(u"x"_s)).absolutePath();
        QDir(pasta).removeRecursively();
        partes_da_raiz::refazerChatCompartilhado();
    }
    static void guiaEm(int posicao) {
        servicos::aprender().mudar([=](ProgressoAprender& p) {
            p.ativo = true;
            p.posicao = posicao;
        });
    }
    AlvoAprender* alvo(const QString& passo) const {
        return pagina->findChild<AlvoAprender*>(u"alvo-aprender-"_s + passo);
    }
};

TEST_F(GanchosDoCompositor, TypingReachesTheCompanionAndTheRoomBlanksDoNot) {
    Zerudad s;
    s.id = u"s1"_s;
    servicos::sinapses().registrarParaTeste(s, u"c-sinapse"_s);
    abrir(u"c-sinapse"_s);
    VigiaDoHumor& humor = VigiaDoHumor::compartilhado(servicos::sinapses(), s);
    digitar(u"   "_s);
    EXPECT_FALSE(humor.pessoaDigitando());
    digitar(u"oi"_s);
    EXPECT_TRUE(humor.pessoaDigitando());
    EXPECT_EQ(humor.humor(), HumorDaSinapse::curioso);
    digitar(u" \n "_s);
    EXPECT_FALSE(humor.pessoaDigitando());

    // A team-shared room hears of real text only.
    ChatCompartilhado& sala = servicos::chatCompartilhado();
    abrir(u"sala_r1"_s);
    digitar(u"  "_s);
    EXPECT_EQ(sala.ultimoDigitandoMs(), 0);
    digitar(u"olá"_s);
    EXPECT_EQ(sala.ultimoDigitandoMs(), relogio::agoraMs());
}

TEST_F(GanchosDoCompositor, TheGuideWatchesItsDraftsAndNothingOfThemIsSent) {
    const Conversation c = abrir(u"sala_r1"_s);
    guiaEm(0);
    girar();
    ASSERT_TRUE(alvo(u"rascunho"_s));
    ASSERT_TRUE(alvo(u"modelo"_s));
    EXPECT_TRUE(alvo(u"rascunho"_s)->destacado());
    EXPECT_FALSE(alvo(u"modelo"_s)->destacado());

    // Nothing to send while the guide runs.
    digitar(QString());
    aguardar(pagina->send(false));
    EXPECT_EQ(ultimoAviso(), u"Pause o guia para enviar uma mensagem. Você pode retomá-lo em Aprender."_s);
    EXPECT_FALSE(ultimoErro());

    // An exercise: no typing is reported, and it is never sent.
    digitar(u"exemplo"_s);
    EXPECT_TRUE(pagina->rascunhoDoGuia().temRascunho());
    EXPECT_EQ(servicos::chatCompartilhado().ultimoDigitandoMs(), 0);
    aguardar(pagina->send(false));
    EXPECT_EQ(ultimoAviso(),
              u"Este é um rascunho do guia. Apague o exemplo antes de enviar uma mensagem de verdade."_s);
    EXPECT_TRUE(doUsuario(c.id).isEmpty());
    EXPECT_EQ(composto(), u"exemplo"_s);

    // Twelve letters complete the step: the guide moves to the model button.
    digitar(u"exemplo de pergunta"_s);
    EXPECT_EQ(servicos::aprender().progresso().passoAtual(), u"modelo"_s);
    girar();
    EXPECT_FALSE(alvo(u"rascunho"_s)->destacado());
    EXPECT_TRUE(alvo(u"modelo"_s)->destacado());
    for (const auto modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        girar();
        apoio::salvarCaptura(alvo(u"rascunho"_s)->parentWidget(), modo == tema::Modo::claro
                                                                      ? u"compositor_guia_modelo_claro"_s
                                                                      : u"compositor_guia_modelo_escuro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);

    // Paused, the draft is the person's own again and goes out.
    servicos::aprender().mudar([](ProgressoAprender& p) { p.ativo = false; });
    digitar(QString());
    digitar(u"agora de verdade"_s);
    EXPECT_FALSE(pagina->rascunhoDoGuia().temRascunho());
    aguardar(pagina->send(false));
    ate([&] { return doUsuario(c.id).size() == 1; });
}

TEST_F(PaginaDoChat, TheWelcomeAppearsOncePerPageAndNeverWithoutAName) {
    auto quantas = [] { return AvisoNoTopo::avisosVisiveis().count(u"Bem-vindo de volta, Ana!"_s); };
    estado().sessaoDaConta().definirContaParaTeste(
        ZuAccount::fromJson(lj(R"({"id":"u1","email":"a@b.c","name":"   "})")));
    Q_EMIT estado().sessaoDaConta().mudou();
    girar();
    EXPECT_FALSE(pagina->boasVindasMostradas());
    estado().sessaoDaConta().definirContaParaTeste(
        ZuAccount::fromJson(lj(R"({"id":"u1","email":"a@b.c","name":" Ana "})")));
    Q_EMIT estado().sessaoDaConta().mudou();
    girar();
    EXPECT_TRUE(pagina->boasVindasMostradas());
    EXPECT_EQ(quantas(), 1);
    apoio::salvarCaptura(navegador.get(), u"chat_boas_vindas_claro"_s);
    AvisoNoTopo::esconderAvisos();
    // Another account later: no second welcome on this page.
    estado().sessaoDaConta().definirContaParaTeste(
        ZuAccount::fromJson(lj(R"({"id":"u2","email":"b@b.c","name":"Ana"})")));
    Q_EMIT estado().sessaoDaConta().mudou();
    girar();
    EXPECT_EQ(quantas(), 0);
}

TEST_F(PaginaDoChat, SharedContentStartsAFreshConversationAndWaitsInTheComposer) {
    const Conversation c = abrir(u"c1"_s);
    aguardar(servicos::db().upsertMessage(usuario(c.id, u"antiga"_s, app_state::nowMs())));
    estado().conversaAberta().mudarMensagens(mensagensDe(c.id));
    avisarMudancaDosServicos();
    digitar(u"  rascunho  "_s);
    const QString caminho = arquivo(u"relatorio.txt"_s, "conteúdo\n");
    ContentPart doc = ContentPart::fromJson(Json{
        {"type", "doc"}, {"path", json::js(caminho)}, {"nome", "relatorio.txt"}, {"mime", "text/plain"}});
    servicos::conteudoCompartilhado().receberParaTeste(u"veja isto"_s, {doc});
    ate([&] {
        return estado().conversaAberta().atual() && estado().conversaAberta().atual()->id != c.id &&
               !pagina->anexos().isEmpty();
    });
    girar();
    EXPECT_EQ(composto(), u"rascunho\n\nveja isto"_s);
    ASSERT_EQ(pagina->anexos().size(), 1);
    EXPECT_EQ(pagina->anexos().first().nome(), u"relatorio.txt"_s);
    EXPECT_EQ(doUsuario(estado().conversaAberta().atual()->id).size(), 0); // nothing sent
    EXPECT_EQ(doUsuario(c.id).size(), 1);
    // Nothing shared: nothing changes.
    servicos::conteudoCompartilhado().receberParaTeste(QString(), {});
    girar();
    EXPECT_EQ(pagina->anexos().size(), 1);
}

TEST_F(PaginaDoChat, SharedContentUnderAnAccountThatLeftNeverReachesTheComposer) {
    const Conversation c = abrir(u"c1"_s);
    aguardar(servicos::db().upsertMessage(usuario(c.id, u"antiga"_s, app_state::nowMs())));
    estado().conversaAberta().mudarMensagens(mensagensDe(c.id));
    estado().notificar();
    auto chegada = pagina->chegouCompartilhadoParaTeste(u"veja isto"_s, {});
    // Another local account takes the device while the fresh conversation is being made.
    aguardar(servicos::store().setContaLocal(u"outra"_s));
    aguardar(std::move(chegada));
    girar();
    EXPECT_FALSE(composto().contains(u"veja isto"_s)) << composto().toStdString();
    aguardar(servicos::store().setContaLocal(u"eu"_s));
}

TEST_F(PaginaDoChat, FilesDroppedInOneConversationNeverLandInAnother) {
    abrir(u"c1"_s);
    const Conversation outra = nova(u"c2"_s);
    aguardar(servicos::db().upsertConversation(outra));
    pagina->receberSoltosParaTeste({ArquivoEscolhido::doCaminho(arquivo(u"solto.txt"_s, "a\n"))});
    // Another conversation opens before the file is ready (no event turns between).
    estado().conversaAberta().mudarAtual(outra);
    estado().conversaAberta().mudarMensagens(QList<Message>{});
    avisarMudancaDosServicos();
    ate([&] { return !pagina->preparo()->ocupado(); });
    girar();
    EXPECT_TRUE(pagina->anexos().isEmpty());
    // Dropped and ready in the same conversation: it stays.
    pagina->receberSoltosParaTeste({ArquivoEscolhido::doCaminho(arquivo(u"fica.txt"_s, "b\n"))});
    ate([&] { return !pagina->preparo()->ocupado(); });
    ASSERT_EQ(pagina->anexos().size(), 1);
    EXPECT_EQ(pagina->anexos().first().nome(), u"fica.txt"_s);
}

TEST(LinhasDoHistorico, DividersSeparatorsAndAccordionsOfARow) {
    const qint64 dia = QDateTime(QDate(2026, 3, 10), QTime(23, 30)).toMSecsSinceEpoch();
    Message pergunta(u"u1"_s, u"c"_s, u"user"_s, {ContentPart::text(u"p"_s)}, dia, dia);
    const Message respostaAntes = resposta(u"c"_s, u"r"_s, dia - 60'000);
    chat_page::LinhaDoHistorico l{pergunta};
    // The first row opens its day and has no divider.
    auto partes = chat_page::partesDaLinha(l);
    EXPECT_FALSE(partes.divisor);
    EXPECT_EQ(partes.separador, dia);
    // After an answer of the same day: a divider, no separator.
    l.anterior = chat_page::AcimaDaLinha(respostaAntes);
    partes = chat_page::partesDaLinha(l);
    EXPECT_TRUE(partes.divisor);
    EXPECT_FALSE(partes.separador);
    EXPECT_FALSE(partes.sanfona);
    // Shared with a team: the timeline draws its own, so neither.
    l.compartilhada = true;
    l.anterior.reset();
    partes = chat_page::partesDaLinha(l);
    EXPECT_FALSE(partes.divisor);
    EXPECT_FALSE(partes.separador);

    // The accordion: a task run, or a real file edit.
    Message comAcoes = resposta(u"c"_s, u"r"_s, dia);
    AcaoDaIa::Campos vazia;
    vazia.ferramenta = u"editar_arquivo"_s;
    comAcoes.acoes = {AcaoDaIa(vazia)};
    EXPECT_FALSE(chat_page::partesDaLinha({comAcoes}).sanfona);
    vazia.diferenca = u"+1"_s;
    comAcoes.acoes = {AcaoDaIa(vazia)};
    EXPECT_TRUE(chat_page::partesDaLinha({comAcoes}).sanfona);
    Message tarefa = resposta(u"c"_s, u"r"_s, dia);
    tarefa.execucao = ExecucaoDaTarefa();
    EXPECT_TRUE(chat_page::partesDaLinha({tarefa}).sanfona);
    EXPECT_FALSE(chat_page::partesDaLinha({tarefa}).plano);
    // A plan alone: its card, and no accordion of actions.
    Message comPlano = resposta(u"c"_s, u"r"_s, dia);
    comPlano.parts = PlanoDoTurno(u"## Passos\nLer"_s).emPartes(comPlano.parts);
    EXPECT_TRUE(chat_page::partesDaLinha({comPlano}).plano);
    EXPECT_FALSE(chat_page::partesDaLinha({comPlano}).sanfona);
}

TEST(LinhasDoHistorico, RowsShareTheMessagesTextsAndAgreeWithTheAnswerGroups) {
    const qint64 dia = QDateTime(QDate(2026, 3, 10), QTime(12, 0)).toMSecsSinceEpoch();
    const qint64 outroDia = QDateTime(QDate(2026, 3, 11), QTime(12, 0)).toMSecsSinceEpoch();
    // Texts on the heap, as read or streamed, where sharing shows.
    const auto t = [](const char* texto) { return QString::fromUtf8(texto); };
    Message pergunta(u"u1"_s, u"c"_s, u"user"_s, {ContentPart::text(t("pergunta"))}, dia, dia);
    Message pergunta2(u"u2"_s, u"c"_s, u"user"_s, {ContentPart::text(u"  com espaços  "_s)}, dia + 5,
                      dia + 5);
    // Groups: one answer alone; two that continue each other (one of them empty) then one of
    // another day; one after a failure.
    chat_page::EntradasDoHistorico entradas;
    entradas.conversaId = u"c"_s;
    entradas.mensagens = {pergunta,
                          resposta(u"c"_s, t("sozinha"), dia + 1),
                          pergunta2,
                          resposta(u"c"_s, u"primeira"_s, dia + 6),
                          resposta(u"c"_s, QString(), dia + 7),
                          resposta(u"c"_s, u"terceira"_s, dia + 8),
                          resposta(u"c"_s, u"amanhã"_s, outroDia),
                          resposta(u"c"_s, u"falhou"_s, outroDia + 1, u"modelo-a"_s, models::statusFalhou),
                          resposta(u"c"_s, t("depois"), outroDia + 2)};
    EstadoVisualMonotonicoDaConversa monotonico;
    const QList<chat_page::LinhaDoHistorico> linhas = chat_page::linhasDoHistorico(entradas, monotonico);
    const QList<Message>& m = entradas.mensagens;
    ASSERT_EQ(linhas.size(), m.size());
    for (int i = 0; i < m.size(); ++i) {
        SCOPED_TRACE(i);
        const chat_page::LinhaDoHistorico& l = linhas[i];
        EXPECT_EQ(l.continuacao, chat_page::continuaRespostaVisual(i > 0 ? &m[i - 1] : nullptr, m[i]));
        EXPECT_EQ(l.fimDoGrupo, i + 1 == m.size() || !chat_page::continuaRespostaVisual(&m[i], m[i + 1]));
        EXPECT_EQ(l.textoDoGrupo, l.fimDoGrupo && m[i].role == u"assistant"_s
                                      ? chat_page::textoDaRespostaVisual(m, i)
                                      : QString());
        EXPECT_EQ(l.anterior.has_value(), i > 0);
    }
    EXPECT_EQ(linhas[5].textoDoGrupo, u"primeira\n\nterceira"_s);
    EXPECT_FALSE(linhas[6].continuacao) << "another day starts another group";
    // A message's one text, and a group of one answer, are the message's own string: rebuilding
    // the rows on every change copies no text.
    const auto mesmoTexto = [](const QString& a, const QString& b) { return a.constData() == b.constData(); };
    EXPECT_TRUE(mesmoTexto(linhas[0].mensagem.text(), *m[0].parts[0].text()));
    EXPECT_TRUE(mesmoTexto(linhas[1].textoDoGrupo, *m[1].parts[0].text()));
    EXPECT_TRUE(mesmoTexto(linhas[8].textoDoGrupo, *m[8].parts[0].text()));
    EXPECT_EQ(linhas[2].mensagem.text(), u"com espaços"_s);
}

// A row's signature follows what its element shows of the message above, its id and its
// author, which the row keeps without that message; the same messages copied sign the same.
TEST(LinhasDoHistorico, TheSignatureFollowsTheMessageAbove) {
    // The signature also reads the display preferences.
    apoio::abrirStoreDeTeste();
    const qint64 dia = QDateTime(QDate(2026, 3, 10), QTime(12, 0)).toMSecsSinceEpoch();
    const auto prompt = [dia](const QString& id, const char* autor) {
        Message m(id, u"c"_s, u"user"_s, {ContentPart::text(u"p"_s)}, dia, dia);
        if (autor) m.definirAutor(Json{{"id", autor}, {"nome", "Pessoa"}});
        return m;
    };
    const Message r = resposta(u"c"_s, u"r"_s, dia + 1);
    const auto assinatura = [&r](const std::optional<Message>& acima) {
        chat_page::LinhaDoHistorico l{r};
        if (acima) l.anterior = chat_page::AcimaDaLinha(*acima);
        return l.assinatura();
    };
    const Message acima = prompt(u"u1"_s, "ana");
    const QString antes = assinatura(acima);
    EXPECT_EQ(assinatura(Message(acima)), antes);
    EXPECT_EQ(assinatura(prompt(u"u1"_s, "ana")), antes) << "the same author read again";
    struct Caso {
        const char* nome;
        std::optional<Message> acima;
    };
    const QList<Caso> casos = {
        {"no message above", std::nullopt},
        {"another message above", prompt(u"u2"_s, "ana")},
        {"another author above", prompt(u"u1"_s, "bia")},
        {"no author above", prompt(u"u1"_s, nullptr)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_NE(assinatura(c.acima), antes);
    }
}

// Rows kept from one build to the next equal the rows built afresh after every change a
// conversation goes through, and only the rows whose message, the message above or their
// place changed are computed again.
TEST(LinhasDoHistorico, RowsKeptBetweenBuildsEqualAFreshBuildAfterEachChange) {
    const qint64 dia = QDateTime(QDate(2026, 3, 10), QTime(12, 0)).toMSecsSinceEpoch();
    const auto prompt = [](const QString& id, const QString& texto, qint64 em) {
        return Message(id, u"c"_s, u"user"_s, {ContentPart::text(texto)}, em, em);
    };
    const auto comId = [](Message m, const QString& id) {
        m.id = id;
        return m;
    };
    chat_page::EntradasDoHistorico entradas;
    entradas.conversaId = u"c"_s;
    entradas.mensagens = {prompt(u"u1"_s, u"pergunta"_s, dia),
                          comId(resposta(u"c"_s, u"sozinha"_s, dia + 1), u"a1"_s),
                          prompt(u"u2"_s, u"outra"_s, dia + 5),
                          comId(resposta(u"c"_s, u"primeira"_s, dia + 6), u"a2"_s),
                          comId(resposta(u"c"_s, QString(), dia + 7), u"a3"_s),
                          comId(resposta(u"c"_s, u"terceira"_s, dia + 8), u"a4"_s)};
    const auto viva = [&](const QString& texto) {
        Message m = comId(resposta(u"c"_s, texto, dia + 20, u"modelo-a"_s, models::statusStreaming), u"v"_s);
        entradas.viva = m;
        entradas.transmitindo = m.id;
    };
    const auto acrescentar = [&](const Message& m) { entradas.mensagens << m; };
    const QString registroVerificando = u"{\"etapa\":\"verificando\",\"pedido\":\"Crie a página\"}"_s;

    struct Passo {
        const char* nome;
        std::function<void()> mudar;
        qsizetype refeitas; // rows computed afresh; -1: every row
    };
    const QList<Passo> passos = {
        {"the first build", [] {}, -1},
        {"the same messages read again, copied",
         [&] {
             QList<Message> copias;
             for (const Message& m : std::as_const(entradas.mensagens))
                 copias << Message(m);
             entradas.mensagens = copias;
         },
         0},
        {"a prompt stored", [&] { acrescentar(prompt(u"u3"_s, u"mais"_s, dia + 19)); }, 1},
        {"the live answer starts", [&] { viva(u"Come"_s); }, 1},
        {"the live answer grows", [&] { viva(u"Começo do texto"_s); }, 1},
        {"the stored answer replaces the live one",
         [&] {
             acrescentar(comId(resposta(u"c"_s, u"Começo do texto."_s, dia + 20), u"v"_s));
             entradas.viva.reset();
             entradas.transmitindo.reset();
         },
         1},
        {"an answer that continues the last one",
         [&] { acrescentar(resposta(u"c"_s, u"mais um"_s, dia + 21)); }, 1},
        {"an answer in the middle of a group edited",
         [&] {
             entradas.mensagens[3].parts = {ContentPart::text(u"primeira, editada"_s)};
             entradas.mensagens[3].updatedAt = dia + 30;
         },
         2},
        {"a rating on the last answer",
         [&] { entradas.mensagens.last().parts << ContentPart::responseFeedback(u"up"_s); }, 1},
        {"a prompt waiting in the queue",
         [&] {
             Message naFila = prompt(u"u4"_s, u"depois"_s, dia + 40);
             naFila.status = QString::fromLatin1(models::statusNaFila);
             acrescentar(naFila);
         },
         0},
        {"a task record on the last answer",
         [&] { entradas.mensagens[8].execucao = ExecucaoDaTarefa::fromJson(registroVerificando); }, 1},
        {"the messages copied again, the record shared",
         [&] {
             QList<Message> copias;
             for (const Message& m : std::as_const(entradas.mensagens))
                 copias << Message(m);
             entradas.mensagens = copias;
         },
         0},
        {"the same record parsed again",
         [&] { entradas.mensagens[8].execucao = ExecucaoDaTarefa::fromJson(registroVerificando); }, 0},
        {"the record's stage advanced",
         [&] {
             entradas.mensagens[8].execucao =
                 ExecucaoDaTarefa::fromJson(u"{\"etapa\":\"concluida\",\"pedido\":\"Crie a página\"}"_s);
         },
         1},
        {"a message removed from the middle", [&] { entradas.mensagens.removeAt(2); }, 6},
        {"the conversation shared with a team", [&] { entradas.compartilhada = true; }, -1},
        {"another account signed in", [&] { entradas.minhaConta = u"conta-2"_s; }, -1},
        {"another conversation",
         [&] {
             entradas.conversaId = u"d"_s;
             entradas.mensagens = entradas.mensagens.first(3);
         },
         -1},
    };
    chat_page::LinhasLembradas lembradas;
    EstadoVisualMonotonicoDaConversa monotonico, monotonicoDoFresco;
    for (const Passo& passo : passos) {
        SCOPED_TRACE(passo.nome);
        passo.mudar();
        const QList<chat_page::LinhaDoHistorico> mantidas = lembradas.montar(entradas, monotonico);
        const QList<chat_page::LinhaDoHistorico> frescas =
            chat_page::linhasDoHistorico(entradas, monotonicoDoFresco);
        EXPECT_EQ(lembradas.refeitas(), passo.refeitas < 0 ? frescas.size() : passo.refeitas);
        ASSERT_EQ(mantidas.size(), frescas.size());
        for (qsizetype i = 0; i < frescas.size(); ++i) {
            SCOPED_TRACE(i);
            const chat_page::LinhaDoHistorico& a = mantidas.at(i);
            const chat_page::LinhaDoHistorico& b = frescas.at(i);
            EXPECT_EQ(a.mensagem.id, b.mensagem.id);
            EXPECT_EQ(a.mensagem.text(), b.mensagem.text());
            EXPECT_EQ(a.mensagem.status, b.mensagem.status);
            EXPECT_EQ(a.mensagem.updatedAt, b.mensagem.updatedAt);
            EXPECT_EQ(a.mensagem.avaliacaoResposta(), b.mensagem.avaliacaoResposta());
            ASSERT_EQ(a.anterior.has_value(), b.anterior.has_value());
            if (a.anterior) {
                EXPECT_EQ(a.anterior->id, b.anterior->id);
                EXPECT_EQ(a.anterior->role, b.anterior->role);
                EXPECT_EQ(a.anterior->createdAt, b.anterior->createdAt);
                EXPECT_EQ(a.anterior->autorId, b.anterior->autorId);
            }
            EXPECT_EQ(a.compartilhada, b.compartilhada);
            EXPECT_EQ(a.transmitindo, b.transmitindo);
            EXPECT_EQ(a.continuacao, b.continuacao);
            EXPECT_EQ(a.fimDoGrupo, b.fimDoGrupo);
            EXPECT_EQ(a.textoDoGrupo, b.textoDoGrupo);
            EXPECT_EQ(a.iniciaBloco, b.iniciaBloco);
        }
    }
}

TEST(LinhasDoHistorico, TheAccordionsSignatureFollowsWhatItShows) {
    Message m = resposta(u"c"_s, u"r"_s, 1'000);
    AcaoDaIa::Campos edicao;
    edicao.ferramenta = u"editar_arquivo"_s;
    edicao.diferenca = u"+1"_s;
    edicao.saida = u"ok"_s;
    m.acoes = {AcaoDaIa(edicao)};
    const chat_page::LinhaDoHistorico linha{m};
    const QString antes = chat_page::sanfonaDaLinha(linha, u"c"_s, QString());
    EXPECT_EQ(chat_page::sanfonaDaLinha(linha, u"c"_s, QString()), antes);

    // A new output of the same action, a streaming row, the other theme: built again.
    edicao.saida = u"ok, duas vezes"_s;
    Message outraSaida = m;
    outraSaida.acoes = {AcaoDaIa(edicao)};
    EXPECT_NE(chat_page::sanfonaDaLinha({outraSaida}, u"c"_s, QString()), antes);
    chat_page::LinhaDoHistorico transmitindo{m};
    transmitindo.transmitindo = true;
    EXPECT_NE(chat_page::sanfonaDaLinha(transmitindo, u"c"_s, QString()), antes);
    tema::aplicar(tema::Modo::escuro, 1.0);
    EXPECT_NE(chat_page::sanfonaDaLinha(linha, u"c"_s, QString()), antes);
    tema::aplicar(tema::Modo::claro, 1.0);

    // The inputs are the row's; a project name nobody registered gives no project.
    EntradasDaSanfona e;
    EXPECT_EQ(chat_page::sanfonaDaLinha(transmitindo, u"c"_s, u"  ninguem  "_s, ServicosDoChat{}, e),
              chat_page::sanfonaDaLinha(transmitindo, u"c"_s, QString()));
    EXPECT_EQ(e.mensagemId, m.id);
    EXPECT_EQ(e.acoes.size(), 1);
    EXPECT_TRUE(e.transmitindo);
    EXPECT_FALSE(e.projeto);
    EXPECT_FALSE(e.execucao);
}

TEST_F(PaginaDoChat, TheHistoryShowsTurnsDaysAndTheCardsOfATask) {
    const Conversation c = abrir(u"dias"_s);
    const qint64 antes = QDateTime(QDate(2023, 11, 10), QTime(10, 0)).toMSecsSinceEpoch();
    const qint64 hoje = relogio::agoraMs() - 60'000;
    Message p1 = usuario(c.id, u"Crie a página inicial do site."_s, antes);
    Message r1 = resposta(c.id, u"Criei o index.html com o cabeçalho e o rodapé."_s, antes + 1000);
    AcaoDaIa::Campos plano;
    plano.ferramenta = u"plano_de_trabalho"_s;
    plano.saida = u"[x] Ler o projeto\n[>] Escrever a página\n[ ] Conferir no navegador"_s;
    AcaoDaIa::Campos edicao;
    edicao.ferramenta = u"escrever_arquivo"_s;
    edicao.rotulo = u"Escreveu index.html"_s;
    edicao.detalhe = u"index.html"_s;
    edicao.diferenca = u"+42"_s;
    r1.acoes = {AcaoDaIa(plano), AcaoDaIa(edicao)};
    r1.execucao = ExecucaoDaTarefa::fromJson(u"{\"etapa\":\"verificando\",\"pedido\":\"Crie a página\"}"_s);
    Message p2 = usuario(c.id, u"Agora mude a cor do título."_s, hoje);
    for (const Message& m : {p1, r1, p2})
        aguardar(servicos::db().upsertMessage(m));
    estado().conversaAberta().mudarMensagens(mensagensDe(c.id));
    avisarMudancaDosServicos();
    girar();

    ASSERT_TRUE(pagina->findChild<QWidget*>(u"viva-"_s + p1.id));
    EXPECT_FALSE(pagina->findChild<QWidget*>(u"turno-"_s + p1.id));
    EXPECT_TRUE(pagina->findChild<QWidget*>(u"turno-"_s + p2.id));
    const auto rotulos = [&](const Message& m) {
        QStringList r;
        for (auto* s : pagina->findChild<QWidget*>(u"viva-"_s + m.id)->findChildren<SeparadorDeDia*>())
            r << s->rotulo();
        return r;
    };
    EXPECT_EQ(rotulos(p1), QStringList{u"10 de nov"_s});
    EXPECT_TRUE(rotulos(r1).isEmpty());
    EXPECT_EQ(rotulos(p2), QStringList{u"Hoje"_s});
    QWidget* acoes = pagina->findChild<QWidget*>(u"acoes-"_s + r1.id);
    ASSERT_TRUE(acoes);
    auto* sanfona = acoes->findChild<SanfonaDeAcoes*>(u"blocos-de-execucao"_s);
    ASSERT_TRUE(sanfona);
    EXPECT_EQ(sanfona->cartoes(),
              (QStringList{u"cartao-de-plano"_s, u"cartao-de-tarefa"_s, u"cartao-de-edicoes"_s}));
    EXPECT_EQ(sanfona->findChild<CartaoDePlano*>()->contagem(), u"1/3"_s);
    EXPECT_FALSE(pagina->findChild<QWidget*>(u"acoes-"_s + p2.id));
    sanfona->findChild<CartaoDeTarefa*>(u"cartao-de-tarefa"_s)->alternar();
    girar();
    apoio::salvarCaptura(navegador.get(), u"chat_historico_claro"_s);
    const QString faixaClara = pagina->faixa()->styleSheet();
    tema::aplicar(tema::Modo::escuro, 1.0);
    girar();
    apoio::salvarCaptura(navegador.get(), u"chat_historico_escuro"_s);
    // The cards and the strip take the new theme's colours.
    // The cards built before wait for their deletion, hidden.
    CartaoDePlano* cartaoDoPlano = nullptr;
    for (auto* c : pagina->findChildren<CartaoDePlano*>())
        if (c->isVisibleTo(pagina)) cartaoDoPlano = c;
    ASSERT_TRUE(cartaoDoPlano);
    EXPECT_TRUE(cartaoDoPlano->styleSheet().contains(tema::css(tema::atual().cores().containerMaisBaixo)))
        << cartaoDoPlano->styleSheet().toStdString();
    EXPECT_NE(pagina->faixa()->styleSheet(), faixaClara);
    tema::aplicar(tema::Modo::claro, 1.0);

    // The full layout lets rows take the width; boxed keeps them within 980.
    navegador->resize(1500, 720);
    girar();
    QWidget* linhaDoP1 = pagina->findChild<QWidget*>(u"viva-"_s + p1.id);
    EXPECT_LE(linhaDoP1->findChild<MessageView*>()->width(), 980);
    apoio::preferir(u"layout_da_conversa"_s, ValorDePreferencia(u"full"_s));
    avisarMudancaDosServicos();
    girar();
    EXPECT_GT(linhaDoP1->findChild<MessageView*>()->width(), 980);
}

TEST_F(PaginaDoChat, AnAnswersTaskCardFollowsItsRecordInPlace) {
    const Conversation c = abrir(u"seguir"_s);
    const qint64 quando = relogio::agoraMs() - 60'000;
    Message p = usuario(c.id, u"Arrume o login."_s, quando);
    Message r = resposta(c.id, u"Arrumei."_s, quando + 1000);
    AcaoDaIa::Campos edicao;
    edicao.ferramenta = u"editar_arquivo"_s;
    edicao.rotulo = u"Editou login.c"_s;
    edicao.detalhe = u"login.c"_s;
    edicao.diferenca = u"+3 -1"_s;
    r.acoes = {AcaoDaIa(edicao)};
    const auto mostrar = [&](const char* etapa) {
        r.execucao = ExecucaoDaTarefa::fromJson(u"{\"etapa\":\""_s + QString::fromLatin1(etapa) +
                                                u"\",\"pedido\":\"Arrume o login\"}"_s);
        for (const Message& m : {p, r})
            aguardar(servicos::db().upsertMessage(m));
        estado().conversaAberta().mudarMensagens(mensagensDe(c.id));
        avisarMudancaDosServicos();
        girar();
    };
    mostrar("concluida");
    QPointer<CartaoDeTarefa> cartao;
    for (CartaoDeTarefa* k : pagina->findChildren<CartaoDeTarefa*>())
        if (k->isVisibleTo(pagina)) cartao = k;
    ASSERT_TRUE(cartao);
    EXPECT_EQ(cartao->titulo(), u"Tarefa concluída e verificada"_s);
    ASSERT_TRUE(pagina->findChild<CartaoDeEdicoes*>());
    EXPECT_EQ(pagina->findChild<CartaoDeEdicoes*>()->cabecalho()->titulo(), u"Editou 1 arquivo"_s);
    // The record changes: the same card shows the failure, never the green check of before.
    mostrar("falhou");
    ASSERT_TRUE(cartao);
    EXPECT_TRUE(cartao->isVisibleTo(pagina));
    EXPECT_EQ(cartao->titulo(), u"A tarefa falhou"_s);
    EXPECT_EQ(cartao->iconeDoCabecalho(), u"falha"_s);
}

TEST_F(PaginaDoChat, MessageActionsQuoteDeleteRegenerateAndEdit) {
    const Conversation c = abrir(u"acoes"_s);
    const qint64 t0 = app_state::nowMs();
    const Message pergunta = usuario(c.id, u"Qual a capital?"_s, t0);
    const Message r = resposta(c.id, u"linha 1\nlinha 2"_s, t0 + 1);
    aguardar(servicos::db().upsertMessage(pergunta));
    aguardar(servicos::db().upsertMessage(r));
    estado().conversaAberta().mudarMensagens(mensagensDe(c.id));
    avisarMudancaDosServicos();
    girar();
    // Counted from here: what the case did before may already have raised the revision.
    const int revisao = AppState::instance().revisaoDasFixadas().valor();

    // Quoting keeps what was typed, a blank line between, the caret at the end.
    digitar(u"word"_s);
    aguardar(pagina->messageActionParaTeste(r, u"citar"_s));
    EXPECT_EQ(composto(), u"word\n\n> linha 1\n> linha 2\n\n"_s);
    EXPECT_EQ(pagina->compositor()->entrada()->textCursor().position(), composto().size());
    EXPECT_TRUE(pagina->compositor()->entrada()->hasFocus());
    // A message of a conversation that is not open does nothing.
    Message alheia = r;
    alheia.conversationId = u"outra"_s;
    aguardar(pagina->messageActionParaTeste(alheia, u"citar"_s));
    aguardar(pagina->messageActionParaTeste(alheia, u"delete"_s));
    EXPECT_EQ(composto(), u"word\n\n> linha 1\n> linha 2\n\n"_s);
    EXPECT_EQ(mensagensDe(c.id).size(), 2);

    // Regenerating runs the answer again and leaves the pinned views alone.
    aguardar(pagina->messageActionParaTeste(r, u"regenerate"_s));
    ate([&] {
        return !estado().sessoesDoTurno().conversaOcupada(c.id) &&
               estado().motor().finalizacoesPendentes().empty();
    });
    ASSERT_TRUE(assistente(c.id));
    EXPECT_EQ(assistente(c.id)->text(), u"feito"_s);
    EXPECT_EQ(AppState::instance().revisaoDasFixadas().valor(), revisao);

    // Deleting raises the pinned views' revision.
    const Message nova = *assistente(c.id);
    aguardar(pagina->messageActionParaTeste(nova, u"delete"_s));
    EXPECT_FALSE(assistente(c.id));
    EXPECT_EQ(AppState::instance().revisaoDasFixadas().valor(), revisao + 1);

    // Editing: the dialog opens with the text; only blanks change nothing.
    const auto editar = [&](const QString& texto, const std::function<void()>& antes = {}) {
        assincrono::soltar(pagina->messageActionParaTeste(pergunta, u"edit"_s), u"[teste] "_s);
        ate([&] { return largura::painelAberto(pagina) != nullptr; });
        auto* campo = largura::painelAberto(pagina)->findChild<QPlainTextEdit*>(u"campo"_s);
        EXPECT_EQ(campo->toPlainText(), u"Qual a capital?"_s);
        if (antes) antes();
        campo->setPlainText(texto);
        largura::painelAberto(pagina)->findChild<QPushButton*>(u"ok"_s)->click();
        girar();
    };
    editar(u"   "_s);
    EXPECT_EQ(doUsuario(c.id).first().text(), u"Qual a capital?"_s);
    EXPECT_EQ(AppState::instance().revisaoDasFixadas().valor(), revisao + 1);
    // Confirmed after the person moved to another conversation: dropped.
    editar(u"Qual a capital da França?"_s, [&] { abrir(u"outra"_s); });
    EXPECT_EQ(doUsuario(c.id).first().text(), u"Qual a capital?"_s);
    EXPECT_EQ(AppState::instance().revisaoDasFixadas().valor(), revisao + 1);
    // Confirmed in place: edited, sent again, the revision raised.
    estado().conversaAberta().mudarAtual(c);
    estado().conversaAberta().mudarMensagens(mensagensDe(c.id));
    avisarMudancaDosServicos();
    girar();
    editar(u"Qual a capital da França?"_s);
    ate([&] { return AppState::instance().revisaoDasFixadas().valor() == revisao + 2; });
    ate([&] {
        return !estado().sessoesDoTurno().conversaOcupada(c.id) &&
               estado().motor().finalizacoesPendentes().empty();
    });
    EXPECT_EQ(doUsuario(c.id).first().text(), u"Qual a capital da França?"_s);
}

// An answer the application closed in the middle of, followed by a later exchange: its own
// "Regenerar resposta" asks it again, not the last answer, once the person accepts that
// what came after it goes.
TEST_F(PaginaDoChat, AnAnswerCutByACrashBeforeALaterOneIsTheOneRegenerated) {
    const Conversation c = abrir(u"cortada"_s);
    const qint64 t0 = app_state::nowMs();
    const Message pergunta = usuario(c.id, u"Conte a história do farol"_s, t0);
    Message cortada =
        resposta(c.id, u"Era uma vez um farol"_s, t0 + 1, u"modelo-a"_s, models::statusStreaming);
    retomada_duravel::prepararInterrupcao(cortada, t0 + 2);
    ASSERT_EQ(cortada.status, QString::fromLatin1(models::statusBloqueada));
    const QList<Message> depois{usuario(c.id, u"E o mar?"_s, t0 + 3),
                                resposta(c.id, u"O mar é calmo."_s, t0 + 4)};
    for (const Message& m : QList<Message>{pergunta, cortada} + depois)
        aguardar(servicos::db().upsertMessage(m));
    estado().conversaAberta().mudarMensagens(mensagensDe(c.id));
    avisarMudancaDosServicos();
    ate([&] { return linha(cortada.id) && linha(depois[1].id); });
    auto* botao = linha(cortada.id)->findChild<QPushButton*>(u"regenerar-interrompida"_s);
    ASSERT_TRUE(botao);
    EXPECT_FALSE(linha(depois[1].id)->findChild<QPushButton*>(u"regenerar-interrompida"_s));

    const auto pedir = [&] {
        botao = linha(cortada.id)->findChild<QPushButton*>(u"regenerar-interrompida"_s);
        ASSERT_TRUE(botao);
        botao->click();
        ate([&] { return largura::painelAberto(pagina) != nullptr; });
        EXPECT_EQ(largura::painelAberto(pagina)->findChild<QLabel*>(u"conteudo"_s)->text(),
                  u"As mensagens que vieram depois dela saem da conversa e não voltam."_s);
    };
    // Cancelled: nothing changes.
    pedir();
    capturar(u"chat_regenerar_interrompida"_s);
    largura::painelAberto(pagina)->findChild<QPushButton*>(u"cancelar"_s)->click();
    ate([&] { return largura::painelAberto(pagina) == nullptr; });
    girar();
    EXPECT_EQ(mensagensDe(c.id).size(), 4);
    EXPECT_TRUE(transporte->modelos.isEmpty());

    pedir();
    largura::painelAberto(pagina)->findChild<QPushButton*>(u"ok"_s)->click();
    ate([&] { return !transporte->modelos.isEmpty(); });
    ate([&] {
        return !estado().sessoesDoTurno().conversaOcupada(c.id) &&
               estado().motor().finalizacoesPendentes().empty();
    });
    const QList<Message> agora = mensagensDe(c.id);
    ASSERT_EQ(agora.size(), 2);
    EXPECT_EQ(agora[0].id, pergunta.id);
    EXPECT_EQ(agora[1].role, u"assistant"_s);
    EXPECT_EQ(agora[1].text(), u"feito"_s);
    EXPECT_EQ(transporte->modelos.size(), 1);
}

TEST_F(PaginaDoChat, TheUnavailableNoticeAndTheInvitations) {
    // No provider: the notice says so and its action opens the settings (plain chat was
    // chosen on the empty screen, so the composer area shows).
    estado().ajustes().marcarModoEscolhido(QString());
    estado().provedores().definirProvedores({});
    avisarMudancaDosServicos();
    girar();
    ChatIndisponivel* aviso = pagina->indisponivel();
    ASSERT_TRUE(aviso->isVisible());
    EXPECT_TRUE(aviso->objectName().startsWith(u"chat-indisponivel-Nenhum modelo configurado."_s));
    auto* cartao = aviso->findChild<EstadoDaSuperficie*>();
    ASSERT_TRUE(cartao && cartao->botao());
    EXPECT_EQ(cartao->campos().tom, TomDaSuperficie::erro);
    EXPECT_EQ(cartao->botao()->text(), u"Configurar"_s);
    apoio::salvarCaptura(navegador.get(), u"chat_indisponivel_claro"_s);
    cartao->botao()->click();
    girar();
    // Wide: beside the rail, in the layout.
    ASSERT_TRUE(pagina->palco()->area());
    auto* ajustes = pagina->palco()->area()->findChild<SettingsPage*>();
    ASSERT_TRUE(ajustes);
    EXPECT_EQ(ajustes->secao(), u"conta"_s);
    servicos_ui::telasNoLayout().fechar();
    girar();

    // With a provider the notice goes away.
    estado().provedores().definirProvedores({perfil(u"p1"_s)});
    const Conversation c = abrir(u"convites"_s);
    EXPECT_FALSE(pagina->indisponivel()->isVisible());
    EXPECT_EQ(pagina->indisponivel()->objectName(), u"chat-disponivel"_s);

    // Three invitations of this conversation; another conversation's never show.
    for (int i = 1; i <= 3; ++i)
        servicos::sugestoesDeChat().registrar(
            SugestaoDeChat{u"s"_s + QString::number(i), c.id, u"Tema "_s + QString::number(i),
                           u"Explique o tema "_s + QString::number(i),
                           i == 1 ? u"Vale um chat à parte."_s : QString(), i == 2 ? u"site"_s : QString()});
    servicos::sugestoesDeChat().registrar(SugestaoDeChat{u"x"_s, u"outra"_s, u"Outra"_s, u"p"_s, {}, {}});
    girar();
    EXPECT_EQ(pagina->convites()->quantos(), 3);
    apoio::salvarCaptura(navegador.get(), u"chat_convites_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    avisarMudancaDosServicos();
    girar();
    apoio::salvarCaptura(navegador.get(), u"chat_convites_escuro"_s);
    tema::aplicar(tema::Modo::claro, 1.0);
    // Dismissing one removes it everywhere.
    pagina->convites()
        ->findChild<QWidget*>(u"convite-s2"_s)
        ->findChild<QToolButton*>(u"dispensar"_s)
        ->click();
    girar();
    EXPECT_EQ(pagina->convites()->quantos(), 2);

    // Opening one makes a new chat with the prompt waiting, unsent.
    QWidget* primeiro = pagina->convites()->findChild<QWidget*>(u"convite-s1"_s);
    ASSERT_TRUE(primeiro);
    QTest::mouseClick(primeiro, Qt::LeftButton, {}, QPoint(20, primeiro->height() - 8));
    ate([&] { return composto() == u"Explique o tema 1"_s; });
    girar();
    ASSERT_NE(estado().conversaAberta().atual()->id, c.id);
    EXPECT_EQ(estado().conversaAberta().atual()->title, u"Tema 1"_s);
    EXPECT_EQ(composto(), u"Explique o tema 1"_s);
    EXPECT_TRUE(doUsuario(estado().conversaAberta().atual()->id).isEmpty());
    EXPECT_EQ(servicos::sugestoesDeChat().de(c.id).size(), 1);
}

TEST_F(PaginaDoChat, TheEmptyScreenAsksTheModeBeforeTheComposerAndItsChipsFillIt) {
    estado().conversaAberta().fechar();
    estado().conversaAberta().mudarMensagens(QList<Message>{});
    estado().ajustes().esquecerModoEscolhido(QString());
    avisarMudancaDosServicos();
    girar();
    ASSERT_TRUE(pagina->telaVazia()->isVisible());
    EXPECT_FALSE(pagina->compositor()->entrada()->isVisible());
    ASSERT_TRUE(pagina->telaVazia()->bifurcacao());

    pagina->telaVazia()->bifurcacao()->escolhas().first()->tocar();
    ate([] { return !estado().ajustes().precisaEscolherModo(); });
    girar();
    EXPECT_TRUE(pagina->compositor()->entrada()->isVisible());
    TagSugerida* explicar = nullptr;
    for (TagSugerida* t : pagina->telaVazia()->findChildren<TagSugerida*>())
        if (t->accessibleName() == u"Explicar um assunto"_s) explicar = t;
    ASSERT_TRUE(explicar);
    digitar(u"rascunho antigo"_s);
    QTest::mouseClick(explicar, Qt::LeftButton);
    // The chip's prompt replaces the draft and waits, unsent.
    EXPECT_EQ(composto(), u"Me explique de um jeito claro e no meu nível: "_s);
    EXPECT_EQ(pagina->compositor()->entrada()->textCursor().position(), composto().size());
    EXPECT_FALSE(estado().conversaAberta().atual().has_value());
}

TEST_F(PaginaDoChat, TheGoalChipOpensTheBenchTasksPanelOnItsLongTab) {
    objetosDaRaiz().definirVisibilidadeDasTarefas([](const QString&) { return true; });
    abrir(u"c"_s);
    MissaoLonga m;
    m.conversaId = u"c"_s;
    m.pedido = u"Migrar a API"_s;
    m.iniciadaEm = relogio::agoraMs();
    servicos::missoesLongas().definirParaTeste({m});
    girar();
    // The tasks panel is already open on another tab.
    servicos_ui::areaTrabalho().abrirPainelEm(Painel::tarefas);
    girar();
    auto* painel = pagina->findChild<TarefasPainel*>();
    ASSERT_TRUE(painel);
    EXPECT_EQ(painel->abaAtual(), u"agora"_s);
    auto* chip = pagina->findChild<ObjetivoDaConversa*>();
    ASSERT_TRUE(chip);
    ASSERT_TRUE(chip->isVisible());
    QTest::mouseClick(chip, Qt::LeftButton);
    girar();
    EXPECT_EQ(painel->abaAtual(), u"longa"_s);
    EXPECT_TRUE(servicos_ui::areaTrabalho().painelAberto());
    apoio::refazerAreaTrabalho();
}

namespace {

// The paint events each widget received while counting, with the region of each.
class PinturasPorWidget : public QObject {
public:
    bool contando = false;
    QHash<QWidget*, QList<QRegion>> regioes;
    int quantasEm(const QWidget* raiz) const {
        int n = 0;
        for (auto it = regioes.cbegin(); it != regioes.cend(); ++it)
            if (it.key() == raiz || raiz->isAncestorOf(it.key())) n += int(it.value().size());
        return n;
    }

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override {
        if (contando && evento->type() == QEvent::Paint && alvo->isWidgetType())
            regioes[static_cast<QWidget*>(alvo)] << static_cast<QPaintEvent*>(evento)->region();
        return false;
    }
};

} // namespace

TEST_F(PaginaDoChat, WhileAnAnswerStreamsTheComposerIsNotRepaintedAndTheDrawerOnlyUnderItsSpinner) {
    // The reveal runs as on a person's screen, on the test's clock.
    servicos::movimentoReduzido().definir(false);
    apoio::ServidorSimulado provedor;
    usarOProvedor(provedor);
    QStringList partes;
    for (int i = 0; i < 4; ++i)
        partes
            << u"Parte %1 de uma resposta que chega aos poucos, frase por frase, enquanto o resto da tela fica parado. "_s
                   .arg(i + 1)
                   .repeated(3);
    const QList<std::shared_ptr<apoio::Comporta>> comportas = perguntarEmPartes(provedor, partes);
    QString respostaId;
    ASSERT_TRUE(apoio::girarAte([&] {
        relogio::RelogioManual::atual()->avancar(10);
        const std::optional<QString> aberta = estado().conversaAberta().idAberto();
        const std::optional<Message> viva =
            aberta ? estado().sessoesDoTurno().mensagemViva(*aberta) : std::nullopt;
        if (viva) respostaId = viva->id;
        return !respostaId.isEmpty() && textoDaLinha(respostaId).contains(u"Parte 1"_s);
    }));
    // No caret blinks in the composer while the answer is read.
    pagina->compositor()->entrada()->clearFocus();
    auto* gaveta = navegador->findChild<ConversationDrawer*>();
    ASSERT_NE(gaveta, nullptr);
    ASSERT_TRUE(gaveta->isVisible());
    girar();

    PinturasPorWidget pinturas;
    qApp->installEventFilter(&pinturas);
    pinturas.contando = true;
    for (qsizetype i = 0; i + 1 < comportas.size(); ++i) {
        comportas.at(i)->abrir();
        // A second of the clock after each piece, a frame at a time.
        for (int passo = 0; passo < 60; ++passo) {
            relogio::RelogioManual::atual()->avancar(16);
            QCoreApplication::processEvents();
        }
    }
    pinturas.contando = false;
    qApp->removeEventFilter(&pinturas);

    ASSERT_TRUE(linha(respostaId)->property("transmitindo").toBool()) << "measured while it streamed";
    EXPECT_GT(pinturas.quantasEm(linha(respostaId)), 20) << "the answer itself was drawn as it grew";
    EXPECT_EQ(pinturas.quantasEm(pagina->compositor()), 0);
    // The drawer paints only where a spinner turns: the streaming conversation's row.
    QList<MarcaDeStatus*> giradores;
    for (MarcaDeStatus* m : gaveta->findChildren<MarcaDeStatus*>())
        if (m->giro() && m->isVisible()) giradores << m;
    ASSERT_FALSE(giradores.isEmpty());
    EXPECT_GT(pinturas.quantasEm(giradores.first()), 5) << "the spinner turned";
    for (auto it = pinturas.regioes.cbegin(); it != pinturas.regioes.cend(); ++it) {
        if (!gaveta->isAncestorOf(it.key()) && it.key() != gaveta) continue;
        QRegion giros;
        for (MarcaDeStatus* m : std::as_const(giradores))
            giros += QRect(m->mapTo(it.key()->window(), QPoint()), m->size()).adjusted(-2, -2, 2, 2);
        const QPoint origem = it.key()->mapTo(it.key()->window(), QPoint());
        for (const QRegion& r : it.value())
            EXPECT_TRUE((r.translated(origem) - giros).isEmpty())
                << it.key()->metaObject()->className() << " " << it.key()->objectName().toStdString()
                << " painted " << r.boundingRect().x() << "," << r.boundingRect().y() << " "
                << r.boundingRect().width() << "x" << r.boundingRect().height();
    }

    comportas.last()->abrir();
    const QString conversaId = *estado().conversaAberta().idAberto();
    ate([&] {
        relogio::RelogioManual::atual()->avancar(20);
        return !estado().sessoesDoTurno().conversaOcupada(conversaId) && linha(respostaId) &&
               !linha(respostaId)->property("transmitindo").toBool();
    });
}

namespace {

// Style changes (a sheet set or a widget polished again) of the widgets inside a root.
class EstilosPorWidget : public QObject {
public:
    QPointer<QWidget> raiz;
    QStringList mudaram;

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override {
        if (evento->type() == QEvent::StyleChange && raiz && alvo->isWidgetType() &&
            (alvo == raiz || raiz->isAncestorOf(static_cast<QWidget*>(alvo))))
            mudaram << QString::fromLatin1(alvo->metaObject()->className()) + u' ' + alvo->objectName();
        return false;
    }
};

} // namespace

TEST_F(PaginaDoChat, ASendBuildsNeitherTheEmptyScreenItHidesNorTheComposersLookAgain) {
    apoio::ServidorSimulado provedor;
    usarOProvedor(provedor);
    apoio::Roteiro fala = apoio::Roteiro::eventos(
        {pedacoDeTexto("Primeira parte. "), pedacoDeTexto("Segunda parte."), kFimDaResposta, "[DONE]"});
    auto comporta = std::make_shared<apoio::Comporta>();
    fala.pedacos[1].comporta = comporta;
    const apoio::Roteiro resumo =
        apoio::Roteiro::eventos({pedacoDeTexto("• Partes"), kFimDaResposta, "[DONE]"});
    responder(provedor, fala, resumo);
    TelaVazia* vazia = pagina->telaVazia();
    ASSERT_TRUE(vazia->isVisible());
    const int construidaAntes = vazia->reconstrucoes();
    const auto mostra = [vazia] {
        QStringList r{QString::number(vazia->bifurcacao() != nullptr)};
        for (const TagSugerida* t : vazia->findChildren<TagSugerida*>())
            r << t->accessibleName();
        return r;
    };
    const QStringList mostradaAntes = mostra();
    FaixaDeTrabalhoView* faixa = pagina->findChild<ChipsDeContexto*>()->faixa();
    ASSERT_TRUE(faixa);
    const int faixaAntes = faixa->montagens();
    const QString etapaAntes = faixa->faixa().rotuloDaEtapa;
    EstilosPorWidget estilos;
    estilos.raiz = pagina->compositor();
    digitar(u"Conte em partes."_s);
    girar();
    qApp->installEventFilter(&estilos);

    teclar(Qt::Key_Return);
    QString respostaId;
    ate([&] {
        relogio::RelogioManual::atual()->avancar(10);
        const std::optional<QString> aberta = estado().conversaAberta().idAberto();
        const std::optional<Message> viva =
            aberta ? estado().sessoesDoTurno().mensagemViva(*aberta) : std::nullopt;
        if (viva) respostaId = viva->id;
        return !respostaId.isEmpty() && textoDaLinha(respostaId).contains(u"Primeira parte"_s);
    });
    EXPECT_FALSE(vazia->isVisible());
    // The send's changes reach the empty screen while it is still shown (the conversation it
    // creates, then its first message), but it shows the same and is going away.
    EXPECT_EQ(vazia->reconstrucoes(), construidaAntes);
    // The strip was built for each change of what it shows: the new conversation's step, then
    // the answer's.
    EXPECT_EQ(etapaAntes, QString());
    EXPECT_EQ(faixa->faixa().rotuloDaEtapa, u"Respondendo"_s);
    EXPECT_EQ(faixa->montagens() - faixaAntes, 2);
    comporta->abrir();
    const QString conversaId = *estado().conversaAberta().idAberto();
    ate([&] {
        relogio::RelogioManual::atual()->avancar(20);
        return !estado().sessoesDoTurno().conversaOcupada(conversaId) &&
               textoDaLinha(respostaId).contains(u"Segunda"_s);
    });
    girar();
    qApp->removeEventFilter(&estilos);
    EXPECT_EQ(vazia->reconstrucoes(), construidaAntes);
    // Once more when the answer is done, and not on each of the many changes in between.
    EXPECT_EQ(faixa->faixa().rotuloDaEtapa, u"Pronto"_s);
    EXPECT_EQ(faixa->montagens() - faixaAntes, 3);
    // The footer was brought up to date many times (generating, then not); every sheet it
    // set was the one it already had.
    EXPECT_EQ(estilos.mudaram, QStringList());

    // Back to no conversation, the screen shows again what it showed: nothing changed for it
    // while it was away, so it is not built again.
    estado().conversaAberta().fechar();
    estado().conversaAberta().mudarMensagens(QList<Message>{});
    avisarMudancaDosServicos();
    girar();
    ASSERT_TRUE(vazia->isVisible());
    EXPECT_EQ(vazia->reconstrucoes(), construidaAntes);
    EXPECT_EQ(mostra(), mostradaAntes);
    // Hidden, a change of its look waits for the screen to show; shown, one builds it at once.
    pagina->hide();
    tema::aplicar(tema::Modo::escuro, 1.0);
    girar();
    EXPECT_EQ(vazia->reconstrucoes(), construidaAntes);
    pagina->show();
    girar();
    EXPECT_EQ(vazia->reconstrucoes(), construidaAntes + 1);
    tema::aplicar(tema::Modo::claro, 1.0);
    girar();
    EXPECT_EQ(vazia->reconstrucoes(), construidaAntes + 2);
    EXPECT_EQ(mostra(), mostradaAntes);
    avisarMudancaDosServicos();
    girar();
    EXPECT_EQ(vazia->reconstrucoes(), construidaAntes + 2);
}

namespace {

// Every height one widget is given, in order.
class AlturasDoWidget : public QObject {
public:
    QList<int> alturas;

protected:
    bool eventFilter(QObject*, QEvent* evento) override {
        if (evento->type() == QEvent::Resize) {
            const auto* r = static_cast<QResizeEvent*>(evento);
            if (r->size().height() != r->oldSize().height()) alturas << r->size().height();
        }
        return false;
    }
};

} // namespace

// In an open chat the strip over the composer shows its stage before, while and after the
// answer. Another stage of the same kind is drawn at the height the strip has, not given a
// new one for a moment: that would lay the whole page out again, at the send and at the end.
TEST_F(PaginaDoChat, TheStripKeepsItsHeightFromTheSendToTheEnd) {
    apoio::ServidorSimulado provedor;
    usarOProvedor(provedor);
    apoio::Roteiro fala = apoio::Roteiro::eventos(
        {pedacoDeTexto("Primeira parte. "), pedacoDeTexto("Segunda parte."), kFimDaResposta, "[DONE]"});
    auto comporta = std::make_shared<apoio::Comporta>();
    fala.pedacos[1].comporta = comporta;
    provedor.roteirizar("POST", u"/v1/chat/completions"_s, fala);
    abrir(u"c-faixa"_s);
    girar();
    FaixaDeTrabalhoView* faixa = pagina->faixa();
    ASSERT_TRUE(faixa && faixa->isVisible());
    const QString etapaAntes = faixa->faixa().rotuloDaEtapa;
    const int altura = faixa->height();
    ASSERT_GT(altura, 0);
    AlturasDoWidget alturas;
    faixa->installEventFilter(&alturas);
    AlturasDoWidget alturasDaFaixaToda;
    auto* chips = pagina->findChild<ChipsDeContexto*>();
    ASSERT_TRUE(chips);
    chips->installEventFilter(&alturasDaFaixaToda);

    digitar(u"Conte em partes."_s);
    teclar(Qt::Key_Return);
    QString respostaId;
    ate([&] {
        relogio::RelogioManual::atual()->avancar(10);
        const std::optional<Message> viva = estado().sessoesDoTurno().mensagemViva(u"c-faixa"_s);
        if (viva) respostaId = viva->id;
        return !respostaId.isEmpty() && textoDaLinha(respostaId).contains(u"Primeira parte"_s);
    });
    girar();
    EXPECT_TRUE(faixa->faixa().etapaEmCurso);
    EXPECT_NE(faixa->faixa().rotuloDaEtapa, etapaAntes);
    EXPECT_EQ(alturas.alturas, QList<int>());

    comporta->abrir();
    ate([&] {
        relogio::RelogioManual::atual()->avancar(20);
        return !estado().sessoesDoTurno().conversaOcupada(u"c-faixa"_s) &&
               textoDaLinha(respostaId).contains(u"Segunda"_s);
    });
    girar();
    faixa->removeEventFilter(&alturas);
    chips->removeEventFilter(&alturasDaFaixaToda);
    EXPECT_FALSE(faixa->faixa().etapaEmCurso);
    EXPECT_EQ(alturas.alturas, QList<int>());
    EXPECT_EQ(alturasDaFaixaToda.alturas, QList<int>());
    EXPECT_EQ(faixa->height(), altura);
}

TEST_F(PaginaDoChat, ATurningSpinnerPaintsItselfAndNoWidgetUnderIt) {
    // The reveal runs as on a person's screen, on the test's clock.
    servicos::movimentoReduzido().definir(false);
    apoio::ServidorSimulado provedor;
    usarOProvedor(provedor);
    apoio::Roteiro fala = apoio::Roteiro::eventos(
        {pedacoDeTexto("Uma resposta que espera. "), pedacoDeTexto("E termina."), kFimDaResposta, "[DONE]"});
    auto comporta = std::make_shared<apoio::Comporta>();
    fala.pedacos[1].comporta = comporta;
    const apoio::Roteiro resumo =
        apoio::Roteiro::eventos({pedacoDeTexto("• Espera"), kFimDaResposta, "[DONE]"});
    responder(provedor, fala, resumo);
    digitar(u"Espere comigo."_s);
    teclar(Qt::Key_Return);
    QString respostaId;
    ate([&] {
        relogio::RelogioManual::atual()->avancar(10);
        const std::optional<QString> aberta = estado().conversaAberta().idAberto();
        const std::optional<Message> viva =
            aberta ? estado().sessoesDoTurno().mensagemViva(*aberta) : std::nullopt;
        if (viva) respostaId = viva->id;
        return !respostaId.isEmpty() && textoDaLinha(respostaId).contains(u"espera"_s);
    });
    pagina->compositor()->entrada()->clearFocus();
    // Everything the first words changed is drawn before counting.
    for (int passo = 0; passo < 40; ++passo) {
        relogio::RelogioManual::atual()->avancar(16);
        QCoreApplication::processEvents();
    }
    auto* gaveta = navegador->findChild<ConversationDrawer*>();
    ASSERT_TRUE(gaveta && gaveta->isVisible());
    MarcaDeStatus* marca = nullptr;
    for (MarcaDeStatus* m : gaveta->findChildren<MarcaDeStatus*>())
        if (m->giro() && m->isVisible()) marca = m;
    ASSERT_TRUE(marca) << "the streaming conversation's row shows a spinner";
    auto* etapa = pagina->findChild<PastilhaDaFaixa*>(u"pastilha-etapa"_s);
    ASSERT_TRUE(etapa && etapa->isVisible() && etapa->campos().carregando);
    auto* faixa = pagina->findChild<FaixaDeTrabalhoView*>();
    ASSERT_TRUE(faixa);

    PinturasPorWidget pinturas;
    qApp->installEventFilter(&pinturas);
    pinturas.contando = true;
    // Two seconds of the clock with nothing new to read: only the spinners turn.
    for (int passo = 0; passo < 120; ++passo) {
        relogio::RelogioManual::atual()->avancar(16);
        QCoreApplication::processEvents();
    }
    pinturas.contando = false;
    qApp->removeEventFilter(&pinturas);

    EXPECT_GT(pinturas.regioes.value(marca).size(), 10) << "the status mark turned";
    EXPECT_GT(pinturas.regioes.value(etapa).size(), 10) << "the step's spinner turned";
    // Under the mark the drawer paints what lies below it, and nothing above the drawer
    // paints there: the page and the window. Over the step's pill, the strip paints what lies
    // under the spinner and nothing above the strip paints at all.
    const auto naJanela = [](const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint()), w->size()); };
    for (auto it = pinturas.regioes.cbegin(); it != pinturas.regioes.cend(); ++it) {
        QWidget* w = it.key();
        const QPoint origem = w->mapTo(w->window(), QPoint());
        for (const QRegion& r : it.value()) {
            const QRegion naTela = r.translated(origem);
            if (w != gaveta && w->isAncestorOf(gaveta))
                EXPECT_FALSE(naTela.intersects(naJanela(marca)))
                    << w->metaObject()->className() << " " << w->objectName().toStdString() << " painted "
                    << r.boundingRect().x() << "," << r.boundingRect().y() << " " << r.boundingRect().width()
                    << "x" << r.boundingRect().height();
            if (w != faixa && w->isAncestorOf(faixa))
                EXPECT_FALSE(naTela.intersects(naJanela(etapa)))
                    << w->metaObject()->className() << " " << w->objectName().toStdString() << " painted "
                    << r.boundingRect().x() << "," << r.boundingRect().y() << " " << r.boundingRect().width()
                    << "x" << r.boundingRect().height();
        }
    }
    EXPECT_EQ(pinturas.quantasEm(pagina->compositor()), 0);

    comporta->abrir();
    const QString conversaId = *estado().conversaAberta().idAberto();
    ate([&] {
        relogio::RelogioManual::atual()->avancar(20);
        return !estado().sessoesDoTurno().conversaOcupada(conversaId) && linha(respostaId) &&
               !linha(respostaId)->property("transmitindo").toBool();
    });
}

// At the default window size and a wide one, a code chat with its tasks panel open keeps the chat
// whole: the panel lies over it or sits beside it, and the composer's send button is never cut.
TEST_F(PaginaDoChat, ASidePanelNeverCrushesTheChat) {
    Projeto local;
    local.nome = u"app"_s;
    local.caminho = pasta.path();
    servicos::projetos().registrar(local);
    Conversation c = nova(u"painel"_s);
    c.codigo = true;
    c.projeto = u"app"_s;
    aguardar(servicos::db().upsertConversation(c));
    const qint64 t0 = app_state::nowMs() - 60'000;
    aguardar(servicos::db().upsertMessage(usuario(c.id, u"Rode os testes e conserte o que falhar."_s, t0)));
    aguardar(servicos::db().upsertMessage(
        resposta(c.id, u"Os testes passaram: 42 casos, nenhum falhou."_s, t0 + 1)));
    estado().ajustes().marcarModoEscolhido(c.id);
    estado().conversaAberta().mudarAtual(c);
    estado().conversaAberta().mudarMensagens(mensagensDe(c.id));
    avisarMudancaDosServicos();
    girar();
    servicos_ui::areaTrabalho().mostrarPainelEm(Painel::tarefas);
    girar();
    for (const QSize tamanho : {QSize(1100, 720), QSize(1400, 900)}) {
        SCOPED_TRACE(tamanho.width());
        navegador->resize(tamanho);
        girar();
        auto* bancada = pagina->findChild<Bancada*>();
        ASSERT_TRUE(bancada);
        ASSERT_TRUE(bancada->painel()->isVisible());
        EXPECT_FALSE(bancada->painelSobreposto()) << "both sizes leave room for the panel beside the chat";
        const int chat = bancada->painelSobreposto() ? bancada->width() : bancada->conteudo()->width();
        EXPECT_GE(chat, std::min(bancada->width(), Bancada::kLarguraMinimaDoChat));
        QWidget* enviar = nullptr;
        for (QWidget* w : pagina->findChildren<QWidget*>(u"enviar"_s))
            if (w->isVisible()) enviar = w;
        if (!enviar) capturar(u"chat_painel_sem_enviar"_s);
        ASSERT_TRUE(enviar);
        const QRect naBancada(enviar->mapTo(bancada, QPoint()), enviar->size());
        EXPECT_TRUE(bancada->rect().contains(naBancada)) << "the send button is cut";
        if (!bancada->painelSobreposto())
            EXPECT_LE(naBancada.right(), bancada->painel()->geometry().left())
                << "the panel covers the send button";
        capturar(u"chat_painel_%1x%2"_s.arg(tamanho.width()).arg(tamanho.height()));
    }
}

// One's own message in a shared chat: the room's read marks alone, without any change of the
// message, move its tick on the open page.
TEST_F(PaginaDoChat, TheTickOfOnesOwnSharedMessageFollowsTheRoomsReadMarks) {
    // The engine the page was made with: the case's fresh root made it afresh.
    ChatCompartilhado& chat = servicos::chatCompartilhado();
    abrir(u"sala_r1"_s);
    Message minha = usuario(u"sala_r1"_s, u"Pode ser azul?"_s, 1'000);
    minha.definirAutor(
        Json{{"id", json::utf8(estado().sessaoDaConta().idDaConta())}, {"sid", "s1"}, {"ordem", 3}});
    aguardar(servicos::db().upsertMessage(minha));
    abrir(u"sala_r1"_s);
    const Json pessoas = Json::array({Json{{"id", "bia"}}, Json{{"id", "ia"}}});
    const auto tique = [&] {
        for (const char* nome : {"enviando", "enviado", "entregue", "lida", "falhou"})
            if (pagina->findChild<QLabel*>(u"tique-"_s + QString::fromLatin1(nome)))
                return QString::fromLatin1(nome);
        return QString();
    };
    struct Passo {
        const char* caso;
        Json leituras;
        const char* tique;
    };
    const Passo passos[] = {
        {"nobody got it yet", Json::object(), "enviado"},
        {"Bia's desktop received it", Json{{"bia", {{"entregue", 3}}}}, "entregue"},
        {"Bia saw it", Json{{"bia", {{"vista", 3}, {"entregue", 3}}}}, "lida"},
    };
    for (const Passo& p : passos) {
        aguardar(chat.aplicar(u"r1"_s, Json{{"sala", {{"pessoas", pessoas}}}, {"leituras", p.leituras}}));
        EXPECT_TRUE(apoio::girarAte([&] { return tique() == QString::fromLatin1(p.tique); }, 3'000))
            << p.caso << ": " << tique().toStdString();
    }
    partes_da_raiz::refazerChatCompartilhado();
}
