#pragma once

// The connections of the settings: the note vault (choose its folder, test it, disconnect)
// and the browser extension's bridge (on or off, a pairing code, the pending request to
// confirm, the paired browsers with their tab and a way to revoke each, the site policy).

#include <QPointer>
#include <QWidget>

class CofreObsidian;
class IntegracaoNavegador;
class QLabel;
class QPushButton;
class QVBoxLayout;

class ConexoesPage : public QWidget {
    Q_OBJECT
public:
    explicit ConexoesPage(CofreObsidian& cofre, IntegracaoNavegador& ponte, QWidget* pai = nullptr);

    // Test-only: links the vault as the folder picker would.
    void _escolherPasta(const QString& pasta);
    void _testar();

private:
    void _atualizarCofre();
    void _atualizarPonte();

    CofreObsidian& _cofre;
    IntegracaoNavegador& _ponte;
    QLabel* _estadoDoCofre = nullptr;
    QLabel* _resultadoDoTeste = nullptr;
    QPushButton* _testarCofre = nullptr;
    QPushButton* _desconectar = nullptr;
    QLabel* _estadoDaPonte = nullptr;
    QPushButton* _ligarPonte = nullptr;
    QLabel* _codigo = nullptr;
    QLabel* _pedido = nullptr;
    QPushButton* _confirmar = nullptr;
    QVBoxLayout* _clientes = nullptr;
};
