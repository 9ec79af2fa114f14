/*
 * Tests how the main window's geometry is restored from the saved text and written back after
 * changes. Cases store a JSON text, run the restore on a plain QWidget and compare the resulting
 * geometry; the saving cases then move the window and step a manual clock through the delay. In
 * that JSON, l and a are width and height, x and y the position, and max stands alone for a
 * maximised window. Expected positions are relative to the primary screen's available area.
 */
#include "main/geometria_janela.h"

#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>
#include <memory>

namespace {

QRect areaDaTela() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

struct GeometriaJanela : ::testing::Test {
    // Also called by hand inside cases, to begin again with a newly opened store and a new window.
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        janela = std::make_unique<QWidget>();
        janela->setGeometry(areaDaTela().left() + 10, areaDaTela().top() + 10, 300, 200);
    }
    // With nullopt nothing is stored first, so the restore runs as on a first launch.
    void restaurar(const std::optional<QString>& salvo) {
        if (salvo) apoio::preferir(u"janela"_qs, ValorDePreferencia(*salvo));
        apoio::aguardar(geometria_janela::restaurarJanela(janela.get()));
    }
    std::unique_ptr<QWidget> janela;
};

} // namespace

TEST_F(GeometriaJanela, RestoresWhatIsSoundAndIgnoresTheRest) {
    const QRect area = areaDaTela();
    const QRect inicial(area.left() + 10, area.top() + 10, 300, 200);
    struct Caso {
        const char* nome;
        QString salvo;
        QRect esperado;
    };
    // The first row's rectangle must fit the screen; otherwise the restore would pull it inside
    // and the expected value would not hold.
    ASSERT_TRUE(area.contains(QRect(20, 30, 400, 300)));
    const QList<Caso> casos{
        {"size and place", uR"({"max":false,"l":400,"a":300,"x":20,"y":30})"_qs, QRect(20, 30, 400, 300)},
        {"width 25000", uR"({"max":false,"l":25000,"a":300,"x":20,"y":30})"_qs, inicial},
        {"width 0", uR"({"max":false,"l":0,"a":300,"x":20,"y":30})"_qs, inicial},
        {"negative height", uR"({"max":false,"l":400,"a":-5,"x":20,"y":30})"_qs, inicial},
        {"width as text", uR"({"max":false,"l":"400","a":300})"_qs, inicial},
        {"not JSON", u"{janela"_qs, inicial},
        {"position missing", uR"({"max":false,"l":400,"a":300})"_qs,
         QRect(inicial.left(), inicial.top(), 400, 300)},
    };
    for (const Caso& c : casos) {
        // Without a new window, the 400 by 300 left by the first row would still be there when the
        // width 25000 row expects the initial rectangle.
        SetUp();
        restaurar(c.salvo);
        EXPECT_EQ(janela->geometry(), c.esperado) << c.nome;
        EXPECT_FALSE(janela->isMaximized()) << c.nome;
    }
}

TEST_F(GeometriaJanela, ARectangleOffEveryScreenIsPulledInsideAnAttachedOne) {
    const QRect area = areaDaTela();
    restaurar(uR"({"max":false,"l":400,"a":300,"x":90000,"y":90000})"_qs);
    EXPECT_TRUE(area.contains(janela->geometry())) << janela->geometry().x() << "," << janela->geometry().y();
    EXPECT_EQ(janela->size(), QSize(400, 300));

    SetUp();
    // A side of 19000 is accepted, unlike the 25000 ignored in the case above, and is then cut
    // down to the available area.
    restaurar(uR"({"max":false,"l":19000,"a":19000,"x":0,"y":0})"_qs);
    EXPECT_EQ(janela->geometry(), area);
}

TEST_F(GeometriaJanela, MaximisedIsRestoredAndSavedAsMaxOnly) {
    restaurar(uR"({"max":true})"_qs);
    // The state flag is checked because the window is never shown in this case.
    EXPECT_TRUE(janela->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(geometria_janela::textoDaJanela(*janela), uR"({"max":true})");
}

TEST_F(GeometriaJanela, ABurstOfMovesIsWrittenOnce700MsAfterTheLast) {
    auto& relogio = relogio::RelogioManual::instalar();
    janela->show();
    // Nothing is saved yet, but the restore is still needed: it is the call that hands this window
    // to the code under test.
    restaurar(std::nullopt);
    const QRect area = areaDaTela();
    // Placed by its inner bounds, as the restore places it: move() would place the frame.
    for (int i = 0; i < 10; ++i) {
        janela->setGeometry(area.left() + 10 + i, area.top() + 20, 300, 200);
        QCoreApplication::processEvents();
        // Moves come 300 ms apart, less than the 700 ms wait, so each one must restart it; a wait
        // counted from the first move would have written during the loop.
        relogio.avancar(300);
    }
    // The loop already advanced 300 ms after the last move, so this reaches 699 ms and the single
    // millisecond further down completes the 700.
    relogio.avancar(399);
    // Gives a write started too early the chance to finish and be seen.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(servicos::store().janela().has_value());
    relogio.avancar(1);
    ASSERT_TRUE(apoio::girarAte([] { return servicos::store().janela().has_value(); }));
    const Json salvo = json::ler(*servicos::store().janela());
    // The last move had i = 9, so x is 10 + 9 = 19 from the left edge.
    EXPECT_EQ(salvo, (Json{{"max", false},
                           {"l", 300.0},
                           {"a", 200.0},
                           {"x", static_cast<double>(area.left() + 19)},
                           {"y", static_cast<double>(area.top() + 20)}}));
    // Checked apart because the JSON comparison treats 300 and 300.0 as equal.
    EXPECT_TRUE(salvo["l"].is_number_float());
    // What was saved reopens the window in the same place.
    const QRect salva = janela->geometry();
    const QString texto = *servicos::store().janela();
    janela = std::make_unique<QWidget>();
    // Starts from another place and size, so that a match can only come from the restore.
    janela->setGeometry(area.left() + 100, area.top() + 90, 500, 400);
    restaurar(texto);
    EXPECT_EQ(janela->geometry(), salva);
    relogio::RelogioManual::desinstalar();
}

// A resize right before quitting is not lost to the 700 ms wait: the quit writes it.
TEST_F(GeometriaJanela, AResizeJustBeforeQuitIsSavedByTheQuit) {
    auto& relogio = relogio::RelogioManual::instalar();
    janela->show();
    restaurar(std::nullopt);
    const QRect area = areaDaTela();
    janela->setGeometry(area.left() + 30, area.top() + 40, 640, 480);
    QCoreApplication::processEvents();
    // Only 100 of the 700 ms pass, so the delayed write is still pending when the quit begins.
    relogio.avancar(100);
    EXPECT_FALSE(servicos::store().janela().has_value());
    // Takes no window: it saves the one given to the restore earlier, without the clock moving any
    // further.
    apoio::aguardar(geometria_janela::guardarAntesDeSair());
    ASSERT_TRUE(servicos::store().janela().has_value());
    EXPECT_EQ(json::ler(*servicos::store().janela()), (Json{{"max", false},
                                                           {"l", 640.0},
                                                           {"a", 480.0},
                                                           {"x", static_cast<double>(area.left() + 30)},
                                                           {"y", static_cast<double>(area.top() + 40)}}));
    relogio::RelogioManual::desinstalar();
}
