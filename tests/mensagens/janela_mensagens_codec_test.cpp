/*
 * Drives the codec that turns messages, conversations, accounts, operational state, appearance and
 * sends into JSON documents and back. The usual path is that a value is written, one field of the
 * good document is changed, and the reader must either yield a known value or throw a format error
 * with an exact word. Readers given a target also compare it with the ids in the document, so data
 * of another mailbox or conversation is refused. The helpers build documents that match one shared
 * target, which leaves the changed field as the reason for a refusal.
 */
#include "mensagens/janela/janela_mensagens_codec.h"

#include "mensagens/janela/janela_mensagens_protocolo.h"

#include <gtest/gtest.h>

namespace {

const AlvoConversaMensagens alvoCodec{u"u1"_qs, u"whatsapp:123"_qs, u"5511"_qs};

// The default argument makes the message belong to the shared target; passing another mailbox
// gives one that differs from it in that id alone. The text is made from the id, so a mix-up
// between two messages would show.
MensagemMsg mensagemCodec(const QString& id, const QString& caixa = alvoCodec.caixaId) {
    MensagemMsg m;
    m.conta_id = caixa;
    m.conversa_id = alvoCodec.conversaId;
    m.id = id;
    m.ts = 1'700'000'000;
    m.minha = true;
    m.texto = u"olá "_qs + id;
    m.status = u"enviada"_qs;
    return m;
}

// The format word a reader fails with, or the empty text.
template <typename F> std::string palavraDe(F&& f) {
    try {
        // Exceptions of other types pass through and fail the test, so they can't be mistaken for
        // a refusal.
        f();
    } catch (const json::ErroDeFormato& e) {
        const std::string s = e.what();
        // The message has the form "FormatException: word". The separator is at index 15, so the
        // text from index 17 on is the bare word.
        return s.substr(s.find(": ") + 2);
    }
    return {};
}

// The document is taken by value, so the caller's good one stays intact for the next case. A
// discarded value removes the key; other values replace it or add it.
Json comTroca(Json j, const char* chave, Json valor) {
    if (valor.is_discarded())
        j.erase(chave);
    else
        j[chave] = std::move(valor);
    return j;
}
// Can't be confused with null, which is a JSON value that a field can really hold.
const Json apagar = Json(Json::value_t::discarded);

} // namespace

TEST(CodecJanelaConversa, AReadCrossesTheProcessesWhole) {
    ConversaMsg c = ConversaMsg::nova(alvoCodec.caixaId, alvoCodec.conversaId);
    c.nome_perfil = u"Ana"_qs;
    c.nao_lidas = 3;
    c.ultimo_em = 1'700'000'100;
    c.etiquetas = {u"vip"_qs};
    // These two get values other than their defaults, so finding false and 0 after the read proves
    // that they were dropped.
    c.acompanhada = true;
    c.revisao_site = 9;
    // The inner pair starts with a string, so the library builds the object {"texto":"oi"} and not
    // an array.
    c.sugestao_ia = Json{{"texto", "oi"}};
    LeituraConversaMensagens l;
    l.revisao = 4;
    l.conversa = c;
    l.mensagens = {mensagemCodec(u"m1"_qs), mensagemCodec(u"m2"_qs)};
    // The pin repeats the id of a message in the page. That is accepted, since the duplicate rule
    // looks at the page alone.
    l.fixada = mensagemCodec(u"m1"_qs);

    // Through the canonical text, as it travels.
    const Json doc =
        json::ler(janela_mensagens_protocolo::jsonCanonicoJanelaMensagens(CodecJanelaConversa::leitura(l)));
    const LeituraConversaMensagens lida = CodecJanelaConversa::lerLeitura(doc, alvoCodec);
    EXPECT_EQ(lida.revisao, 4);
    ASSERT_EQ(lida.mensagens.size(), 2);
    EXPECT_EQ(lida.mensagens[1].id, u"m2");
    EXPECT_EQ(lida.mensagens[1].texto, u"olá m2");
    EXPECT_EQ(lida.mensagens[1].ts, 1'700'000'000);
    EXPECT_TRUE(lida.mensagens[1].minha);
    EXPECT_EQ(lida.mensagens[1].status, u"enviada");
    // Stops the test if either is absent, because the next lines dereference both.
    ASSERT_TRUE(lida.conversa && lida.fixada);
    EXPECT_EQ(lida.fixada->id, u"m1");
    EXPECT_EQ(lida.conversa->nome_perfil, u"Ana");
    EXPECT_EQ(lida.conversa->nao_lidas, 3);
    EXPECT_EQ(lida.conversa->etiquetas, QStringList{u"vip"_qs});
    EXPECT_EQ(lida.conversa->sugestao_ia, (Json{{"texto", "oi"}}));
    // The store's own marks stay in the main process.
    EXPECT_FALSE(lida.conversa->acompanhada);
    EXPECT_EQ(lida.conversa->revisao_site, 0);

    // Empty page, no conversation, no pin.
    const auto vazia = CodecJanelaConversa::lerLeitura(CodecJanelaConversa::leitura({}), alvoCodec);
    EXPECT_TRUE(vazia.mensagens.isEmpty());
    EXPECT_FALSE(vazia.conversa || vazia.fixada);
}

TEST(CodecJanelaConversa, AForeignOrMisshapenDocumentIsRefusedWhole) {
    const Json m = CodecJanelaConversa::mensagem(mensagemCodec(u"m1"_qs));
    const Json outra = CodecJanelaConversa::mensagem(mensagemCodec(u"m1"_qs, u"whatsapp:999"_qs));
    // The target check depends on the second argument: the same document reads without error when
    // no target is given.
    EXPECT_EQ(palavraDe([&] { CodecJanelaConversa::lerMensagem(outra, alvoCodec); }), "alvo_janela_invalido");
    EXPECT_EQ(CodecJanelaConversa::lerMensagem(outra).conta_id, u"whatsapp:999");
    // The word tells what kind of rule broke. An empty id has the right type but spoils the
    // message, while the number 7 in its place is a text error. A negative and a fractional time
    // share the integer word; a missing object, an array in its place and an array at the top
    // share the object word.
    const std::pair<Json, std::string> mensagens[] = {
        {comTroca(m, "ts", -1), "inteiro_janela_invalido"},
        {comTroca(m, "ts", 1.5), "inteiro_janela_invalido"},
        {comTroca(m, "minha", "true"), "mensagem_janela_invalida"},
        {comTroca(m, "id", ""), "mensagem_janela_invalida"},
        {comTroca(m, "id", 7), "texto_janela_invalido"},
        {comTroca(m, "dados", apagar), "objeto_janela_invalido"},
        {comTroca(m, "dados", Json::array()), "objeto_janela_invalido"},
        {Json::array(), "objeto_janela_invalido"},
    };
    for (const auto& [doc, palavra] : mensagens)
        EXPECT_EQ(palavraDe([&] { CodecJanelaConversa::lerMensagem(doc, alvoCodec); }), palavra)
            << doc.dump();
    // A missing time is tolerated and becomes 0, unlike a present but negative one.
    EXPECT_EQ(CodecJanelaConversa::lerMensagem(comTroca(m, "ts", apagar), alvoCodec).ts, 0);

    // Builds a page of n messages with ids m0, m1 and so on; with repetida they all get the id m.
    const auto pagina = [&](int n, bool repetida = false) {
        LeituraConversaMensagens l;
        for (int i = 0; i < n; ++i)
            l.mensagens << mensagemCodec(repetida ? u"m"_qs : u"m"_qs + QString::number(i));
        return CodecJanelaConversa::leitura(l);
    };
    // 200 messages still make a valid page; one more is refused, not cut off.
    EXPECT_EQ(CodecJanelaConversa::lerLeitura(pagina(200), alvoCodec).mensagens.size(), 200);
    EXPECT_EQ(palavraDe([&] { CodecJanelaConversa::lerLeitura(pagina(201), alvoCodec); }),
              "pagina_janela_invalida");
    EXPECT_EQ(palavraDe([&] { CodecJanelaConversa::lerLeitura(pagina(2, true), alvoCodec); }),
              "pagina_janela_duplicada");
    // A missing list is an error and isn't taken for an empty page.
    EXPECT_EQ(palavraDe([&] {
                  CodecJanelaConversa::lerLeitura(comTroca(pagina(1), "mensagens", apagar), alvoCodec);
              }),
              "pagina_janela_invalida");
    // One foreign message spoils the page.
    Json misturada = pagina(2);
    misturada["mensagens"][1] = outra;
    EXPECT_EQ(palavraDe([&] { CodecJanelaConversa::lerLeitura(misturada, alvoCodec); }),
              "alvo_janela_invalido");

    const Json c = CodecJanelaConversa::conversa(ConversaMsg::nova(alvoCodec.caixaId, alvoCodec.conversaId));
    Json semEstado = c;
    // The state may be absent and then reads as aberta, whereas removing the whole meta object is
    // refused further down.
    semEstado["meta"].erase("estado");
    EXPECT_EQ(CodecJanelaConversa::lerConversa(semEstado, alvoCodec).estado, u"aberta");
    Json numero = c;
    // A number among the tags is refused rather than turned into text.
    numero["meta"]["etiquetas"] = Json::array({1});
    EXPECT_EQ(palavraDe([&] { CodecJanelaConversa::lerConversa(numero, alvoCodec); }),
              "lista_janela_invalida");
    EXPECT_EQ(palavraDe([&] { CodecJanelaConversa::lerConversa(comTroca(c, "conversaId", "x"), alvoCodec); }),
              "alvo_janela_invalido");
    EXPECT_EQ(palavraDe([&] { CodecJanelaConversa::lerConversa(comTroca(c, "meta", apagar), alvoCodec); }),
              "objeto_janela_invalido");
}

TEST(CodecJanelaConversa, TheAccountTravelsNormalised) {
    // The input has fields to drop, repair and fill in: segredo vanishes, the numeric cor becomes
    // an empty text, editar is left out of recursos_mensagens, and absent fields such as pessoas
    // get defaults.
    const ContaMensageiro conta = ContaMensageiro::deMapa(Json{{"id", "whatsapp:123"},
                                                               {"canal", "whatsapp"},
                                                               {"papel", "responder"},
                                                               {"cor", 5},
                                                               {"segredo", "nao viaja"},
                                                               {"recursos_mensagens", {"reagir", "editar"}}});
    const Json doc = CodecJanelaConversa::conta(conta);
    EXPECT_EQ(janela_mensagens_protocolo::jsonCanonicoJanelaMensagens(doc),
              R"({"apelido":"whatsapp","bridge_chatwoot":false,"canal":"whatsapp","canal_nome":"whatsapp",)"
              R"("compartilhada":false,"cor":"","dominios":[],"id":"whatsapp:123","papel":"responder",)"
              R"("pessoas":1,"pista":"","recursos_mensagens":["reagir"]})");
    const ContaMensageiro lida = CodecJanelaConversa::lerConta(doc, alvoCodec);
    EXPECT_EQ(lida.id, u"whatsapp:123");
    EXPECT_EQ(lida.papel(), u"responder");
    EXPECT_FALSE(lida.mapa.contains("segredo"));
    // The twelve keys written above and no others, so adding a field to the account's document
    // changes this count.
    EXPECT_EQ(lida.mapa.size(), 12u);
    // A foreign id gives the account's own word here, not the target word that messages and
    // conversations use.
    for (const Json& ruim : {comTroca(doc, "papel", "chefe"), comTroca(doc, "canal", "line"),
                             comTroca(doc, "id", "whatsapp:9"), comTroca(doc, "papel", apagar)})
        EXPECT_EQ(palavraDe([&] { CodecJanelaConversa::lerConta(ruim, alvoCodec); }),
                  "conta_janela_invalida");
}

TEST(CodecJanelaConversa, OperationalStateAppearanceAndSend) {
    EstadoOperacionalConversa o;
    o.quemResponde = Json{{"nome", "Bia"}, {"estado", "digitando"}, {"extra", 1}};
    o.etiquetas = {u"a"_qs};
    const Json doc = CodecJanelaConversa::operacional(o);
    EXPECT_FALSE(doc["quemResponde"].contains("extra"));
    // An unset value is written as null with its key present; indexing a const document needs the
    // key to exist.
    EXPECT_TRUE(doc["atribuida"].is_null());
    // Kept whole when read.
    Json comExtra = doc;
    comExtra["quemResponde"]["extra"] = 1;
    const auto lido = CodecJanelaConversa::lerOperacional(comExtra);
    EXPECT_EQ((*lido.quemResponde)["extra"], 1);
    EXPECT_FALSE(lido.atribuida);
    EXPECT_EQ(lido.etiquetas, QStringList{u"a"_qs});
    // The effective mode is the one object that must be there, and even it may be empty: the
    // fields checked here fall back to defaults.
    const auto vazio = CodecJanelaConversa::lerOperacional(Json{{"modoEfetivo", Json::object()}});
    EXPECT_EQ(vazio.modoEscolhido, u"padrao");
    EXPECT_EQ(vazio.modoEfetivo.modo, u"desligado");
    EXPECT_FALSE(vazio.modoEfetivo.comRegras || vazio.modoEfetivo.precisaDeVoce);
    EXPECT_EQ(palavraDe([] { CodecJanelaConversa::lerOperacional(Json::object()); }),
              "objeto_janela_invalido");

    const AparenciaJanelaConversa a{u"dark"_qs, 1.25, u"ja"_qs, 4242};
    const auto volta = AparenciaJanelaConversa::deJson(a.paraJson());
    EXPECT_EQ(volta.tema, u"dark");
    EXPECT_EQ(volta.escalaFonte, 1.25);
    EXPECT_EQ(volta.pidPai, 4242);
    // The scale accepts an integer, while a pidPai of 1.0 is refused below: one wants a number,
    // the other strictly an integer.
    EXPECT_EQ(AparenciaJanelaConversa::deJson(comTroca(a.paraJson(), "escalaFonte", 2)).escalaFonte, 2.0);
    // One word covers all these cases, so the caller learns that the appearance is bad but not
    // which field. Names are matched by case, and 0.49 and 3.01 lie outside the range of the
    // scale.
    for (const Json& ruim :
         {comTroca(a.paraJson(), "escalaFonte", 0.49), comTroca(a.paraJson(), "escalaFonte", 3.01),
          comTroca(a.paraJson(), "idioma", "fr"), comTroca(a.paraJson(), "pidPai", 0),
          comTroca(a.paraJson(), "tema", "Dark"), comTroca(a.paraJson(), "pidPai", 1.0)})
        EXPECT_EQ(palavraDe([&] { AparenciaJanelaConversa::deJson(ruim); }), "aparencia_janela_invalida")
            << ruim.dump();

    // Only one of the two flags is set, so a reader that swapped them would fail the checks below.
    EnvioDaConversa e;
    e.mensagem = mensagemCodec(u"m9"_qs);
    e.falhaPersistenciaLocal = true;
    const auto enviado = CodecJanelaConversa::lerEnvio(CodecJanelaConversa::envio(e), alvoCodec);
    ASSERT_TRUE(enviado.mensagem);
    EXPECT_EQ(enviado.mensagem->id, u"m9");
    EXPECT_TRUE(enviado.falhaPersistenciaLocal);
    EXPECT_FALSE(enviado.intencaoJaGuardada);
    EXPECT_EQ(palavraDe([&] {
                  // The target check reaches the message nested inside the send.
                  CodecJanelaConversa::lerEnvio(
                      CodecJanelaConversa::envio({mensagemCodec(u"m9"_qs, u"whatsapp:9"_qs), false, false}),
                      alvoCodec);
              }),
              "alvo_janela_invalido");
}
