/*
 * Tests the queue that prepares attachments, the cards that show its progress, and the pickers
 * that supply images from files or the camera. Files enter through `receber`, at most two are
 * prepared at once, and finished parts go to the owner's callback while failures stay in the
 * queue. `Roteiro` stands in for the real preparation: each job waits at a gate until the test
 * opens it, which makes the order of endings exact. The picker tests run a coroutine that stores
 * its outcome in a shared record, then act on the real file dialog or on a replaced camera opener.
 */
#include "ui/chat/preparo_de_anexos.h"

#include "apoio/captura.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/envio/sessao_de_conversa.h"
#include "core/projetos/casa_lumora.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A preparation the test finishes by hand: each job waits at its own gate, then
// answers what the test set for that attachment (parts or a failure).
struct Roteiro {
    // One started preparation: the attachment, the gate it waits at, and the two callbacks the
    // queue gave it, which the test can call as a real job would.
    struct Trabalho {
        AnexoPtr anexo;
        std::shared_ptr<SinalDeFim> portao = std::make_shared<SinalDeFim>();
        std::function<void(QString)> etapa;
        std::function<bool()> valido;
    };
    // A job is added only when the queue really starts it, retries included. The size of this list
    // is therefore how the tests count starts.
    QList<std::shared_ptr<Trabalho>> iniciados;
    // An attachment with no entry here succeeds with one text part holding its own name.
    QHash<QString, std::function<QList<ContentPart>()>> respostas; // by file name
    QStringList eventos;

    // The job is a function of its own: a coroutine lambda's captures go with the lambda,
    // which the queue may drop while the job still waits.
    static QCoro::Task<QList<ContentPart>> rodar(Roteiro* r, AnexoPtr a, std::function<void(QString)> etapa,
                                                 std::function<bool()> valido) {
        auto t = std::make_shared<Trabalho>(Trabalho{a, std::make_shared<SinalDeFim>(), etapa, valido});
        // The job is listed before it waits, so the test can find it and open its gate.
        r->iniciados << t;
        co_await t->portao->aguardar();
        // The answer is looked up after the gate opens. If it throws, the exception leaves through
        // the task, as a real failed preparation would.
        const auto resposta = r->respostas.value(a->nome());
        if (resposta) co_return resposta();
        co_return QList<ContentPart>{ContentPart::text(a->nome())};
    }
    PreparoDeAnexos::Preparar preparar() {
        // The lambda holds `this`, so the script has to outlive any queue that uses it.
        return [this](AnexoPtr a, std::function<void(QString)> etapa, std::function<bool()> valido) {
            return rodar(this, std::move(a), std::move(etapa), std::move(valido));
        };
    }
    // Returns the first job with that name. After a retry there are two, so a test wanting the
    // newer one takes `iniciados.last()`.
    std::shared_ptr<Trabalho> de(const QString& nome) const {
        for (const auto& t : iniciados)
            if (t->anexo->nome() == nome) return t;
        return nullptr;
    }
    static void girar() {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Opens one gate and spins, so that when it returns the queue has handled the ending and
    // started the next job, if one was waiting.
    static void terminar(const std::shared_ptr<Trabalho>& t) {
        ASSERT_TRUE(t);
        t->portao->completar();
        girar();
    }
    // Jobs still waiting end before the script they read goes.
    ~Roteiro() {
        for (const auto& t : iniciados)
            t->portao->completar();
        girar();
    }
};

QList<ArquivoEscolhido> arquivos(std::initializer_list<const char*> nomes) {
    // These paths need not exist, since the scripted job uses only the file name.
    QList<ArquivoEscolhido> lista;
    for (const char* n : nomes)
        lista << ArquivoEscolhido::doCaminho(u"/tmp/escolhidos/"_s + QString::fromUtf8(n));
    return lista;
}

QStringList nomes(const QList<AnexoPtr>& itens) {
    QStringList n;
    for (const AnexoPtr& a : itens)
        n << a->nome();
    return n;
}

struct PreparoTeste : ::testing::Test {
    // Members are destroyed in reverse order, so the queue goes first, while the script and the
    // list its callbacks write to still exist.
    Roteiro roteiro;
    QList<ContentPart> prontos;
    std::unique_ptr<PreparoDeAnexos> preparo;

    void SetUp() override {
        preparo = std::make_unique<PreparoDeAnexos>(roteiro.preparar(), [this](QList<ContentPart> partes) {
            // Reading the first part relies on the queue never handing over an empty list.
            roteiro.eventos << u"pronto:"_s + partes.first().text().value_or(QString());
            prontos += partes;
        });
        QObject::connect(preparo.get(), &PreparoDeAnexos::mudou, [this] {
            // What a listener finds when the queue notifies.
            roteiro.eventos << u"mudou:"_s + QString::number(prontos.size());
        });
    }
};

} // namespace

TEST_F(PreparoTeste, AtMostTwoRunAndEachEndStartsTheNextInArrivalOrder) {
    // The mixed-case "3.JPEG" also has to be recognised as an image.
    preparo->receber(arquivos({"1.png", "2.jpg", "3.JPEG", "4.webp", "5.gif"}));
    EXPECT_EQ(nomes(preparo->itens()),
              (QStringList{u"1.png"_s, u"2.jpg"_s, u"3.JPEG"_s, u"4.webp"_s, u"5.gif"_s}));
    for (const AnexoPtr& a : preparo->itens())
        EXPECT_TRUE(a->ehImagem);
    // Five arrived but only two started; the other three wait without a job.
    ASSERT_EQ(roteiro.iniciados.size(), 2);
    EXPECT_EQ(preparo->emCurso(), 2);
    EXPECT_TRUE(preparo->ocupado());

    // The second file ends first. Its place goes to "3.JPEG", the oldest one waiting, even though
    // "1.png" is still running.
    Roteiro::terminar(roteiro.de(u"2.jpg"_s));
    ASSERT_EQ(roteiro.iniciados.size(), 3);
    EXPECT_EQ(roteiro.iniciados.last()->anexo->nome(), u"3.JPEG"_s);
    EXPECT_EQ(nomes(preparo->itens()), (QStringList{u"1.png"_s, u"3.JPEG"_s, u"4.webp"_s, u"5.gif"_s}));
    // The owner holds the parts before the queue tells its listeners.
    EXPECT_EQ(roteiro.eventos, (QStringList{u"mudou:0"_s, u"pronto:2.jpg"_s, u"mudou:1"_s}));

    // This order works because each ending starts the next file: ending "1.png" starts "4.webp"
    // and ending "3.JPEG" starts "5.gif", so every name has a job when its turn comes.
    for (const char* n : {"1.png", "3.JPEG", "4.webp", "5.gif"})
        Roteiro::terminar(roteiro.de(QString::fromLatin1(n)));
    EXPECT_TRUE(preparo->vazio());
    EXPECT_FALSE(preparo->ocupado());
    EXPECT_EQ(preparo->emCurso(), 0);
    EXPECT_EQ(prontos.size(), 5);
}

TEST_F(PreparoTeste, ReceptionRefusesFilesWithoutAnAdmittedType) {
    QStringList avisos;
    // Names without an extension pass only if they are known, in any letter case: "Dockerfile" and
    // "MAKEFILE" do, "semextensao" does not. Of the seven files five are kept, and each refused
    // one gives one notice.
    preparo->receber(arquivos({"semextensao", "Dockerfile", "MAKEFILE", "GitIgnore", "instalar.exe",
                               "planilha.xlsx", "foto.png"}),
                     {}, [&](QString t) { avisos << t; });
    EXPECT_EQ(nomes(preparo->itens()), (QStringList{u"Dockerfile"_s, u"MAKEFILE"_s, u"GitIgnore"_s,
                                                    u"planilha.xlsx"_s, u"foto.png"_s}));
    EXPECT_EQ(avisos, (QStringList{u"semextensao: tipo de arquivo não suportado."_s,
                                   u"instalar.exe: tipo de arquivo não suportado."_s}));
    EXPECT_FALSE(preparo->itens().first()->ehImagem);

    // Asked to take every file as a document, an image goes as one.
    preparo->receber(arquivos({"tela.png"}), {}, {}, true);
    EXPECT_FALSE(preparo->itens().last()->ehImagem);
}

TEST_F(PreparoTeste, ARemovedPreparationAddsNothingAndItsFilesGo) {
    const QString biblioteca = casa_lumora::pastaLocalDaBiblioteca(u"documentos"_s);
    const QString copia = QDir(biblioteca).filePath(u"removido.txt"_s);
    // The copy is written only when the gate opens, which is after the removal below. The queue
    // therefore has to clean up files that appear after the person has removed the card.
    roteiro.respostas.insert(u"a.txt"_s, [copia] {
        QFile f(copia);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        f.close();
        ContentPart::Campos c;
        c.type = u"doc"_s;
        c.path = copia;
        return QList<ContentPart>{ContentPart(c)};
    });
    preparo->receber(arquivos({"a.txt", "b.txt", "c.txt"}));
    const AnexoPtr a = preparo->itens().first();
    // The spy is attached after the files arrive, so it counts only what the removals cause.
    QSignalSpy mudou(preparo.get(), &PreparoDeAnexos::mudou);
    preparo->remover(a);
    EXPECT_EQ(mudou.count(), 1);
    EXPECT_EQ(nomes(preparo->itens()), (QStringList{u"b.txt"_s, u"c.txt"_s}));
    EXPECT_TRUE(a->descartado());
    // The removed job leaves the list but keeps its place until it really ends. Otherwise "c.txt"
    // would start as a third job beside two still running.
    EXPECT_EQ(preparo->emCurso(), 2);

    // The late result is thrown away: no parts reach the owner and the copy is deleted. Only now
    // is there room for "c.txt".
    Roteiro::terminar(roteiro.de(u"a.txt"_s));
    EXPECT_TRUE(prontos.isEmpty());
    EXPECT_FALSE(QFile::exists(copia));
    ASSERT_EQ(roteiro.iniciados.size(), 3);
    EXPECT_EQ(roteiro.iniciados.last()->anexo->nome(), u"c.txt"_s);
    // Removing twice changes nothing.
    preparo->remover(a);
    EXPECT_EQ(mudou.count(), 1);
}

TEST_F(PreparoTeste, FailuresStayOnTheCardAndOnlyOrdinaryOnesCanBeRetried) {
    roteiro.respostas.insert(u"grande.pdf"_s, []() -> QList<ContentPart> {
        // A refusal is final: its text is shown as it stands and no retry is offered. Other
        // exceptions get a sentence in front and can be retried.
        throw AnexoRecusado(u"grande.pdf: passa do teto de 20 MB."_s);
    });
    int falhas = 0;
    roteiro.respostas.insert(u"rede.pdf"_s, [&falhas]() -> QList<ContentPart> {
        // The count is compared before it grows, so the first attempt throws and the second
        // succeeds.
        if (falhas++ == 0) throw std::runtime_error("sem rede");
        return {ContentPart::text(u"rede.pdf"_s)};
    });
    preparo->receber(arquivos({"grande.pdf", "rede.pdf"}));
    // The pointers are kept because the list shrinks later, while the tests still need both
    // attachments.
    const AnexoPtr grande = preparo->itens()[0];
    const AnexoPtr rede = preparo->itens()[1];
    Roteiro::terminar(roteiro.de(u"grande.pdf"_s));
    Roteiro::terminar(roteiro.de(u"rede.pdf"_s));

    EXPECT_EQ(grande->estado(), EstadoDoAnexo::erro);
    EXPECT_EQ(grande->erro(), u"grande.pdf: passa do teto de 20 MB."_s);
    EXPECT_FALSE(grande->podeTentarDeNovo());
    EXPECT_EQ(rede->erro(), u"Não consegui preparar o anexo: sem rede"_s);
    EXPECT_TRUE(rede->podeTentarDeNovo());
    EXPECT_TRUE(preparo->temErro());
    // A failed attachment stays in the list but does not count as work in progress.
    EXPECT_FALSE(preparo->ocupado());

    // Retrying a refused attachment is ignored: it keeps its error and no third job starts.
    preparo->tentarDeNovo(grande);
    EXPECT_EQ(grande->estado(), EstadoDoAnexo::erro);
    EXPECT_EQ(roteiro.iniciados.size(), 2);

    const int antes = rede->tentativa();
    preparo->tentarDeNovo(rede);
    EXPECT_EQ(rede->estado(), EstadoDoAnexo::preparando);
    // The attempt number grows with each retry, and the old error is cleared as the new
    // preparation begins.
    EXPECT_EQ(rede->tentativa(), antes + 1);
    EXPECT_FALSE(rede->erro());
    ASSERT_EQ(roteiro.iniciados.size(), 3);

    // A step label reported twice notifies once.
    QSignalSpy doAnexo(rede.get(), &AnexoEmPreparo::mudou);
    roteiro.iniciados.last()->etapa(u"lendo no servidor..."_s);
    roteiro.iniciados.last()->etapa(u"lendo no servidor..."_s);
    EXPECT_EQ(doAnexo.count(), 1);
    EXPECT_EQ(rede->etapa(), u"lendo no servidor..."_s);

    // The last job is taken here because looking up "rede.pdf" by name would return the first
    // attempt, which has already ended.
    Roteiro::terminar(roteiro.iniciados.last());
    EXPECT_EQ(nomes(preparo->itens()), QStringList{u"grande.pdf"_s});
    EXPECT_EQ(prontos.size(), 1);
}

TEST_F(PreparoTeste, AChangedContextDropsTheAttachmentSilently) {
    bool valido = true;
    QStringList avisos;
    roteiro.respostas.insert(u"falha.txt"_s, []() -> QList<ContentPart> { throw std::runtime_error("x"); });
    roteiro.respostas.insert(u"vazio.txt"_s, [] { return QList<ContentPart>{}; });
    preparo->receber(
        arquivos({"ok.txt", "falha.txt"}), [&] { return valido; }, [&](QString t) { avisos << t; });
    // The job's check asks the caller's condition anew each time, so the change of `valido` below
    // shows at once.
    EXPECT_TRUE(roteiro.iniciados.first()->valido());
    valido = false;
    EXPECT_FALSE(roteiro.iniciados.first()->valido());
    // One job succeeds and the other fails, yet both vanish alike: no parts, no error card and no
    // notice, because the place they were meant for is gone.
    Roteiro::terminar(roteiro.de(u"ok.txt"_s));
    Roteiro::terminar(roteiro.de(u"falha.txt"_s));
    EXPECT_TRUE(preparo->vazio());
    EXPECT_FALSE(preparo->temErro());
    EXPECT_TRUE(prontos.isEmpty());
    EXPECT_TRUE(avisos.isEmpty());

    // An empty result removes the card without handing anything over.
    preparo->receber(arquivos({"vazio.txt"}));
    // This file came without a condition of its own, so `valido` still being false does not
    // matter. It is the empty result that removes the card.
    Roteiro::terminar(roteiro.de(u"vazio.txt"_s));
    EXPECT_TRUE(preparo->vazio());
    EXPECT_TRUE(prontos.isEmpty());
}

TEST_F(PreparoTeste, AfterDisposalNothingIsReceivedRetriedOrHandedOver) {
    preparo->receber(arquivos({"a.txt", "b.txt", "c.txt"}));
    const auto primeiro = roteiro.iniciados.first();
    // Disposal marks the attachments as discarded and makes the running jobs' checks answer false.
    // It does not stop the jobs, which still have to end.
    preparo->dispose();
    EXPECT_TRUE(primeiro->anexo->descartado());
    EXPECT_FALSE(primeiro->valido());
    // This ending would normally start "c.txt", but the count stays at 2 because a disposed queue
    // starts nothing more.
    Roteiro::terminar(primeiro);
    EXPECT_TRUE(prontos.isEmpty());
    EXPECT_EQ(roteiro.iniciados.size(), 2);
    preparo->receber(arquivos({"d.txt"}));
    EXPECT_EQ(roteiro.iniciados.size(), 2);
    // The owner goes away while a preparation still runs: it ends without effect.
    auto segundo = roteiro.iniciados[1];
    // The second job is still at its gate when the queue is destroyed. Its ending must not touch
    // the queue or call the owner.
    preparo.reset();
    Roteiro::terminar(segundo);
    EXPECT_TRUE(prontos.isEmpty());
}

TEST(CartaoDoAnexo, StatesTextsAndLookInBothThemes) {
    apoio::abrirStoreDeTeste();
    QTemporaryDir pasta;
    const QString foto = QDir(pasta.path()).filePath(u"praia.png"_s);
    // A real picture is saved, so the first card has an image file behind it.
    QImage imagem(320, 200, QImage::Format_RGB32);
    imagem.fill(QColor(0x3b, 0x82, 0xf6));
    ASSERT_TRUE(imagem.save(foto));

    // Two queues: one whose images are still being prepared, one whose documents failed
    // (one retryable, one refused) while a third reports a step.
    Roteiro imagens, documentos;
    documentos.respostas.insert(u"contrato-de-locacao-do-apartamento.pdf"_s,
                                []() -> QList<ContentPart> { throw std::runtime_error("disco cheio"); });
    documentos.respostas.insert(u"enorme.zipx"_s, []() -> QList<ContentPart> {
        throw AnexoRecusado(u"enorme.zipx: passa do teto de 20 MB."_s);
    });
    // The queues are declared after their scripts, so they are destroyed before them. The scripts
    // then open the remaining gates.
    PreparoDeAnexos deImagens(imagens.preparar(), [](QList<ContentPart>) {});
    PreparoDeAnexos deDocumentos(documentos.preparar(), [](QList<ContentPart>) {});
    // The second image comes from memory and has no path; it gets the name "clipboard.png",
    // checked below.
    deImagens.receber({ArquivoEscolhido::doCaminho(foto), ArquivoEscolhido::daMemoria(QByteArray())});
    deDocumentos.receber(arquivos({"contrato-de-locacao-do-apartamento.pdf", "enorme.zipx", "notas.md"}));
    // "notas.md" is third in its queue and starts only when one of the first two ends. Its step
    // can therefore be reported only after these calls.
    Roteiro::terminar(documentos.de(u"contrato-de-locacao-do-apartamento.pdf"_s));
    Roteiro::terminar(documentos.de(u"enorme.zipx"_s));
    documentos.de(u"notas.md"_s)->etapa(u"lendo no servidor..."_s);
    // The checks below use positions in this joined list: 0 and 1 are the images, 2 the failure
    // that can be retried, 3 the refused file and 4 the one reporting a step.
    const QList<AnexoPtr> itens = deImagens.itens() + deDocumentos.itens();

    for (const auto modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        QWidget faixa;
        auto* linha = new QHBoxLayout(&faixa);
        QList<CartaoDeAnexoEmPreparo*> cartoes;
        for (const AnexoPtr& a : itens) {
            auto* c = new CartaoDeAnexoEmPreparo(a, {}, {});
            cartoes << c;
            // The layout makes each card a child of `faixa`, which destroys them at the end of the
            // pass. `cartoes` only borrows them.
            linha->addWidget(c);
        }
        faixa.resize(900, 120);
        faixa.show();
        ASSERT_EQ(itens.size(), 5);
        EXPECT_EQ(itens[1]->nome(), u"clipboard.png"_s);
        EXPECT_EQ(cartoes[0]->texto(), u"Preparando..."_s);
        EXPECT_EQ(cartoes[0]->toolTip(), u"praia.png · Preparando..."_s);
        EXPECT_EQ(cartoes[2]->texto(), u"Falhou"_s);
        // A failed card keeps a short label and puts the whole error in its tooltip, in place of
        // the name and step shown while preparing.
        EXPECT_EQ(cartoes[2]->toolTip(), u"Não consegui preparar o anexo: disco cheio"_s);
        EXPECT_EQ(cartoes[4]->texto(), u"lendo no servidor..."_s);
        // Image cards are 72 wide, documents 168; the close button sits past the corner.
        EXPECT_LT(cartoes[0]->width(), cartoes[2]->width());
        // Each button's object name ends with the attachment's id, so the right one can be found.
        auto* tentar2 = cartoes[2]->findChild<QToolButton*>(u"anexo-tentar-de-novo-"_s + itens[2]->id);
        auto* tentar3 = cartoes[3]->findChild<QToolButton*>(u"anexo-tentar-de-novo-"_s + itens[3]->id);
        ASSERT_TRUE(tentar2 && tentar3);
        EXPECT_TRUE(tentar2->isVisible());
        // The retry button exists on the refused card too, but stays hidden because another try
        // cannot help.
        EXPECT_FALSE(tentar3->isVisible());
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(cartoes[i]
                            ->findChild<QToolButton*>(u"anexo-em-preparo-remover-"_s + itens[i]->id)
                            ->isVisible());
        apoio::salvarCaptura(&faixa, modo == tema::Modo::claro ? u"anexos_em_preparo_claro"_s
                                                               : u"anexos_em_preparo_escuro"_s);
    }
    // This test has no fixture to restore the theme, so it does so itself.
    tema::aplicar(tema::Modo::claro, 1.0);
}

namespace {

// What one pick of images ended with: the files, or the failure's text.
struct EscolhaDeImagens {
    // Empty optional means the pick failed; an empty list means it ended with nothing chosen. The
    // tests depend on that difference.
    std::optional<QList<ArquivoEscolhido>> arquivos;
    QString erro;
    bool terminou = false;
};

// The parameters are taken by value because the coroutine outlives the call. The QPointer turns
// null if the window is destroyed, and the shared record stays valid until both sides are done
// with it.
QCoro::Task<> escolherImagensEm(QPointer<QWidget> pai, bool daCamera, std::shared_ptr<EscolhaDeImagens> r) {
    try {
        r->arquivos = co_await anexos::escolherImagens(pai, daCamera);
    } catch (const std::exception& e) {
        // The failure is stored as text instead of leaving the task, so a test can wait for the
        // end and then inspect it.
        r->erro = QString::fromUtf8(e.what());
    }
    r->terminou = true;
}

QFileDialog* seletorAberto() {
    // A file dialog is a window even when it has a parent, so it is listed here. Hidden ones are
    // skipped because a closed dialog may still be waiting for deletion.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

// The camera's stand-in: answers what the test gives it, when the test says so.
struct CameraDeTeste {
    camera::AoTerminar fim;
    QPointer<QWidget> pai;
    int aberturas = 0;
    bool abre = true;
    CameraDeTeste() {
        // The opener is shared by the whole program, and this one holds `this`. It has to be
        // replaced again before the object goes.
        anexos::abridorDaCameraParaTeste() = [this](QWidget* p, camera::AoTerminar f) {
            ++aberturas;
            // A refused opening is still counted, but the callback is not kept: `false` means it
            // will never be called.
            if (!abre) return false;
            pai = p;
            fim = std::move(f);
            return true;
        };
    }
    ~CameraDeTeste() {
        // The replacement holds no pointer to this object and passes calls on to the real camera.
        anexos::abridorDaCameraParaTeste() = [](QWidget* p, camera::AoTerminar f) {
            return camera::abrirCamera(p, std::move(f));
        };
    }
};

} // namespace

// The gallery is a file picker over the window that lists only the images the composer takes
// (in either case of their extension) and lets several be chosen at once: it answers every
// file chosen, in order; dismissed, or gone with its window, it answers none.
TEST(EscolhaDeImagensTeste, TheGalleryListsOnlyImagesAndAnswersEveryFileChosen) {
    const QString filtro = anexos::filtroDeImagens();
    EXPECT_TRUE(filtro.startsWith(u"Imagens ("_s)) << filtro.toStdString();
    // Takes what follows the first parenthesis and drops the closing one, leaving the patterns
    // separated by spaces. Comparing whole items keeps "*.jpg" from matching part of another
    // pattern.
    const QString padroes = filtro.section(u'(', 1).chopped(1);
    for (const QString& p :
         {u"*.jpg"_s, u"*.JPG"_s, u"*.jpeg"_s, u"*.png"_s, u"*.PNG"_s, u"*.webp"_s, u"*.GIF"_s})
        EXPECT_TRUE(padroes.split(u' ').contains(p)) << p.toStdString();
    EXPECT_FALSE(filtro.contains(u"(*)"_s));
    EXPECT_FALSE(filtro.contains(u"*.txt"_s));
    EXPECT_FALSE(filtro.contains(u"*.pdf"_s));

    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString a = QDir(pasta.path()).filePath(u"a.png"_s);
    // The upper-case extension checks that such a file can be chosen as well.
    const QString b = QDir(pasta.path()).filePath(u"B.JPG"_s);
    ASSERT_TRUE(img.save(a, "PNG"));
    ASSERT_TRUE(img.save(b, "JPG"));
    QFile texto(QDir(pasta.path()).filePath(u"notas.txt"_s));
    ASSERT_TRUE(texto.open(QIODevice::WriteOnly));
    texto.write("texto\n");
    texto.close();

    // The window is held by pointer so that the last block can destroy it while the dialog is
    // open.
    auto janela = std::make_unique<QWidget>();
    janela->resize(400, 300);
    janela->show();
    {
        SCOPED_TRACE("two images chosen");
        auto r = std::make_shared<EscolhaDeImagens>();
        auto tarefa = escolherImagensEm(janela.get(), false, r);
        // The dialog may not be visible when the call returns, so the loop runs until it is.
        ASSERT_TRUE(apoio::girarAte([] { return seletorAberto() != nullptr; }));
        QFileDialog* d = seletorAberto();
        EXPECT_EQ(d->parentWidget(), janela.get());
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFiles);
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(d->nameFilters(), QStringList{filtro});
        // The folder is set first, because the names selected next have no path and are resolved
        // against it.
        d->setDirectory(pasta.path());
        // Several names are given in one text, each in quotes, the way the dialog's name field
        // writes a multiple choice.
        d->selectFile(u"\"a.png\" \"B.JPG\""_s);
        // `accept` is protected in QFileDialog but public in QDialog. It is virtual, so the file
        // dialog's own version still runs.
        static_cast<QDialog*>(d)->accept();
        apoio::aguardar(std::move(tarefa));
        ASSERT_TRUE(r->terminou);
        EXPECT_TRUE(r->erro.isEmpty()) << r->erro.toStdString();
        ASSERT_TRUE(r->arquivos);
        QStringList caminhos;
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link, which would make equal files look different.
        for (const ArquivoEscolhido& f : *r->arquivos)
            caminhos << QFileInfo(f.caminho).canonicalFilePath();
        EXPECT_EQ(caminhos,
                  (QStringList{QFileInfo(a).canonicalFilePath(), QFileInfo(b).canonicalFilePath()}));
        // The dialog may close a little after the answer arrives. Waiting for that keeps the next
        // block from finding the old one.
        EXPECT_TRUE(apoio::girarAte([] { return seletorAberto() == nullptr; }));
    }
    {
        SCOPED_TRACE("dismissed");
        auto r = std::make_shared<EscolhaDeImagens>();
        auto tarefa = escolherImagensEm(janela.get(), false, r);
        ASSERT_TRUE(apoio::girarAte([] { return seletorAberto() != nullptr; }));
        // Dismissing is not a failure: the list is present and empty, and there is no error text.
        seletorAberto()->reject();
        apoio::aguardar(std::move(tarefa));
        ASSERT_TRUE(r->arquivos);
        EXPECT_TRUE(r->arquivos->isEmpty());
        EXPECT_TRUE(r->erro.isEmpty());
    }
    {
        SCOPED_TRACE("its window goes while it is open");
        auto r = std::make_shared<EscolhaDeImagens>();
        auto tarefa = escolherImagensEm(janela.get(), false, r);
        ASSERT_TRUE(apoio::girarAte([] { return seletorAberto() != nullptr; }));
        // Destroying the window takes its dialog along. The waiting task still has to end, with an
        // empty list, instead of hanging.
        janela.reset();
        apoio::aguardar(std::move(tarefa));
        ASSERT_TRUE(r->arquivos);
        EXPECT_TRUE(r->arquivos->isEmpty());
        EXPECT_EQ(seletorAberto(), nullptr);
    }
}

// The camera takes one photo, handed on as PNG bytes of the same picture; a cancel gives no
// file, and the camera's failure (or no media module to open one) reaches the caller, which
// says the camera could not open.
TEST(EscolhaDeImagensTeste, TheCameraGivesOnePhotoOrNothingAndItsFailuresReachTheCaller) {
    // The replaced opener must be in place before the first pick, or a real camera window would be
    // asked for.
    CameraDeTeste camera;
    QWidget janela;
    QImage foto(64, 48, QImage::Format_RGB32);
    foto.fill(QColor(10, 120, 200));
    {
        SCOPED_TRACE("a photo");
        auto r = std::make_shared<EscolhaDeImagens>();
        auto tarefa = escolherImagensEm(&janela, true, r);
        // No spinning is needed: the coroutine runs up to its first wait during the call, so the
        // opener has already been asked.
        ASSERT_TRUE(camera.fim);
        EXPECT_EQ(camera.pai, &janela);
        // The callback is taken out of the field before it runs. The field is then empty, so
        // finding it filled in the next block proves that the camera was opened again.
        std::exchange(camera.fim, {})(foto, QString());
        apoio::aguardar(std::move(tarefa));
        ASSERT_TRUE(r->arquivos);
        ASSERT_EQ(r->arquivos->size(), 1);
        const ArquivoEscolhido& f = r->arquivos->first();
        EXPECT_FALSE(f.temCaminho());
        // The name is "foto-", eight digits, a dash, six digits and ".png";
        // "foto-12345678-123456.png" would match.
        static const QRegularExpression nome(u"^foto-\\d{8}-\\d{6}\\.png$"_s);
        EXPECT_TRUE(nome.match(f.nome()).hasMatch()) << f.nome().toStdString();
        EXPECT_TRUE(anexos::ehImagemAnexavel(f.nome()));
        QImage lida;
        ASSERT_TRUE(lida.loadFromData(f.bytes, "PNG"));
        EXPECT_EQ(lida.size(), foto.size());
        // PNG loses nothing, so the pixel can be compared exactly.
        EXPECT_EQ(lida.pixelColor(5, 5), foto.pixelColor(5, 5));
    }
    {
        SCOPED_TRACE("cancelled");
        auto r = std::make_shared<EscolhaDeImagens>();
        auto tarefa = escolherImagensEm(&janela, true, r);
        ASSERT_TRUE(camera.fim);
        // A null image with no error text means the person cancelled, which gives an empty list.
        std::exchange(camera.fim, {})(QImage(), QString());
        apoio::aguardar(std::move(tarefa));
        ASSERT_TRUE(r->arquivos);
        EXPECT_TRUE(r->arquivos->isEmpty());
        EXPECT_TRUE(r->erro.isEmpty());
    }
    {
        SCOPED_TRACE("the camera failed");
        auto r = std::make_shared<EscolhaDeImagens>();
        auto tarefa = escolherImagensEm(&janela, true, r);
        ASSERT_TRUE(camera.fim);
        // The same null image with an error text is a failure: the text reaches the caller as an
        // exception and no list is set.
        std::exchange(camera.fim, {})(QImage(), u"dispositivo ocupado"_s);
        apoio::aguardar(std::move(tarefa));
        EXPECT_FALSE(r->arquivos);
        EXPECT_EQ(r->erro, u"dispositivo ocupado"_s);
        // The flag chooses the sentence for the camera; without it the same error is reported as
        // the file picker's.
        EXPECT_EQ(anexos::erroDoSeletor(r->erro, true),
                  u"Não consegui abrir a câmera: dispositivo ocupado"_s);
        EXPECT_EQ(anexos::erroDoSeletor(r->erro),
                  u"Não consegui abrir o seletor de arquivos: dispositivo ocupado"_s);
    }
    {
        SCOPED_TRACE("no camera window could open");
        camera.abre = false;
        auto r = std::make_shared<EscolhaDeImagens>();
        // With the opening refused no callback will come, so the task ends by itself and can be
        // awaited directly.
        apoio::aguardar(escolherImagensEm(&janela, true, r));
        EXPECT_FALSE(r->arquivos);
        EXPECT_EQ(r->erro, u"nenhuma câmera encontrada"_s);
    }
    // One opening for each of the four blocks, the refused one included.
    EXPECT_EQ(camera.aberturas, 4);
}
