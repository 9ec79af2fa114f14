// Conversations opened by an MCP notice: the notice is kept per conversation, its server
// switched on there, and what the person answers is recorded on the account server.

#include "core/app_state/app_state.h"
#include "core/app_state/espelho.h"
#include "core/app_state/modo_codigo.h"
#include "core/aviso_conversa.h"
#include "core/depuracao.h"
#include "core/espera_com_prazo.h"
#include "data/db.h"
#include "data/store.h"
#include "sync/zu_sync.h"

#include <memory>

namespace {

// The utterance record must never hold a turn back for long.
constexpr qint64 kPrazoDoRegistroMs = 6'000;

} // namespace

QCoro::Task<> AppState::_ligarMcpDoAviso(QString conversaId, AvisoMcp aviso) {
    const auto slug = _slugDoAvisoMcp(aviso);
    if (!slug) co_return;
    MapaDeListas mapa = Store::instancia().mcpsPorConversa();
    // The person's own choice is never changed.
    if (!mapa.value(conversaId).isEmpty()) co_return;
    mapa.insert(conversaId, QStringList{*slug});
    co_await Store::instancia().setMcpsPorConversa(mapa);
}

QCoro::Task<> AppState::_lembrarAvisoMcp(QString conversaId, std::optional<AvisoMcp> aviso) {
    if (!aviso || _conversaOcupada(conversaId)) co_return;
    Store& s = Store::instancia();
    MapaDeObjetos avisos = s.avisosMcp();
    avisos.insert(conversaId, aviso->toJson());
    co_await s.setAvisosMcp(avisos);
    // External MCP servers are not used in ZU mode, so the notice's conversation leaves it.
    if (auto linha = co_await Db::instance().getConversation(conversaId); linha && linha->zu) {
        linha->zu = false;
        linha->codigo = app_state::codigoCanonico(false, linha->projeto);
        co_await Db::instance().upsertConversation(*linha);
    }
    if (conversaAtual && conversaAtual->id == conversaId) {
        conversaAtual->zu = false;
        conversaAtual->codigo = app_state::codigoCanonico(false, conversaAtual->projeto);
    }
    co_await _ligarMcpDoAviso(conversaId, *aviso);
    Q_EMIT mudou();
}

QCoro::Task<> AppState::_registrarFalaNoAvisoMcp(Conversation conversa, QString texto, QString mensagemId) {
    const auto perfil = syncProvider();
    if (!perfil || texto.trimmed().isEmpty() || conversa.remoteId.value_or(QString()).trimmed().isEmpty())
        co_return;
    try {
        const QString chave = co_await keyOf(perfil->id);
        // The request may outlive the wait; it keeps its own client.
        auto cliente = std::make_shared<ZeViru>(perfil->baseUrl, chave, ZeViru::limitePadraoMs);
        auto enviar = [](std::shared_ptr<ZeViru> c, QString identidade, QString t, QString classe,
                         QString id) -> QCoro::Task<Json> {
            co_return co_await c->encaminharAviso(identidade, t, classe, id, true);
        };
        const auto resposta = co_await espera_com_prazo::comPrazo(
            enviar(cliente, app_state::identidadeDoEspelho(conversa), texto,
                   aviso_conversa::nomeDaFala(aviso_conversa::classificarFalaNoAviso(texto)), mensagemId),
            kPrazoDoRegistroMs);
        if (!resposta)
            depuracao::escrever(QStringLiteral("[aviso-mcp] registro da fala falhou: sem resposta em 6 s"));
    } catch (...) {
        depuracao::escrever(QStringLiteral("[aviso-mcp] registro da fala falhou: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
}
