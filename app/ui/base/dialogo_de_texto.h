#pragma once

// The in-window dialog that asks for a text of several lines, or for a yes with no field:
// a title, an optional note, the field, "Cancelar" and the accepting button. It answers the
// field's text (the empty text without a field), or nothing when refused or dismissed.

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace dialogo_de_texto {

struct Forma {
    QString nome; // the dialog's object name
    QString titulo;
    QString nota; // under the title, plain text; "" for none
    QString nomeDaNota = QStringLiteral("nota");
    std::optional<QString> campo; // the field's starting text; none: no field
    QString dica;                 // the empty field's placeholder
    QString nomeDoCampo = QStringLiteral("campo");
    // The field's height in lines: it grows with its text between them, or, with `fixo`, it
    // stays between them whatever it holds.
    int minLinhas = 2;
    int maxLinhas = 8;
    bool alturaFixa = false;
    // The field's edge thickens in the primary colour while it has the focus; otherwise the
    // edge is the soft outline.
    bool realceNoFoco = false;
    QString aceitar;
    QString nomeDoAceitar = QStringLiteral("ok");
    // A quieter, tonal accepting button instead of the filled one.
    bool tonal = false;
    // Enter presses the accepting button (Shift+Enter breaks the line), as in the composer.
    bool enterConfirma = false;
    // The answer from the field's text, or none to keep the dialog open; unset: the text.
    std::function<std::optional<QString>(const QString&)> resultado;
    int largura = 560;
    int altura = 480;
};

QCoro::Task<std::optional<QString>> pedir(QWidget* contexto, Forma forma);

} // namespace dialogo_de_texto
