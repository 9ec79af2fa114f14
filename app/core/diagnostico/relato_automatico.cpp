/*
 * Turns an error into a short, redacted JSON report and posts it to the sync account's server.
 * Every entry point ends in one function that drops test noise, strips paths and long quotes, and
 * hashes the rest into a signature. A signature is accepted once, up to a fixed number, and the
 * accepted report is then sent without the caller waiting for it. The accepted signatures and
 * their count live in the process diagnostics, so without those nothing leaves. Chat failures are
 * first filtered and rewritten as a line of codes, so the error's own text is not sent.
 */
#include "core/diagnostico/relato_automatico.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/diagnostico/checkpoint_incompleto.h"
#include "core/diagnostico/diagnostico_de_selecao.h"
#include "core/diagnostico/diagnosticos_do_processo.h"
#include "core/diagnostico/falha_de_sync.h"
#include "core/diagnostico/falha_operacional.h"
#include "core/diagnostico/log_local.h"
#include "core/portas/conta_de_sync.h"
#include "core/portas/orcamento_ciclo_ferramentas.h"
#include "core/rede/motivo_recusa_http.h"
#include "core/rede/transport_erro.h"
#include "core/rede/transport_http.h"
#include "plataforma/plataforma.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <QCoro/QCoroNetworkReply>

namespace {

constexpr int maximoPorExecucao = 8;
constexpr int maximoDoResumo = 200;
constexpr int quadrosDaPilha = 20;
constexpr qint64 limiteConexaoMs = 8'000;
constexpr qint64 limiteRespostaMs = 12'000;

bool sobTestePadrao() {
    return QStandardPaths::isTestModeEnabled();
}

// The version the report carries: the application's version, "+" and its build number.
QString versaoDoApp() {
    // An empty version gives "0.0.0+0" and "2.1.0" gives "2.1.0+0", while "2.1.0+7" stays as it
    // is.
    QString v = QCoreApplication::applicationVersion();
    if (v.isEmpty()) v = QStringLiteral("0.0.0");
    return v.contains(u'+') ? v : v + u"+0";
}

// The path of the report endpoint: the base path without its final "/v1".
QUrl enderecoDoRelato(QUrl base) {
    static const QRegularExpression finalV1(QStringLiteral("/v1/?$"));
    QString caminho = base.path();
    // Both "/api/v1/" and "/api" lead to "/api/v1/zu/relato-automatico", so the version part is
    // not doubled.
    caminho.remove(finalV1);
    base.setPath(caminho + u"/v1/zu/relato-automatico");
    return base;
}

// The arguments are taken by value because the coroutine goes on after its caller's variables may
// be gone.
QCoro::Task<> postar(QUrl url, QString chave, QByteArray corpo) {
    std::unique_ptr<QNetworkAccessManager> cliente = transport::newClient();
    QNetworkRequest pedido(url);
    pedido.setRawHeader("Content-Type", "application/json");
    pedido.setRawHeader("Authorization", "Bearer " + chave.toUtf8());
    QPointer<QNetworkReply> r = cliente->post(pedido, corpo);

    // Both limits count from the start: the connection must open (the request goes
    // out) within 8 s and the response must begin within 12 s.
    auto enviado = std::make_shared<bool>(false);
    // The flags and the reason are shared with the handlers below, which set them while this
    // coroutine is suspended.
    auto comecou = std::make_shared<bool>(false);
    auto motivo = std::make_shared<QString>();
    QObject::connect(r, &QNetworkReply::requestSent, r, [enviado] { *enviado = true; });
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [comecou] { *comecou = true; });
    relogio::Temporizador conexao, resposta;
    QObject::connect(&conexao, &relogio::Temporizador::disparou, r, [r, enviado, comecou, motivo] {
        // Either flag proves that the connection opened, so this limit then no longer applies and
        // only the response limit is left.
        if (*enviado || *comecou || !r) return;
        *motivo = QStringLiteral("a conexão não abriu em 8 s");
        r->abort();
    });
    QObject::connect(&resposta, &relogio::Temporizador::disparou, r, [r, comecou, motivo] {
        if (*comecou || !r) return;
        *motivo = QStringLiteral("a resposta não começou em 12 s");
        r->abort();
    });
    conexao.iniciar(limiteConexaoMs);
    resposta.iniciar(limiteRespostaMs);

    // An abort by one of the timers also finishes the reply, so this wait ends in that case too.
    co_await qCoro(r.data()).waitForFinished();
    // The body is read to the end and discarded; the status is not examined.
    const bool falhou = r && r->error() != QNetworkReply::NoError &&
                        r->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull();
    // The timer's reason goes first, because an aborted reply carries only a general cancellation
    // error. An answer with an HTTP status, even 500, is not a failure here; only a reply that got
    // no status is.
    const QString erro = !motivo->isEmpty() ? *motivo : (falhou ? r->errorString() : QString());
    if (r) {
        // The handlers are cut off before the reply is deleted, and it is deleted here while its
        // network manager still exists.
        r->disconnect();
        delete r.data();
    }
    if (!erro.isEmpty()) throw std::runtime_error(erro.toStdString());
}

QCoro::Task<> enviar(QString tipo, QString texto, QString onde, std::optional<QString> pilha,
                     std::optional<Json> diagnosticoComprovante) {
    // The probe of the diagnostics as they are when the report would leave.
    const RelatosDoProcesso* relatos = diagnosticos::atuais() ? &diagnosticos::atuais()->relatos : nullptr;
    // The checks from here on end silently: no diagnostics, a test run, no account, no profile, no
    // key or an unusable address means no report.
    if (!relatos || (relatos->sobTeste && relatos->sobTeste())) co_return;
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    if (!conta) co_return;
    const auto perfil = conta->provedorDaSincronia();
    if (!perfil) co_return;
    const QString chave = co_await conta->chaveDoPerfil(perfil->id);
    if (chave.isEmpty()) co_return;
    const QUrl base(perfil->baseUrl.trimmed(), QUrl::StrictMode);
    // A text such as "api/v1" parses as a valid relative URL, so the host is checked as well.
    if (!base.isValid() || base.host().isEmpty()) co_return;

    // The same redaction as the local log, so no secret in an error text leaves this computer.
    Json corpo = Json::object();
    corpo["tipo"] = json::js(tipo);
    // Redaction sees the text before it is cut to 200 characters; the other way round, a secret
    // split by the cut might no longer be recognised.
    corpo["resumo"] = json::js(LogLocal::limpar(texto).left(maximoDoResumo));
    corpo["onde"] = json::js(onde);
    corpo["versao"] = json::js(versaoDoApp());
    corpo["plataforma"] = json::js(plataforma::nome());
    // The stack is reduced to the accepted frames first and redacted after; with no stack the
    // field is an empty string.
    corpo["pilha"] =
        json::js(pilha ? LogLocal::limpar(RelatoAutomatico::apenasNossaPilha(*pilha)) : QString());
    // The account's port as it is now: the one asked for the key may have gone during the wait.
    const app_state::ContaDeSync* agora = app_state::contaDeSync();
    const bool comDiagnosticos = agora && agora->metricasCodingSincronizadas();
    // The two diagnostic parts are added only while the account has its metrics synchronised; the
    // rest of the report goes without them.
    if (diagnosticoComprovante && comDiagnosticos) corpo["diagnostico_comprovante"] = *diagnosticoComprovante;
    if (comDiagnosticos)
        if (const auto selecao = DiagnosticoDeSelecao::paraFalha(texto, pilha)) {
            // Only counters are sent from the selection diagnosis, though it is worked out from
            // the text and the unfiltered stack.
            Json contadores = Json::object();
            for (auto it = selecao->contadores.cbegin(); it != selecao->contadores.cend(); ++it)
                contadores[it.key().toStdString()] = it.value();
            corpo["diagnostico_selecao"] = contadores;
        }

    co_await postar(enderecoDoRelato(base), chave, json::bytes(corpo));
}

void contarTexto(const QString& textoDoErro, const std::optional<QString>& pilha, const QString& onde,
                 const QString& tipo, const std::optional<Json>& diagnosticoComprovante) {
    // Nothing thrown while a report is prepared reaches the caller, which is usually already
    // handling another failure.
    try {
        // The noise test reads the raw text, since the cleaning below could remove the phrase it
        // looks for.
        if (RelatoAutomatico::ehRuidoDeTeste(textoDoErro, onde)) return;
        const QString texto = RelatoAutomatico::apenasNossoEcossistema(textoDoErro);
        // The signature is made from the cleaned text, so the same error on two different paths
        // counts once. This check comes last because a yes uses up one of the places.
        if (!RelatoAutomatico::valeMandar(RelatoAutomatico::assinatura(tipo, onde, texto))) return;
        assincrono::soltar(enviar(tipo, texto, onde, pilha, diagnosticoComprovante),
                           QStringLiteral("relato automático não subiu: "));
    } catch (...) {
    }
}

const QStringList& codigosDeCausa() {
    // A closed list: a checkpoint cause is sent by name only if it is here, so free text in that
    // place cannot enter a report.
    static const QStringList c = {
        QStringLiteral("task_native_barrier_unavailable"),
        QStringLiteral("task_home_unverified"),
        QStringLiteral("task_missing_protected_admission"),
        QStringLiteral("task_replaced"),
        QStringLiteral("task_interrupted"),
        QStringLiteral("task_turn_cancelled"),
        QStringLiteral("task_deadline_exceeded"),
        QStringLiteral("task_paused_during_wait"),
        QStringLiteral("task_drain_timeout"),
        QStringLiteral("task_tree_unverified"),
        QStringLiteral("task_process_unverified"),
        QStringLiteral("task_remote_tree_unverified"),
        QStringLiteral("task_process_alive"),
        QStringLiteral("task_result_unverified"),
        QStringLiteral("task_turn_cancelled_final"),
        QStringLiteral("task_exit_code_missing"),
        QStringLiteral("task_end_time_missing"),
        QStringLiteral("task_stopped_during_final"),
        QStringLiteral("task_binding_mismatch"),
        QStringLiteral("interactive_process_unverified"),
    };
    return c;
}

QString categoriaComum(std::exception_ptr erro) {
    // The first match wins, so a failure described as both a model error and a time-out is "llm".
    const auto d = falha_operacional::descrever(erro);
    if (d.llm) return QStringLiteral("llm");
    if (d.tempoEsgotado) return QStringLiteral("timeout");
    if (d.socket) return QStringLiteral("rede");
    if (d.arquivo) return QStringLiteral("arquivo");
    if (d.formato) return QStringLiteral("formato");
    if (d.tipoErrado) return QStringLiteral("tipo");
    if (d.estado) return QStringLiteral("estado");
    return QStringLiteral("outra");
}

const CheckpointRuntimeIncompleto* comoCheckpoint(const std::exception_ptr& erro) {
    if (!erro) return nullptr;
    try {
        // Rethrowing is how the type of a held exception is tested. Any other type, or no
        // exception, gives null.
        std::rethrow_exception(erro);
    } catch (const CheckpointRuntimeIncompleto& e) {
        return &e; // the object lives as long as the exception_ptr that holds it
    } catch (...) {
    }
    return nullptr;
}

QString causaDoCheckpoint(const CheckpointRuntimeIncompleto& erro) {
    std::variant<QString, std::exception_ptr> causa = erro.causa();
    // Checkpoint errors can wrap one another, so up to eight inner layers are opened to reach the
    // real cause. A checkpoint caused by a checkpoint caused by a socket error gives "rede".
    for (int passo = 0; passo < 8; ++passo) {
        const auto* ptr = std::get_if<std::exception_ptr>(&causa);
        const CheckpointRuntimeIncompleto* dentro = ptr ? comoCheckpoint(*ptr) : nullptr;
        if (!dentro) break;
        causa = dentro->causa();
    }
    if (const auto* ptr = std::get_if<std::exception_ptr>(&causa)) {
        // Still a checkpoint after eight steps: the chain is too deep, or loops, and is not
        // followed further.
        if (comoCheckpoint(*ptr)) return QStringLiteral("outra");
        return categoriaComum(*ptr);
    }
    const QString& codigo = std::get<QString>(causa);
    return codigosDeCausa().contains(codigo) ? codigo : QStringLiteral("outra");
}

} // namespace

// The default probe is Qt's test mode; it is a replaceable function, so a caller can put another
// answer in its place.
RelatosDoProcesso::RelatosDoProcesso() : sobTeste(sobTestePadrao) {}

std::function<bool()>& RelatoAutomatico::rodandoSobTeste() {
    // Without diagnostics nothing is sent whatever the probe says.
    static std::function<bool()> semDiagnosticos;
    DiagnosticosDoProcesso* d = diagnosticos::atuais();
    // Returned by reference, so assigning to the result replaces the probe in the current
    // diagnostics.
    return d ? d->relatos.sobTeste : semDiagnosticos;
}

bool RelatoAutomatico::ehRuidoDeTeste(const QString& textoDoErro, const QString& onde) {
    // Qt Test reports its own failures under its library name.
    return onde.trimmed().toLower() == u"qtest" || textoDoErro.contains(u"was changed by the test");
}

QString RelatoAutomatico::apenasNossoEcossistema(const QString& texto) {
    // A path starts with a drive letter and backslash, or with a slash, and needs at least three
    // more characters, so "e/ou" is left alone.
    static const QRegularExpression caminho(QStringLiteral(R"((?:[A-Za-z]:\\|/)[^\s'"<>|)]{3,})"));
    // Only quotes of 24 characters or more are taken as content; shorter ones, such as a field
    // name, stay readable.
    static const QRegularExpression citacao(QStringLiteral(R"((['"])[^'"]{24,}\1)"));

    QString semCaminhos;
    qsizetype ultimo = 0;
    for (auto it = caminho.globalMatch(texto); it.hasNext();) {
        const auto m = it.next();
        semCaminhos += QStringView(texto).mid(ultimo, m.capturedStart() - ultimo);
        const QString achado = m.captured(0);
        const qsizetype ponto = achado.lastIndexOf(u'.');
        // A short ending is kept as a hint of the file type: "/home/x/dados.json" becomes
        // "<caminho.json>". More than five characters after the last dot are not taken as an
        // extension.
        const QString extensao = (ponto > 0 && achado.size() - ponto <= 6) ? achado.mid(ponto) : QString();
        semCaminhos += u"<caminho" + extensao + u'>';
        ultimo = m.capturedEnd();
    }
    // The text after the last path, or the whole text when no path was found.
    semCaminhos += QStringView(texto).mid(ultimo);

    QStringList linhas;
    for (const QString& linha : semCaminhos.split(u'\n')) {
        // A caret marker points into the quoted source line above it: both go.
        if (linha.trimmed().startsWith(u'^')) {
            if (!linhas.isEmpty()) linhas.removeLast();
            continue;
        }
        linhas.append(linha);
    }
    QString r = linhas.join(u'\n');
    // Done after the paths: a long quoted path has already shrunk to "<caminho.json>", falls below
    // 24 characters and so keeps its extension. With the lines joined again, a quote that spans
    // several of them is caught too.
    r.replace(citacao, QStringLiteral("<conteudo>"));
    return r.trimmed();
}

QString RelatoAutomatico::assinatura(const QString& tipo, const QString& onde, const QString& texto) {
    // Measurements that differ from one freeze to the next. They are removed whole, since the
    // number step below would leave their names, and a text with the field would differ from one
    // without it.
    static const QList<QRegularExpression> volateis = {
        QRegularExpression(QStringLiteral(R"( iso=\d+:\d+(?= |$))")),
        QRegularExpression(QStringLiteral(R"( carga=\d+:\d+:\d+:\d+(?= |$))")),
        QRegularExpression(QStringLiteral(R"( ant=[a-z_]+(?::[a-z_]+)*:\d+ms(?= |$)| dur=\d+ms(?= |$))")),
    };
    static const QRegularExpression numeros(QStringLiteral(R"([0-9a-f]{4,}|\d+)"));
    QString t = texto;
    if (tipo == u"ui_travada")
        for (const auto& re : volateis)
            t.remove(re);
    // Lower case comes first because the pattern knows only a to f in small letters. "Erro 503 em
    // 9F3A" becomes "erro # em #".
    t = t.toLower();
    t.replace(numeros, QStringLiteral("#"));
    // The type and the place are part of the hash, so the same text from another place is a new
    // signature.
    const QByteArray hash =
        QCryptographicHash::hash((tipo + u'|' + onde + u'|' + t).toUtf8(), QCryptographicHash::Sha256)
            .toHex();
    // Sixteen hexadecimal digits keep 64 bits of the hash, enough to tell a handful of reports
    // apart.
    return QString::fromLatin1(hash.left(16));
}

// Not a plain question: a yes records the signature and takes a place, so call it once per report.
// The place stays taken even if the report is later not sent.
bool RelatoAutomatico::valeMandar(const QString& assinatura) {
    DiagnosticosDoProcesso* d = diagnosticos::atuais();
    if (!d) return false;
    RelatosDoProcesso& e = d->relatos;
    if (e.aceitos >= maximoPorExecucao) return false;
    // A repeated signature is refused without using up a place.
    if (e.jaContou.contains(assinatura)) return false;
    e.jaContou.insert(assinatura);
    ++e.aceitos;
    return true;
}

QString RelatoAutomatico::apenasNossaPilha(const QString& pilha) {
    // Frames of this application, of Qt and QCoro, and of the C and C++ runtimes.
    static const QRegularExpression nossa(QStringLiteral(
        R"(libApp\.so|Chat_Lumora_IA|libQt6|libQCoro|libstdc\+\+|libc\.so|\bapp/[\w/]+\.(cpp|h)\b)"));
    QStringList quadros;
    for (const QString& linha : pilha.split(u'\n')) {
        // Lines that match none of the patterns are dropped, and the rest keep their order up to
        // the first 20.
        if (!linha.contains(nossa)) continue;
        quadros.append(linha);
        if (quadros.size() == quadrosDaPilha) break;
    }
    return quadros.join(u'\n');
}

QString RelatoAutomatico::tipoDoErroSolto(std::exception_ptr erro) {
    // Network trouble is told apart from a crash, and a model server's answer of 500 or above
    // counts as network trouble too.
    if (falha_de_sync::falhaDeRede(erro)) return QStringLiteral("rede");
    const auto d = falha_operacional::descrever(erro);
    if (d.llm && d.status && *d.status >= 500) return QStringLiteral("rede");
    return QStringLiteral("crash");
}

QString RelatoAutomatico::categoriaDoErro(std::exception_ptr erro) {
    // Asked first, because the common categories have no name for a checkpoint and would put it
    // under another one.
    if (comoCheckpoint(erro)) return QStringLiteral("checkpoint");
    return categoriaComum(erro);
}

void RelatoAutomatico::contar(std::exception_ptr erro, const std::optional<QString>& pilha,
                              const QString& onde, const QString& tipo,
                              const std::optional<Json>& diagnosticoComprovante) {
    // Only the text form of the exception goes on; its class does not reach the report by this
    // way.
    contarTexto(falha_operacional::descrever(erro).texto, pilha, onde, tipo, diagnosticoComprovante);
}

void RelatoAutomatico::contar(const QString& erro, const std::optional<QString>& pilha, const QString& onde,
                              const QString& tipo, const std::optional<Json>& diagnosticoComprovante) {
    contarTexto(erro, pilha, onde, tipo, diagnosticoComprovante);
}

void RelatoAutomatico::contarFalhaDoChat(std::exception_ptr erro, const std::optional<QString>& pilha,
                                         bool canceladoPelaPessoa, const QString& origem) {
    try {
        const auto d = falha_operacional::descrever(erro);
        if (canceladoPelaPessoa || ehRuidoDeTeste(d.texto, origem)) return;
        // Refused credentials are not reported. A missing status equals neither number, so such a
        // failure goes on to the next checks.
        if (d.llm && (d.status == 401 || d.status == 403)) return;
        // These texts are looked for only when there is no HTTP status; a model error that has one
        // is reported even if its text matches.
        if ((!d.llm || !d.status) && (orcamento_ciclo_ferramentas::ehLimiteDeTempoDoCiclo(d.texto) ||
                                      d.texto.startsWith(u"fallback_ferramentas_esgotadas:")))
            return;
        // Classified with the default options, so only the kind and the code are used here, not
        // the recovery advice.
        const FalhaOperacional f = falha_operacional::classificar(d);
        if (f.tipo == TipoFalhaOperacional::cancelamento || f.tipo == TipoFalhaOperacional::conta ||
            f.codigo == u"cerca_sinapse")
            return;

        // The text is put together from codes, for example "falha_chat: requisicao_recusada;
        // excecao=llm; http=400; motivo=" and the reason. The signature turns the status into "#",
        // so two failures that differ only in 500 and 503 count as one.
        QString texto = u"falha_chat: " + f.codigo + u"; excecao=" + categoriaDoErro(erro);
        // A number outside the HTTP range is left out.
        if (d.llm && d.status && *d.status >= 100 && *d.status <= 599)
            texto += u"; http=" + QString::number(*d.status);
        if (const auto* cp = comoCheckpoint(erro)) texto += u"; causa=" + causaDoCheckpoint(*cp);
        // The server's code and kind are passed on only for a model error; otherwise the reason is
        // worked out from two empty values.
        if (f.codigo == u"requisicao_recusada")
            texto += u"; motivo=" + motivo_recusa_http::motivoRecusaHttp(d.llm ? d.codigo : std::nullopt,
                                                                         d.llm ? d.tipo : std::nullopt);
        // The place is limited to three names, so an unexpected origin is reported as "chat".
        const QString onde = (origem == u"vibe" || origem == u"zu") ? origem : QStringLiteral("chat");
        contarTexto(texto, pilha, onde, QStringLiteral("chat_falha"), std::nullopt);
    } catch (...) {
    }
}
