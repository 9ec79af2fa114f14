#pragma once

// A section of a settings page that reports the outcome of its last action above its list
// of items: the status line (plain text, since a refusal may quote what a person typed or
// a file held; hidden while there is nothing to say; in the error colour for a failure,
// following the theme) and the box its items are laid out in.

#include "ui/base/servicos_da_interface.h"

#include <QLabel>
#include <QString>

class QVBoxLayout;

class LinhaDeEstado : public QLabel {
public:
    // `avisos`: the theme's changes, which its colour follows.
    explicit LinhaDeEstado(const QString& nomeDoObjeto, QWidget* pai = nullptr,
                           tema::Avisos& avisos = servicos_ui::avisos());

    // Shows `texto` (none hides the line), in the error colour when `erro`.
    void mostrar(const QString& texto, bool erro);
    void limpar();
    bool ehErro() const { return _erro; }

private:
    void _pintar();

    bool _erro = false;
};

namespace secao_de_estado {

struct Secao {
    LinhaDeEstado* estado = nullptr;
    QVBoxLayout* lista = nullptr;
};

// Adds the status line and then the list's box (named `nomeDaLista`, its items `espaco::p`
// apart, `margemDeCima` above the first) to `coluna`.
Secao montar(QVBoxLayout* coluna, const QString& nomeDoEstado, const QString& nomeDaLista, int margemDeCima);

} // namespace secao_de_estado
