#pragma once

// The connections of the settings: the workspaces centre embedded (every place, the SSH
// servers among them: ui/conexoes/conexoes_page.h), whether SSH keys go to the account's
// vault (and deleting those that went: ui/ajustes/chave_na_nuvem_ui.h), the note vault (choose its folder,
// test it, disconnect) and the browser extension's bridge (on or off, a pairing code, every pending request
// with the code its extension shows, each confirmed on its own, the paired browsers with their tab and a way
// to revoke each, the site policy).

#include "core/app_state/servicos.h"
#include "ui/conexoes/conexoes_page.h"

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
    explicit ConexoesPage(CofreObsidian& cofre, IntegracaoNavegador& ponte,
                          ServicosDasConexoes servicos = ServicosDasConexoes::doSistema(),
                          QWidget* pai = nullptr, Religador& religador = servicos::religador());

    // The centre's height in the page: its list and a place's detail side by side on a
    // wide window, the vault and the extension below it.
    static constexpr int alturaDaCentral = 600;

    // Test-only: links the vault as the folder picker would.
    void escolherPastaParaTeste(const QString& pasta);
    void testarParaTeste();
    ConexoesCentralPage* central() const { return _central; }

private:
    void _atualizarCofre();
    void _atualizarPonte();

    CofreObsidian& _cofre;
    IntegracaoNavegador& _ponte;
    // The browser extension's switch and site policy are kept here.
    Store& _loja;
    ConexoesCentralPage* _central = nullptr;
    QLabel* _estadoDoCofre = nullptr;
    QLabel* _resultadoDoTeste = nullptr;
    QPushButton* _testarCofre = nullptr;
    QPushButton* _desconectar = nullptr;
    QLabel* _estadoDaPonte = nullptr;
    QPushButton* _ligarPonte = nullptr;
    QLabel* _codigo = nullptr;
    QLabel* _avisoDosPedidos = nullptr;
    QVBoxLayout* _pedidos = nullptr;
    QVBoxLayout* _clientes = nullptr;
};
