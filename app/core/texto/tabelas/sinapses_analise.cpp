// Translation rows of a companion's picture of this computer: the sections of the analysis
// and the dialog that previews it before it is sent.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// Pairs each Portuguese text with its English, Spanish and Japanese versions, in that fixed column
// order, and hands the whole array to one Registro object. Nothing here looks up or displays a
// text: the rows are constant data, and the object built after them is their only user in these
// lines. A row has no identifier besides its texts, so rewording the Portuguese changes the string
// by which a caller could name it. The rows mix short labels, full sentences for the dialog and
// one long instruction about Gmail.
constexpr Entrada tabela[] = {
    {u"Análise do computador", u"Computer analysis", u"Análisis del ordenador", u"コンピューターの分析"},
    {u"somente metadados", u"metadata only", u"solo metadatos", u"メタデータのみ"},
    {u"máximo 300 arquivos", u"at most 300 files", u"máximo 300 archivos", u"最大 300 ファイル"},
    {u"Pastas liberadas para a Zerudad", u"Folders released to Zerudad", u"Carpetas liberadas para Zerudad",
     u"Zerudad に許可したフォルダー"},
    {u"Downloads dos últimos 7 dias", u"Downloads from the last 7 days", u"Descargas de los últimos 7 días",
     u"過去 7 日間のダウンロード"},
    {u"Tarefas pendentes", u"Pending tasks", u"Tareas pendientes", u"保留中のタスク"},
    {u"Se houver Gmail conectado, procure nos últimos 14 dias e-mails sem resposta e promessas de envio como "
     u"“vou "
     u"enviar” ou “segue em anexo” sem anexo. Peça autorização se precisar; nenhum e-mail foi lido nesta "
     u"coleta.",
     u"If Gmail is connected, look in the last 14 days for unanswered e-mails and promises to send such as "
     u"“I will "
     u"send” or “attached” with no attachment. Ask for permission if you need it; no e-mail was read in this "
     u"collection.",
     u"Si hay Gmail conectado, busca en los últimos 14 días correos sin respuesta y promesas de envío como "
     u"“te lo "
     u"envío” o “va adjunto” sin adjunto. Pide autorización si la necesitas; no se leyó ningún correo en "
     u"esta "
     u"recopilación.",
     u"Gmail が接続されている場合は、過去 14 "
     u"日間の未返信のメールと、「送ります」「添付します」と書いたのに添付のない"
     u"メールを探してください。必要なら許可を求めてください。この収集ではメールを読んでいません。"},
    {u"Sites visitados (extensão do navegador)", u"Sites visited (browser extension)",
     u"Sitios visitados (extensión del navegador)", u"閲覧したサイト（ブラウザー拡張機能）"},
    {u"Não foi possível coletar este escopo. Revise as permissões e tente novamente.",
     u"Could not collect this scope. Review the permissions and try again.",
     u"No se pudo recopilar este alcance. Revisa los permisos e inténtalo de nuevo.",
     u"この範囲を収集できませんでした。権限を確認してもう一度お試しください。"},
    {u"Analisar meu computador", u"Analyse my computer", u"Analizar mi ordenador", u"コンピューターを分析"},
    {u"Prévia da análise", u"Analysis preview", u"Vista previa del análisis", u"分析のプレビュー"},
    {u"Escolha o que compartilhar. Nenhum conteúdo de arquivo será lido.",
     u"Choose what to share. No file content will be read.",
     u"Elige qué compartir. No se leerá el contenido de ningún archivo.",
     u"共有する内容を選んでください。ファイルの中身は読み取りません。"},
    {u"E-mails sem resposta e anexos prometidos", u"Unanswered e-mails and promised attachments",
     u"Correos sin respuesta y adjuntos prometidos", u"未返信のメールと約束した添付ファイル"},
    {u"Pareie a extensão e permita o histórico no popup do navegador.",
     u"Pair the extension and allow history in the browser popup.",
     u"Empareja la extensión y permite el historial en la ventana emergente del navegador.",
     u"拡張機能をペアリングし、ブラウザーのポップアップで履歴を許可してください。"},
    {u"Ver prévia", u"Preview", u"Ver vista previa", u"プレビュー"},
    {u"Enviar para a Zerudad", u"Send to Zerudad", u"Enviar a Zerudad", u"Zerudad に送信"},
    {u"Escolher escopo", u"Choose scope", u"Elegir alcance", u"範囲を選ぶ"},
};

// Built from the array above when the program's static objects are initialised, without any call
// from elsewhere. The array is constexpr and has static storage, so it is complete before this
// constructor can run and lives until the program ends. The unnamed namespace keeps both names
// private to this translation unit, which is why the other tables can use the same two names.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
