#pragma once

// The local home folder "~/.lumora". So far only what the account mirror asks: the
// library folder and its subfolders.

#include <QString>

namespace casa_lumora {

// "~/.lumora/biblioteca", or its subfolder `subpasta` when that is not blank; created
// (with its parents) when missing.
QString pastaLocalDaBiblioteca(const QString& subpasta = {});

// `caminho` (made absolute and canonical, links followed) lies inside the library folder.
bool dentroDaBiblioteca(const QString& caminho);

} // namespace casa_lumora
