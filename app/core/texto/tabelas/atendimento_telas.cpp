// Translation rows of the attendant and customer-service screens that go through the general
// table (the rest go through the customer-service table).

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// The columns run Portuguese, English, Spanish, Japanese. Some rows differ only in the case of the
// first letter, such as "Só contatos novos" and "só contatos novos": they are two distinct
// strings, one for a heading and one for running text, so neither replaces the other. Short
// fragments agree with a noun that is not in the row, hence feminine "recebidas" beside Spanish
// masculine "recibidos". "aprendizados" becomes "件の学習", which opens with a counter and reads
// properly only after a number, as in "3件の学習". Limits such as 30 and 7 days are written into the
// text of all four columns, so a changed limit means editing each one.
constexpr Entrada tabela[] = {
    {u"Atendimento", u"Customer service", u"Atención", u"サポート"},
    {u"OK", u"OK", u"Aceptar", u"OK"},
    {u"Últimos 30 dias", u"Last 30 days", u"Últimos 30 días", u"過去30日間"},
    {u"recebidas", u"received", u"recibidos", u"受信"},
    {u"enviadas", u"sent", u"enviados", u"送信"},
    {u"com a IA", u"by the AI", u"con la IA", u"AIによる"},
    {u"pela equipe", u"by the team", u"por el equipo", u"チームによる"},
    {u"Padrão para as minhas caixas", u"Default for my inboxes", u"Predeterminado para mis bandejas",
     u"自分の受信箱の既定"},
    {u"Modo desta caixa", u"Mode of this inbox", u"Modo de esta bandeja", u"この受信箱のモード"},
    {u"Segue o que está configurado para a caixa.", u"Follows what is set for the inbox.",
     u"Sigue lo configurado para la bandeja.", u"受信箱の設定に従います。"},
    {u"A IA não lê nem responde esta conversa.", u"The AI neither reads nor answers this conversation.",
     u"La IA no lee ni responde esta conversación.", u"AIはこの会話を読まず、返信もしません。"},
    {u"A IA escreve um rascunho; você revisa e envia.", u"The AI writes a draft; you review and send it.",
     u"La IA escribe un borrador; tú lo revisas y lo envías.",
     u"AIが下書きを作成し、あなたが確認して送信します。"},
    {u"A IA responde sozinha com as informações do agente e passa para você quando não sabe.",
     u"The AI answers on its own with the agent's information and hands over to you when it does not know.",
     u"La IA responde sola con la información del agente y te pasa la conversación cuando no sabe.",
     u"AIはエージェントの情報で自動返信し、分からないときはあなたに引き継ぎます。"},
    {u"Crie um agente antes: sem agente, a IA não responde ninguém.",
     u"Create an agent first: without an agent, the AI answers no one.",
     u"Crea un agente primero: sin agente, la IA no responde a nadie.",
     u"先にエージェントを作成してください。エージェントがないとAIは誰にも返信しません。"},
    {u"Quando a IA age", u"When the AI acts", u"Cuándo actúa la IA", u"AIが動作する条件"},
    {u"Só as escolhidas", u"Only the chosen ones", u"Solo las elegidas", u"選択したもののみ"},
    {u"Todas, exceto", u"All except", u"Todas, excepto", u"以下を除くすべて"},
    {u"Só contatos novos", u"Only new contacts", u"Solo contactos nuevos", u"新しい連絡先のみ"},
    {u"Primeira conversa nos últimos 7 dias.", u"First conversation in the last 7 days.",
     u"Primera conversación en los últimos 7 días.", u"過去7日間で初めての会話。"},
    {u"Só fora do expediente", u"Only outside business hours", u"Solo fuera del horario laboral",
     u"営業時間外のみ"},
    {u"No horário de atendimento, quem responde é a equipe.", u"During business hours, the team answers.",
     u"En el horario de atención, responde el equipo.", u"営業時間内はチームが返信します。"},
    {u"seg", u"Mon", u"lun", u"月"},
    {u"ter", u"Tue", u"mar", u"火"},
    {u"qua", u"Wed", u"mié", u"水"},
    {u"qui", u"Thu", u"jue", u"木"},
    {u"sex", u"Fri", u"vie", u"金"},
    {u"sáb", u"Sat", u"sáb", u"土"},
    {u"dom", u"Sun", u"dom", u"日"},
    {u"das", u"from", u"de", u"開始"},
    {u"Só conversas com estas etiquetas (vazio = todas)",
     u"Only conversations with these labels (empty = all)",
     u"Solo conversaciones con estas etiquetas (vacío = todas)", u"これらのラベルの会話のみ（空 = すべて）"},
    {u"Nova etiqueta", u"New label", u"Nueva etiqueta", u"新しいラベル"},
    {u"Atendente IA", u"AI attendant", u"Asistente IA", u"AIアシスタント"},
    {u"Agentes", u"Agents", u"Agentes", u"エージェント"},
    {u"Caixas e regras", u"Inboxes and rules", u"Bandejas y reglas", u"受信箱とルール"},
    {u"aprendizados", u"learnings", u"aprendizajes", u"件の学習"},
    {u"com ferramentas", u"with tools", u"con herramientas", u"ツールあり"},
    {u"sem informações: passa tudo para você", u"no information: hands everything to you",
     u"sin información: te pasa todo", u"情報なし: すべてあなたに引き継ぎます"},
    {u"compartilhada com você", u"shared with you", u"compartida contigo", u"あなたと共有"},
    {u"só", u"only", u"solo", u"のみ"},
    {u"exceto", u"except", u"excepto", u"除外"},
    {u"só contatos novos", u"only new contacts", u"solo contactos nuevos", u"新しい連絡先のみ"},
    {u"etiquetas", u"labels", u"etiquetas", u"ラベル"},
    {u"só fora do expediente", u"only outside business hours", u"solo fuera del horario laboral",
     u"営業時間外のみ"},
    {u"canais", u"channels", u"canales", u"チャネル"},
    {u"Como a IA atende em cada caixa", u"How the AI answers in each inbox",
     u"Cómo responde la IA en cada bandeja", u"各受信箱でのAIの対応"},
    {u"O agente é quem atende por você: você diz o que ele sabe, o que pode prometer e quando chamar uma "
     u"pessoa. Sem agente, a IA não responde ninguém.",
     u"The agent answers for you: you say what it knows, what it may promise and when to call a person. "
     u"Without an agent, the AI answers no one.",
     u"El agente atiende por ti: tú dices lo que sabe, lo que puede prometer y cuándo llamar a una persona. "
     u"Sin agente, la IA no responde a nadie.",
     u"エージェントがあなたの代わりに対応します。知っていること、約束できること、人に引き継ぐタイミングを指定"
     u"します。エージェントがないとAIは誰にも返信しません。"},
    {u"Escolha como a IA atua em cada caixa. A conversa pode ter um modo próprio (menu da conversa), que "
     u"vale mais que o da caixa.",
     u"Choose how the AI acts in each inbox. A conversation may have its own mode (conversation menu), which "
     u"takes precedence over the inbox's.",
     u"Elige cómo actúa la IA en cada bandeja. La conversación puede tener un modo propio (menú de la "
     u"conversación), que prevalece sobre el de la bandeja.",
     u"各受信箱でのAIの動作を選びます。会話には独自のモード（会話メニュー）を設定でき、受信箱の設定より優先さ"
     u"れます。"},
    {u"Só nestes canais (vazio = todos)", u"Only on these channels (empty = all)",
     u"Solo en estos canales (vacío = todos)", u"これらのチャネルのみ（空 = すべて）"},
};

// Registration happens when this namespace-scope object is initialised, so the object has to exist
// even though nothing else in the file mentions it. Within one file initialisation follows the
// order of definition, but C++ sets no such order between ordinary objects of different source
// files. Code that runs in another file's static initialiser therefore cannot count on these rows
// being registered yet. Entrada and Registro need no prefix here because the unnamed namespace is
// nested in idioma_tabelas.
const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
