#include "core/documentos/previa_pdf.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QImage>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroSignal>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

using namespace Qt::StringLiterals;

namespace {

// The one rendering under way: its number (0 when none) and when it began.
std::mutex trava;
quint64 atual = 0;
quint64 ultimo = 0;
QElapsedTimer desde;

bool ocupadoSemTrava() {
    return atual != 0 && desde.isValid() && desde.elapsed() < previa_pdf::kAbandono.count();
}

void terminar(quint64 numero) {
    const std::lock_guard guarda(trava);
    if (atual == numero) atual = 0;
}

const QString kNumero = u"([-+]?(?:\\d+(?:\\.\\d*)?|\\.\\d+))"_s;

} // namespace

namespace previa_pdf {

bool ocupado() {
    const std::lock_guard guarda(trava);
    return ocupadoSemTrava();
}

std::optional<Caixa> _maiorCaixaPdf(const QByteArray& bytes) {
    const QString texto = QString::fromLatin1(bytes);
    static const QRegularExpression nomeComEscape(u"/[A-Za-z]*#[0-9A-Fa-f]{2}"_s);
    if (nomeComEscape.match(texto).hasMatch() || texto.contains(u"/Encrypt"_s) || texto.contains(u"/ObjStm"_s))
        return std::nullopt;
    static const QRegularExpression caixa(u"/(?:MediaBox|CropBox)\\s*\\[\\s*"_s + kNumero + u"\\s+"_s + kNumero +
                                          u"\\s+"_s + kNumero + u"\\s+"_s + kNumero + u"\\s*\\]"_s);
    static const QRegularExpression qualquerCaixa(u"/(?:MediaBox|CropBox)\\b"_s);
    static const QRegularExpression caixaPorReferencia(u"/(?:MediaBox|CropBox)\\s+\\d+\\s+\\d+\\s+R"_s);
    qsizetype caixas = 0;
    double maior = 0;
    for (auto it = caixa.globalMatch(texto); it.hasNext();) {
        const auto m = it.next();
        ++caixas;
        const double l = std::abs(m.captured(3).toDouble() - m.captured(1).toDouble());
        const double a = std::abs(m.captured(4).toDouble() - m.captured(2).toDouble());
        if (!std::isfinite(l) || !std::isfinite(a) || l <= 0 || a <= 0) return std::nullopt;
        maior = std::max({maior, l, a});
    }
    qsizetype todas = 0;
    for (auto it = qualquerCaixa.globalMatch(texto); it.hasNext(); it.next())
        ++todas;
    if (todas != caixas || caixas == 0 || caixaPorReferencia.match(texto).hasMatch()) return std::nullopt;
    static const QRegularExpression unidade(u"/UserUnit\\s+"_s + kNumero);
    static const QRegularExpression qualquerUnidade(u"/UserUnit\\b"_s);
    static const QRegularExpression unidadePorReferencia(u"/UserUnit\\s+\\d+\\s+\\d+\\s+R"_s);
    qsizetype unidades = 0;
    double u = 0;
    for (auto it = unidade.globalMatch(texto); it.hasNext();) {
        const double v = it.next().captured(1).toDouble();
        ++unidades;
        if (!std::isfinite(v) || v <= 0 || v > 75'000) return std::nullopt;
        u = std::max(u, v);
    }
    qsizetype todasUnidades = 0;
    for (auto it = qualquerUnidade.globalMatch(texto); it.hasNext(); it.next())
        ++todasUnidades;
    if (todasUnidades != unidades || unidadePorReferencia.match(texto).hasMatch()) return std::nullopt;
    if (unidades == 0) u = 1;
    const double lado = maior * u;
    if (!(lado <= 144'000)) return std::nullopt;
    return Caixa{lado, lado};
}

std::optional<QByteArray> _renderizar(const QByteArray& bytes, int largura) {
    const std::optional<Caixa> limite = _maiorCaixaPdf(bytes);
    if (!limite) return std::nullopt;
    if (!poppler::page_renderer::can_render()) return std::nullopt;
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(bytes.constData(), int(bytes.size())));
    if (!doc || doc->is_locked() || doc->pages() < 1) return std::nullopt;
    std::unique_ptr<poppler::page> pagina(doc->create_page(0));
    if (!pagina) return std::nullopt;
    const double escala = std::min(double(largura) / limite->largura, double(kMaiorLargura) / limite->altura);
    const double dpi = 72.0 * escala;
    poppler::page_renderer desenhista;
    desenhista.set_render_hint(poppler::page_renderer::antialiasing, true);
    desenhista.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    desenhista.set_image_format(poppler::image::format_argb32);
    const poppler::image imagem = desenhista.render_page(pagina.get(), dpi, dpi);
    const int w = imagem.width();
    const int h = imagem.height();
    if (!imagem.is_valid() || imagem.format() != poppler::image::format_argb32 || w < 1 || h < 1 || w > 2049 ||
        h > 2049 || imagem.bytes_per_row() != w * 4)
        return std::nullopt;
    const QImage vista(reinterpret_cast<const uchar*>(imagem.const_data()), w, h, w * 4, QImage::Format_ARGB32);
    QByteArray png;
    QBuffer saida(&png);
    if (!saida.open(QIODevice::WriteOnly) || !vista.save(&saida, "PNG") || png.isEmpty()) return std::nullopt;
    return png;
}

bool renderizarPaginas(const QByteArray& bytes, double dpi, int maximo,
                       const std::function<void(const QImage&)>& aoTerPagina, const std::function<bool()>& parar) {
    if (bytes.size() < 8 || bytes.size() > kMaiorArquivo || !bytes.startsWith("%PDF")) return false;
    const std::optional<Caixa> limite = _maiorCaixaPdf(bytes);
    if (!limite || !poppler::page_renderer::can_render()) return false;
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_raw_data(bytes.constData(), int(bytes.size())));
    if (!doc || doc->is_locked() || doc->pages() < 1) return false;
    // Every page's sides are within the file's largest box: that box bounds the picture.
    const double lado = std::max(limite->largura, limite->altura);
    const double resolucao = std::min(dpi, 72.0 * kMaiorLadoDaPagina / lado);
    poppler::page_renderer desenhista;
    desenhista.set_render_hint(poppler::page_renderer::antialiasing, true);
    desenhista.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    desenhista.set_image_format(poppler::image::format_argb32);
    int feitas = 0;
    for (int i = 0; i < doc->pages() && feitas < maximo; ++i) {
        if (parar && parar()) break;
        std::unique_ptr<poppler::page> pagina(doc->create_page(i));
        if (!pagina) break;
        const poppler::image imagem = desenhista.render_page(pagina.get(), resolucao, resolucao);
        const int w = imagem.width();
        const int h = imagem.height();
        if (!imagem.is_valid() || imagem.format() != poppler::image::format_argb32 || w < 1 || h < 1 ||
            w > kMaiorLadoDaPagina + 1 || h > kMaiorLadoDaPagina + 1 || imagem.bytes_per_row() != w * 4)
            break;
        aoTerPagina(QImage(reinterpret_cast<const uchar*>(imagem.const_data()), w, h, w * 4, QImage::Format_ARGB32).copy());
        ++feitas;
    }
    return feitas > 0;
}

QCoro::Task<std::optional<QByteArray>> primeiraPaginaPdf(QByteArray bytes, int largura,
                                                         std::chrono::milliseconds espera) {
    if (bytes.size() < 8 || bytes.size() > kMaiorArquivo || !bytes.startsWith("%PDF")) co_return std::nullopt;
    quint64 numero = 0;
    {
        const std::lock_guard guarda(trava);
        if (ocupadoSemTrava()) co_return std::nullopt;
        numero = ++ultimo;
        atual = numero;
        desde.start();
    }
    const int w = std::clamp(largura, kMenorLargura, kMaiorLargura);
    auto trabalho = [bytes, w, numero]() -> std::optional<QByteArray> {
        std::optional<QByteArray> r;
        try {
            r = _renderizar(bytes, w);
        } catch (...) {
            r.reset();
        }
        terminar(numero);
        return r;
    };
    auto vigia = std::make_unique<QFutureWatcher<std::optional<QByteArray>>>();
    const QFuture<std::optional<QByteArray>> futuro = QtConcurrent::run(trabalho);
    vigia->setFuture(futuro);
    if (!futuro.isFinished()) {
        const auto pronto = co_await qCoro(vigia.get(), &QFutureWatcherBase::finished, espera);
        if (!pronto) co_return std::nullopt;
    }
    co_return futuro.result();
}

} // namespace previa_pdf
