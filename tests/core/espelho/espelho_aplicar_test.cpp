#include "core/app_state/servicos.h"
#include "core/espelho/espelho_apoio.h"

#include "core/projetos/casa_lumora.h"
#include "sinapses/conversa_da_conta.h"

#include <QDir>
#include <QFile>

namespace {

const QString kPng1x1 =
    u"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg=="_qs;

ZuConversation lida(const Json& j) {
    return ZuConversation::fromJson(j);
}

} // namespace

TEST_F(EspelhoTeste, ApplicationsOfOneConversationRunOneAfterTheOther) {
    const ZuConversation r = lida(remota(u"s1"_qs, 4, 1'699'999'000));
    auto a = espelho->aplicarConversaDaConta(*host.perfil, r);
    // Both tasks exist before either is awaited, so the second call is made while the first is
    // still outstanding. Awaiting the first before creating the second would leave nothing to put
    // in order.
    auto b = espelho->aplicarConversaDaConta(*host.perfil, r);
    aguardar(std::move(a));
    aguardar(std::move(b));
    // The second one found the same revision stored and stopped.
    const auto c = aguardar(servicos::db().byRemoteId(u"s1"_qs));
    ASSERT_TRUE(c);
    EXPECT_EQ(host.avisosMcp.size(), 2);
    // The id appears once although two applications ran: the one that stopped at the equal
    // revision did not ask for approved plans to be recovered again.
    EXPECT_EQ(host.planosRecuperados, QStringList{c->id});
    EXPECT_TRUE(espelho->ocioso());

    // A conversation that does not follow the account is never overwritten.
    Conversation fora = *c;
    // The copy keeps the stored id, so the upsert below replaces that same row instead of adding a
    // second one.
    fora.sincroniza = false;
    fora.title = u"Meu título"_qs;
    aguardar(servicos::db().upsertConversation(fora));
    // Revision 9 and the later time are both newer than the stored revision 4, so the cleared
    // sincroniza flag is what keeps the title. Had the copy been applied, the title would read
    // "Bolo s1".
    aguardar(espelho->aplicarConversaDaConta(*host.perfil, lida(remota(u"s1"_qs, 9, 1'700'000'000))));
    EXPECT_EQ(aguardar(servicos::db().getConversation(c->id))->title, u"Meu título");
}

// puxarUma() receives the revision an event announced and decides whether a fetch is worthwhile.
// The steps share one conversation, so each depends on the revision the previous one stored, and
// the number of GET requests shows whether the server was contacted.
TEST_F(EspelhoTeste, AnEventPullsOnlyWhatIsNewerAndNotStreaming) {
    const ZuSync cliente(conta.base(), u"k"_qs);
    const QString caminho = u"/v1/zu/conversations/s1"_qs;
    conta.por(remota(u"s1"_qs, 3, 1'699'999'000));
    aguardar(espelho->puxarUma(*host.perfil, cliente, u"s1"_qs, 3));
    const auto c = aguardar(servicos::db().byRemoteId(u"s1"_qs));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->revision, 3);
    EXPECT_EQ(host.refreshes, 1);

    // Already at that revision: nothing fetched.
    aguardar(espelho->puxarUma(*host.perfil, cliente, u"s1"_qs, 3));
    // The count covers the whole case, so it staying at 1 means the second call made no request.
    EXPECT_EQ(conta.pedidos("GET", caminho), 1);

    // The open conversation streaming its answer: nothing fetched.
    host.aberta = c;
    // The announced revision 4 is above the stored 3, so the revision check would let it through;
    // the running answer is what holds the pull back.
    host.gerando = true;
    aguardar(espelho->puxarUma(*host.perfil, cliente, u"s1"_qs, 4));
    EXPECT_EQ(conta.pedidos("GET", caminho), 1);

    // Open and idle: applied, then the open conversation is reloaded.
    host.gerando = false;
    conta.conversa(u"s1"_qs)["revision"] = 4;
    aguardar(espelho->puxarUma(*host.perfil, cliente, u"s1"_qs, 4));
    EXPECT_EQ(host.reaberturas, QStringList{c->id});

    // Gone on the server: recorded as missing, nothing thrown.
    aguardar(espelho->puxarUma(*host.perfil, cliente, u"sumiu"_qs, 0));
    EXPECT_TRUE(espelho->remotaAusenteNoServidor(u"sumiu"_qs));
}

// A server copy that carries a client_id is stored under that local id. The same id is the key
// into the host's legados, which can veto the copy before anything is written.
TEST_F(EspelhoTeste, CompanionConversationsKeepTheirIdAndReports) {
    const QString id = u"sinapse-lia"_qs;
    Json r = remota(u"s-lia"_qs, 2, 1'699'999'000, id);
    // Merged at revision 2 already: skipped.
    host.legados.insert(id, 2);
    aguardar(espelho->aplicarConversaDaConta(*host.perfil, lida(r)));
    EXPECT_FALSE(aguardar(servicos::db().getConversation(id)));

    host.legados.clear();
    aguardar(espelho->aplicarConversaDaConta(*host.perfil, lida(r)));
    const auto c = aguardar(servicos::db().getConversation(id));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->origem, u"sinapse");
    EXPECT_EQ(host.chegadas, QStringList{id});

    // A report only this device has stays when a newer copy arrives.
    mensagem(id, u"sinapse-relatorio-1"_qs, u"assistant"_qs, u"Relatório da manhã"_qs, 1'699'999'500'000);
    // The copy has to be newer than the stored revision 2, or it would be skipped and the report
    // would survive without being tested.
    r["revision"] = 3;
    aguardar(espelho->aplicarConversaDaConta(*host.perfil, lida(r)));
    const QList<Message> ms = aguardar(servicos::db().listMessages(id));
    ASSERT_EQ(ms.size(), 3);
    EXPECT_EQ(ms.last().id, u"sinapse-relatorio-1");
}

// The server copy knows two messages, while the device also holds an approved plan and the reply
// to it. Both must outlive the rebuild and stay in order after the server's messages.
TEST_F(EspelhoTeste, UnansweredApprovedPlansStayWithWhatFollowedThem) {
    const Conversation c = local(u"local-1"_qs, u"s1"_qs);
    // A server message is kept locally as the conversation's remote id, a colon and the message's
    // own id: "u1" of "s1" becomes "s1:u1". Using that form here makes the copy land on these rows
    // instead of beside them.
    mensagem(c.id, u"s1:u1"_qs, u"user"_qs, u"Como faço um bolo de cenoura?"_qs, 1);
    mensagem(c.id, u"s1:a1"_qs, u"assistant"_qs, u"Misture tudo."_qs, 2);
    // What marks this message as an approved plan is the plano_aprovado metadata part; its text
    // alone would look like an ordinary prompt.
    Message plano(
        u"p1"_qs, c.id, u"user"_qs,
        {ContentPart::text(u"execute"_qs), ContentPart::metadado(u"o plano"_qs, u"plano_aprovado"_qs)},
        1'700'000'100'000, 1'700'000'100'000);
    aguardar(servicos::db().upsertMessage(plano));
    mensagem(c.id, u"p2"_qs, u"assistant"_qs, u"executando"_qs, 1'700'000'200'000);
    aguardar(espelho->aplicarConversaDaConta(*host.perfil, lida(remota(u"s1"_qs, 2, 1'699'999'000, c.id))));
    QStringList ids;
    for (const Message& m : aguardar(servicos::db().listMessages(c.id)))
        ids.append(m.id);
    EXPECT_EQ(ids, (QStringList{u"s1:u1"_qs, u"s1:a1"_qs, u"p1"_qs, u"p2"_qs}));
}

// One answer mixes text, a document, a video, images and a deleted item, to show how parts are
// ordered, which are dropped and when a file is downloaded.
TEST_F(EspelhoTeste, RebuildingKeepsFilesOnDiskAndOrdersByServerPosition) {
    const QString idDoArquivo = u"0123456789abcdef0123456789abcdef"_qs;
    // The bytes are not a real PDF despite the name and type given below, so reading the
    // document's text has to fail. Their length, 14, agrees with the declared size.
    conta.guardarArquivo(idDoArquivo, QByteArray("%PDF-nao-e-pdf"));
    Json r = remota(u"s1"_qs, 2, 1'699'999'000);
    Json& ms = r["messages"];
    ms[0]["created_at"] = 0;
    ms[1]["created_at"] = 0;
    // The marker stands on a line of its own with trailing spaces. The whole line must go, leaving
    // no blank line between the two sentences.
    ms[1]["content"] = "Veja a foto:\n[imagem]  \nE o documento.";
    // The second image points to an outside address, and the saved message is expected to have no
    // part for it.
    ms[1]["images"] = Json::array({{{"url", json::utf8(kPng1x1)}, {"index", 3}, {"sensitive", true}},
                                   {{"url", "https://exemplo.com/x.png"}, {"index", 4}}});
    ms[1]["files"] =
        Json::array({{{"id", json::utf8(idDoArquivo)},
                      {"name", "relatorio.pdf"},
                      {"mime", "application/pdf"},
                      {"size", 14},
                      {"index", 1}},
                     {{"id", "ffffffffffffffffffffffffffffffff"},
                      {"name", "video.mp4"},
                      {"index", 2},
                      {"video", {{"id", "abcdefabcdefabcdefabcdefabcdef01"}, {"duracao", 4.5}}}}});
    ms[1]["deleted_media"] = Json::array({5});
    // A message with nothing but spaces and no media is not stored, which is why two messages are
    // expected below and not three.
    ms.push_back({{"id", "vazia"}, {"role", "user"}, {"content", "   "}});
    conta.por(r);

    aguardar(espelho->sincronizar());
    const auto c = aguardar(servicos::db().byRemoteId(u"s1"_qs));
    ASSERT_TRUE(c);
    const QList<Message> salvas = aguardar(servicos::db().listMessages(c->id));
    ASSERT_EQ(salvas.size(), 2);
    // Server messages without a time keep their order after the conversation's creation.
    EXPECT_EQ(salvas[0].createdAt, (1'699'999'000 - 100) * 1000LL + 0);
    // The creation time is 1'699'998'900 seconds, so the messages get 1'699'998'900'000 and
    // 1'699'998'900'001 ms. The added position keeps them apart when sorted by time.
    EXPECT_EQ(salvas[1].createdAt, (1'699'999'000 - 100) * 1000LL + 1);
    const Message& a = salvas[1];
    EXPECT_EQ(a.text(), u"Veja a foto:\nE o documento.");
    QStringList tipos;
    for (const ContentPart& p : a.parts)
        tipos.append(p.type());
    // Text comes first, then the media by index: document 1, video 2, image 3, deleted item 5. The
    // JSON lists images before files, so its own order would give a different result.
    EXPECT_EQ(tipos,
              (QStringList{u"text"_qs, u"doc"_qs, u"video_gerado"_qs, u"image"_qs, u"media_deleted"_qs}));
    const ContentPart& documento = a.parts[1];
    EXPECT_TRUE(documento.naNuvem());
    EXPECT_TRUE(QFile::exists(documento.path().value_or(QString())));
    EXPECT_TRUE(documento.path()->endsWith(idDoArquivo + u".pdf"));
    // A document whose text cannot be read is still kept, with its file on disk and the reason
    // recorded in the part.
    EXPECT_EQ(documento.motivo(), u"não consegui abrir o miolo do arquivo");
    EXPECT_TRUE(a.parts[3].sensitive());
    EXPECT_EQ(a.parts[3].remoteIndex(), 3);

    // Applied again: the file on disk is reused, nothing is downloaded twice.
    const QString baixar = u"/v1/zu/library/files/"_qs + idDoArquivo;
    EXPECT_EQ(conta.pedidos("GET", baixar), 1);
    // Without a higher revision the second application would stop early and the unchanged download
    // count would say nothing about reusing the file.
    conta.conversa(u"s1"_qs)["revision"] = 3;
    aguardar(espelho->aplicarConversaDaConta(*host.perfil, aguardar(ZuSync(conta.base(), {}).get(u"s1"_qs))));
    EXPECT_EQ(conta.pedidos("GET", baixar), 1);
}

// The local message holds parts the server copy does not mention, and the local answer holds
// figures absent from the copy. Merging must add the server's text without losing either.
TEST_F(EspelhoTeste, LocalOnlyPartsAndMetadataSurviveTheServerCopy) {
    const QString pasta = casa_lumora::pastaLocalDaBiblioteca(u"imagens"_qs);
    const QString foto = QDir(pasta).filePath(u"ainda-local.jpg"_qs);
    QFile f(foto);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("jpeg");
    f.close();
    const Conversation c = local(u"local-1"_qs, u"s1"_qs);
    // The id already has the stored form of server message "u1", so the copy updates this message
    // and its local parts are at stake.
    Message pergunta(u"s1:u1"_qs, c.id, u"user"_qs,
                     {ContentPart::text(u"Como faço um bolo de cenoura?"_qs),
                      ContentPart::image(u"image/jpeg"_qs, foto),
                      ContentPart::metadado(u"@receitas"_qs, u"mencao"_qs)},
                     1, 1);
    aguardar(servicos::db().upsertMessage(pergunta));
    Message resposta(u"s1:a1"_qs, c.id, u"assistant"_qs, {ContentPart::text(u"Misture"_qs)}, 2, 2);
    // remota() sends neither reasoning nor a token count, so finding them after the merge proves
    // they came from the earlier row.
    resposta.reasoning = u"pensei"_qs;
    resposta.tokensOut = 42;
    aguardar(servicos::db().upsertMessage(resposta));

    aguardar(espelho->aplicarConversaDaConta(*host.perfil, lida(remota(u"s1"_qs, 5, 1'699'999'000, c.id))));
    const QList<Message> ms = aguardar(servicos::db().listMessages(c.id));
    ASSERT_EQ(ms.size(), 2);
    QStringList tipos;
    for (const ContentPart& p : ms[0].parts)
        tipos.append(p.type());
    EXPECT_EQ(tipos, (QStringList{u"text"_qs, u"image"_qs, u"mencao"_qs}));
    EXPECT_EQ(ms[0].parts[1].path(), foto);
    EXPECT_EQ(ms[1].reasoning, u"pensei");
    EXPECT_EQ(ms[1].tokensOut, 42);
}

// The server's copy brings the content; what this device set for the conversation stays.
TEST_F(EspelhoTeste, TheDevicesSettingsOfAConversationSurviveTheServerCopy) {
    Conversation c = local(u"local-1"_qs, u"s1"_qs);
    c.systemPrompt = u"seja breve"_qs;
    c.temperature = 0.3;
    c.thinking = u"high"_qs;
    c.web = true;
    c.webMode = u"on"_qs;
    c.vision = false;
    c.tituladaPorIa = true;
    c.pinned = true;
    aguardar(servicos::db().upsertConversation(c));

    aguardar(espelho->aplicarConversaDaConta(*host.perfil, lida(remota(u"s1"_qs, 5, 1'699'999'000, c.id))));
    const std::optional<Conversation> n = aguardar(servicos::db().getConversation(c.id));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->title, u"Bolo s1"_qs);
    EXPECT_EQ(n->revision, 5);
    // The server copy names "zu-servidor" as its model. Title and revision follow the server,
    // while the model and the settings checked from here on stay as the device had them.
    EXPECT_EQ(n->model, u"modelo-local"_qs);
    EXPECT_EQ(n->systemPrompt, u"seja breve"_qs);
    EXPECT_EQ(n->temperature, 0.3);
    EXPECT_EQ(n->thinking, u"high"_qs);
    EXPECT_TRUE(n->web);
    EXPECT_EQ(n->webMode, u"on"_qs);
    EXPECT_FALSE(n->vision);
    EXPECT_TRUE(n->tituladaPorIa);
    EXPECT_TRUE(n->pinned);
    EXPECT_TRUE(n->sincroniza);
}

TEST_F(EspelhoTeste, RecoveringAFailedAnswerMatchesTheSamePromptAndKeepsOtherParts) {
    const QString pasta = casa_lumora::pastaLocalDaBiblioteca(u"imagens"_qs);
    const Conversation c = local(u"local-1"_qs, u"s1"_qs);
    mensagem(c.id, u"u1"_qs, u"user"_qs, u"Como faço um bolo de cenoura?"_qs, 1);
    // The failed answer holds a fragment, "Mis", shorter than the server's "Misture tudo.", and an
    // image that the server copy lacks.
    Message falha(u"a1"_qs, c.id, u"assistant"_qs,
                  {ContentPart::text(u"Mis"_qs),
                   ContentPart::image(u"image/png"_qs, QDir(pasta).filePath(u"g.png"_qs))},
                  2, 2);
    falha.status = QString::fromLatin1(models::statusFalhou);
    falha.error = u"caiu"_qs;
    aguardar(servicos::db().upsertMessage(falha));
    // recuperarDoServidor() takes no id: it works on what the host reports as open, so both the
    // conversation and its messages must be set before the call.
    host.aberta = c;
    host.abertas = aguardar(servicos::db().listMessages(c.id));
    conta.por(remota(u"s1"_qs, 2, 1'699'999'000, c.id));

    EXPECT_TRUE(aguardar(espelho->recuperarDoServidor()));
    const Message salva = aguardar(servicos::db().listMessages(c.id)).last();
    EXPECT_EQ(salva.status, u"completed");
    EXPECT_FALSE(salva.error);
    ASSERT_EQ(salva.parts.size(), 2);
    EXPECT_EQ(salva.text(), u"Misture tudo.");
    EXPECT_EQ(salva.parts[1].type(), u"image");
    // The open list is a separate copy of the rows, so the recovered answer has to reach it as
    // well as the database.
    EXPECT_EQ(host.abertas.last().text(), u"Misture tudo.");
    EXPECT_TRUE(escreveu(u"resposta recuperada do servidor"_qs));
}

// Recovery must refuse when the server's last prompt differs from the local one, when its text is
// no longer than the local text, and when the conversation is gone. The steps change the same
// server conversation in turn.
TEST_F(EspelhoTeste, RecoveryNeverTakesThePreviousTurnsAnswerOrAShorterText) {
    const Conversation c = local(u"local-1"_qs, u"s1"_qs);
    mensagem(c.id, u"u1"_qs, u"user"_qs, u"Como faço um bolo de cenoura?"_qs, 1);
    mensagem(c.id, u"a1"_qs, u"assistant"_qs, u"Misture tudo."_qs, 2);
    mensagem(c.id, u"u2"_qs, u"user"_qs, u"E a cobertura?"_qs, 3);
    Message falha(u"a2"_qs, c.id, u"assistant"_qs, {ContentPart::text(u"Der"_qs)}, 4, 4);
    falha.status = QString::fromLatin1(models::statusFalhou);
    aguardar(servicos::db().upsertMessage(falha));
    host.aberta = c;
    host.abertas = aguardar(servicos::db().listMessages(c.id));
    // The server never got the second turn: its last answer is the first one's.
    conta.por(remota(u"s1"_qs, 2, 1'699'999'000, c.id));
    EXPECT_FALSE(aguardar(espelho->recuperarDoServidor()));
    EXPECT_EQ(aguardar(servicos::db().listMessages(c.id)).last().status, u"failed");

    // Same prompt, but the server's text is not longer than what is here.
    conta.conversa(u"s1"_qs)["messages"].push_back(
        {{"id", "u2"}, {"role", "user"}, {"content", "E a cobertura?"}});
    // The prompts now match, but "Der" equals the local text in length, so there is nothing to
    // gain from replacing it.
    conta.conversa(u"s1"_qs)["messages"].push_back({{"id", "a2"}, {"role", "assistant"}, {"content", "Der"}});
    EXPECT_FALSE(aguardar(espelho->recuperarDoServidor()));

    // Gone on the server: recorded as missing, not recovered.
    conta.apagar(u"s1"_qs, 1);
    EXPECT_FALSE(aguardar(espelho->recuperarDoServidor()));
    EXPECT_TRUE(espelho->remotaAusenteNoServidor(u"s1"_qs));
    EXPECT_TRUE(escreveu(u"não consegui recuperar do servidor: "_qs));

    // A queued prompt, or a live stream, leaves the answer alone.
    host.comFila.insert(c.id);
    EXPECT_FALSE(aguardar(espelho->recuperarDoServidor()));
}

TEST_F(EspelhoTeste, SwitchingAConversationInOrOutOfTheMirror) {
    const Conversation c = local(u"local-1"_qs, u"s1"_qs);
    host.aberta = c;
    aguardar(espelho->alternarSincronia(c.id));
    auto linha = aguardar(servicos::db().getConversation(c.id));
    EXPECT_FALSE(linha->sincroniza);
    // Leaving the mirror keeps the link to the server conversation; coming back is what clears it
    // and returns the row to the "local" state.
    EXPECT_EQ(linha->remoteId, u"s1");
    aguardar(espelho->alternarSincronia(c.id));
    linha = aguardar(servicos::db().getConversation(c.id));
    EXPECT_TRUE(linha->sincroniza);
    EXPECT_FALSE(linha->remoteId);
    EXPECT_EQ(linha->syncState, u"local");
    // host.aberta is a copy, so it would still carry "s1" if the mirror had changed the database
    // row alone.
    EXPECT_FALSE(host.aberta->remoteId);
}
