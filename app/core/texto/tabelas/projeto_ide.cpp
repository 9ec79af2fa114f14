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
