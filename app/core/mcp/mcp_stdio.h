#pragma once

// One request to an MCP server run as a local process (a tool call, or the list of its
// tools): the server is started from its configured command line (program and arguments,
// no shell), greeted with "initialize", asked over JSON-RPC lines on its standard streams,
// and ended. A call that
// outlives its time limit ends the process.

#include "core/base/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QProcess>
#include <QString>
#include <optional>

class ChamadaStdioMcp : public QObject {
    Q_OBJECT
public:
    // The result object of "tools/call" ({"content": [...], "isError": …}); throws when the
    // server cannot be started, answers an error, ends early or passes `limiteMs`.
    static QCoro::Task<Json> chamarFerramenta(QString comando, QString ferramenta, Json argumentos,
                                              qint64 limiteMs);
    // The server's "tools" of "tools/list" (each {"name", "description", "inputSchema"});
    // fails as a call does.
    static QCoro::Task<Json> listarFerramentas(QString comando, qint64 limiteMs);
    // The "result" of one request after the greeting.
    static QCoro::Task<Json> pedir(QString comando, QString metodo, Json params, qint64 limiteMs);

Q_SIGNALS:
    void mudou();

private:
    explicit ChamadaStdioMcp(QObject* pai = nullptr);
    QCoro::Task<Json> _resposta(qint64 id);
    void _lerLinhas();
    void _enviar(const Json& mensagem);

    QProcess _processo;
    QByteArray _buffer;
    QHash<qint64, Json> _respostas;
    bool _terminou = false;
    bool _esgotou = false;
};
