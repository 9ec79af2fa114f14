#include "core/terminal/sonda_ambiente.h"

#include "core/base/espera_com_prazo.h"
#include "core/terminal/terminal.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringDecoder>
#include <stdexcept>
#include <coroutine>
#include <vector>

namespace {

// Resumes the awaiting coroutine from the event loop, after what is queued before it.
struct VoltaDoLacoDaSonda {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

// The version line of one program on this computer; "" for any failure.
QCoro::Task<QString> versaoLocal(QString id) {
    auto processo = std::make_unique<QProcess>();
    // Through the shell so the person's PATH finds it; the id goes as an argument,
    // never into the script, and exec makes a kill reach the program itself.
    processo->setProgram(QStringLiteral("/bin/sh"));
    processo->setArguments({QStringLiteral("-c"), QStringLiteral("exec \"$0\" --version"), id});
    processo->setStandardInputFile(QProcess::nullDevice());

    processo->start();
    const bool terminou =
        co_await espera_com_prazo::fimDoProcessoOuPrazo(processo.get(), Ambiente::kLimiteLocalMs);
    if (!terminou) {
        processo->kill();
        processo->waitForFinished(1000);
        co_return QString();
    }
    if (processo->error() == QProcess::FailedToStart || processo->exitStatus() != QProcess::NormalExit ||
        processo->exitCode() != 0)
        co_return QString();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString saida = utf8.decode(processo->readAllStandardOutput());
    if (saida.trimmed().isEmpty()) {
        QStringDecoder utf8Erro(QStringDecoder::Utf8);
        saida = utf8Erro.decode(processo->readAllStandardError());
    }
    co_return ambiente::linhaDaVersao(saida);
}

} // namespace

namespace sonda_ambiente {

QCoro::Task<QList<Achado>> local() {
    const QList<FerramentaDoSistema>& catalogo = ambiente::catalogo();
    // Running together, awaited in catalogue order. Starting a program copies this process's
    // page tables (a few ms in a large program): each starts in a turn of the loop of its own.
    std::vector<QCoro::Task<QString>> versoes;
    for (const FerramentaDoSistema& f : catalogo) {
        const VoltaDoLacoDaSonda volta;
        co_await volta;
        versoes.push_back(versaoLocal(f.id));
    }
    QList<Achado> achados;
    for (qsizetype i = 0; i < catalogo.size(); ++i) {
        QString versao = co_await std::move(versoes[size_t(i)]);
        achados.append(Achado{catalogo[i], std::move(versao)});
    }
    co_return achados;
}

QCoro::Task<QList<Achado>> remota(std::shared_ptr<ClienteSsh> cliente) {
    if (!cliente) throw std::runtime_error("sem cliente SSH");
    // Named values (see core/base/gcc12.h).
    QCoro::Task<terminal::SaidaRemota> execucao =
        terminal::executarNoServidor(cliente, ambiente::comandoDaSondaRemota(), Ambiente::kLimiteRemotoMs);
    auto espera = espera_com_prazo::comPrazo(std::move(execucao), Ambiente::kLimiteRemotoMs);
    const std::optional<terminal::SaidaRemota> saida = co_await std::move(espera);
    if (!saida) throw std::runtime_error("tempo esgotado");
    if (!saida->erro.isEmpty()) throw std::runtime_error(saida->erro.toStdString());
    co_return ambiente::lerSondaRemota(saida->saida);
}

} // namespace sonda_ambiente
