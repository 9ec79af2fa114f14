#include "core/texto/bloco_texto_editavel.h"

#include <QList>
#include <QRegularExpression>

namespace bloco_texto_editavel {

namespace {

QString semCrLf(QString s) {
    return s.replace(u"\r\n"_qs, u"\n"_qs);
}

struct Linha {
    qsizetype inicio = 0;
    qsizetype fim = 0;     // before the line end
    qsizetype proxima = 0; // after the line end
};

QList<Linha> linhasDe(const QString& texto) {
    QList<Linha> linhas;
    qsizetype i = 0;
    while (i <= texto.size()) {
        const qsizetype nl = texto.indexOf(QLatin1Char('\n'), i);
        Linha l;
        l.inicio = i;
        if (nl < 0) {
            l.fim = l.proxima = texto.size();
            linhas << l;
            break;
        }
        l.fim = nl > i && texto.at(nl - 1) == u'\r' ? nl - 1 : nl;
        l.proxima = nl + 1;
        linhas << l;
        i = nl + 1;
    }
    return linhas;
}

// One fenced block of a text: where its content starts and ends, and whether its info
// word makes it editable.
struct BlocoCercado {
    qsizetype inicio = 0;
    qsizetype fim = 0;
    bool fechado = false;
    bool editavel = false;
};

QList<BlocoCercado> blocosCercados(const QString& texto) {
    static const QRegularExpression abertura(u"^ {0,3}(`{3,}|~{3,})(.*)$"_qs);
    const QList<Linha> linhas = linhasDe(texto);
    QList<BlocoCercado> blocos;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const QString linha = texto.mid(linhas[i].inicio, linhas[i].fim - linhas[i].inicio);
        const auto m = abertura.match(linha);
        if (!m.hasMatch()) continue;
        const QString cerca = m.captured(1);
        const QString info = m.captured(2);
        // A backtick fence's info string never holds a backtick.
        if (cerca.front() == u'`' && info.contains(u'`')) continue;
        const QRegularExpression fechamento(u"^ {0,3}"_qs + QRegularExpression::escape(cerca.left(1)) +
                                            u"{"_qs + QString::number(cerca.size()) + u",}[ \\t]*$"_qs);
        qsizetype j = i + 1;
        while (j < linhas.size() &&
               !fechamento.match(texto.mid(linhas[j].inicio, linhas[j].fim - linhas[j].inicio)).hasMatch())
            ++j;
        BlocoCercado b;
        b.inicio = i + 1 < linhas.size() ? linhas[i + 1].inicio : texto.size();
        // The content ends before the line end that precedes the closing fence.
        b.fim = texto.size();
        if (j < linhas.size()) b.fim = j > i + 1 ? linhas[j - 1].fim : b.inicio;
        b.fechado = j < linhas.size();
        b.editavel = infoEditavel(info);
        blocos << b;
        i = j;
    }
    return blocos;
}

bool mesmoConteudo(const QString& conteudo, const QString& outro) {
    return conteudo == outro || semCrLf(conteudo) == semCrLf(outro);
}

} // namespace

bool infoEditavel(const QString& info) {
    // The first word of the info, read in place: asked for every fence of every piece.
    const QStringView t = QStringView(info).trimmed();
    qsizetype fim = 0;
    while (fim < t.size() && !t.at(fim).isSpace())
        ++fim;
    static const QStringList tipos = {u"text"_qs,  u"txt"_qs,      u"plaintext"_qs,
                                      u"prose"_qs, u"mensagem"_qs, u"email"_qs};
    return tipos.contains(t.first(fim), Qt::CaseInsensitive);
}

std::optional<QString> substituirBlocoDeTextoEditavel(const QString& antigo, const QString& texto,
                                                      const QString& novo, int indice) {
    if (indice < 0) return std::nullopt;
    int contados = 0;
    for (const BlocoCercado& b : blocosCercados(texto)) {
        const QString conteudo = texto.mid(b.inicio, b.fim - b.inicio);
        if (!b.editavel || !mesmoConteudo(conteudo, antigo) || contados++ != indice) continue;
        QString substituto = semCrLf(novo);
        if (conteudo.contains(u"\r\n"_qs)) substituto.replace(u"\n"_qs, u"\r\n"_qs);
        // An empty block had no line of its own before the closing fence.
        if (b.fim == b.inicio && b.fechado && !substituto.isEmpty())
            substituto += conteudo.contains(u'\r') ? u"\r\n"_qs : u"\n"_qs;
        QString resultado = texto;
        resultado.replace(b.inicio, b.fim - b.inicio, substituto);
        return resultado;
    }
    return std::nullopt;
}

int contarBlocosDeTextoEditavel(const QString& texto, const QString& conteudo) {
    int n = 0;
    for (const BlocoCercado& b : blocosCercados(texto))
        if (b.editavel && mesmoConteudo(texto.mid(b.inicio, b.fim - b.inicio), conteudo)) ++n;
    return n;
}

} // namespace bloco_texto_editavel
