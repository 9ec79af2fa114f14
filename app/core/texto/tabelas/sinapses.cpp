// Translation rows of the companions' routines on this computer: mission rounds, their
// notices and the activity they report.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// Four columns per row: Portuguese, English, Spanish, Japanese. "Concluída" and "Completada" are
// feminine, to agree with nouns such as "missão" or "rodada"; a masculine noun would need a row of
// its own. The sign-in row keeps its proper names unchanged in all four languages, so they are not
// to be translated.
constexpr Entrada tabela[] = {
    {u"Concluída", u"Done", u"Completada", u"完了"},
    {u"Continuar do último checkpoint confirmado.", u"Continue from the last confirmed checkpoint.",
     u"Continuar desde el último punto de control confirmado.",
     u"最後に確認されたチェックポイントから続けます。"},
    {u"Rodou depois que o computador ligou", u"Ran after the computer was turned on",
     u"Se ejecutó después de que se encendió el ordenador", u"コンピューターの起動後に実行されました"},
    {u"Rodada da missão concluída", u"Mission round finished", u"Ronda de la misión completada",
     u"ミッションのラウンドが完了しました"},
    {u"A missão precisa de atenção", u"The mission needs attention", u"La misión necesita atención",
     u"ミッションに対応が必要です"},
    {u"Entre na sua conta Lumora para usar as Sinapses.", u"Sign in to your Lumora account to use Sinapses.",
     u"Inicia sesión en tu cuenta Lumora para usar las Sinapses.",
     u"Sinapses を使うには Lumora アカウントにサインインしてください。"},
    {u"Esta conversa já está em uso.", u"This conversation is already in use.",
     u"Esta conversación ya está en uso.", u"この会話はすでに使われています。"},
    // The desktop mascot's menu.
    {u"Abrir", u"Open", u"Abrir", u"開く"},
    {u"Esconder", u"Hide", u"Ocultar", u"隠す"},
};

// Passes the rows on at start-up. No name in this file is visible to others, so if it were built
// into a static library, a linker could leave the whole object file out, and these rows with it.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
