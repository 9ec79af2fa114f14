/*
 * Preference changes and activity reports are applied in memory first, saved with `_guardar`,
 * announced with `_notificar`, and then sent to the account server from queues that keep what a
 * failed request did not deliver. The sends, and the finishing of one task, run behind a shared
 * `Envio`, so a second caller joins the run under way. Code that awaits the server keeps the
 * account id it started with and compares it again afterwards, because the account can change
 * meanwhile. Closing a mission leaves a marker in `_missoesEncerradas`, which
 * `_aplicarEncerramentos` lays over the companion and `missaoPodeExecutar` consults. A finished
 * routine is reported, then closed in the scheduler, and only then is its activity sent.
 */
#include "sinapses/sinapses_estado.h"

#include "core/automacoes/automacoes.h"
#include "core/avisos/avatar_do_aviso.h"
#include "core/avisos/notificacoes.h"
#include "core/base/arquivo_atomico.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/rede/transport_erro.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "sinapses/catalogo.h"
#include "sinapses/conversa_da_conta.h"
#include "sinapses/em_curso.h"
#include "sinapses/missoes_da_sinapse.h"
#include "sinapses/sinapses_api.h"
#include "sinapses/vigia_do_humor.h"

#include <filesystem>

using namespace Qt::StringLiterals;

namespace {

// Cap of each companion's unsent queue; past it the oldest entries are dropped, so a long time
// offline keeps the newest 100.
constexpr qsizetype kPendentesPorSinapse = 100;
constexpr qsizetype kAtividadeLocal = 100;
// Entries per POST: a queue of 45 goes out as 20, 20 and 5.
constexpr qsizetype kItensPorEnvio = 20;
const QString kPrefixoMissao = u"missao_"_s;

} // namespace

namespace {

using em_curso::aguardar;
using em_curso::Envio;
using em_curso::iniciar;

// Tells file failures from the rest by rethrowing, as an exception_ptr cannot be inspected
// otherwise. `erro` must hold an exception: rethrowing a null one is undefined.
bool falhaDeArquivo(const std::exception_ptr& erro) {
    try {
        std::rethrow_exception(erro);
    } catch (const ErroDeArquivo&) {
        return true;
    } catch (const std::filesystem::filesystem_error&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Works for a companion no longer in the list too: an absent one, or an empty name or look, falls
// back to "Zerudad" and the "bit" portrait, while the key still carries the given id.
RemetenteDoAviso remetenteDe(const QString& sinapseId, const std::optional<Zerudad>& sinapse) {
    RemetenteDoAviso r;
    r.nome = sinapse && !sinapse->nome.isEmpty() ? sinapse->nome : u"Zerudad"_s;
    r.chave = u"sinapse:"_s + sinapseId;
    const QString aparencia = sinapse && !sinapse->aparencia.id.isEmpty() ? sinapse->aparencia.id : u"bit"_s;
    r.asset = u"assets/sinapses/"_s + aparencia + u"-retrato.webp"_s;
    return r;
}

} // namespace

QString sinapses_estado::_personalidade(const AparenciaDaSinapse& aparencia) {
    const std::optional<Json>& catalogo = CatalogoDasSinapses::atual();
    if (catalogo && catalogo->is_object())
        if (const Json* mascotes = json::campo(*catalogo, "mascotes"); mascotes && mascotes->is_array())
            for (const Json& m : *mascotes) {
                // Ids are compared as text, and the first entry with the look's id decides: if its
                // personality is empty the search stops there and the default is used.
                if (!m.is_object() || json::qs(m.value("id", Json())) != aparencia.id) continue;
                const QString personalidade = json::qs(m.value("personalidade", Json()));
                if (!personalidade.isEmpty()) return personalidade;
                break;
            }
    return u"Amigável, cuidadosa e prática."_s;
}

// The look comes as its own argument, so the personality follows `aparencia` and not
// `sinapse.aparencia`. With no open goal the text ends right after the "Objetivos abertos"
// heading.
QString sinapses_estado::instrucaoDaSinapse(const Zerudad& sinapse, const AparenciaDaSinapse& aparencia) {
    QStringList abertos;
    for (const Objetivo& o : sinapse.objetivos)
        if (!o.feito) abertos << u"- "_s + o.texto;
    return u"Você é "_s + sinapse.nome + u", uma Zerudad, companheira pessoal. Personalidade: "_s +
           _personalidade(aparencia) +
           u" Quando precisar de uma decisão, pergunte de forma curta. Rotinas no PC só nas pastas "
           u"liberadas. Objetivos abertos:\n"_s +
           abertos.join(u'\n');
}

// The sign follows the east: at UTC-3 the offset is -10800 seconds, which gives -180.
int sinapses_estado::_fusoMinutos() {
    // Microseconds east of Greenwich over 60,000,000, truncated: whole seconds suffice here.
    return relogio::agora().toLocalTime().offsetFromUtc() / 60;
}

// The host is kept as a plain pointer and not owned, so it must outlive this object.
SinapsesEstado::SinapsesEstado(AnfitriaoDasSinapses& anfitriao)
    : _anfitriao(&anfitriao), _avisos(std::make_unique<AvisosDasSinapses>()),
      _humores(std::make_unique<HumoresDasSinapses>()) {}

// Defined here and not in the header, where `HumoresDasSinapses` is only declared: destroying a
// unique_ptr needs the complete type.
SinapsesEstado::~SinapsesEstado() = default;

void SinapsesEstado::_notificar() {
    Q_EMIT _avisos->mudou();
}

int SinapsesEstado::_fuso() const {
    return _anfitriao->fusoAtual();
}

// An empty `conversa` or `pastas` leaves an earlier entry for the id in place. The companion is
// removed before it is appended, so registering it twice keeps one entry, moved to the end. Unlike
// `esquecerParaTeste`, it sends no notice.
void SinapsesEstado::registrarParaTeste(Zerudad sinapse, QString conversa, QStringList pastas) {
    const QString id = sinapse.id;
    if (!conversa.isEmpty()) _conversas.insert(id, conversa);
    if (!pastas.isEmpty()) _pastas.insert(id, pastas);
    _lista.removeIf([&id](const Zerudad& z) { return z.id == id; });
    _lista << _aplicarEncerramentos(std::move(sinapse));
    // `podeExecutarRotina` refuses everything until a list is loaded and recovery is over, so both
    // flags are set as a finished load leaves them.
    _carregado = true;
    _recuperando = false;
    // As a load would: the signed-in account's list, so its cache is the one written.
    if (_contaCarregada.isEmpty()) _contaCarregada = _conta();
}

void SinapsesEstado::esquecerParaTeste(const QString& id) {
    _lista.removeIf([&id](const Zerudad& z) { return z.id == id; });
    _notificar();
}

// Fields not given are skipped. `mudancas` collects only what the account stores, so a change of
// `seguirMouse` alone is saved and announced but starts no upload.
void SinapsesEstado::preferencias(const MudancaDasPreferencias& mudanca) {
    Json mudancas = Json::object();
    if (mudanca.mostrarNaLista) {
        _preferencias.mostrarNaLista = *mudanca.mostrarNaLista;
        mudancas["lista"] = *mudanca.mostrarNaLista;
    }
    if (mudanca.seguirMouse) _preferencias.seguirMouse = *mudanca.seguirMouse;
    if (mudanca.modoMascote) {
        _preferencias.modoMascote = *mudanca.modoMascote;
        // The account keeps a boolean while this computer keeps a mode name: "desligado" is sent
        // as false, any other mode as true.
        mudancas["mascote"] = *mudanca.modoMascote != u"desligado";
    }
    if (mudanca.mascoteEscolhida) {
        _preferencias.mascoteEscolhida = *mudanca.mascoteEscolhida;
        mudancas["escolhida"] = json::js(*mudanca.mascoteEscolhida);
    }
    // Signed out, the values change here only: nothing is queued for an account.
    const bool comConta = !_conta().isEmpty();
    // Merged key by key, so a newer value replaces the queued one and other keys still waiting are
    // kept.
    if (comConta)
        for (auto it = mudancas.begin(); it != mudancas.end(); ++it)
            _preferenciasPendentes[it.key()] = it.value();
    _guardar();
    _notificar();
    if (!comConta || mudancas.empty()) return;
    assincrono::soltar(_enviarPreferencias(), u"[sinapses] preferências da conta: "_s);
}

// Joins the upload under way or starts one. A value queued while an upload runs is not part of it,
// since the upload works on a copy taken at its start.
QCoro::Task<> SinapsesEstado::_enviarPreferencias() {
    Envio envio = _envioDePreferencias;
    if (!envio) {
        std::function<QCoro::Task<>()> trabalho = [this] { return _despacharPreferencias(); };
        envio = iniciar(std::move(trabalho), [this] { _envioDePreferencias.reset(); });
        // A run can end before `iniciar` returns, with its end callback already called. Storing it
        // then would leave a finished run that nothing clears, and later calls would join it
        // instead of sending.
        if (!envio->fim.isFinished()) _envioDePreferencias = envio;
    }
    co_await aguardar(envio);
}

QCoro::Task<> SinapsesEstado::_despacharPreferencias() {
    const QString conta = _conta();
    if (conta.isEmpty() || _preferenciasPendentes.empty() || !_anfitriao->temServidor()) co_return;
    // The copy is what both attempts send and what is compared afterwards to tell accepted values
    // from those changed meanwhile.
    const Json enviadas = _preferenciasPendentes;
    const auto pedido = [&enviadas](qint64 revisao) {
        Json corpo = enviadas;
        corpo["revisao"] = revisao;
        return corpo;
    };
    try {
        Json resposta;
        // A flag carries the conflict out of the handler, because C++ does not allow co_await
        // inside a catch block.
        bool conflito = false;
        try {
            resposta = co_await _anfitriao->pedirAoServidor(QByteArrayLiteral("PATCH"), u"/preferencias"_s,
                                                            pedido(_revisaoDasPreferencias));
        } catch (const LlmException& e) {
            // Only a 409 of type "sinapses_revisao" is retried; any other failure goes to the
            // outer handler, which logs it and leaves the pending values alone.
            if (e.status != 409 || e.tipo != u"sinapses_revisao"_s) throw;
            conflito = true;
        }
        if (conflito) {
            // Another device moved the revision on: read it and send once more.
            const Json lido =
                co_await _anfitriao->pedirAoServidor(QByteArrayLiteral("GET"), QString(), Json::object());
            // The answer belongs to the account that asked. After a switch, its revision must not
            // be written into the new account's state.
            if (_conta() != conta) co_return;
            if (const Json* p = json::campo(lido, "preferencias"); p && p->is_object())
                _revisaoDasPreferencias = json::inteiroExato(p->value("revisao", Json(0))).value_or(0);
            // Sent with the revision just read. A second conflict is not caught here: it ends in
            // the outer handler and the values stay pending.
            resposta = co_await _anfitriao->pedirAoServidor(QByteArrayLiteral("PATCH"), u"/preferencias"_s,
                                                            pedido(_revisaoDasPreferencias));
        }
        if (_conta() != conta) co_return;
        // A value changed while the upload ran stays pending for the next one.
        for (auto it = enviadas.begin(); it != enviadas.end(); ++it)
            if (_preferenciasPendentes.contains(it.key()) && _preferenciasPendentes[it.key()] == it.value())
                _preferenciasPendentes.erase(it.key());
        // The preferences may come wrapped under "preferencias" or be the whole answer; both forms
        // are taken. Accepted values have left the pending set by now, so the server's version of
        // them applies.
        const Json* aceitas = json::campo(resposta, "preferencias");
        _aplicarPreferenciasDaConta(aceitas ? *aceitas : resposta);
        _guardar();
        _notificar();
    } catch (...) {
        depuracao::escrever(u"[sinapses] preferências da conta: "_s +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

// Anything but an object is ignored whole, while a missing or non-integer revision becomes 0. A
// key of the wrong type leaves the current preference as it is.
void SinapsesEstado::_aplicarPreferenciasDaConta(const Json& valor) {
    if (!valor.is_object()) return;
    _revisaoDasPreferencias = json::inteiroExato(valor.value("revisao", Json(0))).value_or(0);
    Json r = valor;
    // Pending values win over the server's, or a choice just made here would jump back until its
    // upload is accepted.
    for (auto it = _preferenciasPendentes.begin(); it != _preferenciasPendentes.end(); ++it)
        r[it.key()] = it.value();
    if (const Json* e = json::campo(r, "escolhida"); e && e->is_string())
        _preferencias.mascoteEscolhida = json::qs(*e);
    if (const Json* l = json::campo(r, "lista"); l && l->is_boolean())
        _preferencias.mostrarNaLista = l->get<bool>();
    if (const Json* m = json::campo(r, "mascote"); m && m->is_boolean()) {
        // The account's boolean cannot name a mode: false turns the mascot off, while true changes
        // the mode only if it was "desligado", so another mode in use here survives.
        if (!m->get<bool>())
            _preferencias.modoMascote = u"desligado"_s;
        else if (_preferencias.modoMascote == u"desligado")
            _preferencias.modoMascote = u"app"_s;
    }
}

std::optional<Zerudad> SinapsesEstado::daConversa(const QString& conversaId) const {
    // Without this check an empty id would match the first companion with no linked conversation,
    // since the lookup returns an empty string for it.
    if (conversaId.isEmpty()) return std::nullopt;
    for (const Zerudad& s : _lista)
        if (_conversas.value(s.id) == conversaId || idDaConversa(s) == conversaId) return s;
    return std::nullopt;
}

std::optional<Zerudad> SinapsesEstado::porId(const QString& sinapseId) const {
    for (const Zerudad& s : _lista)
        if (s.id == sinapseId) return s;
    return std::nullopt;
}

std::optional<Zerudad> SinapsesEstado::escolhida() const {
    // The chosen id can name a companion that is no longer listed, so the first one stands in; the
    // stored choice is not changed.
    if (std::optional<Zerudad> s = porId(_preferencias.mascoteEscolhida)) return s;
    if (!_lista.isEmpty()) return _lista.first();
    return std::nullopt;
}

QString SinapsesEstado::idDaConversa(const Zerudad& sinapse) {
    return conversa_da_conta::idDaConversaDaSinapse(sinapse.id, sinapse.conversaId);
}

QString SinapsesEstado::conversaDe(const QString& sinapseId) const {
    return _conversas.value(sinapseId);
}

QStringList SinapsesEstado::pastasDe(const QString& sinapseId) const {
    return _pastas.value(sinapseId);
}

// An empty list removes the entry, so `_pastas` holds only companions with folders through this
// path.
void SinapsesEstado::definirPastas(const QString& sinapseId, QStringList pastas) {
    if (pastas.isEmpty())
        _pastas.remove(sinapseId);
    else
        _pastas.insert(sinapseId, std::move(pastas));
    _guardar();
    _notificar();
}

// Replaces in place, which keeps the list order. An id not in the list is ignored, so a stale copy
// never brings back a removed companion.
void SinapsesEstado::_substituir(const Zerudad& sinapse) {
    for (Zerudad& s : _lista)
        if (s.id == sinapse.id) {
            s = sinapse;
            return;
        }
}

// The companion is found through the automation's conversation, not through its id, so an
// automation whose conversation matches none is refused.
bool SinapsesEstado::podeExecutarRotina(const Automacao& automacao) const {
    if (_recuperando || !_carregado || _conta().isEmpty()) return false;
    const std::optional<Zerudad> sinapse = daConversa(automacao.conversaId);
    return sinapse && sinapse->estado != u"pausada" && MissoesDaSinapse::podeExecutar(*this, automacao);
}

bool SinapsesEstado::missaoPodeExecutar(const QString& sinapseId, const QString& rotinaId) const {
    if (!rotinaId.startsWith(kPrefixoMissao)) return true;
    // "missao_o17" gives the goal id "o17".
    const QString objetivoId = rotinaId.mid(kPrefixoMissao.size());
    // Any marker blocks the run, "inativa" included: a goal opened again does not revive its
    // mission.
    if (!marcadorDaMissao(sinapseId, objetivoId).isEmpty()) return false;
    const std::optional<Zerudad> sinapse = porId(sinapseId);
    if (!sinapse) return false;
    for (const Objetivo& o : sinapse->objetivos)
        if (o.id == objetivoId) return !o.feito;
    return false;
}

QString SinapsesEstado::marcadorDaMissao(const QString& sinapseId, const QString& objetivoId) const {
    return _missoesEncerradas.value(sinapseId).value(objetivoId);
}

// Works on its own copy, so the caller decides whether to store it. "removida" drops the goal,
// "concluida" shows it done, and "inativa" leaves the goal as it came; all three switch the goal's
// routine off.
Zerudad SinapsesEstado::_aplicarEncerramentos(Zerudad sinapse) const {
    const QHash<QString, QString> marcas = _missoesEncerradas.value(sinapse.id);
    if (marcas.isEmpty()) return sinapse;
    QList<Objetivo> objetivos;
    for (Objetivo o : std::as_const(sinapse.objetivos)) {
        const QString marca = marcas.value(o.id);
        if (marca == u"removida") continue;
        if (marca == u"concluida") o.feito = true;
        objetivos << o;
    }
    sinapse.objetivos = objetivos;
    for (RotinaDaSinapse& r : sinapse.rotinas)
        for (auto m = marcas.cbegin(); m != marcas.cend(); ++m)
            if (r.id == MissoesDaSinapse::rotinaId(m.key())) r.ativa = false;
    return sinapse;
}

namespace {

Json objetivosEmJson(const QList<Objetivo>& objetivos) {
    Json lista = Json::array();
    for (const Objetivo& o : objetivos)
        lista.push_back(o.toJson());
    return lista;
}

} // namespace

// Shares the path of `marcar` with true; the last argument chooses between dropping the goal and
// marking it done.
QCoro::Task<> SinapsesEstado::remover(QString sinapseId, QString objetivoId) {
    co_await _encerrarObjetivo(std::move(sinapseId), std::move(objetivoId), true);
}

QCoro::Task<> SinapsesEstado::marcar(QString sinapseId, QString objetivoId, bool feito) {
    if (feito) {
        co_await _encerrarObjetivo(std::move(sinapseId), std::move(objetivoId), false);
        co_return;
    }
    std::optional<Zerudad> sinapse = porId(sinapseId);
    if (!sinapse) throw ErroDeEstado(u"sinapse_not_found"_s);
    // With "concluida" kept, `_aplicarEncerramentos` would mark the goal done again. "inativa"
    // lets it show open and still keeps the mission off.
    if (_missoesEncerradas.value(sinapseId).value(objetivoId) == u"concluida") {
        _missoesEncerradas[sinapseId].insert(objetivoId, u"inativa"_s);
        _guardar();
    }
    QList<Objetivo> objetivos = sinapse->objetivos;
    for (Objetivo& o : objetivos)
        if (o.id == objetivoId) o.feito = false;
    // `editar` replaces the whole field, so the full goal list is sent, not just the changed goal.
    co_await editar(sinapseId, Json{{"objetivos", objetivosEmJson(objetivos)}});
}

// Closes a goal in one of two ways: a plain goal is only edited on the account, while one with a
// mission, or already marked, is first closed on this computer and then sent. Without an account
// it throws; an unknown companion is ignored.
QCoro::Task<> SinapsesEstado::_encerrarObjetivo(QString sinapseId, QString objetivoId, bool remover) {
    const QString conta = _conta();
    if (conta.isEmpty()) throw ErroDeEstado(idioma::t(u"Entre na sua conta Lumora."_s));
    const std::optional<Zerudad> sinapse = porId(sinapseId);
    if (!sinapse) co_return;
    const QString rotinaId = MissoesDaSinapse::rotinaId(objetivoId);
    const bool temMissao = std::any_of(sinapse->rotinas.cbegin(), sinapse->rotinas.cend(),
                                       [&rotinaId](const RotinaDaSinapse& r) { return r.id == rotinaId; });
    if (!temMissao && marcadorDaMissao(sinapseId, objetivoId).isEmpty()) {
        // No mission: only the goal list changes on the account.
        QList<Objetivo> objetivos;
        for (Objetivo o : sinapse->objetivos) {
            if (o.id == objetivoId) {
                if (remover) continue;
                o.feito = true;
            }
            objetivos << o;
        }
        co_await editar(sinapseId, Json{{"objetivos", objetivosEmJson(objetivos)}});
        co_return;
    }
    // Marked and saved before the first await of this path, so `missaoPodeExecutar` refuses the
    // mission at once, even if switching off the automation or the request later fails.
    _missoesEncerradas[sinapseId].insert(objetivoId, remover ? u"removida"_s : u"concluida"_s);
    const Zerudad encerrada = _aplicarEncerramentos(*sinapse);
    _substituir(encerrada);
    _guardar();
    if (_conta() != conta) co_return;
    const QString automacaoId = u"sinapse:"_s + sinapseId + u":"_s + rotinaId;
    // Ids are gathered before any is switched off: `definirAtiva` is awaited, and the scheduler's
    // list could change under a loop still walking it.
    QStringList desligar;
    if (const Automacoes* agendador = _anfitriao->agendador())
        for (const Automacao& a : agendador->todas())
            if (a.id == automacaoId && a.ativa) desligar << a.id;
    for (const QString& id : std::as_const(desligar)) {
        if (_conta() != conta) co_return;
        // The scheduler is asked for again on each pass, since the host's answer holds only for
        // the moment of the call.
        if (Automacoes* agendador = _anfitriao->agendador()) co_await agendador->definirAtiva(id, false);
    }
    if (_conta() != conta) co_return;
    _notificar();
    Json rotinas = Json::array();
    for (const RotinaDaSinapse& r : encerrada.rotinas)
        rotinas.push_back(r.toJson());
    // Goals and routines go in one change, so the account gets the closed goal together with its
    // mission switched off.
    co_await editar(sinapseId,
                    Json{{"objetivos", objetivosEmJson(encerrada.objetivos)}, {"rotinas", rotinas}});
}

// ---- Activity

QCoro::Task<> SinapsesEstado::relatarAtividade(QString sinapseId, AtividadeDaSinapse atividade) {
    if (_conta().isEmpty()) throw ErroDeEstado(idioma::t(u"Entre na sua conta Lumora."_s));
    if (!_enfileirarAtividade(sinapseId, std::move(atividade))) co_return;
    co_await enviarAtividadeParaTeste();
}

// Both lists change together but run in opposite orders: the queue is oldest first and loses its
// front, the companion's visible list is newest first and loses its back. A 101st entry therefore
// pushes out the oldest in each.
bool SinapsesEstado::_enfileirarAtividade(const QString& sinapseId, const AtividadeDaSinapse& atividade) {
    std::optional<Zerudad> sinapse = porId(sinapseId);
    if (!sinapse) return false;
    QList<AtividadeDaSinapse>& pendentes = _pendentes[sinapseId];
    pendentes.append(atividade);
    while (pendentes.size() > kPendentesPorSinapse)
        pendentes.removeFirst();
    sinapse->atividade.prepend(atividade);
    while (sinapse->atividade.size() > kAtividadeLocal)
        sinapse->atividade.removeLast();
    _substituir(*sinapse);
    _guardar();
    _notificar();
    return true;
}

QCoro::Task<> SinapsesEstado::enviarAtividadeParaTeste() {
    Envio envio = _envio;
    if (!envio) {
        std::function<QCoro::Task<>()> trabalho = [this] { return _despacharAtividade(); };
        envio = iniciar(std::move(trabalho), [this] { _envio.reset(); });
        // A send that ended at once is no running send.
        if (!envio->fim.isFinished()) _envio = envio;
    }
    co_await aguardar(envio);
}

QCoro::Task<> SinapsesEstado::_despacharAtividade() {
    if (!_anfitriao->temServidor()) co_return;
    const QString conta = _conta();
    // The keys are copied because the loop removes entries and awaits, during which other reports
    // can add some. A companion added after this point waits for a later send.
    const QStringList ids = _pendentes.keys();
    for (const QString& id : ids) {
        while (!_pendentes.value(id).isEmpty()) {
            if (_conta() != conta) break;
            const QList<AtividadeDaSinapse> lote =
                _pendentes.value(id).first(std::min(kItensPorEnvio, _pendentes.value(id).size()));
            Json itens = Json::array();
            for (const AtividadeDaSinapse& a : lote)
                itens.push_back(a.toJson());
            const Json corpo{{"itens", std::move(itens)}};
            const QString caminho = SinapsesApi::caminho({id, u"atividade"_s});
            // A failure leaves through here with this batch still queued, and the companions after
            // it are not tried in this run.
            co_await _anfitriao->pedirAoServidor(QByteArrayLiteral("POST"), caminho, corpo);
            if (_conta() != conta) co_return;
            QList<AtividadeDaSinapse>& pendentes = _pendentes[id];
            pendentes.remove(0, std::min(lote.size(), pendentes.size()));
            // The lookup above creates an empty entry if the companion was removed during the
            // request; this takes it out again, so `_pendentes.isEmpty()` stays a true test for
            // nothing to send.
            if (pendentes.isEmpty()) _pendentes.remove(id);
            // What the account accepted leaves the stored queue too, or a restart sends it again.
            _guardar();
        }
        if (_pendentes.value(id).isEmpty()) _pendentes.remove(id);
    }
}

// ---- The end of a routine's task

QCoro::Task<> SinapsesEstado::finalizarTarefaDaRotina(Tarefa tarefa) {
    const QString id = tarefa.id;
    Envio envio = _finalizando.value(id);
    if (!envio) {
        // The task is captured by value, as the run can outlast the caller that started it. Runs
        // are keyed by task id, so different tasks finish side by side while repeats of one share
        // its run.
        std::function<QCoro::Task<>()> trabalho = [this, tarefa] { return _finalizar(tarefa); };
        envio = iniciar(std::move(trabalho), [this, id] { _finalizando.remove(id); });
        if (!envio->fim.isFinished()) _finalizando.insert(id, envio);
    }
    co_await aguardar(envio);
}

// Order matters: the report queues the activity and relies on the automation still naming this
// task, then the run is closed, then the send is started without waiting.
QCoro::Task<> SinapsesEstado::_finalizar(Tarefa tarefa) {
    try {
        co_await relatarConclusaoDaRotina(tarefa);
    } catch (...) {
        // A logbook that could not be written keeps the run open: the next recovery finishes
        // the round again (one entry per task). Anything else never keeps it open.
        if (falhaDeArquivo(std::current_exception())) throw;
    }
    // The run is closed before its activity goes out: a slow or unreachable account server
    // never keeps the automation running (and so from its next run or an update).
    if (Automacoes* agendador = _anfitriao->agendador())
        co_await agendador->registrarConclusao(tarefa.id, models::nomeDe(tarefa.estado));
    if (!_pendentes.isEmpty() && temConta()) {
        // The state is passed as a parameter, not captured: a coroutine's parameters are copied
        // into its frame, while captures live in the lambda object, which is gone once this block
        // ends.
        const auto enviar = [](SinapsesEstado* eu) -> QCoro::Task<> {
            try {
                co_await eu->enviarAtividadeParaTeste();
            } catch (...) {
                // Kept queued and stored: the next report or load sends it.
            }
        };
        assincrono::soltar(enviar(this), u"[sinapses] atividade: "_s);
    }
}

// Finds the companion automation whose last task is this one; for any other task it does nothing,
// so it can be called at the end of every task.
QCoro::Task<> SinapsesEstado::relatarConclusaoDaRotina(Tarefa tarefa) {
    std::optional<Automacao> automacao;
    if (const Automacoes* agendador = _anfitriao->agendador())
        for (const Automacao& a : agendador->todas())
            if (!a.sinapseId.isEmpty() && !tarefa.id.isEmpty() && a.ultimaTarefaId == tarefa.id) {
                // Copied out, because the awaits below could let the scheduler's list change under
                // a reference.
                automacao = a;
                break;
            }
    if (!automacao) co_return;
    const Automacao a = *automacao;
    const bool terminou = tarefa.estado == models::EstadoTarefa::terminou;
    co_await MissoesDaSinapse::concluir(*this, a, tarefa);
    // Read after `concluir`, which is awaited, so the notice uses the companion as it stands then.
    // It may be absent by now, and `remetenteDe` allows for that.
    const std::optional<Zerudad> sinapse = porId(a.sinapseId);
    const bool frente = _anfitriao->emPrimeiroPlano();
    // A routine tied to a mission goal gets no notice from here, nor does one that ends while the
    // application is in the foreground.
    if (!MissoesDaSinapse::objetivo(*this, a) && !frente) {
        const QString texto = idioma::t(terminou ? u"Concluída"_s : u"Falhou"_s);
        const std::optional<RemetenteDoAviso> remetente = remetenteDe(a.sinapseId, sinapse);
        co_await _anfitriao->notificacoes().avisar(texto, a.titulo, Notificacoes::idDaConversa(a.conversaId),
                                                   remetente);
    }
    const QString estado = terminou ? u"ok"_s : u"erro"_s;
    // A run that caught up one due while the computer was off says so after the run itself.
    Automacoes* agendador = _anfitriao->agendador();
    // The mark is cleared by the same call that tests it, so the note is written once per late
    // run.
    if (agendador && agendador->limparAtrasadaAoLigar(a.id)) {
        // Queued before the run's own entry, so in the newest-first list it sits just below it.
        // Times are in whole seconds: 1500 ms gives 1.
        AtividadeDaSinapse nota{idioma::t(u"Rodou depois que o computador ligou"_s), u"rotina"_s, estado,
                                u"pc"_s, relogio::agoraMs() / 1000};
        if (temConta()) _enfileirarAtividade(a.sinapseId, nota);
    }
    // Queued only: the finalisation sends it once the run is closed.
    AtividadeDaSinapse rodada{a.titulo, u"rotina"_s, estado, u"pc"_s, relogio::agoraMs() / 1000};
    // Skipped when signed out, where `relatarAtividade` would throw: ending a routine must not
    // fail for lack of an account.
    if (temConta()) _enfileirarAtividade(a.sinapseId, rodada);
}

// Merged at revision 7, a conversation counts as done for 7 or lower and is due again at 8. The
// `contains` check keeps an unknown id from passing as revision 0.
bool SinapsesEstado::legadoJaJuntado(const QString& conversaId, qint64 revisao) const {
    return _legados.contains(conversaId) && _legados.value(conversaId) >= revisao;
}

// The last call wins, even with a lower revision than the one recorded. It is saved at once, so a
// restart does not merge the same revision again.
void SinapsesEstado::marcarLegadoJuntado(const QString& conversaId, qint64 revisao) {
    _legados.insert(conversaId, revisao);
    _guardar();
}
