#include "core/conta/pareamento_executor.h"

#include "core/base/depuracao.h"
#include "core/base/json.h"
#include "core/conta/conta_de_sync.h"
#include "core/diagnostico/log_local.h"
#include "sync/zu_sync.h"

using namespace Qt::StringLiterals;

namespace pareamento_executor {

QCoro::Task<bool> aceitarPareamentoExecutor(QString conversaId, QString pareamentoId, QString segredo) {
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    const auto perfil = conta ? conta->syncProvider() : std::nullopt;
    if (!perfil) co_return false;
    try {
        const QString idDoPerfil = perfil->id;
        const QString chave = co_await conta->keyOf(idDoPerfil);
        if (chave.isEmpty()) co_return false;
        const QString aparelho = co_await conta->garantirIdAparelho();
        const ZeViru cliente(perfil->baseUrl, chave, ZeViru::limitePadraoMs);
        auto aceitando = cliente.aceitarPareamentoExecutor(aparelho, pareamentoId, segredo);
        const Json resposta = co_await std::move(aceitando);
        co_return resposta.is_object() && resposta.value("state", Json()) == "accepted";
    } catch (...) {
        Json dados = Json::object();
        dados["conversa"] = json::utf8(conversaId);
        dados["erro"] = json::utf8(depuracao::textoDoErro(std::current_exception()));
        LogLocal::instance().registrar(u"pareamento_executor_falhou"_s, u"aviso"_s, dados);
        co_return false;
    }
}

} // namespace pareamento_executor
