// Translation rows of the worker agent profiles: their list and the editor of one profile.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    // The list
    {u"Perfis de agentes", u"Agent profiles", u"Perfiles de agentes", u"エージェントプロファイル"},
    {u"Novo perfil", u"New profile", u"Nuevo perfil", u"新しいプロファイル"},
    {u"Nenhum perfil personalizado ainda.", u"No custom profile yet.", u"Aún no hay perfiles personalizados.",
     u"カスタムプロファイルはまだありません。"},
    {u"Crie especialistas reutilizáveis para revisão, pesquisa, testes ou outras frentes delegadas.",
     u"Create reusable specialists for review, research, testing or other delegated work.",
     u"Crea especialistas reutilizables para revisión, investigación, pruebas u otros frentes delegados.",
     u"レビュー、調査、テストなど、委任する作業のための再利用できる専門家を作成します。"},
    {u"Criar perfil", u"Create profile", u"Crear perfil", u"プロファイルを作成"},
    {u"Perfis pessoais orientam os trabalhadores que você delega. Eles não alteram a Frota administrativa da "
     u"ZuIA.",
     u"Personal profiles guide the workers you delegate to. They do not change the ZuIA administrative "
     u"Fleet.",
     u"Los perfiles personales orientan a los trabajadores en los que delegas. No cambian la Flota "
     u"administrativa de ZuIA.",
     u"個人プロファイルは、あなたが委任するワーカーを導きます。ZuIA の管理フリートは変更しません。"},
    {u"Modelo herdado", u"Inherited model", u"Modelo heredado", u"継承したモデル"},
    {u"Modelo fixo", u"Fixed model", u"Modelo fijo", u"固定モデル"},
    {u"Todas as ferramentas herdadas", u"All tools inherited", u"Todas las herramientas heredadas",
     u"すべてのツールを継承"},
    {u"{n} ferramenta(s) permitida(s)", u"{n} tool(s) allowed", u"{n} herramienta(s) permitida(s)",
     u"許可されたツール {n} 個"},
    {u"Excluir perfil?", u"Delete profile?", u"¿Eliminar perfil?", u"プロファイルを削除しますか？"},
    {u"O perfil deixa de aparecer em novas delegações. Trabalhadores já iniciados mantêm a fotografia "
     u"original.",
     u"The profile no longer appears in new delegations. Workers already started keep the original snapshot.",
     u"El perfil deja de aparecer en nuevas delegaciones. Los trabajadores ya iniciados mantienen la "
     u"instantánea original.",
     u"このプロファイルは新しい委任に表示されなくなります。開始済みのワーカーは元のスナップショットを保持しま"
     u"す。"},
    // The editor
    {u"Novo perfil de agente", u"New agent profile", u"Nuevo perfil de agente",
     u"新しいエージェントプロファイル"},
    {u"Editar perfil de agente", u"Edit agent profile", u"Editar perfil de agente",
     u"エージェントプロファイルを編集"},
    {u"Defina como este especialista trabalha. As permissões finais sempre serão a interseção entre o chat e "
     u"este perfil.",
     u"Define how this specialist works. The final permissions are always the intersection of the chat and "
     u"this profile.",
     u"Define cómo trabaja este especialista. Los permisos finales siempre serán la intersección entre el "
     u"chat "
     u"y este perfil.",
     u"この専門家の働き方を決めます。最終的な権限は常にチャットとこのプロファイルの共通部分になります。"},
    {u"Cor {n}", u"Colour {n}", u"Color {n}", u"色 {n}"},
    {u"Descrição curta mostrada ao modelo", u"Short description shown to the model",
     u"Descripción corta que se muestra al modelo", u"モデルに表示される短い説明"},
    {u"Herdar da conversa", u"Inherit from the conversation", u"Heredar de la conversación", u"会話から継承"},
    {u"Usar modelo fixo", u"Use a fixed model", u"Usar un modelo fijo", u"固定モデルを使う"},
    {u"Provedor", u"Provider", u"Proveedor", u"プロバイダー"},
    {u"Restringir ferramentas", u"Restrict tools", u"Restringir herramientas", u"ツールを制限"},
    {u"Desligado herda todas as ferramentas do chat. Ligado permite somente as marcadas abaixo.",
     u"Off inherits every tool of the chat. On allows only the ones ticked below.",
     u"Desactivado hereda todas las herramientas del chat. Activado permite solo las marcadas abajo.",
     u"オフではチャットのすべてのツールを継承します。オンでは下でチェックしたものだけを許可します。"},
    {u"Nativas", u"Built-in", u"Nativas", u"組み込み"},
    {u"Nenhuma ferramenta disponível neste aparelho.", u"No tool available on this device.",
     u"No hay herramientas disponibles en este dispositivo.", u"このデバイスで使えるツールはありません。"},
    {u"System prompt", u"System prompt", u"Prompt del sistema", u"システムプロンプト"},
    {u"Descreva o papel e as regras deste agente...", u"Describe this agent's role and rules...",
     u"Describe el papel y las reglas de este agente...",
     u"このエージェントの役割とルールを書いてください..."},
    {u"Injetar AGENTS.md", u"Inject AGENTS.md", u"Inyectar AGENTS.md", u"AGENTS.md を挿入"},
    {u"Inclui as instruções AGENTS.md aplicáveis ao projeto, além das regras normais do Lumora.",
     u"Adds the AGENTS.md instructions that apply to the project, besides Lumora's usual rules.",
     u"Incluye las instrucciones AGENTS.md aplicables al proyecto, además de las reglas normales de Lumora.",
     u"Lumora の通常のルールに加えて、プロジェクトに適用される AGENTS.md の指示を含めます。"},
    {u"Informe um nome.", u"Enter a name.", u"Indica un nombre.", u"名前を入力してください。"},
    {u"Escolha um provedor.", u"Choose a provider.", u"Elige un proveedor.",
     u"プロバイダーを選んでください。"},
    {u"Escolha um modelo.", u"Choose a model.", u"Elige un modelo.", u"モデルを選んでください。"},
    {u"Escolha um projeto para este perfil.", u"Choose a project for this profile.",
     u"Elige un proyecto para este perfil.", u"このプロファイルのプロジェクトを選んでください。"},
    {u"Já existe um perfil com este nome neste escopo.",
     u"A profile with this name already exists in this scope.",
     u"Ya existe un perfil con este nombre en este alcance.",
     u"この範囲には同じ名前のプロファイルがすでにあります。"},
    {u"Revise os campos obrigatórios.", u"Check the required fields.", u"Revisa los campos obligatorios.",
     u"必須項目を確認してください。"},
};

const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
