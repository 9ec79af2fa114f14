#include "plataforma/sonda_de_hardware.h"

#include "core/base/relogio.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringDecoder>
#include <coroutine>
#include <memory>
#include <utility>

namespace hardware_tarefa_longa {

const QString scriptHardware =
    QStringLiteral("n=$(getconf _NPROCESSORS_ONLN 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null)\n"
                   "if [ -r /proc/meminfo ]; then\n"
                   "  m=$(awk '/^MemTotal:/ { printf \"%d\", $2 / 1024 }' /proc/meminfo)\n"
                   "else\n"
                   "  m=$(( $(sysctl -n hw.memsize 2>/dev/null) / 1048576 ))\n"
                   "fi\n"
                   "printf '%s %s\\n' \"$n\" \"$m\"\n");

namespace {

constexpr qint64 limiteDoComandoMs = 4000;

// Resumes the waiting coroutine on the next turn of the event loop the first time
// any of the process's endings is announced, never from inside a QProcess signal.
struct Fim {
    std::coroutine_handle<> espera;
    bool chegou = false;

    void avisar() {
        if (chegou) return;
        chegou = true;
        if (auto h = std::exchange(espera, {})) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
        }
    }
};

// Awaits a Fim through a pointer: the awaiter may be copied, the Fim must not be.
struct EsperaPeloFim {
    Fim* fim;
    bool await_ready() const noexcept { return fim->chegou; }
    void await_suspend(std::coroutine_handle<> h) noexcept { fim->espera = h; }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<std::optional<QString>> comandoHardware(QStringList argumentos) {
    auto processo = std::make_unique<QProcess>();
    processo->setProgram(QStringLiteral("/bin/sh"));
    processo->setArguments(argumentos);
    processo->setProcessChannelMode(QProcess::SeparateChannels);
    processo->setStandardInputFile(QProcess::nullDevice());

    Fim fim;
    bool esgotou = false;
    relogio::Temporizador limite;
    QObject::connect(processo.get(), &QProcess::finished, processo.get(), [&fim] { fim.avisar(); });
    QObject::connect(processo.get(), &QProcess::errorOccurred, processo.get(),
                     [&fim](QProcess::ProcessError e) {
                         if (e == QProcess::FailedToStart) fim.avisar();
                     });
    QObject::connect(&limite, &relogio::Temporizador::disparou, processo.get(), [&] {
        esgotou = true;
        processo->terminate();
        fim.avisar();
    });
    limite.iniciar(limiteDoComandoMs);
    processo->start();
    co_await EsperaPeloFim{&fim};
    limite.parar();

    if (esgotou || processo->state() != QProcess::NotRunning ||
        processo->exitStatus() != QProcess::NormalExit || processo->exitCode() != 0 ||
        processo->error() == QProcess::FailedToStart) {
        co_return std::nullopt;
    }
    processo->readAllStandardError();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString saida = utf8(processo->readAllStandardOutput());
    if (utf8.hasError()) co_return std::nullopt;
    co_return saida;
}

QCoro::Task<HardwareTarefaLonga> detectarHardwareTarefaLonga() {
    try {
        QStringList argumentos;
        argumentos << QStringLiteral("-c") << scriptHardware;
        const auto saida = co_await comandoHardware(std::move(argumentos));
        if (saida) co_return lerHardwareTarefaLonga(*saida);
    } catch (...) {
    }
    co_return HardwareTarefaLonga{};
}

} // namespace hardware_tarefa_longa
