// The media library over the stored messages: one page of media found in their content
// parts, the deletion of media (a mark takes each one's place) and the storage move of
// an image or document. Reads use the local connection of every process; in a reader
// process the two writes go to the main process.

#include "data/db.h"
#include "data/diario_em_partes.h"

#include "core/registros/busca_historico.h"
#include "core/registros/ids.h"

#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;
using db_desktop::Conexao;
using db_desktop::Linhas;
using db_desktop::parametros;
using db_desktop::Transacao;

namespace {

const QString kMensagens = u"messages"_s;

// Messages that may hold media: the compact JSON of their parts names one of the media
// kinds (underscores escaped, so they are literal).
const QString kListar = uR"(SELECT m.*, c.title AS titulo_da_conversa FROM messages m
JOIN conversations c ON c.id = m.conversation_id
WHERE (m.content_json LIKE ? ESCAPE '\' OR m.content_json LIKE ? ESCAPE '\'
    OR m.content_json LIKE ? ESCAPE '\' OR m.content_json LIKE ? ESCAPE '\')
  AND m.role IN ('user', 'assistant'))"_s;
// One pattern for each LIKE placeholder of kListar, so both change together when a kind is added.
// The match needs JSON with no space after the colon. Quotes inside a message's own text are
// stored escaped, so a user who types "type":"image" does not make the message match. A
// media_deleted mark has no pattern: a message left with marks alone drops out of the library.
const QString kPadroesDeMidia[] = {uR"(%"type":"image"%)"_s, uR"(%"type":"doc"%)"_s,
                                   uR"(%"type":"arquivo\_remoto"%)"_s, uR"(%"type":"video\_gerado"%)"_s};
const QString kDaConversa = u" AND m.conversation_id = ?"_s;
// Conversations with an empty account show up under every account; the parameter must arrive in
// lower case already.
const QString kDaContaOuSemDono = u" AND (lower(c.conta) = ? OR c.conta = '')"_s;
const QString kSemDono = u" AND c.conta = ''"_s;
const QString kEnviadas = u" AND m.role = 'user'"_s;
const QString kRecebidas = u" AND m.role = 'assistant'"_s;
const QString kDesde = u" AND m.created_at >= ?"_s;
const QString kAntesDe = u" AND m.created_at < ?"_s;
// The id breaks ties between messages created in the same millisecond; without it two pages read
// by offset could repeat or skip one.
const QString kOrdemEPagina = u" ORDER BY m.created_at DESC, m.id DESC LIMIT ? OFFSET ?"_s;

const QString kMensagemPorId = u"SELECT * FROM messages WHERE id = ? LIMIT 1"_s;
const QString kPorId = u"id = ?"_s;
// A path is still used while any message's parts mention it, in its JSON form or as is.
const QString kUsosDoCaminho =
    u"SELECT COUNT(*) FROM messages WHERE content_json LIKE ? ESCAPE '!' OR content_json LIKE ? ESCAPE '!'"_s;

const QString kSemTitulo = u"Nova conversa"_s;
const QString kMimeGenerico = u"application/octet-stream"_s;

// The two kinds that deletion and the storage move accept, and that take a place in the count of
// remote indexes.
bool ehImagemOuDoc(const ContentPart& p) {
    return p.type() == u"image"_s || p.type() == u"doc"_s;
}

// The last segment of a path, or of a URI's path.
QString ultimoSegmento(const QString& referencia) {
    const QUrl url(referencia);
    const QString caminho = url.isValid() && !url.scheme().isEmpty() ? url.path() : referencia;
    // With no slash lastIndexOf gives -1, so mid(0) keeps the whole text: "a/b/c.pdf" gives
    // "c.pdf", and "c.pdf" stays as it is.
    return caminho.mid(caminho.lastIndexOf(u'/') + 1);
}

// A number of the video information; none for a missing value or another type.
std::optional<double> numeroDaInformacao(const Json& info, const char* chave) {
    const Json* v = json::campo(info, chave);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

// A negative index in an item means that it has none.
std::optional<qint64> indiceRemotoDoItem(const ItemDaBiblioteca& item) {
    if (item.indiceRemoto < 0) return std::nullopt;
    return item.indiceRemoto;
}

// The items of one message, its parts in order.
QList<ItemDaBiblioteca> itensDaMensagem(const Message& m, const QString& titulo) {
    QList<ItemDaBiblioteca> itens;
    // Images, documents and deletion marks seen before the current part: the remote index of a
    // part that stores none. For the parts text, image, media_deleted, doc, the doc gets 2. Marks
    // count so that deleting one media does not shift the index of those after it.
    qint64 midiasAntes = 0;
    for (int i = 0; i < m.parts.size(); ++i) {
        const ContentPart& p = m.parts.at(i);
        const QString& tipo = p.type();
        ItemDaBiblioteca item;
        item.chave = m.id + u':' + QString::number(i);
        item.conversationId = m.conversationId;
        item.mensagemId = m.id;
        // The position among all parts, text included. Deletion and the storage move find the part
        // again by it, which holds because deletion replaces a part and does not remove it.
        item.indice = i;
        item.tituloDaConversa = titulo;
        item.criadoEm = m.createdAt;
        item.origem = biblioteca::origemDaParte(m, p);
        // Stays false for text, marks and media with nothing to show; their half-filled item is
        // dropped at the end of the turn.
        bool listar = false;
        if (tipo == u"arquivo_remoto"_s) {
            const QString referencia = p.text().value_or(QString()).trimmed();
            if (!referencia.isEmpty()) {
                listar = true;
                // For a remote file this field carries the reference itself, so no size is looked
                // up on disk.
                item.caminho = referencia;
                item.nome = p.nome().value_or(QString()).trimmed();
                if (item.nome.isEmpty()) item.nome = ultimoSegmento(referencia);
                item.mime = kMimeGenerico;
                item.storage = u"remoto"_s;
                item.arquivoDoServidor = true;
            }
        } else if (tipo == u"video_gerado"_s) {
            const Json info = p.infoDoVideo();
            QString caminho = p.path().value_or(QString()).trimmed();
            // A local file that is gone counts as no path; the video is then listed only if its
            // information says it is ready.
            if (!caminho.isEmpty() && !QFileInfo::exists(caminho)) caminho.clear();
            const Json* estado = json::campo(info, "estado");
            if (!caminho.isEmpty() || (estado && json::formaDeTexto(*estado) == u"pronto"_s)) {
                listar = true;
                const QString videoId = p.text().value_or(QString());
                item.caminho = caminho;
                // The first 8 characters of the id; trimming takes off the padding of a shorter
                // one. "abcdef123456" gives "video-gerado-abcdef12.mp4", "abc" gives
                // "video-gerado-abc.mp4".
                item.nome = u"video-gerado-"_s + videoId.leftJustified(8, u' ', true).trimmed() + u".mp4"_s;
                // The file on disk decides the size; the recorded number serves only a video
                // without a local file.
                item.tamanho = !caminho.isEmpty() ? QFileInfo(caminho).size()
                                                  : qint64(numeroDaInformacao(info, "bytes").value_or(0));
                item.mime = u"video/mp4"_s;
                if (const Json* nuvem = json::campo(info, "cloud_id"))
                    item.cloudId = json::formaDeTexto(*nuvem);
                item.storage = u"video"_s;
                const Json* sensivel = json::campo(info, "sensivel");
                // Either source is enough to mark the video; a value that is not a boolean is
                // ignored.
                item.sensivel =
                    p.sensitive() || (sensivel && sensivel->is_boolean() && sensivel->get<bool>());
                item.videoId = videoId;
                item.duracao = numeroDaInformacao(info, "duracao").value_or(0);
            }
        } else if (ehImagemOuDoc(p)) {
            const QString caminho = p.path().value_or(QString()).trimmed();
            if (!caminho.isEmpty()) {
                listar = true;
                // The index stored in the part wins over the counted one.
                item.indiceRemoto = p.remoteIndex().value_or(midiasAntes);
                item.caminho = caminho;
                item.nome = p.nome().value_or(QFileInfo(caminho).fileName()).trimmed();
                if (p.tamanho()) {
                    item.tamanho = *p.tamanho();
                } else {
                    // The disk is asked only when the part has no stored size; a missing file
                    // gives 0.
                    const QFileInfo arquivo(caminho);
                    item.tamanho = arquivo.exists() ? arquivo.size() : 0;
                }
                item.mime = p.mime().value_or(kMimeGenerico);
                item.cloudId = p.cloudId();
                item.storage = p.storage();
                item.sensivel = p.sensitive();
            }
        }
        // Counted after the item is filled, so a part's index leaves itself out, and also for an
        // image without a path, which is not listed but still holds its place.
        if (ehImagemOuDoc(p) || tipo == u"media_deleted"_s) ++midiasAntes;
        if (listar) itens << std::move(item);
    }
    return itens;
}

} // namespace

// Pages are counted in messages, not in media: a page of 20 may give more than 20 items, when
// messages hold several, or fewer, when a matching message has nothing to list. The offset to ask
// next counts messages too.
QCoro::Task<PaginaDaBiblioteca>
Db::_listarImagensDaBiblioteca(QString conta, std::optional<QString> conversationId, int tamanhoDaPagina,
                               FiltroBiblioteca filtro, std::optional<qint64> inicio,
                               std::optional<qint64> fimExclusivo, int offset) {
    Conexao c = co_await db();
    QString sql = kListar;
    db_desktop::Parametros p;
    // Parameters are positional: each one is added in the same step as its piece of SQL, in the
    // order the placeholders appear, with the four patterns first.
    for (const QString& padrao : kPadroesDeMidia)
        p << padrao;
    // A blank id means all conversations.
    const QString conversa = conversationId.value_or(QString()).trimmed();
    if (!conversa.isEmpty()) {
        sql += kDaConversa;
        p << conversa;
    }
    const QString dono = conta.trimmed().toLower();
    if (!dono.isEmpty()) {
        sql += kDaContaOuSemDono;
        p << dono;
    } else {
        // Without an account only conversations with no owner are listed, not everyone's.
        sql += kSemDono;
    }
    // Any other filter value adds no condition, and both roles remain.
    if (filtro == FiltroBiblioteca::enviadas) sql += kEnviadas;
    if (filtro == FiltroBiblioteca::recebidas) sql += kRecebidas;
    // The period includes its start and leaves out its end, so adjoining periods share no message.
    if (inicio) {
        sql += kDesde;
        p << *inicio;
    }
    if (fimExclusivo) {
        sql += kAntesDe;
        p << *fimExclusivo;
    }
    sql += kOrdemEPagina;
    const int pagina = qMax(0, tamanhoDaPagina);
    // One row beyond the page tells whether there are more, without a separate count. For a page
    // of 20 the limit is 21: if 21 rows come, temMais is true, 20 are used and the next offset
    // grows by 20. A page size of zero or less still asks for one row and lists nothing.
    p << qint64(pagina) + 1 << qint64(qMax(0, offset));

    Linhas linhas = co_await c.consultar(sql, p);
    co_await diario_em_partes::juntar(c, linhas);
    PaginaDaBiblioteca resultado;
    resultado.temMais = linhas.size() > pagina;
    // The extra row is left for the next page, which starts with it.
    const qsizetype usadas = qMin<qsizetype>(linhas.size(), pagina);
    for (qsizetype i = 0; i < usadas; ++i) {
        const Linha& linha = linhas.at(i);
        const Message m = Message::fromRow(linha);
        QString titulo = linha.formaDeTexto(u"titulo_da_conversa");
        if (titulo.trimmed().isEmpty()) titulo = kSemTitulo;
        resultado.itens << itensDaMensagem(m, titulo);
    }
    resultado.proximoOffset = qMax(0, offset) + int(usadas);
    co_return resultado;
}

// Puts a mark in the place of each image or document and returns the paths no message mentions any
// longer. No file is deleted here; that is left to the caller.
QCoro::Task<QStringList> Db::excluirMidiasDaBiblioteca(QList<ItemDaBiblioteca> itens) {
    if (itens.isEmpty()) co_return QStringList();
    const DadosDoCanal dados = [&itens] {
        Json lista = Json::array();
        for (const ItemDaBiblioteca& item : itens)
            lista.push_back({{"mensagem_id", json::js(item.mensagemId)},
                             {"indice", item.indice},
                             {"indice_remoto", item.indiceRemoto},
                             {"caminho", json::js(item.caminho)}});
        return Json{{"itens", std::move(lista)}};
    };
    Escrita escrita = co_await _escrever(u"excluir_midias"_s, dados);
    // The main process did the work; its answer is the list of paths, and anything but an array
    // gives an empty list.
    if (!escrita.local) {
        QStringList caminhos;
        if (escrita.resultado.is_array())
            for (const Json& c : escrita.resultado)
                caminhos << json::formaDeTexto(c);
        co_return caminhos;
    }

    // The items of each message, messages in first-appearance order.
    QStringList ordem;
    // Grouped so that a message with several chosen media is read and written once. The hash has
    // no order of its own, hence the separate list of ids.
    QHash<QString, QList<ItemDaBiblioteca>> porMensagem;
    for (const ItemDaBiblioteca& item : itens) {
        if (!porMensagem.contains(item.mensagemId)) ordem << item.mensagemId;
        porMensagem[item.mensagemId] << item;
    }

    QStringList lembrados;
    std::function<QCoro::Task<>(Transacao&)> passo = [&](Transacao& t) -> QCoro::Task<> {
        // Starts empty on each run of the step, so paths gathered by an earlier run cannot stay
        // behind.
        lembrados.clear();
        for (const QString& id : ordem) {
            // With its record whole: the row is written back whole.
            Linhas linhas = co_await t.consultar(kMensagemPorId, parametros(id));
            co_await diario_em_partes::juntar(t, linhas);
            if (linhas.isEmpty()) continue;
            Message m = Message::fromRow(linhas.front());
            bool mudou = false;
            for (const ItemDaBiblioteca& item : porMensagem.value(id)) {
                // The message may have become shorter since the page was listed.
                if (item.indice < 0 || item.indice >= m.parts.size()) continue;
                const ContentPart parte = m.parts.at(item.indice);
                // Also skips a part that is already a mark, so the same item given twice, or
                // deleted before, changes nothing.
                if (!ehImagemOuDoc(parte)) continue;
                // The path comes from the stored part, not from the item, which may be older.
                const QString caminho = parte.path().value_or(QString()).trimmed();
                if (!caminho.isEmpty() && !lembrados.contains(caminho)) lembrados << caminho;
                ContentPart::Campos marca;
                marca.type = u"media_deleted"_s;
                // The mark keeps the media's remote index: the stored one or, without it, the one
                // counted when the page was listed.
                marca.remoteIndex = parte.remoteIndex() ? parte.remoteIndex() : indiceRemotoDoItem(item);
                m.parts[item.indice] = ContentPart(std::move(marca));
                mudou = true;
            }
            if (!mudou) continue;
            // Reached only when some part changed; an untouched message keeps its date and is not
            // written.
            m.updatedAt = app_state::nowMs();
            co_await t.atualizar(kMensagens, m.toRow(), kPorId, parametros(m.id));
        }
    };
    // The uses are counted after this commit, when the marks are in place; before it each path
    // would still be found in the very part being deleted.
    co_await escrita.local->transacao(std::move(passo));

    QStringList semUso;
    for (const QString& caminho : lembrados) {
        const QVariant usos = co_await escrita.local->valor(
            kUsosDoCaminho, parametros(busca_historico::padraoDeBuscaLiteral(caminho, true),
                                       busca_historico::padraoDeBuscaLiteral(caminho)));
        // The search is for the path anywhere in the content, so a mention in plain text, or a
        // longer path that contains this one, also keeps it out of the result.
        if (usos.toLongLong() == 0) semUso << caminho;
    }
    co_return semUso;
}

// Rewrites one image or document with its new storage and cloud id, keeping the rest of the part.
// In a reader process the main process does it, and nothing comes back.
QCoro::Task<> Db::_atualizarStorageDaBiblioteca(ItemDaBiblioteca item, std::optional<qint64> remoteIndex,
                                                QString storage, std::optional<QString> cloudId) {
    const DadosDoCanal dados = [&] {
        return Json{{"mensagem_id", json::js(item.mensagemId)},
                    {"indice", item.indice},
                    {"indice_remoto", item.indiceRemoto},
                    {"caminho", json::js(item.caminho)},
                    {"mime", json::js(item.mime)},
                    {"nome", json::js(item.nome)},
                    {"tamanho", item.tamanho},
                    {"storage", json::js(storage)},
                    {"cloud_id", cloudId ? json::js(*cloudId) : Json()},
                    {"remote_index", remoteIndex ? Json(*remoteIndex) : Json()}};
    };
    Escrita escrita = co_await _escrever(u"atualizar_storage_biblioteca"_s, dados);
    if (!escrita.local) co_return;

    // Read and write in one transaction, so a save of the same message cannot come between.
    std::function<QCoro::Task<>(Transacao&)> passo = [&](Transacao& t) -> QCoro::Task<> {
        Linhas linhas = co_await t.consultar(kMensagemPorId, parametros(item.mensagemId));
        co_await diario_em_partes::juntar(t, linhas);
        if (linhas.isEmpty()) co_return;
        Message m = Message::fromRow(linhas.front());
        if (item.indice < 0 || item.indice >= m.parts.size()) co_return;
        const ContentPart parte = m.parts.at(item.indice);
        // The caller's index comes first, then the part's own, then the one counted at listing.
        const std::optional<qint64> indice = remoteIndex           ? remoteIndex
                                             : parte.remoteIndex() ? parte.remoteIndex()
                                                                   : indiceRemotoDoItem(item);
        // What the message stores wins; the item only fills in an empty path, and the next line
        // does the same for the type.
        const QString caminho = parte.path().value_or(QString()).isEmpty() ? item.caminho : *parte.path();
        const QString mime = parte.mime().value_or(QString()).isEmpty() ? item.mime : *parte.mime();
        if (parte.type() == u"image"_s) {
            models::OpcoesDaImagem opcoes;
            // The cloud id is taken as given: passing none clears the one stored before.
            opcoes.cloudId = cloudId;
            opcoes.fonte = parte.fonte();
            opcoes.remoteIndex = indice;
            opcoes.sensitive = parte.sensitive();
            opcoes.storage = storage;
            // The part is built anew, so a field not copied into the options above is lost. A
            // field added to images has to be carried over here as well.
            m.parts[item.indice] = ContentPart::image(mime, caminho, std::move(opcoes));
        } else if (parte.type() == u"doc"_s) {
            ContentPart::Campos doc;
            doc.type = u"doc"_s;
            doc.path = caminho;
            doc.mime = mime;
            // A document stored without name or size gets those of the item, so what the listing
            // worked out becomes part of the message.
            doc.nome = parte.nome() ? parte.nome() : std::optional<QString>(item.nome);
            doc.tamanho = parte.tamanho() ? parte.tamanho() : std::optional<qint64>(item.tamanho);
            doc.lido = parte.campos().lido;
            doc.motivo = parte.motivo();
            doc.remoteIndex = indice;
            doc.cloudId = cloudId;
            doc.storage = storage;
            m.parts[item.indice] = ContentPart(std::move(doc));
        } else {
            // Another kind of part, such as a mark left by a deletion that came first, ends the
            // step with nothing written, so the deleted media does not come back.
            co_return;
        }
        m.updatedAt = app_state::nowMs();
        co_await t.atualizar(kMensagens, m.toRow(), kPorId, parametros(m.id));
    };
    // The step refers to this method's parameters and locals, which stay alive because the
    // transaction is awaited here.
    co_await escrita.local->transacao(std::move(passo));
}
