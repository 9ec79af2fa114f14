#include "core/documentos/servidor_previa.h"

#include "core/documentos/previa.h"

#include "core/permissoes/permissoes.h"
#include "core/registros/objetos_do_processo.h"

#include "core/nucleo/cerca.h"
#include "core/nucleo/processo.h"

#include "core/base/assincrono.h"
#include "core/base/cifra.h"
#include "core/base/relogio.h"
#include "core/rede/servidor_http.h"

#include <QCoroAbstractSocket>
#include <QCoroFuture>
#include <QCoroIODevice>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QMessageAuthenticationCode>
#include <QPointer>
#include <QProcess>
#include <QPromise>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QUrl enderecoDe(quint16 porta, const QString& token, const QString& relativo) {
    QString caminho = u'/' + token;
    for (const QString& s : relativo.split(u'/', Qt::SkipEmptyParts))
        caminho += u'/' + QString::fromLatin1(QUrl::toPercentEncoding(s));
    if (relativo.isEmpty()) caminho += u'/';
    QUrl url;
    url.setScheme(u"http"_s);
    url.setHost(u"127.0.0.1"_s);
    url.setPort(porta);
    url.setPath(caminho, QUrl::StrictMode);
    return url;
}

// Some segment names a dot file or dot folder (".env", ".git/config").
bool temSegmentoOculto(const QString& relativo) {
    if (relativo == u".") return false;
    for (const QString& s : relativo.split(u'/', Qt::SkipEmptyParts))
        if (s.startsWith(u'.')) return true;
    return false;
}

// What a browser hears for each refusal of the fence: a climb or a link out is forbidden;
// hidden files, special files and what is not there are simply not found.
int statusDaRecusa(nucleo::MotivoDaRecusa motivo) {
    switch (motivo) {
    case nucleo::MotivoDaRecusa::fora:
    case nucleo::MotivoDaRecusa::link:
        return 403;
    case nucleo::MotivoDaRecusa::sistema:
    case nucleo::MotivoDaRecusa::raizIndisponivel:
        return 500;
    default:
        return 404;
    }
}

// The request names this server as the browser was sent to it: "127.0.0.1:<port>" or
// "localhost:<port>". Any other name is a page of another site whose name was pointed at this
// machine, which must not read the preview even with its token.
bool hostDaPrevia(const QByteArray& host, quint16 porta) {
    const QByteArray h = host.trimmed().toLower();
    const QByteArray p = ':' + QByteArray::number(porta);
    return h == "127.0.0.1" + p || h == "localhost" + p;
}

QByteArray valorDoCookie(const QByteArray& cabecalho, const QByteArray& nome) {
    for (const QByteArray& parte : cabecalho.split(';')) {
        const QByteArray p = parte.trimmed();
        const qsizetype igual = p.indexOf('=');
        if (igual > 0 && p.left(igual).trimmed() == nome) return p.mid(igual + 1).trimmed();
    }
    return {};
}

// Streams one file into a reply, a piece at a time while the network takes it.
class Fluxo : public QObject {
public:
    // `arquivo`: a file the fence opened, owned from here on.
    Fluxo(servidor_http::RespostaDoServidorHttp* resposta, nucleo::Descritor arquivo)
        : QObject(resposta), _resposta(resposta), _fd(std::move(arquivo)) {}
    bool iniciar(const QByteArray& tipo) {
        if (!_arquivo.open(_fd.liberar(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return false;
        _resposta->iniciarCorpo(200, _arquivo.size(), tipo);
        QObject::connect(_resposta, &servidor_http::RespostaDoServidorHttp::enviou, this,
                         [this] { _encher(); });
        _encher();
        return true;
    }

private:
    void _encher() {
        if (!_resposta || _resposta->encerrada()) return;
        while (_resposta->pendentes() < 512 * 1024) {
            const QByteArray pedaco = _arquivo.read(64 * 1024);
            if (pedaco.isEmpty()) {
                _resposta->terminar();
                return;
            }
            _resposta->escrever(pedaco);
        }
    }
    QPointer<servidor_http::RespostaDoServidorHttp> _resposta;
    nucleo::Descritor _fd;
    QFile _arquivo;
};

} // namespace

struct ServidorPrevia::Estatico {
    QString raiz;
    // The root's fence: every served path is resolved and opened beneath it, hidden names
    // refused as written and as a link leads to them.
    std::unique_ptr<nucleo::Cerca> cerca;
    servidor_http::ServidorHttp http;
    QString token;
    QString cookie;
    QHash<QString, QString> sobreposicoes;
};

struct ServidorPrevia::Php {
    quint16 porta = 0;
    std::unique_ptr<nucleo::Processo> processo;
    QString token;
    // The proof the probe asks for: only the process started here knows it.
    QByteArray sinal;
    // The router's private folder (0700) and the script inside it.
    QString pasta;
    QString roteador;
};

struct ServidorPrevia::Inicio {
    QPromise<void> promessa;
    QFuture<void> futuro;
    std::shared_ptr<Php> php;
    std::exception_ptr erro;
};

ServidorPrevia::~ServidorPrevia() {
    // A process left running would outlive the application: end it now.
    for (const auto& php : std::as_const(_phps)) {
        if (php->processo) php->processo->pararJa(2'000);
        QFile::remove(php->roteador);
        QDir().rmdir(php->pasta);
    }
}

QString ServidorPrevia::_novoSegredo() {
    return QString::fromLatin1(cifra::aleatorios(12).toHex());
}

QString ServidorPrevia::_nomeCookie(quint16 porta) {
    return u"lumora_preview_"_s + QString::number(porta);
}

QString ServidorPrevia::mimeParaTeste(const QString& caminho) {
    const QString e = QFileInfo(caminho).suffix().toLower();
    if (e == u"html" || e == u"htm" || e == u"xhtml") return u"text/html; charset=utf-8"_s;
    if (e == u"css") return u"text/css; charset=utf-8"_s;
    if (e == u"js" || e == u"mjs") return u"text/javascript; charset=utf-8"_s;
    if (e == u"json") return u"application/json; charset=utf-8"_s;
    if (e == u"svg") return u"image/svg+xml"_s;
    if (e == u"png") return u"image/png"_s;
    if (e == u"jpg" || e == u"jpeg") return u"image/jpeg"_s;
    if (e == u"gif") return u"image/gif"_s;
    if (e == u"webp") return u"image/webp"_s;
    if (e == u"ico") return u"image/x-icon"_s;
    if (e == u"wasm") return u"application/wasm"_s;
    return u"application/octet-stream"_s;
}

namespace {

void atenderEstatico(const nucleo::Cerca& cerca, quint16 porta, const QString& token, const QString& cookie,
                     const QHash<QString, QString>& sobreposicoes,
                     const servidor_http::PedidoAoServidorHttp& pedido,
                     servidor_http::RespostaDoServidorHttp* resposta) {
    if (!hostDaPrevia(pedido.cabecalho("Host"), porta)) {
        resposta->responder(403, "", "text/plain; charset=utf-8");
        return;
    }
    // The raw target, split into segments before decoding: "%2F" inside a segment stays in it.
    QByteArray alvo = pedido.alvo;
    if (const qsizetype q = alvo.indexOf('?'); q >= 0) alvo.truncate(q);
    if (const qsizetype h = alvo.indexOf('#'); h >= 0) alvo.truncate(h);
    QStringList segmentos;
    for (const QByteArray& s : alvo.split('/'))
        if (!s.isEmpty()) segmentos << QString::fromUtf8(QByteArray::fromPercentEncoding(s));
    const QByteArray tokenBytes = token.toLatin1();
    const bool noCaminho = !segmentos.isEmpty() &&
                           servidor_previa::iguaisEmTempoConstante(segmentos.first().toUtf8(), tokenBytes);
    const bool noCookie = servidor_previa::iguaisEmTempoConstante(
        valorDoCookie(pedido.cabecalho("Cookie"), cookie.toLatin1()), tokenBytes);
    if (!noCaminho && !noCookie) {
        resposta->responder(404, "", "text/plain; charset=utf-8");
        return;
    }
    resposta->definirCabecalho("Set-Cookie",
                               cookie.toLatin1() + '=' + tokenBytes + "; Path=/; HttpOnly; SameSite=Strict");
    resposta->definirCabecalho("Cache-Control", "no-store");
    if (pedido.metodo != "GET" && pedido.metodo != "HEAD") {
        resposta->responder(405, "", "text/plain; charset=utf-8");
        return;
    }
    if (noCaminho) segmentos.removeFirst();
    const auto vazia = [resposta](int status) {
        resposta->responder(status, "", "text/plain; charset=utf-8");
    };
    QString relativo;
    QString real;
    try {
        relativo = cerca.relativo(segmentos.isEmpty() ? u"index.html"_s : segmentos.join(u'/'));
        try {
            real = cerca.real(relativo);
            if (QFileInfo(cerca.raizReal() + u'/' + real).isDir()) {
                relativo = relativo == u"." ? u"index.html"_s : relativo + u"/index.html"_s;
                real = cerca.real(relativo);
            }
        } catch (const nucleo::ForaDaCerca& e) {
            // An unsaved edit of a file that is gone since is still served where it was.
            if (e.codigo() != nucleo::MotivoDaRecusa::ausente) throw;
            real = relativo;
        }
    } catch (const nucleo::ForaDaCerca& e) {
        vazia(statusDaRecusa(e.codigo()));
        return;
    }
    const QString alvoAbs = real == u"." ? cerca.raizReal() : cerca.raizReal() + u'/' + real;
    const QByteArray tipo = ServidorPrevia::mimeParaTeste(alvoAbs).toLatin1();
    if (const auto it = sobreposicoes.constFind(alvoAbs); it != sobreposicoes.constEnd()) {
        resposta->responder(200, pedido.metodo == "HEAD" ? QByteArray() : it->toUtf8(), tipo);
        return;
    }
    // Opened by the fence again: a link swapped in since the look above is refused here, and
    // a FIFO or device is never opened for a browser.
    nucleo::Descritor arquivo;
    try {
        arquivo = cerca.abrirParaLer(relativo);
    } catch (const nucleo::ForaDaCerca& e) {
        vazia(statusDaRecusa(e.codigo()));
        return;
    }
    if (pedido.metodo == "HEAD") {
        resposta->responder(200, "", tipo);
        return;
    }
    auto* fluxo = new Fluxo(resposta, std::move(arquivo));
    if (!fluxo->iniciar(tipo)) {
        delete fluxo;
        if (!resposta->iniciada()) vazia(500);
    }
}

} // namespace

QCoro::Task<std::shared_ptr<ServidorPrevia::Estatico>> ServidorPrevia::_servidorEstatico(QString raiz) {
    if (auto s = _estaticos.value(raiz)) co_return s;
    // Listening is immediate: no start is ever pending.
    auto s = std::make_shared<Estatico>();
    s->raiz = raiz;
    try {
        s->cerca = std::make_unique<nucleo::Cerca>(raiz, temSegmentoOculto);
    } catch (const nucleo::ForaDaCerca&) {
        throw FalhaServidorPrevia(u"raiz_inexistente"_s);
    }
    if (!s->http.ouvir(QHostAddress::LocalHost, 0))
        throw std::runtime_error("o servidor local de prévia não conseguiu ouvir em 127.0.0.1");
    s->token = _novoSegredo();
    s->cookie = _nomeCookie(s->http.porta());
    Estatico* cru = s.get();
    s->http.rotaPadrao(
        [cru](const servidor_http::PedidoAoServidorHttp& p, servidor_http::RespostaDoServidorHttp* r) {
            try {
                atenderEstatico(*cru->cerca, cru->http.porta(), cru->token, cru->cookie, cru->sobreposicoes,
                                p, r);
            } catch (...) {
                if (!r->iniciada()) r->responder(500, "", "text/plain; charset=utf-8");
            }
        });
    _estaticos.insert(raiz, s);
    co_return s;
}

QCoro::Task<ServidorPrevia::Aberta> ServidorPrevia::abrir(QString arquivo, QString raiz) {
    std::optional<QString> nenhum;
    co_return co_await abrir(std::move(arquivo), std::move(raiz), std::move(nenhum));
}

QCoro::Task<ServidorPrevia::Aberta> ServidorPrevia::abrir(QString arquivo, QString raiz,
                                                          std::optional<QString> conteudoAtual) {
    const QString raizAbs = QDir::cleanPath(QFileInfo(raiz).absoluteFilePath());
    std::optional<nucleo::Cerca> cerca;
    try {
        cerca.emplace(raizAbs);
    } catch (const nucleo::ForaDaCerca&) {
        throw FalhaServidorPrevia(u"raiz_inexistente"_s);
    }
    const QString raizReal = cerca->raizReal();
    const QString arquivoAbs = QDir::cleanPath(QFileInfo(arquivo).absoluteFilePath());
    QString relativo;
    try {
        relativo = cerca->real(arquivoAbs);
        cerca->abrirParaLer(relativo);
    } catch (const nucleo::ForaDaCerca& e) {
        if (e.codigo() == nucleo::MotivoDaRecusa::fora || e.codigo() == nucleo::MotivoDaRecusa::link)
            throw FalhaServidorPrevia(u"arquivo_fora_do_projeto"_s);
        throw FalhaServidorPrevia(u"arquivo_inexistente"_s);
    }
    const QString real = raizReal + u'/' + relativo;
    const QString extensao = QFileInfo(real).suffix().toLower();
    if (extensao != u"php"_s && extensao != u"phtml"_s) {
        const auto s = co_await _servidorEstatico(raizReal);
        if (conteudoAtual)
            s->sobreposicoes.insert(real, *conteudoAtual);
        else
            s->sobreposicoes.remove(real);
        co_return Aberta{enderecoDe(s->http.porta(), s->token, relativo)};
    }
    if (conteudoAtual) throw FalhaServidorPrevia(u"php_nao_salvo"_s);
    // A PHP page is a program the project holds, written perhaps by the AI: it runs on this
    // computer only through the door of this computer's commands, asked first.
    try {
        co_await _portas.permissoes().exigir(Zona{}, Capacidade::terminalLocal,
                                             u"php -S 127.0.0.1 -t "_s + raizReal + u" ("_s + relativo +
                                                 u')');
    } catch (const SemPermissao&) {
        throw FalhaServidorPrevia(u"php_recusado"_s);
    }
    const auto php = co_await _servidorPhp(raizReal);
    co_return Aberta{enderecoDe(php->porta, php->token, relativo)};
}

QCoro::Task<std::shared_ptr<ServidorPrevia::Php>> ServidorPrevia::_servidorPhp(QString raiz) {
    if (const auto pendente = _phpsIniciando.value(raiz)) {
        QFuture<void> futuro = pendente->futuro;
        co_await futuro;
        if (pendente->erro) std::rethrow_exception(pendente->erro);
        co_return assincrono::copia(pendente->php);
    }
    auto inicio = std::make_shared<Inicio>();
    inicio->futuro = inicio->promessa.future();
    inicio->promessa.start();
    _phpsIniciando.insert(raiz, inicio);
    try {
        inicio->php = co_await _criarOuReusarServidorPhp(raiz);
    } catch (...) {
        inicio->erro = std::current_exception();
    }
    if (_phpsIniciando.value(raiz) == inicio) _phpsIniciando.remove(raiz);
    inicio->promessa.finish();
    if (inicio->erro) std::rethrow_exception(inicio->erro);
    co_return assincrono::copia(inicio->php);
}

QCoro::Task<std::optional<QString>> ServidorPrevia::_localizarPhp() {
    // What `which` would answer, without a process: a name on the PATH, or a path itself.
    const QString achado = QStandardPaths::findExecutable(programaPhp);
    if (achado.isEmpty()) co_return std::nullopt;
    co_return achado;
}

QCoro::Task<bool> ServidorPrevia::_portaAtiva(std::shared_ptr<Php> php) {
    // Not only that something listens on the port: that it is the process started here. The
    // port was free when picked, but another program could have taken it before PHP did.
    QTcpSocket s;
    const QByteArray desafio = cifra::aleatorios(16).toHex();
    const QHostAddress local(QHostAddress::LocalHost);
    auto socket = qCoro(s);
    const bool ligou = co_await socket.connectToHost(local, php->porta, QIODevice::ReadWrite,
                                                     std::chrono::milliseconds(250));
    if (!ligou) co_return false;
    const QByteArray pedido = "GET /.lumora-ping?n=" + desafio +
                              " HTTP/1.0\r\nHost: 127.0.0.1:" + QByteArray::number(php->porta) + "\r\n\r\n";
    s.write(pedido);
    QByteArray resposta;
    for (int i = 0; i < 20 && resposta.size() < 16 * 1024; ++i) {
        const QByteArray pedaco = co_await socket.readAll(std::chrono::milliseconds(250));
        if (pedaco.isEmpty() && s.state() != QAbstractSocket::ConnectedState) break;
        resposta += pedaco;
        if (s.state() != QAbstractSocket::ConnectedState) break;
    }
    s.abort();
    const QByteArray esperado =
        QMessageAuthenticationCode::hash(desafio, php->sinal, QCryptographicHash::Sha256).toHex();
    const qsizetype corpo = resposta.indexOf("\r\n\r\n");
    co_return corpo >= 0 &&
        servidor_previa::iguaisEmTempoConstante(resposta.mid(corpo + 4).trimmed(), esperado);
}

QCoro::Task<> ServidorPrevia::_pararPhp(std::shared_ptr<Php> php) {
    if (php->processo) co_await php->processo->parar(2'000, 2'000);
    QFile::remove(php->roteador);
    QDir().rmdir(php->pasta);
}

QCoro::Task<std::shared_ptr<ServidorPrevia::Php>> ServidorPrevia::_criarOuReusarServidorPhp(QString raiz) {
    if (const auto atual = _phps.value(raiz)) {
        if (co_await _portaAtiva(atual)) co_return atual;
        _phps.remove(raiz);
        co_await _pararPhp(atual);
    }
    const std::optional<QString> programa = co_await _localizarPhp();
    if (!programa) throw FalhaServidorPrevia(u"php_nao_instalado"_s);

    auto php = std::make_shared<Php>();
    php->token = _novoSegredo();
    php->sinal = cifra::aleatorios(24).toHex();
    // The router lives in a folder only this user can enter: no other user of the computer
    // can swap it before PHP reads it.
    QByteArray modelo = QFile::encodeName(QDir::tempPath() + u"/lumora-preview-XXXXXX"_s);
    if (!::mkdtemp(modelo.data()))
        throw std::runtime_error("não consegui criar a pasta do roteador da prévia");
    ::chmod(modelo.constData(), 0700);
    php->pasta = QFile::decodeName(modelo);
    php->roteador = php->pasta + u"/lumora-preview-"_s + _novoSegredo() + u".php"_s;
    {
        QFile f(php->roteador);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(_textoDoRoteador().toUtf8()) < 0 ||
            !f.flush()) {
            f.close();
            QFile::remove(php->roteador);
            QDir().rmdir(php->pasta);
            throw std::runtime_error("não consegui gravar o roteador da prévia");
        }
    }
    {
        QTcpServer escolha;
        if (!escolha.listen(QHostAddress::LocalHost, 0)) {
            QFile::remove(php->roteador);
            QDir().rmdir(php->pasta);
            throw std::runtime_error("não consegui escolher uma porta para a prévia PHP");
        }
        php->porta = escolha.serverPort();
    }
    nucleo::Pedido pedido;
    pedido.programa = *programa;
    pedido.argumentos = {u"-S"_s, u"127.0.0.1:"_s + QString::number(php->porta), u"-t"_s, raiz,
                         php->roteador};
    pedido.pasta = raiz;
    pedido.ambiente.insert(u"LUMORA_PREVIEW_TOKEN"_s, php->token);
    pedido.ambiente.insert(u"LUMORA_PREVIEW_COOKIE"_s, _nomeCookie(php->porta));
    pedido.ambiente.insert(u"LUMORA_PREVIEW_ROOT"_s, raiz);
    pedido.ambiente.insert(u"LUMORA_PREVIEW_PORT"_s, QString::number(php->porta));
    pedido.ambiente.insert(u"LUMORA_PREVIEW_PING"_s, QString::fromLatin1(php->sinal));
    pedido.canais = QProcess::MergedChannels;
    php->processo = std::make_unique<nucleo::Processo>(std::move(pedido));
    nucleo::Processo* filho = php->processo.get();
    // The server's log is not kept: it is dropped as it comes.
    QObject::connect(filho, &nucleo::Processo::saidaPronta, filho,
                     [filho] { filho->descartar(nucleo::CanalDoFilho::Saida); });
    if (!co_await php->processo->iniciar()) {
        const QString erro = php->processo->erroDeInicio();
        QFile::remove(php->roteador);
        QDir().rmdir(php->pasta);
        throw std::runtime_error(erro.toStdString());
    }
    _phps.insert(raiz, php);
    for (int i = 0; i < 30; ++i) {
        if (co_await _portaAtiva(php)) co_return php;
        if (!filho->rodando()) break;
        co_await relogio::esperar(100);
    }
    if (_phps.value(raiz) == php) _phps.remove(raiz);
    co_await _pararPhp(php);
    throw FalhaServidorPrevia(u"php_nao_iniciou"_s);
}

QCoro::Task<> ServidorPrevia::encerrar() {
    const auto pendentes = _phpsIniciando.values();
    for (const auto& pendente : pendentes) {
        QFuture<void> futuro = pendente->futuro;
        co_await futuro;
    }
    _phpsIniciando.clear();
    const auto estaticos = std::exchange(_estaticos, {});
    for (const auto& s : estaticos)
        s->http.fechar();
    const auto phps = std::exchange(_phps, {});
    for (const auto& php : phps)
        co_await _pararPhp(php);
    Previa::apagarCopiasAvulsas();
}

QList<qint64> ServidorPrevia::processosPhpParaTeste() const {
    QList<qint64> ids;
    for (const auto& php : _phps)
        if (php->processo && php->processo->rodando()) ids << php->processo->pid();
    return ids;
}

QStringList ServidorPrevia::roteadoresParaTeste() const {
    QStringList r;
    for (const auto& php : _phps)
        r << php->roteador;
    return r;
}

QString ServidorPrevia::_textoDoRoteador() {
    return uR"php(<?php
// Router of a local preview: only requests that carry the session's token are served, and
// only regular files inside the root.
$token = (string) getenv('LUMORA_PREVIEW_TOKEN');
$cookie = (string) getenv('LUMORA_PREVIEW_COOKIE');
$sinal = (string) getenv('LUMORA_PREVIEW_PING');
$raiz = realpath((string) getenv('LUMORA_PREVIEW_ROOT'));
// Only this machine's names for this port: a page whose own name was pointed here reads nothing.
$porta = (string) getenv('LUMORA_PREVIEW_PORT');
$host = strtolower((string) ($_SERVER['HTTP_HOST'] ?? ''));
if ($porta === '' || ($host !== '127.0.0.1:' . $porta && $host !== 'localhost:' . $porta)) {
    http_response_code(403);
    exit;
}
$uri = $_SERVER['REQUEST_URI'] ?? '/';
$caminho = rawurldecode((string) (parse_url($uri, PHP_URL_PATH) ?? '/'));
if ($caminho === '') $caminho = '/';
if ($sinal !== '' && $caminho === '/.lumora-ping') {
    header('Content-Type: text/plain');
    echo hash_hmac('sha256', (string) ($_GET['n'] ?? ''), $sinal);
    exit;
}
$prefixo = $token !== '' && ($caminho === '/' . $token || str_starts_with($caminho, '/' . $token . '/'));
$autorizado = $prefixo || ($token !== '' && hash_equals($token, (string) ($_COOKIE[$cookie] ?? '')));
if (!$autorizado || $raiz === false) {
    http_response_code(404);
    exit;
}
setcookie($cookie, $token, ['path' => '/', 'httponly' => true, 'samesite' => 'Strict']);
if ($prefixo) {
    $caminho = substr($caminho, strlen('/' . $token));
    if ($caminho === '') $caminho = '/';
}
$sep = DIRECTORY_SEPARATOR;
$relativo = ltrim(str_replace(['/', '\\'], $sep, $caminho), $sep);
foreach (explode($sep, $relativo) as $segmento) {
    if ($segmento !== '' && $segmento[0] === '.') {
        http_response_code(404);
        exit;
    }
}
$candidato = realpath($raiz . $sep . $relativo);
$igual = fn($a, $b) => $sep === '\\' ? strcasecmp($a, $b) === 0 : $a === $b;
$abaixo = fn($a, $b) => $sep === '\\' ? stripos($a, $b) === 0 : str_starts_with($a, $b);
if ($candidato === false || !($igual($candidato, $raiz) || $abaixo($candidato, $raiz . $sep)) || !is_file($candidato)) {
    http_response_code(404);
    exit;
}
// The same rule for where links lead: a plain name that resolves to a dot file or into a dot
// folder is not served either.
foreach (explode($sep, substr($candidato, strlen($raiz))) as $segmento) {
    if ($segmento !== '' && $segmento[0] === '.') {
        http_response_code(404);
        exit;
    }
}
if (preg_match('/\.(php|phtml)$/i', $candidato)) {
    $_SERVER['SCRIPT_FILENAME'] = $candidato;
    $_SERVER['SCRIPT_NAME'] = $caminho;
    $_SERVER['PHP_SELF'] = $caminho;
    chdir(dirname($candidato));
    require $candidato;
    exit;
}
$tipos = [
    'css' => 'text/css; charset=utf-8', 'js' => 'text/javascript; charset=utf-8',
    'mjs' => 'text/javascript; charset=utf-8', 'html' => 'text/html; charset=utf-8',
    'htm' => 'text/html; charset=utf-8', 'json' => 'application/json; charset=utf-8',
    'svg' => 'image/svg+xml', 'png' => 'image/png', 'jpg' => 'image/jpeg', 'jpeg' => 'image/jpeg',
    'gif' => 'image/gif', 'webp' => 'image/webp', 'ico' => 'image/x-icon', 'wasm' => 'application/wasm',
];
$ext = strtolower(pathinfo($candidato, PATHINFO_EXTENSION));
header('Content-Type: ' . ($tipos[$ext] ?? 'application/octet-stream'));
readfile($candidato);
exit;
)php"_s;
}

namespace servidor_previa {

bool iguaisEmTempoConstante(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diferenca = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diferenca |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diferenca == 0;
}

QString mensagemFalhaServidorPrevia(const FalhaServidorPrevia& falha) {
    const QString& c = falha.codigo;
    if (c == u"php_nao_instalado")
        return u"PHP não está instalado neste aparelho. Instale o PHP para executar a prévia."_s;
    if (c == u"php_recusado")
        return u"A prévia PHP executa o código do projeto neste aparelho: libere os comandos deste "
               u"computador em "
               u"Ajustes → Permissões."_s;
    if (c == u"php_nao_salvo")
        return u"Salve o arquivo PHP antes de abrir a prévia, para executar exatamente o conteúdo do projeto."_s;
    if (c == u"php_projeto_nao_local")
        return u"A prévia PHP precisa de um projeto local neste aparelho. Projetos SSH ou de rede continuam disponíveis no editor."_s;
    if (c == u"php_nao_iniciou")
        return u"O PHP está instalado, mas o servidor local de prévia não iniciou."_s;
    if (c == u"arquivo_fora_do_projeto")
        return u"O arquivo está fora da pasta do projeto e não pode ser servido."_s;
    if (c == u"arquivo_inexistente") return u"O arquivo da prévia não existe mais."_s;
    if (c == u"raiz_inexistente") return u"A pasta do projeto não existe mais neste aparelho."_s;
    return u"Não consegui iniciar a prévia local ("_s + c + u")."_s;
}

} // namespace servidor_previa
