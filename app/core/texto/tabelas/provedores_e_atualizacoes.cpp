// Choosing and keeping providers: the provider picker with its groups and presets, the
// local server search, and the updates of the official clients.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

constexpr Entrada tabela[] = {
    {u"Não rodou", u"Not run", u"No se ejecutó", u"未実行"},
    {u"Esta prova não rodou.", u"This check did not run.", u"Esta prueba no se ejecutó.",
     u"このチェックは実行されませんでした。"},
    {u"Conversa: o modelo responde e transmite a resposta.",
     u"Chat: the model answers and streams its reply.",
     u"Conversación: el modelo responde y transmite la respuesta.",
     u"チャット: モデルは応答し、返答をストリーミングします。"},
    {u"Conversa: o modelo não transmitiu uma resposta completa.",
     u"Chat: the model did not stream a complete reply.",
     u"Conversación: el modelo no transmitió una respuesta completa.",
     u"チャット: モデルは完全な返答をストリーミングしませんでした。"},
    {u"O provedor mandou uma linha de eventos grande demais (mais de 64 MB).",
     u"The provider sent a line of events that is too long (over 64 MB).",
     u"El proveedor envió una línea de eventos demasiado larga (más de 64 MB).",
     u"プロバイダーが長すぎるイベント行を送ってきました (64 MB を超えています)。"},
    {u"Escolher provedor", u"Choose a provider", u"Elegir proveedor", u"プロバイダーを選ぶ"},
    {u"Escolha o provedor", u"Choose the provider", u"Elige el proveedor", u"プロバイダーを選択"},
    {u"Procurando…", u"Searching…", u"Buscando…", u"検索中…"},
    {u"Encontrar servidor neste computador", u"Find a server on this computer",
     u"Buscar servidor en este equipo", u"このコンピューターでサーバーを探す"},
    {u"Nenhum servidor local respondeu neste computador.", u"No local server answered on this computer.",
     u"Ningún servidor local respondió en este equipo.",
     u"このコンピューターのローカルサーバーは応答しませんでした。"},
    {u"Mais de um servidor encontrado. Escolha abaixo.", u"More than one server found. Choose one below.",
     u"Se encontró más de un servidor. Elige uno abajo.",
     u"複数のサーバーが見つかりました。下から選んでください。"},
    // The picker's groups.
    {u"Da casa", u"From Lumora", u"De Lumora", u"Lumora 提供"},
    {u"Assinaturas oficiais", u"Official subscriptions", u"Suscripciones oficiales",
     u"公式サブスクリプション"},
    {u"Neste computador", u"On this computer", u"En este equipo", u"このコンピューター"},
    {u"Na nuvem", u"In the cloud", u"En la nube", u"クラウド"},
    {u"Personalizado", u"Custom", u"Personalizado", u"カスタム"},
    // The presets.
    {u"OpenAI Codex (minha conta)", u"OpenAI Codex (my account)", u"OpenAI Codex (mi cuenta)",
     u"OpenAI Codex（自分のアカウント）"},
    {u"Claude (minha conta)", u"Claude (my account)", u"Claude (mi cuenta)", u"Claude（自分のアカウント）"},
    {u"Google Gemini (minha conta)", u"Google Gemini (my account)", u"Google Gemini (mi cuenta)",
     u"Google Gemini（自分のアカウント）"},
    {u"GitHub Copilot (minha conta)", u"GitHub Copilot (my account)", u"GitHub Copilot (mi cuenta)",
     u"GitHub Copilot（自分のアカウント）"},
    {u"Qwen Alibaba (minha conta)", u"Qwen Alibaba (my account)", u"Qwen Alibaba (mi cuenta)",
     u"Qwen Alibaba（自分のアカウント）"},
    {u"Z.ai (minha conta)", u"Z.ai (my account)", u"Z.ai (mi cuenta)", u"Z.ai（自分のアカウント）"},
    {u"DeepSeek (minha conta)", u"DeepSeek (my account)", u"DeepSeek (mi cuenta)",
     u"DeepSeek（自分のアカウント）"},
    {u"Muse Code (minha conta)", u"Muse Code (my account)", u"Muse Code (mi cuenta)",
     u"Muse Code（自分のアカウント）"},
    {u"Personalizado (compatível com OpenAI)", u"Custom (OpenAI-compatible)",
     u"Personalizado (compatible con OpenAI)", u"カスタム（OpenAI 互換）"},
    {u"Provedor sugerido. Crie a conta e use sua chave pessoal.",
     u"Suggested provider. Create an account and use your personal key.",
     u"Proveedor sugerido. Crea la cuenta y usa tu clave personal.",
     u"おすすめのプロバイダーです。アカウントを作成し、個人用のキーを使ってください。"},
    {u"Usa o Coding Plan ou a chave da Alibaba configurados no Qwen Code oficial.",
     u"Uses the Coding Plan or the Alibaba key set up in the official Qwen Code.",
     u"Usa el Coding Plan o la clave de Alibaba configurados en el Qwen Code oficial.",
     u"公式 Qwen Code に設定した Coding Plan または Alibaba のキーを使います。"},
    {u"Compatível com OpenAI.", u"OpenAI-compatible.", u"Compatible con OpenAI.", u"OpenAI 互換。"},
    {u"Use sua própria chave da API de modelos da Meta; o uso é cobrado na sua conta.",
     u"Use your own key for Meta's model API; usage is billed to your account.",
     u"Usa tu propia clave de la API de modelos de Meta; el uso se cobra en tu cuenta.",
     u"Meta のモデル API の自分のキーを使います。利用料金はご自身のアカウントに請求されます。"},
    {u"Modelos do Ollama rodando neste computador.", u"Ollama models running on this computer.",
     u"Modelos de Ollama que se ejecutan en este equipo.",
     u"このコンピューターで動いている Ollama のモデル。"},
    {u"Servidor local compatível com OpenAI do LM Studio.", u"LM Studio's local OpenAI-compatible server.",
     u"Servidor local de LM Studio compatible con OpenAI.", u"LM Studio の OpenAI 互換ローカルサーバー。"},
    {u"Servidor local do llama.cpp em modo OpenAI.", u"llama.cpp's local server in OpenAI mode.",
     u"Servidor local de llama.cpp en modo OpenAI.", u"OpenAI モードで動く llama.cpp のローカルサーバー。"},
    {u"Qualquer endpoint /v1/chat/completions.", u"Any /v1/chat/completions endpoint.",
     u"Cualquier endpoint /v1/chat/completions.", u"任意の /v1/chat/completions エンドポイント。"},
    // Updates of the official clients.
    {u"Atualizações disponíveis", u"Updates available", u"Actualizaciones disponibles",
     u"利用可能なアップデート"},
    {u"Provedores da sua conta em dia", u"Your account's providers are up to date",
     u"Los proveedores de tu cuenta están al día", u"アカウントのプロバイダーは最新です"},
    {u"Conferir", u"Check", u"Comprobar", u"確認"},
    {u"Atualizar todos", u"Update all", u"Actualizar todos", u"すべて更新"},
    {u"Atualizar automaticamente", u"Update automatically", u"Actualizar automáticamente", u"自動で更新"},
    {u"Ao abrir o app e uma vez por dia, pelo instalador oficial de cada provedor, sem interromper "
     u"conversas.",
     u"When the app opens and once a day, through each provider's official installer, without interrupting "
     u"chats.",
     u"Al abrir la app y una vez al día, con el instalador oficial de cada proveedor, sin interrumpir "
     u"conversaciones.",
     u"アプリを開いたときと 1 日 1 "
     u"回、各プロバイダーの公式インストーラーで更新します。会話は中断されません。"},
    {u"Copiar", u"Copy", u"Copiar", u"コピー"},
    {u"Verificando compatibilidade Code…", u"Checking Code compatibility…",
     u"Verificando compatibilidad con Code…", u"Code との互換性を確認中…"},
    {u"Há uma conversa usando este provedor agora. Atualize quando ela terminar.",
     u"A chat is using this provider right now. Update it when that chat finishes.",
     u"Hay una conversación usando este proveedor ahora. Actualízalo cuando termine.",
     u"現在このプロバイダーを使っている会話があります。会話が終わってから更新してください。"},
    {u"Já existe uma atualização em andamento.", u"An update is already in progress.",
     u"Ya hay una actualización en curso.", u"すでにアップデートを実行中です。"},
    {u"Cliente oficial não encontrado neste computador.", u"Official client not found on this computer.",
     u"No se encontró el cliente oficial en este equipo.",
     u"このコンピューターに公式クライアントが見つかりません。"},
    {u"Este cliente não oferece atualização automática neste computador.",
     u"This client doesn't offer automatic updates on this computer.",
     u"Este cliente no ofrece actualización automática en este equipo.",
     u"このクライアントは、このコンピューターでの自動アップデートに対応していません。"},
    // Plan mode with an official client.
    {u"O Plano com a assinatura Claude Code ainda não tem isolamento de políticas gerenciadas auditado. Use "
     u"uma "
     u"API ou IA local.",
     u"Plan with the Claude Code subscription doesn't have audited managed-policy isolation yet. Use an API "
     u"or "
     u"local AI.",
     u"El Plan con la suscripción de Claude Code todavía no tiene un aislamiento de políticas gestionadas "
     u"auditado. Usa una API o IA local.",
     u"Claude Code のサブスクリプションによるプランには、監査済みの管理ポリシー分離がまだありません。API "
     u"またはローカル AI を使ってください。"},
    {u"Este sistema ainda não tem isolamento de leitura auditado para o Plano deste cliente.",
     u"This system doesn't have audited read isolation for this client's Plan yet.",
     u"Este sistema todavía no tiene aislamiento de lectura auditado para el Plan de este cliente.",
     u"このシステムには、このクライアントのプラン用の監査済み読み取り分離がまだありません。"},
    {u"Este cliente oficial ainda não oferece investigação com isolamento de leitura verificável no Lumora. "
     u"Escolha outro provedor para criar o plano; a execução só começa após sua aprovação.",
     u"This official client doesn't offer investigation with verifiable read isolation in Lumora yet. Choose "
     u"another provider to create the plan; nothing runs until you approve it.",
     u"Este cliente oficial todavía no ofrece investigación con aislamiento de lectura verificable en "
     u"Lumora. "
     u"Elige otro proveedor para crear el plan; la ejecución solo empieza tras tu aprobación.",
     u"この公式クライアントは、Lumora "
     u"で検証可能な読み取り分離による調査にまだ対応していません。プランの作成には"
     u"別のプロバイダーを選んでください。実行はあなたが承認してから始まります。"},
    {u"O modo Plano deste cliente precisa da ponte interna de leitura do Lumora.",
     u"This client's Plan mode needs Lumora's internal read bridge.",
     u"El modo Plan de este cliente necesita el puente interno de lectura de Lumora.",
     u"このクライアントのプランモードには、Lumora の内部読み取りブリッジが必要です。"},
    {u"Escolha um modelo específico antes de iniciar o Plano.", u"Choose a specific model before starting the Plan.",
     u"Elige un modelo específico antes de iniciar el Plan.", u"プランを始める前に、特定のモデルを選んでください。"},
    {u"O modo Plano exige uma configuração temporária isolada.",
     u"Plan mode requires an isolated temporary configuration.",
     u"El modo Plan exige una configuración temporal aislada.",
     u"プランモードには、分離された一時的な設定が必要です。"},
    // A turn of an official client: its command line, images, tool bridge and output.
    {u"Runtime oficial desconhecido: {id}", u"Unknown official runtime: {id}",
     u"Runtime oficial desconocido: {id}", u"不明な公式ランタイム: {id}"},
    {u"Não foi possível criar a pasta {pasta}.", u"Couldn't create the folder {pasta}.",
     u"No se pudo crear la carpeta {pasta}.", u"フォルダー {pasta} を作成できませんでした。"},
    {u"Não foi possível gravar as imagens anexadas para o cliente.",
     u"Couldn't write the attached images for the client.",
     u"No se pudieron guardar las imágenes adjuntas para el cliente.",
     u"クライアント用に添付画像を書き込めませんでした。"},
    {u"A ponte de ferramentas do cliente não conseguiu abrir uma porta local.",
     u"The client's tool bridge couldn't open a local port.",
     u"El puente de herramientas del cliente no pudo abrir un puerto local.",
     u"クライアントのツールブリッジがローカルポートを開けませんでした。"},
    {u"A ferramenta falhou: {erro}", u"The tool failed: {erro}", u"La herramienta falló: {erro}",
     u"ツールが失敗しました: {erro}"},
    {u"Falhou {nome}", u"Failed {nome}", u"Falló {nome}", u"{nome} が失敗しました"},
    {u"Ferramenta de arquivo fora do escopo.", u"File tool out of scope.",
     u"Herramienta de archivo fuera de alcance.", u"範囲外のファイルツールです。"},
    {u"Comando concluído", u"Command finished", u"Comando completado", u"コマンドが完了しました"},
    {u"Comando falhou", u"Command failed", u"El comando falló", u"コマンドが失敗しました"},
    {u"O Google encerrou o acesso de contas pessoais pelo Gemini CLI. Esta assinatura não pode ser usada como "
     u"provedor dentro do Lumora. Contas Enterprise compatíveis continuam funcionando; para uma conta pessoal, "
     u"use o provedor Gemini por chave de API. O Antigravity é um aplicativo separado e o Google não oferece "
     u"uma integração oficial dele com o Lumora.",
     u"Google ended access for personal accounts through the Gemini CLI. This subscription can't be used as a "
     u"provider inside Lumora. Compatible Enterprise accounts keep working; for a personal account, use the "
     u"Gemini provider with an API key. Antigravity is a separate app and Google offers no official "
     u"integration of it with Lumora.",
     u"Google cerró el acceso de las cuentas personales a través de Gemini CLI. Esta suscripción no puede "
     u"usarse como proveedor dentro de Lumora. Las cuentas Enterprise compatibles siguen funcionando; para una "
     u"cuenta personal, usa el proveedor Gemini con clave de API. Antigravity es una aplicación aparte y Google "
     u"no ofrece una integración oficial de ella con Lumora.",
     u"Google は Gemini CLI による個人アカウントのアクセスを終了しました。このサブスクリプションは Lumora "
     u"内のプロバイダーとして使えません。対応する Enterprise アカウントは引き続き使えます。個人アカウントでは、"
     u"API キーによる Gemini プロバイダーを使ってください。Antigravity は別のアプリで、Google は Lumora "
     u"との公式な連携を提供していません。"},
    // The notices of an update of an official client (pieces joined around the client's name).
    {u"atualizado para", u"updated to", u"actualizado a", u"を更新しました:"},
    {u"modelos novos", u"new models", u"modelos nuevos", u"新しいモデル"},
    {u"Não consegui atualizar o", u"Could not update", u"No pude actualizar", u"更新できませんでした:"},
    {u"Veja o passo manual em Ajustes › Provedores.", u"See the manual step in Settings › Providers.",
     u"Consulta el paso manual en Ajustes › Proveedores.",
     u"設定 › プロバイダーで手動の手順を確認してください。"},
    // The verdicts and probe details of the model certification.
    {u"O transporte não implementa tool calling.", u"The transport does not implement tool calling.",
     u"El transporte no implementa llamadas a herramientas.",
     u"このトランスポートはツール呼び出しに対応していません。"},
    {u"A primeira rodada não pediu a ferramenta com os argumentos esperados.",
     u"The first round did not call the tool with the expected arguments.",
     u"La primera ronda no llamó a la herramienta con los argumentos esperados.",
     u"最初のラウンドで、期待した引数でツールが呼び出されませんでした。"},
    {u"O modelo não finalizou com o comprovante produzido pela segunda execução.",
     u"The model did not finish with the proof produced by the second run.",
     u"El modelo no terminó con el comprobante producido por la segunda ejecución.",
     u"モデルは2回目の実行で生成された証明で終了しませんでした。"},
    {u"Duas rodadas foram executadas, devolvidas ao modelo e finalizadas com comprovante.",
     u"Two rounds were run, returned to the model and finished with the proof.",
     u"Se ejecutaron dos rondas, se devolvieron al modelo y terminaron con el comprobante.",
     u"2回のラウンドが実行され、モデルに返され、証明で完了しました。"},
    {u"Configure context_window/context_length antes da homologação.",
     u"Set context_window/context_length before the certification.",
     u"Configura context_window/context_length antes de la certificación.",
     u"認定の前に context_window/context_length を設定してください。"},
    {u"A instância original não confirmou o estado a persistir.",
     u"The original instance did not confirm the state to keep.",
     u"La instancia original no confirmó el estado que debía guardarse.",
     u"元のインスタンスは保存する状態を確認しませんでした。"},
    {u"O histórico persistido ficou ilegível.", u"The saved history became unreadable.",
     u"El historial guardado quedó ilegible.", u"保存した履歴が読めなくなりました。"},
    {u"Histórico persistido foi recarregado por uma nova requisição independente.",
     u"The saved history was reloaded by a new, independent request.",
     u"El historial guardado se recargó con una nueva solicitud independiente.",
     u"保存した履歴が新しい独立したリクエストで再読み込みされました。"},
    {u"A nova requisição não recuperou o estado persistido.",
     u"The new request did not recover the saved state.",
     u"La nueva solicitud no recuperó el estado guardado.",
     u"新しいリクエストは保存した状態を復元しませんでした。"},
    {u"O stream terminou antes do deadline controlado.", u"The stream ended before the controlled deadline.",
     u"El stream terminó antes del plazo controlado.", u"制御した期限の前にストリームが終了しました。"},
    {u"O stream terminou antes de receber o cancelamento.",
     u"The stream ended before it received the cancellation.",
     u"El stream terminó antes de recibir la cancelación.",
     u"キャンセルを受け取る前にストリームが終了しました。"},
    {u"Streaming entregou conteúdo e término.", u"Streaming delivered content and an ending.",
     u"El streaming entregó contenido y final.", u"ストリーミングは内容と終了を届けました。"},
    {u"Streaming não entregou delta e término de forma íntegra.",
     u"Streaming did not deliver its pieces and ending intact.",
     u"El streaming no entregó los fragmentos y el final de forma íntegra.",
     u"ストリーミングは断片と終了を完全に届けませんでした。"},
    {u"Matriz Code completa aprovada.", u"Full Code matrix approved.", u"Matriz Code completa aprobada.",
     u"Code マトリクス全体が承認されました。"},
    {u"Uma ou mais provas da matriz Code falharam.", u"One or more probes of the Code matrix failed.",
     u"Una o más pruebas de la matriz Code fallaron.", u"Code マトリクスのテストが1つ以上失敗しました。"},
    {u"A prova de timeout ainda não foi executada.", u"The timeout probe has not run yet.",
     u"La prueba de tiempo límite aún no se ejecutó.", u"タイムアウトのテストはまだ実行されていません。"},
    {u"O marcador final se perdeu no contexto extenso.", u"The final marker was lost in the long context.",
     u"El marcador final se perdió en el contexto extenso.",
     u"長いコンテキストの中で最後のマーカーが失われました。"},
    {u"O modelo não informou um limite de contexto certificável.",
     u"The model did not state a context limit that can be certified.",
     u"El modelo no informó un límite de contexto certificable.",
     u"モデルは認定できるコンテキスト上限を示しませんでした。"},
    {u"A segunda rodada não consumiu o retorno executado da primeira.",
     u"The second round did not use the returned result of the first.",
     u"La segunda ronda no usó el resultado devuelto por la primera.",
     u"2回目のラウンドは最初のラウンドで返された結果を使いませんでした。"},
    {u"Janela mínima declarada de {limite} tokens preservou o marcador com {caracteres} caracteres ASCII "
     u"conservadores.",
     u"The declared minimum window of {limite} tokens kept the marker with {caracteres} conservative ASCII "
     u"characters.",
     u"La ventana mínima declarada de {limite} tokens conservó el marcador con {caracteres} caracteres ASCII "
     u"conservadores.",
     u"宣言された最小ウィンドウ {limite} トークンで、{caracteres} 文字の控えめな ASCII "
     u"文字列でもマーカーが保たれました。"},
    {u"O limite configurado de {limite} tokens não foi comprovado.",
     u"The configured limit of {limite} tokens was not confirmed.",
     u"El límite configurado de {limite} tokens no se comprobó.",
     u"設定された上限 {limite} トークンは確認できませんでした。"},
    {u"Deadline de 3000 ms disparou e cancelou o stream em {ms} ms.",
     u"The 3000 ms deadline fired and cancelled the stream in {ms} ms.",
     u"El plazo de 3000 ms se cumplió y canceló el stream en {ms} ms.",
     u"3000 ms の期限が発動し、{ms} ms でストリームを取り消しました。"},
    {u"Stream cancelado em {ms} ms.", u"Stream cancelled in {ms} ms.", u"Stream cancelado en {ms} ms.",
     u"{ms} ms でストリームを取り消しました。"},
    {u"Janela declarada de {limite} tokens preservou o marcador com {caracteres} caracteres ASCII "
     u"conservadores.",
     u"The declared window of {limite} tokens kept the marker with {caracteres} conservative ASCII "
     u"characters.",
     u"La ventana declarada de {limite} tokens conservó el marcador con {caracteres} caracteres ASCII "
     u"conservadores.",
     u"宣言されたウィンドウ {limite} トークンで、{caracteres} 文字の控えめな ASCII "
     u"文字列でもマーカーが保たれました。"},
    {u"Sonda mínima Code preservou o marcador com {caracteres} caracteres ASCII conservadores. O cliente não "
     u"informou o limite total de contexto.",
     u"The minimal Code probe kept the marker with {caracteres} conservative ASCII characters. The client "
     u"did not report its total context limit.",
     u"La sonda mínima Code conservó el marcador con {caracteres} caracteres ASCII conservadores. El cliente "
     u"no informó el límite total de contexto.",
     u"最小の Code プローブで、{caracteres} 文字の控えめな ASCII "
     u"文字列でもマーカーが保たれました。クライアントはコンテキストの上限を報告しませんでした。"},
    {u"O ciclo de ferramentas falhou: {erro}", u"The tool loop failed: {erro}",
     u"El ciclo de herramientas falló: {erro}", u"ツールのループが失敗しました: {erro}"},
    {u"A retomada persistida falhou: {erro}", u"Resuming from the saved state failed: {erro}",
     u"La reanudación guardada falló: {erro}", u"保存された状態からの再開に失敗しました: {erro}"},
    {u"O stream falhou antes do deadline: {erro}", u"The stream failed before the deadline: {erro}",
     u"El stream falló antes del plazo: {erro}", u"期限の前にストリームが失敗しました: {erro}"},
    {u"O deadline disparou, mas não cancelou o stream: {erro}",
     u"The deadline fired but did not cancel the stream: {erro}",
     u"El plazo se cumplió, pero no canceló el stream: {erro}",
     u"期限は発動しましたが、ストリームを取り消せませんでした: {erro}"},
    {u"A prova de timeout falhou: {erro}", u"The timeout probe failed: {erro}",
     u"La prueba de tiempo límite falló: {erro}", u"タイムアウトのテストが失敗しました: {erro}"},
    {u"Cancelamento falhou: {erro}", u"Cancelling failed: {erro}", u"La cancelación falló: {erro}",
     u"取り消しに失敗しました: {erro}"},
};

const idioma_tabelas::Registro registro(tabela);

} // namespace
