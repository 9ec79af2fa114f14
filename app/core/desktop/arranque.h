#pragma once

// The start-up stage shown on the splash: an observable text. The program's one is the
// root's (core/app_state/raiz/arranque_da_raiz.h).

#include <QObject>
#include <QString>

class ArranqueLumora : public QObject {
    Q_OBJECT
public:
    ArranqueLumora() = default;

    // Sets the stage; answers the same text.
    QString mostrar(const QString& texto);
    const QString& etapa() const { return _etapa; }

Q_SIGNALS:
    void mudou();

private:
    QString _etapa = QStringLiteral("Lendo a versão do app");
};
