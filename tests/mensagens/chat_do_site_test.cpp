// A website chat's record and server client: the requests its five operations send to the
// account server's stand-in (method, path, the exact body and the inbox's headers), the
// appearance defaults, the chat colour, the logo made small, the accessors' defaults, and the
// advanced groups built over what the server stored.

#include "mensagens/site/chat_do_site.h"

#include "mensagens/site/aparencia_chat_site.h"
#include "mensagens_apoio.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

class ChatsDoSiteNoServidor : public MensagensBase {
protected:
    // Captured anew at each operation, so a change made through `conta` just before a call is part
    // of what that call sees.
    static SessaoDeMensagens sessao() { return MensagensApi::capturarSessao(); }
    // The one request that reached the stand-in under the messaging prefix.
    apoio::PedidoGravado unico(const QByteArray& metodo, const QString& caminho) {
        const QList<apoio::PedidoGravado> l = servidor.mensagens.pedidos(metodo, caminho);
        EXPECT_EQ(l.size(), 1) << metodo.toStdString() << " " << caminho.toStdString();
        // `value(0)` gives a default-constructed request when the list is empty, so a missing
        // request fails the expectation above and the test carries on without reading out of
        // range.
        return l.value(0);
    }
};

QByteArray png(int largura, int altura) {
    QImage imagem(largura, altura, QImage::Format_ARGB32);
    imagem.fill(Qt::red);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    imagem.save(&b, "PNG");
    return bytes;
}

} // namespace

TEST_F(ChatsDoSiteNoServidor, EachOperationSendsItsMethodPathAndTheSameWholeBody) {
    const Json corpo = {{"nome", "Loja"}, {"cor", "#112233"}, {"aparencia", {{"tema", "escuro"}}}};
    // `std::nullopt` selects creation with POST; the later call passes an id and becomes a PATCH.
    const Json criado = aguardar(ChatsDoSite::salvar(sessao(), std::nullopt, corpo));
    const QString id = json::qs(criado.value("id", Json("")));
    // Fatal, because every later path is built from this id.
    ASSERT_FALSE(id.isEmpty());
    const apoio::PedidoGravado post = unico("POST", u"/site"_s);
    // Compared as serialized bytes, so key order and formatting count, not just equal JSON values.
    EXPECT_EQ(post.corpo, json::bytes(corpo));
    EXPECT_EQ(post.cabecalho("User-Agent"), "ChatLumoraIA/1.1.0");
    EXPECT_EQ(post.cabecalho("X-Lumora-Client"), "parlatro-zu");
    EXPECT_EQ(post.cabecalho("Authorization"), "Bearer chave-de-ana");

    aguardar(ChatsDoSite::salvar(sessao(), id, corpo));
    EXPECT_EQ(unico("PATCH", u"/site/"_s + id).corpo, post.corpo) << "the same bytes as the creation";

    const QList<Json> chats = chat_do_site::chatsDe(aguardar(ChatsDoSite::listar(sessao())));
    ASSERT_EQ(chats.size(), 1);
    EXPECT_EQ(json::qs(chats[0]["id"]), id);

    const QByteArray logo = png(4, 4);
    aguardar(ChatsDoSite::trocarLogo(sessao(), id, logo));
    const Json enviado = json::ler(unico("POST", u"/site/"_s + id + u"/logo"_s).corpo);
    // The image travels as base64 text under a single key. The 4x4 PNG arrives unscaled:
    // `trocarLogo` sends the bytes it is given, and making a logo small is a separate step.
    EXPECT_EQ(enviado, (Json{{"dados", logo.toBase64().toStdString()}}));
    EXPECT_EQ(servidor.mensagens.sites[0]["logo"], true);
    aguardar(ChatsDoSite::tirarLogo(sessao(), id));
    unico("DELETE", u"/site/"_s + id + u"/logo"_s);
    EXPECT_EQ(servidor.mensagens.sites[0]["logo"], false);
    aguardar(ChatsDoSite::apagar(sessao(), id));
    // Still exactly one: the earlier DELETE on the `/logo` path is not counted for the chat's own
    // path.
    unico("DELETE", u"/site/"_s + id);
    EXPECT_TRUE(servidor.mensagens.sites.isEmpty());
}

TEST_F(ChatsDoSiteNoServidor, AnIdFromAnAnswerNeverReachesAnotherRoute) {
    // Seeded directly, so a real `w1` exists to be lost. Unescaped, `w1?x=1` and `w1#a` would both
    // address `w1` itself, and the size check in the loop would drop to 0.
    servidor.mensagens.sites.append(Json{{"id", "w1"}, {"nome", "Loja"}});
    // Each id stays one segment of the chat's own route: the stand-in decodes it as such and
    // finds no chat, instead of deleting the chat list or another account's inbox.
    for (const QString& id : {u"../conta"_s, u"w1/logo"_s, u"w1?x=1"_s, u"w1#a"_s}) {
        EXPECT_ANY_THROW(aguardar(ChatsDoSite::apagar(sessao(), id))) << id.toStdString();
        EXPECT_EQ(servidor.mensagens.sites.size(), 1) << id.toStdString();
    }
    // Goes through everything the server received, not only the messaging requests, so a DELETE
    // that landed on another route would show up here.
    for (const apoio::PedidoGravado& p : servidor.servidor.pedidos())
        if (p.metodo == "DELETE")
            EXPECT_TRUE(p.alvo.startsWith("/v1/zu/mensagens/site/")) << p.alvo.toStdString();
    // An empty or dot id is refused before anything is sent.
    const qsizetype antes = servidor.servidor.pedidos().size();
    // Escaping cannot protect these two: a dot is an unreserved URL character, so `..` would
    // remain a parent segment, and an empty id would leave no segment at all for the chat.
    EXPECT_ANY_THROW(aguardar(ChatsDoSite::salvar(sessao(), u".."_s, Json{{"nome", "x"}})));
    EXPECT_ANY_THROW(aguardar(ChatsDoSite::tirarLogo(sessao(), QString())));
    // Measured against the count taken just before, since the loop above has already sent requests
    // of its own.
    EXPECT_EQ(servidor.servidor.pedidos().size(), antes);
}

TEST_F(ChatsDoSiteNoServidor, FailuresReachTheCallerAsTheServerGaveThem) {
    servidor.mensagens.sites.append(Json{{"id", "w1"}, {"nome", "Loja"}});
    try {
        aguardar(ChatsDoSite::salvar(sessao(), std::nullopt, Json{{"nome", " "}}));
        ADD_FAILURE() << "a blank name was accepted";
    } catch (...) {
        // The error surfaces when the result is awaited, and `std::current_exception()` is only
        // set inside the handler, so the text has to be read here.
        EXPECT_EQ(mensagens_api::textoDoErroDeMensagens(std::current_exception()), u"Dê um nome ao chat.");
    }
    // An empty account means signed out. It must come before the next `sessao()`, which captures
    // the account state.
    conta.trocar(QString());
    try {
        aguardar(ChatsDoSite::listar(sessao()));
        ADD_FAILURE() << "listed while signed out";
    } catch (...) {
        EXPECT_EQ(mensagens_api::textoDoErroDeMensagens(std::current_exception()),
                  u"Entre na sua conta Lumora para usar Mensagens.");
    }
}

TEST(RegistroDoChatDoSite, AppearanceDefaultsInOrderWithTheStoredKeysOver) {
    const Json padrao = aparencia_chat_site::aparenciaPadraoDoSite(std::nullopt);
    const Json esperado = {{"lancador", "bolha"}, {"janela", "flutuante"}, {"tema", "auto"},
                           {"fonte", "herdar"},   {"borda_x", 20},         {"borda_y", 20},
                           {"cantos", 16},        {"fundo", "#FFFFFF"},    {"texto", "#172033"},
                           {"texto_lancador", ""}};
    // Compared as text because the order of the keys is part of what is checked.
    EXPECT_EQ(json::compacto(padrao), json::compacto(esperado)) << "the same keys in the same order";
    const Json guardada = {{"tema", "escuro"}, {"extra", 1}};
    Json comTema = esperado;
    // Assigning to an existing key keeps its place, while `extra` is new and goes last; the merged
    // result must have that same order.
    comTema["tema"] = "escuro";
    comTema["extra"] = 1;
    EXPECT_EQ(json::compacto(aparencia_chat_site::aparenciaPadraoDoSite(guardada)), json::compacto(comTema));
    EXPECT_EQ(guardada, (Json{{"tema", "escuro"}, {"extra", 1}})) << "the stored object is not changed";
}

TEST(RegistroDoChatDoSite, TheColourOfAChatFromItsText) {
    // The digits are read as one hexadecimal number whose low 24 bits are the colour. `#abc` is
    // therefore 0x000ABC, giving 00, 0A, BC rather than the doubled digits of CSS, and `#80FF0000`
    // loses its top byte and gives FF, 00, 00. Empty text, a lone `#`, a non-hex digit, a second
    // `#` or a sign fall back to 4F46E5.
    const struct {
        QString texto;
        QRgb cor;
    } casos[] = {
        {u""_s, qRgb(0x4F, 0x46, 0xE5)},
        {u"#"_s, qRgb(0x4F, 0x46, 0xE5)},
        {u"#12G456"_s, qRgb(0x4F, 0x46, 0xE5)},
        {u"4F46E5"_s, qRgb(0x4F, 0x46, 0xE5)},
        {u"#abc"_s, qRgb(0x00, 0x0A, 0xBC)},
        {u"#80FF0000"_s, qRgb(0xFF, 0x00, 0x00)},
        {u"#112233"_s, qRgb(0x11, 0x22, 0x33)},
        {u"##112233"_s, qRgb(0x4F, 0x46, 0xE5)},
        {u"-112233"_s, qRgb(0x4F, 0x46, 0xE5)},
        // More digits than 64 bits hold do not read either.
        {u"#112233445566778899"_s, qRgb(0x4F, 0x46, 0xE5)},
    };
    for (const auto& c : casos) {
        const QColor cor = chat_do_site::_corDe(c.texto);
        // `rgba()` includes the alpha, so `#80FF0000` has to come out opaque, not half
        // transparent.
        EXPECT_EQ(cor.rgba(), c.cor | 0xFF000000u) << c.texto.toStdString();
        EXPECT_EQ(cor.alpha(), 255) << c.texto.toStdString();
    }
}

TEST(RegistroDoChatDoSite, ALogoBecomesA256SquarePngAndAnythingElseComesBackAsItCame) {
    const auto ladoDe = [](const QByteArray& bytes) {
        QBuffer b;
        // `setData` must come before `open`, as QBuffer ignores it on an open buffer.
        b.setData(bytes);
        b.open(QIODevice::ReadOnly);
        QImageReader r(&b);
        return std::make_pair(r.format(), r.size());
    };
    // A 2:1 picture still yields a square. Only format and size are checked, not how the picture
    // is fitted into it.
    const QByteArray reduzida = apoio::aguardar(chat_do_site::reduzirLogo(png(100, 50)));
    EXPECT_EQ(ladoDe(reduzida), std::make_pair(QByteArray("png"), QSize(256, 256)));
    // A large JPEG too, and a small one is scaled up.
    QImage foto(1200, 900, QImage::Format_RGB32);
    foto.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer b(&jpeg);
    b.open(QIODevice::WriteOnly);
    foto.save(&b, "JPEG");
    EXPECT_EQ(ladoDe(chat_do_site::reduzirLogoAgora(jpeg)),
              std::make_pair(QByteArray("png"), QSize(256, 256)));
    EXPECT_EQ(ladoDe(chat_do_site::reduzirLogoAgora(png(1, 1))).second, QSize(256, 256));
    // The truncated PNG keeps its 8-byte signature but ends inside the 25-byte header chunk, so it
    // looks like a PNG and still cannot be decoded. Failure raises nothing: the caller simply gets
    // its own bytes back.
    for (const QByteArray& nada :
         {QByteArray("não é uma imagem"), QByteArray(), png(10, 10).left(30), QByteArray(4096, '\xFF')})
        EXPECT_EQ(apoio::aguardar(chat_do_site::reduzirLogo(nada)), nada);
}

TEST(RegistroDoChatDoSite, AStoredChatReadsWithItsDefaults) {
    EXPECT_TRUE(chat_do_site::ativo(Json::object()));
    EXPECT_TRUE(chat_do_site::ativo(Json{{"ativo", true}}));
    // A null counts like a missing key, so the chat stays on; here only an explicit `false` turns
    // it off.
    EXPECT_TRUE(chat_do_site::ativo(Json{{"ativo", nullptr}}));
    EXPECT_FALSE(chat_do_site::ativo(Json{{"ativo", false}}));
    EXPECT_EQ(chat_do_site::modoDe(Json::object()), u"desligado");
    EXPECT_EQ(chat_do_site::modoDe(Json{{"modo", "sugerir"}}), u"sugerir");
    EXPECT_EQ(chat_do_site::horarioDe(Json::object()), (Json{{"ligado", false},
                                                             {"dias", Json::array({0, 1, 2, 3, 4})},
                                                             {"inicio", "09:00"},
                                                             {"fim", "18:00"},
                                                             {"fuso", "America/Sao_Paulo"}}));
    // Days in another numeric form are truncated; what is no day is dropped.
    const Json h =
        chat_do_site::horarioDe(Json{{"horario", {{"dias", Json::array({5.0, 6.7, "1", 9, -1})}}}});
    // 5.0 becomes 5 and 6.7 becomes 6; the text "1" is dropped although it looks like a number,
    // and 9 and -1 are out of range. The stored list replaces the default days instead of adding
    // to them, while the missing `inicio` is still filled in.
    EXPECT_EQ(h["dias"], Json::array({5, 6}));
    EXPECT_EQ(h["inicio"], "09:00");
}

TEST(RegistroDoChatDoSite, TheAdvancedGroupsInOrderWithEveryDefault) {
    const Json vazio = chat_do_site::configuracaoAvancadaDoSite(std::nullopt);
    // The quiet hours have their own defaults, unlike those of `horarioDe`: all seven days instead
    // of five, and a span from 22:00 to 08:00 that crosses midnight.
    const Json esperado = {
        {"prechat",
         {{"ligado", false},
          {"nome_obrigatorio", false},
          {"email", false},
          {"email_obrigatorio", false},
          {"telefone", false},
          {"telefone_obrigatorio", false},
          {"rotulos", {{"nome", ""}, {"email", ""}, {"telefone", ""}}},
          {"consentimento_obrigatorio", false},
          {"consentimento_texto", ""},
          {"campos", Json::array()}}},
        {"notificacoes",
         {{"modo", "humano"},
          {"silencio",
           {{"ligado", false},
            {"dias", Json::array({0, 1, 2, 3, 4, 5, 6})},
            {"inicio", "22:00"},
            {"fim", "08:00"},
            {"fuso", "America/Sao_Paulo"}}}}},
        {"identidade", {{"ligado", false}, {"obrigatoria", false}, {"tipo", "jwt"}}},
        {"departamentos", Json::array()},
        {"roteamento", {{"departamento_padrao", ""}, {"sem_equipe", "fila"}, {"email", ""}}},
        {"paginas",
         {{"permitidas", Json::array()}, {"bloqueadas", Json::array()}, {"ocultar_fora_horario", false}}},
        {"webhooks", Json::array()}};
    EXPECT_EQ(json::compacto(vazio), json::compacto(esperado));
    // A chat with none of the groups gives the same result as no chat, and its `nome` is not
    // carried over.
    EXPECT_EQ(json::compacto(chat_do_site::configuracaoAvancadaDoSite(Json{{"nome", "Loja"}})),
              json::compacto(esperado));
}

TEST(RegistroDoChatDoSite, StoredGroupsAreCompletedOnlyWhereTheRecordSaysSo) {
    const Json chat = {
        {"nome", "Loja"},
        {"notificacoes", {{"modo", "tudo"}, {"silencio", {{"ligado", true}}}, {"extra", 3}}},
        {"prechat", {{"ligado", true}, {"rotulos", {{"nome", "Seu nome"}}}}},
        {"departamentos", Json::array({Json{{"id", "setor_1"}, {"nome", "Vendas"}}, Json("x"), Json(7)})},
        {"roteamento", "não é um grupo"},
        {"webhooks", Json{{"url", "https://a.example"}}}};
    const Json copia = chat;
    Json r = chat_do_site::configuracaoAvancadaDoSite(chat);
    // `silencio` is completed key by key: `ligado` comes from the chat and the other four from the
    // defaults.
    EXPECT_EQ(r["notificacoes"]["silencio"], (Json{{"ligado", true},
                                                   {"dias", Json::array({0, 1, 2, 3, 4, 5, 6})},
                                                   {"inicio", "22:00"},
                                                   {"fim", "08:00"},
                                                   {"fuso", "America/Sao_Paulo"}}));
    EXPECT_EQ(r["notificacoes"]["modo"], "tudo");
    EXPECT_EQ(r["notificacoes"]["extra"], 3) << "keys the app does not know go back";
    // A stored "rotulos" replaces the default whole.
    EXPECT_EQ(r["prechat"]["rotulos"], (Json{{"nome", "Seu nome"}}));
    EXPECT_EQ(r["prechat"]["ligado"], true);
    // Entries that are not objects, here "x" and 7, are dropped and the rest are kept.
    EXPECT_EQ(r["departamentos"], Json::array({Json{{"id", "setor_1"}, {"nome", "Vendas"}}}));
    // A group stored as something other than an object gives way to its defaults.
    EXPECT_EQ(r["roteamento"]["sem_equipe"], "fila");
    // A lone object is not wrapped into a list; anything but an array here reads as empty.
    EXPECT_EQ(r["webhooks"], Json::array());
    // Editing the record leaves the caller's chat as it was.
    r["notificacoes"]["silencio"]["ligado"] = false;
    r["prechat"]["rotulos"]["email"] = "E-mail";
    r["departamentos"][0]["nome"] = "Suporte";
    // The edits above reach a nested object, a replaced object and an array element, so sharing at
    // any of those depths would show up in this comparison.
    EXPECT_EQ(chat, copia);
}
