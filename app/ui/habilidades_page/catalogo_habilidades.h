#pragma once

// The skill catalogue the account server offers: its records read from a reply and
// normalised, the filters and search of the skills page, the display state and texts of a
// skill, and the rule that ties a skill to one of the person's MCP servers.

#include "core/base/json.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class ServidorMcp;

namespace habilidades_page {

inline constexpr char16_t kHabilidade[] = u"habilidade";
inline constexpr char16_t kConexao[] = u"conexao";
inline constexpr char16_t kMcp[] = u"mcp";

// One in-house MCP server's skill: the skill id, the server's slug and identities that also
// name that server.
struct HabilidadeDaCasa {
    const char16_t* id;
    const char16_t* slug;
    QStringList apelidos;
};
const QList<HabilidadeDaCasa>& habilidadesDaCasa();

// The reply's "data" as records; none or null is empty. Throws json::ErroDeFormato when it is
// not a list of objects.
QList<Json> registrosDaResposta(const Json& resposta);
// Drops "zu", marks the in-house MCP skills and files the database reader under connections.
QList<Json> normalizarCatalogoHabilidades(const QList<Json>& registros);
// The catalogue as it is written to the home folder: a JSON list indented by two spaces.
QString textoDoCatalogo(const QList<Json>& catalogo);

// A boolean key counts only when exactly true.
bool sim(const Json& registro, const char* chave);
// A key's text form; empty when absent.
QString textoDe(const Json& registro, const char* chave);
// "categoria", "habilidade" when absent.
QString categoriaDe(const Json& registro);
// The trimmed, lower-cased search is empty or inside the lower-cased text.
bool corresponde(const QString& busca, const QString& texto);
// What the search reads of a record: "nome", "descricao" and "conta".
QString textoDeBusca(const Json& registro);
// Whether the record passes a filter key ("ativas", "disponiveis", "conectado",
// "desconectado"; any other keeps every record).
bool passaFiltro(const QString& filtro, const Json& registro);
// A category's filter chips: (key, Portuguese label).
QList<std::pair<QString, QString>> filtrosDe(const QString& categoria);

enum class EstadoDaHabilidade { integrada, ligada, disponivel, indisponivel };
EstadoDaHabilidade estadoDe(const Json& registro);
// The untranslated label of a display state.
QString rotuloDoEstado(EstadoDaHabilidade estado);
// The untranslated detail text of a skill id.
QString detalheDaHabilidade(const QString& id);
// The untranslated label of a permission key; an unknown key as it comes.
QString rotuloCapacidade(const QString& chave);

// The lower-cased text with every run outside a-z/0-9 turned into one "_", none at both ends.
QString identidadeMcp(const QString& texto);
// The slug of the MCP server that serves the skill, or none.
std::optional<QString> servidorMcpDaHabilidade(const Json& registro);
bool habilidadePertenceAoServidorMcp(const Json& registro, const ServidorMcp& servidor);

} // namespace habilidades_page

// The last normalised catalogue of any skills page, for the screens that show what is on.
class UltimoCatalogoDeHabilidades : public QObject {
    Q_OBJECT
public:
    const QList<Json>& valor() const { return _valor; }
    void definir(QList<Json> catalogo);

Q_SIGNALS:
    void mudou();

private:
    QList<Json> _valor;
};
