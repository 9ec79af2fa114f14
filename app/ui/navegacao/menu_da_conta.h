#pragma once

// The account block at the foot of the sliding drawer: one row with the person's avatar
// (with the unread notices count), name and role badge, "modo local" without a sync
// provider, "Entrar" for a guest, and an arrow; tapped, it lists the account's pages,
// which open as screens inside the layout, and the account's tool shortcuts. The drawer
// rebuilds it whenever it rebuilds (and on the changes of the account session and the
// providers it reads); it keeps no listener of its own.

#include "core/app_state/servicos.h"
#include "core/registros/zu_account.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace menu_da_conta {

// One entry of the expanded block; `pagina` builds its screen.
struct EntradaDaConta {
    QString icone;
    QString rotulo;  // translated
    QString direita; // "" for none
    std::function<QWidget*()> pagina;
};

// What the block reads of the account session and the providers, read at each build.
struct LeituraDaConta {
    std::optional<ZuAccount> conta;
    int naoLidas = 0;
    QString uso;
    bool comSync = false;
    bool provedorDaCasa = false;
    bool souAdmin = false;
    bool convidado = false;
};

// The pages a host offers ("conta", "uso", "biblioteca", "habilidades", "avisos",
// "automacoes", "configuracoes"); an entry whose page is not offered is left out.
using PaginasDaConta = QHash<QString, std::function<QWidget*()>>;
PaginasDaConta paginasDoSistema();
// The team settings page the start-up hands in (it holds the process's team state); without
// it the block offers no "Equipe" entry.
void definirPaginaDaEquipe(std::function<QWidget*()> pagina);

// What the block reads now of the account session and the providers.
LeituraDaConta ler(const SessaoDaConta& sessao, const Provedores& provedores);

// The account's pages, in order: the one list both account menus show (the drawer's block
// and the rail's account menu), so neither offers a page the other lacks.
QList<EntradaDaConta> entradas(const LeituraDaConta& l, const PaginasDaConta& paginas);
// The account's shortcuts shown under "FERRAMENTAS": none for operators.
QList<ZuAtalho> ferramentas(const LeituraDaConta& l);
// The leading icon of a shortcut by its `icone`.
QString iconeDoAtalho(const QString& icone);
// The screen id of an entry: "conta-" and its translated text.
QString idDaTela(const QString& rotuloTraduzido);

} // namespace menu_da_conta

class MenuDaConta : public QWidget {
    Q_OBJECT
public:
    explicit MenuDaConta(menu_da_conta::PaginasDaConta paginas = menu_da_conta::paginasDoSistema(),
                         SessaoDaConta& sessao = servicos::sessaoDaConta(),
                         const Provedores& provedores = servicos::provedores(), QWidget* pai = nullptr);
    bool expandido() const { return _expandido; }
    void alternar();
    // Rebuilds from the account session and the providers as they are now.
    void reconstruir();

Q_SIGNALS:
    // An entry was chosen: the sliding drawer closes.
    void escolheu();

private:
    void _abrir(const menu_da_conta::EntradaDaConta& entrada);
    SessaoDaConta& _sessao;
    const Provedores& _provedores;
    menu_da_conta::PaginasDaConta _paginas;
    bool _expandido = false;
    QVBoxLayout* _coluna;
};
