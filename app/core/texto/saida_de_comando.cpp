#include "core/texto/saida_de_comando.h"

#include <QRegularExpression>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace saida_de_comando {

QString decodificarSaidaDeComando(const QByteArray& bytes) {
    // Qt's decoder replaces malformed sequences and says it did: the strict reading failed.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8.decode(bytes);
    return texto;
}

QString textoLegivelDoPowerShell(const QString& texto) {
    if (!texto.contains(u"#< CLIXML"_s)) return texto;
    static const QRegularExpression registro(u"<S S=\"Error\">(.*?)</S>"_s,
                                             QRegularExpression::DotMatchesEverythingOption);
    QString junto;
    for (auto it = registro.globalMatch(texto); it.hasNext();) {
        QString m = it.next().captured(1);
        m.replace(u"_x000D__x000A_"_s, u"\n"_s);
        m.replace(u"_x000A_"_s, u"\n"_s);
        m.replace(u"&lt;"_s, u"<"_s);
        m.replace(u"&gt;"_s, u">"_s);
        m.replace(u"&quot;"_s, u"\""_s);
        m.replace(u"&apos;"_s, u"'"_s);
        m.replace(u"&amp;"_s, u"&"_s);
        junto += m;
    }
    return junto.trimmed().isEmpty() ? texto : junto;
}

} // namespace saida_de_comando

namespace terminal {

QString aspasDeShell(const QString& texto) {
    QString t = texto;
    t.replace(u"'"_s, u"'\\''"_s);
    return u'\'' + t + u'\'';
}

} // namespace terminal
