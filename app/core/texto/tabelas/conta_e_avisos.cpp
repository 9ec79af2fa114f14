// The account and what reaches the person from it: the privacy notes of the sign-in,
// the house's cloud services, failures to keep local settings, long-task notices and
// a sync conflict.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

// Columns run Portuguese, English, Spanish, Japanese, and a new row must fill them in that order.
// The privacy rows describe behaviour that this table does not control: what stays on the device,
// what is uploaded and what is deleted. A change to that behaviour needs the text changed in all
// four columns. The longest row also quotes a setting's name, translated in each column and
// written with \" except in Japanese, which uses 「」, so renaming the setting means editing it here
// four times. "pronto" stays lowercase because it ends a line: a title "Backup" gives "Backup —
// pronto", or "Backup — done" in English.
constexpr Entrada tabela[] = {
    {u"Não consegui salvar os provedores.", u"I couldn't save the providers.",
     u"No pude guardar los proveedores.", u"プロバイダーを保存できませんでした。"},
    {u"Não consegui salvar o agrupamento da lista.", u"I couldn't save how the list is grouped.",
     u"No pude guardar la agrupación de la lista.", u"リストのグループ分けを保存できませんでした。"},
    {u"Não consegui salvar o id do aparelho.", u"I couldn't save this device's ID.",
     u"No pude guardar el ID del dispositivo.", u"デバイス ID を保存できませんでした。"},
    {u"Não consegui salvar a conta local.", u"I couldn't save the local account.",
     u"No pude guardar la cuenta local.", u"ローカルアカウントを保存できませんでした。"},
    {u"Não consegui salvar as preferências.", u"I couldn't save the preferences.",
     u"No pude guardar las preferencias.", u"設定を保存できませんでした。"},
    {u"Entre na sua conta Lumora.", u"Sign in to your Lumora account.",
     u"Inicia sesión en tu cuenta de Lumora.", u"Lumora アカウントにサインインしてください。"},
    {u"A nuvem não respondeu com um endereço.", u"The cloud didn't answer with an address.",
     u"La nube no respondió con una dirección.", u"クラウドからアドレスが返ってきませんでした。"},
    {u"Entre na conta Lumora para usar a pesquisa automática da casa.",
     u"Sign in to your Lumora account to use Lumora's automatic search.",
     u"Inicia sesión en tu cuenta de Lumora para usar la búsqueda automática de Lumora.",
     u"Lumora の自動検索を使うには、Lumora アカウントにサインインしてください。"},
    {u"A conta Lumora precisa ser reconectada.", u"The Lumora account needs to be reconnected.",
     u"Hay que volver a conectar la cuenta de Lumora.", u"Lumora アカウントを再接続する必要があります。"},
    // Where the data goes, as the sign-in explains it.
    {u"Sem conta, as conversas ficam só neste aparelho. As suas chaves de provedor nunca saem daqui.",
     u"Without an account, chats stay on this device only. Your provider keys never leave it.",
     u"Sin cuenta, las conversaciones se quedan solo en este dispositivo. Tus claves de proveedor nunca "
     u"salen de "
     u"aquí.",
     u"アカウントがない場合、会話はこのデバイスだけに保存されます。プロバイダーのキーがここから出ることはあり"
     u"ません。"},
    {u"Com conta, as conversas ficam guardadas no servidor do Lumora — é o que faz você continuar de outro "
     u"aparelho. As suas chaves de provedor continuam só neste aparelho.",
     u"With an account, chats are kept on Lumora's server — that's what lets you continue on another device. "
     u"Your "
     u"provider keys stay on this device only.",
     u"Con cuenta, las conversaciones se guardan en el servidor de Lumora: así puedes continuar desde otro "
     u"dispositivo. Tus claves de proveedor siguen solo en este dispositivo.",
     u"アカウントがある場合、会話は Lumora のサーバーに保存されます。これにより別のデバイスで続きができます。"
     u"プロバイダーのキーはこのデバイスだけに残ります。"},
    {u"Suas chaves de provedor ficam neste aparelho e não saem daqui. SEM conta, as conversas também ficam "
     u"só "
     u"aqui. COM conta, elas sincronizam e passam a ficar guardadas no servidor do Lumora — é isso que faz "
     u"você "
     u"reabrir a conversa em outro aparelho. As mensagens vão para o provedor de IA que você escolheu. O "
     u"documento "
     u"que o app não consegue ler sozinho vai para o servidor, que devolve o texto e apaga o arquivo na "
     u"hora; se "
     u"for página digitalizada, a imagem é lida por um provedor de IA fora do Brasil. .docx, .xlsx e texto "
     u"são "
     u"lidos aqui e não saem do aparelho. Conectando por SSH COM ARQUIVO DE CHAVE, no computador e dentro da "
     u"sua "
     u"conta, essa chave sobe CIFRADA para o cofre da sua conta — é o que faz o celular conectar no mesmo "
     u"servidor "
     u"sem pedir nada. Isso vem LIGADO de fábrica e se desliga em Ajustes, em \"Chave SSH vai para a nuvem "
     u"sozinha\"; ao desligar, o app oferece apagar do servidor as chaves que já subiram. Ligar o host na "
     u"nuvem "
     u"numa conexão usa essa mesma chave para a VPS segurar a sessão com este computador desligado.",
     u"Your provider keys stay on this device and never leave it. WITHOUT an account, chats also stay only "
     u"here. "
     u"WITH an account, they sync and are kept on Lumora's server — that's what lets you reopen a chat on "
     u"another "
     u"device. Messages go to the AI provider you chose. A document the app can't read by itself goes to the "
     u"server, which returns the text and deletes the file at once; if it's a scanned page, the image is "
     u"read by "
     u"an AI provider outside Brazil. .docx, .xlsx and text files are read here and never leave the device. "
     u"When "
     u"you connect over SSH WITH A KEY FILE, on the computer and signed in to your account, that key is "
     u"uploaded "
     u"ENCRYPTED to your account's vault — that's what lets the phone connect to the same server without "
     u"asking "
     u"for anything. This is ON by default and can be turned off in Settings, under \"SSH key goes to the "
     u"cloud "
     u"automatically\"; when you turn it off, the app offers to delete the keys already uploaded from the "
     u"server. "
     u"Turning on the cloud host for a connection uses that same key so the VPS can keep the session going "
     u"while "
     u"this computer is off.",
     u"Tus claves de proveedor se quedan en este dispositivo y no salen de aquí. SIN cuenta, las "
     u"conversaciones "
     u"también se quedan solo aquí. CON cuenta, se sincronizan y pasan a guardarse en el servidor de Lumora: "
     u"así "
     u"puedes reabrir la conversación en otro dispositivo. Los mensajes van al proveedor de IA que elegiste. "
     u"El "
     u"documento que la app no puede leer sola va al servidor, que devuelve el texto y borra el archivo al "
     u"instante; si es una página escaneada, la imagen la lee un proveedor de IA fuera de Brasil. Los .docx, "
     u".xlsx "
     u"y textos se leen aquí y no salen del dispositivo. Al conectar por SSH CON ARCHIVO DE CLAVE, en el "
     u"ordenador "
     u"y con tu cuenta iniciada, esa clave se sube CIFRADA a la bóveda de tu cuenta: así el teléfono se "
     u"conecta al "
     u"mismo servidor sin pedir nada. Viene ACTIVADO de fábrica y se desactiva en Ajustes, en \"La clave SSH "
     u"va "
     u"sola a la nube\"; al desactivarlo, la app ofrece borrar del servidor las claves que ya se subieron. "
     u"Activar "
     u"el host en la nube en una conexión usa esa misma clave para que el VPS mantenga la sesión con este "
     u"equipo "
     u"apagado.",
     u"プロバイダーのキーはこのデバイスに保存され、外に出ることはありません。アカウントがない場合、会話もここ"
     u"だけに"
     u"保存されます。アカウントがある場合、会話は同期されて Lumora "
     u"のサーバーに保存されます。これにより別のデバイスで"
     u"会話を開き直せます。メッセージは選んだ AI "
     u"プロバイダーに送られます。アプリが自分で読めないドキュメントは"
     u"サーバーに送られ、サーバーはテキストを返してすぐにファイルを削除します。スキャンしたページの場合、画像"
     u"は"
     u"ブラジル国外の AI "
     u"プロバイダーが読み取ります。.docx、.xlsx、テキストはここで読み取られ、デバイスから出ません。"
     u"コンピューターでアカウントにサインインした状態で、キーファイルを使って SSH "
     u"接続すると、そのキーは暗号化されて"
     u"アカウントの保管庫にアップロードされます。これによりスマートフォンは何も聞かずに同じサーバーに接続でき"
     u"ます。"
     u"この機能は初期状態でオンになっており、設定の「SSH "
     u"キーを自動でクラウドに保存」でオフにできます。オフにすると、"
     u"アップロード済みのキーをサーバーから削除するか確認されます。接続でクラウドホストをオンにすると、同じキ"
     u"ーを"
     u"使って VPS がこのコンピューターの電源が切れている間もセッションを保ちます。"},
    // A background task that ended: its title, " — " and this.
    {u"pronto", u"done", u"listo", u"完了"},
    // Long tasks on the phone's notices.
    {u"Tarefa longa pausada", u"Long task paused", u"Tarea larga en pausa",
     u"長時間タスクを一時停止しました"},
    {u"Tarefa longa concluída", u"Long task finished", u"Tarea larga terminada",
     u"長時間タスクが完了しました"},
    {u"Tarefa longa chegou ao limite", u"Long task reached its limit", u"La tarea larga llegó a su límite",
     u"長時間タスクが上限に達しました"},
    {u"Tarefa longa interrompida", u"Long task interrupted", u"Tarea larga interrumpida",
     u"長時間タスクが中断されました"},
    {u"Toque para revisar e decidir se continua.", u"Tap to review it and decide whether it continues.",
     u"Toca para revisarla y decidir si continúa.", u"タップして確認し、続けるかどうかを決めてください。"},
    {u"Isso mudou em outro aparelho agora há pouco. Tente de novo.",
     u"This just changed on another device. Try again.",
     u"Esto acaba de cambiar en otro dispositivo. Inténtalo de nuevo.",
     u"少し前に別のデバイスで変更されました。もう一度お試しください。"},
};

// The unnamed namespace here sits at global scope, not inside idioma_tabelas, so the type is
// written with its full name; the using declaration above brings in Entrada alone. Defining this
// after the table is required, since the constructor takes the array by name. A row added above
// needs no other edit in this file, because the array's size is deduced from its rows and the same
// argument passes them all.
const idioma_tabelas::Registro registro(tabela);

} // namespace
