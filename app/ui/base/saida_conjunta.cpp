/*
 * Each object saves the shared current box and restores it when destroyed, so nested ones must end
 * in reverse order of creation.
 */
#include "ui/base/saida_conjunta.h"

namespace componentes {

namespace {
QPointer<QWidget>& caixaDaSaida() {
    static QPointer<QWidget> caixa;
    return caixa;
}
} // namespace

SaidaConjunta::SaidaConjunta(QWidget* caixa) : _anterior(caixaDaSaida()) {
    caixaDaSaida() = caixa;
}

SaidaConjunta::~SaidaConjunta() {
    caixaDaSaida() = _anterior;
}

QWidget* SaidaConjunta::caixaAtual() {
    return caixaDaSaida();
}

} // namespace componentes
