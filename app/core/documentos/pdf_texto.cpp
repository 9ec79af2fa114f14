#include "core/documentos/pdf_texto.h"

#include "core/documentos/brancos.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {

// One object as found in the file: its dictionary text and its stream data, when any.
struct Obj {
    QString dicionario;
    std::optional<QByteArray> dados;
};

// Objects by number, in the order each number first occurs.
class TabelaDeObjetos {
public:
    void por(qint64 numero, Obj obj) {
        if (const auto it = _indice.constFind(numero); it != _indice.constEnd()) {
            _itens[*it].second = std::move(obj);
            return;
        }
        _indice.insert(numero, _itens.size());
        _itens.append({numero, std::move(obj)});
    }
    bool tem(qint64 numero) const { return _indice.contains(numero); }
    const Obj* de(qint64 numero) const {
        const auto it = _indice.constFind(numero);
        return it == _indice.constEnd() ? nullptr : &_itens[*it].second;
    }
    const QList<std::pair<qint64, Obj>>& itens() const { return _itens; }
    bool vazia() const { return _itens.isEmpty(); }

private:
    QList<std::pair<qint64, Obj>> _itens;
    QHash<qint64, qsizetype> _indice;
};

struct MapaDeCaracteres {
    int bytes = 1;
    QHash<quint32, QString> mapa;
};

const QRegularExpression& reObjeto() {
    // Never from inside a run of digits: each start there would walk the rest of the run again.
    // A generation number is at most 65535, five digits: a longer run before "obj" is no header.
    static const QRegularExpression re(u"(?<!\\d)(\\d+)\\s+(\\d{1,5})\\s+obj\\b"_s);
    return re;
}
const QRegularExpression& reFontesNoDicionario() {
    static const QRegularExpression re(u"/([A-Za-z0-9#_.+-]+)\\s+(\\d+)\\s+\\d+\\s+R"_s);
    return re;
}
const QRegularExpression& reSubconjunto() {
    static const QRegularExpression re(u"/BaseFont\\s*/[A-Z]{6}\\+"_s);
    return re;
}
const QRegularExpression& reToUnicode() {
    static const QRegularExpression re(u"/ToUnicode\\s+(\\d+)\\s+\\d+\\s+R"_s);
    return re;
}

// A file passed one of the reading's ceilings (PdfTexto::kMaiorTexto, kMaisCodigos).
struct LeituraGrandeDemais {};

qint64 numeroDe(const QString& digitos) {
    bool ok = false;
    const qint64 n = digitos.toLongLong(&ok);
    if (!ok) throw std::runtime_error("número de objeto grande demais");
    return n;
}

using brancos::aparado;
using brancos::ehBranco;

bool ehHex(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The first position in the sorted list at or after `desde`; -1 when none.
qsizetype proximo(const QList<qsizetype>& posicoes, qsizetype desde) {
    const auto it = std::lower_bound(posicoes.begin(), posicoes.end(), desde);
    return it == posicoes.end() ? -1 : *it;
}

QList<qsizetype> ocorrencias(const QString& texto, QLatin1StringView palavra) {
    QList<qsizetype> r;
    for (qsizetype i = texto.indexOf(palavra); i >= 0; i = texto.indexOf(palavra, i + 1))
        r.append(i);
    return r;
}

class Leitor {
public:
    explicit Leitor(const QByteArray& bytes) : _bytes(bytes), _texto(QString::fromLatin1(bytes)) {}

    ResultadoPdf extrair();

private:
    void lerObjetos();
    std::optional<QByteArray> descomprimir(const QString& dicionario, const QByteArray& bruto);
    void abrirObjStm(const Obj& obj);
    static std::optional<qint64> inteiroDe(const QString& dicionario, const QString& chave);
    MapaDeCaracteres lerCMap(const QString& texto);
    static QString utf16(const QString& hex);
    bool lerConteudo(const QString& texto, QString& saida);
    const MapaDeCaracteres* mapaDoObjeto(qint64 numero);

    const QByteArray& _bytes;
    const QString _texto;
    TabelaDeObjetos _objetos;
    qsizetype _inflados = 0;
    QHash<qint64, MapaDeCaracteres> _mapas;
    QHash<QString, const MapaDeCaracteres*> _mapaDaFonte;
    QSet<QString> _naoConfiaveis;
    MapaDeCaracteres _vazio2{2, {}};
    // Codes defined by every map read so far, and characters of text written so far.
    qsizetype _codigos = 0;
    qsizetype _escritos = 0;
};

std::optional<QByteArray> Leitor::descomprimir(const QString& dicionario, const QByteArray& bruto) {
    if (bruto.isEmpty()) return std::nullopt;
    if (dicionario.contains(u"/FlateDecode"_s)) {
        const qsizetype resta = PdfTexto::kMaiorTotal - _inflados;
        if (resta <= 0) return std::nullopt;
        auto r = PdfTexto::inflar(bruto, std::min(PdfTexto::kMaiorFluxo, resta));
        if (r) _inflados += r->size();
        return r;
    }
    if (dicionario.contains(u"/Filter"_s)) return std::nullopt;
    return bruto;
}

void Leitor::lerObjetos() {
    const QList<qsizetype> fimDeObjeto = ocorrencias(_texto, "endobj"_L1);
    const QList<qsizetype> fimDeFluxo = ocorrencias(_texto, "endstream"_L1);
    // Every search below looks its word up in these lists: many headers without a stream
    // never rescan the rest of the file.
    const QList<qsizetype> fluxos = ocorrencias(_texto, "stream"_L1);
    // An object ends at its "endobj", and never past the next object's header: a file of
    // headers without ends holds each text once, not once per header before it.
    QList<std::pair<qint64, std::pair<qsizetype, qsizetype>>> cabecalhos;
    for (auto it = reObjeto().globalMatch(_texto); it.hasNext();) {
        const auto m = it.next();
        cabecalhos.append({numeroDe(m.captured(1)), {m.capturedStart(0), m.capturedEnd(0)}});
    }
    for (qsizetype k = 0; k < cabecalhos.size(); ++k) {
        const qint64 numero = cabecalhos[k].first;
        const qsizetype inicio = cabecalhos[k].second.second;
        qsizetype fim = proximo(fimDeObjeto, inicio);
        if (fim < 0) fim = _texto.size();
        if (k + 1 < cabecalhos.size()) fim = std::min(fim, cabecalhos[k + 1].second.first);
        const qsizetype fluxo = proximo(fluxos, inicio);
        Obj obj;
        if (fluxo < 0 || fluxo >= fim) {
            obj.dicionario = _texto.mid(inicio, fim - inicio);
        } else {
            obj.dicionario = _texto.mid(inicio, fluxo - inicio);
            qsizetype dados = fluxo + 6;
            if (dados < _texto.size() && _texto[dados] == u'\r') ++dados;
            if (dados < _texto.size() && _texto[dados] == u'\n') ++dados;
            const qsizetype fimDados = proximo(fimDeFluxo, dados);
            if (fimDados >= 0) obj.dados = descomprimir(obj.dicionario, _bytes.mid(dados, fimDados - dados));
        }
        _objetos.por(numero, std::move(obj));
    }
    // Copies: opening object streams adds to the table.
    const auto presentes = _objetos.itens();
    for (const auto& [numero, obj] : presentes)
        if (obj.dados && obj.dicionario.contains(u"/ObjStm"_s)) abrirObjStm(obj);
}

std::optional<qint64> Leitor::inteiroDe(const QString& dicionario, const QString& chave) {
    const QRegularExpression re(QRegularExpression::escape(chave) + u"\\s+(\\d+)"_s);
    const auto m = re.match(dicionario);
    if (!m.hasMatch()) return std::nullopt;
    return numeroDe(m.captured(1));
}

void Leitor::abrirObjStm(const Obj& obj) {
    const auto n = inteiroDe(obj.dicionario, u"/N"_s);
    const auto primeiro = inteiroDe(obj.dicionario, u"/First"_s);
    if (!n || !primeiro) return;
    const QString dados = QString::fromLatin1(*obj.dados);
    if (dados.size() < *primeiro) return;
    const qsizetype first = qsizetype(*primeiro);
    static const QRegularExpression brancos(u"\\s+"_s);
    const QStringList numeros = aparado(dados.left(first)).split(brancos, Qt::SkipEmptyParts);
    QList<std::pair<qint64, std::optional<qint64>>> pares;
    for (qsizetype i = 0; i + 1 < numeros.size() && qint64(pares.size()) < *n; i += 2) {
        bool okN = false;
        bool okO = false;
        const qint64 num = numeros[i].toLongLong(&okN);
        const qint64 pos = numeros[i + 1].toLongLong(&okO);
        if (!okN || !okO) continue;
        pares.append({num, pos});
    }
    // Each object runs to the next offset above its own: offsets out of order or repeated
    // never make one stream's text be held once per object.
    QList<qint64> deslocamentos;
    for (const auto& par : pares)
        deslocamentos.append(*par.second);
    std::sort(deslocamentos.begin(), deslocamentos.end());
    QSet<qint64> vistos;
    for (qsizetype i = 0; i < pares.size(); ++i) {
        const qint64 proprio = *pares[i].second;
        if (proprio < 0 || proprio > dados.size() - first) continue;
        const qint64 inicio = first + proprio;
        if (inicio >= dados.size()) continue;
        if (vistos.contains(proprio)) continue;
        vistos.insert(proprio);
        qint64 fim = dados.size();
        if (const auto prox = std::upper_bound(deslocamentos.cbegin(), deslocamentos.cend(), proprio);
            prox != deslocamentos.cend())
            fim = first + *prox;
        fim = std::clamp<qint64>(fim, inicio, dados.size());
        if (_objetos.tem(pares[i].first)) continue;
        _objetos.por(pares[i].first,
                     Obj{dados.mid(qsizetype(inicio), qsizetype(fim - inicio)), std::nullopt});
    }
}

QString Leitor::utf16(const QString& hex) {
    QString r;
    for (qsizetype i = 0; i < hex.size(); i += 4) {
        QString grupo = hex.mid(i, 4);
        if (grupo.size() == 3) grupo += u'0';
        if (grupo.size() < 3) break;
        bool ok = false;
        const uint unidade = grupo.toUInt(&ok, 16);
        if (ok) r += QChar(char16_t(unidade));
    }
    return r;
}

MapaDeCaracteres Leitor::lerCMap(const QString& texto) {
    MapaDeCaracteres r;
    static const QRegularExpression blocoChar(u"beginbfchar([\\s\\S]*?)endbfchar"_s);
    static const QRegularExpression par(u"<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"_s);
    static const QRegularExpression blocoRange(u"beginbfrange([\\s\\S]*?)endbfrange"_s);
    static const QRegularExpression comLista(u"<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*\\[([\\s\\S]*?)\\]"_s);
    static const QRegularExpression hex(u"<([0-9A-Fa-f]+)>"_s);
    static const QRegularExpression tres(u"<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"_s);
    static const QRegularExpression espaco(u"begincodespacerange([\\s\\S]*?)endcodespacerange"_s);
    bool acimaDe255 = false;
    auto mapear = [&](quint32 codigo, const QString& destino) {
        if (++_codigos > PdfTexto::kMaisCodigos) throw LeituraGrandeDemais{};
        r.mapa.insert(codigo, destino);
        if (codigo > 255) acimaDe255 = true;
    };
    for (auto blocos = blocoChar.globalMatch(texto); blocos.hasNext();) {
        const QString bloco = blocos.next().captured(1);
        for (auto pares = par.globalMatch(bloco); pares.hasNext();) {
            const auto m = pares.next();
            bool ok = false;
            const quint32 codigo = m.captured(1).toUInt(&ok, 16);
            if (ok) mapear(codigo, utf16(m.captured(2)));
        }
    }
    for (auto blocos = blocoRange.globalMatch(texto); blocos.hasNext();) {
        QString bloco = blocos.next().captured(1);
        for (auto listas = comLista.globalMatch(bloco); listas.hasNext();) {
            const auto m = listas.next();
            bool ok = false;
            const quint32 primeiro = m.captured(1).toUInt(&ok, 16);
            if (!ok) continue;
            quint32 codigo = primeiro;
            for (auto destinos = hex.globalMatch(m.captured(3)); destinos.hasNext(); ++codigo)
                mapear(codigo, utf16(destinos.next().captured(1)));
        }
        // Single-destination entries never come from inside an array's brackets.
        QString fora = bloco;
        for (auto listas = comLista.globalMatch(bloco); listas.hasNext();) {
            const auto m = listas.next();
            fora.replace(m.capturedStart(0), m.capturedLength(0), QString(m.capturedLength(0), u' '));
        }
        for (auto entradas = tres.globalMatch(fora); entradas.hasNext();) {
            const auto m = entradas.next();
            bool ok1 = false;
            bool ok2 = false;
            bool ok3 = false;
            const quint32 primeiro = m.captured(1).toUInt(&ok1, 16);
            const quint32 ultimo = m.captured(2).toUInt(&ok2, 16);
            const QString destino = utf16(m.captured(3));
            m.captured(3).toUInt(&ok3, 16);
            if (!ok1 || !ok2 || !ok3 || ultimo < primeiro || ultimo - primeiro > 65'535) continue;
            // Counted wide: a range that ends at the largest code still ends.
            for (quint64 largo = primeiro; largo <= ultimo; ++largo) {
                const quint32 codigo = quint32(largo);
                const quint32 d = codigo - primeiro;
                if (destino.size() == 1) {
                    const char32_t ponto = char32_t(destino[0].unicode() + d);
                    mapear(codigo, QString::fromUcs4(&ponto, 1));
                } else if (!destino.isEmpty()) {
                    QString t = destino;
                    t[t.size() - 1] = QChar(char16_t(t[t.size() - 1].unicode() + d));
                    mapear(codigo, t);
                } else {
                    mapear(codigo, destino);
                }
            }
        }
    }
    r.bytes = acimaDe255 ? 2 : 1;
    if (const auto m = espaco.match(texto); m.hasMatch()) {
        if (const auto h = hex.match(m.captured(1)); h.hasMatch())
            r.bytes = std::clamp(int((h.captured(1).size() + 1) / 2), 1, 2);
    }
    return r;
}

// The text of one content stream; true when a string was shown with a font that has no
// usable map.
bool Leitor::lerConteudo(const QString& texto, QString& saida) {
    const MapaDeCaracteres* mapa = nullptr;
    int bytesPorCodigo = 1;
    bool semMapa = false;
    QString ultimoNome;
    double tamanho = 12;
    double escala = 1;
    double avanco = 0;
    std::optional<double> ultimoX;
    std::optional<double> ultimoY;
    bool terminaEmBranco = true;
    QList<double> operandos;
    bool emLista = false;

    auto alturaViva = [&] { return std::clamp(std::abs(tamanho * escala), 1.0, 200.0); };
    auto escrever = [&](const QString& pedaco) {
        if (pedaco.isEmpty()) return;
        _escritos += pedaco.size();
        if (_escritos > PdfTexto::kMaiorTexto) throw LeituraGrandeDemais{};
        saida += pedaco;
        const QChar u = pedaco.back();
        terminaEmBranco = u == u' ' || u == u'\n';
    };
    auto espaco = [&] {
        if (terminaEmBranco) return;
        saida += u' ';
        terminaEmBranco = true;
    };
    auto quebra = [&] {
        if (!saida.isEmpty() && saida.back() != u'\n') saida += u'\n';
        terminaEmBranco = true;
    };
    // The fallback of a code without a map entry, appended to `saida` without a text of its own.
    auto reserva = [](quint32 codigo, QString& saida) {
        switch (codigo) {
        case 128:
            saida += u'€';
            return;
        case 133:
            saida += u'…';
            return;
        case 138:
            saida += u'Š';
            return;
        case 145:
            saida += u'‘';
            return;
        case 146:
            saida += u'’';
            return;
        case 147:
            saida += u'“';
            return;
        case 148:
            saida += u'”';
            return;
        case 149:
            saida += u'•';
            return;
        case 150:
            saida += u'–';
            return;
        case 151:
            saida += u'—';
            return;
        case 153:
            saida += u'™';
            return;
        case 154:
            saida += u'š';
            return;
        default:
            break;
        }
        if (codigo < 32 && codigo != 9 && codigo != 10) return;
        if (codigo < 0x10000) {
            saida += QChar(char16_t(codigo));
        } else {
            const char32_t c = char32_t(codigo);
            saida += QString::fromUcs4(&c, 1);
        }
    };
    auto mostrar = [&](const QByteArray& b, bool hexadecimal) {
        if (mapa && mapa->mapa.isEmpty()) {
            semMapa = true;
            return;
        }
        QString escrito;
        if (!mapa) {
            if (_naoConfiaveis.contains(ultimoNome) && !b.isEmpty()) semMapa = true;
            escrito.reserve(b.size());
            for (const char c : b)
                reserva(quint8(c), escrito);
        } else {
            for (qsizetype i = 0; i < b.size();) {
                quint32 codigo = quint8(b[i]);
                if (bytesPorCodigo == 2 && i + 1 < b.size()) {
                    codigo = (codigo << 8) | quint8(b[i + 1]);
                    i += 2;
                } else {
                    ++i;
                }
                if (const auto it = mapa->mapa.constFind(codigo); it != mapa->mapa.constEnd())
                    escrito += *it;
                else if (!(hexadecimal && bytesPorCodigo == 2))
                    reserva(codigo, escrito);
            }
        }
        escrever(escrito);
        avanco += double(escrito.size()) * alturaViva() * 0.5;
    };

    const qsizetype n = texto.size();
    auto ehDeNome = [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
               c == u'#' || c == u'_' || c == u'.' || c == u'+' || c == u'-';
    };
    auto ehDeOperador = [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'*' || c == u'\'' || c == u'"';
    };
    auto digito = [](QChar c) { return c >= u'0' && c <= u'9'; };

    qsizetype i = 0;
    while (i < n) {
        const QChar c = texto[i];
        if (c == u'(') {
            // A literal string: nested parentheses belong to it.
            QByteArray b;
            int nivel = 1;
            qsizetype j = i + 1;
            while (j < n) {
                const QChar d = texto[j];
                if (d == u'\\') {
                    if (j + 1 >= n) {
                        j = n;
                        break;
                    }
                    const QChar e = texto[j + 1];
                    if (e == u'n')
                        b += '\n';
                    else if (e == u'r')
                        b += '\r';
                    else if (e == u't')
                        b += '\t';
                    else if (e == u'b')
                        b += '\b';
                    else if (e == u'f')
                        b += '\f';
                    else if (e >= u'0' && e <= u'7') {
                        qsizetype k = j + 1;
                        int valor = 0;
                        while (k < n && k < j + 4 && texto[k] >= u'0' && texto[k] <= u'7')
                            valor = valor * 8 + (texto[k++].unicode() - u'0');
                        b += char(valor % 256);
                        j = k;
                        continue;
                    } else if (e == u'\n') {
                    } else {
                        b += char(e.unicode() & 0xFF);
                    }
                    j += 2;
                    continue;
                }
                if (d == u'(')
                    ++nivel;
                else if (d == u')' && --nivel == 0)
                    break;
                b += char(d.unicode() & 0xFF);
                ++j;
            }
            mostrar(b, false);
            i = j + 1;
            continue;
        }
        if (c == u'[') {
            emLista = true;
            ++i;
            continue;
        }
        if (c == u']') {
            emLista = false;
            ++i;
            continue;
        }
        if (c == u'<') {
            if (i + 1 < n && texto[i + 1] == u'<') {
                i += 2;
                continue;
            }
            const qsizetype fecha = texto.indexOf(u'>', i + 1);
            if (fecha < 0) break;
            QString digitos;
            for (qsizetype k = i + 1; k < fecha; ++k)
                if (ehHex(texto[k])) digitos += texto[k];
            if (digitos.size() % 2) digitos += u'0';
            mostrar(QByteArray::fromHex(digitos.toLatin1()), true);
            i = fecha + 1;
            continue;
        }
        if (c == u'/' && i + 1 < n && ehDeNome(texto[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && ehDeNome(texto[j]))
                ++j;
            ultimoNome = texto.mid(i, j - i);
            i = j;
            continue;
        }
        {
            // [-+]?[0-9]*\.?[0-9]+
            qsizetype j = i;
            if (texto[j] == u'-' || texto[j] == u'+') ++j;
            const qsizetype inicioDigitos = j;
            while (j < n && digito(texto[j]))
                ++j;
            qsizetype fim = -1;
            if (j + 1 < n && texto[j] == u'.' && digito(texto[j + 1])) {
                qsizetype k = j + 1;
                while (k < n && digito(texto[k]))
                    ++k;
                fim = k;
            } else if (j > inicioDigitos) {
                fim = j;
            }
            if (fim > 0) {
                bool ok = false;
                double v = texto.mid(i, fim - i).toDouble(&ok);
                if (!ok || !std::isfinite(v)) v = 0;
                operandos.append(v);
                if (operandos.size() > 6) operandos.removeFirst();
                if (emLista && v <= -140) espaco();
                i = fim;
                continue;
            }
        }
        if (ehDeOperador(c)) {
            qsizetype j = i;
            while (j < n && ehDeOperador(texto[j]))
                ++j;
            const QStringView op = QStringView(texto).mid(i, j - i);
            i = j;
            if (op == u"Tf") {
                const auto it = _mapaDaFonte.constFind(ultimoNome);
                mapa = it == _mapaDaFonte.constEnd() ? nullptr : *it;
                bytesPorCodigo = mapa ? mapa->bytes : 1;
                if (!operandos.isEmpty()) tamanho = operandos.back();
            } else if (op == u"Td" || op == u"TD") {
                if (!operandos.isEmpty()) {
                    const double ty = operandos.back();
                    if (std::abs(ty) > 0.01) {
                        quebra();
                        ultimoX.reset();
                        ultimoY.reset();
                        avanco = 0;
                    } else if (operandos.size() >= 2) {
                        const double tx = operandos[operandos.size() - 2];
                        if (tx - avanco > 0.22 * alturaViva()) espaco();
                        avanco = 0;
                    }
                }
            } else if (op == u"Tm") {
                if (operandos.size() == 6) {
                    const double d = operandos[3];
                    const double e = operandos[4];
                    const double f = operandos[5];
                    escala = d == 0 ? 1 : d;
                    if (ultimoY && std::abs(f - *ultimoY) > 0.3 * alturaViva()) {
                        quebra();
                        avanco = 0;
                    } else if (ultimoX) {
                        if (e - *ultimoX - avanco > 0.22 * alturaViva()) espaco();
                        avanco = 0;
                    }
                    ultimoX = e;
                    ultimoY = f;
                }
            } else if (op == u"T*" || op == u"ET" || op == u"BT" || op == u"'" || op == u"\"") {
                quebra();
                ultimoX.reset();
                ultimoY.reset();
                avanco = 0;
            }
            continue;
        }
        ++i;
    }
    return semMapa;
}

QString arrumar(QString texto) {
    texto.replace(u'\r', u'\n');
    return brancos::linhasEnxutas(texto);
}

bool pareceTexto(const QString& texto) {
    if (aparado(texto).isEmpty()) return false;
    qsizetype total = 0;
    qsizetype ruins = 0;
    for (const char32_t c : texto.toUcs4()) {
        ++total;
        if ((c < 32 && c != 9 && c != 10) || (c >= 0xE000 && c <= 0xF8FF) || c == 0xFFFD) ++ruins;
    }
    return ruins * 100 < total * 8;
}

ResultadoPdf Leitor::extrair() {
    if (_bytes.size() < 5) return {{}, u"arquivo vazio"_s};
    if (!_texto.startsWith(u"%PDF"_s)) return {{}, u"não parece um PDF"_s};
    if (_texto.right(3000).contains(u"/Encrypt"_s)) return {{}, u"protegido por senha"_s};
    lerObjetos();
    if (_objetos.vazia()) return {{}, u"não consegui abrir o miolo do arquivo"_s};

    // Each map is read once, however many objects name it.
    QSet<qint64> lidos;
    for (const auto& [numero, obj] : _objetos.itens()) {
        const auto m = reToUnicode().match(obj.dicionario);
        if (!m.hasMatch()) continue;
        const qint64 alvo = numeroDe(m.captured(1));
        if (lidos.contains(alvo)) continue;
        lidos.insert(alvo);
        const Obj* mapa = _objetos.de(alvo);
        if (!mapa || !mapa->dados) continue;
        MapaDeCaracteres lido = lerCMap(QString::fromLatin1(*mapa->dados));
        if (!lido.mapa.isEmpty()) _mapas.insert(alvo, std::move(lido));
    }
    // What a font object tells, looked at once per object however many resources name it.
    struct Fonte {
        bool ehFonte = false;
        const MapaDeCaracteres* mapa = nullptr;
        bool tipo0 = false;
        bool incerta = false;
    };
    QHash<qint64, Fonte> fontes;
    auto fonteDe = [&](qint64 numero) -> const Fonte& {
        if (const auto it = fontes.constFind(numero); it != fontes.constEnd()) return *it;
        Fonte f;
        const Obj* objeto = _objetos.de(numero);
        const QString dic = objeto ? objeto->dicionario : QString();
        f.ehFonte = dic.contains(u"/Font"_s);
        if (f.ehFonte) {
            const auto ref = reToUnicode().match(dic);
            const auto mapa =
                ref.hasMatch() ? _mapas.constFind(numeroDe(ref.captured(1))) : _mapas.constEnd();
            if (mapa != _mapas.constEnd()) f.mapa = &*mapa;
            f.tipo0 = dic.contains(u"/Type0"_s);
            f.incerta = dic.contains(u"/Differences"_s) || reSubconjunto().match(dic).hasMatch();
        }
        return *fontes.insert(numero, f);
    };
    for (const auto& [numero, obj] : _objetos.itens()) {
        for (auto it = reFontesNoDicionario().globalMatch(obj.dicionario); it.hasNext();) {
            const auto m = it.next();
            const Fonte& fonte = fonteDe(numeroDe(m.captured(2)));
            if (!fonte.ehFonte) continue;
            const QString chave = u'/' + m.captured(1);
            if (fonte.mapa) {
                _mapaDaFonte.insert(chave, fonte.mapa);
            } else if (fonte.tipo0) {
                _mapaDaFonte.insert(chave, &_vazio2);
                _naoConfiaveis.insert(chave);
            } else if (fonte.incerta) {
                _naoConfiaveis.insert(chave);
            }
        }
    }
    QString juntos;
    bool semMapa = false;
    for (const auto& [numero, obj] : _objetos.itens()) {
        if (!obj.dados || obj.dicionario.contains(u"/Subtype /Image"_s) ||
            obj.dicionario.contains(u"/Subtype/Image"_s))
            continue;
        const QString conteudo = QString::fromLatin1(*obj.dados);
        if (!conteudo.contains(u"BT"_s)) continue;
        QString texto;
        if (lerConteudo(conteudo, texto)) semMapa = true;
        if (!aparado(texto).isEmpty()) juntos += texto + u'\n';
    }
    const QString texto = arrumar(juntos);
    if (!texto.isEmpty()) {
        if (!pareceTexto(texto)) return {{}, u"o texto saiu embaralhado"_s};
        return {texto, std::nullopt};
    }
    if (semMapa) return {{}, u"as letras deste PDF não trazem mapa de caracteres"_s};
    return {{}, u"este PDF não tem texto — parece digitalizado (imagem)"_s};
}

} // namespace

bool ResultadoPdf::ok() const {
    return !erro && !aparado(texto).isEmpty();
}

std::optional<QByteArray> PdfTexto::inflar(const QByteArray& dados, qsizetype teto) {
    for (const int janela : {15, -15}) {
        z_stream z{};
        if (inflateInit2(&z, janela) != Z_OK) return std::nullopt;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
        z.avail_in = uInt(dados.size());
        QByteArray saida;
        char bloco[65536];
        int r = Z_OK;
        bool passou = false;
        while (r == Z_OK) {
            z.next_out = reinterpret_cast<Bytef*>(bloco);
            z.avail_out = sizeof bloco;
            r = inflate(&z, Z_NO_FLUSH);
            const qsizetype feitos = qsizetype(sizeof bloco - z.avail_out);
            if (saida.size() + feitos > teto) {
                passou = true;
                break;
            }
            saida.append(bloco, feitos);
            if (r == Z_BUF_ERROR && z.avail_in == 0) break;
        }
        inflateEnd(&z);
        if (passou) return std::nullopt;
        // A stream cut short still gives what it held.
        if (r == Z_STREAM_END || ((r == Z_BUF_ERROR || r == Z_OK) && !saida.isEmpty())) return saida;
    }
    return std::nullopt;
}

ResultadoPdf PdfTexto::extrair(const QByteArray& bytes) {
    try {
        return Leitor(bytes).extrair();
    } catch (const LeituraGrandeDemais&) {
        return {{}, u"o documento passa do teto do que o app lê de uma vez"_s};
    } catch (const std::runtime_error&) {
        // An object number too large to be one.
        return {{}, u"o arquivo parece danificado"_s};
    }
}
