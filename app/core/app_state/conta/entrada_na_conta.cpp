// The account session: signing in, the device's guest session, signing out, the
// composer's "no contact" mark. Entering or leaving a session is, at
// bottom, rewriting the house profile and its key and switching the local owner.

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/servicos.h"
#include "core/avisos/notificacoes.h"
#include "core/avisos/push.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/mcp/mcp.h"
#include "core/registros/ids.h"
#include "core/registros/presets.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"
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

void encerrarAvisosDaSessao(PushLumora& push) {
    push.encerrarSessaoLocal();
}

// A session is entered even when its model list does not come.
QCoro::Task<> recarregarModelos(AnfitriaoDaSessaoDaConta& anfitriao, ProviderProfile perfil) {
    try {
        co_await anfitriao.buscarModelos(perfil);
    } catch (...) {
        depuracao::escrever(QStringLiteral("[conta] modelos da casa nao vieram: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

} // namespace

QString SessaoDaConta::donoConvidado(const QString& idAparelho) {
    return idAparelho.trimmed().toLower() + Store::sufixoDeConvidado();
}

QCoro::Task<> SessaoDaConta::entrarNaConta(QString email, QString indicacao, QString nome, QString tipo,
                                           QString senha) {
    Json corpo = Json::object();
    corpo["email"] = json::js(email.trimmed());
    corpo["password"] = json::js(senha);
    if (!nome.trimmed().isEmpty()) corpo["name"] = json::js(nome.trimmed());
    if (!indicacao.trimmed().isEmpty()) corpo["indicacao"] = json::js(indicacao.trimmed());
    const ZuSessao sessao = co_await ZuSync::conta(presets::baseUrlDaCasa(), std::move(corpo), tipo);
    co_await entrarComSessao(sessao);
}

QCoro::Task<> SessaoDaConta::entrarComSessao(ZuSessao sessao) {
    encerrarAvisosDaSessao(_anfitriao.push());
    co_await servicos::notificacoes().limparDaConta();

    const QString email = sessao.email.trimmed();
    if (!email.isEmpty()) {
        co_await trocarDonoLocal(email);
    } else {
        // Without an e-mail the account load below names the owner; another account's
        // data must not stay meanwhile.
        const QString atual = app_state::normalizarDono(servicos::store().contaLocal());
        if (!atual.isEmpty() && !atual.endsWith(Store::sufixoDeConvidado())) co_await _esquecerDadosDaConta();
    }

    co_await servicos::store().setRetratoConta(std::nullopt);
    _conta.reset();
    _avatarDaConta.reset();

    const ProviderProfile perfil = perfilDaSessao(_anfitriao.provedorDaCasa(), TipoDeSessao::conta);
    assincrono::soltar(_anfitriao.sincronizarEspaco(), QStringLiteral("[espaco] "));
    co_await _anfitriao.salvarProvedor(perfil, sessao.apiKey);
    co_await _anfitriao.definirProvedorAtivo(perfil.id);
    co_await recarregarModelos(_anfitriao, perfil);
    co_await carregarConta(true);
    co_await _anfitriao.sincronizarMcps();
    assincrono::soltar(registrarAparelho(), QStringLiteral("[aparelho] "));
}

QCoro::Task<> SessaoDaConta::comecarComoConvidado() {
    encerrarAvisosDaSessao(_anfitriao.push());
    co_await servicos::notificacoes().limparDaConta();
    const QString idAparelho = co_await garantirIdAparelho();
    co_await trocarDonoLocal(donoConvidado(idAparelho));

    const ZuSessao sessao = co_await ZuSync::dispositivo(presets::baseUrlDaCasa(), idAparelho);

    const ProviderProfile perfil = perfilDaSessao(_anfitriao.provedorDaCasa(), TipoDeSessao::convidado);
    co_await _anfitriao.salvarProvedor(perfil, sessao.apiKey);
    co_await _anfitriao.definirProvedorAtivo(perfil.id);
    co_await recarregarModelos(_anfitriao, perfil);
    // A load still in flight belongs to the session just left.
    ++_geracaoDaConta;
    co_await servicos::store().setRetratoConta(std::nullopt);
    _carregandoConta = false;
    _conta.reset();
    Q_EMIT mudou();
}

QCoro::Task<> SessaoDaConta::sairDaConta() {
    _saindoDaConta = true;
    std::exception_ptr falha;
    try {
        encerrarAvisosDaSessao(_anfitriao.push());
        co_await servicos::notificacoes().limparDaConta();
        co_await _anfitriao.push().desregistrar();
        co_await desligarEventos();
        ++_geracaoDaConta;
        _carregandoConta = false;
        _anfitriao.esquecerNovaSync();
        co_await servicos::store().setRetratoConta(std::nullopt);
        _conta.reset();
        _avatarDaConta.reset();
        _ultimaConsultaDoUso.reset();
        co_await atualizarBandeja(true);
        co_await servicos::mcp().substituirRemotosDaConta({}, false);
        Store& s = servicos::store();
        co_await s.setMcpContaDona(QString());
        co_await s.setFilaSyncMcp({});
        co_await s.setLastSync(0);
        Q_EMIT mudou();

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
            for (const ProviderProfile& p : _anfitriao.provedores())
                if (p.zuSync) daConta << p.id;
            for (const QString& id : std::as_const(daConta))
                co_await _anfitriao.removerProvedor(id);
            Q_EMIT mudou();
        }
    } catch (...) {
        falha = std::current_exception();
    }
    _saindoDaConta = false;
    if (falha) std::rethrow_exception(falha);
}

bool SessaoDaConta::semContato() const {
    if (servicos::store().tempoReal() && _anfitriao.provedorDaSincronia() && !_eventosAoVivo) return true;
    return _falhaDeRedeEm && relogio::agoraMs() - *_falhaDeRedeEm < janelaDeFalhaDeRedeMs;
}
