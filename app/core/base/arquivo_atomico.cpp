/*
 * Replaces files in one step: the content is written to a uniquely named temporary, flushed, given
 * its mode if one was asked for, renamed over the target, and then the folder is flushed.
 * gravarBytes does this as a coroutine with the caller's checks between the steps,
 * gravarBytesAgora does it without them on the calling thread. Up to and including the rename, a
 * failure leaves the old target as it was, and both writers then remove the temporary and pass the
 * failure on. A temporary that cannot be removed is reported through relator, which does nothing
 * until it is set.
 */
#include "core/base/arquivo_atomico.h"

#include "core/base/depuracao.h"
#include "core/base/relogio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <chrono>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string textoDoErroDeArquivo(const QString& mensagem, const QString& caminho, std::optional<int> codigo) {
    QString t = QStringLiteral("FileSystemException: ") + mensagem + QStringLiteral(", path = '") + caminho +
                QLatin1Char('\'');
    if (codigo) {
        t += QStringLiteral(" (OS Error: ") + QString::fromLocal8Bit(std::strerror(*codigo)) +
             QStringLiteral(", errno = ") + QString::number(*codigo) + QLatin1Char(')');
    }
    return t.toStdString();
}

QByteArray nativo(const QString& caminho) {
    return QFile::encodeName(caminho);
}

// Closes the descriptor on every way out.
struct Descritor {
    int fd = -1;
    ~Descritor() {
        if (fd >= 0) ::close(fd);
    }
};

void chamar(const std::function<void()>& validar) {
    if (validar) validar();
}

// Writes all bytes to a new file and flushes it to disk. When a mode is asked for, the
// temporary is created readable by its owner only, so the content never sits under a
// wider mode for others, not even before the mode is set.
void escreverTemporario(const QString& temporario, const QByteArray& bytes, std::optional<int> modo) {
    // 0666 is narrowed by the process's umask. With 0644 asked for, the file is born 0600 and
    // definirModoPosix widens it before the rename.
    const mode_t criacao = modo ? mode_t(0600) : mode_t(0666);
    Descritor d;
    // O_EXCL refuses a name that already exists, so a leftover file or a link is never written
    // into.
    d.fd =
        ::open(nativo(temporario).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, criacao);
    if (d.fd < 0) throw ErroDeArquivo(QStringLiteral("Cannot create file"), temporario, errno);
    const char* p = bytes.constData();
    qsizetype falta = bytes.size();
    // write may take fewer bytes than asked: of 10000, 4096 written leave 5904 for the next round.
    // Empty content skips the loop and gives an empty file.
    while (falta > 0) {
        const ssize_t n = ::write(d.fd, p, size_t(falta));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw ErroDeArquivo(QStringLiteral("Cannot write file"), temporario, errno);
        }
        p += n;
        falta -= n;
    }
    // The content must reach the disk before the rename, or a power cut could leave the target's
    // name on incomplete data.
    if (::fsync(d.fd) != 0) throw ErroDeArquivo(QStringLiteral("Cannot flush file"), temporario, errno);
    const int fd = d.fd;
    // Given up before close, so the destructor cannot close the same number again after another
    // thread has been handed it.
    d.fd = -1;
    if (::close(fd) != 0) throw ErroDeArquivo(QStringLiteral("Cannot close file"), temporario, errno);
}

// After a rename the new directory entry is durable only once the folder itself is
// flushed; a folder that cannot be flushed (some file systems refuse) does not undo
// the replace, which has already happened.
void sincronizarPasta(const QString& arquivo) {
    const QString pasta = QFileInfo(arquivo).absolutePath();
    Descritor d;
    d.fd = ::open(nativo(pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d.fd < 0 || ::fsync(d.fd) != 0) {
        depuracao::escrever(QStringLiteral("[arquivo-atomico] nao sincronizei a pasta ") + pasta +
                            QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    }
}

} // namespace

ErroDeArquivo::ErroDeArquivo(const QString& mensagem, const QString& caminho, std::optional<int> codigo)
    : std::runtime_error(textoDoErroDeArquivo(mensagem, caminho, codigo)), _mensagem(mensagem),
      _caminho(caminho), _codigo(codigo) {}

ArquivoAtomico::Relator ArquivoAtomico::relator;

void ArquivoAtomico::_relatar(const QString& evento, const Json& dados) {
    if (!relator) return;
    try {
        relator(evento, dados);
    } catch (...) {
    }
}

// How long a write took, on the machine's own steady clock: writes run on workers, and the
// program's clock may be a test's, changed on its own thread meanwhile.
static qint64 msDesdeOInicio() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString ArquivoAtomico::_nomeTemporario(const QString& alvo) {
    // Unique within the process by a counter, across processes by the pid and a random part:
    // no clock, which a write on a worker would read while its owner may be changing it.
    static std::atomic<quint64> contador{0};
    // Staying in the target's folder keeps the rename within one file system. For "/d/a.json" a
    // name looks like "/d/a.json.lumora-812-1-305.tmp", where 812 is the pid and 1 the first
    // count.
    return alvo + QStringLiteral(".lumora-") + QString::number(QCoreApplication::applicationPid()) +
           QLatin1Char('-') + QString::number(contador.fetch_add(1, std::memory_order_relaxed) + 1) +
           QLatin1Char('-') + QString::number(QRandomGenerator::system()->generate()) +
           QStringLiteral(".tmp");
}

QCoro::Task<> ArquivoAtomico::gravarTexto(QString caminho, QString texto) {
    co_await gravarBytes(std::move(caminho), texto.toUtf8());
}

QCoro::Task<> ArquivoAtomico::gravarBytes(QString caminho, QByteArray bytes, Opcoes opcoes) {
    chamar(opcoes.validar);
    if (opcoes.modoPosix && (*opcoes.modoPosix < 0 || *opcoes.modoPosix > 0777)) {
        throw std::invalid_argument("Invalid argument (modoPosix): " + std::to_string(*opcoes.modoPosix));
    }

    const QString pasta = QFileInfo(caminho).absolutePath();
    // A false from mkpath is forgiven when the folder exists after all, for instance because
    // another process made it meanwhile.
    if (!QDir().mkpath(pasta) && !QFileInfo(pasta).isDir()) {
        throw ErroDeArquivo(QStringLiteral("Creation failed"), pasta, errno);
    }
    chamar(opcoes.validar);

    const qint64 inicioMs = msDesdeOInicio();
    const QString temporario = _nomeTemporario(caminho);
    std::exception_ptr falha;
    try {
        escreverTemporario(temporario, bytes, opcoes.modoPosix);
        chamar(opcoes.validar);
        if (opcoes.modoPosix) {
            definirModoPosix(temporario, *opcoes.modoPosix);
            chamar(opcoes.validar);
        }
        co_await substituir(temporario, caminho, opcoes.validar, opcoes.validarAntesDeTrocar);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) {
        // If the rename already took place, the temporary's name is gone and there is nothing to
        // delete. The caller gets the first failure, not one from the cleanup.
        _descartarTemporario(temporario, caminho, inicioMs);
        std::rethrow_exception(falha);
    }
}

void ArquivoAtomico::gravarBytesAgora(const QString& caminho, const QByteArray& bytes,
                                      std::optional<int> modoPosix) {
    if (modoPosix && (*modoPosix < 0 || *modoPosix > 0777))
        throw std::invalid_argument("Invalid argument (modoPosix): " + std::to_string(*modoPosix));
    const QString pasta = QFileInfo(caminho).absolutePath();
    if (!QDir().mkpath(pasta) && !QFileInfo(pasta).isDir())
        throw ErroDeArquivo(QStringLiteral("Creation failed"), pasta, errno);
    const qint64 inicioMs = msDesdeOInicio();
    const QString temporario = _nomeTemporario(caminho);
    try {
        escreverTemporario(temporario, bytes, modoPosix);
        if (modoPosix) definirModoPosix(temporario, *modoPosix);
        if (::rename(nativo(temporario).constData(), nativo(caminho).constData()) != 0) {
            throw ErroDeArquivo(QStringLiteral("Cannot rename file to '") + caminho + QLatin1Char('\''),
                                temporario, errno);
        }
    } catch (...) {
        _descartarTemporario(temporario, caminho, inicioMs);
        throw;
    }
    // Outside the try, as the target is already replaced and no temporary is left to remove.
    sincronizarPasta(caminho);
}

// Leaves the temporary in place when it throws; gravarBytes removes its own, and another caller
// has to do the same.
QCoro::Task<> ArquivoAtomico::substituir(QString temporario, QString destino, std::function<void()> validar,
                                         std::function<QCoro::Task<>()> validarAntesDeTrocar) {
    chamar(validar);
    if (validarAntesDeTrocar) co_await validarAntesDeTrocar();
    // Asked again because things may have changed while validarAntesDeTrocar was awaited; this is
    // the last chance to abort, since the rename cannot be undone.
    chamar(validar);
    if (::rename(nativo(temporario).constData(), nativo(destino).constData()) != 0) {
        throw ErroDeArquivo(QStringLiteral("Cannot rename file to '") + destino + QLatin1Char('\''),
                            temporario, errno);
    }
    sincronizarPasta(destino);
}

void ArquivoAtomico::_descartarTemporario(const QString& temporario, const QString& alvo, qint64 inicioMs) {
    struct stat info {};
    const QByteArray n = nativo(temporario);
    if (::lstat(n.constData(), &info) != 0) {
        if (errno == ENOENT) return;
    } else if (::unlink(n.constData()) == 0) {
        return;
    }
    // Reached when lstat failed for a reason other than a missing file, or when unlink failed.
    // errno is saved at once because the calls below may change it. The failure is reported, not
    // thrown, so it cannot hide the one that led here.
    const int codigo = errno;
    const ErroDeArquivo erro(QStringLiteral("Deletion failed"), temporario, codigo);
    Json dados = Json::object();
    dados["alvo"] = json::js(alvo);
    dados["temporario"] = json::js(temporario);
    dados["tentativas"] = 1;
    dados["ms"] = msDesdeOInicio() - inicioMs;
    dados["erro"] = erro.what();
    dados["codigo"] = codigo;
    _relatar(QStringLiteral("arquivo_atomico.temporario_orfao"), dados);
}

void ArquivoAtomico::definirModoPosix(const QString& caminho, int modo) {
    if (modo < 0 || modo > 0777)
        throw std::invalid_argument("Invalid argument (modo): " + std::to_string(modo));
    Descritor d;
    // Working through one descriptor ties the mode and the flush to the same file, and O_NOFOLLOW
    // makes a symbolic link fail here. fchmod sets the exact bits, untouched by the umask.
    d.fd = ::open(nativo(caminho).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (d.fd < 0) throw ErroDeArquivo(QStringLiteral("atomic_mode_open_failed"), caminho, errno);
    if (::fchmod(d.fd, mode_t(quint16(modo))) != 0) {
        throw ErroDeArquivo(QStringLiteral("atomic_mode_failed"), caminho, errno);
    }
    if (::fsync(d.fd) != 0) throw ErroDeArquivo(QStringLiteral("atomic_mode_flush_failed"), caminho, errno);
}

QCoro::Task<QString> ArquivoAtomico::preservarInvalido(QString arquivo) {
    const QString copia = arquivo + QStringLiteral(".corrupt-") + QString::number(relogio::agoraUs());
    QFile origem(arquivo);
    // copy refuses an existing name, so an earlier copy is not overwritten. Qt's own error text
    // goes into the message and the exception carries no system code.
    if (!origem.copy(copia)) {
        throw ErroDeArquivo(QStringLiteral("Cannot copy file to '") + copia + QStringLiteral("': ") +
                                origem.errorString(),
                            arquivo);
    }
    co_return copia;
}
