// The public text of a streamed answer: the incremental path must give what a full
// cleaning gives, and internal blocks never show.

#include "core/app_state/turno/texto_publico.h"
#include "core/texto/contexto_interno.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(TextoPublico, PublicTextOfTheModel) {
    struct Caso {
        QString bruto;
        QString publico;
    };
    const Caso casos[] = {
        {u"Olá"_s, u"Olá"_s},
        {u"a<lumora_contexto_interno tipo=\"x\">b</lumora_contexto_interno>c"_s, u"ac"_s},
        {u"a<LUMORA_CONTEXTO_INTERNO>b</Lumora_Contexto_Interno>c"_s, u"ac"_s},
        {u"antes<lumora_contexto_interno tipo=\"x\">sem fim"_s, u"antes"_s},
        {u"quase <lumora_cont"_s, u"quase "_s},
        {u"a < b"_s, u"a < b"_s},
        {u"[conversation history truncated]"_s, QString()},
        // An internal note leaves only the white space before it.
        {u"  [RETOMADA DURÁVEL INTERNA] x"_s, u"  "_s},
        {u"<lumora_contexto_interno tipo=\"a\">x</lumora_contexto_interno>\n[nota interna de recuperação] y"_s,
         u"\n"_s},
        {u"<lumora_contexto_interno tipo=\"acoes\">\nsó isto\n</lumora_contexto_interno>"_s, QString()},
        {u"  [Conversation   HISTORY\ttruncated] "_s, QString()},
        // Lots of white space around the marker is still only the marker.
        {QString(500, u' ') + u"[conversation\n\n   context truncated]"_s + QString(500, u'\n'), QString()},
        // The marker inside a longer answer is the answer's text.
        {u"[conversation history truncated] e depois a resposta, longa o bastante para passar do marcador"_s,
         u"[conversation history truncated] e depois a resposta, longa o bastante para passar do marcador"_s},
        // The longest note prefix, in capitals, at the start of a long answer.
        {u" A TAREFA AINDA NÃO PODE SER CONCLUÍDA. RESOLVA ESTAS PENDÊNCIAS USANDO AS FERRAMENTAS DISPONÍVEIS: "_s +
             QString(5000, u'x'),
         u" "_s},
        {u"resposta final <lumora_con"_s, u"resposta final "_s},
        {u"x <"_s, u"x "_s},
        {u"sem etiqueta <b>"_s, u"sem etiqueta <b>"_s},
        {u"cor \x1b[31mvermelha\x1b[0m"_s, u"cor vermelha"_s},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(contexto_interno::textoPublicoDoModelo(c.bruto), c.publico) << c.bruto.toStdString();
}

TEST(TextoPublico, IncrementalPiecesGiveTheFullCleaning) {
    const QStringList pedacos{QString(150, u'a'), QString(60, u'b'),
                              u" fim"_s,          u" <lumora_contexto_interno>"_s,
                              u"oculto"_s,        u"</lumora_contexto_interno>"_s,
                              u" depois"_s,       QString(300, u'c')};
    TextoPublicoProgressivo t;
    QString bruto;
    for (const QString& p : pedacos) {
        bruto += p;
        EXPECT_EQ(t.atualizar(bruto), contexto_interno::textoPublicoDoModelo(bruto)) << bruto.size();
    }
    EXPECT_FALSE(t.publico().contains(u"oculto"_s));
    // Taking text back starts over from the remaining raw text.
    bruto.chop(310);
    EXPECT_EQ(t.reporAposRetirada(bruto), contexto_interno::textoPublicoDoModelo(bruto));
    bruto += u"novo"_s;
    EXPECT_EQ(t.atualizar(bruto), contexto_interno::textoPublicoDoModelo(bruto));
}

// The text without shortcuts: the whole raw text cleaned after every piece, taken only when
// it extends what is shown (a shown text never goes back while the answer streams).
struct CadaPedacoLimpo {
    QString publico;
    const QString& atualizar(const QString& bruto) {
        const QString candidato = contexto_interno::textoPublicoDoModelo(bruto);
        if (publico.isEmpty() || candidato.startsWith(publico)) publico = candidato;
        return publico;
    }
};

// Pieces that follow each other in a stream: after every piece the incremental text must be
// what cleaning the whole raw text each time gives, whatever stays open at the end.
TEST(TextoPublico, PiecesAfterBlocksAndOpenEndsGiveTheFullCleaning) {
    const QString longo = QString(250, u'a');
    const QString bloco = u"<lumora_contexto_interno tipo=\"x\">oculto</lumora_contexto_interno>"_s;
    const QList<QStringList> sequencias = {
        {longo, bloco, u" depois"_s, u" a < b"_s, u" <div>html</div>"_s, u" fim"_s},
        {bloco, longo, u" x"_s, u" <Lumora_Contexto"_s, u"_Interno>oculto"_s, u" mais"_s,
         u"</lumora_contexto_interno> volta"_s},
        {longo, bloco, u" quase <lu"_s, u"mora_contexto_interno>"_s, u"escondido"_s},
        {longo, bloco, u" linha\r"_s, u"\nseguinte"_s, u" e mais"_s},
        {longo, bloco, u" cor \x1b["_s, u"31mvermelha"_s, u" fim"_s},
        {longo, u"<lumora_contexto_interno>aberto"_s, u" sem fim"_s, u" ainda"_s},
        {u"[nota interna de recuperação] "_s + longo, bloco, u" segue"_s},
    };
    for (const QStringList& pedacos : sequencias) {
        TextoPublicoProgressivo t;
        CadaPedacoLimpo referencia;
        QString bruto;
        for (const QString& p : pedacos) {
            bruto += p;
            ASSERT_EQ(t.atualizar(bruto), referencia.atualizar(bruto)) << bruto.toStdString();
        }
        EXPECT_FALSE(t.publico().contains(u"oculto"_s));
        EXPECT_FALSE(t.publico().contains(u"escondido"_s));
    }
}

// After a closed internal block the raw text is not cleaned again for each plain piece,
// with or without a "<" that opens nothing: the cost of a piece does not grow with the answer.
TEST(TextoPublico, PlainPiecesAfterAClosedBlockAreNotCleanedAgain) {
    TextoPublicoProgressivo t;
    QString bruto =
        QString(300, u'a') + u"<lumora_contexto_interno tipo=\"x\">oculto</lumora_contexto_interno>"_s;
    t.atualizar(bruto);
    const int antes = t.limpezasCompletas();
    for (int i = 0; i < 1'000; ++i) {
        bruto += i % 10 == 0 ? u" se a < b então"_s : u" palavra"_s;
        t.atualizar(bruto);
    }
    EXPECT_EQ(t.limpezasCompletas(), antes);
    EXPECT_EQ(t.publico(), contexto_interno::textoPublicoDoModelo(bruto));
}

// The live answer and the page hold copies of the public text between pieces, and let go of
// the older one at each wake. Those copies never change under their holders (also when text
// is taken back and the text differs from what they hold), and the text does not move to
// newly allocated memory once per wake: the buffers it moves between serve again, and new
// ones come only as the text outgrows them or a holder keeps an old copy.
TEST(TextoPublico, HeldCopiesStayAsTakenAndTheirBuffersServeAgain) {
    struct Copia {
        QString texto;
        QString comoEra; // a copy of its own
        int desde;
    };
    TextoPublicoProgressivo t;
    QString bruto = QString(300, u'a');
    t.atualizar(bruto);
    QString daPagina;
    QList<Copia> lentas; // a slower holder keeps every hundredth copy for five pieces
    for (int i = 0; i < 2'000; ++i) {
        if (i == 1'000) {
            bruto.chop(5);
            t.reporAposRetirada(bruto);
        }
        bruto += i % 2 ? u" palavra"_s : u" outra"_s;
        ASSERT_EQ(t.atualizar(bruto), bruto);
        daPagina = t.publico();
        if (i % 100 == 0) lentas << Copia{t.publico(), QString(t.publico().constData(), t.publico().size()), i};
        for (const Copia& c : lentas)
            ASSERT_EQ(c.texto, c.comoEra) << "piece " << i << ", copy of piece " << c.desde;
        if (!lentas.isEmpty() && i - lentas.first().desde >= 5) lentas.removeFirst();
    }
    // 2,000 wakes; the text grew from 300 to about 14,000 characters.
    EXPECT_LT(t.buffersNovos(), 100);
}

// Sequences of pieces, cleanings, withdrawals and holders: whatever the spare buffer held
// before (an earlier text, one a withdrawal left behind, one a holder kept), the public text
// is always what a fresh build of the same raw text gives, the copies held never change, and
// over a long run of plain pieces what is written grows with the pieces, not with the text.
TEST(TextoPublico, TheSpareBufferGetsOnlyWhatItLacks) {
    // a: a plain piece; b: an internal block (a full cleaning); x: text taken back;
    // h: a holder keeps the current copy until the end; p: the page takes the current copy
    // and lets go of the one it had.
    const QString sequencias[] = {
        u"apapapapap"_s,       u"aaaaaaaaaa"_s,    u"aphapapapap"_s, u"apbpapapxpapap"_s,
        u"apapxpxpapbpapap"_s, u"hapahapahapap"_s, u"apbapbapbap"_s, u"apxapxapxap"_s,
    };
    const QString bloco = u"<lumora_contexto_interno tipo=\"x\">oculto</lumora_contexto_interno>"_s;
    for (const QString& seq : sequencias) {
        TextoPublicoProgressivo t;
        QString bruto = QString(300, u'a');
        t.atualizar(bruto);
        QString daPagina = t.publico();
        QList<std::pair<QString, QString>> mantidas; // the copy and what it was, copied apart
        int n = 0;
        for (const QChar op : seq) {
            ++n;
            if (op == u'a') {
                bruto += u" palavra "_s + QString::number(n);
                t.atualizar(bruto);
            } else if (op == u'b') {
                bruto += bloco + u" e segue"_s;
                t.atualizar(bruto);
            } else if (op == u'x') {
                bruto.chop(4);
                t.reporAposRetirada(bruto);
            } else if (op == u'h') {
                mantidas.append({t.publico(), QString(t.publico().constData(), t.publico().size())});
            } else {
                daPagina = t.publico();
            }
            ASSERT_EQ(t.publico(), contexto_interno::textoPublicoDoModelo(bruto))
                << seq.toStdString() << " at " << n;
            for (const auto& [copia, comoEra] : std::as_const(mantidas))
                ASSERT_EQ(copia, comoEra) << seq.toStdString() << " at " << n;
        }
    }

    // The page holds each copy until the next piece, and a partial save every tenth until the
    // next save: 3,000 pieces on a text that grows to about 30,000 characters write a few times
    // the final length (each buffer copied whole as the text outgrows it, and each piece a few
    // times), not its length per piece or per save.
    TextoPublicoProgressivo t;
    QString bruto = QString(300, u'a');
    t.atualizar(bruto);
    QString daPagina;
    QString salva;
    for (int i = 0; i < 3'000; ++i) {
        bruto += u" palavra"_s + QString::number(i % 10);
        t.atualizar(bruto);
        daPagina = t.publico();
        if (i % 10 == 0) salva = t.publico();
    }
    ASSERT_EQ(t.publico(), bruto);
    EXPECT_LT(t.unidadesCopiadas(), 10 * bruto.size());
}

// As a long answer streams: the page takes every piece and lets go of the copy it had, the live
// message takes one every fifteenth piece, and a partial save one every sixtieth, kept until the
// next save, so three older texts are held at once while the text grows past a hundred thousand
// characters. The copies held never change, and the buffers the text moves between keep serving
// as it outgrows them: what is written stays a few times the final length and new buffers stay
// few, instead of one buffer copied whole every few pieces.
TEST(TextoPublico, ThreeHoldersAndAGrowingTextKeepTheSparesServing) {
    TextoPublicoProgressivo t;
    QString bruto = QString(300, u'a');
    t.atualizar(bruto);
    QString daPagina;
    QString daMensagem;
    QString salva;
    QString comoEraSalva;
    for (int i = 0; i < 3'000; ++i) {
        bruto += u" palavra de um texto longo, pedaço "_s + QString::number(i % 100);
        ASSERT_EQ(t.atualizar(bruto), bruto);
        daPagina = t.publico();
        if (i % 15 == 0) daMensagem = t.publico();
        if (i % 60 == 0) {
            ASSERT_EQ(salva, comoEraSalva) << "piece " << i;
            salva = t.publico();
            comoEraSalva = QString(salva.constData(), salva.size());
        }
    }
    ASSERT_EQ(salva, comoEraSalva);
    ASSERT_GT(bruto.size(), 100'000);
    EXPECT_LT(t.unidadesCopiadas(), 5 * bruto.size());
    EXPECT_LT(t.buffersNovos(), 12);
}

} // namespace
