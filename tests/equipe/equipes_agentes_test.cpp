/*
 * Checks a team plan of two to four work fronts: what makes it valid, how its fronts move from
 * waiting to finished, which messages it accepts and how it is written to and read from JSON.
 * Small helpers build plans in memory and turn a state error into its text, so refusals are
 * compared as strings. State tests follow the plan's order of calls: a front is started once its
 * dependencies are done, then concluded, which frees the next. Every fixture test runs on a manual
 * clock, so timestamps are exact.
 */
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "equipe/equipes_agentes.h"

#include <gtest/gtest.h>

namespace {

// Reorders the arguments so a test can give just an id and its ownership; the constructor wants
// dependencies first. The profile is always empty, and the default budget of 0 counts as valid.
FrenteAgente frente(const QString& id, QStringList ownership, QStringList dependencias = {},
                    const QString& titulo = u"Título"_qs, qint64 orcamento = 0) {
    return FrenteAgente(dependencias, id, orcamento, ownership, {}, titulo);
}

PlanoEquipeAgentes plano(QList<FrenteAgente> frentes, const QString& id = u"t1"_qs,
                         const QString& conversa = u"c1"_qs) {
    return PlanoEquipeAgentes(conversa, frentes, id);
}

// Returns the message of an ErroDeEstado, or a marker text when the action went through, so one
// comparison covers both outcomes. Any other exception type escapes and fails the test.
QString erroDeEstado(const std::function<void()>& acao) {
    try {
        acao();
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    }
    return u"<sem erro>"_qs;
}

class EquipesAgentesTeste : public ::testing::Test {
protected:
    // The fixed start makes later stamps predictable: after avancar(10) the time is 1'000'010.
    void SetUp() override { relogio::RelogioManual::instalar(1'000'000); }
    void TearDown() override { relogio::RelogioManual::desinstalar(); }
};

TEST_F(EquipesAgentesTeste, ValidacaoListaCadaProblemaNaOrdem) {
    // These two have separate ownership and no dependencies, so they form a valid pair and a case
    // built on them shows only the problem it adds.
    const FrenteAgente a = frente(u"a"_qs, {u"a/"_qs});
    const FrenteAgente b = frente(u"b"_qs, {u"b/"_qs});
    struct Caso {
        const char* nome;
        PlanoEquipeAgentes plano;
        QStringList problemas;
    };
    // Expected lists are exact, in order. Problems follow the fronts, and within one front go
    // title, budget, ownership; a repeated id is reported at its second appearance. A front
    // depending on itself gives two problems, as it is also a cycle, while an absent dependency
    // gives only its own. Ownership conflicts matter only between fronts that could run together:
    // b after m after a may share src with a. The conflict text quotes the paths trimmed but
    // otherwise as given, so .\src\a keeps its backslashes.
    const QList<Caso> casos = {
        {"valido", plano({a, b}), {}},
        {"uma frente", plano({a}), {u"A equipe precisa ter de 2 a 4 frentes."_qs}},
        {"cinco frentes",
         plano({a, b, frente(u"c"_qs, {u"c"_qs}), frente(u"d"_qs, {u"d"_qs}), frente(u"e"_qs, {u"e"_qs})}),
         {u"A equipe precisa ter de 2 a 4 frentes."_qs}},
        {"sem identidade", plano({a, b}, u"  "_qs), {u"Equipe sem identidade ou conversa."_qs}},
        {"sem conversa", plano({a, b}, u"t"_qs, {}), {u"Equipe sem identidade ou conversa."_qs}},
        {"campos da frente",
         plano(
             {frente(u"A"_qs, {u"x"_qs}), frente(u"b"_qs, {}, {}, u"  "_qs, -1), frente(u"b"_qs, {u"y"_qs})}),
         {u"ID de frente inválido: A."_qs, u"Frente sem título: b."_qs, u"Orçamento inválido: b."_qs,
          u"Ownership ausente: b."_qs, u"Frente duplicada: b."_qs}},
        {"depende dela mesma",
         plano({frente(u"x"_qs, {u"x"_qs}, {u"x"_qs}), b}),
         {u"Frente depende dela mesma: x."_qs, u"O plano possui dependência circular."_qs}},
        {"dependencia ausente",
         plano({frente(u"a"_qs, {u"a"_qs}, {u"z"_qs}), b}),
         {u"Dependência ausente: a -> z."_qs}},
        {"ciclo",
         plano({frente(u"a"_qs, {u"a"_qs}, {u"b"_qs}), frente(u"b"_qs, {u"b"_qs}, {u"a"_qs})}),
         {u"O plano possui dependência circular."_qs}},
        {"ownership paralelo",
         plano({frente(u"a"_qs, {u" src/ "_qs}), frente(u"b"_qs, {u".\\src\\a"_qs, u"docs"_qs})}),
         {u"Ownership paralelo em conflito: a e b (src/ ↔ .\\src\\a)."_qs}},
        {"ownership em sequencia",
         plano({frente(u"a"_qs, {u"src/"_qs}), frente(u"b"_qs, {u".\\src\\a"_qs}, {u"a"_qs})}),
         {}},
        {"dependencia transitiva",
         plano({frente(u"a"_qs, {u"src"_qs}), frente(u"m"_qs, {u"m"_qs}, {u"a"_qs}),
                frente(u"b"_qs, {u"src/x"_qs}, {u"m"_qs})}),
         {}},
        {"letras diferentes", plano({frente(u"a"_qs, {u"Src"_qs}), frente(u"b"_qs, {u"src"_qs})}), {}},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(caso.plano.validar().problemas, caso.problemas) << caso.nome;
}

TEST_F(EquipesAgentesTeste, FormaDoIdDaFrente) {
    // The longest id accepted; one more letter, 81 in all, is refused.
    const QString oitenta(80, u'a');
    struct Caso {
        QString id;
        bool valido;
    };
    const QList<Caso> casos = {
        {u"a"_qs, true},
        {u"9"_qs, true},
        {u"a1.b_c-d"_qs, true},
        {oitenta, true},
        {oitenta + u'a', false},
        {u"Ab"_qs, false},
        {u"-a"_qs, false},
        {u".a"_qs, false},
        {u"_a"_qs, false},
        {u"a b"_qs, false},
        {{}, false},
        {u"á"_qs, false},
    };
    for (const auto& caso : casos) {
        // The second front brings the plan to the minimum of two, with an ownership of its own, so
        // only the id under test can make it invalid.
        const auto p = plano({frente(caso.id, {u"x"_qs}), frente(u"outra"_qs, {u"y"_qs})});
        EXPECT_EQ(p.validar().valido(), caso.valido) << caso.id.toStdString();
    }
}

TEST_F(EquipesAgentesTeste, SobreposicaoDeEscopos) {
    struct Caso {
        QString a, b;
        bool sobrepoe;
    };
    // Paths are compared by whole segments after cleaning: a leading ./ and doubled slashes vanish
    // and backslashes separate too, so src holds src/a but not srcx. Case counts. A scope with
    // nothing left after cleaning, such as / or blanks, overlaps nothing, not even itself.
    const QList<Caso> casos = {
        {u"src"_qs, u"src"_qs, true},
        {u"src/"_qs, u"./src/a"_qs, true},
        {u"src//a"_qs, u"src\\a\\b.txt"_qs, true},
        {u"src"_qs, u"srcx"_qs, false},
        {u"src"_qs, u"Src"_qs, false},
        {u"/"_qs, u"/"_qs, false},
        {u"  "_qs, u"src"_qs, false},
        {u"a/b"_qs, u"a/c"_qs, false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(equipes_agentes::escoposSobrepostosParaTeste(c.a, c.b), c.sobrepoe) << c.a.toStdString();
        // Asked both ways round, since either scope may be the one that contains the other.
        EXPECT_EQ(equipes_agentes::escoposSobrepostosParaTeste(c.b, c.a), c.sobrepoe) << c.b.toStdString();
    }
}

TEST_F(EquipesAgentesTeste, FrentesAndamConformeDependencias) {
    auto p = plano({frente(u"a"_qs, {u"a"_qs}), frente(u"b"_qs, {u"b"_qs}, {u"a"_qs}),
                    frente(u"c"_qs, {u"c"_qs}, {u"a"_qs, u"b"_qs})});
    auto ids = [](const QList<FrenteAgente>& fs) {
        QStringList s;
        for (const auto& f : fs)
            s << f.id;
        return s;
    };
    // Readiness is worked out from the dependencies: a is listed here although its stored state is
    // still pendente, as checked below.
    EXPECT_EQ(ids(p.prontas()), QStringList{u"a"_qs});
    EXPECT_EQ(erroDeEstado([&] { p.iniciar(u"b"_qs, u"t"_qs); }),
              u"Dependências ainda não concluídas: b."_qs);
    EXPECT_EQ(erroDeEstado([&] { p.iniciar(u"z"_qs, u"t"_qs); }), u"Frente não encontrada: z."_qs);
    EXPECT_EQ(erroDeEstado([&] { p.concluir(u"a"_qs, u"x"_qs); }), u"Frente não está em execução: a."_qs);
    // The refused conclusion left the front as it was.
    EXPECT_EQ(p.porId(u"a"_qs)->estado, EstadoFrenteAgente::pendente);

    relogio::RelogioManual::atual()->avancar(10);
    p.iniciar(u"a"_qs, u"tarefa-1"_qs);
    EXPECT_EQ(p.porId(u"a"_qs)->estado, EstadoFrenteAgente::rodando);
    EXPECT_EQ(p.porId(u"a"_qs)->tarefaId, u"tarefa-1"_qs);
    EXPECT_EQ(p.atualizadoEmMs, 1'000'010);
    // a is running, so it is no longer offered, and b and c still wait for it.
    EXPECT_TRUE(p.prontas().isEmpty());

    // 5000 characters are stored as the first 4000 plus an ellipsis, 4001 in all.
    p.concluir(u"a"_qs, QString(5000, u'x'));
    EXPECT_EQ(p.porId(u"a"_qs)->resumo, QString(4000, u'x') + u"…"_qs);
    // Concluding a promotes b, whose only dependency it was; c also needs b and stays pendente.
    EXPECT_EQ(p.porId(u"b"_qs)->estado, EstadoFrenteAgente::pronta);
    EXPECT_EQ(p.porId(u"c"_qs)->estado, EstadoFrenteAgente::pendente);
    EXPECT_EQ(ids(p.prontas()), QStringList{u"b"_qs});
    EXPECT_FALSE(p.finalizado());
    EXPECT_TRUE(p.sinteseFinal().isEmpty());

    p.iniciar(u"b"_qs, u"tarefa-2"_qs);
    // Set directly to show that concluir accepts a paused front as well as a running one.
    p._porId(u"b"_qs)->estado = EstadoFrenteAgente::pausada;
    p.concluir(u"b"_qs, u"  feito  "_qs);
    EXPECT_EQ(p.porId(u"b"_qs)->resumo, u"feito"_qs);
    p.iniciar(u"c"_qs, u"tarefa-3"_qs);
    // A failed front counts as finished, so the plan ends with two concluded and one failed. The
    // synthesis has one line per front in plan order, with a fixed text where the summary is
    // empty.
    p._porId(u"c"_qs)->estado = EstadoFrenteAgente::falhou;
    EXPECT_TRUE(p.finalizado());
    EXPECT_EQ(p.sinteseFinal(), u"Título [concluida]: "_qs + QString(4000, u'x') +
                                    u"…\nTítulo [concluida]: feito\n"
                                    u"Título [falhou]: sem resumo"_qs);
}

TEST_F(EquipesAgentesTeste, IniciarRecusaPlanoInvalidoSemMudarNada) {
    // src contains src/x and neither front depends on the other. a has no dependencies, so the
    // plan's conflict alone stops it: iniciar validates the whole plan before it changes the
    // front.
    auto p = plano({frente(u"a"_qs, {u"src"_qs}), frente(u"b"_qs, {u"src/x"_qs})});
    EXPECT_EQ(erroDeEstado([&] { p.iniciar(u"a"_qs, u"t"_qs); }),
              u"Ownership paralelo em conflito: a e b (src ↔ src/x)."_qs);
    EXPECT_EQ(p.porId(u"a"_qs)->estado, EstadoFrenteAgente::pendente);
    EXPECT_TRUE(p.porId(u"a"_qs)->tarefaId.isEmpty());
}

TEST_F(EquipesAgentesTeste, DependenciaAusenteNuncaFicaPronta) {
    // A dependency that names no front counts as not concluded. prontas still answers for this
    // invalid plan and offers the other front.
    const auto p = plano({frente(u"a"_qs, {u"a"_qs}, {u"fantasma"_qs}), frente(u"b"_qs, {u"b"_qs})});
    ASSERT_EQ(p.prontas().size(), 1);
    EXPECT_EQ(p.prontas().first().id, u"b"_qs);
}

TEST_F(EquipesAgentesTeste, FinalizadoComTodasFalhasListaSemResumo) {
    auto p = plano({frente(u"a"_qs, {u"a"_qs}, {}, u"Alfa"_qs), frente(u"b"_qs, {u"b"_qs}, {}, u"Beta"_qs)});
    for (auto& f : p.frentes)
        f.estado = EstadoFrenteAgente::falhou;
    // Written past concluir, so the blanks are still there and the synthesis has to trim them
    // itself.
    p.frentes[1].resumo = u" erro de build "_qs;
    EXPECT_TRUE(p.finalizado());
    EXPECT_EQ(p.sinteseFinal(), u"Alfa [falhou]: sem resumo\nBeta [falhou]: erro de build"_qs);
    // With no fronts there is nothing unfinished, yet an empty plan must not pass for a finished
    // one.
    EXPECT_FALSE(plano({}).finalizado());
}

TEST_F(EquipesAgentesTeste, RegistroDeMensagens) {
    auto p = plano({frente(u"a"_qs, {u"a"_qs}), frente(u"b"_qs, {u"b"_qs})});
    const QString foraDaEquipe = u"Mensagem possui remetente ou destino fora da equipe."_qs;
    struct Caso {
        QString de, para;
        bool aceita;
    };
    // coordenador is accepted as a destination but not as a sender; otherwise both ends must be
    // fronts of the plan.
    const QList<Caso> casos = {{u"a"_qs, u"coordenador"_qs, true},
                               {u"a"_qs, u"b"_qs, true},
                               {u"coordenador"_qs, u"a"_qs, false},
                               {u"a"_qs, u"z"_qs, false},
                               {u"z"_qs, u"a"_qs, false}};
    for (const auto& c : casos) {
        // Taken on each round because accepted messages stay: a refusal must leave the size alone,
        // an acceptance adds one.
        const auto antes = p.mensagens.size();
        const QString erro = erroDeEstado([&] {
            p.registrarMensagem(MensagemEquipeAgentes(c.de, c.para, u"r"_qs, TipoMensagemEquipe::progresso));
        });
        EXPECT_EQ(erro, c.aceita ? u"<sem erro>"_qs : foraDaEquipe)
            << c.de.toStdString() << c.para.toStdString();
        EXPECT_EQ(p.mensagens.size(), antes + (c.aceita ? 1 : 0));
    }

    // The cut to 2000 characters plus an ellipsis happens on construction, before any plan
    // registers the message.
    const MensagemEquipeAgentes longa(u"a"_qs, u"b"_qs, QString(3000, u'm'), TipoMensagemEquipe::decisao);
    EXPECT_EQ(longa.resumo, QString(2000, u'm') + u"…"_qs);

    // Drops the messages accepted above so the count starts from zero. The 501 that follow pass
    // the limit of 500 by one, so the oldest, "1", goes and "2" becomes the first.
    p.mensagens.clear();
    for (int i = 1; i <= 501; ++i)
        p.registrarMensagem(MensagemEquipeAgentes(u"a"_qs, u"coordenador"_qs, QString::number(i),
                                                  TipoMensagemEquipe::progresso));
    ASSERT_EQ(p.mensagens.size(), 500);
    EXPECT_EQ(p.mensagens.first().resumo, u"2"_qs);
    EXPECT_EQ(p.mensagens.last().resumo, u"501"_qs);
}

TEST_F(EquipesAgentesTeste, FormaGravadaTemChavesEmOrdemEConjuntosOrdenados) {
    // Ownership is given in reverse order on purpose: the written form must sort it, so equal sets
    // give equal text.
    FrenteAgente a({u"b"_qs}, u"a"_qs, 1200, {u"src/z"_qs, u"src/a"_qs}, u"perfil-1"_qs, u"Alfa"_qs,
                   EstadoFrenteAgente::rodando, u"meio"_qs, u"tk"_qs);
    const FrenteAgente b = frente(u"b"_qs, {u"docs"_qs});
    auto p = PlanoEquipeAgentes(
        u"c1"_qs, {a, b}, u"t1"_qs,
        {MensagemEquipeAgentes(u"a"_qs, u"b"_qs, u"oi"_qs, TipoMensagemEquipe::handoff, 7)}, 5, 6);
    // Compared as text because key order is part of the form. For b the empty profile, task and
    // summary are left out, while empty dependencies and a zero budget are still written.
    EXPECT_EQ(
        json::texto(p.toJson()),
        uR"({"schema":"lumora.agent-team.v1","id":"t1","conversa_id":"c1","frentes":[)"
        uR"({"id":"a","titulo":"Alfa","perfil_id":"perfil-1","dependencias":["b"],"ownership":["src/a","src/z"],)"
        uR"("orcamento_tokens":1200,"estado":"rodando","tarefa_id":"tk","resumo":"meio"},)"
        uR"({"id":"b","titulo":"Título","dependencias":[],"ownership":["docs"],"orcamento_tokens":0,)"
        uR"("estado":"pendente"}],"mensagens":[{"de":"a","para":"b","tipo":"handoff","resumo":"oi","quando":7}],)"
        uR"("criado_em":5,"atualizado_em":6})"_qs);

    // Front b lacks the optional keys, so the round trip also shows that reading them as absent
    // and writing again adds nothing.
    const auto lido = PlanoEquipeAgentes::fromJson(p.toJson());
    EXPECT_EQ(json::texto(lido.toJson()), json::texto(p.toJson()));
}

TEST_F(EquipesAgentesTeste, LeituraToleraValoresEstranhos) {
    const Json mapa = json::ler(uR"({"schema":"lumora.agent-team.v1","id":42,"conversa_id":null,"frentes":[7,
            {"id":"a","titulo":"A","dependencias":[" b ","b","",3],"ownership":["x"],"estado":"RODANDO",
             "orcamento_tokens":10.9}],
            "mensagens":[{"de":"a","para":"coordenador","tipo":"aviso","resumo":"  r  ","quando":12.7}]})"_qs);
    // Odd values are converted or dropped instead of failing the read: the number 42 becomes text,
    // null becomes empty and the 7 among the fronts is skipped.
    const auto p = PlanoEquipeAgentes::fromJson(mapa);
    EXPECT_EQ(p.id, u"42"_qs);
    EXPECT_TRUE(p.conversaId.isEmpty());
    ASSERT_EQ(p.frentes.size(), 1);
    // " b " and "b" become one after trimming, the empty entry goes and the number 3 turns into
    // text.
    EXPECT_EQ(p.frentes[0].dependencias, (QStringList{u"b"_qs, u"3"_qs}));
    // State names are matched with their case, so RODANDO is unknown and falls back to pendente;
    // an unknown message type likewise becomes progresso.
    EXPECT_EQ(p.frentes[0].estado, EstadoFrenteAgente::pendente);
    EXPECT_EQ(p.frentes[0].orcamentoTokens, 10);
    ASSERT_EQ(p.mensagens.size(), 1);
    EXPECT_EQ(p.mensagens[0].tipo, TipoMensagemEquipe::progresso);
    EXPECT_EQ(p.mensagens[0].resumo, u"r"_qs);
    EXPECT_EQ(p.mensagens[0].quandoMs, 12);
    // An absent creation time reads as 0, not as the clock's current time.
    EXPECT_EQ(p.criadoEmMs, 0);
}

TEST_F(EquipesAgentesTeste, LeituraRecusaContratoOuTipoErrado) {
    struct Caso {
        const char* nome;
        const char* texto;
        const char* motivo; // empty: any format error
    };
    // The schema must match exactly, and a list or number field of another type is an error: even
    // "5" in quotes is refused as a budget.
    const QList<Caso> casos = {
        {"sem schema", R"({"id":"t"})", "Contrato de equipe incompatível."},
        {"outro schema", R"({"schema":"lumora.agent-team.v2"})", "Contrato de equipe incompatível."},
        {"frentes objeto", R"({"schema":"lumora.agent-team.v1","frentes":{}})", ""},
        {"ownership texto", R"({"schema":"lumora.agent-team.v1","frentes":[{"id":"a","ownership":"x"}]})",
         ""},
        {"orcamento texto",
         R"({"schema":"lumora.agent-team.v1","frentes":[{"id":"a","orcamento_tokens":"5"}]})", ""},
        {"criado texto", R"({"schema":"lumora.agent-team.v1","criado_em":"ontem"})", ""},
    };
    for (const auto& c : casos) {
        try {
            PlanoEquipeAgentes::fromJson(json::ler(std::string_view(c.texto)));
            // Reached only if nothing was thrown; without it a text read by mistake would pass
            // unnoticed.
            ADD_FAILURE() << c.nome << ": lido sem erro";
        } catch (const json::ErroDeFormato& e) {
            if (*c.motivo) EXPECT_NE(std::string(e.what()).find(c.motivo), std::string::npos) << c.nome;
        }
    }
}

} // namespace
