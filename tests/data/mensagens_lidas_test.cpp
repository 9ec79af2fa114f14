#include "data/historicos_guardados.h"
#include "data/mensagens_lidas.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Linha linhaDaMensagem(const QString& id, const QString& texto, qint64 criacao = 1) {
    return Linha{{u"id"_s, id},
                 {u"conversation_id"_s, u"c"_s},
                 {u"role"_s, u"user"_s},
                 {u"content_json"_s, QString(uR"([{"type":"text","text":")"_s + texto + uR"("}])"_s)},
                 {u"created_at"_s, criacao},
                 {u"updated_at"_s, qint64(1)},
                 {u"duracao_ms"_s, qint64(3)}};
}

// A read of `linhas` after the one that gave `antes`.
mensagens_lidas::Leitura lerDepois(const mensagens_lidas::Leitura& antes, const QList<Linha>& linhas) {
    return mensagens_lidas::ler(linhas, antes.mensagens, antes.impressoes);
}

QStringList textos(const QList<Message>& mensagens) {
    QStringList r;
    for (const Message& m : mensagens)
        r << m.text();
    return r;
}

} // namespace

// A row that differs in anything a parse may read is parsed again: a value's type, NULL
// against an empty text, a column's name or place.
TEST(MensagensLidas, ARowThatDiffersInAnyColumnIsParsedAgain) {
    const Linha base = linhaDaMensagem(u"m"_s, u"um"_s);
    const auto com = [&base](const QString& coluna, const QVariant& valor) {
        Linha l = base;
        l.definir(coluna, valor);
        return l;
    };
    Linha trocada;
    for (qsizetype i = base.tamanho() - 1; i >= 0; --i)
        trocada.definir(base.colunas()[i].first, base.colunas()[i].second);
    Linha maior = base;
    maior.definir(u"model"_s, QVariant());
    // A long text that differs from the parsed one in a single character of its middle.
    const auto comTexto = [&com](const QString& texto) {
        return com(u"content_json"_s, QString(uR"([{"type":"text","text":")"_s + texto + uR"("}])"_s));
    };
    const QString longo(3000, u'a');
    QString quaseIgual = longo;
    quaseIgual[1500] = u'b';
    // Two columns whose values swapped places.
    const Linha duas = com(u"model"_s, u"x"_s);
    Linha trocadas = duas;
    trocadas.definir(u"role"_s, u"x"_s);
    trocadas.definir(u"model"_s, u"user"_s);
    struct Caso {
        const char* nome;
        Linha linha;
        // The row parsed before.
        Linha antes;
    };
    const QList<Caso> casos = {
        {"an integer as a real", com(u"duracao_ms"_s, 3.0), base},
        {"another integer", com(u"updated_at"_s, qint64(2)), base},
        {"NULL for a text", com(u"role"_s, QVariant()), base},
        {"an empty text", com(u"role"_s, u""_s), base},
        {"another text", com(u"content_json"_s, uR"([{"type":"text","text":"dois"}])"_s), base},
        {"columns in another order", trocada, base},
        {"one more column", maior, base},
        {"one character of a long text", comTexto(quaseIgual), comTexto(longo)},
        {"two values swapped", trocadas, duas},
    };
    for (const Caso& c : casos) {
        const mensagens_lidas::Leitura primeira = mensagens_lidas::ler({c.antes}, {}, {});
        EXPECT_EQ(lerDepois(primeira, {c.antes}).lidasDeNovo, 0) << c.nome;
        const mensagens_lidas::Leitura r = lerDepois(primeira, {c.linha});
        EXPECT_EQ(r.lidasDeNovo, 1) << c.nome;
        ASSERT_EQ(r.mensagens.size(), 1);
        EXPECT_EQ(r.mensagens[0].toRow(), Message::fromRow(c.linha).toRow()) << c.nome;
    }
}

// Only changed rows are parsed again; a message without its row's fingerprint, or with the
// fingerprint of another id's row, is never given for a row.
TEST(MensagensLidas, OnlyUnchangedRowsWithTheirOwnFingerprintGiveTheEarlierParse) {
    const QList<Linha> linhas{linhaDaMensagem(u"m1"_s, u"um"_s), linhaDaMensagem(u"m2"_s, u"dois"_s)};
    const mensagens_lidas::Leitura primeira = mensagens_lidas::ler(linhas, {}, {});
    EXPECT_EQ(primeira.lidasDeNovo, 2);
    EXPECT_EQ(textos(primeira.mensagens), (QStringList{u"um"_s, u"dois"_s}));
    const mensagens_lidas::Leitura outra = lerDepois(primeira, linhas);
    EXPECT_EQ(outra.lidasDeNovo, 0);
    EXPECT_EQ(textos(outra.mensagens), (QStringList{u"um"_s, u"dois"_s}));

    const mensagens_lidas::Leitura mudada =
        lerDepois(primeira, {linhas[0], linhaDaMensagem(u"m2"_s, u"três"_s)});
    EXPECT_EQ(mudada.lidasDeNovo, 1);
    EXPECT_EQ(textos(mudada.mensagens), (QStringList{u"um"_s, u"três"_s}));
    // The row that went away and came back is parsed again.
    EXPECT_EQ(lerDepois(lerDepois(primeira, {linhas[0]}), linhas).lidasDeNovo, 1);
    // Earlier messages that are not the rows' parses (edited since, or the fingerprints of others).
    QList<Message> editadas = primeira.mensagens;
    editadas[1].parts = {ContentPart::text(u"editada"_s)};
    QHash<QString, Impressao> semM2 = primeira.impressoes;
    semM2.remove(u"m2"_s);
    EXPECT_EQ(textos(mensagens_lidas::ler(linhas, editadas, semM2).mensagens),
              (QStringList{u"um"_s, u"dois"_s}));
    QHash<QString, Impressao> trocadas = primeira.impressoes;
    std::swap(trocadas[u"m1"_s], trocadas[u"m2"_s]);
    const mensagens_lidas::Leitura cruzada = mensagens_lidas::ler(linhas, primeira.mensagens, trocadas);
    EXPECT_EQ(cruzada.lidasDeNovo, 2);
    EXPECT_EQ(textos(cruzada.mensagens), (QStringList{u"um"_s, u"dois"_s}));
}

// A read's messages keep one string for what they repeat: the known words of their role, status
// and sync state, and the conversation, model and prompt id they share with the message before;
// every value stays what the row holds.
TEST(MensagensLidas, MessagesShareWhatTheyRepeatAndKeepTheirRowsValues) {
    // Each text on the heap, as a read gives it, where sharing shows.
    const auto t = [](const char* texto) { return QString::fromUtf8(texto); };
    const auto linha = [&t](const char* id, const char* papel, const char* modelo, const char* pai,
                            const char* estado) {
        Linha l{{u"id"_s, t(id)},
                {u"conversation_id"_s, t("conversa-1")},
                {u"role"_s, t(papel)},
                {u"content_json"_s, t(R"([{"type":"text","text":"x"}])")},
                {u"created_at"_s, qint64(1)},
                {u"updated_at"_s, qint64(1)},
                {u"status"_s, t(estado)},
                {u"model"_s, t(modelo)},
                {u"sync_state"_s, t("local")}};
        if (pai) l.definir(u"parent_id"_s, t(pai));
        return l;
    };
    const QList<Linha> linhas{linha("p1", "user", "", nullptr, "completed"),
                              linha("r1", "assistant", "modelo-a", "p1", "completed"),
                              linha("r2", "assistant", "modelo-a", "r1", "failed"),
                              linha("r3", "assistant", "modelo-b", "p1", "estado-novo")};
    const mensagens_lidas::Leitura r = mensagens_lidas::ler(linhas, {}, {});
    ASSERT_EQ(r.mensagens.size(), linhas.size());
    for (qsizetype i = 0; i < linhas.size(); ++i)
        EXPECT_EQ(r.mensagens[i].toRow(), Message::fromRow(linhas[i]).toRow()) << i;
    const auto mesma = [](const QString& a, const QString& b) { return a.constData() == b.constData(); };
    const QList<Message>& m = r.mensagens;
    EXPECT_TRUE(mesma(m[0].conversationId, m[3].conversationId));
    EXPECT_TRUE(mesma(m[1].role, m[2].role));
    EXPECT_TRUE(mesma(m[0].status, m[1].status));
    EXPECT_TRUE(mesma(m[0].syncState, m[3].syncState));
    EXPECT_TRUE(mesma(m[1].model, m[2].model));
    EXPECT_TRUE(mesma(*m[1].parentId, m[0].id)) << "the answer to the prompt just before";
    EXPECT_TRUE(mesma(*m[2].parentId, m[1].id));
    // What no message before repeats is its own.
    EXPECT_EQ(m[3].model, u"modelo-b"_s);
    EXPECT_EQ(*m[3].parentId, u"p1"_s);
    EXPECT_EQ(m[3].status, u"estado-novo"_s);
}

// The kept history gives a whole read its messages whatever its mark, the messages of rows
// written since it was kept parsed afresh; only the conversations kept last give theirs, and
// none once forgotten.
TEST(MensagensLidas, AWholeReadTakesTheKeptHistorysParsesOfUnchangedRows) {
    const HistoricosGuardados::Marca m0{10, 1}, m1{11, 1};
    const QList<Linha> linhas{linhaDaMensagem(u"m1"_s, u"um"_s, 1), linhaDaMensagem(u"m2"_s, u"dois"_s, 2)};
    HistoricosGuardados h;
    const auto lerEGuardar = [&h](const QString& conversa, const HistoricosGuardados::Marca& marca,
                                  const QList<Linha>& ls) {
        const mensagens_lidas::Leitura r = h.lerLinhas(conversa, ls);
        h.guardar(conversa, marca, r.mensagens, r.impressoes);
        return r;
    };
    mensagens_lidas::Leitura primeira = lerEGuardar(u"c"_s, m0, linhas);
    EXPECT_EQ(primeira.lidasDeNovo, 2);
    // What a read gave, edited by its reader, is not what the kept history gives.
    primeira.mensagens[0].parts = {ContentPart::text(u"editada"_s)};
    // Another mark (another connection's commit): nothing kept answers at it, the parses do.
    EXPECT_FALSE(h.ler(u"c"_s, m1));
    const mensagens_lidas::Leitura segunda = lerEGuardar(u"c"_s, m1, linhas);
    EXPECT_EQ(segunda.lidasDeNovo, 0);
    EXPECT_EQ(textos(segunda.mensagens), (QStringList{u"um"_s, u"dois"_s}));
    // A row this process wrote, then its earlier row back from another connection: the kept
    // message is the written row's, so the earlier row is parsed again.
    h.mudouUmaMensagem(m1, {12, 1}, u"m2"_s, linhaDaMensagem(u"m2"_s, u"escrita"_s, 2));
    const std::optional<QList<Message>> escrita = h.ler(u"c"_s, {12, 1});
    ASSERT_TRUE(escrita);
    EXPECT_EQ(textos(*escrita), (QStringList{u"um"_s, u"escrita"_s}));
    const mensagens_lidas::Leitura deVolta = lerEGuardar(u"c"_s, {13, 2}, linhas);
    EXPECT_EQ(deVolta.lidasDeNovo, 1);
    EXPECT_EQ(textos(deVolta.mensagens), (QStringList{u"um"_s, u"dois"_s}));

    for (qsizetype i = 0; i < HistoricosGuardados::kConversasLembradas; ++i)
        lerEGuardar(u"outra-%1"_s.arg(i), m0, {linhaDaMensagem(u"o%1"_s.arg(i), u"x"_s)});
    EXPECT_EQ(lerEGuardar(u"c"_s, m0, linhas).lidasDeNovo, 2);
    EXPECT_EQ(lerEGuardar(u"c"_s, m0, linhas).lidasDeNovo, 0);
    h.esquecer();
    EXPECT_EQ(lerEGuardar(u"c"_s, m0, linhas).lidasDeNovo, 2);
}
