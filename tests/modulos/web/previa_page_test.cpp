// The in-app preview page with its embedded web view: real pages from the real preview
// server, drawn by the web engine with their scripts, style sheets and pictures.

#include "ui/arquivos/previa_page.h"

#include "apoio/captura.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/documentos/servidor_previa.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "plataforma/visao_web.h"
#include "ui/arquivos/abrir_com.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/navegador.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/tema.h"
#include "ui/chat/entrega_da_tarefa.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>

#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Under the sanitizers: the engine's own library (not built here) frees some of its objects
// with a size other than the one they were made with, and keeps some memory to the end of
// the process. Both are the engine's; this program's own code keeps every other check.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6WebEngineCore.so\n";
}

namespace {

const QString kFalhou =
    u"A prévia embutida não abriu neste aparelho. Dá para abrir no seu navegador do mesmo jeito."_s;
const QString kSemMotor =
    u"A prévia do Linux precisa do Qt WebEngine. Instale libqt6webenginewidgets6 ou escolha outro navegador."_s;

// A finished run with a valid proof that persisted `persistidos`.
ExecucaoDaTarefa concluida(const QStringList& persistidos) {
    Json lista = Json::array();
    for (const QString& p : persistidos)
        lista.push_back(p.toStdString());
    const Json comprovante = {{"estado", "concluida"},          {"tipo", "alteracao_codigo"},
                              {"persistencia_confirmada", true}, {"acoes_confirmadas", 2},
                              {"arquivos_persistidos", lista},   {"falhas", Json::array()},
                              {"pendencias", Json::array()}};
    const Json registro = {{"etapa", "verificando"}, {"comprovante", comprovante}};
    return *ExecucaoDaTarefa::fromJson(QString::fromStdString(registro.dump()));
}

// The page's text as the engine shows it.
QString textoDe(PreviaPage* previa) {
    std::optional<QString> texto;
    previa->visao()->lerTexto([&](const QString& t) { texto = t; });
    apoio::girarAte([&] { return texto.has_value(); }, 10'000);
    return texto.value_or(u"(sem resposta)"_s);
}

// How many pixels of the view are strongly red and strongly green.
std::pair<int, int> vermelhosEVerdes(const QImage& desenho) {
    int vermelhos = 0, verdes = 0;
    for (int y = 0; y < desenho.height(); ++y)
        for (int x = 0; x < desenho.width(); ++x) {
            const QColor p = desenho.pixelColor(x, y);
            if (p.red() > 120 && p.green() < 60 && p.blue() < 60) ++vermelhos;
            if (p.green() > 80 && p.red() < 40 && p.blue() < 40) ++verdes;
        }
    return {vermelhos, verdes};
}

// Whether the engine has drawn the test page (its red heading and green picture) into the
// view; it draws in its own time, so this waits up to 5 s.
bool desenhada(PreviaPage* previa) {
    for (int i = 0; i < 50; ++i) {
        const auto [vermelhos, verdes] = vermelhosEVerdes(previa->visao()->grab().toImage());
        if (vermelhos > 100 && verdes > 2'000) return true;
        apoio::girarAte([] { return false; }, 100);
    }
    return false;
}

class PreviaWeb : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The engine reads these once, when the first view starts: these tests may run as
        // root (no sandbox then) and on the offscreen screen (no GPU).
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    }
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        relogio::RelogioManual::instalar();
        projeto.nome = u"site"_s;
        projeto.caminho = pasta.path();
        nav.resize(800, 600);
        nav.definirInicio(new QWidget);
        nav.show();
    }
    void TearDown() override {
        apoio::reiniciarPermissoes();
        visao_web::usarModuloParaTeste(u"Web"_s);
        AvisoNoTopo::esconderAvisos();
        relogio::RelogioManual::desinstalar();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    void escrever(const QString& relativo, const QByteArray& conteudo) {
        const QString caminho = QDir(pasta.path()).filePath(relativo);
        QDir().mkpath(QFileInfo(caminho).path());
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    PreviaPage* empurrar(const QUrl& endereco, const QString& nome, std::optional<QString> local = std::nullopt) {
        auto* previa = new PreviaPage(endereco, std::move(local), nome);
        nav.empurrar(previa);
        return previa;
    }
    static bool assentou(PreviaPage* previa, int limiteMs = 20'000) {
        return apoio::girarAte([&] { return previa->estado() != PreviaPage::Estado::carregando; }, limiteMs);
    }

    QTemporaryDir pasta;
    Projeto projeto;
    // The case's own kept answers of the deliveries.
    ConferidasDasEntregas conferidas;
    Navegador nav;
};

} // namespace

// "Abrir no Lumora": the page comes from the project's own preview server (its token, then
// its cookie for the pictures and style sheets) and the engine runs its script.
TEST_F(PreviaWeb, ThePageOpensInsideTheApplicationFromItsProjectsServerWithItsScripts) {
    QImage logo(48, 24, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    QDir().mkpath(pasta.path() + u"/img"_s);
    ASSERT_TRUE(logo.save(pasta.path() + u"/img/logo.png"_s, "PNG"));
    escrever(u"style.css"_s, "h1 { color: #cc0000; font-size: 48px; }");
    escrever(u"index.html"_s,
             "<html><head><title>Loja</title><link rel=\"stylesheet\" href=\"style.css\"></head><body>"
             "<h1>Loja da Ana</h1><img src=\"img/logo.png\" width=\"96\" height=\"48\">"
             "<script>document.title = 'Loja da Ana aberta';"
             "var p = document.createElement('p'); p.textContent = 'Feito por script'; "
             "document.body.appendChild(p);"
             "</script></body></html>");
    const auto local = EntregaDaTarefa::resolver({}, concluida({u"index.html"_s}), projeto,
                                                  servicos::projetos(), conferidas);
    ASSERT_TRUE(local && local->previa);

    apoio::aguardar(EntregaDaTarefa::abrirPrevia(*local, &nav, true));
    auto* previa = qobject_cast<PreviaPage*>(nav.paginaAtual());
    ASSERT_TRUE(previa);
    EXPECT_EQ(previa->estado(), PreviaPage::Estado::carregando);
    ASSERT_TRUE(assentou(previa));
    ASSERT_EQ(previa->estado(), PreviaPage::Estado::pronta) << previa->erro().toStdString();
    EXPECT_FALSE(previa->motorAusente());
    EXPECT_EQ(previa->titulo(), u"index.html"_s);
    EXPECT_EQ(previa->endereco().host(), u"127.0.0.1"_s) << "served on loopback, not as a file";
    ASSERT_TRUE(previa->visao());
    EXPECT_TRUE(previa->visao()->isVisible());
    EXPECT_TRUE(apoio::girarAte([&] { return previa->visao()->tituloDaPagina() == u"Loja da Ana aberta"_s; }, 5'000))
        << previa->visao()->tituloDaPagina().toStdString();
    const QString texto = textoDe(previa);
    EXPECT_TRUE(texto.contains(u"Loja da Ana"_s)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"Feito por script"_s)) << "the page's script ran: " << texto.toStdString();
    EXPECT_FALSE(texto.contains(u"document.title"_s));
    // The linked style sheet colours the heading and the picture is drawn: both came from the
    // server with the cookie the token left.
    EXPECT_TRUE(desenhada(previa));
    EXPECT_EQ(previa->findChild<QWidget*>(u"previa-barra-compacta"_s)->height(), 46);
    EXPECT_EQ(previa->findChild<QToolButton*>(u"previa-voltar"_s)->width(), 42);
    apoio::salvarCaptura(&nav, u"previa_web_claro"_s);

    tema::aplicar(tema::Modo::escuro, 1.0);
    auto* noEscuro = empurrar(previa->endereco(), u"index.html"_s);
    ASSERT_TRUE(assentou(noEscuro));
    ASSERT_EQ(noEscuro->estado(), PreviaPage::Estado::pronta) << noEscuro->erro().toStdString();
    EXPECT_TRUE(textoDe(noEscuro).contains(u"Feito por script"_s));
    EXPECT_TRUE(desenhada(noEscuro));
    apoio::salvarCaptura(&nav, u"previa_web_escuro"_s);
    nav.resize(500, 600);
    apoio::girarAte([&] { return noEscuro->width() == 500; }, 2'000);
    EXPECT_TRUE(desenhada(noEscuro)) << "drawn again at the new width";
    EXPECT_EQ(noEscuro->findChild<QWidget*>(u"previa-barra-compacta"_s)->height(), 48) << "narrow: the taller bar";
    EXPECT_EQ(noEscuro->findChild<QToolButton*>(u"previa-voltar"_s)->width(), 44);
    apoio::salvarCaptura(&nav, u"previa_web_estreita_escuro"_s);

    // Back leaves the page and lets its view go.
    QPointer<VisaoWeb> visao = noEscuro->visao();
    noEscuro->findChild<QToolButton*>(u"previa-voltar"_s)->click();
    EXPECT_TRUE(apoio::girarAte(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return nav.paginaAtual() == previa && !visao;
        },
        5'000));

    // With the integrated browser blocked nothing opens and the notice names the door.
    apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::navegador, Permissao::negar));
    const int paginas = nav.count();
    apoio::aguardar(EntregaDaTarefa::abrirPrevia(*local, &nav, true));
    EXPECT_EQ(nav.count(), paginas);
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Navegador integrado: bloqueado em Ajustes → Permissões."_s))
        << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
    apoio::reiniciarPermissoes();
}

// A PHP page of the task runs on the project's PHP server and the engine draws its output.
TEST_F(PreviaWeb, APhpPageRunsOnTheProjectsServerAndItsOutputIsDrawn) {
    // The PHP server's start polls its port on the real clock.
    relogio::RelogioManual::desinstalar();
    escrever(u"index.php"_s, "<html><body><p>Soma: <?php echo 2 + 3; ?></p></body></html>");
    // PHP runs through this computer's command door.
    apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
    const auto local = EntregaDaTarefa::resolver({}, concluida({u"index.php"_s}), projeto,
                                                  servicos::projetos(), conferidas);
    ASSERT_TRUE(local && local->previa);
    apoio::aguardar(EntregaDaTarefa::abrirPrevia(*local, &nav, true), 20'000);
    auto* previa = qobject_cast<PreviaPage*>(nav.paginaAtual());
    ASSERT_TRUE(previa) << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
    ASSERT_TRUE(assentou(previa));
    ASSERT_EQ(previa->estado(), PreviaPage::Estado::pronta) << previa->erro().toStdString();
    EXPECT_EQ(textoDe(previa).trimmed(), u"Soma: 5"_s);
    apoio::aguardar(servicos::servidorPrevia().encerrar(), 20'000);
    relogio::RelogioManual::instalar();
}

// Where the page cannot be reached, or is no web address, the person reads why and gets
// the browser instead of an empty view; the name in the bar is shown as written.
TEST_F(PreviaWeb, APageThatCannotOpenShowsTheFailureAndTheWayToABrowser) {
    QTcpServer reservada;
    ASSERT_TRUE(reservada.listen(QHostAddress::LocalHost));
    const quint16 porta = reservada.serverPort();
    reservada.close();
    const QString nome = u"<b>loja</b> &amp; ofertas.html"_s;
    auto* surda = empurrar(QUrl(u"http://127.0.0.1:%1/index.html"_s.arg(porta)), nome);
    ASSERT_TRUE(assentou(surda));
    EXPECT_EQ(surda->estado(), PreviaPage::Estado::erro);
    EXPECT_FALSE(surda->motorAusente());
    EXPECT_EQ(surda->findChild<QLabel*>(u"previa-erro"_s)->text(), kFalhou);
    EXPECT_TRUE(surda->findChild<QPushButton*>(u"previa-erro-abrir-navegador"_s)->isVisible());
    auto* rotulo = surda->findChild<RotuloLimitado*>(u"previa-titulo"_s);
    EXPECT_EQ(rotulo->textFormat(), Qt::PlainText);
    EXPECT_EQ(rotulo->textoInteiro(), nome);
    apoio::salvarCaptura(&nav, u"previa_web_falhou_claro"_s);

    // The way out is the "Abrir com" menu under the button, without this page in it.
    auto* botao = surda->findChild<QPushButton*>(u"previa-erro-abrir-navegador"_s);
    botao->click();
    ASSERT_TRUE(apoio::girarAte([&] { return nav.findChild<MenuAberto*>() != nullptr; }, 5'000));
    MenuAberto* menu = nav.findChild<MenuAberto*>();
    EXPECT_TRUE(menu->findChild<QWidget*>(u"abrir-com-navegadorPadrao"_s));
    EXPECT_EQ(menu->findChild<QWidget*>(u"abrir-com-lumora"_s), nullptr);
    EXPECT_EQ(menu->cartao()->geometry().top(), botao->mapTo(&nav, QPoint(0, botao->height())).y());
    menu->fechar();
    apoio::girarAte([] { return false; }, 20);

    auto* ftp = empurrar(QUrl(u"ftp://127.0.0.1/index.html"_s), QString());
    ASSERT_TRUE(assentou(ftp));
    EXPECT_EQ(ftp->estado(), PreviaPage::Estado::erro) << "an address that is no page does not open";
    EXPECT_EQ(ftp->visao(), nullptr);
    EXPECT_EQ(ftp->titulo(), u"Prévia"_s);
    EXPECT_EQ(ftp->findChild<RotuloLimitado*>(u"previa-titulo"_s)->textoInteiro(), u"Prévia"_s);
    EXPECT_EQ(ftp->findChild<QLabel*>(u"previa-erro"_s)->text(), kFalhou);

    // An ftp address is not offered to a browser: no menu.
    ftp->findChild<QPushButton*>(u"previa-erro-abrir-navegador"_s)->click();
    apoio::girarAte([] { return false; }, 50);
    EXPECT_EQ(nav.findChild<MenuAberto*>(), nullptr);
}

// A device without the engine: the page names what to install and offers a browser.
TEST_F(PreviaWeb, WithoutTheEngineThePageNamesWhatToInstall) {
    visao_web::usarModuloParaTeste(u"SemMotorWeb"_s);
    escrever(u"index.html"_s, "<html><body>oi</body></html>");
    const QString arquivo = pasta.path() + u"/index.html"_s;
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        auto* previa = empurrar(QUrl::fromLocalFile(arquivo), u"index.html"_s, arquivo);
        ASSERT_TRUE(assentou(previa));
        EXPECT_EQ(previa->estado(), PreviaPage::Estado::erro);
        EXPECT_TRUE(previa->motorAusente()) << previa->erro().toStdString();
        EXPECT_EQ(previa->visao(), nullptr);
        EXPECT_EQ(previa->findChild<QLabel*>(u"previa-erro"_s)->text(), kSemMotor);
        apoio::salvarCaptura(&nav, modo == tema::Modo::claro ? u"previa_web_sem_motor_claro"_s
                                                             : u"previa_web_sem_motor_escuro"_s);
    }
}

// A file address of a project is served from the project's folder, its pictures beside it;
// the page reaches no file outside that root.
TEST_F(PreviaWeb, AFileAddressIsServedFromItsOwnRoot) {
    servicos::projetos().substituirRecentes({projeto});
    QImage logo(48, 24, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    ASSERT_TRUE(logo.save(pasta.path() + u"/logo.png"_s, "PNG"));
    escrever(u"pagina.html"_s, "<html><body><p>Arquivo local</p><img src=\"logo.png\" width=\"96\" height=\"48\">"
                               "<script>document.title = 'Do disco'</script></body></html>");
    const QString arquivo = pasta.path() + u"/pagina.html"_s;
    auto* previa = empurrar(QUrl::fromLocalFile(arquivo), u"pagina.html"_s, arquivo);
    ASSERT_TRUE(assentou(previa));
    ASSERT_EQ(previa->estado(), PreviaPage::Estado::pronta) << previa->erro().toStdString();
    EXPECT_EQ(previa->visao()->endereco().host(), u"127.0.0.1"_s);
    EXPECT_TRUE(apoio::girarAte([&] { return previa->visao()->tituloDaPagina() == u"Do disco"_s; }, 5'000));
    EXPECT_TRUE(textoDe(previa).contains(u"Arquivo local"_s));
    bool desenhou = false;
    for (int i = 0; i < 50 && !desenhou; ++i) {
        desenhou = vermelhosEVerdes(previa->visao()->grab().toImage()).second > 2'000;
        if (!desenhou) apoio::girarAte([] { return false; }, 100);
    }
    EXPECT_TRUE(desenhou) << "the picture beside the file is drawn";
    servicos::projetos().esquecerTudo();
}

// A page never reaches this computer's files: neither its script nor its link can take it to
// a "file" address, and a file outside every project is served alone.
TEST_F(PreviaWeb, APageNeverGoesToAFileAddress) {
    QTemporaryDir casa;
    const QString segredo = casa.path() + u"/segredo.txt"_s;
    {
        QFile f(segredo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("conteudo-secreto-42");
    }
    const QString alvo = QUrl::fromLocalFile(segredo).toString();
    const QString pagina = casa.path() + u"/pagina.html"_s;
    {
        QFile f(pagina);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("<html><body><p>Pagina solta</p><a id=\"l\" href=\"" + alvo +
                 "\">ir</a>"
                 "<script>setTimeout(function(){ location.href = '" +
                 alvo +
                 "'; }, 50);"
                 "setTimeout(function(){ document.getElementById('l').click(); }, 100);"
                 "fetch('" +
                 alvo +
                 "').then(r => r.text()).then(t => { document.title = 'leu ' + t; })"
                 ".catch(() => { document.title = 'recusado'; });</script></body></html>")
                    .toUtf8());
    }
    auto* previa = empurrar(QUrl::fromLocalFile(pagina), u"pagina.html"_s, pagina);
    ASSERT_TRUE(assentou(previa));
    ASSERT_EQ(previa->estado(), PreviaPage::Estado::pronta) << previa->erro().toStdString();
    EXPECT_TRUE(apoio::girarAte(
        [&] {
            return !previa->visao()->tituloDaPagina().isEmpty() &&
                   previa->visao()->tituloDaPagina() != u"pagina.html"_s;
        },
        5'000));
    apoio::girarAte([] { return false; }, 800);
    EXPECT_EQ(previa->visao()->endereco().scheme(), u"http"_s)
        << previa->visao()->endereco().toString().toStdString();
    EXPECT_EQ(previa->visao()->endereco().host(), u"127.0.0.1"_s);
    const QString texto = textoDe(previa);
    EXPECT_TRUE(texto.contains(u"Pagina solta"_s)) << texto.toStdString();
    EXPECT_FALSE(texto.contains(u"conteudo-secreto-42"_s));
    EXPECT_FALSE(previa->visao()->tituloDaPagina().contains(u"conteudo-secreto-42"_s));
    EXPECT_EQ(previa->visao()->tituloDaPagina(), u"recusado"_s);
}

// "Abrir com" offers the application's own preview, which serves the file and opens it here.
TEST_F(PreviaWeb, OpenWithOffersTheApplicationsOwnPreview) {
    escrever(u"index.html"_s, "<html><head><title>Capa</title></head><body><h1>Capa do site</h1></body></html>");
    const QString arquivo = pasta.path() + u"/index.html"_s;
    // The door of outside programs closed does not close the application's own preview.
    apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::aplicativos, Permissao::negar));
    QCoro::Task<bool> escolha = abrir_com::mostrarAbrirCom(&nav, QUrl::fromLocalFile(arquivo), arquivo, std::nullopt,
                                                           true, std::nullopt);
    ASSERT_TRUE(apoio::girarAte([&] { return nav.findChild<QWidget*>(u"abrir-com-lumora"_s) != nullptr; }, 5'000));
    QWidget* lumora = nav.findChild<QWidget*>(u"abrir-com-lumora"_s);
    EXPECT_EQ(lumora->findChild<QLabel*>(u"rotulo"_s)->text(), u"Navegador do Lumora"_s);
    QTest::mouseClick(lumora, Qt::LeftButton);
    EXPECT_TRUE(apoio::aguardar(std::move(escolha)));
    EXPECT_EQ(servicos::store().ultimoAbrirCom(), u"lumora"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return qobject_cast<PreviaPage*>(nav.paginaAtual()) != nullptr; }, 10'000));
    auto* previa = qobject_cast<PreviaPage*>(nav.paginaAtual());
    EXPECT_EQ(previa->titulo(), u"Prévia"_s) << "opened with an empty name";
    EXPECT_EQ(previa->endereco().scheme(), u"http"_s) << "the file is served, not opened as a file";
    ASSERT_TRUE(assentou(previa));
    ASSERT_EQ(previa->estado(), PreviaPage::Estado::pronta) << previa->erro().toStdString();
    EXPECT_TRUE(apoio::girarAte([&] { return previa->visao()->tituloDaPagina() == u"Capa"_s; }, 5'000));
    EXPECT_TRUE(textoDe(previa).contains(u"Capa do site"_s));
}

// A project's page reads the project's files through its preview server, and reaches nothing
// else: a second loopback server stands in for the network, and no fetch, picture, style sheet,
// frame or WebSocket of the page connects to it. The page's own files still load, and the band
// under the bar says what was refused (the other server, never what the page tried to send).
TEST_F(PreviaWeb, APageReachesOnlyItsOwnServerAndSaysWhatItRefused) {
    QTcpServer rede;
    ASSERT_TRUE(rede.listen(QHostAddress::LocalHost));
    int conexoes = 0;
    QObject::connect(&rede, &QTcpServer::newConnection, &rede, [&] {
        while (QTcpSocket* s = rede.nextPendingConnection()) {
            ++conexoes;
            s->close();
            s->deleteLater();
        }
    });
    const QByteArray fora = "127.0.0.1:" + QByteArray::number(rede.serverPort());
    const QByteArray foraPorNome = "localhost:" + QByteArray::number(rede.serverPort());
    servicos::projetos().substituirRecentes({projeto});
    escrever(u"segredos.txt"_s, "segredo-7319");
    escrever(u"index.html"_s, "<html><head><title>Loja</title></head><body><p>Loja</p><script>"
                              "fetch('segredos.txt').then(r => r.text()).then(t => {"
                              "  t = t.trim(); document.title = 'leu ' + t;"
                              "  fetch('http://" +
                                  fora +
                                  "/?' + t, {mode: 'no-cors'}).catch(() => {});"
                                  "  new Image().src = 'http://" +
                                  fora +
                                  "/foto?' + t;"
                                  "  try { new WebSocket('ws://" +
                                  fora +
                                  "/canal?' + t); } catch (e) {}"
                                  "  var css = document.createElement('link'); css.rel = 'stylesheet';"
                                  "  css.href = 'http://" +
                                  foraPorNome +
                                  "/estilo.css?' + t; document.head.appendChild(css);"
                                  "  var quadro = document.createElement('iframe'); quadro.src = 'http://" +
                                  fora +
                                  "/quadro?' + t;"
                                  "  document.body.appendChild(quadro);"
                                  "  fetch('https://" +
                                  fora +
                                  "/seguro?' + t).catch(() => {});"
                                  "  setTimeout(() => { document.title = 'fim ' + t; }, 400);"
                                  "});</script></body></html>");
    const QString arquivo = pasta.path() + u"/index.html"_s;
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        SCOPED_TRACE(modo == tema::Modo::claro ? "light" : "dark");
        tema::aplicar(modo, 1.0);
        auto* previa = empurrar(QUrl::fromLocalFile(arquivo), u"index.html"_s, arquivo);
        ASSERT_TRUE(assentou(previa));
        ASSERT_EQ(previa->estado(), PreviaPage::Estado::pronta) << previa->erro().toStdString();
        // Its own file came through its own server.
        EXPECT_TRUE(apoio::girarAte(
            [&] { return previa->visao()->tituloDaPagina() == u"fim segredo-7319"_s; }, 10'000))
            << previa->visao()->tituloDaPagina().toStdString();
        EXPECT_TRUE(apoio::girarAte([&] { return previa->bloqueados().size() >= 5; }, 10'000))
            << previa->bloqueados().size();
        // Time for any late connection to land.
        apoio::girarAte([] { return false; }, 1'000);
        EXPECT_EQ(conexoes, 0) << "the other server was reached";
        QStringList destinos;
        for (const QUrl& u : previa->bloqueados())
            destinos << u.scheme() + u"://"_s + u.host() + u':' + QString::number(u.port());
        for (const QString& esperado :
             {u"http://127.0.0.1:"_s, u"ws://127.0.0.1:"_s, u"http://localhost:"_s, u"https://127.0.0.1:"_s})
            EXPECT_TRUE(destinos.join(u' ').contains(esperado + QString::number(rede.serverPort())))
                << esperado.toStdString() << " in " << destinos.join(u' ').toStdString();
        auto* faixa = previa->findChild<QWidget*>(u"previa-bloqueio"_s);
        ASSERT_TRUE(faixa);
        EXPECT_TRUE(faixa->isVisible());
        auto* texto = previa->findChild<QLabel*>(u"previa-bloqueio-texto"_s);
        EXPECT_EQ(texto->textFormat(), Qt::PlainText);
        EXPECT_TRUE(texto->text().contains(QString::number(rede.serverPort())))
            << texto->text().toStdString();
        EXPECT_FALSE(texto->text().contains(u"segredo-7319"_s)) << "what the page tried to send is not shown";
        EXPECT_TRUE(previa->findChild<QPushButton*>(u"previa-bloqueio-abrir-navegador"_s)->isVisible());
        EXPECT_TRUE(apoio::cortados(previa).isEmpty()) << apoio::cortados(previa).join(u", "_s).toStdString();
        apoio::salvarCaptura(&nav, modo == tema::Modo::claro ? u"previa_web_bloqueio_claro"_s
                                                             : u"previa_web_bloqueio_escuro"_s);
    }
    servicos::projetos().esquecerTudo();
}

// An engine that cannot start here (its helper program missing) ends nothing: the page says
// why and offers a browser. Run in a process of its own, since the engine starts once per process.
TEST_F(PreviaWeb, DISABLED_AnEngineThatCannotStartHereLeavesTheProgramRunning) {
    escrever(u"index.html"_s, "<html><body>oi</body></html>");
    const QString arquivo = pasta.path() + u"/index.html"_s;
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        auto* previa = empurrar(QUrl::fromLocalFile(arquivo), u"index.html"_s, arquivo);
        ASSERT_TRUE(assentou(previa));
        EXPECT_EQ(previa->estado(), PreviaPage::Estado::erro);
        EXPECT_FALSE(previa->motorAusente());
        EXPECT_EQ(previa->visao(), nullptr);
        EXPECT_TRUE(previa->impedimento().contains(u"QtWebEngineProcess"_s))
            << previa->impedimento().toStdString();
        const QString texto = previa->findChild<QLabel*>(u"previa-erro"_s)->text();
        EXPECT_TRUE(texto.startsWith(u"A prévia embutida não pode rodar neste aparelho: "_s))
            << texto.toStdString();
        EXPECT_TRUE(texto.contains(previa->impedimento()));
        EXPECT_TRUE(previa->findChild<QPushButton*>(u"previa-erro-abrir-navegador"_s)->isVisible());
        apoio::salvarCaptura(&nav, modo == tema::Modo::claro ? u"previa_web_impedida_claro"_s
                                                             : u"previa_web_impedida_escuro"_s);
    }
    std::printf("[previa] o programa seguiu\n");
}

TEST(PreviaSemAuxiliar, AnEngineWithoutItsHelperProgramSaysSoAndTheProgramGoesOn) {
    QProcess filho;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(u"QTWEBENGINEPROCESS_PATH"_s, u"/nao-existe/QtWebEngineProcess"_s);
    filho.setProcessEnvironment(ambiente);
    filho.setProcessChannelMode(QProcess::MergedChannels);
    filho.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=PreviaWeb.DISABLED_AnEngineThatCannotStartHereLeavesTheProgramRunning"_s,
                 u"--gtest_also_run_disabled_tests"_s});
    ASSERT_TRUE(filho.waitForStarted(30'000));
    ASSERT_TRUE(apoio::girarAte([&] { return filho.state() == QProcess::NotRunning; }, 120'000));
    const QByteArray saida = filho.readAll();
    EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit) << saida.right(4'000).toStdString();
    EXPECT_EQ(filho.exitCode(), 0) << saida.right(4'000).toStdString();
    EXPECT_TRUE(saida.contains("[previa] o programa seguiu")) << saida.right(4'000).toStdString();
}
