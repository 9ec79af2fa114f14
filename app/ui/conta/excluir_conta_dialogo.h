#pragma once

// Confirms and sends the deletion of the signed-in account. The dialog closes with true
// only after the server accepted the deletion; what follows on this device is its caller's.

#include "sync/zu_sync.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class ExcluirContaDialogo : public QWidget {
    Q_OBJECT
public:
    explicit ExcluirContaDialogo(ZuSync cliente, QWidget* pai = nullptr);

    // In a panel over the window of `contexto` that a click outside does not dismiss.
    static QCoro::Task<bool> abrir(QWidget* contexto, ZuSync cliente);

    bool entendeu = false;
    bool excluindo = false;
    QString erro;

    QLineEdit* campoSenha() const { return _senha; }
    QCheckBox* caixa() const { return _caixa; }
    QPushButton* botaoExcluir() const { return _excluirBotao; }
    QPushButton* botaoFicar() const { return _ficar; }

Q_SIGNALS:
    void concluiu(bool excluida);

private:
    void _atualizar();
    ZuSync _cliente;
    QLineEdit* _senha;
    QCheckBox* _caixa;
    QLabel* _erro;
    QPushButton* _ficar;
    QPushButton* _excluirBotao;
    QProgressBar* _girando;

    QCoro::Task<> _excluir();
};
