// The file facade on a real folder for the model: reads cut at 400 KB, the byte-order mark,
// listing order, a write adapted to the old file's format, a file changed while the person
// looks at the approval, and the paths a model may never write.

#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/permissoes/permissoes_apoio.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/texto/idioma.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

// Sets up a project folder with the files capability granted and a scripted person for the
// approvals. Tests put files on disk with escreverArquivo, act through the facade, and read the
// result back with bytesDe, so what is checked is the disk and not the facade's own answer.
class FachadaDeArquivos : public PermissoesTeste {
protected:
    void SetUp() override {
        PermissoesTeste::SetUp();
        pessoa.instalar();
        // The project sits one level below the temporary folder, which leaves room for neighbours
        // that are outside the project and still get cleaned up. The path is canonical because
        // error texts are compared with it in full.
        raiz = QFileInfo(pasta.path()).canonicalFilePath() + u"/proj"_s;
        QDir().mkpath(raiz);
        projeto.nome = u"proj"_s;
        projeto.caminho = raiz;
        // With the capability allowed beforehand, the refusals in these tests come from the path,
        // the contents or the approval, not from a missing permission.
        aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    }
    // Writes straight to the disk, past the facade and its approval, creating the parent folders
    // and replacing old contents. It returns void because ASSERT_TRUE needs that; a failed open
    // ends just this helper.
    void escreverArquivo(const QString& relativo, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(raiz + u'/' + relativo).absolutePath());
        QFile f(raiz + u'/' + relativo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that is missing or cannot be opened reads as empty bytes, so tests about absence ask
    // QFile::exists or QFileInfo::exists instead.
    QByteArray bytesDe(const QString& relativo) {
        QFile f(raiz + u'/' + relativo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The model's write; the refusal's text, empty when it went through.
    QString gravarPelaIa(const QString& caminho, const QString& texto) {
        arquivos_do_projeto::OpcoesDeGravacaoDoProjeto opcoes;
        // Marks the write as the model's, which brings in the approval and the .git rule checked
        // below.
        opcoes.porIA = true;
        // Just ErroDeEstado is turned into text. Another kind of exception passes through and
        // fails the test.
        try {
            aguardar(arquivos_do_projeto::gravar(Zona{}, caminho, texto, projeto, opcoes));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return {};
    }
    QTemporaryDir pasta;
    QString raiz;
    Projeto projeto;
    // Plays the person: respostas holds the answers to give, durante runs while a question is
    // open, and edicoes keeps the edits that were shown.
    Pessoa pessoa;
};

} // namespace

TEST_F(FachadaDeArquivos, ReadsAreCutAt400KbAndLeaveTheByteOrderMarkToTheByteReader) {
    struct Caso {
        const char* nome;
        QByteArray bytes;
        bool cortado;
    };
    // The limit is 400 × 1024 = 409,600 bytes and is inclusive. With 409,601 bytes the last "a" is
    // lost and the notice is added after the cut.
    const QList<Caso> casos{
        {"exactly the limit", QByteArray(409'600, 'a'), false},
        {"one byte more", QByteArray(409'601, 'a'), true},
        {"small", "abc", false},
    };
    for (const Caso& c : casos) {
        escreverArquivo(u"f.txt"_s, c.bytes);
        const QString lido = aguardar(arquivos_do_projeto::ler(Zona{}, u"f.txt"_s, projeto, true));
        const QString esperado = QString::fromLatin1(c.bytes.left(409'600)) +
                                 (c.cortado ? u"\n\n[... arquivo cortado em 400 KB ...]"_s : QString());
        EXPECT_EQ(lido, esperado) << c.nome;
    }
    // The first three bytes are the UTF-8 mark and C3 A1 is "á". The text reader drops the mark
    // and decodes the rest; the byte reader must return all eight bytes as they are.
    escreverArquivo(u"bom.txt"_s, "\xEF\xBB\xBFol\xC3\xA1");
    EXPECT_EQ(aguardar(arquivos_do_projeto::ler(Zona{}, u"bom.txt"_s, projeto, true)), u"olá");
    EXPECT_EQ(aguardar(arquivos_do_projeto::lerBytes(Zona{}, u"bom.txt"_s, projeto, true)),
              QByteArray("\xEF\xBB\xBFol\xC3\xA1"));
}

TEST_F(FachadaDeArquivos, ListingPutsFoldersFirstThenNamesWithoutLetterCase) {
    escreverArquivo(u"lista/b.txt"_s, "b");
    escreverArquivo(u"lista/A.txt"_s, "a");
    // The folder has the last name of the three, so its first place in the list can come just from
    // being a folder.
    QDir().mkpath(raiz + u"/lista/z"_s);
    QStringList nomes;
    for (const auto& item : aguardar(arquivos_do_projeto::listar(Zona{}, u"lista"_s, projeto, true)))
        nomes << item.nome + (item.pasta ? u"/"_s : QString());
    EXPECT_EQ(nomes, (QStringList{u"z/"_s, u"A.txt"_s, u"b.txt"_s}));
}

TEST_F(FachadaDeArquivos, AModelsWriteKeepsTheOldFilesMarkAndLineBreaks) {
    escreverArquivo(u"win.txt"_s, "\xEF\xBB\xBFx\r\ny\r\n");
    // The new text has plain line feeds and no mark. Both are taken from the old file, but its
    // final line break is not: the result ends at "b", as the model wrote it.
    EXPECT_EQ(gravarPelaIa(u"win.txt"_s, u"a\nb"_s), QString());
    // The literal is split because a hexadecimal escape takes every hex digit that follows, and
    // the "a" would become part of it.
    EXPECT_EQ(bytesDe(u"win.txt"_s), QByteArray("\xEF\xBB\xBF" "a\r\nb"));
    EXPECT_EQ(decisoes().value(0), u"gravado");
}

TEST_F(FachadaDeArquivos, AFileChangedDuringTheApprovalIsNotWritten) {
    // Approval has to be on, since the gap between the question and the write is what this test
    // needs.
    ASSERT_TRUE(aguardar(servicos::store().setAprovarAntesDeGravar(true)));
    struct Caso {
        const char* nome;
        // No value means that the file does not exist when the question is asked.
        std::optional<QByteArray> antes;
        QByteArray durante;
    };
    const QList<Caso> casos{
        {"changed", QByteArray("original\n"), "outra pessoa\n"},
        {"created meanwhile", std::nullopt, "apareceu\n"},
    };
    for (const Caso& c : casos) {
        const QString nome = u"mudou-%1.txt"_s.arg(c.antes ? 1 : 2);
        if (c.antes) escreverArquivo(nome, *c.antes);
        // The person says yes, so the refusal can come just from the changed file.
        pessoa.respostas = {true};
        // Replaces the file, or creates it, while the question is open. The function refers to
        // this round's nome and c, so it is replaced on the next round and cleared after the loop,
        // before it could run with dead references.
        pessoa.durante = [&] { escreverArquivo(nome, c.durante); };
        EXPECT_EQ(gravarPelaIa(nome, u"do modelo\n"_s), u"O arquivo mudou durante a aprovação. Nada foi gravado.")
            << c.nome;
        // The other person's bytes must survive: a refused write may not restore the old contents
        // or leave the model's.
        EXPECT_EQ(bytesDe(nome), c.durante) << c.nome;
    }
    // Unchanged while asked: written.
    pessoa.durante = nullptr;
    pessoa.respostas = {true};
    EXPECT_EQ(gravarPelaIa(u"mudou-1.txt"_s, u"do modelo\n"_s), QString());
    // This file held "outra pessoa" from the first case. Contents that stay the same from question
    // to write are accepted, whoever wrote them.
    EXPECT_EQ(bytesDe(u"mudou-1.txt"_s), QByteArray("do modelo\n"));
    EXPECT_FALSE(pessoa.edicoes.isEmpty());
}

TEST_F(FachadaDeArquivos, AModelNeverWritesOutsideTheProjectNorIntoItsGitFolder) {
    QDir().mkpath(raiz + u"/.git"_s);
    const QString foraDele = QFileInfo(pasta.path()).canonicalFilePath() + u"/vizinho"_s;
    QDir().mkpath(foraDele);
    // The path "atalho/c.txt" looks as if it were inside the project, but its folder is a link to
    // the neighbour. It is refused because links are resolved before the place is judged.
    ASSERT_TRUE(QFile::link(foraDele, raiz + u"/atalho"_s));
    struct Caso {
        QString caminho;
        QString recusa;
    };
    const QString fora = u"A operação precisa ficar dentro do projeto."_s;
    const QString git = u"Por segurança, a IA não grava dentro da pasta .git do projeto."_s;
    // The .git rule looks at the path after "." and ".." are worked out, ignores letter case, and
    // applies at any depth and to the folder itself. For example, "./sub/../.git/hooks/pre-commit"
    // becomes ".git/hooks/pre-commit" even though sub does not exist.
    const QList<Caso> casos{
        {u".git/config"_s, git},
        {u"./sub/../.git/hooks/pre-commit"_s, git},
        {u".GIT/config"_s, git},
        {u"modulo/.git/config"_s, git},
        {u".git"_s, git},
        {u"../vizinho/a.txt"_s, fora},
        {u"../../.ssh/authorized_keys"_s, fora},
        {foraDele + u"/b.txt"_s, fora},
        {u"atalho/c.txt"_s, fora},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(gravarPelaIa(c.caminho, u"x"_s), c.recusa) << c.caminho.toStdString();
    // Hidden entries are counted too, so no refused write left even a dotted temporary file in the
    // neighbour folder.
    EXPECT_TRUE(QDir(foraDele).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_FALSE(QFile::exists(raiz + u"/.git/config"_s));
    // A name that only contains ".git" is an ordinary file.
    EXPECT_EQ(gravarPelaIa(u".gitignore"_s, u"build/\n"_s), QString());
    // The segment is "x.git", and the rule compares whole segments, so a name that merely ends in
    // ".git" passes.
    EXPECT_EQ(gravarPelaIa(u"docs/x.git/nota.txt"_s, u"ok\n"_s), QString());
}

TEST_F(FachadaDeArquivos, AFolderInAFilesPlaceIsSaidInThePersonsLanguage) {
    // The folder has something in it, so the last check can show that it was neither replaced nor
    // emptied.
    QDir().mkpath(raiz + u"/pasta.txt/dentro"_s);
    for (const auto& [codigo, frase] : {std::pair{u"pt"_s, u"Já existe uma pasta com esse nome: "_s},
                                        std::pair{u"en"_s, u"A folder with that name already exists: "_s},
                                        std::pair{u"es"_s, u"Ya existe una carpeta con ese nombre: "_s}}) {
        // The language is set through a static call and stays in force for later tests, which is
        // why Portuguese is put back after the loop.
        Idioma::aplicar(codigo);
        EXPECT_EQ(gravarPelaIa(u"pasta.txt"_s, u"x"_s), frase + raiz + u"/pasta.txt"_s)
            << codigo.toStdString();
        try {
            // The byte writer has its own way in and must give the same translated message as the
            // text writer.
            aguardar(arquivos_do_projeto::gravarBytes(Zona{}, u"pasta.txt"_s, "x", projeto, true));
            ADD_FAILURE() << "a folder was written over";
        } catch (const ErroDeEstado& e) {
            EXPECT_EQ(e.mensagem(), frase + raiz + u"/pasta.txt"_s) << codigo.toStdString();
        }
    }
    Idioma::aplicar(u"pt"_s);
    EXPECT_TRUE(QFileInfo(raiz + u"/pasta.txt/dentro"_s).isDir());
}

TEST_F(FachadaDeArquivos, ASnippetFoundTwiceNeedsMoreContextOrTheAllFlag) {
    escreverArquivo(u"dois.txt"_s, "x = 1\ny = 2\nx = 1\n");
    const auto editar = [&](bool todas) {
        return aguardar(arquivos_do_projeto::editar(Zona{}, u"dois.txt"_s, u"x = 1"_s, u"x = 3"_s, {}, projeto,
                                                    todas));
    };
    try {
        editar(false);
        ADD_FAILURE() << "two matches were edited without the all flag";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), u"Achei 2 ocorrências desse trecho — me dê mais contexto em volta (linhas antes e "
                                u"depois) para eu saber qual trocar, ou use substituir_todas: true se a ideia é "
                                u"trocar todas."_s);
    }
    // The refusal comes before any replacement, so not even the first match was changed.
    EXPECT_EQ(bytesDe(u"dois.txt"_s), "x = 1\ny = 2\nx = 1\n");
    const arquivos_do_projeto::EdicaoFeita feita = editar(true);
    EXPECT_EQ(feita.trocas, 2);
    EXPECT_FALSE(feita.tirouNumeracao);
    EXPECT_EQ(bytesDe(u"dois.txt"_s), "x = 3\ny = 2\nx = 3\n");

    // Copied from the numbered read-out: found once, numbers taken off.
    const arquivos_do_projeto::EdicaoFeita numerada = aguardar(arquivos_do_projeto::editar(
        Zona{}, u"dois.txt"_s, u"     2\ty = 2\n     3\tx = 3"_s, u"     2\ty = 5\n     3\tx = 6"_s, {}, projeto,
        false));
    EXPECT_TRUE(numerada.tirouNumeracao);
    EXPECT_EQ(numerada.trocas, 1);
    EXPECT_EQ(bytesDe(u"dois.txt"_s), "x = 3\ny = 5\nx = 6\n");
}

TEST_F(FachadaDeArquivos, ABytesEditTransformsTheFileItReadOnly) {
    // The length is given because the data has a zero byte in the middle; without it QByteArray
    // would stop after "ab".
    escreverArquivo(u"b.bin"_s, QByteArray("ab\0cd", 5));
    QList<QByteArray> vistos;
    // The bytes are taken by value so that the coroutine owns them for as long as it runs.
    const auto maiusculas = [](QByteArray b) -> QCoro::Task<QByteArray> { co_return b.toUpper(); };
    // Called with the old contents before the change. It is kept in a named variable because a
    // coroutine lambda reads its captures from the closure object, which must live until the edit
    // has ended.
    const arquivos_do_projeto::AntesDeMudar antes = [&](bool existia, QByteArray velhos) -> QCoro::Task<> {
        EXPECT_TRUE(existia);
        vistos << velhos;
        co_return;
    };
    EXPECT_EQ(aguardar(arquivos_do_projeto::editarBytes(Zona{}, u"b.bin"_s, maiusculas, antes, projeto)),
              QByteArray("AB\0CD", 5));
    EXPECT_EQ(bytesDe(u"b.bin"_s), QByteArray("AB\0CD", 5));
    // One entry with the original bytes: the callback ran once and saw the file before the
    // transformation.
    EXPECT_EQ(vistos, QList<QByteArray>{QByteArray("ab\0cd", 5)});

    // Gives back the error text, or "(sem erro)" when nothing was thrown, so a lost refusal shows
    // up as a readable mismatch.
    const auto falha = [&](const QString& caminho) {
        try {
            aguardar(arquivos_do_projeto::editarBytes(Zona{}, caminho, maiusculas, {}, projeto));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return u"(sem erro)"_s;
    };
    // An edit needs an existing file; a missing one is reported with its full path and not treated
    // as empty.
    EXPECT_EQ(falha(u"nada.bin"_s), u"Arquivo não encontrado: "_s + raiz + u"/nada.bin"_s);
    EXPECT_EQ(falha(u"../fora.bin"_s), u"A operação precisa ficar dentro do projeto."_s);

    // Changed while the person looked at the approval: nothing written, the other bytes kept.
    ASSERT_TRUE(aguardar(servicos::store().setAprovarAntesDeGravar(true)));
    pessoa.respostas = {true};
    pessoa.durante = [&] { escreverArquivo(u"b.bin"_s, "de outra pessoa"); };
    // The transformation was worked out from the bytes read before the question, so writing it now
    // would discard the other person's contents.
    EXPECT_EQ(falha(u"b.bin"_s), u"O arquivo mudou durante a aprovação. Nada foi gravado."_s);
    EXPECT_EQ(bytesDe(u"b.bin"_s), "de outra pessoa");
}

TEST_F(FachadaDeArquivos, ByteWritesGiveTheModeAskedAndRefuseAFileWhoseModeChanged) {
    const auto modo = [&](const QString& relativo) {
        struct stat s {};
        // The mask drops the file type and keeps the permission and special bits. A file that is
        // missing gives -1, which equals no real mode.
        return ::stat(QFile::encodeName(raiz + u'/' + relativo).constData(), &s) == 0 ? int(s.st_mode & 07777)
                                                                                       : -1;
    };
    const auto gravar = [&](const QString& caminho, const QByteArray& bytes,
                            arquivos_do_projeto::ModosDaGravacao modos) {
        try {
            aguardar(arquivos_do_projeto::gravarBytes(Zona{}, caminho, bytes, projeto, true, modos));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return QString();
    };
    // The first mode is the one to give the file and the second is the one it must have before the
    // write. Without a second mode nothing is compared, as for this new file.
    EXPECT_EQ(gravar(u"run.sh"_s, "#!/bin/sh\n", {0750, std::nullopt}), QString());
    EXPECT_EQ(modo(u"run.sh"_s), 0750);
    // The file still has 0750 as expected, so the write goes on and changes both contents and
    // mode.
    EXPECT_EQ(gravar(u"run.sh"_s, "#!/bin/sh\necho\n", {0700, 0750}), QString());
    EXPECT_EQ(modo(u"run.sh"_s), 0700);
    EXPECT_EQ(bytesDe(u"run.sh"_s), "#!/bin/sh\necho\n");

    // Someone changed the bits since they were recorded: refused, the file as it was.
    ::chmod(QFile::encodeName(raiz + u"/run.sh"_s).constData(), 0755);
    // The disk has 0755 and 0700 was expected. The comparison comes before the write, so contents
    // and bits both stay.
    EXPECT_EQ(gravar(u"run.sh"_s, "outro\n", {0700, 0700}), u"checkpoint_mode_changed"_s);
    EXPECT_EQ(bytesDe(u"run.sh"_s), "#!/bin/sh\necho\n");
    EXPECT_EQ(gravar(u"novo.sh"_s, "x", {std::nullopt, 0644}), u"checkpoint_mode_changed"_s)
        << "no file has no mode";
    EXPECT_FALSE(QFileInfo::exists(raiz + u"/novo.sh"_s));
    // 01000 lies outside the nine permission bits and is refused as a bad argument, a different
    // exception type, which is why the gravar helper is not used here.
    EXPECT_THROW(aguardar(arquivos_do_projeto::gravarBytes(Zona{}, u"x.sh"_s, "x", projeto, true, {01000, {}})),
                 ErroDeArgumento);
    // Neither the writes that succeeded nor those refused leave a temporary file in the project,
    // hidden ones included.
    EXPECT_TRUE(QDir(raiz).entryList(QDir::Files | QDir::Hidden).filter(u".tmp"_s).isEmpty());
}
