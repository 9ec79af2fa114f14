// The pull pass: deletion records, project conversations missing here, then the newest
// pages of the account's list, downloading six at a time and writing one after another.

#include "core/espelho/espelho.h"
#include "core/registros/models.h"

#include "core/espelho/vida_do_espelho.h"

#include "core/base/depuracao.h"
#include "core/conversas/modo_codigo.h"
#include "core/diagnostico/falha_de_sync.h"
#include "core/rede/transport_erro.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"
#include "sinapses/conversa_da_conta.h"

#include <algorithm>
#include <vector>

namespace {

// Runs one sync pass on the interface side of the mirror: it fetches a batch of conversations in
// parallel, then stores them here in sequence and counts them. A failed download is recorded and
// the pass goes on, while an error from a listing ends it. The newest server time is saved only
// after a pass with no failed download, because the next pass uses it to decide how far down the
// list to read. After suspension points the pass asks whether the mirror was retired and, if so,
// leaves without writing further state.
constexpr int kLote = 6;

// The outcome of one download: `conversa` is set on success and `falha` on an error, so a null
// `falha` is what allows `*conversa` to be read.
struct Baixada {
    QString id;
    std::optional<ZuConversation> conversa;
    std::exception_ptr falha;
};

// Takes its arguments by value, since the coroutine outlives the loop turn that starts it. The
// error is kept as data instead of thrown, so awaiting one member of a batch never abandons the
// others.
QCoro::Task<Baixada> baixar(ZuSync cliente, QString id) {
    Baixada b{id, std::nullopt, nullptr};
    try {
        b.conversa = co_await cliente.get(id);
    } catch (...) {
        b.falha = std::current_exception();
    }
    co_return b;
}

// A listed conversation worth downloading; an empty `local` means this device has no copy, which
// later decides whether its arrival is announced.
struct Candidata {
    std::optional<Conversation> local;
    ZuConversation remota;
};

} // namespace

QCoro::Task<int> EspelhoDaConta::sincronizar(int paginas) {
    const vida_do_espelho::Uso uso(this);
    // A retired mirror stops at its next step: the state it would write belongs to its successor.
    const auto parou = [this] { return vida_do_espelho::aposentado(this); };
    // Nothing is awaited between this test and the flag being set below, so a second call made
    // during a pass finds the flag and returns 0.
    if (parou() || _a.sincronizando()) co_return 0;
    const auto perfil = _a.provedorDaSincronia();
    if (!perfil) {
        _a.definirAvisoDeSync(idioma::t(u"Nenhum provedor com sincronização ativa."_qs));
        _a.notificar();
        co_return 0;
    }
    const int planejadas = std::max(1, paginas);
    _a.definirSincronizando(true);
    _a.definirAvisoDeSync(std::nullopt);
    _a.definirProgressoDaSync(0, 0, planejadas);
    _a.notificar();
    int falhas = 0;
    int baixadas = 0;
    int conferidas = 0;
    // Read before anything is downloaded, because the stop test of the page loop must compare
    // against the mark of the previous pass.
    const qint64 ultimoSync = _a.loja().lastSync();
    // The server's own time of the newest conversation listed when the pass began: the
    // next pass stops paging below it. The device clock is never compared with server
    // times, and anything changed after the first page was read lists above it.
    std::optional<qint64> marcaDoServidor;

    // A download that failed: 404 marks it missing, anything else counts as a failure.
    auto registrarFalha = [&](Baixada b, QString linha) -> QCoro::Task<> {
        // A 404 does not raise `falhas`, so a conversation gone from the server cannot hold back
        // the saved mark pass after pass.
        if (statusDe(b.falha) == 404) {
            co_await marcarRemotaAusenteParaTeste(b.id);
            co_return;
        }
        ++falhas;
        depuracao::escrever(linha + b.id + u": " + depuracao::textoDoErro(b.falha));
    };

    // Carries the error out of the try block, so that the check for retirement comes before any
    // notice or retry is set.
    std::exception_ptr falhaGeral;
    try {
        const QString chave = co_await _a.chaveDoPerfil(perfil->id);
        if (parou()) co_return baixadas;
        const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);

        // The first page travels while the workspace mirror runs (which never fails).
        QCoro::Task<ZuPage> primeira = [](ZuSync c) -> QCoro::Task<ZuPage> {
            // The client arrives as a parameter and not as a capture: the lambda is a temporary
            // that dies with this statement, while parameters are copied into the coroutine's
            // frame.
            co_return co_await c.list();
        }(cliente);
        co_await sincronizarEspaco();
        if (parou()) co_return baixadas;
        ZuPage pagina = co_await std::move(primeira);
        if (parou()) co_return baixadas;
        // An empty page leaves the mark unset, and then nothing is saved at the end. Times are
        // scaled by 1000 before comparison, so 1700000000 is kept as 1700000000000.
        for (const ZuConversation& c : std::as_const(pagina.data))
            marcaDoServidor = std::max(marcaDoServidor.value_or(0), c.updatedAt * 1000);
        co_await aplicarExclusoesRemotas(pagina.deleted);
        if (parou()) co_return baixadas;

        // Conversations the workspace places in a folder that this device lacks.
        const QList<Conversation> listadas = co_await conversasParaSincronizarEspaco();
        if (parou()) co_return baixadas;
        QStringList ausentes = app_state::idsDeProjetosAusentes(listadas, _a.pastaDoChatNaConta()).values();
        // Sorting gives the same batches for the same set of ids; ids already known as deleted or
        // missing are then dropped, so they are not requested again.
        std::sort(ausentes.begin(), ausentes.end());
        ausentes.removeIf(
            [this](const QString& id) { return idRemotoFoiApagado(id) || remotaAusenteNoServidor(id); });
        // With 14 ids the batches cover positions 0 to 5, 6 to 11, and 12 to 13.
        for (qsizetype inicio = 0; inicio < ausentes.size(); inicio += kLote) {
            // QCoro tasks start when they are created, so filling this vector puts the whole batch
            // in flight; the loop after it only collects the results in order.
            std::vector<QCoro::Task<Baixada>> lote;
            for (qsizetype k = inicio; k < std::min(inicio + kLote, ausentes.size()); ++k)
                lote.push_back(baixar(cliente, ausentes[k]));
            QList<ZuConversation> baixadasDoLote;
            for (auto& t : lote) {
                const Baixada b = co_await std::move(t);
                if (parou()) co_return baixadas;
                if (b.falha)
                    co_await registrarFalha(b, u"[sync] nao baixei projeto "_qs);
                else
                    baixadasDoLote.append(*b.conversa);
                if (parou()) co_return baixadas;
            }
            for (const ZuConversation& c : std::as_const(baixadasDoLote)) {
                if (c.messages.isEmpty()) continue;
                // An error thrown here goes to the outer catch and ends the pass, unlike in the
                // page loop, where each write has its own catch.
                co_await aplicarConversaDaConta(*perfil, c);
                if (parou()) co_return baixadas;
                ++baixadas;
            }
            _a.definirProgressoDaSync(baixadas, conferidas, planejadas);
            co_await _a.recarregarConversas();
            if (parou()) co_return baixadas;
        }

        for (int indice = 0; indice < paginas; ++indice) {
            // The first turn reuses the page fetched above; the break at the end of the loop
            // guarantees that a cursor exists when a later turn gets here.
            if (indice > 0) pagina = co_await cliente.list(pagina.nextCursor);
            if (parou()) co_return baixadas;
            co_await aplicarExclusoesRemotas(pagina.deleted);
            if (parou()) co_return baixadas;

            QList<Candidata> candidatas;
            for (const ZuConversation& r : std::as_const(pagina.data)) {
                // Being listed proves that the server has it, so the missing mark is lifted before
                // the filters below can skip the conversation.
                co_await desmarcarRemotaAusenteParaTeste(r.id);
                if (parou()) co_return baixadas;
                if (r.messageCount == 0 || conversaRemotaFoiApagada(r)) continue;
                if (conversa_da_conta::ehConversaDeSinapse(r.clientId) &&
                    _a.legadoJaJuntado(r.clientId, r.revision))
                    continue;
                const auto local = co_await localDaRemota(r);
                if (parou()) co_return baixadas;
                // A local copy with sync turned off is left alone, even when the server's is
                // newer.
                if (local && !local->sincroniza) continue;
                // With revision 4 here and 5 listed, it is downloaded; with 5 and 5 it is not. A
                // copy linked to another remote id is downloaded whatever its revision.
                if (!local || local->remoteId != r.id || local->revision < r.revision) {
                    candidatas.append({local, r});
                    continue;
                }
                // Current already: only the MCP notice and the account's ZU default.
                co_await _a.lembrarAvisoMcp(local->id, r.avisoMcp);
                if (parou()) co_return baixadas;
                const auto conta = _a.conta();
                if (!local->zu && conta && conta->zu_mode && r.clientId.isEmpty() && !r.avisoMcp) {
                    Conversation c = *local;
                    c.zu = true;
                    // `codigo` is worked out again because it depends on the flag just set; the
                    // open conversation below receives both values, so it matches the stored row.
                    c.codigo = app_state::codigoCanonico(true, c.projeto, _a.loja(), _a.registroDeProjetos());
                    co_await _a.banco().upsertConversation(c);
                    if (parou()) co_return baixadas;
                    _a.mudarConversaAberta(c.id, [&](Conversation& aberta) {
                        aberta.zu = true;
                        aberta.codigo = c.codigo;
                    });
                }
            }

            for (qsizetype inicio = 0; inicio < candidatas.size(); inicio += kLote) {
                const qsizetype fim = std::min(inicio + kLote, candidatas.size());
                std::vector<QCoro::Task<Baixada>> lote;
                for (qsizetype k = inicio; k < fim; ++k)
                    lote.push_back(baixar(cliente, candidatas[k].remota.id));
                QList<std::pair<bool, ZuConversation>> prontas;
                for (qsizetype k = inicio; k < fim; ++k) {
                    // `lote` starts at zero for each batch: with `inicio` 6, candidate 8 is task
                    // 2.
                    const Baixada b = co_await std::move(lote[k - inicio]);
                    if (parou()) co_return baixadas;
                    if (b.falha)
                        co_await registrarFalha(b, u"[sync] nao baixei "_qs);
                    else
                        prontas.append({!candidatas[k].local, *b.conversa});
                    if (parou()) co_return baixadas;
                }
                for (const auto& [semLocal, c] : std::as_const(prontas)) {
                    const bool anunciar = semLocal && c.clientId.isEmpty();
                    bool gravou = false;
                    // A conversation that cannot be written is logged and left out of the count,
                    // and the rest of the batch continues.
                    try {
                        co_await aplicarConversaDaConta(*perfil, c);
                        if (parou()) co_return baixadas;
                        gravou = true;
                    } catch (...) {
                        depuracao::escrever(u"[sync] nao gravei "_qs + c.id + u": " +
                                            depuracao::textoDoErro(std::current_exception()));
                    }
                    if (!gravou) continue;
                    ++baixadas;
                    if (anunciar && !_a.emPrimeiroPlano()) {
                        const QString titulo = c.title.trimmed().isEmpty()
                                                   ? idioma::t(u"Nova conversa da ZU"_qs)
                                                   : c.title.trimmed();
                        const QString texto = c.messages.isEmpty()
                                                  ? idioma::t(u"Chegou uma conversa nova na sua conta."_qs)
                                                  : c.messages.last().content.trimmed();
                        _a.avisarDaConversa(c.id, titulo, texto);
                    }
                }
                _a.definirProgressoDaSync(baixadas, conferidas, planejadas);
                co_await _a.recarregarConversas();
                if (parou()) co_return baixadas;
            }

            conferidas = indice + 1;
            _a.definirProgressoDaSync(baixadas, conferidas, planejadas);
            _a.notificar();
            // Paging ends once the list reaches the previous mark, or when the server offers no
            // further page or no cursor for it.
            if (app_state::paginaAlcancouUltimoSync(pagina.data, ultimoSync) || !pagina.hasMore ||
                !pagina.nextCursor)
                break;
        }

        // The duplicate check has its own catch, so its failure neither stops the mark from being
        // saved nor shows as a failed sync.
        try {
            co_await conferirDuplicadas(cliente);
            if (parou()) co_return baixadas;
        } catch (...) {
            depuracao::escrever(u"[sync] guarda das duplicadas falhou: "_qs +
                                depuracao::textoDoErro(std::current_exception()));
        }
        // With a failed download the old mark stays, so the next pass reads down to it again and
        // meets the same conversation.
        if (falhas == 0) {
            if (marcaDoServidor) co_await _a.loja().setLastSync(*marcaDoServidor);
            if (parou()) co_return baixadas;
            syncDeuCertoParaTeste();
        } else {
            _a.definirAvisoDeSync(
                idioma::t(u"Algumas conversas não responderam e serão tentadas de novo."_qs));
            agendarNovaSyncParaTeste();
        }
        co_await _a.recarregarConversas();
        if (parou()) co_return baixadas;
        if (const auto aberta = _a.conversaAberta()) co_await _a.reabrirConversa(aberta->id);
    } catch (...) {
        falhaGeral = std::current_exception();
    }
    if (parou()) co_return baixadas;
    if (falhaGeral) {
        depuracao::escrever(u"[sync] falhou ("_qs + hostDe(perfil->baseUrl) + u"): " +
                            depuracao::textoDoErro(falhaGeral));
        _a.definirAvisoDeSync(falha_de_sync::textoDaFalhaDeSync(falhaGeral));
        if (falha_de_sync::falhaDeRede(falhaGeral)) _a.marcarFalhaDeRede();
        agendarNovaSyncParaTeste();
    }
    // Reached after success and failure alike; without it, later calls would return at the first
    // test.
    _a.definirSincronizando(false);
    _a.notificar();
    co_return baixadas;
}
