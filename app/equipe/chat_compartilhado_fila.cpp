// The shared prompt queue as this desktop takes part in it: a prompt posted into its room,
// the wait for its turn, and the answer written here, with its progress and end told to the
// room.

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/portas/recusa_da_conta.h"
#include "core/rede/transport_erro.h"
#include "core/registros/ids.h"
#include "core/texto/contexto_interno.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "equipe/caixa_equipe.h"
#include "equipe/chat_compartilhado.h"
#include "equipe/chat_compartilhado_apoio.h"
#include "equipe/chat_compartilhado_midia.h"
#include "equipe/equipe_estado.h"
#include "sync/zu_sync.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QScopeGuard>

using namespace Qt::StringLiterals;
using namespace chat_compartilhado_apoio;

// Carries a prompt from this desktop into its room and, when its turn comes, writes the answer
// here. levarAFila posts the prompt and stores the returned sid and fid in its author map,
// _esperarAVez asks for the turn, and _responder generates the answer, sending pulses while it
// grows and the end through _enviarFim. _retomarMeusPedidos picks stored prompts up again at the
// step their ids show. The sets keyed by message, queue and answer id keep repeated calls from
// doing the same work twice. Work resumed after a wait checks the account again, since it may have
// changed.
QCoro::Task<> ChatCompartilhado::levarAFila(QString conversaId, Message mensagem, Json eu) {
    const std::optional<QString> sala = salaDe(conversaId);
    if (!sala) co_return;
    // One trip to the room per prompt: a resumption while the first is on its way sends nothing.
    if (_levandoAFila.contains(mensagem.id)) co_return;
    _levandoAFila.insert(mensagem.id);
    const QPointer<ChatCompartilhado> euMesmo = this;
    // Runs on every way out, early returns included. The wait for the turn is awaited at the end
    // of this method, so the id stays in the set until that wait and any answer are over.
    const auto chegou = qScopeGuard([euMesmo, id = mensagem.id] {
        if (euMesmo) euMesmo->_levandoAFila.remove(id);
    });
    const ContaDaSala conta(_store);
    // The message it answers: the prompt's own, else the one the person chose in this chat.
    QString alvo = textoDe(autorDe(mensagem), "responde_a");
    // A reply chosen in the chat is written into the prompt and stored before the post, so a later
    // attempt finds it in responde_a even if the in-memory choice is gone.
    if (alvo.isEmpty()) {
        alvo = respostaPendente(conversaId);
        if (!alvo.isEmpty()) {
            Json autor = autorDe(mensagem);
            for (auto it = eu.begin(); it != eu.end(); ++it)
                autor[it.key()] = it.value();
            autor["responde_a"] = json::utf8(alvo);
            mensagem.definirAutor(autor);
            co_await _db().upsertMessage(mensagem);
            if (!conta.mesma()) co_return;
        }
    }
    // The owner's settings go ahead of the prompt, so the room has them before the prompt enters
    // its queue. A request that fails there is logged and does not hold the prompt back.
    if (const std::optional<Conversation> conversa = co_await _db().getConversation(conversaId)) {
        if (!conta.mesma()) co_return;
        auto publicando = _levarAjustesDoDono(*conversa, *sala);
        co_await std::move(publicando);
    }
    if (!conta.mesma()) co_return;
    Json corpo = Json::object();
    corpo["texto"] = json::utf8(mensagem.text());
    // The local message id travels as cid, so a repeated post of the same prompt carries the same
    // one.
    corpo["cid"] = json::utf8(mensagem.id);
    if (!alvo.isEmpty()) corpo["responde_a"] = json::utf8(alvo);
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
        // The failure is just noted on the message here and stored after the block, because C++
        // does not allow co_await inside a catch handler.
        mensagem.status = QString::fromLatin1(models::statusFalhou);
        mensagem.error =
            llm ? llm->mensagem : idioma::t(u"Sem conexão com a conversa compartilhada. Tente de novo."_s);
        mensagem.updatedAt = app_state::nowMs();
    }
    if (!conta.mesma()) co_return;
    if (mensagem.status == QLatin1String(models::statusFalhou)) {
        co_await _db().upsertMessage(mensagem);
        // The open chat shows the failure from here, whoever took the prompt to the room: the
        // resumption of a room's waiting prompts shows nothing itself, and a send that found
        // this trip already on its way showed the prompt still waiting.
        if (_anfitriao && conta.mesma()) co_await _anfitriao->recarregarConversaExterna(conversaId);
        Q_EMIT mudou();
        co_return;
    }
    // Starts from the author map already on the message, so responde_a survives. A stored fid is
    // what later makes _retomarMeusPedidos wait for the turn instead of posting again.
    Json autor = autorDe(mensagem);
    for (auto it = eu.begin(); it != eu.end(); ++it)
        autor[it.key()] = it.value();
    autor["sid"] = json::utf8(textoDe(resposta, "id"));
    autor["fid"] = json::utf8(textoDe(resposta, "fila_id"));
    mensagem.definirAutor(autor);
    // Cleared after the room took the prompt, and just if it is still the same reply: the person
    // may have picked another message while the request was out.
    if (!alvo.isEmpty() && respostaPendente(conversaId) == alvo) cancelarResposta(conversaId);
    mensagem.updatedAt = app_state::nowMs();
    co_await _db().upsertMessage(mensagem);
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
    // Without a fid there is no queue entry to wait on, and the prompt ends here as a posted
    // message.
    if (!fid.isEmpty() && conta.mesma()) co_await _esperarAVez(conversaId, *sala, mensagem, fid);
}

// Gives the settings to send to the room, or nothing when this account does not own the
// conversation or the room already has them.
std::optional<Json>
ChatCompartilhado::ajustesParaPublicar(const AnfitriaoDoChatCompartilhado::AjustesDoDono& a,
                                       const Conversation& conversa, const Json& mapaDaSala,
                                       const QString& eu) {
    if (!mapaDaSala.is_object()) return std::nullopt;
    // Ownership comes from the room's flag or from criada_por. The empty check on eu matters
    // because a missing criada_por also reads as empty, and two empty strings would match.
    if (!verdadeiro(mapaDaSala, "sou_dono_conversa") &&
        (eu.isEmpty() || textoDe(mapaDaSala, "criada_por") != eu))
        return std::nullopt;
    Json desejados = Json::object();
    desejados["modo"] = a.codigo ? "code" : "chat";
    desejados["ajustes"] = a.ajustes;
    const bool local = conversa.providerId == u"lumora-local";
    const bool nuvem = !a.provedorDaNuvem.isEmpty() && conversa.providerId == a.provedorDaNuvem;
    // The model is sent for the local or the account's cloud provider alone; under another
    // provider the room's modelo is left as it is.
    if ((local || nuvem) && !conversa.model.trimmed().isEmpty())
        desejados["modelo"] = json::utf8(conversa.model.trimmed());
    // Where the room runs: on this computer for its host's local AI, in the account's cloud
    // for the account's cloud provider.
    if (local && !falso(mapaDaSala, "sou_host")) desejados["onde"] = "pc";
    if (nuvem) desejados["onde"] = "nuvem";
    // Picks from the room just the keys about to be sent. If desejados has no modelo, a modelo in
    // the room does not count as a difference; a wanted key the room lacks does, and triggers the
    // send.
    Json atuais = Json::object();
    for (const char* chave : {"modo", "ajustes"})
        if (const Json* v = json::campo(mapaDaSala, chave)) atuais[chave] = *v;
    for (const char* chave : {"modelo", "onde"})
        if (desejados.contains(chave))
            if (const Json* v = json::campo(mapaDaSala, chave)) atuais[chave] = *v;
    // Both maps are filled in the order modo, ajustes, modelo, onde, so comparing them as text
    // holds whether or not Json keeps insertion order. Keep that order when adding a key.
    if (json::compacto(atuais) == json::compacto(desejados)) return std::nullopt;
    return desejados;
}

// Sends the owner's settings with a PATCH if they differ from the room's. The room map comes from
// the loaded state, else from the inbox row; with neither there is nothing to compare and nothing
// is sent.
QCoro::Task<> ChatCompartilhado::_levarAjustesDoDono(Conversation conversa, QString sala) {
    if (!_anfitriao) co_return;
    const ContaDaSala conta(_store, this, sala);
    std::optional<Json> mapa;
    if (const auto it = _estados.constFind(sala); it != _estados.constEnd())
        if (const Json* m = json::campo(*it, "sala"); m && m->is_object()) mapa = *m;
    if (!mapa)
        if (const std::optional<ConversaDaCaixa> linha = caixa().porId(sala)) mapa = linha->sala;
    if (!mapa) co_return;
    const std::optional<Json> desejados =
        ajustesParaPublicar(_anfitriao->ajustesDoDono(conversa), conversa, *mapa, conta.conta());
    if (!desejados) co_return;
    const QPointer<ChatCompartilhado> eu = this;
    try {
        auto pedido = EquipeApi::pedir("PATCH", u"/sala/"_s + ZuSync::segmento(sala), *desejados);
        const Json resposta = co_await std::move(pedido);
        if (!eu || !conta.mesma() || !resposta.is_object()) co_return;
        // The state is read again after the request, as a pull may have replaced it meanwhile.
        // Only its "sala" part is overwritten, and a room without a state gets one holding just
        // that part.
        Json estado = _estados.value(sala, Json::object());
        if (!estado.is_object()) estado = Json::object();
        estado["sala"] = resposta;
        _estados.insert(sala, estado);
        Q_EMIT mudou();
    } catch (const std::exception& e) {
        // Compared again before the next prompt.
        qWarning().noquote() << u"[equipe] os ajustes não foram para a sala: "_s +
                                    QString::fromUtf8(e.what());
    }
}

// Asks for the turn in a loop until it is granted, refused, or the request leaves the queue. A
// second call for the same fid returns at once, so resuming a room repeatedly is harmless.
QCoro::Task<> ChatCompartilhado::_esperarAVez(QString conversaId, QString sala, Message mensagem,
                                              QString fid) {
    if (fid.isEmpty() || _esperandoAVez.contains(fid)) co_return;
    _esperandoAVez.insert(fid);
    const QPointer<ChatCompartilhado> eu = this;
    const ContaDaSala conta(_store);
    // An engine stopped (one made again in its place) asks for no more turns.
    const quint64 geracao = _geracaoDasTarefas;
    const auto terminar = qScopeGuard([eu, fid] {
        if (eu) eu->_esperandoAVez.remove(fid);
    });
    int falhas = 0;
    // Tested before each request, so a replaced engine or a changed account stops the loop after
    // the current step at the latest.
    while (eu && eu->_geracaoDasTarefas == geracao && conta.assinada() && conta.mesma()) {
        Json resposta;
        std::optional<QString> recusa;
        try {
            Json corpo = Json::object();
            corpo["espera"] = 20;
            auto pedido =
                EquipeApi::pedir("POST", u"/fila/"_s + ZuSync::segmento(fid) + u"/vez"_s, corpo, 40'000);
            resposta = co_await std::move(pedido);
        } catch (const LlmException& e) {
            if (!eu) co_return;
            // 403 and 404 are final and end the wait below. Other errors leave a null answer,
            // which counts as a failure and is tried again.
            if (e.status == 403 || e.status == 404) recusa = e.mensagem;
            resposta = Json();
        } catch (const std::exception&) {
            resposta = Json();
        }
        if (recusa) {
            _posicoesNaFila.remove(fid);
            Q_EMIT mudou();
            if (!conta.mesma()) co_return;
            auto marcando = _pedidoSemVez(conversaId, mensagem.id, *recusa);
            co_await std::move(marcando);
            co_return;
        }
        if (!eu || eu->_geracaoDasTarefas != geracao || !conta.mesma()) co_return;
        if (!resposta.is_object()) {
            ++falhas;
            // The pause grows with failures in a row: 2 s, 4 s, up to 10 s at the fifth, then 15 s
            // from the sixth on. An object answer resets the count.
            co_await relogio::esperar(falhas <= 5 ? 2'000 * falhas : 15'000);
            continue;
        }
        falhas = 0;
        if (verdadeiro(resposta, "vez")) {
            // The position goes before the answer starts, so the prompt no longer shows as queued
            // while it is being answered.
            _posicoesNaFila.remove(fid);
            Q_EMIT mudou();
            auto respondendo = _responder(conversaId, sala, mensagem, fid, textoDe(resposta, "resposta_id"));
            co_await std::move(respondendo);
            co_return;
        }
        const QString estado = textoDe(resposta, "estado");
        // Any other state, an empty one included, means the request is no longer waiting; the pull
        // brings what the room now holds.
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
        // The default of -1 makes a first position of 0 count as a change; after that the signal
        // goes out just when the number moves.
        if (_posicoesNaFila.value(fid, -1) != posicao) {
            _posicoesNaFila.insert(fid, posicao);
            Q_EMIT mudou();
        }
        // A paused queue is asked again after 10 s, while a queued request goes straight into the
        // next one.
        if (estado == u"pausada") co_await relogio::esperar(10'000);
    }
}

namespace {
// One answer being written on this desktop: its pulse timer and the pulse in flight.
class SessaoDaResposta : public QObject {
    Q_OBJECT
public:
    relogio::Temporizador temporizador{this};
    // Keeps pulses to one at a time. _responder also waits for it to clear before it sends the
    // end.
    bool pulsoEmVoo = false;
    // The room said the request is no longer this desktop's turn: no more pulses.
    bool semVez = false;
    // The text of the last pulse the room accepted. It stays unchanged when a pulse fails, so the
    // next tick still sees a difference.
    QString ultimoTexto;
    // The extra of that pulse as dumped JSON, kept as text so it can be compared with the next one
    // and parsed back.
    QString ultimoExtra;
    qint64 ultimoPulsoMs = relogio::agoraMs();
    // The answer's media published to the room; none without a team credential.
    std::unique_ptr<MidiasDaResposta> midias;
Q_SIGNALS:
    void pulsoTerminou();
};

// Builds the part of a pulse or an end that goes beside the text: model, actions and sources.
// Without an answer it is an empty object.
Json extraDa(const std::optional<Message>& resposta, const MidiasDaResposta* midias) {
    Json extra = Json::object();
    if (!resposta) return extra;
    if (!resposta->model.isEmpty()) extra["modelo"] = json::utf8(resposta->model);
    // The actions as the media publisher left them (its media as room attachments), else the
    // answer's own without their media; either way cleaned for the room.
    if (midias && midias->acoes() && !midias->acoes()->empty())
        extra["acoes"] = ChatCompartilhado::acoesPublicas(*midias->acoes());
    else if (!resposta->acoes.isEmpty())
        extra["acoes"] = ChatCompartilhado::acoesDaResposta(resposta->acoes);
    if (!resposta->sources.isEmpty()) {
        Json fontes = Json::array();
        // At most the first 20 sources go to the room; an answer with 35 sends 20.
        for (qsizetype i = 0; i < resposta->sources.size() && i < 20; ++i)
            fontes.push_back(resposta->sources[i].toJson());
        extra["fontes"] = fontes;
    }
    return extra;
}

// Sends one pulse. When nothing changed the body is an empty object, which tells the room the
// answer is still being written without repeating its text.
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
                // Recorded after the request succeeded, so text from a failed pulse is sent again.
                sessao->ultimoTexto = texto;
                sessao->ultimoExtra = QString::fromStdString(extra.dump());
                sessao->ultimoPulsoMs = quando;
            }
        }
    } catch (const LlmException& e) {
        // Gone, another person's or not running any more: the turn is over for this desktop.
        if (sessao && (e.status == 403 || e.status == 404 || e.status == 409)) sessao->semVez = true;
    } catch (const std::exception&) {
        // The next tick sends again.
    }
    if (!sessao) co_return;
    // Cleared on failure too and before the signal, because _responder tests the flag again when
    // the signal wakes it; the other order could leave it waiting for a signal already sent.
    sessao->pulsoEmVoo = false;
    Q_EMIT sessao->pulsoTerminou();
}
} // namespace

// Writes one granted answer from start to end: it takes the credential, opens the media, pulses
// while the host generates, delivers the end and then settles the local copy. Engine, account,
// room epoch and credential are checked again along the way, and a mismatch ends the work.
QCoro::Task<> ChatCompartilhado::_responder(QString conversaId, QString sala, Message pedido, QString fid,
                                            QString respostaId) {
    // A turn answer for an answer already being written or written here (a repeated or stale
    // grant) is not a second turn.
    if (respostaId.isEmpty() || _respondendo.contains(respostaId) || _respondidas.contains(respostaId))
        co_return;
    // Entered before the first co_await, so a second grant that arrives while this one is
    // suspended finds it.
    _respondendo.insert(respostaId);
    const QPointer<ChatCompartilhado> eu = this;
    ++_respostasEmCurso;
    const auto terminar = qScopeGuard([eu] {
        if (eu) --eu->_respostasEmCurso;
    });
    // Bound to the room's epoch too: once the sharing ended or the access was lost, nothing more
    // of this answer goes to the room.
    const ContaDaSala conta(_store, this, sala);
    const auto largar = qScopeGuard([eu, respostaId] {
        if (eu) eu->_respondendo.remove(respostaId);
    });
    const std::optional<Conversation> conversa = co_await _db().getConversation(conversaId);
    if (!eu || !conversa || !_anfitriao) co_return;
    // The team credential the answer begins with: nothing is told to the room once the key
    // behind it is another.
    std::optional<EquipeApi::Credencial> credencial;
    try {
        auto lendo = EquipeApi::credencial();
        // Failing to get a credential does not stop the answer; credencial stays empty and atual
        // then skips that comparison.
        credencial = co_await std::move(lendo);
    } catch (const std::exception& e) {
        qWarning().noquote() << u"[equipe] sem a credencial da equipe para responder: "_s +
                                    QString::fromUtf8(e.what());
    }
    // The condition for telling the room anything. It captures by value because detached pulses
    // hold a copy that can outlive this coroutine.
    const auto atual = [eu, conta, conversaId, sala, credencial] {
        return eu && conta.assinada() && conta.mesma() && eu->salaDe(conversaId) == sala &&
               (!credencial || EquipeApi::credencialEmCache() == credencial);
    };
    if (!eu || !atual()) co_return;
    AnfitriaoDoChatCompartilhado* anfitriao = _anfitriao;

    auto sessao = std::make_unique<SessaoDaResposta>();
    // The coroutine owns the session, while the timer callback and detached pulses hold this
    // guarded pointer, which turns null when the session is destroyed.
    const QPointer<SessaoDaResposta> viva = sessao.get();
    MiniaturasCompartilhadas::Opcoes::BaixarCapa baixarCapa = [anfitriao](QString rota,
                                                                          QNetworkAccessManager* cliente) {
        return anfitriao->baixarMidiaPrivada(std::move(rota), cliente);
    };
    auto abrindo = MidiasDaResposta::abrir(sala, fid, atual, std::move(baixarCapa));
    sessao->midias = co_await std::move(abrindo);
    if (!eu || !atual()) co_return;
    sessao->temporizador.setRepetir(true);
    QObject::connect(
        &sessao->temporizador, &relogio::Temporizador::disparou, sessao.get(),
        [viva, anfitriao, conversaId, fid, atual] {
            if (!viva || viva->pulsoEmVoo || viva->semVez || !atual()) return;
            // With no live answer yet the last accepted text and extra are reused, so nothing
            // counts as changed and at most a keep-alive goes out.
            const std::optional<Message> vivo = anfitriao->respostaVivaDe(conversaId);
            const QString texto =
                vivo ? contexto_interno::textoPublicoDoModelo(vivo->text()) : viva->ultimoTexto;
            // The media go up off this tick; it sends what the last publication gave.
            if (vivo && viva->midias) viva->midias->preparar(*vivo);
            const Json extra = vivo ? extraDa(vivo, viva->midias.get())
                                    : json::tentarLer(viva->ultimoExtra.toUtf8()).value_or(Json::object());
            const qint64 agora = relogio::agoraMs();
            const bool mudou =
                texto != viva->ultimoTexto || QString::fromStdString(extra.dump()) != viva->ultimoExtra;
            // Unchanged content is sent again after 15 s. With ticks every 700 ms, the 21st after
            // a pulse comes at 14.7 s and is skipped, and the 22nd at 15.4 s sends.
            if (!mudou && agora - viva->ultimoPulsoMs < 15'000) return;
            // Set before the pulse starts, so a tick during a slow request returns early.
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
        // Kept instead of rethrown, because the room still has to be told how the turn ended.
        falha = std::current_exception();
    }
    if (!eu || !viva) co_return;
    // The timer stops first so no new pulse starts, then the one in flight is awaited. Otherwise a
    // late pulse with older text could reach the room after the end.
    sessao->temporizador.parar();
    while (viva && viva->pulsoEmVoo)
        co_await qCoro(viva.data(), &SessaoDaResposta::pulsoTerminou);
    if (!atual()) co_return;

    const QString status = resposta ? resposta->status : QString();
    // An exception, no answer, a failed status and a cancelled one all count as failure.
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
    // A refusal by the account is recognised from the stored error or from the exception. It sends
    // empty text with sem_cota, and further down the prompt goes back to waiting locally instead
    // of keeping a failed answer.
    const bool recusado = falhou && ((resposta && RecusaDaConta::de(resposta->error.value_or(QString()))) ||
                                     (falha && RecusaDaConta::de(falha)));
    Json corpo = Json::object();
    corpo["texto"] = json::utf8(recusado ? QString() : texto);
    if (recusado) corpo["sem_cota"] = true;
    // The final media must be published before extraDa reads the publisher's actions, and the
    // publisher is closed after that read.
    if (resposta && sessao->midias) {
        auto publicando = sessao->midias->finais(resposta->acoes);
        co_await std::move(publicando);
        if (!eu || !viva || !atual()) co_return;
    }
    corpo["extra"] = extraDa(resposta, sessao->midias.get());
    if (sessao->midias) sessao->midias->fechar();
    // A missing count is taken as 0, so 120 tokens in with no figure for out gives 120.
    corpo["tokens"] = (resposta ? resposta->tokensIn.value_or(0) + resposta->tokensOut.value_or(0) : 0);
    // A failed answer that still has text is sent as that text without erro; the error goes along
    // when the text is blank or the account was refused.
    if (falhou && (texto.trimmed().isEmpty() || recusado)) corpo["erro"] = json::utf8(erro);

    auto entregando = _enviarFim(fid, corpo, atual);
    const bool entregue = co_await std::move(entregando);
    if (!eu || !atual()) co_return;
    // Marked even when delivery failed, so a repeated grant for this id does not generate a second
    // answer.
    _respondidas.insert(respostaId);
    if (!entregue && !recusado && resposta) {
        // The room never took the end: its copy holds at most the last pulse. The answer stays
        // here as written, shown as not delivered, and is never stamped as the room's.
        auto marcando = _marcarNaoEntregue(*resposta, respostaId, atual);
        if (!co_await std::move(marcando)) co_return;
    } else if (recusado) {
        // The refused answer is removed here, and the stored prompt is set back to the queued
        // status that _retomarMeusPedidos looks for.
        if (resposta) co_await _db().excluirMensagem(resposta->id);
        if (!atual()) co_return;
        QList<Message> guardadas = co_await _db().listMessages(conversaId);
        for (Message& m : guardadas)
            if (m.id == pedido.id) {
                m.status = QString::fromLatin1(models::statusNaFila);
                m.updatedAt = app_state::nowMs();
                co_await _db().upsertMessage(m);
            }
    } else if (resposta) {
        Message guardar = *resposta;
        Json autor = Json::object();
        // The answer takes the room's id as its sid, which is what the message actions need to
        // address it.
        autor["sid"] = json::utf8(respostaId);
        autor["ia"] = true;
        guardar.definirAutor(autor);
        co_await _db().upsertMessage(guardar);
    }
    if (!eu || !atual()) co_return;
    // Released ahead of the pull instead of at the end, so the answer no longer counts as being
    // written while sincronizar runs; _respondidas still blocks a repeated grant.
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

// Tries up to six times to deliver the end and returns true once the room accepts it. False covers
// a final refusal, exhausted tries and a changed context, so the caller checks atual again to tell
// the last case apart.
QCoro::Task<bool> ChatCompartilhado::_enviarFim(QString fid, Json corpo, std::function<bool()> atual) {
    for (int n = 0; n < 6; ++n) {
        if (!atual()) co_return false;
        try {
            auto pedido =
                EquipeApi::pedir("POST", u"/fila/"_s + ZuSync::segmento(fid) + u"/fim"_s, corpo, 20'000);
            co_await std::move(pedido);
            co_return true;
        } catch (const LlmException& e) {
            qWarning().noquote() << u"[equipe] o fim não foi entregue: "_s + QString::fromUtf8(e.what());
            // These statuses will not change with another try, so the loop ends at once.
            if (e.status == 403 || e.status == 404 || e.status == 409) co_return false;
        } catch (const std::exception& e) {
            qWarning().noquote() << u"[equipe] o fim não foi entregue: "_s + QString::fromUtf8(e.what());
        }
        // The pause grows by 3 s per failed try: 2 s, 5 s, 8 s and so on.
        co_await relogio::esperar(2'000 + 3'000 * n);
    }
    co_return false;
}

// Restarts this account's waiting prompts from the stored messages of the room's local
// conversation, and does nothing if there is no such conversation.
QCoro::Task<> ChatCompartilhado::_retomarMeusPedidos(QString sala) {
    const ContaDaSala conta(_store, this, sala);
    const QPointer<ChatCompartilhado> eu = this;
    auto procurando = _conversaLocal(sala, [eu, conta] { return eu && conta.mesma(); });
    const std::optional<Conversation> conversa = co_await std::move(procurando);
    if (!eu || !conversa || !conta.mesma()) co_return;
    const QString conversaId = conversa->id;
    const QList<Message> guardadas = co_await _db().listMessages(conversaId);
    if (!eu || !conta.mesma()) co_return;
    for (const Message& m : guardadas) {
        if (m.role != u"user" || !m.naFila() || !m.autor()) continue;
        const Json autor = autorDe(m);
        const QString quem = textoDe(autor, "id");
        // Prompts of other people are left alone; one with no author id is treated as this
        // account's.
        if (!quem.isEmpty() && quem != conta.conta()) continue;
        const QString fid = textoDe(autor, "fid");
        // A fid means the prompt is queued, so the wait resumes. Neither fid nor sid means it
        // never reached the room, so it is posted. A sid alone needs nothing more. The tasks are
        // detached so that one long wait does not hold up the next prompt.
        if (!fid.isEmpty())
            assincrono::soltar(_esperarAVez(conversaId, sala, m, fid), u"[equipe] vez: "_s);
        else if (textoDe(autor, "sid").isEmpty())
            assincrono::soltar(levarAFila(conversaId, m, Json{{"id", json::utf8(quem)}}),
                               u"[equipe] fila: "_s);
    }
}

#include "chat_compartilhado_fila.moc"
