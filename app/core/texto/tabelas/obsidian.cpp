// Translation rows of the note vault: the action lines its tools leave under an answer, and
// its settings page.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// Four-language rows, Portuguese, English, Spanish and Japanese, whose variable parts are named
// placeholders in braces. The names stay in Portuguese in every column, since a translated name
// would no longer be the same placeholder. Naming them lets each language choose the position:
// with {caminho} as notas/a.md, "Leu {caminho}" reads "Read notas/a.md" in English, but the
// Japanese text starts with the path. Actions and states are separate rows, such as "Ligar" for
// the button wording and "Ligada, esperando a extensão." for the status, full stop included. The
// pairing code's 5 minutes are spelled out in all four columns and must change together.
constexpr Entrada tabela[] = {
    {u"Obsidian não conectado", u"Obsidian not connected", u"Obsidian no conectado", u"Obsidian は未接続です"},
    {u"Obsidian bloqueado", u"Obsidian blocked", u"Obsidian bloqueado", u"Obsidian はブロックされています"},
    {u"Recusado no Obsidian", u"Refused in Obsidian", u"Rechazado en Obsidian", u"Obsidian で拒否されました"},
    {u"Caminho recusado", u"Path refused", u"Ruta rechazada", u"パスが拒否されました"},
    {u"Leu {caminho}", u"Read {caminho}", u"Leyó {caminho}", u"{caminho} を読みました"},
    {u"Já existe: {caminho}", u"Already exists: {caminho}", u"Ya existe: {caminho}", u"既に存在します: {caminho}"},
    {u"Criou {caminho}", u"Created {caminho}", u"Creó {caminho}", u"{caminho} を作成しました"},
    {u"Não existe: {caminho}", u"Does not exist: {caminho}", u"No existe: {caminho}", u"存在しません: {caminho}"},
    {u"Acrescentou em {caminho}", u"Appended to {caminho}", u"Añadió a {caminho}", u"{caminho} に追記しました"},
    {u"Busca vazia", u"Empty search", u"Búsqueda vacía", u"検索語がありません"},
    {u"Buscou \"{consulta}\" no Obsidian", u"Searched Obsidian for \"{consulta}\"",
     u"Buscó \"{consulta}\" en Obsidian", u"Obsidian で「{consulta}」を検索しました"},
    {u"Listou o cofre", u"Listed the vault", u"Listó la bóveda", u"保管庫を一覧しました"},
    {u"Listou {caminho}", u"Listed {caminho}", u"Listó {caminho}", u"{caminho} を一覧しました"},
    {u"Leu a nota de hoje", u"Read today's note", u"Leyó la nota de hoy", u"今日のノートを読みました"},
    {u"Anotou na nota de hoje", u"Wrote in today's note", u"Anotó en la nota de hoy", u"今日のノートに書き込みました"},
    {u"Salvou {caminho}", u"Saved {caminho}", u"Guardó {caminho}", u"{caminho} を保存しました"},
    {u"Não confirmado: {caminho}", u"Not confirmed: {caminho}", u"No confirmado: {caminho}",
     u"確認できません: {caminho}"},
    {u"Lugares, servidores SSH, Obsidian e extensão do navegador",
     u"Places, SSH servers, Obsidian and browser extension", u"Lugares, servidores SSH, Obsidian y extensión del navegador",
     u"作業場所・SSH サーバー・Obsidian・ブラウザー拡張機能"},
    {u"Escolha a pasta do seu cofre de notas. O assistente busca e lê as notas; para gravar, ele pede a sua aprovação.",
     u"Choose the folder of your notes vault. The assistant searches and reads the notes; to write, it asks for your approval.",
     u"Elige la carpeta de tu bóveda de notas. El asistente busca y lee las notas; para escribir, pide tu aprobación.",
     u"ノート保管庫のフォルダーを選んでください。アシスタントはノートを検索して読みます。書き込むときはあなたの承認を求めます。"},
    {u"Extensão do navegador", u"Browser extension", u"Extensión del navegador", u"ブラウザー拡張機能"},
    {u"A extensão deixa o assistente ler a aba aberta e agir nela. Cada navegador é pareado uma vez.",
     u"The extension lets the assistant read the open tab and act on it. Each browser is paired once.",
     u"La extensión permite que el asistente lea la pestaña abierta y actúe en ella. Cada navegador se empareja una vez.",
     u"拡張機能により、アシスタントは開いているタブを読み、操作できます。ブラウザーごとに一度だけペアリングします。"},
    {u"Gerar código de pareamento", u"Make a pairing code", u"Generar código de emparejamiento", u"ペアリングコードを作成"},
    {u"Código: {codigo} (vale por 5 minutos)", u"Code: {codigo} (valid for 5 minutes)", u"Código: {codigo} (válido por 5 minutos)",
     u"コード: {codigo}（5 分間有効）"},
    {u"Confirmar pareamento", u"Confirm pairing", u"Confirmar emparejamiento", u"ペアリングを確認"},
    {u"Sites", u"Sites", u"Sitios", u"サイト"},
    {u"Perguntar em cada site", u"Ask on each site", u"Preguntar en cada sitio", u"サイトごとに確認"},
    {u"Todos os sites", u"All sites", u"Todos los sitios", u"すべてのサイト"},
    {u"Testando…", u"Testing…", u"Probando…", u"テスト中…"},
    {u"{notas} nota(s) encontradas.", u"{notas} note(s) found.", u"{notas} nota(s) encontradas.", u"{notas} 件のノートが見つかりました。"},
    {u"Esta pasta não tem a pasta .obsidian: confira se é mesmo o cofre.",
     u"This folder has no .obsidian folder: check that it really is the vault.",
     u"Esta carpeta no tiene la carpeta .obsidian: comprueba que sea la bóveda.",
     u"このフォルダーには .obsidian フォルダーがありません。保管庫かどうか確認してください。"},
    {u"Conectado: {nome} ({pasta})", u"Connected: {nome} ({pasta})", u"Conectado: {nome} ({pasta})", u"接続済み: {nome}（{pasta}）"},
    {u"Nenhum cofre conectado.", u"No vault connected.", u"Ninguna bóveda conectada.", u"保管庫は接続されていません。"},
    {u"Desligar", u"Turn off", u"Apagar", u"オフにする"},
    {u"Ligar", u"Turn on", u"Encender", u"オンにする"},
    {u"Desligada.", u"Off.", u"Apagada.", u"オフです。"},
    {u"Ligada, com navegador conectado.", u"On, with a browser connected.", u"Encendida, con un navegador conectado.",
     u"オン（ブラウザー接続中）。"},
    {u"Ligada, esperando a extensão.", u"On, waiting for the extension.", u"Encendida, esperando la extensión.",
     u"オン（拡張機能を待っています）。"},
    {u"{navegador} pede para parear com o código {codigo}.", u"{navegador} asks to pair with the code {codigo}.",
     u"{navegador} pide emparejarse con el código {codigo}.", u"{navegador} がコード {codigo} でペアリングを求めています。"},
    {u"Confirme somente o pedido cujo código aparece na extensão do seu navegador.",
     u"Confirm only the request whose code your browser's extension shows.",
     u"Confirma solo la solicitud cuyo código muestra la extensión de tu navegador.",
     u"ブラウザーの拡張機能に表示されているコードの要求だけを確認してください。"},
    {u"Revogar", u"Revoke", u"Revocar", u"取り消す"},
};

// Hands the rows to the shared type when the program's namespace-scope objects are set up, with no
// call needed from elsewhere in this file. The unnamed namespace sits inside idioma_tabelas here,
// which is why the type needs no qualifier. C++ fixes the order of such set-up within one source
// file, top to bottom, but not the order of dynamic initialisation between source files. Start-up
// code in another file therefore can't count on these rows having been handed over yet, nor on
// this table coming before or after the other tables.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
