#pragma once

// Content shared into the application by other applications: a pending text and
// pending content parts, handed to the chat page once it listens. On the desktop
// nothing is shared in this way, so starting it receives nothing.

#include "core/registros/models_partes.h"

#include <QList>
#include <QString>
#include <functional>

class Compartilhado {
public:
    using AoChegar = std::function<void(const QString& texto, const QList<ContentPart>& partes)>;

    // Nothing arrives this way on the desktop.
    void iniciar() {}
    // Installs the handler; parts already waiting are handed over at once, with no text.
    void aoChegar(AoChegar receber);

    const QString& textoPendente() const { return _texto; }
    const QList<ContentPart>& partesPendentes() const { return _partes; }
    // What a platform that shares content calls.
    void receberParaTeste(const QString& texto, const QList<ContentPart>& partes);

private:
    QString _texto;
    QList<ContentPart> _partes;
    AoChegar _aoChegar;
};
