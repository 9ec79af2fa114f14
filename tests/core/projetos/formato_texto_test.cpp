#include "core/projetos/formato_texto.h"

#include "core/base/json.h"

#include "apoio/tarefa.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace formato_texto;

namespace {

const QString kBom = QString(QChar(0xFEFF));

QByteArray bytesDe(std::initializer_list<int> valores) {
    QByteArray b;
    for (int v : valores)
        b.append(char(v));
    return b;
}

} // namespace

// ---- Decoding ----------------------------------------------------------------------------

TEST(DecodificarTextoComBom, KeepsTheMarkAndDecodesStrictly) {
    struct Caso {
        const char* nome;
        QByteArray bytes;
        QString esperado;
    };
    const Caso casos[] = {
        {"mark then A", bytesDe({0xEF, 0xBB, 0xBF, 0x41}), kBom + u"A"},
        {"mark alone", bytesDe({0xEF, 0xBB, 0xBF}), kBom},
        {"two marks: the second is content", bytesDe({0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF, 0x41}),
         kBom + kBom + u"A"},
        {"no mark", QByteArray("a\r\nb"), u"a\r\nb"_qs},
        {"multi-byte", bytesDe({0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80}), u"é😀"_qs},
        {"empty", QByteArray(), QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(decodificarTextoComBom(c.bytes), c.esperado);
    }
}

TEST(DecodificarTextoComBom, MalformedUtf8IsAFormatError) {
    const QByteArray casos[] = {
        bytesDe({0xEF, 0xBB}),                   // a cut mark is no mark and no character
        bytesDe({0x41, 0xC3, 0x28}),             // bad continuation
        bytesDe({0xED, 0xA0, 0x80}),             // UTF-16 surrogate written as UTF-8
        bytesDe({0xEF, 0xBB, 0xBF, 0xF0, 0x9F}), // cut four-byte sequence after a mark
        bytesDe({0xC0, 0xAF}),                   // overlong "/"
        bytesDe({0xFF}),
    };
    for (const QByteArray& bytes : casos) {
        SCOPED_TRACE(bytes.toHex(' ').toStdString());
        EXPECT_THROW(decodificarTextoComBom(bytes), json::ErroDeFormato);
    }
}

// ---- Line breaks -------------------------------------------------------------------------

TEST(Quebras, NormaliseAndDominant) {
    EXPECT_EQ(normalizarQuebras(u"a\r\nb\rc\nd\r\r\n"_qs), u"a\nb\nc\nd\n\n"_qs);

    struct Caso {
        const char* nome;
        QString texto;
        QString padrao;
        QString esperado;
    };
    const Caso casos[] = {
        {"two CRLF beat one LF", u"a\r\nb\nc\r\nd"_qs, kLf, kCrLf},
        {"tie: LF met first", u"a\nb\r\nc"_qs, kCrLf, kLf},
        {"tie: CRLF met first", u"a\r\nb\nc"_qs, kLf, kCrLf},
        {"CRLF counts once, not as CR and LF", u"a\r\nb\r\nc\rd\ne"_qs, kLf, kCrLf},
        {"lone CRs", u"a\rb\rc\nd"_qs, kLf, kCr},
        {"no breaks gives the default", u"abc"_qs, kCrLf, kCrLf},
        {"empty gives the default", QString(), kCr, kCr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(quebraDominante(c.texto, c.padrao), c.esperado);
    }
}

TEST(FormatarTexto, MatchesTheOriginalsBreaksAndMark) {
    struct Caso {
        const char* nome;
        QString texto;
        std::optional<QString> original;
        QString padrao;
        QString esperado;
    };
    const Caso casos[] = {
        {"original with mark and CRLF", u"um\ndois"_qs, kBom + u"x\r\ny\r\n", kLf, kBom + u"um\r\ndois"},
        {"original without mark drops the text's mark", kBom + u"um\ndois", u"x\ny"_qs, kCrLf,
         u"um\ndois"_qs},
        {"original without breaks uses the default", u"um\r\ndois\rtres"_qs, u"x"_qs, kCrLf,
         u"um\r\ndois\r\ntres"_qs},
        {"no original keeps the text's mark and uses the default", kBom + u"um\r\ndois", std::nullopt, kLf,
         kBom + u"um\ndois"},
        {"no original, mixed breaks become the default", u"a\rb\r\nc\nd"_qs, std::nullopt, kCrLf,
         u"a\r\nb\r\nc\r\nd"_qs},
        {"a mark in the middle stays content", u"a" + kBom + u"b", std::nullopt, kLf, u"a" + kBom + u"b"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(formatarTexto(c.texto, c.original, c.padrao), c.esperado);
    }
}

// ---- Patterns ----------------------------------------------------------------------------

TEST(Casa, PatternsOfGitattributesAndEditorconfig) {
    struct Caso {
        QString padrao;
        QString caminho;
        bool casa;
    };
    const Caso casos[] = {
        // Name-only patterns look at the last component, in any folder.
        {u"*.sh"_qs, u"run.sh"_qs, true},
        {u"*.sh"_qs, u"a/b/run.sh"_qs, true},
        {u"*.sh"_qs, u"a/run.shx"_qs, false},
        {u"Makefile"_qs, u"src/Makefile"_qs, true},
        {u"?.c"_qs, u"x/a.c"_qs, true},
        {u"?.c"_qs, u"ab.c"_qs, false},
        // A folder and a star: directly in that folder only.
        {u"scripts/*.sh"_qs, u"scripts/a.sh"_qs, true},
        {u"scripts/*.sh"_qs, u"scripts/sub/a.sh"_qs, false},
        {u"scripts/*.sh"_qs, u"x/scripts/a.sh"_qs, false},
        // Leading "**/" matches at any depth, the root included.
        {u"**/*.bat"_qs, u"a.bat"_qs, true},
        {u"**/*.bat"_qs, u"a/b/c.bat"_qs, true},
        {u"a/**/b"_qs, u"a/b"_qs, true},
        {u"a/**/b"_qs, u"a/x/y/b"_qs, true},
        {u"a/**/b"_qs, u"a/xb"_qs, false},
        {u"docs/**"_qs, u"docs/x/y.md"_qs, true},
        {u"**"_qs, u"a/b"_qs, true},
        // Anchored patterns match the whole path.
        {u"/*.txt"_qs, u"a.txt"_qs, true},
        {u"/*.txt"_qs, u"sub/a.txt"_qs, false},
        // Brace groups, nested and anchored.
        {u"*.{sh,bash}"_qs, u"x/run.bash"_qs, true},
        {u"*.{sh,bash}"_qs, u"run.zsh"_qs, false},
        {u"{a,b{c,d}}.txt"_qs, u"bd.txt"_qs, true},
        {u"/{a,b}.txt"_qs, u"sub/a.txt"_qs, false},
        {u"{*.md,docs/*.txt}"_qs, u"docs/a.txt"_qs, true},
        {u"{*.md,docs/*.txt}"_qs, u"x/docs/a.txt"_qs, false},
        {u"{1..3}"_qs, u"1..3"_qs, true},
        {u"{1..3}"_qs, u"2"_qs, false},
        // Everything else is literal, regex characters included.
        {u"[ab].c"_qs, u"[ab].c"_qs, true},
        {u"[ab].c"_qs, u"a.c"_qs, false},
        {u"a.c"_qs, u"abc"_qs, false},
        {u"(x)+.c"_qs, u"(x)+.c"_qs, true},
        {u"a\\*.c"_qs, u"a\\zz.c"_qs, true},
        {u"^$|.*"_qs, u"x"_qs, false},
        {QString(), u"x"_qs, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QString(c.padrao + u" ~ " + c.caminho).toStdString());
        EXPECT_EQ(casaParaTeste(c.padrao, c.caminho), c.casa);
    }
}

TEST(Casa, HostilePatternsStayBounded) {
    // 30 brace groups would be 2^30 patterns; the expansion budget refuses them.
    QString muitasChaves;
    for (int i = 0; i < 30; ++i)
        muitasChaves += u"{a,b}";
    EXPECT_FALSE(casaParaTeste(muitasChaves, QString(30, u'b')));
    EXPECT_TRUE(casaParaTeste(u"{a,b}{a,b}{a,b}"_qs, u"bab"_qs));

    // Chained "**" against a long path that does not match.
    QString estrelas;
    for (int i = 0; i < 200; ++i)
        estrelas += u"**/";
    estrelas += u"z";
    QString longo;
    for (int i = 0; i < 500; ++i)
        longo += u"d/";
    EXPECT_FALSE(casaParaTeste(estrelas, longo + u"y"));
    EXPECT_TRUE(casaParaTeste(estrelas, longo + u"z"));
}

// ---- Project line break ------------------------------------------------------------------

namespace {

// A real project folder, read like the projects facade does: at most 65,536 bytes, no
// zero byte, strict UTF-8; lists regular files of at most 65,536 bytes.
class Projeto : public ::testing::Test {
protected:
    void escrever(const QString& relativo, const QByteArray& bytes) {
        const QString caminho = _pasta.filePath(relativo);
        QDir().mkpath(QFileInfo(caminho).path());
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QString raiz() const { return _pasta.path(); }
    QString em(const QString& relativo) const { return _pasta.filePath(relativo); }

    Leitor leitor() {
        return [this](const QString& caminho) -> QCoro::Task<std::optional<QString>> {
            _lidos << QDir(raiz()).relativeFilePath(caminho);
            QFile f(caminho);
            if (!f.open(QIODevice::ReadOnly)) co_return std::nullopt;
            const QByteArray bytes = f.read(65'537);
            if (bytes.size() > 65'536 || bytes.contains('\0')) co_return std::nullopt;
            try {
                co_return decodificarTextoComBom(bytes);
            } catch (const json::ErroDeFormato&) {
                co_return std::nullopt;
            }
        };
    }

    Listador listador() {
        return [](const QString& pasta) -> QCoro::Task<QStringList> {
            QStringList caminhos;
            for (const QFileInfo& i : QDir(pasta).entryInfoList(QDir::Files | QDir::Hidden))
                if (i.size() <= 65'536) caminhos << i.filePath();
            co_return caminhos;
        };
    }

    QString quebraPara(const QString& relativo) {
        return apoio::aguardar(padraoDeQuebraDoProjeto(em(relativo), leitor(), raiz(), listador()));
    }

    QTemporaryDir _pasta;
    QStringList _lidos;
};

} // namespace

TEST_F(Projeto, DeeperGitattributesOverrideTheRoot) {
    escrever(u".gitattributes"_qs, "# comment\n* eol=crlf\n");
    escrever(u"sub/.gitattributes"_qs, "*.sh eol=lf\n");
    EXPECT_EQ(quebraPara(u"sub/run.sh"_qs), kLf);
    EXPECT_EQ(quebraPara(u"sub/leia.txt"_qs), kCrLf);
    EXPECT_EQ(quebraPara(u"run.sh"_qs), kCrLf);
}

TEST_F(Projeto, GitattributesLinesAndAttributesApplyInOrder) {
    escrever(u".gitattributes"_qs, QByteArray("\xEF\xBB\xBF") + "*.txt eol=crlf\r\n"
                                                                "*.txt text !eol\r\n"
                                                                "*.md eol=crlf -eol eol=lf\r\n"
                                                                "!*.c eol=crlf\r\n"
                                                                "*.c\r\n"
                                                                "#*.h eol=crlf\r\n"
                                                                "\t*.bat   text   eol=crlf  \r\n");
    // A sample with lone CRs shows where no attribute decided.
    escrever(u"amostra.txt"_qs, "x\ry\r");
    EXPECT_EQ(quebraPara(u"novo.txt"_qs), kCr); // "!eol" cleared the CRLF of the line above
    EXPECT_EQ(quebraPara(u"novo.md"_qs), kLf);
    EXPECT_EQ(quebraPara(u"novo.bat"_qs), kCrLf);
    EXPECT_EQ(quebraPara(u"novo.c"_qs), kCr); // negated and attribute-less lines are skipped
    EXPECT_EQ(quebraPara(u"novo.h"_qs), kCr); // a comment
}

TEST_F(Projeto, EditorconfigRootInASubfolderDropsTheRootsSetting) {
    escrever(u".editorconfig"_qs, "[*]\nend_of_line = crlf\n");
    escrever(u"sub/.editorconfig"_qs, "ROOT = True\n[*.md]\nindent_size = 2\n");
    escrever(u"sub/amostra.txt"_qs, "a\rb\rc\n");
    EXPECT_EQ(quebraPara(u"sub/novo.txt"_qs), kCr); // from the sample, not from the root's config
    EXPECT_EQ(quebraPara(u"outro.txt"_qs), kCrLf);

    escrever(u"sub/.editorconfig"_qs, "[*.txt]\nend_of_line = LF\n");
    EXPECT_EQ(quebraPara(u"sub/novo.txt"_qs), kLf);
}

TEST_F(Projeto, EditorconfigSectionsAndUnset) {
    escrever(u".editorconfig"_qs, "end_of_line = crlf\n"
                                  "; before any section nothing applies\n"
                                  "[*.{js,ts}]\n"
                                  "end_of_line = crlf\n"
                                  "[lib/**]\n"
                                  "end_of_line=cr\n"
                                  "[lib/velho/*.js]\n"
                                  "end_of_line = unset\n");
    EXPECT_EQ(quebraPara(u"a.ts"_qs), kCrLf);
    EXPECT_EQ(quebraPara(u"lib/x/a.js"_qs), kCr);
    EXPECT_EQ(quebraPara(u"lib/velho/a.js"_qs), kLf); // unset, nothing sampled
    EXPECT_EQ(quebraPara(u"a.py"_qs), kLf);
}

TEST_F(Projeto, GitattributesWinOverEditorconfigFromAnyFolder) {
    escrever(u".gitattributes"_qs, "*.txt eol=lf\n");
    escrever(u"a/b/.editorconfig"_qs, "[*]\nend_of_line = crlf\n");
    EXPECT_EQ(quebraPara(u"a/b/x.txt"_qs), kLf);
    EXPECT_EQ(quebraPara(u"a/b/x.sh"_qs), kCrLf);
}

TEST_F(Projeto, OutsideOrAtTheRootGivesLfWithoutReading) {
    escrever(u".gitattributes"_qs, "* eol=crlf\n");
    const QString fora = QDir::cleanPath(raiz() + u"/../outro/x.txt");
    EXPECT_EQ(apoio::aguardar(padraoDeQuebraDoProjeto(fora, leitor(), raiz(), listador())), kLf);
    EXPECT_EQ(apoio::aguardar(padraoDeQuebraDoProjeto(raiz(), leitor(), raiz(), listador())), kLf);
    EXPECT_EQ(apoio::aguardar(padraoDeQuebraDoProjeto(raiz() + u"/./", leitor(), raiz(), listador())), kLf);
    // A sibling whose name extends the root's is outside too.
    EXPECT_EQ(apoio::aguardar(padraoDeQuebraDoProjeto(raiz() + u"x/a.txt", leitor(), raiz(), listador())),
              kLf);
    EXPECT_TRUE(_lidos.isEmpty()) << _lidos.join(u", ").toStdString();
    // Dots in the target are resolved before the check.
    EXPECT_EQ(quebraPara(u"sub/../a.txt"_qs), kCrLf);
}

TEST_F(Projeto, SamplingPrefersTheSameExtensionAndTheNearestFolder) {
    escrever(u"a.txt"_qs, "1\r\n2\r\n");
    escrever(u"b.md"_qs, "1\n2\n");
    escrever(u".oculto.md"_qs, "1\r2\r");
    EXPECT_EQ(quebraPara(u"novo.md"_qs), kLf);    // same extension first
    EXPECT_EQ(quebraPara(u"novo.txt"_qs), kCrLf); // a.txt
    EXPECT_EQ(quebraPara(u"novo.c"_qs), kCrLf);   // none shares it: by path, a.txt first

    // The target itself is not a sample; a nearer folder whose files have no break
    // gives way to the folder above.
    escrever(u"sub/novo.md"_qs, "1\r2\r");
    escrever(u"sub/sem_quebra.md"_qs, "nada");
    escrever(u"sub/binario.md"_qs, QByteArray("a\nb\0", 4));
    EXPECT_EQ(quebraPara(u"sub/novo.md"_qs), kLf);
    EXPECT_FALSE(_lidos.contains(u"sub/novo.md"_qs));
}

TEST_F(Projeto, AtMostSixteenSamplesPerFolder) {
    for (int i = 0; i < 16; ++i)
        escrever(u"a%1.txt"_qs.arg(i, 2, 10, QLatin1Char('0')), "sem quebra");
    escrever(u"z.txt"_qs, "1\r\n2\r\n");
    EXPECT_EQ(quebraPara(u"novo.txt"_qs), kLf);
    EXPECT_FALSE(_lidos.contains(u"z.txt"_qs));

    QFile::remove(em(u"a00.txt"_qs));
    EXPECT_EQ(quebraPara(u"novo.txt"_qs), kCrLf);
}

TEST(ProjetoWindows, BackslashPathsAndCaseInsensitiveRoot) {
    const QHash<QString, QString> arquivos = {
        {u"C:\\Proj\\.gitattributes"_qs, u"* eol=crlf\n"_qs},
        {u"C:\\Proj\\src\\.gitattributes"_qs, u"lib/*.sh eol=lf\n"_qs},
    };
    QStringList lidos;
    Leitor leitor = [&](const QString& caminho) -> QCoro::Task<std::optional<QString>> {
        lidos << caminho;
        if (arquivos.contains(caminho)) co_return arquivos.value(caminho);
        co_return std::nullopt;
    };
    Listador listador = [](const QString&) -> QCoro::Task<QStringList> { co_return QStringList(); };
    auto quebra = [&](const QString& alvo) {
        return apoio::aguardar(padraoDeQuebraDoProjeto(alvo, leitor, u"c:/proj/"_qs, listador, true));
    };
    // The relative path from src is "lib/run.sh", with "/" separators.
    EXPECT_EQ(quebra(u"C:\\Proj\\src\\lib\\run.sh"_qs), kLf);
    EXPECT_EQ(quebra(u"C:\\Proj\\src\\run.sh"_qs), kCrLf);
    EXPECT_TRUE(lidos.contains(u"C:\\Proj\\src\\lib\\.editorconfig"_qs));
    EXPECT_EQ(quebra(u"D:\\Proj\\a.sh"_qs), kLf);
}
