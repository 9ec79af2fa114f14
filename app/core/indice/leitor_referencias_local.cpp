#include "core/indice/leitor_referencias_local.h"

#include "core/base/espera_com_prazo.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/nucleo/cerca.h"
#include "core/texto/caminhos_publicaveis.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void falhar(const char* codigo) {
    throw json::ErroDeFormato(codigo);
}

bool binario(const QString& caminho) {
    static const QStringList extensoes = {u".png"_s, u".jpg"_s,  u".jpeg"_s, u".webp"_s, u".gif"_s,
                                          u".bmp"_s, u".pdf"_s,  u".docx"_s, u".xlsx"_s, u".pptx"_s,
                                          u".zip"_s, u".gz"_s,   u".7z"_s,   u".exe"_s,  u".dll"_s,
                                          u".so"_s,  u".dylib"_s};
    const QString c = caminho.toLower();
    for (const QString& e : extensoes)
        if (c.endsWith(e)) return true;
    return false;
}

// The fence's rule for references: the root itself, or a path that may be shown, as written
// and once links are resolved.
bool naoPublicavel(const QString& relativo) {
    return relativo != u"." && !caminhos_publicaveis::publicavel(relativo);
}

// The real path under the root the fence resolves `caminho` to (absolute), or a refusal.
QString realNaCerca(const nucleo::Cerca& cerca, const QString& caminho) {
    const QString rel = cerca.real(caminho);
    return rel == u"." ? cerca.raizReal() : cerca.raizReal() + u'/' + rel;
}

[[noreturn]] void esgotado() {
    throw std::runtime_error("reference_timeout");
}

template <typename T, typename F> QCoro::Task<T> naThread(F trabalho) {
    co_return co_await QtConcurrent::run(std::move(trabalho));
}

// The disk work on a worker thread, within `ms`; past that the time-out (the work runs on
// and its result is dropped).
template <typename F> QCoro::Task<std::invoke_result_t<F>> noPrazo(qint64 ms, F trabalho) {
    using T = std::invoke_result_t<F>;
    std::optional<T> r = co_await espera_com_prazo::comPrazo(naThread<T>(std::move(trabalho)), ms);
    if (!r) esgotado();
    co_return std::move(*r);
}

} // namespace

QCoro::Task<LeitorLocalDeReferencias> LeitorLocalDeReferencias::abrir(QString raiz) {
    const QString r = raiz.trimmed();
    if (r.isEmpty() || QDir::isRelativePath(r)) falhar("reference_outside_project");
    LeitorLocalDeReferencias leitor;
    leitor._abertoEm = relogio::agoraMs();
    leitor._raiz = QDir::cleanPath(r);
    auto resolver = [r = leitor._raiz]() -> QString {
        try {
            return nucleo::Cerca(r).raizReal();
        } catch (const nucleo::ForaDaCerca&) {
            return {};
        }
    };
    leitor._raizCanonica = co_await noPrazo(leitor.restante(), resolver);
    if (leitor._raizCanonica.isEmpty()) falhar("reference_outside_project");
    co_return leitor;
}

qint64 LeitorLocalDeReferencias::restante() const {
    const qint64 r = kPrazoMs - (relogio::agoraMs() - _abertoEm);
    if (r <= 0) esgotado();
    return r;
}

QString LeitorLocalDeReferencias::canonico(const QString& caminho) const {
    if (!caminhos_publicaveis::publicavel(caminho) && caminho != u"."_s) falhar("reference_blocked");
    // Links are followed only inside the root, and to a real path that may be shown too.
    try {
        return realNaCerca(nucleo::Cerca(_raizCanonica, naoPublicavel), caminho);
    } catch (const nucleo::ForaDaCerca&) {
        falhar("reference_outside_project");
    }
}

std::function<void(const QString&)>& LeitorLocalDeReferencias::depoisDaLeituraParaTeste() {
    static std::function<void(const QString&)> gancho;
    return gancho;
}

QCoro::Task<QString> LeitorLocalDeReferencias::ler(QString caminho, qint64 maxBytes) const {
    restante();
    if (binario(caminho)) falhar("reference_binary");
    const QString real = canonico(caminho);
    if (binario(real)) falhar("reference_binary");
    const QString absoluto = QDir::cleanPath(QDir(_raizCanonica).filePath(caminho));
    const auto gancho = depoisDaLeituraParaTeste();
    // The file is looked at twice, before and after reading (its real path, kind, size and
    // times, and the root's real path): one replaced or redirected meanwhile is refused.
    auto lerArquivo = [real, absoluto, raiz = _raiz, raizCanonica = _raizCanonica, maxBytes,
                       gancho]() -> std::pair<QByteArray, const char*> {
        const QFileInfo antes(real);
        if (!antes.isFile() || antes.size() > maxBytes) return {{}, "reference_too_large"};
        const qint64 tamanho = antes.size();
        const QDateTime modificado = antes.lastModified();
        const QDateTime metadados = antes.fileTime(QFileDevice::FileMetadataChangeTime);
        // Opened beneath the root by the fence: a link or a FIFO swapped in since is refused
        // instead of followed or waited on.
        QFile f;
        try {
            const nucleo::Cerca cerca(raizCanonica, naoPublicavel);
            if (!f.open(cerca.abrirParaLer(real).liberar(), QIODevice::ReadOnly,
                        QFileDevice::AutoCloseHandle))
                return {{}, "reference_changed"};
        } catch (const nucleo::ForaDaCerca&) {
            return {{}, "reference_changed"};
        }
        QByteArray bytes = f.read(maxBytes + 1);
        if (bytes.size() > maxBytes) return {{}, "reference_too_large"};
        if (gancho) gancho(real);
        const QFileInfo depois(real);
        const auto realAgora = [&]() -> QString {
            try {
                const nucleo::Cerca cerca(raiz, naoPublicavel);
                if (cerca.raizReal() != raizCanonica) return {};
                return realNaCerca(cerca, absoluto);
            } catch (const nucleo::ForaDaCerca&) {
                return {};
            }
        };
        const bool igual = realAgora() == real && depois.isFile() && !depois.isSymLink() &&
                           depois.size() == tamanho && bytes.size() == tamanho &&
                           depois.lastModified() == modificado &&
                           depois.fileTime(QFileDevice::FileMetadataChangeTime) == metadados;
        if (!igual) return {{}, "reference_changed"};
        return {bytes, nullptr};
    };
    const auto [bytes, erro] = co_await noPrazo(restante(), lerArquivo);
    if (erro) falhar(erro);
    if (bytes.contains('\0')) falhar("reference_changed");
    // Stateless: a sequence cut at the end of the file is an error, not held for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = utf8(bytes);
    if (utf8.hasError() || texto.contains(QChar(0xFFFD))) falhar("reference_binary");
    co_return texto;
}

QCoro::Task<QList<ReferenciaLocal>> LeitorLocalDeReferencias::listar(QString pasta, bool recursivo) const {
    restante();
    const QString inicio = canonico(pasta.trimmed().isEmpty() ? u"."_s : pasta.trimmed());
    if (!QFileInfo(inicio).isDir()) falhar("reference_outside_project");
    auto varrer = [inicio, recursivo, raiz = _raizCanonica] {
        QList<ReferenciaLocal> saida;
        QStringList esperando{inicio};
        int visitadas = 0, examinadas = 0;
        const QDir base(raiz);
        std::optional<nucleo::Cerca> aberta;
        try {
            aberta.emplace(raiz);
        } catch (const nucleo::ForaDaCerca&) {
            return saida;
        }
        const nucleo::Cerca& cerca = *aberta;
        while (!esperando.isEmpty() && visitadas < kPastasVisitadas && saida.size() < kEntradas &&
               examinadas < kExaminadas) {
            const QString atual = esperando.takeFirst();
            ++visitadas;
            const QFileInfoList entradas = QDir(atual).entryInfoList(
                QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::DirsFirst);
            for (const QFileInfo& e : entradas) {
                if (++examinadas > kExaminadas || saida.size() >= kEntradas) break;
                const QString relativo = base.relativeFilePath(e.absoluteFilePath());
                // A link is listed only when it stays inside the root.
                if (e.isSymLink()) {
                    try {
                        cerca.real(relativo);
                    } catch (const nucleo::ForaDaCerca&) {
                        continue;
                    }
                }
                if (!caminhos_publicaveis::publicavel(relativo)) continue;
                const bool ehPasta = e.isDir();
                saida << ReferenciaLocal{relativo, ehPasta, ehPasta ? 0 : e.size()};
                if (ehPasta && recursivo && !e.isSymLink() && esperando.size() < kPastasEsperando)
                    esperando << e.absoluteFilePath();
            }
        }
        return saida;
    };
    co_return co_await noPrazo(restante(), varrer);
}
