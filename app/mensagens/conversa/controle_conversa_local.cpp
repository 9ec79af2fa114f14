/*
 * Runs the operations of one conversation for the account session fixed at construction: reading,
 * drafts, sending, assignment, labels, AI mode, forwarding and media. The operations share a
 * pattern: check that session, inbox and role still fit, await the server or the local store, then
 * check again, because the account may change or the controller be disposed during a wait. _vivo
 * is the sign of life that dispose resets; code resuming after a wait tests a weak_ptr to it
 * before it touches members. Lists offered to the person hand out random capabilities, which the
 * later action resolves back to the stored target.
 */
#include "mensagens/conversa/controle_conversa_local.h"

#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/diagnostico/log_local.h"
#include "core/portas/conta_de_sync.h"
#include "core/texto/idioma.h"
#include "mensagens/atendente/atendente_estado.h"
#include "mensagens/atendente/atendimento_conversa_local.h"
#include "mensagens/banco/banco_mensagens.h"
#include "mensagens/conversa/emojis_mensagens.h"
#include "mensagens/site/envio_chatwoot.h"
#include "mensagens/mensageiros.h"
#include "mensagens/mensagens_estado.h"
#include "mensagens/banco/midia_mensagens.h"
#include "mensagens/registros_mensagens.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <algorithm>

namespace controle_conversa {

// definirModo passes these words on to the attendant, and modoDe reads the same words back, so
// changing one changes both directions.
QString nome(ModoIaConversa modo) {
    switch (modo) {
    case ModoIaConversa::padrao:
        return u"padrao"_qs;
    case ModoIaConversa::desligado:
        return u"desligado"_qs;
    case ModoIaConversa::sugerir:
        return u"sugerir"_qs;
    case ModoIaConversa::automatico:
        return u"automatico"_qs;
    }
    return u"padrao"_qs;
}

// Compares against nome, so the spelling lives in one place. A new mode must also be added to this
// list, or its word reads as nullopt like an unknown one.
std::optional<ModoIaConversa> modoDe(const QString& n) {
    for (ModoIaConversa m : {ModoIaConversa::padrao, ModoIaConversa::desligado, ModoIaConversa::sugerir,
                             ModoIaConversa::automatico})
        if (nome(m) == n) return m;
    return std::nullopt;
}

// transferirSite uses this word as the member name of its request, so it is part of what the
// server reads and not a label for display.
QString nome(TipoTransferenciaConversa tipo) {
    switch (tipo) {
    case TipoTransferenciaConversa::departamento:
        return u"departamento"_qs;
    case TipoTransferenciaConversa::pessoa:
        return u"pessoa"_qs;
    case TipoTransferenciaConversa::agente:
        return u"agente"_qs;
    }
    return u"departamento"_qs;
}

} // namespace controle_conversa

namespace {

// The three roles that may write. "ver", an empty role and unknown words are refused, so an entry
// whose role is missing does not count as able to reply.
bool papelQueResponde(const QString& papel) {
    return papel == u"dono" || papel == u"administrar" || papel == u"responder";
}

// A missing member and an explicit null both read as empty text, so callers test isEmpty alone
// before they try the next key.
QString textoDoMapa(const Json& objeto, const char* chave) {
    const auto it = objeto.find(chave);
    if (it == objeto.end() || it->is_null()) return {};
    return json::formaDeTexto(*it);
}

} // namespace

// Without a given session the current one is captured here, and it stays fixed. A later account
// switch makes the controller stale; it never moves on to the new account.
ControleConversaLocal::ControleConversaLocal(MensagensEstado& estado, AbrirNotificacoes abrirNotificacoes,
                                             QString caixaId, QString conversaId,
                                             std::optional<SessaoDeMensagens> sessao, bool vistaSecundaria,
                                             QObject* pai)
    : ControleConversaMensagens(pai), _estado(estado), _abrirNotificacoes(std::move(abrirNotificacoes)),
      _sessao(sessao ? *sessao : MensagensApi::capturarSessao()), _vistaSecundaria(vistaSecundaria) {
    _alvo = AlvoConversaMensagens{_sessao.conta(), std::move(caixaId), std::move(conversaId)};
    _ligacoes << connect(&_estado, &MensagensEstado::mudou, this, [this] { _mudou(); });
    _ligacoes << connect(&_estado.atendente(), &AtendenteEstado::mudou, this, [this] { _mudou(); });
    if (app_state::ContaDeSync* c = app_state::contaDeSync()) {
        // The account service may keep the listener past this controller: it checks first.
        std::weak_ptr<bool> vivo = _vivo;
        QPointer<ControleConversaLocal> eu(this);
        _ligacoes << c->aoMudarConta([vivo, eu] {
            if (!vivo.expired() && eu) eu->_contaMudou();
        });
    }
    // The starting point _contaMudou compares with. It is computed last because atual needs the
    // target and the session in place.
    _ultimaValidade = atual();
}

// Covers controllers nobody disposed of; after an explicit dispose the call returns at once.
ControleConversaLocal::~ControleConversaLocal() {
    dispose();
}

// The single test of validity: not disposed, the session still current, an account present, and
// the inbox still known to the state. The channel is compared too, so an id that now belongs to
// another channel does not pass.
bool ControleConversaLocal::atual() const {
    if (_descartado || !_sessao.atual() || _alvo.contaLumora.isEmpty()) return false;
    const auto c = _estado.conta(_alvo.caixaId);
    return c && c->canal() == _alvo.canal();
}

// Looked up anew at each call, so a role changed by the server counts from the next check on. A
// stale controller gives nullopt, which lets callers test validity and role in one step.
std::optional<ContaMensageiro> ControleConversaLocal::conta() const {
    if (!atual()) return std::nullopt;
    return _estado.conta(_alvo.caixaId);
}

qint64 ControleConversaLocal::revisao() const {
    return _estado.mudancas();
}

// A stale controller gives a default state, so a view does not show labels or an assignment read
// under another account.
EstadoOperacionalConversa ControleConversaLocal::operacional() const {
    if (!atual()) return {};
    const MensagensEstado& m = _estado;
    const AtendenteEstado& a = _estado.atendente();
    EstadoOperacionalConversa o;
    o.quemResponde = m.quemResponde(_alvo.caixaId, _alvo.conversaId);
    o.atribuida = m.atribuidaA(_alvo.caixaId, _alvo.conversaId);
    o.precisa = a.precisa(_alvo.caixaId, _alvo.conversaId);
    o.etiquetas = a.etiquetas(_alvo.caixaId, _alvo.conversaId);
    o.modoEscolhido = a.modoDaConversa(_alvo.caixaId, _alvo.conversaId);
    const ModoEfetivo e = a.modoEfetivo(_alvo.caixaId, _alvo.conversaId);
    o.modoEfetivo = ModoEfetivoConversa{e.modo, e.comRegras, e.precisaDeVoce};
    return o;
}

PortaAtendimentoConversa* ControleConversaLocal::atendimento() {
    _conferir();
    // Made at the first request and then kept; this controller owns it and the caller gets a bare
    // pointer. The callbacks hold a QPointer, so they answer false once the controller is gone.
    // After dispose the check above throws, so no second one is made.
    if (!_atendimento) {
        QPointer<ControleConversaLocal> eu(this);
        _atendimento = std::make_unique<AtendimentoConversaLocal>(
            _alvo.caixaId, _alvo.conversaId, _sessao, [eu] { return eu && eu->atual(); },
            [eu] {
                const auto c = eu ? eu->conta() : std::nullopt;
                return c && papelQueResponde(c->papel());
            });
    }
    return _atendimento.get();
}

// ---- guards ----

void ControleConversaLocal::_recusar() {
    // Never returns. Callers rely on this: they dereference a pointer or an optional right after
    // testing it with this call.
    throw ErroDeEstado(idioma::t(u"Não foi possível salvar"_qs));
}

void ControleConversaLocal::_conferir() const {
    // Asks for a live target but not for a role, which is what reading, drafts and pins need.
    // Requests that write to the server go through _conferirEnvio.
    _sessao.conferir();
    if (!atual()) _recusar();
}

void ControleConversaLocal::_conferirEnvio() const {
    // Validity comes first, then the role. The role is read again at each call, so a person
    // reduced to "ver" during a wait is refused at the next check.
    _conferir();
    const auto c = conta();
    if (!c || !papelQueResponde(c->papel())) _recusar();
}

bool ControleConversaLocal::legacySiteParaTeste() const {
    // Accepts "site:w" and exactly 16 lowercase hexadecimal digits, such as
    // "site:w0123456789abcdef". Other website inboxes do not match and take the general routes.
    // The pattern is built once and shared.
    static const QRegularExpression forma(QStringLiteral("^site:w[0-9a-f]{16}$"));
    return forma.match(_alvo.caixaId).hasMatch();
}

void ControleConversaLocal::_conferirSite() const {
    _conferir();
    if (!legacySiteParaTeste()) _recusar();
}

QString ControleConversaLocal::rotaSiteParaTeste() const {
    // Throws for other inboxes, so building the route doubles as the guard of the site operations.
    // mid(5) drops "site:": "site:w0123456789abcdef" leads to "/site/w0123456789abcdef/conversa/"
    // and the conversation id.
    _conferirSite();
    return u"/site/"_qs + MensagensApi::segmento(_alvo.caixaId.mid(5)) + u"/conversa/"_qs +
           MensagensApi::segmento(_alvo.conversaId);
}

// Unlike the site route, this one keeps the whole inbox id, channel prefix included.
QString ControleConversaLocal::_caminhoDaConversa() const {
    return u"/conta/"_qs + MensagensApi::segmento(_alvo.caixaId) + u"/conversa/"_qs +
           MensagensApi::segmento(_alvo.conversaId);
}

QCoro::Task<Json> ControleConversaLocal::_pedir(QString metodo, QString caminho, std::optional<Json> corpo,
                                                bool escrita, qint64 prazoMs) {
    // The same check runs before and after the request. escrita picks the stricter one, which also
    // asks for a role that may reply.
    const auto conferir = [this, escrita] { escrita ? _conferirEnvio() : _conferir(); };
    conferir();
    // The weak pointer is a local of the coroutine, so it can still be read after the controller
    // itself is gone.
    std::weak_ptr<bool> vivo = _vivo;
    Json resposta = co_await MensagensApi::pedir(_sessao, std::move(metodo), std::move(caminho),
                                                 std::move(corpo), std::nullopt, prazoMs);
    // A controller disposed (or gone) meanwhile is as stale as an account switch.
    if (vivo.expired()) _recusar();
    // For a write, the server has already handled the request by now. An exception from here means
    // that the controller went stale, not that the server refused.
    conferir();
    co_return resposta;
}

QCoro::Task<> ControleConversaLocal::_acaoSite(QString acao, Json extras) {
    // Taken before anything is sent, since it throws unless the inbox is of the site form.
    const QString rota = rotaSiteParaTeste();
    Json corpo{{"acao", json::js(acao)}};
    // The extras join the action at the top level, so concluding as resolved sends
    // {"acao":"concluir","motivo":"resolvida"}.
    for (auto it = extras.begin(); it != extras.end(); ++it)
        corpo[it.key()] = *it;
    Json resposta = co_await _pedir(u"POST"_qs, rota, std::move(corpo), true);
    co_await _aplicarEstadoSite(std::move(resposta));
}

QCoro::Task<> ControleConversaLocal::_aplicarEstadoSite(Json resposta) {
    // An answer without a "conversa" object is accepted and changes nothing here.
    const auto it = resposta.find("conversa");
    if (!resposta.is_object() || it == resposta.end() || !it->is_object()) co_return;
    const Json conversa = *it;
    // The server accepted the action, but a state of another conversation is not applied here.
    if (textoDoMapa(conversa, "conta") != _alvo.caixaId ||
        textoDoMapa(conversa, "conversa") != _alvo.conversaId)
        _recusar();
    std::weak_ptr<bool> vivo = _vivo;
    co_await _estado.aplicar(conversa);
    if (vivo.expired()) _recusar();
    _conferir();
    // Announced only after the state was applied, so views that read on the signal find the new
    // values.
    _estado.avisarMudanca();
}

template <typename T>
QCoro::Task<T> ControleConversaLocal::_atendenteNaSessao(std::function<QCoro::Task<T>()> acao) {
    // Wraps an attendant operation between two write checks and refuses the website inboxes of the
    // helpdesk bridge before the operation starts.
    _conferirEnvio();
    if (const auto c = conta(); c && envio_chatwoot::caixaSiteChatwoot(*c)) _recusar();
    std::weak_ptr<bool> vivo = _vivo;
    // A void task has no result to hold across the second check; the checks themselves are the
    // same in both branches.
    if constexpr (std::is_void_v<T>) {
        co_await acao();
        if (vivo.expired()) _recusar();
        _conferirEnvio();
    } else {
        T resultado = co_await acao();
        if (vivo.expired()) _recusar();
        _conferirEnvio();
        co_return resultado;
    }
}

// ---- validity ----

void ControleConversaLocal::_mudou() {
    // Passes on each change of the shared state or the attendant, even when validity stays the
    // same, because the conversation's data may have changed.
    if (_descartado) return;
    _ultimaValidade = atual();
    Q_EMIT mudou();
}

void ControleConversaLocal::_contaMudou() {
    if (_descartado) return;
    // Here only a flip of validity matters. If the controller is already stale and the account
    // changes once more, both values are false and no signal goes out.
    const bool agora = atual();
    if (agora == _ultimaValidade) return;
    _ultimaValidade = agora;
    Q_EMIT mudou();
}

void ControleConversaLocal::dispose() {
    // The flag goes up first, so a repeated call ends here. No mudou is emitted for a disposal.
    if (_descartado) return;
    _descartado = true;
    fechar();
    for (const auto& l : _ligacoes)
        QObject::disconnect(l);
    _ligacoes.clear();
    _pessoas.clear();
    _modelos.clear();
    _transferencias.clear();
    _destinos.clear();
    if (_atendimento) _atendimento->dispose();
    // Operations suspended in a wait find their weak_ptr expired when they resume, and stop before
    // they use the lists cleared above.
    _vivo.reset();
}

// ---- operations ----

QCoro::Task<> ControleConversaLocal::abrir() {
    _conferir();
    std::weak_ptr<bool> vivo = _vivo;
    // A secondary view identifies itself by its pointer, while the main view passes null. fechar
    // must make the same choice to close what was opened here.
    co_await _estado.abrir(_alvo.caixaId, _alvo.conversaId, _vistaSecundaria ? this : nullptr, _sessao);
    if (vivo.expired()) _recusar();
    _conferir();
}

void ControleConversaLocal::registrarFalhaDoRascunho() {
    _estado.log().registrar(u"mensagens_rascunho_fechamento_falhou"_qs, u"erro"_qs);
}

void ControleConversaLocal::fechar() {
    // A main view whose account or channel is gone must not clear what the main window opened
    // since (the same ids under the account signed in now).
    if (!_vistaSecundaria && !atual()) {
        _estado.pararDigitacaoDaVista(this);
        return;
    }
    _estado.fecharNaVista(_alvo.caixaId, _alvo.conversaId, _vistaSecundaria ? this : nullptr);
    _estado.pararDigitacaoDaVista(this);
}

void ControleConversaLocal::digitando(bool ativo, QString estado, QString ultima) {
    // Without a live conversation or the role to reply, the typing notice is dropped in silence,
    // since it is only a hint. A wrong estado, on the other hand, is the caller's mistake and
    // throws.
    const auto c = conta();
    if (!c || !papelQueResponde(c->papel())) return;
    if (estado != u"digitando" && estado != u"gravando")
        throw ErroDeArgumento(u"estado_digitacao_invalido"_qs);
    _estado.digitandoDaVista(this, *c, _alvo.conversaId, ativo, estado, _sessao, ultima);
}

QCoro::Task<QList<PessoaDaConversa>> ControleConversaLocal::pessoasAtribuicao() {
    _conferirEnvio();
    if (const auto c = conta(); c && envio_chatwoot::caixaSiteChatwoot(*c)) _recusar();
    const Json resposta =
        co_await _pedir(u"GET"_qs, u"/conta/"_qs + MensagensApi::segmento(_alvo.caixaId) + u"/pessoas"_qs);
    // Replaced only after the answer has arrived, so a failed request leaves the earlier offers as
    // they were. Once it succeeds, the older capabilities stop working.
    _pessoas.clear();
    _pessoasValidasAteMs = relogio::agoraMs() + kValidadeDasPessoasMs;
    // The empty capability stands for no one. It takes one place in the map, so at most
    // kMaiorMapaDePessoas - 1 people are offered.
    _pessoas.insert(QString(), QString());
    QList<PessoaDaConversa> pessoas;
    const auto lista = resposta.find("pessoas");
    if (lista != resposta.end() && lista->is_array()) {
        for (const Json& p : *lista) {
            if (_pessoas.size() >= kMaiorMapaDePessoas) break;
            if (!p.is_object()) continue;
            QString usuario = textoDoMapa(p, "user_id");
            if (usuario.isEmpty()) usuario = textoDoMapa(p, "id");
            // People who could not reply are not offered, and neither is an entry without an id,
            // since there would be nobody to assign.
            if (usuario.isEmpty() || !papelQueResponde(textoDoMapa(p, "papel"))) continue;
            // The view gets a random key and hands it back to atribuir, which accepts only keys
            // issued with the latest list.
            const QString capacidade = QUuid::createUuid().toString(QUuid::WithoutBraces);
            _pessoas.insert(capacidade, usuario);
            QString nome = textoDoMapa(p, "nome");
            if (nome.isEmpty()) nome = textoDoMapa(p, "name");
            if (nome.isEmpty()) nome = usuario;
            pessoas << PessoaDaConversa{capacidade, nome, usuario == _alvo.contaLumora};
        }
    }
    co_return pessoas;
}

QCoro::Task<> ControleConversaLocal::atribuir(QString capacidade) {
    // The empty capability names no one: it only removes the assignment, so it needs no offer
    // (the list may have expired while the person chose "no one").
    QString usuario;
    if (!capacidade.isEmpty()) {
        if (relogio::agoraMs() > _pessoasValidasAteMs) {
            _pessoas.clear();
            throw ErroDeArgumento(u"opcao_expirada"_qs);
        }
        if (!_pessoas.contains(capacidade)) throw ErroDeArgumento(u"opcao_nao_oferecida"_qs);
        // take spends the capability before the request goes out, so after a failed request the
        // person needs a fresh list.
        usuario = _pessoas.take(capacidade);
    }
    const Json resposta = co_await _pedir(u"POST"_qs, _caminhoDaConversa() + u"/atribuir"_qs,
                                          Json{{"user_id", json::js(usuario)}}, true);
    const auto para = resposta.find("para");
    // A map names the new assignee; null (removed) clears the one shown.
    if (para == resposta.end() || !(para->is_object() || para->is_null())) co_return;
    // Shown at once, not at the next delivery of events.
    std::weak_ptr<bool> vivo = _vivo;
    co_await _estado.aplicar(Json{{"t", "atribuicao"},
                                  {"conta", json::js(_alvo.caixaId)},
                                  {"conversa", json::js(_alvo.conversaId)},
                                  {"para", *para}});
    if (vivo.expired()) _recusar();
    _conferir();
}

QCoro::Task<> ControleConversaLocal::etiquetar(QStringList etiquetas) {
    // [" vip ", ""] becomes ["vip"]. Duplicates stay, and a list left empty is still passed on.
    QStringList limpas;
    for (const QString& e : etiquetas)
        if (const QString t = e.trimmed(); !t.isEmpty()) limpas << t;
    etiquetas = limpas;
    // Inboxes of the site form send the labels as an action of their own route; the others go
    // through the attendant.
    if (legacySiteParaTeste()) {
        Json lista = Json::array();
        for (const QString& e : etiquetas)
            lista.push_back(json::js(e));
        co_return co_await _acaoSite(u"etiquetas"_qs, Json{{"etiquetas", std::move(lista)}});
    }
    // Copied into the lambda, so the attendant's task keeps its session and target without reading
    // this controller's members while it runs.
    const SessaoDeMensagens sessao = _sessao;
    const AlvoConversaMensagens alvo = _alvo;
    co_await _atendenteNaSessao<void>(
        [atendente = &_estado.atendente(), sessao, alvo, etiquetas]() -> QCoro::Task<> {
            co_await atendente->etiquetar(sessao, alvo.caixaId, alvo.conversaId, etiquetas);
        });
}

QCoro::Task<std::optional<QString>> ControleConversaLocal::definirModo(ModoIaConversa modo) {
    const SessaoDeMensagens sessao = _sessao;
    const AlvoConversaMensagens alvo = _alvo;
    QPointer<ControleConversaLocal> eu(this);
    co_return co_await _atendenteNaSessao<std::optional<QString>>(
        [atendente = &_estado.atendente(), sessao, alvo, modo, eu]() -> QCoro::Task<std::optional<QString>> {
            // Only those who administer the inbox hand a conversation to the AI altogether.
            if (modo == ModoIaConversa::automatico) {
                // The wrapper has already checked the role to reply, which is enough for the other
                // modes. This runs before the request, so a refusal reaches no server.
                const auto c = eu ? eu->conta() : std::nullopt;
                if (!c || !c->possoAdministrar()) _recusar();
            }
            co_return co_await atendente->definirModo(sessao, alvo.caixaId, alvo.conversaId,
                                                      controle_conversa::nome(modo));
        });
}

QCoro::Task<> ControleConversaLocal::assumir() {
    // The site route has its own action for this. On the attendant's path, the wrapper's checks
    // before and after apply.
    if (legacySiteParaTeste()) co_return co_await _acaoSite(u"assumir"_qs);
    const SessaoDeMensagens sessao = _sessao;
    const AlvoConversaMensagens alvo = _alvo;
    co_await _atendenteNaSessao<void>([atendente = &_estado.atendente(), sessao, alvo]() -> QCoro::Task<> {
        co_await atendente->assumir(sessao, alvo.caixaId, alvo.conversaId);
    });
}

QCoro::Task<> ControleConversaLocal::devolver() {
    // Same choice of route as assumir, with the action "devolver_ia".
    if (legacySiteParaTeste()) co_return co_await _acaoSite(u"devolver_ia"_qs);
    const SessaoDeMensagens sessao = _sessao;
    const AlvoConversaMensagens alvo = _alvo;
    co_await _atendenteNaSessao<void>([atendente = &_estado.atendente(), sessao, alvo]() -> QCoro::Task<> {
        co_await atendente->devolver(sessao, alvo.caixaId, alvo.conversaId);
    });
}

QCoro::Task<> ControleConversaLocal::reabrirSite() {
    // There is no other path for this action: on an inbox that is not of the site form, _acaoSite
    // throws before sending.
    co_await _acaoSite(u"reabrir"_qs);
}

QCoro::Task<> ControleConversaLocal::spamSite() {
    co_await _acaoSite(u"spam"_qs, Json{{"motivo", "spam"}});
}

QCoro::Task<> ControleConversaLocal::concluirSite(MotivoConclusaoConversa motivo) {
    // Reasons other than the two named here are sent as "outro", including one added to the
    // enumeration later.
    const char* nome = motivo == MotivoConclusaoConversa::semResposta ? "sem_resposta"
                       : motivo == MotivoConclusaoConversa::resolvida ? "resolvida"
                                                                      : "outro";
    co_await _acaoSite(u"concluir"_qs, Json{{"motivo", nome}});
}

QCoro::Task<> ControleConversaLocal::configurarNotificacoesSite() {
    _conferirSite();
    std::weak_ptr<bool> vivo = _vivo;
    if (_abrirNotificacoes) {
        // The local copy keeps the callback alive while it runs, even if the controller is
        // destroyed meanwhile. Without a callback nothing opens and the call just ends.
        const AbrirNotificacoes abrir = _abrirNotificacoes;
        co_await abrir();
    }
    if (vivo.expired()) _recusar();
    _conferir();
}

// ---- reading ----

QCoro::Task<std::shared_ptr<BancoMensagens>> ControleConversaLocal::_banco() {
    // The result may be null when there is no store. Each caller decides what that means: reading
    // returns nothing, sending refuses.
    _conferir();
    std::weak_ptr<bool> vivo = _vivo;
    std::shared_ptr<BancoMensagens> b = co_await _estado.banco(_sessao);
    if (vivo.expired()) _recusar();
    _conferir();
    // A store of another account is never read or written for this one.
    if (b && b->conta() != _alvo.contaLumora) _recusar();
    co_return b;
}

// Builds the check that the store's writes receive. It holds only weak references, so the store
// may keep it longer than this controller lives.
BancoMensagens::Conferir ControleConversaLocal::_conferirNoBanco() const {
    std::weak_ptr<bool> vivo = _vivo;
    QPointer<const ControleConversaLocal> eu(this);
    return [vivo, eu] {
        if (vivo.expired() || !eu) _recusar();
        eu->_conferir();
    };
}

QCoro::Task<MensagemMsg> ControleConversaLocal::_mensagemDoAlvo(QString mensagemId) {
    const auto b = co_await _banco();
    if (!b) _recusar();
    std::weak_ptr<bool> vivo = _vivo;
    const std::optional<MensagemMsg> m = co_await b->mensagem(_alvo.caixaId, mensagemId);
    if (vivo.expired()) _recusar();
    _conferir();
    // Messages are looked up by inbox, so one from a neighbouring conversation would be found as
    // well; the conversation id rules it out. Internal notes and hidden contents are refused here
    // too, which covers media, reactions and forwarding, as they all fetch the message this way.
    if (!m || m->conversa_id != _alvo.conversaId || m->interna || m->conteudoOcultado()) _recusar();
    co_return *m;
}

QCoro::Task<std::optional<LeituraConversaMensagens>> ControleConversaLocal::ler(int tamanho, qint64 antes,
                                                                                QString antesId) {
    // A page of 0 messages or a negative position throws before the store is touched.
    if (tamanho < 1 || antes < 0) throw ErroDeArgumento(u"pagina_invalida"_qs);
    const auto b = co_await _banco();
    // nullopt means that there is no store. A store that lacks the conversation still gives a
    // reading, with conversa empty.
    if (!b) co_return std::nullopt;
    std::weak_ptr<bool> vivo = _vivo;
    const auto conferir = [this, vivo] {
        if (vivo.expired()) _recusar();
        _conferir();
    };
    LeituraConversaMensagens leitura;
    // The revision is taken before reading: a change that lands meanwhile raises it past this one.
    leitura.revisao = _estado.mudancas();
    leitura.conversa = co_await b->conversa(_alvo.caixaId, _alvo.conversaId);
    conferir();
    for (MensagemMsg& m : co_await b->mensagens(_alvo.caixaId, _alvo.conversaId, tamanho, antes, antesId))
        leitura.mensagens << std::move(m);
    conferir();
    // The pinned message is fetched by itself because it may be older than the page just read.
    if (leitura.conversa && !leitura.conversa->fixada_local.isEmpty()) {
        std::optional<MensagemMsg> fixada =
            co_await b->mensagem(_alvo.caixaId, leitura.conversa->fixada_local);
        conferir();
        // A pinned id the store no longer has leaves fixada empty; a message of another
        // conversation is refused.
        if (fixada && fixada->conversa_id != _alvo.conversaId) _recusar();
        leitura.fixada = std::move(fixada);
    }
    co_return leitura;
}

QCoro::Task<> ControleConversaLocal::lerEstadoSite() {
    // Does nothing for other inboxes instead of throwing, so a view may call it for any
    // conversation.
    if (!legacySiteParaTeste()) co_return;
    Json resposta = co_await _pedir(u"GET"_qs, rotaSiteParaTeste());
    co_await _aplicarEstadoSite(std::move(resposta));
}

QCoro::Task<> ControleConversaLocal::atualizarCaixa() {
    _conferir();
    std::weak_ptr<bool> vivo = _vivo;
    co_await _estado.carregar();
    if (vivo.expired()) _recusar();
    _conferir();
}

QCoro::Task<bool> ControleConversaLocal::guardarRascunho(QString texto, QString textoEsperado) {
    const auto b = co_await _banco();
    // false says that there is no store and the text was not kept; failures while writing arrive
    // as exceptions.
    if (!b) co_return false;
    std::weak_ptr<bool> vivo = _vivo;
    co_await b->guardarRascunho(_alvo.caixaId, _alvo.conversaId, std::move(texto), std::move(textoEsperado),
                                _conferirNoBanco());
    if (vivo.expired()) _recusar();
    _conferir();
    co_return true;
}

QCoro::Task<> ControleConversaLocal::descartarSugestao() {
    const auto b = co_await _banco();
    if (!b) co_return;
    std::weak_ptr<bool> vivo = _vivo;
    // nullopt removes the stored suggestion.
    co_await b->guardarSugestaoIa(_alvo.caixaId, _alvo.conversaId, std::nullopt, _conferirNoBanco());
    if (vivo.expired()) _recusar();
    _conferir();
    _estado.avisarMudanca();
}

// ---- sending ----

IntencaoConversaIncerta::IntencaoConversaIncerta()
    : ErroDeEstado(idioma::t(
          u"Não foi possível confirmar o resultado. Confira a conversa antes de tentar de novo."_qs)) {}

// Thrown when a send was accepted but the controller went stale before the result could be handed
// over. It must stay distinct from a refusal, because trying again could send the message twice.
IntencaoConversaConsumida::IntencaoConversaConsumida()
    : ErroDeEstado(idioma::t(u"O envio foi aceito. Confira o histórico antes de enviar novamente."_qs)) {}

QCoro::Task<ControleConversaLocal::ContextoDeEnvio> ControleConversaLocal::_contextoEnvio(bool nota) {
    _conferirEnvio();
    const auto b = co_await _banco();
    // _banco only checks that the target is live, so the role to reply is checked again after that
    // wait.
    _conferirEnvio();
    if (!b) _recusar();
    std::weak_ptr<bool> vivo = _vivo;
    const std::optional<ConversaMsg> c = co_await b->conversa(_alvo.caixaId, _alvo.conversaId);
    if (vivo.expired()) _recusar();
    _conferirEnvio();
    if (!c) _recusar();
    ContextoDeEnvio ctx{b, *conta(), *c, Mensageiros::de(conta()->canal()), false};
    // Past the 24-hour window a person may still answer as a human agent while the 7-day one lasts.
    ctx.humano = ctx.mensageiro->respostaHumanaEm7Dias() && c->janelaS() == 0 && c->humanoS() >= 1;
    // nota lifts the window test, and enviarModelo uses it as well as notes. Take a messenger with
    // both windows and a call without nota: janelaS 0 and humanoS 3600 set humano and let the send
    // through, janelaS 0 and humanoS 0 throw, and janelaS 120 passes with humano false.
    if (!nota && ctx.mensageiro->janelaDe24h() && c->janelaS() == 0 && !ctx.humano)
        throw ErroDeEstado(idioma::t(u"A janela de resposta deste contato está fechada."_qs));
    co_return ctx;
}

void ControleConversaLocal::_conferirDepoisDoAceite() const {
    // After acceptance, a lost session or role must not look like a failed send, so whatever the
    // check throws becomes IntencaoConversaConsumida.
    try {
        _conferirEnvio();
    } catch (...) {
        throw IntencaoConversaConsumida();
    }
}

QCoro::Task<EnvioDaConversa> ControleConversaLocal::_guardarAceite(MensagemMsg mensagem,
                                                                   bool intencaoJaGuardada) {
    std::weak_ptr<bool> vivo = _vivo;
    // The server's answer must be about this very conversation before anything of it is stored.
    if (vivo.expired()) throw IntencaoConversaConsumida();
    _conferirDepoisDoAceite();
    if (mensagem.id.isEmpty() || mensagem.conta_id != _alvo.caixaId ||
        mensagem.conversa_id != _alvo.conversaId)
        _recusar();
    EnvioDaConversa envio{mensagem, intencaoJaGuardada, false};
    if (!intencaoJaGuardada) {
        // A failure to store does not undo the send. It is noted in falhaPersistenciaLocal, and
        // the caller still gets the accepted message.
        bool falhou = false;
        try {
            co_await _estado.guardarEnviada(std::move(mensagem), _sessao);
        } catch (...) {
            falhou = true;
        }
        if (vivo.expired()) throw IntencaoConversaConsumida();
        _conferirDepoisDoAceite();
        envio.falhaPersistenciaLocal = falhou;
    }
    if (vivo.expired()) throw IntencaoConversaConsumida();
    _conferirDepoisDoAceite();
    co_return envio;
}

QCoro::Task<EnvioDaConversa> ControleConversaLocal::enviarTexto(QString texto, QString respondeA,
                                                                QString sugestao) {
    // Trimming serves only this test: the text is sent with its spaces and line breaks as typed.
    if (texto.trimmed().isEmpty()) throw ErroDeArgumento(u"texto_vazio"_qs);
    const ContextoDeEnvio ctx = co_await _contextoEnvio(false);
    std::weak_ptr<bool> vivo = _vivo;
    // The quoted message must be in the store and in this conversation. The check comes before the
    // send, so a wrong id costs nothing.
    if (!respondeA.isEmpty()) {
        const std::optional<MensagemMsg> alvo = co_await ctx.banco->mensagem(_alvo.caixaId, respondeA);
        if (vivo.expired()) _recusar();
        _conferirEnvio();
        if (!alvo || alvo->conversa_id != _alvo.conversaId) _recusar();
    }
    Mensageiro::OpcoesDoTexto opcoes;
    opcoes.atendimentoHumano = ctx.humano;
    opcoes.respondeA = respondeA;
    opcoes.sugestao = sugestao;
    MensagemMsg enviada = co_await ctx.mensageiro->enviarTexto(_estado, _sessao, ctx.conta, _alvo.conversaId,
                                                               texto, _estado.aparelho(), opcoes);
    // From here on the message has been accepted, so a vanished controller is reported as consumed
    // and not as refused.
    if (vivo.expired()) throw IntencaoConversaConsumida();
    // The helpdesk bridge stores a website chat's send before it goes out.
    co_return co_await _guardarAceite(std::move(enviada), envio_chatwoot::caixaSiteChatwoot(ctx.conta));
}

QCoro::Task<> ControleConversaLocal::verificarEnvio(QString mensagemId) {
    _conferirEnvio();
    // A message of another conversation is refused here, before the bridge is asked about it.
    const MensagemMsg m = co_await _mensagemDoAlvo(std::move(mensagemId));
    _conferirEnvio();
    std::weak_ptr<bool> vivo = _vivo;
    co_await EnvioSiteChatwoot::consultar(_estado, _sessao, *conta(), m, _estado.aparelho());
    if (vivo.expired()) _recusar();
    _conferirEnvio();
}

QCoro::Task<EnvioDaConversa> ControleConversaLocal::enviarNota(QString texto, QStringList mencoes) {
    if (texto.trimmed().isEmpty()) throw ErroDeArgumento(u"texto_vazio"_qs);
    // true skips the reply window, since a note is for the team and does not go to the contact.
    const ContextoDeEnvio ctx = co_await _contextoEnvio(true);
    const bool ponte = envio_chatwoot::caixaSiteChatwoot(ctx.conta);
    // The helpdesk bridge has no mentions of its own.
    if (ponte) mencoes.clear();
    if (!mencoes.isEmpty()) {
        // A set drops duplicates, so ["a","a"] gives size 1 against 2 and throws.
        if (mencoes.size() > kMaiorMapaDePessoas ||
            QSet<QString>(mencoes.cbegin(), mencoes.cend()).size() != mencoes.size())
            throw ErroDeArgumento(u"mencoes_invalidas"_qs);
        // Mentions carry ids, not capabilities, so they are checked against a list fetched now.
        // The assignment offers in _pessoas are left alone.
        const Json resposta = co_await _pedir(
            u"GET"_qs, u"/conta/"_qs + MensagensApi::segmento(_alvo.caixaId) + u"/pessoas"_qs);
        _conferirEnvio();
        QSet<QString> oferecidas;
        if (const Json* lista = json::campo(resposta, "pessoas"); lista && lista->is_array())
            for (const Json& p : *lista)
                if (p.is_object())
                    if (const QString id = textoDoMapa(p, "id"); !id.isEmpty()) oferecidas.insert(id);
        for (const QString& m : mencoes)
            if (!oferecidas.contains(m)) throw ErroDeArgumento(u"pessoa_nao_oferecida"_qs);
    }
    // Both ids are always encoded: an id with "/" or "?" must not lead the note elsewhere.
    const QString caminho =
        (mencoes.isEmpty() ? QString() : u"/atendimento"_qs) + _caminhoDaConversa() + u"/nota"_qs;
    Json corpo{{"texto", json::js(texto)}, {"aparelho", json::js(_estado.aparelho())}};
    if (!mencoes.isEmpty()) {
        Json lista = Json::array();
        for (const QString& m : mencoes)
            lista.push_back(json::js(m));
        corpo["mencoes"] = std::move(lista);
    }
    if (ponte) corpo["bridge_chatwoot_v1"] = true;
    std::weak_ptr<bool> vivo = _vivo;
    const Json resposta = co_await _pedir(u"POST"_qs, caminho, std::move(corpo), true);
    if (vivo.expired()) throw IntencaoConversaConsumida();
    // Two answers count as success. One carries the note itself, which is then checked against
    // this conversation and stored.
    if (const Json* nota = json::campo(resposta, "nota"); nota && nota->is_object()) {
        MensagemMsg m = MensagemMsg::deEvento(*nota);
        // The note was written here, so it is marked as the person's own whatever the event says.
        m.minha = true;
        co_return co_await _guardarAceite(std::move(m), false);
    }
    // The other is a plain {"ok":true}: the note was taken but there is nothing to store, so an
    // empty result goes back. A text "true" or the number 1 does not count.
    const Json* ok = json::campo(resposta, "ok");
    if (!ok || !ok->is_boolean() || !ok->get<bool>()) _recusar();
    _conferirDepoisDoAceite();
    co_return EnvioDaConversa{};
}

QCoro::Task<EnvioDaConversa> ControleConversaLocal::enviarAnexo(QByteArray bytes, QString legenda,
                                                                QString mime, QString nome, bool voz) {
    const ContextoDeEnvio ctx = co_await _contextoEnvio(false);
    const Mensageiro& m = *ctx.mensageiro;
    // Everything that can be refused is tested before the bytes leave. A voice recording also
    // needs aceitaAudio, and a file of exactly kMaiorAnexo bytes still passes.
    if (envio_chatwoot::caixaSiteChatwoot(ctx.conta) || !m.aceitaAnexos() || !m.aceitaTipoAnexo(mime) ||
        (voz && !m.aceitaAudio()) || bytes.isEmpty() || bytes.size() > Mensageiro::kMaiorAnexo)
        throw ErroDeEstado(idioma::t(u"Este canal não permite anexos."_qs));
    std::weak_ptr<bool> vivo = _vivo;
    // bytes is moved into the request below, so this keeps the content for the local media store.
    // QByteArray shares its data, so the copy does not duplicate the file.
    const QByteArray copia = bytes;
    MensagemMsg enviada = co_await m.enviarAnexo(
        _sessao, ctx.conta, _alvo.conversaId, Mensageiro::Anexo{std::move(bytes), mime, nome, legenda, voz},
        _estado.aparelho(), ctx.humano);
    if (vivo.expired()) throw IntencaoConversaConsumida();
    _conferirDepoisDoAceite();
    // Tested before the media is stored; otherwise the file could be kept under the id of another
    // conversation's message.
    if (enviada.id.isEmpty() || enviada.conta_id != _alvo.caixaId || enviada.conversa_id != _alvo.conversaId)
        _recusar();
    // The sender's own copy is shown from the device, without downloading it back.
    if (!enviada.midia_id.isEmpty()) {
        // A failure here is ignored, because the message is already sent and obterMidia can still
        // fetch the medium later.
        try {
            co_await midia_mensagens::guardarMidiaNoAparelho(ctx.banco->chaveDaMidia(), _alvo.caixaId,
                                                             enviada.midia_id, copia);
        } catch (...) {
        }
    }
    co_return co_await _guardarAceite(std::move(enviada), false);
}

QCoro::Task<CatalogoModelosDaConversa> ControleConversaLocal::carregarModelos() {
    _conferirEnvio();
    const ContaMensageiro c = *conta();
    const auto mensageiro = Mensageiros::de(c.canal());
    if (!mensageiro->usaModelos() || envio_chatwoot::caixaSiteChatwoot(c)) _recusar();
    std::weak_ptr<bool> vivo = _vivo;
    const ModelosDaConta resposta = co_await mensageiro->modelos(_sessao, c);
    if (vivo.expired()) _recusar();
    _conferirEnvio();
    // Replaced only after the answer, so a failed request keeps the earlier offers usable until
    // their own deadline.
    _modelos.clear();
    _modelosValidosAteMs = relogio::agoraMs() + kValidadeDasOfertasMs;
    CatalogoModelosDaConversa catalogo;
    catalogo.aviso = resposta.aviso;
    for (const ModeloDeMensagem& m : resposta.modelos) {
        if (catalogo.modelos.size() >= kMaiorOferta) break;
        ModeloDaConversa oferta;
        oferta.capacidade = QUuid::createUuid().toString(QUuid::WithoutBraces);
        oferta.nome = m.nome();
        oferta.idioma = m.idioma();
        oferta.texto = m.texto();
        const qint64 variaveis = m.variaveis();
        // The count is 64-bit and the field is an int. Clamping keeps values out of range
        // recognisable: -5 becomes -1, and anything above kMaiorOferta becomes kMaiorOferta + 1.
        // Neither is in the supported range.
        oferta.variaveis = int(std::clamp<qint64>(variaveis, -1, kMaiorOferta + 1));
        oferta.suportado = m.suportado() && variaveis >= 0 && variaveis <= kMaiorOferta;
        // Unsupported templates are offered too, with suportado false, so a view can show them;
        // enviarModelo refuses them.
        _modelos.insert(oferta.capacidade, oferta);
        catalogo.modelos << oferta;
    }
    co_return catalogo;
}

template <typename T>
T ControleConversaLocal::_escolha(QHash<QString, T>& ofertas, qint64& validasAteMs,
                                  const QString& capacidade) {
    // A deadline of 0 means that no list is in force. With a deadline of 1000, time 999 still
    // passes and 1000 has expired, which clears the whole list. The offer is returned as a copy,
    // so the caller may remove the entry and go on using it.
    if (validasAteMs == 0 || relogio::agoraMs() >= validasAteMs) {
        ofertas.clear();
        validasAteMs = 0;
        throw ErroDeArgumento(u"opcao_expirada"_qs);
    }
    const auto it = ofertas.constFind(capacidade);
    if (it == ofertas.cend()) throw ErroDeArgumento(u"opcao_nao_oferecida"_qs);
    return *it;
}

QCoro::Task<EnvioDaConversa> ControleConversaLocal::enviarModelo(QString capacidade, QStringList variaveis) {
    const ContextoDeEnvio ctx = co_await _contextoEnvio(true);
    // Chosen after the context's waits, so the deadline is measured at the moment of use.
    const ModeloDaConversa modelo = _escolha(_modelos, _modelosValidosAteMs, capacidade);
    bool algumVazio = false;
    for (QString& v : variaveis) {
        v = v.trimmed();
        algumVazio = algumVazio || v.isEmpty();
    }
    // The values must match the template's count exactly, and one that is blank after trimming
    // refuses the send.
    if (!modelo.suportado || variaveis.size() != modelo.variaveis || algumVazio ||
        !ctx.mensageiro->usaModelos() || envio_chatwoot::caixaSiteChatwoot(ctx.conta))
        _recusar();
    // One pass over the template's own text: a value is put in as written, so a value that
    // holds "{{2}}" stays as typed instead of being filled in turn.
    static const QRegularExpression marca(u"\\{\\{\\s*([1-9][0-9]*)\\s*\\}\\}"_qs);
    QString previa;
    qsizetype desde = 0;
    // "Oi {{1}}, pedido {{2}}" with "Ana" and "57" gives "Oi Ana, pedido 57". desde marks where
    // the text not yet copied begins.
    for (auto it = marca.globalMatch(modelo.texto); it.hasNext();) {
        const auto achado = it.next();
        bool numero = false;
        const int n = achado.captured(1).toInt(&numero);
        // A mark without a value, such as {{9}} with two values, or a number too large for an int,
        // is left as it stands: desde does not move, so the mark is copied with the next piece.
        if (!numero || n < 1 || n > variaveis.size()) continue;
        previa += modelo.texto.mid(desde, achado.capturedStart() - desde) + variaveis[n - 1];
        desde = achado.capturedEnd();
    }
    previa += modelo.texto.mid(desde);
    // No wait lies between the choice and this removal, so two sends started together cannot use
    // the same offer. A failed send therefore needs a new list.
    _modelos.remove(capacidade);
    std::weak_ptr<bool> vivo = _vivo;
    MensagemMsg enviada =
        co_await ctx.mensageiro->enviarModelo(_sessao, ctx.conta, _alvo.conversaId, _estado.aparelho(),
                                              modelo.idioma, modelo.nome, previa, variaveis);
    if (vivo.expired()) throw IntencaoConversaConsumida();
    co_return co_await _guardarAceite(std::move(enviada), false);
}

// ---- conversation operations ----

QCoro::Task<QList<DestinoDaConversa>> ControleConversaLocal::destinosEncaminhamento(QString mensagemId) {
    _conferirEnvio();
    const MensagemMsg m = co_await _mensagemDoAlvo(mensagemId);
    const auto b = co_await _banco();
    if (!b) co_return {};
    MensagensEstado& estado = _estado;
    // The store is asked only about inboxes where the person may reply, so conversations of the
    // others are not read.
    BancoMensagens::Contas contas;
    for (const ContaMensageiro& c : estado.contas())
        if (papelQueResponde(c.papel())) contas.insert(c.id);
    std::weak_ptr<bool> vivo = _vivo;
    const std::vector<ConversaMsg> conversas = co_await b->conversas(contas);
    if (vivo.expired()) _recusar();
    _conferirEnvio();
    _destinos.clear();
    _destinosValidosAteMs = relogio::agoraMs() + kValidadeDasOfertasMs;
    const qint64 agoraS = relogio::agoraMs() / 1000;
    QList<DestinoDaConversa> lista;
    for (const ConversaMsg& c : conversas) {
        // The limit counts accepted destinations, not conversations looked at, so skipped ones
        // take no place.
        if (lista.size() >= kMaiorOferta) break;
        const auto destino = estado.conta(c.conta_id);
        if (!destino || !papelQueResponde(destino->papel())) continue;
        if (c.conta_id == _alvo.caixaId && c.conversa_id == _alvo.conversaId) continue;
        const auto mensageiro = Mensageiros::de(registros_mensagens::canalDe(c.conta_id));
        if (!mensageiro->podeEncaminhar(m)) continue;
        if (envio_chatwoot::caixaSiteChatwoot(*destino) && !m.midia_id.isEmpty()) continue;
        // 86,400 seconds are 24 hours. A last incoming message at 1,000,000 keeps the window open
        // until 1,086,399, and from 1,086,400 on the conversation is left out. A contact with no
        // recorded incoming message is left out as well.
        if (mensageiro->janelaDe24h() && (c.ultima_entrada_em < 1 || agoraS >= c.ultima_entrada_em + 86'400))
            continue;
        const QString capacidade = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The offer ties the destination to this message, and encaminhar refuses it for any other.
        _destinos.insert(capacidade, DestinoDeEncaminhamento{c, m.id});
        lista << DestinoDaConversa{capacidade, c.nome(),
                                   destino->apelido.isEmpty() ? mensageiro->nome() : destino->apelido};
    }
    co_return lista;
}

QCoro::Task<EnvioDaConversa> ControleConversaLocal::encaminhar(QString mensagemId, QString capacidade) {
    _conferirEnvio();
    // This first choice stops an unknown or expired offer before the store is read. It is repeated
    // after the waits, because meanwhile the offer may have expired or been used by another
    // forward.
    const DestinoDeEncaminhamento oferta = _escolha(_destinos, _destinosValidosAteMs, capacidade);
    if (oferta.mensagemId != mensagemId) throw ErroDeArgumento(u"destino_nao_oferecido"_qs);
    const auto b = co_await _banco();
    if (!b) _recusar();
    const MensagemMsg m = co_await _mensagemDoAlvo(mensagemId);
    std::weak_ptr<bool> vivo = _vivo;
    // Read again because the offer holds a copy from when the list was made, and the send should
    // see the conversation as it is now.
    const std::optional<ConversaMsg> alvo =
        co_await b->conversa(oferta.conversa.conta_id, oferta.conversa.conversa_id);
    if (vivo.expired()) _recusar();
    _conferirEnvio();
    const auto destino = _estado.conta(oferta.conversa.conta_id);
    if (!alvo || !destino || !papelQueResponde(destino->papel())) _recusar();
    const auto mensageiro = Mensageiros::de(destino->canal());
    if (!mensageiro->podeEncaminhar(m)) _recusar();
    // An offer serves one forward, and only while it lasts.
    (void)_escolha(_destinos, _destinosValidosAteMs, capacidade);
    _destinos.remove(capacidade);
    // Still this controller's, on an account that may reply, towards a target that may receive.
    const QString destinoId = destino->id;
    const auto valido = [this, vivo, destinoId] {
        // vivo is tested first: once it has expired, this may point to a destroyed controller.
        if (vivo.expired() || !atual()) return false;
        const auto c = conta();
        const auto d = _estado.conta(destinoId);
        return c && d && papelQueResponde(c->papel()) && papelQueResponde(d->papel());
    };
    MensagemMsg enviada = co_await mensageiro->encaminhar(_estado, _sessao, *conta(), m, *destino, *alvo,
                                                          valido, _estado.aparelho());
    if (vivo.expired()) throw IntencaoConversaConsumida();
    _conferir();
    // The accepted message belongs to the destination, so it is compared with alvo. That is why
    // _guardarAceite, which compares with this conversation, is not used here.
    if (enviada.id.isEmpty() || enviada.conta_id != alvo->conta_id ||
        enviada.conversa_id != alvo->conversa_id)
        _recusar();
    _conferirDepoisDoAceite();
    const bool ponte = envio_chatwoot::caixaSiteChatwoot(*destino);
    EnvioDaConversa envio{enviada, ponte, false};
    // With the bridge the message counts as stored already, and storing it again is skipped.
    // Otherwise a failure to store is only noted, as the forward has already gone out.
    if (!ponte) {
        try {
            co_await _estado.guardarEnviada(std::move(enviada), _sessao);
        } catch (...) {
            envio.falhaPersistenciaLocal = true;
        }
        if (vivo.expired()) throw IntencaoConversaConsumida();
    }
    _conferirDepoisDoAceite();
    co_return envio;
}

QCoro::Task<QList<TransferenciaDaConversa>> ControleConversaLocal::transferenciasSite() {
    _conferirEnvio();
    if (!legacySiteParaTeste()) _recusar();
    const Json resposta = co_await _pedir(
        u"GET"_qs, u"/site/"_qs + MensagensApi::segmento(_alvo.caixaId.mid(5)) + u"/transferencias"_qs);
    _transferencias.clear();
    _transferenciasValidasAteMs = relogio::agoraMs() + kValidadeDasOfertasMs;
    QList<TransferenciaDaConversa> lista;
    // The three lists are joined in this order under one shared limit, so departments come first
    // and agents are the first to be cut.
    const std::pair<TipoTransferenciaConversa, const char*> tipos[] = {
        {TipoTransferenciaConversa::departamento, "departamentos"},
        {TipoTransferenciaConversa::pessoa, "pessoas"},
        {TipoTransferenciaConversa::agente, "agentes"}};
    for (const auto& [tipo, chave] : tipos) {
        const Json* entradas = json::campo(resposta, chave);
        if (!entradas || !entradas->is_array()) continue;
        for (const Json& e : *entradas) {
            if (lista.size() >= kMaiorOferta) break;
            if (!e.is_object()) continue;
            // Only people carry a role, so departments and agents pass without this test.
            if (tipo == TipoTransferenciaConversa::pessoa && !papelQueResponde(textoDoMapa(e, "papel")))
                continue;
            const Json* id = json::campo(e, "id");
            if (!id) id = json::campo(e, "user_id");
            // The id is kept as the JSON value received, so a number goes back to the server as a
            // number and a text as a text.
            if (!id || !(id->is_string() || id->is_number_integer())) continue;
            QString nome = textoDoMapa(e, "nome");
            if (nome.isEmpty()) nome = textoDoMapa(e, "name");
            const QString capacidade = QUuid::createUuid().toString(QUuid::WithoutBraces);
            _transferencias.insert(capacidade, DestinoDeTransferencia{*id, tipo});
            lista << TransferenciaDaConversa{capacidade, nome, tipo};
        }
    }
    co_return lista;
}

QCoro::Task<> ControleConversaLocal::transferirSite(QString capacidade) {
    const DestinoDeTransferencia destino = _escolha(_transferencias, _transferenciasValidasAteMs, capacidade);
    _transferencias.remove(capacidade);
    // A department whose id is 12 gives {"acao":"transferir","departamento":12}.
    co_await _acaoSite(u"transferir"_qs,
                       Json{{json::utf8(controle_conversa::nome(destino.tipo)), destino.id}});
}

QCoro::Task<QByteArray> ControleConversaLocal::_midiaDe(MensagemMsg m) {
    // Fetching needs a medium id, so a message that holds only text is refused before any request.
    if (m.midia_id.isEmpty()) _recusar();
    const auto c = conta();
    if (!c) _recusar();
    std::weak_ptr<bool> vivo = _vivo;
    // Without a store there is no key for the cache: the medium is only downloaded.
    const auto b = co_await _banco();
    if (vivo.expired()) _recusar();
    _conferir();
    const QByteArray chave = b ? b->chaveDaMidia() : QByteArray();
    QByteArray bytes = co_await midia_mensagens::obterMidia(_sessao, chave, *c, m.midia_id);
    if (vivo.expired()) _recusar();
    _conferir();
    co_return bytes;
}

QCoro::Task<QByteArray> ControleConversaLocal::obterMidia(QString mensagemId) {
    // The message is found and checked first, so an id from another conversation does not lead to
    // a download.
    MensagemMsg m = co_await _mensagemDoAlvo(std::move(mensagemId));
    co_return co_await _midiaDe(std::move(m));
}

QCoro::Task<QString> ControleConversaLocal::arquivoParaSistema(QString mensagemId) {
    const MensagemMsg m = co_await _mensagemDoAlvo(std::move(mensagemId));
    // m is passed as a copy because its media id, name and type are needed again for the file.
    QByteArray bytes = co_await _midiaDe(m);
    std::weak_ptr<bool> vivo = _vivo;
    // Written inside the messaging folder under a safe name, never over a link or a FIFO.
    const QString caminho = co_await midia_mensagens::arquivoParaSistema(
        _alvo.caixaId, m.midia_id, m.midia_nome, m.midia_mime, std::move(bytes));
    if (vivo.expired()) _recusar();
    _conferir();
    co_return caminho;
}

QCoro::Task<> ControleConversaLocal::fixar(QString mensagemId) {
    const auto b = co_await _banco();
    if (!b) co_return;
    std::weak_ptr<bool> vivo = _vivo;
    // The pin is kept in this device's store alone, and nothing is sent to the server.
    co_await b->fixarLocal(_alvo.caixaId, _alvo.conversaId, std::move(mensagemId), _conferirNoBanco());
    if (vivo.expired()) _recusar();
    _conferir();
    _estado.avisarMudanca();
}

QCoro::Task<> ControleConversaLocal::reagir(QString mensagemId, QString emoji) {
    _conferirEnvio();
    // Tested before the first wait, so an invalid emoji costs neither a read nor a request.
    if (!emojis_mensagens::emojiDeReacaoMensagensValido(emoji)) throw ErroDeArgumento(u"reacao_invalida"_qs);
    // false applies the reply window, so a reaction is refused once the contact can no longer be
    // answered.
    const ContextoDeEnvio ctx = co_await _contextoEnvio(false);
    const MensagemMsg m = co_await _mensagemDoAlvo(std::move(mensagemId));
    std::weak_ptr<bool> vivo = _vivo;
    // The server goes first: if it refuses, the exception leaves the local store without a
    // reaction that was never sent.
    co_await ctx.mensageiro->reagir(_sessao, ctx.conta, m, emoji, _estado.aparelho());
    if (vivo.expired()) _recusar();
    _conferirEnvio();
    co_await ctx.banco->reagir(_alvo.caixaId, m.id, emoji, true, [vivo, this] {
        if (vivo.expired()) _recusar();
        _conferirEnvio();
    });
    if (vivo.expired()) _recusar();
    _estado.avisarMudanca();
}

QCoro::Task<Json> ControleConversaLocal::_trecho(int quantas) {
    const auto b = co_await _banco();
    if (!b) _recusar();
    std::weak_ptr<bool> vivo = _vivo;
    const std::optional<ConversaMsg> c = co_await b->conversa(_alvo.caixaId, _alvo.conversaId);
    const std::vector<MensagemMsg> mensagens =
        co_await b->mensagens(_alvo.caixaId, _alvo.conversaId, quantas);
    if (vivo.expired()) _recusar();
    _conferir();
    if (!c || mensagens.empty()) _recusar();
    Json trecho = Json::array();
    for (const MensagemMsg& m : mensagens) {
        // Internal notes are kept out of what goes to the AI. They still count towards quantas, so
        // the excerpt may hold fewer messages than asked for.
        if (m.interna) continue;
        // An author other than "visitante" counts as the business's side, so minha is true for
        // them whoever wrote the message.
        const QString autor = m.autorEfetivo();
        trecho.push_back(Json{
            {"minha", autor != u"visitante"}, {"autor", json::js(autor)}, {"texto", json::js(m.previa())}});
    }
    co_return Json{{"conta", json::js(_alvo.caixaId)}, {"contato", json::js(c->nome())}, {"trecho", trecho}};
}

QCoro::Task<Json> ControleConversaLocal::_pedirIa(QString caminho, int quantas, qint64 prazoMs) {
    // The role to reply is checked before the excerpt is built. The request below passes escrita
    // as false, so its own checks ask only for a live target.
    _conferirEnvio();
    if (envio_chatwoot::caixaSiteChatwoot(*conta())) _recusar();
    Json corpo = co_await _trecho(quantas);
    co_return co_await _pedir(u"POST"_qs, std::move(caminho), std::move(corpo), false, prazoMs);
}

QCoro::Task<QStringList> ControleConversaLocal::sugerir() {
    // The suggestions are only returned, not sent or stored. Null and blank entries are dropped,
    // and an answer without a list gives an empty one.
    const Json resposta = co_await _pedirIa(u"/ia/sugerir"_qs, kTrechoDaSugestao, kPrazoDaSugestaoMs);
    QStringList sugestoes;
    if (const Json* lista = json::campo(resposta, "sugestoes"); lista && lista->is_array())
        for (const Json& s : *lista)
            if (const QString texto = s.is_null() ? QString() : json::formaDeTexto(s).trimmed();
                !texto.isEmpty())
                sugestoes << texto;
    co_return sugestoes;
}

QCoro::Task<QString> ControleConversaLocal::resumir() {
    const Json resposta = co_await _pedirIa(u"/ia/resumir"_qs, kTrechoDoResumo, kPrazoDoResumoMs);
    // An answer without "resumo" gives an empty text instead of an error.
    co_return textoDoMapa(resposta, "resumo");
}
