// Long-task resource limits of the settings store: the chosen profile, the six
// custom limits and the long tasks' policies.

#include "data/store.h"

#include "core/base/erros.h"
#include "data/store_chaves.h"
#include "data/store_preferencias.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace ch = store_chaves;

namespace {

// One custom limit: its preference key, the value used when nothing is stored, and the inclusive
// bounds. Getters and setters take their numbers from here, so a bound is changed in one place.
struct LimiteCustom {
    QLatin1String chave;
    qint64 padrao;
    qint64 minimo;
    qint64 maximo;
};

// In the order they are copied from a preset.
constexpr LimiteCustom simultaneas{ch::tarefasLongasSimultaneas, 4, 1, 8};
constexpr LimiteCustom processosLocais{ch::tarefaLongaProcessosLocais, 4, 1, 8};
constexpr LimiteCustom processosPorTarefa{ch::tarefaLongaProcessosPorTarefa, 16, 4, 512};
constexpr LimiteCustom memoriaMb{ch::tarefaLongaMemoriaPorTarefaMb, 1024, 256, 65'536};
constexpr LimiteCustom cpuPercentual{ch::tarefaLongaCpuPorTarefaPercentual, 50, 1, 100};
constexpr LimiteCustom reservaDiscoMb{ch::tarefaLongaReservaDiscoMb, 5120, 256, 51'200};

// The custom profile has no preference for this value; limitesParaHardware fills it in as it
// stands.
constexpr int niceDoPersonalizado = 10;

} // namespace

// The bounds are applied on reading too, so a number that reached the file by another way still
// obeys them: a stored 20 with bounds 1 to 8 reads as 8.
qint64 Store::_limiteCustom(QLatin1String chave, qint64 padrao, qint64 minimo, qint64 maximo) const {
    return std::clamp(_inteiro(chave, padrao), minimo, maximo);
}

// A missing or unknown profile name falls back to recomendado, so callers get a usable profile in
// each case.
PerfilTarefaLonga Store::perfilTarefaLonga() const {
    return perfil_tarefa_longa::deNome(_texto(ch::tarefaLongaPerfil))
        .value_or(PerfilTarefaLonga::recomendado);
}

// Computes from the hardware the store holds. The six getters call this under a preset only; with
// the custom profile they read stored values instead.
LimitesTarefaLonga Store::limitesPerfilTarefaLonga() const {
    return LimitesTarefaLonga::calcular(_hardware, perfilTarefaLonga());
}

// The given hardware matters under a preset only. With the custom profile the limits are the
// stored ones, whatever the computer. The casts to int lose nothing, since the bounds of those
// four limits end at 512 or below.
LimitesTarefaLonga Store::limitesParaHardware(const HardwareTarefaLonga& hardware) const {
    const PerfilTarefaLonga perfil = perfilTarefaLonga();
    if (perfil != PerfilTarefaLonga::personalizado) return LimitesTarefaLonga::calcular(hardware, perfil);
    LimitesTarefaLonga l;
    l.simultaneas = int(maxTarefasLongasSimultaneas());
    l.processosLocais = int(maxProcessosLocaisTarefaLonga());
    l.processosPorTarefa = int(maxProcessosPorTarefaLonga());
    l.memoriaMb = memoriaMaximaPorTarefaLongaMb();
    l.cpuPercentual = int(cpuMaximaPorTarefaLongaPercentual());
    l.reservaDiscoMb = reservaMinimaDiscoTarefaLongaMb();
    l.nice = niceDoPersonalizado;
    return l;
}

// Under a preset the computed value for this computer; under the custom profile the
// stored value (its default when missing) held to its bounds.
qint64 Store::maxTarefasLongasSimultaneas() const {
    if (perfilTarefaLonga() != PerfilTarefaLonga::personalizado)
        return limitesPerfilTarefaLonga().simultaneas;
    return _limiteCustom(simultaneas.chave, simultaneas.padrao, simultaneas.minimo, simultaneas.maximo);
}
qint64 Store::maxProcessosLocaisTarefaLonga() const {
    if (perfilTarefaLonga() != PerfilTarefaLonga::personalizado)
        return limitesPerfilTarefaLonga().processosLocais;
    return _limiteCustom(processosLocais.chave, processosLocais.padrao, processosLocais.minimo,
                         processosLocais.maximo);
}
qint64 Store::maxProcessosPorTarefaLonga() const {
    if (perfilTarefaLonga() != PerfilTarefaLonga::personalizado) {
        return limitesPerfilTarefaLonga().processosPorTarefa;
    }
    return _limiteCustom(processosPorTarefa.chave, processosPorTarefa.padrao, processosPorTarefa.minimo,
                         processosPorTarefa.maximo);
}
qint64 Store::memoriaMaximaPorTarefaLongaMb() const {
    if (perfilTarefaLonga() != PerfilTarefaLonga::personalizado) return limitesPerfilTarefaLonga().memoriaMb;
    // For example, a stored 100 reads as 256 and a missing value as 1024.
    return _limiteCustom(memoriaMb.chave, memoriaMb.padrao, memoriaMb.minimo, memoriaMb.maximo);
}
qint64 Store::cpuMaximaPorTarefaLongaPercentual() const {
    if (perfilTarefaLonga() != PerfilTarefaLonga::personalizado)
        return limitesPerfilTarefaLonga().cpuPercentual;
    return _limiteCustom(cpuPercentual.chave, cpuPercentual.padrao, cpuPercentual.minimo,
                         cpuPercentual.maximo);
}
qint64 Store::reservaMinimaDiscoTarefaLongaMb() const {
    if (perfilTarefaLonga() != PerfilTarefaLonga::personalizado)
        return limitesPerfilTarefaLonga().reservaDiscoMb;
    return _limiteCustom(reservaDiscoMb.chave, reservaDiscoMb.padrao, reservaDiscoMb.minimo,
                         reservaDiscoMb.maximo);
}

namespace {
// Writing uses the same bounds as reading, so a value that was saved reads back unchanged. A
// request for 0 simultaneous tasks is stored as 1.
qint64 dentro(qint64 v, const LimiteCustom& l) {
    return std::clamp(v, l.minimo, l.maximo);
}
} // namespace

// Like the five setters after it, this changes more than one number: under a preset,
// _personalizarRecurso also switches to the custom profile. A failed save arrives as an exception,
// not as a bool.
QCoro::Task<> Store::setMaxTarefasLongasSimultaneas(qint64 v) {
    return _personalizarRecurso(simultaneas.chave, dentro(v, simultaneas));
}
QCoro::Task<> Store::setMaxProcessosLocaisTarefaLonga(qint64 v) {
    return _personalizarRecurso(processosLocais.chave, dentro(v, processosLocais));
}
QCoro::Task<> Store::setMaxProcessosPorTarefaLonga(qint64 v) {
    return _personalizarRecurso(processosPorTarefa.chave, dentro(v, processosPorTarefa));
}
QCoro::Task<> Store::setMemoriaMaximaPorTarefaLongaMb(qint64 v) {
    return _personalizarRecurso(memoriaMb.chave, dentro(v, memoriaMb));
}
QCoro::Task<> Store::setCpuMaximaPorTarefaLongaPercentual(qint64 v) {
    return _personalizarRecurso(cpuPercentual.chave, dentro(v, cpuPercentual));
}
QCoro::Task<> Store::setReservaMinimaDiscoTarefaLongaMb(qint64 v) {
    return _personalizarRecurso(reservaDiscoMb.chave, dentro(v, reservaDiscoMb));
}

namespace {

// The profile and the six custom limits as they were before a change, so that a change whose
// file write failed is undone as a whole: the limits in force are never half of each.
struct RetratoDosLimites {
    // An empty optional records that the key was missing. Undoing then has to remove the key,
    // because writing a default would turn "not set" into a stored choice.
    std::vector<std::pair<QString, std::optional<ValorDePreferencia>>> valores;

    static RetratoDosLimites de(const Preferencias& p) {
        RetratoDosLimites r;
        for (const QString& chave :
             {QString(ch::tarefaLongaPerfil), QString(simultaneas.chave), QString(processosLocais.chave),
              QString(processosPorTarefa.chave), QString(memoriaMb.chave), QString(cpuPercentual.chave),
              QString(reservaDiscoMb.chave)}) {
            // The value is copied, not pointed to, so the writes that follow cannot change the
            // snapshot.
            const ValorDePreferencia* v = p.valor(chave);
            r.valores.emplace_back(chave, v ? std::optional<ValorDePreferencia>(*v) : std::nullopt);
        }
        return r;
    }
};

} // namespace

QCoro::Task<> Store::setPerfilTarefaLonga(PerfilTarefaLonga perfil,
                                          std::optional<HardwareTarefaLonga> hardware) {
    // Choosing a preset, or choosing custom while it is already in force, needs just the profile
    // name written. Moving from a preset to custom goes on below, since the limits must be filled
    // in first.
    if (perfil != PerfilTarefaLonga::personalizado ||
        perfilTarefaLonga() == PerfilTarefaLonga::personalizado) {
        // Read before the write, because the profile in memory changes even when the file does not
        // take it.
        const std::optional<QString> antes = _p().lerTexto(ch::tarefaLongaPerfil);
        if (co_await _gravar(ch::tarefaLongaPerfil, perfil_tarefa_longa::nome(perfil))) co_return;
        // Not on file: the profile in force goes back to the one that is.
        if (antes)
            co_await _gravar(ch::tarefaLongaPerfil, *antes);
        else
            co_await _remover(ch::tarefaLongaPerfil);
        throw ErroDeEstado(QStringLiteral("Não consegui salvar o perfil das tarefas longas."));
    }
    // The custom profile starts from the values of the preset it replaces.
    const LimitesTarefaLonga atuais = limitesParaHardware(hardware.value_or(_hardware));
    // Writes a limit with the value it already has. The point is the side effect:
    // _personalizarRecurso sees a preset in force, copies its limits and switches the profile. The
    // same hardware is passed on so that both calculations agree.
    co_await _personalizarRecurso(simultaneas.chave, atuais.simultaneas, hardware);
}

// Sets one limit and makes sure the custom profile is in force, as a single change: either all
// writes reach the file or the earlier values are put back and it throws. The callers have already
// brought valor within its bounds.
QCoro::Task<> Store::_personalizarRecurso(QString chave, qint64 valor,
                                          std::optional<HardwareTarefaLonga> hardware) {
    // Has to come before the first write, or it would record values that are already changed.
    const RetratoDosLimites antes = RetratoDosLimites::de(_p());
    bool gravou = true;
    if (perfilTarefaLonga() != PerfilTarefaLonga::personalizado) {
        // Copy the whole preset first, so the other five limits keep what the person saw.
        const LimitesTarefaLonga l = limitesParaHardware(hardware.value_or(_hardware));
        // The &= does not short-circuit: each write is attempted even after one has failed, and a
        // single failure is enough to undo them all.
        gravou &= co_await _gravar(simultaneas.chave, qint64(l.simultaneas));
        gravou &= co_await _gravar(processosLocais.chave, qint64(l.processosLocais));
        gravou &= co_await _gravar(processosPorTarefa.chave, qint64(l.processosPorTarefa));
        gravou &= co_await _gravar(memoriaMb.chave, l.memoriaMb);
        gravou &= co_await _gravar(cpuPercentual.chave, qint64(l.cpuPercentual));
        gravou &= co_await _gravar(reservaDiscoMb.chave, l.reservaDiscoMb);
        // The profile name goes after the six limits. Until then the getters still answer from the
        // preset, so a reader during one of the waits does not meet custom limits that are half
        // copied.
        gravou &= co_await _gravar(ch::tarefaLongaPerfil,
                                   perfil_tarefa_longa::nome(PerfilTarefaLonga::personalizado));
    }
    // Comes after the copy, otherwise the preset's value would overwrite the one requested.
    gravou &= co_await _gravar(std::move(chave), valor);
    if (gravou) co_return;
    // The file did not take it: every value goes back to what it was (a write of the older
    // values that fails as well leaves the file as it was, which holds them).
    for (const auto& [k, v] : antes.valores) {
        // A key that existed gets its old value; one that did not is removed, so its default
        // applies again.
        if (v)
            co_await _gravar(k, *v);
        else
            co_await _remover(k);
    }
    // Thrown after the values are put back, so the caller that catches it sees the earlier limits.
    throw ErroDeEstado(QStringLiteral("Não consegui salvar os limites das tarefas longas."));
}

// Writes the profile directly instead of through setPerfilTarefaLonga, which would restore the old
// profile when the file fails. The six stored limits are left alone; they are not used while a
// preset is in force.
QCoro::Task<> Store::registrarProtecaoTarefaLonga() {
    // The protection holds even when the file does not take it: the profile in memory is the
    // one in force, and the computer needs it now.
    co_await _gravar(ch::tarefaLongaPerfil, perfil_tarefa_longa::nome(PerfilTarefaLonga::foco));
    co_await _gravar(ch::tarefaLongaAvisoProtecao,
                     QStringLiteral("Modo foco ativado para proteger este computador."));
}

QString Store::avisoProtecaoTarefaLonga() const {
    return _texto(ch::tarefaLongaAvisoProtecao);
}

namespace {
// Reduces a free text to one of two values: an exact match gives the special one, anything else,
// empty text included, gives the default. The comparison is case-sensitive.
QString especialOuPadrao(const QString& texto, const QString& especial, const QString& padrao) {
    return texto == especial ? especial : padrao;
}
// The first two are the choices for the network policy, the last two for a lost SSH or network
// connection. They are the texts stored in the preferences, so changing one would make values
// already saved read as the default.
const QString bloqueada = QStringLiteral("bloqueada");
const QString permissoes = QStringLiteral("permissoes");
const QString pausar = QStringLiteral("pausar");
const QString aguardar = QStringLiteral("aguardar");
} // namespace

// With nothing stored the answer is "permissoes"; "bloqueada" has to be chosen explicitly.
QString Store::politicaRedeTarefaLonga() const {
    return especialOuPadrao(_texto(ch::tarefaLongaPoliticaRede), bloqueada, permissoes);
}
QCoro::Task<bool> Store::setPoliticaRedeTarefaLonga(QString politica) {
    // The text is reduced before it is stored, so an unknown policy is saved as the default and
    // not kept as it came.
    return _gravar(ch::tarefaLongaPoliticaRede, especialOuPadrao(politica, bloqueada, permissoes));
}
// Without a stored choice the task waits ("aguardar"); "pausar" applies only when saved.
QString Store::perdaSshTarefaLonga() const {
    return especialOuPadrao(_texto(ch::tarefaLongaPerdaSsh), pausar, aguardar);
}
QCoro::Task<bool> Store::setPerdaSshTarefaLonga(QString acao) {
    return _gravar(ch::tarefaLongaPerdaSsh, especialOuPadrao(acao, pausar, aguardar));
}
// Kept under its own key, so the reaction to a lost network can differ from the one to a lost SSH
// connection.
QString Store::perdaRedeTarefaLonga() const {
    return especialOuPadrao(_texto(ch::tarefaLongaPerdaRede), pausar, aguardar);
}
QCoro::Task<bool> Store::setPerdaRedeTarefaLonga(QString acao) {
    return _gravar(ch::tarefaLongaPerdaRede, especialOuPadrao(acao, pausar, aguardar));
}

// In minutes: 480, or 8 hours, when nothing is stored, and held between 30 minutes and 2880, which
// is 48 hours. The setter uses the same bounds, so change them together.
qint64 Store::duracaoMaximaTarefaLongaMinutos() const {
    return std::clamp<qint64>(_inteiro(ch::tarefaLongaDuracaoMinutos, 480), 30, 2880);
}
QCoro::Task<bool> Store::setDuracaoMaximaTarefaLongaMinutos(qint64 minutos) {
    return _gravar(ch::tarefaLongaDuracaoMinutos, std::clamp<qint64>(minutos, 30, 2880));
}
// The budget is in cents. A missing value reads as 0 and a negative one is raised to 0, here and
// in the setter.
qint64 Store::orcamentoTarefaLongaCentavos() const {
    return std::clamp<qint64>(_inteiro(ch::tarefaLongaOrcamentoCentavos, 0), 0, 1'073'741'824);
}
QCoro::Task<bool> Store::setOrcamentoTarefaLongaCentavos(qint64 centavos) {
    return _gravar(ch::tarefaLongaOrcamentoCentavos, std::clamp<qint64>(centavos, 0, 1'073'741'824));
}
// On unless a false was stored.
bool Store::continuarTarefaLongaAutomaticamente() const {
    return _bool(ch::tarefaLongaContinuarAutomaticamente, true);
}
QCoro::Task<bool> Store::setContinuarTarefaLongaAutomaticamente(bool v) {
    return _gravar(ch::tarefaLongaContinuarAutomaticamente, v);
}
// Also on by default. The flag is separate from the profile and limits, so switching long tasks
// off and on again keeps them.
bool Store::tarefasLongasAtivas() const {
    return _bool(ch::tarefasLongasAtivas, true);
}
QCoro::Task<bool> Store::setTarefasLongasAtivas(bool v) {
    return _gravar(ch::tarefasLongasAtivas, v);
}
