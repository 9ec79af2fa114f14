/*
 * Checks how links in a conversation are classified, drawn and opened. Functions on plain text
 * come first: line numbers, kinds of reference, extensions and names. Next come the compact link
 * and the file chip, whose texts and sizes are asked for without showing a window. The last group
 * opens links from a real window over a temporary project folder, with a recorder in place of the
 * desktop's opener. There a web address goes through a dialog, a project file through a menu, and
 * a refused link ends in a notice.
 */
#include "ui/mensagem/links_da_conversa.h"

#include "apoio/abridor_de_teste.h"
#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "ui/arquivos/abrir_com.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace links_da_conversa;

namespace {

TEST(LinksDaConversa, SafeWebAddresses) {
    EXPECT_TRUE(uriWebSeguraDaConversa(u" https://a.example/x "_s));
    EXPECT_TRUE(uriWebSeguraDaConversa(u"HTTP://a.example"_s));
    EXPECT_FALSE(uriWebSeguraDaConversa(u"ftp://a.example"_s));
    EXPECT_FALSE(uriWebSeguraDaConversa(u"https:///sem-host"_s));
    EXPECT_FALSE(uriWebSeguraDaConversa(u"javascript:alert(1)"_s));
    EXPECT_FALSE(uriWebSeguraDaConversa(u"src/a.cpp"_s));
}

TEST(LinksDaConversa, LineOfAReference) {
    // With two numbers after the name, the first is the line: ":7:2" gives 7. Lines start at 1, so
    // ":0" gives none.
    const struct {
        QString destino, visivel;
        std::optional<int> linha;
    } casos[] = {
        {u"src/a.cpp"_s, u"a.cpp (linha 12)"_s, 12},
        {u"src/a.cpp#L40"_s, u"a.cpp"_s, 40},
        {u"src/a.cpp:7:2"_s, u"a.cpp"_s, 7},
        {u"src/a.cpp:0"_s, u"a.cpp"_s, std::nullopt},
        {u"src/a.cpp"_s, u"a.cpp"_s, std::nullopt},
        // The visible text wins over the destination.
        {u"src/a.cpp:3"_s, u"a.cpp (line 9)"_s, 9},
    };
    for (const auto& c : casos)
        EXPECT_EQ(linhaDaReferenciaDaConversa(c.destino, c.visivel), c.linha) << c.destino.toStdString();
}

TEST(LinksDaConversa, KindOfACodeSpan) {
    // A relative path without an extension is a folder, while an absolute one stays code. A bare
    // word such as "ls" is code unless it names a database, as "postgres" does; the prefixes "db:"
    // and "table:" also mark a database. A web address stays code in spite of its slashes.
    const struct {
        QString texto;
        TipoReferenciaDaConversa tipo;
    } casos[] = {
        {u"/usr/local/bin"_s, TipoReferenciaDaConversa::codigo},
        {u"src/app"_s, TipoReferenciaDaConversa::pasta},
        {u"main.py"_s, TipoReferenciaDaConversa::arquivo},
        {u"src/main.cpp"_s, TipoReferenciaDaConversa::arquivo},
        {u"x.sqlite"_s, TipoReferenciaDaConversa::banco},
        {u"postgres"_s, TipoReferenciaDaConversa::banco},
        {u"db:users"_s, TipoReferenciaDaConversa::banco},
        {u"table:usuarios"_s, TipoReferenciaDaConversa::banco},
        {u"https://a.b/c"_s, TipoReferenciaDaConversa::codigo},
        {u"ls"_s, TipoReferenciaDaConversa::codigo},
        // A line suffix is part of the extension, which then names no file type.
        {u"main.cpp:12"_s, TipoReferenciaDaConversa::codigo},
    };
    for (const auto& c : casos)
        EXPECT_EQ(tipoReferenciaDaConversa(c.texto), c.tipo) << c.texto.toStdString();
}

TEST(LinksDaConversa, ExtensionsDownloadsAndViewableNames) {
    // The query and the fragment are cut off before the extension is taken, and the result is in
    // lower case.
    EXPECT_EQ(extensaoDeParaTeste(u"https://a.b/x/Relatorio.PDF?v=1#p"_s), u"pdf"_s);
    EXPECT_EQ(extensaoDeParaTeste(u"C:\\pasta\\a.tar"_s), u"tar"_s);
    // A dot that opens the name does not start an extension, and a dot at its end leaves nothing
    // after it; both give an empty text.
    EXPECT_EQ(extensaoDeParaTeste(u".bashrc"_s), u""_s);
    EXPECT_EQ(extensaoDeParaTeste(u"nome."_s), u""_s);
    // Either side can make a download: the destination by its extension or the visible text by its
    // wording. The word is matched whole and in any case, so "BAIXAR" counts and "baixaria" does
    // not.
    EXPECT_TRUE(linkEhDownloadDaConversa(u"https://a.b/pacote.zip"_s, u"pacote"_s));
    EXPECT_TRUE(linkEhDownloadDaConversa(u"https://a.b/x"_s, u"Clique para BAIXAR"_s));
    EXPECT_FALSE(linkEhDownloadDaConversa(u"https://a.b/x"_s, u"baixaria"_s));
    // The visible text is empty, so the name comes from the address. Percent codes are read as
    // UTF-8: %20 is a space and %C3%A1 is á.
    EXPECT_EQ(nomeVisualizavelDoLink(u"https://a.b/docs/Guia%20R%C3%A1pido.md"_s, u""_s),
              u"Guia Rápido.md"_s);
    // The destination has no extension, so the name comes from the text, less its line mention.
    // When the text only names a kind of document, a name is built from it: the ó is dropped,
    // spaces become hyphens, the parentheses go, and the kind is added as the extension.
    EXPECT_EQ(nomeVisualizavelDoLink(u"sandbox:/x"_s, u"notas.txt (linha 3)"_s), u"notas.txt"_s);
    // A made-up name when the text only mentions a kind of document.
    EXPECT_EQ(nomeVisualizavelDoLink(u"sandbox:/x"_s, u"Relatório final (PDF)"_s),
              u"Relatrio-final-PDF.pdf"_s);
    // A text with neither a file name nor a kind of document gives no name at all, not an empty
    // one.
    EXPECT_EQ(nomeVisualizavelDoLink(u"sandbox:/x"_s, u"clique aqui"_s), std::nullopt);
    // "zz" is not a hexadecimal pair; malformed input comes back unchanged.
    EXPECT_EQ(decodificarComponenteUriSemFalharParaTeste(u"a%zz"_s), u"a%zz"_s);
    EXPECT_EQ(hostDoLink(QUrl(u"https://WWW.Exemplo.com/a"_s)), u"exemplo.com"_s);
}

TEST(LinksDaConversa, LineNumbersFromTextThenDestination) {
    EXPECT_EQ(linhaDaReferenciaDaConversa(u"src/a.ts"_s, u"a.ts (linha 12)"_s), 12);
    EXPECT_EQ(linhaDaReferenciaDaConversa(u"src/a.ts#L40"_s, u"a.ts"_s), 40);
    EXPECT_EQ(linhaDaReferenciaDaConversa(u"app.ts:7:3"_s, u""_s), 7);
    // A zero in the visible text does not count as a line, so the destination is tried next and
    // gives 5. Without a line there either, the result is empty.
    EXPECT_EQ(linhaDaReferenciaDaConversa(u"src/a.ts#L5"_s, u"a.ts (linha 0)"_s), 5);
    EXPECT_EQ(linhaDaReferenciaDaConversa(u"src/a.ts"_s, u"a.ts (linha 0)"_s), std::nullopt);
}

TEST(LinksDaConversa, TheCompactLinkChoosesItsTextGlyphAndWidth) {
    // Widths are rounded up before the limits apply. "código" with its glyph gives 6 × 8.2 + 2 +
    // 18 = 69.2, so 70; the 19 characters of the bare address give 157.8, so 158. The upper limit
    // follows the window: 300 - 40 = 260, while 60 - 40 = 20 is raised to 80.
    const struct {
        const char* nome;
        QString rotulo, destino;
        bool etiqueta;
        int janela;
        QString mostrado;
        bool cru;
        QString icone;
        int largura;
    } casos[] = {
        // 3 code points × 8.2 + 2.
        {"short label", u"ver"_s, u"https://a.example/x"_s, false, 900, u"ver"_s, false, u""_s, 27},
        // The same as a tag: + 16 instead of 2.
        {"tag", u"ver"_s, u"https://a.example/x"_s, true, 900, u"ver"_s, false, u""_s, 41},
        // A download, web address or not: + 18 for the glyph.
        {"zip download", u"código"_s, u"https://a.example/c.zip"_s, false, 900, u"código"_s, false,
         u"baixar"_s, 70},
        {"says baixar", u"Baixar o app"_s, u"https://a.example/app"_s, false, 900, u"Baixar o app"_s, false,
         u"baixar"_s, 119},
        // No web address, a viewable name made up from the text: the document glyph.
        {"mentions a PDF", u"o PDF do contrato"_s, u"lumora://doc/7"_s, false, 900, u"o PDF do contrato"_s,
         false, u"documento"_s, 160},
        // A web address never gets the document glyph.
        {"web page named like a file", u"notas.md"_s, u"https://a.example/notas.md"_s, false, 900,
         u"notas.md"_s, false, u""_s, 68},
        // Blank or equal to the destination: the bare address, whole.
        {"blank label", u"  "_s, u"https://a.example/x"_s, false, 900, u"https://a.example/x"_s, true, u""_s,
         158},
        {"label is the address", u"https://a.example/x"_s, u"https://a.example/x"_s, false, 900,
         u"https://a.example/x"_s, true, u""_s, 158},
        // At least 24; at most the window less 40, kept between 80 and 720.
        {"one letter", u"a"_s, u"https://a.example/"_s, false, 900, u"a"_s, false, u""_s, 24},
        {"long in a narrow window", QString(100, u'x'), u"https://a.example/"_s, false, 300,
         QString(100, u'x'), false, u""_s, 260},
        {"long in a tiny window", QString(100, u'x'), u"https://a.example/"_s, false, 60, QString(100, u'x'),
         false, u""_s, 80},
        {"long in a wide window", QString(200, u'x'), u"https://a.example/"_s, false, 2000,
         QString(200, u'x'), false, u""_s, 720},
        // Code points, not UTF-16 units: one emoji counts once.
        {"emoji", u"😀😀"_s, u"https://a.example/"_s, false, 900, u"😀😀"_s, false, u""_s, 24},
    };
    for (const auto& c : casos) {
        const LinkDaConversa l(c.rotulo, c.destino, c.etiqueta);
        EXPECT_EQ(l.mostrado(), c.mostrado) << c.nome;
        EXPECT_EQ(l.enderecoCru(), c.cru) << c.nome;
        EXPECT_EQ(l.icone(), c.icone) << c.nome;
        // The emoji case tells two ways of counting apart: two code points give 18.4, raised to
        // the minimum of 24, while their four UTF-16 units would give 34.8, so 35.
        EXPECT_EQ(LinkDaConversa::larguraDaCaixa(l.mostrado(), !l.icone().isEmpty(), c.etiqueta, c.janela),
                  c.largura)
            << c.nome;
        EXPECT_EQ(l.texto(), c.mostrado) << c.nome;
    }
    // A plain tooltip only without a web address (a web address previews its page).
    EXPECT_EQ(LinkDaConversa(u"doc"_s, u"lumora://doc/7"_s, false).dica(), u"lumora://doc/7"_s);
    // A web address has no plain tooltip, so dica() is empty here.
    EXPECT_EQ(LinkDaConversa(u"site"_s, u"https://a.example/"_s, false).dica(), QString());
}

TEST(LinksDaConversa, ABareAddressWrapsWholeAnyOtherTextKeepsToOneLine) {
    QFont corpo;
    corpo.setPixelSize(15);
    const QString endereco = u"https://exemplo.com.br/um/caminho/bem/comprido/para/quebrar?x=1"_s;
    // The empty label is what makes this link show its bare address; the labelled one further down
    // has the same destination.
    const LinkDaConversa cru(QString(), endereco, false);
    const QStringList linhas = cru.linhas(corpo, 160);
    EXPECT_GT(linhas.size(), 2);
    // Joined without a separator, the lines have to give the address back, so wrapping may neither
    // drop nor insert a character.
    EXPECT_EQ(linhas.join(QString()), endereco);
    const LinkDaConversa rotulado(u"um rótulo bem comprido que não cabe numa caixa estreita"_s, endereco,
                                  false);
    // At the same width a labelled link is cut to one line ending in an ellipsis.
    const QStringList uma = rotulado.linhas(corpo, 160);
    ASSERT_EQ(uma.size(), 1);
    EXPECT_TRUE(uma.first().endsWith(u"…"_s)) << uma.first().toStdString();
    // The wrapped address is taller by its extra lines; the font is at most 14.5 px, weight 500.
    EXPECT_GT(cru.tamanho(corpo, 160, 900).height(), rotulado.tamanho(corpo, 160, 900).height() * 2);
    // QFont stores a pixel size as a whole number, so the limit of 14.5 comes out as 14. A body of
    // 12 is under the limit and is kept.
    EXPECT_EQ(LinkDaConversa::fonteDoLink(corpo).pixelSize(), 14);
    QFont pequeno;
    pequeno.setPixelSize(12);
    EXPECT_EQ(LinkDaConversa::fonteDoLink(pequeno).pixelSize(), 12);
    EXPECT_EQ(LinkDaConversa::fonteDoLink(pequeno).weight(), QFont::Medium);
    // A box never asks for more than the column gives.
    EXPECT_LE(rotulado.tamanho(corpo, 100, 900).width(), 100);
}

TEST(LinksDaConversa, TheFileChipShowsNameLineAndFolder) {
    // titulo is the last part of the path with the line added, pasta is the name of the parent
    // folder alone, and dica is the path as given with the line added. A file without a folder
    // shows ".", and backslashes separate parts as slashes do.
    const struct {
        QString caminho;
        std::optional<int> linha;
        QString titulo, pasta, dica;
    } casos[] = {
        {u"src/app/main.py"_s, 12, u"main.py:12"_s, u"app"_s, u"src/app/main.py:12"_s},
        {u"main.py"_s, std::nullopt, u"main.py"_s, u"."_s, u"main.py"_s},
        {u"C:\\proj\\lib\\util.ts"_s, std::nullopt, u"util.ts"_s, u"lib"_s, u"C:\\proj\\lib\\util.ts"_s},
        {u"/abs/x.c"_s, 3, u"x.c:3"_s, u"abs"_s, u"/abs/x.c:3"_s},
    };
    for (const auto& c : casos) {
        const ChipArquivoDaConversa chip(c.caminho, c.linha);
        EXPECT_EQ(chip.titulo(), c.titulo) << c.caminho.toStdString();
        EXPECT_EQ(chip.pasta(), c.pasta) << c.caminho.toStdString();
        EXPECT_EQ(chip.dica(), c.dica) << c.caminho.toStdString();
        EXPECT_EQ(chip.texto(), c.titulo) << c.caminho.toStdString();
    }
    QFont corpo;
    corpo.setPixelSize(15);
    // The name is long enough to reach each limit below, so the widths measured are the limits
    // themselves: 1000 - 64 = 936 is held to 300, 264 - 64 gives 200, and a column of 150 comes
    // before both.
    const ChipArquivoDaConversa longo(u"src/"_s + QString(80, u'n') + u".py"_s, std::nullopt);
    // At most min(window - 64, 300), and never wider than the column.
    EXPECT_EQ(longo.tamanho(corpo, 600, 1000).width(), 300);
    EXPECT_EQ(longo.tamanho(corpo, 600, 264).width(), 200);
    EXPECT_EQ(longo.tamanho(corpo, 150, 1000).width(), 150);
    // The icon (19) and two lines of text fit inside.
    EXPECT_GE(longo.tamanho(corpo, 600, 1000).height(), 19 + 8);
}

// Builds a project folder beside an outside folder, with symbolic links leading from the first
// into the second. The clock, the theme, the opener and the notices are shared by the whole
// process, so SetUp puts them in a known state for each test.
struct AbrirLinkTeste : ::testing::Test {
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        relogio::RelogioManual::instalar();
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::refazerFaixasDoTopo();
        // overlayDoApp() gives access to a shared pointer; emptying it keeps one left by an
        // earlier test out of this one.
        overlayDoApp() = nullptr;
        // Records each address it is asked to open and answers with abre, so a test can play a
        // browser that fails.
        apoio::abrirCom([this](const QUrl& u) {
            abertos.append(u);
            return abre;
        });
        janela = std::make_unique<QWidget>();
        janela->resize(700, 500);
        janela->show();
        QDir(pasta.path()).mkpath(u"projeto/src"_s);
        QDir(pasta.path()).mkpath(u"fora"_s);
        raiz = pasta.path() + u"/projeto"_s;
        escrever(raiz + u"/src/a.ts"_s);
        escrever(pasta.path() + u"/fora/segredo.txt"_s);
        // Both links have paths inside the project and targets outside it: one leads to a file,
        // the other to a folder.
        QFile::link(pasta.path() + u"/fora/segredo.txt"_s, raiz + u"/atalho.txt"_s);
        QFile::link(pasta.path() + u"/fora"_s, raiz + u"/pasta-de-fora"_s);
    }
    void TearDown() override {
        janela.reset();
        // The recorder captures this fixture, so it has to be replaced before the fixture is
        // destroyed.
        apoio::abrirPeloDesktop();
        apoio::refazerFaixasDoTopo();
        // Objects released with deleteLater are destroyed here, while the manual clock is still
        // installed, and not during the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        relogio::RelogioManual::desinstalar();
    }
    // One byte is enough, as the tests look at where a file is and not at what it holds. A failed
    // ASSERT leaves only this helper, not the test that called it.
    static void escrever(const QString& caminho) {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Presses a button of the link dialog as soon as it shows, then runs the opening.
    void abrirEscolhendo(const QString& destino, const QString& botao) {
        // abrirLinkDaConversa waits for the dialog's answer, so the click has to come from the
        // event loop that aguardar turns. The timer fires once, so the dialog has to be visible by
        // then; otherwise nothing is pressed.
        QTimer::singleShot(0, [this, botao] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<DialogoDoLink*>(w); d && d->isVisible()) {
                    // The texts are kept in the fixture before the click, which answers the
                    // dialog, so the test can compare them afterwards.
                    dialogoVisto = d->findChild<QLabel*>(u"link-acoes-cuidado"_s)->text();
                    tituloVisto = d->titulo();
                    apoio::salvarCaptura(d, u"dialogo_do_link"_s);
                    d->findChild<QPushButton*>(botao)->click();
                }
        });
        // No project root is passed, so no destination counts as a local file and the address goes
        // to the dialog.
        apoio::aguardar(abrirLinkDaConversa(janela.get(), destino, std::nullopt, QString()));
    }

    // Deletes the folder and its contents when the fixture is destroyed.
    QTemporaryDir pasta;
    QString raiz;
    std::unique_ptr<QWidget> janela;
    QList<QUrl> abertos;
    bool abre = true;
    QString dialogoVisto;
    QString tituloVisto;
};

TEST_F(AbrirLinkTeste, LocalFilesOnlyInsideTheProjectAlsoThroughLinks) {
    // A file need not exist to be local; what decides is where its path leads once links are
    // followed. "pasta-de-fora/novo.txt" does not exist, yet it is refused because its folder is a
    // link to the outside.
    const struct {
        const char* nome;
        QString destino;
        bool local;
    } casos[] = {
        {"arquivo do projeto com linha", u"src/a.ts:7"_s, true},
        {"arquivo que ainda não existe", u"src/novo.ts"_s, true},
        {"link simbólico para fora", u"atalho.txt"_s, false},
        {"arquivo novo numa pasta ligada para fora", u"pasta-de-fora/novo.txt"_s, false},
        {"subindo para fora", u"../fora/segredo.txt"_s, false},
        {"endereço web", u"https://a.example/x"_s, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(caminhoLocalDoLinkParaTeste(c.destino, raiz).has_value(), c.local) << c.nome;
    // Without a project root (no code mode, a remote project) nothing is local.
    EXPECT_FALSE(caminhoLocalDoLinkParaTeste(u"src/a.ts"_s, std::nullopt));
    // The ":7" is taken off before the path is joined to the root, so what comes back can be used
    // as a file path.
    EXPECT_EQ(caminhoLocalDoLinkParaTeste(u"src/a.ts:7"_s, raiz), QDir::cleanPath(raiz + u"/src/a.ts"_s));
}

TEST_F(AbrirLinkTeste, ARefusedLinkSaysSoAndAProjectFileOpensTheMenu) {
    // The shortcut leads out of the project and its name is no web address either, so the only
    // outcome left is the notice.
    apoio::aguardar(abrirLinkDaConversa(janela.get(), u"atalho.txt"_s, raiz, u"atalho"_s));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Não consegui abrir este link."_s});
    EXPECT_EQ(janela->findChild<MenuAberto*>(), nullptr);
    // User information before the host is never offered for opening.
    apoio::aguardar(abrirLinkDaConversa(janela.get(), u"https://banco.example@mal.example/x"_s, raiz, {}));
    // Two refusals in a row leave a single notice, not two.
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Não consegui abrir este link."_s});

    // The task is kept and not awaited, because it stays suspended while the menu is open. The
    // test turns the event loop until the menu exists, reads it, closes it, and only then waits
    // for the task.
    QCoro::Task<> abrindo = abrirLinkDaConversa(janela.get(), u"src/a.ts"_s, raiz, u"a.ts"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return janela->findChild<MenuAberto*>() != nullptr; }, 5'000));
    MenuAberto* menu = janela->findChild<MenuAberto*>();
    QStringList acoes;
    // The pattern is anchored at the start, so only widgets whose object name begins with
    // "abrir-com-" count as menu rows.
    for (QWidget* linha : menu->cartao()->findChildren<QWidget*>(QRegularExpression(u"^abrir-com-"_s)))
        acoes.append(linha->findChild<QLabel*>(u"rotulo"_s)->text());
    // The browsers this computer has, if any, come between the default one and the folder.
    ASSERT_GE(acoes.size(), 4);
    EXPECT_EQ(acoes.mid(0, 2), (QStringList{u"Navegador do Lumora"_s, u"Navegador padrão"_s}));
    EXPECT_EQ(acoes.mid(acoes.size() - 2), (QStringList{u"Abrir pasta"_s, u"Copiar caminho"_s}));
    menu->fechar();
    // A QCoro task can be moved but not copied. Closing the menu without a choice lets it finish,
    // and nothing has been opened.
    apoio::aguardar(std::move(abrindo));
    EXPECT_TRUE(abertos.isEmpty());
}

TEST_F(AbrirLinkTeste, TheDialogOpensOrCopiesAndABrowserThatFailsCopies) {
    abrirEscolhendo(u"https://www.exemplo.com/pagina"_s, u"link-acoes-abrir"_s);
    EXPECT_EQ(dialogoVisto, u"Confira o endereço antes de abrir."_s);
    EXPECT_EQ(tituloVisto, u"exemplo.com"_s);
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_EQ(abertos.first(), QUrl(u"https://www.exemplo.com/pagina"_s));
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty());

    abre = false;
    // Emptied first, so that the address found afterwards can only come from this attempt.
    QApplication::clipboard()->clear();
    abrirEscolhendo(u"https://www.exemplo.com/outra"_s, u"link-acoes-abrir"_s);
    EXPECT_EQ(QApplication::clipboard()->text(), u"https://www.exemplo.com/outra"_s);
    // The failed opening falls back to the clipboard, and the notice tells the person so.
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Não consegui abrir o navegador. Link copiado."_s});

    abrirEscolhendo(u"https://www.exemplo.com/copiar"_s, u"link-acoes-copiar"_s);
    EXPECT_EQ(QApplication::clipboard()->text(), u"https://www.exemplo.com/copiar"_s);
    // The exact list of one shows that the earlier failure notice is no longer on screen.
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Link copiado"_s});

    // Closing opens and copies nothing.
    abertos.clear();
    abrirEscolhendo(u"https://www.exemplo.com/fechar"_s, u"link-acoes-fechar"_s);
    // The recorder was emptied just before, so an entry here could only come from the close
    // button.
    EXPECT_TRUE(abertos.isEmpty());
}

} // namespace
