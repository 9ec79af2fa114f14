#pragma once

// Agents found in other tools' files: the record of one found agent or reference, its rule
// sources and the result of a walk or a whole search; and the pure text rules the walk applies
// to what the readers return (stable ids, safe names, front-matter fields and tool lists, MCP
// server names in JSON and TOML configuration files, the redaction of rule texts). Nothing
// here touches files or the network.

#include "core/projetos/projeto.h"
#include "llm/perfis_agente.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One rule source: its path relative to the searched root ("/" separators) and its text,
// already redacted.
struct FonteDeRegras {
    QString caminho;
    QString texto;
    bool operator==(const FonteDeRegras&) const = default;
};

// One found agent or reference; built once, never changed.
struct AgenteEncontrado {
    // 24 lower-case hexadecimal characters; the key a search de-duplicates by.
    QString id;
    QString nome;
    // "PC", "VPS" or "MCP".
    QString origem;
    // The folder the agent belongs to; none for MCP names and host services.
    std::optional<Projeto> projeto;
    // Parent folders' sources first.
    QList<FonteDeRegras> fontes;
    QStringList ferramentas;
    // The slug of a configured MCP server; empty otherwise.
    QString mcpSlug;
    // Found, but cannot become a profile here (configuration names, host services, servers
    // switched off).
    bool referencia = false;
    // An extra line: for MCP names read from a file, that file's full path.
    QString detalhe;

    // Every source as "## <path>" and its text, joined by a blank line; past 60,000
    // characters cut there, with the cut notice.
    QString regras() const;
    // The card's summary: the first three meaningful lines of the sources, front matter and
    // Markdown marks left out.
    QString resumo() const;
    // The agent profile "Usar este agente" saves, filed under `conta`, stamped `agoraMs`.
    PerfilAgente perfil(const QString& conta, qint64 agoraMs) const;
};

// What one walk or a whole search found.
struct ResultadoDescoberta {
    QList<AgenteEncontrado> agentes;
    // Stopped early or reached a budget.
    bool parcial = false;
    // Listings and reads that failed with an error.
    int falhas = 0;
};

namespace descoberta {

inline constexpr int kLimiteDasRegras = 60'000;
inline constexpr char16_t kAvisoDeCorte[] = u"\n\n[… regras cortadas no limite]";
inline constexpr qint64 kCorDoPerfil = 0xFF59DDAA;

// Lower-case hex SHA-256 of the UTF-8 of `a`, a NUL and `b`: its first 24 characters.
QString idDeAgente(const QString& a, const QString& b);
// 1 to 100 characters, each a letter, a digit, "_", a space, ".", "@", "(", ")" or "-".
bool nomeSeguro(const QString& nome);
// A folder entry's name that is not empty, "." nor "..", and holds no "/", "\" or NUL.
bool _segmentoSeguro(const QString& nome);
// One front-matter field, trimmed and without one pair of quotes; empty when absent.
QString _campo(const QString& texto, const QString& chave);
// The tool names of an agent file: the front matter's "tools", else a block list under
// "tools:"; safe names only, no repeats, at most 40.
QStringList _ferramentas(const QString& texto);
// The MCP server names of a configuration file (TOML or JSON): names only, never commands,
// arguments or values; safe names, no repeats, at most 80.
QStringList nomesMcp(const QString& texto, bool toml);
// The rule text with its secrets and addresses' private parts taken out (the redactor's rules
// for found agents).
QString redigirRegras(const QString& texto);

} // namespace descoberta
