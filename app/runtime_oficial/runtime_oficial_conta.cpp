// The vendor clients as the provider pages use them: state, sign-in, sign-out and
// installation. Each client run has its own time limit on the system clock.

#include "runtime_oficial/runtime_oficial_conta.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/nucleo/executar_por_linhas.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/processo.h"
#include "core/nucleo/processo_solto.h"
#include "core/rede/canal_jsonrpc.h"
#include "core/rede/transport_cancelamento.h"
#include "core/registros/presets.h"
#include "core/texto/idioma.h"
#include "core/texto/saida_de_comando.h"
#include "llm/raciocinio_provedor.h"
#include "llm/registry.h"
#include "plataforma/pastas.h"
#include "runtime_oficial/runtime_oficial.h"
#include "runtime_oficial/runtime_oficial_versao.h"
#include "runtime_oficial/uso_conta_oficial.h"

#include <QCoreApplication>
#include <QCoro/QCoroAsyncGenerator>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <limits>
#include <map>
#include <memory>

namespace {

constexpr qint64 kLimiteDoClienteMs = 8'000;
// The app server's answer to the start of a sign-in.
constexpr qint64 kLimiteDoLoginMs = 12'000;
constexpr qint64 kLimiteDoLogoutMs = 30'000;
constexpr qint64 kLimiteDaInstalacaoMs = 900'000;
// The installer's last lines kept for its failure message.
constexpr qsizetype kLinhasDoInstalador = 8;
// A browser sign-in needs the client's app server alive until the browser comes back.
constexpr qint64 kVidaDoLoginMs = 900'000;
// The longest silence between two events of an account check.
constexpr qint64 kSilencioDaValidacaoMs = 45'000;
// Of a client's output: a status, a version, an installer's progress.
constexpr qint64 kTetoDaSaida = 8'388'608;
// One JSON line of the app server.
constexpr qint64 kTetoDaLinha = 4'194'304;

QString t(const char16_t* texto) {
    return idioma::t(QString::fromUtf16(texto));
}

using Saida = runtime_oficial::SaidaDoCliente;

// The process-wide installation: the slot one installation holds from its first step to
// its last, the cancel flag, and the trigger that stops a running installer.
struct Instalacao {
    bool emCurso = false;
    bool cancelada = false;
    espera_com_prazo::Gatilho* parar = nullptr;
};
Instalacao& instalacao() {
    static Instalacao i;
    return i;
}

struct FimDaInstalacao {
    bool iniciou = false;
    QString erroDeInicio;
    int codigo = -1;
};

// The installer (npm), both channels in arrival order, each line to `aoLinha` as it comes.
// A cancel or `limiteMs` stops it: the termination signal to its whole tree, and what is
// left a moment later is killed; a stop by the limit ends with the code -1.
QCoro::Task<FimDaInstalacao> rodarInstalacao(QString npm, QStringList argumentos, qint64 limiteMs,
                                             std::function<void(QString)> aoLinha) {
    nucleo::Pedido pedido;
    pedido.programa = std::move(npm);
    pedido.argumentos = std::move(argumentos);
    pedido.canais = QProcess::MergedChannels;
    pedido.ambiente = nucleo::ambienteComProxy();
    // Released from the event loop: the run may end inside one of its signals.
    std::shared_ptr<nucleo::Processo> processo(new nucleo::Processo(std::move(pedido)),
                                               [](nucleo::Processo* p) { p->deleteLater(); });
    QObject contexto;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString pendente;
    qint64 lidos = 0;
    bool excedeu = false;
    auto entregar = [&](bool fim) {
        qsizetype i;
        while ((i = pendente.indexOf(u'\n')) >= 0) {
            const QString linha = pendente.left(i);
            pendente.remove(0, i + 1);
            if (aoLinha) aoLinha(linha);
        }
        if (fim && !pendente.isEmpty() && aoLinha) aoLinha(std::exchange(pendente, QString()));
    };
    auto ler = [&] {
        while (!excedeu) {
            const QByteArray pedaco = processo->ler(nucleo::CanalDoFilho::Saida, 65'536);
            if (pedaco.isEmpty()) break;
            lidos += pedaco.size();
            if (lidos > kTetoDaSaida) {
                // No installer's progress is this long: the run stops here.
                excedeu = true;
                processo->pararJa(1000);
                break;
            }
            pendente += utf8.decode(pedaco);
            entregar(false);
        }
    };
    QObject::connect(processo.get(), &nucleo::Processo::saidaPronta, &contexto, ler);
    espera_com_prazo::Gatilho fim;
    QObject::connect(processo.get(), &nucleo::Processo::terminou, &fim, &espera_com_prazo::Gatilho::disparou);
    relogio::Temporizador prazo;
    QObject::connect(&prazo, &relogio::Temporizador::disparou, &fim, &espera_com_prazo::Gatilho::disparou);
    instalacao().parar = &fim;
    struct Soltar {
        ~Soltar() { instalacao().parar = nullptr; }
    } soltar;

    FimDaInstalacao f;
    f.iniciou = co_await processo->iniciar();
    if (!f.iniciou) {
        f.erroDeInicio = processo->erroDeInicio();
        co_return f;
    }
    if (processo->rodando() && !instalacao().cancelada) {
        prazo.iniciar(limiteMs);
        co_await espera_com_prazo::proximo(fim);
    }
    const bool esgotou = processo->rodando() && !instalacao().cancelada;
    // Stopped, or ended: whatever it left running ends with it.
    co_await processo->parar(processo->rodando() ? 2000 : 300, 3000);
    ler();
    entregar(true);
    f.codigo = !esgotou && !excedeu && processo->saiuNormalmente() ? processo->codigoDeSaida() : -1;
    co_return f;
}

// The output shortened to what fits a status line.
QString encurtar(const QString& texto) {
    QString s = texto.trimmed().section(u'\n', 0, 0).trimmed();
    if (s.size() > 160) s = s.left(157) + u"...";
    return s;
}

QString nomeDoPlano(const QString& plano) {
    return runtime_oficial::nomeDoPlanoParaTeste(plano);
}

QString conectadoComo(const QString& email, const QString& plano) {
    QString m = email.trimmed().isEmpty() ? t(u"Conectado") : t(u"Conectado como") + u' ' + email.trimmed();
    if (!plano.trimmed().isEmpty() && plano.trimmed().toLower() != u"unknown")
        m += u" · " + t(u"plano") + u' ' + nomeDoPlano(plano);
    return m;
}

// One conversation with Codex's app server: a JSON-RPC channel of lines on its standard
// input and output, in the lighter dialect without the version member. Lines that are not
// JSON objects (the client's own log) are passed over; a line with a method is handed to
// `aoAviso` (the client's own requests too, left unanswered). Its error output is read and
// dropped, so it never piles up in memory.
class SessaoAppServer : public QObject {
public:
    explicit SessaoAppServer(const QString& caminho)
        : _rpc(opcoesDoCanal(), [this](const QByteArray& bytes) { _processo.escrever(bytes); }),
          _processo(pedidoDoAppServer(caminho)) {
        QObject::connect(&_processo, &nucleo::Processo::saidaPronta, this, [this] { _ler(); });
        QObject::connect(&_processo, &nucleo::Processo::erroPronto, this,
                         [this] { _processo.descartar(nucleo::CanalDoFilho::Erro); });
        // What it wrote before it ended is still read; the requests left waiting then fail.
        QObject::connect(&_processo, &nucleo::Processo::terminou, this, [this] {
            _ler();
            _rpc.fechar(QString());
        });
        _rpc.aoNotificar = [this](const Json& m) { _avisar(m); };
        _rpc.aoPedido = [this](const QString&, const Json& m) -> std::optional<Json> {
            _avisar(m);
            return std::nullopt;
        };
        // A line past the ceiling is no answer: the client is cut off there.
        _rpc.aoQuebrar = [this](const QString&) { _processo.pararJa(1000); };
    }
    ~SessaoAppServer() override {
        _processo.disconnect(this);
        encerrar();
    }

    // Starts the client; throws when it cannot.
    QCoro::Task<> abrir() {
        QPointer<SessaoAppServer> eu(this);
        const bool iniciou = co_await _processo.iniciar();
        if (!eu || !iniciou) throw FalhaRuntimeOficial(t(u"O cliente oficial não pôde ser aberto."));
    }

    // The client and everything it started end at once.
    void encerrar() {
        _processo.fecharEntrada();
        _processo.pararJa(1000);
    }
    // The termination signal to the client and what it started; what is left a moment later
    // is killed.
    QCoro::Task<> terminar() {
        _processo.fecharEntrada();
        co_await _processo.parar(300, 3000);
    }

    // Called with every line that has a "method".
    std::function<void(const Json&)> aoAviso;

    void notificar(const char* metodo) { _rpc.notificar(QString::fromUtf8(metodo), Json::object()); }

    // The request's "result"; its "error" message, a dead client or `limiteMs` without an
    // answer throw (`seEncerrar` and `seDemorar` say so; a delay is an ErroDePrazo).
    QCoro::Task<Json> pedir(const char* metodo, Json parametros, qint64 limiteMs) {
        return pedir(metodo, std::move(parametros), limiteMs, t(u"o cliente encerrou antes de responder."),
                     t(u"o cliente não respondeu a tempo."));
    }
    QCoro::Task<Json> pedir(const char* metodo, Json parametros, qint64 limiteMs, QString seEncerrar,
                            QString seDemorar) {
        jsonrpc::Resposta r = co_await _rpc.pedir(QString::fromUtf8(metodo), std::move(parametros), limiteMs);
        switch (r.fim) {
        case jsonrpc::Resposta::Fim::Respondido:
            break;
        case jsonrpc::Resposta::Fim::Prazo:
            throw ErroDePrazo(seDemorar);
        case jsonrpc::Resposta::Fim::Cancelado:
        case jsonrpc::Resposta::Fim::Fechado:
            // The channel's own reason (a line past its ceiling), else the client's end.
            throw FalhaRuntimeOficial(r.motivo.isEmpty() ? seEncerrar : r.motivo);
        }
        if (const Json* erro = r.erro()) {
            const Json* m = erro->is_object() ? json::campo(*erro, "message") : nullptr;
            throw FalhaRuntimeOficial(m && m->is_string() ? json::qs(*m) : json::formaDeTexto(*erro));
        }
        const Json* resultado = json::campo(r.mensagem, "result");
        co_return resultado ? *resultado : Json();
    }

private:
    static nucleo::Pedido pedidoDoAppServer(const QString& caminho) {
        nucleo::Pedido pedido;
        pedido.programa = caminho;
        pedido.argumentos = {QStringLiteral("app-server")};
        // It speaks on its standard input.
        pedido.entradaNula = false;
        return pedido;
    }
    static jsonrpc::Opcoes opcoesDoCanal() {
        jsonrpc::Opcoes o;
        o.enquadramento = jsonrpc::Enquadramento::Linhas;
        o.tetoDaMensagem = kTetoDaLinha;
        o.profundidadeMaxima = std::numeric_limits<std::size_t>::max();
        o.marca = false;
        o.origem = QStringLiteral("app server");
        return o;
    }
    void _ler() { _rpc.lerDe(_processo); }
    void _avisar(const Json& m) {
        if (aoAviso) aoAviso(m);
    }

    // Before the process: the process's last signal may still reach the channel.
    jsonrpc::Canal _rpc;
    nucleo::Processo _processo;
};

// The first two messages of every session: the client's introduction and its answer, then
// the notice that the introduction is done.
QCoro::Task<> iniciarSessao(SessaoAppServer& sessao, QString seEncerrar, QString seDemorar) {
    co_await sessao.abrir();
    Json cliente{{"clientInfo", {{"name", "lumora"}, {"title", "Lumora"}, {"version", "1"}}}};
    co_await sessao.pedir("initialize", std::move(cliente), kLimiteDoClienteMs, std::move(seEncerrar),
                          std::move(seDemorar));
    sessao.notificar("initialized");
}
QCoro::Task<> iniciarSessao(SessaoAppServer& sessao) {
    return iniciarSessao(sessao, t(u"o cliente encerrou antes de responder."),
                         t(u"o cliente não respondeu a tempo."));
}

QCoro::Task<EstadoRuntimeOficial> estadoCodex(QString caminho) {
    EstadoRuntimeOficial e;
    e.instalado = true;
    e.podeInformarLogin = true;
    try {
        SessaoAppServer sessao(caminho);
        co_await iniciarSessao(sessao);
        Json parametros{{"refreshToken", false}};
        const Json r = co_await sessao.pedir("account/read", std::move(parametros), kLimiteDoClienteMs);
        const Json* conta = json::campo(r, "account");
        if (conta && conta->is_object()) {
            const Json* email = json::campo(*conta, "email");
            const Json* plano = json::campo(*conta, "planType");
            e.conectado = true;
            e.mensagem = conectadoComo(email && email->is_string() ? json::qs(*email) : QString(),
                                       plano && plano->is_string() ? json::qs(*plano) : QString());
        } else {
            e.mensagem = t(u"Cliente Codex instalado; conta ainda não conectada.");
        }
    } catch (const FalhaRuntimeOficial& f) {
        e.mensagem = t(u"Não consegui consultar a conta Codex: ") + f.mensagem();
    } catch (const ErroDePrazo& f) {
        e.mensagem = t(u"Não consegui consultar a conta Codex: ") + f.mensagem();
    } catch (const std::exception& f) {
        e.mensagem = t(u"Não consegui consultar a conta Codex: ") + QString::fromUtf8(f.what());
    }
    co_return e;
}

// Codex's model list through its app server, filling the profile's per-model information;
// empty (and the profile untouched) on any failure.
QCoro::Task<QStringList> modelosCodex(QString caminho, ProviderProfile& perfil) {
    QStringList nomes;
    try {
        SessaoAppServer sessao(caminho);
        co_await iniciarSessao(sessao);
        Json parametros{{"limit", 100}, {"includeHidden", false}};
        const Json r = co_await sessao.pedir("model/list", std::move(parametros), 10'000);
        const Json* dados = r.is_object() ? json::campo(r, "data") : nullptr;
        if (!dados || !dados->is_array()) co_return nomes;
        Json info = perfil.modelInfo.is_object() ? perfil.modelInfo : Json::object();
        QString padrao;
        for (const Json& m : *dados) {
            if (!m.is_object()) continue;
            const Json* id = json::campo(m, "id");
            if (!id) id = json::campo(m, "model");
            const QString nome = id ? json::formaDeTexto(*id).trimmed() : QString();
            if (nome.isEmpty()) continue;
            const Json* oculto = json::campo(m, "hidden");
            if (oculto && oculto->is_boolean() && oculto->get<bool>()) continue;
            nomes << nome;
            const Json* ehPadrao = json::campo(m, "isDefault");
            if (padrao.isEmpty() && ehPadrao && ehPadrao->is_boolean() && ehPadrao->get<bool>())
                padrao = nome;
            const std::string chave = json::utf8(nome);
            Json entrada = info.contains(chave) && info[chave].is_object() ? info[chave] : Json::object();
            entrada["tools"] = true;
            const Json* exibido = json::campo(m, "displayName");
            entrada["display_name"] = json::utf8(exibido ? json::formaDeTexto(*exibido) : nome);
            const Json* descricao = json::campo(m, "description");
            if (descricao && !json::formaDeTexto(*descricao).trimmed().isEmpty())
                entrada["descricao"] = json::utf8(json::formaDeTexto(*descricao));
            const Json* esforcos = json::campo(m, "supportedReasoningEfforts");
            entrada["reasoning_efforts"] = esforcos ? *esforcos : Json::array();
            const Json* esforcoPadrao = json::campo(m, "defaultReasoningEffort");
            if (esforcoPadrao) entrada["default_reasoning_effort"] = *esforcoPadrao;
            Json niveis = Json::array();
            for (const QString& n : raciocinio_provedor::niveisDoCodex(esforcos ? *esforcos : Json::array()))
                niveis.push_back(json::utf8(n));
            entrada["levels"] = niveis;
            if (esforcoPadrao && !json::formaDeTexto(*esforcoPadrao).trimmed().isEmpty())
                entrada["default"] = json::utf8(json::formaDeTexto(*esforcoPadrao));
            const Json* modos = json::campo(m, "inputModalities");
            bool visao = true;
            if (modos && modos->is_array()) {
                visao = false;
                for (const Json& x : *modos)
                    if (x.is_string() && json::qs(x) == u"image") visao = true;
            }
            entrada["vision"] = visao;
            info[chave] = entrada;
        }
        perfil.modelInfo = info;
        if (!nomes.isEmpty())
            RuntimeOficial::adotarPadraoDaConta(perfil, nomes, padrao.isEmpty() ? nomes.first() : padrao);
    } catch (...) {
        nomes.clear();
    }
    co_return nomes;
}

// The first JSON object in a client's output.
std::optional<Json> objetoNaSaida(const QString& texto) {
    const qsizetype a = texto.indexOf(u'{');
    const qsizetype b = texto.lastIndexOf(u'}');
    if (a < 0 || b < a) return std::nullopt;
    auto v = json::tentarLer(texto.mid(a, b - a + 1));
    if (v && v->is_object()) return v;
    return std::nullopt;
}

QCoro::Task<EstadoRuntimeOficial> estadoClaude(QString caminho) {
    EstadoRuntimeOficial e;
    e.instalado = true;
    e.podeInformarLogin = true;
    QStringList argumentos{QStringLiteral("auth"), QStringLiteral("status")};
    const Saida s =
        co_await runtime_oficial::rodarCliente(caminho, std::move(argumentos), kLimiteDoClienteMs, {}, false);
    if (!s.terminou) {
        e.mensagem = s.iniciou ? t(u"O cliente oficial não respondeu a tempo.")
                               : t(u"O cliente oficial não pôde ser aberto.");
        co_return e;
    }
    const auto o = objetoNaSaida(s.texto);
    const Json* logado = o ? json::campo(*o, "loggedIn") : nullptr;
    if (logado && logado->is_boolean() && logado->get<bool>()) {
        const Json* email = json::campo(*o, "email");
        const Json* plano = json::campo(*o, "subscriptionType");
        e.conectado = true;
        e.mensagem = conectadoComo(email && email->is_string() ? json::qs(*email) : QString(),
                                   plano && plano->is_string() ? json::qs(*plano) : QString());
    } else {
        e.mensagem = t(u"Conta não conectada.");
    }
    co_return e;
}

QCoro::Task<EstadoRuntimeOficial> estadoPelaVersao(QString caminho) {
    EstadoRuntimeOficial e;
    e.instalado = true;
    QStringList argumentos{QStringLiteral("--version")};
    const Saida s =
        co_await runtime_oficial::rodarCliente(caminho, std::move(argumentos), kLimiteDoClienteMs, {}, false);
    if (!s.terminou) {
        e.podeInformarLogin = true;
        e.mensagem = s.iniciou ? t(u"O cliente oficial não respondeu a tempo.")
                               : t(u"O cliente oficial não pôde ser aberto.");
        co_return e;
    }
    e.podeInformarLogin = false;
    const QString saida = encurtar(s.texto);
    if (!saida.isEmpty())
        e.mensagem = saida;
    else if (s.codigo != 0)
        e.mensagem = t(u"Conta não conectada.");
    else
        e.mensagem = t(u"Cliente pronto.");
    co_return e;
}

bool ehQwen(const QString& id) {
    return RuntimeOficial::comando(id) == u"qwen";
}

// Released from the event loop (the last owner may let go inside one of its signals), or at
// once when there is no loop left: nothing started here outlives the program.
template <typename T> void apagarNoLaco(T* objeto) {
    if (QCoreApplication::instance() && !QCoreApplication::closingDown())
        objeto->deleteLater();
    else
        delete objeto;
}

// The running sign-in command of each client that signs in by one (claude, copilot, muse).
std::map<QString, std::shared_ptr<nucleo::Processo>>& loginsPorComando() {
    static std::map<QString, std::shared_ptr<nucleo::Processo>> logins;
    return logins;
}

// The pending browser sign-in of Codex: its app server lives on until the client says the
// sign-in completed, 900 s pass, or another sign-in or a sign-out ends it.
struct LoginCodexPendente {
    std::shared_ptr<SessaoAppServer> sessao;
    relogio::Temporizador expira;
};
LoginCodexPendente& loginCodex() {
    static LoginCodexPendente p;
    static const bool ligado = [] {
        QObject::connect(&p.expira, &relogio::Temporizador::disparou, [] {
            assincrono::soltar(RuntimeOficial::encerrarLoginCodexParaTeste(), u"[runtime-oficial] "_s);
        });
        return true;
    }();
    Q_UNUSED(ligado)
    return p;
}

// A qwen profile's own folder gone: a link is removed itself, never what it points to.
void removerPastaDoPerfil(const QString& pasta) {
    const QFileInfo info(pasta);
    if (info.isSymLink())
        QFile::remove(pasta);
    else if (info.isDir())
        QDir(pasta).removeRecursively();
}

} // namespace

FalhaRuntimeOficial::FalhaRuntimeOficial(const QString& mensagem)
    : std::runtime_error("Exception: " + mensagem.toStdString()), _mensagem(mensagem) {}

namespace runtime_oficial {

QCoro::Task<SaidaDoCliente> rodarCliente(QString caminho, QStringList argumentos, qint64 limiteMs,
                                         std::function<void(QString)> aoLinha, bool rede) {
    nucleo::Pedido pedido;
    pedido.programa = std::move(caminho);
    pedido.argumentos = std::move(argumentos);
    pedido.canais = QProcess::MergedChannels;
    if (rede) pedido.ambiente = nucleo::ambienteComProxy();
    QStringList linhas;
    std::function<void(QString)> guardar = [&linhas, aoLinha](QString linha) {
        linhas << linha;
        if (aoLinha) aoLinha(linha);
    };
    const nucleo::Resultado r = co_await nucleo::executarPorLinhas(
        std::move(pedido), nucleo::Limites{kTetoDaSaida, limiteMs}, std::move(guardar));
    SaidaDoCliente s{
        .iniciou = r.iniciou, .terminou = r.completo() && r.saiuNormalmente, .texto = linhas.join(u'\n')};
    s.codigo = s.terminou ? r.codigo : -1;
    co_return s;
}

qint64 tempoEsperadoDaInstalacaoMs(const QString& id) {
    if (id == u"gemini") return 180'000;
    if (id == u"copilot") return 120'000;
    if (id == u"codex" || id == u"claude") return 90'000;
    return 120'000;
}

double progressoVisualDaInstalacao(qint64 decorridoMs, std::optional<double> fracao, const QString& id) {
    if (fracao) return std::clamp(*fracao, 0.0, 1.0);
    const double parte = std::clamp(double(decorridoMs) / double(tempoEsperadoDaInstalacaoMs(id)), 0.0, 1.0);
    return std::clamp(0.12 + 0.76 * parte, 0.12, 0.88);
}

std::optional<qint64> tempoRestanteVisualDaInstalacao(qint64 decorridoMs, const QString& id) {
    const qint64 resta = tempoEsperadoDaInstalacaoMs(id) - decorridoMs;
    if (resta < 0) return std::nullopt;
    return resta;
}

std::optional<QStringList>& pastasAntesDoPathParaTeste() {
    static std::optional<QStringList> pastas;
    return pastas;
}

QString localizarExecutavel(const QString& comando) {
    if (comando.isEmpty() || comando.contains(u'/')) return {};
    const QDir casa(pastas::inicio());
    const QStringList pastasConhecidas = pastasAntesDoPathParaTeste().value_or(QStringList{
        casa.filePath(QStringLiteral(".local/bin")), casa.filePath(QStringLiteral(".npm-global/bin")),
        QStringLiteral("/opt/homebrew/bin"), QStringLiteral("/usr/local/bin")});
    for (const QString& pasta : pastasConhecidas) {
        const QFileInfo f(QDir(pasta).filePath(comando));
        if (f.isFile() && f.isExecutable()) return f.absoluteFilePath();
    }
    return procurarNoPath(comando);
}

QString procurarNoPath(const QString& comando, const std::optional<QString>& path) {
    QStringList absolutas;
    for (const QString& e : path.value_or(qEnvironmentVariable("PATH")).split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(e)) absolutas << e;
    // No entry at all: Qt would fall back to the system's own PATH, "." and all.
    if (absolutas.isEmpty()) return {};
    return QStandardPaths::findExecutable(comando, absolutas);
}

bool enderecoSeguroParaAbrir(const QString& endereco) {
    const QUrl url(endereco.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString esquema = url.scheme().toLower();
    if (esquema == u"https") return true;
    if (esquema != u"http") return false;
    const QHostAddress ip(url.host());
    return url.host().toLower() == u"localhost" || ip.isLoopback();
}

} // namespace runtime_oficial

QCoro::Task<EstadoRuntimeOficial> RuntimeOficial::estado(QString runtimeId) {
    const auto caminho = co_await executavel(runtimeId);
    if (!caminho) {
        EstadoRuntimeOficial e;
        e.mensagem =
            t(u"Cliente oficial {id} não encontrado neste computador.").replace(u"{id}"_qs, runtimeId);
        co_return e;
    }
    if (runtimeId == u"codex") co_return co_await estadoCodex(*caminho);
    if (runtimeId == u"claude") co_return co_await estadoClaude(*caminho);
    co_return co_await estadoPelaVersao(*caminho);
}

QCoro::Task<> RuntimeOficial::validarConta(ProviderProfile perfil) {
    OutMessage pedido;
    pedido.role = QStringLiteral("user");
    pedido.content = QStringLiteral("Responda somente com a palavra OK. Esta é uma verificação de conexão.");
    // An internal request of no conversation, with the defaults of thinking and web mode and
    // no tools.
    ChatOptions opcoes;
    opcoes.cancelamento = CancelamentoDaResposta::criar();
    const std::shared_ptr<CancelamentoDaResposta> cancelamento = opcoes.cancelamento;
    auto fluxo = RuntimeOficialTransport::instance()->chat(QString(), {pedido}, perfil.model,
                                                           std::move(opcoes), perfil);
    // A silence between two events past the limit stops the client; so does an error: the
    // stream is then read to its end, which comes as soon as the client is gone.
    bool calou = false;
    relogio::Temporizador silencio;
    QObject::connect(&silencio, &relogio::Temporizador::disparou, &silencio, [&calou, cancelamento] {
        calou = true;
        cancelamento->cancelar();
    });
    silencio.iniciar(kSilencioDaValidacaoMs);
    bool respondeu = false;
    std::optional<QString> erro;
    QCORO_FOREACH(const LlmEvent& e, fluxo) {
        if (erro || calou) continue;
        silencio.iniciar(kSilencioDaValidacaoMs);
        if (e.tipo == TipoDeEvento::erro) {
            const QString texto = e.erro.value_or(e.text);
            erro = texto.isEmpty() ? QStringLiteral("erro") : texto;
            cancelamento->cancelar();
        } else if (e.tipo == TipoDeEvento::delta && !e.text.trimmed().isEmpty()) {
            respondeu = true;
        }
    }
    silencio.parar();
    if (erro) throw LlmException(*erro);
    if (calou) throw ErroDePrazo(t(u"O cliente oficial não respondeu a tempo."));
    if (!respondeu)
        throw LlmException(
            t(u"O cliente abriu, mas a conta não devolveu uma resposta. Confira assinatura e limite."));
}

QCoro::Task<QStringList> RuntimeOficial::modelos(ProviderProfile& perfil) {
    if (perfil.runtimeId == u"codex") {
        if (const auto caminho = co_await executavel(perfil.runtimeId)) {
            QStringList lista = co_await modelosCodex(*caminho, perfil);
            if (!lista.isEmpty()) co_return lista;
        }
    }
    if (perfil.runtimeId == u"copilot") {
        if (const auto caminho = co_await executavel(perfil.runtimeId)) {
            QStringList argumentos{QStringLiteral("help"), QStringLiteral("config")};
            const Saida s =
                co_await runtime_oficial::rodarCliente(*caminho, std::move(argumentos), 10'000, {}, false);
            QStringList lista = runtime_oficial::modelosDoHelpDoCopilot(s.texto);
            if (!lista.isEmpty()) {
                lista.prepend(QStringLiteral("auto"));
                adotarPadraoDaConta(perfil, lista, QStringLiteral("auto"));
                co_return lista;
            }
        }
    }
    const QStringList apelidos = apelidosDoRuntime(perfil.runtimeId);
    if (!apelidos.isEmpty()) {
        adotarPadraoDaConta(perfil, apelidos, apelidos.first());
        perfil.modelInfo = rotularApelidos(perfil.runtimeId, perfil.modelInfo);
        co_return apelidos;
    }
    QStringList lista;
    if (const Preset* p = presets::presetById(perfil.presetId)) lista = p->models;
    if (lista.isEmpty()) lista = perfil.models;
    if (lista.isEmpty()) lista << QStringLiteral("auto");
    if (lista.removeAll(QStringLiteral("auto")) > 0) lista.prepend(QStringLiteral("auto"));
    co_return lista;
}

QStringList RuntimeOficial::invocacaoDeLogin(const QString& runtimeId) {
    if (runtimeId == u"claude") return {QStringLiteral("auth"), QStringLiteral("login")};
    if (runtimeId == u"copilot") return {QStringLiteral("login"), QStringLiteral("--web-flow")};
    if (runtimeId == u"gemini" || runtimeQwen(runtimeId)) return {};
    if (runtimeId == u"muse") return {QStringLiteral("login")};
    throw FalhaRuntimeOficial(u"Runtime oficial desconhecido: "_s + runtimeId);
}

QStringList RuntimeOficial::invocacaoDeLogout(const QString& runtimeId) {
    if (runtimeId == u"codex" || runtimeId == u"muse") return {QStringLiteral("logout")};
    if (runtimeId == u"claude" || runtimeId == u"copilot")
        return {QStringLiteral("auth"), QStringLiteral("logout")};
    throw FalhaRuntimeOficial(u"Runtime sem logout direto: "_s + runtimeId);
}

QString runtime_oficial::comandoDoClienteInterativo(const QString& programa, const QStringList& argumentos,
                                                    const QMap<QString, QString>& ambiente) {
    QStringList partes;
    for (auto it = ambiente.cbegin(); it != ambiente.cend(); ++it)
        if (it.key() == u"QWEN_HOME" || it.key() == u"QWEN_RUNTIME_DIR")
            partes << it.key() + u'=' + terminal::aspasDeShell(it.value());
    partes << terminal::aspasDeShell(programa);
    for (const QString& a : argumentos)
        partes << terminal::aspasDeShell(a);
    return partes.join(u' ');
}

namespace {

// What a sign-in child sees: the client's own environment (the runtime's allowlist and the
// client's variables) and what it needs of the person's desktop to open a browser or a
// terminal window. Never the rest of the person's variables: an exported API key stays out.
RuntimeOficial::Ambiente ambienteDoLogin(const RuntimeOficial::Ambiente& doCliente) {
    RuntimeOficial::Ambiente r = doCliente;
    QMap<QString, QString> daPessoa = nucleo::variaveisDaTela();
    if (const QString navegador = qEnvironmentVariable("BROWSER"); !navegador.isEmpty())
        daPessoa.insert(u"BROWSER"_s, navegador);
    for (auto i = daPessoa.cbegin(); i != daPessoa.cend(); ++i)
        if (!r.contains(i.key())) r.insert(i.key(), i.value());
    return r;
}

} // namespace

QCoro::Task<> RuntimeOficial::_abrirClienteInterativo(QString programa, QStringList argumentos,
                                                      Ambiente ambiente) {
    const QString comando = runtime_oficial::comandoDoClienteInterativo(programa, argumentos, ambiente);
    struct Terminal {
        const char* nome;
        const char* antes;
    };
    constexpr Terminal terminais[] = {{"x-terminal-emulator", "-e"},
                                      {"gnome-terminal", "--"},
                                      {"konsole", "-e"},
                                      {"xfce4-terminal", "-x"},
                                      {"xterm", "-e"}};
    for (const Terminal& term : terminais) {
        const QString emulador = runtime_oficial::procurarNoPath(QString::fromLatin1(term.nome));
        if (emulador.isEmpty()) continue;
        // A terminal window of the person's desktop: it is theirs to use and close, and
        // outlives this program. The shell there reads the one command line, every word of it
        // quoted, with the client's environment and the desktop's only.
        if (nucleo::abrirSolto(
                emulador,
                {QString::fromLatin1(term.antes), QStringLiteral("/bin/sh"), QStringLiteral("-c"), comando},
                nullptr, ambienteDoLogin(ambiente)))
            co_return;
    }
    throw FalhaRuntimeOficial(t(u"Não encontrei um terminal para abrir o cliente oficial. Rode {comando} "
                                u"no terminal e entre na sua conta por lá.")
                                  .replace(u"{comando}"_qs, comando));
}

QCoro::Task<> RuntimeOficial::encerrarLoginCodexParaTeste() {
    LoginCodexPendente& p = loginCodex();
    p.expira.parar();
    std::shared_ptr<SessaoAppServer> sessao = std::exchange(p.sessao, nullptr);
    if (!sessao) co_return;
    sessao->aoAviso = nullptr;
    co_await sessao->terminar();
}

QCoro::Task<InicioLoginOficial> RuntimeOficial::iniciarLoginCodexParaTeste(QString programa) {
    co_await encerrarLoginCodexParaTeste();
    std::shared_ptr<SessaoAppServer> sessao(new SessaoAppServer(programa), apagarNoLaco<SessaoAppServer>);
    loginCodex().sessao = sessao;
    std::weak_ptr<SessaoAppServer> fraca = sessao;
    sessao->aoAviso = [fraca](const Json& aviso) {
        const Json* metodo = json::campo(aviso, "method");
        if (!metodo || json::qs(*metodo) != u"account/login/completed") return;
        if (fraca.expired() || loginCodex().sessao != fraca.lock()) return;
        assincrono::soltar(encerrarLoginCodexParaTeste(), u"[runtime-oficial] "_s);
    };
    const QString encerrou = t(u"O cliente Codex encerrou antes de abrir o OAuth.");
    const QString demorou = t(u"O cliente Codex não respondeu a tempo.");
    std::exception_ptr falha;
    InicioLoginOficial r;
    try {
        co_await iniciarSessao(*sessao, encerrou, demorou);
        Json parametros{{"type", "chatgpt"}, {"useHostedLoginSuccessPage", true}};
        const Json resposta = co_await sessao->pedir("account/login/start", std::move(parametros),
                                                     kLimiteDoLoginMs, encerrou, demorou);
        if (!resposta.is_object())
            throw FalhaRuntimeOficial(t(u"O Codex não devolveu uma URL de autenticação."));
        const Json* campo = json::campo(resposta, "authUrl");
        const QUrl url(campo && campo->is_string() ? json::qs(*campo).trimmed() : QString(),
                       QUrl::StrictMode);
        if (!url.isValid() || url.scheme().toLower() != u"https" || url.host().isEmpty())
            throw FalhaRuntimeOficial(t(u"O Codex devolveu uma URL OAuth inválida."));
        // Another sign-in or a sign-out took its place meanwhile.
        if (loginCodex().sessao != sessao) throw FalhaRuntimeOficial(encerrou);
        loginCodex().expira.iniciar(kVidaDoLoginMs);
        r.endereco = url.toString(QUrl::FullyEncoded);
        r.mensagem = t(u"Autenticação oficial aberta no navegador. Ao concluir, volte e toque em Testar.");
    } catch (...) {
        falha = std::current_exception();
    }
    if (!falha) co_return r;
    if (loginCodex().sessao == sessao)
        co_await encerrarLoginCodexParaTeste();
    else
        co_await sessao->terminar();
    std::rethrow_exception(falha);
}

QCoro::Task<InicioLoginOficial> RuntimeOficial::iniciarLogin(QString runtimeId) {
    const EstadoRuntimeOficial e = co_await estado(runtimeId);
    if (!e.instalado) throw FalhaRuntimeOficial(e.mensagem);
    InicioLoginOficial r;
    if (e.podeInformarLogin && e.conectado) {
        r.jaConectado = true;
        r.mensagem = t(u"Conta já conectada no cliente oficial. ") + e.mensagem;
        co_return r;
    }
    if (runtimeId == u"codex") {
        const std::optional<QString> caminho = co_await executavel(runtimeId);
        if (!caminho) throw FalhaRuntimeOficial(e.mensagem);
        co_return co_await iniciarLoginCodexParaTeste(*caminho);
    }
    const QStringList argumentos = invocacaoDeLogin(runtimeId);
    const std::optional<QString> caminho = co_await executavel(runtimeId);
    const QString programa = caminho.value_or(comando(runtimeId));
    const Ambiente ambiente = co_await prepararAmbiente(runtimeId, caminho);
    if (runtimeId == u"gemini" || runtimeQwen(runtimeId)) {
        co_await _abrirClienteInterativo(programa, argumentos, ambiente);
        if (runtimeId == u"gemini")
            r.mensagem =
                t(u"O Gemini oficial foi aberto. Escolha “Sign in with Google”; ao concluir, volte e toque "
                  u"em Testar.");
        else if (runtimeId == u"qwen-zai")
            r.mensagem =
                t(u"O Qwen Code foi aberto neste perfil Z.ai. Digite /auth, escolha Third-party Providers "
                  u"e Z.AI; ao concluir, volte e toque em Testar.");
        else if (runtimeId == u"qwen-deepseek")
            r.mensagem = t(u"O Qwen Code foi aberto neste perfil DeepSeek. Digite /auth, escolha Third-party "
                           u"Providers e DeepSeek; ao concluir, volte e toque em Testar.");
        else
            r.mensagem =
                t(u"O Qwen Code foi aberto. Digite /auth e escolha Alibaba ModelStudio e o seu plano; ao "
                  u"concluir, volte e toque em Testar.");
        co_return r;
    }
    // The client's own sign-in opens the person's browser and waits for it, with their
    // session's environment and the client's own variables. One flow per client: a second
    // start ends the first instead of stacking another.
    std::shared_ptr<nucleo::Processo>& vigente = loginsPorComando()[runtimeId];
    if (std::shared_ptr<nucleo::Processo> anterior = std::exchange(vigente, nullptr))
        co_await anterior->parar(300, 3000);
    nucleo::Pedido pedido;
    pedido.programa = programa;
    pedido.argumentos = argumentos;
    pedido.ambiente = ambienteDoLogin(ambiente);
    pedido.canais = QProcess::MergedChannels;
    std::shared_ptr<nucleo::Processo> login(new nucleo::Processo(std::move(pedido)),
                                            apagarNoLaco<nucleo::Processo>);
    // Its output is read and dropped, so it never fills a pipe or memory.
    QObject::connect(login.get(), &nucleo::Processo::saidaPronta, login.get(),
                     [bruto = login.get()] { bruto->descartar(nucleo::CanalDoFilho::Saida); });
    if (!co_await login->iniciar()) throw FalhaRuntimeOficial(t(u"O cliente oficial não pôde ser aberto."));
    // Another start may have taken the place meanwhile: the newest flow is the one kept.
    std::shared_ptr<nucleo::Processo>& lugar = loginsPorComando()[runtimeId];
    if (lugar) co_await std::exchange(lugar, nullptr)->parar(300, 3000);
    loginsPorComando()[runtimeId] = login;
    r.mensagem = t(u"Autenticação iniciada pelo cliente oficial. Ao concluir, volte e toque em Testar.");
    co_return r;
}

QCoro::Task<ResultadoLogoutRuntime> RuntimeOficial::desconectar(UsoContaOficial& uso, QString runtimeId) {
    // The figures belong to the account that leaves.
    uso.esquecer(runtimeId);
    ResultadoLogoutRuntime r;
    if (runtimeQwen(runtimeId)) {
        // The profile's own client folders hold its session: they go, and nothing runs.
        const Ambiente ambiente = ambienteDoRuntime(runtimeId);
        for (const char* nome : {"QWEN_HOME", "QWEN_RUNTIME_DIR"}) {
            const QString pasta = ambiente.value(QString::fromLatin1(nome));
            if (!pasta.isEmpty()) removerPastaDoPerfil(pasta);
        }
        r.concluido = true;
        r.mensagem = t(u"Conta desconectada deste perfil do Qwen Code no Lumora.");
        co_return r;
    }
    const auto caminho = co_await executavel(runtimeId);
    if (!caminho)
        throw FalhaRuntimeOficial(t(u"Cliente oficial {id} não encontrado.").replace(u"{id}"_qs, runtimeId));
    if (runtimeId == u"gemini") {
        co_await _abrirClienteInterativo(*caminho, {}, {});
        r.mensagem =
            t(u"O Gemini oficial foi aberto. Digite /logout para desconectar a conta e depois volte ao "
              u"Lumora.");
        co_return r;
    }
    if (runtimeId == u"codex") co_await encerrarLoginCodexParaTeste();
    nucleo::Pedido pedido;
    pedido.programa = *caminho;
    pedido.argumentos = invocacaoDeLogout(runtimeId);
    pedido.ambiente = co_await prepararAmbiente(runtimeId, caminho);
    const nucleo::Resultado s =
        co_await nucleo::executar(std::move(pedido), nucleo::Limites{kTetoDaSaida, kLimiteDoLogoutMs});
    if (!s.iniciou) throw FalhaRuntimeOficial(t(u"O cliente oficial não pôde ser aberto."));
    // The runner stops a client past its limit, with all it started.
    if (s.prazoEsgotado) throw ErroDePrazo(t(u"O cliente oficial não respondeu a tempo."));
    const int codigo = s.completo() && s.saiuNormalmente ? s.codigo : -1;
    if (codigo != 0) {
        QStringDecoder erro(QStringDecoder::Utf8);
        QStringDecoder saida(QStringDecoder::Utf8);
        const QString deErro = erro.decode(s.erro);
        const QString deSaida = saida.decode(s.saida);
        const QString texto = _linhaSeguraDaInstalacao(deErro + deSaida);
        if (!texto.isEmpty()) throw FalhaRuntimeOficial(texto);
        throw FalhaRuntimeOficial(t(u"O cliente oficial recusou a desconexão (código {codigo}).")
                                      .replace(u"{codigo}"_qs, QString::number(codigo)));
    }
    r.concluido = true;
    r.mensagem = t(u"Conta desconectada do cliente oficial neste computador.");
    co_return r;
}

bool RuntimeOficial::instalando() {
    return instalacao().emCurso;
}

void RuntimeOficial::cancelarInstalacao() {
    Instalacao& i = instalacao();
    i.cancelada = true;
    // The running installer gets the termination signal, with everything it started.
    if (i.parar) Q_EMIT i.parar->disparou();
}

std::optional<QString>& runtime_oficial::pacoteDaInstalacaoParaTeste() {
    static std::optional<QString> pacote;
    return pacote;
}

QString ComandoDeInstalacao::texto() const {
    QStringList palavras{QFileInfo(programa).fileName()};
    for (const QString& a : argumentos)
        palavras << (a.contains(u' ') || a.contains(u'\'') ? terminal::aspasDeShell(a) : a);
    return palavras.join(u' ');
}

QCoro::Task<ComandoDeInstalacao> RuntimeOficial::comandoDeInstalacao(QString runtimeId) {
    ComandoDeInstalacao c;
    try {
        planoDeInstalacao(runtimeId);
    } catch (const ErroDeEstado& e) {
        throw FalhaRuntimeOficial(e.mensagem());
    }
    // Only the vendor's package from the npm registry, whose contents npm checks against
    // the registry's integrity hashes, run by npm itself; never a script fetched and handed
    // to a shell.
    const auto pacote = pacoteNpmOficial(runtimeId);
    if (!pacote) {
        c.recusa = t(u"Este cliente não oferece instalação automática neste computador.");
        co_return c;
    }
    c.programa = runtime_oficial::procurarNoPath(QStringLiteral("npm"));
    if (c.programa.isEmpty()) {
        c.recusa = t(u"O instalador oficial usa o npm, que não foi encontrado neste computador. Instale o "
                     u"Node.js e tente novamente.");
        co_return c;
    }
    c.prefixo = QDir(pastas::inicio()).filePath(QStringLiteral(".npm-global"));
    c.executavel = c.prefixo + u"/bin/"_s + comando(runtimeId);
    c.versao = runtime_oficial::pacoteDaInstalacaoParaTeste() ? QString()
                                                              : co_await ultimaVersaoPublicada(runtimeId);
    c.argumentos = QStringList{QStringLiteral("install"),
                               QStringLiteral("-g"),
                               QStringLiteral("--prefix"),
                               c.prefixo,
                               QStringLiteral("--no-audit"),
                               QStringLiteral("--no-fund"),
                               QStringLiteral("--no-update-notifier"),
                               runtime_oficial::pacoteDaInstalacaoParaTeste().value_or(
                                   *pacote + u'@' + (c.versao.isEmpty() ? u"latest"_s : c.versao))};
    co_return c;
}

QCoro::Task<ResultadoInstalacaoRuntime>
RuntimeOficial::instalar(QString runtimeId, std::function<void(ProgressoInstalacaoRuntime)> progresso) {
    if (instalacao().emCurso) {
        ResultadoInstalacaoRuntime r;
        r.mensagem = t(u"Já existe uma instalação em andamento.");
        co_return r;
    }
    // Claimed while the registry is read: a second request meanwhile is answered at once.
    instalacao().emCurso = true;
    ComandoDeInstalacao comando;
    try {
        comando = co_await comandoDeInstalacao(runtimeId);
    } catch (...) {
        instalacao() = Instalacao{};
        throw;
    }
    // Given back with no wait before instalarCom claims it again.
    instalacao().emCurso = false;
    co_return co_await instalarCom(std::move(runtimeId), std::move(progresso), std::move(comando));
}

QCoro::Task<ResultadoInstalacaoRuntime>
RuntimeOficial::instalarCom(QString runtimeId, std::function<void(ProgressoInstalacaoRuntime)> progresso,
                            ComandoDeInstalacao comando) {
    // The stage is the Portuguese title, which the receiver translates.
    auto avisar = [&progresso](const char16_t* etapa, const QString& detalhe, std::optional<double> fracao) {
        if (progresso) progresso({QString::fromUtf16(etapa), detalhe, fracao});
    };
    ResultadoInstalacaoRuntime r;
    Instalacao& inst = instalacao();
    // Tested and claimed with no wait in between: two requests never both pass.
    if (inst.emCurso) {
        r.mensagem = t(u"Já existe uma instalação em andamento.");
        co_return r;
    }
    inst.emCurso = true;
    struct Liberar {
        ~Liberar() { instalacao() = Instalacao{}; }
    } liberar;

    if (co_await executavel(runtimeId)) {
        r.sucesso = true;
        r.mensagem = t(u"Cliente oficial {id} já está instalado.").replace(u"{id}"_qs, runtimeId);
        co_return r;
    }
    inst.cancelada = false;
    PlanoInstalacaoRuntime plano;
    try {
        plano = planoDeInstalacao(runtimeId);
    } catch (const ErroDeEstado& e) {
        throw FalhaRuntimeOficial(e.mensagem());
    }
    if (!comando.recusa.isEmpty()) {
        r.mensagem = comando.recusa;
        co_return r;
    }
    const QString npm = comando.programa;
    const QString origem = plano.pagina.host();
    avisar(u"Preparando instalação", origem, 0.08);
    QStringList guardadas;
    std::function<void(QString)> aoLinha = [&guardadas, avisar](QString linha) {
        const QString limpa = _linhaSeguraDaInstalacao(linha);
        if (limpa.isEmpty()) return;
        guardadas << limpa;
        if (guardadas.size() > kLinhasDoInstalador) guardadas.removeFirst();
        avisar(u"Instalando", limpa, std::nullopt);
    };
    QStringList argumentos = comando.argumentos;
    avisar(u"Instalando", origem, std::nullopt);
    FimDaInstalacao fim;
    std::optional<QString> falha;
    try {
        fim = co_await rodarInstalacao(npm, std::move(argumentos), kLimiteDaInstalacaoMs, std::move(aoLinha));
    } catch (...) {
        falha = runtime_oficial::textoDaFalha(std::current_exception());
    }
    if (falha || !fim.iniciou) {
        const QString texto = _linhaSeguraDaInstalacao(falha.value_or(fim.erroDeInicio));
        r.mensagem = texto.isEmpty() ? t(u"O cliente oficial não pôde ser aberto.") : texto;
        co_return r;
    }
    if (inst.cancelada) {
        r.mensagem = t(u"Instalação cancelada.");
        co_return r;
    }
    avisar(u"Verificando instalação", t(u"Conferindo o cliente instalado…"), 0.92);
    if (co_await executavel(runtimeId)) {
        avisar(u"Instalação concluída", t(u"Cliente oficial pronto neste computador."), 1.0);
        r.sucesso = true;
        r.mensagem = fim.codigo == 0 ? t(u"Cliente oficial instalado com sucesso.")
                                     : t(u"Cliente oficial já estava instalado e está pronto para usar.");
        co_return r;
    }
    if (fim.codigo != 0) {
        r.mensagem = !guardadas.isEmpty() ? guardadas.join(u'\n')
                                          : t(u"O instalador oficial encerrou com código {codigo}.")
                                                .replace(u"{codigo}"_qs, QString::number(fim.codigo));
        co_return r;
    }
    r.mensagem =
        t(u"O instalador terminou, mas o cliente ainda não foi encontrado. Reinicie o Lumora e tente "
          u"novamente.");
    co_return r;
}
