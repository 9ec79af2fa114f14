// "Abrir com": the menu's rows and marks, a browser choice that reaches the browser as the
// real preview server's token address (fetched here over loopback), never as a file address,
// the remembered choice, and the refusals and failures a person is told about.

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "ui/arquivos/abrir_com.h"
#include "ui/arquivos/previa_page.h"

#include "apoio/abridor_de_teste.h"
#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/programas_falsos.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/documentos/servidor_previa.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/faixa_do_topo.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// status stays 0 when no HTTP answer came, since an unset attribute converts to 0; a check for 200
// or 404 then fails instead of passing by accident.
struct Resposta {
    int status = 0;
    QByteArray corpo;
};

// A fresh client each time: no cookie of an earlier load comes along.
Resposta buscar(const QUrl& url) {
    QNetworkAccessManager rede;
    QNetworkReply* r = rede.get(QNetworkRequest(url));
    // The request makes progress only while the event loop turns. If the limit runs out first, the
    // reply is read as it stands, which without a response header means status 0.
    apoio::girarAte([r] { return r->isFinished(); }, 10'000);
    Resposta resposta{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), r->readAll()};
    // Deleted by hand after the body was copied out. The reply is a child of rede, and deleting a
    // child first takes it off its parent's list, so it is not deleted twice.
    delete r;
    return resposta;
}

// The values of the items, section by section, and the one marked.
struct Forma {
    // One entry per section, at the same index as in valores; nullopt stands for a section without
    // a heading.
    QList<std::optional<QString>> titulos;
    QList<QStringList> valores;
    // Flat across the sections, so a second mark in another section would show up here and break
    // the comparison.
    QStringList marcados;
    bool operator==(const Forma&) const = default;
};
// Reduces a menu to what the cases compare. A section "Abrir com" with lumora and a marked firefox
// becomes titulos {"Abrir com"}, valores {{lumora, firefox}} and marcados {firefox}; labels are
// left out and checked on the real menu.
Forma formaDe(const QList<SecaoDoMenu>& secoes) {
    Forma f;
    for (const SecaoDoMenu& s : secoes) {
        f.titulos << s.titulo;
        QStringList v;
        for (const ItemDoMenu& i : s.itens) {
            v << i.valor.toString();
            // The mark is optional: an item with no mark at all and one with the mark set to false
            // both count as unmarked.
            if (i.marcado.value_or(false)) f.marcados << i.valor.toString();
        }
        f.valores << v;
    }
    return f;
}

// The store, the permissions, the preview server, PATH, the desktop opener, the theme and the
// notices outlive a single test, so SetUp brings them to a known state and TearDown puts them
// back. Tests drive the menu through abrir, which starts it, and escolher, which clicks a row and
// waits for the answer.
class AbrirCom : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        apoio::abrirStoreDeTeste();
        objetosDaRaiz().refazerProjetosParaTeste();
        apoio::reiniciarPermissoes();
        // Waits for the server of an earlier test to end, so that the addresses served here belong
        // to this test.
        aguardar(servicos::servidorPrevia().encerrar());
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::refazerFaixasDoTopo();
        // The accessor returns a reference, so this assignment clears the shared pointer itself.
        overlayDoApp() = nullptr;
        // No browser of this machine takes part: only the ones a test makes.
        pathAntes = qgetenv("PATH");
        // The old PATH is read just before this call; read after it, TearDown would restore the
        // test's own folder.
        programas.soEstesNoPath();
        // Stands in for the desktop's handler: it records the address first and then answers with
        // the current value of abre, so a refused opening is recorded too. It captures this, which
        // is why TearDown has to replace it before the fixture is destroyed.
        apoio::abrirCom([this](const QUrl& u) {
            abertos << u;
            return abre;
        });
        // Links in the temporary folder's path are resolved here, because later checks compare the
        // clipboard text and the folder address with paths built from raiz. It must be set before
        // escrever is used.
        raiz = QDir(pasta.path()).canonicalPath();
        pagina = escrever(u"index.html"_s, "<html><body><h1>Capa salva</h1></body></html>");
        janela.resize(520, 460);
        botao = new QPushButton(u"Ver no navegador"_s, &janela);
        botao->setGeometry(16, 16, 160, 32);
        janela.show();
        // The menu is placed by the button's position and gets real mouse clicks, so the window
        // has to be on screen before a test begins.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    }
    void TearDown() override {
        // A test that stopped at a failed assertion may leave its menu open; closing it lets the
        // waiting task end.
        if (MenuAberto* m = menu()) m->fechar();
        // The condition is never true, so the event loop simply turns until the limit, which gives
        // the closed menu's task room to finish.
        apoio::girarAte([] { return false; }, 20);
        qputenv("PATH", pathAntes);
        apoio::abrirPeloDesktop();
        aguardar(servicos::servidorPrevia().encerrar());
        apoio::reiniciarPermissoes();
        objetosDaRaiz().refazerProjetosParaTeste();
        apoio::refazerFaixasDoTopo();
        // Objects given to deleteLater are destroyed now, while the fixture's window and folder
        // still exist, and not during the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // The name may hold folders: "site/pagina.html" creates raiz/site first. The file is closed,
    // and so flushed, when f goes out of scope at the return.
    QString escrever(const QString& nome, const QByteArray& conteudo) {
        const QString caminho = raiz + u'/' + nome;
        QDir().mkpath(QFileInfo(caminho).absolutePath());
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        return caminho;
    }
    // A browser on PATH that writes the address it was given where the test reads it.
    QString instalarFirefox() {
        const QString saida = programas.pasta() + u"/firefox.recebeu"_s;
        // The script writes its first argument with no newline, so the file holds exactly the
        // address. The shell creates the output file before printf fills it; readers therefore
        // wait for a size above zero and not for the file to exist.
        programas.criar(u"firefox"_s, "printf '%s' \"$1\" > '" + saida.toUtf8() + "'");
        return saida;
    }
    // Passes the same file both as an address and as a path. The task stays unfinished while the
    // menu is open, so a test can look at the rows, or change something behind the menu, before it
    // awaits the answer.
    QCoro::Task<bool> abrir(const QString& arquivo, std::optional<QString> raizProjeto = std::nullopt,
                            std::optional<QString> conteudo = std::nullopt) {
        return abrir_com::mostrarAbrirCom(botao, QUrl::fromLocalFile(arquivo), arquivo, std::move(raizProjeto), true,
                                          std::move(conteudo));
    }
    // Looked up afresh on each call, since the menu exists only while it is open; null means there
    // is none.
    MenuAberto* menu() { return janela.findChild<MenuAberto*>(); }
    // Rows are found by object name: the value firefox gives "abrir-com-firefox". Null when the
    // menu is closed or does not offer that value.
    QWidget* linha(const QString& valor) {
        MenuAberto* m = menu();
        return m ? m->findChild<QWidget*>(u"abrir-com-"_s + valor) : nullptr;
    }
    // Clicks the row as a person does and waits for the menu's answer.
    bool escolher(QCoro::Task<bool> tarefa, const QString& valor) {
        EXPECT_TRUE(apoio::girarAte([&] { return linha(valor) != nullptr; }, 5'000)) << valor.toStdString();
        if (QWidget* l = linha(valor)) QTest::mouseClick(l, Qt::LeftButton);
        return aguardar(std::move(tarefa));
    }
    static bool enderecoDoServidor(const QUrl& u) {
        static const QRegularExpression token(u"^/[0-9a-f]{24}/"_s);
        return u.scheme() == u"http"_s && u.host() == u"127.0.0.1"_s && u.port() > 0 &&
               token.match(u.path()).hasMatch();
    }

    QTemporaryDir pasta;
    QString raiz, pagina;
    apoio::ProgramasFalsos programas;
    QByteArray pathAntes;
    // What the desktop opener was asked to open, in order, including attempts it answered with
    // false.
    QList<QUrl> abertos;
    // The opener's answer; false plays a browser that does not start.
    bool abre = true;
    QWidget janela;
    // Owned by janela as its child, so the fixture does not delete it.
    QPushButton* botao = nullptr;
};

} // namespace

TEST_F(AbrirCom, TheMenuListsTheOwnPreviewTheDefaultAndEachBrowserWithTheLastChoiceMarked) {
    // These paths need not exist: secoes only builds the list and starts nothing.
    const QList<NavegadorInstalado> dois{{u"chrome"_s, u"Google Chrome"_s, u"/usr/bin/google-chrome"_s},
                                         {u"firefox"_s, u"Mozilla Firefox"_s, u"/usr/bin/firefox"_s}};
    const QString abrirCom = u"Abrir com"_s;
    // lumora says whether the own preview is offered as a row, and caminho whether the second,
    // untitled section with the folder and the copy is there.
    const struct {
        const char* nome;
        QList<NavegadorInstalado> navegadores;
        QString lembrado;
        bool lumora, caminho;
        Forma esperada;
    } casos[] = {
        {"everything, a browser remembered", dois, u"firefox"_s, true, true,
         {{abrirCom, std::nullopt},
          {{u"lumora"_s, u"navegadorPadrao"_s, u"chrome"_s, u"firefox"_s}, {u"pasta"_s, u"copiar"_s}},
          {u"firefox"_s}}},
        {"from the own preview, an address without a file", {}, u"lumora"_s, false, false,
         {{abrirCom}, {{u"navegadorPadrao"_s}}, {}}},
        {"a remembered browser that is gone marks nothing", {dois.first()}, u"firefox"_s, true, false,
         {{abrirCom}, {{u"lumora"_s, u"navegadorPadrao"_s, u"chrome"_s}}, {}}},
        {"the default remembered", dois, u"navegadorPadrao"_s, true, true,
         {{abrirCom, std::nullopt},
          {{u"lumora"_s, u"navegadorPadrao"_s, u"chrome"_s, u"firefox"_s}, {u"pasta"_s, u"copiar"_s}},
          {u"navegadorPadrao"_s}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // In the second case there are no browsers and both flags are false, so navegadorPadrao is
        // the only row. The remembered lumora has no row to carry the mark, and marcados stays
        // empty.
        EXPECT_EQ(formaDe(abrir_com::secoes(c.navegadores, c.lembrado, c.lumora, c.caminho)), c.esperada);
    }
    // A browser's name is shown as written, markup and all.
    const QList<SecaoDoMenu> estranho =
        abrir_com::secoes({{u"brave"_s, u"<b>Brave</b> & co"_s, u"/x/brave"_s}}, u"lumora"_s, true, false);
    // Browsers come after the fixed rows, so the last item of the first section is the one passed
    // in.
    EXPECT_EQ(estranho.first().itens.last().rotulo, u"<b>Brave</b> & co"_s);

    // The real menu under the control, light and dark, with an installed browser remembered.
    instalarFirefox();
    // Awaited so that the choice is stored before the menu reads it.
    aguardar(servicos::store().setUltimoAbrirCom(u"firefox"_s));
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        janela.setStyleSheet(u"background: "_s + tema::css(tema::atual().cores().fundo) + u";"_s);
        // Kept without awaiting: the task can end only after the menu is closed further down.
        QCoro::Task<bool> t = abrir(pagina);
        ASSERT_TRUE(apoio::girarAte([&] { return linha(u"firefox"_s) != nullptr; }, 5'000));
        QStringList rotulos;
        for (const QString& v : {u"lumora"_s, u"navegadorPadrao"_s, u"firefox"_s, u"pasta"_s, u"copiar"_s}) {
            QWidget* l = linha(v);
            ASSERT_TRUE(l) << v.toStdString();
            rotulos << l->findChild<QLabel*>(u"rotulo"_s)->text();
        }
        // The labels were collected in the order of the values listed above, so this checks each
        // row's text and not the order on screen. A program called firefox on PATH is what yields
        // the name Mozilla Firefox.
        EXPECT_EQ(rotulos, (QStringList{u"Navegador do Lumora"_s, u"Navegador padrão"_s, u"Mozilla Firefox"_s,
                                        u"Abrir pasta"_s, u"Copiar caminho"_s}));
        // Each of these rows has the mark's label; an unmarked row has an empty picture in it, so
        // the test looks at the pixmap and not at whether the label exists.
        EXPECT_FALSE(linha(u"firefox"_s)->findChild<QLabel*>(u"marca"_s)->pixmap().isNull()) << "the last choice";
        EXPECT_TRUE(linha(u"lumora"_s)->findChild<QLabel*>(u"marca"_s)->pixmap().isNull());
        // The card opens just under the control.
        const QRect cartao = menu()->cartao()->geometry();
        // QRect counts the bottom inclusively: a button at 16 with height 32 has its bottom at 47,
        // so the card has to start at 48.
        EXPECT_EQ(cartao.top(), botao->geometry().bottom() + 1);
        EXPECT_TRUE(apoio::cortados(menu()->cartao()).isEmpty())
            << apoio::cortados(menu()->cartao()).join(u"; "_s).toStdString();
        // Turns the loop for the whole limit, so that pending painting is done before the picture
        // is taken.
        apoio::girarAte([] { return false; }, 50);
        apoio::salvarCaptura(&janela, escuro ? u"abrir_com_escuro"_s : u"abrir_com_claro"_s);
        menu()->fechar();
        EXPECT_FALSE(aguardar(std::move(t))) << "closed without a choice";
    }
    EXPECT_TRUE(abertos.isEmpty());
}

TEST_F(AbrirCom, AChosenBrowserGetsThePreviewServersTokenAddressNeverAFileAndIsRemembered) {
    // Installed before the menu opens, because the menu offers the browsers it finds on PATH.
    const QString recebeu = instalarFirefox();
    ASSERT_TRUE(escolher(abrir(pagina), u"firefox"_s));
    // The browser is a separate process: the choice can succeed before the script has written
    // anything.
    ASSERT_TRUE(apoio::girarAte([&] { return QFileInfo(recebeu).size() > 0; }, 10'000));
    QFile f(recebeu);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QUrl endereco(QString::fromUtf8(f.readAll()));
    EXPECT_NE(endereco.scheme(), u"file"_s);
    ASSERT_TRUE(enderecoDoServidor(endereco)) << endereco.toString().toStdString();
    EXPECT_TRUE(endereco.path().endsWith(u"/index.html"_s));
    // The address works as it is; without its token, or with another, the server refuses.
    const Resposta comToken = buscar(endereco);
    EXPECT_EQ(comToken.status, 200);
    EXPECT_TRUE(comToken.corpo.contains("Capa salva"));
    // A copy keeps the scheme, host and port, so the request reaches the same running server and
    // only the path differs.
    QUrl semToken = endereco;
    semToken.setPath(u"/index.html"_s);
    EXPECT_EQ(buscar(semToken).status, 404);
    QUrl outroToken = endereco;
    // Has the length and alphabet of a real token, so this path still has the right form and
    // differs from the good one only in the token's value.
    outroToken.setPath(u"/"_s + QString(24, u'0') + u"/index.html"_s);
    EXPECT_EQ(buscar(outroToken).status, 404);
    EXPECT_TRUE(abertos.isEmpty()) << "the desktop's default handler took no part";

    EXPECT_EQ(servicos::store().ultimoAbrirCom(), u"firefox"_s);
    // Gathered over the whole history: other entries may be there, and neither their number nor
    // their order matters.
    bool anotado = false;
    for (const RegistroDePermissao& r : servicos::permissoes().historico(Zona{}))
        anotado |= r.capacidade == u"aplicativos"_s && r.pedido == u"abrir navegador escolhido"_s &&
                   r.decisao == u"aberto por você"_s;
    EXPECT_TRUE(anotado) << "the opening is in the permission history";
}

TEST_F(AbrirCom, TheDefaultBrowserGetsTheServedAddressWithTheProjectRootAndTheUnsavedText) {
    // The text on disk differs from the unsaved text passed below, so the body that comes back
    // tells which of the two was served.
    const QString sub = escrever(u"site/pagina.html"_s, "<p>salvo no disco</p>");
    ASSERT_TRUE(escolher(abrir(sub, raiz, u"<p>ainda não salvo</p>"_s), u"navegadorPadrao"_s));
    ASSERT_EQ(abertos.size(), 1);
    ASSERT_TRUE(enderecoDoServidor(abertos.first())) << abertos.first().toString().toStdString();
    // Served from the project's root, so the page's links up to it keep working.
    EXPECT_TRUE(abertos.first().path().endsWith(u"/site/pagina.html"_s));
    const Resposta r = buscar(abertos.first());
    EXPECT_EQ(r.status, 200);
    // The whole body is compared: the served page is the unsaved text with nothing added around
    // it.
    EXPECT_EQ(QString::fromUtf8(r.corpo), u"<p>ainda não salvo</p>"_s);
    EXPECT_EQ(servicos::store().ultimoAbrirCom(), u"navegadorPadrao"_s);

    // An address already on the server goes as it is.
    const QUrl servida = abertos.first();
    abertos.clear();
    ASSERT_TRUE(escolher(abrir_com::mostrarAbrirCom(botao, servida, sub, raiz, true, std::nullopt),
                         u"navegadorPadrao"_s));
    // Equality covers the token too, so the address was passed on without being served a second
    // time under a new one.
    EXPECT_EQ(abertos, QList<QUrl>{servida});
}

// The stages share one window, store and list of addresses, so their order matters. Notices are
// compared as a whole list, which is why they are hidden before most stages.
TEST_F(AbrirCom, RefusalsAndFailuresSayWhatHappenedAndOpenNothing) {
    // A file that is not there: the notice and no menu.
    EXPECT_FALSE(aguardar(abrir(raiz + u"/sumiu.html"_s)));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"O arquivo não existe ainda"_s});
    EXPECT_FALSE(menu());
    // An address that is neither a file nor the web: nothing.
    AvisoNoTopo::esconderAvisos();
    // Awaited without a click: the task has to end by itself, with no menu to wait for.
    EXPECT_FALSE(aguardar(abrir_com::mostrarAbrirCom(botao, QUrl(u"ftp://a.example/x.html"_s), {}, std::nullopt,
                                                     true, std::nullopt)));
    EXPECT_FALSE(menu());

    // The door of outside programs closed: the notice, nothing opened, nothing remembered.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::aplicativos, Permissao::negar));
    // The menu still opens with the permission denied; the refusal comes only after the row is
    // clicked, so escolher finds its row.
    EXPECT_FALSE(escolher(abrir(pagina), u"navegadorPadrao"_s));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Navegador e programas externos: bloqueado em Ajustes → Permissões."_s});
    // Opening the folder passes through the same permission as opening a browser.
    EXPECT_FALSE(escolher(abrir(pagina), u"pasta"_s));
    EXPECT_TRUE(abertos.isEmpty());
    // Nothing was remembered so far, so this is the value a fresh store gives; the later checks
    // for lumora rest on the same fact.
    EXPECT_EQ(servicos::store().ultimoAbrirCom(), u"lumora"_s);
    // Back to asking, so the stages below get past the permission and meet their own failure.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::aplicativos, Permissao::perguntar));

    // The browser did not open: said so, and not remembered.
    AvisoNoTopo::esconderAvisos();
    abre = false;
    EXPECT_FALSE(escolher(abrir(pagina), u"navegadorPadrao"_s));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Não consegui abrir o navegador."_s});
    EXPECT_EQ(servicos::store().ultimoAbrirCom(), u"lumora"_s);
    abre = true;

    // An unsaved PHP file cannot be served: it runs only as saved.
    AvisoNoTopo::esconderAvisos();
    // The failed attempt above was recorded before the opener answered false, so the list holds
    // one address that would spoil the check below.
    abertos.clear();
    const QString php = escrever(u"index.php"_s, "<?php echo 'salvo';");
    EXPECT_FALSE(escolher(abrir(php, std::nullopt, u"<?php echo 'editado';"_s), u"navegadorPadrao"_s));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Não consegui abrir a prévia"_s});
    EXPECT_TRUE(abertos.isEmpty());

    // A browser removed after the menu opened: nothing started, and said so.
    AvisoNoTopo::esconderAvisos();
    // The path where the script would write; the file appears only if the script is run.
    const QString recebeu = instalarFirefox();
    QCoro::Task<bool> comFirefox = abrir(pagina);
    ASSERT_TRUE(apoio::girarAte([&] { return linha(u"firefox"_s) != nullptr; }, 5'000));
    // The row is already on screen, so the choice refers to a program that can no longer be
    // started.
    ASSERT_TRUE(QFile::remove(programas.pasta() + u"/firefox"_s));
    EXPECT_FALSE(escolher(std::move(comFirefox), u"firefox"_s));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Não consegui abrir o navegador."_s});
    EXPECT_FALSE(QFileInfo::exists(recebeu));
    EXPECT_EQ(servicos::store().ultimoAbrirCom(), u"lumora"_s);

    // Another current project while the menu was open: the choice does nothing.
    AvisoNoTopo::esconderAvisos();
    Projeto um;
    um.nome = u"um"_s;
    um.caminho = raiz;
    // The menu below is opened while this project is the current one.
    servicos::projetos().definirAtual(um);
    QCoro::Task<bool> noProjeto = abrir(pagina);
    ASSERT_TRUE(apoio::girarAte([&] { return linha(u"navegadorPadrao"_s) != nullptr; }, 5'000));
    Projeto dois = um;
    dois.nome = u"dois"_s;
    // The second project has another name and another folder, so it differs from the first in
    // both.
    dois.caminho = raiz + u"/site"_s;
    QDir().mkpath(dois.caminho);
    servicos::projetos().definirAtual(dois);
    // The row can still be clicked after the switch; the choice ends with false and, as checked
    // below, without any notice.
    EXPECT_FALSE(escolher(std::move(noProjeto), u"navegadorPadrao"_s));
    EXPECT_TRUE(abertos.isEmpty());
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty());

    // The local account changed while the menu was open: the choice does nothing.
    AvisoNoTopo::esconderAvisos();
    QCoro::Task<bool> aberto = abrir(pagina);
    ASSERT_TRUE(apoio::girarAte([&] { return linha(u"navegadorPadrao"_s) != nullptr; }, 5'000));
    // Awaited so that the account has changed before the click, not at some point during it.
    aguardar(servicos::store().setContaLocal(u"outra-conta"_s));
    EXPECT_FALSE(escolher(std::move(aberto), u"navegadorPadrao"_s));
    EXPECT_TRUE(abertos.isEmpty());
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty());
}

TEST_F(AbrirCom, TheFolderAndThePathOfTheFile) {
    // Emptied first, so the text compared below can only come from this choice.
    QApplication::clipboard()->clear();
    EXPECT_TRUE(escolher(abrir(pagina), u"copiar"_s));
    EXPECT_EQ(QApplication::clipboard()->text(), pagina);
    EXPECT_TRUE(abertos.isEmpty());
    EXPECT_TRUE(escolher(abrir(pagina), u"pasta"_s));
    // The folder goes to the desktop opener as a plain file address; only pages go through the
    // preview server.
    EXPECT_EQ(abertos, QList<QUrl>{QUrl::fromLocalFile(raiz)});
    EXPECT_EQ(servicos::store().ultimoAbrirCom(), u"lumora"_s) << "a folder is not where pages open";
}

// Chrome or Edge asked for by name: the browser on PATH gets the file's loopback address (never
// the file), a missing one gives the default browser with a notice, and the door of outside
// programs closed opens nothing.
TEST_F(AbrirCom, APreferredBrowserOpensTheServedPageOrTheDefaultOneSaysWhy) {
    const QString chromeRecebeu = programas.pasta() + u"/chrome.recebeu"_s;
    // Writes each argument on its own line, unlike the firefox script, which keeps only the first;
    // an extra option passed to the browser would show up.
    programas.criar(u"google-chrome"_s, "printf '%s\\n' \"$@\" > '" + chromeRecebeu.toUtf8() + "'");

    // The last two arguments ask for Chrome and for Edge: here Chrome alone, and further down
    // false and true ask for Edge alone.
    EXPECT_TRUE(
        aguardar(previa_page::testarUriNoNavegador(botao, QUrl::fromLocalFile(pagina), pagina, true, false)));
    ASSERT_TRUE(apoio::girarAte([&] { return QFileInfo(chromeRecebeu).size() > 0; }, 10'000));
    QFile recebido(chromeRecebeu);
    ASSERT_TRUE(recebido.open(QIODevice::ReadOnly));
    // Trimmed before splitting, because the newline after the last argument would otherwise add an
    // empty entry and make the count 2.
    const QStringList argumentos = QString::fromUtf8(recebido.readAll()).trimmed().split(u'\n');
    ASSERT_EQ(argumentos.size(), 1) << argumentos.join(u' ').toStdString();
    EXPECT_TRUE(enderecoDoServidor(QUrl(argumentos.first()))) << argumentos.first().toStdString();
    EXPECT_TRUE(abertos.isEmpty()) << "the default browser was not used";
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty());

    // No Edge here: the default browser, and the notice.
    EXPECT_TRUE(aguardar(previa_page::abrirNoDestino(botao, QUrl::fromLocalFile(pagina), u"index.html"_s,
                                                     pagina, DestinoPrevia::edge)));
    // Still the first entry: the Chrome opening above went straight to the program and left this
    // list empty.
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_TRUE(enderecoDoServidor(abertos.first())) << abertos.first().toString().toStdString();
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Edge não encontrado; abri no navegador padrão."_s});

    // Neither opens: said so.
    AvisoNoTopo::esconderAvisos();
    abertos.clear();
    abre = false;
    EXPECT_FALSE(
        aguardar(previa_page::testarUriNoNavegador(botao, QUrl::fromLocalFile(pagina), pagina, false, true)));
    // Only the last notice is compared, so a notice about the missing browser may come before it.
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis().last(), u"Não consegui abrir o navegador."_s);
    abre = true;

    // A missing file names itself; a closed door opens nothing.
    AvisoNoTopo::esconderAvisos();
    // No path is passed, so the name in the notice can only come from the address, and just
    // "nada.html" is shown, without its folder.
    EXPECT_FALSE(aguardar(previa_page::testarUriNoNavegador(
        botao, QUrl::fromLocalFile(raiz + u"/sub/nada.html"_s), std::nullopt, true, false)));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"O arquivo não existe ainda: nada.html"_s});
    AvisoNoTopo::esconderAvisos();
    // The file left by the first opening has to go, or the check at the end would find it and say
    // nothing about this attempt.
    QFile::remove(chromeRecebeu);
    abertos.clear();
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::aplicativos, Permissao::negar));
    EXPECT_FALSE(
        aguardar(previa_page::testarUriNoNavegador(botao, QUrl::fromLocalFile(pagina), pagina, true, false)));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Navegador e programas externos: bloqueado em Ajustes → Permissões."_s});
    // A browser started by mistake would need a moment to write its file; without this wait, the
    // missing file would prove little.
    apoio::girarAte([] { return false; }, 200);
    EXPECT_FALSE(QFile::exists(chromeRecebeu));
    EXPECT_TRUE(abertos.isEmpty());
}
