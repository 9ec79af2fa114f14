// This device on the account: its stable id, the session registration repeated every
// 45 s while signed in, and the unread count of the account's inbox.

#include "core/app_state/app_state.h"

#include "core/app_state/ids.h"
#include "core/assincrono.h"
#include "core/depuracao.h"
#include "core/erros.h"
#include "core/idioma.h"
#include "sync/zu_sync.h"

#include <QCoreApplication>
#include <QSysInfo>

namespace {
constexpr qint64 pulsoDoAparelhoMs = 45'000;
}

// Shared by the call that creates the id and those waiting for it. Either id or falha is filled in
// before fim completes, so a waiter can read them right after its wait.
struct AppState::CriacaoDoIdAparelho {
    SinalDeFim fim;
    QString id;
    std::exception_ptr falha;
};

// Only one creation runs at a time: callers arriving during the store write wait for it and get
// the same id or the same exception, instead of each making an id of its own.
QCoro::Task<QString> AppState::garantirIdAparelho() {
    const QString salvo = Store::instancia().idAparelho().trimmed();
    if (!salvo.isEmpty()) co_return salvo;
    if (auto emCurso = idAparelhoEmCurso) {
        co_await emCurso->fim.aguardar();
        if (emCurso->falha) std::rethrow_exception(emCurso->falha);
        co_return emCurso->id;
    }
    auto criacao = std::make_shared<CriacaoDoIdAparelho>();
    idAparelhoEmCurso = criacao;
    try {
        QString id = Store::instancia().idAparelho().trimmed();
        if (id.isEmpty()) {
            id = QString(app_state::newId() + app_state::newId()).remove(u'-').toLower();
            const bool gravou = co_await Store::instancia().setIdAparelho(id);
            // An id that was not saved is not handed out, as the next start would produce a
            // different one.
            if (!gravou)
                throw ErroDeEstado(idioma::t(QStringLiteral("Não consegui salvar o id do aparelho.")));
        }
        criacao->id = id;
    } catch (...) {
        // Kept instead of thrown at once, because the waiters still have to be released below.
        criacao->falha = std::current_exception();
    }
    // Cleared before the waiters wake, so one that tries again after a failure starts a new
    // creation and does not join the finished one.
    if (idAparelhoEmCurso == criacao) idAparelhoEmCurso.reset();
    criacao->fim.completar();
    if (criacao->falha) std::rethrow_exception(criacao->falha);
    co_return criacao->id;
}

QCoro::Task<> AppState::registrarAparelho(bool sincronizarAutomacoes) {
    Q_UNUSED(sincronizarAutomacoes);
    const auto perfil = syncProvider();
    if (!perfil || !conta) co_return;
    const QString idAparelho = co_await garantirIdAparelho();
    // Made once, after the id exists and before the first registration attempt, so a failed
    // attempt is repeated by the next pulse. A pulse without a provider or account ends at the
    // check above.
    if (!pulsoDoAparelho) {
        pulsoDoAparelho = std::make_unique<relogio::Temporizador>();
        pulsoDoAparelho->setRepetir(true);
        connect(
            pulsoDoAparelho.get(), &relogio::Temporizador::disparou, this,
            [this] { assincrono::soltar(registrarAparelho(), QStringLiteral("[sessao] ")); },
            Qt::QueuedConnection);
        pulsoDoAparelho->iniciar(pulsoDoAparelhoMs);
    }
    // A failure in here is only logged. One from garantirIdAparelho happens outside this block and
    // reaches the caller.
    try {
        const QString chave = co_await keyOf(perfil->id);
        const ZeViru cliente(perfil->baseUrl, chave, ZeViru::limitePadraoMs);
        co_await cliente.registrarSessao(idAparelho, QSysInfo::machineHostName(),
                                         QCoreApplication::applicationVersion(), QStringList());
    } catch (...) {
        depuracao::escrever(QStringLiteral("[sessao] nao registrei: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

QCoro::Task<> AppState::atualizarNaoLidas() {
    const auto perfil = syncProvider();
    if (!perfil) {
        naoLidas = 0;
        co_return;
    }
    try {
        const QString chave = co_await keyOf(perfil->id);
        const ZeViru cliente(perfil->baseUrl, chave, ZeViru::limitePadraoMs);
        const Json resposta = co_await cliente.inbox();
        const Json* n = json::campo(resposta, "nao_lidas");
        // A missing or non-numeric field counts as zero: 7 gives 7, while the text "7" gives 0.
        naoLidas = n && n->is_number() ? int(json::inteiroTruncado(resposta, "nao_lidas").value_or(0)) : 0;
        notificar();
    } catch (...) {
        // The count stays as it was.
    }
}
