#include "ui/projeto/busca_rapida_dialogo.h"
#include "ui/projeto/editor_de_arquivo.h"
#include "ui/projeto/projeto_painel.h"

#include "apoio/captura.h"
#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"
#include "plataforma/abrir_externo.h"
#include "ui/arquivos/visualizadores_de_arquivo.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Projeto projetoEm(const QString& pasta, const QString& onde = u"local"_s) {
    Projeto p;
    p.nome = u"site"_s;
    p.caminho = pasta;
    p.onde = onde;
    p.host = u"h"_s;
    p.usuario = u"u"_s;
    return p;
}

QStringList rotulos(const DialogoDeBuscaRapida& d) {
    QStringList s;
    for (int i = 0; i < d.lista()->count(); ++i)
        s << d.lista()->itemWidget(d.lista()->item(i))->findChild<QLabel*>(u"rotulo"_s)->text();
    return s;
}

class BuscaRapidaDoPainel : public ::testing::Test {
protected:
    void SetUp() override {
        InteligenciaProjeto::instance()._reiniciarParaTeste();
        VisualizadoresDeArquivo::reiniciarParaTeste();
        abrir_externo::abridor() = [this](const QUrl& u) {
            abertos << u.toLocalFile();
            return true;
        };
        apoio::escreverArquivo(pasta.path() + u"/lib/main.dart"_s, "class Principal {}\n");
        apoio::escreverArquivo(pasta.path() + u"/src/domain.ts"_s, "export function carregarDominio() {}\n");
        apoio::escreverArquivo(pasta.path() + u"/lib/cli.dart"_s, "function parseArgs(a) {}\n");
        apoio::escreverArquivo(pasta.path() + u"/README.md"_s, "# <b>negrito</b>\n");
        apoio::escreverArquivo(pasta.path() + u"/docs/<i>nome</i>.md"_s, "texto\n");
    }
    void TearDown() override {
        // The panels' editor lookups end before the next test (or the program) goes on.
        EXPECT_TRUE(apoio::girarAte([] { return ProjetoPainel::deteccoesEmCurso() == 0; }));
        abrir_externo::reiniciarParaTeste();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    DialogoDeBuscaRapida* abrir(ProjetoPainel& painel) {
        DialogoDeBuscaRapida* dialogo = nullptr;
        QObject::connect(&painel, &ProjetoPainel::buscaRapidaAberta,
                         [&dialogo](QDialog* d) { dialogo = qobject_cast<DialogoDeBuscaRapida*>(d); });
        apoio::aguardar(painel.abrirBuscaRapida());
        return dialogo;
    }
    QTemporaryDir pasta;
    QStringList abertos;
};

} // namespace

TEST_F(BuscaRapidaDoPainel, TypingRanksTheFilesAndChoosingOneOpensIt) {
    ProjetoPainel painel(projetoEm(pasta.path()));
    ASSERT_NE(painel.findChild<QToolButton*>(u"abrirRapidamente"_s), nullptr);
    DialogoDeBuscaRapida* d = abrir(painel);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), u"Abrir rapidamente"_s);
    EXPECT_EQ(d->size(), QSize(560, 420));
    EXPECT_EQ(d->campo()->placeholderText(), u"Buscar arquivo ou símbolo"_s);
    // An empty query lists the files in path order; names from outside stay literal text.
    EXPECT_EQ(rotulos(*d), (QStringList{u"README.md"_s, u"docs/<i>nome</i>.md"_s, u"lib/cli.dart"_s,
                                        u"lib/main.dart"_s, u"src/domain.ts"_s}));
    EXPECT_EQ(d->lista()->itemWidget(d->lista()->item(0))->findChild<QLabel*>(u"rotulo"_s)->textFormat(),
              Qt::PlainText);
    d->campo()->setText(u"main"_s);
    EXPECT_EQ(rotulos(*d), (QStringList{u"lib/main.dart"_s, u"src/domain.ts"_s}));
    EXPECT_EQ(d->lista()->itemWidget(d->lista()->item(0))->findChild<QLabel*>(u"linguagem"_s)->text(), u"Dart"_s);
    // A symbol hit is labelled with its line and opens its file.
    d->campo()->setText(u"PARSEARGS"_s);
    EXPECT_EQ(rotulos(*d), QStringList{u"function parseArgs · linha 1 — lib/cli.dart"_s});
    d->campo()->setText(u"qqqq"_s);
    EXPECT_TRUE(d->lista()->isHidden());
    EXPECT_FALSE(d->vazio()->isHidden());
    EXPECT_EQ(d->vazio()->text(), u"Nenhum arquivo encontrado."_s);
    d->campo()->setText(u"cli"_s);
    Q_EMIT d->campo()->returnPressed();
    // It opens in the panel's own editor, never in an outside program nor only in the viewer.
    const QString escolhido = QDir(pasta.path()).filePath(u"lib/cli.dart"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return painel.editor()->aberto(); }))
        << painel.estado()->text().toStdString();
    EXPECT_EQ(painel.editor()->caminho(), QDir::cleanPath(escolhido));
    EXPECT_TRUE(painel.editor()->codigo()->toPlainText().contains(u"parseArgs"_s));
    EXPECT_FALSE(VisualizadoresDeArquivo::instance().de(QString()).has_value());
    EXPECT_TRUE(abertos.isEmpty());
}

TEST_F(BuscaRapidaDoPainel, ClosingWithoutAChoiceOpensNothing) {
    ProjetoPainel painel(projetoEm(pasta.path()));
    DialogoDeBuscaRapida* d = abrir(painel);
    ASSERT_NE(d, nullptr);
    d->reject();
    QApplication::processEvents();
    EXPECT_TRUE(abertos.isEmpty());
}

TEST_F(BuscaRapidaDoPainel, OnlyLocalProjectsAndTheIndexMustExist) {
    ProjetoPainel ssh(projetoEm(u"/srv/app"_s, u"ssh"_s));
    EXPECT_EQ(ssh.findChild<QToolButton*>(u"abrirRapidamente"_s), nullptr);
    // A folder that went away: the notice instead of the dialog.
    const QString sumida = pasta.path() + u"/sumida"_s;
    QDir().mkpath(sumida);
    ProjetoPainel painel(projetoEm(sumida));
    QDir(sumida).removeRecursively();
    EXPECT_EQ(abrir(painel), nullptr);
    EXPECT_EQ(painel.estado()->text(), u"O índice deste projeto não está disponível."_s);
}

TEST_F(BuscaRapidaDoPainel, Screenshots) {
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        ProjetoPainel painel(projetoEm(pasta.path()));
        painel.resize(360, 420);
        painel.show();
        ASSERT_TRUE(apoio::girarAte([&] { return !painel.lista()->isHidden(); }));
        const QString sufixoDoPainel = escuro ? u"_escuro"_s : u"_claro"_s;
        apoio::salvarCaptura(&painel, u"painel_do_projeto"_s + sufixoDoPainel);
        DialogoDeBuscaRapida* d = abrir(painel);
        ASSERT_NE(d, nullptr);
        d->show();
        QApplication::processEvents();
        const QString sufixo = escuro ? u"_escuro"_s : u"_claro"_s;
        apoio::salvarCaptura(d, u"busca_rapida_vazia"_s + sufixo);
        EXPECT_TRUE(apoio::cortados(d).isEmpty()) << apoio::cortados(d).join(u", "_s).toStdString();
        d->campo()->setText(u"a"_s);
        QApplication::processEvents();
        apoio::salvarCaptura(d, u"busca_rapida_a"_s + sufixo);
        d->campo()->setText(u"zzzz"_s);
        QApplication::processEvents();
        apoio::salvarCaptura(d, u"busca_rapida_nada"_s + sufixo);
        d->reject();
    }
}
