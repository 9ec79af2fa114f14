/*
 * Fixes the stored JSON of message parts, actions and web sources, key order included, and the
 * rules for protecting media. Small helpers write a value as text, or read stored JSON and write
 * it again, so one table row can cover reader and writer together. Parts and actions can be
 * compared as objects and not only by content: copies of a part share one object and its kept
 * encoding, and an action that needs no change must remain the same object. The last tests follow
 * the sensitive and ephemeral flags as they spread between media that share a source or thumbnail.
 */
#include "core/registros/models_partes.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QString escrito(const ContentPart& p) {
    return json::texto(p.toJson());
}
QString escrito(const AcaoDaIa& a) {
    return json::texto(a.toJson());
}

// A stored part read back and written again.
QString relido(const char* entrada) {
    // Comparing the rewritten text shows defaults filled in, fields dropped and values converted,
    // all in one string.
    return escrito(ContentPart::fromJson(lerJson(entrada)));
}

MidiaDaAcao midia(const QString& fonte, const QString& miniatura = {}, bool sensivel = false,
                  bool efemera = false) {
    MidiaDaAcao m;
    m.fonte = fonte;
    m.miniatura = miniatura;
    m.sensivel = sensivel;
    m.efemera = efemera;
    return m;
}

// The tool and label are fixed, so tests can check that they survive when the action is rebuilt
// with other media.
AcaoDaIa acaoCom(QList<MidiaDaAcao> midias) {
    AcaoDaIa::Campos c;
    c.ferramenta = u"gerar_imagem"_s;
    c.rotulo = u"Gerou"_s;
    c.midias = std::move(midias);
    return AcaoDaIa(std::move(c));
}

} // namespace

TEST(ContentPart, FactoriesWriteTheirKeysInOrder) {
    struct Caso {
        ContentPart parte;
        const char* esperado;
    };
    // A few results are derived. The video's id, the number 7, becomes the part's text "7", while
    // the whole information is kept as JSON text with the number intact. In feedback the reason is
    // trimmed, and one made only of blanks is left out. Ratings are matched by exact case, so
    // "DOWN" is not "down" and falls back to "up".
    const Caso casos[] = {
        {ContentPart::text(u"olá \"aspas\" \\ /"_s),
         R"({"type":"text","text":"olá \"aspas\" \\ /","storage":"local"})"},
        {ContentPart::image(u"image/png"_s, u"/f/a.png"_s),
         R"({"type":"image","path":"/f/a.png","mime":"image/png","storage":"local"})"},
        {ContentPart::image(u"image/png"_s, u"/f/a.png"_s,
                            {.cloudId = u"c1"_s,
                             .fonte = u"https://x/a.png"_s,
                             .nome = u"a.png"_s,
                             .remoteIndex = 2,
                             .sensitive = true,
                             .storage = u"cloud"_s}),
         R"({"type":"image","path":"/f/a.png","mime":"image/png","remote_index":2,"cloud_id":"c1","sensitive":true,"storage":"cloud","fonte":"https://x/a.png","nome":"a.png"})"},
        {ContentPart::metadado(u"# Plano"_s, u"plano"_s),
         R"({"type":"plano","text":"# Plano","storage":"local"})"},
        {ContentPart::metadado(QString(), u"uso_contexto"_s, 500),
         R"({"type":"uso_contexto","text":"","storage":"local","tamanho":500})"},
        {ContentPart::videoGerado(lerJson(R"({"prompt":"mar","id":7})"), {.path = u"/v.mp4"_s}),
         R"({"type":"video_gerado","text":"7","path":"/v.mp4","mime":"video/mp4","storage":"local","motivo":"{\"prompt\":\"mar\",\"id\":7}"})"},
        {ContentPart::responseFeedback(u"down"_s, u" lento "_s),
         R"({"type":"response_feedback","text":"{\"rating\":\"down\",\"reason\":\"lento\"}","storage":"local"})"},
        {ContentPart::responseFeedback(u"DOWN"_s, u"   "_s),
         R"({"type":"response_feedback","text":"{\"rating\":\"up\"}","storage":"local"})"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(escrito(c.parte), QString::fromUtf8(c.esperado));
}

// Each row is a stored part and the text it turns into. The reader is lenient about what is
// missing or unknown, but it does not carry along fields that the kind has no use for.
TEST(ContentPart, ReaderAppliesEachKindsDefaults) {
    struct Caso {
        const char* entrada;
        const char* esperado;
    };
    // Fractions are cut: 3.9 gives 3 and 812.7 gives 812. Some stored values are overruled: a
    // remote file is always "remoto" even if it says "local", and a video/webm type is written as
    // video/mp4. For videos the part's text wins over the id in the information, so "velho"
    // becomes "v2"; without a text, the id supplies it, as with "v3". Unreadable information is
    // replaced by an object holding only the id. A replaced id keeps its place among the keys.
    const Caso casos[] = {
        // Images: storage follows the cloud id when missing; only true is sensitive; unused fields are
        // dropped.
        {R"({"type":"image","path":"/a.png","cloud_id":"c9"})",
         R"({"type":"image","path":"/a.png","mime":"image/jpeg","cloud_id":"c9","storage":"cloud"})"},
        {R"({"type":"image","path":"/a.png","sensitive":false,"text":"x","tamanho":3,"motivo":"m","lido":true})",
         R"({"type":"image","path":"/a.png","mime":"image/jpeg","storage":"local"})"},
        {R"({"type":"image","path":"/a.png","remote_index":3.9,"sensitive":"true","storage":"remoto"})",
         R"({"type":"image","path":"/a.png","mime":"image/jpeg","remote_index":3,"storage":"remoto"})"},
        // Documents always write lido; size 0 and name "documento" by default.
        // A document without a read flag keeps none (it reads as not read); one that says false keeps it.
        {R"({"type":"doc","path":"/r.pdf"})",
         R"({"type":"doc","path":"/r.pdf","mime":"application/octet-stream","storage":"local","nome":"documento","tamanho":0})"},
        {R"({"type":"doc","path":"/r.pdf","lido":false})",
         R"({"type":"doc","path":"/r.pdf","mime":"application/octet-stream","storage":"local","nome":"documento","tamanho":0,"lido":false})"},
        {R"({"type":"doc","path":"/r.pdf","nome":"r.pdf","tamanho":1024,"lido":true,"motivo":"ok","fonte":"x","cloud_id":"c"})",
         R"({"type":"doc","path":"/r.pdf","mime":"application/octet-stream","cloud_id":"c","storage":"cloud","nome":"r.pdf","tamanho":1024,"lido":true,"motivo":"ok"})"},
        // Unknown kinds and a missing kind become text with the same text.
        {R"({"type":"novidade","text":"oi","storage":"cloud","sensitive":true})",
         R"({"type":"text","text":"oi","storage":"local"})"},
        {R"({"text":12})", R"({"type":"text","text":"12","storage":"local"})"},
        {R"({"type":"text"})", R"({"type":"text","text":"","storage":"local"})"},
        {R"({"type":"mencao","text":"{\"tipo\":\"arquivo\"}"})",
         R"({"type":"mencao","text":"{\"tipo\":\"arquivo\"}","storage":"local"})"},
        {R"({"type":"plano_fila"})", R"({"type":"plano_fila","text":"","storage":"local"})"},
        {R"({"type":"media_deleted","remote_index":4,"text":"x"})",
         R"({"type":"media_deleted","remote_index":4,"storage":"local"})"},
        {R"({"type":"arquivo_remoto","text":"ref1","storage":"local"})",
         R"({"type":"arquivo_remoto","text":"ref1","storage":"remoto","nome":"arquivo","motivo":""})"},
        {R"({"type":"uso_contexto","tamanho":812.7,"text":"x"})",
         R"({"type":"uso_contexto","text":"","storage":"local","tamanho":812})"},
        // Ratings: a bare word is the rating; unreadable JSON reads as "up".
        {R"({"type":"response_feedback","text":"down"})",
         R"({"type":"response_feedback","text":"{\"rating\":\"down\"}","storage":"local"})"},
        {R"({"type":"response_feedback","text":" {rating"})",
         R"({"type":"response_feedback","text":"{\"rating\":\"up\"}","storage":"local"})"},
        {R"({"type":"response_feedback","text":"{\"reason\":\" caro \",\"rating\":\"down\"}"})",
         R"({"type":"response_feedback","text":"{\"rating\":\"down\",\"reason\":\"caro\"}","storage":"local"})"},
        {R"({"type":"response_feedback"})",
         R"({"type":"response_feedback","text":"{\"rating\":\"up\"}","storage":"local"})"},
        // Authors: the object re-encoded compactly; anything else an empty object.
        {R"({"type":"autor","text":"{ \"nome\" : \"Ana\", \"id\" : 1 }"})",
         R"({"type":"autor","text":"{\"nome\":\"Ana\",\"id\":1}","storage":"local"})"},
        {R"({"type":"autor","text":"[1]"})", R"({"type":"autor","text":"{}","storage":"local"})"},
        // Videos: the information is rebuilt with the part's text as its id.
        {R"({"type":"video_gerado","text":"v2","motivo":"{\"id\":\"velho\",\"dur\":5}","mime":"video/webm","sensitive":true})",
         R"({"type":"video_gerado","text":"v2","mime":"video/mp4","sensitive":true,"storage":"local","motivo":"{\"id\":\"v2\",\"dur\":5}"})"},
        {R"({"type":"video_gerado","motivo":"{\"dur\":5,\"id\":\"v3\"}"})",
         R"({"type":"video_gerado","text":"v3","mime":"video/mp4","storage":"local","motivo":"{\"dur\":5,\"id\":\"v3\"}"})"},
        {R"({"type":"video_gerado","text":"v4","motivo":"quebrado"})",
         R"({"type":"video_gerado","text":"v4","mime":"video/mp4","storage":"local","motivo":"{\"id\":\"v4\"}"})"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(relido(c.entrada), QString::fromUtf8(c.esperado)) << c.entrada;
}

TEST(ContentPart, ReaderFailsOnANumberFieldHoldingText) {
    // The leniency has a limit: text or a list in a number field throws, even when the text looks
    // like a number. The opposite direction is allowed, as a number in a text field becomes its
    // digits.
    for (const char* entrada :
         {R"({"type":"image","remote_index":"2"})", R"({"type":"doc","tamanho":"10"})",
          R"({"type":"uso_contexto","tamanho":"x"})", R"({"type":"media_deleted","remote_index":[]})"})
        EXPECT_THROW(ContentPart::fromJson(lerJson(entrada)), json::ErroDeFormato) << entrada;
}

TEST(ContentPart, EncodedTextIsComputedOnceAndSharedByCopies) {
    const ContentPart a = ContentPart::text(u"x"_s);
    const ContentPart copia = a;
    // The address is kept, not only the text, because equal texts would not show whether the
    // encoding was made twice. It stays valid here because both parts outlive the comparison.
    const QString* primeiro = &a.jsonCodificado();
    EXPECT_EQ(*primeiro, uR"({"type":"text","text":"x","storage":"local"})"_s);
    // The copy was made before anything was encoded, so the kept text must belong to the shared
    // object and not to each copy.
    EXPECT_EQ(&copia.jsonCodificado(), primeiro);
    EXPECT_TRUE(copia.mesmoObjeto(a));
    // Equal content built separately is another object.
    EXPECT_FALSE(ContentPart::text(u"x"_s).mesmoObjeto(a));
}

TEST(ContentPart, AnIdentityKnowsItsOwnObjectOnlyAndDoesNotKeepIt) {
    std::optional<ContentPart> parte = ContentPart::text(u"oi"_s);
    // This copy holds the object, so resetting the optional further down does not free it.
    const ContentPart copia = *parte;
    const ContentPart outra = ContentPart::text(u"oi"_s);
    const ContentPart::Identidade identidade = parte->identidade();
    EXPECT_TRUE(identidade.de(*parte));
    EXPECT_TRUE(identidade.de(copia));
    EXPECT_FALSE(identidade.de(outra)) << "the same fields in another object";
    // An identity taken from no part matches nothing.
    EXPECT_FALSE(ContentPart::Identidade().de(*parte));
    EXPECT_TRUE(identidade.viva());
    parte.reset();
    EXPECT_TRUE(identidade.viva()) << "a copy still holds it";
    // The identity still matches through the copy, although the part it was taken from is gone.
    EXPECT_TRUE(identidade.de(copia));
}

TEST(ContentPart, AnIdentityOfAFreedPartIsNoPartMadeAfterIt) {
    std::optional<ContentPart> parte = ContentPart::text(u"antes"_s);
    // No copy is made in this test, so the optional is the only holder.
    const ContentPart::Identidade identidade = parte->identidade();
    parte.reset();
    // False only if the identity does not keep the part alive. A plain address would not be enough
    // either: the allocator may give a new part the address just freed, and the old identity would
    // then match it. Each part in the loop dies before the next is made, which gives that reuse
    // several chances.
    EXPECT_FALSE(identidade.viva());
    // Made after the first was freed, of the same size: whatever address each takes.
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(identidade.de(ContentPart::text(u"depois"_s)));
}

// The kept encoding is json::texto(toJson()) to the character, for every field a part writes
// and every kind of character its texts may hold; a valid text reads back as it was.
TEST(ContentPart, EncodedTextIsTheCompactJsonOfEveryField) {
    // The 32 characters below 0x20, which JSON does not allow unescaped inside a string, the null
    // character included.
    QString controles;
    for (char16_t c = 0; c < 0x20; ++c)
        controles += QChar(c);
    // Adds the quote and backslash, which need escaping, and others that JSON lets through as they
    // are, such as the slash, U+2028 and a surrogate pair. Escaping too much would show as a
    // difference just like escaping too little.
    const QString especiais = controles + u"\"\\/\x7f\u00e9\u2028\uffff"_s + QString::fromUtf16(u"\U0001F600") +
                              u"ção"_s;
    QString longo;
    // Whole paragraphs are appended, so the text ends at or beyond 300,000 units and the emoji is
    // never cut.
    while (longo.size() < 300'000)
        longo += u"Um parágrafo com \"aspas\", `código` e \\barras\\.\n\n\t- item 🙂\r\n"_s;
    // The two halves of one emoji. They form a character only in this order, high then low; alone
    // or reversed they are invalid UTF-16.
    const QString alta(QChar(0xD83D)), baixa(QChar(0xDE00));
    // Fills every field, with characters to escape in several of them, so a key that is skipped,
    // misplaced or left unescaped shows in the comparison.
    ContentPart::Campos tudo;
    tudo.type = u"doc"_s;
    tudo.text = especiais;
    tudo.path = u"/p/\"a\".pdf"_s;
    tudo.mime = u"application/pdf"_s;
    tudo.remoteIndex = -3;
    tudo.cloudId = u"c\n1"_s;
    tudo.storage = u"cloud"_s;
    tudo.sensitive = true;
    tudo.fonte = u"https://x/a.pdf"_s;
    tudo.nome = u"nome\u0001"_s;
    // The largest 64-bit value, and the smallest further down, show that sizes do not pass through
    // a double or a narrower integer.
    tudo.tamanho = std::numeric_limits<qint64>::max();
    tudo.lido = false;
    tudo.motivo = u"{\"id\":1}"_s;
    ContentPart::Campos semLido = tudo;
    semLido.type = u"image"_s;
    // The flag has three states: absent, false and true. This copy covers true, the one above
    // false, and the text parts absent.
    semLido.lido = true;
    semLido.tamanho = std::numeric_limits<qint64>::min();
    // Null strings, not merely empty ones, in the fields that are plain texts.
    ContentPart::Campos vazio;
    vazio.type = QString();
    vazio.text = QString();
    vazio.storage = QString();
    // Broken text is also put in the type and in the name, since the content is not the only field
    // that may hold it.
    ContentPart::Campos quebradoNoTipo;
    quebradoNoTipo.type = u"text"_s + alta;
    ContentPart::Campos quebradoNoNome = tudo;
    quebradoNoNome.nome = baixa + u"x"_s;
    const QList<ContentPart> partes{
        ContentPart::text(QString()),
        ContentPart::text(u"x"_s),
        ContentPart::text(especiais),
        ContentPart::text(longo),
        ContentPart(tudo),
        ContentPart(semLido),
        ContentPart(vazio),
        // Lone halves of surrogate pairs, alone, at either end and in the middle.
        ContentPart::text(alta),
        ContentPart::text(baixa + u"fim"_s),
        ContentPart::text(u"a"_s + alta + u"\n"_s + baixa + alta),
        ContentPart::text(u"par invertido "_s + baixa + alta + u" \"ok\""_s),
        ContentPart(quebradoNoTipo),
        ContentPart(quebradoNoNome),
    };
    for (const ContentPart& p : partes) {
        // toJson() is the reference. Both forms must agree even on invalid text, so the two ways
        // of encoding have to treat lone halves alike.
        const QString esperado = json::texto(p.toJson());
        EXPECT_EQ(p.jsonCodificado(), esperado) << esperado.left(200).toStdString();
        // Only valid text is read back, because a lone half has no UTF-8 form and cannot return
        // unchanged. The type is checked first, as the text is optional and is dereferenced right
        // after.
        if (p.type() == u"text"_s && p.text()->isValidUtf16())
            EXPECT_EQ(ContentPart::fromJson(json::ler(p.jsonCodificado())).text(), p.text());
    }
}

TEST(ContentPart, Helpers) {
    EXPECT_TRUE(
        ContentPart::image(u"image/png"_s, u"/a"_s, {.cloudId = u"c"_s, .storage = u"cloud"_s}).naNuvem());
    // Being in the cloud takes both a cloud id that is not empty and the "cloud" storage. This
    // part lacks the id, the next one the storage, which is "local" unless given.
    EXPECT_FALSE(
        ContentPart::image(u"image/png"_s, u"/a"_s, {.cloudId = u""_s, .storage = u"cloud"_s}).naNuvem());
    EXPECT_FALSE(ContentPart::image(u"image/png"_s, u"/a"_s, {.cloudId = u"c"_s}).naNuvem());
    // The suffix is added to the whole name and does not replace the extension: r.pdf gives
    // r.pdf.txt.
    EXPECT_EQ(ContentPart::fromJson(lerJson(R"({"type":"doc","path":"/d/r.pdf"})")).caminhoDoTexto(),
              u"/d/r.pdf.txt"_s);

    const Json info = lerJson(R"({"id":"v1","estado":"pronto"})");
    EXPECT_EQ(ContentPart::videoGerado(info).infoDoVideo(), info);
    ContentPart::Campos quebrado;
    quebrado.type = u"video_gerado"_s;
    quebrado.text = u"v9"_s;
    quebrado.motivo = u"nada"_s;
    // The information cannot be parsed, so it is rebuilt from the part's text, v9.
    EXPECT_EQ(json::texto(ContentPart(quebrado).infoDoVideo()), uR"({"id":"v9"})"_s);
    // A part of another kind gives an empty object, so callers can look up keys without checking
    // the kind first.
    EXPECT_EQ(ContentPart::text(u"x"_s).infoDoVideo(), Json::object());
}

TEST(AcaoDaIa, WritesOnlyTheKeysThatHoldSomething) {
    AcaoDaIa::Campos c;
    c.ferramenta = u"rodar_comando"_s;
    c.rotulo = u"Leu"_s;
    c.aposTexto = 12;
    // Empty texts leave no key, but "ok" is written even when true.
    EXPECT_EQ(escrito(AcaoDaIa(c)),
              uR"({"ferramenta":"rodar_comando","rotulo":"Leu","ok":true,"apos_texto":12})"_s);

    c.id = u"call_1"_s;
    c.detalhe = u"a.txt"_s;
    c.ok = false;
    c.diferenca = u"+3 -1"_s;
    c.diff = u"@@"_s;
    c.saida = u"feito"_s;
    // The position is optional, and once reset its key disappears. A position of 0 would still be
    // a value.
    c.aposTexto.reset();
    c.midias = {midia(u"/a.png"_s, u"/a-mini.png"_s)};
    EXPECT_EQ(
        escrito(AcaoDaIa(c)),
        uR"({"id":"call_1","ferramenta":"rodar_comando","rotulo":"Leu","detalhe":"a.txt","ok":false,"diferenca":"+3 -1","diff":"@@","saida":"feito","midias":[{"fonte":"/a.png","miniatura":"/a-mini.png","mime":"image/jpeg","nome":"","origem":"","sensivel":false}]})"_s);
}

TEST(AcaoDaIa, WritesAtMost24PersistableMedia) {
    // One inline and one ephemeral medium, neither of which may be written.
    QList<MidiaDaAcao> midias{midia(u"data:image/png;base64,AA"_s), midia(u"/e.png"_s, {}, false, true)};
    // With nothing left to write the key is absent, not an empty list.
    EXPECT_FALSE(acaoCom(midias).toJson().contains("midias"));

    for (int i = 0; i < 30; ++i)
        midias.append(midia(u"/m%1.png"_s.arg(i)));
    // The two media that cannot be written are still in front. The limit of 24 applies after they
    // are dropped, so m0 to m23 are written; had they been counted, the list would end at m21.
    const Json escritas = acaoCom(midias).toJson()["midias"];
    ASSERT_EQ(escritas.size(), 24u);
    EXPECT_EQ(escritas.front()["fonte"], "/m0.png");
    EXPECT_EQ(escritas.back()["fonte"], "/m23.png");
}

TEST(AcaoDaIa, ReaderDefaultsAndMediaLimit) {
    struct Caso {
        const char* entrada;
        bool ok;
    };
    // Only the JSON false marks a failure. 0, null and the text "false" all leave the action as
    // successful, as does a missing key.
    for (const Caso& c : {Caso{R"({})", true}, Caso{R"({"ok":0})", true}, Caso{R"({"ok":null})", true},
                          Caso{R"({"ok":"false"})", true}, Caso{R"({"ok":false})", false}})
        EXPECT_EQ(AcaoDaIa::fromJson(lerJson(c.entrada)).ok(), c.ok) << c.entrada;

    // A number becomes text, null becomes an empty text and 40.8 is cut to 40.
    const AcaoDaIa a = AcaoDaIa::fromJson(lerJson(R"({"ferramenta":7,"rotulo":null,"apos_texto":40.8})"));
    EXPECT_EQ(a.ferramenta(), u"7"_s);
    EXPECT_EQ(a.rotulo(), u""_s);
    EXPECT_EQ(a.aposTexto(), 40);
    EXPECT_THROW(AcaoDaIa::fromJson(lerJson(R"({"apos_texto":"12"})")), json::ErroDeFormato);

    Json trinta = Json::array();
    for (int i = 0; i < 30; ++i)
        trinta.push_back({{"fonte", "/m" + std::to_string(i) + ".png"}});
    EXPECT_EQ(AcaoDaIa::fromJson({{"midias", trinta}}).midias().size(), 24);
    // The limit counts the elements read, invalid ones included.
    trinta[0] = 1;
    // The first 24 elements are read and one of them is invalid, so 23 remain and no later element
    // takes its place. The writer differs, as it drops first and counts afterwards.
    EXPECT_EQ(AcaoDaIa::fromJson({{"midias", trinta}}).midias().size(), 23);
    // A single object in place of the list gives no media, and does not throw.
    EXPECT_TRUE(AcaoDaIa::fromJson(lerJson(R"({"midias":{"fonte":"/a.png"}})")).midias().isEmpty());

    // The reader spreads protection within the action.
    const AcaoDaIa lida = AcaoDaIa::fromJson(lerJson(
        R"({"midias":[{"fonte":"/a.png","sensivel":true},{"fonte":"/b.png","miniatura":"/a.png"}]})"));
    // The second medium was stored without protection. Its thumbnail is the first one's source,
    // which is sensitive, so it becomes sensitive too.
    EXPECT_TRUE(lida.midias()[1].sensivel);
}

TEST(AcaoDaIa, CortarKeeps2000CharactersAfterCleaning) {
    const QString doisMil(2000, u'a');
    EXPECT_EQ(AcaoDaIa::cortar(doisMil), doisMil);
    // 2,001 characters lose the last one. The mark comes on top of the 2,000 kept, so the result
    // is longer than the limit.
    EXPECT_EQ(AcaoDaIa::cortar(doisMil + u'b'), doisMil + u"\n[...]"_s);
    // Terminal controls go before counting.
    EXPECT_EQ(AcaoDaIa::cortar(u"\x1b[31m"_s + doisMil + u"\x1b[0m"_s), doisMil);
    // A character outside the basic plane is never split in half.
    const QString emoji = u"😀"_s;
    // The emoji takes two units, the 2,000th and the 2,001st. Cutting at 2,000 would leave half of
    // it, so the cut moves back to 1,999.
    const QString corte = AcaoDaIa::cortar(QString(1999, u'a') + emoji + u"fim"_s);
    EXPECT_EQ(corte, QString(1999, u'a') + u"\n[...]"_s);
}

TEST(WebSource, ReadsFallbackKeysAndWritesOptionalOnesWhenPresent) {
    // Only the alternative keys are given. "url" fills the link, and the link in turn fills the
    // missing title; the number 3 becomes text.
    const WebSource s = WebSource::fromJson(lerJson(
        R"({"url":"https://x.com","publisher":"X","image":"https://x.com/i.png","published_date":"2024-01-02","snippet":3})"));
    EXPECT_EQ(s, (WebSource{u"https://x.com"_s, u"https://x.com"_s, u"3"_s, u"X"_s, u"https://x.com/i.png"_s,
                            u"2024-01-02"_s}));
    EXPECT_EQ(
        json::texto(s.toJson()),
        uR"({"title":"https://x.com","link":"https://x.com","snippet":"3","site_name":"X","image_url":"https://x.com/i.png","published_at":"2024-01-02"})"_s);

    // With both forms present the main key wins, whatever the alternative says.
    const WebSource preferidas =
        WebSource::fromJson(lerJson(R"({"title":"T","link":"L","url":"U","site_name":"S","publisher":"P"})"));
    EXPECT_EQ(preferidas.title, u"T"_s);
    EXPECT_EQ(preferidas.link, u"L"_s);
    EXPECT_EQ(preferidas.siteName, u"S"_s);
    // Title, link and snippet are written even when empty; the other three only when they hold
    // something.
    EXPECT_EQ(json::texto(WebSource::fromJson(Json::object()).toJson()),
              uR"({"title":"","link":"","snippet":""})"_s);
}

TEST(ProtecaoDeMidias, SpreadsThroughSharedSourcesAndThumbnails) {
    // c reaches a only through b's thumbnail, and comes before b: it takes another pass.
    const QList<MidiaDaAcao> entrada{midia(u"/c.png"_s, u"/b.png"_s), midia(u"/b.png"_s, u"/a.png"_s),
                                     midia(u"/a.png"_s, {}, true), midia(u"/livre.png"_s)};
    // a is sensitive, b shows a as its thumbnail, and c shows b. Protection therefore travels from
    // a to b to c, against the order of the list.
    const QList<MidiaDaAcao> r = models::protegerMidiasDaAcao(entrada);
    ASSERT_EQ(r.size(), 4);
    EXPECT_TRUE(r[0].sensivel && r[1].sensivel && r[2].sensivel);
    // It shares no source or thumbnail with the others, so it stays unprotected.
    EXPECT_FALSE(r[3].sensivel);
    // Only the flag that was set spreads: sensitive does not make a medium ephemeral. Sources and
    // thumbnails keep their values.
    EXPECT_FALSE(r[0].efemera);
    EXPECT_EQ(r[0].fonte, u"/c.png"_s);
    EXPECT_EQ(r[0].miniatura, u"/b.png"_s);
}

TEST(ProtecaoDeMidias, EphemeralSpreadsAndIsAlwaysSensitive) {
    const QList<MidiaDaAcao> r =
        models::protegerMidiasDaAcao({midia(u"/t.png"_s, {}, false, true), midia(u"/x.png"_s, u"/t.png"_s)});
    // It was made with sensivel false; being ephemeral is enough to set it.
    EXPECT_TRUE(r[0].sensivel && r[0].efemera);
    EXPECT_TRUE(r[1].sensivel && r[1].efemera);
}

TEST(ProtecaoDeMidias, SpreadsAcrossTheActionsOfAMessageKeepingUntouchedActions) {
    MidiaDaAcao x = midia(u"x"_s, {}, true);
    x.mime = u"image/png"_s;
    x.nome = u"x.png"_s;
    const AcaoDaIa primeira = acaoCom({x});
    // This action is the bridge: its medium has y as source and the sensitive x as thumbnail.
    const AcaoDaIa segunda = acaoCom({midia(u"y"_s, u"x"_s)});
    const AcaoDaIa terceira = acaoCom({midia(u"y"_s)});
    const AcaoDaIa livre = acaoCom({midia(u"z"_s)});
    const AcaoDaIa semMidia = acaoCom({});

    const QList<AcaoDaIa> r = models::protegerAcoesDaIa({primeira, segunda, semMidia, terceira, livre});
    ASSERT_EQ(r.size(), 5);
    EXPECT_TRUE(r[1].midias()[0].sensivel);
    // This action never mentions x. It is reached through y, which the second action tied to x, so
    // spreading must consider all the actions together.
    EXPECT_TRUE(r[3].midias()[0].sensivel);
    EXPECT_EQ(r[1].midias()[0].fonte, u"y"_s);
    EXPECT_EQ(r[1].ferramenta(), u"gerar_imagem"_s);
    // Actions whose media did not change stay the same objects (and keep their cached text).
    EXPECT_TRUE(r[0].mesmoObjeto(primeira));
    EXPECT_TRUE(r[2].mesmoObjeto(semMidia));
    EXPECT_TRUE(r[4].mesmoObjeto(livre));
    // A changed action is a new object and the one passed in keeps its old flag, so other holders
    // of it see no change.
    EXPECT_FALSE(r[1].mesmoObjeto(segunda));
    EXPECT_FALSE(segunda.midias()[0].sensivel);
}

TEST(ProtecaoDeMidias, PrivateServerPaths) {
    // The ids in these paths have 32 lower-case hexadecimal digits; the rows also try 31 digits
    // and upper case.
    const QString hex(32, u'a');
    struct Caso {
        QString caminho;
        bool privada;
    };
    // The whole text must match. A host in front, a query or a further segment makes the path
    // ordinary. The row ending in a line break matters because "$" in a regular expression may
    // also match just before a final line break, which would let it through.
    const Caso casos[] = {
        {u"/v1/zu/video/"_s + hex + u"/capa"_s, true},
        {u"/v1/zu/video/"_s + hex + u"/arquivo"_s, true},
        {u"/v1/zu/library/files/0123456789abcdef0123456789abcdef"_s, true},
        {u"/v1/zu/video/"_s + hex.toUpper() + u"/capa"_s, false},
        {u"/v1/zu/video/"_s + hex + u"/capa?x=1"_s, false},
        {u"/v1/zu/video/"_s + hex + u"/capa\n"_s, false},
        {u"/zu/video/"_s + hex + u"/capa"_s, false},
        {u"https://h/v1/zu/video/"_s + hex + u"/capa"_s, false},
        {u"/v1/zu/video/"_s + hex.left(31) + u"/capa"_s, false},
        {u"/v1/zu/library/files/"_s + hex + u"/x"_s, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(models::ehFontePrivadaDeMidia(c.caminho), c.privada) << c.caminho.toStdString();
}
