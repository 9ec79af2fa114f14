/*
 * Decides whether a sinapse's alert may appear, keeps the visible one for each account and
 * sinapse, and writes an accepted alert into its conversation. An offer is checked against a
 * stored record of past alerts, and that record is saved before the alert becomes visible.
 * Delivery is a separate, later path: it finds the conversation, writes the message unless it is
 * already there, opens the sinapse and only then dismisses the alert. Both paths recheck the
 * account after their waits, because it can change while they are suspended.
 */
#include "sinapses/alertas.h"

#include "core/base/cifra.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/registros/models.h"
#include "data/store_preferencias.h"
#include "sinapses/sinapses_estado.h"

#include <QCoro/QCoroFuture>
#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// Indexed by the enum's numeric value, so the order here must follow the order of
// TipoDeAlertaDaSinapse.
constexpr std::array<const char*, 3> kTipos = {"recomendacao", "lembrete", "atencao"};

// The zero byte keeps the boundary between the parts: without it, "ab" + "c" and "a" + "bc" would
// give the same bytes, and so the same hash.
QByteArray par(const QString& a, const QString& b) {
    QByteArray r = a.toUtf8();
    r.append('\0');
    r.append(b.toUtf8());
    return r;
}

// The pair's record as stored; an unreadable one counts as none (it would otherwise keep the
// companion from ever alerting again).
Json lerRegistro(const Preferencias& loja, const QString& chave) {
    const std::optional<QString> texto = loja.lerTexto(chave);
    if (!texto) return Json::object();
    std::optional<Json> lido = json::tentarLer(*texto);
    if (!lido || !lido->is_object()) {
        depuracao::escrever(u"[sinapses] registro de alertas ilegível: "_s + chave);
        return Json::object();
    }
    return std::move(*lido);
}

} // namespace

// Identity comes from the account, the sinapse and the alert's key only. An alert offered again
// with another text or time keeps its id, so it still counts as seen, and its message id stays the
// same too.
QString AlertaDaSinapse::id() const {
    QByteArray bytes = par(conta, sinapseId);
    bytes.append('\0');
    bytes.append(chave.toUtf8());
    return cifra::sha256Hex(bytes);
}

QString AlertaDaSinapse::mensagemId() const {
    return u"sinapse-alerta-"_s + id();
}

QString AlertaDaSinapse::nomeDoTipo(TipoDeAlertaDaSinapse tipo) {
    return QString::fromLatin1(kTipos[size_t(tipo)]);
}

// Out-of-range settings are pulled to the nearest limit: 0 minutes counts as 5 (300,000 ms) and
// 5000 as 1440 (one day). Widening to 64 bits comes before the multiplication.
qint64 OpcoesDosAlertas::intervaloMs() const {
    return qint64(std::clamp(minutos, 5, 1440)) * 60'000;
}

QString AlertasDaSinapse::_chave(const QString& conta, const QString& sinapseId) {
    return u"sinapses-alertas-v1:"_s + cifra::sha256Hex(par(conta, sinapseId));
}

std::optional<AlertaDaSinapse> AlertasDaSinapse::atual(const QString& conta, const QString& sinapseId) const {
    const auto it = _visiveis.constFind(_chave(conta, sinapseId));
    if (it == _visiveis.cend()) return std::nullopt;
    return *it;
}

// Compares ids before removing, so dismissing an older alert cannot take away a newer one that has
// replaced it under the same pair.
void AlertasDaSinapse::dispensar(const AlertaDaSinapse& alerta) {
    const QString k = _chave(alerta.conta, alerta.sinapseId);
    const auto it = _visiveis.constFind(k);
    if (it == _visiveis.cend() || it->id() != alerta.id()) return;
    _visiveis.remove(k);
    Q_EMIT mudou();
}

void AlertasDaSinapse::limparVisiveis() {
    if (_visiveis.isEmpty()) return;
    _visiveis.clear();
    Q_EMIT mudou();
}

// Drops the visible alert once the current list no longer contains its id or it has passed the
// maximum age. The comparison is by id, so a reworded alert still supports the visible one.
void AlertasDaSinapse::conferirVisivel(const QString& conta, const QString& sinapseId,
                                       const QList<AlertaDaSinapse>& atuais) {
    const std::optional<AlertaDaSinapse> visivel = atual(conta, sinapseId);
    if (!visivel) return;
    const QString id = visivel->id();
    const bool apoiado =
        std::any_of(atuais.begin(), atuais.end(), [&id](const AlertaDaSinapse& a) { return a.id() == id; });
    if (!apoiado || relogio::agoraUs() - visivel->quandoUs > kIdadeMaximaUs) dispensar(*visivel);
}

QCoro::Task<bool> AlertasDaSinapse::oferecer(AlertaDaSinapse alerta, std::function<QString()> contaAtual,
                                             std::function<OpcoesDosAlertas()> opcoes) {
    // Chained after the offer before: offers never interleave, and a failed one lets the
    // next one run.
    co_return co_await _cadeia.depois(
        [this, alerta = std::move(alerta), contaAtual = std::move(contaAtual), opcoes = std::move(opcoes)]() {
            return _oferecer(alerta, contaAtual, opcoes);
        });
}

QCoro::Task<bool> AlertasDaSinapse::_oferecer(AlertaDaSinapse alerta, std::function<QString()> contaAtual,
                                              std::function<OpcoesDosAlertas()> opcoes) {
    // Asks for the account and the options anew at each call instead of keeping their first
    // answers, so a sign-out or a switched-off setting during a wait stops the offer.
    const auto valeAinda = [&] {
        return !alerta.conta.isEmpty() && alerta.conta == contaAtual() && opcoes().ativo;
    };
    if (!valeAinda() || alerta.texto.trimmed().isEmpty()) co_return false;
    const qint64 agoraUs = relogio::agoraUs();
    // Alerts dated in the future are refused along with those past the maximum age.
    if (alerta.quandoUs > agoraUs || agoraUs - alerta.quandoUs > kIdadeMaximaUs) co_return false;
    if (!loja) throw ErroDeEstado(u"alertas sem preferências"_s);
    if (!valeAinda()) co_return false;

    const QString chave = _chave(alerta.conta, alerta.sinapseId);
    Json registro = lerRegistro(*loja, chave);
    Json vistos = Json::object();
    if (const Json* v = json::campo(registro, "vistos"); v && v->is_object()) vistos = *v;
    // "antes" is a time floor in milliseconds: an alert dated at or before it is refused even if
    // its id is no longer listed in "vistos".
    qint64 antes = 0;
    if (const Json* a = json::campo(registro, "antes")) antes = json::inteiroExato(*a).value_or(0);
    std::optional<qint64> ultimo;
    if (const Json* u = json::campo(registro, "ultimo")) ultimo = json::inteiroExato(*u);

    const QString id = alerta.id();
    const qint64 quandoMs = alerta.quandoUs / 1000;
    if (vistos.contains(json::utf8(id)) || quandoMs <= antes) co_return false;
    const qint64 agoraMs = agoraUs / 1000;
    // The wait is shared by all alerts of the pair, whatever their id. With 30 minutes set, an
    // alert 10 minutes after the last accepted one gives 600,000 < 1,800,000 and is refused. With
    // no "ultimo" there is no wait.
    if (ultimo && agoraMs - *ultimo < opcoes().intervaloMs()) co_return false;

    vistos[json::utf8(id)] = quandoMs;
    // Trims the list by dropping the oldest time and raising the floor to it. If times 100, 200
    // and 300 are one too many, 100 goes and "antes" becomes at least 100, so the dropped alert
    // cannot return. The same holds when the new alert is itself the oldest: it is dropped at
    // once, but the floor covers it.
    while (vistos.size() > size_t(kMaisVistos)) {
        auto menor = vistos.begin();
        for (auto it = vistos.begin(); it != vistos.end(); ++it)
            if (it.value().is_number() && (!menor.value().is_number() || it.value() < menor.value()))
                menor = it;
        const qint64 t = json::inteiroExato(menor.value()).value_or(0);
        antes = std::max(antes, t);
        vistos.erase(menor);
    }
    const Json novo{{"ultimo", agoraMs}, {"antes", antes}, {"vistos", std::move(vistos)}};
    // Saved before showing: a failed write shows nothing, so no alert is visible without its
    // record. If the account changes during the write, the record stays and this alert counts as
    // seen.
    const bool gravado = co_await loja->gravar(chave, json::texto(novo));
    if (!gravado || !valeAinda()) co_return false;
    _visiveis.insert(chave, alerta);
    Q_EMIT mudou();
    co_return true;
}

// One map for the whole program, keyed by alert id, so deliveries started from different
// EntregaDoAlerta objects still meet here.
QHash<QString, em_curso::Envio>& EntregaDoAlerta::_emCurso() {
    static QHash<QString, em_curso::Envio> m;
    return m;
}

// Calls for the same alert that overlap share one run, using the steps of the call that started
// it. The shared result is text, so "1" stands for delivered and empty for not delivered.
QCoro::Task<bool> EntregaDoAlerta::entregar(AlertaDaSinapse alerta) const {
    const EntregaDoAlerta passos = *this;
    const QString id = alerta.id();
    em_curso::Envio envio =
        em_curso::compartilhado(_emCurso(), id, [passos, alerta]() -> QCoro::Task<QString> {
            const QString sim = u"1"_s;
            if (!passos.valido()) co_return QString();
            const QString conversa = co_await passos.conversa();
            if (!passos.valido() || conversa.isEmpty()) co_return QString();
            // Makes a repeated delivery harmless: if an earlier attempt wrote the message but
            // stopped before opening it, this one skips the write and goes on to show it.
            const bool tem = co_await passos.jaTem(conversa, alerta.mensagemId());
            if (!passos.valido()) co_return QString();
            if (!tem) {
                co_await passos.gravar(conversa, alerta);
                if (!passos.valido()) co_return QString();
            }
            passos.mostrar(conversa);
            co_return passos.valido() ? sim : QString();
        });
    co_await em_curso::aguardar(envio);
    co_return !envio->resultado.isEmpty();
}

namespace alertas_chat {

PortasDaEntrega& portas() {
    static PortasDaEntrega p;
    return p;
}

QCoro::Task<bool> entregarAlertaDaSinapseSemContexto(SinapsesEstado& estado, AlertasDaSinapse& alertas,
                                                     AlertaDaSinapse alerta,
                                                     std::function<void(QString)> abrir,
                                                     std::function<bool()> destinoValido) {
    const PortasDaEntrega p = portas();
    if (!p.lerConversa || !p.listarMensagens || !p.gravarMensagem) co_return false;
    const QString dono = estado.donoDasConversas();
    const QString contaCapturada = estado._conta();
    EntregaDoAlerta e;
    // Holds only while the account and the conversations' owner are those captured at the start
    // and the sinapse exists and is not paused. The steps below share this test; it refers to
    // `estado`, which must outlive the delivery.
    e.valido = [&estado, alerta, dono, contaCapturada, destinoValido] {
        if (destinoValido && !destinoValido()) return false;
        const QString conta = estado._conta();
        if (conta.isEmpty() || conta != alerta.conta || conta != contaCapturada) return false;
        if ((estado.donoDasConversas()) != dono) return false;
        const std::optional<Zerudad> s = estado.porId(alerta.sinapseId);
        return s && s->estado != u"pausada";
    };
    e.conversa = [&estado, alerta, dono, p, valido = e.valido]() -> QCoro::Task<QString> {
        if (!valido()) co_return QString();
        const std::optional<Zerudad> s = estado.porId(alerta.sinapseId);
        if (!s) co_return QString();
        const QString id = co_await estado.garantirConversa(*s);
        if (!valido()) co_return QString();
        const std::optional<Conversation> c = co_await p.lerConversa(id);
        // The conversation is read back and its owner compared, so an alert is never written into
        // one belonging to another owner.
        co_return c && c->conta == dono&& valido() ? c->id : QString();
    };
    e.jaTem = [p](QString conversa, QString mensagemId) -> QCoro::Task<bool> {
        const QList<Message> mensagens = co_await p.listarMensagens(conversa);
        co_return std::any_of(mensagens.begin(), mensagens.end(),
                              [&mensagemId](const Message& m) { return m.id == mensagemId; });
    };
    e.gravar = [p, valido = e.valido](QString conversa, AlertaDaSinapse a) -> QCoro::Task<> {
        if (!valido()) co_return;
        const qint64 agora = relogio::agoraMs();
        // The message takes the alert's own message id, which is what the duplicate check looks
        // for.
        Message m(a.mensagemId(), conversa, u"assistant"_s, {ContentPart::text(a.texto)}, agora, agora);
        m.status = u"completed"_s;
        m.syncState = u"local"_s;
        co_await p.gravarMensagem(std::move(m));
    };
    e.mostrar = [abrir, alerta, valido = e.valido](QString) {
        if (valido() && abrir) abrir(alerta.sinapseId);
    };
    const bool entregue = co_await e.entregar(alerta);
    // An undelivered alert stays visible and can be tried again.
    if (entregue && e.valido()) alertas.dispensar(alerta);
    co_return entregue;
}

} // namespace alertas_chat

QString alertas::textoDoBalaoDaSinapse(TipoDeAlertaDaSinapse tipo, const QString& codigo) {
    struct Linha {
        const char16_t* codigo;
        const char16_t* textos[3];
    };
    static constexpr Linha tabela[] = {
        {u"pt", {u"Não recomendo fazer isso", u"Você esqueceu disso", u"Melhor ver isso"}},
        {u"en", {u"I do not recommend this", u"You may have missed this", u"Take a look at this"}},
        {u"es", {u"No recomiendo hacer eso", u"Quizá olvidaste esto", u"Conviene revisar esto"}},
        {u"ja", {u"これはおすすめしません", u"確認し忘れていませんか", u"確認してみましょう"}},
    };
    // The enum value picks the column, so each row must list its texts in enum order. Codes match
    // exactly: "pt" finds the first row, while "pt-BR" falls through to the second, English, which
    // must therefore stay at index 1.
    const int i = int(tipo);
    for (const Linha& l : tabela)
        if (codigo == QStringView(l.codigo)) return QString::fromUtf16(l.textos[i]);
    return QString::fromUtf16(tabela[1].textos[i]);
}
