#pragma once

// The application's own diagnostic log: JSON lines in "logs/lumora.jsonl" under
// Application Support. Lines are queued and written one after another off the
// interface thread; secrets are redacted (core/texto/redator) and long texts cut before they
// reach the disk; the file rotates at 4 MiB into "lumora.1.jsonl" … "lumora.5.jsonl".

#include "core/base/json.h"

#include <QFuture>
#include <QString>
#include <memory>

class QThread;
class QObject;

// The program's log is the root's, made on the root's host (core/app_state/raiz/
// objetos_da_raiz.cpp), which also hands the database's events to it; the wings reach it
// through their hosts' LogDoProcesso, the root's own code and the tests through servicos.h.
class LogLocal {
public:
    // Starts the worker thread the lines are written on.
    LogLocal();

    // Queues one line. The returned handle completes (never with an error) once this
    // line and every earlier one has been written or dropped.
    QFuture<void> registrar(const QString& evento, const QString& nivel = QStringLiteral("info"),
                            const Json& dados = Json::object());

    // Redaction and cutting of one text, as every line applies it.
    static QString limpar(const QString& texto);

    // The folder lines go to (created on demand).
    static QString _pasta();

    // Test-only: waits for every queued line.
    void esperarTudoParaTeste();

    ~LogLocal();

private:
    static void _rotacionar(const QString& pasta);
    static void _gravar(const QString& evento, const QString& nivel, const Json& dados, qint64 agoraUs,
                        qint64 pid);

    // One worker thread; queued calls to one receiver arrive in order, so lines reach the file in call order.
    std::unique_ptr<QThread> _linha;
    QObject* _trabalhador = nullptr;
    QFuture<void> _corrente;
};
