#include "core/documentos/leitura_pagina.h"

#include "core/rede/transport_http.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QRegularExpression>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace leitura_pagina {

QCoro::Task<QString> _corpo(transport::RespostaHttp& resposta) {
    QByteArray bytes;
    bool grandeDemais = false;
    QCORO_FOREACH(const QByteArray& pedaco, resposta.pedacos()) {
        bytes += pedaco;
        if (bytes.size() > kMaiorCorpo) {
            grandeDemais = true;
            break;
        }
    }
    if (grandeDemais) {
        resposta.abortar();
        throw FalhaLeituraPagina(u"A fonte ultrapassa o limite de 2 MB. O conteúdo não foi conferido."_s);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    co_return utf8.decode(bytes);
}

QString _texto(const QString& html) {
    QString t = html;
    static const QRegularExpression scripts(u"<script[^>]*>[\\s\\S]*?</script>"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression estilos(u"<style[^>]*>[\\s\\S]*?</style>"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression comentarios(u"<!--[\\s\\S]*?-->"_s);
    t.replace(scripts, u" "_s);
    t.replace(estilos, u" "_s);
    t.replace(comentarios, u" "_s);
    static const QRegularExpression fimDeBloco(u"<(br|/p|/div|/li|/h[1-6])[^>]*>"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    t.replace(fimDeBloco, u"\n"_s);
    static const QRegularExpression marca(u"<[^>]+>"_s);
    t.replace(marca, u" "_s);
    t.replace(u"&nbsp;"_s, u" "_s);
    t.replace(u"&amp;"_s, u"&"_s);
    t.replace(u"&lt;"_s, u"<"_s);
    t.replace(u"&gt;"_s, u">"_s);
    t.replace(u"&quot;"_s, u"\""_s);
    t.replace(u"&#39;"_s, u"'"_s);
    static const QRegularExpression brancos(u"[ \\t]+"_s);
    t.replace(brancos, u" "_s);
    static const QRegularExpression linhasVazias(u"\\n\\s*\\n+"_s);
    t.replace(linhasVazias, u"\n\n"_s);
    t = t.trimmed();
    if (t.size() > kMaiorTexto)
        t = t.left(kMaiorTexto) + u"\n\n[...página cortada aqui: ela é maior que o que cabe numa resposta]"_s;
    return t;
}

} // namespace leitura_pagina
