#include "ia_local/servidor_local/modelos_api_local.h"

#include "core/base/relogio.h"

#include <QRegularExpression>
#include <QSet>
#include <stdexcept>

using namespace Qt::StringLiterals;

FalhaApiLocal::FalhaApiLocal(int status_, QString codigo_, QString mensagem_)
    : status(status_), codigo(std::move(codigo_)), mensagem(std::move(mensagem_)),
      _utf8(QString(QString::number(status) + u' ' + codigo + u": "_s + mensagem).toUtf8()) {}

QString nomeSeguroDoModeloApi(const QString& apelido) {
    QString nome;
    nome.reserve(apelido.size());
    for (const QChar c : apelido.toLower()) {
        const char16_t u = c.unicode();
        const bool permitido =
            (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'.' || u == u'_' || u == u'-';
        nome += permitido ? c : QChar(u'-');
    }
    qsizetype inicio = 0;
    while (inicio < nome.size()) {
        const char16_t u = nome.at(inicio).unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) break;
        ++inicio;
    }
    nome = nome.mid(inicio);
    if (nome.isEmpty()) return u"modelo-local"_s;
    return nome.left(145);
}

ModelosApiLocal::ModelosApiLocal(Carregar carregar, QList<ModeloApiLocal> modelos, qint64 orcamentoRam,
                                 qint64 orcamentoVram)
    : _carregar(std::move(carregar)), _modelos(std::move(modelos)), _orcamentoRam(orcamentoRam),
      _orcamentoVram(orcamentoVram), _estado(std::make_shared<Estado>()) {
    static const QRegularExpression kId(u"^[a-z0-9][a-z0-9._:-]{0,179}$"_s);
    QSet<QString> vistos;
    for (const ModeloApiLocal& m : std::as_const(_modelos)) {
        if (!kId.match(m.id).hasMatch() || vistos.contains(m.id) || m.bytesRam < 0 || m.bytesVram < 0)
            throw std::invalid_argument("Invalid model descriptor");
        vistos.insert(m.id);
    }
}

ModelosApiLocal::~ModelosApiLocal() = default;

QStringList ModelosApiLocal::carregados() const {
    QStringList ids;
    for (const Carregado& c : _estado->carregados)
        ids << c.modelo.id;
    return ids;
}

bool ModelosApiLocal::_cabe(const ModeloApiLocal& m) const {
    if (qsizetype(_estado->carregados.size()) >= kMaximoCarregados) return false;
    qint64 ram = m.bytesRam, vram = m.bytesVram;
    for (const Carregado& c : _estado->carregados) {
        ram += c.modelo.bytesRam;
        vram += c.modelo.bytesVram;
    }
    return ram <= _orcamentoRam && vram <= _orcamentoVram;
}

QCoro::Task<UsoModeloApi> ModelosApiLocal::adquirir(QString id) {
    co_return co_await _serial.executar<UsoModeloApi>([this, id] { return _adquirirAgora(id); });
}

QCoro::Task<UsoModeloApi> ModelosApiLocal::_adquirirAgora(QString id) {
    const std::shared_ptr<Estado> estado = _estado;
    if (estado->fechado) throw FalhaApiLocal(503, u"server_stopped"_s, u"Server stopped."_s);
    const ModeloApiLocal* modelo = nullptr;
    for (const ModeloApiLocal& m : std::as_const(_modelos))
        if (m.id == id) modelo = &m;
    if (!modelo) throw FalhaApiLocal(404, u"model_not_found"_s, u"Choose a model from GET /v1/models."_s);

    auto achar = [&estado](const QString& i) {
        return std::find_if(estado->carregados.begin(), estado->carregados.end(),
                            [&i](const Carregado& c) { return c.modelo.id == i; });
    };
    if (achar(id) == estado->carregados.end()) {
        const ModeloApiLocal alvo = *modelo;
        if (alvo.bytesRam > _orcamentoRam || alvo.bytesVram > _orcamentoVram)
            throw FalhaApiLocal(503, u"insufficient_memory"_s, u"Model exceeds the safe memory budget."_s);
        while (!_cabe(alvo)) {
            // The idle profile used longest ago goes; of equal times, the one loaded first.
            auto saindo = estado->carregados.end();
            for (auto it = estado->carregados.begin(); it != estado->carregados.end(); ++it)
                if (it->usos == 0 &&
                    (saindo == estado->carregados.end() || it->ultimoUso < saindo->ultimoUso))
                    saindo = it;
            if (saindo == estado->carregados.end())
                throw FalhaApiLocal(429, u"models_busy"_s, u"Loaded models are busy. Try again later."_s);
            const DestinoApiLocal destino = saindo->destino;
            estado->carregados.erase(saindo);
            if (destino.liberar) co_await destino.liberar();
        }
        DestinoApiLocal destino = co_await _carregar(alvo);
        const QUrl& u = destino.uri;
        const bool valido = u.scheme() == u"http"_s && u.host() == u"127.0.0.1"_s && u.path() == u"/v1"_s &&
                            !u.hasQuery() && u.userInfo().isEmpty() && !u.hasFragment() &&
                            !destino.chave.isEmpty();
        if (!valido) {
            if (destino.liberar) co_await destino.liberar();
            throw FalhaApiLocal(503, u"invalid_backend"_s, u"Local backend unavailable."_s);
        }
        if (estado->fechado) {
            if (destino.liberar) co_await destino.liberar();
            throw FalhaApiLocal(503, u"server_stopped"_s, u"Server stopped."_s);
        }
        estado->carregados.push_back(Carregado{alvo, std::move(destino), 0, relogio::agoraMs()});
    }
    auto it = achar(id);
    if (it->usos > 0) throw FalhaApiLocal(429, u"model_busy"_s, u"This model is busy. Try again later."_s);
    it->usos += 1;
    UsoModeloApi uso;
    uso.destino = it->destino;
    auto dado = std::make_shared<bool>(false);
    std::weak_ptr<Estado> fraco = estado;
    uso.liberar = [fraco, dado, id] {
        if (*dado) return;
        *dado = true;
        const std::shared_ptr<Estado> e = fraco.lock();
        if (!e) return;
        for (Carregado& c : e->carregados)
            if (c.modelo.id == id && c.usos > 0) {
                c.usos -= 1;
                c.ultimoUso = relogio::agoraMs();
            }
    };
    co_return uso;
}

QCoro::Task<> ModelosApiLocal::fechar() {
    _estado->fechado = true;
    co_await _serial.executar<void>([this] { return _fecharAgora(); });
}

QCoro::Task<> ModelosApiLocal::_fecharAgora() {
    const std::shared_ptr<Estado> estado = _estado;
    std::vector<Carregado> saindo;
    saindo.swap(estado->carregados);
    for (const Carregado& c : saindo)
        if (c.destino.liberar) co_await c.destino.liberar();
}
