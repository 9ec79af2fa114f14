// The media viewer: the kind of a medium, the executable names, time and text pages, PDF
// pages drawn by the real rasteriser, and the viewer (paging, loading once, zoom, actions,
// the security refusal and the account closing it).

#include "ui/arquivos/visualizador_midia.h"

#include "ui/base/lumora_title_bar.h"

#include "apoio/abridor_de_teste.h"
#include "apoio/captura.h"
#include "apoio/fontes.h"
#include "apoio/tarefa.h"
#include "apoio/traducao.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/base/relogio.h"
#include "core/documentos/previa_pdf.h"
#include "core/nucleo/processo.h"
#include "ui/arquivos/pagina_de_audio.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/reprodutor_do_video.h"
#include "ui/base/tema.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The session belongs to the application-wide state, so what one test sets there would reach the
// next. The fixture resets it both before and after each test.
SessaoDaConta& sessao() {
    return AppState::instance().sessaoDaConta();
}

// A viewer the test opened: a viewer that closes deletes itself later, as in the window, so the
// test lets go of it only if it is still there.
class VisualizadorAberto {
public:
    explicit VisualizadorAberto(VisualizadorDeMidia* v) : _v(v) {}
    VisualizadorAberto(VisualizadorAberto&&) = default;
    VisualizadorAberto(const VisualizadorAberto&) = delete;
    // The pointer is null once the viewer has deleted itself, and deleting null does nothing, so
    // the viewer is freed exactly once whichever side gets there first.
    ~VisualizadorAberto() { delete _v.data(); }
    VisualizadorDeMidia* get() const { return _v.data(); }
    // Gives null after the viewer is gone. Tests that use it after closing a viewer depend on the
    // deferred deletion not having run yet.
    VisualizadorDeMidia* operator->() const { return _v.data(); }
    VisualizadorDeMidia& operator*() const { return *_v; }

private:
    // QPointer clears itself when the object is destroyed, which a raw pointer would not do.
    QPointer<VisualizadorDeMidia> _v;
};

// The file is closed when `f` goes out of scope, so a viewer opened on the next line finds all the
// bytes. A failed ASSERT returns from this helper only, not from the test that called it.
void escrever(const QString& caminho, const QByteArray& bytes) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A PDF of `paginas` blank pages of 200 by 200 points, with a correct cross-reference table.
QByteArray pdfDePaginas(int paginas) {
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> posicoes;
    // The offset is stored before the object is appended, and the table below lists offsets in
    // call order, so objects must be added with consecutive numbers starting at 1.
    auto objeto = [&](int n, const QByteArray& corpo) {
        posicoes.append(pdf.size());
        pdf += QByteArray::number(n) + " 0 obj\n" + corpo + "\nendobj\n";
    };
    objeto(1, "<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray filhos;
    // Pages are numbered from 3 because 1 and 2 are the catalog and the page tree. For 100 pages
    // the list runs from "3 0 R" to "102 0 R", matching the objects added further down.
    for (int i = 0; i < paginas; ++i)
        filhos += QByteArray::number(3 + i) + " 0 R ";
    objeto(2, "<< /Type /Pages /Kids [" + filhos + "] /Count " + QByteArray::number(paginas) + " >>");
    for (int i = 0; i < paginas; ++i)
        objeto(3 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    const qsizetype xref = pdf.size();
    // Entry 0 heads the free list and is not in `posicoes`, hence the extra one in the count, both
    // here and in the trailer's Size.
    pdf += "xref\n0 " + QByteArray::number(posicoes.size() + 1) + "\n0000000000 65535 f \n";
    // Padding to ten digits keeps each entry at the fixed 20 bytes that lets a reader jump
    // straight to entry n.
    for (qsizetype p : posicoes)
        pdf += QByteArray::number(p).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(posicoes.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

struct MidiaTeste : ::testing::Test {
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        ASSERT_TRUE(pasta.isValid());
        // Tests start signed out. A viewer opened under one account closes when the account
        // changes, so an account left behind would alter what the tests see.
        sessao().definirContaParaTeste(std::nullopt);
        // Records what would have been opened and reports success, so no program starts during the
        // tests. The lambda refers to the fixture, which is why TearDown takes it out.
        apoio::abrirCom([this](const QUrl& u) {
            abertos << u;
            return true;
        });
        // Notices are not tied to the fixture, and some tests compare the whole list of visible
        // ones, so both ends of a test clear it.
        AvisoNoTopo::esconderAvisos();
    }
    void TearDown() override {
        apoio::abrirPeloDesktop();
        sessao().definirContaParaTeste(std::nullopt);
        AvisoNoTopo::esconderAvisos();
    }
    QString em(const QString& nome) const { return QDir(pasta.path()).filePath(nome); }
    // An item whose loader gives `arquivo` and counts its runs.
    MidiaVisualizavel item(const QString& nome, const QString& mime, std::optional<QString> arquivo) {
        MidiaVisualizavel m;
        m.id = nome;
        m.nome = nome;
        m.mime = mime;
        // The path is captured by value, so the loader does not depend on the arguments of this
        // function. It finishes without waiting on anything, and nullopt stands for a file that
        // could not be obtained.
        m.carregar = [arquivo]() -> QCoro::Task<std::optional<QString>> { co_return arquivo; };
        return m;
    }
    // An empty `valido` means that the opening screen gives no check of its own. The default width
    // is large enough for the separate action buttons, and one test passes 600 to get the narrow
    // layout.
    VisualizadorAberto abrir(QList<MidiaVisualizavel> itens, int inicio, std::function<bool()> valido = {},
                       QSize tamanho = QSize(1000, 700)) {
        // Created without a parent, so the wrapper returned below is what frees it.
        auto* v = new VisualizadorDeMidia(std::move(itens), inicio, std::move(valido), sessao());
        v->resize(tamanho);
        v->show();
        return VisualizadorAberto(v);
    }
    // Ready means that the current page holds one of its final contents. A notice such as "could
    // not open" counts too, so a test that needs a given kind of content must still look for it.
    static bool pronta(VisualizadorDeMidia& v) {
        return apoio::girarAte([&] {
            // The index is read again on each turn, so the wait follows the viewer if it changes
            // page meanwhile.
            const auto* p = v.findChild<QWidget*>(u"visualizador-midia-pagina-"_s + QString::number(v.atual()));
            return p && !p->findChildren<QWidget*>().isEmpty() &&
                   (p->findChild<QWidget*>(u"visualizador-midia-aviso"_s) ||
                    p->findChild<QWidget*>(u"visualizador-midia-texto"_s) ||
                    p->findChild<QWidget*>(u"visualizador-midia-imagem"_s) ||
                    p->findChild<QWidget*>(u"visualizador-midia-pdf"_s) ||
                    p->findChild<QWidget*>(u"visualizador-midia-audio"_s) ||
                    p->findChild<QWidget*>(u"visualizador-midia-video"_s));
        });
    }
    // A widget that is missing and one that is hidden give the same false. Qt also counts a widget
    // as hidden while one of its parents is, so the viewer must have been shown first.
    static bool visivel(QWidget& v, const QString& nome) {
        auto* w = v.findChild<QWidget*>(nome);
        return w && w->isVisible();
    }
    QTemporaryDir pasta;
    QList<QUrl> abertos;
};

} // namespace

TEST(TipoDaMidia, KindsByMimeTypeAndNameAndTheExecutableNames) {
    struct Caso {
        QString mime, nome;
        TipoDeMidia tipo;
    };
    // The rows pin the order of the rules. Parameters, case and outer spaces in the MIME type are
    // ignored, and a ".pdf" name wins even over "video/mp4". SVG is an image by type yet counts as
    // a document, and with no type the extension decides, as with "config.yml".
    const Caso casos[] = {
        {u"application/json; charset=utf-8"_s, u"dados"_s, TipoDeMidia::texto},
        {u"image/svg+xml"_s, u"logo.svg"_s, TipoDeMidia::documento},
        {u"application/octet-stream"_s, u"X.PDF"_s, TipoDeMidia::pdf},
        {QString(), u"config.yml"_s, TipoDeMidia::texto},
        {u" IMAGE/PNG "_s, u"a"_s, TipoDeMidia::imagem},
        {u"video/mp4"_s, u"a.pdf"_s, TipoDeMidia::pdf},
        {u"video/mp4"_s, u"filme"_s, TipoDeMidia::video},
        {u"audio/ogg"_s, u"som"_s, TipoDeMidia::audio},
        {u"text/html"_s, u"p"_s, TipoDeMidia::texto},
        {u"application/xml"_s, u"p"_s, TipoDeMidia::texto},
        {u"application/zip"_s, u"a.zip"_s, TipoDeMidia::documento},
        {QString(), u"sem_extensao"_s, TipoDeMidia::documento},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(visualizador_midia::tipoDaMidia(c.mime, c.nome), c.tipo) << c.mime.toStdString() << " " << c.nome.toStdString();

    // Only the last extension counts, whatever its case: "a.b.AppImage" is matched by "AppImage".
    for (const QString& sim : {u"x.DMG"_s, u"setup.exe"_s, u"a.b.AppImage"_s, u"run.sh"_s, u"x.js"_s,
                               u"atalho.desktop"_s, u"script.PY"_s, u"a.pl"_s})
        EXPECT_TRUE(visualizador_midia::extensaoExecutavel(sim)) << sim.toStdString();
    // The near misses: "x.dmg.txt" ends in a harmless extension, "dmg" has no dot and so no
    // extension, and "a.json" merely begins like "js".
    for (const QString& nao : {u"x.dmg.txt"_s, u"dmg"_s, u"foto.png"_s, u""_s, u"a.json"_s})
        EXPECT_FALSE(visualizador_midia::extensaoExecutavel(nao)) << nao.toStdString();

    EXPECT_EQ(visualizador_midia::fmt(5'000), u"0:05"_s);
    // Milliseconds are cut off, not rounded: 187'999 ms is 187 whole seconds, so 3:07 and not
    // 3:08.
    EXPECT_EQ(visualizador_midia::fmt(187'999), u"3:07"_s);
    // Minutes do not roll over into hours: 4'500 seconds give 75:00.
    EXPECT_EQ(visualizador_midia::fmt(4'500'000), u"75:00"_s);
    EXPECT_EQ(visualizador_midia::fmt((3600 + 15 * 60 + 3) * 1000), u"75:03"_s);
    // A negative time is shown as zero.
    EXPECT_EQ(visualizador_midia::fmt(-1), u"0:00"_s);
}

TEST_F(MidiaTeste, TextPagesReadTheBeginningAndReplaceWhatIsNotUtf8) {
    // The file is 2 MiB, four times the limit of 512 KiB (524'288 bytes). With one byte per
    // letter, the length of the string equals the number of bytes read.
    escrever(em(u"grande.log"_s), QByteArray(2 * 1024 * 1024, 'a'));
    EXPECT_EQ(visualizador_midia::lerTextoParaTeste(em(u"grande.log"_s)).size(), 524'288);
    escrever(em(u"latin.txt"_s), "caf\xe9 au lait");
    // The byte E9 is not valid UTF-8 when followed by a space. It becomes one U+FFFD and the rest
    // of the line is kept, so a bad byte does not cost the reader the whole text.
    EXPECT_EQ(visualizador_midia::lerTextoParaTeste(em(u"latin.txt"_s)), u"caf\uFFFD au lait"_s);
    // A character cut at the limit becomes a replacement character.
    escrever(em(u"corte.txt"_s), QByteArray(524'287, 'b') + "é");
    // The letter é takes two bytes, and after 524'287 letters only its first fits within the
    // limit. The decoder has to replace that half character instead of dropping it.
    EXPECT_TRUE(visualizador_midia::lerTextoParaTeste(em(u"corte.txt"_s)).endsWith(QChar(0xFFFD)));

    auto v = abrir({item(u"grande.log"_s, u"text/plain"_s, em(u"grande.log"_s))}, 0);
    ASSERT_TRUE(pronta(*v));
    auto* texto = v->findChild<QPlainTextEdit*>(u"visualizador-midia-texto"_s);
    ASSERT_NE(texto, nullptr);
    // The same limit holds through the whole viewer and not only in the reading function.
    EXPECT_EQ(texto->toPlainText().size(), 524'288);
}

// The media viewer too: a small picture at its own size (zoom works from there), a large one
// fitted down, and the layer under the window's title bar.
TEST_F(MidiaTeste, APictureIsNeverBlownUpAndTheWindowsControlsStayInReach) {
    QImage pequena(400, 300, QImage::Format_RGB32);
    pequena.fill(Qt::darkCyan);
    ASSERT_TRUE(pequena.save(em(u"pequena.png"_s)));
    QImage grande(3000, 2000, QImage::Format_RGB32);
    grande.fill(Qt::darkYellow);
    ASSERT_TRUE(grande.save(em(u"grande.png"_s)));
    QWidget janela;
    auto* coluna = new QVBoxLayout(&janela);
    // With no margins or spacing, the bottom of the bar is exactly where the rest of the window
    // begins, so the viewer's geometry can be compared to the pixel.
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    auto* barra = new LumoraTitleBar(AcoesDaMoldura{});
    coluna->addWidget(barra);
    coluna->addWidget(new QWidget, 1);
    janela.resize(1200, 800);
    janela.show();
    // The layout places the bar while events are handled. Measured before that, the bar might not
    // have its final height yet.
    QCoreApplication::processEvents();
    const int baixoDaBarra = barra->mapTo(&janela, QPoint(0, barra->height())).y();
    // If the bar had no height, the geometry checks below would pass without showing that the
    // viewer stays under it.
    ASSERT_GT(baixoDaBarra, 0);
    QList<MidiaVisualizavel> itens{item(u"pequena.png"_s, u"image/png"_s, em(u"pequena.png"_s)),
                                   item(u"grande.png"_s, u"image/png"_s, em(u"grande.png"_s))};
    // The viewer is created as a child of the window, which is how it is found on the next line.
    // The task is kept until the end of the test, because it finishes when the viewer closes.
    auto aberta = visualizador_midia::abrirVisualizadorDeMidia(&janela, itens, 0, {}, sessao());
    auto* v = janela.findChild<VisualizadorDeMidia*>();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->geometry(), QRect(0, baixoDaBarra, 1200, 800 - baixoDaBarra));
    ASSERT_TRUE(pronta(*v));
    // The current page's picture (the page of another item may still be on its way out).
    auto rotulo = [&]() -> QLabel* {
        auto* pagina = v->findChild<QWidget*>(u"visualizador-midia-pagina-"_s + QString::number(v->atual()));
        auto* area = pagina ? pagina->findChild<QWidget*>(u"visualizador-midia-imagem"_s) : nullptr;
        return area ? area->findChild<QLabel*>() : nullptr;
    };
    // The picture's area can exist before its pixels do, so being ready is not enough here.
    ASSERT_TRUE(apoio::girarAte([&] { return rotulo() && !rotulo()->pixmap().isNull(); }));
    // Still 400 by 300 although the layer has far more room.
    EXPECT_EQ(rotulo()->pixmap().size(), QSize(400, 300));
    apoio::salvarCaptura(&janela, u"visualizador_midia_pequena"_s);
    // `ir` takes a step and not an index: 1 moves from the first item to the second.
    v->ir(1);
    ASSERT_TRUE(pronta(*v));
    // Ruling out 400 by 300 makes sure that the large picture is measured and not the one shown
    // before it.
    ASSERT_TRUE(apoio::girarAte([&] {
        return rotulo() && !rotulo()->pixmap().isNull() && rotulo()->pixmap().size() != QSize(400, 300);
    }));
    const QSize mostrada = rotulo()->pixmap().size();
    EXPECT_LT(mostrada.width(), 1200);
    EXPECT_LT(mostrada.height(), 800 - baixoDaBarra);
    // 3000 by 2000 has a ratio of 1.5. The tolerance covers the rounding of both sides to whole
    // pixels.
    EXPECT_NEAR(double(mostrada.width()) / mostrada.height(), 1.5, 0.02);
    janela.resize(1300, 900);
    QCoreApplication::processEvents();
    // The layer follows the window: its top stays at the bar and the remainder fills the new size.
    EXPECT_EQ(v->geometry(), QRect(0, baixoDaBarra, 1300, 900 - baixoDaBarra));
    // Closing comes first because the task ends only once the viewer has closed; awaited before
    // that, it would not finish.
    v->fechar();
    apoio::aguardar(std::move(aberta));
}

TEST_F(MidiaTeste, PdfPagesStopAtSixtyAndALargeFileIsNotRendered) {
    escrever(em(u"cem.pdf"_s), pdfDePaginas(100));
    // The second argument is what the failure notice's button calls to open the file outside. It
    // is empty here because no button is pressed.
    PaginasPdf paginas(em(u"cem.pdf"_s), {});
    ASSERT_TRUE(apoio::girarAte([&] { return paginas.pronta() || paginas.falhou(); }));
    EXPECT_FALSE(paginas.falhou());
    // The file really has 100 pages, so 60 is the limit of the view and not the end of the
    // document.
    EXPECT_EQ(paginas.paginas(), 60);

    escrever(em(u"tres.pdf"_s), pdfDePaginas(3));
    PaginasPdf poucas(em(u"tres.pdf"_s), {});
    ASSERT_TRUE(apoio::girarAte([&] { return poucas.pronta() || poucas.falhou(); }));
    EXPECT_EQ(poucas.paginas(), 3);

    QFile grande(em(u"grande.pdf"_s));
    ASSERT_TRUE(grande.open(QIODevice::WriteOnly));
    grande.write("%PDF-1.4\n");
    // Extending the file by size gives 30 MiB without having to write them. The valid header
    // stays, so it is the size that causes the refusal.
    ASSERT_TRUE(grande.resize(30 * 1024 * 1024));
    grande.close();
    int abriuFora = 0;
    PaginasPdf recusada(em(u"grande.pdf"_s), [&] { ++abriuFora; });
    // At once: nothing is read or drawn.
    EXPECT_TRUE(recusada.falhou());
    ASSERT_NE(recusada.findChild<QLabel*>(u"visualizador-midia-aviso-texto"_s), nullptr);
    EXPECT_EQ(recusada.findChild<QLabel*>(u"visualizador-midia-aviso-texto"_s)->text(),
              u"Sem prévia para este tipo de arquivo."_s);
    auto* abrir = recusada.findChild<QPushButton*>(u"visualizador-midia-abrir-com-central"_s);
    ASSERT_NE(abrir, nullptr);
    // The page is shown before the click because the simulated mouse event needs a visible button.
    recusada.show();
    QTest::mouseClick(abrir, Qt::LeftButton);
    EXPECT_EQ(abriuFora, 1);

    escrever(em(u"quebrado.pdf"_s), "%PDF-1.4 nada aqui");
    PaginasPdf quebrada(em(u"quebrado.pdf"_s), {});
    // In contrast to the oversized file, this one is small enough to be tried, so its failure is
    // awaited.
    ASSERT_TRUE(apoio::girarAte([&] { return quebrada.pronta() || quebrada.falhou(); }));
    EXPECT_TRUE(quebrada.falhou());
}

// The pages are drawn by the drawing program, never in this process: one that hangs is ended at
// its limit (the program's clock) and the page says it failed; one that crashes after a page
// leaves that page shown and this program running; a page taken away ends its program at once.
TEST_F(MidiaTeste, PdfPagesComeFromTheirOwnProgramWhichEndsWhenStuckCrashedOrNoLongerWanted) {
    escrever(em(u"tres.pdf"_s), pdfDePaginas(3));
    const QString pids = em(u"pids"_s);
    const auto ultimoPid = [&]() -> qint64 {
        QFile f(pids);
        if (!f.open(QIODevice::ReadOnly)) return 0;
        const QList<QByteArray> linhas = f.readAll().trimmed().split('\n');
        return linhas.last().toLongLong();
    };
    const auto vivo = [](qint64 pid) { return pid > 0 && nucleo::inicioDoProcesso(pid).has_value(); };
    // Whatever fails below, the real drawing program and the system clock come back.
    struct Restaurar {
        ~Restaurar() {
            previa_pdf::paraTestesParaTeste({});
            // The test removes the manual clock itself halfway through, so this removes it only if
            // it is still installed.
            if (relogio::RelogioManual::atual()) relogio::RelogioManual::desinstalar();
        }
    } restaurar;
    // Installed before the first page is built, so the limit of its drawing program is counted on
    // this clock and the test need not wait for it in real time.
    relogio::RelogioManual::instalar();
    // `cat` takes in all of its input until it is closed, and only then is the pid written. `exec`
    // makes sleep take over the shell's own process, so the recorded pid is the one that must
    // disappear.
    const QString parado = u"cat > /dev/null; echo $$ >> '"_s + pids + u"'; exec sleep 300"_s;
    // With `sh -c`, the argument after the script becomes $0, so "desenho" only fills that place
    // and the arguments the page adds start at $1.
    previa_pdf::paraTestesParaTeste(u"/bin/sh"_s, {u"-c"_s, parado, u"desenho"_s});

    // Stuck: nothing for the limit of a page, then the failure, and nothing left running.
    {
        PaginasPdf preso(em(u"tres.pdf"_s), {});
        // The clock must not move before the program is really running, or the limit would be
        // tested against a process that had not started.
        ASSERT_TRUE(apoio::girarAte([&] { return vivo(ultimoPid()); }));
        const qint64 pid = ultimoPid();
        // Stops 100 ms short of the limit. The later step of 200 ms then lands 100 ms past it, so
        // the two checks close in on the limit from both sides.
        relogio::RelogioManual::atual()->avancar(previa_pdf::kEspera.count() - 100);
        // The condition is never true, so this simply turns the event loop for 50 ms, giving an
        // early failure the chance to show itself.
        apoio::girarAte([] { return false; }, 50);
        EXPECT_FALSE(preso.falhou()) << "still within its limit";
        relogio::RelogioManual::atual()->avancar(200);
        ASSERT_TRUE(apoio::girarAte([&] { return preso.falhou(); }));
        EXPECT_EQ(preso.paginas(), 0);
        // The failure may be reported before the system has finished removing the process, so its
        // end is awaited and not read once.
        EXPECT_TRUE(apoio::girarAte([&] { return !vivo(pid); }));
    }
    // Taken away while its program is stuck: the program ends without waiting for the limit.
    {
        auto levado = std::make_unique<PaginasPdf>(em(u"tres.pdf"_s), std::function<void()>{});
        // The pid file still holds the line of the earlier program. Comparing with it lets the
        // wait recognise the line added by the new one.
        const qint64 antes = ultimoPid();
        ASSERT_TRUE(apoio::girarAte([&] { return ultimoPid() != antes && vivo(ultimoPid()); }));
        const qint64 pid = ultimoPid();
        // The manual clock is not moved in this block, so the time limit cannot be what ends the
        // program: only the destruction of the page can.
        levado.reset();
        EXPECT_TRUE(apoio::girarAte([&] { return !vivo(pid); }));
    }
    // The remaining cases run the real drawing program, so they go back to the system clock.
    relogio::RelogioManual::desinstalar();
    // Crashed after its first page: that page stays, and this process goes on.
    const QString real = previa_pdf::programaDoDesenhoParaTeste();
    // The script runs the real program with 1 as its third argument, which yields a single page,
    // and then kills its own shell with SIGSEGV. The page therefore sees a program that crashed
    // after delivering something.
    previa_pdf::paraTestesParaTeste(
        u"/bin/sh"_s, {u"-c"_s, u"'"_s + real + u"' \"$1\" \"$2\" 1; kill -SEGV $$"_s, u"desenho"_s});
    PaginasPdf caiu(em(u"tres.pdf"_s), {});
    ASSERT_TRUE(apoio::girarAte([&] { return caiu.pronta() || caiu.falhou(); }));
    // A crash counts as a failure only when there is nothing to show; with one page drawn the view
    // is ready.
    EXPECT_FALSE(caiu.falhou());
    EXPECT_EQ(caiu.paginas(), 1);
    previa_pdf::paraTestesParaTeste({});
    // The real program again: every page.
    PaginasPdf todas(em(u"tres.pdf"_s), {});
    ASSERT_TRUE(apoio::girarAte([&] { return todas.pronta() || todas.falhou(); }));
    EXPECT_EQ(todas.paginas(), 3);
}

TEST_F(MidiaTeste, PagingLoadsEachItemOnceAndZoomStaysWithinOneToSix) {
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    ASSERT_TRUE(img.save(em(u"a.png"_s)));
    escrever(em(u"b.txt"_s), "texto");
    // Declared before the viewer, so the counter outlives the loader that refers to it.
    int cargas = 0;
    MidiaVisualizavel contada = item(u"a.png"_s, u"image/png"_s, em(u"a.png"_s));
    const QString arquivo = em(u"a.png"_s);
    // Replaces the loader from `item` with one that counts, so the checks at the end can tell a
    // page shown again from a file fetched again.
    contada.carregar = [&cargas, arquivo]() -> QCoro::Task<std::optional<QString>> {
        ++cargas;
        co_return arquivo;
    };
    // Three items, each of a different kind: a picture, a text, and one whose loader gives
    // nothing. The starting index 99 lies beyond the list and is brought back to the last item, 2.
    auto v = abrir({contada, item(u"b.txt"_s, u"text/plain"_s, em(u"b.txt"_s)),
                    item(u"c.bin"_s, u"application/octet-stream"_s, std::nullopt)},
                   99);
    EXPECT_EQ(v->atual(), 2);
    ASSERT_TRUE(pronta(*v));
    EXPECT_EQ(v->findChild<QLabel*>(u"visualizador-midia-posicao"_s)->text(), u"3/3"_s);
    // The loader of the third item returned nullopt, and the page turns that into a message of its
    // own.
    EXPECT_EQ(v->findChild<QLabel*>(u"visualizador-midia-aviso-texto"_s)->text(), u"Não consegui abrir o arquivo"_s);
    EXPECT_FALSE(visivel(*v, u"visualizador-midia-proximo"_s));
    EXPECT_TRUE(visivel(*v, u"visualizador-midia-anterior"_s));
    // Paging does not wrap around: at the last item the key does nothing.
    QTest::keyClick(v.get(), Qt::Key_Right);
    EXPECT_EQ(v->atual(), 2);
    QTest::mouseClick(v->findChild<QAbstractButton*>(u"visualizador-midia-miniatura-0"_s), Qt::LeftButton);
    EXPECT_EQ(v->atual(), 0);
    ASSERT_TRUE(pronta(*v));
    EXPECT_TRUE(visivel(*v, u"visualizador-midia-mais"_s));
    // More presses than the range needs, so the scale ends on its limit. The second loop does the
    // same at the lower end, and further presses must not go past either one.
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(v.get(), Qt::Key_Equal);
    EXPECT_DOUBLE_EQ(v->escala(), 6.0);
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(v.get(), Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(v->escala(), 1.0);
    // Leaves the picture enlarged so that the change of page has something to reset; the scale
    // does not carry over to the next item.
    v->ampliar(1.5);
    QTest::keyClick(v.get(), Qt::Key_Right);
    EXPECT_DOUBLE_EQ(v->escala(), 1.0);
    ASSERT_TRUE(pronta(*v));
    // A text page has no zoom, so the button that was visible on the picture is now hidden.
    EXPECT_FALSE(visivel(*v, u"visualizador-midia-mais"_s));
    QTest::keyClick(v.get(), Qt::Key_Left);
    ASSERT_TRUE(pronta(*v));
    // The picture has been shown twice by now, but its loader ran once. The viewer's own count,
    // read on the next line, has to agree with the loader's.
    EXPECT_EQ(cargas, 1);
    EXPECT_EQ(v->carregamentos(0), 1);
    EXPECT_EQ(v->carregamentos(1), 1);

    // Alone: no position, arrows or strip.
    auto sozinho = abrir({item(u"b.txt"_s, u"text/plain"_s, em(u"b.txt"_s))}, 0);
    EXPECT_FALSE(visivel(*sozinho, u"visualizador-midia-posicao"_s));
    EXPECT_FALSE(visivel(*sozinho, u"visualizador-midia-anterior"_s));
    EXPECT_FALSE(visivel(*sozinho, u"visualizador-midia-tira"_s));
    // Narrow: the actions sit in one menu.
    auto estreito = abrir({item(u"b.txt"_s, u"text/plain"_s, em(u"b.txt"_s))}, 0, {}, QSize(600, 700));
    EXPECT_TRUE(visivel(*estreito, u"visualizador-midia-acoes"_s));
    EXPECT_FALSE(visivel(*estreito, u"visualizador-midia-baixar"_s));
}

TEST_F(MidiaTeste, OpeningWithTheSystemRefusesExecutablesAndTheAccountClosesTheViewer) {
    // The capital letters check on a real opening that the case of the extension does not matter.
    escrever(em(u"x.DMG"_s), "binário");
    escrever(em(u"nota.txt"_s), "ok");
    int cargas = 0;
    MidiaVisualizavel perigoso = item(u"x.DMG"_s, u"application/octet-stream"_s, em(u"x.DMG"_s));
    const QString arquivo = em(u"x.DMG"_s);
    perigoso.carregar = [&cargas, arquivo]() -> QCoro::Task<std::optional<QString>> {
        ++cargas;
        co_return arquivo;
    };
    auto v = abrir({perigoso, item(u"nota.txt"_s, u"text/plain"_s, em(u"nota.txt"_s))}, 0);
    ASSERT_TRUE(pronta(*v));
    // Opening is a task because the file may first have to be loaded, so it is awaited before the
    // recorder is read.
    apoio::aguardar(v->abrirCom());
    EXPECT_TRUE(abertos.isEmpty());
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Este tipo de arquivo não abre aqui por segurança. Baixe se confiar na origem."_s});
    v->ir(1);
    ASSERT_TRUE(pronta(*v));
    apoio::aguardar(v->abrirCom());
    // The same call on a harmless file does reach the opener, which shows that the refusal
    // depended on the name. The list holds this address alone.
    EXPECT_EQ(abertos, QList<QUrl>{QUrl::fromLocalFile(em(u"nota.txt"_s))});

    // Signing in as someone else: closed for good, nothing of the media shown.
    ZuAccount conta;
    // The viewer was opened while signed out, so having any account at all is already a change.
    conta.id = u"outra"_s;
    sessao().definirContaParaTeste(conta);
    // The signal is sent by hand: the viewer reacts to `mudou`, and the test does not count on the
    // test setter to emit it.
    Q_EMIT sessao().mudou();
    EXPECT_TRUE(v->fechado());
    EXPECT_TRUE(visivel(*v, u"visualizador-midia-conta-mudou"_s));
    EXPECT_FALSE(visivel(*v, u"visualizador-midia-barra"_s));
    // The notice is itself a button, and clicking it is what dismisses the layer.
    EXPECT_EQ(v->findChild<QPushButton*>(u"visualizador-midia-conta-mudou"_s)->text(), u"A conta mudou. Abra novamente."_s);
    // Cleared so that the check after the next call speaks only of what happened once the viewer
    // was closed.
    abertos.clear();
    apoio::aguardar(v->abrirCom());
    EXPECT_TRUE(abertos.isEmpty());
    // `fechado()` is already true at this point, while the signal comes only with the click. The
    // first says that the media can no longer be used, the second that the layer is leaving.
    QSignalSpy fechou(v.get(), &VisualizadorDeMidia::fechou);
    QTest::mouseClick(v->findChild<QPushButton*>(u"visualizador-midia-conta-mudou"_s), Qt::LeftButton);
    EXPECT_EQ(fechou.count(), 1);

    // Signing out closes one opened while signed in.
    sessao().definirContaParaTeste(conta);
    auto aberta = abrir({item(u"nota.txt"_s, u"text/plain"_s, em(u"nota.txt"_s))}, 0);
    ASSERT_TRUE(pronta(*aberta));
    // The opposite change: the viewer was opened under an account, which is now gone.
    sessao().definirContaParaTeste(std::nullopt);
    Q_EMIT sessao().mudou();
    EXPECT_TRUE(aberta->fechado());
    EXPECT_TRUE(visivel(*aberta, u"visualizador-midia-conta-mudou"_s));

    // The opening screen's check failing closes it too.
    bool aindaMostrada = true;
    sessao().definirContaParaTeste(std::nullopt);
    // The check reads the flag by reference, so changing the variable later changes the answer.
    // The flag is declared first and so outlives the viewer.
    auto outra = abrir({item(u"nota.txt"_s, u"text/plain"_s, em(u"nota.txt"_s))}, 0, [&] { return aindaMostrada; });
    aindaMostrada = false;
    // Runs the check on demand. No account changed here, so the false answer alone must close the
    // viewer.
    outra->conferir();
    EXPECT_TRUE(outra->fechado());
}

// A medium clicked inside a screen opens among the gallery of the nearest scope above it; one
// the gallery does not hold, or one outside any scope, opens alone.
TEST_F(MidiaTeste, AClickedMediumOpensWithinItsScreensGallery) {
    // All the items share one file, because this test only looks at which item is chosen and how
    // many surround it.
    escrever(em(u"n.txt"_s), "ok");
    QList<MidiaVisualizavel> galeria{item(u"a.txt"_s, u"text/plain"_s, em(u"n.txt"_s)),
                                     item(u"b.txt"_s, u"text/plain"_s, em(u"n.txt"_s)),
                                     item(u"c.txt"_s, u"text/plain"_s, em(u"n.txt"_s))};
    int pedidas = 0;
    QWidget janela;
    janela.resize(900, 600);
    // The scope receives a function and not a list, so the gallery is built when a medium is
    // clicked. `pedidas` counts how often that happens.
    auto* escopo = new EscopoGaleriaDeMidia(
        [&] {
            ++pedidas;
            return galeria;
        },
        &janela);
    // Two levels below the scope, so the search must climb through a plain widget before finding
    // it.
    auto* dentro = new QWidget(new QWidget(escopo));
    auto* fora = new QWidget(&janela);
    janela.show();
    EXPECT_EQ(EscopoGaleriaDeMidia::de(dentro), escopo);
    EXPECT_EQ(EscopoGaleriaDeMidia::de(fora), nullptr);
    // Finding the scope does not ask for its gallery.
    EXPECT_EQ(pedidas, 0);

    struct Caso {
        QWidget* onde;
        QString id;
        int total, atual;
    };
    // The first case finds its id at index 1 of three. In the second the gallery is asked but does
    // not hold the id, and in the third there is no scope to ask, so both open a single item at
    // index 0.
    const Caso casos[] = {{dentro, u"b.txt"_s, 3, 1}, {dentro, u"outro.txt"_s, 1, 0}, {fora, u"b.txt"_s, 1, 0}};
    for (const Caso& c : casos) {
        auto aberta = visualizador_midia::abrirMidiaNaGaleria(c.onde, item(c.id, u"text/plain"_s, em(u"n.txt"_s)), {},
                                                              sessao());
        auto* v = janela.findChild<VisualizadorDeMidia*>();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->atual(), c.atual) << c.id.toStdString();
        // The strip of thumbnails appears only with more than one item, so its visibility tells
        // whether the gallery was used.
        EXPECT_EQ(visivel(*v, u"visualizador-midia-tira"_s), c.total > 1) << c.id.toStdString();
        v->fechar();
        apoio::aguardar(std::move(aberta));
        // A closed viewer is deleted later, through an event. Without handling it here,
        // `findChild` in the next round could return the old viewer in place of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // One request for each of the two clicks inside the scope, and none for the click outside.
    EXPECT_EQ(pedidas, 2);
}

// A WAV file of `ms` milliseconds of silence, 8 kHz mono 16-bit.
QByteArray wav(int ms) {
    // Samples per second times the duration, at two bytes a sample: 400 ms give 3'200 samples and
    // 6'400 bytes.
    const quint32 dados = quint32(8000 * ms / 1000 * 2);
    QByteArray r;
    // Copies the number as it lies in memory. WAV wants the lowest byte first, so this is right on
    // little-endian machines.
    auto u32 = [&r](quint32 v) { r.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&r](quint16 v) { r.append(reinterpret_cast<const char*>(&v), 2); };
    r += "RIFF";
    // The RIFF size leaves out its own first 8 bytes. The header is 44 bytes long, so 36 of them
    // are counted, giving 6'436 for 400 ms.
    u32(36 + dados);
    r += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    // Bytes per second, which must agree with the rate and the block size around it: 8'000 samples
    // of 2 bytes.
    u32(16000);
    u16(2);
    u16(16);
    r += "data";
    u32(dados);
    // Zero is silence for signed 16-bit samples.
    r += QByteArray(int(dados), '\0');
    return r;
}

// Audio waits for the person: the slider is off until the duration is known; a file played
// to its end plays again from the beginning on the next press.
TEST_F(MidiaTeste, AudioStartsOnlyWhenAskedAndPlaysAgainAfterItsEnd) {
    ControlesDeReproducao barra;
    // With a duration of 0 there is no scale on which to place a position, so the slider is off.
    barra.definir(false, 0, 0);
    EXPECT_FALSE(barra.barra()->isEnabled());
    barra.definir(true, 30'000, 4'503'000);
    EXPECT_TRUE(barra.barra()->isEnabled());
    // The slider counts in thousandths of the duration: 30'000 of 4'503'000 ms is 6.66
    // thousandths, rounded to 7.
    EXPECT_EQ(barra.barra()->value(), 7);
    EXPECT_EQ(barra.findChild<QAbstractButton*>(u"visualizador-midia-tocar"_s)->toolTip(), u"Pausar"_s);

    escrever(em(u"som.wav"_s), wav(400));
    PaginaDeAudio pagina(em(u"som.wav"_s), u"audio/wav"_s);
    pagina.show();
    EXPECT_FALSE(pagina.iniciada());
    EXPECT_FALSE(pagina.tocando());
    EXPECT_EQ(pagina.duracaoMs(), 0);
    // A seek before the first play has no effect, as the duration is still unknown. The position
    // stays at 0.
    pagina.buscar(0.5);
    EXPECT_EQ(pagina.posicaoMs(), 0);
    pagina.alternar();
    EXPECT_TRUE(pagina.iniciada());
    // The long limit leaves room for the media backend to start on a slow machine; the wait ends
    // as soon as a duration is known.
    ASSERT_TRUE(apoio::girarAte([&] { return pagina.duracaoMs() > 0; }, 20'000));
    // The file holds 400 ms of sound. Backends may report a slightly different length, hence the
    // margin.
    EXPECT_NEAR(double(pagina.duracaoMs()), 400.0, 60.0);
    // Reaching the end also clears `iniciada`, and that is what lets the next press start over
    // from the beginning.
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina.iniciada() && !pagina.tocando(); }, 20'000));
    pagina.alternar();
    EXPECT_TRUE(pagina.iniciada());
}

// A video plays in the application's player (the real backend prepares the sample); one it
// cannot prepare offers the system's player instead.
TEST_F(MidiaTeste, VideosPlayHereOrGoToTheSystemsPlayer) {
    // The path goes from the folder of the fonts to the test data beside it. The sample is then
    // copied to the temporary folder, so the viewer works on that copy.
    QFile amostra(apoio::pastaDasFontes() + u"/../tests/dados/video/amostra.mp4"_s);
    ASSERT_TRUE(amostra.open(QIODevice::ReadOnly));
    escrever(em(u"amostra.mp4"_s), amostra.readAll());
    escrever(em(u"quebrado.mp4"_s), "não é um vídeo");
    auto v = abrir({item(u"amostra.mp4"_s, u"video/mp4"_s, em(u"amostra.mp4"_s)),
                    item(u"quebrado.mp4"_s, u"video/mp4"_s, em(u"quebrado.mp4"_s))},
                   0);
    ASSERT_TRUE(apoio::girarAte([&] { return v->findChild<ReprodutorDoVideo*>(u"visualizador-midia-video"_s); }));
    auto* bom = v->findChild<ReprodutorDoVideo*>(u"visualizador-midia-video"_s);
    // Being unable to play is also an end to the wait, so a broken backend is reported by the next
    // line and not by a timeout.
    ASSERT_TRUE(apoio::girarAte([&] { return bom->pronto() || bom->falhou(); }));
    EXPECT_TRUE(bom->pronto());
    // Prepared, it plays at once under the page's own bar, which pauses, plays and seeks it.
    EXPECT_TRUE(apoio::girarAte([&] { return bom->tocando(); }, 20'000)) << "the video waited for a tap";
    auto* controles = v->findChild<ControlesDeReproducao*>();
    ASSERT_TRUE(controles);
    EXPECT_TRUE(controles->isVisible());
    auto* alternar = controles->findChild<QAbstractButton*>(u"visualizador-midia-tocar"_s);
    ASSERT_TRUE(alternar);
    // The player and the bar are separate objects, and the bar learns the duration from the
    // player, so both have to be ready before the bar is used.
    ASSERT_TRUE(apoio::girarAte([&] { return bom->duracaoMs() > 0 && controles->barra()->isEnabled(); }));
    EXPECT_EQ(alternar->toolTip(), u"Pausar"_s);
    QTest::mouseClick(alternar, Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return !bom->tocando(); }));
    EXPECT_EQ(alternar->toolTip(), u"Reproduzir"_s);
    // The signal is emitted directly, without dragging the slider, so what is tested is its
    // connection to the player.
    Q_EMIT controles->buscar(0.5);
    // The player may land near the requested place and not exactly on it, so up to 250 ms either
    // side of the middle is accepted.
    EXPECT_TRUE(apoio::girarAte([&] { return std::abs(bom->posicaoMs() - bom->duracaoMs() / 2) <= 250; }))
        << bom->posicaoMs() << " of " << bom->duracaoMs();
    QTest::mouseClick(alternar, Qt::LeftButton);
    EXPECT_TRUE(apoio::girarAte([&] { return bom->tocando(); }));
    v->ir(1);
    ASSERT_TRUE(apoio::girarAte([&] { return v->findChild<QPushButton*>(u"visualizador-midia-video-sistema"_s); }));
    auto* sistema = v->findChild<QPushButton*>(u"visualizador-midia-video-sistema"_s);
    // The button may exist before it is shown, and a click needs it visible.
    ASSERT_TRUE(apoio::girarAte([&] { return sistema->isVisible(); }));
    QTest::mouseClick(sistema, Qt::LeftButton);
    // The click starts an asynchronous opening, so the recorded address is awaited.
    ASSERT_TRUE(apoio::girarAte([&] { return !abertos.isEmpty(); }));
    EXPECT_EQ(abertos, QList<QUrl>{QUrl::fromLocalFile(em(u"quebrado.mp4"_s))});
}

// A video closed while a seek is still being carried out is unloaded before it is freed: freed
// with its file still loaded, the player first swaps a stand-in sink into the live pipeline,
// which wakes the decoder right before the pipeline goes down under it (a crash on the decoder's
// thread, met a few times in ten thousand closes right after a seek on a busy machine). Closed
// right after the seek, three times over.
TEST_F(MidiaTeste, AVideoClosedWhileItSeeksIsUnloadedBeforeItGoes) {
    QFile amostra(apoio::pastaDasFontes() + u"/../tests/dados/video/amostra.mp4"_s);
    ASSERT_TRUE(amostra.open(QIODevice::ReadOnly));
    escrever(em(u"amostra.mp4"_s), amostra.readAll());
    for (int vez = 0; vez < 3; ++vez) {
        SCOPED_TRACE(vez);
        auto video = std::make_unique<ReprodutorDoVideo>(em(u"amostra.mp4"_s), 0, false);
        video->resize(320, 180);
        video->show();
        // A failure ends the wait as well, and the next line then reports it. The duration is
        // needed because the seek below is given as a fraction.
        ASSERT_TRUE(
            apoio::girarAte([&] { return video->falhou() || (video->pronto() && video->duracaoMs() > 0); }));
        ASSERT_TRUE(video->pronto());
        video->tocar();
        ASSERT_TRUE(apoio::girarAte([&] { return video->tocando(); }));
        QObject* tocador = nullptr;
        // The player is found by its class name among the descendants, so the test needs neither
        // the Qt Multimedia header nor an accessor in the viewer.
        for (QObject* o : video->findChildren<QObject*>())
            if (qstrcmp(o->metaObject()->className(), "QMediaPlayer") == 0) tocador = o;
        ASSERT_TRUE(tocador) << "the controller plays through Qt Multimedia's player";
        // `tocar` toggles, so this second call pauses the video, and the seek is requested right
        // after it. The event loop does not turn between here and the destruction, which leaves
        // the seek still in progress.
        video->tocar();
        video->irParaFracao(0.5);
        // The player's own end drops every connection first, so what reached the spy came before.
        QSignalSpy fontes(tocador, SIGNAL(sourceChanged(QUrl)));
        // The signal is named by text, so a wrong name would only show up at run time; this check
        // catches it.
        ASSERT_TRUE(fontes.isValid());
        // Becomes null when the player is destroyed, which tells whether it went together with its
        // viewer or was left behind.
        const QPointer<QObject> vivo = tocador;
        video.reset();
        EXPECT_FALSE(vivo) << "the player goes with its viewer";
        ASSERT_EQ(fontes.count(), 1) << "the player went with its file still loaded";
        // The one change of source recorded is to an empty address, which means that the file was
        // unloaded.
        EXPECT_TRUE(fontes.at(0).at(0).toUrl().isEmpty());
    }
}

TEST_F(MidiaTeste, TheViewerLightAndDarkAtBothWidths) {
    QImage img(320, 200, QImage::Format_RGB32);
    img.fill(QColor(0x3b, 0x82, 0xf6));
    ASSERT_TRUE(img.save(em(u"foto.png"_s)));
    escrever(em(u"notas.md"_s), "# Notas\n\n- primeiro\n- segundo\n");
    escrever(em(u"tres.pdf"_s), pdfDePaginas(3));
    escrever(em(u"som.wav"_s), wav(400));
    QFile amostra(apoio::pastaDasFontes() + u"/../tests/dados/video/amostra.mp4"_s);
    ASSERT_TRUE(amostra.open(QIODevice::ReadOnly));
    escrever(em(u"amostra.mp4"_s), amostra.readAll());
    for (const auto& [modo, sufixo] :
         {std::pair{tema::Modo::claro, "claro"}, std::pair{tema::Modo::escuro, "escuro"}}) {
        tema::aplicar(modo, 1.0);
        for (const QSize tamanho : {QSize(1000, 700), QSize(600, 760)}) {
            // A new window for each theme and size, so no capture inherits a layout or colours
            // from the one before.
            QWidget janela;
            janela.resize(tamanho);
            janela.show();
            // One item for each kind of page. The spreadsheet has no MIME type and no preview, and
            // the "&" in its name would turn into a shortcut mark if a label or button did not
            // escape it.
            QList<MidiaVisualizavel> itens{item(u"foto.png"_s, u"image/png"_s, em(u"foto.png"_s)),
                                           item(u"notas.md"_s, u"text/markdown"_s, em(u"notas.md"_s)),
                                           item(u"tres.pdf"_s, u"application/pdf"_s, em(u"tres.pdf"_s)),
                                           item(u"planilha & contas.xlsx"_s, QString(), em(u"notas.md"_s)),
                                           item(u"gravação.wav"_s, u"audio/wav"_s, em(u"som.wav"_s)),
                                           item(u"amostra.mp4"_s, u"video/mp4"_s, em(u"amostra.mp4"_s))};
            auto aberta = visualizador_midia::abrirVisualizadorDeMidia(&janela, itens, 0, {}, sessao());
            auto* v = janela.findChild<VisualizadorDeMidia*>();
            ASSERT_NE(v, nullptr);
            const QString medida = QString::number(tamanho.width());
            for (int i = 0; i < itens.size(); ++i) {
                if (i > 0) v->ir(1);
                ASSERT_TRUE(pronta(*v));
                // `pronta` is satisfied as soon as the area for the PDF exists, while its pages
                // are still being drawn. The capture has to wait for them.
                if (auto* pdf = v->findChild<PaginasPdf*>())
                    ASSERT_TRUE(apoio::girarAte([pdf] { return pdf->pronta() || pdf->falhou(); }));
                if (auto* video = v->findChild<ReprodutorDoVideo*>(u"visualizador-midia-video"_s)) {
                    // Paused at its middle, so every capture shows the same frame.
                    ASSERT_TRUE(
                        apoio::girarAte([video] { return video->tocando() && video->duracaoMs() > 0; }));
                    // The video is already playing, so this call pauses it.
                    video->tocar();
                    video->irParaFracao(0.5);
                    // Both conditions are needed: the pause and the seek take effect separately.
                    ASSERT_TRUE(
                        apoio::girarAte([video] { return !video->tocando() && video->posicaoMs() > 0; }));
                    // A short pause for the new frame to be painted, since the position can change
                    // before the picture does.
                    QTest::qWait(100);
                }
                apoio::salvarCaptura(&janela, u"visualizador_midia_"_s + QString::number(i) + u'_' + medida + u'_' +
                                                  QString::fromLatin1(sufixo));
            }
            // The viewer closes and its task ends before the window that holds it goes out of
            // scope.
            v->fechar();
            apoio::aguardar(std::move(aberta));
        }
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    // Copied by value into the functions below, which build a new viewer for each language.
    const QString nota = em(u"notas.md"_s);
    // File names and the position are the same in any language, and "Anterior", "Ampliar" and
    // "Copiar" are spelled alike in Portuguese and Spanish, so they are accepted as they stand.
    for (const char* lingua : {"en", "es", "ja"})
        EXPECT_TRUE(apoio::naoTraduzidos(
                        [this, nota] {
                            auto v = std::make_unique<VisualizadorDeMidia>(
                                QList<MidiaVisualizavel>{item(u"a.zip"_s, u"application/zip"_s, nota),
                                                         item(u"b.zip"_s, u"application/zip"_s, nota)},
                                0, std::function<bool()>{}, sessao());
                            v->resize(1000, 700);
                            return v;
                        },
                        QString::fromLatin1(lingua), {u"a.zip"_s, u"b.zip"_s, u"1/2"_s, u"Anterior"_s, u"Ampliar"_s, u"Copiar"_s})
                        .isEmpty())
            << lingua << ": "
            << apoio::naoTraduzidos(
                   [this, nota] {
                       // The text after the check is evaluated only when the check fails, so this
                       // second viewer is built just to list the words left untranslated.
                       return std::make_unique<VisualizadorDeMidia>(
                           QList<MidiaVisualizavel>{item(u"a.zip"_s, u"application/zip"_s, nota),
                                                    item(u"b.zip"_s, u"application/zip"_s, nota)},
                           0, std::function<bool()>{}, sessao());
                   },
                   QString::fromLatin1(lingua), {u"a.zip"_s, u"b.zip"_s, u"1/2"_s, u"Anterior"_s, u"Ampliar"_s, u"Copiar"_s})
                   .join(u" | "_s)
                   .toStdString();
}
