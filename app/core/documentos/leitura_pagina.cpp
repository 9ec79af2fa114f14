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
    co_return textoDoCorpo(bytes, resposta.cabecalho("Content-Type"));
}

QString textoDoCorpo(const QByteArray& bytes, const QByteArray& tipo) {
    // The page's own character set when its content type names one this system knows;
    // UTF-8 otherwise, malformed bytes replaced.
    static const QRegularExpression conjunto(u"charset\\s*=\\s*\"?([A-Za-z0-9._:-]+)"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    const auto m = conjunto.match(QString::fromLatin1(tipo));
    if (m.hasMatch()) {
        const QString nome = m.captured(1);
        if (auto codificacao = QStringConverter::encodingForName(nome.toLatin1().constData())) {
            QStringDecoder decodificador(*codificacao);
            return decodificador.decode(bytes);
        }
        // Latin-1 pages name themselves "windows-1252" most often; its letters are Latin-1's.
        if (nome.compare(u"windows-1252"_s, Qt::CaseInsensitive) == 0 || nome.compare(u"cp1252"_s, Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    return utf8.decode(bytes);
}

namespace {

// Replaces every stretch from `abre` (then up to `aberturaAte`, when given) to the next
// `fecha` by a space, letters compared without case, in one scan: the regular expressions for
// it take quadratic time on a page of many unclosed "<script" or "<!--".
QString semTrecho(const QString& t, const QString& abre, const QString& aberturaAte, const QString& fecha) {
    QString saida;
    saida.reserve(t.size());
    qsizetype pos = 0;
    while (true) {
        const qsizetype inicio = t.indexOf(abre, pos, Qt::CaseInsensitive);
        if (inicio < 0) break;
        const qsizetype fimDaAbertura = aberturaAte.isEmpty() ? inicio + abre.size() : t.indexOf(aberturaAte, inicio + abre.size());
        if (fimDaAbertura < 0) break;
        const qsizetype fechamento =
            t.indexOf(fecha, fimDaAbertura + aberturaAte.size(), Qt::CaseInsensitive);
        if (fechamento < 0) break;
        saida += QStringView(t).mid(pos, inicio - pos);
        saida += u' ';
        pos = fechamento + fecha.size();
    }
    saida += QStringView(t).mid(pos);
    return saida;
}

QString semElemento(const QString& t, const QString& nome) {
    return semTrecho(t, u'<' + nome, u">"_s, u"</"_s + nome + u'>');
}

} // namespace

QString _texto(const QString& html) {
    QString t = semTrecho(semElemento(semElemento(html, u"script"_s), u"style"_s), u"<!--"_s, QString(), u"-->"_s);
    static const QRegularExpression fimDeBloco(u"<(br|/p|/div|/li|/h[1-6])[^>]*>"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    t.replace(fimDeBloco, u"\n"_s);
    static const QRegularExpression marca(u"<[^>]+>"_s);
    t.replace(marca, u" "_s);
    t.replace(u"&nbsp;"_s, u" "_s);
    t.replace(u"&lt;"_s, u"<"_s);
    t.replace(u"&gt;"_s, u">"_s);
    t.replace(u"&quot;"_s, u"\""_s);
    t.replace(u"&#39;"_s, u"'"_s);
    // Last, so that "&amp;lt;" reads "&lt;" and not "<".
    t.replace(u"&amp;"_s, u"&"_s);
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
