#pragma once

// The skills page: the skills the account offers to the AI (switched on and off through the
// account), the connections and the person's MCP servers, as three tabs of one screen or one
// of them embedded in another. The catalogue is loaded from the account, normalised, written
// to the home folder and published to `UltimoCatalogoDeHabilidades`.

#include "core/app_state/servicos.h"
#include "core/base/json.h"
#include "core/mcp/mcp.h"
#include "sync/zu_sync.h"
#include "ui/habilidades_page/catalogo_habilidades.h"
#include "ui/habilidades_page/grupos_de_conexao.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class ConectoresOficiais;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

class HabilidadesPage : public QWidget {
    Q_OBJECT
public:
    struct Servicos {
        // The account's catalogue reply; throws the message to show (none signed in, HTTP, time-out).
        std::function<QCoro::Task<Json>()> carregarCatalogo;
        // POST {"id", "ligar"}; the whole catalogue again.
        std::function<QCoro::Task<Json>(QString, bool)> ligarHabilidade;
        // Has the house MCP server list the tools of the new set of skills.
        std::function<QCoro::Task<>()> recarregarFerramentasDaCasa;
        // Writes the catalogue's text to the home folder; not awaited.
        std::function<void(QString)> gravarCatalogo;
        UltimoCatalogoDeHabilidades* ultimoCatalogo = nullptr;
        // The person's MCP servers (the house one excluded) and a server's listed tools.
        std::function<QList<ServidorMcp>()> servidoresMcp;
        std::function<qsizetype(const ServidorMcp&)> ferramentasMcp;
        // Calls the function whenever the MCP registry changes, while `contexto` lives.
        std::function<void(QObject* contexto, std::function<void()>)> aoMudarMcp;
        // The MCP tab's list of the person's servers and the catalogue; none leaves the tab with
        // its summary alone.
        std::function<QWidget*(HabilidadesPage*)> criarListaMcp;
        // The inbox's channels at the end of the connections tab (none: not shown).
        std::function<QWidget*()> criarCanaisDeMensagens;
        // The account's client for the connect and disconnect flows, or none signed in.
        std::function<QCoro::Task<std::optional<ZuSync>>()> cliente;
        // Hands a consent page to the desktop's browser; whether it took it.
        std::function<bool(const QUrl&)> abrirNoNavegador;
        // The messaging channels' own flows for Pages and Instagram accounts: whether one was
        // connected, and whether the one of that id was removed. None: not offered here.
        std::function<QCoro::Task<bool>(QWidget*)> conectarMeta;
        std::function<QCoro::Task<bool>(QWidget*, QString)> desconectarMeta;
        // Reloads the inbox's channel accounts; not awaited.
        std::function<void()> recarregarContasDasMensagens;
    };
    struct Opcoes {
        int abaInicial = 0;
        // "habilidade", "conexao" or "mcp": that category alone, embedded.
        QString categoriaFixa;
        // An outside search field; the page then has none of its own.
        QLineEdit* busca = nullptr;
    };

    HabilidadesPage(Servicos servicos, Opcoes opcoes, QWidget* pai = nullptr);
    explicit HabilidadesPage(Servicos servicos, QWidget* pai = nullptr)
        : HabilidadesPage(std::move(servicos), {}, pai) {}
    // The program's own services: the account at the sync provider (20 s), the home folder, the
    // MCP registry `mcp` and the house tools; `recarregarCasa` is installed at boot.
    static Servicos servicosDoSistema(Mcp& mcp = servicos::mcp());
    static HabilidadesPage* doSistema(int abaInicial = 0);
    // The process-wide last catalogue.
    static UltimoCatalogoDeHabilidades& ultimoCatalogo();
    // Installed at boot: the house tools' reload.
    static void instalarRecarregarCasa(std::function<QCoro::Task<>()> recarregar);
    // What the inbox gives the connections tab, installed by the start (the inbox's screens sit
    // beside this page, not under it): its channels' card, the Pages and Instagram flows and
    // the reload of its channel accounts. Until installed, none of them is offered.
    struct CanaisDeMensagens {
        std::function<QWidget*()> criarCartao;
        std::function<QCoro::Task<bool>(QWidget*)> conectarMeta;
        std::function<QCoro::Task<bool>(QWidget*, QString)> desconectarMeta;
        std::function<void()> recarregarContas;
    };
    static void instalarCanaisDeMensagens(CanaisDeMensagens canais);

    // Loads the catalogue again (also the refresh button).
    void carregar();
    // Switches a skill on or off through the account.
    void alternar(const Json& registro, bool ligar);
    // Opens the skill's sheet; completes when it closes.
    QCoro::Task<> fichaDaHabilidade(Json registro);

    // The connections tab: a provider's connect and disconnect flows (each completes when it
    // ends and reports through the rows' status and notices) and its sheet.
    QCoro::Task<> conectarProvedor(QString grupo);
    QCoro::Task<> desconectarProvedor(QString grupo);
    QCoro::Task<> fichaDoProvedor(habilidades_page::GrupoDeConexao grupo);
    // A connect or disconnect flow runs: every such control is held.
    bool conectando() const { return _conectando; }
    ConectoresOficiais* conectoresOficiais() const { return _conectoresOficiais; }
    QString statusDaConexao(const QString& chave) const { return _statusDaConexao.value(chave); }
    bool erroDaConexao(const QString& chave) const { return _erroDaConexao.value(chave); }

    int abaAtual() const;
    void mostrarAba(int aba);
    const QList<Json>& catalogo() const { return _catalogo; }
    bool carregando() const { return _carregando; }
    QString erro() const { return _erro; }
    QString alternando() const { return _alternando; }
    QString filtroDe(const QString& categoria) const {
        return _filtros.value(categoria, QStringLiteral("todos"));
    }
    void definirFiltro(const QString& categoria, const QString& filtro);
    QString textoDaBusca() const;
    // The tabs' counts, in order.
    QList<int> contagens() const;

Q_SIGNALS:
    // The MCP tab's search or filter changed (its list reads them).
    void buscaOuFiltroMudou();
    void catalogoMudou();

private:
    QCoro::Task<> _carregar(quint64 geracao);
    QCoro::Task<> _alternar(Json registro, bool ligar);
    void _guardar(const Json& resposta);
    void _redesenhar();
    void _montarAba(int indice);
    QWidget* _resumo(const QString& categoria, const QList<Json>& registros) const;
    QWidget* _filtrosDaAba(const QString& categoria);
    QWidget* _linhaDeHabilidade(const Json& registro);
    QWidget* _cartaoDeHabilidade(const Json& registro);
    QWidget* _linhaDeConexao(const habilidades_page::GrupoDeConexao& grupo);
    // Loads the catalogue again without the loading state; throws what failed.
    QCoro::Task<> _recarregarCatalogo();
    void _marcarConexao(const QString& chave, const QString& texto, bool avisar = false, bool erro = false);
    QCoro::Task<bool> _acompanharConexao(std::function<QString(const Json&)> interpretar,
                                         std::function<QCoro::Task<Json>()> pedir, QString chave,
                                         qint64 limiteMs = 180'000);
    QCoro::Task<> _conectarPeloNavegador(bool github);
    QCoro::Task<> _conectarWhatsapp();
    QCoro::Task<> _conectarWhatsappApi();
    QCoro::Task<> _conectarWhatsappCoexistencia();
    QCoro::Task<> _conectarBanco();
    QCoro::Task<> _conectarEmailPrivado();
    QCoro::Task<> _conectarMeta();
    QCoro::Task<> _desconectarMeta();
    // The frame every connect flow runs in: held controls, and a failure marked under its key.
    void _abrirQuadro();
    static void _fecharQuadro(QPointer<HabilidadesPage> eu, const QString& chave, std::exception_ptr falha);
    QString _categoriaDaAba(int indice) const;

    Servicos _s;
    Opcoes _o;
    QList<Json> _catalogo;
    bool _carregando = true;
    QString _erro;
    QString _alternando;
    QHash<QString, QString> _filtros;
    // Each load and switch takes the next number; only the newest one's answer is kept.
    quint64 _geracao = 0;
    QLineEdit* _buscaPropria = nullptr;
    QList<QPushButton*> _abas;
    QStackedWidget* _pilha = nullptr;
    QList<QVBoxLayout*> _colunas;
    QWidget* _listaMcp = nullptr;
    // Below the provider rows while no search is typed.
    ConectoresOficiais* _conectoresOficiais = nullptr;
    bool _conectando = false;
    QHash<QString, QString> _statusDaConexao;
    QHash<QString, bool> _erroDaConexao;
};

// The modal sheet of one skill: its state, description, detail, permissions and reason.
class FichaDaHabilidade : public QDialog {
    Q_OBJECT
public:
    // `podeAlternar`: no switch request runs now.
    FichaDaHabilidade(const Json& registro, bool podeAlternar, QWidget* pai = nullptr);
    // Pressed the switch button (the sheet closed for it).
    bool pediuAlternar() const { return _pediuAlternar; }

private:
    bool _pediuAlternar = false;
};
