// The account session: signing in, the device's guest session, signing out, the
// composer's "no contact" mark. Entering or leaving a session is, at
// bottom, rewriting the house profile and its key and switching the local owner.

#include "core/app_state/app_state.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"

#include "core/app_state/turno/turno.h"
#include "core/avisos/notificacoes.h"
#include "core/avisos/push.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/mcp/mcp.h"
#include "core/provedores/presets.h"
#include "core/registros/ids.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "sync/zu_sync.h"

namespace {

const QString kPresetDaCasa = QStringLiteral("lumora");

enum class TipoDeSessao { conta, convidado };

// The house profile as a session of this kind needs it.
ProviderProfile perfilDaSessao(std::optional<ProviderProfile> existente, TipoDeSessao tipo) {
    const Preset* casa = presets::presetById(kPresetDaCasa);
    if (!casa) throw ErroDeEstado(QStringLiteral("preset da casa ausente"));
    ProviderProfile p = existente ? *existente : casa->toProfile(app_state::newId());
    p.name = casa->name;
    p.baseUrl = presets::baseUrlDaCasa();
    if (p.model.trimmed().isEmpty()) p.model = casa->defaultModel;
    p.zuSync = tipo == TipoDeSessao::conta;
    p.guestAccess = tipo == TipoDeSessao::convidado;
    p.builtin = true;
    p.supportsWeb = true;
    p.supportsImageGeneration = true;
    return p;
}

void encerrarAvisosDaSessao() {
    PushLumora::instance().encerrarSessaoLocal();
}

// A session is entered even when its model list does not come.
QCoro::Task<> recarregarModelos(AppState* estado, ProviderProfile perfil) {
    try {
        co_await estado->provedores().fetchModels(perfil);
    } catch (...) {
        depuracao::escrever(QStringLiteral("[conta] modelos da casa nao vieram: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

} // namespace

QString AppState::donoConvidado(const QString& idAparelho) {
    return idAparelho.trimmed().toLower() + Store::sufixoDeConvidado();
}

QCoro::Task<> AppState::entrarNaConta(QString email, QString indicacao, QString nome, QString tipo,
                                      QString senha) {
    Json corpo = Json::object();
    corpo["email"] = json::js(email.trimmed());
    corpo["password"] = json::js(senha);
    if (!nome.trimmed().isEmpty()) corpo["name"] = json::js(nome.trimmed());
    if (!indicacao.trimmed().isEmpty()) corpo["indicacao"] = json::js(indicacao.trimmed());
    const ZuSessao sessao = co_await ZeViru::conta(presets::baseUrlDaCasa(), std::move(corpo), tipo);
    co_await entrarComSessao(sessao);
}

QCoro::Task<> AppState::entrarComSessao(ZuSessao sessao) {
    encerrarAvisosDaSessao();
    co_await Notificacoes::instance().limparDaConta();

    const QString email = sessao.email.trimmed();
    if (!email.isEmpty()) {
        co_await _trocarDonoLocal(email);
    } else {
        // Without an e-mail the account load below names the owner; another account's
        // data must not stay meanwhile.
        const QString atual = app_state::normalizarDono(Store::instance().contaLocal());
        if (!atual.isEmpty() && !atual.endsWith(Store::sufixoDeConvidado())) co_await _esquecerDadosDaConta();
    }

    co_await Store::instance().setRetratoConta(std::nullopt);
    conta.reset();
    avatarDaConta.reset();

    const ProviderProfile perfil = perfilDaSessao(provedores().provedorDaCasa(), TipoDeSessao::conta);
    assincrono::soltar(sincronia().sincronizarEspaco(), QStringLiteral("[espaco] "));
    co_await provedores().saveProvider(perfil, sessao.apiKey);
    co_await provedores().setActiveProvider(perfil.id);
    co_await recarregarModelos(this, perfil);
    co_await _carregarConta(true);
    co_await sincronia().sincronizarMcps();
    assincrono::soltar(registrarAparelho(), QStringLiteral("[aparelho] "));
}

QCoro::Task<> AppState::comecarComoConvidado() {
    encerrarAvisosDaSessao();
    co_await Notificacoes::instance().limparDaConta();
    const QString idAparelho = co_await garantirIdAparelho();
    co_await _trocarDonoLocal(donoConvidado(idAparelho));

    const ZuSessao sessao = co_await ZeViru::dispositivo(presets::baseUrlDaCasa(), idAparelho);

    const ProviderProfile perfil = perfilDaSessao(provedores().provedorDaCasa(), TipoDeSessao::convidado);
    co_await provedores().saveProvider(perfil, sessao.apiKey);
    co_await provedores().setActiveProvider(perfil.id);
    co_await recarregarModelos(this, perfil);
    // A load still in flight belongs to the session just left.
    ++geracaoDaConta;
    co_await Store::instance().setRetratoConta(std::nullopt);
    carregandoConta = false;
    conta.reset();
    notificar();
}

QCoro::Task<> AppState::sairDaConta() {
    saindoDaConta = true;
    std::exception_ptr falha;
    try {
        encerrarAvisosDaSessao();
        co_await Notificacoes::instance().limparDaConta();
        co_await PushLumora::instance().desregistrar();
        co_await desligarEventos();
        ++geracaoDaConta;
        carregandoConta = false;
        sincronia().esquecerNovaSync();
        co_await Store::instance().setRetratoConta(std::nullopt);
        conta.reset();
        avatarDaConta.reset();
        ultimaConsultaDoUso.reset();
        co_await atualizarBandeja(true);
        co_await Mcp::instance().substituirRemotosDaConta({}, false);
        Store& s = Store::instance();
        co_await s.setMcpContaDona(QString());
        co_await s.setFilaSyncMcp({});
        co_await s.setLastSync(0);
        notificar();

        std::exception_ptr semConvidado;
        try {
            co_await comecarComoConvidado();
        } catch (...) {
            semConvidado = std::current_exception();
        }
        if (!semConvidado) {
            co_await atualizarBandeja(true);
        } else {
            depuracao::escrever(QStringLiteral("[conta] sair: convidado nao entrou: ") +
                                depuracao::textoDoErro(semConvidado) + QStringLiteral("\n"));
            // No profile may go on carrying the account that was left.
            QStringList daConta;
            for (const ProviderProfile& p : std::as_const(provedores().provedores()))
                if (p.zuSync) daConta << p.id;
            for (const QString& id : std::as_const(daConta))
                co_await provedores().removeProvider(id);
            notificar();
        }
    } catch (...) {
        falha = std::current_exception();
    }
    saindoDaConta = false;
    if (falha) std::rethrow_exception(falha);
}

bool AppState::semContato() const {
    if (Store::instance().tempoReal() && provedores().syncProvider() && !eventosAoVivo) return true;
    return falhaDeRedeEm && relogio::agoraMs() - *falhaDeRedeEm < janelaDeFalhaDeRedeMs;
}
