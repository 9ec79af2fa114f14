#include "core/app_state/envio/sessao_de_conversa.h"

#include <QCoro/QCoroSignal>

void SinalDeFim::completar() {
    if (_completado) return;
    _completado = true;
    // Waiters resume on the next turn of the event loop, never inside the caller: the
    // stop action returns before the turn closes the answer.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT completou(); }, Qt::QueuedConnection);
}

QCoro::Task<> SinalDeFim::aguardar() {
    if (_completado) co_return;
    co_await qCoro(this, &SinalDeFim::completou);
}

QCoro::Task<> CadeiaDeOperacoes::encadear(Operacao op) {
    auto anterior = _cauda;
    auto minha = std::make_shared<SinalDeFim>();
    _cauda = minha;
    struct AoSair {
        std::shared_ptr<SinalDeFim> minha;
        ~AoSair() { minha->completar(); }
    } aoSair{minha};
    if (anterior) co_await anterior->aguardar();
    co_await op();
}

QCoro::Task<> CadeiaDeOperacoes::aguardar() {
    auto cauda = _cauda;
    if (cauda) co_await cauda->aguardar();
}

void SessaoDeConversa::cancelarTemporizadores() {
    paint.reset();
    persistencia.reset();
}
