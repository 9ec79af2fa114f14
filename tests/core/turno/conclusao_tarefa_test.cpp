/*
 * Exercises the rules by which ConclusaoDeterministica judges, from a list of tool outcomes,
 * whether a task is finished. The first tests probe single predicates; the next audit short
 * sequences where order matters, since a change wants a later verification and a failure a later
 * repair. What stays open lands in pendencias, lesser matters in avisos. The last tests follow an
 * ExecucaoDaTarefa from the request that opens it, through recorded actions, to the closing proof,
 * read back mostly through toJson().
 */
#include "core/portas/transport_tipos.h"
#include "core/registros/models_partes.h"
#include "core/turno/conclusao_tarefa.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using D = DesfechoDeFerramenta;

namespace {
// The messages are compared whole, so one changed word or accent in the audit's text fails the
// tests that use them. kSemTeste is expected among the warnings, while kSemEdicao and kSemAcao are
// expected among the open items.
const QString kSemTeste =
    u"As alterações foram entregues sem teste, análise ou build executado depois da última edição."_s;
const QString kSemEdicao =
    u"O pedido exige alteração no projeto, mas nenhuma edição foi confirmada. Comandos de "
    u"descoberta não contam como implementação."_s;
const QString kSemAcao = u"Nenhuma ação material solicitada foi concluída."_s;

// The braces fill the outcome by position: tool name, success flag, detail, output. The detail is
// a path for the file tools and the command line for rodar_comando.
D ok(const QString& f, const QString& d, const QString& s = {}) {
    return {f, true, d, s};
}
D falhou(const QString& f, const QString& d) {
    return {f, false, d, {}};
}
} // namespace

// A verification word must stand as a word of its own, in any letter case: "FLUTTER ANALYZE"
// counts, but "rebuild-all", "testing" and "build:prod" do not. Chained commands are accepted when
// one part verifies, so "cd app && pytest -q" passes although it starts with cd.
TEST(ConclusaoDeterministica, VerificationCommands) {
    struct Caso {
        QString comando;
        bool verifica;
    };
    const Caso casos[] = {
        {u"npm run build"_s, true},
        {u"cargo test"_s, true},
        {u"go test ./..."_s, true},
        {u"cd app && pytest -q"_s, true},
        {u"FLUTTER ANALYZE"_s, true},
        {u"dart format --set-exit-if-changed ."_s, true},
        {u"make|check"_s, true},
        {u"rebuild-all"_s, false},
        {u"ls tests/"_s, false},
        {u"npm run build:prod"_s, false},
        {u"echo testing"_s, false},
        {u""_s, false},
        // Printing a word is no verification; a real run next to it still is.
        {u"echo test"_s, false},
        {u"printf 'build\\n'"_s, false},
        {u"echo ok && npm test"_s, true},
        {u"npm test | echo"_s, true},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ConclusaoDeterministica::verificacaoParaTeste(c.comando, u"rodar_comando"_s, true, {}),
                  c.verifica)
            << c.comando.toStdString();
    // The command text alone does not decide. A failed run verifies nothing, validar_projeto
    // verifies with no command at all, and a start in the background is refused even for "npm
    // test".
    EXPECT_FALSE(ConclusaoDeterministica::verificacaoParaTeste(u"npm test"_s, u"rodar_comando"_s, false, {}));
    EXPECT_TRUE(ConclusaoDeterministica::verificacaoParaTeste({}, u"validar_projeto"_s, true, {}));
    EXPECT_FALSE(
        ConclusaoDeterministica::verificacaoParaTeste(u"npm test"_s, u"rodar_em_segundo_plano"_s, true, {}));
}

// ver_tarefas brings no command to judge, so its output decides. The state must be finished, in
// any letter case, and an exit code, when there is one, must be zero; the third row has none and
// still passes. The row with 10 must fail although the number contains a 0.
TEST(ConclusaoDeterministica, TaskViewVerifiesOnlyAFinishedRunThatExitedZero) {
    struct Caso {
        QString saida;
        bool verifica;
    };
    const Caso casos[] = {
        {uR"({"estado":"terminou","codigo_saida":0})"_s, true},
        {uR"({"estado": "terminou", "codigo_saida": 0})"_s, true},
        {uR"({"Estado":"TERMINOU"})"_s, true},
        {uR"({"estado":"terminou","codigo_saida":1})"_s, false},
        // Any non-zero exit is a failed run.
        {uR"({"estado":"terminou","codigo_saida": 2})"_s, false},
        {uR"({"estado":"terminou","codigo_saida":127})"_s, false},
        {uR"({"estado":"terminou","codigo_saida":-1})"_s, false},
        {uR"({"estado":"terminou","codigo_saida":10})"_s, false},
        {uR"({"estado":"rodando","codigo_saida":0})"_s, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ConclusaoDeterministica::verificacaoParaTeste({}, u"ver_tarefas"_s, true, c.saida),
                  c.verifica)
            << c.saida.toStdString();
}

// Tool and path together decide whether a change calls for a check. README.MD, docs\notas.txt and
// files inside .lumora are exempt, with either kind of slash. A blank path gets no exemption, so a
// patch with an unknown target still needs verification. rodar_comando is no change here, even
// with a source path as its detail.
TEST(ConclusaoDeterministica, ChangesThatNeedAVerification) {
    using ConclusaoDeterministica::alteracaoExigeVerificacaoParaTeste;
    EXPECT_TRUE(alteracaoExigeVerificacaoParaTeste(u"editar_arquivo"_s, u"lib/main.c"_s));
    EXPECT_TRUE(alteracaoExigeVerificacaoParaTeste(u"aplicar_patch"_s, u"  "_s));
    EXPECT_FALSE(alteracaoExigeVerificacaoParaTeste(u"editar_arquivo"_s, u"README.MD"_s));
    EXPECT_FALSE(alteracaoExigeVerificacaoParaTeste(u"escrever_arquivo"_s, u"docs\\notas.txt"_s));
    EXPECT_FALSE(alteracaoExigeVerificacaoParaTeste(u"escrever_arquivo"_s, u"a\\.lumora\\x.json"_s));
    EXPECT_FALSE(alteracaoExigeVerificacaoParaTeste(u"escrever_arquivo"_s, u".lumora/plano.json"_s));
    EXPECT_FALSE(alteracaoExigeVerificacaoParaTeste(u"rodar_comando"_s, u"lib/main.c"_s));
    // material asks a broader question than the checks above: whether the tool acts at all, rather
    // than reads.
    EXPECT_TRUE(ConclusaoDeterministica::material(u"mcp__jira__criar"_s));
    EXPECT_FALSE(ConclusaoDeterministica::material(u"ler_arquivo"_s));
}

// Only what follows the edit can clear the warning: "npm test" before it still warns, because that
// run saw the older content. A later background run clears it too, even "npm run dev", although
// verificacaoParaTeste refuses that tool.
TEST(ConclusaoDeterministica, WarnsOfAChangeWithoutALaterVerification) {
    struct Caso {
        const char* nome;
        QList<D> desfechos;
        bool avisa;
    };
    const Caso casos[] = {
        {"code edit alone", {ok(u"editar_arquivo"_s, u"lib/main.c"_s)}, true},
        {"readme edit alone", {ok(u"editar_arquivo"_s, u"README.md"_s)}, false},
        {"edit then build",
         {ok(u"editar_arquivo"_s, u"lib/main.c"_s), ok(u"rodar_comando"_s, u"npm run build"_s)},
         false},
        {"edit then rebuild-all",
         {ok(u"editar_arquivo"_s, u"lib/main.c"_s), ok(u"rodar_comando"_s, u"rebuild-all"_s)},
         true},
        {"test then edit",
         {ok(u"rodar_comando"_s, u"npm test"_s), ok(u"editar_arquivo"_s, u"lib/main.c"_s)},
         true},
        {"edit then background run",
         {ok(u"editar_arquivo"_s, u"lib/main.c"_s), ok(u"rodar_em_segundo_plano"_s, u"npm run dev"_s)},
         false},
    };
    for (const auto& c : casos) {
        // Both flags are off, so neither a material action nor a change is demanded. The empty
        // pendencias then shows that a missing verification warns without blocking the conclusion.
        const auto a = ConclusaoDeterministica::auditarParaTeste(c.desfechos, false, false);
        EXPECT_EQ(a.avisos.contains(kSemTeste), c.avisa) << c.nome;
        EXPECT_TRUE(a.pendencias.isEmpty()) << c.nome;
    }
}

// A failure stays open until something repairs it, and what repairs it depends on the tool. A
// failed edit is cleared by a successful edit of the same path, or by reading the file again and
// then passing a verification; the reading alone is not enough. A failed test is cleared by a
// rerun or by another verification such as lint.
TEST(ConclusaoDeterministica, RepairedAndUnrepairedFailures) {
    struct Caso {
        const char* nome;
        QList<D> desfechos;
        QStringList falhas;
    };
    const QString falhaEdicao = u"A falha em editar_arquivo (lib/a.c) não foi recuperada."_s;
    const QString falhaTeste = u"A falha em rodar_comando (npm test) não foi recuperada."_s;
    // Some rows have edges of their own. The failed linguagem_diagnosticar leaves nothing open
    // although the only verification came before it. A detail of one space counts as blank, so the
    // message names the tool alone. Two identical failures give one message, not two.
    const Caso casos[] = {
        {"edit repaired by reading it again and testing",
         {falhou(u"editar_arquivo"_s, u"lib/a.c"_s), ok(u"ler_arquivo"_s, u"lib/a.c"_s),
          ok(u"rodar_comando"_s, u"make test"_s)},
         {}},
        {"edit followed only by a reading",
         {falhou(u"editar_arquivo"_s, u"lib/a.c"_s), ok(u"ler_arquivo"_s, u"lib/a.c"_s)},
         {falhaEdicao}},
        {"edit retried on the same path",
         {falhou(u"editar_arquivo"_s, u"lib/a.c"_s), ok(u"editar_arquivo"_s, u"lib/a.c"_s)},
         {}},
        {"failed read followed by any command",
         {falhou(u"ler_arquivo"_s, u"x"_s), ok(u"rodar_comando"_s, u"make"_s)},
         {}},
        {"failed test rerun",
         {falhou(u"rodar_comando"_s, u"npm test"_s), ok(u"rodar_comando"_s, u"npm test"_s)},
         {}},
        {"failed test then another verification",
         {falhou(u"rodar_comando"_s, u"npm test"_s), ok(u"rodar_comando"_s, u"npm run lint"_s)},
         {}},
        // A listing after a failing test does not make the test pass.
        {"failed test then ls",
         {falhou(u"rodar_comando"_s, u"npm test"_s), ok(u"rodar_comando"_s, u"ls"_s)},
         {falhaTeste}},
        {"failed command then background run",
         {falhou(u"rodar_comando"_s, u"npm start"_s), ok(u"rodar_em_segundo_plano"_s, u"npm start"_s)},
         {}},
        {"diagnosis with a verification before it",
         {ok(u"rodar_comando"_s, u"npm test"_s), falhou(u"linguagem_diagnosticar"_s, u"a.c"_s)},
         {}},
        {"blank detail",
         {falhou(u"parar_tarefa"_s, u" "_s)},
         {u"A ferramenta parar_tarefa falhou e não foi recuperada."_s}},
        {"the same failure twice",
         {falhou(u"editar_arquivo"_s, u"lib/a.c"_s), falhou(u"editar_arquivo"_s, u"lib/a.c"_s)},
         {falhaEdicao}},
    };
    for (const auto& c : casos) {
        const auto a = ConclusaoDeterministica::auditarParaTeste(c.desfechos, false, false);
        // With no requirement switched on, unrecovered failures are the only source of open items,
        // so both lists must be equal, order included.
        EXPECT_EQ(a.falhas, c.falhas) << c.nome;
        EXPECT_EQ(a.pendencias, c.falhas) << c.nome;
    }
}

// A failed lookup is reported in avisos and stays out of both falhas and pendencias. "git log -5"
// shows that a read-only command is treated as a lookup even though it ran through rodar_comando.
TEST(ConclusaoDeterministica, FailedQueriesOnlyWarn) {
    // Longer than the message will quote: of the 200 characters, 117 are kept and an ellipsis
    // follows, 118 in all.
    const QString longo = QString(200, u'x');
    const auto a = ConclusaoDeterministica::auditarParaTeste(
        {falhou(u"buscar_arquivos"_s, longo), falhou(u"pesquisar_web"_s, {}),
         falhou(u"rodar_comando"_s, u"git log -5"_s), falhou(u"pesquisar_web"_s, {})},
        false, false);
    EXPECT_TRUE(a.pendencias.isEmpty());
    EXPECT_TRUE(a.falhas.isEmpty());
    // Four failures give three warnings, in order of first appearance. The two pesquisar_web
    // outcomes have no detail, so their texts are identical and appear once, with the tool name in
    // place of a quoted query.
    EXPECT_EQ(a.avisos, (QStringList{u"A consulta \""_s + QString(117, u'x') +
                                         u"…\" falhou; isso não impede a conclusão."_s,
                                     u"Uma consulta (pesquisar_web) falhou; isso não impede a conclusão."_s,
                                     u"A consulta \"git log -5\" falhou; isso não impede a conclusão."_s}));
    // A command that writes is no query.
    const auto b =
        ConclusaoDeterministica::auditarParaTeste({falhou(u"rodar_comando"_s, u"ls > x"_s)}, false, false);
    EXPECT_EQ(b.pendencias, QStringList{u"A falha em rodar_comando (ls > x) não foi recuperada."_s});
}

TEST(ConclusaoDeterministica, RequirementsOfActionAndChange) {
    const QList<D> leituras = {ok(u"ler_arquivo"_s, u"a"_s), ok(u"buscar_arquivos"_s, u"b"_s)};
    // Successful reads meet neither requirement, so both messages appear, the one about action
    // before the one about change.
    auto a = ConclusaoDeterministica::auditarParaTeste(leituras, true, true);
    EXPECT_EQ(a.pendencias, (QStringList{kSemAcao, kSemEdicao}));
    EXPECT_FALSE(a.houveAcaoMaterial);

    // Delegated work meets both requirements at once, although the list holds no edit of its own.
    // houveSegundoPlano records that the work went to the background.
    a = ConclusaoDeterministica::auditarParaTeste({ok(u"delegar_em_segundo_plano"_s, u"corrigir"_s)}, true,
                                                  true);
    EXPECT_TRUE(a.pendencias.isEmpty());
    EXPECT_TRUE(a.houveSegundoPlano);
    EXPECT_TRUE(a.houveAcaoMaterial);

    // Paths are trimmed before they are compared, so "a.c" and " a.c " make one entry in
    // alteracoes. The patch without a path is listed under its tool name, which keeps the change
    // from disappearing.
    a = ConclusaoDeterministica::auditarParaTeste({ok(u"editar_arquivo"_s, u"a.c"_s),
                                                   ok(u"editar_arquivo"_s, u" a.c "_s),
                                                   ok(u"aplicar_patch"_s, u""_s)},
                                                  true, true);
    EXPECT_TRUE(a.pendencias.isEmpty());
    EXPECT_EQ(a.alteracoes, (QStringList{u"a.c"_s, u"aplicar_patch"_s}));
    EXPECT_TRUE(a.houveAlteracao);
}

// Tool answers, actions and a stored task record each have their own entry point; this test checks
// that each one carries its fields into the audit, where the same messages come out.
TEST(ConclusaoDeterministica, EntryPointsReadTheirRecords) {
    RespostaFerramenta r;
    r.nome = u"rodar_comando"_s;
    r.ok = true;
    r.detalhe = u"cargo test"_s;
    const auto a = ConclusaoDeterministica::auditarRespostas({r}, true, false);
    EXPECT_EQ(a.verificacoes, QStringList{u"cargo test"_s});
    EXPECT_TRUE(a.pendencias.isEmpty());

    const AcaoDaIa falha(
        AcaoDaIa::Campos{.ferramenta = u"editar_arquivo"_s, .detalhe = u"x.c"_s, .ok = false});
    EXPECT_EQ(ConclusaoDeterministica::auditarAcoes({falha}, false).falhas,
              QStringList{u"A falha em editar_arquivo (x.c) não foi recuperada."_s});

    // The record's finished journal entries win over the actions; entries still running are left out.
    auto execucao = ExecucaoDaTarefa::fromJson(
        uR"({"etapa":"executando","exige_acao":true,"exige_alteracao":true,"diario":[
            {"ferramenta":"escrever_arquivo","estado":"concluida","ok":true,"detalhe":"a.c"},
            {"ferramenta":"rodar_comando","estado":"iniciada","ok":false,"detalhe":"rm -rf x"}]})"_s);
    ASSERT_TRUE(execucao);
    // The finished write of a.c meets both requirements. The command still at "iniciada" has ok
    // false but is not taken for a failure, and the failed edit passed as an action is ignored, so
    // only the warning about the missing test remains.
    auto e = ConclusaoDeterministica::auditarExecucao(*execucao, {falha});
    EXPECT_TRUE(e.pendencias.isEmpty());
    EXPECT_EQ(e.avisos, QStringList{kSemTeste});

    execucao = ExecucaoDaTarefa::fromJson(uR"({"exige_acao":true,"diario":[]})"_s);
    // An empty journal makes the audit fall back to the actions, and the failed edit now counts.
    // This JSON has no exige_alteracao, and kSemEdicao is not expected: an absent flag demands
    // nothing.
    e = ConclusaoDeterministica::auditarExecucao(*execucao, {falha});
    EXPECT_EQ(e.pendencias,
              (QStringList{u"A falha em editar_arquivo (x.c) não foi recuperada."_s, kSemAcao}));
}

namespace {
// Builds an action whose label is the tool name, a space and the detail. The evidence lines show
// this label, so an empty detail leaves a trailing space, as in "FALHA · ver_tarefas ".
AcaoDaIa acao(const QString& ferramenta, bool ok, const QString& detalhe, const QString& saida = {}) {
    AcaoDaIa::Campos c;
    c.ferramenta = ferramenta;
    c.rotulo = ferramenta + u" "_s + detalhe;
    c.ok = ok;
    c.detalhe = detalhe;
    c.saida = saida;
    return AcaoDaIa(c);
}
} // namespace

// Only an order opens a record. A question or a permission such as "você pode rodar os testes"
// opens none, unless a later sentence gives an order. An order need not demand a change: "rode os
// testes" demands only action. ehConsulta is not the opposite of opening, since that same
// permission is neither an order nor a query.
TEST(ConclusaoDeterministica, OrdersQuestionsAndPermissions) {
    struct Caso {
        QString pedido;
        bool abre;
        bool alteracao;
        bool consulta;
    };
    const Caso casos[] = {
        {u"Você poderia criar um teste?"_s, false, false, true},
        {u"crie um teste"_s, true, true, false},
        {u"você pode rodar os testes"_s, false, false, false},
        {u"você pode rodar os testes. Corrija o bug."_s, true, true, false},
        {u"Analise o código e faça um resumo."_s, false, false, true},
        {u"prossiga"_s, true, false, false},
        {u"rode os testes"_s, true, false, false},
        {u"e arruma o layout"_s, true, true, false},
        {u"o que você acha do layout"_s, false, false, true},
        // Word boundaries see only ASCII letters: "cria" ends before the "ç" of "criação".
        {u"criação da tela"_s, true, true, false},
        // Only the ASCII "?" makes a question.
        {u"crie um teste？"_s, true, true, false},
    };
    for (const Caso& c : casos) {
        const auto r = ConclusaoDeterministica::iniciar(7, false, true, c.pedido);
        EXPECT_EQ(r.has_value(), c.abre) << c.pedido.toStdString();
        // Rows that open nothing have no record to read, so the optional is dereferenced only
        // here.
        if (r) {
            EXPECT_EQ(r->toJson()["exige_alteracao"], c.alteracao) << c.pedido.toStdString();
            EXPECT_EQ(r->etapa(), u"analisando"_s);
            EXPECT_EQ(r->toJson()["criterios"].size(), 4u);
        }
        EXPECT_EQ(ConclusaoDeterministica::ehConsulta(c.pedido), c.consulta) << c.pedido.toStdString();
    }
    // The mode outranks the text: "crie um teste" opens a record in the table above but none under
    // either of these flags.
    EXPECT_FALSE(ConclusaoDeterministica::iniciar(7, true, true, u"crie um teste"_s)) << "ZU mode";
    EXPECT_FALSE(ConclusaoDeterministica::iniciar(7, false, false, u"crie um teste"_s)) << "not code";
    // The request has 5 + 295 = 300 characters. The record keeps the first 217 and adds an
    // ellipsis, 218 in all.
    const QString longo = u"crie "_s + QString(295, u'a');
    const auto r = ConclusaoDeterministica::iniciar(7, false, true, longo);
    ASSERT_TRUE(r);
    EXPECT_EQ(json::qs(r->toJson()["pedido"]), longo.left(217) + u"…"_s);
}

// A record opened by a change starts at "planejando", not at the "analisando" of an order, and
// demands a change without demanding action. A request of blanks is replaced by a fixed text, so
// pedido is not left empty.
TEST(ConclusaoDeterministica, RecordsStartedByAChange) {
    const ExecucaoDaTarefa vazio = ConclusaoDeterministica::iniciarPorAlteracao(5, u"  "_s);
    EXPECT_EQ(vazio.etapa(), u"planejando"_s);
    EXPECT_EQ(vazio.toJson()["pedido"], "Alteração de arquivo iniciada pela IA");
    EXPECT_EQ(vazio.toJson()["criterios"][1], "Proteger o conteúdo anterior antes de cada alteração");
    EXPECT_EQ(vazio.toJson()["exige_acao"], false);
    EXPECT_EQ(vazio.toJson()["exige_alteracao"], true);
    // A runtime checkpoint that changed nothing only protects: the request decides.
    EXPECT_EQ(
        ConclusaoDeterministica::iniciarPorAlteracao(5, u"explique"_s, true).toJson()["exige_alteracao"],
        false);
    // An action of the mission opens the record one stage further on, at "executando", even with
    // no text.
    EXPECT_EQ(ConclusaoDeterministica::iniciarPorAcaoDaMissao(5, {}).etapa(), u"executando"_s);
}

// Each recorded action adds an evidence line and may move the stage: the edit leads to
// "executando", the successful build to "verificando". The last argument is the time, which ends
// up in atualizada_em.
TEST(ConclusaoDeterministica, ActionsAreEvidenceAndMoveTheStage) {
    ExecucaoDaTarefa r = *ConclusaoDeterministica::iniciar(1, false, true, u"corrija o bug"_s);
    ConclusaoDeterministica::registrarAcao(r, acao(u"editar_arquivo"_s, true, u"lib/main.c"_s), 2);
    EXPECT_EQ(r.etapa(), u"executando"_s);
    // Editing a source file is what raises this demand, by the same kind of path that
    // alteracaoExigeVerificacaoParaTeste accepts.
    EXPECT_EQ(r.toJson()["exige_verificacao"], true);
    ConclusaoDeterministica::registrarAcao(r, acao(u"rodar_comando"_s, true, u"npm run build"_s), 3);
    EXPECT_EQ(r.etapa(), u"verificando"_s);
    // A process view of a failed run is a failure, whatever the tool's own flag.
    ConclusaoDeterministica::registrarAcao(
        r, acao(u"ver_tarefas"_s, true, {}, uR"({"estado":"terminou","codigo_saida":2})"_s), 4);
    const Json ev = r.toJson()["evidencias"];
    EXPECT_EQ(ev[0], "OK · editar_arquivo lib/main.c");
    EXPECT_EQ(ev[2], "FALHA · ver_tarefas ");
    EXPECT_EQ(r.toJson()["atualizada_em"], 4);
    // With the three lines above, these twenty readings would make 23. The list is held at 11 and
    // the newest line stays last, so a long task cannot grow the record without end.
    for (int i = 0; i < 20; ++i)
        ConclusaoDeterministica::registrarAcao(r, acao(u"ler_arquivo"_s, true, QString::number(i)), 5);
    EXPECT_EQ(r.toJson()["evidencias"].size(), 11u);
    EXPECT_EQ(r.toJson()["evidencias"][10], "OK · ler_arquivo 19");
}

// finalizar audits the actions, writes the comprovante and moves the record to the same state as
// the proof. With nothing open the state is "concluida"; the rows with open items end "bloqueada".
// Having had no tools adds its own message ahead of the two unmet requirements.
TEST(ConclusaoDeterministica, FinalizingGivesTheProof) {
    struct Caso {
        const char* nome;
        QList<AcaoDaIa> acoes;
        bool ferramentas;
        const char* estado;
        const char* tipo;
        QStringList pendencias;
    };
    const Caso casos[] = {
        {"edited and built",
         {acao(u"editar_arquivo"_s, true, u"/srv/proj/src/a.txt"_s),
          acao(u"editar_arquivo"_s, true, u"src/b.c"_s), acao(u"rodar_comando"_s, true, u"make build"_s)},
         true,
         "concluida",
         "alteracao_codigo",
         {}},
        {"no tools offered",
         {},
         false,
         "bloqueada",
         "acao",
         {u"O motor ou a API não disponibilizou ferramentas de código."_s, kSemAcao, kSemEdicao}},
        {"only reads",
         {acao(u"ler_arquivo"_s, true, u"a"_s)},
         true,
         "bloqueada",
         "acao",
         {kSemAcao, kSemEdicao}},
    };
    for (const Caso& c : casos) {
        // finalizar changes the record it is given, so each row needs a new one. The optional is
        // dereferenced unchecked, which relies on "corrija o bug" being recognized as an order.
        ExecucaoDaTarefa r = *ConclusaoDeterministica::iniciar(1, false, true, u"corrija o bug"_s);
        // The applied path src/a.txt is passed in every row, yet the rows without an edit still
        // report kSemEdicao: a path in this list does not stand in for a confirmed action.
        const AuditoriaDaTarefa a = ConclusaoDeterministica::finalizar(
            r, c.acoes, 9, QStringList{u"src/a.txt"_s}, false, {}, c.ferramentas, true);
        EXPECT_EQ(a.pendencias, c.pendencias) << c.nome;
        const Json p = r.toJson()["comprovante"];
        EXPECT_EQ(p["estado"], c.estado) << c.nome;
        EXPECT_EQ(p["tipo"], c.tipo) << c.nome;
        EXPECT_EQ(r.etapa(), QString::fromLatin1(c.estado)) << c.nome;
        EXPECT_EQ(p["gerado_em"], 9) << c.nome;
    }
    // The absolute target reduces to its file name, which the applied path already covers.
    ExecucaoDaTarefa r = *ConclusaoDeterministica::iniciar(1, false, true, u"corrija o bug"_s);
    ConclusaoDeterministica::finalizar(r, casos[0].acoes, 9, QStringList{u"src/a.txt"_s}, false, {}, true,
                                       true);
    // src/b.c comes from the second edit alone and is appended after the applied path.
    EXPECT_EQ(r.toJson()["comprovante"]["arquivos_persistidos"], Json::array({"src/a.txt", "src/b.c"}));
    // The build counts as a confirmed action too, so three actions stand beside two files.
    EXPECT_EQ(r.toJson()["comprovante"]["acoes_confirmadas"], 3);
    EXPECT_EQ(r.toJson()["evidencias"].back(), "Verificado · make build");

    ExecucaoDaTarefa n = *ConclusaoDeterministica::iniciar(1, false, true, u"corrija o bug"_s);
    // Here the caller supplies the final state and the open items, and both must reach the proof
    // as given. No action was recorded, so tipo stays "acao" although the request demanded a
    // change.
    ConclusaoDeterministica::registrarEncerramento(
        n, 11, u"cancelada"_s, {}, {u"A tarefa foi interrompida antes da conclusão."_s}, true);
    EXPECT_EQ(n.toJson()["comprovante"]["estado"], "cancelada");
    EXPECT_EQ(n.toJson()["comprovante"]["tipo"], "acao");
    EXPECT_EQ(n.toJson()["comprovante"]["pendencias"][0], "A tarefa foi interrompida antes da conclusão.");
    EXPECT_EQ(n.toJson()["atualizada_em"], 11);
}
