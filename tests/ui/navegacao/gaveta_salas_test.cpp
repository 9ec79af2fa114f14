// The shared AI rooms of the team inbox among the drawer's chats: where they go (by last
// activity among the loose chats, never among pinned or folder rows, never on another tab),
// what a room's row shows, the search over room names, and what the rows look like.

#include "ui/navegacao/conversation_drawer.h"

#include "ui/navegacao/gaveta_apoio.h"

#include "apoio/captura.h"
#include "apoio/impressao.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "equipe/caixa_equipe.h"
#include "ui/base/tema.h"
#include "ui/navegacao/linhas_da_gaveta.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace conversation_drawer;

namespace {

using namespace gaveta_teste;

// The activity is in seconds, unlike the milliseconds used for conversations. extra is applied
// last, so it can replace a default such as "nome" as well as add a field such as "origem".
Json salaDeIa(const char* id, qint64 atividadeS, Json extra = Json::object()) {
    Json s{{"id", id},
           {"tipo", "ia"},
           {"nome", std::string("Sala ") + id},
           {"nao_lidas", 0},
           {"equipe_id", "e1"},
           {"equipe_nome", "Vendas"},
           {"atividade", atividadeS}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        s[it.key()] = it.value();
    return s;
}

// Hands the inbox a complete answer, as the server would, so each call replaces the earlier rooms:
// a room left out of the list is gone.
void naCaixa(QList<Json> salas) {
    Json lista = Json::array();
    for (Json& s : salas)
        lista.push_back(std::move(s));
    servicos::caixaDaEquipe().aplicar(
        Json{{"conversas", lista}, {"convites", Json::array()}, {"nao_lidas", 0}});
}

// Builds a row in memory, without the database, with the same time for creation and last activity.
// Pinned and folder rows differ from loose chats only by the last two arguments.
models::LinhaDeConversa conv(const QString& id, qint64 atividadeMs, const QString& projeto = {},
                             bool fixada = false) {
    Conversation c(id, id, u"p1"_qs, u"m"_qs, atividadeMs, atividadeMs, u"eu"_qs);
    c.projeto = projeto;
    c.pinned = fixada;
    return {c};
}

// Rows as text: conversation ids, "sala:<id>" for rooms, "chats" for the start of the chats,
// "#key" for headers.
QStringList texto(const QList<LinhaDaGaveta>& linhas) {
    // Kinds of row not named here, such as the end of the pinned ones, all become "--", so an
    // unexpected row still shows up in a comparison.
    QStringList t;
    for (const LinhaDaGaveta& l : linhas) {
        if (const auto* c = std::get_if<models::CabecalhoDeGrupo>(&l))
            t << u"#"_qs + c->chave;
        else if (const auto* v = std::get_if<models::LinhaDeConversa>(&l))
            t << v->conversa.id;
        else if (const auto* s = std::get_if<LinhaDeSalaCompartilhada>(&l))
            t << u"sala:"_qs + s->sala.id();
        else if (std::holds_alternative<InicioDosChats>(l))
            t << u"chats"_qs;
        else
            t << u"--"_qs;
    }
    return t;
}

ConversaDaCaixa sala(const char* id, qint64 atividadeS, Json extra = Json::object()) {
    return ConversaDaCaixa{salaDeIa(id, atividadeS, std::move(extra))};
}

TEST(GavetaSalas, RoomsGoAmongTheLooseChatsByActivityAndNothingElseMoves) {
    // The merge receives the activity of a chat through this function, in milliseconds, and has to
    // bring the rooms' seconds to the same unit before comparing.
    const auto ativ = [](const Conversation& c) { return c.updatedAt; };
    // In the first case the room at 300 s counts as 300,000 ms and goes before the chat at
    // 200,000, while the one at 100 s lands between 200,000 and 50,000. The pinned and folder rows
    // at 999,000 are newer than both rooms and still do not move. The rooms are given in the wrong
    // order on purpose, so the merge must sort them too.
    const struct {
        const char* caso;
        QList<LinhaDaGaveta> linhas;
        QList<ConversaDaCaixa> salas;
        QStringList esperado;
    } casos[] = {
        {"rooms at 300 s and 100 s, chats at 200,000 ms and 50,000 ms",
         {models::CabecalhoDeGrupo{u"fixadas"_qs, 1, false}, conv(u"fix"_qs, 999'000, {}, true),
          FimDasFixadas{}, models::CabecalhoDeGrupo{u"p:loja"_qs, 1, false},
          conv(u"loja"_qs, 999'000, u"loja"_qs), InicioDosChats{}, conv(u"c200"_qs, 200'000),
          conv(u"c50"_qs, 50'000)},
         {sala("r100", 100), sala("r300", 300)},
         {u"#fixadas"_qs, u"fix"_qs, u"--"_qs, u"#p:loja"_qs, u"loja"_qs, u"chats"_qs, u"sala:r300"_qs,
          u"c200"_qs, u"sala:r100"_qs, u"c50"_qs}},
        {"equal activity: the chat before the room",
         {InicioDosChats{}, conv(u"c"_qs, 5'000)},
         {sala("r", 5)},
         {u"chats"_qs, u"c"_qs, u"sala:r"_qs}},
        {"no loose chat: right after the start of the chats",
         {models::CabecalhoDeGrupo{u"p:loja"_qs, 1, false}, conv(u"loja"_qs, 1, u"loja"_qs), InicioDosChats{},
          models::CabecalhoDeGrupo{u"p:outra"_qs, 1, false}},
         {sala("r1", 9), sala("r2", 10)},
         {u"#p:loja"_qs, u"loja"_qs, u"chats"_qs, u"sala:r2"_qs, u"sala:r1"_qs, u"#p:outra"_qs}},
        {"no loose chat and no start of the chats: at the end",
         {models::CabecalhoDeGrupo{u"p:loja"_qs, 1, false}, conv(u"loja"_qs, 1, u"loja"_qs)},
         {sala("r1", 9)},
         {u"#p:loja"_qs, u"loja"_qs, u"sala:r1"_qs}},
        {"no rooms: the loose chats by activity, the pinned one stays",
         {conv(u"fix"_qs, 1, {}, true), conv(u"velho"_qs, 10), conv(u"novo"_qs, 20)},
         {},
         {u"fix"_qs, u"novo"_qs, u"velho"_qs}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(texto(mesclarSalas(c.linhas, c.salas, ativ)), c.esperado) << c.caso;
}

TEST(GavetaSalas, TheSearchKeepsTheRoomsWhoseNameHoldsItInAnyCase) {
    const QList<ConversaDaCaixa> salas{sala("a", 1, {{"nome", "Vendas do Sul"}}),
                                       sala("b", 1, {{"nome", "Feira"}}), sala("c", 1, {{"nome", ""}})};
    // Blank text is no search at all and keeps every room, even the nameless one. Other text is
    // trimmed and looked for as one piece: "sul vendas" finds nothing, although "Vendas do Sul"
    // holds both words.
    const struct {
        const char* busca;
        QStringList ids;
    } casos[] = {
        {"", {u"a"_qs, u"b"_qs, u"c"_qs}},
        {"   ", {u"a"_qs, u"b"_qs, u"c"_qs}},
        {"VENDAS", {u"a"_qs}},
        {"  fei ", {u"b"_qs}},
        {"sul vendas", {}},
    };
    for (const auto& c : casos) {
        QStringList ids;
        for (const ConversaDaCaixa& s : salasDaBusca(salas, QString::fromUtf8(c.busca)))
            ids << s.id();
        EXPECT_EQ(ids, c.ids) << c.busca;
    }
}

TEST(GavetaSalas, WhatARoomsRowShows) {
    // The language is fixed first because the title of a nameless room and words such as "agora"
    // are compared as Portuguese text.
    Idioma::aplicar(u"pt"_qs);
    const qint64 agora = kAgora;
    const qint64 agoraS = agora / 1000;
    // Each case changes one fact about the room. 300 seconds ago reads "5 min" and 7,200 reads "2
    // h", but an activity of 0 means unknown and reads as nothing, not as a huge age. An unread
    // count of -2 becomes 0. A row is active when the open conversation is "sala_" followed by the
    // room's id, so "c1" leaves r1 inactive.
    const struct {
        const char* caso;
        ConversaDaCaixa sala;
        const char* aberta;
        const char* titulo;
        const char* equipe;
        const char* quando;
        qint64 naoLidas;
        bool ativa;
    } casos[] = {
        {"a team room", sala("r1", agoraS - 300, {{"nao_lidas", 3}}), "c1", "Sala r1", "Vendas", "5 min", 3,
         false},
        {"a personal share names no team", sala("r2", agoraS - 2 * 3600, {{"pessoal", true}}), "", "Sala r2",
         "", "2 h", 0, false},
        {"no name", sala("r3", agoraS, {{"nome", "  "}}), "", "Conversa compartilhada", "Vendas", "agora", 0,
         false},
        {"its mirror open", sala("r4", agoraS, {{"nao_lidas", -2}}), "sala_r4", "Sala r4", "Vendas", "agora",
         0, true},
        {"no activity", sala("r5", 0), "", "Sala r5", "Vendas", "", 0, false},
        {"another person's text stays text", sala("r6", agoraS, {{"nome", "<b>Oi</b> & tchau"}}), "",
         "<b>Oi</b> & tchau", "Vendas", "agora", 0, false},
    };
    for (const auto& c : casos) {
        const DadosDaSala d = dadosDaSala(c.sala, QString::fromUtf8(c.aberta), agora);
        EXPECT_EQ(d.titulo, QString::fromUtf8(c.titulo)) << c.caso;
        EXPECT_EQ(d.equipe, QString::fromUtf8(c.equipe)) << c.caso;
        EXPECT_EQ(d.quando, QString::fromUtf8(c.quando)) << c.caso;
        EXPECT_EQ(d.naoLidas, c.naoLidas) << c.caso;
        EXPECT_EQ(d.ativa, c.ativa) << c.caso;
    }
}

// Adds the team inbox to the drawer's fixture. The inbox is a shared service filled by naCaixa, so
// it is remade on both sides of a case to keep rooms from leaking into the next one.
class GavetaComSalas : public Gaveta {
public:
    void SetUp() override {
        // The base comes first because the inbox is remade on top of the root and services it
        // prepares.
        Gaveta::SetUp();
        partes_da_raiz::refazerCaixaDaEquipe();
        Idioma::aplicar(u"pt"_qs);
    }
    void TearDown() override {
        // The drawer is destroyed in here, so the inbox is replaced only when no drawer is left
        // following it.
        Gaveta::TearDown();
        partes_da_raiz::refazerCaixaDaEquipe();
    }
    // Finds the row by its object name, which holds the room's id. It gives null when the room has
    // no row, and the cases use that to check for absence as well.
    LinhaDaSalaCompartilhada* linhaDaSala(const QString& id) {
        return gaveta->findChild<LinhaDaSalaCompartilhada*>(u"sala-compartilhada-"_qs + id);
    }
};

TEST_F(GavetaComSalas, TheInboxsSharedRoomsShowAmongTheChatsAndFollowIt) {
    const qint64 agoraS = kAgora / 1000;
    // The ages are chosen to mix with the rooms': "recente" is 100 s old and "antiga" 900 s,
    // against 50 s for r1 and 500 s for r2.
    guardar(u"fixa"_qs, {}, 10'000, true);
    guardar(u"loja1"_qs, u"loja"_qs, 1'000);
    guardar(u"recente"_qs, {}, 100'000);
    guardar(u"antiga"_qs, {}, 900'000);
    // The room behind "recente" is its chat's: only the rooms without a listed chat get a row.
    naCaixa({salaDeIa("r1", agoraS - 50), salaDeIa("r2", agoraS - 500, {{"nao_lidas", 4}}),
             salaDeIa("r3", agoraS, {{"origem", "recente"}}), salaDeIa("g1", agoraS, {{"tipo", "grupo"}}),
             salaDeIa("r4", agoraS, {{"arquivada", true}})});
    abrir();
    // "recente" is as recent as its room (now): it goes before r1.
    const QStringList esperadas{u"#fixadas"_qs, u"fixa"_qs,    u"--"_qs,      u"#p:loja"_qs, u"loja1"_qs,
                                u"chats"_qs,    u"recente"_qs, u"sala:r1"_qs, u"sala:r2"_qs, u"antiga"_qs};
    // The group room and the archived one get no row, and r3 is represented by "recente", the chat
    // named in its "origem". That chat takes r3's time, which puts it before r1 although its own
    // 100 s would put it after.
    EXPECT_EQ(texto(gaveta->linhasParaMostrar()), esperadas);

    LinhaDaSalaCompartilhada* r2 = linhaDaSala(u"r2"_qs);
    ASSERT_NE(r2, nullptr);
    // Being in the list of rows is not enough: this checks that the row's widget was really built
    // and shown.
    EXPECT_TRUE(r2->isVisible());
    auto* naoLidas = r2->findChild<QLabel*>(u"nao-lidas"_qs);
    ASSERT_NE(naoLidas, nullptr);
    EXPECT_EQ(naoLidas->text(), u"4"_qs);
    EXPECT_EQ(r2->findChild<QLabel*>(u"quando"_qs), nullptr) << "the count takes the time's place";
    EXPECT_TRUE(r2->toolTip().contains(u"Vendas · Conversa compartilhada"_qs)) << r2->toolTip().toStdString();

    // The inbox changes: a room renamed is drawn again, one gone leaves, a new one comes, and
    // "recente" is back at its own time without its room.
    naCaixa({salaDeIa("r1", agoraS - 50, {{"nome", "Feira de março"}}), salaDeIa("r5", agoraS - 2'000)});
    // The drawer follows the inbox through the event loop, with no reload of the conversations, so
    // the new rows are there only after this.
    girar();
    EXPECT_EQ(texto(gaveta->linhasParaMostrar()),
              (QStringList{u"#fixadas"_qs, u"fixa"_qs, u"--"_qs, u"#p:loja"_qs, u"loja1"_qs, u"chats"_qs,
                           u"sala:r1"_qs, u"recente"_qs, u"antiga"_qs, u"sala:r5"_qs}));
    // The row is looked up again instead of kept from before, since the change may have replaced
    // its widget.
    LinhaDaSalaCompartilhada* r1 = linhaDaSala(u"r1"_qs);
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(r1->dados().titulo, u"Feira de março"_qs);
    EXPECT_EQ(linhaDaSala(u"r2"_qs), nullptr);
}

TEST_F(GavetaComSalas, RoomsOnlyWhereEveryConversationIsShownAndTheSearchNarrowsThem) {
    const qint64 agoraS = kAgora / 1000;
    Projeto local;
    local.nome = u"loja"_qs;
    // Registers "loja" as a recent project with no onde, so that its conversation belongs to a
    // local folder and the local tab searched for below has something to show.
    servicos::projetos().substituirRecentes({local});
    guardar(u"solta"_qs, {}, 5'000);
    guardar(u"loja1"_qs, u"loja"_qs, 1'000);
    naCaixa({salaDeIa("r1", agoraS - 50, {{"nome", "Feira"}}),
             salaDeIa("r2", agoraS - 60, {{"nome", "Vendas"}})});
    abrir();
    // The list style is a stored setting, so its change is awaited, and the drawer then needs a
    // few rounds of events to rebuild itself with tabs.
    apoio::aguardar(e().lista().definirEstiloLista(u"abas"_qs));
    girar();
    ASSERT_TRUE(gaveta->temAbas());
    const struct {
        int aba;
        bool comSalas;
    } abas[] = {{abaChats, true}, {abaLocal, false}};
    for (const auto& a : abas) {
        // The tabs are read again in each round and searched by kind, because irParaAba takes a
        // position and the position of a kind is not fixed here.
        const QList<AbaDaGaveta> todas = gaveta->abasDaLista();
        int indice = -1;
        for (int i = 0; i < todas.size(); ++i)
            if (todas[i].tipo == a.aba) indice = i;
        // Stops the case when the tab is missing; otherwise -1 would be passed on as a position.
        ASSERT_GE(indice, 0) << a.aba;
        gaveta->irParaAba(indice);
        girar();
        EXPECT_EQ(texto(gaveta->linhasParaMostrar()).contains(u"sala:r1"_qs), a.comSalas) << a.aba;
    }
    // Back to the style without tabs, where rooms and chats share one list, so the search below is
    // tested apart from the tab rule.
    apoio::aguardar(e().lista().definirEstiloLista(u"nativo"_qs));
    girar();
    ASSERT_FALSE(gaveta->temAbas());
    gaveta->alternarBusca();
    // Capitals and an incomplete word: "VEND" must keep "Vendas" and drop "Feira".
    gaveta->campoDeBusca()->setText(u"VEND"_qs);
    girar();
    const QStringList linhas = texto(gaveta->linhasParaMostrar());
    EXPECT_TRUE(linhas.contains(u"sala:r2"_qs)) << linhas.join(u' ').toStdString();
    EXPECT_FALSE(linhas.contains(u"sala:r1"_qs)) << linhas.join(u' ').toStdString();
}

// A person with no chat of their own yet, only a room shared with them: the list shows it.
TEST_F(GavetaComSalas, APressEnterOrSpaceOnARoomsRowAsksToOpenIt) {
    naCaixa({salaDeIa("r1", kAgora / 1000)});
    abrir();
    auto* vazia = gaveta->findChild<QLabel*>(u"lista-vazia"_qs);
    ASSERT_NE(vazia, nullptr);
    // The label for an empty list exists from the start, so its visibility is what counts. A
    // single room is enough to hide it, even with no conversation saved.
    EXPECT_FALSE(vazia->isVisible());
    EXPECT_EQ(texto(gaveta->linhasParaMostrar()), QStringList{u"sala:r1"_qs});
    LinhaDaSalaCompartilhada* r1 = linhaDaSala(u"r1"_qs);
    ASSERT_NE(r1, nullptr);
    // From here on the name abrir means this spy and hides the fixture's method, so the drawer has
    // to be opened before this line.
    QSignalSpy abrir(r1, &LinhaDaSalaCompartilhada::abrir);
    QTest::mouseClick(r1, Qt::LeftButton, {}, r1->rect().center());
    EXPECT_EQ(abrir.size(), 1);
    QTest::mouseClick(r1, Qt::RightButton, {}, r1->rect().center());
    EXPECT_EQ(abrir.size(), 1) << "a secondary click opens nothing";
    QTest::mousePress(r1, Qt::LeftButton, {}, r1->rect().center());
    // The release lands at (-5, -5), outside the row, which is how a person changes their mind
    // halfway through a click.
    QTest::mouseRelease(r1, Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_EQ(abrir.size(), 1) << "a press released outside the row opens nothing";
    // Each key asks once, so the count goes from 1 to 3.
    for (const Qt::Key tecla : {Qt::Key_Return, Qt::Key_Space})
        QTest::keyClick(r1, tecla);
    EXPECT_EQ(abrir.size(), 3);
}

TEST_F(GavetaComSalas, Screenshots) {
    const qint64 agoraS = kAgora / 1000;
    // The ages alternate with the rooms': r1 at 1 minute, l1 at 5 minutes, r2 at 3 hours, l2 at 26
    // hours and r3 at 3 days. The picture thus shows rooms and chats interleaved, below the pinned
    // conversation.
    guardar(u"f1"_qs, {}, 30'000, true, u"Plano da semana"_qs);
    guardar(u"l1"_qs, {}, 5 * 60'000, false, u"Receita de pão"_qs);
    guardar(u"l2"_qs, {}, 26 * 3'600'000LL, false, u"Ideias para o fim de semana"_qs);
    // The rooms cover the looks a row can take: a long name with unread messages, a silenced room
    // with a two-digit count, and a personal share.
    naCaixa(
        {salaDeIa("r1", agoraS - 60, {{"nome", "Roteiro da feira de artesanato de março"}, {"nao_lidas", 3}}),
         salaDeIa("r2", agoraS - 3 * 3600, {{"nome", "Preços"}, {"silenciada", true}, {"nao_lidas", 12}}),
         salaDeIa("r3", agoraS - 3 * 86'400, {{"nome", "Fornecedores"}, {"pessoal", true}})});
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        abrir();
        gaveta->setFocus();
        ASSERT_NE(linhaDaSala(u"r1"_qs), nullptr);
        EXPECT_FALSE(
            apoio::salvarCaptura(gaveta.get(), escuro ? u"gaveta_salas_escuro"_qs : u"gaveta_salas_claro"_qs)
                .isEmpty());
        // The drawer is destroyed before the theme changes, so the next round builds a new one
        // entirely in the new colours. The saved conversations and the inbox stay for it.
        gaveta.reset();
        girar();
    }
}

} // namespace
