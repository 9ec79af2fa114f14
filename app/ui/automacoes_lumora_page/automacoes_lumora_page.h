#pragma once

// The automations page, opened from the account menu: the scheduled prompts of this device
// (the automations panel, every conversation's); the person's hooks (the reactions to
// what happens in a turn), listed with their kinds of event and action, switched on and off,
// removed, and created through the hook editor; and the plugins: the installed ones, switched
// and removed, installed from a manifest's address or from the store's list.

#include "core/app_state/servicos.h"
#include "core/eventos_lumora/eventos_lumora.h"
#include "core/loja_plugins/loja_plugins.h"
#include "core/plugin_manifesto/plugin_manifesto.h"
#include "ui/automacoes_lumora_page/dialogo_de_automacao.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AcoesDePlugins;
class Automacoes;
class AutomacoesPainel;
class CatalogoHooksLumora;
class CatalogoPluginsLumora;
class LinhaDeEstado;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class AutomacoesLumoraPage : public QWidget {
    Q_OBJECT
public:
    // `disponiveis`: the components of this device a plugin may reference (servers, agent
    // profiles, hooks).
    // `conversaAtual` gives the open conversation new automations are made for, and
    // `nomeDaConversa` a conversation's title for the automations' rows.
    AutomacoesLumoraPage(CatalogoHooksLumora& hooks, CatalogoPluginsLumora& plugins, LojaPlugins& loja,
                         std::function<ValidadorPluginLumora::Disponiveis()> disponiveis,
                         Automacoes& automacoes, std::function<QString()> conversaAtual,
                         std::function<QString(const QString&)> nomeDaConversa, QWidget* pai = nullptr,
                         std::function<QList<EntradaDoMotor>()> motores = {});
    ~AutomacoesLumoraPage() override;

    // The page over this process's catalogues, store and automations; plugins may reference
    // the configured MCP servers, the agent profiles and the hooks (no skills). A new
    // automation is tied to the conversation open in `aberta`, named from `lista`.
    static AutomacoesLumoraPage* doSistema(const ConversaAberta& aberta = servicos::conversaAberta(),
                                           const ListaDeConversas& lista = servicos::lista(),
                                           const Provedores& provedores = servicos::provedores());
    // This process's hooks, plugins and store, and the components a plugin may reference (the
    // configured MCP servers, the agent profiles and the hooks; no skills).
    struct PecasDoSistema {
        CatalogoHooksLumora& hooks;
        CatalogoPluginsLumora& plugins;
        LojaPlugins& loja;
        std::function<ValidadorPluginLumora::Disponiveis()> disponiveis;
    };
    static PecasDoSistema pecasDoSistema();
    // The automation editor's engine menu over `provedores` and the agent profiles of `perfis`.
    static std::function<QList<EntradaDoMotor>()>
    motoresDoSistema(const Provedores& provedores = servicos::provedores(),
                     const PerfisAgente& perfis = servicos::perfisAgente());

    AutomacoesPainel* painelDeAutomacoes() const { return _painel; }

    // Opens the hook editor and gives the new hook, or none (tests drive the dialog).
    std::function<std::optional<HookLumora>(QWidget*)> abrirEditor;

    // Opens the editor and saves what it gives; the outcome goes to the status line.
    void novoHook();
    QString textoDoEstado() const;
    // Installs the manifest at the address typed in the link field.
    void instalarPorLink();
    // Installs a manifest file the person picks.
    void instalarDeArquivo();
    // The install actions (tests answer their pickers and sheet).
    AcoesDePlugins& acoesDePlugins() { return *_acoes; }
    // Opens the plugin store's page (its catalogue from `fonteDaLoja`, the house catalogue
    // when empty); coming back redraws the installed plugins.
    void abrirLoja();
    QString fonteDaLoja;

private:
    void _montarLista();
    void _montarPlugins();
    void _instalar(ManifestoPluginLumora manifesto);
    void _mostrar(const QString& texto, bool erro, bool dosPlugins = false);

    AutomacoesPainel* _painel = nullptr;
    std::unique_ptr<AcoesDePlugins> _acoes;
    CatalogoHooksLumora& _hooks;
    CatalogoPluginsLumora& _plugins;
    LojaPlugins& _loja;
    std::function<ValidadorPluginLumora::Disponiveis()> _disponiveis;
    QVBoxLayout* _lista = nullptr;
    QVBoxLayout* _listaDePlugins = nullptr;
    QLineEdit* _link = nullptr;
    LinhaDeEstado* _estado = nullptr;
    LinhaDeEstado* _estadoDosPlugins = nullptr;
    QString _ultimoEstado;
};
