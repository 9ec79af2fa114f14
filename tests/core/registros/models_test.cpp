#include "core/registros/models.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString comoJson(const Linha& l) {
    return json::texto(l.toJson());
}

// A row as it arrives from the other process: through its JSON line.
Linha pelaLinhaJson(const Linha& l) {
    return Linha::fromJson(json::ler(comoJson(l)));
}

Linha linhaDeMensagem(std::initializer_list<Linha::Coluna> extras) {
    Linha l{{u"id"_s, u"m1"_s}, {u"conversation_id"_s, u"c1"_s}};
    for (const auto& [nome, valor] : extras)
        l.definir(nome, valor);
    return l;
}

Message mensagem(QList<ContentPart> partes) {
    return Message(u"m1"_s, u"c1"_s, u"assistant"_s, std::move(partes), 1000, 2000);
}

QStringList tipos(const QList<ContentPart>& partes) {
    QStringList r;
    for (const ContentPart& p : partes)
        r << p.type();
    return r;
}

} // namespace

// ---------------------------------------------------------------------------
// Conversation

TEST(Conversation, NewRecordWritesAllColumnsInOrderWithDefaults) {
    const Conversation c(u"c1"_s, u"Nova conversa"_s, u"openai"_s, u"gpt"_s, 10, 20, u"dono"_s);
    EXPECT_EQ(
        comoJson(c.toRow()),
        uR"({"id":"c1","remote_id":null,"title":"Nova conversa","provider_id":"openai","model":"gpt","system_prompt":"","temperature":null,"revision":0,"pinned":0,"sync_state":"local","titulada_ia":0,"thinking":"auto","web":0,"web_mode":"auto","vision":1,"zu":0,"codigo":0,"projeto":"","conta":"dono","sincroniza":1,"segundo_plano":0,"origem":"","origem_remota":"","conversa_pai_id":"","estado_segundo_plano":"","created_at":10,"updated_at":20})"_s);
    EXPECT_EQ(c.toRow().tamanho(), 27);
}

TEST(Conversation, EveryFieldSurvivesTheRowAndTheJsonLine) {
    Conversation c(u"c2"_s, u"Título"_s, u"p"_s, u"m"_s, 1'700'000'000'123, 1'700'000'000'456, u""_s);
    c.remoteId = u"r2"_s;
    c.systemPrompt = u"seja breve"_s;
    c.temperature = 1.0;
    c.revision = 7;
    c.pinned = true;
    c.syncState = u"synced"_s;
    c.tituladaPorIa = true;
    c.thinking = u"high"_s;
    c.web = true;
    c.webMode = u"on"_s;
    c.vision = false;
    c.zu = true;
    c.codigo = true;
    c.projeto = u"app"_s;
    c.sincroniza = false;
    c.segundoPlano = true;
    c.origem = u"sinapse"_s;
    c.origemRemota = u"web"_s;
    c.conversaPaiId = u"c1"_s;
    c.estadoSegundoPlano = u"pausada"_s;

    const Linha linha = c.toRow();
    const Linha volta = Conversation::fromRow(pelaLinhaJson(linha)).toRow();
    EXPECT_EQ(comoJson(volta), comoJson(linha));
    EXPECT_EQ(volta, linha);
    // A whole-number temperature stays a real on the way.
    EXPECT_EQ(volta.valor(u"temperature").typeId(), QMetaType::Double);
}

TEST(Conversation, ReadsMissingAndNullColumnsAsDefaults) {
    const Conversation c = Conversation::fromRow(Linha{{u"id"_s, u"c3"_s},
                                                       {u"vision"_s, QVariant()},
                                                       {u"sincroniza"_s, QVariant()},
                                                       {u"pinned"_s, 2},
                                                       {u"temperature"_s, 1},
                                                       {u"web_mode"_s, 1},
                                                       {u"thinking"_s, QVariant()}});
    EXPECT_TRUE(c.vision);
    EXPECT_TRUE(c.sincroniza);
    EXPECT_FALSE(c.pinned);
    EXPECT_EQ(c.temperature, 1.0);
    EXPECT_EQ(c.webMode, u"1"_s);
    EXPECT_EQ(c.thinking, u"auto"_s);
    EXPECT_EQ(c.syncState, u"local"_s);
    EXPECT_EQ(c.remoteId, std::nullopt);
    EXPECT_EQ(c.title, u""_s);
    EXPECT_EQ(c.createdAt, 0);
    EXPECT_EQ(Conversation::fromRow(Linha{{u"id"_s, u"c"_s}, {u"web_mode"_s, QVariant()}}).webMode,
              u"auto"_s);
}

TEST(Conversation, RowWithoutTextIdIsRejected) {
    EXPECT_THROW(Conversation::fromRow(Linha{{u"title"_s, u"t"_s}}), json::ErroDeFormato);
    EXPECT_THROW(Conversation::fromRow(Linha{{u"id"_s, QVariant()}}), json::ErroDeFormato);
    EXPECT_THROW(Conversation::fromRow(Linha{{u"id"_s, 5}}), json::ErroDeFormato);
}

// ---------------------------------------------------------------------------
// Message: row form

TEST(Message, TextPartStoresExactJsonAndEmptyListsStoreNull) {
    const Linha l = mensagem({ContentPart::text(u"olá"_s)}).toRow();
    EXPECT_EQ(l.valor(u"content_json"), QVariant(uR"([{"type":"text","text":"olá","storage":"local"}])"_s));
    EXPECT_EQ(
        comoJson(l),
        uR"({"id":"m1","conversation_id":"c1","parent_id":null,"role":"assistant","content_json":"[{\"type\":\"text\",\"text\":\"olá\",\"storage\":\"local\"}]","reasoning":"","status":"completed","model":"","error":null,"tokens_in":null,"tokens_out":null,"sources_json":null,"acoes_json":null,"execucao_json":null,"compacted":0,"duracao_ms":null,"created_at":1000,"updated_at":2000,"sync_state":"local"})"_s);

    const Message volta = Message::fromRow(l);
    EXPECT_TRUE(volta.sources.isEmpty());
    EXPECT_TRUE(volta.acoes.isEmpty());
    EXPECT_FALSE(volta.execucao);
    EXPECT_EQ(mensagem({}).toRow().valor(u"content_json"), QVariant(u"[]"_s));
}

TEST(Message, ContentColumnThatIsNotAPartListReadsAsOneTextPart) {
    struct Caso {
        QVariant coluna;
        QStringList textos; // one entry per part; empty for no parts
    };
    const Caso casos[] = {
        {QVariant(), {}},
        {u"[]"_s, {}},
        {u"olá"_s, {u"olá"_s}},
        {u"[1]"_s, {u"[1]"_s}},
        {uR"({"type":"text","text":"x"})"_s, {uR"({"type":"text","text":"x"})"_s}},
        {uR"([{"type":"text","text":"a"},"b"])"_s, {uR"([{"type":"text","text":"a"},"b"])"_s}},
        // A part whose number field holds text makes the whole column plain text.
        {uR"([{"type":"image","remote_index":"1"}])"_s, {uR"([{"type":"image","remote_index":"1"}])"_s}},
        {u""_s, {u""_s}},
        {uR"([{"type":"text","text":"a"},{"type":"text","text":"b"}])"_s, {u"a"_s, u"b"_s}},
    };
    for (const Caso& c : casos) {
        const Message m = Message::fromRow(linhaDeMensagem({{u"content_json"_s, c.coluna}}));
        QStringList textos;
        for (const ContentPart& p : m.parts) {
            EXPECT_EQ(p.type(), u"text"_s);
            EXPECT_EQ(p.storage(), u"local"_s);
            textos << p.text().value_or(u"<none>"_s);
        }
        EXPECT_EQ(textos, c.textos) << c.coluna.toString().toStdString();
    }
}

TEST(Message, EveryStoredFieldSurvivesTheRowAndTheJsonLine) {
    Message m(u"m2"_s, u"c1"_s, u"assistant"_s,
              {ContentPart::text(u"Resposta com \"aspas\" e\nlinhas"_s),
               ContentPart::image(u"image/png"_s, u"/i.png"_s,
                                  {.cloudId = u"k"_s, .remoteIndex = 0, .storage = u"cloud"_s}),
               ContentPart::fromJson(
                   lerJson(R"({"type":"doc","path":"/d.pdf","nome":"d.pdf","tamanho":10,"lido":true})")),
               ContentPart::metadado(u"passo 1"_s, u"plano"_s),
               ContentPart::metadado(QString(), u"uso_contexto"_s, 900),
               ContentPart::responseFeedback(u"down"_s, u"errou"_s)},
              5, 6);
    m.parentId = u"m1"_s;
    m.reasoning = u"pensei"_s;
    m.status = u"failed"_s;
    m.model = u"gpt"_s;
    m.error = u"resposta_vazia: nada"_s;
    m.tokensIn = 100;
    m.tokensOut = 20;
    m.sources = {WebSource{u"T"_s, u"https://t"_s, u"s"_s, u"Site"_s, {}, u"2024"_s}, WebSource{}};
    AcaoDaIa::Campos acao;
    acao.id = u"call"_s;
    acao.ferramenta = u"editar_arquivo"_s;
    acao.rotulo = u"Editou a.txt"_s;
    acao.ok = false;
    acao.saida = AcaoDaIa::cortar(u"erro"_s);
    acao.aposTexto = 3;
    MidiaDaAcao foto;
    foto.fonte = u"/f.png"_s;
    foto.sensivel = true;
    acao.midias = {foto};
    m.acoes = {AcaoDaIa(acao), AcaoDaIa::fromJson(lerJson(R"({"ferramenta":"ler_arquivo","rotulo":"Leu"})"))};
    m.execucao = ExecucaoDaTarefa::fromJson(uR"({"pedido":"x","etapa":"concluida"})"_s);
    m.compacted = true;
    m.duracaoMs = 1234;
    m.syncState = u"synced"_s;
    m.geracaoAoVivo = lerJson(R"({"kind":"video","state":"queued"})");

    const Linha linha = m.toRow();
    EXPECT_EQ(linha.tamanho(), 19);
    const Message volta = Message::fromRow(pelaLinhaJson(linha));
    EXPECT_EQ(comoJson(volta.toRow()), comoJson(linha));
    EXPECT_FALSE(volta.geracaoAoVivo);
    EXPECT_EQ(tipos(volta.parts), (QStringList{u"text"_s, u"image"_s, u"doc"_s, u"plano"_s, u"uso_contexto"_s,
                                               u"response_feedback"_s}));
    EXPECT_EQ(volta.sources, m.sources);
    EXPECT_EQ(volta.acoes[0].midias(), QList<MidiaDaAcao>{foto});
    // The record is stored in its own written form.
    EXPECT_EQ(linha.valor(u"execucao_json"),
              QVariant(uR"({"etapa":"concluida","pedido":"x","criterios":[],"evidencias":[],"pendencias":[],)"
                       uR"("exige_acao":true,"exige_alteracao":false,"exige_verificacao":false,"atualizada_em":0})"_s));
    EXPECT_EQ(
        linha.valor(u"acoes_json").toString(),
        uR"([{"id":"call","ferramenta":"editar_arquivo","rotulo":"Editou a.txt","ok":false,"saida":"erro","apos_texto":3,"midias":[{"fonte":"/f.png","miniatura":"","mime":"image/jpeg","nome":"","origem":"","sensivel":true}]},{"ferramenta":"ler_arquivo","rotulo":"Leu","ok":true}])"_s);
    EXPECT_EQ(
        linha.valor(u"sources_json").toString(),
        uR"([{"title":"T","link":"https://t","snippet":"s","site_name":"Site","published_at":"2024"},{"title":"","link":"","snippet":""}])"_s);
}

TEST(Message, MediaThatCannotBeStoredAreLeftOutOfTheRow) {
    Message m = mensagem({ContentPart::text(u"x"_s)});
    AcaoDaIa::Campos c;
    c.ferramenta = u"capturar_tela"_s;
    c.rotulo = u"Capturou"_s;
    MidiaDaAcao inline_;
    inline_.fonte = u"data:image/png;base64,AAAA"_s;
    MidiaDaAcao efemera;
    efemera.fonte = u"/tmp/t.png"_s;
    efemera.efemera = true;
    c.midias = {inline_, efemera};
    m.acoes = {AcaoDaIa(c)};
    const Message volta = Message::fromRow(m.toRow());
    ASSERT_EQ(volta.acoes.size(), 1);
    EXPECT_TRUE(volta.acoes[0].midias().isEmpty());
}

TEST(Message, UnreadableSourcesActionsAndExecutionBecomeEmpty) {
    for (const QVariant& v : {QVariant(u""_s), QVariant(u"nada"_s), QVariant(u"{}"_s), QVariant(u"[1]"_s),
                              QVariant(uR"([{"title":"a"},2])"_s), QVariant(7)}) {
        const Message m = Message::fromRow(linhaDeMensagem({{u"sources_json"_s, v}, {u"acoes_json"_s, v}}));
        EXPECT_TRUE(m.sources.isEmpty()) << v.toString().toStdString();
        EXPECT_TRUE(m.acoes.isEmpty()) << v.toString().toStdString();
    }
    // One action with a wrong field type drops the whole list.
    const Message acaoRuim = Message::fromRow(
        linhaDeMensagem({{u"acoes_json"_s, uR"([{"ferramenta":"a","rotulo":"b"},{"apos_texto":"3"}])"_s}}));
    EXPECT_TRUE(acaoRuim.acoes.isEmpty());

    for (const QVariant& v : {QVariant(), QVariant(u"  "_s), QVariant(u"{x"_s), QVariant(u"[]"_s)})
        EXPECT_FALSE(Message::fromRow(linhaDeMensagem({{u"execucao_json"_s, v}})).execucao)
            << v.toString().toStdString();
}

TEST(Message, ReaderSpreadsMediaProtectionAcrossActions) {
    const Message m = Message::fromRow(linhaDeMensagem(
        {{u"acoes_json"_s, uR"([{"ferramenta":"a","rotulo":"a","midias":[{"fonte":"x","sensivel":true}]},)"
                           uR"({"ferramenta":"b","rotulo":"b","midias":[{"fonte":"y","miniatura":"x"}]},)"
                           uR"({"ferramenta":"c","rotulo":"c","midias":[{"fonte":"y"}]}])"_s}}));
    ASSERT_EQ(m.acoes.size(), 3);
    EXPECT_TRUE(m.acoes[1].midias()[0].sensivel);
    EXPECT_TRUE(m.acoes[2].midias()[0].sensivel);
}

TEST(Message, ReaderDefaultsAndRejectedRows) {
    const Message m = Message::fromRow(linhaDeMensagem({{u"duracao_ms"_s, 12.9}}));
    EXPECT_EQ(m.role, u"user"_s);
    EXPECT_EQ(m.status, u"completed"_s);
    EXPECT_EQ(m.syncState, u"local"_s);
    EXPECT_EQ(m.reasoning, u""_s);
    EXPECT_EQ(m.duracaoMs, 12);
    EXPECT_EQ(m.parentId, std::nullopt);
    EXPECT_EQ(m.error, std::nullopt);
    EXPECT_EQ(m.tokensIn, std::nullopt);
    EXPECT_FALSE(m.compacted);
    EXPECT_EQ(m.createdAt, 0);
    EXPECT_TRUE(m.parts.isEmpty());

    EXPECT_THROW(Message::fromRow(Linha{{u"id"_s, u"m"_s}}), json::ErroDeFormato);
    EXPECT_THROW(Message::fromRow(Linha{{u"conversation_id"_s, u"c"_s}}), json::ErroDeFormato);
    EXPECT_THROW(Message::fromRow(Linha{{u"id"_s, u"m"_s}, {u"conversation_id"_s, 3}}), json::ErroDeFormato);
}

TEST(Message, RowReusesTheCachedTextOfUnchangedParts) {
    Message m = mensagem({ContentPart::text(u"a"_s)});
    const ContentPart primeira = m.parts[0];
    const QString* cache = &primeira.jsonCodificado();
    m.parts.append(ContentPart::text(u"b"_s));
    EXPECT_EQ(
        m.toRow().valor(u"content_json").toString(),
        uR"([{"type":"text","text":"a","storage":"local"},{"type":"text","text":"b","storage":"local"}])"_s);
    EXPECT_EQ(&m.parts[0].jsonCodificado(), cache);
}

// ---------------------------------------------------------------------------
// Message: views over the parts

// One text part: its text trimmed, kept with the part, so a part put in its place (the next
// delta of a streamed answer) gives its own text, and asking again gives the same.
TEST(Message, ASingleTextPartGivesItsOwnTrimmedText) {
    ContentPart::Campos semTexto;
    semTexto.type = u"text"_s;
    const struct {
        const char* nome;
        ContentPart parte;
        QString texto;
    } casos[] = {
        {"nothing to trim", ContentPart::text(u"resposta"_s), u"resposta"_s},
        {"white space at both ends", ContentPart::text(u" \n resposta\n\n"_s), u"resposta"_s},
        {"only white space", ContentPart::text(u" \n\t"_s), QString()},
        {"no text at all", ContentPart(semTexto), QString()},
    };
    Message m = mensagem({ContentPart::text(u"antes  "_s)});
    EXPECT_EQ(m.text(), u"antes"_s);
    for (const auto& c : casos) {
        m.parts = {c.parte};
        EXPECT_EQ(m.text(), c.texto) << c.nome;
        EXPECT_EQ(m.text(), c.texto) << c.nome << ", asked again";
    }
}

TEST(Message, TextJoinsOnlyTextParts) {
    ContentPart::Campos semTexto;
    semTexto.type = u"text"_s;
    const Message m = mensagem({ContentPart::text(u"  A"_s), ContentPart::image(u"image/png"_s, u"/i.png"_s),
                                ContentPart::metadado(u"plano"_s, u"plano"_s), ContentPart(semTexto),
                                ContentPart::text(u"B \n"_s)});
    EXPECT_EQ(m.text(), u"A\n\nB"_s);
    EXPECT_EQ(mensagem({ContentPart::text(u"A"_s), ContentPart::image(u"image/png"_s, u"/i"_s),
                        ContentPart::text(u"B"_s)})
                  .text(),
              u"A\nB"_s);
    EXPECT_EQ(tipos(m.images()), QStringList{u"image"_s});
    EXPECT_TRUE(m.docs().isEmpty());
}

TEST(Message, OnlyQueuedIsInTheQueue) {
    Message m = mensagem({});
    for (const char* s : {"streaming", "completed", "failed", "blocked", "cancelled"}) {
        m.status = QString::fromLatin1(s);
        EXPECT_FALSE(m.naFila()) << s;
    }
    m.status = u"queued"_s;
    EXPECT_TRUE(m.naFila());
}

TEST(Message, TokensContexto) {
    auto uso = [](qint64 n) { return ContentPart::metadado(QString(), u"uso_contexto"_s, n); };
    Message m = mensagem({ContentPart::text(u"x"_s), uso(-1), uso(500), uso(700)});
    m.tokensIn = 42;
    EXPECT_EQ(m.tokensContexto(), 500);

    Message semUso = mensagem({ContentPart::text(u"x"_s)});
    semUso.tokensIn = 42;
    EXPECT_EQ(semUso.tokensContexto(), 42);
    semUso.acoes = {AcaoDaIa(AcaoDaIa::Campos{})};
    EXPECT_EQ(semUso.tokensContexto(), std::nullopt);
}

TEST(Message, RegistrarTokensContextoKeepsOnePartAtTheEnd) {
    auto uso = [](qint64 n) { return ContentPart::metadado(QString(), u"uso_contexto"_s, n); };
    Message m = mensagem({uso(10), ContentPart::text(u"a"_s), uso(20), ContentPart::text(u"b"_s)});
    m.registrarTokensContexto(300);
    EXPECT_EQ(tipos(m.parts), (QStringList{u"text"_s, u"text"_s, u"uso_contexto"_s}));
    EXPECT_EQ(m.parts.last().tamanho(), 300);
    EXPECT_EQ(m.tokensContexto(), 300);

    m.registrarTokensContexto(std::nullopt);
    EXPECT_EQ(tipos(m.parts), (QStringList{u"text"_s, u"text"_s}));
    m.registrarTokensContexto(-5);
    EXPECT_EQ(tipos(m.parts), (QStringList{u"text"_s, u"text"_s}));
}

TEST(Message, AuthorOfASharedChat) {
    Message m = mensagem({ContentPart::text(u"oi"_s)});
    EXPECT_FALSE(m.autor());
    m.definirAutor(lerJson(R"({"id":"u1","nome":"Ana","foto":null})"));
    m.definirAutor(lerJson(R"({"nome":"Bia","id":"u2"})"));
    EXPECT_EQ(tipos(m.parts), (QStringList{u"text"_s, u"autor"_s}));
    ASSERT_TRUE(m.autor());
    EXPECT_EQ(m.autor()->texto("nome"), u"Bia"_s);
    EXPECT_EQ(json::texto(m.autor()->mapa()), uR"({"nome":"Bia","id":"u2"})"_s);

    ContentPart::Campos vazio;
    vazio.type = u"autor"_s;
    EXPECT_EQ(json::texto(mensagem({ContentPart(vazio)}).autor()->mapa()), u"{}"_s);
    EXPECT_FALSE(mensagem({ContentPart::metadado(u"[1]"_s, u"autor"_s)}).autor());
}

TEST(Message, RatingOfAnAnswer) {
    auto nota = [](const QString& texto) { return ContentPart::metadado(texto, u"response_feedback"_s); };
    struct Caso {
        QList<ContentPart> partes;
        const char* avaliacao;
        const char* motivo;
    };
    const Caso casos[] = {
        {{}, "", ""},
        {{ContentPart::responseFeedback(u"down"_s, u"lento"_s)}, "down", "lento"},
        {{nota(uR"({"rating":"maybe"})"_s), nota(u"down"_s)}, "down", ""},
        {{nota(u" down"_s)}, "", ""},
        {{nota(u"{quebrado"_s), nota(u"up"_s)}, "up", ""},
        {{nota(uR"(  {"rating":"up","reason":5})"_s)}, "up", "5"},
        {{nota(uR"({"rating":1})"_s)}, "", ""},
    };
    for (const Caso& c : casos) {
        const Message m = mensagem(c.partes);
        EXPECT_EQ(m.avaliacaoResposta(), QString::fromUtf8(c.avaliacao));
        EXPECT_EQ(m.motivoAvaliacaoResposta(), QString::fromUtf8(c.motivo));
    }
    ContentPart::Campos semTexto;
    semTexto.type = u"response_feedback"_s;
    EXPECT_EQ(mensagem({ContentPart(semTexto)}).avaliacaoResposta(), u""_s);
}

// ---------------------------------------------------------------------------
// Memoria

TEST(Memoria, RowFormAndDefaults) {
    Memoria m(u"k1"_s);
    m.texto = u"Gosta de café"_s;
    m.origem = u"você escreveu"_s;
    m.automatica = false;
    m.createdAt = 1'700'000'000'000;
    m.updatedAt = 1'700'000'000'001;
    EXPECT_EQ(
        comoJson(m.toRow()),
        uR"({"id":"k1","texto":"Gosta de café","remote_id":null,"origem":"você escreveu","ativa":1,"automatica":0,"remote_revision":0,"sync_state":"local","conta":"","created_at":1700000000000,"updated_at":1700000000001})"_s);
    EXPECT_EQ(Memoria::fromRow(pelaLinhaJson(m.toRow())).toRow(), m.toRow());

    const Memoria lida =
        Memoria::fromRow(Linha{{u"id"_s, u"k2"_s}, {u"remote_revision"_s, 3.7}, {u"ativa"_s, 0}});
    EXPECT_EQ(lida.remoteRevision, 3);
    EXPECT_FALSE(lida.ativa);
    EXPECT_TRUE(lida.automatica);
    EXPECT_EQ(lida.syncState, u"local"_s);
    EXPECT_EQ(lida.texto, u""_s);
    EXPECT_EQ(lida.createdAt, 0);
    EXPECT_THROW(Memoria::fromRow(Linha{{u"texto"_s, u"x"_s}}), json::ErroDeFormato);
}

TEST(Memoria, TimesAreTakenAsStored) {
    // The row holds milliseconds; a small value is not reinterpreted as seconds.
    const Memoria m = Memoria::fromRow(Linha{{u"id"_s, u"k"_s}, {u"created_at"_s, 1'700'000'000}});
    EXPECT_EQ(m.createdAt, 1'700'000'000);
}

TEST(Memoria, Chave) {
    struct Caso {
        QString texto;
        QString chave;
    };
    const Caso casos[] = {
        {u"Olá,  Mundo!\nNovo"_s, u"olá mundonovo"_s},
        {u"  ÉRAMOS   Três\tCAFÉS  "_s, u"éramos trêscafés"_s},
        {u"Ação: pão, maçã & chá (100%)"_s, u"ação pão maçã chá 100"_s},
        {u"ñ ü è"_s, u""_s},
        {u""_s, u""_s},
    };
    for (const Caso& c : casos) {
        Memoria m(u"k"_s);
        m.texto = c.texto;
        EXPECT_EQ(m.chave(), c.chave) << c.texto.toStdString();
    }
}
