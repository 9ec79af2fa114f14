// Texts of the account block of the drawer, the "more options" menu of a conversation and
// the title bar's maximize button.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

constexpr Entrada tabela[] = {
    // The account block.
    {u"Habilidades", u"Skills", u"Habilidades", u"スキル"},
    {u"Meus avisos", u"My notices", u"Mis avisos", u"自分のお知らせ"},
    {u"Automações", u"Automations", u"Automatizaciones", u"自動化"},
    {u"Perfil", u"Profile", u"Perfil", u"プロフィール"},
    {u"FERRAMENTAS", u"TOOLS", u"HERRAMIENTAS", u"ツール"},
    // The conversation menu.
    {u"Mais opções da conversa", u"More chat options", u"Más opciones de la conversación",
     u"会話のその他のオプション"},
    {u"Novo chat lateral", u"New side chat", u"Nuevo chat lateral", u"横に新しいチャット"},
    {u"Compartilhar", u"Share", u"Compartir", u"共有"},
    {u"Pessoas da conversa", u"People in this chat", u"Personas de la conversación", u"会話の参加者"},
    {u"Parar de compartilhar", u"Stop sharing", u"Dejar de compartir", u"共有を停止"},
    {u"Remover da equipe", u"Remove from team", u"Quitar del equipo", u"チームから外す"},
    {u"Compartilhar com a equipe", u"Share with the team", u"Compartir con el equipo", u"チームと共有"},
    {u"Copiar conversa", u"Copy chat", u"Copiar conversación", u"会話をコピー"},
    {u"Checkpoints da conversa", u"Chat checkpoints", u"Puntos de control de la conversación",
     u"会話のチェックポイント"},
    {u"Mensagens fixadas", u"Pinned messages", u"Mensajes fijados", u"固定したメッセージ"},
    {u"Copiado", u"Copied", u"Copiado", u"コピーしました"},
    // Title bar.
    {u"Restaurar", u"Restore", u"Restaurar", u"元に戻す"},
};

const idioma_tabelas::Registro registro(tabela);

} // namespace
