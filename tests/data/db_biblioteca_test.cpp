/*
 * Runs the media library side of Db against a test database, covering listing, deletion and
 * storage changes. A test writes conversations whose messages hold hand-built parts, calls Db
 * through apoio::aguardar, and compares the returned page or path list with literal values. After
 * a change it reads the message back, either as a Message or as the raw content_json text. An item
 * is addressed by its message id and the position of its part in that message, so the order in
 * which a test lists parts fixes the keys it expects. The tests that check updatedAt install a
 * manual clock before they write anything.
 */
#include "data/db.h"

#include "db_apoio.h"

#include <gmock/gmock.h>

using namespace banco_teste;
using namespace Qt::StringLiterals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Reads the part from its stored JSON form, so a test can build shapes such as a blank path or a
// media_deleted marker with exactly the keys it wants.
ContentPart parte(const char* objeto) {
    return ContentPart::fromJson(lerJson(objeto));
}

// The path is passed on untrimmed and the type is fixed to image/png. The first test needs the
// blanks kept, since it checks that the listing trims them.
ContentPart imagem(const QString& caminho, models::OpcoesDaImagem opcoes = {}) {
    return ContentPart::image(u"image/png"_s, caminho, std::move(opcoes));
}

// Fills in every field the tests look at later: the size 777 must win over a file that does not
// exist, and lido and motivo must survive a storage change.
ContentPart doc(const QString& caminho, const QString& nome, qint64 tamanho) {
    ContentPart::Campos c;
    c.type = u"doc"_s;
    c.path = caminho;
    c.mime = u"application/pdf"_s;
    c.nome = nome;
    c.tamanho = tamanho;
    c.lido = true;
    c.motivo = u"lido no aparelho"_s;
    c.sensitive = true;
    return ContentPart(std::move(c));
}

// Uses the same time for creation and update, so a later updatedAt of 5000 or 9000 can only come
// from the operation under test. The default role, assistant, makes an image count as received.
Message comPartes(const QString& id, const QString& conversa, qint64 criada, QList<ContentPart> partes,
                  const QString& role = u"assistant"_s) {
    return Message(id, conversa, role, std::move(partes), criada, criada);
}

// Keeps the page's order, so one comparison checks both which items were chosen and how they were
// sorted. A key is the message id, a colon and the part's position, as in m:4.
QStringList chavesDe(const PaginaDaBiblioteca& p) {
    QStringList chaves;
    for (const ItemDaBiblioteca& i : p.itens)
        chaves << i.chave;
    return chaves;
}

// Lists text parts as well as media, which shows that a deletion swaps a part in place instead of
// shortening the list.
QStringList tiposDasPartes(const Message& m) {
    QStringList tipos;
    for (const ContentPart& p : m.parts)
        tipos << p.type();
    return tipos;
}

} // namespace

// Fixture for the library tests. Its helpers wait for the asynchronous Db calls and fill in the
// arguments that most tests leave alone.
class DbBiblioteca : public BancoTeste {
protected:
    // Leaves the conversation and both time limits unset; a test that needs those calls Db
    // directly. The offset counts messages, not items, so pass the proximoOffset of the page
    // before.
    PaginaDaBiblioteca listar(const QString& conta = {}, int pagina = 24,
                              FiltroBiblioteca filtro = FiltroBiblioteca::todas, int offset = 0) {
        return apoio::aguardar(db().listarImagensDaBiblioteca(conta, std::nullopt, pagina, filtro,
                                                              std::nullopt, std::nullopt, offset));
    }
    // Searches conversation c alone, so tests using it must write their messages there. An ASSERT
    // macro cannot be used in a function that returns a value, hence ADD_FAILURE and a placeholder
    // message; that message has no parts, so indexing into it afterwards is out of range.
    Message lida(const QString& id) {
        for (const Message& m : apoio::aguardar(db().listMessages(u"c"_s)))
            if (m.id == id) return m;
        ADD_FAILURE() << "mensagem " << id.toStdString() << " não está no banco";
        return Message(id, u"c"_s, u"user"_s, {}, 0, 0);
    }
    // A file of `bytes` bytes in the test folder.
    QString arquivoCom(const QString& nome, int bytes) {
        const QString caminho = QDir(pasta()).filePath(nome);
        // The file is closed when f is destroyed on return, so the full length is on disk before
        // the caller lists the library.
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
        return caminho;
    }
    // Sets just what identifies a part. indice is the position among all parts of the message,
    // text included, not among the listed items; -1 as indiceRemoto stands for no remote index.
    ItemDaBiblioteca item(const QString& mensagem, int indice, qint64 indiceRemoto = -1) {
        ItemDaBiblioteca i;
        i.mensagemId = mensagem;
        i.indice = indice;
        i.indiceRemoto = indiceRemoto;
        return i;
    }
};

// The seven parts sit at positions 0 to 6. The deleted marker at 2, the text at 3 and the image
// with a blank path at 6 give no item, yet the others keep their own positions, hence m:4 after
// m:1.
TEST_F(DbBiblioteca, EachMediumOfAMessageIsAnItemWithItsPlaceAndRemoteIndex) {
    const QString foto = arquivoCom(u"foto.png"_s, 1234);
    gravar(conversa("c"),
           {comPartes(u"m"_s, u"c"_s, 10,
                      {imagem(foto), doc(u"/nao/existe/contrato.pdf"_s, u"Contrato.pdf"_s, 777),
                       parte(R"({"type":"media_deleted","remote_index":5})"), ContentPart::text(u"veja"_s),
                       imagem(u" /x/sem-arquivo.png "_s), imagem(u"/x/indexada.png"_s, {.remoteIndex = 9}),
                       parte(R"({"type":"image","path":"  "})")})});
    const PaginaDaBiblioteca p = listar();
    // This has to be an ASSERT: the at() calls below would run past the end of a shorter list.
    ASSERT_THAT(chavesDe(p), ElementsAre(u"m:0"_s, u"m:1"_s, u"m:4"_s, u"m:5"_s));

    const ItemDaBiblioteca& primeira = p.itens.at(0);
    EXPECT_EQ(primeira.conversationId, u"c"_s);
    EXPECT_EQ(primeira.mensagemId, u"m"_s);
    EXPECT_EQ(primeira.indice, 0);
    // Without an index of its own, a part gets its rank among the message's media, counted from 0.
    EXPECT_EQ(primeira.indiceRemoto, 0);
    EXPECT_EQ(primeira.tituloDaConversa, u"Conversa c"_s);
    EXPECT_EQ(primeira.nome, u"foto.png"_s);
    EXPECT_EQ(primeira.tamanho, 1234) << "the file's length when the part has no size";
    EXPECT_EQ(primeira.mime, u"image/png"_s);
    EXPECT_EQ(primeira.storage, u"local"_s);
    EXPECT_EQ(primeira.criadoEm, 10);
    EXPECT_EQ(primeira.origem, OrigemImagem::recebida);
    EXPECT_FALSE(primeira.arquivoDoServidor);

    const ItemDaBiblioteca& contrato = p.itens.at(1);
    EXPECT_EQ(contrato.indiceRemoto, 1);
    EXPECT_EQ(contrato.nome, u"Contrato.pdf"_s);
    // The document's path does not exist, so the size must come from the part itself.
    EXPECT_EQ(contrato.tamanho, 777);
    EXPECT_TRUE(contrato.sensivel);

    // The image after an image, a document and a deleted medium is the fourth medium.
    EXPECT_EQ(p.itens.at(2).indiceRemoto, 3);
    // The part was stored with a blank on each side of this path.
    EXPECT_EQ(p.itens.at(2).caminho, u"/x/sem-arquivo.png"_s);
    // Neither the part nor the disk gives a size here, and the item is still listed, with 0.
    EXPECT_EQ(p.itens.at(2).tamanho, 0);
    // A stored index beats the count, which would have given 4 at this place.
    EXPECT_EQ(p.itens.at(3).indiceRemoto, 9);
    EXPECT_FALSE(p.temMais);
    // Four items came from one message, and the offset moves by messages.
    EXPECT_EQ(p.proximoOffset, 1);
}

// Page size and offset apply to messages that hold media. Each of the 25 has two images, so a page
// of 24 gives 48 items and the second page gives the remaining two.
TEST_F(DbBiblioteca, PagesCountMessagesNotItemsAndSkipMessagesWithoutMedia) {
    gravar(conversa("c"));
    for (int i = 0; i < 25; ++i) {
        gravar(conversa("c"), {comPartes(u"midia-%1"_s.arg(i, 2, 10, QLatin1Char('0')), u"c"_s, 100 + i,
                                         {imagem(u"/a/%1.png"_s.arg(i)), imagem(u"/b/%1.png"_s.arg(i))})});
        // These share the times of the media messages. If they took up places in the page, 24 rows
        // would hold 12 media messages and give 24 items instead of 48.
        gravar(conversa("c"), {mensagem(u"texto-%1"_s.arg(i), "c", 100 + i, u"só texto"_s)});
    }
    // A "system" message with media and an image named only in text are not library messages.
    gravar(conversa("c"), {comPartes(u"sistema"_s, u"c"_s, 500, {imagem(u"/s.png"_s)}, u"system"_s),
                           mensagem("falsa", "c", 501, uR"("type":"image")"_s)});

    // The two messages at times 500 and 501 are newer than all the others, so if either were let
    // in it would take a place on this page.
    const PaginaDaBiblioteca primeira = listar({}, 24, FiltroBiblioteca::todas, 0);
    EXPECT_EQ(primeira.itens.size(), 48);
    EXPECT_TRUE(primeira.temMais);
    EXPECT_EQ(primeira.proximoOffset, 24);
    EXPECT_EQ(primeira.itens.front().mensagemId, u"midia-24"_s) << "newest first";

    const PaginaDaBiblioteca segunda = listar({}, 24, FiltroBiblioteca::todas, primeira.proximoOffset);
    EXPECT_THAT(chavesDe(segunda), ElementsAre(u"midia-00:0"_s, u"midia-00:1"_s));
    EXPECT_FALSE(segunda.temMais);
    // The offset grows by the messages actually found, 24 + 1, not by the page size.
    EXPECT_EQ(segunda.proximoOffset, 25);
}

// With equal times the id decides. Without a fixed order between ties, paging by offset could
// repeat a message or skip one.
TEST_F(DbBiblioteca, SameTimeMessagesAreOrderedByIdDescending) {
    gravar(conversa("c"), {comPartes(u"a"_s, u"c"_s, 7, {imagem(u"/a.png"_s)}),
                           comPartes(u"b"_s, u"c"_s, 7, {imagem(u"/b.png"_s)})});
    EXPECT_THAT(chavesDe(listar()), ElementsAre(u"b:0"_s, u"a:0"_s));
}

// The four messages have times 10 to 40, so the expected lists run M, m, s. The one of account xyz
// is the newest and must not appear in any case.
TEST_F(DbBiblioteca, AccountConversationRoleAndTimeFiltersCombine) {
    gravar(conversa("sem-dono"), {comPartes(u"s"_s, u"sem-dono"_s, 10, {imagem(u"/s.png"_s)}, u"user"_s)});
    gravar(conversa("minha", 1000, u"abc"_s), {comPartes(u"m"_s, u"minha"_s, 20, {imagem(u"/m.png"_s)})});
    gravar(conversa("maiuscula", 1000, u"ABC"_s),
           {comPartes(u"M"_s, u"maiuscula"_s, 30, {imagem(u"/M.png"_s)})});
    gravar(conversa("alheia", 1000, u"xyz"_s), {comPartes(u"x"_s, u"alheia"_s, 40, {imagem(u"/x.png"_s)})});

    // An absent conversa and a blank one are separate cases that must give the same result. The
    // limits form a half-open range: 20 to 30 takes m at 20 and leaves out M at 30.
    struct Caso {
        const char* nome;
        QString conta;
        std::optional<QString> conversa;
        FiltroBiblioteca filtro;
        std::optional<qint64> inicio;
        std::optional<qint64> fim;
        QStringList esperadas;
    };
    const Caso casos[] = {
        {"no account: only ownerless conversations",
         u""_s,
         std::nullopt,
         FiltroBiblioteca::todas,
         {},
         {},
         {u"s:0"_s}},
        {"an account, trimmed, in any case, plus the ownerless",
         u" Abc "_s,
         std::nullopt,
         FiltroBiblioteca::todas,
         {},
         {},
         {u"M:0"_s, u"m:0"_s, u"s:0"_s}},
        {"one conversation", u"abc"_s, u" minha "_s, FiltroBiblioteca::todas, {}, {}, {u"m:0"_s}},
        {"a blank conversation id means all",
         u"abc"_s,
         u"  "_s,
         FiltroBiblioteca::todas,
         {},
         {},
         {u"M:0"_s, u"m:0"_s, u"s:0"_s}},
        {"sent only", u"abc"_s, std::nullopt, FiltroBiblioteca::enviadas, {}, {}, {u"s:0"_s}},
        {"received only", u"abc"_s, std::nullopt, FiltroBiblioteca::recebidas, {}, {}, {u"M:0"_s, u"m:0"_s}},
        {"from 20 inclusive, before 30", u"abc"_s, std::nullopt, FiltroBiblioteca::todas, 20, 30, {u"m:0"_s}},
    };
    for (const Caso& c : casos) {
        // Calls Db directly because listar() cannot pass a conversation or time limits.
        const PaginaDaBiblioteca p = apoio::aguardar(
            db().listarImagensDaBiblioteca(c.conta, c.conversa, 24, c.filtro, c.inicio, c.fim, 0));
        EXPECT_EQ(chavesDe(p), c.esperadas) << c.nome;
    }
}

// Of the six parts, position 1 is dropped because its file is gone and it is not ready, and
// position 5 because its address is blank. The rest keep their positions in the keys.
TEST_F(DbBiblioteca, GeneratedVideosAndServerFiles) {
    const QString video = arquivoCom(u"v.mp4"_s, 4096);
    gravar(
        Conversation(u"c"_s, u"   "_s, u"p"_s, u"m"_s, 1, 1, {}),
        {comPartes(
            u"m"_s, u"c"_s, 10,
            {ContentPart::videoGerado(lerJson(R"({"id":"abcdefghijk","duracao":7.5,"cloud_id":"nv1"})"),
                                      {.path = video}),
             // File gone and not ready: not listed.
             ContentPart::videoGerado(lerJson(R"({"id":"gone","estado":"gerando","bytes":9})"),
                                      {.path = u"/nao/existe.mp4"_s}),
             // File gone but ready: listed without a path, the size from its information.
             ContentPart::videoGerado(
                 lerJson(R"({"id":" ab","estado":"pronto","bytes":2048.9,"sensivel":true})"),
                 {.path = u"/nao/existe.mp4"_s}),
             parte(
                 R"({"type":"arquivo_remoto","text":" https://zu.example/v1/files/relatorio.xlsx?t=1 ","nome":" "})"),
             parte(R"({"type":"arquivo_remoto","text":"/srv/x/dados.csv","nome":" Dados "})"),
             parte(R"({"type":"arquivo_remoto","text":"  "})")})});

    const PaginaDaBiblioteca p = listar();
    ASSERT_THAT(chavesDe(p), ElementsAre(u"m:0"_s, u"m:2"_s, u"m:3"_s, u"m:4"_s));
    const ItemDaBiblioteca& v = p.itens.at(0);
    // The conversation was stored with a title of blanks, which reads as this default.
    EXPECT_EQ(v.tituloDaConversa, u"Nova conversa"_s);
    // The name takes the first eight characters of the id: abcdefghijk becomes abcdefgh. The
    // shorter id " ab" below is trimmed and used whole.
    EXPECT_EQ(v.nome, u"video-gerado-abcdefgh.mp4"_s);
    EXPECT_EQ(v.caminho, video);
    EXPECT_EQ(v.tamanho, 4096);
    EXPECT_EQ(v.mime, u"video/mp4"_s);
    EXPECT_EQ(v.storage, u"video"_s);
    EXPECT_EQ(v.cloudId, u"nv1"_s);
    // Generated videos and server files carry no remote index, unlike images and documents, which
    // fall back to a count.
    EXPECT_EQ(v.indiceRemoto, -1);
    EXPECT_EQ(v.videoId, u"abcdefghijk"_s);
    EXPECT_DOUBLE_EQ(v.duracao, 7.5);
    EXPECT_FALSE(v.sensivel);

    const ItemDaBiblioteca& pronto = p.itens.at(1);
    EXPECT_EQ(pronto.caminho, QString());
    EXPECT_EQ(pronto.nome, u"video-gerado-ab.mp4"_s);
    // The fraction of 2048.9 is cut off, not rounded.
    EXPECT_EQ(pronto.tamanho, 2048);
    EXPECT_TRUE(pronto.sensivel);
    EXPECT_DOUBLE_EQ(pronto.duracao, 0);

    const ItemDaBiblioteca& remoto = p.itens.at(2);
    EXPECT_EQ(remoto.caminho, u"https://zu.example/v1/files/relatorio.xlsx?t=1"_s);
    // A blank nome falls back to the last segment of the address, without its query. The next part
    // has a nome, which is trimmed and preferred to dados.csv.
    EXPECT_EQ(remoto.nome, u"relatorio.xlsx"_s);
    EXPECT_TRUE(remoto.arquivoDoServidor);
    EXPECT_EQ(remoto.storage, u"remoto"_s);
    EXPECT_EQ(remoto.mime, u"application/octet-stream"_s);
    EXPECT_EQ(remoto.origem, OrigemImagem::gerada);
    EXPECT_EQ(remoto.indiceRemoto, -1);
    EXPECT_EQ(p.itens.at(3).nome, u"Dados"_s);
}

// The call returns the paths that no message uses any longer, so the caller can tell which files
// are free to go. The first deletion returns nothing because the message dois still has the image.
TEST_F(DbBiblioteca, DeletingASharedImageKeepsItsFileUntilNoMessageMentionsIt) {
    // Fixes the time that a deletion must write into updatedAt.
    relogio::RelogioManual::instalar(5'000);
    // Quotes and backslashes are escaped inside the stored JSON: the search must still find them.
    for (const QString& caminho : {u"/home/u/foto.png"_s, uR"(/home/u/a "b" \c.png)"_s}) {
        // Both rounds use the same message ids, and a message left from the first would disturb
        // the second.
        apoio::aguardar(db().deleteAllConversations());
        gravar(conversa("c"), {comPartes(u"um"_s, u"c"_s, 10, {ContentPart::text(u"oi"_s), imagem(caminho)}),
                               comPartes(u"dois"_s, u"c"_s, 20, {imagem(caminho, {.remoteIndex = 4})})});

        EXPECT_THAT(apoio::aguardar(db().excluirMidiasDaBiblioteca({item(u"um"_s, 1, 6)})), IsEmpty())
            << caminho.toStdString();
        const Message um = lida(u"um"_s);
        // The marker takes the image's place at position 1, so the positions of other parts stay
        // valid.
        EXPECT_THAT(tiposDasPartes(um), ElementsAre(u"text"_s, u"media_deleted"_s));
        EXPECT_EQ(um.parts.at(1).remoteIndex(), 6) << "the item's index when the part has none";
        EXPECT_EQ(um.updatedAt, 5'000);

        EXPECT_THAT(apoio::aguardar(db().excluirMidiasDaBiblioteca({item(u"dois"_s, 0, 1)})),
                    ElementsAre(caminho));
        EXPECT_EQ(lida(u"dois"_s).parts.at(0).remoteIndex(), 4) << "the part's own index comes first";
    }
}

// Positions 0 and 2 hold a video and a server file, 3 is one past the end, and -1 and an unknown
// message id match nothing. All five requests are passed over without an error.
TEST_F(DbBiblioteca, DeletionIgnoresOtherKindsMissingMessagesAndIndexesOutOfRange) {
    gravar(conversa("c"),
           {comPartes(u"m"_s, u"c"_s, 10,
                      {ContentPart::videoGerado(lerJson(R"({"id":"v"})"), {.path = u"/v.mp4"_s}),
                       doc(u"/d.pdf"_s, u"d.pdf"_s, 1), parte(R"({"type":"arquivo_remoto","text":"/r"})")})});
    // Comparing the raw text also catches a rewrite that changes nothing but the formatting.
    const QString antes = noBanco("SELECT content_json FROM messages WHERE id = 'm'").toString();
    EXPECT_THAT(
        apoio::aguardar(db().excluirMidiasDaBiblioteca(
            {item(u"m"_s, 0), item(u"m"_s, 2), item(u"m"_s, 3), item(u"m"_s, -1), item(u"falta"_s, 0)})),
        IsEmpty());
    EXPECT_EQ(noBanco("SELECT content_json FROM messages WHERE id = 'm'").toString(), antes);

    // The same document twice in one call is replaced once and reported once.
    EXPECT_THAT(apoio::aguardar(db().excluirMidiasDaBiblioteca({item(u"m"_s, 1), item(u"m"_s, 1)})),
                ElementsAre(u"/d.pdf"_s));
    // Neither the document nor the item had a remote index, and the -1 must not be stored as if it
    // were one.
    EXPECT_FALSE(lida(u"m"_s).parts.at(1).remoteIndex().has_value());
    EXPECT_THAT(apoio::aguardar(db().excluirMidiasDaBiblioteca({})), IsEmpty());
}

// Covers where the new remote index comes from, which keys a rebuilt part keeps, and which
// requests leave the message alone.
TEST_F(DbBiblioteca, StorageUpdateRebuildsImagesAndDocumentsOnly) {
    relogio::RelogioManual::instalar(9'000);
    gravar(conversa("c"),
           {comPartes(u"m"_s, u"c"_s, 10,
                      {imagem(u"/img.png"_s, {.fonte = u"https://site/a.png"_s,
                                              .nome = u"Bonita.png"_s,
                                              .remoteIndex = 3,
                                              .sensitive = true}),
                       doc(u"/d.pdf"_s, u"Contrato.pdf"_s, 777), parte(R"({"type":"image"})"),
                       ContentPart::videoGerado(lerJson(R"({"id":"v"})"), {.path = u"/v.mp4"_s})})});

    // The item says 8 but the part already holds 3. With no index passed in the call, the part's
    // own is kept.
    ItemDaBiblioteca foto = item(u"m"_s, 0, 8);
    apoio::aguardar(db().atualizarStorageDaBiblioteca(foto, std::nullopt, u"cloud"_s, u"nv-1"_s));
    // The comparison is on the exact text, so the order of the keys counts too. The address in
    // fonte and the sensitive flag are carried over to the rebuilt image.
    EXPECT_EQ(
        noBanco("SELECT json_extract(content_json, '$[0]') FROM messages").toString(),
        uR"({"type":"image","path":"/img.png","mime":"image/png","remote_index":3,"cloud_id":"nv-1","sensitive":true,"storage":"cloud","fonte":"https://site/a.png"})"_s);
    EXPECT_EQ(lida(u"m"_s).updatedAt, 9'000);

    ItemDaBiblioteca contrato = item(u"m"_s, 1, 2);
    // The index passed in the call, 5, is used rather than the item's 2; the document had none
    // stored.
    apoio::aguardar(db().atualizarStorageDaBiblioteca(contrato, 5, u"cloud"_s, u"nv-2"_s));
    EXPECT_EQ(
        noBanco("SELECT json_extract(content_json, '$[1]') FROM messages").toString(),
        uR"({"type":"doc","path":"/d.pdf","mime":"application/pdf","remote_index":5,"cloud_id":"nv-2","storage":"cloud","nome":"Contrato.pdf","tamanho":777,"lido":true,"motivo":"lido no aparelho"})"_s);

    // A part without path and type takes them from the item; back to local drops the cloud id.
    ItemDaBiblioteca vazia = item(u"m"_s, 2, 4);
    vazia.caminho = u"/do-item.png"_s;
    vazia.mime = u"image/webp"_s;
    apoio::aguardar(db().atualizarStorageDaBiblioteca(vazia, std::nullopt, u"local"_s));
    // Here neither the call nor the part gives an index, so the item's 4 is used.
    EXPECT_EQ(
        noBanco("SELECT json_extract(content_json, '$[2]') FROM messages").toString(),
        uR"({"type":"image","path":"/do-item.png","mime":"image/jpeg","remote_index":4,"storage":"local"})"_s)
        << "a stored image without mime reads as image/jpeg";

    // None of the three calls below may touch the row: position 3 is a video, 4 is past the last
    // part, and falta is not a stored message.
    const QString antes = noBanco("SELECT content_json FROM messages").toString();
    apoio::aguardar(db().atualizarStorageDaBiblioteca(item(u"m"_s, 3), 1, u"cloud"_s, u"x"_s));
    apoio::aguardar(db().atualizarStorageDaBiblioteca(item(u"m"_s, 4), 1, u"cloud"_s, u"x"_s));
    apoio::aguardar(db().atualizarStorageDaBiblioteca(item(u"falta"_s, 0), 1, u"cloud"_s, u"x"_s));
    EXPECT_EQ(noBanco("SELECT content_json FROM messages").toString(), antes);
}
