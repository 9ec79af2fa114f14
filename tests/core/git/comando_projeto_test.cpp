// The project command runner against a real sshd on loopback and on this computer: git run
// in a project folder whose name needs quoting, arguments that reach git intact, output caps
// at the byte, and bounded file reads that refuse links, folders and paths that leave the
// project, on both sides.

#include "core/git/comando_projeto.h"

#include "apoio/repositorio_git.h"
#include "core/ferramentas/projeto_ssh_apoio.h"
#include "core/base/erros.h"

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

QByteArray conteudo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

class ComandoProjetoEmSsh : public projeto_ssh_teste::ProjetoEmSsh {
protected:
    void SetUp() override {
        projeto_ssh_teste::ProjetoEmSsh::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // A folder name a shell would take apart, run or expand.
        pastaEstranha = raiz + u"/a b'c $(touch invadido) \"d\""_s;
        apoio::criarRepositorio(pastaEstranha);
        remoto = projeto;
        remoto.caminho = pastaEstranha;
        local = remoto;
        local.onde = u"local"_s;
    }
    QString falha(std::function<void()> passo) {
        try {
            passo();
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return {};
    }
    ComandoProjeto comando(const Projeto& p) {
        return ComandoProjeto(p, terminal->clienteSsh(), [this] { ++validacoes; });
    }
    QString pastaEstranha;
    Projeto remoto;
    Projeto local;
    int validacoes = 0;
};

TEST_F(ComandoProjetoEmSsh, GitRunsInAQuotedFolderWithItsArgumentsIntactOnBothSides) {
    for (const Projeto& p : {remoto, local}) {
        SCOPED_TRACE(p.onde.toStdString());
        const ComandoProjeto c = comando(p);
        validacoes = 0;
        EXPECT_EQ(aguardar(c.topoDoRepositorio()), std::optional(pastaEstranha));
        // The validation runs before and after the run.
        EXPECT_GE(validacoes, 2);
        // git gives an argument back in its own quoting: what reached it is what was sent.
        const QString estranho = u"x'y $(touch invadido2) `id` \"z\""_s;
        const QStringList args{u"rev-parse"_s, u"--sq-quote"_s, estranho};
        const QString citado = aguardar(c.texto(args));
        EXPECT_EQ(citado, u" 'x'\\''y $(touch invadido2) `id` \"z\"'"_s);
        EXPECT_TRUE(aguardar(c.estado()).startsWith(u"## main"_s));
        EXPECT_EQ(aguardar(c.hashDoIndice()).size(), 64);
        const QStringList ruim{u"rev-parse"_s, u"--verify"_s, u"nao-existe"_s};
        EXPECT_EQ(falha([&] { aguardar(c.texto(ruim)); }), u"git_operation_failed"_s);
    }
    EXPECT_FALSE(QFileInfo::exists(raiz + u"/invadido"_s));
    EXPECT_FALSE(QFileInfo::exists(pastaEstranha + u"/invadido"_s));
    EXPECT_FALSE(QFileInfo::exists(pastaEstranha + u"/invadido2"_s));
    // A folder outside git: no top folder, an empty status.
    Projeto fora = remoto;
    fora.caminho = raiz;
    EXPECT_EQ(aguardar(comando(fora).topoDoRepositorio()), std::nullopt);
    EXPECT_EQ(aguardar(comando(fora).estado()), QString());
}

TEST_F(ComandoProjetoEmSsh, InputReachesTheServersGitAndARunWithoutAnExitStatusFails) {
    // Bytes on standard input, NUL and a line without its end included, reach git whole.
    const QByteArray bytes("linha 1\r\nsem fim \0 nul", 22);
    apoio::escreverArquivo(pastaEstranha + u"/entrada.bin"_s, bytes);
    const QString esperado = apoio::git(pastaEstranha, {u"hash-object"_s, u"entrada.bin"_s});
    for (const Projeto& p : {remoto, local}) {
        SCOPED_TRACE(p.onde.toStdString());
        ComandoProjeto::Opcoes comEntrada;
        comEntrada.entrada = bytes;
        const QStringList args{u"hash-object"_s, u"--stdin"_s};
        EXPECT_EQ(aguardar(comando(p).texto(args, comEntrada)), esperado);
    }
    // git killed on the server ends the session with a signal and no exit status: a failed run.
    const QStringList morre{u"-c"_s, u"alias.morrer=!kill -9 $PPID"_s, u"morrer"_s};
    const ComandoProjeto::Resultado r = aguardar(comando(remoto).git(morre));
    EXPECT_EQ(r.codigo, 1);
    EXPECT_EQ(falha([&] { aguardar(comando(remoto).texto(morre)); }), u"git_operation_failed"_s);
}

TEST_F(ComandoProjetoEmSsh, TheRepositorysOwnFilterNeverRunsOnEitherSide) {
    // A clean filter that leaves a mark when git runs it.
    const QString marca = raiz + u"/filtro-rodou"_s;
    apoio::git(pastaEstranha, {u"config"_s, u"filter.marca.clean"_s, u"touch '"_s + marca + u"'; cat"_s});
    apoio::escreverArquivo(pastaEstranha + u"/.gitattributes"_s, "*.txt filter=marca\n");
    apoio::escreverArquivo(pastaEstranha + u"/notas.txt"_s, "notas\n");
    const QStringList args{u"hash-object"_s, u"notas.txt"_s};
    for (const Projeto& p : {remoto, local}) {
        SCOPED_TRACE(p.onde.toStdString());
        // Switched off and required: git refuses to hash the file rather than skip the filter.
        EXPECT_ANY_THROW(aguardar(comando(p).texto(args)));
        EXPECT_FALSE(QFileInfo::exists(marca));
        // Without filters the same file hashes.
        const QStringList semFiltros{u"hash-object"_s, u"--no-filters"_s, u"notas.txt"_s};
        EXPECT_EQ(aguardar(comando(p).texto(semFiltros)).size(), 40);
    }
    // The plain git of the person would have run it: the mark is a real witness.
    apoio::git(pastaEstranha, {u"hash-object"_s, u"notas.txt"_s});
    EXPECT_TRUE(QFileInfo::exists(marca));
}

TEST_F(ComandoProjetoEmSsh, AStreamOfExactlyTheCapPassesAndOneByteMoreStopsTheRun) {
    apoio::escreverArquivo(pastaEstranha + u"/cem.bin"_s, QByteArray(100, 'x'));
    const QString blob = apoio::git(pastaEstranha, {u"hash-object"_s, u"-w"_s, u"cem.bin"_s});
    const QStringList args{u"cat-file"_s, u"blob"_s, blob};
    for (const Projeto& p : {remoto, local}) {
        SCOPED_TRACE(p.onde.toStdString());
        const ComandoProjeto c = comando(p);
        ComandoProjeto::Opcoes cabe;
        cabe.teto = 100;
        EXPECT_EQ(aguardar(c.git(args, cabe)).saida, QByteArray(100, 'x'));
        ComandoProjeto::Opcoes curto;
        curto.teto = 99;
        EXPECT_EQ(falha([&] { aguardar(c.git(args, curto)); }), u"project_output_limit"_s);
        ComandoProjeto::Opcoes zero;
        zero.teto = 0;
        EXPECT_EQ(falha([&] { aguardar(c.git(args, zero)); }), u"executor_unavailable"_s);
    }
    // Standard error alone past the cap fails the run too.
    const QStringList errado{u"cat-file"_s, u"blob"_s, QString(200, u'f')};
    ComandoProjeto::Opcoes curto;
    curto.teto = 40;
    EXPECT_EQ(falha([&] { aguardar(comando(remoto).git(errado, curto)); }), u"project_output_limit"_s);
    // Without a connection an SSH project has no runner.
    const ComandoProjeto semCliente(remoto, nullptr, nullptr);
    EXPECT_EQ(falha([&] { aguardar(semCliente.git(args)); }), u"executor_unavailable"_s);
}

TEST_F(ComandoProjetoEmSsh, BoundedReadsRefuseWhatLeavesTheProjectOrIsNoPlainFile) {
    apoio::escreverArquivo(pastaEstranha + u"/dentro/nota.txt"_s, "nota\n");
    apoio::escreverArquivo(pastaEstranha + u"/oito.bin"_s, QByteArray(8, 'o'));
    QTemporaryDir fora;
    apoio::escreverArquivo(fora.path() + u"/segredo.txt"_s, "segredo\n");
    ASSERT_TRUE(QFile::link(fora.path(), pastaEstranha + u"/elo"_s));
    ASSERT_TRUE(QFile::link(fora.path() + u"/segredo.txt"_s, pastaEstranha + u"/elo.txt"_s));
    struct Caso {
        const char* relativo;
        qint64 teto;
        const char* remoto;
        const char* local;
    };
    const Caso casos[] = {
        {"dentro/nota.txt", 8'388'608, "", ""},
        {"oito.bin", 8, "", ""},
        {"oito.bin", 7, "checkpoint_file_limit", "checkpoint_file_limit"},
        {"elo/segredo.txt", 8'388'608, "checkpoint_symlink", "checkpoint_symlink"},
        {"elo.txt", 8'388'608, "checkpoint_symlink", "checkpoint_symlink"},
        {"dentro", 8'388'608, "checkpoint_file_limit", "checkpoint_not_regular_file"},
        {"../fora.txt", 8'388'608, "invalid_checkpoint_path", "invalid_checkpoint_path"},
        {"dentro//nota.txt", 8'388'608, "invalid_checkpoint_path", "invalid_checkpoint_path"},
        {"/etc/passwd", 8'388'608, "invalid_checkpoint_path", "invalid_checkpoint_path"},
        {"dentro\\nota.txt", 8'388'608, "invalid_checkpoint_path", "invalid_checkpoint_path"},
    };
    for (const Caso& caso : casos)
        for (const Projeto& p : {remoto, local}) {
            SCOPED_TRACE(std::string(caso.relativo) + " " + p.onde.toStdString());
            const QString relativo = QString::fromUtf8(caso.relativo);
            const QString erro = falha([&] {
                const auto bytes = aguardar(ComandoProjeto::lerLimitado(
                    Permissoes::instance(), Zona{}, p, relativo, terminal->clienteSsh(), nullptr, caso.teto));
                EXPECT_TRUE(bytes);
                if (bytes) EXPECT_EQ(*bytes, conteudo(pastaEstranha + u'/' + relativo));
            });
            EXPECT_EQ(erro, QString::fromUtf8(p.remoto() ? caso.remoto : caso.local));
        }
    // Nothing there: none, on both sides.
    for (const Projeto& p : {remoto, local})
        EXPECT_EQ(aguardar(ComandoProjeto::lerLimitado(Permissoes::instance(), Zona{}, p, u"falta/nada.txt"_s,
                                                       terminal->clienteSsh(), nullptr, 10)),
                  std::nullopt);
    // An SSH project without its file channel cannot be read.
    EXPECT_EQ(falha([&] {
                  aguardar(ComandoProjeto::lerLimitado(Permissoes::instance(), Zona{}, remoto, u"oito.bin"_s,
                                                       nullptr, nullptr, 10));
              }),
              u"executor_unavailable"_s);
    // Files denied by the person: nothing is read.
    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::negar));
    EXPECT_EQ(falha([&] {
                  aguardar(ComandoProjeto::lerLimitado(Permissoes::instance(), Zona{}, remoto, u"oito.bin"_s,
                                                       terminal->clienteSsh(), nullptr, 10));
              }),
              u"project_files_denied"_s);
}

} // namespace
