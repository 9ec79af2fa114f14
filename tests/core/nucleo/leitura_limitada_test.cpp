// Bounded reads against real peers: files at and past the ceiling, /dev/zero, pipes with and
// without a writer, a QFile, a buffer and a finished process's channel, and the accumulator
// fed by a real process that never stops writing.

#include "core/nucleo/leitura_limitada.h"

#include "core/base/erros.h"
#include "core/texto/idioma.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using nucleo::Acumulador;
using nucleo::LeituraExcedida;

namespace {

// "ok:<size>", "excedeu:<ceiling>" or "falha:<errno>".
template <typename F> std::string resultado(F&& f) {
    // Turning the three outcomes into text lets one comparison cover a size, a ceiling or an
    // errno. An exception of another type leaves this function and fails the test.
    try {
        return "ok:" + std::to_string(f().size());
    } catch (const LeituraExcedida& e) {
        return "excedeu:" + std::to_string(e.teto());
    } catch (const nucleo::FalhaDeLeitura& e) {
        return "falha:" + std::to_string(e.erro());
    }
}

// Gives -1 when the open fails, which Fd accepts. O_CLOEXEC keeps the descriptor out of processes
// started by the tests.
int abrir(const QString& caminho, int flags = O_RDONLY) {
    return ::open(QFile::encodeName(caminho).constData(), flags | O_CLOEXEC);
}

// Owns the descriptor, and a negative value means there is nothing to close. It must not be
// copied, since both copies would close the same number.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

TEST(LeituraLimitada, FilesAreReadWholeUpToTheCeilingAndRefusedPastIt) {
    QTemporaryDir d;
    // The QFile closes as the lambda returns, so its buffered bytes are on disk before the file is
    // opened again for reading.
    const auto arquivo = [&](const char* nome, qint64 tamanho) {
        QFile f(d.filePath(QString::fromUtf8(nome)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(tamanho, 'x'));
        return f.fileName();
    };
    // The ceiling is inclusive: 4096 bytes fit in 4096 and 4097 do not. A ceiling of 0 is valid
    // and admits an empty file only.
    const struct {
        const char* nome;
        qint64 tamanho;
        qint64 teto;
        std::string esperado;
    } casos[] = {
        {"vazio", 0, 0, "ok:0"},
        {"um", 1, 0, "excedeu:0"},
        {"exato", 4096, 4096, "ok:4096"},
        {"um-a-mais", 4097, 4096, "excedeu:4096"},
        // Past the growth step, in more than one read.
        {"grande", 3'000'001, 3'000'001, "ok:3000001"},
        {"grande-demais", 3'000'002, 3'000'001, "excedeu:3000001"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString caminho = arquivo(c.nome, c.tamanho);
        const Fd f{abrir(caminho)};
        // Each row is read by descriptor and then through a QFile, and both ways must give the
        // same answer.
        EXPECT_EQ(resultado([&] { return nucleo::lerDescritor(f.fd, c.teto, caminho); }), c.esperado);
        QFile q(caminho);
        ASSERT_TRUE(q.open(QIODevice::ReadOnly));
        EXPECT_EQ(resultado([&] { return nucleo::lerDispositivo(q, c.teto, caminho); }), c.esperado);
    }
    EXPECT_THROW(nucleo::lerDescritor(0, -1), ErroDeArgumento) << "there is no default ceiling";
    EXPECT_THROW(Acumulador(-1), ErroDeArgumento);
}

TEST(LeituraLimitada, DevZeroEndsAtTheCeiling) {
    const Fd zero{abrir(u"/dev/zero"_s)};
    ASSERT_GE(zero.fd, 0);
    // This device never reports an end, so a reader that checked its ceiling only after reading
    // everything would not return.
    EXPECT_EQ(resultado([&] { return nucleo::lerDescritor(zero.fd, 5'000'000); }), "excedeu:5000000");
    QFile q(u"/dev/zero"_s);
    ASSERT_TRUE(q.open(QIODevice::ReadOnly));
    EXPECT_EQ(resultado([&] { return nucleo::lerDispositivo(q, 100'000); }), "excedeu:100000");
}

TEST(LeituraLimitada, APipeEndsWithItsWriterAndNeverWaitsForASilentOne) {
    int canos[2];
    // O_NONBLOCK makes an empty pipe with a live writer answer EAGAIN. Without it the first read
    // would block for good, because the only writer is this same thread.
    ASSERT_EQ(::pipe2(canos, O_CLOEXEC | O_NONBLOCK), 0);
    Fd leitura{canos[0]};
    Fd escrita{canos[1]};
    EXPECT_EQ(resultado([&] { return nucleo::lerDescritor(leitura.fd, 10); }),
              "falha:" + std::to_string(EAGAIN));
    // Closing the write end is what gives the reader an end of file after the ten bytes. The
    // exchange leaves -1 behind, so that Fd does not close the same number a second time.
    ASSERT_EQ(::write(escrita.fd, "0123456789", 10), 10);
    ::close(std::exchange(escrita.fd, -1));
    EXPECT_EQ(resultado([&] { return nucleo::lerDescritor(leitura.fd, 10); }), "ok:10");

    ASSERT_EQ(::pipe2(canos, O_CLOEXEC | O_NONBLOCK), 0);
    leitura.fd = canos[0];
    escrita.fd = canos[1];
    ASSERT_EQ(::write(escrita.fd, "0123456789A", 11), 11);
    // Past the ceiling is known before the writer ends, from the one byte too many.
    EXPECT_EQ(resultado([&] { return nucleo::lerDescritor(leitura.fd, 10); }), "excedeu:10");
    EXPECT_EQ(resultado([&] { return nucleo::lerDescritor(-1, 10); }), "falha:" + std::to_string(EBADF));
}

TEST(LeituraLimitada, DevicesReadToTheirEnd) {
    QBuffer buffer;
    buffer.setData(QByteArray(300, 'b'));
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_EQ(resultado([&] { return nucleo::lerDispositivo(buffer, 300); }), "ok:300");
    // The first read left the position at the end; without going back, the second would find no
    // bytes to refuse.
    buffer.seek(0);
    EXPECT_EQ(resultado([&] { return nucleo::lerDispositivo(buffer, 299); }), "excedeu:299");

    // A finished process: everything it wrote waits in the channel.
    QProcess p;
    // waitForFinished moves the output from the pipe into QProcess's own buffer while it waits, so
    // head can finish even when the pipe holds less than 70,000 bytes.
    p.start(u"head"_s, {u"-c"_s, u"70000"_s, u"/dev/zero"_s});
    ASSERT_TRUE(p.waitForFinished(60'000));
    EXPECT_EQ(resultado([&] { return nucleo::lerDispositivo(p, 69'999); }), "excedeu:69999");
    // A process channel cannot be rewound after the refused read, so the exact ceiling needs a
    // fresh process.
    QProcess q;
    q.start(u"head"_s, {u"-c"_s, u"70000"_s, u"/dev/zero"_s});
    ASSERT_TRUE(q.waitForFinished(60'000));
    EXPECT_EQ(resultado([&] { return nucleo::lerDispositivo(q, 70'000); }), "ok:70000");
}

TEST(LeituraLimitada, TheAccumulatorSaysItPassedTheCeilingAndGivesNoShorterWhole) {
    // Five and five bytes fill the ceiling of 10 without passing it; the eleventh, "X", is the one
    // refused. From then on even an empty piece is refused, while parcial() still gives the ten
    // bytes taken before.
    Acumulador a(10, u"saida"_s);
    EXPECT_TRUE(a.acrescentar("01234"));
    EXPECT_TRUE(a.acrescentar("56789"));
    EXPECT_FALSE(a.excedeu());
    EXPECT_FALSE(a.acrescentar("X"));
    EXPECT_TRUE(a.excedeu());
    EXPECT_FALSE(a.acrescentar("")) << "nothing is taken after the ceiling was passed";
    EXPECT_EQ(a.parcial(), "0123456789");
    try {
        a.tomar();
        ADD_FAILURE() << "a passed ceiling gave a whole";
    } catch (const LeituraExcedida& e) {
        EXPECT_EQ(e.teto(), 10);
        EXPECT_EQ(e.origem(), u"saida"_s);
        // The sentence is put together when asked for: the same exception answers in whichever
        // language is applied at that moment. Portuguese is applied again so that later tests do
        // not inherit English.
        EXPECT_EQ(e.frase(), u"\"saida\" passou do limite de 10 bytes e não foi lido."_s);
        Idioma::aplicar(u"en"_s);
        EXPECT_EQ(e.frase(), u"\"saida\" went past the limit of 10 bytes and was not read."_s);
        Idioma::aplicar(u"pt"_s);
    }
    // limpar() also lifts the refusal, so the accumulator can be used again. A successful tomar()
    // then leaves it empty.
    a.limpar();
    EXPECT_TRUE(a.acrescentar("ok"));
    EXPECT_EQ(a.tomar(), "ok");
    EXPECT_EQ(a.tamanho(), 0);
}

TEST(LeituraLimitada, AStreamThatNeverEndsStopsAtTheCeiling) {
    // A real process writing zeros forever, read piece by piece as its output arrives.
    QProcess p;
    Acumulador a(1'000'000, u"cat"_s);
    // The false from lerDe is the only thing that ends cat. If the ceiling went unnoticed, the
    // process would keep writing and the wait for its end would time out.
    QObject::connect(&p, &QProcess::readyReadStandardOutput, [&] {
        if (!a.lerDe(p)) p.kill();
    });
    // Connected before the start so that the end of the process cannot be missed. Its wait() runs
    // the event loop that delivers the output signal above.
    QSignalSpy fim(&p, &QProcess::finished);
    p.start(u"cat"_s, {u"/dev/zero"_s});
    ASSERT_TRUE(p.waitForStarted(60'000));
    ASSERT_TRUE(fim.wait(60'000));
    EXPECT_TRUE(a.excedeu());
    EXPECT_LE(a.tamanho(), 1'000'000);
    EXPECT_THROW(a.tomar(), LeituraExcedida);
}

// A piece of a stream is what arrived, in a buffer its own size: Qt's read(n) makes an n-byte
// buffer first, so a stream read with its megabyte ceiling kept (and mapped and unmapped) a
// megabyte for every few bytes. Files keep being read up to the ceiling, a /proc file (whose
// size reads as 0) included.
TEST(LeituraLimitada, APieceOfAStreamIsWhatArrivedAndAFileIsReadToTheCeiling) {
    QProcess p;
    p.start(u"printf"_s, {u"abcd"_s});
    ASSERT_TRUE(p.waitForFinished(60'000));
    const QByteArray pedaco = nucleo::lerPedaco(p, 1 << 20);
    EXPECT_EQ(pedaco, "abcd");
    // The bound lies far above the four bytes that arrived, leaving room for rounding in the
    // allocation, and far below the 1 MiB ceiling.
    EXPECT_LT(pedaco.capacity(), 64 * 1024) << "the piece was given a buffer of the ceiling's size";
    EXPECT_TRUE(nucleo::lerPedaco(p, 1 << 20).isEmpty());

    QProcess q;
    q.start(u"head"_s, {u"-c"_s, u"10000"_s, u"/dev/zero"_s});
    ASSERT_TRUE(q.waitForFinished(60'000));
    // A piece shorter than what waits leaves the rest in the channel: 10,000 less 100 gives the
    // 9,900 of the next read.
    EXPECT_EQ(nucleo::lerPedaco(q, 100).size(), 100);
    EXPECT_EQ(nucleo::lerPedaco(q, 1 << 20).size(), 9'900);
    EXPECT_TRUE(nucleo::lerPedaco(q, 0).isEmpty());

    // Sizing the read by what the file reports would give an empty piece here, so the content
    // itself is checked.
    QFile estado(u"/proc/self/status"_s);
    ASSERT_TRUE(estado.open(QIODevice::ReadOnly));
    EXPECT_TRUE(nucleo::lerPedaco(estado, 1 << 16).contains("VmRSS")) << "a /proc file says it holds nothing";

    // The accumulator reads a stream through the same pieces.
    QProcess r;
    r.start(u"head"_s, {u"-c"_s, u"70000"_s, u"/dev/zero"_s});
    ASSERT_TRUE(r.waitForFinished(60'000));
    Acumulador a(1 << 20, u"head"_s);
    EXPECT_TRUE(a.lerDe(r));
    EXPECT_EQ(a.tamanho(), 70'000);
}

namespace {

// `aceitos` has one entry per piece fed, `linhas` one per line delivered, so their lengths need
// not match.
struct LidoPorLinhas {
    QList<nucleo::Linha> linhas;
    QList<bool> aceitos;
};

// Feeds the pieces in order, then ends the stream.
LidoPorLinhas lerEmPedacos(nucleo::LimitesDeLinha limites, const QList<QByteArray>& pedacos,
                           qint64* maiorRetido = nullptr) {
    nucleo::LeitorDeLinhas leitor(limites);
    LidoPorLinhas r;
    const auto guardar = [&r](nucleo::Linha l) { r.linhas << std::move(l); };
    for (const QByteArray& p : pedacos) {
        r.aceitos << leitor.acrescentar(p, guardar);
        // Sampled after each piece, this is the most the reader kept from one piece to the next.
        if (maiorRetido) *maiorRetido = qMax(*maiorRetido, leitor.retidos());
    }
    leitor.terminar(guardar);
    // Ending twice must deliver nothing more; a repeated last line would show up in the expected
    // text of the cases.
    leitor.terminar(guardar);
    return r;
}

// Writes the flags after the bytes, so a line cut to "abcd" that also had no end reads
// [abcd|cortada|semfim].
QString descreverLinhas(const QList<nucleo::Linha>& linhas) {
    QStringList partes;
    for (const nucleo::Linha& l : linhas)
        partes << u'[' + QString::fromUtf8(l.bytes) + (l.cortada ? u"|cortada"_s : QString()) +
                      (l.semFim ? u"|semfim"_s : QString()) + u']';
    return partes.join(u' ');
}

} // namespace

TEST(LeitorDeLinhas, CutsLinesAcrossPiecesAndFlagsWhatPassesACeiling) {
    struct Caso {
        const char* nome;
        QList<QByteArray> pedacos;
        nucleo::LimitesDeLinha limites;
        const char* esperado;
        QList<bool> aceitos;
    };
    // The line ceiling leaves out the line end, so "abcd\n" fits in 4, while the total counts it.
    // With a total of 6, "a\nb" takes 3 and "cdef\n" would make 8, so it is refused. "g\n" would
    // only make 5, yet it is refused too, because a refusal is final.
    const QList<Caso> casos = {
        {"lines split across pieces", {"ab", "c\nd", "e\n"}, {10, 100}, "[abc] [de]", {true, true, true}},
        {"an empty line is a line", {"\n\nx\n"}, {10, 100}, "[] [] [x]", {true}},
        {"the last bytes without an end", {"a\nbc"}, {10, 100}, "[a] [bc|semfim]", {true}},
        {"a line of exactly the ceiling", {"abcd\n"}, {4, 100}, "[abcd]", {true}},
        {"an overlong line keeps its beginning, the next is whole",
         {"abcdef", "gh\nok\n"},
         {4, 100},
         "[abcd|cortada] [ok]",
         {true, true}},
        {"an overlong last line with no end", {"abcdefgh"}, {4, 100}, "[abcd|cortada|semfim]", {true}},
        {"a ceiling of 0 bytes per line", {"ab\n\n"}, {0, 100}, "[|cortada] []", {true}},
        // The piece that passes the whole is refused entire; what came before stays.
        {"the total ceiling refuses the piece that passes it and every later one",
         {"a\nb", "cdef\n", "g\n"},
         {10, 6},
         "[a] [b|semfim]",
         {true, false, false}},
        {"the total ceiling counts line ends", {"ab\n", "c\n"}, {10, 5}, "[ab] [c]", {true, true}},
    };
    for (const Caso& c : casos) {
        const LidoPorLinhas r = lerEmPedacos(c.limites, c.pedacos);
        EXPECT_EQ(descreverLinhas(r.linhas), QString::fromUtf8(c.esperado)) << c.nome;
        // Only the total ceiling makes acrescentar answer false; an overlong line is cut and its
        // piece still counts as accepted.
        EXPECT_EQ(r.aceitos, c.aceitos) << c.nome;
    }
}

TEST(LeitorDeLinhas, AnEndlessLineNeverHoldsMoreThanItsCeiling) {
    // 64 MiB of one line with no end, in the pieces a pipe gives.
    const QByteArray pedaco(1 << 16, 'z');
    // QByteArray shares its data, so the 1024 entries point to one 64 KiB block and the test
    // itself does not hold 64 MiB.
    QList<QByteArray> pedacos;
    for (int i = 0; i < 1024; ++i)
        pedacos << pedaco;
    qint64 maiorRetido = 0;
    // The total ceiling of 1 GiB is sixteen times the input, which leaves the line ceiling as the
    // only one that can act.
    const LidoPorLinhas r = lerEmPedacos({4096, qint64(1) << 30}, pedacos, &maiorRetido);
    // Equality also shows that the beginning is kept up to the last allowed byte, not dropped once
    // the line proves too long.
    EXPECT_EQ(maiorRetido, 4096);
    ASSERT_EQ(r.linhas.size(), 1);
    EXPECT_EQ(r.linhas[0].bytes, QByteArray(4096, 'z'));
    EXPECT_TRUE(r.linhas[0].cortada);
    EXPECT_TRUE(r.linhas[0].semFim);
    EXPECT_FALSE(r.aceitos.contains(false));
}

// Each ceiling is checked by itself, with the other one valid. Zero is accepted, as the table
// above shows for lines.
TEST(LeitorDeLinhas, ANegativeCeilingIsRefused) {
    EXPECT_THROW(nucleo::LeitorDeLinhas({-1, 10}), ErroDeArgumento);
    EXPECT_THROW(nucleo::LeitorDeLinhas({10, -1}), ErroDeArgumento);
}
