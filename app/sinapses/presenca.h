#pragma once

// Where a companion's mascot shows, per account: only in its conversation, floating over the
// app, or on the desktop too; whether the floating mascot is pinned and on which side; whether
// alert balloons show and how often alerts may come. Kept in the preferences store under
// "sinapse-presenca:<account>:<companion>" (both percent-encoded), loaded once per key.
// Also the gaze: where the mascot's eyes look for a pointer position.

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Preferencias;
class SinapsesEstado;

// The order is fixed; stored by name.
enum class ModoDePresenca { conversa, app, sistema };

namespace presenca {
QString nomeDoModo(ModoDePresenca modo);
// The pointer's offset from the body's centre over 180, each axis within -1..1; (0, 0) for a
// point that is not finite or a body not laid out.
QPointF olharParaCursorDaSinapse(QPointF ponto, QRectF corpo);
} // namespace presenca

struct ConfiguracaoDePresenca {
    ModoDePresenca modo = ModoDePresenca::conversa;
    bool fixada = true;
    bool direita = true;
    bool baloesDeAlerta = true;
    int intervaloAlertasMinutos = 30;

    // "modo", "fixada", "direita", "baloes", "intervalo", in this order.
    Json toJson() const;
    // An unknown mode reads as `conversa`; a flag is off only when it is exactly false; an
    // interval outside 5, 15, 30, 60, 120 reads as 30.
    static ConfiguracaoDePresenca fromJson(const Json& objeto);

    struct Mudanca {
        std::optional<ModoDePresenca> modo;
        std::optional<bool> fixada;
        std::optional<bool> baloesDeAlerta;
        std::optional<int> intervaloAlertasMinutos;
    };
    ConfiguracaoDePresenca copyWith(const Mudanca& mudanca) const;
    bool operator==(const ConfiguracaoDePresenca&) const = default;
};

class PresencaDasSinapses : public QObject {
    Q_OBJECT
public:
    // The root makes one and hands it down; without a store the settings live in memory only.
    explicit PresencaDasSinapses(Preferencias* loja = nullptr) : loja(loja) {}

    Preferencias* loja = nullptr;

    static QString chave(const QString& conta, const QString& sinapseId);
    // What is known for the pair, else the defaults; never loads.
    ConfiguracaoDePresenca ler(const QString& conta, const QString& sinapseId) const;
    // The first call for a key reads it from the store (an unreadable or non-object value
    // gives the defaults) unless `definir` came first; later calls share that load.
    QCoro::Task<> carregar(QString conta, QString sinapseId);
    // Saves and keeps the settings of the pair; nothing for an empty id.
    QCoro::Task<> definir(QString conta, QString sinapseId, ConfiguracaoDePresenca configuracao);
    // Makes the companion the shown mascot with the mascot on, then stores `modo` in its
    // settings; nothing unless `conta` is signed in and has the companion, and the mode is
    // not stored when either changed meanwhile.
    QCoro::Task<> escolherModo(SinapsesEstado& estado, QString conta, QString sinapseId, ModoDePresenca modo);

Q_SIGNALS:
    void mudou();

private:
    QHash<QString, ConfiguracaoDePresenca> _configuracoes;
    struct Carga;
    QHash<QString, std::shared_ptr<Carga>> _cargas;
};

// The desktop window's gaze: a new offset only when the cursor moved.
class OlharGlobalDaSinapse {
public:
    std::optional<QPointF> observar(const std::function<QRectF()>& corpo,
                                    const std::function<QPointF()>& cursor,
                                    const std::function<QPointF()>& janela, bool congelado);

private:
    std::optional<QPointF> _ultimoCursor;
};
