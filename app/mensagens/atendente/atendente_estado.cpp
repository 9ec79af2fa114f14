/*
 * Keeps a local copy of the attendant's configuration and of each conversation's pending record,
 * mode and labels, and answers the inbox from memory. The copy is replaced whole by a load and
 * adjusted in between by events and by the person's own writes. Those writes wait for the server
 * first, so a request that throws leaves the local record untouched; the load that follows then
 * brings the server's view. Two counters decide whether an answer may still be stored: one is
 * raised when everything is forgotten, the other when a load starts. The effective mode is worked
 * out on demand from the pending record, the conversation's own mode and the inbox's
 * configuration, in that order.
 */
#include "mensagens/atendente/atendente_estado.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/texto/idioma.h"
#include "mensagens/banco/banco_mensagens.h"
#include "mensagens/conta_mensageiro.h"
#include "mensagens/mensageiros.h"
#include "mensagens/registros_mensagens.h"

using namespace Qt::StringLiterals;
using registros_mensagens::textoDe;
using registros_mensagens::verdade;

namespace {

// Joins both ids into the one key of the conversation table: "a1" and "c9" give "a1|c9". Loads,
// events, writes and lookups must all build it here, or they would miss each other's records.
QString chaveDe(const QString& conta, const QString& conversa) {
    return conta + u'|' + conversa;
}

// Keeps only the strings, in order. Anything that is not a list gives an empty one, so a missing
// field needs no check by the caller.
QStringList textos(const Json& lista) {
    QStringList r;
    if (!lista.is_array()) return r;
    for (const Json& e : lista)
        if (e.is_string()) r << json::qs(e);
    return r;
}

// An inbox's scope rules are in force: not every conversation, only new ones, some labels,
// some channels, or office hours switched on.
bool temRegras(const Json& escopo) {
    // An empty list or a missing field restricts nothing. For example {"conversas": "todas",
    // "canais": []} has no rules, while {"conversas": "todas", "canais": ["x"]} has.
    if (!escopo.is_object()) return false;
    const QString conversas = textoDe(escopo, "conversas");
    if (!conversas.isEmpty() && conversas != u"todas") return true;
    if (verdade(escopo, "so_novos")) return true;
    for (const char* lista : {"etiquetas", "canais"})
        if (const auto it = escopo.find(lista); it != escopo.end() && it->is_array() && !it->empty())
            return true;
    const auto horario = escopo.find("horario");
    return horario != escopo.end() && horario->is_object() && verdade(*horario, "ligado");
}

} // namespace

// The session is captured when the timer fires, not when the change was announced, so the reload
// runs for whoever is signed in by then.
AtendenteEstado::AtendenteEstado(CaixaDoAtendente& caixa, QObject* pai) : QObject(pai), _caixa(caixa) {
    connect(&_recarga, &relogio::Temporizador::disparou, this, [this] {
        assincrono::soltar(carregar(MensagensApi::capturarSessao()), u"[atendente] recarga: "_s);
    });
}

// Callers run this before building the request, so a refusal sends nothing and changes nothing. An
// account the inbox does not know passes, and the server decides.
void AtendenteEstado::_recusarNaPonte(const QString& conta) const {
    const auto c = _caixa.conta(conta);
    if (c && envio_chatwoot::caixaSiteChatwoot(*c))
        throw ErroDeEstado(idioma::t(u"Não foi possível salvar"_s));
}

QString AtendenteEstado::_base(const QString& conta, const QString& conversa) {
    return u"/atendente/conta/"_s + MensagensApi::segmento(conta) + u"/conversa/"_s +
           MensagensApi::segmento(conversa);
}

// Failures are swallowed here, so the writes that end with this load still succeed when only the
// reload fails. Their local change then stays until a later load.
QCoro::Task<> AtendenteEstado::carregar(SessaoDeMensagens sessao) {
    const qint64 geracao = _geracao;
    // Two loads may overlap (a write's reload behind an older one): the latest started wins.
    const qint64 carga = ++_carga;
    try {
        const Json r = co_await MensagensApi::pedir(sessao, u"GET"_s, u"/atendente"_s);
        // Checked after the wait, because a sign-out, a newer load or an account change may have
        // happened meanwhile. With loads 1 and 2 under way, the answer to 1 finds _carga at 2 and
        // is dropped, even if it arrives last.
        if (geracao != _geracao || carga != _carga || !sessao.atual() || !r.is_object()) co_return;
        // Separates absent from malformed: a missing or null part counts as empty, while one of
        // the wrong type gives nullopt, which drops the whole answer below.
        const auto parte = [&r](const char* chave, bool lista) -> std::optional<Json> {
            const auto it = r.find(chave);
            if (it == r.end() || it->is_null()) return lista ? Json::array() : Json::object();
            if (lista ? !it->is_array() : !it->is_object()) return std::nullopt;
            return *it;
        };
        const auto agentes = parte("agentes", true), conectores = parte("conectores", true),
                   contas = parte("contas", false), todas = parte("conversas", false);
        const auto padrao = r.find("padrao");
        // A malformed part leaves everything as it was.
        if (!agentes || !conectores || !contas || !todas ||
            (padrao != r.end() && !padrao->is_null() && !padrao->is_object()))
            co_return;
        const auto mapas = [](const Json& lista) {
            QList<Json> m;
            for (const Json& e : lista)
                if (e.is_object()) m << e;
            return m;
        };
        // Every conversation record comes from the answer: one it lacks is gone.
        QHash<QString, DaConversa> conversas;
        // Unlike a malformed part, a malformed account or conversation entry is skipped alone and
        // the others are still read.
        for (auto conta = todas->begin(); conta != todas->end(); ++conta) {
            if (!conta->is_object()) continue;
            for (auto conversa = conta->begin(); conversa != conta->end(); ++conversa) {
                if (!conversa->is_object()) continue;
                DaConversa d;
                d.modo = textoDe(*conversa, "modo");
                // A record without labels yields a null value here, which the conversion turns
                // into an empty list.
                d.etiquetas = textos(conversa->value("etiquetas", Json()));
                if (const auto p = conversa->find("precisa"); p != conversa->end() && p->is_object())
                    d.precisa = *p;
                conversas.insert(
                    chaveDe(QString::fromStdString(conta.key()), QString::fromStdString(conversa.key())),
                    std::move(d));
            }
        }
        // Everything was checked and built in locals first, and there is no wait from here to the
        // signal, so listeners see configuration, agents and records from the same answer. The raw
        // answer is kept because the defaults and inbox entries are read from it on demand.
        _configuracao = r;
        _agentes = mapas(*agentes);
        _conectores = mapas(*conectores);
        _conversas = std::move(conversas);
        // Stays true when a later load fails, since the earlier answer is still in place; only
        // limpar clears it.
        _carregado = true;
        Q_EMIT mudou();
    } catch (...) {
    }
}

std::optional<Json> AtendenteEstado::padrao() const {
    const auto p = _configuracao.find("padrao");
    if (p != _configuracao.end() && p->is_object()) return *p;
    return std::nullopt;
}

// Entries that are not objects are left out of this copy. configDaCaixa reads the raw
// configuration instead, where such an entry means the inbox has no configuration.
Json AtendenteEstado::contas() const {
    Json r = Json::object();
    if (const auto c = _configuracao.find("contas"); c != _configuracao.end() && c->is_object())
        for (auto it = c->begin(); it != c->end(); ++it)
            if (it->is_object()) r[it.key()] = *it;
    return r;
}

std::optional<Json> AtendenteEstado::agente(const QString& id) const {
    for (const Json& a : _agentes)
        if (textoDe(a, "id") == id) return a;
    return std::nullopt;
}

// Raising the generation makes loads already waiting drop their answers, and stopping the timer
// cancels a reload still due. Without both, the forgotten data could come back after the signal.
void AtendenteEstado::limpar() {
    ++_geracao;
    _recarga.parar();
    _conversas.clear();
    _configuracao = Json::object();
    _agentes.clear();
    _conectores.clear();
    _carregado = false;
    Q_EMIT mudou();
}

// Looks up without inserting, so asking about an unknown conversation leaves no empty record
// behind.
std::optional<Json> AtendenteEstado::precisa(const QString& conta, const QString& conversa) const {
    const auto it = _conversas.constFind(chaveDe(conta, conversa));
    return it == _conversas.cend() ? std::nullopt : it->precisa;
}

// An unknown conversation reads as a default record, so its mode is empty, the same as one that
// follows its inbox.
QString AtendenteEstado::modo(const QString& conta, const QString& conversa) const {
    return _conversas.value(chaveDe(conta, conversa)).modo;
}

QString AtendenteEstado::modoDaConversa(const QString& conta, const QString& conversa) const {
    const QString m = modo(conta, conversa);
    return m.isEmpty() ? u"padrao"_s : m;
}

QStringList AtendenteEstado::etiquetas(const QString& conta, const QString& conversa) const {
    return _conversas.value(chaveDe(conta, conversa)).etiquetas;
}

// The entry decides in steps: its own config wins, then the person's default if the role is
// "dono", then the default sent by the owner. For example {"papel": "x", "padrao_da_dona":
// {"modo": "sugerir"}} gives {"modo": "sugerir"}, and the person's own default is not consulted.
std::optional<Json> AtendenteEstado::configDaCaixa(const QString& conta) const {
    const auto padrao = [this]() -> std::optional<Json> {
        const auto p = _configuracao.find("padrao");
        if (p != _configuracao.end() && p->is_object()) return *p;
        return std::nullopt;
    };
    const auto contas = _configuracao.find("contas");
    const auto entrada = contas != _configuracao.end() && contas->is_object()
                             ? contas->find(conta.toStdString())
                             : _configuracao.end();
    // The order of these tests matters: entrada belongs to the accounts object only when that
    // object exists, and iterators of different objects must not be compared.
    if (contas == _configuracao.end() || !contas->is_object() || entrada == contas->end()) return padrao();
    if (!entrada->is_object()) return std::nullopt;
    if (const auto c = entrada->find("config"); c != entrada->end() && c->is_object()) return *c;
    if (textoDe(*entrada, "papel") == u"dono") return padrao();
    if (const auto d = entrada->find("padrao_da_dona"); d != entrada->end() && d->is_object()) return *d;
    return std::nullopt;
}

ModoEfetivo AtendenteEstado::modoEfetivo(const QString& conta, const QString& conversa) const {
    // A pending hand-over silences the AI whatever the modes say.
    if (precisa(conta, conversa)) return ModoEfetivo{false, u"desligado"_s, true};
    const QString proprio = modoDaConversa(conta, conversa);
    // A mode set on the conversation itself overrides the inbox and is reported without scope
    // rules, even if the inbox has some.
    if (proprio != u"padrao") return ModoEfetivo{false, proprio, false};
    const auto config = configDaCaixa(conta);
    QString m = config ? textoDe(*config, "modo") : QString();
    if (m.isEmpty()) m = u"desligado"_s;
    // Rules count only when the AI is on. An inbox with mode "sugerir" and so_novos true gives
    // {true, "sugerir", false}; with mode "desligado" the same scope gives {false, "desligado",
    // false}.
    const bool regras = m != u"desligado" && config && temRegras(config->value("escopo", Json()));
    return ModoEfetivo{regras, m, false};
}

void AtendenteEstado::aplicarEvento(const Json& evento) {
    const QString t = textoDe(evento, "t");
    const QString chave = chaveDe(textoDe(evento, "conta"), textoDe(evento, "conversa"));
    if (t == u"estado") {
        // Creates the record if the conversation was unknown, so an event may arrive before any
        // load has listed it.
        DaConversa& c = _conversas[chave];
        const QString estado = textoDe(evento, "estado");
        const bool spam = verdade(evento, "spam");
        if (estado == u"ia" || estado == u"pessoa" || estado == u"concluida" || spam) c.precisa.reset();
        // The order of these two lines lets spam win: an event with estado "ia" and spam true
        // first sets "automatico" and then ends at "desligado". An event with neither a known
        // estado nor spam leaves mode and pending record alone.
        if (estado == u"ia") c.modo = u"automatico"_s;
        if (estado == u"pessoa" || estado == u"concluida" || spam) c.modo = u"desligado"_s;
        // Labels change only when the event carries a list; an empty list clears them, a missing
        // one keeps them.
        if (const auto it = evento.find("etiquetas"); it != evento.end() && it->is_array())
            c.etiquetas = textos(*it);
        Q_EMIT mudou();
    } else if (t == u"precisa_humano") {
        const auto ts = evento.find("ts");
        // Replaces any earlier pending record, so the latest reason is the one shown. Without "ts"
        // the time is null.
        _conversas[chave].precisa =
            Json{{"motivo", json::js(textoDe(evento, "motivo"))}, {"em", ts != evento.end() ? *ts : Json()}};
        Q_EMIT mudou();
    } else if (t == u"precisa_resolvido") {
        // Uses a lookup rather than the index operator, since resolving an unknown conversation
        // has nothing to record.
        if (auto it = _conversas.find(chave); it != _conversas.end()) it->precisa.reset();
        Q_EMIT mudou();
    } else if (t == u"atendente_mudou") {
        // A burst of changes reloads once, 400 ms after the last.
        _recarga.iniciar(kRecargaAposMudancaMs);
    }
}

// The local record carries just the reason, with no "em". It silences the AI in modoEfetivo at
// once, before the reload answers.
QCoro::Task<> AtendenteEstado::assumir(SessaoDeMensagens sessao, QString conta, QString conversa) {
    _recusarNaPonte(conta);
    const QString caminho = _base(conta, conversa) + u"/assumir"_s;
    co_await MensagensApi::pedir(sessao, u"POST"_s, caminho);
    _conversas[chaveDe(conta, conversa)].precisa = Json{{"motivo", "manual"}};
    Q_EMIT mudou();
    co_await carregar(sessao);
}

// Clears only the pending record; the conversation's own mode is left for the reload to bring.
QCoro::Task<> AtendenteEstado::devolver(SessaoDeMensagens sessao, QString conta, QString conversa) {
    _recusarNaPonte(conta);
    const QString caminho = _base(conta, conversa) + u"/devolver"_s;
    co_await MensagensApi::pedir(sessao, u"POST"_s, caminho);
    _conversas[chaveDe(conta, conversa)].precisa.reset();
    Q_EMIT mudou();
    co_await carregar(sessao);
}

// The mode is validated before the bridge check and the request, so an unknown value throws with
// nothing sent.
QCoro::Task<std::optional<QString>> AtendenteEstado::definirModo(SessaoDeMensagens sessao, QString conta,
                                                                 QString conversa, QString modo) {
    if (modo != u"padrao" && modo != u"desligado" && modo != u"sugerir" && modo != u"automatico")
        throw ErroDeArgumento(u"modo_invalido"_s);
    _recusarNaPonte(conta);
    const QString caminho = _base(conta, conversa) + u"/modo"_s;
    const Json r = co_await MensagensApi::pedir(sessao, u"PUT"_s, caminho, Json{{"modo", json::js(modo)}});
    // "padrao" is stored as an empty mode, the form modoDaConversa turns back into "padrao".
    _conversas[chaveDe(conta, conversa)].modo = modo == u"padrao" ? QString() : modo;
    Q_EMIT mudou();
    const QString aviso = textoDe(r, "aviso");
    co_await carregar(sessao);
    if (aviso.trimmed().isEmpty()) co_return std::nullopt;
    co_return idioma::t(aviso);
}

// Labels may also be set on a bridged chat: this write does not call the refusal that the mode and
// hand-over writes use.
QCoro::Task<> AtendenteEstado::etiquetar(SessaoDeMensagens sessao, QString conta, QString conversa,
                                         QStringList etiquetas) {
    Json lista = Json::array();
    for (const QString& e : std::as_const(etiquetas))
        lista.push_back(json::js(e));
    const QString caminho = _base(conta, conversa) + u"/etiquetas"_s;
    const Json r = co_await MensagensApi::pedir(sessao, u"PUT"_s, caminho, Json{{"etiquetas", lista}});
    // The labels the server kept; its answer without a list keeps the ones sent.
    const auto guardadas = r.is_object() ? r.find("etiquetas") : r.end();
    // Goes through the event path so labels have one way in. With no "estado" and no "spam" in it,
    // the event touches only the labels and emits the signal.
    aplicarEvento(Json{
        {"t", "estado"},
        {"conta", json::js(conta)},
        {"conversa", json::js(conversa)},
        {"etiquetas", r.is_object() && guardadas != r.end() && guardadas->is_array() ? *guardadas : lista}});
    co_await carregar(sessao);
}

// Nothing is changed locally here: the new configuration becomes visible only through the reload.
QCoro::Task<> AtendenteEstado::configurarCaixa(SessaoDeMensagens sessao, QString conta, Json config) {
    co_await MensagensApi::pedir(sessao, u"PUT"_s, u"/atendente/conta/"_s + MensagensApi::segmento(conta),
                                 std::move(config));
    co_await carregar(sessao);
}

QCoro::Task<> AtendenteEstado::configurarPadrao(SessaoDeMensagens sessao, Json config) {
    co_await MensagensApi::pedir(sessao, u"PUT"_s, u"/atendente/padrao"_s, std::move(config));
    co_await carregar(sessao);
}

// The answer is held across the reload, whose failure is swallowed, so the caller still gets it. A
// failed save throws before any reload.
QCoro::Task<Json> AtendenteEstado::salvarAgente(SessaoDeMensagens sessao, std::optional<QString> id,
                                                Json corpo) {
    const Json r =
        id ? co_await MensagensApi::pedir(
                 sessao, u"PATCH"_s, u"/atendente/agentes/"_s + MensagensApi::segmento(*id), std::move(corpo))
           : co_await MensagensApi::pedir(sessao, u"POST"_s, u"/atendente/agentes"_s, std::move(corpo));
    co_await carregar(sessao);
    co_return r;
}

QCoro::Task<> AtendenteEstado::apagarAgente(SessaoDeMensagens sessao, QString id) {
    co_await MensagensApi::pedir(sessao, u"DELETE"_s, u"/atendente/agentes/"_s + MensagensApi::segmento(id));
    co_await carregar(sessao);
}

// The proposal is taken by reference, so the caller must keep it alive until this finishes. Both
// callers hold it in their own coroutine frame and await the call.
QCoro::Task<> AtendenteEstado::_esquecerProposta(SessaoDeMensagens sessao, const Json& proposta) {
    const QString id = textoDe(proposta, "id");
    // A store that did not open keeps the proposal; the rest goes on.
    if (std::shared_ptr<BancoMensagens> banco = co_await _caixa.banco(sessao); banco && !id.isEmpty())
        co_await banco->apagarAprendizadoProposto(id);
    _caixa.avisarMudanca();
}

// The server goes first: if it refuses, the exception leaves the stored proposal in place to be
// approved again.
QCoro::Task<> AtendenteEstado::aprovarAprendizado(SessaoDeMensagens sessao, Json proposta, QString texto) {
    const QString caminho =
        u"/atendente/agentes/"_s + MensagensApi::segmento(textoDe(proposta, "agente")) + u"/aprendizados"_s;
    co_await MensagensApi::pedir(
        sessao, u"POST"_s, caminho,
        Json{{"texto", json::js(texto)}, {"conta", json::js(textoDe(proposta, "conta"))}});
    co_await _esquecerProposta(sessao, proposta);
    co_await carregar(sessao);
}

// No reload follows, because discarding changes nothing that the server keeps.
QCoro::Task<> AtendenteEstado::descartarAprendizado(SessaoDeMensagens sessao, Json proposta) {
    co_await _esquecerProposta(sessao, proposta);
}

// An empty mode falls through to "Desligado". Pass the result of modoDaConversa, not of modo, or a
// conversation that follows its inbox would be labelled as off.
QString atendente_estado::rotuloDoModo(const QString& modo) {
    if (modo == u"sugerir") return idioma::t(u"Sugerir"_s);
    if (modo == u"automatico") return idioma::t(u"Automático"_s);
    if (modo == u"padrao") return idioma::t(u"Padrão da caixa"_s);
    return idioma::t(u"Desligado"_s);
}

// "manual" is the reason assumir writes locally; the other codes come from events or loads. A new
// code still gets the general label.
QString atendente_estado::rotuloDoMotivo(const QString& motivo) {
    if (motivo == u"nao_sei") return idioma::t(u"A IA não tinha a informação"_s);
    if (motivo == u"pediu_humano") return idioma::t(u"O cliente pediu uma pessoa"_s);
    if (motivo == u"sensivel") return idioma::t(u"Reclamação ou assunto sensível"_s);
    if (motivo == u"regra") return idioma::t(u"Uma regra do agente mandou passar"_s);
    if (motivo == u"midia") return idioma::t(u"Mensagem sem texto (áudio, foto…)"_s);
    if (motivo == u"janela") return idioma::t(u"Fora da janela de resposta da plataforma"_s);
    if (motivo == u"cota") return idioma::t(u"O limite de uso da IA acabou"_s);
    if (motivo == u"erro") return idioma::t(u"A IA não respondeu"_s);
    if (motivo == u"manual") return idioma::t(u"Alguém da equipe assumiu"_s);
    if (motivo == u"ritmo") return idioma::t(u"Muitas mensagens de uma vez: a IA pausou"_s);
    return idioma::t(u"Precisa de você"_s);
}
