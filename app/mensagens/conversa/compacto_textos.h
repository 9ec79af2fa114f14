#pragma once

// The compact composer's texts (its field, buttons, AI-mode chip, attachment menu and the
// emoji panel) in the language code the host passes, from this unit's own tables keyed by the
// Portuguese text: a code other than "en", "es" and "ja", or a text a table lacks, gives the
// Portuguese back unchanged. The code is always given, never read from a global, so the team
// room and the conversation can each pass their own.

#include <QString>

namespace compacto_textos {

QString textoMensagensCompactas(const QString& portugues, const QString& codigo);
// The full label of an AI mode ("desligado", "sugerir", "automatico"; any other value reads
// as "desligado").
QString modoDoCompositor(const QString& modo, const QString& codigo);
// Its short label, for a narrow window.
QString modoCurtoDoCompositor(const QString& modo, const QString& codigo);
// The one-line description under a mode's label in the chip's menu.
QString descricaoDoModo(const QString& modo, const QString& codigo);

} // namespace compacto_textos
