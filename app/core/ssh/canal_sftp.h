#pragma once

// Files of an SSH server over the terminal's connection (SFTP): whether a path exists and
// is a folder, reading, listing, writing and removing. The calls run on a worker thread, one
// at a time, over one SFTP session the connection keeps open (opened again when the server
// closed it); a closed connection fails with "Sem conexão com o servidor.", any other failure
// with the server's error and the path.

#include "core/nucleo/cerca.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ClienteSsh;

namespace canal_sftp {

// One entry of a remote folder.
struct ItemRemoto {
    QString nome;
    bool pasta = false;
    bool link = false;
    qint64 tamanho = 0;
    // The whole mode the server sent (file type and permission bits); none without one.
    std::optional<quint32> modo;
};

// What the server says of an entry, the entry itself (a link is not followed).
struct AtributosRemotos {
    bool pasta = false;
    bool link = false;
    bool arquivo = false;
    qint64 tamanho = 0;
    // The permission bits (0..511); none when the server sent none.
    std::optional<int> modo;
};
// None when nothing is at that path.
QCoro::Task<std::optional<AtributosRemotos>> atributos(std::shared_ptr<ClienteSsh> cliente, QString caminho);

// None when nothing is at that path; else whether it is a folder (links not followed).
QCoro::Task<std::optional<bool>> tipo(std::shared_ptr<ClienteSsh> cliente, QString caminho);
// Whether a folder on the way to `caminho`, or the path itself, is a symbolic link.
QCoro::Task<bool> passaPorLink(std::shared_ptr<ClienteSsh> cliente, QString caminho);
// The first `limite` bytes of the file (0 or more: a caller that must know whether more
// followed asks for one byte past what it keeps); none when there is no file.
QCoro::Task<std::optional<QByteArray>> ler(std::shared_ptr<ClienteSsh> cliente, QString caminho,
                                           qint64 limite);
// The whole file, at most `teto` bytes: more throws nucleo::LeituraExcedida (never a shorter
// file taken for the whole); none when there is no file.
QCoro::Task<std::optional<QByteArray>> lerInteiro(std::shared_ptr<ClienteSsh> cliente, QString caminho,
                                                  qint64 teto);
// The most entries one listing holds; a folder with more fails instead of being cut.
inline constexpr qsizetype kMaximoDeEntradasListadas = 100'000;
// The folder's entries without "." and ".."; fails for a missing folder and for one with more
// than kMaximoDeEntradasListadas entries.
QCoro::Task<QList<ItemRemoto>> listar(std::shared_ptr<ClienteSsh> cliente, QString pasta);

// `caminho` (relative, or absolute under `raiz`) walked on the server by the fence's rule
// (nucleo::resolverRemoto: every component looked at with lstat, links followed only while
// they stay beneath `raiz`, special files refused, `regra` asked about the written and the
// real path). Answers the real absolute path to use; throws nucleo::ForaDaCerca, or
// ErroDeEstado for a failure of the server or the connection. Called before every read,
// write, rename and remove of a path that came from outside.
QCoro::Task<QString> resolverNaCerca(std::shared_ptr<ClienteSsh> cliente, QString raiz, QString caminho,
                                     nucleo::UsoRemoto uso, nucleo::RegraDaCerca regra = {});
// Creates the missing parent folders, writes a temporary file beside the target, checks its
// size and puts it in place: a failed write never leaves a half-written file behind. The new
// file keeps the old one's mode, or takes `modo` (0..511, set exactly, whatever the server's
// umask); with `modoEsperado` the existing file (not followed when it is a link) must still
// have those bits right before it is replaced, else "checkpoint_mode_changed" and nothing
// changes.
QCoro::Task<> gravar(std::shared_ptr<ClienteSsh> cliente, QString caminho, QByteArray bytes,
                     std::optional<int> modo = std::nullopt, std::optional<int> modoEsperado = std::nullopt);
// A write in steps, for a caller that must prove the target is still as it expects once the
// new bytes are on the server. The temporary file, beside the target, is named "." + the base
// name + "." + `marca` + "-<pid>-<µs since the epoch>.tmp" and opened create|write|truncate|
// exclusive; once it is written, given its mode and closed, `antesDeTrocar` is awaited, and
// only then is the temporary renamed over the target. When `antesDeTrocar` (or any step)
// fails, the temporary file is removed, the target is left as it was and the first failure
// passes on.
struct OpcoesDeGravacaoSftp {
    std::optional<int> modo;
    std::optional<int> modoEsperado;
    QString marca = QStringLiteral("lumora");
    std::function<QCoro::Task<>()> antesDeTrocar;
};
QCoro::Task<> gravarConferindo(std::shared_ptr<ClienteSsh> cliente, QString caminho, QByteArray bytes,
                               OpcoesDeGravacaoSftp opcoes);
// Removes one file (never a folder).
QCoro::Task<> remover(std::shared_ptr<ClienteSsh> cliente, QString caminho);
// Removes a file, a link or a whole folder with everything in it, in one session. Links
// are removed themselves, never followed; fails at the first entry that cannot go (what was
// removed before it stays removed).
QCoro::Task<> removerArvore(std::shared_ptr<ClienteSsh> cliente, QString caminho);
// Whether a folder below `raiz` on the way to `caminho`, or the path itself, is a symbolic
// link (the folders down to `raiz` are not looked at).
QCoro::Task<bool> passaPorLinkAbaixoDe(std::shared_ptr<ClienteSsh> cliente, QString raiz, QString caminho);
// Renames a file or folder.
QCoro::Task<> renomear(std::shared_ptr<ClienteSsh> cliente, QString de, QString para);
// Creates the folder and its missing parents, top down; fails when no folder is there
// afterwards.
QCoro::Task<> criarPasta(std::shared_ptr<ClienteSsh> cliente, QString caminho);
// Creates a file holding `bytes` (empty by default) with the mode `modo` (trimmed by the
// server's umask), never over an existing one; missing folders are not made. A failure after
// the creation removes the file again.
QCoro::Task<> criarArquivo(std::shared_ptr<ClienteSsh> cliente, QString caminho, QByteArray bytes = {},
                           int modo = 0644);
// Creates a new file only its owner may use and writes `bytes` into it: opened create,
// exclusive and write (an existing file or link there fails, "Não consegui criar o arquivo
// …"), its mode set to 0600 and read back from the server before a byte is written. False,
// with nothing written, when the server would not set the mode or reports other permission
// bits; the empty file then stays for its owner to remove.
QCoro::Task<bool> criarArquivoPrivado(std::shared_ptr<ClienteSsh> cliente, QString caminho, QByteArray bytes);
// Writes `bytes` into the existing file in place (truncated first): the same file, never a
// new one put there, so a lock file stays held while it is written.
QCoro::Task<> escreverNoLugar(std::shared_ptr<ClienteSsh> cliente, QString caminho, QByteArray bytes);
// Renames `de` over `para`, replacing it in one step where the server offers an atomic
// replace ("posix-rename@openssh.com"). On a server without one the old file is moved aside
// to "." + its name + ".lumora-antigo" for that moment and comes back when the rename fails;
// after a connection dropped between the two renames, the next access to the target (a
// read, its attributes or kind, a write, a replace) puts it back from there. Writes replace
// their target the same way.
QCoro::Task<> substituir(std::shared_ptr<ClienteSsh> cliente, QString de, QString para);
namespace teste {
// Replaces as on a server without an atomic replace, running `entreOsPassos` (on the worker
// thread) between the two renames; an empty function goes back to the server's own.
void trocaEmDoisPassos(std::function<void()> entreOsPassos);
} // namespace teste
// Creates one folder; fails when something is there or its parent is missing.
QCoro::Task<> criarUmaPasta(std::shared_ptr<ClienteSsh> cliente, QString caminho, int modo = 0700);
// Removes one folder, which must be empty.
QCoro::Task<> removerPastaVazia(std::shared_ptr<ClienteSsh> cliente, QString caminho);

// The real form of each path (every link resolved, as the server's realpath gives it); an
// empty text for a path the server cannot resolve. One session for all of them.
QCoro::Task<QStringList> caminhosReais(std::shared_ptr<ClienteSsh> cliente, QStringList caminhos);

// One file of a project snapshot taken over the connection, in one turn of the connection:
// its real path (links resolved by the server) before it is opened, its kind read again
// without following a link right before the open (a FIFO or device swapped in is never
// opened), at most `limite` bytes read from it, then its attributes and real path again.
// `regular` false: it was no regular file at the open, and nothing was read.
struct ArquivoDaFoto {
    bool regular = false;
    QString realAntes;
    QByteArray bytes;
    std::optional<AtributosRemotos> depois;
    QString realDepois;
};
QCoro::Task<ArquivoDaFoto> lerArquivoDaFoto(std::shared_ptr<ClienteSsh> cliente, QString caminho,
                                            qint64 limite);
// The stored target of a symbolic link, never followed.
QCoro::Task<QString> lerLink(std::shared_ptr<ClienteSsh> cliente, QString caminho);

// A file of a project for a model to read, confined to the project's folder: the real
// (links resolved) target must lie strictly inside the real folder with a path that
// `publicavel` accepts, be a regular file of at most `maxBytes` and stay the same file
// (size, time and real paths) through the read. Answers the bytes, or a refusal code:
// "reference_outside_project", "reference_too_large", "reference_changed". A failure of
// the server or the connection throws.
struct LeituraDeReferencia {
    QByteArray bytes;
    QString codigo; // empty when read
    QString real;   // the target's real path
};
QCoro::Task<LeituraDeReferencia> lerReferencia(std::shared_ptr<ClienteSsh> cliente, QString pasta,
                                               QString relativo, qint64 maxBytes,
                                               std::function<bool(QString)> publicavel);

// The file channel opened on one SSH client: the session the connection keeps for the file
// calls above, opened afresh for this handle. Closing the handle closes that session unless
// another handle replaced it meanwhile; closing never closes the SSH client.
class CanalAberto {
public:
    CanalAberto(std::shared_ptr<ClienteSsh> cliente, void* sessao);
    const std::shared_ptr<ClienteSsh> cliente;
    // Still the connection's file channel, and open.
    bool aberto() const;

private:
    friend QCoro::Task<> fecharCanal(std::shared_ptr<CanalAberto> canal);
    void* _sessao = nullptr;
};
// Opens a new file channel on the client (the kept one, if any, is closed first); fails with
// "Sem conexão com o servidor." or the server's reason.
QCoro::Task<std::shared_ptr<CanalAberto>> abrirCanal(std::shared_ptr<ClienteSsh> cliente);
QCoro::Task<> fecharCanal(std::shared_ptr<CanalAberto> canal);

} // namespace canal_sftp
