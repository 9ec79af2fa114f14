// The executor file access and the guarded checkpoint writes on a project of a real sshd on
// loopback: reads and listings over SFTP, every link below the root refused, and a write
// whose target changed since leaving the target and no temporary file behind.

#include "apoio/acesso_do_processo.h"
#include "apoio/executor_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/checkpoints/acesso_do_projeto.h"
#include "core/checkpoints/checkpoint.h"
#include "core/ferramentas/projeto_ssh_apoio.h"
#include "core/projetos/arquivos_do_executor.h"
#include "core/projetos/arquivos_do_projeto.h"

#include "apoio/caminhos_hostis.h"
#include "core/app_state/servicos.h"

#include <QCoreApplication>
#include <QRegularExpression>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

class ExecutorEmSsh : public projeto_ssh_teste::ProjetoEmSsh {
protected:
    QString falha(std::function<void()> passo) {
        try {
            passo();
        } catch (const json::ErroDeFormato& e) {
            return QString::fromUtf8(e.what()).remove(u"FormatException: "_s);
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return {};
    }
};

} // namespace

TEST_F(ExecutorEmSsh, ReadsAndListsOverSftpAndRefusesLinks) {
    escrever(u"src/main.cpp"_s, "int main() {}\n");
    escrever(u".env"_s, "SEGREDO=1");
    escrever(u"real/nota.md"_s, "# nota\n");
    QDir().mkpath(raiz + u"/.git"_s);
    ASSERT_TRUE(QFile::link(raiz + u"/real"_s, raiz + u"/atalho"_s));
    ASSERT_TRUE(QFile::link(raiz + u"/real/nota.md"_s, raiz + u"/elo.md"_s));
    const auto sftp = terminal->clienteSsh();
    ASSERT_TRUE(sftp);

    const Json lido = aguardar(
        ArquivosDoExecutor::ler(servicos::projetos().anfitriao(), Zona{}, projeto, u"src/main.cpp"_s, sftp));
    EXPECT_EQ(lido["content"], "int main() {}\n");
    EXPECT_EQ(lido["size"], 14);
    EXPECT_EQ(lido["truncated"], false);

    const Json lista = aguardar(
        ArquivosDoExecutor::listar(servicos::projetos().anfitriao(), Zona{}, projeto, QString(), sftp));
    QStringList nomes;
    for (const Json& i : lista["items"])
        nomes << json::qs(i["name"]);
    // Links, ".git" and ".env" are left out; folders first.
    EXPECT_EQ(nomes, (QStringList{u"real"_s, u"src"_s})) << nomes.join(u", "_s).toStdString();

    EXPECT_EQ(falha([&] {
                  aguardar(ArquivosDoExecutor::ler(servicos::projetos().anfitriao(), Zona{}, projeto,
                                                   u"atalho/nota.md"_s, sftp));
              }),
              u"path_outside_project"_s);
    EXPECT_EQ(falha([&] {
                  aguardar(ArquivosDoExecutor::ler(servicos::projetos().anfitriao(), Zona{}, projeto,
                                                   u"elo.md"_s, sftp));
              }),
              u"path_outside_project"_s);
    EXPECT_EQ(falha([&] {
                  aguardar(ArquivosDoExecutor::listar(servicos::projetos().anfitriao(), Zona{}, projeto,
                                                      u"atalho"_s, sftp));
              }),
              u"path_outside_project"_s);
    EXPECT_EQ(falha([&] {
                  aguardar(ArquivosDoExecutor::listar(servicos::projetos().anfitriao(), Zona{}, projeto,
                                                      u".git"_s, sftp));
              }),
              u"sensitive_path"_s);
    EXPECT_EQ(falha([&] {
                  aguardar(ArquivosDoExecutor::ler(servicos::projetos().anfitriao(), Zona{}, projeto,
                                                   u"src"_s, sftp));
              }),
              u"file_type_not_readable"_s);

    escrever(u"grande.txt"_s, QByteArray(409'601, 'a'));
    const Json grande = aguardar(
        ArquivosDoExecutor::ler(servicos::projetos().anfitriao(), Zona{}, projeto, u"grande.txt"_s, sftp));
    EXPECT_EQ(grande["truncated"], true);
    EXPECT_EQ(grande["size"], 409'601);
    EXPECT_EQ(json::qs(grande["content"]).size(), 409'600);
}

TEST_F(ExecutorEmSsh, TheHostilePathsAreRefusedOverSftpAndNothingOutsideChanges) {
    const apoio::CenaHostil cena;
    // Every call walks the server afresh: the swap is simply there when it walks.
    ASSERT_TRUE(QDir(cena.raiz()).rename(u"troca"_s, u"troca-antes"_s));
    ASSERT_TRUE(QFile::link(cena.fora(), cena.raiz() + u"/troca"_s));
    Projeto hostil = projeto;
    hostil.caminho = cena.raiz();
    const auto sftp = terminal->clienteSsh();
    ASSERT_TRUE(sftp);
    const struct {
        apoio::TipoHostil tipo;
        const char16_t* leitura;
    } esperados[] = {
        {apoio::TipoHostil::linkParaArquivoFora, u"path_outside_project"},
        {apoio::TipoHostil::linkParaPastaFora, u"path_outside_project"},
        {apoio::TipoHostil::linkParaDevZero, u"path_outside_project"},
        {apoio::TipoHostil::linkTrocadoNaAbertura, u"path_outside_project"},
        {apoio::TipoHostil::lacoDeLinks, u"path_outside_project"},
        {apoio::TipoHostil::sobeComPontos, u"invalid_relative_path"},
        {apoio::TipoHostil::absolutoFora, u"invalid_relative_path"},
        // Never opened on the server: a FIFO there would hold its SFTP session.
        {apoio::TipoHostil::fifo, u"path_not_file"},
        {apoio::TipoHostil::soquete, u"path_not_file"},
        {apoio::TipoHostil::nomeComQuebra, u"invalid_relative_path"},
        {apoio::TipoHostil::nomeComControle, u"invalid_relative_path"},
        {apoio::TipoHostil::enorme, u"binary_file_not_readable"},
    };
    for (const apoio::CasoHostil& caso : cena.casos()) {
        SCOPED_TRACE(caso.nome);
        const auto esperado = std::find_if(std::begin(esperados), std::end(esperados),
                                           [&](const auto& e) { return e.tipo == caso.tipo; });
        ASSERT_NE(esperado, std::end(esperados));
        EXPECT_EQ(falha([&] {
                      aguardar(ArquivosDoExecutor::ler(servicos::projetos().anfitriao(), Zona{}, hostil,
                                                       caso.caminho, sftp));
                  }),
                  QString::fromUtf16(esperado->leitura));
        EXPECT_TRUE(cena.foraIntacto()) << cena.conteudoDeFora().toStdString();
    }
    EXPECT_EQ(falha([&] {
                  aguardar(ArquivosDoExecutor::listar(servicos::projetos().anfitriao(), Zona{}, hostil,
                                                      u"ligada"_s, sftp));
              }),
              u"path_outside_project"_s);

    // The model's writes, reads and removes through the file facade walk the same way.
    for (const QString& caminho : {u"ligado.txt"_s, u"ligada/segredo.txt"_s, u"zero.txt"_s, u"troca/segredo.txt"_s,
                                   u"laco-a.txt"_s, u"fila.txt"_s, u"soquete.txt"_s}) {
        SCOPED_TRACE(caminho.toStdString());
        const QString absoluto = cena.raiz() + u'/' + caminho;
        EXPECT_NE(falha([&] { aguardar(arquivos_do_projeto::gravarBytes(Zona{}, absoluto, "novo", hostil, true)); }),
                  QString());
        EXPECT_NE(falha([&] { aguardar(arquivos_do_projeto::lerBytes(Zona{}, absoluto, hostil, true)); }), QString());
        EXPECT_NE(falha([&] { aguardar(arquivos_do_projeto::remover(Zona{}, absoluto, hostil, {}, {}, true)); }),
                  QString());
        EXPECT_TRUE(cena.foraIntacto()) << cena.conteudoDeFora().toStdString();
    }
    EXPECT_TRUE(QFileInfo(cena.raiz() + u"/ligado.txt"_s).isSymLink()) << "a link is not removed as a file";
    // Inside, the same facade reads and writes as ever.
    aguardar(arquivos_do_projeto::gravarBytes(Zona{}, cena.raiz() + u"/novo.txt"_s, "dentro", hostil, true));
    EXPECT_EQ(aguardar(arquivos_do_projeto::lerBytes(Zona{}, cena.raiz() + u"/novo.txt"_s, hostil, true)), "dentro");
}

TEST_F(ExecutorEmSsh, AGuardedWriteWhoseTargetChangedLeavesItAndNoTemporaryFile) {
    escrever(u"a.txt"_s, "antes\n");
    const AcessoAosArquivos acesso =
        acesso_do_projeto::porSftp(apoio::acessoDoProcesso(), Zona{}, projeto, terminal->clienteSsh());
    // The checkpoint expected other bytes: refused before anything reaches the server.
    EXPECT_EQ(falha([&] {
                  aguardar(Checkpoints::gravarAtual(acesso, raiz + u"/a.txt"_s, "novo\n", Checkpoints::hash("outro"),
                                                    std::nullopt, std::nullopt));
              }),
              u"O arquivo mudou depois deste turno. Revise novamente."_s);
    EXPECT_EQ(ler(u"a.txt"_s), "antes\n");
    EXPECT_EQ(QDir(raiz).entryList(QDir::Files | QDir::Hidden), QStringList{u"a.txt"_s});

    // The expected bytes and a new mode: written, the mode exact.
    aguardar(Checkpoints::gravarAtual(acesso, raiz + u"/a.txt"_s, "novo\n", Checkpoints::hash("antes\n"),
                                      std::nullopt, 0640));
    EXPECT_EQ(ler(u"a.txt"_s), "novo\n");
    EXPECT_EQ(aguardar(Checkpoints::modoAtual(acesso, raiz + u"/a.txt"_s)), std::optional(0640));
    EXPECT_EQ(QDir(raiz).entryList(QDir::Files | QDir::Hidden), QStringList{u"a.txt"_s});

    // Below a link on the server: refused on read and on write.
    QDir().mkpath(raiz + u"/real"_s);
    ASSERT_TRUE(QFile::link(raiz + u"/real"_s, raiz + u"/elo"_s));
    escrever(u"real/b.txt"_s, "b");
    const QString bloqueado = u"Checkpoint bloqueado: caminho com link simbólico."_s;
    EXPECT_EQ(falha([&] { aguardar(Checkpoints::lerAtual(acesso, raiz + u"/elo/b.txt"_s)); }), bloqueado);
    EXPECT_EQ(falha([&] {
                  aguardar(Checkpoints::gravarAtual(acesso, raiz + u"/elo/b.txt"_s, "x", Checkpoints::hash("b"),
                                                    std::nullopt, std::nullopt));
              }),
              bloqueado);
    EXPECT_EQ(ler(u"real/b.txt"_s), "b");
}

TEST_F(ExecutorEmSsh, AGuardedWriteOfSeveralMegabytesEndsWholeAndInOrder) {
    // Numbered lines show a piece lost, doubled or out of place; the check before the replace
    // reads the whole old file back over the same connection.
    const auto linhas = [](qint64 tamanho, const QByteArray& marca) {
        QByteArray bytes;
        bytes.reserve(tamanho);
        for (int linha = 0; bytes.size() < tamanho; ++linha)
            bytes += marca + QByteArray::number(linha) + '\n';
        bytes.truncate(tamanho);
        return bytes;
    };
    const QByteArray antes = linhas(4 * 1'048'576, "antes ");
    const QByteArray depois = linhas(4 * 1'048'576 + 17, "depois ");
    escrever(u"g.txt"_s, antes);
    const AcessoAosArquivos acesso =
        acesso_do_projeto::porSftp(apoio::acessoDoProcesso(), Zona{}, projeto, terminal->clienteSsh());
    aguardar(Checkpoints::gravarAtual(acesso, raiz + u"/g.txt"_s, depois, Checkpoints::hash(antes),
                                      std::nullopt, std::nullopt));
    EXPECT_TRUE(ler(u"g.txt"_s) == depois) << "the bytes on the server differ from the ones written";
    EXPECT_EQ(QDir(raiz).entryList(QDir::Files | QDir::Hidden), QStringList{u"g.txt"_s});
    // And back, as a restore would.
    aguardar(Checkpoints::gravarAtual(acesso, raiz + u"/g.txt"_s, antes, Checkpoints::hash(depois),
                                      std::nullopt, std::nullopt));
    EXPECT_TRUE(ler(u"g.txt"_s) == antes);
}

TEST_F(ExecutorEmSsh, ARestoreChecksTheTargetOnceTheUploadIsDoneAndNeverWritesOverAChange) {
    // The file sessions note each request with its open flags.
    aguardar(servicos::terminais().fecharTodos());
    sshd.parar();
    sshd.registrarPedidosDeArquivos();
    ASSERT_TRUE(sshd.iniciar()) << sshd.registro().toStdString();
    terminal = servicos::terminais().de(apoio::executorDeTeste().conversaDeExecucao(u"c1"_s));
    aguardar(terminal->conectar(Servidor{projeto.host, projeto.usuario, projeto.porta, sshd.chaveAutorizada()}));
    ASSERT_TRUE(terminal->conectado());

    const QString a = raiz + u"/a.txt"_s;
    const QString b = raiz + u"/b.txt"_s;
    // More than one write request's worth, so the upload takes several.
    const QByteArray antesDeA = QByteArray(300'000, 'a') + "\n";
    escrever(u"a.txt"_s, antesDeA);
    escrever(u"b.txt"_s, "b0\n");
    CheckpointDoTurno c = Checkpoints::guardarAntes(std::nullopt, antesDeA, a, true, u"turno-ssh"_s, 0755);
    c = Checkpoints::guardarAntes(c, "b0\n", b, true, u"turno-ssh"_s);
    escrever(u"a.txt"_s, "a1\n");
    escrever(u"b.txt"_s, "b1\n");
    Checkpoints::guardarDepois(c, a, "a1\n", 0644);
    Checkpoints::guardarDepois(c, b, "b1\n");
    ASSERT_TRUE(QFile::setPermissions(a, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));

    // Someone else writes a.txt at the moment its before content has fully reached the
    // server, before it takes the file's place. The validator runs at every step of the
    // restore; it acts once it sees the finished temporary file.
    AcessoAosArquivos acesso =
        acesso_do_projeto::porSftp(apoio::acessoDoProcesso(), Zona{}, projeto, terminal->clienteSsh());
    QString temporarioVisto;
    acesso.validadores << [&] {
        if (!temporarioVisto.isEmpty()) return;
        const QStringList t = QDir(raiz).entryList({u".a.txt.*"_s}, QDir::Files | QDir::Hidden);
        if (t.size() != 1 || QFileInfo(raiz + u'/' + t[0]).size() != antesDeA.size()) return;
        temporarioVisto = t[0];
        QFile f(a);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("alheio\n");
    };
    ResultadoDeRestauracao r = aguardar(Checkpoints::restaurarEm(acesso, c, {}));
    const QRegularExpression nome(u"^\\.a\\.txt\\.lumora-restore-%1-\\d{16}\\.tmp$"_s.arg(QCoreApplication::applicationPid()));
    EXPECT_TRUE(nome.match(temporarioVisto).hasMatch()) << temporarioVisto.toStdString();
    // The failed change is itself undone first, and that undo is refused: the file is not as
    // the restore left it.
    EXPECT_EQ(r.erros, QStringList{u"O arquivo mudou depois deste turno. Revise novamente. · rollback: Destino "
                                   u"mudou durante o aceite; rollback bloqueado."_s});
    EXPECT_TRUE(r.restaurados.isEmpty());
    EXPECT_EQ(c.estado, u"parcial"_s);
    EXPECT_EQ(ler(u"a.txt"_s), "alheio\n") << "the change made during the upload stays";
    EXPECT_EQ(ler(u"b.txt"_s), "b1\n") << "the file restored first is rolled back";
    EXPECT_EQ(QDir(raiz).entryList(QDir::Files | QDir::Hidden), (QStringList{u"a.txt"_s, u"b.txt"_s}));

    // The temporary files were opened create, write, truncate and exclusive.
    QFile log(sshd.registroDeArquivos());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString registro = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(registro.contains(u"open \""_s + raiz + u'/' + temporarioVisto + u"\" flags WRITE,CREATE,TRUNCATE,EXCL"_s))
        << registro.toStdString();

    // With a.txt back as the turn left it, the restore goes through, the mode included.
    escrever(u"a.txt"_s, "a1\n");
    c.estado = u"ativo"_s;
    acesso.validadores.clear();
    r = aguardar(Checkpoints::restaurarEm(acesso, c, {}));
    EXPECT_TRUE(r.concluiu()) << r.erros.join(u'\n').toStdString();
    EXPECT_EQ(c.estado, u"restaurado"_s);
    EXPECT_EQ(ler(u"a.txt"_s), antesDeA);
    EXPECT_EQ(ler(u"b.txt"_s), "b0\n");
    EXPECT_EQ(aguardar(Checkpoints::modoAtual(acesso, a)), std::optional(0755));
    EXPECT_EQ(QDir(raiz).entryList(QDir::Files | QDir::Hidden), (QStringList{u"a.txt"_s, u"b.txt"_s}));
}
