// The vendor clients as the provider pages use them: state, sign-in, sign-out and
// installation. Each client run has its own time limit on the system clock.

#include "llm/runtime_oficial_conta.h"

#include "core/base/espera_com_prazo.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/nucleo/executar_por_linhas.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/processo.h"
#include "core/nucleo/processo_solto.h"
#include "core/provedores/presets.h"
#include "core/texto/idioma.h"
#include "llm/raciocinio_provedor.h"
#include "llm/registry.h"
#include "llm/runtime_oficial_versao.h"
#include "llm/uso_conta_oficial.h"
#include "plataforma/pastas.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <memory>

namespace {

constexpr qint64 kLimiteDoClienteMs = 8'000;
constexpr qint64 kLimiteDoLogoutMs = 30'000;
constexpr qint64 kLimiteDaInstalacaoMs = 900'000;
// A browser sign-in needs the client's app server alive until the browser comes back.
constexpr qint64 kVidaDoLoginMs = 600'000;
// Of a client's output: a status, a version, an installer's progress.
constexpr qint64 kTetoDaSaida = 8'388'608;
// One JSON line of the app server.
constexpr qint64 kTetoDaLinha = 4'194'304;

QString t(const char16_t* texto) {
    return idioma::t(QString::fromUtf16(texto));
}

using Saida = runtime_oficial::SaidaDoCliente;


// The installer (npm): as rodar, and stopped with its whole tree by a cancel, which
// finds it in `registrar` while it runs.
QCoro::Task<Saida> rodarInstalacao(QString npm, QStringList argumentos, qint64 limiteMs,
                                   std::function<void(QString)> aoLinha,
                                   std::function<void(nucleo::Processo*)> registrar) {
    nucleo::Pedido pedido;
    pedido.programa = std::move(npm);
    pedido.argumentos = std::move(argumentos);
    pedido.canais = QProcess::MergedChannels;
    pedido.ambiente = nucleo::ambienteComProxy();
    // Released from the event loop: the run may end inside one of its signals.
    std::shared_ptr<nucleo::Processo> processo(new nucleo::Processo(std::move(pedido)),
                                               [](nucleo::Processo* p) { p->deleteLater(); });
    QProcess& q = processo->qprocess();
    QObject contexto;
    QStringList linhas;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString pendente;
    qint64 lidos = 0;
    bool excedeu = false;
    auto entregar = [&](bool fim) {
        qsizetype i;
        while ((i = pendente.indexOf(u'\n')) >= 0) {
            const QString linha = pendente.left(i).trimmed();
            pendente.remove(0, i + 1);
            if (linha.isEmpty()) continue;
            linhas << linha;
            if (aoLinha) aoLinha(linha);
        }
        if (fim && !pendente.trimmed().isEmpty()) {
            linhas << pendente.trimmed();
            if (aoLinha) aoLinha(linhas.last());
        }
    };
    QObject::connect(&q, &QProcess::readyReadStandardOutput, &contexto, [&] {
        while (!excedeu) {
            const QByteArray pedaco = q.read(65'536);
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
    });
    Saida s;
    if (registrar) registrar(processo.get());
    s.iniciou = co_await processo->iniciar();
    if (s.iniciou) {
        const bool terminou = co_await processo->esperarFim(limiteMs);
        // Whatever it left running ends with it.
        co_await processo->parar(300, 3000);
        s.terminou = terminou && !excedeu && q.exitStatus() == QProcess::NormalExit;
        s.codigo = s.terminou ? q.exitCode() : -1;
    }
    if (registrar) registrar(nullptr);
    entregar(true);
    s.texto = linhas.join(u'\n');
    co_return s;
}

// The output shortened to what fits a status line.
QString encurtar(const QString& texto) {
    QString s = texto.trimmed().section(u'\n', 0, 0).trimmed();
    if (s.size() > 160) s = s.left(157) + u"...";
    return s;
}

QString nomeDoPlano(const QString& plano) {
    return runtime_oficial::_nomeDoPlano(plano);
}

QString conectadoComo(const QString& email, const QString& plano) {
    QString m = email.trimmed().isEmpty() ? t(u"Conectado") : t(u"Conectado como") + u' ' + email.trimmed();
    if (!plano.trimmed().isEmpty() && plano.trimmed().toLower() != u"unknown")
        m += u" · " + t(u"plano") + u' ' + nomeDoPlano(plano);
    return m;
}

// One conversation with Codex's app server: JSON lines on its standard input and output,
// each request answered by a line with the same id.
class SessaoAppServer : public QObject {
public:
    explicit SessaoAppServer(const QString& caminho)
        : _processo(pedidoDoAppServer(caminho)), _linha(kTetoDaLinha, QStringLiteral("app server")) {
        QProcess& q = _processo.qprocess();
        QObject::connect(&q, &QProcess::readyReadStandardOutput, this, [this] { _ler(); });
        QObject::connect(&_processo, &nucleo::Processo::terminou, &_chegou, &espera_com_prazo::Gatilho::disparou);
    }
    ~SessaoAppServer() override { encerrar(); }

    // Starts the client; throws when it cannot.
    QCoro::Task<> abrir() {
        QPointer<SessaoAppServer> eu(this);
        const bool iniciou = co_await _processo.iniciar();
        if (!eu || !iniciou) throw FalhaRuntimeOficial(t(u"O cliente oficial não pôde ser aberto."));
    }

    // The client and everything it started end.
    void encerrar() {
        if (_processo.rodando()) _processo.qprocess().closeWriteChannel();
        _processo.pararJa(1000);
    }

    void notificar(const char* metodo) { _escrever(Json{{"jsonrpc", "2.0"}, {"method", metodo}}); }

    // The request's "result"; its "error" message, a dead client or `limiteMs` without an
    // answer throw.
    QCoro::Task<Json> pedir(const char* metodo, Json parametros, qint64 limiteMs) {
        const qint64 id = ++_ultimoId;
        _escrever(
            Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", metodo}, {"params", std::move(parametros)}});
        const qint64 fim = relogio::agoraMs() + limiteMs;
        QPointer<SessaoAppServer> eu(this);
        while (true) {
            if (auto it = _respostas.find(id); it != _respostas.end()) {
                const Json resposta = std::move(it->second);
                _respostas.erase(it);
                if (const Json* erro = json::campo(resposta, "error")) {
                    const Json* m = erro->is_object() ? json::campo(*erro, "message") : nullptr;
                    throw FalhaRuntimeOficial(m && m->is_string() ? json::qs(*m) : json::formaDeTexto(*erro));
                }
                const Json* r = json::campo(resposta, "result");
                co_return r ? *r : Json();
            }
            if (_excedeu) throw FalhaRuntimeOficial(_motivo);
            if (!_processo.rodando()) throw FalhaRuntimeOficial(t(u"o cliente encerrou antes de responder."));
            const qint64 resta = fim - relogio::agoraMs();
            if (resta <= 0) throw FalhaRuntimeOficial(t(u"o cliente não respondeu a tempo."));
            co_await espera_com_prazo::sinalOuPrazo(&_chegou, &espera_com_prazo::Gatilho::disparou, resta);
            if (!eu) throw FalhaRuntimeOficial(t(u"o cliente encerrou antes de responder."));
        }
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
    void _escrever(const Json& j) {
        if (_processo.rodando())
            _processo.qprocess().write(QByteArray::fromStdString(json::compacto(j)) + '\n');
    }
    void _ler() {
        if (_excedeu) return;
        QProcess& q = _processo.qprocess();
        bool algum = false;
        while (true) {
            const QByteArray pedaco = q.read(65'536);
            if (pedaco.isEmpty()) break;
            const QByteArrayView vista(pedaco);
            qsizetype de = 0;
            while (de < vista.size()) {
                const qsizetype i = vista.indexOf('\n', de);
                const qsizetype ate = i < 0 ? vista.size() : i;
                if (!_linha.acrescentar(vista.sliced(de, ate - de))) {
                    // A line past the ceiling is no answer: the client is cut off there.
                    try {
                        _linha.tomar();
                    } catch (const nucleo::LeituraExcedida& e) {
                        _motivo = e.frase();
                    }
                    _excedeu = true;
                    _processo.pararJa(1000);
                    Q_EMIT _chegou.disparou();
                    return;
                }
                if (i < 0) break;
                de = i + 1;
                const QByteArray linha = _linha.tomar().trimmed();
                const auto valor = json::tentarLer(QString::fromUtf8(linha));
                if (!valor || !valor->is_object()) continue;
                const Json* id = json::campo(*valor, "id");
                if (!id || !id->is_number_integer()) continue;
                _respostas[id->get<qint64>()] = *valor;
                algum = true;
            }
        }
        if (algum) Q_EMIT _chegou.disparou();
    }

    nucleo::Processo _processo;
    nucleo::Acumulador _linha;
    bool _excedeu = false;
    QString _motivo;
    std::map<qint64, Json> _respostas;
    espera_com_prazo::Gatilho _chegou;
    qint64 _ultimoId = 0;
};

QCoro::Task<> iniciarSessao(SessaoAppServer& sessao) {
    co_await sessao.abrir();
    Json cliente{{"clientInfo", {{"name", "lumora"}, {"version", json::utf8(registry::versaoDoApp())}}}};
    co_await sessao.pedir("initialize", std::move(cliente), kLimiteDoClienteMs);
    sessao.notificar("initialized");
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
    const Saida s = co_await runtime_oficial::rodarCliente(caminho, std::move(argumentos), kLimiteDoClienteMs, {}, false);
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
    const Saida s = co_await runtime_oficial::rodarCliente(caminho, std::move(argumentos), kLimiteDoClienteMs, {}, false);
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

// Opens the client in a terminal window of the desktop, for sign-ins that happen inside it.
bool abrirNoTerminal(const QString& caminho) {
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
        const QString programa = QStandardPaths::findExecutable(QString::fromLatin1(term.nome));
        if (programa.isEmpty()) continue;
        // A terminal window of the person's desktop, with their session's environment: it is
        // theirs to use and close, and outlives this program.
        if (nucleo::abrirSolto(programa, {QString::fromLatin1(term.antes), caminho})) return true;
    }
    return false;
}

// The client's app server kept alive while a browser sign-in is pending.
std::unique_ptr<SessaoAppServer>& sessaoDeLogin() {
    static std::unique_ptr<SessaoAppServer> s;
    return s;
}
relogio::Temporizador& fimDaSessaoDeLogin() {
    static relogio::Temporizador t;
    static const bool ligado = [] {
        QObject::connect(&t, &relogio::Temporizador::disparou, [] { sessaoDeLogin().reset(); });
        return true;
    }();
    Q_UNUSED(ligado)
    return t;
}

QStringList argumentosDeLogin(const QString& id) {
    if (id == u"claude") return {QStringLiteral("auth"), QStringLiteral("login")};
    return {QStringLiteral("login")};
}

QStringList argumentosDeLogout(const QString& id) {
    if (id == u"claude") return {QStringLiteral("auth"), QStringLiteral("logout")};
    return {QStringLiteral("logout")};
}

struct Instalacao {
    bool emCurso = false;
    bool cancelada = false;
    QPointer<nucleo::Processo> processo;
};
Instalacao& instalacao() {
    static Instalacao i;
    return i;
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
    SaidaDoCliente s{.iniciou = r.iniciou, .terminou = r.completo() && r.saiuNormalmente, .texto = linhas.join(u'\n')};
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
    const QStringList pastasConhecidas = pastasAntesDoPathParaTeste().value_or(
        QStringList{casa.filePath(QStringLiteral(".local/bin")), casa.filePath(QStringLiteral(".npm-global/bin")),
                    QStringLiteral("/opt/homebrew/bin"), QStringLiteral("/usr/local/bin")});
    for (const QString& pasta : pastasConhecidas) {
        const QFileInfo f(QDir(pasta).filePath(comando));
        if (f.isFile() && f.isExecutable()) return f.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(comando);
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
    auto transporte = registry::transportFor(perfil);
    OutMessage pedido;
    pedido.role = QStringLiteral("user");
    pedido.content = QStringLiteral("Responda somente com a palavra OK. Esta é uma verificação de conexão.");
    ChatOptions opcoes;
    opcoes.conversationId = QStringLiteral("validacao-") + perfil.id;
    const QString modelo = perfil.model;
    auto fluxo = transporte->chat(QString(), {pedido}, modelo, opcoes, perfil);
    bool texto = false;
    QCORO_FOREACH(const LlmEvent& e, fluxo) {
        if (e.tipo == TipoDeEvento::delta && !e.text.isEmpty()) texto = true;
        if (e.tipo == TipoDeEvento::erro) throw LlmException(e.text);
    }
    if (!texto)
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

QCoro::Task<InicioLoginOficial> RuntimeOficial::iniciarLogin(QString runtimeId) {
    const EstadoRuntimeOficial e = co_await estado(runtimeId);
    if (!e.instalado) throw FalhaRuntimeOficial(e.mensagem);
    InicioLoginOficial r;
    if (e.conectado) {
        r.jaConectado = true;
        r.mensagem = t(u"Conta já conectada no cliente oficial. ") + e.mensagem;
        co_return r;
    }
    const QString caminho = runtime_oficial::localizarExecutavel(comando(runtimeId));
    if (runtimeId == u"codex") {
        auto sessao = std::make_unique<SessaoAppServer>(caminho);
        co_await iniciarSessao(*sessao);
        Json parametros{{"type", "chatgpt"}};
        const Json resposta =
            co_await sessao->pedir("account/login/start", std::move(parametros), kLimiteDoClienteMs);
        const Json* url = json::campo(resposta, "authUrl");
        if (!url || !url->is_string() || json::qs(*url).trimmed().isEmpty())
            throw FalhaRuntimeOficial(t(u"O cliente oficial não devolveu o endereço de login."));
        r.endereco = json::qs(*url).trimmed();
        r.mensagem = t(u"Autenticação oficial aberta no navegador. Ao concluir, volte e toque em Testar.");
        sessaoDeLogin() = std::move(sessao);
        fimDaSessaoDeLogin().iniciar(kVidaDoLoginMs);
        co_return r;
    }
    if (runtimeId == u"gemini" || ehQwen(runtimeId)) {
        if (!abrirNoTerminal(caminho))
            throw FalhaRuntimeOficial(
                t(u"Não encontrei um terminal para abrir o cliente oficial. Rode {comando} "
                  u"no terminal e entre na sua conta por lá.")
                    .replace(u"{comando}"_qs, comando(runtimeId)));
        r.mensagem =
            t(u"O cliente oficial abriu em uma janela do terminal. Entre na sua conta por lá e depois "
              u"volte e toque em Testar.");
        co_return r;
    }
    // The client's own sign-in opens the person's browser and waits for it: it runs detached
    // with their session's environment, and is theirs to finish.
    if (!nucleo::abrirSolto(caminho, argumentosDeLogin(runtimeId)))
        throw FalhaRuntimeOficial(t(u"O cliente oficial não pôde ser aberto."));
    r.mensagem = t(u"Autenticação iniciada pelo cliente oficial. Ao concluir, volte e toque em Testar.");
    co_return r;
}

QCoro::Task<ResultadoLogoutRuntime> RuntimeOficial::desconectar(QString runtimeId) {
    const auto caminho = co_await executavel(runtimeId);
    if (!caminho)
        throw FalhaRuntimeOficial(t(u"Cliente oficial {id} não encontrado.").replace(u"{id}"_qs, runtimeId));
    ResultadoLogoutRuntime r;
    if (runtimeId == u"gemini") {
        abrirNoTerminal(*caminho);
        r.mensagem =
            t(u"O Gemini oficial foi aberto. Digite /logout para desconectar a conta e depois volte ao "
              u"Lumora.");
        co_return r;
    }
    if (ehQwen(runtimeId)) {
        // The profile's own client home holds its session; nothing of it is kept here yet.
        UsoContaOficial::instance().esquecer(runtimeId);
        r.concluido = true;
        r.mensagem = t(u"Conta desconectada deste perfil do Qwen Code no Lumora.");
        co_return r;
    }
    if (runtimeId == u"codex") sessaoDeLogin().reset();
    QStringList argumentos = argumentosDeLogout(runtimeId);
    const Saida s = co_await runtime_oficial::rodarCliente(*caminho, std::move(argumentos), kLimiteDoLogoutMs, {}, false);
    if (!s.terminou || s.codigo != 0) {
        const QString saida = s.texto.trimmed();
        if (!saida.isEmpty()) throw FalhaRuntimeOficial(saida);
        throw FalhaRuntimeOficial(t(u"O cliente oficial recusou a desconexão (código {codigo}).")
                                      .replace(u"{codigo}"_qs, QString::number(s.codigo)));
    }
    // The figures were the account's that left.
    UsoContaOficial::instance().esquecer(runtimeId);
    r.concluido = true;
    r.mensagem = t(u"Conta desconectada do cliente oficial neste computador.");
    co_return r;
}

bool RuntimeOficial::instalando() {
    return instalacao().emCurso;
}

void RuntimeOficial::cancelarInstalacao() {
    Instalacao& i = instalacao();
    if (!i.emCurso) return;
    i.cancelada = true;
    // SIGKILL to npm and everything it started.
    if (i.processo) i.processo->pararJa(1000);
}

QCoro::Task<ResultadoInstalacaoRuntime>
RuntimeOficial::instalar(QString runtimeId, std::function<void(ProgressoInstalacaoRuntime)> progresso) {
    auto avisar = [&progresso](const char16_t* etapa, const QString& detalhe, std::optional<double> fracao) {
        if (progresso) progresso({t(etapa), detalhe, fracao});
    };
    ResultadoInstalacaoRuntime r;
    Instalacao& inst = instalacao();
    if (inst.emCurso) {
        r.mensagem = t(u"Já existe uma instalação em andamento.");
        co_return r;
    }
    if (co_await executavel(runtimeId)) {
        r.sucesso = true;
        r.mensagem = t(u"Cliente oficial {id} já está instalado.").replace(u"{id}"_qs, runtimeId);
        co_return r;
    }
    // Only the vendor's package from the npm registry, whose contents npm checks against
    // the registry's integrity hashes; never a script fetched and run as it comes.
    const auto pacote = pacoteNpmOficial(runtimeId);
    if (!pacote) {
        r.mensagem = t(u"Este cliente não oferece instalação automática neste computador.");
        co_return r;
    }
    const QString npm = QStandardPaths::findExecutable(QStringLiteral("npm"));
    if (npm.isEmpty()) {
        r.mensagem = t(u"O instalador oficial usa o npm, que não foi encontrado neste computador. Instale o "
                       u"Node.js e tente novamente.");
        co_return r;
    }
    inst = Instalacao{true, false, nullptr};
    const QString origem = u"npm · " + *pacote;
    avisar(u"Preparando instalação", origem, 0.08);
    avisar(u"Instalando", origem, std::nullopt);
    const QString prefixo = QDir(pastas::inicio()).filePath(QStringLiteral(".npm-global"));
    QStringList argumentos{QStringLiteral("install"), QStringLiteral("-g"), QStringLiteral("--prefix"),
                           prefixo, *pacote + u"@latest"};
    Saida s;
    std::function<void(QString)> aoLinha = [avisar](QString linha) {
        avisar(u"Instalando", linha, std::nullopt);
    };
    std::function<void(nucleo::Processo*)> registrar = [](nucleo::Processo* p) { instalacao().processo = p; };
    try {
        s = co_await rodarInstalacao(npm, std::move(argumentos), kLimiteDaInstalacaoMs, std::move(aoLinha),
                                     std::move(registrar));
    } catch (...) {
        inst = Instalacao{};
        throw;
    }
    const bool cancelada = inst.cancelada;
    inst = Instalacao{};
    if (cancelada) {
        r.mensagem = t(u"Instalação cancelada.");
        co_return r;
    }
    if (!s.terminou || s.codigo != 0) {
        if (co_await executavel(runtimeId)) {
            r.sucesso = true;
            r.mensagem = t(u"Cliente oficial já estava instalado e está pronto para usar.");
            co_return r;
        }
        QStringList linhas = s.texto.trimmed().split(u'\n', Qt::SkipEmptyParts);
        if (!linhas.isEmpty()) {
            r.mensagem = linhas.mid(std::max<qsizetype>(0, linhas.size() - 3)).join(u'\n');
        } else {
            r.mensagem = t(u"O instalador oficial encerrou com código {codigo}.")
                             .replace(u"{codigo}"_qs, QString::number(s.codigo));
        }
        co_return r;
    }
    avisar(u"Verificando instalação", t(u"Conferindo o cliente instalado…"), 0.92);
    if (!co_await executavel(runtimeId)) {
        r.mensagem =
            t(u"O instalador terminou, mas o cliente ainda não foi encontrado. Reinicie o Lumora e tente "
              u"novamente.");
        co_return r;
    }
    avisar(u"Instalação concluída", t(u"Cliente oficial pronto neste computador."), 1.0);
    r.sucesso = true;
    r.mensagem = t(u"Cliente oficial instalado com sucesso.");
    co_return r;
}
