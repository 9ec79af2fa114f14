#include "mensagens/site/perfil_visitante_site.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const std::string kRef(64, 'a');
const std::string kOutraRef(64, 'b');

Json perfil(const std::string& kind = "site_login", qint64 asof = 1'700'000'000,
            const std::string& ref = kRef) {
    return Json{{"nome", kind == "unverified" ? "" : "Ana Souza"},
                {"email", kind == "unverified" ? "" : "ana@exemplo.com"},
                {"telefone", ""},
                {"id_cliente", kind == "unverified" ? "" : "c-77"},
                {"cadastro_url", kind == "unverified" ? "" : "https://loja.exemplo.com/conta"},
                {"kind", kind},
                {"asof", asof},
                {"source_ref", ref}};
}

std::optional<PerfilVisitanteSite> ler(const Json& o) {
    return PerfilVisitanteSite::lerParaTeste(o, 10);
}

} // namespace

TEST(PerfilVisitanteSite, CountsCodePointsAndRefusesControlCharacters) {
    Json o = perfil();
    o["nome"] = std::string(512, 'x');
    EXPECT_TRUE(ler(o));
    o["nome"] = std::string(513, 'x');
    EXPECT_FALSE(ler(o));
    // 512 emoji outside the basic plane are 1024 UTF-16 units but 512 code points.
    QString emojis;
    for (int i = 0; i < 512; ++i)
        emojis += u"😀"_s;
    o["nome"] = json::js(emojis);
    EXPECT_TRUE(ler(o));
    o["nome"] = json::js(emojis + u"😀"_s);
    EXPECT_FALSE(ler(o));

    o = perfil();
    o["email"] = "ana@exemplo.com\nBcc: x@y";
    EXPECT_FALSE(ler(o));
    o = perfil();
    o["telefone"] = "11\t9999";
    EXPECT_FALSE(ler(o));
    o = perfil();
    o["nome"] = "Ana\x7f";
    EXPECT_FALSE(ler(o));
}

TEST(PerfilVisitanteSite, RequiresEveryTextKeyAndAValidKindTimeAndReference) {
    Json o = perfil();
    o.erase("telefone");
    EXPECT_FALSE(ler(o));
    o = perfil();
    o["telefone"] = 11999;
    EXPECT_FALSE(ler(o));
    o = perfil();
    o["kind"] = "admin";
    EXPECT_FALSE(ler(o));
    for (const Json asof : {Json(0), Json(253402300800LL), Json(1.5), Json("1700000000")}) {
        o = perfil();
        o["asof"] = asof;
        EXPECT_FALSE(ler(o)) << asof.dump();
    }
    o = perfil();
    o["asof"] = 253402300799LL;
    EXPECT_TRUE(ler(o));
    o = perfil();
    o["source_ref"] = std::string(64, 'A');
    EXPECT_FALSE(ler(o));
    o["source_ref"] = std::string(63, 'a');
    EXPECT_FALSE(ler(o));
}

TEST(PerfilVisitanteSite, SignUpAddressMustBeASecureAddressWithoutCredentialsOrFragment) {
    const struct {
        const char* url;
        bool aceito;
    } casos[] = {{"", true},
                 {"https://loja.exemplo.com/cadastro?x=1", true},
                 {"http://loja.exemplo.com/cadastro", false},
                 {"https://ana:senha@loja.exemplo.com/", false},
                 {"https://loja.exemplo.com/#topo", false},
                 {"javascript:alert(1)", false},
                 {"https:///sem-host", false}};
    for (const auto& c : casos) {
        Json o = perfil();
        o["cadastro_url"] = c.url;
        EXPECT_EQ(ler(o).has_value(), c.aceito) << c.url;
    }
}

TEST(PerfilVisitanteSite, UnverifiedCarriesNoIdentity) {
    auto p = ler(perfil("unverified"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->identificado_em, 0);
    Json o = perfil("unverified");
    o["email"] = "ana@exemplo.com";
    EXPECT_FALSE(ler(o));
    p = ler(perfil("guest_informado", 1'700'000'123));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->identificado_em, 1'700'000'123);
    EXPECT_EQ(p->mensagem, 10);
}

TEST(PerfilVisitanteSite, StoredFormRoundTripsAndRejectsImpossibleValues) {
    const auto p = ler(perfil());
    ASSERT_TRUE(p);
    const Json guardado = p->toJson();
    std::vector<std::string> chaves;
    for (auto it = guardado.begin(); it != guardado.end(); ++it)
        chaves.push_back(it.key());
    EXPECT_EQ(chaves,
              (std::vector<std::string>{"nome", "email", "telefone", "id_cliente", "cadastro_url", "kind",
                                        "asof", "source_ref", "mensagem", "identificado_em"}));
    EXPECT_EQ(PerfilVisitanteSite::doCache(guardado), p);

    Json o = guardado;
    o["identificado_em"] = p->asof + 1;
    EXPECT_FALSE(PerfilVisitanteSite::doCache(o));
    o.erase("identificado_em");
    EXPECT_FALSE(PerfilVisitanteSite::doCache(o));
    o = guardado;
    o["mensagem"] = 2147483648LL;
    EXPECT_FALSE(PerfilVisitanteSite::doCache(o));
    EXPECT_FALSE(PerfilVisitanteSite::doCache(Json::array()));
}

TEST(PerfilVisitanteSite, EventMustNameItsOwnConversationAndABridgeAccount) {
    const auto evento = [](const std::string& conta, const std::string& conversa, const std::string& id) {
        return Json{{"t", "perfil"},
                    {"conta", conta},
                    {"conversa", conversa},
                    {"id", id},
                    {"perfil_visitante", perfil()}};
    };
    const auto p = PerfilVisitanteSite::deEvento(evento("site:cw.2.6", "41", "perfil.cw.2.6.41.900"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->mensagem, 900);
    EXPECT_FALSE(PerfilVisitanteSite::deEvento(evento("site:cw.2.6", "41", "perfil.cw.2.6.42.900")));
    EXPECT_FALSE(PerfilVisitanteSite::deEvento(evento("site:cw.2.6", "41", "perfil.cw.2.6.41.0900")));
    EXPECT_FALSE(PerfilVisitanteSite::deEvento(evento("site:cw.2.6", "41", "perfil.cw.2.6.41.2147483648")));
    EXPECT_FALSE(PerfilVisitanteSite::deEvento(evento("site:cw.2.4", "41", "perfil.cw.2.4.41.900")));
    EXPECT_FALSE(PerfilVisitanteSite::deEvento(evento("site:CW.2.6", "41", "perfil.cw.2.6.41.900")));
    EXPECT_FALSE(PerfilVisitanteSite::deEvento(evento("site:cw.2.6", "041", "perfil.cw.2.6.041.900")));
    Json e = evento("site:cw.2.6", "41", "perfil.cw.2.6.41.900");
    e["t"] = "msg";
    EXPECT_FALSE(PerfilVisitanteSite::deEvento(e));
}

TEST(PerfilVisitanteSite, MergeNeverLetsAWeakerReportReplaceAVerifiedIdentity) {
    const auto com = [](const std::string& kind, qint64 asof, qint64 mensagem,
                        const std::string& ref = kRef) {
        return *PerfilVisitanteSite::lerParaTeste(perfil(kind, asof, ref), mensagem);
    };
    const auto convidado = com("guest_informado", 100, 5);
    const auto login = com("site_login", 200, 6);
    EXPECT_EQ(PerfilVisitanteSite::mesclar(convidado, login), login);
    EXPECT_EQ(PerfilVisitanteSite::mesclar(login, convidado), login); // older
    EXPECT_EQ(PerfilVisitanteSite::mesclar(login, com("guest_informado", 200, 6)),
              login); // same time and message
    EXPECT_EQ(PerfilVisitanteSite::mesclar(std::nullopt, login), login);
    EXPECT_EQ(PerfilVisitanteSite::mesclar(login, std::nullopt), login);

    const auto anonimo = com("unverified", 300, 9);
    const auto mantido = PerfilVisitanteSite::mesclar(login, anonimo);
    ASSERT_TRUE(mantido);
    EXPECT_EQ(mantido->kind, u"site_login"_s);
    EXPECT_EQ(mantido->nome, u"Ana Souza"_s);
    EXPECT_EQ(mantido->asof, 300);
    EXPECT_EQ(mantido->mensagem, 9);
    EXPECT_EQ(mantido->identificado_em, 200);

    const auto deOutraFonte = com("unverified", 300, 9, kOutraRef);
    EXPECT_EQ(PerfilVisitanteSite::mesclar(login, deOutraFonte), deOutraFonte);
    EXPECT_EQ(PerfilVisitanteSite::mesclar(com("unverified", 100, 1), anonimo), anonimo);
}
