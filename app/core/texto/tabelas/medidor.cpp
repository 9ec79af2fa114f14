// Translation rows of the composer's meter and rows: the context meter and its panel, the
// turn plan card, the controls menu, the plan switch, the queue estimate, dictation, the
// welcome and the question the AI asks the person.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// No row here has a placeholder, so any figure has to be joined to the text outside the table:
// "min" is a bare unit that gives "5 min" once a number and a space are put before it, and
// "termina" is a bare word in the same way. Equal wording is still written out per language, as
// with "min" in three columns, because a left-out string would move the next language into its
// place. Long Latin-script texts are split after a space, "esses " "dados.", while the Japanese
// pieces join without one. Several rows promise behaviour, such as read-only until approval, so a
// change there calls for new wording in four languages.
constexpr Entrada tabela[] = {
    // Context meter and panel
    {u"resumindo", u"summarising", u"resumiendo", u"要約中"},
    {u"Via API", u"Via API", u"Vía API", u"API 経由"},
    {u"Não informado", u"Not reported", u"No informado", u"未報告"},
    {u"Janela de contexto", u"Context window", u"Ventana de contexto", u"コンテキストウィンドウ"},
    {u"Sistema e ferramentas", u"System and tools", u"Sistema y herramientas", u"システムとツール"},
    {u"Resumo automático", u"Automatic summary", u"Resumen automático", u"自動要約"},
    {u"Espaço livre", u"Free space", u"Espacio libre", u"空き容量"},
    {u"O cliente oficial da sua assinatura administra o contexto.",
     u"Your subscription's official client manages the context.",
     u"El cliente oficial de tu suscripción administra el contexto.",
     u"ご契約の公式クライアントがコンテキストを管理します。"},
    {u"O contexto, o consumo e a cobrança pertencem ao provedor desta chave. Nem toda API fornece esses "
     u"dados.",
     u"Context, usage and billing belong to this key's provider. Not every API reports these figures.",
     u"El contexto, el consumo y la facturación pertenecen al proveedor de esta clave. No todas las API "
     u"ofrecen estos datos.",
     u"コンテキスト、使用量、請求はこのキーのプロバイダーに属します。すべての API "
     u"がこれらの数値を提供するわけでは"
     u"ありません。"},
    {u"Resumindo agora...", u"Summarising now...", u"Resumiendo ahora...", u"要約しています..."},
    {u"A Vandrel administra o contexto automaticamente entre as etapas.",
     u"Vandrel manages the context automatically between steps.",
     u"Vandrel administra el contexto automáticamente entre los pasos.",
     u"Vandrel がステップ間のコンテキストを自動で管理します。"},
    {u"Total real do provedor; divisão estimada pelo Lumora.",
     u"Actual total from the provider; breakdown estimated by Lumora.",
     u"Total real del proveedor; reparto estimado por Lumora.",
     u"合計はプロバイダーの実測値、内訳は Lumora の推定です。"},
    {u"Estimativa local atualizada durante a conversa.", u"Local estimate updated during the conversation.",
     u"Estimación local actualizada durante la conversación.", u"会話中に更新されるローカルの推定値です。"},
    {u"Este modelo/API não informou uma janela de contexto.",
     u"This model/API did not report a context window.",
     u"Este modelo/API no informó una ventana de contexto.",
     u"このモデル/API はコンテキストウィンドウを報告していません。"},
    {u"MCPs ativos", u"Active MCPs", u"MCP activos", u"有効な MCP"},
    {u"Ferramentas da conversa", u"Conversation tools", u"Herramientas de la conversación", u"会話のツール"},
    {u"Nenhuma ferramenta registrada neste chat.", u"No tools recorded in this chat.",
     u"No hay herramientas registradas en este chat.", u"このチャットで記録されたツールはありません。"},
    {u"Arquivos anexados", u"Attached files", u"Archivos adjuntos", u"添付ファイル"},
    {u"Nenhum arquivo anexado neste chat.", u"No files attached in this chat.",
     u"No hay archivos adjuntos en este chat.", u"このチャットに添付されたファイルはありません。"},
    {u"Mensagens no contexto", u"Messages in context", u"Mensajes en el contexto",
     u"コンテキスト内のメッセージ"},
    {u"Mensagens já resumidas", u"Messages already summarised", u"Mensajes ya resumidos",
     u"要約済みのメッセージ"},
    {u"Limite automático", u"Automatic limit", u"Límite automático", u"自動上限"},
    {u"Resumo e compactação", u"Summary and compaction", u"Resumen y compactación", u"要約と圧縮"},
    // Turn plan card
    {u"Plano aprovado", u"Plan approved", u"Plan aprobado", u"承認済みのプラン"},
    {u"Aguardando aprovação", u"Awaiting approval", u"Esperando aprobación", u"承認待ち"},
    {u"Editar plano", u"Edit plan", u"Editar plan", u"プランを編集"},
    {u"Inclua passos, arquivos e riscos no plano.", u"Include steps, files and risks in the plan.",
     u"Incluye pasos, archivos y riesgos en el plan.", u"プランに手順、ファイル、リスクを含めてください。"},
    {u"Aprovar e executar", u"Approve and run", u"Aprobar y ejecutar", u"承認して実行"},
    {u"Erro desconhecido", u"Unknown error", u"Error desconocido", u"不明なエラー"},
    // Composer, controls menu and plan switch
    {u"Mandar para a fila", u"Send to the queue", u"Enviar a la cola", u"キューに送る"},
    {u"Enviar quando o anexo ficar pronto", u"Send when the attachment is ready",
     u"Enviar cuando el adjunto esté listo", u"添付ファイルの準備ができたら送信"},
    {u"Adicionar", u"Add", u"Añadir", u"追加"},
    {u"Fotos, PDF, Word, Excel, texto", u"Photos, PDF, Word, Excel, text", u"Fotos, PDF, Word, Excel, texto",
     u"写真、PDF、Word、Excel、テキスト"},
    {u"no máximo", u"at most", u"como máximo", u"最大"},
    {u"o que o app não ler é lido no servidor do Lumora",
     u"what the app cannot read is read on Lumora's server",
     u"lo que la app no lea se lee en el servidor de Lumora",
     u"アプリで読めないものは Lumora のサーバーで読み取ります"},
    {u"Como responder", u"How to answer", u"Cómo responder", u"回答のしかた"},
    {u"Pensar", u"Think", u"Pensar", u"思考"},
    {u"MCP fixo", u"Pinned MCP", u"MCP fijo", u"固定の MCP"},
    {u"A mensagem sai assim que o anexo ficar pronto.",
     u"The message goes out as soon as the attachment is ready.",
     u"El mensaje sale en cuanto el adjunto esté listo.",
     u"添付ファイルの準備ができしだいメッセージを送信します。"},
    {u"Somente leitura até aprovar", u"Read-only until you approve", u"Solo lectura hasta aprobar",
     u"承認するまで読み取りのみ"},
    {u"Anexar e ajustar", u"Attach and adjust", u"Adjuntar y ajustar", u"添付と調整"},
    {u"Peça qualquer coisa", u"Ask anything", u"Pide lo que quieras", u"何でも聞いてください"},
    {u"O Lumora pode cometer erros. Por isso, lembre-se de conferir informações relevantes.",
     u"Lumora can make mistakes. So remember to check important information.",
     u"Lumora puede cometer errores. Por eso, recuerda verificar la información relevante.",
     u"Lumora は間違えることがあります。重要な情報は必ず確認してください。"},
    {u"Este modelo não enxerga imagens: as fotos não serão enviadas a ele.",
     u"This model cannot see images: the photos will not be sent to it.",
     u"Este modelo no ve imágenes: las fotos no se le enviarán.",
     u"このモデルは画像を認識できません。写真はモデルに送信されません。"},
    // Dictation
    {u"Falar em vez de digitar", u"Speak instead of typing", u"Hablar en lugar de escribir",
     u"入力の代わりに話す"},
    {u"Parar e transcrever", u"Stop and transcribe", u"Detener y transcribir", u"停止して文字起こし"},
    {u"Transcrevendo...", u"Transcribing...", u"Transcribiendo...", u"文字起こし中..."},
    {u"Preciso da permissão de microfone para ouvir você.", u"I need microphone permission to hear you.",
     u"Necesito permiso para usar el micrófono y oírte.", u"音声を聞くにはマイクの許可が必要です。"},
    {u"Nenhum microfone encontrado neste computador.", u"No microphone was found on this computer.",
     u"No se encontró ningún micrófono en este ordenador.", u"このコンピューターにマイクが見つかりません。"},
    // Queue estimate
    {u"Estimativa indisponível", u"Estimate unavailable", u"Estimación no disponible",
     u"見積もりは利用できません"},
    {u"Estimativa", u"Estimate", u"Estimación", u"見積もり"},
    {u"min", u"min", u"min", u"分"},
    {u"termina", u"ends", u"termina", u"終了"},
    // Welcome
    {u"Bem-vindo de volta", u"Welcome back", u"Bienvenido de nuevo", u"おかえりなさい"},
    // The AI's question to the person
    {u"A IA quer sua opinião", u"The AI wants your opinion", u"La IA quiere tu opinión",
     u"AI があなたの意見を求めています"},
    {u"Outra", u"Other", u"Otra", u"その他"},
    {u"Escreva sua resposta", u"Write your answer", u"Escribe tu respuesta", u"回答を入力"},
    {u"Enviar resposta", u"Send answer", u"Enviar respuesta", u"回答を送信"},
    {u"Sem resposta, a IA segue pela opção mais segura e conta qual escolheu.",
     u"Without an answer, the AI goes with the safest option and tells you which one it chose.",
     u"Sin respuesta, la IA sigue la opción más segura y cuenta cuál eligió.",
     u"回答がない場合、AI は最も安全な選択肢で進め、どれを選んだかを伝えます。"},
    {u"Deixar a IA decidir", u"Let the AI decide", u"Dejar que la IA decida", u"AI に任せる"},
};

// Constructed from the finished array above, which covers the meter, the plan card, the composer,
// dictation, the queue estimate, the welcome and the AI's question. Because Entrada and Registro
// are used from inside idioma_tabelas, neither needs a qualifier here; moving this code out of
// that namespace would require one. The unnamed namespace inside it keeps tabela and registro
// private to this file; without it, the non-inline names would still be internal, since const
// objects at namespace scope have internal linkage by default, but dropping const from registro
// would make it collide with a like-named object elsewhere in idioma_tabelas.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
