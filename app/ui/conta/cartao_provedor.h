#pragma once

// The card of one provider profile in the settings' providers section: the maker's
// badge, the name, how the profile reaches its models, whether it is in use, its active
// models as chips, the client's version for vendor-account profiles, and the actions to
// configure it and to reload its models.

#include "core/app_state/servicos.h"
#include "core/registros/models_provedor.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

enum class EstadoDoProvedor { conectado, contaOficial, chavePropria, local };

namespace cartao_provedor {

// How a profile reaches its models, by the first rule that holds: the house provider,
// an official account, a base URL on this computer or a private network, else a key of
// the person's own.
EstadoDoProvedor estadoDoProvedor(const ProviderProfile& perfil, bool daCasa);
QString rotuloDoEstadoDoProvedor(EstadoDoProvedor estado);
QRgb corDoEstadoDoProvedor(EstadoDoProvedor estado);

// The engines the card counts and the chips it shows (at most 4, the current model
// first when it is an engine) with the count of the others.
struct Fichas {
    QStringList motores;
    QStringList mostradas;
    int restantes = 0;
};
Fichas fichasDe(const ProviderProfile& perfil, bool daCasa, bool modoCodigo);
// "Nenhum modelo carregado ainda." or "Modelos ativos · n" (+ "/total" under a filter).
QString linhaDeModelos(const ProviderProfile& perfil, const Fichas& fichas);

} // namespace cartao_provedor

class CartaoDeProvedor : public QFrame {
    Q_OBJECT
public:
    static constexpr int kFichasMaximas = 4;

    // The profile's standing and model names come from `provedores`, the chips' mode from `ajustes`.
    CartaoDeProvedor(ProviderProfile perfil, std::function<void()> aoTocar = {},
                     Provedores& provedores = servicos::provedores(),
                     const AjustesDaConversa& ajustes = servicos::ajustes(), QWidget* pai = nullptr);

    const ProviderProfile& perfil() const { return _perfil; }
    bool atualizando() const { return _atualizando; }
    const std::optional<QString>& erro() const { return _erro; }
    bool daCasa() const { return _daCasa; }

    // Reloads the profile's models; a failure's message stays on the card.
    QCoro::Task<> atualizarParaTeste();

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;

private:
    void _montar();

    Provedores& _provedores;
    const AjustesDaConversa& _ajustes;
    ProviderProfile _perfil;
    std::function<void()> _aoTocar;
    bool _daCasa = false;
    bool _atualizando = false;
    std::optional<QString> _erro;
};
