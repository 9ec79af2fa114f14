// Twin conversations: the regular check after a pass, the pending twin of a server copy,
// the merge itself and merges deferred until both conversations are free.

#include "core/espelho/espelho.h"
#include "core/registros/models.h"

#include "core/espelho/vida_do_espelho.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/conversas/modo_codigo.h"
#include "core/diagnostico/relato_automatico.h"
#include "core/espelho/juncao_de_conversas.h"
#include "data/db.h"
#include "data/store.h"

#include <limits>

using namespace juncao_de_conversas;

namespace {

// Each lookup is counted before it is awaited, so failed ones use up the budget too. Past the
// limit, pending conversations still go through the content search.
constexpr int kConsultasPorPassada = 30;
// Counts distinct remote ids in the cache, failed downloads included. An id already cached stays
// usable after the limit is reached.
constexpr int kCopiasPorPassada = 30;
// Thirty days in milliseconds: how far back a regular pass looks for pending conversations.
constexpr qint64 kJanelaDaGuardaMs = 2'592'000'000;
// One day in milliseconds, used only as a coarse lower bound for the query; criadasJuntas makes
// the finer check on times.
constexpr qint64 kJanelaDaGemeaMs = 86'400'000;
// Together with the wait below, 60 rounds of 5 s give a deferred merge up to five minutes.
constexpr int kEsperasDaJuncao = 60;
constexpr qint64 kEsperaDaJuncaoMs = 5'000;

const QString kTipoDoRelato = QStringLiteral("conversa_duplicada");

QString semBrancos(const std::optional<QString>& t) {
    return t.value_or(QString()).trimmed();
}

} // namespace

QCoro::Task<int> EspelhoDaConta::conferirDuplicadas(ZuSync cliente) {
    const vida_do_espelho::Uso uso(this);
    Store& s = _a.loja();
    // Until the flag is set at the end of a complete pass, every pass is a full sweep: the minimum
    // qint64 leaves no lower date bound.
    const bool faxina = !s.faxinaDuplicadasFeita();
    const QString caminho = faxina ? QStringLiteral("faxina") : QStringLiteral("guarda");
    const qint64 desde = faxina ? std::numeric_limits<qint64>::min() : relogio::agoraMs() - kJanelaDaGuardaMs;
    // Fixed for the whole pass and compared again before merging, because the account can change
    // while the coroutine is suspended.
    const QString conta = _a.contaDasConversas();
    Db& db = _a.banco();
    const QList<Conversation> pendentes = co_await db.listPendentesDeVinculo(conta, desde);

    int juntadas = 0;
    int consultas = 0;
    QHash<QString, std::optional<ZuConversation>> copias;
    for (const Conversation& p : pendentes) {
        if (_a.conversaOcupada(p.id) || !podeSerGemeaPendente(p, conta)) continue;
        const auto m = primeiraMensagemDaPessoa(co_await db.listMessages(p.id));
        if (!m) continue;

        if (consultas < kConsultasPorPassada) {
            ++consultas;
            std::optional<QString> r;
            try {
                // A failure leaves r empty, and the conversation falls through to the content
                // search instead of ending the pass.
                r = co_await cliente.vinculoConfirmado(p.id);
            } catch (...) {
                // No link known this time.
            }
            if (r) {
                const auto l = co_await db.byRemoteId(*r);
                // A link that leads to no local conversation, or back to p itself, proves no
                // duplicate, so the content search still runs. Otherwise p is finished for this
                // pass, even when the merge was only deferred.
                if (l && l->id != p.id) {
                    const QString criterio = QStringLiteral("vinculo");
                    if (co_await juntarDuplicadasParaTeste(p, *l, caminho, criterio)) ++juntadas;
                    continue;
                }
            }
        }

        QList<Conversation> achadas;
        const QList<Conversation> vinculadas =
            co_await db.listVinculadasEntre(conta, m->createdAt - janelaMs, m->createdAt + janelaMs);
        for (const Conversation& c : vinculadas) {
            if (c.id == p.id || _a.conversaOcupada(c.id) || !c.sincroniza || !c.origem.trimmed().isEmpty())
                continue;
            const auto f = primeiraMensagemDaPessoa(co_await db.listMessages(c.id));
            if (!f || !aberturasCasam(f->text(), m->text())) continue;
            // One match is enough: either the opening message or the conversation itself must have
            // been created close to p's opening message.
            if (!criadasJuntas(f->createdAt, m->createdAt) && !criadasJuntas(c.createdAt, m->createdAt))
                continue;
            achadas.append(c);
        }
        // Only a unique candidate is accepted. Two conversations opened with the same words around
        // the same time are ambiguous, so neither is chosen.
        if (achadas.size() != 1) continue;
        const QString r = semBrancos(achadas.first().remoteId);
        if (r.isEmpty()) continue;

        if (!copias.contains(r)) {
            if (copias.size() >= kCopiasPorPassada) continue;
            std::optional<ZuConversation> copia;
            try {
                copia = co_await cliente.get(r);
            } catch (...) {
                // Remembered as no copy for the rest of the pass.
            }
            // An empty result is stored as well, so another pending conversation pointing to the
            // same remote id does not repeat a failed download.
            copias.insert(r, copia);
        }
        const std::optional<ZuConversation> copia = copias.value(r);
        if (!copia || copia->id != r) continue;

        // The rows in hand may be stale after the waits above. Both are read again and must still
        // qualify, with c still tied to the remote id whose copy was fetched.
        const auto p2 = co_await db.getConversation(p.id);
        const auto c2 = co_await db.getConversation(achadas.first().id);
        if (!p2 || !c2 || !podeSerGemeaPendente(*p2, conta) || !c2->sincroniza ||
            semBrancos(c2->remoteId) != r)
            continue;
        // A conversation with no recorded account is accepted; one that belongs to a different
        // account is not.
        const QString donoDeC = c2->conta.trimmed().toLower();
        if (!donoDeC.isEmpty() && donoDeC != conta) continue;

        QString criterio;
        // A copy that carries p's id as its client id settles the match. Otherwise the search is
        // repeated from the server's side and must arrive at the same p: if p and q both fit the
        // copy, it returns nothing and no merge happens.
        if (copia->clientId == p.id) {
            criterio = QStringLiteral("client_id");
        } else {
            if (!c2->origem.trimmed().isEmpty()) continue;
            const auto gemea = co_await gemeaPendenteParaTeste(*copia);
            if (!gemea || gemea->id != p.id) continue;
            criterio = QStringLiteral("conteudo");
        }
        // Leaves before the sweep is marked as done, so a sweep cut short by an account change
        // starts over in a later pass.
        if (_a.contaDasConversas() != conta) co_return juntadas;
        if (co_await juntarDuplicadasParaTeste(*p2, *c2, caminho, criterio,
                                               copia->clientId.trimmed().isEmpty()))
            ++juntadas;
    }

    // The sweep counts as done even when it merged nothing. Its merges are reported here as one
    // total, because the merge method sends no report of its own for this path.
    if (faxina) {
        co_await s.setFaxinaDuplicadasFeita();
        if (juntadas > 0)
            RelatoAutomatico::contar(resumoDaJuncao(caminho, QStringLiteral("atualizacao"), juntadas),
                                     std::nullopt, caminho, kTipoDoRelato);
    }
    co_return juntadas;
}

QCoro::Task<std::optional<Conversation>> EspelhoDaConta::gemeaPendenteParaTeste(ZuConversation remota) {
    const vida_do_espelho::Uso uso(this);
    // Copies that name a client or an origin are not matched by content.
    if (!remota.clientId.trimmed().isEmpty() || !remota.origem.trimmed().isEmpty()) co_return std::nullopt;
    QString fala;
    for (const ZuMessage& m : remota.messages)
        if (m.role == u"user" && !m.content.trimmed().isEmpty()) {
            fala = m.content;
            break;
        }
    if (fala.isEmpty()) co_return std::nullopt;
    // Server times are in seconds, local ones in milliseconds: 1'700'000'000 becomes
    // 1'700'000'000'000.
    const qint64 t = remota.createdAt * 1000;
    const QString conta = _a.contaDasConversas();
    Db& db = _a.banco();
    const QList<Conversation> pendentes = co_await db.listPendentesDeVinculo(conta, t - kJanelaDaGemeaMs);
    QList<Conversation> achadas;
    for (const Conversation& l : pendentes) {
        // The query only bounds creation time from below, so the upper bound is applied here.
        if (l.createdAt > t + janelaMs || !podeSerGemeaPendente(l, conta) ||
            !podeCompararPorConteudo(l, remota.clientId, remota.origem))
            continue;
        const auto m = primeiraMensagemDaPessoa(co_await db.listMessages(l.id));
        if (m && criadasJuntas(m->createdAt, t) && aberturasCasam(m->text(), fala)) achadas.append(l);
    }
    if (achadas.size() != 1) co_return std::nullopt;
    depuracao::escrever(u"[sync] "_qs + remota.id + u" sem client_id casou com a conversa local");
    co_return achadas.first();
}

// Returns the surviving conversation, or nothing when both ids are equal or either conversation is
// busy. Callers count a merge only when a value comes back.
QCoro::Task<std::optional<Conversation>>
EspelhoDaConta::juntarDuplicadasParaTeste(Conversation a, Conversation b, QString caminho, QString criterio,
                                          std::optional<bool> remotaSemClientId) {
    const vida_do_espelho::Uso uso(this);
    if (a.id == b.id) co_return std::nullopt;
    if (_a.conversaOcupada(a.id) || _a.conversaOcupada(b.id)) {
        // Content matches are found again by the next check.
        if (criterio != u"conteudo") _juntarQuandoLivre(a.id, b.id, caminho, criterio);
        co_return std::nullopt;
    }
    auto [fica, sai] = quemFica(a, b);
    // Does not change the merge itself, only the log text and whether a report is sent.
    const bool residuo = ehResiduoDeSinapseAntiga(a, b);
    Db& db = _a.banco();
    const QList<Message> historicoFica = co_await db.listMessages(fica.id);
    const QList<Message> historicoSai = co_await db.listMessages(sai.id);
    std::optional<DiagnosticoDaJuncao> diagnostico;
    // Built before the merge, while both histories are still separate.
    if (_a.loja().metricasCodingSincronizadas())
        diagnostico.emplace(fica, historicoFica, historicoSai, sai, remotaSemClientId);
    const QList<Message> juntas = juntarHistoricos(fica.id, historicoSai, historicoFica);

    Conversation f = fica;
    const QString remotoFica = semBrancos(fica.remoteId);
    const QString remotoSai = semBrancos(sai.remoteId);
    // The survivor's own remote id wins. If it is blank and the other holds "r9", the result takes
    // "r9" and is marked as synced below.
    f.remoteId = !remotoFica.isEmpty() ? std::optional(remotoFica)
                                       : (!remotoSai.isEmpty() ? std::optional(remotoSai) : std::nullopt);
    f.revision = std::max(fica.revision, sai.revision);
    f.updatedAt = std::max(fica.updatedAt, sai.updatedAt);
    f.pinned = fica.pinned || sai.pinned;
    // A project is inherited only when the survivor has none, and codigo is then recomputed
    // because it depends on the project.
    if (fica.projeto.isEmpty() && !sai.projeto.isEmpty()) {
        f.projeto = sai.projeto;
        f.codigo = app_state::codigoCanonico(f.zu, f.projeto, _a.loja(), _a.registroDeProjetos());
    }
    if (fica.title.trimmed().isEmpty()) f.title = sai.title;
    if (f.remoteId) f.syncState = QStringLiteral("synced");
    co_await db.juntarConversas(f, sai.id, juntas);

    depuracao::escrever(u"[sync] duplicada juntada ("_qs + caminho + u'/' + criterio +
                        (residuo ? u"/sinapse-antiga"_qs : QString()) + u')');
    if (caminho != u"faxina" && _a.loja().faxinaDuplicadasFeita() && !residuo)
        RelatoAutomatico::contar(resumoDaJuncao(caminho, criterio, 1, diagnostico), std::nullopt, caminho,
                                 kTipoDoRelato);
    const auto aberta = _a.conversaAberta();
    // If the conversation on screen is the one that was merged away, it is replaced by the
    // survivor before the list is reloaded.
    if (aberta && aberta->id == sai.id) co_await _a.abrirNoLugar(f.id, sai.id);
    co_await _a.recarregarConversas();
    co_return f;
}

void EspelhoDaConta::_juntarQuandoLivre(QString idA, QString idB, QString caminho, QString criterio) {
    // Ordering the ids makes the key independent of argument order: "b2" with "a1" and "a1" with
    // "b2" both give "a1|b2". A pair already waiting is not queued twice.
    const QString chave = idA < idB ? idA + u'|' + idB : idB + u'|' + idA;
    if (_juncoesAdiadas.contains(chave)) return;
    _juncoesAdiadas.insert(chave);
    assincrono::soltar(_juntarDepois(chave, idA, idB, caminho, criterio),
                       u"[sync] junção adiada falhou: "_qs);
}

QCoro::Task<> EspelhoDaConta::_juntarDepois(QString chave, QString idA, QString idB, QString caminho,
                                            QString criterio) {
    const vida_do_espelho::Uso uso(this);
    // A retired mirror merges nothing more: the conversations belong to its successor.
    const auto parou = [this] { return vida_do_espelho::aposentado(this); };
    try {
        // Waits before the first check, so a deferred merge starts after 5 s at the earliest. If
        // the rounds run out while a conversation is still busy, the merge below asks for another
        // deferral, which is ignored because the key is still in the set; the attempt ends there.
        for (int i = 0; i < kEsperasDaJuncao; ++i) {
            co_await relogio::esperar(kEsperaDaJuncaoMs);
            if (parou()) co_return;
            if (!_a.conversaOcupada(idA) && !_a.conversaOcupada(idB)) break;
        }
        // Read only after the wait, since either conversation may have changed or gone meanwhile.
        // If one is missing, nothing is merged.
        const auto a = co_await _a.banco().getConversation(idA);
        const auto b = co_await _a.banco().getConversation(idB);
        if (parou()) co_return;
        if (a && b) co_await juntarDuplicadasParaTeste(*a, *b, caminho, criterio);
    } catch (...) {
        depuracao::escrever(u"[sync] junção adiada falhou: "_qs +
                            depuracao::textoDoErro(std::current_exception()));
    }
    // Reached after success and after a caught error alike, so the same pair can be deferred again
    // later.
    _juncoesAdiadas.remove(chave);
}
