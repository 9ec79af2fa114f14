/*
 * Turns a file reference as written in text, such as a link target or a path with a line number,
 * into a plain path, and can confine it to a project folder. caminhoDaReferencia peels off
 * wrappers, scheme, query, fragment and line suffix, and gives none for what is not a local file.
 * referenciaDentroDoProjeto builds on it, makes the path absolute against the root and returns it
 * only when it lies under that root.
 */
#include "core/ferramentas/referencia_arquivo.h"

#include "core/nucleo/cerca.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace referencia_arquivo {

namespace {
// "C:", "C:/x" and "C:\x" match; "C:x" does not, because a slash has to follow the colon.
bool temLetraDeUnidade(const QString& t) {
    return t.size() >= 2 && t[0].isLetter() && t[0].unicode() < 128 && t[1] == u':' &&
           (t.size() == 2 || t[2] == u'/' || t[2] == u'\\');
}
// Percent-decoded, or as written when the encoding is broken.
QString decodificado(const QString& t) {
    static const QRegularExpression quebrado(u"%(?![0-9A-Fa-f]{2})"_qs);
    if (quebrado.match(t).hasMatch()) return t;
    const QByteArray bytes = QByteArray::fromPercentEncoding(t.toUtf8());
    const QString r = QString::fromUtf8(bytes);
    // Escapes can be well formed and still not give UTF-8, as with "%FF"; the text is then kept as
    // written.
    return r.contains(QChar::ReplacementCharacter) ? t : r;
}
QString semLinha(QString t) {
    // Drops a line and an optional column: "src/a.cpp:12:5" becomes "src/a.cpp".
    static const QRegularExpression sufixo(u":\\d+(?::\\d+)?$"_qs);
    t.remove(sufixo);
    return t;
}
} // namespace

std::optional<QString> caminhoDaReferencia(const QString& referencia) {
    QString t = referencia.trimmed();
    if (t.startsWith(u'<') && t.endsWith(u'>') && t.size() >= 2) t = t.mid(1, t.size() - 2).trimmed();
    if (t.isEmpty()) return std::nullopt;
    for (const QChar c : t)
        if (c.unicode() < 0x20) return std::nullopt;
    // "/C:/x", the path form of a file address, loses its leading slash.
    if (t.size() >= 3 && t[0] == u'/' && temLetraDeUnidade(t.mid(1))) t = t.mid(1);
    QString caminho;
    // Tested before QUrl sees the text, which would take the drive letter for a scheme.
    if (temLetraDeUnidade(t)) {
        caminho = decodificado(t);
    } else {
        if (t.startsWith(u"//"_qs) || t.startsWith(u"\\\\"_qs)) return std::nullopt;
        const QUrl url(t, QUrl::TolerantMode);
        if (!url.isValid() || !url.host().isEmpty()) return std::nullopt;
        if (!url.scheme().isEmpty()) {
            if (url.scheme().compare(u"file"_qs, Qt::CaseInsensitive) != 0) return std::nullopt;
            caminho = url.toLocalFile();
        } else {
            // Cut at whichever mark comes first, and before decoding, so "%23" survives as a "#"
            // in the file name.
            qsizetype corte = t.size();
            for (const QChar c : {QChar(u'#'), QChar(u'?')}) {
                const qsizetype i = t.indexOf(c);
                if (i >= 0) corte = qMin(corte, i);
            }
            caminho = decodificado(t.left(corte));
        }
    }
    caminho = semLinha(caminho);
    if (caminho.isEmpty()) return std::nullopt;
    return caminho;
}

std::optional<QString> referenciaDentroDoProjeto(const QString& referencia, const QString& raiz) {
    const QString r = raiz.trimmed();
    if (!r.startsWith(u'/') || r.contains(u'\\')) return std::nullopt;
    const auto caminho = caminhoDaReferencia(referencia);
    if (!caminho || temLetraDeUnidade(*caminho)) return std::nullopt;
    const QString base = QDir::cleanPath(r);
    // Cleaning resolves ".." before the comparison: with base "/p", "../x" becomes "/x" and is
    // judged as that.
    const QString alvo = QDir::cleanPath(caminho->startsWith(u'/') ? *caminho : base + u'/' + *caminho);
    if (nucleo::Cerca::sob(base, alvo)) return alvo;
    return std::nullopt;
}

} // namespace referencia_arquivo
