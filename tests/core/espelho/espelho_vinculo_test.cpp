/*
 * Drives the conversation mirror against a fake account server and a local database, then checks
 * the effects in the requests the server recorded, the stored rows and the copies the host holds
 * open. A typical test seeds a local conversation and its server copy, runs one coroutine to its
 * end with `aguardar`, and reads back ids, revisions and parts. The request log grows within a
 * test, so `limparPedidos` has to run before a later step counts requests. Answers queued with
 * `falhar` are used up in order, and only then does the fake server compare revisions itself.
 */
#include "core/app_state/servicos.h"
#include "core/espelho/espelho_apoio.h"

#include "core/projetos/casa_lumora.h"
#include "core/rede/transport_erro.h"

#include <QDir>
#include <QFile>

namespace {

const QString kConversa = u"/v1/zu/conversations/s1"_qs;

// Fills the file with one repeated byte, so files made here differ only in name and size. A size
// of 0 leaves an empty file that exists, which is a different case from a path that was never
// written.
QString arquivo(const QString& pasta, const QString& nome, qint64 tamanho) {
    const QString caminho = QDir(pasta).filePath(nome);
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(tamanho, 'x'));
    return caminho;
}

// The cloud id alone decides the storage: "cloud" with one, "local" without. The type is fixed, so
// a .zip or .txt path also claims to be a PDF, and the path need not exist.
ContentPart doc(const QString& caminho, std::optional<QString> nuvem = std::nullopt) {
    ContentPart::Campos c;
    c.type = u"doc"_qs;
    c.path = caminho;
    c.nome = QFileInfo(caminho).fileName();
    c.mime = u"application/pdf"_qs;
    c.cloudId = nuvem;
    c.storage = nuvem ? u"cloud"_qs : u"local"_qs;
    return ContentPart(std::move(c));
}

} // namespace

TEST_F(EspelhoTeste, TheMirrorIdentityAndServerMessageIds) {
    Conversation c(u"local-1"_qs, {}, {}, {}, 0, 0, {});
    EXPECT_EQ(app_state::identidadeDoEspelho(c), u"local-1");
    // Blanks around the remote id are trimmed before it serves as the identity, so " s1 " gives
    // "s1".
    c.remoteId = u" s1 "_qs;
    EXPECT_EQ(app_state::identidadeDoEspelho(c), u"s1");
    // With syncing off, the remote id still on the conversation is ignored and the local id is the
    // identity again.
    c.sincroniza = false;
    EXPECT_EQ(app_state::identidadeDoEspelho(c), u"local-1");
    Conversation sinapse(u"sinapse-abc"_qs, {}, {}, {}, 0, 0, {});
    sinapse.origem = u"sinapse"_qs;
    sinapse.remoteId = u"s9"_qs;
    EXPECT_EQ(app_state::identidadeDoEspelho(sinapse), u"sinapse-abc");

    c.sincroniza = true;
    c.remoteId = u"s1"_qs;
    c.conta = u"ana"_qs;
    // A message id of the form "remote id:id" loses the prefix, so "s1:abc" becomes "abc". An id
    // without it passes through unchanged as long as the cache has no entry for it.
    const Message comPrefixo(u"s1:abc"_qs, c.id, u"user"_qs, {}, 0, 0);
    const Message semPrefixo(u"m-7"_qs, c.id, u"user"_qs, {}, 0, 0);
    EXPECT_EQ(espelho->idRemotoDaMensagem(c, comPrefixo), u"abc");
    EXPECT_EQ(espelho->idRemotoDaMensagem(c, semPrefixo), u"m-7");
    // The cache key joins account, local conversation id and message id with "|", in that order.
    // It hits only because `c.conta` was set to "ana" above, and a hit wins over the raw id.
    host.cacheDeIds.insert(u"ana|local-1|m-7"_qs, u"srv-7"_qs);
    EXPECT_EQ(espelho->idRemotoDaMensagem(c, semPrefixo), u"srv-7");
}

TEST_F(EspelhoTeste, LinkingAsksByClientIdAndMarksTheConversationSynced) {
    Conversation c = local(u"local-1"_qs);
    host.aberta = c;
    conta.por(remota(u"s1"_qs, 2, 1'699'999'000, c.id));
    conta.vinculos.insert(c.id, u"s1"_qs);

    // The call writes the remote id into the `c` passed in, into the stored row and into the
    // host's open copy. All three are checked, since a copy left behind would still look unlinked.
    const auto id = aguardar(espelho->vincularRemotaParaTeste(*host.perfil, c));
    EXPECT_EQ(id, u"s1");
    EXPECT_EQ(c.remoteId, u"s1");
    const auto linha = aguardar(servicos::db().getConversation(c.id));
    EXPECT_EQ(linha->remoteId, u"s1");
    EXPECT_EQ(linha->syncState, u"synced");
    EXPECT_EQ(host.aberta->remoteId, u"s1");
    const auto pedido = conta.servidor.pedidosEm(u"/v1/zu/link"_qs);
    ASSERT_EQ(pedido.size(), 1);
    EXPECT_EQ(pedido[0].consulta, u"client_id=local-1");

    // Already linked, not following the account, or no link known: no request.
    conta.servidor.limparPedidos();
    EXPECT_EQ(aguardar(espelho->vincularRemotaParaTeste(*host.perfil, c)), u"s1");
    Conversation fora = local(u"fora"_qs);
    fora.sincroniza = false;
    EXPECT_EQ(aguardar(espelho->vincularRemotaParaTeste(*host.perfil, fora)), std::nullopt);
    Conversation semLink = local(u"sem-link"_qs);
    EXPECT_EQ(aguardar(espelho->vincularRemotaParaTeste(*host.perfil, semLink)), std::nullopt);
    // The one request in the log is the one for "sem-link": `c` already carries "s1" and `fora`
    // stops at `sincroniza`, while a missing link only shows once the server has been asked.
    EXPECT_EQ(conta.servidor.pedidosEm(u"/v1/zu/link"_qs).size(), 1);
}

TEST_F(EspelhoTeste, RevisionCheckedWritesRetryOnceOnAConflict) {
    Conversation c = local(u"local-1"_qs, u"s1"_qs);
    c.revision = 3;
    c.title = u"Novo nome"_qs;
    aguardar(servicos::db().upsertConversation(c));
    // The server copy is at 12 while the local one says 3, so the first PATCH has to conflict.
    Json r = remota(u"s1"_qs, 12, 1'699'999'000, c.id);
    conta.por(r);

    // The 409 states revision 12: one retry with it, no read of the conversation.
    aguardar(espelho->renomearNoServidor(c));
    auto patches = conta.servidor.pedidosEm(kConversa);
    // The log for this path holds requests of other methods too. Only after this filter do the
    // indexes below mean first attempt and retry.
    patches.removeIf([](const apoio::PedidoGravado& p) { return p.metodo != "PATCH"; });
    ASSERT_EQ(patches.size(), 2);
    EXPECT_EQ(patches[0].cabecalho("If-Match"), "3");
    EXPECT_EQ(patches[1].cabecalho("If-Match"), "12");
    EXPECT_EQ(conta.pedidos("GET", kConversa), 0);
    EXPECT_EQ(conta.conversa(u"s1"_qs)["title"], "Novo nome");
    // The accepted retry moves the server from 12 to 13, and that new number must be stored or the
    // next write would conflict at once.
    EXPECT_EQ(aguardar(servicos::db().getConversation(c.id))->revision, 13);

    // Without a number: one read of the server copy, then the retry with its revision.
    conta.servidor.limparPedidos();
    conta.dizerRevisaoNoConflito = false;
    // The server is at 13 by now, so revision 1 conflicts again. The sequence is PATCH, GET,
    // PATCH: two writes and one read.
    c.revision = 1;
    c.model = u"outro-modelo"_qs;
    aguardar(espelho->sincronizarModeloNoServidor(c));
    EXPECT_EQ(conta.pedidos("GET", kConversa), 1);
    EXPECT_EQ(conta.pedidos("PATCH", kConversa), 2);
    EXPECT_EQ(conta.conversa(u"s1"_qs)["model"], "outro-modelo");

    // A local revision of 0 sends no precondition.
    conta.servidor.limparPedidos();
    c.revision = 0;
    aguardar(espelho->sincronizarModeloNoServidor(c));
    // A write without a precondition has nothing to conflict with, so one PATCH is enough although
    // the local number is behind.
    ASSERT_EQ(conta.pedidos("PATCH", kConversa), 1);
    EXPECT_TRUE(conta.servidor.pedidosEm(kConversa).first().cabecalho("If-Match").isEmpty());
}

TEST_F(EspelhoTeste, ASecondConflictOnARenameGivesUpAndTellsThePerson) {
    Conversation c = local(u"local-1"_qs, u"s1"_qs);
    c.revision = 3;
    c.title = u"Nome daqui"_qs;
    conta.por(remota(u"s1"_qs, 7, 1'699'999'000, c.id));
    // The two queued conflicts answer the first attempt and its only retry, so the fake server's
    // own check is never reached.
    conta.falhar("PATCH", kConversa, {409, 409},
                 R"({"error":{"type":"conflict","message":"a revisão (9) mudou"}})");
    aguardar(espelho->renomearNoServidor(c));
    EXPECT_EQ(host.aviso, u"O nome mudou aqui, mas não no servidor.");
    EXPECT_TRUE(escreveu(u"[sync] nome remoto em conflito de novo; desisto: "_qs));
    // A stored 0 means that a later write made from this row sends no If-Match.
    EXPECT_EQ(aguardar(servicos::db().getConversation(c.id))->revision, 0);
    // "Bolo s1" is the title the server copy was seeded with, so neither attempt changed it.
    EXPECT_EQ(conta.conversa(u"s1"_qs)["title"], "Bolo s1");

    // A 404 marks the server copy missing, and later writes skip it.
    conta.servidor.limparPedidos();
    // Only one 404 is queued. A second PATCH would reach the server and be counted, so the count
    // of 1 below proves that the second rename sent nothing.
    conta.falhar("PATCH", kConversa, {404});
    aguardar(espelho->renomearNoServidor(c));
    EXPECT_TRUE(espelho->remotaAusenteNoServidor(u"s1"_qs));
    aguardar(espelho->renomearNoServidor(c));
    EXPECT_EQ(conta.pedidos("PATCH", kConversa), 1);

    // A change of account while the write is in flight writes nothing more.
    bool valido = true;
    int escritas = 0;
    // The write callback turns `valido` off before it throws the 409, so the validity check has to
    // run again after the failure. Without it, the reader would supply 5 and `escritas` would
    // reach 2.
    const auto r = aguardar(espelho->patchComRevisaoParaTeste(
        u"s2"_qs,
        [&](std::optional<qint64>) -> QCoro::Task<ZuConversation> {
            ++escritas;
            valido = false;
            throw LlmException(u"conflito"_qs, 409);
        },
        4, []() -> QCoro::Task<qint64> { co_return 5; }, u"nome"_qs, [&] { return valido; }));
    EXPECT_FALSE(r);
    EXPECT_EQ(escritas, 1);
}

TEST_F(EspelhoTeste, ARemoteDeletionRetriesConflictsAndTakes404AsDone) {
    Conversation c = local(u"local-1"_qs, u"s1"_qs);
    c.revision = 1;
    conta.por(remota(u"s1"_qs, 4, 1'699'999'000, c.id));
    // Three conflicts in a row: the last one reaches the caller.
    conta.falhar("DELETE", kConversa, {409, 409, 409},
                 R"j({"error":{"type":"conflict","message":"revisão (4)"}})j");
    EXPECT_THROW(aguardar(espelho->apagarNoServidor(c)), LlmException);
    // A deletion tries up to three times, where a rename stops after two. When the last conflict
    // is thrown the server copy still exists, so the caller must not treat it as gone.
    EXPECT_EQ(conta.pedidos("DELETE", kConversa), 3);
    EXPECT_TRUE(conta.tem(u"s1"_qs));

    // A conflict, then 404 on the retry: done.
    conta.servidor.limparPedidos();
    // A 404 means the wanted state is already reached, so it is no error. The queued answer
    // removes nothing from the fake server, which is why the next step still finds "s1" to delete.
    conta.falhar("DELETE", kConversa, {409, 404});
    EXPECT_NO_THROW(aguardar(espelho->apagarNoServidor(c)));
    EXPECT_EQ(conta.pedidos("DELETE", kConversa), 2);

    // A conflict, then the retry with the stated revision deletes it.
    conta.servidor.limparPedidos();
    // Revision 2 against the server's 4 draws a real conflict this time, and the second request
    // carries the 4 that the conflict stated.
    c.revision = 2;
    EXPECT_NO_THROW(aguardar(espelho->apagarNoServidor(c)));
    EXPECT_FALSE(conta.tem(u"s1"_qs));
    auto deletes = conta.servidor.pedidosEm(kConversa);
    ASSERT_EQ(deletes.size(), 2);
    EXPECT_EQ(deletes[1].cabecalho("If-Match"), "4");
}

TEST_F(EspelhoTeste, RecentAttachmentsUploadWithinTheLimitsAndBecomeCloudParts) {
    const QString pasta = casa_lumora::pastaLocalDaBiblioteca(u"documentos"_qs);
    Conversation c = local(u"local-1"_qs, u"s1"_qs);
    conta.por(remota(u"s1"_qs, 2, 1'699'999'000, c.id));
    // 20'971'520 is 20 × 1024 × 1024, the largest size still accepted; acima.pdf has one byte more
    // and stays behind.
    const QString noTeto = arquivo(pasta, u"no-teto.pdf"_qs, 20'971'520);
    // Each document but `noTeto` breaks one rule: already in the cloud, no file on disk, a refused
    // extension, one byte too many, empty, outside the app's folders. The order matters, because
    // the checks below use positions 4 and 6. The last path is only rewritten as text, so the file
    // must also be copied there; otherwise it would be skipped as missing and not for its folder.
    const QList<ContentPart> partes{
        ContentPart::text(u"veja"_qs),
        doc(arquivo(pasta, u"ja-na-nuvem.pdf"_qs, 10), u"0123456789abcdef0123456789abcdef"_qs),
        doc(QDir(pasta).filePath(u"sumiu.pdf"_qs)),
        doc(arquivo(pasta, u"pacote.zip"_qs, 100)),
        doc(arquivo(pasta, u"acima.pdf"_qs, 20'971'521)),
        doc(arquivo(pasta, u"vazio.txt"_qs, 0)),
        doc(noTeto),
        doc(arquivo(pasta, u"chave.pdf"_qs, 10).replace(pasta, QDir::tempPath())),
    };
    // A file outside the app's folders never leaves the device.
    QFile::copy(QDir(pasta).filePath(u"chave.pdf"_qs), QDir(QDir::tempPath()).filePath(u"chave.pdf"_qs));
    Message pergunta(u"m1"_qs, c.id, u"user"_qs, partes, kInicioMs, kInicioMs);
    aguardar(servicos::db().upsertMessage(pergunta));
    // With an answer after the question, the upload has to find the user message that holds the
    // files and can't just take the last one.
    mensagem(c.id, u"m2"_qs, u"assistant"_qs, u"ok"_qs, kInicioMs + 1);
    host.aberta = c;
    host.abertas = aguardar(servicos::db().listMessages(c.id));

    const ZuSync cliente(conta.base(), u"chave"_qs);
    aguardar(espelho->subirAnexosRecentesParaTeste(cliente, c, u"s1"_qs));
    ASSERT_EQ(conta.arquivosRecebidos.size(), 1);
    const Json& corpo = conta.arquivosRecebidos[0];
    ASSERT_EQ(corpo["files"].size(), 1);
    EXPECT_EQ(corpo["files"][0]["name"], "no-teto.pdf");
    EXPECT_EQ(corpo["files"][0]["mime"], "application/pdf");
    EXPECT_EQ(corpo["files"][0]["client_index"], 6);
    EXPECT_EQ(corpo["target_role"], "user");
    EXPECT_FALSE(corpo.contains("message_id"));

    const auto salva = aguardar(servicos::db().listMessages(c.id)).first();
    const ContentPart& subida = salva.parts[6];
    EXPECT_TRUE(subida.naNuvem());
    EXPECT_EQ(subida.path(), noTeto);
    EXPECT_EQ(subida.tamanho(), 20'971'520);
    // This is the file's place among the files on the server's message, while the 6 sent as
    // `client_index` is its place among the local parts.
    EXPECT_EQ(subida.remoteIndex(), 0);
    EXPECT_FALSE(salva.parts[4].naNuvem());
    // The open messages must receive the same cloud id as the stored ones, or the two copies would
    // disagree about where the file is.
    EXPECT_EQ(host.abertas.first().parts[6].cloudId(), subida.cloudId());
    // The upload raises the server's revision from 2 to 3. Storing it keeps the next
    // revision-checked write from conflicting.
    EXPECT_EQ(aguardar(servicos::db().getConversation(c.id))->revision, 3);
}

// Several files go in one body written piece by piece: each arrives whole (bytes of every
// value, a size that is no multiple of three and one past a read piece), under a name that
// holds quotes, a backslash and other scripts, in a body that stays valid JSON.
TEST_F(EspelhoTeste, SeveralAttachmentsArriveWholeUnderTheirOwnNames) {
    const QString pasta = casa_lumora::pastaLocalDaBiblioteca(u"documentos"_qs);
    Conversation c = local(u"local-1"_qs, u"s1"_qs);
    conta.por(remota(u"s1"_qs, 2, 1'699'999'000, c.id));
    const auto escrever = [&](const QString& nome, const QByteArray& bytes) {
        const QString caminho = QDir(pasta).filePath(nome);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return caminho;
    };
    QByteArray todos;
    for (int i = 0; i < 256; ++i)
        todos += char(i);
    // 3 MiB divides evenly by three, so the extra 2 bytes leave an incomplete last base64 group.
    // Padding may appear only there; a piece cut at any other length and encoded alone would put
    // it in the middle.
    QByteArray grande(3 * 1024 * 1024 + 2, '\0');
    // The pattern repeats every 251 bytes, which doesn't divide a power of two, so pieces of such
    // a size that were lost or swapped would show up in the comparison.
    for (qsizetype i = 0; i < grande.size(); ++i)
        grande[i] = char((i * 7919) % 251);
    const QList<std::pair<QString, QByteArray>> arquivos = {
        {u"relatório \"final\" \\ 日本.pdf"_qs, todos},
        {u"um.pdf"_qs, QByteArray("A")},
        {u"grande.pdf"_qs, grande},
    };
    // The text takes position 0, so the file at `k` in the list is part `k + 1`, the number
    // expected as `client_index`.
    QList<ContentPart> partes{ContentPart::text(u"veja"_qs)};
    for (const auto& [nome, bytes] : arquivos)
        partes << doc(escrever(nome, bytes));
    aguardar(servicos::db().upsertMessage(Message(u"m1"_qs, c.id, u"user"_qs, partes, kInicioMs, kInicioMs)));
    host.aberta = c;
    host.abertas = aguardar(servicos::db().listMessages(c.id));

    aguardar(espelho->subirAnexosRecentesParaTeste(ZuSync(conta.base(), u"chave"_qs), c, u"s1"_qs));
    ASSERT_EQ(conta.arquivosRecebidos.size(), 1);
    const Json& corpo = conta.arquivosRecebidos[0];
    ASSERT_EQ(corpo["files"].size(), 3);
    for (qsizetype k = 0; k < arquivos.size(); ++k) {
        SCOPED_TRACE(k);
        const Json& f = corpo["files"][std::size_t(k)];
        EXPECT_EQ(QString::fromStdString(f["name"].get<std::string>()), arquivos[k].first);
        EXPECT_EQ(f["client_index"], k + 1);
        EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(f["base64"].get<std::string>())),
                  arquivos[k].second);
    }
    const auto salva = aguardar(servicos::db().listMessages(c.id)).first();
    for (qsizetype k = 1; k <= arquivos.size(); ++k)
        EXPECT_TRUE(salva.parts[k].naNuvem()) << k;
}

TEST_F(EspelhoTeste, AfterATurnTheAnswerImagesJoinTheServerCopyBySize) {
    const QString pasta = casa_lumora::pastaLocalDaBiblioteca(u"imagens/geradas"_qs);
    Conversation c = local(u"local-1"_qs);
    conta.por(remota(u"s1"_qs, 2, 1'699'999'000, c.id));
    // `c` has no remote id yet, so finishing the turn must first find "s1" through this link
    // before it can send the images.
    conta.vinculos.insert(c.id, u"s1"_qs);
    // The server already holds an older image on that answer.
    conta.conversa(u"s1"_qs)["messages"][1]["files"] =
        Json::array({{{"id", "00000000000000000000000000000abc"},
                      {"name", "velha.png"},
                      {"size", 5},
                      {"index", 0},
                      {"type", "image"}}});
    // The sizes 300 and 700 differ from each other and from the old image's 5, so each size points
    // to one server entry.
    const ContentPart a = ContentPart::image(u"image/png"_qs, arquivo(pasta, u"a.png"_qs, 300));
    const ContentPart b = ContentPart::image(u"image/png"_qs, arquivo(pasta, u"b.png"_qs, 700));
    Message resposta(u"r1"_qs, c.id, u"assistant"_qs, {ContentPart::text(u"pronto"_qs), a, b}, kInicioMs,
                     kInicioMs);
    aguardar(servicos::db().upsertMessage(resposta));

    aguardar(espelho->finalizarEspelhoRemoto(*host.perfil, c, resposta));
    const Json& corpo = conta.arquivosRecebidos.last();
    ASSERT_EQ(corpo["images"].size(), 2);
    EXPECT_FALSE(corpo["images"][0].contains("sensitive"));
    const Message salva = aguardar(servicos::db().listMessages(c.id)).first();
    ASSERT_TRUE(salva.parts[1].naNuvem());
    ASSERT_TRUE(salva.parts[2].naNuvem());
    // Paired by size: never the older picture's id.
    EXPECT_NE(salva.parts[1].cloudId(), u"00000000000000000000000000000abc");
    // The older image holds index 0 on the server, so the new ones get 1 and 2. That they equal
    // the local positions is a coincidence of the text part at 0.
    EXPECT_EQ(salva.parts[1].remoteIndex(), 1);
    EXPECT_EQ(salva.parts[2].remoteIndex(), 2);
    EXPECT_EQ(aguardar(servicos::db().getConversation(c.id))->revision, conta.conversa(u"s1"_qs)["revision"]);
}

// A server that states no sizes (or stores the images re-encoded) still gets every picture
// of the answer paired with its file: by position, in the order they were sent.
TEST_F(EspelhoTeste, WithoutSizesTheAnswerImagesJoinTheServerCopyByPosition) {
    conta.tamanhoNasImagens = false;
    const QString pasta = casa_lumora::pastaLocalDaBiblioteca(u"imagens/geradas"_qs);
    Conversation c = local(u"local-1"_qs);
    conta.por(remota(u"s1"_qs, 2, 1'699'999'000, c.id));
    conta.vinculos.insert(c.id, u"s1"_qs);
    const ContentPart a = ContentPart::image(u"image/png"_qs, arquivo(pasta, u"a.png"_qs, 300));
    const ContentPart b = ContentPart::image(u"image/png"_qs, arquivo(pasta, u"b.png"_qs, 700));
    Message resposta(u"r1"_qs, c.id, u"assistant"_qs, {ContentPart::text(u"pronto"_qs), a, b}, kInicioMs,
                     kInicioMs);
    aguardar(servicos::db().upsertMessage(resposta));

    aguardar(espelho->finalizarEspelhoRemoto(*host.perfil, c, resposta));
    const Json arquivos = conta.conversa(u"s1"_qs)["messages"][1]["files"];
    ASSERT_EQ(arquivos.size(), 2u);
    // Guards the premise: if sizes were present, pairing by size could make the test pass without
    // using positions.
    ASSERT_FALSE(arquivos[0].contains("size"));
    const Message salva = aguardar(servicos::db().listMessages(c.id)).first();
    // No older image is on this answer, so server indexes start at 0 while the local images start
    // at part 1, after the text. The path must survive the pairing so that the part still points
    // to its local file.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(salva.parts[i + 1].naNuvem()) << i;
        EXPECT_EQ(salva.parts[i + 1].cloudId(), json::qs(arquivos[i]["id"])) << i;
        EXPECT_EQ(salva.parts[i + 1].remoteIndex(), i) << i;
        EXPECT_EQ(salva.parts[i + 1].path(), resposta.parts[i + 1].path()) << i;
    }
}
