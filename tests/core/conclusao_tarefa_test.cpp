/*
 * Tests the rules that judge, from the ordered list of a task's tool outcomes, whether its work
 * can count as concluded. Small predicates come first: which commands and finished runs verify
 * something, and which edits need a verification. The audit built on them sorts what it finds into
 * pendencias, which stand in the way of concluding, and avisos, which do not. Order within the
 * list matters, since a later outcome can repair a failure or leave an edit unverified. The last
 * test goes through the entry points that turn replies, actions and a stored execution record into
 * such a list.
 */
#include "core/conclusao_tarefa.h"
#include "core/models_partes.h"
#include "llm/transport_tipos.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using D = DesfechoDeFerramenta;

namespace {
// Only a warning, while the two texts below are pending items. The tests compare them whole, so a
// change of wording in the audit has to be repeated here.
const QString kSemTeste =
    u"As alterações foram entregues sem teste, análise ou build executado depois da última edição."_s;
const QString kSemEdicao =
    u"O pedido exige alteração no projeto, mas nenhuma edição foi confirmada. Comandos de "
    u"descoberta não contam como implementação."_s;
const QString kSemAcao = u"Nenhuma ação material solicitada foi concluída."_s;

// Fills the outcome by position: tool, success, detail, output.
D ok(const QString& f, const QString& d, const QString& s = {}) {
    return {f, true, d, s};
}
D falhou(const QString& f, const QString& d) {
    return {f, false, d, {}};
}
} // namespace

TEST(ConclusaoDeterministica, VerificationCommands) {
    struct Caso {
        QString comando;
        bool verifica;
    };
    // Case is ignored and a known word must stand alone: "make|check" passes because the pipe
    // separates the words, while "rebuild-all", "tests/" and "testing" merely contain one. A
    // suffix matters too, as "build:prod" is not taken for "build".
    const Caso casos[] = {
        {u"npm run build"_s, true},   {u"cargo test"_s, true},
        {u"go test ./..."_s, true},   {u"cd app && pytest -q"_s, true},
        {u"FLUTTER ANALYZE"_s, true}, {u"dart format --set-exit-if-changed ."_s, true},
        {u"make|check"_s, true},      {u"rebuild-all"_s, false},
        {u"ls tests/"_s, false},      {u"npm run build:prod"_s, false},
        {u"echo testing"_s, false},   {u""_s, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ConclusaoDeterministica::_verificacao(c.comando, u"rodar_comando"_s, true, {}), c.verifica)
            << c.comando.toStdString();
    // A failed run verifies nothing, whatever the command says.
    EXPECT_FALSE(ConclusaoDeterministica::_verificacao(u"npm test"_s, u"rodar_comando"_s, false, {}));
    // This tool verifies by itself, so an empty command is enough.
    EXPECT_TRUE(ConclusaoDeterministica::_verificacao({}, u"validar_projeto"_s, true, {}));
    // The same text sent to the background does not count, since the tool is judged along with the
    // command.
    EXPECT_FALSE(ConclusaoDeterministica::_verificacao(u"npm test"_s, u"rodar_em_segundo_plano"_s, true, {}));
}

TEST(ConclusaoDeterministica, TaskViewVerifiesOnlyAFinishedRunThatExitedZero) {
    struct Caso {
        QString saida;
        bool verifica;
    };
    // Key and value match in any case, with or without a space after the colon. A finished run
    // that gives no exit code still counts, but a given code must be exactly zero: 10 contains a 0
    // and fails.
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
        EXPECT_EQ(ConclusaoDeterministica::_verificacao({}, u"ver_tarefas"_s, true, c.saida), c.verifica)
            << c.saida.toStdString();
}

TEST(ConclusaoDeterministica, ChangesThatNeedAVerification) {
    using ConclusaoDeterministica::_alteracaoExigeVerificacao;
    EXPECT_TRUE(_alteracaoExigeVerificacao(u"editar_arquivo"_s, u"lib/main.c"_s));
    // A blank path does not show that the change was harmless, so it is treated like code.
    EXPECT_TRUE(_alteracaoExigeVerificacao(u"aplicar_patch"_s, u"  "_s));
    // Documentation and the .lumora folder are exempt, whatever the case of the extension, the
    // kind of slash or the depth of the folder.
    EXPECT_FALSE(_alteracaoExigeVerificacao(u"editar_arquivo"_s, u"README.MD"_s));
    EXPECT_FALSE(_alteracaoExigeVerificacao(u"escrever_arquivo"_s, u"docs\\notas.txt"_s));
    EXPECT_FALSE(_alteracaoExigeVerificacao(u"escrever_arquivo"_s, u"a\\.lumora\\x.json"_s));
    EXPECT_FALSE(_alteracaoExigeVerificacao(u"escrever_arquivo"_s, u".lumora/plano.json"_s));
    // The path alone decides nothing: a command is not an edit, even when its detail looks like a
    // source file.
    EXPECT_FALSE(_alteracaoExigeVerificacao(u"rodar_comando"_s, u"lib/main.c"_s));
    EXPECT_TRUE(ConclusaoDeterministica::_material(u"mcp__jira__criar"_s));
    EXPECT_FALSE(ConclusaoDeterministica::_material(u"ler_arquivo"_s));
}

TEST(ConclusaoDeterministica, WarnsOfAChangeWithoutALaterVerification) {
    struct Caso {
        const char* nome;
        QList<D> desfechos;
        bool avisa;
    };
    // The position of the verification decides: a test before the edit does not cover it. The
    // background run is a case of its own, as it silences the warning although _verificacao does
    // not accept it.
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
        // With both requirements off, an unverified edit can only warn, so pendencias has to stay
        // empty in every case.
        const auto a = ConclusaoDeterministica::_auditar(c.desfechos, false, false);
        EXPECT_EQ(a.avisos.contains(kSemTeste), c.avisa) << c.nome;
        EXPECT_TRUE(a.pendencias.isEmpty()) << c.nome;
    }
}

TEST(ConclusaoDeterministica, RepairedAndUnrepairedFailures) {
    struct Caso {
        const char* nome;
        QList<D> desfechos;
        QStringList falhas;
    };
    const QString falhaEdicao = u"A falha em editar_arquivo (lib/a.c) não foi recuperada."_s;
    const QString falhaTeste = u"A falha em rodar_comando (npm test) não foi recuperada."_s;
    // What repairs a failure depends on the tool. A failed edit is cleared by a retry on the same
    // path, or by a reading followed by a passing test, but not by the reading alone. A failed
    // test needs a verification, not necessarily the same one. A failed diagnosis is cleared even
    // by a verification that came before it. Equal failures are reported once.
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
        const auto a = ConclusaoDeterministica::_auditar(c.desfechos, false, false);
        EXPECT_EQ(a.falhas, c.falhas) << c.nome;
        // Each unrepaired failure is also a pending item, with the same text and in the same
        // order.
        EXPECT_EQ(a.pendencias, c.falhas) << c.nome;
    }
}

TEST(ConclusaoDeterministica, FailedQueriesOnlyWarn) {
    const QString longo = QString(200, u'x');
    const auto a = ConclusaoDeterministica::_auditar(
        {falhou(u"buscar_arquivos"_s, longo), falhou(u"pesquisar_web"_s, {}),
         falhou(u"rodar_comando"_s, u"git log -5"_s), falhou(u"pesquisar_web"_s, {})},
        false, false);
    EXPECT_TRUE(a.pendencias.isEmpty());
    EXPECT_TRUE(a.falhas.isEmpty());
    // Four failures give three warnings, because the repeated web search is merged. The 200
    // characters are cut to 117 plus the ellipsis, and an empty detail is replaced by the tool's
    // name. The git log ran as a command but only reads, so it counts as a query.
    EXPECT_EQ(a.avisos, (QStringList{u"A consulta \""_s + QString(117, u'x') +
                                         u"…\" falhou; isso não impede a conclusão."_s,
                                     u"Uma consulta (pesquisar_web) falhou; isso não impede a conclusão."_s,
                                     u"A consulta \"git log -5\" falhou; isso não impede a conclusão."_s}));
    // A command that writes is no query.
    const auto b = ConclusaoDeterministica::_auditar({falhou(u"rodar_comando"_s, u"ls > x"_s)}, false, false);
    // The redirection makes the difference: plain ls reads, but "ls > x" creates a file.
    EXPECT_EQ(b.pendencias, QStringList{u"A falha em rodar_comando (ls > x) não foi recuperada."_s});
}

TEST(ConclusaoDeterministica, RequirementsOfActionAndChange) {
    const QList<D> leituras = {ok(u"ler_arquivo"_s, u"a"_s), ok(u"buscar_arquivos"_s, u"b"_s)};
    auto a = ConclusaoDeterministica::_auditar(leituras, true, true);
    // Both readings succeeded, yet neither is a material action, so each requirement adds its own
    // item, the action first.
    EXPECT_EQ(a.pendencias, (QStringList{kSemAcao, kSemEdicao}));
    EXPECT_FALSE(a.houveAcaoMaterial);

    // Work handed to the background meets both requirements at once, although no edit is confirmed
    // yet.
    a = ConclusaoDeterministica::_auditar({ok(u"delegar_em_segundo_plano"_s, u"corrigir"_s)}, true, true);
    EXPECT_TRUE(a.pendencias.isEmpty());
    EXPECT_TRUE(a.houveSegundoPlano);
    EXPECT_TRUE(a.houveAcaoMaterial);

    a = ConclusaoDeterministica::_auditar({ok(u"editar_arquivo"_s, u"a.c"_s),
                                           ok(u"editar_arquivo"_s, u" a.c "_s),
                                           ok(u"aplicar_patch"_s, u""_s)},
                                          true, true);
    EXPECT_TRUE(a.pendencias.isEmpty());
    // Paths are trimmed before they are compared, so "a.c" and " a.c " are one change. The patch
    // without a detail is listed under its tool's name.
    EXPECT_EQ(a.alteracoes, (QStringList{u"a.c"_s, u"aplicar_patch"_s}));
    EXPECT_TRUE(a.houveAlteracao);
}

TEST(ConclusaoDeterministica, EntryPointsReadTheirRecords) {
    RespostaFerramenta r;
    r.nome = u"rodar_comando"_s;
    r.ok = true;
    r.detalhe = u"cargo test"_s;
    // The test run alone satisfies the required action.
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
    auto e = ConclusaoDeterministica::auditarExecucao(*execucao, {falha});
    // Nothing is pending although the failed action was passed in and both requirements are on:
    // the finished journal edit meets them, and the command that only started adds no failure.
    EXPECT_TRUE(e.pendencias.isEmpty());
    EXPECT_EQ(e.avisos, QStringList{kSemTeste});

    execucao = ExecucaoDaTarefa::fromJson(uR"({"exige_acao":true,"diario":[]})"_s);
    // With an empty journal the audit falls back on the actions passed in.
    e = ConclusaoDeterministica::auditarExecucao(*execucao, {falha});
    // The failure comes before the missing action. The record does not ask for a change, so
    // kSemEdicao is absent.
    EXPECT_EQ(e.pendencias,
              (QStringList{u"A falha em editar_arquivo (x.c) não foi recuperada."_s, kSemAcao}));
}
