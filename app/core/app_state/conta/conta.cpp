// The account snapshot: loading it from the account server, trusting it again at start,
// and the switch of the local owner that follows a new account.

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/servicos.h"
#include "core/avisos/push.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/projetos/projeto.h"
#include "core/rede/transport_erro.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/conexao_automatica.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"
#include "sync/zu_sync.h"

namespace {

// The task's promise moves from an lvalue handed to co_return: a member must go out as a
// copy, or the service keeps an emptied account.
std::optional<ZuAccount> copia(const std::optional<ZuAccount>& conta) {
    return conta;
}

bool ehRecusaDaSessao(std::exception_ptr falha) {
    try {
        std::rethrow_exception(falha);
    } catch (const LlmException& e) {
        return e.status == 401 || e.status == 403 || e.status == 404;
    } catch (...) {
        return false;
    }
}

} // namespace

QCoro::Task<bool> SessaoDaConta::_aindaAtual(qint64 geracao, QString idDoPerfil, QString baseUrl,
                                             std::optional<QString> chaveCapturada) {
    const QString chave = co_await _anfitriao.chaveDoPerfil(idDoPerfil);
    const auto perfil = _anfitriao.provedorDaSincronia();
    co_return _geracaoDaConta == geracao && !_saindoDaConta && perfil && perfil->id == idDoPerfil &&
        perfil->baseUrl == baseUrl && chaveCapturada && chave == *chaveCapturada;
}

std::optional<QByteArray> SessaoDaConta::lerAvatar(const QString& texto) {
    if (!texto.startsWith(u"data:image")) return std::nullopt;
    const qsizetype i = texto.indexOf(u"base64,");
    if (i < 0) return std::nullopt;
    const auto r =
        QByteArray::fromBase64Encoding(texto.mid(i + 7).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return std::nullopt;
    return *r;
}

QCoro::Task<std::optional<ZuAccount>> SessaoDaConta::carregarConta(bool forcar,
                                                                   std::optional<QString> chaveEsperada,
                                                                   std::optional<QString> baseUrlEsperada,
                                                                   std::function<void()> aoRecusarSessao) {
    if (_conta && !forcar) co_return copia(_conta);
    const auto perfil = _anfitriao.provedorDaSincronia();
    if (!perfil) {
        // Also invalidates any load still waiting for the server.
        ++_geracaoDaConta;
        if (_carregandoConta) {
            _carregandoConta = false;
            Q_EMIT mudou();
        }
        co_return std::nullopt;
    }
    if (_saindoDaConta) co_return copia(_conta);
    const qint64 geracao = ++_geracaoDaConta;
    const QString idDoPerfil = perfil->id;
    const QString baseUrl = perfil->baseUrl;
    if (!_carregandoConta) {
        _carregandoConta = true;
        Q_EMIT mudou();
    }
    // Only the newest load clears the progress flag.
    auto terminar = [this, geracao] {
        if (_geracaoDaConta != geracao) return;
        _carregandoConta = false;
        Q_EMIT mudou();
    };

    std::optional<QString> chaveCapturada;
    std::exception_ptr falha;
    try {
        const QString chave = co_await _anfitriao.chaveDoPerfil(idDoPerfil);
        chaveCapturada = chave;
        if (chaveEsperada && (chave != *chaveEsperada || (baseUrlEsperada && baseUrl != *baseUrlEsperada))) {
            terminar();
            co_return copia(_conta);
        }
        const ZuSync cliente(baseUrl, chave, ZuSync::limitePadraoMs);
        const ZuAccount lida = co_await cliente.me();
        if (_geracaoDaConta != geracao) co_return copia(_conta);
        const bool vale = co_await _aindaAtual(geracao, idDoPerfil, baseUrl, chaveCapturada);
        if (!vale) {
            terminar();
            co_return copia(_conta);
        }
        co_await trocarDonoLocal(lida.email);
        if (_geracaoDaConta != geracao) co_return copia(_conta);
        _conta = lida;
        _anfitriao.push().abrirSessao();
        _avatarDaConta = lerAvatar(lida.avatar_url);
        _freioDoUso.zerar();
        _freioDosEventos.zerar();
        const bool gravou = co_await servicos::store().setRetratoConta(lida.toLocalSnapshot());
        if (!gravou) depuracao::escrever(QStringLiteral("[conta] nao guardei o retrato da conta"));
        assincrono::soltar(atualizarBandeja(forcar), QStringLiteral("[uso] "));
    } catch (...) {
        falha = std::current_exception();
    }
    if (!falha) {
        terminar();
        co_return copia(_conta);
    }

    bool vale = false;
    try {
        vale = co_await _aindaAtual(geracao, idDoPerfil, baseUrl, chaveCapturada);
    } catch (...) {
        if (_geracaoDaConta == geracao) _carregandoConta = false;
        throw;
    }
    const bool recusada = ehRecusaDaSessao(falha);
    // A time-out or a network failure does not sign the person out.
    if (!vale || (_conta && !recusada)) {
        terminar();
        co_return copia(_conta);
    }
    try {
        _conta.reset();
        _avatarDaConta.reset();
        if (recusada) {
            co_await servicos::store().setRetratoConta(std::nullopt);
            if (aoRecusarSessao) aoRecusarSessao();
        }
        _anfitriao.push().encerrarSessaoLocal();
        assincrono::soltar(atualizarBandeja(true), QStringLiteral("[uso] "));
    } catch (...) {
        if (_geracaoDaConta == geracao) _carregandoConta = false;
        throw;
    }
    terminar();
    co_return copia(_conta);
}

QCoro::Task<> SessaoDaConta::trocarDonoLocal(QString novoDono) {
    const QString novo = app_state::normalizarDono(novoDono);
    if (novo.isEmpty()) co_return;
    Store& s = servicos::store();
    const QString atual = app_state::normalizarDono(s.contaLocal());
    if (atual == novo) co_return;
    const QString& sufixo = Store::sufixoDeConvidado();
    const bool atualConvidado = atual.endsWith(sufixo);
    const bool novoConvidado = novo.endsWith(sufixo);

    if (!atual.isEmpty() && !atualConvidado) co_await _esquecerDadosDaConta();
    if (atualConvidado && !novoConvidado) {
        // A guest who signs in keeps their work; the next sync uploads it.
        const QList<Conversation> doConvidado = co_await servicos::db().listConversationsDaConta(atual);
        for (Conversation c : doConvidado) {
            c.conta = novo;
            c.remoteId.reset();
            c.syncState = QStringLiteral("local");
            co_await servicos::db().upsertConversation(c);
        }
        if (!doConvidado.isEmpty())
            depuracao::escrever(QStringLiteral("[conta] ") + QString::number(doConvidado.size()) +
                                QStringLiteral(" conversa(s) de convidado adotadas"));
        co_await servicos::db().transferirMemorias(atual, novo);
    }
    if (atual.isEmpty() || atualConvidado) servicos::tarefas().adotarTarefasConvidadas(atual, novo);
    const bool gravou = co_await s.setContaLocal(novo);
    if (!gravou) throw ErroDeEstado(idioma::t(QStringLiteral("Não consegui salvar a conta local.")));

    _anfitriao.fecharConversaAberta();
    _anfitriao.cancelarTurnos();
    _anfitriao.esquecerProjetosDoEspaco();
    _anfitriao.esquecerListaDoDono();
    _anfitriao.esquecerFilasNaMemoria();
    Q_EMIT donoMudou(novo);

    co_await s.setActiveConversation(std::nullopt);
    co_await s.setLastSync(0);
    _anfitriao.esquecerNovaSync();
    co_await servicos::db().adotarSemDono(novo);
    co_await _anfitriao.recarregarLista();
    co_await _anfitriao.contarMemorias();
    _anfitriao.esquecerFalhasDeSsh();
}

QCoro::Task<> SessaoDaConta::_esquecerDadosDaConta() {
    servicos::conexaoAutomatica().pararTudo();
    _anfitriao.pararReligador();
    Store& s = servicos::store();
    // SSH credentials saved without an owner leave with the account being left.
    QSet<QString> vistos;
    for (const Projeto& p : servicos::projetos().todos()) {
        if (!p.remoto() || vistos.contains(p.identidadeNoCatalogo())) continue;
        vistos.insert(p.identidadeNoCatalogo());
        co_await s.adotarCredenciaisSshSemDono(p.host, p.porta, p.usuario);
    }
    std::exception_ptr naoFechou;
    try {
        co_await servicos::terminais().fecharTodos();
    } catch (...) {
        naoFechou = std::current_exception();
    }
    if (naoFechou) {
        depuracao::escrever(QStringLiteral("[conta] terminal da conta anterior nao fechou limpo: ") +
                            depuracao::textoDoErro(naoFechou));
    }
    servicos::projetos().esquecerTudo();
    co_await s.apagarDadosDaConta();
    _anfitriao.esquecerFalhasDeSsh();
}

QString SessaoDaConta::contaDasConversas() const {
    Store& s = servicos::store();
    if (!s.preferenciasCarregadas()) return QString();
    return app_state::normalizarDono(s.contaLocal());
}

bool SessaoDaConta::souAdmin() const {
    if (!_conta) return false;
    return _conta->role.toLower() == u"admin" || _conta->plan == u"admin";
}

void SessaoDaConta::restaurarDoRetrato() {
    Store& s = servicos::store();
    const bool temSync = _anfitriao.provedorDaSincronia().has_value();
    auto conta = app_state::contaDoRetratoLocal(s.contaLocal(), s.retratoConta(), temSync);
    auto avatar = lerAvatar(conta ? conta->avatar_url : QString());
    const bool carregando = temSync && !conta;
    const bool mudouAlgo = conta || _conta || carregando != _carregandoConta;
    _conta = std::move(conta);
    _avatarDaConta = std::move(avatar);
    _carregandoConta = carregando;
    if (mudouAlgo) Q_EMIT mudou();
}

void SessaoDaConta::pararCarregamentoDaConta() {
    if (!_carregandoConta) return;
    _carregandoConta = false;
    Q_EMIT mudou();
}

namespace app_state {

// The snapshot saved at the last run, trusted again only for the same owner.
std::optional<ZuAccount> contaDoRetratoLocal(const QString& contaLocal, const std::optional<Json>& retrato,
                                             bool temSyncProvider) {
    if (!temSyncProvider || !retrato || !retrato->is_object()) return std::nullopt;
    ZuAccount c = ZuAccount::fromJson(*retrato);
    const QString email = c.email.trimmed().toLower();
    if (c.id.trimmed().isEmpty() || email.isEmpty()) return std::nullopt;
    const QString dono = contaLocal.trimmed().toLower();
    if (dono.endsWith(Store::sufixoDeConvidado())) return std::nullopt;
    if (dono.isEmpty() || dono == email) return c;
    return std::nullopt;
}

QString normalizarDono(const QString& conta) {
    return conta.trimmed().toLower();
}

bool pertenceAoDono(const QString& conta, const QString& dono) {
    const QString propria = normalizarDono(conta);
    if (propria == dono) return true;
    return propria.isEmpty() && (dono.isEmpty() || dono.endsWith(Store::sufixoDeConvidado()));
}

} // namespace app_state
