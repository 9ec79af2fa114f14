// A new local project's folder: made once under an existing parent from a name that can be a
// folder's, never over something already there or through a planted link, with a real git
// repository started in it when asked, and a missing git said without losing the folder.

#include "core/projetos/criacao_de_projeto.h"
#include "apoio/idioma_de_teste.h"

#include "apoio/tarefa.h"
#include "core/texto/idioma.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct PathTrocado {
    explicit PathTrocado(const QByteArray& valor) : antes(qgetenv("PATH")) { qputenv("PATH", valor); }
    ~PathTrocado() { qputenv("PATH", antes); }
    QByteArray antes;
};

} // namespace

TEST(CriacaoDeProjeto, NamesThatCannotBeAFolderAreRefusedAndNothingIsMade) {
    QTemporaryDir pai;
    const QList<std::pair<QString, QString>> casos = {
        {u""_s, u"Dê um nome ao projeto."_s},
        {u"   "_s, u"Dê um nome ao projeto."_s},
        {u"."_s, u"Esse nome não serve para uma pasta."_s},
        {u".."_s, u"Esse nome não serve para uma pasta."_s},
        {u"a/b"_s, u"O nome não pode ter barras nem caracteres de controle."_s},
        {u"../fora"_s, u"O nome não pode ter barras nem caracteres de controle."_s},
        {u"a\\b"_s, u"O nome não pode ter barras nem caracteres de controle."_s},
        {u"linha\nnova"_s, u"O nome não pode ter barras nem caracteres de controle."_s},
        {QString(256, u'x'), u"O nome é comprido demais para uma pasta."_s},
    };
    for (const auto& [nome, erro] : casos) {
        SCOPED_TRACE(nome.left(20).toStdString());
        EXPECT_EQ(criacao_de_projeto::problemaDoNome(nome), erro);
        const criacao_de_projeto::ResultadoDaCriacao r =
            apoio::aguardar(criacao_de_projeto::criar(pai.path(), nome, true));
        EXPECT_EQ(r.erro, erro);
        EXPECT_TRUE(r.caminho.isEmpty());
    }
    EXPECT_TRUE(QDir(pai.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(QDir(pai.path()).filePath(u".."_s)));
    // Names with spaces, accents and dots inside are folders like any other.
    EXPECT_EQ(criacao_de_projeto::problemaDoNome(u" Loja de café v2.0 "_s), QString());
    EXPECT_EQ(criacao_de_projeto::problemaDoNome(u".config-do-app"_s), QString());
}

TEST(CriacaoDeProjeto, TheFolderIsMadeWithARealRepositoryOrWithoutOne) {
    QTemporaryDir pai;
    const criacao_de_projeto::ResultadoDaCriacao comGit =
        apoio::aguardar(criacao_de_projeto::criar(pai.path(), u"  loja  "_s, true));
    ASSERT_TRUE(comGit.erro.isEmpty()) << comGit.erro.toStdString();
    EXPECT_EQ(comGit.caminho, QDir(pai.path()).filePath(u"loja"_s)) << "the name is trimmed";
    EXPECT_TRUE(comGit.git) << comGit.avisoDoGit.toStdString();
    EXPECT_TRUE(QFileInfo(comGit.caminho + u"/.git/HEAD"_s).isFile());

    const criacao_de_projeto::ResultadoDaCriacao semGit =
        apoio::aguardar(criacao_de_projeto::criar(pai.path(), u"notas"_s, false));
    EXPECT_TRUE(semGit.erro.isEmpty());
    EXPECT_FALSE(semGit.git);
    EXPECT_TRUE(QFileInfo(semGit.caminho).isDir());
    EXPECT_FALSE(QFileInfo::exists(semGit.caminho + u"/.git"_s));

    // A git that is not there: the folder is made and the notice says so.
    {
        PathTrocado vazio(QFile::encodeName(pai.path() + u"/nada"_s));
        const criacao_de_projeto::ResultadoDaCriacao r =
            apoio::aguardar(criacao_de_projeto::criar(pai.path(), u"sem"_s, true));
        EXPECT_TRUE(r.erro.isEmpty());
        EXPECT_TRUE(QFileInfo(r.caminho).isDir());
        EXPECT_FALSE(r.git);
        EXPECT_EQ(r.avisoDoGit, u"O git não está instalado: a pasta foi criada sem repositório."_s);
    }
}

TEST(CriacaoDeProjeto, NothingThereIsReplacedOrFollowed) {
    QTemporaryDir pai;
    QTemporaryDir fora;
    const QDir d(pai.path());
    ASSERT_TRUE(d.mkdir(u"existe"_s));
    QFile arquivo(d.filePath(u"arquivo"_s));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("meu");
    arquivo.close();
    ASSERT_TRUE(QFile::link(fora.path() + u"/alvo"_s, d.filePath(u"link-solto"_s)));
    ASSERT_TRUE(QFile::link(fora.path(), d.filePath(u"link-para-pasta"_s)));
    for (const QString& nome : {u"existe"_s, u"arquivo"_s, u"link-solto"_s, u"link-para-pasta"_s}) {
        SCOPED_TRACE(nome.toStdString());
        const criacao_de_projeto::ResultadoDaCriacao r =
            apoio::aguardar(criacao_de_projeto::criar(pai.path(), nome, true));
        EXPECT_EQ(r.erro, u"Já existe algo com esse nome nessa pasta."_s);
        EXPECT_TRUE(r.caminho.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(fora.path() + u"/alvo"_s)) << "a dangling link was followed";
    EXPECT_FALSE(QFileInfo::exists(fora.path() + u"/.git"_s)) << "git ran through the link";
    QFile lido(d.filePath(u"arquivo"_s));
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    EXPECT_EQ(lido.readAll(), "meu");

    // A parent that is not a folder, or not there.
    for (const QString& p : {QString(), d.filePath(u"arquivo"_s), d.filePath(u"nao-existe"_s)}) {
        const criacao_de_projeto::ResultadoDaCriacao r =
            apoio::aguardar(criacao_de_projeto::criar(p, u"x"_s, false));
        EXPECT_EQ(r.erro, u"A pasta onde criar o projeto não existe."_s) << p.toStdString();
    }
    // In English, the refusals read in it.
    Idioma::aplicar(u"en"_s);
    EXPECT_EQ(apoio::aguardar(criacao_de_projeto::criar(pai.path(), u"existe"_s, false)).erro,
              u"Something with that name is already in that folder."_s);
    apoio::refazerIdioma();
}
