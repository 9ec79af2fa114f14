// The account snapshot: loading it from the account server, trusting it again at start,
// and the switch of the local owner that follows a new account.

#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"

#include "core/avisos/push.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/projetos/projeto.h"
#include "core/rede/transport_erro.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "sync/zu_sync.h"

namespace {

// Whether the load that took `geracao` may still adopt what it read.
QCoro::Task<bool> aindaAtual(AppState* estado, qint64 geracao, QString idDoPerfil, QString baseUrl,
                             std::optional<QString> chaveCapturada) {
    const QString chave = co_await estado->provedores().keyOf(idDoPerfil);
    const auto perfil = estado->provedores().syncProvider();
    co_return estado->geracaoDaConta == geracao && !estado->saindoDaConta && perfil &&
        perfil->id == idDoPerfil && perfil->baseUrl == baseUrl && chaveCapturada && chave == *chaveCapturada;
}

// The task's promise moves from an lvalue handed to co_return: a member must go out as a
// copy, or the state object keeps an emptied account.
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

std::optional<QByteArray> AppState::_lerAvatar(const QString& texto) {
    if (!texto.startsWith(u"data:image")) return std::nullopt;
    const qsizetype i = texto.indexOf(u"base64,");
    if (i < 0) return std::nullopt;
    const auto r =
        QByteArray::fromBase64Encoding(texto.mid(i + 7).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return std::nullopt;
    return *r;
}

QCoro::Task<std::optional<ZuAccount>> AppState::carregarConta(bool forcar) {
    co_return co_await _carregarConta(forcar);
}

QCoro::Task<std::optional<ZuAccount>> AppState::_carregarConta(bool forcar,
                                                               std::optional<QString> chaveEsperada,
                                                               std::optional<QString> baseUrlEsperada,
                                                               std::function<void()> aoRecusarSessao) {
    if (conta && !forcar) co_return copia(conta);
    const auto perfil = provedores().syncProvider();
    if (!perfil) {
        // Also invalidates any load still waiting for the server.
        ++geracaoDaConta;
        if (carregandoConta) {
            carregandoConta = false;
            notificar();
        }
        co_return std::nullopt;
    }
    if (saindoDaConta) co_return copia(conta);
    const qint64 geracao = ++geracaoDaConta;
    const QString idDoPerfil = perfil->id;
    const QString baseUrl = perfil->baseUrl;
    if (!carregandoConta) {
        carregandoConta = true;
        notificar();
    }
    // Only the newest load clears the progress flag.
    auto terminar = [this, geracao] {
        if (geracaoDaConta != geracao) return;
        carregandoConta = false;
        notificar();
    };

    std::optional<QString> chaveCapturada;
    std::exception_ptr falha;
    try {
        const QString chave = co_await provedores().keyOf(idDoPerfil);
        chaveCapturada = chave;
        if (chaveEsperada && (chave != *chaveEsperada || (baseUrlEsperada && baseUrl != *baseUrlEsperada))) {
            terminar();
            co_return copia(conta);
        }
        const ZeViru cliente(baseUrl, chave, ZeViru::limitePadraoMs);
        const ZuAccount lida = co_await cliente.me();
        if (geracaoDaConta != geracao) co_return copia(conta);
        const bool vale = co_await aindaAtual(this, geracao, idDoPerfil, baseUrl, chaveCapturada);
        if (!vale) {
            terminar();
            co_return copia(conta);
        }
        co_await _trocarDonoLocal(lida.email);
        if (geracaoDaConta != geracao) co_return copia(conta);
        conta = lida;
        PushLumora::instance().abrirSessao();
        avatarDaConta = _lerAvatar(lida.avatar_url);
        freioDoUso._zerar();
        freioDosEventos._zerar();
        const bool gravou = co_await Store::instance().setRetratoConta(lida.toLocalSnapshot());
        if (!gravou) depuracao::escrever(QStringLiteral("[conta] nao guardei o retrato da conta"));
        assincrono::soltar(atualizarBandeja(forcar), QStringLiteral("[uso] "));
    } catch (...) {
        falha = std::current_exception();
    }
    if (!falha) {
        terminar();
        co_return copia(conta);
    }

    bool vale = false;
    try {
        vale = co_await aindaAtual(this, geracao, idDoPerfil, baseUrl, chaveCapturada);
    } catch (...) {
        if (geracaoDaConta == geracao) carregandoConta = false;
        throw;
    }
    const bool recusada = ehRecusaDaSessao(falha);
    // A time-out or a network failure does not sign the person out.
    if (!vale || (conta && !recusada)) {
        terminar();
        co_return copia(conta);
    }
    try {
        conta.reset();
        avatarDaConta.reset();
        if (recusada) {
            co_await Store::instance().setRetratoConta(std::nullopt);
            if (aoRecusarSessao) aoRecusarSessao();
        }
        PushLumora::instance().encerrarSessaoLocal();
        assincrono::soltar(atualizarBandeja(true), QStringLiteral("[uso] "));
    } catch (...) {
        if (geracaoDaConta == geracao) carregandoConta = false;
        throw;
    }
    terminar();
    co_return copia(conta);
}

QCoro::Task<> AppState::_trocarDonoLocal(QString novoDono) {
    const QString novo = app_state::normalizarDono(novoDono);
    if (novo.isEmpty()) co_return;
    Store& s = Store::instance();
    const QString atual = app_state::normalizarDono(s.contaLocal());
    if (atual == novo) co_return;
    const QString& sufixo = Store::sufixoDeConvidado();
    const bool atualConvidado = atual.endsWith(sufixo);
    const bool novoConvidado = novo.endsWith(sufixo);

    if (!atual.isEmpty() && !atualConvidado) co_await _esquecerDadosDaConta();
    if (atualConvidado && !novoConvidado) {
        // A guest who signs in keeps their work; the next sync uploads it.
        const QList<Conversation> doConvidado = co_await Db::instance().listConversationsDaConta(atual);
        for (Conversation c : doConvidado) {
            c.conta = novo;
            c.remoteId.reset();
            c.syncState = QStringLiteral("local");
            co_await Db::instance().upsertConversation(c);
        }
        if (!doConvidado.isEmpty())
            depuracao::escrever(QStringLiteral("[conta] ") + QString::number(doConvidado.size()) +
                                QStringLiteral(" conversa(s) de convidado adotadas"));
        co_await Db::instance().transferirMemorias(atual, novo);
    }
    if (atual.isEmpty() || atualConvidado) Tarefas::instance().adotarTarefasConvidadas(atual, novo);
    const bool gravou = co_await s.setContaLocal(novo);
    if (!gravou) throw ErroDeEstado(idioma::t(QStringLiteral("Não consegui salvar a conta local.")));

    conversaAberta().fechar();
    const auto vivas = sessoes;
    for (const auto& sessao : vivas) {
        sessao->cancelarTemporizadores();
        _cancelarSessao(sessao);
    }
    sessoes.clear();
    sincronia().esquecerProjetosDoEspaco();
    projetosUsadosNaConta.clear();
    projetosComConversas.reset();
    contaDosProjetosComConversas.reset();
    projetosDaPagina.clear();
    paginaDosProjetos.clear();
    tamanhoDosProjetosDaPagina = -1;
    envio().limparFilasDaMemoria();
    busca.clear();

    co_await s.setActiveConversation(std::nullopt);
    co_await s.setLastSync(0);
    sincronia().esquecerNovaSync();
    co_await Db::instance().adotarSemDono(novo);
    co_await refreshConversations();
    co_await sincronia().contarMemorias();
    notificar();
    falhasDeSsh.clear();
}

QCoro::Task<> AppState::_esquecerDadosDaConta() {
    ConexaoAutomatica::instance().pararTudo();
    _pararReligador();
    Store& s = Store::instance();
    // SSH credentials saved without an owner leave with the account being left.
    QSet<QString> vistos;
    for (const Projeto& p : Projetos::instance().todos()) {
        if (!p.remoto() || vistos.contains(p.identidadeNoCatalogo())) continue;
        vistos.insert(p.identidadeNoCatalogo());
        co_await s.adotarCredenciaisSshSemDono(p.host, p.porta, p.usuario);
    }
    try {
        Terminais::instance().fecharTodos();
    } catch (...) {
        depuracao::escrever(QStringLiteral("[conta] terminal da conta anterior nao fechou limpo: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
    Projetos::instance().esquecerTudo();
    co_await s.apagarDadosDaConta();
    falhasDeSsh.clear();
}

QString AppState::contaDasConversas() const {
    Store& s = Store::instance();
    if (!s.preferenciasCarregadas()) return QString();
    return app_state::normalizarDono(s.contaLocal());
}

bool AppState::souAdmin() const {
    if (!conta) return false;
    return conta->role.toLower() == u"admin" || conta->plan == u"admin";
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
