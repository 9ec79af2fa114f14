// The missions file (its format, what a load keeps and skips, an unreadable file kept aside),
// the start and close of a mission's cycles, and the regression scenarios ratings make.

#include "core/tarefas/missao_longa.h"
#include "apoio/diagnosticos_de_teste.h"

#include "apoio/cofre_na_memoria.h"
#include "apoio/formas_de_segredo.h"
#include "apoio/servidor_simulado.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/diagnostico/relato_automatico.h"
#include "core/portas/conta_de_sync.h"
#include "core/registros/execucao_tarefa.h"
#include "core/registros/models.h"
#include "core/texto/idioma.h"
#include "data/store.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// The missions of the test's own: new for each case and for each later start a case plays,
// once every write of the ones before was made; those are kept, not destroyed, as the start of a
// write they queued may still be on its way.
std::vector<std::unique_ptr<MissoesLongas>>& feitas() {
    // Built on first use and only ever added to. The vector holds pointers, so when it grows the
    // missions themselves stay where they are and a reference handed out earlier by missoes()
    // remains good.
    static std::vector<std::unique_ptr<MissoesLongas>> lista;
    return lista;
}

// Plays a restart: waits until the newest instance has made its writes, then puts a fresh one
// after it. Without the wait, a late write of the old instance could land on a file the next step
// has just removed or written by hand. The file itself is left as it is, and on the first call
// there is nothing to wait for.
void refazerMissoes() {
    if (!feitas().empty()) aguardar(feitas().back()->aguardarGravacoes());
    feitas().push_back(std::make_unique<MissoesLongas>());
}

// Gives the newest instance, making the first one if none exists. Cases call it each time instead
// of keeping the reference, since after refazerMissoes() a kept one would still point to the
// earlier instance.
MissoesLongas& missoes() {
    if (feitas().empty()) refazerMissoes();
    return *feitas().back();
}

// Replaces the whole file with raw bytes, past the class's own writer, so a case can plant content
// that writer would not produce. The bytes are flushed and the file closed when f goes out of
// scope, before a load that follows.
void escrever(const QByteArray& bytes) {
    QFile f(MissoesLongas::caminhoDoArquivo());
    // A fatal assertion only leaves this helper, not the calling case, and it needs a function
    // that returns void.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

Json lerArquivo() {
    QFile f(MissoesLongas::caminhoDoArquivo());
    // EXPECT and not ASSERT, as a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return json::ler(f.readAll());
}

// Lists bare file names, without their directory, so SetUp has to put the path back before
// removing them. The part after ".corrupt-" is left open, as it differs from copy to copy.
QStringList copiasAParte() {
    const QFileInfo arquivo(MissoesLongas::caminhoDoArquivo());
    return QDir(arquivo.absolutePath()).entryList({arquivo.fileName() + u".corrupt-*"_s}, QDir::Files);
}

// The least a case needs to describe a mission; the other fields are absent and get whatever a
// load gives a missing field. An empty id or conversa makes a record the load is expected to drop.
Json missaoJson(const char* id, const char* conversa, qint64 atualizada) {
    return {{"id", id}, {"conversa_id", conversa}, {"estado", "ativa"}, {"atualizada_em", atualizada}};
}

class MissoesArquivo : public ::testing::Test {
protected:
    // The order matters: the earlier instance finishes writing first, and only then are the file
    // and the copies set aside by earlier cases removed. Done the other way round, a pending write
    // could bring the file back.
    void SetUp() override {
        refazerMissoes();
        QFile::remove(MissoesLongas::caminhoDoArquivo());
        for (const QString& c : copiasAParte())
            QFile::remove(QFileInfo(MissoesLongas::caminhoDoArquivo()).absolutePath() + u"/"_s + c);
    }
    // Drains the writes before removing the file, for the same reason as SetUp. Copies set aside
    // are left to the next SetUp.
    void TearDown() override {
        refazerMissoes();
        QFile::remove(MissoesLongas::caminhoDoArquivo());
    }
};

} // namespace

TEST_F(MissoesArquivo, AWriteStoresVersionTwoNewestFirstAndALoadReadsItBack) {
    PoliticaTarefasLongas politica;
    // Room for both missions at once; the second start would otherwise depend on the default
    // number of slots.
    politica.simultaneas = 4;
    politica.orcamentoCentavos = 250;
    // The plan goes in as two items, one with blanks around it and one wholly blank. The file must
    // show a single item, "critério 1": trimmed, with the blank one dropped.
    ASSERT_TRUE(
        aguardar(missoes().iniciarCiclo(1'000, u"a"_s, u"linux local"_s, u"local:x"_s, u"m1"_s, u"meta a"_s,
                                        {u" critério 1 "_s, u"  "_s}, politica, u"proj"_s, u"p1"_s)));
    ASSERT_TRUE(aguardar(missoes().iniciarCiclo(2'000, u"b"_s, u"linux local"_s, u"local:x"_s, u"m2"_s,
                                                u"meta b"_s, {}, politica, QString(), u"p1"_s)));
    // Mission b was updated at 2'000 and a at 1'000, so b is at index 0 and a at index 1, although
    // a was started first.
    const Json topo = lerArquivo();
    EXPECT_EQ(topo.value("versao", 0), 2);
    ASSERT_EQ(topo["missoes"].size(), 2u);
    EXPECT_EQ(topo["missoes"][0]["conversa_id"], "b") << "newest last update first";
    EXPECT_EQ(topo["missoes"][1]["id"], "ml-1000-a");
    EXPECT_EQ(topo["missoes"][1]["plano"], Json::array({"critério 1"}));
    EXPECT_EQ(topo["missoes"][1]["orcamento_maximo_centavos"], 250);
    EXPECT_EQ(topo["missoes"][1]["executor"], "linux local");
    EXPECT_TRUE(topo["regressoes"].is_array());
    // The keys in the record's order.
    QStringList chaves;
    for (auto it = topo["missoes"][1].begin(); it != topo["missoes"][1].end(); ++it)
        chaves << QString::fromStdString(it.key());
    // The whole list is compared, so a key that is added, missing or moved fails here, not only a
    // renamed one.
    EXPECT_EQ(chaves, (QStringList{u"id"_s,
                                   u"conversa_id"_s,
                                   u"pedido"_s,
                                   u"provedor_id"_s,
                                   u"modelo"_s,
                                   u"iniciada_em"_s,
                                   u"atualizada_em"_s,
                                   u"estado"_s,
                                   u"ciclo"_s,
                                   u"plano"_s,
                                   u"ultima_mensagem_id"_s,
                                   u"ultimo_checkpoint"_s,
                                   u"proximo_passo"_s,
                                   u"executor"_s,
                                   u"projeto_id"_s,
                                   u"executor_id"_s,
                                   u"orcamento_maximo_centavos"_s,
                                   u"custo_centavos"_s,
                                   u"assinatura_progresso"_s,
                                   u"repeticoes_sem_progresso"_s,
                                   u"falhas"_s,
                                   u"tarefas"_s,
                                   u"marcos"_s}));

    // A new instance has to get everything from the file, which makes the checks below about the
    // load and not about what was still in memory.
    refazerMissoes();
    aguardar(missoes().carregar());
    ASSERT_EQ(missoes().totalRegistradas(), 2);
    const MissaoLonga a = *missoes().daConversa(u"a"_s);
    EXPECT_EQ(a.pedido, u"meta a"_s);
    EXPECT_EQ(a.ciclo, 1);
    EXPECT_EQ(a.projetoId, u"proj"_s);
    EXPECT_EQ(a.orcamentoMaximoCentavos, 250);
    // The one milestone is that of the cycle's start. It is counted again after a further write,
    // where a milestone added by the load would show as a second one.
    ASSERT_EQ(a.marcos.size(), 1);
    // Loading records no milestone by itself.
    aguardar(missoes().persistirParaTeste());
    EXPECT_EQ(lerArquivo()["missoes"][1]["marcos"].size(), 1u);
}

// A mission's request and plan may quote a command with its secret: the file holds none of it.
TEST_F(MissoesArquivo, TheFileKeepsNoShapeOfSecretTheRequestOrThePlanQuoted) {
    const auto formas = apoio::formasDeSegredo();
    // One mission per shape, all running at once in the same file.
    PoliticaTarefasLongas politica;
    // One slot per shape, since all the missions stay in progress and a start without a free slot
    // returns nothing.
    politica.simultaneas = formas.size();
    qint64 quando = 1'000;
    for (const apoio::FormaDeSegredo& f : formas) {
        // The time is advanced inside the call, so the first mission starts at 2'000 and each has
        // its own. The shape's name serves as the conversation: two equal names would be two
        // cycles of one mission, and the count below would come out short.
        ASSERT_TRUE(aguardar(missoes().iniciarCiclo(quando += 1'000, QString::fromUtf8(f.nome),
                                                    u"linux local"_s, u"local:x"_s, u"m1"_s, f.texto,
                                                    {f.texto}, politica, QString(), u"p1"_s)))
            << f.nome;
    }
    // Read as raw bytes and not through lerArquivo(), so the search covers the file as it lies on
    // disk, whatever field a secret might end up in.
    QFile arquivo(MissoesLongas::caminhoDoArquivo());
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray bytes = arquivo.readAll();
    // Checked before the search: a file that had lost missions would also hold no secrets, and
    // would prove nothing.
    EXPECT_EQ(json::ler(bytes)["missoes"].size(), std::size_t(formas.size()));
    for (const apoio::FormaDeSegredo& f : formas)
        EXPECT_FALSE(bytes.contains(f.segredo.toUtf8())) << f.nome;
}

TEST_F(MissoesArquivo, ALoadKeepsTheLaterDuplicateReadsUnknownStatesAsPausedAndSkipsBadMilestones) {
    // Six hand-made milestones. The first four are skipped: a time written as 1.0 instead of an
    // integer, a negative time, a time too large, and a negative cycle. The last two stay, and the
    // checkpoint "sim", being text and not a boolean, reads as false.
    Json marcos = Json::array({Json{{"quando", 1.0}, {"ciclo", 1}}, Json{{"quando", -5}, {"ciclo", 1}},
                               Json{{"quando", 8'640'000'000'000'001}, {"ciclo", 1}},
                               Json{{"quando", 10}, {"ciclo", -1}},
                               Json{{"quando", 20}, {"ciclo", 2}, {"checkpoint", true}},
                               Json{{"quando", 30}, {"ciclo", 3}, {"checkpoint", "sim"}}});
    // Takes the list to 406. The limit of 360 is applied before the bad ones are skipped: 6 + 354
    // are looked at, 4 of them dropped, which leaves 356. Skipping first would have left 360.
    for (int i = 0; i < 400; ++i)
        marcos.push_back(Json{{"quando", 100 + i}, {"ciclo", 4}});
    // Same conversation as m1, and later than it both in the array and in its update time (20
    // against 10).
    Json desconhecido = missaoJson("m2", "c", 20);
    desconhecido["estado"] = "dormindo";
    desconhecido["marcos"] = marcos;
    // A missing state must read as paused too, just like an unknown one.
    Json semEstado = missaoJson("m3", "d", 5);
    semEstado.erase("estado");
    // Version 9 does not stop the load. Of the six missions, m1 gives way to m2, and the one
    // without an id, the one without a conversation and the bare 7 are dropped, leaving m2 and m3.
    // Of the three regressions only r1 has both an id and an origin hash that are not blank.
    const Json topo = {
        {"versao", 9},
        {"missoes", Json::array({missaoJson("m1", "c", 10), desconhecido, semEstado, missaoJson("", "e", 1),
                                 missaoJson("m5", "", 1), 7})},
        {"regressoes",
         Json::array(
             {Json{{"id", "r1"}, {"origem_hash", "h"}, {"codigos_falha", Json::array({"b", "a", " ", "b"})}},
              Json{{"id", " "}, {"origem_hash", "h2"}}, Json{{"id", "r3"}, {"origem_hash", ""}}})}};
    escrever(json::bytes(topo));
    aguardar(missoes().carregar());

    // Fatal, because the lines below dereference what daConversa() finds.
    ASSERT_EQ(missoes().totalRegistradas(), 2);
    const MissaoLonga c = *missoes().daConversa(u"c"_s);
    EXPECT_EQ(c.id, u"m2"_s) << "the later record of the conversation";
    EXPECT_EQ(c.estado, EstadoMissaoLonga::pausada);
    EXPECT_EQ(missoes().daConversa(u"d"_s)->estado, EstadoMissaoLonga::pausada);
    // Of the first 360 stored, the malformed ones are skipped.
    ASSERT_EQ(c.marcos.size(), 2 + 354);
    EXPECT_EQ(c.marcos[0], (MarcoDaMissaoLonga{20, 2, true}));
    EXPECT_EQ(c.marcos[1], (MarcoDaMissaoLonga{30, 3, false}));
    // The last of the 354 numbered milestones that fit has i = 353, so its time is 453; the 46
    // after it are beyond the limit.
    EXPECT_EQ(c.marcos.last().quando, 100 + 353);
    ASSERT_EQ(missoes().regressoes().size(), 1);
    // The stored codes "b", "a", " ", "b" come back sorted, without the blank and without the
    // repeat.
    EXPECT_EQ(missoes().regressoes().first().codigosFalha, (QStringList{u"a"_s, u"b"_s}));
}

TEST_F(MissoesArquivo, AFileThatIsNotJsonIsCopiedAsideOnceAndReplacedByTheNextWrite) {
    escrever("isto não é json {");
    // Unreadable content is no error to the caller: the load ends normally with no missions, and
    // the bytes survive in the copy.
    aguardar(missoes().carregar());
    EXPECT_EQ(missoes().totalRegistradas(), 0);
    const QStringList copias = copiasAParte();
    ASSERT_EQ(copias.size(), 1);
    EXPECT_TRUE(copias.first().startsWith(u"missions.json.corrupt-"_s));

    ASSERT_TRUE(aguardar(missoes().iniciarCiclo(1'000, u"a"_s, QString(), QString(), u"m"_s, u"meta"_s, {},
                                                {}, QString(), u"p"_s)));
    EXPECT_EQ(copiasAParte().size(), 1) << "copied once";
    // The write after the failed load puts a good file in place of the bad one, holding just the
    // new mission.
    EXPECT_EQ(lerArquivo()["missoes"].size(), 1u);

    // A state that is not an object, or a number field of another type, fails the same way.
    escrever(R"({"missoes": [{"id": "x", "conversa_id": "y", "ciclo": "dois"}]})");
    // A wrong type in one field sets the whole file aside, unlike the bare 7 in the array of the
    // case above, which is merely skipped. The second copy must stand beside the first, not over
    // it.
    aguardar(missoes().carregar());
    EXPECT_EQ(copiasAParte().size(), 2);
}

TEST_F(MissoesArquivo, RapidMutationsShareWritesAndTheLastWriteCarriesEverything) {
    ASSERT_TRUE(aguardar(missoes().iniciarCiclo(1'000, u"a"_s, QString(), QString(), u"m"_s, u"meta"_s, {},
                                                {}, QString(), u"p"_s)));
    // Counted after the first mission's own write, so only the writes of the 50 changes enter the
    // difference.
    const qint64 antes = missoes().gravacoesFeitas();
    // The tasks are kept and not awaited one by one. A QCoro task starts running when it is
    // called, so all 50 changes are made before the event loop turns again; awaiting each inside
    // the loop would give every change its own turn.
    std::vector<QCoro::Task<>> pendentes;
    for (int i = 0; i < 50; ++i)
        pendentes.push_back(missoes().atualizarObjetivo(u"a"_s, u"meta "_s + QString::number(i)));
    for (auto& t : pendentes)
        aguardar(std::move(t));
    EXPECT_LE(missoes().gravacoesFeitas() - antes, 2) << "one write carries the changes of one turn";
    // Fewer writes must not lose the end state: the file holds the request of the last change, i =
    // 49.
    EXPECT_EQ(json::qs(lerArquivo()["missoes"][0]["pedido"]), u"meta 49"_s);
}

namespace {

// An assistant's answer in conversation "c", the one fechar() closes. The execution record goes
// through its text form and fromJson(), so a case can describe it as plain JSON; without one,
// execucao stays empty and the answer counts as having no actions. The default text is not blank,
// which matters to the closing of such answers.
Message resposta(const QString& id, const char* status, std::optional<Json> registro = std::nullopt,
                 const QString& texto = u"feito"_s) {
    Message m(id, u"c"_s, u"assistant"_s, {ContentPart::text(texto)}, 1, 1);
    m.status = QString::fromLatin1(status);
    if (registro) m.execucao = ExecucaoDaTarefa::fromJson(json::texto(*registro));
    return m;
}

// A record that can be resumed: it offers the resumption and names a safe point. Only the journal
// entry's signature varies, so two answers built with the same one look like two cycles that made
// no new progress.
Json registroRetomavel(const char* assinatura) {
    return {{"etapa", "recuperando"},
            {"retomada_disponivel", true},
            {"ponto_seguro", "depois do passo 2"},
            {"diario", Json::array({{{"id", "d1"},
                                     {"assinatura", assinatura},
                                     {"estado", "concluida"},
                                     {"ok", true},
                                     {"tem_efeito", true},
                                     {"rotulo", "Editou main.c"}}})}};
}

// Starts and closes cycles with a policy the case may change before each step. GoogleTest builds a
// new fixture object for each case, so a changed policy does not reach the next one.
class MissaoCiclo : public ::testing::Test {
protected:
    void SetUp() override {
        refazerMissoes();
        politica.simultaneas = 4;
        politica.duracaoMaximaMinutos = 480;
    }
    void TearDown() override { refazerMissoes(); }
    // Empty when there is no free slot; throws when the conversation's project is no longer the
    // one the mission began with. Different conversations get missions of their own, while the
    // same one again gets its next cycle.
    std::optional<MissaoLonga> iniciar(const QString& conversa, qint64 agora = 1'000,
                                       const QString& projeto = u"proj"_s) {
        return aguardar(missoes().iniciarCiclo(agora, conversa, u"linux local"_s, u"local:x"_s, u"m"_s,
                                               u"meta"_s, {}, politica, projeto, u"p1"_s));
    }
    // Closes the cycle of conversation "c" whatever the message, so the case must have started one
    // there. The default time of 5'000 comes after the default start of 1'000.
    std::optional<DecisaoDaMissao> fechar(const Message& m, std::optional<qint64> custo = std::nullopt,
                                          qint64 agora = 5'000) {
        return aguardar(missoes().concluirCiclo(agora, u"c"_s, custo, m, politica));
    }
    PoliticaTarefasLongas politica;
};

} // namespace

TEST_F(MissaoCiclo, FourMissionsInProgressHoldANewOneBackButNeverTheirOwnNextCycle) {
    for (const QString& c : {u"a"_s, u"b"_s, u"d"_s, u"e"_s})
        ASSERT_TRUE(iniciar(c));
    // All four slots are taken from here on, and each check below changes one thing: who asks, or
    // how many are in progress.
    EXPECT_EQ(missoes().emAndamento(), 4);
    EXPECT_FALSE(missoes().podeIniciarCiclo(u"c"_s, politica));
    EXPECT_FALSE(iniciar(u"c"_s)) << "no slot";
    // Conversation a already holds a slot, so its next cycle needs no new one even with all four
    // taken. Counting it as newcomer would stop every mission as soon as the limit was reached.
    EXPECT_TRUE(missoes().podeIniciarCiclo(u"a"_s, politica));
    const auto segundo = iniciar(u"a"_s, 2'000);
    ASSERT_TRUE(segundo);
    EXPECT_EQ(segundo->ciclo, 2);
    // A mission waiting for the person's instruction takes no slot.
    MissaoLonga e = *missoes().daConversa(u"e"_s);
    aguardar(missoes().pausar(u"e"_s, u"pausa"_s));
    // Pausing e brings the number in progress from four to three, and c, refused above, now fits.
    EXPECT_TRUE(missoes().podeIniciarCiclo(u"c"_s, politica));
    // Missions switched off: every prompt goes on.
    politica.ativas = false;
    EXPECT_TRUE(missoes().podeIniciarCiclo(u"x"_s, politica));
}

TEST_F(MissaoCiclo, AChangedProjectPausesTheMissionAndFailsTheTurnWithItsText) {
    ASSERT_TRUE(iniciar(u"c"_s));
    const QString texto =
        u"O projeto da conversa mudou durante a missão. Restaure o projeto original antes de continuar."_s;
    // aguardar() passes on what the coroutine throws. Reaching ADD_FAILURE means the start was
    // accepted in spite of the other project.
    try {
        iniciar(u"c"_s, 2'000, u"outro"_s);
        ADD_FAILURE() << "no error";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), texto);
    }
    // The mission is paused and given the error's text as its next step before the error leaves,
    // so the conversation shows why it stopped. The refused turn does not count: the cycle stays
    // at 1.
    const MissaoLonga m = *missoes().daConversa(u"c"_s);
    EXPECT_EQ(m.estado, EstadoMissaoLonga::pausada);
    EXPECT_EQ(m.proximoPasso, texto);
    EXPECT_EQ(m.ciclo, 1);
    // The next cycle of a paused mission is a new mission.
    const auto nova = iniciar(u"c"_s, 3'000, u"outro"_s);
    ASSERT_TRUE(nova);
    // The id is made from the start time and the conversation, here 3'000 and "c"; a resumed
    // mission would have kept the id ml-1000-c and gone on to cycle 2.
    EXPECT_EQ(nova->id, u"ml-3000-c"_s);
    EXPECT_EQ(nova->ciclo, 1);
}

TEST_F(MissaoCiclo, ClosingWeighsProofBudgetRepeatsAndTheSameAnswerOnce) {
    // A proof that closes a mission: the work is concluded, its persistence confirmed and one
    // action confirmed.
    const Json valida{{"etapa", "concluida"},
                      {"comprovante",
                       {{"estado", "concluida"},
                        {"tipo", "acao"},
                        {"persistencia_confirmada", true},
                        {"acoes_confirmadas", 1}}}};
    // One row: the answer and its cost, the budget set beforehand, and then the state, next step
    // and continuation the closing must decide.
    struct Caso {
        const char* nome;
        Message resposta;
        std::optional<qint64> custo;
        qint64 orcamento;
        EstadoMissaoLonga estado;
        QString passo;
        bool continua;
    };
    // The two budget rows use the same resumable failure. A cost of 100 against a budget of 100
    // already stops it, as reaching the budget is enough; with a budget of 0 even 100'000 lets it
    // go on, as 0 means no limit. The two plain answers differ only in their text: "feito"
    // concludes the mission, blanks pause it.
    const QList<Caso> casos{
        {"a valid proof", resposta(u"r1"_s, models::statusConcluida, valida), 5, 0,
         EstadoMissaoLonga::concluida, QString(), false},
        {"a plain answer without actions", resposta(u"r1"_s, models::statusConcluida), 0, 0,
         EstadoMissaoLonga::concluida, QString(), false},
        {"a blank answer without actions", resposta(u"r1"_s, models::statusConcluida, std::nullopt, u"  "_s),
         0, 0, EstadoMissaoLonga::pausada,
         u"A resposta terminou sem comprovante e sem nenhuma ação executada; a missão aguarda a próxima instrução."_s,
         false},
        {"a cancelled answer", resposta(u"r1"_s, models::statusCancelada), 0, 0, EstadoMissaoLonga::parada,
         u"A pessoa interrompeu a execução."_s, false},
        {"the budget reached", resposta(u"r1"_s, models::statusFalhou, registroRetomavel("s1")), 100, 100,
         EstadoMissaoLonga::limiteAtingido, u"A missão alcançou o orçamento máximo configurado."_s, false},
        {"a zero budget never limits", resposta(u"r1"_s, models::statusFalhou, registroRetomavel("s1")),
         100'000, 0, EstadoMissaoLonga::ativa, u"depois do passo 2"_s, true},
        {"no safe point", resposta(u"r1"_s, models::statusFalhou), 0, 0, EstadoMissaoLonga::pausada,
         u"Não existe um ponto seguro confirmado para retomar."_s, false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        // Every row answers with the id "r1". In an instance that had closed it before, the row
        // would be taken for a repeat of the same answer and decide nothing.
        refazerMissoes();
        // Set before the start, because the mission takes the budget into its own record when its
        // cycle begins.
        politica.orcamentoCentavos = k.orcamento;
        ASSERT_TRUE(iniciar(u"c"_s));
        Message r = k.resposta;
        // Put on every answer, also the concluded ones: the first two rows show that an error text
        // alone does not keep a completed answer from concluding its mission.
        r.error = u"execucao_interrompida"_s;
        const auto d = fechar(r, k.custo);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->missao.estado, k.estado);
        EXPECT_EQ(d->missao.proximoPasso, k.passo);
        EXPECT_EQ(d->continuar, k.continua);
        // The same answer a second time changes only the last update.
        const MissaoLonga antes = *missoes().daConversa(u"c"_s);
        // Closing one answer twice must not charge it twice, so the 50 given here is not added.
        // Nor may it launch a second retry: the row that continued the first time gets no
        // continuation now.
        const auto outra = fechar(r, 50, 9'000);
        const MissaoLonga depois = *missoes().daConversa(u"c"_s);
        EXPECT_FALSE(outra->continuar);
        EXPECT_EQ(depois.estado, antes.estado);
        EXPECT_EQ(depois.custoCentavos, antes.custoCentavos);
        EXPECT_EQ(depois.atualizadaEm, 9'000);
    }
}

TEST_F(MissaoCiclo, ARetryWhoseProgressRepeatsTwicePausesAndNetworkLossFollowsThePolicy) {
    ASSERT_TRUE(iniciar(u"c"_s));
    // A failed but resumable answer. The signature decides whether progress repeats and the error
    // text how the failure is classified, so the case can vary each by itself.
    const auto comErro = [](const QString& id, const char* assinatura, const QString& erro) {
        Message m = resposta(id, models::statusFalhou, registroRetomavel(assinatura));
        m.error = erro;
        return m;
    };
    // The first closing has no earlier signature to compare with, so the repeat count is 0 and the
    // record's safe point becomes the mission's checkpoint.
    auto d = fechar(comErro(u"r1"_s, "s1", u"execucao_interrompida"_s));
    ASSERT_TRUE(d && d->continuar);
    EXPECT_EQ(d->missao.repeticoesSemProgresso, 0);
    EXPECT_EQ(d->missao.ultimoCheckpoint, u"depois do passo 2"_s);
    ASSERT_TRUE(iniciar(u"c"_s, 6'000));
    // A new answer id each time, as the same one would count as already closed. The signature is
    // still "s1", so the count goes to 1, which is still allowed; the third closing takes it to 2
    // and pauses the mission.
    d = fechar(comErro(u"r2"_s, "s1", u"execucao_interrompida"_s), std::nullopt, 7'000);
    ASSERT_TRUE(d && d->continuar) << "the first repeat still continues";
    EXPECT_EQ(d->missao.repeticoesSemProgresso, 1);
    ASSERT_TRUE(iniciar(u"c"_s, 8'000));
    d = fechar(comErro(u"r3"_s, "s1", u"execucao_interrompida"_s), std::nullopt, 9'000);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->continuar);
    EXPECT_EQ(d->missao.estado, EstadoMissaoLonga::pausada);
    EXPECT_EQ(d->missao.proximoPasso,
              u"Dois ciclos terminaram no mesmo checkpoint; revise antes de repetir."_s);
    EXPECT_EQ(d->missao.repeticoesSemProgresso, 2);
    // Each failed closing leaves its failure in the history, including the one that paused the
    // mission. The code comes from the classification, not from the raw text:
    // "execucao_interrompida" is kept as "processo_reiniciado".
    ASSERT_EQ(d->missao.falhas.size(), 3);
    EXPECT_EQ(d->missao.falhas.last().codigo, u"processo_reiniciado"_s);

    // A network loss waits for the network (8 s, as classified), or pauses with "pausar".
    refazerMissoes();
    // In a fresh instance neither "r1" nor "s1" has been seen, so what follows depends on the kind
    // of failure alone.
    ASSERT_TRUE(iniciar(u"c"_s));
    d = fechar(comErro(u"r1"_s, "s1", u"connection reset by peer"_s));
    ASSERT_TRUE(d && d->continuar);
    // Waiting for the network still counts as continuing; the decision carries the delay in
    // milliseconds for whoever starts the next cycle.
    EXPECT_EQ(d->missao.estado, EstadoMissaoLonga::aguardandoRede);
    EXPECT_EQ(d->esperaMs, 8'000);
    refazerMissoes();
    // The same answer and error as just before; the policy alone turns the wait into a pause.
    politica.perdaRede = ComportamentoPerdaMissao::pausar;
    ASSERT_TRUE(iniciar(u"c"_s));
    d = fechar(comErro(u"r1"_s, "s1", u"connection reset by peer"_s));
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->continuar);
    EXPECT_EQ(d->missao.proximoPasso, u"A rede caiu; a política configurada exige retomada manual."_s);
}

namespace {

class MissoesRegressao : public ::testing::Test {
protected:
    // Puts the mission in directly instead of running cycles, which gives exact values to find
    // again in a scenario: cycle 3, a checkpoint, one task, and three failures with only two
    // different codes.
    void SetUp() override {
        refazerMissoes();
        MissaoLonga m;
        m.id = u"m"_s;
        m.conversaId = u"c"_s;
        m.estado = EstadoMissaoLonga::pausada;
        m.ciclo = 3;
        m.ultimoCheckpoint = u"cp"_s;
        m.falhas = {FalhaDaMissao{1, u"x"_s, u"rede_indisponivel"_s},
                    FalhaDaMissao{2, u"y"_s, u"arquivo_ocupado"_s},
                    FalhaDaMissao{3, u"z"_s, u"rede_indisponivel"_s}};
        m.tarefas = {TarefaDaMissao{u"t1"_s, 1}};
        missoes().definirParaTeste({m});
    }
    void TearDown() override { refazerMissoes(); }
    // Every rating is for the answer "r1", so within a case a second rating meets the scenario of
    // the first unless the conversation differs.
    static void avaliar(qint64 agora, const char* nota, const QString& motivo,
                        const QString& conversa = u"c"_s, const QString& status = u"failed"_s) {
        aguardar(missoes().registrarFeedbackParaRegressao(agora, QString::fromLatin1(nota), conversa, status,
                                                          u"r1"_s, motivo));
    }
};

} // namespace

TEST_F(MissoesRegressao, AThumbsDownMakesOneScenarioAThumbsUpWithdrawsItAndOtherReasonsMakeNone) {
    // Three thumbs-down that must leave nothing: a reason that says nothing about the mission's
    // run, no reason at all, and a useful reason in a conversation without a mission.
    avaliar(900, "down", u"offensive"_s);
    avaliar(900, "down", QString());
    avaliar(900, "down", u"looped"_s, u"sem-missao"_s);
    EXPECT_TRUE(missoes().regressoes().isEmpty());

    // The status "queued" is not carried into the scenario: it becomes "unknown". The later rating
    // with "failed" keeps its status as given.
    avaliar(1'000, "down", u"looped"_s, u"c"_s, u"queued"_s);
    ASSERT_EQ(missoes().regressoes().size(), 1);
    CenarioRegressaoMissao c = missoes().regressoes().first();
    EXPECT_EQ(c.id, u"reg-1000-1"_s);
    EXPECT_EQ(c.cenario, u"Bloquear nova continuacao quando o checkpoint e as evidencias nao avancarem."_s);
    EXPECT_EQ(c.estadoResposta, u"unknown"_s);
    EXPECT_EQ(c.estadoMissao, u"pausada"_s);
    EXPECT_EQ(c.ciclo, 3);
    EXPECT_TRUE(c.temCheckpoint);
    // The three failures of the mission give two codes, each once and in alphabetical order.
    EXPECT_EQ(c.codigosFalha, (QStringList{u"arquivo_ocupado"_s, u"rede_indisponivel"_s}));
    EXPECT_EQ(c.tarefasDuraveis, 1);
    EXPECT_EQ(c.origemHash.size(), 64);

    // Another thumbs-down on the same answer refreshes it, keeping its id and creation time.
    avaliar(2'000, "down", u"tool_failed"_s);
    // Still one scenario: the answer is the same, though the reason went from "looped" to
    // "tool_failed", and the text of the scenario follows the new reason.
    ASSERT_EQ(missoes().regressoes().size(), 1);
    c = missoes().regressoes().first();
    EXPECT_EQ(c.id, u"reg-1000-1"_s);
    EXPECT_EQ(c.criadoEm, 1'000);
    EXPECT_EQ(c.atualizadoEm, 2'000);
    EXPECT_EQ(c.estadoResposta, u"failed"_s);
    EXPECT_EQ(c.cenario,
              u"Manter a missao bloqueada ate uma falha de ferramenta ter recuperacao comprovada."_s);
    EXPECT_EQ(missoes().aguardandoRevisao().size(), 1);

    // "offensive" does not withdraw it; a thumbs-up does, once; reviewing a withdrawn one does nothing.
    avaliar(2'500, "down", u"offensive"_s);
    EXPECT_EQ(missoes().regressoes().first().estado, EstadoRevisaoRegressao::aguardando);
    // Approved first, so that the thumbs-up below is seen to withdraw a scenario even after its
    // review.
    EXPECT_TRUE(aguardar(missoes().revisarRegressao(2'600, true, u"reg-1000-1"_s)));
    EXPECT_EQ(missoes().regressoes().first().estado, EstadoRevisaoRegressao::aprovada);
    avaliar(3'000, "up", QString());
    EXPECT_EQ(missoes().regressoes().first().estado, EstadoRevisaoRegressao::retirada);
    EXPECT_EQ(missoes().regressoes().first().atualizadoEm, 3'000);
    avaliar(4'000, "up", QString());
    // The second thumbs-up finds it withdrawn already and does not touch it; the update time stays
    // at 3'000, not 4'000.
    EXPECT_EQ(missoes().regressoes().first().atualizadoEm, 3'000);
    // A review reports by its result whether it changed anything: true above, false for a
    // withdrawn scenario.
    EXPECT_FALSE(aguardar(missoes().revisarRegressao(5'000, false, u"reg-1000-1"_s)));
    // The file carries it.
    aguardar(missoes().persistirParaTeste());
    QFile f(MissoesLongas::caminhoDoArquivo());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const Json topo = json::ler(f.readAll());
    ASSERT_EQ(topo["regressoes"].size(), 1u);
    EXPECT_EQ(topo["regressoes"][0]["estado"], "retirada");
}

TEST_F(MissoesRegressao, TheSanitisedSummaryListsThirtyMissionsWithTenKeysAndNoTexts) {
    // Fixes the time at 100'000, later than every date in the list, so the summary does not depend
    // on when the test runs.
    relogio::RelogioManual::instalar(100'000);
    QList<MissaoLonga> lista;
    // One mission more than the summary lists. The update times rise with i, which makes m0 the
    // oldest and the one to be left out.
    for (int i = 0; i < 31; ++i) {
        MissaoLonga m;
        m.id = u"m"_s + QString::number(i);
        m.conversaId = u"c"_s + QString::number(i);
        m.pedido = u"segredo do pedido"_s;
        m.estado = EstadoMissaoLonga::concluida;
        m.iniciadaEm = 1'000;
        m.atualizadaEm = 3'000 + i;
        lista << m;
    }
    // The newest lasted 1,999 ms; the oldest (left out) is "m0".
    lista[30].iniciadaEm = 8'001;
    lista[30].atualizadaEm = 10'000;
    missoes().definirParaTeste(lista);
    const Json r = missoes().resumoSanitizado();
    // The total counts all 31, though the list stops at 30; concluded missions are not in
    // progress.
    EXPECT_EQ(r["total"], 31);
    EXPECT_EQ(r["em_andamento"], 0);
    ASSERT_EQ(r["missoes"].size(), 30u);
    QStringList chaves;
    const Json& primeira = r["missoes"][0];
    for (auto it = primeira.begin(); it != primeira.end(); ++it)
        chaves << QString::fromStdString(it.key());
    // The ten keys hold states, numbers and names of provider and model. The mission's id,
    // conversation and request are not among them.
    EXPECT_EQ(chaves, (QStringList{u"estado"_s, u"ciclo"_s, u"duracao_segundos"_s, u"provedor"_s, u"modelo"_s,
                                   u"custo_centavos"_s, u"tarefas_rodando"_s, u"falhas"_s,
                                   u"tem_checkpoint"_s, u"seguro_fechar"_s}));
    EXPECT_EQ(primeira["duracao_segundos"], 1) << "1,999 ms is one whole second";
    // Newest first puts m30 at index 0 and m1 at index 29. For m1, 3'001 - 1'000 is 2'001 ms, cut
    // to 2 whole seconds.
    EXPECT_EQ(r["missoes"][29]["duracao_segundos"], 2) << "m1 lasted 2,001 ms; m0 is the 31st";
    // Searches the whole summary as text, so the request would be found under whatever key it
    // appeared.
    EXPECT_FALSE(QString::fromStdString(r.dump()).contains(u"segredo"_s));
    // Gives the clock back, as the manual one would otherwise stay in place for the cases that run
    // after this one.
    relogio::RelogioManual::desinstalar();
}

TEST(MissaoProximoPasso, TheWaitsForTasksAndTheReasonsReadInTheInterfaceLanguage) {
    // Next steps are stored in Portuguese and turned into the interface language when shown, so
    // one stored text can be read in either.
    Idioma::aplicar(u"en"_s);
    // Surrounding blanks do not keep the sentence from being recognised, and the task's name is
    // carried over into the translation.
    EXPECT_EQ(proximoPassoLegivel(u" Aguardando a tarefa t-9 terminar. "_s),
              u"Waiting for task t-9 to finish."_s);
    EXPECT_EQ(proximoPassoLegivel(u"Aguardando 3 tarefa(s) durável(is) terminar(em)."_s),
              u"Waiting for 3 durable task(s) to finish."_s);
    EXPECT_EQ(proximoPassoLegivel(u"A missão alcançou o orçamento máximo configurado."_s),
              u"The mission reached the configured budget."_s);
    // A safe point the model wrote stays as it is.
    EXPECT_EQ(proximoPassoLegivel(u"depois do passo 2"_s), u"depois do passo 2"_s);
    // Back to Portuguese, both for the last check and so that later cases do not find the
    // interface in English.
    Idioma::aplicar(u"pt"_s);
    EXPECT_EQ(proximoPassoLegivel(u"Aguardando a tarefa t-9 terminar."_s),
              u"Aguardando a tarefa t-9 terminar."_s);
}

namespace {

// An account the case fills by hand. The profile stays empty until the fixture sets it, and the
// same key is given whatever profile is asked for.
class ContaDoRelato : public app_state::ContaDeSync {
public:
    std::optional<app_state::PerfilDeSync> perfil;
    std::optional<app_state::PerfilDeSync> provedorDaSincronia() const override { return perfil; }
    // The diagnostics choice as the test stored it.
    bool metricasCodingSincronizadas() const override {
        // Asks the store each time, so the choice the fixture saves there is the one the reports
        // obey.
        return servicos::store().metricasCodingSincronizadas();
    }
    QCoro::Task<QString> chaveDoPerfil(QString) override { co_return QStringLiteral("chave-da-conta"); }
};

// Cycles closed without a verifiable proof, with the problem reports really sent to a stand-in
// of the account server and coding diagnostics allowed.
class MissaoSemComprovante : public MissaoCiclo {
protected:
    // Each step needs the ones before it: the store is rebuilt and initialised before the choice
    // is saved in it, and the profile is filled before the account is installed. The base SetUp
    // comes first, to provide the missions and the policy.
    void SetUp() override {
        MissaoCiclo::SetUp();
        apoio::refazerDiagnosticos();
        apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
        aguardar(servicos::store().init());
        aguardar(servicos::store().setMetricasCodingSincronizadas(true));
        // The profile's id "zu" and this base address together form the path scripted below; if
        // one changes, the other must follow.
        conta.perfil = app_state::PerfilDeSync{u"zu"_s, servidor.url() + u"/api/v1/"_s};
        app_state::instalarContaDeSync(&conta);
        // Makes the reporter take this for a normal run, so that a report really goes out to the
        // simulated server.
        RelatoAutomatico::rodandoSobTeste() = [] { return false; };
        servidor.roteirizar("POST", u"/api/v1/zu/relato-automatico"_s, apoio::Roteiro::json(200, "{}"));
    }
    void TearDown() override {
        // The account is a member of the fixture and only its address was installed, so it has to
        // be withdrawn before the fixture is destroyed.
        app_state::instalarContaDeSync(nullptr);
        apoio::refazerDiagnosticos();
        MissaoCiclo::TearDown();
        // The stand-in's reply to the last report may still be on its way, and its objects go
        // with a deferred delete: both are done here, not left for after the program's end.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Qt holds deferred deletes back for the event loop that owns them, and processEvents()
        // alone may leave them pending; this call carries them out at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Only the requests recorded at the report's path, so other traffic to the server does not
    // disturb the count.
    QList<apoio::PedidoGravado> relatos() const {
        return servidor.pedidosEm(u"/api/v1/zu/relato-automatico"_s);
    }

    apoio::ServidorSimulado servidor;
    ContaDoRelato conta;
};

} // namespace

TEST_F(MissaoSemComprovante, TheReportCarriesTheProofDiagnosis) {
    ASSERT_TRUE(iniciar(u"c"_s));
    // The answer says it is concluded while its proof is blocked: two actions confirmed, one
    // failure, and one item still pending in the execution. The proof wins, and the mission is
    // paused.
    const Json bloqueado{
        {"etapa", "verificando"},
        {"pendencias", Json::array({"rodar os testes em /home/ana/app"})},
        {"comprovante",
         {{"estado", "bloqueada"}, {"acoes_confirmadas", 2}, {"falhas", Json::array({"make: erro"})}}}};
    const auto d = fechar(resposta(u"r1"_s, models::statusConcluida, bloqueado));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->missao.estado, EstadoMissaoLonga::pausada);
    // The report leaves on its own after the closing, so the event loop is turned until the server
    // has recorded it. Fatal, as the next line reads the first one.
    ASSERT_TRUE(apoio::girarAte([&] { return relatos().size() == 1; }));
    const Json corpo = json::ler(relatos()[0].corpo);
    EXPECT_EQ(corpo["onde"], "missao_longa");
    EXPECT_EQ(corpo["tipo"], "tarefa_longa");
    // Compared as compact text, which fixes the order of the keys as well. The lists arrive only
    // as counts: the pending item with its path becomes 1 and "make: erro" becomes 1, with neither
    // text in the diagnosis. What the proof did not state reads as false or 0.
    EXPECT_EQ(
        json::compacto(corpo["diagnostico_comprovante"]),
        R"({"execucao_presente":true,"comprovante_presente":true,"etapa_execucao":"verificando",)"
        R"("estado_comprovante":"bloqueada","persistencia_confirmada":false,"acoes_materiais":0,)"
        R"("acoes_confirmadas":2,"pendencias_execucao":1,"pendencias_comprovante":0,"falhas_comprovante":1})");
}
