// The answer of a turn and the end of the turn. So far one engine route: the work place
// and system text, the stored history as plain texts, the transport's stream applied
// to the placeholder (text and reasoning), the closing status and the end's saves.
// Tools, continuation, engine switch and the completion audit are still missing.

#include "core/app_state/app_state.h"
#include "core/app_state/ids.h"
#include "core/app_state/turno.h"
#include "core/assincrono.h"
#include "core/depuracao.h"
#include "core/erros.h"
#include "core/idioma.h"
#include "core/notificacoes.h"
#include "data/db.h"
#include "llm/registry.h"

#include <QCoro/QCoroAsyncGenerator>

namespace {

// The turn's subscription to the transport's stream: cancelling aborts the request.
class AssinaturaDoTurno : public AssinaturaDeFluxo {
public:
    explicit AssinaturaDoTurno(std::shared_ptr<CancelamentoDaResposta> c) : _c(std::move(c)) {}
    QCoro::Task<> cancelar() override {
        _c->cancelar();
        co_return;
    }

private:
    std::shared_ptr<CancelamentoDaResposta> _c;
};

QList<OutMessage> historicoDe(const QList<Message>& mensagens, const QString& placeholderId) {
    QList<OutMessage> h;
    for (const Message& m : mensagens) {
        if (m.id == placeholderId || m.compacted) continue;
        if (m.role != u"user" && m.role != u"assistant") continue;
        if (m.status != QLatin1String(models::statusConcluida)) continue;
        OutMessage o;
        o.role = m.role;
        o.content = m.text();
        h.append(o);
    }
    return h;
}

QString textoDoErro(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const LlmException& x) {
        return x.mensagem;
    } catch (const ErroDeEstado& x) {
        return x.mensagem();
    } catch (...) {
        return depuracao::textoDoErro(e);
    }
}

} // namespace

QCoro::Task<> AppState::_responder(std::shared_ptr<Turno> t) {
    auto sessao = t->sessao;
    auto viva = std::make_shared<Message>(*t->placeholder);
    auto fim = std::make_shared<SinalDeFim>();
    auto cancelamento = CancelamentoDaResposta::criar();
    sessao->fimDaResposta = fim;
    sessao->assinatura = std::make_shared<AssinaturaDoTurno>(cancelamento);
    sessao->cortada = false;

    auto falha = std::make_shared<std::exception_ptr>();
    // Any failure while preparing where the answer works fails the answer before a call.
    try {
        co_await _prepararLugar(t);
    } catch (...) {
        *falha = std::current_exception();
    }
    viva = std::make_shared<Message>(*t->placeholder);
    const QList<Message> armazenadas = co_await Db::instance().listMessages(t->conversa.id);
    const QString chave = co_await keyOf(t->perfil.id);
    // A stop that came while the turn was being admitted still counts: no model call.
    if (sessao->cancelada || *falha) fim->completar();

    if (!fim->completado()) {
        ChatOptions opcoes;
        opcoes.interno = false;
        opcoes.conversationId = t->conversa.id;
        opcoes.turnId = viva->id;
        opcoes.modoPlano = t->modoPlano;
        opcoes.modoCodigo = modoCodigoDe(t->conversa, t->zona);
        opcoes.modoZu = t->conversa.zu;
        opcoes.thinking = t->conversa.thinking;
        opcoes.cancelamento = cancelamento;
        std::shared_ptr<LlmTransport> transporte;
        try {
            transporte = registry::transportFor(t->perfil);
        } catch (...) {
            *falha = std::current_exception();
        }
        if (transporte) {
            std::optional<QString> sistema;
            if (!t->textoDeSistema.isEmpty()) sistema = t->textoDeSistema;
            auto fluxo = transporte->chat(chave, historicoDe(armazenadas, viva->id), t->modelo, opcoes,
                                          t->perfil, {}, sistema);
            // The listener runs on its own; the turn waits for the end of the answer, which
            // the stop action may bring before the stream itself ends.
            auto ouvir = [](AppState* estado, std::shared_ptr<Turno> t, std::shared_ptr<Message> viva,
                            std::shared_ptr<SinalDeFim> fim, std::shared_ptr<std::exception_ptr> falha,
                            std::shared_ptr<LlmTransport> transporte,
                            QCoro::AsyncGenerator<LlmEvent> fluxo) -> QCoro::Task<> {
                struct AoSair {
                    std::shared_ptr<SinalDeFim> fim;
                    ~AoSair() { fim->completar(); }
                } aoSair{fim};
                auto sessao = t->sessao;
                try {
                    auto it = co_await fluxo.begin();
                    while (it != fluxo.end() && !fim->completado() && !sessao->cancelada) {
                        const LlmEvent ev = *it;
                        if (ev.type == u"delta") {
                            t->textoDaResposta += ev.text;
                            viva->parts = {ContentPart::text(t->textoDaResposta)};
                        } else if (ev.type == u"reasoning") {
                            t->textoDoRaciocinio += ev.raciocinio.isEmpty() ? ev.text : ev.raciocinio;
                            viva->reasoning = t->textoDoRaciocinio;
                        } else if (ev.type == u"error") {
                            throw LlmException(ev.erro.value_or(ev.text));
                        } else if (ev.type == u"done") {
                            sessao->cortada = ev.cortada;
                            break;
                        }
                        viva->updatedAt = app_state::nowMs();
                        sessao->respostaViva = *viva;
                        estado->_schedulePaint(sessao);
                        estado->_agendarPersistenciaParcial(sessao, viva);
                        co_await ++it;
                    }
                } catch (...) {
                    if (!sessao->cancelada) *falha = std::current_exception();
                }
                Q_UNUSED(transporte)
            };
            assincrono::soltar(ouvir(this, t, viva, fim, falha, transporte, std::move(fluxo)),
                               QStringLiteral("[stream] "));
        }
    }
    if (!*falha) co_await fim->aguardar();

    // Closing the answer: the live parts of the session end here.
    sessao->paint.reset();
    if (auto assinatura = std::exchange(sessao->assinatura, nullptr))
        co_await falha_de_sync::cancelarEmSilencio(assinatura.get());
    sessao->fimDaResposta.reset();

    Message m = *viva;
    m.parts = {ContentPart::text(t->textoDaResposta)};
    m.reasoning = t->textoDoRaciocinio;
    if (*falha && !sessao->cancelada) {
        m.status = QString::fromLatin1(models::statusFalhou);
        m.error = textoDoErro(*falha);
    } else {
        m.status = QString::fromLatin1(sessao->cancelada ? models::statusCancelada : models::statusConcluida);
    }
    if (m.status == QLatin1String(models::statusConcluida) && t->textoDaResposta.trimmed().isEmpty() &&
        m.acoes.isEmpty()) {
        QString erro = QStringLiteral("resposta_vazia: o modelo terminou sem escrever nada");
        if (!t->textoDoRaciocinio.isEmpty())
            erro += QStringLiteral(" (gastou ") + QString::number(t->textoDoRaciocinio.size()) +
                    QStringLiteral(" caracteres raciocinando antes)");
        erro += QStringLiteral(" — modelo ") + m.model;
        m.status = QString::fromLatin1(models::statusFalhou);
        m.error = erro;
    }
    t->placeholder = m;
    sessao->respostaViva = m;
}

QCoro::Task<> AppState::_encerrarTurno(std::shared_ptr<Turno> t) {
    auto sessao = t->sessao;
    Message& m = *t->placeholder;
    // The conversation was deleted (or the owner changed) while the answer ran: nothing
    // of it is stored again, the session only ends.
    if (!_sessaoAindaEhDoTurno(*t)) {
        t->mensagemSalva = t->missaoSalva = t->conversaSalva = true;
        _encerrarEstadoVisual(sessao);
        sessao->finalizando = false;
        co_return;
    }

    m.updatedAt = app_state::nowMs();
    co_await _persistirMensagemAgora(sessao, m);
    t->mensagemSalva = true;
    if (conversaAtual && conversaAtual->id == t->conversa.id)
        for (Message& x : mensagens)
            if (x.id == m.id) x = m;

    if (t->temMissao) co_await _fecharCicloDaMissao(t);

    t->conversa.updatedAt = app_state::nowMs();
    co_await Db::instance().upsertConversation(t->conversa);
    t->conversaSalva = true;

    sessao->respostaViva = m;
    _encerrarEstadoVisual(sessao);
    notificar();

    if (m.status != QLatin1String(models::statusConcluida))
        _pausarFila(t->conversa.id,
                    m.status == QLatin1String(models::statusCancelada) ? MotivoDaParada::interrompida
                                                                       : MotivoDaParada::falhou,
                    m.error.value_or(QString()));

    if (!_algoAndando()) co_await Notificacoes::instance().pararServico();

    co_await refreshConversations();
    notificar();
    sessao->finalizando = false;
    // The account's copy learns of the answer: link, attachments, images, model.
    if (m.status == QLatin1String(models::statusConcluida) && !t->conversa.segundoPlano)
        assincrono::soltar(_finalizarEspelhoRemoto(t->perfil, t->conversa, m),
                           u"[sync] espelho do turno: "_qs);
}
