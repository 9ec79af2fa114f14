#include "core/rede/canal_jsonrpc.h"

#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/nucleo/processo.h"
#include "core/rede/transport_cancelamento.h"
#include "core/texto/idioma.h"

#include <QIODevice>
#include <QPointer>
#include <QRegularExpression>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// What the peer sent is taken from the device in pieces of this size, never all at once.
constexpr qint64 kPedaco = 65'536;
constexpr char kFimDoCabecalho[] = "\r\n\r\n";

QString origemDe(const jsonrpc::Opcoes& o) {
    return o.origem.isEmpty() ? u"JSON-RPC"_s : o.origem;
}

// Bytes that are not UTF-8 become replacement characters; valid text, the usual case, is
// passed on without the two copies of a round trip through UTF-16.
QByteArray utf8Valido(QByteArray bytes) {
    if (bytes.isValidUtf8()) return bytes;
    return QString::fromUtf8(bytes).toUtf8();
}

// The integer an answer's id holds: our ids are integers, and a peer that writes 3 as 3.0
// still answers request 3.
std::optional<qint64> idInteiro(const Json& id) {
    if (id.is_number_integer()) return id.get<qint64>();
    if (id.is_number_float()) {
        const double d = id.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) return qint64(d);
    }
    return std::nullopt;
}

} // namespace

namespace jsonrpc {

// ---- Envelopes

Json pedido(const Json& id, const QString& metodo, Json params, bool marca) {
    Json m = Json::object();
    // Members in the order each dialect writes them: the version and the id first, or the
    // method first where there is no version.
    if (marca) {
        m["jsonrpc"] = "2.0";
        m["id"] = id;
        m["method"] = json::utf8(metodo);
    } else {
        m["method"] = json::utf8(metodo);
        m["id"] = id;
    }
    m["params"] = std::move(params);
    return m;
}

Json notificacao(const QString& metodo, std::optional<Json> params, bool marca) {
    Json m = Json::object();
    if (marca) m["jsonrpc"] = "2.0";
    m["method"] = json::utf8(metodo);
    if (params) m["params"] = std::move(*params);
    return m;
}

Json resultado(const Json& id, Json valor, bool marca) {
    Json m = Json::object();
    if (marca) m["jsonrpc"] = "2.0";
    m["id"] = id;
    m["result"] = std::move(valor);
    return m;
}

Json erro(const Json& id, int codigo, const QString& mensagem, bool marca) {
    Json m = Json::object();
    if (marca) m["jsonrpc"] = "2.0";
    m["id"] = id;
    m["error"] = Json{{"code", codigo}, {"message", json::utf8(mensagem)}};
    return m;
}

QByteArray enquadrar(const Json& mensagem, Enquadramento enquadramento) {
    const QByteArray corpo = json::bytes(mensagem);
    if (enquadramento == Enquadramento::Linhas) return corpo + '\n';
    return "Content-Length: " + QByteArray::number(corpo.size()) + "\r\n\r\n" + corpo;
}

// ---- Reading

Leitor::Leitor(const Opcoes& opcoes)
    : _opcoes(opcoes), _parte(opcoes.enquadramento == Enquadramento::Linhas ? opcoes.tetoDaMensagem
                                                                            : opcoes.tetoDoCabecalho + 4,
                              origemDe(opcoes)),
      _corpo(opcoes.tetoDaMensagem, origemDe(opcoes)) {}

QString Leitor::_excesso(bool doCabecalho) const {
    if (!doCabecalho && !_opcoes.fraseDoExcesso.isEmpty()) return _opcoes.fraseDoExcesso;
    return nucleo::LeituraExcedida(doCabecalho ? _opcoes.tetoDoCabecalho : _opcoes.tetoDaMensagem,
                                   origemDe(_opcoes))
        .frase();
}

std::vector<Json> Leitor::alimentar(QByteArrayView bytes) {
    std::vector<Json> saida;
    if (quebrado()) return saida;
    if (_opcoes.enquadramento == Enquadramento::Linhas)
        _linhas(bytes, saida);
    else
        _quadros(bytes, saida);
    return saida;
}

void Leitor::_linhas(QByteArrayView bytes, std::vector<Json>& saida) {
    qsizetype de = 0;
    while (de < bytes.size()) {
        const qsizetype fim = bytes.indexOf('\n', de);
        const qsizetype ate = fim < 0 ? bytes.size() : fim;
        // A line past the ceiling is no message: the stream breaks there, the rest unread.
        if (!_parte.acrescentar(bytes.sliced(de, ate - de))) return _quebrar(_excesso(false));
        if (fim < 0) return;
        de = fim + 1;
        const QByteArray linha = utf8Valido(_parte.tomar().trimmed());
        if (linha.isEmpty()) continue;
        // Peers print other text on the same stream.
        if (auto lida = json::tentarLer(linha, _opcoes.profundidadeMaxima)) saida.push_back(std::move(*lida));
    }
}

void Leitor::_quadros(QByteArrayView bytes, std::vector<Json>& saida) {
    const qint64 tetoDoBloco = _opcoes.tetoDoCabecalho + 4;
    while (!quebrado()) {
        if (_faltam < 0) {
            if (bytes.isEmpty()) return;
            // Only what can still belong to the header is kept; the end of the header may
            // straddle two pieces.
            const qsizetype antes = qsizetype(_parte.tamanho());
            const qsizetype cabe = qsizetype(qMin<qint64>(bytes.size(), tetoDoBloco - antes));
            _parte.acrescentar(bytes.first(cabe));
            const QByteArray& guardado = _parte.parcial();
            const qsizetype fim = guardado.indexOf(kFimDoCabecalho, qMax<qsizetype>(0, antes - 3));
            if (fim < 0) {
                if (guardado.size() >= tetoDoBloco) return _quebrar(_excesso(true));
                bytes = bytes.sliced(cabe);
                continue;
            }
            const QByteArray bloco = guardado.left(fim);
            bytes = bytes.sliced(fim + 4 - antes);
            _parte.limpar();
            if (!_cabecalhoLido(bloco)) return;
            if (_faltam != 0 && bytes.isEmpty()) return;
        }
        if (_faltam > 0) {
            if (bytes.isEmpty()) return;
            const qsizetype toma = qsizetype(qMin<qint64>(bytes.size(), _faltam));
            _corpo.acrescentar(bytes.first(toma));
            bytes = bytes.sliced(toma);
            _faltam -= toma;
            if (_faltam > 0) return;
        }
        if (_faltam == 0) {
            _faltam = -1;
            // The JSON reader refuses malformed UTF-8 as it reads the body.
            std::optional<Json> lido = json::tentarLer(_corpo.tomar(), _opcoes.profundidadeMaxima);
            _corpo.limpar();
            if (!lido)
                return _quebrar(
                    idioma::t(
                        u"\"{origem}\" trouxe uma mensagem que não é JSON válido; o canal foi fechado."_s)
                        .replace(u"{origem}"_s, origemDe(_opcoes)));
            saida.push_back(std::move(*lido));
        }
    }
}

bool Leitor::_cabecalhoLido(const QByteArray& bloco) {
    static const QRegularExpression comprimento(u"Content-Length:\\s*(\\d+)"_s,
                                                QRegularExpression::CaseInsensitiveOption);
    for (const char c : bloco)
        if (static_cast<unsigned char>(c) > 0x7F) {
            _quebrar(
                idioma::t(u"\"{origem}\" trouxe um cabeçalho de mensagem inválido; o canal foi fechado."_s)
                    .replace(u"{origem}"_s, origemDe(_opcoes)));
            return false;
        }
    const QRegularExpressionMatch m = comprimento.match(QString::fromLatin1(bloco));
    // A block without a length announces nothing: passed over.
    if (!m.hasMatch()) return true;
    bool ok = false;
    const qint64 n = m.captured(1).toLongLong(&ok);
    // Digits past what 64 bits hold are a length past any ceiling too: refused unread.
    if (!ok || n > _opcoes.tetoDaMensagem) {
        _quebrar(_excesso(false));
        return false;
    }
    _faltam = n;
    return true;
}

// ---- Channel

struct Canal::Pendente {
    Resposta resposta;
    bool fim = false;
    espera_com_prazo::Gatilho gatilho;

    void concluir(Resposta::Fim comoAcabou, Json mensagem = {}, QString motivo = {}) {
        if (fim) return;
        fim = true;
        resposta.fim = comoAcabou;
        resposta.mensagem = std::move(mensagem);
        resposta.motivo = std::move(motivo);
        Q_EMIT gatilho.disparou();
    }
};

Canal::Canal(Opcoes opcoes, Escrever escrever, QObject* pai)
    : QObject(pai), _opcoes(std::move(opcoes)), _escrever(std::move(escrever)), _leitor(_opcoes) {}

Canal::~Canal() {
    aoNotificar = nullptr;
    aoPedido = nullptr;
    aoQuebrar = nullptr;
    fechar(_motivo);
}

void Canal::_mandar(const Json& mensagem) {
    if (_fechado || !_escrever) return;
    _escrever(enquadrar(mensagem, _opcoes.enquadramento));
}

void Canal::receber(QByteArrayView bytes) {
    if (_fechado) return;
    std::vector<Json> mensagens = _leitor.alimentar(bytes);
    // A hook may end the channel's owner, and the channel with it.
    QPointer<Canal> eu(this);
    for (Json& m : mensagens) {
        if (!eu || _fechado) return;
        _despachar(std::move(m));
    }
    if (!eu || _fechado || !_leitor.quebrado()) return;
    const QString motivo = _leitor.motivo();
    fechar(motivo);
    if (aoQuebrar) aoQuebrar(motivo);
}

void Canal::lerDe(QIODevice& dispositivo) {
    _lerDe([&dispositivo](qint64 teto) { return nucleo::lerPedaco(dispositivo, teto); });
}

void Canal::lerDe(nucleo::Processo& processo) {
    _lerDe([&processo](qint64 teto) { return processo.ler(nucleo::CanalDoFilho::Saida, teto); });
}

void Canal::_lerDe(const std::function<QByteArray(qint64)>& ler) {
    QPointer<Canal> eu(this);
    while (eu) {
        const QByteArray pedaco = ler(kPedaco);
        if (pedaco.isEmpty()) return;
        // A closed channel still empties the device: nothing piles up behind it.
        if (!_fechado) receber(pedaco);
    }
}

void Canal::_despachar(Json m) {
    if (!m.is_object()) return;
    const Json* metodo = json::campo(m, "method");
    const Json* id = json::campo(m, "id");
    if (metodo && metodo->is_string()) {
        if (!id) {
            if (aoNotificar) aoNotificar(m);
            return;
        }
        // A request's id is a text or an integer; any other makes no request of it, and
        // nothing is answered.
        if (!id->is_string() && !id->is_number_integer()) return;
        _responderAoPar(*id, json::qs(*metodo), m);
        return;
    }
    const std::optional<qint64> chave = id ? idInteiro(*id) : std::nullopt;
    if (!chave) return;
    // An id nobody waits for (never sent, answered already, or given up on) is dropped.
    const std::shared_ptr<Pendente> p = _pendentes.take(*chave);
    if (p) p->concluir(Resposta::Fim::Respondido, std::move(m));
}

void Canal::_responderAoPar(const Json& id, const QString& metodo, const Json& mensagem) {
    if (!aoPedido) {
        _mandar(erro(id, kMetodoDesconhecido, u"Method not found: "_s + metodo, _opcoes.marca));
        return;
    }
    const Json idDoPedido = id;
    QPointer<Canal> eu(this);
    std::optional<Json> resposta;
    try {
        resposta = aoPedido(metodo, mensagem);
    } catch (const ErroDoPedido& e) {
        if (eu) _mandar(erro(idDoPedido, e.codigo, e.mensagem, _opcoes.marca));
        return;
    } catch (const std::exception& e) {
        if (eu) _mandar(erro(idDoPedido, kErroInterno, QString::fromUtf8(e.what()), _opcoes.marca));
        return;
    }
    if (eu && resposta) _mandar(resultado(idDoPedido, std::move(*resposta), _opcoes.marca));
}

QCoro::Task<Resposta> Canal::pedir(QString metodo, Json params, qint64 prazoMs,
                                   std::shared_ptr<CancelamentoDaResposta> cancelamento) {
    if (_fechado) co_return Resposta{Resposta::Fim::Fechado, Json(), _motivo};
    if (cancelamento && cancelamento->cancelado())
        co_return Resposta{Resposta::Fim::Cancelado, Json(), QString()};
    const qint64 id = ++_ultimoId;
    auto pendente = std::make_shared<Pendente>();
    _pendentes.insert(id, pendente);
    _mandar(pedido(id, metodo, std::move(params), _opcoes.marca));

    relogio::Temporizador prazo;
    QObject::connect(&prazo, &relogio::Temporizador::disparou, &pendente->gatilho,
                     [pendente] { pendente->concluir(Resposta::Fim::Prazo); });
    prazo.iniciar(prazoMs);
    quint64 ouvinte = 0;
    if (cancelamento)
        ouvinte = cancelamento->ouvir([pendente] { pendente->concluir(Resposta::Fim::Cancelado); });
    QPointer<Canal> eu(this);
    if (!pendente->fim) co_await espera_com_prazo::proximo(pendente->gatilho);
    prazo.parar();
    if (cancelamento) cancelamento->deixarDeOuvir(ouvinte);
    // Given up on: a late answer finds no one waiting.
    if (eu) eu->_pendentes.remove(id);
    co_return std::move(pendente->resposta);
}

void Canal::notificar(const QString& metodo, std::optional<Json> params) {
    _mandar(notificacao(metodo, std::move(params), _opcoes.marca));
}

void Canal::fechar(const QString& motivo) {
    if (!_fechado) {
        _fechado = true;
        _motivo = motivo;
    }
    const auto pendentes = std::exchange(_pendentes, {});
    for (const auto& p : pendentes)
        p->concluir(Resposta::Fim::Fechado, Json(), _motivo);
}

} // namespace jsonrpc
