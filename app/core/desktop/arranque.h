#pragma once

// The start-up stage shown on the splash: one process-wide observable text.

#include <QObject>
#include <QString>

class ArranqueLumora : public QObject {
    Q_OBJECT
public:
    static ArranqueLumora& instance();

    // Sets the stage; answers the same text.
    static QString mostrar(const QString& texto);
    const QString& etapa() const { return _etapa; }

    // Test-only.
    void reiniciarParaTeste();

Q_SIGNALS:
    void mudou();

private:
    ArranqueLumora() = default;
    QString _etapa = QStringLiteral("Lendo a versão do app");
};
