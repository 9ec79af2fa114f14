#pragma once

// The media library: every image, document, generated video and server file found in
// the stored messages. It has no table of its own: an item is a content part of a
// message, and changing an item changes that message (the database operations live on
// Db). Here: the item and page values and who a medium came from; its kind of file is
// core/conversas/tipo_do_arquivo.

#include <QList>
#include <QString>
#include <optional>

class ContentPart;
class Message;

// Filters of a listing, in this order.
enum class FiltroBiblioteca { todas, enviadas, recebidas };

// Sent by the person, generated, or received in an answer.
enum class OrigemImagem { enviada, gerada, recebida };

// One medium of the library: a part of a stored message.
struct ItemDaBiblioteca {
    // The message id, ":" and the part index.
    QString chave;
    QString conversationId;
    QString mensagemId;
    // Position of the part in the message's parts, from 0.
    int indice = 0;
    // Position among the message's media on the account server; −1 when none.
    qint64 indiceRemoto = -1;
    QString tituloDaConversa;
    // The file; for a server file, the server's reference.
    QString caminho;
    QString mime;
    QString nome;
    qint64 tamanho = 0;
    std::optional<QString> cloudId;
    // "local", "cloud", "video" (generated video) or "remoto" (server file).
    QString storage;
    OrigemImagem origem = OrigemImagem::recebida;
    qint64 criadoEm = 0;
    bool sensivel = false;
    bool arquivoDoServidor = false;
    // For a generated video: its id and its duration in seconds.
    QString videoId;
    double duracao = 0;
};

struct PaginaDaBiblioteca {
    QList<ItemDaBiblioteca> itens;
    // The offset of the next page: this page's offset plus the messages it consumed.
    int proximoOffset = 0;
    bool temMais = false;
};

namespace biblioteca {

// Who a part came from.
OrigemImagem origemDaParte(const Message& mensagem, const ContentPart& parte);
// Who a message's media came from when the part itself does not tell.
OrigemImagem origemDaImagem(const Message& mensagem);

} // namespace biblioteca
