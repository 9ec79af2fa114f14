#pragma once

// Events of MCP connections and their scheduled reports: which servers can emit events, the
// strict readers of the account server's records (event types, subscriptions, notification
// preferences, reports and their schedules), the text normalisation and the schedule grammar
// of report orders written in a chat, and this device's time zone name.

#include "core/base/json.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

struct TipoDeEventoMcp {
    QString id, nome, descricao, severidadePadrao;

    static TipoDeEventoMcp fromJson(const Json& valor);
    Json toJson() const;
    bool operator==(const TipoDeEventoMcp&) const = default;
};

struct AssinaturaDeEventos {
    QString id, conexaoSlug, estado;
    QStringList tipos;

    static AssinaturaDeEventos fromJson(const Json& valor);
    Json toJson() const;
    bool operator==(const AssinaturaDeEventos&) const = default;
};

// The account's notification preferences for one server; built without values it is the
// default: nothing switched off, no mute, no quiet hours, no recipients.
struct PreferenciasDeEventos {
    QStringList tiposDesligados;
    std::optional<QDateTime> silenciadoAte; // UTC
    std::optional<int> descansoInicio;      // minutes after midnight, 0-1439
    std::optional<int> descansoFim;
    // Person id to whether they receive the notices, in the order read.
    QList<std::pair<QString, bool>> destinatarios;

    static PreferenciasDeEventos fromJson(const Json& valor);
    Json toJson() const;
    bool operator==(const PreferenciasDeEventos&) const = default;
};

// What the events panel and the card show for one server.
struct DadosEventosMcp {
    QList<TipoDeEventoMcp> tipos;
    QList<AssinaturaDeEventos> assinaturas; // this server's only
    QList<std::pair<QString, QString>> pessoas; // id, display name
    std::optional<PreferenciasDeEventos> preferencias;

    PreferenciasDeEventos prefs() const { return preferencias.value_or(PreferenciasDeEventos{}); }
    bool ligado() const;
    QList<TipoDeEventoMcp> tiposAtivos() const;
    QStringList nomesDestinatarios() const;
};

// A report's schedule. Building one checks nothing; the reader and the grammar guard ranges.
struct AgendaDeRelatorio {
    QString freq; // "diaria", "semanal" or "mensal"
    QList<int> diasSemana; // 0 = Monday … 6 = Sunday
    std::optional<int> diaMes;
    int hora = 0;
    int minuto = 0;

    static AgendaDeRelatorio fromJson(const Json& valor);
    Json toJson() const;
    // One line in the language ("ja", "en", "es", else Portuguese).
    QString descrever(const QString& idioma) const;
    bool operator==(const AgendaDeRelatorio&) const = default;
};

struct RelatorioProgramado {
    QString id, conexaoSlug, nome, pedido;
    AgendaDeRelatorio agenda;
    QString fuso;
    bool pausado = false;
    std::optional<QString> motivo;

    static RelatorioProgramado fromJson(const Json& valor);
    Json toJson() const;
};

// A report order read from a chat message: "criar", "pausar", "retomar" or "remover"; the text
// (for "criar" the request in the person's words, else the report's name as typed) and, for
// "criar", the schedule.
struct PedidoDeRelatorioNoChat {
    QString acao;
    QString texto;
    std::optional<AgendaDeRelatorio> agenda;

    bool operator==(const PedidoDeRelatorioNoChat&) const = default;
};

namespace mcp_eventos {

inline constexpr char kDadosInvalidos[] = "Eventos MCP: dados inválidos.";

// The server offers the four tools that events need.
bool mcpCompativelComEventos(const QStringList& nomesDasFerramentas);

// Strict readers; each throws json::ErroDeFormato "Eventos MCP: dados inválidos.".
const Json& objetoEventoMcp(const Json& valor);
QString _texto(const Json& valor);
QStringList _textos(const Json& valor);
qint64 _inteiro(const Json& valor, qint64 menor, qint64 maior);
std::optional<int> _horario(const Json& valor);
QString _descricao(const Json& valor);

// "09:05" for 545; none for none.
std::optional<QString> horarioDeEventoMcp(std::optional<int> minutos);

// Trimmed of white space, lower-cased, then folded through the table: accents and other
// marks gone, odd spaces made plain, digits of any script made ASCII.
QString normalizar(const QString& texto);

// A whole text read as a schedule; none when it is no schedule.
std::optional<AgendaDeRelatorio> interpretarAgenda(const QString& texto);

// None unless the text is an order about a report; a text with a question mark never is.
std::optional<PedidoDeRelatorioNoChat> reconhecerPedidoDeRelatorio(const QString& texto);

} // namespace mcp_eventos

namespace mcp_eventos_normalizacao {

// Replacement text -> every character it replaces, as generated from the character database.
struct Dobra {
    const char32_t* para;
    const char32_t* de;
};
const QList<Dobra>& normalizacoesDeAgendaMcp();
// The per-character form, built once.
const QHash<char32_t, QString>& mapaDeNormalizacao();

} // namespace mcp_eventos_normalizacao

namespace mcp_eventos_fuso {

// "UTC" unless the offset is whole hours from -12 to +14 other than 0; else the IANA Etc
// zone, whose sign is inverted ("Etc/GMT-3" for three hours east).
QString fusoPorDeslocamentoMcp(int segundosAFrenteDeUtc);

// The zone named by where "/etc/localtime" points, else "/etc/timezone", else the one made
// from the current offset. The paths and the offset can be given (tests).
QString fusoDoAparelhoMcp(const QString& localtime, const QString& timezone, int segundosAFrenteDeUtc);
QString fusoDoAparelhoMcp();

} // namespace mcp_eventos_fuso
