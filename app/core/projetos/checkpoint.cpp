/*
 * Keeps what is needed to undo an agent turn's file changes, and later undoes or accepts them.
 * Control starts at `guardarAntes`, which copies a file's old bytes into a private vault folder
 * and adds an entry; `guardarDepois` or `guardarAusenciaDepois` then completes that entry with the
 * state the turn left. `restaurarEm`, `aceitar` and `aceitarTodos` compare the file with that
 * after-state before they act. The shared state is the caller's `CheckpointDoTurno`, which holds
 * digests, and the vault on disk, which holds the bytes. The before-state has to be recorded
 * first, as `guardarDepois` throws for a path with no entry.
 */
#include "core/projetos/checkpoint.h"

#include "core/projetos/projeto.h"
#include "core/projetos/revisao_do_checkpoint.h"

#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"

#include "plataforma/pastas.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {
// Has to give the same lower-case hex as the direct hashes in `guardarDepois` and
// `digestLidoDeVolta`, as the results are compared as text.
QString sha256(const QByteArray& bytes) {
    return RevisaoDoCheckpoint::sha256(bytes);
}
// Declared here because `guardarAntes` uses these helpers well before the vault section defines
// them.
void guardarNoCofre(const QString& checkpointId, const QString& chave, const QByteArray& bytes,
                    const QString& digest);
QString pastaDoCheckpoint(const QString& id);
void limparAntigos(const QString& raiz, const QString& atual);
void pastaProtegida(const QString& pasta, bool criar);

QByteArray textoDoCheckpoint() {
    // The code before the colon stays outside `idioma::t`, so it reads the same in every language;
    // only the sentence is translated.
    return (u"checkpoint_incompleto: " +
            idioma::t(
                u"A confirmação do checkpoint falhou. A execução não será repetida automaticamente."_qs))
        .toUtf8();
}
} // namespace

// The text is built now and kept in the object, so `what()` can be noexcept and its pointer stays
// valid as long as the exception lives.
CheckpointRuntimeIncompleto::CheckpointRuntimeIncompleto(QString codigo)
    : _causa(std::move(codigo)), _texto(textoDoCheckpoint()) {}

CheckpointRuntimeIncompleto::CheckpointRuntimeIncompleto(std::exception_ptr causa)
    : _causa(std::move(causa)), _texto(textoDoCheckpoint()) {}

CheckpointDoTurno Checkpoints::guardarAntes(std::optional<CheckpointDoTurno> checkpoint,
                                            const QByteArray& antes, const QString& chave, bool existia,
                                            const QString& turnoId) {
    // `turnoId` counts only when there is no checkpoint yet; an existing one keeps its own id, and
    // with it its vault folder.
    CheckpointDoTurno c =
        checkpoint.value_or(CheckpointDoTurno{turnoId, relogio::agoraMs(), u"ativo"_qs, {}});
    // The first before-state wins. If a turn takes a file from A to B to C, the second call
    // returns here and undo still goes back to A.
    for (const ArquivoDoCheckpoint& a : c.arquivos)
        if (mesmoCaminho(a.caminho, chave)) return c;
    // The limit itself is allowed: 8,388,608 bytes pass and 8,388,609 throw. The test comes before
    // the vault is touched, so a refusal leaves no folder or entry behind.
    if (antes.size() > kLimiteDeBytes)
        throw ErroDeEstado(u"O arquivo tem "_qs + QString::number(antes.size()) +
                           u" bytes e passa do limite seguro de "_qs + QString::number(kLimiteDeBytes) +
                           u" bytes para desfazer. Nada foi alterado."_qs);
    // The root and the turn's folder are there (and private) even for a turn that only
    // creates files, so the cleanup counts every turn.
    pastaProtegida(pastaDoCofre(), true);
    // The root was protected on its own first: `mkpath` would create it as a parent here, but
    // without the link and mode checks.
    pastaProtegida(pastaDoCheckpoint(c.id), true);
    // The before-state goes to the vault now and is not kept here: a turn touching many
    // large files holds one of them at a time, not all.
    ArquivoDoCheckpoint a{.caminho = chave, .existia = existia};
    // For a file that did not exist the digest stays empty and nothing is stored; undo removes the
    // file instead of writing it.
    if (existia) {
        a.sha256Antes = sha256(antes);
        guardarNoCofre(c.id, chave, antes, a.sha256Antes);
    }
    // The entry is added only after the vault copy was read back and matched, so a throw above
    // leaves no entry that lacks its copy.
    c.arquivos << a;
    limparAntigos(pastaDoCofre(), pastaDoCheckpoint(c.id));
    return c;
}

bool Checkpoints::mesmoCaminho(const QString& a, const QString& b) {
    return identidadeDoCaminho(a) == identidadeDoCaminho(b);
}

// Works on the text alone, so it also serves paths that are not on this disk. "/a/./b//../c"
// becomes "/a/c"; a path taken as Windows, such as "C:\Proj\..\X.txt", becomes "c:\x.txt".
QString Checkpoints::identidadeDoCaminho(const QString& caminho) {
    const bool windows = projeto::caminhoPareceWindows(caminho);
    QString texto = caminho;
    if (windows) texto.replace(u'\\', u'/');
    const bool absoluto = texto.startsWith(u'/');
    // Splitting drops empty parts, so the leading double slash of a network path is remembered
    // here; otherwise "\\srv\a" and "\srv\a" would come out equal.
    const bool unc = windows && texto.startsWith(u"//"_qs);
    QStringList partes;
    for (const QString& parte : texto.split(u'/', Qt::SkipEmptyParts)) {
        if (parte == u".") continue;
        // A ".." removes the part before it only when that part is a real name. With nothing to
        // remove it is kept, so "../../a" stays as it is.
        if (parte == u".." && !partes.isEmpty() && partes.last() != u"..") {
            partes.removeLast();
            continue;
        }
        partes << parte;
    }
    QString r = (unc ? u"//"_qs : absoluto ? u"/"_qs : QString()) + partes.join(u'/');
    // A path that folds away completely, such as "a/..", is the current folder.
    if (r.isEmpty()) r = u"."_qs;
    if (!windows) return r;
    r.replace(u'/', u'\\');
    return r.toLower();
}

namespace {
QString arquivoReal(const QString& c) {
    // `canonicalFilePath` is empty when the file does not exist, so a missing file is compared by
    // its cleaned spelling, with links unresolved.
    const QString canonico = QFileInfo(c).canonicalFilePath();
    return canonico.isEmpty() ? QDir::cleanPath(c) : canonico;
}
} // namespace

void Checkpoints::guardarDepois(CheckpointDoTurno& c, const QString& caminho, const QByteArray& depois) {
    for (ArquivoDoCheckpoint& a : c.arquivos) {
        // The plain comparison comes first and spares the disk lookups of `arquivoReal` when the
        // spelling is the same; the second finds a file reached through a link.
        if (a.caminho != caminho && arquivoReal(a.caminho) != arquivoReal(caminho)) continue;
        a.sha256Depois =
            QString::fromLatin1(QCryptographicHash::hash(depois, QCryptographicHash::Sha256).toHex());
        // A new write needs a new review, so an entry already marked "aceito" or "restaurado" goes
        // back to "pendente".
        a.estado = u"pendente"_qs;
        c.estado = u"ativo"_qs;
        return;
    }
    throw ErroDeEstado(u"Não há checkpoint anterior para "_qs + caminho + u"."_qs);
}

void Checkpoints::guardarAusenciaDepois(CheckpointDoTurno& c, const QString& caminho) {
    for (ArquivoDoCheckpoint& a : c.arquivos) {
        // `cleanPath` needs no file on disk, so the match works when the file is already gone.
        if (a.caminho != caminho && QDir::cleanPath(a.caminho) != QDir::cleanPath(caminho)) continue;
        // With the digest empty, `mudou()` depends on `existia` alone: removing an older file is a
        // change, removing one the turn made is not.
        a.sha256Depois.clear();
        a.existeDepois = false;
        a.estado = u"pendente"_qs;
        c.estado = u"ativo"_qs;
        return;
    }
}

QString Checkpoints::caminhoDoManifesto(const std::optional<QString>& pedido, const QString& resolvido) {
    // A relative request is never kept, since what it names depends on the current folder.
    if (!pedido || !QDir::isAbsolutePath(*pedido)) return resolvido;
    return arquivoReal(*pedido) == arquivoReal(resolvido) ? *pedido : resolvido;
}

// ---- The record

namespace {
// The before-state can still be put back: the file did not exist, its bytes are in memory, or
// its copy is still in the vault (the oldest turn folders are cleaned up).
bool antesAoAlcance(const QString& checkpointId, const ArquivoDoCheckpoint& a) {
    // Empty `antes` may mean an empty file or bytes kept in the vault. The digest of zero bytes
    // settles it: the content is known, so no copy has to be found.
    if (!a.existia || !a.antes.isEmpty() || a.sha256Antes.isEmpty() || a.sha256Antes == sha256(QByteArray()))
        return true;
    return QFileInfo(pastaDoCheckpoint(checkpointId) + u'/' + a.sha256Antes).isFile();
}
} // namespace

bool CheckpointDoTurno::podeDesfazer() const {
    if (estado != u"ativo") return false;
    // Only "restaurado" rules a file out, so a change that was already accepted can still be
    // undone.
    for (const ArquivoDoCheckpoint& a : arquivos)
        if (a.mudou() && a.estado != u"restaurado" && antesAoAlcance(id, a)) return true;
    return false;
}

ArquivoDoCheckpoint* CheckpointDoTurno::arquivo(const QString& caminho) {
    // The whole list is tried by exact spelling before links are resolved, so an exact match wins
    // over an earlier entry that reaches the same file. The pointer is into the list and holds
    // only until the list is changed.
    for (ArquivoDoCheckpoint& a : arquivos)
        if (a.caminho == caminho) return &a;
    for (ArquivoDoCheckpoint& a : arquivos)
        if (arquivoReal(a.caminho) == arquivoReal(caminho)) return &a;
    return nullptr;
}

Json CheckpointDoTurno::paraJson() const {
    Json lista = Json::array();
    // `deJson` reads these same keys. A key renamed on one side only would come back as its
    // default value, with no error.
    for (const ArquivoDoCheckpoint& a : arquivos)
        lista.push_back(Json{{"caminho", json::js(a.caminho)},
                             {"destino", json::js(a.destino)},
                             {"existia", a.existia},
                             {"sha256_antes", json::js(a.sha256Antes)},
                             {"sha256_depois", json::js(a.sha256Depois)},
                             {"existe_depois", a.existeDepois},
                             {"estado", json::js(a.estado)}});
    return Json{{"id", json::js(id)},
                {"criado_em", criadoEm},
                {"estado", json::js(estado)},
                {"arquivos", lista},
                {"restaurado_em", restauradoEm}};
}

std::optional<CheckpointDoTurno> CheckpointDoTurno::deJson(const Json& o) {
    if (!o.is_object()) return std::nullopt;
    // These readers treat a value of the wrong type like a missing one, so a damaged field gives a
    // default instead of an exception.
    auto texto = [](const Json& j, const char* chave) {
        const Json* v = json::campo(j, chave);
        return v && v->is_string() ? json::qs(*v) : QString();
    };
    auto numero = [](const Json& j, const char* chave) {
        const Json* v = json::campo(j, chave);
        return v && v->is_number() ? v->get<qint64>() : qint64(0);
    };
    auto verdade = [](const Json& j, const char* chave, bool padrao) {
        const Json* v = json::campo(j, chave);
        return v && v->is_boolean() ? v->get<bool>() : padrao;
    };
    CheckpointDoTurno c;
    c.id = texto(o, "id");
    // The id names the vault folder, so a record without one could not find its copies and is
    // refused whole.
    if (c.id.isEmpty()) return std::nullopt;
    c.criadoEm = numero(o, "criado_em");
    c.estado = texto(o, "estado");
    if (c.estado.isEmpty()) c.estado = u"ativo"_qs;
    c.restauradoEm = numero(o, "restaurado_em");
    if (const Json* lista = json::campo(o, "arquivos"); lista && lista->is_array())
        for (const Json& e : *lista) {
            // An entry without a path is dropped alone; the others are still read.
            if (!e.is_object() || texto(e, "caminho").isEmpty()) continue;
            ArquivoDoCheckpoint a;
            a.caminho = texto(e, "caminho");
            a.destino = texto(e, "destino");
            a.existia = verdade(e, "existia", false);
            a.sha256Antes = texto(e, "sha256_antes");
            a.sha256Depois = texto(e, "sha256_depois");
            // A missing key reads as true, so a record without it is not mistaken for a removal.
            a.existeDepois = verdade(e, "existe_depois", true);
            a.estado = texto(e, "estado");
            if (a.estado.isEmpty()) a.estado = u"pendente"_qs;
            c.arquivos << a;
        }
    return c;
}

// ---- Owner-only modes

namespace {

using FuncaoOpen = int (*)(const char*, int, ...);
using FuncaoFchmod = int (*)(int, mode_t);
using FuncaoClose = int (*)(int);

// A pointer stays null when its symbol is not found; `proteger` tests all three before using them.
struct FuncoesDoC {
    FuncaoOpen open = nullptr;
    FuncaoFchmod fchmod = nullptr;
    FuncaoClose close = nullptr;
};

// Looked up once in the running process's own symbols.
const FuncoesDoC& funcoesDoC() {
    // A function-local static is initialised once, also when several threads arrive together.
    static const FuncoesDoC f{reinterpret_cast<FuncaoOpen>(dlsym(RTLD_DEFAULT, "open")),
                              reinterpret_cast<FuncaoFchmod>(dlsym(RTLD_DEFAULT, "fchmod")),
                              reinterpret_cast<FuncaoClose>(dlsym(RTLD_DEFAULT, "close"))};
    return f;
}

} // namespace

bool PermissoesPosixDoCofre::proteger(const QString& caminho, bool pasta) {
    const FuncoesDoC& c = funcoesDoC();
    if (!c.open || !c.fchmod || !c.close) return false;
    const QByteArray bytes = caminho.toUtf8(); // NUL-terminated
    // `O_NOFOLLOW` makes the open fail when the last part of the path is a link; links in parent
    // folders are still followed. `O_CLOEXEC` keeps the descriptor out of programs started
    // meanwhile.
    int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC;
    if (pasta) flags |= O_DIRECTORY;
    const int fd = c.open(bytes.constData(), flags);
    if (fd < 0) return false;
    bool ok = c.fchmod(fd, pasta ? 0700 : 0600) == 0;
    // The descriptor is closed even when `fchmod` failed, so it does not leak.
    if (c.close(fd) != 0) ok = false;
    return ok;
}

// ---- The vault

namespace {

// The vault folder of one checkpoint.
QString pastaDoCheckpoint(const QString& id) {
    // Hashing keeps "/" or ".." in an id out of the path. The same id gives the same 32 hex
    // characters, so later calls find the folder again.
    return Checkpoints::pastaDoCofre() + u'/' + sha256(id.toUtf8()).left(32);
}

[[noreturn]] void bloqueadoPorLink() {
    throw ErroDeEstado(idioma::t(u"Checkpoint bloqueado: caminho com link simbólico."_qs));
}
[[noreturn]] void semProtecao() {
    throw ErroDeEstado(idioma::t(u"Não foi possível proteger o cofre neste aparelho."_qs));
}

// The entry's type without following a link: 'l' link, 'd' folder, 'f' file, '?' other,
// '-' nothing there.
char tipoSemSeguir(const QString& caminho) {
    struct stat s {};
    // Any `lstat` failure, such as a parent folder that may not be searched, also reads as nothing
    // there.
    if (lstat(QFile::encodeName(caminho).constData(), &s) != 0) return '-';
    if (S_ISLNK(s.st_mode)) return 'l';
    if (S_ISDIR(s.st_mode)) return 'd';
    if (S_ISREG(s.st_mode)) return 'f';
    return '?';
}

// Restricts a vault entry to its owner and checks that it took: exactly 0700 on a folder,
// 0600 on a file, and the entry still of that type (not swapped for a link meanwhile).
void protegerEntrada(const QString& caminho, bool pasta) {
    const char esperado = pasta ? 'd' : 'f';
    const char tipo = tipoSemSeguir(caminho);
    if (tipo == 'l') bloqueadoPorLink();
    // A missing entry or one of another type ends here too, as '-' and '?' differ from the
    // expected letter.
    if (tipo != esperado || !PermissoesPosixDoCofre::proteger(caminho, pasta)) semProtecao();
    struct stat s {};
    if (lstat(QFile::encodeName(caminho).constData(), &s) != 0) semProtecao();
    if (S_ISLNK(s.st_mode)) bloqueadoPorLink();
    // The mask includes the setuid, setgid and sticky bits, so a folder with mode 02700 is refused
    // as well.
    if (int(s.st_mode & 07777) != (pasta ? 0700 : 0600)) semProtecao();
    if (tipoSemSeguir(caminho) != esperado) bloqueadoPorLink();
}

// A folder of the vault, made when `criar` (with its parents) and protected; throws when
// it is a link or cannot be protected.
void pastaProtegida(const QString& pasta, bool criar) {
    const char tipo = tipoSemSeguir(pasta);
    if (tipo == 'l') bloqueadoPorLink();
    // An existing entry that is no folder passes this line and is refused by `protegerEntrada`, as
    // is a missing folder when `criar` is false.
    if (tipo == '-' && criar && !QDir().mkpath(pasta)) semProtecao();
    protegerEntrada(pasta, true);
}

// The digest of the copy read back in pieces (the bytes are not held a second time), never
// more than one byte over the limit.
QString digestLidoDeVolta(const QString& arquivo, const QString& chave) {
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw ErroDeEstado(u"O checkpoint de "_qs + chave + u" não passou na conferência."_qs);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 lidos = 0;
    while (lidos <= Checkpoints::kLimiteDeBytes) {
        // Asks for at most 1 MiB, and in total for one byte beyond the limit. A file of exactly
        // the limit then gives an empty read and passes; one byte more makes `lidos` exceed it and
        // throws below.
        const QByteArray pedaco = f.read(std::min<qint64>(1 << 20, Checkpoints::kLimiteDeBytes + 1 - lidos));
        if (pedaco.isEmpty()) break;
        lidos += pedaco.size();
        hash.addData(pedaco);
    }
    // `read` gives empty bytes both at the end and on an error, so the loop alone cannot tell a
    // complete copy from a broken read.
    if (f.error() != QFileDevice::NoError)
        throw ErroDeEstado(u"O checkpoint de "_qs + chave + u" não passou na conferência."_qs);
    if (lidos > Checkpoints::kLimiteDeBytes)
        throw ErroDeEstado(idioma::t(u"O arquivo excede o limite de 8 MiB do checkpoint."_qs));
    return QString::fromLatin1(hash.result().toHex());
}

// Removes the oldest turn folders (by modification time) beyond the newest 40; the current
// turn's own folder is never removed. Links and files in the root are left alone.
void limparAntigos(const QString& raiz, const QString& atual) {
    QFileInfoList pastas;
    for (const QFileInfo& i :
         QDir(raiz).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        if (tipoSemSeguir(i.filePath()) == 'd') pastas << i;
    if (pastas.size() <= Checkpoints::kTurnosGuardados) return;
    std::stable_sort(pastas.begin(), pastas.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() < b.lastModified();
    });
    // With 42 folders, indexes 0 and 1, the oldest two, are removed. If the current turn's folder
    // is one of them it is skipped and no other goes in its place, so 41 remain.
    for (qsizetype i = 0; i < pastas.size() - Checkpoints::kTurnosGuardados; ++i)
        if (QDir::cleanPath(pastas[i].filePath()) != QDir::cleanPath(atual))
            QDir(pastas[i].filePath()).removeRecursively();
}

void guardarNoCofre(const QString& checkpointId, const QString& chave, const QByteArray& bytes,
                    const QString& digest) {
    const QString raiz = Checkpoints::pastaDoCofre();
    const QString pasta = pastaDoCheckpoint(checkpointId);
    // The digest is the file name, so two files with equal content in one turn share a single
    // copy.
    const QString arquivo = pasta + u'/' + digest;
    if (tipoSemSeguir(arquivo) == 'l') bloqueadoPorLink();
    // Written aside (created exclusively, so never through a link) and put in place whole:
    // a failed write leaves neither a half copy nor a temporary file.
    const QString temporario =
        arquivo + u".tmp-"_qs + QString::number(relogio::agoraUs()) + u'-' + QString::number(getpid());
    {
        // The inner scope closes the file before it is renamed. `flush` empties Qt's buffer and
        // `fsync` asks the system to put the bytes on disk, so the final name is not given to data
        // still in memory.
        QFile f(temporario);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(bytes) != bytes.size() || !f.flush()) {
            f.remove();
            throw ErroDeEstado(u"O checkpoint de "_qs + chave + u" não passou na conferência."_qs);
        }
        ::fsync(f.handle());
    }
    try {
        // The mode is set on the temporary file, so the copy already has 0600 when it appears
        // under its final name.
        protegerEntrada(temporario, false);
        // The folders are checked again right before the copy takes its name.
        pastaProtegida(raiz, false);
        pastaProtegida(pasta, false);
        // POSIX `rename` replaces an existing copy in one step, whereas `QFile::rename` refuses
        // when the target exists.
        if (::rename(QFile::encodeName(temporario).constData(), QFile::encodeName(arquivo).constData()) != 0)
            throw ErroDeEstado(u"O checkpoint de "_qs + chave + u" não passou na conferência."_qs);
    } catch (...) {
        // Reached from any failure after the temporary file was written, including the link and
        // mode checks; the error then goes on to the caller unchanged.
        QFile::remove(temporario);
        throw;
    }
    protegerEntrada(arquivo, false);
    // Reads the stored copy rather than trusting the write, because undo will later depend on it.
    if (digestLidoDeVolta(arquivo, chave) != digest)
        throw ErroDeEstado(u"O checkpoint de "_qs + chave + u" não passou na conferência."_qs);
}

} // namespace

QString Checkpoints::pastaDoCofre() {
    return pastas::noSuporte(u"checkpoints"_qs);
}

bool Checkpoints::contemCaminho(const std::optional<QStringList>& somente, const QString& caminho) {
    // No list and an empty list differ: without a list every file is selected, with an empty one
    // none is.
    if (!somente) return true;
    for (const QString& s : *somente)
        if (s == caminho || arquivoReal(s) == arquivoReal(caminho)) return true;
    return false;
}

namespace {
// The file holds what the turn left.
bool comoOTurnoDeixou(const ArquivoDoCheckpoint& a, const std::optional<QByteArray>& atual) {
    // When the turn left a file, it must be present with the same digest; when the turn removed
    // it, it must still be absent.
    return a.existeDepois ? atual && sha256(*atual) == a.sha256Depois : !atual;
}
bool comoOTurnoDeixou(const ArquivoDoCheckpoint& a) {
    return comoOTurnoDeixou(a, RevisaoDoCheckpoint::lerAtual(a.caminho));
}
} // namespace

AcessoAosArquivos AcessoAosArquivos::local() {
    AcessoAosArquivos acesso;
    acesso.ler = [](QString caminho) -> QCoro::Task<std::optional<QByteArray>> {
        co_return RevisaoDoCheckpoint::lerAtual(caminho);
    };
    acesso.gravar = [](QString caminho, QByteArray bytes) -> QCoro::Task<> {
        // The result is not tested here: if the folder could not be made, opening the file fails
        // and throws.
        QDir().mkpath(QFileInfo(caminho).path());
        // `QSaveFile` writes aside and replaces the target only in `commit`, so a failed write
        // leaves the present file intact.
        QSaveFile f(caminho);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
            throw ErroDeEstado(u"Não consegui gravar "_qs + caminho + u'.');
        // The `co_return` is what makes this lambda a coroutine; without it no task would be
        // created for the caller to await.
        co_return;
    };
    acesso.remover = [](QString caminho) -> QCoro::Task<> {
        if (!QFile::remove(caminho)) throw ErroDeEstado(u"Não consegui remover "_qs + caminho + u'.');
        co_return;
    };
    return acesso;
}

ResultadoDeRestauracao Checkpoints::restaurar(CheckpointDoTurno& checkpoint,
                                              const std::optional<QStringList>& somente) {
    // This computer's files answer at once: the task is done when it returns.
    return QCoro::waitFor(restaurarEm(AcessoAosArquivos::local(), checkpoint, somente));
}

QCoro::Task<ResultadoDeRestauracao> Checkpoints::restaurarEm(AcessoAosArquivos acesso,
                                                             CheckpointDoTurno& checkpoint,
                                                             std::optional<QStringList> somente) {
    ResultadoDeRestauracao r;
    for (qsizetype i = 0; i < checkpoint.arquivos.size(); ++i) {
        // A copy, so that no reference into the list is held across the `co_await`s.
        const ArquivoDoCheckpoint a = checkpoint.arquivos[i];
        // Restored files are skipped, so calling again after a partial failure retries only what
        // is left.
        if (!a.mudou() || a.estado == u"restaurado" || !contemCaminho(somente, a.caminho)) continue;
        try {
            const std::optional<QByteArray> atual = co_await acesso.ler(a.caminho);
            // Only what the turn left is replaced: anything else is the person's.
            if (!comoOTurnoDeixou(a, atual)) {
                // If the turn wrote X and the person then saved Y, the digests differ and Y stays.
                // A file the person deleted since is not brought back either.
                r.naoSobrescritos << a.caminho;
                continue;
            }
            if (!a.existia) {
                // The before-state of a file the turn made is its absence, so undo deletes it.
                if (atual) co_await acesso.remover(a.caminho);
            } else {
                const QByteArray antes = RevisaoDoCheckpoint::antes(checkpoint, a);
                co_await acesso.gravar(a.caminho, antes);
            }
        } catch (const ErroDeEstado& e) {
            // One file's failure becomes a note and the loop goes on. This message is passed on as
            // it is, while other exceptions get the path put before them.
            r.pendencias << e.mensagem();
            continue;
        } catch (const std::exception& e) {
            r.pendencias << u"Não consegui restaurar "_qs + a.caminho + u": "_qs +
                                QString::fromUtf8(e.what());
            continue;
        }
        // Marked only after the write or removal finished, so a failed file stays open for another
        // try.
        checkpoint.arquivos[i].estado = u"restaurado"_qs;
        r.restaurados << a.caminho;
    }
    // The checkpoint's own `estado` stays as it was, so `podeDesfazer` can still offer the files
    // that were not restored.
    if (!r.restaurados.isEmpty()) checkpoint.restauradoEm = relogio::agoraMs();
    co_return r;
}

// Changes only the mark: neither the file nor its vault copy is touched.
QString Checkpoints::aceitar(CheckpointDoTurno& checkpoint, const QString& caminho) {
    ArquivoDoCheckpoint* a = checkpoint.arquivo(caminho);
    if (!a) throw ErroDeEstado(idioma::t(u"Arquivo fora deste checkpoint."_qs));
    if (a->estado == u"restaurado") throw ErroDeEstado(idioma::t(u"Esta alteração já foi desfeita."_qs));
    // What the person accepts is what was reviewed: a file changed since is reviewed again.
    if (a->mudou() && !comoOTurnoDeixou(*a))
        throw ErroDeEstado(idioma::t(u"O arquivo mudou depois deste turno. Revise novamente."_qs));
    a->estado = u"aceito"_qs;
    return a->destino.isEmpty() ? a->caminho : a->destino;
}

void Checkpoints::aceitarTodos(CheckpointDoTurno& checkpoint) {
    // All or nothing: one file changed since the turn, or whose before-state is gone, refuses the lot.
    for (const ArquivoDoCheckpoint& a : checkpoint.arquivos) {
        if (!a.mudou() || a.estado == u"restaurado") continue;
        bool antesGuardado = true;
        try {
            // Called only for its exception, which tells that the before-state cannot be read; the
            // bytes are dropped. `aceitar` makes no such demand for a single file.
            RevisaoDoCheckpoint::antes(checkpoint, a);
        } catch (const ErroDeEstado&) {
            antesGuardado = false;
        }
        if (!antesGuardado || !comoOTurnoDeixou(a))
            throw ErroDeEstado(idioma::t(
                u"O lote contém arquivo alterado, repetido ou checkpoint expirado. Nada foi aceito."_qs));
    }
    // The marks are set in a second pass, after every file was checked, so a refusal above leaves
    // all of them unchanged.
    for (ArquivoDoCheckpoint& a : checkpoint.arquivos)
        if (a.mudou() && a.estado != u"restaurado") a.estado = u"aceito"_qs;
}
