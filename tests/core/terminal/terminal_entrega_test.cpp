#include "core/terminal/terminal_entrega.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace terminal_entrega;

namespace {

const QString kNotaDaLinha = u" caracteres omitidos nesta linha"_s;

TEST(TerminalEntrega, ThousandsSeparator) {
    const struct {
        qint64 n;
        const char16_t* texto;
    } casos[] = {{0, u"0"}, {999, u"999"}, {1000, u"1.000"}, {1234567, u"1.234.567"}, {-45000, u"-45.000"}};
    for (const auto& c : casos)
        EXPECT_EQ(milhar(c.n), QString::fromUtf16(c.texto)) << c.n;
}

TEST(TerminalEntrega, CarriageReturnsAsTheScreenShows) {
    const struct {
        QString entrada, saida;
    } casos[] = {
        {u"sem retorno\nnenhum"_s, u"sem retorno\nnenhum"_s},
        {u"10%\r20%\r100%"_s, u"100%"_s},
        {u"ok\r\nlinha"_s, u"ok\nlinha"_s},
        {u"a\r\r\nb"_s, u"a\nb"_s},
        {u"\r\r\r\nb"_s, u"\nb"_s},
        {u"tudo\r\r"_s, u"tudo"_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(comoNaTela(c.entrada), c.saida) << c.entrada.toStdString();
}

TEST(TerminalEntrega, LongLinesShortenedForTheModel) {
    EXPECT_EQ(encurtarLinhasParaTeste(QString(5'000, u'x'), 2'000),
              QString(2'000, u'x') + u" … 3.000"_s + kNotaDaLinha);
    const QString curtas = u"a\nbb\nccc"_s;
    EXPECT_EQ(encurtarLinhasParaTeste(curtas, 3), curtas);
    EXPECT_EQ(encurtarLinhasParaTeste(u"abcd\nx\nabcdef"_s, 4), u"abcd\nx\nabcd … 2"_s + kNotaDaLinha);
}

TEST(TerminalEntrega, ModelExcerptKeepsHeadErrorsAndTail) {
    // Exactly the budget comes back whole; one character more is cut.
    QString justo;
    while (justo.size() < 16'000)
        justo += u"linha comum de saida\n"_s;
    justo.truncate(16'000);
    EXPECT_EQ(recorteParaOModelo(justo), justo);
    const QString mais = justo + u"x"_s;
    const QString cortado = recorteParaOModelo(mais);
    EXPECT_TRUE(cortado.contains(u" caracteres omitidos de 16.001. Para ler tudo"_s)) << cortado.left(3000).toStdString();
    EXPECT_TRUE(cortado.startsWith(mais.left(2'666)));
    EXPECT_TRUE(cortado.endsWith(u"x"_s));

    // A long output with errors in its middle: the error block, the tail from a line start.
    QString saida;
    for (int i = 0; i < 3'000; ++i) {
        saida += u"passo "_s + QString::number(i) + u'\n';
        if (i == 1'000) saida += u"ERROR: falhou aqui"_s + QString(1'000, u'!') + u"  \n"_s;
        if (i == 2'990) saida += u"warning: perto do fim\n"_s;
    }
    const QString r = recorteParaOModelo(saida);
    const qsizetype nota = r.indexOf(u"\n[... "_s);
    ASSERT_EQ(nota, 2'666);
    const QString titulo = u"[linhas de erro/aviso do trecho omitido]\n"_s;
    const qsizetype bloco = r.indexOf(titulo) + titulo.size();
    ASSERT_GT(bloco, nota);
    const qsizetype fimDoBloco = r.indexOf(u'\n', bloco);
    // Quoted as 300 characters and an ellipsis, trailing spaces gone.
    EXPECT_EQ(r.mid(bloco, fimDoBloco - bloco), QString(u"ERROR: falhou aqui"_s + QString(1'000, u'!')).left(300) + u"…"_s);
    // The warning lies in the tail: it is not repeated in the block.
    EXPECT_EQ(r.count(u"warning: perto do fim"_s), 1);
    const QString cauda = r.mid(fimDoBloco + 1);
    EXPECT_TRUE(saida.endsWith(cauda));
    EXPECT_EQ(saida[saida.size() - cauda.size() - 1], u'\n');
    // A budget below 2000 counts as 2000.
    EXPECT_EQ(recorteParaOModelo(QString(10'000, u'a') , 500).indexOf(u"\n[... "_s), 2'000 / 6);
}

// ---- The line cutter of the screen.

TEST(CortadorDeLinhaLonga, CutsOverlongLinesAcrossChunks) {
    CortadorDeLinhaLonga c;
    QString linha = c.filtrar(QString(10'000, u'y'));
    linha += c.filtrar(u"\nfim"_s);
    EXPECT_EQ(linha, QString(4'000, u'y') + u"\x1b[0m\x1b[2m … 6.000"_s + kNotaDaLinha + u"\x1b[0m\nfim"_s);
    EXPECT_EQ(c.linhasCortadas, 1);
    EXPECT_EQ(c.coluna, 3);

    // Many small chunks count as one line.
    CortadorDeLinhaLonga pedacos;
    QString junto;
    for (int i = 0; i < 50; ++i)
        junto += pedacos.filtrar(QString(100, u'z'));
    junto += pedacos.filtrar(u"\r"_s);
    EXPECT_EQ(junto, QString(4'000, u'z') + u"\x1b[0m\x1b[2m … 1.000"_s + kNotaDaLinha + u"\x1b[0m\r"_s);

    // An escape ends a line: a line coloured often is never cut.
    CortadorDeLinhaLonga cores;
    QString colorida;
    for (int i = 0; i < 5; ++i)
        colorida += QString(3'000, u'c') + u"\x1b[31m"_s;
    EXPECT_EQ(cores.filtrar(colorida), colorida);
    EXPECT_EQ(cores.linhasCortadas, 0);
}

TEST(CortadorDeLinhaLonga, NeverSplitsASurrogatePair) {
    const QString par = u"😀"_s; // two UTF-16 units
    ASSERT_EQ(par.size(), 2);
    // The 4000th unit is a first half: the line keeps 3999 units and counts the pair omitted.
    CortadorDeLinhaLonga c;
    const QString texto = QString(3'999, u'a') + par + QString(10, u'b') + u"\n"_s;
    EXPECT_EQ(c.filtrar(texto), QString(3'999, u'a') + u"\x1b[0m\x1b[2m … 12"_s + kNotaDaLinha + u"\x1b[0m\n"_s);
    // The same with the pair's halves in two chunks.
    CortadorDeLinhaLonga d;
    QString r = d.filtrar(QString(3'999, u'a') + par.left(1));
    r += d.filtrar(par.mid(1) + u"b\n"_s);
    EXPECT_EQ(r, QString(3'999, u'a') + u"\x1b[0m\x1b[2m … 3"_s + kNotaDaLinha + u"\x1b[0m\n"_s);
    // A line of exactly 4000 units ending on a held first half keeps it.
    CortadorDeLinhaLonga e;
    QString justa = e.filtrar(QString(3'999, u'a') + par.left(1));
    justa += e.filtrar(u"\n"_s);
    EXPECT_EQ(justa, QString(3'999, u'a') + par.left(1) + u"\n"_s);
}

// ---- Paced delivery, on a clock the test turns by hand.

struct RelogioManual {
    QList<std::pair<int, std::function<void()>>> agendados;
    EntregaAoTerminal::Agendar agendar() {
        return [this](int ms, std::function<void()> f) { agendados.append({ms, std::move(f)}); };
    }
    // Fires the ticks due now; false when none was pending.
    bool girar() {
        if (agendados.isEmpty()) return false;
        auto lote = std::move(agendados);
        agendados.clear();
        for (auto& [ms, f] : lote) {
            EXPECT_EQ(ms, 16);
            f();
        }
        return true;
    }
};

TEST(EntregaAoTerminal, SlicesAFloodAndDropsItsOldestPart) {
    RelogioManual relogio;
    QStringList escritos;
    EntregaAoTerminal e([&](const QString& t) { escritos << t; }, relogio.agendar());
    QString flood;
    flood.reserve(3'000'000);
    while (flood.size() < 3'000'000)
        flood += QString(99, u'd') + u'\n';
    flood.truncate(3'000'000);
    e.receber(flood);
    EXPECT_TRUE(escritos.isEmpty());
    int ticks = 0;
    while (relogio.girar())
        ++ticks;
    EXPECT_GT(ticks, 4);
    QString tela;
    for (const QString& t : escritos) {
        EXPECT_LE(t.size(), EntregaAoTerminal::fatia);
        tela += t;
    }
    EXPECT_EQ(e.pendentes(), 0);
    EXPECT_EQ(e.descartados(), 100);
    const QString aviso = u"\x1b[0m\r\n\x1b[2m[… 100 caracteres da saída passaram rápido demais para a tela; o fim "
                          u"continua abaixo …]\x1b[0m\r\n"_s;
    EXPECT_TRUE(tela.startsWith(aviso));
    EXPECT_EQ(tela.count(u"passaram rápido demais"_s), 1);
    EXPECT_EQ(tela.mid(aviso.size()), flood.mid(100));

    // Many chunks: the queue comes back to half its limit, the newest kept; a second flood's
    // notice counts both floods.
    escritos.clear();
    const QString pedaco = QString(1'023, u'e') + u'\n';
    for (int i = 0; i < 2'100; ++i)
        e.receber(pedaco);
    EXPECT_LE(e.pendentes(), EntregaAoTerminal::limiteDaFila);
    while (relogio.girar()) {
    }
    const QString segunda = escritos.join(QString());
    EXPECT_TRUE(segunda.contains(u"[… "_s + milhar(e.descartados()) + u" caracteres"_s));
    EXPECT_GT(e.descartados(), 100 + 1'000'000);
    EXPECT_TRUE(segunda.endsWith(pedaco));
}

TEST(EntregaAoTerminal, FlushAndDiscard) {
    RelogioManual relogio;
    QString tela;
    EntregaAoTerminal e([&](const QString& t) { tela += t; }, relogio.agendar());
    e.receber(u"primeiro "_s);
    e.receber(u"segundo"_s);
    EXPECT_EQ(e.pendentes(), 16);
    e.descarregar();
    EXPECT_EQ(tela, u"primeiro segundo"_s);
    EXPECT_EQ(e.pendentes(), 0);
    // The cancelled tick writes nothing.
    relogio.girar();
    EXPECT_EQ(tela, u"primeiro segundo"_s);

    e.receber(QString(4'500, u'l'));
    e.descartar();
    relogio.girar();
    EXPECT_EQ(e.pendentes(), 0);
    // The cutter forgot the line it was cutting.
    e.receber(u"nova"_s);
    relogio.girar();
    EXPECT_EQ(tela, u"primeiro segundonova"_s);
    e.receber(QString());
    EXPECT_TRUE(relogio.agendados.isEmpty());
}

// Work queued behind output (a notice, a look at the prompt) runs once what came before it is
// written, in paced slices, never by writing the queue at once; a flood's drop keeps it, and
// discarding the queue still runs it.
TEST(EntregaAoTerminal, WorkAfterTheOutputRunsInItsTurn) {
    RelogioManual relogio;
    QStringList escritos;
    EntregaAoTerminal e([&](const QString& t) { escritos << t; }, relogio.agendar());
    // Nothing waits: at once.
    e.aSeguir([&] { escritos << u"<aviso0>"_s; });
    EXPECT_EQ(escritos, QStringList{u"<aviso0>"_s});
    escritos.clear();

    const QString linha = QString(99, u'd') + u'\n';
    const QString saida = linha.repeated(6'000);
    e.receber(saida);
    e.aSeguir([&] { escritos << u"<aviso1>"_s; });
    e.receber(u"depois\n"_s);
    EXPECT_TRUE(escritos.isEmpty());
    while (relogio.girar()) {
    }
    for (const QString& t : escritos)
        EXPECT_LE(t.size(), EntregaAoTerminal::fatia);
    EXPECT_EQ(escritos.join(QString()), saida + u"<aviso1>depois\n"_s);
    EXPECT_EQ(e.pendentes(), 0);

    // A flood past the queue's limit drops its oldest part, never the work waiting in it.
    escritos.clear();
    e.receber(linha.repeated(1'000));
    e.aSeguir([&] { escritos << u"<aviso2>"_s; });
    e.receber(linha.repeated(30'000));
    while (relogio.girar()) {
    }
    const QString tela = escritos.join(QString());
    EXPECT_EQ(tela.count(u"<aviso2>"_s), 1);
    EXPECT_LT(tela.indexOf(u"<aviso2>"_s), tela.indexOf(u"passaram rápido demais"_s));
    EXPECT_GT(e.descartados(), 0);

    // Discarded output is never written; the work behind it still runs.
    escritos.clear();
    e.receber(u"descartada"_s);
    e.aSeguir([&] { escritos << u"<aviso3>"_s; });
    e.descartar();
    EXPECT_EQ(escritos, QStringList{u"<aviso3>"_s});
    relogio.girar();
    EXPECT_EQ(escritos, QStringList{u"<aviso3>"_s});
}

TEST(EntregaAoTerminal, NoSliceEndsOnAFirstHalf) {
    RelogioManual relogio;
    QStringList escritos;
    EntregaAoTerminal e([&](const QString& t) { escritos << t; }, relogio.agendar());
    QString texto;
    while (texto.size() < 600'000)
        texto += u"a😀\n"_s;
    e.receber(texto);
    while (relogio.girar()) {
    }
    for (const QString& t : escritos)
        EXPECT_FALSE(t.back().isHighSurrogate());
    EXPECT_EQ(escritos.join(QString()), texto);
}

} // namespace
