/*
 * Opens the preferences, brings older settings to their present keys and gives the rest of the
 * store its typed access to them. Reads and writes go through one checked accessor, which throws
 * until `init` has loaded the file. `init` loads first, then measures the hardware, then runs the
 * migrations, since these read and write the loaded values. The local account, trimmed and
 * lower-cased, determines the owner keys. Secrets go to the vault instead, and leaving an account
 * clears both places.
 */
#include "data/store.h"

#include "core/base/erros.h"
#include "core/texto/idioma.h"
#include "data/store_chaves.h"
#include "plataforma/pastas.h"
#include "plataforma/sonda_de_hardware.h"

#include <QCryptographicHash>

namespace ch = store_chaves;

namespace {
QString normalizar(const QString& conta) {
    return conta.trimmed().toLower();
}
} // namespace

Store::Store(std::unique_ptr<CofreSeguro> cofre) : _cofre(std::move(cofre)) {}

// Work that still holds a copy of `_vivo` can see the store is gone. The language preference is
// withdrawn because its functions hold a bare pointer to this store.
Store::~Store() {
    *_vivo = false;
    Idioma::esquecerPreferencia(this);
}

Idioma::Preferencia Store::preferenciaDeIdioma() {
    Idioma::Preferencia p;
    // The same pointer the destructor gives to `esquecerPreferencia`, which is how the
    // registration is matched to its store.
    p.dono = this;
    p.ler = [this] { return idioma(); };
    p.gravar = [this](QString codigo) -> QCoro::Task<> { co_await setIdioma(std::move(codigo)); };
    return p;
}

QString Store::caminhoDasPreferencias() {
    return pastas::noSuporte(QStringLiteral("preferencias.json"));
}

QString Store::digest(const QString& texto) {
    // The text is hashed as UTF-8 and gives 64 lower-case hex characters, whatever its length.
    return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// ---- Access to the preferences

Preferencias& Store::_p() const {
    if (!_prefs || !_preferenciasCarregadas) {
        throw ErroDeEstado(QStringLiteral("o Store ainda não foi aberto (Store::init)"));
    }
    return *_prefs;
}

bool Store::_bool(const QString& chave, bool padrao) const {
    return _p().lerBool(chave).value_or(padrao);
}

qint64 Store::_inteiro(const QString& chave, qint64 padrao) const {
    return _p().lerInteiro(chave).value_or(padrao);
}

QString Store::_texto(const QString& chave, const QString& padrao) const {
    return _p().lerTexto(chave).value_or(padrao);
}

std::optional<QString> Store::_textoOuNada(const QString& chave) const {
    return _p().lerTexto(chave);
}

// Not a coroutine itself: on an unopened store the error is thrown at the call, not when the task
// is awaited. The same holds for `_remover` and `_gravarJson`.
QCoro::Task<bool> Store::_gravar(QString chave, ValorDePreferencia valor) {
    return _p().gravar(std::move(chave), std::move(valor));
}

QCoro::Task<bool> Store::_remover(QString chave) {
    return _p().remover(std::move(chave));
}

QCoro::Task<bool> Store::_gravarJson(QString chave, const Json& valor) {
    return _gravar(std::move(chave), json::texto(valor));
}

// ---- Opening

QCoro::Task<> Store::init() {
    ++_aberturas;
    // A second opening keeps the values already in memory: they hold every change,
    // also those whose file write is still pending.
    if (!_prefs) _prefs = co_await Preferencias::abrir(caminhoDasPreferencias());
    // Must be set before the steps below, since `_p()` throws while it is false.
    _preferenciasCarregadas = true;

#if defined(Q_OS_LINUX) || defined(Q_OS_MACOS) || defined(Q_OS_WIN)
    // Shared by every store in the process. If the measurement throws, it stays empty and the next
    // opening measures again.
    static std::optional<HardwareTarefaLonga> medidoNoProcesso;
    if (!medidoNoProcesso) medidoNoProcesso = co_await hardware_tarefa_longa::detectarHardwareTarefaLonga();
    _hardware = *medidoNoProcesso;
#else
    _hardware = HardwareTarefaLonga{};
#endif

    // Only an absent profile is derived from the older preferences; one already stored is left
    // alone.
    if (!_p().contem(ch::tarefaLongaPerfil)) {
        const auto perfil = perfil_tarefa_longa::migrarPerfilTarefaLonga(_p().retrato());
        co_await _gravar(ch::tarefaLongaPerfil, perfil_tarefa_longa::nome(perfil));
    }
    co_await _migrarPermissoes();
    co_await _migrarPersonalidade();
    co_await _migrarECarregarTokensMcp();
    co_await _migrarECarregarUrlsDeProvedores();
}

QCoro::Task<> Store::_migrarPermissoes() {
    const auto legado = _p().lerTexto(ch::permissoes);
    if (!legado || _p().lerBool(ch::permissoesLegadoAdotado).value_or(false)) co_return;
    const QString global = chaveDasPermissoes(QString());
    // A value already under the new key wins over the legacy one.
    if (!_p().contem(global)) co_await _gravar(global, *legado);
    // Marked last: if the opening stops before this, the next one repeats the step, and the check
    // above keeps what was already copied.
    co_await _gravar(ch::permissoesLegadoAdotado, true);
}

QCoro::Task<> Store::_migrarPersonalidade() {
    if (_p().lerBool(ch::personalidadeMigrada).value_or(false)) co_return;
    const QString prompt = _texto(ch::systemPrompt).trimmed();
    if (!_p().contem(ch::personalidade)) {
        // A person who had written a system prompt keeps its effect as the custom tone; an empty
        // or blank prompt gives "amigavel".
        co_await _gravar(ch::personalidade,
                         prompt.isEmpty() ? QStringLiteral("amigavel") : QStringLiteral("personalizada"));
    }
    // Checked apart from the tone, so the prompt is kept as the custom text even when another tone
    // is already stored.
    if (!prompt.isEmpty() && !_p().contem(ch::personalidadePrompt)) {
        co_await _gravar(ch::personalidadePrompt, prompt);
    }
    co_await _gravar(ch::personalidadeMigrada, true);
}

// ---- Owner of the local data

QString Store::chaveDasTarefasDaConta(const QString& conta) {
    // Stored data is found by this hash, so changing the prefix or the normalising would change
    // the key of every account. " Ana " and "ana" give the same key.
    return digest(QStringLiteral("lumora-tarefa-owner-v1:") + normalizar(conta));
}

QString Store::chaveDoDonoDasTarefas() const {
    const QString conta = normalizar(contaLocal());
    // The cached account starts as a single NUL character, so an empty account still differs from
    // it at the first call and gets its key computed.
    if (conta != _contaDoDonoEmCache) {
        _contaDoDonoEmCache = conta;
        _chaveDoDonoEmCache = chaveDasTarefasDaConta(conta);
    }
    return _chaveDoDonoEmCache;
}

QString Store::contaLocal() const {
    return _texto(ch::contaLocal);
}

QCoro::Task<bool> Store::setContaLocal(QString conta) {
    // Compared before the write replaces the old value. Going from "Ana" to "ana " stores the new
    // text but is the same owner, so the generation stays.
    if (normalizar(conta) != normalizar(contaLocal())) ++_geracaoContaLocal;
    return _gravar(ch::contaLocal, std::move(conta));
}

QString Store::donoDasPermissoes() const {
    // Answers with an empty owner before the opening, where `contaLocal()` would throw.
    if (!_preferenciasCarregadas) return {};
    return normalizar(contaLocal());
}

// ---- General vault operations

QCoro::Task<> Store::gravarSegredo(QString nome, QString valor) {
    std::exception_ptr falha;
    try {
        co_await _cofre->gravar(std::move(nome), std::move(valor));
    } catch (...) {
        falha = std::current_exception();
    }
    // `falha` is null when the write succeeded; otherwise whatever the vault threw leaves here as
    // one type.
    if (falha) throw CofreIndisponivel::de(falha);
}

QCoro::Task<std::optional<QString>> Store::lerSegredo(QString nome) {
    co_return co_await _cofre->ler(std::move(nome));
}

// ---- Leaving an account

QCoro::Task<> Store::apagarDadosDaConta() {
    // The secrets go first, while the stored channel list can still give their ids; the removals
    // below take the list away. A vault failure is swallowed, so it does not stop the rest of the
    // wipe.
    for (const auto& [id, expiraEm] : _metadadosCanaisExecutor()) {
        co_await _apagarIgnorando(ch::cofreExecutorChannel + id);
    }
    // `contaLocal` is not among these keys, so the wipe leaves the local account, and the owner
    // key derived from it, as they were.
    static const QLatin1String chaves[] = {
        ch::projetos,
        ch::projetosEm,
        ch::projetosApagados,
        ch::pastasChat,
        ch::pastasEm,
        ch::pastasApagadas,
        ch::ordemPastas,
        ch::ordemPastasEm,
        ch::activeConversation,
        ch::lastSync,
        ch::executorChannels,
        ch::metricasCodingEventos,
        ch::codigoCompartilharMetricas,
        ch::sincronizarImportacoes,
        ch::fontesImportacaoSincronizadas,
        ch::retratoConta,
    };
    for (QLatin1String chave : chaves)
        co_await _remover(chave);
}
