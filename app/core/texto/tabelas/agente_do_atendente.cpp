// Translation rows of the attendant's agent editor, its tools section and the learnings tab.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    {u"Novo agente", u"New agent", u"Nuevo agente", u"新しいエージェント"},
    {u"Editar agente", u"Edit agent", u"Editar agente", u"エージェントを編集"},
    {u"Testar o agente", u"Test the agent", u"Probar el agente", u"エージェントをテスト"},
    {u"Criar agente", u"Create agent", u"Crear agente", u"エージェントを作成"},
    {u"Sem informações do negócio, o agente não responde nada: passa toda conversa para você. Preencha pelo "
     u"menos um campo abaixo.",
     u"Without business information the agent answers nothing: it hands every conversation to you. Fill in "
     u"at "
     u"least one field below.",
     u"Sin información del negocio, el agente no responde nada: te pasa todas las conversaciones. Completa "
     u"al "
     u"menos un campo abajo.",
     u"ビジネス情報がないとエージェントは何も答えず、すべての会話をあなたに引き継ぎます。下の項目を少なくとも"
     u"1つ入力"
     u"してください。"},
    {u"Nome do agente", u"Agent name", u"Nombre del agente", u"エージェント名"},
    {u"Ex.: Bia, da Loja Central", u"E.g.: Bia, from Central Store", u"Ej.: Bia, de Tienda Central",
     u"例: セントラルストアのビア"},
    {u"Tom", u"Tone", u"Tono", u"口調"},
    {u"Ex.: simpático, direto, sem gírias", u"E.g.: friendly, direct, no slang",
     u"Ej.: amable, directo, sin jerga", u"例: 親しみやすく、率直に、俗語なし"},
    {u"O mesmo do cliente", u"Same as the customer", u"El mismo del cliente", u"顧客と同じ"},
    {u"Informações do negócio", u"Business information", u"Información del negocio", u"ビジネス情報"},
    {u"A IA só responde com o que estiver aqui, na FAQ, nos arquivos ou nos aprendizados aprovados.",
     u"The AI answers only with what is here, in the FAQ, in the files or in the approved learnings.",
     u"La IA solo responde con lo que esté aquí, en las preguntas frecuentes, en los archivos o en los "
     u"aprendizajes aprobados.",
     u"AIは、ここ、FAQ、ファイル、承認済みの学習にある内容だけで回答します。"},
    {u"O que vende", u"What you sell", u"Qué vende", u"販売しているもの"},
    {u"Produtos e serviços, com o que diferencia o seu negócio.",
     u"Products and services, and what sets your business apart.",
     u"Productos y servicios, y lo que diferencia a tu negocio.",
     u"商品とサービス、そしてあなたのビジネスの強み。"},
    {u"Preços", u"Prices", u"Precios", u"価格"},
    {u"Preços, taxas e formas de pagamento.", u"Prices, fees and payment methods.",
     u"Precios, tarifas y formas de pago.", u"価格、手数料、支払い方法。"},
    {u"Horários", u"Hours", u"Horarios", u"営業時間"},
    {u"Dias e horários de atendimento.", u"Service days and hours.", u"Días y horarios de atención.",
     u"対応する曜日と時間。"},
    {u"Endereço, como chegar, entrega e retirada.", u"Address, directions, delivery and pickup.",
     u"Dirección, cómo llegar, entrega y retiro.", u"住所、アクセス、配送と受け取り。"},
    {u"Políticas", u"Policies", u"Políticas", u"ポリシー"},
    {u"Troca, devolução, garantia, prazos.", u"Exchanges, returns, warranty, deadlines.",
     u"Cambios, devoluciones, garantía, plazos.", u"交換、返品、保証、期限。"},
    {u"Outras informações", u"Other information", u"Otra información", u"その他の情報"},
    {u"Qualquer coisa que o cliente costuma perguntar.", u"Anything customers often ask.",
     u"Cualquier cosa que el cliente suele preguntar.", u"顧客がよく尋ねること。"},
    {u"Perguntas frequentes", u"Frequently asked questions", u"Preguntas frecuentes", u"よくある質問"},
    {u"Adicionar pergunta", u"Add question", u"Añadir pregunta", u"質問を追加"},
    {u"Adicionar arquivo", u"Add file", u"Añadir archivo", u"ファイルを追加"},
    {u"Catálogo, cardápio, tabela de preços… O texto é lido no seu aparelho e guardado no agente.",
     u"Catalogue, menu, price list… The text is read on your device and stored in the agent.",
     u"Catálogo, menú, lista de precios… El texto se lee en tu dispositivo y se guarda en el agente.",
     u"カタログ、メニュー、価格表… テキストはこの端末で読み取られ、エージェントに保存されます。"},
    {u"caracteres", u"characters", u"caracteres", u"文字"},
    {u"Não consegui ler este arquivo", u"I couldn't read this file", u"No pude leer este archivo",
     u"このファイルを読み取れませんでした"},
    {u"Regras de negócio", u"Business rules", u"Reglas del negocio", u"ビジネスルール"},
    {u"Pode", u"May", u"Puede", u"できること"},
    {u"O que a IA pode fazer ou prometer.", u"What the AI may do or promise.",
     u"Lo que la IA puede hacer o prometer.", u"AIがしてよいこと、約束してよいこと。"},
    {u"Não pode", u"May not", u"No puede", u"できないこと"},
    {u"O que a IA nunca deve prometer ou dizer.", u"What the AI must never promise or say.",
     u"Lo que la IA nunca debe prometer ni decir.", u"AIが決して約束したり言ったりしてはいけないこと。"},
    {u"Descontos", u"Discounts", u"Descuentos", u"割引"},
    {u"Quando e quanto de desconto pode oferecer (ou nunca).",
     u"When and how much discount it may offer (or never).",
     u"Cuándo y cuánto descuento puede ofrecer (o nunca).",
     u"いつ、どれだけ割引できるか（または一切しない）。"},
    {u"Limites", u"Limits", u"Límites", u"上限"},
    {u"Valores, prazos ou casos que precisam de uma pessoa.",
     u"Amounts, deadlines or cases that need a person.",
     u"Valores, plazos o casos que necesitan una persona.", u"人が対応すべき金額、期限、ケース。"},
    {u"Quando passar para uma pessoa", u"When to hand over to a person", u"Cuándo pasar a una persona",
     u"人に引き継ぐタイミング"},
    {u"Sempre passa quando não sabe, quando o cliente pede uma pessoa ou em reclamação. Acrescente os seus "
     u"casos.",
     u"It always hands over when it does not know, when the customer asks for a person, or on a complaint. "
     u"Add "
     u"your own cases.",
     u"Siempre pasa cuando no sabe, cuando el cliente pide una persona o ante un reclamo. Añade tus casos.",
     u"分からないとき、顧客が人を求めたとき、苦情のときは必ず引き継ぎます。独自のケースを追加してください。"},
    {u"Também passar quando…", u"Also hand over when…", u"Pasar también cuando…", u"次の場合も引き継ぐ…"},
    {u"Ex.: pedido acima de R$ 500, cliente com pedido atrasado",
     u"E.g.: order over R$ 500, customer with a late order",
     u"Ej.: pedido superior a R$ 500, cliente con pedido atrasado",
     u"例: 500レアルを超える注文、注文が遅れている顧客"},
    {u"Palavra que sempre passa", u"Word that always hands over", u"Palabra que siempre pasa",
     u"必ず引き継ぐ単語"},
    {u"O que dizer ao cliente ao passar (automático)",
     u"What to tell the customer when handing over (automatic)",
     u"Qué decir al cliente al pasar (automático)", u"引き継ぐときに顧客に伝えること（自動）"},
    {u"Vou chamar uma pessoa da equipe para te ajudar. Já já te respondem.",
     u"I'll call someone from the team to help you. They'll answer shortly.",
     u"Voy a llamar a una persona del equipo para ayudarte. Enseguida te responden.",
     u"チームの担当者をお呼びします。まもなく返信します。"},
    {u"Ferramentas (MCP)", u"Tools (MCP)", u"Herramientas (MCP)", u"ツール（MCP）"},
    {u"O agente consulta estes serviços para responder (estoque, pedidos, agenda). Só leitura, a não ser que "
     u"você libere a escrita.",
     u"The agent looks these services up to answer (stock, orders, calendar). Read only, unless you allow "
     u"writing.",
     u"El agente consulta estos servicios para responder (stock, pedidos, agenda). Solo lectura, a menos que "
     u"habilites la escritura.",
     u"エージェントはこれらのサービスを参照して回答します（在庫、注文、予定）。書き込みを許可しない限り読み取"
     u"り専用"
     u"です。"},
    {u"Nenhum serviço conectado na sua conta. Conecte em Personalizar › Conexões.",
     u"No service connected to your account. Connect one in Customize › Connections.",
     u"Ningún servicio conectado a tu cuenta. Conecta uno en Personalizar › Conexiones.",
     u"アカウントに接続されたサービスはありません。カスタマイズ › 接続 で接続してください。"},
    {u"Conector pessoal: escolha uma por uma o que o agente pode usar.",
     u"Personal connector: choose one by one what the agent may use.",
     u"Conector personal: elige uno por uno lo que el agente puede usar.",
     u"個人用コネクタ：エージェントが使えるものを1つずつ選んでください。"},
    {u"leitura", u"read", u"lectura", u"読み取り"},
    {u"liberar escrita", u"allow writing", u"habilitar escritura", u"書き込みを許可"},
    {u"Ligar o servidor MCP do seu negócio", u"Connect your business's MCP server",
     u"Conectar el servidor MCP de tu negocio", u"ビジネスのMCPサーバーを接続"},
    {u"Servidor MCP do seu negócio", u"Your business's MCP server", u"Servidor MCP de tu negocio",
     u"ビジネスのMCPサーバー"},
    {u"O agente usa só as ferramentas de leitura. Ferramenta que muda algo só entra se você liberar uma por "
     u"uma.",
     u"The agent uses only the read tools. A tool that changes something is used only if you allow it, one "
     u"by "
     u"one.",
     u"El agente usa solo las herramientas de lectura. Una herramienta que cambia algo solo entra si la "
     u"habilitas, una por una.",
     u"エージェントは読み取りツールだけを使います。何かを変更するツールは、1つずつ許可した場合にのみ使われま"
     u"す。"},
    {u"Endereço (https)", u"Address (https)", u"Dirección (https)", u"アドレス（https）"},
    {u"Token (opcional)", u"Token (optional)", u"Token (opcional)", u"トークン（任意）"},
    {u"Use um endereço https:// completo.", u"Use a complete https:// address.",
     u"Usa una dirección https:// completa.", u"完全な https:// アドレスを使ってください。"},
    {u"Na primeira resposta automática do dia, o cliente vê que é um assistente virtual.",
     u"In the first automatic answer of the day, the customer sees it is a virtual assistant.",
     u"En la primera respuesta automática del día, el cliente ve que es un asistente virtual.",
     u"その日最初の自動返信で、顧客にはバーチャルアシスタントであることが表示されます。"},
    {u"Apagar agente", u"Delete agent", u"Eliminar agente", u"エージェントを削除"},
    {u"Apagar este agente?", u"Delete this agent?", u"¿Eliminar este agente?",
     u"このエージェントを削除しますか？"},
    {u"As caixas que usavam este agente voltam para Desligado. Os aprendizados dele somem.",
     u"Inboxes that used this agent go back to Off. Its learnings are gone.",
     u"Las bandejas que usaban este agente vuelven a Desactivado. Sus aprendizajes desaparecen.",
     u"このエージェントを使っていた受信箱はオフに戻ります。学習内容は消えます。"},
    {u"Dê um nome ao agente.", u"Give the agent a name.", u"Ponle un nombre al agente.",
     u"エージェントに名前を付けてください。"},
    {u"Agente salvo.", u"Agent saved.", u"Agente guardado.", u"エージェントを保存しました。"},
    {u"Escreva como se fosse um cliente. Nada é enviado a ninguém.",
     u"Write as if you were a customer. Nothing is sent to anyone.",
     u"Escribe como si fueras un cliente. No se envía nada a nadie.",
     u"顧客になったつもりで書いてください。誰にも送信されません。"},
    {u"Ex.: Quanto custa a entrega?", u"E.g.: How much is delivery?", u"Ej.: ¿Cuánto cuesta el envío?",
     u"例: 配送料はいくらですか？"},
    {u"Passaria para uma pessoa", u"Would hand over to a person", u"Pasaría a una persona",
     u"人に引き継ぎます"},
    {u"Aprendizados", u"Learnings", u"Aprendizajes", u"学習"},
    {u"Quando a IA passa uma conversa por não saber e alguém da equipe responde, ela propõe o que aprendeu. "
     u"Só o "
     u"que você aprovar vira conhecimento do agente; a conversa não fica guardada.",
     u"When the AI hands a conversation over because it did not know and someone on the team answers, it "
     u"proposes what it learned. Only what you approve becomes the agent's knowledge; the conversation is "
     u"not "
     u"kept.",
     u"Cuando la IA pasa una conversación por no saber y alguien del equipo responde, propone lo que "
     u"aprendió. "
     u"Solo lo que apruebes se vuelve conocimiento del agente; la conversación no se guarda.",
     u"AIが分からずに会話を引き継ぎ、チームの誰かが回答すると、AIは学んだことを提案します。あなたが承認したも"
     u"のだ"
     u"けがエージェントの知識になり、会話は保存されません。"},
    {u"Para aprovar", u"To approve", u"Para aprobar", u"承認待ち"},
    {u"Nada para aprovar agora.", u"Nothing to approve right now.", u"Nada para aprobar ahora.",
     u"今は承認するものはありません。"},
    {u"Aprendi que…", u"I learned that…", u"Aprendí que…", u"学んだこと…"},
    {u"Revisar e aprovar", u"Review and approve", u"Revisar y aprobar", u"確認して承認"},
    {u"Já aprovados", u"Already approved", u"Ya aprobados", u"承認済み"},
    {u"Nenhum ainda.", u"None yet.", u"Ninguno todavía.", u"まだありません。"},
    {u"Ensinar ao agente", u"Teach the agent", u"Enseñar al agente", u"エージェントに教える"},
    {u"Revise: o agente vai usar isto como verdade nas próximas conversas.",
     u"Review it: the agent will use this as the truth in the next conversations.",
     u"Revisa: el agente usará esto como verdad en las próximas conversaciones.",
     u"確認してください：エージェントは今後の会話でこれを事実として使います。"},
    {u"Aprendizado", u"Learning", u"Aprendizaje", u"学習内容"},
    {u"1ª resposta", u"1st response", u"1.ª respuesta", u"初回応答"},
    {u"Celular (app do WhatsApp)", u"Phone (WhatsApp app)", u"Celular (app de WhatsApp)",
     u"スマートフォン（WhatsAppアプリ）"},
    {u"Enviadas por dia", u"Sent per day", u"Enviados por día", u"日別の送信数"},
    {u"Passadas para uma pessoa (motivo)", u"Handed over to a person (reason)",
     u"Pasadas a una persona (motivo)", u"人への引き継ぎ（理由）"},
    {u"Passadas para você", u"Handed over to you", u"Pasadas a ti", u"あなたへの引き継ぎ"},
    {u"Por agente", u"By agent", u"Por agente", u"エージェント別"},
    {u"Por canal", u"By channel", u"Por canal", u"チャネル別"},
    {u"Por conta", u"By account", u"Por cuenta", u"アカウント別"},
    {u"Por pessoa da equipe", u"By team member", u"Por persona del equipo", u"チームメンバー別"},
    {u"Recebidas", u"Received", u"Recibidos", u"受信"},
    {u"Respondidas pela IA", u"Answered by the AI", u"Respondidas por la IA", u"AIが回答"},
    {u"Sugestões", u"Suggestions", u"Sugerencias", u"提案"},
    {u"Só contagens: o Lumora não guarda o texto das conversas.",
     u"Counts only: Lumora does not keep the text of the conversations.",
     u"Solo conteos: Lumora no guarda el texto de las conversaciones.",
     u"件数のみ：Lumoraは会話のテキストを保存しません。"},
    {u"Todos os agentes", u"All agents", u"Todos los agentes", u"すべてのエージェント"},
    {u"equipe", u"team", u"equipo", u"チーム"},
    {u"passagens", u"hand-overs", u"pases", u"引き継ぎ"},
    {u"usadas", u"used", u"usadas", u"使用"},
};

const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
