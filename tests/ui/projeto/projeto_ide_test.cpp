// The project panel as a light IDE on a project of this computer: test files are marked, the
// chosen file runs or tests as a background task in the project folder, its code problems
// come from the real clangd, and the project opens in a code editor (a failed start shows).

#include "ui/projeto/projeto_painel.h"

#include "apoio/captura.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/repositorio_git.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/permissoes/permissoes.h"
#include "core/tarefas/tarefas.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Gives each test a fresh temporary project of four files, each there for one case: a source with
// an error, a script that runs, a test file, and a file that neither runs nor tests. The tests
// then drive the panel through its list model and its named buttons.
class ProjetoComoIde : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        apoio::abrirStoreDeTeste();
        raiz = QDir(pasta.path()).canonicalPath();
        // The unknown name sits on the second line, which is why the diagnostics test expects its
        // first problem to start with "Erro · 2:".
        apoio::escreverArquivo(raiz + u"/principal.cpp"_s,
                               "int main() {\n  return valor_que_nao_existe;\n}\n");
        // The output path is relative, so the place where saida.txt appears shows the folder the
        // command ran in.
        apoio::escreverArquivo(raiz + u"/rodar.sh"_s, "echo rodou > saida.txt\n");
        apoio::escreverArquivo(raiz + u"/test_api.py"_s, "def test_x():\n    assert True\n");
        // A name with markup characters must reach the list row letter by letter, not be shown as
        // bold text.
        apoio::escreverArquivo(raiz + u"/<b>LEIA<b>.md"_s, "# texto\n");
    }
    void TearDown() override {
        // The condition is never true, so this only lets pending events run until the limit of 50
        // is spent.
        apoio::girarAte([] { return false; }, 50);
        // The test's panel is already destroyed here, but the count is static and can still be
        // read. Detections must reach zero before the shared services are rebuilt below.
        EXPECT_TRUE(apoio::girarAte([] { return ProjetoPainel::deteccoesEmCurso() == 0; }));
        partes_da_raiz::refazerTarefas();
        apoio::reiniciarPermissoes();
        // The theme is global, and the second test ends in the dark one.
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    Projeto projeto() const {
        Projeto p;
        p.nome = u"ferramentas"_s;
        p.caminho = raiz;
        p.onde = u"local"_s;
        return p;
    }
    // Matches on UserRole, which holds the bare file name, because the displayed text may carry a
    // suffix such as "· teste". A missing name adds a failure but does not stop the test, so the
    // earlier selection stays.
    static void escolher(ProjetoPainel& painel, const QString& nome) {
        QAbstractItemModel* modelo = painel.lista()->model();
        for (int i = 0; i < modelo->rowCount(); ++i)
            if (modelo->index(i, 0).data(Qt::UserRole).toString() == nome) {
                painel.lista()->setCurrentIndex(modelo->index(i, 0));
                return;
            }
        ADD_FAILURE() << "no row " << nome.toStdString();
    }
    static QString textoDe(ProjetoPainel& painel, const QString& nome) {
        QAbstractItemModel* modelo = painel.lista()->model();
        for (int i = 0; i < modelo->rowCount(); ++i)
            if (modelo->index(i, 0).data(Qt::UserRole).toString() == nome)
                return modelo->index(i, 0).data(Qt::DisplayRole).toString();
        return {};
    }
    static QToolButton* botao(ProjetoPainel& painel, const char* nome) {
        return painel.findChild<QToolButton*>(QString::fromLatin1(nome));
    }
    // As a member it outlives TearDown, so the folder is still there while detections finish.
    QTemporaryDir pasta;
    QString raiz;
};

} // namespace

TEST_F(ProjetoComoIde, TestFilesAreMarkedAndTheChosenFileRunsInTheProjectFolder) {
    ProjetoPainel painel(projeto());
    // Rows arrive through the event loop; four is the number of files written in SetUp.
    ASSERT_TRUE(apoio::girarAte([&] { return painel.quantidadeDeLinhas() == 4; }));
    EXPECT_EQ(textoDe(painel, u"test_api.py"_s), u"test_api.py  · teste"_s);
    EXPECT_EQ(textoDe(painel, u"rodar.sh"_s), u"rodar.sh"_s);
    EXPECT_EQ(textoDe(painel, u"<b>LEIA<b>.md"_s), u"<b>LEIA<b>.md"_s);

    const struct {
        const char16_t* arquivo;
        bool executa, testa;
    } casos[] = {{u"<b>LEIA<b>.md", false, false}, {u"rodar.sh", true, false}, {u"test_api.py", true, true}};
    for (const auto& c : casos) {
        escolher(painel, QString::fromUtf16(c.arquivo));
        EXPECT_EQ(botao(painel, "executar")->isEnabled(), c.executa)
            << QString::fromUtf16(c.arquivo).toStdString();
        EXPECT_EQ(botao(painel, "testar")->isEnabled(), c.testa)
            << QString::fromUtf16(c.arquivo).toStdString();
        // Stays on even for the .md file; the lack of a language server is told only after the
        // action is asked for.
        EXPECT_TRUE(botao(painel, "diagnosticar")->isEnabled());
    }

    escolher(painel, u"rodar.sh"_s);
    QString id;
    // Connected before the first run, so an empty id afterwards shows that no task was announced.
    QObject::connect(&painel, &ProjetoPainel::tarefaIniciada, [&](QString t) { id = t; });
    // With this computer's terminal turned off, the run is refused with the reason.
    apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::negar));
    // Awaited directly, so the refusal is complete when the checks below read the id and the text.
    apoio::aguardar(painel.executar(false));
    EXPECT_TRUE(id.isEmpty());
    EXPECT_TRUE(painel.estado()->text().endsWith(u" está desligado nos Ajustes."_s))
        << painel.estado()->text().toStdString();
    EXPECT_FALSE(QFile::exists(raiz + u"/saida.txt"_s));
    apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::perguntar));
    // A click gives nothing to await, so the id delivered by the signal marks the start of the
    // task.
    botao(painel, "executar")->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !id.isEmpty(); }, 10'000))
        << painel.estado()->text().toStdString();
    const std::optional<Tarefa> t = servicos::tarefas().porId(id);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->comando, u"bash 'rodar.sh'"_s);
    EXPECT_EQ(painel.estado()->text(), u"Rodando em segundo plano: bash 'rodar.sh'"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return QFile::exists(raiz + u"/saida.txt"_s); }))
        << "the command ran in the project folder";
    // The shell creates saida.txt before the task is over. Waiting for the task to leave rodando
    // keeps TearDown from rebuilding the tasks and removing the folder under a running command.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return servicos::tarefas().porId(id)->estado != models::EstadoTarefa::rodando; }));
}

TEST_F(ProjetoComoIde, CodeProblemsComeFromTheFilesLanguageServer) {
    ProjetoPainel painel(projeto());
    ASSERT_TRUE(apoio::girarAte([&] { return painel.quantidadeDeLinhas() == 4; }));

    // No server for the file: the reason, and no list.
    escolher(painel, u"<b>LEIA<b>.md"_s);
    apoio::aguardar(painel.diagnosticar());
    EXPECT_TRUE(painel.estado()->text().startsWith(u"O Lumora não tem servidor de linguagem configurado"_s))
        << painel.estado()->text().toStdString();
    EXPECT_FALSE(painel.problemas()->isVisible());

    escolher(painel, u"principal.cpp"_s);
    apoio::aguardar(painel.diagnosticar());
    ASSERT_GE(painel.problemas()->count(), 1) << painel.estado()->text().toStdString();
    const QString primeiro = painel.problemas()->item(0)->text();
    EXPECT_TRUE(primeiro.startsWith(u"Erro · 2:"_s)) << primeiro.toStdString();
    EXPECT_TRUE(primeiro.contains(u"valor_que_nao_existe"_s)) << primeiro.toStdString();
    EXPECT_TRUE(painel.estado()->text().endsWith(u"(clangd)"_s)) << painel.estado()->text().toStdString();

    // The editor choice: none found leaves the button off; one that cannot start says why.
    EXPECT_FALSE(botao(painel, "editor")->isEnabled() && painel.editores().isEmpty());
    // Nothing is created at this path inside the temporary folder, so starting the editor must
    // fail on any computer.
    IdeExterna zed{u"zed"_s, u"Zed"_s, raiz + u"/nao-existe/zed"_s, {}, false};
    // Replaces the detected editors, so the button's state no longer depends on what is installed.
    painel.definirEditoresParaTeste({zed});
    EXPECT_TRUE(botao(painel, "editor")->isEnabled());
    botao(painel, "editor")->click();
    EXPECT_FALSE(painel.estado()->text().isEmpty());
    EXPECT_EQ(zed.argumentosPara(raiz + u"/principal.cpp"_s, raiz),
              (QStringList{raiz, raiz + u"/principal.cpp"_s}));

    painel.resize(360, 640);
    painel.show();
    QApplication::processEvents();
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QApplication::processEvents();
        apoio::salvarCaptura(&painel, escuro ? u"projeto_ide_escuro"_s : u"projeto_ide_claro"_s);
    }
    // Measured after the loop, so in the dark theme, at 360 by 640.
    EXPECT_TRUE(apoio::cortados(&painel).isEmpty()) << apoio::cortados(&painel).join(u"; "_s).toStdString();
}
