#pragma once

// The official connectors of the skills page's connections tab: outside services the account
// server reaches through each one's own sign-in. The list comes from the account; connecting
// hands the service's consent page (https only) to the browser and reads the list again until
// the server says the connector is connected. The authorisation never reaches this device.

#include "core/base/json.h"
#include "sync/zu_sync.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

class ConectoresOficiais : public QWidget {
    Q_OBJECT
public:
    struct Servicos {
        // The account's client, or none signed in.
        std::function<QCoro::Task<std::optional<ZuSync>>()> cliente;
        std::function<QCoro::Task<>()> recarregarFerramentas;
        std::function<bool(const QUrl&)> abrirNoNavegador;
    };
    static constexpr qint64 kIntervaloMs = 3'000;
    static constexpr int kRodadas = 300;

    explicit ConectoresOficiais(Servicos servicos, QWidget* pai = nullptr);

    // Starts afresh and loads (also each time the section is shown again).
    void carregar();
    QCoro::Task<> conectar(QString slug);
    QCoro::Task<> desconectar(QString slug);

    const QList<Json>& conectores() const { return _conectores; }
    bool carregando() const { return _carregando; }
    std::optional<QString> erro() const { return _erro; }
    std::optional<QString> emAndamento() const { return _slugEmAndamento; }

protected:
    void showEvent(QShowEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;

private:
    QCoro::Task<QList<Json>> _buscar();
    QCoro::Task<> _carregar(quint64 geracao);
    void _redesenhar();
    QWidget* _linha(const Json& conector);
    void _avisar(const QString& texto);

    Servicos _s;
    QList<Json> _conectores;
    bool _carregando = true;
    std::optional<QString> _erro;
    std::optional<QString> _slugEmAndamento;
    // Each load takes the next number; a hidden section's answers are dropped.
    quint64 _geracao = 0;
    bool _visivel = false;
    QVBoxLayout* _lista = nullptr;
};
