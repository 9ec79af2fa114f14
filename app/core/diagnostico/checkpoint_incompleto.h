#pragma once

// The error of a turn whose runtime checkpoint was not confirmed. The checkpoints raise it;
// the failure classifier and the automatic reports read it and walk its causes, so it lives
// here, below both.

#include <QByteArray>
#include <QString>
#include <exception>
#include <variant>

// Its cause is another such error, a code text ("task_drain_timeout", …) or any other
// failure. Its text is "checkpoint_incompleto: " and the translated sentence.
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
