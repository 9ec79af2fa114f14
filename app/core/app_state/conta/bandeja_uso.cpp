// The tray's account lines and today's usage, queried at most every 120 s unless forced
// and held back by its own refusal brake, and the usage counters reported to the account.

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/servicos.h"
#include "core/avisos/bandeja.h"
#include "core/base/depuracao.h"
#include "core/base/janela_secundaria.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "sync/zu_sync.h"

#include <cmath>

namespace {

constexpr qint64 intervaloDoUsoMs = 120'000;

qint64 numero(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v && v->is_number() ? json::inteiroTruncado(o, chave).value_or(0) : 0;
}

} // namespace

namespace app_state {

QString textoDoUso(bool ilimitado, qint64 usado, qint64 limite) {
    if (ilimitado || limite <= 0) return idioma::t(QStringLiteral("sem limite"));
    const double resta = std::clamp(100.0 - double(usado) * 100.0 / double(limite), 0.0, 100.0);
    return QString::number(qint64(std::round(resta))) + QStringLiteral("% ") +
           idioma::t(QStringLiteral("restante"));
}

} // namespace app_state

QCoro::Task<> SessaoDaConta::atualizarBandeja(bool forcar) {
    const qint64 agora = relogio::agoraMs();
    if (!forcar && _ultimaConsultaDoUso && agora - *_ultimaConsultaDoUso < intervaloDoUsoMs) co_return;
    _ultimaConsultaDoUso = agora;

    const std::optional<ZuAccount> contaNoInicio = _conta;
    auto portador = _anfitriao.provedorDaSincronia();
    if (!portador) portador = _anfitriao.provedorDaCasa();
    const bool zuSync = portador && portador->zuSync;
    const bool guestAccess = portador && portador->guestAccess;
    const bool principal = !janela_secundaria::janelaSecundaria();
    const auto informacoes = [&contaNoInicio](bool conhecido, bool ilimitado, qint64 usado, qint64 limite) {
        const ZuAccount* c = contaNoInicio ? &*contaNoInicio : nullptr;
        return bandeja::montarInformacoesDaBandeja(c != nullptr, c ? c->email : QString(),
                                                   c ? c->name : QString(), c ? c->plan_label : QString(),
                                                   conhecido, ilimitado, usado, limite);
    };
    try {
        if (principal) {
            const auto semUso = informacoes(false, false, 0, 0);
            co_await servicos::bandeja().atualizar(semUso);
        }
    } catch (...) {
        depuracao::escrever(QStringLiteral("[bandeja] ") + depuracao::textoDoErro(std::current_exception()));
    }
    if (!portador) {
        _usoNaBandeja.reset();
        co_return;
    }
    const ProviderProfile perfil = *portador;
    QString identidade;
    std::exception_ptr falha;
    try {
        identidade = co_await identidadeDaChave(perfil);
        if (!_freioDoUso.podeTentar(identidade, relogio::agoraMs())) co_return;
    } catch (...) {
        depuracao::escrever(QStringLiteral("[uso] ") + depuracao::textoDoErro(std::current_exception()));
        co_return;
    }
    try {
        const QString chave = co_await _anfitriao.chaveDoPerfil(perfil.id);
        const ZuSync cliente(perfil.baseUrl, chave, ZuSync::limitePadraoMs);
        const Json resposta = co_await cliente.uso();
        _freioDoUso.registrar(identidade, relogio::agoraMs());
        const Json* i = json::campo(resposta, "ilimitado");
        const bool ilimitado = i && i->is_boolean() && i->get<bool>();
        const Json* h = json::campo(resposta, "hoje");
        const Json hoje = h && h->is_object() ? *h : Json::object();
        const qint64 usado = numero(hoje, "tokens");
        const qint64 limite = numero(hoje, "limite_tokens");

        // A sign-out, another account or another carrier meanwhile drops the answer.
        auto agoraPortador = _anfitriao.provedorDaSincronia();
        if (!agoraPortador) agoraPortador = _anfitriao.provedorDaCasa();
        const QString idAntes = contaNoInicio ? contaNoInicio->id : QString();
        const QString idAgora = _conta ? _conta->id : QString();
        if (contaNoInicio.has_value() != _conta.has_value() || idAntes != idAgora || !agoraPortador ||
            agoraPortador->id != perfil.id || agoraPortador->zuSync != zuSync ||
            agoraPortador->guestAccess != guestAccess)
            co_return;
        _usoNaBandeja = app_state::textoDoUso(ilimitado, usado, limite);
        Q_EMIT mudou();
        if (principal) {
            const auto comUso = informacoes(true, ilimitado, usado, limite);
            co_await servicos::bandeja().atualizar(comUso);
        }
    } catch (...) {
        falha = std::current_exception();
    }
    if (!falha) co_return;
    _freioDoUso.registrar(identidade, relogio::agoraMs(), falha);
    if (_freioDoUso.recusas > 2)
        depuracao::escrever(QStringLiteral("[uso] chave recusada seguidamente; consulta pausada"));
}

QCoro::Task<> SessaoDaConta::contarUsoDaIaLocal(qint64 entrada, qint64 saida) {
    try {
        const auto perfil = _anfitriao.provedorDaSincronia();
        if (!perfil || !_conta || !servicos::store().contarUsoIaLocal()) co_return;
        const QString chave = co_await _anfitriao.chaveDoPerfil(perfil->id);
        const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
        co_await cliente.registrarUsoIaLocal(entrada, saida);
    } catch (...) {
        // A usage count is never worth a failure; the line helps when counts go missing.
        depuracao::escrever(QStringLiteral("[uso] não contei o uso: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

QCoro::Task<> SessaoDaConta::contarUsoDeRecurso() {
    try {
        const auto perfil = _anfitriao.provedorDaSincronia();
        if (!perfil) co_return;
        const QString chave = co_await _anfitriao.chaveDoPerfil(perfil->id);
        const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
        co_await cliente.registrarUsoDeRecurso(QStringLiteral("comando_salvo"));
    } catch (...) {
        // A usage count is never worth a failure; the line helps when counts go missing.
        depuracao::escrever(QStringLiteral("[uso] não contei o uso: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
}
