// Translation rows of the automations page: the person's hooks, the hook editor and the
// refusals of the hooks catalogue the page shows.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// The columns run Portuguese, English, Spanish, Japanese. Tokens in braces are placeholders, not
// words to translate: {acao} and {id} are spelled the same in all four columns, and {acao} stays
// without accents although the visible word is "Ação". With the id "aviso1", "Hook não encontrado:
// {id}." is meant to read "Hook not found: aviso1." in English; a token renamed in one column
// would no longer match in that language alone. The sentence order may move around a token, as the
// Japanese rows show by placing it after a full-width colon. "Hook criado (desligado)" tells the
// person that a new hook starts switched off, so the wording depends on that behaviour.
constexpr Entrada tabela[] = {
    {u"Hooks", u"Hooks", u"Hooks", u"フック"},
    {u"Reações suas ao que acontece numa resposta da IA: um aviso, um comando ou um envio HTTPS.",
     u"Your own reactions to what happens in an AI answer: a notice, a command or an HTTPS post.",
     u"Tus propias reacciones a lo que ocurre en una respuesta de la IA: un aviso, un comando o un envío HTTPS.",
     u"AI の応答中に起きることへのあなた自身の反応：通知、コマンド、または HTTPS 送信。"},
    {u"Novo hook", u"New hook", u"Nuevo hook", u"新しいフック"},
    {u"Identificador", u"Identifier", u"Identificador", u"識別子"},
    {u"Ação", u"Action", u"Acción", u"アクション"},
    {u"Comando", u"Command", u"Comando", u"コマンド"},
    {u"Comando a executar", u"Command to run", u"Comando a ejecutar", u"実行するコマンド"},
    {u"URL https de destino", u"Destination https URL", u"URL https de destino", u"送信先の https URL"},
    {u"Texto do aviso", u"Notice text", u"Texto del aviso", u"通知のテキスト"},
    {u"Quando disparar", u"When to fire", u"Cuándo activarse", u"実行するタイミング"},
    {u"Hook criado (desligado)", u"Hook created (off)", u"Hook creado (desactivado)", u"フックを作成しました（オフ）"},
    {u"Nenhum hook ainda.", u"No hooks yet.", u"Todavía no hay hooks.", u"フックはまだありません。"},
    {u"Ligado", u"On", u"Activado", u"オン"},
    {u"Desligado", u"Off", u"Desactivado", u"オフ"},
    {u"Escolha ao menos um evento.", u"Choose at least one event.", u"Elige al menos un evento.",
     u"イベントを少なくとも 1 つ選んでください。"},
    {u"ID de hook inválido.", u"Invalid hook ID.", u"ID de hook no válido.", u"フック ID が無効です。"},
    {u"Hook de HTTP exige uma URL https.", u"An HTTP hook needs an https URL.", u"Un hook HTTP requiere una URL https.",
     u"HTTP フックには https の URL が必要です。"},
    {u"Hook de comando precisa de um comando.", u"A command hook needs a command.",
     u"Un hook de comando necesita un comando.", u"コマンドフックにはコマンドが必要です。"},
    {u"Ação sem executor disponível: {acao}.", u"Action without an available executor: {acao}.",
     u"Acción sin ejecutor disponible: {acao}.", u"実行できるエグゼキューターがないアクションです：{acao}。"},
    {u"Hook não encontrado: {id}.", u"Hook not found: {id}.", u"Hook no encontrado: {id}.",
     u"フックが見つかりません：{id}。"},
};

// The names registro and tabela are reused by the other tables of this namespace without clashing,
// because the unnamed namespace gives each source file its own private pair. That also means no
// other file can refer to this object by name, so its effect comes entirely from its construction.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
