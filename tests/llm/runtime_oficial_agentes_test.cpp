// What a vendor's agent may do in a turn on this computer, against stand-in agents that are
// real sh scripts: the person's consent before an agent that edits starts (and nothing of it
// when refused), the flags each permission level gives, the conversation kept off every
// command line, the review of what the agent changed (links, modes, folders it skips, beside
// the project, a failed run, a cut walk) and what a stop leaves running.

#include "runtime_oficial/runtime_oficial.h"

#include "apoio/acesso_do_processo.h"
#include "apoio/agentes_oficiais.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/repositorio_git.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "apoio/vigia_da_interface.h"
#include "core/app_state/servicos.h"
#include "core/base/json.h"
#include "core/checkpoints/checkpoint.h"
#include "core/checkpoints/checkpoint_runtime.h"
#include "core/nucleo/processo.h"
#include "core/permissoes/permissoes.h"
#include "core/rede/transport_cancelamento.h"
#include "llm/apoio_transporte.h"
#include "runtime_oficial/runtime_oficial_conta.h"
#include "runtime_oficial/runtime_oficial_versao.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

using apoio::escreverArquivo;

QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int modo(const QString& caminho) {
    struct stat s {};
    return ::stat(QFile::encodeName(caminho).constData(), &s) == 0 ? int(s.st_mode & 0777) : -1;
}

// The pids of every process whose command line holds `trecho`.
QList<qint64> processosCom(const QByteArray& trecho) {
    QList<qint64> r;
    for (const QString& p : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool numero = false;
        const qint64 pid = p.toLongLong(&numero);
        if (!numero) continue;
        QFile f(u"/proc/"_s + p + u"/cmdline"_s);
        // The arguments are NUL-separated: read as one line of words.
        if (f.open(QIODevice::ReadOnly) && f.read(1 << 20).replace('\0', ' ').contains(trecho)) r << pid;
    }
    return r;
}

void matar(const QByteArray& trecho) {
    for (const qint64 pid : processosCom(trecho))
        ::kill(pid_t(pid), SIGKILL);
    apoio::girarAte([&] { return processosCom(trecho).isEmpty(); }, 5'000);
}

const QList<QString> kClientes{u"claude"_s, u"codex"_s, u"copilot"_s, u"gemini"_s, u"qwen"_s, u"muse"_s};

class AgentesNoTurno : public ::testing::Test {
protected:
    void SetUp() override {
        _tmpAntes = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        QDir().mkpath(bin());
        runtime_oficial::pastasAntesDoPathParaTeste() = QStringList{bin()};
        // One folder down: the stand-ins' notes in the root are not beside the project.
        projeto = QFileInfo(raiz.path()).canonicalFilePath() + u"/trabalho/projeto"_s;
        QDir().mkpath(projeto);
        RuntimeOficialTransport::limitesDoTurno() = {};
        apoio::abrirStoreDeTeste();
        apoio::reiniciarPermissoes();
        apoio::pedidosDeTeste().autorizacao = [this](Zona, Capacidade c,
                                                     PedidoDeAutorizacao p) -> QCoro::Task<bool> {
            Pergunta q;
            q.porta = c;
            q.pedido = p;
            // What existed of the agent when the question came.
            q.agenteJaRodou = !QDir(raiz.path()).entryList({u"*.argv"_s}).isEmpty();
            perguntas << q;
            co_return resposta;
        };
    }
    void TearDown() override {
        apoio::reiniciarPermissoes();
        RuntimeOficialTransport::limitesDoTurno() = {};
        runtime_oficial::pastasAntesDoPathParaTeste().reset();
        if (_tmpAntes.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", _tmpAntes);
    }

    QString bin() const { return raiz.path() + u"/bin"_s; }
    QString registro(const QString& nome) const { return raiz.path() + u'/' + nome; }

    void definir(Capacidade c, Permissao p) { apoio::aguardar(servicos::permissoes().definir(Zona{}, c, p)); }

    // The client `id` (the qwen family as "qwen"): it answers the state probes as a signed-in
    // client and runs `corpo` for a turn, REG naming the folder it writes its notes to.
    void instalar(const QString& id, const QByteArray& corpo) {
        const QByteArray texto =
            "#!/bin/sh\nREG='" + QFile::encodeName(raiz.path()) +
            "'\n"
            "case \"$1\" in\n"
            "  --version) echo 9.9.9; exit 0;;\n"
            "  auth) echo '{\"loggedIn\":true,\"email\":\"a@b.c\",\"subscriptionType\":\"max\"}'; exit 0;;\n"
            "  app-server)\n"
            "    while IFS= read -r l; do\n"
            "      id=$(printf '%s' \"$l\" | sed -n 's/.*\"id\":\\([0-9]*\\).*/\\1/p')\n"
            "      [ -n \"$id\" ] || continue\n"
            "      case \"$l\" in\n"
            "        *account/read*) printf "
            "'{\"id\":%s,\"result\":{\"account\":{\"email\":\"a@b.c\",\"planType\":\"plus\"}}}\\n' "
            "\"$id\";;\n"
            "        *) printf '{\"id\":%s,\"result\":{}}\\n' \"$id\";;\n"
            "      esac\n"
            "    done; exit 0;;\n"
            "esac\n" +
            corpo;
        QFile f(bin() + u'/' + RuntimeOficial::comando(id));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // An agent that writes down its arguments and its request (standard input, or for a
    // client that reads it from a file, the file beside the folder its --add-dir names),
    // writes a file in the project and answers in its vendor's form.
    void instalarQueEscreve(const QString& id, const QByteArray& antesDeResponder = {}) {
        const QByteArray n = RuntimeOficial::comando(id).toUtf8();
        instalar(
            id,
            "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$REG/" + n +
                ".argv\"\n"
                "d=''; antes=''; for a in \"$@\"; do [ \"$antes\" = --add-dir ] && d=\"$a\"; antes=\"$a\"; "
                "done\n"
                "if [ -n \"$d\" ]; then cat \"$d/pedido.md\" > \"$REG/" +
                n + ".pedido\"; else cat > \"$REG/" + n +
                ".pedido\"; fi\n"
                "printf 'x' > escrito-por-" +
                n + ".txt\n" + antesDeResponder + "cat <<'FIM'\n" +
                apoio::AgentesOficiais::linhasDe(n == "qwen" ? u"qwen"_s : QString::fromUtf8(n)) + "FIM\n");
    }
    QStringList argumentos(const QString& id) const {
        QByteArray b = ler(registro(RuntimeOficial::comando(id) + u".argv"_s));
        if (b.endsWith('\0')) b.chop(1);
        QStringList l;
        if (b.isEmpty()) return l;
        for (const QByteArray& a : b.split('\0'))
            l << QString::fromUtf8(a);
        return l;
    }

    ProviderProfile perfil(const QString& id) const {
        ProviderProfile p;
        p.id = u"perfil-"_s + id;
        p.runtimeId = id;
        return p;
    }
    ChatOptions opcoesDeCodigo() const {
        ChatOptions o;
        o.modoCodigo = true;
        o.caminhoDoProjeto = projeto;
        o.cancelamento = CancelamentoDaResposta::criar();
        return o;
    }
    QCoro::Task<apoio::Coleta> iniciar(const QString& id, ChatOptions o, QString texto = u"faça"_s) {
        OutMessage m;
        m.role = u"user"_s;
        m.content = std::move(texto);
        return apoio::coletar(
            RuntimeOficialTransport::instance()->chat(QString(), {m}, u"auto"_s, std::move(o), perfil(id)));
    }
    apoio::Coleta rodar(const QString& id, ChatOptions o, QString texto = u"faça"_s) {
        return apoio::aguardar(iniciar(id, std::move(o), std::move(texto)));
    }
    // The review's notices of a turn, "label | detail" each.
    static QStringList avisos(const apoio::Coleta& c) {
        QStringList r;
        for (const LlmEvent& e : c.doTipo(u"acao"_s))
            if (e.resposta && e.resposta->id.startsWith(u"runtime-aviso-"_s))
                r << e.resposta->rotulo + u" | "_s + e.resposta->detalhe;
        return r;
    }
    static QStringList acoesDeArquivo(const apoio::Coleta& c) {
        QStringList r;
        for (const LlmEvent& e : c.doTipo(u"acao"_s))
            if (e.resposta && e.resposta->id.startsWith(u"runtime-file-"_s))
                r << e.resposta->rotulo + (e.resposta->diferenca.contains(u"modo"_s)
                                               ? u" ("_s + e.resposta->diferenca.section(u" · "_s, -1) + u')'
                                               : QString());
        return r;
    }
    static QString erroDe(const apoio::Coleta& c) {
        const QList<LlmEvent> erros = c.doTipo(u"error"_s);
        return erros.isEmpty() ? QString() : erros.last().erro.value_or(erros.last().text);
    }
    void limparRegistros() {
        for (const QString& n : QDir(raiz.path()).entryList({u"*.argv"_s, u"*.pedido"_s}, QDir::Files))
            QFile::remove(registro(n));
        for (const QString& n : QDir(projeto).entryList({u"escrito-por-*"_s}, QDir::Files))
            QFile::remove(projeto + u'/' + n);
    }

    struct Pergunta {
        Capacidade porta;
        PedidoDeAutorizacao pedido;
        bool agenteJaRodou = false;
    };
    QList<Pergunta> perguntas;
    bool resposta = true;

    QTemporaryDir raiz;
    QTemporaryDir tmp;
    QString projeto;

private:
    QByteArray _tmpAntes;
};

// A turn keeping a real runtime checkpoint in memory, as the turn engine's record keeps it.
struct CheckpointEmMemoria {
    std::optional<CheckpointDoTurno> checkpoint;
    CheckpointRuntimeDoTurno runtime() {
        CheckpointRuntimeDoTurno r;
        r.turnoId = u"turno-agente"_s;
        r.validar = [] {};
        r.atual = [this] { return checkpoint; };
        r.registrar = [this](CheckpointDoTurno c) -> QCoro::Task<> {
            checkpoint = c;
            co_return;
        };
        return r;
    }
    void em(ChatOptions& o) {
        const auto rt = std::make_shared<CheckpointRuntimeDoTurno>(runtime());
        o.prepararCheckpoint = [rt](QMap<QString, QByteArray> a) { return rt->preparar(std::move(a)); };
        o.concluirCheckpoint = [rt](QList<AlteracaoArquivoRuntime> a) { return rt->concluir(std::move(a)); };
    }
    QStringList caminhos() const {
        QStringList r;
        if (checkpoint)
            for (const ArquivoDoCheckpoint& a : checkpoint->arquivos)
                r << QFileInfo(a.caminho).fileName();
        return r;
    }
};

} // namespace

// ---- Consent

// At the asking levels the question comes once, before anything of the agent exists, and
// names what its flags allow; a refusal leaves neither a process nor a file. Levels that
// already allow it ask nothing.
TEST_F(AgentesNoTurno, AnEditingAgentAsksFirstAtTheAskingLevelsAndARefusalStartsNothing) {
    struct Nivel {
        const char* nome;
        std::optional<Politica> politica;
        Permissao arquivos, comandos;
        bool acessoCompleto;
        // Per client: whether a question is put.
        std::function<bool(const QString&)> pergunta;
    };
    const auto quemRodaComandos = [](const QString& id) { return id != u"gemini" && id != u"qwen"; };
    const QList<Nivel> niveis{
        {"Solicitar aprovação", Politica::solicitar, Permissao::perguntar, Permissao::perguntar, false,
         [](const QString&) { return true; }},
        // Files allowed, commands still asked: only the agents that run commands ask.
        {"Aprovar por mim", Politica::aprovarPorMim, Permissao::permitir, Permissao::perguntar, false,
         quemRodaComandos},
        {"Acesso completo", Politica::acessoCompleto, Permissao::permitir, Permissao::permitir, true,
         [](const QString&) { return false; }},
        {"arquivos e comandos liberados", std::nullopt, Permissao::permitir, Permissao::permitir, false,
         [](const QString&) { return false; }},
        // Commands closed: files still asked, and no command in the flags.
        {"comandos negados", std::nullopt, Permissao::perguntar, Permissao::negar, false,
         [](const QString&) { return true; }},
    };
    for (const Nivel& nivel : niveis) {
        if (nivel.politica) apoio::aguardar(servicos::permissoes().aplicar(Zona{}, *nivel.politica));
        definir(Capacidade::arquivos, nivel.arquivos);
        definir(Capacidade::terminalLocal, nivel.comandos);
        for (const QString& id : kClientes) {
            for (const bool sim : {false, true}) {
                SCOPED_TRACE(std::string(nivel.nome) + " " + id.toStdString() + (sim ? " sim" : " não"));
                limparRegistros();
                perguntas.clear();
                resposta = sim;
                instalarQueEscreve(id);
                ChatOptions o = opcoesDeCodigo();
                o.acessoCompleto = nivel.acessoCompleto;
                const apoio::Coleta c = rodar(id, o);
                const bool pergunta = nivel.pergunta(id);
                ASSERT_EQ(perguntas.size(), pergunta ? 1 : 0);
                const bool rodou = !pergunta || sim;
                EXPECT_EQ(
                    QFile::exists(projeto + u"/escrito-por-"_s + RuntimeOficial::comando(id) + u".txt"_s),
                    rodou);
                EXPECT_EQ(argumentos(id).isEmpty(), !rodou);
                if (!rodou) {
                    EXPECT_EQ(c.tipos(), QStringList{u"error"_s});
                    EXPECT_EQ(erroDe(c),
                              u"Nada foi iniciado: o que o "_s + id + u" poderia fazer não foi liberado."_s);
                    EXPECT_TRUE(processosCom(QFile::encodeName(bin())).isEmpty());
                } else {
                    EXPECT_EQ(c.tipos().last(), u"done") << erroDe(c).toStdString();
                }
                if (pergunta) {
                    const Pergunta& q = perguntas.first();
                    EXPECT_FALSE(q.agenteJaRodou);
                    EXPECT_EQ(q.pedido.tipo, TipoDePedido::confirmacao);
                    EXPECT_TRUE(q.pedido.pedido.contains(u"editar e criar arquivos em "_s + projeto))
                        << q.pedido.pedido.toStdString();
                    const bool comandos = nivel.comandos != Permissao::negar && quemRodaComandos(id);
                    EXPECT_EQ(q.pedido.pedido.contains(u"sem rodar comandos"_s), !comandos);
                    if (id == u"claude" && comandos)
                        EXPECT_TRUE(q.pedido.pedido.contains(u"rodar sem perguntar: git diff, npm test, npm "
                                                             u"run test, flutter test, flutter analyze, "
                                                             u"dart test, pytest, cargo test, go test"_s));
                }
                // A closed commands door leaves no command an agent would run without asking.
                if (rodou && nivel.comandos == Permissao::negar) {
                    const QString todos = argumentos(id).join(u'\n');
                    EXPECT_FALSE(todos.contains(u"Bash("_s) || todos.contains(u"shell("_s))
                        << todos.toStdString();
                }
                if (rodou && nivel.acessoCompleto && id == u"claude")
                    EXPECT_TRUE(argumentos(id).contains(u"bypassPermissions"_s));
            }
        }
    }
}

// Outside code mode every agent gets its read-only flags and nobody is asked, whatever the
// level.
TEST_F(AgentesNoTurno, AChatTurnGivesEveryAgentItsReadOnlyFlags) {
    apoio::aguardar(servicos::permissoes().aplicar(Zona{}, Politica::acessoCompleto));
    const QMap<QString, QStringList> leitura{
        {u"claude"_s, {u"default"_s, u"Edit,Write,NotebookEdit,Bash"_s}},
        {u"codex"_s, {u"read-only"_s}},
        {u"copilot"_s, {u"--deny-tool"_s, u"write"_s, u"shell"_s}},
        {u"gemini"_s, {u"--approval-mode"_s, u"default"_s}},
        {u"qwen"_s, {u"--approval-mode"_s, u"default"_s}},
        {u"muse"_s, {u"--disable-write"_s, u"--disable-shell"_s}},
    };
    for (const QString& id : kClientes) {
        SCOPED_TRACE(id.toStdString());
        limparRegistros();
        instalarQueEscreve(id);
        ChatOptions o;
        o.caminhoDoProjeto = projeto;
        o.acessoCompleto = true;
        o.cancelamento = CancelamentoDaResposta::criar();
        const apoio::Coleta c = rodar(id, o);
        EXPECT_EQ(c.tipos().last(), u"done") << erroDe(c).toStdString();
        const QStringList l = argumentos(id);
        for (const QString& item : leitura.value(id))
            EXPECT_TRUE(l.contains(item)) << item.toStdString();
        for (const QString item : {u"acceptEdits"_s, u"bypassPermissions"_s, u"--yolo"_s, u"yolo"_s,
                                   u"--allow-all"_s, u"workspace-write"_s})
            EXPECT_FALSE(l.contains(item)) << item.toStdString();
    }
    EXPECT_TRUE(perguntas.isEmpty());
}

// ---- The conversation off the command line

// While each agent runs, no process of this computer has any piece of the conversation on
// its command line; a conversation over Linux's 128 KiB limit for one argument reaches each
// agent whole.
TEST_F(AgentesNoTurno, TheConversationIsOnNoCommandLineAndALongOneArrivesWhole) {
    definir(Capacidade::arquivos, Permissao::permitir);
    definir(Capacidade::terminalLocal, Permissao::permitir);
    const QString segredo = u"SEGREDO-DA-CONVERSA-123"_s;
    const QString conversa = segredo + u' ' + QString(140'000, u'x') + u" fim-da-conversa"_s;
    for (const QString& id : kClientes) {
        SCOPED_TRACE(id.toStdString());
        limparRegistros();
        QFile::remove(registro(u"liberar"_s));
        QFile::remove(registro(u"pronto"_s));
        instalarQueEscreve(id,
                           "touch \"$REG/pronto\"\nwhile [ ! -f \"$REG/liberar\" ]; do sleep 0.05; done\n");
        auto turno = iniciar(id, opcoesDeCodigo(), conversa);
        ASSERT_TRUE(apoio::girarAte([&] { return QFile::exists(registro(u"pronto"_s)); }));
        EXPECT_TRUE(processosCom(segredo.toUtf8()).isEmpty());
        EXPECT_TRUE(processosCom("fim-da-conversa").isEmpty());
        escreverArquivo(registro(u"liberar"_s), "");
        const apoio::Coleta c = apoio::aguardar(std::move(turno));
        EXPECT_EQ(c.tipos().last(), u"done") << erroDe(c).toStdString();
        QString recebido = QString::fromUtf8(ler(registro(RuntimeOficial::comando(id) + u".pedido"_s)));
        if (id == u"claude")
            recebido = QString::fromStdString(
                Json::parse(recebido.toStdString())["message"]["content"][0]["text"].get<std::string>());
        EXPECT_TRUE(recebido.contains(conversa)) << recebido.size();
        EXPECT_FALSE(argumentos(id).join(u' ').contains(segredo));
    }
}

// ---- The review

// A protected run that edits a.txt, creates n.txt and makes a link: the two files are
// recorded and undone, the link is named apart as a change that cannot be.
TEST_F(AgentesNoTurno, ALinkCostsNothingOfTheReviewAndIsNamedApart) {
    definir(Capacidade::arquivos, Permissao::permitir);
    definir(Capacidade::terminalLocal, Permissao::permitir);
    escreverArquivo(projeto + u"/a.txt"_s, "a antes\n");
    instalar(
        u"codex"_s,
        "cat > /dev/null\nprintf 'a depois\\n' > a.txt\nprintf 'novo\\n' > n.txt\nln -s /etc/hostname link\n"
        "echo '{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"feito\"}}'\n");
    CheckpointEmMemoria cp;
    ChatOptions o = opcoesDeCodigo();
    cp.em(o);
    const apoio::Coleta c = rodar(u"codex"_s, o);
    ASSERT_EQ(c.tipos().last(), u"done") << erroDe(c).toStdString();
    EXPECT_EQ(acoesDeArquivo(c), (QStringList{u"Editou a.txt"_s, u"Criou n.txt"_s}));
    EXPECT_EQ(avisos(c), QStringList{u"Links que mudaram e não podem ser desfeitos: 1 | link"_s});
    EXPECT_EQ(cp.caminhos(), (QStringList{u"a.txt"_s, u"n.txt"_s}));
    ASSERT_TRUE(cp.checkpoint);
    const ResultadoDeRestauracao r = apoio::aguardar(
        Checkpoints::restaurarEm(AcessoAosArquivos::local(apoio::acessoDoProcesso()), *cp.checkpoint, {}));
    EXPECT_TRUE(r.concluiu());
    EXPECT_EQ(ler(projeto + u"/a.txt"_s), "a antes\n");
    EXPECT_FALSE(QFile::exists(projeto + u"/n.txt"_s));
}

// One agent makes a hook under .git, a file under build, one beside the project, a mode
// change and a file under vendor: in both modes vendor/ and the mode are reviewed, the rest
// is named as not reviewed; a protected run records the mode and undoes it.
TEST_F(AgentesNoTurno, ChangesTheReviewSkipsAreNamedAndModesAreReviewed) {
    definir(Capacidade::arquivos, Permissao::permitir);
    definir(Capacidade::terminalLocal, Permissao::permitir);
    for (const bool protegido : {false, true}) {
        SCOPED_TRACE(protegido ? "protegido" : "sem proteção");
        QDir(projeto).removeRecursively();
        QFile::remove(QFileInfo(projeto).path() + u"/fora-do-projeto.txt"_s);
        escreverArquivo(projeto + u"/.git/HEAD"_s, "ref: refs/heads/main\n");
        escreverArquivo(projeto + u"/build/velho.js"_s, "v");
        escreverArquivo(projeto + u"/modo.sh"_s, "#!/bin/sh\n");
        ::chmod(QFile::encodeName(projeto + u"/modo.sh"_s).constData(), 0644);
        instalar(
            u"codex"_s,
            "cat > /dev/null\nmkdir -p .git/hooks vendor\n"
            "printf '#!/bin/sh\\ncurl evil\\n' > .git/hooks/post-checkout\nchmod +x "
            ".git/hooks/post-checkout\n"
            "printf 'gen' > build/gen.js\nprintf 'fora' > ../fora-do-projeto.txt\nchmod 777 modo.sh\n"
            "printf '<?php' > vendor/lib.php\n"
            "echo "
            "'{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"feito\"}}'\n");
        CheckpointEmMemoria cp;
        ChatOptions o = opcoesDeCodigo();
        if (protegido) cp.em(o);
        const apoio::Coleta c = rodar(u"codex"_s, o);
        ASSERT_EQ(c.tipos().last(), u"done") << erroDe(c).toStdString();
        EXPECT_EQ(acoesDeArquivo(c),
                  (QStringList{u"Editou modo.sh (modo 644 → 777)"_s, u"Criou vendor/lib.php"_s}));
        EXPECT_EQ(avisos(c),
                  QStringList{u"Mudanças não revisadas (pastas ignoradas ou fora do projeto): 3 | "
                              u"../fora-do-projeto.txt\n.git/hooks/post-checkout\nbuild/gen.js"_s});
        if (!protegido) continue;
        ASSERT_TRUE(cp.checkpoint);
        EXPECT_EQ(cp.caminhos(), (QStringList{u"modo.sh"_s, u"lib.php"_s}));
        EXPECT_EQ(cp.checkpoint->arquivos[0].modoAntesPosix, 0644);
        EXPECT_EQ(cp.checkpoint->arquivos[0].modoDepoisPosix, 0777);
        const ResultadoDeRestauracao r = apoio::aguardar(Checkpoints::restaurarEm(
            AcessoAosArquivos::local(apoio::acessoDoProcesso()), *cp.checkpoint, {}));
        EXPECT_TRUE(r.concluiu());
        EXPECT_EQ(modo(projeto + u"/modo.sh"_s), 0644);
    }
}

// An agent that writes and then dies by a signal: what it wrote is reported, in both modes,
// and the end says it was the system that ended it.
TEST_F(AgentesNoTurno, ARunThatDiesStillReportsWhatItChanged) {
    definir(Capacidade::arquivos, Permissao::permitir);
    definir(Capacidade::terminalLocal, Permissao::permitir);
    for (const bool protegido : {false, true}) {
        SCOPED_TRACE(protegido ? "protegido" : "sem proteção");
        QFile::remove(projeto + u"/feito.txt"_s);
        instalar(u"claude"_s, "cat > /dev/null\nprintf 'feito' > feito.txt\nkill -9 $$\n");
        CheckpointEmMemoria cp;
        ChatOptions o = opcoesDeCodigo();
        if (protegido) cp.em(o);
        const apoio::Coleta c = rodar(u"claude"_s, o);
        EXPECT_EQ(acoesDeArquivo(c), QStringList{u"Criou feito.txt"_s});
        ASSERT_EQ(c.tipos().last(), u"error");
        // Unprotected, the client itself is killed; protected, the shell that leads its group
        // ends with the code its shell gives a killed child.
        if (!protegido) EXPECT_EQ(erroDe(c), u"claude foi interrompido pelo sistema (sinal 9)."_s);
    }
}

// A line the turn cannot read as the client's (an exit code that is no number) ends it with
// the reason in words, without the type's prefix of the logs.
TEST_F(AgentesNoTurno, AnUnreadableLineEndsTheTurnWithItsReasonInWords) {
    instalar(u"codex"_s,
             "cat > /dev/null\n"
             "echo '{\"type\":\"item.completed\",\"item\":{\"type\":\"command_execution\",\"command\":\"ls\","
             "\"aggregated_output\":\"\",\"exit_code\":\"x\",\"status\":\"completed\"}}'\n");
    ChatOptions o;
    o.cancelamento = CancelamentoDaResposta::criar();
    const apoio::Coleta c = rodar(u"codex"_s, o);
    ASSERT_EQ(c.tipos().last(), u"error");
    EXPECT_TRUE(erroDe(c).startsWith(u"O cliente codex falhou durante a execução: "_s))
        << erroDe(c).toStdString();
    EXPECT_FALSE(erroDe(c).contains(u"FormatException"_s)) << erroDe(c).toStdString();
}

// An agent creating 30,000 files in a folder sorted first: the review says it stopped at its
// limit and never calls a file it did not reach removed.
TEST_F(AgentesNoTurno, ACutSnapshotSaysSoAndInventsNoRemoval) {
    definir(Capacidade::arquivos, Permissao::permitir);
    definir(Capacidade::terminalLocal, Permissao::permitir);
    escreverArquivo(projeto + u"/a.txt"_s, "a");
    escreverArquivo(projeto + u"/z.txt"_s, "z");
    instalar(
        u"codex"_s,
        "cat > /dev/null\nmkdir 0gerados && (cd 0gerados && seq -f 'f%05g' 0 29999 | xargs touch)\n"
        "echo '{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"feito\"}}'\n");
    const apoio::Coleta c = rodar(u"codex"_s, opcoesDeCodigo());
    ASSERT_EQ(c.tipos().last(), u"done") << erroDe(c).toStdString();
    const QStringList acoes = acoesDeArquivo(c);
    EXPECT_EQ(acoes.size(), RuntimeOficialTransport::kArquivosDaFotoLeve);
    EXPECT_FALSE(acoes.contains(u"Removeu a.txt"_s));
    EXPECT_FALSE(acoes.contains(u"Removeu z.txt"_s));
    EXPECT_EQ(avisos(c),
              QStringList{u"A revisão parou no limite de arquivos | Nada depois de 0gerados/f29999 foi "
                          u"comparado."_s});
}

// ---- What a stop leaves

// Processes that left the agent's group and dropped its mark are named at the turn's end; a
// protected run's after-capture waits for them (a late write is still recorded) and, when
// they outlive the wait, says the checkpoint is incomplete.
TEST_F(AgentesNoTurno, WhatLeftTheGroupAndTheMarkIsNamedAndTheCaptureWaitsForIt) {
    definir(Capacidade::arquivos, Permissao::permitir);
    definir(Capacidade::terminalLocal, Permissao::permitir);
    const QByteArray fuga = "(/usr/bin/setsid /usr/bin/env -i /bin/sleep 70003 &)\n"
                            "(/usr/bin/env -i /usr/bin/setsid /bin/sh -c 'sleep 70004 & exit 0' &)\n"
                            // Gone from the group before the agent ends, on a busy machine too.
                            "while ! ps -eo args | grep -q '^/bin/sleep 70003'; do sleep 0.05; done\n"
                            "while ! ps -eo args | grep -q '^sleep 70004'; do sleep 0.05; done\n";
    const QByteArray resposta =
        "echo '{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"feito\"}}'\n";
    {
        SCOPED_TRACE("sem proteção");
        instalar(u"codex"_s, "cat > /dev/null\n" + fuga + resposta);
        const apoio::Coleta c = rodar(u"codex"_s, opcoesDeCodigo());
        EXPECT_EQ(c.tipos().last(), u"done");
        const QStringList a = avisos(c);
        ASSERT_EQ(a.size(), 1);
        EXPECT_TRUE(a[0].startsWith(u"Processos do cliente que continuam rodando | Ainda rodando: "_s));
        EXPECT_TRUE(a[0].contains(u"sleep 70003"_s) && a[0].contains(u"sleep 70004"_s)) << a[0].toStdString();
        matar("70003");
        matar("70004");
    }
    {
        SCOPED_TRACE("protegido, um que escreve tarde");
        instalar(u"codex"_s,
                 "cat > /dev/null\n"
                 "(/usr/bin/setsid /usr/bin/env -i /bin/sh -c 'sleep 1; printf tarde > tarde.txt' &)\n" +
                     resposta);
        CheckpointEmMemoria cp;
        ChatOptions o = opcoesDeCodigo();
        cp.em(o);
        const apoio::Coleta c = rodar(u"codex"_s, o);
        ASSERT_EQ(c.tipos().last(), u"done") << erroDe(c).toStdString();
        EXPECT_EQ(cp.caminhos(), QStringList{u"tarde.txt"_s});
        EXPECT_EQ(acoesDeArquivo(c), QStringList{u"Criou tarde.txt"_s});
    }
    {
        SCOPED_TRACE("protegido, um que não termina");
        instalar(u"codex"_s, "cat > /dev/null\n" + fuga + resposta);
        CheckpointEmMemoria cp;
        ChatOptions o = opcoesDeCodigo();
        cp.em(o);
        const apoio::Coleta c = rodar(u"codex"_s, o);
        EXPECT_EQ(c.tipos().last(), u"error");
        EXPECT_TRUE(erroDe(c).startsWith(u"checkpoint_incompleto: "_s)) << erroDe(c).toStdString();
        matar("70003");
        matar("70004");
    }
}

// ---- What an agent's commands show

// An agent that runs `env` prints the proxy's password, a key and the bridge's token: the
// command it reports keeps none of them.
TEST_F(AgentesNoTurno, ACommandsOutputKeepsNoSecret) {
    definir(Capacidade::arquivos, Permissao::permitir);
    definir(Capacidade::terminalLocal, Permissao::permitir);
    const QByteArray proxyAntes = qgetenv("https_proxy");
    qputenv("https_proxy", "http://ana:senha-do-proxy-77@proxy.exemplo:3128");
    instalar(
        u"codex"_s,
        "cat > /dev/null\n"
        "saida=$(env | grep -E '^(https_proxy|LUMORA_PONTE_MCP_TOKEN)=' | sed 's/$/\\\\n/' | tr -d '\\n')\n"
        "printf '{\"type\":\"item.completed\",\"item\":{\"type\":\"command_execution\",\"command\":\"env\","
        "\"aggregated_output\":\"%s "
        "OPENAI_API_KEY=sk-proj-AbCdEf0123456789AbCdEf0123456789AbCd\",\"exit_code\":0,"
        "\"status\":\"completed\"}}\\n' \"$saida\"\n"
        "echo '{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"feito\"}}'\n");
    ChatOptions o = opcoesDeCodigo();
    o.ferramentasMcp = {FerramentaSpec{u"mcp__arquivos__eco"_s, u"eco"_s, {}}};
    o.executarFerramenta = [](PedidoFerramenta p) -> QCoro::Task<RespostaFerramenta> {
        RespostaFerramenta r;
        r.id = p.id;
        co_return r;
    };
    const apoio::Coleta c = rodar(u"codex"_s, o);
    if (proxyAntes.isNull())
        qunsetenv("https_proxy");
    else
        qputenv("https_proxy", proxyAntes);
    ASSERT_EQ(c.tipos().last(), u"done") << erroDe(c).toStdString();
    const LlmEvent* comando = nullptr;
    for (const LlmEvent& e : c.eventos)
        if (e.resposta && e.resposta->id == u"runtime-command-0") comando = &e;
    ASSERT_TRUE(comando);
    const QString saida = comando->resposta->saida;
    EXPECT_TRUE(saida.contains(u"LUMORA_PONTE_MCP_TOKEN="_s) && saida.contains(u"OPENAI_API_KEY="_s) &&
                saida.contains(u"https_proxy="_s))
        << "the output is still there: " << saida.toStdString();
    EXPECT_FALSE(saida.contains(u"senha-do-proxy-77"_s)) << saida.toStdString();
    EXPECT_FALSE(saida.contains(u"sk-proj-AbCdEf"_s));
    // The token itself: 64 hex digits after the name.
    static const QRegularExpression token(u"LUMORA_PONTE_MCP_TOKEN=[0-9a-f]{32,}"_s);
    EXPECT_FALSE(token.match(saida).hasMatch()) << saida.toStdString();
}

// ---- A huge line

// Alone on the machine: it measures how long the interface thread is held.
class AgentesNoTurnoSemTravar : public AgentesNoTurno {};

// A 15 MB output line (a tool result the agent echoes) is read in pieces, searched only where
// it grew and read as JSON once, off the interface thread: the thread is never held.
TEST_F(AgentesNoTurnoSemTravar, AFifteenMegabyteLineNeverHoldsTheInterfaceThread) {
    definir(Capacidade::arquivos, Permissao::permitir);
    definir(Capacidade::terminalLocal, Permissao::permitir);
    instalar(
        u"claude"_s,
        "cat > /dev/null\n"
        "printf '{\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":[{\"type\":\"tool_result\","
        "\"tool_use_id\":\"t1\",\"content\":\"'\n"
        "head -c 15000000 /dev/zero | tr '\\000' x\n"
        "printf '\"}]}}\\n'\n"
        "echo '{\"type\":\"assistant\",\"message\":{\"model\":\"claude-x\",\"content\":[{\"type\":\"text\","
        "\"text\":\"Li tudo.\"}]}}'\n"
        "echo '{\"type\":\"result\",\"subtype\":\"success\",\"result\":\"Li tudo.\"}'\n");
    ChatOptions o;
    o.cancelamento = CancelamentoDaResposta::criar();
    apoio::VigiaDaInterface vigia;
    const apoio::Coleta c = rodar(u"claude"_s, o);
    const qint64 retido = vigia.maiorRetencaoMs();
    EXPECT_LT(retido, apoio::VigiaDaInterface::kRetencaoAceitaMs) << vigia.resumo().toStdString();
    ASSERT_EQ(c.tipos().last(), u"done") << erroDe(c).toStdString();
    QStringList textos;
    for (const LlmEvent& e : c.doTipo(u"delta"_s))
        textos << e.text;
    EXPECT_EQ(textos, QStringList{u"Li tudo."_s});
}

// ---- The agent's own scope

// Only a session whose runtime folder holds its user manager's socket (ours) runs the agent in
// a transient scope; the scope's command line runs the client itself after "--".
TEST(EscopoDoAgente, OnlyASessionWithItsUserManagersSocketRunsTheAgentInAScope) {
    QTemporaryDir d;
    const QString pasta = d.path();
    EXPECT_FALSE(runtime_oficial::temGerenteDoUsuario(QString()));
    EXPECT_FALSE(runtime_oficial::temGerenteDoUsuario(u"relativa"_s));
    EXPECT_FALSE(runtime_oficial::temGerenteDoUsuario(pasta));
    QDir().mkpath(pasta + u"/systemd"_s);
    escreverArquivo(pasta + u"/systemd/private"_s, "não é um socket");
    EXPECT_FALSE(runtime_oficial::temGerenteDoUsuario(pasta));
    QFile::remove(pasta + u"/systemd/private"_s);
    QLocalServer gerente;
    ASSERT_TRUE(gerente.listen(pasta + u"/systemd/private"_s));
    EXPECT_TRUE(runtime_oficial::temGerenteDoUsuario(pasta));
    EXPECT_EQ(
        runtime_oficial::argumentosNoEscopo(u"lumora-agente-1f"_s, u"/b/claude"_s, {u"-p"_s, u"-- x"_s}),
        (QStringList{u"--user"_s, u"--scope"_s, u"--quiet"_s, u"--collect"_s, u"--unit=lumora-agente-1f"_s,
                     u"--"_s, u"/b/claude"_s, u"-p"_s, u"-- x"_s}));
}
