/*
 * Serves the composer's texts from two constant tables: one translates Portuguese texts, the other
 * describes the AI modes. The full label and the description of a mode are Portuguese keys that go
 * through textoMensagensCompactas, so they need a row in the first table, while the short label
 * carries its own translations. Nothing here keeps state besides a hash built at first use.
 */
#include "mensagens/conversa/compacto_textos.h"

#include <QHash>

namespace compacto_textos {

namespace {

struct Linha {
    const char16_t* pt;
    const char16_t* en;
    const char16_t* es;
    const char16_t* ja;
};

// The Portuguese column is the key, so a change there must be made at the callers and in the mode
// table too. Otherwise the lookup misses and the Portuguese text is shown. A "{n}" is returned as
// it stands; putting the number in is left to the caller.
constexpr Linha linhas[] = {
    {u"Nota para a equipe", u"Team note", u"Nota para el equipo", u"チーム用メモ"},
    {u"Sugerir resposta", u"Suggest a reply", u"Sugerir respuesta", u"返信を提案"},
    {u"Minha resposta", u"My reply", u"Mi respuesta", u"自分で返信"},
    {u"Sugestões", u"Suggestions", u"Sugerencias", u"提案"},
    {u"Mencionar", u"Mention", u"Mencionar", u"メンション"},
    {u"Agente de IA", u"AI agent", u"Agente de IA", u"AIエージェント"},
    {u"Sem assistência da IA.", u"Without AI assistance.", u"Sin asistencia de la IA.", u"AIの支援なし。"},
    {u"A IA sugere; você revisa e envia.", u"AI suggests; you review and send.",
     u"La IA sugiere; tú revisas y envías.", u"AIが提案し、あなたが確認して送信します。"},
    {u"A IA escreve e envia por você.", u"AI writes and sends for you.", u"La IA escribe y envía por ti.",
     u"AIがあなたの代わりに書いて送信します。"},
    {u"Usar padrão da caixa", u"Use inbox default", u"Usar el valor de la bandeja", u"受信箱の既定を使う"},
    {u"Digite uma mensagem", u"Type a message", u"Escribe un mensaje", u"メッセージを入力"},
    {u"Mais ações", u"More actions", u"Más acciones", u"その他の操作"},
    {u"Buscar emoji", u"Search emoji", u"Buscar emoji", u"絵文字を検索"},
    {u"Recentes", u"Recent", u"Recientes", u"最近"},
    {u"Favoritos", u"Favorites", u"Favoritos", u"お気に入り"},
    {u"Expressões", u"Faces", u"Caras", u"表情"},
    {u"Gestos", u"Gestures", u"Gestos", u"ジェスチャー"},
    {u"Objetos", u"Objects", u"Objetos", u"もの"},
    {u"Adicionar aos favoritos", u"Add to favorites", u"Añadir a favoritos", u"お気に入りに追加"},
    {u"Remover dos favoritos", u"Remove from favorites", u"Quitar de favoritos", u"お気に入りから削除"},
    {u"Nenhum emoji encontrado", u"No emoji found", u"No se encontró ningún emoji",
     u"絵文字が見つかりません"},
    {u"Emoji", u"Emoji", u"Emoji", u"絵文字"},
    {u"Documento", u"Document", u"Documento", u"書類"},
    {u"Fotos e vídeos", u"Photos and videos", u"Fotos y videos", u"写真と動画"},
    {u"Áudio", u"Audio", u"Audio", u"音声"},
    {u"Câmera", u"Camera", u"Cámara", u"カメラ"},
    {u"Resposta rápida", u"Quick reply", u"Respuesta rápida", u"クイック返信"},
    {u"Anexar", u"Attach", u"Adjuntar", u"添付"},
    {u"IA respondendo", u"AI responding", u"IA respondiendo", u"AIが返信中"},
    {u"Resolvidas pela IA", u"Resolved by AI", u"Resueltas por la IA", u"AIが解決"},
    {u"Nada precisa de você agora", u"Nothing needs you right now", u"Nada te necesita ahora",
     u"今は対応が必要なものはありません"},
    {u"A IA está cuidando de {n} conversas", u"AI is taking care of {n} conversations",
     u"La IA se ocupa de {n} conversaciones", u"AIが{n}件の会話を担当しています"},
    {u"Importante", u"Important", u"Importante", u"重要"},
    {u"Reagir", u"React", u"Reaccionar", u"リアクション"},
    {u"Enviar", u"Send", u"Enviar", u"送信"},
    {u"Gravar áudio", u"Record audio", u"Grabar audio", u"音声を録音"},
    {u"Cancelar", u"Cancel", u"Cancelar", u"キャンセル"},
    {u"Gravando", u"Recording", u"Grabando", u"録音中"},
};

// Maps each Portuguese text to its row. It is built once, and its pointers stay valid because the
// rows have static storage.
const QHash<QString, const Linha*>& indice() {
    static const QHash<QString, const Linha*> i = [] {
        QHash<QString, const Linha*> h;
        for (const Linha& l : linhas)
            h.insert(QString::fromUtf16(l.pt), &l);
        return h;
    }();
    return i;
}

// rotulo and descricao hold Portuguese keys of the table above, not finished texts. curto holds
// the finished short labels, and its order must match the column numbers chosen in
// modoCurtoDoCompositor.
struct Modo {
    const char16_t* valor;
    const char16_t* rotulo;
    const char16_t* descricao;
    const char16_t* curto[4]; // pt, en, es, ja
};

// "desligado" must stay first, because modoDe falls back to the first entry: an unknown mode then
// reads as the one without AI.
constexpr Modo modos[] = {
    {u"desligado", u"Minha resposta", u"Sem assistência da IA.", {u"Minha", u"Reply", u"Mi", u"自分"}},
    {u"sugerir", u"Sugestões", u"A IA sugere; você revisa e envia.", {u"Dicas", u"Draft", u"Ideas", u"提案"}},
    {u"automatico", u"Agente de IA", u"A IA escreve e envia por você.", {u"IA", u"AI", u"IA", u"AI"}},
};

// The comparison is exact, so "Sugerir" with a capital letter does not match and gives the first
// entry.
const Modo& modoDe(const QString& valor) {
    for (const Modo& m : modos)
        if (valor == QStringView(m.valor)) return m;
    return modos[0];
}

} // namespace

QString textoMensagensCompactas(const QString& portugues, const QString& codigo) {
    const auto it = indice().constFind(portugues);
    if (it == indice().cend()) return portugues;
    const Linha& l = **it;
    if (codigo == u"en") return QString::fromUtf16(l.en);
    if (codigo == u"es") return QString::fromUtf16(l.es);
    if (codigo == u"ja") return QString::fromUtf16(l.ja);
    return portugues;
}

// For "sugerir" and "en", the mode gives "Sugestões" and the table turns it into "Suggestions".
QString modoDoCompositor(const QString& modo, const QString& codigo) {
    return textoMensagensCompactas(QString::fromUtf16(modoDe(modo).rotulo), codigo);
}

QString modoCurtoDoCompositor(const QString& modo, const QString& codigo) {
    const Modo& m = modoDe(modo);
    // Codes other than the three named take column 0, Portuguese, just as the full texts do.
    // "sugerir" with "en" takes column 1 and gives "Draft"; with "fr" it gives "Dicas".
    const int coluna = codigo == u"en" ? 1 : codigo == u"es" ? 2 : codigo == u"ja" ? 3 : 0;
    return QString::fromUtf16(m.curto[coluna]);
}

// The mode table holds only the Portuguese sentence, so a new mode also needs its description
// translated in the text table.
QString descricaoDoModo(const QString& modo, const QString& codigo) {
    return textoMensagensCompactas(QString::fromUtf16(modoDe(modo).descricao), codigo);
}

} // namespace compacto_textos
