#pragma once

// The engine notice of one conversation (for instance after its provider went away),
// shown centred over the chat until the person dismisses it. The notices live in the
// conversation's settings, which it follows.

#include "core/app_state/servicos.h"
#include "ui/base/servicos_da_interface.h"

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QToolButton;

class AvisoDoMotorDaConversa : public QWidget {
    Q_OBJECT
public:
    explicit AvisoDoMotorDaConversa(std::optional<QString> conversaId,
                                    AjustesDaConversa& ajustes = servicos::ajustes(), QWidget* pai = nullptr,
                                    tema::Avisos& avisos = servicos_ui::avisos());
    void definirConversa(std::optional<QString> conversaId);

    QLabel* texto() const { return _texto; }
    QToolButton* botaoFechar() const { return _fechar; }

private:
    void reconstruir();

    AjustesDaConversa& _ajustes;
    std::optional<QString> _conversaId;
    QWidget* _linha;
    QLabel* _texto;
    QToolButton* _fechar;
};
