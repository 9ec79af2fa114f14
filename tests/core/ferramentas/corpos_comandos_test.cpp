// The command bodies with real shells and real processes in a temporary project: terminal
// runs, long commands promoted to durable tasks, the limits of a durable wait on the
// manual clock, the preview and disk-scan guards, and the task tools.

#include "apoio/executor_de_teste.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/checkpoints/checkpoints_comandos.h"
#include "core/ferramentas/corpos_comandos.h"
#include "core/ferramentas/ferramentas.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/processo.h"
#include "core/permissoes/permissoes_apoio.h"
#include "core/tarefas/missao_longa.h"
#include "core/terminal/emulador.h"
#include "core/terminal/pty_isolado.h"
#include "core/terminal/terminal.h"
#include "data/store.h"

#include "apoio/repositorio_git.h"
#include "core/app_state/raiz/partes_refeitas.h"

#include "core/base/sinal_de_fim.h"
#include "core/tarefas/recursos_tarefa.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <csignal>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

class CorposDeComandos : public PermissoesTeste {
protected:
    void SetUp() override {
        PermissoesTeste::SetUp();
        aguardar(servicos::terminais().fecharTodos());
        apoio::reiniciarExecutorDeTeste();
        partes_da_raiz::refazerTarefas();
        partes_da_raiz::refazerMissoesLongas();
        pessoa.instalar();
        // The machine these tests run on may be busy with other suites: its real load must not
        // pause their tasks (that protection has tests of its own).
        partes_da_raiz::refazerRecursosDasTarefas();
        coletorAntes = recursos_tarefa_longa::coletorLocal();
        recursos_tarefa_longa::coletorLocal() = []() -> QCoro::Task<std::optional<AmostraRecursosTarefa>> {
            co_return std::nullopt;
        };
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        projeto.nome = u"site"_s;
        projeto.caminho = raiz;
        aguardar(p().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
        aguardar(p().definir(Zona{}, Capacidade::redeExterna, Permissao::permitir));
    }
    void TearDown() override {
        // No process of a test outlives it.
        for (const Tarefa& t : servicos::tarefas().tudo())
            aguardar(servicos::tarefas().parar(t.id));
        partes_da_raiz::refazerTarefas();
        objetosDaRaiz().definirFimDasTarefas({});
        aguardar(servicos::terminais().fecharTodos());
        partes_da_raiz::refazerMissoesLongas();
        apoio::reiniciarExecutorDeTeste();
        recursos_tarefa_longa::coletorLocal() = coletorAntes;
        partes_da_raiz::refazerRecursosDasTarefas();
        PermissoesTeste::TearDown();
    }
    RecursosTarefaLonga::Coletor coletorAntes;
    OpcoesDaChamada opcoes() const {
        OpcoesDaChamada o;
        o.projeto = projeto;
        o.turnoId = u"turno-1"_s;
        return o;
    }
    Acao rodar(const QString& nome, const Json& argumentos, OpcoesDaChamada o) {
        return aguardar(apoio::executorDeTeste().executar(Zona{}, nome, argumentos, u"c1"_s, std::move(o)));
    }
    Acao rodar(const QString& nome, const Json& argumentos) { return rodar(nome, argumentos, opcoes()); }

    // Moves the manual clock a second per millisecond while a call waits, for at most
    // `passos` seconds.
    void relogioCorrendo(QTimer& timer, int passos) {
        auto dados = std::make_shared<int>(0);
        QObject::connect(&timer, &QTimer::timeout, [dados, passos] {
            if (++*dados <= passos) relogio::RelogioManual::atual()->avancar(1'000);
        });
        timer.start(1);
    }
    // Answers in the conversation's terminal; the manual clock starts running (a second per
    // millisecond) only once the shell has printed `trecho`, so its quiet rule ends the wait
    // after that output whatever the machine's speed.
    Acao responderVendo(const QString& texto, const QString& trecho) {
        const auto terminal = servicos::terminais().porId(u"c1"_s);
        EXPECT_TRUE(terminal && terminal->pty());
        if (!terminal || !terminal->pty()) return {};
        auto visto = std::make_shared<QString>();
        QObject contexto;
        QObject::connect(terminal->pty().get(), &PtyIsolado::saida, &contexto,
                         [visto](const QString& t) { *visto += t; });
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [visto, trecho] {
            if (visto->contains(trecho)) relogio::RelogioManual::atual()->avancar(1'000);
        });
        timer.start(1);
        return rodar(u"responder_no_terminal"_s, Json{{"texto", json::utf8(texto)}});
    }
    static MissaoLonga missaoEm(const QString& conversa, EstadoMissaoLonga estado) {
        MissaoLonga m;
        m.id = u"m-"_s + conversa;
        m.conversaId = conversa;
        m.estado = estado;
        return m;
    }

    QTemporaryDir pasta;
    QString raiz;
    Projeto projeto;
    Pessoa pessoa;
};

// Waits, as a turn with a resume journal does, until the task is no longer running.
QCoro::Task<> aguardarFim(Tarefa t) {
    auto fim = std::make_shared<SinalDeFim>();
    const QString id = t.id;
    auto conferir = [fim, id] {
        const auto atual = servicos::tarefas().porId(id);
        if (!atual || atual->estado != models::EstadoTarefa::rodando) fim->completar();
    };
    const auto ligacao = QObject::connect(&servicos::tarefas(), &Tarefas::mudou, fim.get(), conferir);
    conferir();
    co_await fim->aguardar();
    QObject::disconnect(ligacao);
}

// Whether the process is on its way out: a KILL sent to it is pending (the kernel keeps it on
// the process and on each of its threads until one takes it), or it has taken it and is
// exiting (the kernel's exiting flag in its stat). A process that is gone is not.
bool saindo(qint64 pid) {
    const QString pasta = u"/proc/"_s + QString::number(pid);
    QFile status(pasta + u"/status"_s);
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& linha : nucleo::lerDispositivo(status, 64 * 1024).split('\n')) {
        if (!linha.startsWith("SigPnd:") && !linha.startsWith("ShdPnd:")) continue;
        if (linha.mid(7).trimmed().toULongLong(nullptr, 16) & (1ull << (SIGKILL - 1))) return true;
    }
    QFile stat(pasta + u"/stat"_s);
    if (!stat.open(QIODevice::ReadOnly)) return false;
    // The fields after the name in parentheses: state, ppid, pgrp, session, tty, tpgid, flags.
    const QByteArray texto = nucleo::lerDispositivo(stat, 4 * 1024);
    const QList<QByteArray> campos = texto.mid(texto.lastIndexOf(')') + 1).simplified().split(' ');
    constexpr quint64 kSaindo = 0x4; // PF_EXITING
    return campos.size() > 6 && (campos[6].toULongLong() & kSaindo);
}

} // namespace

TEST_F(CorposDeComandos, ShortCommandsRunInTheTerminal) {
    Acao a = rodar(u"rodar_comando"_s, Json{{"comando", "ls -la && echo pronto"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Executou ls -la && echo pronto"_s);
    EXPECT_EQ(a.detalhe, u"ls -la && echo pronto"_s);
    // Not under git: the model is warned that there is no undo.
    EXPECT_TRUE(a.saida.startsWith(u"[este projeto não está sob Git"_s)) << a.saida.toStdString();
    EXPECT_TRUE(a.saida.endsWith(u"pronto"_s));

    apoio::git(raiz, {u"init"_s, u"-q"_s});
    a = rodar(u"rodar_comando"_s, Json{{"comando", "sh -c 'echo fora >&2; exit 3'"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Falhou sh -c 'echo fora >&2; exit 3'"_s);
    EXPECT_EQ(a.saida, u"[saiu com código 3]\nfora"_s);

    // The command runs in the conversation's own shell, which the person sees: the folder,
    // the line typed with its marker and the output are on its screen.
    const auto terminal = servicos::terminais().porId(u"c1"_s);
    ASSERT_TRUE(terminal && terminal->aberto());
    ASSERT_TRUE(apoio::girarAte([&] {
        relogio::RelogioManual::atual()->avancar(20);
        return terminal->emulador().texto().contains(u"fora"_s);
    }));
    EXPECT_TRUE(terminal->emulador().texto().contains(u"cd -- '"_s + raiz + u"' && sh -c"_s))
        << terminal->emulador().texto().toStdString();
    // A command that ends that shell leaves no exit code: the terminal fell in the middle.
    a = rodar(u"rodar_comando"_s, Json{{"comando", "echo adeus; exit 4"}});
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.startsWith(u"[o terminal caiu no meio deste comando]\nadeus"_s)) << a.saida.toStdString();
    EXPECT_FALSE(terminal->aberto());

    a = rodar(u"rodar_comando"_s, Json{{"comando", "comando-que-nao-existe-aqui"}});
    EXPECT_FALSE(a.ok);

    // Opening an HTML file with the desktop's opener runs nothing.
    a = rodar(u"rodar_comando"_s, Json{{"comando", "open index.html"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Prévia não aberta automaticamente"_s);
    EXPECT_TRUE(a.saida.startsWith(u"Não abra HTML/SVG pela associação do sistema."_s));

    a = rodar(u"rodar_comando"_s, Json{{"comando", "ls"}, {"duracao_estimada_segundos", "muito"}});
    EXPECT_EQ(
        a.saida,
        u"Erro em rodar_comando: Invalid argument(s): duracao_estimada_segundos precisa ser um número."_s);
    EXPECT_TRUE(servicos::tarefas().tudo().isEmpty());
}

// A git project whose snapshot fails (its index broken): accepted, the command runs and the
// model reads that what it changes has no undo, and why; refused, it did not run and says so.
TEST_F(CorposDeComandos, ACommandRunWithoutItsSnapshotTellsTheModelWhyItHasNoUndo) {
    apoio::git(raiz, {u"init"_s, u"-q"_s});
    apoio::escreverArquivo(raiz + u"/.git/index"_s, "um indice que o git nao le");
    const QString gitDiz = u"index file smaller than expected"_s;
    // The turn keeps command checkpoints, as one of a project's memory session does.
    auto escopo = std::make_shared<EscopoCheckpointComando>();
    escopo->turno = u"turno-1"_s;
    escopo->conversa = u"c1"_s;
    escopo->conta = u"ana@exemplo.com"_s;
    escopo->projeto = projeto;
    escopo->validar = [] {};
    escopo->permitido = [] { return true; };
    servicos::checkpointsComandos().abrirEscopo(escopo);
    struct Fecha {
        ~Fecha() { objetosDaRaiz().refazerCheckpointsParaTeste(); }
    } fecha;
    pessoa.respostas = {true};
    Acao a = rodar(u"rodar_comando"_s, Json{{"comando", "printf aceito > a.txt"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_TRUE(a.saida.startsWith(u"[o estado do projeto não foi guardado antes deste comando ("_s))
        << a.saida.toStdString();
    EXPECT_TRUE(a.saida.contains(gitDiz)) << a.saida.toStdString();
    ASSERT_EQ(pessoa.perguntas.size(), 1);
    EXPECT_EQ(pessoa.perguntas.first().pedido.tipo, TipoDePedido::confirmacao);
    EXPECT_EQ(pessoa.perguntas.first().capacidade, Capacidade::terminalLocal);

    pessoa.respostas = {false};
    a = rodar(u"rodar_comando"_s, Json{{"comando", "printf recusado > a.txt"}});
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"O comando não rodou"_s)) << a.saida.toStdString();
    EXPECT_TRUE(a.saida.contains(gitDiz)) << a.saida.toStdString();
    QFile arquivo(raiz + u"/a.txt"_s);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(arquivo.readAll(), "aceito");
}

TEST_F(CorposDeComandos, LongCommandsBecomeDurableTasks) {
    Acao a = rodar(u"rodar_comando"_s, Json{{"comando", "npm install"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.nome, u"rodar_em_segundo_plano"_s);
    ASSERT_EQ(servicos::tarefas().tudo().size(), 1);
    const Tarefa t = servicos::tarefas().tudo().first();
    EXPECT_TRUE(t.id.startsWith(u"t"_s));
    EXPECT_EQ(a.saida, u"Comando longo promovido automaticamente para uma tarefa durável. id="_s + t.id +
                           u". O Lumora vai conferir o código de saída antes de continuar a missão."_s);
    EXPECT_EQ(a.rotulo, u"Rodando atrás: npm install"_s);
    EXPECT_EQ(t.pastaDeTrabalho, raiz);

    // An estimate of a minute or more takes the same road.
    a = rodar(u"rodar_comando"_s, Json{{"comando", "echo oi"}, {"duracao_estimada_segundos", 90.5}});
    EXPECT_EQ(a.nome, u"rodar_em_segundo_plano"_s);
    const Tarefa eco = servicos::tarefas().tudo().first();
    EXPECT_EQ(eco.duracaoEstimadaSegundos, 90);

    // A scan of the whole disk needs a confirmation; refused, nothing runs. (The two tasks above
    // may still run: a third place on this computer lets the scan start beside them.)
    aguardar(servicos::store().setMaxProcessosLocaisTarefaLonga(3));
    aguardar(p().definir(Zona{}, Capacidade::terminalLocal, Permissao::perguntar));
    pessoa.respostas = {false};
    a = rodar(u"rodar_comando"_s, Json{{"comando", "ls /"}});
    EXPECT_EQ(a.rotulo, u"Recusado: ls /"_s);
    EXPECT_EQ(servicos::tarefas().tudo().size(), 2);
    // Confirmed (and the command itself allowed), it runs in the background.
    pessoa.respostas = {true, true};
    a = rodar(u"rodar_comando"_s, Json{{"comando", "ls /"}});
    EXPECT_TRUE(a.saida.startsWith(u"Varredura do disco inteiro autorizada e posta para rodar ATRÁS"_s))
        << a.saida.toStdString();
}

TEST_F(CorposDeComandos, ACommandOfADeletedProjectFolderRunsNowhere) {
    OpcoesDaChamada o = opcoes();
    o.projeto->caminho = raiz + u"/apagada"_s;
    const QString marca = QDir::homePath() + u"/lumora-comando-fora-do-lugar"_s;
    QFile::remove(marca);
    // A durable task is refused before it starts, in the home folder or anywhere else.
    const Acao longo = rodar(u"rodar_comando"_s, Json{{"comando", "npm install; touch ~/lumora-comando-fora-do-lugar"}}, o);
    EXPECT_FALSE(longo.ok);
    EXPECT_TRUE(longo.saida.contains(u"A pasta de trabalho não existe mais: "_s + raiz + u"/apagada"_s))
        << longo.saida.toStdString();
    EXPECT_TRUE(servicos::tarefas().tudo().isEmpty());
    // A quick command in the terminal does not run either.
    const Acao curto = rodar(u"rodar_comando"_s, Json{{"comando", "touch ~/lumora-comando-fora-do-lugar"}}, o);
    EXPECT_FALSE(curto.ok) << curto.saida.toStdString();
    EXPECT_FALSE(QFileInfo::exists(marca));
    QFile::remove(marca);
}

TEST_F(CorposDeComandos, ADurableWaitStopsASilentCommandAfterThreeMinutes) {
    OpcoesDaChamada o = opcoes();
    o.aguardarComandoDuravel = &aguardarFim;
    // The manual clock moves one second at a time while the call waits, once the task runs
    // (its protected group is admitted on that clock too).
    int passos = 0;
    QTimer relogioDoTeste;
    QObject::connect(&relogioDoTeste, &QTimer::timeout, [&] {
        const auto& todas = servicos::tarefas().tudo();
        if (todas.isEmpty() || !servicos::tarefas().monitorando(todas.first().id)) return;
        if (++passos <= 400) relogio::RelogioManual::atual()->avancar(1'000);
    });
    relogioDoTeste.start(1);
    const Acao a = rodar(u"rodar_comando"_s, Json{{"comando", "sleep 1000"}}, o);
    relogioDoTeste.stop();
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.nome, u"rodar_comando"_s);
    EXPECT_EQ(a.rotulo, u"Tempo esgotado: sleep 1000"_s);
    EXPECT_TRUE(a.saida.startsWith(
        u"[tempo esgotado: sem nenhuma saída por 3 min. O processo e todos os filhos foram "
        u"encerrados."_s))
        << a.saida.toStdString();
    ASSERT_EQ(servicos::tarefas().tudo().size(), 1);
    EXPECT_EQ(servicos::tarefas().tudo().first().estado, models::EstadoTarefa::parada);
    EXPECT_TRUE(servicos::tarefas().tudo().first().protegerConclusao);

    // A command that ends by itself is reported with its exit code (the clock stands still).
    const Acao b = rodar(u"rodar_comando"_s, Json{{"comando", "echo feito"}}, o);
    EXPECT_TRUE(b.ok) << b.saida.toStdString();
    EXPECT_EQ(b.rotulo, u"echo feito — concluída"_s);
    EXPECT_EQ(b.saida, u"feito\n"_s);
}

TEST_F(CorposDeComandos, ACommandStoppedAtItsLimitIsCalledEndedOnlyOnceItsWholeTreeIsGone) {
    OpcoesDaChamada o = opcoes();
    o.aguardarComandoDuravel = &aguardarFim;
    // A child in a session of its own that ignores TERM: only the mark finds it, and only KILL
    // ends it, after the stop's grace (which runs on the manual clock too). The clock moves a
    // second per millisecond until that KILL is on its way to the child, then stands still for
    // good: the stop sees the child's end as it happens, however long a busy machine takes to
    // deliver it, and its limit for that end never passes on the manual clock alone.
    QTimer relogioDoTeste;
    int passos = 0;
    bool filhoVisto = false;
    bool filhoSaindo = false;
    QObject::connect(&relogioDoTeste, &QTimer::timeout, [&] {
        const auto& todas = servicos::tarefas().tudo();
        if (filhoSaindo || todas.isEmpty() || !servicos::tarefas().monitorando(todas.first().id)) return;
        const Tarefa& t = todas.first();
        const QList<nucleo::Membro> membros =
            t.pid && t.inicioDoPid ? nucleo::membrosDe(*t.pid, *t.inicioDoPid, t.marcaDaArvore)
                                   : QList<nucleo::Membro>();
        const auto filho = std::find_if(membros.cbegin(), membros.cend(), [](const nucleo::Membro& m) {
            return m.linhaDeComando.contains(u"sleep 989"_s);
        });
        if (filho != membros.cend()) {
            filhoVisto = true;
            filhoSaindo = saindo(filho->pid);
            if (filhoSaindo) return;
        } else if (filhoVisto) {
            return;
        }
        if (++passos <= 600) relogio::RelogioManual::atual()->avancar(1'000);
    });
    relogioDoTeste.start(1);
    const Acao a = rodar(u"rodar_comando"_s,
                         Json{{"comando", "setsid sh -c \"trap '' TERM; exec sleep 989\" & sleep 1000"}}, o);
    relogioDoTeste.stop();
    ASSERT_EQ(servicos::tarefas().tudo().size(), 1);
    const Tarefa t = servicos::tarefas().tudo().first();
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.startsWith(
        u"[tempo esgotado: sem nenhuma saída por 3 min. O processo e todos os filhos foram "
        u"encerrados. Se ele esperava entrada"_s))
        << a.saida.toStdString();
    EXPECT_EQ(t.estado, models::EstadoTarefa::parada);
    // Nothing of the tree runs when that is said: no process carries its mark.
    ASSERT_FALSE(t.marcaDaArvore.isEmpty());
    ASSERT_TRUE(t.pid && t.inicioDoPid);
    EXPECT_TRUE(nucleo::membrosDe(*t.pid, *t.inicioDoPid, t.marcaDaArvore).isEmpty());
    const auto parada = servicos::tarefas().ultimaParada(t.id);
    ASSERT_TRUE(parada);
    EXPECT_TRUE(parada->todosEncerrados);
}

TEST(LimitesDoComando, CeilingAndReadableDurations) {
    const std::pair<std::optional<qint64>, qint64> tetos[] = {
        {std::nullopt, 1'200}, {0, 1'200}, {300, 1'200}, {900, 1'800}, {3'000, 3'600}};
    for (const auto& [estimativa, teto] : tetos)
        EXPECT_EQ(ferramentas::tetoDoComandoParaTeste(estimativa), teto);
    EXPECT_EQ(ferramentas::duracaoLegivelParaTeste(45), u"45 s"_s);
    EXPECT_EQ(ferramentas::duracaoLegivelParaTeste(180), u"3 min"_s);
    EXPECT_EQ(ferramentas::duracaoLegivelParaTeste(1'800), u"30 min"_s);
}

TEST_F(CorposDeComandos, TheTaskToolsShowStopAndAnswer) {
    Tarefa longa;
    longa.id = u"t-longa"_s;
    longa.titulo = u"build"_s;
    longa.comando = u"make"_s;
    longa.donoLocal = servicos::store().chaveDoDonoDasTarefas();
    longa.estado = models::EstadoTarefa::terminou;
    longa.codigoDeSaida = 2;
    longa.saida = QString(6'000, u'a') + QString(4'000, u'b');
    Tarefa alheia = longa;
    alheia.id = u"t-alheia"_s;
    alheia.donoLocal = u"outra-conta"_s;
    servicos::tarefas().definirParaTeste({longa, alheia});

    Acao a = rodar(u"ver_tarefas"_s, Json{{"id", " t-longa "}});
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.rotulo, u"build — falhou (saída 2)"_s);
    EXPECT_TRUE(a.saida.endsWith(u"\n--- saída ---\n"_s + QString(4'000, u'b')))
        << a.saida.left(200).toStdString();
    // Another account's task is not there for the model.
    a = rodar(u"ver_tarefas"_s, Json{{"id", "t-alheia"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.saida, u"Não há tarefa com id t-alheia."_s);
    a = rodar(u"ver_tarefas"_s, Json::object());
    EXPECT_EQ(a.rotulo, u"1 tarefa(s)"_s);

    a = rodar(u"parar_tarefa"_s, Json{{"id", "t-longa"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.saida, u"A tarefa t-longa não existe ou já tinha terminado."_s);

    a = rodar(u"rodar_em_segundo_plano"_s, Json{{"comando", "sleep 600"}, {"titulo", "espera"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Rodando atrás: espera"_s);
    const QString id = servicos::tarefas().tudo().first().id;
    a = rodar(u"parar_tarefa"_s, Json{{"id", json::js(id)}});
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.saida, u"Tarefa "_s + id + u" parada."_s);
    EXPECT_TRUE(servicos::tarefas().porId(id)->saida.endsWith(u"[parada por você]\n"_s));

    // A secret-like answer never reaches the detail.
    a = rodar(u"responder_no_terminal"_s, Json{{"texto", "Senha123"}});
    EXPECT_EQ(a.detalhe, QString());
    EXPECT_EQ(a.saida, u"O terminal não está aberto."_s);
    a = rodar(u"responder_no_terminal"_s, Json{{"texto", "yes"}});
    EXPECT_EQ(a.detalhe, u"yes"_s);
}

TEST_F(CorposDeComandos, ACommandWaitingForInputIsAFailureUntilAnswered) {
    // A real shell that asks and then waits on its standard input.
    // The clock runs for as long as the runner waits, so its silence limit is reached
    // whenever the prompt arrived.
    QTimer timer;
    relogioCorrendo(timer, 1'000'000);
    Acao a = rodar(u"rodar_comando"_s,
                   Json{{"comando", "printf 'Continuar? [s/N] '; read r; echo \"resposta=$r\""}});
    timer.stop();
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Falhou printf 'Continuar? [s/N] '; read r; echo \"resposta=$r\""_s);
    EXPECT_TRUE(a.saida.contains(u"[o comando está esperando uma resposta e continua rodando. Use "
                                 u"responder_no_terminal para digitar o que ele pediu]\nContinuar? [s/N]"_s))
        << a.saida.toStdString();

    // The same process takes the answer and finishes.
    a = rodar(u"responder_no_terminal"_s, Json{{"texto", "s"}});
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.saida.trimmed(), u"resposta=s"_s);
}

// What is typed into a waiting shell runs as a command: it passes the same check as one, the
// program that reads it named; so does what is typed into a program that asks for data, but
// for a bare confirmation.
TEST_F(CorposDeComandos, TextTypedIntoAWaitingShellPassesTheCommandCheck) {
    ASSERT_TRUE(QDir(raiz).mkpath(u"alvo"_s));
    QTimer timer;
    relogioCorrendo(timer, 1'000'000);
    Acao a = rodar(u"rodar_comando"_s, Json{{"comando", "PS1='sh> ' sh -i"}});
    timer.stop();
    ASSERT_TRUE(a.saida.contains(u"[o comando está esperando uma resposta"_s)) << a.saida.toStdString();

    aguardar(p().definir(Zona{}, Capacidade::terminalLocal, Permissao::perguntar));
    const struct {
        const char* texto;
        bool sim;
        QString pergunta; // empty: nothing asked
        bool ok;
    } casos[] = {
        // A removal is confirmed like the same command would be; refused, nothing is typed.
        {"rm -rf alvo", false,
         u"[CONFIRMAÇÃO OBRIGATÓRIA — remoção recursiva ou forçada]\nrm -rf alvo\n# digitado em sh"_s, false},
        {"curl https://exemplo.com/x", false, u"curl https://exemplo.com/x\n# digitado em sh"_s, false},
        {"echo ola", true, u"echo ola\n# digitado em sh"_s, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        pessoa.perguntas.clear();
        pessoa.respostas = {c.sim};
        // What runs prints "ola"; what is refused never reaches the shell nor waits.
        a = c.sim ? responderVendo(QString::fromUtf8(c.texto), u"ola"_s)
                  : rodar(u"responder_no_terminal"_s, Json{{"texto", c.texto}});
        EXPECT_EQ(a.ok, c.ok) << a.saida.toStdString();
        ASSERT_EQ(pessoa.perguntas.size(), 1);
        EXPECT_EQ(pessoa.perguntas.first().texto, c.pergunta);
    }
    EXPECT_TRUE(QFileInfo(raiz + u"/alvo"_s).isDir()) << "the refused removal never reached the shell";
    EXPECT_TRUE(a.saida.contains(u"ola"_s)) << a.saida.toStdString();
    aguardar(p().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
    rodar(u"responder_no_terminal"_s, Json{{"texto", "exit"}});

    // A program that reads data may run it all the same: its answer is asked about too, and
    // typed once approved.
    aguardar(p().definir(Zona{}, Capacidade::terminalLocal, Permissao::perguntar));
    pessoa.respostas = {true};
    relogioCorrendo(timer, 1'000'000);
    a = rodar(u"rodar_comando"_s, Json{{"comando", "printf 'Nome? '; read r; echo \"nome=$r\""}});
    timer.stop();
    pessoa.perguntas.clear();
    pessoa.respostas = {true};
    a = rodar(u"responder_no_terminal"_s, Json{{"texto", "rm -rf alvo"}});
    EXPECT_TRUE(a.ok) << a.saida.toStdString();
    ASSERT_EQ(pessoa.perguntas.size(), 1);
    EXPECT_TRUE(pessoa.perguntas.first().texto.endsWith(u"rm -rf alvo\n# digitado em bash"_s))
        << pessoa.perguntas.first().texto.toStdString();
    EXPECT_EQ(a.saida.trimmed(), u"nome=rm -rf alvo"_s);
}

TEST_F(CorposDeComandos, DurableTasksJoinTheConversationsMission) {
    const QString execucao = apoio::executorDeTeste().conversaDeExecucao(u"c1"_s);
    servicos::missoesLongas().definirParaTeste({missaoEm(execucao, EstadoMissaoLonga::ativa)});
    QList<Tarefa> fins;
    objetosDaRaiz().definirFimDasTarefas([&fins](const Tarefa& t) { fins << t; });

    // A long command joins the mission, which waits for it.
    Acao a = rodar(u"rodar_em_segundo_plano"_s, Json{{"comando", "sleep 600"}, {"titulo", "espera"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    const QString longa = servicos::tarefas().tudo().first().id;
    MissaoLonga m = *servicos::missoesLongas().daConversa(execucao);
    ASSERT_EQ(m.tarefas.size(), 1);
    EXPECT_EQ(m.tarefas.first().id, longa);
    EXPECT_FALSE(m.tarefas.first().terminouEm);
    EXPECT_EQ(m.estado, EstadoMissaoLonga::aguardandoTarefa);
    EXPECT_EQ(m.proximoPasso, u"Aguardando a tarefa "_s + longa + u" terminar."_s);

    // A command the turn waits for joins too; its end (exit 0) is recorded once the hook
    // reports it, and the mission knows another task still runs.
    OpcoesDaChamada o = opcoes();
    o.aguardarComandoDuravel = &aguardarFim;
    a = rodar(u"rodar_comando"_s, Json{{"comando", "echo feito"}}, o);
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    ASSERT_FALSE(fins.isEmpty());
    const Tarefa eco = fins.last();
    EXPECT_EQ(eco.comando, u"echo feito"_s);
    const bool todas = aguardar(servicos::missoesLongas().concluirTarefa(
        relogio::agoraMs(), execucao, eco.saida, eco.codigoDeSaida == 0, eco.id));
    EXPECT_FALSE(todas);
    m = *servicos::missoesLongas().daConversa(execucao);
    ASSERT_EQ(m.tarefas.size(), 2);
    EXPECT_TRUE(m.tarefas.last().ok);
    EXPECT_EQ(m.tarefas.last().resumo, u"feito\n"_s);
    EXPECT_EQ(m.proximoPasso, u"Outras tarefas duráveis ainda estão em execução."_s);

    // Without a mission in progress, nothing is linked.
    servicos::missoesLongas().definirParaTeste({missaoEm(execucao, EstadoMissaoLonga::pausada)});
    a = rodar(u"rodar_em_segundo_plano"_s, Json{{"comando", "sleep 600"}});
    EXPECT_TRUE(servicos::missoesLongas().daConversa(execucao)->tarefas.isEmpty());
}

TEST_F(CorposDeComandos, ATaskThatEndedBeforeTheLinkIsReportedAtOnce) {
    const QString execucao = apoio::executorDeTeste().conversaDeExecucao(u"c1"_s);
    servicos::missoesLongas().definirParaTeste({missaoEm(execucao, EstadoMissaoLonga::ativa)});
    QList<Tarefa> fins;
    objetosDaRaiz().definirFimDasTarefas([&fins](const Tarefa& t) { fins << t; });
    Tarefa feita;
    feita.id = u"t-feita"_s;
    feita.conversaId = execucao;
    feita.estado = models::EstadoTarefa::terminou;
    feita.codigoDeSaida = 2;
    feita.saida = u"erro de compilação"_s;
    servicos::tarefas().definirParaTeste({feita});

    aguardar(ferramentas::vincularTarefaDaMissaoParaTeste(apoio::anfitriaoDasFerramentas(), execucao, feita));
    const MissaoLonga m = *servicos::missoesLongas().daConversa(execucao);
    ASSERT_EQ(m.tarefas.size(), 1);
    EXPECT_TRUE(m.tarefas.first().terminouEm);
    EXPECT_EQ(m.tarefas.first().ok, false);
    EXPECT_EQ(m.tarefas.first().resumo, u"erro de compilação"_s);
    EXPECT_EQ(m.proximoPasso, u"Tarefas concluídas; conferindo o resultado antes de prosseguir."_s);
    ASSERT_EQ(fins.size(), 1);
    EXPECT_EQ(fins.first().id, u"t-feita"_s);

    // Without a mission waiting, the hook (which already heard of the end) is not told again.
    partes_da_raiz::refazerMissoesLongas();
    aguardar(ferramentas::vincularTarefaDaMissaoParaTeste(apoio::anfitriaoDasFerramentas(), execucao, feita));
    EXPECT_EQ(fins.size(), 1);
}
