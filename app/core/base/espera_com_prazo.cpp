/*
 * Waits for a child process within a time limit, and runs one while handing out its merged output
 * line by line. The run starts the process, races its end against the limit, kills it if late,
 * then drains the remaining output before filling in the result.
 */
#include "core/base/espera_com_prazo.h"

#include <QProcess>
#include <QStringDecoder>

#include <memory>

namespace espera_com_prazo {

QCoro::Task<bool> fimDoProcessoOuPrazo(QProcess* processo, qint64 ms) {
    // Already over, a start that failed inside start() included.
    if (processo->state() == QProcess::NotRunning) co_return true;
    Gatilho fim;
    QObject::connect(processo, &QProcess::finished, &fim, &Gatilho::disparou);
    // A process that fails to start never emits `finished`, so that error also counts as an end;
    // other errors do not.
    QObject::connect(processo, &QProcess::errorOccurred, &fim, [&fim](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) Q_EMIT fim.disparou();
    });
    co_return co_await sinalOuPrazo(&fim, &Gatilho::disparou, ms);
}

QCoro::Task<SaidaPorLinhas> rodarPorLinhas(QString caminho, QStringList argumentos, qint64 ms,
                                           std::function<void(QString)> aoLinha,
                                           std::function<void(QProcess*)> registrar) {
    SaidaPorLinhas s;
    auto processo = std::make_unique<QProcess>();
    processo->setProgram(caminho);
    processo->setArguments(argumentos);
    processo->setProcessChannelMode(QProcess::MergedChannels);
    processo->setStandardInputFile(QProcess::nullDevice());
    QString pendente;
    // Keeps state between reads, so a character split across two chunks still decodes whole.
    QStringDecoder utf8(QStringDecoder::Utf8);
    auto ler = [&] {
        pendente += utf8.decode(processo->readAll());
        qsizetype i;
        // With "ab\ncd" pending, "ab" is delivered and "cd" waits for its newline or the final
        // flush.
        while ((i = pendente.indexOf(u'\n')) >= 0) {
            const QString linha = pendente.left(i).trimmed();
            pendente.remove(0, i + 1);
            s.texto += linha + u'\n';
            if (aoLinha && !linha.isEmpty()) aoLinha(linha);
        }
    };
    QObject::connect(processo.get(), &QProcess::readyRead, processo.get(), ler);
    processo->start();
    if (registrar) registrar(processo.get());
    s.noPrazo = co_await fimDoProcessoOuPrazo(processo.get(), ms);
    // Withdraws the pointer before the process is destroyed with this frame.
    if (registrar) registrar(nullptr);
    if (!s.noPrazo) processo->kill();
    if (processo->state() != QProcess::NotRunning) processo->waitForFinished(1000);
    ler();
    if (const QString resto = pendente.trimmed(); !resto.isEmpty()) {
        s.texto += resto;
        if (aoLinha) aoLinha(resto);
    }
    s.iniciou = processo->error() != QProcess::FailedToStart;
    s.terminouSozinho = s.iniciou && processo->exitStatus() == QProcess::NormalExit;
    // An exit code means something only after a normal exit.
    s.codigo = s.terminouSozinho ? processo->exitCode() : -1;
    co_return s;
}

} // namespace espera_com_prazo
