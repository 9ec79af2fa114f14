/*
 * Checks the menu of a file by opening it over a shown window, triggering one of its actions and
 * then looking at what changed: the clipboard, the notices, the question on screen or the files
 * that would have opened. The menu receives a coroutine that finds the file's path, so an action
 * goes on after trigger() returns and the event loop has to turn before anything is checked. The
 * fixture gives each test a real file in a temporary folder, a test store and an empty clipboard.
 */
#include "ui/navegacao/menu_arquivo_desktop.h"

#include "apoio/abridor_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/sinal_de_fim.h"
#include "ui/base/aviso_no_topo.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Takes the system's "open this file" requests, so a test sees what would have opened.
class AberturasDeArquivo {
public:
    // From here on the requests to open something end in this list. True is returned so that the
    // caller sees the opening as done. The handler points to this object, which is why the
    // destructor has to give the desktop's own opener back.
    AberturasDeArquivo() {
        apoio::abrirCom([this](const QUrl& url) {
            abertos << QFileInfo(url.toLocalFile()).fileName();
            return true;
        });
    }
    ~AberturasDeArquivo() { apoio::abrirPeloDesktop(); }
    QStringList abertos;
};

// The folder outlives the window: the window is released in TearDown, while the temporary folder
// is deleted with the fixture itself.
class MenuDeArquivo : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        janela = std::make_unique<QWidget>();
        janela->resize(500, 400);
        janela->show();
        // The name on disk is in lower case while abrir() shows Contrato.pdf by default, so a test
        // can tell the real path from the displayed name.
        arquivo = pasta.filePath(u"contrato.pdf"_s);
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4");
        // The clipboard is shared, and a file copied by an earlier test would look like a copy
        // made by this one.
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override {
        // Notices are looked up globally, so one left on screen would be counted by the next test.
        AvisoNoTopo::esconderAvisos();
        janela.reset();
        girar();
    }
    // One turn is not enough, because a finished coroutine may queue more work. Ten short turns
    // let such chains run to their end.
    static void girar() {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QMenu* abrir(menu_arquivo_desktop::Caminho caminho, const QString& nome = u"Contrato.pdf"_s) {
        return menu_arquivo_desktop::menuArquivoDesktop(janela.get(), janela->mapToGlobal(QPoint(20, 20)),
                                                        nome, std::move(caminho));
    }
    QWidget* dialogo() const { return janela->window()->findChild<QWidget*>(u"dialogo-da-gaveta"_s); }
    // Finds an action by its object name, which does not depend on the text shown. Gives null when
    // the menu has no such action.
    static QAction* acao(QMenu* m, const QString& id) {
        for (QAction* a : m->actions())
            if (a->objectName() == id) return a;
        return nullptr;
    }
    // Returns the path of the first copied file, or an empty string when the clipboard holds no
    // addresses, so "nothing was copied" is a plain comparison.
    static QString copiado() {
        const QMimeData* d = QGuiApplication::clipboard()->mimeData();
        return d && !d->urls().isEmpty() ? d->urls().first().toLocalFile() : QString();
    }

    QTemporaryDir pasta;
    QString arquivo;
    std::unique_ptr<QWidget> janela;
};

TEST_F(MenuDeArquivo, OffersTheFourActionsAndCopiesTheFile) {
    const QString caminho = arquivo;
    QMenu* m = abrir([caminho]() -> QCoro::Task<QString> { co_return caminho; });
    QStringList textos;
    for (QAction* a : m->actions())
        if (!a->isSeparator()) textos << a->text();
    EXPECT_EQ(textos,
              (QStringList{u"Abrir"_s, u"Salvar como"_s, u"Copiar arquivo"_s, u"Mostrar na pasta"_s}));
    acao(m, u"arquivo-copiar"_s)->trigger();
    girar();
    EXPECT_EQ(copiado(), arquivo);
    m->close();
}

TEST_F(MenuDeArquivo, AnAccountChangeWhileTheFileIsFoundDropsTheActionAndAMissingFileFails) {
    // A gate that keeps the path pending until the test opens it. The test and the coroutine share
    // it, so it stays valid whichever ends last.
    auto portao = std::make_shared<SinalDeFim>();
    const QString caminho = arquivo;
    QMenu* m = abrir([portao, caminho]() -> QCoro::Task<QString> {
        co_await portao->aguardar();
        co_return caminho;
    });
    acao(m, u"arquivo-copiar"_s)->trigger();
    // The account changes while the action waits at the gate. When the path arrives afterwards, it
    // belongs to the earlier account and must not be used.
    apoio::aguardar(servicos::store().setContaLocal(u"outra"_s));
    portao->completar();
    girar();
    EXPECT_EQ(copiado(), QString());
    // The action is dropped in silence: the person moved on, so there is no failure to report. The
    // missing file below, in contrast, does show a notice.
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty());
    m->close();

    QMenu* sumiu = abrir([]() -> QCoro::Task<QString> { co_return u"/nao/existe.pdf"_s; });
    acao(sumiu, u"arquivo-copiar"_s)->trigger();
    girar();
    EXPECT_EQ(copiado(), QString());
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Não foi possível concluir esta ação. Tente de novo."_s});
    sumiu->close();
    // Only the last part of a path is proposed as a name, and an empty name falls back to a fixed
    // word, so the save dialog has something to start from.
    EXPECT_EQ(menu_arquivo_desktop::nomeParaSalvar(u"pasta/Contrato.pdf"_s), u"Contrato.pdf"_s);
    EXPECT_EQ(menu_arquivo_desktop::nomeParaSalvar(QString()), u"arquivo"_s);
}

TEST_F(MenuDeArquivo, AFileThatCanRunProgramsOpensOnlyAfterAYes) {
    AberturasDeArquivo aberturas;
    const QString script = pasta.filePath(u"instalar.sh"_s);
    {
        // The inner block closes the file, so its contents are on disk before the menu looks at
        // it.
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
    }
    const auto escolherAbrir = [&](const QString& caminho, const QString& nome) {
        QMenu* m = abrir([caminho]() -> QCoro::Task<QString> { co_return caminho; }, nome);
        acao(m, u"arquivo-abrir"_s)->trigger();
        m->close();
        girar();
    };

    escolherAbrir(script, u"instalar.sh"_s);
    ASSERT_NE(dialogo(), nullptr);
    // The question must come before the opening, so nothing may be recorded while it is still
    // unanswered.
    EXPECT_TRUE(aberturas.abertos.isEmpty());
    auto* cancelar = dialogo()->findChild<QAbstractButton*>(u"cancelar"_s);
    ASSERT_NE(cancelar, nullptr);
    cancelar->click();
    girar();
    EXPECT_TRUE(aberturas.abertos.isEmpty());

    // Asked a second time after a refusal, the question comes up again, and this time the yes lets
    // the file through.
    escolherAbrir(script, u"instalar.sh"_s);
    ASSERT_NE(dialogo(), nullptr);
    auto* sim = dialogo()->findChild<QAbstractButton*>(u"abrir"_s);
    ASSERT_NE(sim, nullptr);
    sim->click();
    girar();
    EXPECT_EQ(aberturas.abertos, QStringList{u"instalar.sh"_s});

    // A document opens without a question.
    escolherAbrir(arquivo, u"Contrato.pdf"_s);
    EXPECT_EQ(dialogo(), nullptr);
    // The list still has the script just once, from the accepted question, followed by the
    // document under its name on disk.
    EXPECT_EQ(aberturas.abertos, (QStringList{u"instalar.sh"_s, u"contrato.pdf"_s}));
}

} // namespace
