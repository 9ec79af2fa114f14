#pragma once

// Asked before a pairing link makes this computer run the tools of a conversation driven
// from the web panel. Closes with accept (authorise) or reject; any other way of closing
// counts as a refusal.

#include <QDialog>

class QPushButton;

class ConfirmacaoDePareamento : public QDialog {
    Q_OBJECT
public:
    explicit ConfirmacaoDePareamento(QWidget* pai = nullptr);
    QPushButton* botaoRecusar() const { return _recusar; }
    QPushButton* botaoAutorizar() const { return _autorizar; }

private:
    QPushButton* _recusar;
    QPushButton* _autorizar;
};
