#include "ui/mensagem/coluna_de_pecas.h"

#include <QEvent>
#include <QLayoutItem>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <iterator>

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
    _itens[indice].sujo = (1 << larguras) - 1;
    for (Medida& m : _medidas) {
        if (m.sujoDe >= m.sujoAte) {
            m.sujoDe = indice;
            m.sujoAte = indice + 1;
            continue;
        }
        m.sujoDe = qMin(m.sujoDe, indice);
        m.sujoAte = qMax(m.sujoAte, indice + 1);
    }
}

void ColunaDePecas::_marcar(const QWidget* w) {
    // The pieces that change are mostly the last ones: looked for from the end.
    for (qsizetype k = _itens.size() - 1; k >= 0; --k) {
        if (_itens.at(k).widget != w) continue;
        _marcarIndice(int(k));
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
                _marcarIndice(int(k));
            } else {
                // As the last placement took it.
                bool posto = false;
                for (int m = 0; m < larguras; ++m)
                    if (_medidas[m].largura == _areaPosta.width() && !(i.sujo & (1 << m)))
                        posto = bool(i.vazios & (1 << m)) == i.item->isEmpty();
                if (!posto) {
                    _marcarIndice(int(k));
                    invalidate();
                }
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
    // Hidden until asked: it counts for nothing in the sums yet.
    _itens[k].vazios = (1 << larguras) - 1;
    for (Medida& m : _medidas) {
        if (m.sujoAte > k) ++m.sujoAte;
        if (m.sujoDe > k) ++m.sujoDe;
    }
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
    std::copy(std::begin(i.altura), std::end(i.altura), std::begin(novo.altura));
    novo.vazios = i.vazios;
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
    _itens[k].vazios = (1 << larguras) - 1;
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
    // What it counted leaves with it; asked or not, it is no longer in the sums.
    for (int m = 0; m < larguras; ++m) {
        Medida& medida = _medidas[m];
        medida.total -= i.altura[m];
        if (medida.sujoAte > indice) --medida.sujoAte;
        if (medida.sujoDe > indice) --medida.sujoDe;
    }
    if (i.larguraDaDica >= _larguraDaDica || i.larguraMinima >= _larguraMinima) _maximosVelhos = true;
    // The items below move up: each is placed again.
    for (qsizetype k = indice; k < _itens.size(); ++k)
        _itens[k].posto = QRect();
    _aColocarDe = qMin(_aColocarDe, indice);
    invalidate();
    return i.item;
}

void ColunaDePecas::invalidate() {
    for (Medida& m : _medidas)
        m.conferir = true;
    QLayout::invalidate();
    // A column that is a piece of another column tells it.
    pecaMudou(parentWidget());
}

bool ColunaDePecas::_perguntar(Item& i, int m) const {
    ++_perguntas;
    const quint8 bit = quint8(1 << m);
    i.sujo &= quint8(~bit);
    QLayoutItem* item = i.item;
    const bool vazio = item->isEmpty();
    int altura = 0;
    int dica = 0;
    int minima = 0;
    if (!vazio) {
        // Asked of the item, which keeps the answers of its widget until that widget changes.
        // As a box layout does, the height for the width is both the least and the wanted one.
        const int largura = _medidas[m].largura;
        altura = item->hasHeightForWidth() ? item->heightForWidth(largura) : item->sizeHint().height();
        altura = qMin(altura, item->maximumSize().height());
        dica = item->sizeHint().width();
        minima = item->minimumSize().width();
    }
    const bool mudou = vazio != bool(i.vazios & bit) || altura != i.altura[m];
    _medidas[m].total += altura - i.altura[m];
    if ((i.larguraDaDica >= _larguraDaDica && dica < i.larguraDaDica) ||
        (i.larguraMinima >= _larguraMinima && minima < i.larguraMinima))
        _maximosVelhos = true;
    _larguraDaDica = qMax(_larguraDaDica, dica);
    _larguraMinima = qMax(_larguraMinima, minima);
    i.vazios = vazio ? quint8(i.vazios | bit) : quint8(i.vazios & ~bit);
    i.altura[m] = altura;
    i.larguraDaDica = dica;
    i.larguraMinima = minima;
    return mudou;
}

const ColunaDePecas::Medida& ColunaDePecas::_medir(int largura) const {
    const int n = int(_itens.size());
    _largura = largura;
    int m = -1;
    for (int k = 0; k < larguras && m < 0; ++k)
        if (_medidas[k].largura == largura) m = k;
    if (m < 0) {
        // A new width takes the place of the one used least lately: every item is asked
        // there, and its sum is made again.
        m = 0;
        for (int k = 1; k < larguras; ++k)
            if (_medidas[k].uso < _medidas[m].uso) m = k;
        Medida& nova = _medidas[m];
        nova = Medida{largura};
        nova.uso = ++_usos;
        for (Item& i : _itens) {
            i.altura[m] = 0;
            i.vazios |= quint8(1 << m);
            if (_perguntar(i, m)) _aColocarDe = qMin(_aColocarDe, int(&i - _itens.data()));
        }
        nova.conferir = false;
    } else {
        Medida& medida = _medidas[m];
        medida.uso = ++_usos;
        // Those that do not tell of their changes are asked again after every invalidation;
        // the others when marked.
        const bool todos = _naoAvisam > 0 && medida.conferir;
        medida.conferir = false;
        const int de = todos ? 0 : qMin(medida.sujoDe, n);
        const int ate = todos ? n : qMin(medida.sujoAte, n);
        medida.sujoDe = medida.sujoAte = 0;
        const quint8 bit = quint8(1 << m);
        for (int k = de; k < ate; ++k) {
            Item& i = _itens[k];
            if (!(i.sujo & bit) && (i.avisa || !todos)) continue;
            if (_perguntar(i, m)) _aColocarDe = qMin(_aColocarDe, k);
        }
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
    return _medidas[m];
}

int ColunaDePecas::heightForWidth(int largura) const {
    const QMargins m = contentsMargins();
    return _medir(qMax(0, largura - m.left() - m.right())).total + m.top() + m.bottom();
}

QSize ColunaDePecas::sizeHint() const {
    const QMargins m = contentsMargins();
    // Never placed yet: the items' own widths say how wide it would like to be.
    if (_largura < 0) {
        _medir(0);
        _medir(_larguraDaDica);
    }
    const int total = _medir(_largura).total;
    // Once placed, the width it was given: the layouts around it work out their own hints at
    // the widths their items hint at, and a piece laid out at an earlier width (before a scroll
    // bar came) would keep hinting at that one until it changes, having every text asked again
    // at a width it is never shown at, twice a frame.
    const int largura = _areaPosta.width() > 0 ? _areaPosta.width() : _larguraDaDica;
    return {largura + m.left() + m.right(), total + m.top() + m.bottom()};
}

QSize ColunaDePecas::minimumSize() const {
    const QMargins m = contentsMargins();
    const int total = _medir(qMax(0, _largura)).total;
    return {_larguraMinima + m.left() + m.right(), total + m.top() + m.bottom()};
}

void ColunaDePecas::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    const QRect area = contentsRect();
    const int m = int(&_medir(area.width()) - _medidas);
    const quint8 bit = quint8(1 << m);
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
        if (i.vazios & bit) {
            // Shown again later, it is placed again.
            i.posto = QRect();
            i.ocupado = 0;
            continue;
        }
        i.ocupado = i.altura[m];
        const QRect lugar(area.left(), y, area.width(), i.altura[m]);
        y += i.altura[m];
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
