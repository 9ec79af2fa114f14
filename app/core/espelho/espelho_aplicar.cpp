// Applying one server conversation: finding its local mirror, deciding whether the
// server copy wins, and replacing the conversation and all its messages in one
// transaction.

#include "core/espelho/espelho.h"
#include "core/registros/models.h"

#include "core/espelho/vida_do_espelho.h"

#include "core/base/depuracao.h"
#include "core/espelho/juncao_de_conversas.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "sinapses/conversa_da_conta.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <algorithm>

namespace {

// Only `conta` is trimmed and lower-cased, so `dono` has to arrive in that form already. A blank
// `conta` matches every owner.
bool mesmoDono(const QString& conta, const QString& dono) {
    const QString c = conta.trimmed().toLower();
    return c.isEmpty() || c == dono;
}

// The sort must be stable: local messages are appended after the server's, and those with an equal
// `createdAt` keep that order.
void ordenarPorCriacao(QList<Message>& mensagens) {
    std::stable_sort(mensagens.begin(), mensagens.end(),
                     [](const Message& a, const Message& b) { return a.createdAt < b.createdAt; });
}

bool temParte(const Message& m, const QString& tipo) {
    return std::any_of(m.parts.cbegin(), m.parts.cend(),
                       [&](const ContentPart& p) { return p.type() == tipo; });
}

} // namespace

// Queues the applications of one conversation by chaining futures: each call publishes its own and
// waits for the one it replaced. With calls A, B and C on the same id, B waits for A and C waits
// for B; other ids are not held up.
QCoro::Task<> EspelhoDaConta::aplicarConversaDaConta(ProviderProfile perfil, ZuConversation remota) {
    const vida_do_espelho::Uso uso(this);
    // Copied now because `remota` is moved away before the map entry is looked up again.
    const QString id = remota.id;
    const std::optional<QFuture<void>> anterior =
        _aplicacoesEmCurso.contains(id) ? std::optional(_aplicacoesEmCurso.value(id).fim) : std::nullopt;
    auto promessa = std::make_shared<QPromise<void>>();
    promessa->start();
    const quint64 esta = ++_proximaAplicacao;
    // Registered before the first wait. Otherwise two calls arriving together could both find no
    // predecessor and write at the same time.
    _aplicacoesEmCurso.insert(id, {esta, promessa->future()});
    if (anterior) {
        try {
            co_await *anterior;
        } catch (...) {
            // The previous application's failure is its caller's.
        }
    }
    // The failure is held until the promise is finished and the entry removed, so waiting calls
    // are released on both outcomes; it is rethrown last.
    std::exception_ptr falha;
    try {
        co_await _gravarRemotaUmaVez(std::move(perfil), std::move(remota));
    } catch (...) {
        falha = std::current_exception();
    }
    promessa->finish();
    // A later call may have put its own entry under this id. Removing that one would let the next
    // arrival skip the queue, hence the number check.
    if (const auto it = _aplicacoesEmCurso.constFind(id);
        it != _aplicacoesEmCurso.cend() && it.value().numero == esta)
        _aplicacoesEmCurso.remove(id);
    if (falha) std::rethrow_exception(falha);
}

// Looks for the mirror by remote id first, then by client id, and falls back to a pending twin
// only when the server copy carries no client id.
QCoro::Task<std::optional<Conversation>> EspelhoDaConta::localDaRemota(ZuConversation remota) {
    const vida_do_espelho::Uso uso(this);
    Db& db = _a.banco();
    const auto porRemoto = co_await db.byRemoteId(remota.id);
    if (!porRemoto) {
        if (remota.clientId.isEmpty()) co_return co_await gemeaPendenteParaTeste(remota);
        const auto local = co_await db.getConversation(remota.clientId);
        // A row found by client id alone is accepted only if it syncs, is not linked to a
        // different server conversation and fits the current owner.
        if (!local || !local->sincroniza) co_return std::nullopt;
        const QString remoto = local->remoteId.value_or(QString()).trimmed();
        if (!remoto.isEmpty() && remoto != remota.id) co_return std::nullopt;
        if (!mesmoDono(local->conta, _a.contaDasConversas())) co_return std::nullopt;
        co_return local;
    }
    // Two rows claim this server conversation: one by remote id, another by client id. They are
    // merged if the second qualifies as a pending twin; with no merge, the row linked by remote id
    // is the answer.
    if (!remota.clientId.isEmpty() && remota.clientId != porRemoto->id) {
        const auto gemea = co_await db.getConversation(remota.clientId);
        if (gemea && juncao_de_conversas::podeSerGemeaPendente(*gemea, _a.contaDasConversas())) {
            const QString caminho = QStringLiteral("chegada");
            const QString criterio = QStringLiteral("client_id");
            auto juntada = co_await juntarDuplicadasParaTeste(*gemea, *porRemoto, caminho, criterio, false);
            if (juntada) co_return juntada;
        }
    }
    co_return porRemoto;
}

QCoro::Task<> EspelhoDaConta::_gravarRemotaUmaVez(ProviderProfile perfil, ZuConversation remota) {
    const vida_do_espelho::Uso uso(this);
    if (conversaRemotaFoiApagada(remota)) co_return;
    co_await desmarcarRemotaAusenteParaTeste(remota.id);
    const auto local = co_await localDaRemota(remota);
    if (local && !local->sincroniza) co_return;
    // A linked row at revision 7 ignores a server copy at 6 or 7 and takes one at 8. Only the MCP
    // notice is refreshed, as it is handled apart from the revision.
    if (local && local->remoteId == remota.id && local->revision >= remota.revision) {
        co_await _a.lembrarAvisoMcp(local->id, remota.avisoMcp);
        co_return;
    }
    const bool daSinapse = conversa_da_conta::ehConversaDeSinapse(remota.clientId);
    if (daSinapse && !local) {
        if (_a.legadoJaJuntado(remota.clientId, remota.revision)) co_return;
        // A row can exist under this id although `localDaRemota` refused it, for instance with
        // sync off. The new record would take the same id and replace it, so the pass stops here.
        if (co_await _a.banco().getConversation(remota.clientId)) {
            depuracao::escrever(u"[sync] "_qs + remota.id + u": conversa de Zerudad já está aqui");
            co_return;
        }
    }
    // Nothing is stored, so the local revision stays behind and a later application still sees the
    // server copy as newer.
    if (local && _a.conversaOcupada(local->id)) {
        depuracao::escrever(u"[sync] "_qs + remota.id + u" respondendo agora; retrato adiado");
        co_return;
    }

    // The record: the server's content, this device's settings.
    const QString id = local ? local->id : (daSinapse ? remota.clientId : app_state::newId());
    // Server stamps are in seconds and local ones in milliseconds: 1,000 becomes 1,000,000.
    Conversation c(id, remota.title, local ? local->providerId : perfil.id, QString(),
                   remota.createdAt * 1000, remota.updatedAt * 1000, _a.contaDasConversas());
    if (local && !local->model.trimmed().isEmpty())
        c.model = local->model;
    else
        c.model = !remota.model.isEmpty() ? remota.model : perfil.model;
    c.remoteId = remota.id;
    c.revision = remota.revision;
    c.syncState = QStringLiteral("synced");
    c.pinned = local ? local->pinned : remota.pinned;
    if (local) {
        c.herdarAjustes(*local);
        c.tituladaPorIa = local->tituladaPorIa;
    }
    const auto conta = _a.conta();
    const bool podeZu = conta && conta->zu_mode;
    // An MCP notice rules the flag out. Otherwise it comes from the local row, from the workspace
    // view, or from an account in `zu_mode` when the server copy has no client id.
    c.zu = !remota.avisoMcp && ((local && local->zu) || _a.chatsZuNaConta().contains(remota.id) ||
                                (podeZu && remota.clientId.isEmpty()));
    // An existing row keeps its folder even when that is empty; the workspace view decides only
    // for conversations new to this device. `codigo` is derived next, so `zu` and `projeto` must
    // be settled first.
    c.projeto = local ? local->projeto : _a.pastaDoChatNaConta().value(remota.id);
    c.codigo = app_state::codigoAoReconstruir(c.projeto, c.zu);
    const bool companheira = daSinapse || (local && local->origem == u"sinapse");
    c.origem = companheira ? QStringLiteral("sinapse") : app_state::origemAoReconstruir(remota.origem, local);
    c.origemRemota = app_state::origemRemotaAoReconstruir(local, remota.clientId, id, remota.id);

    const QList<Message> locais = co_await _a.banco().listMessages(id);
    auto reconstrucao = _reconstruirMensagens(perfil, remota, id, locais);
    QList<Message> mensagens = co_await std::move(reconstrucao);

    // The waits above may have changed everything.
    if (_a.conversaOcupada(id) || conversaRemotaFoiApagada(remota)) co_return;
    // The row is read again because it may have been unlinked from sync, or brought to this
    // revision, while the messages were rebuilt.
    if (const auto linha = co_await _a.banco().getConversation(id)) {
        if (!linha->sincroniza) co_return;
        if (linha->remoteId == remota.id && linha->revision >= remota.revision) {
            co_await _a.lembrarAvisoMcp(id, remota.avisoMcp);
            co_return;
        }
    }

    if (daSinapse) {
        mensagens += conversa_da_conta::locaisDaSinapseQueFicam(locais, mensagens);
        ordenarPorCriacao(mensagens);
    }
    // Approved plans not answered yet stay with what followed them here.
    QSet<QString> planosDoServidor;
    QSet<QString> idsReconstruidos;
    // Gathers the plan texts the server already holds and the rebuilt ids; the first tells which
    // local plans are pending, the second prevents duplicates below.
    for (const Message& m : std::as_const(mensagens)) {
        idsReconstruidos.insert(m.id);
        for (const ContentPart& p : m.parts)
            if (p.type() == u"plano_aprovado") planosDoServidor.insert(p.text().value_or(QString()));
    }
    // Finds the first local plan the server lacks and keeps every message from there on that was
    // not rebuilt. With local u1, a1, plan, a2 and a server copy of u1, a1, both plan and a2 stay.
    // That tail includes later plans too, so one match ends the loop.
    for (qsizetype i = 0; i < locais.size(); ++i) {
        const Message& m = locais[i];
        if (m.role != u"user" || !temParte(m, u"plano_aprovado"_qs)) continue;
        const bool semResposta = std::any_of(m.parts.cbegin(), m.parts.cend(), [&](const ContentPart& p) {
            return p.type() == u"plano_aprovado" && !planosDoServidor.contains(p.text().value_or(QString()));
        });
        if (!semResposta) continue;
        for (qsizetype j = i; j < locais.size(); ++j)
            if (!idsReconstruidos.contains(locais[j].id)) {
                Message copia = locais[j];
                copia.conversationId = id;
                mensagens.append(copia);
            }
        ordenarPorCriacao(mensagens);
        break;
    }

    // The revision goes in with the messages, which is what makes the next arrival of the same
    // revision stop early.
    co_await _a.banco().replaceConversationSnapshot(c, mensagens);
    co_await _a.lembrarAvisoMcp(id, remota.avisoMcp);
    _a.recuperarPlanosAprovados(id);
    if (daSinapse) _a.conversaDaContaChegou(id);
}

QCoro::Task<> EspelhoDaConta::puxarUma(ProviderProfile perfil, ZuSync cliente, QString idRemoto,
                                       qint64 revisao) {
    const vida_do_espelho::Uso uso(this);
    if (idRemoto.isEmpty() || idRemotoFoiApagado(idRemoto)) co_return;
    co_await desmarcarRemotaAusenteParaTeste(idRemoto);
    const auto local = co_await _a.banco().byRemoteId(idRemoto);
    // A `revisao` of 0 or less gives nothing to compare, so the conversation is fetched. With 5 in
    // the event, a local row at 5 or above ends the call.
    if (local && revisao > 0 && local->revision >= revisao) co_return;
    const auto aberta = _a.conversaAberta();
    // An answer being streamed into this conversation must not have its messages replaced
    // underneath it.
    if (_a.streaming() && aberta && aberta->remoteId == idRemoto) co_return;

    // C++ does not allow `co_await` inside a catch handler, so the exception is carried out to
    // where the missing mark can be awaited.
    std::exception_ptr falha;
    try {
        const ZuConversation remota = co_await cliente.get(idRemoto);
        // A copy without messages is not applied, since the snapshot would replace the local
        // messages with none.
        if (remota.messages.isEmpty()) co_return;
        co_await aplicarConversaDaConta(perfil, remota);
        co_await _a.recarregarConversas();
        // Looked up again because applying may have created the row or merged it into another id.
        const auto espelho = co_await _a.banco().byRemoteId(idRemoto);
        const auto agora = _a.conversaAberta();
        if (espelho && agora && agora->id == espelho->id) co_await _a.reabrirConversa(espelho->id);
    } catch (...) {
        falha = std::current_exception();
    }
    // Only a 404 records the conversation as missing, restoring the mark cleared above; other
    // failures end here without reaching the caller.
    if (falha && statusDe(falha) == 404) co_await marcarRemotaAusenteParaTeste(idRemoto);
}
