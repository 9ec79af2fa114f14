/*
 * Carries out the customer-service actions of one conversation: it checks each against the
 * account's snapshot and sends it through an account client that it creates and owns. Writes go
 * through _pedir, a POST, or _alterar, a PATCH followed by the client's reload, and both run
 * _conferir before sending and after the answer. Actions that name a reply, macro, label or team
 * need a loaded snapshot, since without one nothing counts as offered. Suspended calls watch
 * _vivo, which dispose releases, so they can stop before touching an object that may be gone.
 */
#include "mensagens/atendente/atendimento_conversa_local.h"

#include "core/base/erros.h"

#include <QRegularExpression>

namespace {

[[noreturn]] void encerrado() {
    throw ErroDeEstado(u"atendimento_encerrado"_qs);
}

// A missing key and a null value both read as empty text, so a caller cannot tell them apart.
QString textoDe(const Json& objeto, const char* chave) {
    const auto it = objeto.find(chave);
    if (it == objeto.end() || it->is_null()) return {};
    return json::formaDeTexto(*it);
}

// The "id" (as text) of each object of a list of the snapshot.
QStringList idsDe(const Json* lista) {
    QStringList ids;
    if (!lista || !lista->is_array()) return ids;
    for (const Json& e : *lista)
        if (e.is_object()) ids << textoDe(e, "id");
    return ids;
}

// Callers keep the result in a local variable, because the pointers that listaDe returns point
// into it.
std::optional<Json> brutoDe(const std::optional<RetratoAtendimento>& r) {
    if (!r) return std::nullopt;
    return r->bruto();
}

// Gives whatever value sits under the key, list or not, so callers check its type themselves. A
// null pointer means that the key is absent; any other pointer lasts no longer than objeto.
const Json* listaDe(const Json& objeto, const char* chave) {
    const auto it = objeto.find(chave);
    return it == objeto.end() ? nullptr : &*it;
}

} // namespace

// The client is built from the member _caixaId because the parameter has already been moved from,
// which relies on _caixaId being declared before _cliente. The client captures a session of its
// own, so atual has two sessions to test.
AtendimentoConversaLocal::AtendimentoConversaLocal(QString caixaId, QString contato, SessaoDeMensagens sessao,
                                                   std::function<bool()> controleAtual,
                                                   std::function<bool()> podeEscrever, QObject* pai)
    : PortaAtendimentoConversa(pai), _caixaId(std::move(caixaId)), _contato(std::move(contato)),
      _sessao(std::move(sessao)), _controleAtual(std::move(controleAtual)),
      _podeEscrever(std::move(podeEscrever)), _cliente(std::make_unique<AtendimentoCliente>(_caixaId)) {
    connect(_cliente.get(), &AtendimentoCliente::mudou, this, [this] {
        if (!_descartado) Q_EMIT mudou();
    });
}

AtendimentoConversaLocal::~AtendimentoConversaLocal() {
    dispose();
}

// An empty controleAtual callback counts as not current; testing it first also avoids the
// exception that calling an empty std::function throws.
bool AtendimentoConversaLocal::atual() const {
    return !_descartado && _sessao.atual() && _controleAtual && _controleAtual() && _cliente &&
           _cliente->atual();
}

// The session is checked first, so whatever it throws reaches the caller unchanged. An empty
// podeEscrever callback refuses every write.
void AtendimentoConversaLocal::_conferir(bool escrita) const {
    _sessao.conferir();
    if (!atual() || (escrita && !(_podeEscrever && _podeEscrever()))) encerrado();
}

QString AtendimentoConversaLocal::_base() const {
    return u"/conversa/"_qs + MensagensApi::segmento(_contato);
}

QCoro::Task<Json> AtendimentoConversaLocal::_pedir(QString caminho, std::optional<Json> corpo) {
    _conferir(true);
    // The object may be disposed or destroyed while the request waits. The weak pointer lives in
    // the coroutine, so it can be tested afterwards without reading a member.
    std::weak_ptr<bool> vivo = _vivo;
    Json resposta = co_await _cliente->pedir(u"POST"_qs, std::move(caminho), std::move(corpo));
    if (vivo.expired()) encerrado();
    // Checked without the write right: the POST has already been answered, so losing that right
    // during the wait does not turn the result into an error.
    _conferir();
    co_return resposta;
}

QCoro::Task<> AtendimentoConversaLocal::_alterar(Json mudancas) {
    _conferir(true);
    std::weak_ptr<bool> vivo = _vivo;
    co_await _cliente->alterar(_contato, std::move(mudancas));
    if (vivo.expired()) encerrado();
    _conferir();
}

// Shared by canned replies and macros; the flag picks both the snapshot list and the route. The
// key's form and the offered id are checked before anything is sent, so a key such as "ABC" fails
// with recurso_nao_oferecido even when the id is on the list.
QCoro::Task<> AtendimentoConversaLocal::_recurso(QString idOferecido, QString chave, bool macro) {
    _conferir(true);
    static const QRegularExpression forma(QStringLiteral("^[a-f0-9]{24}$"));
    const std::optional<Json> r = brutoDe(_cliente->retrato());
    const QStringList oferecidos = r ? idsDe(listaDe(*r, macro ? "macros" : "respostas")) : QStringList();
    if (!forma.match(chave).hasMatch() || !oferecidos.contains(idOferecido))
        throw ErroDeArgumento(u"recurso_nao_oferecido"_qs);
    co_await _pedir(_base() + (macro ? u"/macro"_qs : u"/resposta"_qs),
                    Json{{"id", json::js(idOferecido)}, {"chave", json::js(chave)}});
}

std::optional<Json> AtendimentoConversaLocal::retrato() const {
    if (!atual()) return std::nullopt;
    const std::optional<Json> r = brutoDe(_cliente->retrato());
    if (!r || !r->is_object()) return std::nullopt;
    const auto lista = [&](const Json& o, const char* chave) {
        const Json* l = listaDe(o, chave);
        return l && l->is_array() ? *l : Json::array();
    };
    const Json* config = listaDe(*r, "config");
    // Stands in when config is absent or not an object, so that c has something to refer to and
    // both of its lists come out empty.
    const Json semConfig = Json::object();
    const Json& c = config && config->is_object() ? *config : semConfig;
    Json conversas = Json::array();
    // At most one record is kept, the first whose id equals the contact; with no match the list
    // stays empty.
    if (const Json* todas = listaDe(*r, "conversas"); todas && todas->is_array())
        for (const Json& e : *todas)
            if (e.is_object() && textoDe(e, "id") == _contato) {
                conversas.push_back(e);
                break;
            }
    const Json* administra = listaDe(*r, "pode_administrar");
    return Json{{"config", Json{{"equipes", lista(c, "equipes")}, {"csat_canais", lista(c, "csat_canais")}}},
                {"pode_administrar", administra && administra->is_boolean() && administra->get<bool>()},
                {"conversas", conversas},
                {"respostas", lista(*r, "respostas")},
                {"macros", lista(*r, "macros")},
                {"etiquetas", lista(*r, "etiquetas")}};
}

QCoro::Task<> AtendimentoConversaLocal::abrir() {
    co_await _pedir(_base() + u"/abrir"_qs);
    co_await carregar();
}

// Loads the client's snapshot first and the people second. Listeners can therefore hear mudou
// twice, once from the client and once at the end, and between the two pessoas() still gives the
// earlier list. If the second request fails, the new snapshot stays and the people are not
// replaced.
QCoro::Task<> AtendimentoConversaLocal::carregar() {
    _conferir();
    std::weak_ptr<bool> vivo = _vivo;
    co_await _cliente->carregar();
    if (vivo.expired()) encerrado();
    _conferir();
    const Json resposta = co_await MensagensApi::pedir(
        _sessao, u"GET"_qs, u"/conta/"_qs + MensagensApi::segmento(_caixaId) + u"/pessoas"_qs);
    if (vivo.expired()) encerrado();
    _conferir();
    QList<PessoaAtendimentoConversa> pessoas;
    if (const Json* lista = listaDe(resposta, "pessoas"); lista && lista->is_array())
        for (const Json& p : *lista) {
            if (!p.is_object()) continue;
            // A person without an id is skipped. The shown name is "nome", then "name", then the
            // id itself, so {"id": "p7"} is listed as "p7".
            const QString id = textoDe(p, "id");
            if (id.isEmpty()) continue;
            QString nome = textoDe(p, "nome");
            if (nome.isEmpty()) nome = textoDe(p, "name");
            pessoas << PessoaAtendimentoConversa{id, nome.isEmpty() ? id : nome};
        }
    _pessoas = std::move(pessoas);
    Q_EMIT mudou();
}

QCoro::Task<> AtendimentoConversaLocal::prioridade(QString prioridade) {
    co_await _alterar(Json{{"prioridade", json::js(prioridade)}});
}

QCoro::Task<> AtendimentoConversaLocal::estado(QString estado, qint64 adiarAte) {
    // A time is accepted only with "adiada", and never a negative one: ("aberta", 5) fails, while
    // ("adiada", 0) passes and sends adiar_ate as 0.
    if (adiarAte < 0 || (adiarAte != 0 && estado != u"adiada"))
        throw ErroDeArgumento(u"agendamento_invalido"_qs);
    Json mudancas{{"estado", json::js(estado)}};
    if (estado == u"adiada") mudancas["adiar_ate"] = adiarAte;
    co_await _alterar(std::move(mudancas));
}

QCoro::Task<> AtendimentoConversaLocal::etiquetas(QStringList idsOferecidos) {
    _conferir(true);
    const std::optional<Json> r = brutoDe(_cliente->retrato());
    const QStringList oferecidos = r ? idsDe(listaDe(*r, "etiquetas")) : QStringList();
    Json ids = Json::array();
    for (const QString& id : idsOferecidos) {
        // One label that was not offered rejects the whole call before anything is sent. An empty
        // list passes and is sent as an empty array.
        if (!oferecidos.contains(id)) throw ErroDeArgumento(u"etiqueta_nao_oferecida"_qs);
        ids.push_back(json::js(id));
    }
    co_await _alterar(Json{{"etiquetas", std::move(ids)}});
}

QCoro::Task<> AtendimentoConversaLocal::equipe(QString idOferecido) {
    _conferir(true);
    const std::optional<Json> r = brutoDe(_cliente->retrato());
    // Teams sit under config, not at the top level of the snapshot as replies, macros and labels
    // do.
    const Json* config = r ? listaDe(*r, "config") : nullptr;
    const QStringList oferecidas =
        config && config->is_object() ? idsDe(listaDe(*config, "equipes")) : QStringList();
    if (!oferecidas.contains(idOferecido)) throw ErroDeArgumento(u"equipe_nao_oferecida"_qs);
    co_await _pedir(_base() + u"/distribuir"_qs, Json{{"equipe", json::js(idOferecido)}});
}

QCoro::Task<> AtendimentoConversaLocal::pedirAvaliacao() {
    _conferir(true);
    const std::optional<Json> r = brutoDe(_cliente->retrato());
    const Json* config = r ? listaDe(*r, "config") : nullptr;
    const Json* canais = config && config->is_object() ? listaDe(*config, "csat_canais") : nullptr;
    // The channel is the part of the account id before the first colon: "whatsapp:12" gives
    // "whatsapp", and an id without a colon is used whole. It must equal one of the strings in
    // csat_canais exactly.
    const qsizetype doisPontos = _caixaId.indexOf(u':');
    const std::string canal = (doisPontos < 0 ? _caixaId : _caixaId.left(doisPontos)).toStdString();
    bool disponivel = false;
    if (canais && canais->is_array())
        for (const Json& c : *canais)
            if (c.is_string() && c.get_ref<const std::string&>() == canal) disponivel = true;
    if (!disponivel) throw ErroDeArgumento(u"avaliacao_indisponivel"_qs);
    co_await _pedir(_base() + u"/csat"_qs);
}

QCoro::Task<> AtendimentoConversaLocal::enviarResposta(QString idOferecido, QString chave) {
    co_await _recurso(std::move(idOferecido), std::move(chave), false);
}

QCoro::Task<> AtendimentoConversaLocal::aplicarMacro(QString idOferecido, QString chave) {
    co_await _recurso(std::move(idOferecido), std::move(chave), true);
}

QCoro::Task<> AtendimentoConversaLocal::registrarConsentimento(bool ativo, QString evidencia, QString fonte) {
    _conferir(true);
    const std::optional<Json> r = brutoDe(_cliente->retrato());
    const Json* administra = r ? listaDe(*r, "pode_administrar") : nullptr;
    const bool pode = administra && administra->is_boolean() && administra->get<bool>();
    // Granting consent needs a source and evidence that are not blank; withdrawing it may leave
    // both empty. The limits of 120 and 500 count UTF-16 units and include surrounding spaces,
    // because only the blank test trims.
    if (!_caixaId.startsWith(u"whatsapp:"_qs) || !pode || fonte.size() > 120 || evidencia.size() > 500 ||
        (ativo && (fonte.trimmed().isEmpty() || evidencia.trimmed().isEmpty())))
        throw ErroDeArgumento(u"consentimento_invalido"_qs);
    // This route is not under _base(), so the contact travels in the body instead of the path.
    co_await _pedir(u"/consentimentos"_qs, Json{{"contato", json::js(_contato)},
                                                {"finalidade", "campanha_whatsapp"},
                                                {"fonte", json::js(fonte)},
                                                {"evidencia", json::js(evidencia)},
                                                {"consentido", ativo}});
}

void AtendimentoConversaLocal::dispose() {
    if (_descartado) return;
    // Set before the client is disposed, so a repeated call returns at once and a late mudou from
    // the client is not passed on.
    _descartado = true;
    if (_cliente) _cliente->dispose();
    _pessoas.clear();
    // Releases the only lasting owner, which makes the weak pointers held by suspended calls
    // expire.
    _vivo.reset();
}
