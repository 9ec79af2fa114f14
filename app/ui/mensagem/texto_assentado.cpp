#include "ui/mensagem/texto_assentado.h"

#include <QRegularExpression>

namespace texto_assentado {

namespace {

const QRegularExpression& continuaOBloco() {
    static const QRegularExpression r(QStringLiteral(R"(^(\s+|>))"));
    return r;
}
const QRegularExpression& itemDeLista() {
    static const QRegularExpression r(QStringLiteral(R"(^\s*([-*+]\s|\d+[.)]\s))"));
    return r;
}
const QRegularExpression& delimitadoresMatematicos() {
    static const QRegularExpression r(QStringLiteral(R"(\\(?:\[|\]|\(|\))|\$\$)"));
    return r;
}
const QRegularExpression& cercaDeTopo() {
    static const QRegularExpression r(QStringLiteral(R"(^ {0,3}(?:`{3,}[^`]*|~{3,}.*)$)"));
    return r;
}
const QRegularExpression& tituloAtx() {
    static const QRegularExpression r(QStringLiteral(R"(^ {0,3}#{1,6}(?:[ \t]|\r?$))"));
    return r;
}
const QRegularExpression& aberturaDeCerca() {
    static const QRegularExpression r(QStringLiteral(R"(^\s*(?:`{3,}[^`]*|~{3,}.*)$)"));
    return r;
}
const QRegularExpression& marcadorDeCerca() {
    static const QRegularExpression r(QStringLiteral(R"(^\s*(`{3,}|~{3,}))"));
    return r;
}
const QRegularExpression& definicaoDeReferencia() {
    static const QRegularExpression r(QStringLiteral(R"(^ {0,3}\[[^\]\n]+\]:)"),
                                      QRegularExpression::MultilineOption);
    return r;
}

bool casa(const QRegularExpression& r, QStringView linha) {
    return r.match(linha).hasMatch();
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

// A reference definition outside code from `inicio` (a line start) with the fence state
// there.
bool referenciaForaDeCodigoDesde(QStringView texto, qsizetype inicio, std::optional<QString> cerca) {
    // Only the rest is searched (it starts a line): a match over the whole text would check
    // all of it again on every streamed delta.
    if (!definicaoDeReferencia().match(texto.mid(inicio)).hasMatch()) return false;
    qsizetype pos = inicio;
    while (true) {
        const Linha l = linhaEm(texto, pos);
        const auto marcador = _marcadorValidoDeCerca(l.texto, cerca);
        if (!marcador && !cerca && casa(definicaoDeReferencia(), l.texto)) return true;
        acompanharCerca(cerca, marcador, l.texto);
        if (!l.temProxima) return false;
        pos += l.texto.size() + 1;
    }
}

// One line of the boundary walk at `pos` (a line start): updates the state, hands
// `produzir` each boundary with the state at it (the state at the start of the line it
// begins) and answers the next line's start, or -1 after the last line.
template <typename F>
qsizetype passo(QStringView texto, qsizetype pos, EstadoDaVarredura& estado, F&& produzir) {
    const Linha l = linhaEm(texto, pos);
    const QStringView linha = l.texto;
    const auto marcador = _marcadorValidoDeCerca(linha, estado.cerca);

    if (pos > 0 && l.temProxima && !estado.cerca && !estado.fechoMatematico && !estado.dentroDeLista &&
        (casa(tituloAtx(), linha) || casa(cercaDeTopo(), linha)))
        produzir(pos, estado);

    acompanharCerca(estado.cerca, marcador, linha);

    if (!estado.cerca && !marcador && (linha.contains(u'\\') || linha.contains(QStringView(u"$$")))) {
        auto it = delimitadoresMatematicos().globalMatch(linha);
        while (it.hasNext()) {
            const QStringView achado = it.next().capturedView();
            if (!estado.fechoMatematico) {
                if (achado == u"\\(")
                    estado.fechoMatematico = QStringLiteral("\\)");
                else if (achado == u"\\[")
                    estado.fechoMatematico = QStringLiteral("\\]");
                else if (achado == u"$$")
                    estado.fechoMatematico = QStringLiteral("$$");
            } else if (achado == QStringView(*estado.fechoMatematico)) {
                estado.fechoMatematico.reset();
            }
        }
    }

    const qsizetype proximo = pos + linha.size() + 1;
    if (ehVazia(linha)) {
        if (!estado.cerca && !estado.fechoMatematico && l.temProxima) {
            const QStringView seguinte = linhaEm(texto, proximo).texto;
            if (!ehVazia(seguinte)) {
                const bool continua = casa(continuaOBloco(), seguinte) ||
                                      (estado.dentroDeLista && casa(itemDeLista(), seguinte));
                if (!continua) {
                    estado.dentroDeLista = false;
                    const bool depoisDeItem =
                        estado.anteriorNaoVazia && casa(itemDeLista(), *estado.anteriorNaoVazia);
                    if (!depoisDeItem && proximo < texto.size()) produzir(proximo, estado);
                }
            }
        }
    } else {
        if (!estado.cerca && casa(itemDeLista(), linha)) estado.dentroDeLista = true;
        estado.anteriorNaoVazia = linha.toString();
    }
    return l.temProxima ? proximo : -1;
}

template <typename F>
void varrer(QStringView texto, qsizetype inicio, EstadoDaVarredura estado, F&& produzir) {
    for (qsizetype pos = inicio; pos >= 0;)
        pos = passo(texto, pos, estado, produzir);
}

// The state at `alvo`, a line start at or after `inicio`.
EstadoDaVarredura estadoEm(QStringView texto, qsizetype inicio, EstadoDaVarredura estado, qsizetype alvo) {
    const auto nada = [](qsizetype, const EstadoDaVarredura&) {};
    for (qsizetype pos = inicio; pos >= 0 && pos < alvo;)
        pos = passo(texto, pos, estado, nada);
    return estado;
}

} // namespace

std::optional<QString> _marcadorValidoDeCerca(QStringView linha, const std::optional<QString>& cercaAberta) {
    const auto m = marcadorDeCerca().match(linha);
    if (!m.hasMatch()) return std::nullopt;
    if (!cercaAberta && !casa(aberturaDeCerca(), linha)) return std::nullopt;
    return m.captured(1);
}

bool _temReferenciaForaDeCodigo(QStringView texto) {
    return referenciaForaDeCodigoDesde(texto, 0, {});
}

QList<qsizetype> _fronteirasSeguras(QStringView texto) {
    QList<qsizetype> fronteiras;
    if (_temReferenciaForaDeCodigo(texto)) return fronteiras;
    varrer(texto, 0, {}, [&](qsizetype f, const EstadoDaVarredura&) { fronteiras.append(f); });
    return fronteiras;
}

qsizetype fronteiraDoTextoAssentado(QStringView texto) {
    if (texto.size() < minimoParaAssentar) return 0;
    const QList<qsizetype> fronteiras = _fronteirasSeguras(texto);
    for (auto it = fronteiras.crbegin(); it != fronteiras.crend(); ++it)
        if (*it >= minimoParaAssentar) return *it;
    return 0;
}

QStringList _segmentar(const QString& texto) {
    if (texto.size() <= pedacoMaximo) return {texto};
    QStringList pedacos;
    qsizetype inicio = 0;
    for (const qsizetype f : _fronteirasSeguras(texto)) {
        if (f - inicio >= pedacoMinimo) {
            pedacos.append(texto.mid(inicio, f - inicio));
            inicio = f;
        }
    }
    pedacos.append(texto.mid(inicio));
    return pedacos;
}

void TextoAssentadoDaResposta::limpar() {
    _assentados.clear();
    _prefixo.clear();
    _tamanhoAssentado = 0;
    _cauda.clear();
    _ultimoTexto.reset();
    _ultimoEmTransmissao.reset();
    _estadoNoAssentado = {};
}

void TextoAssentadoDaResposta::_acrescentar(const QStringList& pedacos) {
    for (const QString& p : pedacos) {
        _assentados.append(p);
        _prefixo.append(p);
        _tamanhoAssentado += p.size();
    }
}

void TextoAssentadoDaResposta::atualizar(const QString& texto, bool emTransmissao) {
    if (_ultimoTexto && *_ultimoTexto == texto && _ultimoEmTransmissao == emTransmissao) return;

    // The pieces must still begin the text; withdrawn or rewritten text settles afresh.
    if (!_assentados.isEmpty() &&
        (texto.size() < _tamanhoAssentado || QStringView(texto).left(_tamanhoAssentado) != _prefixo))
        limpar();
    // A reference definition can change links anywhere, so nothing stays settled. The
    // settled prefix never holds one (it had none when it settled), so only the rest is
    // looked at.
    if (!_assentados.isEmpty() &&
        referenciaForaDeCodigoDesde(texto, _tamanhoAssentado, _estadoNoAssentado.cerca))
        limpar();

    if (emTransmissao && texto.size() >= minimoParaAssentar &&
        !referenciaForaDeCodigoDesde(texto, _tamanhoAssentado, _estadoNoAssentado.cerca)) {
        // Only the text past the settled end is walked: the state there is kept.
        qsizetype fim = 0;
        EstadoDaVarredura estadoNoFim;
        varrer(texto, _tamanhoAssentado, _estadoNoAssentado, [&](qsizetype f, const EstadoDaVarredura& e) {
            if (f >= minimoParaAssentar) {
                fim = f;
                estadoNoFim = e;
            }
        });
        if (fim > _tamanhoAssentado) {
            _acrescentar(_segmentar(texto.mid(_tamanhoAssentado, fim - _tamanhoAssentado)));
            _estadoNoAssentado = estadoNoFim;
        }
    }

    const QString resto = texto.mid(_tamanhoAssentado);
    if (emTransmissao || resto.size() <= pedacoMaximo) {
        _cauda = resto;
    } else {
        QStringList pedacos = _segmentar(resto);
        _cauda = pedacos.takeLast();
        const qsizetype antes = _tamanhoAssentado;
        _acrescentar(pedacos);
        _estadoNoAssentado = estadoEm(texto, antes, _estadoNoAssentado, _tamanhoAssentado);
    }
    _ultimoTexto = texto;
    _ultimoEmTransmissao = emTransmissao;
}

} // namespace texto_assentado
