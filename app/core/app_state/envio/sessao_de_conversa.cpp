/*
 * Queues a session's asynchronous operations by having each wait for the end signal of the one
 * before, and tells when a session holds nothing more.
 */
#include "core/app_state/envio/sessao_de_conversa.h"

#include <QCoro/QCoroSignal>

QCoro::Task<> CadeiaDeOperacoes::encadear(Operacao op) {
    auto anterior = _cauda;
    auto minha = std::make_shared<SinalDeFim>();
    // Replaced before any suspension, so call order holds: with A running, B waits for A and C for
    // B.
    _cauda = minha;
    struct AoSair {
        std::shared_ptr<SinalDeFim> minha;
        // Runs on return and on exception alike, so a failed operation still releases the next.
        ~AoSair() { minha->completar(); }
    } aoSair{minha};
    if (anterior) co_await anterior->aguardar();
    co_await op();
}

QCoro::Task<> CadeiaDeOperacoes::aguardar() {
    auto cauda = _cauda;
    if (cauda) co_await cauda->aguardar();
}

bool SessaoDeConversa::dispensavel() const {
    return !ocupada() && !cancelada && trabalhoNaLista == TrabalhoNaLista::parado && !mensagemId &&
           !respostaViva && !assinatura && !fimDaResposta && !encerrarFerramentas && !paint &&
           !persistencia && !conteudoSalvo && !areaIsolada && ferramentasEmCurso.isEmpty() &&
           !escrevendoAgora && filaDePersistencia.ociosa() && inspecaoDaArea.ociosa();
}

void SessaoDeConversa::cancelarTemporizadores() {
    paint.reset();
    persistencia.reset();
}
