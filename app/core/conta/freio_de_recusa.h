#pragma once

// A brake on repeated requests that carry an account key: after the server refuses
// the key (HTTP 401 or 403) the next attempt waits 10 minutes, after a second refusal
// 60 minutes, and after a third no attempt is made until the key's identity changes
// or the brake is reset. Outcomes of an older identity are ignored.

#include <QList>
#include <QString>
#include <exception>
#include <optional>

class FreioDeRecusa {
public:
    // Waits after the first and the second refusal, in milliseconds.
    QList<qint64> esperas{600'000, 3'600'000};
    std::optional<QString> identidade;
    qint64 recusas = 0;

    bool podeTentar(const QString& identidade, qint64 agoraMs);
    // `erro` null means success.
    void registrar(const QString& identidade, qint64 agoraMs, std::exception_ptr erro = nullptr);
    // Forgets the refusals; the identity stays.
    void zerar();
    // The release time while fewer than 3 refusals were counted, else none.
    std::optional<qint64> liberaEm() const;

private:
    std::optional<qint64> _liberaEm;
};
