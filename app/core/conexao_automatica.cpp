/*
 * Keeps the per-account switches for automatic SSH connections and drives each destination through
 * connecting, watching and retrying. iniciar and tentarAgora lead to _tentar, whose result goes to
 * _acompanhar on success or _falhou on failure; a loss seen by _terminalMudou returns to _falhou,
 * whose timer calls _tentar again. The maps share the key made by DestinoAutomatico::chave. Work
 * that outlives a call is checked on resuming: _geracao makes everything begun earlier stale, and
 * the token in _emVoo does so for one attempt. The public reads and switches call _carregar first,
 * so a change of account is noticed there.
 */
#include "core/conexao_automatica.h"

#include "core/assincrono.h"
#include "core/json.h"
#include "core/relogio.h"

#include <algorithm>

namespace {

// A QSet has no stable order; sorting makes equal switches produce equal stored text.
QStringList ordenadas(const QSet<QString>& chaves) {
    QStringList lista(chaves.begin(), chaves.end());
    std::sort(lista.begin(), lista.end());
    return lista;
}

Json lista(const QStringList& chaves) {
    Json l = Json::array();
    for (const QString& c : chaves)
        l.push_back(json::js(c));
    return l;
}

// The caller must have checked that the field exists, because indexing a const object does not
// create a missing one. Items that are not strings are skipped.
void lerTextos(const Json& objeto, const char* nome, QSet<QString>& destino) {
    for (const Json& item : objeto[nome])
        if (item.is_string()) destino.insert(json::qs(item));
}

} // namespace

// User " root ", host " NAS " and port 22 give "root@nas:22". The user keeps its case, so "Root"
// and "root" are two destinations.
QString DestinoAutomatico::chave() const {
    return usuario.trimmed() + u'@' + host.trimmed().toLower() + u':' + QString::number(porta);
}

ConexaoAutomatica& ConexaoAutomatica::instance() {
    static ConexaoAutomatica c;
    return c;
}

QString ConexaoAutomatica::_contaAtual() const {
    return chaveDaConta ? chaveDaConta() : QString();
}

void ConexaoAutomatica::_carregar() {
    const QString conta = _contaAtual();
    if (_contaCarregada && *_contaCarregada == conta) return;
    // Another account was loaded before: its attempts, timers and listeners end here, and the new
    // generation turns away whatever is still suspended.
    if (_contaCarregada) {
        ++_geracao;
        _pararAgendamentos();
        _conhecidos.clear();
    }
    // Set before reading, so a missing or broken state is not read again on every call for the
    // same account.
    _contaCarregada = conta;
    _global = true;
    _ligadas.clear();
    _desligadas.clear();
    _legado = false;
    try {
        const std::optional<QString> texto = ler ? ler(conta) : std::nullopt;
        const std::optional<Json> j = texto ? json::tentarLer(*texto) : std::nullopt;
        if (!j || !j->is_object()) return;
        const Json* global = json::campo(*j, "global");
        // Only a stored false switches it off; a missing or non-boolean value leaves it on.
        _global = !(global && global->is_boolean() && !global->get<bool>());
        if (const Json* d = json::campo(*j, "destinos"); d && d->is_array())
            lerTextos(*j, "destinos", _ligadas);
        const Json* desligadas = json::campo(*j, "desligadas");
        // Text without the list of explicit refusals is the older form. iniciar converts it, since
        // the destinations must be known for that.
        _legado = !desligadas || !desligadas->is_array();
        if (!_legado) lerTextos(*j, "desligadas", _desligadas);
    } catch (...) {
        // Unreadable state means the defaults.
        _global = true;
        _ligadas.clear();
        _desligadas.clear();
        _legado = false;
    }
}

QCoro::Task<> ConexaoAutomatica::_salvar() {
    if (!gravar || !_contaCarregada) co_return;
    // The text is complete before the wait, so switches changed during the write do not alter it.
    const Json j{{"global", _global},
                 {"destinos", lista(ordenadas(_ligadas))},
                 {"desligadas", lista(ordenadas(_desligadas))}};
    try {
        co_await gravar(*_contaCarregada, json::texto(j));
    } catch (...) {
        // The switches stay as they are in memory; the next change saves again.
    }
}

bool ConexaoAutomatica::global() {
    _carregar();
    return _global;
}

bool ConexaoAutomatica::ligadaPara(const QString& chave) {
    _carregar();
    return _ligadas.contains(chave);
}

bool ConexaoAutomatica::ativaPara(const QString& chave) {
    _carregar();
    return _global && _ligadas.contains(chave);
}

// The switches outrank the recorded state: a destination that is off, by itself or globally,
// reports desligada whatever _estados holds.
EstadoAutoConexao ConexaoAutomatica::estadoDe(const QString& chave) {
    if (!ativaPara(chave)) return EstadoAutoConexao::desligada;
    return _estados.value(chave, EstadoAutoConexao::desligada);
}

QCoro::Task<> ConexaoAutomatica::iniciar(QList<DestinoAutomatico> destinos) {
    _carregar();
    QSet<QString> dadas;
    for (const DestinoAutomatico& d : destinos)
        dadas.insert(d.chave());
    // Destinations missing from the new list are forgotten along with their retry and listener;
    // their switches remain for when they return.
    for (auto it = _conhecidos.begin(); it != _conhecidos.end();) {
        if (dadas.contains(it.key())) {
            ++it;
            continue;
        }
        _pararDestino(it.key());
        it = _conhecidos.erase(it);
    }
    // A stored state from before the explicit-off list: what was not on stays off.
    bool mudou = _legado;
    for (const DestinoAutomatico& d : destinos) {
        const QString k = d.chave();
        // Must come before the default is consulted: otherwise a destination left off in the older
        // form could be switched on by ligadaPorPadrao.
        if (_legado && !_ligadas.contains(k)) _desligadas.insert(k);
        if (!_ligadas.contains(k) && !_desligadas.contains(k) && ligadaPorPadrao && ligadaPorPadrao(d)) {
            _ligadas.insert(k);
            mudou = true;
        }
    }
    _legado = false;
    const QString conta = *_contaCarregada;
    const quint64 geracao = _geracao;
    if (mudou) co_await _salvar();
    // The wait may have let the account change or everything be stopped. The global switch is
    // tested only here, so new defaults are saved even while it is off.
    if (_contaAtual() != conta || _geracao != geracao || !_global) co_return;

    std::vector<QCoro::Task<>> tentativas;
    for (const DestinoAutomatico& d : destinos) {
        const QString k = d.chave();
        if (!_ligadas.contains(k)) continue;
        _conhecidos.insert(k, d);
        // Running and connected destinations need nothing, and the two parked states wait for the
        // person. This also covers a destination listed twice, because the first _tentar has
        // already set conectando.
        switch (_estados.value(k, EstadoAutoConexao::desligada)) {
        case EstadoAutoConexao::conectando:
        case EstadoAutoConexao::conectada:
        case EstadoAutoConexao::precisaEntrar:
        case EstadoAutoConexao::parada:
            continue;
        default:
            break;
        }
        if (_temReligacao(k)) continue;
        tentativas.push_back(_tentar(k, geracao)); // started here: they run side by side
    }
    for (QCoro::Task<>& t : tentativas)
        co_await std::move(t);
}

QCoro::Task<> ConexaoAutomatica::_tentar(QString chave, quint64 geracao) {
    if (!ativaPara(chave) || geracao != _geracao || !_conhecidos.contains(chave) || !conectar ||
        _emVoo.contains(chave))
        co_return;
    // Tokens start at 1, so the 0 that _emVoo.value gives for a removed key never equals one.
    // Stopping a destination thus needs no handle on its attempt: removing the entry is enough to
    // have the result dropped.
    const quint64 token = ++_ultimoToken;
    _emVoo.insert(chave, token);
    _pararReligacao(chave);
    _mudar(chave, EstadoAutoConexao::conectando);

    SessaoAutomatica sessao;
    try {
        sessao = co_await conectar(_conhecidos.value(chave));
    } catch (...) {
        sessao = SessaoAutomatica{}; // a throwing connection is a passing failure
    }
    // Stopped meanwhile (this destination, everything, or another account): dropped.
    if (_emVoo.value(chave) != token) co_return;
    _emVoo.remove(chave);
    if (!ativaPara(chave) || geracao != _geracao) co_return;
    if (!sessao.conectada) {
        _falhou(chave, sessao.falha, geracao);
        co_return;
    }
    // A success clears the count, so the next loss starts again from the first wait.
    _tentativas.remove(chave);
    _estados.insert(chave, EstadoAutoConexao::conectada);
    _acompanhar(chave, sessao, geracao);
    Q_EMIT mudou();
}

// Refused credentials and a changed identity end the retries, as repeating them would give the
// same answer. A passing failure raises the count and arms a timer: after two failures in a row,
// the next is attempt 3 and waits accordingly.
void ConexaoAutomatica::_falhou(const QString& chave, TipoDaFalhaSsh tipo, quint64 geracao) {
    switch (tipo) {
    case TipoDaFalhaSsh::credencial:
        _estados.insert(chave, EstadoAutoConexao::precisaEntrar);
        _tentativas.remove(chave);
        break;
    case TipoDaFalhaSsh::identidade:
        _estados.insert(chave, EstadoAutoConexao::parada);
        _tentativas.remove(chave);
        break;
    case TipoDaFalhaSsh::passageira: {
        const int tentativa = _tentativas.value(chave) + 1;
        _tentativas.insert(chave, tentativa);
        _estados.insert(chave, EstadoAutoConexao::aguardando);
        _pararReligacao(chave);
        auto temporizador = std::make_unique<relogio::Temporizador>();
        relogio::Temporizador* t = temporizador.get();
        connect(t, &relogio::Temporizador::disparou, this, [this, chave, geracao, t] {
            // The entry leaves the map before the retry, since iniciar skips any key that still
            // has a timer. Comparing the pointer keeps a newer timer under the same key untouched.
            const auto it = _temporizadores.find(chave);
            if (it != _temporizadores.end() && it->second.get() == t) {
                it->second.release()->deleteLater(); // it is the sender
                _temporizadores.erase(it);
            }
            assincrono::soltar(_tentar(chave, geracao),
                               QStringLiteral("[conexao-automatica] nova tentativa: "));
        });
        const qint64 espera =
            esperaParaReligar ? esperaParaReligar(tentativa) : falha_ssh::esperaParaReligar(tentativa);
        t->iniciar(espera);
        _temporizadores[chave] = std::move(temporizador);
        break;
    }
    }
    Q_EMIT mudou();
}

void ConexaoAutomatica::_acompanhar(const QString& chave, const SessaoAutomatica& sessao, quint64 geracao) {
    // The old listener goes first, so one key never has two. A session lacking any of the three
    // parts below is not watched, though it stays marked as connected.
    _removerOuvinte(chave);
    if (!sessao.terminal || !sessao.viva || !sessao.ouvir) return;
    _ouvintes.insert(
        chave, sessao.ouvir([this, chave, sessao, geracao] { _terminalMudou(chave, sessao, geracao); }));
}

void ConexaoAutomatica::_terminalMudou(const QString& chave, const SessaoAutomatica& sessao,
                                       quint64 geracao) {
    if (!ativaPara(chave) || geracao != _geracao) return;
    const EstadoAutoConexao estado = _estados.value(chave, EstadoAutoConexao::desligada);
    if (sessao.viva()) {
        _mudar(chave, EstadoAutoConexao::conectada);
        return;
    }
    // The loss was handled already.
    if (estado != EstadoAutoConexao::conectada) return;
    _removerOuvinte(chave);
    // A session the person closed must not come back by itself, so it is parked rather than
    // retried.
    if (sessao.fechadaPeloTerminal && sessao.fechadaPeloTerminal()) {
        _mudar(chave, EstadoAutoConexao::parada);
        return;
    }
    _falhou(chave, TipoDaFalhaSsh::passageira, geracao);
}

void ConexaoAutomatica::_mudar(const QString& chave, EstadoAutoConexao estado) {
    // The contains test matters because value gives desligada for an absent key, which would
    // otherwise pass for a recorded state.
    if (_estados.contains(chave) && _estados.value(chave) == estado) return;
    _estados.insert(chave, estado);
    Q_EMIT mudou();
}

// Each branch removes the key from the opposite set, so a destination is never in both. Keeping
// the refusal in _desligadas is what stops ligadaPorPadrao and registrarUso from switching it on
// again.
QCoro::Task<> ConexaoAutomatica::definir(DestinoAutomatico destino, bool ligada) {
    _carregar();
    const QString k = destino.chave();
    if (ligada) {
        _desligadas.remove(k);
        _ligadas.insert(k);
    } else {
        _ligadas.remove(k);
        _desligadas.insert(k);
        _pararDestino(k);
    }
    Q_EMIT mudou();
    co_await _salvar();
}

QCoro::Task<> ConexaoAutomatica::definirGlobal(bool ligado) {
    _carregar();
    if (ligado == _global) co_return;
    _global = ligado;
    if (!ligado) {
        // Stales the suspended attempts and timers. _conhecidos stays, and switching back on waits
        // for the next iniciar or tentarAgora to connect.
        ++_geracao;
        _pararAgendamentos();
    }
    Q_EMIT mudou();
    co_await _salvar();
}

QCoro::Task<> ConexaoAutomatica::registrarUso(DestinoAutomatico destino) {
    _carregar();
    const QString k = destino.chave();
    if (_ligadas.contains(k) || _desligadas.contains(k)) co_return;
    co_await definir(std::move(destino), true);
}

void ConexaoAutomatica::observar(const DestinoAutomatico& destino, SessaoAutomatica sessao) {
    const QString k = destino.chave();
    if (!ativaPara(k) || !sessao.conectada) return;
    // Needed for a later retry, since _tentar gives up on a key that _conhecidos does not hold.
    _conhecidos.insert(k, destino);
    _pararReligacao(k);
    _tentativas.remove(k);
    _estados.insert(k, EstadoAutoConexao::conectada);
    _acompanhar(k, sessao, _geracao);
    Q_EMIT mudou();
}

// Reaches parked destinations because _tentar, unlike iniciar, does not look at the state. The
// switches still apply, and an attempt already running is not doubled.
QCoro::Task<> ConexaoAutomatica::tentarAgora(DestinoAutomatico destino) {
    _carregar();
    const QString k = destino.chave();
    _conhecidos.insert(k, destino);
    _tentativas.remove(k);
    co_await _tentar(k, _geracao);
}

void ConexaoAutomatica::_pararReligacao(const QString& chave) {
    const auto it = _temporizadores.find(chave);
    if (it == _temporizadores.end()) return;
    it->second->parar();
    // Ownership leaves the unique_ptr and deletion waits for the event loop, as this can run
    // within the timer's own signal.
    it->second.release()->deleteLater();
    _temporizadores.erase(it);
}

void ConexaoAutomatica::_removerOuvinte(const QString& chave) {
    const auto it = _ouvintes.find(chave);
    if (it == _ouvintes.end()) return;
    QObject::disconnect(it.value());
    _ouvintes.erase(it);
}

void ConexaoAutomatica::_pararDestino(const QString& chave) {
    // Makes a running attempt discard its result when it resumes; the connection call itself is
    // not interrupted.
    _emVoo.remove(chave);
    _pararReligacao(chave);
    _tentativas.remove(chave);
    _estados.remove(chave);
    _removerOuvinte(chave);
}

void ConexaoAutomatica::_pararAgendamentos() {
    _emVoo.clear();
    // Each call erases the first entry, so the loop restarts from begin instead of holding an
    // iterator that would become invalid.
    while (!_temporizadores.empty())
        _pararReligacao(_temporizadores.begin()->first);
    _tentativas.clear();
    for (const QMetaObject::Connection& c : std::as_const(_ouvintes))
        QObject::disconnect(c);
    _ouvintes.clear();
    _estados.clear();
}

void ConexaoAutomatica::pararTudo() {
    ++_geracao;
    _pararAgendamentos();
    _conhecidos.clear();
    // Forces the next _carregar to read the stored switches again, even for the same account.
    _contaCarregada.reset();
    Q_EMIT mudou();
}

// Unlike pararTudo, keeps the loaded switches and announces nothing, and it cuts every receiver
// off from mudou.
void ConexaoAutomatica::dispose() {
    ++_geracao;
    _pararAgendamentos();
    disconnect(this, &ConexaoAutomatica::mudou, nullptr, nullptr);
}

void ConexaoAutomatica::_reiniciarParaTeste() {
    ++_geracao;
    _pararAgendamentos();
    _conhecidos.clear();
    _contaCarregada.reset();
    chaveDaConta = nullptr;
    ler = nullptr;
    gravar = nullptr;
    conectar = nullptr;
    ligadaPorPadrao = nullptr;
    esperaParaReligar = &falha_ssh::esperaParaReligar;
}
