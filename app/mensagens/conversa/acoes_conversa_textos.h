#pragma once

// The message actions' texts (pin, react, forward and their refusals) in the interface's
// language, from this unit's own tables keyed by the Portuguese text: a language without a
// table, or a text a table lacks, gives the Portuguese back unchanged.

#include <QString>

namespace acoes_conversa_textos {

QString textoAcaoMensagem(const QString& portugues);

} // namespace acoes_conversa_textos
