#pragma once

// The personalise page: plugins, skills, connections and MCP servers in one place, with one
// search shared by every section, a refresh that loads the section again, and an add menu
// (a plugin by link or from a file, an MCP server, an account to connect, the automations
// page). The skills, connections and MCP sections are the skills page embedded on its own
// category; the plugins section lists the installed plugins.

#include "core/plugins_lumora/plugins_lumora.h"
#include "ui/habilidades_page/habilidades_page.h"

#include <QWidget>
#include <functional>

class CatalogoPluginsLumora;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

enum class SecaoPersonalizar { plugins, habilidades, conexoes, mcp };

namespace personalizar_page {

// The header is wide in the wide layout when the content has 520 + 140 × the text scale.
bool cabecalhoLargo(int largura, double escalaDoTexto);
QString tituloDe(SecaoPersonalizar secao);
QString subtituloDe(SecaoPersonalizar secao);
QString dicaDaBuscaDe(SecaoPersonalizar secao);
// At this width or more the page shows its side menu; below, chips and a strip.
inline constexpr int kLarguraDoMenuLateral = 760;

// One installed item of the side menu and the strip: choosing it moves to its section.
struct ItemInstalado {
    SecaoPersonalizar secao;
    QString nome;
    QString chave; // "plugin-<id>", "habilidade-<id>", "conexao-<id>", "mcp-<slug>"
    bool operator==(const ItemInstalado&) const = default;
};
// The installed plugins, the skills that are on, the connections that are connected (from
// the catalogue) and the MCP servers that are switched on, in that order.
QList<ItemInstalado> itensInstalados(const QList<ManifestoPluginLumora>& plugins, const QList<Json>& catalogo,
                                     const QList<ServidorMcp>& servidores);

} // namespace personalizar_page

class PersonalizarPage : public QWidget {
    Q_OBJECT
public:
    struct Servicos {
        // The skills page's services, for the embedded sections.
        std::function<HabilidadesPage::Servicos()> habilidades;
        CatalogoPluginsLumora* plugins = nullptr;
        UltimoCatalogoDeHabilidades* ultimoCatalogo = nullptr;
        // The install flows (the plugin's sheet, the catalogue, the count); complete when done.
        std::function<QCoro::Task<>(QWidget*)> instalarPorLink;
        std::function<QCoro::Task<>(QWidget*)> instalarDeArquivo;
        // Opens the automations page on top of this one.
        std::function<void(QWidget*)> abrirAutomacoes;
        // The plugin store shown in the plugins section (none: the installed plugins only).
        std::function<QWidget*()> criarLoja;
        // Opens the found-agents page on top of this one (none: no radar button).
        std::function<void(QWidget*)> abrirAgentesEncontrados;
    };

    PersonalizarPage(Servicos servicos, SecaoPersonalizar primeira, QWidget* pai = nullptr);
    // The program's own services.
    static PersonalizarPage* doSistema(SecaoPersonalizar primeira = SecaoPersonalizar::habilidades);

    // Moves to a section: another section clears the search; the my-plugins flag is set when given.
    void irPara(SecaoPersonalizar secao, std::optional<bool> meusPlugins = std::nullopt);
    // Empties the skills catalogue cache and builds the section again (it loads anew).
    void atualizar();
    // Runs one entry of the add menu ("link", "arquivo", "mcp", "conexao", "automacoes").
    void adicionar(const QString& valor);

    SecaoPersonalizar secao() const { return _secao; }
    int contador() const { return _contador; }
    bool meusPlugins() const { return _meusPlugins; }
    QWidget* conteudo() const { return _conteudo; }
    const QList<personalizar_page::ItemInstalado>& instalados() const { return _instalados; }
    bool comMenuLateral() const { return _comMenu; }

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _montarCabecalho();
    void _montarInstalados();
    void _disporLargura();
    void _montarConteudo();
    QWidget* _secaoDePlugins();
    void _buscarHabilidadesParaInstalados(std::function<QCoro::Task<Json>()> carregar);

    Servicos _s;
    SecaoPersonalizar _secao;
    int _contador = 0;
    bool _meusPlugins = false;
    bool _largo = false;
    QLabel* _titulo = nullptr;
    QLabel* _subtitulo = nullptr;
    QLineEdit* _busca = nullptr;
    QToolButton* _atualizar = nullptr;
    QPushButton* _adicionar = nullptr;
    QList<QPushButton*> _fichas;
    QWidget* _cabeca = nullptr;
    QVBoxLayout* _coluna = nullptr;
    QWidget* _conteudo = nullptr;
    QWidget* _menuLateral = nullptr;
    QVBoxLayout* _itensDoMenu = nullptr;
    QList<QPushButton*> _botoesDoMenu;
    QWidget* _fichasDasSecoes = nullptr;
    QScrollArea* _faixa = nullptr;
    bool _comMenu = false;
    std::function<QList<ServidorMcp>()> _servidoresMcp;
    QList<personalizar_page::ItemInstalado> _instalados;
};
