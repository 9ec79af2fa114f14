// Translation rows of installing a plugin: its sheet, the link dialog, the file's refusals and
// the plugins and hooks sections' explanations.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    {u"De", u"By", u"De", u"作成者"},
    {u"Ele entra desligado. Nada roda até você ligar.",
     u"It arrives switched off. Nothing runs until you switch it on.",
     u"Llega desactivado. Nada se ejecuta hasta que lo actives.",
     u"オフの状態で追加されます。オンにするまで何も動きません。"},
    {u"Endereço HTTPS do manifesto", u"Manifest HTTPS address", u"Dirección HTTPS del manifiesto",
     u"マニフェストの HTTPS アドレス"},
    {u"Instalado (desligado)", u"Installed (off)", u"Instalado (desactivado)", u"インストール済み（オフ）"},
    {u"Instalar de um arquivo", u"Install from a file", u"Instalar desde un archivo",
     u"ファイルからインストール"},
    {u"Não consegui ler o arquivo.", u"Could not read the file.", u"No pude leer el archivo.",
     u"ファイルを読み取れませんでした。"},
    {u"O arquivo não é um JSON válido.", u"The file is not valid JSON.", u"El archivo no es un JSON válido.",
     u"ファイルが有効な JSON ではありません。"},
    {u"Permissões que ele pede:", u"Permissions it asks for:", u"Permisos que solicita:", u"要求する権限："},
    {u"Plugin de um arquivo", u"Plugin from a file", u"Plugin desde un archivo", u"ファイルからプラグイン"},
    {u"Reagem a eventos do trabalho: ferramenta, checkpoint, tarefa e cancelamento.",
     u"They react to work events: tool, checkpoint, task and cancellation.",
     u"Reaccionan a eventos del trabajo: herramienta, checkpoint, tarea y cancelación.",
     u"作業のイベント（ツール、チェックポイント、タスク、キャンセル）に反応します。"},
    {u"Um plugin só agrupa o que já existe. Ele nasce desligado e nada é copiado ou renomeado.",
     u"A plugin only groups what already exists. It starts switched off and nothing is copied or renamed.",
     u"Un plugin solo agrupa lo que ya existe. Nace desactivado y nada se copia ni se renombra.",
     u"プラグインは既存のものをまとめるだけです。オフの状態で始まり、何もコピーや名前変更はされません。"},
    {u"Vai conectar estes servidores:", u"It will connect these servers:", u"Conectará estos servidores:",
     u"次のサーバーに接続します："},
    // The store's page.
    {u"Loja de plugins", u"Plugin store", u"Tienda de plugins", u"プラグインストア"},
    {u"Loja", u"Store", u"Tienda", u"ストア"},
    {u"Não consegui abrir a loja", u"I couldn't open the store", u"No pude abrir la tienda",
     u"ストアを開けませんでした"},
    {u"Nenhum plugin publicado ainda.", u"No plugin published yet.", u"Todavía no hay plugins publicados.",
     u"公開されたプラグインはまだありません。"},
    {u"Você ainda pode instalar por link, no ícone acima.",
     u"You can still install by link, with the icon above.",
     u"Aún puedes instalar por enlace, con el icono de arriba.",
     u"上のアイコンからリンクでインストールすることもできます。"},
    {u"instalado", u"installed", u"instalado", u"インストール済み"},
};

const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
