/*
 * Draws a live meter of this computer's CPU, memory, GPU and free disk, and answers which missions
 * count as running on it. Showing the widget starts a repeating timer and a first measurement;
 * hiding it stops the timer. Each measurement registers its sample in the shared resource store
 * under a reserved id, and the redraw reads the whole history back from that store, so the widget
 * keeps no samples itself. The first redraw, made in the constructor, builds the rows; later ones
 * change them in place. A row shows a flat bar until its series holds two finite numbers, and the
 * history line from then on.
 */
#include "ui/tarefas/recursos_executor_local.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/tarefas/recursos_tarefa.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/formatos.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace recursos_executor_local {

QCoro::Task<std::optional<LeituraDeGpu>> lerGpuLocal() {
    co_return std::nullopt;
}

bool missaoRodaNesteAparelho(const MissaoLonga& missao, const Store& loja) {
    const QString id = missao.executorId.trimmed();
    // An executor id decides alone: once one is present the label is not consulted, so a mission
    // with another device's id stays out even if its label says "macos local". The id is compared
    // case-sensitively, the label is not.
    if (!id.isEmpty()) return id == u"local:"_s + loja.idAparelho();
    return missao.executor.trimmed().toLower() == u"macos local"_s;
}

QList<MissaoLonga> missoesLocaisEmAndamento(const Tarefas& tarefas, const MissoesLongas& missoes,
                                            const Store& loja) {
    QList<MissaoLonga> r;
    for (const MissaoLonga& m : missoes.tudo())
        if (m.emAndamento() && !m.conversaId.isEmpty() && tarefas.conversaVisivel(m.conversaId) &&
            missaoRodaNesteAparelho(m, loja))
            r << m;
    return r;
}

QString valorComUnidade(std::optional<double> valor, const QString& unidade) {
    // The empty test must come first, since reading an empty optional is undefined. NaN and
    // infinity get the same text, so callers may hand over raw readings.
    if (!valor || !std::isfinite(*valor)) return idioma::t(u"Sem leitura"_s);
    return formatos::formatarNumero(*valor, 1) + u' ' + unidade;
}

} // namespace recursos_executor_local

namespace {

using recursos_executor_local::valorComUnidade;

// A flat bar 4 high with rounded ends, filled to a fraction (empty without one).
class BarraDoExecutorLocal : public QWidget {
public:
    BarraDoExecutorLocal() { setFixedHeight(4); }
    void definir(std::optional<double> fracao) {
        // Two empty optionals compare equal, so a row without a fraction does not repaint at every
        // redraw.
        if (fracao == _fracao) return;
        _fracao = fracao;
        update();
    }
    std::optional<double> fracao() const { return _fracao; }

protected:
    void paintEvent(QPaintEvent*) override {
        const tema::Cores& c = tema::atual().cores();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.contornoVariante);
        const QRectF todo = QRectF(rect());
        p.drawRoundedRect(todo, 2, 2);
        // A missing fraction counts as 0 and leaves just the track. A load of 130 % arrives as 1.3
        // and is held at 1, so the fill cannot run past the track.
        const double f = std::clamp(_fracao.value_or(0.0), 0.0, 1.0);
        if (!std::isfinite(f) || f <= 0) return;
        p.setBrush(c.primaria);
        p.drawRoundedRect(QRectF(todo.left(), todo.top(), todo.width() * f, todo.height()), 2, 2);
    }

private:
    std::optional<double> _fracao;
};

} // namespace

SerieDoExecutorLocal::SerieDoExecutorLocal(QWidget* pai) : QWidget(pai) {
    setFixedHeight(26);
}

void SerieDoExecutorLocal::definir(const QList<std::optional<double>>& serie, std::optional<double> maximo,
                                   const QColor& cor) {
    // Compared before the members are overwritten, otherwise the new series would be compared with
    // itself. The empty test guards `last()`, which needs at least one element.
    const bool igual = serie.size() == _serie.size() && (serie.isEmpty() || serie.last() == _serie.last()) &&
                       maximo == _maximo && cor == _cor;
    _serie = serie;
    _maximo = maximo;
    _cor = cor;
    if (!igual) update();
}

// One pass counts the finite values and finds the largest, a second turns them into points. For
// {10, none, 30} without a maximum on a 100 × 20 canvas the ceiling is 33, the points fall at x 0
// and 100 with y about 13.9 and 1.8, and the gap at x 50 splits them into two stretches.
QList<QList<QPointF>> SerieDoExecutorLocal::trechos(const QList<std::optional<double>>& serie,
                                                    std::optional<double> maximo, double largura,
                                                    double altura) {
    QList<QList<QPointF>> r;
    int finitos = 0;
    double maior = 0;
    for (const std::optional<double>& v : serie)
        if (v && std::isfinite(*v)) {
            maior = finitos == 0 ? *v : std::max(maior, *v);
            ++finitos;
        }
    // Two finite values imply at least two entries, so the division by `n - 1` below cannot be by
    // zero.
    if (finitos <= 1) return r;
    // The extra tenth keeps the highest point off the top edge, and the floor of 1.0 gives an
    // all-zero series a ceiling of 1.1 instead of a division by zero. A given maximum is used as
    // it is, so it must be positive.
    const double teto = maximo ? *maximo : std::max(1.0, maior) * 1.1;
    const qsizetype n = serie.size();
    // Starting as broken makes the first finite value open a stretch, so `r.last()` is not called
    // on an empty list.
    bool quebrado = true;
    for (qsizetype i = 0; i < n; ++i) {
        const std::optional<double>& v = serie[i];
        if (!v || !std::isfinite(*v)) {
            quebrado = true;
            continue;
        }
        const double x = double(i) * largura / double(n - 1);
        // Widget coordinates grow downwards, so the ratio is inverted: 0 lies on the bottom edge
        // and the ceiling on the top one.
        const double y = altura * (1 - std::clamp(*v / teto, 0.0, 1.0));
        if (quebrado) r.append(QList<QPointF>());
        r.last().append(QPointF(x, y));
        quebrado = false;
    }
    return r;
}

void SerieDoExecutorLocal::paintEvent(QPaintEvent*) {
    // Counted before the early return, so a paint with nothing to draw counts too.
    ++_pinturas;
    const QList<QList<QPointF>> partes = trechos(_serie, _maximo, width(), height());
    if (partes.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath caminho;
    for (const QList<QPointF>& trecho : partes) {
        // `moveTo` begins a separate subpath, which leaves the gap between stretches undrawn.
        // `first()` is valid because `trechos` puts a point in each stretch it opens.
        caminho.moveTo(trecho.first());
        for (qsizetype i = 1; i < trecho.size(); ++i)
            caminho.lineTo(trecho[i]);
    }
    p.setPen(QPen(_cor, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(caminho);
}

// Builds the title and the rows but measures nothing; that waits for the first show event.
// `recursos` is kept by reference and must outlive the widget.
RecursosDoExecutorLocal::RecursosDoExecutorLocal(recursos_executor_local::LeitorDeGpu leitorDeGpu,
                                                 qint64 periodoMs, QWidget* pai,
                                                 RecursosTarefaLonga& recursos)
    : QWidget(pai), _leitor(std::move(leitorDeGpu)), _periodoMs(periodoMs), _recursos(recursos) {
    setObjectName(u"recursos-executor-local"_s);
    const tema::Cores& c = tema::atual().cores();
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(tema::espaco::m, tema::espaco::m, tema::espaco::m, tema::espaco::m);
    _coluna->setSpacing(tema::espaco::p);
    auto* titulo = new QHBoxLayout;
    titulo->setSpacing(tema::espaco::p);
    titulo->addWidget(componentes::iconeFixo(u"computador"_s, c.primaria, 16));
    titulo->addWidget(
        componentes::textoSimples(idioma::t(u"Este computador · executor local"_s), 13, c.naSuperficie, true),
        1);
    _coluna->addLayout(titulo);
    _relogio = new relogio::Temporizador(this);
    _relogio->setRepetir(true);
    connect(_relogio, &relogio::Temporizador::disparou, this,
            [this] { assincrono::soltar(_medir(), u"[recursos] "_s); });
    connect(&_recursos, &RecursosTarefaLonga::mudou, this, [this] {
        // A change that arrives while hidden can be skipped because `showEvent` redraws from the
        // store.
        if (isVisible()) _redesenhar();
    });
    _redesenhar();
}

RecursosDoExecutorLocal::~RecursosDoExecutorLocal() = default;

void RecursosDoExecutorLocal::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    _redesenhar();
    if (!_relogio->ativo()) {
        // Measured at once when first shown, then at every tick while shown.
        _relogio->iniciar(_periodoMs);
        assincrono::soltar(_medir(), u"[recursos] "_s);
    }
}

void RecursosDoExecutorLocal::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // The values are cut to the new width.
    _redesenhar();
}

void RecursosDoExecutorLocal::hideEvent(QHideEvent* evento) {
    QWidget::hideEvent(evento);
    // Stops the ticks, not a measurement under way: that one still registers its sample and then
    // skips the redraw.
    _relogio->parar();
}

QCoro::Task<> RecursosDoExecutorLocal::_medir() {
    if (_medindo) co_return;
    // Set before the first await, so a tick that comes during a slow reading returns at once
    // instead of starting a second one.
    _medindo = true;
    // The widget may be destroyed while a reading is awaited. What is needed after that point, the
    // reader and the store's address, is copied into locals, and the guarded pointer tells whether
    // members may still be touched.
    QPointer<RecursosDoExecutorLocal> eu = this;
    const recursos_executor_local::LeitorDeGpu leitor = _leitor;
    RecursosTarefaLonga* recursos = &_recursos;
    std::optional<recursos_executor_local::LeituraDeGpu> gpu;
    try {
        auto leitura = recursos_tarefa_longa::coletorLocal()();
        const std::optional<AmostraRecursosTarefa> amostra = co_await std::move(leitura);
        if (amostra)
            recursos->registrar(
                QString::fromUtf16(recursos_executor_local::kIdDoExecutorLocal), *amostra);
        if (leitor) {
            auto g = leitor();
            gpu = co_await std::move(g);
        }
    } catch (const std::exception&) {
        // A failed reading ends the measurement silently; the next tick tries again.
        if (eu) eu->_medindo = false;
        co_return;
    }
    // The order matters: no member is touched before this test, and the flag is cleared before the
    // visibility test, so a meter hidden during a reading can measure again when shown.
    if (!eu) co_return;
    _medindo = false;
    ++_medicoes;
    if (!isVisible()) co_return;
    _gpu = gpu;
    _medido = true;
    _redesenhar();
}

// Returns the new box the first time a name is seen and null afterwards; the caller puts a
// returned box in the layout.
QWidget* RecursosDoExecutorLocal::_linha(const QString& nome, const QString& rotulo, const QString& valor,
                                         std::optional<double> fracao,
                                         const QList<std::optional<double>>& serie,
                                         std::optional<double> maximo) {
    const tema::Cores& c = tema::atual().cores();
    Linha& l = _linhas[nome];
    QWidget* caixa = nullptr;
    // `operator[]` inserts an empty `Linha` for an unknown name, so a null label marks a row not
    // built yet.
    if (!l.valor) {
        caixa = new QWidget;
        caixa->setObjectName(u"medida-"_s + nome);
        auto* v = new QVBoxLayout(caixa);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(tema::espaco::xs);
        auto* h = new QHBoxLayout;
        h->setSpacing(tema::espaco::p);
        h->addWidget(componentes::textoSimples(rotulo, 11, c.naSuperficieVariante));
        h->addStretch(1);
        l.valor = componentes::textoSimples(QString(), 12, c.naSuperficie, true);
        l.valor->setObjectName(u"valor"_s);
        h->addWidget(l.valor);
        v->addLayout(h);
        auto* barra = new BarraDoExecutorLocal;
        barra->setObjectName(u"barra"_s);
        l.barra = barra;
        v->addWidget(barra);
        l.serie = new SerieDoExecutorLocal;
        l.serie->setObjectName(u"serie"_s);
        v->addWidget(l.serie);
    }
    int numeros = 0;
    for (const std::optional<double>& x : serie)
        if (x && std::isfinite(*x)) ++numeros;
    // The value is cut with an ellipsis when the row is too narrow for it.
    l.valor->setText(l.valor->fontMetrics().elidedText(valor, Qt::ElideRight, std::max(80, width() / 2)));
    // The tooltip keeps the whole value, since the label may show it cut.
    l.valor->setToolTip(componentes::dicaLiteral(valor));
    // The same threshold as in `trechos`, so the line is not shown when it would have nothing to
    // draw: {none, 40} keeps the bar, {40, 42} switches to the line.
    const bool historico = numeros >= 2;
    static_cast<BarraDoExecutorLocal*>(l.barra)->definir(fracao);
    l.barra->setVisible(!historico);
    l.serie->definir(serie, maximo, c.terciaria);
    l.serie->setVisible(historico);
    return caixa;
}

void RecursosDoExecutorLocal::_redesenhar() {
    const QList<AmostraRecursosTarefa> amostras =
        _recursos.de(QString::fromUtf16(recursos_executor_local::kIdDoExecutorLocal));
    const std::optional<AmostraRecursosTarefa> ultima =
        amostras.isEmpty() ? std::nullopt : std::optional<AmostraRecursosTarefa>(amostras.last());
    QList<std::optional<double>> cpu, memoria;
    for (const AmostraRecursosTarefa& a : amostras) {
        cpu << a.cpuPc;
        memoria << a.memoriaPcMb;
    }
    const std::optional<double> cpuAtual = ultima ? ultima->cpuPc : std::nullopt;
    std::optional<double> fracao;
    // The bar takes a fraction, so 37 % becomes 0.37. CPU is the one row that passes a fraction.
    if (cpuAtual && std::isfinite(*cpuAtual)) fracao = *cpuAtual / 100.0;
    std::optional<double> disco;
    // From MB to GB: 51200 becomes 50.
    if (ultima && ultima->discoLivreMb) disco = *ultima->discoLivreMb / 1024.0;
    const QString gpu =
        _medido ? idioma::t(u"Sem leitor de GPU neste computador"_s) : idioma::t(u"Medindo…"_s);
    const QList<QWidget*> novas = {
        _linha(u"cpu"_s, idioma::t(u"CPU"_s), valorComUnidade(cpuAtual, u"%"_s), fracao, cpu, 100.0),
        _linha(u"memoria"_s, idioma::t(u"Memória em uso"_s),
               valorComUnidade(ultima ? ultima->memoriaPcMb : std::nullopt, u"MB"_s), std::nullopt, memoria,
               std::nullopt),
        _linha(u"gpu"_s, idioma::t(u"GPU"_s), gpu, std::nullopt, {}, std::nullopt),
        _linha(u"disco"_s, idioma::t(u"Disco livre"_s), valorComUnidade(disco, u"GB"_s), std::nullopt, {},
               std::nullopt)};
    // The boxes are non-null on the first redraw alone, so each row enters the column once, in
    // this order, with the note below them.
    for (QWidget* w : novas)
        if (w) _coluna->addWidget(w);
    if (!_nota) {
        _nota = componentes::textoSimples(idioma::t(u"Aguardando a primeira medição."_s), 11,
                                          tema::atual().cores().naSuperficieVariante);
        _nota->setObjectName(u"aguardando-medicao"_s);
        _coluna->addWidget(_nota);
    }
    _nota->setVisible(amostras.isEmpty());
}
