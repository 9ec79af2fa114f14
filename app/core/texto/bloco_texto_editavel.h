#pragma once

// Editable text blocks of an answer: fenced blocks whose info word marks plain prose
// ("text", "txt", "plaintext", "prose", "mensagem", "email"), which the message view lets
// a person correct in place.

#include <QString>
#include <optional>

namespace bloco_texto_editavel {

// Whether a fence's info string makes its block editable.
bool infoEditavel(const QString& info);

// The message text with the `indice`-th editable block (from 0) whose content equals
// `antigo` (also when only CR LF and LF differ) given `novo` as its content, keeping
// CR LF line ends when the block used them. None when there is no such block.
std::optional<QString> substituirBlocoDeTextoEditavel(const QString& antigo, const QString& texto,
                                                      const QString& novo, int indice);
// How many editable blocks of `texto` hold `conteudo` (compared as above): the index the
// next such block after `texto` takes.
int contarBlocosDeTextoEditavel(const QString& texto, const QString& conteudo);

} // namespace bloco_texto_editavel
