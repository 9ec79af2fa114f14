// Translations of the account entry screens: sign-in and sign-up, social sign-in with its
// terms and proof of ownership, the legal pages, the first-run page, the recovery address
// and the account deletion dialog.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

constexpr Entrada tabela[] = {
    // Legal pages and the consent row
    {u"Abrir no navegador", u"Open in browser", u"Abrir en el navegador", u"ブラウザで開く"},
    {u"Este documento abre no navegador.", u"This document opens in your browser.",
     u"Este documento se abre en el navegador.", u"この文書はブラウザで開きます。"},
    {u"Li e aceito os", u"I have read and accept the", u"He leído y acepto los",
     u"次の内容を読み、同意します:"},
    {u"Termos de Uso", u"Terms of Use", u"Términos de Uso", u"利用規約"},
    {u"e a", u"and the", u"y la", u"および"},
    {u"Política de Privacidade", u"Privacy Policy", u"Política de Privacidad", u"プライバシーポリシー"},

    {u"Quem somos", u"About us", u"Quiénes somos", u"私たちについて"},
    {u"Funcionalidades", u"Features", u"Funcionalidades", u"機能"},

    // Social sign-in
    {u"Criar sua conta do Lumora", u"Create your Lumora account", u"Crea tu cuenta de Lumora",
     u"Lumora アカウントを作成"},
    {u"Ainda não existe conta para este login. Quer criar uma agora?",
     u"There is no account for this login yet. Do you want to create one now?",
     u"Todavía no existe una cuenta para este inicio de sesión. ¿Quieres crear una ahora?",
     u"このログインのアカウントはまだありません。今すぐ作成しますか?"},
    {u"Ainda não existe conta para", u"There is no account yet for", u"Todavía no existe una cuenta para",
     u"まだアカウントがありません:"},
    {u"Quer criar uma agora?", u"Do you want to create one now?", u"¿Quieres crear una ahora?",
     u"今すぐ作成しますか?"},
    {u"Criar conta", u"Create account", u"Crear cuenta", u"アカウントを作成"},
    {u"Cadastrar com a Apple", u"Sign up with Apple", u"Registrarse con Apple", u"Apple で登録"},
    {u"Continuar com a Apple", u"Continue with Apple", u"Continuar con Apple", u"Apple で続ける"},
    {u"Continuar com Google", u"Continue with Google", u"Continuar con Google", u"Google で続ける"},
    {u"Continuar com Facebook", u"Continue with Facebook", u"Continuar con Facebook", u"Facebook で続ける"},
    {u"Esta conta já existe", u"This account already exists", u"Esta cuenta ya existe",
     u"このアカウントはすでに存在します"},
    {u"Já existe uma conta do Lumora com o e-mail", u"There is already a Lumora account with the e-mail",
     u"Ya existe una cuenta de Lumora con el correo",
     u"次のメールアドレスの Lumora アカウントがすでにあります:"},
    {u"Para entrar com", u"To sign in with", u"Para entrar con", u"次のサービスでログインするには:"},
    {u"nela, confirme que a conta é sua. Nada é juntado sem essa confirmação.",
     u"to it, confirm that the account is yours. Nothing is linked without this confirmation.",
     u"en ella, confirma que la cuenta es tuya. No se vincula nada sin esta confirmación.",
     u"、このアカウントがあなたのものであることを確認してください。確認なしに連携されることはありません。"},
    {u"Senha atual da conta", u"Current account password", u"Contraseña actual de la cuenta",
     u"アカウントの現在のパスワード"},
    {u"Mandamos um código de 6 dígitos para", u"We sent a 6-digit code to",
     u"Enviamos un código de 6 dígitos a", u"6 桁のコードを送信しました:"},
    {u"Código do e-mail", u"Code from the e-mail", u"Código del correo", u"メールに届いたコード"},
    {u"Confirmar e vincular", u"Confirm and link", u"Confirmar y vincular", u"確認して連携"},
    {u"Prefiro receber um código no e-mail", u"I'd rather get a code by e-mail",
     u"Prefiero recibir un código por correo", u"メールでコードを受け取る"},
    {u"Mandar código para o e-mail", u"Send a code to the e-mail", u"Enviar código al correo",
     u"メールにコードを送信"},
    {u"Sign in with Apple só existe no iPhone e no iPad.",
     u"Sign in with Apple is only available on iPhone and iPad.",
     u"Sign in with Apple solo existe en iPhone y iPad.",
     u"Sign in with Apple は iPhone と iPad でのみ使えます。"},
    {u"A autorização expirou. Tente novamente.", u"The authorization expired. Please try again.",
     u"La autorización expiró. Inténtalo de nuevo.", u"認証の有効期限が切れました。もう一度お試しください。"},
    {u"Não consegui abrir o navegador.", u"I couldn't open the browser.", u"No pude abrir el navegador.",
     u"ブラウザを開けませんでした。"},
    {u"Não foi possível entrar.", u"Sign-in failed.", u"No fue posible entrar.",
     u"ログインできませんでした。"},
    {u"O servidor demorou demais para responder. Tente novamente.",
     u"The server took too long to respond. Please try again.",
     u"El servidor tardó demasiado en responder. Inténtalo de nuevo.",
     u"サーバーの応答に時間がかかりすぎました。もう一度お試しください。"},

    // The account page
    {u"Esqueci minha senha", u"I forgot my password", u"Olvidé mi contraseña", u"パスワードを忘れた"},
    {u"Diga o e-mail da conta — ou o seu e-mail de recuperação, se você cadastrou um. Mandamos um link para "
     u"criar "
     u"uma senha nova.",
     u"Enter the account's e-mail — or your recovery e-mail, if you added one. We'll send a link to create a "
     u"new "
     u"password.",
     u"Escribe el correo de la cuenta, o tu correo de recuperación si registraste uno. Te enviaremos un "
     u"enlace "
     u"para crear una contraseña nueva.",
     u"アカウントのメールアドレス(登録済みなら復旧用メールアドレス)"
     u"を入力してください。新しいパスワードを作成するリンクを"
     u"送ります。"},
    {u"E-mail", u"E-mail", u"Correo electrónico", u"メールアドレス"},
    {u"Mandar link", u"Send link", u"Enviar enlace", u"リンクを送信"},
    {u"E-mail ou senha não conferem. A senha diferencia letras maiúsculas e minúsculas.",
     u"E-mail or password doesn't match. The password is case-sensitive.",
     u"El correo o la contraseña no coinciden. La contraseña distingue mayúsculas y minúsculas.",
     u"メールアドレスまたはパスワードが一致しません。パスワードは大文字と小文字を区別します。"},
    {u"Muitas tentativas seguidas. Espere alguns minutos e tente de novo.",
     u"Too many attempts in a row. Wait a few minutes and try again.",
     u"Demasiados intentos seguidos. Espera unos minutos e inténtalo de nuevo.",
     u"試行回数が多すぎます。数分待ってからもう一度お試しください。"},
    {u"O servidor de contas não respondeu agora. Tente de novo em instantes.",
     u"The account server didn't respond just now. Try again in a moment.",
     u"El servidor de cuentas no respondió ahora. Inténtalo de nuevo en un momento.",
     u"アカウントサーバーが応答しませんでした。少し待ってからもう一度お試しください。"},
    {u"Não consegui falar com o servidor. Confira a internet e tente de novo.",
     u"I couldn't reach the server. Check your internet connection and try again.",
     u"No pude comunicarme con el servidor. Revisa tu conexión a internet e inténtalo de nuevo.",
     u"サーバーに接続できませんでした。インターネット接続を確認して、もう一度お試しください。"},
    {u"Seu nome", u"Your name", u"Tu nombre", u"お名前"},
    {u"Senha", u"Password", u"Contraseña", u"パスワード"},
    {u"Pelo menos 8 caracteres.", u"At least 8 characters.", u"Al menos 8 caracteres.", u"8 文字以上。"},
    {u"ou", u"or", u"o", u"または"},
    {u"Sua senha vai direto para o servidor da conta e não fica guardada aqui. O que fica é a chave de "
     u"acesso, "
     u"guardada no cofre criptografado do sistema.",
     u"Your password goes straight to the account server and is not stored here. What stays is the access "
     u"key, "
     u"kept in the system's encrypted vault.",
     u"Tu contraseña va directo al servidor de la cuenta y no se guarda aquí. Lo que queda es la clave de "
     u"acceso, "
     u"guardada en el almacén cifrado del sistema.",
     u"パスワードはアカウントサーバーに直接送られ、ここには保存されません。保存されるのはアクセスキーだけで、"
     u"システムの暗号化された保管庫に保管されます。"},
    {u"Crie sua conta Lumora. Depois é só conversar: a chave de acesso fica guardada no aparelho "
     u"automaticamente.",
     u"Create your Lumora account. Then just chat: the access key is stored on this device automatically.",
     u"Crea tu cuenta Lumora. Después solo tienes que conversar: la clave de acceso se guarda en el equipo "
     u"automáticamente.",
     u"Lumora "
     u"アカウントを作成しましょう。あとは話しかけるだけ。アクセスキーはこの端末に自動で保存されます。"},
    {u"Entre com o e-mail e a senha da sua conta Lumora.",
     u"Sign in with the e-mail and password of your Lumora "
     u"account.",
     u"Entra con el correo y la contraseña de tu cuenta Lumora.",
     u"Lumora アカウントのメールアドレスとパスワードでログインしてください。"},
    {u"Mostrar senha", u"Show password", u"Mostrar contraseña", u"パスワードを表示"},
    {u"Esconder senha", u"Hide password", u"Ocultar contraseña", u"パスワードを隠す"},
    {u"Já tenho conta, quero entrar", u"I already have an account, sign in",
     u"Ya tengo cuenta, quiero entrar", u"アカウントを持っているのでログインする"},
    {u"Não tenho conta, quero criar", u"I don't have an account, create one",
     u"No tengo cuenta, quiero crear una", u"アカウントがないので作成する"},
    {u"Confira seu e-mail", u"Check your e-mail", u"Revisa tu correo", u"メールを確認してください"},
    {u"Se existir uma conta com esse endereço, o link para criar uma senha nova já está a caminho. Ele vale "
     u"por 2 "
     u"horas.",
     u"If there is an account with this address, the link to create a new password is on its way. It is "
     u"valid for "
     u"2 hours.",
     u"Si existe una cuenta con esa dirección, el enlace para crear una contraseña nueva ya va en camino. Es "
     u"válido "
     u"por 2 horas.",
     u"このアドレスのアカウントがあれば、新しいパスワードを作成するリンクをお送りしました。リンクの有効期限は"
     u" 2 時間です。"},
    {u"Entendi", u"Got it", u"Entendido", u"わかりました"},
    {u"Informe um e-mail válido.", u"Enter a valid e-mail.", u"Escribe un correo válido.",
     u"有効なメールアドレスを入力してください。"},
    {u"A senha precisa de pelo menos 8 caracteres.", u"The password needs at least 8 characters.",
     u"La contraseña necesita al menos 8 caracteres.", u"パスワードは 8 文字以上必要です。"},
    {u"Para criar a conta, aceite os Termos de Uso e a Política de Privacidade.",
     u"To create the account, accept the Terms of Use and the Privacy Policy.",
     u"Para crear la cuenta, acepta los Términos de Uso y la Política de Privacidad.",
     u"アカウントを作成するには、利用規約とプライバシーポリシーに同意してください。"},

    // Account deletion
    {u"Excluir minha conta?", u"Delete my account?", u"¿Eliminar mi cuenta?", u"アカウントを削除しますか?"},
    {u"Apaga para sempre a sua conta, as conversas guardadas no servidor, os arquivos que você enviou e o "
     u"saldo que "
     u"ainda houver. Não dá para desfazer nem para recuperar depois.",
     u"Permanently erases your account, the chats kept on the server, the files you sent and any remaining "
     u"balance. This can't be undone or recovered later.",
     u"Borra para siempre tu cuenta, las conversaciones guardadas en el servidor, los archivos que enviaste "
     u"y el "
     u"saldo que quede. No se puede deshacer ni recuperar después.",
     u"アカウント、サーバーに保存された会話、送信したファイル、残っている残高が完全に削除されます。元に戻すこ"
     u"とも、"
     u"後から復旧することもできません。"},
    {u"Sua senha atual", u"Your current password", u"Tu contraseña actual", u"現在のパスワード"},
    {u"Deixe em branco se você entra pelo Google, pelo Facebook ou pela Apple.",
     u"Leave blank if you sign in with Google, Facebook or Apple.",
     u"Déjalo en blanco si entras con Google, Facebook o Apple.",
     u"Google、Facebook、Apple でログインしている場合は空欄のままにしてください。"},
    {u"Entendi que não dá para desfazer.", u"I understand this can't be undone.",
     u"Entiendo que no se puede deshacer.", u"元に戻せないことを理解しました。"},
    {u"Ficar", u"Stay", u"Quedarme", u"やめる"},
    {u"Excluir minha conta", u"Delete my account", u"Eliminar mi cuenta", u"アカウントを削除"},

    // Recovery address
    {u"E-mail de recuperação", u"Recovery e-mail", u"Correo de recuperación", u"復旧用メールアドレス"},
    {u"Um segundo endereço, só para o dia em que você perder o acesso ao primeiro. É por ele que dá para "
     u"voltar "
     u"para a sua conta.",
     u"A second address, just for the day you lose access to the first one. It's how you can get back into "
     u"your "
     u"account.",
     u"Una segunda dirección, solo para el día en que pierdas el acceso a la primera. Con ella puedes volver "
     u"a tu "
     u"cuenta.",
     u"最初のアドレスにアクセスできなくなったときのための 2 "
     u"つ目のアドレスです。これを使ってアカウントに戻れます。"},
    {u"confirmado", u"confirmed", u"confirmado", u"確認済み"},
    {u"Trocar", u"Change", u"Cambiar", u"変更"},
    {u"Código que chegou por e-mail", u"Code you received by e-mail", u"Código que llegó por correo",
     u"メールで届いたコード"},
    {u"Confirmar", u"Confirm", u"Confirmar", u"確認"},
    {u"Mandar outro código", u"Send another code", u"Enviar otro código", u"別のコードを送信"},
    {u"Mandar código", u"Send code", u"Enviar código", u"コードを送信"},
    {u"Mandamos um código de 6 dígitos para esse endereço.", u"We sent a 6-digit code to that address.",
     u"Enviamos un código de 6 dígitos a esa dirección.", u"このアドレスに 6 桁のコードを送信しました。"},
    {u"Tirar o e-mail de recuperação?", u"Remove the recovery e-mail?", u"¿Quitar el correo de recuperación?",
     u"復旧用メールアドレスを削除しますか?"},
    {u"Sem ele, perder a senha do e-mail principal significa perder a conta — e com ela o histórico das suas "
     u"conversas.",
     u"Without it, losing the password of your main e-mail means losing the account — and with it your chat "
     u"history.",
     u"Sin él, perder la contraseña del correo principal significa perder la cuenta, y con ella el historial "
     u"de tus "
     u"conversaciones.",
     u"これがないと、メインのメールのパスワードを失ったときにアカウントも失い、会話の履歴も失われます。"},
    {u"Não consegui agora. Tente de novo.", u"That didn't work just now. Try again.",
     u"No lo logré ahora. Inténtalo de nuevo.", u"今はできませんでした。もう一度お試しください。"},

    // The first-run page
    {u"Chat Lumora IA", u"Chat Lumora IA", u"Chat Lumora IA", u"Chat Lumora IA"},
    {u"Converse, mande uma foto, peça para procurar na internet. Sem cadastro para começar.",
     u"Chat, send a photo, ask it to search the web. No sign-up needed to start.",
     u"Conversa, manda una foto, pide que busque en internet. Sin registro para empezar.",
     u"会話したり、写真を送ったり、ウェブ検索を頼んだり。登録なしで始められます。"},
    {u"Começa funcionando", u"Works from the start", u"Funciona desde el inicio", u"すぐに使えます"},
    {u"O provedor da casa já vem pronto. É só falar.",
     u"The built-in provider comes ready. Just start talking.",
     u"El proveedor de la casa ya viene listo. Solo tienes que hablar.",
     u"標準のプロバイダーが最初から使えます。話しかけるだけです。"},
    {u"Sem conta, tudo fica no aparelho", u"Without an account, everything stays on this device",
     u"Sin cuenta, todo se queda en el equipo", u"アカウントなしなら、すべてこの端末に残ります"},
    {u"As conversas não saem daqui. Nada é enviado para lugar nenhum além do modelo.",
     u"Your chats don't leave this device. Nothing is sent anywhere except to the model.",
     u"Las conversaciones no salen de aquí. No se envía nada a ningún sitio salvo al modelo.",
     u"会話はこの端末から出ません。モデル以外にはどこにも送信されません。"},
    {u"Com conta, acompanha você", u"With an account, it goes with you", u"Con cuenta, te acompaña",
     u"アカウントがあれば、どこでも一緒"},
    {u"O histórico sincroniza e você continua a conversa em outro aparelho ou no site.",
     u"Your history syncs, and you can continue the chat on another device or on the website.",
     u"El historial se sincroniza y continúas la conversación en otro equipo o en el sitio web.",
     u"履歴が同期され、別の端末やウェブサイトで会話を続けられます。"},
    {u"Não mostrar esta tela de novo", u"Don't show this screen again", u"No volver a mostrar esta pantalla",
     u"この画面を今後表示しない"},
    {u"Tenho a chave de outro provedor", u"I have a key from another provider",
     u"Tengo la clave de otro proveedor", u"別のプロバイダーのキーを持っている"},
    {u"Usar a chave de outro provedor", u"Use a key from another provider", u"Usar la clave de otro proveedor",
     u"別のプロバイダーのキーを使う"},
    {u"Começar a conversar", u"Start chatting", u"Empezar a conversar", u"会話を始める"},
    {u"A preparação demorou demais. Confira a internet e, no Linux, se o chaveiro do sistema está "
     u"disponível. Depois "
     u"tente novamente.",
     u"Getting ready took too long. Check your internet connection and, on Linux, whether the system keyring "
     u"is "
     u"available. Then try again.",
     u"La preparación tardó demasiado. Revisa tu conexión a internet y, en Linux, si el llavero del sistema "
     u"está "
     u"disponible. Después inténtalo de nuevo.",
     u"準備に時間がかかりすぎました。インターネット接続と、Linux "
     u"ではシステムのキーリングが使えるかを確認してから、"
     u"もう一度お試しください。"},
    {u"Não consegui preparar o app agora. Confira sua internet e tente de novo.",
     u"I couldn't get the app ready just now. Check your internet connection and try again.",
     u"No pude preparar la app ahora. Revisa tu conexión a internet e inténtalo de nuevo.",
     u"今はアプリを準備できませんでした。インターネット接続を確認して、もう一度お試しください。"},
};

const idioma_tabelas::Registro registro(tabela);

} // namespace
