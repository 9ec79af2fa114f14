// Passing a provider to another device: the send and receive panels and the pairing
// envelope's errors.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

// Four-language rows, Portuguese, English, Spanish and Japanese, for two ways of passing a
// provider that must not be mixed up: the typed-code text says the encrypted key goes through a
// server, the QR text says it goes through none. These sentences promise behaviour, so a change in
// how transfer, expiry or deletion works has to be carried into all four columns, as do the
// figures of 30 seconds and 8 characters. "chegou neste aparelho." follows a name, and its
// Japanese form starts with が for that reason. {nome} and {url} keep their spelling in each
// language, while the quotation marks around the name vary.
constexpr Entrada tabela[] = {
    {u"Passar provedor para outro aparelho", u"Send a provider to another device",
     u"Pasar un proveedor a otro dispositivo", u"プロバイダーを別のデバイスに送る"},
    {u"Enviar", u"Send", u"Enviar", u"送信"},
    {u"Receber", u"Receive", u"Recibir", u"受信"},
    {u"Provedor a enviar", u"Provider to send", u"Proveedor que se enviará", u"送信するプロバイダー"},
    {u"Não há provedor configurado neste aparelho para enviar.",
     u"There is no provider set up on this device to send.",
     u"No hay ningún proveedor configurado en este dispositivo para enviar.",
     u"このデバイスには送信できるプロバイダーが設定されていません。"},
    {u"Este provedor não tem chave salva neste aparelho. Vai passar só a configuração — no celular será "
     u"preciso "
     u"colar a chave.",
     u"This provider has no key saved on this device. Only its settings will be sent — you'll need to paste "
     u"the key on the phone.",
     u"Este proveedor no tiene una clave guardada en este dispositivo. Solo se enviará la configuración; en "
     u"el "
     u"teléfono habrá que pegar la clave.",
     u"このプロバイダーのキーはこのデバイスに保存されていません。送られるのは設定だけなので、スマートフォンで"
     u"キーを貼り付けてください。"},
    {u"Código", u"Code", u"Código", u"コード"},
    {u"QR code", u"QR code", u"Código QR", u"QR コード"},
    {u"Digite este código no outro aparelho", u"Type this code on the other device",
     u"Escribe este código en el otro dispositivo", u"このコードをもう一方のデバイスに入力してください"},
    {u"A chave sobe cifrada com este código, e o código não sai daqui. O servidor guarda um bloco que ele "
     u"mesmo "
     u"não consegue abrir, e apaga assim que o outro aparelho recebe.",
     u"The key is uploaded encrypted with this code, and the code never leaves this device. The server keeps "
     u"a "
     u"package it cannot open itself, and deletes it as soon as the other device receives it.",
     u"La clave se sube cifrada con este código, y el código no sale de aquí. El servidor guarda un paquete "
     u"que "
     u"ni él mismo puede abrir y lo borra en cuanto el otro dispositivo lo recibe.",
     u"キーはこのコードで暗号化されてアップロードされ、コードはこのデバイスから出ません。サーバーは自分では開"
     u"け"
     u"ないデータを保管し、もう一方のデバイスが受け取るとすぐに削除します。"},
    {u"Aponte a câmera do outro aparelho para o desenho", u"Point the other device's camera at the code",
     u"Apunta la cámara del otro dispositivo al código",
     u"もう一方のデバイスのカメラをこのコードに向けてください"},
    {u"O QR não passa por servidor nenhum: a chave vai do desenho para a câmera. Ele vence sozinho — QR de "
     u"chave "
     u"que vale para sempre é senha colada no monitor.",
     u"The QR code goes through no server: the key goes straight from the screen to the camera. It expires "
     u"on its "
     u"own — a key QR that never expires is a password taped to the monitor.",
     u"El código QR no pasa por ningún servidor: la clave va de la pantalla a la cámara. Caduca solo: un QR "
     u"con "
     u"una clave que valga para siempre es una contraseña pegada al monitor.",
     u"QR コードはどのサーバーも経由せず、キーは画面からカメラへ直接渡ります。有効期限は自動で切れます。"
     u"期限のないキーの QR は、モニターに貼ったパスワードと同じです。"},
    {u"Este provedor não cabe num QR (a instrução de sistema é longa demais). Use o código digitado.",
     u"This provider doesn't fit in a QR code (its system instruction is too long). Use the typed code.",
     u"Este proveedor no cabe en un código QR (la instrucción de sistema es demasiado larga). Usa el código "
     u"escrito.",
     u"このプロバイダーは QR "
     u"コードに収まりません（システム指示が長すぎます）。入力用のコードを使ってください。"},
    {u"Troca em", u"Changes in", u"Cambia en", u"次の更新まで"},
    {u"Vale por mais", u"Valid for", u"Válido por", u"残り有効時間"},
    {u"Tentar de novo", u"Try again", u"Intentar de nuevo", u"もう一度試す"},
    {u"Não consegui ler a chave no cofre de senhas do sistema, e nada foi enviado. Desbloqueie o cofre e abra "
     u"esta tela de novo.",
     u"I couldn't read the key from the system's password vault, so nothing was sent. Unlock the vault and open "
     u"this screen again.",
     u"No pude leer la clave en el almacén de contraseñas del sistema, así que no se envió nada. Desbloquea el "
     u"almacén y vuelve a abrir esta pantalla.",
     u"システムのパスワード保管庫からキーを読み取れなかったため、何も送信していません。保管庫のロックを解除して、"
     u"この画面を開き直してください。"},
    {u"Não consegui falar com o servidor de pareamento.", u"I couldn't reach the pairing server.",
     u"No pude comunicarme con el servidor de emparejamiento.",
     u"ペアリングサーバーに接続できませんでした。"},
    {u"Receber provedor", u"Receive provider", u"Recibir proveedor", u"プロバイダーを受け取る"},
    {u"Código do outro aparelho", u"Code from the other device", u"Código del otro dispositivo",
     u"もう一方のデバイスのコード"},
    {u"O código vale 30 segundos e serve uma vez só. Se der errado, gere outro no computador em vez de "
     u"repetir o "
     u"mesmo.",
     u"The code is valid for 30 seconds and works only once. If it fails, make a new one on the computer "
     u"instead "
     u"of repeating the same one.",
     u"El código vale 30 segundos y sirve una sola vez. Si falla, genera otro en el ordenador en lugar de "
     u"repetir "
     u"el mismo.",
     u"コードの有効期限は 30 秒で、使えるのは 1 回だけです。うまくいかない場合は、同じコードを繰り返さずに"
     u"コンピューターで新しいコードを作成してください。"},
    {u"Código incorreto ou já vencido. Confira no computador.",
     u"Wrong or expired code. Check it on the computer.",
     u"Código incorrecto o ya caducado. Compruébalo en el ordenador.",
     u"コードが間違っているか、期限が切れています。コンピューターで確認してください。"},
    {u"Receber este provedor?", u"Receive this provider?", u"¿Recibir este proveedor?",
     u"このプロバイダーを受け取りますか？"},
    {u"“{nome}” usa o endereço {url}.", u"“{nome}” uses the address {url}.",
     u"«{nome}» usa la dirección {url}.", u"「{nome}」のアドレスは {url} です。"},
    {u"Ele vai substituir o provedor de mesmo nome neste aparelho.",
     u"It will replace the provider with the same name on this device.",
     u"Reemplazará al proveedor con el mismo nombre en este dispositivo.",
     u"このデバイスにある同じ名前のプロバイダーは置き換えられます。"},
    {u"chegou neste aparelho.", u"arrived on this device.", u"llegó a este dispositivo.",
     u"がこのデバイスに届きました。"},
    // The envelope and the rendezvous.
    {u"O código tem 8 letras e números.", u"The code has 8 letters and digits.",
     u"El código tiene 8 letras y números.", u"コードは英数字 8 文字です。"},
    {u"Não reconheci este pacote de pareamento.", u"I didn't recognize this pairing package.",
     u"No reconocí este paquete de emparejamiento.", u"このペアリングパッケージを認識できませんでした。"},
    {u"Este pacote veio de outra versão do app.", u"This package came from another version of the app.",
     u"Este paquete viene de otra versión de la app.",
     u"このパッケージは別のバージョンのアプリから送られました。"},
    {u"Este pareamento expirou. Gere outro no computador.",
     u"This pairing expired. Make a new one on the computer.",
     u"Este emparejamiento caducó. Genera otro en el ordenador.",
     u"このペアリングは期限切れです。コンピューターで新しく作成してください。"},
    {u"Código incorreto.", u"Wrong code.", u"Código incorrecto.", u"コードが正しくありません。"},
    {u"O servidor de pareamento não respondeu.", u"The pairing server didn't respond.",
     u"El servidor de emparejamiento no respondió.", u"ペアリングサーバーが応答しませんでした。"},
    // The paired web panel asking to see a project's files.
    {u"o painel Web pareado quer ver os arquivos deste projeto",
     u"the paired web panel wants to see this project's files",
     u"el panel web emparejado quiere ver los archivos de este proyecto",
     u"ペアリングした Web パネルがこのプロジェクトのファイルを見ようとしています"},
    {u"Listar e ler os arquivos do projeto", u"List and read the project's files",
     u"Listar y leer los archivos del proyecto", u"プロジェクトのファイルを一覧して読む"},
};

// Takes the complete array, so a row added above is included without a count to update here. Both
// objects have static storage duration and last until the program ends, so the rows don't
// disappear while other code runs. Several error rows differ only slightly and are separate texts:
// "Código incorreto." stands apart from "Código incorreto ou já vencido. Confira no computador.",
// and a server that didn't respond has a different row from one that couldn't be reached. Merging
// or rewording one changes the Portuguese text too, so code that uses that exact wording has to
// change with it.
const idioma_tabelas::Registro registro(tabela);

} // namespace
