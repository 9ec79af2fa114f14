/*
 * Carries out file operations on a server over SFTP. Each public function packs its work into a
 * lambda that owns copies of its arguments and hands it to naSessao, which runs it on a worker
 * thread in the client's turn with an SFTP session opened for that call alone. The lambda reports
 * through Resultado, and naSessao turns that into the awaited value or a thrown ErroDeEstado. No
 * SFTP state survives between calls, so a caller chaining several of them must expect the server's
 * files to change in between.
 */
#include "core/terminal/canal_sftp.h"

#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/terminal/cliente_ssh.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <libssh/sftp.h>

using namespace Qt::StringLiterals;

namespace {

const QString kSemConexao = u"Sem conexão com o servidor."_s;

// What a worker brings back: a value, or the failure text.
template <typename T> struct Resultado {
    // Empty means failure, with the reason in `erro`. Where T is itself an optional, as in tipo
    // and ler, a filled outer value holding an empty inner one means that the call worked and
    // there is nothing to report.
    std::optional<T> valor;
    QString erro;
};

// An open SFTP session for the span of one call.
class Sessao {
public:
    explicit Sessao(ssh_session ssh) {
        // _ssh stays null on this path, and erroDeAbertura uses that to tell a lost connection
        // from an SFTP session that failed to open.
        if (!ssh || !ssh_is_connected(ssh)) return;
        _sftp = sftp_new(ssh);
        if (_sftp && sftp_init(_sftp) != SSH_OK) {
            // The text is copied before the session is released and before anything else can
            // replace the last error.
            _erro = QString::fromUtf8(ssh_get_error(ssh));
            sftp_free(_sftp);
            _sftp = nullptr;
        }
        if (!_sftp && _erro.isEmpty()) _erro = QString::fromUtf8(ssh_get_error(ssh));
        _ssh = ssh;
    }
    ~Sessao() {
        if (_sftp) sftp_free(_sftp);
    }
    // A copy would free the same SFTP session twice.
    Sessao(const Sessao&) = delete;
    Sessao& operator=(const Sessao&) = delete;

    sftp_session sftp() const { return _sftp; }
    // Why the session did not open.
    QString erroDeAbertura() const { return _ssh ? u"SFTP: "_s + _erro : kSemConexao; }
    // The server's reason for the last failed request, with the path.
    QString erro(const QString& acao, const QString& caminho) const {
        // Reads the code of the latest request on this session, so the text must be built before
        // any further request, even a clean-up one. naoExiste depends on the same code.
        const int codigo = sftp_get_error(_sftp);
        QString motivo;
        switch (codigo) {
        case SSH_FX_NO_SUCH_FILE:
            motivo = u"não existe"_s;
            break;
        case SSH_FX_PERMISSION_DENIED:
            motivo = u"permissão negada"_s;
            break;
        default:
            motivo = QString::fromUtf8(ssh_get_error(_ssh));
        }
        return acao + u' ' + caminho + u": "_s + motivo;
    }
    bool naoExiste() const { return sftp_get_error(_sftp) == SSH_FX_NO_SUCH_FILE; }

private:
    ssh_session _ssh = nullptr;
    sftp_session _sftp = nullptr;
    QString _erro;
};

// Runs `passo` with an open session on a worker thread, in the client's turn, and
// answers its value or throws its failure.
template <typename T, typename F> QCoro::Task<T> naSessao(std::shared_ptr<ClienteSsh> cliente, F passo) {
    // A quick refusal before a worker is used. The connection can still drop before the turn
    // comes, so Sessao tests it again.
    if (!cliente || !cliente->aberto()) throw ErroDeEstado(kSemConexao);
    // Named first (see core/base/gcc12.h).
    QFuture<Resultado<T>> trabalho = QtConcurrent::run([cliente, passo] {
        // The worker's lambda holds its own copies of `cliente` and `passo`, so the work does not
        // lean on the waiting coroutine's frame.
        return cliente->naVez([&passo](ssh_session ssh) {
            Sessao s(ssh);
            if (!s.sftp()) return Resultado<T>{std::nullopt, s.erroDeAbertura()};
            return passo(s);
        });
    });
    const Resultado<T> r = co_await trabalho;
    if (!r.valor) throw ErroDeEstado(r.erro);
    co_return *r.valor;
}

// Creates each missing folder above `caminho`, top down.
bool criarPais(const Sessao& s, const QByteArray& caminho) {
    const QList<QByteArray> partes = caminho.split('/');
    QByteArray atual = caminho.startsWith('/') ? QByteArray("/") : QByteArray();
    // Stops one short of the last part, which is the file itself. For "/a/b/c.txt" it checks or
    // creates "/a" and then "/a/b". Folders made before a failure are left in place.
    for (qsizetype i = 0; i + 1 < partes.size(); ++i) {
        if (partes[i].isEmpty()) continue;
        atual += partes[i];
        if (sftp_attributes a = sftp_stat(s.sftp(), atual.constData())) {
            sftp_attributes_free(a);
        } else if (sftp_mkdir(s.sftp(), atual.constData(), 0755) != SSH_OK) {
            return false;
        }
        atual += '/';
    }
    return true;
}

} // namespace

namespace canal_sftp {

QCoro::Task<std::optional<bool>> tipo(std::shared_ptr<ClienteSsh> cliente, QString caminho) {
    const QByteArray c = caminho.toUtf8();
    auto passo = [c, caminho](const Sessao& s) -> Resultado<std::optional<bool>> {
        // lstat does not follow links, so a link to a folder answers false. The three answers are
        // true for a folder, false for anything else that exists, and none when the path does not
        // exist.
        sftp_attributes a = sftp_lstat(s.sftp(), c.constData());
        if (!a) {
            if (s.naoExiste()) return {std::optional<bool>(), {}};
            return {std::nullopt, s.erro(u"Não consegui ver"_s, caminho)};
        }
        const bool pasta = a->type == SSH_FILEXFER_TYPE_DIRECTORY;
        sftp_attributes_free(a);
        return {std::optional<bool>(pasta), {}};
    };
    co_return co_await naSessao<std::optional<bool>>(cliente, passo);
}

QCoro::Task<bool> passaPorLink(std::shared_ptr<ClienteSsh> cliente, QString caminho) {
    const QByteArray c = QDir::cleanPath(caminho).toUtf8();
    auto passo = [c](const Sessao& s) -> Resultado<bool> {
        QByteArray atual;
        for (const QByteArray& parte : c.split('/')) {
            if (parte.isEmpty()) continue;
            // Every part gets a leading slash, so the path is walked from the root: "/srv/app/x"
            // is tested as "/srv", "/srv/app" and "/srv/app/x", and the first link ends the walk.
            atual += '/' + parte;
            sftp_attributes a = sftp_lstat(s.sftp(), atual.constData());
            // What does not exist yet cannot be a link.
            if (!a) return {false, {}};
            const bool link = a->type == SSH_FILEXFER_TYPE_SYMLINK;
            sftp_attributes_free(a);
            if (link) return {true, {}};
        }
        return {false, {}};
    };
    co_return co_await naSessao<bool>(cliente, passo);
}

QCoro::Task<std::optional<QByteArray>> ler(std::shared_ptr<ClienteSsh> cliente, QString caminho,
                                           qint64 limite) {
    const QByteArray c = caminho.toUtf8();
    auto passo = [c, caminho, limite](const Sessao& s) -> Resultado<std::optional<QByteArray>> {
        // stat follows links, so a link to a regular file is read. A missing path and one that is
        // not a regular file both answer none, not an error.
        sftp_attributes a = sftp_stat(s.sftp(), c.constData());
        if (!a) {
            if (s.naoExiste()) return {std::optional<QByteArray>(), {}};
            return {std::nullopt, s.erro(u"Não consegui ler"_s, caminho)};
        }
        const bool arquivo = a->type == SSH_FILEXFER_TYPE_REGULAR;
        sftp_attributes_free(a);
        if (!arquivo) return {std::optional<QByteArray>(), {}};
        sftp_file f = sftp_open(s.sftp(), c.constData(), O_RDONLY, 0);
        if (!f) return {std::nullopt, s.erro(u"Não consegui ler"_s, caminho)};
        QByteArray bytes;
        char bloco[32'768];
        // A negative limit reads to the end of the file.
        while (limite < 0 || bytes.size() < limite) {
            const ssize_t n = sftp_read(f, bloco, sizeof bloco);
            if (n < 0) {
                sftp_close(f);
                return {std::nullopt, s.erro(u"Não consegui ler"_s, caminho)};
            }
            if (n == 0) break;
            bytes.append(bloco, n);
        }
        sftp_close(f);
        // Whole blocks are requested, so the loop can overshoot: with a limit of 40,000 and full
        // blocks it stops at 65,536 bytes and the excess is cut here. The caller is not told that
        // the file went on.
        if (limite >= 0 && bytes.size() > limite) bytes.truncate(limite);
        return {std::optional<QByteArray>(bytes), {}};
    };
    co_return co_await naSessao<std::optional<QByteArray>>(cliente, passo);
}

QCoro::Task<QList<ItemRemoto>> listar(std::shared_ptr<ClienteSsh> cliente, QString pasta) {
    const QByteArray c = pasta.toUtf8();
    auto passo = [c, pasta](const Sessao& s) -> Resultado<QList<ItemRemoto>> {
        sftp_dir d = sftp_opendir(s.sftp(), c.constData());
        if (!d) return {std::nullopt, s.erro(u"Não consegui listar"_s, pasta)};
        QList<ItemRemoto> itens;
        while (sftp_attributes a = sftp_readdir(s.sftp(), d)) {
            const QString nome = QString::fromUtf8(a->name);
            // The two entries for the folder itself and its parent are left out; the rest keep the
            // order the server sent.
            if (nome != u"."_s && nome != u".."_s)
                itens << ItemRemoto{nome, a->type == SSH_FILEXFER_TYPE_DIRECTORY,
                                    a->type == SSH_FILEXFER_TYPE_SYMLINK, qint64(a->size)};
            sftp_attributes_free(a);
        }
        sftp_closedir(d);
        return {itens, {}};
    };
    co_return co_await naSessao<QList<ItemRemoto>>(cliente, passo);
}

// Writes to a temporary file, checks its size on the server and only then renames it over the
// target, so a transfer that breaks off leaves the old content under its name.
QCoro::Task<> gravar(std::shared_ptr<ClienteSsh> cliente, QString caminho, QByteArray bytes) {
    const QByteArray c = caminho.toUtf8();
    // Hidden beside the target, named by this process and the time; opened exclusively so
    // that a file already there under that name is never written through.
    const qsizetype barra = c.lastIndexOf('/');
    // With process 410 and time 99, "/srv/a.txt" becomes "/srv/.a.txt.lumora-410-99.tmp". A name
    // without a slash gives -1 above, so the folder part is empty and the whole name is kept.
    // Staying in the same folder lets a rename finish the job.
    const QByteArray temporario = c.left(barra + 1) + '.' + c.mid(barra + 1) + ".lumora-" +
                                  QByteArray::number(QCoreApplication::applicationPid()) + '-' +
                                  QByteArray::number(relogio::agoraUs()) + ".tmp";
    auto passo = [c, temporario, caminho, bytes](const Sessao& s) -> Resultado<bool> {
        const auto falha = [&](const QString& acao) {
            // The message comes first, because the unlink is a request too and would replace the
            // error code it reads.
            const QString erro = s.erro(acao, caminho);
            sftp_unlink(s.sftp(), temporario.constData());
            return Resultado<bool>{std::nullopt, erro};
        };
        if (!criarPais(s, c)) return falha(u"Não consegui criar a pasta de"_s);
        // The old file's mode is kept.
        mode_t modo = 0644;
        if (sftp_attributes a = sftp_stat(s.sftp(), c.constData())) {
            if (a->type == SSH_FILEXFER_TYPE_DIRECTORY) {
                sftp_attributes_free(a);
                return {std::nullopt, u"Já existe uma pasta com esse nome: "_s + caminho};
            }
            // The mask keeps the permission bits and drops the file type bits that the same number
            // carries.
            modo = mode_t(a->permissions & 07777);
            sftp_attributes_free(a);
        }
        sftp_file f = sftp_open(s.sftp(), temporario.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_EXCL, modo);
        // Not `falha`: a temporary file that was there before is not this write's to remove.
        if (!f) return {std::nullopt, s.erro(u"Não consegui gravar"_s, caminho)};
        qsizetype feito = 0;
        while (feito < bytes.size()) {
            const ssize_t n = sftp_write(f, bytes.constData() + feito, size_t(bytes.size() - feito));
            // Zero counts as a failure too; otherwise the loop would repeat forever without
            // progress. A short write is normal and only moves `feito` on. Empty input skips the
            // loop and gives an empty file.
            if (n <= 0) {
                sftp_close(f);
                return falha(u"Não consegui gravar"_s);
            }
            feito += n;
        }
        // The close can still report an error, so the target is not touched until it succeeds.
        if (sftp_close(f) != SSH_OK) return falha(u"Não consegui gravar"_s);
        sftp_attributes a = sftp_stat(s.sftp(), temporario.constData());
        // A failed stat counts as incomplete, since the size could not be confirmed.
        const bool inteiro = a && qint64(a->size) == bytes.size();
        if (a) sftp_attributes_free(a);
        if (!inteiro) {
            sftp_unlink(s.sftp(), temporario.constData());
            return {std::nullopt, u"O arquivo não chegou inteiro ao servidor: "_s + caminho};
        }
        // A plain rename does not replace an existing file on every server: the old one is
        // moved aside first and comes back when the new one cannot take its place.
        if (sftp_rename(s.sftp(), temporario.constData(), c.constData()) != SSH_OK) {
            const QByteArray reserva = temporario + ".antigo";
            // If the old file cannot be moved aside, it is still under its own name and only the
            // temporary one is removed.
            if (sftp_rename(s.sftp(), c.constData(), reserva.constData()) != SSH_OK)
                return falha(u"Não consegui gravar"_s);
            if (sftp_rename(s.sftp(), temporario.constData(), c.constData()) != SSH_OK) {
                // The result is built before the old file is moved back, as that rename would
                // change the error being reported.
                const Resultado<bool> r = falha(u"Não consegui gravar"_s);
                sftp_rename(s.sftp(), reserva.constData(), c.constData());
                return r;
            }
            // The old copy is deleted only once the new file has the name.
            sftp_unlink(s.sftp(), reserva.constData());
        }
        return {true, {}};
    };
    co_await naSessao<bool>(cliente, passo);
}

QCoro::Task<> remover(std::shared_ptr<ClienteSsh> cliente, QString caminho) {
    const QByteArray c = caminho.toUtf8();
    auto passo = [c, caminho](const Sessao& s) -> Resultado<bool> {
        // Removes a file, or a link without its target. A path that does not exist is an error
        // here, unlike in tipo and ler.
        if (sftp_unlink(s.sftp(), c.constData()) != SSH_OK)
            return {std::nullopt, s.erro(u"Não consegui remover"_s, caminho)};
        return {true, {}};
    };
    co_await naSessao<bool>(cliente, passo);
}

QCoro::Task<bool> passaPorLinkAbaixoDe(std::shared_ptr<ClienteSsh> cliente, QString raiz, QString caminho) {
    const QByteArray base = QDir::cleanPath(raiz).toUtf8();
    const QByteArray c = QDir::cleanPath(caminho).toUtf8();
    auto passo = [base, c](const Sessao& s) -> Resultado<bool> {
        QByteArray atual;
        for (const QByteArray& parte : c.split('/')) {
            if (parte.isEmpty()) continue;
            atual += '/' + parte;
            // Skips the root and the folders above it, which may themselves be links. With root
            // "/srv/app" and path "/srv/app/x/y", "/srv" and "/srv/app" are passed over and the
            // test starts at "/srv/app/x".
            if (atual.size() <= base.size() && base.startsWith(atual)) continue;
            sftp_attributes a = sftp_lstat(s.sftp(), atual.constData());
            if (!a) return {false, {}};
            const bool link = a->type == SSH_FILEXFER_TYPE_SYMLINK;
            sftp_attributes_free(a);
            if (link) return {true, {}};
        }
        return {false, {}};
    };
    co_return co_await naSessao<bool>(cliente, passo);
}

QCoro::Task<> renomear(std::shared_ptr<ClienteSsh> cliente, QString de, QString para) {
    const QByteArray a = de.toUtf8();
    const QByteArray b = para.toUtf8();
    auto passo = [a, b, de](const Sessao& s) -> Resultado<bool> {
        // A single plain rename: missing parent folders are not created, and there is no moving
        // aside of an existing destination as in gravar.
        if (sftp_rename(s.sftp(), a.constData(), b.constData()) != SSH_OK)
            return {std::nullopt, s.erro(u"Não consegui mover"_s, de)};
        return {true, {}};
    };
    co_await naSessao<bool>(cliente, passo);
}

QCoro::Task<> criarPasta(std::shared_ptr<ClienteSsh> cliente, QString caminho) {
    const QByteArray c = QDir::cleanPath(caminho).toUtf8();
    // criarPais leaves out the last part of what it is given, so "/-" is added as a dummy:
    // "/a/b/-" makes it create "/a" and "/a/b".
    auto passo = [c, caminho](const Sessao& s) -> Resultado<bool> {
        // Every level from the top is tried; a level that is there already fails harmlessly.
        criarPais(s, c + "/-");
        // This check decides the outcome, since the result of criarPais is not used. A folder that
        // was already there is a success; a link in the last place is not, because lstat sees the
        // link itself.
        sftp_attributes a = sftp_lstat(s.sftp(), c.constData());
        const bool pasta = a && a->type == SSH_FILEXFER_TYPE_DIRECTORY;
        if (a) sftp_attributes_free(a);
        if (!pasta)
            return {std::nullopt, u"Não consegui criar a pasta no servidor: "_s + caminho +
                                      u". Confira a permissão de escrita nesse caminho."_s};
        return {true, {}};
    };
    co_await naSessao<bool>(cliente, passo);
}

QCoro::Task<> criarArquivo(std::shared_ptr<ClienteSsh> cliente, QString caminho) {
    const QByteArray c = caminho.toUtf8();
    auto passo = [c, caminho](const Sessao& s) -> Resultado<bool> {
        // O_EXCL makes an existing file an error, so its content is never emptied. The parent
        // folder must already exist.
        sftp_file f = sftp_open(s.sftp(), c.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (!f) return {std::nullopt, s.erro(u"Não consegui criar o arquivo"_s, caminho)};
        if (sftp_close(f) != SSH_OK) return {std::nullopt, s.erro(u"Não consegui criar o arquivo"_s, caminho)};
        return {true, {}};
    };
    co_await naSessao<bool>(cliente, passo);
}

namespace {

QString realDe(const Sessao& s, const QByteArray& c) {
    char* r = sftp_canonicalize_path(s.sftp(), c.constData());
    // An empty text stands for a path the server could not resolve.
    if (!r) return {};
    const QString real = QString::fromUtf8(r);
    ssh_string_free_char(r);
    return real;
}

} // namespace

// The answer has one entry per path, in the same order, so callers can match by index; an
// unresolved path leaves an empty text in its place and does not fail the call.
QCoro::Task<QStringList> caminhosReais(std::shared_ptr<ClienteSsh> cliente, QStringList caminhos) {
    auto passo = [caminhos](const Sessao& s) -> Resultado<QStringList> {
        QStringList reais;
        for (const QString& c : caminhos)
            reais << realDe(s, c.toUtf8());
        return {reais, {}};
    };
    co_return co_await naSessao<QStringList>(cliente, passo);
}

// Reads a file only if it stays the same throughout: the resolved path is examined, read within
// the limit, examined again through the open handle, and both requested paths are resolved once
// more. `pastaReal` and `alvoReal` must be the resolved forms of `pasta` and `alvo`, as
// caminhosReais gives them.
QCoro::Task<LeituraConferida> lerConferido(std::shared_ptr<ClienteSsh> cliente, QString pasta, QString alvo,
                                           QString pastaReal, QString alvoReal, qint64 limite) {
    auto passo = [=](const Sessao& s) -> Resultado<LeituraConferida> {
        const QByteArray real = alvoReal.toUtf8();
        sftp_attributes a = sftp_stat(s.sftp(), real.constData());
        // A refusal travels as a normal value carrying a code, so the caller receives it; failures
        // to open or read the file are thrown by naSessao.
        const auto recusa = [](const char* codigo) { return Resultado<LeituraConferida>{LeituraConferida{{}, QString::fromLatin1(codigo)}, {}}; };
        if (!a) return recusa("reference_too_large");
        // The size field means something only when the server set its flag, so a reply without it
        // is refused.
        const bool regular = a->type == SSH_FILEXFER_TYPE_REGULAR && (a->flags & SSH_FILEXFER_ATTR_SIZE);
        const quint64 tamanho = a->size;
        const quint32 modificado = a->mtime;
        sftp_attributes_free(a);
        if (!regular || tamanho > quint64(limite)) return recusa("reference_too_large");
        sftp_file f = sftp_open(s.sftp(), real.constData(), O_RDONLY, 0);
        if (!f) return {std::nullopt, s.erro(u"Não consegui ler"_s, alvoReal)};
        QByteArray bytes;
        char bloco[32'768];
        while (bytes.size() <= limite) {
            // Asks for at most one byte beyond the limit, enough to notice a file that grew after
            // the stat. With a limit of 100 the first request is for 101 bytes; getting them all
            // ends the loop and leads to a refusal, where ler would cut. A negative limit is
            // refused as well and does not mean unlimited.
            const ssize_t n = sftp_read(f, bloco, size_t(std::min<qint64>(sizeof bloco, limite + 1 - bytes.size())));
            if (n < 0) {
                sftp_close(f);
                return {std::nullopt, s.erro(u"Não consegui ler"_s, alvoReal)};
            }
            if (n == 0) break;
            bytes.append(bloco, n);
        }
        // Taken from the open handle after the last read, so it describes the file that was read
        // even if its name now points elsewhere.
        sftp_attributes h = sftp_fstat(f);
        sftp_close(f);
        if (bytes.size() > limite) {
            if (h) sftp_attributes_free(h);
            return recusa("reference_too_large");
        }
        const bool igual = h && h->type == SSH_FILEXFER_TYPE_REGULAR && h->size == tamanho && h->mtime == modificado;
        if (h) sftp_attributes_free(h);
        // The paths are resolved again after the read, so a folder or link redirected meanwhile is
        // noticed. If one no longer resolves, realDe returns an empty text, which differs from the
        // expected path.
        if (!igual || realDe(s, pasta.toUtf8()) != pastaReal || realDe(s, alvo.toUtf8()) != alvoReal)
            return recusa("reference_changed");
        return {LeituraConferida{bytes, {}}, {}};
    };
    co_return co_await naSessao<LeituraConferida>(cliente, passo);
}

} // namespace canal_sftp
