// Isolated work areas against real git repositories in temporary folders.

#include "core/projetos/isolamento_git.h"

#include "apoio/impressao.h"
#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using apoio::escreverArquivo;
using apoio::git;

// Gives each test a new repository and a separate root for the areas, both inside one temporary
// folder that is deleted with the fixture. SetUp just names the areas folder; it does not create
// it.
class Isolamento : public ::testing::Test {
protected:
    QTemporaryDir pasta;
    QString repo, areas;

    void SetUp() override {
        repo = pasta.path() + u"/repo"_s;
        areas = pasta.path() + u"/areas"_s;
        apoio::criarRepositorio(repo);
    }
    // The alias is filled in so that a test can see it dropped from the area's project.
    Projeto projeto(const QString& caminho) const {
        Projeto p;
        p.nome = u"app"_s;
        p.caminho = caminho;
        p.apelido = u"meu app"_s;
        return p;
    }
    // Waits for the area and gives a null pointer when the project cannot have one. A refusal by
    // git itself arrives as an exception instead.
    std::shared_ptr<AreaIsoladaDeTarefa> preparar(const Projeto& p, const QString& tarefa = u"msg-1"_s) {
        return apoio::aguardar(IsolamentoGit::preparar(p, tarefa, true, 15, true, areas));
    }
};

TEST_F(Isolamento, ACleanRepositoryGetsADetachedWorktreeOfItsHead) {
    const auto area = preparar(projeto(repo));
    ASSERT_TRUE(area);
    EXPECT_EQ(area->tipo(), u"worktree"_s);
    EXPECT_EQ(area->destino(), u"app"_s);
    // This has to come after preparar: canonicalFilePath is empty for a folder that does not
    // exist, and the prefix would then be a bare "/", which any absolute path matches.
    EXPECT_TRUE(area->caminho().startsWith(QFileInfo(areas).canonicalFilePath() + u'/'));
    EXPECT_EQ(area->rotulo(), QFileInfo(area->caminho()).fileName());
    EXPECT_TRUE(area->rotulo().startsWith(u"msg-1-"_s));

    // The tools run against the area: same project, the area's folder, no alias.
    const Projeto p = area->projeto();
    EXPECT_EQ(p.nome, u"app"_s);
    EXPECT_EQ(p.caminho, area->caminho());
    EXPECT_TRUE(p.apelido.isEmpty());

    QFile main(area->caminho() + u"/src/main.c"_s);
    ASSERT_TRUE(main.open(QIODevice::ReadOnly));
    EXPECT_EQ(main.readAll(), "int main(void) { return 0; }\n");
    EXPECT_FALSE(QFile::exists(area->caminho() + u"/local.txt"_s)) << "only what git tracks";
    // Equal commit ids show that the area stands on the project's current commit, and the next
    // check that git knows it as a worktree of this repository.
    EXPECT_EQ(git(area->caminho(), {u"rev-parse"_s, u"HEAD"_s}), git(repo, {u"rev-parse"_s, u"HEAD"_s}));
    EXPECT_TRUE(git(repo, {u"worktree"_s, u"list"_s}).contains(area->caminho()));
    EXPECT_EQ(git(repo, {u"status"_s, u"--porcelain=v1"_s}), QString()) << "the real project is untouched";

    // Texts are mapped back to the canonical path of the project, which can differ from repo when
    // the temporary folder is reached through a link.
    const QString real = QFileInfo(repo).canonicalFilePath();
    EXPECT_EQ(area->noProjetoReal(u"Editei "_s + area->caminho() + u"/src/main.c"_s),
              u"Editei "_s + real + u"/src/main.c"_s);
    EXPECT_EQ(area->noProjetoReal(QString()), QString());
}

TEST_F(Isolamento, WhatCannotBeAWorktreeGetsNoArea) {
    const QString semGit = pasta.path() + u"/solta"_s;
    QDir().mkpath(semGit);
    Projeto ssh = projeto(repo);
    ssh.onde = u"ssh"_s;
    Projeto rede = projeto(repo);
    rede.onde = u"rede"_s;
    struct Caso {
        const char* nome;
        Projeto projeto;
        std::function<void()> antes;
    };
    // The cases share one repository and run in this order. The two that dirty it come last, or
    // the cases before them could be refused for the wrong reason. The last one deletes novo.c
    // first, so a changed tracked file is all that is left to find.
    const Caso casos[] = {
        {"not a repository", projeto(semGit), {}},
        {"a sub-folder of a repository", projeto(repo + u"/src"_s), {}},
        {"a missing folder", projeto(pasta.path() + u"/nada"_s), {}},
        {"an ssh project", ssh, {}},
        {"a network project", rede, {}},
        {"an untracked file", projeto(repo), [this] { escreverArquivo(repo + u"/novo.c"_s, "x\n"); }},
        {"uncommitted changes", projeto(repo),
         [this] {
             QFile::remove(repo + u"/novo.c"_s);
             escreverArquivo(repo + u"/src/main.c"_s, "mudou\n");
         }},
    };
    for (const auto& c : casos) {
        // Cases without a preparation hold an empty std::function, and calling one would throw.
        if (c.antes) c.antes();
        EXPECT_FALSE(preparar(c.projeto)) << c.nome;
    }
    // A refused project leaves no folder behind in the areas root either.
    EXPECT_TRUE(QDir(areas).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(Isolamento, AGitRefusalIsRaisedWithGitsOwnWords) {
    // The area's name contains the time in microseconds. With the clock held still, the name
    // worked out here is the same one preparar will reach a moment later.
    relogio::RelogioManual::instalar();
    // The area's folder is already taken: git refuses to add the worktree there.
    const QString nome =
        IsolamentoGit::nomeDaArea(QFileInfo(repo).canonicalFilePath(), u"msg-1"_s, relogio::agoraUs());
    // A file is needed inside, since git accepts an existing folder for a new worktree as long as
    // it is empty.
    escreverArquivo(areas + u"/"_s + nome + u"/ocupado.txt"_s, "x");
    try {
        preparar(projeto(repo));
        ADD_FAILURE() << "expected git's refusal";
    } catch (const ErroDeEstado& e) {
        EXPECT_TRUE(e.mensagem().startsWith(u"Não foi possível criar a área isolada: "_s))
            << e.mensagem().toStdString();
        // The fixed prefix has 39 characters, so more than 40 means that text from git was added
        // to it.
        EXPECT_GT(e.mensagem().size(), 40) << "git's own output follows";
    }
    // The manual clock is installed through a static call and does not go away with the fixture,
    // so it is taken out before other tests run.
    relogio::RelogioManual::desinstalar();
    // git lists one worktree per line; a single line is the repository itself, with no half-made
    // area registered.
    EXPECT_EQ(git(repo, {u"worktree"_s, u"list"_s}).split(u'\n').size(), 1);
}

TEST(NomeDaArea, SafeIdHashAndTime) {
    const QString a = IsolamentoGit::nomeDaArea(u"/p"_s, u"msg/1 ç"_s, 123);
    const QStringList partes = a.split(u'-');
    // "/", " " and "ç" each become "-": "msg", "1", "", "", hash, time.
    ASSERT_EQ(partes.size(), 6) << a.toStdString();
    EXPECT_TRUE(a.startsWith(u"msg-1---"_s));
    // The hash takes 16 characters and contains no "-", or the split above would have given more
    // than six parts.
    EXPECT_EQ(partes.at(4).size(), 16);
    EXPECT_EQ(partes.at(5), u"123"_s);
    // An empty task id is replaced by "tarefa", so the name never starts with the separator.
    EXPECT_TRUE(IsolamentoGit::nomeDaArea(u"/p"_s, QString(), 1).startsWith(u"tarefa-"_s));
    // Of the 40 characters, 32 are kept, which puts the first "-" at index 32.
    EXPECT_EQ(IsolamentoGit::nomeDaArea(u"/p"_s, QString(40, u'x'), 1).indexOf(u'-'), 32);
    // Another project, or a copy of the same one, never shares a name.
    EXPECT_NE(IsolamentoGit::nomeDaArea(u"/q"_s, u"m"_s, 1), IsolamentoGit::nomeDaArea(u"/p"_s, u"m"_s, 1));
    // Project, task and time are equal here; the last argument alone must change the name.
    EXPECT_NE(IsolamentoGit::nomeDaArea(u"/p"_s, u"m"_s, 1, true),
              IsolamentoGit::nomeDaArea(u"/p"_s, u"m"_s, 1));
}

TEST(ResolverRaiz, BlankMeansTheApplicationsOwnFolder) {
    EXPECT_TRUE(IsolamentoGit::resolverRaiz(u"  "_s).endsWith(u"/areas_de_tarefa"_s));
    QTemporaryDir d;
    // Outer spaces are trimmed before the path is resolved, and the trailing "/." disappears in
    // the canonical form.
    EXPECT_EQ(IsolamentoGit::resolverRaiz(u" "_s + d.path() + u"/. "_s),
              QFileInfo(d.path()).canonicalFilePath());
}

} // namespace
