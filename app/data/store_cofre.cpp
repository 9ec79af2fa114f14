#include "data/store_cofre.h"

#include "plataforma/cofre_do_sistema.h"

#include <QCoro/QCoroSignal>
#include <QDBusConnection>
#include <memory>
#include <qt6keychain/keychain.h>

CofreIndisponivel::CofreIndisponivel(const QString& mensagem, Causa causa)
    : std::runtime_error("cofre indisponível: " + mensagem.toStdString()), _mensagem(mensagem), _causa(causa) {}

QString CofreIndisponivel::mensagemDe(std::exception_ptr falha) {
    try {
        if (falha) std::rethrow_exception(falha);
    } catch (const CofreIndisponivel& e) {
        return e.mensagem();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("erro desconhecido");
}

CofreIndisponivel CofreIndisponivel::de(std::exception_ptr falha) {
    try {
        if (falha) std::rethrow_exception(falha);
    } catch (const CofreIndisponivel& e) {
        return e;
    } catch (...) {
    }
    return CofreIndisponivel(mensagemDe(falha));
}

namespace {

// Starts a job and waits for its end. The job is ours (no auto-delete), so the
// queued resumption never races its deletion.
template <typename Job> QCoro::Task<> executar(Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false); // never a clear-text file
    auto fim = qCoro(static_cast<QKeychain::Job*>(&job), &QKeychain::Job::finished);
    job.start();
    co_await std::move(fim);
}

bool falhou(const QKeychain::Job& job) {
    return job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound;
}

// Runs the job made by `criar`. Any failure drops the desktop connection, so the next call
// starts on a new one; a failure that is not a refusal (the service no longer knows the
// connection's session) is tried once more at once. A refusal is not: asking again would
// show the person a second unlock prompt right after they dismissed the first.
template <typename Job, typename Criar> QCoro::Task<std::unique_ptr<Job>> executarComNovaTentativa(Criar criar) {
    std::unique_ptr<Job> job = criar();
    co_await executar(*job);
    if (!falhou(*job)) co_return job;
    plataforma::reabrirCofreDoSistema();
    if (job->error() != QKeychain::OtherError) co_return job;
    job = criar();
    co_await executar(*job);
    if (falhou(*job)) plataforma::reabrirCofreDoSistema();
    co_return job;
}

// A refusal because the keyring is locked or absent reads apart from a vault that did
// not answer. The Secret Service says "locked collection" as a refusal and a default
// keyring that does not exist as a missing collection object; its texts are not translated.
CofreIndisponivel falhaDe(const QKeychain::Job& job) {
    // No backend, or (on Linux) no session bus to find a Secret Service on: a headless
    // machine or a desktop without one, not a vault that failed this once.
    bool semServico = job.error() == QKeychain::NoBackendAvailable;
#ifdef Q_OS_LINUX
    semServico = semServico || !QDBusConnection::sessionBus().isConnected();
#endif
    if (semServico) return CofreIndisponivel(job.errorString(), CofreIndisponivel::Causa::ausente);
    const bool trancado = job.error() == QKeychain::AccessDenied || job.error() == QKeychain::AccessDeniedByUser ||
                          job.errorString().contains(QStringLiteral("collection"), Qt::CaseInsensitive);
    return CofreIndisponivel(job.errorString(), trancado ? CofreIndisponivel::Causa::trancado
                                                          : CofreIndisponivel::Causa::semResposta);
}

} // namespace

CofreKeychain::CofreKeychain(QString servico) : _servico(std::move(servico)) {}

QCoro::Task<std::optional<QString>> CofreKeychain::ler(QString nome) {
    auto job = co_await executarComNovaTentativa<QKeychain::ReadPasswordJob>([&] {
        auto j = std::make_unique<QKeychain::ReadPasswordJob>(_servico);
        j->setKey(nome);
        return j;
    });
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job->error() != QKeychain::NoError) throw falhaDe(*job);
    co_return job->textData();
}

QCoro::Task<> CofreKeychain::gravar(QString nome, QString valor) {
    auto job = co_await executarComNovaTentativa<QKeychain::WritePasswordJob>([&] {
        auto j = std::make_unique<QKeychain::WritePasswordJob>(_servico);
        j->setKey(nome);
        j->setTextData(valor);
        return j;
    });
    if (job->error() != QKeychain::NoError) throw falhaDe(*job);
}

QCoro::Task<> CofreKeychain::apagar(QString nome) {
    auto job = co_await executarComNovaTentativa<QKeychain::DeletePasswordJob>([&] {
        auto j = std::make_unique<QKeychain::DeletePasswordJob>(_servico);
        j->setKey(nome);
        return j;
    });
    if (falhou(*job)) throw falhaDe(*job);
}
