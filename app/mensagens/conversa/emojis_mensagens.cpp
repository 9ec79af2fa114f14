/*
 * Serves the emoji sections and the reaction check from one table, so an emoji added to the table
 * is accepted as a reaction at once, with no second list to keep in step.
 */
#include "mensagens/conversa/emojis_mensagens.h"

namespace emojis_mensagens {

const QList<QPair<QString, QList<EntradaEmoji>>>& secoes() {
    // Built on the first call and kept until the process ends, so callers may hold the returned
    // reference and its entries.
    static const QList<QPair<QString, QList<EntradaEmoji>>> s{
        {u"Expressões"_qs,
         {
             {u"😀"_qs, u"feliz sonrisa happy smile 笑顔"_qs},
             {u"😊"_qs, u"sorriso sonrisa smile happy 笑顔"_qs},
             {u"😂"_qs, u"riso risa laugh 笑う"_qs},
             {u"😍"_qs, u"amor love heart 愛"_qs},
             {u"😉"_qs, u"piscar guiño wink ウインク"_qs},
             {u"😅"_qs, u"suor sudor sweat 汗"_qs},
             {u"😢"_qs, u"triste sad cry 悲しい"_qs},
             {u"😮"_qs, u"surpresa surprised 驚き"_qs},
             {u"🤔"_qs, u"pensando pensar think 考える"_qs},
             {u"😎"_qs, u"legal cool クール"_qs},
             {u"🥰"_qs, u"amor carinho love 愛"_qs},
             {u"😭"_qs, u"chorar cry sad 泣く"_qs},
         }},
        {u"Gestos"_qs,
         {
             {u"👍"_qs, u"sim ok like yes いいね"_qs},
             {u"👎"_qs, u"não no dislike よくない"_qs},
             {u"🙏"_qs, u"obrigado gracias thank thanks お願い"_qs},
             {u"👏"_qs, u"palmas clap 拍手"_qs},
             {u"🙌"_qs, u"celebrar hands celebrate 万歳"_qs},
             {u"🤝"_qs, u"acordo acuerdo handshake 握手"_qs},
             {u"💪"_qs, u"força fuerza strong 力"_qs},
             {u"👀"_qs, u"olhos ojos eyes 目"_qs},
             {u"👋"_qs, u"oi hola adiós bye hello 手"_qs},
             {u"✌️"_qs, u"paz peace 平和"_qs},
         }},
        {u"Objetos"_qs,
         {
             {u"❤️"_qs, u"coração corazón amor heart love ハート"_qs},
             {u"🔥"_qs, u"fogo fuego fire 火"_qs},
             {u"🎉"_qs, u"festa fiesta celebrar party 祝い"_qs},
             {u"✅"_qs, u"feito hecho ok check 完了"_qs},
             {u"✨"_qs, u"brilho sparkles 星"_qs},
             {u"📦"_qs, u"caixa pacote box package 荷物"_qs},
             {u"🚚"_qs, u"entrega delivery 配達"_qs},
             {u"💬"_qs, u"mensagem chat メッセージ"_qs},
             {u"⭐"_qs, u"estrela estrella star 星"_qs},
             {u"🎁"_qs, u"presente regalo gift 贈り物"_qs},
         }},
    };
    return s;
}

bool emojiDeReacaoMensagensValido(const QString& emoji) {
    // The empty text is how a reaction is removed, so it passes before the search; no table entry
    // would match it.
    if (emoji.isEmpty()) return true;
    // Scans the table's 32 entries and compares the whole string. The heart written with its
    // variation selector matches, the bare heart does not, and a search word such as "fogo" is
    // refused because palavras is not looked at.
    for (const auto& [secao, entradas] : secoes())
        for (const EntradaEmoji& e : entradas)
            if (e.emoji == emoji) return true;
    return false;
}

} // namespace emojis_mensagens
