// Command tasks with real shells, real process trees and the real catalogue files in a
// temporary Application Support: the task folder and its launcher, the end through
// "exit.code", the catalogue and a restart that finds its files, pausing, resuming and
// stopping whole trees, the launcher's note, the protected wait and the admission order.

#include "apoio/agentes_de_teste.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/execucao/grupo_runtime_posix.h"
#include "core/tarefas/controle_foco_tarefa.h"
#include "core/tarefas/recursos_da_arvore.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/redator.h"

#include "core/permissoes/permissoes_apoio.h"

#include "apoio/chamadas_lentas.h"
#include "apoio/repositorio_git.h"
#include "apoio/vigia_da_interface.h"
#include "core/checkpoints/checkpoints_comandos.h"

#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/diagnostico/log_local.h"
#include "core/nucleo/processo.h"
#include "core/checkpoints/checkpoint.h"
#include "data/store_chaves.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using apoio::girarAte;
using models::EstadoTarefa;

namespace {

QByteArray lerArquivo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void gravarArquivo(const QString& caminho, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The pids of a process tree, from the real process table.
QList<qint64> arvore(qint64 raiz) {
    QProcess ps;
    ps.start(u"ps"_s, {u"-axo"_s, u"pid=,ppid="_s});
    ps.waitForFinished(10'000);
    return tarefas::pidsParaEncerrar(QString::fromLatin1(ps.readAllStandardOutput()), raiz);
}

// The one-letter state of a process ("T" when stopped), or empty when it is gone.
QString estadoDoProcesso(qint64 pid) {
    const QByteArray stat = lerArquivo(u"/proc/"_s + QString::number(pid) + u"/stat"_s);
    const qsizetype fim = stat.lastIndexOf(')');
    if (fim < 0) return {};
    return QString::fromLatin1(stat.mid(fim + 2, 1));
}

// The live processes that carry a tree's mark and whose command line is `linha` (every
// marked one when `linha` is empty), straight from /proc.
QList<qint64> marcados(const QString& marca, const QString& linha = {}) {
    QList<qint64> achados;
    const QByteArray variavel = "LUMORA_ARVORE=" + marca.toUtf8();
    const QStringList nomes = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& nome : nomes) {
        bool ok = false;
        const qint64 pid = nome.toLongLong(&ok);
        if (!ok) continue;
        const QString estado = estadoDoProcesso(pid);
        if (estado.isEmpty() || estado == u"Z"_s) continue;
        if (!lerArquivo(u"/proc/"_s + nome + u"/environ"_s).split('\0').contains(variavel)) continue;
        QByteArray c = lerArquivo(u"/proc/"_s + nome + u"/cmdline"_s);
        while (c.endsWith('\0'))
            c.chop(1);
        c.replace('\0', ' ');
        if (linha.isEmpty() || QString::fromUtf8(c) == linha) achados << pid;
    }
    return achados;
}

// The detail a CheckpointRuntimeIncompleto carries: its code text, or the text of its cause.
QString detalheDe(const std::function<void()>& acao) {
    try {
        acao();
    } catch (const CheckpointRuntimeIncompleto& e) {
        if (const QString* codigo = std::get_if<QString>(&e.causa())) return *codigo;
        try {
            std::rethrow_exception(std::get<std::exception_ptr>(e.causa()));
        } catch (const ErroDePrazo& p) {
            return u"prazo:"_s + p.mensagem();
        } catch (const std::exception& outro) {
            return QString::fromUtf8(outro.what());
        }
    } catch (const std::exception& e) {
        return u"outro:"_s + QString::fromUtf8(e.what());
    }
    return u"nenhum"_s;
}

class TarefasDeComando : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        aguardar(servicos::store().setContaLocal(u"ana@exemplo.com"_s));
        apoio::reiniciarPermissoes();
        aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
        pessoa.instalar();
        partes_da_raiz::refazerTarefas();
        QDir(Tarefas::pastaDasTarefas()).removeRecursively();
    }
    void TearDown() override {
        partes_da_raiz::refazerTarefas();
        // The launchers' ends were signalled while the processes were taken away; their
        // waiters resume on the next turns of the loop, not after the last test has gone.
        girarAte([] { return false; }, 100);
        QDir(Tarefas::pastaDasTarefas()).removeRecursively();
        apoio::reiniciarPermissoes();
        relogio::RelogioManual::desinstalar();
    }

    static Tarefas& tarefas() { return servicos::tarefas(); }
    static Tarefa iniciar(const QString& comando, OpcoesDoComando opcoes = {}, const QString& titulo = {}) {
        return aguardar(tarefas().iniciar(Zona{}, comando, QString(), titulo, opcoes));
    }
    static Tarefa atual(const QString& id) { return *tarefas().porId(id); }
    static bool esperarFim(const QString& id) {
        return girarAte(
            [&] { return atual(id).estado != EstadoTarefa::rodando && tarefas().acompanhamentos(id) == 0; });
    }
    static OpcoesDoComando protegida() {
        OpcoesDoComando o;
        o.protegerConclusao = true;
        return o;
    }

    permissoes_teste::Pessoa pessoa;
};

} // namespace

TEST_F(TarefasDeComando, ACommandLeavesItsFolderItsEndAndItsCatalogueRecord) {
    const QString comando = u"echo hi; exit 3"_s;
    const Tarefa t = iniciar(comando);
    EXPECT_TRUE(QUuid::fromString(t.id.mid(1)).version() == QUuid::Random) << t.id.toStdString();
    EXPECT_TRUE(t.id.startsWith(u't'));
    // A blank title gives the command.
    EXPECT_EQ(t.titulo, comando);

    const QString pasta = Tarefas::pastaDasTarefas() + u'/' + t.id;
    EXPECT_EQ(lerArquivo(pasta + u"/command.sh"_s), comando.toUtf8());
    auto p = [](const QString& x) -> QString { return u"'"_s + x + u"'"_s; };
    const QString esperado = u"#!/bin/sh\n/bin/sh "_s + p(pasta + u"/command.sh"_s) + u" >> "_s +
                             p(pasta + u"/output.log"_s) +
                             u" 2>&1\nlumora_rc=$?\nprintf '%s\\n' \"$lumora_rc\" > "_s +
                             p(pasta + u"/exit.code.tmp"_s) + u"\nmv -f "_s + p(pasta + u"/exit.code.tmp"_s) +
                             u" "_s + p(pasta + u"/exit.code"_s) + u"\nexit \"$lumora_rc\"\n"_s;
    EXPECT_EQ(QString::fromUtf8(lerArquivo(pasta + u"/run.sh"_s)), esperado);

    ASSERT_TRUE(esperarFim(t.id));
    const Tarefa fim = atual(t.id);
    EXPECT_EQ(fim.estado, EstadoTarefa::falhou);
    EXPECT_EQ(fim.codigoDeSaida, 3);
    EXPECT_EQ(fim.saida, u"hi\n"_s);
    EXPECT_TRUE(fim.fim);
    EXPECT_EQ(lerArquivo(pasta + u"/exit.code"_s), "3\n");
    // The limits were fixed at admission.
    EXPECT_EQ(fim.limitesAdmitidos,
              servicos::store().limitesParaHardware(servicos::store().hardwareTarefaLonga()));
    EXPECT_EQ(fim.donoLocal, servicos::store().chaveDoDonoDasTarefas());

    aguardar(tarefas().persistir());
    const Json arquivo = json::ler(lerArquivo(Tarefas::pastaDasTarefas() + u"/commands.json"_s));
    ASSERT_TRUE(arquivo.is_object());
    EXPECT_EQ(arquivo["versao"], 1);
    ASSERT_EQ(arquivo["tarefas"].size(), 1u);
    const Json& registro = arquivo["tarefas"][0];
    QStringList chaves;
    for (auto it = registro.begin(); it != registro.end(); ++it)
        chaves << QString::fromStdString(it.key());
    EXPECT_EQ(
        chaves.join(u','),
        u"id,titulo,comando,conversa_id,dono_local,limites_admitidos,remota,tipo,conversa_filha_id,modelo,"
        "estado,codigo_saida,inicio,fim,pid,pid_inicio,marca_arvore,saida_arquivo,estado_arquivo,"
        "pasta_trabalho,politica_rede,"
        "nivel_isolamento,mecanismo_isolamento,diagnostico_isolamento,alvo_isolamento,escopo,"
        "orcamento_tokens,tokens_usados,permissoes_herdadas,eventos"_s);
    // A command's output lives in its log, never in the catalogue.
    EXPECT_FALSE(registro.contains("saida"));

    // A restart reads back an equal record, its output from "output.log".
    tarefas().esquecerParaTeste();
    aguardar(tarefas().carregarComandos());
    ASSERT_EQ(tarefas().tudo().size(), 1);
    const Tarefa relida = tarefas().tudo().first();
    EXPECT_EQ(json::texto(relida.toJson()), json::texto(fim.toJson()));
    EXPECT_EQ(relida.estado, EstadoTarefa::falhou);
}

TEST_F(TarefasDeComando, SecretsACommandHoldsOrPrintsAreKeptOnlyWhereTheCommandNeedsThem) {
    // The redactor's own shapes: a provider key, a hosting token and a password assignment.
    const QStringList segredos{u"sk-abcdefghijklmnopqrstuvwx"_s, u"ghp_abcdefghijklmnopqrstuvwxyz0123"_s,
                               u"hunter2hunter2"_s};
    const QString comando =
        u"echo 'chave sk-abcdefghijklmnopqrstuvwx'; echo ghp_abcdefghijklmnopqrstuvwxyz0123; "
        "echo password=hunter2hunter2; echo fim"_s;
    const Tarefa t = iniciar(comando);
    const QString pasta = Tarefas::pastaDasTarefas() + u'/' + t.id;
    // The launcher still runs the real command.
    EXPECT_EQ(lerArquivo(pasta + u"/command.sh"_s), comando.toUtf8());
    ASSERT_TRUE(esperarFim(t.id));
    const Tarefa fim = atual(t.id);
    EXPECT_EQ(fim.estado, EstadoTarefa::terminou);
    aguardar(tarefas().persistir());

    const QByteArray log = lerArquivo(pasta + u"/output.log"_s);
    const QByteArray catalogo = lerArquivo(Tarefas::pastaDasTarefas() + u"/commands.json"_s);
    EXPECT_TRUE(log.contains("fim\n")) << log.toStdString();
    EXPECT_TRUE(log.contains(QString::fromUtf16(RedatorDeSegredos::kMarca).toUtf8())) << log.toStdString();
    EXPECT_TRUE(catalogo.contains("echo fim"));
    for (const QString& segredo : segredos) {
        EXPECT_FALSE(log.contains(segredo.toUtf8())) << segredo.toStdString();
        EXPECT_FALSE(catalogo.contains(segredo.toUtf8())) << segredo.toStdString();
        EXPECT_FALSE(fim.saida.contains(segredo)) << segredo.toStdString();
    }

    // Only this user may enter the folders or read the files.
    auto modo = [](const QString& caminho) {
        struct stat st {};
        return ::stat(QFile::encodeName(caminho).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    EXPECT_EQ(modo(Tarefas::pastaDasTarefas()), 0700);
    EXPECT_EQ(modo(pasta), 0700);
    for (const QString& nome : {u"command.sh"_s, u"run.sh"_s, u"output.log"_s})
        EXPECT_EQ(modo(pasta + u'/' + nome), 0600) << nome.toStdString();
    EXPECT_EQ(modo(Tarefas::pastaDasTarefas() + u"/commands.json"_s), 0600);
    EXPECT_EQ(modo(Tarefas::pastaDasTarefas() + u"/agents.json"_s), 0600);
    // A restart reads the redacted record back.
    tarefas().esquecerParaTeste();
    aguardar(tarefas().carregarComandos());
    ASSERT_EQ(tarefas().tudo().size(), 1);
    for (const QString& segredo : segredos) {
        EXPECT_FALSE(tarefas().tudo().first().comando.contains(segredo));
        EXPECT_FALSE(tarefas().tudo().first().saida.contains(segredo));
    }
}

TEST_F(TarefasDeComando, QuotesInCommandsAndFoldersRunUnchanged) {
    QTemporaryDir base;
    const QString pasta = base.path() + u"/it's here"_s;
    QDir().mkpath(pasta);
    OpcoesDoComando o;
    o.pasta = u"  "_s + pasta + u"  "_s;
    const Tarefa t = iniciar(u"printf '%s\\n' \"it's\"; pwd"_s, o, u"  aspas  "_s);
    EXPECT_EQ(t.titulo, u"aspas"_s);
    EXPECT_EQ(t.pastaDeTrabalho, pasta);
    ASSERT_TRUE(esperarFim(t.id));
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::terminou);
    EXPECT_EQ(atual(t.id).saida, u"it's\n"_s + QFileInfo(pasta).canonicalFilePath() + u'\n');

    // A folder of blanks runs in this process's folder.
    OpcoesDoComando brancos;
    brancos.pasta = u"   "_s;
    const Tarefa b = iniciar(u"pwd"_s, brancos);
    ASSERT_TRUE(esperarFim(b.id));
    EXPECT_EQ(atual(b.id).saida.trimmed(), QFileInfo(QDir::currentPath()).canonicalFilePath());
}

TEST_F(TarefasDeComando, ARestartFindsARunningTaskAndFollowsItToItsEnd) {
    QTemporaryDir sinal;
    const QString liberar = sinal.path() + u"/liberar"_s;
    const Tarefa t =
        iniciar(u"echo antes; while [ ! -f '"_s + liberar + u"' ]; do sleep 0.05; done; echo depois"_s);
    ASSERT_TRUE(girarAte([&] { return atual(t.id).saida == u"antes\n"_s; }));
    // The program "restarts": the service forgets everything but its files; the command runs on.
    tarefas().esquecerParaTeste();
    aguardar(tarefas().carregarComandos());
    ASSERT_EQ(tarefas().tudo().size(), 1);
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::rodando);
    EXPECT_EQ(atual(t.id).saida, u"antes\n"_s);
    EXPECT_TRUE(tarefas().monitorando(t.id));
    gravarArquivo(liberar, {});
    // Its end arrives through "exit.code" alone: the launcher is no child of this service now.
    ASSERT_TRUE(girarAte([&] { return atual(t.id).estado != EstadoTarefa::rodando; }));
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::terminou);
    EXPECT_EQ(atual(t.id).codigoDeSaida, 0);
    EXPECT_EQ(atual(t.id).saida, u"antes\ndepois\n"_s);
}

// A remake of the root's registry ends a running command's tree with the case; the fresh one
// knows no task, and the old one, kept for what still resumes on it, tells neither the case's
// screens nor the next case's host anything more.
TEST_F(TarefasDeComando, ARemakeEndsTheRunningTreesAndTheOldRegistryTellsNoOne) {
    QTemporaryDir pasta;
    const QString arquivoDoPid = pasta.path() + u"/pid"_s;
    const Tarefa t = iniciar(u"echo $$ > '"_s + arquivoDoPid + u"'; exec sleep 30"_s);
    ASSERT_TRUE(girarAte([&] { return !lerArquivo(arquivoDoPid).trimmed().isEmpty(); }));
    const pid_t comando = pid_t(lerArquivo(arquivoDoPid).trimmed().toLongLong());
    ASSERT_GT(comando, 0);
    ASSERT_EQ(::kill(comando, 0), 0);
    Tarefas* const antigas = &tarefas();
    int ouvidos = 0;
    QObject tela;
    QObject::connect(antigas, &Tarefas::mudou, &tela, [&] { ++ouvidos; });

    partes_da_raiz::refazerTarefas();
    int fins = 0;
    objetosDaRaiz().definirFimDasTarefas([&](const Tarefa&) { ++fins; });
    EXPECT_NE(&tarefas(), antigas);
    EXPECT_TRUE(tarefas().tudo().isEmpty());
    EXPECT_FALSE(antigas->porId(t.id)) << "the old registry still holds the case's task";
    EXPECT_TRUE(girarAte([&] { return ::kill(comando, 0) != 0; }, 10'000)) << "the command outlived the case";
    // The launcher's end, on its way, finds no task to end.
    girarAte([] { return false; }, 200);
    EXPECT_EQ(fins, 0);
    Q_EMIT antigas->mudou();
    EXPECT_EQ(ouvidos, 0);
    EXPECT_EQ(tarefas().porId(t.id), std::nullopt);
}

TEST_F(TarefasDeComando, RecoveryAtStartEndsWhatEndedAndFailsWhatVanished) {
    const QString raiz = Tarefas::pastaDasTarefas();
    auto registro = [&](const QString& id) {
        Tarefa t;
        t.id = id;
        t.titulo = id;
        t.comando = u"x"_s;
        t.donoLocal = servicos::store().chaveDoDonoDasTarefas();
        t.estado = EstadoTarefa::rodando;
        t.inicio = 1'000;
        // Above any pid the system hands out: surely gone.
        t.pid = 2'147'000'000;
        t.saidaArquivo = raiz + u'/' + id + u"/output.log"_s;
        t.estadoArquivo = raiz + u'/' + id + u"/exit.code"_s;
        return t.toJson();
    };
    gravarArquivo(raiz + u"/sumiu/output.log"_s, "meio");
    gravarArquivo(raiz + u"/tres/output.log"_s, QByteArray(70'000, 'a') + QByteArray(10, 'z'));
    gravarArquivo(raiz + u"/tres/exit.code"_s, "3\n");
    Json desconhecido = registro(u"velha"_s);
    desconhecido["estado"] = "desconhecido";
    desconhecido.erase("tipo");
    const Json lista = Json::array({registro(u"sumiu"_s), registro(u"tres"_s), desconhecido});
    gravarArquivo(raiz + u"/commands.json"_s, json::bytes(Json{{"versao", 1}, {"tarefas", lista}}));

    aguardar(tarefas().carregarComandos());
    ASSERT_EQ(tarefas().tudo().size(), 3);
    const Tarefa sumiu = atual(u"sumiu"_s);
    EXPECT_EQ(sumiu.estado, EstadoTarefa::falhou);
    EXPECT_FALSE(sumiu.codigoDeSaida);
    EXPECT_TRUE(sumiu.fim);
    EXPECT_EQ(sumiu.saida, u"meio\n[processo interrompido antes de gravar a saída final]\n"_s);
    const Tarefa tres = atual(u"tres"_s);
    EXPECT_EQ(tres.estado, EstadoTarefa::falhou);
    EXPECT_EQ(tres.codigoDeSaida, 3);
    EXPECT_EQ(tres.saida, u"[... início cortado ...]\n"_s + QString(59'990, u'a') + QString(10, u'z'));
    const Tarefa velha = atual(u"velha"_s);
    EXPECT_EQ(velha.estado, EstadoTarefa::parada);
    EXPECT_EQ(velha.tipo, models::TipoTarefa::comando);

    // What was recovered is written back.
    aguardar(tarefas().persistir());
    const Json relido = json::ler(lerArquivo(raiz + u"/commands.json"_s));
    QStringList estados;
    for (const Json& r : relido["tarefas"])
        estados << json::qs(r["id"]) + u'=' + json::qs(r["estado"]);
    estados.sort();
    EXPECT_EQ(estados, (QStringList{u"sumiu=falhou"_s, u"tres=falhou"_s, u"velha=parada"_s}));
}

TEST_F(TarefasDeComando, AnUnreadableCatalogueIsKeptAsideAndReplacedByTheNextWrite) {
    const QString caminho = Tarefas::pastaDasTarefas() + u"/commands.json"_s;
    Json ruim = Json::object();
    ruim["id"] = "t1";
    ruim["fim"] = "x";
    gravarArquivo(caminho, json::bytes(Json{{"versao", 1}, {"tarefas", Json::array({ruim})}}));
    aguardar(tarefas().carregarComandos());
    EXPECT_TRUE(tarefas().tudo().isEmpty());
    const QStringList copias =
        QDir(Tarefas::pastaDasTarefas()).entryList({u"commands.json.corrupt-*"_s}, QDir::Files);
    ASSERT_EQ(copias.size(), 1);
    EXPECT_EQ(lerArquivo(Tarefas::pastaDasTarefas() + u'/' + copias.first()), lerArquivo(caminho));

    const Tarefa t = iniciar(u"true"_s);
    ASSERT_TRUE(esperarFim(t.id));
    aguardar(tarefas().persistir());
    const Json novo = json::ler(lerArquivo(caminho));
    ASSERT_EQ(novo["tarefas"].size(), 1u);
    EXPECT_EQ(json::qs(novo["tarefas"][0]["id"]), t.id);
}

TEST_F(TarefasDeComando, PauseFreezesTheWholeTreeResumeThawsItAndStopEndsIt) {
    // Four levels: the launcher's run.sh, command.sh, a child shell and its sleep.
    const Tarefa t = iniciar(u"sh -c 'sleep 300 & wait' & wait"_s);
    ASSERT_TRUE(t.pid);
    QList<qint64> pids;
    ASSERT_TRUE(girarAte([&] {
        pids = arvore(*t.pid);
        return pids.size() >= 4;
    }));

    ASSERT_TRUE(aguardar(tarefas().pausar(t.id)));
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::pausada);
    EXPECT_EQ(atual(t.id).eventos.last().tipo, u"pausa"_s);
    // The stop signal is delivered asynchronously: a busy machine may show a
    // process still running for a moment after the call returns.
    for (const qint64 pid : std::as_const(pids))
        EXPECT_TRUE(girarAte([&] { return estadoDoProcesso(pid) == u"T"_s; })) << pid;
    // Pausing twice is refused; so is a resume while paused by another account's view.
    EXPECT_FALSE(aguardar(tarefas().pausar(t.id)));

    ASSERT_TRUE(aguardar(tarefas().retomar(t.id)));
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::rodando);
    EXPECT_EQ(atual(t.id).eventos.last().tipo, u"retomada"_s);
    for (const qint64 pid : std::as_const(pids))
        EXPECT_TRUE(girarAte([&] { return estadoDoProcesso(pid) != u"T"_s; })) << pid;
    ASSERT_TRUE(atual(t.id).limitesAdmitidos);
    EXPECT_EQ(atual(t.id).limitesAdmitidos->nice, 10);
    EXPECT_EQ(atual(t.id).niceSolicitado, 10);
    EXPECT_TRUE(tarefas().monitorando(t.id));

    // A stop ends every process of the tree, paused or not.
    ASSERT_TRUE(aguardar(tarefas().pausar(t.id)));
    ASSERT_TRUE(aguardar(tarefas().parar(t.id)));
    const Tarefa parada = atual(t.id);
    EXPECT_EQ(parada.estado, EstadoTarefa::parada);
    EXPECT_TRUE(parada.saida.endsWith(u"\n[parada por você]\n"_s));
    EXPECT_TRUE(parada.fim);
    EXPECT_FALSE(tarefas().monitorando(t.id));
    EXPECT_TRUE(girarAte([&] {
        for (const qint64 pid : std::as_const(pids))
            if (!estadoDoProcesso(pid).isEmpty() && estadoDoProcesso(pid) != u"Z"_s) return false;
        return true;
    }));
    EXPECT_FALSE(aguardar(tarefas().parar(t.id)));
}

TEST_F(TarefasDeComando, AStopLeavesNothingOfTheTaskBehindDetachedChildrenIncluded) {
    // A grandchild whose parent left, a background child, and one in a session of its own.
    const Tarefa t = iniciar(u"( sleep 997 & ); sleep 991 & setsid sleep 993 & echo pronto; wait"_s);
    ASSERT_TRUE(t.pid && t.inicioDoPid);
    ASSERT_FALSE(t.marcaDaArvore.isEmpty());
    ASSERT_TRUE(girarAte([&] {
        return marcados(t.marcaDaArvore, u"sleep 997"_s).size() == 1 &&
               marcados(t.marcaDaArvore, u"sleep 991"_s).size() == 1 &&
               marcados(t.marcaDaArvore, u"sleep 993"_s).size() == 1;
    }));
    // The stored identity is the launcher's and is kept in the catalogue.
    EXPECT_EQ(atual(t.id).inicioDoPid, nucleo::inicioDoProcesso(*t.pid));
    EXPECT_TRUE(Tarefas::processoDaTarefaVivo(atual(t.id)));
    const Tarefa lida = Tarefa::fromJson(atual(t.id).toJson());
    EXPECT_EQ(lida.inicioDoPid, t.inicioDoPid);
    EXPECT_EQ(lida.marcaDaArvore, t.marcaDaArvore);

    ASSERT_TRUE(aguardar(tarefas().parar(t.id)));
    // Said ended only once it was seen gone: nothing of the tree runs right after the call.
    EXPECT_TRUE(marcados(t.marcaDaArvore).isEmpty()) << marcados(t.marcaDaArvore).size();
    const auto parada = tarefas().ultimaParada(t.id);
    ASSERT_TRUE(parada);
    EXPECT_TRUE(parada->todosEncerrados);
    EXPECT_EQ(parada->frase, u"O processo e todos os filhos foram encerrados."_s);
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::parada);
    EXPECT_TRUE(atual(t.id).saida.endsWith(u"\n[parada por você]\n"_s)) << atual(t.id).saida.toStdString();
}

// The command prints a secret, ends at once and leaves a child that writes another and more
// lines after it: the log keeps every line the child wrote (a redaction that replaced it
// meanwhile would have sent them to the unlinked file), and both secrets go once the child
// is gone.
TEST_F(TarefasDeComando, AChildLeftWritingKeepsItsWholeOutputAndTheSecretsGoOnceItIsGone) {
    // The child writes each of its lines only when the test lets it, so it is surely still
    // running after the task's end, and again after its secret line.
    QTemporaryDir sinal;
    const QString segredo = sinal.path() + u"/segredo"_s;
    const QString fim = sinal.path() + u"/fim"_s;
    const Tarefa t = iniciar(u"echo 'antes sk-abcdefghijklmnopqrstuvwx'; (while [ ! -f '"_s + segredo +
                             u"' ]; do sleep 0.05; done; echo 'depois "
                             u"ghp_abcdefghijklmnopqrstuvwxyz0123'; while [ ! -f '"_s + fim +
                             u"' ]; do sleep 0.05; done; echo fim-do-filho) & exit 0"_s);
    ASSERT_TRUE(esperarFim(t.id));
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::terminou);
    const QString log = atual(t.id).saidaArquivo;
    const QString devida = tarefas::arquivoDeRedacaoDevida(log);
    // Owed, in the task folder, while the child runs.
    ASSERT_FALSE(marcados(t.marcaDaArvore).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(devida));
    gravarArquivo(segredo, {});
    // The secret line is in the log while the child still runs: the redaction is still owed.
    ASSERT_TRUE(girarAte([&] { return lerArquivo(log).contains("depois "); }));
    ASSERT_FALSE(marcados(t.marcaDaArvore).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(devida));
    gravarArquivo(fim, {});
    ASSERT_TRUE(girarAte([&] { return marcados(t.marcaDaArvore).isEmpty() && !QFileInfo::exists(devida); }));
    const QByteArray bytes = lerArquivo(log);
    const QByteArray marca = QString::fromUtf16(RedatorDeSegredos::kMarca).toUtf8();
    EXPECT_EQ(bytes, "antes " + marca + "\ndepois " + marca + "\nfim-do-filho\n");
    // The task shows what the child wrote, redacted too.
    EXPECT_EQ(atual(t.id).saida, QString::fromUtf8(bytes));
}

// The program stops while an ended task's child still writes: the next start reads the owed
// redaction from the task folder and does it once that child is gone, with every line kept.
TEST_F(TarefasDeComando, ARedactionOwedWhenTheProgramStoppedIsDoneByTheNextStart) {
    // The child writes only once the next start has read the task folder.
    QTemporaryDir sinal;
    const QString liberar = sinal.path() + u"/liberar"_s;
    const Tarefa t = iniciar(u"(while [ ! -f '"_s + liberar +
                             u"' ]; do sleep 0.05; done; echo 'tarde ghp_abcdefghijklmnopqrstuvwxyz0123'; "
                             u"echo fim) & exit 0"_s);
    ASSERT_TRUE(esperarFim(t.id));
    const QString log = atual(t.id).saidaArquivo;
    const QString devida = tarefas::arquivoDeRedacaoDevida(log);
    ASSERT_TRUE(QFileInfo::exists(devida));
    aguardar(tarefas().persistir());
    tarefas().esquecerParaTeste();
    aguardar(tarefas().carregarComandos());
    ASSERT_FALSE(marcados(t.marcaDaArvore).isEmpty()) << "the child outlived the first program";
    gravarArquivo(liberar, {});
    ASSERT_TRUE(girarAte([&] { return marcados(t.marcaDaArvore).isEmpty() && !QFileInfo::exists(devida); }));
    const QByteArray marca = QString::fromUtf16(RedatorDeSegredos::kMarca).toUtf8();
    EXPECT_EQ(lerArquivo(log), "tarde " + marca + "\nfim\n");
    EXPECT_FALSE(atual(t.id).saida.contains(u"ghp_"_s));
}

TEST_F(TarefasDeComando, AFifoACommandPutsInPlaceOfItsLogHangsNoRead) {
    // The command knows its own folder ($0 is its script there) and swaps its log for a FIFO:
    // the mirror, the end and the redaction of the log must neither wait for a writer nor fail
    // the end.
    const Tarefa t = iniciar(
        u"d=$(dirname \"$0\"); echo antes; rm -f \"$d/output.log\"; mkfifo \"$d/output.log\"; exit 4"_s);
    ASSERT_TRUE(esperarFim(t.id));
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::falhou);
    EXPECT_EQ(atual(t.id).codigoDeSaida, 4);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(atual(t.id).saidaArquivo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_FALSE(tarefas::lerSaidaDoArquivo(atual(t.id).saidaArquivo));
    EXPECT_FALSE(tarefas::redigirArquivoDeSaidaAgora(atual(t.id).saidaArquivo));
}

namespace {

constexpr char kVarDaRedacao[] = "LUMORA_REDIGIR_SAIDA_NO_FILHO";

// The resident peak of this process in KiB since it was last reset, and the reset.
qint64 picoResidenteKib() {
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith("VmHWM:")) return linha.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}
qint64 residenteKib() {
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith("VmRSS:")) return linha.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace

// Run as a second process by the test below (its memory is its own): redacts the file it is
// given and prints how far its resident memory grew.
TEST(RedacaoDaSaidaFilho, RedactsTheFileItIsGiven) {
    const QString caminho = qEnvironmentVariable(kVarDaRedacao);
    if (caminho.isEmpty()) GTEST_SKIP() << "só como segundo processo";
    QFile zerar(u"/proc/self/clear_refs"_s);
    ASSERT_TRUE(zerar.open(QIODevice::WriteOnly));
    zerar.write("5");
    zerar.close();
    const qint64 antes = residenteKib();
    ASSERT_TRUE(tarefas::redigirArquivoDeSaidaAgora(caminho));
    std::printf("crescimento_kib=%lld\n", (long long)(picoResidenteKib() - antes));
}

// An output of 32 MiB with no line end (progress drawn with "\r") is redacted a few blocks at
// a time, in a second process whose memory growth is measured: under 64 MiB (the whole line
// held, decoded and redacted would take five times its size), and a secret that crosses the
// place where the first blocks are cut is gone like the others.
TEST(RedacaoDaSaida, AnOutputWithoutLineEndsIsRedactedInBoundedPiecesAcrossTheirBoundaries) {
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(u"output.log"_s);
    const QByteArray segredo = "ghp_" + QByteArray(36, 'Z');
    const QByteArray progresso = "baixando 42%\r";
    QByteArray bloco;
    while (bloco.size() < (1 << 20))
        bloco += progresso;
    bloco.truncate(1 << 20);
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first cut falls 64 KiB before the end of the first two blocks: the secret
        // crosses it. Others lie further on, one at the very end.
        const qint64 corte = 2 * (1 << 20) - (64 << 10);
        QByteArray inicio = bloco + bloco;
        inicio.replace(corte - 10, segredo.size() + 2, QByteArray(" " + segredo + " "));
        ASSERT_EQ(f.write(inicio), inicio.size());
        for (int i = 2; i < 32; ++i) {
            QByteArray b = bloco;
            if (i % 7 == 0) b.replace(5'000, segredo.size() + 2, QByteArray(" " + segredo + " "));
            ASSERT_EQ(f.write(b), b.size());
        }
        ASSERT_EQ(f.write(QByteArray(" " + segredo)), segredo.size() + 1);
    }
    ASSERT_GE(QFileInfo(caminho).size(), 32LL << 20);

    QProcess filho;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QString::fromLatin1(kVarDaRedacao), caminho);
    // The sanitizer's quarantine would keep what was freed resident: the growth measured is
    // the redaction's own.
    const QString asan = ambiente.value(u"ASAN_OPTIONS"_s);
    ambiente.insert(u"ASAN_OPTIONS"_s, (asan.isEmpty() ? QString() : asan + u':') +
                                           u"quarantine_size_mb=0:thread_local_quarantine_size_kb=0"_s);
    filho.setProcessEnvironment(ambiente);
    filho.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=RedacaoDaSaidaFilho.RedactsTheFileItIsGiven"_s});
    ASSERT_TRUE(filho.waitForFinished(600'000));
    const QByteArray saida = filho.readAllStandardOutput();
    ASSERT_EQ(filho.exitCode(), 0) << saida.constData() << filho.readAllStandardError().constData();
    const qsizetype em = saida.indexOf("crescimento_kib=");
    ASSERT_GE(em, 0) << saida.constData();
    const qint64 crescimento = saida.mid(em + 16).split('\n').first().toLongLong();
    EXPECT_LT(crescimento, 64 * 1024) << "KiB";

    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    qint64 marcas = 0;
    const QByteArray marca = QString::fromUtf16(RedatorDeSegredos::kMarca).toUtf8();
    QByteArray anterior;
    while (!f.atEnd()) {
        const QByteArray pedaco = anterior + f.read(1 << 20);
        EXPECT_FALSE(pedaco.contains("ghp_")) << "a secret was left";
        marcas += pedaco.count(marca) - anterior.count(marca);
        anterior = pedaco.right(segredo.size() + marca.size());
    }
    EXPECT_EQ(marcas, 2 + 4) << "each secret became the mark";
}

TEST_F(TarefasDeComando, AStoredPidThatNoLongerNamesTheTasksProcessIsNeverSignalled) {
    // A stranger now holds the pid the task stored: its start time is not the stored one.
    nucleo::Pedido pedido;
    pedido.programa = u"/bin/sh"_s;
    pedido.argumentos = {u"-c"_s, u"sleep 979 & wait"_s};
    nucleo::Processo estranho(pedido);
    ASSERT_TRUE(aguardar(estranho.iniciar()));
    ASSERT_TRUE(girarAte([&] { return marcados(estranho.marca(), u"sleep 979"_s).size() == 1; }));
    const qint64 filho = marcados(estranho.marca(), u"sleep 979"_s).first();
    auto tarefaCom = [&](const QString& id) {
        Tarefa t;
        t.id = id;
        t.titulo = u"antiga"_s;
        t.comando = u"sleep 10"_s;
        t.tipo = models::TipoTarefa::comando;
        t.estado = EstadoTarefa::rodando;
        t.inicio = relogio::agoraMs();
        t.pid = estranho.pid();
        t.inicioDoPid = estranho.inicio() + 1;
        return t;
    };
    tarefas().definirParaTeste({tarefaCom(u"t-reusado"_s)});
    EXPECT_FALSE(Tarefas::processoDaTarefaVivo(atual(u"t-reusado"_s)));
    // A pause acts on the stored pid too: refused.
    EXPECT_FALSE(aguardar(tarefas().pausar(u"t-reusado"_s)));
    EXPECT_NE(estadoDoProcesso(estranho.pid()), u"T"_s);

    // The task is stopped; the stranger and its child are untouched.
    ASSERT_TRUE(aguardar(tarefas().parar(u"t-reusado"_s)));
    EXPECT_EQ(atual(u"t-reusado"_s).estado, EstadoTarefa::parada);
    EXPECT_TRUE(tarefas().ultimaParada(u"t-reusado"_s)->todosEncerrados);
    girarAte([] { return false; }, 300);
    EXPECT_TRUE(estranho.rodando());
    EXPECT_EQ(nucleo::inicioDoProcesso(estranho.pid()), estranho.inicio());
    EXPECT_EQ(marcados(estranho.marca(), u"sleep 979"_s), QList<qint64>{filho});

    // A restart does not take the stranger for a running task either: it vanished.
    tarefas().definirParaTeste({tarefaCom(u"t-reiniciado"_s)});
    aguardar(tarefas().persistir());
    tarefas().esquecerParaTeste();
    aguardar(tarefas().carregarComandos());
    EXPECT_EQ(atual(u"t-reiniciado"_s).estado, EstadoTarefa::falhou);
    EXPECT_FALSE(tarefas().monitorando(u"t-reiniciado"_s));
    EXPECT_TRUE(estranho.rodando());
    EXPECT_EQ(marcados(estranho.marca(), u"sleep 979"_s), QList<qint64>{filho});
}

TEST_F(TarefasDeComando, AFreezeThatMeetsAStrangersProcessUndoesItselfAndLeavesTheTaskRunning) {
    if (::geteuid() != 0 || QStandardPaths::findExecutable(u"setpriv"_s).isEmpty())
        GTEST_SKIP() << "another user's process needs root and setpriv";
    // One child runs as another user: the walk stops at it, and what it froze is thawed again.
    const Tarefa t = iniciar(
        u"sleep 300 & sleep 300 & setpriv --reuid=65534 --regid=65534 --clear-groups sleep 300 & wait"_s);
    ASSERT_TRUE(t.pid);
    QList<qint64> pids;
    ASSERT_TRUE(girarAte([&] {
        pids = arvore(*t.pid);
        return pids.size() >= 5;
    }));
    EXPECT_FALSE(aguardar(tarefas().pausar(t.id)));
    const Tarefa depois = atual(t.id);
    EXPECT_EQ(depois.estado, EstadoTarefa::rodando);
    for (const EventoTarefa& e : depois.eventos)
        EXPECT_NE(e.tipo, u"pausa"_s);
    // Give a stray stop time to show.
    girarAte([] { return false; }, 300);
    for (const qint64 pid : std::as_const(pids))
        EXPECT_NE(estadoDoProcesso(pid), u"T"_s) << pid;
    EXPECT_TRUE(aguardar(tarefas().parar(t.id)));
}

TEST_F(TarefasDeComando, AResumeStoresTheNiceTheTreeReallyGot) {
    // Started under the focus profile (nice 19), resumed under the recommended one (10).
    aguardar(servicos::store().setPerfilTarefaLonga(PerfilTarefaLonga::foco));
    const Tarefa t = iniciar(u"sleep 300"_s);
    ASSERT_TRUE(girarAte([&] { return arvore(*t.pid).size() >= 2; }));
    EXPECT_EQ(atual(t.id).limitesAdmitidos->nice, 19);
    ASSERT_TRUE(aguardar(tarefas().pausar(t.id)));
    aguardar(servicos::store().setPerfilTarefaLonga(PerfilTarefaLonga::recomendado));
    ASSERT_TRUE(aguardar(tarefas().retomar(t.id)));
    const Tarefa retomada = atual(t.id);
    EXPECT_EQ(retomada.niceSolicitado, 10);
    ASSERT_TRUE(retomada.limitesAdmitidos);
    // Raising a priority needs privilege: without it the tree keeps 19 and says so.
    const int esperado = ::geteuid() == 0 ? 10 : 19;
    EXPECT_EQ(retomada.limitesAdmitidos->nice, esperado);
    const bool parcial = retomada.eventos.last().tipo == u"prioridade_parcial";
    EXPECT_EQ(parcial, esperado != 10);
    if (parcial) {
        EXPECT_EQ(retomada.eventos.last().rotulo, u"Prioridade reduzida preservada"_s);
        EXPECT_EQ(retomada.eventos.last().detalhe, u"19"_s);
    }
    for (const qint64 pid : arvore(*t.pid)) {
        const QList<QByteArray> campos =
            lerArquivo(u"/proc/"_s + QString::number(pid) + u"/stat"_s)
                .mid(lerArquivo(u"/proc/"_s + QString::number(pid) + u"/stat"_s).lastIndexOf(')') + 2)
                .split(' ');
        ASSERT_GT(campos.size(), 17);
        EXPECT_EQ(campos[16].toInt(), esperado) << pid;
    }
}

TEST_F(TarefasDeComando, AResumeUnderLessMemoryMeasuresTheTreeAndRefusesOneAboveTheNewLimit) {
    // Admitted with 512 MiB per task; the person then lowers the limit to 256 MiB.
    aguardar(servicos::store().setMemoriaMaximaPorTarefaLongaMb(512));
    struct Caso {
        const char* nome;
        QString comando;
        qint64 minimoBytes;
        bool retoma;
    };
    const Caso casos[] = {
        {"a tree holding 300 MiB", u"perl -e 'my $n = 300 * 1048576; my $x = \"a\" x $n; sleep 300'"_s,
         300LL * 1'048'576, false},
        {"a small tree", u"sleep 300"_s, 1, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        aguardar(servicos::store().setMemoriaMaximaPorTarefaLongaMb(512));
        const Tarefa t = iniciar(c.comando);
        ASSERT_TRUE(t.pid);
        ASSERT_EQ(atual(t.id).limitesAdmitidos->memoriaMb, 512);
        // Until the tree holds what it was started to hold, as the real listing shows it.
        ASSERT_TRUE(girarAte(
            [&] {
                QProcess ps;
                ps.start(u"ps"_s, {u"-axo"_s, u"pid=,ppid=,rss="_s});
                ps.waitForFinished(10'000);
                return tarefas::memoriaArvoreUnixBytes(QString::fromLatin1(ps.readAllStandardOutput()),
                                                       *t.pid) >= c.minimoBytes &&
                       arvore(*t.pid).size() >= 2;
            },
            20'000));
        const QList<qint64> pids = arvore(*t.pid);
        ASSERT_TRUE(aguardar(tarefas().pausar(t.id)));
        aguardar(servicos::store().setMemoriaMaximaPorTarefaLongaMb(256));
        EXPECT_EQ(aguardar(tarefas().retomar(t.id)), c.retoma);
        const Tarefa depois = atual(t.id);
        if (c.retoma) {
            EXPECT_EQ(depois.estado, EstadoTarefa::rodando);
            EXPECT_EQ(depois.limitesAdmitidos->memoriaMb, 256);
        } else {
            // Refused before anything ran: still paused, frozen, with what it was admitted with.
            EXPECT_EQ(depois.estado, EstadoTarefa::pausada);
            EXPECT_EQ(depois.eventos.last().tipo, u"pausa"_s);
            EXPECT_EQ(depois.limitesAdmitidos->memoriaMb, 512);
            for (const qint64 pid : pids)
                EXPECT_EQ(estadoDoProcesso(pid), u"T"_s) << pid;
        }
        EXPECT_TRUE(aguardar(tarefas().parar(t.id)));
    }
}

TEST_F(TarefasDeComando, StoppingEverythingLeavesAnotherAccountsTaskRunning) {
    const Tarefa daAna = iniciar(u"sleep 300"_s);
    aguardar(servicos::store().setContaLocal(u"bia@exemplo.com"_s));
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
    const Tarefa daBia = iniciar(u"sleep 300"_s);
    aguardar(tarefas().pararTudo());
    EXPECT_EQ(atual(daBia.id).estado, EstadoTarefa::parada);
    EXPECT_EQ(atual(daAna.id).estado, EstadoTarefa::rodando);
    EXPECT_TRUE(Tarefas::pidVivo(daAna.pid));
    // Nor can she pause or stop it.
    EXPECT_FALSE(aguardar(tarefas().pausar(daAna.id)));
    EXPECT_FALSE(aguardar(tarefas().parar(daAna.id)));
    aguardar(servicos::store().setContaLocal(u"ana@exemplo.com"_s));
    EXPECT_TRUE(aguardar(tarefas().parar(daAna.id)));
}

// A record kept before tasks had owners is the account's that sees its conversation: the
// person stops such a worker, and stopping everything ends such a command; one whose
// conversation this account does not see is left alone.
TEST_F(TarefasDeComando, ATaskWithoutAnOwnerIsStoppedByWhoeverSeesItsConversation) {
    objetosDaRaiz().definirVisibilidadeDasTarefas([](const QString& id) { return id == u"visivel"_s; });
    QStringList cancelados;
    apoio::agentesDeTeste().aoCancelar = [&cancelados](Tarefa t) -> QCoro::Task<bool> {
        cancelados << t.id;
        co_return true;
    };
    // The records as an older version left them: no owner. (Two commands run at a time here.)
    auto semDono = [](const QString& id, const QString& conversa) {
        QList<Tarefa> lista = tarefas().tudo();
        for (Tarefa& t : lista)
            if (t.id == id) {
                t.donoLocal.clear();
                t.conversaId = conversa;
            }
        tarefas().definirParaTeste(lista);
    };
    const QString visivel = iniciar(u"sleep 300"_s).id;
    semDono(visivel, u"visivel"_s);
    const QString oculta = iniciar(u"sleep 300"_s).id;
    semDono(oculta, u"oculta"_s);
    QList<Tarefa> lista = tarefas().tudo();
    for (const char* conversa : {"visivel", "oculta"}) {
        Tarefa agente;
        agente.id = u"agente-"_s + QString::fromLatin1(conversa);
        agente.tipo = models::TipoTarefa::agente;
        agente.estado = EstadoTarefa::rodando;
        agente.conversaId = QString::fromLatin1(conversa);
        agente.inicio = relogio::agoraMs();
        lista << agente;
    }
    tarefas().definirParaTeste(lista);

    EXPECT_TRUE(aguardar(tarefas().parar(u"agente-visivel"_s))) << "the person stops it";
    EXPECT_EQ(atual(u"agente-visivel"_s).estado, EstadoTarefa::parada);
    EXPECT_FALSE(aguardar(tarefas().parar(u"agente-oculta"_s))) << "another account's conversation";
    EXPECT_EQ(cancelados, QStringList{u"agente-visivel"_s});

    aguardar(tarefas().pararTudo());
    EXPECT_EQ(atual(visivel).estado, EstadoTarefa::parada);
    EXPECT_FALSE(Tarefas::pidVivo(atual(visivel).pid));
    EXPECT_EQ(atual(oculta).estado, EstadoTarefa::rodando);
    EXPECT_TRUE(Tarefas::pidVivo(atual(oculta).pid));
    EXPECT_EQ(atual(u"agente-oculta"_s).estado, EstadoTarefa::rodando);
    apoio::agentesDeTeste().aoCancelar = nullptr;
    objetosDaRaiz().definirVisibilidadeDasTarefas(nullptr);
}

// A stop is on disk when it returns, before the event loop turns again: a crash right after
// it reloads the task stopped, not failed as interrupted.
TEST_F(TarefasDeComando, AStoppedTasksEndIsWrittenAtOnce) {
    const Tarefa t = iniciar(u"sleep 300"_s);
    ASSERT_TRUE(aguardar(tarefas().parar(t.id)));
    QFile f(Tarefas::pastaDasTarefas() + u"/commands.json"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const Json catalogo = Json::parse(f.readAll().toStdString());
    std::optional<Json> registro;
    for (const Json& e : catalogo["tarefas"])
        if (e.value("id", std::string()) == t.id.toStdString()) registro = e;
    ASSERT_TRUE(registro) << catalogo.dump();
    EXPECT_EQ(registro->value("estado", std::string()), "parada") << registro->dump();

    // The crash: the list is read back from that file.
    tarefas().esquecerParaTeste();
    aguardar(tarefas().carregarComandos());
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::parada);
    EXPECT_FALSE(atual(t.id).saida.contains(u"processo interrompido"_s));
}

TEST_F(TarefasDeComando, ALauncherThatEndsWithoutTheCommandsCodeLeavesANote) {
    // The command kills the script that would have written its exit code.
    const Tarefa t = iniciar(u"kill -9 $PPID"_s);
    ASSERT_TRUE(esperarFim(t.id));
    const Tarefa fim = atual(t.id);
    EXPECT_EQ(fim.estado, EstadoTarefa::falhou);
    EXPECT_EQ(fim.codigoDeSaida, 137);
    const QString nota =
        u"\n[Lumora] O comando não registrou o próprio código de saída: o processo que o inicia "
        u"terminou antes. (monitor Lumora, rc=137)\n[Lumora] O iniciador não deixou mensagem de erro.\n"_s;
    EXPECT_EQ(QString::fromUtf8(lerArquivo(fim.saidaArquivo)), nota);
    EXPECT_EQ(fim.saida, nota);
    EXPECT_FALSE(QFileInfo::exists(fim.estadoArquivo));
    // Support sees it in the local log, with the code and that the launcher said nothing.
    servicos::log().esperarTudoParaTeste();
    bool registrado = false;
    for (const QByteArray& linha :
         lerArquivo(QDir(LogLocal::_pasta()).filePath(u"lumora.jsonl"_s)).split('\n')) {
        const std::optional<Json> j = json::tentarLer(QString::fromUtf8(linha));
        if (!j || json::qs(j->value("evento", Json())) != u"tarefa_iniciador_falhou") continue;
        registrado = true;
        const Json dados = j->value("dados", Json::object());
        EXPECT_EQ(dados.value("codigo", 0), 137) << j->dump();
        EXPECT_EQ(dados.value("com_mensagem", true), false) << j->dump();
    }
    EXPECT_TRUE(registrado);
}

TEST_F(TarefasDeComando, AFolderThatIsGoneOrABlockedNetworkNeverRuns) {
    OpcoesDoComando o;
    o.pasta = u"/nao/existe/mesmo"_s;
    EXPECT_THROW(iniciar(u"true"_s, o), ErroDeEstado);
    EXPECT_TRUE(tarefas().tudo().isEmpty());

    aguardar(servicos::store().setPoliticaRedeTarefaLonga(u"bloqueada"_s));
    const Tarefa t = iniciar(u"touch nunca"_s);
    EXPECT_EQ(t.estado, EstadoTarefa::falhou);
    EXPECT_EQ(t.saida,
              u"Bad state: A missão exige rede bloqueada, mas este sistema não ofereceu uma cerca de rede "
              u"verificável. A tarefa não foi iniciada."_s);
    EXPECT_FALSE(t.pid);

    // A person's start stops only at a door set to refuse.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::negar));
    OpcoesDoComando pessoaInicia;
    pessoaInicia.porIA = false;
    try {
        iniciar(u"true"_s, pessoaInicia);
        ADD_FAILURE() << "iniciou";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), u"Terminal deste computador está desligado nos Ajustes."_s);
    }
}

TEST_F(TarefasDeComando, StartsAreAdmittedInCallOrderAndAFailureLetsTheNextThrough) {
    try {
        OpcoesDoComando o;
        o.execucaoBasicaDeRevisao = true;
        iniciar(u"true"_s, o);
        ADD_FAILURE() << "iniciou";
    } catch (const ErroDeArgumento& e) {
        EXPECT_EQ(e.mensagem(), u"A execução básica de revisão exige conclusão protegida."_s);
    }

    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::perguntar));
    pessoa.segurar = true;
    auto primeiro = tarefas().iniciar(Zona{}, u"echo primeiro"_s, QString(), QString(), {});
    auto segundo = tarefas().iniciar(Zona{}, u"echo segundo"_s, QString(), QString(), {});
    ASSERT_TRUE(girarAte([&] { return pessoa.liberada != nullptr; }));
    // The second waits behind the first's open question: one question, no task yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(pessoa.perguntas.size(), 1);
    EXPECT_TRUE(tarefas().tudo().isEmpty());
    pessoa.segurar = false;
    pessoa.respostas = {true};
    pessoa.soltar(false);
    EXPECT_THROW(aguardar(std::move(primeiro)), std::exception);
    const Tarefa t = aguardar(std::move(segundo));
    EXPECT_EQ(t.comando, u"echo segundo"_s);
    EXPECT_EQ(pessoa.perguntas.size(), 2);
    ASSERT_EQ(tarefas().tudo().size(), 1);
    ASSERT_TRUE(esperarFim(t.id));
    EXPECT_EQ(atual(t.id).saida, u"segundo\n"_s);
}

TEST_F(TarefasDeComando, WhatACommandChangesInItsProjectIsKeptAsItsTurnsCheckpoint) {
    objetosDaRaiz().refazerCheckpointsParaTeste();
    // The capture runs in an authorised write scope of the project.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    QTemporaryDir raiz;
    const QString repo = QFileInfo(raiz.path()).canonicalFilePath() + u"/app"_s;
    apoio::criarRepositorio(repo);
    apoio::escreverArquivo(repo + u"/notas.txt"_s, "antes\n");
    auto escopo = std::make_shared<EscopoCheckpointComando>();
    escopo->turno = u"turno-1"_s;
    escopo->conversa = u"c1"_s;
    escopo->conta = u"ana@exemplo.com"_s;
    escopo->projeto.nome = u"app"_s;
    escopo->projeto.caminho = repo;
    escopo->validar = [] {};
    escopo->permitido = [] { return true; };
    servicos::checkpointsComandos().abrirEscopo(escopo);
    auto registros = [&] {
        QStringList estados;
        const QDir pasta(CheckpointsComandos::pastaDosRegistros(*escopo));
        for (const QString& nome : pasta.entryList({u"*.json"_s}, QDir::Files))
            estados << json::qs(json::ler(lerArquivo(pasta.filePath(nome)))["estado"]);
        estados.sort();
        return estados;
    };

    OpcoesDoComando o;
    o.pasta = repo;
    o.escopo = u"turno-1"_s;
    const Tarefa t = iniciar(u"printf depois > notas.txt"_s, o);
    ASSERT_TRUE(esperarFim(t.id));
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::terminou);
    ASSERT_TRUE(girarAte([] { return servicos::checkpointsComandos().pendentes() == 0; }));
    ASSERT_TRUE(girarAte([&] { return registros() == QStringList{u"capturado"_s}; }))
        << registros().join(u',').toStdString();

    // A stopped command has no exit code to capture against: its record keeps waiting.
    const Tarefa parada = iniciar(u"sleep 300"_s, o);
    EXPECT_EQ(servicos::checkpointsComandos().pendentes(), 1);
    ASSERT_TRUE(aguardar(tarefas().parar(parada.id)));
    EXPECT_EQ(servicos::checkpointsComandos().pendentes(), 0);
    EXPECT_EQ(registros(), (QStringList{u"aguardando_codigo_final"_s, u"capturado"_s}));
    objetosDaRaiz().refazerCheckpointsParaTeste();
}

// ---- Protected conclusion

TEST_F(TarefasDeComando, AProtectedCommandRunsInItsOwnGroupAndItsEndIsProven) {
    const Tarefa t = iniciar(u"echo protegido; sleep 0.2 &"_s, protegida());
    const QString pasta = Tarefas::pastaDasTarefas() + u'/' + t.id;
    EXPECT_TRUE(QFileInfo::exists(pasta + u"/checkpoint.release"_s));
    const qint64 grupo =
        QString::fromLatin1(lerArquivo(pasta + u"/checkpoint.pgid"_s)).trimmed().toLongLong();
    EXPECT_EQ(grupo, t.pid);
    auto cancelamento = std::make_shared<SinalDeFim>();
    const Tarefa fim = aguardar(tarefas().aguardarEncerramentoProtegido(
        t.id, cancelamento, relogio::agoraMs() + 30'000, [](const Tarefa&) {}));
    EXPECT_EQ(fim.estado, EstadoTarefa::terminou);
    EXPECT_EQ(fim.codigoDeSaida, 0);
    EXPECT_EQ(fim.saida, u"protegido\n"_s);
    // The background sleep of the group was ended with it.
    QProcess ps;
    ps.start(u"sh"_s, {u"-c"_s, u"ps -eo pgid=,stat= | awk '$1 == "_s + QString::number(grupo) +
                                    u" && $2 !~ /^Z/'"_s});
    ps.waitForFinished();
    EXPECT_TRUE(ps.readAllStandardOutput().trimmed().isEmpty());
    // A task is waited for in this way once.
    EXPECT_EQ(detalheDe([&] {
                  aguardar(tarefas().aguardarEncerramentoProtegido(
                      t.id, cancelamento, relogio::agoraMs() + 1'000, [](const Tarefa&) {}));
              }),
              u"task_missing_protected_admission"_s);
}

TEST_F(TarefasDeComando, TheProtectedWaitFailsClosedAndStopsTheTask) {
    auto semCancelar = std::make_shared<SinalDeFim>();
    auto nada = [](const Tarefa&) {};

    // An unprotected task changes nothing.
    const Tarefa livre = iniciar(u"sleep 300"_s);
    EXPECT_EQ(detalheDe([&] {
                  aguardar(tarefas().aguardarEncerramentoProtegido(livre.id, semCancelar,
                                                                   relogio::agoraMs() + 1'000, nada));
              }),
              u"task_missing_protected_admission"_s);
    EXPECT_EQ(atual(livre.id).estado, EstadoTarefa::rodando);
    aguardar(tarefas().parar(livre.id));

    // Paused during the wait: the wait fails and the task is stopped.
    const Tarefa pausada = iniciar(u"sleep 300"_s, protegida());
    auto espera =
        tarefas().aguardarEncerramentoProtegido(pausada.id, semCancelar, relogio::agoraMs() + 60'000, nada);
    ASSERT_TRUE(aguardar(tarefas().pausar(pausada.id)));
    EXPECT_EQ(detalheDe([&] { aguardar(std::move(espera)); }), u"task_paused_during_wait"_s);
    EXPECT_EQ(atual(pausada.id).estado, EstadoTarefa::parada);
    EXPECT_TRUE(
        girarAte([&] { return !Tarefas::pidVivo(pausada.pid) || estadoDoProcesso(*pausada.pid) == u"Z"_s; }));

    // The caller's own check stops the wait.
    const Tarefa conferida = iniciar(u"sleep 300"_s, protegida());
    EXPECT_EQ(detalheDe([&] {
                  aguardar(tarefas().aguardarEncerramentoProtegido(
                      conferida.id, semCancelar, relogio::agoraMs() + 60'000,
                      [](const Tarefa&) { throw ErroDeEstado(u"turno_trocado"_s); }));
              }),
              u"Bad state: turno_trocado"_s);
    EXPECT_EQ(atual(conferida.id).estado, EstadoTarefa::parada);

    // A cancelled turn.
    const Tarefa cancelada = iniciar(u"sleep 300"_s, protegida());
    auto cancelamento = std::make_shared<SinalDeFim>();
    auto esperaCancelada = tarefas().aguardarEncerramentoProtegido(cancelada.id, cancelamento,
                                                                   relogio::agoraMs() + 60'000, nada);
    cancelamento->completar();
    EXPECT_EQ(detalheDe([&] { aguardar(std::move(esperaCancelada)); }), u"task_turn_cancelled"_s);
    EXPECT_EQ(atual(cancelada.id).estado, EstadoTarefa::parada);
}

TEST_F(TarefasDeComando, AProtectedWaitWithNoTimeLeftIsATimeout) {
    // The manual clock stands still: the task ends exactly at the deadline.
    relogio::RelogioManual::instalar();
    const Tarefa t = iniciar(u"echo x"_s, protegida());
    ASSERT_TRUE(girarAte([&] { return atual(t.id).estado != EstadoTarefa::rodando; }));
    auto sinal = std::make_shared<SinalDeFim>();
    EXPECT_EQ(detalheDe([&] {
                  aguardar(tarefas().aguardarEncerramentoProtegido(t.id, sinal, relogio::agoraMs(),
                                                                   [](const Tarefa&) {}));
              }),
              u"prazo:task_deadline"_s);
}

TEST(GrupoRuntimePosix, AdmissionRefusesWhatIsNotItsOwnGroupLeader) {
    struct Caso {
        const char* nome;
        QString pid;
    };
    // Alive, but in this program's group rather than leading its own.
    QProcess membro;
    membro.start(u"sleep"_s, {u"300"_s});
    ASSERT_TRUE(membro.waitForStarted());
    const QString aindaVivo = QString::number(membro.processId());
    const Caso casos[] = {{"pid 1", u"1"_s}, {"texto", u"abc"_s}, {"não lidera o grupo", aindaVivo}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        bool liberou = false;
        GrupoRuntimePosix g(
            u"/tmp/x.pgid"_s, u"/tmp/x.release"_s,
            [pid = c.pid]() -> QCoro::Task<std::optional<QString>> { co_return pid; },
            [&liberou]() -> QCoro::Task<> {
                liberou = true;
                co_return;
            },
            &GrupoRuntimePosix::controlarLocal);
        try {
            aguardar(g.admitir());
            ADD_FAILURE() << "admitido";
        } catch (const ErroDeEstado& e) {
            EXPECT_EQ(e.mensagem(), u"O cliente não iniciou em um grupo de processos protegido."_s);
        }
        EXPECT_FALSE(liberou);
        EXPECT_FALSE(g.pgid());
    }
    membro.kill();
    membro.waitForFinished();
}

TEST(GrupoRuntimePosix, AGroupThatIgnoresTermEndsByKillAndAProofNeedsItsEndMark) {
    QTemporaryDir pasta;
    const QString pid = pasta.path() + u"/g.pgid"_s;
    const QString liberacao = pasta.path() + u"/g.release"_s;
    auto controles = std::make_shared<QStringList>();
    GrupoRuntimePosix g(
        pid, liberacao,
        [pid]() -> QCoro::Task<std::optional<QString>> {
            QFile f(pid);
            if (!f.open(QIODevice::ReadOnly)) co_return std::nullopt;
            co_return QString::fromLatin1(f.readAll());
        },
        [liberacao]() -> QCoro::Task<> {
            QFile(liberacao).open(QIODevice::WriteOnly);
            co_return;
        },
        [controles](QString texto) -> QCoro::Task<QString> {
            controles->append(texto);
            co_return co_await GrupoRuntimePosix::controlarLocal(texto);
        });
    QProcess processo;
    // Leader and child both ignore TERM (the child inherits it); the mark says the command runs.
    const QString marca = pasta.path() + u"/rodando"_s;
    processo.start(u"sh"_s,
                   {u"-c"_s, g.envolver(u"trap '' TERM; sleep 300 & touch '"_s + marca + u"'; wait"_s)});
    ASSERT_TRUE(processo.waitForStarted());
    aguardar(g.admitir());
    ASSERT_EQ(g.pgid(), processo.processId());
    ASSERT_TRUE(girarAte([&] { return QFileInfo::exists(marca); }));
    aguardar(g.encerrarEConferir());
    EXPECT_TRUE(controles->contains(u"kill -TERM -"_s + QString::number(*g.pgid()) + u" 2>/dev/null || :"_s))
        << controles->join(u"\n"_s).toStdString();
    EXPECT_TRUE(controles->contains(u"kill -KILL -"_s + QString::number(*g.pgid()) + u" 2>/dev/null || :"_s));
    EXPECT_TRUE(girarAte([&] { return processo.state() == QProcess::NotRunning; }));
    // A second call shares the first's outcome: no new signal.
    const qsizetype antes = controles->size();
    aguardar(g.encerrarEConferir());
    EXPECT_EQ(controles->size(), antes);

    // A "ps" answer without its end mark proves nothing.
    QTemporaryDir outra;
    const QString pid2 = outra.path() + u"/g.pgid"_s;
    gravarArquivo(pid2, QByteArray::number(qint64(::getpgrp())));
    GrupoRuntimePosix sem(
        pid2, outra.path() + u"/r"_s,
        [pid2]() -> QCoro::Task<std::optional<QString>> { co_return QString::fromLatin1(lerArquivo(pid2)); },
        []() -> QCoro::Task<> { co_return; },
        [](QString texto) -> QCoro::Task<QString> {
            if (texto.startsWith(u"ps -o pgid="_s)) co_return QString::number(qint64(::getpgrp()));
            co_return u"123\n"_s;
        });
    if (::getpgrp() > 1) {
        aguardar(sem.admitir());
        try {
            aguardar(sem.encerrarEConferir());
            ADD_FAILURE() << "comprovou";
        } catch (const ErroDeEstado& e) {
            EXPECT_EQ(e.mensagem(),
                      u"Não foi possível comprovar o término do cliente e de seus subprocessos. O "
                      u"checkpoint permanece incompleto."_s);
        }
    }
}

TEST(ProcessosDaTarefa, TreesEndChildrenFirstAndTheRootLast) {
    EXPECT_EQ(tarefas::pidsParaEncerrar(u"10 1\n11 10\r\n12 11\n13 10\n"_s, 10),
              (QList<qint64>{12, 11, 13, 10}));
    // A cycle is visited once; junk lines are skipped; a root missing from the listing comes last.
    EXPECT_EQ(tarefas::pidsParaEncerrar(u"10 11\n11 10\n x y\n0 10\n-3 10\n7\n"_s, 10),
              (QList<qint64>{11, 10}));
    EXPECT_EQ(tarefas::pidsParaEncerrar(u""_s, 42), (QList<qint64>{42}));
    EXPECT_EQ(tarefas::literalShell(u"it's"_s), u"'it'\"'\"'s'"_s);

    const auto r = aguardar(tarefas::executarProcessoComPrazo(
        u"/bin/sh"_s, {u"-c"_s, u"echo um; echo dois >&2; exit 4"_s}, 10'000));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->codigo, 4);
    EXPECT_EQ(r->saida, u"um\n"_s);
    EXPECT_EQ(r->erro, u"dois\n"_s);
    EXPECT_THROW(aguardar(tarefas::executarProcessoComPrazo(u"/nao/ha/programa"_s, {}, 10'000)),
                 ErroDeEstado);
}

TEST(RecursosDaArvore, TheMemoryOfATreeCountsEachDescendantOnce) {
    struct Caso {
        const char* nome;
        QString listagem;
        qint64 raiz;
        qint64 bytes;
    };
    const Caso casos[] = {
        {"root, children and a grandchild; a stranger left out",
         u"  10 1 100\n11 10 20\r\n12 11 3\n13 10 7\n99 1 5000\n"_s, 10, 130 * 1024},
        {"extra columns, a header, blank lines and junk are tolerated",
         u"PID PPID RSS\n\n10 1 4 sh -c x\n11 10 2\nx 10 9\n12 x 9\n13 10 y\n14 10\n0 10 50\n"_s, 10,
         6 * 1024},
        {"a negative size counts as nothing", u"10 1 -5\n11 10 8\n"_s, 10, 8 * 1024},
        {"a cycle in the parent links is walked once", u"10 11 1\n11 10 2\n12 11 4\n"_s, 10, 7 * 1024},
        {"a root missing from the listing still has its children", u"11 10 2\n12 11 4\n"_s, 10, 6 * 1024},
        {"nothing listed", u""_s, 10, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(tarefas::memoriaArvoreUnixBytes(c.listagem, c.raiz), c.bytes);
    }
    // The sum over maps: a pid without a size adds nothing.
    const QHash<qint64, qint64> bytes{{10, 1}, {12, 4}};
    const QHash<qint64, qint64> pais{{10, 1}, {11, 10}, {12, 11}};
    EXPECT_EQ(tarefas::somarMemoriaArvore(bytes, pais, 10), 5);
    EXPECT_EQ(tarefas::somarMemoriaArvore(bytes, pais, 11), 4);
}

TEST(ControleFocoTarefa, ScriptsRefuseBadArgumentsAndOutputsAreReadStrictly) {
    EXPECT_EQ(controle_foco_tarefa::scriptControleFocoPosix(50, 1024, 10, 4, false, 123, 16, u"t1"_s,
                                                            u"lumora-task-t2"_s),
              u"exit 1"_s);
    EXPECT_EQ(controle_foco_tarefa::scriptControleFocoPosix(50, 1024, 20, 4, false, 123, 16, u"t1"_s, {}),
              u"exit 1"_s);
    EXPECT_NE(controle_foco_tarefa::scriptControleFocoPosix(50, 1024, 20, 4, true, 123, 16, u"t1"_s, {}),
              u"exit 1"_s);
    EXPECT_EQ(controle_foco_tarefa::scriptControleFocoPosix(50, 1024, 10, 4, true, 0, 16, u"t1"_s, {}),
              u"exit 1"_s);
    EXPECT_EQ(controle_foco_tarefa::scriptControleFocoPosix(50, 1024, 10, 4, true, 9, 16, u"t 1;rm"_s, {}),
              u"exit 1"_s);
    EXPECT_EQ(controle_foco_tarefa::limiteThreads(16), 256);
    EXPECT_EQ(controle_foco_tarefa::limiteThreads(1), 64);
    EXPECT_EQ(controle_foco_tarefa::limiteThreads(9000), 4096);

    struct Caso {
        std::optional<QString> saida;
        bool ok;
        std::optional<int> nice;
    };
    const Caso casos[] = {
        {u"OK\n"_s, true, std::nullopt},        {u"OK NICE:10"_s, true, 10},
        {u"OK NICE:19\n"_s, true, 19},          {u"OK NICE:20"_s, false, std::nullopt},
        {u"OK NICE:20 DARWIN"_s, true, 20},     {u"OK NICE:9"_s, false, std::nullopt},
        {u"OK NICE:21"_s, false, std::nullopt}, {u"ok"_s, false, std::nullopt},
        {std::nullopt, false, std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.saida.value_or(u"(nada)"_s).toStdString());
        const ResultadoControleFoco r = ResultadoControleFoco::ler(c.saida);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.nice, c.nice);
    }
}

TEST(ControleFocoTarefa, AProcessThatIsNotTheTasksWrapperIsNeverTouched) {
    // A real process whose command line is not the task's "run.sh": the script refuses it.
    QProcess alheio;
    alheio.start(u"sleep"_s, {u"300"_s});
    ASSERT_TRUE(alheio.waitForStarted());
    const ResultadoControleFoco r = aguardar(controle_foco_tarefa::controlarFocoLocalComResultado(
        50, 1024, 10, 2, true, alheio.processId(), 16, u"t1"_s, QString()));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(estadoDoProcesso(alheio.processId()), u"T"_s);
    alheio.kill();
    alheio.waitForFinished();
}

TEST(RegistroDaTarefa, TheStoredFormReadsBackAsThePartsSay) {
    Json m = Json::object();
    m["id"] = "a1";
    m["estado"] = "desconhecido";
    m["remota"] = "true";
    m["nice_solicitado"] = 12;
    m["ferramentas_herdadas"] = Json::array({"a", "b", "a"});
    Tarefa t = Tarefa::fromJson(m);
    EXPECT_EQ(t.estado, EstadoTarefa::parada);
    EXPECT_EQ(t.tipo, models::TipoTarefa::comando);
    EXPECT_FALSE(t.remota);
    EXPECT_EQ(t.niceSolicitado, 12);
    EXPECT_EQ(t.ferramentasHerdadas, (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(t.politicaRede, u"permissoes"_s);
    EXPECT_EQ(t.mecanismoIsolamento, u"monitor Lumora"_s);
    for (const Json& nice : {Json(9), Json(20), Json("12")}) {
        m["nice_solicitado"] = nice;
        EXPECT_FALSE(Tarefa::fromJson(m).niceSolicitado) << nice.dump();
    }
    m["ferramentas_herdadas"] = nullptr;
    EXPECT_EQ(Tarefa::fromJson(m).ferramentasHerdadas, QStringList());
    m.erase("ferramentas_herdadas");
    EXPECT_FALSE(Tarefa::fromJson(m).ferramentasHerdadas);
    m["fim"] = nullptr;
    EXPECT_FALSE(Tarefa::fromJson(m).fim);
    m["fim"] = "x";
    EXPECT_THROW(Tarefa::fromJson(m), json::ErroDeFormato);

    // An agent task keeps its output; its events and profile come back whole.
    Tarefa agente;
    agente.id = u"a2"_s;
    agente.tipo = models::TipoTarefa::agente;
    agente.escrever(u"resultado"_s);
    PerfilAgenteSnapshot perfil;
    perfil.id = u"p"_s;
    perfil.ferramentasPermitidas = QStringList{u"ler"_s};
    perfil.injetarAgentsMd = false;
    agente.perfilAgente = perfil;
    agente.eventos << EventoTarefa{u"inicio"_s, u"Executor iniciado"_s, QString(), 5};
    const Tarefa relido = Tarefa::fromJson(agente.toJson());
    EXPECT_EQ(relido.saida, u"resultado"_s);
    EXPECT_EQ(json::texto(relido.toJson()), json::texto(agente.toJson()));
    EXPECT_FALSE(relido.perfilAgente->injetarAgentsMd);

    // The output keeps its last 60,000 characters behind the marker.
    Tarefa longa;
    longa.escrever(QString(60'000, u'a'));
    EXPECT_EQ(longa.saida.size(), 60'000);
    longa.escrever(u"b"_s);
    EXPECT_EQ(longa.saida, u"[... início cortado ...]\n"_s + QString(59'999, u'a') + u'b');

    // What tools follow: running first, then paused, the rest; held to 0..50.
    QList<Tarefa> varias;
    for (int i = 0; i < 60; ++i) {
        Tarefa x;
        x.id = QString::number(i);
        x.estado = i == 59 ? EstadoTarefa::rodando : i == 58 ? EstadoTarefa::pausada : EstadoTarefa::terminou;
        varias << x;
    }
    const QList<Tarefa> seguidas = tarefas::tarefasParaAcompanhar(varias, false, 99);
    ASSERT_EQ(seguidas.size(), 50);
    EXPECT_EQ(seguidas[0].id, u"59"_s);
    EXPECT_EQ(seguidas[1].id, u"58"_s);
    EXPECT_EQ(seguidas[2].id, u"0"_s);
    EXPECT_TRUE(tarefas::tarefasParaAcompanhar(varias, false, -1).isEmpty());
}

TEST_F(TarefasDeComando, AdoptedGuestTasksKeepTheirNewOwnerAcrossARestart) {
    const auto tarefa = [](const char* id, const QString& dono) {
        Tarefa t;
        t.id = QString::fromLatin1(id);
        t.titulo = t.id;
        t.comando = u"true"_s;
        t.estado = EstadoTarefa::terminou;
        t.codigoDeSaida = 0;
        t.inicio = 1;
        t.fim = 2;
        t.donoLocal = dono;
        return t;
    };
    const QString convidado = Store::chaveDasTarefasDaConta(u"visita@aparelho.local"_s);
    const QString outra = Store::chaveDasTarefasDaConta(u"bia@exemplo.com"_s);
    const QString ana = Store::chaveDasTarefasDaConta(u"ana@exemplo.com"_s);
    tarefas().definirParaTeste(
        {tarefa("sem_dono", QString()), tarefa("da_visita", convidado), tarefa("da_bia", outra)});
    tarefas().adotarTarefasConvidadas(u"visita@aparelho.local"_s, u"ana@exemplo.com"_s);
    EXPECT_EQ(atual(u"sem_dono"_s).donoLocal, QString()) << "only the guest's";
    tarefas().adotarTarefasConvidadas(QString(), u"ana@exemplo.com"_s);
    aguardar(tarefas().persistir());
    // A restart reads the catalogue again.
    tarefas().esquecerParaTeste();
    aguardar(tarefas().carregarComandos());
    ASSERT_EQ(tarefas().tudo().size(), 3);
    EXPECT_EQ(atual(u"sem_dono"_s).donoLocal, ana);
    EXPECT_EQ(atual(u"da_visita"_s).donoLocal, ana);
    EXPECT_EQ(atual(u"da_bia"_s).donoLocal, outra);
}

namespace {

class TarefasDeComandoSemTravar : public TarefasDeComando {};

} // namespace

// The start of a task on a disk whose every flush takes 300 ms (a busy disk): the task's
// files and the catalogue are flushed on a worker, so the interface thread goes on.
TEST_F(TarefasDeComandoSemTravar, FlushesOfATaskStartNeverHoldTheInterface) {
    constexpr qint64 kAtrasoMs = 300;
    apoio::ChamadasLentas lento(u"fsync"_s, kAtrasoMs * 1'000);
    ASSERT_TRUE(lento.ativa()) << lento.erro.toStdString();
    QElapsedTimer decorrido;
    decorrido.start();
    Tarefa t;
    {
        apoio::VigiaDaInterface vigia;
        t = iniciar(u"echo pronto"_s);
        EXPECT_LT(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs)
            << vigia.resumo().toStdString();
    }
    // The start waited for its files to be on disk.
    EXPECT_GE(decorrido.elapsed(), kAtrasoMs);
    lento.soltar();
    ASSERT_TRUE(esperarFim(t.id));
    EXPECT_EQ(atual(t.id).saida, u"pronto\n"_s);
    // What was written is the task as it started: a new list reads it back.
    const QByteArray catalogo = [&] {
        QFile f(Tarefas::pastaDasTarefas() + u"/commands.json"_s);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_TRUE(catalogo.contains(t.id.toUtf8())) << catalogo.left(300).toStdString();
}

// The start of a task whose launcher takes a second and a half to exec: the start waits for
// it, and the interface thread goes on meanwhile. strace is one of the test dependencies: a
// machine where it cannot attach fails here, it is never skipped.
TEST_F(TarefasDeComandoSemTravar, ALauncherSlowToExecNeverHoldsTheInterface) {
    constexpr qint64 kAtrasoMs = 1'500;
    apoio::ChamadasLentas lento(u"execve"_s, kAtrasoMs * 1'000);
    ASSERT_TRUE(lento.ativa()) << lento.erro.toStdString();
    QElapsedTimer decorrido;
    decorrido.start();
    Tarefa t;
    {
        apoio::VigiaDaInterface vigia;
        t = iniciar(u"echo pronto"_s);
        EXPECT_LT(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs)
            << vigia.resumo().toStdString();
    }
    const qint64 levou = decorrido.elapsed();
    lento.soltar();
    EXPECT_EQ(apoio::ChamadasLentas::rastreador(), 0);
    // The exec really was slow, and the start waited for it to have a process to follow.
    EXPECT_GE(levou, kAtrasoMs);
    ASSERT_TRUE(t.pid && t.inicioDoPid);
    ASSERT_TRUE(esperarFim(t.id));
    EXPECT_EQ(atual(t.id).estado, EstadoTarefa::terminou);
    EXPECT_EQ(atual(t.id).saida, u"pronto\n"_s);
}
