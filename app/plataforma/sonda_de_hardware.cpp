#include "plataforma/sonda_de_hardware.h"

#include "core/nucleo/processo.h"

#include <QStringDecoder>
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
// Two numbers on a line: anything longer is not the probe's answer.
constexpr qint64 tetoDaSaida = 4096;

} // namespace

QCoro::Task<std::optional<QString>> comandoHardware(QStringList argumentos) {
    nucleo::Pedido pedido;
    pedido.programa = QStringLiteral("/bin/sh");
    pedido.argumentos = std::move(argumentos);
    const nucleo::Resultado r =
        co_await nucleo::executar(std::move(pedido), nucleo::Limites{tetoDaSaida, limiteDoComandoMs});
    if (!r.completo() || !r.saiuNormalmente || r.codigo != 0) co_return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString saida = utf8(r.saida);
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
