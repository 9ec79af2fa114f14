// This device on the account: its stable id, the session registration repeated every
// 45 s while signed in, and the unread count of the account's inbox.

#include "core/app_state/app_state.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/fila_prompts/fila_compartilhada.h"

#include "core/avisos/push.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/registros/ids.h"
#include "core/texto/idioma.h"
#include "sync/zu_sync.h"

#include <QCoreApplication>
#include <QSysInfo>

namespace {
constexpr qint64 pulsoDoAparelhoMs = 45'000;
}

struct AppState::CriacaoDoIdAparelho {
    SinalDeFim fim;
    QString id;
    std::exception_ptr falha;
};

QCoro::Task<QString> AppState::garantirIdAparelho() {
    const QString salvo = Store::instance().idAparelho().trimmed();
    if (!salvo.isEmpty()) co_return salvo;
    if (auto emCurso = idAparelhoEmCurso) {
        co_await emCurso->fim.aguardar();
        if (emCurso->falha) std::rethrow_exception(emCurso->falha);
        // A copy: the promise would move from the shared creation.
        co_return QString(emCurso->id);
    }
    auto criacao = std::make_shared<CriacaoDoIdAparelho>();
    idAparelhoEmCurso = criacao;
    try {
        QString id = Store::instance().idAparelho().trimmed();
        if (id.isEmpty()) {
            id = QString(app_state::newId() + app_state::newId()).remove(u'-').toLower();
            const bool gravou = co_await Store::instance().setIdAparelho(id);
            if (!gravou)
                throw ErroDeEstado(idioma::t(QStringLiteral("Não consegui salvar o id do aparelho.")));
        }
        criacao->id = id;
    } catch (...) {
        criacao->falha = std::current_exception();
    }
    if (idAparelhoEmCurso == criacao) idAparelhoEmCurso.reset();
    criacao->fim.completar();
    if (criacao->falha) std::rethrow_exception(criacao->falha);
    co_return QString(criacao->id);
}

QCoro::Task<> AppState::registrarAparelho(bool sincronizarAutomacoes) {
    const auto perfil = provedores().syncProvider();
    if (!perfil || !conta) co_return;
    // Nothing to wait for: there is no push token on this desktop.
    [[maybe_unused]] auto registro = PushLumora::instance().registrar();
    const QString idAparelho = co_await garantirIdAparelho();
    if (!pulsoDoAparelho) {
        pulsoDoAparelho = std::make_unique<relogio::Temporizador>();
        pulsoDoAparelho->setRepetir(true);
        connect(
            pulsoDoAparelho.get(), &relogio::Temporizador::disparou, this,
            [this] { assincrono::soltar(registrarAparelho(), QStringLiteral("[sessao] ")); },
            Qt::QueuedConnection);
        pulsoDoAparelho->iniciar(pulsoDoAparelhoMs);
    }
    try {
        const QString chave = co_await provedores().keyOf(perfil->id);
        const ZeViru cliente(perfil->baseUrl, chave, ZeViru::limitePadraoMs);
        co_await cliente.registrarSessao(idAparelho, QSysInfo::machineHostName(),
                                         QCoreApplication::applicationVersion(), QStringList());
        // A registered device follows the account's shared prompt queues.
        FilasDePrompts::iniciarFilasCompartilhadas();
    } catch (...) {
        depuracao::escrever(QStringLiteral("[sessao] nao registrei: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
    if (sincronizarAutomacoes) co_await sincronia().sincronizarAutomacoesConta();
}

QCoro::Task<> AppState::atualizarNaoLidas() {
    const auto perfil = provedores().syncProvider();
    if (!perfil) {
        naoLidas = 0;
        co_return;
    }
    try {
        const QString chave = co_await provedores().keyOf(perfil->id);
        const ZeViru cliente(perfil->baseUrl, chave, ZeViru::limitePadraoMs);
        const Json resposta = co_await cliente.inbox();
        const Json* n = json::campo(resposta, "nao_lidas");
        naoLidas = n && n->is_number() ? int(json::inteiroTruncado(resposta, "nao_lidas").value_or(0)) : 0;
        notificar();
    } catch (...) {
        // The count stays as it was.
    }
}

namespace app_state {

QString linkComIdRemoto(const QString& link, const QList<Conversation>& conversas) {
    for (const Conversation& c : conversas) {
        if (!c.remoteId || c.remoteId->isEmpty()) continue;
        const QString local = QStringLiteral("/") + c.id;
        const qsizetype i = link.indexOf(local);
        if (i < 0) continue;
        QString novo = link;
        novo.replace(i, local.size(), QStringLiteral("/") + *c.remoteId);
        return novo;
    }
    return link;
}

} // namespace app_state

void AppState::_ligarPush() {
    PushLumora& push = PushLumora::instance();
    push.requisitar = [](QString metodo, QString caminho, Json corpo) -> QCoro::Task<Json> {
        co_return co_await AppState::instance().requisitarPushDaConta(std::move(metodo), std::move(caminho),
                                                                      std::move(corpo));
    };
    push.contaAtual = [] {
        const auto& conta = AppState::instance().conta;
        return conta ? conta->id : QString();
    };
    push.idDoAparelho = []() -> QCoro::Task<QString> {
        co_return co_await AppState::instance().garantirIdAparelho();
    };
    push.emPrimeiroPlano = [] { return AppState::instance().emPrimeiroPlano; };
}

QCoro::Task<> AppState::_avisarDeTarefaLonga(QString chave, QString link, QString texto, QString titulo) {
    // Other devices open the synced copy of the conversation.
    const QString paraOutros = app_state::linkComIdRemoto(link, conversas);
    co_await PushLumora::instance().avisarDoAparelho(std::move(chave), paraOutros, std::move(texto),
                                                     std::move(titulo));
}

QCoro::Task<Json> AppState::requisitarPushDaConta(QString metodo, QString caminho, Json corpo) {
    PushLumora& push = PushLumora::instance();
    const auto perfil = provedores().syncProvider();
    const QString idDaConta = conta ? conta->id : QString();
    const qint64 geracao = push.geracao();
    const auto confirmada = push.contaConfirmadaDosAvisos();
    const Json* token = json::campo(corpo, "token");
    // Removing this device's token must reach the server even during a sign-out.
    const bool remocaoDoToken = metodo == u"DELETE" && caminho == u"aparelho" && corpo.is_object() &&
                                corpo.size() == 1 && token && token->is_string() &&
                                !json::qs(*token).isEmpty();
    if (remocaoDoToken) corpo = Json::object({{"token", *token}});
    if (!perfil || !conta || (!remocaoDoToken && (!confirmada || saindoDaConta)))
        throw ErroDeEstado(QStringLiteral("sem conta confirmada"));
    const QString chave = co_await provedores().keyOf(perfil->id);
    const auto perfilAgora = provedores().syncProvider();
    const QString idAgora = conta ? conta->id : QString();
    const bool mesmaSessao = push.geracao() == geracao && push.contaConfirmadaDosAvisos() == confirmada &&
                             conta && idAgora == idDaConta && (remocaoDoToken || !saindoDaConta) &&
                             perfilAgora && perfilAgora->id == perfil->id &&
                             perfilAgora->baseUrl == perfil->baseUrl;
    if (!mesmaSessao) throw ErroDeEstado(QStringLiteral("sessão alterada durante leitura do cofre"));
    const ZeViru cliente(perfil->baseUrl, chave, ZeViru::limitePadraoMs);
    co_return co_await cliente.push(metodo.toUtf8(), caminho, std::move(corpo));
}
