// Sharing a conversation into a room: the history that goes along, the with-whom dialog
// driven by its keys, and the whole flow against the account-server stand-in (the requests,
// the invitations, the origin link and the chat that opens), reached from the conversation's
// menu.

#include "ui/equipe/compartilhar.h"

#include "apoio/captura.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/texto/contexto_interno.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "data/db.h"
#include "equipe/chat_compartilhado.h"
#include "equipe/equipe_apoio.h"
#include "equipe/historico_compartilhado.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/chat/menu_conversa.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace equipe_teste;
using compartilhar::DestinoDoCompartilhar;

namespace {

// Cases differ only in id, role and text: the conversation id and the two trailing numbers are the
// same for each message built here.
Message mensagem(const QString& id, const QString& papel, const QString& texto) {
    return Message(id, u"c1"_s, papel, {ContentPart::text(texto)}, 1, 1);
}

// Eight messages go in and four come out. m3 and m4 are dropped for their role, m5 because it is
// blank once trimmed, and m7 because nothing is left after its internal block is taken out. m1,
// m2, m6 and m8 stay in their order.
TEST(HistoricoCompartilhado, OnlyWhatPeopleMaySeeGoesAlong) {
    // The same block is used twice: ahead of a real question in m6, where only the block must go,
    // and alone in m7, where the whole message must go.
    const QString interno =
        contexto_interno::blocoDeContextoInterno(u"o arquivo segredo.txt diz x"_s, u"arquivo"_s);
    const QList<Message> mensagens{
        mensagem(u"m1"_s, u"user"_s, u"  Qual o plano?  "_s),
        mensagem(u"m2"_s, u"assistant"_s, u"Três passos."_s),
        mensagem(u"m3"_s, u"system"_s, u"Você é um assistente."_s),
        mensagem(u"m4"_s, u"tool"_s, u"saída da ferramenta"_s),
        mensagem(u"m5"_s, u"assistant"_s, u"   "_s),
        mensagem(u"m6"_s, u"user"_s, interno + u"\nResuma o arquivo."_s),
        mensagem(u"m7"_s, u"assistant"_s, interno),
        mensagem(u"m8"_s, u"user"_s, u"use api_key=abyz6452htbc6412yodt\x1b[31m agora"_s),
    };
    const QList<Json> h = historico_compartilhado::historicoParaCompartilhar(mensagens);
    // Asserted rather than expected, because the lines below index h up to 3.
    ASSERT_EQ(h.size(), 4);
    // The text goes out trimmed, and cid carries the id of the message it came from.
    EXPECT_EQ(h[0], (Json{{"papel", "user"}, {"texto", "Qual o plano?"}, {"cid", "m1"}}));
    EXPECT_EQ(h[1], (Json{{"papel", "assistant"}, {"texto", "Três passos."}, {"cid", "m2"}}));
    EXPECT_EQ(h[2], (Json{{"papel", "user"}, {"texto", "Resuma o arquivo."}, {"cid", "m6"}}));
    // m8 is checked piece by piece, since its exact text depends on how the redactor rewrites the
    // key: the key's value must be gone, the redactor's mark must stand in the text, and the
    // escape character of the colour code must not survive.
    EXPECT_EQ(json::formaDeTexto(h[3]["cid"]), u"m8");
    const QString segredo = json::formaDeTexto(h[3]["texto"]);
    EXPECT_FALSE(segredo.contains(u"abyz6452htbc6412yodt"_s)) << segredo.toStdString();
    EXPECT_TRUE(segredo.contains(QString::fromUtf16(RedatorDeSegredos::kMarca))) << segredo.toStdString();
    EXPECT_FALSE(segredo.contains(u'\x1b'));
    // Index 2 is the system message and index 4 the blank one, so a conversation with nothing to
    // show yields an empty list, not entries with empty text.
    EXPECT_TRUE(historico_compartilhado::historicoParaCompartilhar({mensagens[2], mensagens[4]}).isEmpty());
}

// The conversation's own model is named only when its provider id equals that of the sync
// provider, and then trimmed: " x " gives "x". A blank model or another provider's id gives
// "Lumora". The last row has no profile to take a name from, so there "Lumora" must come from the
// function itself.
TEST(HistoricoCompartilhado, TheRoomNamesTheModelOnlyOfTheAccountsProvider) {
    ProviderProfile sync = ProviderProfile::fromJson(Json{{"id", "p1"}, {"name", "Lumora"}});
    sync.zuSync = true;
    const struct {
        const char* nome;
        QString provedor, modelo;
        std::optional<ProviderProfile> sincronia;
        QString esperado;
    } casos[] = {
        {"the account's provider", u"p1"_s, u" x "_s, sync, u"x"_s},
        {"the account's provider without a model", u"p1"_s, u"  "_s, sync, u"Lumora"_s},
        {"one's own key", u"p2"_s, u"gpt-x"_s, sync, u"Lumora"_s},
        {"no sync provider", u"p1"_s, u"x"_s, std::nullopt, u"Lumora"_s},
    };
    for (const auto& c : casos) {
        const Conversation conversa(u"c1"_s, u"T"_s, c.provedor, c.modelo, 1, 1, {});
        EXPECT_EQ(historico_compartilhado::modeloDoCompartilhar(conversa, c.sincronia), c.esperado) << c.nome;
    }
}

// left(32) caps the id at 32 characters, whatever the length of the literal.
inline const QString kDavi = u"da7100000000000000000000000000004"_s.left(32);

// Fixture for the dialog and the whole flow: Ana is signed in, owns the team Aurora with three
// other members, and has one stored conversation holding one question. The helpers reach the
// dialog's widgets by object name through the panel open over navegador, so those names are part
// of what these tests rely on.
class Compartilhar : public NaContaDaEquipe {
public:
    // The order matters. The base prepares the account that everything here uses, the team must
    // exist before its id can be given to the local state, and Ana must be signed in before the
    // conversation is built, because its last argument is read from her session.
    void SetUp() override {
        NaContaDaEquipe::SetUp();
        // The tests compare whole Portuguese sentences, so the language is fixed first.
        Idioma::aplicar(u"pt"_s);
        AvisoNoTopo::esconderAvisos();
        // Links between conversations and rooms live in a part shared by the whole process;
        // rebuilding it keeps one test's links out of the next.
        partes_da_raiz::refazerChatCompartilhado();
        // With Davi there are three people besides Ana. One address plus Bruno and Carla then
        // fills the four places and leaves Davi as the one who no longer fits.
        conta.adicionarTitular({kDavi, u"davi@lumora.local"_s, u"Davi"_s, u"chave-davi"_s, {}});
        aurora = conta.equipes.criar(
            Json{{"nome", "Aurora"}},
            {{kAna, u"dono"_s}, {kBruno, u"membro"_s}, {kCarla, u"membro"_s}, {kDavi, u"membro"_s}});
        servicos::equipeEstado().definirParaTeste(
            {ResumoEquipe{.id = aurora, .nome = u"Aurora"_s, .papel = u"dono"_s, .membros = 4}});
        navegador = std::make_unique<Navegador>();
        navegador->definirInicio(new QWidget);
        navegador->resize(900, 760);
        navegador->show();
        entrar(kAna);
        const Conversation c(u"c-viagem"_s, u"Viagem"_s, u"p1"_s, u"m-1"_s, 1, 1,
                             estado().sessaoDaConta().contaDasConversas());
        // Both writes are awaited, the conversation before its message, because the share later
        // reads the history back from this database.
        aguardar(servicos::db().upsertConversation(c));
        Message pergunta(u"m1"_s, c.id, u"user"_s, {ContentPart::text(u"Para onde vamos?"_s)}, 2, 2);
        aguardar(servicos::db().upsertMessage(pergunta));
        conversa = c;
    }
    // Undoes SetUp from the outside in: the window goes first, then the shared chat is rebuilt,
    // and the base takes the account down last, when nothing built here still uses it.
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        navegador.reset();
        girar();
        partes_da_raiz::refazerChatCompartilhado();
        NaContaDaEquipe::TearDown();
    }
    // The process's real services, except that opening a room only notes its id in abertas. The
    // method has the same name as the namespace, yet servicos:: inside it still finds the
    // namespace, because a name before :: is looked up without regard to functions.
    compartilhar::ServicosDoCompartilhar servicos() {
        return {servicos::caixaDaEquipe(),
                servicos::chatCompartilhado(),
                servicos::equipeEstado(),
                [](QString id) { return servicos::db().listMessages(std::move(id)); },
                [this] { return estado().provedores().provedorDaSincronia(); },
                [this](QWidget*, QString sala) -> QCoro::Task<> {
                    abertas << sala;
                    // Makes the lambda a coroutine, which its Task return type needs; there is
                    // nothing to wait for.
                    co_return;
                },
                {}};
    }
    largura::Painel* painel() const { return largura::painelAberto(navegador.get()); }
    // Looks once, without waiting, and gives null when no panel is open or the name is absent.
    // Checks that something is missing use this one, after another widget has shown that the
    // dialog is filled.
    template <typename T = QWidget> T* noPainel(const QString& nome) const {
        largura::Painel* p = painel();
        return p ? p->findChild<T*>(nome) : nullptr;
    }
    // Waits for the widget to appear, since parts of the dialog depend on the server's answer,
    // then looks it up again for the result.
    template <typename T = QWidget> T* esperar(const QString& nome) {
        ate([&] { return noPainel<T>(nome) != nullptr; });
        return noPainel<T>(nome);
    }
    void clicar(const QString& nome) { esperar<QAbstractButton>(nome)->click(); }
    // Toggles instead of setting: a second call for the same person takes the mark off again.
    void marcar(const QString& id) {
        QCheckBox* caixa = esperar<QCheckBox>(u"com-quem-marca-"_s + id);
        caixa->setChecked(!caixa->isChecked());
        girar();
    }
    // Replaces the field's text and confirms with the Return key, so the keyboard path is the one
    // tested.
    void email(const QString& texto) {
        QLineEdit* campo = esperar<QLineEdit>(u"com-quem-email"_s);
        campo->setText(texto);
        QTest::keyClick(campo, Qt::Key_Return);
        girar();
    }
    // Empty both when the label does not exist and when it has no text, so "no error" reads the
    // same either way.
    QString erro() {
        QLabel* l = noPainel<QLabel>(u"com-quem-erro"_s);
        return l ? l->text() : QString();
    }
    // Bodies of the recorded requests with this method, in the order they were recorded. A request
    // without a body adds a null entry, so size() also counts GETs. The path is given without the
    // /v1/zu/equipe prefix that the calls arranging failures need.
    QList<Json> corpos(const QByteArray& metodo, const QString& caminho) const {
        QList<Json> r;
        for (const apoio::PedidoGravado& p : pedidosEm(caminho))
            if (p.metodo == metodo) r << (p.corpo.isEmpty() ? Json() : json::ler(p.corpo));
        return r;
    }
    void capturar(const QString& nome) {
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            girar();
            apoio::salvarCaptura(navegador.get(), nome + (escuro ? u"-escuro"_s : u"-claro"_s));
        }
        // Back to the light theme, so the steps after a capture do not run in the dark one.
        tema::aplicar(tema::Modo::claro, 1.0);
        girar();
    }

    std::unique_ptr<Navegador> navegador;
    QString aurora;
    // Only a placeholder to construct the member with; SetUp puts the stored conversation in its
    // place.
    Conversation conversa{u"-"_s, {}, {}, {}, 0, 0, {}};
    QStringList abertas;
};

// Lets a test see where the dialog stands. The outer optional is empty while it is open, the inner
// one is empty when it was cancelled, and a full inner one holds the choice. The caller keeps both
// the returned task and the target of r alive until then.
QCoro::Task<> guardarEm(QCoro::Task<std::optional<DestinoDoCompartilhar>> t,
                        std::optional<std::optional<DestinoDoCompartilhar>>* r) {
    *r = co_await std::move(t);
}

TEST_F(Compartilhar, APersonalShareHoldsFourPeopleAtMost) {
    std::optional<std::optional<DestinoDoCompartilhar>> r;
    auto escolhendo = guardarEm(compartilhar::escolherComQuem(navegador.get(), servicos::equipeEstado()), &r);
    // Known people arrive from the server; the personal option is the first choice.
    for (const QString& id : {kBruno, kCarla, kDavi})
        esperar(u"com-quem-marca-"_s + id);
    EXPECT_TRUE(esperar<QPushButton>(u"com-quem-pessoal"_s)->isChecked());
    // One request brings the known people, however many boxes it fills.
    EXPECT_EQ(corpos("GET", u"/conhecidos"_s).size(), 1);

    // An address: refused when malformed, added trimmed and lower-cased, once.
    for (const QString& ruim : {u"ana@lumora"_s, u"a b@x.com"_s, u"sem-arroba.com"_s}) {
        // The three fail for different reasons: a domain without a dot, a space inside the
        // address, and no at sign.
        email(ruim);
        EXPECT_EQ(erro(), u"Informe um e-mail válido.") << ruim.toStdString();
    }
    email(u"  Fora@Exemplo.COM "_s);
    EXPECT_EQ(erro(), QString());
    EXPECT_EQ(esperar<QLineEdit>(u"com-quem-email"_s)->text(), QString());
    // The same address once normalised, so it must not take a second place: the count below stays
    // at 2, Ana herself and this one address.
    email(u"fora@exemplo.com"_s);
    EXPECT_NE(noPainel(u"com-quem-chip-fora@exemplo.com"_s), nullptr);
    EXPECT_EQ(noPainel<QLabel>(u"com-quem-contagem"_s)->text(),
              u"Pessoas: 2/4 · Depois dá para copiar um link de convite em Pessoas.");

    // Two people marked make four: the rest and the address field are closed.
    marcar(kBruno);
    marcar(kCarla);
    // Ana, the address, Bruno and Carla make the four.
    EXPECT_TRUE(noPainel<QLabel>(u"com-quem-contagem"_s)->text().startsWith(u"Pessoas: 4/4"_s));
    EXPECT_FALSE(esperar<QCheckBox>(u"com-quem-marca-"_s + kDavi)->isEnabled());
    // People already marked stay clickable at the limit, otherwise no place could be freed.
    EXPECT_TRUE(esperar<QCheckBox>(u"com-quem-marca-"_s + kBruno)->isEnabled());
    EXPECT_FALSE(esperar<QLineEdit>(u"com-quem-email"_s)->isEnabled());
    EXPECT_FALSE(esperar<QToolButton>(u"com-quem-email-mais"_s)->isEnabled());
    capturar(u"compartilhar-com-quem"_s);
    // Drops the count to 3, which must open both Davi's box and the address field again.
    marcar(kBruno);
    EXPECT_TRUE(esperar<QCheckBox>(u"com-quem-marca-"_s + kDavi)->isEnabled());
    EXPECT_TRUE(esperar<QLineEdit>(u"com-quem-email"_s)->isEnabled());
    marcar(kDavi);

    // Another option and back: the marks go, the addresses stay.
    clicar(u"com-quem-eq:"_s + aurora + u":todos"_s);
    clicar(u"com-quem-pessoal"_s);
    EXPECT_FALSE(esperar<QCheckBox>(u"com-quem-marca-"_s + kCarla)->isChecked());
    EXPECT_NE(noPainel(u"com-quem-chip-fora@exemplo.com"_s), nullptr);
    // Marked in the order Davi, Carla, which is also the order expected in the result. With Ana
    // and the kept address this is exactly four, so confirming is still allowed.
    marcar(kDavi);
    marcar(kCarla);
    clicar(u"com-quem-confirmar"_s);
    ate([&] { return r.has_value(); });
    // The outer optional was awaited above; this checks the inner one, that the dialog ended with
    // a choice and not a cancel.
    ASSERT_TRUE(r->has_value());
    EXPECT_EQ(**r, (DestinoDoCompartilhar{.pessoas = {kDavi, kCarla}, .emails = {u"fora@exemplo.com"_s}}));
}

// Two dialogs in turn: one that starts on the team option, and one limited to teams. Choosing
// people needs at least one mark, and a refused confirm leaves the dialog open.
TEST_F(Compartilhar, ATeamOfChosenPeopleNeedsSomeoneMarked) {
    std::optional<std::optional<DestinoDoCompartilhar>> r;
    auto escolhendo =
        guardarEm(compartilhar::escolherComQuem(navegador.get(), servicos::equipeEstado(), true), &r);
    EXPECT_TRUE(esperar<QPushButton>(u"com-quem-eq:"_s + aurora + u":todos"_s)->isChecked());
    clicar(u"com-quem-eq:"_s + aurora + u":escolher"_s);
    // The team's members, never oneself.
    esperar(u"com-quem-marca-"_s + kBruno);
    // Bruno's box is already there, so the list is filled and Ana's absence means something.
    EXPECT_EQ(noPainel(u"com-quem-marca-"_s + kAna), nullptr);
    clicar(u"com-quem-confirmar"_s);
    // Gives a wrongly accepted confirm the chance to finish before r is checked.
    girar();
    EXPECT_EQ(erro(), u"Escolha pelo menos uma pessoa da equipe.");
    EXPECT_FALSE(r.has_value());
    marcar(kCarla);
    EXPECT_EQ(erro(), QString());
    clicar(u"com-quem-confirmar"_s);
    ate([&] { return r.has_value(); });
    ASSERT_TRUE(r->has_value());
    // Chosen team members go into membros, beside the team's id and name; pessoas stays empty.
    EXPECT_EQ(**r,
              (DestinoDoCompartilhar{.equipeId = aurora, .equipeNome = u"Aurora"_s, .membros = {kCarla}}));

    // Team-only mode: no personal option, no known people asked for.
    std::optional<std::optional<DestinoDoCompartilhar>> s;
    auto levando =
        guardarEm(compartilhar::escolherComQuem(navegador.get(), servicos::equipeEstado(), false, true), &s);
    esperar(u"com-quem-eq:"_s + aurora + u":todos"_s);
    EXPECT_EQ(noPainel(u"com-quem-pessoal"_s), nullptr);
    EXPECT_EQ(esperar<QPushButton>(u"com-quem-confirmar"_s)->text(), u"Levar");
    clicar(u"com-quem-cancelar"_s);
    ate([&] { return s.has_value(); });
    // The inner optional again: the dialog has ended, and cancelling yields no choice.
    EXPECT_FALSE(s->has_value());
    // The one request belongs to the first dialog; the team-only one added none.
    EXPECT_EQ(corpos("GET", u"/conhecidos"_s).size(), 1);
}

TEST_F(Compartilhar, APersonalShareSendsTheHistoryInvitesAndOpensTheSharedChat) {
    auto compartilhando = compartilhar::compartilharConversa(navegador.get(), conversa, servicos());
    marcar(kBruno);
    email(u"fora@exemplo.com"_s);
    email(u"outra@exemplo.com"_s);
    clicar(u"com-quem-confirmar"_s);
    ate([&] { return compartilhando.isReady(); });
    const QList<Json> enviados = corpos("POST", u"/compartilhar"_s);
    ASSERT_EQ(enviados.size(), 1);
    // The whole body is compared, so an extra field would fail too. The two addresses are not in
    // it: they travel as invitations afterwards.
    EXPECT_EQ(enviados[0],
              (Json{{"titulo", "Viagem"},
                    {"modelo", "m-1"},
                    {"modo", "chat"},
                    {"origem", "c-viagem"},
                    {"pessoas", Json::array({kBruno.toStdString()})},
                    {"mensagens",
                     Json::array({Json{{"papel", "user"}, {"texto", "Para onde vamos?"}, {"cid", "m1"}}})}}));
    // One invitation per address, to the team that holds the new room.
    QString pessoal;
    for (const QString& id : conta.equipes.ordemDasEquipes)
        if (conta.equipes.equipes[id].value("pessoal", Json(false)) == true) pessoal = id;
    ASSERT_FALSE(pessoal.isEmpty());
    EXPECT_EQ(corpos("POST", u"/"_s + pessoal + u"/convites"_s),
              (QList<Json>{Json{{"email", "fora@exemplo.com"}}, Json{{"email", "outra@exemplo.com"}}}));
    ASSERT_EQ(abertas.size(), 1);
    EXPECT_EQ(servicos::chatCompartilhado().salaDe(conversa.id), abertas[0]) << "linked as the room's origin";
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Conversa compartilhada."_s});
}

// The last argument preselects the team option, so confirming at once shares with the whole team.
// That goes out as an empty membros list to the team's own rooms path, not to /compartilhar.
TEST_F(Compartilhar, ATeamShareCreatesTheRoomInTheTeam) {
    auto compartilhando = compartilhar::compartilharConversa(navegador.get(), conversa, servicos(), true);
    clicar(u"com-quem-confirmar"_s);
    ate([&] { return compartilhando.isReady(); });
    const QList<Json> enviados = corpos("POST", u"/"_s + aurora + u"/salas"_s);
    ASSERT_EQ(enviados.size(), 1);
    EXPECT_EQ(enviados[0]["tipo"], "ia");
    EXPECT_EQ(enviados[0]["membros"], Json::array());
    EXPECT_EQ(enviados[0]["origem"], "c-viagem");
    EXPECT_TRUE(corpos("POST", u"/compartilhar"_s).isEmpty());
    ASSERT_EQ(abertas.size(), 1);
    EXPECT_EQ(servicos::chatCompartilhado().salaDe(conversa.id), abertas[0]);
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Conversa compartilhada com Aurora."_s});
}

TEST_F(Compartilhar, WhatTheServerDoesNotConfirmIsNeitherLinkedNorOpened) {
    // Two of the three rows answer 200: a success status is not enough, the answer must also hold
    // a room with a usable id.
    const struct {
        const char* nome;
        int status;
        QByteArray corpo;
    } casos[] = {
        {"a refusal", 409,
         R"({"error":{"type":"limite_pessoas","message":"Uma conversa compartilhada tem até 4 pessoas."}})"},
        {"no room in the answer", 200, R"({"ok":true})"},
        {"a forged room id", 200, R"({"sala":{"id":"../caixa"},"equipe_id":"../x"})"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        AvisoNoTopo::esconderAvisos();
        // The log grows across the rows, so this marks where the present row's requests begin.
        const qsizetype antes = conta.servidor.pedidos().size();
        conta.falhar("POST", u"/v1/zu/equipe/compartilhar"_s, {c.status}, c.corpo);
        auto compartilhando = compartilhar::compartilharConversa(navegador.get(), conversa, servicos());
        // With an address chosen an invitation would be due, which gives the check on /convites
        // below something to catch.
        email(u"fora@exemplo.com"_s);
        clicar(u"com-quem-confirmar"_s);
        ate([&] { return compartilhando.isReady(); });
        EXPECT_TRUE(abertas.isEmpty());
        EXPECT_FALSE(servicos::chatCompartilhado().salaDe(conversa.id).has_value());
        ASSERT_EQ(AvisoNoTopo::avisosVisiveis().size(), 1);
        EXPECT_NE(AvisoNoTopo::avisosVisiveis()[0], u"Conversa compartilhada.");
        // For a refusal, the server's own sentence is what the user sees.
        if (c.status == 409)
            EXPECT_EQ(AvisoNoTopo::avisosVisiveis()[0], u"Uma conversa compartilhada tem até 4 pessoas.");
        // Only the share itself went out (and the known people): no invitation to a made-up team.
        QStringList depois;
        for (qsizetype i = antes; i < conta.servidor.pedidos().size(); ++i)
            depois << conta.servidor.pedidos()[i].caminho;
        for (const QString& caminho : depois)
            EXPECT_FALSE(caminho.endsWith(u"/convites"_s)) << caminho.toStdString();
    }
}

TEST_F(Compartilhar, AShareWhoseAnswerNeverCameFindsTheRoomItMadeInsteadOfMakingAnother) {
    const struct {
        const char* nome;
        bool pessoal;
        apoio::Falha falha;
        // Someone else's room claims to come from this conversation.
        bool salaAlheia;
        // Whether the row must end with a room linked and opened.
        bool achada;
    } casos[] = {
        {"a personal share past the time limit", true, apoio::Falha{.status = 0, .atrasoMs = 60'000}, false,
         true},
        {"a team share past the time limit", false, apoio::Falha{.status = 0, .atrasoMs = 60'000}, false,
         true},
        {"a server fault that made nothing", true, apoio::Falha{.status = 502}, false, false},
        {"a refusal: the inbox is not asked", true, apoio::Falha{.status = 409}, false, false},
        {"only another person's room from the same origin", true, apoio::Falha{.status = 502}, true, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        AvisoNoTopo::esconderAvisos();
        // The first two rows open a room each, so the record and the links are cleared before
        // every row.
        abertas.clear();
        partes_da_raiz::refazerChatCompartilhado();
        // Rooms left by earlier rows have the same origin. With their sharing switched off, they
        // cannot be taken for the room of this row.
        for (const QString& id : conta.equipes.salas.keys())
            conta.equipes.salas[id]["compartilhamento_ativo"] = false;
        // The bait matches the origin and is active, but its conversation belongs to Bruno, so
        // matching on the origin alone would open the wrong room.
        if (c.salaAlheia)
            conta.equipes.criarSala(aurora,
                                    Json{{"tipo", "ia"},
                                         {"titulo", "Isca"},
                                         {"origem", json::js(conversa.id)},
                                         {"dono_conversa", json::js(kBruno)}},
                                    kBruno);
        const QString caminho = c.pessoal ? u"/compartilhar"_s : u"/"_s + aurora + u"/salas"_s;
        // Counts are taken before the share and compared as differences, because the log is never
        // emptied between rows.
        const qsizetype postsAntes = corpos("POST", caminho).size();
        const qsizetype caixasAntes = corpos("GET", u"/caixa"_s).size();
        conta.falharAssim("POST", u"/v1/zu/equipe"_s + caminho, c.falha);
        auto compartilhando =
            compartilhar::compartilharConversa(navegador.get(), conversa, servicos(), !c.pessoal);
        // The team rows start on the option for the whole team and need no mark.
        if (c.pessoal) marcar(kBruno);
        clicar(u"com-quem-confirmar"_s);
        // The clock may move only once the request has gone out; the time limit has to be running
        // for the step below to pass it.
        ate([&] { return corpos("POST", caminho).size() == postsAntes + 1; });
        if (c.falha.atrasoMs > 0) avancar(EquipeApi::kPrazoPadraoMs);
        ate([&] { return compartilhando.isReady(); });
        EXPECT_EQ(corpos("POST", caminho).size(), postsAntes + 1) << "sent once";
        // A 409 is a definite no, so the inbox is left alone. A 502 or a missing answer leaves
        // open whether a room was made, and costs exactly one look.
        EXPECT_EQ(corpos("GET", u"/caixa"_s).size(), caixasAntes + (c.falha.status == 409 ? 0 : 1));
        if (c.achada) {
            ASSERT_EQ(abertas.size(), 1);
            EXPECT_EQ(servicos::chatCompartilhado().salaDe(conversa.id), abertas[0]);
            EXPECT_EQ(json::formaDeTexto((*conta.equipes.sala(abertas[0]))["origem"]), conversa.id);
            EXPECT_EQ(AvisoNoTopo::avisosVisiveis().size(), 1);
            // Only the beginning is compared, since the team rows add "com Aurora" to the
            // sentence.
            EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().value(0).startsWith(u"Conversa compartilhada"_s));
        } else {
            EXPECT_TRUE(abertas.isEmpty());
            EXPECT_FALSE(servicos::chatCompartilhado().salaDe(conversa.id).has_value());
            ASSERT_EQ(AvisoNoTopo::avisosVisiveis().size(), 1);
            EXPECT_FALSE(AvisoNoTopo::avisosVisiveis()[0].startsWith(u"Conversa compartilhada"_s));
        }
        // The held answer ends on the server's side too.
        avancar(60'000);
        girar();
    }
}

TEST_F(Compartilhar, TheConversationMenuOffersSharingOnlyWhatIsNotSharedYet) {
    // Built on the same navigator that the helpers search, so marcar and clicar also reach the
    // dialog opened from this menu. The actions are the system's own here, and abertas records
    // nothing.
    auto* botao = new MenuDaConversa(
        {.conversa = conversa},
        menu_conversa::AcoesDoMenu::doSistema().comSalasDe(servicos::chatCompartilhado()), navegador.get());
    botao->show();
    const auto abrirMenu = [&]() -> MenuAberto* {
        QTest::mouseClick(botao, Qt::LeftButton);
        MenuAberto* menu = nullptr;
        ate([&] { return (menu = navegador->findChild<MenuAberto*>()) != nullptr; });
        return menu;
    };
    MenuAberto* menu = abrirMenu();
    ASSERT_NE(menu->cartao()->findChild<QWidget*>(u"menu-conversa-item-equipe"_s), nullptr);
    QWidget* pessoas = menu->cartao()->findChild<QWidget*>(u"menu-conversa-item-pessoas"_s);
    ASSERT_NE(pessoas, nullptr);
    QTest::mouseClick(pessoas, Qt::LeftButton);
    marcar(kBruno);
    clicar(u"com-quem-confirmar"_s);
    // The menu starts the share itself and leaves the test no task to wait on, so the notice marks
    // its end.
    ate([&] { return AvisoNoTopo::avisosVisiveis().contains(u"Conversa compartilhada."_s); });
    EXPECT_EQ(corpos("POST", u"/compartilhar"_s).size(), 1);
    ASSERT_TRUE(servicos::chatCompartilhado().salaDe(conversa.id).has_value());
    // Brings the new room into the local inbox, so the menu opened next is built from a state that
    // knows it.
    servicos::caixaDaEquipe().aplicar(aguardar(EquipeApi::pedir("GET", u"/caixa"_s)));
    girar();
    // Shared now: no second share, and its sharing may be stopped.
    menu = abrirMenu();
    EXPECT_EQ(menu->cartao()->findChild<QWidget*>(u"menu-conversa-item-pessoas"_s), nullptr);
    EXPECT_EQ(menu->cartao()->findChild<QWidget*>(u"menu-conversa-item-equipe"_s), nullptr);
    EXPECT_NE(menu->cartao()->findChild<QWidget*>(u"menu-conversa-item-parar"_s), nullptr);
    menu->fechar();
    girar();
}

} // namespace
