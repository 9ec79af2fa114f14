#pragma once

// The model licence dialog: before a model's first download the person reads under which
// licence its maker publishes it and accepts it. It answers Accepted only when the box was
// ticked and "Baixar" pressed; what the acceptance records is the caller's business.

#include "ia_local/catalogo.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

class DialogoDeLicenca : public QDialog {
    Q_OBJECT
public:
    explicit DialogoDeLicenca(const ModeloParaBaixar& modelo, QWidget* pai = nullptr);

    // The sentence naming the model, its repository and its licence ("não informada" for none).
    static QString frase(const ModeloParaBaixar& modelo);

private:
    QCheckBox* _aceito = nullptr;
    QPushButton* _baixar = nullptr;
};
