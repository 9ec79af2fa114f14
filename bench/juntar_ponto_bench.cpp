// Joining a task's newest point of 100 changed files into the person's branch: on this
// computer, and on a real sshd on loopback (git on the server through the project command
// runner, git's locks and the join's private files over SFTP). Each join is one commit; the
// counters give the whole join and its share per file, beside the 8 s that one git command
// of the runner may take.

#include "aplicacao_de_bench.h"
#include "apoio/acesso_do_processo.h"
#include "apoio/sshd_local.h"
#include "apoio/terminais_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/checkpoints/checkpoints_git_projeto.h"
#include "core/git/comando_projeto.h"
#include "core/permissoes/permissoes.h"
#include "core/terminal/terminal.h"
#include "data/store.h"
#include "servidor_ssh_de_bench.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Blocks until the coroutine ends while Qt's event loop keeps turning, so its network and process
// events still arrive; this needs the application object that main builds first.
template <typename T> T esperarJuncao(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

// Sets how many files the repository gets and also divides the mean in ms_por_arquivo, so the two
// cannot drift apart.
constexpr int kArquivosDaJuncao = 100;

// Runs git to its end and returns its standard output; trimming drops the final newline, so two
// rev-parse answers compare as plain strings.
QString gitDoBench(const QString& pasta, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(pasta);
    p.start(u"git"_s, args);
    p.waitForFinished(60'000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void gravarDoBench(const QString& caminho, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

QString shaDoBench(const QByteArray& b) {
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

// The version is written on each of the 80 lines, so versions 0 and 1 of a file differ in every
// line. The same arguments give the same bytes, which lets a hash be computed again without
// reading the file.
QByteArray textoDoArquivo(int i, int versao) {
    QByteArray t;
    for (int linha = 0; linha < 80; ++linha)
        t += "arquivo " + QByteArray::number(i) + " linha " + QByteArray::number(linha) + " versao " +
             QByteArray::number(versao) + "\n";
    return t;
}

// The terminal is declared after the server, so this reference to it is dropped before the server
// is destroyed. A non-empty erro means the connection cannot be used, and terminal may still be
// null.
struct ConexaoDoBench {
    apoio::SshdLocal sshd;
    std::shared_ptr<Terminal> terminal;
    QString erro;
};
std::unique_ptr<ConexaoDoBench> conexao;

// Connects at the first call and keeps the result, failure included: later calls get the same
// object and do not try again. Callers must look at erro before touching terminal.
ConexaoDoBench& conexaoDoBench() {
    if (conexao) return *conexao;
    conexao = std::make_unique<ConexaoDoBench>();
    ConexaoDoBench& c = *conexao;
    if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable()) {
        c.erro = u"/usr/sbin/sshd is not installed (Debian package openssh-server)"_s;
        return c;
    }
    if (!c.sshd.iniciar()) {
        c.erro = u"sshd did not start; its log is "_s + c.sshd.registro();
        return c;
    }
    c.terminal = servicos::terminais().de(u"bench-juntar"_s);
    const OpcoesDeConexao opcoes = opcoesDoServidorDoBench();
    esperarJuncao(c.terminal->conectar(
        Servidor{u"127.0.0.1"_s, c.sshd.usuario(), c.sshd.porta(), c.sshd.chaveAutorizada()}, opcoes));
    if (!c.terminal->conectado()) c.erro = u"the terminal did not connect"_s;
    return c;
}

// A repository of 100 committed files, all changed since by a task whose newest point holds
// them (recorded on this computer: only the join is measured).
struct RepositorioDaJuncao {
    // Deletes the repository from disk when the struct goes, so the struct must outlive every git
    // command run on raiz.
    QTemporaryDir pasta;
    QString raiz;
    PontoGitProjeto ponto;
};

std::unique_ptr<RepositorioDaJuncao> prepararJuncao() {
    auto r = std::make_unique<RepositorioDaJuncao>();
    r->raiz = QFileInfo(r->pasta.path()).canonicalFilePath() + u"/app"_s;
    QDir().mkpath(r->raiz);
    gitDoBench(r->raiz, {u"init"_s, u"-q"_s, u"-b"_s, u"main"_s});
    // The identity is set in the repository itself because main points HOME at an empty directory,
    // and git refuses to commit without a name and an email.
    gitDoBench(r->raiz, {u"config"_s, u"user.email"_s, u"bench@exemplo.invalid"_s});
    gitDoBench(r->raiz, {u"config"_s, u"user.name"_s, u"Bench"_s});
    for (int i = 0; i < kArquivosDaJuncao; ++i)
        gravarDoBench(r->raiz + u"/src/f%1.txt"_s.arg(i), textoDoArquivo(i, 0));
    gitDoBench(r->raiz, {u"add"_s, u"."_s});
    // HEAD now holds version 0 of every file; the loop below writes version 1 to the working tree
    // and leaves it uncommitted.
    gitDoBench(r->raiz, {u"commit"_s, u"-q"_s, u"-m"_s, u"inicio"_s});
    QList<ArquivoDoCheckpoint> turno;
    for (int i = 0; i < kArquivosDaJuncao; ++i) {
        const QString caminho = r->raiz + u"/src/f%1.txt"_s.arg(i);
        const QByteArray depois = textoDoArquivo(i, 1);
        gravarDoBench(caminho, depois);
        ArquivoDoCheckpoint a;
        a.caminho = caminho;
        a.existia = true;
        a.hashAntes = shaDoBench(textoDoArquivo(i, 0));
        a.hashDepois = shaDoBench(depois);
        turno << a;
    }
    Projeto local;
    local.nome = u"app"_s;
    local.caminho = r->raiz;
    CheckpointsGitProjeto git(apoio::acessoDoProcesso(), local, Zona{}, [] {});
    const auto ponto = esperarJuncao(git.registrar(turno, true, u"cem arquivos"_s, u"t1"_s, u"bench"_s));
    // With no result the point keeps its default value, and medirJuncao stops the run on its empty
    // id.
    if (ponto) r->ponto = *ponto;
    return r;
}

void medirJuncao(benchmark::State& estado, bool remoto) {
    std::shared_ptr<ClienteSsh> cliente;
    ConexaoDoBench* c = nullptr;
    if (remoto) {
        c = &conexaoDoBench();
        if (!c->erro.isEmpty()) {
            estado.SkipWithError(c->erro.toStdString().c_str());
            return;
        }
        cliente = c->terminal->clienteSsh();
    }
    double totalMs = 0;
    double maiorMs = 0;
    for (auto _ : estado) {
        // Each iteration needs a new repository, since a join leaves its commit behind; building
        // it stays off the clock.
        estado.PauseTiming();
        apoio::refazerFilasDosPontosGit();
        const std::unique_ptr<RepositorioDaJuncao> r = prepararJuncao();
        if (r->ponto.id.isEmpty()) {
            estado.SkipWithError("the point was not recorded");
            return;
        }
        const QString base = gitDoBench(r->raiz, {u"rev-parse"_s, u"HEAD"_s});
        Projeto projeto;
        projeto.nome = u"app"_s;
        projeto.caminho = r->raiz;
        // The server is this same machine, so raiz is valid on both sides and the check after the
        // join can run git locally.
        if (remoto) {
            projeto.onde = u"ssh"_s;
            projeto.host = u"127.0.0.1"_s;
            projeto.usuario = c->sshd.usuario();
            projeto.porta = c->sshd.porta();
        }
        CheckpointsGitProjeto git(
            apoio::acessoDoProcesso(), projeto, Zona{}, [] {}, cliente);
        estado.ResumeTiming();
        // A second clock beside the library's own: it gives each join's time, from which the
        // longest is kept.
        QElapsedTimer t;
        t.start();
        esperarJuncao(git.juntar(r->ponto, true));
        const double ms = t.nsecsElapsed() / 1e6;
        estado.PauseTiming();
        totalMs += ms;
        maiorMs = std::max(maiorMs, ms);
        // Exactly one commit must sit on top of the old HEAD. If base is A and the join makes B,
        // HEAD^ is A; with no commit, or with two in a row, HEAD^ is something else.
        if (gitDoBench(r->raiz, {u"rev-parse"_s, u"HEAD^"_s}) != base) estado.SkipWithError("no join commit");
        estado.ResumeTiming();
    }
    const double n = double(estado.iterations());
    estado.counters["juncao_ms"] = totalMs / n;
    estado.counters["maior_juncao_ms"] = maiorMs;
    // A mean join of 500 ms over 100 files gives 5 ms here.
    estado.counters["ms_por_arquivo"] = totalMs / n / kArquivosDaJuncao;
    estado.counters["limite_por_comando_ms"] = double(ComandoProjeto::kPrazoRemotoMs);
}

void BM_JuntarCemArquivosAqui(benchmark::State& estado) {
    medirJuncao(estado, false);
}
// A fixed count keeps the library from repeating the costly set-up to fill its minimum time.
BENCHMARK(BM_JuntarCemArquivosAqui)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_JuntarCemArquivosNoServidor(benchmark::State& estado) {
    medirJuncao(estado, true);
}
BENCHMARK(BM_JuntarCemArquivosNoServidor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    AplicacaoDeBench app(argc, argv);
    QTemporaryDir casa;
    // Set before the store opens and before any git process starts, since child processes inherit
    // these variables.
    qputenv("HOME", casa.path().toUtf8());
    qputenv("XDG_DATA_HOME", (casa.path() + u"/.local/share"_s).toUtf8());
    esperarJuncao(servicos::store().init());
    esperarJuncao(servicos::store().setContaLocal(u"eu"_s));
    esperarJuncao(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    esperarJuncao(servicos::permissoes().definir(Zona{}, Capacidade::terminalSsh, Permissao::permitir));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Terminals close while the server is still running; conexao is then released by hand, before
    // the application object goes, rather than at static destruction.
    esperarJuncao(servicos::terminais().fecharTodos());
    conexao.reset();
    apoio::perguntasDosTerminais().identidade = nullptr;
    return 0;
}
