#pragma once

// The card of the sign-in methods linked to the account. It takes the links as plain
// values and asks for a link or an unlink through its signals (an unlink after the person
// confirms it); whoever shows it talks to the account server and tells it what changed.

#include "core/base/json.h"
#include "ui/base/servicos_da_interface.h"

#include <QFrame>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

class QVBoxLayout;

// One sign-in method as the account server reports it.
struct VinculoSocial {
    bool conectado = false;
    QString email;
    bool operator==(const VinculoSocial&) const = default;
};
// Provider id -> its link.
using VinculosSociais = QMap<QString, VinculoSocial>;

namespace login_social_ui {

// The server's links map ({"google": {"conectado": true, "email": "…"}, …); anything that
// is not an object counts as not linked.
VinculosSociais vinculosDe(const Json& mapa);

// Asks whether to unlink the provider (a dialog over `pai`); true when confirmed.
bool confirmarDesvinculo(QWidget* pai, const QString& provedor);

} // namespace login_social_ui

class LoginsVinculados : public QFrame {
    Q_OBJECT
public:
    // `avisos`: the theme's changes, on which it is drawn again.
    explicit LoginsVinculados(QWidget* pai = nullptr, tema::Avisos& avisos = servicos_ui::avisos());

    // None while the links are loading; `ocupado` is the provider whose link or unlink
    // runs now (empty when none).
    void definir(std::optional<VinculosSociais> vinculos, const QString& ocupado = {});

    // The rows' providers, top to bottom: Apple only when linked, then Google and Facebook.
    QStringList provedores() const;
    // How an unlink is confirmed; the dialog unless replaced (tests answer for the person).
    std::function<bool(QWidget*, const QString&)> confirmar = login_social_ui::confirmarDesvinculo;

Q_SIGNALS:
    void vincularPedido(QString provedor);
    void desvincularPedido(QString provedor);

private:
    void _redesenhar();

    std::optional<VinculosSociais> _vinculos;
    QString _ocupado;
    QVBoxLayout* _linhas = nullptr;
};
