#pragma once

// The one-shot cancellation handle of a request. A handle may hang under a parent:
// cancelling the parent cancels every live child, never the other way round.

#include <QCoro/QCoroTask>
#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class CancelamentoDaResposta : public QObject, public std::enable_shared_from_this<CancelamentoDaResposta> {
    Q_OBJECT
public:
    // A child of an already cancelled parent is born cancelled.
    static std::shared_ptr<CancelamentoDaResposta>
    criar(std::shared_ptr<CancelamentoDaResposta> pai = nullptr);
    ~CancelamentoDaResposta() override;

    // Once; later calls do nothing. Listeners run here, in the order they were added;
    // one that throws stops the rest and the throw goes to the caller.
    void cancelar();
    bool cancelado() const { return _cancelado; }

    // Listeners, in insertion order; the id removes one again.
    using Ouvinte = std::function<void()>;
    quint64 ouvir(Ouvinte ouvinte);
    void deixarDeOuvir(quint64 id);
    int ouvintes() const { return int(_ouvintes.size()); }

    const std::shared_ptr<CancelamentoDaResposta>& pai() const { return _pai; }

    // Resumes when the handle is cancelled (at once when it already is).
    QCoro::Task<> aguardar();

Q_SIGNALS:
    // The handle's one-shot signal.
    void sinal();

private:
    CancelamentoDaResposta() = default;

    std::shared_ptr<CancelamentoDaResposta> _pai;
    quint64 _idNoPai = 0;
    bool _cancelado = false;
    quint64 _proximoId = 1;
    std::map<quint64, Ouvinte> _ouvintes; // ids grow, so the map keeps insertion order
};
