// Translation rows of the skills page's connections: the provider rows and sheets, the connect
// and disconnect flows with their notices, and the WhatsApp, database and mailbox dialogs.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// Each row holds one phrase in four fixed columns: Portuguese, English, Spanish, Japanese. Long
// texts are several adjacent literals that the language joins with nothing in between, so the
// space at the end of a piece matters: u"Lumo" followed by u"ra " gives "Lumora ", split mid-word
// and still right. A comma separates columns, so one lost or added between pieces shifts the
// languages after it. Near-identical phrases have rows of their own, as "Não conectou" and "Não
// conectou; tente novamente" do. The lowercase "recursos" has a Japanese form that needs a number
// before it, as in "3 件の機能".
constexpr Entrada tabela[] = {
    // Rows and sheets
    {u"recursos", u"features", u"recursos", u"件の機能"},
    {u"Conectar", u"Connect", u"Conectar", u"接続"},
    {u"Conectar conta Google", u"Connect Google account", u"Conectar cuenta de Google",
     u"Google アカウントを接続"},
    {u"Abrindo o Google...", u"Opening Google...", u"Abriendo Google...", u"Google を開いています..."},
    {u"Conectar GitHub", u"Connect GitHub", u"Conectar GitHub", u"GitHub を接続"},
    {u"Abrindo o GitHub...", u"Opening GitHub...", u"Abriendo GitHub...", u"GitHub を開いています..."},
    {u"Conectar e-mail privado", u"Connect private e-mail", u"Conectar correo privado",
     u"プライベートメールを接続"},
    {u"Conectar banco externo", u"Connect external database", u"Conectar base de datos externa",
     u"外部データベースを接続"},
    {u"Conectar WhatsApp Business", u"Connect WhatsApp Business", u"Conectar WhatsApp Business",
     u"WhatsApp Business を接続"},
    {u"Desconectar conta Google", u"Disconnect Google account", u"Desconectar cuenta de Google",
     u"Google アカウントの接続を解除"},
    {u"Desconectar GitHub", u"Disconnect GitHub", u"Desconectar GitHub", u"GitHub の接続を解除"},
    {u"Desconectar e-mail privado", u"Disconnect private e-mail", u"Desconectar correo privado",
     u"プライベートメールの接続を解除"},
    {u"Desconectar banco de dados", u"Disconnect database", u"Desconectar base de datos",
     u"データベースの接続を解除"},
    {u"Desconectar WhatsApp Business", u"Disconnect WhatsApp Business", u"Desconectar WhatsApp Business",
     u"WhatsApp Business の接続を解除"},
    {u"Desconectar uma Página ou Instagram", u"Disconnect a Page or Instagram",
     u"Desconectar una Página o Instagram", u"ページまたは Instagram の接続を解除"},
    {u"Nenhuma conta conectada", u"No account connected", u"Ninguna cuenta conectada",
     u"接続されたアカウントはありません"},
    {u"Recursos desta conexão", u"Features of this connection", u"Recursos de esta conexión",
     u"この接続の機能"},
    {u"Conectar outro número", u"Connect another number", u"Conectar otro número", u"別の番号を接続"},
    {u"Conectar outra Página", u"Connect another Page", u"Conectar otra Página", u"別のページを接続"},
    // Flows and notices
    {u"Aguardando confirmação", u"Waiting for confirmation", u"Esperando confirmación",
     u"確認を待っています"},
    {u"Conectado com sucesso", u"Connected", u"Conectado con éxito", u"接続しました"},
    {u"Conectando", u"Connecting", u"Conectando", u"接続しています"},
    {u"Conexão caiu; não consegui conferir", u"The connection dropped; I couldn't check",
     u"La conexión se cayó; no pude comprobar", u"接続が切れたため確認できませんでした"},
    {u"Não conectou", u"It didn't connect", u"No se conectó", u"接続できませんでした"},
    {u"Não conectou; tente novamente", u"It didn't connect; try again", u"No se conectó; inténtalo de nuevo",
     u"接続できませんでした。もう一度お試しください"},
    {u"Não consegui", u"I couldn't", u"No pude", u"できませんでした"},
    {u"Não consegui abrir a autorização agora.", u"I couldn't open the authorisation right now.",
     u"No pude abrir la autorización ahora.", u"今は認証ページを開けませんでした。"},
    {u"Ainda não dá para conectar este aqui.", u"This one can't be connected here yet.",
     u"Todavía no se puede conectar este aquí.", u"これはまだここでは接続できません。"},
    {u"Entre na sua conta para conectar o Google.", u"Sign in to your account to connect Google.",
     u"Inicia sesión en tu cuenta para conectar Google.",
     u"Google を接続するにはアカウントにログインしてください。"},
    {u"Entre na sua conta para conectar o GitHub.", u"Sign in to your account to connect GitHub.",
     u"Inicia sesión en tu cuenta para conectar GitHub.",
     u"GitHub を接続するにはアカウントにログインしてください。"},
    {u"Entre na sua conta para conectar o WhatsApp.", u"Sign in to your account to connect WhatsApp.",
     u"Inicia sesión en tu cuenta para conectar WhatsApp.",
     u"WhatsApp を接続するにはアカウントにログインしてください。"},
    {u"Entre na sua conta para conectar o banco.", u"Sign in to your account to connect the database.",
     u"Inicia sesión en tu cuenta para conectar la base de datos.",
     u"データベースを接続するにはアカウントにログインしてください。"},
    {u"Entre na sua conta para conectar o e-mail.", u"Sign in to your account to connect the e-mail.",
     u"Inicia sesión en tu cuenta para conectar el correo.",
     u"メールを接続するにはアカウントにログインしてください。"},
    {u"Entre na sua conta para desconectar.", u"Sign in to your account to disconnect.",
     u"Inicia sesión en tu cuenta para desconectar.",
     u"接続を解除するにはアカウントにログインしてください。"},
    {u"Conectando o WhatsApp Business do celular", u"Connecting the phone's WhatsApp Business",
     u"Conectando el WhatsApp Business del móvil", u"スマートフォンの WhatsApp Business を接続しています"},
    {u"WhatsApp Business do celular conectado", u"Phone's WhatsApp Business connected",
     u"WhatsApp Business del móvil conectado", u"スマートフォンの WhatsApp Business を接続しました"},
    {u"A conexão concluída não é do WhatsApp Business do celular",
     u"The connection made is not the phone's WhatsApp Business",
     u"La conexión completada no es del WhatsApp Business del móvil",
     u"完了した接続はスマートフォンの WhatsApp Business ではありません"},
    {u"Testando conexão segura", u"Testing a secure connection", u"Probando una conexión segura",
     u"安全な接続をテストしています"},
    // Disconnecting
    {u"Qual número desconectar?", u"Which number to disconnect?", u"¿Qué número desconectar?",
     u"どの番号の接続を解除しますか?"},
    {u"Todos os números", u"All numbers", u"Todos los números", u"すべての番号"},
    {u"Qual desconectar?", u"Which one to disconnect?", u"¿Cuál desconectar?", u"どれの接続を解除しますか?"},
    {u"A IA perde o acesso à sua Agenda, Tarefas, Contatos, Gmail e Drive. A sua conta do Lumora e as suas "
     u"conversas não mudam, e você pode conectar de novo a qualquer hora — é assim que se renova o acesso "
     u"quando o "
     u"Google o revoga.",
     u"The AI loses access to your Calendar, Tasks, Contacts, Gmail and Drive. Your Lumora account and your "
     u"conversations don't change, and you can connect again at any time — that is how access is renewed "
     u"when "
     u"Google revokes it.",
     u"La IA pierde el acceso a tu Calendario, Tareas, Contactos, Gmail y Drive. Tu cuenta de Lumora y tus "
     u"conversaciones no cambian, y puedes conectar de nuevo en cualquier momento: así se renueva el acceso "
     u"cuando "
     u"Google lo revoca.",
     u"AI はカレンダー、ToDo、連絡先、Gmail、ドライブにアクセスできなくなります。Lumora "
     u"のアカウントと会話は変わらず、"
     u"いつでも再接続できます。Google がアクセスを取り消したときはこの方法で更新します。"},
    {u"O Lumora perde o acesso aos repositórios e a instalação do GitHub App é removida das contas "
     u"conectadas. "
     u"Código, issues e pull requests existentes não são apagados.",
     u"Lumora loses access to the repositories and the GitHub App installation is removed from the connected "
     u"accounts. Existing code, issues and pull requests are not deleted.",
     u"Lumora pierde el acceso a los repositorios y la instalación de la GitHub App se elimina de las "
     u"cuentas "
     u"conectadas. El código, los issues y los pull requests existentes no se borran.",
     u"Lumora はリポジトリにアクセスできなくなり、接続されたアカウントから GitHub App "
     u"のインストールが削除されます。"
     u"既存のコード、issue、pull request は削除されません。"},
    {u"A IA perde o acesso à caixa IMAP e ao envio SMTP. Nenhum e-mail é apagado do servidor e você pode "
     u"conectar "
     u"novamente.",
     u"The AI loses access to the IMAP mailbox and to SMTP sending. No e-mail is deleted from the server and "
     u"you can "
     u"connect again.",
     u"La IA pierde el acceso al buzón IMAP y al envío SMTP. No se borra ningún correo del servidor y puedes "
     u"conectar de nuevo.",
     u"AI は IMAP の受信箱と SMTP "
     u"の送信にアクセスできなくなります。サーバーのメールは削除されず、再接続できます。"},
    {u"A IA perde o acesso de leitura ao banco. Nenhuma tabela ou dado é alterado, e você pode conectar "
     u"novamente "
     u"quando quiser.",
     u"The AI loses read access to the database. No table or data is changed, and you can connect again "
     u"whenever "
     u"you like.",
     u"La IA pierde el acceso de lectura a la base de datos. No se cambia ninguna tabla ni dato, y puedes "
     u"conectar "
     u"de nuevo cuando quieras.",
     u"AI はデータベースを読めなくなります。テーブルやデータは変更されず、いつでも再接続できます。"},
    {u"As conversas deste número saem da caixa Mensagens deste e dos outros aparelhos, e a equipe perde o "
     u"acesso. "
     u"A sua conta do Lumora não muda, e dá para conectar de novo.",
     u"This number's conversations leave the Messages inbox on this and your other devices, and the team "
     u"loses "
     u"access. Your Lumora account doesn't change, and you can connect again.",
     u"Las conversaciones de este número salen de la bandeja Mensajes de este y de los demás dispositivos, y "
     u"el "
     u"equipo pierde el acceso. Tu cuenta de Lumora no cambia y puedes conectar de nuevo.",
     u"この番号の会話はこの端末とほかの端末のメッセージ受信箱から消え、チームもアクセスできなくなります。Lumo"
     u"ra "
     u"のアカウントは変わらず、再接続できます。"},
    {u"As conversas desta conta saem da caixa Mensagens deste e dos outros aparelhos, e a equipe perde o "
     u"acesso. A "
     u"Página continua no Facebook, e dá para conectar de novo.",
     u"This account's conversations leave the Messages inbox on this and your other devices, and the team "
     u"loses "
     u"access. The Page stays on Facebook, and you can connect again.",
     u"Las conversaciones de esta cuenta salen de la bandeja Mensajes de este y de los demás dispositivos, y "
     u"el "
     u"equipo pierde el acceso. La Página sigue en Facebook y puedes conectar de nuevo.",
     u"このアカウントの会話はこの端末とほかの端末のメッセージ受信箱から消え、チームもアクセスできなくなります"
     u"。"
     u"ページは Facebook に残り、再接続できます。"},
    // WhatsApp Business
    {u"Como você usa o WhatsApp Business?", u"How do you use WhatsApp Business?",
     u"¿Cómo usas WhatsApp Business?", u"WhatsApp Business をどのように使っていますか?"},
    {u"Uso no aplicativo do celular", u"I use it in the phone app", u"Lo uso en la app del móvil",
     u"スマートフォンのアプリで使っています"},
    {u"Mantenha o mesmo número funcionando no WhatsApp Business e conecte o Lumora pela Coexistência oficial "
     u"da "
     u"Meta.",
     u"Keep the same number working in WhatsApp Business and connect Lumora through Meta's official "
     u"Coexistence.",
     u"Mantén el mismo número funcionando en WhatsApp Business y conecta Lumora por la Coexistencia oficial "
     u"de Meta.",
     u"同じ番号を WhatsApp Business で使い続けたまま、Meta 公式の共存機能で Lumora を接続します。"},
    {u"Já tenho a API da Meta", u"I already have Meta's API", u"Ya tengo la API de Meta",
     u"Meta の API を持っています"},
    {u"Informe número, Phone Number ID e token permanente da sua própria conta do WhatsApp Business.",
     u"Enter the number, Phone Number ID and permanent token of your own WhatsApp Business account.",
     u"Indica el número, el Phone Number ID y el token permanente de tu propia cuenta de WhatsApp Business.",
     u"ご自身の WhatsApp Business アカウントの番号、Phone Number ID、永続トークンを入力してください。"},
    {u"Estes dados são da SUA conta da Meta. Pegue-os no painel do WhatsApp Business, em Configurações da "
     u"API.",
     u"These details are from YOUR Meta account. Get them in the WhatsApp Business dashboard, under API "
     u"Settings.",
     u"Estos datos son de TU cuenta de Meta. Tómalos en el panel de WhatsApp Business, en Ajustes de "
     u"la API.",
     u"これはあなた自身の Meta アカウントの情報です。WhatsApp Business の管理画面の API "
     u"設定で確認できます。"},
    {u"Seu número", u"Your number", u"Tu número", u"あなたの番号"},
    {u"Token permanente", u"Permanent token", u"Token permanente", u"永続トークン"},
    // Database
    {u"O Lumora poderá listar tabelas, entender o esquema e analisar dados. Apenas consultas de leitura são "
     u"aceitas "
     u"e a credencial fica cifrada. Use de preferência um usuário do banco que também seja somente leitura.",
     u"Lumora will be able to list tables, understand the schema and analyse data. Only read queries are "
     u"accepted "
     u"and the credential is kept encrypted. Preferably use a database user that is read-only too.",
     u"Lumora podrá listar tablas, entender el esquema y analizar datos. Solo se aceptan consultas de "
     u"lectura y la "
     u"credencial queda cifrada. Usa preferiblemente un usuario de la base que también sea de solo lectura.",
     u"Lumora "
     u"はテーブルの一覧、スキーマの把握、データの分析ができます。読み取りクエリのみ受け付け、認証情報は暗号化"
     u"されます。できれば読み取り専用のデータベースユーザーを使ってください。"},
    {u"SQLite, localhost, VPN ou intranet: use um MCP no computador ou remote que realmente alcança o banco. "
     u"A "
     u"credencial e o arquivo permanecem nesse ambiente.",
     u"SQLite, localhost, VPN or intranet: use an MCP server on the computer or remote that really reaches "
     u"the "
     u"database. The credential and the file stay in that environment.",
     u"SQLite, localhost, VPN o intranet: usa un MCP en el ordenador o remoto que realmente alcance la base. "
     u"La "
     u"credencial y el archivo permanecen en ese entorno.",
     u"SQLite、localhost、VPN、イントラネットの場合は、データベースに実際に届くコンピューターまたはリモートの"
     u" MCP "
     u"を使ってください。認証情報とファイルはその環境に残ります。"},
    {u"Abrir MCP", u"Open MCP", u"Abrir MCP", u"MCP を開く"},
    {u"Tipo de banco", u"Database type", u"Tipo de base de datos", u"データベースの種類"},
    {u"Nome para reconhecer", u"Name to recognise it", u"Nombre para reconocerla", u"識別用の名前"},
    {u"Ex.: Loja principal", u"E.g. Main store", u"Ej.: Tienda principal", u"例: メインストア"},
    {u"Servidor público", u"Public server", u"Servidor público", u"公開サーバー"},
    {u"Banco de dados", u"Database", u"Base de datos", u"データベース"},
    {u"Exigir conexão SSL/TLS", u"Require an SSL/TLS connection", u"Exigir conexión SSL/TLS",
     u"SSL/TLS 接続を必須にする"},
    {u"Recomendado para todo banco acessível pela internet.",
     u"Recommended for every database reachable over the "
     u"internet.",
     u"Recomendado para toda base accesible por internet.",
     u"インターネットから届くすべてのデータベースに推奨します。"},
    {u"Sem SSL/TLS, a senha e os dados passam abertos pela internet.",
     u"Without SSL/TLS, the password and the data cross the internet in the clear.",
     u"Sin SSL/TLS, la contraseña y los datos viajan sin cifrar por internet.",
     u"SSL/TLS なしでは、パスワードとデータが暗号化されずにインターネットを通ります。"},
    {u"Testar e conectar", u"Test and connect", u"Probar y conectar", u"テストして接続"},
    // Private e-mail
    {u"Use os mesmos dados que você colocaria no aplicativo de e-mail do celular. IMAP lê e organiza; SMTP "
     u"envia. A "
     u"senha fica cifrada e nunca volta para o aplicativo.",
     u"Use the same details you would put in your phone's mail app. IMAP reads and organises; SMTP sends. "
     u"The "
     u"password is kept encrypted and never comes back to the app.",
     u"Usa los mismos datos que pondrías en la app de correo del móvil. IMAP lee y organiza; SMTP envía. La "
     u"contraseña queda cifrada y nunca vuelve a la app.",
     u"スマートフォンのメールアプリに入れるのと同じ情報を使ってください。IMAP は読み取りと整理、SMTP "
     u"は送信です。"
     u"パスワードは暗号化され、アプリに戻ることはありません。"},
    {u"Seu e-mail", u"Your e-mail", u"Tu correo", u"メールアドレス"},
    {u"Normalmente é o e-mail completo", u"Usually the full e-mail address",
     u"Normalmente es el correo completo", u"通常はメールアドレス全体です"},
    {u"Senha ou senha de aplicativo", u"Password or app password", u"Contraseña o contraseña de aplicación",
     u"パスワードまたはアプリパスワード"},
    {u"Servidor IMAP", u"IMAP server", u"Servidor IMAP", u"IMAP サーバー"},
    {u"Servidor SMTP", u"SMTP server", u"Servidor SMTP", u"SMTP サーバー"},
    {u"Segurança IMAP", u"IMAP security", u"Seguridad IMAP", u"IMAP のセキュリティ"},
    {u"Segurança SMTP", u"SMTP security", u"Seguridad SMTP", u"SMTP のセキュリティ"},
    // Official connectors
    {u"Conectores oficiais", u"Official connectors", u"Conectores oficiales", u"公式コネクタ"},
    {u"Serviços que o Lumora acessa pelo login oficial de cada um. A autorização fica no servidor; este "
     u"aparelho "
     u"nunca guarda a senha nem o token.",
     u"Services Lumora reaches through each one's official sign-in. The authorisation stays on the server; "
     u"this "
     u"device never keeps the password or the token.",
     u"Servicios a los que Lumora accede con el inicio de sesión oficial de cada uno. La autorización queda "
     u"en el "
     u"servidor; este dispositivo nunca guarda la contraseña ni el token.",
     u"Lumora "
     u"が各サービスの公式ログインで利用するサービスです。認証はサーバーに保管され、この端末がパスワードや"
     u"トークンを保存することはありません。"},
    {u"Aguardando a autorização no navegador…", u"Waiting for the authorisation in the browser…",
     u"Esperando la autorización en el navegador…", u"ブラウザーでの認証を待っています…"},
    {u"Não consegui carregar os conectores agora.", u"I couldn't load the connectors right now.",
     u"No pude cargar los conectores ahora.", u"今はコネクタを読み込めませんでした。"},
    {u"Entre na sua conta para conectar serviços.", u"Sign in to your account to connect services.",
     u"Inicia sesión en tu cuenta para conectar servicios.",
     u"サービスを接続するにはアカウントにログインしてください。"},
};

// Hands the whole table over through the constructor; nothing else in this file uses the object,
// which exists for what its construction does. The table is constexpr, so its rows are ready
// before this constructor can run, and both live until the program ends, which keeps a reference
// to the rows valid. The order between this object and namespace-scope objects of other source
// files is not fixed by the language when they are initialised at run time, so their constructors
// must not count on these rows. The unnamed namespace keeps both names local, which lets other
// tables reuse them.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
