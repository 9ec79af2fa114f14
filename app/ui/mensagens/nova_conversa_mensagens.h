#pragma once

// Starting a conversation with a customer from the inbox page: which channel accounts may
// start one, what the person is told when none may, and the dialog that asks for the account
// and the number.

#include "mensagens/conta_mensageiro.h"

#include <QDialog>
#include <QList>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace nova_conversa_mensagens {

// The accounts, in order, with a replying role whose channel sender starts conversations.
QList<ContaMensageiro> contasElegiveis(const QList<ContaMensageiro>& contas);
// The notice when no account is eligible (translated), none when one is.
std::optional<QString> avisoSemContas(const QList<ContaMensageiro>& contas);

} // namespace nova_conversa_mensagens

class DialogoNovaConversa : public QDialog {
    Q_OBJECT
public:
    // `contas` is never empty.
    explicit DialogoNovaConversa(QList<ContaMensageiro> contas, QWidget* pai = nullptr);
    const ContaMensageiro& conta() const { return _contas.at(_escolhida); }
    // The number exactly as typed.
    QString numero() const;
    void escolher(int indice);

private:
    void _mudar();

    QList<ContaMensageiro> _contas;
    int _escolhida = 0;
    QComboBox* _caixa = nullptr;
    QLineEdit* _numero = nullptr;
    QLabel* _janela = nullptr;
};
