// Translation rows of the found agents: their page, the review dialog and the use of an agent.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    {u"Escolha onde procurar", u"Choose where to search", u"Elige dónde buscar", u"検索する場所を選択"},
    {u"Busca somente de leitura. As regras ficam neste aparelho até você escolher Usar este agente.",
     u"Read-only search. The rules stay on this device until you choose Use this agent.",
     u"Búsqueda de solo lectura. Las reglas se quedan en este dispositivo hasta que elijas Usar este agente.",
     u"読み取り専用の検索です。「このエージェントを使う」を選ぶまで、ルールはこのデバイスに残ります。"},
    {u"O que será lido", u"What will be read", u"Qué se leerá", u"読み取られる内容"},
    {u"Nas pastas marcadas: AGENTS.md, CLAUDE.md, GEMINI.md, .codex/AGENTS.md, .claude/agents/*.md, "
     u".claude/skills/*/SKILL.md, .codex/skills/*/SKILL.md, .cursor/rules e .github/copilot-instructions.md. "
     u"Até 4 níveis; sem seguir links.",
     u"In the ticked folders: AGENTS.md, CLAUDE.md, GEMINI.md, .codex/AGENTS.md, .claude/agents/*.md, "
     u".claude/skills/*/SKILL.md, .codex/skills/*/SKILL.md, .cursor/rules and "
     u".github/copilot-instructions.md. "
     u"Up to 4 levels; links are not followed.",
     u"En las carpetas marcadas: AGENTS.md, CLAUDE.md, GEMINI.md, .codex/AGENTS.md, .claude/agents/*.md, "
     u".claude/skills/*/SKILL.md, .codex/skills/*/SKILL.md, .cursor/rules y .github/copilot-instructions.md. "
     u"Hasta 4 niveles; sin seguir enlaces.",
     u"チェックしたフォルダー内: AGENTS.md、CLAUDE.md、GEMINI.md、.codex/AGENTS.md、.claude/agents/*.md、"
     u".claude/skills/*/SKILL.md、.codex/skills/*/SKILL.md、.cursor/rules、.github/copilot-instructions.md。"
     u"最大4階層まで。リンクはたどりません。"},
    {u"Configurações de ferramentas externas: apenas os nomes cadastrados; comandos, tokens e variáveis não "
     u"são "
     u"importados. Arquivos .env, histórico de conversas e chaves não entram na busca.",
     u"External tool settings: only the registered names; commands, tokens and variables are not imported. "
     u".env "
     u"files, conversation history and keys are never searched.",
     u"Ajustes de herramientas externas: solo los nombres registrados; no se importan comandos, tokens "
     u"ni "
     u"variables. Los archivos .env, el historial de conversaciones y las claves no entran en la búsqueda.",
     u"外部ツールの設定: 登録された名前のみ。コマンド、トークン、変数は取り込みません。.env ファイル、"
     u"会話履歴、キーは検索対象外です。"},
    {u"Incluir configurações pessoais", u"Include personal settings", u"Incluir configuraciones personales",
     u"個人設定を含める"},
    {u"Somente regras e habilidades em ~/.claude e ~/.codex, e nomes nos arquivos de configuração. No SSH, "
     u"usa a "
     u"pasta pessoal da conexão selecionada.",
     u"Only rules and skills in ~/.claude and ~/.codex, and names in the settings files. Over SSH, the "
     u"selected "
     u"connection's home folder is used.",
     u"Solo reglas y habilidades en ~/.claude y ~/.codex, y nombres en los archivos de configuración. En "
     u"SSH, usa la "
     u"carpeta personal de la conexión seleccionada.",
     u"~/.claude と ~/.codex のルールとスキル、設定ファイル内の名前のみ。SSH "
     u"では選択した接続のホームフォルダーを"
     u"使います。"},
    {u"Incluir ferramentas externas", u"Include external tools", u"Incluir herramientas externas",
     u"外部ツールを含める"},
    {u"Nomes de .mcp.json, .cursor/mcp.json, .vscode/mcp.json, .codex/config.toml e Claude Desktop; catálogo "
     u"já "
     u"conectado ao Lumora.",
     u"Names from .mcp.json, .cursor/mcp.json, .vscode/mcp.json, .codex/config.toml and Claude Desktop; the "
     u"catalogue "
     u"already connected to Lumora.",
     u"Nombres de .mcp.json, .cursor/mcp.json, .vscode/mcp.json, .codex/config.toml y Claude Desktop; "
     u"catálogo ya "
     u"conectado a Lumora.",
     u".mcp.json、.cursor/mcp.json、.vscode/mcp.json、.codex/config.toml、Claude Desktop の名前と、Lumora に"
     u"接続済みのカタログ。"},
    {u"Incluir serviços da VPS", u"Include VPS services", u"Incluir servicios del VPS",
     u"VPS のサービスを含める"},
    {u"Somente nomes: serviços em execução, contêineres, /etc/cron.d e /opt/*/agents. Não lê comandos de "
     u"inicialização nem conteúdo de tarefas agendadas.",
     u"Names only: running services, containers, /etc/cron.d and /opt/*/agents. Start-up commands and the "
     u"content "
     u"of scheduled jobs are not read.",
     u"Solo nombres: servicios en ejecución, contenedores, /etc/cron.d y /opt/*/agents. No lee comandos de "
     u"inicio ni "
     u"el contenido de tareas programadas.",
     u"名前のみ: 実行中のサービス、コンテナー、/etc/cron.d、/opt/*/agents。起動コマンドや予約タスクの内容は"
     u"読み取りません。"},
    {u"Procurar agentes", u"Search for agents", u"Buscar agentes", u"エージェントを検索"},
    {u"Reescanear", u"Scan again", u"Volver a escanear", u"再スキャン"},
    {u"Não foi possível concluir a busca. Confira as permissões e a conexão SSH.",
     u"The search could not be completed. Check the permissions and the SSH connection.",
     u"No se pudo completar la búsqueda. Revisa los permisos y la conexión SSH.",
     u"検索を完了できませんでした。権限と SSH 接続を確認してください。"},
    {u"O destino não está disponível. Confira a conexão, o plano e as permissões.",
     u"The destination is not available. Check the connection, the plan and the permissions.",
     u"El destino no está disponible. Revisa la conexión, el plan y los permisos.",
     u"接続先を利用できません。接続、プラン、権限を確認してください。"},
    {u"Busca parcial: alguma fonte não pôde ser lida ou atingiu o limite. Escolha pastas menores e confira a "
     u"conexão.",
     u"Partial search: a source could not be read or reached its limit. Choose smaller folders and check the "
     u"connection.",
     u"Búsqueda parcial: alguna fuente no se pudo leer o alcanzó el límite. Elige carpetas más pequeñas y "
     u"revisa la "
     u"conexión.",
     u"部分的な検索: 読み取れないソースがあるか、上限に達しました。小さいフォルダーを選び、接続を確認して"
     u"ください。"},
    {u"Nenhum agente encontrado nas fontes escolhidas.", u"No agents found in the chosen sources.",
     u"No se encontraron agentes en las fuentes elegidas.",
     u"選択したソースにエージェントは見つかりませんでした。"},
    {u"Ferramentas", u"Tools", u"Herramientas", u"ツール"},
    {u"Referência encontrada. Configure a conexão em Personalizar para usá-la; nenhum processo será iniciado "
     u"pela "
     u"descoberta.",
     u"Reference found. Set up the connection in Personalise to use it; the discovery starts no process.",
     u"Referencia encontrada. Configura la conexión en Personalizar para usarla; la detección no inicia "
     u"ningún "
     u"proceso.",
     u"参照が見つかりました。使うには「カスタマイズ」で接続を設定してください。検出でプロセスが起動することは"
     u"ありません。"},
    {u"Ver referência", u"View reference", u"Ver referencia", u"参照を表示"},
    {u"Usar este agente", u"Use this agent", u"Usar este agente", u"このエージェントを使う"},
    {u"Confira as regras antes de continuar. Usar salva um perfil neste aparelho e inclui estas regras e a "
     u"localização na nova conversa sincronizada. Ao enviar uma mensagem, o modelo escolhido recebe o "
     u"contexto. "
     u"As permissões do Lumora continuam valendo.",
     u"Check the rules before you go on. Using it saves a profile on this device and puts these rules and "
     u"the "
     u"location in the new synced conversation. When you send a message, the chosen model receives the "
     u"context. "
     u"Lumora's permissions still apply.",
     u"Revisa las reglas antes de continuar. Usarlo guarda un perfil en este dispositivo e incluye estas "
     u"reglas y la "
     u"ubicación en el nuevo chat sincronizado. Al enviar un mensaje, el modelo elegido recibe el "
     u"contexto. "
     u"Los permisos de Lumora siguen vigentes.",
     u"続ける前にルールを確認してください。使うとこのデバイスにプロファイルが保存され、これらのルールと場所が"
     u"新しい同期済み会話に含まれます。メッセージを送ると、選んだモデルがそのコンテキストを受け取ります。"
     u"Lumora の権限は引き続き適用されます。"},
    {u"Sem regras de texto nesta fonte.", u"No text rules in this source.",
     u"Sin reglas de texto en esta fuente.", u"このソースにはテキストのルールがありません。"},
};

const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
