#include "ui/mensagem/coluna_de_pecas.h"

#include <QEvent>
#include <QLayoutItem>
#include <QVariant>
#include <QWidget>

namespace {
constexpr char avisaAColuna[] = "lumoraAvisaAColuna";
} // namespace

ColunaDePecas::ColunaDePecas(QWidget* pai) : QLayout(pai) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

ColunaDePecas::~ColunaDePecas() {
    for (const Item& i : std::as_const(_itens)) {
        _soltar(i);
        delete i.item;
    }
}

void ColunaDePecas::avisaDasMudancas(QWidget* peca) {
    if (!peca) return;
    peca->setProperty(avisaAColuna, true);
    // Already in a column: from now on it is asked only when it tells.
    if (QWidget* pai = peca->parentWidget())
        if (auto* c = qobject_cast<ColunaDePecas*>(pai->layout()))
            for (qsizetype k = 0; k < c->_itens.size(); ++k)
                if (Item& i = c->_itens[k]; i.widget == peca && !i.avisa) {
                    i.avisa = true;
                    --c->_naoAvisam;
                    peca->installEventFilter(c);
                    i.sujo = true;
                    c->_marcarIndice(int(k));
                }
}

void ColunaDePecas::pecaMudou(QWidget* peca) {
    if (!peca) return;
    if (QWidget* pai = peca->parentWidget())
        if (auto* c = qobject_cast<ColunaDePecas*>(pai->layout())) c->_marcar(peca);
}

ColunaDePecas::Item ColunaDePecas::_novo(QLayoutItem* item) {
    Item i{item, item->widget()};
    i.avisa = i.widget && i.widget->property(avisaAColuna).toBool();
    if (i.avisa)
        i.widget->installEventFilter(this);
    else
        ++_naoAvisam;
    return i;
}

void ColunaDePecas::_soltar(const Item& i) {
    if (i.avisa)
        i.widget->removeEventFilter(this);
    else
        --_naoAvisam;
}

void ColunaDePecas::_marcarIndice(int indice) const {
    if (_sujoDe >= _sujoAte) {
        _sujoDe = indice;
        _sujoAte = indice + 1;
        return;
    }
    _sujoDe = qMin(_sujoDe, indice);
    _sujoAte = qMax(_sujoAte, indice + 1);
}

void ColunaDePecas::_marcar(const QWidget* w) {
    // The pieces that change are mostly the last ones: looked for from the end.
    for (qsizetype k = _itens.size() - 1; k >= 0; --k) {
        Item& i = _itens[k];
        if (i.widget != w) continue;
        if (!i.sujo) {
            i.sujo = true;
            _marcarIndice(int(k));
        }
        return;
    }
}

bool ColunaDePecas::eventFilter(QObject* alvo, QEvent* evento) {
    // Shown or hidden, a piece takes its place or leaves it. A piece hidden is told of before
    // the column's next pass; one shown, after the pass its showing made (a piece just put in
    // the column is asked in that pass already): when that pass took it as still hidden, the
    // column is laid out again.
    const QEvent::Type tipo = evento->type();
    if (tipo == QEvent::ShowToParent || tipo == QEvent::HideToParent) {
        auto* w = static_cast<QWidget*>(alvo);
        for (qsizetype k = _itens.size() - 1; k >= 0; --k) {
            Item& i = _itens[k];
            if (i.widget != w) continue;
            if (tipo == QEvent::HideToParent) {
                _marcar(w);
            } else if (!i.sujo && i.vazio != i.item->isEmpty()) {
                _marcar(w);
                invalidate();
            }
            break;
        }
    }
    return QLayout::eventFilter(alvo, evento);
}

void ColunaDePecas::inserirWidget(int indice, QWidget* w) {
    addChildWidget(w);
    const int n = int(_itens.size());
    const int k = indice < 0 || indice > n ? n : indice;
    _itens.insert(k, _novo(new QWidgetItemV2(w)));
    if (_sujoAte > k) ++_sujoAte;
    if (_sujoDe > k) ++_sujoDe;
    _marcarIndice(k);
    _aColocarDe = qMin(_aColocarDe, k);
    invalidate();
}

void ColunaDePecas::trocarWidget(int indice, QWidget* w) {
    if (indice < 0 || indice >= _itens.size()) {
        inserirWidget(indice, w);
        return;
    }
    addChildWidget(w);
    Item& i = _itens[indice];
    _soltar(i);
    delete i.item;
    Item novo = _novo(new QWidgetItemV2(w));
    // Its old answers stay counted until it is asked: the change is then what it adds.
    novo.altura = i.altura;
    novo.vazio = i.vazio;
    novo.larguraDaDica = i.larguraDaDica;
    novo.larguraMinima = i.larguraMinima;
    novo.topo = i.topo;
    novo.ocupado = i.ocupado;
    i = novo;
    _marcarIndice(indice);
    // The new widget is placed, where the old one was when as tall.
    _aColocarDe = qMin(_aColocarDe, indice);
    invalidate();
}

int ColunaDePecas::posicaoDe(const QWidget* w) const {
    for (qsizetype i = 0; i < _itens.size(); ++i)
        if (_itens.at(i).widget == w) return int(i);
    return -1;
}

void ColunaDePecas::addItem(QLayoutItem* item) {
    const int k = int(_itens.size());
    _itens.append(_novo(item));
    _marcarIndice(k);
    _aColocarDe = qMin(_aColocarDe, k);
    invalidate();
}

QLayoutItem* ColunaDePecas::itemAt(int indice) const {
    return indice >= 0 && indice < _itens.size() ? _itens.at(indice).item : nullptr;
}

QLayoutItem* ColunaDePecas::takeAt(int indice) {
    if (indice < 0 || indice >= _itens.size()) return nullptr;
    const Item i = _itens.takeAt(indice);
    _soltar(i);
    // What it counted leaves with it; asked or not, it is no longer in the sum.
    if (!i.vazio) _total -= i.altura;
    if (i.larguraDaDica >= _larguraDaDica || i.larguraMinima >= _larguraMinima) _maximosVelhos = true;
    if (_sujoAte > indice) --_sujoAte;
    if (_sujoDe > indice) --_sujoDe;
    // The items below move up: each is placed again.
    for (qsizetype k = indice; k < _itens.size(); ++k)
        _itens[k].posto = QRect();
    _aColocarDe = qMin(_aColocarDe, indice);
    invalidate();
    return i.item;
}

void ColunaDePecas::invalidate() {
    _conferirOsOutros = true;
    QLayout::invalidate();
    // A column that is a piece of another column tells it.
    pecaMudou(parentWidget());
}

bool ColunaDePecas::_perguntar(Item& i, int largura) const {
    ++_perguntas;
    i.sujo = false;
    QLayoutItem* item = i.item;
    const bool vazio = item->isEmpty();
    int altura = 0;
    int dica = 0;
    int minima = 0;
    if (!vazio) {
        // Asked of the item, which keeps the answers of its widget until that widget changes.
        // As a box layout does, the height for the width is both the least and the wanted one.
        altura = item->hasHeightForWidth() ? item->heightForWidth(largura) : item->sizeHint().height();
        altura = qMin(altura, item->maximumSize().height());
        dica = item->sizeHint().width();
        minima = item->minimumSize().width();
    }
    const int antes = i.vazio ? 0 : i.altura;
    const bool mudou = vazio != i.vazio || altura != i.altura;
    _total += (vazio ? 0 : altura) - antes;
    if ((i.larguraDaDica >= _larguraDaDica && dica < i.larguraDaDica) ||
        (i.larguraMinima >= _larguraMinima && minima < i.larguraMinima))
        _maximosVelhos = true;
    _larguraDaDica = qMax(_larguraDaDica, dica);
    _larguraMinima = qMax(_larguraMinima, minima);
    i.vazio = vazio;
    i.altura = altura;
    i.larguraDaDica = dica;
    i.larguraMinima = minima;
    return mudou;
}

void ColunaDePecas::_medir(int largura) const {
    const int n = int(_itens.size());
    if (largura != _largura) {
        // Another width: every item is asked, and the sum is made again.
        _largura = largura;
        _total = 0;
        _larguraDaDica = 0;
        _larguraMinima = 0;
        for (Item& i : _itens) {
            i.altura = 0;
            i.vazio = true;
            i.larguraDaDica = 0;
            i.larguraMinima = 0;
            _perguntar(i, largura);
        }
        _maximosVelhos = false;
        _conferirOsOutros = false;
        _sujoDe = _sujoAte = 0;
        _aColocarDe = 0;
        return;
    }
    // Those that do not tell of their changes are asked again after every invalidation; the
    // others when marked.
    const bool todos = _naoAvisam > 0 && _conferirOsOutros;
    _conferirOsOutros = false;
    const int de = todos ? 0 : qMin(_sujoDe, n);
    const int ate = todos ? n : qMin(_sujoAte, n);
    _sujoDe = _sujoAte = 0;
    for (int k = de; k < ate; ++k) {
        Item& i = _itens[k];
        if (!i.sujo && (i.avisa || !todos)) continue;
        if (_perguntar(i, largura)) _aColocarDe = qMin(_aColocarDe, k);
    }
    if (_maximosVelhos) {
        _maximosVelhos = false;
        _larguraDaDica = 0;
        _larguraMinima = 0;
        for (const Item& i : std::as_const(_itens)) {
            _larguraDaDica = qMax(_larguraDaDica, i.larguraDaDica);
            _larguraMinima = qMax(_larguraMinima, i.larguraMinima);
        }
    }
}

int ColunaDePecas::heightForWidth(int largura) const {
    const QMargins m = contentsMargins();
    _medir(qMax(0, largura - m.left() - m.right()));
    return _total + m.top() + m.bottom();
}

QSize ColunaDePecas::sizeHint() const {
    const QMargins m = contentsMargins();
    // Never placed yet: the items' own widths say how wide it would like to be.
    if (_largura < 0) {
        _medir(0);
        _medir(_larguraDaDica);
    }
    _medir(_largura);
    return {_larguraDaDica + m.left() + m.right(), _total + m.top() + m.bottom()};
}

QSize ColunaDePecas::minimumSize() const {
    const QMargins m = contentsMargins();
    _medir(qMax(0, _largura));
    return {_larguraMinima + m.left() + m.right(), _total + m.top() + m.bottom()};
}

void ColunaDePecas::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    const QRect area = contentsRect();
    _medir(area.width());
    // Another place for the column places every item again; else from the first whose
    // place may have moved, the ones above keeping theirs.
    int de = qMin(_aColocarDe, int(_itens.size()));
    if (area != _areaPosta) {
        _areaPosta = area;
        de = 0;
    }
    _aColocarDe = int(_itens.size());
    int y = de > 0 ? _itens.at(de - 1).topo + _itens.at(de - 1).ocupado : area.top();
    for (qsizetype k = de; k < _itens.size(); ++k) {
        Item& i = _itens[k];
        i.topo = y;
        if (i.vazio) {
            // Shown again later, it is placed again.
            i.posto = QRect();
            i.ocupado = 0;
            continue;
        }
        i.ocupado = i.altura;
        const QRect lugar(area.left(), y, area.width(), i.altura);
        y += i.altura;
        if (lugar == i.posto) continue;
        i.posto = lugar;
        i.item->setGeometry(lugar);
        ++_colocacoes;
    }
}

CamadaDaPeca::CamadaDaPeca(QWidget* peca) : QVBoxLayout(peca) {
    ColunaDePecas::avisaDasMudancas(peca);
}

void CamadaDaPeca::invalidate() {
    QVBoxLayout::invalidate();
    ColunaDePecas::pecaMudou(parentWidget());
}
