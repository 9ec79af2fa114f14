// The turn of an official client on this computer: the checks, the folders and files it
// writes for the client, the run itself (in a proven process group when the turn keeps a
// checkpoint) and the one cleanup that ends every turn, however it ended.

#include "runtime_oficial/runtime_oficial.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/checkpoints/checkpoint.h"
#include "core/execucao/grupo_runtime_posix.h"
#include "core/nucleo/espera_de_processo.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/processo.h"
#include "core/nucleo/trabalho.h"
#include "core/permissoes/permissoes.h"
#include "core/texto/idioma.h"
#include "core/texto/saida_de_comando.h"
#include "llm/encerramento_ferramentas.h"
#include "runtime_oficial/ponte_mcp_runtime.h"
#include "runtime_oficial/runtime_oficial_conta.h"
#include "runtime_oficial/runtime_oficial_versao.h"
#include "runtime_oficial/uso_conta_oficial.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString t(const char16_t* texto) {
    return idioma::t(QString::fromUtf16(texto));
}

// One read of a client's channel.
constexpr qint64 kPedacoDaSaida = 1 << 20;

// A new private folder (0700) in the system's temporary folder.
QString criarPastaTemporaria(const QString& prefixo) {
    QByteArray modelo = QFile::encodeName(QDir::tempPath() + u'/' + prefixo + u"XXXXXX"_s);
    if (!::mkdtemp(modelo.data()))
        throw ErroDeEstado(idioma::t(u"Não consegui criar uma pasta temporária para o cliente."_s));
    return QFile::decodeName(modelo);
}

// A new file only its owner can read (0600), written whole and flushed to disk; an existing
// file or a link in its place fails.
void gravarPrivado(const QString& caminho, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(caminho).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw ErroDeEstado(t(RuntimeOficialTransport::kProtecaoIncompleta));
    qint64 escritos = 0;
    bool ok = true;
    while (ok && escritos < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + escritos, size_t(bytes.size() - escritos));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            escritos += n;
    }
    struct stat st {};
    ok = ok && ::fsync(fd) == 0 && ::fstat(fd, &st) == 0 && (st.st_mode & 0777) == 0600;
    ::close(fd);
    if (!ok) throw ErroDeEstado(t(RuntimeOficialTransport::kProtecaoIncompleta));
}

bool ehCheckpointIncompleto(const std::exception_ptr& falha) {
    try {
        std::rethrow_exception(falha);
    } catch (const CheckpointRuntimeIncompleto&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Everything a turn owns from its start to the end of its cleanup. Shared: a listener that
// drops the stream mid-way leaves the cleanup to run on its own.
struct TurnoLocal : QObject {
    QString runtimeId;
    ChatOptions opcoes;
    QString pasta;
    QString pastaDeChat;
    QStringList temporarias;
    bool protegido = false;
    // The commands door is open: the client keeps the commands it runs without asking.
    bool comandosLiberados = true;
    FotoLeveRuntime fotoAntes;
    FotoArquivosRuntime capturaAntes;
    // What the review skips, as it was before the run, and what the run left there and in
    // links (reported, never undone).
    VistaDeFora foraAntes;
    QStringList linksMudados;
    // The client's start time (clock ticks since boot): whatever this program adopted since
    // then may be what the client left behind.
    quint64 inicioDoCliente = 0;
    // The client's own systemd user scope, when it runs in one.
    QString unidade;
    std::shared_ptr<PonteMcpDoRuntime> ponte;
    QList<ServidorPonteRuntime> servidores;
    InvocacaoRuntime invocacao;
    RuntimeOficial::Ambiente ambiente;
    std::shared_ptr<GrupoRuntimePosix> grupo;
    std::shared_ptr<ConfirmacaoArquivosRuntime> confirmacao;
    std::shared_ptr<EncerramentoFerramentasRuntime> encerramento;
    std::shared_ptr<nucleo::Processo> processo;
    bool iniciado = false;

    // The process-end follow-up of a protected run: its end and its failure.
    std::shared_ptr<SinalDeFim> fimDoProcesso;
    std::exception_ptr falhaDoFim;

    // The output, as it arrives.
    QStringDecoder utf8{QStringDecoder::Utf8};
    QStringDecoder utf8DoErro{QStringDecoder::Utf8};
    QString pendente;
    // How much of `pendente` was already searched for a line end.
    qsizetype varrido = 0;
    QStringList linhas;
    QString erro;
    bool terminou = false;
    int codigo = -1;
    // The signal that ended the client, when one did.
    std::optional<int> sinal;
    bool linhaGrandeDemais = false;
    bool cancelado = false;
    bool excedeu = false;
    qint64 inicioMs = 0;
    qint64 ultimaAtividadeMs = 0;
    espera_com_prazo::Gatilho chegou;
    relogio::Temporizador vigia;
    quint64 ouvinteDoCancelamento = 0;

    QString acumulado;
    QList<RespostaFerramenta> comandos;
    QString ultimoModelo;

    bool limpezaIniciada = false;

    void validarTurno() const {
        if (opcoes.validarCofre) opcoes.validarCofre();
    }

    void lerSaida() {
        if (!processo) return;
        bool leu = false;
        while (true) {
            const QByteArray pedaco = processo->ler(nucleo::CanalDoFilho::Saida, kPedacoDaSaida);
            if (pedaco.isEmpty()) break;
            leu = true;
            pendente += utf8.decode(pedaco);
            separar(false);
        }
        if (!leu) return;
        ultimaAtividadeMs = relogio::agoraMs();
        Q_EMIT chegou.disparou();
    }

    // Only what arrived since the last look is searched for a line end: a long line read in
    // many pieces is not searched again from its start for each.
    void separar(bool fim) {
        qsizetype de = 0;
        qsizetype i;
        while ((i = pendente.indexOf(u'\n', std::max(de, varrido))) >= 0) {
            const QString linha = QStringView(pendente).mid(de, i - de).trimmed().toString();
            de = i + 1;
            varrido = de;
            if (!linha.isEmpty()) linhas << linha;
        }
        pendente.remove(0, de);
        varrido = pendente.size();
        if (pendente.size() > RuntimeOficialTransport::limitesDoTurno().tetoDaLinha) {
            linhaGrandeDemais = true;
            pendente.clear();
            varrido = 0;
        }
        if (fim) {
            const QString resto = std::exchange(pendente, {}).trimmed();
            varrido = 0;
            if (!resto.isEmpty()) linhas << resto;
        }
    }

    void lerErro() {
        if (!processo) return;
        const qint64 teto = RuntimeOficialTransport::limitesDoTurno().tetoDoErro;
        bool leu = false;
        while (true) {
            const QByteArray pedaco = processo->ler(nucleo::CanalDoFilho::Erro, kPedacoDaSaida);
            if (pedaco.isEmpty()) break;
            leu = true;
            // Only the beginning is kept; the rest is read and dropped, so a flood costs no memory.
            if (erro.size() < teto) erro += QString(utf8DoErro.decode(pedaco)).left(teto - erro.size());
        }
        if (leu) ultimaAtividadeMs = relogio::agoraMs();
    }
};

// Awaits the tool closing, then, also when it failed, the end of the process group (once a
// client was started in it); raises the first failure. Both run once per turn, so every
// caller shares their outcome.
QCoro::Task<> pararEConferir(std::shared_ptr<TurnoLocal> t) {
    std::exception_ptr primeira;
    try {
        if (t->encerramento) co_await t->encerramento->concluir();
    } catch (...) {
        primeira = std::current_exception();
    }
    if (t->grupo && t->iniciado) {
        try {
            co_await t->grupo->encerrarEConferir();
        } catch (...) {
            if (!primeira) primeira = std::current_exception();
        }
    }
    if (primeira) std::rethrow_exception(primeira);
}

// Ends the client and everything it started: TERM, then KILL, at most 5 s in all; then, when
// it ran in a scope of its own, KILL to whatever is left in that scope.
QCoro::Task<> encerrarProcesso(std::shared_ptr<nucleo::Processo> processo, QString unidade = {}) {
    if (!processo) co_return;
    try {
        co_await processo->parar(1'000, 4'000);
    } catch (...) {
    }
    if (unidade.isEmpty()) co_return;
    const QString systemctl = runtime_oficial::procurarNoPath(u"systemctl"_s);
    if (systemctl.isEmpty()) co_return;
    nucleo::Pedido pedido;
    pedido.programa = systemctl;
    pedido.argumentos = {u"--user"_s, u"kill"_s, u"--signal=SIGKILL"_s, unidade + u".scope"_s};
    try {
        co_await nucleo::executar(std::move(pedido), nucleo::Limites{64 * 1024, 3'000});
    } catch (...) {
    }
}

// The one cleanup of a turn. Raises the failure of the stop-and-check or of the
// confirmation after the rest is done.
QCoro::Task<> limpar(std::shared_ptr<TurnoLocal> t) {
    t->limpezaIniciada = true;
    t->vigia.parar();
    if (t->opcoes.cancelamento && t->ouvinteDoCancelamento)
        t->opcoes.cancelamento->deixarDeOuvir(std::exchange(t->ouvinteDoCancelamento, 0));
    std::exception_ptr falha;
    try {
        co_await pararEConferir(t);
    } catch (...) {
        falha = ehCheckpointIncompleto(std::current_exception())
                    ? std::current_exception()
                    : std::make_exception_ptr(CheckpointRuntimeIncompleto(std::current_exception()));
    }
    if (t->iniciado) co_await encerrarProcesso(t->processo, t->unidade);
    if (!falha && t->iniciado && t->confirmacao && !t->confirmacao->iniciada()) {
        try {
            co_await t->confirmacao->concluir();
        } catch (...) {
            falha = std::current_exception();
        }
    }
    if (t->ponte) {
        try {
            co_await t->ponte->fechar();
        } catch (...) {
        }
    }
    for (const QString& p : std::as_const(t->temporarias))
        if (QFileInfo::exists(p)) QDir(p).removeRecursively();
    if (!t->pastaDeChat.isEmpty() && QFileInfo::exists(t->pastaDeChat))
        QDir(t->pastaDeChat).removeRecursively();
    if (falha) std::rethrow_exception(falha);
}

// Runs the cleanup when the stream is dropped before it ran it.
struct GuardaDaLimpeza {
    std::shared_ptr<TurnoLocal> turno;
    ~GuardaDaLimpeza() {
        if (turno && !turno->limpezaIniciada) assincrono::soltar(limpar(turno), u"[runtime] "_s);
    }
};

// How long a protected run's capture waits for what the client left running.
constexpr qint64 kEsperaDosRestantesMs = 5'000;

// What this program adopted since the client started and still runs: processes that left
// the client's group and dropped its mark.
QList<nucleo::Membro> restantesDoCliente(const TurnoLocal& t) {
    return t.inicioDoCliente ? nucleo::adotadosDesde(t.inicioDoCliente) : QList<nucleo::Membro>{};
}

// True once nothing the client left behind still runs, waiting at most kEsperaDosRestantesMs.
QCoro::Task<bool> esperarRestantes(std::shared_ptr<TurnoLocal> t) {
    const qint64 desde = relogio::agoraMs();
    while (true) {
        QList<qint64> pids;
        for (const nucleo::Membro& m : restantesDoCliente(*t))
            pids << m.pid;
        if (pids.isEmpty()) co_return true;
        const qint64 resta = kEsperaDosRestantesMs - (relogio::agoraMs() - desde);
        if (resta <= 0) co_return false;
        co_await nucleo::esperarFimDosPids(pids, std::min<qint64>(resta, 200));
    }
}

QString linhaDeComando(const InvocacaoRuntime& i) {
    QStringList palavras{terminal::aspasDeShell(i.programa)};
    for (const QString& a : i.argumentos)
        palavras << terminal::aspasDeShell(a);
    return palavras.join(u' ');
}

// Everything before the start: snapshots, the checkpoint's before-states, images, prompt,
// bridge, files for the client, invocation, environment and, in a protected run, the group.
QCoro::Task<> preparar(std::shared_ptr<TurnoLocal> t, QList<OutMessage> historico, QString modelo,
                       std::optional<QString> system) {
    const ChatOptions& o = t->opcoes;
    if (o.modoCodigo) {
        const QString pasta = t->pasta;
        t->foraAntes =
            co_await nucleo::executar([pasta](nucleo::Andamento&) { return VistaDeFora::ver(pasta); });
    }
    if (o.modoCodigo && !o.prepararCheckpoint)
        t->fotoAntes = co_await RuntimeOficialTransport::snapshotParaTeste(t->pasta);
    if (t->protegido) {
        t->capturaAntes = co_await RuntimeOficialTransport::_capturarArquivos(t->pasta, o);
        co_await o.prepararCheckpoint(t->capturaAntes.conteudos);
    }

    const QString id = t->runtimeId;
    const ImagensDoTurnoRuntime imagens = co_await nucleo::executar(
        [historico](nucleo::Andamento&) { return runtime_oficial::imagensDoTurnoRuntimeOficial(historico); });
    const bool recebe = runtime_oficial::runtimeOficialRecebeImagem(id);
    const QMap<int, int> naoEnviadas =
        recebe ? imagens.naoEnviadas : RuntimeOficialTransport::contarImagensParaTeste(historico);
    const QMap<int, QStringList> rotulos = recebe ? imagens.rotulos : QMap<int, QStringList>{};
    const std::optional<QString> sistema = RuntimeOficialTransport::systemComAprovacaoParaTeste(system, o);
    const QString prompt = RuntimeOficialTransport::promptParaTeste(historico, sistema, naoEnviadas, rotulos);
    ImagensGravadasRuntime gravadas;
    if (recebe && !imagens.enviadas.isEmpty()) {
        gravadas = co_await RuntimeOficialTransport::gravarImagensParaTeste(id, imagens.enviadas, t->pasta);
        t->temporarias << gravadas.pastas;
    }

    t->ponte = co_await RuntimeOficialTransport::abrirPonteParaTeste(id, o);
    if (t->ponte)
        for (const QString& slug : t->ponte->slugs())
            t->servidores << ServidorPonteRuntime{runtime_oficial::servidorMcpDoRuntime(slug),
                                                  t->ponte->urlDe(slug)};

    QString configuracao;
    if (id == u"claude" && !t->servidores.isEmpty()) {
        const QString pasta = criarPastaTemporaria(u"lumora-runtime-mcp-"_s);
        t->temporarias << pasta;
        Json servidores = Json::object();
        for (const ServidorPonteRuntime& s : std::as_const(t->servidores))
            servidores[json::utf8(s.slug)] =
                Json{{"type", "http"},
                     {"url", json::utf8(s.url)},
                     {"headers", Json{{"Authorization", json::utf8(u"Bearer "_s + t->ponte->token())}}}};
        configuracao = pasta + u"/mcp.json"_s;
        gravarPrivado(configuracao,
                      QByteArray::fromStdString(json::compacto(Json{{"mcpServers", servidores}})));
    }

    // A client that reads its request from a file finds it in a private folder of the turn.
    QString arquivoDoPedido;
    if (runtime_oficial::pedidoEmArquivo(id)) {
        const QString pasta = criarPastaTemporaria(u"lumora-runtime-pedido-"_s);
        t->temporarias << pasta;
        arquivoDoPedido = pasta + u"/pedido.md"_s;
        gravarPrivado(arquivoDoPedido, prompt.toUtf8());
    }
    t->invocacao = co_await RuntimeOficialTransport::invocacaoParaTeste(
        id, modelo, prompt, t->pasta, o.acessoCompleto, configuracao, o.modoCodigo, o.thinking,
        gravadas.caminhos, gravadas.normalizadas, t->servidores, o.aprovarAntesDeGravar, false, QString(),
        arquivoDoPedido, t->comandosLiberados);

    t->ambiente = co_await RuntimeOficial::prepararAmbiente(id, std::nullopt);
    if (id == u"gemini" && !t->pastaDeChat.isEmpty())
        t->ambiente.insert(u"GEMINI_CLI_TRUST_WORKSPACE"_s, u"true"_s);
    if (t->ponte) t->ambiente.insert(u"LUMORA_PONTE_MCP_TOKEN"_s, t->ponte->token());
    if (id == u"claude" && !t->servidores.isEmpty()) t->ambiente.insert(u"MCP_TOOL_TIMEOUT"_s, u"900000"_s);

    if (t->protegido) {
        const QString pastaDoGrupo = criarPastaTemporaria(u"lumora-runtime-grupo-"_s);
        t->temporarias << pastaDoGrupo;
        const QString arquivoPid = pastaDoGrupo + u"/grupo"_s;
        const QString arquivoLiberacao = pastaDoGrupo + u"/iniciar"_s;
        std::weak_ptr<TurnoLocal> fraco = t;
        t->grupo = std::make_shared<GrupoRuntimePosix>(
            arquivoPid, arquivoLiberacao,
            [arquivoPid]() -> QCoro::Task<std::optional<QString>> {
                const int fd = ::open(QFile::encodeName(arquivoPid).constData(),
                                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0) co_return std::nullopt;
                std::optional<QString> texto;
                try {
                    texto = QString::fromUtf8(nucleo::lerDescritor(fd, 64, arquivoPid));
                } catch (...) {
                }
                ::close(fd);
                co_return texto;
            },
            [fraco, arquivoLiberacao]() -> QCoro::Task<> {
                if (const auto turno = fraco.lock()) turno->validarTurno();
                gravarPrivado(arquivoLiberacao, "1");
                co_return;
            },
            &GrupoRuntimePosix::controlarLocal);
        // The runner starts the shell as the leader of a session of its own: the shell is the
        // group, and it waits at the barrier until the group is proven.
        const QString envolto = t->grupo->envolver(u"exec "_s + linhaDeComando(t->invocacao), true);
        t->invocacao.programa = u"sh"_s;
        t->invocacao.argumentos = {u"-c"_s, envolto};

        std::weak_ptr<TurnoLocal> fraca = t;
        auto capturar = [fraca]() -> QCoro::Task<QList<AlteracaoArquivoRuntime>> {
            const auto turno = fraca.lock();
            if (!turno) throw CheckpointRuntimeIncompleto(u"runtime_turn_gone"_s);
            co_await pararEConferir(turno);
            // In a scope of its own nothing of it is left once the scope is killed.
            if (!turno->unidade.isEmpty()) co_await encerrarProcesso(turno->processo, turno->unidade);
            // What left the group without its mark can still write: the capture waits for it.
            if (!co_await esperarRestantes(turno)) throw CheckpointRuntimeIncompleto(u"runtime_survivors"_s);
            const FotoArquivosRuntime depois =
                co_await RuntimeOficialTransport::_capturarArquivos(turno->pasta, turno->opcoes);
            FotoArquivosRuntime::Comparacao c = FotoArquivosRuntime::comparar(turno->capturaAntes, depois);
            const QDir raiz(turno->pasta);
            for (const QString& link : std::as_const(c.links))
                turno->linksMudados << raiz.relativeFilePath(link);
            co_return std::move(c.arquivos);
        };
        t->confirmacao = std::make_shared<ConfirmacaoArquivosRuntime>(capturar, o.concluirCheckpoint);
    }
}

// Starts the client and hooks its channels, its end and the watchdog to the turn.
QCoro::Task<> iniciar(std::shared_ptr<TurnoLocal> t) {
    t->validarTurno();
    nucleo::Pedido pedido;
    pedido.programa = t->invocacao.programa;
    pedido.argumentos = t->invocacao.argumentos;
    // Where the session has a systemd user manager the client runs in a scope of its own,
    // which nothing it starts can leave, whatever group or environment it takes.
    if (const QString systemdRun = runtime_oficial::procurarNoPath(u"systemd-run"_s);
        !systemdRun.isEmpty() &&
        runtime_oficial::temGerenteDoUsuario(t->ambiente.value(u"XDG_RUNTIME_DIR"_s))) {
        t->unidade = u"lumora-agente-"_s + QString::number(QRandomGenerator::system()->generate64(), 16);
        pedido.argumentos =
            runtime_oficial::argumentosNoEscopo(t->unidade, pedido.programa, pedido.argumentos);
        pedido.programa = systemdRun;
    }
    pedido.pasta = t->pasta;
    pedido.ambiente = t->ambiente;
    pedido.entradaNula = !t->invocacao.entrada.has_value();
    pedido.novaSessao = t->protegido;
    t->processo = std::shared_ptr<nucleo::Processo>(new nucleo::Processo(std::move(pedido)),
                                                    [](nucleo::Processo* p) { p->deleteLater(); });
    TurnoLocal* bruto = t.get();
    QObject::connect(t->processo.get(), &nucleo::Processo::saidaPronta, bruto,
                     [bruto] { bruto->lerSaida(); });
    QObject::connect(t->processo.get(), &nucleo::Processo::erroPronto, bruto, [bruto] { bruto->lerErro(); });
    std::weak_ptr<TurnoLocal> fraco = t;
    QObject::connect(t->processo.get(), &nucleo::Processo::terminou, bruto,
                     [bruto, fraco](int codigo, QProcess::ExitStatus status) {
                         bruto->lerSaida();
                         bruto->lerErro();
                         bruto->pendente += bruto->utf8.decode(QByteArrayView());
                         bruto->separar(true);
                         // A client killed by a signal did not succeed: the code is the signal's.
                         bruto->codigo = status == QProcess::NormalExit ? codigo : -1;
                         if (status != QProcess::NormalExit && codigo > 0) bruto->sinal = codigo;
                         bruto->terminou = true;
                         if (bruto->protegido && bruto->fimDoProcesso) {
                             auto seguir = [](std::weak_ptr<TurnoLocal> f) -> QCoro::Task<> {
                                 const auto turno = f.lock();
                                 if (!turno) co_return;
                                 try {
                                     co_await pararEConferir(turno);
                                 } catch (...) {
                                     turno->falhaDoFim = std::current_exception();
                                 }
                                 turno->fimDoProcesso->completar();
                             };
                             assincrono::soltar(seguir(fraco), u"[runtime] "_s);
                         }
                         Q_EMIT bruto->chegou.disparou();
                     });
    if (t->opcoes.cancelamento)
        t->ouvinteDoCancelamento = t->opcoes.cancelamento->ouvir([bruto] {
            bruto->cancelado = true;
            Q_EMIT bruto->chegou.disparou();
        });
    if (t->protegido) t->fimDoProcesso = std::make_shared<SinalDeFim>();

    const bool iniciou = co_await t->processo->iniciar();
    if (!iniciou) throw ErroDeEstado(t->processo->erroDeInicio());
    t->iniciado = true;
    t->inicioDoCliente = t->processo->inicio();
    t->inicioMs = t->ultimaAtividadeMs = relogio::agoraMs();
    QObject::connect(&t->vigia, &relogio::Temporizador::disparou, bruto, [bruto] {
        const auto& limites = RuntimeOficialTransport::limitesDoTurno();
        const qint64 agora = relogio::agoraMs();
        if (agora - bruto->inicioMs > limites.duracaoMs ||
            agora - bruto->ultimaAtividadeMs > limites.silencioMs) {
            bruto->excedeu = true;
            Q_EMIT bruto->chegou.disparou();
            return;
        }
        bruto->vigia.iniciar(std::min<qint64>(1'000, limites.silencioMs));
    });
    t->vigia.iniciar(std::min<qint64>(1'000, RuntimeOficialTransport::limitesDoTurno().silencioMs));

    if (t->grupo) co_await t->grupo->admitir();
    t->validarTurno();
    if (t->invocacao.entrada) {
        t->processo->escrever(t->invocacao.entrada->toUtf8());
        t->processo->fecharEntrada();
    }
}

// A line past this is read on a worker thread: a 15 MB line read on the interface thread
// would hold it for seconds.
constexpr qsizetype kLinhaLonga = 256 * 1024;

// What one output line gives: the bridge's results finished since the last line, then its
// answer text. The line is read once, for every reader.
QCoro::Task<QList<LlmEvent>> eventosDaLinha(AnfitriaoDoRuntimeOficial& anfitriao,
                                            std::shared_ptr<TurnoLocal> t, QString linha) {
    std::optional<Json> objeto;
    if (linha.size() > kLinhaLonga)
        objeto = co_await nucleo::executar(
            [linha](nucleo::Andamento&) { return runtime_oficial::objetoDaLinha(linha); });
    else
        objeto = runtime_oficial::objetoDaLinha(linha);
    QList<LlmEvent> eventos;
    if (t->ponte)
        for (RespostaFerramenta& r : t->ponte->retirarRespostas())
            eventos << LlmEvent::acao(std::move(r));
    if (!objeto) co_return eventos;
    const QString modelo = runtime_oficial::modeloReportadoRuntimeOficial(t->runtimeId, *objeto);
    anfitriao.usoDaContaOficial().observarObjeto(t->runtimeId, linha, *objeto);
    const std::optional<LlmEvent> delta =
        RuntimeOficialTransport::interpretarObjeto(t->runtimeId, *objeto, t->acumulado, t->comandos);
    if (!modelo.isEmpty()) t->ultimoModelo = modelo;
    if (delta && delta->tipo == TipoDeEvento::delta && !delta->text.isEmpty()) eventos << *delta;
    co_return eventos;
}

} // namespace

RuntimeOficialTransport::LimitesDoTurno& RuntimeOficialTransport::limitesDoTurno() {
    static LimitesDoTurno limites;
    return limites;
}

void RuntimeOficialTransport::validarRevisaoParaTeste(const QString& runtimeId, const ChatOptions& opcoes) {
    if (opcoes.validarCofre) opcoes.validarCofre();
    if (!opcoes.modoCodigo) return;
    if (bool(opcoes.prepararCheckpoint) != bool(opcoes.concluirCheckpoint))
        throw ErroDeEstado(t(kProtecaoIncompleta));
    const bool aprova = runtime_oficial::runtimeOficialRecebeMcp(runtimeId) &&
                        opcoes.executarFerramentaDoRuntime && !opcoes.ferramentasDeArquivo.isEmpty();
    if (opcoes.aprovarAntesDeGravar && !aprova) throw ErroDeEstado(t(kSemAprovacao));
}

QCoro::AsyncGenerator<LlmEvent> RuntimeOficialTransport::_chatComRevisao(AnfitriaoDoRuntimeOficial& anfitriao,
                                                                         QList<OutMessage> historico,
                                                                         QString modelo, ChatOptions opcoes,
                                                                         ProviderProfile perfil,
                                                                         std::optional<QString> system) {
    const QString id = perfil.runtimeId;

    // The checks: a refusal is one "error" and nothing to clean up.
    if (!opcoes.projetoNoSsh) {
        const EstadoRuntimeOficial estado = co_await RuntimeOficial::estado(id);
        if (!estado.podeExecutar()) {
            co_yield LlmEvent::error(estado.mensagem);
            co_return;
        }
    }
    if (opcoes.modoCodigo && opcoes.caminhoDoProjeto.trimmed().isEmpty()) {
        co_yield LlmEvent::error(t(kSemProjeto));
        co_return;
    }
    {
        QString recusa;
        try {
            validarRevisaoParaTeste(id, opcoes);
        } catch (...) {
            // The sentence itself, as the turn shows it.
            recusa = runtime_oficial::textoDaFalha(std::current_exception());
        }
        if (!recusa.isEmpty()) {
            co_yield LlmEvent::error(recusa);
            co_return;
        }
    }
    // A project on an SSH host is out of this computer's reach: the client runs on the host.
    if (opcoes.projetoNoSsh) {
        QCORO_FOREACH(LlmEvent & e, _noServidor(anfitriao, historico, modelo, opcoes, opcoes.caminhoDoProjeto,
                                                perfil, system)) {
            co_yield std::move(e);
        }
        co_return;
    }

    // What the client may do on its own is the person's to allow, before anything of it exists.
    runtime_oficial::ConsentimentoDoRuntime consentimento;
    {
        QString recusa;
        try {
            consentimento = co_await runtime_oficial::consentirAntesDeIniciar(
                anfitriao, id, opcoes, opcoes.caminhoDoProjeto, Capacidade::terminalLocal, QString());
        } catch (...) {
            recusa = runtime_oficial::textoDaFalha(std::current_exception());
        }
        if (!recusa.isEmpty()) {
            co_yield LlmEvent::error(recusa);
            co_return;
        }
    }

    auto turno = std::make_shared<TurnoLocal>();
    GuardaDaLimpeza guarda{turno};
    turno->comandosLiberados = consentimento.comandos;
    turno->runtimeId = id;
    turno->opcoes = opcoes;
    turno->protegido = opcoes.modoCodigo && opcoes.prepararCheckpoint && opcoes.concluirCheckpoint;
    turno->encerramento = std::make_shared<EncerramentoFerramentasRuntime>(opcoes.encerrarFerramentas);

    std::exception_ptr falha;
    bool pastaAusente = false;
    try {
        if (!opcoes.caminhoDoProjeto.trimmed().isEmpty()) {
            turno->pasta = opcoes.caminhoDoProjeto;
        } else {
            turno->pastaDeChat = criarPastaTemporaria(u"lumora-runtime-chat-"_s);
            turno->pasta = turno->pastaDeChat;
        }
        if (!QFileInfo(turno->pasta).isDir())
            pastaAusente = true;
        else
            co_await preparar(turno, historico, modelo, system);
    } catch (...) {
        falha = std::current_exception();
    }
    if (pastaAusente) co_yield LlmEvent::error(t(kPastaAusente));

    // A stop that came while the turn prepared (a capture of a large project takes a while)
    // starts nothing.
    const auto paradoJa = [&opcoes] { return opcoes.cancelamento && opcoes.cancelamento->cancelado(); };
    if (!falha && !pastaAusente && !paradoJa()) {
        try {
            co_await iniciar(turno);
            if (paradoJa()) turno->cancelado = true;

            // The output, line by line, as it comes; a stop or the watchdog ends the wait at once.
            bool fimDaSaida = false;
            while (!fimDaSaida) {
                if (turno->linhas.isEmpty() && !turno->terminou && !turno->cancelado && !turno->excedeu &&
                    !turno->linhaGrandeDemais)
                    co_await espera_com_prazo::proximo(turno->chegou);
                if (turno->cancelado) break;
                if (turno->linhaGrandeDemais)
                    throw ErroDeEstado(idioma::t(u"O cliente oficial escreveu uma linha grande demais."_s));
                const QStringList lote = std::exchange(turno->linhas, {});
                for (const QString& linha : lote) {
                    if (turno->cancelado) break;
                    QList<LlmEvent> eventos = co_await eventosDaLinha(anfitriao, turno, linha);
                    for (LlmEvent& e : eventos)
                        co_yield std::move(e);
                }
                if (turno->cancelado) break;
                if (turno->excedeu) {
                    co_await pararEConferir(turno);
                    co_await encerrarProcesso(turno->processo, turno->unidade);
                    break;
                }
                fimDaSaida = turno->terminou && turno->linhas.isEmpty();
            }

            if (!turno->cancelado) {
                if (turno->ponte)
                    for (RespostaFerramenta& r : turno->ponte->retirarRespostas())
                        co_yield LlmEvent::acao(std::move(r));
                if (!turno->ultimoModelo.isEmpty()) co_yield LlmEvent::modeloReal(turno->ultimoModelo);
                if (turno->fimDoProcesso && !turno->excedeu) co_await turno->fimDoProcesso->aguardar();
                if (turno->falhaDoFim) {
                    const std::exception_ptr f = turno->falhaDoFim;
                    if (ehCheckpointIncompleto(f)) std::rethrow_exception(f);
                    throw CheckpointRuntimeIncompleto(f);
                }
                QObject::disconnect(turno->processo.get(), &nucleo::Processo::erroPronto, turno.get(),
                                    nullptr);
                if (turno->confirmacao) {
                    const QList<AlteracaoArquivoRuntime> confirmadas =
                        co_await turno->confirmacao->concluir();
                    for (const RespostaFerramenta& r : acoesCapturadasParaTeste(confirmadas, turno->pasta))
                        co_yield LlmEvent::acao(r);
                }
                // The client's tree is stopped first: what still runs after that left it.
                co_await encerrarProcesso(turno->processo, turno->unidade);
                AvisosDaRevisao avisos;
                // The review whatever the exit: what a failed or stopped run changed is still shown.
                if (opcoes.modoCodigo && !turno->protegido) {
                    const FotoLeveRuntime depois = co_await snapshotParaTeste(turno->pasta);
                    for (const RespostaFerramenta& r :
                         acoesDeArquivoParaTeste(turno->fotoAntes, depois, turno->pasta))
                        co_yield LlmEvent::acao(r);
                    avisos.corte = corteDasFotosParaTeste(turno->fotoAntes, depois);
                    avisos.links = linksMudadosParaTeste(turno->fotoAntes, depois);
                } else if (turno->protegido) {
                    avisos.links = turno->linksMudados;
                }
                if (opcoes.modoCodigo) {
                    const QString pasta = turno->pasta;
                    const VistaDeFora fora = co_await nucleo::executar(
                        [pasta](nucleo::Andamento&) { return VistaDeFora::ver(pasta); });
                    avisos.naoRevisados = VistaDeFora::mudancas(turno->foraAntes, fora);
                    for (const RespostaFerramenta& r : std::as_const(turno->comandos))
                        co_yield LlmEvent::acao(comandoSeguroParaTeste(r, turno->ponte.get()));
                }
                if (const QList<nucleo::Membro> restantes = restantesDoCliente(*turno); !restantes.isEmpty())
                    avisos.restantes = nucleo::ResultadoDaParada{false, restantes}.frase();
                for (const RespostaFerramenta& r : avisosDaRevisaoParaTeste(avisos))
                    co_yield LlmEvent::acao(r);
                if (turno->excedeu) {
                    co_yield LlmEvent::error(t(kTempoEsgotado));
                } else if (turno->codigo == 0) {
                    co_yield LlmEvent::done(Json{{"lumora_rodadas", 1}});
                } else {
                    const QString texto =
                        !turno->erro.trimmed().isEmpty() ? turno->erro
                        : turno->sinal ? idioma::t(u"{id} foi interrompido pelo sistema (sinal {sinal})."_s)
                                             .replace(u"{id}"_s, id)
                                             .replace(u"{sinal}"_s, QString::number(*turno->sinal))
                                       : idioma::t(u"{id} encerrou com código {codigo}."_s)
                                             .replace(u"{id}"_s, id)
                                             .replace(u"{codigo}"_s, QString::number(turno->codigo));
                    co_yield LlmEvent::error(RuntimeOficial::curto(erroSeguroParaTeste(
                        runtime_oficial::diagnosticarErroRuntimeOficial(id, texto), turno->ponte.get())));
                }
            }
        } catch (...) {
            falha = std::current_exception();
        }
    }

    if (falha) {
        QString texto;
        if (ehCheckpointIncompleto(falha) ||
            (turno->iniciado && turno->confirmacao && !turno->confirmacao->concluida()))
            texto = QString::fromUtf8(CheckpointRuntimeIncompleto(falha).what());
        else if (turno->iniciado)
            texto = idioma::t(u"O cliente {id} falhou durante a execução: "_s).replace(u"{id}"_s, id) +
                    runtime_oficial::textoDaFalha(falha);
        else
            texto = idioma::t(u"Não consegui iniciar {id}: "_s).replace(u"{id}"_s, id) +
                    runtime_oficial::textoDaFalha(falha);
        co_yield LlmEvent::error(erroSeguroParaTeste(texto, turno->ponte.get()));
    }

    co_await limpar(turno);
}

namespace runtime_oficial {

bool temGerenteDoUsuario(const QString& pastaDeExecucao) {
    if (pastaDeExecucao.isEmpty() || !QDir::isAbsolutePath(pastaDeExecucao)) return false;
    struct stat st {};
    const QByteArray socket = QFile::encodeName(pastaDeExecucao + u"/systemd/private"_s);
    return ::lstat(socket.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid();
}

QStringList argumentosNoEscopo(const QString& unidade, const QString& programa,
                               const QStringList& argumentos) {
    return QStringList{u"--user"_s, u"--scope"_s, u"--quiet"_s, u"--collect"_s, u"--unit="_s + unidade,
                       u"--"_s,     programa} +
           argumentos;
}

QString textoDaFalha(const std::exception_ptr& falha) {
    try {
        std::rethrow_exception(falha);
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const LlmException& e) {
        return e.mensagem;
    } catch (const json::ErroDeFormato& e) {
        // The reason alone: the type's prefix is for logs.
        return QString::fromUtf8(e.what()).remove(0, int(qstrlen("FormatException: ")));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return depuracao::textoDoErro(falha);
    }
}

QString recadoProjetoNoutraMaquina(const QString& pasta, const QString& runtimeId) {
    return u"Este projeto está em outra máquina ("_s + pasta + u") e o motor "_s + runtimeId +
           u" roda aqui, no seu aparelho — ele não alcança essa pasta. Para trabalhar nela, use o Lumora ou "
           u"o "
           u"Vandrel Coder, que agem pelas ferramentas do aplicativo."_s;
}

} // namespace runtime_oficial
