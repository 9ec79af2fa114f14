#pragma once

// Which stretches of a text are links. One token pattern serves three readers: splitting
// a plain text (people's messages) into plain and link parts, rewriting the destinations
// of a markdown text before the renderer reads it, and the bare addresses the markdown
// renderer links by itself. Code is never linkified: fences, inline code, indented lines
// and code inside block quotes keep their addresses as plain text. Only safe web links
// (http or https, a host, no user information) become links.

#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QUrl>
#include <optional>

namespace links_no_texto {

// One part of a split plain text: the characters shown and, for a link, its target.
struct ParteDoTexto {
    QString texto;
    std::optional<QString> url;
    bool operator==(const ParteDoTexto&) const = default;
};

// A stretch of quoted code: [inicio, fim) in UTF-16 code units.
using Faixa = QPair<qsizetype, qsizetype>;

// The parts of a plain text in order; never empty, neighbouring plain parts not merged.
QList<ParteDoTexto> partesComLinks(const QString& texto);

// The markdown text with destinations in angle brackets made acceptable to the renderer
// (and, with `arquivosLocais`, bracketed local paths turned into file addresses).
QString normalizarLinksMarkdown(const QString& texto, bool arquivosLocais = false);

// What one normalisation leaves for the next of a text that grows: the text read, its result,
// and a line start up to which that result holds whatever text follows.
struct LinksNormalizados {
    QString texto;
    QString saida;
    bool arquivosLocais = false;
    qsizetype corte = 0;
    qsizetype corteDaSaida = 0;
};

// The same as `normalizarLinksMarkdown`, reading again only what follows the point `guardado`
// keeps when `texto` goes on from the text it read; `guardado` then holds this reading.
QString normalizarLinksMarkdown(const QString& texto, bool arquivosLocais, LinksNormalizados& guardado);

// The address text for a local file path written as a markdown destination, or none.
std::optional<QString> destinoLocalMarkdown(const QString& destino);

// A bare address split into the link and the trailing punctuation that is not part of it.
QPair<QString, QString> separarSufixoDoLink(const QString& endereco);

// The host of an address in lower case without a leading "www.".
QString hostDoLink(const QUrl& uri);

// The bare web addresses the markdown renderer links (any letter case).
const QRegularExpression& padraoDoUrlCru();

// Private steps, public so each can be tested on its own.
const QRegularExpression& _tokensDeLink();
QList<Faixa> codigoCitadoParaTeste(const QString& texto);
QString _semPontuacaoFinal(const QString& texto);
bool _linkSeguro(const QString& texto);

} // namespace links_no_texto
