#pragma once

// The symbols a source file declares, read by its name's language from its text: one line
// per symbol, its kind, a blank, its name, " · linha " and its line number
// ("class Pedido · linha 12"). Classes, structures, functions and type declarations of the
// common languages; anything else gives none.

#include <QString>
#include <QStringList>

namespace simbolos_do_arquivo {

inline constexpr int kMaximoDeSimbolos = 200;

QStringList ler(const QString& nomeDoArquivo, const QString& texto);
// A file of a language this reader knows (so reading it can give symbols).
bool conhece(const QString& nomeDoArquivo);
// The bare name of a symbol line: the last word before " · linha ".
QString nomeDe(const QString& linha);

} // namespace simbolos_do_arquivo
