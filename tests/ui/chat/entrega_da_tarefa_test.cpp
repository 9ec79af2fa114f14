/*
 * Checks what a finished task offers its owner: a page to preview, the project's files and its
 * folder. A test writes files into a temporary project, builds a run record that names them, and
 * resolves the two into a delivery, which then feeds the buttons and the opening actions. Lookups
 * go through a store of kept answers owned by the fixture, so an earlier answer can hide a change
 * on disk until the manual clock moves on or newer keys push it out.
 */
#include "ui/chat/entrega_da_tarefa.h"

#include "apoio/abridor_de_teste.h"
#include "apoio/captura.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/projetos/projeto.h"
#include "ui/arquivos/abrir_com.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/tema.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <QTest>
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
    // The flag changes nothing but the state, so when such a run is refused the cause is the state
    // and not some other missing field.
    const Json comprovante = {{"estado", valido ? "concluida" : "bloqueada"},
                              {"tipo", "alteracao_codigo"},
                              {"persistencia_confirmada", true},
                              {"acoes_confirmadas", 2},
                              {"arquivos_persistidos", lista},
                              {"falhas", Json::array()},
                              {"pendencias", Json::array()}};
    const Json registro = {{"etapa", "verificando"}, {"comprovante", comprovante}};
    // The record goes through text and the parser, so tests use a run read the way a serialized
    // one would be, not one filled in by hand.
    return *ExecucaoDaTarefa::fromJson(QString::fromStdString(registro.dump()));
}

class Entrega : public ::testing::Test {
protected:
    // The test store is opened first because every lookup reaches the shared project service. The
    // manual clock drives the age of kept answers, not the files' times.
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        relogio::RelogioManual::instalar();
        projeto.nome = u"site"_s;
        projeto.caminho = pasta.path();
    }
    void TearDown() override { relogio::RelogioManual::desinstalar(); }
    // A file of the project, modified `minutos` minutes ago.
    QString arquivo(const QString& relativo, int minutos) {
        const QString caminho = QDir(pasta.path()).filePath(relativo);
        QDir().mkpath(QFileInfo(caminho).path());
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html></html>");
        // Written out first, so closing the file does not touch its time again.
        f.flush();
        // Counts back from the system clock, so 5 minutes means a time 300 seconds ago. The
        // distance between files decides which page is newest.
        f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutos), QFileDevice::FileModificationTime);
        return caminho;
    }
    // A delivery looked up with the case's own kept answers.
    std::optional<EntregaDaTarefa> resolver(const std::optional<ExecucaoDaTarefa>& execucao,
                                            const std::optional<Projeto>& p) {
        // Passing the fixture's own store keeps answers from leaking between tests, and lets a
        // test count or reset them.
        return EntregaDaTarefa::resolver({}, execucao, p, servicos::projetos(), conferidas);
    }
    std::optional<QString> previa(const QStringList& candidatos) {
        const auto e = resolver(concluida(candidatos), projeto);
        // Expects a delivery in every case, so an empty result from this helper means that there
        // is no page to preview, not that the delivery was refused.
        EXPECT_TRUE(e);
        return e ? e->previa : std::nullopt;
    }

    QTemporaryDir pasta;
    Projeto projeto;
    ConferidasDasEntregas conferidas;
};

} // namespace

TEST_F(Entrega, TheIndexPageThenTheNewestPageIsPreviewed) {
    // The index is the oldest file at 60 minutes and the style sheet and script are the newest at
    // 0, so neither rule can pass by accident of age.
    const QString index = arquivo(u"index.html"_s, 60);
    const QString pagina = arquivo(u"page.html"_s, 1);
    const QString outra = arquivo(u"sub/outra.html"_s, 5);
    arquivo(u"estilo.css"_s, 0);
    arquivo(u"app.js"_s, 0);
    QTemporaryDir outra_pasta;
    QFile fora(outra_pasta.path() + u"/fora.html"_s);
    ASSERT_TRUE(fora.open(QIODevice::WriteOnly));
    fora.close();
    // Climbs out of the project and into the sibling temporary folder, which works because both
    // folders share a parent.
    const QString acima = u"../"_s + QFileInfo(outra_pasta.path()).fileName() + u"/fora.html"_s;

    // The index is listed second and is 59 minutes older, yet it wins over the other page.
    EXPECT_EQ(previa({pagina, index}), QFileInfo(index).canonicalFilePath());
    // Without an index, age decides: 1 minute beats 5. One candidate is absolute and the other
    // relative to the project, and both forms are accepted.
    EXPECT_EQ(previa({pagina, u"sub/outra.html"_s}), QFileInfo(pagina).canonicalFilePath());
    // Style sheets and scripts are never previewed; quotes around a candidate are removed.
    EXPECT_EQ(previa({u"estilo.css"_s, u"app.js"_s}), std::nullopt);
    EXPECT_EQ(previa({u"  \"sub/outra.html\" "_s}), QFileInfo(outra).canonicalFilePath());
    // Outside the project: an absolute path, a way up, and a link that leads out.
    EXPECT_EQ(previa({QFileInfo(fora).absoluteFilePath()}), std::nullopt);
    // Proves that the climbing path does reach a real file, so the empty answer below comes from
    // the refusal and not from a missing file.
    ASSERT_TRUE(QFileInfo::exists(pasta.path() + u"/"_s + acima));
    EXPECT_EQ(previa({acima}), std::nullopt);
    // The link's own path lies inside the project; it is refused because of where it leads, so the
    // check has to resolve links.
    ASSERT_TRUE(QFile::link(QFileInfo(fora).absoluteFilePath(), pasta.path() + u"/atalho.html"_s));
    EXPECT_EQ(previa({u"atalho.html"_s}), std::nullopt);
}

TEST_F(Entrega, OnlyAFinishedTaskWithAValidProofInAProjectOffersADelivery) {
    arquivo(u"index.html"_s, 1);
    // Each of the three calls lacks one thing: a valid state, a run, or a project.
    EXPECT_FALSE(resolver(concluida({u"index.html"_s}, false), projeto));
    EXPECT_FALSE(resolver(std::nullopt, projeto));
    EXPECT_FALSE(resolver(concluida({u"index.html"_s}), std::nullopt));

    // A project on an SSH host offers only its files.
    Projeto ssh = projeto;
    ssh.onde = u"ssh"_s;
    const auto remota = resolver(concluida({u"index.html"_s}), ssh);
    ASSERT_TRUE(remota);
    EXPECT_FALSE(remota->previa);
    EXPECT_FALSE(remota->pastaLocal);
    AcoesDaEntrega botoes(*remota, [] {});
    EXPECT_EQ(botoes.botoes(), QStringList{u"conclusao-arquivos-projeto"_s});

    // Local: files, folder and the page; without a project callback no files button.
    const auto local = resolver(concluida({u"index.html"_s}), projeto);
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
    // An empty function, unlike the lambda that does nothing used above, means there is no
    // callback, and the files button is left out.
    AcoesDaEntrega semProjeto(*local, {});
    EXPECT_EQ(semProjeto.botoes(), (QStringList{u"conclusao-abrir-pasta"_s, u"conclusao-abrir-lumora"_s,
                                                u"conclusao-testar-navegador"_s}));
    // The browser: the page is offered as its loopback preview address; the folder goes to the desktop.
    QList<QUrl> abertos;
    // Addresses are collected instead of opened, and true reports success. The lambda refers to a
    // local list, so the desktop opener is put back before the test ends.
    apoio::abrirCom([&abertos](const QUrl& u) {
        abertos << u;
        return true;
    });
    QWidget janela;
    janela.resize(520, 400);
    janela.show();
    // The task is started but not awaited yet: it waits for a choice in the window. Waiting for it
    // here would stall, so the loop runs until the choice appears, the click answers it, and then
    // the task is awaited.
    QCoro::Task<> abrindo = EntregaDaTarefa::abrirPrevia(*local, &janela, false);
    ASSERT_TRUE(apoio::girarAte([&] { return janela.findChild<QWidget*>(u"abrir-com-navegadorPadrao"_s) != nullptr; },
                                5'000));
    QTest::mouseClick(janela.findChild<QWidget*>(u"abrir-com-navegadorPadrao"_s), Qt::LeftButton);
    apoio::aguardar(std::move(abrindo));
    EntregaDaTarefa::abrirPasta(*local, nullptr);
    apoio::abrirPeloDesktop();
    ASSERT_EQ(abertos.size(), 2);
    EXPECT_EQ(abertos.first().scheme(), u"http"_s);
    EXPECT_EQ(abertos.first().host(), u"127.0.0.1"_s);
    EXPECT_TRUE(abertos.first().path().endsWith(u'/' + QFileInfo(*local->previa).fileName()));
    EXPECT_EQ(abertos.last(), QUrl::fromLocalFile(pasta.path()));
}

TEST_F(Entrega, AnswersAreKeptThirtySecondsAndSixtyFourKeys) {
    const QString index = arquivo(u"index.html"_s, 1);
    ASSERT_EQ(previa({u"index.html"_s}), QFileInfo(index).canonicalFilePath());
    // Within 30 s the disk is not looked at again: the removed page is still offered.
    QFile::remove(index);
    relogio::RelogioManual::atual()->avancar(29'000);
    // The expected path is built from the folder because canonicalFilePath gives an empty string
    // for a file that no longer exists.
    EXPECT_EQ(previa({u"index.html"_s}), QFileInfo(pasta.path()).canonicalFilePath() + u"/index.html"_s);
    relogio::RelogioManual::atual()->avancar(1'000);
    // 29 s plus 1 s makes exactly 30 s, at which the answer is already too old. The read at 29 s
    // did not renew it.
    EXPECT_EQ(previa({u"index.html"_s}), std::nullopt);

    // The 65th key pushes the oldest out: the first key is checked again.
    arquivo(u"index.html"_s, 1);
    conferidas = ConferidasDasEntregas(); // none kept
    ASSERT_TRUE(previa({u"index.html"_s}));
    // These pages do not exist, but an empty answer takes up a key as well: 1 + 63 = 64.
    for (int i = 0; i < 63; ++i)
        previa({u"p"_s + QString::number(i) + u".html"_s});
    EXPECT_EQ(conferidas.quantas(), 64);
    QFile::remove(QDir(pasta.path()).filePath(u"index.html"_s));
    // This read does not make the key newer: the next new key still pushes it out, so the order is
    // that of insertion and not of last use.
    EXPECT_TRUE(previa({u"index.html"_s})) << "still kept with 64 keys";
    previa({u"nova.html"_s});
    EXPECT_EQ(conferidas.quantas(), 64);
    EXPECT_EQ(previa({u"index.html"_s}), std::nullopt) << "the oldest key was dropped";
}
