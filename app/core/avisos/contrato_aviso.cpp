#include "core/avisos/contrato_aviso.h"

#include "core/base/erros.h"

#include <QRegularExpression>
#include <QStringList>

namespace contrato_aviso {

namespace {
QString primeiroCaractere(const QString& palavra) {
    const QList<uint> pontos = palavra.toUcs4();
    if (pontos.isEmpty()) return {};
    const char32_t ponto = pontos.first();
    return QString::fromUcs4(&ponto, 1);
}

QString codificarSegmentos(const QStringList& segmentos) {
    QStringList r;
    for (const QString& s : segmentos)
        r << QString::fromLatin1(s.toUtf8().toPercentEncoding("!$&'()*+,;=:@"));
    return r.join(u'/');
}
} // namespace

QString iniciaisDoAviso(const QString& nome) {
    static const QRegularExpression brancos(QStringLiteral("\\s+"));
    const QStringList palavras = nome.trimmed().split(brancos, Qt::SkipEmptyParts);
    if (palavras.isEmpty()) return QStringLiteral("L");
    QString r = primeiroCaractere(palavras.first());
    if (palavras.size() >= 2) r += primeiroCaractere(palavras.last());
    return r.toUpper();
}

QString urlDeArquivoParaTeste(const QString& caminho) {
    QString p = caminho;
    p.replace(u'\\', u'/');
    static const QRegularExpression unidade(QStringLiteral("^[A-Za-z]:/"));
    if (p.startsWith(u"//")) {
        // A share: the server is the authority.
        const QStringList partes = p.mid(2).split(u'/');
        if (partes.size() < 2 || partes.first().isEmpty()) return {};
        return QStringLiteral("file://") + partes.first() + u'/' + codificarSegmentos(partes.mid(1));
    }
    if (unidade.match(p).hasMatch())
        return QStringLiteral("file:///") + p.left(2) + u'/' + codificarSegmentos(p.mid(3).split(u'/'));
    if (p.startsWith(u'/')) return QStringLiteral("file:///") + codificarSegmentos(p.mid(1).split(u'/'));
    return {};
}

QString _escaparXml(const QString& texto) {
    QString r;
    r.reserve(texto.size());
    for (const QChar c : texto) {
        const ushort u = c.unicode();
        if (u <= 0x08 || u == 0x0B || u == 0x0C || (u >= 0x0E && u <= 0x1F)) continue;
        r += c;
    }
    r.replace(u'&', QStringLiteral("&amp;"));
    r.replace(u'<', QStringLiteral("&lt;"));
    r.replace(u'>', QStringLiteral("&gt;"));
    r.replace(u'"', QStringLiteral("&quot;"));
    r.replace(u'\'', QStringLiteral("&apos;"));
    return r;
}

QString xmlDoToast(const QString& caminhoImagem, const QString& texto, const QString& titulo) {
    const QString url = urlDeArquivoParaTeste(caminhoImagem);
    if (url.isEmpty()) throw ErroDeArgumento(QStringLiteral("Avatar precisa ser um arquivo local"));
    return QStringLiteral(
               "<toast><visual><binding template=\"ToastGeneric\"><image placement=\"appLogoOverride\""
               " hint-crop=\"circle\" src=\"") +
           _escaparXml(url) + QStringLiteral("\"/><text>") + _escaparXml(titulo) +
           QStringLiteral("</text><text>") + _escaparXml(texto) +
           QStringLiteral("</text></binding></visual></toast>");
}

} // namespace contrato_aviso
