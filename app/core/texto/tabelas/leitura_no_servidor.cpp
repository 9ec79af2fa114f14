// Translation rows of reading attachments on the account server: its progress and the reasons
// shown under an attachment that could not be read.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// These rows carry no placeholders, and their Latin-script texts start in lower case and end
// without a full stop, so they read as short notes and not as sentences; a new reason should keep
// that form. Similar reasons stay apart because they tell the person different things: the server
// could not be reached, it could not read the file, or it found no text. The progress row ends in
// three ASCII dots, not the single … character, and the two differ in any exact comparison.
constexpr Entrada tabela[] = {
    {u"lendo no servidor...", u"reading on the server...", u"leyendo en el servidor...",
     u"サーバーで読み取り中..."},
    {u"sem conta para ler no servidor", u"no account to read on the server",
     u"no hay cuenta para leer en el servidor", u"サーバーで読み取るためのアカウントがありません"},
    {u"conta alterada durante a leitura", u"the account changed during the reading",
     u"la cuenta cambió durante la lectura", u"読み取り中にアカウントが切り替わりました"},
    {u"sua conta não tem acesso à leitura no servidor",
     u"your account has no access to reading on the server",
     u"tu cuenta no tiene acceso a la lectura en el servidor",
     u"このアカウントはサーバーでの読み取りを利用できません"},
    {u"o servidor não conseguiu ler este arquivo", u"the server could not read this file",
     u"el servidor no pudo leer este archivo", u"サーバーはこのファイルを読み取れませんでした"},
    {u"não consegui falar com o servidor", u"could not reach the server",
     u"no pude comunicarme con el servidor", u"サーバーに接続できませんでした"},
    {u"nem o servidor achou texto neste arquivo", u"not even the server found text in this file",
     u"ni el servidor encontró texto en este archivo",
     u"サーバーでもこのファイルに文字は見つかりませんでした"},
    {u"o OCR não achou texto nesta imagem", u"OCR found no text in this image",
     u"el OCR no encontró texto en esta imagen", u"OCR でこの画像に文字は見つかりませんでした"},
    {u"o servidor não guardou o anexo", u"the server did not keep the attachment",
     u"el servidor no guardó el adjunto", u"サーバーは添付ファイルを保存しませんでした"},
};

// The table is constexpr, so it is complete before any start-up code runs, and this constructor
// cannot meet a half-filled array. It must stay below tabela, whose name has to be declared first.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
