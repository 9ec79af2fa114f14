// Translation rows of the inbox team: the accounts and team sheet, the roles on an inbox, the
// people panel and its dialogs.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    {u"Contas e equipe", u"Accounts and team", u"Cuentas y equipo", u"アカウントとチーム"},
    {u"Dona da caixa", u"Inbox owner", u"Dueña de la bandeja", u"受信箱のオーナー"},
    {u"Administra", u"Manages", u"Administra", u"管理"},
    {u"Vê e responde", u"Sees and replies", u"Ve y responde", u"閲覧と返信"},
    {u"Só vê", u"View only", u"Solo ve", u"閲覧のみ"},
    {u"{n} pessoas", u"{n} people", u"{n} personas", u"{n}人"},
    {u"Nome desta caixa", u"Name of this inbox", u"Nombre de esta bandeja", u"この受信箱の名前"},
    {u"Sair desta caixa", u"Leave this inbox", u"Salir de esta bandeja", u"この受信箱から抜ける"},
    {u"Sair desta caixa?", u"Leave this inbox?", u"¿Salir de esta bandeja?", u"この受信箱から抜けますか?"},
    {u"As conversas desta caixa saem deste aparelho e você para de receber as mensagens novas.",
     u"This inbox's conversations leave this device and you stop receiving new messages.",
     u"Las conversaciones de esta bandeja salen de este dispositivo y dejas de recibir los mensajes nuevos.",
     u"この受信箱の会話はこのデバイスから削除され、新しいメッセージは届かなくなります。"},
    {u"Adicionar da equipe", u"Add from the team", u"Agregar del equipo", u"チームから追加"},
    {u"Ninguém da sua equipe do Lumora está fora desta caixa.",
     u"Everyone on your Lumora team is already in this inbox.",
     u"Nadie de tu equipo de Lumora está fuera de esta bandeja.",
     u"Lumoraのチームのメンバーは全員この受信箱に入っています。"},
    {u"As conversas ficam no seu aparelho e nos aparelhos de quem você autorizou. O Lumora só repassa, "
     u"cifrado, e apaga assim que cada aparelho recebe (no máximo em 7 dias).",
     u"Conversations stay on your device and on the devices of the people you authorized. Lumora only "
     u"relays them, encrypted, and deletes them as soon as each device receives them (within 7 days at "
     u"most).",
     u"Las conversaciones quedan en tu dispositivo y en los de quienes autorizaste. Lumora solo las reenvía, "
     u"cifradas, y las borra en cuanto cada dispositivo las recibe (como máximo en 7 días).",
     u"会話はあなたのデバイスと、あなたが許可した人のデバイスに保存されます。Lumoraは暗号化して中継するだけで"
     u"、"
     u"各デバイスが受け取るとすぐに削除します(最長7日)。"},
    {u"Equipe da caixa", u"Inbox team", u"Equipo de la bandeja", u"受信箱のチーム"},
    {u"Quem só vê lê as conversas. Quem responde também envia e recebe atribuições. Quem administra chama e "
     u"tira pessoas.",
     u"View-only people read the conversations. People who reply also send and receive assignments. People "
     u"who manage add and remove people.",
     u"Quien solo ve lee las conversaciones. Quien responde también envía y recibe asignaciones. Quien "
     u"administra invita y quita personas.",
     u"閲覧のみの人は会話を読めます。返信する人は割り当ての送受信もできます。管理する人はメンバーを追加・削除"
     u"できます。"},
    {u"Mudar papel", u"Change role", u"Cambiar rol", u"役割を変更"},
    {u"Escolha a equipe", u"Choose the team", u"Elige el equipo", u"チームを選択"},
    {u"Tirar da caixa", u"Remove from the inbox", u"Quitar de la bandeja", u"受信箱から外す"},
};

const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
