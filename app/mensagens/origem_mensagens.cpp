#include "mensagens/origem_mensagens.h"

#include <QRegularExpression>
#include <QUrl>

namespace origem_mensagens {

QString hostDaOrigem(const QString& texto) {
    QString t = texto.trimmed();
    if (t.isEmpty()) return {};
    for (const QChar c : t)
        if (c.isSpace()) return {};
    if (!t.contains(u"://")) t.prepend(u"https://");
    const QUrl url(t, QUrl::StrictMode);
    if (!url.isValid()) return {};
    const QString esquema = url.scheme().toLower();
    if (esquema != u"http" && esquema != u"https") return {};
    if (!url.userInfo().isEmpty() || t.mid(t.indexOf(u"://") + 3).section(u'/', 0, 0).contains(u'@'))
        return {};
    const QString host = url.host();
    if (!host.contains(u'.') || host.contains(u'*')) return {};
    return host.toLower();
}

QStringList dominiosDaOrigem(const Json& valor) {
    QStringList r;
    if (!valor.is_array()) return r;
    for (const Json& item : valor) {
        if (!item.is_string()) continue;
        const QString host = hostDaOrigem(json::qs(item));
        if (!host.isEmpty() && !r.contains(host)) r << host;
    }
    return r;
}

QString hostDaNotaDoSite(const QString& nota) {
    static const QString inicio = QStringLiteral("Visitante do site · ");
    static const QRegularExpression pagina(QStringLiteral("(?:^| · )página: (https?://[^\\s·]+)"));
    if (!nota.startsWith(inicio)) return {};
    const auto m = pagina.match(nota);
    if (!m.hasMatch()) return {};
    return hostDaOrigem(m.captured(1));
}

QString nomeDaOrigem(const QString& apelido, const QString& canal, const QString& nomeDaOrigem,
                     const QString& dica, const QString& hostDoSite) {
    if (canal == u"site") {
        if (const QString h = hostDaOrigem(hostDoSite); !h.isEmpty()) return h;
        if (const QString h = hostDaOrigem(apelido); !h.isEmpty()) return h;
        static const QRegularExpression caminho(QStringLiteral("[?#]|(?:^|\\s)\\S*[/\\\\]\\S+"));
        static const QRegularExpression credenciais(QStringLiteral("(?:^|\\s)[^\\s@]+:[^\\s@]*@"));
        static const QRegularExpression esquema(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*:(?:[^\\s]|$)"));
        const QString a = apelido.trimmed();
        if (a.contains(u"://") || caminho.match(a).hasMatch() || credenciais.match(a).hasMatch() ||
            esquema.match(a).hasMatch())
            return {};
        return a;
    }
    QString nome = nomeDaOrigem.trimmed();
    if (nome.isEmpty()) nome = apelido.trimmed();
    const QString d = dica.trimmed();
    if (!d.isEmpty() && !nome.contains(d)) nome += u" · " + d;
    return nome;
}

QString rotuloUnico(const QString& base, qint64 contagem, QSet<QString>& usados, const QString& extra) {
    const QString e = extra.trimmed();
    QString b = base;
    if (usados.contains(b) && !e.isEmpty() && !b.contains(e)) b = b + u" · " + e;
    QString candidato = b;
    for (int n = 2; usados.contains(candidato); ++n)
        candidato = b + u" #" + QString::number(n);
    usados.insert(candidato);
    return candidato + u" (" + QString::number(contagem) + u')';
}

} // namespace origem_mensagens
