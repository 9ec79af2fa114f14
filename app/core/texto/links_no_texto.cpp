#include "core/texto/links_no_texto.h"

#include <QScopeGuard>
#include <QUrl>

namespace links_no_texto {

namespace {

// Groups: 1 backtick fence run, 2 tilde fence run, 3 inline code run, 4 link label,
// 5 link destination, 6 indented code line.
const char16_t* const padraoDosTokens =
    uR"RX((?:^|[\r\n]) {0,3}(`{3,})(?!`)[^`\r\n]*(?=\r\n|[\r\n]|(?![\s\S]))[\s\S]*?(?:(?:^|[\r\n]) {0,3}\1`*[ \t]*(?=\r\n|[\r\n]|(?![\s\S]))|(?![\s\S]))|(?:^|[\r\n]) {0,3}(~{3,})(?!~)[^\r\n]*(?=\r\n|[\r\n]|(?![\s\S]))[\s\S]*?(?:(?:^|[\r\n]) {0,3}\2~*[ \t]*(?=\r\n|[\r\n]|(?![\s\S]))|(?![\s\S]))|(?<!`)(`+)(?!`)[\s\S]*?[^`]\3(?!`)|!?\[([^\]\n]+)\]\s*\(\s*(<[^<>\r\n]*>|https?://(?:[^\s()]|\([^\s()]*\))+)\s*\)|https?://[^\s<>]+|@[\p{L}\p{N}_-]+|((?:^|[\r\n])(?: {4}| {0,3}\t)[^\r\n]*))RX";

// A line of a quoted fence that closes a fence opened with `abertura`.
bool fechaCerca(QStringView conteudo, const QString& abertura) {
    static const QRegularExpression fecho(u"^ {0,3}([`~]+)[ \\t]*$"_qs);
    const auto m = fecho.match(conteudo);
    if (!m.hasMatch()) return false;
    const QStringView run = m.capturedView(1);
    if (run.size() < abertura.size()) return false;
    for (QChar c : run)
        if (c != abertura.front()) return false;
    return true;
}

// The fence run a line of content opens, or none.
std::optional<QString> abreCerca(QStringView conteudo) {
    static const QRegularExpression abre(u"^ {0,3}(`{3,}|~{3,})"_qs);
    const auto m = abre.match(conteudo);
    if (!m.hasMatch()) return std::nullopt;
    const QString run = m.captured(1);
    // A backtick run with another backtick later on its line is inline code, not a fence.
    if (run.front() == u'`' && conteudo.mid(m.capturedEnd(1)).contains(u'`')) return std::nullopt;
    return run;
}

// Parts of a stretch that holds no quoted code.
void partesForaDaCitacao(const QString& trecho, QList<ParteDoTexto>& partes) {
    qsizetype ultimo = 0;
    auto it = _tokensDeLink().globalMatch(trecho);
    while (it.hasNext()) {
        const auto m = it.next();
        const qsizetype inicio = m.capturedStart();
        if (inicio > ultimo) partes.append({trecho.mid(ultimo, inicio - ultimo), std::nullopt});
        ultimo = m.capturedEnd();
        const QString inteiro = m.captured();
        const bool temDestino = m.capturedStart(5) >= 0;
        const bool codigoOuEscapado = m.capturedStart(6) >= 0 || inteiro.startsWith(u'`') ||
                                      inteiro.startsWith(u'!') ||
                                      (inicio > 0 && trecho.at(inicio - 1) == u'\\');
        QString destino = temDestino ? m.captured(5) : _semPontuacaoFinal(inteiro);
        if (destino.size() >= 2 && destino.startsWith(u'<') && destino.endsWith(u'>'))
            destino = destino.mid(1, destino.size() - 2);
        if (codigoOuEscapado || !_linkSeguro(destino)) {
            partes.append({inteiro, std::nullopt});
            continue;
        }
        const QString rotulo = m.capturedStart(4) >= 0 ? m.captured(4) : destino;
        partes.append({rotulo, destino});
        if (!temDestino && destino.size() < inteiro.size())
            partes.append({inteiro.mid(destino.size()), std::nullopt});
    }
    if (ultimo < trecho.size()) partes.append({trecho.mid(ultimo), std::nullopt});
}

// A token read in a stretch: where it starts and ends, and how long the result is after it.
struct TokenLido {
    qsizetype inicio;
    qsizetype fim;
    qsizetype saida;
};

QString normalizarForaDaCitacao(const QString& trecho, bool arquivosLocais, QList<TokenLido>* lidos = nullptr) {
    QString r;
    qsizetype ultimo = 0;
    auto it = _tokensDeLink().globalMatch(trecho);
    while (it.hasNext()) {
        const auto m = it.next();
        const qsizetype inicio = m.capturedStart();
        r += QStringView(trecho).mid(ultimo, inicio - ultimo);
        ultimo = m.capturedEnd();
        const QString inteiro = m.captured();
        const auto lido = qScopeGuard([&] {
            if (lidos) lidos->append({inicio, ultimo, r.size()});
        });
        if (m.capturedStart(5) < 0 || inteiro.startsWith(u'!') ||
            (inicio > 0 && trecho.at(inicio - 1) == u'\\')) {
            r += inteiro;
            continue;
        }
        QString destino = m.captured(5);
        const bool entreSinais = destino.size() >= 2 && destino.startsWith(u'<') && destino.endsWith(u'>');
        if (entreSinais) destino = destino.mid(1, destino.size() - 2);
        std::optional<QString> novo;
        if (_linkSeguro(destino))
            novo = entreSinais ? QUrl(destino, QUrl::TolerantMode).toString(QUrl::FullyEncoded) : destino;
        else if (arquivosLocais && entreSinais)
            novo = destinoLocalMarkdown(destino);
        if (!novo) {
            r += inteiro;
            continue;
        }
        if (entreSinais) novo->replace(u'(', u"%28"_qs).replace(u')', u"%29"_qs);
        r += u'[' + m.captured(4) + u"]("_qs + *novo + u')';
    }
    r += QStringView(trecho).mid(ultimo);
    return r;
}

} // namespace

const QRegularExpression& _tokensDeLink() {
    static const QRegularExpression r(QString::fromUtf16(padraoDosTokens),
                                      QRegularExpression::UseUnicodePropertiesOption);
    return r;
}

const QRegularExpression& padraoDoUrlCru() {
    static const QRegularExpression r(u"https?://[^\\s<>\"']+"_qs,
                                      QRegularExpression::CaseInsensitiveOption |
                                          QRegularExpression::UseUnicodePropertiesOption);
    return r;
}

QString hostDoLink(const QUrl& uri) {
    QString h = uri.host().toLower();
    if (h.startsWith(u"www."_qs)) h.remove(0, 4);
    return h;
}

bool _linkSeguro(const QString& texto) {
    const QUrl url(texto, QUrl::TolerantMode);
    if (!url.isValid()) return false;
    const QString esquema = url.scheme();
    return (esquema == u"http" || esquema == u"https") && !url.host().isEmpty() && url.userInfo().isEmpty();
}

QString _semPontuacaoFinal(const QString& texto) {
    qsizetype c = texto.size();
    while (c > 0) {
        const QChar antes = texto.at(c - 1);
        if (QStringView(u".!,;:?").contains(antes)) {
            --c;
        } else if (antes == u')' &&
                   QStringView(texto).left(c).count(u')') > QStringView(texto).left(c).count(u'(')) {
            --c;
        } else {
            break;
        }
    }
    return texto.left(c);
}

namespace {
// The stretches of quoted code, and (with `neutras`) the line starts where no fence is open: the
// lines from there on read the same as a text of their own.
QList<Faixa> codigoCitado(const QString& texto, QList<qsizetype>* neutras) {
    QList<Faixa> faixas;
    static const QRegularExpression indentada(u"^(?: {4}| {0,3}\\t)"_qs);
    struct CercaCitada {
        qsizetype inicio;
        int profundidade;
        QString abertura;
    };
    std::optional<CercaCitada> citada;
    std::optional<QString> doTopo;

    // Line by line, each with its end ("\r\n", "\r" or "\n").
    for (qsizetype inicio = 0, fim = 0; inicio < texto.size(); inicio = fim) {
        qsizetype quebra = inicio;
        while (quebra < texto.size() && texto.at(quebra) != u'\n' && texto.at(quebra) != u'\r')
            ++quebra;
        fim = quebra;
        if (fim < texto.size())
            fim += texto.at(fim) == u'\r' && fim + 1 < texto.size() && texto.at(fim + 1) == u'\n' ? 2 : 1;
        const QStringView linha = QStringView(texto).mid(inicio, quebra - inicio);
        if (neutras && inicio > 0 && !citada && !doTopo) neutras->append(inicio);

        // Quote depth and the content after the last marker.
        int profundidade = 0;
        qsizetype pos = 0;
        while (true) {
            qsizetype p = pos;
            int espacos = 0;
            while (p < linha.size() && linha.at(p) == u' ' && espacos < 3) {
                ++p;
                ++espacos;
            }
            if (p < linha.size() && linha.at(p) == u'>') {
                ++profundidade;
                pos = p + 1;
                if (pos < linha.size() && (linha.at(pos) == u' ' || linha.at(pos) == u'\t')) ++pos;
            } else {
                break;
            }
        }
        const QStringView conteudo = linha.mid(pos);

        bool seguir = true; // the same line goes on to the top-level rules
        if (citada) {
            if (profundidade >= citada->profundidade) {
                if (profundidade == citada->profundidade && fechaCerca(conteudo, citada->abertura)) {
                    faixas.append({citada->inicio, fim});
                    citada.reset();
                }
                seguir = false;
            } else {
                faixas.append({citada->inicio, inicio});
                citada.reset();
            }
        }
        if (!seguir) continue;
        if (doTopo) {
            if (profundidade == 0 && fechaCerca(conteudo, *doTopo)) doTopo.reset();
            citada.reset();
            continue;
        }
        if (profundidade > 0) {
            if (const auto run = abreCerca(conteudo))
                citada = CercaCitada{inicio, profundidade, *run};
            else if (indentada.match(conteudo).hasMatch())
                faixas.append({inicio, fim});
        } else if (const auto run = abreCerca(conteudo)) {
            doTopo = *run;
        }
    }
    if (citada) faixas.append({citada->inicio, texto.size()});
    return faixas;
}
} // namespace

QList<Faixa> codigoCitadoParaTeste(const QString& texto) {
    return codigoCitado(texto, nullptr);
}

QList<ParteDoTexto> partesComLinks(const QString& texto) {
    QList<ParteDoTexto> partes;
    qsizetype anterior = 0;
    for (const Faixa& f : codigoCitadoParaTeste(texto)) {
        partesForaDaCitacao(texto.mid(anterior, f.first - anterior), partes);
        partes.append({texto.mid(f.first, f.second - f.first), std::nullopt});
        anterior = f.second;
    }
    partesForaDaCitacao(texto.mid(anterior), partes);
    return partes;
}

namespace {
// Whether a markdown link with a destination ("](", spaces allowed between) may stand in the text.
bool podeTerDestinoMarkdown(const QString& texto) {
    for (qsizetype i = texto.indexOf(u']'); i >= 0; i = texto.indexOf(u']', i + 1)) {
        qsizetype j = i + 1;
        while (j < texto.size() && texto.at(j).isSpace())
            ++j;
        if (j < texto.size() && texto.at(j) == u'(') return true;
    }
    return false;
}
} // namespace

QString normalizarLinksMarkdown(const QString& texto, bool arquivosLocais) {
    // Only links with a destination are written differently: without one the text stays as it is.
    if (!podeTerDestinoMarkdown(texto)) return texto;
    QString r;
    r.reserve(texto.size());
    qsizetype anterior = 0;
    for (const Faixa& f : codigoCitadoParaTeste(texto)) {
        r += normalizarForaDaCitacao(texto.mid(anterior, f.first - anterior), arquivosLocais);
        r += QStringView(texto).mid(f.first, f.second - f.first);
        anterior = f.second;
    }
    r += normalizarForaDaCitacao(texto.mid(anterior), arquivosLocais);
    return r;
}

namespace {
// Whether a line may start at a point the result before it holds for whatever follows: no token
// reads on from the line before through it (a link's destination, a fence line, an indented line).
bool comecaLinhaQueCorta(QChar c) {
    return !c.isSpace() && !QStringView(u"`~()<h").contains(c);
}
} // namespace

QString normalizarLinksMarkdown(const QString& texto, bool arquivosLocais, LinksNormalizados& guardado) {
    if (!podeTerDestinoMarkdown(texto)) {
        guardado = {};
        return texto;
    }
    // The text read before goes on up to its cut and the character there: its result holds.
    qsizetype de = 0;
    QString r;
    if (guardado.corte > 0 && guardado.arquivosLocais == arquivosLocais && texto.size() > guardado.corte &&
        QStringView(texto).left(guardado.corte + 1) == QStringView(guardado.texto).left(guardado.corte + 1)) {
        de = guardado.corte;
        r = guardado.saida.left(guardado.corteDaSaida);
    } else {
        guardado = {};
        guardado.arquivosLocais = arquivosLocais;
    }
    const QString resto = texto.mid(de);
    guardado.texto = texto;
    r.reserve(de + resto.size());
    QList<qsizetype> neutras;
    const QList<Faixa> faixas = codigoCitado(resto, &neutras);
    // A later cut in what was read now: a line start outside quoted code whose line no token
    // runs into, before which every token of its stretch ended and no code quote was left open
    // (a backtick outside the tokens may yet be closed by one that comes).
    qsizetype corte = 0;
    qsizetype corteDaSaida = 0;
    auto neutra = neutras.cbegin();
    qsizetype anterior = 0;
    const auto trecho = [&](qsizetype fim) {
        const QString t = resto.mid(anterior, fim - anterior);
        const qsizetype base = r.size();
        QList<TokenLido> lidos;
        r += normalizarForaDaCitacao(t, arquivosLocais, &lidos);
        qsizetype crase = t.size();
        for (qsizetype i = 0, k = 0; i < t.size() && crase == t.size(); ++i) {
            while (k < lidos.size() && lidos.at(k).fim <= i)
                ++k;
            if (t.at(i) == u'`' && (k == lidos.size() || i < lidos.at(k).inicio)) crase = i;
        }
        qsizetype k = 0;
        for (; neutra != neutras.cend() && *neutra < fim; ++neutra) {
            const qsizetype c = *neutra - anterior;
            if (c < 0 || c > crase || resto.at(*neutra - 1) != u'\n' || !comecaLinhaQueCorta(resto.at(*neutra)))
                continue;
            while (k < lidos.size() && lidos.at(k).fim < c)
                ++k;
            if (k < lidos.size() && lidos.at(k).inicio < c) continue;
            corte = *neutra;
            corteDaSaida = base + (k > 0 ? lidos.at(k - 1).saida + c - lidos.at(k - 1).fim : c);
        }
    };
    for (const Faixa& f : faixas) {
        trecho(f.first);
        r += QStringView(resto).mid(f.first, f.second - f.first);
        anterior = f.second;
        while (neutra != neutras.cend() && *neutra < anterior)
            ++neutra;
    }
    trecho(resto.size());
    if (corte > 0) {
        guardado.corte = de + corte;
        guardado.corteDaSaida = corteDaSaida;
    }
    guardado.saida = r;
    return r;
}

std::optional<QString> destinoLocalMarkdown(const QString& destino) {
    if (destino.isEmpty()) return std::nullopt;
    for (QChar c : destino)
        if (c.unicode() <= 0x1F) return std::nullopt;
    QString t = destino;
    static const QRegularExpression barraAntesDoDrive(u"^/[a-zA-Z]:[/\\\\]"_qs);
    static const QRegularExpression drive(u"^[a-zA-Z]:[/\\\\]"_qs);
    if (barraAntesDoDrive.match(t).hasMatch()) t.remove(0, 1);
    if (drive.match(t).hasMatch()) {
        QUrl url;
        url.setScheme(u"file"_qs);
        url.setPath(u'/' + QString(t).replace(u'\\', u'/'), QUrl::DecodedMode);
        return url.toString(QUrl::FullyEncoded);
    }
    const QUrl lido(t, QUrl::TolerantMode);
    if (!lido.isValid()) return std::nullopt;
    if (lido.scheme() == u"file") {
        if (!lido.host().isEmpty()) return std::nullopt;
        return lido.toString(QUrl::FullyEncoded);
    }
    if (!lido.scheme().isEmpty()) return std::nullopt;
    if (t.startsWith(u"//"_qs) || t.startsWith(u"\\\\"_qs)) return std::nullopt;
    QUrl soCaminho;
    soCaminho.setPath(QString(t).replace(u'\\', u'/'), QUrl::DecodedMode);
    return soCaminho.toString(QUrl::FullyEncoded);
}

QPair<QString, QString> separarSufixoDoLink(const QString& endereco) {
    qsizetype c = endereco.size();
    while (c > 0 && QStringView(u".,;:!?").contains(endereco.at(c - 1)))
        --c;
    static constexpr QPair<char16_t, char16_t> pares[] = {{u'(', u')'}, {u'[', u']'}, {u'{', u'}'}};
    bool mudou = true;
    while (mudou) {
        mudou = false;
        for (const auto& [abre, fecha] : pares) {
            if (c > 0 && endereco.at(c - 1) == fecha &&
                QStringView(endereco).left(c).count(QChar(fecha)) >
                    QStringView(endereco).left(c).count(QChar(abre))) {
                --c;
                mudou = true;
                break;
            }
        }
    }
    return {endereco.left(c), endereco.mid(c)};
}

} // namespace links_no_texto
