// What a shared AI chat takes from its room beside the messages: the unread divider placed once
// per live session, the room's settings mirrored into a mirror conversation (never from a stale
// answer, never an MCP server this desktop does not have), and the settings its owner publishes
// before a prompt (only the owner, only when they differ).

#include "equipe/chat_compartilhado.h"

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "data/store.h"
#include "equipe/equipe_apoio.h"

#include <QCoro/QCoroTask>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace equipe_teste;
using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

class AjustesCompartilhados : public NaContaDaEquipe {
protected:
    void SetUp() override {
        NaContaDaEquipe::SetUp();
        partes_da_raiz::refazerChatCompartilhado();
        const QString equipe = equipeDaAnaEDoBruno(u"Loja"_s);
        sala = conta.equipes.criarSala(equipe,
                                       Json{{"tipo", "ia"},
                                            {"nome", "Vitrine"},
                                            {"membros", Json::array({json::js(kAna), json::js(kBruno)})}},
                                       kAna);
        estado().envio().ligar();
        entrar(kAna);
    }
    void TearDown() override {
        partes_da_raiz::refazerChatCompartilhado();
        NaContaDaEquipe::TearDown();
    }
    static ChatCompartilhado& chat() { return servicos::chatCompartilhado(); }
    // The mirror of the room, stored as the opening would, without pulling the room.
    Conversation espelho() {
        const qint64 agora = app_state::nowMs();
        Conversation c(u"sala_"_s + sala, u"Vitrine"_s, u"p1"_s, u"m1"_s, agora, agora,
                       estado().sessaoDaConta().contaDasConversas());
        c.sincroniza = false;
        aguardar(servicos::db().upsertConversation(c));
        return c;
    }
    static Json mensagem(const QString& id, qint64 ordem, const QString& autor, Json extra = Json::object()) {
        Json m{{"id", json::js(id)},
               {"ordem", ordem},
               {"tipo", "texto"},
               {"texto", "oi"},
               {"criada_em", 1'000 + ordem},
               {"autor_id", json::js(autor)},
               {"autor_nome", "Alguém"}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            m[it.key()] = it.value();
        return m;
    }
    std::optional<Conversation> guardada(const QString& id) const {
        return aguardar(servicos::db().getConversation(id));
    }

    QString sala;
};

TEST_F(AjustesCompartilhados, TheUnreadDividerStandsAtTheFirstUnreadMessageOfOthers) {
    const Conversation c = espelho();
    // Ten messages of others (b1…b10), among them the person's own, a notice, a waiting prompt
    // and a deleted message, none of which counts.
    Json lista = Json::array();
    qint64 ordem = 0;
    for (int i = 1; i <= 10; ++i) {
        lista.push_back(mensagem(u"b"_s + QString::number(i), ++ordem, kBruno));
        if (i == 3) lista.push_back(mensagem(u"minha"_s, ++ordem, kAna));
        if (i == 5) lista.push_back(mensagem(u"aviso"_s, ++ordem, kBruno, {{"tipo", "sistema"}}));
        if (i == 7) lista.push_back(mensagem(u"fila"_s, ++ordem, kBruno, {{"estado", "na_fila"}}));
        if (i == 8) lista.push_back(mensagem(u"apagada"_s, ++ordem, kBruno, {{"apagada", true}}));
    }
    const struct {
        const char* caso;
        Json naoLidas;
        const char* primeira;
    } casos[] = {
        {"3 unread among 10: the 8th", 3, "eq_b8"},
        {"1 unread: the last", 1, "eq_b10"},
        {"12 unread: the first", 12, "eq_b1"},
        {"10 unread: the first", 10, "eq_b1"},
        {"none unread", 0, nullptr},
        {"a negative count", -4, nullptr},
        {"no count", Json(), nullptr},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        partes_da_raiz::refazerChatCompartilhado();
        Json mapa{{"id", json::js(sala)}, {"tipo", "ia"}};
        if (!caso.naoLidas.is_null()) mapa["nao_lidas"] = caso.naoLidas;
        aguardar(chat().aplicar(sala, Json{{"sala", mapa}, {"mensagens", lista}, {"completo", true}}));
        const auto marcador = chat().marcadorDeNaoLidas(c.id);
        if (!caso.primeira) {
            EXPECT_FALSE(marcador);
            continue;
        }
        ASSERT_TRUE(marcador);
        EXPECT_EQ(marcador->mensagemId, QString::fromLatin1(caso.primeira));
        EXPECT_EQ(marcador->naoLidas, caso.naoLidas.get<qint64>());
    }
}

TEST_F(AjustesCompartilhados, TheDividerIsPlacedOnceOnAWholeHistoryAndAgainForANewLiveSession) {
    const Conversation c = espelho();
    const Json lista = Json::array({mensagem(u"b1"_s, 1, kBruno), mensagem(u"b2"_s, 2, kBruno)});
    const auto resposta = [&](qint64 naoLidas, bool completo) {
        return Json{{"sala", {{"id", json::js(sala)}, {"tipo", "ia"}, {"nao_lidas", naoLidas}}},
                    {"mensagens", lista},
                    {"completo", completo}};
    };
    aguardar(chat().aplicar(sala, resposta(2, false)));
    EXPECT_FALSE(chat().marcadorDeNaoLidas(c.id)) << "an incremental answer places nothing";
    aguardar(chat().aplicar(sala, resposta(1, true)));
    ASSERT_TRUE(chat().marcadorDeNaoLidas(c.id));
    EXPECT_EQ(chat().marcadorDeNaoLidas(c.id)->mensagemId, u"eq_b2"_s);
    // The room marks them read as the chat shows them: the divider stays where it was.
    aguardar(chat().aplicar(sala, resposta(0, true)));
    ASSERT_TRUE(chat().marcadorDeNaoLidas(c.id));
    EXPECT_EQ(chat().marcadorDeNaoLidas(c.id)->mensagemId, u"eq_b2"_s);
    EXPECT_FALSE(chat().marcadorDeNaoLidas(u"outra"_s)) << "another conversation has none";

    // Opening the room again starts a live session: its first whole history places it anew
    // (here the stand-in's room, which has nothing unread).
    aguardar(estado().conversaAberta().abrirConversa(c.id));
    chat().seguirAoVivo(c.id);
    EXPECT_FALSE(chat().marcadorDeNaoLidas(c.id)) << "cleared as the session starts";
    ate([&] { return !pedidosEm(u"/sala/"_s + sala).isEmpty(); });
    chat().seguirAoVivo(std::nullopt);
    girar();
    EXPECT_FALSE(chat().marcadorDeNaoLidas(c.id));
}

// Opened after a first pull, the room's live session still reads the whole history first, and
// its divider stands at the first message the person had not read.
TEST_F(AjustesCompartilhados, OpeningARoomWithUnreadMessagesPlacesItsDividerOnTheFirstLivePass) {
    conta.equipes.mensagemNaSala(sala, kBruno, u"Um"_s);
    conta.equipes.mensagemNaSala(sala, kBruno, u"Dois"_s);
    const std::optional<Conversation> c = aguardar(chat().garantirConversa(sala, u"ana@lumora.local"_s));
    ASSERT_TRUE(c);
    aguardar(estado().conversaAberta().abrirConversa(c->id));
    chat().seguirAoVivo(c->id);
    ate([&] { return chat().marcadorDeNaoLidas(c->id).has_value(); });
    const auto marcador = chat().marcadorDeNaoLidas(c->id);
    ASSERT_TRUE(marcador);
    EXPECT_EQ(marcador->naoLidas, 2);
    QString um;
    for (const Message& m : aguardar(servicos::db().listMessages(c->id)))
        if (m.text() == u"Um"_s) um = m.id;
    EXPECT_EQ(marcador->mensagemId, um);
    const QList<apoio::PedidoGravado> leituras = pedidosEm(u"/sala/"_s + sala);
    ASSERT_GE(leituras.size(), 2);
    EXPECT_TRUE(leituras[1].consulta.contains(u"desde=0&"_s)) << leituras[1].consulta.toStdString();
    chat().seguirAoVivo(std::nullopt);
    girar();
}

TEST_F(AjustesCompartilhados, AMirrorRunsAsItsRoomIsSetButNeverFromAStaleAnswer) {
    const Conversation c = espelho();
    const auto resposta = [&](qint64 seq, Json mapa) {
        mapa["id"] = json::js(sala);
        mapa["tipo"] = "ia";
        return Json{{"sala", mapa}, {"seq", seq}, {"mensagens", Json::array()}};
    };
    aguardar(chat().aplicar(
        sala,
        resposta(5, {{"modelo", "Modelo Novo"},
                     {"ajustes", {{"web", "on"}, {"thinking", "high"}, {"mcps", Json::array({"busca"})}}}})));
    std::optional<Conversation> agora = guardada(c.id);
    ASSERT_TRUE(agora);
    EXPECT_EQ(agora->model, u"Modelo Novo"_s);
    EXPECT_EQ(agora->webMode, u"on"_s);
    EXPECT_TRUE(agora->web);
    EXPECT_EQ(agora->thinking, u"high"_s);
    // "busca" is no server of this desktop: it never joins the conversation's servers.
    EXPECT_EQ(servicos::store().mcpsCravados().value(c.id), QStringList{});

    // An answer older than seq 5 (a replay) moves nothing; a newer one does.
    aguardar(chat().aplicar(
        sala, resposta(4, {{"modelo", "Velho"}, {"nome", "Nome velho"}, {"ajustes", {{"web", "off"}}}})));
    agora = guardada(c.id);
    ASSERT_TRUE(agora);
    EXPECT_EQ(agora->model, u"Modelo Novo"_s);
    EXPECT_EQ(agora->webMode, u"on"_s);
    EXPECT_EQ(agora->title, u"Vitrine"_s);

    // A room that runs on a participant's computer keeps the mirror's own model.
    aguardar(chat().aplicar(sala, resposta(6, {{"onde", "pc"},
                                               {"modelo", "Do PC"},
                                               {"nome", "Vitrine nova"},
                                               {"ajustes", {{"web", "off"}, {"thinking", "low"}}}})));
    agora = guardada(c.id);
    ASSERT_TRUE(agora);
    EXPECT_EQ(agora->model, u"Modelo Novo"_s);
    EXPECT_EQ(agora->webMode, u"off"_s);
    EXPECT_FALSE(agora->web);
    EXPECT_EQ(agora->thinking, u"low"_s);
    EXPECT_EQ(agora->title, u"Vitrine nova"_s);
}

TEST_F(AjustesCompartilhados, WhatTheOwnerPublishesAndWhen) {
    using Dono = AnfitriaoDoChatCompartilhado::AjustesDoDono;
    const Json ajustes{{"mcps", Json::array({"busca"})}, {"web", "on"}, {"thinking", "high"}};
    const auto dono = [&](bool codigo) {
        Dono d;
        d.codigo = codigo;
        d.ajustes = ajustes;
        d.provedorDaNuvem = u"nuvem"_s;
        return d;
    };
    const auto conversa = [](const char* provedor, const char* modelo) {
        return Conversation(u"c"_s, u"t"_s, QString::fromLatin1(provedor), QString::fromUtf8(modelo), 1, 1,
                            {});
    };
    const Json minha{{"criada_por", json::js(kAna)}};
    const struct {
        const char* caso;
        Dono d;
        Conversation c;
        Json mapa;
        std::optional<Json> esperado;
    } casos[] = {
        {"the cloud provider: the model, in the cloud", dono(false), conversa("nuvem", " Lumora Max "), minha,
         Json{{"modo", "chat"}, {"ajustes", ajustes}, {"modelo", "Lumora Max"}, {"onde", "nuvem"}}},
        {"the cloud provider, whoever hosts the room", dono(false), conversa("nuvem", "m"),
         Json{{"criada_por", json::js(kAna)}, {"sou_host", false}},
         Json{{"modo", "chat"}, {"ajustes", ajustes}, {"modelo", "m"}, {"onde", "nuvem"}}},
        {"a room already in the cloud with the same model", dono(false), conversa("nuvem", "m"),
         Json{{"criada_por", json::js(kAna)},
              {"modo", "chat"},
              {"ajustes", ajustes},
              {"modelo", "m"},
              {"onde", "nuvem"}},
         std::nullopt},
        {"the local AI on the host", dono(true), conversa("lumora-local", "qwen"), minha,
         Json{{"modo", "code"}, {"ajustes", ajustes}, {"modelo", "qwen"}, {"onde", "pc"}}},
        {"the local AI, not the host: no where", dono(false), conversa("lumora-local", "qwen"),
         Json{{"criada_por", json::js(kAna)}, {"sou_host", false}},
         Json{{"modo", "chat"}, {"ajustes", ajustes}, {"modelo", "qwen"}}},
        {"another provider: mode and settings only", dono(false), conversa("openai", "gpt"), minha,
         Json{{"modo", "chat"}, {"ajustes", ajustes}}},
        {"a blank model is not sent", dono(false), conversa("nuvem", "  "), minha,
         Json{{"modo", "chat"}, {"ajustes", ajustes}, {"onde", "nuvem"}}},
        {"the owner by the room's word", dono(false), conversa("openai", "gpt"),
         Json{{"criada_por", json::js(kBruno)}, {"sou_dono_conversa", true}},
         Json{{"modo", "chat"}, {"ajustes", ajustes}}},
        {"a guest publishes nothing", dono(false), conversa("nuvem", "m"),
         Json{{"criada_por", json::js(kBruno)}}, std::nullopt},
        {"the room holds them already", dono(false), conversa("openai", "gpt"),
         Json{{"criada_por", json::js(kAna)}, {"modo", "chat"}, {"ajustes", ajustes}, {"modelo", "outro"}},
         std::nullopt},
        {"the room's model is compared only when sent", dono(false), conversa("nuvem", "m"),
         Json{{"criada_por", json::js(kAna)},
              {"modo", "chat"},
              {"ajustes", ajustes},
              {"modelo", "outro"},
              {"onde", "pc"}},
         Json{{"modo", "chat"}, {"ajustes", ajustes}, {"modelo", "m"}, {"onde", "nuvem"}}},
        {"no room map", dono(false), conversa("openai", "gpt"), Json(), std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ChatCompartilhado::ajustesParaPublicar(c.d, c.c, c.mapa, kAna), c.esperado) << c.caso;
    EXPECT_EQ(
        ChatCompartilhado::ajustesParaPublicar(dono(false), conversa("openai", "gpt"), minha, QString()),
        std::nullopt)
        << "signed out, nobody is the creator";
}

TEST_F(AjustesCompartilhados, TheOwnersPromptCarriesItsSettingsToTheRoomOnceAndAGuestsNever) {
    // The queue stays paused: the prompts wait in the room, none is answered here.
    (*conta.equipes.sala(sala))["pausada"] = true;
    const std::optional<Conversation> c = aguardar(chat().garantirConversa(sala, u"ana@lumora.local"_s));
    ASSERT_TRUE(c);
    const auto naSala = [&](const QString& texto) {
        for (const Json& x : conta.equipes.mensagensDe(sala))
            if (x.value("texto", Json()) == json::utf8(texto)) return true;
        return false;
    };
    // Each prompt then waits for its turn in the paused room, until its account is gone.
    std::vector<QCoro::Task<>> esperando;
    const auto perguntarComo = [&](const Conversation& conversa, const QString& quem, const char* nome,
                                   const QString& texto) {
        Message m(app_state::newId(), conversa.id, u"user"_s, {ContentPart::text(texto)}, app_state::nowMs(),
                  app_state::nowMs());
        m.status = QString::fromLatin1(models::statusNaFila);
        aguardar(servicos::db().upsertMessage(m));
        esperando.push_back(chat().levarAFila(conversa.id, m, Json{{"id", json::js(quem)}, {"nome", nome}}));
        ate([&] { return naSala(texto); });
    };
    const auto perguntar = [&](const QString& texto) { perguntarComo(*c, kAna, "Ana", texto); };
    const auto patches = [&] {
        QList<Json> r;
        for (const apoio::PedidoGravado& p : pedidosEm(u"/sala/"_s + sala))
            if (p.metodo == "PATCH") r << json::ler(p.corpo);
        return r;
    };
    perguntar(u"Primeira"_s);
    ASSERT_EQ(patches().size(), 1);
    const Json corpo = patches().first();
    const Json ajustes = estado().ajustes().ajustesDaConversa(*c);
    EXPECT_EQ(json::compacto(corpo), json::compacto(Json{{"modo", "chat"},
                                                         {"ajustes", ajustes},
                                                         {"modelo", json::utf8(c->model.trimmed())},
                                                         {"onde", "nuvem"}}));
    EXPECT_EQ(conta.equipes.sala(sala)->value("ajustes", Json()), ajustes) << "the room holds them";
    EXPECT_EQ(conta.equipes.sala(sala)->value("onde", Json()), "nuvem") << "it runs on the account's cloud";
    // The room's map is the PATCH's answer: a second prompt with the same settings sends none.
    perguntar(u"Segunda"_s);
    EXPECT_EQ(patches().size(), 1);

    // Bruno is a guest of Ana's conversation: his prompt never carries settings.
    partes_da_raiz::refazerChatCompartilhado();
    entrar(kBruno);
    const std::optional<Conversation> dele = aguardar(chat().garantirConversa(sala, u"bruno@lumora.local"_s));
    ASSERT_TRUE(dele);
    perguntarComo(*dele, kBruno, "Bruno", u"Dele"_s);
    EXPECT_EQ(patches().size(), 1);

    // Signed out, every wait ends at its next look at the room: the held asks and the pauses
    // between them run on this case's clock, which is let run until they have.
    sair();
    ate([&] {
        avancar(1'000);
        return std::all_of(esperando.begin(), esperando.end(),
                           [](const QCoro::Task<>& t) { return t.isReady(); });
    });
}

} // namespace
