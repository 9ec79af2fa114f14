#include "ui/mensagem/resposta_transmitida.h"

#include "ui/mensagem/bloco_de_codigo.h"
#include "ui/mensagem/citacoes.h"
#include "ui/mensagem/coluna_de_pecas.h"
#include "ui/mensagem/lista_de_mensagens.h"
#include "ui/mensagem/selecao_segura.h"
#include "ui/mensagem/texto_rico.h"

#include "core/base/relogio.h"
#include "core/diagnostico/vigia_de_travamento.h"
#include "core/texto/bloco_texto_editavel.h"
#include "core/texto/idioma.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/base/animacao.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

#include <chrono>

qsizetype proximoTamanhoDaTranscricao(qsizetype atual, qsizetype alvo) {
    if (atual >= alvo) return alvo;
    const qsizetype falta = alvo - atual;
    const qsizetype passo = falta <= 24    ? 1
                            : falta <= 72  ? 3
                            : falta <= 180 ? 7
                            : falta <= 360 ? 12
                            : falta <= 720 ? 20
                                           : 32;
    return qBound<qsizetype>(0, atual + passo, alvo);
}

qsizetype limiteSeguroParaTeste(const QString& texto, qsizetype n) {
    const qsizetype c = qBound<qsizetype>(0, n, texto.size());
    if (c > 0 && c < texto.size() && texto.at(c - 1).isHighSurrogate() && texto.at(c).isLowSurrogate())
        return c + 1;
    return c;
}

namespace {

// A drag across an answer's selection builds the column's pieces it passes over first.
[[maybe_unused]] const bool pecasDaSelecao = [] {
    SelecaoSegura::construirPecasEntre() = [](QWidget* area, int de, int ate) {
        for (MarkdownEmQuadros* q : area->findChildren<MarkdownEmQuadros*>())
            if (q->reservados() > 0)
                q->construirEntre(q->mapFromGlobal(QPoint(0, de)).y(), q->mapFromGlobal(QPoint(0, ate)).y());
    };
    return true;
}();

} // namespace

namespace {
// Has the widgets from `de` up to the message list laid out, bottom to top, and then the
// list, before the frame that shows the change: left to the layout requests each level posts,
// each level would wait for its own turn of the loop, a reveal step would cost a layout pass
// per level, and the frames painted in between would show it halfway (the text grown, its row
// not yet). In a list, the list does it in its one pass of this turn of the loop, whatever
// else changed in it (ahead of the layout requests posted, for a reveal step: `dePasso`);
// elsewhere it is done now.
void disporAteALista(QWidget* de, bool dePasso = false) {
    if (ListaDeMensagens* lista = ListaDeMensagens::daqueMostra(de)) {
        lista->agendarDisposicao(de, dePasso);
        return;
    }
    for (QWidget* w = de; w; w = w->parentWidget()) {
        if (QLayout* l = w->layout()) l->activate();
        if (w->isWindow()) return;
    }
}
} // namespace

namespace {
// Of a finished text, the last this many code units are drawn in views of a few blocks.
constexpr qsizetype cortadoNoFimDoTexto = 16000;

// The device pixel ratio a widget paints at, read from its window: asked of the widget, its
// screen is looked up through every parent first, on every reveal step.
qreal razaoDePixels(const QWidget* w) {
    static const bool arredondada = qEnvironmentVariableIntValue("QT_WIDGETS_HIGHDPI_DOWNSCALE") > 0;
    const QWindow* janela = w->window()->windowHandle();
    return janela && !arredondada ? janela->devicePixelRatio() : w->devicePixelRatioF();
}

// Microseconds on a clock that never goes back, or on the manual clock a test installed.
qint64 monotonoUs() {
    if (const relogio::RelogioManual* m = relogio::RelogioManual::atual()) return m->agoraUs();
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// A settled piece no longer grows, so painting only what a growth uncovers buys it nothing;
// and Qt walks every widget of the window that keeps static contents at each frame, which
// in a long answer is thousands of them.
void semConteudoEstatico(QWidget* w) {
    if (w->testAttribute(Qt::WA_StaticContents)) w->setAttribute(Qt::WA_StaticContents, false);
    for (QObject* o : w->children())
        if (o->isWidgetType()) semConteudoEstatico(static_cast<QWidget*>(o));
}
} // namespace

// ==== MarkdownEmQuadros

// The space a run of pieces not built yet keeps in the column: as tall as their texts would
// be at the column's width, guessed from the texts' lengths and the font, so the column's
// height and the scroll bar are about right before the pieces are built.
class ReservaDoPedaco : public QWidget {
public:
    ReservaDoPedaco(const MarkdownEmQuadros* dono, int de, int ate, QWidget* pai)
        : QWidget(pai), _dono(dono), _de(de), _ate(ate) {
        setAttribute(Qt::WA_StaticContents);
        QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Fixed);
        p.setHeightForWidth(true);
        setSizePolicy(p);
        ColunaDePecas::avisaDasMudancas(this);
    }
    int de() const { return _de; }
    int ate() const { return _ate; }
    // Holds the texts `de` up to `ate` now; `medir` when the heights of those it held changed.
    void redefinir(int de, int ate, bool medir = false) {
        if (de == _de && ate == _ate && !medir) return;
        _de = de;
        _ate = ate;
        _largura = -1;
        ColunaDePecas::pecaMudou(this);
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override {
        _pedida = largura;
        if (largura != _largura) {
            _largura = largura;
            _altura = _dono->alturaEstimadaEntre(_de, _ate, largura);
        }
        return _altura;
    }
    // At the width it was last asked for: the guesses are kept for one width, and asked at
    // another (a new widget's own), every text's would be guessed again.
    QSize sizeHint() const override {
        return {0, heightForWidth(_pedida >= 0 ? _pedida : width() > 0 ? width() : 600)};
    }

private:
    const MarkdownEmQuadros* _dono;
    int _de;
    int _ate;
    mutable int _largura = -1;
    mutable int _pedida = -1;
    mutable int _altura = 0;
};

namespace {
// Whether the text may hold an editable block (a fence whose info makes it one, at the
// start of a line or inside a quote or a list): such a piece counts the blocks after it, so
// it is built in order, never left for later.
// Looked for one character at a time (a run of three or more is a fence): the end of a long
// answer asks this of every text it has not shown yet.
bool pedacoPodeTerEditavel(const QString& texto) {
    for (const QChar cerca : {QChar(u'`'), QChar(u'~')}) {
        for (qsizetype i = texto.indexOf(cerca); i >= 0;) {
            qsizetype j = i;
            while (j < texto.size() && texto.at(j) == cerca)
                ++j;
            if (j - i >= 3) {
                const qsizetype fim = texto.indexOf(u'\n', j);
                if (bloco_texto_editavel::infoEditavel(texto.mid(j, fim < 0 ? -1 : fim - j))) return true;
            }
            i = texto.indexOf(cerca, j);
        }
    }
    return false;
}

// The event that builds the spaces near the view, after a frame.
QEvent::Type tipoDoPasso() {
    static const auto tipo = QEvent::Type(QEvent::registerEventType());
    return tipo;
}

// The scroll area the widget is seen through, or none.
QAbstractScrollArea* areaQueMostra(const QWidget* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* a = qobject_cast<QAbstractScrollArea*>(p)) return a;
    return nullptr;
}
} // namespace

int resposta_transmitida::alturaEstimada(const QString& texto, int largura, const QFontMetrics& fm) {
    const qreal porLinha = qMax<qreal>(1, qreal(qMax(1, largura)) / qMax(1, fm.averageCharWidth()));
    const int linha = fm.lineSpacing();
    qsizetype linhas = 0;
    qsizetype vazias = 0;
    // Walked line by line in place: the end of a long answer guesses the height of every text
    // it has not shown yet, and a list of its lines made first cost more than the guess.
    const QStringView t(texto);
    for (qsizetype inicio = 0;;) {
        const qsizetype fim = t.indexOf(u'\n', inicio);
        const QStringView l = t.mid(inicio, (fim < 0 ? t.size() : fim) - inicio);
        if (l.trimmed().isEmpty())
            ++vazias;
        else
            linhas += qsizetype(std::ceil(qreal(l.size()) / porLinha));
        if (fim < 0) break;
        inicio = fim + 1;
    }
    // A blank line between two blocks is about half a line of space; the piece ends with one.
    return int(qMin<qsizetype>(QWIDGETSIZE_MAX / 2, linhas * linha + (vazias + 1) * linha / 2));
}

MarkdownEmQuadros::MarkdownEmQuadros(QWidget* pai) : QWidget(pai) {
    // Columns that place only what moved: a piece that appears at the end of thousands is
    // placed alone.
    _coluna = new ColunaDePecas(this);
    // Columns that draw nothing of their own: grown, only what comes into view is painted.
    setAttribute(Qt::WA_StaticContents);
    _fixos = new QWidget(this);
    _fixos->setAttribute(Qt::WA_StaticContents);
    _colunaFixa = new ColunaDePecas(_fixos);
    // Its column tells the outer one of every change.
    ColunaDePecas::avisaDasMudancas(_fixos);
    _coluna->inserirWidget(0, _fixos);
}

MarkdownEmQuadros::~MarkdownEmQuadros() = default;

void MarkdownEmQuadros::definir(const QStringList& textos, const QList<QWidget*>& quadros, Fabrica fabrica,
                                bool aVistaAntesDoQuadro) {
    _feitas.clear();
    // Views that left the list go; the others keep their place in the column. Only the places
    // whose view changed are looked at: a long answer has thousands of pieces and this runs on
    // every reveal step. A view that left its place and stays in the list is at another place
    // whose view changed too.
    const qsizetype n0 = qMin(_textos.size(), textos.size());
    QSet<QWidget*> ficam;
    for (qsizetype i = 0; i < quadros.size(); ++i)
        if (quadros.at(i) && (i >= _quadros.size() || _quadros.at(i).data() != quadros.at(i)))
            ficam.insert(quadros.at(i));
    for (qsizetype i = 0; i < _quadros.size(); ++i) {
        QWidget* antigo = _quadros.at(i).data();
        if (antigo && (i >= quadros.size() || quadros.at(i) != antigo) && !ficam.contains(antigo))
            componentes::tirarDaTela(antigo);
    }
    // A text's guessed height stays while the text is the same at its place; a space that
    // holds a changed one measures itself again.
    _estimativas.resize(textos.size(), -1);
    int mudou = int(textos.size());
    _editaveis.resize(textos.size(), -1);
    for (qsizetype i = 0; i < n0; ++i)
        if (!_textos.at(i).isSharedWith(textos.at(i)) && _textos.at(i) != textos.at(i)) {
            _estimativas[i] = -1;
            _editaveis[i] = -1;
            mudou = qMin(mudou, int(i));
        }
    if (textos.size() != _textos.size()) mudou = qMin(mudou, int(n0));
    for (auto& [de, r] : _reservas)
        if (r && r->ate() > mudou) r->redefinir(r->de(), r->ate(), true);
    _textos = textos;
    _fabrica = std::move(fabrica);
    // A guarded pointer is made anew only where the view changed: made for each of thousands
    // of pieces on every reveal step, it would cost more than the rest of the step.
    int desde = mudou;
    _quadros.resize(quadros.size());
    _pedacos.resize(quadros.size());
    for (qsizetype i = 0; i < quadros.size(); ++i)
        if (_quadros.at(i).data() != quadros.at(i)) {
            _quadros[i] = quadros.at(i);
            _pedacos[i] = qobject_cast<VistaDoPedaco*>(quadros.at(i));
            desde = qMin(desde, int(i));
        }

    // Built now: every view of a short text, else the last (which the view follows at the end
    // of an answer) and those whose editable blocks number the ones after them. The others
    // keep a space and are built as they come near the view, the lowest first, over the next
    // turns of the loop: the frame after this one shows the end.
    qsizetype soma = 0;
    for (const QString& t : textos)
        soma += t.size();
    const int n = int(_quadros.size());
    const bool curto = soma <= resposta_transmitida::limiteDeUmQuadro;
    const bool adiar = aVistaAntesDoQuadro && !curto && isVisible() && _fabrica;
    QList<int> construir;
    for (int i = 0; i < n; ++i)
        if (!_quadros.at(i)) {
            qint8& editavel = _editaveis[i];
            if (!curto && i < n - 1 && editavel < 0) editavel = pedacoPodeTerEditavel(_textos.at(i));
            if (curto || (i == n - 1 && !adiar) || editavel > 0) construir.append(i);
        }
    if (!construir.isEmpty()) desde = qMin(desde, construir.first());
    _mostrar(construir, desde);
    if (adiar) construirAVistaAntesDoQuadro();
}

int MarkdownEmQuadros::quantos() const {
    int r = 0;
    for (const QPointer<QWidget>& q : _quadros)
        if (q) ++r;
    return r;
}

int MarkdownEmQuadros::alturaEstimadaEntre(int de, int ate, int largura) const {
    // The guesses are kept for one width, the column's own once it has one: asked at
    // another (a space not placed yet still has a new widget's width), they are made
    // without being kept, so the ones kept are not all made again twice.
    const bool guardar = largura == _larguraDasEstimativas || _larguraDasEstimativas < 0 ||
                         (largura == width() && testAttribute(Qt::WA_Resized));
    if (guardar && largura != _larguraDasEstimativas) {
        _larguraDasEstimativas = largura;
        _estimativas.fill(-1);
    }
    _estimativas.resize(_textos.size(), -1);
    const QFontMetrics fm = fontMetrics();
    qint64 soma = 0;
    for (int i = qMax(0, de); i < ate && i < _textos.size(); ++i) {
        if (!guardar) {
            soma += resposta_transmitida::alturaEstimada(_textos.at(i), largura, fm);
            continue;
        }
        int& e = _estimativas[i];
        if (e < 0) e = resposta_transmitida::alturaEstimada(_textos.at(i), largura, fm);
        soma += e;
    }
    return int(qMin<qint64>(QWIDGETSIZE_MAX / 2, soma));
}

QRect MarkdownEmQuadros::_vista() const {
    if (!isVisible()) return {};
    // Outside a scroll area the whole column is in sight.
    const QAbstractScrollArea* area = areaQueMostra(this);
    if (!area) return rect();
    const QWidget* v = area->viewport();
    return QRect(mapFromGlobal(v->mapToGlobal(QPoint(0, 0))), v->size()) & rect();
}

int MarkdownEmQuadros::reservasAVista() const {
    const QRect vista = _vista();
    int r = 0;
    for (const auto& [de, q] : _reservas)
        if (q && q->isVisible() && QRect(q->mapTo(this, QPoint(0, 0)), q->size()).intersects(vista)) ++r;
    return r;
}

void MarkdownEmQuadros::construirTodos() {
    QList<int> todos;
    for (int i = 0; i < _quadros.size(); ++i)
        if (!_quadros.at(i)) todos.append(i);
    if (todos.isEmpty()) return;
    _construirMantendo(todos);
}

void MarkdownEmQuadros::_naFaixa(const ReservaDoPedaco* r, const QRect& faixa, bool deBaixo,
                                 QList<int>& saida) const {
    const QRect lugar(r->mapTo(this, QPoint(0, 0)), r->size());
    if (!r->isVisible() || !lugar.intersects(faixa)) return;
    // Each text's share of the space, top to bottom, by its guessed height.
    QList<int> dentro;
    int y = lugar.top();
    const int largura = r->width();
    for (int i = r->de(); i < r->ate() && y <= faixa.bottom(); ++i) {
        const int h = alturaEstimadaEntre(i, i + 1, largura);
        if (y + h >= faixa.top()) dentro.append(i);
        y += h;
    }
    if (deBaixo)
        for (auto it = dentro.crbegin(); it != dentro.crend(); ++it)
            saida.append(*it);
    else
        saida.append(dentro);
}

void MarkdownEmQuadros::construirEntre(int de, int ate) {
    QList<int> entre;
    const QRect faixa(0, qMin(de, ate), qMax(1, width()), qAbs(ate - de) + 1);
    for (const auto& [i, r] : _reservas)
        if (r) _naFaixa(r, faixa, false, entre);
    if (!entre.isEmpty()) _construirMantendo(entre);
}

ReservaDoPedaco* MarkdownEmQuadros::_reservaDe(int i) const {
    auto it = _reservas.upper_bound(i);
    if (it == _reservas.begin()) return nullptr;
    --it;
    ReservaDoPedaco* r = it->second.data();
    return r && i >= r->de() && i < r->ate() ? r : nullptr;
}

void MarkdownEmQuadros::_mostrar(const QList<int>& construir, int desde) {
    const int n = int(_quadros.size());
    // The settled column holds the views up to the first one that already sits in this
    // column; from there on every view stays here. A tail view that becomes a settled piece
    // is left where it is: moved into the settled column it would be taken off the screen,
    // styled again with all its children and shown again, a cost paid on every piece that
    // settles while an answer streams.
    int externa = n - 1;
    for (int i = 0; i < n - 1;) {
        const QWidget* lugar = _quadros.at(i);
        int seguinte = i + 1;
        if (!lugar)
            if (const auto it = _reservas.find(i); it != _reservas.end() && it->second) {
                lugar = it->second;
                seguinte = qMax(seguinte, it->second->ate());
            }
        if (lugar && lugar->parentWidget() == this) {
            externa = i;
            break;
        }
        i = seguinte;
    }
    // Views about to show are built first, in order, so each finds the ones before it; their
    // texts are laid out at this column's width, the one they get once placed.
    QSet<QWidget*> novos;
    {
        const TextoRico::LarguraPrevista largura(isVisible() ? width() : 0);
        // Made inside the column that shows them: a view made apart and moved in is
        // styled twice, once alone and once again with all its children as it moves.
        for (const int i : construir)
            if (!_quadros.at(i) && _fabrica) {
                _quadros[i] = _fabrica(i, i >= externa ? static_cast<QWidget*>(this) : _fixos);
                _pedacos[i] = qobject_cast<VistaDoPedaco*>(_quadros.at(i).data());
                _feitas.append(_quadros.at(i));
                novos.insert(_quadros.at(i));
                ++_construidas;
            }
    }
    // Each run of texts without a view keeps one space (a space stays with the text it starts
    // at); the spaces no run needs any more go once the column is placed.
    std::map<int, QPointer<ReservaDoPedaco>> reservas;
    QList<QWidget*> lugares;
    QList<bool> foras;
    // The text of each view placed (-1 for a space).
    QList<int> indices;
    lugares.reserve(n);
    _naoConstruidos = 0;
    for (int i = 0; i < n;) {
        const bool fora = i >= externa;
        if (QWidget* q = _quadros.at(i)) {
            lugares.append(q);
            foras.append(fora);
            indices.append(i);
            ++i;
            continue;
        }
        int fim = i + 1;
        while (fim < n && !_quadros.at(fim) && (fim >= externa) == fora)
            ++fim;
        _naoConstruidos += fim - i;
        QWidget* pai = fora ? static_cast<QWidget*>(this) : _fixos;
        ReservaDoPedaco* r = nullptr;
        if (const auto it = _reservas.find(i);
            it != _reservas.end() && it->second && it->second->parentWidget() == pai) {
            r = it->second;
            _reservas.erase(it);
            r->redefinir(i, fim);
        } else {
            r = new ReservaDoPedaco(this, i, fim, pai);
            novos.insert(r);
        }
        reservas[i] = r;
        lugares.append(r);
        foras.append(fora);
        indices.append(-1);
        i = fim;
    }
    QSet<QWidget*> saem;
    for (const auto& [de, r] : _reservas)
        if (r) saem.insert(r);
    // The places up to the first that differs from the last placing are in their column
    // already (the views and spaces there, in that order); of those, only the last is told
    // its neighbour again, and the views from the first changed text on.
    qsizetype estaveis = 0;
    while (estaveis < lugares.size() && estaveis < _colocados.size() &&
           _colocados.at(estaveis).data() == lugares.at(estaveis) &&
           _forasColocados.at(estaveis) == foras.at(estaveis))
        ++estaveis;
    int posicaoFixa = 0;
    int posicaoExterna = 1;
    QList<int> contarAoVizinho;
    for (qsizetype k = 0; k < lugares.size(); ++k) {
        QWidget* aqui = lugares.at(k);
        const bool fora = foras.at(k);
        ColunaDePecas* destino = fora ? _coluna : _colunaFixa;
        const int posicao = fora ? posicaoExterna++ : posicaoFixa++;
        const int i = indices.at(k);
        const bool vizinho = k + 1 >= estaveis || (i >= 0 && i + 1 >= desde);
        if (k < estaveis && !vizinho) continue;
        ++_tocadas;
        if (k >= estaveis) {
            // Checked at its place (not searched for): what is already in place costs nothing.
            QLayoutItem* ali = destino->itemAt(posicao);
            if (!ali || ali->widget() != aqui) {
                if (novos.contains(aqui) && ali && saem.contains(ali->widget())) {
                    // It takes the place of a space that goes; nothing above it moves.
                    destino->trocarWidget(posicao, aqui);
                } else {
                    _coluna->removeWidget(aqui);
                    _colunaFixa->removeWidget(aqui);
                    destino->inserirWidget(posicao, aqui);
                }
            }
            if (!aqui->isVisibleTo(this)) aqui->setVisible(true);
        }
        if (i >= 0) contarAoVizinho.append(i);
    }
    // Pieces are cut at block boundaries; the space between two is the one a single drawing of
    // their text would have, so the answer does not move when it ends. Told once every place is
    // shown: showing a view lays out the columns above it, and a piece placed there with its new
    // space would be resized before the list moves the rows with their pixels; a resize marks
    // the window's drawing stale there, and the list's move then paints everything in sight.
    for (const int i : std::as_const(contarAoVizinho))
        if (VistaDoPedaco* v = _pedacoEm(i)) v->definirSeguinte(i == n - 1 ? nullptr : _pedacoEm(i + 1));
    _colocados.resize(lugares.size());
    for (qsizetype k = estaveis; k < lugares.size(); ++k)
        _colocados[k] = lugares.at(k);
    _forasColocados = foras;
    for (QWidget* r : std::as_const(saem)) {
        _coluna->removeWidget(r);
        _colunaFixa->removeWidget(r);
        delete r;
    }
    _reservas = std::move(reservas);
    if (_naoConstruidos > 0) _agendar();
}

void MarkdownEmQuadros::_construirNaReserva(int i) {
    ReservaDoPedaco* r = _reservaDe(i);
    if (!r || _quadros.at(i) || !_fabrica) return;
    QWidget* pai = r->parentWidget();
    ColunaDePecas* coluna = pai == this ? _coluna : _colunaFixa;
    const int posicao = coluna->posicaoDe(r);
    if (posicao < 0) {
        // Not in its column (never seen so far): the whole column is placed again.
        _mostrar({i});
        return;
    }
    QWidget* q = nullptr;
    {
        const TextoRico::LarguraPrevista largura(isVisible() ? width() : 0);
        q = _fabrica(i, pai);
    }
    // The places change here: the next placing looks at every one again.
    _colocados.clear();
    _quadros[i] = q;
    _pedacos[i] = qobject_cast<VistaDoPedaco*>(q);
    _feitas.append(q);
    ++_construidas;
    --_naoConstruidos;
    const int de = r->de();
    const int ate = r->ate();
    if (de == i && ate == i + 1) {
        // The view takes its space's place; nothing above it moves.
        _reservas.erase(de);
        coluna->trocarWidget(posicao, q);
        delete r;
    } else if (de == i) {
        _reservas.erase(de);
        r->redefinir(i + 1, ate);
        _reservas[i + 1] = r;
        coluna->inserirWidget(posicao, q);
    } else {
        r->redefinir(de, i);
        coluna->inserirWidget(posicao + 1, q);
        if (i + 1 < ate) {
            auto* abaixo = new ReservaDoPedaco(this, i + 1, ate, pai);
            _reservas[i + 1] = abaixo;
            coluna->inserirWidget(posicao + 2, abaixo);
            abaixo->setVisible(true);
        }
    }
    if (!q->isVisibleTo(this)) q->setVisible(true);
    const int n = int(_quadros.size());
    VistaDoPedaco* v = _pedacoEm(i);
    if (v) v->definirSeguinte(i == n - 1 ? nullptr : _pedacoEm(i + 1));
    if (i > 0)
        if (VistaDoPedaco* acima = _pedacoEm(i - 1)) acima->definirSeguinte(v);
}

void MarkdownEmQuadros::_agendar() {
    if (QAbstractScrollArea* area = areaQueMostra(this); area && area != _area) {
        _area = area;
        // Scrolled, the spaces that come near the view are built.
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &MarkdownEmQuadros::_agendar,
                Qt::UniqueConnection);
    }
    if (_agendado || _naoConstruidos == 0 || !isVisible()) return;
    _agendado = true;
    // After this frame: once the event that scheduled it has ended, every repaint it asked
    // for is posted (at low priority); a low-priority event posted then comes after them, so
    // the frame that shows what this event built is painted before the next view is built.
    QMetaObject::invokeMethod(
        this, [this] { QCoreApplication::postEvent(this, new QEvent(tipoDoPasso()), Qt::LowEventPriority); },
        Qt::QueuedConnection);
}

bool MarkdownEmQuadros::event(QEvent* evento) {
    if (evento->type() == tipoDoPasso()) {
        _passo();
        return true;
    }
    return QWidget::event(evento);
}

void MarkdownEmQuadros::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    _agendar();
}

void MarkdownEmQuadros::disporFixos() {
    _colunaFixa->activate();
}

void MarkdownEmQuadros::_disporAVista() {
    if (QAbstractScrollArea* area = areaQueMostra(this)) {
        if (auto* lista = qobject_cast<ListaDeMensagens*>(area)) {
            lista->disporAgora();
        } else {
            QCoreApplication::sendPostedEvents(area->viewport(), QEvent::LayoutRequest);
            QCoreApplication::sendPostedEvents(area, QEvent::LayoutRequest);
        }
    }
}

void MarkdownEmQuadros::construirAVistaAntesDoQuadro() {
    if (_aVistaAgendada || _naoConstruidos == 0) return;
    _aVistaAgendada = true;
    // A queued call comes before the frame's paint, which is posted at low priority, and
    // after the list's pass this event asked for.
    QMetaObject::invokeMethod(this, &MarkdownEmQuadros::_construirAVista, Qt::QueuedConnection);
}

void MarkdownEmQuadros::_construirAVista() {
    _aVistaAgendada = false;
    _esperaOQuadro = false;
    // Views built in place of spaces are not as tall as guessed, so the view moves: again
    // until no space is left in it, while a slice's budget lasts (one view at least), the
    // list's pass counted in it. What is left in sight then comes in another queued call,
    // still ahead of the frame's paint: the frame shows the view filled, and no one event
    // holds the loop much longer than a slice, however long the pass took on a busy core.
    const qint64 inicio = monotonoUs();
    bool faltou = false;
    for (int volta = 0; volta < 16 && _naoConstruidos > 0 && isVisible(); ++volta) {
        _disporAVista();
        const QRect vista = _vista();
        if (vista.isEmpty()) break;
        QList<int> emVista;
        for (auto it = _reservas.crbegin(); it != _reservas.crend(); ++it)
            if (it->second) _naFaixa(it->second, vista, true, emVista);
        if (emVista.isEmpty()) break;
        _construirMantendo(emVista, resposta_transmitida::orcamentoDaFatiaUs - (monotonoUs() - inicio));
        if (monotonoUs() - inicio >= resposta_transmitida::orcamentoDaFatiaUs) {
            faltou = true;
            break;
        }
    }
    // A call queued now runs after the paint already posted: that frame waits for it.
    _esperaOQuadro = faltou && _naoConstruidos > 0 && isVisible();
    if (_esperaOQuadro) {
        if (QWidget* janela = window(); janela != _janelaEsperada) {
            if (_janelaEsperada) _janelaEsperada->removeEventFilter(this);
            _janelaEsperada = janela;
            janela->installEventFilter(this);
        }
        construirAVistaAntesDoQuadro();
    }
    _agendar();
}

bool MarkdownEmQuadros::eventFilter(QObject* alvo, QEvent* evento) {
    if (evento->type() == QEvent::UpdateRequest && alvo == _janelaEsperada && _esperaOQuadro) {
        // Posted again behind the views still to be built in sight, which come first.
        QCoreApplication::postEvent(alvo, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        return true;
    }
    return QWidget::eventFilter(alvo, evento);
}

void MarkdownEmQuadros::_passo() {
    _agendado = false;
    if (!isVisible() || _naoConstruidos == 0) return;
    // Where the view is once the changes already asked for are laid out (the end of an
    // answer moves the view to the new end in the list's pass).
    _disporAVista();
    // The spaces in view or near it, the lowest first (the view follows the end of an
    // answer): one more view at a time while the slice's budget lasts (at least one).
    const QRect perto = _vista().adjusted(0, -resposta_transmitida::alcanceDasReservas, 0,
                                          resposta_transmitida::alcanceDasReservas);
    if (perto.isEmpty()) return;
    QList<int> proximas;
    for (auto it = _reservas.crbegin(); it != _reservas.crend(); ++it)
        if (it->second) _naFaixa(it->second, perto, true, proximas);
    if (proximas.isEmpty()) return;
    // Each built before the ones after it that may count on its editable blocks: none of
    // those is a space (they are built at once), so any order is right.
    _construirMantendo(proximas, resposta_transmitida::orcamentoDaFatiaUs);
    // What is left near the view comes in the next turn of the loop, after this frame.
    _agendar();
}

void MarkdownEmQuadros::_construirMantendo(const QList<int>& indices, std::optional<qint64> orcamentoUs) {
    // What the person is reading stays where it is: the first built view in sight keeps its
    // place on the screen when spaces above it become views of another height.
    QAbstractScrollArea* area = areaQueMostra(this);
    const QRect vista = _vista();
    QPointer<QWidget> ancora;
    int antes = 0;
    if (area && !vista.isEmpty())
        for (const QPointer<QWidget>& q : std::as_const(_quadros))
            if (q && q->isVisible() && QRect(q->mapTo(this, QPoint(0, 0)), q->size()).intersects(vista)) {
                ancora = q;
                antes = area->viewport()->mapFromGlobal(q->mapToGlobal(QPoint(0, 0))).y();
                break;
            }
    _feitas.clear();
    if (orcamentoUs) {
        const qint64 inicio = monotonoUs();
        for (const int i : indices) {
            _construirNaReserva(i);
            if (monotonoUs() - inicio >= *orcamentoUs) break;
        }
    } else {
        for (const int i : indices)
            _construirNaReserva(i);
    }
    _disporAsFeitas();
    if (!ancora || !area) return;
    // A scroll area other than the list sizes its content when its request comes: now.
    if (!qobject_cast<ListaDeMensagens*>(area)) {
        QCoreApplication::sendPostedEvents(area->viewport(), QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(area, QEvent::LayoutRequest);
    }
    const int depois = area->viewport()->mapFromGlobal(ancora->mapToGlobal(QPoint(0, 0))).y();
    if (depois != antes) {
        QScrollBar* barra = area->verticalScrollBar();
        barra->setValue(barra->value() + depois - antes);
    }
}

void MarkdownEmQuadros::_disporAsFeitas() {
    const QList<QPointer<QWidget>> feitas = std::exchange(_feitas, {});
    if (!isVisible()) return;
    // Laid out once before the frame that shows them: the new views first, then the
    // column and every level up to the list, in one pass.
    for (const QPointer<QWidget>& q : feitas)
        if (q) {
            const QList<QLayout*> camadas = q->findChildren<QLayout*>();
            for (auto it = camadas.crbegin(); it != camadas.crend(); ++it)
                (*it)->activate();
            if (QLayout* l = q->layout()) l->activate();
        }
    disporFixos();
    ListaDeMensagens* lista = ListaDeMensagens::daqueMostra(this);
    QWidget* ultima = nullptr;
    for (const QPointer<QWidget>& q : feitas)
        if (q) {
            if (lista && ultima) lista->agendarDisposicao(ultima);
            ultima = q;
        }
    if (!ultima) return;
    if (lista)
        lista->disporAgora(ultima);
    else
        disporAteALista(ultima);
}

// ==== RespostaTransmitida

RespostaTransmitida::RespostaTransmitida(EntradasDoTrecho entradas, QWidget* pai,
                                         const MovimentoReduzido& movimento)
    : QWidget(pai), _entradas(std::move(entradas)), _movimento(movimento) {
    // Draws nothing of its own: as the text grows, only the new part is painted.
    setAttribute(Qt::WA_StaticContents);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(0, 0, 0, 0);
    _coluna->setSpacing(0);
    _quadros = new MarkdownEmQuadros(this);
    _coluna->addWidget(_quadros);
    _textoEstavel = _entradas.texto;
    _visiveis = _entradas.emTransmissao ? 0 : _textoEstavel.size();
    // A code block's first-use work is done while the answer's first lines come, not in the
    // frame that first shows one.
    if (_entradas.emTransmissao) bloco_de_codigo::prepararPrimeiroBloco(_entradas.escuro);
    connect(&_movimento, &MovimentoReduzido::mudou, this, [this] {
        _sincronizar();
        _montar();
    });
    _sincronizar();
    _montar();
}

RespostaTransmitida::~RespostaTransmitida() {
    _pararRevelacao();
}

bool RespostaTransmitida::_movimentoReduzido() const {
    return _movimento.ativo();
}

bool RespostaTransmitida::revelando() const {
    return _revelacao && _revelacao->ativo();
}

void RespostaTransmitida::definir(EntradasDoTrecho entradas) {
    const bool transmitia = _entradas.emTransmissao;
    if (entradas.idDoBloco == _entradas.idDoBloco) {
        // The shown text never shrinks under one identity while it streams. Once the
        // answer is final a shorter text is taken: an edited block or withdrawn text
        // must not leave stale words on screen.
        if (entradas.texto.size() >= _textoEstavel.size() || !entradas.emTransmissao)
            _textoEstavel = entradas.texto;
        _entradas = std::move(entradas);
    } else {
        _assentado.limpar();
        _entradas = std::move(entradas);
        _textoEstavel = _entradas.texto;
        _visiveis = _entradas.emTransmissao ? 0 : _textoEstavel.size();
    }
    // The received text is walked as it comes, so the end of an answer the reveal lagged
    // behind does not walk all it had not shown yet (the shown text is walked as it is shown).
    if (_entradas.emTransmissao && _entradas.fontes.isEmpty()) _assentado.adiantar(_textoEstavel);
    // What the end of an answer shows is built before its frame, in an event of its own.
    _terminando = transmitia && !_entradas.emTransmissao;
    _sincronizar();
    _feitasNoPasso.clear();
    _montar();
    _terminando = false;
    // A finished stretch's pieces built now are laid out before the frame too.
    if (!_entradas.emTransmissao) _disporOFeito();
}

void RespostaTransmitida::_disporOFeito(bool dePasso) {
    if (!isVisible()) {
        _feitasNoPasso.clear();
        return;
    }
    // Pieces made by this build first (the others are laid out already: nothing to do). Those
    // of a reveal step in a list are laid out by its pass, after it has moved the rows.
    const QList<QPointer<VistaDoPedaco>> feitas = std::exchange(_feitasNoPasso, {});
    ListaDeMensagens* lista = dePasso ? ListaDeMensagens::daqueMostra(this) : nullptr;
    for (const QPointer<VistaDoPedaco>& v : feitas)
        if (v && v != _vistaDaCauda.data()) {
            if (lista) {
                lista->agendarDisposicao(v->markdown(), true);
                continue;
            }
            v->markdown()->layout()->activate();
            v->layout()->activate();
        }
    _quadros->disporFixos();
    if (_vistaDaCauda) {
        // The components of the tail the step made or changed (a code block, its header and
        // body) are laid out inside now, deepest first: left to their own layout requests, each
        // level above them would wait for a turn of the loop of its own, and the frames painted
        // in between would show the block halfway. Where the components sit is the list's
        // pass's to place.
        QWidget* markdown = _vistaDaCauda->markdown();
        const QList<QLayout*> camadas = markdown->findChildren<QLayout*>();
        for (auto it = camadas.crbegin(); it != camadas.crend(); ++it)
            if (*it != markdown->layout()) (*it)->activate();
        disporAteALista(markdown, dePasso);
    } else {
        for (const QPointer<VistaDoPedaco>& v : feitas)
            if (v) disporAteALista(v);
    }
}

void RespostaTransmitida::_pararRevelacao() {
    if (!_revelacao) return;
    _revelacao->parar();
    _revelacao->deleteLater();
    _revelacao = nullptr;
}

void RespostaTransmitida::_sincronizar() {
    if (!_entradas.emTransmissao || _movimentoReduzido()) {
        _pararRevelacao();
        _visiveis = _textoEstavel.size();
        return;
    }
    if (_visiveis < _textoEstavel.size() && !_revelacao) {
        // On the window's frame clock, on its own exact grid: the other animations share its frames.
        _revelacao =
            new PulsoDeQuadros(resposta_transmitida::periodoMs, PulsoDeQuadros::Compasso::exato, this);
        connect(_revelacao, &PulsoDeQuadros::pulso, this, &RespostaTransmitida::_tique);
        _revelacao->iniciar();
    }
}

void RespostaTransmitida::_tique() {
    if (!_entradas.emTransmissao || _movimentoReduzido()) {
        _pararRevelacao();
        return;
    }
    if (_visiveis < _textoEstavel.size()) {
        _visiveis = limiteSeguroParaTeste(_textoEstavel,
                                          proximoTamanhoDaTranscricao(_visiveis, _textoEstavel.size()));
        _feitasNoPasso.clear();
        _montar();
        _disporOFeito(true);
    } else {
        _pararRevelacao();
    }
}

QString RespostaTransmitida::_assinatura(const QString& aparencia) const {
    return aparencia + u'\x1f' + QString::number(bool(_entradas.aoSalvarBloco)) + u'\x1f' +
           QString::number(_entradas.emTransmissao);
}

QString RespostaTransmitida::_aparencia() const {
    // Asked on every reveal step: made again only when something it is made of changed.
    const tema::Tema& t = tema::atual();
    const qreal dpr = razaoDePixels(this);
    const ChaveDaAparencia chave{_entradas.idDoBloco, _entradas.conversaId,      _entradas.escuro,
                                 _entradas.compacta,  _entradas.linksEmEtiqueta, _entradas.souAdmin,
                                 t.escuro(),          t.escalaTexto(),           dpr,
                                 Idioma::codigo()};
    bool mesma = !_aparenciaGuardada.isEmpty() && chave == _chaveDaAparencia &&
                 _fontesDaAparencia.size() == _entradas.fontes.size();
    for (qsizetype i = 0; mesma && i < _entradas.fontes.size(); ++i)
        mesma = _fontesDaAparencia.at(i) == _entradas.fontes.at(i).link;
    if (mesma) return _aparenciaGuardada;
    QStringList fontes;
    for (const WebSource& f : _entradas.fontes)
        fontes.append(f.link);
    _chaveDaAparencia = chave;
    _fontesDaAparencia = fontes;
    _aparenciaGuardada = QStringList{_entradas.idDoBloco,
                                     _entradas.conversaId,
                                     QString::number(_entradas.escuro),
                                     QString::number(_entradas.compacta),
                                     QString::number(_entradas.linksEmEtiqueta),
                                     QString::number(_entradas.souAdmin),
                                     QString::number(t.escuro()),
                                     QString::number(t.escalaTexto()),
                                     QString::number(dpr),
                                     Idioma::codigo(),
                                     fontes.join(u'\n')}
                             .join(u'\x1f');
    return _aparenciaGuardada;
}

VistaDoPedaco* RespostaTransmitida::_novoPedaco(const QString& texto, const QString& chave,
                                                QHash<QString, int>& contador, QWidget* pai) {
    auto* v = new VistaDoPedaco(texto, chave, contador, _entradas, pai);
    for (auto it = v->editaveisContados().cbegin(); it != v->editaveisContados().cend(); ++it)
        contador[it.key()] += it.value();
    connect(v, &VistaDoPedaco::linkAtivado, this, &RespostaTransmitida::linkAtivado);
    return v;
}

QWidget* RespostaTransmitida::_pedacoSobDemanda(const QStringList& textos, int indice, QWidget* pai) {
    // Editable blocks count on across the pieces before this one: every piece before it that
    // may hold one exists by now (the column builds those in order, at once).
    QHash<QString, int> contador;
    const QList<QPointer<QWidget>>& quadros = _quadros->quadros();
    for (int i = 0; i < indice && i < quadros.size(); ++i)
        if (auto* v = qobject_cast<VistaDoPedaco*>(quadros.at(i).data()))
            for (auto it = v->editaveisContados().cbegin(); it != v->editaveisContados().cend(); ++it)
                contador[it.key()] += it.value();
    const bool cauda = indice >= _vistasAssentadas.size();
    VistaDoPedaco* v = _novoPedaco(
        textos.at(indice), cauda ? u"cauda"_qs : u"assentado-"_qs + QString::number(indice), contador, pai);
    if (cauda) {
        _vistaDaCauda = v;
    } else {
        _vistasAssentadas[indice] = v;
        semConteudoEstatico(v);
    }
    _feitasNoPasso.append(v);
    return v;
}

VistaDoPedaco* RespostaTransmitida::_caudaRedesenhada(const QString& cauda) {
    VistaDoPedaco* v = _vistaDaCauda.data();
    if (!v) return nullptr;
    if (v->texto().isSharedWith(cauda) || v->texto() == cauda) return v;
    // At the end of an answer the tail view is kept when its text only grew: the last view of
    // a finished text is a few blocks, drawn again in place for less than a new view costs.
    if (!_entradas.emTransmissao && !cauda.startsWith(v->texto())) {
        _vistaDaCauda = nullptr;
        return nullptr;
    }
    // The tail view is drawn again with the new tail in place (no new view on every reveal
    // step). Its editable blocks count on from the settled pieces; a piece just settled has
    // no view yet to count them, so a tail that may hold such a block (a fence whose info
    // makes it editable) is then built anew once the pieces before it are.
    bool podeTerBloco = false;
    for (const QStringView linha : QStringView(cauda).split(u'\n')) {
        const QStringView t = linha.trimmed();
        if (!t.startsWith(u"```") && !t.startsWith(u"~~~")) continue;
        qsizetype i = 0;
        while (i < t.size() && t.at(i) == t.at(0))
            ++i;
        if (bloco_texto_editavel::infoEditavel(t.mid(i).toString())) {
            podeTerBloco = true;
            break;
        }
    }
    QHash<QString, int> contador;
    for (const QPointer<VistaDoPedaco>& a : std::as_const(_vistasAssentadas)) {
        if (!a) {
            if (!podeTerBloco) continue;
            _vistaDaCauda = nullptr;
            return nullptr;
        }
        for (auto it = a->editaveisContados().cbegin(); it != a->editaveisContados().cend(); ++it)
            contador[it.key()] += it.value();
    }
    v->redefinir(cauda, contador, _entradas.fontes);
    return v;
}

void RespostaTransmitida::_promoverACauda(const QStringList& pedacos) {
    // The first piece settled since the last build starts where the tail view's text starts:
    // that view, drawn and laid out already, becomes the piece (drawn again with the piece's
    // text, which keeps its runs and code blocks), and a new view takes the tail. Built anew,
    // the piece would make every widget of it again and lay out its text once more.
    const qsizetype indice = _vistasAssentadas.size();
    VistaDoPedaco* v = _vistaDaCauda.data();
    if (!_entradas.emTransmissao || !v || pedacos.size() <= indice) return;
    const QString& texto = pedacos.at(indice);
    // A view whose text does not begin with the piece's is not drawing that piece.
    if (!v->texto().startsWith(texto) && !texto.startsWith(v->texto())) return;
    // Its editable blocks count on from the pieces before it, which all exist by then.
    QHash<QString, int> contador;
    for (const QPointer<VistaDoPedaco>& a : std::as_const(_vistasAssentadas)) {
        if (!a) return;
        for (auto it = a->editaveisContados().cbegin(); it != a->editaveisContados().cend(); ++it)
            contador[it.key()] += it.value();
    }
    if (!v->texto().isSharedWith(texto) && v->texto() != texto) {
        v->redefinir(texto, contador, _entradas.fontes);
        _feitasNoPasso.append(v);
    }
    v->renomear(u"assentado-"_qs + QString::number(indice));
    // Drawn again with a start of its text, it only shrinks: what it showed above stays as
    // painted. With static contents until the next build, that shrink repaints no pixel of it
    // (without, Qt would paint the whole piece again, a screenful in a long answer).
    _promovidas.append(v);
    _vistasAssentadas.append(v);
    _vistaDaCauda = nullptr;
}

QStringList RespostaTransmitida::_partesParaVer(const QString& pedaco,
                                                const QHash<QString, QStringList>& antes, bool textoLongo) {
    // A text of two views' worth or less is one view, whatever its pieces (a streamed one
    // settled none then either).
    if (!textoLongo || pedaco.size() < resposta_transmitida::tamanhoDaVista * 3 / 2) return {pedaco};
    if (const auto it = antes.constFind(pedaco); it != antes.cend()) {
        _partesDosPedacos.insert(pedaco, *it);
        return *it;
    }
    // Cut at the boundaries where a streamed text settles, so the views draw what one drawing
    // of the piece does, and where a streamed one settled: the first boundary a view's worth
    // past the last cut, the last view keeping at least half a view's worth.
    QStringList partes;
    qsizetype inicio = 0;
    for (const qsizetype f : texto_assentado::fronteirasSeguras(pedaco))
        if (f - inicio >= resposta_transmitida::tamanhoDaVista &&
            pedaco.size() - f >= resposta_transmitida::tamanhoDaVista / 2) {
            partes.append(pedaco.mid(inicio, f - inicio));
            inicio = f;
        }
    partes.append(inicio == 0 ? pedaco : pedaco.mid(inicio));
    _partesDosPedacos.insert(pedaco, partes);
    return partes;
}

QList<VistaDoPedaco*> RespostaTransmitida::pedacos() const {
    QList<VistaDoPedaco*> r;
    for (const auto& q : _quadros->quadros())
        if (auto* v = qobject_cast<VistaDoPedaco*>(q.data())) r.append(v);
    return r;
}

void RespostaTransmitida::_montar() {
    VigiaDeTravamento::marcar(u"resposta:montar"_qs);
    const bool final = !_entradas.emTransmissao || _movimentoReduzido();
    const qsizetype mostrados =
        final ? _textoEstavel.size() : qBound<qsizetype>(0, _visiveis, _textoEstavel.size());
    // Made once per build: it reads the theme, the language and every source's address.
    const QString aparencia = _aparencia();
    const QString assinatura = _assinatura(aparencia);
    // While streaming the text only grows at its end: what was shown last is compared by its
    // length and its last characters, and the shown text is grown from it, not copied whole.
    const bool continua = !final && _montagens > 0 && assinatura == _assinaturaDoMostrado &&
                          texto_assentado::comecaCom(_textoEstavel, _ultimoMostrado, true);
    if (continua && mostrados == _ultimoMostrado.size()) return;
    const QString mostrado =
        final ? _textoEstavel : _mostradoCrescente.de(_textoEstavel, mostrados, continua);
    if (final) {
        _assinaturaDoMostrado.clear();
        _ultimoMostrado.clear();
    } else {
        _assinaturaDoMostrado = assinatura;
        _ultimoMostrado = mostrado;
    }
    // A finished answer without structured sources may end with a textual bibliography,
    // drawn as a row of chips; citation markers of structured sources become links.
    citacoes::Bibliografia bibliografia{{}, mostrado};
    if (!_entradas.emTransmissao && _entradas.fontes.isEmpty())
        bibliografia = citacoes::separarBibliografiaTextual(mostrado);
    const QString markdownTexto = citacoes::markdownComCitacoesInline(bibliografia.texto, _entradas.fontes);

    if (!_entradas.emTransmissao) {
        // The text is compared where it is held (not joined to the signature in a new copy).
        if (_montagens > 0 && _registrado && assinatura == _assinaturaRegistrada &&
            (_textoEstavel.isSharedWith(_textoRegistrado) || _textoEstavel == _textoRegistrado))
            return;
        _assinaturaRegistrada = assinatura;
        _textoRegistrado = _textoEstavel;
        _registrado = true;
    } else {
        _registrado = false;
        _assinaturaRegistrada.clear();
        _textoRegistrado.clear();
    }
    ++_montagens;
    for (const QPointer<VistaDoPedaco>& v : std::exchange(_promovidas, {}))
        if (v && v != _vistaDaCauda.data()) semConteudoEstatico(v);

    const bool temConteudo = !markdownTexto.isEmpty() || !bibliografia.fontes.isEmpty();
    _assentado.atualizar(markdownTexto, _entradas.emTransmissao);

    if (aparencia != _aparenciaDasVistas) {
        // Anything that changes how a piece looks draws every piece anew.
        _vistasAssentadas.clear();
        _vistaDaCauda = nullptr;
        _aparenciaDasVistas = aparencia;
    } else if (assinatura != _assinaturaDasVistas) {
        // The end of streaming (or a new save of edited blocks) only changes pieces that
        // hold an editable block or an image; the others, already laid out, stay.
        for (QPointer<VistaDoPedaco>& v : _vistasAssentadas)
            if (v && v->dependeDoFim()) v = nullptr;
        if (_vistaDaCauda && _vistaDaCauda->dependeDoFim()) _vistaDaCauda = nullptr;
    }
    _assinaturaDasVistas = assinatura;

    QStringList textos;
    QList<QWidget*> vistas;
    if (temConteudo) {
        // While streaming the pieces are the settled ones; a finished text is drawn in views of
        // a few blocks each, so the end of an answer and a scroll build each in a slice of a frame.
        QString cauda = _assentado.cauda();
        QStringList pedacos;
        if (_entradas.emTransmissao) {
            pedacos = _assentado.pedacos();
        } else {
            // Only the end is cut (what shows when the answer ends, from the last piece up):
            // cutting walks the text, and the pieces above are built whole when scrolled to.
            const QHash<QString, QStringList> antes = std::exchange(_partesDosPedacos, {});
            const QStringList& assentados = _assentado.pedacos();
            qsizetype aCortar = cortadoNoFimDoTexto - cauda.size();
            qsizetype primeiro = assentados.size();
            while (primeiro > 0 && aCortar > 0)
                aCortar -= assentados.at(--primeiro).size();
            const bool textoLongo = markdownTexto.size() > 2 * resposta_transmitida::tamanhoDaVista;
            pedacos = assentados.mid(0, primeiro);
            for (qsizetype i = primeiro; i < assentados.size(); ++i)
                pedacos.append(_partesParaVer(assentados.at(i), antes, textoLongo));
            if (!cauda.isEmpty()) {
                QStringList partes = _partesParaVer(cauda, antes, textoLongo);
                cauda = partes.takeLast();
                pedacos.append(partes);
            }
        }
        _promoverACauda(pedacos);
        _vistasAssentadas.resize(pedacos.size());
        for (int i = 0; i < pedacos.size(); ++i) {
            VistaDoPedaco* v = _vistasAssentadas.at(i).data();
            // A piece whose text changed is built again once it is to be shown.
            if (v && !v->texto().isSharedWith(pedacos.at(i)) && v->texto() != pedacos.at(i)) {
                v = nullptr;
                _vistasAssentadas[i] = nullptr;
            }
            textos.append(pedacos.at(i));
            vistas.append(v);
        }
        if (!cauda.isEmpty()) {
            textos.append(cauda);
            vistas.append(_caudaRedesenhada(cauda));
        } else {
            _vistaDaCauda = nullptr;
        }
    } else {
        _vistasAssentadas.clear();
        _vistaDaCauda = nullptr;
    }
    // Views are built as the column shows them: the end of a long answer the reveal had not
    // caught up with builds one piece per frame instead of all of them at once.
    _quadros->definir(
        textos, vistas, [this, textos](int i, QWidget* pai) { return _pedacoSobDemanda(textos, i, pai); },
        _terminando);
    if (_bibliografia) {
        _bibliografia->deleteLater();
        _bibliografia = nullptr;
    }
    if (!bibliografia.fontes.isEmpty()) {
        auto* linha = new BibliografiaTextual(bibliografia.fontes, this);
        connect(linha, &BibliografiaTextual::abrirPedido, this, &RespostaTransmitida::linkAtivado);
        _coluna->addWidget(linha);
        _bibliografia = linha;
    }

    // An empty stretch is an invisible line, so the column keeps its place.
    if (temConteudo) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        setFixedHeight(1);
    }
    if (temConteudo && !_temConteudo && _montagens > 1 && !_movimentoReduzido() && isVisible()) {
        auto* efeito = new QGraphicsOpacityEffect(this);
        efeito->setOpacity(0);
        setGraphicsEffect(efeito);
        // On the frame clock: its steps share the frames of the reveal, and every step repaints
        // the whole stretch through the effect.
        auto* animacao = new AnimacaoNoRelogio(resposta_transmitida::esmaecerMs, QEasingCurve::OutCubic, this);
        connect(animacao, &AnimacaoNoRelogio::passo, efeito, [efeito](double v) { efeito->setOpacity(v); });
        const QPointer<QGraphicsOpacityEffect> deste(efeito);
        // The effect draws through an off-screen picture; it goes once the fade ends.
        connect(animacao, &AnimacaoNoRelogio::terminou, this, [this, deste, animacao] {
            if (deste && graphicsEffect() == deste) setGraphicsEffect(nullptr);
            animacao->deleteLater();
        });
        animacao->iniciar();
    }
    _temConteudo = temConteudo;
}
