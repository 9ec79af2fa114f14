// Code intelligence: the language servers' messages, their refusals and the summaries of
// their answers.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

// Placeholders are numbered, so a translation may move them but must keep the same set: with
// "total" and 2, "Renamed to %1 in %2 file(s):" gives "Renamed to total in 2 file(s):" and the
// Japanese puts the 2 in brackets at the end. Some rows are pieces of a longer answer, and their
// outer blanks are part of the text: " nenhuma" and " (fora do projeto)" start with a space,
// "Chamadas de " ends with one, and the two "… mais %1" rows start with a line break. Trimming
// them would run the answer together.
constexpr Entrada tabela[] = {
    {u"Arquivo fora da pasta do projeto.", u"File outside the project folder.",
     u"Archivo fuera de la carpeta del proyecto.", u"プロジェクトのフォルダーの外にあるファイルです。"},
    {u"Arquivo não encontrado: %1", u"File not found: %1", u"Archivo no encontrado: %1",
     u"ファイルが見つかりません: %1"},
    {u"Servidor de linguagem para %1 ausente: %2 não está no PATH. Instale e tente de novo — %3.",
     u"No language server for %1: %2 is not on the PATH. Install it and try again — %3.",
     u"Falta el servidor de lenguaje para %1: %2 no está en el PATH. Instálalo y vuelve a intentarlo — %3.",
     u"%1 の言語サーバーがありません: %2 が PATH にありません。インストールしてからもう一度試してください — %3。"},
    {u"O Lumora não tem servidor de linguagem configurado para \"%1\". Use buscar_arquivos ou validar_projeto para "
     u"este arquivo.",
     u"Lumora has no language server set up for \"%1\". Use buscar_arquivos or validar_projeto for this file.",
     u"Lumora no tiene un servidor de lenguaje configurado para \"%1\". Usa buscar_arquivos o validar_projeto para "
     u"este archivo.",
     u"Lumora には \"%1\" 用の言語サーバーが設定されていません。このファイルには buscar_arquivos か validar_projeto "
     u"を使ってください。"},
    {u"O servidor de linguagem não respondeu a %1.", u"The language server did not answer %1.",
     u"El servidor de lenguaje no respondió a %1.", u"言語サーバーが %1 に応答しませんでした。"},
    {u"O servidor de linguagem mandou uma mensagem maior que o limite de %1 MB; a sessão foi encerrada.",
     u"The language server sent a message over the %1 MB limit; the session was closed.",
     u"El servidor de lenguaje envió un mensaje mayor que el límite de %1 MB; la sesión se cerró.",
     u"言語サーバーが上限の %1 MB を超えるメッセージを送信したため、セッションを終了しました。"},
    {u"O servidor de linguagem encerrou antes de responder.", u"The language server ended before answering.",
     u"El servidor de lenguaje terminó antes de responder.", u"言語サーバーが応答する前に終了しました。"},
    {u"saída do servidor de linguagem", u"the language server's output", u"salida del servidor de lenguaje",
     u"言語サーバーの出力"},
    {u"O servidor de linguagem passou do limite de %1 s para responder.",
     u"The language server took longer than %1 s to answer.",
     u"El servidor de lenguaje superó el límite de %1 s para responder.",
     u"言語サーバーの応答が制限時間の %1 秒を超えました。"},
    {u"Linha e coluna começam em 1.", u"Line and column start at 1.", u"La línea y la columna empiezan en 1.",
     u"行と列は 1 から始まります。"},
    {u"Posição LSP inválida.", u"Invalid LSP position.", u"Posición LSP no válida.", u"LSP の位置が正しくありません。"},
    {u"Linha LSP fora do arquivo.", u"LSP line outside the file.", u"Línea LSP fuera del archivo.",
     u"LSP の行がファイルの範囲外です。"},
    {u"Intervalo LSP inválido.", u"Invalid LSP range.", u"Intervalo LSP no válido.", u"LSP の範囲が正しくありません。"},
    {u"Edições LSP sobrepostas.", u"Overlapping LSP edits.", u"Ediciones LSP superpuestas.",
     u"LSP の編集が重なっています。"},
    {u"%1 não oferece hierarquia de chamadas. Use linguagem_referencias para achar quem usa o símbolo.",
     u"%1 offers no call hierarchy. Use linguagem_referencias to find who uses the symbol.",
     u"%1 no ofrece jerarquía de llamadas. Usa linguagem_referencias para encontrar quién usa el símbolo.",
     u"%1 は呼び出し階層に対応していません。シンボルの使用箇所は linguagem_referencias で探してください。"},
    {u"O novo nome não pode ficar vazio.", u"The new name cannot be empty.", u"El nuevo nombre no puede quedar vacío.",
     u"新しい名前を空にすることはできません。"},
    {u"O servidor tentou editar um endereço não local.", u"The server tried to edit an address that is not local.",
     u"El servidor intentó editar una dirección que no es local.",
     u"サーバーがローカルではないアドレスを編集しようとしました。"},
    {u"O servidor tentou editar fora do projeto: %1", u"The server tried to edit outside the project: %1",
     u"El servidor intentó editar fuera del proyecto: %1", u"サーバーがプロジェクトの外を編集しようとしました: %1"},
    {u"O servidor %1 não encontrou definição nesta posição. Confira linha/coluna (começam em 1 e devem cair sobre o "
     u"nome).",
     u"The server %1 found no definition at this position. Check the line/column (they start at 1 and must fall on "
     u"the name).",
     u"El servidor %1 no encontró ninguna definición en esta posición. Revisa la línea/columna (empiezan en 1 y deben "
     u"caer sobre el nombre).",
     u"サーバー %1 はこの位置に定義を見つけられませんでした。行/列を確認してください(1 から始まり、名前の上を指す必要があり"
     u"ます)。"},
    {u"Definição (%1):", u"Definition (%1):", u"Definición (%1):", u"定義 (%1):"},
    {u"Definições (%1): %2", u"Definitions (%1): %2", u"Definiciones (%1): %2", u"定義 (%1): %2 件"},
    {u" (fora do projeto)", u" (outside the project)", u" (fuera del proyecto)", u" (プロジェクト外)"},
    {u"\n… mais %1 local(is) omitido(s).", u"\n… %1 more place(s) left out.", u"\n… %1 lugar(es) más omitido(s).",
     u"\n… ほか %1 か所を省略しました。"},
    {u"O servidor %1 não tem descrição para esta posição.", u"The server %1 has no description for this position.",
     u"El servidor %1 no tiene descripción para esta posición.", u"サーバー %1 にはこの位置の説明がありません。"},
    {u"Descrição (%1):", u"Description (%1):", u"Descripción (%1):", u"説明 (%1):"},
    {u"O servidor %1 não reconheceu uma função ou método nesta posição. Aponte linha/coluna para o nome da declaração "
     u"ou chamada.",
     u"The server %1 did not recognise a function or method at this position. Point the line/column at the name of "
     u"the declaration or call.",
     u"El servidor %1 no reconoció una función o método en esta posición. Apunta la línea/columna al nombre de la "
     u"declaración o llamada.",
     u"サーバー %1 はこの位置に関数やメソッドを認識できませんでした。行/列を宣言または呼び出しの名前に合わせてください。"},
    {u"Chamadas de ", u"Calls of ", u"Llamadas de ", u"呼び出し: "},
    {u"Quem chama", u"Callers", u"Quién llama", u"呼び出し元"},
    {u"Chamadas feitas", u"Calls made", u"Llamadas hechas", u"呼び出し先"},
    {u" nenhuma", u" none", u" ninguna", u" なし"},
    {u"\n  … mais %1 omitida(s).", u"\n  … %1 more left out.", u"\n  … %1 más omitida(s).",
     u"\n  … ほか %1 件を省略しました。"},
    {u"As ferramentas de linguagem funcionam em projetos deste computador.",
     u"The language tools work on projects on this computer.",
     u"Las herramientas de lenguaje funcionan en proyectos de este ordenador.",
     u"言語ツールはこのコンピューター上のプロジェクトで使えます。"},
    {u"O servidor da linguagem não encontrou referências para renomear.",
     u"The language server found no references to rename.",
     u"El servidor de lenguaje no encontró referencias para renombrar.",
     u"言語サーバーは名前を変更する参照を見つけられませんでした。"},
    {u"Renomeado para %1 em %2 arquivo(s):", u"Renamed to %1 in %2 file(s):", u"Renombrado a %1 en %2 archivo(s):",
     u"%1 に名前を変更しました(%2 ファイル):"},
    {u"A análise de linguagem precisa de um projeto local neste computador. Em projeto remoto, use o LSP do "
     u"Desk/remote pareado.",
     u"Language analysis needs a local project on this computer. On a remote project, use the LSP of the "
     u"paired Desk/remote.",
     u"El análisis de lenguaje necesita un proyecto local en este ordenador. En un proyecto remoto, usa el "
     u"LSP del Desk/remote emparejado.",
     u"言語解析にはこのコンピューター上のローカルプロジェクトが必要です。"
     u"リモートプロジェクトでは、ペアリングした Desk/remote の LSP を使ってください。"},
    {u"Informe o arquivo do projeto.", u"Give the project's file.", u"Indica el archivo del proyecto.",
     u"プロジェクトのファイルを指定してください。"},
    {u"Achou definição em %1", u"Found the definition in %1", u"Encontró la definición en %1",
     u"%1 で定義を見つけました"},
    {u"Leu descrição em %1", u"Read the description in %1", u"Leyó la descripción en %1",
     u"%1 の説明を読みました"},
    {u"Mapeou chamadas em %1", u"Mapped the calls in %1", u"Mapeó las llamadas en %1",
     u"%1 の呼び出しを調べました"},
    {u"Diagnosticou %1", u"Diagnosed %1", u"Diagnosticó %1", u"%1 を診断しました"},
    {u"Leu símbolos de %1", u"Read the symbols of %1", u"Leyó los símbolos de %1",
     u"%1 のシンボルを読みました"},
    {u"Encontrou referências em %1", u"Found references in %1", u"Encontró referencias en %1",
     u"%1 で参照を見つけました"},
    {u"Renomeou %1 em %2 arquivo(s)", u"Renamed %1 in %2 file(s)", u"Renombró %1 en %2 archivo(s)",
     u"%1 の名前を %2 ファイルで変更しました"},
    {u"Renomeação semântica aplicada em %1 arquivo(s) (+%2 -%3).",
     u"Semantic rename applied in %1 file(s) (+%2 -%3).",
     u"Renombrado semántico aplicado en %1 archivo(s) (+%2 -%3).",
     u"意味に基づく名前変更を %1 ファイルに適用しました (+%2 -%3)。"},
};

// Registro is written with its namespace because this file sits outside idioma_tabelas and its
// using declaration brings in Entrada alone. The array has static storage duration, so a pointer
// or reference to its rows stays valid until the program ends. The order in which objects of
// different source files are initialised is not fixed by the language, so start-up code in another
// file must not count on this constructor having run already, nor should one table depend on
// another having been handed over first.
const idioma_tabelas::Registro registro(tabela);

} // namespace
