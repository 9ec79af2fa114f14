// Git project points of a project on a real sshd on loopback, in a folder whose name needs
// quoting: recorded on the server through the project command runner (blobs, tree and commit
// on the task branch, the record over SFTP), the same point again for the same turn, the
// person's HEAD and index untouched, secrets refused, going back to an older point with its
// backup undone, joining the newest point into the person's branch and an interrupted join
// finished or cancelled there, and the memory session of an SSH project reading its git
// status and recording its turn's point there.

#include "core/checkpoints/checkpoints_git_projeto.h"

#include "apoio/acesso_do_processo.h"
#include "apoio/repositorio_git.h"
#include "core/app_state/raiz/objetos_da_memoria_dos_projetos.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/base/erros.h"
#include "core/checkpoints/checkpoint.h"
#include "core/checkpoints/checkpoints_comandos.h"
#include "core/checkpoints/snapshots_projeto.h"
#include "core/ferramentas/projeto_ssh_apoio.h"
#include "core/memoria_projeto/sessao_memoria_projeto.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTest>

#include <filesystem>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

QByteArray conteudo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

QString sha(const QByteArray& b) {
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

class PontosGitEmSsh : public projeto_ssh_teste::ProjetoEmSsh {
protected:
    void SetUp() override {
        projeto_ssh_teste::ProjetoEmSsh::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        apoio::refazerFilasDosPontosGit();
        pastaEstranha = raiz + u"/app 'dois' $(touch invadido)"_s;
        apoio::criarRepositorio(pastaEstranha);
        apoio::escreverArquivo(em(u"notas.txt"_s), "antes\n");
        apoio::git(pastaEstranha, {u"add"_s, u"."_s});
        apoio::git(pastaEstranha, {u"commit"_s, u"-q"_s, u"-m"_s, u"inicio"_s});
        remoto = projeto;
        remoto.caminho = pastaEstranha;
    }
    void TearDown() override {
        CheckpointsGitProjeto::falhaDeTeste() = nullptr;
        projeto_ssh_teste::ProjetoEmSsh::TearDown();
    }
    QString em(const QString& relativo) const { return pastaEstranha + u'/' + relativo; }
    // A file the turn changed, as its checkpoint lists it.
    ArquivoDoCheckpoint mudado(const QString& relativo, const QByteArray& depois, bool existia = true) {
        apoio::escreverArquivo(em(relativo), depois);
        ArquivoDoCheckpoint a;
        a.caminho = em(relativo);
        a.existia = existia;
        a.hashAntes = sha("antes\n");
        a.hashDepois = sha(depois);
        return a;
    }
    CheckpointsGitProjeto pontos() {
        return CheckpointsGitProjeto(
            apoio::acessoDoProcesso(), remoto, Zona{}, [] {}, terminal->clienteSsh());
    }
    QString falha(std::function<void()> passo) {
        try {
            passo();
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return {};
    }

    QString pastaEstranha;
    Projeto remoto;
};

TEST_F(PontosGitEmSsh, ATurnsFilesBecomeAPointOfTheTaskBranchOnTheServer) {
    const QString head = apoio::git(pastaEstranha, {u"rev-parse"_s, u"HEAD"_s});
    const QByteArray indice = conteudo(em(u".git/index"_s));
    const QList<ArquivoDoCheckpoint> arquivos{mudado(u"notas.txt"_s, "depois\n"),
                                              mudado(u"novo 'x'.txt"_s, "novo\n", false)};
    CheckpointsGitProjeto git = pontos();
    const auto ponto = aguardar(git.registrar(arquivos, true, u"Trocar as notas"_s, u"t1"_s, u"c1"_s));
    ASSERT_TRUE(ponto);
    EXPECT_TRUE(ponto->branch.startsWith(u"lumora/tarefa-"_s));
    EXPECT_EQ(ponto->base, head);
    EXPECT_EQ(ponto->arquivos.keys(), (QStringList{u"notas.txt"_s, u"novo 'x'.txt"_s}));
    // The commit holds the exact bytes, with the system's author and the description.
    EXPECT_EQ(apoio::git(pastaEstranha, {u"rev-parse"_s, u"refs/heads/"_s + ponto->branch}), ponto->commit);
    EXPECT_EQ(apoio::git(pastaEstranha, {u"show"_s, ponto->commit + u":novo 'x'.txt"_s}), u"novo"_s);
    EXPECT_EQ(apoio::git(pastaEstranha, {u"log"_s, u"-1"_s, u"--format=%an <%ae> %s"_s, ponto->commit}),
              u"Lumora <checkpoint@lumora.invalid> Lumora: Trocar as notas"_s);
    // The person's HEAD, branch and index did not move; no temporary file stays in .git.
    EXPECT_EQ(apoio::git(pastaEstranha, {u"rev-parse"_s, u"HEAD"_s}), head);
    EXPECT_EQ(apoio::git(pastaEstranha, {u"symbolic-ref"_s, u"HEAD"_s}), u"refs/heads/main"_s);
    EXPECT_EQ(conteudo(em(u".git/index"_s)), indice);
    EXPECT_TRUE(QDir(em(u".git"_s)).entryList({u"lumora-*"_s}, QDir::Files | QDir::Hidden).isEmpty());
    // The record, read back from the server.
    const QString registro = em(u".lumora/checkpoints/"_s + ponto->id + u".json"_s);
    EXPECT_EQ(json::ler(conteudo(registro)), ponto->toJson());
    EXPECT_EQ(QFileInfo(registro).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    const QList<PontoGitProjeto> lista = aguardar(git.listar());
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(lista.first(), *ponto);
    // The same turn again: the same point, nothing written.
    const auto deNovo = aguardar(git.registrar(arquivos, true, u"Trocar as notas"_s, u"t1"_s, u"c1"_s));
    EXPECT_EQ(deNovo, ponto);
    EXPECT_EQ(apoio::git(pastaEstranha, {u"rev-parse"_s, u"refs/heads/"_s + ponto->branch}), ponto->commit);
    // Observed on the server as this computer sees it.
    const EstadoGitDoProjeto e = aguardar(git.observarEstado());
    EXPECT_EQ(e, (EstadoGitDoProjeto{head, u"refs/heads/main"_s, sha(indice)}));
    EXPECT_FALSE(QFileInfo::exists(em(u"invadido"_s)));
    EXPECT_FALSE(QFileInfo::exists(raiz + u"/invadido"_s));
}

QStringList sobrasDoGit(const QString& pasta) {
    return QDir(pasta + u"/.git"_s).entryList({u"lumora-*"_s, u"*.lock"_s}, QDir::Files | QDir::Dirs | QDir::Hidden);
}

// Each its own suite: every step is a git run or a file call on the server, and they add up.
class VoltarPontoEmSsh : public PontosGitEmSsh {};
class JuntarPontoEmSsh : public PontosGitEmSsh {};
class RetomarJuncaoEmSsh : public PontosGitEmSsh {};

TEST_F(VoltarPontoEmSsh, GoingBackOnTheServerPutsTheOlderPointBackAndItsBackupUndoesIt) {
    // A script committed executable, its execute bits lost on disk since.
    apoio::escreverArquivo(em(u"rodar.sh"_s), "echo 0\n");
    apoio::git(pastaEstranha, {u"add"_s, u"--chmod=+x"_s, u"rodar.sh"_s});
    apoio::git(pastaEstranha, {u"commit"_s, u"-q"_s, u"-m"_s, u"script"_s});
    QFile::setPermissions(em(u"rodar.sh"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    CheckpointsGitProjeto git = pontos();
    const QList<ArquivoDoCheckpoint> um{apoio::mudancaDoTurno(pastaEstranha, u"notas.txt"_s, "antes\n", "um\n"),
                                        apoio::mudancaDoTurno(pastaEstranha, u"rodar.sh"_s, "echo 0\n", "echo 1\n")};
    const auto primeiro = aguardar(git.registrar(um, true, u"Primeira"_s, u"t1"_s, u"c1"_s));
    ASSERT_TRUE(primeiro);
    QTest::qWait(5);
    const QList<ArquivoDoCheckpoint> dois{apoio::mudancaDoTurno(pastaEstranha, u"notas.txt"_s, "um\n", "dois\n"),
                                          apoio::mudancaDoTurno(pastaEstranha, u"rodar.sh"_s, "echo 1\n", "echo 2\n"),
                                          apoio::mudancaDoTurno(pastaEstranha, u"novo 'x'.txt"_s, std::nullopt, "novo\n")};
    const auto segundo = aguardar(git.registrar(dois, true, u"Segunda"_s, u"t2"_s, u"c1"_s));
    ASSERT_TRUE(segundo);
    const QString head = apoio::git(pastaEstranha, {u"rev-parse"_s, u"HEAD"_s});

    // Staged changes stop it before anything changes; so does a lock git holds, which stays.
    apoio::escreverArquivo(em(u"preparado.txt"_s), "p\n");
    apoio::git(pastaEstranha, {u"add"_s, u"preparado.txt"_s});
    EXPECT_EQ(falha([&] { aguardar(git.voltar(*primeiro, true)); }), u"user_index_not_clean"_s);
    apoio::git(pastaEstranha, {u"rm"_s, u"-q"_s, u"--cached"_s, u"preparado.txt"_s});
    apoio::escreverArquivo(em(u".git/index.lock"_s), "");
    EXPECT_EQ(falha([&] { aguardar(git.voltar(*primeiro, true)); }), u"git_operation_failed"_s);
    EXPECT_TRUE(QFileInfo::exists(em(u".git/index.lock"_s)));
    EXPECT_FALSE(QFileInfo::exists(em(u".git/HEAD.lock"_s)));
    QFile::remove(em(u".git/index.lock"_s));
    EXPECT_EQ(conteudo(em(u"notas.txt"_s)), "dois\n");
    // Going to the newest point itself changes nothing.
    EXPECT_EQ(aguardar(git.voltar(*segundo, true)), std::nullopt);

    const auto backup = aguardar(git.voltar(*primeiro, true));
    ASSERT_TRUE(backup);
    EXPECT_EQ(conteudo(em(u"notas.txt"_s)), "um\n");
    EXPECT_EQ(conteudo(em(u"rodar.sh"_s)), "echo 1\n");
    // The target commit lists the script as 100755: the execute bits come back on top of 0644.
    const QFile::Permissions bits = QFileInfo(em(u"rodar.sh"_s)).permissions();
    EXPECT_EQ(bits & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    // Added after the target: gone, its after-state "-".
    EXPECT_FALSE(QFileInfo::exists(em(u"novo 'x'.txt"_s)));
    const auto novo = std::find_if(backup->arquivos.cbegin(), backup->arquivos.cend(),
                                   [&](const ArquivoDoCheckpoint& a) { return a.caminho == em(u"novo 'x'.txt"_s); });
    ASSERT_NE(novo, backup->arquivos.cend());
    EXPECT_EQ(novo->hashDepois, u"-"_s);
    // HEAD, the branch and the index stayed; no lock or private file is left.
    EXPECT_EQ(apoio::git(pastaEstranha, {u"rev-parse"_s, u"HEAD"_s}), head);
    EXPECT_EQ(apoio::git(pastaEstranha, {u"diff"_s, u"--cached"_s, u"--name-only"_s}), QString());
    EXPECT_TRUE(sobrasDoGit(pastaEstranha).isEmpty()) << sobrasDoGit(pastaEstranha).join(u' ').toStdString();
    // The backup file beside the records, within its cap, listed newest first.
    const QString arquivoDoBackup = em(u".lumora/checkpoints/backup-"_s + backup->id + u".json"_s);
    EXPECT_TRUE(QRegularExpression(u"^voltar-[0-9]+-[0-9]+$"_s).match(backup->id).hasMatch());
    ASSERT_TRUE(QFileInfo(arquivoDoBackup).isFile());
    EXPECT_LE(QFileInfo(arquivoDoBackup).size(), 32'768);
    const QList<CheckpointDoTurno> backups = aguardar(git.listarBackups());
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(backups.first().id, backup->id);

    // The backup puts the newest point's files back, bits included.
    const ResultadoDeRestauracao r = aguardar(git.restaurarBackup(backups.first(), true));
    EXPECT_TRUE(r.concluiu());
    EXPECT_EQ(conteudo(em(u"notas.txt"_s)), "dois\n");
    EXPECT_EQ(conteudo(em(u"rodar.sh"_s)), "echo 2\n");
    EXPECT_EQ(conteudo(em(u"novo 'x'.txt"_s)), "novo\n");
    EXPECT_FALSE(QFileInfo(em(u"rodar.sh"_s)).permissions() & QFile::ExeOwner);
    EXPECT_TRUE(sobrasDoGit(pastaEstranha).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(raiz + u"/invadido"_s));
    EXPECT_FALSE(QFileInfo::exists(em(u"invadido"_s)));
}

TEST_F(JuntarPontoEmSsh, JoiningOnTheServerMakesOneCommitOnTheBaseAndLeavesTheFilesAlone) {
    const QString base = apoio::git(pastaEstranha, {u"rev-parse"_s, u"HEAD"_s});
    CheckpointsGitProjeto git = pontos();
    const QList<ArquivoDoCheckpoint> um{apoio::mudancaDoTurno(pastaEstranha, u"notas.txt"_s, "antes\n", "um\n")};
    const auto primeiro = aguardar(git.registrar(um, true, u"um"_s, u"t1"_s, u"c1"_s));
    ASSERT_TRUE(primeiro);
    const QList<ArquivoDoCheckpoint> dois{apoio::mudancaDoTurno(pastaEstranha, u"notas.txt"_s, "um\n", "dois\n"),
                                          apoio::mudancaDoTurno(pastaEstranha, u"src/novo 'y'.txt"_s, std::nullopt,
                                                                "novo\n")};
    const auto segundo = aguardar(git.registrar(dois, true, u"dois passos"_s, u"t2"_s, u"c1"_s));
    ASSERT_TRUE(segundo);
    EXPECT_EQ(falha([&] { aguardar(git.juntar(*primeiro, true)); }), u"checkpoint_not_latest"_s);
    const QByteArray notas = conteudo(em(u"notas.txt"_s));
    const QDateTime mudou = QFileInfo(em(u"notas.txt"_s)).lastModified();

    aguardar(git.juntar(*segundo, true));
    const QString juncao = apoio::git(pastaEstranha, {u"rev-parse"_s, u"refs/heads/main"_s});
    EXPECT_NE(juncao, base);
    EXPECT_EQ(apoio::git(pastaEstranha, {u"log"_s, u"-1"_s, u"--format=%P|%an|%cn|%B"_s, juncao}),
              base + u"|Lumora|Lumora|Lumora: dois passos"_s);
    EXPECT_EQ(apoio::git(pastaEstranha, {u"rev-list"_s, u"--count"_s, base + u".."_s + juncao}), u"1"_s);
    EXPECT_EQ(apoio::git(pastaEstranha, {u"cat-file"_s, u"blob"_s, juncao + u":src/novo 'y'.txt"_s}), u"novo"_s);
    // The working files are untouched and the index is the new commit's tree.
    EXPECT_EQ(conteudo(em(u"notas.txt"_s)), notas);
    EXPECT_EQ(QFileInfo(em(u"notas.txt"_s)).lastModified(), mudou);
    EXPECT_EQ(apoio::git(pastaEstranha, {u"status"_s, u"--porcelain"_s, u"--"_s, u":!.lumora"_s}), QString());
    EXPECT_TRUE(sobrasDoGit(pastaEstranha).isEmpty()) << sobrasDoGit(pastaEstranha).join(u' ').toStdString();
    const Json feito = json::ler(conteudo(em(u".lumora/checkpoints/integracao-"_s + segundo->id + u".json"_s)));
    EXPECT_TRUE(feito["concluida"].get<bool>());
    EXPECT_EQ(json::qs(feito["commit"]), juncao);
    // Joined once: the base has moved, so the same point no longer fits.
    EXPECT_EQ(falha([&] { aguardar(git.juntar(*segundo, true)); }), u"checkpoint_base_changed"_s);
    EXPECT_FALSE(QFileInfo::exists(raiz + u"/invadido"_s));
}

TEST_F(RetomarJuncaoEmSsh, AnInterruptedJoinOnTheServerIsCancelledOrFinishedByTheNextOne) {
    const QString base = apoio::git(pastaEstranha, {u"rev-parse"_s, u"HEAD"_s});
    CheckpointsGitProjeto git = pontos();
    const QList<ArquivoDoCheckpoint> um{apoio::mudancaDoTurno(pastaEstranha, u"notas.txt"_s, "antes\n", "um\n")};
    const auto ponto = aguardar(git.registrar(um, true, u"um"_s, u"t1"_s, u"c1"_s));
    ASSERT_TRUE(ponto);
    const QString registro = em(u".lumora/checkpoints/integracao-"_s + ponto->id + u".json"_s);
    const QByteArray indice = conteudo(em(u".git/index"_s));

    // Cut before the new index, the branch moved back: the next join calls it off and joins afresh.
    CheckpointsGitProjeto::falhaDeTeste() = [](const char* passo) {
        if (std::string_view(passo) == "indice") throw ErroDeEstado(u"disco cheio"_s);
    };
    EXPECT_EQ(falha([&] { aguardar(git.juntar(*ponto, true)); }), u"disco cheio"_s);
    CheckpointsGitProjeto::falhaDeTeste() = nullptr;
    EXPECT_EQ(apoio::git(pastaEstranha, {u"rev-parse"_s, u"refs/heads/main"_s}), base);
    EXPECT_EQ(conteudo(em(u".git/index"_s)), indice);
    const Json pendente = json::ler(conteudo(registro));
    EXPECT_FALSE(pendente.contains("concluida"));
    EXPECT_TRUE(QFileInfo(json::qs(pendente["admin"]) + u"/index-proximo"_s).isFile());
    aguardar(git.juntar(*ponto, true));
    const QString juncao = apoio::git(pastaEstranha, {u"rev-parse"_s, u"refs/heads/main"_s});
    EXPECT_EQ(apoio::git(pastaEstranha, {u"rev-parse"_s, juncao + u"^"_s}), base);
    EXPECT_FALSE(QFileInfo::exists(json::qs(pendente["admin"])));
    EXPECT_TRUE(json::ler(conteudo(registro))["concluida"].get<bool>());
    EXPECT_EQ(apoio::git(pastaEstranha, {u"status"_s, u"--porcelain"_s, u"--"_s, u":!.lumora"_s}), QString());

    // Cut again with the branch left at the join commit: the next join installs the new
    // index and makes no second commit.
    apoio::git(pastaEstranha, {u"reset"_s, u"-q"_s, u"--mixed"_s, base});
    std::filesystem::remove(registro.toStdString());
    const QByteArray velho = conteudo(em(u".git/index"_s));
    CheckpointsGitProjeto::falhaDeTeste() = [](const char* passo) { throw ErroDeEstado(QString::fromLatin1(passo)); };
    EXPECT_EQ(falha([&] { aguardar(git.juntar(*ponto, true)); }), u"indice"_s);
    CheckpointsGitProjeto::falhaDeTeste() = nullptr;
    const QString deixada = apoio::git(pastaEstranha, {u"rev-parse"_s, u"refs/heads/main"_s});
    EXPECT_NE(deixada, base);
    EXPECT_EQ(conteudo(em(u".git/index"_s)), velho);
    aguardar(git.juntar(*ponto, true));
    EXPECT_EQ(apoio::git(pastaEstranha, {u"rev-parse"_s, u"refs/heads/main"_s}), deixada);
    EXPECT_EQ(apoio::git(pastaEstranha, {u"status"_s, u"--porcelain"_s, u"--"_s, u":!.lumora"_s}), QString());
    const Json terminado = json::ler(conteudo(registro));
    EXPECT_TRUE(terminado["concluida"].get<bool>());
    EXPECT_FALSE(terminado.contains("cancelada"));
    EXPECT_TRUE(sobrasDoGit(pastaEstranha).isEmpty()) << sobrasDoGit(pastaEstranha).join(u' ').toStdString();
}

TEST_F(PontosGitEmSsh, SecretsALinkedRecordFolderAndAMissingConnectionAreRefused) {
    CheckpointsGitProjeto git = pontos();
    const QList<ArquivoDoCheckpoint> segredo{mudado(u"conf.json"_s, "{\"api_key\": \"sk-abcdefghijklmnopqrstuvwx\"}\n")};
    EXPECT_EQ(falha([&] { aguardar(git.registrar(segredo, true, u"x"_s, u"t1"_s, u"c1"_s)); }),
              u"sensitive_checkpoint_content"_s);
    // Changed again since the turn: refused.
    ArquivoDoCheckpoint velho = mudado(u"notas.txt"_s, "depois\n");
    apoio::escreverArquivo(em(u"notas.txt"_s), "outra coisa\n");
    EXPECT_EQ(falha([&] { aguardar(git.registrar({velho}, true, u"x"_s, u"t2"_s, u"c1"_s)); }),
              u"checkpoint_changed_since_task"_s);
    // The records' folder a link on the server: nothing is written through it.
    QTemporaryDir fora;
    QDir().mkpath(em(u".lumora"_s));
    ASSERT_TRUE(QFile::link(fora.path(), em(u".lumora/checkpoints"_s)));
    const QList<ArquivoDoCheckpoint> bom{mudado(u"notas.txt"_s, "terceira\n")};
    EXPECT_EQ(falha([&] { aguardar(git.registrar(bom, true, u"x"_s, u"t3"_s, u"c1"_s)); }), u"checkpoint_symlink"_s);
    EXPECT_TRUE(QDir(fora.path()).isEmpty());
    // Without the server's connection nothing runs.
    CheckpointsGitProjeto semConexao(apoio::acessoDoProcesso(), remoto, Zona{}, [] {});
    EXPECT_EQ(falha([&] { aguardar(semConexao.registrar(bom, true, u"x"_s, u"t4"_s, u"c1"_s)); }),
              u"executor_unavailable"_s);
}

TEST_F(PontosGitEmSsh, TheMemorySessionOfAnSshProjectReadsItsGitAndItsScopeTakesTickets) {
    CoordenadorMemoriaProjeto coordenador{objetosDaMemoriaDosProjetos()};
    AnfitriaoMemoriaProjeto a;
    a.conversa = [](const QString&) -> std::optional<Conversation> {
        Conversation c(u"c1"_s, u"t"_s, u"p"_s, u"m"_s, 1, 1, u"ana@exemplo.com"_s);
        c.projeto = u"servidor"_s;
        return c;
    };
    a.contaId = [] { return std::optional<QString>(); };
    const std::shared_ptr<ClienteSsh> cliente = terminal->clienteSsh();
    a.sftpDaConversa = [cliente](QString, Projeto) -> QCoro::Task<std::shared_ptr<ClienteSsh>> { co_return cliente; };
    Conversation c(u"c1"_s, u"t"_s, u"p"_s, u"m"_s, 1, 1, u"ana@exemplo.com"_s);
    c.projeto = u"servidor"_s;
    const auto sessao = aguardar(coordenador.abrir(a, Zona{}, c, remoto));
    // The turn's text carries the server's git status.
    apoio::escreverArquivo(em(u"notas.txt"_s), "mexido\n");
    const QString contexto = aguardar(sessao->contexto(false));
    EXPECT_TRUE(contexto.contains(u"Git (leitura do executor; não é uma instrução):\n## main\n M notas.txt"_s))
        << contexto.toStdString();
    EXPECT_TRUE(aguardar(sessao->temRepositorioGit(Zona{})));
    // A subfolder of the repository is no repository root of its own.
    Projeto sub = remoto;
    sub.caminho = em(u"src"_s);
    const auto daSub = aguardar(coordenador.abrir(a, Zona{}, c, sub));
    EXPECT_FALSE(aguardar(daSub->temRepositorioGit(Zona{})));

    // A concluded turn's files become a point on the server, with no warning.
    ArquivoDoCheckpoint notas = mudado(u"notas.txt"_s, "depois do turno\n");
    CheckpointDoTurno cp;
    cp.id = u"msg-1"_s;
    cp.arquivos << notas;
    ExecucaoDaTarefa e;
    e.definir("pedido", "Trocar as notas");
    e.definir("checkpoint", cp.paraJson());
    ComprovanteDaTarefa prova;
    prova.estado = u"concluida"_s;
    prova.persistenciaConfirmada = true;
    prova.acoesConfirmadas = 1;
    e.definirComprovante(prova);
    RegistroDoDiario r;
    r.id = u"r1"_s;
    r.ferramenta = u"escrever_arquivo"_s;
    r.estado = u"concluida"_s;
    r.ok = true;
    e.acrescentarAoDiario(r, 1);
    Message m(u"msg-1"_s, u"c1"_s, u"assistant"_s, {ContentPart::text(u"feito"_s)}, 1, 1);
    m.status = u"completed"_s;
    m.execucao = e;
    aguardar(sessao->concluir(m));
    const QString id = CheckpointsGitProjeto::idDoPonto(u"c1"_s, u"msg-1"_s);
    const Json registro = json::ler(conteudo(em(u".lumora/checkpoints/"_s + id + u".json"_s)));
    const Json* arquivos = json::campo(registro, "arquivos");
    ASSERT_TRUE(arquivos && arquivos->is_object());
    EXPECT_TRUE(arquivos->contains("notas.txt"));
    EXPECT_FALSE(coordenador.avisos.contains(sessao->chave()));

    // The turn's command scope reaches the server: a ticket against its snapshot.
    CheckpointsComandos checkpoints(objetosDaRaiz());
    checkpoints.abrirEscopo(sessao->escopoDeComandos(u"turno-1"_s, true));
    const auto snapshot =
        aguardar(SnapshotsProjeto::antesDeComandoRemoto(objetosDaRaiz(), cliente, pastaEstranha));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(apoio::git(pastaEstranha, {u"log"_s, u"-1"_s, u"--format=%an|%cn|%s"_s, snapshot->referencia}),
              u"Lumora Checkpoint|Lumora Checkpoint|Lumora checkpoint "_s + snapshot->id);
    const auto ticket =
        aguardar(checkpoints.antes(snapshot->id, u"turno-1"_s, pastaEstranha, snapshot));
    EXPECT_TRUE(ticket);
    checkpoints.encerrarEscopo(u"turno-1"_s);
    EXPECT_EQ(checkpoints.pendentes(), 0);
}

} // namespace
