// How a shared chat stops being shared, as the team inbox and the rooms tell it: a guest's
// mirror whose room left the inbox goes only when the room refuses it, a few rooms checked per
// change; an owner's ended room has its whole history recovered first; a room private here and
// shared again is followed again; links too young for the inbox stay; the named watchers run
// one per name and eight at most; a refused turn shows its prompt failed.

#include "equipe/chat_compartilhado.h"

#include "core/app_state/app_state.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/diagnostico/log_local.h"
#include "data/db.h"
#include "data/store.h"
#include "equipe/equipe_apoio.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace equipe_teste;
using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// The answer of a task nobody else waits for.
QCoro::Task<> guardarEm(QCoro::Task<bool> tarefa, std::optional<bool>* resultado) {
    *resultado = co_await std::move(tarefa);
}

class FimDoCompartilhamento : public NaContaDaEquipe {
protected:
    void SetUp() override {
        NaContaDaEquipe::SetUp();
        partes_da_raiz::refazerChatCompartilhado();
        equipe = equipeDaAnaEDoBruno(u"Loja"_s);
        estado().envio().ligar();
        ligar();
    }
    void TearDown() override {
        partes_da_raiz::refazerChatCompartilhado();
        NaContaDaEquipe::TearDown();
    }
    static ChatCompartilhado& chat() { return servicos::chatCompartilhado(); }
    // The engine as the program starts it: the saved facts back, then the inbox followed.
    static void ligar() {
        partes_da_raiz::refazerChatCompartilhado();
        aguardar(chat().ligarMotor());
    }

    // An AI room of Ana's that Bruno is in.
    QString salaDaAna(const QString& nome = u"Vitrine"_s) {
        const QString id =
            conta.equipes.criarSala(equipe,
                                    Json{{"tipo", "ia"},
                                         {"nome", json::js(nome)},
                                         {"membros", Json::array({json::js(kAna), json::js(kBruno)})}},
                                    kAna);
        // As a share begins it: the notice, then what is said after.
        conta.equipes.mensagemNaSala(id, kAna, u"Ana compartilhou esta conversa."_s, u"sistema"_s);
        conta.equipes.mensagemNaSala(id, kAna, u"Oi, "_s + nome);
        return id;
    }
    // The room's mirror on the signed-in person's desktop, in the conversation list.
    void abrirEspelho(const QString& sala) {
        ASSERT_TRUE(aguardar(chat().garantirConversa(sala, estado().sessaoDaConta().contaDasConversas())));
        aguardar(estado().lista().recarregarConversas());
    }
    bool existe(const QString& conversaId) { return aguardar(servicos::db().conversationExists(conversaId)); }
    // One change of the team inbox: these rows, loaded.
    void caixaCom(const QList<QString>& salas, const std::function<void(Json&)>& ajustar = {}) {
        Json lista = Json::array();
        for (const QString& s : salas) {
            Json linha{{"id", json::js(s)},        {"tipo", "ia"},   {"nome", "Sala"}, {"nao_lidas", 0},
                       {"pessoas", Json::array()}, {"atividade", 1}, {"criada_em", 1}};
            if (const Json* mapa = conta.equipes.sala(s))
                for (const char* chave : {"compartilhamento_ativo", "origem", "dono_conversa", "criada_por"})
                    if (mapa->contains(chave)) linha[chave] = (*mapa)[chave];
            linha["sou_dono_conversa"] =
                conta.equipes.sala(s) && json::formaDeTexto(linha.value("dono_conversa", Json(""))) ==
                                             estado().sessaoDaConta().idDaConta();
            if (ajustar) ajustar(linha);
            lista.push_back(linha);
        }
        servicos::caixaDaEquipe().aplicar(Json{{"conversas", lista}, {"seq", ++seqDaCaixa}});
    }
    // The queries of the GETs of a room, in order.
    QStringList leituras(const QString& sala) const {
        QStringList r;
        for (const apoio::PedidoGravado& p : pedidosEm(u"/sala/"_s + sala))
            if (p.metodo == "GET") r << p.consulta;
        return r;
    }
    int checagens(const QString& sala) const {
        return int(leituras(sala).count(u"desde=0&espera=0&limite=1"_s));
    }
    int puxadas(const QString& sala) const {
        return int(leituras(sala).count(u"desde=0&espera=0&limite=2000"_s));
    }
    // Every watcher started by the last change has run to its end.
    void esperarVigias() {
        girar();
        ate([] { return chat().tarefasDaCaixaEmCurso() == 0; });
        girar();
    }
    // The owner stops sharing the room on the server, as its take-out does.
    void encerrarNoServidor(const QString& sala) {
        (*conta.equipes.sala(sala))["compartilhamento_ativo"] = false;
        conta.equipes.mensagemNaSala(sala, kAna, u"Ana parou de compartilhar esta conversa."_s, u"sistema"_s);
    }
    QStringList textosDe(const QString& conversaId) {
        QStringList r;
        for (const Message& m : aguardar(servicos::db().listMessages(conversaId)))
            r << m.text();
        return r;
    }

    QString equipe;
    qint64 seqDaCaixa = 0;
};

// A guest's mirror whose room the inbox no longer lists is checked against the room; only a
// refusal (403/404) takes it away.
TEST_F(FimDoCompartilhamento, AGuestsMirrorGoesOnlyWhenItsVanishedRoomRefusesIt) {
    struct Caso {
        const char* caso;
        std::function<void(const QString&)> naSala;
        bool mantido;
    };
    const Caso casos[] = {
        {"the room still answers", [](const QString&) {}, true},
        {"403: he is out of it",
         [&](const QString& s) { (*conta.equipes.sala(s))["membros"] = Json::array({json::js(kAna)}); },
         false},
        {"404: the room is gone", [&](const QString& s) { conta.equipes.salas.remove(s); }, false},
        {"a server failure says nothing of the access",
         [&](const QString& s) { conta.falhar("GET", u"/v1/zu/equipe/sala/"_s + s, {500}); }, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        ligar();
        entrar(kBruno);
        const QString sala = salaDaAna();
        abrirEspelho(sala);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(chat()._convidadas().value(sala, false)) << "a guest of Ana's room";
        c.naSala(sala);
        caixaCom({});
        esperarVigias();
        EXPECT_EQ(checagens(sala), 1) << "the room was asked once";
        EXPECT_EQ(existe(u"sala_"_s + sala), c.mantido);
    }
}

TEST_F(FimDoCompartilhamento, FiveVanishedRoomsAreCheckedTwoPerChangeTheLongestUncheckedFirst) {
    entrar(kBruno);
    QStringList salas;
    for (int i = 0; i < 5; ++i) {
        salas << salaDaAna(u"Sala "_s + QString::number(i));
        abrirEspelho(salas.last());
        ASSERT_FALSE(HasFatalFailure());
    }
    salas.sort();
    const auto checadas = [&] {
        QList<int> r;
        for (const QString& s : salas)
            r << checagens(s);
        return r;
    };
    caixaCom({});
    esperarVigias();
    EXPECT_EQ(checadas(), (QList<int>{1, 1, 0, 0, 0})) << "two at first";
    caixaCom({});
    esperarVigias();
    EXPECT_EQ(checadas(), (QList<int>{1, 1, 1, 1, 0})) << "then the two never checked";
    avancar(10'000);
    caixaCom({});
    esperarVigias();
    EXPECT_EQ(checadas(), (QList<int>{1, 1, 1, 1, 1}))
        << "the last one; the next oldest was checked under 30 s ago and waits";
    avancar(19'999);
    caixaCom({});
    esperarVigias();
    EXPECT_EQ(checadas(), (QList<int>{1, 1, 1, 1, 1})) << "29.999 s after the first two: none yet";
    avancar(1);
    caixaCom({});
    esperarVigias();
    EXPECT_EQ(checadas(), (QList<int>{2, 2, 1, 1, 1})) << "30 s on, the first two again";
    for (const QString& s : std::as_const(salas))
        EXPECT_TRUE(existe(u"sala_"_s + s)) << "every room still answers";
}

TEST_F(FimDoCompartilhamento, ALinkTheInboxDoesNotListIsDroppedOnlyWhenTwoMinutesOld) {
    entrar(kAna);
    const QString listada = salaDaAna(u"Listada"_s);
    chat().registrarOrigem(u"c-nova"_s, u"sala-que-ainda-nao-veio"_s);
    chat().registrarOrigem(u"c-listada"_s, listada);
    avancar(90'000);
    caixaCom({listada});
    EXPECT_EQ(chat().origens().value(u"c-nova"_s), u"sala-que-ainda-nao-veio"_s) << "90 s old: kept";
    avancar(29'999);
    caixaCom({listada});
    EXPECT_TRUE(chat().origens().contains(u"c-nova"_s)) << "one ms short of 2 minutes";
    avancar(1);
    QSignalSpy mudou(&chat(), &ChatCompartilhado::mudou);
    caixaCom({listada});
    EXPECT_FALSE(chat().origens().contains(u"c-nova"_s)) << "2 minutes without its room";
    EXPECT_EQ(chat().origens().value(u"c-listada"_s), listada) << "a listed room keeps its link";
    EXPECT_GE(mudou.size(), 1);
    ate([] {
        return json::ler(servicos::store()
                             .preferencias()
                             .lerTexto(u"chat_compartilhado_origens"_s)
                             .value_or(u"{}"_s)) ==
               Json{{"c-listada", json::js(servicos::chatCompartilhado().origens().value(u"c-listada"_s))}};
    });
    // Before the inbox has loaded nothing is dropped.
    partes_da_raiz::refazerCaixaDaEquipe();
    chat().registrarOrigem(u"c-outra"_s, u"outra"_s);
    avancar(200'000);
    chat()._aoMudarCaixa();
    EXPECT_TRUE(chat().origens().contains(u"c-outra"_s));
}

// The inbox shows an owner's room with its sharing off: its end is recovered (the whole history
// applied) only by the owner, and only for a room a chat here stands for.
TEST_F(FimDoCompartilhamento, AnEndedRoomIsRecoveredOnlyByItsOwnerForAChatThatStandsForIt) {
    struct Caso {
        const char* caso;
        QString quem;
        bool ligada;
        bool recuperada;
    };
    const Caso casos[] = {
        {"the owner's origin chat", kAna, true, true},
        {"the owner, with no chat of the room here", kAna, false, false},
        {"a guest", kBruno, true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        ligar();
        entrar(c.quem);
        const QString sala = salaDaAna();
        const QString origem = u"c-"_s + sala;
        if (c.ligada) {
            const qint64 agora = app_state::nowMs();
            aguardar(servicos::db().upsertConversation(
                Conversation(origem, u"Minha"_s, u"p1"_s, u"m1"_s, agora, agora,
                             estado().sessaoDaConta().contaDasConversas())));
            (*conta.equipes.sala(sala))["origem"] = json::js(origem);
            chat().registrarOrigem(origem, sala);
            aguardar(estado().lista().recarregarConversas());
        }
        conta.equipes.mensagemNaSala(sala, kBruno, u"Pode ser azul?"_s);
        encerrarNoServidor(sala);
        // The owner still sees it; for the guest the last inbox row says it ended.
        caixaCom({sala});
        esperarVigias();
        EXPECT_EQ(puxadas(sala), c.recuperada ? 1 : 0);
        EXPECT_EQ(chat()._privadas().contains(sala), c.recuperada);
        EXPECT_FALSE(chat()._finsPendentes().contains(sala));
        if (c.recuperada) {
            EXPECT_EQ(chat().salaDe(origem), std::nullopt) << "an ordinary private chat";
            EXPECT_TRUE(textosDe(origem).contains(u"Pode ser azul?"_s)) << "with the room's whole history";
            EXPECT_TRUE(textosDe(origem).contains(u"Ana parou de compartilhar esta conversa."_s));
        }
    }
}

// What the owner wrote before sharing went into the room under the same local id; once the whole
// history is in, that message is still one, and carries its writer.
TEST_F(FimDoCompartilhamento, AMessageFromBeforeTheShareKeepsItsWriterOnceTheHistoryIsIn) {
    entrar(kAna);
    const QString sala = conta.equipes.criarSala(
        equipe, Json{{"tipo", "ia"}, {"membros", Json::array({json::js(kAna), json::js(kBruno)})}}, kAna);
    const qint64 agora = app_state::nowMs();
    aguardar(servicos::db().upsertConversation(Conversation(
        u"c1"_s, u"Minha"_s, u"p1"_s, u"m1"_s, agora, agora, estado().sessaoDaConta().contaDasConversas())));
    Message antes(u"m-antes"_s, u"c1"_s, u"user"_s, {ContentPart::text(u"Antes de compartilhar"_s)}, agora,
                  agora);
    antes.status = QString::fromLatin1(models::statusConcluida);
    aguardar(servicos::db().upsertMessage(antes));
    // The share copies the history first, each message under its local id, then its notice.
    conta.equipes.mensagemNaSala(sala, kAna, u"Antes de compartilhar"_s);
    conta.equipes.mensagensDe(sala).last()["cid"] = "m-antes";
    conta.equipes.mensagemNaSala(sala, kAna, u"Ana compartilhou esta conversa."_s, u"sistema"_s);
    conta.equipes.mensagemNaSala(sala, kBruno, u"Pode ser azul?"_s);
    chat().registrarOrigem(u"c1"_s, sala);
    chat()._finsPendentes().insert(sala);
    encerrarNoServidor(sala);
    ASSERT_TRUE(aguardar(chat()._recuperarFim(sala, true)));
    QList<Message> dela;
    for (const Message& m : aguardar(servicos::db().listMessages(u"c1"_s)))
        if (m.text() == u"Antes de compartilhar") dela << m;
    ASSERT_EQ(dela.size(), 1) << "one message, not a copy beside it";
    ASSERT_TRUE(dela.first().autor());
    EXPECT_EQ(dela.first().autor()->texto("id"), kAna) << "hers, as the room says";
    EXPECT_EQ(dela.first().autor()->texto("nome"), u"Ana"_s);
    EXPECT_FALSE(dela.first().autor()->texto("sid").isEmpty());
    EXPECT_TRUE(textosDe(u"c1"_s).contains(u"Pode ser azul?"_s));
}

// An end that could not be recovered stays pending, still shared, and is tried again on later
// inbox changes, at most every 20 s.
TEST_F(FimDoCompartilhamento, APendingEndIsTriedAgainOnLaterChangesUntilItIsDone) {
    entrar(kAna);
    const QString sala = salaDaAna();
    chat()._convidadas().insert(sala, false);
    chat()._finsPendentes().insert(sala);
    encerrarNoServidor(sala);
    conta.falhar("GET", u"/v1/zu/equipe/sala/"_s + sala, {500, 500});
    aguardar(chat().garantirConversa(sala, estado().sessaoDaConta().contaDasConversas()));
    const int antes = puxadas(sala);
    caixaCom({});
    esperarVigias();
    EXPECT_EQ(puxadas(sala), antes + 1);
    EXPECT_TRUE(chat()._finsPendentes().contains(sala)) << "failed: still pending";
    EXPECT_EQ(chat().salaDe(u"sala_"_s + sala), sala) << "and still shared";
    avancar(19'000);
    caixaCom({});
    esperarVigias();
    EXPECT_EQ(puxadas(sala), antes + 1) << "not within 20 s";
    avancar(1'000);
    caixaCom({});
    esperarVigias();
    EXPECT_EQ(puxadas(sala), antes + 2);
    EXPECT_FALSE(chat()._finsPendentes().contains(sala)) << "done";
    EXPECT_TRUE(chat()._privadas().contains(sala));
}

TEST_F(FimDoCompartilhamento, TheEndRecoveryTakesOnlyAWholeHistoryWithTheSharingOff) {
    entrar(kAna);
    const QString sala = salaDaAna();
    const QString caminho = u"/v1/zu/equipe/sala/"_s + sala;
    aguardar(chat().garantirConversa(sala, estado().sessaoDaConta().contaDasConversas()));
    const Json mapaDesligado{
        {"id", json::js(sala)}, {"compartilhamento_ativo", false}, {"sou_dono_conversa", true}};
    struct Caso {
        const char* caso;
        std::optional<Json> resposta; // none: the stand-in's own answer
        bool privada;
    };
    const Caso casos[] = {
        {"the stand-in's whole history", std::nullopt, true},
        {"not the whole history",
         Json{{"completo", false}, {"sala", mapaDesligado}, {"mensagens", Json::array()}}, false},
        {"still shared",
         Json{{"completo", true},
              {"sala", {{"id", json::js(sala)}, {"compartilhamento_ativo", true}}},
              {"mensagens", Json::array()}},
         false},
        {"no messages list", Json{{"completo", true}, {"sala", mapaDesligado}}, false},
        {"no room map", Json{{"completo", true}, {"mensagens", Json::array()}}, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        chat()._privadas().remove(sala);
        chat()._finsPendentes().insert(sala);
        (*conta.equipes.sala(sala))["compartilhamento_ativo"] = false;
        if (c.resposta) conta.falhar("GET", caminho, {200}, json::bytes(*c.resposta));
        const int antes = puxadas(sala);
        EXPECT_EQ(aguardar(chat()._recuperarFim(sala, true)), c.privada);
        EXPECT_EQ(puxadas(sala), antes + 1);
        EXPECT_EQ(chat()._finsPendentes().contains(sala), !c.privada);
        EXPECT_EQ(chat().salaDe(u"sala_"_s + sala).has_value(), !c.privada);
    }
    // A room still private from an earlier end whose new end is pending leaves both sets right.
    chat()._privadas().insert(sala);
    chat()._finsPendentes().insert(sala);
    EXPECT_TRUE(aguardar(chat()._recuperarFim(sala, true)));
    EXPECT_FALSE(chat()._finsPendentes().contains(sala)) << "no longer pending once applied";
}

TEST_F(FimDoCompartilhamento, EndRecoveriesAreSpacedAndNeverMoreThanTwoAtOnce) {
    entrar(kAna);
    const QString a = salaDaAna(u"A"_s), b = salaDaAna(u"B"_s), d = salaDaAna(u"D"_s);
    for (const QString& s : {a, b, d})
        (*conta.equipes.sala(s))["compartilhamento_ativo"] = false;
    EXPECT_FALSE(aguardar(chat()._recuperarFim(a))) << "no local chat: applied, but nothing private";
    EXPECT_EQ(puxadas(a), 1);
    avancar(19'999);
    EXPECT_FALSE(aguardar(chat()._recuperarFim(a)));
    EXPECT_EQ(puxadas(a), 1) << "within 20 s without agora: no request";
    aguardar(chat()._recuperarFim(a, true));
    EXPECT_EQ(puxadas(a), 2) << "agora asks at once";
    avancar(20'000);
    aguardar(chat()._recuperarFim(a));
    EXPECT_EQ(puxadas(a), 3) << "20 s on";

    // Two held on a slow server; a third, and a second of the same room, return false at once.
    // Room a has a mirror here now, so its recovery leaves a private chat.
    const qint64 agora = app_state::nowMs();
    aguardar(
        servicos::db().upsertConversation(Conversation(u"sala_"_s + a, u"A"_s, u"p1"_s, u"m1"_s, agora, agora,
                                                       estado().sessaoDaConta().contaDasConversas())));
    chat()._finsPendentes().insert(a);
    for (const QString& s : {a, b}) {
        apoio::Falha lenta;
        lenta.status = 0;
        lenta.atrasoMs = 15'000;
        conta.falharAssim("GET", u"/v1/zu/equipe/sala/"_s + s, lenta);
    }
    std::optional<bool> primeira, segunda;
    auto pa = guardarEm(chat()._recuperarFim(a, true), &primeira);
    auto pb = guardarEm(chat()._recuperarFim(b, true), &segunda);
    ate([&] { return puxadas(a) == 4 && puxadas(b) == 1; });
    EXPECT_FALSE(aguardar(chat()._recuperarFim(d, true)));
    EXPECT_FALSE(aguardar(chat()._recuperarFim(a))) << "without agora, the running one's room: false at once";
    // With agora, the running one's outcome once it ends (the take-out asks while the inbox's
    // watcher already pulls).
    std::optional<bool> mesma;
    auto pm = guardarEm(chat()._recuperarFim(a, true), &mesma);
    girar();
    EXPECT_EQ(puxadas(d), 0) << "a third while two run: no request";
    EXPECT_EQ(puxadas(a), 4) << "the same room is not asked twice at once";
    EXPECT_FALSE(mesma.has_value()) << "it waits for the running one";
    avancar(15'000);
    ate([&] { return primeira && segunda && mesma; });
    EXPECT_EQ(primeira, std::optional<bool>(true));
    EXPECT_EQ(mesma, std::optional<bool>(true)) << "the running one made it private";
    aguardar(chat()._recuperarFim(d, true));
    EXPECT_EQ(puxadas(d), 1) << "free again";
}

// A room the recovery finds refused (twice) is not ours to recover any more: the pending end
// goes with the access, and a guest's mirror with it.
TEST_F(FimDoCompartilhamento, ARefusedRecoveryDropsThePendingEndWithTheAccess) {
    entrar(kBruno);
    const QString sala = salaDaAna();
    abrirEspelho(sala);
    ASSERT_FALSE(HasFatalFailure());
    chat()._finsPendentes().insert(sala);
    encerrarNoServidor(sala);
    EXPECT_FALSE(aguardar(chat()._recuperarFim(sala, true)));
    EXPECT_EQ(checagens(sala), 1) << "the refusal was asked once more";
    EXPECT_FALSE(chat()._finsPendentes().contains(sala));
    EXPECT_FALSE(existe(u"sala_"_s + sala)) << "Ana's chat is hers alone again";
}

// A 403/404 of a pull is asked once more before the access counts as lost.
TEST_F(FimDoCompartilhamento, APassingRefusalOfAPullKeepsTheGuestsMirror) {
    struct Caso {
        const char* caso;
        QList<int> falhas;
        bool mantido;
    };
    const Caso casos[] = {
        {"one 403, then the room answers", {403}, true},
        {"one 404, then a server failure", {404, 500}, true},
        {"refused twice", {403, 403}, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        ligar();
        entrar(kBruno);
        const QString sala = salaDaAna();
        abrirEspelho(sala);
        ASSERT_FALSE(HasFatalFailure());
        conta.falhar("GET", u"/v1/zu/equipe/sala/"_s + sala, c.falhas);
        EXPECT_THROW(aguardar(chat().sincronizar(sala)), std::exception);
        EXPECT_EQ(checagens(sala), 1);
        EXPECT_EQ(existe(u"sala_"_s + sala), c.mantido);
        EXPECT_EQ(chat().estadoDeSala(sala).has_value(), c.mantido) << "the live state goes with the access";
    }
}

// A room private here that the inbox lists as shared again is checked, and its whole history
// with the sharing on makes the chat shared and linked again.
TEST_F(FimDoCompartilhamento, ARoomSharedAgainIsFollowedAgainAfterItsWholeHistorySaysSo) {
    entrar(kAna);
    const QString sala = salaDaAna();
    const qint64 agora = app_state::nowMs();
    aguardar(servicos::db().upsertConversation(Conversation(
        u"c1"_s, u"Minha"_s, u"p1"_s, u"m1"_s, agora, agora, estado().sessaoDaConta().contaDasConversas())));
    (*conta.equipes.sala(sala))["origem"] = "c1";
    chat()._privadas().insert(sala);
    ASSERT_EQ(chat().salaDe(u"c1"_s), std::nullopt);

    // An answer that is not the whole history changes nothing.
    conta.falhar("GET", u"/v1/zu/equipe/sala/"_s + sala, {200},
                 json::bytes(Json{
                     {"completo", false},
                     {"sala", {{"id", json::js(sala)}, {"compartilhamento_ativo", true}, {"origem", "c1"}}},
                     {"mensagens", Json::array()}}));
    caixaCom({sala});
    esperarVigias();
    EXPECT_EQ(puxadas(sala), 1);
    EXPECT_TRUE(chat()._privadas().contains(sala));
    avancar(19'000);
    caixaCom({sala});
    esperarVigias();
    EXPECT_EQ(puxadas(sala), 1) << "at most once per 20 s";
    avancar(1'000);
    caixaCom({sala});
    esperarVigias();
    EXPECT_EQ(puxadas(sala), 2);
    EXPECT_FALSE(chat()._privadas().contains(sala)) << "shared again";
    EXPECT_EQ(chat().origens().value(u"c1"_s), sala) << "linked to its origin chat again";
    EXPECT_EQ(chat().salaDe(u"c1"_s), sala);
}

TEST_F(FimDoCompartilhamento, WatchersRunOnePerNameEightAtMostAndTheirFailuresAreLoggedOnceAMinute) {
    entrar(kAna);
    int rodando = 0;
    int terminadas = 0;
    const auto espera = [&](qint64 ms) {
        return [&, ms]() -> QCoro::Task<> {
            ++rodando;
            co_await relogio::esperar(ms);
            --rodando;
            ++terminadas;
        };
    };
    for (int i = 1; i <= 9; ++i)
        chat()._acompanharTarefaDaCaixa(u"vigia-"_s + QString::number(i), espera(1'000));
    chat()._acompanharTarefaDaCaixa(u"vigia-1"_s, espera(1'000));
    EXPECT_EQ(rodando, 0) << "nothing runs within the call";
    girar();
    EXPECT_EQ(rodando, 8) << "the ninth, and the second of a name, were not started";
    avancar(1'000);
    ate([&] { return terminadas == 8 && chat().tarefasDaCaixaEmCurso() == 0; });
    chat()._acompanharTarefaDaCaixa(u"vigia-9"_s, espera(1'000));
    girar();
    EXPECT_EQ(rodando, 1) << "free again";
    avancar(1'000);
    ate([&] { return rodando == 0; });

    // Failures: written to the program's log as one event at most once a minute.
    const auto falhasNoLog = [] {
        servicos::log().esperarTudoParaTeste();
        QFile log(QDir(LogLocal::_pasta()).filePath(u"lumora.jsonl"_s));
        QStringList niveis;
        if (log.open(QIODevice::ReadOnly))
            for (const QByteArray& l : log.readAll().split('\n'))
                if (auto j = json::tentarLer(l); j && (*j)["evento"] == "chat_compartilhado_watcher_falhou")
                    niveis << json::qs((*j)["nivel"]);
        return niveis;
    };
    const QStringList antes = falhasNoLog();
    const auto falha = []() -> QCoro::Task<> {
        co_await relogio::esperar(0);
        throw std::runtime_error("falhou");
    };
    const auto falhar = [&](const QString& nome) {
        chat()._acompanharTarefaDaCaixa(nome, falha);
        girar();
        avancar(1);
        ate([] { return chat().tarefasDaCaixaEmCurso() == 0; });
    };
    falhar(u"f1"_s);
    EXPECT_EQ(falhasNoLog(), antes + (QStringList{u"aviso"_s}));
    avancar(58'000);
    falhar(u"f2"_s);
    EXPECT_EQ(falhasNoLog().size(), antes.size() + 1) << "within a minute";
    avancar(2'000);
    falhar(u"f1"_s);
    EXPECT_EQ(falhasNoLog(), antes + (QStringList{u"aviso"_s, u"aviso"_s}))
        << "a minute on; the name was free again";

    // A watcher of an account that is no longer signed in does not run.
    chat()._acompanharTarefaDaCaixa(u"da-ana"_s, espera(1'000));
    entrar(kBruno);
    girar();
    EXPECT_EQ(rodando, 0);
}

// The room refused the turn of a waiting prompt (gone, or not this person's): the prompt shows
// failed with the room's reason, and is not waited on again.
TEST_F(FimDoCompartilhamento, APromptWhoseTurnTheRoomRefusesShowsFailedAndWaitsNoMore) {
    entrar(kAna);
    const QString sala = salaDaAna();
    const std::optional<Conversation> espelho =
        aguardar(chat().garantirConversa(sala, estado().sessaoDaConta().contaDasConversas()));
    ASSERT_TRUE(espelho);
    conta.equipes.pedidos.append(Json{{"id", "fila-do-bruno"},
                                      {"sala_id", json::js(sala)},
                                      {"mensagem_id", "m-bruno"},
                                      {"autor_id", json::js(kBruno)},
                                      {"estado", "na_fila"}});
    struct Caso {
        const char* caso;
        QString fid;
        QString erro;
    };
    const Caso casos[] = {
        {"404: the request is gone", u"fila-sumida"_s, u"Esse pedido não está mais na fila."_s},
        {"403: not hers", u"fila-do-bruno"_s, u"Esse pedido é de outra pessoa."_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        Message m(u"m-"_s + c.fid, espelho->id, u"user"_s, {ContentPart::text(u"oi"_s)}, 1, 1);
        m.status = QString::fromLatin1(models::statusNaFila);
        m.definirAutor(
            Json{{"id", json::js(kAna)}, {"nome", "Ana"}, {"sid", "s1"}, {"fid", json::js(c.fid)}});
        aguardar(servicos::db().upsertMessage(m));
        aguardar(chat()._esperarAVez(espelho->id, sala, m, c.fid));
        std::optional<Message> guardada;
        for (const Message& x : aguardar(servicos::db().listMessages(espelho->id)))
            if (x.id == m.id) guardada = x;
        ASSERT_TRUE(guardada);
        EXPECT_EQ(guardada->status, u"failed");
        EXPECT_EQ(guardada->error.value_or(QString()), c.erro);
        const qsizetype vezes = pedidosEm(u"/fila/"_s + c.fid + u"/vez"_s).size();
        aguardar(chat()._retomarMeusPedidos(sala));
        girar();
        EXPECT_EQ(pedidosEm(u"/fila/"_s + c.fid + u"/vez"_s).size(), vezes) << "not waited on again";
    }
}

} // namespace
