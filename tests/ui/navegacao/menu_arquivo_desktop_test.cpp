// The desktop file menu: suggested names, the account guard around every wait, the single
// failure notice, and the question before opening a file that can run programs.

#include "ui/navegacao/menu_arquivo_desktop.h"

#include "apoio/impressao.h"
#include "apoio/tarefa.h"
#include "ui/mensagem/aviso_no_topo.h"
#include "ui/navegacao/menu_com_secoes.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace menu_arquivo_desktop;

namespace {

TEST(MenuArquivo, SuggestedNames) {
    const std::pair<QString, QString> casos[] = {
        {QString(), u"arquivo"_qs},
        {u"."_qs, u"arquivo"_qs},
        {u".."_qs, u"arquivo"_qs},
        {u"  "_qs, u"arquivo"_qs},
        {u"C:\\pasta\\nota.txt"_qs, u"nota.txt"_qs},
        {u"a/b/ c.md "_qs, u"c.md"_qs},
        {u"pasta/"_qs, u"arquivo"_qs},
        {u"foto.png"_qs, u"foto.png"_qs},
    };
    for (const auto& [nome, sugerido] : casos)
        EXPECT_EQ(nomeSugerido(nome), sugerido) << nome.toStdString();
}

class MenuArquivoNaTela : public ::testing::Test {
public:
    void SetUp() override {
        AvisoNoTopo::esconderAvisos();
        janela = std::make_unique<QWidget>();
        janela->resize(700, 600);
        janela->show();
        identidade = 1;
        opcoes.identidadeAtual = [this] { return QVariant(identidade); };
        opcoes.abrirNoSistema = [this](QString c) {
            feito << u"abrir:"_qs + QFileInfo(c).fileName();
            return true;
        };
        opcoes.copiarArquivo = [this](QString c) {
            feito << u"copiar:"_qs + QFileInfo(c).fileName();
            return true;
        };
        opcoes.mostrarNaPasta = [this](QString c) {
            feito << u"pasta:"_qs + QFileInfo(c).fileName();
            return true;
        };
        opcoes.confirmarExecutavel = [this](QWidget*, QString nome) -> QCoro::Task<bool> {
            feito << u"perguntou:"_qs + nome;
            co_return confirmar;
        };
    }
    void TearDown() override {
        if (auto* m = janela->findChild<MenuAberto*>()) m->fechar();
        janela.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AvisoNoTopo::esconderAvisos();
    }
    QString arquivo(const QString& nome) {
        const QString c = pasta.filePath(nome);
        QFile f(c);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return c;
    }
    // Opens the menu for `caminho` (none: the file cannot be had) and chooses `valor`.
    void escolher(std::optional<QString> caminho, const QString& valor,
                  const QString& nome = u"nota.txt"_qs) {
        bool fim = false;
        auto materializar = [caminho]() -> QCoro::Task<std::optional<QString>> { co_return caminho; };
        auto corrida = [&]() -> QCoro::Task<> {
            co_await menuArquivoDesktop(janela.get(), janela->mapToGlobal(QPoint(50, 50)), nome, materializar,
                                        opcoes);
            fim = true;
        };
        auto rodando = corrida();
        ASSERT_TRUE(apoio::girarAte([&] { return fim || janela->findChild<MenuAberto*>(); }));
        if (fim) return;
        auto* menu = janela->findChild<MenuAberto*>();
        if (mudarContaNoMenu) identidade = 2;
        menu->fechar(QVariant(valor));
        ASSERT_TRUE(apoio::girarAte([&] { return fim; }));
    }
    QTemporaryDir pasta;
    std::unique_ptr<QWidget> janela;
    OpcoesDoMenuArquivo opcoes;
    int identidade = 1;
    bool confirmar = true;
    bool mudarContaNoMenu = false;
    QStringList feito;
};

TEST_F(MenuArquivoNaTela, EachEntryActsOnTheMaterialisedFile) {
    const QString nota = arquivo(u"nota.txt"_qs);
    for (const char* v : {"abrir", "copiar", "pasta"})
        escolher(nota, QString::fromLatin1(v));
    EXPECT_EQ(feito, (QStringList{u"abrir:nota.txt"_qs, u"copiar:nota.txt"_qs, u"pasta:nota.txt"_qs}));
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty());

    const QString destino = pasta.filePath(u"copia.txt"_qs);
    QString sugerido;
    opcoes.escolherOndeSalvar = [&](QWidget*, QString s) -> QCoro::Task<std::optional<QString>> {
        sugerido = s;
        co_return destino;
    };
    escolher(nota, u"salvar"_qs, u"C:\\docs\\nota.txt"_qs);
    EXPECT_EQ(sugerido, u"nota.txt");
    EXPECT_TRUE(QFile::exists(destino));
}

TEST_F(MenuArquivoNaTela, AFileThatCanRunProgramsIsOpenedOnlyAfterAYes) {
    const QString script = arquivo(u"instalar.sh"_qs);
    confirmar = false;
    escolher(script, u"abrir"_qs, u"instalar.sh"_qs);
    EXPECT_EQ(feito, QStringList{u"perguntou:instalar.sh"_qs});
    confirmar = true;
    escolher(script, u"abrir"_qs, u"instalar.sh"_qs);
    EXPECT_EQ(feito, (QStringList{u"perguntou:instalar.sh"_qs, u"perguntou:instalar.sh"_qs,
                                  u"abrir:instalar.sh"_qs}));
}

TEST_F(MenuArquivoNaTela, AMissingFileGivesOneNoticeAndAnotherAccountNothing) {
    const QStringList umAviso{u"Não foi possível concluir esta ação. Tente de novo."_qs};
    escolher(std::nullopt, u"abrir"_qs);
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), umAviso);
    AvisoNoTopo::esconderAvisos();
    escolher(pasta.filePath(u"apagado.txt"_qs), u"copiar"_qs);
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), umAviso);
    EXPECT_TRUE(feito.isEmpty());
    AvisoNoTopo::esconderAvisos();

    // The local account changes while the menu is open: the entry does nothing.
    mudarContaNoMenu = true;
    escolher(arquivo(u"nota.txt"_qs), u"abrir"_qs);
    EXPECT_TRUE(feito.isEmpty());
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty());

    // The owner already says the file is gone: no menu at all.
    mudarContaNoMenu = false;
    opcoes.aindaValido = [] { return false; };
    escolher(arquivo(u"nota.txt"_qs), u"abrir"_qs);
    EXPECT_EQ(janela->findChild<MenuAberto*>(), nullptr);
    EXPECT_TRUE(feito.isEmpty());
}

} // namespace
