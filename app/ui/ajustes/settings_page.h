#pragma once

// The settings hub, opened on a section ("conta", …). Its providers section lists one
// card per provider profile and adds new ones through the provider picker.
//
// Not yet: permissions are one level per door; no browser tabs; the memories page opens from the
// hub only and its rows are deleted by their button (no swipe); the diagnostics page has no
// switches of the safety preferences and no reliability scoreboard.

#include "core/app_state/servicos.h"
#include "ui/ajustes/servicos_dos_ajustes.h"

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>
#include <functional>

class QComboBox;
class QVBoxLayout;
struct Preset;

namespace settings_page {
// The theme the hub offers: the mode in use ("system", "light" or "dark") and how to change it.
// The main window's root gives both (the central state keeps the mode and every screen follows
// it); without them the hub offers no theme.
struct OpcaoDeTema {
    std::function<QString()> atual;
    std::function<QCoro::Task<>(QString)> trocar;
};
OpcaoDeTema& opcaoDeTema();

// The navigation rail the hub shows at its left while it stands as a page of its own on a wide
// window. The navigation shell sits above this page and builds it: the hub gives itself as the
// parent, the account and providers the rail shows, and what home and the tasks button do here.
// Without one (a process without the shell) the hub shows no rail.
using FabricaDoTrilho =
    std::function<QWidget*(QWidget* pai, SessaoDaConta& sessao, Provedores& provedores,
                           std::function<void()> aoInicio, std::function<void()> aoTarefas)>;
FabricaDoTrilho& fabricaDoTrilho();
} // namespace settings_page

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    // The provider cards follow `provedores` and, for the profile in use, `aberta`; `sessao`
    // tells a guest; `ajustes` gives the cards' mode; `daPagina` is read here and handed to
    // the pages it opens.
    explicit SettingsPage(const QString& secao = QString(), Provedores& provedores = servicos::provedores(),
                          SessaoDaConta& sessao = servicos::sessaoDaConta(),
                          const ConversaAberta& aberta = servicos::conversaAberta(),
                          const AjustesDaConversa& ajustes = servicos::ajustes(), QWidget* pai = nullptr,
                          ServicosDosAjustes daPagina = {});
    const QString& secao() const { return _secao; }

    // The preset last chosen in the provider picker, kept for the provider page that follows.
    const Preset* presetEscolhido() const { return _presetEscolhido; }
    // The navigation rail at its left: only while the hub stands as a page of its own on a wide
    // window (inside the main layout the chat page's rail is beside it already).
    QWidget* trilho() const { return _trilho; }
    // The appearance section's pickers; the theme's is none when the hub offers no theme.
    QComboBox* seletorDeTema() const { return _tema; }
    QComboBox* seletorDeIdioma() const { return _idioma; }

Q_SIGNALS:
    void provedorEscolhido(const QString& presetId);

protected:
    void showEvent(QShowEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _atualizarTrilho();
    // The theme and language pickers, from what the preferences hold.
    void _montarAparencia(QVBoxLayout* coluna);
    void _montarServidorLocal(QVBoxLayout* coluna);
    void _montarTarefasLongas(QVBoxLayout* coluna);
    void _montarDiagnostico(QVBoxLayout* coluna);
    // Rebuilds the provider cards when the profiles (or the one in use) changed.
    void _montarCartoes();

    Provedores& _provedores;
    SessaoDaConta& _sessao;
    const AjustesDaConversa& _ajustes;
    ServicosDosAjustes _daPagina;
    QString _secao;
    const Preset* _presetEscolhido = nullptr;
    QVBoxLayout* _cartoes = nullptr;
    QString _assinaturaDosCartoes;
    QWidget* _divisorDoTrilho = nullptr;
    QWidget* _trilho = nullptr;
    QComboBox* _tema = nullptr;
    QComboBox* _idioma = nullptr;
};
