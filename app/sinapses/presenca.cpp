/*
 * Keeps the presence settings of account and companion pairs in a memory map backed by the
 * preferences store, and works out where the eyes look. carregar fills the map from stored JSON,
 * ler answers from the map alone, and definir writes the store before the map; mudou follows both
 * kinds of map change. escolherModo builds on ler, so the pair's load should have finished before
 * it for the other stored settings to carry over. The gaze code is separate and shares none of
 * this state.
 */
#include "sinapses/presenca.h"

#include "core/base/erros.h"
#include "data/store_preferencias.h"
#include "sinapses/em_curso.h"
#include "sinapses/sinapses_estado.h"

#include <QUrl>
#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Indexed by ModoDePresenca when writing and cast back from the index when reading, so the order
// must match the enum's.
constexpr std::array<const char*, 3> kModos = {"conversa", "app", "sistema"};
constexpr std::array<int, 5> kIntervalos = {5, 15, 30, 60, 120};
// A pointer this far from the body's centre turns the eyes fully that way.
constexpr double kAlcanceDoOlhar = 180;

// A missing key, null, 0 or the text "false" all count as on.
bool ligado(const Json& objeto, const char* chave) {
    const auto it = objeto.find(chave);
    return it == objeto.end() || !(it->is_boolean() && !it->get<bool>());
}

// As a URI component: everything but letters, digits and -_.!~*'() escaped.
QString componente(const QString& texto) {
    return QString::fromLatin1(QUrl::toPercentEncoding(texto, "!*'()"));
}

} // namespace

namespace presenca {

QString nomeDoModo(ModoDePresenca modo) {
    return QString::fromLatin1(kModos[size_t(modo)]);
}

QPointF olharParaCursorDaSinapse(QPointF ponto, QRectF corpo) {
    // Clamping would let a NaN through to the drawing, so such a point looks straight ahead.
    if (!std::isfinite(ponto.x()) || !std::isfinite(ponto.y())) return {};
    if (corpo.left() >= corpo.right() || corpo.top() >= corpo.bottom()) return {};
    // A pointer 90 right of the centre and 360 below it gives (0.5, 1).
    const QPointF d = (ponto - corpo.center()) / kAlcanceDoOlhar;
    return {std::clamp(d.x(), -1.0, 1.0), std::clamp(d.y(), -1.0, 1.0)};
}

} // namespace presenca

Json ConfiguracaoDePresenca::toJson() const {
    return Json{{"modo", json::utf8(presenca::nomeDoModo(modo))},
                {"fixada", fixada},
                {"direita", direita},
                {"baloes", baloesDeAlerta},
                {"intervalo", intervaloAlertasMinutos}};
}

ConfiguracaoDePresenca ConfiguracaoDePresenca::fromJson(const Json& objeto) {
    ConfiguracaoDePresenca c;
    if (!objeto.is_object()) return c;
    if (const Json* m = json::campo(objeto, "modo"); m && m->is_string())
        for (size_t i = 0; i < kModos.size(); ++i)
            if (m->get<std::string>() == kModos[i]) c.modo = ModoDePresenca(i);
    c.fixada = ligado(objeto, "fixada");
    c.direita = ligado(objeto, "direita");
    c.baloesDeAlerta = ligado(objeto, "baloes");
    // The value is checked against the list before it is narrowed to int; 45, for example, leaves
    // the default 30 in place.
    if (const Json* i = json::campo(objeto, "intervalo"))
        if (const std::optional<qint64> n = json::inteiroExato(*i);
            n && std::find(kIntervalos.begin(), kIntervalos.end(), *n) != kIntervalos.end())
            c.intervaloAlertasMinutos = int(*n);
    return c;
}

// Fields absent from the change keep their value. The side has no entry in Mudanca, so it carries
// over.
ConfiguracaoDePresenca ConfiguracaoDePresenca::copyWith(const Mudanca& m) const {
    ConfiguracaoDePresenca c = *this;
    if (m.modo) c.modo = *m.modo;
    if (m.fixada) c.fixada = *m.fixada;
    if (m.baloesDeAlerta) c.baloesDeAlerta = *m.baloesDeAlerta;
    if (m.intervaloAlertasMinutos) c.intervaloAlertasMinutos = *m.intervaloAlertasMinutos;
    return c;
}

// Wraps the shared load so that the map can hold an entry before the load itself has been
// assigned; an empty envio means it is still starting.
struct PresencaDasSinapses::Carga {
    em_curso::Envio envio;
};

QString PresencaDasSinapses::chave(const QString& conta, const QString& sinapseId) {
    // Escaping turns a colon inside an id into %3A, so the separator stays unambiguous and two
    // pairs can't share a key.
    return u"sinapse-presenca:"_s + componente(conta) + u':' + componente(sinapseId);
}

ConfiguracaoDePresenca PresencaDasSinapses::ler(const QString& conta, const QString& sinapseId) const {
    return _configuracoes.value(chave(conta, sinapseId), ConfiguracaoDePresenca{});
}

QCoro::Task<> PresencaDasSinapses::carregar(QString conta, QString sinapseId) {
    if (conta.isEmpty() || sinapseId.isEmpty()) co_return;
    const QString k = chave(conta, sinapseId);
    std::shared_ptr<Carga> carga = _cargas.value(k);
    if (!carga) {
        // Kept for the life of the process: every later call for the key is this load.
        carga = std::make_shared<Carga>();
        // Inserted before the load starts, so that a listener calling back during it finds this
        // entry instead of starting a second load.
        _cargas.insert(k, carga);
        carga->envio = em_curso::iniciar(
            [this, k]() -> QCoro::Task<> {
                // Settings already put there by definir are newer than the stored text and must
                // not be overwritten.
                if (_configuracoes.contains(k)) co_return;
                const QString texto = loja ? loja->lerTexto(k).value_or(u"{}"_s) : u"{}"_s;
                const std::optional<Json> lido = json::tentarLer(texto);
                _configuracoes.insert(k, lido && lido->is_object() ? ConfiguracaoDePresenca::fromJson(*lido)
                                                                   : ConfiguracaoDePresenca{});
                // Sent after the insert, so a listener that calls ler gets the loaded values.
                Q_EMIT mudou();
                co_return;
            },
            [] {});
    }
    // A listener told of this very load asks again before it returned: the settings are in
    // memory already.
    if (!carga->envio) co_return;
    co_await em_curso::aguardar(carga->envio);
}

// The arguments are taken by value because the coroutine uses them again after waiting for the
// store. Until the save succeeds, ler keeps giving the old settings; without a store they go
// straight to memory.
QCoro::Task<> PresencaDasSinapses::definir(QString conta, QString sinapseId,
                                           ConfiguracaoDePresenca configuracao) {
    if (conta.isEmpty() || sinapseId.isEmpty()) co_return;
    const QString k = chave(conta, sinapseId);
    bool gravado = true;
    if (loja) gravado = co_await loja->gravar(k, json::texto(configuracao.toJson()));
    // What the store refused is not shown as the setting.
    if (!gravado) throw ErroDeEstado(u"presença não gravada: "_s + k);
    _configuracoes.insert(k, configuracao);
    Q_EMIT mudou();
}

QCoro::Task<> PresencaDasSinapses::escolherModo(SinapsesEstado& estado, QString conta, QString sinapseId,
                                                ModoDePresenca modo) {
    // Asked again after the preferences change, because the account or the companion may no longer
    // be the same by then.
    const auto valido = [&] {
        return !conta.isEmpty() && estado._conta() == conta && estado.porId(sinapseId);
    };
    if (!valido()) co_return;
    estado.preferencias({.mascoteEscolhida = sinapseId, .modoMascote = u"app"_s});
    if (!valido()) co_return;
    co_await definir(conta, sinapseId, ler(conta, sinapseId).copyWith({.modo = modo}));
}

std::optional<QPointF> OlharGlobalDaSinapse::observar(const std::function<QRectF()>& corpo,
                                                      const std::function<QPointF()>& cursor,
                                                      const std::function<QPointF()>& janela,
                                                      bool congelado) {
    // Returns before reading the cursor, so a move made while frozen is still noticed on the first
    // call afterwards. An empty result means the gaze stays as it was.
    if (congelado) return std::nullopt;
    const QPointF agora = cursor();
    if (_ultimoCursor && *_ultimoCursor == agora) return std::nullopt;
    _ultimoCursor = agora;
    // The window's origin is subtracted to bring the cursor into the body's coordinates: cursor
    // (500, 300), window (400, 200) and a body centred on (64, 64) give (0.2, 0.2).
    return presenca::olharParaCursorDaSinapse(agora - janela(), corpo());
}
