/*
 * Runs the computer's end of the bridge: phones reach it over local TCP or through the relay, pair
 * or prove a known key, and have their chats forwarded to the local engine over HTTP. Each phone
 * connection is one session that starts with plain handshake frames and, after a hello, carries
 * sealed operations; team requests come through the relay as plain JSON and take a separate path
 * without a session. Loading must come first, since it supplies the file path, the identity and
 * the key. Saves go through one serial queue and going up or down through another, so their steps
 * do not interleave. A coroutine may outlive the bridge, which is why QPointer checks follow many
 * suspensions.
 */
#include "ia_local/ponte/ponte_pc.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/nucleo/cerca.h"
#include "core/portas/chaves_da_fila.h"
#include "core/rede/transport_cancelamento.h"
#include "core/rede/transport_http.h"
#include "data/store_cofre.h"
#include "ia_local/ponte/ponte_cripto.h"

#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QStringDecoder>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kPrazoDoOlaMs = 15'000;
constexpr qint64 kOciosoMs = 180'000;
constexpr qint64 kFecharDepoisDaRecusaMs = 300;
constexpr qint64 kFecharDepoisDoPareamentoMs = 500;
// These two limits are per session, because the counters they are compared with are members of the
// session. The one-minute window below also serves the team requests.
constexpr int kChatsEmCurso = 2;
constexpr int kChatsPorMinuto = 40;
constexpr qint64 kJanelaDosChatsMs = 60'000;
constexpr qint64 kCabecaDoMotorMs = 120'000;
// Streamed text is held until it passes 8192 characters or 60 ms have gone by since the last send,
// so a run of tiny engine chunks does not become one sealed frame each.
constexpr qsizetype kJuntarAteCaracteres = 8192;
constexpr qint64 kJuntarAteMs = 60;
constexpr qint64 kEsperaDoPedidoDaEquipeMs = 30'000;
constexpr qint64 kParcialDaEquipeMs = 400;
constexpr qint64 kFecharEquipeMs = 5'000;
constexpr int kNomeMaximo = 60;
constexpr int kIdDoAparelhoMaximo = 64;
// A whole non-streamed engine answer, and a team answer's text, stay below this.
constexpr qsizetype kTetoDaRespostaDoMotor = 32 * 1024 * 1024;

// A missing field gives an empty text, so callers cannot tell it from a field that is present and
// empty; they test for emptiness or compare with an expected value.
QString textoDe(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// The engine address must hold a value: it is dereferenced here unchecked, and both callers test
// it beforehand. The cancellation may be null, as it is for team requests.
transport::PedidoHttp pedidoAoMotor(const MotorParaPonte& motor, const Json& corpo,
                                    std::shared_ptr<CancelamentoDaResposta> cancelamento) {
    transport::PedidoHttp p(QUrl(*motor.endereco + u"/chat/completions"_s), "POST");
    p.definirCabecalho("Authorization", "Bearer " + motor.chave.toUtf8());
    p.definirCabecalho("Content-Type", "application/json");
    // A redirect is not followed, so neither the engine key nor the conversation is carried on to
    // another address.
    p.requisicao.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                              QNetworkRequest::ManualRedirectPolicy);
    p.corpo = json::bytes(corpo);
    p.limiteCabecalhoMs = kCabecaDoMotorMs;
    p.cancelamento = std::move(cancelamento);
    return p;
}

} // namespace

// ---- Paired device

Json AparelhoPareado::paraJson() const {
    return Json{{"id", json::js(id)}, {"nome", json::js(nome)}, {"pub", json::js(ChavesDaFila::b64(pub))},
                {"criado", criado},   {"visto", visto},         {"via", json::js(via)}};
}

// Reading is tolerant: a missing field becomes empty or zero, and an undecodable public key
// becomes an empty one, so one damaged entry does not stop the others from loading. A device left
// with an empty key stays listed but cannot get through key agreement.
AparelhoPareado AparelhoPareado::deJson(const Json& o) {
    AparelhoPareado a;
    a.id = textoDe(o, "id");
    a.nome = textoDe(o, "nome");
    try {
        a.pub = ChavesDaFila::deB64(textoDe(o, "pub"));
    } catch (const std::exception&) {
        a.pub.clear();
    }
    // Accepts whole and fractional JSON numbers, so 12.9 becomes 12; a number written as a string
    // counts as 0.
    const auto inteiro = [&](const char* chave) -> qint64 {
        const Json* v = json::campo(o, chave);
        if (!v || !v->is_number()) return 0;
        return v->is_number_float() ? qint64(v->get<double>()) : v->get<qint64>();
    };
    a.criado = inteiro("criado");
    a.visto = inteiro("visto");
    a.via = textoDe(o, "via");
    return a;
}

// ---- Session

class _SessaoNoPc : public QObject, public std::enable_shared_from_this<_SessaoNoPc> {
public:
    // The three timers all end in encerrar(), which can run more than once without harm. The
    // session itself is the connection context, so no timer reaches it after it is destroyed.
    _SessaoNoPc(PonteDoPc* ponte, std::shared_ptr<CanalDaPonte> canal)
        : _ponte(ponte), _canal(std::move(canal)) {
        _ocioso.setRepetir(false);
        connect(&_ocioso, &relogio::Temporizador::disparou, this, [this] { encerrar(); });
        // The hello's deadline runs until the phone has proven it holds the device's key (its
        // first sealed frame opened): a peer that knows only a device id, which travels in
        // clear, holds its slot no longer than a silent one.
        connect(&_prazoDoOla, &relogio::Temporizador::disparou, this, [this] {
            if (!_provado) encerrar();
        });
        _fechamento.setRepetir(false);
        connect(&_fechamento, &relogio::Temporizador::disparou, this, [this] { encerrar(); });
    }

    // Lives as long as the connection. Holding a shared pointer to itself keeps the session valid
    // across every wait, even once the bridge has dropped it from its set.
    QCoro::Task<> rodar() {
        const auto eu = shared_from_this();
        _prazoDoOla.iniciar(kPrazoDoOlaMs);
        const std::shared_ptr<CanalDaPonte> canal = _canal;
        while (auto quadro = co_await canal->proximo()) {
            if (_fechado) break;
            // Each frame runs in a coroutine of its own and is not awaited. Otherwise a slow
            // operation would stop the reading, and a later frame such as "cancelar" could not get
            // in.
            assincrono::soltar(_mensagem(*quadro), u"[ponte] sessão: "_s);
        }
        _prazoDoOla.parar();
        encerrar();
    }

    // Tells the phone it was revoked, if a sealed layer exists, and then closes. A failure to send
    // is swallowed so that the close still happens.
    QCoro::Task<> revogar() {
        const auto eu = shared_from_this();
        if (_cifra && !_fechado) {
            try {
                co_await _enviar(Json{{"op", "revogado"}});
            } catch (const std::exception&) {
            }
        }
        encerrar();
    }

    void encerrar() {
        if (_fechado) return;
        // Set before anything else, so a nested call made while chats are cancelled or the channel
        // closes returns at once.
        _fechado = true;
        _ocioso.parar();
        _prazoDoOla.parar();
        _fechamento.parar();
        // The map is emptied before the cancelling starts: a chat that ends removes its own id
        // from the member, which must not be the container being walked here.
        auto chats = std::move(_chats);
        _chats.clear();
        for (auto& [id, c] : chats)
            c->cancelar();
        _canal->fechar();
    }

    // Counts towards its route's live sessions: not once it only waits to close (after a
    // refusal or a pairing) or has closed.
    bool ocupaVaga() const { return !_fechado && !_terminando; }
    // Neither proven (no sealed frame opened) nor pairing: the first to give way when its
    // route is full.
    bool podeSair() const { return ocupaVaga() && !_provado; }
    // The route is told by the concrete channel type: a TCP channel belongs to the local network,
    // anything else counts as the relay.
    bool pelaRede() const { return dynamic_cast<const CanalTcp*>(_canal.get()) != nullptr; }
    qint64 aberta() const { return _aberta; }

    // A relay channel whose id begins with "ctl:" is a control channel: it cannot pair and gets
    // only the few operations listed in _operar(). A TCP channel is never one.
    bool soControle() const {
        const auto* nuvem = dynamic_cast<const CanalNuvemPc*>(_canal.get());
        return nuvem && nuvem->id().startsWith(u"ctl:"_s);
    }
    const QString& aparelho() const { return _aparelho; }

private:
    // Called for incoming frames, not for outgoing ones. A phone that only listens to a long
    // answer therefore has to send something, such as a "ping", within each 180 s.
    void _tocar() { _ocioso.iniciar(kOciosoMs); }

    // Handles one frame. Before the sealed layer exists just "ola" and "parear" are accepted in
    // clear; once it exists just "q" is. Any other type, an unreadable line or an exception ends
    // the session.
    QCoro::Task<> _mensagem(QString texto) {
        const auto eu = shared_from_this();
        if (_fechado || !_ponte) co_return;
        _tocar();
        const std::optional<Json> o = PonteProtocolo::lerLinha(texto);
        if (!o) {
            encerrar();
            co_return;
        }
        try {
            const QString t = textoDe(*o, "t");
            if (!_cifra) {
                if (t == u"ola")
                    co_await _ola(*o);
                else if (t == u"parear" && !soControle())
                    co_await _parear(*o);
                else
                    encerrar();
            } else if (t == u"q") {
                const Json op = co_await _cifra->abrir(textoDe(*o, "d"));
                // Opening suspends, and the session may have been closed or the bridge destroyed
                // meanwhile; both are used right below.
                if (_fechado || !_ponte) co_return;
                if (!_provado) {
                    // The first frame that opens proves the key: only now is the device seen.
                    _provado = true;
                    _prazoDoOla.parar();
                    _ponte->_registrarVisto(_aparelho, _canal->via());
                }
                co_await _operar(op);
            } else {
                encerrar();
            }
        } catch (const PonteCifraErro&) {
            // There is no recovery from a frame that does not open: the nonces are implicit
            // counters, so after a lost or altered frame the two sides would not line up again.
            encerrar();
        } catch (const std::exception& e) {
            depuracao::escrever(u"[ponte] sessão: "_s + QString::fromUtf8(e.what()));
            encerrar();
        }
    }

    // For handshake frames, which the peer must read before it has session keys: refusals, the
    // hello answer and the pairing answer. Everything else goes through _enviar().
    void _enviarPlano(const Json& quadro) {
        if (!_fechado) _canal->enviar(json::texto(quadro));
    }

    // Closes the session `ms` from now, once the peer has had time to read the last frame. A
    // timer of the session's own: a session ended sooner (the bridge stopping) leaves no wait
    // behind it.
    void _fecharEm(qint64 ms) {
        if (_fechado) return;
        // Done: the slot is free for the next phone while the last frame goes out.
        _terminando = true;
        if (_ponte) Q_EMIT _ponte->mudou();
        _fechamento.iniciar(ms);
    }

    // The reason travels in clear, because no session key has been agreed yet. The short delay
    // before closing gives the phone a chance to read it.
    void _recusar(const char* motivo) {
        _enviarPlano(Json{{"t", "recusa"}, {"motivo", motivo}});
        _fecharEm(kFecharDepoisDaRecusaMs);
    }

    // Answers a phone that is already paired. The key comes from the stored public key and both
    // nonces, so knowing a device id is enough to get a reply but not to open or produce a sealed
    // frame.
    QCoro::Task<> _ola(const Json& o) {
        if (textoDe(o, "pc") != _ponte->_pc) {
            _recusar("outro_pc");
            co_return;
        }
        const QString ap = textoDe(o, "ap");
        // Points into the list of devices, so it is good only until that list changes. The key is
        // copied into a by-value argument before the first suspension, and the pointer is not used
        // afterwards.
        const AparelhoPareado* aparelho = _ponte->_aparelho(ap);
        if (!aparelho) {
            _recusar("revogado");
            co_return;
        }
        QByteArray nc;
        try {
            nc = ChavesDaFila::deB64(textoDe(o, "nc"));
        } catch (const std::exception&) {
        }
        // Undecodable text left the nonce empty, so this one test covers both bad base64 and a
        // wrong length. Each side must contribute exactly 16 bytes to the salt.
        if (nc.size() != 16) {
            encerrar();
            co_return;
        }
        const QByteArray ns = PonteCripto::aleatorio(16);
        const QByteArray segredo =
            co_await PonteCripto::segredoDoAparelho(ap, _ponte->_privada, _ponte->_pc, aparelho->pub);
        if (_fechado || !_ponte) co_return;
        // From here on the session takes sealed frames alone. The last argument says this is the
        // computer's side, which decides which direction key sends and which receives.
        _cifra = co_await SessaoCifrada::criar(nc, ns, segredo, true);
        _aparelho = ap;
        // Has to leave before the first sealed frame: the phone cannot derive the session keys
        // until it has this nonce.
        _enviarPlano(Json{{"t", "ola"}, {"ns", json::js(ChavesDaFila::b64(ns))}});
        co_await _enviar(co_await _estado(false));
    }

    // The request does not name the invitation it answers. A key is derived for each live
    // invitation in turn, and the one that opens the seal shows that the phone holds that
    // invitation's secret.
    QCoro::Task<> _parear(const Json& o) {
        if (textoDe(o, "pc") != _ponte->_pc) {
            _recusar("outro_pc");
            co_return;
        }
        const QString ap = textoDe(o, "ap");
        QByteArray pub;
        try {
            pub = ChavesDaFila::deB64(textoDe(o, "pub"));
        } catch (const std::exception&) {
        }
        if (ap.isEmpty() || ap.size() > kIdDoAparelhoMaximo || pub.size() != 32) {
            encerrar();
            co_return;
        }
        const QString selo = textoDe(o, "selo");
        const QString contexto = PonteCripto::contexto(PonteCripto::kRotuloDoPareamento, _ponte->_pc, ap);
        // A copy, because the loop suspends and also erases expired entries from the original;
        // walking the original would leave the iterator invalid.
        const auto convites = _ponte->_convites;
        const qint64 agora = relogio::agoraMs();
        std::optional<QString> usado;
        QByteArray chave;
        Json aberto;
        for (const auto& [nome, convite] : convites) {
            // The expiry is an absolute time in milliseconds and is inclusive: with x = 1000 the
            // invitation still works at 1000 and is dropped at 1001.
            if (convite.x < agora) {
                std::erase_if(_ponte->_convites, [&](const auto& c) { return c.first == nome; });
                continue;
            }
            const QByteArray k =
                co_await PonteCripto::chaveDoPareamento(ap, _ponte->_privada, _ponte->_pc, pub, convite.s);
            try {
                aberto = co_await PonteCripto::abrir(k, selo, contexto);
            } catch (const PonteCifraErro&) {
                // Not an error here, just a seal made with another invitation's secret; the next
                // one is tried.
                continue;
            }
            usado = nome;
            chave = k;
            break;
        }
        if (!usado) {
            _recusar("convite");
            co_return;
        }
        // The invitation is used up as soon as it has opened a request, before the save below can
        // suspend.
        std::erase_if(_ponte->_convites, [&](const auto& c) { return c.first == *usado; });
        // The name is the phone's own choice, so it is trimmed, replaced when empty and cut to 60
        // characters before it is stored and announced.
        QString nome = textoDe(aberto, "nome").trimmed();
        if (nome.isEmpty()) nome = u"Celular"_s;
        if (nome.size() > kNomeMaximo) nome = nome.left(kNomeMaximo);
        AparelhoPareado novo{ap, nome, pub, agora, agora, _canal->via()};
        // Pairing again with the same id replaces the earlier entry. Lookups return the first
        // match, so a duplicate would leave the old key in force.
        _ponte->_aparelhos.removeIf([&](const AparelhoPareado& a) { return a.id == ap; });
        _ponte->_aparelhos.append(novo);
        QPointer<PonteDoPc> ponte(_ponte);
        // The save is attempted before the phone hears that it is paired. The bridge may be
        // destroyed during it, so from here on the guarded pointer is used.
        co_await ponte->salvar();
        if (!ponte) co_return;
        Q_EMIT ponte->pareado(nome);
        Q_EMIT ponte->mudou();
        // Sealed with the same key as the request but under another context label, so a request
        // sent back to the phone would not pass for an answer.
        const QString resposta = co_await PonteCripto::selar(
            chave, Json{{"ok", true}, {"nome", json::js(PonteDoPc::nome())}},
            PonteCripto::contexto(PonteCripto::kRotuloDaResposta, ponte->_pc, ap));
        _enviarPlano(Json{{"t", "pareado"}, {"selo", json::js(resposta)}});
        // A pairing connection never turns into a working session: the phone has to connect again
        // and say "ola" with its new pairing.
        _fecharEm(kFecharDepoisDoPareamentoMs);
    }

    // Sends nothing, and reports nothing, when there is no sealed layer or the session is closed.
    // Sealing and sending share one queue because the receiver opens frames in the order they were
    // sealed, while several chats may be sending at once.
    QCoro::Task<> _enviar(Json quadro) {
        if (!_cifra || _fechado) co_return;
        // The queued send holds the channel itself, so it stays valid whatever happens to the
        // session before its turn comes.
        const std::shared_ptr<CanalDaPonte> canal = _canal;
        co_await _cifra->selarEEnviar(std::move(quadro), [canal](const QString& selado) {
            canal->enviar(json::texto(Json{{"t", "q"}, {"d", json::js(selado)}}));
        });
    }

    // The model name stays empty unless the engine is on and has an address, and the port is null
    // while no local listener has one. Addresses are looked up just for an explicit "estado",
    // since that lookup may suspend.
    QCoro::Task<Json> _estado(bool comEnderecos) {
        const MotorParaPonte m = _ponte->_motor();
        const auto porta = _ponte->portaEmUso();
        Json e{{"op", "estado"},
               {"nome", json::js(PonteDoPc::nome())},
               {"motor", json::js(m.estado)},
               {"modelo", json::js(m.estado == u"ligado" && m.endereco ? m.apelido : QString())},
               {"porta", porta ? Json(*porta) : Json()},
               {"controle", _ponte->_controleRemoto}};
        if (comEnderecos) {
            QPointer<PonteDoPc> ponte(_ponte);
            const QStringList enderecos =
                co_await ponte->_enderecos(porta.value_or(PonteProtocolo::kPortaTcp));
            Json lista = Json::array();
            for (const QString& ponto : enderecos)
                lista.push_back(json::js(ponto));
            e["enderecos"] = lista;
        }
        co_return e;
    }

    // Runs one opened operation. An unknown name is ignored without an answer.
    QCoro::Task<> _operar(Json op) {
        const auto eu = shared_from_this();
        QPointer<PonteDoPc> ponte(_ponte);
        // Pairing is checked again at each operation, because a device may be revoked while its
        // session is open. This catches frames that arrive before the bridge's own revocation gets
        // to this session.
        if (!ponte || !ponte->_aparelho(_aparelho)) {
            co_await revogar();
            co_return;
        }
        const QString nome = textoDe(op, "op");
        static const QStringList permitidasNoControle{u"estado"_s, u"maquina"_s, u"motor"_s, u"ping"_s};
        // The refusal carries the request's id and leaves the session open, so the phone can match
        // it and go on with the permitted operations.
        if (soControle() && !permitidasNoControle.contains(nome)) {
            co_await _enviar(Json{{"op", "erro"},
                                  {"id", json::js(textoDe(op, "id"))},
                                  {"st", 403},
                                  {"tipo", "canal_controle"}});
            co_return;
        }
        if (nome == u"estado") {
            co_await _enviar(co_await _estado(true));
        } else if (nome == u"maquina") {
            const Json retrato = co_await ponte->_retrato();
            if (!ponte) co_return;
            // The snapshot's fields are laid beside "op" in one flat object; a snapshot that is
            // not an object gives a frame with "op" alone.
            Json m{{"op", "maquina"}};
            if (retrato.is_object())
                for (auto it = retrato.begin(); it != retrato.end(); ++it)
                    m[it.key()] = it.value();
            co_await _enviar(std::move(m));
        } else if (nome == u"motor") {
            // With remote control off the request changes nothing, yet the phone still gets the
            // current state back. Any action other than "ligar", including a missing one, asks for
            // the engine to be off.
            if (ponte->_controleRemoto && ponte->_acaoDoMotor) {
                try {
                    co_await ponte->_acaoDoMotor(textoDe(op, "acao") == u"ligar");
                } catch (const std::exception& e) {
                    depuracao::escrever(u"[ponte] motor: "_s + QString::fromUtf8(e.what()));
                }
            }
            if (!ponte) co_return;
            co_await _enviar(co_await _estado(false));
        } else if (nome == u"ping") {
            co_await _enviar(Json{{"op", "pong"}});
        } else if (nome == u"cancelar") {
            if (auto it = _chats.find(textoDe(op, "id")); it != _chats.end()) {
                auto c = it->second;
                // Removed before the cancel: the chat looks for its own entry when it ends, and
                // not finding it sends neither "fim" nor "erro" for something the phone itself
                // stopped.
                _chats.erase(it);
                c->cancelar();
            }
        } else if (nome == u"chat") {
            const Json* corpo = json::campo(op, "corpo");
            // Not awaited, so an exception that escapes the chat does not reach _mensagem(), where
            // it would end the whole session.
            assincrono::soltar(_chat(textoDe(op, "id"), corpo ? *corpo : Json()), u"[ponte] chat: "_s);
        }
    }

    // Checks and books in one step, over a sliding minute. With 40 starts booked the next chat is
    // refused until the oldest is more than 60,000 ms old; refused attempts are not booked
    // themselves.
    bool _cabe() {
        const qint64 agora = relogio::agoraMs();
        std::erase_if(_inicios, [&](qint64 t) { return agora - t > kJanelaDosChatsMs; });
        if (int(_chats.size()) >= kChatsEmCurso || int(_inicios.size()) >= kChatsPorMinuto) return false;
        _inicios.push_back(agora);
        return true;
    }

    // Forwards one chat to the engine. The phone receives "sse" pieces or a single "resp", then
    // "fim"; or an "erro" with a status. An empty id or a body that is not an object is dropped
    // without an answer.
    QCoro::Task<> _chat(QString id, Json corpo) {
        const auto eu = shared_from_this();
        if (id.isEmpty() || !corpo.is_object() || _fechado) co_return;
        // An id in flight names one chat: another under it would escape the limits and a
        // revocation (the map holds one per id).
        if (_chats.contains(id)) {
            co_await _enviar(Json{{"op", "erro"}, {"id", json::js(id)}, {"st", 409}, {"tipo", "id_em_uso"}});
            co_return;
        }
        // Booked before the engine is checked, so a chat answered with "motor_desligado" still
        // counts towards the minute.
        if (!_cabe()) {
            co_await _enviar(Json{{"op", "erro"}, {"id", json::js(id)}, {"st", 429}, {"tipo", "limite"}});
            co_return;
        }
        const MotorParaPonte motor = _ponte->_motor();
        if (motor.estado != u"ligado" || !motor.endereco) {
            co_await _enviar(
                Json{{"op", "erro"}, {"id", json::js(id)}, {"st", 503}, {"tipo", "motor_desligado"}});
            co_return;
        }
        // Overrides whatever model the phone asked for: the engine that is running decides.
        corpo["model"] = json::js(motor.apelido);
        auto cancelamento = CancelamentoDaResposta::criar();
        // On the accepted path nothing suspends between the checks above and this insertion, so
        // two chats cannot both pass on the same free place or the same id.
        _chats[id] = cancelamento;
        // C++ does not allow co_await inside a catch handler, so the failure is noted there and
        // answered after it.
        bool falhou = false;
        QString erro;
        try {
            std::unique_ptr<QNetworkAccessManager> cliente = transport::newClient();
            auto resposta =
                co_await transport::sendOrThrow(*cliente, pedidoAoMotor(motor, corpo, cancelamento));
            // Anything but a 200 event stream, an engine error for instance, is collected and sent
            // whole with its own status, so the phone sees what the engine said.
            const bool fluxo = resposta->status() == 200 &&
                               resposta->cabecalho("content-type").toLower().contains("event-stream");
            // Keeps its state between chunks: if "ã" arrives as C3 in one chunk and A3 in the
            // next, the first byte waits for the second instead of turning into a replacement
            // character.
            QStringDecoder utf8(QStringDecoder::Utf8);
            if (fluxo) {
                QString buffer;
                qint64 ultimo = relogio::agoraMs();
                QCORO_FOREACH(const QByteArray& pedaco, resposta->pedacos()) {
                    if (cancelamento->cancelado()) break;
                    buffer += utf8.decode(pedaco);
                    const qint64 agora = relogio::agoraMs();
                    // The clock is read when a chunk arrives, not by a timer. With the last send
                    // at 0 ms, chunks at 20 and 45 ms wait and one at 70 ms takes all three along.
                    if (!buffer.isEmpty() &&
                        (buffer.size() > kJuntarAteCaracteres || agora - ultimo >= kJuntarAteMs)) {
                        ultimo = agora;
                        co_await _enviar(Json{{"op", "sse"},
                                              {"id", json::js(id)},
                                              {"x", json::js(std::exchange(buffer, QString()))}});
                    }
                }
                buffer += utf8.decode(QByteArray());
                // Whatever stayed under both thresholds goes out now; without this the end of the
                // answer would be lost.
                if (!buffer.isEmpty() && !cancelamento->cancelado())
                    co_await _enviar(Json{{"op", "sse"}, {"id", json::js(id)}, {"x", json::js(buffer)}});
            } else {
                QByteArray bytes;
                QCORO_FOREACH(const QByteArray& pedaco, resposta->pedacos()) {
                    bytes += pedaco;
                    // Measured in bytes and after appending, so the total may pass 32 MiB by part
                    // of one chunk before this throws. The phone then gets a 502.
                    if (bytes.size() > kTetoDaRespostaDoMotor)
                        throw std::runtime_error("resposta do motor grande demais");
                }
                if (!cancelamento->cancelado())
                    co_await _enviar(Json{{"op", "resp"},
                                          {"id", json::js(id)},
                                          {"st", resposta->status()},
                                          {"x", json::js(utf8.decode(bytes))}});
            }
            // A cancelled chat ends in silence, because the phone no longer waits for its id.
            if (!cancelamento->cancelado() && _chats.contains(id))
                co_await _enviar(Json{{"op", "fim"}, {"id", json::js(id)}});
        } catch (const std::exception& e) {
            falhou = true;
            erro = QString::fromUtf8(e.what());
        }
        if (falhou) {
            depuracao::escrever(u"[ponte] chat "_s + id + u": "_s + erro);
            // Comparing the pointer, not just the id, matters: the phone may cancel chat "7" and
            // start another "7" before the first one winds down, and that new chat must not
            // receive the old one's error.
            if (auto it = _chats.find(id); it != _chats.end() && it->second == cancelamento)
                co_await _enviar(Json{{"op", "erro"}, {"id", json::js(id)}, {"st", 502}, {"tipo", "motor"}});
        }
        // Looked up afresh because sending the error may have suspended. The same pointer test
        // keeps a newer chat's entry in place.
        if (auto it = _chats.find(id); it != _chats.end() && it->second == cancelamento) _chats.erase(it);
    }

    // Turns null when the bridge is destroyed; a session can outlive it, held by its own
    // coroutines.
    QPointer<PonteDoPc> _ponte;
    std::shared_ptr<CanalDaPonte> _canal;
    // Null until a hello succeeds. Its presence is what switches the session from plain to sealed
    // frames.
    std::shared_ptr<SessaoCifrada> _cifra;
    // Empty until the hello is accepted; the bridge uses it to find a revoked device's sessions.
    QString _aparelho;
    bool _provado = false;
    // Set while a last frame goes out before a planned close, so the session stops counting
    // towards its route's slots although it is still open.
    bool _terminando = false;
    qint64 _aberta = relogio::agoraMs();
    // Chats in flight by id. The shared pointer serves both to cancel a chat and to tell it from a
    // later one under the same id.
    std::map<QString, std::shared_ptr<CancelamentoDaResposta>> _chats;
    // Start times of the accepted chats, pruned to the last minute at each new request.
    std::vector<qint64> _inicios;
    bool _fechado = false;
    relogio::Temporizador _ocioso;
    relogio::Temporizador _prazoDoOla;
    relogio::Temporizador _fechamento;
};

// ---- The bridge

PonteDoPc::PonteDoPc(AcaoDoMotor acaoDoMotor, FonteDoRetrato retrato, VisaoDoMotor motor,
                     FonteDaCredencial credencial, CofreSeguro* cofre, QObject* pai)
    : QObject(pai), _acaoDoMotor(std::move(acaoDoMotor)), _retrato(std::move(retrato)),
      _motor(std::move(motor)), _credencial(std::move(credencial)), _cofre(cofre) {}

// The set is moved out first, so nothing that runs while a session closes can alter the container
// being walked.
PonteDoPc::~PonteDoPc() {
    auto sessoes = std::move(_sessoes);
    for (const auto& s : sessoes)
        s->encerrar();
}

QString PonteDoPc::nome() {
    const QString n = QHostInfo::localHostName().trimmed();
    return n.isEmpty() ? u"PC"_s : n;
}

std::optional<quint16> PonteDoPc::portaEmUso() const {
    return _ouvinte ? _ouvinte->porta() : std::nullopt;
}

bool PonteDoPc::nuvemConectada() const {
    return _escuta && _escuta->conectado();
}

QStringList PonteDoPc::equipes() const {
    QStringList l;
    for (const QString& e : _equipes)
        l << e;
    return l;
}

// The addresses are read when the listeners are created, so this takes effect only if called
// before the network side goes up.
void PonteDoPc::definirEscutaParaTeste(const QHostAddress& endereco, quint16 portaTcp,
                                       quint16 portaDaDescoberta) {
    _enderecoDeEscuta = endereco;
    _portaTcp = portaTcp;
    _portaDaDescoberta = portaDaDescoberta;
}

// The wildcard address is not one a phone can dial, so it is expanded into the machine's local
// addresses; any other listening address is reported as it is.
QCoro::Task<QStringList> PonteDoPc::_enderecos(quint16 porta) const {
    if (_enderecoDeEscuta == QHostAddress(QHostAddress::AnyIPv4))
        co_return co_await PonteProtocolo::enderecosLocais(porta);
    co_return QStringList{PonteProtocolo::endpoint(_enderecoDeEscuta, porta)};
}

// Null for an unknown id. The pointer must not be kept across a suspension or a change to the
// list.
const AparelhoPareado* PonteDoPc::_aparelho(const QString& id) const {
    for (const AparelhoPareado& a : _aparelhos)
        if (a.id == id) return &a;
    return nullptr;
}

// Restores the settings and then settles the identity in one of three ways: the vault cannot be
// read, so the identity is kept without a key for now; a 32-byte key is found and its public half
// is derived; or a fresh identity is made.
QCoro::Task<> PonteDoPc::carregar(QString pastaDaIaLocal) {
    QPointer<PonteDoPc> eu(this);
    // Set before any reading, because salvar() does nothing while the path is empty.
    _arquivo = QDir(pastaDaIaLocal).filePath(u"ponte.json"_s);
    bool ilegivel = false;
    QByteArray doArquivo;
    if (QFileInfo::exists(_arquivo)) {
        try {
            const nucleo::Cerca cerca(pastaDaIaLocal);
            const std::optional<Json> lido = json::tentarLer(cerca.ler(u"ponte.json"_s, kTetoDoArquivo), 64);
            if (!lido || !lido->is_object()) throw std::runtime_error("não é um objeto JSON");
            const Json& o = *lido;
            // Only a JSON true switches a setting on; a missing value or another type means off.
            const auto booleano = [&](const char* chave) {
                const Json* v = json::campo(o, chave);
                return v && v->is_boolean() && v->get<bool>();
            };
            _usarNoCelular = booleano("usarNoCelular");
            _controleRemoto = booleano("controleRemoto");
            _pc = textoDe(o, "pc");
            // A file written before the key moved to the secret store still holds it.
            const QString k = textoDe(o, "k");
            doArquivo = k.isEmpty() ? QByteArray() : ChavesDaFila::deB64(k);
            _aparelhos.clear();
            if (const Json* a = json::campo(o, "aparelhos"); a && a->is_array())
                for (const Json& item : *a)
                    if (item.is_object()) _aparelhos.append(AparelhoPareado::deJson(item));
            _equipes.clear();
            if (const Json* e = json::campo(o, "equipes"); e && e->is_array())
                for (const Json& item : *e)
                    _equipes.insert(json::formaDeTexto(item));
        } catch (const std::exception& e) {
            ilegivel = true;
            depuracao::escrever(u"[ponte] ponte.json ilegível: "_s + QString::fromUtf8(e.what()));
        }
    }
    // The private key lives in the secret store, never in the file: a copy of the file alone
    // opens no session.
    _privada.clear();
    // Separates "the vault failed" from "the vault has no key". Only the second may lead to a new
    // identity, which would cut off every paired device.
    bool cofreFora = false;
    if (!_pc.isEmpty() && _cofre) {
        try {
            const std::optional<QString> guardada = co_await _cofre->ler(_nomeNoCofre());
            if (!eu) co_return;
            if (guardada) _privada = ChavesDaFila::deB64(*guardada);
        } catch (const std::exception& e) {
            // A vault that is locked or missing now is no lost key: the same identity is tried
            // again when the bridge goes up.
            cofreFora = true;
            depuracao::escrever(u"[ponte] cofre: "_s + QString::fromUtf8(e.what()));
        }
        if (!eu) co_return;
    }
    // The key from the file is a fallback for when the vault gave none of the right size. If the
    // vault failed, nothing is moved now.
    if (_privada.size() != 32 && doArquivo.size() == 32 && !cofreFora) {
        _privada = doArquivo;
        // Moved into the secret store, then the file is written again without it.
        if (co_await _guardarChave()) co_await salvar();
        if (!eu) co_return;
    }
    if (cofreFora) {
        _publica.clear();
    } else if (!_pc.isEmpty() && _privada.size() == 32) {
        _publica = co_await PonteCripto::publicaDe(_privada);
    } else {
        // The paired devices can no longer finish a hello with a new identity: keep the old
        // file aside first, so nothing is lost for good.
        if (ilegivel || QFileInfo::exists(_arquivo)) {
            try {
                co_await ArquivoAtomico::preservarInvalido(_arquivo);
            } catch (const std::exception& e) {
                depuracao::escrever(u"[ponte] guardar ponte.json: "_s + QString::fromUtf8(e.what()));
            }
        }
        const ParDaPonte par = co_await PonteCripto::novoPar();
        _privada = par.privada;
        _publica = par.publica;
        // The new id must be set before the key is stored, since the vault entry is named after
        // it; this also leaves the old identity's entry untouched. Twelve random bytes give 16
        // base64 characters.
        _pc = ChavesDaFila::b64(PonteCripto::aleatorio(12));
        co_await _guardarChave();
        if (!eu) co_return;
        co_await salvar();
    }
    if (eu) Q_EMIT mudou();
}

QString PonteDoPc::_nomeNoCofre() const {
    return u"ponte_pc_chave_"_s + _pc;
}

// Reports failure as false instead of throwing; carregar() uses this to decide whether to rewrite
// the file right away.
QCoro::Task<bool> PonteDoPc::_guardarChave() {
    if (!_cofre) co_return false;
    try {
        co_await _cofre->gravar(_nomeNoCofre(), ChavesDaFila::b64(_privada));
        co_return true;
    } catch (const std::exception& e) {
        depuracao::escrever(u"[ponte] guardar a chave no cofre: "_s + QString::fromUtf8(e.what()));
        co_return false;
    }
}

// Returns at once when the key is in memory. Otherwise it asks the vault again, which lets a
// bridge loaded while the vault was locked go up later under the same identity.
QCoro::Task<bool> PonteDoPc::_chaveDisponivel() {
    if (_privada.size() == 32) co_return true;
    if (!_cofre || _pc.isEmpty()) co_return false;
    QPointer<PonteDoPc> eu(this);
    try {
        const std::optional<QString> guardada = co_await _cofre->ler(_nomeNoCofre());
        if (!eu || !guardada) co_return false;
        const QByteArray k = ChavesDaFila::deB64(*guardada);
        // A stored value of another length is treated as no key, so the 32-byte test at the top
        // stays a reliable sign that one is loaded.
        if (k.size() != 32) co_return false;
        _privada = k;
        _publica = co_await PonteCripto::publicaDe(_privada);
        co_return bool(eu);
    } catch (const std::exception& e) {
        depuracao::escrever(u"[ponte] cofre: "_s + QString::fromUtf8(e.what()));
        co_return false;
    }
}

// Saves run one after another, and each writes the state as it stands when its turn comes, so an
// older state cannot land over a newer one.
QCoro::Task<> PonteDoPc::salvar() {
    if (_arquivo.isEmpty()) co_return;
    QPointer<PonteDoPc> eu(this);
    co_await _salvamentos.executar<void>([eu]() -> QCoro::Task<void> {
        if (eu) co_await eu->_salvarAgora();
    });
}

// The document is built in full before the first suspension, so it is a consistent picture. The
// private key is not part of it. Failures are logged and not passed on; callers carry on with the
// state in memory.
QCoro::Task<> PonteDoPc::_salvarAgora() {
    Json aparelhos = Json::array();
    for (const AparelhoPareado& a : _aparelhos)
        aparelhos.push_back(a.paraJson());
    Json equipes = Json::array();
    for (const QString& e : _equipes) // std::set keeps them sorted
        equipes.push_back(json::js(e));
    const Json o{{"usarNoCelular", _usarNoCelular},
                 {"controleRemoto", _controleRemoto},
                 {"pc", json::js(_pc)},
                 {"aparelhos", aparelhos},
                 {"equipes", equipes}};
    const QString arquivo = _arquivo;
    try {
        QDir().mkpath(QFileInfo(arquivo).path());
        // The file names the paired devices and their keys: owner-only from the moment it exists.
        ArquivoAtomico::Opcoes opcoes;
        opcoes.modoPosix = 0600;
        co_await ArquivoAtomico::gravarBytes(arquivo, json::bytes(o), opcoes);
    } catch (const std::exception& e) {
        depuracao::escrever(u"[ponte] salvar: "_s + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> PonteDoPc::sincronizar(bool iaLigada) {
    // The local network needs both the setting and the AI on. With the setting and remote control
    // on but the AI off, this is false and the next line true: the relay alone stays up, so a
    // phone can still ask for the engine to start. Both are set before queueing, so a run already
    // waiting sees the latest wish.
    _redeDesejada = _usarNoCelular && iaLigada;
    _desejada = _redeDesejada || (_usarNoCelular && _controleRemoto);
    QPointer<PonteDoPc> eu(this);
    try {
        co_await _aplicacoes.executar<void>([eu]() -> QCoro::Task<void> {
            if (eu) co_await eu->_aplicar();
        });
    } catch (const std::exception& e) {
        depuracao::escrever(u"[ponte] aplicar: "_s + QString::fromUtf8(e.what()));
    }
}

// Compares what is wanted with what is up. An active bridge is adjusted rather than restarted,
// because the AI state or the account credential may have changed without the bridge having to
// drop its sessions.
QCoro::Task<> PonteDoPc::_aplicar() {
    if (_desejada && !_ativa) {
        co_await _subir();
    } else if (_desejada) {
        _ajustarRede();
        co_await _ajustarNuvem();
    } else if (_ativa) {
        co_await _descer();
    }
}

QCoro::Task<> PonteDoPc::_subir() {
    // Without its key (a vault still locked) the bridge cannot answer a hello: it stays down
    // and is tried again at the next change.
    QPointer<PonteDoPc> eu(this);
    const bool comChave = co_await _chaveDisponivel();
    if (!eu) co_return;
    if (!comChave) {
        depuracao::escrever(u"[ponte] sem a chave da ponte: fica desligada"_s);
        co_return;
    }
    // Marks the bridge as up even if the TCP port then cannot be opened, since the relay can serve
    // phones without it.
    _ativa = true;
    _ajustarRede();
    co_await _ajustarNuvem();
    Q_EMIT mudou();
}

// Can be called again at any time: an existing listener is kept, so its port does not change under
// connected phones. Turning the network off stops new connections but ends no session here.
void PonteDoPc::_ajustarRede() {
    if (!_redeDesejada) {
        _ouvinte.reset();
        _descoberta.reset();
        return;
    }
    if (_ouvinte) return;
    _ouvinte = std::make_unique<OuvinteTcpDaPonte>();
    if (!_ouvinte->ouvir(_enderecoDeEscuta, _portaTcp)) {
        depuracao::escrever(u"[ponte] porta TCP: não foi possível ouvir"_s);
    } else {
        _ouvinte->aoAceitar([this](std::unique_ptr<CanalTcp> c) { _aceitar(std::move(c)); });
    }
    // The port is handed over as a function, so it is looked up when needed rather than fixed at
    // this moment.
    _descoberta =
        std::make_unique<DescobertaDaPonte>(PonteProtocolo::marcaDoPc(_pc), [this] { return portaEmUso(); });
    // Discovery is optional: if it cannot listen it is dropped and the rest of the bridge goes on.
    if (!_descoberta->ouvir(_enderecoDeEscuta, _portaDaDescoberta)) _descoberta.reset();
}

// Brings the relay listener in line with the account. A credential that cannot be fetched counts
// as none, which stops the listener.
QCoro::Task<> PonteDoPc::_ajustarNuvem() {
    QPointer<PonteDoPc> eu(this);
    std::optional<CredencialDaConta> credencial;
    if (_credencial) {
        try {
            credencial = co_await _credencial();
        } catch (const std::exception& e) {
            depuracao::escrever(u"[ponte] credencial: "_s + QString::fromUtf8(e.what()));
        }
    }
    if (!eu) co_return;
    _temCredencial = credencial.has_value();
    // The same account keeps its connection, and only the name and the teams are refreshed; a
    // change of address or key needs a new listener.
    if (credencial && _escuta && _credencialDaEscuta && _credencialDaEscuta->baseUrl == credencial->baseUrl &&
        _credencialDaEscuta->chave == credencial->chave) {
        _escuta->definirNome(nome());
        _escuta->definirEquipes(equipes());
        co_return;
    }
    if (_escuta) {
        // Taken out of the member before the wait, so nothing that runs meanwhile uses a listener
        // that is stopping.
        std::unique_ptr<EscutaDoPc> velha = std::move(_escuta);
        _credencialDaEscuta.reset();
        co_await velha->parar();
        if (!eu) co_return;
    }
    if (credencial) {
        _escuta = std::make_unique<EscutaDoPc>(
            std::make_shared<RepasseDaPonte>(credencial->baseUrl, credencial->chave), _pc, nome(), equipes(),
            [this](std::shared_ptr<CanalNuvemPc> c) { _aoCanalDaNuvem(std::move(c)); });
        _escuta->aoMudarConexao([this](bool) { Q_EMIT mudou(); });
        _credencialDaEscuta = credencial;
        // Not awaited, so the queue that applies changes is not held for as long as the listener
        // runs.
        assincrono::soltar(_escuta->iniciar(), u"[ponte] repasse: "_s);
    }
    Q_EMIT mudou();
}

QCoro::Task<> PonteDoPc::_descer() {
    QPointer<PonteDoPc> eu(this);
    _ativa = false;
    _ouvinte.reset();
    _descoberta.reset();
    std::unique_ptr<EscutaDoPc> escuta = std::move(_escuta);
    _credencialDaEscuta.reset();
    // A copy, because a session that ends is erased from the original set by its own coroutine.
    auto sessoes = _sessoes;
    for (const auto& s : sessoes)
        s->encerrar();
    if (escuta) co_await escuta->parar();
    if (!eu) co_return;
    _convites.clear();
    Q_EMIT mudou();
}

// Clears the wishes first, so an application still queued does not bring the bridge up, and then
// waits its turn in the same queue; a start in progress is finished before it is undone.
QCoro::Task<> PonteDoPc::encerrar() {
    _desejada = false;
    _redeDesejada = false;
    QPointer<PonteDoPc> eu(this);
    try {
        co_await _aplicacoes.executar<void>([eu]() -> QCoro::Task<void> {
            if (eu && eu->_ativa) co_await eu->_descer();
        });
    } catch (const std::exception& e) {
        depuracao::escrever(u"[ponte] encerrar: "_s + QString::fromUtf8(e.what()));
    }
}

// Counts only the live sessions of one route. When it is full, the oldest unproven session is
// ended to make room; if all of them have proven a key, the newcomer is turned away.
bool PonteDoPc::_vagaNaRota(bool pelaRede) {
    std::shared_ptr<_SessaoNoPc> maisVelha;
    int vivas = 0;
    for (const auto& s : _sessoes) {
        if (s->pelaRede() != pelaRede || !s->ocupaVaga()) continue;
        ++vivas;
        if (s->podeSair() && (!maisVelha || s->aberta() < maisVelha->aberta())) maisVelha = s;
    }
    if (vivas < kSessoesMaximas) return true;
    // Full: the oldest session that has proven nothing gives way, so peers that connect and
    // never show a key never keep a phone out.
    if (!maisVelha) return false;
    // Closing marks the session at once, so it stops counting even while it is still in the set.
    maisVelha->encerrar();
    return true;
}

// Peers outside private address ranges are closed before a session exists, as are those for which
// no slot can be freed.
void PonteDoPc::_aceitar(std::unique_ptr<CanalTcp> canal) {
    if (!PonteProtocolo::enderecoPrivado(canal->enderecoDoPar()) || !_vagaNaRota(true)) {
        canal->fechar();
        return;
    }
    _novaSessao(std::shared_ptr<CanalDaPonte>(std::move(canal)));
}

// The channel id's prefix decides the path: "eq:" is a team request, which takes no session slot;
// the rest become sessions.
void PonteDoPc::_aoCanalDaNuvem(std::shared_ptr<CanalNuvemPc> canal) {
    if (canal->id().startsWith(u"eq:"_s)) {
        _canalDeEquipe(std::move(canal));
        return;
    }
    // Relay sessions have slots of their own: neither route can keep the other's phones out.
    if (!_vagaNaRota(false)) {
        canal->fechar();
        return;
    }
    _novaSessao(std::move(canal));
}

void PonteDoPc::_novaSessao(std::shared_ptr<CanalDaPonte> canal) {
    auto sessao = std::make_shared<_SessaoNoPc>(this, std::move(canal));
    _sessoes.insert(sessao);
    Q_EMIT mudou();
    QPointer<PonteDoPc> eu(this);
    // Without captures on purpose: a coroutine lambda's captures live in the lambda object, which
    // is gone when this function returns, while its parameters are kept in the coroutine's own
    // frame.
    auto rodar = [](std::shared_ptr<_SessaoNoPc> s, QPointer<PonteDoPc> ponte) -> QCoro::Task<> {
        co_await s->rodar();
        if (!ponte) co_return;
        ponte->_sessoes.erase(s);
        Q_EMIT ponte->mudou();
    };
    assincrono::soltar(rodar(sessao, eu), u"[ponte] sessão: "_s);
}

void PonteDoPc::_registrarVisto(const QString& aparelho, const QString& via) {
    for (AparelhoPareado& a : _aparelhos) {
        if (a.id != aparelho) continue;
        const qint64 agora = relogio::agoraMs();
        // Worked out before the old values are overwritten. The time in memory is updated at every
        // call, but the file is written just when the last sighting is old enough or the route
        // changed, so frequent reconnections do not each cost a write.
        const bool gravar = agora - a.visto > kIntervaloDoVistoMs || a.via != via;
        a.visto = agora;
        a.via = via;
        if (gravar) assincrono::soltar(salvar(), u"[ponte] salvar: "_s);
        Q_EMIT mudou();
        return;
    }
}

// Making an invitation withdraws the earlier ones first. The address list uses the default port
// while the listener has none.
QCoro::Task<ConviteDaPonte> PonteDoPc::novoConvite() {
    _convites.clear();
    const quint16 porta = portaEmUso().value_or(PonteProtocolo::kPortaTcp);
    ConviteDaPonte c;
    c.pc = _pc;
    c.n = nome();
    c.k = _publica;
    c.s = PonteCripto::aleatorio(ConviteDaPonte::kBytesDoSegredo);
    c.e = co_await _enderecos(porta);
    // Computed after the address lookup, so time spent there does not shorten the invitation's
    // life.
    c.x = relogio::agoraMs() + ConviteDaPonte::kValidadeMs;
    _convites.emplace_back(ChavesDaFila::b64(c.s), c);
    co_return c;
}

void PonteDoPc::cancelarConvites() {
    _convites.clear();
}

// The device leaves the list before anything suspends, so a new hello or operation from it is
// refused even while the file is being written.
QCoro::Task<> PonteDoPc::revogar(QString aparelho) {
    QPointer<PonteDoPc> eu(this);
    _aparelhos.removeIf([&](const AparelhoPareado& a) { return a.id == aparelho; });
    co_await salvar();
    if (!eu) co_return;
    // Collected first, since telling each session suspends and the set may change meanwhile.
    std::vector<std::shared_ptr<_SessaoNoPc>> delas;
    for (const auto& s : _sessoes)
        if (s->aparelho() == aparelho) delas.push_back(s);
    for (const auto& s : delas)
        co_await s->revogar();
    if (!eu) co_return;
    Q_EMIT mudou();
}

// The set in memory changes at once, so a request read during the save is already judged by the
// new choice; the relay listener learns of it afterwards.
QCoro::Task<> PonteDoPc::definirEquipe(QString equipe, bool permitida) {
    QPointer<PonteDoPc> eu(this);
    if (permitida)
        _equipes.insert(equipe);
    else
        _equipes.erase(equipe);
    co_await salvar();
    if (!eu) co_return;
    if (_escuta) _escuta->definirEquipes(equipes());
    Q_EMIT mudou();
}

// Whether the AI is on is not stored here, so the caller passes its current state for the bridge
// to go up or down accordingly.
QCoro::Task<> PonteDoPc::definirUsarNoCelular(bool valor, bool iaLigada) {
    QPointer<PonteDoPc> eu(this);
    _usarNoCelular = valor;
    co_await salvar();
    if (!eu) co_return;
    co_await sincronizar(iaLigada);
    if (!eu) co_return;
    Q_EMIT mudou();
}

// While phone use is on and the AI is off, this setting alone decides whether the relay connection
// stays up.
QCoro::Task<> PonteDoPc::definirControleRemoto(bool valor, bool iaLigada) {
    QPointer<PonteDoPc> eu(this);
    _controleRemoto = valor;
    co_await salvar();
    if (!eu) co_return;
    co_await sincronizar(iaLigada);
    if (!eu) co_return;
    Q_EMIT mudou();
}

// ---- Team requests

void PonteDoPc::_canalDeEquipe(std::shared_ptr<CanalNuvemPc> canal) {
    // A relay that opens channels by the thousand gets answers, never a coroutine each: with
    // no team allowed nothing is waited for, a request that came with the channel is judged at
    // once, and only a few channels per allowed team may wait for theirs.
    if (_equipes.empty()) return _recusarPedidoDaEquipe(canal, "sem_consentimento");
    if (std::optional<QString> quadro = canal->retirarSeHouver()) return _pedidoDaEquipeLido(canal, *quadro);
    // The allowance grows with the number of allowed teams: with three of them, three times the
    // per-team constant may wait at once.
    if (_equipesEsperando >= kEsperasDeEquipePorEquipe * int(_equipes.size()))
        return _recusarPedidoDaEquipe(canal, "limite");
    // Counted before the coroutine starts and taken back by it as soon as its wait ends, whatever
    // the outcome.
    ++_equipesEsperando;
    assincrono::soltar(_esperarPedidoDaEquipe(std::move(canal)), u"[ponte] equipe: "_s);
}

void PonteDoPc::_recusarPedidoDaEquipe(const std::shared_ptr<CanalNuvemPc>& canal, const char* tipo) {
    canal->enviar(json::texto(Json{{"op", "erro"}, {"tipo", tipo}}));
    // The relay is not told of a close: closing at once only lets the channel go here.
    canal->fechar();
}

QCoro::Task<> PonteDoPc::_esperarPedidoDaEquipe(std::shared_ptr<CanalNuvemPc> canal) {
    QPointer<PonteDoPc> eu(this);
    // Two levels: the outer one is empty when the wait fails or runs out, the inner one when the
    // channel ended before any frame came.
    std::optional<std::optional<QString>> primeiro;
    try {
        primeiro = co_await espera_com_prazo::comPrazo(canal->proximo(), kEsperaDoPedidoDaEquipeMs);
    } catch (const std::exception&) {
    }
    if (!eu) co_return;
    --_equipesEsperando;
    if (!primeiro || !*primeiro) {
        depuracao::escrever(u"[ponte] equipe: pedido da equipe não chegou"_s);
        co_return _recusarPedidoDaEquipe(canal, "falha");
    }
    _pedidoDaEquipeLido(canal, **primeiro);
}

// Judges the request in order: consent, the team's limits, then the engine. An unreadable frame
// becomes an empty object and fails the first test.
void PonteDoPc::_pedidoDaEquipeLido(std::shared_ptr<CanalNuvemPc> canal, const QString& quadro) {
    const Json pedido = PonteProtocolo::lerLinha(quadro).value_or(Json::object());
    const QString equipe = textoDe(pedido, "equipe");
    if (textoDe(pedido, "op") != u"equipe" || !_equipes.contains(equipe))
        return _recusarPedidoDaEquipe(canal, "sem_consentimento");
    // Each team gets a bounded share of the engine: the relay cannot tell who sent it.
    const qint64 agora = relogio::agoraMs();
    auto& inicios = _inicioDasEquipes[equipe];
    std::erase_if(inicios, [&](qint64 t) { return agora - t > kJanelaDosChatsMs; });
    if (_equipesEmCurso[equipe] >= kPedidosDeEquipeEmCurso ||
        int(inicios.size()) >= kPedidosDeEquipePorMinuto)
        return _recusarPedidoDaEquipe(canal, "limite");
    const MotorParaPonte motor = _motor();
    if (motor.estado != u"ligado" || !motor.endereco) return _recusarPedidoDaEquipe(canal, "motor_desligado");
    // Booked only once every check has passed, so unlike a phone's chat, a request refused because
    // the engine is off does not use up the minute.
    inicios.push_back(agora);
    // _servirPedidoDaEquipe() gives this place back when it ends, so nothing may return between
    // here and its start.
    ++_equipesEmCurso[equipe];
    const Json* m = json::campo(pedido, "mensagens");
    assincrono::soltar(
        _servirPedidoDaEquipe(std::move(canal), equipe, m && m->is_array() ? *m : Json::array()),
        u"[ponte] equipe: "_s);
}

// Runs one team request and answers with "parcial" frames and a closing "fim", or with "erro".
// Errors are answered inside, so the bookkeeping at the end is still reached.
QCoro::Task<> PonteDoPc::_servirPedidoDaEquipe(std::shared_ptr<CanalNuvemPc> canal, QString equipe,
                                               Json mensagens) {
    QPointer<PonteDoPc> eu(this);
    const auto responder = [canal](const Json& o) { canal->enviar(json::texto(o)); };
    const auto fecharDepois = [](std::shared_ptr<CanalNuvemPc> c) -> QCoro::Task<> {
        co_await relogio::esperar(kFecharEquipeMs);
        c->fechar();
    };
    try {
        const MotorParaPonte motor = _motor();
        if (motor.estado != u"ligado" || !motor.endereco) throw std::runtime_error("motor desligado");
        // Only the messages come from the request. Model, streaming and the 1024-token ceiling are
        // set here, out of the requester's reach.
        const Json corpo{{"model", json::js(motor.apelido)},
                         {"messages", mensagens},
                         {"stream", true},
                         {"chat_template_kwargs", {{"enable_thinking", false}}},
                         {"max_tokens", 1024}};
        std::unique_ptr<QNetworkAccessManager> cliente = transport::newClient();
        auto resposta = co_await transport::sendOrThrow(*cliente, pedidoAoMotor(motor, corpo, nullptr));
        if (resposta->status() != 200) {
            responder(Json{{"op", "erro"}, {"tipo", "motor"}, {"status", resposta->status()}});
        } else {
            transport::DivisorDeLinhas divisor;
            QString texto;
            int pedacos = 0;
            qint64 ultimo = relogio::agoraMs();
            bool acabou = false;
            // Reads one line of the event stream. For example, data:
            // {"choices":[{"delta":{"content":"Oi"}}]} adds "Oi" to the text; other kinds of line
            // and undecodable data add nothing.
            const auto linha = [&](const QString& l) {
                if (acabou || !l.startsWith(u"data:"_s)) return;
                const QString dado = l.mid(5).trimmed();
                if (dado == u"[DONE]") {
                    acabou = true;
                    return;
                }
                if (const auto o = json::tentarLer(dado.toUtf8(), 64); o && o->is_object()) {
                    const Json* escolhas = json::campo(*o, "choices");
                    if (escolhas && escolhas->is_array() && !escolhas->empty() &&
                        (*escolhas)[0].is_object()) {
                        const Json* delta = json::campo((*escolhas)[0], "delta");
                        const Json* conteudo =
                            delta && delta->is_object() ? json::campo(*delta, "content") : nullptr;
                        if (conteudo && conteudo->is_string() && !conteudo->get<std::string>().empty()) {
                            texto += json::qs(*conteudo);
                            // Counts non-empty pieces of text, and this is the number sent as
                            // "tokens" at the end.
                            ++pedacos;
                            if (texto.size() > kTetoDaRespostaDoMotor)
                                throw std::runtime_error("resposta longa demais");
                        }
                    }
                }
                const qint64 agora = relogio::agoraMs();
                // At most one partial per 400 ms, checked as data lines arrive. Each carries the
                // whole text so far, so a reader can simply replace what it showed before.
                if (agora - ultimo > kParcialDaEquipeMs) {
                    ultimo = agora;
                    responder(Json{{"op", "parcial"}, {"texto", json::js(texto)}});
                }
            };
            QCORO_FOREACH(const QByteArray& pedaco, resposta->pedacos()) {
                for (const QString& l : divisor.alimentar(pedaco))
                    linha(l);
                if (acabou) break;
            }
            // The stream may end without the end mark; lines still held by the splitter are then
            // processed so the last text is not lost.
            if (!acabou)
                for (const QString& l : divisor.terminar())
                    linha(l);
            // After the end mark nothing more is read, so the request is dropped instead of being
            // left open.
            resposta->abortar();
            responder(Json{{"op", "fim"}, {"texto", json::js(texto)}, {"tokens", pedacos}});
        }
    } catch (const std::exception& e) {
        depuracao::escrever(u"[ponte] equipe: "_s + QString::fromUtf8(e.what()));
        responder(Json{{"op", "erro"}, {"tipo", "falha"}});
    }
    // Pairs with the increment made when the request was accepted; without it the team would run
    // out of places.
    if (eu) --_equipesEmCurso[equipe];
    // The channel stays open five more seconds for the last frame to be collected. Not awaiting
    // this lets the request finish now, with the team's place already free.
    assincrono::soltar(fecharDepois(canal), u"[ponte] equipe: "_s);
}
