#include "ui/mensagem/texto_assentado.h"

#include <algorithm>


namespace texto_assentado {

namespace {

// The line tests of the walk, written out by hand: they run on every line of a streamed
// answer, and a regular expression per test and line cost more than the rest of the walk.
// Blanks are the ASCII ones (space, tab, line and form feeds, carriage return).
bool ehBrancoAscii(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}
qsizetype brancosNoInicio(QStringView linha) {
    qsizetype i = 0;
    while (i < linha.size() && ehBrancoAscii(linha.at(i)))
        ++i;
    return i;
}
// Up to three spaces, or -1 when a fourth follows.
qsizetype ateTresEspacos(QStringView linha) {
    qsizetype i = 0;
    while (i < linha.size() && linha.at(i) == u' ')
        ++i;
    return i <= 3 ? i : -1;
}
qsizetype corrida(QStringView linha, qsizetype de, QChar c) {
    qsizetype i = de;
    while (i < linha.size() && linha.at(i) == c)
        ++i;
    return i - de;
}

// A blank or a quote marker first: the line goes on the block above.
bool continuaOBloco(QStringView linha) {
    return !linha.isEmpty() && (ehBrancoAscii(linha.at(0)) || linha.at(0) == u'>');
}
// "- ", "* ", "+ ", "1. " or "1) " after leading blanks.
bool itemDeLista(QStringView linha) {
    qsizetype i = brancosNoInicio(linha);
    if (i >= linha.size()) return false;
    const QChar c = linha.at(i);
    if (c == u'-' || c == u'*' || c == u'+') return i + 1 < linha.size() && ehBrancoAscii(linha.at(i + 1));
    const qsizetype digitos = i;
    while (i < linha.size() && linha.at(i) >= u'0' && linha.at(i) <= u'9')
        ++i;
    if (i == digitos || i + 1 >= linha.size()) return false;
    return (linha.at(i) == u'.' || linha.at(i) == u')') && ehBrancoAscii(linha.at(i + 1));
}
// A fence line from `de` on: three or more backticks and no backtick after them, or three
// or more tildes and anything.
bool cercaDesde(QStringView linha, qsizetype de) {
    if (de < 0 || de >= linha.size()) return false;
    const QChar c = linha.at(de);
    if (c != u'`' && c != u'~') return false;
    const qsizetype n = corrida(linha, de, c);
    if (n < 3) return false;
    return c == u'~' || !linha.mid(de + n).contains(u'`');
}
bool cercaDeTopo(QStringView linha) {
    return cercaDesde(linha, ateTresEspacos(linha));
}
bool aberturaDeCerca(QStringView linha) {
    return cercaDesde(linha, brancosNoInicio(linha));
}
// "#" to "######" after up to three spaces, then a space, a tab or the end of the line.
bool tituloAtx(QStringView linha) {
    const qsizetype i = ateTresEspacos(linha);
    if (i < 0) return false;
    const qsizetype n = corrida(linha, i, u'#');
    if (n < 1 || n > 6) return false;
    const QStringView resto = linha.mid(i + n);
    return resto.isEmpty() || resto.at(0) == u' ' || resto.at(0) == u'\t' || resto == u"\r";
}
// "[label]:" after up to three spaces.
bool definicaoDeReferencia(QStringView linha) {
    const qsizetype i = ateTresEspacos(linha);
    if (i < 0 || i >= linha.size() || linha.at(i) != u'[') return false;
    const qsizetype fecho = linha.indexOf(u']', i + 1);
    return fecho > i + 1 && fecho + 1 < linha.size() && linha.at(fecho + 1) == u':';
}

bool ehVazia(QStringView linha) {
    for (const QChar c : linha)
        if (!c.isSpace()) return false;
    return true;
}

// The line starting at `inicio` (without its "\n") and whether another line follows.
struct Linha {
    QStringView texto;
    bool temProxima = false;
};
Linha linhaEm(QStringView texto, qsizetype inicio) {
    const qsizetype fim = texto.indexOf(u'\n', inicio);
    if (fim < 0) return {texto.mid(inicio), false};
    return {texto.mid(inicio, fim - inicio), true};
}

void acompanharCerca(std::optional<QString>& cerca, const std::optional<QString>& marcador,
                     QStringView linha) {
    if (!marcador) return;
    if (!cerca) {
        cerca = marcador;
        return;
    }
    if (marcador->at(0) == cerca->at(0) && marcador->size() >= cerca->size() &&
        linha.trimmed() == QStringView(*marcador))
        cerca.reset();
}

// Math delimiters of a line outside code, in order: "\(", "\)", "\[", "\]" and "$$".
void acompanharMatematica(std::optional<QString>& fecho, QStringView linha) {
    for (qsizetype i = 0; i + 1 < linha.size(); ++i) {
        const QChar c = linha.at(i);
        const QChar d = linha.at(i + 1);
        QStringView achado;
        if (c == u'\\' && (d == u'(' || d == u')' || d == u'[' || d == u']'))
            achado = linha.mid(i, 2);
        else if (c == u'$' && d == u'$')
            achado = linha.mid(i, 2);
        else
            continue;
        ++i;
        if (!fecho) {
            if (achado == u"\\(")
                fecho = QStringLiteral("\\)");
            else if (achado == u"\\[")
                fecho = QStringLiteral("\\]");
            else if (achado == u"$$")
                fecho = QStringLiteral("$$");
        } else if (achado == QStringView(*fecho)) {
            fecho.reset();
        }
    }
}

// One line of the boundary walk at `pos` (a line start): updates the state, hands
// `produzir` each boundary with the state at it (the state at the start of the line it
// begins) and answers the next line's start, or -1 after the last line.
template <typename F>
qsizetype passo(QStringView texto, qsizetype pos, EstadoDaVarredura& estado, F&& produzir) {
    const Linha l = linhaEm(texto, pos);
    const QStringView linha = l.texto;
    const auto marcador = marcadorValidoDeCerca(linha, estado.cerca);

    if (pos > 0 && l.temProxima && !estado.cerca && !estado.fechoMatematico && !estado.dentroDeLista &&
        (tituloAtx(linha) || cercaDeTopo(linha)))
        produzir(pos, estado);

    if (!marcador && !estado.cerca && definicaoDeReferencia(linha)) estado.referencia = true;
    acompanharCerca(estado.cerca, marcador, linha);

    if (!estado.cerca && !marcador) acompanharMatematica(estado.fechoMatematico, linha);

    const qsizetype proximo = pos + linha.size() + 1;
    if (ehVazia(linha)) {
        if (!estado.cerca && !estado.fechoMatematico && l.temProxima) {
            const QStringView seguinte = linhaEm(texto, proximo).texto;
            if (!ehVazia(seguinte)) {
                const bool continua =
                    continuaOBloco(seguinte) || (estado.dentroDeLista && itemDeLista(seguinte));
                if (!continua) {
                    estado.dentroDeLista = false;
                    if (!estado.anteriorEhItem && proximo < texto.size()) produzir(proximo, estado);
                }
            }
        }
    } else {
        if (!estado.cerca && itemDeLista(linha)) estado.dentroDeLista = true;
        estado.anteriorEhItem = itemDeLista(linha);
    }
    return l.temProxima ? proximo : -1;
}

// Every boundary from `inicio` (a line start) to the end, with the state at each; the
// reference flag of `estado` tells afterwards whether a definition stood in that stretch.
QList<Fronteira> fronteirasDesde(QStringView texto, qsizetype inicio, EstadoDaVarredura& estado) {
    QList<Fronteira> r;
    for (qsizetype pos = inicio; pos >= 0;)
        pos = passo(texto, pos, estado, [&](qsizetype f, const EstadoDaVarredura& e) { r.append({f, e}); });
    return r;
}

// The boundaries walked for good followed by those of the last lines, without copying
// either list.
struct FronteirasJuntas {
    const QList<Fronteira>& fixas;
    const QList<Fronteira>& ultimas;
    qsizetype size() const { return fixas.size() + ultimas.size(); }
    const Fronteira& at(qsizetype i) const {
        return i < fixas.size() ? fixas.at(i) : ultimas.at(i - fixas.size());
    }
};

// The cuts of the text from `inicio` to `fim` into pieces: none up to `pedacoMaximo`, else
// at the first boundary at least `pedacoMinimo` past the previous cut, and so on, before
// `fim`. Answers the indices into `fronteiras` cut at.
template <typename Lista>
QList<qsizetype> cortes(qsizetype inicio, qsizetype fim, const Lista& fronteiras, qsizetype ate) {
    QList<qsizetype> r;
    if (fim - inicio <= pedacoMaximo) return r;
    qsizetype ultimo = inicio;
    for (qsizetype i = 0; i < ate; ++i) {
        const qsizetype f = fronteiras.at(i).pos;
        if (f >= fim) break;
        if (f - ultimo >= pedacoMinimo) {
            r.append(i);
            ultimo = f;
        }
    }
    return r;
}

} // namespace

std::optional<QString> marcadorValidoDeCerca(QStringView linha, const std::optional<QString>& cercaAberta) {
    const qsizetype i = brancosNoInicio(linha);
    if (i >= linha.size() || (linha.at(i) != u'`' && linha.at(i) != u'~')) return std::nullopt;
    const qsizetype n = corrida(linha, i, linha.at(i));
    if (n < 3) return std::nullopt;
    if (!cercaAberta && !aberturaDeCerca(linha)) return std::nullopt;
    return linha.mid(i, n).toString();
}

bool temReferenciaForaDeCodigoParaTeste(QStringView texto) {
    EstadoDaVarredura estado;
    for (qsizetype pos = 0; pos >= 0 && !estado.referencia;)
        pos = passo(texto, pos, estado, [](qsizetype, const EstadoDaVarredura&) {});
    return estado.referencia;
}

QList<qsizetype> fronteirasSeguras(QStringView texto) {
    EstadoDaVarredura estado;
    const QList<Fronteira> todas = fronteirasDesde(texto, 0, estado);
    QList<qsizetype> fronteiras;
    if (estado.referencia) return fronteiras;
    fronteiras.reserve(todas.size());
    for (const Fronteira& f : todas)
        fronteiras.append(f.pos);
    return fronteiras;
}

qsizetype fronteiraDoTextoAssentado(QStringView texto) {
    if (texto.size() < minimoParaAssentar) return 0;
    const QList<qsizetype> fronteiras = fronteirasSeguras(texto);
    for (auto it = fronteiras.crbegin(); it != fronteiras.crend(); ++it)
        if (*it >= minimoParaAssentar) return *it;
    return 0;
}

QStringList segmentarParaTeste(const QString& texto) {
    if (texto.size() <= pedacoMaximo) return {texto};
    EstadoDaVarredura estado;
    const QList<Fronteira> fronteiras = fronteirasDesde(texto, 0, estado);
    if (estado.referencia) return {texto};
    QStringList pedacos;
    qsizetype inicio = 0;
    for (const qsizetype i : cortes(0, texto.size(), fronteiras, fronteiras.size())) {
        const qsizetype f = fronteiras.at(i).pos;
        pedacos.append(texto.mid(inicio, f - inicio));
        inicio = f;
    }
    pedacos.append(texto.mid(inicio));
    return pedacos;
}

bool comecaCom(QStringView texto, QStringView inicio, bool soOFim) {
    if (texto.size() < inicio.size()) return false;
    if (!soOFim) return texto.startsWith(inicio);
    constexpr qsizetype comparadas = 64;
    const qsizetype n = qMin(comparadas, inicio.size());
    return texto.mid(inicio.size() - n, n) == inicio.right(n);
}

const QString& PrefixoCrescente::de(const QString& texto, qsizetype n, bool continua) {
    n = qBound<qsizetype>(0, n, texto.size());
    if (!continua) _validasNoAtual = _validasNaReserva = 0;
    if (n == texto.size()) {
        _atual = texto;
        _validasNoAtual = n;
        return _atual;
    }
    if (!_atual.isDetached()) {
        std::swap(_atual, _reserva);
        std::swap(_validasNoAtual, _validasNaReserva);
    }
    if (!_atual.isDetached() || _atual.capacity() < n) {
        // Room for the steps until the next copy, so that the two buffers keep serving.
        _atual = QString();
        _atual.reserve(n + n / 2);
        _validasNoAtual = 0;
    }
    const qsizetype validas = qMin(_validasNoAtual, qMin(n, _atual.size()));
    _atual.resize(validas);
    _atual.append(QStringView(texto).mid(validas, n - validas));
    _copiadas += n - validas;
    _validasNoAtual = n;
    return _atual;
}

bool TextoAssentadoDaResposta::_assentadosComecam(QStringView texto, bool soOFim) const {
    if (texto.size() < _tamanhoAssentado) return false;
    constexpr qsizetype comparadas = 64;
    qsizetype fim = _tamanhoAssentado;
    for (auto it = _assentados.crbegin(); it != _assentados.crend(); ++it) {
        if (soOFim && _tamanhoAssentado - fim >= comparadas) break;
        const qsizetype n = soOFim ? qMin(it->size(), comparadas - (_tamanhoAssentado - fim)) : it->size();
        if (texto.mid(fim - n, n) != QStringView(*it).right(n)) return false;
        fim -= it->size();
    }
    return true;
}

void TextoAssentadoDaResposta::limpar() {
    _adiantado = {};
    _assentados.clear();
    _tamanhoAssentado = 0;
    _cauda.clear();
    _ultimoTexto.reset();
    _ultimoEmTransmissao.reset();
    _estadoNoAssentado = {};
    _voltarAoAssentado();
}

void TextoAssentadoDaResposta::_voltarAoAssentado() {
    _varrido = _tamanhoAssentado;
    _estadoVarrido = _estadoNoAssentado;
    _fronteirasVarridas.clear();
}

void TextoAssentadoDaResposta::_acrescentar(const QString& texto, qsizetype fim, const EstadoDaVarredura& estado) {
    if (fim <= _tamanhoAssentado) return;
    const QString p = texto.mid(_tamanhoAssentado, fim - _tamanhoAssentado);
    _assentados.append(p);
    _tamanhoAssentado = fim;
    _estadoNoAssentado = estado;
    // The walk goes on from the new settled end: boundaries before it are spent, and a cut
    // past the lines walked for good (at a boundary the last lines gave) moves them there.
    qsizetype gastas = 0;
    while (gastas < _fronteirasVarridas.size() && _fronteirasVarridas.at(gastas).pos <= fim)
        ++gastas;
    _fronteirasVarridas.remove(0, gastas);
    if (fim >= _varrido) {
        _varrido = fim;
        _estadoVarrido = estado;
        _fronteirasVarridas.clear();
    }
}

void TextoAssentadoDaResposta::adiantar(const QString& recebido) {
    Adiantado& a = _adiantado;
    // The received text only grows while it streams; another one is walked from its start.
    if (!comecaCom(recebido, a.texto, true)) a = {};
    a.texto = recebido;
    for (qsizetype pos = a.varrido; pos >= 0;) {
        const Linha l = linhaEm(recebido, pos);
        if (!l.temProxima) break;
        const qsizetype proximo = pos + l.texto.size() + 1;
        if (!linhaEm(recebido, proximo).temProxima) break;
        passo(recebido, pos, a.estado, [&](qsizetype f, const EstadoDaVarredura& e) {
            if (!e.referencia) a.fronteiras.append({f, e});
        });
        a.varrido = pos = proximo;
    }
}

void TextoAssentadoDaResposta::_adotarOAdiantado(const QString& texto) {
    Adiantado& a = _adiantado;
    if (a.varrido <= _varrido || a.varrido <= _tamanhoAssentado || a.estado.referencia) return;
    // The walk of a line depends only on the text before it and on the next line, so the one of
    // the received text is this text's too wherever the two agree.
    if (!a.texto.isSharedWith(texto) &&
        !(texto.size() >= a.varrido &&
          QStringView(texto).left(a.varrido) == QStringView(a.texto).left(a.varrido)))
        return;
    // From the settled end on: the boundaries past it and the state where the walk stopped,
    // taken over rather than copied (a long answer has thousands); the walk is spent then.
    const auto primeira =
        std::upper_bound(a.fronteiras.cbegin(), a.fronteiras.cend(), _tamanhoAssentado,
                         [](qsizetype pos, const Fronteira& f) { return pos < f.pos; });
    a.fronteiras.erase(a.fronteiras.cbegin(), primeira);
    _fronteirasVarridas = std::move(a.fronteiras);
    _varrido = a.varrido;
    _estadoVarrido = std::move(a.estado);
    _ultimoTexto = texto;
    a = {};
}

void TextoAssentadoDaResposta::atualizar(const QString& texto, bool emTransmissao) {
    if (_ultimoTexto && *_ultimoTexto == texto && _ultimoEmTransmissao == emTransmissao) return;

    // The pieces must still begin the text; withdrawn or rewritten text settles afresh.
    if (!_assentados.isEmpty() && !_assentadosComecam(texto, emTransmissao)) limpar();
    // A finished text the received one walked ahead of is not walked again.
    if (!emTransmissao) _adotarOAdiantado(texto);
    // Lines walked for good are walked again only when they changed.
    if (_varrido > _tamanhoAssentado &&
        (!_ultimoTexto || texto.size() < _varrido ||
         !comecaCom(QStringView(texto).mid(_tamanhoAssentado),
                    QStringView(*_ultimoTexto).mid(_tamanhoAssentado, _varrido - _tamanhoAssentado),
                    emTransmissao)))
        _voltarAoAssentado();

    // The walk goes on from where it stopped. A line is walked for good once it is whole
    // and so is the line after it (a blank line's boundary depends on the next one); the
    // last lines are walked again on every call, from a copy of the state.
    for (qsizetype pos = _varrido; pos >= 0;) {
        const Linha l = linhaEm(texto, pos);
        if (!l.temProxima) break;
        const qsizetype proximo = pos + l.texto.size() + 1;
        if (!linhaEm(texto, proximo).temProxima) break;
        ++_linhasVarridas;
        passo(texto, pos, _estadoVarrido,
              [&](qsizetype f, const EstadoDaVarredura& e) {
                  // Past a reference definition nothing settles: the boundaries are not kept.
                  if (!e.referencia) _fronteirasVarridas.append({f, e});
              });
        _varrido = pos = proximo;
    }
    EstadoDaVarredura estadoNoFim = _estadoVarrido;
    const QList<Fronteira> ultimas = fronteirasDesde(texto, _varrido, estadoNoFim);
    _linhasVarridas += 2;
    const bool referencia = estadoNoFim.referencia;

    // A reference definition can change links anywhere, so nothing stays settled. The
    // settled prefix never holds one (it had none when it settled), so only the rest is
    // looked at.
    if (referencia && !_assentados.isEmpty()) {
        limpar();
        atualizar(texto, emTransmissao);
        return;
    }

    if (!referencia) {
        const FronteirasJuntas fronteiras{_fronteirasVarridas, ultimas};
        // The cuts of the views from the settled end on: the first boundary a view's worth past
        // the last cut, while the text goes on far enough after it (`corteDaVista`).
        QList<Fronteira> vistas;
        qsizetype ultimo = _tamanhoAssentado;
        for (qsizetype i = 0; i < fronteiras.size(); ++i) {
            const Fronteira& f = fronteiras.at(i);
            if (f.pos <= ultimo || f.pos - ultimo < tamanhoDaVista) continue;
            if (!corteDaVista(ultimo, f.pos, texto.size())) break;
            vistas.append(f);
            ultimo = f.pos;
        }
        // Streaming settles at each of them: the finished text is cut there too, being no
        // shorter; the rest stays the tail. A finished long text's large pieces end at some of
        // them, so each piece's views are the whole text's, as a streamed text settled them.
        QList<Fronteira> feitas;
        if (emTransmissao)
            feitas = vistas;
        else
            for (const qsizetype i : cortes(_tamanhoAssentado, texto.size(), vistas, vistas.size()))
                feitas.append(vistas.at(i));
        // Copied first: settling drops the boundaries it spends from the lists.
        for (const Fronteira& f : std::as_const(feitas))
            _acrescentar(texto, f.pos, f.estado);
    }
    _cauda = texto.mid(_tamanhoAssentado);
    _ultimoTexto = texto;
    _ultimoEmTransmissao = emTransmissao;
}

} // namespace texto_assentado
