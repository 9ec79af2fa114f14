#pragma once

// What a desktop notice carries besides its text: the sender's initials and the notice
// written as a toast document (for hosts whose notices are toasts).

#include <QString>

namespace contrato_aviso {

// One or two upper-case letters: the first of the first word and, with two words or
// more, the first of the last; "L" when the name has no word.
QString iniciaisDoAviso(const QString& nome);

// The toast document; throws ErroDeArgumento("Avatar precisa ser um arquivo local")
// when `caminhoImagem` is not an absolute local file.
QString xmlDoToast(const QString& caminhoImagem, const QString& texto, const QString& titulo);

// The file URL of a path, by the rules for Windows paths; empty when it is not absolute.
QString urlDeArquivoParaTeste(const QString& caminho);
// Control characters out, then the five XML entities.
QString _escaparXml(const QString& texto);

} // namespace contrato_aviso
