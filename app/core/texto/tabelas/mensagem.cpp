// Translation rows of the rich text of answers: code blocks and their preview, editable
// prose blocks, sources and citations, tables, and the link actions.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    {u"Ver no navegador", u"View in browser", u"Ver en el navegador", u"ブラウザで表示"},
    {u"Não consegui abrir a prévia", u"Couldn't open the preview", u"No pude abrir la vista previa",
     u"プレビューを開けませんでした"},
    {u"Código copiado", u"Code copied", u"Código copiado", u"コードをコピーしました"},
    {u"Copiar texto", u"Copy text", u"Copiar texto", u"テキストをコピー"},
    {u"Texto copiado", u"Text copied", u"Texto copiado", u"テキストをコピーしました"},
    {u"Não consegui salvar a edição", u"Couldn't save the edit", u"No pude guardar la edición",
     u"編集を保存できませんでした"},
    {u"Fontes da internet", u"Web sources", u"Fuentes de internet", u"ウェブの出典"},
    {u"Link", u"Link", u"Enlace", u"リンク"},
    {u"Visualizar", u"View", u"Ver", u"表示"},
    {u"O arquivo não existe ainda", u"The file doesn't exist yet", u"El archivo aún no existe",
     u"ファイルはまだ存在しません"},
    {u"Abrir com", u"Open with", u"Abrir con", u"アプリで開く"},
    {u"Navegador padrão", u"Default browser", u"Navegador predeterminado", u"既定のブラウザ"},
    {u"Abrir pasta", u"Open folder", u"Abrir carpeta", u"フォルダを開く"},
    {u"Copiar caminho", u"Copy path", u"Copiar ruta", u"パスをコピー"},
    {u"Não consegui abrir este link.", u"Couldn't open this link.", u"No pude abrir este enlace.",
     u"このリンクを開けませんでした。"},
    {u"Link copiado", u"Link copied", u"Enlace copiado", u"リンクをコピーしました"},
    {u"Não consegui abrir o navegador. Link copiado.", u"Couldn't open the browser. Link copied.",
     u"No pude abrir el navegador. Enlace copiado.", u"ブラウザを開けませんでした。リンクをコピーしました。"},
    {u"Abrir link", u"Open link", u"Abrir enlace", u"リンクを開く"},
    {u"Confira o endereço antes de abrir.", u"Check the address before opening it.",
     u"Revisa la dirección antes de abrirla.", u"開く前にアドレスを確認してください。"},
    {u"Copiar link", u"Copy link", u"Copiar enlace", u"リンクをコピー"},
};

const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
