#include "data/store_cofre.h"

#include <QCoro/QCoroSignal>
#include <memory>
#include <qt6keychain/keychain.h>

CofreIndisponivel::CofreIndisponivel(const QString& mensagem)
    : std::runtime_error("cofre indisponível: " + mensagem.toStdString()), _mensagem(mensagem) {}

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

} // namespace

CofreKeychain::CofreKeychain(QString servico) : _servico(std::move(servico)) {}

QCoro::Task<std::optional<QString>> CofreKeychain::ler(QString nome) {
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(_servico);
    job->setKey(nome);
    co_await executar(*job);
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job->error() != QKeychain::NoError) throw CofreIndisponivel(job->errorString());
    co_return job->textData();
}

QCoro::Task<> CofreKeychain::gravar(QString nome, QString valor) {
    auto job = std::make_unique<QKeychain::WritePasswordJob>(_servico);
    job->setKey(nome);
    job->setTextData(valor);
    co_await executar(*job);
    if (job->error() != QKeychain::NoError) throw CofreIndisponivel(job->errorString());
}

QCoro::Task<> CofreKeychain::apagar(QString nome) {
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(_servico);
    job->setKey(nome);
    co_await executar(*job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        throw CofreIndisponivel(job->errorString());
    }
}
