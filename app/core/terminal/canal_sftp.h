#pragma once

// Files of an SSH server over the terminal's connection (SFTP): whether a path exists and
// is a folder, reading, listing, writing and removing. Each call opens its own SFTP
// session on a worker thread and closes it; a closed connection fails with "Sem conexão
// com o servidor.", any other failure with the server's error and the path.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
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
};

// None when nothing is at that path; else whether it is a folder (links not followed).
QCoro::Task<std::optional<bool>> tipo(std::shared_ptr<ClienteSsh> cliente, QString caminho);
// Whether a folder on the way to `caminho`, or the path itself, is a symbolic link.
QCoro::Task<bool> passaPorLink(std::shared_ptr<ClienteSsh> cliente, QString caminho);
// The file's bytes, at most `limite` of them (below 0: all); none when there is no file.
QCoro::Task<std::optional<QByteArray>> ler(std::shared_ptr<ClienteSsh> cliente, QString caminho,
                                           qint64 limite);
// The folder's entries without "." and ".."; fails for a missing folder.
QCoro::Task<QList<ItemRemoto>> listar(std::shared_ptr<ClienteSsh> cliente, QString pasta);
// Creates the missing parent folders, writes a temporary file beside the target, checks its
// size and puts it in place: a failed write never leaves a half-written file behind.
QCoro::Task<> gravar(std::shared_ptr<ClienteSsh> cliente, QString caminho, QByteArray bytes);
// Removes one file (never a folder).
QCoro::Task<> remover(std::shared_ptr<ClienteSsh> cliente, QString caminho);
// Whether a folder below `raiz` on the way to `caminho`, or the path itself, is a symbolic
// link (the folders down to `raiz` are not looked at).
QCoro::Task<bool> passaPorLinkAbaixoDe(std::shared_ptr<ClienteSsh> cliente, QString raiz, QString caminho);
// Renames a file or folder.
QCoro::Task<> renomear(std::shared_ptr<ClienteSsh> cliente, QString de, QString para);
// Creates the folder and its missing parents, top down; fails when no folder is there
// afterwards.
QCoro::Task<> criarPasta(std::shared_ptr<ClienteSsh> cliente, QString caminho);
// Creates an empty file, never over an existing one; missing folders are not made.
QCoro::Task<> criarArquivo(std::shared_ptr<ClienteSsh> cliente, QString caminho);

// The real form of each path (every link resolved, as the server's realpath gives it); an
// empty text for a path the server cannot resolve. One session for all of them.
QCoro::Task<QStringList> caminhosReais(std::shared_ptr<ClienteSsh> cliente, QStringList caminhos);

// A guarded read of a file whose real path and folder the caller already checked: the
// file must stay a regular file of at most `limite` bytes, and neither real path nor its
// size and modification time may change while it is read.
struct LeituraConferida {
    QByteArray bytes;
    // Empty on success; else "reference_too_large" or "reference_changed".
    QString recusa;
};
QCoro::Task<LeituraConferida> lerConferido(std::shared_ptr<ClienteSsh> cliente, QString pasta, QString alvo,
                                           QString pastaReal, QString alvoReal, qint64 limite);

} // namespace canal_sftp
