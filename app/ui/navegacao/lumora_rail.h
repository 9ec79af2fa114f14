#pragma once

// The navigation rail: the narrow bar at the left edge with the main destinations, the
// learning button, the settings button and, at the bottom, the sign-in button of a guest,
// the operators' admin button and the account button with the account menu. It keeps no
// state: it reads the account session and the providers while it builds, rebuilds when
// they change, and hands every navigation to the callbacks of the screen that hosts it.
//
// Not yet: the rail shows only destinations whose screen exists (home, long tasks while a mission
// runs, connections, local AI, settings); the media library, personalise and messages buttons stay
// hidden until their pages are built. The drawer has no shared rooms or companions.

#include "core/app_state/servicos.h"
#include "core/registros/zu_account.h"
#include "core/tarefas/missao_longa.h"
#include "ui/base/navegador.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/navegacao/menu_da_conta.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;
class QToolButton;

// The account menu's own actions; its pages are the entries of `menu_da_conta::entradas`.
enum class AcaoDaConta { entrar, criarConta, sair };

// One entry of the admin menu: a screen opened in the layout, or an address.
struct AcaoDoMenuAdmin {
    QString titulo; // Portuguese; translated when shown, untranslated in the screen's id
    QString descricao;
    QString icone;
    std::function<QWidget*()> pagina;
    QString url;
};

// What the host gives the rail.
struct ChamadasDoTrilho {
    std::function<void()> aoInicio, aoBiblioteca, aoTarefas, aoConexoes, aoPersonalizar, aoMensagens,
        aoIaLocal;
    std::function<void()> aoAjustes;
    // Optional: without it the learning button is absent.
    std::function<void()> aoAprender;
    // The account menu's pages (`menu_da_conta::PaginasDaConta`); none: the system's pages,
    // the same the drawer's account block offers.
    std::optional<menu_da_conta::PaginasDaConta> paginasDaConta;
    // What the rail reads of services that live elsewhere: the messages button's count
    // (none: the button is absent), the missions to follow, the admin screens.
    std::function<std::optional<int>()> mensagens;
    std::function<int()> missoesAtivas;
    std::function<QList<AcaoDoMenuAdmin>()> telasAdmin;
    // The local AI entry's state badge, made over its button (none: no badge).
    std::function<QWidget*(QWidget* botao)> seloDaIaLocal;
};

namespace lumora_rail {

// The long missions the tasks button counts: running or waiting for a task, the network or
// SSH, in a conversation the current account sees (of `tarefas`).
int missoesParaAcompanharEm(const MissoesLongas& missoes, const Tarefas& tarefas);
// The same of the process's missions and tasks.
int missoesParaAcompanhar();
// The badge text of a count: none at 0 or less, "99+" above 99.
std::optional<QString> rotuloDoSelo(int quantidade);
// The destinations shown, in rail order (settings last).
QList<DestinoDoTrilho> destinosVisiveis(bool modoSimples, int missoes, bool comMensagens);
QString nomeDoDestino(DestinoDoTrilho destino);
// The host gave the destination's callback (a screen to open); without one its button is absent.
bool temChamada(const ChamadasDoTrilho& chamadas, DestinoDoTrilho destino);
// "" without an account, "gerente" (translated), or "admin".
QString seloDaConta(const std::optional<ZuAccount>& conta);
// The operators' admin button shows: a manager or admin role, or the admin plan. Display
// only; the server authorises every admin call itself.
bool souAdmin(const std::optional<ZuAccount>& conta);
struct VisualDoSelo {
    QRgb cor;
    QString icone; // "" for none
};
VisualDoSelo visualDoSelo(const std::optional<ZuAccount>& conta);

struct ItemDaConta {
    enum class Tipo { cabecalho, divisor, entrada } tipo = Tipo::entrada;
    QString titulo; // translated
    QString detalhe;
    QString dica;
    QString icone;
    std::optional<AcaoDaConta> acao;
    // An account page (an entry of `menu_da_conta::entradas`): opened as a screen.
    std::function<QWidget*()> pagina;
    bool habilitado = true;
    bool perigo = false;
    bool destaque = false;
};
// The account menu, in order: the header, a guest's sign-in and sign-up, the account's
// pages (`entradas`, the drawer's list), then sign-out with a sync provider.
QList<ItemDaConta> itensDoMenuConta(bool convidado, const std::optional<ZuAccount>& conta, bool comSync,
                                    const QList<menu_da_conta::EntradaDaConta>& entradas);

// The built-in events platform entry, then the account's shortcuts that are not it and not a
// "/painel/" address.
QList<AcaoDoMenuAdmin> ferramentasAdmin(const QList<ZuAtalho>& atalhos);
inline const QString enderecoDaPlataforma = QStringLiteral("https://dodid.app/");
// Only web addresses leave for the browser.
bool enderecoAceito(const QString& url);
// "admin-" and the untranslated title.
QString idDaTelaAdmin(const AcaoDoMenuAdmin& acao);

} // namespace lumora_rail

// What the rail follows to redraw, each the process's own unless a test gives another: the
// in-layout screens (the highlighted one), the long missions (the long-tasks button), the
// theme's notices and, when the rail shows the messages button, the inbox (made when first
// asked for).
struct ServicosDoTrilho {
    TelasNoLayout& telas = servicos_ui::telasNoLayout();
    MissoesLongas& missoes = servicos::missoesLongas();
    tema::Avisos& avisos = servicos_ui::avisos();
    std::function<MensagensEstado&()> mensagens = &servicos_ui::mensagensEstado;
};

class LumoraRail : public QWidget {
    Q_OBJECT
public:
    LumoraRail(DestinoDoTrilho destinoAtual, bool modoSimples, ChamadasDoTrilho chamadas,
               SessaoDaConta& sessao = servicos::sessaoDaConta(),
               const Provedores& provedores = servicos::provedores(), QWidget* pai = nullptr,
               ServicosDoTrilho servicos = {});

    // Runs an account-menu action; sign-out asks first.
    QCoro::Task<> executarAcaoDaConta(AcaoDaConta acao);
    // Opens an account page of the menu as a screen, under the id the drawer gives it.
    void abrirPaginaDaConta(const lumora_rail::ItemDaConta& item);
    // The account menu as it would open now.
    QList<lumora_rail::ItemDaConta> itensDoMenu() const;
    QCoro::Task<> executarAcaoAdmin(AcaoDoMenuAdmin acao);
    // The buttons in rail order, by their keys ("trilho-inicio", …).
    QStringList chavesDosBotoes() const;

private:
    void _montarDestinos();
    void _montarRodape();
    QToolButton* _botao(DestinoDoTrilho destino, const QString& rotulo, const QString& icone,
                        const std::function<void()>& chamada, std::optional<QString> selo = std::nullopt,
                        bool comPonto = false);
    void _abrirMenuDaConta(QWidget* ancora);
    void _abrirMenuAdmin(QWidget* ancora);

    SessaoDaConta& _sessao;
    const Provedores& _provedores;
    ServicosDoTrilho _servicos;
    DestinoDoTrilho _atual;
    bool _modoSimples;
    ChamadasDoTrilho _chamadas;
    // The messages count the buttons were built with.
    std::optional<int> _mensagensMostradas;
    QVBoxLayout* _destinos = nullptr;
    QVBoxLayout* _rodape = nullptr;
};
