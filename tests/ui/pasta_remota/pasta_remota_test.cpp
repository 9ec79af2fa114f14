// The server's folder picker against a real sshd on loopback: where it starts, the folders it
// lists (sorted ignoring case; no files, no symbolic links), going down, up and back after a
// failure, what it answers, and how it looks.

#include "ui/pasta_remota/pasta_remota.h"

#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "apoio/telas_ssh.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/ssh/canal_sftp.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/terminal/terminal.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using apoio::girarAte;
// Named apart from the window's page stack (`Navegador`), which a grouped build may also see.
using NavegadorRemoto = pasta_remota::NavegadorRemoto;

namespace {


// Checks the remote folder picker in three layers: pure path and message helpers, the widget
// `NavegadorRemoto`, and the panel that wraps it as an awaitable question. The helper test needs
// no server. The fixture for the rest starts an sshd, connects a `Terminal`, keeps its SSH client
// and builds a small folder tree whose resolved path, `raiz`, is what the tests compare with. Each
// directory read is asynchronous, so a test must wait until `carregando()` is false before it
// looks at rows, path or error. An answer is an optional path, where no value means that nothing
// was chosen.
TEST(PastaRemotaCaminhos, ParentAndJoin) {
    // Going up stops at the root, so "/" and an empty path both give "/". A trailing slash is not
    // a level of its own: "/home/ana/" gives "/home", the same as "/home/ana".
    const struct {
        QString pasta, acima;
    } casos[] = {
        {u"/"_s, u"/"_s},         {QString(), u"/"_s},       {u"/home"_s, u"/"_s},
        {u"/home/"_s, u"/"_s},    {u"/home/ana"_s, u"/home"_s}, {u"/home/ana/"_s, u"/home"_s},
        {u"/a/b/c"_s, u"/a/b"_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(pasta_remota::acima(c.pasta), c.acima) << c.pasta.toStdString();
    // Permission failures in either wording become one sentence. Otherwise the "SftpStatusError: "
    // prefix is dropped and the rest is kept, a text without the prefix passes unchanged, and a
    // prefix with nothing after it falls back to a general sentence.
    const struct {
        QString falha, texto;
    } falhas[] = {
        {u"Não consegui listar /root: permissão negada"_s, u"Sem permissão para ver esta pasta."_s},
        {u"SftpStatusError: Permission denied"_s, u"Sem permissão para ver esta pasta."_s},
        {u"SftpStatusError: No such file"_s, u"No such file"_s},
        {u"Não consegui listar /x: não existe"_s, u"Não consegui listar /x: não existe"_s},
        {u"SftpStatusError: "_s, u"Não consegui abrir os arquivos:"_s},
    };
    for (const auto& f : falhas)
        EXPECT_EQ(pasta_remota::textoDaFalha(f.falha), f.texto) << f.falha.toStdString();
    // One slash separates the parts whether or not the folder already ends in one, so the root
    // gives "/etc" and not "//etc".
    EXPECT_EQ(pasta_remota::juntar(u"/"_s, u"etc"_s), u"/etc"_s);
    EXPECT_EQ(pasta_remota::juntar(u"/home"_s, u"ana"_s), u"/home/ana"_s);
    EXPECT_EQ(pasta_remota::juntar(u"/home/"_s, u"ana"_s), u"/home/ana"_s);
}

class PastaRemotaTeste : public apoio::TelasSsh {
protected:
    void SetUp() override {
        apoio::TelasSsh::SetUp();
        if (!sshdInstalado()) GTEST_SKIP() << "/usr/sbin/sshd is not installed (Debian package openssh-server)";
        ASSERT_TRUE(ligarSshd());
        aguardar(terminal.conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
        cliente = terminal.clienteSsh();
        ASSERT_TRUE(cliente);
        // The path is resolved first, because the temporary folder may itself be reached through a
        // link and `raiz` is compared as text with what the picker reports.
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        QDir d(raiz);
        // "Casa" tells the two sort orders apart: by character code it would come before "alfa",
        // ignoring case it comes last. "<b>x" would lose its tag if a row were read as markup, and
        // "alfa/fundo" gives one folder a child.
        for (const QString& nome : {u"beta"_s, u"Casa"_s, u"alfa"_s, u"<b>x"_s, u"alfa/fundo"_s})
            ASSERT_TRUE(d.mkpath(nome));
        QFile arquivo(d.filePath(u"arquivo.txt"_s));
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.close();
        // A folder reached through a link is not offered.
        ASSERT_TRUE(QFile::link(d.filePath(u"beta"_s), d.filePath(u"atalho"_s)));
        janela.resize(1000, 800);
    }
    // GoogleTest runs this even when SetUp skipped or failed, so `desconectar` can be reached on a
    // terminal that never connected.
    void TearDown() override {
        aguardar(terminal.desconectar());
        apoio::TelasSsh::TearDown();
    }

    // Reads the rows as displayed, including "..", which `pastas()` leaves out.
    QStringList linhas(const NavegadorRemoto& n) const {
        QStringList r;
        for (int i = 0; i < n.lista()->count(); ++i)
            r << n.lista()->item(i)->text();
        return r;
    }
    QString rodape(const NavegadorRemoto& n) const { return n.findChild<QLabel*>(u"rodape"_s)->text(); }
    // The ASSERTs here return from this helper only. The calling test goes on, so its next
    // expectations may fail as well.
    void clicar(NavegadorRemoto& n, const QString& linha) {
        const QList<QListWidgetItem*> achados = n.lista()->findItems(linha, Qt::MatchExactly);
        ASSERT_EQ(achados.size(), 1) << linha.toStdString();
        QTest::mouseClick(n.lista()->viewport(), Qt::LeftButton, {},
                          n.lista()->visualItemRect(achados.first()).center());
        ASSERT_TRUE(girarAte([&] { return !n.carregando(); }, 20'000));
    }

    // Members are destroyed in reverse order, so the fixture lets go of `cliente` before
    // `terminal` is destroyed.
    Terminal terminal{servicos::terminais()};
    std::shared_ptr<ClienteSsh> cliente;
    QTemporaryDir pasta;
    QString raiz;
};

TEST_F(PastaRemotaTeste, FoldersOnlySortedIgnoringCaseDownUpAndBack) {
    NavegadorRemoto n(cliente, raiz, u"Pasta em 127.0.0.1"_s, &janela);
    n.resize(520, 560);
    n.show();
    ASSERT_TRUE(girarAte([&] { return !n.carregando(); }, 20'000));
    EXPECT_TRUE(n.erro().isEmpty()) << n.erro().toStdString();
    EXPECT_EQ(n.aqui(), raiz);
    EXPECT_EQ(n.pastas(), (QStringList{u"<b>x"_s, u"alfa"_s, u"beta"_s, u"Casa"_s}));
    EXPECT_EQ(linhas(n), (QStringList{u".."_s, u"<b>x"_s, u"alfa"_s, u"beta"_s, u"Casa"_s}));
    EXPECT_EQ(rodape(n), u"4 pastas"_s);
    EXPECT_EQ(n.findChild<QLabel*>(u"caminho"_s)->text(), raiz);
    EXPECT_EQ(n.findChild<QLabel*>(u"caminho"_s)->textFormat(), Qt::PlainText);

    clicar(n, u"beta"_s);
    EXPECT_EQ(n.aqui(), raiz + u"/beta"_s);
    // An empty folder still has its way up, and the footer tells the person that it is empty.
    EXPECT_EQ(linhas(n), QStringList{u".."_s});
    EXPECT_EQ(rodape(n), u"Nenhuma subpasta aqui."_s);
    clicar(n, u".."_s);
    EXPECT_EQ(n.aqui(), raiz);
    clicar(n, u"alfa"_s);
    EXPECT_EQ(n.pastas(), QStringList{u"fundo"_s});
    EXPECT_EQ(rodape(n), u"1 pastas"_s);

    // A folder that cannot be read: its problem, the folder shown stays, "Voltar" reads its parent.
    aguardar(n.ler(raiz + u"/nada"_s));
    EXPECT_EQ(n.erro(), u"Não consegui listar "_s + raiz + u"/nada: não existe"_s);
    EXPECT_EQ(n.findChild<QLabel*>(u"erro"_s)->textFormat(), Qt::PlainText);
    // A failed read leaves `aqui()` on the last folder that was read, so the use button answers
    // "alfa" and never the path that failed.
    EXPECT_EQ(n.aqui(), raiz + u"/alfa"_s);
    EXPECT_TRUE(n.botaoVoltar()->isVisible());
    QSignalSpy escolheu(&n, &NavegadorRemoto::escolheu);
    QTest::mouseClick(n.botaoUsar(), Qt::LeftButton);
    ASSERT_EQ(escolheu.size(), 1);
    EXPECT_EQ(escolheu.first().first().value<std::optional<QString>>(), std::optional<QString>(raiz + u"/alfa"_s))
        << "the last folder read";
    QTest::mouseClick(n.botaoVoltar(), Qt::LeftButton);
    ASSERT_TRUE(girarAte([&] { return !n.carregando(); }, 20'000));
    EXPECT_TRUE(n.erro().isEmpty());
    EXPECT_EQ(n.aqui(), raiz);
    // Cancelling emits the same signal as choosing, with an empty optional in place of a path.
    QTest::mouseClick(n.botaoCancelar(), Qt::LeftButton);
    ASSERT_EQ(escolheu.size(), 2);
    EXPECT_FALSE(escolheu.last().first().value<std::optional<QString>>());

    // An empty path starts at "/", where nothing leads up.
    NavegadorRemoto topo(cliente, QString(), QString(), &janela);
    topo.show();
    ASSERT_TRUE(girarAte([&] { return !topo.carregando(); }, 20'000));
    EXPECT_EQ(topo.aqui(), u"/"_s);
    EXPECT_FALSE(linhas(topo).contains(u".."_s));
    // Either name is enough, so the check does not depend on one exact root layout.
    EXPECT_TRUE(topo.pastas().contains(u"tmp"_s) || topo.pastas().contains(u"etc"_s)) << topo.pastas().join(u',').toStdString();
    // An empty title is replaced by the default one.
    EXPECT_EQ(topo.findChild<QLabel*>(u"titulo"_s)->text(), u"Escolher pasta"_s);
}

// Runs the panel once for each way of closing it and compares what the awaiting caller receives.
TEST_F(PastaRemotaTeste, ThePanelAnswersTheFolderOrNothing) {
    const struct {
        const char* caso;
        std::function<void(largura::Painel*)> fechar;
        std::optional<QString> resposta;
    } casos[] = {
        {"use",
         [](largura::Painel* p) {
             QTest::mouseClick(p->findChild<NavegadorRemoto*>()->botaoUsar(), Qt::LeftButton);
         },
         raiz},
        {"cancel",
         [](largura::Painel* p) {
             QTest::mouseClick(p->findChild<NavegadorRemoto*>()->botaoCancelar(), Qt::LeftButton);
         },
         std::nullopt},
        {"dismiss", [](largura::Painel* p) { QTest::keyClick(p, Qt::Key_Escape); }, std::nullopt},
    };
    for (const auto& c : casos) {
        bool fim = false;
        std::optional<QString> resposta;
        // The coroutine reads its captures through this lambda object, so `rodar` must stay alive
        // until `fim` is set. The wait at the end of each pass ensures that before the locals go
        // away.
        auto rodar = [&]() -> QCoro::Task<> {
            resposta = co_await pasta_remota::escolherPastaRemota(&janela, cliente, raiz, u"Pasta em <i>srv</i>"_s);
            fim = true;
        };
        QCoro::Task<> emCurso = rodar();
        NavegadorRemoto* n = nullptr;
        ASSERT_TRUE(girarAte(
            [&] {
                // The panel may not exist yet on the first turns, so the picker is looked up again
                // each time and accepted only when its first read has ended.
                n = largura::painelAberto(&janela)
                        ? largura::painelAberto(&janela)->findChild<NavegadorRemoto*>()
                        : nullptr;
                return n && !n->carregando();
            },
            20'000))
            << c.caso;
        EXPECT_EQ(n->findChild<QLabel*>(u"titulo"_s)->text(), u"Pasta em <i>srv</i>"_s);
        // The window is 1000 wide, so this shows that the panel limits its own width.
        EXPECT_LE(n->width(), 520);
        c.fechar(largura::painelAberto(&janela));
        ASSERT_TRUE(girarAte([&] { return fim; }, 10'000)) << c.caso;
        EXPECT_EQ(resposta, c.resposta) << c.caso;
    }
    // The channel the panel used was let go: the files of the connection still open afresh.
    EXPECT_FALSE(aguardar(canal_sftp::listar(cliente, raiz)).isEmpty());

    // Without a connection: one top notice, no panel.
    AvisoNoTopo::esconderAvisos();
    const std::optional<QString> sem = aguardar(pasta_remota::escolherPastaRemota(&janela, nullptr, raiz, QString()));
    EXPECT_FALSE(sem);
    EXPECT_EQ(largura::painelAberto(&janela), nullptr);
    // Must be an ASSERT, since `last()` on an empty list is undefined.
    ASSERT_FALSE(AvisoNoTopo::avisosVisiveis().isEmpty());
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis().last(), u"Não consegui abrir os arquivos: Sem conexão com o servidor."_s);
}

TEST_F(PastaRemotaTeste, WhatAPersonSees) {
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        const QString tom = escuro ? u"escuro"_s : u"claro"_s;
        NavegadorRemoto n(cliente, raiz, u"Pasta em 127.0.0.1"_s, &janela);
        n.resize(520, 560);
        n.show();
        ASSERT_TRUE(girarAte([&] { return !n.carregando(); }, 20'000));
        // The condition is never true, so this simply runs the event loop for 100 ms and lets
        // layout and painting settle before measuring.
        girarAte([] { return false; }, 100);
        EXPECT_TRUE(apoio::cortados(&n).isEmpty()) << apoio::cortados(&n).join(u", "_s).toStdString();
        guardarParaVer(&n, u"v83"_s, u"pasta-remota-"_s + tom);
        // The second capture shows the error state, reached by reading a folder that does not
        // exist.
        aguardar(n.ler(raiz + u"/nada"_s));
        girarAte([] { return false; }, 100);
        guardarParaVer(&n, u"v83"_s, u"pasta-remota-erro-"_s + tom);
    }
}

} // namespace
