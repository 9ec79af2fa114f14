// What a vendor's agent may do in a turn on an SSH host, against a real sshd on loopback whose
// sessions find stand-in agents (sh scripts): the conversation kept off every command line of
// the host, a stop that ends everything the agent started there (guarded by its leader's
// start time), a client found where only a login would find it, the person asked in the
// turn's own zone before anything reaches the host, and the bridge's loopback address not
// taken for the external network.

#include "runtime_oficial/runtime_oficial.h"

#include "apoio/permissoes_de_teste.h"
#include "apoio/repositorio_git.h"
#include "apoio/sshd_local.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/json.h"
#include "core/execucao/grupo_runtime_posix.h"
#include "core/permissoes/permissoes.h"
#include "core/rede/transport_cancelamento.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/ssh/cliente_ssh.h"
#include "core/terminal/terminal.h"
#include "llm/apoio_transporte.h"
#include "runtime_oficial/runtime_oficial_versao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The pids of every process of this machine (the host is this machine) whose command line
// holds `trecho`.
QList<qint64> processosCom(const QByteArray& trecho) {
    QList<qint64> r;
    for (const QString& p : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool numero = false;
        const qint64 pid = p.toLongLong(&numero);
        if (!numero) continue;
        QFile f(u"/proc/"_s + p + u"/cmdline"_s);
        // The arguments are NUL-separated: read as one line of words.
        if (!f.open(QIODevice::ReadOnly) || !f.read(1 << 20).replace('\0', ' ').contains(trecho)) continue;
        // A zombie has ended.
        QFile estado(u"/proc/"_s + p + u"/stat"_s);
        if (estado.open(QIODevice::ReadOnly)) {
            const QByteArray linha = estado.readAll();
            if (linha.mid(linha.lastIndexOf(')') + 2, 1) == "Z") continue;
        }
        r << pid;
    }
    return r;
}

void matar(const QByteArray& trecho) {
    for (const qint64 pid : processosCom(trecho))
        ::kill(pid_t(pid), SIGKILL);
}

class AgentesNoServidor : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable())
            GTEST_SKIP() << "/usr/sbin/sshd is not installed (Debian package openssh-server)";
        apoio::abrirStoreDeTeste();
        aguardar(servicos::store().setContaLocal(u"ana@exemplo.com"_s));
        apoio::reiniciarPermissoes();
        partes_da_raiz::refazerChavesConhecidas();
        RuntimeOficialTransport::limitesDoTurnoRemoto() = {};
        QDir().mkpath(bin());
        projeto = QFileInfo(raiz.path()).canonicalFilePath() + u"/projeto"_s;
        QDir().mkpath(projeto);
        sshd.acrescentarAoConfig(u"SetEnv PATH="_s + bin() + u":/usr/bin:/bin"_s);
        ASSERT_TRUE(sshd.iniciar()) << "sshd did not start; its log is " << sshd.registro().toStdString();
        terminal = servicos::terminais().de(u"c1"_s);
        aguardar(terminal->conectar(
            Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
        ASSERT_TRUE(terminal->conectado());
        definir(Capacidade::terminalSsh, Permissao::permitir);
        definir(Capacidade::arquivos, Permissao::permitir);
        RuntimeOficialTransport::idDoPedidoParaTeste() = [this] {
            QString id;
            for (int i = 0; i < 12; ++i)
                id += QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(256), 2, 16,
                                               QLatin1Char('0'));
            ids << id;
            return id;
        };
        apoio::pedidosDeTeste().autorizacao = [this](Zona z, Capacidade c,
                                                     PedidoDeAutorizacao p) -> QCoro::Task<bool> {
            Pergunta q{z, c, p, false};
            for (const QString& id : std::as_const(ids))
                q.hostJaEscrito = q.hostJaEscrito || QFileInfo::exists(u"/tmp/lumora-runtime-"_s + id);
            perguntas << q;
            co_return resposta;
        };
    }
    void TearDown() override {
        RuntimeOficialTransport::limitesDoTurnoRemoto() = {};
        RuntimeOficialTransport::idDoPedidoParaTeste() = {};
        aguardar(servicos::terminais().fecharTodos());
        terminal.reset();
        apoio::girarAte([] { return false; }, 300);
        partes_da_raiz::refazerChavesConhecidas();
        sshd.parar();
        apoio::reiniciarPermissoes();
    }

    QString bin() const { return raiz.path() + u"/bin"_s; }
    QString registro(const QString& nome) const { return raiz.path() + u'/' + nome; }
    void definir(Capacidade c, Permissao p) { aguardar(servicos::permissoes().definir(Zona{}, c, p)); }

    // The stand-in `comando` at `caminho` (the session's PATH folder unless told), REG naming
    // this test's notes folder.
    void instalar(const QString& comando, const QByteArray& corpo, QString caminho = {}) {
        if (caminho.isEmpty()) caminho = bin() + u'/' + comando;
        QDir().mkpath(QFileInfo(caminho).path());
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\nREG='" + QFile::encodeName(raiz.path()) + "'\n" + corpo);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    ChatOptions opcoes() const {
        ChatOptions o;
        o.conversationId = u"c1"_s;
        o.caminhoDoProjeto = projeto;
        o.projetoNoSsh = true;
        o.cancelamento = CancelamentoDaResposta::criar();
        return o;
    }
    QCoro::Task<apoio::Coleta> iniciar(const QString& id, ChatOptions o, QString texto = u"faça"_s) {
        OutMessage m;
        m.role = u"user"_s;
        m.content = std::move(texto);
        ProviderProfile p;
        p.id = u"perfil-"_s + id;
        p.runtimeId = id;
        return apoio::coletar(
            RuntimeOficialTransport::instance()->chat(QString(), {m}, u"auto"_s, std::move(o), p));
    }
    static QString erroDe(const apoio::Coleta& c) {
        const QList<LlmEvent> erros = c.doTipo(u"error"_s);
        return erros.isEmpty() ? QString() : erros.last().erro.value_or(QString());
    }
    // The turns' request folders left on the host.
    QStringList pastasDePedido() const {
        QStringList r;
        for (const QString& id : ids)
            if (QFileInfo(u"/tmp/lumora-runtime-"_s + id).exists()) r << id;
        return r;
    }

    struct Pergunta {
        Zona zona;
        Capacidade porta;
        PedidoDeAutorizacao pedido;
        bool hostJaEscrito = false;
    };
    QList<Pergunta> perguntas;
    bool resposta = true;

    apoio::SshdLocal sshd;
    QTemporaryDir raiz;
    QString projeto;
    std::shared_ptr<Terminal> terminal;
    QStringList ids;
};

// What each vendor prints for a short turn.
QByteArray respostaDe(const QString& id) {
    if (id == u"codex" || id == u"muse")
        return id == u"codex"
                   ? R"({"type":"item.completed","item":{"type":"agent_message","text":"Pronto."}})"
                     "\n"
                   : R"({"payload_type":"run.output.delta","payload":{"text":"Pronto."}})"
                     "\n";
    if (id == u"gemini")
        return R"({"type":"message","role":"assistant","content":"Pronto.","delta":true})"
               "\n";
    if (id == u"copilot")
        return R"({"type":"assistant.message","data":{"content":"Pronto."}})"
               "\n";
    return R"({"type":"assistant","message":{"content":[{"type":"text","text":"Pronto."}]}})"
           "\n";
}

} // namespace

// While each agent runs on the host, no process there has any piece of the conversation on
// its command line (the agent's, its shell's, the session's); a conversation past Linux's
// limit for one argument reaches each whole.
TEST_F(AgentesNoServidor, TheConversationIsOnNoCommandLineOfTheHostAndALongOneArrivesWhole) {
    const QString segredo = u"SEGREDO-DA-CONVERSA-123"_s;
    const QString conversa = segredo + u' ' + QString(140'000, u'y') + u" fim-da-conversa"_s;
    for (const QString id : {u"claude"_s, u"codex"_s, u"copilot"_s, u"gemini"_s, u"qwen"_s, u"muse"_s}) {
        SCOPED_TRACE(id.toStdString());
        const QString comando = RuntimeOficial::comando(id);
        QFile::remove(registro(u"liberar"_s));
        QFile::remove(registro(u"pronto"_s));
        instalar(
            comando,
            "d=''; antes=''; for a in \"$@\"; do [ \"$antes\" = --add-dir ] && d=\"$a\"; antes=\"$a\"; "
            "done\n"
            "if [ -n \"$d\" ]; then cat \"$d/pedido\" > \"$REG/pedido\"; else cat > \"$REG/pedido\"; fi\n"
            "touch \"$REG/pronto\"\nwhile [ ! -f \"$REG/liberar\" ]; do sleep 0.05; done\n"
            "cat <<'FIM'\n" +
                respostaDe(id) + "FIM\n");
        auto turno = iniciar(id, opcoes(), conversa);
        ASSERT_TRUE(apoio::girarAte([&] { return QFile::exists(registro(u"pronto"_s)); }));
        EXPECT_TRUE(processosCom(segredo.toUtf8()).isEmpty());
        EXPECT_TRUE(processosCom("fim-da-conversa").isEmpty());
        apoio::escreverArquivo(registro(u"liberar"_s), "");
        const apoio::Coleta c = aguardar(std::move(turno));
        EXPECT_EQ(c.tipos().last(), u"done") << erroDe(c).toStdString();
        QString recebido = QString::fromUtf8(ler(registro(u"pedido"_s)));
        if (id == u"claude")
            recebido = QString::fromStdString(
                Json::parse(recebido.toStdString())["message"]["content"][0]["text"].get<std::string>());
        EXPECT_TRUE(recebido.contains(conversa)) << recebido.size();
        EXPECT_TRUE(pastasDePedido().isEmpty());
    }
}

// A stop ends everything the agent started on the host: an agent deaf to TERM and its loop,
// and a process it moved to a session of its own, for a chat turn as for a protected one.
TEST_F(AgentesNoServidor, AStopEndsEverythingTheAgentStartedOnTheHost) {
    instalar(u"codex"_s,
             "cat > /dev/null\ntrap '' TERM\n(setsid sleep 80002 >/dev/null 2>&1 &)\n"
             "echo '{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"oi\"}}'\n"
             "while :; do sleep 80001; done\n");
    ChatOptions o = opcoes();
    auto turno = iniciar(u"codex"_s, o);
    ASSERT_TRUE(
        apoio::girarAte([] { return !processosCom("80001").isEmpty() && !processosCom("80002").isEmpty(); }));
    o.cancelamento->cancelar();
    aguardar(std::move(turno));
    EXPECT_TRUE(apoio::girarAte(
        [] { return processosCom("80001").isEmpty() && processosCom("80002").isEmpty(); }, 3'000))
        << "still running: " << [] {
               QString r;
               for (const qint64 p : processosCom("8000"))
                   r += QString::number(p) + u' ' +
                        QString::fromUtf8(ler(u"/proc/%1/cmdline"_s.arg(p)).replace('\0', ' ')) + u"; "_s;
               return r.toStdString();
           }();
    matar("sleep 8000");

    // A protected run whose agent leaves a process of its own session and ends: the turn's
    // end leaves nothing of it.
    instalar(u"codex"_s,
             "cat > /dev/null\nprintf 'x' > feito.txt\n(setsid sleep 80003 >/dev/null 2>&1 &)\n"
             "echo '{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"oi\"}}'\n");
    ChatOptions protegido = opcoes();
    protegido.modoCodigo = true;
    protegido.prepararCheckpoint = [](QMap<QString, QByteArray>) -> QCoro::Task<> { co_return; };
    protegido.concluirCheckpoint = [](QList<AlteracaoArquivoRuntime>) -> QCoro::Task<> { co_return; };
    const apoio::Coleta c = aguardar(iniciar(u"codex"_s, protegido));
    EXPECT_EQ(c.tipos().last(), u"done") << erroDe(c).toStdString();
    EXPECT_TRUE(processosCom("80003").isEmpty());
    matar("sleep 8000");
}

// The stop's group signal goes only to the group whose leader still has the start time the
// turn saw: a group number the host gave to another program is never signalled.
TEST_F(AgentesNoServidor, AGroupNumberTheHostGaveAnotherProgramIsNeverSignalled) {
    const QString pid =
        aguardar(GrupoRuntimePosix::controlarSsh(
                     terminal->clienteSsh(), u"setsid sleep 80004 >/dev/null 2>&1 </dev/null & echo $!"_s))
            .trimmed();
    ASSERT_TRUE(apoio::girarAte([] { return !processosCom("80004").isEmpty(); }, 5'000));
    const QByteArray inicio =
        aguardar(GrupoRuntimePosix::controlarSsh(terminal->clienteSsh(), u"sed 's/^.*) //' /proc/"_s + pid +
                                                                             u"/stat | cut -d' ' -f20"_s))
            .trimmed()
            .toUtf8();
    ASSERT_FALSE(inicio.isEmpty());
    const auto parar = [&](const QByteArray& comeco) {
        return aguardar(GrupoRuntimePosix::controlarSsh(
            terminal->clienteSsh(),
            QString::fromUtf8(ssh_interno::comandoDeEncerramento(pid.toLongLong(), comeco, {}))));
    };
    // Another start time: this is not the group the turn started.
    parar(QByteArray::number(inicio.toLongLong() + 1));
    EXPECT_FALSE(processosCom("80004").isEmpty());
    parar(inicio);
    EXPECT_TRUE(apoio::girarAte([] { return processosCom("80004").isEmpty(); }, 3'000));
    matar("sleep 80004");
}

// A client the host has only in ~/.npm-global/bin, which a login's PATH holds and a
// command's does not, is found and run by its full path.
TEST_F(AgentesNoServidor, AClientOnlyInTheHomesInstallFolderIsFound) {
    instalar(u"codex"_s,
             "cat > /dev/null\ntr '\\0' ' ' < /proc/$PPID/cmdline > \"$REG/pai\"\n"
             "echo '{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"oi\"}}'\n",
             sshd.casa() + u"/.npm-global/bin/codex"_s);
    const apoio::Coleta c = aguardar(iniciar(u"codex"_s, opcoes()));
    ASSERT_EQ(c.tipos().last(), u"done") << erroDe(c).toStdString();
    EXPECT_TRUE(ler(registro(u"pai"_s)).contains("/.npm-global/bin/codex"))
        << ler(registro(u"pai"_s)).toStdString();
    // None anywhere: the turn says so, and nothing ran.
    QFile::remove(sshd.casa() + u"/.npm-global/bin/codex"_s);
    const apoio::Coleta nada = aguardar(iniciar(u"codex"_s, opcoes()));
    EXPECT_EQ(erroDe(nada),
              u"Não consegui executar o cliente no servidor.: O cliente codex não foi encontrado no "
              u"servidor."_s);
    EXPECT_TRUE(pastasDePedido().isEmpty());
}

// A parallel task's turn asks in its own zone, before anything is written on the host; a
// refusal leaves nothing there and starts nothing. Both questions: the consent of an agent
// that edits, and the terminal's door of a chat turn.
TEST_F(AgentesNoServidor, AParallelTasksTurnAsksInItsZoneBeforeTheHostIsWritten) {
    instalar(u"codex"_s,
             "touch \"$REG/rodou\"\ncat > /dev/null\n"
             "echo '{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"oi\"}}'\n");
    struct Caso {
        const char* nome;
        bool codigo;
        Permissao arquivos, terminal;
        Capacidade porta;
    };
    const Caso casos[] = {
        {"consentimento", true, Permissao::perguntar, Permissao::perguntar, Capacidade::terminalSsh},
        {"porta do terminal", false, Permissao::permitir, Permissao::perguntar, Capacidade::terminalSsh},
    };
    for (const Caso& caso : casos) {
        for (const bool sim : {false, true}) {
            SCOPED_TRACE(std::string(caso.nome) + (sim ? " sim" : " não"));
            definir(Capacidade::arquivos, caso.arquivos);
            definir(Capacidade::terminalSsh, caso.terminal);
            QFile::remove(registro(u"rodou"_s));
            perguntas.clear();
            resposta = sim;
            ChatOptions o = opcoes();
            o.modoCodigo = caso.codigo;
            o.zona.tarefaParalela = true;
            o.zona.conversa = u"c1-tarefa"_s;
            const apoio::Coleta c = aguardar(iniciar(u"codex"_s, o));
            ASSERT_EQ(perguntas.size(), 1);
            EXPECT_TRUE(perguntas[0].zona.tarefaParalela);
            EXPECT_EQ(perguntas[0].zona.conversa, u"c1-tarefa"_s);
            EXPECT_EQ(perguntas[0].porta, caso.porta);
            EXPECT_FALSE(perguntas[0].hostJaEscrito);
            EXPECT_TRUE(perguntas[0].pedido.pedido.contains(u"cd '"_s + projeto + u"' && "_s))
                << perguntas[0].pedido.pedido.toStdString();
            EXPECT_EQ(QFile::exists(registro(u"rodou"_s)), sim);
            EXPECT_EQ(c.tipos().last(), sim ? u"done" : u"error") << erroDe(c).toStdString();
            EXPECT_TRUE(pastasDePedido().isEmpty());
        }
    }
}

// A codex turn on the host with the application's tools: the bridge's address on its
// command line is the host's own loopback, not the external network, so the network door
// (left at asking) is never asked.
TEST_F(AgentesNoServidor, TheBridgesLoopbackAddressIsNotTakenForTheExternalNetwork) {
    definir(Capacidade::redeExterna, Permissao::perguntar);
    instalar(u"codex"_s,
             "cat > /dev/null\nprintf '%s\\n' \"$@\" > \"$REG/argv\"\n"
             "echo '{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"oi\"}}'\n");
    ChatOptions o = opcoes();
    o.ferramentasMcp = {FerramentaSpec{u"mcp__arquivos__eco"_s, u"eco"_s, {}}};
    o.executarFerramenta = [](PedidoFerramenta p) -> QCoro::Task<RespostaFerramenta> {
        RespostaFerramenta r;
        r.id = p.id;
        co_return r;
    };
    const apoio::Coleta c = aguardar(iniciar(u"codex"_s, o));
    ASSERT_EQ(c.tipos().last(), u"done") << erroDe(c).toStdString();
    EXPECT_TRUE(ler(registro(u"argv"_s)).contains(".url=\"http://127.0.0.1:"));
    for (const Pergunta& p : std::as_const(perguntas))
        EXPECT_NE(p.porta, Capacidade::redeExterna) << p.pedido.descricao().toStdString();
}
