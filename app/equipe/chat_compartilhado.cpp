#include "equipe/chat_compartilhado.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/portas/conta_de_sync.h"
#include "core/portas/contexto_da_conta_api.h"
#include "core/portas/recusa_da_conta.h"
#include "core/rede/transport_erro.h"
#include "core/registros/ids.h"
#include "core/texto/contexto_interno.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"
#include "equipe/equipe_estado.h"
#include "sync/zu_sync.h"

#include <QCoro/QCoroSignal>
#include <QHash>
#include <QPointer>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {
constexpr QStringView kPrefixoDaSala = u"sala_";
constexpr QStringView kPrefixoDaCopia = u"eq_";

QCoro::Task<> avisarPresenca(QString sala) {
    Json corpo = Json::object();
    corpo["digitando"] = true;
    auto pedido = EquipeApi::pedir("POST", u"/sala/"_s + ZuSync::segmento(sala) + u"/presenca"_s, corpo);
    co_await std::move(pedido);
}

// The account a piece of room work started under: nothing is written once it changed.
class ContaDaSala {
public:
    ContaDaSala() : _captura(_contexto.capturar()), _geracao(Store::instance().geracaoContaLocal()) {}
    bool assinada() const { return !_captura.idDaConta.isEmpty(); }
    bool mesma() const {
        return _contexto.atual(_captura) && Store::instance().geracaoContaLocal() == _geracao;
    }
    const QString& conta() const { return _captura.idDaConta; }
    const QString& provedor() const { return _captura.idDoProvedor; }

private:
    ContextoDaContaApi _contexto;
    ContextoDaContaApi::Captura _captura;
    qint64 _geracao;
};

QString textoDe(const Json& mapa, const char* chave) {
    const Json* v = json::campo(mapa, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

qint64 inteiroDe(const Json& mapa, const char* chave) {
    const Json* v = json::campo(mapa, chave);
    return v && v->is_number() ? v->get<qint64>() : 0;
}

bool verdadeiro(const Json& mapa, const char* chave) {
    const Json* v = json::campo(mapa, chave);
    return v && v->is_boolean() && v->get<bool>();
}

Json autorDe(const Message& m) {
    const std::optional<AutorDaMensagem> a = m.autor();
    return a && a->mapa().is_object() ? a->mapa() : Json::object();
}

// The text part of a copy: always for an answer or a notice, only when not empty otherwise.
QList<ContentPart> partesDaCopia(const QString& texto, bool comVazio) {
    QList<ContentPart> partes;
    if (comVazio || !texto.isEmpty()) partes << ContentPart::text(texto);
    return partes;
}
} // namespace

ChatCompartilhado& ChatCompartilhado::instance() {
    static ChatCompartilhado c;
    return c;
}

void ChatCompartilhado::reiniciarParaTeste() {
    _ultimoDigitandoMs = 0;
    _estados.clear();
    _posicoesNaFila.clear();
    _esperandoAVez.clear();
    _respondendo.clear();
    _respondidas.clear();
    _salaAoVivo.reset();
    ++_geracaoAoVivo;
}

EstadoDoTique ChatCompartilhado::tiqueDe(const Message& mensagem, const std::optional<Json>& estado,
                                         const QString& eu) {
    if (mensagem.status == QLatin1String(models::statusFalhou)) return EstadoDoTique::falhou;
    const Json autor = autorDe(mensagem);
    if (textoDe(autor, "sid").isEmpty()) return EstadoDoTique::enviando;
    const qint64 ordem = inteiroDe(autor, "ordem");
    // A prompt still waiting for its turn has reached the room and no further.
    if (mensagem.naFila() || !estado || ordem < 1) return EstadoDoTique::enviado;
    const Json* sala = json::campo(*estado, "sala");
    const Json* pessoas = sala && sala->is_object() ? json::campo(*sala, "pessoas") : nullptr;
    const Json* leituras = json::campo(*estado, "leituras");
    QStringList outros;
    if (pessoas && pessoas->is_array())
        for (const Json& p : *pessoas) {
            const QString id = p.is_object() ? textoDe(p, "id") : QString();
            if (!id.isEmpty() && id != eu && id != u"ia") outros << id;
        }
    if (outros.isEmpty()) return EstadoDoTique::enviado;
    bool todosViram = true;
    bool todosReceberam = true;
    for (const QString& id : std::as_const(outros)) {
        const Json* marca =
            leituras && leituras->is_object() ? json::campo(*leituras, id.toUtf8().constData()) : nullptr;
        const qint64 vista = marca && marca->is_object() ? inteiroDe(*marca, "vista") : 0;
        const qint64 entregue = marca && marca->is_object() ? inteiroDe(*marca, "entregue") : 0;
        todosViram = todosViram && vista >= ordem;
        todosReceberam = todosReceberam && std::max(vista, entregue) >= ordem;
    }
    return todosViram       ? EstadoDoTique::lida
           : todosReceberam ? EstadoDoTique::entregue
                            : EstadoDoTique::enviado;
}

std::optional<Json> ChatCompartilhado::estadoDeSala(const QString& sala) const {
    const auto it = _estados.constFind(sala);
    if (it == _estados.constEnd()) return std::nullopt;
    return *it;
}

std::optional<QString> ChatCompartilhado::salaDe(const QString& conversaId) const {
    if (!conversaId.startsWith(kPrefixoDaSala)) return std::nullopt;
    const QString sala = conversaId.mid(kPrefixoDaSala.size());
    if (sala.isEmpty()) return std::nullopt;
    return sala;
}

QCoro::Task<std::optional<Conversation>> ChatCompartilhado::garantirConversa(QString sala, QString dono) {
    const ContaDaSala conta;
    if (!conta.assinada() || sala.isEmpty()) co_return std::nullopt;
    const QString id = kPrefixoDaSala.toString() + sala;
    std::optional<Conversation> espelho = co_await Db::instance().getConversation(id);
    if (!conta.mesma()) co_return std::nullopt;
    if (!espelho) {
        const qint64 agora = app_state::nowMs();
        Conversation c(id, u"Conversa compartilhada"_s, conta.provedor(), u"Lumora"_s, agora, agora, dono);
        c.tituladaPorIa = true;
        c.sincroniza = false;
        co_await Db::instance().upsertConversation(c);
        if (!conta.mesma()) co_return std::nullopt;
    }
    try {
        auto puxando = sincronizar(sala);
        co_await std::move(puxando);
    } catch (const std::exception& e) {
        qWarning().noquote() << u"[equipe] a sala não abriu: "_s + QString::fromUtf8(e.what());
        co_return std::nullopt;
    }
    if (!conta.mesma()) co_return std::nullopt;
    espelho = co_await Db::instance().getConversation(id);
    if (!conta.mesma()) co_return std::nullopt;
    co_return espelho;
}

QCoro::Task<bool> ChatCompartilhado::sincronizar(QString sala) {
    const ContaDaSala conta;
    auto pedido =
        EquipeApi::pedir("GET", u"/sala/"_s + ZuSync::segmento(sala) + u"?desde=0&espera=0&limite=2000"_s);
    Json resposta = co_await std::move(pedido);
    if (!conta.mesma()) co_return false;
    auto aplicando = aplicar(sala, std::move(resposta));
    co_return co_await std::move(aplicando);
}

QCoro::Task<bool> ChatCompartilhado::aplicar(QString sala, Json resposta) {
    const ContaDaSala conta;
    const QString conversaId = kPrefixoDaSala.toString() + sala;
    std::optional<Conversation> conversa = co_await Db::instance().getConversation(conversaId);
    if (!conta.mesma() || !conversa) co_return false;
    QList<Message> locais = co_await Db::instance().listMessages(conversaId);
    if (!conta.mesma()) co_return false;

    QHash<QString, qsizetype> porSid;
    QHash<QString, qsizetype> porId;
    qint64 maisNova = 0;
    for (qsizetype i = 0; i < locais.size(); ++i) {
        const Message& m = locais[i];
        porId.insert(m.id, i);
        const QString sid = textoDe(autorDe(m), "sid");
        if (!sid.isEmpty()) porSid.insert(sid, i);
        if (m.status != QLatin1String(models::statusNaFila)) maisNova = std::max(maisNova, m.createdAt);
    }
    const auto localDe = [&](const QString& sid, const QString& cid) -> Message* {
        qsizetype i = porSid.value(sid, -1);
        // A room message names a local one by its "cid" only as the copy of this desktop's own
        // prompt the room has not given its id yet: another person's "cid" never picks a row.
        if (i < 0 && !cid.isEmpty()) {
            const qsizetype j = porId.value(cid, -1);
            if (j >= 0 && locais[j].role == u"user" && textoDe(autorDe(locais[j]), "sid").isEmpty()) i = j;
        }
        if (i < 0) i = porId.value(kPrefixoDaCopia.toString() + sid, -1);
        return i < 0 ? nullptr : &locais[i];
    };

    // The room's live state: what the last answer said of the room, its queue and read marks.
    Json& estado = _estados[sala];
    if (!estado.is_object()) estado = Json::object();
    for (const char* chave : {"sala", "fila", "leituras"}) {
        const Json* v = json::campo(resposta, chave);
        if (v && (v->is_object() || v->is_array())) estado[chave] = *v;
    }
    if (const Json* seq = json::campo(resposta, "seq"); seq && seq->is_number_integer())
        estado["seq"] = std::max(inteiroDe(estado, "seq"), seq->get<qint64>());

    bool alterou = false;
    const Json vazio = Json::array();
    const Json* mensagens = json::campo(resposta, "mensagens");
    for (const Json& rm : (mensagens && mensagens->is_array()) ? *mensagens : vazio) {
        if (!rm.is_object()) continue;
        const QString sid = textoDe(rm, "id");
        // The answer this desktop is writing is its own: the room's copy trails it.
        if (sid.isEmpty() || _respondendo.contains(sid)) continue;
        const QString tipo = textoDe(rm, "tipo");
        const QString estado = json::campo(rm, "estado") ? textoDe(rm, "estado") : u"ok"_s;
        const qint64 ordem = inteiroDe(rm, "ordem");
        Message* local =
            localDe(sid, textoDe(rm, "autor_id") == conta.conta() ? textoDe(rm, "cid") : QString());
        if (estado == u"na_fila") continue;
        if (verdadeiro(rm, "apagada") || (estado == u"cancelado" && local && local->naFila())) {
            if (local) {
                const QString apagar = local->id;
                porSid.remove(sid);
                co_await Db::instance().excluirMensagem(apagar);
                if (!conta.mesma()) co_return false;
                alterou = true;
            }
            continue;
        }
        if (estado == u"cancelado") continue;
        const QString texto = textoDe(rm, "texto");
        const bool ia = tipo == u"ia";
        const bool aviso = tipo == u"sistema";

        if (!local) {
            qint64 quando = inteiroDe(rm, "criada_em") * 1000;
            if (maisNova >= quando) quando = maisNova + 1;
            Message m(kPrefixoDaCopia.toString() + sid, conversaId,
                      ia      ? u"assistant"_s
                      : aviso ? u"system"_s
                              : u"user"_s,
                      partesDaCopia(texto, ia || aviso), quando, quando);
            Json autor = Json::object();
            if (!ia && !aviso) {
                autor["id"] = json::utf8(textoDe(rm, "autor_id"));
                autor["nome"] = json::utf8(textoDe(rm, "autor_nome"));
                autor["foto"] = json::utf8(textoDe(rm, "autor_foto"));
            }
            autor["sid"] = json::utf8(sid);
            if (ia) autor["ia"] = true;
            if (aviso) autor["aviso"] = true;
            autor["ordem"] = ordem;
            m.definirAutor(autor);
            if (ia) {
                const Json* extra = json::campo(rm, "extra");
                if (extra && extra->is_object()) m.model = textoDe(*extra, "modelo");
            }
            if (estado == u"recusado") {
                m.status = QString::fromLatin1(models::statusFalhou);
                m.error = u"sem_cota"_s;
            }
            co_await Db::instance().upsertMessage(m);
            if (!conta.mesma()) co_return false;
            locais << m;
            porSid.insert(sid, locais.size() - 1);
            porId.insert(m.id, locais.size() - 1);
            maisNova = quando;
            alterou = true;
            continue;
        }

        // A copy already here: the room's text, ids and outcome win.
        bool alterada = false;
        Json autor = autorDe(*local);
        if (textoDe(autor, "sid") != sid || (ordem > 0 && inteiroDe(autor, "ordem") != ordem)) {
            autor["sid"] = json::utf8(sid);
            if (ordem > 0) autor["ordem"] = ordem;
            local->definirAutor(autor);
            alterada = true;
        }
        if ((!ia || !texto.isEmpty()) && texto != local->text()) {
            QList<ContentPart> partes = partesDaCopia(texto, false);
            for (const ContentPart& p : std::as_const(local->parts))
                if (p.type() != u"text") partes << p;
            local->parts = partes;
            alterada = true;
        }
        if (!ia && !aviso && local->naFila() && estado == u"ok") {
            local->status = QString::fromLatin1(models::statusConcluida);
            local->createdAt = maisNova + 1;
            alterada = true;
        } else if (estado == u"recusado" && local->status != QLatin1String(models::statusFalhou)) {
            local->status = QString::fromLatin1(models::statusFalhou);
            local->error = u"sem_cota"_s;
            alterada = true;
        }
        if (alterada) {
            local->updatedAt = app_state::nowMs();
            const Message guardar = *local;
            co_await Db::instance().upsertMessage(guardar);
            if (!conta.mesma()) co_return false;
            alterou = true;
        }
        maisNova = std::max(maisNova, local->createdAt);
    }

    const Json* mapa = json::campo(resposta, "sala");
    const QString nome = mapa && mapa->is_object() ? textoDe(*mapa, "nome").trimmed() : QString();
    if (alterou || (!nome.isEmpty() && nome != conversa->title)) {
        if (!nome.isEmpty()) conversa->title = nome;
        conversa->updatedAt = app_state::nowMs();
        const Conversation guardar = *conversa;
        co_await Db::instance().upsertConversation(guardar);
        if (!conta.mesma()) co_return false;
    }
    Q_EMIT mudou();
    co_return alterou;
}

QCoro::Task<> ChatCompartilhado::levarAFila(QString conversaId, Message mensagem, Json eu) {
    const std::optional<QString> sala = salaDe(conversaId);
    if (!sala) co_return;
    const ContaDaSala conta;
    Json corpo = Json::object();
    corpo["texto"] = json::utf8(mensagem.text());
    corpo["cid"] = json::utf8(mensagem.id);
    corpo["executor"] = "cliente";
    corpo["anexos"] = Json::array();
    Json resposta;
    try {
        auto pedido =
            EquipeApi::pedir("POST", u"/sala/"_s + ZuSync::segmento(*sala) + u"/mensagens"_s, corpo, 45'000);
        resposta = co_await std::move(pedido);
    } catch (const std::exception& e) {
        if (!conta.mesma()) co_return;
        const auto* llm = dynamic_cast<const LlmException*>(&e);
        mensagem.status = QString::fromLatin1(models::statusFalhou);
        mensagem.error =
            llm ? llm->mensagem : idioma::t(u"Sem conexão com a conversa compartilhada. Tente de novo."_s);
        mensagem.updatedAt = app_state::nowMs();
    }
    if (!conta.mesma()) co_return;
    if (mensagem.status == QLatin1String(models::statusFalhou)) {
        co_await Db::instance().upsertMessage(mensagem);
        Q_EMIT mudou();
        co_return;
    }
    Json autor = autorDe(mensagem);
    for (auto it = eu.begin(); it != eu.end(); ++it)
        autor[it.key()] = it.value();
    autor["sid"] = json::utf8(textoDe(resposta, "id"));
    autor["fid"] = json::utf8(textoDe(resposta, "fila_id"));
    mensagem.definirAutor(autor);
    mensagem.updatedAt = app_state::nowMs();
    co_await Db::instance().upsertMessage(mensagem);
    if (!conta.mesma()) co_return;
    try {
        auto puxando = sincronizar(*sala);
        co_await std::move(puxando);
    } catch (const std::exception& e) {
        // The prompt is in the room; the next pull shows where it stands.
        qWarning().noquote() << u"[equipe] a sala não respondeu depois do envio: "_s +
                                    QString::fromUtf8(e.what());
    }
    if (!conta.mesma()) co_return;
    if (_anfitriao) co_await _anfitriao->recarregarConversaExterna(conversaId);
    Q_EMIT mudou();
    const QString fid = textoDe(autor, "fid");
    if (!fid.isEmpty() && conta.mesma()) co_await _esperarAVez(conversaId, *sala, mensagem, fid);
}

QCoro::Task<> ChatCompartilhado::_esperarAVez(QString conversaId, QString sala, Message mensagem,
                                              QString fid) {
    if (fid.isEmpty() || _esperandoAVez.contains(fid)) co_return;
    _esperandoAVez.insert(fid);
    const QPointer<ChatCompartilhado> eu = this;
    const ContaDaSala conta;
    const auto terminar = qScopeGuard([eu, fid] {
        if (eu) eu->_esperandoAVez.remove(fid);
    });
    int falhas = 0;
    while (eu && conta.assinada() && conta.mesma()) {
        Json resposta;
        try {
            Json corpo = Json::object();
            corpo["espera"] = 20;
            auto pedido =
                EquipeApi::pedir("POST", u"/fila/"_s + ZuSync::segmento(fid) + u"/vez"_s, corpo, 40'000);
            resposta = co_await std::move(pedido);
        } catch (const LlmException& e) {
            if (!eu) co_return;
            if (e.status == 403 || e.status == 404) {
                _posicoesNaFila.remove(fid);
                Q_EMIT mudou();
                co_return;
            }
            resposta = Json();
        } catch (const std::exception&) {
            resposta = Json();
        }
        if (!eu || !conta.mesma()) co_return;
        if (!resposta.is_object()) {
            ++falhas;
            co_await relogio::esperar(falhas <= 5 ? 2'000 * falhas : 15'000);
            continue;
        }
        falhas = 0;
        if (verdadeiro(resposta, "vez")) {
            _posicoesNaFila.remove(fid);
            Q_EMIT mudou();
            auto respondendo = _responder(conversaId, sala, mensagem, fid, textoDe(resposta, "resposta_id"));
            co_await std::move(respondendo);
            co_return;
        }
        const QString estado = textoDe(resposta, "estado");
        if (estado != u"na_fila" && estado != u"pausada") {
            _posicoesNaFila.remove(fid);
            Q_EMIT mudou();
            try {
                auto puxando = sincronizar(sala);
                co_await std::move(puxando);
            } catch (const std::exception& e) {
                qWarning().noquote() << u"[equipe] a sala não respondeu depois da vez: "_s +
                                            QString::fromUtf8(e.what());
            }
            co_return;
        }
        const int posicao = int(inteiroDe(resposta, "posicao"));
        if (_posicoesNaFila.value(fid, -1) != posicao) {
            _posicoesNaFila.insert(fid, posicao);
            Q_EMIT mudou();
        }
        if (estado == u"pausada") co_await relogio::esperar(10'000);
    }
}

namespace {
// One answer being written on this desktop: its pulse timer and the pulse in flight.
class SessaoDaResposta : public QObject {
    Q_OBJECT
public:
    relogio::Temporizador temporizador{this};
    bool pulsoEmVoo = false;
    QString ultimoTexto;
    QString ultimoExtra;
    qint64 ultimoPulsoMs = relogio::agoraMs();
Q_SIGNALS:
    void pulsoTerminou();
};

Json extraDa(const std::optional<Message>& resposta) {
    Json extra = Json::object();
    if (!resposta) return extra;
    if (!resposta->model.isEmpty()) extra["modelo"] = json::utf8(resposta->model);
    if (!resposta->sources.isEmpty()) {
        Json fontes = Json::array();
        for (qsizetype i = 0; i < resposta->sources.size() && i < 20; ++i)
            fontes.push_back(resposta->sources[i].toJson());
        extra["fontes"] = fontes;
    }
    return extra;
}

QCoro::Task<> pulsar(QPointer<SessaoDaResposta> sessao, QString fid, QString texto, Json extra, bool mudou,
                     qint64 quando, std::function<bool()> atual) {
    Json corpo = Json::object();
    if (mudou) {
        corpo["texto"] = json::utf8(texto);
        corpo["extra"] = extra;
    }
    try {
        if (atual()) {
            auto pedido =
                EquipeApi::pedir("POST", u"/fila/"_s + ZuSync::segmento(fid) + u"/pulso"_s, corpo, 15'000);
            co_await std::move(pedido);
            if (sessao) {
                sessao->ultimoTexto = texto;
                sessao->ultimoExtra = QString::fromStdString(extra.dump());
                sessao->ultimoPulsoMs = quando;
            }
        }
    } catch (const std::exception&) {
        // The next tick sends again.
    }
    if (!sessao) co_return;
    sessao->pulsoEmVoo = false;
    Q_EMIT sessao->pulsoTerminou();
}
} // namespace

QCoro::Task<> ChatCompartilhado::_responder(QString conversaId, QString sala, Message pedido, QString fid,
                                            QString respostaId) {
    // A turn answer for an answer already being written or written here (a repeated or stale
    // grant) is not a second turn.
    if (respostaId.isEmpty() || _respondendo.contains(respostaId) || _respondidas.contains(respostaId))
        co_return;
    _respondendo.insert(respostaId);
    const QPointer<ChatCompartilhado> eu = this;
    const ContaDaSala conta;
    const auto atual = [eu, conta, conversaId, sala] {
        return eu && conta.assinada() && conta.mesma() && eu->salaDe(conversaId) == sala;
    };
    const auto largar = qScopeGuard([eu, respostaId] {
        if (eu) eu->_respondendo.remove(respostaId);
    });
    const std::optional<Conversation> conversa = co_await Db::instance().getConversation(conversaId);
    if (!conversa || !_anfitriao || !atual()) co_return;
    AnfitriaoDoChatCompartilhado* anfitriao = _anfitriao;

    auto sessao = std::make_unique<SessaoDaResposta>();
    const QPointer<SessaoDaResposta> viva = sessao.get();
    sessao->temporizador.setRepetir(true);
    QObject::connect(
        &sessao->temporizador, &relogio::Temporizador::disparou, sessao.get(),
        [viva, anfitriao, conversaId, fid, atual] {
            if (!viva || viva->pulsoEmVoo || !atual()) return;
            const std::optional<Message> vivo = anfitriao->respostaVivaDe(conversaId);
            const QString texto =
                vivo ? contexto_interno::textoPublicoDoModelo(vivo->text()) : viva->ultimoTexto;
            const Json extra =
                vivo ? extraDa(vivo) : json::tentarLer(viva->ultimoExtra.toUtf8()).value_or(Json::object());
            const qint64 agora = relogio::agoraMs();
            const bool mudou =
                texto != viva->ultimoTexto || QString::fromStdString(extra.dump()) != viva->ultimoExtra;
            if (!mudou && agora - viva->ultimoPulsoMs < 15'000) return;
            viva->pulsoEmVoo = true;
            assincrono::soltar(pulsar(viva, fid, texto, extra, mudou, agora, atual), u"[equipe] pulso: "_s);
        });
    sessao->temporizador.iniciar(700);

    std::optional<Message> resposta;
    std::exception_ptr falha;
    try {
        auto gerando = anfitriao->gerarPedidoCompartilhado(*conversa, pedido);
        resposta = co_await std::move(gerando);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!eu || !viva) co_return;
    sessao->temporizador.parar();
    while (viva && viva->pulsoEmVoo)
        co_await qCoro(viva.data(), &SessaoDaResposta::pulsoTerminou);
    if (!atual()) co_return;

    const QString status = resposta ? resposta->status : QString();
    const bool falhou = falha || !resposta || status == QLatin1String(models::statusFalhou) ||
                        status == QLatin1String(models::statusCancelada);
    const QString texto = resposta ? contexto_interno::textoPublicoDoModelo(resposta->text()) : QString();
    QString erro;
    if (falhou) {
        erro = resposta ? resposta->error.value_or(QString()).trimmed() : QString();
        if (erro.isEmpty())
            erro = status == QLatin1String(models::statusCancelada)
                       ? u"Resposta interrompida."_s
                       : u"Não consegui responder este pedido agora."_s;
    }
    const bool recusado = falhou && ((resposta && RecusaDaConta::de(resposta->error.value_or(QString()))) ||
                                     (falha && RecusaDaConta::de(falha)));
    Json corpo = Json::object();
    corpo["texto"] = json::utf8(recusado ? QString() : texto);
    if (recusado) corpo["sem_cota"] = true;
    corpo["extra"] = extraDa(resposta);
    corpo["tokens"] = (resposta ? resposta->tokensIn.value_or(0) + resposta->tokensOut.value_or(0) : 0);
    if (falhou && (texto.trimmed().isEmpty() || recusado)) corpo["erro"] = json::utf8(erro);

    auto entregando = _enviarFim(fid, corpo, atual);
    co_await std::move(entregando);
    if (!eu || !atual()) co_return;
    _respondidas.insert(respostaId);
    if (recusado) {
        if (resposta) co_await Db::instance().excluirMensagem(resposta->id);
        if (!atual()) co_return;
        QList<Message> guardadas = co_await Db::instance().listMessages(conversaId);
        for (Message& m : guardadas)
            if (m.id == pedido.id) {
                m.status = QString::fromLatin1(models::statusNaFila);
                m.updatedAt = app_state::nowMs();
                co_await Db::instance().upsertMessage(m);
            }
    } else if (resposta) {
        Message guardar = *resposta;
        Json autor = Json::object();
        autor["sid"] = json::utf8(respostaId);
        autor["ia"] = true;
        guardar.definirAutor(autor);
        co_await Db::instance().upsertMessage(guardar);
    }
    if (!eu || !atual()) co_return;
    _respondendo.remove(respostaId);
    try {
        auto puxando = sincronizar(sala);
        co_await std::move(puxando);
    } catch (const std::exception& e) {
        qWarning().noquote() << u"[equipe] a sala não respondeu depois do fim: "_s +
                                    QString::fromUtf8(e.what());
    }
    if (eu && _anfitriao) co_await _anfitriao->recarregarConversaExterna(conversaId);
}

QCoro::Task<> ChatCompartilhado::_enviarFim(QString fid, Json corpo, std::function<bool()> atual) {
    for (int n = 0; n < 6; ++n) {
        if (!atual()) co_return;
        try {
            auto pedido =
                EquipeApi::pedir("POST", u"/fila/"_s + ZuSync::segmento(fid) + u"/fim"_s, corpo, 20'000);
            co_await std::move(pedido);
            co_return;
        } catch (const std::exception& e) {
            qWarning().noquote() << u"[equipe] o fim não foi entregue: "_s + QString::fromUtf8(e.what());
        }
        co_await relogio::esperar(2'000 + 3'000 * n);
    }
}

QCoro::Task<> ChatCompartilhado::_retomarMeusPedidos(QString sala) {
    const ContaDaSala conta;
    const QString conversaId = kPrefixoDaSala.toString() + sala;
    const QList<Message> guardadas = co_await Db::instance().listMessages(conversaId);
    if (!conta.mesma()) co_return;
    for (const Message& m : guardadas) {
        if (m.role != u"user" || !m.naFila() || !m.autor()) continue;
        const Json autor = autorDe(m);
        const QString quem = textoDe(autor, "id");
        if (!quem.isEmpty() && quem != conta.conta()) continue;
        const QString fid = textoDe(autor, "fid");
        if (!fid.isEmpty())
            assincrono::soltar(_esperarAVez(conversaId, sala, m, fid), u"[equipe] vez: "_s);
        else if (textoDe(autor, "sid").isEmpty())
            assincrono::soltar(levarAFila(conversaId, m, Json{{"id", json::utf8(quem)}}),
                               u"[equipe] fila: "_s);
    }
}

void ChatCompartilhado::seguirAoVivo(const std::optional<QString>& conversaId) {
    const std::optional<QString> sala = conversaId ? salaDe(*conversaId) : std::nullopt;
    if (sala == _salaAoVivo) return;
    _salaAoVivo = sala;
    const quint64 geracao = ++_geracaoAoVivo;
    if (!sala) return;
    assincrono::soltar(_retomarMeusPedidos(*sala), u"[equipe] pedidos da sala: "_s);
    assincrono::soltar(_lacoAoVivo(*sala, geracao), u"[equipe] sala ao vivo: "_s);
}

QCoro::Task<> ChatCompartilhado::_lacoAoVivo(QString sala, quint64 geracao) {
    const QPointer<ChatCompartilhado> eu = this;
    const ContaDaSala conta;
    int falhas = 0;
    const auto segue = [&] { return eu && _geracaoAoVivo == geracao && conta.assinada() && conta.mesma(); };
    while (segue()) {
        const qint64 desde = _estados.contains(sala) ? inteiroDe(_estados[sala], "seq") : 0;
        Json resposta;
        try {
            auto pedido = EquipeApi::pedir("GET",
                                           u"/sala/"_s + ZuSync::segmento(sala) + u"?desde="_s +
                                               QString::number(desde) + u"&espera="_s +
                                               (desde > 0 ? u"25"_s : u"0"_s) + u"&limite=2000"_s,
                                           std::nullopt, 40'000);
            resposta = co_await std::move(pedido);
        } catch (const LlmException& e) {
            if (!segue()) co_return;
            if (e.status == 403 || e.status == 404) co_return;
        } catch (const std::exception&) {
        }
        if (!segue()) co_return;
        if (!resposta.is_object()) {
            ++falhas;
            co_await relogio::esperar(falhas <= 5 ? 2'000 * falhas : 20'000);
            continue;
        }
        falhas = 0;
        auto aplicando = aplicar(sala, std::move(resposta));
        const bool alterou = co_await std::move(aplicando);
        if (!segue()) co_return;
        if (alterou && _anfitriao)
            co_await _anfitriao->recarregarConversaExterna(kPrefixoDaSala.toString() + sala);
    }
}

void ChatCompartilhado::digitando(const std::optional<QString>& conversaId) {
    if (!conversaId) return;
    const std::optional<QString> sala = salaDe(*conversaId);
    if (!sala) return;
    const qint64 agora = relogio::agoraMs();
    // Whole seconds since the last report must be above 2.
    if ((agora - _ultimoDigitandoMs) / 1000 <= 2) return;
    _ultimoDigitandoMs = agora;
    assincrono::soltar(avisarPresenca(*sala), u"[equipe] presenca: "_s);
}

#include "chat_compartilhado.moc"
