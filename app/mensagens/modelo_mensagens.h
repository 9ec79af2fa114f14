#pragma once

// A WhatsApp message template's rules as the create page and the campaign screen check them
// before anything goes to Meta's review: the numbered variables of a body, the name as it is
// sent, and the first rule a new template breaks. Meta stays the authority: a template that
// passes here may still come back rejected.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace modelo_mensagens {

// The distinct numbers of the "{{ n }}" variables of a body, ascending. A number too large
// for 64 bits is no variable.
QList<qint64> variaveisDoModelo(const QString& texto);

// The name as typed, made into what is sent: trimmed, lower case, accents dropped, runs of
// blanks and hyphens as one "_", anything else but a-z, 0-9 and "_" removed, runs of "_" as
// one. Possibly empty.
QString nomeDeModeloNormalizado(const QString& nome);

// The Portuguese message of the first rule a new template breaks (untranslated), or none.
std::optional<QString> problemaDoModelo(const QString& nome, const QString& texto, const QString& cabecalho,
                                        const QString& rodape, const QStringList& exemplos);

// The body with example i in place of every "{{ i }}" (i from 1), trimmed, or "{{i}}" again
// when that example is blank. One pass over the body: an example that itself holds "{{2}}"
// stays as written, as the template will show it.
QString previaDoModelo(const QString& texto, const QStringList& exemplos);

} // namespace modelo_mensagens
