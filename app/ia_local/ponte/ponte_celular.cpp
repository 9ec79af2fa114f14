/*
 * Pairs the phone with computers, keeps their list and private keys in the secret store, and holds
 * at most one registered encrypted connection per computer. A connection attempt tries the local
 * network first and the account's relay second, and runs a hello that must end in a state frame
 * opened with the session cipher. From then on one listening loop per connection opens incoming
 * frames and hands them to the waiting state request or to the chat stream with the same id. When
 * the channel ends, waiting readers are released with an error and a hook takes the connection out
 * of the bridge's table. Much of the code runs across `co_await`, where the bridge may be
 * destroyed or its tables changed, hence the `QPointer` checks, shared state objects and local
 * copies.
 */
#include "ia_local/ponte/ponte_celular.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/portas/chaves_da_fila.h"
#include "data/store_cofre.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// The computer's id is appended, and the store adds the account, so an entry reads
// `ponte-pc-chave:<id>@<account>`.
constexpr char16_t kChaveDoPc[] = u"ponte-pc-chave:";
constexpr char16_t kChaveDaLista[] = u"ponte-pc-lista";

// An absent field reads as empty text, so callers can compare it with an expected word without a
// separate check.
QString celularTexto(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// The operating system's name as the pairing request carries it.
QString celularPlataforma() {
#if defined(Q_OS_MACOS)
    return u"macos"_s;
#elif defined(Q_OS_WIN)
    return u"windows"_s;
#else
    return u"linux"_s;
#endif
}

// The next frame of a hello: at most `ms`; the end of the input is a connection error.
QCoro::Task<Json> celularProximoQuadro(std::shared_ptr<CanalDaPonte> canal, qint64 ms) {
    // Two levels of optional: the outer one is empty when the time ran out, the inner one when the
    // channel ended.
    const auto q = co_await espera_com_prazo::comPrazo(canal->proximo(), ms);
    if (!q) throw PonteSemConexao("tempo esgotado");
    if (!*q) throw PonteSemConexao("ponte fechou");
    // An unreadable line becomes an empty object; its empty "t" then fails the caller's type
    // check.
    co_return PonteProtocolo::lerLinha(**q).value_or(Json::object());
}

} // namespace

// ---- Paired computer

Json PcPareado::toJson() const {
    Json lista = Json::array();
    for (const QString& p : e)
        lista.push_back(json::js(p));
    return Json{{"pc", json::js(pc)},
                {"nome", json::js(nome)},
                {"pub", json::js(ChavesDaFila::b64(pub))},
                {"ap", json::js(ap)},
                {"e", lista},
                {"nuvem", nuvem},
                {"criado", criado}};
}

// Reads what `toJson` writes and tolerates damage: a bad or absent field falls back to empty,
// false or 0 instead of losing the whole entry. A key that is not valid base64 leaves `pub` empty,
// and addresses that are not strings are dropped.
PcPareado PcPareado::deJson(const Json& o) {
    PcPareado p;
    p.pc = celularTexto(o, "pc");
    p.nome = celularTexto(o, "nome");
    try {
        p.pub = ChavesDaFila::deB64(celularTexto(o, "pub"));
    } catch (const std::exception&) {
    }
    p.ap = celularTexto(o, "ap");
    if (const Json* e = json::campo(o, "e"); e && e->is_array())
        for (const Json& i : *e)
            if (i.is_string()) p.e << json::qs(i);
    const Json* n = json::campo(o, "nuvem");
    p.nuvem = n && n->is_boolean() && n->get<bool>();
    const Json* c = json::campo(o, "criado");
    p.criado = c && c->is_number() ? qint64(c->get<double>()) : 0;
    return p;
}

// ---- Secret store

CofreDoSistema::CofreDoSistema(CofreSeguro& cofre, std::function<std::optional<QString>()> conta)
    : _cofre(cofre), _conta(std::move(conta)) {}

// The account is asked for on each call, so after a change of account the same key leads to
// another entry: `ponte-pc-lista@ana` and `ponte-pc-lista@sem-conta` are separate lists. An empty
// account name counts as none.
QString CofreDoSistema::_nome(const QString& chave) const {
    const std::optional<QString> conta = _conta ? _conta() : std::nullopt;
    return chave + u'@' + (conta && !conta->isEmpty() ? *conta : u"sem-conta"_s);
}

QCoro::Task<std::optional<QString>> CofreDoSistema::ler(QString chave) {
    co_return co_await _cofre.ler(_nome(chave));
}

QCoro::Task<> CofreDoSistema::gravar(QString chave, QString texto) {
    co_await _cofre.gravar(_nome(chave), texto);
}

QCoro::Task<> CofreDoSistema::apagar(QString chave) {
    co_await _cofre.apagar(_nome(chave));
}

QCoro::Task<> CofreDoSistema::gravarLista(QString jsonDaLista) {
    co_await gravar(QString::fromUtf16(kChaveDaLista), jsonDaLista);
}

// ---- Chat stream

void FluxoDoChat::_entregar(Json quadro) {
    // Frames that arrive after the end are dropped, so a cancelled stream does not grow.
    if (_estado->fim) return;
    _estado->quadros.push_back(std::move(quadro));
    Q_EMIT _estado->gatilho.disparou();
}

void FluxoDoChat::_terminar() {
    _estado->fim = true;
    Q_EMIT _estado->gatilho.disparou();
}

QCoro::Task<std::optional<Json>> FluxoDoChat::proximo() {
    // This reference keeps the queue and its trigger alive if the stream object is destroyed while
    // a reader waits.
    const std::shared_ptr<Estado> e = _estado;
    for (;;) {
        // The queue is emptied before the end is looked at, so a final "fim" or "erro" frame still
        // reaches the reader even though the stream has already been marked as ended.
        if (!e->quadros.empty()) {
            Json q = std::move(e->quadros.front());
            e->quadros.pop_front();
            co_return q;
        }
        if (e->fim) co_return std::nullopt;
        co_await espera_com_prazo::proximo(e->gatilho);
    }
}

// The hook runs at most once, because the stream is ended right after it. Frames already queued
// can still be read.
void FluxoDoChat::cancelar() {
    if (_estado->fim) return;
    if (_aoCancelar) _aoCancelar();
    _terminar();
}

// ---- Connection

ConexaoComPc::ConexaoComPc(std::shared_ptr<CanalDaPonte> canal, std::shared_ptr<SessaoCifrada> cifra,
                           Json estado)
    : _canal(std::move(canal)), _cifra(std::move(cifra)), _estadoDoOla(std::move(estado)) {}

ConexaoComPc::~ConexaoComPc() {
    _canal->fechar();
}

// Carries out the hello on an open channel: both sides exchange 16-byte nonces, the session is
// built from them and the devices' shared secret, and the computer's first sealed frame must open
// as an "estado". That frame shows that the computer derived the same session. A "recusa" gives
// `PonteRecusada` with its reason; any other unexpected content gives `PonteCifraErro`.
QCoro::Task<std::shared_ptr<ConexaoComPc>> ConexaoComPc::abrir(std::shared_ptr<CanalDaPonte> canal,
                                                               PcPareado pc, QByteArray privada) {
    std::shared_ptr<SessaoCifrada> cifra;
    Json estado;
    try {
        const QByteArray nc = PonteCripto::aleatorio(16);
        canal->enviar(json::texto(Json{{"t", "ola"},
                                       {"pc", json::js(pc.pc)},
                                       {"ap", json::js(pc.ap)},
                                       {"nc", json::js(ChavesDaFila::b64(nc))}}));
        const Json ola = co_await celularProximoQuadro(canal, kEsperaDoOlaMs);
        const QString t = celularTexto(ola, "t");
        if (t == u"recusa") throw PonteRecusada(celularTexto(ola, "motivo"));
        if (t != u"ola") throw PonteCifraErro();
        QByteArray ns;
        try {
            ns = ChavesDaFila::deB64(celularTexto(ola, "ns"));
        } catch (const std::exception&) {
            throw PonteCifraErro();
        }
        if (ns.size() != 16) throw PonteCifraErro();
        const QByteArray segredo = co_await PonteCripto::segredoDoAparelho(pc.ap, privada, pc.pc, pc.pub);
        cifra = co_await SessaoCifrada::criar(nc, ns, segredo, false);
        const Json segundo = co_await celularProximoQuadro(canal, kEsperaDoOlaMs);
        if (celularTexto(segundo, "t") != u"q") throw PonteCifraErro();
        estado = co_await cifra->abrir(celularTexto(segundo, "d"));
        if (celularTexto(estado, "op") != u"estado") throw PonteCifraErro();
    } catch (...) {
        // No connection object owns the channel yet, so it has to be closed here on each failure.
        canal->fechar();
        throw;
    }
    std::shared_ptr<ConexaoComPc> c(new ConexaoComPc(canal, cifra, estado));
    // Listening starts only after the hello, so the loop and the hello never read the same channel
    // at once.
    assincrono::soltar(c->_ouvir(), u"[ponte] conexão: "_s);
    co_return c;
}

QCoro::Task<> ConexaoComPc::_ouvir() {
    // Keeps the connection alive until the loop ends. Dropping the other references therefore does
    // not end it; `fechar` does.
    const std::shared_ptr<ConexaoComPc> eu = shared_from_this();
    const std::shared_ptr<CanalDaPonte> canal = _canal;
    while (auto q = co_await canal->proximo()) {
        if (!_aberta) break;
        // Waiting for each frame before reading the next keeps the frames opened and delivered in
        // the order they arrived.
        co_await _chegou(*q);
    }
    // May follow a `fechar` that already did this work; `_caiu` returns early in that case.
    _caiu();
}

// Opens one frame and routes it by its "op". A frame that cannot be read or opened closes the
// whole connection, while an unknown "op" is ignored.
QCoro::Task<> ConexaoComPc::_chegou(QString texto) {
    const std::optional<Json> o = PonteProtocolo::lerLinha(texto);
    if (!o || celularTexto(*o, "t") != u"q") {
        fechar();
        co_return;
    }
    Json op;
    try {
        op = co_await _cifra->abrir(celularTexto(*o, "d"));
    } catch (const std::exception&) {
        fechar();
        co_return;
    }
    const QString nome = celularTexto(op, "op");
    if (nome == u"estado") {
        // Takes the request out before waking its callers, so a later `estado()` sends a new one.
        // A state nobody asked for is ignored.
        if (auto p = std::exchange(_pedidoDeEstado, nullptr)) {
            p->resposta = op;
            Q_EMIT p->gatilho.disparou();
        }
    } else if (nome == u"revogado") {
        // Set before closing, because `fechar` runs the `aoCair` hook, which reads it.
        _revogada = true;
        fechar();
    } else if (nome == u"sse" || nome == u"resp" || nome == u"fim" || nome == u"erro") {
        const QString id = celularTexto(op, "id");
        auto it = _chats.find(id);
        // Frames for a chat that was cancelled or has already finished can still arrive; they are
        // dropped.
        if (it == _chats.end()) co_return;
        const std::shared_ptr<FluxoDoChat> fluxo = it->second.lock();
        const bool ultimo = nome == u"fim" || nome == u"erro";
        // The table holds weak references: an entry goes away with its last frame, or with the
        // first frame that finds its reader gone.
        if (ultimo || !fluxo) _chats.erase(it);
        if (!fluxo) co_return;
        fluxo->_entregar(op);
        if (ultimo) fluxo->_terminar();
    }
}

QCoro::Task<> ConexaoComPc::_enviar(Json quadro) {
    const std::shared_ptr<CanalDaPonte> canal = _canal;
    // The lambda holds its own reference to the channel, so the channel still exists when the
    // sealed text is ready.
    co_await _cifra->selarEEnviar(std::move(quadro), [canal](const QString& selado) {
        canal->enviar(json::texto(Json{{"t", "q"}, {"d", json::js(selado)}}));
    });
}

// Callers that ask while a request is pending share it, so only one "estado" frame is sent. The
// wait ends with the answer, the fall of the connection or the deadline, and the fields of the
// request tell which.
QCoro::Task<Json> ConexaoComPc::estado() {
    const std::shared_ptr<ConexaoComPc> eu = shared_from_this();
    if (!_aberta) throw PonteSemConexao("ponte caiu");
    std::shared_ptr<PedidoDeEstado> p = _pedidoDeEstado;
    if (!p) {
        // Registered before sending, so the answer finds it and a second caller joins it.
        p = _pedidoDeEstado = std::make_shared<PedidoDeEstado>();
        co_await _enviar(Json{{"op", "estado"}});
    }
    // The answer may have come while the frame was being sent; waiting for the trigger then would
    // miss it.
    if (!p->resposta && !p->falhou) {
        relogio::Temporizador prazo;
        // The deadline fires the same trigger as an answer, so a single wait covers both.
        QObject::connect(&prazo, &relogio::Temporizador::disparou, &p->gatilho,
                         &espera_com_prazo::Gatilho::disparou);
        prazo.iniciar(kEsperaDoEstadoMs);
        co_await espera_com_prazo::proximo(p->gatilho);
    }
    if (p->resposta) co_return assincrono::copia(*p->resposta);
    // Withdraws the request so that the next call sends a new one, unless another has already
    // taken its place.
    if (_pedidoDeEstado == p) _pedidoDeEstado.reset();
    if (p->falhou) throw PonteSemConexao("ponte caiu");
    throw PonteSemConexao("tempo esgotado");
}

// Returns the stream at once and sends the request without waiting. The caller owns the stream;
// the connection keeps only a weak reference to it.
std::shared_ptr<FluxoDoChat> ConexaoComPc::chat(Json corpo) {
    // The counter keeps ids distinct even when two chats start in the same microsecond.
    const QString id = QString::number(relogio::agoraUs()) + u'-' + QString::number(++_contador);
    const std::weak_ptr<ConexaoComPc> fraca = weak_from_this();
    auto fluxo = std::make_shared<FluxoDoChat>(id, [fraca, id] {
        const auto c = fraca.lock();
        // The computer is told only if the chat was still registered and the connection is open; a
        // finished chat has nothing left to cancel.
        if (!c || !c->_chats.erase(id) || !c->_aberta) return;
        assincrono::soltar(c->_enviar(Json{{"op", "cancelar"}, {"id", json::js(id)}}),
                           u"[ponte] cancelar: "_s);
    });
    // A closed connection answers with a stream that already holds its error and its end, so the
    // reader handles it like any other failed chat.
    if (!_aberta) {
        fluxo->_entregar(Json{{"op", "erro"}, {"id", json::js(id)}, {"st", 503}, {"tipo", "pc_offline"}});
        fluxo->_terminar();
        return fluxo;
    }
    // Registered before sending, so that even an immediate answer finds its stream.
    _chats[id] = fluxo;
    assincrono::soltar(_enviar(Json{{"op", "chat"}, {"id", json::js(id)}, {"corpo", std::move(corpo)}}),
                       u"[ponte] chat: "_s);
    return fluxo;
}

void ConexaoComPc::fechar() {
    if (!_aberta) return;
    _canal->fechar();
    _caiu();
}

// Ends everything that waits on this connection: chats get a 503 "pc_offline" frame and their end,
// and a pending state request is marked as failed. It can be reached from both `fechar` and the
// listening loop, so a second call finds nothing left to do.
void ConexaoComPc::_caiu() {
    if (!_aberta && _chats.empty() && !_pedidoDeEstado && !aoCair) return;
    _aberta = false;
    // The table is emptied before the loop, because a reader woken by these signals may call back
    // into the connection.
    auto chats = std::exchange(_chats, {});
    for (auto& [id, fraco] : chats)
        if (auto f = fraco.lock()) {
            f->_entregar(Json{{"op", "erro"}, {"st", 503}, {"tipo", "pc_offline"}});
            f->_terminar();
        }
    if (auto p = std::exchange(_pedidoDeEstado, nullptr)) {
        p->falhou = true;
        Q_EMIT p->gatilho.disparou();
    }
    // Comes last and runs once: the hook may release the bridge's reference to this connection, so
    // no member is touched after it.
    if (auto gancho = std::exchange(aoCair, nullptr)) gancho(this);
}

// ---- The phone's bridge

PonteDoCelular::PonteDoCelular(std::unique_ptr<CofreDoSistema> cofre, FonteDaCredencial credencial,
                               QStringList enderecosExtras, QObject* pai)
    : QObject(pai), _cofre(std::move(cofre)), _credencial(std::move(credencial)),
      _extras(std::move(enderecosExtras)) {}

PonteDoCelular::~PonteDoCelular() {
    for (const auto& c : std::exchange(_conexoes, {})) {
        // The hook would change tables of a bridge that is being destroyed.
        c->aoCair = nullptr;
        c->fechar();
    }
}

// The pointer leads into `_pcs` and is valid only until that list changes, so copy the entry
// before a `co_await`.
const PcPareado* PonteDoCelular::pc(const QString& id) const {
    for (const PcPareado& p : _pcs)
        if (p.pc == id) return &p;
    return nullptr;
}

// Replaces the list only once the stored text has been parsed as an array; an unreadable one is
// logged and the list in memory stays. Without a stored entry it returns without signalling.
QCoro::Task<> PonteDoCelular::carregar() {
    try {
        const std::optional<QString> texto = co_await _cofre->ler(QString::fromUtf16(kChaveDaLista));
        if (!texto) co_return;
        const auto lido = json::tentarLer(texto->toUtf8(), 64);
        if (!lido || !lido->is_array()) throw std::runtime_error("lista ilegível");
        _pcs.clear();
        for (const Json& o : *lido)
            if (o.is_object()) _pcs.append(PcPareado::deJson(o));
    } catch (const std::exception& e) {
        depuracao::escrever(u"[ponte] lista de PCs: "_s + QString::fromUtf8(e.what()));
    }
    Q_EMIT mudou();
}

QCoro::Task<> PonteDoCelular::_salvarLista() {
    Json lista = Json::array();
    for (const PcPareado& p : _pcs)
        lista.push_back(p.toJson());
    co_await _cofre->gravarLista(json::texto(lista));
}

void PonteDoCelular::_definir(const QString& pc, const QString& estado) {
    // `value` also gives empty text for an unknown computer, so `contains` is needed to tell that
    // apart from a stored empty state.
    if (_estados.value(pc) == estado && _estados.contains(pc)) return;
    _estados[pc] = estado;
    Q_EMIT mudou();
}

// Takes over what a computer reports about itself. An empty name or address list keeps the known
// one, and the list is written only when one of them changed. The signal goes out regardless,
// because the model or engine may be new.
void PonteDoCelular::_absorverEstado(const QString& id, const Json& estado) {
    bool mudou_ = false;
    for (PcPareado& p : _pcs) {
        if (p.pc != id) continue;
        const QString nome = celularTexto(estado, "nome").trimmed();
        if (!nome.isEmpty() && nome != p.nome) {
            p.nome = nome;
            mudou_ = true;
        }
        if (const Json* e = json::campo(estado, "enderecos"); e && e->is_array() && !e->empty()) {
            QStringList l;
            for (const Json& i : *e)
                l << json::formaDeTexto(i);
            if (l != p.e) {
                p.e = l;
                mudou_ = true;
            }
        }
    }
    _modelos[id] = celularTexto(estado, "modelo");
    _motores[id] = celularTexto(estado, "motor");
    if (mudou_) assincrono::soltar(_salvarLista(), u"[ponte] salvar lista: "_s);
    Q_EMIT mudou();
}

// Looks in memory first, then in the secret store. Text that is not base64 or does not decode to
// 32 bytes counts as no key, and `_conectar` then gives up without changing the computer's state.
QCoro::Task<std::optional<QByteArray>> PonteDoCelular::_privada(QString id) {
    if (_chaves.contains(id)) co_return _chaves.value(id);
    const std::optional<QString> texto = co_await _cofre->ler(QString::fromUtf16(kChaveDoPc) + id);
    if (!texto) co_return std::nullopt;
    try {
        const QByteArray k = ChavesDaFila::deB64(*texto);
        if (k.size() != 32) co_return std::nullopt;
        _chaves[id] = k;
        co_return k;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::shared_ptr<CanalDaPonte>>
PonteDoCelular::primeiroQueConectaParaTeste(QStringList enderecos) {
    // Shared by the attempts, some of which may finish after this function has returned.
    struct Corrida {
        std::shared_ptr<CanalDaPonte> vencedor;
        int pendentes = 0;
        bool fim = false;
        espera_com_prazo::Gatilho gatilho;
    };
    auto corrida = std::make_shared<Corrida>();
    const std::vector<PonteProtocolo::Destino> destinos = PonteProtocolo::destinosParaDiscar(enderecos);
    if (destinos.empty()) co_return std::shared_ptr<CanalDaPonte>();
    corrida->pendentes = int(destinos.size());
    // Captures nothing on purpose: the attempts can outlive this function, so what they need is
    // passed as parameters, which the coroutine copies into its own frame.
    const auto tentar = [](std::shared_ptr<Corrida> c, PonteProtocolo::Destino d) -> QCoro::Task<> {
        std::unique_ptr<CanalTcp> canal;
        try {
            canal = co_await CanalTcp::conectar(d.host, d.porta);
        } catch (const std::exception&) {
        }
        --c->pendentes;
        // A connection that succeeds after the race was decided or timed out is closed. With three
        // destinations, the first to connect wins, a second one is closed here, and a failed third
        // only lowers the count.
        if (canal && c->fim) {
            canal->fechar();
        } else if (canal) {
            c->vencedor = std::shared_ptr<CanalDaPonte>(std::move(canal));
            c->fim = true;
            Q_EMIT c->gatilho.disparou();
        } else if (c->pendentes == 0 && !c->fim) {
            // The last failure wakes the waiter, so a race in which all destinations fail does not
            // wait for the deadline.
            c->fim = true;
            Q_EMIT c->gatilho.disparou();
        }
    };
    for (const auto& d : destinos)
        assincrono::soltar(tentar(corrida, d), u"[ponte] conectar: "_s);
    // The attempts may have settled the race already, and then no signal would come to end the
    // wait.
    if (!corrida->fim) {
        relogio::Temporizador prazo;
        QObject::connect(&prazo, &relogio::Temporizador::disparou, &corrida->gatilho,
                         &espera_com_prazo::Gatilho::disparou);
        prazo.iniciar(kCorridaMs);
        co_await espera_com_prazo::proximo(corrida->gatilho);
    }
    // After a timeout this marks the race as over, so that late connections are closed instead of
    // kept.
    corrida->fim = true;
    co_return assincrono::copia(corrida->vencedor);
}

// Gives an open channel or null. `soCasa` leaves out the relay, `soNuvem` leaves out the local
// network, and with both false the relay is used only after no local address answered. Relay
// errors are logged and end as null too.
QCoro::Task<std::shared_ptr<CanalDaPonte>> PonteDoCelular::_abrirCano(QString id, QStringList enderecos,
                                                                      bool soCasa, bool soNuvem) {
    if (!soNuvem) {
        QStringList todos;
        for (const QString& e : enderecos + _extras)
            if (!todos.contains(e)) todos << e;
        if (auto canal = co_await primeiroQueConectaParaTeste(todos)) co_return canal;
    }
    if (!soCasa && _credencial) {
        try {
            const std::optional<CredencialDaConta> credencial = co_await _credencial();
            if (!credencial) co_return std::shared_ptr<CanalDaPonte>();
            auto repasse = std::make_shared<RepasseDaPonte>(credencial->baseUrl, credencial->chave);
            const Json r = co_await repasse->pedir("GET", u"/pcs"_s, std::nullopt, kListaDoRepasseMs);
            // The relay channel is made only if the relay lists this computer as online; an absent
            // or non-boolean flag counts as offline.
            bool online = false;
            if (const Json* pcs = json::campo(r, "pcs"); pcs && pcs->is_array())
                for (const Json& p : *pcs)
                    if (p.is_object() && celularTexto(p, "pc") == id) {
                        const Json* o = json::campo(p, "online");
                        online = online || (o && o->is_boolean() && o->get<bool>());
                    }
            if (!online) co_return std::shared_ptr<CanalDaPonte>();
            co_return std::shared_ptr<CanalDaPonte>(
                std::make_shared<CanalNuvemCelular>(repasse, id, CanalNuvemCelular::novoId()));
        } catch (const std::exception& e) {
            depuracao::escrever(u"[ponte] repasse: "_s + QString::fromUtf8(e.what()));
        }
    }
    co_return std::shared_ptr<CanalDaPonte>();
}

// Reuses an open connection, or joins an attempt already running for the same computer, so two
// callers do not open two channels. A failed attempt gives null; its cause goes to the log or the
// computer's state.
QCoro::Task<std::shared_ptr<ConexaoComPc>> PonteDoCelular::conectar(QString id) {
    if (auto c = _conexoes.value(id); c && c->aberta()) co_return c;
    if (auto t = _tentativas.value(id)) {
        if (!t->fim) co_await espera_com_prazo::proximo(t->gatilho);
        co_return assincrono::copia(t->resultado);
    }
    auto t = std::make_shared<Tentativa>();
    _tentativas[id] = t;
    QPointer<PonteDoCelular> eu(this);
    try {
        t->resultado = co_await _conectar(id);
    } catch (const std::exception& e) {
        depuracao::escrever(u"[ponte] conectar: "_s + QString::fromUtf8(e.what()));
    }
    t->fim = true;
    // `encerrar` may have cleared the table and a newer attempt may stand under this id; that one
    // must stay.
    if (eu && _tentativas.value(id) == t) _tentativas.remove(id);
    Q_EMIT t->gatilho.disparou();
    co_return assincrono::copia(t->resultado);
}

QCoro::Task<std::shared_ptr<ConexaoComPc>> PonteDoCelular::_conectar(QString id) {
    QPointer<PonteDoCelular> eu(this);
    const PcPareado* p = pc(id);
    if (!p) co_return std::shared_ptr<ConexaoComPc>();
    // A copy, because the pointer may dangle once the coroutine has waited.
    const PcPareado pareado = *p;
    const quint64 encerramentos = _encerramentos;
    // Tells whether this attempt has been overtaken. If the counter was 4 at the start and
    // `encerrar` raised it to 5, whatever the attempt opens is closed again. `eu` is tested first,
    // since the counter is a member of the bridge.
    const auto encerrada = [&] { return !eu || _encerramentos != encerramentos; };
    const std::optional<QByteArray> privada = co_await _privada(id);
    if (encerrada() || !privada) co_return std::shared_ptr<ConexaoComPc>();
    // Only a computer without a state shows as searched for; a refresh leaves the known state in
    // place until there is a result.
    if (!_estados.contains(id)) _definir(id, u"procurando"_s);
    // The hello is part of each round, so a local address that connects but fails the hello still
    // leads to a try through the relay.
    for (const bool casa : {true, false}) {
        std::shared_ptr<CanalDaPonte> canal = co_await _abrirCano(id, pareado.e, casa, !casa);
        if (encerrada()) {
            if (canal) canal->fechar();
            co_return std::shared_ptr<ConexaoComPc>();
        }
        if (!canal) continue;
        try {
            std::shared_ptr<ConexaoComPc> c = co_await ConexaoComPc::abrir(canal, pareado, *privada);
            if (encerrada()) {
                c->fechar();
                co_return std::shared_ptr<ConexaoComPc>();
            }
            _conexoes[id] = c;
            c->aoCair = [this, eu, id](ConexaoComPc* caida) {
                if (!eu) return;
                // Compares the connection itself, so the late end of an old one does not remove
                // its replacement.
                if (_conexoes.value(id).get() == caida) _conexoes.remove(id);
                if (caida->revogada()) _definir(id, u"revogado"_s);
            };
            _absorverEstado(id, c->estadoDoOla());
            _definir(id, c->via() == u"casa" ? u"casa"_s : u"nuvem"_s);
            co_return c;
        } catch (const PonteRecusada& r) {
            // A revoked device would not be helped by another route, so the search stops; after
            // any other refusal the relay is still tried.
            if (r.motivo() == u"revogado") {
                if (eu) _definir(id, u"revogado"_s);
                co_return std::shared_ptr<ConexaoComPc>();
            }
        } catch (const std::exception& e) {
            depuracao::escrever(u"[ponte] olá: "_s + QString::fromUtf8(e.what()));
        }
        if (encerrada()) co_return std::shared_ptr<ConexaoComPc>();
    }
    _definir(id, u"offline"_s);
    co_return std::shared_ptr<ConexaoComPc>();
}

QCoro::Task<> PonteDoCelular::atualizarEstados() {
    QPointer<PonteDoCelular> eu(this);
    // The list may change during the waits below, which would upset a loop over `_pcs` itself.
    const QList<PcPareado> copia = _pcs;
    for (const PcPareado& p : copia) {
        std::shared_ptr<ConexaoComPc> c = co_await conectar(p.pc);
        if (!eu) co_return;
        if (!c) continue;
        try {
            const Json e = co_await c->estado();
            if (!eu) co_return;
            _absorverEstado(p.pc, e);
        } catch (const std::exception&) {
            if (!eu) co_return;
            // Closing a connection that did not answer makes the next refresh open a new one
            // instead of reusing it.
            c->fechar();
            _definir(p.pc, u"offline"_s);
        }
    }
}

QCoro::Task<> PonteDoCelular::encerrar() {
    // Attempts still running notice the new count after their next wait and drop what they opened.
    ++_encerramentos;
    // A connect after this starts afresh instead of joining an attempt that keeps nothing.
    _tentativas.clear();
    // A copy, because closing runs the hook that removes the entry from `_conexoes`.
    const auto conexoes = _conexoes;
    for (const auto& c : conexoes)
        c->fechar();
    co_return;
}

// Pairs with the computer named in an invitation: makes a new key pair, sends the public key with
// a sealed description of this phone, and accepts only a reply that opens under the same pairing
// key and says "ok". The computer enters the list in memory only after that, replacing an earlier
// pairing with the same one.
QCoro::Task<PcPareado> PonteDoCelular::parear(QString texto, QString nomeDoAparelho) {
    QPointer<PonteDoCelular> eu(this);
    const ConviteDaPonte convite = ConviteDaPonte::ler(texto, relogio::agoraMs());
    const ParDaPonte par = co_await PonteCripto::novoPar();
    // Each pairing gets a new device id: 12 random bytes, which are 16 characters in base64.
    const QString ap = ChavesDaFila::b64(PonteCripto::aleatorio(12));
    std::shared_ptr<CanalDaPonte> canal = co_await _abrirCano(convite.pc, convite.e, false, false);
    if (!canal) throw PonteSemConexao("pc_offline");
    // The channel serves the pairing alone and closes on every way out; later use goes through
    // `conectar` with a full hello.
    struct Fechar {
        std::shared_ptr<CanalDaPonte> c;
        ~Fechar() { c->fechar(); }
    } fechar{canal};
    const QByteArray chave =
        co_await PonteCripto::chaveDoPareamento(ap, par.privada, convite.pc, convite.k, convite.s);
    const QString selo = co_await PonteCripto::selar(
        chave, Json{{"nome", json::js(nomeDoAparelho)}, {"plat", json::js(celularPlataforma())}},
        PonteCripto::contexto(PonteCripto::kRotuloDoPareamento, convite.pc, ap));
    // The key is in the secret store before the computer records this device: a store that
    // cannot keep it stops the pairing before the computer holds a device nobody can use. A
    // pairing that fails after this puts back what the entry held.
    const QString nomeDaChave = QString::fromUtf16(kChaveDoPc) + convite.pc;
    // Remembered so that a failed second pairing with the same computer leaves the first one
    // working.
    const std::optional<QString> chaveAnterior = co_await _cofre->ler(nomeDaChave);
    if (!eu) throw PonteSemConexao("pc_offline");
    co_await _cofre->gravar(nomeDaChave, ChavesDaFila::b64(par.privada));
    if (!eu) throw PonteSemConexao("pc_offline");
    Json ok;
    std::exception_ptr falha;
    try {
        canal->enviar(json::texto(Json{{"t", "parear"},
                                       {"pc", json::js(convite.pc)},
                                       {"ap", json::js(ap)},
                                       {"pub", json::js(ChavesDaFila::b64(par.publica))},
                                       {"selo", json::js(selo)}}));
        const auto quadro = co_await espera_com_prazo::comPrazo(canal->proximo(), kEsperaDoPareamentoMs);
        if (!quadro) throw PareamentoSemResposta("tempo esgotado");
        if (!*quadro) {
            // A relay that reported the computer offline explains a channel that ended unanswered.
            if (const auto* nuvem = dynamic_cast<const CanalNuvemCelular*>(canal.get()))
                if (const auto erro = nuvem->primeiroErro(); erro && erro->pcOffline())
                    throw PonteSemConexao("pc_offline");
            throw PareamentoSemResposta("sem resposta");
        }
        const Json r = PonteProtocolo::lerLinha(**quadro).value_or(Json::object());
        if (celularTexto(r, "t") == u"recusa") throw PonteRecusada(celularTexto(r, "motivo"));
        if (celularTexto(r, "t") != u"pareado") throw PonteCifraErro();
        ok = co_await PonteCripto::abrir(
            chave, celularTexto(r, "selo"),
            PonteCripto::contexto(PonteCripto::kRotuloDaResposta, convite.pc, ap));
        const Json* v = json::campo(ok, "ok");
        if (!v || !v->is_boolean() || !v->get<bool>()) throw PonteCifraErro();
        if (!eu) throw PonteSemConexao("pc_offline");
    } catch (...) {
        // `co_await` is not allowed inside a catch handler, so the exception is kept and the key
        // is put back after the block.
        falha = std::current_exception();
    }
    if (falha) {
        if (eu) {
            try {
                if (chaveAnterior)
                    co_await _cofre->gravar(nomeDaChave, *chaveAnterior);
                else
                    co_await _cofre->apagar(nomeDaChave);
            } catch (const std::exception& e) {
                // A failure to put the key back is only logged, so that the caller still gets the
                // original error.
                depuracao::escrever(u"[ponte] chave do pareamento: "_s + QString::fromUtf8(e.what()));
            }
        }
        std::rethrow_exception(falha);
    }
    // Replaces a key cached from an earlier pairing, which `_privada` would otherwise keep
    // returning.
    _chaves[convite.pc] = par.privada;
    PcPareado novo;
    novo.pc = convite.pc;
    novo.nome = celularTexto(ok, "nome").trimmed().isEmpty() ? convite.n : celularTexto(ok, "nome").trimmed();
    novo.pub = convite.k;
    novo.ap = ap;
    novo.e = convite.e;
    novo.criado = relogio::agoraMs();
    // Must come before the removal below, which takes away the entry being read; the relay choice
    // thus survives a new pairing.
    if (const PcPareado* antigo = pc(convite.pc)) novo.nuvem = antigo->nuvem;
    _pcs.removeIf([&](const PcPareado& p) { return p.pc == convite.pc; });
    _pcs.append(novo);
    // A connection from the earlier pairing uses the old key. With its hook cleared, closing it
    // cannot change the new pairing's state.
    if (auto c = _conexoes.take(convite.pc)) {
        c->aoCair = nullptr;
        c->fechar();
    }
    // Without a state, the next attempt shows the computer as searched for, even if it was marked
    // revoked before.
    _estados.remove(convite.pc);
    co_await _salvarLista();
    if (eu) Q_EMIT mudou();
    co_return novo;
}

// Clears everything held in memory before the first wait, so other code does not find a
// half-forgotten computer. The stored key is deleted next and the shortened list is written last.
QCoro::Task<> PonteDoCelular::esquecer(QString id) {
    QPointer<PonteDoCelular> eu(this);
    if (auto c = _conexoes.take(id)) {
        c->aoCair = nullptr;
        c->fechar();
    }
    _pcs.removeIf([&](const PcPareado& p) { return p.pc == id; });
    _chaves.remove(id);
    _estados.remove(id);
    _modelos.remove(id);
    _motores.remove(id);
    co_await _cofre->apagar(QString::fromUtf16(kChaveDoPc) + id);
    if (!eu) co_return;
    co_await _salvarLista();
    if (eu) Q_EMIT mudou();
}

// Changes the flag in the stored list; an unknown id writes nothing and sends no signal.
QCoro::Task<> PonteDoCelular::definirNuvemSeSumir(QString id, bool valor) {
    QPointer<PonteDoCelular> eu(this);
    bool achou = false;
    for (PcPareado& p : _pcs)
        if (p.pc == id) {
            p.nuvem = valor;
            achou = true;
        }
    if (!achou) co_return;
    co_await _salvarLista();
    if (eu) Q_EMIT mudou();
}
