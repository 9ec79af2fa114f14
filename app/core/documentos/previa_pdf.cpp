#include "core/documentos/previa_pdf.h"

#include "plataforma/modulo_opcional.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QImage>
#include <QRegularExpression>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroSignal>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// The one rendering under way: its number (0 when none) and when it began; and how many
// renderings still hold a thread, those given up for included.
std::mutex trava;
quint64 atual = 0;
quint64 ultimo = 0;
QElapsedTimer desde;
int emCurso = 0;
std::chrono::milliseconds abandono = previa_pdf::kAbandono;
std::function<void()> antesDeDesenhar;

bool ocupadoSemTrava() {
    if (emCurso >= previa_pdf::kRenderizacoesPresas) return true;
    return atual != 0 && desde.isValid() && desde.elapsed() < abandono.count();
}

void terminar(quint64 numero) {
    const std::lock_guard guarda(trava);
    if (atual == numero) atual = 0;
    --emCurso;
}

// The renderings' own threads: the rasteriser cannot be stopped inside a page, so a file that
// keeps it drawing holds its thread for good, and only these threads, never the shared pool
// every document read, pagination and Office edit runs on. A rendering starts only on a free
// one, so none ever waits in a queue behind a stuck one.
QThreadPool& poolDasRenderizacoes() {
    static auto* p = [] {
        // Never destroyed: a stuck rendering must not hold the program's exit.
        auto* pool = new QThreadPool;
        pool->setObjectName(u"renderizacoes_pdf"_s);
        pool->setMaxThreadCount(previa_pdf::kRenderizacoesPresas);
        return pool;
    }();
    return *p;
}

const QString kNumero = u"([-+]?(?:\\d+(?:\\.\\d*)?|\\.\\d+))"_s;

// The PDF module's drawing of pages (Poppler is mapped on the first page drawn): the pages
// drawn, or -1 when the document cannot be opened or the module is missing.
int desenhar(const QByteArray& bytes, double dpi, int maximo, int maiorLado,
             const std::function<void(const QImage&)>& aoTerPagina, const std::function<bool()>& parar) {
    using Desenhar = int (*)(const char*, int, double, int, int, void (*)(void*, const uchar*, int, int),
                             bool (*)(void*), void*);
    static const auto f = reinterpret_cast<Desenhar>(modulo_opcional::resolver(u"Pdf"_s, "lumora_pdf_desenhar"));
    if (!f) return -1;
    std::function<void()> antes;
    {
        const std::lock_guard guarda(trava);
        antes = antesDeDesenhar;
    }
    if (antes) antes();
    struct Contexto {
        const std::function<void(const QImage&)>* aoTerPagina;
        const std::function<bool()>* parar;
    } contexto{&aoTerPagina, &parar};
    return f(
        bytes.constData(), int(bytes.size()), dpi, maximo, maiorLado,
        [](void* c, const uchar* pixels, int w, int h) {
            const auto* ctx = static_cast<Contexto*>(c);
            (*ctx->aoTerPagina)(QImage(pixels, w, h, w * 4, QImage::Format_ARGB32));
        },
        [](void* c) {
            const auto* ctx = static_cast<Contexto*>(c);
            return *ctx->parar && (*ctx->parar)();
        },
        &contexto);
}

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
    const double escala = std::min(double(largura) / limite->largura, double(kMaiorLargura) / limite->altura);
    std::optional<QByteArray> png;
    desenhar(
        bytes, 72.0 * escala, 1, kMaiorLargura + 1,
        [&png](const QImage& vista) {
            QByteArray bytesDoPng;
            QBuffer saida(&bytesDoPng);
            if (saida.open(QIODevice::WriteOnly) && vista.save(&saida, "PNG") && !bytesDoPng.isEmpty())
                png = bytesDoPng;
        },
        {});
    return png;
}

bool renderizarPaginas(const QByteArray& bytes, double dpi, int maximo,
                       const std::function<void(const QImage&)>& aoTerPagina, const std::function<bool()>& parar) {
    if (bytes.size() < 8 || bytes.size() > kMaiorArquivo || !bytes.startsWith("%PDF")) return false;
    const std::optional<Caixa> limite = _maiorCaixaPdf(bytes);
    if (!limite) return false;
    // Every page's sides are within the file's largest box: that box bounds the picture.
    const double lado = std::max(limite->largura, limite->altura);
    const double resolucao = std::min(dpi, 72.0 * kMaiorLadoDaPagina / lado);
    const int feitas = desenhar(
        bytes, resolucao, maximo, kMaiorLadoDaPagina + 1,
        [&aoTerPagina](const QImage& pagina) { aoTerPagina(pagina.copy()); }, parar);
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
        ++emCurso;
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
    const QFuture<std::optional<QByteArray>> futuro = QtConcurrent::run(&poolDasRenderizacoes(), trabalho);
    vigia->setFuture(futuro);
    if (!futuro.isFinished()) {
        const auto pronto = co_await qCoro(vigia.get(), &QFutureWatcherBase::finished, espera);
        if (!pronto) co_return std::nullopt;
    }
    co_return futuro.result();
}

void _paraTestes(std::function<void()> antes, std::chrono::milliseconds depoisDe) {
    const std::lock_guard guarda(trava);
    antesDeDesenhar = std::move(antes);
    abandono = depoisDe;
}

} // namespace previa_pdf
