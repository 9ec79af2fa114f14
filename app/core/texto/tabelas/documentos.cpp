// Translation rows of reading documents: the reasons shown under a document that gave no
// text, and the slide heading of a presentation's text.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    {u"Slide", u"Slide", u"Diapositiva", u"スライド"},
    {u"o arquivo não tem texto dentro", u"the file has no text inside", u"el archivo no tiene texto",
     u"ファイルに文字が含まれていません"},
    {u"formato que o app não sabe ler", u"a format the app cannot read", u"un formato que la app no sabe leer",
     u"アプリが読み取れない形式です"},
    {u"o arquivo parece danificado", u"the file seems damaged", u"el archivo parece dañado",
     u"ファイルが破損しているようです"},
    {u"formato antigo do Office — precisa de conta para ler no servidor, ou salve como .docx, .xlsx ou PDF",
     u"old Office format — it needs an account to be read on the server, or save it as .docx, .xlsx or PDF",
     u"formato antiguo de Office — necesita una cuenta para leerse en el servidor, o guárdalo como .docx, .xlsx o PDF",
     u"古い Office 形式です — サーバーで読み取るにはアカウントが必要です。または .docx、.xlsx、PDF で保存してください"},
    {u"arquivo vazio", u"empty file", u"archivo vacío", u"空のファイルです"},
    {u"não parece um PDF", u"does not look like a PDF", u"no parece un PDF", u"PDF ではないようです"},
    {u"protegido por senha", u"password protected", u"protegido con contraseña", u"パスワードで保護されています"},
    {u"não consegui abrir o miolo do arquivo", u"I could not open the inside of the file",
     u"no pude abrir el contenido del archivo", u"ファイルの中身を開けませんでした"},
    {u"o texto saiu embaralhado", u"the text came out garbled", u"el texto salió ilegible",
     u"文字が文字化けしました"},
    {u"as letras deste PDF não trazem mapa de caracteres", u"this PDF's fonts carry no character map",
     u"las letras de este PDF no traen mapa de caracteres", u"この PDF のフォントには文字の対応表がありません"},
    {u"este PDF não tem texto — parece digitalizado (imagem)", u"this PDF has no text — it looks scanned (an image)",
     u"este PDF no tiene texto — parece escaneado (imagen)", u"この PDF には文字がありません — スキャンした画像のようです"},
};

const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
