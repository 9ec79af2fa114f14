#include "core/diagnostico/log_local.h"

#include "core/base/relogio.h"
#include "core/texto/redator.h"
#include "plataforma/pastas.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QStandardPaths>
#include <QThread>

#include <cmath>
#include <cstdio>

namespace {

constexpr qint64 limiteDoArquivo = 4'194'304;
constexpr int limiteDoTexto = 4000;
constexpr int arquivosGirados = 5;

QString cortado(const QString& texto) {
    return texto.size() > limiteDoTexto ? texto.left(limiteDoTexto) + QChar(0x2026) : texto;
}

// The details after the redactor (which already took every secret, named or shaped): texts
// cut, numbers checked.
Json cortarValor(const Json& v) {
    if (v.is_string()) return json::js(cortado(json::qs(v)));
    if (v.is_array()) {
        Json r = Json::array();
        for (const Json& e : v)
            r.push_back(cortarValor(e));
        return r;
    }
    if (v.is_object()) {
        Json r = Json::object();
        for (auto it = v.begin(); it != v.end(); ++it)
            r[it.key()] = cortarValor(it.value());
        return r;
    }
    // JSON has no NaN or infinity: such a value makes the line unwritable.
    if (v.is_number_float() && !std::isfinite(v.get<double>())) throw std::runtime_error("número inválido");
    return v;
}

QString carimbo(qint64 agoraUs) {
    const qint64 ms = agoraUs / 1000;
    const int micros = int(agoraUs % 1000);
    QString ts =
        QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (micros != 0) ts += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return ts + QLatin1Char('Z');
}

} // namespace

LogLocal::LogLocal() : _linha(std::make_unique<QThread>()) {
    _linha->setObjectName(QStringLiteral("log-local"));
    _trabalhador = new QObject();
    _trabalhador->moveToThread(_linha.get());
    QObject::connect(_linha.get(), &QThread::finished, _trabalhador, &QObject::deleteLater);
    _linha->start();
    _corrente = QtFuture::makeReadyFuture();
}

LogLocal::~LogLocal() {
    _linha->quit();
    _linha->wait();
}

QFuture<void> LogLocal::registrar(const QString& evento, const QString& nivel, const Json& dados) {
    const qint64 agora = relogio::agoraUs();
    const qint64 pid = QCoreApplication::applicationPid();
    auto promessa = std::make_shared<QPromise<void>>();
    promessa->start();
    _corrente = promessa->future();
    QMetaObject::invokeMethod(
        _trabalhador,
        [promessa, evento, nivel, dados, agora, pid] {
            try {
                _gravar(evento, nivel, dados, agora, pid);
            } catch (...) {
                // A line that cannot be written is dropped; the next one is tried as usual.
            }
            promessa->finish();
        },
        Qt::QueuedConnection);
    return _corrente;
}

void LogLocal::esperarTudoParaTeste() {
    _corrente.waitForFinished();
}

QString LogLocal::limpar(const QString& texto) {
    // Redacted before the cut, so no secret is cut short of its shape.
    return cortado(RedatorDeSegredos::redigir(texto));
}

namespace {
// The fallback sits in a shared temporary folder on Linux, where another user could plant
// a link under a predictable name: it goes in our private runtime folder, 0700, and a
// link or a folder that is not ours is refused.
QString pastaReserva() {
    const QString pasta =
        QDir(pastas::execucaoPrivada())
            .filePath(QStringLiteral("lumora-logs-test-%1").arg(QCoreApplication::applicationPid()));
    pastas::criarPrivada(pasta);
    return pasta;
}
} // namespace

QString LogLocal::_pasta() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty() || !QDir().mkpath(base)) base = pastaReserva();
    const QString pasta = QDir(base).filePath(QStringLiteral("logs"));
    if (!QDir().mkpath(pasta)) throw std::runtime_error("pasta de log indisponível");
    return pasta;
}

void LogLocal::_rotacionar(const QString& pasta) {
    const QDir d(pasta);
    auto nome = [](int n) { return QStringLiteral("lumora.%1.jsonl").arg(n); };
    if (d.exists(nome(arquivosGirados)) && !QFile::remove(d.filePath(nome(arquivosGirados))))
        throw std::runtime_error("rotação recusada");
    for (int n = arquivosGirados - 1; n >= 1; --n)
        if (d.exists(nome(n)) && !QFile::rename(d.filePath(nome(n)), d.filePath(nome(n + 1))))
            throw std::runtime_error("rotação recusada");
    if (d.exists(QStringLiteral("lumora.jsonl")) &&
        ::rename(QFile::encodeName(d.filePath(QStringLiteral("lumora.jsonl"))).constData(),
                 QFile::encodeName(d.filePath(nome(1))).constData()) != 0)
        throw std::runtime_error("rotação recusada");
}

void LogLocal::_gravar(const QString& evento, const QString& nivel, const Json& dados, qint64 agoraUs,
                       qint64 pid) {
    const QString pasta = _pasta();
    const QString caminho = QDir(pasta).filePath(QStringLiteral("lumora.jsonl"));
    const QFileInfo info(caminho);
    if (info.exists() && info.size() >= limiteDoArquivo) _rotacionar(pasta);

    Json linha = Json::object();
    linha["ts"] = json::js(carimbo(agoraUs));
    linha["nivel"] = json::js(nivel);
    linha["evento"] = json::js(limpar(evento));
    linha["pid"] = pid;
    linha["dados"] = dados.is_object() ? cortarValor(RedatorDeSegredos::jsonRedigido(dados)) : Json::object();
    // Strict encoding: a value that is not valid text drops the whole line.
    const std::string texto = linha.dump(-1, ' ', false, Json::error_handler_t::strict) + '\n';

    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) throw std::runtime_error("log não abriu");
    if (f.write(texto.data(), qint64(texto.size())) != qint64(texto.size()))
        throw std::runtime_error("log não gravou");
    f.flush();
}
