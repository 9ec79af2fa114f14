/*
 * Pins the stored record of a task's execution: how it is parsed, which defaults it takes, when
 * its proof of completion counts, and the exact JSON it writes back. Parsing is strict about the
 * kind of a field's value but lenient about single journal entries, and a valid proof overrides
 * the stage stored beside it. Copies share one record until one of them changes. The last test
 * covers a diagnostic summary that reduces a record to known words and bounded counts.
 */
#include "core/registros/execucao_tarefa.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace execucao_teste {

// A text that does not parse is reported as a failure, and a default record is returned so that
// the calling test can go on without dereferencing an empty optional.
ExecucaoDaTarefa lerExecucao(const QString& texto) {
    auto e = ExecucaoDaTarefa::fromJson(texto);
    EXPECT_TRUE(e) << texto.toStdString();
    return e.value_or(ExecucaoDaTarefa());
}

// Keys come out in the order the object iterates them, which is what the tests of the stored
// layout compare.
QStringList chavesDoObjeto(const Json& o) {
    QStringList l;
    for (auto it = o.begin(); it != o.end(); ++it)
        l << QString::fromStdString(it.key());
    return l;
}

// The smallest proof that is both valid and verified; the test of the final record also splices it
// into a larger JSON text, so it has to remain a complete object.
const char* kProvaValidaDaExecucao =
    R"({"estado":"concluida","tipo":"acao","persistencia_confirmada":true,"acoes_confirmadas":1})";

} // namespace execucao_teste

using namespace execucao_teste;

TEST(ExecucaoDaTarefa, WhatIsNoRecordOrHoldsAValueOfTheWrongKindReadsAsNone) {
    // One value of the wrong kind rejects the whole record, even deep inside it: falhas given as
    // text within the proof is enough. Numbers are not read from text either, so "2" for
    // tentativas_retomada fails.
    const std::optional<QString> nenhum[] = {
        std::nullopt,
        u""_s,
        u"  \n "_s,
        u"{"_s,
        u"[]"_s,
        u"\"analisando\""_s,
        u"12"_s,
        uR"({"tentativas_retomada":"2"})"_s,
        uR"({"atualizada_em":true})"_s,
        uR"({"criterios":"a"})"_s,
        uR"({"diario":{}})"_s,
        uR"({"trocas_de_motor":3})"_s,
        uR"({"origem_retomada_id":7})"_s,
        uR"({"comprovante":{"estado":"concluida","falhas":"x"}})"_s,
    };
    for (const auto& t : nenhum)
        EXPECT_FALSE(ExecucaoDaTarefa::fromJson(t)) << t.value_or(u"<none>"_s).toStdString();
}

TEST(ExecucaoDaTarefa, FieldsReadWithTheirDefaultsAndListsLoseTheirBlankElements) {
    // An empty object is a record, unlike empty text, and it describes a task still under way that
    // requires an action.
    const ExecucaoDaTarefa vazio = lerExecucao(u"{}"_s);
    EXPECT_EQ(vazio.etapa(), u"analisando"_s);
    EXPECT_TRUE(vazio.exigeAcao());
    EXPECT_FALSE(vazio.exigeAlteracao());
    EXPECT_FALSE(vazio.retomadaDisponivel());
    EXPECT_EQ(vazio.tentativasRetomada(), 0);
    EXPECT_FALSE(vazio.origemRetomadaId());
    EXPECT_TRUE(vazio.emAndamento());

    // An explicit null reads like a missing key, so the default of true holds; only false turns
    // the requirement off here.
    EXPECT_TRUE(lerExecucao(uR"({"exige_acao":null})"_s).exigeAcao());
    EXPECT_FALSE(lerExecucao(uR"({"exige_acao":false})"_s).exigeAcao());
    EXPECT_FALSE(lerExecucao(uR"({"exige_alteracao":"true"})"_s).exigeAlteracao()) << "only the JSON true";
    // Blank elements go and the number 3 becomes text, so three elements leave two.
    EXPECT_EQ(lerExecucao(uR"({"criterios":["a","  ",3]})"_s).criterios(), (QStringList{u"a"_s, u"3"_s}));
    EXPECT_EQ(lerExecucao(uR"({"pendencias":[" x "]})"_s).pendencias(), QStringList{u" x "_s}) << "kept untrimmed";
    // The fraction is cut, not rounded: 2.9 gives 2.
    EXPECT_EQ(lerExecucao(uR"({"tentativas_retomada":2.9})"_s).tentativasRetomada(), 2);
    EXPECT_EQ(lerExecucao(uR"({"pedido":12})"_s).pedido(), u"12"_s);
    EXPECT_FALSE(lerExecucao(uR"({"etapa":"recuperando"})"_s).terminou());
    EXPECT_FALSE(lerExecucao(uR"({"etapa":"bloqueada"})"_s).emAndamento());
}

TEST(ExecucaoDaTarefa, AValidProofMakesTheRecordFinal) {
    // The stored stage says blocked and offers a resumption, and the proof contradicts both.
    // Reading settles this in favour of the proof, so the stage becomes concluida and the offer
    // and its safe point disappear from the stored form as well, not just from the getters.
    const ExecucaoDaTarefa e = lerExecucao(QString::fromUtf8(R"({"etapa":"bloqueada","retomada_disponivel":true,)"
                                                     R"("ponto_seguro":"aqui","comprovante":)") +
                                   QString::fromUtf8(kProvaValidaDaExecucao) + u"}"_s);
    EXPECT_EQ(e.etapa(), u"concluida"_s);
    EXPECT_EQ(e.etapaEfetiva(), u"concluida"_s);
    EXPECT_TRUE(e.terminou());
    EXPECT_FALSE(e.podeRetomar());
    EXPECT_EQ(e.pontoSeguro(), QString());
    // toJson gives access to the object held by the record, so j must not be used beyond the life
    // of e.
    const Json& j = e.toJson();
    EXPECT_EQ(j["etapa"], "concluida");
    EXPECT_FALSE(j.contains("retomada_disponivel"));
    EXPECT_FALSE(j.contains("ponto_seguro"));
    // Written back and read again it is the same.
    EXPECT_EQ(json::texto(lerExecucao(json::texto(j)).toJson()), json::texto(j));
}

TEST(ExecucaoDaTarefa, AProofIsValidAndVerifiedOnlyWithWhatItsKindNeeds) {
    struct Caso {
        const char* json;
        bool valido, verificado;
    };
    // Validity needs the state concluida, the JSON value true for persistence, at least one
    // confirmed action and no failures. A code change also needs a persisted file to be valid, and
    // a verification on top of that to be verified: with a.c alone it is valid but unverified,
    // with ctest added it is both. The rows without tipo are judged as acao, the default checked
    // further down.
    const Caso casos[] = {
        {kProvaValidaDaExecucao, true, true},
        {R"({"estado":"concluida","tipo":"alteracao_codigo","persistencia_confirmada":true,"acoes_confirmadas":1})",
         false, false},
        {R"({"estado":"concluida","tipo":"alteracao_codigo","persistencia_confirmada":true,"acoes_confirmadas":1,)"
         R"("arquivos_persistidos":["a.c"]})",
         true, false},
        {R"({"estado":"concluida","tipo":"alteracao_codigo","persistencia_confirmada":true,"acoes_confirmadas":1,)"
         R"("arquivos_persistidos":["a.c"],"verificacoes":["ctest"]})",
         true, true},
        {R"({"estado":"concluida","persistencia_confirmada":true,"acoes_confirmadas":0})", false, false},
        {R"({"estado":"concluida","persistencia_confirmada":"true","acoes_confirmadas":2})", false, false},
        {R"({"estado":"concluida","persistencia_confirmada":true,"acoes_confirmadas":2,"falhas":["x"]})", false,
         false},
        {R"({"estado":"transferida","persistencia_confirmada":true,"acoes_confirmadas":2})", false, false},
    };
    for (const Caso& c : casos) {
        const auto p = ComprovanteDaTarefa::fromJson(Json::parse(c.json));
        // The check is fatal because p is dereferenced right after it.
        ASSERT_TRUE(p) << c.json;
        EXPECT_EQ(p->valido(), c.valido) << c.json;
        EXPECT_EQ(p->verificado(), c.verificado) << c.json;
    }
    EXPECT_FALSE(ComprovanteDaTarefa::fromJson(Json::array()));
    // An empty proof still exists, but it starts as blocked, so missing data cannot pass for
    // completion.
    const auto padrao = ComprovanteDaTarefa::fromJson(Json::object());
    ASSERT_TRUE(padrao);
    EXPECT_EQ(padrao->estado, u"bloqueada"_s);
    EXPECT_EQ(padrao->tipo, u"acao"_s);
    // A proof that is no object is simply absent.
    EXPECT_FALSE(lerExecucao(uR"({"comprovante":"sim"})"_s).comprovante());
}

TEST(ExecucaoDaTarefa, JournalEntriesReadWithTheirDefaultsAndABadOneIsSkipped) {
    // The list holds four elements: entry 1 with most fields missing, the bare number 7, entry 2
    // with text in ok and no tool, and the complete entry 3. Only 1 and 3 remain, and the record
    // itself survives, unlike when diario as a whole is of the wrong kind.
    const ExecucaoDaTarefa e = lerExecucao(
        uR"({"diario":[{"id":"1","ferramenta":"ler_arquivo"},7,{"id":"2","ok":"sim"},)"
        uR"({"id":"3","ferramenta":"rodar_comando","rotulo":"Rodou","estado":"concluida","ok":true,"tem_efeito":true,)"
        uR"("iniciou_em":5.5,"concluiu_em":9}]})"_s);
    const QList<RegistroDoDiario> d = e.diario();
    // Fatal, since the lines below index both entries.
    ASSERT_EQ(d.size(), 2) << "the element that is no object and the malformed one are skipped";
    EXPECT_EQ(d[0].estado, u"incerta"_s) << "an entry whose state was lost counts as uncertain";
    // With no rotulo stored, the tool's name serves as the label.
    EXPECT_EQ(d[0].rotulo, u"ler_arquivo"_s);
    EXPECT_TRUE(d[0].estadoIncerto());
    EXPECT_FALSE(d[0].ok);
    EXPECT_FALSE(d[0].concluiuEm);
    EXPECT_EQ(d[1].iniciouEm, 5);
    EXPECT_EQ(d[1].concluiuEm, 9);
    EXPECT_TRUE(d[1].temEfeito);
    EXPECT_TRUE(d[1].terminou());
    // The signature was absent from the input, yet its key is written: an entry keeps this field
    // even when it is empty.
    EXPECT_EQ(chavesDoObjeto(d[1].toJson()).join(u','),
              u"id,assinatura,ferramenta,rotulo,estado,iniciou_em,concluiu_em,tem_efeito,ok"_s);
}

TEST(ExecucaoDaTarefa, TheStoredFormFollowsTheWritersOrderAndLeavesEmptyOptionalFieldsOut) {
    // Empty lists, false flags and a zero time are still written for these base fields, while
    // optional ones such as diario or comprovante are left out.
    EXPECT_EQ(json::texto(ExecucaoDaTarefa().toJson()),
              uR"({"etapa":"analisando","pedido":"","criterios":[],"evidencias":[],"pendencias":[],)"
              uR"("exige_acao":true,"exige_alteracao":false,"exige_verificacao":false,"atualizada_em":0})"_s);
    // The keys arrive out of order, one is unknown, one is repeated and one holds empty text.
    // Writing puts them into the fixed order, with atualizada_em last, and drops the unknown key
    // and the empty assinatura_bloqueio_anterior.
    ExecucaoDaTarefa e = lerExecucao(
        uR"({"atualizada_em":3,"edicao_direta":true,"tentativas_retomada":1,"origem_retomada_id":"m1",)"
        uR"("retomada_disponivel":true,"ponto_seguro":"p","etapa":"interrompida","desconhecido":1,)"
        uR"("assinatura_bloqueio_anterior":"","mudancas_na_area":["x"],"retomada_disponivel":true})"_s);
    EXPECT_EQ(chavesDoObjeto(e.toJson()).join(u','),
              u"etapa,pedido,criterios,evidencias,pendencias,exige_acao,exige_alteracao,exige_verificacao,"
              "retomada_disponivel,ponto_seguro,origem_retomada_id,tentativas_retomada,mudancas_na_area,"
              "edicao_direta,atualizada_em"_s);
    // A change keeps the stored form: an offer withdrawn leaves the key out.
    e.definir("retomada_disponivel", false);
    EXPECT_FALSE(e.toJson().contains("retomada_disponivel"));
    // A value of the wrong kind changes nothing.
    e.definir("tentativas_retomada", "muitas");
    EXPECT_EQ(e.tentativasRetomada(), 1);
}

// A copy shares the record it was made from; whatever changes one of them (a field, the journal
// step by step or whole, the proof, the pending items) leaves the other as it was, its stored
// text included.
TEST(ExecucaoDaTarefa, CopiesShareTheRecordUntilOneOfThemChanges) {
    const ExecucaoDaTarefa original = lerExecucao(
        uR"({"etapa":"executando","pedido":"p","diario":[{"id":"1","ferramenta":"ler_arquivo","estado":"concluida",)"
        uR"("ok":true}],"atualizada_em":5})"_s);
    // Taken before any copy exists, this text is the reference for every later check that the
    // original did not move.
    const QByteArray guardado = original.textoGuardado();
    // The journal cases capture this entry by reference, so it has to outlive the list of cases.
    RegistroDoDiario novo;
    novo.id = u"2"_s;
    novo.ferramenta = u"rodar_comando"_s;
    novo.estado = u"concluida"_s;
    struct Caso {
        const char* nome;
        std::function<void(ExecucaoDaTarefa&)> mudar;
        // A fragment the changed text must contain, not the whole text. It spans neighbouring keys
        // where position matters: the added entry has to follow the closing brace of the first
        // one.
        QByteArray esperado;
    };
    const QList<Caso> casos = {
        {"a field", [](ExecucaoDaTarefa& e) { e.definir("etapa", "verificando"); },
         R"({"etapa":"verificando","pedido":"p",)"},
        {"a journal entry added", [&novo](ExecucaoDaTarefa& e) { e.acrescentarAoDiario(novo, 9); },
         R"("ok":true},{"id":"2","assinatura":"","ferramenta":"rodar_comando",)"},
        {"a journal entry replaced", [&novo](ExecucaoDaTarefa& e) { e.substituirNoDiario(0, novo, 9); },
         R"("diario":[{"id":"2",)"},
        {"the whole journal", [&novo](ExecucaoDaTarefa& e) { e.definirDiario({novo, novo}); },
         R"("diario":[{"id":"2",)"},
        {"the pending items", [](ExecucaoDaTarefa& e) { e.definirPendencias({u"falta"_s}); },
         R"("pendencias":["falta"])"},
        {"the proof", [](ExecucaoDaTarefa& e) { e.definirComprovante(ComprovanteDaTarefa()); },
         R"("comprovante":{"estado":"bloqueada")"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ExecucaoDaTarefa copia = original;
        // Equal addresses prove sharing; equal contents would also hold for a deep copy.
        EXPECT_EQ(&copia.toJson(), &original.toJson()) << "a copy holds no object of its own";
        caso.mudar(copia);
        EXPECT_TRUE(copia.textoGuardado().contains(caso.esperado)) << copia.textoGuardado().toStdString();
        // The stored text must match a fresh encoding of the object, so a change that left an
        // older text in place would fail here.
        EXPECT_EQ(copia.textoGuardado(), QByteArray::fromStdString(json::compacto(copia.toJson())));
        EXPECT_EQ(original.textoGuardado(), guardado) << "the record copied from is left as it was";
        EXPECT_EQ(original.tamanhoDoDiario(), 1);
        EXPECT_EQ(original.etapa(), u"executando"_s);
        // The one copied from changes in its turn: the changed copy keeps its own change.
        ExecucaoDaTarefa outra = original;
        const QByteArray daCopia = copia.textoGuardado();
        // This runs the sharing the other way round: outra shares with the original and changes
        // after copia did, and copia must not notice.
        outra.definir("pedido", "q");
        EXPECT_EQ(copia.textoGuardado(), daCopia);
        // A record moved from keeps its value.
        ExecucaoDaTarefa movida = original;
        // The source is read again after the move on purpose. Moving has to leave it a usable
        // record, so a move that emptied it would break the next check.
        const ExecucaoDaTarefa destino = std::move(movida);
        EXPECT_EQ(movida.textoGuardado(), guardado);
        EXPECT_EQ(destino.textoGuardado(), guardado);
    }
}

TEST(DiagnosticoDeComprovante, SaysWhatTheProofHoldsInKnownWordsAndBoundedCountsOnly) {
    const struct {
        const char* nome;
        std::optional<const char*> registro; // none: no record
        // Passed in by the caller and not taken from the record, which is why it shows up even in
        // the row that has no record.
        qint64 materiais;
        // Lists appear only as their lengths: two pending items give 2 and their words stay out.
        // Counts are held between 0 and 1000000, so 9e15 becomes 1000000 and -4 becomes 0. A
        // missing stage or state reads ausente, while one outside the known words reads
        // desconhecido; that includes recuperando, although the record itself accepts it as a
        // stage.
        const char* esperado;
    } casos[] = {
        {"no record", std::nullopt, 2,
         R"({"execucao_presente":false,"comprovante_presente":false,"etapa_execucao":"ausente",)"
         R"("estado_comprovante":"ausente","persistencia_confirmada":false,"acoes_materiais":2,)"
         R"("acoes_confirmadas":0,"pendencias_execucao":0,"pendencias_comprovante":0,"falhas_comprovante":0})"},
        {"a record without a proof", R"({"etapa":"verificando","pendencias":["rodar os testes","x"]})", 1,
         R"({"execucao_presente":true,"comprovante_presente":false,"etapa_execucao":"verificando",)"
         R"("estado_comprovante":"ausente","persistencia_confirmada":false,"acoes_materiais":1,)"
         R"("acoes_confirmadas":0,"pendencias_execucao":2,"pendencias_comprovante":0,"falhas_comprovante":0})"},
        {"a blocked proof with failures and pending items",
         R"({"etapa":"bloqueada","comprovante":{"estado":"bloqueada","persistencia_confirmada":true,)"
         R"("acoes_confirmadas":3,"falhas":["ctest falhou"],"pendencias":["a","b","c"]}})",
         0,
         R"({"execucao_presente":true,"comprovante_presente":true,"etapa_execucao":"bloqueada",)"
         R"("estado_comprovante":"bloqueada","persistencia_confirmada":true,"acoes_materiais":0,)"
         R"("acoes_confirmadas":3,"pendencias_execucao":0,"pendencias_comprovante":3,"falhas_comprovante":1})"},
        // Words outside the known sets never leave as they were written; counts stay bounded.
        {"unknown words and huge counts",
         R"({"etapa":"/home/ana/segredo","comprovante":{"estado":"sk-abc123","acoes_confirmadas":9e15}})",
         5'000'000,
         R"({"execucao_presente":true,"comprovante_presente":true,"etapa_execucao":"desconhecido",)"
         R"("estado_comprovante":"desconhecido","persistencia_confirmada":false,"acoes_materiais":1000000,)"
         R"("acoes_confirmadas":1000000,"pendencias_execucao":0,"pendencias_comprovante":0,"falhas_comprovante":0})"},
        {"negative counts",
         R"({"etapa":"recuperando","comprovante":{"estado":"transferida","acoes_confirmadas":-4}})", -1,
         R"({"execucao_presente":true,"comprovante_presente":true,"etapa_execucao":"desconhecido",)"
         R"("estado_comprovante":"transferida","persistencia_confirmada":false,"acoes_materiais":0,)"
         R"("acoes_confirmadas":0,"pendencias_execucao":0,"pendencias_comprovante":0,"falhas_comprovante":0})"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // It stays empty for the row without a record, and a null pointer then stands for that
        // absence in the call below.
        std::optional<ExecucaoDaTarefa> e;
        if (c.registro) e = lerExecucao(QString::fromUtf8(*c.registro));
        // The pointer refers to the local record, which lives until the end of this pass, and the
        // map is built before then.
        const Json mapa =
            DiagnosticoDeComprovante::daExecucao(e ? &*e : nullptr, c.materiais).diagnosticoComprovante();
        // The order of the keys is part of the map.
        EXPECT_EQ(json::compacto(mapa), std::string(c.esperado));
    }
}
