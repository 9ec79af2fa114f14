#pragma once

// The customer-service layer of one channel account as the app reads it: the snapshot the
// account's route answers (configuration, canned replies, macros, labels, articles, the
// attachments catalogue, companies and one record per conversation), the inbox filter built
// from the records of every loaded account, and the small rules over them (lists of maps,
// the composer's "/" shortcuts, a label's colour). Records stay the server's maps; keys this
// code does not read travel on untouched.

#include "core/base/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

enum class PrioridadeAtendimentoConversa { baixa, normal, alta, urgente };
enum class EstadoAtendimentoConversa { aberta, resolvida, adiada };

namespace atendimento_modelos {
// The wire names ("baixa", …, "aberta", …).
QString nome(PrioridadeAtendimentoConversa p);
QString nome(EstadoAtendimentoConversa e);
// The diagnostics form: the enumeration's name, "." and the value's
// ("PrioridadeAtendimentoConversa.urgente").
QString diagnostico(PrioridadeAtendimentoConversa p);
QString diagnostico(EstadoAtendimentoConversa e);
// Every element of a list that is a map, in order; anything that is not a list gives none.
QList<Json> mapas(const Json& valor);
// "#RRGGBB" (either case) as an opaque 0xFFRRGGBB; any other text gives none.
std::optional<quint32> corDeEtiqueta(const QString& cor);
// The record part of the inbox filter: the label (when given) among the record's, its
// lateness when `atrasadas`, and with `adiadas` whether it is snoozed.
bool atendeFiltro(const Json& registro, const QString& etiqueta, bool adiadas = false,
                  bool atrasadas = false);
} // namespace atendimento_modelos

// The snapshot of one account, never changed once built. Fails with a format error when
// "config" or "empresa" is present and not a map.
class RetratoAtendimento {
public:
    explicit RetratoAtendimento(const Json& resposta);

    Json config = Json::object();
    Json empresa = Json::object();
    bool podeAdministrar = false;
    QList<Json> respostas, macros, etiquetas, artigos, anexos, empresas, conversas;
    // The answer as it came, for whoever passes it on.
    const Json& bruto() const { return _bruto; }

    // The record of a contact, or none.
    std::optional<Json> conversa(const QString& contato) const;
    // The composer's suggestions: with a text "/" + prefix and no blank, the first 6 canned
    // replies whose shortcut begins with the lowercased prefix.
    QList<Json> atalhos(const QString& texto) const;

private:
    Json _bruto;
    QHash<QString, qsizetype> _porContato;
};

// The inbox's filter value: every record of every loaded account ("<account>|<id>"), the
// chosen view ("", "atrasadas", "adiadas", "importante"), label and the label's account.
struct FiltroAtendimento {
    QHash<QString, Json> registros;
    QString visao;
    QString etiqueta;
    QString conta;

    bool ativo() const { return !visao.isEmpty() || !etiqueta.isEmpty(); }
    // Whether the inbox shows the conversation; `comConcluidas`: the tab shown includes
    // finished conversations.
    bool incluir(const QString& contaId, const QString& contato, bool comConcluidas) const;
};
