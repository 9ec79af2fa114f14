/*
 * Checks the message and conversation records through their computed values: who wrote a message,
 * what its preview shows, how a conversation is named and how both turn into JSON. The tests build
 * records by hand, with msg() or ConversaMsg::nova, set the few fields a rule reads and compare
 * the result. Account ids such as "whatsapp:1" matter, because the part before the colon changes
 * several rules. Many expected strings depend on the current language, so the fixture resets it
 * around each test.
 */
#include "mensagens/conta_mensageiro.h"
#include "apoio/idioma_de_teste.h"
#include "mensagens/registros_mensagens.h"

#include "core/texto/idioma.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kWhatsParaIniciais = QStringLiteral("whatsapp:1");

// Leaves the text, type, author type and flags at their defaults, so a test sets just the field
// whose rule it exercises.
MensagemMsg msg(const QString& conta, const QString& origem, bool minha) {
    MensagemMsg m;
    m.conta_id = conta;
    m.conversa_id = u"c1"_s;
    m.id = u"m1"_s;
    m.origem = origem;
    m.minha = minha;
    return m;
}

// A language set by Idioma::aplicar outlasts the call. The reset before a test keeps it from
// inheriting one, and the reset after is needed because ConversationNames ends in Japanese.
class RegistrosMensagens : public ::testing::Test {
protected:
    void SetUp() override { apoio::refazerIdioma(); }
    void TearDown() override { apoio::refazerIdioma(); }
};

} // namespace

TEST_F(RegistrosMensagens, AutorEfetivoFollowsItsOrderOfRules) {
    struct Caso {
        MensagemMsg m;
        const char16_t* autor;
    };
    MensagemMsg ia = msg(u"whatsapp:1"_s, u"webhook"_s, false);
    ia.autor_tipo = u"ia"_s;
    // Has the same account, origin and minha as the fourth row, which gives "visitante"; the
    // pela_ia flag alone turns the author into "ia".
    MensagemMsg pelaIa = msg(u"whatsapp:1"_s, u"webhook"_s, true);
    pelaIa.pela_ia = true;
    // An unknown author type is not passed through: the later rules decide, and origin "app" with
    // minha true gives "humano".
    MensagemMsg tipoDesconhecido = msg(u"whatsapp:1"_s, u"app"_s, true);
    tipoDesconhecido.autor_tipo = u"robo"_s;
    // Origin "site" with minha true depends on the account: "visitante" on a site account,
    // "humano" on a WhatsApp one.
    const Caso casos[] = {
        {ia, u"ia"},
        {pelaIa, u"ia"},
        {msg(u"whatsapp:1"_s, u"ia"_s, false), u"ia"},
        {msg(u"whatsapp:1"_s, u"webhook"_s, true), u"visitante"},
        {msg(u"site:cw.2.3"_s, u"site"_s, true), u"visitante"},
        {msg(u"whatsapp:1"_s, u"site"_s, true), u"humano"},
        {msg(u"whatsapp:1"_s, u"app"_s, false), u"visitante"},
        {tipoDesconhecido, u"humano"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(c.m.autorEfetivo(), QString::fromUtf16(c.autor)) << c.m.origem.toStdString();
        EXPECT_EQ(c.m.enviadaPelaEquipe(), c.m.autorEfetivo() != u"visitante");
    }
}

TEST_F(RegistrosMensagens, OnlyWebsiteVisitorsAreHiddenByTheFilter) {
    MensagemMsg site = msg(u"site:cw.2.3"_s, u"site"_s, false);
    site.texto = u"FILHO DA PUTA"_s;
    EXPECT_TRUE(site.conteudoOcultado());
    EXPECT_EQ(site.previa(), u"Mensagem ocultada (conteúdo impróprio)"_s);
    // previa() words the notice when it is called, so the same unchanged record answers in the new
    // language.
    Idioma::aplicar(u"en"_s);
    EXPECT_EQ(site.previa(), u"Message hidden (inappropriate content)"_s);
    apoio::refazerIdioma();

    // The same text on a WhatsApp account stays visible, so it is the account and not the wording
    // that makes the difference.
    MensagemMsg whats = msg(u"whatsapp:1"_s, u"webhook"_s, false);
    whats.texto = site.texto;
    EXPECT_FALSE(whats.conteudoOcultado());
    EXPECT_EQ(whats.previa(), site.texto);

    // The ocultada flag is enough by itself, here on a WhatsApp account and with no text at all.
    MensagemMsg oculta = msg(u"whatsapp:1"_s, u"webhook"_s, false);
    oculta.ocultada = true;
    EXPECT_TRUE(oculta.conteudoOcultado());
}

TEST_F(RegistrosMensagens, PreviewsByTypeAndCaption) {
    // A caption replaces the default label but keeps the icon. Without a caption, a document shows
    // its file name, or "Documento" when that is empty too. An unknown type such as "reel" falls
    // back to the plain "Mensagem".
    const struct {
        const char16_t* tipo;
        const char16_t* texto;
        const char16_t* nome;
        const char16_t* previa;
    } casos[] = {
        {u"document", u"", u"", u"📄 Documento"},
        {u"document", u"", u"nota.pdf", u"📄 nota.pdf"},
        {u"image", u"olha", u"", u"📷 olha"},
        {u"image", u"", u"", u"📷 Foto"},
        {u"video", u"", u"", u"🎬 Vídeo"},
        {u"audio", u"", u"", u"🎤 Áudio"},
        {u"sticker", u"", u"", u"Figurinha"},
        {u"reel", u"", u"", u"Mensagem"},
        {u"text", u"oi", u"", u"oi"},
        {u"contacts", u"Ana", u"", u"👤 Ana"},
    };
    for (const auto& c : casos) {
        MensagemMsg m = msg(u"whatsapp:1"_s, u"webhook"_s, false);
        m.tipo = QString::fromUtf16(c.tipo);
        m.texto = QString::fromUtf16(c.texto);
        m.midia_nome = QString::fromUtf16(c.nome);
        EXPECT_EQ(m.previa(), QString::fromUtf16(c.previa));
    }
}

TEST_F(RegistrosMensagens, MessageDataRoundTripsThroughItsEighteenKeys) {
    // Several values have an unexpected type. Fractions are cut off (1700.9 becomes 1700, 12.7
    // becomes 12), while the string "true" and the number 1 both read as false where a boolean
    // belongs.
    const Json evento{
        {"t", "msg"},
        {"conta", "whatsapp:1"},
        {"conversa", "5511"},
        {"id", "w1"},
        {"ts", 1700.9},
        {"minha", "true"},
        {"origem", "webhook"},
        {"tipo", "image"},
        {"texto", "foto"},
        {"status", "sent"},
        {"responde_a", "w0"},
        {"midia", {{"id", "md"}, {"mime", "image/png"}, {"nome", "a.png"}, {"tamanho", 12.7}, {"voz", 1}}},
        {"por", {{"id", "u7"}, {"nome", "Bia"}}},
        {"pela_ia", true},
        {"autor_tipo", "humano"},
        {"ocultada", false}};
    const MensagemMsg m = MensagemMsg::deEvento(evento);
    EXPECT_EQ(m.ts, 1700);
    EXPECT_FALSE(m.minha); // only the boolean true
    EXPECT_EQ(m.midia_tamanho, 12);
    EXPECT_FALSE(m.voz);
    EXPECT_EQ(m.por_nome, u"Bia"_s);
    const Json dados = m.dadosJson();
    EXPECT_EQ(dados.size(), 18u);
    // The id, interna, minha, status and ts travel beside the JSON as arguments, so the equality
    // below holds only if both halves restore the same message.
    const MensagemMsg lida =
        MensagemMsg::deDados(m.conta_id, m.conversa_id, dados, m.id, m.interna, m.minha, m.status, m.ts);
    EXPECT_EQ(lida.dadosJson(), dados);

    // An event marked "nota" overrides what it carries: origin "webhook" and type "image" both
    // become "nota".
    const MensagemMsg nota =
        MensagemMsg::deEvento(Json{{"t", "nota"}, {"origem", "webhook"}, {"tipo", "image"}});
    EXPECT_TRUE(nota.interna);
    EXPECT_EQ(nota.origem, u"nota"_s);
    EXPECT_EQ(nota.tipo, u"nota"_s);
    // Missing keys and a non-object "midia" read as empty.
    const MensagemMsg vazia = MensagemMsg::deEvento(Json{{"midia", "x"}});
    EXPECT_EQ(vazia.tipo, u"text"_s);
    EXPECT_EQ(vazia.ts, 0);
}

TEST_F(RegistrosMensagens, ConversationNames) {
    const auto nome = [](const QString& conta, const QString& conversa, const QString& perfil,
                         const QString& agenda = {}) {
        ConversaMsg c = ConversaMsg::nova(conta, conversa);
        c.nome_perfil = perfil;
        c.nome_agenda = agenda;
        return c.nome();
    };
    // A generic visitor name is trimmed and its code put in capitals.
    EXPECT_EQ(nome(u"site:a"_s, u"12345"_s, u" Visitante 0a1f "_s), u"Visitante 0A1F"_s);
    // A bare code as profile name counts as no name on a site account, so the last four characters
    // of the conversation id are used: "12345" gives "2345". An id shorter than that is used
    // whole.
    EXPECT_EQ(nome(u"site:a"_s, u"12345"_s, u"v0a1b2c3d4"_s), u"Visitante 2345"_s);
    EXPECT_EQ(nome(u"site:a"_s, u"ab"_s, {}), u"Visitante AB"_s);
    EXPECT_EQ(nome(u"site:a"_s, u"12345"_s, u"Ana"_s, u" Cliente Ana "_s), u"Cliente Ana"_s);
    EXPECT_EQ(nome(u"whatsapp:1"_s, u"5511988887777"_s, {}), u"+5511988887777"_s);
    // On WhatsApp the plus sign goes only before a number; an id with letters is shown as it is.
    EXPECT_EQ(nome(u"whatsapp:1"_s, u"v0a1b2c3d4"_s, u"v0a1b2c3d4"_s), u"v0a1b2c3d4"_s);
    EXPECT_EQ(nome(u"line:1"_s, u"U9"_s, {}), u"LINE"_s);
    EXPECT_EQ(nome(u"instagram:1"_s, u"9"_s, {}), u"Instagram"_s);
    EXPECT_EQ(nome(u"telegram:1"_s, u"t-9"_s, {}), u"Telegram"_s);
    // The Portuguese word stored in the profile name is replaced by the current language's word,
    // and the code is kept.
    Idioma::aplicar(u"ja"_s);
    EXPECT_EQ(nome(u"site:a"_s, u"12345"_s, u"Visitante 0a1f"_s), u"訪問者 0A1F"_s);
}

TEST_F(RegistrosMensagens, InitialsSkipSymbolsAndNumbers) {
    const auto iniciais = [](const QString& conta, const QString& conversa, const QString& agenda) {
        ConversaMsg c = ConversaMsg::nova(conta, conversa);
        c.nome_agenda = agenda;
        return c.iniciais();
    };
    // Takes the first and last words, so "maria" is left out. A word without letters does not
    // count, which reduces "Loja 24" to "L", and "#" stands in when nothing is left.
    EXPECT_EQ(iniciais(kWhatsParaIniciais, u"1"_s, u"ana maria souza"_s), u"AS"_s);
    EXPECT_EQ(iniciais(kWhatsParaIniciais, u"1"_s, u"Ana"_s), u"A"_s);
    EXPECT_EQ(iniciais(kWhatsParaIniciais, u"1"_s, u"Loja 24"_s), u"L"_s);
    EXPECT_EQ(iniciais(kWhatsParaIniciais, u"1"_s, u"😀 !!"_s), u"#"_s);
    EXPECT_EQ(iniciais(kWhatsParaIniciais, u"5511999"_s, {}), u"#"_s); // "+5511999": digits only
    EXPECT_EQ(iniciais(u"line:1"_s, u"U1"_s, {}), u"L"_s);
}

TEST_F(RegistrosMensagens, NomeComOrigemOnlyForGenericWebsiteNames) {
    ConversaMsg c = ConversaMsg::nova(u"site:a"_s, u"12345"_s);
    c.origem_site = u"loja.exemplo.com"_s;
    EXPECT_EQ(c.nomeComOrigem(nullptr), u"Visitante 2345 · loja.exemplo.com"_s);
    ContaMensageiro conta{u"site:a"_s, u"Loja"_s, {}, {}, {u"loja.exemplo.com"_s}};
    // With the conversation's own origin empty, the site comes from the account's list instead.
    c.origem_site.clear();
    EXPECT_EQ(c.nomeComOrigem(&conta), u"Visitante 2345 · loja.exemplo.com"_s);
    // A real name gets no site suffix, although the account still offers one.
    c.nome_perfil = u"Ana"_s;
    EXPECT_EQ(c.nomeComOrigem(&conta), u"Ana"_s);
    ConversaMsg w = ConversaMsg::nova(u"whatsapp:1"_s, u"55"_s);
    w.origem_site = u"loja.exemplo.com"_s;
    EXPECT_EQ(w.nomeComOrigem(nullptr), u"+55"_s);
}

TEST_F(RegistrosMensagens, PreviaComAutor) {
    ConversaMsg c = ConversaMsg::nova(u"whatsapp:1"_s, u"55"_s);
    EXPECT_EQ(c.previaComAutor(u"eu"_s), QString());
    c.previa = u"oi"_s;
    c.previa_autor = u"ia"_s;
    EXPECT_EQ(c.previaComAutor(u"eu"_s), u"🤖 IA: oi"_s);
    c.previa_autor = u"humano"_s;
    c.previa_por_id = u"outro"_s;
    EXPECT_EQ(c.previaComAutor(u"eu"_s), u"Equipe: oi"_s);
    c.previa_por_nome = u"Bia"_s;
    EXPECT_EQ(c.previaComAutor(u"eu"_s), u"Bia: oi"_s);
    // The viewer's own id goes before the stored name: "Bia" is still set, yet the prefix becomes
    // "Você".
    c.previa_por_id = u"eu"_s;
    EXPECT_EQ(c.previaComAutor(u"eu"_s), u"Você: oi"_s);
    c.previa_autor = u"visitante"_s;
    EXPECT_EQ(c.previaComAutor(u"eu"_s), u"oi"_s);
    // An older row without an author but marked as the business's.
    c.previa_autor.clear();
    c.previa_minha = true;
    EXPECT_EQ(c.previaComAutor(u"eu"_s), u"Você: oi"_s);
    // The filter also covers the conversation's stored preview, again for a site account.
    ConversaMsg s = ConversaMsg::nova(u"site:a"_s, u"1"_s);
    s.previa = u"seu idiota"_s;
    EXPECT_EQ(s.previaComAutor(u"eu"_s), u"Mensagem ocultada (conteúdo impróprio)"_s);
}

TEST_F(RegistrosMensagens, ServiceWindowsEndExactlyAtTheirLength) {
    ConversaMsg c = ConversaMsg::nova(u"whatsapp:1"_s, u"55"_s);
    EXPECT_EQ(c.janelaS(1000), 0);
    c.ultima_entrada_em = 1000;
    // The window lasts 86,400 seconds (24 hours) from the last incoming message. At 86,399 one
    // second is left, at 86,400 none, and later the result stays 0 instead of going negative.
    EXPECT_EQ(c.janelaS(1000 + 86'400), 0);
    EXPECT_EQ(c.janelaS(1000 + 86'399), 1);
    EXPECT_EQ(c.janelaS(1000 + 90'000), 0);
    // The longer window follows the same rule over 604,800 seconds, which is seven days.
    EXPECT_EQ(c.humanoS(1000 + 604'799), 1);
    EXPECT_EQ(c.humanoS(1000 + 604'800), 0);
}

TEST_F(RegistrosMensagens, MetadataHasNineteenKeysOrTwentyOne) {
    ConversaMsg c = ConversaMsg::nova(u"site:cw.2.3"_s, u"1"_s);
    EXPECT_EQ(c.metaJson().size(), 19u);
    EXPECT_EQ(c.metaJson()["estado"], "aberta");
    c.perfil_visitante = PerfilVisitanteSite::lerParaTeste(Json{{"nome", "Ana"},
                                                                {"email", ""},
                                                                {"telefone", ""},
                                                                {"id_cliente", ""},
                                                                {"cadastro_url", ""},
                                                                {"kind", "guest_informado"},
                                                                {"asof", 5},
                                                                {"source_ref", std::string(64, 'f')}},
                                                           3);
    ASSERT_TRUE(c.perfil_visitante);
    c.sugestao_ia = Json{{"texto", "Olá"}, {"agente", "a"}, {"agente_nome", "A"}, {"ts", 1}};
    const Json meta = c.metaJson();
    EXPECT_EQ(meta.size(), 21u);
    // Walks back from the end, because the position is checked too: the two optional keys come
    // last, the profile before the suggestion.
    auto it = meta.end();
    --it;
    EXPECT_EQ(it.key(), "sugestao_ia");
    --it;
    EXPECT_EQ(it.key(), "perfil_visitante");
}
