#pragma once

// The desktop's "reduce animations" accessibility setting. On Linux it is the desktop
// portal's "enable-animations" of org.gnome.desktop.interface, read once and followed
// while it changes; off when no portal answers. The process's one is the root's
// (servicos::movimentoReduzido()). Interface thread only.

#include <QDBusVariant>
#include <QObject>

#include <memory>

class MovimentoReduzido : public QObject {
    Q_OBJECT
public:
    // Off, and following no portal: only `definir` changes it (a test's value).
    MovimentoReduzido();
    // The portal's value, read once and followed from then on.
    static std::unique_ptr<MovimentoReduzido> doPortal();

    bool ativo() const { return _ativo; }
    // Sets the value (the portal's answer, or a test's).
    void definir(bool ativo);

Q_SIGNALS:
    void mudou();

private Q_SLOTS:
    void _aoMudarNoPortal(const QString& grupoDaChave, const QString& nome, const QDBusVariant& valor);

private:
    void _lerDoPortal();
    bool _ativo = false;
};
