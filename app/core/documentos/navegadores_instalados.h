#pragma once

// The desktop browsers installed on this computer, from a fixed table of known browsers: on
// this desktop each is found by its command names along PATH.
//
// Not yet: installed browsers are looked up along PATH only (no desktop-entry search).

#include <QList>
#include <QMap>
#include <QString>
#include <functional>

struct NavegadorInstalado {
    QString id;
    QString nome;
    QString executavel;
    bool operator==(const NavegadorInstalado&) const = default;
};

namespace navegadores_instalados {

// Table order; each found at the first of its commands that is an executable file in a
// folder of PATH (the environment's "PATH", folders in their order).
QList<NavegadorInstalado> navegadoresNoDesktop(const QMap<QString, QString>& ambiente,
                                               const std::function<bool(const QString&)>& ehExecutavel);
// This process's environment; a regular file with some execute bit.
QList<NavegadorInstalado> detectarNavegadoresDesktop();

} // namespace navegadores_instalados
