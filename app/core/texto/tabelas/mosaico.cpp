// Translation rows of the mosaic: the chat panels beside the main chat and what they say.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    {u"Nenhuma mensagem ainda.", u"No messages yet.", u"Todavía no hay mensajes.",
     u"まだメッセージはありません。"},
    {u"Escreva abaixo para começar esta conversa.", u"Write below to start this conversation.",
     u"Escribe abajo para empezar esta conversación.", u"下に入力してこの会話を始めましょう。"},
    {u"Fechar painel", u"Close panel", u"Cerrar panel", u"パネルを閉じる"},
    {u"Sem projeto", u"No project", u"Sin proyecto", u"プロジェクトなし"},
    {u"Esta conversa já está aberta em outra janela.",
     u"This conversation is already open in another window.",
     u"Esta conversación ya está abierta en otra ventana.",
     u"この会話はすでに別のウィンドウで開いています。"},
    {u"Você pode manter até 2 conversas em janelas flutuantes.",
     u"You can keep up to 2 conversations in floating windows.",
     u"Puedes mantener hasta 2 conversaciones en ventanas flotantes.",
     u"フローティングウィンドウで開いておける会話は 2 件までです。"},
    {u"Janelas flutuantes estão disponíveis no Lumora para Windows.",
     u"Floating windows are available in Lumora for Windows.",
     u"Las ventanas flotantes están disponibles en Lumora para Windows.",
     u"フローティングウィンドウは Windows 版 Lumora で利用できます。"},
    {u"Não consegui abrir esta conversa em outra janela.",
     u"Couldn't open this conversation in another window.",
     u"No pude abrir esta conversación en otra ventana.", u"この会話を別のウィンドウで開けませんでした。"},
};

const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
