/*
 * Detects freezes of the interface thread by how late a repeating tick arrives. iniciar resets the
 * stopwatch and starts the tick; baterParaTeste compares consecutive ticks, captures what the
 * thread was doing and arms a short wait, after which relatar builds the diagnosis, starts the
 * protection and hands over the report. An isolated pulse worker, obtained asynchronously, adds
 * its sample of the same interval when there is one. The methods share one state through vigia(),
 * and those that need it do nothing or return zero or empty values while it is null.
 */
#include "core/diagnostico/vigia_de_travamento.h"

#include "core/base/assincrono.h"
#include "core/base/atividade.h"
#include "core/base/relogio.h"
#include "core/diagnostico/diagnostico_de_travamento.h"
#include "core/diagnostico/diagnosticos_do_processo.h"
#include "core/diagnostico/pulso_isolado.h"
#include "core/diagnostico/relato_automatico.h"

#include <QAccessible>
#include <QGuiApplication>
#include <chrono>
#include <memory>

namespace {

constexpr qint64 periodoUs = 250'000;
constexpr qint64 paradaMinimaUs = 2'000'000;
// Compared with the whole gap between ticks, whereas paradaMinimaUs is compared with the gap less
// one period.
constexpr qint64 lacunaMaximaUs = 60'000'000;
constexpr qint64 esperaDoRelatoMs = 1'300;
constexpr int maximoDeRelatos = 2;

// The watch of the diagnostics the root has now; none before it installed them.
EstadoDaVigia* vigia() {
    DiagnosticosDoProcesso* d = diagnosticos::atuais();
    return d ? &d->vigia : nullptr;
}

// Monotonic microseconds; the manual clock stands in for it in tests.
qint64 monotonicoUs() {
    if (const auto* m = relogio::RelogioManual::atual()) return m->agoraUs();
    using namespace std::chrono;
    // A steady clock, so a change of the system's time cannot look like a freeze.
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

qint64 VigiaDeTravamento::cronometroUs() {
    const EstadoDaVigia* e = vigia();
    return e && e->origemUs ? monotonicoUs() - *e->origemUs : 0;
}

void VigiaDeTravamento::iniciarCronometro() {
    EstadoDaVigia* e = vigia();
    if (!e) return;
    e->origemUs = monotonicoUs();
    // The activity tag reads its times from this stopwatch (zero while it is not started).
    atividade::definirCronometro(&VigiaDeTravamento::cronometroUs);
}

void VigiaDeTravamento::usarPulsoParaTeste(std::shared_ptr<PulsoIsolado> pulso) {
    if (EstadoDaVigia* e = vigia()) e->pulso = std::move(pulso);
}

void VigiaDeTravamento::iniciarSemTickParaTeste() {
    EstadoDaVigia* e = vigia();
    if (!e) return;
    iniciarCronometro();
    e->ativo = true;
    e->ultimoUs = 0;
    e->compartilhadoUs = pulso_isolado::relogioUs();
}

namespace {

QString nomeDaVida(Qt::ApplicationState s) {
    switch (s) {
    case Qt::ApplicationActive:
        // baterParaTeste compares these names as text, so a change here must be made there too.
        return QStringLiteral("resumed");
    case Qt::ApplicationInactive:
        return QStringLiteral("inactive");
    case Qt::ApplicationHidden:
        return QStringLiteral("hidden");
    case Qt::ApplicationSuspended:
        return QStringLiteral("paused");
    }
    return {};
}

void relatar() {
    EstadoDaVigia* e = vigia();
    if (!e) return;
    const Travamento t = VigiaDeTravamento::diagnostico();
    if (!t.indicaTravamento()) return;
    // Strictly longer than 2 s, while a tick exactly 2 s late can still be reported. This stands
    // before the report limit, so the protection is still started for freezes after the second
    // report.
    if (t.paradaUs > paradaMinimaUs && e->protecao)
        assincrono::soltar(e->protecao(), QStringLiteral("[vigia] nao protegi o computador: "));
    if (e->relatos >= maximoDeRelatos) return;
    // Counted before the call, so a report that contar does not send uses up one of the two as
    // well.
    ++e->relatos;
    RelatoAutomatico::contar(t.resumo(), std::nullopt, t.onde(), QStringLiteral("ui_travada"));
}

} // namespace

void VigiaDeTravamento::iniciar() {
    EstadoDaVigia* e = vigia();
    if (!e || e->tick) return;
    iniciarCronometro();
    e->ativo = true;
    // Zero is the origin of the stopwatch just restarted, so the first tick is measured from this
    // start.
    e->ultimoUs = 0;
    e->tick = std::make_unique<relogio::Temporizador>();
    e->tick->setRepetir(true);
    QObject::connect(e->tick.get(), &relogio::Temporizador::disparou, e->tick.get(),
                     &VigiaDeTravamento::baterParaTeste);
    e->tick->iniciar(periodoUs / 1000);
    e->compartilhadoUs = pulso_isolado::relogioUs();
    // The connections go with the tick, which this watch owns.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(app, &QGuiApplication::applicationStateChanged, e->tick.get(),
                         [e] { e->mudancaDeVidaUs = cronometroUs(); });
    // Its thread ends while the application still exists.
    if (QCoreApplication::instance())
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, e->tick.get(), [e] {
            if (e->pulso) e->pulso->parar();
        });
    // Ties the worker to this start. The coroutine lambda below takes its values as parameters
    // because those are copied into its frame; captures would go with the temporary lambda while
    // the coroutine still waits.
    const quint64 geracao = ++e->geracaoDoTick;
    // The watch it starts for: one the root retired is kept until the process ends, stopped.
    assincrono::soltar(
        [](EstadoDaVigia* e, quint64 geracao) -> QCoro::Task<> {
            std::shared_ptr<PulsoIsolado> pulso = co_await PulsoIsolado::iniciar();
            if (!pulso) co_return;
            // The watch was restarted or stopped meanwhile: this worker is not its own.
            if (e->geracaoDoTick != geracao || !e->tick) {
                pulso->parar();
                co_return;
            }
            // Freezes caught before this point are diagnosed without a pulse sample.
            e->pulso = std::move(pulso);
        }(e, geracao),
        QStringLiteral("[vigia] sem pulso isolado: "));
}

void VigiaDeTravamento::definirFonteDeCarga(std::function<Json()> fonte) {
    if (EstadoDaVigia* e = vigia()) e->fonteDeCarga = std::move(fonte);
}

void VigiaDeTravamento::definirProtecao(std::function<QCoro::Task<>()> proteger) {
    if (EstadoDaVigia* e = vigia()) e->protecao = std::move(proteger);
}

int VigiaDeTravamento::relatosTentados() {
    const EstadoDaVigia* e = vigia();
    return e ? e->relatos : 0;
}

QString VigiaDeTravamento::nomeDoPrograma(const QString& linhaDeComando) {
    return diagnostico_de_travamento::nomeDoPrograma(linhaDeComando);
}

void VigiaDeTravamento::baterParaTeste() {
    EstadoDaVigia* pe = vigia();
    if (!pe || !pe->ativo) return;
    EstadoDaVigia& e = *pe;
    // Kept before it is overwritten: the old and new readings bound the interval the pulse worker
    // is asked to measure.
    const qint64 compartilhadoAnterior = e.compartilhadoUs;
    e.compartilhadoUs = pulso_isolado::relogioUs();
    const qint64 agora = cronometroUs();
    const qint64 anteriorUs = e.ultimoUs;
    // Stored before the early returns below, so a gap that is discarded is not counted again by
    // the next tick.
    e.ultimoUs = agora;
    const qint64 lacuna = agora - anteriorUs;
    // With ticks at 10,000,000 and 12,250,000 the gap is 2,250,000 and the lateness 2,000,000,
    // just enough to be diagnosed.
    const qint64 parada = lacuna - periodoUs;
    if (parada < paradaMinimaUs || lacuna > lacunaMaximaUs) return;
    // A change of application state since the previous tick may itself explain the gap, so it is
    // not taken as a freeze.
    if (e.mudancaDeVidaUs && *e.mudancaDeVidaUs >= anteriorUs) return;
    const QString vida = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                             ? nomeDaVida(QGuiApplication::applicationState())
                             : QString();
    // A hidden or suspended application may be held back by the system. An empty name, as without
    // a GUI application, goes on to the diagnosis.
    if (!vida.isEmpty() && vida != u"resumed" && vida != u"inactive") return;

    Travamento t;
    t.paradaUs = parada;
    t.vida = vida;
    t.etapa = atividade::etapa();
    t.anterior = atividade::anterior();
    if (const auto etapaEmUs = atividade::etapaEmUs()) {
        // Relative to the previous tick, and negative when the stage began before it. With that
        // tick at 10 s, the stage at 10.1 s and now at 13 s, this gives 100 and the duration 2900.
        t.etapaAposMs = (*etapaEmUs - anteriorUs) / 1000;
        if (*etapaEmUs <= agora) t.duracaoEtapaMs = (agora - *etapaEmUs) / 1000;
    }
    e.capturado = t;
    // Numbers this freeze, so a sample that arrives after a newer one was captured is dropped
    // instead of being attached to it.
    const quint64 captura = ++e.captura;
    if (e.pulso) {
        assincrono::soltar(
            [](EstadoDaVigia* e, std::shared_ptr<PulsoIsolado> pulso, qint64 de, qint64 ate,
               quint64 captura) -> QCoro::Task<> {
                const std::optional<AmostraDoPulsoIsolado> amostra = co_await pulso->medir(de, ate);
                if (amostra && e->captura == captura) e->capturado.pulso = amostra;
            }(pe, e.pulso, compartilhadoAnterior, e.compartilhadoUs, captura),
            QStringLiteral("[vigia] sem amostra do pulso: "));
    }

    // Late frame timings would come first; a new freeze replaces a pending report. A timer that
    // fired stays held, spent, until the next freeze or the end replaces it: handed to a later
    // deletion from inside its own signal, it was never deleted when no loop turned after it.
    e.relatoPendente = std::make_unique<relogio::Temporizador>();
    QObject::connect(e.relatoPendente.get(), &relogio::Temporizador::disparou, e.relatoPendente.get(),
                     [] { relatar(); });
    // A pulse sample that arrives during this wait is in capturado when relatar reads it; a later
    // one misses the report.
    e.relatoPendente->iniciar(esperaDoRelatoMs);
}

Travamento VigiaDeTravamento::diagnostico() {
    EstadoDaVigia* pe = vigia();
    if (!pe) return {};
    EstadoDaVigia& e = *pe;
    // Works on a copy, so capturado stays as the tick left it. Memory, accessibility and load are
    // read now, at the time of the call, not at the freeze.
    Travamento t = e.capturado;
    t.memoriaMb = diagnostico_de_travamento::memoriaResidenteMb();
    t.acessibilidade = QAccessible::isActive();
    if (e.fonteDeCarga) {
        try {
            const Json c = e.fonteDeCarga();
            if (c.is_object()) t.carga = c;
        } catch (...) {
            // A load source that throws costs the diagnosis its load figures, not the report.
            t.carga = Json::object();
        }
    }
    return t;
}
