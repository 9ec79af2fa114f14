#include "core/nucleo/trabalho.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <mutex>

namespace nucleo {

namespace {

// A few threads: the works are bound by the disk more than by the processor, and a burst of
// them must not take every core from the rest of the program.
constexpr int kLinhasDoTrabalho = 4;
// An idle thread waits this long for the next work before it ends.
constexpr int kOciosoDoTrabalhoMs = 30'000;

QThreadPool& poolDoTrabalho() {
    static QThreadPool p;
    static const bool pronto = [] {
        p.setObjectName(QStringLiteral("trabalho"));
        p.setMaxThreadCount(kLinhasDoTrabalho);
        p.setExpiryTimeout(kOciosoDoTrabalhoMs);
        return true;
    }();
    (void)pronto;
    return p;
}

} // namespace

struct Andamento::Estado {
    std::shared_ptr<Cancelamento> cancelamento;
    // Lives on the caller's thread until after the work returned; progress is posted to it.
    QObject* ponte = nullptr;

    // The caller's thread only.
    std::function<void(const Progresso&)> aoProgresso;
    QPointer<QObject> dono;
    bool comDono = false;
    bool encerrado = false;

    // Shared by both threads.
    std::mutex trava;
    Progresso ultimo;
    bool novo = false;
    std::atomic<bool> pendente{false};

    // The worker only.
    std::chrono::nanoseconds intervalo{0};
    std::chrono::steady_clock::time_point ultimoEnvio{};

    bool vivo() const { return !encerrado && !cancelamento->cancelado() && (!comDono || dono); }
};

namespace {

// On the caller's thread: the latest value, unless the answer or the owner is past.
void entregarProgresso(const std::shared_ptr<Andamento::Estado>& e) {
    // Cleared before the read: a value reported after it is posted again or read here.
    e->pendente.store(false);
    Progresso p;
    {
        const std::lock_guard trava(e->trava);
        p = e->ultimo;
        e->novo = false;
    }
    if (e->vivo() && e->aoProgresso) e->aoProgresso(p);
}

void postarProgresso(const std::shared_ptr<Andamento::Estado>& e) {
    if (e->pendente.exchange(true)) return;
    e->ultimoEnvio = std::chrono::steady_clock::now();
    QMetaObject::invokeMethod(
        e->ponte, [e] { entregarProgresso(e); }, Qt::QueuedConnection);
}

} // namespace

bool Andamento::cancelado() const {
    return _estado->cancelamento->cancelado();
}

void Andamento::conferir() const {
    if (cancelado()) throw TrabalhoCancelado();
}

void Andamento::informar(qint64 feito, qint64 total) {
    Estado& e = *_estado;
    {
        const std::lock_guard trava(e.trava);
        e.ultimo = Progresso{feito, total};
        e.novo = true;
    }
    if (std::chrono::steady_clock::now() - e.ultimoEnvio >= e.intervalo) postarProgresso(_estado);
}

QCoro::Task<void> executarSemResposta(std::function<void(Andamento&)> trabalho, OpcoesDoTrabalho opcoes) {
    auto estado = std::make_shared<Andamento::Estado>();
    estado->cancelamento = opcoes.cancelamento ? opcoes.cancelamento : std::make_shared<Cancelamento>();
    estado->aoProgresso = std::move(opcoes.aoProgresso);
    estado->dono = opcoes.dono;
    estado->comDono = opcoes.dono != nullptr;
    estado->intervalo = std::chrono::milliseconds(std::max<qint64>(0, opcoes.intervaloMs));
    // Owned here, on the caller's thread: deleting it drops every progress still queued.
    const auto ponte = std::make_unique<QObject>();
    estado->ponte = ponte.get();
    if (opcoes.dono) {
        const std::shared_ptr<Cancelamento> cancelamento = estado->cancelamento;
        QObject::connect(opcoes.dono, &QObject::destroyed, ponte.get(),
                         [cancelamento] { cancelamento->cancelar(); });
    }
    if (!estado->vivo()) throw TrabalhoCancelado();

    QFuture<std::exception_ptr> feito = QtConcurrent::run(
        &poolDoTrabalho(), [trabalho = std::move(trabalho), estado]() -> std::exception_ptr {
            Andamento andamento(estado);
            std::exception_ptr erro;
            try {
                trabalho(andamento);
            } catch (...) {
                erro = std::current_exception();
            }
            // The last value is posted before the answer, so it arrives first.
            bool novo = false;
            {
                const std::lock_guard trava(estado->trava);
                novo = estado->novo;
            }
            if (novo) postarProgresso(estado);
            return erro;
        });
    const std::exception_ptr erro = co_await feito;
    const bool dropar = !estado->vivo();
    estado->encerrado = true;
    // What the caller gave is let go here, on its own thread, whichever thread frees the rest.
    const auto aoProgresso = std::move(estado->aoProgresso);
    if (dropar) throw TrabalhoCancelado();
    if (erro) std::rethrow_exception(erro);
}

} // namespace nucleo
