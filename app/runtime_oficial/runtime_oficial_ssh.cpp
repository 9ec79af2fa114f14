// The turn of an official client on the SSH host of the conversation's project: a private
// request folder on the host (written over the terminal's own connection), the client started
// there by one exec request with every word quoted, its output read as it comes (lines capped,
// error output capped), a watchdog on its silence and its whole run, and one cleanup that
// removes everything the turn wrote on the host, each removal limited in time. A code turn
// that keeps a checkpoint captures the project on the host before the client starts and
// after it is proven ended (over the connection's file channel), runs it in a process group
// proven on the host, and records what it changed into the turn's checkpoint once.

#include "runtime_oficial/runtime_oficial.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/checkpoints/checkpoint.h"
#include "core/checkpoints/foto_arquivos_runtime.h"
#include "core/execucao/grupo_runtime_posix.h"
#include "core/nucleo/trabalho.h"
#include "core/permissoes/classificador_de_comando.h"
#include "core/permissoes/permissoes.h"
#include "core/ssh/canal_sftp.h"
#include "core/ssh/cliente_ssh.h"
#include "core/ssh/comando_no_servidor.h"
#include "core/ssh/encaminhamento_remoto.h"
#include "core/ssh/execucao_ssh.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "core/texto/saida_de_comando.h"
#include "llm/encerramento_ferramentas.h"
#include "runtime_oficial/ponte_mcp_runtime.h"
#include "runtime_oficial/runtime_oficial_versao.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

QString t(const char16_t* texto) {
    return idioma::t(QString::fromUtf16(texto));
}

constexpr qint64 kPassoDeLeituraMs = 20;
// A line past this is read on a worker thread.
constexpr qsizetype kLinhaLonga = 256 * 1024;
// The stop on the host: TERM, a second, KILL, a second, and the look at what is left, on a
// busy host too.
constexpr qint64 kPrazoDoEncerramentoMs = 6'000;

bool ehCheckpointIncompleto(const std::exception_ptr& falha) {
    try {
        std::rethrow_exception(falha);
    } catch (const CheckpointRuntimeIncompleto&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Everything one turn on the host owns, from its start to the end of its cleanup.
struct TurnoRemoto {
    // The root's host: the doors the turn asks at and the terminals it checks its connection
    // against, asked at each use.
    AnfitriaoDoRuntimeOficial* anfitriao = nullptr;
    QString runtimeId;
    ChatOptions opcoes;
    QString pasta;
    std::shared_ptr<Terminal> terminal;
    std::shared_ptr<ClienteSsh> cliente;
    QString id;
    QString pastaDoPedido;
    QStringList imagens;
    QString pastaDeAnexos;
    std::shared_ptr<EncerramentoFerramentasRuntime> encerramento;
    std::shared_ptr<PonteMcpDoRuntime> ponte;
    std::shared_ptr<encaminhamento_remoto::Encaminhamento> remota;
    std::shared_ptr<canal_sftp::CanalAberto> canal;
    std::shared_ptr<execucao_ssh::Execucao> execucao;
    QString linhaDeComando;

    // A protected run: the project as it was before the client, the client's process group on
    // the host and the one confirmation of its changes.
    std::optional<FotoArquivosRuntime> fotoAntes;
    std::shared_ptr<GrupoRuntimePosix> grupo;
    std::shared_ptr<ConfirmacaoArquivosRuntime> confirmacao;
    // The links the run changed (reported, never undone).
    QStringList linksMudados;

    bool canalAberto = false;
    bool pastaCriada = false;
    bool encerradoNoServidor = false;
    bool iniciado = false;
    bool limpezaIniciada = false;

    // The output as it arrives.
    QStringDecoder utf8{QStringDecoder::Utf8};
    QStringDecoder utf8DoErro{QStringDecoder::Utf8};
    QString pendente;
    bool crPendente = false;
    QString erro;
    qint64 inicioMs = 0;
    qint64 ultimaAtividadeMs = 0;
    bool excedeu = false;
    bool terminou = false;
    std::optional<int> codigo;
    QString falhaDaLeitura;

    // Fails with "A proteção de arquivos está incompleta." once the turn can no longer trust
    // the connection: the terminal gone, another client in its place, or the client closed.
    void validarConexao() const {
        if (opcoes.validarCofre) opcoes.validarCofre();
        bool ok = false;
        for (const std::shared_ptr<Terminal>& x : anfitriao->terminais().todos())
            if (x == terminal) ok = true;
        ok = ok && terminal->emSsh() && terminal->clienteSsh() == cliente && cliente && cliente->aberto();
        if (!ok) throw ErroDeEstado(t(RuntimeOficialTransport::kProtecaoIncompleta));
    }

    // Writes a new private file on the host (0600, checked before a byte is written).
    QCoro::Task<> gravar(QString caminho, QByteArray bytes) {
        validarConexao();
        const bool privado = co_await canal_sftp::criarArquivoPrivado(cliente, caminho, std::move(bytes));
        if (!privado) throw ErroDeEstado(t(RuntimeOficialTransport::kProtecaoIncompleta));
        validarConexao();
    }

    // Splits what arrived into lines: a line feed, CR LF or a lone CR ends one. A line over
    // the cap fails the turn; the client's standard output is never kept beyond one line.
    QStringList separar(const QByteArray& pedaco, bool fim) {
        QStringList linhas;
        QString texto = utf8.decode(pedaco);
        if (fim) texto += utf8.decode(QByteArrayView());
        for (const QChar c : std::as_const(texto)) {
            if (crPendente) {
                crPendente = false;
                if (c == u'\n') continue;
            }
            if (c == u'\n' || c == u'\r') {
                linhas << std::exchange(pendente, {});
                crPendente = c == u'\r';
                continue;
            }
            pendente += c;
        }
        if (pendente.size() > RuntimeOficialTransport::limitesDoTurnoRemoto().tetoDaLinha)
            throw ErroDeEstado(idioma::t(u"O cliente oficial escreveu uma linha grande demais."_s));
        if (fim && !pendente.isEmpty()) linhas << std::exchange(pendente, {});
        return linhas;
    }

    void guardarErro(const QByteArray& pedaco) {
        if (pedaco.isEmpty()) return;
        const qint64 teto = RuntimeOficialTransport::limitesDoTurnoRemoto().tetoDoErro;
        if (erro.size() >= teto) return;
        const QString texto = utf8DoErro.decode(pedaco);
        erro += texto.left(teto - erro.size());
    }

    // The project on the host as it is now, between two checks of the connection and of the
    // turn's guard.
    QCoro::Task<FotoArquivosRuntime> capturar() {
        validarConexao();
        FotoArquivosRuntime foto =
            co_await FotoArquivosRuntime::capturar(pasta, cliente, [this] { validarConexao(); });
        validarConexao();
        co_return foto;
    }

    // The client is stopped: the tool closing, then, in a protected run, its whole process
    // group ended and proven empty on the host, then its session's group and every process
    // of the account that carries the turn's mark get TERM and, a second later, KILL; the
    // session is closed. A protected run fails when a marked process still runs after that.
    // The tool closing and the groups' end run once, whoever asks.
    QCoro::Task<> encerrarRemoto() {
        std::exception_ptr falha;
        try {
            if (encerramento) co_await encerramento->concluir();
        } catch (...) {
            falha = std::current_exception();
        }
        if (grupo && iniciado) {
            try {
                co_await grupo->encerrarEConferir();
            } catch (...) {
                if (!falha) falha = std::current_exception();
            }
        }
        if (execucao && !encerradoNoServidor) {
            encerradoNoServidor = true;
            const std::optional<execucao_ssh::GrupoNoServidor> g = execucao->grupo();
            const QByteArray comando =
                ssh_interno::comandoDeEncerramento(g ? g->pid : 0, g ? g->inicio : QByteArray(), id.toUtf8());
            QString restantes;
            bool conferido = false;
            try {
                // A host that stopped answering is not waited for past the limit.
                const std::optional<terminal::SaidaRemota> r = co_await espera_com_prazo::comPrazo(
                    terminal::executarNoServidorLimitado(
                        cliente, u"/bin/sh -c "_s + terminal::aspasDeShell(QString::fromUtf8(comando)),
                        kPrazoDoEncerramentoMs, 8'192),
                    kPrazoDoEncerramentoMs + 500);
                conferido = r && r->erro.isEmpty() && !r->excedeu && r->codigo.value_or(-1) == 0;
                if (conferido) restantes = QString::fromLatin1(r->saida).trimmed();
            } catch (...) {
            }
            if (fotoAntes && (!conferido || !restantes.isEmpty()) && !falha)
                falha = std::make_exception_ptr(ErroDeEstado(tarefas::textoTerminoNaoComprovado()));
            execucao->fechar();
        }
        if (falha) std::rethrow_exception(falha);
    }
};

// One removal on the host, given up after its limit; never fails.
QCoro::Task<> removerComPrazo(std::shared_ptr<ClienteSsh> cliente, QString caminho, bool pasta) {
    auto remover = [](std::shared_ptr<ClienteSsh> c, QString p, bool ehPasta) -> QCoro::Task<bool> {
        if (ehPasta)
            co_await canal_sftp::removerPastaVazia(c, p);
        else
            co_await canal_sftp::remover(c, p);
        co_return true;
    };
    try {
        co_await espera_com_prazo::comPrazo(remover(std::move(cliente), std::move(caminho), pasta),
                                            RuntimeOficialTransport::limitesDoTurnoRemoto().remocaoMs);
    } catch (...) {
    }
}

// The one cleanup of a turn on the host: the client stopped, the tools closed, and every
// file and folder the turn wrote removed. Raises the stop's failure after the rest is done.
QCoro::Task<> limpar(std::shared_ptr<TurnoRemoto> t) {
    t->limpezaIniciada = true;
    std::exception_ptr falha;
    if (t->iniciado) {
        try {
            co_await t->encerrarRemoto();
        } catch (...) {
            falha = std::make_exception_ptr(CheckpointRuntimeIncompleto(std::current_exception()));
        }
    }
    if (!falha) {
        try {
            if (t->encerramento) co_await t->encerramento->concluir();
        } catch (...) {
        }
        // The changes of a run that was stopped or failed still reach the checkpoint.
        if (t->iniciado && t->confirmacao && !t->confirmacao->iniciada()) {
            try {
                co_await t->confirmacao->concluir();
            } catch (...) {
                falha = std::current_exception();
            }
        }
    }
    if (t->remota) t->remota->fechar();
    if (t->ponte) {
        try {
            co_await t->ponte->fechar();
        } catch (...) {
        }
    }
    if (t->canalAberto) {
        for (const QString& imagem : std::as_const(t->imagens))
            co_await removerComPrazo(t->cliente, imagem, false);
        if (!t->pastaDeAnexos.isEmpty()) co_await removerComPrazo(t->cliente, t->pastaDeAnexos, true);
        if (t->pastaCriada) {
            for (const char* nome : {"pedido", "token", "mcp.json", "grupo", "iniciar"})
                co_await removerComPrazo(t->cliente, t->pastaDoPedido + u'/' + QString::fromLatin1(nome),
                                         false);
            co_await removerComPrazo(t->cliente, t->pastaDoPedido, true);
        }
        // The file channel is closed last, within the same limit.
        if (t->canal) {
            auto fechar = [](std::shared_ptr<canal_sftp::CanalAberto> c) -> QCoro::Task<bool> {
                co_await canal_sftp::fecharCanal(std::move(c));
                co_return true;
            };
            try {
                co_await espera_com_prazo::comPrazo(
                    fechar(std::move(t->canal)), RuntimeOficialTransport::limitesDoTurnoRemoto().remocaoMs);
            } catch (...) {
            }
        }
    }
    if (falha) std::rethrow_exception(falha);
}

// Runs the cleanup when the stream is dropped before it ran it.
struct GuardaDaLimpezaRemota {
    std::shared_ptr<TurnoRemoto> turno;
    ~GuardaDaLimpezaRemota() {
        if (turno && !turno->limpezaIniciada) assincrono::soltar(limpar(turno), u"[runtime ssh] "_s);
    }
};

QString novoId() {
    if (const auto& f = RuntimeOficialTransport::idDoPedidoParaTeste()) return f();
    QString id;
    for (int i = 0; i < 12; ++i)
        id += QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(256), 2, 16, QLatin1Char('0'));
    return id;
}

// The protection of a run that keeps a checkpoint: the client starts behind a barrier in a
// process group of its own on the host, admitted once its pid file (written by the wrapper in
// the request folder) names a group leader, and its changes are the difference between the
// capture before and one taken once that group is proven ended.
void protegerExecucao(const std::shared_ptr<TurnoRemoto>& t) {
    const std::weak_ptr<TurnoRemoto> fraco = t;
    const QString arquivoPid = t->pastaDoPedido + u"/grupo"_s;
    const QString arquivoLiberacao = t->pastaDoPedido + u"/iniciar"_s;
    const std::shared_ptr<ClienteSsh> cliente = t->cliente;
    t->grupo = std::make_shared<GrupoRuntimePosix>(
        arquivoPid, arquivoLiberacao,
        [cliente, arquivoPid]() -> QCoro::Task<std::optional<QString>> {
            // None until the wrapper wrote it.
            const std::optional<QByteArray> bytes = co_await canal_sftp::ler(cliente, arquivoPid, 32);
            if (!bytes) co_return std::nullopt;
            co_return QString::fromUtf8(*bytes);
        },
        [fraco, arquivoLiberacao]() -> QCoro::Task<> {
            const auto turno = fraco.lock();
            if (!turno) throw CheckpointRuntimeIncompleto(u"runtime_turn_gone"_s);
            if (turno->opcoes.validarCofre) turno->opcoes.validarCofre();
            co_await turno->gravar(arquivoLiberacao, QByteArrayLiteral("1"));
        },
        [cliente](QString comando) { return GrupoRuntimePosix::controlarSsh(cliente, std::move(comando)); });
    auto alteracoes = [fraco]() -> QCoro::Task<QList<AlteracaoArquivoRuntime>> {
        const auto turno = fraco.lock();
        if (!turno) throw CheckpointRuntimeIncompleto(u"runtime_turn_gone"_s);
        co_await turno->encerrarRemoto();
        const FotoArquivosRuntime depois = co_await turno->capturar();
        FotoArquivosRuntime::Comparacao c = FotoArquivosRuntime::comparar(*turno->fotoAntes, depois);
        for (const QString& link : std::as_const(c.links))
            turno->linksMudados << QDir(turno->pasta).relativeFilePath(link);
        co_return std::move(c.arquivos);
    };
    t->confirmacao = std::make_shared<ConfirmacaoArquivosRuntime>(alteracoes, t->opcoes.concluirCheckpoint);
}

// Where the client is on the host: what its shell finds (`command -v`), else the folders a
// client installs itself into; a login's PATH may hold it where a command's does not.
QCoro::Task<QString> localizarNoServidor(std::shared_ptr<ClienteSsh> cliente, QString runtimeId) {
    const QString nome = terminal::aspasDeShell(RuntimeOficial::comando(runtimeId));
    QStringList pastas{u"\"$HOME/.local/bin\""_s, u"\"$HOME/.npm-global/bin\""_s, u"/opt/homebrew/bin"_s,
                       u"/usr/local/bin"_s};
    if (RuntimeOficial::runtimeQwen(runtimeId)) pastas.prepend(u"\"$HOME/.qwen-code/bin\""_s);
    const QString script =
        u"p=$(command -v "_s + nome +
        u" 2>/dev/null); case \"$p\" in /*) printf '%s\\n' \"$p\"; exit 0;; esac; for d in "_s +
        pastas.join(u' ') + u"; do if [ -f \"$d/\""_s + nome + u" ] && [ -x \"$d/\""_s + nome +
        u" ]; then printf '%s\\n' \"$d/\""_s + nome + u"; exit 0; fi; done; exit 127"_s;
    QString achado;
    try {
        achado = (co_await GrupoRuntimePosix::controlarSsh(std::move(cliente), script)).trimmed();
    } catch (...) {
    }
    if (!achado.startsWith(u'/') || achado.contains(u'\n'))
        throw ErroDeEstado(
            idioma::t(u"O cliente {id} não foi encontrado no servidor."_s).replace(u"{id}"_s, runtimeId));
    co_return achado;
}

// Everything before the start: the client found on the host, the prompt, the images' and the
// bridge's places, and the command line, which the person's permissions must allow (asked in
// the turn's zone). Only then is the host written: the request folder, the capture of a
// protected run, the images, the token and the request file.
QCoro::Task<> preparar(std::shared_ptr<TurnoRemoto> t, QList<OutMessage> historico, QString modelo,
                       std::optional<QString> system) {
    const ChatOptions& o = t->opcoes;
    const QString id = t->runtimeId;

    // The turn's file channel, which must answer in time; one that answers too late is closed
    // as it arrives, never left open on the connection.
    t->validarConexao();
    struct Abertura {
        bool desistiu = false;
        std::shared_ptr<canal_sftp::CanalAberto> canal;
    };
    const auto abertura = std::make_shared<Abertura>();
    auto abrir = [](std::shared_ptr<ClienteSsh> c, std::shared_ptr<Abertura> a) -> QCoro::Task<bool> {
        std::shared_ptr<canal_sftp::CanalAberto> canal = co_await canal_sftp::abrirCanal(c);
        if (a->desistiu) {
            co_await canal_sftp::fecharCanal(std::move(canal));
            co_return false;
        }
        a->canal = std::move(canal);
        co_return true;
    };
    const std::optional<bool> aberto = co_await espera_com_prazo::comPrazo(
        abrir(t->cliente, abertura), RuntimeOficialTransport::limitesDoTurnoRemoto().canalMs);
    if (!aberto) {
        abertura->desistiu = true;
        throw ErroDeEstado(idioma::t(u"O canal de arquivos do servidor não respondeu a tempo."_s));
    }
    t->canal = abertura->canal;
    t->canalAberto = true;
    t->validarConexao();

    const QString programa = co_await localizarNoServidor(t->cliente, id);
    t->validarConexao();

    // The images: chosen (and compacted) off the interface thread, counted in the prompt for a
    // client that takes none.
    const ImagensDoTurnoRuntime escolhidas = co_await nucleo::executar(
        [historico](nucleo::Andamento&) { return runtime_oficial::imagensDoTurnoRuntimeOficial(historico); });
    const bool recebe = runtime_oficial::runtimeOficialRecebeImagem(id);
    const QMap<int, int> naoEnviadas =
        recebe ? escolhidas.naoEnviadas : RuntimeOficialTransport::contarImagensParaTeste(historico);
    const QMap<int, QStringList> rotulos = recebe ? escolhidas.rotulos : QMap<int, QStringList>{};
    QList<ImagemB64> aEnviar;
    if (recebe)
        for (const ImagemEnviadaRuntime& i : escolhidas.enviadas)
            aEnviar << ImagemB64{i.b64, i.mime};
    const std::optional<QString> sistema = RuntimeOficialTransport::systemComAprovacaoParaTeste(system, o);
    const QString prompt = RuntimeOficialTransport::promptParaTeste(historico, sistema, naoEnviadas, rotulos);

    // Image files on the host, numbered from 0: in the request folder, or for gemini in an
    // attachments folder of the project that its prompt item points to. Claude takes its
    // images on standard input.
    QStringList listaDeImagens;
    QStringList caminhosDasImagens;
    if (id == u"claude") {
        for (const ImagemB64& i : std::as_const(aEnviar))
            listaDeImagens << i.mime;
    } else if (!aEnviar.isEmpty()) {
        const QString pastaDasImagens =
            id == u"gemini" ? t->pasta + u"/.lumora-anexos-"_s + t->id : t->pastaDoPedido;
        for (qsizetype n = 0; n < aEnviar.size(); ++n) {
            const QString nome = u"imagem-"_s + QString::number(n) + u'.' +
                                 runtime_oficial::extensaoDeImagemRuntimeOficial(aEnviar[n].mime);
            caminhosDasImagens << pastaDasImagens + u'/' + nome;
            listaDeImagens << (id == u"gemini" ? QString(u".lumora-anexos-"_s + t->id + u'/' + nome)
                                               : QString(pastaDasImagens + u'/' + nome));
        }
    }

    // The application's tools reach the client through this computer's bridge, carried over the
    // connection by a port the host listens on at its own loopback address.
    t->validarConexao();
    t->ponte = co_await RuntimeOficialTransport::abrirPonteParaTeste(id, o);
    QList<ServidorPonteRuntime> servidores;
    QString configuracao;
    QString prefixo;
    if (t->ponte) {
        t->validarConexao();
        t->remota = co_await encaminhamento_remoto::Encaminhamento::abrir(t->cliente, t->ponte->porta());
        t->ponte->aceitarPortaDoServidor(t->remota->portaRemota());
        for (const QString& slug : t->ponte->slugs())
            servidores << ServidorPonteRuntime{runtime_oficial::servidorMcpDoRuntime(slug),
                                               t->ponte->urlNoServidor(slug)};
        if (id == u"claude") configuracao = t->pastaDoPedido + u"/mcp.json"_s;
        prefixo = runtime_oficial::prefixoDoAmbienteNoServidor(id, t->pastaDoPedido, true);
    }

    // The terminal's door decides the commands a client may run by itself there.
    const Capacidade porta = t->terminal->capacidade();
    const bool comandos = t->anfitriao->permissoes().de(o.zona, porta) != Permissao::negar;
    const QString pedido = t->pastaDoPedido + u"/pedido"_s;
    const QStringList argumentos = runtime_oficial::argumentosDeExecucaoRuntimeOficial(
        id, pedido, t->pasta, modelo, o.thinking, listaDeImagens, servidores, configuracao, o.modoCodigo,
        o.acessoCompleto, o.aprovarAntesDeGravar, false, QString(), comandos);
    const std::optional<QString> entrada = runtime_oficial::entradaDoRuntimeOficial(aEnviar, prompt, id);
    t->linhaDeComando = runtime_oficial::linhaDeComandoNoServidor(programa, t->pasta, t->pastaDoPedido,
                                                                  argumentos, entrada.has_value(), prefixo);

    // The person's permissions, in the turn's zone, before a byte reaches the host. The
    // question of the edit regime shows the whole command line: the terminal door's own
    // question would ask the same again.
    const runtime_oficial::ConsentimentoDoRuntime consentimento =
        co_await runtime_oficial::consentirAntesDeIniciar(*t->anfitriao, id, o, t->pasta, porta,
                                                          t->linhaDeComando);
    const AnaliseDeComando analise = ClassificadorDeComando::analisar(t->linhaDeComando);
    if (consentimento.portaPerguntada != porta || analise.usaRede ||
        analise.risco == RiscoDeComando::destrutivo)
        co_await t->anfitriao->permissoes().exigirComando(o.zona, porta, t->linhaDeComando);
    t->validarConexao();

    co_await canal_sftp::criarUmaPasta(t->cliente, t->pastaDoPedido, 0700);
    t->pastaCriada = true;
    t->validarConexao();

    // A turn that keeps a checkpoint: the project's files as they are before the client runs
    // become the checkpoint's before-states.
    if (o.modoCodigo && o.prepararCheckpoint) {
        t->fotoAntes = co_await t->capturar();
        co_await o.prepararCheckpoint(t->fotoAntes->conteudos);
        t->validarConexao();
    }

    if (!caminhosDasImagens.isEmpty()) {
        if (id == u"gemini") {
            const QString pastaDasImagens = QFileInfo(caminhosDasImagens.first()).path();
            t->validarConexao();
            co_await canal_sftp::criarUmaPasta(t->cliente, pastaDasImagens, 0700);
            t->pastaDeAnexos = pastaDasImagens;
        }
        for (qsizetype n = 0; n < caminhosDasImagens.size(); ++n) {
            co_await t->gravar(caminhosDasImagens[n], QByteArray::fromBase64(aEnviar[n].b64));
            t->imagens << caminhosDasImagens[n];
        }
    }
    if (t->ponte) {
        if (id == u"codex") {
            co_await t->gravar(t->pastaDoPedido + u"/token"_s, t->ponte->token().toUtf8());
        } else if (id == u"claude") {
            Json mapa = Json::object();
            for (const ServidorPonteRuntime& s : std::as_const(servidores))
                mapa[json::utf8(s.slug)] =
                    Json{{"type", "http"},
                         {"url", json::utf8(s.url)},
                         {"headers", Json{{"Authorization", json::utf8(u"Bearer "_s + t->ponte->token())}}}};
            co_await t->gravar(configuracao,
                               QByteArray::fromStdString(json::compacto(Json{{"mcpServers", mapa}})));
        }
    }
    co_await t->gravar(pedido, (entrada ? *entrada : prompt).toUtf8());

    if (t->fotoAntes) protegerExecucao(t);
}

} // namespace

std::function<QString()>& RuntimeOficialTransport::idDoPedidoParaTeste() {
    static std::function<QString()> f;
    return f;
}

std::function<QString(const QString&)>& RuntimeOficialTransport::ganchoConversaDeExecucao() {
    static std::function<QString(const QString&)> f;
    return f;
}

RuntimeOficialTransport::LimitesDoTurnoRemoto& RuntimeOficialTransport::limitesDoTurnoRemoto() {
    static LimitesDoTurnoRemoto limites;
    return limites;
}

QCoro::AsyncGenerator<LlmEvent> RuntimeOficialTransport::_noServidor(AnfitriaoDoRuntimeOficial& anfitriao,
                                                                     QList<OutMessage> historico,
                                                                     QString modelo, ChatOptions opcoes,
                                                                     QString pasta, ProviderProfile perfil,
                                                                     std::optional<QString> system) {
    const QString id = perfil.runtimeId;
    // The terminal the turn's tools use: a parallel task without a work area of its own runs
    // in its conversation's.
    const auto& conversaDeExecucao = ganchoConversaDeExecucao();
    const std::shared_ptr<Terminal> terminal = anfitriao.terminais().porId(
        conversaDeExecucao ? conversaDeExecucao(opcoes.conversationId) : opcoes.conversationId);
    const std::shared_ptr<ClienteSsh> cliente = terminal ? terminal->clienteSsh() : nullptr;
    if (!terminal || !terminal->emSsh() || !terminal->conectado() || !cliente) {
        co_yield LlmEvent::error(runtime_oficial::recadoProjetoNoutraMaquina(pasta, id));
        co_return;
    }
    auto turno = std::make_shared<TurnoRemoto>();
    GuardaDaLimpezaRemota guarda{turno};
    turno->anfitriao = &anfitriao;
    turno->runtimeId = id;
    turno->opcoes = opcoes;
    turno->pasta = pasta;
    turno->terminal = terminal;
    turno->cliente = cliente;
    turno->id = novoId();
    turno->pastaDoPedido = u"/tmp/lumora-runtime-"_s + turno->id;
    turno->encerramento = std::make_shared<EncerramentoFerramentasRuntime>(opcoes.encerrarFerramentas);
    turno->ultimaAtividadeMs = relogio::agoraMs();

    const auto& limites = limitesDoTurnoRemoto();
    std::exception_ptr falha;
    bool cancelado = false;
    try {
        co_await preparar(turno, historico, modelo, system);

        turno->validarConexao();
        const QString comando =
            turno->grupo ? turno->grupo->envolver(turno->linhaDeComando) : turno->linhaDeComando;
        turno->execucao =
            co_await execucao_ssh::Execucao::iniciar(turno->cliente, comando.toUtf8(), turno->id.toUtf8());
        turno->iniciado = true;
        turno->validarConexao();
        if (turno->grupo) co_await turno->grupo->admitir();
        turno->inicioMs = turno->ultimaAtividadeMs = relogio::agoraMs();
        assincrono::soltar(anfitriao.permissoes().anotar(opcoes.zona, terminal->capacidade(),
                                                         u"cliente oficial remoto"_s, u"executado pela IA"_s),
                           u"[runtime ssh] "_s);
        const qint64 silencio = limites.silencioMs >= 0
                                    ? limites.silencioMs
                                    : terminal::silencioMaximoParaComandoMs(turno->linhaDeComando);

        QString acumulado;
        QList<RespostaFerramenta> comandos;
        QString modeloReportado;
        while (!turno->terminou) {
            const execucao_ssh::LidoDaExecucao lido = turno->execucao->retirar();
            const qint64 agora = relogio::agoraMs();
            if (!lido.saida.isEmpty() || !lido.erro.isEmpty()) turno->ultimaAtividadeMs = agora;
            turno->guardarErro(lido.erro);
            const QStringList linhas = turno->separar(lido.saida, lido.fim);
            for (const QString& linha : linhas) {
                turno->ultimaAtividadeMs = relogio::agoraMs();
                // Read once; a long line off the interface thread.
                std::optional<Json> objeto;
                if (linha.size() > kLinhaLonga)
                    objeto = co_await nucleo::executar(
                        [linha](nucleo::Andamento&) { return runtime_oficial::objetoDaLinha(linha); });
                else
                    objeto = runtime_oficial::objetoDaLinha(linha);
                const QString m =
                    objeto ? runtime_oficial::modeloReportadoRuntimeOficial(id, *objeto) : QString();
                if (!m.isEmpty()) modeloReportado = m;
                if (turno->ponte)
                    for (RespostaFerramenta& r : turno->ponte->retirarRespostas())
                        co_yield LlmEvent::acao(std::move(r));
                const std::optional<LlmEvent> e =
                    objeto ? interpretarObjeto(id, *objeto, acumulado, comandos) : std::nullopt;
                if (e && !e->text.isEmpty()) {
                    LlmEvent evento = *e;
                    co_yield std::move(evento);
                    if (opcoes.cancelamento && opcoes.cancelamento->cancelado()) {
                        cancelado = true;
                        break;
                    }
                }
            }
            if (cancelado) break;
            if (lido.fim) {
                turno->terminou = true;
                turno->codigo = lido.codigo;
                turno->falhaDaLeitura = lido.falha;
                break;
            }
            if (opcoes.cancelamento && opcoes.cancelamento->cancelado()) {
                cancelado = true;
                break;
            }
            // The watchdog: too long silent, or running past the whole run's limit.
            if (agora - turno->inicioMs > limites.duracaoMs || agora - turno->ultimaAtividadeMs > silencio) {
                turno->excedeu = true;
                co_await turno->encerrarRemoto();
                break;
            }
            co_await relogio::esperar(kPassoDeLeituraMs);
        }

        if (!cancelado) {
            // The confirmed changes: the client proven ended, the project captured again and
            // the difference recorded in the checkpoint.
            if (turno->confirmacao) {
                const QList<AlteracaoArquivoRuntime> confirmadas = co_await turno->confirmacao->concluir();
                for (const RespostaFerramenta& r : acoesCapturadasParaTeste(confirmadas, pasta))
                    co_yield LlmEvent::acao(r);
                AvisosDaRevisao avisos;
                avisos.links = turno->linksMudados;
                for (const RespostaFerramenta& r : avisosDaRevisaoParaTeste(avisos))
                    co_yield LlmEvent::acao(r);
            }
            if (turno->ponte)
                for (RespostaFerramenta& r : turno->ponte->retirarRespostas())
                    co_yield LlmEvent::acao(std::move(r));
            for (const RespostaFerramenta& r : std::as_const(comandos))
                co_yield LlmEvent::acao(comandoSeguroParaTeste(r, turno->ponte.get()));
            if (!modeloReportado.isEmpty()) co_yield LlmEvent::modeloReal(modeloReportado);
            if (turno->excedeu) {
                co_yield LlmEvent::error(t(kTempoRemotoEsgotado));
            } else if (!turno->codigo || *turno->codigo != 0) {
                const QString texto =
                    turno->erro.trimmed().isEmpty() ? id + u" encerrou com erro no servidor."_s : turno->erro;
                co_yield LlmEvent::error(RuntimeOficial::curto(erroSeguroParaTeste(
                    runtime_oficial::diagnosticarErroRuntimeOficial(id, texto), turno->ponte.get())));
            } else if (acumulado.isEmpty()) {
                co_yield LlmEvent::error(t(kRespostaRemotaIlegivel));
            } else {
                co_yield LlmEvent::done(Json{{"lumora_rodadas", 1}});
            }
        }
    } catch (...) {
        falha = std::current_exception();
    }

    if (falha && turno->iniciado && turno->confirmacao && !turno->confirmacao->concluida() &&
        !ehCheckpointIncompleto(falha))
        falha = std::make_exception_ptr(CheckpointRuntimeIncompleto(falha));
    if (falha) {
        bool recusado = false;
        try {
            std::rethrow_exception(falha);
        } catch (const runtime_oficial::ConsentimentoRecusado&) {
            recusado = true;
        } catch (...) {
        }
        const QString texto =
            ehCheckpointIncompleto(falha) ? QString::fromUtf8(CheckpointRuntimeIncompleto(falha).what())
            : recusado                    ? runtime_oficial::textoDaFalha(falha)
                       : t(kFalhaNoServidor) + u": "_s + runtime_oficial::textoDaFalha(falha);
        co_yield LlmEvent::error(erroSeguroParaTeste(texto, turno->ponte.get()));
    }
    co_await limpar(turno);
}

namespace runtime_oficial {

QString linhaDeComandoNoServidor(const QString& programa, const QString& pasta, const QString& pastaDoPedido,
                                 const QStringList& argumentos, bool comEntrada, const QString& prefixo) {
    QStringList itens{terminal::aspasDeShell(programa)};
    for (const QString& a : argumentos)
        itens << terminal::aspasDeShell(a);
    QString linha = u"cd "_s + terminal::aspasDeShell(pasta) + u" && "_s + prefixo + itens.join(u' ');
    // The request is read on the host from the private file, never carried here.
    if (comEntrada) linha += u" < "_s + terminal::aspasDeShell(pastaDoPedido + u"/pedido"_s);
    return linha;
}

QString prefixoDoAmbienteNoServidor(const QString& runtimeId, const QString& pastaDoPedido, bool comPonte) {
    if (!comPonte) return {};
    if (runtimeId == u"codex")
        return u"LUMORA_PONTE_MCP_TOKEN=\"$(cat "_s + terminal::aspasDeShell(pastaDoPedido + u"/token"_s) +
               u")\" "_s;
    if (runtimeId == u"claude") return u"MCP_TOOL_TIMEOUT=900000 "_s;
    return {};
}

} // namespace runtime_oficial
