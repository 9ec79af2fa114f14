/*
 * Keeps chosen SSH destinations connected: it stores the choices per account, tries the
 * destinations and reconnects after a drop. `iniciar` and `tentarAgora` lead to `_tentar`, which
 * ends in `_acompanhar`, watching the open session, or in `_falhou`, which schedules another try
 * or waits for the user. Tables keyed by `chaveDe` hold the state of each destination. Work that
 * outlives a wait is checked against `_geracao`, raised when everything stops, and against a
 * ticket from `_fichas` for its own destination. Methods that read or change choices call
 * `_carregar` first, so a change of account is noticed there.
 */
#include "core/terminal/conexao_automatica.h"

#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/terminal/terminal.h"
#include "data/store.h"

#include <algorithm>
#include <vector>

ConexaoAutomatica::~ConexaoAutomatica() = default;

QString ConexaoAutomatica::chaveDe(const DestinoAutomatico& d) {
    return d.usuario.trimmed() + u'@' + d.host.trimmed().toLower() + u':' + QString::number(d.porta);
}

// Before this call nothing is read from or written to the store, and choices live in memory.
void ConexaoAutomatica::usarLoja() {
    _naLoja = true;
}

// Returns at once while the account is the same; otherwise it resets the choices to their defaults
// and reads those of the new account. Unreadable text leaves the defaults: global on, both lists
// empty.
void ConexaoAutomatica::_carregar() {
    const Store& loja = _anfitriao.store();
    const bool aberta = _naLoja && loja.preferenciasCarregadas();
    const QString conta = aberta ? loja.contaLocal() : QString();
    if (_contaCarregada == conta) return;
    if (_contaCarregada) {
        // Raising the generation makes attempts still running for the previous account end without
        // effect.
        ++_geracao;
        _pararAgendamentos();
        _conhecidos.clear();
    }
    _contaCarregada = conta;
    _global = true;
    _ligadas.clear();
    _desligadas.clear();
    _legado = false;
    const std::optional<QString> texto = aberta ? loja.lerConexaoAutomatica(conta) : std::nullopt;
    const auto lido = texto ? json::tentarLer(*texto) : std::nullopt;
    if (!lido || !lido->is_object()) return;
    const Json* global = json::campo(*lido, "global");
    // Just an explicit false switches it off; a missing or mistyped value means on.
    _global = !(global && global->is_boolean() && !global->get<bool>());
    auto lerLista = [&](const char* chave, QSet<QString>& destino) {
        const Json* lista = json::campo(*lido, chave);
        if (!lista || !lista->is_array()) return false;
        for (const Json& v : *lista)
            if (v.is_string()) destino.insert(json::qs(v));
        return true;
    };
    lerLista("destinos", _ligadas);
    // Without a stored `desligadas` list, a destination absent from `destinos` could be off or
    // new; `iniciar` settles that.
    _legado = !lerLista("desligadas", _desligadas);
}

// The default is on for a destination with a recorded earlier connection, and off while the
// preferences are not loaded.
bool ConexaoAutomatica::_ligadaPorPadrao(const DestinoAutomatico& d) const {
    const Store& loja = _anfitriao.store();
    return _naLoja && loja.preferenciasCarregadas() &&
           loja.readSshLastConnection(d.host, d.porta, d.usuario).has_value();
}

QCoro::Task<> ConexaoAutomatica::_salvar() {
    if (!_naLoja || !_contaCarregada) co_return;
    // QSet has no stable order; sorting gives the same text for the same choices.
    auto ordenada = [](const QSet<QString>& c) {
        QStringList l(c.begin(), c.end());
        l.sort();
        Json a = Json::array();
        for (const QString& t : std::as_const(l))
            a.push_back(json::js(t));
        return a;
    };
    Json o = Json::object();
    o["global"] = _global;
    o["destinos"] = ordenada(_ligadas);
    o["desligadas"] = ordenada(_desligadas);
    try {
        // Account and text are both fixed before the wait, so a change of account during the write
        // cannot mix them.
        const QString conta = *_contaCarregada;
        const QString texto = json::texto(o);
        co_await _anfitriao.store().gravarConexaoAutomatica(conta, texto);
    } catch (...) {
        // Kept in memory; the next change writes it again.
    }
}

// `destinos` is taken as the full list: a known destination that is not in it gets stopped and
// forgotten.
QCoro::Task<> ConexaoAutomatica::iniciar(QList<DestinoAutomatico> destinos) {
    _carregar();
    QSet<QString> dadas;
    for (const DestinoAutomatico& d : destinos)
        dadas.insert(chaveDe(d));
    // `keys()` returns a copy, which allows removing entries inside the loop.
    for (const QString& chave : _conhecidos.keys())
        if (!dadas.contains(chave)) {
            _pararDestino(chave);
            _conhecidos.remove(chave);
        }
    bool mudouAlgo = _legado;
    for (const DestinoAutomatico& d : destinos) {
        const QString chave = chaveDe(d);
        // With `_legado` set, being absent from the on list is read as switched off, so the
        // default below cannot turn the destination on.
        if (_legado && !_ligadas.contains(chave)) _desligadas.insert(chave);
        if (!_ligadas.contains(chave) && !_desligadas.contains(chave) && _ligadaPorPadrao(d)) {
            _ligadas.insert(chave);
            mudouAlgo = true;
        }
    }
    _legado = false;
    // The save suspends this coroutine; if the account changed or everything was stopped
    // meanwhile, no attempt may start.
    const std::optional<QString> conta = _contaCarregada;
    const qint64 geracao = _geracao;
    if (mudouAlgo) co_await _salvar();
    if (_contaCarregada != conta || _geracao != geracao || !_global) co_return;
    std::vector<QCoro::Task<>> tentativas;
    for (const DestinoAutomatico& d : destinos) {
        const QString chave = chaveDe(d);
        if (!_ligadas.contains(chave)) continue;
        _conhecidos.insert(chave, d);
        const EstadoAutoConexao e = _estados.value(chave, EstadoAutoConexao::desligada);
        // Some are already connecting or connected, and one in `_esperas` has its own timer.
        // `precisaEntrar` and `parada` are left alone because repeating the attempt would not help
        // or was not wanted.
        if (e == EstadoAutoConexao::conectando || e == EstadoAutoConexao::conectada ||
            e == EstadoAutoConexao::precisaEntrar || e == EstadoAutoConexao::parada ||
            _esperas.contains(chave))
            continue;
        // A QCoro task starts when it is called, so the attempts overlap and a slow server does
        // not hold up the others; the loop below just waits for them to end.
        tentativas.push_back(_tentar(chave, geracao));
    }
    for (auto& t : tentativas)
        co_await t;
}

QCoro::Task<> ConexaoAutomatica::_tentar(QString chave, qint64 geracao) {
    // Timers and callers can arrive late, so everything is checked again here; `_emCurso` prevents
    // two attempts for one destination at a time.
    if (!_ativa(chave) || geracao != _geracao || !_conhecidos.contains(chave) || _emCurso.contains(chave))
        co_return;
    // Identifies this attempt. If attempt 5 is stopped and 6 starts, the late result of 5 finds 6
    // in `_emCurso` and is dropped.
    const qint64 ficha = ++_fichas;
    _emCurso.insert(chave, ficha);
    // Drops the pending timer, so a manual attempt does not get a scheduled one on top.
    _esperas.remove(chave);
    _estados.insert(chave, EstadoAutoConexao::conectando);
    Q_EMIT mudou();
    SessaoAutomatica sessao;
    sessao.falha = TipoDaFalhaSsh::passageira;
    const DestinoAutomatico destino = _conhecidos.value(chave);
    try {
        sessao = co_await _anfitriao.conectarAutomatica(destino);
    } catch (...) {
        sessao = SessaoAutomatica{};
        sessao.falha = TipoDaFalhaSsh::passageira;
    }
    // Stopped meanwhile: the outcome belongs to nobody.
    if (_emCurso.value(chave) != ficha) co_return;
    // Released before the next check, so that an abandoned result does not leave the destination
    // marked as busy.
    _emCurso.remove(chave);
    if (!_ativa(chave) || geracao != _geracao) co_return;
    if (sessao.conectado) {
        _tentativas.remove(chave);
        _estados.insert(chave, EstadoAutoConexao::conectada);
        _acompanhar(chave, sessao, geracao);
        Q_EMIT mudou();
        co_return;
    }
    _falhou(chave, sessao.falha.value_or(TipoDaFalhaSsh::passageira), geracao);
}

// A refused credential or identity would fail again the same way, so no timer is set and the count
// is cleared. Other failures are counted, and the count sets the wait: the first gives `n` = 1.
void ConexaoAutomatica::_falhou(const QString& chave, TipoDaFalhaSsh tipo, qint64 geracao) {
    if (tipo == TipoDaFalhaSsh::credencial || tipo == TipoDaFalhaSsh::identidade) {
        _estados.insert(chave, tipo == TipoDaFalhaSsh::credencial ? EstadoAutoConexao::precisaEntrar
                                                                  : EstadoAutoConexao::parada);
        _tentativas.remove(chave);
    } else {
        const int n = _tentativas.value(chave) + 1;
        _tentativas.insert(chave, n);
        _estados.insert(chave, EstadoAutoConexao::aguardando);
        auto espera = std::make_shared<relogio::Temporizador>();
        // The handler removes the timer from `_esperas`, which destroys it. Queued delivery makes
        // that happen after the signal has returned, not inside the timer's own code.
        connect(
            espera.get(), &relogio::Temporizador::disparou, this,
            [this, chave, geracao] {
                _esperas.remove(chave);
                [[maybe_unused]] auto t = _tentar(chave, geracao); // ends by itself
            },
            Qt::QueuedConnection);
        espera->iniciar(falha_ssh::esperaParaReligar(n));
        _esperas.insert(chave, std::move(espera));
    }
    Q_EMIT mudou();
}

void ConexaoAutomatica::_acompanhar(const QString& chave, const SessaoAutomatica& sessao, qint64 geracao) {
    _pararDeAcompanhar(chave);
    if (!sessao.terminal || !sessao.estaConectada) return;
    // Tells this watch from a later one on the same key, so a leftover notice from an older
    // session is ignored.
    const qint64 ficha = ++_fichas;
    const std::function<bool()> estaConectada = sessao.estaConectada;
    const std::function<bool()> foiDesconectada = sessao.foiDesconectada;
    const int ouvinte = sessao.terminal->ouvir([this, chave, geracao, ficha, estaConectada, foiDesconectada] {
        const auto i = _acompanhados.constFind(chave);
        if (i == _acompanhados.cend() || i->ficha != ficha) return;
        // A notice does not by itself mean a drop; nothing happens while the session still reports
        // being connected.
        if (geracao != _geracao || _estados.value(chave) != EstadoAutoConexao::conectada || estaConectada()) return;
        _pararDeAcompanhar(chave);
        if (foiDesconectada && foiDesconectada()) {
            // Closed on purpose: nothing to reconnect.
            _estados.insert(chave, EstadoAutoConexao::parada);
            Q_EMIT mudou();
            return;
        }
        // An unwanted drop is treated as a passing failure. Success had cleared the count, so the
        // waits start again from the first.
        _falhou(chave, TipoDaFalhaSsh::passageira, geracao);
    });
    // The terminal is held weakly: watching does not keep it alive.
    _acompanhados.insert(chave, Acompanhado{sessao.terminal, ouvinte, ficha});
}

// The entry is taken out first; if the terminal is already gone, there is no listener left to
// remove.
void ConexaoAutomatica::_pararDeAcompanhar(const QString& chave) {
    const Acompanhado a = _acompanhados.take(chave);
    if (const std::shared_ptr<Terminal> t = a.terminal.lock()) t->deixarDeOuvir(a.ouvinte);
}

// Without its entry in `_emCurso`, a running attempt drops its result when it ends. `_conhecidos`
// is left to the caller.
void ConexaoAutomatica::_pararDestino(const QString& chave) {
    _pararDeAcompanhar(chave);
    _emCurso.remove(chave);
    _esperas.remove(chave);
    _tentativas.remove(chave);
    _estados.remove(chave);
}

// Leaves `_geracao` and `_conhecidos` alone; callers raise the generation first, so that late work
// is recognized as old.
void ConexaoAutomatica::_pararAgendamentos() {
    for (const QString& chave : _acompanhados.keys())
        _pararDeAcompanhar(chave);
    _emCurso.clear();
    _esperas.clear();
    _tentativas.clear();
    _estados.clear();
}

void ConexaoAutomatica::pararTudo() {
    ++_geracao;
    _pararAgendamentos();
    _conhecidos.clear();
    // Makes the next `_carregar` read the choices again, even for the same account.
    _contaCarregada.reset();
    Q_EMIT mudou();
}

EstadoAutoConexao ConexaoAutomatica::estadoDe(const QString& chave) {
    _carregar();
    if (!_ativa(chave)) return EstadoAutoConexao::desligada;
    return _estados.value(chave, EstadoAutoConexao::desligada);
}

// The choice for this destination alone, whatever the global switch says.
bool ConexaoAutomatica::ligadaPara(const QString& chave) {
    _carregar();
    return _ligadas.contains(chave);
}

bool ConexaoAutomatica::global() {
    _carregar();
    return _global;
}

bool ConexaoAutomatica::ativaPara(const QString& chave) {
    _carregar();
    return _ativa(chave);
}

// A key is in one list at most. Switching off is recorded rather than just removed, otherwise
// `iniciar` or `registrarUso` would turn the destination on again. Switching on starts no attempt
// by itself.
QCoro::Task<> ConexaoAutomatica::definir(DestinoAutomatico destino, bool ligada) {
    _carregar();
    const QString chave = chaveDe(destino);
    if (ligada) {
        _desligadas.remove(chave);
        _ligadas.insert(chave);
    } else {
        _ligadas.remove(chave);
        _desligadas.insert(chave);
        _pararDestino(chave);
    }
    Q_EMIT mudou();
    co_await _salvar();
}

// Switching off ends waits, watches and attempts but keeps the choice of each destination.
// Switching on connects nothing until `iniciar` or `tentarAgora` is called.
QCoro::Task<> ConexaoAutomatica::definirGlobal(bool ligado) {
    _carregar();
    if (ligado == _global) co_return;
    _global = ligado;
    if (!ligado) {
        ++_geracao;
        _pararAgendamentos();
    }
    Q_EMIT mudou();
    co_await _salvar();
}

// The first use switches a destination on; one that already has a choice, even off, keeps it.
QCoro::Task<> ConexaoAutomatica::registrarUso(DestinoAutomatico destino) {
    _carregar();
    const QString chave = chaveDe(destino);
    if (_ligadas.contains(chave) || _desligadas.contains(chave)) co_return;
    co_await definir(std::move(destino), true);
}

// Takes over a session opened elsewhere: a pending retry is dropped, a state such as
// `precisaEntrar` is replaced, and a later drop leads to reconnecting.
void ConexaoAutomatica::observar(DestinoAutomatico destino, SessaoAutomatica sessao) {
    _carregar();
    const QString chave = chaveDe(destino);
    if (!_ativa(chave) || !sessao.conectado) return;
    _conhecidos.insert(chave, destino);
    _esperas.remove(chave);
    _tentativas.remove(chave);
    _estados.insert(chave, EstadoAutoConexao::conectada);
    _acompanhar(chave, sessao, _geracao);
    Q_EMIT mudou();
}

// Skips the state tests of `iniciar`, so it also retries after `precisaEntrar` or `parada`, with
// the count back at zero. An inactive destination or one with an attempt running is still left
// alone by `_tentar`.
QCoro::Task<> ConexaoAutomatica::tentarAgora(DestinoAutomatico destino) {
    _carregar();
    const QString chave = chaveDe(destino);
    _conhecidos.insert(chave, destino);
    _tentativas.remove(chave);
    co_await _tentar(chave, _geracao);
}
