// The house cloud: an external executor the account provides, reached with a token the
// account server hands out.

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/servicos.h"
#include "core/base/depuracao.h"
#include "core/tarefas/executor_externo.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "sync/zu_sync.h"

QCoro::Task<SessaoDaConta::ConexaoDaNuvem> SessaoDaConta::conectarNuvemDaCasa() {
    const auto perfil = _anfitriao.provedorDaSincronia();
    if (!perfil) co_return ConexaoDaNuvem{idioma::t(QStringLiteral("Entre na sua conta Lumora.")), false};
    try {
        const QString chave = co_await _anfitriao.chaveDoPerfil(perfil->id);
        const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
        const Json resposta = co_await cliente.nuvemDaCasa();
        auto texto = [&resposta](const char* k) {
            const Json* v = resposta.is_object() ? json::campo(resposta, k) : nullptr;
            return v && v->is_string() ? json::qs(*v).trimmed() : QString();
        };
        const QString base = texto("base_url");
        const QString token = texto("token");
        if (base.isEmpty() || token.isEmpty())
            co_return ConexaoDaNuvem{idioma::t(QStringLiteral("A nuvem não respondeu com um endereço.")),
                                     false};
        co_await servicos::store().writeKey(CatalogoExecutoresExternos::kIdNuvemDaCasa, token);
        co_await servicos::executoresExternos().registrarNuvemDaCasa(base);
        co_await cliente.registrarUsoDeRecurso(QStringLiteral("nuvem_conectada_app"));
        co_return ConexaoDaNuvem{QString(), true};
    } catch (...) {
        co_return ConexaoDaNuvem{depuracao::textoDoErro(std::current_exception()), false};
    }
}
