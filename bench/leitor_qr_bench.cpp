// Reading QR codes out of camera frames of 1280×720: the computer's invitation turned a few
// degrees among noise (what the phone's reader does every frame while it is aimed), the same
// seen from the side, two codes in one frame, and frames with no code at all (a blank wall, a
// noisy dark room, a wall of finder-like squares), which must stay within a frame's time.

#include "apoio/qr_de_teste.h"
#include "plataforma/leitor_qr.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <random>

using namespace Qt::StringLiterals;
namespace qr = apoio::qr;

namespace {

const QString kConvite =
    u"lumoraponte:1:eyJwYyI6IjRmN2MyYTkwIiwibiI6Ik1pbmhhIG1lc2EiLCJrIjoiVjNxR2w4d2JlVkR5Wm9SclNO"
    u"aFpqQm5yR2FGQ0h6VlJ6Ukk2b1Jzak1iQT0iLCJzIjoiM2ZoQmtKN3FQbE5Nd3p4UiIsImUiOlsiMTkyLjE2OC4x"
    u"LjQyOjQ3ODE1Il0sIngiOjE3OTg3NjE2MDAwMDB9"_s;

QImage codigo(const QString& texto, int versao = 0) {
    return qr::desenhar(*qr::gerar(texto, qr::Nivel::L, versao), 8);
}

void medir(benchmark::State& estado, const QImage& quadro, int esperados) {
    for (auto _ : estado) {
        const auto lidos = leitor_qr::lerCodigos(quadro);
        if (lidos.size() != esperados) {
            estado.SkipWithError("wrong number of codes read");
            return;
        }
        benchmark::DoNotOptimize(lidos);
    }
}

void BM_ConviteGiradoComRuido(benchmark::State& estado) {
    const QImage q = qr::comRuido(
        qr::emQuadro(codigo(kConvite), QSize(1280, 720), qr::quadradoGirado({640, 360}, 460, 6)), 40);
    medir(estado, q, 1);
}

void BM_ConviteEmPerspectiva(benchmark::State& estado) {
    const QImage q =
        qr::emQuadro(codigo(kConvite), QSize(1280, 720),
                     QPolygonF{QPointF(430, 80), QPointF(880, 130), QPointF(860, 650), QPointF(450, 600)});
    medir(estado, q, 1);
}

void BM_DoisCodigos(benchmark::State& estado) {
    QImage q = qr::emQuadro(codigo(u"https://exemplo.com/cardapio"_s), QSize(1280, 720),
                            qr::quadradoGirado({320, 360}, 320, 0));
    QPainter p(&q);
    p.drawImage(QRectF(680, 130, 460, 460), codigo(kConvite));
    p.end();
    medir(estado, q, 2);
}

void BM_QuadroVazio(benchmark::State& estado) {
    QImage q(1280, 720, QImage::Format_RGB32);
    q.fill(QColor(180, 175, 170));
    medir(estado, q, 0);
}

void BM_QuadroDeRuidoEscuro(benchmark::State& estado) {
    QImage q(1280, 720, QImage::Format_Grayscale8);
    std::mt19937 g(11);
    for (int y = 0; y < q.height(); ++y)
        for (int x = 0; x < q.width(); ++x)
            q.scanLine(y)[x] = uchar(20 + g() % 60);
    medir(estado, q, 0);
}

// The worst frame for the search: finder squares on a grid, every three a candidate corner.
void BM_ParedeDeLocalizadores(benchmark::State& estado) {
    QImage q(1280, 720, QImage::Format_RGB32);
    q.fill(Qt::white);
    QPainter p(&q);
    for (int y = 10; y + 56 < 720; y += 90)
        for (int x = 10; x + 56 < 1280; x += 90) {
            p.fillRect(QRect(x, y, 56, 56), Qt::black);
            p.fillRect(QRect(x + 8, y + 8, 40, 40), Qt::white);
            p.fillRect(QRect(x + 16, y + 16, 24, 24), Qt::black);
        }
    p.end();
    medir(estado, q, 0);
}

} // namespace

BENCHMARK(BM_ConviteGiradoComRuido)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConviteEmPerspectiva)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoisCodigos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadroVazio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadroDeRuidoEscuro)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParedeDeLocalizadores)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // QPainter on images needs the GUI's font and raster set-up.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
