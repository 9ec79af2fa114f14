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
};

const idioma_tabelas::Registro registro(tabela);

} // namespace
