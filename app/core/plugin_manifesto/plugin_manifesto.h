#pragma once

// A plugin manifest: a named, versioned bundle that references components of this device
// (skills, MCP servers, agent profiles, hooks), may bring up to five HTTPS MCP servers of its
// own, and declares permissions and platforms. Reading it, writing it, and the rules that
// decide whether it may be installed or switched on.

#include "core/base/json.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// In this order; stored by name.
enum class OrigemPlugin { lumora, conta, local, externo };
enum class TipoComponentePlugin { habilidade, mcp, agente, hook };

namespace plugin_manifesto {
QString nomeDe(OrigemPlugin origem);
QString nomeDe(TipoComponentePlugin tipo);
inline constexpr char kEsquema[] = "lumora.plugin.v1";
// The platform this desktop names itself by in "plataformas".
QString plataformaDesteAparelho();
// The twelve capacity keys of the permission policy, the known permission names.
const QSet<QString>& permissoesConhecidas();
} // namespace plugin_manifesto

struct ReferenciaComponentePlugin {
    TipoComponentePlugin tipo = TipoComponentePlugin::habilidade;
    QString id;

    // "tipo" a kind's exact name and a non-empty "id", else the format error "Referência de
    // componente inválida.".
    static ReferenciaComponentePlugin fromJson(const Json& objeto);
    Json toJson() const;
    // "<kind>:<id>", how duplicates are found.
    QString chave() const;
};

struct DefinicaoServidorMcp {
    QString slug;
    QString nome;
    QString url;
    QString descricao;

    // None for an empty slug or address.
    static std::optional<DefinicaoServidorMcp> fromJson(const Json& objeto);
    Json toJson() const;
};

struct ManifestoPluginLumora {
    QString id;
    QString nome;
    QString versao;
    OrigemPlugin origem = OrigemPlugin::externo;
    QString descricao;
    QString versaoMinimaLumora;
    QStringList plataformas;
    QStringList permissoes;
    QList<DefinicaoServidorMcp> mcpServidores;
    QString autor;
    QString site;
    QList<ReferenciaComponentePlugin> componentes;
    bool habilitado = false;

    // Format errors "Esquema de plugin incompatível.", "Origem inválida.", "Referência de
    // componente inválida.", or a list of the wrong type. With `importado` the manifest is
    // always read switched off; without it (the catalogue's own file) only a boolean true
    // switches it on.
    static ManifestoPluginLumora fromJson(const Json& objeto, bool importado = true);
    Json toJson() const;
    ManifestoPluginLumora copiarCom(bool habilitado) const;

private:
    // Each element's text form trimmed, empty ones dropped, repeats kept once.
    static QStringList _listaStrings(const Json* lista);
};

// The problems found, in the order the rules found them; none: valid.
struct ResultadoValidacaoPlugin {
    QStringList problemas;
    bool valido() const { return problemas.isEmpty(); }
};

class ValidadorPluginLumora {
public:
    using Disponiveis = QMap<TipoComponentePlugin, QSet<QString>>;
    static ResultadoValidacaoPlugin validar(const ManifestoPluginLumora& manifesto, const Disponiveis& disponiveis,
                                            const QSet<QString>& permissoesConhecidas);
};
