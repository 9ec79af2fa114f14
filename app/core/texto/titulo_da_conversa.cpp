#include "core/texto/titulo_da_conversa.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace titulo_da_conversa {

QString semMarcasDeMarkdown(const QString& linha) {
    // Block marks may pile up ("> ## Título", "- **x**").
    static const QRegularExpression inicioDeBloco(uR"(^\s{0,3}(?:#{1,6}(?=\s|$)|>|[-*+](?=\s))\s*)"_s);
    static const QRegularExpression fechoDoTitulo(uR"(\s+#+\s*$)"_s);
    static const QRegularExpression imagemOuLink(uR"(!?\[([^\]]*)\]\([^)]*\))"_s);
    static const QRegularExpression marcaDupla(uR"((\*\*|__|~~)(?=\S)(.+?)(?<=\S)\1)"_s);
    static const QRegularExpression codigo(uR"(`+([^`]+)`+)"_s);
    // A single * or _ marks emphasis only when it is not inside a word (snake_case stays).
    static const QRegularExpression marcaSimples(uR"((?<![\w*_])([*_])(?=\S)(.+?)(?<=\S)\1(?![\w*_]))"_s);
    QString t = linha.trimmed();
    for (qsizetype antes = -1; antes != t.size();) {
        antes = t.size();
        t.remove(inicioDeBloco);
    }
    t.remove(fechoDoTitulo);
    t.replace(imagemOuLink, u"\\1"_s);
    t.replace(codigo, u"\\1"_s);
    t.replace(marcaDupla, u"\\2"_s);
    t.replace(marcaSimples, u"\\2"_s);
    return t.trimmed();
}

} // namespace titulo_da_conversa
