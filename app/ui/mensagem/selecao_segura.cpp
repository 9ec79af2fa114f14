#include "ui/mensagem/selecao_segura.h"

#include "core/base/relogio.h"
#include "core/diagnostico/diagnostico_de_selecao.h"
#include "ui/mensagem/texto_rico.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>
#include <algorithm>
#include <limits>

namespace {

// About one frame: a deferred reorder runs after it.
constexpr int quadroMs = 16;

const char* const propriedadeDoEscopo = "lumoraEscopoDeSelecao";

EscopoDeSelecaoSegura* escopoQueContem(QWidget* w, QWidget* limite) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p && p != limite; p = p->parentWidget())
        if (auto* e = EscopoDeSelecaoSegura::de(p)) return e;
    return nullptr;
}

// Screen order: top to bottom, then left to right.
bool antesNaTela(QWidget* a, QWidget* b) {
    const QPoint pa = a->mapToGlobal(QPoint(0, 0));
    const QPoint pb = b->mapToGlobal(QPoint(0, 0));
    if (pa.y() != pb.y()) return pa.y() < pb.y();
    return pa.x() < pb.x();
}

QList<TextoRico*> textosDaPeca(QWidget* peca) {
    if (auto* t = qobject_cast<TextoRico*>(peca)) return {t};
    if (auto* e = EscopoDeSelecaoSegura::de(peca)) return e->textos();
    return {};
}

void selecionarTudo(QWidget* peca) {
    for (TextoRico* t : textosDaPeca(peca))
        t->definirSelecao(0, t->tamanho());
}

} // namespace

// ==== DelegadoDeSelecaoSeguro

DelegadoDeSelecaoSeguro::DelegadoDeSelecaoSeguro(QObject* pai) : QObject(pai) {
    DiagnosticoDeSelecao::abriuDelegado();
    _quadro = new relogio::Temporizador(this);
    connect(_quadro, &relogio::Temporizador::disparou, this, &DelegadoDeSelecaoSeguro::fimDeQuadro);
}

DelegadoDeSelecaoSeguro::~DelegadoDeSelecaoSeguro() {
    descartar();
}

bool DelegadoDeSelecaoSeguro::temMedida(QWidget* peca) {
    if (!peca) return false;
    // A piece has geometry once it is shown in a shown window and has a size.
    return peca->isVisible() && peca->window()->isVisible() && !peca->size().isEmpty();
}

int DelegadoDeSelecaoSeguro::_comparar(QWidget* a, QWidget* b) {
    const bool ma = temMedida(a);
    const bool mb = temMedida(b);
    if (ma && mb) return antesNaTela(a, b) ? -1 : (antesNaTela(b, a) ? 1 : 0);
    _ordemProvisoria = true;
    if (ma == mb) return 0;
    return ma ? -1 : 1;
}

void DelegadoDeSelecaoSeguro::registrar(const QList<QWidget*>& novas) {
    bool mudou = false;
    // Looked up in a set: a long answer has thousands of pieces and this runs on every
    // layout request of the area.
    QSet<QWidget*> conhecidas;
    conhecidas.reserve(_pecas.size() + novas.size());
    for (const QPointer<QWidget>& p : std::as_const(_pecas))
        if (p) conhecidas.insert(p.data());
    for (QWidget* p : novas) {
        if (!p || conhecidas.contains(p)) continue;
        conhecidas.insert(p);
        _pecas.insert(_lugarDe(p), p);
        mudou = true;
    }
    if (mudou) _listaMudou();
}

qsizetype DelegadoDeSelecaoSeguro::_lugarDe(QWidget* p) {
    // The place is before the first piece that `p` comes before. A piece not laid out yet
    // comes before none: it goes last, and the order is provisional once it has company.
    if (!temMedida(p)) {
        for (const QPointer<QWidget>& q : std::as_const(_pecas))
            if (q) {
                _ordemProvisoria = true;
                break;
            }
        return _pecas.size();
    }
    // Measured pieces sit in screen order before the ones not laid out yet, so the first
    // piece `p` comes before is found by halving: a few pieces are measured, not all of
    // them (an answer holds thousands). The order the next frame fixes covers the rest.
    qsizetype de = 0, ate = _pecas.size();
    while (de < ate) {
        const qsizetype meio = (de + ate) / 2;
        QWidget* q = _pecas.at(meio);
        if (q && _comparar(p, q) < 0)
            ate = meio;
        else
            de = meio + 1;
    }
    return de;
}

void DelegadoDeSelecaoSeguro::retirar(const QList<QWidget*>& saidas) {
    const qsizetype antes = _pecas.size();
    const QSet<QWidget*> fora(saidas.cbegin(), saidas.cend());
    _pecas.removeIf([&fora](const QPointer<QWidget>& p) { return !p || fora.contains(p.data()); });
    if (_pecas.size() != antes) _listaMudou();
}

QList<QWidget*> DelegadoDeSelecaoSeguro::pecas() const {
    QList<QWidget*> r;
    for (const auto& p : _pecas)
        if (p) r.append(p);
    return r;
}

void DelegadoDeSelecaoSeguro::definirSelecao(int inicio, int fim) {
    _inicio = inicio;
    _fim = fim;
}

void DelegadoDeSelecaoSeguro::_listaMudou() {
    notificar();
    if (_ordemProvisoria) _agendarReordenacao();
}

void DelegadoDeSelecaoSeguro::_agendarReordenacao() {
    if (_reordenacaoAgendada || _descartado) return;
    _reordenacaoAgendada = true;
    _quadro->iniciar(quadroMs);
}

void DelegadoDeSelecaoSeguro::fimDeQuadro() {
    _quadro->parar();
    _reordenacaoAgendada = false;
    if (_descartado || !_ordemProvisoria) return;
    const QList<QWidget*> vivas = pecas();
    const bool todasMedidas =
        std::all_of(vivas.begin(), vivas.end(), [](QWidget* p) { return temMedida(p); });
    // A selection under way is never reordered under the pointer.
    if (_inicio == -1 && _fim == -1 && todasMedidas) {
        _ordemProvisoria = false;
        // Each piece is placed on screen once, not once per comparison.
        QList<std::pair<QPoint, QWidget*>> ordenadas;
        ordenadas.reserve(vivas.size());
        for (QWidget* p : vivas)
            ordenadas.append({p->mapToGlobal(QPoint(0, 0)), p});
        std::stable_sort(ordenadas.begin(), ordenadas.end(), [](const auto& a, const auto& b) {
            if (a.first.y() != b.first.y()) return a.first.y() < b.first.y();
            return a.first.x() < b.first.x();
        });
        _pecas.clear();
        for (const auto& [ponto, p] : ordenadas)
            _pecas.append(p);
        _listaMudou();
        return;
    }
    _agendarReordenacao();
}

void DelegadoDeSelecaoSeguro::notificar() {
    if (_limpezasEmCurso > 0) {
        _avisoPendente = true;
        return;
    }
    Q_EMIT mudou();
}

void DelegadoDeSelecaoSeguro::limpar() {
    ++_limpezasEmCurso;
    const auto terminar = [this] {
        --_limpezasEmCurso;
        if (_limpezasEmCurso > 0 || !_avisoPendente) return;
        _avisoPendente = false;
        // Listeners hear of the clear once, after it has finished.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!_descartado) Q_EMIT mudou();
            },
            Qt::QueuedConnection);
    };
    try {
        _limparPecas();
    } catch (...) {
        terminar();
        throw;
    }
    terminar();
}

void DelegadoDeSelecaoSeguro::_limparPecas() {
    DiagnosticoDeSelecao::iniciouLimpeza(int(pecas().size()));
    try {
        const QList<QPointer<QWidget>> copia = _pecas;
        for (const auto& p : copia) {
            // A piece that left during the walk is skipped; one that joined is not visited.
            if (!p || !_pecas.contains(p)) continue;
            if (aoLimparPeca) {
                aoLimparPeca(p);
            } else if (auto* t = qobject_cast<TextoRico*>(p.data())) {
                t->limparSelecao();
            } else if (auto* e = EscopoDeSelecaoSegura::de(p)) {
                e->delegado()->limpar();
            }
        }
        _inicio = _fim = -1;
        notificar();
    } catch (...) {
        DiagnosticoDeSelecao::terminouLimpeza(int(pecas().size()), false);
        throw;
    }
    DiagnosticoDeSelecao::terminouLimpeza(int(pecas().size()), true);
}

void DelegadoDeSelecaoSeguro::descartar() {
    if (_descartado) return;
    DiagnosticoDeSelecao::fechouDelegado();
    _descartado = true;
    _quadro->parar();
}

// ==== EscopoDeSelecaoSegura

EscopoDeSelecaoSegura::EscopoDeSelecaoSegura(QWidget* area)
    : QObject(area), _area(area), _delegado(new DelegadoDeSelecaoSeguro(this)) {
    area->setProperty(propriedadeDoEscopo, QVariant::fromValue(static_cast<QObject*>(this)));
    area->installEventFilter(this);
    atualizarPecas();
}

EscopoDeSelecaoSegura::~EscopoDeSelecaoSegura() {
    _delegado->descartar();
}

EscopoDeSelecaoSegura* EscopoDeSelecaoSegura::de(QWidget* area) {
    if (!area) return nullptr;
    return qobject_cast<EscopoDeSelecaoSegura*>(area->property(propriedadeDoEscopo).value<QObject*>());
}

QList<TextoRico*> EscopoDeSelecaoSegura::textos() const {
    QList<TextoRico*> r;
    for (QWidget* p : _delegado->pecas())
        if (auto* t = qobject_cast<TextoRico*>(p)) r.append(t);
    return r;
}

void EscopoDeSelecaoSegura::atualizarPecas() {
    const auto achados = _area->findChildren<TextoRico*>();
    QList<QWidget*> novas(achados.begin(), achados.end());
    _delegado->registrar(novas);
}

bool EscopoDeSelecaoSegura::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == _area && evento->type() == QEvent::LayoutRequest) atualizarPecas();
    return false;
}

// ==== SelecaoSegura

SelecaoSegura::SelecaoSegura(QWidget* area)
    : QObject(area), _area(area), _delegado(new DelegadoDeSelecaoSeguro(this)) {
    area->installEventFilter(this);
    atualizarPecas();
}

SelecaoSegura::~SelecaoSegura() {
    _delegado->descartar();
}

void SelecaoSegura::atualizarPecas() {
    _atualizacaoAgendada = false;
    QList<QWidget*> presentes;
    QSet<QWidget*> vistas;
    QHash<TextoRico*, Conhecido> conhecidos;
    const QList<TextoRico*> achados = _area->findChildren<TextoRico*>();
    conhecidos.reserve(achados.size());
    for (TextoRico* t : achados) {
        // A text met before keeps its piece and its filter; only new ones are looked at (an
        // answer holds thousands, and this runs whenever the area's layout changes).
        const auto antes = _conhecidos.constFind(t);
        Conhecido c;
        if (antes != _conhecidos.cend() && antes->texto == t) {
            c = *antes;
        } else {
            c.texto = t;
            c.peca = t;
            if (EscopoDeSelecaoSegura* e = escopoQueContem(t, _area)) c.peca = e->area();
            t->removeEventFilter(this);
            t->installEventFilter(this);
        }
        conhecidos.insert(t, c);
        QWidget* peca = c.peca;
        if (peca && !vistas.contains(peca)) {
            vistas.insert(peca);
            presentes.append(peca);
        }
    }
    _conhecidos = std::move(conhecidos);
    QList<QWidget*> saidas;
    for (QWidget* p : _delegado->pecas())
        if (!vistas.contains(p)) saidas.append(p);
    if (!saidas.isEmpty()) _delegado->retirar(saidas);
    _delegado->registrar(presentes);
}

void SelecaoSegura::_agendarAtualizacao() {
    if (_atualizacaoAgendada) return;
    _atualizacaoAgendada = true;
    // Once per pass of the event loop, however many layout requests the area gets in it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (_atualizacaoAgendada) atualizarPecas();
        },
        Qt::QueuedConnection);
}

void SelecaoSegura::_emDia() {
    if (_atualizacaoAgendada) atualizarPecas();
}

QString SelecaoSegura::textoSelecionado() const {
    const_cast<SelecaoSegura*>(this)->_emDia();
    QStringList partes;
    for (QWidget* p : _delegado->pecas())
        for (TextoRico* t : textosDaPeca(p)) {
            const QString s = t->textoSelecionado();
            if (!s.isEmpty()) partes.append(s);
        }
    return partes.join(u'\n');
}

bool SelecaoSegura::arrastar(TextoRico* de, const QPoint& inicioLocal, const QPoint& global) {
    _emDia();
    const QList<QWidget*> lista = _delegado->pecas();
    QWidget* pecaDeOrigem = de;
    if (EscopoDeSelecaoSegura* e = escopoQueContem(de, _area)) pecaDeOrigem = e->area();
    const int i = int(lista.indexOf(pecaDeOrigem));
    if (i < 0) return false;
    // The piece under the pointer, else the nearest one above or below it.
    int j = -1;
    int melhor = std::numeric_limits<int>::max();
    for (int k = 0; k < lista.size(); ++k) {
        QWidget* p = lista.at(k);
        if (!DelegadoDeSelecaoSeguro::temMedida(p)) continue;
        const QRect r(p->mapToGlobal(QPoint(0, 0)), p->size());
        if (r.contains(global)) {
            j = k;
            break;
        }
        const int d = global.y() < r.top() ? r.top() - global.y() : global.y() - r.bottom();
        if (d >= 0 && d < melhor) {
            melhor = d;
            j = k;
        }
    }
    if (j < 0 || j == i) {
        // Back in the piece where the drag began: the other pieces let go.
        for (int k = 0; k < lista.size(); ++k)
            if (k != i)
                for (TextoRico* t : textosDaPeca(lista.at(k)))
                    if (t != de) t->limparSelecao();
        _delegado->definirSelecao(i, i);
        return false;
    }
    const int a = qMin(i, j);
    const int b = qMax(i, j);
    for (int k = 0; k < lista.size(); ++k) {
        QWidget* p = lista.at(k);
        if (k < a || k > b) {
            for (TextoRico* t : textosDaPeca(p))
                t->limparSelecao();
        } else if (k == i) {
            const int ancora = de->posicaoEm(inicioLocal);
            de->definirSelecao(ancora, i < j ? de->tamanho() : 0);
        } else if (k == j) {
            const QList<TextoRico*> textos = textosDaPeca(p);
            for (TextoRico* t : textos) {
                const int pos = t->posicaoEm(t->mapFromGlobal(global));
                t->definirSelecao(i < j ? 0 : t->tamanho(), pos);
            }
        } else {
            selecionarTudo(p);
        }
    }
    _delegado->definirSelecao(a, b);
    return true;
}

bool SelecaoSegura::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == _area) {
        if (evento->type() == QEvent::LayoutRequest) _agendarAtualizacao();
        return false;
    }
    auto* texto = qobject_cast<TextoRico*>(objeto);
    if (!texto) return false;
    // The pointer and the keyboard act on the pieces as they are now.
    if (evento->type() == QEvent::MouseButtonPress || evento->type() == QEvent::KeyPress) _emDia();
    switch (evento->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(evento);
        if (m->button() != Qt::LeftButton) return false;
        // A new selection starts: every piece lets go of the old one first.
        _delegado->limpar();
        _origem = texto;
        _pontoDeOrigem = m->position().toPoint();
        return false;
    }
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(evento);
        if (!(m->buttons() & Qt::LeftButton) || _origem != texto) return false;
        return arrastar(texto, _pontoDeOrigem, m->globalPosition().toPoint());
    }
    case QEvent::MouseButtonRelease:
        _origem = nullptr;
        return false;
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(evento);
        if (!k->matches(QKeySequence::Copy)) return false;
        const QString tudo = textoSelecionado();
        if (tudo.isEmpty()) return false;
        QApplication::clipboard()->setText(tudo);
        return true;
    }
    default:
        return false;
    }
}
