#include "core/rede/transport_cancelamento.h"

#include <QCoro/QCoroSignal>

std::shared_ptr<CancelamentoDaResposta>
CancelamentoDaResposta::criar(std::shared_ptr<CancelamentoDaResposta> pai) {
    std::shared_ptr<CancelamentoDaResposta> c(new CancelamentoDaResposta());
    if (!pai) return c;
    if (pai->cancelado()) {
        c->_cancelado = true;
        return c;
    }
    c->_pai = std::move(pai);
    // The parent keeps only a weak link, so a dropped child does not stay alive in it.
    std::weak_ptr<CancelamentoDaResposta> fraco = c;
    c->_idNoPai = c->_pai->ouvir([fraco] {
        if (auto filho = fraco.lock()) filho->cancelar();
    });
    return c;
}

CancelamentoDaResposta::~CancelamentoDaResposta() {
    if (_pai && _idNoPai) _pai->deixarDeOuvir(_idNoPai);
}

void CancelamentoDaResposta::cancelar() {
    if (_cancelado) return;
    _cancelado = true;
    if (_pai && _idNoPai) {
        _pai->deixarDeOuvir(_idNoPai);
        _idNoPai = 0;
    }
    // A listener may drop the last owner of this handle; stay alive until the end.
    auto manter = weak_from_this().lock();
    Q_EMIT sinal();
    auto copia = std::move(_ouvintes);
    _ouvintes.clear();
    for (auto& [id, ouvinte] : copia)
        ouvinte();
}

quint64 CancelamentoDaResposta::ouvir(Ouvinte ouvinte) {
    const quint64 id = _proximoId++;
    _ouvintes.emplace(id, std::move(ouvinte));
    return id;
}

void CancelamentoDaResposta::deixarDeOuvir(quint64 id) {
    _ouvintes.erase(id);
}

QCoro::Task<> CancelamentoDaResposta::aguardar() {
    if (_cancelado) co_return;
    co_await qCoro(this, &CancelamentoDaResposta::sinal);
}
