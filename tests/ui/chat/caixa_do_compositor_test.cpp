/*
 * Drives a chat composer and the prompt state behind it for a conversation that is not the open
 * one. The fixture owns the text controller and the attachment preparation, packs them with
 * logging callbacks into an inputs struct, and a test changes the composer by passing a fresh
 * struct to definir. Results are read after girar has let pending events run: the log of
 * callbacks, what is visible, geometry, and the keys of cached icons. The tests of picking and
 * sending files skip the widget and await the coroutines of an EstadoDoCompositor, whose owner
 * callbacks they supply themselves.
 */
#include "ui/chat/caixa_do_compositor.h"

#include "apoio/captura.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/plano/plano_da_conversa.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/ferramentas/ditado.h"
#include "data/store.h"
#include "ui/base/tema.h"
#include "ui/chat/anexos_do_compositor.h"
#include "ui/chat/compositor_da_conversa.h"
#include "ui/chat/mencoes_compositor.h"
#include "ui/chat/preparo_de_anexos.h"

#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// A composer bound to a conversation that is not the open one, with every action counted.
class CompositorDoPainel : public TurnoDoDono {
protected:
    // The two conversations get different model names on purpose: a composer that read the open
    // conversation instead of its own would show modelo-da-aberta, and the first test would catch
    // it.
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        aberta = nova(u"aberta"_s);
        aberta.model = u"modelo-da-aberta"_s;
        estado().conversaAberta().mudarAtual(aberta);
        lado = nova(u"lado"_s);
        lado.model = u"modelo-do-lado"_s;
        // The fixture owns this raw pointer and preparo; the composer only receives them through
        // entradas.
        controlador = new EntradaComMencoes;
        // The preparation function finishes at once with no parts and the receiver ignores what it
        // gets, so the attachments on screen in these tests come from Entradas::anexos.
        preparo = new PreparoDeAnexos(
            [](AnexoPtr, std::function<void(QString)>,
               std::function<bool()>) -> QCoro::Task<QList<ContentPart>> { co_return QList<ContentPart>{}; },
            [](QList<ContentPart>) {});
    }
    // The order matters: the composer was given controlador and preparo, so it has to be gone
    // before either is deleted. The base teardown runs last, when the fixture holds no widget any
    // more.
    void TearDown() override {
        compositor.reset();
        delete controlador;
        preparo->dispose();
        delete preparo;
        TurnoDoDono::TearDown();
    }
    // Builds a new set of inputs for lado. The callbacks do nothing but append a word to acoes, so
    // the list shows which ones ran and in which order. anexos and aguardandoEnvio keep their
    // defaults, which is why a later plain entradas(false) empties the rows that those two fill.
    CompositorDaConversa::Entradas entradas(bool gerando) {
        CompositorDaConversa::Entradas e;
        e.controlador = controlador;
        e.preparo = preparo;
        e.aoEnviar = [this] { acoes << u"enviar"_s; };
        e.aoEnfileirar = [this] { acoes << u"enfileirar"_s; };
        e.aoParar = [this] { acoes << u"parar"_s; };
        e.aoCancelarEspera = [this] { acoes << u"cancelar"_s; };
        // The position is part of the logged word: removing the second attachment gives "remover
        // 1".
        e.aoRemoverAnexo = [this](int i) { acoes << u"remover "_s + QString::number(i); };
        e.conversa = lado;
        e.mensagensNaTela = QList<Message>{};
        e.gerando = gerando;
        return e;
    }
    // Assigning to compositor destroys the earlier one only after the new one is built, so a test
    // that mounts twice resets it first to keep two composers off the same controller. The closing
    // girar lets the show and layout events run before a test measures anything.
    void montar(CompositorDaConversa::Entradas e, int largura = 480) {
        compositor = std::make_unique<CompositorDaConversa>(std::move(e));
        compositor->resize(largura, 200);
        compositor->show();
        girar();
    }

    Conversation aberta = nova(u"aberta"_s), lado = nova(u"lado"_s);
    EntradaComMencoes* controlador = nullptr;
    PreparoDeAnexos* preparo = nullptr;
    std::unique_ptr<CompositorDaConversa> compositor;
    QStringList acoes;
    // Final text of the fake dictation service. It is read when the service's coroutine runs, so a
    // test may set it after recording has begun.
    QString transcrito;
};

} // namespace

// One composer goes through three rounds of inputs: generating, idle with Enter sending, and idle
// with Enter breaking the line. acoes is cleared between rounds, so each expected list covers its
// own round alone.
TEST_F(CompositorDoPainel, FollowsItsOwnConversationAndCallsItsOwner) {
    montar(entradas(true));
    EXPECT_EQ(compositor->conversaEfetiva()->id, u"lado"_s);
    EXPECT_TRUE(compositor->seletorDeModelo()->text().contains(u"modelo-do-lado"_s))
        << compositor->seletorDeModelo()->text().toStdString();
    // Generating: stop beside send, the send goes to the queue but still calls the owner's send.
    EXPECT_TRUE(compositor->botaoParar()->isVisible());
    EXPECT_EQ(compositor->botaoEnviar()->toolTip(), u"Mandar para a fila"_s);
    compositor->botaoEnviar()->click();
    compositor->botaoParar()->click();
    EXPECT_EQ(acoes, (QStringList{u"enviar"_s, u"parar"_s}));
    EXPECT_FALSE(estado().sessoesDoTurno().streaming()) << "the open conversation was not asked to stop";

    acoes.clear();
    compositor->definir(entradas(false));
    girar();
    EXPECT_FALSE(compositor->botaoParar()->isVisible());
    EXPECT_EQ(compositor->botaoEnviar()->toolTip(), u"Enviar (Enter)"_s);
    // With nothing generating, plain Enter must reach the send callback and Ctrl+Enter the queue
    // callback; comparing the ordered list shows that each key hit its own.
    QTest::keyClick(compositor->entrada(), Qt::Key_Return);
    QTest::keyClick(compositor->entrada(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(acoes, (QStringList{u"enviar"_s, u"enfileirar"_s}));

    // The preference is stored before definir runs, so the rebuilt composer sees it: the tooltip
    // drops "(Enter)" and the key no longer sends.
    ASSERT_TRUE(aguardar(servicos::store().setSendOnEnter(false)));
    acoes.clear();
    compositor->definir(entradas(false));
    compositor->entrada()->setPlainText(u"a"_s);
    // setPlainText leaves the cursor at the start, where Enter would give "\na" instead of the
    // expected "a\n".
    compositor->entrada()->moveCursor(QTextCursor::End);
    QTest::keyClick(compositor->entrada(), Qt::Key_Return);
    EXPECT_TRUE(acoes.isEmpty());
    EXPECT_EQ(controlador->texto(), u"a\n"_s) << "the field and the owner's controller agree";
    EXPECT_EQ(compositor->botaoEnviar()->toolTip(), u"Enviar"_s);
}

TEST_F(CompositorDoPainel, AttachmentsAndAWaitingSendReachTheOwner) {
    // A real image is written because ContentPart::image gets only a type and a path here, and the
    // capture below should have something to draw.
    const QString foto = QDir(pasta.path()).filePath(u"foto.png"_s);
    QImage imagem(200, 120, QImage::Format_RGB32);
    imagem.fill(QColor(0x2563EB));
    ASSERT_TRUE(imagem.save(foto));
    CompositorDaConversa::Entradas e = entradas(false);
    // The same file twice, so the path cannot tell the entries apart: only the position can, and
    // the button named remover-anexo-1 has to report index 1.
    e.anexos = {ContentPart::image(u"image/png"_s, foto), ContentPart::image(u"image/png"_s, foto)};
    e.aguardandoEnvio = true;
    montar(std::move(e), 640);
    EXPECT_TRUE(compositor->faixaDeAnexos()->isVisible());
    EXPECT_TRUE(compositor->linhaDeEspera()->isVisible());
    apoio::salvarCaptura(compositor.get(), u"compositor_do_painel_anexos"_s);
    auto* remover = compositor->findChild<QToolButton*>(u"remover-anexo-1"_s);
    ASSERT_NE(remover, nullptr);
    // The callbacks only log, so nothing is taken out of the inputs here; the strip and the
    // waiting row go away with the next definir.
    remover->click();
    auto* cancelar = compositor->findChild<QPushButton*>(u"envio-aguardando-cancelar"_s);
    ASSERT_NE(cancelar, nullptr);
    cancelar->click();
    EXPECT_EQ(acoes, (QStringList{u"remover 1"_s, u"cancelar"_s}));

    compositor->definir(entradas(false));
    girar();
    EXPECT_FALSE(compositor->faixaDeAnexos()->isVisible());
    EXPECT_FALSE(compositor->linhaDeEspera()->isVisible());
}

// The attachment row is the sideways one: many attachments keep the composer's height.
TEST_F(CompositorDoPainel, ManyAttachmentsScrollSidewaysInOneRow) {
    const QString foto = QDir(pasta.path()).filePath(u"foto.png"_s);
    QImage imagem(200, 120, QImage::Format_RGB32);
    imagem.fill(QColor(0x16A34A));
    ASSERT_TRUE(imagem.save(foto));
    // The reference height is taken with one attachment, so the strip is already there and its own
    // height does not count as a difference later.
    CompositorDaConversa::Entradas e = entradas(false);
    e.anexos = {ContentPart::image(u"image/png"_s, foto)};
    montar(std::move(e), 480);
    const int altura = compositor->height();
    ASSERT_TRUE(compositor->faixaDeAnexos()->isVisible());
    EXPECT_EQ(compositor->faixaDeAnexos()->height(), anexos_do_compositor::kAltura);

    CompositorDaConversa::Entradas muitas = entradas(false);
    for (int i = 0; i < 9; ++i)
        muitas.anexos << ContentPart::image(u"image/png"_s, foto);
    compositor->definir(std::move(muitas));
    girar();
    EXPECT_EQ(compositor->height(), altura);
    EXPECT_EQ(compositor->faixaDeAnexos()->itens().size(), 9);
    // A scroll range above zero proves that nine attachments do not fit at this width; without
    // this check the equal height could merely mean that all of them fitted.
    EXPECT_GT(compositor->faixaDeAnexos()->horizontalScrollBar()->maximum(), 0);
}

// Live dictation writes into the composer whose button started it, never into a neighbour.
TEST_F(CompositorDoPainel, DictationWritesOnlyIntoTheComposerThatStartedIt) {
    servicos::ditado().definirServico(Ditado::Servico{[]() -> std::optional<QString> { return std::nullopt; },
                                                      [this]() -> QCoro::Task<QString> {
                                                          // Copied when the coroutine runs, so the text
                                                          // assigned to transcrito just before parar is what
                                                          // comes back.
                                                          const QString f = transcrito;
                                                          co_return f;
                                                      }});
    montar(entradas(false));
    // Declared before vizinho, which points to it: locals are destroyed in reverse order, so the
    // second composer goes first.
    EntradaComMencoes outro;
    CompositorDaConversa::Entradas deOutro = entradas(false);
    deOutro.controlador = &outro;
    CompositorDaConversa vizinho(std::move(deOutro));
    vizinho.resize(480, 200);
    vizinho.show();
    girar();

    // The text already typed is the base that dictation must keep. Each partial replaces the one
    // before it: "hello" and then "hello there" give "word hello there", not "word hellohello
    // there".
    controlador->definirTexto(u"word "_s);
    compositor->ditado()->tocar();
    ASSERT_TRUE(servicos::ditado().gravando());
    EXPECT_FALSE(vizinho.ditado()->botao()->isEnabled()) << "another composer cannot stop it";
    servicos::ditado().definirParcial(u"hello"_s);
    EXPECT_EQ(controlador->texto(), u"word hello"_s);
    servicos::ditado().definirParcial(u"hello there"_s);
    EXPECT_EQ(controlador->texto(), u"word hello there"_s);
    EXPECT_EQ(outro.texto(), QString());
    // Differs from the last partial in its capital and full stop, so the check below can tell a
    // replacement from a partial that merely stayed.
    transcrito = u"Hello there."_s;
    aguardar(servicos::ditado().parar());
    girar();
    EXPECT_EQ(controlador->texto(), u"word Hello there."_s) << "the final replaces the last partial";
    EXPECT_EQ(outro.texto(), QString());
    // The cursor ends after the dictated text, at position 17 for "word Hello there.", so typing
    // goes on from there.
    EXPECT_EQ(compositor->entrada()->textCursor().position(), controlador->texto().size());
}

// The file picker of an owner's prompt state: what it returns, or a notice when it fails.
TEST_F(CompositorDoPainel, ThePickerGivesItsFilesOrTellsWhyItCouldNot) {
    QStringList avisos;
    EstadoDoCompositor::Dono dono;
    // An error notice is logged with " !" at its end, so one string shows both the text and the
    // severity.
    dono.avisar = [&avisos](const QString& texto, bool erro) { avisos << texto + (erro ? u" !"_s : u""_s); };
    // Declared before the state that is given its address, so the state is destroyed first.
    QWidget janela;
    EstadoDoCompositor estadoDoDono(std::move(dono), &janela);
    // No such file is created: only the path is compared, so the picker's answer must come through
    // unchanged.
    const ArquivoEscolhido escolhido = ArquivoEscolhido::doCaminho(QDir(pasta.path()).filePath(u"a.txt"_s));

    const std::optional<QList<ArquivoEscolhido>> arquivos = aguardar(estadoDoDono.escolherArquivos(
        &janela, [escolhido]() -> QCoro::Task<QList<ArquivoEscolhido>> { co_return QList{escolhido}; }));
    ASSERT_TRUE(arquivos.has_value());
    ASSERT_EQ(arquivos->size(), 1);
    EXPECT_EQ(arquivos->first().caminho, escolhido.caminho);
    EXPECT_TRUE(avisos.isEmpty());

    const std::optional<QList<ArquivoEscolhido>> nenhum =
        aguardar(estadoDoDono.escolherArquivos(&janela, []() -> QCoro::Task<QList<ArquivoEscolhido>> {
            // The co_return after the throw cannot be reached but makes the lambda a coroutine, so
            // the exception comes out when the result is awaited and not at the call itself.
            throw std::runtime_error("sem portal de arquivos");
            co_return {};
        }));
    // Failure is told by the absence of a value, which keeps it apart from a picker that returned
    // an empty list.
    EXPECT_FALSE(nenhum.has_value());
    EXPECT_EQ(avisos, (QStringList{u"Não consegui abrir o seletor de arquivos: sem portal de arquivos !"_s}));
}

// Nothing attached is lost on the send road: a file that becomes ready while the mentions are
// prepared goes with the prompt, and a failed send keeps what was added while it was in flight.
TEST_F(CompositorDoPainel, AnAttachmentAddedDuringASendIsNeverLost) {
    // Both conversations are stored first: the sent message is read back from aberta, and the
    // mention points to citada.
    aguardar(servicos::db().upsertConversation(aberta));
    Conversation citada = nova(u"citada"_s);
    aguardar(servicos::db().upsertConversation(citada));
    // Builds a document part already marked as read. No file is written at its path, and the size
    // of 10 is just a field.
    const auto documento = [this](const QString& nome) {
        ContentPart::Campos c;
        c.type = u"doc"_s;
        c.nome = nome;
        c.path = QDir(pasta.path()).filePath(nome);
        c.tamanho = 10;
        c.lido = true;
        return ContentPart(std::move(c));
    };
    const ContentPart antes = documento(u"antes.pdf"_s);
    const ContentPart durante = documento(u"durante.pdf"_s);
    // Reduces parts to the names of the documents among them, so lists can be compared by name and
    // order whatever other parts a message carries.
    const auto metadados = [](const QList<ContentPart>& partes) {
        QStringList r;
        for (const ContentPart& p : partes)
            if (p.type() == u"doc"_s) r << p.nome().value_or(QString());
        return r;
    };
    QStringList avisos;
    // Filled once the state exists; the actions put into noMeio add their file through it.
    EstadoDoCompositor* alvo = nullptr;
    // One action to run in the middle of a send. Two owner callbacks try it, and the first one
    // called takes it.
    std::function<void()> noMeio;
    EstadoDoCompositor::Dono dono;
    dono.conversaId = aberta.id;
    dono.conversa = [this] { return std::optional<Conversation>(aberta); };
    dono.avisar = [&avisos](const QString& texto, bool) { avisos << texto; };
    // The mentions read the conversation's messages first: the file becomes ready right then.
    dono.mensagens = [&] {
        // std::exchange empties noMeio before the old action is called, so a later or nested call
        // finds nothing and the file is added once.
        if (noMeio) std::exchange(noMeio, nullptr)();
        return QList<Message>{};
    };
    // A second chance for a send that hands over its prompt without having asked for the messages.
    dono.aoEntregar = [&] {
        if (noMeio) std::exchange(noMeio, nullptr)();
    };
    QWidget janela;
    EstadoDoCompositor composto(std::move(dono), &janela);
    alvo = &composto;
    const MencaoPrompt mencao{TipoMencao::conversa, citada.id, u"Citada"_s, {}, {}, {}};

    {
        SCOPED_TRACE("ready while the mentions were prepared");
        composto.controlador()->definirTexto(u"veja"_s);
        composto.controlador()->restaurar({mencao});
        composto.adicionarAnexos({antes});
        noMeio = [&] { alvo->adicionarAnexos({durante}); };
        aguardar(composto.enviar(true));
        ASSERT_TRUE(avisos.isEmpty()) << avisos.join(u" | "_s).toStdString();
        std::optional<Message> enviada;
        // Keeps overwriting, so enviada ends as the last user message of the conversation.
        for (const Message& m : mensagensDe(aberta.id))
            if (m.role == u"user"_s) enviada = m;
        ASSERT_TRUE(enviada);
        const QStringList levadas = metadados(enviada->parts);
        const QStringList restantes = metadados(composto.anexos());
        // The file may travel with the message or stay in the composer, depending on when it
        // arrived. Adding both lists accepts [antes] + [durante] as well as [antes, durante] + [],
        // but a lost or doubled file changes the sum.
        EXPECT_EQ(levadas + restantes, metadados({antes, durante}));
        // The turn that this send started has to end first, so the next block begins with the
        // conversation free.
        ate([&] { return !estado().sessoesDoTurno().conversaOcupada(aberta.id); });
    }
    {
        SCOPED_TRACE("added while a send that fails was in flight");
        estado().envio().definirParadaParaTeste(aberta.id,
                                                ParadaDaFila{u"parada"_s, MotivoDaParada::desativada});
        // With a stop set on the conversation these sends pile up until filaMaxima is reached,
        // which leaves no room for the send under test.
        for (int i = 0; i < estado().envio().filaMaxima(); ++i)
            aguardar(estado().envio().enviarEm(aberta.id, u"fila "_s + QString::number(i), {}, true, false));
        composto.controlador()->definirTexto(u"outra"_s);
        composto.adicionarAnexos({antes});
        noMeio = [&] { alvo->adicionarAnexos({durante}); };
        aguardar(composto.enviar(true));
        ASSERT_EQ(avisos.size(), 1);
        EXPECT_TRUE(avisos.first().startsWith(u"A fila está cheia"_s)) << avisos.first().toStdString();
        // The refused send gives its text back as well as the files, so the person can try again
        // without retyping.
        EXPECT_EQ(composto.controlador()->texto(), u"outra"_s);
        EXPECT_EQ(metadados(composto.anexos()), metadados({antes, durante}));
    }
}

namespace {

// A pill of the composer's strip is shown whole or not at all, at every width from the
// narrowest window up: the strip never ends across a pill's border.
TEST_F(CompositorDoPainel, ThePillsAreWholeOrHiddenAtEveryWidth) {
    // Giving the conversation a project is how this test gets code mode, so each width is tried
    // with both sets of pills.
    for (const bool codigo : {false, true}) {
        Conversation c = lado;
        if (codigo) c.projeto = u"app"_s;
        auto e = entradas(false);
        e.conversa = c;
        montar(std::move(e), 480);
        auto* area = compositor->findChild<QScrollArea*>(u"pastilhas-compositor"_s);
        ASSERT_NE(area, nullptr);
        // 93 widths per mode, in steps of 10 pixels, so that a pill that crosses the edge only in
        // a narrow range is still met.
        for (int largura = 480; largura <= 1400; largura += 10) {
            compositor->resize(largura, 200);
            girar();
            // Direct children only: the labels and icons inside a pill are not pills themselves.
            for (QWidget* pilula : area->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (!pilula->isVisible()) continue;
                // Measured in viewport coordinates, since the inner widget can be wider than what
                // shows. A pill at x 450 and 60 wide ends at 509, so it would fail in a viewport
                // 480 wide.
                const QRect naArea(pilula->mapTo(area->viewport(), QPoint(0, 0)), pilula->size());
                EXPECT_TRUE(area->viewport()->rect().contains(naArea))
                    << largura << " " << pilula->objectName().toStdString() << " code " << codigo << " at "
                    << naArea.x() << "+" << naArea.width() << " of " << area->viewport()->width();
            }
        }
        // area and its pills die here, and the next montar starts with no other composer on the
        // controller.
        compositor.reset();
    }
    // Code mode at the width where the meter used to be cut, light and dark.
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        Conversation c = lado;
        c.projeto = u"app"_s;
        auto e = entradas(false);
        e.conversa = c;
        montar(std::move(e), 640);
        girar();
        apoio::salvarCaptura(compositor.get(), escuro ? u"compositor_pastilhas_640_escuro"_s
                                                      : u"compositor_pastilhas_640_claro"_s);
        compositor.reset();
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

} // namespace

// Every new icon leaves its own drawn copies in the style's pixmap cache, so the footer
// rebuilt after every answer keeps the icons of an unchanged look, and draws new ones only
// when the look changes.
TEST_F(CompositorDoPainel, TheFooterKeepsItsIconsWhileTheirLookIsTheSame) {
    montar(entradas(false));
    // A QIcon's cacheKey names its contents: the same key after a rebuild means that the icon was
    // kept, another key that it was made anew.
    const qint64 mais = compositor->botaoControles()->icon().cacheKey();
    const qint64 ponto = compositor->seletorDeModelo()->icon().cacheKey();
    // The rebuilds alternate generating (i = 0, 2, 4) and idle (i = 1, 3), so neither state may
    // cost the footer its icons.
    for (int i = 0; i < 5; ++i) {
        compositor->definir(entradas(i % 2 == 0));
        girar();
    }
    EXPECT_EQ(compositor->botaoControles()->icon().cacheKey(), mais);
    EXPECT_EQ(compositor->seletorDeModelo()->icon().cacheKey(), ponto);

    // Plan mode puts its mark beside the "+": a new art, kept in turn.
    estado().plano().definirModoPlanoParaTeste(lado.id, true);
    compositor->definir(entradas(false));
    girar();
    const qint64 comPlano = compositor->botaoControles()->icon().cacheKey();
    EXPECT_NE(comPlano, mais);
    EXPECT_EQ(compositor->botaoControles()->property("marcas").toStringList(), QStringList{u"plano"_s});
    compositor->definir(entradas(false));
    girar();
    EXPECT_EQ(compositor->botaoControles()->icon().cacheKey(), comPlano);
    estado().plano().definirModoPlanoParaTeste(lado.id, false);
    compositor->definir(entradas(false));
    girar();
    EXPECT_TRUE(compositor->botaoControles()->property("marcas").toStringList().isEmpty());
    // Only a change from the plan icon is required here; a return to the very first key is not
    // asked for.
    EXPECT_NE(compositor->botaoControles()->icon().cacheKey(), comPlano);
}

namespace {

// Every layout request a widget receives, by receiver.
class PedidosDeLayout : public QObject {
public:
    QList<QObject*> alvos;
    // Installed on the application, the filter sees events for its objects whatever window they
    // are in. Returning false passes each event on, so layouts are recorded without being held
    // back.
    bool eventFilter(QObject* alvo, QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest) alvos << alvo;
        return false;
    }
};

} // namespace

TEST_F(CompositorDoPainel, TheStopButtonComesAndGoesWithoutLayingOutWhatHoldsTheButtons) {
    // A page around the composer, as the chat page holds it under its history.
    QWidget pagina;
    auto* coluna = new QVBoxLayout(&pagina);
    auto* acima = new QLabel(u"histórico"_s);
    // The stretch goes to the label, so spare height lands above and the composer stays at the
    // bottom.
    coluna->addWidget(acima, 1);
    // The page owns it.
    auto* caixa = new CompositorDaConversa(entradas(false));
    // Built without montar, this composer goes with pagina at the end of the test body, before
    // TearDown deletes the controller it uses.
    coluna->addWidget(caixa);
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        // The pass for the previous theme ends while generating, so the idle state is set again
        // before the reference rectangle is taken.
        caixa->definir(entradas(false));
        pagina.resize(640, 320);
        pagina.show();
        girar();
        const QString nome = modo == tema::Modo::claro ? u"claro"_s : u"escuro"_s;
        QToolButton* enviar = caixa->botaoEnviar();
        QToolButton* parar = caixa->botaoParar();
        // Climbs from the send button to the ancestor directly under the composer, which is the
        // whole footer.
        QWidget* rodape = enviar->parentWidget();
        while (rodape->parentWidget() != caixa)
            rodape = rodape->parentWidget();
        // Taken in page coordinates, so a shift of any container in between shows up too.
        const QRect enviarParado(enviar->mapTo(&pagina, QPoint()), enviar->size());
        apoio::salvarCaptura(caixa, u"rodape_parado_"_s + nome);

        // Stop appears, goes and appears again, so both directions and a repeat are covered.
        for (const bool gerando : {true, false, true}) {
            SCOPED_TRACE(testing::Message() << nome.toStdString() << " gerando=" << gerando);
            // The filter is in place only around definir and girar, so requests caused by the
            // resize and show above are not counted. girar has to be inside, because layout
            // requests are posted and arrive later.
            PedidosDeLayout pedidos;
            qApp->installEventFilter(&pedidos);
            caixa->definir(entradas(gerando));
            girar();
            qApp->removeEventFilter(&pedidos);
            EXPECT_EQ(parar->isVisible(), gerando);
            // Only the buttons' own holder places them again: nothing that holds it (the footer,
            // the composer, the page) is laid out again.
            for (QObject* alvo : std::as_const(pedidos.alvos)) {
                auto* w = qobject_cast<QWidget*>(alvo);
                ASSERT_NE(w, nullptr);
                QWidget* lugar = enviar->parentWidget();
                // The buttons' holder itself may be laid out again, and so may widgets beside or
                // below it; only one that contains the holder fails.
                EXPECT_FALSE(w != lugar && w->isAncestorOf(lugar))
                    << w->metaObject()->className() << " " << w->objectName().toStdString();
            }
            // Send stays where it was; stop sits at its left, both whole and centred on the same line.
            EXPECT_EQ(QRect(enviar->mapTo(&pagina, QPoint()), enviar->size()), enviarParado);
            if (gerando) {
                const QRect r(parar->mapTo(&pagina, QPoint()), parar->size());
                EXPECT_LT(r.right(), enviarParado.left());
                EXPECT_EQ(r.center().y(), enviarParado.center().y());
                EXPECT_TRUE(rodape->rect().contains(QRect(parar->mapTo(rodape, QPoint()), parar->size())));
            }
        }
        apoio::salvarCaptura(caixa, u"rodape_gerando_"_s + nome);
    }
}
