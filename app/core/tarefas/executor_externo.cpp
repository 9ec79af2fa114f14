/*
 * Talks to external executors through a small JSON protocol and keeps the catalogue of configured
 * ones. ClienteExecutorExterno prepares the parameters of an operation, _chamar adds the protocol
 * name and checks the reply, and a replaceable transport function carries the message; the HTTPS
 * one is built here. Data from files and replies is converted by the fromJson functions, while
 * validar holds the rules that must be met before something is sent or stored. Failures travel as
 * exceptions, which textoDaFalha turns into text. Catalogue changes are made in memory, written,
 * and undone if the write fails.
 */
#include "core/tarefas/executor_externo.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/rede/transport_erro.h"
#include "core/rede/transport_http.h"
#include "plataforma/pastas.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// This program's own JSON file: more than this is not one of ours.
constexpr qint64 kTetoDoArquivo = 16 << 20;

// Must match on reading and writing; a file with another value is set aside by carregar and the
// catalogue starts empty.
constexpr char kEsquemaDoCatalogo[] = "lumora.executor-catalog.v1";

// Accepts strings only, unlike textoDoCampo: a number given as an executor's id or name reads as
// empty and is then refused by validar.
QString textoAparado(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_string() ? json::qs(*v).trimmed() : QString();
}

[[noreturn]] void formato(const QString& motivo) {
    throw json::ErroDeFormato(motivo.toStdString());
}

// A text field in text form; missing or null is empty.
QString textoDoCampo(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// An integer field: absent or null gives the default, a non-number fails.
qint64 inteiroDoCampo(const Json& objeto, const char* chave, qint64 padrao = 0) {
    return json::inteiroTruncado(objeto, chave).value_or(padrao);
}

// Only a literal true counts. The text "true" or the number 1 gives false, so a malformed value
// cannot grant network access.
bool verdadeiroNoCampo(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_boolean() && v->get<bool>();
}

const QString kPedidoInvalido = QStringLiteral("Pedido de execução externa inválido.");

} // namespace

// ---- Requests, runs and capabilities

Json PedidoExecucaoExterna::toJson() const {
    // Clamps what it writes, so out-of-range numbers do not leave the program even from a request
    // that was not validated: a timeout of 0 is written as 1, 2000 as 1440, a budget of -5 as 0.
    return Json{{"id", json::js(id)},
                {"conversationId", json::js(conversationId)},
                {"repository", json::js(repository)},
                {"revision", json::js(revision)},
                {"platform", json::js(platform)},
                {"command", json::js(command)},
                {"timeoutMinutes", std::clamp(timeoutMinutes, 1, 1440)},
                {"budgetCents", std::max(budgetCents, 0)},
                {"networkAllowed", networkAllowed}};
}

// Reads without judging: a value that is not an object gives a default request, and missing texts
// stay empty. The rules are applied later by validar.
PedidoExecucaoExterna PedidoExecucaoExterna::fromJson(const Json& objeto) {
    PedidoExecucaoExterna p;
    if (!objeto.is_object()) return p;
    p.id = textoDoCampo(objeto, "id");
    p.conversationId = textoDoCampo(objeto, "conversationId");
    p.repository = textoDoCampo(objeto, "repository");
    p.revision = textoDoCampo(objeto, "revision");
    p.platform = textoDoCampo(objeto, "platform");
    p.command = textoDoCampo(objeto, "command");
    // Clamped in 64 bits before narrowing, so 3000000000 becomes INT_MAX, which validar refuses,
    // instead of wrapping to some other number. An absent timeout is 45 minutes.
    p.timeoutMinutes = int(std::clamp<qint64>(inteiroDoCampo(objeto, "timeoutMinutes", 45), INT_MIN, INT_MAX));
    p.budgetCents = int(std::clamp<qint64>(inteiroDoCampo(objeto, "budgetCents", 0), INT_MIN, INT_MAX));
    p.networkAllowed = verdadeiroNoCampo(objeto, "networkAllowed");
    return p;
}

// All rules share one message, so the caller learns that the request is invalid but not which
// field. The id has 3 to 128 characters and starts with a letter or digit; "a1" is too short. A
// budget of 0 is valid.
void PedidoExecucaoExterna::validar() const {
    static const QRegularExpression padraoDoId(QStringLiteral("^[a-zA-Z0-9][a-zA-Z0-9._-]{2,127}$"));
    const bool valido = padraoDoId.match(id).hasMatch() && !conversationId.trimmed().isEmpty() &&
                        !repository.trimmed().isEmpty() && !revision.trimmed().isEmpty() &&
                        !platform.trimmed().isEmpty() && !command.trimmed().isEmpty() &&
                        command.size() <= 4000 && timeoutMinutes >= 1 && timeoutMinutes <= 1440 &&
                        budgetCents >= 0;
    if (!valido) formato(kPedidoInvalido);
}

namespace executor_externo {

// These names are stored in the history file and compared with the executor's replies, so renaming
// one changes how existing files are read.
QString nomeDoEstado(EstadoExecucaoExterna estado) {
    switch (estado) {
    case EstadoExecucaoExterna::aguardando: return QStringLiteral("aguardando");
    case EstadoExecucaoExterna::rodando: return QStringLiteral("rodando");
    case EstadoExecucaoExterna::pausada: return QStringLiteral("pausada");
    case EstadoExecucaoExterna::concluida: return QStringLiteral("concluida");
    case EstadoExecucaoExterna::falhou: return QStringLiteral("falhou");
    case EstadoExecucaoExterna::cancelada: return QStringLiteral("cancelada");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("falhou");
}

// Compares against nomeDoEstado, so both directions share one table. falhou is not in the list
// because it is the fallback: its own name, an empty one and an unknown one all end there.
EstadoExecucaoExterna estadoPeloNome(const QString& nome) {
    for (auto e : {EstadoExecucaoExterna::aguardando, EstadoExecucaoExterna::rodando, EstadoExecucaoExterna::pausada,
                   EstadoExecucaoExterna::concluida, EstadoExecucaoExterna::cancelada})
        if (nomeDoEstado(e) == nome) return e;
    return EstadoExecucaoExterna::falhou;
}

// The registry stops following a run in one of these states and may drop it when the history is
// full; pausada is not among them, so a paused run is still followed.
bool estadoFinal(EstadoExecucaoExterna estado) {
    return estado == EstadoExecucaoExterna::concluida || estado == EstadoExecucaoExterna::falhou ||
           estado == EstadoExecucaoExterna::cancelada;
}

// Rethrows the stored exception to sort it by type, so known errors give their plain message.
// Other types, and a null pointer, fall through to the general description at the end.
QString textoDaFalha(std::exception_ptr falha) {
    try {
        if (falha) std::rethrow_exception(falha);
    } catch (const ErroDeEstado& e) {
        return e.mensagem().trimmed();
    } catch (const ErroDePrazo& e) {
        return e.mensagem().trimmed();
    } catch (const LlmException& e) {
        return e.mensagem.trimmed();
    } catch (const json::ErroDeFormato& e) {
        QString t = QString::fromUtf8(e.what());
        // The prefix is 17 characters long, counting the space after the colon.
        if (t.startsWith(u"FormatException: ")) t = t.mid(17);
        return t.trimmed();
    } catch (...) {
    }
    return depuracao::textoDoErro(falha).trimmed();
}

} // namespace executor_externo

// A reply without a state reads as falhou, and one without an id leaves it empty, which the
// registry refuses when submitting. Missing numbers become 0.
ExecucaoExterna ExecucaoExterna::fromJson(const Json& objeto) {
    ExecucaoExterna e;
    e.id = textoDoCampo(objeto, "id");
    e.state = executor_externo::estadoPeloNome(textoDoCampo(objeto, "state"));
    e.estimatedCostCents = inteiroDoCampo(objeto, "estimatedCostCents");
    e.queuePosition = inteiroDoCampo(objeto, "queuePosition");
    return e;
}

// Without "platforms" the list stays empty, and preparar then refuses every platform. Something
// other than a list is an error.
CapacidadesExecutorExterno CapacidadesExecutorExterno::fromJson(const Json& objeto) {
    CapacidadesExecutorExterno c;
    if (const Json* lista = json::campo(objeto, "platforms")) {
        if (!lista->is_array()) formato(QStringLiteral("Capacidades do executor inválidas."));
        for (const Json& p : *lista)
            c.platforms.append(json::formaDeTexto(p));
    }
    c.concurrencyLimit = inteiroDoCampo(objeto, "concurrencyLimit");
    c.costEstimate = verdadeiroNoCampo(objeto, "costEstimate");
    c.executorVersion = textoDoCampo(objeto, "executorVersion").trimmed();
    c.system = textoDoCampo(objeto, "system").trimmed();
    c.architecture = textoDoCampo(objeto, "architecture").trimmed();
    c.freeDiskBytes = inteiroDoCampo(objeto, "freeDiskBytes");
    // Limits the executor may state: numbers or nothing; their values are not kept.
    for (const char* chave : {"maxMinutes", "cpuPerJob", "memoryPerJobBytes", "diskPerJobBytes"})
        (void)inteiroDoCampo(objeto, chave);
    return c;
}

// ---- The client

ClienteExecutorExterno::ClienteExecutorExterno(ConfiguracaoExecutorExterno configuracao,
                                               TransporteExecutorExterno transporte)
    : _configuracao(std::move(configuracao)), _transporte(std::move(transporte)) {
    // Throws out of the constructor, so no client exists with an invalid configuration and the
    // calls below need not check the endpoint again.
    _configuracao.validar();
}

// The common path of all operations. Returns the "result" object alone; a refusal, a timeout or a
// malformed reply leaves as an exception, so callers only handle success.
QCoro::Task<Json> ClienteExecutorExterno::_chamar(QString metodo, Json parametros) const {
    Json corpo{{"protocol", std::string(executor_externo::kProtocolo)}};
    // Parameters are placed beside "protocol" at the top level, and a parameter of that name would
    // overwrite it; the callers here use only "execution" and "executionId".
    if (parametros.is_object())
        for (auto it = parametros.begin(); it != parametros.end(); ++it)
            corpo[it.key()] = it.value();
    auto chamada = _transporte(_configuracao.endpoint, metodo, std::move(corpo), _configuracao.vaultReference);
    // The deadline is applied here as well as in the HTTPS transport, so it holds for whatever
    // transport function the client was given.
    std::optional<Json> resposta =
        co_await espera_com_prazo::comPrazo(std::move(chamada), executor_externo::kPrazoDaChamadaMs);
    if (!resposta) throw ErroDePrazo(QStringLiteral("O executor não respondeu em 30 s."));
    const Json& r = *resposta;
    // Checked before "ok" and "error", so a reply from some other service is reported as a wrong
    // protocol and not read as an executor's answer.
    const Json* protocolo = r.is_object() ? json::campo(r, "protocol") : nullptr;
    if (!protocolo || !protocolo->is_string() || json::qs(*protocolo) != QLatin1String(executor_externo::kProtocolo))
        formato(QStringLiteral("Executor respondeu com protocolo inválido."));
    const Json* ok = json::campo(r, "ok");
    // Success needs "ok" to be the boolean true; absent or of another type, it counts as a
    // refusal. A success without "result" gives an empty object, which suits operations that have
    // nothing to return.
    if (ok && ok->is_boolean() && ok->get<bool>()) {
        const Json* resultado = json::campo(r, "result");
        if (!resultado) co_return Json::object();
        if (!resultado->is_object()) formato(QStringLiteral("Resultado do executor não é um objeto."));
        co_return *resultado;
    }
    const Json* erro = json::campo(r, "error");
    const QString texto = erro ? json::formaDeTexto(*erro) : QString();
    throw ErroDeEstado(texto.isEmpty() ? QStringLiteral("Executor recusou o pedido.") : texto);
}

QCoro::Task<CapacidadesExecutorExterno> ClienteExecutorExterno::capacidades() const {
    const Json resultado = co_await _chamar(QStringLiteral("capabilities"), Json::object());
    co_return CapacidadesExecutorExterno::fromJson(resultado);
}

// Reports a failed call in the result instead of throwing. The time is taken after either outcome,
// so an executor that never answers shows a latency of about 30000 ms together with the error
// text.
QCoro::Task<DiagnosticoExecutorExterno> ClienteExecutorExterno::diagnosticar() const {
    DiagnosticoExecutorExterno d;
    const qint64 inicio = relogio::agoraMs();
    std::exception_ptr falha;
    try {
        CapacidadesExecutorExterno c = co_await capacidades();
        d.capacidades = std::move(c);
    } catch (...) {
        falha = std::current_exception();
    }
    d.latenciaMs = relogio::agoraMs() - inicio;
    if (falha) d.erro = executor_externo::textoDaFalha(falha);
    co_return d;
}

// Runs before anything is sent. Network access needs both sides: a request that asks for it is
// refused when the configuration does not grant it, while one that does not ask passes with either
// setting.
void ClienteExecutorExterno::_conferirRede(const PedidoExecucaoExterna& pedido) const {
    pedido.validar();
    if (pedido.networkAllowed && !_configuracao.networkAllowed)
        throw ErroDeEstado(QStringLiteral("Este executor não recebeu permissão de rede."));
}

QCoro::Task<std::optional<qint64>> ClienteExecutorExterno::estimar(PedidoExecucaoExterna pedido) const {
    _conferirRede(pedido);
    Json parametros = Json::object();
    parametros["execution"] = pedido.toJson();
    const Json resultado = co_await _chamar(QStringLiteral("execution.estimate"), std::move(parametros));
    const Json* v = json::campo(resultado, "estimatedCostCents");
    std::optional<qint64> estimativa;
    // Fractions are cut, so 12.7 becomes 12. An absent or non-numeric value gives no estimate,
    // which preparar treats differently from an estimate of 0.
    if (v && v->is_number()) estimativa = qint64(v->is_number_integer() ? v->get<qint64>() : qint64(v->get<double>()));
    co_return estimativa;
}

// The request carries its own id, so sending it again after a lost reply repeats the same id; this
// client itself makes a single attempt.
QCoro::Task<ExecucaoExterna> ClienteExecutorExterno::submeter(PedidoExecucaoExterna pedido) const {
    _conferirRede(pedido);
    Json parametros = Json::object();
    parametros["execution"] = pedido.toJson();
    const Json resultado = co_await _chamar(QStringLiteral("execution.submit"), std::move(parametros));
    co_return ExecucaoExterna::fromJson(resultado);
}

QCoro::Task<ExecucaoExterna> ClienteExecutorExterno::estado(QString idDaExecucao) const {
    Json parametros = Json::object();
    parametros["executionId"] = json::js(idDaExecucao);
    const Json resultado = co_await _chamar(QStringLiteral("execution.status"), std::move(parametros));
    co_return ExecucaoExterna::fromJson(resultado);
}

// No "items" means no artifacts, and entries that are not objects are skipped. The contents are
// passed on as received; the registry reduces them before storing.
QCoro::Task<QList<Json>> ClienteExecutorExterno::artefatos(QString idDaExecucao) const {
    Json parametros = Json::object();
    parametros["executionId"] = json::js(idDaExecucao);
    const Json resultado = co_await _chamar(QStringLiteral("execution.artifacts"), std::move(parametros));
    QList<Json> itens;
    if (const Json* lista = json::campo(resultado, "items")) {
        if (!lista->is_array()) formato(QStringLiteral("Artefatos do executor inválidos."));
        for (const Json& item : *lista)
            if (item.is_object()) itens.append(item);
    }
    co_return itens;
}

// Returning normally means that the executor replied with ok; a refusal throws from _chamar. What
// the result contains is not looked at.
QCoro::Task<> ClienteExecutorExterno::cancelar(QString idDaExecucao) const {
    Json parametros = Json::object();
    parametros["executionId"] = json::js(idDaExecucao);
    const Json resultado = co_await _chamar(QStringLiteral("execution.cancel"), std::move(parametros));
    Q_UNUSED(resultado);
}

// ---- The HTTPS transport

namespace {

// What one call holds; shared with the deadline so a call that runs out of time is
// aborted rather than left reading.
struct ChamadaHttp {
    // Kept here rather than in the coroutine's locals, so the client lives as long as anyone holds
    // the call.
    std::unique_ptr<QNetworkAccessManager> cliente;
    std::shared_ptr<CancelamentoDaResposta> cancelamento = CancelamentoDaResposta::criar();
    // An exception leaving a destructor would end the program, so whatever cancelling throws is
    // swallowed.
    ~ChamadaHttp() {
        try {
            cancelamento->cancelar();
        } catch (...) {
        }
    }
};

// Takes its arguments by value because the coroutine outlives the expression that starts it. The
// order is credential, request, size-limited body, then the checks on encoding, status and JSON.
QCoro::Task<Json> chamarPorHttp(std::shared_ptr<ChamadaHttp> c, QUrl endpoint, QString metodo, Json corpo,
                                QString referencia, executor_externo::LeitorDeSegredo lerSegredo) {
    transport::PedidoHttp pedido(endpoint, "POST");
    pedido.definirCabecalho("content-type", "application/json; charset=utf-8");
    pedido.definirCabecalho("accept", "application/json");
    // Redirects are not followed, so the credential and the command go only to the configured
    // endpoint. A 302 arrives as the final status and fails the range check below.
    pedido.requisicao.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    pedido.limiteCabecalhoMs = executor_externo::kPrazoDaChamadaMs;
    pedido.cancelamento = c->cancelamento;
    // An executor without a reference is called with no authorization header. With one, a missing
    // reader, an unknown secret or a blank one stops the call before any connection is made.
    if (!referencia.trimmed().isEmpty()) {
        const std::optional<QString> segredo =
            lerSegredo ? co_await lerSegredo(referencia.trimmed()) : std::optional<QString>();
        if (!segredo || segredo->trimmed().isEmpty())
            throw ErroDeEstado(QStringLiteral("Credencial do executor indisponível no cofre."));
        pedido.definirCabecalho("authorization", "Bearer " + segredo->trimmed().toUtf8());
    }
    // _chamar leaves the method name out of the body and passes it separately; here it joins
    // "protocol" and the parameters at the top level.
    corpo["method"] = json::js(metodo);
    pedido.corpo = json::bytes(corpo);
    c->cliente = transport::newClient();
    std::unique_ptr<transport::RespostaHttp> resposta = co_await transport::sendOrThrow(*c->cliente, std::move(pedido));
    QByteArray bytes;
    QCORO_FOREACH(const QByteArray& pedaco, resposta->pedacos()) {
        bytes.append(pedaco);
        // Tested after every chunk and not at the end, so an endless reply costs at most the limit
        // plus one chunk of memory.
        if (bytes.size() > executor_externo::kLimiteDaResposta) {
            resposta->abortar();
            throw ErroDeEstado(QStringLiteral("Resposta do executor excedeu 1 MB."));
        }
    }
    const int status = resposta->status();
    resposta.reset();
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Assigning to a QString is what performs the decoding, so hasError has to be asked after this
    // line.
    const QString texto = utf8.decode(bytes);
    // Comes before the status check: an error page in another encoding is reported as invalid
    // UTF-8, not by its HTTP code.
    if (utf8.hasError()) formato(QStringLiteral("Resposta do executor não é UTF-8 válido."));
    // The status alone is reported; the body of a failed reply is not quoted.
    if (status < 200 || status > 299)
        throw ErroDeEstado(u"Executor respondeu HTTP "_qs + QString::number(status) + u"."_qs);
    const Json j = json::ler(texto);
    if (!j.is_object()) formato(QStringLiteral("Resposta do executor não é um objeto."));
    co_return j;
}

} // namespace

namespace executor_externo {

// Each call gets its own ChamadaHttp, shared between this function and the coroutine doing the
// work, so the deadline can cancel a request that is still reading.
TransporteExecutorExterno transporteHttpExecutorExterno(LeitorDeSegredo lerSegredo) {
    return [lerSegredo](QUrl endpoint, QString metodo, Json corpo, QString referencia) -> QCoro::Task<Json> {
        auto c = std::make_shared<ChamadaHttp>();
        std::optional<Json> resposta = co_await espera_com_prazo::comPrazo(
            chamarPorHttp(c, std::move(endpoint), std::move(metodo), std::move(corpo), std::move(referencia),
                          lerSegredo),
            kPrazoDaChamadaMs);
        // However the call ended, its client is closed now.
        c->cancelamento->cancelar();
        // An empty optional means that the deadline came first; errors from the call itself come
        // out of the co_await above as exceptions.
        if (!resposta) throw ErroDePrazo(QStringLiteral("O executor não respondeu em 30 s."));
        co_return std::move(*resposta);
    };
}

} // namespace executor_externo

// Ends with validar, so what it returns meets the same rules as an entry added through salvar.
ConfiguracaoExecutorExterno ConfiguracaoExecutorExterno::fromJson(const Json& objeto) {
    ConfiguracaoExecutorExterno c;
    c.id = textoAparado(objeto, "id");
    c.name = textoAparado(objeto, "name");
    const QString endpoint = textoAparado(objeto, "endpoint");
    c.endpoint = QUrl(endpoint, QUrl::StrictMode);
    // An empty endpoint is not called malformed here; validar refuses it with the message about a
    // missing name or endpoint.
    if (!endpoint.isEmpty() && !c.endpoint.isValid())
        formato(QStringLiteral("Endereço de executor malformado."));
    c.vaultReference = textoAparado(objeto, "vaultReference");
    const Json* rede = json::campo(objeto, "networkAllowed");
    c.networkAllowed = rede && rede->is_boolean() && rede->get<bool>();
    c.validar();
    return c;
}

Json ConfiguracaoExecutorExterno::toJson() const {
    Json j{{"id", json::js(id)}, {"name", json::js(name)}, {"endpoint", json::js(endpoint.toString())}};
    // What is stored is the name under which the vault keeps the credential, not the credential;
    // the transport looks it up at call time.
    if (!vaultReference.isEmpty()) j["vaultReference"] = json::js(vaultReference);
    j["networkAllowed"] = networkAllowed;
    return j;
}

// Used at every entrance: reading the file, saving and creating a client. The id allows lower case
// only, unlike a request's id, so two entries cannot differ just by case.
void ConfiguracaoExecutorExterno::validar() const {
    static const QRegularExpression padraoDoId(QStringLiteral("^[a-z0-9][a-z0-9._-]{2,127}$"));
    if (!padraoDoId.match(id).hasMatch()) formato(QStringLiteral("ID de executor inválido."));
    if (name.trimmed().isEmpty() || endpoint.host().isEmpty())
        formato(QStringLiteral("Executor sem nome ou endpoint."));
    const QString esquema = endpoint.scheme().toLower();
    const QString host = endpoint.host().toLower();
    // QUrl returns an IPv6 host without brackets, hence the bare form in the last comparison.
    const bool local = host == u"127.0.0.1" || host == u"localhost" || host == u"::1";
    // Credentials and commands never travel in clear text off this device.
    if (esquema != u"https" && !(esquema == u"http" && local))
        formato(QStringLiteral("Executor externo exige HTTPS; HTTP só é aceito no próprio aparelho."));
}

QString CatalogoExecutoresExternos::arquivoParaTeste() {
    return pastas::noSuporte(QStringLiteral("executores/catalogo.json"));
}

// Entries gather in a local list and reach the catalogue only when all have passed, so a failure
// halfway leaves no partial table.
QCoro::Task<> CatalogoExecutoresExternos::carregar() {
    _configuracoes.clear();
    const QString arquivo = arquivoParaTeste();
    if (!QFileInfo::exists(arquivo)) co_return;
    bool invalido = false;
    try {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("não abriu");
        const Json j = json::ler(nucleo::lerDispositivo(f, kTetoDoArquivo, arquivo));
        if (!j.is_object() || j.value("schema", Json()) != kEsquemaDoCatalogo)
            formato(QStringLiteral("Catálogo de executores incompatível."));
        QList<ConfiguracaoExecutorExterno> lidas;
        if (const Json* lista = json::campo(j, "executors"); lista && lista->is_array()) {
            for (const Json& e : *lista) {
                if (!e.is_object()) continue;
                ConfiguracaoExecutorExterno c = ConfiguracaoExecutorExterno::fromJson(e);
                // porId returns the first match, so a second entry with the same id could never be
                // reached; a duplicate is treated as a damaged file.
                for (const auto& ja : lidas)
                    if (ja.id == c.id) formato(u"Executor duplicado: "_qs + c.id + u"."_qs);
                lidas.append(std::move(c));
            }
        }
        _configuracoes = std::move(lidas);
    } catch (...) {
        // One bad entry drops the whole catalogue; the file is kept aside for inspection.
        depuracao::escrever(u"[executores] catálogo ignorado: "_qs +
                            depuracao::textoDoErro(std::current_exception()));
        invalido = true;
    }
    // Outside the handler because co_await is not allowed in a catch block.
    if (invalido) {
        _configuracoes.clear();
        co_await ArquivoAtomico::preservarInvalido(arquivo);
    }
    Q_EMIT mudou();
}

std::optional<ConfiguracaoExecutorExterno> CatalogoExecutoresExternos::porId(const QString& id) const {
    for (const auto& c : _configuracoes)
        if (c.id == id) return c;
    return std::nullopt;
}

QCoro::Task<> CatalogoExecutoresExternos::persistirParaTeste() {
    const QString arquivo = arquivoParaTeste();
    Json lista = Json::array();
    for (const auto& c : _configuracoes)
        lista.push_back(c.toJson());
    const Json conteudo{{"schema", kEsquemaDoCatalogo}, {"executors", std::move(lista)}};
    co_await ArquivoAtomico::gravarTexto(arquivo, json::texto(conteudo));
}

// `anteriores` must be the table as it was before the change. On failure it is put back whole and
// the exception goes on, so the caller does not reach its mudou signal.
QCoro::Task<>
CatalogoExecutoresExternos::_persistirOuDesfazer(QList<ConfiguracaoExecutorExterno> anteriores) {
    try {
        co_await persistirParaTeste();
    } catch (...) {
        // The file kept its old content: so does the table, or the two would disagree until
        // the next write that happens to succeed.
        _configuracoes = std::move(anteriores);
        throw;
    }
}

// Replaces the entry with the same id in its place, or appends a new one. Validation comes first,
// so an invalid configuration changes neither the table nor the file.
QCoro::Task<> CatalogoExecutoresExternos::salvar(ConfiguracaoExecutorExterno configuracao) {
    configuracao.validar();
    QList<ConfiguracaoExecutorExterno> anteriores = _configuracoes;
    bool trocada = false;
    for (auto& c : _configuracoes)
        if (c.id == configuracao.id) {
            c = configuracao;
            trocada = true;
        }
    if (!trocada) _configuracoes.append(configuracao);
    co_await _persistirOuDesfazer(std::move(anteriores));
    Q_EMIT mudou();
}

// Removing an id that is not there ends quietly, with no write and no signal.
QCoro::Task<> CatalogoExecutoresExternos::remover(QString id) {
    QList<ConfiguracaoExecutorExterno> anteriores = _configuracoes;
    if (_configuracoes.removeIf([&](const ConfiguracaoExecutorExterno& c) { return c.id == id; }) == 0)
        co_return;
    co_await _persistirOuDesfazer(std::move(anteriores));
    Q_EMIT mudou();
}

// The id is fixed, so calling this again replaces the entry, for example with a new endpoint,
// instead of adding another. The same constant names the credential in the vault. With
// networkAllowed false, _conferirRede refuses requests that ask for network access.
QCoro::Task<ConfiguracaoExecutorExterno> CatalogoExecutoresExternos::registrarNuvemDaCasa(QString endpoint) {
    ConfiguracaoExecutorExterno c;
    c.id = kIdNuvemDaCasa;
    c.name = QStringLiteral("Nuvem Talvex");
    c.endpoint = QUrl(endpoint.trimmed(), QUrl::StrictMode);
    c.vaultReference = kIdNuvemDaCasa;
    c.networkAllowed = false;
    co_await salvar(c);
    co_return c;
}
