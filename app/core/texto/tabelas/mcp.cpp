// Translation rows of the MCP page, the MCP store and its install dialog, the events client's
// failures and the report orders answered in a chat.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    // The page and the store
    {u"Servidores configurados", u"Configured servers", u"Servidores configurados", u"設定済みのサーバー"},
    {u"Nenhum servidor MCP configurado.", u"No MCP server is set up.", u"No hay ningún servidor MCP configurado.",
     u"MCP サーバーはまだ設定されていません。"},
    {u"Processo neste computador", u"Process on this computer", u"Proceso en este equipo", u"このコンピューターのプロセス"},
    {u"Loja MCP", u"MCP store", u"Tienda MCP", u"MCP ストア"},
    {u"Servidores revisados que você adiciona com um toque. Pacotes locais são instalados numa pasta privada e "
     u"conferidos antes de rodar.",
     u"Reviewed servers you add with one tap. Local packages are installed in a private folder and checked before "
     u"they run.",
     u"Servidores revisados que agregas con un toque. Los paquetes locales se instalan en una carpeta privada y se "
     u"verifican antes de ejecutarse.",
     u"ワンタップで追加できるレビュー済みのサーバーです。ローカルパッケージは専用フォルダーにインストールされ、実行前に検証されます。"},
    {u"Carregar loja", u"Load store", u"Cargar tienda", u"ストアを読み込む"},
    {u"A loja não tem servidores agora.", u"The store has no servers right now.",
     u"La tienda no tiene servidores ahora.", u"現在ストアにサーバーはありません。"},
    {u"Não foi possível carregar o catálogo MCP", u"Couldn't load the MCP catalogue",
     u"No se pudo cargar el catálogo MCP", u"MCP カタログを読み込めませんでした"},
    {u"Em implementação", u"Coming soon", u"En desarrollo", u"準備中"},
    {u"Conecta pela sua conta Lumora.", u"Connects through your Lumora account.",
     u"Se conecta a través de tu cuenta Lumora.", u"Lumora アカウント経由で接続します。"},
    {u"Não roda neste sistema.", u"Doesn't run on this system.", u"No funciona en este sistema.",
     u"このシステムでは動作しません。"},
    {u"Servidor adicionado: {nome}", u"Server added: {nome}", u"Servidor agregado: {nome}",
     u"サーバーを追加しました: {nome}"},

    // The install dialog
    {u"Instalar", u"Install", u"Instalar", u"インストール"},
    {u"Conferindo o pacote revisado", u"Checking the reviewed package", u"Comprobando el paquete revisado",
     u"レビュー済みパッケージを確認しています"},
    {u"Baixando pacote", u"Downloading package", u"Descargando paquete", u"パッケージをダウンロードしています"},
    {u"Verificando integridade", u"Verifying integrity", u"Verificando integridad", u"整合性を検証しています"},
    {u"Instalando dependências", u"Installing dependencies", u"Instalando dependencias", u"依存関係をインストールしています"},
    {u"O npm está montando o servidor numa pasta privada do Lumora.",
     u"npm is setting up the server in a private Lumora folder.",
     u"npm está preparando el servidor en una carpeta privada de Lumora.",
     u"npm が Lumora の専用フォルダーにサーバーを構築しています。"},
    {u"Pacote instalado", u"Package installed", u"Paquete instalado", u"パッケージをインストールしました"},
    {u"A instalação não terminou", u"The installation didn't finish", u"La instalación no terminó",
     u"インストールが完了しませんでした"},
    {u"Não feche o Lumora. O servidor só será marcado como instalado depois de baixar, verificar e responder ao "
     u"teste.",
     u"Don't close Lumora. The server is marked as installed only after it is downloaded, verified and answers the "
     u"test.",
     u"No cierres Lumora. El servidor solo se marcará como instalado después de descargarse, verificarse y responder "
     u"a la prueba.",
     u"Lumora を閉じないでください。サーバーはダウンロード、検証、テストへの応答が済んでからインストール済みになります。"},
    {u"Tentar novamente", u"Try again", u"Intentar de nuevo", u"もう一度試す"},
    {u"Continuar e testar", u"Continue and test", u"Continuar y probar", u"続けてテスト"},
    {u"Instale o Node.js 20 ou mais recente para usar este MCP.", u"Install Node.js 20 or newer to use this MCP.",
     u"Instala Node.js 20 o posterior para usar este MCP.", u"この MCP を使うには Node.js 20 以降をインストールしてください。"},
    {u"O registry não devolveu um pacote verificável.", u"The registry didn't return a verifiable package.",
     u"El registro no devolvió un paquete verificable.", u"レジストリーは検証可能なパッケージを返しませんでした。"},
    {u"O pacote baixado não confere com o SHA-512 publicado.",
     u"The downloaded package doesn't match the published SHA-512.",
     u"El paquete descargado no coincide con el SHA-512 publicado.",
     u"ダウンロードしたパッケージが公開された SHA-512 と一致しません。"},
    {u"O pacote baixado não confere com o SHA-256 revisado.",
     u"The downloaded package doesn't match the reviewed SHA-256.",
     u"El paquete descargado no coincide con el SHA-256 revisado.",
     u"ダウンロードしたパッケージがレビュー済みの SHA-256 と一致しません。"},
    {u"Node.js/npm não foi encontrado neste computador.", u"Node.js/npm wasn't found on this computer.",
     u"No se encontró Node.js/npm en este equipo.", u"このコンピューターに Node.js/npm が見つかりませんでした。"},
    {u"A instalação segura não encontrou o executável final.",
     u"The safe installation didn't find the final executable.",
     u"La instalación segura no encontró el ejecutable final.", u"安全なインストールで最終的な実行ファイルが見つかりませんでした。"},

    // The events client
    {u"Não consegui falar com o servidor. Tente de novo.", u"I couldn't reach the server. Try again.",
     u"No pude comunicarme con el servidor. Inténtalo de nuevo.", u"サーバーに接続できませんでした。もう一度お試しください。"},
    {u"Não foi possível ativar as notificações do MCP.", u"Couldn't turn on the MCP notifications.",
     u"No se pudieron activar las notificaciones del MCP.", u"MCP の通知をオンにできませんでした。"},
    {u"Não foi possível cancelar a assinatura remota do MCP.", u"Couldn't cancel the MCP's remote subscription.",
     u"No se pudo cancelar la suscripción remota del MCP.", u"MCP のリモート購読を解除できませんでした。"},

    // Report orders in a chat
    {u"Pronto: vou mandar «{nome}» {agenda} aqui no Lumora.", u"Done: I'll send «{nome}» {agenda} here in Lumora.",
     u"Listo: enviaré «{nome}» {agenda} aquí en Lumora.", u"完了: «{nome}» を {agenda} にここ Lumora で送ります。"},
    {u"Relatório «{nome}» pausado.", u"Report «{nome}» paused.", u"Informe «{nome}» en pausa.",
     u"レポート «{nome}» を一時停止しました。"},
    {u"Relatório «{nome}» retomado.", u"Report «{nome}» resumed.", u"Informe «{nome}» reanudado.",
     u"レポート «{nome}» を再開しました。"},
    {u"Relatório «{nome}» removido.", u"Report «{nome}» removed.", u"Informe «{nome}» eliminado.",
     u"レポート «{nome}» を削除しました。"},
    {u"Diga o nome exato do relatório.", u"Tell me the report's exact name.", u"Dime el nombre exacto del informe.",
     u"レポートの正確な名前を教えてください。"},
    {u"Nenhum relatório programado nesta conexão.", u"No scheduled report on this connection.",
     u"No hay informes programados en esta conexión.", u"この接続に予定されたレポートはありません。"},
};

// One object hands over the four groups of rows together: the page and store, the install dialog,
// the events client and the report orders. The comments between the groups have no effect on the
// data, so a row can move from one group to another without changing which strings it holds; only
// its place in the array changes. The object is const and sits at namespace scope, so it lives for
// the whole run and needs no call from elsewhere in this file to be created.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
