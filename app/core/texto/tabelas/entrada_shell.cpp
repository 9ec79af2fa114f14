// Texts of the shell input: refused text for a line editor, the AI's command files and the
// password prompts the AI never answers.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

constexpr Entrada tabela[] = {
    {u"Nada foi digitado no terminal: o texto tem um caractere de controle ({caractere}), que o shell leria como "
     u"uma tecla.",
     u"Nothing was typed into the terminal: the text has a control character ({caractere}), which the shell would "
     u"read as a key.",
     u"No se escribió nada en el terminal: el texto tiene un carácter de control ({caractere}), que el shell leería "
     u"como una tecla.",
     u"ターミナルには何も入力していません: テキストに制御文字 ({caractere}) が含まれており、シェルはそれをキーとして読み取ります。"},
    {u"A pasta dos comandos não serve para o terminal: ", u"The commands folder cannot be used by the terminal: ",
     u"La carpeta de los comandos no sirve para el terminal: ", u"コマンド用のフォルダーはターミナルで使えません: "},
    {u"O comando tem um caractere nulo ou um texto inválido e não foi rodado.",
     u"The command has a null character or invalid text and was not run.",
     u"El comando tiene un carácter nulo o un texto no válido y no se ejecutó.",
     u"コマンドに NUL 文字または無効なテキストが含まれているため、実行しませんでした。"},
    {u"A pasta do comando não ficou privada: ", u"The command's folder did not stay private: ",
     u"La carpeta del comando no quedó privada: ", u"コマンドのフォルダーが非公開になりませんでした: "},
    {u"Não consegui preparar o comando num arquivo privado: ", u"I could not prepare the command in a private file: ",
     u"No pude preparar el comando en un archivo privado: ", u"コマンドを非公開のファイルに用意できませんでした: "},
    {u"O terminal está pedindo uma senha. A IA não responde senhas: peça à pessoa para digitá-la no terminal.",
     u"The terminal is asking for a password. The AI does not answer passwords: ask the person to type it in the "
     u"terminal.",
     u"El terminal está pidiendo una contraseña. La IA no responde contraseñas: pida a la persona que la escriba en "
     u"el terminal.",
     u"ターミナルがパスワードを求めています。AI はパスワードに答えません。本人にターミナルで入力してもらってください。"},
};

const idioma_tabelas::Registro registro(tabela);

} // namespace
