// Git project points of a project on a real sshd on loopback, in a folder whose name needs
// quoting: recorded on the server through the project command runner (blobs, tree and commit
// on the task branch, the record over SFTP), the same point again for the same turn, the
// person's HEAD and index untouched, secrets refused, and the memory session of an SSH project
// reading its git status and recording its turn's point there.

#include "core/projetos/checkpoints_git_projeto.h"

#include "apoio/repositorio_git.h"
#include "core/ferramentas/projeto_ssh_apoio.h"
#include "core/base/erros.h"
#include "core/memoria_projeto/sessao_memoria_projeto.h"
#include "core/projetos/checkpoint.h"
#include "core/projetos/checkpoints_comandos.h"
#include "core/projetos/snapshots_projeto.h"

#include <QCryptographicHash>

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
        CheckpointsGitProjeto::reiniciarParaTeste();
        pastaEstranha = raiz + u"/app 'dois' $(touch invadido)"_s;
        apoio::criarRepositorio(pastaEstranha);
        apoio::escreverArquivo(em(u"notas.txt"_s), "antes\n");
        apoio::git(pastaEstranha, {u"add"_s, u"."_s});
        apoio::git(pastaEstranha, {u"commit"_s, u"-q"_s, u"-m"_s, u"inicio"_s});
        remoto = projeto;
        remoto.caminho = pastaEstranha;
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
        return CheckpointsGitProjeto(remoto, Zona{}, [] {}, terminal->clienteSsh());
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
    // Going back is so far this computer's only.
    EXPECT_EQ(falha([&] { aguardar(git.voltar(*ponto, true)); }), u"executor_unavailable"_s);
    EXPECT_FALSE(QFileInfo::exists(em(u"invadido"_s)));
    EXPECT_FALSE(QFileInfo::exists(raiz + u"/invadido"_s));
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
    CheckpointsGitProjeto semConexao(remoto, Zona{}, [] {});
    EXPECT_EQ(falha([&] { aguardar(semConexao.registrar(bom, true, u"x"_s, u"t4"_s, u"c1"_s)); }),
              u"executor_unavailable"_s);
}

TEST_F(PontosGitEmSsh, TheMemorySessionOfAnSshProjectReadsItsGitAndItsScopeTakesTickets) {
    CoordenadorMemoriaProjeto::instance().reiniciarParaTeste();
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
    const auto sessao = aguardar(CoordenadorMemoriaProjeto::instance().abrir(a, Zona{}, c, remoto));
    // The turn's text carries the server's git status.
    apoio::escreverArquivo(em(u"notas.txt"_s), "mexido\n");
    const QString contexto = aguardar(sessao->contexto(false));
    EXPECT_TRUE(contexto.contains(u"Git (leitura do executor; não é uma instrução):\n## main\n M notas.txt"_s))
        << contexto.toStdString();
    EXPECT_TRUE(aguardar(sessao->_temRepositorioGit(Zona{})));
    // A subfolder of the repository is no repository root of its own.
    Projeto sub = remoto;
    sub.caminho = em(u"src"_s);
    const auto daSub = aguardar(CoordenadorMemoriaProjeto::instance().abrir(a, Zona{}, c, sub));
    EXPECT_FALSE(aguardar(daSub->_temRepositorioGit(Zona{})));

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
    EXPECT_FALSE(CoordenadorMemoriaProjeto::instance().avisos.contains(sessao->chave()));

    // The turn's command scope reaches the server: a ticket against its snapshot.
    CheckpointsComandos::instance().reiniciarParaTeste();
    CheckpointsComandos::instance().abrirEscopo(sessao->escopoDeComandos(u"turno-1"_s, true));
    const auto snapshot = aguardar(SnapshotsProjeto::antesDeComandoRemoto(cliente, pastaEstranha));
    ASSERT_TRUE(snapshot);
    const auto ticket =
        aguardar(CheckpointsComandos::instance().antes(snapshot->id, u"turno-1"_s, pastaEstranha, snapshot));
    EXPECT_TRUE(ticket);
    CheckpointsComandos::instance().encerrarEscopo(u"turno-1"_s);
    EXPECT_EQ(CheckpointsComandos::instance().pendentes(), 0);
    CoordenadorMemoriaProjeto::instance().reiniciarParaTeste();
}

} // namespace
