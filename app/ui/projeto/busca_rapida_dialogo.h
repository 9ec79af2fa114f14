#pragma once

// The quick-search dialog of the project panel: a search field over a project map and the
// hits for its text, recomputed on every edit; choosing a row closes it with that file.
// Nothing is read from disk while typing.

#include "core/projetos/busca_rapida_projeto.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;

class DialogoDeBuscaRapida : public QDialog {
    Q_OBJECT
public:
    static constexpr int kLargura = 560;
    static constexpr int kAltura = 420;

    explicit DialogoDeBuscaRapida(MapaDoProjeto mapa, QWidget* pai = nullptr);

    // The file it closed with; none while open or when dismissed.
    const std::optional<ArquivoIndexado>& escolhido() const { return _escolhido; }
    QLineEdit* campo() const { return _campo; }
    QListWidget* lista() const { return _lista; }
    QLabel* vazio() const { return _vazio; }

private:
    void _atualizar();
    void _escolher(int linha);

    MapaDoProjeto _mapa;
    QList<ItemBuscaRapida> _itens;
    std::optional<ArquivoIndexado> _escolhido;
    QLineEdit* _campo = nullptr;
    QListWidget* _lista = nullptr;
    QLabel* _vazio = nullptr;
};
