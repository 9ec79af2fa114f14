// Previews: which files are pages, the preview folder keeping the newest files, the folder
// served for a file among nested and remote projects, the installed-browser table, and the
// addresses that are never opened outside the application.

#include "core/documentos/previa.h"

#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/documentos/servidor_previa.h"
#include "core/projetos/projeto.h"
#include "plataforma/pastas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// Checks the preview helpers without starting a browser. The fixture replaces the opener held by
// Previa::abridor() with a lambda that records program and address in `abertos` and reports
// success, so a test reads there what would have been opened. The opener, the project list and the
// preview server outlive a test, so SetUp resets them and TearDown puts them back.
class PreviaArquivos : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QList<std::pair<QString, QUrl>> abertos;
    std::function<bool(QString, QStringList, QUrl)> antes;
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        objetosDaRaiz().refazerProjetosParaTeste();
        aguardar(servicos::servidorPrevia().encerrar());
        // Saved before the replacement below. The new lambda captures `this`, so it must be gone
        // before the fixture is destroyed.
        antes = Previa::abridor();
        Previa::abridor() = [this](QString programa, QStringList, QUrl url) {
            abertos << std::pair{programa, url};
            return true;
        };
    }
    void TearDown() override {
        Previa::abridor() = antes;
        aguardar(servicos::servidorPrevia().encerrar());
        objetosDaRaiz().refazerProjetosParaTeste();
    }
};

TEST_F(PreviaArquivos, TellsPagesAndBlocksFromTheRest) {
    // Case, folders, backslashes and surrounding spaces do not matter: " x.XHTML " counts as a
    // page.
    for (const char* sim : {"Index.HTML", "a/b/page.phtml", "C:\\site\\logo.svg", " x.XHTML "})
        EXPECT_TRUE(Previa::ehArquivoVisivel(QString::fromUtf8(sim))) << sim;
    // A bare "html" has no extension, and in "a.html/readme" the dot belongs to the folder.
    for (const char* nao : {"notes.md", "Makefile", "html", "a.html/readme"})
        EXPECT_FALSE(Previa::ehArquivoVisivel(QString::fromUtf8(nao))) << nao;
    // The language label alone decides here, whatever the text. With the label "text" the content
    // must begin like a document: leading blank lines are skipped and a doctype is enough, a lone
    // "<p>" is not.
    EXPECT_TRUE(Previa::ehVisivel(u"HTML "_s, u"x"_s));
    EXPECT_TRUE(Previa::ehVisivel(u"text"_s, u"\n\n  <!DOCTYPE HTML><p>"_s));
    EXPECT_FALSE(Previa::ehVisivel(u"text"_s, u"<p>"_s));
}

TEST_F(PreviaArquivos, TheFolderKeepsTheTenNewestOlderFilesAndTheNewOne) {
    const QString pasta = pastas::noSuporte(u"previas"_s);
    // Files left by earlier runs would change the count of 11 below.
    QDir(pasta).removeRecursively();
    QDir().mkpath(pasta);
    // A day back, so that even the last file, 14 minutes after `base`, is older than the one
    // written by gravar.
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < 15; ++i) {
        QFile f(pasta + u"/previa-"_s + QString::number(i) + u".html"_s);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        // Without the flush, the buffered byte would reach the disk on closing and replace the
        // date set below with the current time.
        f.flush();
        ASSERT_TRUE(f.setFileTime(base.addSecs(i * 60), QFileDevice::FileModificationTime));
    }
    const QString nova = Previa::gravar(u"<p>nova</p>"_s, u"html"_s);
    QStringList restam = QDir(pasta).entryList(QDir::Files);
    // Fifteen old files lose numbers 0 to 4; the ten from 5 to 14 and the new one make 11.
    EXPECT_EQ(restam.size(), 11);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(restam.contains(u"previa-"_s + QString::number(i) + u".html"_s)) << i;
    EXPECT_TRUE(restam.contains(QFileInfo(nova).fileName()));
    QFile f(nova);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "<p>nova</p>");
}

TEST_F(PreviaArquivos, ServesAFileFromTheInnermostLocalProject) {
    const QString externo = dir.path() + u"/externo"_s;
    const QString interno = externo + u"/pacotes/interno"_s;
    QDir().mkpath(interno + u"/src"_s);
    Projeto a;
    a.nome = u"externo"_s;
    a.caminho = externo;
    Projeto b;
    b.nome = u"interno"_s;
    b.caminho = interno;
    // The deepest folder of the three, but on another machine: picking the longest matching path
    // alone would answer interno/src.
    Projeto ssh;
    ssh.nome = u"remoto"_s;
    ssh.caminho = interno + u"/src"_s;
    ssh.onde = u"ssh"_s;
    // The outer project comes first, so taking the first match would also give a wrong root.
    servicos::projetos().substituirRecentes({a, ssh, b});
    AnfitriaoDaPrevia& previa = servicos::anfitriaoDaPrevia();
    EXPECT_EQ(Previa::raizDoArquivo(previa, interno + u"/src/index.html"_s), interno);
    EXPECT_EQ(Previa::raizDoArquivo(previa, externo + u"/index.html"_s), externo);
    EXPECT_EQ(Previa::raizDoArquivo(previa, dir.path() + u"/solta/p.html"_s), dir.path() + u"/solta"_s);
}

TEST_F(PreviaArquivos, NeverOpensWhatIsNotAWebAddressOrAFileThatIsThere) {
    AnfitriaoDaPrevia& previa = servicos::anfitriaoDaPrevia();
    EXPECT_FALSE(aguardar(Previa::abrirUriFora(previa, QUrl(u"ftp://exemplo.com/a"_s), std::nullopt)));
    EXPECT_FALSE(aguardar(Previa::abrirUriFora(previa, QUrl(u"http:///sem-host"_s), std::nullopt)));
    EXPECT_FALSE(aguardar(
        Previa::abrirUriFora(previa, QUrl(u"file://servidor/compartilhado/a.html"_s), std::nullopt)));
    EXPECT_FALSE(aguardar(
        Previa::abrirUriFora(previa, QUrl::fromLocalFile(dir.path() + u"/apagado.html"_s), std::nullopt)));
    // The refusals came before any PHP router was written and before the opener was called.
    EXPECT_TRUE(servicos::servidorPrevia().roteadoresParaTeste().isEmpty());
    EXPECT_TRUE(abertos.isEmpty());
    // Edge preferred but not among the installed browsers.
    const auto instalados = Previa::navegadoresInstalados();
    const bool temEdge = std::any_of(instalados.begin(), instalados.end(),
                                     [](const NavegadorInstalado& n) { return n.id == u"edge"_s; });
    // The result depends on the machine: without Edge the call returns false.
    EXPECT_EQ(
        aguardar(Previa::abrirUriFora(previa, QUrl(u"https://exemplo.com/"_s), std::nullopt, false, true)),
        temEdge);
    // The call above may have recorded an opening; the count of 2 below starts from zero.
    abertos.clear();

    EXPECT_TRUE(aguardar(Previa::abrirUriFora(previa, QUrl(u"https://exemplo.com/"_s), std::nullopt)));
    const QString pagina = dir.path() + u"/site/index.html"_s;
    QDir().mkpath(dir.path() + u"/site"_s);
    QFile f(pagina);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<p>oi</p>");
    f.close();
    EXPECT_TRUE(aguardar(Previa::abrirUriFora(previa, QUrl::fromLocalFile(pagina), std::nullopt)));
    ASSERT_EQ(abertos.size(), 2);
    EXPECT_EQ(abertos.last().second.scheme(), u"http"_s) << "a file opens as its loopback address";
    EXPECT_EQ(abertos.last().second.host(), u"127.0.0.1"_s);
    EXPECT_TRUE(abertos.last().second.path().endsWith(u"/index.html"_s));
}

TEST(NavegadoresInstalados, FindsTheTablesBrowsersAlongPath) {
    // Firefox is in both folders, so the order of PATH decides: /usr/bin comes before /opt/b.
    const QSet<QString> executaveis = {u"/opt/b/google-chrome-stable"_s, u"/usr/bin/firefox"_s, u"/opt/b/firefox"_s,
                                       u"/usr/bin/vivaldi"_s};
    const auto achados = navegadores_instalados::navegadoresNoDesktop(
        {{u"PATH"_s, u"/usr/bin:/opt/b"_s}}, [&](const QString& c) { return executaveis.contains(c); });
    EXPECT_EQ(achados, (QList<NavegadorInstalado>{
                           {u"chrome"_s, u"Google Chrome"_s, u"/opt/b/google-chrome-stable"_s},
                           {u"firefox"_s, u"Mozilla Firefox"_s, u"/usr/bin/firefox"_s},
                           {u"vivaldi"_s, u"Vivaldi"_s, u"/usr/bin/vivaldi"_s},
                       }));
    // Every path is said to exist, yet without PATH there is no folder to look in.
    EXPECT_TRUE(navegadores_instalados::navegadoresNoDesktop({}, [](const QString&) { return true; }).isEmpty());
}

} // namespace
