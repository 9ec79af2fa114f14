/*
 * Holds one delivery until a handler is installed; another arriving meanwhile replaces it.
 */
#include "core/desktop/compartilhado.h"

void Compartilhado::aoChegar(AoChegar receber) {
    _aoChegar = std::move(receber);
    if (_partes.isEmpty() || !_aoChegar) return;
    // Emptied before the handler runs, so a handler that installs another one does not hand the
    // same parts over twice.
    const QList<ContentPart> partes = std::exchange(_partes, {});
    _texto.clear();
    _aoChegar(QString(), partes);
}

void Compartilhado::receberParaTeste(const QString& texto, const QList<ContentPart>& partes) {
    if (_aoChegar) {
        _aoChegar(texto, partes);
        return;
    }
    _texto = texto;
    _partes = partes;
}
