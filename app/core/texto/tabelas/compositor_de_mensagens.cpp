// Translation rows of a business conversation's composer: what the bottom of the screen says
// when the person may not answer, when the channel's reply window closed, the note mode, the
// draft conflict, the files and the approved-template sheet.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    {u"Você pode ver esta caixa, mas quem compartilhou não liberou responder.",
     u"You can see this inbox, but whoever shared it has not allowed you to reply.",
     u"Puedes ver esta bandeja, pero quien la compartió no te permitió responder.",
     u"この受信箱は閲覧できますが、共有した人は返信を許可していません。"},
    {u"A Meta só deixa responder quem escreveu nos últimos 7 dias. Espere a pessoa escrever de novo.",
     u"Meta only lets you reply to people who wrote in the last 7 days. Wait for the person to write again.",
     u"Meta solo permite responder a quien escribió en los últimos 7 días. Espera a que la persona vuelva a "
     u"escribir.",
     u"Metaでは過去7日以内にメッセージをくれた人にしか返信できません。相手からの連絡を待ってください。"},
    {u"Já passaram 24 horas desde a última mensagem deste contato. Pela regra da Meta, agora só dá para "
     u"enviar um "
     u"modelo aprovado.",
     u"24 hours have passed since this contact's last message. Under Meta's rules, you can now only send an "
     u"approved template.",
     u"Pasaron 24 horas desde el último mensaje de este contacto. Según las reglas de Meta, ahora solo se "
     u"puede "
     u"enviar una plantilla aprobada.",
     u"この連絡先の最後のメッセージから24時間が経ちました。Metaのルールにより、承認済みテンプレートしか送れま"
     u"せん。"},
    {u"Enviar modelo aprovado", u"Send approved template", u"Enviar plantilla aprobada",
     u"承認済みテンプレートを送信"},
    {u"Nota interna: só a sua equipe vê. Não vai para o contato.",
     u"Internal note: only your team sees it. It does not go to the contact.",
     u"Nota interna: solo tu equipo la ve. No se envía al contacto.",
     u"社内メモ: チームだけが見られます。連絡先には送られません。"},
    {u"Cancelar nota", u"Cancel note", u"Cancelar nota", u"メモをやめる"},
    {u"O rascunho mudou em outra janela. Seu texto continua neste editor.",
     u"The draft changed in another window. Your text stays in this editor.",
     u"El borrador cambió en otra ventana. Tu texto sigue en este editor.",
     u"下書きが別のウィンドウで変更されました。入力中の文章はこのエディタに残っています。"},
    {u"Alguém já está respondendo", u"Someone is already replying", u"Alguien ya está respondiendo",
     u"ほかの人が返信中です"},
    {u"{nome} está respondendo esta conversa agora. Enviar mesmo assim?",
     u"{nome} is replying to this conversation now. Send anyway?",
     u"{nome} está respondiendo esta conversación ahora. ¿Enviar de todos modos?",
     u"{nome}さんが今この会話に返信しています。それでも送信しますか?"},
    {u"O anexo passa de 16 MB, o limite da Meta.", u"The attachment is over 16 MB, Meta's limit.",
     u"El adjunto supera los 16 MB, el límite de Meta.", u"添付ファイルがMetaの上限16 MBを超えています。"},
    {u"Fotos e vídeos", u"Photos and videos", u"Fotos y videos", u"写真と動画"},
    {u"Preencha todos os campos do modelo.", u"Fill in every field of the template.",
     u"Completa todos los campos de la plantilla.", u"テンプレートのすべての項目を入力してください。"},
    {u"Modelos aprovados", u"Approved templates", u"Plantillas aprobadas", u"承認済みテンプレート"},
    {u"Nenhum modelo aprovado nesta conta. Crie e aprove modelos no Gerenciador do WhatsApp da Meta.",
     u"No approved templates on this account. Create and approve templates in Meta's WhatsApp Manager.",
     u"No hay plantillas aprobadas en esta cuenta. Crea y aprueba plantillas en el Administrador de WhatsApp "
     u"de "
     u"Meta.",
     u"このアカウントに承認済みテンプレートはありません。MetaのWhatsAppマネージャで作成・承認してください。"},
    {u"Este modelo tem imagem ou link variável; envie pelo app do WhatsApp.",
     u"This template has an image or a variable link; send it from the WhatsApp app.",
     u"Esta plantilla tiene imagen o enlace variable; envíala desde la app de WhatsApp.",
     u"このテンプレートには画像または可変リンクがあります。WhatsAppアプリから送信してください。"},
    {u"vip, orçamento, pós-venda", u"vip, quote, after-sales", u"vip, presupuesto, posventa",
     u"VIP, 見積もり, アフターサービス"},
    {u"Separe por vírgula. As regras do Atendente IA podem usar etiquetas.",
     u"Separate with commas. The AI Attendant's rules can use labels.",
     u"Separa con comas. Las reglas del Asistente IA pueden usar etiquetas.",
     u"カンマで区切ってください。AIアテンダントのルールでラベルを使えます。"},
    {u"Anexar", u"Attach", u"Adjuntar", u"添付"},
    {u"Atribuir a alguém", u"Assign to someone", u"Asignar a alguien", u"担当者を割り当てる"},
    {u"Gravando áudio", u"Recording audio", u"Grabando audio", u"録音中"},
    {u"Não consegui gravar o áudio neste aparelho.", u"I couldn't record audio on this device.",
     u"No pude grabar audio en este dispositivo.", u"このデバイスでは録音できませんでした。"},
    {u"O áudio não foi enviado. Ele ficou nos anexos para você tentar de novo.",
     u"The voice note wasn't sent. It stays with the attachments so you can try again.",
     u"El audio no se envió. Quedó en los adjuntos para que lo intentes de nuevo.",
     u"音声は送信されませんでした。もう一度送れるよう添付に残してあります。"},
    {u"Rascunho de", u"Draft by", u"Borrador de", u"下書き:"},
    {u"Usar e revisar", u"Use and review", u"Usar y revisar", u"使って見直す"},
    {u"Resposta rápida", u"Quick reply", u"Respuesta rápida", u"クイック返信"},
    {u"Não consegui tocar este áudio.", u"I couldn't play this audio.", u"No pude reproducir este audio.",
     u"この音声を再生できませんでした。"},
};

const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
