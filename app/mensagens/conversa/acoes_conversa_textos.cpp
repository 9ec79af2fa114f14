/*
 * Translates a fixed set of Portuguese texts by looking them up in a hash built from one constant
 * table. textoAcaoMensagem reads the current language code on each call, so a language change
 * takes effect at the next call, while the hash itself does not depend on the language and is
 * built once.
 */
#include "mensagens/conversa/acoes_conversa_textos.h"

#include "core/texto/idioma.h"

#include <QHash>

namespace acoes_conversa_textos {

namespace {

struct Linha {
    const char16_t* pt;
    const char16_t* en;
    const char16_t* es;
    const char16_t* ja;
};

// The Portuguese text is the lookup key and must equal the caller's string to the last full stop.
// If one side is edited alone, the text is no longer found and shows in Portuguese without any
// error. If two rows shared a key, the later one would replace the earlier in the hash.
constexpr Linha linhas[] = {
    {u"Mensagem indisponível para fixar.", u"Message unavailable for pinning.",
     u"Mensaje no disponible para fijar.", u"このメッセージは固定できません。"},
    {u"Reação indisponível.", u"Reaction unavailable.", u"Reacción no disponible.",
     u"リアクションは使えません。"},
    {u"Encaminhamento indisponível.", u"Forwarding unavailable.", u"Reenvío no disponible.",
     u"転送できません。"},
    {u"A janela de resposta deste contato está fechada.", u"The reply window for this contact is closed.",
     u"La ventana de respuesta de este contacto está cerrada.", u"この連絡先への返信期間は終了しています。"},
    {u"Tipo de mídia indisponível.", u"Media type unavailable.", u"Tipo de medio no disponible.",
     u"このメディアの種類は使えません。"},
    {u"A conta mudou. Abra a conversa novamente.", u"The account changed. Open the conversation again.",
     u"La cuenta cambió. Abre la conversación de nuevo.",
     u"アカウントが変わりました。会話を開き直してください。"},
    {u"Fixar neste aparelho", u"Pin on this device", u"Fijar en este dispositivo", u"このデバイスで固定"},
    {u"Desafixar neste aparelho", u"Unpin on this device", u"Desfijar en este dispositivo",
     u"このデバイスで固定を解除"},
    {u"Fixada neste aparelho", u"Pinned on this device", u"Fijada en este dispositivo",
     u"このデバイスで固定中"},
    {u"Encaminhar", u"Forward", u"Reenviar", u"転送"},
    {u"Encaminhar mensagem", u"Forward message", u"Reenviar mensaje", u"メッセージを転送"},
    {u"Enviar uma cópia para", u"Send a copy to", u"Enviar una copia a", u"コピーの送り先"},
    {u"Nenhuma conversa disponível para este envio.", u"No conversations available for this message.",
     u"No hay conversaciones disponibles para este envío.", u"この送信に使える会話はありません。"},
    {u"Encaminhar esta cópia?", u"Forward this copy?", u"¿Reenviar esta copia?",
     u"このコピーを転送しますか?"},
    {u"Reagir", u"React", u"Reaccionar", u"リアクション"},
    {u"Cópia enviada.", u"Copy sent.", u"Copia enviada.", u"コピーを送信しました。"},
    {u"Reação enviada.", u"Reaction sent.", u"Reacción enviada.", u"リアクションを送信しました。"},
};

// Column 0 English, 1 Spanish, 2 Japanese.
const QHash<QString, const Linha*>& indice() {
    // Built at the first call and kept. The stored pointers stay valid because the table has
    // static storage.
    static const QHash<QString, const Linha*> i = [] {
        QHash<QString, const Linha*> h;
        for (const Linha& l : linhas)
            h.insert(QString::fromUtf16(l.pt), &l);
        return h;
    }();
    return i;
}

} // namespace

QString textoAcaoMensagem(const QString& portugues) {
    const QString& codigo = Idioma::codigo();
    const auto it = indice().constFind(portugues);
    // With code "es", "Reagir" gives "Reaccionar"; with "fr" it passes the three tests below and
    // comes back as "Reagir".
    if (it == indice().cend()) return portugues;
    const Linha& l = **it;
    if (codigo == u"en") return QString::fromUtf16(l.en);
    if (codigo == u"es") return QString::fromUtf16(l.es);
    if (codigo == u"ja") return QString::fromUtf16(l.ja);
    return portugues;
}

} // namespace acoes_conversa_textos
