// The guards of a turn's route: who may still run tools, the tracked and serialised
// tool runs, the closing that drains them within five seconds, and the plan-mode check.

#include "core/app_state/estado_apoio.h"

#include "apoio/acesso_do_processo.h"
#include "apoio/permissoes_de_teste.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/guardas_da_rota.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/app_state/turno/turno.h"
#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/checkpoints/checkpoint.h"
#include "core/isolamento/isolamento_git.h"
#include "core/permissoes/contexto_de_edicao.h"
#include "core/permissoes/permissoes.h"

#include <QDir>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// A folder standing in for safe mode's isolated area.
class AreaNaPasta : public AreaIsoladaDeTarefa {
public:
    // Hands the process access to the base class and keeps the path as given; the path is neither
    // created nor checked on disk here.
    explicit AreaNaPasta(QString caminho)
        : AreaIsoladaDeTarefa(apoio::acessoDoProcesso()), _caminho(std::move(caminho)) {}
    QString caminho() const override { return _caminho; }
    Projeto projeto() const override { return {}; }
    QString tipo() const override { return u"cofre"_s; }
    QString destino() const override { return {}; }
    QString noProjetoReal(const QString& texto) const override { return texto; }
    // Both operations finish without suspending and with an empty result, so a test that uses this
    // area touches no files through it.
    QCoro::Task<InspecaoDaAreaIsolada> inspecionar(bool, Zona) override { co_return InspecaoDaAreaIsolada{}; }
    QCoro::Task<QStringList> aplicar(Zona) override { co_return QStringList{}; }

private:
    QString _caminho;
};

// The code of a format error, or of a closing that could not drain, or the text of
// anything else; empty when nothing was thrown.
QString falhaDe(const std::function<void()>& f) {
    // The specific types come before the catch-all, so a known refusal yields a bare code such as
    // "project_mismatch" and anything else yields its full text. Tests compare the result with
    // equality, so a change in the order of these handlers shows up as a different string.
    try {
        f();
    } catch (const json::ErroDeFormato& e) {
        // With the prefix cut, "FormatException: account_changed" becomes "account_changed", the
        // form used in the case tables.
        return QString::fromUtf8(e.what()).remove(u"FormatException: "_s);
    } catch (const CheckpointRuntimeIncompleto& e) {
        // The cause holds either a code or the original exception. A code such as
        // "task_drain_timeout" is returned as it is; otherwise the next line unpacks the exception
        // and gives its text.
        if (const auto* codigo = std::get_if<QString>(&e.causa())) return *codigo;
        return depuracao::textoDoErro(std::get<std::exception_ptr>(e.causa()));
    } catch (const EdicaoEncerrada&) {
        // This exception is reduced to a fixed word chosen here, so the tests can tell a closed
        // edit session from the other refusals.
        return u"edicao_encerrada"_s;
    } catch (...) {
        return depuracao::textoDoErro(std::current_exception());
    }
    // The null string compares equal to the empty one, so a case that expects QString() reads as
    // "passed without throwing".
    return {};
}

// Just the id varies, which lets a test check that each caller got the answer of its own run and
// not that of a neighbour in the queue.
RespostaFerramenta resposta(const QString& id) {
    RespostaFerramenta r;
    r.id = id;
    r.nome = u"ler_arquivo"_s;
    r.ok = true;
    return r;
}

class GuardasDaRotaTeste : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        raiz = pasta.path() + u"/projeto"_s;
        // The folder has to exist on disk: the parallel-area test takes its canonical path, and Qt
        // returns an empty string for a path that does not exist.
        QDir().mkpath(raiz);
        projeto.nome = u"app"_s;
        projeto.caminho = raiz;
        servicos::projetos().registrar(projeto);
    }
    void TearDown() override {
        // One case denies file access through the shared permissions service; the reset keeps that
        // denial from reaching the next test.
        apoio::reiniciarPermissoes();
        TurnoDoDono::TearDown();
    }
    // A code turn on the project "app" (or a chat turn without a project).
    std::shared_ptr<Turno> turno(bool comProjeto = true) {
        Conversation c = nova(u"c"_s);
        if (comProjeto) c.projeto = projeto.nome;
        auto t = std::make_shared<Turno>(c);
        t->sessao = estado().sessoesDoTurno().sessaoDe(c.id);
        // Turns built here share the conversation id "c". Clearing the stop flag and the isolated
        // area keeps a case from starting with what an earlier one left on that conversation's
        // session. The generating flag is not reset here, so a test that sets it must clear it.
        t->sessao->cancelada = false;
        t->sessao->areaIsolada.reset();
        t->perfil = perfil(u"p1"_s);
        t->placeholder = Message(u"m1"_s, c.id, u"assistant"_s, {}, 1, 1);
        // The session and the placeholder must name the same answer, "m1", for the turn to count
        // as live; the plan-mode test breaks the match by writing "m2" into the session.
        t->sessao->mensagemId = u"m1"_s;
        // A chat turn leaves the effective project unset, so its checks run without a folder to
        // compare.
        if (comProjeto) t->projetoEfetivo = projeto;
        return t;
    }
    std::shared_ptr<GuardasDaRota> guardas(std::shared_ptr<Turno> t) {
        // The guards share ownership of the turn with the test, which can therefore change the
        // turn after the guards were built and see the next check react.
        return std::make_shared<GuardasDaRota>(estado().motor(), std::move(t));
    }
    // A run that waits at `portao` and then answers with `id`; its zone goes to `zona`.
    static GuardasDaRota::Acao esperando(std::shared_ptr<Portao> portao, const QString& id,
                                         QStringList* ordem = nullptr, Zona* zona = nullptr) {
        // The captures live in the closure and not in the coroutine, so the closure must be kept
        // until the run ends. The list and the zone are raw pointers and must outlive the run as
        // well.
        return [portao, id, ordem, zona](Zona z) -> QCoro::Task<RespostaFerramenta> {
            if (zona) *zona = z;
            // Written before the wait, so the list records when the queue let the run in, not when
            // its gate opened.
            if (ordem) *ordem << u"começou "_s + id;
            co_await portao->aguardar();
            if (ordem) *ordem << u"terminou "_s + id;
            co_return resposta(id);
        };
    }
    // Starts a task now and keeps its end (result or error) for the test.
    template <typename T> struct Andamento {
        // Set last, after the value or the error text, so a test that waits for it can read either
        // one. When the task failed, the value stays unset and must not be dereferenced.
        bool fim = false;
        std::optional<T> valor;
        QString falha;
    };
    static std::shared_ptr<Andamento<RespostaFerramenta>> soltar(QCoro::Task<RespostaFerramenta> tarefa) {
        auto a = std::make_shared<Andamento<RespostaFerramenta>>();
        // The task and the state go in as parameters because a coroutine keeps its parameters in
        // its own frame. Captures would belong to this local lambda, which is gone once the
        // function returns, while the run may still be waiting at a gate.
        auto correr = [](QCoro::Task<RespostaFerramenta> t,
                         std::shared_ptr<Andamento<RespostaFerramenta>> a) -> QCoro::Task<> {
            try {
                a->valor = co_await std::move(t);
            } catch (...) {
                // Rethrowing inside the helper turns an error that came through a task into the
                // same codes as one thrown directly, so both kinds of test compare against the
                // same words.
                a->falha = falhaDe([e = std::current_exception()] { std::rethrow_exception(e); });
            }
            a->fim = true;
        };
        assincrono::soltar(correr(std::move(tarefa), a), u"[teste] "_s);
        return a;
    }
    // The variant for tasks without a result: the value becomes true on a clean end and stays
    // unset on an error, whose text goes to the failure field.
    static std::shared_ptr<Andamento<bool>> soltar(QCoro::Task<> tarefa) {
        auto a = std::make_shared<Andamento<bool>>();
        auto correr = [](QCoro::Task<> t, std::shared_ptr<Andamento<bool>> a) -> QCoro::Task<> {
            try {
                co_await std::move(t);
                a->valor = true;
            } catch (...) {
                a->falha = falhaDe([e = std::current_exception()] { std::rethrow_exception(e); });
            }
            a->fim = true;
        };
        assincrono::soltar(correr(std::move(tarefa), a), u"[teste] "_s);
        return a;
    }
    static void avancar(qint64 ms) {
        // Moving the manual clock makes the timers due; the event loop must then turn for their
        // handlers to run, so the two steps belong together.
        relogio::RelogioManual::atual()->avancar(ms);
        girar();
    }

public:
    QString raiz;
    Projeto projeto;
};

TEST_F(GuardasDaRotaTeste, EachChangeAfterTheRouteStartedStopsItsToolsWithItsCode) {
    struct Caso {
        const char* nome;
        std::function<void(GuardasDaRotaTeste&, Turno&)> mudar;
        QString codigo;
    };
    const QList<Caso> casos = {
        {"nothing changed", [](GuardasDaRotaTeste&, Turno&) {}, QString()},
        {"the local account switched",
         [](GuardasDaRotaTeste&, Turno&) {
             ASSERT_TRUE(aguardar(servicos::store().setContaLocal(u"outra"_s)));
         },
         u"account_changed"_s},
        {"the project moved to another folder",
         [](GuardasDaRotaTeste& f, Turno&) {
             // The copy keeps the name and changes the folder: the catalogue now says ".../outra"
             // while the turn still works in ".../projeto".
             Projeto movido = f.projeto;
             movido.caminho = f.pasta.path() + u"/outra"_s;
             servicos::projetos().registrar(movido);
         },
         u"project_mismatch"_s},
        {"the project is gone", [](GuardasDaRotaTeste&, Turno&) { servicos::projetos().esquecerTudo(); },
         u"project_mismatch"_s},
        {"the turn works in another folder",
         [](GuardasDaRotaTeste& f, Turno& t) { t.projetoEfetivo->caminho = f.pasta.path() + u"/copia"_s; },
         u"project_mismatch"_s},
        {"the turn works in the session's isolated area",
         [](GuardasDaRotaTeste& f, Turno& t) {
             // Both sides get the same path, ".../area". The case before it also leaves the
             // project's folder but has no isolated area on the session, and that difference turns
             // a mismatch into a pass.
             t.projetoEfetivo->caminho = f.pasta.path() + u"/area"_s;
             t.sessao->areaIsolada = std::make_shared<AreaNaPasta>(f.pasta.path() + u"/area"_s);
         },
         QString()},
        {"the turn's project lives on another device",
         [](GuardasDaRotaTeste&, Turno& t) { t.projetoEfetivo->onde = u"rede"_s; }, QString()},
        {"the companion's fence leaves the project out",
         [](GuardasDaRotaTeste& f, Turno& t) {
             // The fence names a sibling folder, ".../x", which does not contain ".../projeto".
             // The next case fences the parent folder instead and passes.
             t.zona.cercaDaSinapse = QStringList{f.pasta.path() + u"/x"_s};
         },
         u"files_permission_denied"_s},
        {"the companion's fence holds the project",
         [](GuardasDaRotaTeste& f, Turno& t) { t.zona.cercaDaSinapse = QStringList{f.pasta.path()}; },
         QString()},
        {"file access is denied",
         [](GuardasDaRotaTeste&, Turno& t) {
             aguardar(servicos::permissoes().definir(t.zona, Capacidade::arquivos, Permissao::negar));
         },
         u"files_permission_denied"_s},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The account, the project catalogue and the permissions are shared services that the
        // cases alter, so they are put back before each round. Without this, the switch to "outra"
        // in the second case would make the later ones fail for the wrong reason.
        ASSERT_TRUE(aguardar(servicos::store().setContaLocal(u"eu"_s)));
        servicos::projetos().registrar(projeto);
        apoio::reiniciarPermissoes();
        auto t = turno();
        // The guards are built before the change is applied, so the check has to notice something
        // that happened after the route started.
        const auto g = guardas(t);
        caso.mudar(*this, *t);
        // A project on another device is out of the vault's reach: only the owner counts.
        EXPECT_EQ(falhaDe([&] { g->validarExecucaoDaFerramenta(); }), caso.codigo);
    }
}

TEST_F(GuardasDaRotaTeste, AnotherAccountsConversationAndAStoppedAnswerRunNothing) {
    Conversation alheia = nova(u"a"_s);
    alheia.conta = u"outra"_s;
    auto t = turno(false);
    // The foreign conversation is in place before the guards exist, so the refusal here does not
    // depend on a change during the route.
    t->conversa = alheia;
    EXPECT_EQ(falhaDe([&] { guardas(t)->validarExecucaoDaFerramenta(); }), u"account_changed"_s);

    auto parado = turno(false);
    const auto g = guardas(parado);
    // The same turn passes first, which leaves the stop flag as the one difference behind the
    // refusal below.
    EXPECT_EQ(falhaDe([&] { g->validarExecucaoDaFerramenta(); }), QString());
    parado->sessao->cancelada = true;
    EXPECT_EQ(falhaDe([&] { g->validarExecucaoDaFerramenta(); }), u"edicao_encerrada"_s);
    // Refused before anything is queued: the run never starts.
    bool rodou = false;
    const auto a = soltar(g->executarRastreado([&rodou](Zona) -> QCoro::Task<RespostaFerramenta> {
        rodou = true;
        co_return resposta(u"x"_s);
    }));
    ate([&] { return a->fim; });
    EXPECT_EQ(a->falha, u"edicao_encerrada"_s);
    EXPECT_FALSE(rodou);
    // A refused call must not stay in the count, because a closing would otherwise wait for a run
    // that never began.
    EXPECT_EQ(g->emAndamento(), 0);
}

TEST_F(GuardasDaRotaTeste, ToolRunsGoOneAfterAnotherInsideTheRunsScopes) {
    auto t = turno();
    const auto g = guardas(t);
    auto p1 = std::make_shared<Portao>();
    auto p2 = std::make_shared<Portao>();
    auto p3 = std::make_shared<Portao>();
    QStringList ordem;
    Zona zona;
    // The three calls are made without waiting for one another. Just the first run gets the zone
    // pointer, since the zone is checked once after the queue has emptied.
    const auto a1 = soltar(g->executarRastreado(esperando(p1, u"1"_s, &ordem, &zona)));
    const auto a2 = soltar(g->executarRastreado(esperando(p2, u"2"_s, &ordem)));
    const auto a3 = soltar(g->executarRastreado(esperando(p3, u"3"_s, &ordem)));
    girar();
    EXPECT_EQ(ordem, QStringList{u"começou 1"_s});
    // The count covers waiting runs too: one has started and two are queued, which makes 3.
    EXPECT_EQ(g->emAndamento(), 3);

    // The later runs are free to end first; they still start in call order.
    p3->completar();
    p2->completar();
    girar();
    EXPECT_EQ(ordem, QStringList{u"começou 1"_s});
    // This single gate releases the whole chain. The other two are already open, so runs 2 and 3
    // pass straight through once their turn comes.
    p1->completar();
    ate([&] { return a3->fim; });
    EXPECT_EQ(ordem, (QStringList{u"começou 1"_s, u"terminou 1"_s, u"começou 2"_s, u"terminou 2"_s,
                                  u"começou 3"_s, u"terminou 3"_s}));
    EXPECT_EQ(a1->valor->id, u"1"_s);
    EXPECT_EQ(a2->valor->id, u"2"_s);
    EXPECT_EQ(a3->valor->id, u"3"_s);
    EXPECT_EQ(g->emAndamento(), 0);

    // The run's zone: the project's permission scope, the conversation's working mark,
    // the answer's edit session and the checkpoint guard of the turn's owner.
    EXPECT_EQ(zona.donoDasPermissoes, u"eu"_s);
    EXPECT_EQ(zona.projetoDasPermissoes, projeto.identidadeNoCatalogo());
    EXPECT_EQ(zona.conversa, u"c"_s);
    ASSERT_TRUE(zona.edicao);
    // This check has to come before the account switch below; afterwards the same call on the same
    // zone gives "account_changed".
    EXPECT_EQ(falhaDe([&] { ContextoDeEdicao::conferir(zona); }), QString());
    ASSERT_TRUE(zona.guardaDoCheckpoint);
    ASSERT_TRUE(aguardar(servicos::store().setContaLocal(u"outra"_s)));
    // The zone was handed out while "eu" was the account, yet its guard looks at the account when
    // it is called. A tool that keeps its zone across a switch is therefore refused as well.
    EXPECT_EQ(falhaDe(zona.guardaDoCheckpoint), u"account_changed"_s);
    EXPECT_EQ(falhaDe([&] { ContextoDeEdicao::conferir(zona); }), u"account_changed"_s);
}

TEST_F(GuardasDaRotaTeste, AFailedRunPassesItsErrorOnAndFreesTheNext) {
    const auto g = guardas(turno());
    auto portao = std::make_shared<Portao>();
    const auto a1 = soltar(g->executarRastreado([portao](Zona) -> QCoro::Task<RespostaFerramenta> {
        co_await portao->aguardar();
        // Thrown after the gate, so the failure happens while the second run is already queued
        // behind this one.
        throw ErroDeEstado(u"disco cheio"_s);
    }));
    QStringList ordem;
    auto segunda = std::make_shared<Portao>();
    const auto a2 = soltar(g->executarRastreado(esperando(segunda, u"2"_s, &ordem)));
    girar();
    EXPECT_TRUE(ordem.isEmpty());
    portao->completar();
    // Waits for both facts: the first caller has its error, and the second run has started
    // although the one before it failed.
    ate([&] { return a1->fim && !ordem.isEmpty(); });
    EXPECT_TRUE(a1->falha.contains(u"disco cheio"_s)) << a1->falha.toStdString();
    EXPECT_EQ(ordem, QStringList{u"começou 2"_s});
    segunda->completar();
    ate([&] { return a2->fim; });
    EXPECT_EQ(a2->valor->id, u"2"_s);
}

TEST_F(GuardasDaRotaTeste, ClosingRefusesWaitingAndLateRunsAndWaitsForTheRunningOne) {
    auto t = turno();
    const auto g = guardas(t);
    auto emCurso = std::make_shared<Portao>();
    QStringList ordem;
    const auto rodando = soltar(g->executarRastreado(esperando(emCurso, u"1"_s, &ordem)));
    // Nobody else holds this gate, so it can never open. If the call ends at all, it ends by
    // refusal and not by finishing.
    const auto naFila = soltar(g->executarRastreado(esperando(std::make_shared<Portao>(), u"2"_s, &ordem)));
    girar();

    const auto fechamento = soltar(g->encerrarFerramentasRuntime());
    girar();
    EXPECT_TRUE(g->ferramentasFechadas());
    // The waiting run gives up at once; a new call is refused before it is queued.
    EXPECT_TRUE(naFila->fim);
    EXPECT_EQ(naFila->falha, u"edicao_encerrada"_s);
    const auto depois = soltar(g->executarRastreado(esperando(std::make_shared<Portao>(), u"3"_s, &ordem)));
    girar();
    EXPECT_EQ(depois->falha, u"edicao_encerrada"_s);
    EXPECT_EQ(ordem, QStringList{u"começou 1"_s});

    // The running one ends within the limit: its late result is refused, the closing is clean.
    avancar(app_state::kEsperaDoFechamentoMs - 1);
    EXPECT_FALSE(fechamento->fim);
    emCurso->completar();
    ate([&] { return fechamento->fim; });
    EXPECT_EQ(fechamento->falha, QString());
    EXPECT_TRUE(rodando->fim);
    // The action itself ran to its end, but its caller gets the refusal in place of the answer: a
    // result that arrives after the closing began does not count.
    EXPECT_EQ(rodando->falha, u"edicao_encerrada"_s);
    EXPECT_EQ(g->emAndamento(), 0);
}

TEST_F(GuardasDaRotaTeste, ARunStillGoingFiveSecondsAfterTheClosingBeganFailsItForEveryCaller) {
    const auto g = guardas(turno());
    auto preso = std::make_shared<Portao>();
    const auto rodando = soltar(g->executarRastreado(esperando(preso, u"1"_s)));
    girar();
    const auto primeiro = soltar(g->encerrarFerramentasRuntime());
    // A second closing requested while the first is pending. Both keep waiting at the limit minus
    // 1 ms and both fail at the limit, so they share one deadline.
    const auto segundo = soltar(g->encerrarFerramentasRuntime());
    avancar(app_state::kEsperaDoFechamentoMs - 1);
    EXPECT_FALSE(primeiro->fim);
    EXPECT_FALSE(segundo->fim);
    avancar(1);
    ate([&] { return primeiro->fim && segundo->fim; });
    EXPECT_EQ(primeiro->falha, u"task_drain_timeout"_s);
    EXPECT_EQ(segundo->falha, u"task_drain_timeout"_s);
    // A call after the closing ended gets the same end without waiting again.
    const auto terceiro = soltar(g->encerrarFerramentasRuntime());
    girar();
    EXPECT_TRUE(terceiro->fim);
    EXPECT_EQ(terceiro->falha, u"task_drain_timeout"_s);
    // The run is still parked at its gate when the closing fails. Opening the gate lets the
    // coroutine end inside the test, while the objects it uses still exist.
    preso->completar();
    ate([&] { return rodando->fim; });
}

TEST(EncerramentoFerramentasRuntime, RunsItsActionOnceAndAlwaysFailsAsAnIncompleteCheckpoint) {
    struct Caso {
        const char* nome;
        std::function<void()> falhar;
        QString esperado;
    };
    const QList<Caso> casos = {
        {"a clean closing", [] {}, QString()},
        {"any failure is wrapped", [] { throw ErroDeEstado(u"sem disco"_s); }, u"sem disco"_s},
        {"an incomplete checkpoint stays itself",
         [] { throw CheckpointRuntimeIncompleto(u"task_drain_timeout"_s); }, u"task_drain_timeout"_s},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        int vezes = 0;
        auto portao = std::make_shared<Portao>();
        EncerramentoFerramentasRuntime fechamento([&]() -> QCoro::Task<> {
            ++vezes;
            co_await portao->aguardar();
            // The failure comes after the gate, when both waiters are already attached, so one
            // error has to reach the two of them.
            caso.falhar();
        });
        QStringList fins;
        // Catches a single exception type on purpose of the check: an unwrapped error would add
        // nothing to the list, and the wait for two entries would fail. A clean end adds an empty
        // string, which keeps the count at 2 in every case.
        auto esperar = [&]() -> QCoro::Task<> {
            try {
                co_await fechamento.concluir();
                fins << QString();
            } catch (const CheckpointRuntimeIncompleto& e) {
                fins << (std::holds_alternative<QString>(e.causa())
                             ? std::get<QString>(e.causa())
                             : depuracao::textoDoErro(std::get<std::exception_ptr>(e.causa())));
            }
        };
        assincrono::soltar(esperar(), u"[teste] "_s);
        assincrono::soltar(esperar(), u"[teste] "_s);
        portao->completar();
        ASSERT_TRUE(apoio::girarAte([&] { return fins.size() == 2; }));
        // Two waiters and one execution: the second call joins the closing in progress instead of
        // starting another.
        EXPECT_EQ(vezes, 1);
        for (const QString& fim : fins)
            EXPECT_TRUE(caso.esperado.isEmpty() ? fim.isEmpty() : fim.contains(caso.esperado))
                << fim.toStdString();
    }
    // Without an action there is nothing to close.
    EncerramentoFerramentasRuntime vazio;
    // A default-built closing has no action to run, and waiting for it must end without an error.
    EXPECT_NO_THROW(apoio::aguardar(vazio.concluir()));
}

TEST_F(GuardasDaRotaTeste, PlanModeReadingStopsTheConversationWhenItsAnswerIsNoLongerLive) {
    auto t = turno(false);
    // The mode is set in two places, the turn's zone and the turn itself, so that the two agree
    // before the guards are built.
    t->zona = t->zona.comModoPlano(true);
    t->modoPlano = true;
    t->sessao->gerando = true;
    const auto g = guardas(t);
    EXPECT_EQ(falhaDe([&] { g->conferirLeituraDoPlano(); }), QString());
    EXPECT_FALSE(t->sessao->cancelada);

    // Another answer took the session.
    t->sessao->mensagemId = u"m2"_s;
    // This is the full text of an error and not a short code, because it reaches the helper's last
    // handler.
    EXPECT_EQ(falhaDe([&] { g->conferirLeituraDoPlano(); }), u"Bad state: A conta mudou durante o envio."_s);
    EXPECT_TRUE(t->sessao->cancelada) << "the conversation was stopped";
    // The later turn below uses the same conversation, and the builder does not clear this flag.
    t->sessao->gerando = false;

    // Outside plan mode there is nothing to check.
    auto fora = turno(false);
    // The session again names an answer other than "m1", the mismatch that stopped the
    // conversation above; with plan mode off it passes.
    fora->sessao->mensagemId = u"outra"_s;
    EXPECT_EQ(falhaDe([&] { guardas(fora)->conferirLeituraDoPlano(); }), QString());
}

} // namespace

namespace {

// A worker whose turn works in its own parallel area keeps its tools only while the task,
// its conversations, its folders and the account still match that area.
TEST_F(GuardasDaRotaTeste, AWorkerInItsParallelAreaRunsOnlyWhileTheAreaStaysBound) {
    ASSERT_TRUE(aguardar(servicos::store().setContaLocal(u"eu"_s)));
    const QString caminhoDaArea = pasta.path() + u"/area-paralela"_s;
    struct Caso {
        const char* nome;
        std::function<void(Tarefa&, Turno&)> mudar; // before the task is registered
        QString codigo;
    };
    const QList<Caso> casos = {
        {"bound", [](Tarefa&, Turno&) {}, QString()},
        {"the task works in another folder", [](Tarefa& x, Turno&) { x.pastaDeTrabalho += u"-outra"_s; },
         u"project_mismatch"_s},
        {"the task belongs to another owner", [](Tarefa& x, Turno&) { x.donoLocal = u"outro"_s; },
         u"project_mismatch"_s},
        {"the conversation is not the task's worker",
         [](Tarefa& x, Turno&) { x.conversaFilhaId = u"outra"_s; }, u"project_mismatch"_s},
        {"the area is gone", [](Tarefa& x, Turno&) { QDir(x.areaGit->caminho).removeRecursively(); },
         u"project_mismatch"_s},
        {"the named project is another repository",
         [this](Tarefa&, Turno& t) { t.projetoNomeado->caminho = pasta.path(); }, u"project_mismatch"_s},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Created again in each round, because the case "the area is gone" deletes the folder and
        // the canonical path below would then be empty.
        QDir().mkpath(caminhoDaArea);
        auto t = turno();
        t->conversa.segundoPlano = true;
        t->conversa.conversaPaiId = u"pai"_s;
        AreaGitParalela area;
        area.id = u"a1"_s;
        // The origin is the project's repository and the path is the area's own folder, both in
        // canonical form, so symbolic links in the temporary path do not make equal folders look
        // different.
        area.origem = QFileInfo(raiz).canonicalFilePath();
        area.caminho = QFileInfo(caminhoDaArea).canonicalFilePath();
        Tarefa tarefa;
        tarefa.id = u"t1"_s;
        tarefa.conversaId = u"pai"_s;
        // The task names the parent "pai" and this conversation as its worker, mirroring the link
        // set on the conversation above. Changing one end is enough to lose the tools, as the
        // worker case shows.
        tarefa.conversaFilhaId = t->conversa.id;
        tarefa.donoLocal = servicos::store().chaveDoDonoDasTarefas();
        tarefa.areaParalela = true;
        tarefa.areaGit = area;
        tarefa.pastaDeTrabalho = area.caminho;
        // The named project stays on the repository, matching the area's origin. The last case
        // points it at the parent folder and leaves the rest bound, so that pair alone gives the
        // mismatch.
        t->projetoNomeado = projeto;
        // Unlike in the first table, the change comes before the task is registered and the guards
        // are built, so each case starts out already bound or unbound.
        caso.mudar(tarefa, *t);
        servicos::tarefas().definirParaTeste({tarefa});
        t->tarefa = servicos::tarefas().porId(u"t1"_s);
        t->areaParalela = area;
        // Generation and owner are read from the store at this point, so they agree with the
        // current account and the cases differ just in what they change themselves.
        t->geracaoDaConta = servicos::store().geracaoContaLocal();
        t->donoDasTarefas = servicos::store().chaveDoDonoDasTarefas();
        // The turn works in the area and not in the registered folder. With no isolated area on
        // the session, it is the binding to the task that makes this folder acceptable.
        t->projetoEfetivo->caminho = area.caminho;
        const auto g = guardas(t);
        EXPECT_EQ(falhaDe([&] { g->validarExecucaoDaFerramenta(); }), caso.codigo);
    }
    partes_da_raiz::refazerTarefas();
}

} // namespace
