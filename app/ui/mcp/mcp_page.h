#pragma once

// The MCP page (Habilidades in the account menu): the configured servers, each with its switch,
// rename and removal, and the MCP store,
// whose offered items are added with one action — a managed npm package through the install
// dialog first, a remote server by its address, a local item that is not reviewed only once
// the person read its command and said yes.

#include "core/mcp/mcp.h"
#include "core/mcp/mcp_loja.h"
#include "ui/mcp/mcp_eventos_painel.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

class McpPage : public QWidget {
    Q_OBJECT
public:
    struct Servicos {
        // The configured servers, in their order.
        std::function<QList<ServidorMcp>()> servidores;
        // The account service's base URL the store is fetched from.
        std::function<QString()> baseDaLoja;
        std::function<QCoro::Task<ResultadoLojaMcp>(QString)> buscarLoja;
        // Adds and connects a server; the error text, or none.
        std::function<QCoro::Task<std::optional<QString>>(ServidorMcp)> adicionar;
        // Runs the install dialog for a managed package; the command, or none.
        std::function<std::optional<QString>(QWidget*, const ItemDaLojaMcp&, const QString&)> instalar;
        // Shows a not-reviewed item's exact command and asks whether it may run here; none
        // refuses.
        std::function<bool(QWidget*, const ItemDaLojaMcp&, const QString&)> confirmarComando;
        // A server's tool names: servers with the event tools get the notifications card.
        std::function<QStringList(const ServidorMcp&)> ferramentasDe;
        std::optional<ServicosDeEventosMcp> eventos;
        CartaoEventosDoMcp::Abrir abrirEventos;
        // A configured server's switch, new name and removal (its process and vault entry go).
        std::function<QCoro::Task<>(ServidorMcp, bool)> alternar;
        std::function<QCoro::Task<std::optional<ServidorMcp>>(ServidorMcp, QString)> renomear;
        std::function<QCoro::Task<>(ServidorMcp)> remover;
        // Asks for a server's new name, starting from the current one; none when given up.
        std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString)> pedirNome;
    };

    explicit McpPage(Servicos servicos, QWidget* pai = nullptr);
    // The program's own services (the registry, the store at the account's address, the
    // system dialogs); doSistema builds the page on them.
    static Servicos servicosDoSistema();
    static McpPage* doSistema();
    // The system's `confirmarComando`: a warning with the command as plain text; true only for
    // "Adicionar e rodar".
    static bool confirmarComandoNaoRevisado(QWidget* pai, const ItemDaLojaMcp& item, const QString& comando);

    void carregarLoja();
    // Builds the server list again when a server, its switch or its event tools changed.
    void atualizarServidores();
    void adicionarDaLoja(const ItemDaLojaMcp& item);
    // The controls of a configured server's row.
    void alternarServidor(const ServidorMcp& servidor, bool ligado);
    void renomearServidor(const ServidorMcp& servidor);
    void removerServidor(const ServidorMcp& servidor);
    QString textoDoEstado() const { return _ultimoEstado; }
    bool carregando() const { return _carregando; }

private:
    void _montarServidores();
    void _montarLoja(const ResultadoLojaMcp& r);
    void _mostrar(const QString& texto, bool erro);

    Servicos _s;
    QVBoxLayout* _servidores = nullptr;
    QVBoxLayout* _loja = nullptr;
    QLabel* _estado = nullptr;
    QString _ultimoEstado;
    QString _assinaturaDosServidores;
    bool _carregando = false;
};
