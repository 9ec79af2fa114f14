// A companion's older conversations on this computer merged into its own one: the messages it
// lacks copied in under new ids, the older one removed in one transaction with its children
// moved over, its automations moved, and the merged id remembered so the sync never brings it
// back.

#include "core/base/depuracao.h"
#include "sinapses/conversa_da_conta.h"
#include "sinapses/sinapses_estado.h"

#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

bool SinapsesEstado::_ehAntiga(const Zerudad& sinapse, const QString& conversaId) const {
    return conversa_da_conta::ehLegadoDaSinapse(conversaId, _conta(), sinapse.id) ||
           (conversaId == u"sinapse-"_s + sinapse.id && conversaId != idDaConversa(sinapse));
}

QCoro::Task<QStringList> SinapsesEstado::_legadosDe(Zerudad sinapse, QString conversa) {
    QStringList candidatos;
    if (const QString ligada = _conversas.value(sinapse.id); !ligada.isEmpty()) candidatos << ligada;
    if (portasDosLegados.idsDeOrigemSinapse) candidatos << co_await portasDosLegados.idsDeOrigemSinapse();
    candidatos.removeDuplicates();
    QStringList r;
    for (const QString& id : std::as_const(candidatos))
        if (id != conversa && _ehAntiga(sinapse, id)) r << id;
    co_return r;
}

QCoro::Task<> SinapsesEstado::_juntarLegados(Zerudad sinapse, QString conversa) {
    const PortasDosLegados& p = portasDosLegados;
    if (!p.lerConversa || !p.listarMensagens || !p.juntar) co_return;
    const QString conta = _conta();
    const QStringList legados = co_await _legadosDe(sinapse, conversa);
    for (const QString& antiga : legados) {
        if (_conta() != conta) co_return;
        // A conversation answering, running an automation or carrying a live long task is left
        // for a later guarantee.
        if (p.ocupada && (p.ocupada(antiga) || p.ocupada(conversa))) continue;
        const std::optional<Conversation> velha = co_await p.lerConversa(antiga);
        if (_conta() != conta) co_return;
        if (!velha) {
            marcarLegadoJuntado(antiga, 0);
            continue;
        }
        std::optional<Conversation> dela = co_await p.lerConversa(conversa);
        if (_conta() != conta || !dela) co_return;
        const QList<Message> atuais = co_await p.listarMensagens(conversa);
        const QList<Message> antigas = co_await p.listarMensagens(antiga);
        if (_conta() != conta) co_return;
        const QList<Message> novas = conversa_da_conta::legadoParaJuntar(atuais, conversa, antigas);
        QList<Message> juntas = atuais + novas;
        std::stable_sort(juntas.begin(), juntas.end(),
                         [](const Message& a, const Message& b) { return a.createdAt < b.createdAt; });
        if (velha->createdAt > 0 && velha->createdAt < dela->createdAt) dela->createdAt = velha->createdAt;
        if (velha->updatedAt > dela->updatedAt) dela->updatedAt = velha->updatedAt;
        if (_conta() != conta) co_return;
        co_await p.juntar(*dela, antiga, juntas);
        if (p.trocarAutomacoes) co_await p.trocarAutomacoes(antiga, conversa);
        // No revision is kept here for a local conversation: the account brings it back only
        // when it holds it at a revision above 0.
        marcarLegadoJuntado(antiga, 0);
        depuracao::escrever(u"[sinapses] conversa antiga juntada ("_s + QString::number(novas.size()) +
                            u" novas)"_s);
        if (reabrirSeAberta) {
            co_await reabrirSeAberta(antiga);
            co_await reabrirSeAberta(conversa);
        }
    }
}
