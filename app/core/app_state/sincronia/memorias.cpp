// Memories and the account: the two-way sync of the owner's memories with the account
// server's (the server's text wins for a synced memory, a local change wins over the
// server, a never-synced memory with the same key is linked instead of duplicated), the
// upload of one memory with one retry on a revision conflict, and the count the memory
// page shows.

#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"

#include "core/base/depuracao.h"
#include "core/rede/transport_erro.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "sync/zu_sync.h"

#include <algorithm>

namespace {

const QString kSincronizada = QStringLiteral("synced");
const QString kAlterada = QStringLiteral("dirty");

bool temIdRemoto(const Memoria& m) {
    return m.remoteId && !m.remoteId->isEmpty();
}

QString chaveDoTexto(const QString& texto) {
    Memoria m;
    m.texto = texto;
    return m.chave();
}

} // namespace

void SincroniaDaConta::_aplicarMemoriaRemota(Memoria& local, const ZuMemory& remota) {
    local.texto = remota.texto;
    local.remoteId = remota.id;
    local.origem = remota.origem;
    local.ativa = remota.ativa;
    local.automatica = remota.automatica;
    local.remoteRevision = remota.revisao;
    local.syncState = kSincronizada;
    if (remota.createdAt != 0) local.createdAt = remota.createdAt;
    if (remota.updatedAt != 0) local.updatedAt = remota.updatedAt;
}

QCoro::Task<ZuMemory> SincroniaDaConta::_enviarMemoria(ZuSync cliente, Memoria memoria) {
    if (!temIdRemoto(memoria))
        co_return co_await cliente.criarMemoria(memoria.ativa, memoria.automatica, memoria.origem,
                                                memoria.texto);
    const QString idRemoto = *memoria.remoteId;
    std::optional<LlmException> conflito;
    try {
        co_return co_await cliente.atualizarMemoria(memoria.ativa, memoria.automatica, idRemoto,
                                                    memoria.origem, memoria.remoteRevision, memoria.texto);
    } catch (const LlmException& e) {
        if (e.status != 409) throw;
        conflito = e;
    }
    // Once more with the revision the server has now; this device's content wins.
    const QList<ZuMemory> doServidor = co_await cliente.memorias();
    const auto atual = std::find_if(doServidor.cbegin(), doServidor.cend(),
                                    [&](const ZuMemory& m) { return m.id == idRemoto; });
    if (atual == doServidor.cend()) throw *conflito;
    co_return co_await cliente.atualizarMemoria(memoria.ativa, memoria.automatica, idRemoto, memoria.origem,
                                                atual->revisao, memoria.texto);
}

QCoro::Task<> SincroniaDaConta::contarMemorias() {
    _quantidadeDeMemorias = co_await servicos::db().countMemorias(_anfitriao.contaDasConversas());
    Q_EMIT mudou();
}

void SincroniaDaConta::mostrarErroDasMemorias(QString erro) {
    if (_erroDasMemorias == erro) return;
    _erroDasMemorias = std::move(erro);
    Q_EMIT mudou();
}

QCoro::Task<int> SincroniaDaConta::sincronizarMemorias() {
    if (!_anfitriao.provedorDaSincronia()) co_return 0;
    // Runs never overlap: one that starts while another runs waits for it and runs once
    // more, so the same memory is never created twice on the server.
    const SincroniaCoalescida::Trabalho trabalho = [this]() -> QCoro::Task<> {
        _memoriasDaUltimaSincronia = co_await _sincronizarMemoriasUmaVez();
    };
    co_await _sincroniaDasMemorias.executar(trabalho);
    co_return _memoriasDaUltimaSincronia;
}

QCoro::Task<int> SincroniaDaConta::_sincronizarMemoriasUmaVez() {
    int mudadas = 0;
    _erroDasMemorias.clear();
    const QString dono = _anfitriao.contaDasConversas();
    const auto perfil = _anfitriao.provedorDaSincronia();
    // Signed out since the request: nothing is sent.
    if (!perfil) {
        co_await contarMemorias();
        co_return 0;
    }
    try {
        const QString chave = co_await _anfitriao.chaveDoPerfil(perfil->id);
        const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
        const ZuSync::MemoriasDaConta doServidor = co_await cliente.memoriasDaConta();
        QHash<QString, ZuMemory> porId;
        for (const ZuMemory& m : doServidor.memorias)
            porId.insert(m.id, m);
        const QList<Memoria> locais = co_await servicos::db().listMemorias(dono);
        // Newest first: of several with one key, the least recently updated stays indexed.
        QHash<QString, Memoria> porChave;
        for (const Memoria& m : locais)
            porChave.insert(m.chave(), m);

        for (Memoria m : locais) {
            if (!temIdRemoto(m)) continue;
            const auto remota = porId.constFind(*m.remoteId);
            if (remota == porId.cend()) {
                if (m.syncState == kSincronizada) {
                    // Deleted on another device; a list the server said is partial proves nothing.
                    if (!doServidor.completa) continue;
                    co_await servicos::db().deleteMemoria(m.id);
                } else {
                    m.remoteId.reset();
                    m.remoteRevision = 0;
                    const ZuMemory criada = co_await _enviarMemoria(cliente, m);
                    _aplicarMemoriaRemota(m, criada);
                    co_await servicos::db().upsertMemoria(m);
                }
                ++mudadas;
                continue;
            }
            if (m.syncState == kSincronizada) {
                _aplicarMemoriaRemota(m, *remota);
            } else {
                const ZuMemory enviada = co_await _enviarMemoria(cliente, m);
                _aplicarMemoriaRemota(m, enviada);
            }
            co_await servicos::db().upsertMemoria(m);
        }

        for (const ZuMemory& remota : doServidor.memorias) {
            const std::optional<Memoria> jaTem = co_await servicos::db().memoriaPorRemoto(remota.id, dono);
            if (jaTem) continue;
            const QString k = chaveDoTexto(remota.texto);
            const auto mesma = porChave.constFind(k);
            if (mesma == porChave.cend() || temIdRemoto(*mesma)) {
                const qint64 agora = app_state::nowMs();
                Memoria nova(app_state::newId());
                nova.conta = dono;
                _aplicarMemoriaRemota(nova, remota);
                nova.createdAt = remota.createdAt != 0 ? remota.createdAt : agora;
                nova.updatedAt = remota.updatedAt != 0 ? remota.updatedAt : agora;
                co_await servicos::db().upsertMemoria(nova);
            } else {
                // The same fact written here before it ever synced: linked, and its text kept.
                Memoria m = *mesma;
                m.remoteId = remota.id;
                m.remoteRevision = remota.revisao;
                m.syncState = kAlterada;
                const ZuMemory enviada = co_await _enviarMemoria(cliente, m);
                _aplicarMemoriaRemota(m, enviada);
                co_await servicos::db().upsertMemoria(m);
                porChave.insert(k, m);
            }
            ++mudadas;
        }

        const QList<Memoria> depois = co_await servicos::db().listMemorias(dono);
        for (Memoria m : depois) {
            if (temIdRemoto(m)) continue;
            const ZuMemory criada = co_await _enviarMemoria(cliente, m);
            _aplicarMemoriaRemota(m, criada);
            co_await servicos::db().upsertMemoria(m);
            ++mudadas;
        }
    } catch (...) {
        const QString texto = depuracao::textoDoErro(std::current_exception());
        _erroDasMemorias = _anfitriao.erroParaTela(texto);
        depuracao::escrever(u"sincronização de memória falhou: "_qs + texto);
    }
    co_await contarMemorias();
    co_return mudadas;
}
