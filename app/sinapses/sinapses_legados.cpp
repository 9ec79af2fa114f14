// A companion's older conversations on this computer merged into its own one: the messages it
// lacks copied in under new ids, the older one removed in one transaction with its children
// moved over, its automations moved, and the merged id remembered so the sync never brings it
// back. The merged messages then go to the account's copy of the conversation, so the history
// reaches the other computers.

#include "core/base/depuracao.h"
#include "core/registros/models.h"
#include "sinapses/conversa_da_conta.h"
#include "sinapses/sinapses_api.h"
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
    if (const PortasDosLegados& p = _anfitriao->portasDosLegados(); p.idsDeOrigemSinapse)
        candidatos << co_await p.idsDeOrigemSinapse();
    candidatos.removeDuplicates();
    QStringList r;
    for (const QString& id : std::as_const(candidatos))
        if (id != conversa && _ehAntiga(sinapse, id)) r << id;
    co_return r;
}

QCoro::Task<> SinapsesEstado::_juntarLegados(Zerudad sinapse, QString conversa) {
    const PortasDosLegados& p = _anfitriao->portasDosLegados();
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
        co_await _anfitriao->reabrirSeAberta(antiga);
        co_await _anfitriao->reabrirSeAberta(conversa);
    }
}

namespace {

bool temAnexoSoAqui(const Message& m) {
    return std::any_of(m.parts.cbegin(), m.parts.cend(), [](const ContentPart& p) {
        return (p.type() == u"image" || p.type() == u"doc") && !p.naNuvem();
    });
}

} // namespace

QCoro::Task<> SinapsesEstado::_importarLegado(Zerudad sinapse) {
    const PortasDosLegados& p = _anfitriao->portasDosLegados();
    if (!p.lerConversa || !p.listarMensagens || !p.gravarMensagem || !_anfitriao->temServidor()) co_return;
    const QString conta = _conta();
    if (conta.isEmpty()) co_return;
    const QString ligada = _conversas.value(sinapse.id);
    const QString conversa = ligada.isEmpty() ? idDaConversa(sinapse) : ligada;
    const QList<Message> mensagens = co_await p.listarMensagens(conversa);
    if (_conta() != conta) co_return;
    const Json itens = conversa_da_conta::mensagensParaImportar(mensagens);
    const QString caminho = SinapsesApi::caminho({sinapse.id, u"conversa"_s});
    for (std::size_t inicio = 0; inicio < itens.size(); inicio += kFatiaDaImportacao) {
        Json fatia = Json::array();
        QSet<QString> ids;
        for (std::size_t i = inicio; i < std::min(itens.size(), inicio + kFatiaDaImportacao); ++i) {
            fatia.push_back(itens[i]);
            ids.insert(json::qs(itens[i]["id"]));
        }
        const Json r = co_await _anfitriao->pedirAoServidor(
            QByteArrayLiteral("POST"), caminho,
            Json{{"conversa_id", json::js(conversa)}, {"mensagens", fatia}});
        if (_conta() != conta) co_return;
        const Json* remota = json::campo(r, "conversa_remota");
        const QString idRemoto = remota && remota->is_string() ? json::qs(*remota).trimmed() : QString();
        // The rows as they are now: a message changed or deleted during the request is never
        // written back from the copy read before it.
        const QList<Message> agora = co_await p.listarMensagens(conversa);
        if (_conta() != conta) co_return;
        for (const Message& lida : agora) {
            if (!ids.contains(lida.id)) continue;
            const std::optional<Conversation> c = co_await p.lerConversa(conversa);
            if (_conta() != conta) co_return;
            // Gone meanwhile: nothing is left to mark, and a row written now would outlive it.
            if (!c) co_return;
            Message m = lida;
            if (!idRemoto.isEmpty() && p.subirAnexos && temAnexoSoAqui(m)) {
                co_await p.subirAnexos(*c, idRemoto, m);
                if (_conta() != conta) co_return;
                // The upload rewrote its parts; a message deleted meanwhile stays deleted.
                std::optional<Message> depois;
                for (const Message& x : co_await p.listarMensagens(conversa))
                    if (x.id == m.id) depois = x;
                if (_conta() != conta) co_return;
                if (!depois) continue;
                m = *depois;
            }
            // A part still only here keeps it local, so the next load sends it again.
            m.syncState = temAnexoSoAqui(m) ? u"local"_s : u"synced"_s;
            co_await p.gravarMensagem(std::move(m));
            if (_conta() != conta) co_return;
        }
    }
}
