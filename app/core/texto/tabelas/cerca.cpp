// What the fence and the bounded reads say when they refuse a path or a read.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

// Columns are Portuguese, English, Spanish and Japanese, in that order, and a row has no number or
// other identifier. Names in braces stay Portuguese and identical in the four columns, because
// they are slots for values and not words to translate: {caminho}, {erro}, {bytes} and {origem}
// must survive any rewording letter for letter. With {bytes} as 4096, the English row for
// oversized content reads "The content went past the limit of 4096 bytes and was not read." Two
// rows end with the sentence that is also a row of its own, "Nothing was moved.", so a change of
// that wording touches three rows.
constexpr Entrada tabela[] = {
    {u"O caminho está vazio.", u"The path is empty.", u"La ruta está vacía.", u"パスが空です。"},
    {u"O caminho tem caracteres de controle, que não são aceitos.",
     u"The path has control characters, which are not accepted.",
     u"La ruta tiene caracteres de control, que no se aceptan.", u"パスに制御文字が含まれています。制御文字は使えません。"},
    {u"O caminho \"{caminho}\" sai da pasta permitida.", u"The path \"{caminho}\" leaves the allowed folder.",
     u"La ruta \"{caminho}\" sale de la carpeta permitida.", u"パス「{caminho}」は許可されたフォルダーの外に出ています。"},
    {u"O caminho \"{caminho}\" passa por um link que leva para fora da pasta permitida.",
     u"The path \"{caminho}\" goes through a link that leads out of the allowed folder.",
     u"La ruta \"{caminho}\" pasa por un enlace que lleva fuera de la carpeta permitida.",
     u"パス「{caminho}」は、許可されたフォルダーの外へ通じるリンクを経由しています。"},
    {u"\"{caminho}\" é um link, e esta operação não passa por links.",
     u"\"{caminho}\" is a link, and this operation does not go through links.",
     u"\"{caminho}\" es un enlace, y esta operación no pasa por enlaces.",
     u"「{caminho}」はリンクです。この操作はリンクを経由しません。"},
    {u"\"{caminho}\" não é um arquivo comum (é um FIFO, um soquete ou um dispositivo).",
     u"\"{caminho}\" is not a regular file (it is a FIFO, a socket or a device).",
     u"\"{caminho}\" no es un archivo común (es un FIFO, un socket o un dispositivo).",
     u"「{caminho}」は通常のファイルではありません（FIFO、ソケット、またはデバイスです）。"},
    {u"\"{caminho}\" não é um arquivo.", u"\"{caminho}\" is not a file.", u"\"{caminho}\" no es un archivo.",
     u"「{caminho}」はファイルではありません。"},
    {u"\"{caminho}\" não é uma pasta.", u"\"{caminho}\" is not a folder.", u"\"{caminho}\" no es una carpeta.",
     u"「{caminho}」はフォルダーではありません。"},
    {u"Não existe nada em \"{caminho}\".", u"There is nothing at \"{caminho}\".", u"No hay nada en \"{caminho}\".",
     u"「{caminho}」には何もありません。"},
    {u"Já existe algo em \"{caminho}\".", u"Something already exists at \"{caminho}\".",
     u"Ya existe algo en \"{caminho}\".", u"「{caminho}」には既に何かがあります。"},
    {u"A própria pasta permitida não pode ser usada aqui.", u"The allowed folder itself cannot be used here.",
     u"La carpeta permitida en sí no se puede usar aquí.", u"許可されたフォルダーそのものはここでは使えません。"},
    {u"O caminho \"{caminho}\" não pode ser usado aqui.", u"The path \"{caminho}\" cannot be used here.",
     u"La ruta \"{caminho}\" no se puede usar aquí.", u"パス「{caminho}」はここでは使えません。"},
    {u"A pasta \"{caminho}\" não pode ser aberta.", u"The folder \"{caminho}\" cannot be opened.",
     u"La carpeta \"{caminho}\" no se puede abrir.", u"フォルダー「{caminho}」を開けません。"},
    {u"O sistema recusou \"{caminho}\": {erro}", u"The system refused \"{caminho}\": {erro}",
     u"El sistema rechazó \"{caminho}\": {erro}", u"システムが「{caminho}」を拒否しました: {erro}"},
    {u"O conteúdo passou do limite de {bytes} bytes e não foi lido.",
     u"The content went past the limit of {bytes} bytes and was not read.",
     u"El contenido superó el límite de {bytes} bytes y no se leyó.",
     u"内容が上限の {bytes} バイトを超えたため、読み込みませんでした。"},
    {u"\"{origem}\" passou do limite de {bytes} bytes e não foi lido.",
     u"\"{origem}\" went past the limit of {bytes} bytes and was not read.",
     u"\"{origem}\" superó el límite de {bytes} bytes y no se leyó.",
     u"「{origem}」が上限の {bytes} バイトを超えたため、読み込みませんでした。"},
    {u"\"{origem}\" ainda não tem o que ler; a leitura não espera.",
     u"\"{origem}\" has nothing to read yet; the read does not wait.",
     u"\"{origem}\" todavía no tiene nada que leer; la lectura no espera.",
     u"「{origem}」にはまだ読む内容がありません。読み込みは待機しません。"},
    {u"Não foi possível ler \"{origem}\": {erro}", u"Could not read \"{origem}\": {erro}",
     u"No se pudo leer \"{origem}\": {erro}", u"「{origem}」を読めませんでした: {erro}"},
    {u"Nada foi movido.", u"Nothing was moved.", u"No se movió nada.", u"何も移動していません。"},
    {u"\"{caminho}\" passa do tamanho que o desfazer guarda. Nada foi movido.",
     u"\"{caminho}\" is larger than undo keeps. Nothing was moved.",
     u"\"{caminho}\" supera el tamaño que guarda deshacer. No se movió nada.",
     u"「{caminho}」は元に戻すで保存できるサイズを超えています。何も移動していません。"},
    {u"\"{caminho}\" é um link ou um arquivo especial, que o desfazer não guardaria. Nada foi movido.",
     u"\"{caminho}\" is a link or a special file, which undo would not keep. Nothing was moved.",
     u"\"{caminho}\" es un enlace o un archivo especial, que deshacer no guardaría. No se movió nada.",
     u"「{caminho}」はリンクまたは特殊ファイルのため、元に戻すで保存できません。何も移動していません。"},
};

// Constructing this object is what hands the rows over; nothing else here refers to it, so
// removing it as unused would leave the table unconnected. It is a namespace-scope object, so its
// constructor runs during static initialization, and the order relative to such objects in other
// source files is not fixed: their constructors must not count on these rows. The array is
// constexpr with static storage, so it is ready before this constructor runs and lasts until the
// program ends.
const idioma_tabelas::Registro registro(tabela);

} // namespace
