// What the companion screens change in a companion: its routines, goals, run state, its
// deletion and the creation of a new one; the mission a goal becomes; the automations of a
// deleted companion. Most go through the general edit, which sends a partial record with the
// revision and applies the answer.

#include "core/automacoes/automacoes.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "sinapses/diario.h"
#include "sinapses/missoes_da_sinapse.h"
#include "sinapses/rotinas_no_pc.h"
#include "sinapses/sinapses_api.h"
#include "sinapses/sinapses_estado.h"
#include "sinapses/vigia_do_humor.h"

using namespace Qt::StringLiterals;

namespace {

const QString kTag = u"[sinapses] "_s;

// Callers read the account id once, pass it here, and keep that same string to compare with
// `_conta()` after each wait. An empty id means nobody is signed in, and the throw comes before
// any request goes out.
void exigirConta(const QString& conta) {
    if (conta.isEmpty()) throw ErroDeEstado(idioma::t(u"Entre na sua conta Lumora."_s));
}

// For `criar`, which has to return a companion: when the account changes during a wait it cannot
// just end quietly as the void operations do, so it throws.
[[noreturn]] void contaMudou() {
    throw ErroDeEstado(idioma::t(u"A conta mudou. Abra novamente."_s));
}

// Converts the whole list, because the edit carries `rotinas` as one complete field and not as a
// change to a single routine.
Json emJson(const QList<RotinaDaSinapse>& rotinas) {
    Json lista = Json::array();
    for (const RotinaDaSinapse& r : rotinas)
        lista.push_back(r.toJson());
    return lista;
}

// "o" + microseconds; two goals added in one microsecond still get two ids.
QString novoIdDeObjetivo() {
    // With `ultimo` at 1000 and the clock also at 1000, max(1000, 1001) gives 1001. A clock set
    // back still yields a higher number, but only within one run, since the counter starts again
    // at 0.
    static qint64 ultimo = 0;
    ultimo = std::max(relogio::agoraUs(), ultimo + 1);
    return u"o"_s + QString::number(ultimo);
}

} // namespace

// Adds or replaces by id: every routine except the one with this id is kept, and the given one
// goes last. Saving a changed B into A, B, C sends A, C, B. The arguments are taken by value
// because the coroutine still needs them after it suspends.
QCoro::Task<> SinapsesEstado::salvarRotina(QString sinapseId, RotinaDaSinapse rotina) {
    const std::optional<Zerudad> sinapse = porId(sinapseId);
    if (!sinapse) throw ErroDeEstado(u"sinapse_not_found"_s);
    QList<RotinaDaSinapse> rotinas;
    for (const RotinaDaSinapse& r : sinapse->rotinas)
        if (r.id != rotina.id) rotinas << r;
    rotinas << rotina;
    co_await editar(sinapseId, Json{{"rotinas", emJson(rotinas)}});
}

// Sends the list without the given routine. An unknown routine id is no error: the same list is
// sent again.
QCoro::Task<> SinapsesEstado::removerRotina(QString sinapseId, QString rotinaId) {
    const std::optional<Zerudad> sinapse = porId(sinapseId);
    if (!sinapse) throw ErroDeEstado(u"sinapse_not_found"_s);
    QList<RotinaDaSinapse> rotinas;
    for (const RotinaDaSinapse& r : sinapse->rotinas)
        if (r.id != rotinaId) rotinas << r;
    co_await editar(sinapseId, Json{{"rotinas", emJson(rotinas)}});
}

// Asks the server to run the routine now. Nothing is changed locally; what the run altered arrives
// through the reload. A missing account throws, while a missing server just ends the call.
QCoro::Task<> SinapsesEstado::executarRotina(QString sinapseId, QString rotinaId) {
    const QString conta = _conta();
    exigirConta(conta);
    if (!_anfitriao->temServidor()) co_return;
    co_await _anfitriao->pedirAoServidor(
        QByteArrayLiteral("POST"), SinapsesApi::caminho({sinapseId, u"rotinas"_s, rotinaId, u"agora"_s}),
        Json::object());
    // The account may have changed while the request was waiting; the reload is only for the one
    // that asked.
    if (_conta() == conta) co_await carregar();
}

// The existing goals are written out again in their order with the new one at the end, since the
// edit carries the full list.
QCoro::Task<> SinapsesEstado::adicionarObjetivo(QString sinapseId, QString texto) {
    const std::optional<Zerudad> sinapse = porId(sinapseId);
    if (!sinapse) throw ErroDeEstado(u"sinapse_not_found"_s);
    Json objetivos = Json::array();
    for (const Objetivo& o : sinapse->objetivos)
        objetivos.push_back(o.toJson());
    objetivos.push_back(Objetivo{novoIdDeObjetivo(), texto.trimmed(), false}.toJson());
    co_await editar(sinapseId, Json{{"objetivos", objetivos}});
}

QCoro::Task<> SinapsesEstado::pausar(QString sinapseId) {
    co_await editar(sinapseId, Json{{"estado", "pausada"}});
}

QCoro::Task<> SinapsesEstado::retomar(QString sinapseId) {
    co_await editar(sinapseId, Json{{"estado", "ativa"}});
}

QCoro::Task<> SinapsesEstado::reiniciar(QString sinapseId) {
    const QString conta = _conta();
    exigirConta(conta);
    if (!_anfitriao->temServidor()) co_return;
    co_await _anfitriao->pedirAoServidor(QByteArrayLiteral("POST"),
                                         SinapsesApi::caminho({sinapseId, u"reiniciar"_s}), Json::object());
    if (_conta() == conta) co_await carregar();
}

// The server's deletion comes first: if that request throws, nothing here has been touched and the
// companion stays listed. Local clean-up then runs in two parts, one done whichever account is
// signed in and one only for the account that started it.
QCoro::Task<> SinapsesEstado::excluir(QString sinapseId) {
    const QString conta = _conta();
    exigirConta(conta);
    if (!_anfitriao->temServidor()) co_return;
    co_await _anfitriao->pedirAoServidor(QByteArrayLiteral("DELETE"), SinapsesApi::caminho({sinapseId}),
                                         Json::object());
    VigiaDoHumor::soltar(*this, sinapseId);
    // The automations are this computer's, whoever is signed in now: a deleted companion's
    // computer routines must not keep running because the account changed during the request.
    if (Automacoes* agendador = _anfitriao->agendador()) co_await RotinasNoPc::remover(*agendador, sinapseId);
    if (_conta() != conta) co_return;
    // The conversation id has to be found before the list entry and the link are dropped below.
    // The linked id wins; without one it is derived from the record, which needs the companion to
    // be still listed.
    const std::optional<Zerudad> sinapse = porId(sinapseId);
    QString conversa = _conversas.value(sinapseId);
    if (conversa.isEmpty() && sinapse) conversa = idDaConversa(*sinapse);
    _lista.removeIf([&sinapseId](const Zerudad& z) { return z.id == sinapseId; });
    _esquecerLocal(sinapseId);
    if (!conversa.isEmpty()) {
        try {
            co_await _anfitriao->apagarConversa(conversa);
        } catch (...) {
            // The companion is gone on the account; a conversation left here is no reason to
            // show it again.
            depuracao::escrever(kTag + u"conversa da sinapse excluída: "_s +
                                depuracao::textoDoErro(std::current_exception()));
        }
    }
    // Deleting the conversation was another wait, so the account is checked again before the state
    // is saved and the screens are told.
    if (_conta() != conta) co_return;
    _guardar();
    _notificar();
}

// Clears only the per-companion maps. The list entry, saving and notifying stay with the caller,
// and anything needed from `_conversas` must be read before this call.
void SinapsesEstado::_esquecerLocal(const QString& sinapseId) {
    _pendentes.remove(sinapseId);
    _pastas.remove(sinapseId);
    _conversas.remove(sinapseId);
    _fusosEnviados.remove(sinapseId);
}

// The local part of a deletion, with no request to the server. It leaves the companion's
// conversation and its entry in `_lista` alone.
QCoro::Task<> SinapsesEstado::_esquecerApagada(QString sinapseId) {
    VigiaDoHumor::soltar(*this, sinapseId);
    if (Automacoes* agendador = _anfitriao->agendador()) co_await RotinasNoPc::remover(*agendador, sinapseId);
    _esquecerLocal(sinapseId);
}

// With `primeira`, an account that already has a companion gets that one back and nothing is
// created; the name and appearance given are then ignored.
QCoro::Task<Zerudad> SinapsesEstado::criar(QString nome, AparenciaDaSinapse aparencia, bool primeira) {
    const QString conta = _conta();
    exigirConta(conta);
    if (primeira) {
        // An empty list means "no companion yet" only once a load has succeeded. If `_buscado` is
        // still false after loading, creation stops here instead of risking a second first
        // companion.
        if (!_buscado) {
            co_await carregar();
            if (_conta() != conta) contaMudou();
            if (!_buscado) throw ErroDeEstado(idioma::t(u"Sem conexão com a sua conta. Tente novamente."_s));
        }
        if (!_lista.isEmpty()) co_return _lista.first();
    }
    if (!_anfitriao->temServidor())
        throw ErroDeEstado(idioma::t(u"Sem conexão com a sua conta. Tente novamente."_s));
    // Read once, so the value sent and the one remembered in `_fusosEnviados` are the same even if
    // the time zone changes during the request.
    const int fuso = _fuso();
    Json corpo{{"nome", json::js(nome.trimmed())}};
    if (primeira) corpo["primeira"] = true;
    corpo["aparencia"] = aparencia.toJson();
    corpo["fuso"] = fuso;
    const Json resposta = co_await _anfitriao->pedirAoServidor(QByteArrayLiteral("POST"), QString(), corpo);
    if (_conta() != conta) contaMudou();
    // The answer may hold the record under `sinapse` or be the record itself; both forms are read.
    const Json* dentro = json::campo(resposta, "sinapse");
    const Zerudad nova = Zerudad::fromJson(dentro && dentro->is_object() ? *dentro : resposta);
    // A load that finished during the request may already have listed the new companion, so an
    // entry with its id is removed before it is appended.
    _lista.removeIf([&nova](const Zerudad& z) { return z.id == nova.id; });
    _lista << _aplicarEncerramentos(nova);
    _fusosEnviados.insert(nova.id, fuso);
    _guardar();
    _notificar();
    co_return nova;
}

// A mission is an ordinary routine whose id is computed from the goal's id. Creating it again for
// the same goal therefore replaces the routine in `salvarRotina` instead of adding another.
QCoro::Task<> MissoesDaSinapse::criar(SinapsesEstado& estado, QString sinapseId, Objetivo objetivo) {
    RotinaDaSinapse rotina;
    rotina.id = rotinaId(objetivo.id);
    // The text is translated with its placeholder still in place, and only then is the goal
    // inserted; the other way round, the translation lookup would not find the phrase. The title
    // takes a shortened goal, the instruction the full one.
    rotina.titulo =
        idioma::t(u"Missão: {objetivo}"_s).replace(u"{objetivo}"_s, diario::apararDiario(objetivo.texto, 70));
    rotina.instrucao =
        idioma::t(
            u"Trabalhe no objetivo: {objetivo}. Avance por etapas seguras. Verifique o estado atual antes de "
            "qualquer ação; não repita efeitos já confirmados. Ao terminar a rodada, resuma o que fez e "
            "escreva \"Próximo passo:\" seguido do que falta. Somente quando o objetivo inteiro estiver "
            "cumprido, escreva [MISSAO_CONCLUIDA]."_s)
            .replace(u"{objetivo}"_s, objetivo.texto);
    // Repeats every 120 minutes, on the computer whose id is set below; without a scheduler that
    // id stays empty.
    rotina.quando = Json{{"freq", "intervalo"}, {"minutos", 120}};
    rotina.onde = u"pc"_s;
    const Automacoes* agendador = estado.agendador();
    rotina.aparelho = agendador ? agendador->idAparelho() : QString();
    rotina.ativa = true;
    co_await estado.salvarRotina(std::move(sinapseId), std::move(rotina));
}

// The ids are gathered first because each deletion changes the scheduler's automations and may
// suspend, so the list must not be walked at the same time. With no matching automation nothing
// happens.
QCoro::Task<> RotinasNoPc::remover(Automacoes& agendador, QString sinapseId) {
    QStringList ids;
    for (const Automacao& a : agendador.todas())
        if (a.sinapseId == sinapseId) ids << a.id;
    for (const QString& id : std::as_const(ids))
        co_await agendador.excluir(id);
}
