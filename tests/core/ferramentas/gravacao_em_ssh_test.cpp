// A model's write to an SSH project over SFTP (a real sshd on loopback): the missing
// folders are made level by level, the bytes go through a hidden temporary file beside the
// target that never stays behind, and the old file's format is kept.

#include "apoio/executor_de_teste.h"
#include "core/base/erros.h"
#include "core/base/sinal_de_fim.h"
#include "core/permissoes/contexto_de_edicao.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "projeto_ssh_apoio.h"
#include "core/app_state/servicos.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

class GravacaoEmSsh : public projeto_ssh_teste::ProjetoEmSsh {
protected:
    QString gravarPelaIa(const QString& caminho, const QString& texto) {
        arquivos_do_projeto::OpcoesDeGravacaoDoProjeto opcoes;
        opcoes.porIA = true;
        try {
            apoio::aguardar(arquivos_do_projeto::gravar(Zona{}, caminho, texto, projeto, opcoes));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return {};
    }
    // Every entry under the project's folder, hidden ones too.
    QStringList tudo() const {
        QStringList l;
        QDirIterator it(raiz, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            l << QDir(raiz).relativeFilePath(it.next());
        l.sort();
        return l;
    }
};

} // namespace

TEST_F(GravacaoEmSsh, MakesTheFoldersAndLeavesNoTemporaryFile) {
    EXPECT_EQ(gravarPelaIa(u"a/b/c.txt"_s, u"um\ndois\n"_s), QString());
    EXPECT_EQ(ler(u"a/b/c.txt"_s), "um\ndois\n");
    EXPECT_EQ(tudo(), (QStringList{u"a"_s, u"a/b"_s, u"a/b/c.txt"_s}));

    // Over a CRLF file with a byte-order mark, the model's LF text takes both.
    escrever(u"crlf.txt"_s, "\xEF\xBB\xBFx\r\ny\r\n");
    EXPECT_EQ(gravarPelaIa(u"crlf.txt"_s, u"a\nb"_s), QString());
    EXPECT_EQ(ler(u"crlf.txt"_s), QByteArray("\xEF\xBB\xBF" "a\r\nb"));

    // A folder in the target's place is refused and nothing is left beside it.
    QDir(raiz).mkpath(u"pasta.txt/dentro"_s);
    EXPECT_EQ(gravarPelaIa(u"pasta.txt"_s, u"x"_s), u"Já existe uma pasta com esse nome: "_s + raiz + u"/pasta.txt"_s);
    EXPECT_EQ(tudo(), (QStringList{u"a"_s, u"a/b"_s, u"a/b/c.txt"_s, u"crlf.txt"_s, u"pasta.txt"_s,
                                   u"pasta.txt/dentro"_s}));
}

TEST_F(GravacaoEmSsh, ATurnStoppedWhileFoldersAreMadeMakesNoFurtherLevelNorTheFile) {
    // The turn ends as soon as the first new level exists on the server.
    const QString primeiro = raiz + u"/x"_s;
    const auto checagem = [primeiro] {
        if (QFileInfo::exists(primeiro)) throw ErroDeEstado(u"turno encerrado"_s);
    };
    QString falha;
    try {
        apoio::aguardar(ContextoDeEdicao::executar<void>(
            Zona{},
            [p = projeto](Zona zona) -> QCoro::Task<> {
                arquivos_do_projeto::OpcoesDeGravacaoDoProjeto opcoes;
                opcoes.porIA = true;
                co_await arquivos_do_projeto::gravar(zona, u"x/y/z.txt"_s, u"z"_s, p, opcoes);
            },
            std::make_shared<SinalDeFim>(), checagem));
    } catch (const ErroDeEstado& e) {
        falha = e.mensagem();
    }
    EXPECT_EQ(falha, u"turno encerrado"_s);
    EXPECT_EQ(tudo(), QStringList{u"x"_s}) << "no deeper level, no file, no temporary file";

    // A link on the way, anywhere below the root, is refused before anything is written.
    QDir(raiz).mkpath(u"real"_s);
    ASSERT_TRUE(QFile::link(raiz + u"/real"_s, raiz + u"/atalho"_s));
    EXPECT_EQ(gravarPelaIa(u"atalho/novo.txt"_s, u"n"_s), u"Checkpoint bloqueado: caminho com link simbólico."_s);
    EXPECT_FALSE(QFileInfo::exists(raiz + u"/real/novo.txt"_s));
}

TEST_F(GravacaoEmSsh, LargeFilesArriveWholeAndInOrder) {
    // Far above what one request to the server may carry: a file goes in many pieces, and
    // numbered lines show a piece lost, doubled or out of place. The 8 MB write replaces
    // the 1 MB file.
    for (const qint64 tamanho : {qint64(1'048'576), qint64(8 * 1'048'576)}) {
        QByteArray bytes;
        bytes.reserve(tamanho);
        for (int linha = 0; bytes.size() < tamanho; ++linha)
            bytes += "linha " + QByteArray::number(linha) + '\n';
        bytes.truncate(tamanho);
        EXPECT_EQ(gravarPelaIa(u"grande/g.txt"_s, QString::fromLatin1(bytes)), QString()) << tamanho;
        const QByteArray noServidor = ler(u"grande/g.txt"_s);
        EXPECT_EQ(noServidor.size(), tamanho);
        EXPECT_TRUE(noServidor == bytes) << "the bytes on the server differ from the " << tamanho << " written";
        EXPECT_EQ(tudo(), (QStringList{u"grande"_s, u"grande/g.txt"_s}));
    }
}

TEST_F(GravacaoEmSsh, AServerThatStopsMidFileKeepsTheOldOneAndNoTemporaryFile) {
    // The server's file session is ended by the system past 512 KiB, in the middle of the
    // write: the old file stays as it was and the temporary file goes, removed through a
    // new session since the one that wrote it is gone.
    servicos::terminais().fecharTodos();
    sshd.parar();
    sshd.limitarArquivosEmKib(512);
    ASSERT_TRUE(sshd.iniciar());
    terminal = servicos::terminais().de(apoio::executorDeTeste().conversaDeExecucao(u"c1"_s));
    apoio::aguardar(terminal->conectar(Servidor{projeto.host, projeto.usuario, projeto.porta, sshd.chaveAutorizada()}));
    ASSERT_TRUE(terminal->conectado());
    escrever(u"g.txt"_s, "antes\n");

    const QString falha = gravarPelaIa(u"g.txt"_s, QString(1'048'576, u'x'));
    EXPECT_TRUE(falha.startsWith(u"Não consegui gravar "_s + raiz + u"/g.txt: "_s)) << falha.toStdString();
    EXPECT_EQ(ler(u"g.txt"_s), "antes\n");
    EXPECT_EQ(tudo(), QStringList{u"g.txt"_s});

    // The connection still serves the next, smaller write.
    EXPECT_EQ(gravarPelaIa(u"g.txt"_s, u"depois\n"_s), QString());
    EXPECT_EQ(ler(u"g.txt"_s), "depois\n");
}

TEST_F(GravacaoEmSsh, ByteWritesGiveTheModeAskedAndRefuseAFileWhoseModeChanged) {
    const auto modo = [&](const QString& relativo) {
        struct stat s {};
        return ::lstat(QFile::encodeName(raiz + u'/' + relativo).constData(), &s) == 0 ? int(s.st_mode & 07777)
                                                                                        : -1;
    };
    const auto gravar = [&](const QString& caminho, const QByteArray& bytes,
                            arquivos_do_projeto::ModosDaGravacao modos) {
        try {
            apoio::aguardar(arquivos_do_projeto::gravarBytes(Zona{}, caminho, bytes, projeto, true, modos));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return QString();
    };
    // 0777 is more than the server's umask lets a new file have: the bits are set exactly.
    EXPECT_EQ(gravar(u"bin/run.sh"_s, "#!/bin/sh\n", {0777, std::nullopt}), QString());
    EXPECT_EQ(modo(u"bin/run.sh"_s), 0777);
    EXPECT_EQ(gravar(u"bin/run.sh"_s, "#!/bin/sh\necho\n", {0700, 0777}), QString());
    EXPECT_EQ(modo(u"bin/run.sh"_s), 0700);
    EXPECT_EQ(ler(u"bin/run.sh"_s), "#!/bin/sh\necho\n");
    // Without modes the old file's stay.
    EXPECT_EQ(gravar(u"bin/run.sh"_s, "#!/bin/sh\n", {}), QString());
    EXPECT_EQ(modo(u"bin/run.sh"_s), 0700);

    // Someone changed the bits since they were recorded: refused, the file as it was.
    ::chmod(QFile::encodeName(raiz + u"/bin/run.sh"_s).constData(), 0755);
    EXPECT_EQ(gravar(u"bin/run.sh"_s, "outro\n", {0700, 0700}), u"checkpoint_mode_changed"_s);
    EXPECT_EQ(ler(u"bin/run.sh"_s), "#!/bin/sh\n");
    EXPECT_EQ(modo(u"bin/run.sh"_s), 0755);
    EXPECT_EQ(gravar(u"novo.sh"_s, "x", {std::nullopt, 0644}), u"checkpoint_mode_changed"_s)
        << "no file has no mode";
    EXPECT_EQ(tudo(), (QStringList{u"bin"_s, u"bin/run.sh"_s}));
}

TEST_F(GravacaoEmSsh, AFailedRenameLeavesTheOldFileAndNoTemporaryFile) {
    // An immutable target cannot be replaced, not even by root: the temporary file is
    // written and then cannot take its name.
    escrever(u"a/b/c.txt"_s, "antes\n");
    const QString alvo = raiz + u"/a/b/c.txt"_s;
    if (QProcess::execute(u"chattr"_s, {u"+i"_s, alvo}) != 0)
        GTEST_SKIP() << "chattr +i is not available on this file system";
    const QString falha = gravarPelaIa(u"a/b/c.txt"_s, u"depois\n"_s);
    QProcess::execute(u"chattr"_s, {u"-i"_s, alvo});
    EXPECT_TRUE(falha.startsWith(u"Não consegui gravar "_s + alvo + u": "_s)) << falha.toStdString();
    EXPECT_EQ(ler(u"a/b/c.txt"_s), "antes\n");
    EXPECT_EQ(tudo(), (QStringList{u"a"_s, u"a/b"_s, u"a/b/c.txt"_s}));
}
