// A companion's panel, its routine editor and the operations it calls: against the
// account-server stand-in (every request's method, path and body), the real preferences
// store, the scheduler, a real SQLite database and the manual clock.

#include "apoio/banco_de_teste.h"
#include "ui/sinapses/painel_da_sinapse.h"

#include "apoio/captura.h"
#include "apoio/conta_simulada.h"
#include "apoio/janela_de_teste.h"
#include "apoio/sinapses_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/automacoes/automacoes.h"
#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/desktop/inicio_com_sistema.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"
#include "data/store_preferencias.h"
#include "sinapses/alertas.h"
#include "sinapses/missoes_da_sinapse.h"
#include "sinapses/sinapses_api.h"
#include "sinapses/sinapses_estado.h"
#include "sinapses/vigia_do_humor.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/navegador.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/sinapses/balao_de_alerta.h"
#include "ui/sinapses/diario_e_resultados.h"
#include "ui/sinapses/editar_rotina.h"
#include "ui/sinapses/itens_das_sinapses.h"
#include "ui/sinapses/mascote_vivo.h"
#include "ui/sinapses/sinapse_page.h"
#include "ui/tarefas/tarefas_painel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// The simulated server keeps its data per e-mail, while the state, the alerts and the logbook are
// keyed by the account id in kAna. A test that plants server data goes through this one, and a
// test that changes who is signed in changes contaId instead.
const QString kEmail = u"ana@lumora.local"_s;
const QString kAna = u"a11ce000000000000000000000000001"_s;
// The id the scheduler is given as this computer in SetUp. The fixtures spell it out again as
// "ap-aqui", so the two have to change together or the "pc" routines stop counting as local.
const QString kAparelho = u"ap-aqui"_s;

// Builds a routine as the server stores it. The run times are the non-zero 111 and 222, so a test
// can tell a routine sent back untouched from one whose runs were set to 0.
Json rotina(const char* id, const char* onde, const char* aparelho = "") {
    Json r{{"id", id},
           {"titulo", std::string("Rotina ") + id},
           {"instrucao", "Faça"},
           {"quando", {{"freq", "diaria"}, {"hora", "09:00"}}},
           {"onde", onde},
           {"ativa", true},
           {"ultima", 111},
           {"proxima", 222}};
    // An empty device leaves the key out altogether, which is the case of a "pc" routine that
    // names no computer. The pointer is read without a check, so pass "" and not null.
    if (*aparelho) r["aparelho"] = aparelho;
    return r;
}

// Builds a companion as the server stores it, active and at revision 1. A test that needs another
// state, activity or revision overwrites the key on the returned Json before loading it, or on the
// server's own list afterwards.
Json sinapse(const char* id, const char* nome, Json rotinas = Json::array(), Json objetivos = Json::array()) {
    return Json{{"id", id},
                {"nome", nome},
                {"aparencia", {{"tipo", "personagem"}, {"id", "gota"}, {"cor", "#6574CF"}}},
                {"estado", "ativa"},
                {"ativa_desde", 100},
                {"criada", 100},
                {"revisao", 1},
                {"objetivos", objetivos},
                {"rotinas", rotinas},
                {"atividade", Json::array()}};
}

// Each case runs the real state, preferences store, scheduler and database, with a simulated
// account server at the far end. The lambdas set up here capture the fixture and read its members
// when called, so a case changes behaviour by assigning contaId, contas or pastaEscolhida. Widgets
// built from servicos() hold such lambdas too and must be gone before the fixture is.
class PainelDaSinapseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(banco.isValid());
        // The clock takes milliseconds, while activity times in the fixtures are in seconds:
        // 1'767'225'600 there is this same instant. An activity stamped 3600 below it therefore
        // reads as one hour old, whatever day the test runs.
        relogio::RelogioManual::instalar(1'767'225'600'000);
        apoio::abrirStoreDeTeste();
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::reiniciarBanco({banco.path()});
        conta = std::make_unique<apoio::ContaSimulada>();
        conta->exigirChave = true;
        conta->adicionarTitular({kAna, kEmail, u"Ana"_s, u"chave-ana"_s, {}});
        const QString base = conta->base();
        // The account is looked at on each call, so clearing contaId signs the person out at once.
        // Any non-empty contaId gets the same key, which lets a case switch the local account
        // without registering a second holder on the server.
        SinapsesApi::definirCredencial([this, base]() -> QCoro::Task<std::optional<SinapsesApi::Credencial>> {
            if (contaId.isEmpty()) co_return std::nullopt;
            co_return SinapsesApi::Credencial{base, u"chave-ana"_s};
        });
        sinapses->refazer();
        // Read at call time and not copied, so an assignment to contaId takes effect in the middle
        // of an operation already under way. The plain assignment notifies nobody: a case that
        // expects a redraw also has to touch the preferences or load again.
        sinapses->contaAtual = [this] { return contaId; };
        // Requests go through the real client, then the hook runs once the answer has arrived but
        // before the state resumes with it. That gap is where a case can switch accounts. When the
        // request throws, the hook is skipped.
        sinapses->pedirAoServidor = [this](QByteArray verbo, QString caminho,
                                           Json corpo) -> QCoro::Task<Json> {
            Json r = co_await SinapsesApi::pedir(verbo, caminho, std::move(corpo));
            if (depoisDoPedido) depoisDoPedido(verbo);
            co_return r;
        };
        sinapses->loja = &servicos::store().preferencias();
        // The offset the state sends as "fuso" on saves and on creation. It is fixed here so that
        // the body checks for -180 do not depend on the machine's time zone.
        sinapses->fusoAtual = [] { return -180; };
        sinapses->donoDasConversas = [] { return u"ana-local"_s; };
        sinapses->provedorAtivo = [] { return std::pair{u"p1"_s, u"modelo-1"_s}; };
        // The row is looked up first, so erasing a conversation that was not stored does nothing.
        // Both steps use the real database, which lets a case check that the row itself has gone.
        sinapses->apagarConversa = [](QString id) -> QCoro::Task<> {
            if (co_await servicos::db().getConversation(id)) co_await servicos::db().excluirConversa(id);
        };
        // The scheduler is made again before its address is taken, since a pointer from before
        // would belong to the previous one. Its file is removed as well, so automations of an
        // earlier case do not come back, and the device id then tells it which "pc" routines
        // belong here.
        partes_da_raiz::refazerAutomacoes();
        sinapses->agendador = &servicos::automacoes();
        QFile::remove(servicos::automacoes().arquivoParaTeste());
        servicos::automacoes().definirIdAparelho(kAparelho);
        presenca = std::make_unique<PresencaDasSinapses>(&servicos::store().preferencias());
        alertas = std::make_unique<AlertasDaSinapse>(&servicos::store().preferencias());
    }
    // Goes roughly backwards through SetUp. The alerts and the presence go first because they were
    // built on the preferences store. The credential is held outside the fixture and captures it,
    // so it is emptied before the server and the fixture disappear.
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        alertas.reset();
        presenca.reset();
        partes_da_raiz::refazerAutomacoes();
        QFile::remove(servicos::automacoes().arquivoParaTeste());
        sinapses->refazer();
        SinapsesApi::definirCredencial({});
        conta.reset();
        apoio::reiniciarBanco();
        tema::aplicar(tema::Modo::claro, 1.0);
        relogio::RelogioManual::desinstalar();
    }
    SinapsesEstado& estado() const { return sinapses->estado(); }
    // The program's: a load a case leaves running ends on the state the next case made again.
    apoio::SinapsesDeTeste* const sinapses = &apoio::sinapsesDoPrograma();
    // Returns the server's own list by reference: writing to it changes what the next answer holds
    // without the local state knowing. This is how a case plays the part of another device.
    QList<Json>& doServidor() { return conta->dadosDe(kEmail)->sinapses; }
    // Puts the list on the server, loads it through the state and forgets the requests made so
    // far, so later checks see just what the case itself caused. The ASSERT leaves this helper and
    // not the test: on a size mismatch the caller goes on with the load's requests still recorded.
    void carregar(QList<Json> sinapses) {
        doServidor() = sinapses;
        aguardar(estado().carregar());
        ASSERT_EQ(estado().todas().size(), sinapses.size());
        conta->servidor.limparPedidos();
    }
    // Hands widgets the fixture's services, with recorders in place of navigation, sending and the
    // folder chooser. It shares its name with the servicos namespace; servicos::db() still
    // compiles inside the class because a name before :: is looked up among namespaces and types,
    // not functions.
    ServicosDaPersonalizacao servicos() {
        ServicosDaPersonalizacao s{estado(), *presenca, *alertas};
        s.loja = nullptr;
        s.lerMensagens = [](QString id) { return servicos::db().listMessages(std::move(id)); };
        s.abrirSinapse = [this](QString id) { abertas << id; };
        // An empty pastaEscolhida stands for a chooser the person dismissed, and a value for the
        // folder picked. It is read when the chooser is asked, so a case can change it between
        // calls.
        s.escolherPasta = [this](QWidget*) -> QCoro::Task<std::optional<QString>> {
            co_return pastaEscolhida;
        };
        // Counts every lookup, which is how a case proves that redraws reuse the first answer and
        // that another account triggers a new one.
        s.contasConectadas = [this]() -> QCoro::Task<ContasConectadas> {
            ++buscasDeContas;
            co_return contas;
        };
        s.enviarEm = [this](QString conversa, QString texto) -> QCoro::Task<bool> {
            enviados << conversa + u" | "_s + texto;
            co_return true;
        };
        return s;
    }
    // Method and path after "/v1/zu/sinapses", as sent (still percent-encoded), of every
    // request since the last load.
    QStringList pedidos() const {
        // Cuts the query off, then drops the prefix by its length without comparing it.
        // "/v1/zu/sinapses/s1" becomes "/s1", and a request on the list itself leaves nothing,
        // hence the expected "GET " and "POST " with a trailing space.
        QStringList r;
        for (const apoio::PedidoGravado& p : conta->servidor.pedidos())
            r << QString::fromLatin1(p.metodo) + u' ' +
                     QString::fromLatin1(
                         p.alvo.left(p.alvo.indexOf('?') < 0 ? p.alvo.size() : p.alvo.indexOf('?')))
                         .mid(u"/v1/zu/sinapses"_s.size());
        return r;
    }
    // Walks the requests from the newest back, so after a retry it gives the body of the last
    // attempt. With no match it returns an empty Json, on which a check that some key is absent
    // passes; pair such a check with one that the request was made.
    Json ultimoCorpo(const QByteArray& metodo, const QString& caminho) const {
        // The list is held in a local so that both reverse iterators come from the same one.
        const QList<apoio::PedidoGravado> ps = conta->servidor.pedidos();
        for (auto it = ps.crbegin(); it != ps.crend(); ++it)
            if (it->metodo == metodo && it->caminho == u"/v1/zu/sinapses"_s + caminho)
                return json::ler(it->corpo);
        return Json();
    }
    // The caller owns the panel. It is shown at a fixed width and generous height, so the cards
    // are laid out and can be clicked without scrolling.
    std::unique_ptr<sinapse_page::PainelDaSinapse> painel(const QString& id) {
        auto p = std::make_unique<sinapse_page::PainelDaSinapse>(id, servicos());
        p->resize(560, 1800);
        p->show();
        return p;
    }
    template <typename T> static QList<T*> todos(QWidget* w, const QString& nome) {
        return w->findChildren<T*>(nome);
    }
    // Gives the first match by object name, or null when there is none. Several checks rely on the
    // null to show that a button or card is absent, while the calls that dereference it directly
    // assume the widget is there.
    template <typename T> static T* um(QWidget* w, const QString& nome) { return w->findChild<T*>(nome); }
    // The texts of every plain label under `w`.
    static QStringList textos(QWidget* w) {
        QStringList r;
        // The search does not look at visibility: hidden labels are listed too, so a text found
        // here is not proof that the person can see it.
        for (QLabel* l : w->findChildren<QLabel*>())
            if (!l->text().isEmpty()) r << l->text();
        return r;
    }
    // The editor is a window of its own, so it is searched among the application's top-level
    // widgets and not under the panel. Asking for a visible one skips an editor that has been
    // closed but not yet deleted.
    static EditarRotina* editorAberto() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<EditarRotina*>(w); e && e->isVisible()) return e;
        return nullptr;
    }

    // Declared first and so destroyed last, after the members that work with the database. The
    // folder is deleted along with it.
    QTemporaryDir banco;
    // Who is signed in on this computer. Empty means signed out, and then no credential is given.
    QString contaId = kAna;
    std::unique_ptr<apoio::ContaSimulada> conta;
    std::unique_ptr<PresencaDasSinapses> presenca;
    std::unique_ptr<AlertasDaSinapse> alertas;
    // Called with the verb of each answered request. A case that sets it should empty it again
    // once done, or it will also run for the requests that follow.
    std::function<void(const QByteArray&)> depoisDoPedido;
    std::optional<QString> pastaEscolhida;
    ContasConectadas contas;
    int buscasDeContas = 0;
    QStringList abertas;
    QStringList enviados;
};

// ---- Operations

TEST_F(PainelDaSinapseTest, ASavedRoutineGoesLastWithItsRunsResetAndTheRevisionAndOffset) {
    carregar({sinapse("s1", "Lia", Json::array({rotina("r1", "nuvem"), rotina("r2", "nuvem")}))});
    // A copy, so the changes below do not touch the state until the save. Both run times are set
    // to 0 by the caller and must arrive as 0, not filled in again from the stored routine.
    RotinaDaSinapse editada = estado().porId(u"s1"_s)->rotinas[0];
    editada.titulo = u"Outro título"_s;
    editada.ultima = 0;
    editada.proxima = 0;
    aguardar(estado().salvarRotina(u"s1"_s, editada));
    ASSERT_EQ(pedidos(), QStringList{u"PATCH /s1"_s});
    const Json corpo = ultimoCorpo("PATCH", u"/s1"_s);
    QStringList chaves;
    for (auto it = corpo.begin(); it != corpo.end(); ++it)
        chaves << QString::fromStdString(it.key());
    chaves.sort();
    // The whole set of keys is compared, so a save that also sent the name or the goals would fail
    // here. Such a body could overwrite a change made to them elsewhere.
    EXPECT_EQ(chaves, (QStringList{u"fuso"_s, u"revisao"_s, u"rotinas"_s}));
    EXPECT_EQ(corpo["revisao"], 1);
    EXPECT_EQ(corpo["fuso"], -180);
    ASSERT_EQ(corpo["rotinas"].size(), 2u);
    EXPECT_EQ(corpo["rotinas"][0]["id"], "r2");
    EXPECT_EQ(corpo["rotinas"][0]["ultima"], 111) << "the other routines go back as they are";
    EXPECT_EQ(corpo["rotinas"][1]["id"], "r1");
    EXPECT_EQ(corpo["rotinas"][1]["titulo"], "Outro título");
    EXPECT_EQ(corpo["rotinas"][1]["ultima"], 0);
    EXPECT_EQ(corpo["rotinas"][1]["proxima"], 0);
    EXPECT_EQ(estado().porId(u"s1"_s)->rotinas.last().titulo, u"Outro título"_s);

    // A routine id that is not there still sends the list, unchanged.
    conta->servidor.limparPedidos();
    // Removing filters by id and sends what is left: an unknown id leaves 2 routines in the body,
    // and r2 then leaves 1. The call does not fail merely because the id was absent.
    aguardar(estado().removerRotina(u"s1"_s, u"nenhuma"_s));
    EXPECT_EQ(ultimoCorpo("PATCH", u"/s1"_s)["rotinas"].size(), 2u);
    aguardar(estado().removerRotina(u"s1"_s, u"r2"_s));
    EXPECT_EQ(ultimoCorpo("PATCH", u"/s1"_s)["rotinas"].size(), 1u);
    EXPECT_THROW(aguardar(estado().salvarRotina(u"s9"_s, editada)), ErroDeEstado) << "an unknown companion";
}

// The revision sent with a save lets the server refuse one based on old data. The state answers a
// refusal by reading the list again and repeating the save once with the new revision; a second
// refusal is passed to the caller.
TEST_F(PainelDaSinapseTest, ARevisionConflictIsReadAgainOnceAndASecondOneIsTold) {
    carregar({sinapse("s1", "Lia", Json::array({rotina("r1", "nuvem")}))});
    // Another device changed the companion: the first save meets a newer revision.
    doServidor()[0]["revisao"] = 7;
    RotinaDaSinapse r = estado().porId(u"s1"_s)->rotinas[0];
    aguardar(estado().salvarRotina(u"s1"_s, r));
    // The local state still holds revision 1, so the first PATCH is refused, the GET brings 7 and
    // the second PATCH carries it. The "GET " has an empty path because the whole list is read and
    // not the single companion.
    EXPECT_EQ(pedidos(), (QStringList{u"PATCH /s1"_s, u"GET "_s, u"PATCH /s1"_s}));
    EXPECT_EQ(ultimoCorpo("PATCH", u"/s1"_s)["revisao"], 7);

    // Two conflicts in a row: the panel tells the person.
    conta->falhar("PATCH", u"/v1/zu/sinapses/s1"_s, {409, 409},
                  R"({"error":{"message":"mudou","type":"sinapses_revisao"}})");
    auto p = painel(u"s1"_s);
    // acao runs the operation and turns its failure into a notice, so nothing is thrown to this
    // line. The notice is how the outcome is checked.
    aguardar(p->acao([&] { return estado().salvarRotina(u"s1"_s, r); }));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Esta Zerudad mudou em outro aparelho. Atualize e tente de novo."_s});
    // Notices stay on screen between operations. Hiding them makes the next check see the notice
    // of the 500 alone, which has the general wording since it is not a revision conflict.
    AvisoNoTopo::esconderAvisos();
    conta->falhar("PATCH", u"/v1/zu/sinapses/s1"_s, {500});
    aguardar(p->acao([&] { return estado().salvarRotina(u"s1"_s, r); }));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Não foi possível salvar. Tente novamente."_s});
}

// Clicking the button of an open goal stores a routine that runs on this computer at a fixed
// interval. Its id is "missao_" plus the goal's id, so goal and mission can be matched later and
// the button can go.
TEST_F(PainelDaSinapseTest, AGoalBecomesAMissionOnThisComputerAndItsButtonGoes) {
    // 100 characters, the first of them outside the basic plane: cut by code points.
    const QString longo = u"🚀"_s + QString(99, u'a');
    carregar({sinapse("s1", "Lia", Json::array(),
                      Json::array({{{"id", "o1"}, {"texto", json::js(longo)}, {"feito", false}},
                                   {{"id", "o2"}, {"texto", "feito"}, {"feito", true}}}))});
    auto p = painel(u"s1"_s);
    const QList<QPushButton*> botoes = todos<QPushButton>(p.get(), u"sinapse-objetivo-missao"_s);
    ASSERT_EQ(botoes.size(), 1) << "a done goal offers no mission";
    botoes[0]->click();
    // The click merely starts the save, which ends after the server has answered. The event loop
    // has to turn until the routine shows up in the state, and checking right after the click
    // would find none.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !estado().porId(u"s1"_s)->rotinas.isEmpty(); }, 5000));
    const Json m = ultimoCorpo("PATCH", u"/s1"_s)["rotinas"][0];
    EXPECT_EQ(m["id"], "missao_o1");
    EXPECT_EQ(json::qs(m["titulo"]), u"Missão: "_s + u"🚀"_s + QString(69, u'a'));
    EXPECT_TRUE(json::qs(m["instrucao"]).contains(u"Trabalhe no objetivo: "_s + longo + u"."_s));
    EXPECT_TRUE(json::qs(m["instrucao"]).contains(u"\"Próximo passo:\""_s));
    EXPECT_EQ(m["quando"], (Json{{"freq", "intervalo"}, {"minutos", 120}}));
    EXPECT_EQ(m["onde"], "pc");
    EXPECT_EQ(m["aparelho"], json::js(kAparelho));
    EXPECT_EQ(m["ultima"], 0);
    EXPECT_TRUE(todos<QPushButton>(p.get(), u"sinapse-objetivo-missao"_s).isEmpty())
        << "the mission exists: its button is gone";
}

// Deleting has a server part and a local part, and the account can change between them. The
// scheduler entries of the deleted companion go in both cases; folders, the conversation and the
// entry in the state go only when the account is still the same.
TEST_F(PainelDaSinapseTest, DeletingRemovesItsAutomationsAndConversationEvenWhenTheAccountChanged) {
    for (const bool trocarConta : {false, true}) {
        SCOPED_TRACE(trocarConta ? "the account changes during the request" : "same account");
        carregar({sinapse("s1", "Lia", Json::array({rotina("r1", "pc", "ap-aqui")})),
                  sinapse("s2", "Tico", Json::array({rotina("r2", "pc", "ap-aqui")}))});
        // Creates the conversation row if needed and gives its id. Without it the later check that
        // the row is gone would pass for a companion that had no conversation at all.
        const QString conversa = aguardar(estado().garantirConversa(*estado().porId(u"s1"_s)));
        ASSERT_TRUE(aguardar(servicos::db().getConversation(conversa)));
        estado().definirPastas(u"s1"_s, {u"/tmp"_s});
        // Loading has already registered the "pc" routines of this device, under "sinapse:", the
        // companion's id and the routine's id. The check makes sure there is something for the
        // deletion to remove.
        ASSERT_TRUE(servicos::automacoes().porId(u"sinapse:s1:r1"_s));
        conta->servidor.limparPedidos();
        if (trocarConta)
            depoisDoPedido = [this](const QByteArray& verbo) {
                if (verbo == "DELETE") contaId = u"outra"_s;
            };
        aguardar(estado().excluir(u"s1"_s));
        depoisDoPedido = {};
        EXPECT_EQ(pedidos(), QStringList{u"DELETE /s1"_s});
        EXPECT_FALSE(servicos::automacoes().porId(u"sinapse:s1:r1"_s))
            << "its routines stop on this computer";
        EXPECT_TRUE(servicos::automacoes().porId(u"sinapse:s2:r2"_s)) << "another companion's stay";
        if (!trocarConta) {
            EXPECT_FALSE(estado().porId(u"s1"_s));
            EXPECT_TRUE(estado().pastasDe(u"s1"_s).isEmpty());
            EXPECT_FALSE(aguardar(servicos::db().getConversation(conversa))) << "the stored row is gone";
        } else {
            EXPECT_TRUE(aguardar(servicos::db().getConversation(conversa)))
                << "nothing of the new account's local state is touched";
        }
    }
}

// Runs the operations in order on one companion, and the order counts: the restart empties the
// goals, so the goal added after it is the single one found at the end.
TEST_F(PainelDaSinapseTest, TheOtherChangesSendTheirOwnRequests) {
    // The slash in the routine's id is the point of the fixture. Put into the path as it is, it
    // would add a segment; encoded it is r%2F1, and the server must read it back as "r/1".
    carregar({sinapse("s1", "Lia", Json::array({rotina("r/1", "nuvem")}))});
    struct Caso {
        const char* nome;
        std::function<QCoro::Task<>()> fazer;
        QString pedido;
        Json corpo;
    };
    const QList<Caso> casos = {
        // The account's restart empties the goals; it goes first here.
        {"restart", [this] { return estado().reiniciar(u"s1"_s); }, u"POST /s1/reiniciar"_s, Json()},
        {"goal, trimmed", [this] { return estado().adicionarObjetivo(u"s1"_s, u"  ler mais  "_s); },
         u"PATCH /s1"_s, Json::object()},
        {"pause", [this] { return estado().pausar(u"s1"_s); }, u"PATCH /s1"_s, Json{{"estado", "pausada"}}},
        {"resume", [this] { return estado().retomar(u"s1"_s); }, u"PATCH /s1"_s, Json{{"estado", "ativa"}}},
        // A server-given routine id never retargets the request.
        {"run now", [this] { return estado().executarRotina(u"s1"_s, u"r/1"_s); },
         u"POST /s1/rotinas/r%2F1/agora"_s, Json()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        conta->servidor.limparPedidos();
        aguardar(c.fazer());
        ASSERT_FALSE(pedidos().isEmpty());
        // The first request is the operation's own; any that follow it are not compared.
        EXPECT_EQ(pedidos().first(), c.pedido);
        // Compares just the keys the case lists, so a body may carry more, such as the revision.
        // Cases with an empty expected body check no more than the verb and path.
        for (auto it = c.corpo.begin(); it != c.corpo.end(); ++it)
            EXPECT_EQ(ultimoCorpo("PATCH", u"/s1"_s)[it.key()], it.value());
    }
    const QList<Objetivo> objetivos = estado().porId(u"s1"_s)->objetivos;
    ASSERT_EQ(objetivos.size(), 1);
    EXPECT_EQ(objetivos[0].texto, u"ler mais"_s);
    EXPECT_TRUE(objetivos[0].id.startsWith(u"o"_s));
    // The server records the id after decoding the path, so this shows that the encoded slash
    // named the intended routine.
    EXPECT_EQ(conta->dadosDe(kEmail)->rotinasPedidas.value(u"s1"_s), QStringList{u"r/1"_s});

    // Signed out nothing is sent.
    contaId.clear();
    conta->servidor.limparPedidos();
    EXPECT_THROW(aguardar(estado().executarRotina(u"s1"_s, u"r/1"_s)), ErroDeEstado);
    EXPECT_THROW(aguardar(estado().excluir(u"s1"_s)), ErroDeEstado);
    EXPECT_TRUE(pedidos().isEmpty());
}

// The last argument of criar says whether this is meant to be the account's first companion. With
// true and one already in the state, the existing one comes back and nothing is sent; with false
// another is created.
TEST_F(PainelDaSinapseTest, CreatingSendsTheNameLookAndOffsetAndAFirstOneIsNeverMadeTwice) {
    carregar({});
    AparenciaDaSinapse a;
    a.tipo = u"cor"_s;
    a.cor = u"#112233"_s;
    const Zerudad nova = aguardar(estado().criar(u"  Nina  "_s, a, true));
    EXPECT_EQ(pedidos(), QStringList{u"POST "_s});
    const Json corpo = ultimoCorpo("POST", QString());
    EXPECT_EQ(corpo["nome"], "Nina");
    EXPECT_EQ(corpo["primeira"], true);
    // The test sets the kind and the colour and leaves the id alone; "bit" is the value the look
    // already has by default, and it is sent along even for a plain colour.
    EXPECT_EQ(corpo["aparencia"], (Json{{"tipo", "cor"}, {"id", "bit"}, {"cor", "#112233"}}));
    EXPECT_EQ(corpo["fuso"], -180);
    EXPECT_EQ(estado().porId(nova.id)->nome, u"Nina"_s);

    conta->servidor.limparPedidos();
    EXPECT_EQ(aguardar(estado().criar(u"Outra"_s, a, true)).id, nova.id) << "the first one already exists";
    EXPECT_TRUE(pedidos().isEmpty());
    // The key is left out for a later companion and not sent as false. The count of 2 below
    // confirms that this creation did reach the server.
    aguardar(estado().criar(u"Outra"_s, a, false));
    EXPECT_FALSE(ultimoCorpo("POST", QString()).contains("primeira"));
    EXPECT_EQ(estado().todas().size(), 2);
}

// ---- The routine editor

TEST_F(PainelDaSinapseTest, TheEditorOpensStoredValuesWithinTheirLimitsAndSavesOnlyAValidHour) {
    struct Caso {
        const char* nome;
        Json quando;
        const char* onde;
        int minutos;
        int dia;
    };
    const QList<Caso> casos = {
        {"5 minutes", {{"freq", "intervalo"}, {"minutos", 5}}, "pc", 15, 1},
        {"a fraction is cut", {{"freq", "intervalo"}, {"minutos", 45.7}}, "pc", 45, 1},
        {"20000 minutes", {{"freq", "intervalo"}, {"minutos", 20000}}, "pc", 10080, 1},
        {"a cloud routine below the cloud's minimum",
         {{"freq", "intervalo"}, {"minutos", 15}},
         "nuvem",
         30,
         1},
        {"day -1", {{"freq", "semanal"}, {"dia_semana", -1}}, "nuvem", 120, 6},
        {"day 7", {{"freq", "semanal"}, {"dia_semana", 7}}, "nuvem", 120, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        RotinaDaSinapse r;
        r.id = u"r1"_s;
        r.quando = c.quando;
        r.onde = QString::fromLatin1(c.onde);
        EditarRotina e(r, kAparelho);
        EXPECT_EQ(e.minutos(), c.minutos);
        EXPECT_EQ(e.dia(), c.dia);
    }
    RotinaDaSinapse grande;
    grande.quando = Json{{"freq", "intervalo"}, {"minutos", 20000}};
    grande.onde = u"pc"_s;
    EditarRotina e168(grande, kAparelho);
    // 10080 minutes divided by 60 is 168 hours, so the list gains an entry for a stored interval
    // outside its usual choices and labels it in hours.
    EXPECT_EQ(um<QComboBox>(&e168, u"sinapse-rotina-intervalo"_s)->currentText(), u"A cada 168 h"_s);
    // An unusual value is put in its sorted place, 45 between 30 and 60. Without that entry the
    // box could not show the routine's own interval.
    EXPECT_EQ(EditarRotina::opcoesDeIntervalo(45), (QList<int>{15, 30, 45, 60, 120, 180, 240, 360, 720}));

    // A new routine: daily at 08:00 in the cloud, on, every 120 minutes, Monday.
    EditarRotina nova(std::nullopt, kAparelho);
    EXPECT_EQ(nova.freq(), u"diaria"_s);
    EXPECT_EQ(nova.onde(), u"nuvem"_s);
    EXPECT_TRUE(nova.ativa());
    EXPECT_EQ(nova.minutos(), 120);
    EXPECT_EQ(nova.dia(), 1);
    EXPECT_EQ(um<QLineEdit>(&nova, u"sinapse-rotina-hora"_s)->text(), u"08:00"_s);

    um<QLineEdit>(&nova, u"sinapse-rotina-titulo"_s)->setText(u"  Relatório  "_s);
    um<QPlainTextEdit>(&nova, u"sinapse-rotina-instrucao"_s)->setPlainText(u" Resuma o dia "_s);
    // The hour needs two digits on each side and must exist on a clock: "8:00" lacks a digit, 24
    // and 60 are just past the range, and letters are refused. A refused save returns false and
    // leaves no result, so the caller cannot pick up a half-valid routine.
    for (const char* hora : {"8:00", "24:00", "12:60", "ab:cd"}) {
        um<QLineEdit>(&nova, u"sinapse-rotina-hora"_s)->setText(QString::fromLatin1(hora));
        EXPECT_FALSE(nova.salvar()) << hora;
        EXPECT_FALSE(nova.resultado());
    }
    um<QLineEdit>(&nova, u"sinapse-rotina-hora"_s)->setText(u"23:59"_s);
    // The valid save goes through the button, which shows that the button is wired to the same
    // check and result as salvar().
    um<QPushButton>(&nova, u"sinapse-rotina-salvar"_s)->click();
    ASSERT_TRUE(nova.resultado());
    const RotinaDaSinapse r = *nova.resultado();
    EXPECT_TRUE(r.id.startsWith(u"r"_s));
    EXPECT_EQ(r.titulo, u"Relatório"_s);
    EXPECT_EQ(r.instrucao, u"Resuma o dia"_s);
    // The weekday stays in the schedule even for a daily routine, while the minutes are written
    // for intervals alone.
    EXPECT_EQ(r.quando, (Json{{"freq", "diaria"}, {"hora", "23:59"}, {"dia_semana", 1}}))
        << "no minutes but for intervals";
    EXPECT_TRUE(r.aparelho.isEmpty());
}

// The place of a routine sets the shortest interval offered and the computer it belongs to.
// Changing the place may raise the interval, and the device id is kept, filled in or left empty
// accordingly.
TEST_F(PainelDaSinapseTest, WhereARoutineRunsDecidesItsIntervalsAndItsComputer) {
    RotinaDaSinapse r;
    r.id = u"r1"_s;
    r.titulo = u"T"_s;
    r.instrucao = u"I"_s;
    r.quando = Json{{"freq", "intervalo"}, {"minutos", 15}};
    r.onde = u"pc"_s;
    r.aparelho = u"ap-outro"_s;
    EditarRotina e(r, kAparelho);
    auto* intervalo = um<QComboBox>(&e, u"sinapse-rotina-intervalo"_s);
    auto* modelo = qobject_cast<QStandardItemModel*>(intervalo->model());
    ASSERT_TRUE(modelo);
    EXPECT_TRUE(modelo->item(intervalo->findData(15))->isEnabled()) << "a computer may run every 15 minutes";
    // From 15 minutes on a computer, the move to the cloud raises the value to 30 and greys out
    // the 15 entry.
    e.escolherOnde(u"nuvem"_s);
    EXPECT_EQ(e.minutos(), 30) << "the cloud's minimum";
    // The model is fetched again because the change of place may have filled the box anew, and an
    // item held from before might not be the one shown now.
    modelo = qobject_cast<QStandardItemModel*>(intervalo->model());
    EXPECT_FALSE(modelo->item(intervalo->findData(15))->isEnabled());
    // Back on the computer 15 would be allowed again, but the value raised to 30 stays. The
    // routine also still belongs to "ap-outro": passing through the cloud and back does not move
    // it to the computer where it was edited.
    e.escolherOnde(u"pc"_s);
    ASSERT_TRUE(e.salvar());
    EXPECT_EQ(e.resultado()->aparelho, u"ap-outro"_s) << "a computer routine keeps its computer";
    EXPECT_EQ(e.resultado()->quando["minutos"], 30);

    RotinaDaSinapse naNuvem = r;
    naNuvem.onde = u"nuvem"_s;
    naNuvem.aparelho.clear();
    EditarRotina paraOPc(naNuvem, kAparelho);
    // A cloud routine has no device to keep, so on the move to "pc" the editor fills in its own
    // id. Without one it would name no computer.
    paraOPc.escolherOnde(u"pc"_s);
    ASSERT_TRUE(paraOPc.salvar());
    EXPECT_EQ(paraOPc.resultado()->aparelho, kAparelho) << "moved here, it runs on this computer";
}

// ---- The panel

TEST_F(PainelDaSinapseTest, TheCardsShowWhatTheStateHolds) {
    Json lia = sinapse("s1", "Lia",
                       Json::array({rotina("r-aqui", "pc", "ap-aqui"), rotina("r-vazio", "pc"),
                                    rotina("r-outro", "pc", "ap-outro"), rotina("r-nuvem", "nuvem")}));
    Json atividade = Json::array();
    // 25 entries are made so that the limit of 20 shows. The second one comes from the phone, and
    // each is 3600 seconds before the manual clock, which gives "há 1 h".
    for (int i = 0; i < 25; ++i)
        atividade.push_back({{"titulo", "Rodada " + std::to_string(i)},
                             {"estado", i == 0 ? "erro" : "ok"},
                             {"onde", i == 1 ? "celular" : "nuvem"},
                             {"quando", 1'767'225'600 - 3600}});
    lia["atividade"] = atividade;
    carregar({lia, sinapse("s2", "Tico")});

    auto vazio = painel(u"nenhuma"_s);
    EXPECT_TRUE(vazio->findChildren<QWidget*>().isEmpty()) << "an unknown companion draws nothing";

    auto p = painel(u"s1"_s);
    // Finds the row by the routine's id and reads its second line. A missing row gives an empty
    // text, so the check fails with a readable difference and not with a crash.
    const auto subtitulo = [&](const char* id) {
        QWidget* l = um<QWidget>(p.get(), u"sinapse-rotina-"_s + QString::fromLatin1(id));
        return l ? um<QLabel>(l, u"subtitulo"_s)->text() : QString();
    };
    EXPECT_EQ(subtitulo("r-aqui"), u"Todo dia às 09:00 · Neste computador"_s);
    // A "pc" routine with no device reads as belonging to this computer; only a device id that
    // differs from this one's gives "Em outro computador".
    EXPECT_EQ(subtitulo("r-vazio"), u"Todo dia às 09:00 · Neste computador"_s);
    EXPECT_EQ(subtitulo("r-outro"), u"Todo dia às 09:00 · Em outro computador"_s);
    EXPECT_EQ(subtitulo("r-nuvem"), u"Todo dia às 09:00 · Na nuvem"_s);
    const QList<QWidget*> atividades = todos<QWidget>(p.get(), u"sinapse-atividade"_s);
    ASSERT_EQ(atividades.size(), 20);
    EXPECT_EQ(um<QLabel>(atividades[1], u"subtitulo"_s)->text(), u"há 1 h · No celular"_s);
    EXPECT_FALSE(textos(p.get()).contains(u"Ainda não há atividade."_s));
    EXPECT_TRUE(textos(p.get()).contains(u"Os resultados ficam na conversa desta Zerudad."_s));

    auto tico = painel(u"s2"_s);
    EXPECT_TRUE(textos(tico.get()).contains(u"Ainda não há atividade."_s));
    EXPECT_TRUE(todos<QWidget>(tico.get(), u"sinapse-atividade"_s).isEmpty());
    // The list of answers is built for a companion that has a conversation, and nothing here has
    // created one for s2.
    EXPECT_FALSE(um<ResultadosDaSinapse>(tico.get(), u"sinapse-resultados"_s))
        << "no conversation, no answers to list";
}

// The cloud's line depends on whether the account has answered, not on whether companions are
// known. A cached companion still draws its panel, with the cloud shown as not connected.
TEST_F(PainelDaSinapseTest, TheComputersCardGreensTheCloudOnlyOnceTheAccountAnswered) {
    // A companion known from this computer's cache while the account has not answered.
    estado().registrarParaTeste(Zerudad::fromJson(sinapse("s1", "Lia")));
    ASSERT_FALSE(estado().buscado());
    // Gathers the subtitles of the computers card and the number of green dots on it. Before the
    // load the single dot is this computer's; afterwards the cloud adds the second.
    const auto nuvem = [](QWidget* p) {
        QWidget* cartao = um<QWidget>(p, u"sinapse-secao-Computadores"_s);
        QStringList r;
        for (QLabel* l : cartao->findChildren<QLabel*>(u"subtitulo"_s))
            r << l->text();
        return std::pair{r, cartao->findChildren<QWidget*>(u"sinapse-ponto-ligado"_s).size()};
    };
    auto antes = painel(u"s1"_s);
    // The count is written as qsizetype(1) so that the expected pair has the same type as the one
    // the lambda builds from size().
    EXPECT_EQ(nuvem(antes.get()), (std::pair{QStringList{u"Não conectado"_s, u"Conectado"_s}, qsizetype(1)}));
    carregar({sinapse("s1", "Lia")});
    auto depois = painel(u"s1"_s);
    EXPECT_EQ(nuvem(depois.get()),
              (std::pair{QStringList{u"Pronto · rotinas sem o seu PC"_s, u"Conectado"_s}, qsizetype(2)}));
}

// Goes through the real clicks: the add button and a routine's row both open the editor, and the
// panel waits for it before saving. Folders take a path of their own that stays on this computer.
TEST_F(PainelDaSinapseTest, ARoutineIsAddedAndEditedThroughTheEditorAndFoldersNeverReachTheServer) {
    carregar({sinapse("s1", "Lia", Json::array({rotina("r1", "nuvem")}))});
    auto p = painel(u"s1"_s);
    QWidget* cartao = um<QWidget>(p.get(), u"sinapse-secao-Rotinas"_s);
    ASSERT_TRUE(cartao);
    um<QToolButton>(cartao, u"sinapse-adicionar"_s)->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return editorAberto(); }, 3000));
    EditarRotina* e = editorAberto();
    um<QLineEdit>(e, u"sinapse-rotina-titulo"_s)->setText(u"Nova"_s);
    um<QPlainTextEdit>(e, u"sinapse-rotina-instrucao"_s)->setPlainText(u"Faça algo"_s);
    um<QPushButton>(e, u"sinapse-rotina-salvar"_s)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return estado().porId(u"s1"_s)->rotinas.size() == 2; }, 5000));
    // Index 1 is the new routine, since a saved one is appended after those already there.
    EXPECT_EQ(ultimoCorpo("PATCH", u"/s1"_s)["rotinas"][1]["titulo"], "Nova");

    // A cancelled editor changes nothing.
    conta->servidor.limparPedidos();
    QTest::mouseClick(um<QWidget>(p.get(), u"sinapse-rotina-r1"_s), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return editorAberto(); }, 3000));
    EXPECT_EQ(um<QLineEdit>(editorAberto(), u"sinapse-rotina-titulo"_s)->text(), u"Rotina r1"_s);
    // The editor goes once the panel's wait for it has ended.
    QSignalSpy foi(editorAberto(), &QObject::destroyed);
    editorAberto()->reject();
    ASSERT_TRUE(foi.count() > 0 || foi.wait(3000));
    EXPECT_TRUE(pedidos().isEmpty());

    // Folders: the chosen one is added once, in first-seen order, here only.
    estado().definirPastas(u"s1"_s, {u"/a"_s});
    // Starting from /a, the choices /b, /a and /b leave /a, /b: a folder already in the list is
    // neither repeated nor moved.
    for (const char* escolha : {"/b", "/a", "/b"}) {
        pastaEscolhida = QString::fromLatin1(escolha);
        aguardar(p->adicionarPasta());
    }
    EXPECT_EQ(estado().pastasDe(u"s1"_s), (QStringList{u"/a"_s, u"/b"_s}));
    pastaEscolhida.reset();
    aguardar(p->adicionarPasta());
    EXPECT_EQ(estado().pastasDe(u"s1"_s).size(), 2) << "a dismissed chooser changes nothing";
    ASSERT_EQ(todos<QWidget>(p.get(), u"sinapse-pasta"_s).size(), 2);
    // The first remove button belongs to /a, so /b must be what is left. The request list was last
    // cleared before the editor was cancelled, so the final check covers the cancelled edit and
    // all the folder changes together.
    todos<QToolButton>(p.get(), u"sinapse-pasta-remover"_s)[0]->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return estado().pastasDe(u"s1"_s) == QStringList{u"/b"_s}; }, 3000));
    EXPECT_TRUE(pedidos().isEmpty()) << "released folders never reach the server";
}

// The accounts are looked up once the panel is open, and the ready-made routines depend on the
// answer. An existing routine hides its own button, and an account not yet connected keeps the
// connect button in view.
TEST_F(PainelDaSinapseTest, ConnectedAccountsEnableTheReadyMadeRoutinesPerAccount) {
    carregar({sinapse("s1", "Lia", Json::array({rotina("pronta_agenda", "nuvem")}))});
    contas = ContasConectadas{true, false, true};
    auto p = painel(u"s1"_s);
    // The answer arrives asynchronously. Looking for the buttons before it would test the panel as
    // it is while the accounts are still unknown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return p->contasDaConta().has_value(); }, 3000));
    EXPECT_TRUE(um<QPushButton>(p.get(), u"sinapse-conectar-google"_s)) << "the calendar is missing";
    EXPECT_FALSE(um<QPushButton>(p.get(), u"sinapse-pronta-agenda"_s)) << "its routine already exists";
    QPushButton* emails = um<QPushButton>(p.get(), u"sinapse-pronta-emails"_s);
    ASSERT_TRUE(emails);
    EXPECT_TRUE(emails->isEnabled());
    emails->click();
    // The button goes when the saved routine appears in the state, so its absence also tells that
    // the PATCH has been answered and its body can be read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !um<QPushButton>(p.get(), u"sinapse-pronta-emails"_s); }, 5000));
    const Json pronta = ultimoCorpo("PATCH", u"/s1"_s)["rotinas"][1];
    EXPECT_EQ(pronta["id"], "pronta_emails");
    EXPECT_EQ(pronta["quando"], (Json{{"freq", "intervalo"}, {"minutos", 240}}));
    EXPECT_EQ(pronta["onde"], "nuvem");
    EXPECT_FALSE(pronta.contains("aparelho"));

    // The Drive search sends a message and saves no routine; its button stays.
    conta->servidor.limparPedidos();
    um<QPushButton>(p.get(), u"sinapse-pronta-drive"_s)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !enviados.isEmpty(); }, 5000));
    // enviarEm records the conversation and the text as "conversation | text", so this checks the
    // destination and the wording in one go.
    EXPECT_TRUE(enviados[0].startsWith(u"sinapse-s1 | Procure no meu Google Drive"_s));
    EXPECT_EQ(abertas, QStringList{u"s1"_s});
    EXPECT_FALSE(pedidos().contains(u"PATCH /s1"_s));
    EXPECT_TRUE(um<QPushButton>(p.get(), u"sinapse-pronta-drive"_s));
    EXPECT_EQ(buscasDeContas, 1) << "one lookup per account across redraws";

    // Another account gets its own lookup, not the first one's flags.
    contas = ContasConectadas{true, true, true};
    // Both the flags and the account change, then the preferences are touched so that the panel
    // redraws. Assigning contaId alone would not reach it, and the second lookup would not happen.
    contaId = u"b0b00000000000000000000000000002"_s;
    estado().preferencias({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return buscasDeContas == 2; }, 3000));
}

TEST_F(PainelDaSinapseTest, TheBalloonShowsTheAlertInItsLanguageAndNotForAPausedCompanion) {
    struct Caso {
        TipoDeAlertaDaSinapse tipo;
        const char* codigo;
        QString texto;
    };
    const QList<Caso> casos = {
        {TipoDeAlertaDaSinapse::lembrete, "pt", u"Você esqueceu disso"_s},
        {TipoDeAlertaDaSinapse::recomendacao, "fr", u"I do not recommend this"_s},
        {TipoDeAlertaDaSinapse::atencao, "ja", u"確認してみましょう"_s},
        {TipoDeAlertaDaSinapse::lembrete, "es", u"Quizá olvidaste esto"_s},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(alertas::textoDoBalaoDaSinapse(c.tipo, QString::fromLatin1(c.codigo)), c.texto) << c.codigo;

    Json tico = sinapse("s2", "Tico");
    tico["estado"] = "pausada";
    carregar({sinapse("s1", "Lia"), tico});
    // The alert of the paused companion is accepted and stored like the other one, so the missing
    // balloon below comes from the paused state and not from an alert that was refused.
    for (const char* id : {"s1", "s2"}) {
        AlertaDaSinapse a;
        a.conta = kAna;
        a.sinapseId = QString::fromLatin1(id);
        a.chave = u"atividade:1"_s;
        a.texto = u"Olhe a rotina"_s;
        a.quandoUs = relogio::agoraUs();
        a.tipo = TipoDeAlertaDaSinapse::lembrete;
        ASSERT_TRUE(aguardar(alertas->oferecer(
            a, [] { return kAna; }, [] { return OpcoesDosAlertas{}; })));
    }
    BalaoDeAlertaDaSinapse lia(u"s1"_s, servicos());
    EXPECT_EQ(lia.texto(), u"Você esqueceu disso"_s);
    BalaoDeAlertaDaSinapse pausada(u"s2"_s, servicos());
    EXPECT_FALSE(pausada.alerta()) << "a paused companion shows no balloon";
    // The balloon already built reacts to the stored setting; it does not have to be made again to
    // stop showing its alert.
    aguardar(presenca->definir(kAna, u"s1"_s, ConfiguracaoDePresenca{}.copyWith({.baloesDeAlerta = false})));
    EXPECT_FALSE(lia.alerta()) << "balloons switched off";
}

// The balloon under a figure: min(window, 190) wide, 4 below the figure, centred under it and
// moved sideways to stay inside the window.
TEST(GeometriaDoBalaoDaSinapse, CentredUnderTheFigureAndKeptInsideTheWindow) {
    // For the first case the centre is 500 + 14 = 514, so the left edge is 514 - 95 = 419 and the
    // top is 20 + 28 + 4 = 52. Near the right edge 994 - 95 = 899 would overflow, so it becomes
    // 1000 - 190 = 810. A width of 27 gives 419.5, cut to 419.
    const struct {
        const char* caso;
        QRect figura;
        int janela;
        QRect esperado;
    } casos[] = {
        {"in the middle", {500, 20, 28, 28}, 1000, {419, 52, 190, 30}},
        {"near the right edge: its right edge on the window's", {980, 10, 28, 28}, 1000, {810, 42, 190, 30}},
        {"near the left edge", {0, 10, 28, 28}, 1000, {0, 42, 190, 30}},
        {"a window 150 wide: as wide, at 0", {100, 0, 28, 28}, 150, {0, 32, 150, 30}},
        {"a window 150 wide, the figure at its left", {2, 0, 28, 28}, 150, {0, 32, 150, 30}},
        {"a large figure", {300, 100, 100, 100}, 900, {255, 204, 190, 30}},
        {"an odd width rounds down", {501, 0, 27, 27}, 1000, {419, 31, 190, 30}},
        {"no window width", {0, 0, 28, 28}, 0, {0, 32, 0, 30}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(MascoteComAlertaDaSinapse::geometriaDoBalao(c.figura, c.janela, 30), c.esperado) << c.caso;
}

// The header's button hangs its companion's current alert under it in the window's top layer:
// shown from the frame after the button first shows, with the alert's words, while the alert
// is current, the mascot on, the balloons on and the button on screen; it follows the button
// and the window's width. A tap on the figure is the button's (the panel), a tap on the balloon
// writes the alert into the conversation, opens the companion and the balloon goes.
TEST_F(PainelDaSinapseTest, TheHeaderButtonsBalloonShowsWhileItsAlertIsCurrentAndATapOpensIt) {
    carregar({sinapse("s1", "Lia")});
    // Tapping the balloon writes to the conversation through these three functions: read the
    // conversation, list its messages, store one. Here they lead to the real database, so the
    // written message can be counted at the end.
    alertas_chat::portas() = {
        [](QString id) { return servicos::db().getConversation(std::move(id)); },
        [](QString conversaId) { return servicos::db().listMessages(std::move(conversaId)); },
        [](Message mensagem) { return servicos::db().upsertMessage(std::move(mensagem)); },
    };
    // The ports are global, so they are emptied however the test ends, including through a failed
    // ASSERT, which returns early.
    const auto semPortas = qScopeGuard([] { alertas_chat::portas() = {}; });
    QWidget janela;
    janela.setObjectName(u"janela"_s);
    janela.resize(900, 600);
    auto* cabecalho = new QFrame(&janela);
    cabecalho->setObjectName(u"cabecalho-do-chat"_s);
    cabecalho->setGeometry(0, 0, 900, 44);
    auto* abaixo = new QLabel(u"As mensagens da conversa ficam aqui."_s, &janela);
    abaixo->setGeometry(24, 60, 600, 40);
    auto* detalhes = new sinapse_page::DetalhesDaSinapse(u"s1"_s, servicos(), cabecalho);
    detalhes->move(800, 4);
    janela.show();
    const auto comAlerta = [&] { return detalhes->findChild<MascoteComAlertaDaSinapse*>(); };
    ASSERT_NE(comAlerta(), nullptr);
    ASSERT_TRUE(apoio::girarAte([&] { return comAlerta()->balao() != nullptr; })) << "after the first frame";
    // A guarded pointer, because switching the mascot off destroys the figure and its balloon
    // while this variable is still in use.
    QPointer<BalaoDeAlertaDaSinapse> balao = comAlerta()->balao();
    // The header is just 44 high and the balloon starts at 40. As a child of the header it would
    // be clipped to it; as a child of the window it can hang over the messages.
    EXPECT_EQ(balao->parentWidget(), &janela) << "in the window's layer, over what lies below";
    EXPECT_FALSE(balao->isVisible()) << "no alert yet";

    AlertaDaSinapse a;
    a.conta = kAna;
    a.sinapseId = u"s1"_s;
    a.chave = u"atividade:1"_s;
    a.texto = u"A rotina das 9h falhou duas vezes."_s;
    a.quandoUs = relogio::agoraUs();
    a.tipo = TipoDeAlertaDaSinapse::lembrete;
    ASSERT_TRUE(aguardar(alertas->oferecer(
        a, [] { return kAna; }, [] { return OpcoesDosAlertas{}; })));
    ASSERT_TRUE(balao->isVisible());
    EXPECT_EQ(balao->texto(), u"Você esqueceu disso"_s);
    // The figure's place is worked out in the window's coordinates, where the balloon lives. The
    // button is at (800, 4) and the figure sits 4 inside it, hence (804, 8).
    const QRect figura(comAlerta()->figura()->mapTo(&janela, QPoint()), comAlerta()->figura()->size());
    EXPECT_EQ(figura, QRect(804, 8, 28, 28));
    // Centred, the left edge would be 804 + 14 - 95 = 723, but the last one that fits a window 900
    // wide is 900 - 190 = 710. The top is 8 + 28 + 4 = 40.
    EXPECT_EQ(balao->geometry(), QRect(710, 40, 190, balao->height())) << "kept inside the window";
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        janela.setStyleSheet(
            u"QWidget#janela { background: %1; } QFrame#cabecalho-do-chat { background: %2; }"_s.arg(
                tema::css(tema::atual().cores().fundo), tema::css(tema::atual().cores().barraDeApp)));
        abaixo->setStyleSheet(componentes::estiloDeTextoSimples(14, tema::atual().cores().naSuperficie));
        // Its words take the theme's colours by themselves.
        EXPECT_TRUE(balao->findChild<QLabel*>()->styleSheet().contains(
            tema::css(tema::atual().cores().naContainerSecundario)));
        apoio::salvarCaptura(&janela, modo == tema::Modo::claro ? u"balao_do_cabecalho_claro"_s
                                                                : u"balao_do_cabecalho_escuro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);

    // It follows the button and the window.
    detalhes->move(300, 4);
    // With the button at 300 the figure starts at 304, and 304 + 14 - 95 = 223 fits without being
    // moved.
    EXPECT_EQ(balao->geometry().topLeft(), QPoint(223, 40));
    janela.resize(150, 600);
    detalhes->move(100, 4);
    EXPECT_EQ(balao->geometry().left(), 0);
    EXPECT_EQ(balao->width(), 150);
    // Width and position are put back because each round of the table below expects the balloon at
    // (223, 40) again.
    janela.resize(900, 600);
    detalhes->move(300, 4);

    // When it goes, and comes back.
    const struct {
        const char* caso;
        std::function<void()> tirar;
        std::function<void()> repor;
    } idas[] = {
        {"the button hidden", [&] { detalhes->hide(); }, [&] { detalhes->show(); }},
        {"the button scrolled out of the window", [&] { detalhes->move(950, 4); },
         [&] { detalhes->move(300, 4); }},
        {"balloons off",
         [&] {
             aguardar(presenca->definir(kAna, u"s1"_s,
                                        ConfiguracaoDePresenca{}.copyWith({.baloesDeAlerta = false})));
         },
         [&] { aguardar(presenca->definir(kAna, u"s1"_s, ConfiguracaoDePresenca{})); }},
    };
    for (const auto& ida : idas) {
        ida.tirar();
        EXPECT_FALSE(balao->isVisible()) << ida.caso;
        ida.repor();
        EXPECT_TRUE(balao->isVisible()) << ida.caso << ", back";
        EXPECT_EQ(balao->geometry().topLeft(), QPoint(223, 40)) << ida.caso;
    }
    // The mascot switched off: the sparkles icon and no balloon; on again, a new figure and its
    // balloon after its first frame.
    estado().preferencias({.modoMascote = u"desligado"_s});
    // Both a destroyed balloon and one that is merely hidden count as gone at this moment.
    EXPECT_TRUE(!balao || !balao->isVisible());
    EXPECT_EQ(comAlerta(), nullptr);
    estado().preferencias({.modoMascote = u"app"_s});
    ASSERT_NE(comAlerta(), nullptr);
    ASSERT_TRUE(apoio::girarAte([&] { return comAlerta()->balao() && comAlerta()->balao()->isVisible(); }));
    balao = comAlerta()->balao();
    // Objects released with deleteLater() are still found as children until this event is handled.
    // Delivering it now keeps the old balloon out of the count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(janela.findChildren<BalaoDeAlertaDaSinapse*>().size(), 1)
        << "the old figure's balloon went with it";

    // A tap on the figure reaches the button under it: the panel opens.
    const QPoint naFigura = comAlerta()->figura()->mapTo(&janela, QPoint(14, 14));
    // childAt() passes over widgets that are transparent to the mouse. Getting the button and not
    // the figure drawn on top of it shows that the figure does not swallow the tap.
    EXPECT_EQ(janela.childAt(naFigura), detalhes);
    // The tap on the balloon: the alert written once into the conversation, the companion
    // opened, the alert dismissed and the balloon gone.
    QTest::mouseClick(balao, Qt::LeftButton, {}, balao->rect().center());
    // The tap goes on after the click returns: it writes the message, opens the companion and
    // dismisses the alert. The checks wait until the balloon is no longer busy.
    ASSERT_TRUE(apoio::girarAte([&] { return !balao || !balao->ocupado(); }));
    ASSERT_TRUE(balao) << "the same balloon all along the tap";
    EXPECT_FALSE(alertas->atual(kAna, u"s1"_s));
    EXPECT_EQ(abertas, QStringList{u"s1"_s});
    EXPECT_FALSE(balao->isVisible());
    int entregues = 0;
    // The written message carries the id derived from the alert, so counting that id together with
    // the assistant role tells whether it was stored exactly once.
    for (const Message& m : aguardar(servicos::db().listMessages(u"sinapse-s1"_s)))
        entregues += m.id == a.mensagemId() && m.role == u"assistant" ? 1 : 0;
    EXPECT_EQ(entregues, 1);
}

TEST_F(PainelDaSinapseTest, TheLogbookShowsTheNewestFiveAndFoldsTheRest) {
    carregar({sinapse("s1", "Lia")});
    // The entries are added oldest first, the opposite of the order expected on screen. The date
    // is built with one digit for the day, so the loop must stay below 10.
    for (int i = 1; i <= 7; ++i)
        aguardar(sinapses->diario.anexar(kAna, u"s1"_s,
                                         {u"t"_s + QString::number(i), u"2026-01-0%1T10:00:00"_s.arg(i),
                                          u"rodada %1"_s.arg(i), u"passo %1"_s.arg(i), u"o1"_s, false}));
    DiarioNoPainel diario(kAna, u"s1"_s, servicos());
    aguardar(diario.ler());
    const QList<QLabel*> visiveis = diario.findChildren<QLabel*>(u"sinapse-diario-entrada"_s);
    ASSERT_EQ(visiveis.size(), 7);
    QStringList primeiras;
    // All seven labels exist from the start; the older two sit inside the folding container. Those
    // outside it are the five shown, and the second line of each label holds the text of its
    // round.
    for (QLabel* l : visiveis)
        if (!um<QWidget>(&diario, u"sinapse-diario-resto"_s)->isAncestorOf(l))
            primeiras << l->text().section(u'\n', 1, 1);
    EXPECT_EQ(primeiras,
              (QStringList{u"rodada 7"_s, u"rodada 6"_s, u"rodada 5"_s, u"rodada 4"_s, u"rodada 3"_s}));
    EXPECT_TRUE(visiveis[0]->text().endsWith(u"Próximo passo: passo 7"_s));
    EXPECT_TRUE(um<QToolButton>(&diario, u"sinapse-diario-tudo"_s));

    // A logbook that is no JSON says so.
    QFile f(DiarioDeBordo::caminho(kAna, u"s2"_s));
    // The folder may not exist yet for a companion that has no logbook, and opening the file for
    // writing would not create it.
    QDir().mkpath(QFileInfo(f).absolutePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{não");
    f.close();
    DiarioNoPainel ruim(kAna, u"s2"_s, servicos());
    aguardar(ruim.ler());
    EXPECT_EQ(um<QLabel>(&ruim, u"sinapse-diario-aviso"_s)->text(),
              u"Não foi possível ler o diário local."_s);
    // A logbook that does not exist yet is not an error: it gets the introductory text, unlike the
    // unreadable one above.
    DiarioNoPainel novo(kAna, u"s3"_s, servicos());
    aguardar(novo.ler());
    EXPECT_EQ(um<QLabel>(&novo, u"sinapse-diario-aviso"_s)->text(),
              u"O diário começa na primeira rodada da missão."_s);
}

// The header's figure and the floating panel's figures read the page's one pointer holder: the
// panel's window gets a scope of its own over that same holder.
TEST_F(PainelDaSinapseTest, TheHeaderAndItsPanelsFiguresShareThePagesPointer) {
    carregar({sinapse("s1", "Lia")});
    QWidget janela;
    janela.resize(900, 700);
    auto portador = std::make_shared<PortadorDoPonteiro>();
    new OlharDaSinapse(&janela, portador);
    auto* detalhes = new sinapse_page::DetalhesDaSinapse(u"s1"_s, servicos(), &janela);
    janela.show();
    auto* doBotao = detalhes->findChild<MascoteVivoDaSinapse*>();
    ASSERT_NE(doBotao, nullptr);
    // Compares the shared pointers themselves. Two holders with equal positions would not do,
    // since a movement given to one would not reach the other.
    EXPECT_EQ(doBotao->portador(), portador);
    QPointer<QDialog> dialogo = detalhes->abrirPainel();
    ASSERT_TRUE(dialogo);
    EXPECT_EQ(OlharDaSinapse::de(dialogo), portador);
    auto* avatar = dialogo->findChild<QWidget*>(u"sinapse-avatar"_s);
    ASSERT_NE(avatar, nullptr);
    auto* doPainel = avatar->findChild<MascoteVivoDaSinapse*>();
    ASSERT_NE(doPainel, nullptr);
    EXPECT_EQ(doPainel->portador(), portador);
    // The pointer over the page turns the panel's eyes too (it sits in another window: the
    // position is read in the page's window).
    const QPointF centro = janela.mapFromGlobal(doPainel->figura()->mapToGlobal(QPointF(50, 50)));
    portador->definir(centro + QPointF(180, 0), &janela);
    EXPECT_EQ(doPainel->figura()->olhar(), QPointF(1, 0));
    dialogo->close();
}

// Opening a companion shows its page ("Sinapses" over its panel) for one frame, then the page
// gives way: the screen in the layout closes when it is still this page's, a page pushed on a
// navigator leaves it, and a newer screen in the layout is never closed by it.
TEST_F(PainelDaSinapseTest, TheCompanionsPageShowsItsPanelForAFrameAndLeavesNoScreenBehind) {
    carregar({sinapse("s1", "Lia")});
    apoio::refazerTelasNoLayout();
    // The reference is taken after the screens have been made again; one taken earlier would refer
    // to the previous object.
    TelasNoLayout& telas = servicos_ui::telasNoLayout();
    const auto limpar = qScopeGuard([] { apoio::refazerTelasNoLayout(); });
    // The pages close and delete themselves, so guarded pointers are kept and each use checks that
    // the page is still there.
    QList<QPointer<sinapse_page::SinapsePage>> feitas;
    const auto construtor = [&] {
        auto* p = new sinapse_page::SinapsePage(u"s1"_s, telas, servicos());
        feitas << p;
        return p;
    };

    // In the layout.
    QWidget janela;
    janela.resize(1200, 800);
    auto* base = new Navegador(nullptr, false);
    base->definirInicio(new QLabel(u"conversa"_s));
    auto* palco = new PalcoDasTelas(base, &janela);
    palco->resize(1200, 800);
    // With the layout hosting, abrirTela puts the screen in it. Further down it is switched off,
    // and the same call pushes a page on the navigator.
    telas.definirHospeda(true);
    janela.show();
    tela_no_layout::abrirTela(sinapse_page::idDaTela(u"s1"_s), construtor, nullptr, QString());
    ASSERT_TRUE(telas.atual());
    EXPECT_EQ(telas.atual()->id, u"sinapse-s1"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return !feitas.isEmpty() && feitas[0] && feitas[0]->isVisible(); }));
    EXPECT_TRUE(textos(feitas[0]).contains(u"Sinapses"_s));
    auto* painel = feitas[0]->findChild<sinapse_page::PainelDaSinapse*>();
    ASSERT_NE(painel, nullptr);
    EXPECT_EQ(painel->sinapseId(), u"s1"_s);
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        // A page made for the picture alone, because the one in the layout gives way after its
        // first frame and could not be captured in both themes.
        sinapse_page::SinapsePage olhada(u"s1"_s, telas, servicos());
        olhada.resize(900, 700);
        apoio::salvarCaptura(&olhada,
                             modo == tema::Modo::claro ? u"sinapse_page_claro"_s : u"sinapse_page_escuro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    ASSERT_TRUE(apoio::girarAte([&] { return !telas.atual(); })) << "closed after its first frame";

    // A newer screen in the layout is left alone.
    telas.abrir(TelaNoLayout{u"ajustes"_s, [] { return new QLabel(u"Ajustes"_s); }, std::nullopt});
    // This page was not opened through the layout, where "ajustes" is now the current screen. Once
    // shown it tries to give way as usual, and it must notice that the current screen has another
    // id and leave it open.
    auto* solta = construtor();
    solta->setParent(&janela);
    solta->show();
    // Two rounds of events give the page time for its first frame and for whatever that frame
    // queued.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(telas.atual());
    EXPECT_EQ(telas.atual()->id, u"ajustes"_s);
    delete solta;
    telas.fechar();

    // Pushed as a page: it leaves its navigator.
    telas.definirHospeda(false);
    QWidget outra;
    outra.resize(900, 700);
    auto* nav = new Navegador(&outra, false);
    nav->resize(900, 700);
    nav->definirInicio(new QLabel(u"conversa"_s));
    outra.show();
    tela_no_layout::abrirTela(sinapse_page::idDaTela(u"s1"_s), construtor, nav, QString());
    // The starting page plus the pushed one. Afterwards the count must return to 1 with the
    // conversation on top.
    EXPECT_EQ(nav->count(), 2);
    ASSERT_TRUE(apoio::girarAte([&] { return nav->count() == 1; }));
    EXPECT_EQ(qobject_cast<QLabel*>(nav->paginaAtual())->text(), u"conversa"_s);
    EXPECT_FALSE(telas.atual());
}

// A finished or failed task of the companion's conversation is a row of "Resultados"; a tap on
// one closes the floating panel and opens the companion's tasks as the screen in the layout,
// under the title "Resultados". A running task has no row.
TEST_F(PainelDaSinapseTest, ATaskRowLeadsToTheCompanionsTasksScreen) {
    carregar({sinapse("s1", "Lia")});
    const QString conversa = aguardar(estado().garantirConversa(*estado().porId(u"s1"_s)));
    const auto tarefa = [&](const char* id, const char* titulo, models::EstadoTarefa e) {
        Tarefa t;
        t.id = QString::fromLatin1(id);
        t.titulo = QString::fromUtf8(titulo);
        t.conversaId = conversa;
        t.estado = e;
        return t;
    };
    // The three tasks belong to the same conversation and differ in state, so the running one can
    // be left out for its state alone.
    servicos::tarefas().definirParaTeste({tarefa("t1", "Resumo da semana", models::EstadoTarefa::terminou),
                                          tarefa("t2", "Backup das fotos", models::EstadoTarefa::falhou),
                                          tarefa("t3", "Ainda rodando", models::EstadoTarefa::rodando)});
    apoio::refazerTelasNoLayout();
    servicos_ui::telasNoLayout().definirHospeda(true);
    // Screens and tasks belong to the program and not to the fixture. The guard clears both even
    // when an ASSERT ends the test early.
    const auto limpar = qScopeGuard([] {
        apoio::refazerTelasNoLayout();
        servicos::tarefas().definirParaTeste({});
    });

    QWidget janela;
    janela.resize(900, 700);
    auto* detalhes = new sinapse_page::DetalhesDaSinapse(u"s1"_s, servicos(), &janela);
    janela.show();
    QPointer<QDialog> dialogo = detalhes->abrirPainel();
    ASSERT_TRUE(dialogo);
    const QList<QWidget*> linhas = dialogo->findChildren<QWidget*>(u"sinapse-tarefa"_s);
    ASSERT_EQ(linhas.size(), 2) << "finished and failed only";
    EXPECT_FALSE(servicos_ui::telasNoLayout().ativo());
    QTest::mouseClick(linhas[1], Qt::LeftButton);

    const std::optional<TelaNoLayout>& aberta = servicos_ui::telasNoLayout().atual();
    ASSERT_TRUE(aberta.has_value());
    EXPECT_EQ(aberta->id, u"sinapse-resultados-s1"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return !dialogo || !dialogo->isVisible(); }));
    // No layout widget exists here to build the opened screen, so the test calls its constructor
    // function and owns the result.
    std::unique_ptr<QWidget> pagina(aberta->construtor());
    ASSERT_TRUE(pagina);
    EXPECT_TRUE(textos(pagina.get()).contains(u"Resultados"_s));
    const QList<TarefasPainel*> paineis = pagina->findChildren<TarefasPainel*>();
    ASSERT_EQ(paineis.size(), 1);
    pagina->resize(900, 600);
    pagina->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(paineis[0]->abaAtual(), u"historico"_s) << "where finished and failed tasks are";
    // Looked at as it opens, one at a time (a shown tasks panel takes the next tab request).
    pagina.reset();
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        std::unique_ptr<QWidget> tela(aberta->construtor());
        tela->resize(900, 600);
        tela->show();
        QCoreApplication::processEvents();
        apoio::salvarCaptura(tela.get(), u"sinapse_resultados_"_s +
                                             (modo == tema::Modo::claro ? u"claro"_s : u"escuro"_s));
        EXPECT_TRUE(apoio::cortados(tela.get()).isEmpty())
            << apoio::cortados(tela.get()).join(u", "_s).toStdString();
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

// Of the four messages just two qualify: the person's question and the failed answer are dropped.
// The title is the first line of the text, trimmed, so "  Primeira" followed by a second line is
// listed as "Primeira".
TEST_F(PainelDaSinapseTest, ResultsListOnlyFinishedAnswersNewestFirst) {
    carregar({sinapse("s1", "Lia")});
    const QString conversa = aguardar(estado().garantirConversa(*estado().porId(u"s1"_s)));
    struct Linha {
        const char* role;
        const char* status;
        const char* texto;
    };
    const QList<Linha> linhas = {{"assistant", "completed", "  Primeira\nsegunda linha"},
                                 {"user", "completed", "pergunta"},
                                 {"assistant", "failed", "falhou"},
                                 {"assistant", "completed", "Última"}};
    // The time doubles as the message's id and grows with each row. Newest first therefore has to
    // reverse the order in which the rows were stored.
    qint64 t = 1000;
    for (const Linha& l : linhas) {
        Message m(u"m"_s + QString::number(t), conversa, QString::fromLatin1(l.role),
                  {ContentPart::text(QString::fromUtf8(l.texto))}, t, t);
        m.status = QString::fromLatin1(l.status);
        aguardar(servicos::db().upsertMessage(m));
        t += 1000;
    }
    ResultadosDaSinapse r(u"s1"_s, servicos());
    aguardar(r.ler());
    EXPECT_EQ(r.titulos(), (QStringList{u"Última"_s, u"Primeira"_s}));
}

} // namespace

namespace {

// Uses contents likely to overflow, a long name and a long folder path, next to an alert, both
// kinds of routine and both states of a goal. Any label whose text does not fit makes the check
// fail, in either theme.
TEST_F(PainelDaSinapseTest, ThePanelAndTheEditorReadInBothThemesWithNothingCut) {
    Json lia = sinapse(
        "s1", "Lia", Json::array({rotina("r-aqui", "pc", "ap-aqui"), rotina("r-nuvem", "nuvem")}),
        Json::array({{{"id", "o1"}, {"texto", "Organizar as fotos de 2025 por evento"}, {"feito", false}},
                     {{"id", "o2"}, {"texto", "Ler o contrato"}, {"feito", true}}}));
    lia["atividade"] =
        Json::array({{{"titulo", "Resumo dos e-mails"}, {"estado", "ok"}, {"quando", 1'767'225'000}},
                     {{"titulo", "Análise do computador"},
                      {"estado", "erro"},
                      {"onde", "pc"},
                      {"quando", 1'767'200'000}}});
    Json tico = sinapse("s2", "Tico com um nome bem comprido demais");
    tico["estado"] = "pausada";
    carregar({lia, tico});
    AlertaDaSinapse alerta;
    alerta.conta = kAna;
    alerta.sinapseId = u"s1"_s;
    alerta.chave = u"atividade:1"_s;
    alerta.texto = u"Olhe a rotina"_s;
    alerta.quandoUs = relogio::agoraUs();
    alerta.tipo = TipoDeAlertaDaSinapse::atencao;
    ASSERT_TRUE(aguardar(alertas->oferecer(
        alerta, [] { return kAna; }, [] { return OpcoesDosAlertas{}; })));
    estado().definirPastas(u"s1"_s,
                           {u"/home/ana/Documentos/Projetos/um caminho bem comprido para ver o corte"_s});
    contas = ContasConectadas{true, false, false};
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        const QString sufixo = modo == tema::Modo::claro ? u"claro"_s : u"escuro"_s;
        auto p = painel(u"s1"_s);
        p->resize(560, p->sizeHint().height());
        ASSERT_TRUE(QTest::qWaitFor([&] { return p->contasDaConta().has_value(); }, 3000));
        // Resized again because the accounts' answer changes the connection card and with it the
        // height the panel needs. With the earlier height the picture could show squeezed cards.
        p->resize(560, p->sizeHint().height());
        apoio::salvarCaptura(p.get(), u"painel_da_sinapse_cartoes_"_s + sufixo);
        EXPECT_EQ(apoio::cortados(p.get()), QStringList{});
        // A copy of the cloud routine made weekly, so the editor is pictured with the weekday
        // choice in use. It is not saved, so the state keeps the daily one.
        RotinaDaSinapse semanal = estado().porId(u"s1"_s)->rotinas[1];
        semanal.quando = Json{{"freq", "semanal"}, {"hora", "07:30"}, {"dia_semana", 5}};
        EditarRotina e(semanal, kAparelho);
        e.show();
        apoio::salvarCaptura(&e, u"editar_rotina_"_s + sufixo);
        EXPECT_EQ(apoio::cortados(&e), QStringList{});
        ItensDasSinapses itens(servicos());
        itens.show();
        // The entries show once the list's window has laid them out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return itens.sizeHint().height() >= 80; }, 3000));
        itens.resize(280, itens.sizeHint().height());
        apoio::salvarCaptura(&itens, u"itens_das_sinapses_"_s + sufixo);
        EXPECT_EQ(apoio::cortados(&itens), QStringList{});
    }
}

} // namespace

namespace {

// Five companions are loaded and three are listed, without an order of their own. Hiding the list
// or signing out empties it and removes the invitation too, which would otherwise suggest that the
// person has no companion.
TEST_F(PainelDaSinapseTest, TheDrawerListsTheFirstThreeCompanionsAndNothingSignedOutOrHidden) {
    carregar({sinapse("s1", "Lia"), sinapse("s2", "Tico"), sinapse("s3", "Nina"), sinapse("s4", "Rui"),
              sinapse("s5", "Bia")});
    ItensDasSinapses lista(servicos());
    QStringList ids;
    for (ItemDaSinapse* i : lista.itens())
        ids << i->sinapse().id;
    EXPECT_EQ(ids, (QStringList{u"s1"_s, u"s2"_s, u"s3"_s})) << "in the state's order, three at most";
    QTest::mouseClick(lista.itens()[1], Qt::LeftButton);
    EXPECT_EQ(abertas, QStringList{u"s2"_s});

    estado().preferencias({.mostrarNaLista = false});
    EXPECT_TRUE(lista.itens().isEmpty());
    EXPECT_FALSE(um<QPushButton>(&lista, u"sinapse-criar"_s)) << "not even the invitation";
    estado().preferencias({.mostrarNaLista = true});
    EXPECT_EQ(lista.itens().size(), 3);
    contaId.clear();
    // Saving unchanged preferences is how the list learns of the sign-out here, since emptying
    // contaId sends no signal.
    estado().preferencias({});
    EXPECT_TRUE(lista.itens().isEmpty());
    EXPECT_FALSE(um<QPushButton>(&lista, u"sinapse-criar"_s));
}

TEST_F(PainelDaSinapseTest, APausedCompanionIsResumedAfterItsConfirmationAndItsDotStaysGrey) {
    Json tico = sinapse("s2", "Tico");
    tico["estado"] = "pausada";
    carregar({sinapse("s1", "Lia"), tico});
    QWidget janela;
    janela.resize(400, 600);
    auto* lista = new ItensDasSinapses(servicos(), &janela);
    janela.show();
    ItemDaSinapse* pausada = lista->itens()[1];
    // The watcher is shared between those who ask for the same companion, so a mood set here
    // reaches the entry in the list. The paused state outranks it for the dot, while the active
    // companion turns busy.
    VigiaDoHumor::compartilhado(estado(), *estado().porId(u"s2"_s)).reagir(HumorDaSinapse::pensando);
    EXPECT_EQ(pausada->ponto(), u"pausada"_s) << "grey even while busy";
    VigiaDoHumor::compartilhado(estado(), *estado().porId(u"s1"_s)).reagir(HumorDaSinapse::pensando);
    EXPECT_EQ(lista->itens()[0]->ponto(), u"ocupada"_s);

    struct Caso {
        bool confirma;
        QStringList pedidos;
    };
    // The cancelled turn runs first because it leaves the companion paused. After the confirmed
    // one the same menu would offer to pause and the second turn would find other labels.
    for (const Caso& c : {Caso{false, {}}, Caso{true, {u"PATCH /s2"_s}}}) {
        SCOPED_TRACE(c.confirma ? "confirmed" : "cancelled");
        conta->servidor.limparPedidos();
        ItemDaSinapse* item = lista->itens()[1];
        QStringList perguntas;
        // Replaces the confirmation dialog. The list of questions is captured by reference and
        // outlives the menu's work within this turn, which the waits below see through.
        item->confirmar = [&perguntas, c](QWidget*, QString titulo, QString) -> QCoro::Task<bool> {
            perguntas << titulo;
            co_return c.confirma;
        };
        // menu() does not finish before the menu has closed, so it is started without waiting.
        // Waiting here would block the test before it could choose anything.
        assincrono::soltar(item->menu(QPoint(10, 10)), u"teste: "_s);
        MenuAberto* menu = nullptr;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (menu = janela.findChild<MenuAberto*>()) != nullptr; }, 3000));
        QStringList rotulos;
        for (QLabel* l : menu->cartao()->findChildren<QLabel*>())
            if (!l->text().isEmpty()) rotulos << l->text();
        EXPECT_EQ(rotulos, (QStringList{u"Renomear"_s, u"Retomar"_s, u"Reiniciar"_s, u"Excluir"_s}));
        // Closing with a value is what choosing an entry does. Pausing and resuming share the
        // value "pausa"; the companion's state decides which of the two is asked and done.
        menu->fechar(QVariant(u"pausa"_s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !perguntas.isEmpty(); }, 3000));
        EXPECT_EQ(perguntas, QStringList{u"Retomar Zerudad?"_s});
        if (c.confirma)
            ASSERT_TRUE(QTest::qWaitFor([&] { return estado().porId(u"s2"_s)->estado == u"ativa"; }, 5000));
        EXPECT_EQ(pedidos(), c.pedidos);
    }
    EXPECT_EQ(ultimoCorpo("PATCH", u"/s2"_s)["estado"], "ativa");
}

// The drawer's entries stay while a change leaves what they show alone (a routine, a goal, a
// load of the same list), so a choice in a menu open on one still reaches its confirmation; a new
// name, look or state builds them again.
TEST_F(PainelDaSinapseTest, AnEntryAndItsOpenMenuOutliveChangesTheEntryDoesNotShow) {
    const Json lia = sinapse("s1", "Lia");
    const Json tico = sinapse("s2", "Tico");
    struct Caso {
        const char* nome;
        std::function<void(Json&)> mudar;
        bool fica;
    };
    const Caso casos[] = {
        {"the same list loaded again", [](Json&) {}, true},
        {"a routine added", [](Json& s) { s["rotinas"] = Json::array({rotina("r1", "nuvem")}); }, true},
        {"a goal added",
         [](Json& s) { s["objetivos"] = Json::array({{{"id", "o1"}, {"texto", "Ler"}, {"feito", false}}}); }, true},
        {"a new name", [](Json& s) { s["nome"] = "Tiquinho"; }, false},
        {"a new look", [](Json& s) { s["aparencia"]["cor"] = "#E5484D"; }, false},
        {"paused", [](Json& s) { s["estado"] = "pausada"; }, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        carregar({lia, tico});
        QWidget janela;
        janela.resize(400, 600);
        auto* lista = new ItensDasSinapses(servicos(), &janela);
        janela.show();
        // A guarded pointer, so a rebuilt entry shows up as null and not as a dangling address.
        const QPointer<ItemDaSinapse> item = lista->itens()[1];
        assincrono::soltar(item->menu(QPoint(10, 10)), u"teste: "_s);
        QPointer<MenuAberto> menu;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = janela.findChild<MenuAberto*>()) != nullptr; }, 3000));

        Json mudada = tico;
        c.mudar(mudada);
        carregar({lia, mudada});
        // Entries released with deleteLater() would otherwise still be alive, and a rebuilt one
        // could be taken for one that stayed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        ASSERT_EQ(lista->itens().size(), 2);
        // Being alive is not enough; the entry also has to be still the one in the list.
        EXPECT_EQ(item && lista->itens().contains(item.data()), c.fica);
        if (!c.fica) {
            EXPECT_EQ(lista->itens()[1]->sinapse().nome, json::qs(mudada["nome"]));
            EXPECT_EQ(lista->itens()[1]->sinapse().estado, json::qs(mudada["estado"]));
            // An invalid value means that nothing was chosen. It ends the pending menu() before
            // the window goes.
            if (menu) menu->fechar(QVariant());
            QCoreApplication::processEvents();
            continue;
        }
        // The entry holds the companion as it is now, and the choice made after the change is
        // asked for.
        EXPECT_EQ(item->sinapse().rotinas.size(), qsizetype(mudada["rotinas"].size()));
        EXPECT_EQ(item->sinapse().objetivos.size(), qsizetype(mudada["objetivos"].size()));
        QStringList perguntas;
        item->confirmar = [&perguntas](QWidget*, QString titulo, QString) -> QCoro::Task<bool> {
            perguntas << titulo;
            co_return false;
        };
        ASSERT_TRUE(menu && menu->isVisible());
        menu->fechar(QVariant(u"pausa"_s));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !perguntas.isEmpty(); }, 3000));
        EXPECT_EQ(perguntas, QStringList{u"Pausar Zerudad?"_s});
    }
}

// Goes from the invitation through the dialog to the list: one POST, marked as the first, and the
// new entry appears without another read of the list.
TEST_F(PainelDaSinapseTest, TheFirstCompanionIsCreatedFromTheDrawersInvitation) {
    carregar({});
    QWidget janela;
    auto* lista = new ItensDasSinapses(servicos(), &janela);
    janela.show();
    QPushButton* criar = um<QPushButton>(lista, u"sinapse-criar"_s);
    ASSERT_TRUE(criar);
    criar->click();
    PersonalizarSinapse* dialogo = nullptr;
    // The dialog may exist before it can be used, so the wait asks for both. The name typed
    // earlier might be lost while it is still preparing.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (dialogo = janela.findChild<PersonalizarSinapse*>()) != nullptr && dialogo->pronta(); },
        3000));
    dialogo->findChild<QLineEdit*>(u"sinapse-nome"_s)->setText(u"Nina"_s);
    // Set before saving, because the dialog may already be destroyed by the time the save returns.
    // The test does not touch the dialog after that.
    QSignalSpy foi(dialogo, &QObject::destroyed);
    aguardar(dialogo->salvar());
    // Saved, it closes and goes once the drawer's wait for it has ended.
    ASSERT_TRUE(foi.count() > 0 || foi.wait(3000));
    ASSERT_EQ(estado().todas().size(), 1);
    EXPECT_EQ(pedidos(), QStringList{u"POST "_s});
    EXPECT_EQ(ultimoCorpo("POST", QString())["primeira"], true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lista->itens().size() == 1; }, 3000));
    EXPECT_EQ(lista->itens()[0]->sinapse().nome, u"Nina"_s);
}

} // namespace

namespace {

// The account's first companion changes this computer beyond itself (the background mode and
// the start with the system) only after the person said yes; a later one never asks.
TEST_F(PainelDaSinapseTest, TheFirstCompanionAsksBeforeRunningInTheBackgroundAndStartingWithTheSystem) {
    // The hook is global and its lambdas capture variables of one round, so it is emptied however
    // the test ends.
    const auto semGancho = qScopeGuard([] { inicio_com_sistema::aoCriarPrimeiraSinapse() = {}; });
    const QString ligou =
        u"Sua Zerudad continua em segundo plano e inicia com o sistema. Você pode desligar em Ajustes."_s;
    const QString falhou = u"Não foi possível configurar o início automático. Confira Ajustes › Sinapses."_s;
    // The first four flags describe the situation: whether the hook is installed, whether the
    // account has no companion yet, the person's answer and whether the hook fails. The rest is
    // what must follow: questions asked, hook calls and notices. In every row the companion is
    // still created.
    const struct {
        const char* caso;
        bool gancho;
        bool primeira;
        bool sim;
        bool ganchoFalha;
        int perguntas;
        int ligacoes;
        QStringList avisos;
    } casos[] = {
        {"no: nothing changes", true, true, false, false, 1, 0, {}},
        {"yes: both on, and said so", true, true, true, false, 1, 1, {ligou}},
        {"yes, but the switch fails: said so", true, true, true, true, 1, 1, {falhou}},
        {"no tray in this process: no question", false, true, true, false, 0, 0, {}},
        {"not the first: no question", true, false, true, false, 0, 0, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        AvisoNoTopo::esconderAvisos();
        carregar(c.primeira ? QList<Json>{} : QList<Json>{sinapse("s1", "Lia")});
        int ligacoes = 0;
        inicio_com_sistema::aoCriarPrimeiraSinapse() = {};
        if (c.gancho)
            inicio_com_sistema::aoCriarPrimeiraSinapse() = [&ligacoes, &c]() -> QCoro::Task<> {
                ++ligacoes;
                if (c.ganchoFalha) throw ErroDeEstado(u"sem pasta de início"_s);
                co_return;
            };
        QWidget janela;
        janela.resize(900, 700);
        janela.show();
        auto* dialogo = new PersonalizarSinapse(Zerudad{}, servicos(), &janela);
        int perguntas = 0;
        // Takes the place of the real question. At this point the hook has not run yet, which
        // shows that nothing is switched on before the answer.
        dialogo->perguntarSegundoPlano = [&](QWidget* contexto) -> QCoro::Task<bool> {
            ++perguntas;
            // Asked over the window, after the dialog closed as saved.
            EXPECT_EQ(contexto, &janela);
            EXPECT_EQ(ligacoes, 0);
            co_return c.sim;
        };
        dialogo->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogo->pronta(); }, 3000));
        dialogo->findChild<QLineEdit*>(u"sinapse-nome"_s)->setText(u"Nina"_s);
        // The save covers the question and the hook, so the counts can be read as soon as it ends.
        // The dialog has closed by then and is not used again.
        aguardar(dialogo->salvar());
        EXPECT_EQ(perguntas, c.perguntas);
        EXPECT_EQ(ligacoes, c.ligacoes);
        EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), c.avisos);
        EXPECT_EQ(pedidos(), QStringList{u"POST "_s});
        // The key is sent just for an account without companions, in line with the condition for
        // asking at all.
        EXPECT_EQ(ultimoCorpo("POST", QString()).contains("primeira"), c.primeira);
    }
}

// The question itself: its words, "Agora não" answering no, in both themes.
TEST_F(PainelDaSinapseTest, TheBackgroundQuestionSaysWhatChangesAndItsNoIsANo) {
    QWidget janela;
    janela.resize(900, 700);
    janela.show();
    PersonalizarSinapse dialogo(Zerudad{}, servicos(), &janela);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        // A QCoro task starts running when called, so the question opens now and the task is kept
        // until a button has been clicked. Waiting for it here would never end, as nobody would
        // answer.
        QCoro::Task<bool> resposta = dialogo.perguntarSegundoPlano(&janela);
        QDialog* pergunta = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return (pergunta = janela.findChild<QDialog*>(u"sinapse-confirmar"_s)) &&
                       pergunta->isVisible();
            },
            3000));
        QStringList textos;
        for (QLabel* l : pergunta->findChildren<QLabel*>())
            textos << l->text();
        EXPECT_TRUE(textos.contains(u"Manter sua Zerudad por perto?"_s)) << textos.join(u" | ").toStdString();
        QPushButton* nao = nullptr;
        QStringList botoes;
        // Buttons are found by their words, which are part of what is checked. The pointer stays
        // null when "Agora não" is missing, and the ASSERT below stops before the click.
        for (QPushButton* b : pergunta->findChildren<QPushButton*>()) {
            botoes << b->text();
            if (b->text() == u"Agora não"_s) nao = b;
        }
        EXPECT_TRUE(botoes.contains(u"Ativar"_s)) << botoes.join(u" | ").toStdString();
        apoio::salvarCaptura(pergunta,
                             escuro ? u"sinapse_segundo_plano_escuro"_s : u"sinapse_segundo_plano_claro"_s);
        ASSERT_NE(nao, nullptr);
        nao->click();
        // The task can only be moved, and waiting for it takes it over.
        EXPECT_FALSE(aguardar(std::move(resposta)));
        // Without this the closed question of the first theme could still be found under the
        // window in the second round, under the same object name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST_F(PainelDaSinapseTest, AFirstCompanionThatCannotBeMadeSaysWhy) {
    // The account's list could not be read: a first companion is not made blind.
    conta->falhar("GET", u"/v1/zu/sinapses"_s, {500, 500});
    QWidget janela;
    PersonalizarSinapse d(Zerudad{}, servicos(), &janela);
    d.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.pronta(); }, 3000));
    d.findChild<QLineEdit*>(u"sinapse-nome"_s)->setText(u"Nina"_s);
    aguardar(d.salvar());
    // The reason is shown in the dialog, which stays open with the name typed so the person can
    // try again. No POST was sent, so nothing was half created.
    EXPECT_EQ(d.erro(), u"Sem conexão com a sua conta. Tente novamente."_s);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(conta->pedidos("POST", u"/v1/zu/sinapses"_s), 0);
}

} // namespace
