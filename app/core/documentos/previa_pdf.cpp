#include "core/documentos/previa_pdf.h"

#include "core/nucleo/processo.h"
#include "core/nucleo/trabalho.h"
#include "plataforma/modulo_opcional.h"

#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <cmath>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// Whether a rendering's drawing program runs, and the program tests put in its place.
std::mutex trava;
bool emCurso = false;
QString programaDeTeste;
QStringList argumentosDeTeste;

// Marks the one rendering under way for as long as it lives: a request dropped while its
// program runs ends that program (the runner's process goes with the request) and this mark.
struct Vez {
    bool minha = false;
    Vez() {
        const std::lock_guard guarda(trava);
        if (emCurso) return;
        emCurso = true;
        minha = true;
    }
    ~Vez() {
        if (!minha) return;
        const std::lock_guard guarda(trava);
        emCurso = false;
    }
    Vez(const Vez&) = delete;
    Vez& operator=(const Vez&) = delete;
};

const QString kNumero = u"([-+]?(?:\\d+(?:\\.\\d*)?|\\.\\d+))"_s;

// The PDF module's drawing of pages (Poppler is mapped on the first page drawn): the pages
// drawn, or -1 when the document cannot be opened or the module is missing.
int desenhar(const QByteArray& bytes, double dpi, int maximo, int maiorLado,
             const std::function<void(const QImage&)>& aoTerPagina, const std::function<bool()>& parar) {
    using Desenhar = int (*)(const char*, int, double, int, int, void (*)(void*, const uchar*, int, int),
                             bool (*)(void*), void*);
    static const auto f = reinterpret_cast<Desenhar>(modulo_opcional::resolver(u"Pdf"_s, "lumora_pdf_desenhar"));
    if (!f) return -1;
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
    return emCurso;
}

QString programaDoDesenhoParaTeste() {
    return QFileInfo(modulo_opcional::caminhoDe(u"Pdf"_s)).path() + u"/lumora-pagina-pdf"_s;
}

std::optional<Caixa> maiorCaixaPdfParaTeste(const QByteArray& bytes) {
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

bool renderizarPaginas(const QByteArray& bytes, double dpi, int maximo,
                       const std::function<void(const QImage&)>& aoTerPagina, const std::function<bool()>& parar) {
    if (bytes.size() < 8 || bytes.size() > kMaiorArquivo || !bytes.startsWith("%PDF")) return false;
    const std::optional<Caixa> limite = maiorCaixaPdfParaTeste(bytes);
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
    const Vez vez;
    if (!vez.minha) co_return std::nullopt;
    // Up to 25 MiB scanned for its page boxes: off the caller's (the interface's) thread.
    const std::optional<Caixa> limite =
        co_await nucleo::executar([bytes](nucleo::Andamento&) { return maiorCaixaPdfParaTeste(bytes); }, {});
    if (!limite) co_return std::nullopt;
    const int w = std::clamp(largura, kMenorLargura, kMaiorLargura);
    const double escala = std::min(double(w) / limite->largura, double(kMaiorLargura) / limite->altura);
    nucleo::Pedido pedido;
    {
        const std::lock_guard guarda(trava);
        pedido.programa = programaDeTeste.isEmpty() ? programaDoDesenhoParaTeste() : programaDeTeste;
        pedido.argumentos = argumentosDeTeste;
    }
    pedido.argumentos << QString::number(72.0 * escala, 'g', 17) << QString::number(kMaiorLargura + 1);
    // At the limit of time the runner ends the program and everything it started.
    const nucleo::Resultado r = co_await nucleo::executar(
        std::move(pedido), nucleo::Limites{kMaiorPng, qint64(espera.count()), 65'536}, bytes, {});
    if (!r.completo() || !r.saiuNormalmente || r.codigo != 0 || !r.saida.startsWith("\x89PNG\r\n\x1a\n"))
        co_return std::nullopt;
    co_return r.saida;
}

void paraTestesParaTeste(QString programa, QStringList argumentos) {
    const std::lock_guard guarda(trava);
    programaDeTeste = std::move(programa);
    argumentosDeTeste = programaDeTeste.isEmpty() ? QStringList() : std::move(argumentos);
}

} // namespace previa_pdf
