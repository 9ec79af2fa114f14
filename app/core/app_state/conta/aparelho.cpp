// This device on the account: its stable id, the session registration repeated every
// 45 s while signed in, and the unread count of the account's inbox.

#include "core/app_state/servicos.h"
#include "core/fila_prompts/fila_compartilhada.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/servicos.h"
#include "core/tarefas/vigia_tarefas_longas.h"
#include "core/avisos/push.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/indice/inteligencia_projeto.h"
#include "core/registros/ids.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "sync/zu_sync.h"

#include <QCoreApplication>
#include <QSysInfo>

namespace {
constexpr qint64 pulsoDoAparelhoMs = 45'000;
}

struct SessaoDaConta::CriacaoDoIdAparelho {
    SinalDeFim fim;
    QString id;
    std::exception_ptr falha;
};

QCoro::Task<QString> SessaoDaConta::garantirIdAparelho() {
    const QString salvo = servicos::store().idAparelho().trimmed();
    if (!salvo.isEmpty()) co_return salvo;
    if (auto emCurso = _idAparelhoEmCurso) {
        co_await emCurso->fim.aguardar();
        if (emCurso->falha) std::rethrow_exception(emCurso->falha);
        // A copy: the promise would move from the shared creation.
        co_return QString(emCurso->id);
    }
    auto criacao = std::make_shared<CriacaoDoIdAparelho>();
    _idAparelhoEmCurso = criacao;
    try {
        QString id = servicos::store().idAparelho().trimmed();
        if (id.isEmpty()) {
            id = QString(app_state::newId() + app_state::newId()).remove(u'-').toLower();
            const bool gravou = co_await servicos::store().setIdAparelho(id);
            if (!gravou)
                throw ErroDeEstado(idioma::t(QStringLiteral("Não consegui salvar o id do aparelho.")));
        }
        criacao->id = id;
    } catch (...) {
        criacao->falha = std::current_exception();
    }
    if (_idAparelhoEmCurso == criacao) _idAparelhoEmCurso.reset();
    criacao->fim.completar();
    if (criacao->falha) std::rethrow_exception(criacao->falha);
    co_return QString(criacao->id);
}

QCoro::Task<> SessaoDaConta::registrarAparelho(bool sincronizarAutomacoes) {
    const auto perfil = _anfitriao.provedorDaSincronia();
    if (!perfil || !_conta) co_return;
    // Nothing to wait for: there is no push token on this desktop.
    [[maybe_unused]] auto registro = _anfitriao.push().registrar();
    const QString idAparelho = co_await garantirIdAparelho();
    if (!_pulsoDoAparelho) {
        _pulsoDoAparelho = std::make_unique<relogio::Temporizador>();
        _pulsoDoAparelho->setRepetir(true);
        connect(
            _pulsoDoAparelho.get(), &relogio::Temporizador::disparou, this,
            [this] { assincrono::soltar(registrarAparelho(), QStringLiteral("[sessao] ")); },
            Qt::QueuedConnection);
        _pulsoDoAparelho->iniciar(pulsoDoAparelhoMs);
    }
    try {
        const QString chave = co_await _anfitriao.chaveDoPerfil(perfil->id);
        const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
        // The languages of the projects indexed lately.
        auto linguagens = servicos::inteligenciaProjeto().linguagensRecentes();
        co_await cliente.registrarSessao(idAparelho, QSysInfo::machineHostName(),
                                         QCoreApplication::applicationVersion(), std::move(linguagens));
        // A registered device follows the account's shared prompt queues.
        FilasDePrompts::iniciarFilasCompartilhadas();
        // ...and the tasks the web panel sends it over its executor channels.
        _anfitriao.iniciarCanalExecutor();
    } catch (...) {
        depuracao::escrever(QStringLiteral("[sessao] nao registrei: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
    if (sincronizarAutomacoes) co_await _anfitriao.sincronizarAutomacoesConta();
}

QCoro::Task<> SessaoDaConta::atualizarNaoLidas() {
    const auto perfil = _anfitriao.provedorDaSincronia();
    if (!perfil) {
        _naoLidas = 0;
        co_return;
    }
    try {
        const QString chave = co_await _anfitriao.chaveDoPerfil(perfil->id);
        const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
        const Json resposta = co_await cliente.inbox();
        const Json* n = json::campo(resposta, "nao_lidas");
        _naoLidas = n && n->is_number() ? int(json::inteiroTruncado(resposta, "nao_lidas").value_or(0)) : 0;
        Q_EMIT mudou();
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

void SessaoDaConta::ligarPush() {
    PushLumora& push = _anfitriao.push();
    // The service lives as long as the process's central state, which outlives the push service's use.
    push.requisitar = [this](QString metodo, QString caminho, Json corpo) {
        return requisitarPushDaConta(std::move(metodo), std::move(caminho), std::move(corpo));
    };
    push.contaAtual = [this] { return idDaConta(); };
    push.idDoAparelho = [this] { return garantirIdAparelho(); };
    push.emPrimeiroPlano = [this] { return _anfitriao.emPrimeiroPlano(); };
    if (_vigiaDePush) return;
    auto aoMudar = [this](const EventoDeTarefaLonga& e) {
        assincrono::soltar(avisarDeTarefaLonga(e.chave, e.link, e.texto, e.titulo),
                           QStringLiteral("[push] aviso de tarefa longa: "));
    };
    auto fonte = [] { return servicos::missoesLongas().tudo(); };
    auto titulo = [this](const QString& conversaId) {
        for (const Conversation& c : _anfitriao.conversas())
            if (c.id == conversaId) return c.title;
        return QString();
    };
    _vigiaDePush = std::make_unique<VigiaDeTarefasLongas>(std::move(aoMudar), std::move(fonte), std::move(titulo));
    _vigiaDePush->conferir();
    QObject::connect(&servicos::missoesLongas(), &MissoesLongas::mudou, this,
                     [this] { _vigiaDePush->conferir(); });
}

QCoro::Task<> SessaoDaConta::avisarDeTarefaLonga(QString chave, QString link, QString texto, QString titulo) {
    // Other devices open the synced copy of the conversation.
    const QString paraOutros = app_state::linkComIdRemoto(link, _anfitriao.conversas());
    co_await _anfitriao.push().avisarDoAparelho(std::move(chave), paraOutros, std::move(texto),
                                                std::move(titulo));
}

QCoro::Task<Json> SessaoDaConta::requisitarPushDaConta(QString metodo, QString caminho, Json corpo) {
    PushLumora& push = _anfitriao.push();
    const auto perfil = _anfitriao.provedorDaSincronia();
    const QString idDaConta = _conta ? _conta->id : QString();
    const qint64 geracao = push.geracao();
    const auto confirmada = push.contaConfirmadaDosAvisos();
    const Json* token = json::campo(corpo, "token");
    // Removing this device's token must reach the server even during a sign-out.
    const bool remocaoDoToken = metodo == u"DELETE" && caminho == u"aparelho" && corpo.is_object() &&
                                corpo.size() == 1 && token && token->is_string() &&
                                !json::qs(*token).isEmpty();
    if (remocaoDoToken) corpo = Json::object({{"token", *token}});
    if (!perfil || !_conta || (!remocaoDoToken && (!confirmada || _saindoDaConta)))
        throw ErroDeEstado(QStringLiteral("sem conta confirmada"));
    const QString chave = co_await _anfitriao.chaveDoPerfil(perfil->id);
    const auto perfilAgora = _anfitriao.provedorDaSincronia();
    const QString idAgora = _conta ? _conta->id : QString();
    const bool mesmaSessao = push.geracao() == geracao && push.contaConfirmadaDosAvisos() == confirmada &&
                             _conta && idAgora == idDaConta && (remocaoDoToken || !_saindoDaConta) &&
                             perfilAgora && perfilAgora->id == perfil->id &&
                             perfilAgora->baseUrl == perfil->baseUrl;
    if (!mesmaSessao) throw ErroDeEstado(QStringLiteral("sessão alterada durante leitura do cofre"));
    const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
    co_return co_await cliente.push(metodo.toUtf8(), caminho, std::move(corpo));
}
