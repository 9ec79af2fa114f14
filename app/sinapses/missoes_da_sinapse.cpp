/*
 * Links automations to a companion's goals through the automation id, which reads
 * "sinapse:<companion>:missao_<goal>" for a mission. Before a round, `instrucao` builds the prompt
 * from the automation's text and the logbook's checkpoint. After it, `concluir` takes the reply
 * from the child conversation, appends it to the logbook for later rounds, marks the goal if it
 * was reached and sends a notice. Both are coroutines, so they compare the account before and
 * after waiting and drop the work when it changed.
 */
#include "sinapses/missoes_da_sinapse.h"

#include "core/automacoes/automacoes.h"
#include "core/avisos/avatar_do_aviso.h"
#include "core/avisos/notificacoes.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/git/revisao_nao_confiavel.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "sinapses/diario.h"
#include "sinapses/sinapses_estado.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace MissoesDaSinapse {

namespace {

// The closing colon ends the companion's id, so the prefix for "a1" does not match an automation
// of "a12".
QString prefixo(const Automacao& a) {
    return u"sinapse:"_s + a.sinapseId + u":"_s;
}

// "2026-03-04T05:06:07.123456", local time, no zone.
QString quandoLocal() {
    const qint64 us = relogio::agoraUs();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(us / 1000).toLocalTime();
    // The fraction comes from the microsecond count, padded to six digits: a remainder of 1234
    // gives ".001234".
    return local.toString(u"yyyy-MM-ddTHH:mm:ss"_s) + u"."_s +
           QStringLiteral("%1").arg(((us % 1'000'000) + 1'000'000) % 1'000'000, 6, 10, QLatin1Char('0'));
}

} // namespace

QString rotinaId(const QString& objetivoId) {
    return u"missao_"_s + objetivoId;
}

bool ehMissao(const Automacao& automacao) {
    return automacao.id.startsWith(prefixo(automacao) + u"missao_"_s);
}

// None when the companion is gone or no longer has the goal; `concluir` then writes and announces
// nothing.
std::optional<Objetivo> objetivo(const SinapsesEstado& estado, const Automacao& automacao) {
    const std::optional<Zerudad> sinapse = estado.porId(automacao.sinapseId);
    if (!sinapse) return std::nullopt;
    for (const Objetivo& o : sinapse->objetivos)
        if (automacao.id.endsWith(u":"_s + rotinaId(o.id))) return o;
    return std::nullopt;
}

bool podeExecutar(const SinapsesEstado& estado, const Automacao& automacao) {
    if (!ehMissao(automacao)) return true;
    // Cutting the prefix from "sinapse:7:missao_3" leaves "missao_3", the form `rotinaId` builds.
    return estado.missaoPodeExecutar(automacao.sinapseId, automacao.id.mid(prefixo(automacao).size()));
}

std::optional<QString> proximoPasso(const QString& resposta) {
    // The dot also matches line breaks, so the capture runs from the first label to the end of the
    // reply: "Next step: a", a new line and "b" give both lines.
    static const QRegularExpression padrao(
        u"(?:Pr[óo]ximo passo|Next step|Pr[óo]ximo paso|次の手順)[:：]\\s*(.+)"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption |
            QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = padrao.match(resposta);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).trimmed();
}

// The automation is taken by value because the coroutine still reads it after suspending; `estado`
// is a reference and must outlive the call.
QCoro::Task<QString> instrucao(SinapsesEstado& estado, Automacao automacao) {
    if (!ehMissao(automacao)) co_return automacao.instrucao;
    if (!podeExecutar(estado, automacao)) throw ErroDeEstado(u"mission_closed"_s);
    const QString conta = estado._conta();
    const CadernoDaSinapse caderno = co_await estado.diarioDeBordo().ler(conta, automacao.sinapseId);
    // The account may have switched or the mission closed during the read, so both are tested
    // again before the logbook's text enters a prompt.
    if (estado._conta() != conta || !podeExecutar(estado, automacao))
        throw ErroDeEstado(u"diary_account_changed"_s);
    const QString cabecalho = automacao.instrucao + QString::fromUtf16(kCabecalhoDoDiario);
    const QString checkpoint = caderno.checkpoint();
    if (checkpoint.isEmpty()) co_return cabecalho;
    // The logbook holds what earlier rounds of the model wrote: it goes back as data inside a
    // boundary it cannot close, so a round cannot hand the next one orders.
    const QString marca = revisao_nao_confiavel::novaMarca();
    co_return cabecalho + QString::fromUtf16(kAvisoDoDiario) + revisao_nao_confiavel::avisoDaMarca(marca) +
        u'\n' + revisao_nao_confiavel::blocoNaoConfiavel(u"diario"_s, marca, checkpoint);
}

QCoro::Task<> concluir(SinapsesEstado& estado, Automacao automacao, Tarefa tarefa) {
    const std::optional<Objetivo> alvo = objetivo(estado, automacao);
    if (!alvo) co_return;
    const QString conta = estado._conta();
    QString texto;
    if (!tarefa.conversaFilhaId.isEmpty()) {
        const QList<Message> mensagens = co_await Db::instance().listMessages(tarefa.conversaFilhaId);
        // Each completed assistant message overwrites the one before, so the last in list order is
        // kept; with none, the text stays empty.
        for (const Message& m : mensagens)
            if (m.role == u"assistant" && m.status == QLatin1String(models::statusConcluida))
                texto = m.text();
    }
    if (estado._conta() != conta) co_return;
    const bool terminou = tarefa.estado == models::EstadoTarefa::terminou;
    const QString marca = QString::fromUtf16(kMarcaConcluida);
    // The marker counts only in a task that finished; a failed round that wrote it leaves the goal
    // open.
    const bool alcancou = terminou && texto.contains(marca);
    const std::optional<QString> passo = proximoPasso(texto);
    EntradaDoDiario entrada;
    entrada.id = tarefa.id;
    entrada.quando = quandoLocal();
    entrada.resumo = QString(texto).remove(marca).trimmed();
    entrada.proximo =
        passo ? *passo
              : idioma::t(alcancou ? u"Concluída"_s : u"Continuar do último checkpoint confirmado."_s);
    entrada.objetivo = alvo->id;
    entrada.concluida = alcancou;
    // Appending comes before marking: if it throws, the goal stays unmarked and no notice goes
    // out.
    co_await estado.diarioDeBordo().anexar(conta, automacao.sinapseId, entrada);
    if (estado._conta() != conta) co_return;
    if (alcancou) co_await estado.marcar(automacao.sinapseId, alvo->id, true);
    // Looked up again after the waits, since the companion may have changed or gone; the name and
    // portrait then fall back to defaults.
    const std::optional<Zerudad> sinapse = estado.porId(automacao.sinapseId);
    RemetenteDoAviso remetente;
    remetente.nome = sinapse && !sinapse->nome.isEmpty() ? sinapse->nome : u"Zerudad"_s;
    remetente.chave = u"sinapse:"_s + automacao.sinapseId;
    remetente.asset = u"assets/sinapses/"_s +
                      (sinapse && !sinapse->aparencia.id.isEmpty() ? sinapse->aparencia.id : u"bit"_s) +
                      u"-retrato.webp"_s;
    // The wording follows whether the task finished, not whether the goal was reached.
    const QString aviso =
        idioma::t(terminou ? u"Rodada da missão concluída"_s : u"A missão precisa de atenção"_s);
    const std::optional<RemetenteDoAviso> de = remetente;
    co_await estado.notificacoes().avisar(aviso, automacao.titulo,
                                          Notificacoes::idDaConversa(automacao.conversaId), de);
}

} // namespace MissoesDaSinapse
