/*
 * Runs work through nucleo::executar and checks what the awaiting caller gets back: the value or
 * the original exception on its own thread, TrabalhoCancelado after a cancellation or the death of
 * the owner, and spaced, ordered progress. The work runs on another thread and talks to the test
 * through atomics held by shared_ptr, while small coroutines on the caller's thread wait, cancel
 * or delete at the right moment. The tests count on executar starting the work when it is called,
 * since the helper coroutines are awaited first and wait for the work to say it began.
 */
#include "core/nucleo/trabalho.h"

#include "apoio/tarefa.h"
#include "core/base/arquivo_atomico.h"
#include "core/base/relogio.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

using namespace Qt::StringLiterals;
using nucleo::Andamento;
using nucleo::Cancelamento;
using nucleo::OpcoesDoTrabalho;
using nucleo::Progresso;
using nucleo::TrabalhoCancelado;

namespace {

// A work that spins until it is cancelled (or about 20 s pass, which fails the test),
// saying it started.
struct Giro {
    // Shared pointers because the lambda from trabalho() holds its own copies: the flags stay
    // valid for the work even if the Giro is gone first.
    std::shared_ptr<std::atomic<bool>> comecou = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> viuOCancelamento = std::make_shared<std::atomic<bool>>(false);

    auto trabalho() const {
        return [comecou = comecou, viu = viuOCancelamento](Andamento& a) {
            comecou->store(true);
            const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < fim) {
                // The flag is stored before conferir() because that call is what leaves the loop,
                // by throwing; nothing after it would run on a cancelled work.
                if (a.cancelado()) {
                    viu->store(true);
                    a.conferir();
                }
                QThread::usleep(200);
            }
        };
    }
};

// An owner whose progress lands in its own member: a delivery after it was freed is a
// use after free the sanitizer reports.
class Dono : public QObject {
public:
    // A plain int: both the progress callback and the coroutine that polls it must run on the
    // caller's thread.
    int entregas = 0;
};

} // namespace

TEST(Trabalho, RodaForaDaLinhaDoChamadorEVoltaNelaComAResposta) {
    QThread* const chamador = QThread::currentThread();
    // The closure has a name because a coroutine lambda reads its captures from the closure
    // object, which must live until the task has finished.
    auto tarefa = [chamador]() -> QCoro::Task<bool> {
        // The pointer is only compared, never followed, so it does not matter whether that thread
        // still exists.
        const QThread* noTrabalho =
            co_await nucleo::executar([](Andamento&) { return QThread::currentThread(); });
        const bool voltouNaLinha = QThread::currentThread() == chamador;
        co_return noTrabalho != chamador&& voltouNaLinha;
    };
    EXPECT_TRUE(apoio::aguardar(tarefa()));
    EXPECT_EQ(apoio::aguardar(nucleo::executar([](Andamento&) { return u"pronto"_s; })), u"pronto"_s);
}

TEST(Trabalho, OErroDoTrabalhoChegaAoChamadorComSeuTipo) {
    // The return type is spelled out: a body that only throws would be deduced as void, and the
    // path that carries a value would not be exercised.
    auto falha =
        nucleo::executar([](Andamento&) -> int { throw ErroDeArquivo(u"sem disco"_s, u"/x"_s, 28); });
    try {
        apoio::aguardar(std::move(falha));
        FAIL() << "o erro do trabalho sumiu";
    } catch (const ErroDeArquivo& e) {
        EXPECT_EQ(e.caminho(), u"/x"_s);
    }
}

TEST(Trabalho, CanceladoPeloChamadorParaNoMeioETerminaCancelado) {
    Giro giro;
    auto cancelamento = std::make_shared<Cancelamento>();
    OpcoesDoTrabalho opcoes;
    opcoes.cancelamento = cancelamento;
    auto tarefa = nucleo::executar(giro.trabalho(), opcoes);
    // Takes its pointers as parameters instead of captures, since parameters are copied into the
    // coroutine's frame and do not depend on the closure.
    auto cancelar = [](std::shared_ptr<std::atomic<bool>> comecou,
                       std::shared_ptr<Cancelamento> c) -> QCoro::Task<> {
        // Cancelling before this flag is set could stop the work from starting at all, which is
        // the other case, tested further down.
        while (!comecou->load())
            co_await relogio::esperar(5);
        c->cancelar();
    };
    // Awaits the cancelling first and the work last, so that the work's exception is what leaves
    // through aguardar.
    auto junto = [](QCoro::Task<> t, QCoro::Task<> c) -> QCoro::Task<> {
        co_await std::move(c);
        co_await std::move(t);
    };
    EXPECT_THROW(apoio::aguardar(junto(std::move(tarefa), cancelar(giro.comecou, cancelamento))),
                 TrabalhoCancelado);
    // Read once, without waiting: the task may not end for the caller before the work itself has
    // noticed the cancellation.
    EXPECT_TRUE(giro.viuOCancelamento->load());

    // Cancelled before it starts: the work never runs.
    auto jaCancelado = std::make_shared<Cancelamento>();
    jaCancelado->cancelar();
    opcoes.cancelamento = jaCancelado;
    std::atomic<bool> rodou = false;
    EXPECT_THROW(apoio::aguardar(nucleo::executar([&rodou](Andamento&) { rodou = true; }, opcoes)),
                 TrabalhoCancelado);
    EXPECT_FALSE(rodou.load());
}

TEST(Trabalho, DonoQueSaiAntesCancelaENadaChegaAEle) {
    Giro giro;
    auto* dono = new Dono;
    OpcoesDoTrabalho opcoes;
    opcoes.dono = dono;
    opcoes.intervaloMs = 0;
    // Holds the raw pointer, so only the `dono` option keeps this from being called once the owner
    // is deleted.
    opcoes.aoProgresso = [dono](const Progresso&) { ++dono->entregas; };
    auto trabalho = [inner = giro.trabalho()](Andamento& a) {
        // Keeps reporting until the owner's going away cancels it.
        for (qint64 i = 0; !a.cancelado(); ++i) {
            a.informar(i);
            QThread::usleep(100);
        }
        // Reached only once cancelled; the inner spin then records that it saw it and throws.
        inner(a);
    };
    auto tarefa = nucleo::executar(trabalho, opcoes);
    auto sair = [](Dono* d, std::shared_ptr<std::atomic<bool>>) -> QCoro::Task<> {
        // Some progress arrives while the owner lives, then it goes.
        while (d->entregas < 3)
            co_await relogio::esperar(5);
        // This delete is the only cancellation here: no Cancelamento is passed. It happens on the
        // thread that receives the progress, so it cannot fall in the middle of a delivery.
        delete d;
    };
    auto junto = [](QCoro::Task<> t, QCoro::Task<> s) -> QCoro::Task<> {
        co_await std::move(s);
        co_await std::move(t);
    };
    EXPECT_THROW(apoio::aguardar(junto(std::move(tarefa), sair(dono, giro.comecou))), TrabalhoCancelado);
    // The work saw its cancellation and any progress it posted meanwhile was dropped (a
    // delivery to the freed owner would be reported by the sanitizer).
    EXPECT_TRUE(giro.viuOCancelamento->load());

    // A work that ends on its own after its owner went: the answer is dropped too.
    auto* outro = new QObject;
    OpcoesDoTrabalho deOutro;
    deOutro.dono = outro;
    auto comecou = std::make_shared<std::atomic<bool>>(false);
    auto liberar = std::make_shared<std::atomic<bool>>(false);
    auto lento = nucleo::executar(
        [comecou, liberar](Andamento&) {
            comecou->store(true);
            // Never looks at the cancellation, so it returns 42 normally and the caller's
            // TrabalhoCancelado can only come from the owner being gone.
            while (!liberar->load())
                QThread::usleep(200);
            return 42;
        },
        deOutro);
    auto apagar = [](QObject* o, std::shared_ptr<std::atomic<bool>> c,
                     std::shared_ptr<std::atomic<bool>> l) -> QCoro::Task<> {
        while (!c->load())
            co_await relogio::esperar(5);
        // The owner must go before the work is released; the other way round, 42 could be
        // delivered while the owner still lived.
        delete o;
        l->store(true);
    };
    auto esperarResposta = [](QCoro::Task<int> t, QCoro::Task<> a) -> QCoro::Task<int> {
        co_await std::move(a);
        co_return co_await std::move(t);
    };
    EXPECT_THROW(apoio::aguardar(esperarResposta(std::move(lento), apagar(outro, comecou, liberar))),
                 TrabalhoCancelado);
}

TEST(Trabalho, ProgressoEspacadoEOUltimoChegaAntesDaResposta) {
    struct RegistroDePermissao {
        QList<Progresso> entregas;
        bool respondeu = false;
        bool entregaDepoisDaResposta = false;
    };
    auto registro = std::make_shared<RegistroDePermissao>();
    OpcoesDoTrabalho opcoes;
    opcoes.intervaloMs = 50;
    opcoes.aoProgresso = [registro](const Progresso& p) {
        if (registro->respondeu) registro->entregaDepoisDaResposta = true;
        registro->entregas << p;
    };
    constexpr qint64 kTotal = 2'000'000;
    const auto inicio = std::chrono::steady_clock::now();
    auto tarefa = [](OpcoesDoTrabalho o, std::shared_ptr<RegistroDePermissao> r) -> QCoro::Task<qint64> {
        const qint64 n = co_await nucleo::executar(
            [](Andamento& a) {
                // Reports far more often than the interval: about 300 ms of tiny steps.
                const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
                qint64 i = 0;
                while (i < kTotal && std::chrono::steady_clock::now() < fim)
                    a.informar(++i, kTotal);
                // Sent whichever way the loop ended, so the last report is known: if time runs out
                // at step 900000, the work returns 900000 but the last progress is still 2000000
                // of 2000000.
                a.informar(kTotal, kTotal);
                return i;
            },
            std::move(o));
        // Set right after the answer arrives, so the callback can mark a delivery that comes
        // later.
        r->respondeu = true;
        co_return n;
    };
    const qint64 passos = apoio::aguardar(tarefa(opcoes, registro));
    const qint64 decorridoMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio)
            .count();
    ASSERT_FALSE(registro->entregas.isEmpty());
    EXPECT_GT(passos, registro->entregas.size());
    // At most one delivery per interval (and the last one).
    EXPECT_LE(registro->entregas.size(), decorridoMs / opcoes.intervaloMs + 2);
    EXPECT_EQ(registro->entregas.last(), (Progresso{kTotal, kTotal}));
    // Equal neighbours are allowed, because a loop that reaches the total reports it once more at
    // the end.
    for (qsizetype i = 1; i < registro->entregas.size(); ++i)
        EXPECT_LE(registro->entregas[i - 1].feito, registro->entregas[i].feito);
    EXPECT_FALSE(registro->entregaDepoisDaResposta);
}
