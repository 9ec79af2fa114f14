/*
 * Turns what the companions did and said into alert candidates, and decides when to look for them
 * again. A notice of change is reduced to a text key; when the key differs, a single-shot timer
 * starts and its end runs one pass over the companions. The pass gathers options and messages,
 * builds the candidates newest first and offers them until one is shown. Since it suspends many
 * times, it checks again after its waits that the object, the account and the conversations' owner
 * are still the same, and changes that arrive meanwhile lead to another pass.
 */
#include "sinapses/fontes_dos_alertas.h"

#include "core/base/assincrono.h"
#include "core/base/cifra.h"
#include "core/base/depuracao.h"
#include "core/registros/models.h"
#include "core/texto/idioma.h"
#include "sinapses/sinapses_estado.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace alertas_chat {

namespace {

// The two halves of a sentence, with the activity's title placed between them by the caller.
struct Moldura {
    QString antes;
    QString depois;
};

// The text of an activity's alert, around its title, in the interface language. The companion
// is named as everywhere else: Zerudad.
Moldura molduraDe(const QString& estado) {
    const QString& lingua = Idioma::codigo();
    // Any state other than "erro" gets the text asking for a decision; the caller lets through
    // only "erro" and "pedindo". A language without a branch below gets English.
    const bool erro = estado == u"erro";
    if (lingua == u"pt")
        return erro ? Moldura{u"A atividade “"_s, u"” registrou uma falha. Esse registro não informa a "
                                                  u"causa. Confira o resultado dessa "
                                                  u"rotina no painel da Zerudad antes de tentar novamente."_s}
                    : Moldura{u"A atividade “"_s,
                              u"” está pedindo sua decisão. Abra os detalhes dessa atividade na "
                              u"minha conversa e revise o pedido antes de autorizar."_s};
    if (lingua == u"es")
        return erro
                   ? Moldura{u"La actividad «"_s, u"» registró un error. Este registro no indica la causa. "
                                                  u"Revisa el resultado de la rutina "
                                                  u"en el panel de Zerudad antes de volver a intentarlo."_s}
                   : Moldura{u"La actividad «"_s,
                             u"» está esperando tu decisión. Revisa los detalles en mi conversación antes de "
                             u"autorizar."_s};
    if (lingua == u"ja")
        return erro
                   ? Moldura{u"「"_s,
                             u"」の実行でエラーが記録されました。原因はこの記録にありません。再試行する前に、"
                             u"Zerudad のパネルで実行結果を確認してください。"_s}
                   : Moldura{
                         u"「"_s,
                         u"」はあなたの判断を待っています。許可する前に、この会話で詳細を確認してください。"_s};
    return erro ? Moldura{u"The activity “"_s,
                          u"” recorded a failure. This activity record does not include the "
                          u"cause. Review the routine result in the Zerudad panel before trying "
                          u"again."_s}
                : Moldura{u"The activity “"_s, u"” is waiting for your decision. Review its details in my "
                                               u"conversation before authorizing "
                                               u"it."_s};
}

// Phrases that turn an ordinary reply into an alert, found anywhere in it and in any letter case.
// The dot in "don.t" accepts both the straight and the curly apostrophe.
const QRegularExpression& sinais() {
    static const QRegularExpression r(
        u"(não recomendo|nao recomendo|você esqueceu|voce esqueceu|melhor ver isso|precisa da sua "
        u"atenção|precisa de "
        u"sua atenção|preciso da sua decisão|i do not recommend|i don.t recommend|you forgot|needs your "
        u"attention|need your decision|no recomiendo|necesita tu atención|おすすめしません|確認が必要|判断が必要)"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return r;
}

// Sorts a reply already accepted as an alert. It is looser than the list above, without the "i"
// before "do not recommend", which matters for reports: they are accepted without any phrase.
const QRegularExpression& desaconselha() {
    static const QRegularExpression r(
        u"(não recomendo|nao recomendo|do not recommend|don.t recommend|no recomiendo|おすすめしません)"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return r;
}

const QRegularExpression& esqueceu() {
    static const QRegularExpression r(u"(você esqueceu|voce esqueceu|you forgot)"_s,
                                      QRegularExpression::CaseInsensitiveOption |
                                          QRegularExpression::UseUnicodePropertiesOption);
    return r;
}

// With Unicode properties on, \s also covers wide spaces such as the ideographic one used in
// Japanese text.
const QRegularExpression& espacos() {
    static const QRegularExpression r(u"\\s+"_s, QRegularExpression::UseUnicodePropertiesOption);
    return r;
}

} // namespace

// Builds the candidates for one companion from its activities and from the last message of its
// conversation, without showing or storing anything. An empty message list simply leaves the
// activities.
QList<AlertaDaSinapse> alertasDeEvidenciasDaSinapse(const QString& conta, const QList<Message>& mensagens,
                                                    const Zerudad& sinapse) {
    QList<AlertaDaSinapse> r;
    // The latest state of each activity (kind, place, title): a later one wins, and within
    // the same second a success wins.
    QStringList ordem;
    QHash<QString, AtividadeDaSinapse> ultimas;
    for (const AtividadeDaSinapse& a : sinapse.atividade) {
        // The null character keeps the parts apart: "ab" with "c" and "a" with "bc" would
        // otherwise share a key.
        const QString chave = a.tipo + QChar(0) + a.onde + QChar(0) + a.titulo;
        // An error and a success both at second 100 leave the success in either order, so no alert
        // comes out; an error at 101 would replace it.
        const auto it = ultimas.find(chave);
        if (it == ultimas.end()) {
            ordem << chave;
            ultimas.insert(chave, a);
        } else if (a.quando > it->quando || (a.quando == it->quando && a.estado == u"ok")) {
            *it = a;
        }
    }
    // Walks the list of keys because QHash has no dependable order; the candidates then come out
    // in the order the activities were first seen.
    for (const QString& chave : std::as_const(ordem)) {
        const AtividadeDaSinapse& a = ultimas[chave];
        const QString titulo = a.titulo.trimmed();
        // Only the latest state counts, so an error followed by a success is silent. Entries
        // without a time or with a blank title are skipped too.
        if ((a.estado != u"erro" && a.estado != u"pedindo") || a.quando < 1 || titulo.isEmpty()) continue;
        const Moldura m = molduraDe(a.estado);
        AlertaDaSinapse alerta;
        alerta.conta = conta;
        alerta.sinapseId = sinapse.id;
        // State and time are part of the key, so the same activity failing again later is a
        // different alert.
        alerta.chave = u"atividade:"_s + a.tipo + u":"_s + a.estado + u":"_s + QString::number(a.quando) +
                       u":"_s + titulo;
        alerta.texto = m.antes + a.titulo + m.depois;
        // Activities are multiplied by a million and messages by a thousand, which puts both in
        // microseconds for the sort: 2 becomes 2,000,000 here, and a message at 2000 becomes the
        // same.
        alerta.quandoUs = a.quando * 1'000'000;
        alerta.tipo = TipoDeAlertaDaSinapse::atencao;
        r << alerta;
    }

    // The newest message of the person or the companion; a delivered alert never counts.
    const Message* ultima = nullptr;
    for (const Message& m : mensagens) {
        if ((m.role != u"user" && m.role != u"assistant") || m.id.startsWith(u"sinapse-alerta-"_s)) continue;
        // On equal times the later message in the list wins.
        if (!ultima || m.createdAt >= ultima->createdAt) ultima = &m;
    }
    // The last word must be the companion's and complete: once the person has written after it,
    // the reply raises no alert.
    if (ultima && ultima->role == u"assistant" && ultima->status == u"completed") {
        const QString texto = ultima->text();
        const bool relatorio = ultima->id.startsWith(u"sinapse-relatorio-"_s + sinapse.id + u"-"_s);
        // A report from this companion needs no signal phrase, but the marker for nothing new
        // silences reports and replies alike.
        if (!texto.isEmpty() && !texto.contains(u"[SEM_NOVIDADE]"_s) &&
            (relatorio || sinais().match(texto).hasMatch())) {
            AlertaDaSinapse alerta;
            alerta.conta = conta;
            alerta.sinapseId = sinapse.id;
            QString normal = texto;
            normal.replace(espacos(), u" "_s);
            // Hashes the text with each run of whitespace made one space, so "a  b" and "a b" give
            // the same key. The message's id is left out: the same words in another message are
            // the same alert.
            alerta.chave = u"resposta:"_s + cifra::sha256Hex(normal.toUtf8());
            alerta.texto = texto;
            alerta.quandoUs = ultima->createdAt * 1000;
            // The order decides when a text matches both: advice against something comes before a
            // reminder, and the rest is plain attention.
            alerta.tipo = desaconselha().match(texto).hasMatch() ? TipoDeAlertaDaSinapse::recomendacao
                          : esqueceu().match(texto).hasMatch()   ? TipoDeAlertaDaSinapse::lembrete
                                                                 : TipoDeAlertaDaSinapse::atencao;
            r << alerta;
        }
    }
    // Newest first, because the caller stops at the first candidate shown. Being stable, the sort
    // leaves an activity ahead of a reply of the same instant.
    std::stable_sort(r.begin(), r.end(), [](const AlertaDaSinapse& a, const AlertaDaSinapse& b) {
        return a.quandoUs > b.quandoUs;
    });
    return r;
}

} // namespace alertas_chat

FonteDosAlertasDaSinapse::FonteDosAlertasDaSinapse(SinapsesEstado& estado, AlertasDaSinapse& alertas,
                                                   FontesDaAvaliacao fontes, QObject* pai)
    : QObject(pai), _estado(estado), _alertas(alertas), _fontes(std::move(fontes)) {
    _temporizador.setSingleShot(true);
    _temporizador.setInterval(kEsperaMs);
    connect(&_temporizador, &QTimer::timeout, this,
            [this] { assincrono::soltar(avaliar(), u"[sinapses] alertas: "_s); });
    connect(&_estado.avisos(), &AvisosDasSinapses::mudou, this, [this] { mudou(); });
    // Takes in the state that already exists, without waiting for the first notice.
    mudou();
}

// A text that changes when something that calls for a new pass changes: the account, each
// companion's revision, state, activities and alert options, and the open conversation. It is
// built without suspending, so it uses the options available at once, or the defaults when no
// source is set.
QString FonteDosAlertasDaSinapse::chaveDeMudanca() const {
    const QString conta = _estado._conta();
    QStringList partes{conta};
    for (const Zerudad& s : _estado.todas()) {
        partes << s.id << QString::number(s.revisao) << s.estado;
        for (const AtividadeDaSinapse& a : s.atividade)
            partes << QString::number(a.quando) + u":"_s + a.estado;
        const OpcoesDosAlertas o =
            _fontes.opcoesAgora ? _fontes.opcoesAgora(conta, s.id) : OpcoesDosAlertas{};
        partes << (o.ativo ? u"1"_s : u"0"_s) << QString::number(o.minutos);
    }
    partes << (_fontes.chaveDaConversaAberta ? _fontes.chaveDaConversaAberta() : QString());
    return partes.join(QChar(0x1f));
}

void FonteDosAlertasDaSinapse::mudou() {
    const QString conta = _estado._conta();
    // The flag makes the first call count as a change even when the account is empty. A new
    // account clears the visible alerts, and the emptied key lets the comparison below start a
    // pass.
    if (!_jaViuConta || conta != _ultimaConta) {
        _jaViuConta = true;
        _ultimaConta = conta;
        _alertas.limparVisiveis();
        _ultimaChave.clear();
    }
    const QString chave = chaveDeMudanca();
    if (chave == _ultimaChave) return;
    _ultimaChave = chave;
    _sujo = true;
    // A timer already running is not restarted, so a stream of changes cannot keep pushing the
    // pass back. During a pass only the mark is left, and the end of the pass starts the timer.
    if (!_avaliando && !_temporizador.isActive()) _temporizador.start();
}

QCoro::Task<> FonteDosAlertasDaSinapse::avaliar() {
    // One pass at a time: overlapping ones could offer the same candidates twice.
    if (_avaliando) co_return;
    _avaliando = true;
    // Cleared before anything is read, so a change during the pass marks it again and is not lost.
    _sujo = false;
    const QPointer<FonteDosAlertasDaSinapse> vivo(this);
    const QString conta = _estado._conta();
    const QString dono = _fontes.donoDasConversas ? _fontes.donoDasConversas() : QString();
    SinapsesEstado& estado = _estado;
    // Tells whether the pass may go on: the object alive, and the account and owner unchanged
    // since the start. The pointer is tested first, so members are not reached through a destroyed
    // object. An empty account is never valid.
    const auto valido = [vivo, conta, dono, &estado, this] {
        return vivo && !conta.isEmpty() && estado._conta() == conta &&
               (_fontes.donoDasConversas ? _fontes.donoDasConversas() : QString()) == dono;
    };
    try {
        // The loop needs its own list, since the companions can change while the pass is
        // suspended.
        const QList<Zerudad> foto = estado.todas();
        for (const Zerudad& s : foto) {
            if (!valido()) break;
            if (s.estado == u"pausada") continue;
            const OpcoesDosAlertas opcoes =
                _fontes.opcoes ? co_await _fontes.opcoes(conta, s.id) : OpcoesDosAlertas{};
            if (!valido()) break;
            if (!opcoes.ativo) {
                // With alerts off, the visible one is checked against an empty candidate list.
                _alertas.conferirVisivel(conta, s.id, {});
                continue;
            }
            QList<Message> mensagens;
            const QString conversa = estado.conversaDe(s.id);
            PortasDaEntrega& portas = alertas_chat::portas();
            // Without a conversation or the means to read it, the messages stay empty and the
            // activities are still examined.
            if (!conversa.isEmpty() && portas.lerConversa && portas.listarMensagens) {
                const std::optional<Conversation> c = co_await portas.lerConversa(conversa);
                if (!valido()) break;
                // A conversation that is gone or belongs to another owner skips the companion
                // altogether, its activities included.
                if (!c || c->conta != dono) continue;
                mensagens = co_await portas.listarMensagens(conversa);
                if (!valido()) break;
            }
            const QList<AlertaDaSinapse> candidatos =
                alertas_chat::alertasDeEvidenciasDaSinapse(conta, mensagens, s);
            _alertas.conferirVisivel(conta, s.id, candidatos);
            // A copy of the id, so the callback below does not depend on the loop's element.
            const QString sid = s.id;
            for (const AlertaDaSinapse& candidato : candidatos) {
                // Account and options are passed as functions so they can be asked for at the
                // moment of use: the offer may suspend, and the values read above may be old by
                // then. The account reads as empty once the pass is no longer valid.
                const bool mostrou = co_await _alertas.oferecer(
                    candidato, [valido, conta] { return valido() ? conta : QString(); },
                    [this, vivo, conta, sid] {
                        return vivo && _fontes.opcoesAgora ? _fontes.opcoesAgora(conta, sid)
                                                           : OpcoesDosAlertas{};
                    });
                // At most one alert per companion is shown in a pass; older candidates are tried
                // only when newer ones were not shown.
                if (!valido() || mostrou) break;
            }
            if (!valido()) break;
        }
    } catch (...) {
        // A failed pass ends silently; the next change starts another.
        depuracao::escrever(u"[sinapses] alertas: "_s + depuracao::textoDoErro(std::current_exception()));
    }
    // Nothing below may run on a destroyed object. Failed and abandoned passes also come through
    // here, so the busy flag is released for the next one.
    if (!vivo) co_return;
    _avaliando = false;
    // Changes noted during the pass get a new one after the usual wait.
    if (_sujo && !_temporizador.isActive()) _temporizador.start();
}
