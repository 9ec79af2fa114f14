/*
 * Records, for each file an isolated work area changed, its content before and after, so that
 * promoting the area to the real project has a checkpoint behind it. Reads go through one function
 * that refuses links, non-regular files and oversized content. The promotion step reads the
 * "before" from the project and the "after" from the area, into one record per path. It then hands
 * the finished checkpoint to a Git area, which keeps the resulting hashes and modes by real path.
 * Refusals are thrown as ErroDeEstado carrying a short code.
 */
#include "core/isolamento/checkpoint_area.h"

#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/nucleo/cerca.h"
#include "core/permissoes/permissoes.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void recusarPromocao(const char* codigo) {
    throw ErroDeEstado(QString::fromLatin1(codigo));
}

// The segments of a change's relative path ("\" read as "/"); refuses an absolute path and an
// empty, "." or ".." segment.
QStringList segmentosDaMudanca(const QString& relativo) {
    QString barras = relativo;
    barras.replace(u'\\', u'/');
    if (barras.startsWith(u'/') || QDir::isAbsolutePath(barras)) recusarPromocao("checkpoint_path_outside_project");
    // Empty parts are kept by split, so "a//b", "a/" and an empty path are all refused below,
    // while "src\a.cpp" gives "src" and "a.cpp". The returned list therefore has at least one
    // segment.
    const QStringList partes = barras.split(u'/');
    for (const QString& p : partes)
        if (p.isEmpty() || p == u"." || p == u"..") recusarPromocao("checkpoint_path_outside_project");
    return partes;
}

QString juntarNaRaiz(const QString& raiz, const QStringList& partes) {
    return raiz + u'/' + partes.join(u'/');
}

// The permission bits of an entry, never through a link; none when there is none.
std::optional<int> modoDaEntradaGuardada(const QString& caminho) {
    struct stat st {};
    if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0) return std::nullopt;
    // Only the nine rwx bits are kept: 0100644 becomes 0644, and setuid, setgid and sticky are
    // dropped.
    return int(st.st_mode & 0777);
}

// Closes the descriptor on every way out, including the exceptions thrown while reading. It must
// not be copied, as both copies would close the same number.
struct DescritorDaPromocao {
    int fd = -1;
    ~DescritorDaPromocao() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

namespace checkpoint_area {

// Reads a file below `raiz`, or gives none when it does not exist, which callers keep apart from
// an empty file. `conferir` may be empty; it runs between steps and can stop the read only by
// throwing.
std::optional<QByteArray> lerProtegido(const QString& raiz, const QString& relativo,
                                       const std::function<void()>& conferir) {
    const auto checar = [&conferir] {
        if (conferir) conferir();
    };
    checar();
    const QStringList partes = segmentosDaMudanca(relativo);
    QString atual = raiz;
    // Each level is checked, not just the file, because a linked directory in the middle would
    // lead the read outside the root. `raiz` itself is not checked.
    for (const QString& parte : partes) {
        atual += u'/' + parte;
        struct stat st {};
        const int r = ::lstat(QFile::encodeName(atual).constData(), &st);
        // Saved before checar(), whose callback may change errno.
        const int erro = errno;
        checar();
        if (r != 0) {
            if (erro == ENOENT || erro == ENOTDIR) return std::nullopt;
            throw ErroDeEstado(QString::fromLocal8Bit(std::strerror(erro)) + u": "_s + atual);
        }
        if (S_ISLNK(st.st_mode)) recusarPromocao("checkpoint_symlink");
    }

    DescritorDaPromocao d;
    // O_NOFOLLOW catches a last component that became a link after the lstat above. O_NONBLOCK
    // keeps the open from waiting on a FIFO, which the fstat below then refuses.
    d.fd = ::open(QFile::encodeName(atual).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (d.fd < 0) {
        const int erro = errno;
        if (erro == ELOOP) recusarPromocao("checkpoint_symlink");
        if (erro == ENOENT) return std::nullopt;
        throw ErroDeEstado(QString::fromLocal8Bit(std::strerror(erro)) + u": "_s + atual);
    }
    struct stat st {};
    if (::fstat(d.fd, &st) != 0 || !S_ISREG(st.st_mode)) recusarPromocao("checkpoint_file_limit");
    QByteArray bytes;
    char bloco[65536];
    while (bytes.size() <= Checkpoints::kLimiteDeBytes) {
        // One byte beyond the limit is asked for, so that a file of exactly the limit passes and a
        // larger one is detected without being read whole.
        const qint64 falta = Checkpoints::kLimiteDeBytes + 1 - bytes.size();
        const ssize_t n = ::read(d.fd, bloco, size_t(std::min<qint64>(qint64(sizeof bloco), falta)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw ErroDeEstado(QString::fromLocal8Bit(std::strerror(errno)) + u": "_s + atual);
        if (n == 0) break;
        bytes.append(bloco, n);
    }
    checar();
    if (bytes.size() > Checkpoints::kLimiteDeBytes) recusarPromocao("checkpoint_file_limit");
    return bytes;
}

// Uses a given checkpoint or starts one, and returns it with every change recorded. An exception
// midway returns no checkpoint and leaves the area unbound, since binding comes last.
QCoro::Task<CheckpointDoTurno> protegerPromocaoDaArea(std::shared_ptr<AreaIsoladaDeTarefa> area,
                                                      std::optional<CheckpointDoTurno> checkpoint,
                                                      QList<MudancaNaAreaIsolada> mudancas, Projeto projeto,
                                                      QString turnoId, std::function<void()> conferir) {
    if (!area) throw ErroDeArgumento(u"area"_s);
    if (projeto.remoto() || projeto.naRede() || mudancas.size() > kLimiteDeMudancas)
        recusarPromocao("checkpoint_area_limit");
    const auto checar = [&conferir] {
        if (conferir) conferir();
    };
    CheckpointDoTurno c =
        checkpoint ? std::move(*checkpoint) : CheckpointDoTurno{turnoId, relogio::agoraMs(), u"ativo"_s, {}};
    const QString raizReal = projeto.caminho;
    const QString raizDaArea = area->caminho();

    for (const MudancaNaAreaIsolada& mudanca : std::as_const(mudancas)) {
        const QStringList partes = segmentosDaMudanca(mudanca.caminho);
        const QString real = juntarNaRaiz(raizReal, partes);
        const QString naArea = juntarNaRaiz(raizDaArea, partes);

        // A file may already be recorded under its real path, its path in the area, or a
        // destination path. The first match is reused, so its earlier "before" is not replaced by
        // a later state.
        std::optional<QString> jaGuardado;
        for (const ArquivoDoCheckpoint& a : std::as_const(c.arquivos)) {
            if (Checkpoints::mesmoCaminho(a.caminho, real) || Checkpoints::mesmoCaminho(a.caminho, naArea) ||
                (!a.caminhoDestino.isEmpty() && Checkpoints::mesmoCaminho(a.caminhoDestino, real))) {
                jaGuardado = a.caminho;
                break;
            }
        }
        if (!jaGuardado) {
            const std::optional<QByteArray> antes = lerProtegido(raizReal, mudanca.caminho, conferir);
            const std::optional<int> modoAntes = antes ? modoDaEntradaGuardada(real) : std::nullopt;
            // A file that is new to the project is stored as empty bytes with the existence flag
            // false, which tells it from an existing empty file.
            c = Checkpoints::guardarAntes(std::move(c), antes.value_or(QByteArray()), real, antes.has_value(),
                                          turnoId, modoAntes);
            checar();
        }
        const QString gravado = jaGuardado.value_or(real);

        const std::optional<QByteArray> depois = lerProtegido(raizDaArea, mudanca.caminho, conferir);
        // A file missing from the area is a deletion: its absence is recorded, and there is no
        // mode to read.
        if (!depois) {
            Checkpoints::guardarAusenciaDepois(c, gravado);
            continue;
        }
        Checkpoints::guardarDepois(c, gravado, *depois);
        ArquivoDoCheckpoint* registro = c.arquivo(gravado);
        if (!registro) continue;
        // A file the turn recorded before keeps its modes unless it already had one.
        if (jaGuardado && !registro->modoAntesPosix && !registro->modoDepoisPosix) continue;
        registro->modoDepoisPosix = modoDaEntradaGuardada(naArea);
        checar();
    }
    checar();
    if (auto* git = dynamic_cast<AreaIsoladaGit*>(area.get())) git->vincularCheckpoint(c);
    co_return c;
}

} // namespace checkpoint_area

// Maps each record to its real path, translating those that lie in the area's own folder, and
// skips records with no real destination.
void AreaIsoladaGit::vincularCheckpoint(const CheckpointDoTurno& checkpoint) {
    QMap<QString, QString> hashes;
    QMap<QString, int> modos;
    for (const ArquivoDoCheckpoint& a : checkpoint.arquivos) {
        const QString canonico = Permissoes::canonico(a.caminho);
        std::optional<QString> real;
        if (nucleo::Cerca::sob(_raiz, canonico))
            real = canonico;
        else
            real = IsolamentoGit::destinoRealLegado(canonico, Permissoes::canonico(_caminho), _raiz);
        if (!real) continue;
        const QString chave = Permissoes::canonico(*real);
        // Two records may reach the same real file, one by its real path and one by its area path.
        // Equal hashes merge into one entry; differing ones are refused, as the expected final
        // content would be ambiguous.
        if (const auto h = hashes.constFind(chave); h != hashes.constEnd() && *h != a.hashDepois)
            recusarPromocao("checkpoint_duplicate_path");
        hashes.insert(chave, a.hashDepois);
        // Without a mode the file still has its hash entry, but none in the mode map.
        if (!a.modoDepoisPosix) continue;
        if (const auto m = modos.constFind(chave); m != modos.constEnd() && *m != *a.modoDepoisPosix)
            recusarPromocao("checkpoint_duplicate_path");
        modos.insert(chave, *a.modoDepoisPosix);
    }
    // Replaced only after every record passed, so a refusal leaves the previous maps intact.
    hashesDoCheckpoint = std::move(hashes);
    modosDoCheckpoint = std::move(modos);
}
