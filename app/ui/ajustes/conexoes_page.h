#pragma once

// The connections of the settings: the SSH servers (ui/ajustes/conexoes_ssh.h), the note vault (choose its folder, test it, disconnect)
// and the browser extension's bridge (on or off, a pairing code, the pending request to
// confirm, the paired browsers with their tab and a way to revoke each, the site policy).

#include "core/app_state/servicos.h"

#include <QPointer>
#include <QWidget>

class CofreObsidian;
class ConexoesSsh;
class IntegracaoNavegador;
class QLabel;
class QPushButton;
class QVBoxLayout;

class ConexoesPage : public QWidget {
    Q_OBJECT
public:
    explicit ConexoesPage(CofreObsidian& cofre, IntegracaoNavegador& ponte,
                          SessaoDaConta& sessao = servicos::sessaoDaConta(),
                          ListaDeConversas& lista = servicos::lista(), QWidget* pai = nullptr);

    // Test-only: links the vault as the folder picker would.
    void _escolherPasta(const QString& pasta);
    void _testar();
    ConexoesSsh* ssh() const { return _ssh; }

private:
    void _atualizarCofre();
    void _atualizarPonte();

    CofreObsidian& _cofre;
    IntegracaoNavegador& _ponte;
    ConexoesSsh* _ssh = nullptr;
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
