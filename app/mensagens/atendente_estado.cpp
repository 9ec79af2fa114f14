/*
 * Holds one process-wide state fed from two sides: carregar fetches the configuration, and
 * aplicarEvento folds inbox events into an entry per conversation. An "atendente_mudou" event
 * changes no entry but restarts a timer whose end calls carregar. limpar empties both sides and
 * advances _geracao, so that an answer still on its way is dropped.
 */
#include "mensagens/atendente_estado.h"

#include "core/base/assincrono.h"
#include "mensagens/registros_mensagens.h"

using namespace Qt::StringLiterals;
using registros_mensagens::textoDe;
using registros_mensagens::verdade;

namespace {
QString chaveDe(const QString& conta, const QString& conversa) {
    return conta + u'|' + conversa;
}
} // namespace

AtendenteEstado& AtendenteEstado::instance() {
    // Never destroyed: the messaging state listens to it for the life of the process.
    static AtendenteEstado* e = new AtendenteEstado();
    return *e;
}

AtendenteEstado::AtendenteEstado() {
    connect(&_recarga, &relogio::Temporizador::disparou, this, [this] {
        // The session is captured when the timer fires, not when the event arrived, so the reload
        // runs under the account signed in at that moment.
        assincrono::soltar(carregar(MensagensApi::capturarSessao()), u"[atendente] recarga: "_s);
    });
}

QCoro::Task<> AtendenteEstado::carregar(SessaoDeMensagens sessao) {
    // If limpar runs during the wait, the counter goes from, say, 3 to 4 and the answer to the
    // request begun at 3 is ignored. The object itself needs no liveness check because the
    // instance is never destroyed.
    const qint64 geracao = _geracao;
    try {
        const Json r = co_await MensagensApi::pedir(sessao, u"GET"_s, u"/atendente"_s);
        if (geracao != _geracao || !sessao.atual()) co_return;
        _configuracao = r.is_object() ? r : Json::object();
        _carregado = true;
        Q_EMIT mudou();
    } catch (...) {
    }
}

void AtendenteEstado::limpar() {
    ++_geracao;
    _recarga.parar();
    _conversas.clear();
    _configuracao = Json::object();
    _carregado = false;
    Q_EMIT mudou();
}

std::optional<Json> AtendenteEstado::precisa(const QString& conta, const QString& conversa) const {
    const auto it = _conversas.constFind(chaveDe(conta, conversa));
    return it == _conversas.cend() ? std::nullopt : it->precisa;
}

QString AtendenteEstado::modo(const QString& conta, const QString& conversa) const {
    // An unknown conversation reads as a default entry, and value() does not add one to the map.
    return _conversas.value(chaveDe(conta, conversa)).modo;
}

QStringList AtendenteEstado::etiquetas(const QString& conta, const QString& conversa) const {
    return _conversas.value(chaveDe(conta, conversa)).etiquetas;
}

void AtendenteEstado::aplicarEvento(const Json& evento) {
    const QString t = textoDe(evento, "t");
    const QString chave = chaveDe(textoDe(evento, "conta"), textoDe(evento, "conversa"));
    if (t == u"estado") {
        DaConversa& c = _conversas[chave];
        const QString estado = textoDe(evento, "estado");
        const bool spam = verdade(evento, "spam");
        // States other than these three leave the pending record and the mode as they were, unless
        // spam is set.
        if (estado == u"ia" || estado == u"pessoa" || estado == u"concluida" || spam) c.precisa.reset();
        if (estado == u"ia") c.modo = u"automatico"_s;
        // Runs after the "ia" line so that spam wins: an event with state "ia" and spam true ends
        // as "desligado".
        if (estado == u"pessoa" || estado == u"concluida" || spam) c.modo = u"desligado"_s;
        // An event without a list of labels keeps the known ones, while an empty list clears them.
        if (const auto it = evento.find("etiquetas"); it != evento.end() && it->is_array()) {
            c.etiquetas.clear();
            for (const Json& e : *it)
                if (e.is_string()) c.etiquetas << json::qs(e);
        }
        Q_EMIT mudou();
    } else if (t == u"precisa_humano") {
        const auto ts = evento.find("ts");
        _conversas[chave].precisa =
            Json{{"motivo", json::js(textoDe(evento, "motivo"))}, {"em", ts != evento.end() ? *ts : Json()}};
        Q_EMIT mudou();
    } else if (t == u"precisa_resolvido") {
        // Uses find because operator[] would create an entry for a conversation not seen before.
        if (auto it = _conversas.find(chave); it != _conversas.end()) it->precisa.reset();
        Q_EMIT mudou();
    } else if (t == u"atendente_mudou") {
        // A burst of changes reloads once, 400 ms after the last.
        _recarga.iniciar(kRecargaAposMudancaMs);
    }
}
