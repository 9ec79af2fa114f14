/*
 * Exercises the coordinator of agent teams, whose fronts may wait for one another, run as worker
 * tasks and are saved in one JSON catalogue. The usual path is to add a plan, start the ready
 * fronts, report a task's end by its id, wait for the background starts, and then read the fronts
 * or reload the file. One host serves all the coordinators and passes each front to the current
 * case's Executor, which numbers the accepted tasks tarefa-1, tarefa-2 and so on. SetUp must point
 * the host at that executor and delete the catalogue before a case begins, since both outlive the
 * cases.
 */
#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "equipe/coordenador_equipes.h"
#include "plataforma/pastas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The constructor takes the dependencies first. Here they come last and may be left out, which
// makes a front that can start at once.
FrenteAgente frente(const QString& id, QStringList ownership, QStringList dependencias = {}) {
    return FrenteAgente(dependencias, id, 500, ownership, u"perfil"_qs, u"Frente "_qs + id);
}

// Fronts a, then b and c that both wait for a.
PlanoEquipeAgentes emLeque(const QString& id = u"t1"_qs, const QString& conversa = u"c1"_qs) {
    // Only a has no dependency, so the first start yields exactly one task. The end of a then
    // releases b and c together, and three fronts lie within the allowed 2 to 4.
    return PlanoEquipeAgentes(conversa,
                              {frente(u"a"_qs, {u"src/a"_qs}), frente(u"b"_qs, {u"src/b"_qs}, {u"a"_qs}),
                               frente(u"c"_qs, {u"src/c"_qs}, {u"a"_qs})},
                              id);
}

// The stand-in team executor: records what it was asked and refuses the fronts listed.
struct Executor {
    // Filled before the refusal check, so a refused front is listed here too.
    QStringList frentes;
    QStringList instrucoes;
    QSet<QString> recusadas;
    // Grows only for accepted fronts: if c is refused after a and b, no number is used up for it.
    int proxima = 0;
};

// The plan and the front come by value because a coroutine's reference parameters could dangle
// once it has waited. The executor is only pointed at and must outlive the start.
QCoro::Task<Tarefa> iniciarTrabalhador(Executor* ex, PlanoEquipeAgentes, FrenteAgente f, QString instrucao) {
    co_await relogio::esperar(0);
    ex->frentes << f.id;
    ex->instrucoes << instrucao;
    if (ex->recusadas.contains(f.id)) throw ErroDeEstado(u"sem vaga para trabalhador"_qs);
    Tarefa t;
    t.id = u"tarefa-"_qs + QString::number(++ex->proxima);
    t.titulo = f.titulo;
    co_return t;
}

// Title and plan stay unset: the coordinator finds the front by the task id alone. An empty output
// makes it use its own summary text.
Tarefa fim(const QString& id, models::EstadoTarefa estado, const QString& saida = {}) {
    Tarefa t;
    t.id = id;
    t.estado = estado;
    t.saida = saida;
    return t;
}

// Hands each front to the case's stand-in executor.
struct AnfitriaoDeTeste final : AnfitriaoDoCoordenador {
    // Not owned. It points into the running case's fixture, so a case has to wait for its starts
    // before it ends.
    Executor* executor = nullptr;
    QCoro::Task<Tarefa> iniciarTrabalhadorDaFrente(PlanoEquipeAgentes plano, FrenteAgente frente,
                                                   QString instrucao) override {
        return iniciarTrabalhador(executor, std::move(plano), std::move(frente), std::move(instrucao));
    }
};

AnfitriaoDeTeste& anfitriaoDoPrograma() {
    static AnfitriaoDeTeste* anfitriao = new AnfitriaoDeTeste;
    return *anfitriao;
}

// A fresh coordinator on the program's host, kept until the program ends: a team's writes may
// end after its case.
CoordenadorEquipes& coordenadorNovo() {
    // The vector holds pointers, so its growth moves them but not the coordinators, and references
    // handed out earlier stay valid.
    static auto* feitos = new std::vector<std::unique_ptr<CoordenadorEquipes>>;
    feitos->push_back(std::make_unique<CoordenadorEquipes>(anfitriaoDoPrograma()));
    return *feitos->back();
}

class CoordenadorEquipesTeste : public ::testing::Test {
protected:
    // Built before SetUp deletes the catalogue. The cases that need the saved teams call carregar
    // themselves.
    CoordenadorEquipes& co = coordenadorNovo();
    Executor executor;

    void SetUp() override {
        anfitriaoDoPrograma().executor = &executor;
        QFile::remove(co.arquivoParaTeste());
    }
    // Writes to co's path, which the other coordinators read as well. A failed ASSERT here leaves
    // only this helper, not the calling case. The file is closed, and so flushed, on return,
    // before any load reads it.
    void gravarArquivo(const QByteArray& texto) {
        QDir().mkpath(QFileInfo(co.arquivoParaTeste()).path());
        QFile f(co.arquivoParaTeste());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    }
    // Turns only ErroDeEstado into text; another exception escapes and fails the case. "<sem
    // erro>" stands for success, so acceptance and refusal can be compared in the same way.
    template <typename T> QString erroDe(QCoro::Task<T> tarefa) {
        try {
            apoio::aguardar(std::move(tarefa));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return u"<sem erro>"_qs;
    }
    // Both ids must exist, as the two lookups are dereferenced without a check.
    EstadoFrenteAgente estado(const QString& equipe, const QString& frenteId) {
        return co.porId(equipe)->porId(frenteId)->estado;
    }
};

TEST_F(CoordenadorEquipesTeste, ArquivoAusenteDeixaVazioSemAvisar) {
    QSignalSpy aviso(&co, &CoordenadorEquipes::mudou);
    apoio::aguardar(co.carregar());
    EXPECT_TRUE(co.equipes().isEmpty());
    // Nothing was loaded and nothing changed, so no signal is sent. Reading an existing catalogue,
    // in contrast, signals once.
    EXPECT_EQ(aviso.count(), 0);
    EXPECT_TRUE(co.arquivoParaTeste().endsWith(u"/equipes/equipes.json"_qs));
}

TEST_F(CoordenadorEquipesTeste, GravaCatalogoERecarregaPausandoFrentesEmExecucao) {
    apoio::aguardar(co.adicionar(emLeque()));
    const auto tarefas = apoio::aguardar(co.iniciarProntas(u"t1"_qs));
    ASSERT_EQ(tarefas.size(), 1);
    EXPECT_EQ(estado(u"t1"_qs, u"a"_qs), EstadoFrenteAgente::rodando);

    QFile f(co.arquivoParaTeste());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const Json raiz = json::ler(f.readAll());
    EXPECT_EQ(raiz["schema"], "lumora.agent-teams.v1");
    ASSERT_EQ(raiz["teams"].size(), 1u);
    // The file says "rodando", and the change to pausada happens only on loading: a worker from
    // before the load can't be assumed to be still at work.
    EXPECT_EQ(raiz["teams"][0]["frentes"][0]["estado"], "rodando");
    EXPECT_EQ(raiz["teams"][0]["frentes"][0]["tarefa_id"], "tarefa-1");

    QSignalSpy aviso(&co, &CoordenadorEquipes::mudou);
    apoio::aguardar(co.carregar());
    EXPECT_EQ(aviso.count(), 1);
    ASSERT_EQ(co.equipes().size(), 1);
    EXPECT_EQ(estado(u"t1"_qs, u"a"_qs), EstadoFrenteAgente::pausada);
    // The task id survives the pause, since it is the link by which a later task report finds its
    // front.
    EXPECT_EQ(co.porId(u"t1"_qs)->porId(u"a"_qs)->tarefaId, u"tarefa-1"_qs);
}

TEST_F(CoordenadorEquipesTeste, ArquivoIlegivelFicaGuardadoEComecaVazio) {
    const Json valido = emLeque().toJson();
    Json outroContrato = valido;
    outroContrato["schema"] = "lumora.agent-team.v0";
    // Broken JSON, another catalogue version, a list as root, and "teams" as an object each make
    // the whole file unreadable. So does the last one, where one team of another contract rejects
    // the valid team beside it.
    const QList<QByteArray> arquivos = {
        "{nao e json",
        R"({"schema":"lumora.agent-teams.v2","teams":[]})",
        R"(["lumora.agent-teams.v1"])",
        R"({"schema":"lumora.agent-teams.v1","teams":{}})",
        QByteArray(R"({"schema":"lumora.agent-teams.v1","teams":[)") + json::bytes(valido) + ',' +
            json::bytes(outroContrato) + "]}",
    };
    for (const auto& texto : arquivos) {
        CoordenadorEquipes& c = coordenadorNovo();
        // The team added first makes the emptying visible. Adding also saves, so the bad text has
        // to be written afterwards or it would be overwritten.
        apoio::aguardar(c.adicionar(emLeque(u"antiga"_qs)));
        gravarArquivo(texto);
        apoio::aguardar(c.carregar());
        EXPECT_TRUE(c.equipes().isEmpty()) << texto.toStdString();
        ASSERT_FALSE(c.copiaDoIlegivel().isEmpty()) << texto.toStdString();
        QFile copia(c.copiaDoIlegivel());
        ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
        // The copy must match byte for byte, so that nothing of the user's file is lost when the
        // list starts empty.
        EXPECT_EQ(copia.readAll(), texto);
        QFile::remove(c.copiaDoIlegivel());
    }
}

TEST_F(CoordenadorEquipesTeste, PlanoInvalidoGravadoEDescartadoEOsOutrosCarregam) {
    // One front is below the minimum of two. Such a plan, like the bare 3 in the list, is dropped
    // alone: t1 and t2 load in their order and no copy is made, unlike a team with a foreign
    // schema.
    Json umaFrente = PlanoEquipeAgentes(u"c9"_qs, {frente(u"a"_qs, {u"x"_qs})}, u"so-uma"_qs).toJson();
    Json raiz = {{"schema", "lumora.agent-teams.v1"},
                 {"teams", Json::array({emLeque(u"t1"_qs).toJson(), umaFrente, 3,
                                        emLeque(u"t2"_qs, u"c2"_qs).toJson()})}};
    gravarArquivo(json::bytes(raiz));
    apoio::aguardar(co.carregar());
    ASSERT_EQ(co.equipes().size(), 2);
    EXPECT_EQ(co.equipes()[0].id, u"t1"_qs);
    EXPECT_EQ(co.equipes()[1].id, u"t2"_qs);
    EXPECT_TRUE(co.copiaDoIlegivel().isEmpty());
}

TEST_F(CoordenadorEquipesTeste, RecusasAoAdicionarEIniciar) {
    auto invalido = emLeque(u"t0"_qs);
    // Removing two of the three fronts leaves one, under the minimum.
    invalido.frentes.removeLast();
    invalido.frentes.removeLast();
    EXPECT_EQ(erroDe(co.adicionar(invalido)), u"A equipe precisa ter de 2 a 4 frentes."_qs);

    apoio::aguardar(co.adicionar(emLeque()));
    EXPECT_EQ(erroDe(co.iniciarProntas(u"nenhuma"_qs)), u"Equipe não encontrada."_qs);
    EXPECT_EQ(erroDe(co.registrarMensagem(u"nenhuma"_qs, {})), u"Equipe não encontrada."_qs);
    // The destination a is a front of the team but the sender x is not, and one stranger is enough
    // for a refusal.
    EXPECT_EQ(erroDe(co.registrarMensagem(
                  u"t1"_qs, MensagemEquipeAgentes(u"x"_qs, u"a"_qs, u"r"_qs, TipoMensagemEquipe::pergunta))),
              u"Mensagem possui remetente ou destino fora da equipe."_qs);

    // A team of the same conversation is refused while the first has a running front.
    apoio::aguardar(co.iniciarProntas(u"t1"_qs));
    EXPECT_EQ(erroDe(co.adicionar(emLeque(u"t2"_qs))), u"Esta conversa já possui uma equipe ativa."_qs);
    // A paused front still holds the conversation. Only after the stop, which turns a into
    // cancelada, is t2 accepted, although b and c never ran.
    apoio::aguardar(co.sincronizarTarefa(fim(u"tarefa-1"_qs, models::EstadoTarefa::pausada)));
    EXPECT_EQ(erroDe(co.adicionar(emLeque(u"t2"_qs))), u"Esta conversa já possui uma equipe ativa."_qs);
    apoio::aguardar(co.sincronizarTarefa(fim(u"tarefa-1"_qs, models::EstadoTarefa::parada)));
    EXPECT_EQ(estado(u"t1"_qs, u"a"_qs), EstadoFrenteAgente::cancelada);
    EXPECT_EQ(erroDe(co.adicionar(emLeque(u"t2"_qs))), u"<sem erro>"_qs);
    // The other conversation, c7, gets past the active-team check, so the refusal comes from the
    // repeated id, which an ended team keeps.
    EXPECT_EQ(erroDe(co.adicionar(emLeque(u"t1"_qs, u"c7"_qs))), u"Equipe já existe: t1."_qs);
}

TEST_F(CoordenadorEquipesTeste, FimDaDependenciaIniciaAsProntasEmSegundoPlano) {
    apoio::aguardar(co.adicionar(emLeque()));
    apoio::aguardar(co.iniciarProntas(u"t1"_qs));
    apoio::aguardar(
        co.registrarMensagem(u"t1"_qs, MensagemEquipeAgentes(u"a"_qs, u"coordenador"_qs, u"api pronta"_qs,
                                                             TipoMensagemEquipe::artefato)));

    apoio::aguardar(co.sincronizarTarefa(fim(u"tarefa-1"_qs, models::EstadoTarefa::terminou)));
    // Reporting the end of a only schedules the starts of b and c. Without this wait their task
    // ids might not be set yet.
    apoio::aguardar(co.aguardarPendencias());
    EXPECT_EQ(executor.frentes, (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));
    EXPECT_EQ(estado(u"t1"_qs, u"a"_qs), EstadoFrenteAgente::concluida);
    EXPECT_EQ(co.porId(u"t1"_qs)->porId(u"a"_qs)->resumo, u"Frente concluída."_qs);
    EXPECT_EQ(co.porId(u"t1"_qs)->porId(u"b"_qs)->tarefaId, u"tarefa-2"_qs);
    EXPECT_EQ(co.porId(u"t1"_qs)->porId(u"c"_qs)->tarefaId, u"tarefa-3"_qs);
    EXPECT_EQ(co.porId(u"t1"_qs)->mensagens.size(), 1);

    // A failed worker keeps its whole output; a task of no team changes nothing.
    const QString saida = QString(6000, u'e');
    // The 6,000 characters must come back uncut, here and after the reload below.
    apoio::aguardar(co.sincronizarTarefa(fim(u"tarefa-2"_qs, models::EstadoTarefa::falhou, saida)));
    apoio::aguardar(co.sincronizarTarefa(fim(u"alheia"_qs, models::EstadoTarefa::terminou)));
    EXPECT_EQ(estado(u"t1"_qs, u"b"_qs), EstadoFrenteAgente::falhou);
    EXPECT_EQ(co.porId(u"t1"_qs)->porId(u"b"_qs)->resumo, saida);
    apoio::aguardar(co.sincronizarTarefa(fim(u"tarefa-3"_qs, models::EstadoTarefa::terminou, u"ok"_qs)));
    // A failed front counts as ended: with a and c concluded and b failed, the team is finished.
    EXPECT_TRUE(co.porId(u"t1"_qs)->finalizado());

    // Everything above was saved.
    apoio::aguardar(co.carregar());
    EXPECT_EQ(co.porId(u"t1"_qs)->sinteseFinal(),
              u"Frente a [concluida]: Frente concluída.\nFrente b [falhou]: "_qs + saida +
                  u"\nFrente c [concluida]: ok"_qs);
}

TEST_F(CoordenadorEquipesTeste, FalhaDoExecutorNaSegundaFrenteFicaRegistrada) {
    executor.recusadas = {u"c"_qs};
    apoio::aguardar(co.adicionar(emLeque()));
    apoio::aguardar(co.iniciarProntas(u"t1"_qs));
    apoio::aguardar(co.sincronizarTarefa(fim(u"tarefa-1"_qs, models::EstadoTarefa::terminou, u"base"_qs)));
    apoio::aguardar(co.aguardarPendencias());

    // The refusal of c is kept in c's own summary and does not stop b, which was accepted and goes
    // on running. No caller awaits these background starts, so the summary is where the error
    // shows.
    EXPECT_EQ(estado(u"t1"_qs, u"b"_qs), EstadoFrenteAgente::rodando);
    EXPECT_EQ(estado(u"t1"_qs, u"c"_qs), EstadoFrenteAgente::falhou);
    EXPECT_EQ(co.porId(u"t1"_qs)->porId(u"c"_qs)->resumo,
              u"Não foi possível iniciar esta frente: sem vaga para trabalhador"_qs);
    apoio::aguardar(co.carregar());
    // Loading pauses only running fronts: the failed c stays failed, while b goes from rodando to
    // pausada.
    EXPECT_EQ(estado(u"t1"_qs, u"c"_qs), EstadoFrenteAgente::falhou);
    EXPECT_EQ(estado(u"t1"_qs, u"b"_qs), EstadoFrenteAgente::pausada);
}

TEST_F(CoordenadorEquipesTeste, InstrucaoDaFrente) {
    // The ownership "src/z, src/a" keeps the given order and is not sorted. "fantasma" names no
    // front of the plan and is left out of the dependencies instead of failing.
    PlanoEquipeAgentes p(u"c1"_qs,
                         {FrenteAgente({}, u"api"_qs, 0, {u"src/z"_qs, u"src/a"_qs}, {}, u"API"_qs,
                                       EstadoFrenteAgente::concluida, u"rotas prontas"_qs),
                          FrenteAgente({u"api"_qs, u"fantasma"_qs}, u"ui"_qs, 0, {u"ui"_qs}, {}, u"Tela"_qs)},
                         u"t1"_qs);
    // Both instructions share this text, and the comparison is exact, so its line breaks count
    // too.
    const QString corpo = u"Não altere escopo de outra frente. Faça checkpoint, teste e relate um resumo\n"
                          u"curto para o coordenador.\n"
                          u"Use ver_equipe_de_agentes para consultar handoffs já registrados e\n"
                          u"enviar_mensagem_equipe quando outra frente ou o coordenador precisar receber\n"
                          u"progresso, decisão ou localização de artefato."_qs;
    // Without dependencies the instruction ends with the shared text, with no empty heading after
    // it.
    EXPECT_EQ(CoordenadorEquipes::instrucaoParaTeste(p, p.frentes[0]),
              u"Você é a frente \"API\" de uma equipe Lumora.\n"
              u"Trabalhe somente no ownership reservado: src/z, src/a.\n"_qs +
                  corpo);
    EXPECT_EQ(CoordenadorEquipes::instrucaoParaTeste(p, p.frentes[1]),
              u"Você é a frente \"Tela\" de uma equipe Lumora.\n"
              u"Trabalhe somente no ownership reservado: ui.\n"_qs +
                  corpo + u"\nDependências concluídas:\n- API: rotas prontas"_qs);
}

} // namespace
