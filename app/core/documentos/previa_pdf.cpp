#include "core/documentos/previa_pdf.h"

#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/nucleo/processo.h"
#include "core/nucleo/trabalho.h"
#include "plataforma/modulo_opcional.h"

#include <QFileInfo>
#include <QImage>
#include <QPointer>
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

// The drawing program and its arguments before the caller's own ones.
nucleo::Pedido pedidoDoDesenho() {
    nucleo::Pedido pedido;
    const std::lock_guard guarda(trava);
    pedido.programa = programaDeTeste.isEmpty() ? previa_pdf::programaDoDesenhoParaTeste() : programaDeTeste;
    pedido.argumentos = argumentosDeTeste;
    return pedido;
}

// The length a page's frame announces (four bytes, most significant first).
quint32 tamanhoDoQuadro(const QByteArray& b) {
    return (quint32(uchar(b[0])) << 24) | (quint32(uchar(b[1])) << 16) | (quint32(uchar(b[2])) << 8) |
           quint32(uchar(b[3]));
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
    if (nomeComEscape.match(texto).hasMatch() || texto.contains(u"/Encrypt"_s) ||
        texto.contains(u"/ObjStm"_s))
        return std::nullopt;
    static const QRegularExpression caixa(u"/(?:MediaBox|CropBox)\\s*\\[\\s*"_s + kNumero + u"\\s+"_s +
                                          kNumero + u"\\s+"_s + kNumero + u"\\s+"_s + kNumero + u"\\s*\\]"_s);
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

QCoro::Task<int> paginasPdf(QByteArray bytes, double dpi, int maximo,
                            std::function<void(const QImage&)> aoTerPagina, QObject* dono,
                            std::chrono::milliseconds esperaPorPagina) {
    maximo = std::min(maximo, kMaisPaginas);
    if (maximo < 1 || bytes.size() < 8 || bytes.size() > kMaiorArquivo || !bytes.startsWith("%PDF"))
        co_return 0;
    const QPointer<QObject> vivo = dono;
    const bool comDono = dono != nullptr;
    const auto foiEmbora = [&] { return comDono && !vivo; };
    nucleo::OpcoesDoTrabalho comODono;
    comODono.dono = dono;
    std::optional<Caixa> limite;
    try {
        // Up to 25 MiB scanned for its page boxes: off the caller's (the interface's) thread.
        limite = co_await nucleo::executar(
            [bytes](nucleo::Andamento&) { return maiorCaixaPdfParaTeste(bytes); }, comODono);
    } catch (const nucleo::TrabalhoCancelado&) {
        co_return 0;
    }
    if (!limite || foiEmbora()) co_return 0;
    // Every page's sides are within the file's largest box: that box bounds the pictures.
    const double lado = std::max(limite->largura, limite->altura);
    const double resolucao = std::min(dpi, 72.0 * kMaiorLadoDaPagina / lado);
    nucleo::Pedido pedido = pedidoDoDesenho();
    pedido.argumentos << QString::number(resolucao, 'g', 17) << QString::number(kMaiorLadoDaPagina + 1)
                      << QString::number(maximo);
    pedido.entradaNula = false;
    // Released from the event loop: this coroutine may end inside one of its signals.
    const std::shared_ptr<nucleo::Processo> processo(new nucleo::Processo(std::move(pedido)),
                                                     [](nucleo::Processo* p) { p->deleteLater(); });
    nucleo::Processo* filho = processo.get();
    // Wakes the reading: output, the program's end, the limit of time, the owner gone.
    espera_com_prazo::Gatilho sinal;
    QObject::connect(filho, &nucleo::Processo::saidaPronta, &sinal, &espera_com_prazo::Gatilho::disparou);
    QObject::connect(filho, &nucleo::Processo::terminou, &sinal, &espera_com_prazo::Gatilho::disparou);
    // What the rasteriser says on its error channel is read and dropped, so it never blocks.
    QObject::connect(filho, &nucleo::Processo::erroPronto, &sinal,
                     [filho] { filho->descartar(nucleo::CanalDoFilho::Erro); });
    if (dono) QObject::connect(dono, &QObject::destroyed, &sinal, &espera_com_prazo::Gatilho::disparou);
    relogio::Temporizador prazo;
    bool esgotou = false;
    QObject::connect(&prazo, &relogio::Temporizador::disparou, &sinal, [&] {
        esgotou = true;
        Q_EMIT sinal.disparou();
    });
    prazo.iniciar(esperaPorPagina.count());
    int feitas = 0;
    if (co_await processo->iniciar()) {
        filho->escrever(bytes);
        filho->fecharEntrada();
        QByteArray lido;
        bool parar = false;
        while (!parar && !esgotou && !foiEmbora()) {
            // Only what the frame at hand still lacks is taken: its length, then its bytes
            // (a length past the ceiling ends the drawing below, having read no more).
            const qint64 quadro = lido.size() < 4 ? 4 : qint64(tamanhoDoQuadro(lido)) + 4;
            const qint64 falta = qMin<qint64>(quadro, qint64(kMaiorPng) + 4) - lido.size();
            if (falta > 0) lido += filho->ler(nucleo::CanalDoFilho::Saida, falta);
            if (lido.size() >= 4) {
                const quint32 n = tamanhoDoQuadro(lido);
                // Anything but a page's frame ends the drawing.
                if (n < 8 || n > quint32(kMaiorPng)) break;
                if (lido.size() >= qsizetype(n) + 4) {
                    const QByteArray png = lido.mid(4, n);
                    lido.remove(0, qsizetype(n) + 4);
                    if (!png.startsWith("\x89PNG\r\n\x1a\n")) break;
                    QImage pagina;
                    try {
                        pagina = co_await nucleo::executar(
                            [png](nucleo::Andamento&) { return QImage::fromData(png, "PNG"); }, comODono);
                    } catch (const nucleo::TrabalhoCancelado&) {
                        break;
                    }
                    if (foiEmbora() || pagina.isNull()) break;
                    aoTerPagina(pagina);
                    ++feitas;
                    parar = feitas >= maximo;
                    // Each page has the whole limit to itself.
                    prazo.iniciar(esperaPorPagina.count());
                    continue;
                }
            }
            if (filho->disponivel(nucleo::CanalDoFilho::Saida) > 0) continue;
            if (!filho->rodando()) break;
            co_await espera_com_prazo::proximo(sinal);
        }
    }
    prazo.parar();
    QObject::disconnect(filho, nullptr, &sinal, nullptr);
    if (dono && vivo) QObject::disconnect(dono, nullptr, &sinal, nullptr);
    // Whatever is left of the program (stuck in a page, or done) goes with its whole tree.
    co_await processo->parar(300, 3000);
    co_return feitas;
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
    nucleo::Pedido pedido = pedidoDoDesenho();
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
