#include "core/terminal/terminal_entrega.h"

#include "core/texto/idioma.h"

#include "core/base/relogio.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace terminal_entrega {

QString milhar(qint64 n) {
    const bool negativo = n < 0;
    const QString digitos = QString::number(negativo ? -n : n);
    QString r;
    for (qsizetype i = 0; i < digitos.size(); ++i) {
        if (i > 0 && (digitos.size() - i) % 3 == 0) r += u'.';
        r += digitos[i];
    }
    return negativo ? u'-' + r : r;
}

QString comoNaTela(const QString& texto) {
    if (!texto.contains(u'\r')) return texto;
    QStringList linhas = texto.split(u'\n');
    for (QString& linha : linhas) {
        if (linha.endsWith(u'\r')) linha.chop(1);
        if (!linha.contains(u'\r')) continue;
        const QStringList pedacos = linha.split(u'\r');
        QString ultimo;
        for (qsizetype i = pedacos.size() - 1; i >= 0; --i)
            if (!pedacos[i].isEmpty()) {
                ultimo = pedacos[i];
                break;
            }
        linha = ultimo;
    }
    return linhas.join(u'\n');
}

QString encurtarLinhasParaTeste(const QString& texto, qsizetype limite) {
    if (limite >= texto.size()) return texto;
    bool alguma = false;
    qsizetype inicio = 0;
    while (inicio <= texto.size()) {
        qsizetype fim = texto.indexOf(u'\n', inicio);
        if (fim < 0) fim = texto.size();
        if (fim - inicio > limite) {
            alguma = true;
            break;
        }
        inicio = fim + 1;
    }
    if (!alguma) return texto;
    QStringList linhas = texto.split(u'\n');
    for (QString& linha : linhas)
        if (linha.size() > limite)
            linha = linha.left(limite) + u" … "_s + milhar(linha.size() - limite) +
                    u" caracteres omitidos nesta linha"_s;
    return linhas.join(u'\n');
}

const QRegularExpression& _linhaDeErro() {
    static const QRegularExpression padrao(
        u"error|erro|fail|falh|exception|traceback|fatal|panic|denied|negad|not found|não encontrad|cannot|"
        u"não foi possível|warning|aviso|\\[E\\]"_s,
        QRegularExpression::CaseInsensitiveOption);
    return padrao;
}

QString recorteParaOModelo(const QString& saida, qsizetype teto, qsizetype tetoDaLinha) {
    const QString t = encurtarLinhasParaTeste(comoNaTela(saida), tetoDaLinha);
    const qsizetype n = t.size();
    if (teto >= n) return t;
    teto = std::max<qsizetype>(teto, 2'000);
    const qsizetype cabeca = teto / 6;
    const qsizetype orcamentoDaCauda = teto - cabeca - 320;
    const qsizetype tetoDosErros = teto / 4;
    const qsizetype fimDaVarredura = std::min(n, n + tetoDosErros - orcamentoDaCauda);

    struct Guardada {
        qsizetype inicio;
        QString texto;
    };
    QList<Guardada> guardadas;
    qsizetype soma = 0;
    for (qsizetype i = cabeca; i < fimDaVarredura;) {
        qsizetype fim = t.indexOf(u'\n', i);
        if (fim < 0 || fim > fimDaVarredura) fim = fimDaVarredura;
        QString linha = t.mid(i, fim - i);
        const qsizetype inicio = i;
        i = fim + 1;
        while (!linha.isEmpty() && linha.back().isSpace())
            linha.chop(1);
        if (linha.isEmpty() || !linha.contains(_linhaDeErro())) continue;
        if (linha.size() > 300) linha = linha.left(300) + u"…"_s;
        if (soma + linha.size() + 1 > tetoDosErros) break;
        soma += linha.size() + 1;
        guardadas << Guardada{inicio, linha};
    }
    // Lines the tail shows anyway are not repeated.
    const qsizetype limiteDaCauda = n - (orcamentoDaCauda - soma);
    QStringList linhas;
    qsizetype h = 0;
    for (const Guardada& g : std::as_const(guardadas)) {
        if (g.inicio >= limiteDaCauda) continue;
        linhas << g.texto;
        h += g.texto.size() + 1;
    }
    qsizetype inicioDaCauda = n - (orcamentoDaCauda - h);
    const qsizetype quebra = t.indexOf(u'\n', inicioDaCauda);
    if (quebra >= 0 && quebra - inicioDaCauda < 400) inicioDaCauda = quebra + 1;

    QString r = t.left(cabeca);
    r += u"\n[... "_s + milhar(inicioDaCauda - cabeca) + u" caracteres omitidos de "_s + milhar(n) +
         u". Para ler tudo, redirecione a saída para um arquivo e leia trechos dele (ex.: com ler_arquivo); "
         u"não rode o mesmo comando de novo só para ver.]\n"_s;
    if (!linhas.isEmpty())
        r += u"[linhas de erro/aviso do trecho omitido]\n"_s + linhas.join(u'\n') + u'\n';
    r += QStringView(t).mid(inicioDaCauda);
    return r;
}

} // namespace terminal_entrega

// ---- CortadorDeLinhaLonga

namespace {
bool fimDeLinha(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar(27);
}
} // namespace

QString CortadorDeLinhaLonga::filtrar(const QString& pedaco) {
    const qsizetype n = pedaco.size();
    // A chunk that fills the line exactly up to a first half takes the slow way, which holds it back.
    if (omitidos == 0 && _altoRetido.isNull() && coluna + n <= teto &&
        !(coluna + n == teto && n > 0 && pedaco.back().isHighSurrogate())) {
        qsizetype ultimo = -1;
        for (qsizetype i = n - 1; i >= 0; --i)
            if (fimDeLinha(pedaco[i])) {
                ultimo = i;
                break;
            }
        coluna = ultimo >= 0 ? n - ultimo - 1 : coluna + n;
        return pedaco;
    }
    QString r;
    r.reserve(std::min<qsizetype>(n, teto + 200));
    qsizetype trecho = 0; // start of the unchanged stretch being copied
    auto copiarAte = [&](qsizetype fim) {
        if (fim > trecho) r += QStringView(pedaco).mid(trecho, fim - trecho);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pedaco[i];
        if (!_altoRetido.isNull()) {
            // The held first half of a pair at the 4000th place: a line end keeps it.
            const QChar alto = _altoRetido;
            _altoRetido = QChar();
            if (fimDeLinha(c)) {
                r += alto;
                coluna = 0;
                trecho = i;
                continue;
            }
            omitidos = 2;
            trecho = i + 1;
            continue;
        }
        if (fimDeLinha(c)) {
            if (omitidos > 0) {
                r += u"\x1b[0m\x1b[2m … "_s + terminal_entrega::milhar(omitidos) + u' ' +
                     Idioma::texto(u"caracteres omitidos nesta linha"_s) + u"\x1b[0m"_s;
                ++linhasCortadas;
                omitidos = 0;
                trecho = i;
            }
            coluna = 0;
            continue;
        }
        if (omitidos > 0) {
            ++omitidos;
            trecho = i + 1;
            continue;
        }
        ++coluna;
        if (coluna == teto && c.isHighSurrogate()) {
            copiarAte(i);
            _altoRetido = c;
            trecho = i + 1;
            continue;
        }
        if (coluna > teto) {
            copiarAte(i);
            omitidos = 1;
            trecho = i + 1;
        }
    }
    if (omitidos == 0 && _altoRetido.isNull()) copiarAte(n);
    return r;
}

// ---- EntregaAoTerminal

EntregaAoTerminal::EntregaAoTerminal(std::function<void(const QString&)> escrever, Agendar agendar)
    : _escrever(std::move(escrever)), _agendarFn(std::move(agendar)),
      _vivo(std::make_shared<EntregaAoTerminal*>(this)) {
    if (!_agendarFn) {
        _tick = std::make_unique<relogio::Temporizador>();
        QObject::connect(_tick.get(), &relogio::Temporizador::disparou, _tick.get(), [this] {
            const std::function<void()> f = std::exchange(_aoTick, {});
            if (f) f();
        });
        _agendarFn = [this](int ms, std::function<void()> f) {
            _aoTick = std::move(f);
            _tick->iniciar(ms);
        };
    }
}

EntregaAoTerminal::~EntregaAoTerminal() = default;

void EntregaAoTerminal::_agendar() {
    if (_tickPendente) return;
    _tickPendente = true;
    const quint64 geracao = ++_geracao;
    std::weak_ptr<EntregaAoTerminal*> vivo = _vivo;
    _agendarFn(intervaloMs, [vivo, geracao] {
        const auto v = vivo.lock();
        if (!v || (*v)->_geracao != geracao || !(*v)->_tickPendente) return;
        (*v)->_entregar();
    });
}

void EntregaAoTerminal::receber(const QString& pedaco) {
    if (pedaco.isEmpty()) return;
    const QString filtrado = cortador.filtrar(pedaco);
    if (filtrado.isEmpty()) return;
    _fila.push_back(Item{filtrado, {}});
    _pendentes += filtrado.size();
    if (_pendentes > limiteDaFila) _descartarMiolo();
    _agendar();
}

void EntregaAoTerminal::aSeguir(std::function<void()> acao) {
    if (!acao) return;
    if (_fila.empty()) {
        acao();
        return;
    }
    _fila.push_back(Item{{}, std::move(acao)});
    _agendar();
}

void EntregaAoTerminal::_entregar() {
    _tickPendente = false;
    const std::weak_ptr<EntregaAoTerminal*> vivo = _vivo;
    QString slice;
    qsizetype gasto = 0;
    auto escreverFatia = [this, &slice] {
        if (slice.isEmpty()) return;
        const QString t = std::exchange(slice, QString());
        _pendentes -= t.size();
        _escrever(t);
    };
    while (!_fila.empty() && gasto < fatia) {
        Item& frente = _fila.front();
        if (frente.acao) {
            // The text before it goes first; the work may queue more or clear the queue.
            const std::function<void()> acao = std::move(frente.acao);
            _fila.pop_front();
            escreverFatia();
            acao();
            if (vivo.expired()) return;
            continue;
        }
        QString& texto = frente.texto;
        const qsizetype cabe = fatia - gasto;
        if (texto.size() <= cabe) {
            slice += texto;
            gasto += texto.size();
            _fila.pop_front();
            continue;
        }
        qsizetype corte = cabe;
        if (corte > 0 && texto[corte - 1].isHighSurrogate()) --corte;
        if (corte <= 0) break;
        slice += QStringView(texto).left(corte);
        gasto += corte;
        texto.remove(0, corte);
        break;
    }
    escreverFatia();
    if (vivo.expired()) return;
    if (!_fila.empty()) _agendar();
}

void EntregaAoTerminal::_descartarMiolo() {
    qint64 removidos = 0;
    // Work waiting in the dropped part is kept, ahead of what is left.
    std::deque<Item> mantidos;
    while (_fila.size() > 1 && _pendentes > limiteDaFila / 2) {
        Item& velho = _fila.front();
        if (velho.acao) {
            mantidos.push_back(std::move(velho));
        } else {
            removidos += velho.texto.size();
            _pendentes -= velho.texto.size();
        }
        _fila.pop_front();
    }
    if (!_fila.front().acao) {
        QString& velho = _fila.front().texto;
        const qsizetype quebra = velho.indexOf(u'\n');
        if (quebra >= 0 && quebra != velho.size() - 1) {
            removidos += quebra + 1;
            _pendentes -= quebra + 1;
            velho.remove(0, quebra + 1);
        }
    }
    _descartados += removidos;
    const QString aviso =
        u"\x1b[0m\r\n\x1b[2m[… "_s + terminal_entrega::milhar(_descartados) + u' ' +
        Idioma::texto(u"caracteres da saída passaram rápido demais para a tela; o fim continua abaixo"_s) +
        u" …]\x1b[0m\r\n"_s;
    _fila.push_front(Item{aviso, {}});
    _pendentes += aviso.size();
    while (!mantidos.empty()) {
        _fila.push_front(std::move(mantidos.back()));
        mantidos.pop_back();
    }
}

void EntregaAoTerminal::descarregar() {
    _tickPendente = false;
    ++_geracao;
    const std::weak_ptr<EntregaAoTerminal*> vivo = _vivo;
    QString tudo;
    while (!_fila.empty()) {
        Item item = std::move(_fila.front());
        _fila.pop_front();
        if (!item.acao) {
            tudo += item.texto;
            _pendentes -= item.texto.size();
            continue;
        }
        if (!tudo.isEmpty()) _escrever(std::exchange(tudo, QString()));
        item.acao();
        if (vivo.expired()) return;
    }
    _pendentes = 0;
    if (!tudo.isEmpty()) _escrever(tudo);
}

void EntregaAoTerminal::descartar() {
    _tickPendente = false;
    ++_geracao;
    std::deque<Item> fila = std::exchange(_fila, {});
    _pendentes = 0;
    cortador.coluna = 0;
    cortador.omitidos = 0;
    cortador._altoRetido = QChar();
    const std::weak_ptr<EntregaAoTerminal*> vivo = _vivo;
    for (Item& item : fila)
        if (item.acao) {
            item.acao();
            if (vivo.expired()) return;
        }
}
