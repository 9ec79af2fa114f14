#pragma once

// The AI-permission policy chip of the composer's pill row: which preset governs what the
// AI may do on this computer without asking, and a small menu to pick another preset or
// open the permissions page. The policy is not per conversation: every composer shows it.

#include "core/app_state/servicos.h"
#include "core/permissoes/permissoes.h"
#include "ui/base/servicos_da_interface.h"

#include <QCoro/QCoroTask>
#include <QToolButton>
#include <functional>
#include <optional>

namespace chip_de_politica {

struct AparenciaDoChip {
    QString icone;
    QString rotulo;
    QColor cor;
};
// Icon, label and colour of a preset, or of a custom mix (none), in the current theme.
AparenciaDoChip aparenciaDe(std::optional<Politica> politica);

// How the chip asks before full access (tests answer it): true goes ahead.
using Confirmacao = std::function<QCoro::Task<bool>(QWidget* contexto)>;
Confirmacao& confirmacao();

} // namespace chip_de_politica

class ChipDePolitica : public QToolButton {
    Q_OBJECT
public:
    // It shows and changes the policy kept in `permissoes`, drawn again when it or the theme
    // changes.
    explicit ChipDePolitica(bool compacto, QWidget* pai = nullptr,
                            Permissoes& permissoes = servicos::permissoes(),
                            tema::Avisos& avisos = servicos_ui::avisos());

    void definirCompacto(bool compacto);
    bool compacto() const { return _compacto; }
    // The preset the chip shows now (none for a custom mix).
    std::optional<Politica> politica() const;
    // Opens the menu; applies the chosen preset (after asking, for full access).
    QCoro::Task<> escolherPolitica();

private:
    void _redesenhar();

    Permissoes& _permissoes;
    bool _compacto = false;
    // What the chip was last drawn from: drawn again only when it changes.
    QString _desenhado;
};
