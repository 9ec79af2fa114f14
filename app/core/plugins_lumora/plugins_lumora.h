#pragma once

// The installed plugins: the catalogue file "plugins/catalogo.json" in Application Support.
// Installing validates the manifest against the components of this device and adds the
// plugin's own MCP servers to the registry, switched off; a plugin is always installed
// switched off and only a second validation switches it on.

#include "core/plugin_manifesto/plugin_manifesto.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class Mcp;
class ServidorMcp;

namespace plugins_lumora {
inline constexpr char kEsquema[] = "lumora.plugin-catalog.v1";
// The registry record of a plugin's server: switched off, no token, no command, confined to
// no project, 300 s per tool call.
ServidorMcp _criarServidorMcpPadrao(const DefinicaoServidorMcp& definicao);
} // namespace plugins_lumora

class CatalogoPluginsLumora : public QObject {
    Q_OBJECT
public:
    // The program's catalogue is the root's (`AppState::pluginsLumora()`, on the root's MCP
    // registry) and is handed down; tests make their own on a registry of their own. A
    // plugin's servers go into (and, on a refusal, out of) this registry.
    explicit CatalogoPluginsLumora(Mcp& mcp);

    // An unreadable file is copied aside and leaves the catalogue empty.
    QCoro::Task<> carregar();
    const QList<ManifestoPluginLumora>& itens() const { return _itens; }

    // Format errors: the problems joined by a space, or "Não instalei …" when the registry
    // refuses a server; a state error "Plugin já instalado: <id>.".
    QCoro::Task<ManifestoPluginLumora> instalar(ManifestoPluginLumora manifesto,
                                                ValidadorPluginLumora::Disponiveis disponiveis,
                                                QSet<QString> permissoes);
    // Its MCP servers stay in the registry.
    QCoro::Task<> remover(QString id);
    // Switching on validates again; "Plugin não encontrado: <id>." for an unknown id.
    QCoro::Task<> definirHabilitado(QString id, bool habilitado, ValidadorPluginLumora::Disponiveis disponiveis,
                                    QSet<QString> permissoes);

    QString arquivoParaTeste() const;

Q_SIGNALS:
    void mudou();

private:
    Mcp& _mcp;
    QCoro::Task<> _persistir(QList<ManifestoPluginLumora> itens);
    QList<ManifestoPluginLumora> _itens;
};
