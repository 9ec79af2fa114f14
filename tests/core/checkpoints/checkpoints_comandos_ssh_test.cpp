// Command checkpoints of a project on a real sshd on loopback, in a folder whose name needs
// quoting: the ticket taken against the server's snapshot, the capture run by git on the
// server with the files read over SFTP, and the restore over SFTP, which refuses a file edited
// again and never writes over a change made while it runs. The server's snapshots run its git
// as the project runner does: none of the repository's programs, nothing of the login's
// environment.

#include "core/checkpoints/checkpoints_comandos.h"

#include "apoio/executor_de_teste.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/repositorio_git.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/checkpoints/checkpoint.h"
#include "core/checkpoints/revisao_do_checkpoint.h"
#include "core/checkpoints/snapshots_projeto.h"
#include "core/ferramentas/projeto_ssh_apoio.h"

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

QByteArray conteudo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

class CheckpointsComandosEmSsh : public projeto_ssh_teste::ProjetoEmSsh {
protected:
    void SetUp() override {
        projeto_ssh_teste::ProjetoEmSsh::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        objetosDaRaiz().refazerCheckpointsParaTeste();
        pastaEstranha = raiz + u"/app 'um' $(touch invadido)"_s;
        apoio::criarRepositorio(pastaEstranha);
        apoio::escreverArquivo(pastaEstranha + u"/notas.txt"_s, "antes\n");
        apoio::escreverArquivo(pastaEstranha + u"/apagar.txt"_s, "vai sumir\n");
        escopo = std::make_shared<EscopoCheckpointComando>();
        escopo->turno = u"turno-ssh"_s;
        escopo->conversa = u"c1"_s;
        escopo->conta = u"ana@exemplo.com"_s;
        escopo->projeto = projeto;
        escopo->projeto.caminho = pastaEstranha;
        escopo->cliente = terminal->clienteSsh();
        escopo->validar = [this] {
            if (aCadaPasso) aCadaPasso();
        };
        escopo->permitido = [] { return true; };
        servicos::checkpointsComandos().abrirEscopo(escopo);
    }
    void TearDown() override {
        objetosDaRaiz().refazerCheckpointsParaTeste();
        projeto_ssh_teste::ProjetoEmSsh::TearDown();
    }
    // A ticket against a fresh snapshot on the server, `comando` run by hand, the exit code.
    QList<RegistroCheckpointComando> capturar(const std::function<void()>& comando) {
        const auto snapshot = aguardar(
            SnapshotsProjeto::antesDeComandoRemoto(objetosDaRaiz(), terminal->clienteSsh(), pastaEstranha));
        EXPECT_TRUE(snapshot);
        if (!snapshot) return {};
        const auto ticket =
            aguardar(servicos::checkpointsComandos().antes(snapshot->id, u"turno-ssh"_s, pastaEstranha, snapshot));
        EXPECT_TRUE(ticket);
        if (!ticket) return {};
        EXPECT_EQ(servicos::checkpointsComandos().pendentes(), 1);
        comando();
        aguardar(servicos::checkpointsComandos().finalizarComando(ticket->chave));
        EXPECT_EQ(servicos::checkpointsComandos().pendentes(), 0);
        return aguardar(servicos::checkpointsComandos().listar(escopo));
    }
    QString em(const QString& relativo) const { return pastaEstranha + u'/' + relativo; }
    // What a shell command of the AI would have done.
    void comandoDoTurno() {
        apoio::escreverArquivo(em(u"notas.txt"_s), "depois\n");
        QFile::remove(em(u"apagar.txt"_s));
        apoio::escreverArquivo(em(u"novo 'x' $(id).txt"_s), "novo\n");
        apoio::escreverArquivo(em(u".lumora/interno.json"_s), "{}");
    }
    QStringList temporarios() const {
        return QDir(pastaEstranha).entryList({u"*.tmp"_s}, QDir::Files | QDir::Hidden);
    }

    QString pastaEstranha;
    std::shared_ptr<EscopoCheckpointComando> escopo;
    std::function<void()> aCadaPasso;
};

TEST_F(CheckpointsComandosEmSsh, ACommandsChangesAreCapturedOnTheServerAndRestoredThere) {
    const QList<RegistroCheckpointComando> lista = capturar([this] { comandoDoTurno(); });
    ASSERT_EQ(lista.size(), 1);
    CheckpointDoTurno cp = lista.first().checkpoint;
    EXPECT_EQ(cp.id, u"comando-"_s + lista.first().id);
    QStringList caminhos;
    for (const ArquivoDoCheckpoint& a : cp.arquivos)
        caminhos << a.caminho;
    caminhos.sort();
    // ".lumora" is never part of a checkpoint.
    EXPECT_EQ(caminhos, (QStringList{em(u"apagar.txt"_s), em(u"notas.txt"_s), em(u"novo 'x' $(id).txt"_s)}));
    const ArquivoDoCheckpoint* notas = cp.arquivo(em(u"notas.txt"_s));
    ASSERT_TRUE(notas);
    EXPECT_TRUE(notas->existia);
    EXPECT_EQ(notas->hashAntes, RevisaoDoCheckpoint::sha256("antes\n"));
    EXPECT_EQ(notas->hashDepois, RevisaoDoCheckpoint::sha256("depois\n"));
    const ArquivoDoCheckpoint* apagado = cp.arquivo(em(u"apagar.txt"_s));
    ASSERT_TRUE(apagado);
    EXPECT_TRUE(apagado->existia);
    EXPECT_EQ(apagado->hashDepois, u"-"_s);
    const ArquivoDoCheckpoint* novo = cp.arquivo(em(u"novo 'x' $(id).txt"_s));
    ASSERT_TRUE(novo);
    EXPECT_FALSE(novo->existia);

    // Edited again after the command: a conflict, and nothing is written.
    apoio::escreverArquivo(em(u"novo 'x' $(id).txt"_s), "editado de novo\n");
    ResultadoDeRestauracao r = aguardar(servicos::checkpointsComandos().restaurar(escopo, lista.first().id));
    EXPECT_EQ(r.conflitos, QStringList{em(u"novo 'x' $(id).txt"_s)});
    EXPECT_TRUE(r.restaurados.isEmpty());
    EXPECT_EQ(conteudo(em(u"notas.txt"_s)), "depois\n");
    EXPECT_FALSE(QFileInfo::exists(em(u"apagar.txt"_s)));

    // Back as the command left it: the restore puts the server's files back.
    apoio::escreverArquivo(em(u"novo 'x' $(id).txt"_s), "novo\n");
    r = aguardar(servicos::checkpointsComandos().restaurar(escopo, lista.first().id));
    EXPECT_TRUE(r.concluiu()) << r.erros.join(u'\n').toStdString();
    EXPECT_EQ(conteudo(em(u"notas.txt"_s)), "antes\n");
    EXPECT_EQ(conteudo(em(u"apagar.txt"_s)), "vai sumir\n");
    EXPECT_FALSE(QFileInfo::exists(em(u"novo 'x' $(id).txt"_s)));
    EXPECT_TRUE(temporarios().isEmpty());
    // Nothing the folder's name holds ever ran.
    EXPECT_FALSE(QFileInfo::exists(raiz + u"/invadido"_s));
    EXPECT_FALSE(QFileInfo::exists(pastaEstranha + u"/invadido"_s));
}

TEST_F(CheckpointsComandosEmSsh, TheTerminalsCommandOnTheServerLeavesItsCheckpoint) {
    const auto s = aguardar(terminal->rodar(Zona{}, u"printf depois > notas.txt && rm apagar.txt"_s, pastaEstranha,
                                            u"turno-ssh"_s));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->codigo, 0) << s->texto.toStdString();
    EXPECT_EQ(servicos::checkpointsComandos().pendentes(), 0);
    const QList<RegistroCheckpointComando> lista = aguardar(servicos::checkpointsComandos().listar(escopo));
    ASSERT_EQ(lista.size(), 1);
    QStringList caminhos;
    for (const ArquivoDoCheckpoint& a : lista.first().checkpoint.arquivos)
        caminhos << a.caminho;
    caminhos.sort();
    EXPECT_EQ(caminhos, (QStringList{em(u"apagar.txt"_s), em(u"notas.txt"_s)}));
    const ResultadoDeRestauracao r = aguardar(servicos::checkpointsComandos().restaurar(escopo, lista.first().id));
    EXPECT_TRUE(r.concluiu()) << r.erros.join(u'\n').toStdString();
    EXPECT_EQ(conteudo(em(u"notas.txt"_s)), "antes\n");
    EXPECT_EQ(conteudo(em(u"apagar.txt"_s)), "vai sumir\n");
}

// A repository on the server git cannot snapshot (its index broken): the terminal's command
// asks, with the server's reason; refused it runs nothing, accepted it runs without a ticket.
TEST_F(CheckpointsComandosEmSsh, ASnapshotTheServerCannotTakeAsksBeforeTheCommandRunsWithoutIt) {
    apoio::escreverArquivo(em(u".git/index"_s), "um indice que o git nao le");
    QList<PedidoDeAutorizacao> feitas;
    bool aceitar = false;
    apoio::pedidosDeTeste().autorizacao = [&](Zona, Capacidade c,
                                              PedidoDeAutorizacao p) -> QCoro::Task<bool> {
        EXPECT_EQ(c, Capacidade::terminalSsh);
        feitas << p;
        co_return aceitar;
    };
    const QString servidorDiz = u"Nao consegui proteger o projeto remoto: "_s;
    try {
        aguardar(terminal->rodar(Zona{}, u"printf recusado > notas.txt"_s, pastaEstranha, u"turno-ssh"_s));
        ADD_FAILURE() << "a refused run without its snapshot ran";
    } catch (const ErroDeEstado& e) {
        EXPECT_TRUE(e.mensagem().startsWith(u"O comando não rodou"_s)) << e.mensagem().toStdString();
        EXPECT_TRUE(e.mensagem().contains(servidorDiz)) << e.mensagem().toStdString();
    }
    ASSERT_EQ(feitas.size(), 1);
    EXPECT_EQ(feitas.first().tipo, TipoDePedido::confirmacao);
    EXPECT_TRUE(feitas.first().pedido.contains(u"index"_s)) << feitas.first().pedido.toStdString();
    EXPECT_EQ(conteudo(em(u"notas.txt"_s)), "antes\n");
    aceitar = true;
    const auto s =
        aguardar(terminal->rodar(Zona{}, u"printf aceito > notas.txt"_s, pastaEstranha, u"turno-ssh"_s));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->codigo, 0) << s->texto.toStdString();
    EXPECT_TRUE(s->semCheckpoint.startsWith(servidorDiz)) << s->semCheckpoint.toStdString();
    EXPECT_EQ(conteudo(em(u"notas.txt"_s)), "aceito");
    EXPECT_EQ(servicos::checkpointsComandos().pendentes(), 0);
    EXPECT_TRUE(aguardar(servicos::checkpointsComandos().listar(escopo)).isEmpty());
    apoio::pedidosDeTeste().autorizacao = {};
}

TEST_F(CheckpointsComandosEmSsh, AChangeMadeWhileTheRestoreRunsIsNeverWrittenOver) {
    const QList<RegistroCheckpointComando> lista = capturar([this] { comandoDoTurno(); });
    ASSERT_EQ(lista.size(), 1);
    // Someone else writes notas.txt the moment its before content is on the server, before it
    // takes the file's place.
    bool escreveu = false;
    aCadaPasso = [&] {
        if (escreveu) return;
        const QStringList t = QDir(pastaEstranha).entryList({u".notas.txt.*"_s}, QDir::Files | QDir::Hidden);
        if (t.size() != 1 || QFileInfo(pastaEstranha + u'/' + t[0]).size() != 6) return;
        escreveu = true;
        apoio::escreverArquivo(em(u"notas.txt"_s), "alheio\n");
    };
    const ResultadoDeRestauracao r = aguardar(servicos::checkpointsComandos().restaurar(escopo, lista.first().id));
    aCadaPasso = nullptr;
    ASSERT_TRUE(escreveu);
    EXPECT_FALSE(r.concluiu());
    EXPECT_EQ(conteudo(em(u"notas.txt"_s)), "alheio\n");
    // The file restored before it in the batch is rolled back.
    EXPECT_FALSE(QFileInfo::exists(em(u"apagar.txt"_s)));
    EXPECT_EQ(conteudo(em(u"novo 'x' $(id).txt"_s)), "novo\n");
    EXPECT_TRUE(temporarios().isEmpty());
}

TEST_F(CheckpointsComandosEmSsh, ACommandThatMovesGitOrChangesNothingKeepsNoCheckpoint) {
    // A commit made by the command: silently nothing.
    EXPECT_TRUE(capturar([this] {
                    apoio::escreverArquivo(em(u"notas.txt"_s), "commitado\n");
                    apoio::git(pastaEstranha, {u"add"_s, u"notas.txt"_s});
                    apoio::git(pastaEstranha, {u"commit"_s, u"-q"_s, u"-m"_s, u"pelo comando"_s});
                }).isEmpty());
    // Only ".lumora" changed: nothing public.
    EXPECT_TRUE(capturar([this] { apoio::escreverArquivo(em(u".lumora/x.json"_s), "{}"); }).isEmpty());
    // Outside the project's folder, or without a connection: no ticket.
    const auto snapshot = aguardar(
        SnapshotsProjeto::antesDeComandoRemoto(objetosDaRaiz(), terminal->clienteSsh(), pastaEstranha));
    ASSERT_TRUE(snapshot);
    EXPECT_FALSE(aguardar(servicos::checkpointsComandos().antes(snapshot->id, u"turno-ssh"_s, raiz, snapshot)));
    escopo->cliente.reset();
    EXPECT_FALSE(
        aguardar(servicos::checkpointsComandos().antes(snapshot->id, u"turno-ssh"_s, pastaEstranha, snapshot)));
    EXPECT_EQ(servicos::checkpointsComandos().pendentes(), 0);
}

TEST_F(CheckpointsComandosEmSsh, ACommandEndingAfterItsTurnIsCapturedOnTheServerThroughTheScopeAfterTheTurn) {
    int capturasDepois = 0;
    escopo->aposOTurno = [this, &capturasDepois] {
        auto apos = std::make_shared<EscopoCheckpointComando>(*escopo);
        apos->aposOTurno = nullptr;
        apos->aoCapturar = [&capturasDepois](QList<AlteracaoArquivoRuntime> a) -> QCoro::Task<> {
            capturasDepois += int(a.size());
            co_return;
        };
        return apos;
    };
    CheckpointsComandos& cc = servicos::checkpointsComandos();
    const auto snapshot = aguardar(
        SnapshotsProjeto::antesDeComandoRemoto(objetosDaRaiz(), terminal->clienteSsh(), pastaEstranha));
    ASSERT_TRUE(snapshot);
    const auto ticket = aguardar(cc.antes(u"tarefa-ssh"_s, u"turno-ssh"_s, pastaEstranha, snapshot));
    ASSERT_TRUE(ticket);
    cc.manterAposOTurno(ticket->chave);
    cc.encerrarEscopo(u"turno-ssh"_s);
    ASSERT_EQ(cc.pendentesDoTurno(u"turno-ssh"_s), 1);

    comandoDoTurno();
    aguardar(cc.finalizarComando(ticket->chave));
    EXPECT_EQ(cc.pendentes(), 0);
    EXPECT_EQ(capturasDepois, 3);
    const QList<RegistroCheckpointComando> lista = aguardar(cc.listar(escopo));
    ASSERT_EQ(lista.size(), 1);
    const ResultadoDeRestauracao r = aguardar(cc.restaurar(escopo, lista.first().id));
    EXPECT_TRUE(r.concluiu()) << r.erros.join(u'\n').toStdString();
    EXPECT_EQ(conteudo(em(u"notas.txt"_s)), "antes\n");
    EXPECT_EQ(conteudo(em(u"apagar.txt"_s)), "vai sumir\n");
    EXPECT_FALSE(QFileInfo::exists(em(u"novo 'x' $(id).txt"_s)));
    EXPECT_TRUE(temporarios().isEmpty());
    EXPECT_EQ(cc.semCapturaDoTurno(*escopo, u"turno-ssh"_s), 0);
}

TEST_F(CheckpointsComandosEmSsh, TheServersSnapshotRunsNoRepositoryProgramAndNoGitVariableOfTheLogin) {
    // The login's environment names another repository, and this one's clean filter leaves a
    // marker wherever it runs.
    const QString outro = raiz + u"/outro"_s;
    apoio::criarRepositorio(outro);
    aguardar(servicos::terminais().fecharTodos());
    sshd.parar();
    sshd.acrescentarAoConfig(u"SetEnv GIT_DIR="_s + outro + u"/.git"_s);
    ASSERT_TRUE(sshd.iniciar()) << sshd.registro().toStdString();
    terminal = servicos::terminais().de(apoio::executorDeTeste().conversaDeExecucao(u"c1"_s));
    aguardar(
        terminal->conectar(Servidor{projeto.host, projeto.usuario, projeto.porta, sshd.chaveAutorizada()}));
    ASSERT_TRUE(terminal->conectado());
    escopo->cliente = terminal->clienteSsh();
    const QString marca = raiz + u"/o-filtro-rodou"_s;
    apoio::git(pastaEstranha, {u"config"_s, u"filter.marca.clean"_s, u"touch "_s + marca + u"; cat"_s});
    apoio::git(pastaEstranha, {u"config"_s, u"filter.marca.required"_s, u"true"_s});
    apoio::escreverArquivo(em(u".gitattributes"_s), "*.txt filter=marca\n");

    const auto snapshot = aguardar(
        SnapshotsProjeto::antesDeComandoRemoto(objetosDaRaiz(), terminal->clienteSsh(), pastaEstranha));
    ASSERT_TRUE(snapshot);
    EXPECT_FALSE(QFileInfo::exists(marca)) << "the repository's filter ran";
    // The snapshot is this repository's, its files' bytes as they are on disk.
    EXPECT_EQ(apoio::git(pastaEstranha, {u"cat-file"_s, u"blob"_s, snapshot->referencia + u":notas.txt"_s}),
              u"antes"_s);
    EXPECT_EQ(apoio::git(outro, {u"for-each-ref"_s, u"refs/lumora"_s}), QString());
    EXPECT_TRUE(
        QDir(pastaEstranha + u"/.git"_s).entryList({u"lumora-snapshot-*"_s}, QDir::AllEntries).isEmpty());

    // The capture's tree on the server goes the same way.
    const QList<RegistroCheckpointComando> lista = capturar([this] { comandoDoTurno(); });
    ASSERT_EQ(lista.size(), 1);
    CheckpointDoTurno cp = lista.first().checkpoint;
    const ArquivoDoCheckpoint* notas = cp.arquivo(em(u"notas.txt"_s));
    ASSERT_TRUE(notas);
    EXPECT_EQ(notas->hashDepois, RevisaoDoCheckpoint::sha256("depois\n"));
    EXPECT_FALSE(QFileInfo::exists(marca)) << "the repository's filter ran";
}

} // namespace
