#include "core/diagnostico/vigia_de_travamento.h"

#include "core/base/assincrono.h"
#include "core/base/atividade.h"
#include "core/base/relogio.h"
#include "core/diagnostico/diagnostico_de_travamento.h"
#include "core/diagnostico/pulso_isolado.h"
#include "core/diagnostico/relato_automatico.h"

#include <QAccessible>
#include <QGuiApplication>
#include <chrono>
#include <memory>

namespace {

struct Estado {
    // Origin of the stopwatch on the monotonic source; none until the watch starts.
    std::optional<qint64> origemUs;

    // The freeze watch.
    std::unique_ptr<relogio::Temporizador> tick;
    bool ativo = false;
    qint64 ultimoUs = 0;
    std::optional<qint64> mudancaDeVidaUs;
    std::unique_ptr<relogio::Temporizador> relatoPendente;
    int relatos = 0;
    std::function<Json()> fonteDeCarga;
    std::function<QCoro::Task<>()> protecao;
    // Captured at the late tick; `captura` numbers them, so a late heartbeat sample
    // only lands on its own freeze.
    Travamento capturado;
    quint64 captura = 0;
    // The heartbeat worker and the shared clock at the last tick.
    std::shared_ptr<PulsoIsolado> pulso;
    qint64 compartilhadoUs = 0;
    quint64 geracaoDoTick = 0;
};

constexpr qint64 periodoUs = 250'000;
constexpr qint64 paradaMinimaUs = 2'000'000;
constexpr qint64 lacunaMaximaUs = 60'000'000;
constexpr qint64 esperaDoRelatoMs = 1'300;
constexpr int maximoDeRelatos = 2;

Estado& estado() {
    static Estado e;
    return e;
}

// Monotonic microseconds; the manual clock stands in for it in tests.
qint64 monotonicoUs() {
    if (const auto* m = relogio::RelogioManual::atual()) return m->agoraUs();
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

qint64 VigiaDeTravamento::cronometroUs() {
    const Estado& e = estado();
    return e.origemUs ? monotonicoUs() - *e.origemUs : 0;
}

void VigiaDeTravamento::iniciarCronometro() {
    estado().origemUs = monotonicoUs();
    // The activity tag reads its times from this stopwatch (zero while it is not started).
    atividade::definirCronometro(&VigiaDeTravamento::cronometroUs);
}

void VigiaDeTravamento::reiniciarParaTeste() {
    Estado& e = estado();
    e.tick.reset();
    e.relatoPendente.reset();
    if (e.pulso) e.pulso->parar();
    const quint64 geracao = e.geracaoDoTick;
    e = Estado{};
    e.geracaoDoTick = geracao + 1;
    atividade::reiniciarParaTeste();
}

void VigiaDeTravamento::usarPulsoParaTeste(std::shared_ptr<PulsoIsolado> pulso) {
    estado().pulso = std::move(pulso);
}

void VigiaDeTravamento::iniciarSemTickParaTeste() {
    Estado& e = estado();
    iniciarCronometro();
    e.ativo = true;
    e.ultimoUs = 0;
    e.compartilhadoUs = pulso_isolado::relogioUs();
}

namespace {

QString nomeDaVida(Qt::ApplicationState s) {
    switch (s) {
    case Qt::ApplicationActive:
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
    Estado& e = estado();
    const Travamento t = VigiaDeTravamento::diagnostico();
    if (!t.indicaTravamento()) return;
    if (t.paradaUs > paradaMinimaUs && e.protecao)
        assincrono::soltar(e.protecao(), QStringLiteral("[vigia] nao protegi o computador: "));
    if (e.relatos >= maximoDeRelatos) return;
    ++e.relatos;
    RelatoAutomatico::contar(t.resumo(), std::nullopt, t.onde(), QStringLiteral("ui_travada"));
}

} // namespace

void VigiaDeTravamento::iniciar() {
    Estado& e = estado();
    if (e.tick) return;
    iniciarCronometro();
    e.ativo = true;
    e.ultimoUs = 0;
    e.tick = std::make_unique<relogio::Temporizador>();
    e.tick->setRepetir(true);
    QObject::connect(e.tick.get(), &relogio::Temporizador::disparou, e.tick.get(),
                     &VigiaDeTravamento::baterParaTeste);
    e.tick->iniciar(periodoUs / 1000);
    e.compartilhadoUs = pulso_isolado::relogioUs();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(app, &QGuiApplication::applicationStateChanged, e.tick.get(),
                         [] { estado().mudancaDeVidaUs = cronometroUs(); });
    // Its thread ends while the application still exists.
    if (QCoreApplication::instance())
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, e.tick.get(), [] {
            if (estado().pulso) estado().pulso->parar();
        });
    const quint64 geracao = ++e.geracaoDoTick;
    assincrono::soltar(
        [](quint64 geracao) -> QCoro::Task<> {
            std::shared_ptr<PulsoIsolado> pulso = co_await PulsoIsolado::iniciar();
            if (!pulso) co_return;
            // The watch was restarted meanwhile: this worker is not its own.
            if (estado().geracaoDoTick != geracao || !estado().tick) {
                pulso->parar();
                co_return;
            }
            estado().pulso = std::move(pulso);
        }(geracao),
        QStringLiteral("[vigia] sem pulso isolado: "));
}

void VigiaDeTravamento::definirFonteDeCarga(std::function<Json()> fonte) {
    estado().fonteDeCarga = std::move(fonte);
}

void VigiaDeTravamento::definirProtecao(std::function<QCoro::Task<>()> proteger) {
    estado().protecao = std::move(proteger);
}

int VigiaDeTravamento::relatosTentados() {
    return estado().relatos;
}

QString VigiaDeTravamento::nomeDoPrograma(const QString& linhaDeComando) {
    return diagnostico_de_travamento::nomeDoPrograma(linhaDeComando);
}

void VigiaDeTravamento::baterParaTeste() {
    Estado& e = estado();
    if (!e.ativo) return;
    const qint64 compartilhadoAnterior = e.compartilhadoUs;
    e.compartilhadoUs = pulso_isolado::relogioUs();
    const qint64 agora = cronometroUs();
    const qint64 anteriorUs = e.ultimoUs;
    e.ultimoUs = agora;
    const qint64 lacuna = agora - anteriorUs;
    const qint64 parada = lacuna - periodoUs;
    if (parada < paradaMinimaUs || lacuna > lacunaMaximaUs) return;
    if (e.mudancaDeVidaUs && *e.mudancaDeVidaUs >= anteriorUs) return;
    const QString vida = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                             ? nomeDaVida(QGuiApplication::applicationState())
                             : QString();
    if (!vida.isEmpty() && vida != u"resumed" && vida != u"inactive") return;

    Travamento t;
    t.paradaUs = parada;
    t.vida = vida;
    t.etapa = atividade::etapa();
    t.anterior = atividade::anterior();
    if (const auto etapaEmUs = atividade::etapaEmUs()) {
        t.etapaAposMs = (*etapaEmUs - anteriorUs) / 1000;
        if (*etapaEmUs <= agora) t.duracaoEtapaMs = (agora - *etapaEmUs) / 1000;
    }
    e.capturado = t;
    const quint64 captura = ++e.captura;
    if (e.pulso) {
        assincrono::soltar(
            [](std::shared_ptr<PulsoIsolado> pulso, qint64 de, qint64 ate, quint64 captura) -> QCoro::Task<> {
                const std::optional<AmostraDoPulsoIsolado> amostra = co_await pulso->medir(de, ate);
                if (amostra && estado().captura == captura) estado().capturado.pulso = amostra;
            }(e.pulso, compartilhadoAnterior, e.compartilhadoUs, captura),
            QStringLiteral("[vigia] sem amostra do pulso: "));
    }

    // Late frame timings would come first; a new freeze replaces a pending report. A timer that
    // fired stays held, spent, until the next freeze or the end replaces it: handed to a later
    // deletion from inside its own signal, it was never deleted when no loop turned after it.
    e.relatoPendente = std::make_unique<relogio::Temporizador>();
    QObject::connect(e.relatoPendente.get(), &relogio::Temporizador::disparou, e.relatoPendente.get(),
                     [] { relatar(); });
    e.relatoPendente->iniciar(esperaDoRelatoMs);
}

Travamento VigiaDeTravamento::diagnostico() {
    Estado& e = estado();
    Travamento t = e.capturado;
    t.memoriaMb = diagnostico_de_travamento::memoriaResidenteMb();
    t.acessibilidade = QAccessible::isActive();
    if (e.fonteDeCarga) {
        try {
            const Json c = e.fonteDeCarga();
            if (c.is_object()) t.carga = c;
        } catch (...) {
            t.carga = Json::object();
        }
    }
    return t;
}
