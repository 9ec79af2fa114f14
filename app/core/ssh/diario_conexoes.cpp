#include "core/ssh/diario_conexoes.h"

#include "core/base/assincrono.h"
#include "core/portas/conta_de_sync.h"
#include "data/store.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace diario_conexoes {

namespace {
constexpr std::pair<EventoDeConexao, const char16_t*> kEventos[] = {
    {EventoDeConexao::conectando, u"conectando"}, {EventoDeConexao::conectou, u"conectou"},
    {EventoDeConexao::retomou, u"retomou"},       {EventoDeConexao::caiu, u"caiu"},
    {EventoDeConexao::desconectou, u"desconectou"}, {EventoDeConexao::erro, u"erro"},
    {EventoDeConexao::comando, u"comando"},
};
constexpr std::pair<FalhaDeConexao, const char16_t*> kFalhas[] = {
    {FalhaDeConexao::autenticacao, u"autenticacao"},
    {FalhaDeConexao::identidade, u"identidade"},
    {FalhaDeConexao::rede, u"rede"},
    {FalhaDeConexao::outra, u"outra"},
};
} // namespace

QString nomeDoEvento(EventoDeConexao e) {
    for (const auto& [valor, nome] : kEventos)
        if (valor == e) return QString::fromUtf16(nome);
    return {};
}

std::optional<EventoDeConexao> eventoDeNome(const QString& nome) {
    for (const auto& [valor, n] : kEventos)
        if (nome == QStringView(n)) return valor;
    return std::nullopt;
}

QString nomeDaFalha(FalhaDeConexao f) {
    for (const auto& [valor, nome] : kFalhas)
        if (valor == f) return QString::fromUtf16(nome);
    return {};
}

std::optional<FalhaDeConexao> falhaDeNome(const QString& nome) {
    for (const auto& [valor, n] : kFalhas)
        if (nome == QStringView(n)) return valor;
    return std::nullopt;
}

QString destinoSsh(const QString& usuario, const QString& host, int porta) {
    return u"ssh:"_s + usuario + u'@' + host.toLower() + u':' + QString::number(porta);
}

} // namespace diario_conexoes

Json RegistroDeConexao::toJson() const {
    Json j = Json::object();
    j["destino"] = json::js(destino);
    j["evento"] = json::js(diario_conexoes::nomeDoEvento(evento));
    j["em"] = em.toMSecsSinceEpoch();
    if (falha) j["falha"] = json::js(diario_conexoes::nomeDaFalha(*falha));
    if (duracao) j["duracao"] = *duracao;
    if (codigo) j["codigo"] = *codigo;
    return j;
}

DiarioDeConexoes::DiarioDeConexoes(AnfitriaoDoSsh& anfitriao) {
    // The store is asked at each read and write: the one of that moment.
    leitor = [&anfitriao](const QString& conta) { return anfitriao.store().lerDiarioConexoes(conta); };
    escritor = [&anfitriao](QString conta, QString texto) {
        return anfitriao.store().gravarDiarioConexoes(std::move(conta), std::move(texto));
    };
}

QString DiarioDeConexoes::conta() const {
    const app_state::ContaDeSync* c = app_state::contaDeSync();
    if (!c || !c->contaConectada()) return {};
    return c->idDaConta();
}

void DiarioDeConexoes::_carregar() {
    const QString atual = conta();
    if (_contaCarregada == atual) return;
    // What the previous account's log gained and no write has taken yet goes to its own
    // account before the log is read for the new one.
    if (_sujo && _contaCarregada && escritor) {
        const QString anterior = *_contaCarregada;
        const QString texto = _texto();
        assincrono::soltar(_gravacoes.executar<void>([this, anterior, texto]() -> QCoro::Task<> {
            co_await _gravar(anterior, texto);
        }),
                           u"[diario-conexoes] "_s);
    }
    _sujo = false;
    _contaCarregada = atual;
    _registros.clear();
    _falhou = false;
    try {
        const std::optional<QString> guardado = leitor ? leitor(atual) : std::nullopt;
        if (!guardado) return;
        const Json lista = json::ler(*guardado);
        if (!lista.is_array()) throw std::runtime_error("o diário não é uma lista");
        const std::size_t n = std::min<std::size_t>(lista.size(), limiteTotal);
        for (std::size_t i = 0; i < n; ++i) {
            const Json& o = lista[i];
            if (!o.is_object()) continue;
            const Json* destino = json::campo(o, "destino");
            const Json* em = json::campo(o, "em");
            const Json* evento = json::campo(o, "evento");
            if (!destino || !destino->is_string() || !em || !em->is_number_integer() || !evento ||
                !evento->is_string())
                continue;
            const QString d = json::qs(*destino);
            const auto e = diario_conexoes::eventoDeNome(json::qs(*evento));
            if (d.size() > maiorDestino || !e) continue;
            RegistroDeConexao r;
            r.destino = d;
            r.evento = *e;
            r.em = QDateTime::fromMSecsSinceEpoch(em->get<qint64>());
            if (const Json* f = json::campo(o, "falha"); f && f->is_string())
                r.falha = diario_conexoes::falhaDeNome(json::qs(*f));
            if (const Json* v = json::campo(o, "duracao"); v && v->is_number_integer()) r.duracao = v->get<qint64>();
            if (const Json* v = json::campo(o, "codigo"); v && v->is_number_integer()) r.codigo = v->get<int>();
            _registros << r;
        }
        _limitar();
    } catch (...) {
        // What was read before the failure stays; the next write replaces the stored text.
        _falhou = true;
    }
}

void DiarioDeConexoes::_limitar() {
    std::stable_sort(_registros.begin(), _registros.end(),
                     [](const RegistroDeConexao& a, const RegistroDeConexao& b) { return a.em > b.em; });
    QHash<QString, int> porDestino;
    QList<RegistroDeConexao> mantidos;
    for (const RegistroDeConexao& r : std::as_const(_registros))
        if (++porDestino[r.destino] <= limitePorDestino) mantidos << r;
    if (mantidos.size() > limiteTotal) mantidos.resize(limiteTotal);
    _registros = std::move(mantidos);
}

void DiarioDeConexoes::anotar(RegistroDeConexao registro, const QString& contaDoEvento) {
    _carregar();
    if (contaDoEvento != conta() || registro.destino.size() > maiorDestino) return;
    // The log is kept newest first and within its limits, so one event takes its place and
    // pushes out at most the oldest record of its destination and the oldest of all, as the
    // whole sort of _limitar would (an equal time goes before the ones already there).
    const auto lugar = std::partition_point(_registros.cbegin(), _registros.cend(),
                                            [&](const RegistroDeConexao& r) { return r.em > registro.em; });
    const QString destino = registro.destino;
    _registros.insert(lugar - _registros.cbegin(), std::move(registro));
    int doDestino = 0;
    qsizetype ultimo = -1;
    for (qsizetype i = 0; i < _registros.size(); ++i)
        if (_registros[i].destino == destino) {
            ++doDestino;
            ultimo = i;
        }
    if (doDestino > limitePorDestino) _registros.removeAt(ultimo);
    if (_registros.size() > limiteTotal) _registros.resize(limiteTotal);
    _agendarGravacao();
    Q_EMIT mudou();
}

QString DiarioDeConexoes::_texto() const {
    Json lista = Json::array();
    for (const RegistroDeConexao& r : std::as_const(_registros))
        lista.push_back(r.toJson());
    return json::texto(lista);
}

void DiarioDeConexoes::_agendarGravacao() {
    _sujo = true;
    if (_agendada || !escritor) return;
    // One write takes the log as it is when its turn comes: a burst of events while a write
    // is on its way costs one more write, not one per event.
    _agendada = true;
    assincrono::soltar(_gravacoes.executar<void>([this]() -> QCoro::Task<> {
        _agendada = false;
        if (!_sujo || !_contaCarregada) co_return;
        _sujo = false;
        co_await _gravar(*_contaCarregada, _texto());
    }),
                       u"[diario-conexoes] "_s);
}

QCoro::Task<> DiarioDeConexoes::_gravar(QString paraConta, QString texto) {
    const auto escrever = escritor;
    bool gravou = false;
    try {
        if (escrever) gravou = co_await escrever(paraConta, texto);
    } catch (...) {
        gravou = false;
    }
    if (!gravou) _falhou = true;
}

QList<RegistroDeConexao> DiarioDeConexoes::registros(const QString& destino, int limite) {
    _carregar();
    const int n = std::clamp(limite, 0, limitePorDestino);
    QList<RegistroDeConexao> lista;
    for (const RegistroDeConexao& r : std::as_const(_registros)) {
        if (lista.size() >= n) break;
        if (r.destino == destino) lista << r;
    }
    return lista;
}

QCoro::Task<> DiarioDeConexoes::gravacoesFeitas() {
    // Named before it is awaited (see core/base/gcc12.h).
    std::function<QCoro::Task<>()> nada = []() -> QCoro::Task<> { co_return; };
    auto fim = _gravacoes.executar<void>(std::move(nada));
    co_await std::move(fim);
}
