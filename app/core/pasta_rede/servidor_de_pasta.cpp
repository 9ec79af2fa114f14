#include "core/pasta_rede/servidor_de_pasta.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/assincrono.h"
#include "core/base/cifra.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/pasta_rede/cliente_de_pasta.h"
#include "core/pasta_rede/troca_de_codigo.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/projetos/atalhos_compositor.h"
#include "core/projetos/metricas_projeto.h"
#include "core/rede/servidor_http.h"
#include "core/tarefas/missao_longa.h"
#include "data/store.h"

#include <QCoro/QCoroFuture>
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
#include <QtConcurrent>
#include <algorithm>
#include <cstring>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using servidor_http::Pedido;
using servidor_http::Resposta;

namespace pasta_rede {

void _erroDoSocketDeProcura(const QString& erro) {
    depuracao::escrever(u"[pasta-rede] socket da procura: "_s + erro);
}

QString canonico(const QString& caminho) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(caminho));
}

bool dentroDe(const QString& caminho, const QString& raiz) {
    if (raiz.isEmpty()) return false;
    if (caminho == raiz) return true;
    const QString prefixo = raiz.endsWith(u'/') ? raiz : raiz + u'/';
    return caminho.startsWith(prefixo);
}

} // namespace pasta_rede

namespace {

using pasta_rede::canonico;
using pasta_rede::dentroDe;

// Anything at the path, links not followed (a dangling link exists).
bool existeSemSeguir(const QString& caminho) {
    struct stat st;
    return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0;
}

bool ehLink(const QString& caminho) {
    struct stat st;
    return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The real path of the longest part of `caminho` that exists (links resolved), with the
// rest joined as it is.
QString realDoQueExiste(const QString& caminho) {
    QString parte = caminho;
    QString resto;
    while (true) {
        const QString real = QFileInfo(parte).canonicalFilePath();
        if (!real.isEmpty()) return resto.isEmpty() ? real : QDir::cleanPath(real + u'/' + resto);
        const qsizetype barra = parte.lastIndexOf(u'/');
        if (barra <= 0) return QDir::cleanPath(u"/"_s + (resto.isEmpty() ? QString() : resto));
        const QString nome = parte.mid(barra + 1);
        resto = resto.isEmpty() ? nome : nome + u'/' + resto;
        parte = parte.left(barra);
    }
}

QString ultimoSegmento(const QString& caminho) {
    const QString limpo = QDir::cleanPath(caminho);
    const qsizetype barra = limpo.lastIndexOf(u'/');
    return barra < 0 ? limpo : limpo.mid(barra + 1);
}

QString paiDe(const QString& caminho) {
    const qsizetype barra = caminho.lastIndexOf(u'/');
    return barra <= 0 ? u"/"_s : caminho.left(barra);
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

void responderVazio(Resposta* r, int status) {
    if (r && !r->iniciada()) r->responder(status, {}, {});
}

QString parametro(const Pedido& p, const QString& chave) {
    return p.consulta.queryItemValue(chave, QUrl::FullyDecoded);
}

// The status answered for a failure inside a route.
struct Falha : std::runtime_error {
    int status;
    explicit Falha(int s) : std::runtime_error("status " + std::to_string(s)), status(s) {}
};

// The lower-case hexadecimal SHA-256 of a text's UTF-8 bytes.
QByteArray sha256(const QString& texto) {
    return QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha256).toHex();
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
        auto tarefa = [](F g) -> QCoro::Task<T> { co_return co_await QtConcurrent::run(std::move(g)); }(std::move(f));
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

// A relative path with "/" separators, or none when `caminho` is not inside `raiz`.
std::optional<QString> relativoDentro(const QString& caminho, const QString& raiz) {
    if (caminho == raiz) return QString();
    if (!dentroDe(caminho, raiz)) return std::nullopt;
    const QString prefixo = raiz.endsWith(u'/') ? raiz : raiz + u'/';
    return caminho.mid(prefixo.size());
}

struct Estado {
    bool existe = false;
    bool regular = false;
    qint64 tamanho = 0;
    qint64 modificadoNs = 0;
    bool operator==(const Estado&) const = default;
};

Estado estadoDe(const QString& caminho) {
    struct stat st;
    Estado e;
    if (::stat(QFile::encodeName(caminho).constData(), &st) != 0) return e;
    e.existe = true;
    e.regular = S_ISREG(st.st_mode);
    e.tamanho = qint64(st.st_size);
    e.modificadoNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return e;
}

// ---- The search walk

struct Busca {
    QRegularExpression re;
    QString base;
    int teto;
    int entradas = 0;
    QStringList achados;
};

QString relativo(QString caminho, QString base) {
    caminho.replace(u'\\', u'/');
    base.replace(u'\\', u'/');
    if (!base.endsWith(u'/')) base += u'/';
    return caminho.startsWith(base) ? caminho.mid(base.size()) : caminho;
}

void andar(const QString& pasta, Busca& b) {
    if (b.achados.size() >= b.teto) return;
    const QFileInfoList entradas =
        QDir(pasta).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& e : entradas) {
        if (b.achados.size() >= b.teto || ++b.entradas > ServidorDePasta::kEntradasDaBusca) return;
        const QString completo = QString(e.filePath()).replace(u'\\', u'/');
        if (e.isSymLink()) continue;
        if (e.isDir()) {
            // The folders every other search of the system skips.
            if (!arquivos_do_projeto::pastaIgnorada(e.fileName())) andar(e.filePath(), b);
        } else if (e.isFile()) {
            if (b.re.match(relativo(completo, b.base)).hasMatch()) b.achados << e.filePath();
        }
    }
}

} // namespace

// ---- The task source of this process

FonteDasTarefasDaPasta FonteDasTarefasDaPasta::padrao() {
    FonteDasTarefasDaPasta f;
    f.donoDasTarefas = [] { return Store::instance().chaveDoDonoDasTarefas(); };
    f.compartilharMetricas = [] { return Store::instance().compartilharMetricasCodigo(); };
    f.tarefasDaConta = [] { return Tarefas::instance().daContaAtual(); };
    f.amostras = [](const Tarefa& t) { return RecursosTarefaLonga::instance().de(t.id); };
    f.conversaVisivel = [](const QString& id) { return Tarefas::instance().conversaVisivel(id); };
    f.missaoDaConversa = [](const QString& id) -> std::optional<MissaoNaPasta> {
        const std::optional<MissaoLonga> m = MissoesLongas::instance().daConversa(id);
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

ServidorDePasta::ServidorDePasta() {
    // A code that ran out is replaced at once, so the sharing panel never shows a dead one.
    connect(&_vencimentoDoCodigo, &relogio::Temporizador::disparou, this, [this] {
        if (_raiz.isEmpty()) return;
        _novoCodigo();
        _mudou();
    });
}

ServidorDePasta& ServidorDePasta::instance() {
    static ServidorDePasta unico;
    return unico;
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
    servidor_http::Limites limites;
    limites.corpoMaximo = kCorpoDaGravacao;
    // The body of pairing, and of anyone without the key, is capped from its head: an
    // unpaired sender cannot make this computer hold more than a few KiB.
    limites.corpoMaximoDoPedido = [this](const Pedido& p) -> qint64 {
        if (p.caminho == u"/gravar"_s && _autorizado(p)) return kCorpoDaGravacao;
        return kCorpoDoPareamento;
    };
    servidor->definirLimites(limites);
    servidor->definirTls(_identidade->configuracaoDeServidor());
    servidor->rotaPadrao([this](const Pedido& p, Resposta* r) {
        assincrono::soltar(_atender(p, QPointer<Resposta>(r)), u"[pasta-rede] pedido: "_s);
    });
    if (!servidor->ouvir(_opcoes.enderecoHttp, 0))
        throw ErroDePasta(u"Não consegui abrir a porta do compartilhamento neste computador."_s);
    _raiz = raiz;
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
    connect(u, &QUdpSocket::errorOccurred, u, [u] { pasta_rede::_erroDoSocketDeProcura(u->errorString()); });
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

bool ServidorDePasta::_autorizado(const Pedido& pedido) const {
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
    const auto r = QByteArray::fromBase64Encoding(json::qs(*v).toLatin1(),
                                                  QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return std::nullopt;
    return *r;
}

} // namespace

void ServidorDePasta::_parear(const Pedido& pedido, Resposta* r) {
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
    aberta->troca = std::make_unique<pasta_rede::TrocaDeCodigo>(pasta_rede::TrocaDeCodigo::Papel::servidor, _codigo);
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

std::optional<QString> ServidorDePasta::_dentro(const QString& parametro, bool soOPai) const {
    if (_raiz.isEmpty()) return std::nullopt;
    QString c = parametro.isEmpty() ? _raiz : parametro;
    if (QDir::isRelativePath(c)) c = _raiz + u'/' + c;
    c = canonico(c);
    if (!dentroDe(c, _raiz)) return std::nullopt;
    const QString realDaRaiz = QFileInfo(_raiz).canonicalFilePath();
    if (realDaRaiz.isEmpty()) return std::nullopt;
    const QString alvo = (soOPai && c != _raiz) ? paiDe(c) : c;
    if (!dentroDe(realDoQueExiste(alvo), realDaRaiz)) return std::nullopt;
    return c;
}

QCoro::Task<> ServidorDePasta::_atender(Pedido pedido, QPointer<Resposta> r) {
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
    } catch (...) {
        depuracao::escrever(u"[pasta-rede] "_s + pedido.caminho + u": "_s +
                            depuracao::textoDoErro(std::current_exception()));
        if (r && !r->iniciada()) responderVazio(r, 500);
        else if (r) r->fecharSemResposta();
    }
}

QCoro::Task<> ServidorDePasta::_rota(const Pedido& p, QPointer<Resposta> r) {
    const QString rota = p.caminho;
    const auto confinar = [this](const QString& v, bool soOPai) {
        const std::optional<QString> c = _dentro(v, soOPai);
        if (!c) throw Falha(403);
        return *c;
    };
    const auto ok = [&r](Json extra = Json::object()) {
        Json j = Json::object();
        j["ok"] = true;
        for (auto it = extra.begin(); it != extra.end(); ++it)
            j[it.key()] = it.value();
        if (r) r->responder(200, comoJson(j));
    };
    const QString chaveAtual = _chave;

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
        const Json j = co_await _recursosDasTarefas();
        if (r) r->responder(200, comoJson(j));
    } else if (rota == u"/listar"_s) {
        const QString c = confinar(parametro(p, u"c"_s), false);
        if (p.consulta.hasQueryItem(u"reference_max_items"_s)) {
            bool numero = false;
            const int n = parametro(p, u"reference_max_items"_s).toInt(&numero);
            const QString raizDaReferencia = parametro(p, u"reference_root"_s);
            if (!numero || n < 1 || n > kItensDaReferencia || raizDaReferencia.isEmpty()) throw Falha(400);
            const Json itens = co_await _listarReferenciaLimitada(c, raizDaReferencia, n);
            if (!r) co_return;
            r->definirCabecalho("X-Lumora-Reference-Checked", "1");
            r->definirCabecalho("X-Lumora-Reference-Root", sha256(raizDaReferencia));
            Json j = Json::object();
            j["itens"] = itens;
            r->responder(200, comoJson(j));
            co_return;
        }
        auto listar = [c]() -> std::optional<Json> {
            const QFileInfo info(c);
            if (!info.isDir()) return std::nullopt;
            Json itens = Json::array();
            const QFileInfoList entradas =
                QDir(c).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                      QDir::NoSort);
            for (const QFileInfo& e : entradas) {
                Json item = Json::object();
                item["nome"] = json::js(e.fileName());
                item["caminho"] = json::js(e.filePath());
                const bool pasta = e.isDir() && !e.isSymLink();
                item["pasta"] = pasta;
                // A link to a file counts with its target's length.
                item["tamanho"] = pasta ? qint64(0) : std::max<qint64>(0, QFileInfo(e.filePath()).size());
                itens.push_back(std::move(item));
            }
            return itens;
        };
        const std::optional<Json> itens = co_await QtConcurrent::run(listar);
        if (!itens) throw std::runtime_error("pasta ausente");
        Json j = Json::object();
        j["itens"] = *itens;
        if (r) r->responder(200, comoJson(j));
    } else if (rota == u"/metricas"_s) {
        const QString c = confinar(parametro(p, u"c"_s), false);
        const std::optional<MetricasProjeto> m = co_await metricas_projeto::coletarMetricasProjetoLocal(c);
        if (!m) throw std::runtime_error("pasta ausente");
        if (r) r->responder(200, comoJson(m->paraMapa()));
    } else if (rota == u"/existe"_s) {
        const QString c = confinar(parametro(p, u"c"_s), true);
        Json j = Json::object();
        j["existe"] = existeSemSeguir(c);
        if (r) r->responder(200, comoJson(j));
    } else if (rota == u"/ler"_s) {
        const QString c = confinar(parametro(p, u"c"_s), false);
        if (p.consulta.hasQueryItem(u"reference_max"_s)) {
            bool numero = false;
            const qint64 n = parametro(p, u"reference_max"_s).toLongLong(&numero);
            const QString raizDaReferencia = parametro(p, u"reference_root"_s);
            if (!numero || n < 1 || n > kBytesDaReferencia || raizDaReferencia.isEmpty()) throw Falha(400);
            const QByteArray bytes = co_await _lerReferenciaLimitada(c, raizDaReferencia, n);
            if (!r) co_return;
            r->definirCabecalho("X-Lumora-Reference-Checked", "1");
            r->definirCabecalho("X-Lumora-Reference-Root", sha256(raizDaReferencia));
            r->responder(200, bytes, "application/octet-stream");
            co_return;
        }
        if (!QFileInfo(c).isFile()) throw Falha(404);
        co_await _ler(c, r);
    } else if (rota == u"/gravar"_s) {
        const QString c = confinar(parametro(p, u"c"_s), false);
        QDir().mkpath(paiDe(c));
        co_await ArquivoAtomico::gravarBytes(c, p.corpo);
        Json extra = Json::object();
        extra["bytes"] = qint64(p.corpo.size());
        ok(extra);
    } else if (rota == u"/criar-arquivo"_s) {
        const QString c = confinar(parametro(p, u"c"_s), false);
        if (existeSemSeguir(c)) throw Falha(409);
        QFile f(c);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) throw std::runtime_error("não criei o arquivo");
        f.close();
        ok();
    } else if (rota == u"/criar-pasta"_s) {
        const QString c = confinar(parametro(p, u"c"_s), false);
        if (existeSemSeguir(c)) throw Falha(409);
        if (!QDir().mkdir(c)) throw std::runtime_error("não criei a pasta");
        ok();
    } else if (rota == u"/mover"_s) {
        const QString de = confinar(parametro(p, u"de"_s), true);
        const QString para = confinar(parametro(p, u"para"_s), true);
        if (de == _raiz) throw Falha(403);
        if (!existeSemSeguir(de)) throw Falha(404);
        if (existeSemSeguir(para)) throw Falha(409);
        if (!QFileInfo(paiDe(para)).isDir()) throw Falha(404);
        const bool pasta = QFileInfo(de).isDir() && !ehLink(de);
        if (pasta && dentroDe(para, de)) throw Falha(400);
        struct stat st;
        if (::lstat(QFile::encodeName(de).constData(), &st) != 0) throw Falha(404);
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode))
            throw std::runtime_error("tipo de item não suportado");
        // rename(2) moves the entry itself: a link stays a link, whatever it points at.
        if (::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) != 0)
            throw std::runtime_error(std::string("não movi: ") + std::strerror(errno));
        ok();
    } else if (rota == u"/remover"_s) {
        const QString c = confinar(parametro(p, u"c"_s), true);
        struct stat st;
        // A file (or a link, removed itself). Nothing there is 404 and a folder, never
        // removed, is 409: neither is answered as done.
        if (::lstat(QFile::encodeName(c).constData(), &st) != 0) throw Falha(404);
        if (S_ISDIR(st.st_mode)) throw Falha(409);
        if (::unlink(QFile::encodeName(c).constData()) != 0)
            throw std::runtime_error(std::string("não removi: ") + std::strerror(errno));
        ok();
    } else if (rota == u"/buscar"_s) {
        const QString c = confinar(parametro(p, u"c"_s), false);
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
            auto buscar = [c, expressao, teto] {
                Busca b{expressao, c, teto};
                andar(c, b);
                std::sort(b.achados.begin(), b.achados.end());
                return b.achados;
            };
            const QStringList achados = co_await QtConcurrent::run(buscar);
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
    (void)chaveAtual;
}

QCoro::Task<> ServidorDePasta::_ler(QString caminho, QPointer<Resposta> r) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) throw Falha(404);
    const qint64 tamanho = f.size();
    if (!r) co_return;
    r->iniciarCorpo(200, tamanho, "application/octet-stream");
    constexpr qint64 kPedaco = 256 * 1024;
    constexpr qint64 kPendentesMaximos = 1024 * 1024;
    qint64 enviados = 0;
    while (enviados < tamanho) {
        if (!r) co_return;
        // Waits for the network while the client is slower than the disk: the file is never
        // held whole, whatever its size.
        while (r && r->pendentes() > kPendentesMaximos)
            if (!co_await espera_com_prazo::sinalOuPrazo(r.data(), &Resposta::enviou, 30'000)) {
                if (r) r->fecharSemResposta();
                co_return;
            }
        if (!r) co_return;
        const QByteArray pedaco = f.read(std::min(kPedaco, tamanho - enviados));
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

QCoro::Task<Json> ServidorDePasta::_listarReferenciaLimitada(QString pasta, QString raizDaReferencia, int n) {
    Prazo prazo(kPrazoDaReferenciaMs);
    const std::optional<QString> r = _dentro(raizDaReferencia, false);
    if (!r) recusarReferencia("reference_outside_project");
    const QString raiz = _raiz;
    const QString ref = *r;
    struct Resultado {
        QString r0, rr, t;
        Json itens = Json::array();
        bool fora = false;
    };
    auto inicio = [raiz, ref, pasta, n] {
        Resultado s;
        s.r0 = QFileInfo(raiz).canonicalFilePath();
        s.rr = QFileInfo(ref).canonicalFilePath();
        s.t = QFileInfo(pasta).canonicalFilePath();
        if (s.r0.isEmpty() || s.rr.isEmpty() || s.t.isEmpty() || !dentroDe(s.rr, s.r0) || !QFileInfo(s.rr).isDir()) {
            s.fora = true;
            return s;
        }
        const std::optional<QString> rel = relativoDentro(s.t, s.rr);
        if (!rel || (!rel->isEmpty() && !BuscaDeMencoes::caminhoPublicavel(*rel)) || !QFileInfo(s.t).isDir()) {
            s.fora = true;
            return s;
        }
        QDir dir(s.t);
        const QFileInfoList entradas =
            dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
        for (const QFileInfo& e : entradas) {
            if (int(s.itens.size()) >= n) break;
            if (e.isSymLink()) continue;
            if (!BuscaDeMencoes::caminhoPublicavel(e.fileName())) continue;
            Json item = Json::object();
            item["nome"] = json::js(e.fileName());
            item["caminho"] = json::js(s.t + u'/' + e.fileName());
            item["pasta"] = e.isDir();
            item["tamanho"] = e.isDir() ? qint64(0) : e.size();
            s.itens.push_back(std::move(item));
        }
        return s;
    };
    Resultado s = co_await prazo.fazer(inicio);
    if (s.fora) recusarReferencia("reference_outside_project");
    auto denovo = [raiz, ref, pasta] {
        return QStringList{QFileInfo(raiz).canonicalFilePath(), QFileInfo(ref).canonicalFilePath(),
                           QFileInfo(pasta).canonicalFilePath()};
    };
    const QStringList depois = co_await prazo.fazer(denovo);
    if (depois != QStringList{s.r0, s.rr, s.t}) recusarReferencia("reference_changed");
    co_return s.itens;
}

QCoro::Task<QByteArray> ServidorDePasta::_lerReferenciaLimitada(QString arquivo, QString raizDaReferencia, qint64 n) {
    Prazo prazo(kPrazoDaReferenciaMs);
    const std::optional<QString> r = _dentro(raizDaReferencia, false);
    if (!r) recusarReferencia("reference_outside_project");
    const QString raiz = _raiz;
    const QString ref = *r;
    struct Resultado {
        QString r0, rr, t;
        const char* recusa = nullptr;
        Estado antes;
        QByteArray bytes;
    };
    auto ler = [raiz, ref, arquivo, n] {
        Resultado s;
        s.r0 = QFileInfo(raiz).canonicalFilePath();
        s.rr = QFileInfo(ref).canonicalFilePath();
        s.t = QFileInfo(arquivo).canonicalFilePath();
        if (s.r0.isEmpty() || s.rr.isEmpty() || s.t.isEmpty() || !dentroDe(s.rr, s.r0)) {
            s.recusa = "reference_outside_project";
            return s;
        }
        const std::optional<QString> rel = relativoDentro(s.t, s.rr);
        if (!rel || rel->isEmpty() || !BuscaDeMencoes::caminhoPublicavel(*rel)) {
            s.recusa = "reference_outside_project";
            return s;
        }
        s.antes = estadoDe(s.t);
        if (!s.antes.regular || s.antes.tamanho > n) {
            s.recusa = "reference_too_large";
            return s;
        }
        QFile f(s.t);
        if (!f.open(QIODevice::ReadOnly)) {
            s.recusa = "reference_changed";
            return s;
        }
        s.bytes = f.read(n + 1);
        if (s.bytes.size() > n) s.recusa = "reference_too_large";
        return s;
    };
    Resultado s = co_await prazo.fazer(ler);
    if (s.recusa) recusarReferencia(s.recusa);
    auto denovo = [raiz, ref, t = s.t] {
        return std::pair{QStringList{QFileInfo(raiz).canonicalFilePath(), QFileInfo(ref).canonicalFilePath(),
                                     QFileInfo(t).canonicalFilePath()},
                         estadoDe(t)};
    };
    const auto [caminhos, depois] = co_await prazo.fazer(denovo);
    if (caminhos != QStringList{s.r0, s.rr, s.t} || !(depois == s.antes)) recusarReferencia("reference_changed");
    co_return s.bytes;
}

// ---- Task snapshot

QCoro::Task<Json> ServidorDePasta::_recursosDasTarefas() {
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
    auto realDe = [](QString c) { return QFileInfo(c).canonicalFilePath(); };
    const auto realComPrazo = [&realDe](QString c, qint64 ms) -> QCoro::Task<QString> {
        auto t = [](decltype(realDe) f, QString c) -> QCoro::Task<QString> {
            co_return co_await QtConcurrent::run(f, c);
        }(realDe, c);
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
        if (!t.pastaDeTrabalho.isEmpty() && _dentro(t.pastaDeTrabalho, false)) candidatas << t;
    candidatas = tarefas::tarefasParaAcompanhar(candidatas, false, 32);

    Json tarefasJson = Json::array();
    for (const Tarefa& t : std::as_const(candidatas)) {
        if (tarefasJson.size() >= 4 || relogioDoLaco.nsecsElapsed() >= 2'000'000'000LL) break;
        if (t.tipo != models::TipoTarefa::comando || t.pastaDeTrabalho.isEmpty() || !_dentro(t.pastaDeTrabalho, false))
            continue;
        const QString real = co_await realComPrazo(t.pastaDeTrabalho, 300);
        if (real.isEmpty() || !dentroDe(real, r0)) continue;
        Json item = Json::object();
        item["state"] = json::js(models::nomeDe(t.estado).section(u'.', -1));
        Json amostras = Json::array();
        const QList<AmostraRecursosTarefa> lista = fonte.amostras ? fonte.amostras(t) : QList<AmostraRecursosTarefa>{};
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
