// Stopping a conversation's answer.

#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/assincrono.h"
#include "core/texto/idioma.h"

void SessoesDoTurno::parar() {
    if (const auto aberta = _anfitriao.conversaAbertaId()) pararEm(*aberta);
}

// The mission is stopped before the session lookup, so it ends even when the conversation has no
// live session. A session that exists but is not generating only loses its pending save: it is not
// cancelled and `mudou` is not emitted.
void SessoesDoTurno::pararEm(const QString& conversaId, bool pararMissao) {
    if (pararMissao) _anfitriao.pararMissao(conversaId);
    const auto sessao = _sessoes.value(conversaId);
    if (!sessao) return;
    // A pending partial save is dropped; the turn's final save writes the message.
    sessao->persistencia.reset();
    if (!sessao->gerando) return;
    cancelarSessao(sessao);
    Q_EMIT mudou();
}

void SessoesDoTurno::cancelarSessao(const std::shared_ptr<SessaoDeConversa>& sessao) {
    sessao->cancelada = true;
    encerrarFerramentasSemEsperar(sessao);
    sessao->paint.reset();
    if (const auto fim = sessao->fimDaResposta) fim->completar();
    // The field is emptied before the cancel starts, so a second stop finds no subscription to
    // cancel. The coroutine takes the pointer by value, which keeps the subscription alive until
    // the cancel ends.
    if (auto assinatura = std::exchange(sessao->assinatura, nullptr)) {
        auto cancelar = [](std::shared_ptr<AssinaturaDeFluxo> a) -> QCoro::Task<> {
            co_await falha_de_sync::cancelarEmSilencio(a.get());
        };
        assincrono::soltar(cancelar(std::move(assinatura)), QStringLiteral("[stream] "));
    }
}

void SessoesDoTurno::encerrarFerramentasSemEsperar(const std::shared_ptr<SessaoDeConversa>& sessao) {
    if (!sessao->encerrarFerramentas) return;
    // The function is a by-value parameter so that the coroutine's frame owns it, whatever the
    // session does with its own copy meanwhile.
    auto encerrar = [](std::function<QCoro::Task<>()> f) -> QCoro::Task<> {
        try {
            co_await f();
        } catch (...) {
            // Nobody waits for it; its failure changes nothing.
        }
    };
    assincrono::soltar(encerrar(sessao->encerrarFerramentas), QStringLiteral("[ferramentas] "));
}

void SessoesDoTurno::cancelarTemporizadoresDaSessao(const std::shared_ptr<SessaoDeConversa>& sessao) {
    sessao->paint.reset();
    sessao->persistencia.reset();
}
