// Translation rows of the import of other assistants' histories.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// The strings in a row are told apart only by position: Portuguese, English, Spanish, Japanese.
// Adjacent literals with no comma between them form one string, so "Só o que " "você " "e a IA"
// reads "Só o que você e a IA"; a lost trailing space glues two words, and a stray comma shifts
// the later languages by one. One file has its own row with a literal 1, while other counts use
// {n}: 3 gives "3 arquivos". The "conversas novas ou atualizadas" row has no {n}, yet its Japanese
// opens with the counter 件, so it reads properly only straight after a number, as in "3 conversas
// novas ou atualizadas".
constexpr Entrada tabela[] = {
    {u"Importar de outros assistentes", u"Import from other assistants", u"Importar de otros asistentes",
     u"他のアシスタントから取り込む"},
    {u"Traga para cá as conversas que outros assistentes de programação guardam neste computador. Só o que "
     u"você "
     u"e a IA escreveram vem junto; os arquivos deles não são alterados.",
     u"Bring over the conversations other coding assistants keep on this computer. Only what you and the AI "
     u"wrote comes along; their files are not changed.",
     u"Trae aquí las conversaciones que otros asistentes de programación guardan en este equipo. Solo viene "
     u"lo "
     u"que tú y la IA escribieron; sus archivos no se modifican.",
     u"このコンピューターにある他のコーディングアシスタントの会話を取り込みます。あなたと AI "
     u"が書いた内容だけを取り込み、元のファイルは変更しません。"},
    {u"Manter sincronizado a cada abertura", u"Keep in sync every time Lumora opens",
     u"Mantener sincronizado cada vez que se abre", u"起動するたびに同期する"},
    {u"Históricos encontrados", u"Histories found", u"Historiales encontrados", u"見つかった履歴"},
    {u"Procurando históricos…", u"Looking for histories…", u"Buscando historiales…", u"履歴を探しています…"},
    {u"Nenhum histórico de outro assistente foi encontrado neste computador.",
     u"No history of another assistant was found on this computer.",
     u"No se encontró ningún historial de otro asistente en este equipo.",
     u"このコンピューターには他のアシスタントの履歴が見つかりませんでした。"},
    {u"Escolha um histórico para ver as conversas dele.", u"Choose a history to see its conversations.",
     u"Elige un historial para ver sus conversaciones.", u"履歴を選ぶと、その会話が表示されます。"},
    {u"1 arquivo", u"1 file", u"1 archivo", u"1 ファイル"},
    {u"{n} arquivos", u"{n} files", u"{n} archivos", u"{n} ファイル"},
    {u"Ver conversas", u"See conversations", u"Ver conversaciones", u"会話を見る"},
    {u"Lendo o histórico…", u"Reading the history…", u"Leyendo el historial…", u"履歴を読み込んでいます…"},
    {u"{n} mensagens", u"{n} messages", u"{n} mensajes", u"{n} 件のメッセージ"},
    {u"já importada", u"already imported", u"ya importada", u"取り込み済み"},
    {u"Este histórico não tem conversas para importar.", u"This history has no conversations to import.",
     u"Este historial no tiene conversaciones para importar.", u"この履歴には取り込める会話がありません。"},
    {u"Marque as conversas que quer trazer.", u"Check the conversations you want to bring over.",
     u"Marca las conversaciones que quieres traer.", u"取り込みたい会話にチェックを入れてください。"},
    {u"Importar selecionadas", u"Import selected", u"Importar seleccionadas", u"選択した会話を取り込む"},
    {u"conversas novas ou atualizadas", u"new or updated conversations",
     u"conversaciones nuevas o actualizadas", u"件の会話を追加・更新しました"},
    {u"Nada duplicado: este histórico já estava no Lumora.",
     u"Nothing duplicated: this history was already in Lumora.",
     u"Nada duplicado: este historial ya estaba en Lumora.",
     u"重複なし：この履歴はすでに Lumora にあります。"},
};

// Hands the whole table to Registro through its constructor; nothing else in this file names the
// object, so removing it would leave the rows without a user. The unnamed namespace gives it
// internal linkage, which lets the other table files reuse the names tabela and registro without a
// clash at link time.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
