/*
 * Checks the versions of the official provider clients, updates them, and brings the profiles that
 * use them up to date with new models and a renewed code-mode verdict. States, running checks and
 * running updates are keyed by the client's command, not the runtime id, so runtimes with the same
 * command share them. iniciar sets off a first check and a timer; conferirTodos goes through the
 * runtimes in use and hands available updates to atualizar when automatic updating is on. Account
 * and profiles can change while a coroutine waits, so both are looked at again before a profile is
 * written back.
 */
#include "core/provedores/atualizacao_provedores.h"

#include "core/base/assincrono.h"
#include "core/base/espera_com_prazo.h"
#include "core/provedores/certificacao_modelo.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "llm/registry.h"

#include <QSet>

namespace atualizacao_provedores {

// Keeps the order of the new list and never counts "auto": [a] before and [auto, a, b] after give
// [b].
QStringList modelosNovos(const QStringList& antes, const QStringList& depois) {
    QStringList r;
    for (const QString& m : depois)
        if (m != u"auto" && !antes.contains(m)) r << m;
    return r;
}

// An unset or empty list stays as it is, since adding to it would leave a list that names the new
// models alone. Models already in the list are not repeated.
void incorporarModelosNovos(ProviderProfile& perfil, const QStringList& novos) {
    if (!perfil.modelosVisiveis || perfil.modelosVisiveis->isEmpty() || novos.isEmpty()) return;
    QStringList lista = *perfil.modelosVisiveis;
    for (const QString& m : novos)
        if (!lista.contains(m)) lista << m;
    perfil.modelosVisiveis = lista;
}

// Three ids share the Qwen name; an unknown id comes back as it is, so a message still has
// something to show.
QString nomeDoClienteOficial(const QString& id) {
    if (id == u"codex") return QStringLiteral("Codex");
    if (id == u"claude") return QStringLiteral("Claude Code");
    if (id == u"gemini") return QStringLiteral("Gemini CLI");
    if (id == u"copilot") return QStringLiteral("Copilot CLI");
    if (id == u"qwen" || id == u"qwen-zai" || id == u"qwen-deepseek") return QStringLiteral("Qwen Code");
    if (id == u"muse") return QStringLiteral("Muse Code");
    return id;
}

namespace {

// Before the central state installs its profiles.
class SemPerfis final : public PerfisDoAtualizador {
public:
    // Empty answers and actions without effect let callers use perfis() without a null check.
    QList<ProviderProfile> provedores() const override { return {}; }
    void substituirPerfil(const ProviderProfile&) override {}
    QCoro::Task<QStringList> buscarModelos(ProviderProfile) override { co_return QStringList(); }
    QCoro::Task<> salvarProvedores() override { co_return; }
    QString rotuloDoModelo(const QString& modelo) const override { return modelo; }
    QString contaDasConversas() const override { return {}; }
    QList<ProviderProfile> perfisGerandoAgora() const override { return {}; }
};

// Returned by reference so that instalarPerfis can assign through it.
PerfisDoAtualizador*& instalados() {
    static PerfisDoAtualizador* p = nullptr;
    return p;
}

} // namespace

PerfisDoAtualizador& perfis() {
    static SemPerfis nenhum;
    PerfisDoAtualizador* p = instalados();
    return p ? *p : nenhum;
}

// The pointer is not owned: the object must live until another one, or null, is installed. Null
// brings back the empty profiles.
void instalarPerfis(PerfisDoAtualizador* perfis) {
    instalados() = perfis;
}

} // namespace atualizacao_provedores

namespace {

// The profile as the central state holds it now (none once it was removed).
std::optional<ProviderProfile> perfilPorId(const QString& id) {
    // Gives a copy; a change to it counts only once substituirPerfil takes it.
    for (const ProviderProfile& p : atualizacao_provedores::perfis().provedores())
        if (p.id == id) return p;
    return std::nullopt;
}

} // namespace

// ---- AtualizadorDeProvedores

using atualizacao_provedores::incorporarModelosNovos;
using atualizacao_provedores::modelosNovos;
using atualizacao_provedores::nomeDoClienteOficial;
using atualizacao_provedores::perfis;

// One running operation that several callers wait for. The first caller runs it and fills in the
// result or the error; each waiter then gets its own copy of the result, or the same exception.
template <typename T> struct AtualizadorDeProvedores::EmCurso {
    bool fim = false;
    T resultado{};
    std::exception_ptr erro;
    espera_com_prazo::Gatilho gatilho;

    QCoro::Task<T> esperar() {
        // Testing fim before waiting matters: whoever comes after the signal, as the first caller
        // itself does, returns at once instead of waiting for a signal that has passed.
        while (!fim)
            co_await espera_com_prazo::proximo(gatilho);
        if (erro) std::rethrow_exception(erro);
        co_return T(resultado);
    }
};

// Works once; later calls do nothing. The preference is read before the first check, which depends
// on it, and a failed read leaves the default in place.
void AtualizadorDeProvedores::iniciar() {
    if (_iniciado) return;
    _iniciado = true;
    try {
        if (auto v = _anfitriao.store().preferencias().lerBool(QString::fromUtf16(kPrefAutomatico)))
            _automatico = *v;
    } catch (...) {
    }
    assincrono::soltar(conferirTodos(true), QStringLiteral("[provedores] conferencia: "));
    _relogioDiario = std::make_unique<relogio::Temporizador>();
    _relogioDiario->setRepetir(true);
    connect(_relogioDiario.get(), &relogio::Temporizador::disparou, this, [this] {
        // The pointer comes in as a parameter because a coroutine copies its parameters into its
        // frame but not the captures of its lambda, and this lambda is gone once the slot returns.
        auto tique = [](AtualizadorDeProvedores* a) -> QCoro::Task<> {
            try {
                const qint64 em = a->_anfitriao.store()
                                      .preferencias()
                                      .lerInteiro(QString::fromUtf16(kPrefConferidoEm))
                                      .value_or(0);
                // The timer fires every kHoraMs, but a check is due only when kDiaMs has passed
                // since the stored time, so the count carries over a restart. No stored time reads
                // as 0 and is due. A failed check stores no time, so the next tick tries again.
                if (relogio::agoraMs() - em >= kDiaMs) co_await a->conferirTodos(true);
            } catch (...) {
            }
        };
        assincrono::soltar(tique(this), QStringLiteral("[provedores] diario: "));
    });
    _relogioDiario->iniciar(kHoraMs);
}

// Stops the timer and the notices, but does not cancel a check or update that is already running.
void AtualizadorDeProvedores::dispose() {
    _relogioDiario.reset();
    aviso = nullptr;
}

// Gives one runtime id per command, that of the first profile that has it, so a client shared by
// several profiles is checked and updated once. Profiles without an official account, a runtime
// this device supports or an official npm package are left out.
QStringList AtualizadorDeProvedores::runtimesEmUso() const {
    QStringList ids;
    QSet<QString> comandos;
    for (const ProviderProfile& p : perfis().provedores()) {
        if (!p.usaContaOficial() || p.runtimeId.isEmpty() ||
            !RuntimeOficial::suportadoNoDispositivo(p.runtimeId) ||
            !RuntimeOficial::pacoteNpmOficial(p.runtimeId))
            continue;
        const QString comando = RuntimeOficial::comando(p.runtimeId);
        if (comandos.contains(comando)) continue;
        comandos.insert(comando);
        ids << p.runtimeId;
    }
    return ids;
}

// Compared by command: a conversation on another runtime of the same client also holds the update
// back, since both run the same program.
bool AtualizadorDeProvedores::ocupado(const QString& runtimeId) const {
    const QString comando = RuntimeOficial::comando(runtimeId);
    for (const ProviderProfile& perfil : perfis().perfisGerandoAgora())
        if (perfil.usaContaOficial() && RuntimeOficial::comando(perfil.runtimeId) == comando) return true;
    return false;
}

EstadoAtualizacaoProvedor AtualizadorDeProvedores::estadoDe(const QString& runtimeId) const {
    return _estados.value(RuntimeOficial::comando(runtimeId));
}

// Counts clients, not profiles. It is busy during a round of checks and also while a single client
// in use is updating.
ResumoDasAtualizacoes AtualizadorDeProvedores::resumo() const {
    ResumoDasAtualizacoes r;
    r.automatico = _automatico;
    r.ocupado = _conferindo;
    for (const QString& id : runtimesEmUso()) {
        const EstadoAtualizacaoProvedor e = estadoDe(id);
        ++r.emUso;
        if (e.disponivel) ++r.disponiveis;
        if (e.atualizando) r.ocupado = true;
    }
    return r;
}

// Every write to _estados goes through here, so no change misses its signal. The key is the
// command, not the runtime id.
void AtualizadorDeProvedores::_definir(const QString& comando, EstadoAtualizacaoProvedor estado) {
    _estados.insert(comando, std::move(estado));
    Q_EMIT mudou();
}

// The switch changes in memory first, so a failed write still leaves it in force for this run.
// When a round is already going, the new one returns at once, but an automatic round reads
// _automatico again for each client and picks the change up.
void AtualizadorDeProvedores::definirAutomatico(bool ligado) {
    _automatico = ligado;
    Q_EMIT mudou();
    try {
        [[maybe_unused]] auto gravacao =
            _anfitriao.store().preferencias().gravar(QString::fromUtf16(kPrefAutomatico), ligado);
    } catch (...) {
    }
    if (ligado) assincrono::soltar(conferirTodos(true), QStringLiteral("[provedores] conferencia: "));
}

QCoro::Task<> AtualizadorDeProvedores::conferirTodos(bool automatico) {
    // A second caller returns at once, without waiting for the running round.
    if (_conferindo) co_return;
    _conferindo = true;
    Q_EMIT mudou();
    // Kept aside so that _conferindo is cleared and the change announced before the error goes on;
    // otherwise no later round could start.
    std::exception_ptr falha;
    try {
        for (const QString& id : runtimesEmUso()) {
            const EstadoAtualizacaoProvedor estado = co_await conferir(id);
            // The parameter says the round may install, the member that the person allows it; both
            // are needed. A busy client is left for a later round.
            if (automatico && _automatico && estado.disponivel && !ocupado(id)) co_await atualizar(id, true);
        }
    } catch (...) {
        falha = std::current_exception();
    }
    if (!falha) {
        try {
            [[maybe_unused]] auto gravacao = _anfitriao.store().preferencias().gravar(
                QString::fromUtf16(kPrefConferidoEm), relogio::agoraMs());
        } catch (...) {
        }
    }
    _conferindo = false;
    Q_EMIT mudou();
    if (falha) std::rethrow_exception(falha);
}

// Callers that ask for the same command during a check share its result. The entry goes into the
// map before the first wait, or a second caller could start another check.
QCoro::Task<EstadoAtualizacaoProvedor> AtualizadorDeProvedores::conferir(QString runtimeId) {
    const QString comando = RuntimeOficial::comando(runtimeId);
    if (auto emCurso = _checagens.value(comando)) co_return co_await emCurso->esperar();
    auto emCurso = std::make_shared<EmCurso<EstadoAtualizacaoProvedor>>();
    _checagens.insert(comando, emCurso);
    try {
        emCurso->resultado = co_await _conferir(comando, runtimeId);
    } catch (...) {
        emCurso->erro = std::current_exception();
    }
    // The order matters: fim is set before the signal, or the woken waiters would go back to
    // waiting, and the entry is gone by then, so a new request starts a new check.
    emCurso->fim = true;
    _checagens.remove(comando);
    Q_EMIT emCurso->gatilho.disparou();
    co_return co_await emCurso->esperar();
}

QCoro::Task<EstadoAtualizacaoProvedor> AtualizadorDeProvedores::_conferir(QString comando,
                                                                          QString runtimeId) {
    const VersaoDoRuntime v = co_await RuntimeOficial::conferirVersao(runtimeId);
    // Read after the wait, so that a progress line or an update flag set meanwhile is not
    // overwritten with old values.
    EstadoAtualizacaoProvedor e = _estados.value(comando);
    e.instalada = v.instalada;
    e.ultima = v.ultima;
    e.disponivel = v.disponivel;
    _definir(comando, e);
    co_return e;
}

// Shares a running update just as conferir shares a check; a caller who joins gets the result of
// the first call, along with that call's silencioso.
QCoro::Task<ResultadoAtualizacaoRuntime> AtualizadorDeProvedores::atualizar(QString runtimeId,
                                                                            bool silencioso) {
    const QString comando = RuntimeOficial::comando(runtimeId);
    if (auto emCurso = _atualizacoes.value(comando)) co_return co_await emCurso->esperar();
    auto emCurso = std::make_shared<EmCurso<ResultadoAtualizacaoRuntime>>();
    _atualizacoes.insert(comando, emCurso);
    try {
        emCurso->resultado = co_await _atualizar(comando, runtimeId, silencioso);
    } catch (...) {
        emCurso->erro = std::current_exception();
    }
    emCurso->fim = true;
    _atualizacoes.remove(comando);
    // Only an update that ended in an exception still has the flag set here; without this step the
    // client would show as updating for good.
    if (EstadoAtualizacaoProvedor e = _estados.value(comando); e.atualizando) {
        e.atualizando = false;
        e.linha.clear();
        _definir(comando, e);
    }
    Q_EMIT emCurso->gatilho.disparou();
    co_return co_await emCurso->esperar();
}

// Runs the client's updater, refreshes the models and verdicts of its profiles, saves them once,
// and then records the state and gives notice. A failed update skips the profiles but still has
// its version read and its state recorded.
QCoro::Task<ResultadoAtualizacaoRuntime>
AtualizadorDeProvedores::_atualizar(QString comando, QString runtimeId, bool silencioso) {
    const QString nome = nomeDoClienteOficial(runtimeId);
    // A client in use by a conversation is not touched. Only an update the person asked for leaves
    // the reason in the state; a silent one passes without a trace.
    if (ocupado(runtimeId)) {
        ResultadoAtualizacaoRuntime r;
        r.mensagem = QString::fromUtf16(kOcupado);
        if (!silencioso) {
            EstadoAtualizacaoProvedor e = _estados.value(comando);
            e.erro = r.mensagem;
            _definir(comando, e);
        }
        co_return r;
    }
    {
        EstadoAtualizacaoProvedor e = _estados.value(comando);
        e.atualizando = true;
        e.erro.clear();
        e.linha.clear();
        _definir(comando, e);
    }
    const QString dono = perfis().contaDasConversas();
    const qint64 geracao = _anfitriao.store().geracaoContaLocal();
    // Both the account and the store's generation must still match, so that models fetched for one
    // account do not end up in the profiles of another. The references it captures stay valid
    // because _recertificar is awaited within this frame.
    auto mesmaConta = [&] {
        return perfis().contaDasConversas() == dono && _anfitriao.store().geracaoContaLocal() == geracao;
    };

    const ResultadoAtualizacaoRuntime r =
        co_await RuntimeOficial::atualizar(runtimeId, [this, comando](QString linha) {
            EstadoAtualizacaoProvedor e = _estados.value(comando);
            e.linha = linha;
            _definir(comando, e);
        });

    QStringList modelosNovosDaAtualizacao;
    bool certificacaoMudou = false;
    if (r.sucesso && mesmaConta()) {
        // Loops over a copy, as profiles are replaced along the way.
        const QList<ProviderProfile> copia = perfis().provedores();
        for (const ProviderProfile& perfil : copia) {
            if (!mesmaConta()) break;
            if (!perfil.usaContaOficial() || RuntimeOficial::comando(perfil.runtimeId) != comando) continue;
            try {
                const QStringList antes = perfil.models;
                const QStringList depois = co_await perfis().buscarModelos(perfil);
                if (!mesmaConta()) break;
                const QStringList novos = modelosNovos(antes, depois);
                if (!novos.isEmpty()) {
                    // The profile is read again after the fetch and only its model lists change,
                    // so an edit made meanwhile survives. A profile removed meanwhile is not
                    // brought back.
                    if (std::optional<ProviderProfile> atual = perfilPorId(perfil.id)) {
                        atual->models = depois;
                        incorporarModelosNovos(*atual, novos);
                        perfis().substituirPerfil(*atual);
                    }
                    for (const QString& m : novos)
                        if (!modelosNovosDaAtualizacao.contains(m)) modelosNovosDaAtualizacao << m;
                }
            } catch (...) {
                // The models are refreshed again the next time the profile opens.
            }
            if (!mesmaConta()) break;
            // A new version may change what the client can do in code mode: its verdict is
            // renewed, unless a conversation uses it now or a silent update changed nothing.
            if (ocupado(runtimeId) || (silencioso && r.versaoDepois == r.versaoAntes)) continue;
            if (co_await _recertificar(comando, runtimeId, perfil.id, mesmaConta)) certificacaoMudou = true;
        }
        if (mesmaConta() && (!modelosNovosDaAtualizacao.isEmpty() || certificacaoMudou))
            co_await perfis().salvarProvedores();
    }

    const VersaoDoRuntime v = co_await RuntimeOficial::conferirVersao(runtimeId);
    // Starts from the state as it is now, after the last wait. When the installed version cannot
    // be read, the one the updater reported stands in.
    EstadoAtualizacaoProvedor e = _estados.value(comando);
    e.instalada = v.instalada.isEmpty() ? r.versaoDepois : v.instalada;
    e.ultima = v.ultima;
    e.disponivel = v.disponivel;
    e.atualizando = false;
    e.linha.clear();
    e.erro = r.sucesso ? QString() : r.mensagem;
    e.passoManual = r.sucesso ? QString() : r.passoManual;
    _definir(comando, e);

    // Tested this late because dispose may have cleared it during the update. A success gives
    // notice only if the version changed, as in "Codex atualizado para X — modelos novos: a, b"; a
    // failure only if silent, since otherwise the caller has the result in hand.
    if (aviso) {
        if (r.sucesso && r.versaoDepois != r.versaoAntes) {
            QString texto =
                nome + u' ' + idioma::t(QStringLiteral("atualizado para")) + u' ' + r.versaoDepois;
            if (!modelosNovosDaAtualizacao.isEmpty()) {
                QStringList rotulos;
                for (const QString& m : modelosNovosDaAtualizacao)
                    rotulos << perfis().rotuloDoModelo(m);
                texto += u" — " + idioma::t(QStringLiteral("modelos novos")) + u": " + rotulos.join(u", ");
            }
            aviso(texto);
        } else if (!r.sucesso && silencioso) {
            aviso(idioma::t(QStringLiteral("Não consegui atualizar o")) + u' ' + nome + u". " +
                  idioma::t(QStringLiteral("Veja o passo manual em Ajustes › Provedores.")));
        }
    }
    co_return r;
}

// Tells whether the profile was given a new verdict. Any exception counts as no, so one profile
// cannot stop the update of the others.
QCoro::Task<bool> AtualizadorDeProvedores::_recertificar(QString comando, QString runtimeId, QString perfilId,
                                                         std::function<bool()> mesmaConta) {
    {
        EstadoAtualizacaoProvedor e = _estados.value(comando);
        e.linha = idioma::t(QStringLiteral("Verificando compatibilidade Code…"));
        _definir(comando, e);
    }
    try {
        const QString versao = co_await RuntimeOficial::versaoInstalada(runtimeId);
        const std::optional<ProviderProfile> lido = perfilPorId(perfilId);
        if (!lido || !mesmaConta()) co_return false;
        // The verdict is written only into the profile as it was: an edit meanwhile wins.
        const Json comoEra = lido->toJson();
        // True while the account is the same, the client is idle and the profile equals its
        // earlier JSON. One changed field is enough to drop the renewal.
        auto aindaQuer = [this, runtimeId, perfilId, comoEra, mesmaConta] {
            const std::optional<ProviderProfile> agora = perfilPorId(perfilId);
            return mesmaConta() && !ocupado(runtimeId) && agora && agora->toJson() == comoEra;
        };
        ProviderProfile renovado = *lido;
        const std::shared_ptr<LlmTransport> transporte = registry::transportFor(renovado);
        const bool mudou = co_await CertificacaoDeModelo::renovarRuntimeAposAtualizacao(aindaQuer, renovado,
                                                                                        *transporte, versao);
        // Asked once more here, because the profile may have changed since the renewal last
        // looked; writing the copy then would undo that edit.
        if (!mudou || !aindaQuer()) co_return false;
        perfis().substituirPerfil(renovado);
        co_return true;
    } catch (...) {
        // This profile keeps its verdict; the next ones are still renewed.
        co_return false;
    }
}

// One client after another. An empty latest version means there is no check result yet, so that
// check comes first. These updates are not silent: a busy client shows its reason in the state.
QCoro::Task<> AtualizadorDeProvedores::atualizarTodos() {
    for (const QString& id : runtimesEmUso()) {
        EstadoAtualizacaoProvedor e = estadoDe(id);
        if (e.ultima.isEmpty()) e = co_await conferir(id);
        if (e.disponivel) co_await atualizar(id);
    }
}
