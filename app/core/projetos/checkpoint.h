#pragma once

// Checkpoints of agent edits. For now only the error of a turn whose checkpoint
// could not be confirmed (the checkpoint context's guard travels in the zone).

#include <QByteArray>
#include <QString>
#include <exception>
#include <variant>

// Raised when a turn's runtime checkpoint was not confirmed. Its cause is another
// such error, a code text ("task_drain_timeout", …) or any other failure.
class CheckpointRuntimeIncompleto : public std::exception {
public:
    explicit CheckpointRuntimeIncompleto(QString codigo);
    explicit CheckpointRuntimeIncompleto(std::exception_ptr causa);

    const char* what() const noexcept override { return _texto.constData(); }
    const std::variant<QString, std::exception_ptr>& causa() const { return _causa; }

private:
    std::variant<QString, std::exception_ptr> _causa;
    QByteArray _texto;
};
