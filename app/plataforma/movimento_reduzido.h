#pragma once

// The desktop's "reduce animations" accessibility setting. On Linux it is the desktop
// portal's "enable-animations" of org.gnome.desktop.interface, read once and followed
// while it changes; off when no portal answers. Interface thread only.

#include <QDBusVariant>
#include <QObject>

class MovimentoReduzido : public QObject {
    Q_OBJECT
public:
    static MovimentoReduzido& instance();
    // Test-only: forgets the read value (off) and stops following the portal.
    static void reiniciarParaTeste();

    bool ativo() const { return _ativo; }
    // Sets the value (the portal's answer, or a test's).
    void definir(bool ativo);

Q_SIGNALS:
    void mudou();

private Q_SLOTS:
    void _aoMudarNoPortal(const QString& grupoDaChave, const QString& nome, const QDBusVariant& valor);

private:
    MovimentoReduzido();
    void _lerDoPortal();
    bool _ativo = false;
};
