#include "ui/chat/entrega_da_tarefa.h"

#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/projetos/projeto.h"
#include "core/documentos/servidor_previa.h"
#include "core/permissoes/permissoes.h"
#include "plataforma/abrir_externo.h"
#include "ui/arquivos/abrir_com.h"
#include "ui/arquivos/previa_page.h"
#include "ui/mensagem/aviso_no_topo.h"
#include "ui/navegacao/navegador.h"
#include "apoio/captura.h"
#include "ui/base/tema.h"

#include <QAction>
#include <QDateTime>
#include <QImage>
#include <QMenu>
#include <QTextBrowser>
#include <QToolButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A finished run with a valid proof that persisted `persistidos`.
ExecucaoDaTarefa concluida(const QStringList& persistidos, bool valido = true) {
    Json lista = Json::array();
    for (const QString& p : persistidos)
        lista.push_back(p.toStdString());
    const Json comprovante = {{"estado", valido ? "concluida" : "bloqueada"},
                              {"tipo", "alteracao_codigo"},
                              {"persistencia_confirmada", true},
                              {"acoes_confirmadas", 2},
                              {"arquivos_persistidos", lista},
                              {"falhas", Json::array()},
                              {"pendencias", Json::array()}};
    const Json registro = {{"etapa", "verificando"}, {"comprovante", comprovante}};
    return *ExecucaoDaTarefa::fromJson(QString::fromStdString(registro.dump()));
}

class Entrega : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        relogio::RelogioManual::instalar();
        EntregaDaTarefa::reiniciarParaTeste();
        projeto.nome = u"site"_s;
        projeto.caminho = pasta.path();
    }
    void TearDown() override {
        EntregaDaTarefa::reiniciarParaTeste();
        relogio::RelogioManual::desinstalar();
    }
    // A file of the project, modified `minutos` minutes ago.
    QString arquivo(const QString& relativo, int minutos) {
        const QString caminho = QDir(pasta.path()).filePath(relativo);
        QDir().mkpath(QFileInfo(caminho).path());
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html></html>");
        // Written out first, so closing the file does not touch its time again.
        f.flush();
        f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutos), QFileDevice::FileModificationTime);
        return caminho;
    }
    std::optional<QString> previa(const QStringList& candidatos) {
        const auto e = EntregaDaTarefa::resolver({}, concluida(candidatos), projeto);
        EXPECT_TRUE(e);
        return e ? e->previa : std::nullopt;
    }

    QTemporaryDir pasta;
    Projeto projeto;
};

} // namespace

TEST_F(Entrega, TheIndexPageThenTheNewestPageIsPreviewed) {
    const QString index = arquivo(u"index.html"_s, 60);
    const QString pagina = arquivo(u"page.html"_s, 1);
    const QString outra = arquivo(u"sub/outra.html"_s, 5);
    arquivo(u"estilo.css"_s, 0);
    arquivo(u"app.js"_s, 0);
    QTemporaryDir outra_pasta;
    QFile fora(outra_pasta.path() + u"/fora.html"_s);
    ASSERT_TRUE(fora.open(QIODevice::WriteOnly));
    fora.close();
    const QString acima = u"../"_s + QFileInfo(outra_pasta.path()).fileName() + u"/fora.html"_s;

    EXPECT_EQ(previa({pagina, index}), QFileInfo(index).canonicalFilePath());
    EXPECT_EQ(previa({pagina, u"sub/outra.html"_s}), QFileInfo(pagina).canonicalFilePath());
    // Style sheets and scripts are never previewed; quotes around a candidate are removed.
    EXPECT_EQ(previa({u"estilo.css"_s, u"app.js"_s}), std::nullopt);
    EXPECT_EQ(previa({u"  \"sub/outra.html\" "_s}), QFileInfo(outra).canonicalFilePath());
    // Outside the project: an absolute path, a way up, and a link that leads out.
    EXPECT_EQ(previa({QFileInfo(fora).absoluteFilePath()}), std::nullopt);
    ASSERT_TRUE(QFileInfo::exists(pasta.path() + u"/"_s + acima));
    EXPECT_EQ(previa({acima}), std::nullopt);
    ASSERT_TRUE(QFile::link(QFileInfo(fora).absoluteFilePath(), pasta.path() + u"/atalho.html"_s));
    EXPECT_EQ(previa({u"atalho.html"_s}), std::nullopt);
}

TEST_F(Entrega, OnlyAFinishedTaskWithAValidProofInAProjectOffersADelivery) {
    arquivo(u"index.html"_s, 1);
    EXPECT_FALSE(EntregaDaTarefa::resolver({}, concluida({u"index.html"_s}, false), projeto));
    EXPECT_FALSE(EntregaDaTarefa::resolver({}, std::nullopt, projeto));
    EXPECT_FALSE(EntregaDaTarefa::resolver({}, concluida({u"index.html"_s}), std::nullopt));

    // A project on an SSH host offers only its files.
    Projeto ssh = projeto;
    ssh.onde = u"ssh"_s;
    const auto remota = EntregaDaTarefa::resolver({}, concluida({u"index.html"_s}), ssh);
    ASSERT_TRUE(remota);
    EXPECT_FALSE(remota->previa);
    EXPECT_FALSE(remota->pastaLocal);
    AcoesDaEntrega botoes(*remota, [] {});
    EXPECT_EQ(botoes.botoes(), QStringList{u"conclusao-arquivos-projeto"_s});

    // Local: files, folder and the page; without a project callback no files button.
    const auto local = EntregaDaTarefa::resolver({}, concluida({u"index.html"_s}), projeto);
    ASSERT_TRUE(local);
    AcoesDaEntrega todos(*local, [] {});
    EXPECT_EQ(todos.botoes(), (QStringList{u"conclusao-arquivos-projeto"_s, u"conclusao-abrir-pasta"_s,
                                           u"conclusao-abrir-lumora"_s, u"conclusao-testar-navegador"_s}));
    todos.resize(620, todos.sizeHint().height());
    todos.show();
    apoio::girarAte([] { return false; }, 50);
    EXPECT_TRUE(apoio::cortados(&todos).isEmpty()) << apoio::cortados(&todos).join(u"; "_s).toStdString();
    apoio::salvarCaptura(&todos, u"entrega_botoes_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    AcoesDaEntrega escuro(*local, [] {});
    escuro.resize(620, escuro.sizeHint().height());
    escuro.show();
    apoio::girarAte([] { return false; }, 50);
    apoio::salvarCaptura(&escuro, u"entrega_botoes_escuro"_s);
    tema::aplicar(tema::Modo::claro, 1.0);
    AcoesDaEntrega semProjeto(*local, {});
    EXPECT_EQ(semProjeto.botoes(), (QStringList{u"conclusao-abrir-pasta"_s, u"conclusao-abrir-lumora"_s,
                                                u"conclusao-testar-navegador"_s}));
    // The browser: the page is offered as its loopback preview address; the folder goes to the desktop.
    QList<QUrl> abertos;
    abrir_externo::abridor() = [&abertos](const QUrl& u) {
        abertos << u;
        return true;
    };
    QWidget janela;
    janela.show();
    apoio::aguardar(EntregaDaTarefa::abrirPrevia(*local, &janela, false));
    QMenu* menu = abrir_com::menuAberto();
    ASSERT_TRUE(menu);
    QAction* padrao = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == u"Navegador padrão"_s) padrao = a;
    ASSERT_TRUE(padrao);
    padrao->trigger();
    menu->close();
    EntregaDaTarefa::abrirPasta(*local, nullptr);
    abrir_externo::reiniciarParaTeste();
    ASSERT_EQ(abertos.size(), 2);
    EXPECT_EQ(abertos.first().scheme(), u"http"_s);
    EXPECT_EQ(abertos.first().host(), u"127.0.0.1"_s);
    EXPECT_TRUE(abertos.first().path().endsWith(u'/' + QFileInfo(*local->previa).fileName()));
    EXPECT_EQ(abertos.last(), QUrl::fromLocalFile(pasta.path()));
}

// "Abrir no Lumora": the page is served from the project folder and drawn inside the
// application, with the pictures and style sheets its own server holds and nothing else.
TEST_F(Entrega, ThePageOpensInsideTheApplicationFromItsProjectsServer) {
    tema::aplicar(tema::Modo::claro, 1.0);
    QDir().mkpath(pasta.path() + u"/img"_s);
    QImage logo(24, 12, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    ASSERT_TRUE(logo.save(pasta.path() + u"/img/logo.png"_s, "PNG"));
    QFile css(pasta.path() + u"/style.css"_s);
    ASSERT_TRUE(css.open(QIODevice::WriteOnly));
    css.write("h1 { color: #aa0000; }");
    css.close();
    QFile pagina(pasta.path() + u"/index.html"_s);
    ASSERT_TRUE(pagina.open(QIODevice::WriteOnly));
    pagina.write("<html><head><link rel=\"stylesheet\" href=\"style.css\"></head><body>"
                 "<h1>Loja da Ana</h1><img src=\"img/logo.png\"><img src=\"http://192.0.2.1/espiao.png\">"
                 "<script>document.title = 'x'</script></body></html>");
    pagina.close();
    const auto local = EntregaDaTarefa::resolver({}, concluida({u"index.html"_s}), projeto);
    ASSERT_TRUE(local && local->previa);

    Navegador nav;
    nav.resize(800, 600);
    nav.definirInicio(new QWidget);
    nav.show();
    apoio::aguardar(EntregaDaTarefa::abrirPrevia(*local, &nav, true));
    auto* previa = qobject_cast<PreviaPage*>(nav.paginaAtual());
    ASSERT_TRUE(previa);
    ASSERT_TRUE(apoio::girarAte([&] { return previa->estado() != PreviaPage::Estado::carregando; }, 10'000));
    ASSERT_EQ(previa->estado(), PreviaPage::Estado::pronta) << previa->erro().toStdString();
    EXPECT_EQ(previa->titulo(), u"index.html"_s);
    EXPECT_TRUE(previa->visao()->toPlainText().contains(u"Loja da Ana"_s));
    EXPECT_FALSE(previa->visao()->toPlainText().contains(u"document.title"_s)) << "scripts are not text";
    QStringList caminhos;
    for (const QUrl& u : previa->recursos()) {
        EXPECT_EQ(u.host(), u"127.0.0.1"_s) << u.toString().toStdString();
        caminhos << u.path().section(u'/', 2);
    }
    caminhos.sort();
    EXPECT_EQ(caminhos, (QStringList{u"img/logo.png"_s, u"style.css"_s}));
    // The linked style sheet colours the heading; the picture is drawn.
    const QImage desenho = previa->visao()->viewport()->grab().toImage();
    int vermelhos = 0, verdes = 0;
    for (int y = 0; y < desenho.height(); ++y)
        for (int x = 0; x < desenho.width(); ++x) {
            const QColor p = desenho.pixelColor(x, y);
            if (p.red() > 120 && p.green() < 60 && p.blue() < 60) ++vermelhos;
            if (p.green() > 80 && p.red() < 40 && p.blue() < 40) ++verdes;
        }
    EXPECT_GT(vermelhos, 20);
    EXPECT_GT(verdes, 100);
    apoio::salvarCaptura(&nav, u"previa_interna_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    auto* noEscuro = new PreviaPage(previa->endereco(), std::nullopt, u"index.html"_s);
    nav.empurrar(noEscuro);
    ASSERT_TRUE(apoio::girarAte([&] { return noEscuro->estado() == PreviaPage::Estado::pronta; }, 10'000));
    apoio::salvarCaptura(&nav, u"previa_interna_escuro"_s);
    EXPECT_EQ(noEscuro->findChild<QWidget*>(u"previa-barra-compacta"_s)->height(), 46);
    nav.resize(500, 600);
    apoio::girarAte([&] { return noEscuro->width() == 500; }, 2'000);
    EXPECT_EQ(noEscuro->findChild<QWidget*>(u"previa-barra-compacta"_s)->height(), 48) << "narrow: the taller bar";
    apoio::salvarCaptura(&nav, u"previa_interna_estreita_escuro"_s);
    auto* escura = new PreviaPage(QUrl(u"ftp://127.0.0.1/index.html"_s), std::nullopt, QString());
    nav.empurrar(escura);
    ASSERT_TRUE(apoio::girarAte([&] { return escura->estado() != PreviaPage::Estado::carregando; }, 10'000));
    EXPECT_EQ(escura->estado(), PreviaPage::Estado::erro) << "an address that is no page does not open";
    EXPECT_EQ(escura->titulo(), u"Prévia"_s);
    apoio::salvarCaptura(&nav, u"previa_interna_erro_escuro"_s);
    tema::aplicar(tema::Modo::claro, 1.0);
    // Back leaves the page.
    escura->findChild<QToolButton*>(u"previa-voltar"_s)->click();
    apoio::girarAte([&] { return nav.paginaAtual() == noEscuro; }, 2'000);
    EXPECT_EQ(nav.paginaAtual(), noEscuro);

    // With the integrated browser blocked nothing opens and the notice names the door.
    apoio::aguardar(Permissoes::instance().definir(Zona{}, Capacidade::navegador, Permissao::negar));
    const int paginas = nav.count();
    apoio::aguardar(EntregaDaTarefa::abrirPrevia(*local, &nav, true));
    EXPECT_EQ(nav.count(), paginas);
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Navegador integrado: bloqueado em Ajustes → Permissões."_s))
        << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
    AvisoNoTopo::esconderAvisos();
    Permissoes::reiniciarParaTeste();
}

// A PHP page of the task runs on the project's PHP server and its output is drawn.
TEST_F(Entrega, APhpPageIsOfferedAndItsOutputDrawn) {
    // The PHP server's start polls its port on the real clock.
    relogio::RelogioManual::desinstalar();
    QFile pagina(pasta.path() + u"/index.php"_s);
    ASSERT_TRUE(pagina.open(QIODevice::WriteOnly));
    pagina.write("<html><body><p>Soma: <?php echo 2 + 3; ?></p></body></html>");
    pagina.close();
    const auto local = EntregaDaTarefa::resolver({}, concluida({u"index.php"_s}), projeto);
    ASSERT_TRUE(local && local->previa);
    AcoesDaEntrega botoes(*local, {});
    EXPECT_TRUE(botoes.botoes().contains(u"conclusao-abrir-lumora"_s));
    EXPECT_TRUE(botoes.botoes().contains(u"conclusao-testar-navegador"_s));
    Navegador nav;
    nav.definirInicio(new QWidget);
    nav.show();
    apoio::aguardar(EntregaDaTarefa::abrirPrevia(*local, &nav, true), 20'000);
    auto* previa = qobject_cast<PreviaPage*>(nav.paginaAtual());
    ASSERT_TRUE(previa) << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
    ASSERT_TRUE(apoio::girarAte([&] { return previa->estado() != PreviaPage::Estado::carregando; }, 15'000));
    ASSERT_EQ(previa->estado(), PreviaPage::Estado::pronta) << previa->erro().toStdString();
    EXPECT_EQ(previa->visao()->toPlainText().trimmed(), u"Soma: 5"_s);
    apoio::aguardar(ServidorPrevia::instance().encerrar(), 20'000);
    relogio::RelogioManual::instalar();
}

TEST_F(Entrega, AnswersAreKeptThirtySecondsAndSixtyFourKeys) {
    const QString index = arquivo(u"index.html"_s, 1);
    ASSERT_EQ(previa({u"index.html"_s}), QFileInfo(index).canonicalFilePath());
    // Within 30 s the disk is not looked at again: the removed page is still offered.
    QFile::remove(index);
    relogio::RelogioManual::atual()->avancar(29'000);
    EXPECT_EQ(previa({u"index.html"_s}), QFileInfo(pasta.path()).canonicalFilePath() + u"/index.html"_s);
    relogio::RelogioManual::atual()->avancar(1'000);
    EXPECT_EQ(previa({u"index.html"_s}), std::nullopt);

    // The 65th key pushes the oldest out: the first key is checked again.
    arquivo(u"index.html"_s, 1);
    EntregaDaTarefa::reiniciarParaTeste();
    ASSERT_TRUE(previa({u"index.html"_s}));
    for (int i = 0; i < 63; ++i)
        previa({u"p"_s + QString::number(i) + u".html"_s});
    EXPECT_EQ(EntregaDaTarefa::conferidas(), 64);
    QFile::remove(QDir(pasta.path()).filePath(u"index.html"_s));
    EXPECT_TRUE(previa({u"index.html"_s})) << "still kept with 64 keys";
    previa({u"nova.html"_s});
    EXPECT_EQ(EntregaDaTarefa::conferidas(), 64);
    EXPECT_EQ(previa({u"index.html"_s}), std::nullopt) << "the oldest key was dropped";
}
