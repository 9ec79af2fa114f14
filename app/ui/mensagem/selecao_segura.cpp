#include "ui/mensagem/selecao_segura.h"

#include "core/base/relogio.h"
#include "core/diagnostico/diagnostico_de_selecao.h"
#include "ui/mensagem/texto_rico.h"

#include <QApplication>
#include <QChildEvent>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>
#include <algorithm>
#include <limits>
#include <utility>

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

// Where widgets lie in their windows, each parent's place worked out once for all the pieces
// under it: a long answer has thousands of pieces under a few parents, and mapping each one to
// the screen on its own walks up every parent of it.
class LugaresNaJanela {
public:
    struct Lugar {
        const QWidget* janela = nullptr;
        QPoint ponto;
    };
    Lugar de(const QWidget* w) {
        if (w->isWindow()) return {w, QPoint()};
        Lugar l = _doPai(w->parentWidget());
        l.ponto += w->pos();
        return l;
    }
    // The same place on the screen, as mapToGlobal gives it.
    QPoint naTela(const QWidget* w) {
        const Lugar l = de(w);
        auto it = _origens.constFind(l.janela);
        if (it == _origens.cend()) it = _origens.insert(l.janela, l.janela->mapToGlobal(QPoint(0, 0)));
        return *it + l.ponto;
    }

private:
    Lugar _doPai(const QWidget* w) {
        if (w->isWindow()) return {w, QPoint()};
        if (const auto it = _lugares.constFind(w); it != _lugares.cend()) return *it;
        Lugar l = _doPai(w->parentWidget());
        l.ponto += w->pos();
        _lugares.insert(w, l);
        return l;
    }
    QHash<const QWidget*, Lugar> _lugares;
    QHash<const QWidget*, QPoint> _origens;
};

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

namespace {
// A piece has geometry once it is shown in a shown window and has a size.
bool medidaNaJanela(const QWidget* peca, const QWidget* janela) {
    return peca->isVisible() && janela->isVisible() && !peca->size().isEmpty();
}
} // namespace

bool DelegadoDeSelecaoSeguro::temMedida(QWidget* peca) {
    return peca && medidaNaJanela(peca, peca->window());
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
    // Known pieces are kept in a set: a long answer has thousands and new ones come on
    // every step of its reveal.
    for (QWidget* p : novas) {
        if (!p || _conhecidas.contains(p)) continue;
        _conhecidas.insert(p);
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
    for (QWidget* p : saidas)
        _conhecidas.remove(p);
    if (_pecas.size() != antes) {
        // A destroyed piece leaves its address behind: the set is made again from the list.
        _conhecidas.clear();
        for (const QPointer<QWidget>& p : std::as_const(_pecas))
            _conhecidas.insert(p.data());
        _listaMudou();
    }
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
    // A selection under way is never reordered under the pointer.
    if (_inicio != -1 || _fim != -1) {
        _agendarReordenacao();
        return;
    }
    const QList<QWidget*> vivas = pecas();
    // Each piece is placed on screen once, not once per comparison.
    LugaresNaJanela lugares;
    QList<std::pair<QPoint, QWidget*>> ordenadas;
    ordenadas.reserve(vivas.size());
    bool todasMedidas = true;
    for (QWidget* p : vivas) {
        // With the window found on the way.
        if (!medidaNaJanela(p, lugares.de(p).janela)) {
            todasMedidas = false;
            break;
        }
        ordenadas.append({lugares.naTela(p), p});
    }
    if (todasMedidas) {
        _ordemProvisoria = false;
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

namespace {
const char* const propriedadeDaRegiao = "lumoraSelecaoSegura";

// Texts made or moved since the last pass of the loop, to be handed to their regions.
QList<QPointer<TextoRico>>& anunciadosPendentes() {
    static QList<QPointer<TextoRico>> l;
    return l;
}
bool distribuicaoAgendada = false;

// The regions alive: an area's property may outlive its region (the region goes with the
// area's children, when the area is no longer a widget to write to).
QSet<const QObject*>& regioesVivas() {
    static QSet<const QObject*> s;
    return s;
}

SelecaoSegura* regiaoQueContem(const QWidget* w) {
    for (const QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
        const QVariant v = p->property(propriedadeDaRegiao);
        if (!v.isValid()) continue;
        QObject* r = v.value<QObject*>();
        if (regioesVivas().contains(r)) return static_cast<SelecaoSegura*>(r);
    }
    return nullptr;
}
} // namespace

SelecaoSegura::SelecaoSegura(QWidget* area)
    : QObject(area), _area(area), _delegado(new DelegadoDeSelecaoSeguro(this)) {
    regioesVivas().insert(this);
    area->setProperty(propriedadeDaRegiao, QVariant::fromValue(static_cast<QObject*>(this)));
    area->installEventFilter(this);
    atualizarPecas();
}

SelecaoSegura::~SelecaoSegura() {
    regioesVivas().remove(this);
    _delegado->descartar();
}

void SelecaoSegura::anunciar(TextoRico* texto) {
    if (!texto || !QCoreApplication::instance()) return;
    anunciadosPendentes().append(texto);
    if (distribuicaoAgendada) return;
    distribuicaoAgendada = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { _distribuirAnunciados(); }, Qt::QueuedConnection);
}

void SelecaoSegura::_distribuirAnunciados() {
    distribuicaoAgendada = false;
    const QList<QPointer<TextoRico>> anunciados = std::exchange(anunciadosPendentes(), {});
    // Each region takes its texts at once, as one update.
    QList<SelecaoSegura*> regioes;
    for (const QPointer<TextoRico>& t : anunciados) {
        SelecaoSegura* r = regiaoQueContem(t);
        if (!r) continue;
        if (!regioes.contains(r)) regioes.append(r);
        r->_novos.append(t);
    }
    for (SelecaoSegura* r : regioes)
        r->_atualizarNovos();
}

void SelecaoSegura::_acrescentar(TextoRico* t, QList<QWidget*>& pecas) {
    ++_examinados;
    if (_conhecidos.contains(t) && _conhecidos.value(t).texto == t) return;
    const Conhecido c = _conhecer(t);
    _conhecidos.insert(t, c);
    pecas.append(c.peca);
}

SelecaoSegura::Conhecido SelecaoSegura::_conhecer(TextoRico* t) {
    Conhecido c;
    c.texto = t;
    c.peca = t;
    if (EscopoDeSelecaoSegura* e = escopoQueContem(t, _area)) c.peca = e->area();
    t->removeEventFilter(this);
    t->installEventFilter(this);
    // Known by its address: a destroyed text is dropped at the next update, looked up by it.
    connect(t, &QObject::destroyed, this, [this, t] {
        _perdidos.append(t);
        _agendarAtualizacao();
    });
    return c;
}

void SelecaoSegura::atualizarPecas() {
    _atualizacaoAgendada = false;
    _novos.clear();
    _entraram.clear();
    _sairam.clear();
    _perdidos.clear();
    QList<QWidget*> presentes;
    QSet<QWidget*> vistas;
    QHash<TextoRico*, Conhecido> conhecidos;
    const QList<TextoRico*> achados = _area->findChildren<TextoRico*>();
    conhecidos.reserve(achados.size());
    for (TextoRico* t : achados) {
        ++_examinados;
        // A text met before keeps its piece and its filter; only new ones are looked at.
        const auto antes = _conhecidos.constFind(t);
        const Conhecido c = antes != _conhecidos.cend() && antes->texto == t ? *antes : _conhecer(t);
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

void SelecaoSegura::_atualizarNovos() {
    _atualizacaoAgendada = false;
    // Widgets that left the region take their texts along.
    QList<QWidget*> saidas;
    const auto soltar = [&](TextoRico* t) {
        const auto it = _conhecidos.find(t);
        if (it == _conhecidos.end()) return;
        QWidget* peca = it->peca;
        _conhecidos.erase(it);
        // A nested region leaves with its last text.
        if (peca == t || std::none_of(_conhecidos.cbegin(), _conhecidos.cend(),
                                      [peca](const Conhecido& c) { return c.peca == peca; }))
            saidas.append(peca);
    };
    for (const QPointer<QWidget>& w : std::exchange(_sairam, {})) {
        if (!w || _area->isAncestorOf(w)) continue;
        if (auto* t = qobject_cast<TextoRico*>(w.data())) soltar(t);
        for (TextoRico* t : w->findChildren<TextoRico*>())
            soltar(t);
    }
    for (TextoRico* t : std::exchange(_perdidos, {}))
        // Gone, unless the address now belongs to a new text.
        if (const auto it = _conhecidos.constFind(t); it != _conhecidos.cend() && !it->texto) soltar(t);
    if (!saidas.isEmpty()) _delegado->retirar(saidas);

    QList<QWidget*> pecas;
    for (const QPointer<QWidget>& w : std::exchange(_entraram, {})) {
        if (!w || !_area->isAncestorOf(w)) continue;
        if (auto* t = qobject_cast<TextoRico*>(w.data())) _acrescentar(t, pecas);
        for (TextoRico* t : w->findChildren<TextoRico*>())
            _acrescentar(t, pecas);
    }
    for (const QPointer<TextoRico>& t : std::exchange(_novos, {}))
        if (t && _area->isAncestorOf(t)) _acrescentar(t, pecas);
    _delegado->registrar(pecas);
}

void SelecaoSegura::_agendarAtualizacao() {
    if (_atualizacaoAgendada) return;
    _atualizacaoAgendada = true;
    // Once per pass of the event loop, however many layout requests the area gets in it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (_atualizacaoAgendada) _atualizarNovos();
        },
        Qt::QueuedConnection);
}

void SelecaoSegura::_emDia() {
    // Texts announced but not handed out yet are handed out first.
    if (!anunciadosPendentes().isEmpty()) _distribuirAnunciados();
    if (_atualizacaoAgendada || !_novos.isEmpty() || !_entraram.isEmpty() || !_sairam.isEmpty() ||
        !_perdidos.isEmpty())
        _atualizarNovos();
}

QString SelecaoSegura::textoSelecionado() const {
    const_cast<SelecaoSegura*>(this)->_emDia();
    QStringList partes;
    for (QWidget* p : _delegado->pecas())
        for (TextoRico* t : textosDaPeca(p)) {
            // A piece taken off the screen, not destroyed yet, is no longer part of the answer.
            if (!_area->isAncestorOf(t)) continue;
            const QString s = t->textoSelecionado();
            if (!s.isEmpty()) partes.append(s);
        }
    return partes.join(u'\n');
}

SelecaoSegura::ConstrutorEntre& SelecaoSegura::construirPecasEntre() {
    static ConstrutorEntre construir;
    return construir;
}

bool SelecaoSegura::arrastar(TextoRico* de, const QPoint& inicioLocal, const QPoint& global) {
    // Pieces of a long answer not built yet between the two ends are built first, so the
    // selection takes their text too.
    const int y0 = de->mapToGlobal(inicioLocal).y();
    if (const ConstrutorEntre& construir = construirPecasEntre())
        construir(_area, qMin(y0, global.y()), qMax(y0, global.y()));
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
        // A widget put in or taken out: the texts inside it, looked at after this event
        // (a widget is announced as it is made, before its own texts are).
        if (evento->type() == QEvent::ChildAdded || evento->type() == QEvent::ChildRemoved) {
            QObject* filho = static_cast<QChildEvent*>(evento)->child();
            if (filho->isWidgetType()) {
                (evento->type() == QEvent::ChildAdded ? _entraram : _sairam).append(static_cast<QWidget*>(filho));
                _agendarAtualizacao();
            }
        }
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
