#pragma once

// What both sides of folder sharing agree on: the discovery port and probe, and the path
// rules of the sharing side.

#include <QString>
#include <QtGlobal>

namespace pasta_rede {

// The discovery port and the probe's text, as both sides send them.
inline constexpr quint16 kPortaDaProcura = 47654;
inline constexpr char kProcura[] = "LUMORA-PASTA-PROCURA/1";

// Errors of a discovery socket's event stream, for both sides.
void erroDoSocketDeProcura(const QString& erro);

// The canonical form of a path: absolute against the working folder, "." and ".." resolved,
// repeated separators collapsed; links are not resolved.
QString canonico(const QString& caminho);

} // namespace pasta_rede
