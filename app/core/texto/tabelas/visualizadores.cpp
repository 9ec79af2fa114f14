// Translation rows of the viewers: the document viewer's page, the image viewer and the
// conversation's image cards, and the media viewer with its pages.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// Several rows share a translation yet must stay apart, since the Portuguese column is the key:
// "Próxima" and "Próximo" both give "Next" because Portuguese agrees in gender, and "Diminuir
// zoom" and "Reduzir" both give "Zoom out". Merging a pair would leave one Portuguese text without
// a row. Punctuation is part of the key as well: "Abrir com…" holds the single ellipsis character,
// and "Não consegui carregar a imagem." ends in a full stop while "Não consegui copiar a imagem"
// does not. "Arquivo grande: mostrando as primeiras" stops in mid-phrase, so its translations must
// read well with what follows on screen.
constexpr Entrada tabela[] = {
    {u"Abrir fora do app", u"Open outside the app", u"Abrir fuera de la app", u"アプリの外で開く"},
    {u"É este o texto que a IA recebeu deste arquivo.", u"This is the text the AI received from this file.",
     u"Este es el texto que la IA recibió de este archivo.", u"これが AI がこのファイルから受け取ったテキストです。"},
    {u"Páginas", u"Pages", u"Páginas", u"ページ"},
    {u"Texto que a IA leu", u"Text the AI read", u"Texto que leyó la IA", u"AI が読んだテキスト"},
    {u"O app não conseguiu ler este arquivo", u"The app could not read this file",
     u"La app no pudo leer este archivo", u"アプリはこのファイルを読み取れませんでした"},
    {u"A IA não enxerga o conteúdo dele — só o nome do arquivo.",
     u"The AI does not see its content — only the file's name.",
     u"La IA no ve su contenido — solo el nombre del archivo.",
     u"AI には中身が見えません — 見えるのはファイル名だけです。"},
    {u"Baixar imagem", u"Download image", u"Descargar imagen", u"画像をダウンロード"},
    {u"Anterior", u"Previous", u"Anterior", u"前へ"},
    {u"Este endereço de imagem não é permitido.", u"This image address is not allowed.",
     u"Esta dirección de imagen no está permitida.", u"この画像のアドレスは許可されていません。"},
    {u"Não consegui carregar a imagem.", u"I could not load the image.", u"No pude cargar la imagen.",
     u"画像を読み込めませんでした。"},
    {u"Carregando imagem…", u"Loading image…", u"Cargando imagen…", u"画像を読み込み中…"},
    {u"Revelar conteúdo sensível", u"Reveal sensitive content", u"Revelar contenido sensible",
     u"センシティブな内容を表示する"},
    {u"Copiar imagem", u"Copy image", u"Copiar imagen", u"画像をコピー"},
    {u"Salva só neste aparelho, na área privada do Lumora.", u"Saved only on this device, in Lumora's private area.",
     u"Guardada solo en este dispositivo, en el área privada de Lumora.",
     u"このデバイスの Lumora のプライベート領域にだけ保存しました。"},
    {u"Não consegui salvar: o link desta imagem já expirou ou a conexão caiu.",
     u"I could not save it: this image's link has expired or the connection dropped.",
     u"No pude guardarla: el enlace de esta imagen ya caducó o se cayó la conexión.",
     u"保存できませんでした。この画像のリンクの期限が切れたか、接続が切れました。"},
    {u"Próxima", u"Next", u"Siguiente", u"次へ"},
    {u"Arquivo grande: mostrando as primeiras", u"Large file: showing the first", u"Archivo grande: mostrando las primeras",
     u"大きなファイル: 先頭から表示中"},
    {u"Linhas", u"Lines", u"Líneas", u"行"},
    {u"Mostrar mais linhas", u"Show more lines", u"Mostrar más líneas", u"さらに行を表示"},
    {u"Copiar conteúdo", u"Copy contents", u"Copiar contenido", u"内容をコピー"},
    {u"Planilha vazia", u"Empty spreadsheet", u"Hoja de cálculo vacía", u"空のスプレッドシート"},
    {u"Ver conteúdo sensível", u"Show sensitive content", u"Ver contenido sensible", u"センシティブな内容を表示"},
    {u"Diminuir zoom", u"Zoom out", u"Alejar", u"縮小"},
    {u"Aumentar zoom", u"Zoom in", u"Acercar", u"拡大"},
    {u"Abrir arquivo", u"Open file", u"Abrir archivo", u"ファイルを開く"},
    {u"Abrir origem", u"Open source page", u"Abrir origen", u"元のページを開く"},
    {u"Não consegui copiar a imagem", u"I could not copy the image", u"No pude copiar la imagen",
     u"画像をコピーできませんでした"},
    {u"Abrir com…", u"Open with…", u"Abrir con…", u"アプリで開く…"},
    {u"Não consegui ler o arquivo", u"I could not read the file", u"No pude leer el archivo",
     u"ファイルを読み取れませんでした"},
    {u"Não é um arquivo comum", u"This is not a regular file", u"No es un archivo común", u"通常のファイルではありません"},
    {u"Arquivo grande demais para o visualizador", u"The file is too large for the viewer",
     u"El archivo es demasiado grande para el visor", u"ファイルが大きすぎてビューアーで表示できません"},
    {u"Reproduzir", u"Play", u"Reproducir", u"再生"},
    {u"Reduzir", u"Zoom out", u"Reducir", u"縮小"},
    {u"Ampliar", u"Zoom in", u"Ampliar", u"拡大"},
    {u"Mais ações", u"More actions", u"Más acciones", u"その他の操作"},
    {u"Próximo", u"Next", u"Siguiente", u"次へ"},
    {u"A conta mudou. Abra novamente.", u"The account changed. Open it again.", u"La cuenta cambió. Ábrelo de nuevo.",
     u"アカウントが変わりました。もう一度開いてください。"},
    {u"Sem prévia para este tipo de arquivo.", u"No preview for this kind of file.",
     u"Sin vista previa para este tipo de archivo.", u"この種類のファイルはプレビューできません。"},
    {u"O vídeo abre no reprodutor do sistema.", u"The video opens in the system's player.",
     u"El video se abre en el reproductor del sistema.", u"動画はシステムのプレーヤーで開きます。"},
    {u"Não consegui abrir o arquivo", u"I could not open the file", u"No pude abrir el archivo",
     u"ファイルを開けませんでした"},
    {u"Não consegui copiar o arquivo", u"I could not copy the file", u"No pude copiar el archivo",
     u"ファイルをコピーできませんでした"},
    {u"Este tipo de arquivo não abre aqui por segurança. Baixe se confiar na origem.",
     u"This kind of file does not open here, for safety. Download it if you trust where it came from.",
     u"Este tipo de archivo no se abre aquí por seguridad. Descárgalo si confías en el origen.",
     u"安全のため、この種類のファイルはここでは開きません。出どころを信頼できる場合はダウンロードしてください。"},
};

// The array is constexpr at namespace scope, so it has static storage and a pointer or reference
// to it stays valid for the whole run. The names tabela and registro are used by other tables too;
// the unnamed namespace gives them internal linkage, and without it the linker would see duplicate
// definitions of registro. C++ does not fix the order in which source files initialise their
// globals, so a global object elsewhere must not count on these rows while it is being
// constructed. Text that needs translating at that stage is better kept in Portuguese and
// translated when shown.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
