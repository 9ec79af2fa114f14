#include "mensagens/modelo_mensagens.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace modelo_mensagens {

namespace {

const QRegularExpression& variavel() {
    static const QRegularExpression r(u"\\{\\{\\s*(\\d+)\\s*\\}\\}"_s);
    return r;
}

} // namespace

QList<qint64> variaveisDoModelo(const QString& texto) {
    QSet<qint64> vistos;
    for (auto it = variavel().globalMatch(texto); it.hasNext();) {
        bool ok = false;
        const qint64 n = it.next().captured(1).toLongLong(&ok);
        if (ok) vistos.insert(n);
    }
    QList<qint64> r(vistos.begin(), vistos.end());
    std::sort(r.begin(), r.end());
    return r;
}

QString nomeDeModeloNormalizado(const QString& nome) {
    static const QString com = u"áàâãäéèêëíìîïóòôõöúùûüçñ"_s;
    static const QString sem = u"aaaaaeeeeiiiiooooouuuucn"_s;
    QString r = nome.trimmed().toLower();
    for (QChar& c : r)
        if (const qsizetype i = com.indexOf(c); i >= 0) c = sem.at(i);
    static const QRegularExpression brancos(u"[\\s\\-]+"_s);
    static const QRegularExpression fora(u"[^a-z0-9_]"_s);
    static const QRegularExpression sublinhados(u"_+"_s);
    r.replace(brancos, u"_"_s);
    r.remove(fora);
    r.replace(sublinhados, u"_"_s);
    return r;
}

std::optional<QString> problemaDoModelo(const QString& nome, const QString& texto, const QString& cabecalho,
                                        const QString& rodape, const QStringList& exemplos) {
    static const QRegularExpression formaDoNome(u"^[a-z][a-z0-9_]{0,511}$"_s);
    if (!formaDoNome.match(nome).hasMatch())
        return u"O nome do modelo usa só letras minúsculas, números e _ (ex.: lembrete_pedido)."_s;
    const QString corpo = texto.trimmed();
    if (corpo.isEmpty() || corpo.size() > 1024) return u"Escreva o texto do modelo (até 1024 caracteres)."_s;
    const QList<qint64> numeros = variaveisDoModelo(corpo);
    if (!numeros.isEmpty()) {
        for (qsizetype i = 0; i < numeros.size(); ++i)
            if (numeros[i] != i + 1) return u"As variáveis precisam ser {{1}}, {{2}}… em sequência."_s;
        static const QRegularExpression comeco(u"^\\s*\\{\\{"_s);
        static const QRegularExpression fim(u"\\{\\{\\s*\\d+\\s*\\}\\}\\s*$"_s);
        if (comeco.match(corpo).hasMatch() || fim.match(corpo).hasMatch())
            return u"A Meta não aceita o texto começando ou terminando com uma variável."_s;
        const qsizetype n = numeros.size();
        const auto vazio = [](const QString& e) { return e.trimmed().isEmpty(); };
        if (exemplos.size() < n || std::any_of(exemplos.begin(), exemplos.begin() + n, vazio))
            return u"Dê um exemplo para cada variável; a Meta usa na análise."_s;
    }
    if (cabecalho.size() > 60 || rodape.size() > 60 || cabecalho.contains(u"{{"_s) ||
        rodape.contains(u"{{"_s))
        return u"Cabeçalho e rodapé: até 60 caracteres, sem variáveis."_s;
    return std::nullopt;
}

QString previaDoModelo(const QString& texto, const QStringList& exemplos) {
    QString r;
    qsizetype desde = 0;
    for (auto it = variavel().globalMatch(texto); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        bool ok = false;
        const qint64 n = m.captured(1).toLongLong(&ok);
        r += QStringView(texto).mid(desde, m.capturedStart() - desde);
        desde = m.capturedEnd();
        if (!ok || n < 1 || n > exemplos.size()) {
            r += m.captured(0);
            continue;
        }
        const QString valor = exemplos.at(n - 1).trimmed();
        r += valor.isEmpty() ? u"{{"_s + QString::number(n) + u"}}"_s : valor;
    }
    r += QStringView(texto).mid(desde);
    return r;
}

} // namespace modelo_mensagens
