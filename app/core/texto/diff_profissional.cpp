#include "core/texto/diff_profissional.h"

#include "core/base/erros.h"

#include <QHash>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

enum class Tipo { igual, adicionada, removida };

struct Op {
    Tipo tipo;
    QString linha;
    int grupo = -1;
    bool consomeAntiga() const { return tipo != Tipo::adicionada; }
    bool consomeNova() const { return tipo != Tipo::removida; }
};

// The lines with their own break ("\r\n", "\r" or "\n"); the last one may have none.
QList<QString> linhasDe(const QString& texto) {
    QList<QString> r;
    const qsizetype n = texto.size();
    const QChar* c = texto.constData();
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (c[i] != u'\n' && c[i] != u'\r') continue;
        if (c[i] == u'\r' && i + 1 < n && c[i + 1] == u'\n') ++i;
        r << texto.mid(inicio, i + 1 - inicio);
        inicio = i + 1;
    }
    if (inicio < n) r << texto.mid(inicio);
    return r;
}

// Myers' greedy shortest edit script over the lines as numbers, kept when it needs at most
// `kMaxEdicoes` insertions and deletions: a few edits in a long file cost O((n + m) · D)
// time and O(D²) memory. False (nothing appended) beyond that.
constexpr qsizetype kMaxEdicoes = 2'000;

bool meioMyers(const QList<QString>& x, const QList<QString>& y, QList<Op>& ops) {
    const qsizetype n = x.size();
    const qsizetype m = y.size();
    QHash<QString, int> numeros;
    numeros.reserve(n + m);
    std::vector<int> numX(static_cast<size_t>(n)), numY(static_cast<size_t>(m));
    const auto numero = [&numeros](const QString& linha) {
        const auto achado = numeros.constFind(linha);
        if (achado != numeros.cend()) return achado.value();
        const int novo = int(numeros.size());
        numeros.insert(linha, novo);
        return novo;
    };
    for (qsizetype i = 0; i < n; ++i)
        numX[size_t(i)] = numero(x[i]);
    for (qsizetype j = 0; j < m; ++j)
        numY[size_t(j)] = numero(y[j]);
    const qsizetype maximo = std::min<qsizetype>(n + m, kMaxEdicoes);
    const qsizetype deslocamento = maximo + 1;
    std::vector<qsizetype> v(size_t(2 * maximo + 3), 0);
    // The furthest x reached on each diagonal, after each number of edits.
    std::vector<std::vector<qsizetype>> rastro;
    qsizetype fim = -1;
    for (qsizetype d = 0; d <= maximo && fim < 0; ++d) {
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype i;
            if (k == -d || (k != d && v[size_t(deslocamento + k - 1)] < v[size_t(deslocamento + k + 1)]))
                i = v[size_t(deslocamento + k + 1)];
            else
                i = v[size_t(deslocamento + k - 1)] + 1;
            qsizetype j = i - k;
            while (i < n && j < m && numX[size_t(i)] == numY[size_t(j)]) {
                ++i;
                ++j;
            }
            v[size_t(deslocamento + k)] = i;
            if (i >= n && j >= m) {
                fim = d;
                break;
            }
        }
        rastro.emplace_back(v.begin() + (deslocamento - d - 1), v.begin() + (deslocamento + d + 2));
    }
    if (fim < 0) return false;
    // Walk back from the end, collecting the script in reverse.
    QList<Op> invertido;
    qsizetype i = n, j = m;
    for (qsizetype d = fim; d >= 0; --d) {
        const std::vector<qsizetype>& anterior = d > 0 ? rastro[size_t(d - 1)] : rastro[0];
        // rastro[d - 1] holds diagonals -(d-1)-1 .. (d-1)+1 starting at index 0.
        const auto em = [&](qsizetype k) { return anterior[size_t(k + d)]; };
        const qsizetype k = i - j;
        qsizetype kAnterior;
        if (d == 0) {
            kAnterior = 0;
        } else if (k == -d || (k != d && em(k - 1) < em(k + 1))) {
            kAnterior = k + 1;
        } else {
            kAnterior = k - 1;
        }
        const qsizetype iInicio = d == 0 ? 0 : em(kAnterior);
        const qsizetype jInicio = iInicio - kAnterior;
        const qsizetype iCobra = d == 0 ? 0 : (kAnterior == k + 1 ? iInicio : iInicio + 1);
        while (i > iCobra && j > iCobra - k) {
            invertido << Op{Tipo::igual, x[i - 1]};
            --i;
            --j;
        }
        if (d == 0) break;
        if (kAnterior == k + 1)
            invertido << Op{Tipo::adicionada, y[--j]};
        else
            invertido << Op{Tipo::removida, x[--i]};
        Q_ASSERT(i == iInicio && j == jInicio);
    }
    for (qsizetype p = invertido.size() - 1; p >= 0; --p)
        ops << invertido[p];
    return true;
}

// The middle of two texts: the shortest edit script within its budget, else (and when a
// side is empty) one block of removals followed by one block of additions.
void meio(const QList<QString>& x, const QList<QString>& y, QList<Op>& ops) {
    if (!x.isEmpty() && !y.isEmpty() && meioMyers(x, y, ops)) return;
    for (const QString& l : x)
        ops << Op{Tipo::removida, l};
    for (const QString& l : y)
        ops << Op{Tipo::adicionada, l};
}

QString semQuebraFinal(const QString& l) {
    if (l.endsWith(u"\r\n"_s)) return l.chopped(2);
    if (l.endsWith(u'\r') || l.endsWith(u'\n')) return l.chopped(1);
    return l;
}

} // namespace

QString HunkDoDiff::cabecalho() const {
    std::optional<int> a, c;
    int b = 0, d = 0;
    for (const LinhaDoDiff& l : linhas) {
        if (l.numeroAntigo) {
            if (!a) a = *l.numeroAntigo;
            ++b;
        }
        if (l.numeroNovo) {
            if (!c) c = *l.numeroNovo;
            ++d;
        }
    }
    return u"@@ -"_s + QString::number(a.value_or(inicioAntigo)) + u',' + QString::number(b) + u" +"_s +
           QString::number(c.value_or(inicioNovo)) + u',' + QString::number(d) + u" @@"_s;
}

DiffProfissional DiffProfissional::criar(const QString& antes, const QString& depois) {
    const QList<QString> a = linhasDe(antes);
    const QList<QString> b = linhasDe(depois);
    qsizetype p = 0;
    while (p < a.size() && p < b.size() && a[p] == b[p])
        ++p;
    qsizetype s = 0;
    while (s < std::min(a.size(), b.size()) - p && a[a.size() - 1 - s] == b[b.size() - 1 - s])
        ++s;
    QList<Op> ops;
    for (qsizetype i = 0; i < p; ++i)
        ops << Op{Tipo::igual, a[i]};
    const QList<QString> meioA = a.mid(p, a.size() - s - p);
    const QList<QString> meioB = b.mid(p, b.size() - s - p);
    // Removed lines come before added ones at each change.
    meio(meioA, meioB, ops);
    for (qsizetype i = a.size() - s; i < a.size(); ++i)
        ops << Op{Tipo::igual, a[i]};

    // A line removed exactly once and added exactly once elsewhere was moved.
    QList<QString> ordem;
    QHash<QString, QList<qsizetype>> removidas, adicionadas;
    for (qsizetype k = 0; k < ops.size(); ++k) {
        if (ops[k].tipo == Tipo::igual || ops[k].linha.trimmed().size() < 3) continue;
        auto& mapa = ops[k].tipo == Tipo::removida ? removidas : adicionadas;
        if (ops[k].tipo == Tipo::removida && !removidas.contains(ops[k].linha)) ordem << ops[k].linha;
        mapa[ops[k].linha] << k;
    }
    DiffProfissional d;
    for (const QString& l : ordem) {
        const auto r = removidas.value(l);
        const auto n = adicionadas.value(l);
        if (r.size() != 1 || n.size() != 1) continue;
        ops[r[0]].grupo = ops[n[0]].grupo = d.movidas++;
    }
    for (const Op& o : ops) {
        if (o.grupo >= 0) continue;
        if (o.tipo == Tipo::adicionada) ++d.adicionadas;
        if (o.tipo == Tipo::removida) ++d.removidas;
    }

    const qsizetype n = ops.size();
    qsizetype k = 0;
    while (k < n) {
        while (k < n && ops[k].tipo == Tipo::igual)
            ++k;
        if (k >= n) break;
        const qsizetype primeira = k;
        qsizetype ultima = k;
        int corrida = 0;
        for (k = primeira + 1; k < n; ++k) {
            if (ops[k].tipo != Tipo::igual) {
                ultima = k;
                corrida = 0;
            } else if (++corrida > 6) {
                break;
            }
        }
        HunkDoDiff h;
        for (qsizetype i = 0; i < primeira; ++i) {
            h.inicioAntigo += ops[i].consomeAntiga();
            h.inicioNovo += ops[i].consomeNova();
        }
        h.id = h.inicioAntigo;
        for (qsizetype i = primeira; i <= ultima; ++i) {
            if (ops[i].consomeAntiga()) h.linhasAntigas << ops[i].linha;
            if (ops[i].consomeNova()) h.linhasNovas << ops[i].linha;
        }
        const qsizetype de = std::max<qsizetype>(0, primeira - 3);
        const qsizetype ate = std::min(n, ultima + 4);
        int antigo = 1, novo = 1;
        for (qsizetype i = 0; i < de; ++i) {
            antigo += ops[i].consomeAntiga();
            novo += ops[i].consomeNova();
        }
        for (qsizetype i = de; i < ate; ++i) {
            const Op& o = ops[i];
            LinhaDoDiff l;
            l.tipo = o.tipo == Tipo::igual ? TipoLinhaDoDiff::contexto
                     : o.tipo == Tipo::adicionada
                         ? (o.grupo >= 0 ? TipoLinhaDoDiff::movidaPara : TipoLinhaDoDiff::adicionada)
                         : (o.grupo >= 0 ? TipoLinhaDoDiff::movidaDe : TipoLinhaDoDiff::removida);
            l.texto = semQuebraFinal(o.linha);
            if (o.consomeAntiga()) l.numeroAntigo = antigo++;
            if (o.consomeNova()) l.numeroNovo = novo++;
            h.linhas << l;
        }
        d.hunks << h;
    }
    return d;
}

QList<QString> DiffProfissional::linhas(const QString& texto) {
    return linhasDe(texto);
}

QString DiffProfissional::reverter(const QString& atual, const HunkDoDiff& hunk) {
    const QList<QString> linhas = linhasDe(atual);
    const qsizetype s = hunk.inicioNovo;
    const qsizetype n = hunk.linhasNovas.size();
    if (s < 0 || linhas.size() < s + n) throw ErroDeEstado(u"O trecho não ocupa mais a posição revisada."_s);
    if (linhas.mid(s, n) != hunk.linhasNovas)
        throw ErroDeEstado(u"O trecho mudou depois da revisão. Nada foi gravado."_s);
    QString r;
    for (qsizetype i = 0; i < s; ++i)
        r += linhas[i];
    for (const QString& l : hunk.linhasAntigas)
        r += l;
    for (qsizetype i = s + n; i < linhas.size(); ++i)
        r += linhas[i];
    return r;
}

QString DiffProfissional::serializar() const {
    constexpr int kLinhas = 600;
    QStringList saida;
    qsizetype omitidas = 0;
    auto por = [&](const QString& l) {
        if (saida.size() < kLinhas)
            saida << l;
        else
            ++omitidas;
    };
    for (const HunkDoDiff& h : hunks) {
        por(h.cabecalho());
        for (const LinhaDoDiff& l : h.linhas) {
            const QString marca = l.tipo == TipoLinhaDoDiff::contexto     ? u" "_s
                                  : l.tipo == TipoLinhaDoDiff::adicionada ? u"+"_s
                                  : l.tipo == TipoLinhaDoDiff::removida   ? u"-"_s
                                  : l.tipo == TipoLinhaDoDiff::movidaDe   ? u"↔-"_s
                                                                          : u"↔+"_s;
            por(marca + l.texto);
        }
    }
    if (omitidas > 0)
        saida << u"… "_s + QString::number(omitidas) + u" linha(s) adicionais disponíveis em Revisar"_s;
    return saida.join(u'\n');
}
