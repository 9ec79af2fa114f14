// The texts of the tools that reach beyond the project: web search, page capture, the
// connected browser, this computer's applications and device controls, folders, copies,
// moves and downloads.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

// Some browser outcomes are full rows although their pieces exist. "Abriu " and " no navegador"
// can enclose a name: with docs they give "Opened docs in the browser" and "開きました: docs（ブラウザ）",
// the Japanese suffix having brackets and no leading space. "Falhou no navegador" stands whole,
// since its Japanese is a sentence that no joined label would produce. "Fora das pastas
// permitidas" has no colon here, unlike the row in the project tools' table that expects a path
// after it, so the two are different texts.
constexpr Entrada tabelaFerramentasWeb[] = {
    {u"Pesquisou ", u"Searched ", u"Buscó ", u"検索: "},
    {u"Captura local indisponível", u"Local capture unavailable", u"Captura local no disponible",
     u"ローカルキャプチャは利用できません"},
    {u"Nenhum navegador encontrado", u"No browser found", u"No se encontró ningún navegador",
     u"ブラウザが見つかりません"},
    {u"Não capturou a página local", u"Did not capture the local page", u"No capturó la página local",
     u"ローカルページをキャプチャできませんでした"},
    {u"Capturou ", u"Captured ", u"Capturó ", u"キャプチャ: "},
    {u"Leu a aba aberta", u"Read the open tab", u"Leyó la pestaña abierta",
     u"開いているタブを読み込みました"},
    {u"Capturou o navegador", u"Captured the browser", u"Capturó el navegador",
     u"ブラウザをキャプチャしました"},
    {u"Não capturou o navegador", u"Did not capture the browser", u"No capturó el navegador",
     u"ブラウザをキャプチャできませんでした"},
    {u"Navegador não conectado", u"Browser not connected", u"Navegador no conectado",
     u"ブラウザが接続されていません"},
    {u"Abriu ", u"Opened ", u"Abrió ", u"開きました: "},
    {u" no navegador", u" in the browser", u" en el navegador", u"（ブラウザ）"},
    {u"Agiu no navegador", u"Acted in the browser", u"Actuó en el navegador", u"ブラウザで操作しました"},
    {u"Falhou no navegador", u"Failed in the browser", u"Falló en el navegador",
     u"ブラウザでの操作に失敗しました"},
    {u"Não abriu ", u"Did not open ", u"No abrió ", u"開けませんでした: "},
    {u"Prévia pronta: ", u"Preview ready: ", u"Vista previa lista: ", u"プレビューの準備完了: "},
    {u"Leu a tela do aparelho", u"Read the device screen", u"Leyó la pantalla del dispositivo",
     u"デバイスの画面を読み込みました"},
    {u"Não executou ", u"Did not run ", u"No ejecutó ", u"実行しませんでした: "},
    {u"Endereço vazio", u"Empty address", u"Dirección vacía", u"アドレスが空です"},
    {u"Servidor local parado", u"Local server stopped", u"Servidor local detenido",
     u"ローカルサーバーが停止しています"},
    {u"Arquivo remoto", u"Remote file", u"Archivo remoto", u"リモートファイル"},
    {u"Fora das pastas permitidas", u"Outside the allowed folders", u"Fuera de las carpetas permitidas",
     u"許可されたフォルダーの外です"},
    {u"Arquivo não existe", u"File does not exist", u"El archivo no existe", u"ファイルが存在しません"},
    {u"Criou pasta ", u"Created folder ", u"Creó la carpeta ", u"フォルダーを作成: "},
    {u"Copiou ", u"Copied ", u"Copió ", u"コピー: "},
    {u"Moveu ", u"Moved ", u"Movió ", u"移動: "},
    {u"Endereço inválido", u"Invalid address", u"Dirección no válida", u"無効なアドレス"},
    {u"Sem destino", u"No destination", u"Sin destino", u"保存先がありません"},
    {u"Não baixou", u"Did not download", u"No descargó", u"ダウンロードできませんでした"},
    {u"Arquivo grande demais", u"File too large", u"Archivo demasiado grande", u"ファイルが大きすぎます"},
    {u"Baixado ", u"Downloaded ", u"Descargado ", u"ダウンロード済み: "},
};

// C++ does not fix the order in which objects like this one are initialized across source files.
// This table therefore cannot count on another having been handed over before or after it. If the
// same Portuguese text were given different translations in two tables, nothing in these files
// would settle which comes first, so a text is best kept in one place.
const idioma_tabelas::Registro registro(tabelaFerramentasWeb);

} // namespace
