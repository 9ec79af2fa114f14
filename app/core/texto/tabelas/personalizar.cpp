// Translation rows of the personalise page: its sections, their hints and the add menu.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    {u"Amplie o Lumora com habilidades para tarefas específicas.",
     u"Extend Lumora with skills for specific tasks.",
     u"Amplía Lumora con habilidades para tareas específicas.",
     u"特定のタスク向けのスキルで Lumora を拡張します。"},
    {u"Automações do Lumora", u"Lumora automations", u"Automatizaciones de Lumora",
     u"Lumora のオートメーション"},
    {u"Buscar habilidades", u"Search skills", u"Buscar habilidades", u"スキルを検索"},
    {u"Conectar uma conta", u"Connect an account", u"Conectar una cuenta", u"アカウントを接続"},
    {u"Contas de outros serviços que a IA usa com a sua autorização.",
     u"Accounts of other services the AI uses with your permission.",
     u"Cuentas de otros servicios que la IA usa con tu autorización.",
     u"あなたの許可のもとで AI が使う他のサービスのアカウント。"},
    {u"Ferramentas externas plugadas por servidores MCP.", u"External tools plugged in through MCP servers.",
     u"Herramientas externas conectadas por servidores MCP.", u"MCP サーバー経由で接続された外部ツール。"},
    {u"Instale plugins para o Lumora trabalhar com as suas ferramentas.",
     u"Install plugins so Lumora works with your tools.",
     u"Instala plugins para que Lumora trabaje con tus herramientas.",
     u"プラグインをインストールして、Lumora があなたのツールで作業できるようにします。"},
    {u"Plugin por link", u"Plugin by link", u"Plugin por enlace", u"リンクからプラグイン"},
    {u"Procurar plugins", u"Find plugins", u"Buscar plugins", u"プラグインを探す"},
    {u"Servidor MCP", u"MCP server", u"Servidor MCP", u"MCP サーバー"},
    {u"Servidores MCP", u"MCP servers", u"Servidores MCP", u"MCP サーバー"},
    // The side menu and the strip of what is installed
    {u"Instalados", u"Installed", u"Instalados", u"インストール済み"},
    {u"Nada instalado ainda.", u"Nothing installed yet.", u"Nada instalado todavía.",
     u"まだ何もインストールされていません。"},
    {u"Ver conexões disponíveis", u"View available connections", u"Ver conexiones disponibles",
     u"利用可能な接続を確認"},
    {u"Meus plugins", u"My plugins", u"Mis plugins", u"マイプラグイン"},
};

const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
