#pragma once

// A one-time completion other work can wait for: the end of an answer's stream, a stop,
// a previous tool call, the person's answer to a question.

#include <QCoro/QCoroTask>
#include <QObject>

// Completed once; waiters resume on the next turn of the event loop.
class SinalDeFim : public QObject {
    Q_OBJECT
public:
    void completar();
    bool completado() const { return _completado; }
    // Resumes at once when already completed.
    QCoro::Task<> aguardar();

Q_SIGNALS:
    void completou();

private:
    bool _completado = false;
};
