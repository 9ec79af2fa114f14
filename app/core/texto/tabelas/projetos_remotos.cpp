// Remote projects over SSH: why a conversation's project did not connect.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

constexpr Entrada tabela[] = {
    {u"Há lugares com o mesmo nome. Abra Conexões e selecione o destino.",
     u"There are places with the same name. Open Connections and choose the destination.",
     u"Hay lugares con el mismo nombre. Abre Conexiones y elige el destino.",
     u"同じ名前の場所があります。「接続」を開いて接続先を選んでください。"},
    {u"Não encontrei esta pasta na sua conta; ressincronize e tente de novo.",
     u"I couldn't find this folder in your account; sync again and try once more.",
     u"No encontré esta carpeta en tu cuenta; vuelve a sincronizar e inténtalo de nuevo.",
     u"このフォルダーがアカウントに見つかりません。再同期してからもう一度お試しください。"},
    {u"Esta conversa está conectada a outro destino. Abra Conexões.",
     u"This conversation is connected to another destination. Open Connections.",
     u"Esta conversación está conectada a otro destino. Abre Conexiones.",
     u"この会話は別の接続先につながっています。「接続」を開いてください。"},
    {u"Já estou tentando conectar esta pasta agora; aguarde um instante.",
     u"I'm already trying to connect this folder; wait a moment.",
     u"Ya estoy intentando conectar esta carpeta; espera un momento.",
     u"このフォルダーにはすでに接続を試みています。少しお待ちください。"},
    {u"Já tentei conectar esta pasta e não deu; toque em reconectar para tentar de novo agora.",
     u"I already tried to connect this folder and it didn't work; tap reconnect to try again now.",
     u"Ya intenté conectar esta carpeta y no funcionó; toca reconectar para intentarlo de nuevo ahora.",
     u"このフォルダーへの接続はすでに失敗しています。今すぐ再試行するには「再接続」をタップしてください。"},
    {u"Já existe uma conexão em andamento para esta conversa.",
     u"A connection is already in progress for this conversation.",
     u"Ya hay una conexión en curso para esta conversación.", u"この会話ではすでに接続処理が進行中です。"},
    {u"A referência desta conexão é ambígua. O acesso pela nuvem foi bloqueado.",
     u"This connection's reference is ambiguous. Access through the cloud was blocked.",
     u"La referencia de esta conexión es ambigua. Se bloqueó el acceso por la nube.",
     u"この接続の参照があいまいです。クラウド経由のアクセスはブロックされました。"},
    {u"Este aparelho não tem a chave SSH e não está conectado à conta Lumora para buscá-la no cofre.",
     u"This device doesn't have the SSH key and isn't signed in to the Lumora account to fetch it from the "
     u"vault.",
     u"Este dispositivo no tiene la clave SSH y no está conectado a la cuenta de Lumora para buscarla en el "
     u"almacén.",
     u"このデバイスには SSH キーがなく、保管庫から取得するための Lumora アカウントにも接続していません。"},
    {u"Não consegui buscar a chave SSH no cofre da conta. Confira a conexão com o Lumora e tente novamente.",
     u"I couldn't fetch the SSH key from the account's vault. Check the connection to Lumora and try again.",
     u"No pude obtener la clave SSH del almacén de la cuenta. Revisa la conexión con Lumora e inténtalo de "
     u"nuevo.",
     u"アカウントの保管庫から SSH キーを取得できませんでした。Lumora への接続を確認して、もう一度お試しください。"},
    {u"Não encontrei uma chave SSH para este servidor neste aparelho nem no cofre da conta.",
     u"I couldn't find an SSH key for this server on this device or in the account's vault.",
     u"No encontré una clave SSH para este servidor en este dispositivo ni en el almacén de la cuenta.",
     u"このサーバーの SSH キーは、このデバイスにもアカウントの保管庫にも見つかりませんでした。"},
    {u"Chaves SSH", u"SSH keys", u"Claves SSH", u"SSH キー"},
    {u"Chave SSH vai para a nuvem sozinha", u"SSH key goes to the cloud automatically",
     u"La clave SSH va sola a la nube", u"SSH キーを自動でクラウドに保存"},
    {u"Ao conectar por SSH com um arquivo de chave, a chave sobe cifrada para o cofre da sua conta: é o que faz "
     u"os seus outros aparelhos conectarem no mesmo servidor sem pedir nada.",
     u"When you connect over SSH with a key file, the key is uploaded encrypted to your account's vault: that's "
     u"what lets your other devices connect to the same server without asking for anything.",
     u"Al conectarte por SSH con un archivo de clave, la clave se sube cifrada a la bóveda de tu cuenta: así tus "
     u"otros dispositivos se conectan al mismo servidor sin pedir nada.",
     u"キーファイルを使って SSH 接続すると、そのキーは暗号化されてアカウントの保管庫にアップロードされます。これにより、"
     u"ほかのデバイスも何も聞かずに同じサーバーに接続できます。"},
    {u"Não consegui salvar esta escolha. Tente de novo.", u"I couldn't save this choice. Try again.",
     u"No pude guardar esta elección. Inténtalo de nuevo.", u"この設定を保存できませんでした。もう一度お試しください。"},
    {u"Apagar do servidor as chaves que já subiram?", u"Delete the keys already uploaded from the server?",
     u"¿Borrar del servidor las claves que ya se subieron?", u"アップロード済みのキーをサーバーから削除しますか？"},
    {u"As chaves SSH que este aparelho guardou no cofre da sua conta saem de lá, e os seus outros aparelhos "
     u"deixam de conectar com elas. Os arquivos de chave deste aparelho continuam como estão.",
     u"The SSH keys this device stored in your account's vault are removed from it, and your other devices can "
     u"no longer connect with them. The key files on this device stay as they are.",
     u"Las claves SSH que este dispositivo guardó en la bóveda de tu cuenta se borran de allí, y tus otros "
     u"dispositivos dejan de conectarse con ellas. Los archivos de clave de este dispositivo quedan como están.",
     u"このデバイスがアカウントの保管庫に保存した SSH キーはそこから削除され、ほかのデバイスはそのキーで接続できなく"
     u"なります。このデバイスのキーファイルはそのまま残ります。"},
    {u"Manter no servidor", u"Keep on the server", u"Mantener en el servidor", u"サーバーに残す"},
    {u"Apagar do servidor", u"Delete from the server", u"Borrar del servidor", u"サーバーから削除"},
    {u"Apagando as chaves do servidor…", u"Deleting the keys from the server…", u"Borrando las claves del servidor…",
     u"サーバーからキーを削除しています…"},
    {u"Não havia chave guardada no servidor.", u"There was no key stored on the server.",
     u"No había ninguna clave guardada en el servidor.", u"サーバーに保存されたキーはありませんでした。"},
    {u"chave(s) apagada(s) do servidor.", u"key(s) deleted from the server.", u"clave(s) borrada(s) del servidor.",
     u"個のキーをサーバーから削除しました。"},
    {u"Não consegui apagar as chaves do servidor. Confira a conexão com o Lumora e tente novamente.",
     u"I couldn't delete the keys from the server. Check the connection to Lumora and try again.",
     u"No pude borrar las claves del servidor. Revisa la conexión con Lumora e inténtalo de nuevo.",
     u"サーバーからキーを削除できませんでした。Lumora への接続を確認して、もう一度お試しください。"},
    {u"chave(s) ficaram no servidor porque ele recusou apagá-las. Tente novamente.",
     u"key(s) stayed on the server because it refused to delete them. Try again.",
     u"clave(s) quedaron en el servidor porque se negó a borrarlas. Inténtalo de nuevo.",
     u"個のキーは、サーバーが削除を拒否したため残っています。もう一度お試しください。"},
    {u"Entre na sua conta para apagar as chaves guardadas no servidor.",
     u"Sign in to your account to delete the keys stored on the server.",
     u"Inicia sesión en tu cuenta para borrar las claves guardadas en el servidor.",
     u"サーバーに保存されたキーを削除するには、アカウントにログインしてください。"},
};

const idioma_tabelas::Registro registro(tabela);

} // namespace
