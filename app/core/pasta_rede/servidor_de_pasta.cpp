#include "core/pasta_rede/servidor_de_pasta.h"

#include "core/base/assincrono.h"
#include "core/base/cifra.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/trabalho.h"
#include "core/pasta_rede/cliente_de_pasta.h"
#include "core/pasta_rede/troca_de_codigo.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/projetos/git_do_projeto.h"
#include "core/projetos/metricas_projeto.h"
#include "core/rede/servidor_http.h"
#include "core/tarefas/missao_longa.h"
#include "core/texto/caminhos_publicaveis.h"
#include "data/store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUdpSocket>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using servidor_http::PedidoAoServidorHttp;
using servidor_http::RespostaDoServidorHttp;

namespace pasta_rede {

void erroDoSocketDeProcura(const QString& erro) {
    depuracao::escrever(u"[pasta-rede] socket da procura: "_s + erro);
}

QString canonico(const QString& caminho) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(caminho));
}

} // namespace pasta_rede

namespace {

using nucleo::Cerca;
using nucleo::Descritor;
using nucleo::ForaDaCerca;
using nucleo::MotivoDaRecusa;
using pasta_rede::canonico;

QString ultimoSegmento(const QString& caminho) {
    const QString limpo = QDir::cleanPath(caminho);
    const qsizetype barra = limpo.lastIndexOf(u'/');
    return barra < 0 ? limpo : limpo.mid(barra + 1);
}

// Equal texts compared in a time that does not depend on where they differ.
bool mesmaChave(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    ushort acumulado = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        acumulado |= a[i].unicode() ^ b[i].unicode();
    return acumulado == 0;
}

QByteArray comoJson(const Json& v) {
    return json::bytes(v);
}

void responderVazio(RespostaDoServidorHttp* r, int status) {
    if (r && !r->iniciada()) r->responder(status, {}, {});
}

QString parametro(const PedidoAoServidorHttp& p, const QString& chave) {
    return p.consulta.queryItemValue(chave, QUrl::FullyDecoded);
}

// The status answered for a failure inside a route.
struct Falha : std::runtime_error {
    int status;
    explicit Falha(int s) : std::runtime_error("status " + std::to_string(s)), status(s) {}
};

// The status answered for a path the fence refused: nothing there (or the wrong kind of
// entry) is 404, an entry in the way 409, anything that leads out or may not be touched 403.
int statusDaRecusa(const ForaDaCerca& e) {
    switch (e.codigo()) {
    case MotivoDaRecusa::ausente:
    case MotivoDaRecusa::naoEArquivo:
    case MotivoDaRecusa::naoEPasta:
        return 404;
    case MotivoDaRecusa::jaExiste:
        return 409;
    case MotivoDaRecusa::raizIndisponivel:
    case MotivoDaRecusa::sistema:
        return 500;
    case MotivoDaRecusa::vazio:
    case MotivoDaRecusa::nulo:
    case MotivoDaRecusa::controle:
    case MotivoDaRecusa::fora:
    case MotivoDaRecusa::link:
    case MotivoDaRecusa::eLink:
    case MotivoDaRecusa::especial:
    case MotivoDaRecusa::raiz:
    case MotivoDaRecusa::regra:
        return 403;
    }
    return 403;
}

// The lower-case hexadecimal SHA-256 of a text's UTF-8 bytes.
QByteArray sha256(const QString& texto) {
    return QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha256).toHex();
}

// ---- Paths under the fence (worker threads)

// The folder and the name of a relative form other than ".".
std::pair<QString, QString> paiENome(const QString& relativo) {
    const qsizetype barra = relativo.lastIndexOf(u'/');
    if (barra < 0) return {u"."_s, relativo};
    return {relativo.left(barra), relativo.mid(barra + 1)};
}

// `relativo` (a checked relative form) as an absolute path under `raiz`.
QString absolutoSob(const QString& raiz, const QString& relativo) {
    if (relativo == u".") return raiz;
    return raiz == u"/" ? QString(u'/' + relativo) : QString(raiz + u'/' + relativo);
}

// The entry itself at `relativo`, a link not followed, its folder opened through the fence;
// none when nothing is there.
std::optional<struct stat> entradaSemSeguir(const Cerca& cerca, const QString& relativo) {
    struct stat st{};
    if (relativo == u".") {
        const Descritor raiz = cerca.abrirPasta(relativo);
        if (::fstat(raiz.fd(), &st) != 0) throw ForaDaCerca(MotivoDaRecusa::sistema, relativo, errno);
        return st;
    }
    const auto [pai, nome] = paiENome(relativo);
    const Descritor pasta = cerca.abrirPasta(pai);
    if (::fstatat(pasta.fd(), QFile::encodeName(nome).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) return st;
    if (errno == ENOENT) return std::nullopt;
    throw ForaDaCerca(MotivoDaRecusa::sistema, relativo, errno);
}

// The entries of a folder the fence opened (taken over and closed here), each as it is
// itself, links not followed.
QList<std::pair<QString, struct stat>> entradasDe(Descritor pasta) {
    QList<std::pair<QString, struct stat>> r;
    DIR* d = ::fdopendir(pasta.fd());
    if (!d) throw ForaDaCerca(MotivoDaRecusa::sistema, QString(), errno);
    pasta.liberar();
    while (const dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        struct stat st{};
        if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        r.append({QFile::decodeName(e->d_name), st});
    }
    ::closedir(d);
    return r;
}

// ---- The reference budget: every step runs on a worker thread under the time left.

class Prazo {
public:
    explicit Prazo(qint64 ms) : _ms(ms) { _relogio.start(); }
    qint64 restanteMs() const { return _ms - _relogio.elapsed(); }
    // Runs `f` off the interface thread; past the time left the step fails with the
    // time-out (the worker finishes on its own and its result is dropped).
    template <typename F> auto fazer(F f) -> QCoro::Task<decltype(f())> {
        using T = decltype(f());
        const qint64 resta = restanteMs();
        if (resta <= 0) throw ErroDePrazo(u"reference_timeout"_s);
        auto tarefa = [](F g) -> QCoro::Task<T> {
            co_return co_await nucleo::executar(
                [g = std::move(g)](nucleo::Andamento&) mutable { return g(); });
        }(std::move(f));
        std::optional<T> r = co_await espera_com_prazo::comPrazo(std::move(tarefa), resta);
        if (!r) throw ErroDePrazo(u"reference_timeout"_s);
        co_return std::move(*r);
    }

private:
    qint64 _ms;
    QElapsedTimer _relogio;
};

[[noreturn]] void recusarReferencia(const char* codigo) {
    throw json::ErroDeFormato(codigo);
}

struct Estado {
    bool regular = false;
    qint64 tamanho = 0;
    qint64 modificadoNs = 0;
    dev_t dispositivo = 0;
    ino_t inode = 0;
    bool operator==(const Estado&) const = default;
};

Estado estadoDe(const Descritor& d) {
    struct stat st{};
    Estado e;
    if (::fstat(d.fd(), &st) != 0) return e;
    e.regular = S_ISREG(st.st_mode);
    e.tamanho = qint64(st.st_size);
    e.modificadoNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    e.dispositivo = st.st_dev;
    e.inode = st.st_ino;
    return e;
}

// The fence of a reference root inside the share: the root as the device wrote it must lie
// in the share and resolve, through the share's fence, to a folder there; beneath it only
// publishable paths are reached. `alvo` (as the device wrote it, under the share) is given
// back relative to the reference root.
struct CercaDaReferencia {
    std::shared_ptr<const Cerca> cerca;
    // The reference root's real path relative to the share, and `alvo` relative to the root.
    QString raizReal;
    QString alvo;
};

CercaDaReferencia cercaDaReferencia(const Cerca& compartilhada, const QString& raizDaReferencia,
                                    const QString& alvo) {
    try {
        const QString escrita = compartilhada.relativo(raizDaReferencia);
        const QString doAlvo = compartilhada.relativo(alvo);
        const std::optional<QString> sob = Cerca::abaixo(escrita, doAlvo);
        if (!sob) recusarReferencia("reference_outside_project");
        const QString dentro = *sob;
        CercaDaReferencia r;
        r.raizReal = compartilhada.real(escrita);
        // Opened as a folder beneath the share first: the root of the new fence is then a
        // real folder of the share, and is proved to be one again once opened.
        compartilhada.abrirPasta(r.raizReal);
        const auto publicavel = [](const QString& relativo) {
            return relativo != u"." && !caminhos_publicaveis::publicavel(relativo);
        };
        r.cerca =
            std::make_shared<const Cerca>(absolutoSob(compartilhada.raizReal(), r.raizReal), publicavel);
        if (!Cerca::dentro(compartilhada.raizReal(), r.cerca->raizReal()))
            recusarReferencia("reference_outside_project");
        r.alvo = dentro;
        return r;
    } catch (const ForaDaCerca&) {
        recusarReferencia("reference_outside_project");
    }
}

// ---- The search walk

struct Busca {
    QRegularExpression re;
    // The searched folder as the device named it; results are paths under it.
    QString base;
    int teto;
    int entradas = 0;
    QStringList achados;
};

// `pasta` was opened beneath the fence; every folder below it is opened from it without
// following a link, so the walk never leaves it.
void andar(Descritor pasta, const QString& relativo, Busca& b) {
    if (b.achados.size() >= b.teto) return;
    const int fd = pasta.fd();
    DIR* d = ::fdopendir(fd);
    if (!d) return;
    pasta.liberar();
    QList<std::pair<QString, bool>> entradas;
    while (const dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (b.achados.size() >= b.teto || ++b.entradas > ServidorDePasta::kEntradasDaBusca) break;
        struct stat st{};
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const QString nome = QFile::decodeName(e->d_name);
        const QString rel = relativo.isEmpty() ? nome : relativo + u'/' + nome;
        if (S_ISDIR(st.st_mode)) {
            // The folders every other search of the system skips.
            if (arquivos_do_projeto::pastaIgnorada(nome)) continue;
            Descritor filha(::openat(fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (filha.valido()) andar(std::move(filha), rel, b);
        } else if (S_ISREG(st.st_mode)) {
            if (b.re.match(rel).hasMatch()) b.achados << b.base + u'/' + rel;
        }
    }
    ::closedir(d);
}

} // namespace

// ---- The task source of this process

FonteDasTarefasDaPasta FonteDasTarefasDaPasta::padrao(AnfitriaoDaPasta& anfitriao) {
    FonteDasTarefasDaPasta f;
    f.donoDasTarefas = [&anfitriao] { return anfitriao.store().chaveDoDonoDasTarefas(); };
    f.compartilharMetricas = [&anfitriao] { return anfitriao.store().compartilharMetricasCodigo(); };
    f.tarefasDaConta = [&anfitriao] { return anfitriao.tarefas().daContaAtual(); };
    f.amostras = [&anfitriao](const Tarefa& t) { return anfitriao.recursosDasTarefas().de(t.id); };
    f.conversaVisivel = [&anfitriao](const QString& id) { return anfitriao.tarefas().conversaVisivel(id); };
    f.missaoDaConversa = [&anfitriao](const QString& id) -> std::optional<MissaoNaPasta> {
        const std::optional<MissaoLonga> m = anfitriao.missoesLongas().daConversa(id);
        if (!m) return std::nullopt;
        MissaoNaPasta r;
        r.estado = QString::fromLatin1(estadoMissaoNome(m->estado));
        r.ciclo = m->ciclo;
        r.total = m->tarefas.size();
        for (const TarefaDaMissao& t : m->tarefas)
            if (t.terminouEm && t.ok) ++r.concluidas;
        return r;
    };
    return f;
}

// ---- Lifecycle

struct ServidorDePasta::TrocaAberta {
    std::unique_ptr<pasta_rede::TrocaDeCodigo> troca;
    qint64 venceEm = 0;
};

ServidorDePasta::ServidorDePasta(AnfitriaoDaPasta& anfitriao)
    : _anfitriao(anfitriao), _fonte(FonteDasTarefasDaPasta::padrao(anfitriao)) {
    // A code that ran out is replaced at once, so the sharing panel never shows a dead one.
    connect(&_vencimentoDoCodigo, &relogio::Temporizador::disparou, this, [this] {
        if (_raiz.isEmpty()) return;
        _novoCodigo();
        _mudou();
    });
}

int ServidorDePasta::porta() const {
    return _servidorHttp ? int(_servidorHttp->porta()) : 0;
}

int ServidorDePasta::portaDaProcura() const {
    return _udp ? int(_udp->localPort()) : 0;
}

QString ServidorDePasta::aparelho() const {
    return _opcoes.aparelho.isEmpty() ? QSysInfo::machineHostName() : _opcoes.aparelho;
}

void ServidorDePasta::_mudou() {
    ++_estado;
    Q_EMIT mudou();
}

QByteArray ServidorDePasta::impressao() const {
    return _servidorHttp && _identidade ? _identidade->impressao() : QByteArray();
}

void ServidorDePasta::_novoCodigo() {
    // Drawn below 900,000 and moved up: always six digits, never a leading zero.
    _codigo = QString::number(100'000 + QRandomGenerator::system()->bounded(900'000));
    _codigoVenceEm = relogio::agoraMs() + kValidadeDoCodigoMs;
    _vencimentoDoCodigo.iniciar(kValidadeDoCodigoMs);
    _tentativasErradas = 0;
}

void ServidorDePasta::_renovarSeVenceu() {
    if (_raiz.isEmpty() || relogio::agoraMs() < _codigoVenceEm) return;
    _novoCodigo();
    _mudou();
}

QCoro::Task<QString> ServidorDePasta::ligar(QString pasta) {
    co_await desligar();
    const QString dono = _fonte.donoDasTarefas ? _fonte.donoDasTarefas() : QString();
    if (!QFileInfo(pasta).isDir()) throw ErroDePasta(u"Essa pasta não existe mais aqui."_s);
    const QString raiz = canonico(pasta);
    // Every path a device names is resolved beneath this folder, opened once for the share.
    std::shared_ptr<const Cerca> cerca;
    try {
        cerca = std::make_shared<const Cerca>(raiz);
    } catch (const ForaDaCerca&) {
        throw ErroDePasta(u"Essa pasta não existe mais aqui."_s);
    }
    if (_opcoes.identidade) {
        _identidade = _opcoes.identidade;
    } else if (!_identidade) {
        try {
            _identidade = pasta_rede::identidadeDoAparelho();
        } catch (const std::exception& e) {
            depuracao::escrever(u"[pasta-rede] identidade: "_s + QString::fromUtf8(e.what()));
            throw ErroDePasta(u"Não consegui abrir a porta do compartilhamento neste computador."_s);
        }
    }
    auto servidor = std::make_unique<servidor_http::ServidorHttp>();
    servidor_http::LimitesDoServidorHttp limites;
    limites.corpoMaximo = kCorpoDaGravacao;
    // The body of pairing, and of anyone without the key, is capped from its head: an
    // unpaired sender cannot make this computer hold more than a few KiB.
    limites.corpoMaximoDoPedido = [this](const PedidoAoServidorHttp& p) -> qint64 {
        if (p.caminho == u"/gravar"_s && _autorizado(p)) return kCorpoDaGravacao;
        return kCorpoDoPareamento;
    };
    servidor->definirLimites(limites);
    servidor->definirTls(_identidade->configuracaoDeServidor());
    servidor->rotaPadrao([this](const PedidoAoServidorHttp& p, RespostaDoServidorHttp* r) {
        assincrono::soltar(_atender(p, QPointer<RespostaDoServidorHttp>(r)), u"[pasta-rede] pedido: "_s);
    });
    if (!servidor->ouvir(_opcoes.enderecoHttp, 0))
        throw ErroDePasta(u"Não consegui abrir a porta do compartilhamento neste computador."_s);
    _raiz = raiz;
    _cerca = std::move(cerca);
    // One key for the whole share: a new code (run out, used, or replaced after wrong
    // ones) never cuts the devices already paired.
    _chave = QString::fromLatin1(
        cifra::aleatorios(12).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    _novoCodigo();
    _donoDasTarefas = dono;
    _servidorHttp = std::move(servidor);
    _abrirProcura();
    _mudou();
    // A copy: the promise takes what it is given by moving from it.
    const QString novo = _codigo;
    co_return novo;
}

QCoro::Task<> ServidorDePasta::desligar() {
    if (_servidorHttp) {
        _servidorHttp->fechar();
        // Connections in flight go with the server.
        _servidorHttp.reset();
    }
    if (_udp) {
        _udp->close();
        _udp.reset();
    }
    _raiz.clear();
    _cerca.reset();
    _codigo.clear();
    _vencimentoDoCodigo.parar();
    _codigoVenceEm = 0;
    _chave.clear();
    _trocas.clear();
    _donoDasTarefas.clear();
    _tentativasErradas = 0;
    _pausaAte = 0;
    _proximaPausaMs = kPausaDoPareamentoMs;
    _mudou();
    co_return;
}

// ---- Discovery

void ServidorDePasta::_abrirProcura() {
    auto udp = std::make_unique<QUdpSocket>();
    if (!udp->bind(_opcoes.enderecoProcura, _opcoes.portaDaProcura,
                   QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        depuracao::escrever(u"[pasta-rede] sem porta de procura: "_s + udp->errorString());
        return;
    }
    QUdpSocket* u = udp.get();
    connect(u, &QUdpSocket::errorOccurred, u, [u] { pasta_rede::erroDoSocketDeProcura(u->errorString()); });
    connect(u, &QUdpSocket::readyRead, this, &ServidorDePasta::_aoDatagrama);
    _udp = std::move(udp);
}

void ServidorDePasta::_aoDatagrama() {
    while (_udp && _udp->hasPendingDatagrams()) {
        const QNetworkDatagram d = _udp->receiveDatagram(512);
        if (!d.isValid() || !_servidorHttp) continue;
        const QString texto = QString::fromUtf8(d.data()).trimmed();
        if (texto != QLatin1String(pasta_rede::kProcura)) continue;
        Json resposta = Json::object();
        resposta["aparelho"] = json::js(aparelho());
        resposta["pasta"] = json::js(ultimoSegmento(_raiz));
        resposta["porta"] = porta();
        if (_udp->writeDatagram(comoJson(resposta), d.senderAddress(), quint16(d.senderPort())) < 0)
            depuracao::escrever(u"[pasta-rede] resposta da procura: "_s + _udp->errorString());
    }
}

// ---- Requests

bool ServidorDePasta::_autorizado(const PedidoAoServidorHttp& pedido) const {
    if (_chave.isEmpty()) return false;
    const QByteArray valor = pedido.cabecalho("authorization");
    if (!valor.startsWith("Bearer ")) return false;
    return mesmaChave(QString::fromUtf8(valor.mid(7)), _chave);
}

namespace {

QByteArray base64(const QByteArray& b) {
    return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// The bytes of a base64url text field; none when missing or malformed.
std::optional<QByteArray> bytesDoCampo(const Json& corpo, const char* nome) {
    const Json* v = json::campo(corpo, nome);
    if (!v || !v->is_string()) return std::nullopt;
    const auto r = QByteArray::fromBase64Encoding(
        json::qs(*v).toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return std::nullopt;
    return *r;
}

} // namespace

void ServidorDePasta::_parear(const PedidoAoServidorHttp& pedido, RespostaDoServidorHttp* r) {
    if (!_servidorHttp || !_identidade) return responderVazio(r, 503);
    const qint64 agora = relogio::agoraMs();
    for (auto it = _trocas.begin(); it != _trocas.end();)
        it = (*it)->venceEm <= agora ? _trocas.erase(it) : std::next(it);
    const std::optional<Json> corpo = json::tentarLer(QString::fromUtf8(pedido.corpo));
    if (!corpo || !corpo->is_object()) return responderVazio(r, 400);

    // Second step: the device proves it derived the same secret; only then the key.
    if (const Json* sessao = json::campo(*corpo, "sessao")) {
        const QString id = sessao->is_string() ? json::qs(*sessao) : QString();
        const std::shared_ptr<TrocaAberta> aberta = _trocas.take(id);
        const std::optional<QByteArray> prova = bytesDoCampo(*corpo, "confirmacao");
        if (!aberta || !prova || !pasta_rede::mesmosBytes(*prova, aberta->troca->confirmacaoDoCliente()))
            return responderVazio(r, 403);
        // Whoever confirms holds the code from the screen: the pauses are over.
        _tentativasErradas = 0;
        _pausaAte = 0;
        _proximaPausaMs = kPausaDoPareamentoMs;
        Json j = Json::object();
        j["chave"] = json::js(_chave);
        j["aparelho"] = json::js(aparelho());
        j["raiz"] = json::js(_raiz);
        j["pasta"] = json::js(ultimoSegmento(_raiz));
        r->responder(200, comoJson(j));
        // The code served its pairing: the exchanges begun with it go, and a new one shows.
        _trocas.clear();
        _novoCodigo();
        _mudou();
        return;
    }

    // First step: a new exchange with the code in force.
    if (agora < _pausaAte) return responderVazio(r, 429);
    const std::optional<QByteArray> dele = bytesDoCampo(*corpo, "troca");
    // A device that sends the code itself predates the exchange; the code never travels.
    if (!dele) return responderVazio(r, 400);
    if (_trocas.size() >= kTrocasAbertas) return responderVazio(r, 429);
    _renovarSeVenceu();
    auto aberta = std::make_shared<TrocaAberta>();
    aberta->troca =
        std::make_unique<pasta_rede::TrocaDeCodigo>(pasta_rede::TrocaDeCodigo::Papel::servidor, _codigo);
    aberta->venceEm = agora + kPrazoDaTrocaMs;
    if (!aberta->troca->concluir(*dele, _identidade->impressao())) return responderVazio(r, 400);
    // Every exchange tests one guess of the code, whether or not its device confirms: each
    // counts until one pairs.
    if (++_tentativasErradas >= 3) {
        _novoCodigo();
        _pausaAte = agora + _proximaPausaMs;
        _proximaPausaMs = std::min(_proximaPausaMs * 2, kPausaMaximaDoPareamentoMs);
        _mudou();
    }
    const QString id = QString::fromLatin1(base64(cifra::aleatorios(12)));
    Json j = Json::object();
    j["sessao"] = json::js(id);
    j["troca"] = json::js(QString::fromLatin1(base64(aberta->troca->mensagem())));
    j["confirmacao"] = json::js(QString::fromLatin1(base64(aberta->troca->confirmacaoDoServidor())));
    _trocas.insert(id, std::move(aberta));
    r->responder(200, comoJson(j));
}

QCoro::Task<> ServidorDePasta::_atender(PedidoAoServidorHttp pedido, QPointer<RespostaDoServidorHttp> r) {
    if (pedido.caminho == u"/parear"_s) {
        if (r) _parear(pedido, r);
        co_return;
    }
    if (!_autorizado(pedido)) {
        responderVazio(r, 401);
        co_return;
    }
    try {
        co_await _rota(pedido, r);
    } catch (const Falha& f) {
        responderVazio(r, f.status);
    } catch (const ForaDaCerca& e) {
        if (r && !r->iniciada())
            responderVazio(r, statusDaRecusa(e));
        else if (r)
            r->fecharSemResposta();
    } catch (...) {
        depuracao::escrever(u"[pasta-rede] "_s + pedido.caminho + u": "_s +
                            depuracao::textoDoErro(std::current_exception()));
        if (r && !r->iniciada())
            responderVazio(r, 500);
        else if (r)
            r->fecharSemResposta();
    }
}

QCoro::Task<> ServidorDePasta::_rota(const PedidoAoServidorHttp& p, QPointer<RespostaDoServidorHttp> r) {
    const QString rota = p.caminho;
    // The share's fence as it was when the request came: a share stopped or moved meanwhile
    // never receives what this request does.
    const std::shared_ptr<const Cerca> cerca = _cerca;
    if (!cerca) throw Falha(403);
    // The checked relative form of a parameter (empty: the folder itself); a path that
    // leads out is refused here, a link that leads out when the worker opens it.
    const auto confinar = [&cerca](const QString& v) { return cerca->relativo(v.isEmpty() ? u"."_s : v); };
    // A client puts deleted items in the share's trash: the repository the share is in (on
    // this device) keeps that folder out of its commits before anything goes in.
    const auto lixeiraForaDoGit = [&cerca](const QString& relativo) -> QCoro::Task<> {
        const QString lixeira = git_do_projeto::pastaDaLixeira();
        if (relativo != lixeira && !relativo.startsWith(lixeira + u'/')) co_return;
        co_await git_do_projeto::deixarLixeiraForaDoGit(cerca->raizReal());
    };
    const auto ok = [&r](Json extra = Json::object()) {
        Json j = Json::object();
        j["ok"] = true;
        for (auto it = extra.begin(); it != extra.end(); ++it)
            j[it.key()] = it.value();
        if (r) r->responder(200, comoJson(j));
    };

    if (rota == u"/ola"_s) {
        Json j = Json::object();
        j["aparelho"] = json::js(aparelho());
        j["raiz"] = json::js(_raiz);
        j["pasta"] = json::js(ultimoSegmento(_raiz));
        j["resourcesV1"] = true;
        if (r) r->responder(200, comoJson(j));
    } else if (rota == u"/tarefas-recursos"_s) {
        if (r) r->definirCabecalho("cache-control", "no-store");
        if (p.metodo != "GET") throw Falha(405);
        const Json j = co_await recursosDasTarefasParaTeste();
        if (r) r->responder(200, comoJson(j));
    } else if (rota == u"/listar"_s) {
        const QString c = confinar(parametro(p, u"c"_s));
        if (p.consulta.hasQueryItem(u"reference_max_items"_s)) {
            bool numero = false;
            const int n = parametro(p, u"reference_max_items"_s).toInt(&numero);
            const QString raizDaReferencia = parametro(p, u"reference_root"_s);
            if (!numero || n < 1 || n > kItensDaReferencia || raizDaReferencia.isEmpty()) throw Falha(400);
            const Json itens =
                co_await listarReferenciaLimitadaParaTeste(cerca->absoluto(c), raizDaReferencia, n);
            if (!r) co_return;
            r->definirCabecalho("X-Lumora-Reference-Checked", "1");
            r->definirCabecalho("X-Lumora-Reference-Root", sha256(raizDaReferencia));
            Json j = Json::object();
            j["itens"] = itens;
            r->responder(200, comoJson(j));
            co_return;
        }
        auto listar = [cerca, c](nucleo::Andamento&) {
            const QString base = cerca->absoluto(c);
            Json itens = Json::array();
            for (const auto& [nome, st] : entradasDe(cerca->abrirPasta(c))) {
                Json item = Json::object();
                item["nome"] = json::js(nome);
                item["caminho"] = json::js(absolutoSob(base, nome));
                const bool pasta = S_ISDIR(st.st_mode);
                item["pasta"] = pasta;
                qint64 tamanho = pasta ? 0 : qint64(st.st_size);
                // A link counts with its target's length while the fence reaches a file there.
                if (S_ISLNK(st.st_mode)) {
                    tamanho = 0;
                    try {
                        const Descritor alvo = cerca->abrirParaLer(c == u"." ? nome : c + u'/' + nome);
                        struct stat doAlvo{};
                        if (::fstat(alvo.fd(), &doAlvo) == 0) tamanho = qint64(doAlvo.st_size);
                    } catch (const ForaDaCerca&) {
                    }
                }
                item["tamanho"] = tamanho;
                itens.push_back(std::move(item));
            }
            return itens;
        };
        const Json itens = co_await nucleo::executar(std::move(listar));
        Json j = Json::object();
        j["itens"] = itens;
        if (r) r->responder(200, comoJson(j));
    } else if (rota == u"/metricas"_s) {
        const QString c = confinar(parametro(p, u"c"_s));
        const QString real = co_await nucleo::executar(
            [cerca, c](nucleo::Andamento&) { return absolutoSob(cerca->raizReal(), cerca->real(c)); });
        const std::optional<MetricasProjeto> m = co_await metricas_projeto::coletarMetricasProjetoLocal(real);
        if (!m) throw std::runtime_error("pasta ausente");
        if (r) r->responder(200, comoJson(m->paraMapa()));
    } else if (rota == u"/existe"_s) {
        const QString c = confinar(parametro(p, u"c"_s));
        // The entry itself: a link inside the folder exists whatever it points at.
        const bool existe = co_await nucleo::executar([cerca, c](nucleo::Andamento&) {
            try {
                return entradaSemSeguir(*cerca, c).has_value();
            } catch (const ForaDaCerca& e) {
                if (e.codigo() == MotivoDaRecusa::ausente || e.codigo() == MotivoDaRecusa::naoEPasta)
                    return false;
                throw;
            }
        });
        Json j = Json::object();
        j["existe"] = existe;
        if (r) r->responder(200, comoJson(j));
    } else if (rota == u"/ler"_s) {
        const QString c = confinar(parametro(p, u"c"_s));
        if (p.consulta.hasQueryItem(u"reference_max"_s)) {
            bool numero = false;
            const qint64 n = parametro(p, u"reference_max"_s).toLongLong(&numero);
            const QString raizDaReferencia = parametro(p, u"reference_root"_s);
            if (!numero || n < 1 || n > kBytesDaReferencia || raizDaReferencia.isEmpty()) throw Falha(400);
            const QByteArray bytes =
                co_await lerReferenciaLimitadaParaTeste(cerca->absoluto(c), raizDaReferencia, n);
            if (!r) co_return;
            r->definirCabecalho("X-Lumora-Reference-Checked", "1");
            r->definirCabecalho("X-Lumora-Reference-Root", sha256(raizDaReferencia));
            r->responder(200, bytes, "application/octet-stream");
            co_return;
        }
        co_await _ler(cerca, c, r);
    } else if (rota == u"/gravar"_s) {
        const QString c = confinar(parametro(p, u"c"_s));
        const QByteArray corpo = p.corpo;
        // The write and its fsync take as long as the disk does: never on this thread.
        co_await nucleo::executar([cerca, c, corpo](nucleo::Andamento&) {
            nucleo::OpcoesDeGravacao opcoes;
            opcoes.criarPastas = true;
            cerca->gravar(c, corpo, opcoes);
        });
        Json extra = Json::object();
        extra["bytes"] = qint64(corpo.size());
        ok(extra);
    } else if (rota == u"/criar-arquivo"_s) {
        const QString c = confinar(parametro(p, u"c"_s));
        co_await nucleo::executar([cerca, c](nucleo::Andamento&) {
            // Anything there, a link included, is in the way; a missing parent is not made.
            try {
                if (entradaSemSeguir(*cerca, c)) throw Falha(409);
            } catch (const ForaDaCerca& e) {
                if (e.codigo() == MotivoDaRecusa::ausente) throw std::runtime_error("não criei o arquivo");
                throw;
            }
            nucleo::OpcoesDeGravacao opcoes;
            opcoes.somenteNovo = true;
            cerca->gravar(c, QByteArrayView(), opcoes);
        });
        ok();
    } else if (rota == u"/criar-pasta"_s) {
        const QString c = confinar(parametro(p, u"c"_s));
        if (c == u".") throw Falha(409);
        co_await nucleo::executar([cerca, c](nucleo::Andamento&) {
            // One folder: a missing parent is not made.
            const auto [pai, nome] = paiENome(c);
            Descritor pasta;
            try {
                pasta = cerca->abrirPasta(pai);
            } catch (const ForaDaCerca& e) {
                if (e.codigo() == MotivoDaRecusa::ausente) throw std::runtime_error("não criei a pasta");
                throw;
            }
            // Anything there, a link included, is in the way.
            if (::mkdirat(pasta.fd(), QFile::encodeName(nome).constData(), 0777) != 0) {
                if (errno == EEXIST) throw Falha(409);
                throw std::runtime_error(std::string("não criei a pasta: ") + std::strerror(errno));
            }
        });
        co_await lixeiraForaDoGit(c);
        ok();
    } else if (rota == u"/mover"_s) {
        const QString de = confinar(parametro(p, u"de"_s));
        const QString para = confinar(parametro(p, u"para"_s));
        if (de == u".") throw Falha(403);
        co_await lixeiraForaDoGit(para);
        co_await nucleo::executar([cerca, de, para](nucleo::Andamento&) {
            const std::optional<struct stat> st = entradaSemSeguir(*cerca, de);
            if (!st) throw Falha(404);
            if (!S_ISREG(st->st_mode) && !S_ISDIR(st->st_mode) && !S_ISLNK(st->st_mode))
                throw std::runtime_error("tipo de item não suportado");
            if (S_ISDIR(st->st_mode) && Cerca::sob(de, para)) throw Falha(400);
            // The entry itself moves: a link stays a link, whatever it points at; an entry
            // already at the target is never replaced.
            cerca->renomear(de, para, false);
        });
        ok();
    } else if (rota == u"/remover"_s) {
        const QString c = confinar(parametro(p, u"c"_s));
        // A file (or a link, removed itself). Nothing there is 404 and a folder, never
        // removed, is 409: neither is answered as done.
        co_await nucleo::executar([cerca, c](nucleo::Andamento&) {
            try {
                cerca->remover(c);
            } catch (const ForaDaCerca& e) {
                if (e.codigo() == MotivoDaRecusa::naoEArquivo) throw Falha(409);
                throw;
            }
        });
        ok();
    } else if (rota == u"/buscar"_s) {
        const QString c = confinar(parametro(p, u"c"_s));
        const QString re = parametro(p, u"re"_s);
        bool numero = false;
        int teto = parametro(p, u"teto"_s).toInt(&numero);
        if (!numero) teto = 200;
        teto = std::min(teto, kTetoDaBusca);
        Json itens = Json::array();
        if (!re.isEmpty()) {
            QRegularExpression expressao(re);
            if (!expressao.isValid()) throw std::runtime_error("expressão inválida");
            // The walk and the peer's expression run off the interface thread, bounded in
            // found files and in entries looked at.
            auto buscar = [cerca, c, expressao, teto](nucleo::Andamento&) {
                Busca b{expressao, cerca->absoluto(c), teto};
                andar(cerca->abrirPasta(c), QString(), b);
                std::sort(b.achados.begin(), b.achados.end());
                return b.achados;
            };
            const QStringList achados = co_await nucleo::executar(std::move(buscar));
            for (const QString& a : achados) {
                Json item = Json::object();
                item["nome"] = json::js(ultimoSegmento(a));
                item["caminho"] = json::js(a);
                itens.push_back(std::move(item));
            }
        }
        Json j = Json::object();
        j["itens"] = std::move(itens);
        if (r) r->responder(200, comoJson(j));
    } else {
        throw Falha(404);
    }
}

QCoro::Task<> ServidorDePasta::_ler(std::shared_ptr<const Cerca> cerca, QString relativo,
                                    QPointer<RespostaDoServidorHttp> r) {
    struct Aberto {
        std::shared_ptr<Descritor> fd;
        qint64 tamanho = 0;
    };
    const Aberto aberto = co_await nucleo::executar([cerca, relativo](nucleo::Andamento&) {
        Aberto a;
        a.fd = std::make_shared<Descritor>(cerca->abrirParaLer(relativo));
        struct stat st{};
        if (::fstat(a.fd->fd(), &st) != 0) throw ForaDaCerca(MotivoDaRecusa::sistema, relativo, errno);
        a.tamanho = qint64(st.st_size);
        return a;
    });
    if (!r) co_return;
    r->iniciarCorpo(200, aberto.tamanho, "application/octet-stream");
    constexpr qint64 kPedaco = 256 * 1024;
    constexpr qint64 kPendentesMaximos = 1024 * 1024;
    qint64 enviados = 0;
    while (enviados < aberto.tamanho) {
        if (!r) co_return;
        // Waits for the network while the client is slower than the disk: the file is never
        // held whole, whatever its size.
        while (r && r->pendentes() > kPendentesMaximos)
            if (!co_await espera_com_prazo::sinalOuPrazo(r.data(), &RespostaDoServidorHttp::enviou, 30'000)) {
                if (r) r->fecharSemResposta();
                co_return;
            }
        if (!r) co_return;
        const qint64 desejado = std::min(kPedaco, aberto.tamanho - enviados);
        const QByteArray pedaco =
            co_await nucleo::executar([fd = aberto.fd, desejado, enviados](nucleo::Andamento&) {
                QByteArray b(desejado, Qt::Uninitialized);
                qint64 lidos = 0;
                while (lidos < desejado) {
                    const ssize_t k =
                        ::pread(fd->fd(), b.data() + lidos, size_t(desejado - lidos), enviados + lidos);
                    if (k < 0 && errno == EINTR) continue;
                    if (k <= 0) break;
                    lidos += k;
                }
                b.truncate(lidos);
                return b;
            });
        if (!r) co_return;
        if (pedaco.isEmpty()) {
            // The file shrank under the read: the declared length cannot be kept.
            r->fecharSemResposta();
            co_return;
        }
        r->escrever(pedaco);
        enviados += pedaco.size();
    }
    if (r) r->terminar();
}

// ---- Reference reads

QCoro::Task<Json> ServidorDePasta::listarReferenciaLimitadaParaTeste(QString pasta, QString raizDaReferencia,
                                                                     int n) {
    Prazo prazo(kPrazoDaReferenciaMs);
    const std::shared_ptr<const Cerca> cerca = _cerca;
    if (!cerca) recusarReferencia("reference_outside_project");
    struct Resultado {
        CercaDaReferencia ref;
        QString real;
        Json itens = Json::array();
    };
    auto inicio = [cerca, raizDaReferencia, pasta, n] {
        Resultado s;
        s.ref = cercaDaReferencia(*cerca, raizDaReferencia, pasta);
        Descritor d;
        try {
            s.real = s.ref.cerca->real(s.ref.alvo);
            d = s.ref.cerca->abrirPasta(s.real);
        } catch (const ForaDaCerca&) {
            recusarReferencia("reference_outside_project");
        }
        const QString base = absolutoSob(s.ref.cerca->raizReal(), s.real);
        for (const auto& [nome, st] : entradasDe(std::move(d))) {
            if (int(s.itens.size()) >= n) break;
            // Links are never listed.
            if (S_ISLNK(st.st_mode) || !caminhos_publicaveis::publicavel(nome)) continue;
            const bool ehPasta = S_ISDIR(st.st_mode);
            Json item = Json::object();
            item["nome"] = json::js(nome);
            item["caminho"] = json::js(absolutoSob(base, nome));
            item["pasta"] = ehPasta;
            item["tamanho"] = ehPasta ? qint64(0) : qint64(st.st_size);
            s.itens.push_back(std::move(item));
        }
        return s;
    };
    Resultado s = co_await prazo.fazer(inicio);
    // The same real folders once more, when the listing is done.
    auto denovo = [cerca, raizDaReferencia, pasta] {
        try {
            const CercaDaReferencia ref = cercaDaReferencia(*cerca, raizDaReferencia, pasta);
            return QStringList{ref.raizReal, ref.cerca->real(ref.alvo)};
        } catch (const std::exception&) {
            return QStringList();
        }
    };
    const QStringList depois = co_await prazo.fazer(denovo);
    if (depois != QStringList{s.ref.raizReal, s.real}) recusarReferencia("reference_changed");
    co_return s.itens;
}

QCoro::Task<QByteArray> ServidorDePasta::lerReferenciaLimitadaParaTeste(QString arquivo,
                                                                        QString raizDaReferencia, qint64 n) {
    Prazo prazo(kPrazoDaReferenciaMs);
    const std::shared_ptr<const Cerca> cerca = _cerca;
    if (!cerca) recusarReferencia("reference_outside_project");
    struct Resultado {
        CercaDaReferencia ref;
        QString real;
        Estado antes;
        QByteArray bytes;
    };
    auto ler = [cerca, raizDaReferencia, arquivo, n] {
        Resultado s;
        s.ref = cercaDaReferencia(*cerca, raizDaReferencia, arquivo);
        if (s.ref.alvo == u".") recusarReferencia("reference_outside_project");
        Descritor d;
        try {
            s.real = s.ref.cerca->real(s.ref.alvo);
            d = s.ref.cerca->abrirParaLer(s.real);
        } catch (const ForaDaCerca& e) {
            const bool arquivoErrado =
                e.codigo() == MotivoDaRecusa::naoEArquivo || e.codigo() == MotivoDaRecusa::especial;
            recusarReferencia(arquivoErrado ? "reference_too_large" : "reference_outside_project");
        }
        s.antes = estadoDe(d);
        if (!s.antes.regular || s.antes.tamanho > n) recusarReferencia("reference_too_large");
        try {
            s.bytes = nucleo::lerDescritor(d.fd(), n, s.real);
        } catch (const nucleo::LeituraExcedida&) {
            recusarReferencia("reference_too_large");
        }
        return s;
    };
    Resultado s = co_await prazo.fazer(ler);
    // The same real paths and the same file once the bytes are read.
    auto denovo = [cerca, raizDaReferencia, arquivo] {
        try {
            const CercaDaReferencia ref = cercaDaReferencia(*cerca, raizDaReferencia, arquivo);
            const QString real = ref.cerca->real(ref.alvo);
            return std::pair{QStringList{ref.raizReal, real}, estadoDe(ref.cerca->abrirParaLer(real))};
        } catch (const std::exception&) {
            return std::pair{QStringList(), Estado{}};
        }
    };
    const auto [caminhos, depois] = co_await prazo.fazer(denovo);
    if (caminhos != QStringList{s.ref.raizReal, s.real} || !(depois == s.antes))
        recusarReferencia("reference_changed");
    co_return s.bytes;
}

// ---- Task snapshot

QCoro::Task<Json> ServidorDePasta::recursosDasTarefasParaTeste() {
    const auto desligado = [] {
        Json j = Json::object();
        j["metricsEnabled"] = false;
        j["tasks"] = Json::array();
        return j;
    };
    const FonteDasTarefasDaPasta fonte = _fonte;
    const auto dono = [&fonte] { return fonte.donoDasTarefas ? fonte.donoDasTarefas() : QString(); };
    const auto permitido = [&fonte] { return fonte.compartilharMetricas && fonte.compartilharMetricas(); };
    const QString k = dono();
    if (!permitido() || k != _donoDasTarefas || _raiz.isEmpty()) co_return desligado();
    const QString raiz = _raiz;
    const QString chave = _chave;
    const std::shared_ptr<const Cerca> cerca = _cerca;
    if (!cerca) co_return desligado();
    // The real path of a task's folder through the share's fence; empty when it leads out.
    const auto realComPrazo = [cerca](QString c, qint64 ms) -> QCoro::Task<QString> {
        auto t = nucleo::executar([cerca, c](nucleo::Andamento&) {
            try {
                return absolutoSob(cerca->raizReal(), cerca->real(c));
            } catch (const ForaDaCerca&) {
                return QString();
            }
        });
        const std::optional<QString> r = co_await espera_com_prazo::comPrazo(std::move(t), ms);
        co_return r.value_or(QString());
    };
    const QString r0 = co_await realComPrazo(raiz, 1'000);
    if (r0.isEmpty()) co_return desligado();
    if (k != dono() || k != _donoDasTarefas) co_return desligado();

    QElapsedTimer relogioDoLaco;
    relogioDoLaco.start();
    QList<Tarefa> candidatas;
    QList<Tarefa> daConta;
    if (fonte.tarefasDaConta) daConta = fonte.tarefasDaConta();
    for (const Tarefa& t : std::as_const(daConta))
        if (!t.pastaDeTrabalho.isEmpty() && Cerca::dentro(raiz, t.pastaDeTrabalho)) candidatas << t;
    candidatas = tarefas::tarefasParaAcompanhar(candidatas, false, 32);

    Json tarefasJson = Json::array();
    for (const Tarefa& t : std::as_const(candidatas)) {
        if (tarefasJson.size() >= 4 || relogioDoLaco.nsecsElapsed() >= 2'000'000'000LL) break;
        if (t.tipo != models::TipoTarefa::comando || t.pastaDeTrabalho.isEmpty() ||
            !Cerca::dentro(raiz, t.pastaDeTrabalho))
            continue;
        const QString real = co_await realComPrazo(t.pastaDeTrabalho, 300);
        if (real.isEmpty() || !Cerca::sob(r0, real)) continue;
        Json item = Json::object();
        item["state"] = json::js(models::nomeDe(t.estado).section(u'.', -1));
        Json amostras = Json::array();
        const QList<AmostraRecursosTarefa> lista =
            fonte.amostras ? fonte.amostras(t) : QList<AmostraRecursosTarefa>{};
        for (qsizetype i = 0; i < lista.size(); i += 3)
            amostras.push_back(lista[i].paraPainelPareado());
        item["resources"] = std::move(amostras);
        if (!t.conversaId.isEmpty() && fonte.conversaVisivel && fonte.conversaVisivel(t.conversaId) &&
            fonte.missaoDaConversa) {
            if (const std::optional<MissaoNaPasta> m = fonte.missaoDaConversa(t.conversaId)) {
                item["missionState"] = json::js(m->estado);
                item["cycle"] = m->ciclo;
                item["completed"] = m->concluidas;
                item["total"] = m->total;
                item["costCentavos"] = m->custoCentavos;
                Json marcos = Json::array();
                for (qsizetype i = std::max<qsizetype>(0, m->marcos.size() - 30); i < m->marcos.size(); ++i) {
                    Json marco = Json::object();
                    marco["at"] = m->marcos[i].em;
                    marco["cycle"] = m->marcos[i].ciclo;
                    marco["checkpoint"] = m->marcos[i].checkpoint;
                    marcos.push_back(std::move(marco));
                }
                item["timeline"] = std::move(marcos);
            }
        }
        tarefasJson.push_back(std::move(item));
    }
    // The same share, account and permission as when the work began.
    if (!permitido() || k != dono() || k != _donoDasTarefas || _raiz != raiz || _chave != chave)
        co_return desligado();
    Json j = Json::object();
    j["metricsEnabled"] = true;
    j["tasks"] = std::move(tarefasJson);
    co_return j;
}
