#pragma once

// The pieces the website-chat editor's form is made of, shared by its main block and its
// advanced sections: headings, notes, boxes with their labels, switch rows and the chips' sheet.

#include "ui/base/tema.h"

#include <QColor>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class Interruptor;

namespace pecas_chat_site {

QLabel* titulo(const QString& texto);
QLabel* nota(const QString& texto, const QColor& cor = tema::atual().cores().naSuperficieVariante);
// A labelled one-line box of at most `maximo` characters (0: any) in `v`.
QLineEdit* caixa(QVBoxLayout* v, const QString& nome, const QString& rotulo, const QString& texto,
                 int maximo = 0, const QString& dica = {});
// A box of several lines, `linhas` high at least and `ate` at most, and at most `maximo`
// characters (0: any).
QPlainTextEdit* caixaLonga(QVBoxLayout* v, const QString& nome, const QString& rotulo, const QString& texto,
                           int linhas, int ate, int maximo, const QString& dica = {});
// A row of a label and a switch.
Interruptor* interruptor(QVBoxLayout* v, const QString& nome, const QString& rotulo, bool ligado);
QString estiloDoChip();

} // namespace pecas_chat_site
