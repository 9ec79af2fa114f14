// Translation rows of the project panel's light IDE: running and testing a file, its code
// problems and opening the project in a code editor.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    {u"Executar arquivo", u"Run file", u"Ejecutar archivo", u"ファイルを実行"},
    {u"Rodar testes do arquivo", u"Run the file's tests", u"Ejecutar las pruebas del archivo", u"ファイルのテストを実行"},
    {u"Problemas do código", u"Code problems", u"Problemas del código", u"コードの問題"},
    {u"Abrir no editor", u"Open in editor", u"Abrir en el editor", u"エディターで開く"},
    {u"Nenhum editor de código encontrado", u"No code editor found", u"No se encontró ningún editor de código",
     u"コードエディターが見つかりません"},
    {u"Rodando em segundo plano", u"Running in the background", u"Ejecutándose en segundo plano",
     u"バックグラウンドで実行中"},
    {u"Procurando problemas…", u"Looking for problems…", u"Buscando problemas…", u"問題を探しています…"},
    {u"Erro", u"Error", u"Error", u"エラー"},
    {u"Nota", u"Note", u"Nota", u"メモ"},
    {u"Nenhum problema encontrado", u"No problems found", u"No se encontraron problemas", u"問題は見つかりませんでした"},
    {u"problema(s)", u"problem(s)", u"problema(s)", u"件の問題"},
    {u"teste", u"test", u"prueba", u"テスト"},
    {u"Arquivo de teste", u"Test file", u"Archivo de prueba", u"テストファイル"},
    // The item menu of the project tree, its file actions and its item operations.
    {u"Editar arquivo", u"Edit file", u"Editar archivo", u"ファイルを編集"},
    {u"Baixar para este aparelho", u"Download to this device", u"Descargar en este dispositivo",
     u"このデバイスにダウンロード"},
    {u"Abrir em outro editor", u"Open in another editor", u"Abrir en otro editor", u"別のエディターで開く"},
    {u"Testar arquivo", u"Test the file", u"Probar el archivo", u"ファイルをテスト"},
    {u"Novo arquivo aqui", u"New file here", u"Nuevo archivo aquí", u"ここに新しいファイル"},
    {u"Nova pasta aqui", u"New folder here", u"Nueva carpeta aquí", u"ここに新しいフォルダー"},
    {u"Abrir pasta no sistema", u"Open folder in the system", u"Abrir carpeta en el sistema",
     u"システムでフォルダーを開く"},
    {u"Arquivo grande demais para baixar.", u"File too large to download.", u"Archivo demasiado grande para descargar.",
     u"ファイルが大きすぎてダウンロードできません。"},
    {u"Não consegui baixar o arquivo", u"Couldn't download the file", u"No pude descargar el archivo",
     u"ファイルをダウンロードできませんでした"},
    {u"Projeto aberto no", u"Project opened in", u"Proyecto abierto en", u"プロジェクトを開いたエディター:"},
    {u"Não consegui abrir o editor", u"Couldn't open the editor", u"No pude abrir el editor",
     u"エディターを開けませんでした"},
    {u"Nome do arquivo", u"File name", u"Nombre del archivo", u"ファイル名"},
    {u"Digite um nome válido.", u"Type a valid name.", u"Escribe un nombre válido.", u"有効な名前を入力してください。"},
    {u"Use somente o nome, sem /, \\ ou caracteres de controle.", u"Use the name only, without /, \\ or control characters.",
     u"Usa solo el nombre, sin /, \\ ni caracteres de control.", u"名前だけを使い、/、\\ や制御文字は入れないでください。"},
    {u"Já existe um item com esse nome.", u"An item with that name already exists.",
     u"Ya existe un elemento con ese nombre.", u"その名前の項目はすでにあります。"},
    {u"Já existe um item com esse nome no destino.", u"An item with that name already exists at the destination.",
     u"Ya existe un elemento con ese nombre en el destino.", u"移動先にその名前の項目がすでにあります。"},
    {u"A pasta raiz do projeto é protegida.", u"The project's root folder is protected.",
     u"La carpeta raíz del proyecto está protegida.", u"プロジェクトのルートフォルダーは保護されています。"},
    {u"O item não existe mais. Recarregue o projeto.", u"The item no longer exists. Reload the project.",
     u"El elemento ya no existe. Recarga el proyecto.", u"この項目はもうありません。プロジェクトを再読み込みしてください。"},
    {u"O item sairá da árvore e irá para a lixeira recuperável do projeto. A pasta raiz nunca é alterada.",
     u"The item will leave the tree and go to the project's recoverable bin. The root folder is never changed.",
     u"El elemento saldrá del árbol e irá a la papelera recuperable del proyecto. La carpeta raíz nunca se modifica.",
     u"項目はツリーから外れ、プロジェクトの復元可能なごみ箱に移動します。ルートフォルダーは変更されません。"},
    {u"Mover para a lixeira", u"Move to bin", u"Mover a la papelera", u"ごみ箱に移動"},
    {u"Item movido para a lixeira do projeto.", u"Item moved to the project's bin.",
     u"Elemento movido a la papelera del proyecto.", u"項目をプロジェクトのごみ箱に移動しました。"},
    {u"Ver caminho", u"View path", u"Ver ruta", u"パスを表示"},
    {u"Uma pasta não pode ser movida para dentro dela mesma.", u"A folder cannot be moved into itself.",
     u"Una carpeta no puede moverse dentro de sí misma.", u"フォルダーをそれ自体の中に移動することはできません。"},
    {u"movido com segurança", u"moved safely", u"movido con seguridad", u"を安全に移動しました"},
    {u"Executar", u"Run", u"Ejecutar", u"実行"},
    {u"Execução iniciada em segundo plano.", u"Run started in the background.", u"Ejecución iniciada en segundo plano.",
     u"バックグラウンドで実行を開始しました。"},
    {u"Não é um arquivo comum.", u"Not a regular file.", u"No es un archivo normal.", u"通常のファイルではありません。"},
    {u"O arquivo já existe.", u"The file already exists.", u"El archivo ya existe.", u"ファイルはすでにあります。"},
    {u"Operação cancelada", u"Operation cancelled", u"Operación cancelada", u"操作を取り消しました"},
    {u"Conecte o terminal no servidor para ver os arquivos.", u"Connect the terminal to the server to see the files.",
     u"Conecta el terminal al servidor para ver los archivos.", u"ファイルを見るには、ターミナルをサーバーに接続してください。"},
    {u"Reconecte a pasta do outro aparelho para ver os arquivos.",
     u"Reconnect the other device's folder to see the files.",
     u"Vuelve a conectar la carpeta del otro dispositivo para ver los archivos.",
     u"ファイルを見るには、もう一方のデバイスのフォルダーに再接続してください。"},
    {u"Expandir", u"Expand", u"Expandir", u"展開"},
    {u"Recolher", u"Collapse", u"Contraer", u"折りたたむ"},
};

const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
