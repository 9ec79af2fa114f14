/*
 * Turns resource samples into labels and painted charts, for tasks on this machine and for a
 * snapshot from a paired one. A service signal asks for a redraw, which fetches the samples of
 * each followed task and hands them to its card; the card sorts them, writes the latest values as
 * text and passes the sorted list to three charts. Painting then picks a vertical scale and cuts
 * each series into stretches of points. The paired panel is built once in its constructor: it
 * checks each field of the JSON before use, then feeds the same card. The chart geometry relies on
 * samples being in time order, so sorting must come before drawing.
 */
#include "ui/tarefas/painel_recursos_tarefa.h"

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/formatos.h"
#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/tarefas/recursos_executor_local.h"
#include "ui/tarefas/tarefas_longas_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using recursos_executor_local::valorComUnidade;

namespace painel_recursos_tarefa {

namespace {
// With samples only 2 s apart the chart still spans 10 s, so the first point sits at 80% of the
// width instead of at the left edge.
constexpr qint64 kSpanMinimoMs = 10'000;
constexpr qint64 kSpanMaximoMs = 1'800'000;
// The gap is measured between two drawn samples of one reader; a gap of exactly 35,000 ms already
// breaks the line.
constexpr qint64 kQuebraMs = 35'000;
} // namespace

// Both series share this scale, so their heights can be compared within one chart. A fixed maximum
// is returned untouched and must be above zero, because `trechos` divides by it.
double maximoDoGrafico(const QList<AmostraRecursosTarefa>& amostras, const LeitorDaAmostra& tarefa,
                       const LeitorDaAmostra& computador, std::optional<double> fixo) {
    if (fixo) return *fixo;
    // Starting from 1.0 keeps the divisor above zero: with no readable value, or only zeros, the
    // result is 1.1.
    double maior = 1.0;
    for (const AmostraRecursosTarefa& a : amostras)
        for (const LeitorDaAmostra* leitor : {&tarefa, &computador}) {
            const std::optional<double> v = (*leitor)(a);
            if (v && std::isfinite(*v)) maior = std::max(maior, *v);
        }
    // The 10% headroom keeps the highest point off the top edge: a peak of 200 gives a maximum of
    // 220, so that point is drawn at about 9% of the height from the top.
    return maior * 1.1;
}

// Expects samples in ascending time, since the first and last entries are taken as the oldest and
// newest. Each reader gets its own call and so its own breaks, but the time span comes from all
// samples, even those this reader has no value for; this keeps the two series aligned.
QList<QList<QPointF>> trechos(const QList<AmostraRecursosTarefa>& amostras, const LeitorDaAmostra& leitor,
                              double maximo, double largura, double altura) {
    QList<QList<QPointF>> r;
    if (amostras.isEmpty()) return r;
    const qint64 ultima = amostras.last().em;
    const double span =
        double(std::clamp<qint64>(ultima - amostras.first().em, kSpanMinimoMs, kSpanMaximoMs));
    std::optional<qint64> anterior;
    for (const AmostraRecursosTarefa& a : amostras) {
        const std::optional<double> v = leitor(a);
        // Forgetting the previous time makes the next valid value open a new stretch, so no line
        // is drawn across the missing one, however short the gap.
        if (!v || !std::isfinite(*v)) {
            anterior.reset();
            continue;
        }
        // For samples at 0 and 5,000 ms the span is held to 10,000, so on a 200 wide chart they
        // land at x = 100 and x = 200. Samples older than the longest span are held at x = 0.
        const double x = largura * std::clamp(1.0 - double(ultima - a.em) / span, 0.0, 1.0);
        // Widget y grows downwards, hence the inversion: 25 of a maximum of 100 on a height of 70
        // gives 52.5. The clamp keeps a value above a fixed maximum on the top edge.
        const double y = altura * std::clamp(1.0 - *v / maximo, 0.0, 1.0);
        // The first valid sample has no previous time and so appends a list here, which means
        // `r.last()` below always has one to write to.
        if (!anterior || a.em - *anterior >= kQuebraMs) r.append(QList<QPointF>());
        r.last().append(QPointF(x, y));
        anterior = a.em;
    }
    return r;
}

QString rotuloDoEstado(const Tarefa& tarefa) {
    switch (tarefa.estado) {
    case models::EstadoTarefa::rodando:
        return idioma::t(u"Em andamento"_s);
    case models::EstadoTarefa::pausada:
        return idioma::t(u"Pausada"_s);
    case models::EstadoTarefa::terminou:
        return idioma::t(u"Concluída"_s);
    case models::EstadoTarefa::falhou:
        return idioma::t(u"Falhou"_s);
    case models::EstadoTarefa::parada:
        return idioma::t(u"Parada"_s);
    }
    // Reached only by a state value outside the cases above. The switch has no default, so a
    // compiler can warn when a new state is added without a label.
    return QString();
}

} // namespace painel_recursos_tarefa

using namespace painel_recursos_tarefa;

namespace {

// Compares every field that the charts and texts read. A field added to the charts must be added
// here too, or a change in it alone would not repaint them. Two absent values count as equal; a
// NaN never equals itself and so counts as a change.
bool mesmaAmostra(const AmostraRecursosTarefa& a, const AmostraRecursosTarefa& b) {
    return a.em == b.em && a.cpuPc == b.cpuPc && a.memoriaPcMb == b.memoriaPcMb &&
           a.discoLivreMb == b.discoLivreMb && a.cpuTarefa == b.cpuTarefa &&
           a.memoriaTarefaMb == b.memoriaTarefaMb && a.discoTarefaMb == b.discoTarefaMb;
}

// An absent value stays absent instead of becoming 0, so the chart leaves a gap there. 1536 MB
// becomes 1.5.
std::optional<double> emGb(std::optional<double> mb) {
    if (!mb) return std::nullopt;
    return *mb / 1024.0;
}

// Word wrap lets long translations grow downwards instead of widening the panel.
QLabel* textoDoPainel(const QString& texto, double tamanho, bool muted = false, bool negrito = false) {
    const tema::Cores& c = tema::atual().cores();
    QLabel* l =
        componentes::textoSimples(texto, tamanho, muted ? c.naSuperficieVariante : c.naSuperficie, negrito);
    l->setWordWrap(true);
    return l;
}

// The second line is optional: an empty `segunda` adds no label, so no blank row is left. `nome`
// goes on the outer box, which is the widget returned for the caller to place in a layout.
QWidget* cartaoVazio(const QString& primeira, const QString& segunda, const QString& nome) {
    const tema::Cores& c = tema::atual().cores();
    auto* conteudo = new QWidget;
    auto* h = new QHBoxLayout(conteudo);
    h->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
    h->setSpacing(tema::espaco::m);
    h->addWidget(componentes::iconeFixo(u"celular"_s, c.naSuperficieVariante, 22), 0, Qt::AlignTop);
    auto* v = new QVBoxLayout;
    v->setSpacing(tema::espaco::xs);
    QLabel* a = textoDoPainel(primeira, 13, false, true);
    a->setObjectName(u"primeira-linha"_s);
    v->addWidget(a);
    if (!segunda.isEmpty()) {
        QLabel* b = textoDoPainel(segunda, 12, true);
        b->setObjectName(u"segunda-linha"_s);
        v->addWidget(b);
    }
    h->addLayout(v, 1);
    QWidget* caixa = tarefas_longas_page::caixa(conteudo);
    caixa->setObjectName(nome);
    return caixa;
}

} // namespace

LinhasDoGrafico::LinhasDoGrafico(LeitorDaAmostra tarefa, LeitorDaAmostra computador,
                                 std::optional<double> maximo, QWidget* pai)
    : QWidget(pai), _tarefa(std::move(tarefa)), _computador(std::move(computador)), _maximo(maximo) {
    setFixedHeight(70);
    setMinimumWidth(60);
}

void LinhasDoGrafico::definir(const QList<AmostraRecursosTarefa>& amostras) {
    // The form of `std::equal` with both end iterators also compares the lengths, so an added or
    // dropped sample counts as a difference and neither list is read past its end.
    const bool igual =
        std::equal(amostras.begin(), amostras.end(), _amostras.begin(), _amostras.end(), mesmaAmostra);
    if (igual) return;
    _amostras = amostras;
    update();
}

void LinhasDoGrafico::paintEvent(QPaintEvent*) {
    // Counts paint events of any cause, including exposure or resizing, not just those that follow
    // new samples.
    ++_pinturas;
    const double w = width();
    const double h = height();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(tema::atual().cores().contornoVariante, 1));
    // At a height of 70 the lines fall at about 23.3, 46.7 and 69.5; the half pixel keeps the
    // bottom line inside the widget. They are drawn before the empty check, so a chart without
    // samples still shows its grid.
    for (const double y : {h / 3, 2 * h / 3, h - 0.5})
        p.drawLine(QPointF(0, y), QPointF(w, y));
    if (_amostras.isEmpty()) return;
    const double maximo = maximoDoGrafico(_amostras, _tarefa, _computador, _maximo);
    // The computer's series comes second and therefore covers the task's where they cross. Both
    // use the maximum computed once above.
    for (const auto& [leitor, cor] : {std::pair{&_tarefa, QColor::fromRgba(kCorDaTarefa)},
                                      std::pair{&_computador, QColor::fromRgba(kCorDoComputador)}}) {
        for (const QList<QPointF>& trecho : trechos(_amostras, *leitor, maximo, w, h)) {
            p.setPen(QPen(cor, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // Starting at 1 pairs each point with the one before it, so a stretch of a single
            // point draws no line.
            for (qsizetype i = 1; i < trecho.size(); ++i)
                p.drawLine(trecho[i - 1], trecho[i]);
            p.setPen(Qt::NoPen);
            p.setBrush(cor);
            // The dots make a stretch of one sample visible, such as the very first measurement or
            // one between two gaps.
            for (const QPointF& ponto : trecho)
                p.drawEllipse(ponto, 1.5, 1.5);
            p.setBrush(Qt::NoBrush);
        }
    }
}

// Labels and charts are created in the order they appear, because each is added to the column on
// creation. `definir` must come last, as it writes to all of them.
GraficosDaTarefa::GraficosDaTarefa(const QList<AmostraRecursosTarefa>& amostras, QWidget* pai)
    : QWidget(pai) {
    setObjectName(u"graficos-da-tarefa"_s);
    auto* conteudo = new QWidget;
    auto* v = new QVBoxLayout(conteudo);
    v->setContentsMargins(tema::espaco::m, tema::espaco::m, tema::espaco::m, tema::espaco::m);
    v->setSpacing(tema::espaco::xs);
    const auto linha = [&](const QString& nome) {
        QLabel* l = textoDoPainel(QString(), 12);
        l->setObjectName(nome);
        v->addWidget(l);
        return l;
    };
    _linhaCpu = linha(u"linha-cpu"_s);
    // CPU is a percentage, so its scale is fixed at 100 and a half-loaded machine always reaches
    // half the height. Memory and disk pass no maximum and scale to their own samples.
    _cpu = new LinhasDoGrafico([](const AmostraRecursosTarefa& a) { return a.cpuTarefa; },
                               [](const AmostraRecursosTarefa& a) { return a.cpuPc; }, 100.0);
    _cpu->setObjectName(u"grafico-cpu"_s);
    v->addWidget(_cpu);
    v->addSpacing(tema::espaco::xs);
    _linhaMemoria = linha(u"linha-memoria"_s);
    _memoria =
        new LinhasDoGrafico([](const AmostraRecursosTarefa& a) { return a.memoriaTarefaMb; },
                            [](const AmostraRecursosTarefa& a) { return a.memoriaPcMb; }, std::nullopt);
    _memoria->setObjectName(u"grafico-memoria"_s);
    v->addWidget(_memoria);
    v->addSpacing(tema::espaco::xs);
    _linhaDisco = linha(u"linha-disco"_s);
    // The two series measure different things: the task's is what it has on disk, the computer's
    // is the free space. Both are converted to GB to share one scale, while the text line for the
    // task's output stays in MB.
    _disco = new LinhasDoGrafico([](const AmostraRecursosTarefa& a) { return emGb(a.discoTarefaMb); },
                                 [](const AmostraRecursosTarefa& a) { return emGb(a.discoLivreMb); },
                                 std::nullopt);
    _disco->setObjectName(u"grafico-disco"_s);
    v->addWidget(_disco);
    _saida = linha(u"linha-saida"_s);
    _aguardando = linha(u"aguardando-medicao"_s);
    _aguardando->setText(idioma::t(u"Aguardando a primeira medição."_s));
    QLabel* legenda = textoDoPainel(idioma::t(u"Tarefa em azul · computador em verde."_s), 10.5, true);
    legenda->setObjectName(u"legenda"_s);
    v->addWidget(legenda);
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    fora->addWidget(tarefas_longas_page::caixa(conteudo));
    definir(amostras);
}

void GraficosDaTarefa::definir(const QList<AmostraRecursosTarefa>& recebidas) {
    // The charts read time from left to right: a sample registered late still sits in its place.
    QList<AmostraRecursosTarefa> amostras = recebidas;
    // The stable sort keeps samples with equal times in the order they arrived, so the last one
    // received is the one the text lines report.
    std::stable_sort(
        amostras.begin(), amostras.end(),
        [](const AmostraRecursosTarefa& a, const AmostraRecursosTarefa& b) { return a.em < b.em; });
    // The text comes from the newest sample alone. If that sample lacks a value, the line passes
    // on an absent value and does not fall back to an older reading.
    const std::optional<AmostraRecursosTarefa> u =
        amostras.isEmpty() ? std::nullopt : std::optional<AmostraRecursosTarefa>(amostras.last());
    // Placeholders are filled after the translation lookup: the lookup needs the constant text,
    // and a translation may put the two values in another order.
    _linhaCpu->setText(idioma::t(u"CPU · Tarefa: {tarefa} · Computador: {computador}"_s)
                           .replace(u"{tarefa}"_s, valorComUnidade(u ? u->cpuTarefa : std::nullopt, u"%"_s))
                           .replace(u"{computador}"_s, valorComUnidade(u ? u->cpuPc : std::nullopt, u"%"_s)));
    _linhaMemoria->setText(
        idioma::t(u"Memória · Tarefa: {tarefa} · Computador: {computador}"_s)
            .replace(u"{tarefa}"_s, valorComUnidade(u ? u->memoriaTarefaMb : std::nullopt, u"MB"_s))
            .replace(u"{computador}"_s, valorComUnidade(u ? u->memoriaPcMb : std::nullopt, u"MB"_s)));
    _linhaDisco->setText(
        idioma::t(u"Disco livre no computador: {valor}"_s)
            .replace(u"{valor}"_s, valorComUnidade(emGb(u ? u->discoLivreMb : std::nullopt), u"GB"_s)));
    const bool comSaida = u && u->discoTarefaMb.has_value();
    // The output line shows only when the newest sample has a task disk value, so `u` is known to
    // be set where it is read below. An output of 0 still counts as a value.
    _saida->setVisible(comSaida);
    if (comSaida)
        _saida->setText(idioma::t(u"Saída da tarefa em disco: {valor}"_s)
                            .replace(u"{valor}"_s, valorComUnidade(u->discoTarefaMb, u"MB"_s)));
    _aguardando->setVisible(amostras.isEmpty());
    for (LinhasDoGrafico* g : graficos())
        g->definir(amostras);
}

PainelRecursosTarefa::PainelRecursosTarefa(std::optional<MissaoLonga> missao, bool cabecalho, QWidget* pai,
                                           ServicosDasTarefas servicos)
    : QWidget(pai), _cabecalho(cabecalho), _servicos(servicos) {
    setObjectName(u"painel-recursos-tarefa"_s);
    // As tall as its content: extra height stays below it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Only the ids are kept. The mission itself is looked up again by conversation at each redraw,
    // so its state is current and not the one passed in here.
    if (missao) {
        _missaoId = missao->id;
        _conversaId = missao->conversaId;
    }
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(0, 0, 0, 0);
    _coluna->setSpacing(tema::espaco::p);
    if (_cabecalho) {
        QLabel* titulo = componentes::textoSimples(idioma::t(u"Recursos ao vivo · últimos 30 minutos"_s), 15,
                                                   tema::atual().cores().naSuperficie, true);
        titulo->setObjectName(u"titulo-recursos"_s);
        _coluna->addWidget(titulo);
    }
    // Any change in the four services leads to the same full redraw request, with no attempt to
    // tell which task it concerns. Using this panel as the receiver ends the connections when it
    // is destroyed.
    connect(&_servicos.missoes, &MissoesLongas::mudou, this, &PainelRecursosTarefa::_pedirRedesenho);
    connect(&_servicos.recursos, &RecursosTarefaLonga::mudou, this,
            &PainelRecursosTarefa::_pedirRedesenho);
    connect(&_servicos.tarefas, &Tarefas::mudou, this, &PainelRecursosTarefa::_pedirRedesenho);
    connect(&_servicos.conversaAberta, &ConversaAberta::mudou, this, &PainelRecursosTarefa::_pedirRedesenho);
    // Called directly because the panel is not visible yet: a request would only mark it as stale
    // and leave it empty until shown.
    redesenhar();
}

void PainelRecursosTarefa::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (_sujo) redesenhar();
}

void PainelRecursosTarefa::_pedirRedesenho() {
    // Samples, tasks and the open conversation change in bursts: one redraw after them, and none
    // while the panel is off screen (it catches up when shown).
    if (!isVisible()) {
        _sujo = true;
        return;
    }
    // Further requests join the one already queued, so ten signals in one turn of the event loop
    // cost one redraw.
    if (_pendente) return;
    _pendente = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before drawing, so a change signalled during the redraw can queue another one.
        // Visibility is checked again because the panel may have been hidden since the request.
        // With `this` as context, the call is dropped if the panel is destroyed first.
        _pendente = false;
        if (isVisible())
            redesenhar();
        else
            _sujo = true;
    });
}

// Brings the column in line with the current state: the heading if any, then the local meter, then
// one card per followed task, or the empty message when there is neither meter nor card. Widgets
// that still apply are reused.
void PainelRecursosTarefa::redesenhar() {
    _sujo = false;
    ++_redesenhos;
    std::optional<MissaoLonga> missao;
    if (_conversaId) missao = _servicos.missoes.daConversa(*_conversaId);
    bool comLocal = false;
    // For the whole account, any ongoing local mission brings up the meter. For one conversation,
    // its own mission must exist, be ongoing and run on this device.
    if (!_conversaId)
        comLocal = !recursos_executor_local::missoesLocaisEmAndamento(_servicos.tarefas, _servicos.missoes,
                                                                      _servicos.store)
                        .isEmpty();
    else
        comLocal =
            missao && missao->emAndamento() &&
            recursos_executor_local::missaoRodaNesteAparelho(*missao, _servicos.store);
    const QList<Tarefa> todas =
        _conversaId ? _servicos.tarefas.daConversa(*_conversaId) : _servicos.tarefas.daContaAtual();
    const QList<Tarefa> seguidas = tarefas::tarefasParaAcompanhar(todas);

    // The local meter is kept while it stays: it holds its own timer and samples.
    if (comLocal && !_local) {
        auto* medidor = new RecursosDoExecutorLocal(&recursos_executor_local::lerGpuLocal, 10'000, nullptr,
                                                    _servicos.recursos);
        _local = tarefas_longas_page::caixa(medidor);
        _local->setObjectName(u"cartao-executor-local"_s);
        // Index 1 leaves the heading on top; without a heading the meter goes first.
        _coluna->insertWidget(_cabecalho ? 1 : 0, _local);
    } else if (!comLocal && _local) {
        componentes::tirarDaTela(_local);
        // The pointer doubles as the flag for a meter being shown, so it must be cleared for a
        // later local mission to create a new one.
        _local = nullptr;
    }

    const bool vazio = seguidas.isEmpty() && !comLocal;
    if (vazio) {
        // The text about a mission that is not running needs a known mission that is no longer
        // ongoing. The account view, and a conversation with no mission found, get the advice to
        // open or connect a computer.
        const QString primeira = !missao || missao->emAndamento()
                                     ? idioma::t(u"Abra o Lumora no seu PC ou ligue um SSH para executar."_s)
                                     : idioma::t(u"Esta missão não está em execução agora."_s);
        // The text on display serves as the key: the card is rebuilt only when the message
        // changes, for example when the mission stops while the panel is open.
        if (!_vazio || _assinaturaDoVazio != primeira) {
            if (_vazio) componentes::tirarDaTela(_vazio);
            _vazio = cartaoVazio(primeira, idioma::t(u"As medições aparecem quando uma tarefa começa."_s),
                                 u"recursos-vazio"_s);
            _assinaturaDoVazio = primeira;
            _coluna->addWidget(_vazio);
        }
    } else if (_vazio) {
        componentes::tirarDaTela(_vazio);
        _vazio = nullptr;
        _assinaturaDoVazio.clear();
    }

    // Each followed task keeps its card: its title and charts change in place.
    QStringList ordem;
    for (const Tarefa& t : seguidas)
        ordem << t.id;
    // `_ordem` still holds the ids of the previous redraw here. `take` removes the entry from the
    // hash together with its card, so a task that comes back later starts with a new one.
    for (const QString& id : std::as_const(_ordem))
        if (!ordem.contains(id)) componentes::tirarDaTela(_cartoes.take(id).caixa);
    // With a heading and a meter the cards start at index 2, with only one of them at 1, and with
    // neither at 0.
    int posicao = _coluna->indexOf(_local) >= 0 ? _coluna->indexOf(_local) + 1 : (_cabecalho ? 1 : 0);
    for (const Tarefa& t : seguidas) {
        // An unknown id gets an entry with null pointers, and the null `caixa` is what marks a
        // card still to be built.
        CartaoDaTarefa& c = _cartoes[t.id];
        if (!c.caixa) {
            ++_cartoesFeitos;
            c.caixa = new QWidget;
            c.caixa->setObjectName(u"recursos-"_s + t.id);
            auto* v = new QVBoxLayout(c.caixa);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(tema::espaco::xs);
            c.titulo = textoDoPainel(QString(), 12.5, false, true);
            c.titulo->setObjectName(u"titulo-da-tarefa"_s);
            // Caps the title at about two lines: a line spacing of 16 gives a limit of 36 pixels.
            c.titulo->setMaximumHeight(c.titulo->fontMetrics().lineSpacing() * 2 + 4);
            v->addWidget(c.titulo);
            c.graficos = new GraficosDaTarefa;
            v->addWidget(c.graficos);
        }
        c.titulo->setText(t.titulo + u" · "_s + rotuloDoEstado(t));
        c.graficos->definir(_servicos.recursos.de(t.id));
        // A card already at its index is left alone, so a redraw with the same tasks in the same
        // order does not touch the layout.
        if (_coluna->indexOf(c.caixa) != posicao) _coluna->insertWidget(posicao, c.caixa);
        ++posicao;
    }
    // Stored last, since the removal step above compares against the previous list.
    _ordem = ordem;
}

// -- The paired computer's resources.

namespace {
// Stays below the largest qint64, about 9.22·10^18, so an accepted unsigned value converts without
// changing sign.
constexpr qint64 kContagemMaxima = 9'000'000'000'000'000'000LL;
constexpr qint64 kAdiantamentoMs = 300'000;
constexpr qint64 kJanelaMs = 30 * 60 * 1000;
} // namespace

// Accepts only JSON integers: an absent field, a string or a decimal such as 5.0 gives none.
std::optional<qint64> PainelRecursosPareados::contagemParaTeste(const Json* valor) {
    if (!valor) return std::nullopt;
    // Unsigned values go first because they also pass the integer test below, and one above the
    // qint64 range would turn into a wrong number if read as signed.
    if (valor->is_number_unsigned()) {
        const auto v = valor->get<quint64>();
        if (v > quint64(kContagemMaxima)) return std::nullopt;
        return qint64(v);
    }
    if (!valor->is_number_integer()) return std::nullopt;
    const auto v = valor->get<qint64>();
    if (v < 0 || v > kContagemMaxima) return std::nullopt;
    return v;
}

std::optional<double> PainelRecursosPareados::numeroParaTeste(const Json* valor,
                                                              std::optional<double> maximo) {
    if (!valor || !valor->is_number()) return std::nullopt;
    const double v = valor->get<double>();
    // NaN passes both comparisons, so it needs the finite test. Values out of range are refused,
    // not clamped: with a maximum of 100, 100.0 is kept and 100.1 gives none.
    if (!std::isfinite(v) || v < 0 || v > maximo.value_or(1e12)) return std::nullopt;
    return v;
}

std::optional<QDateTime> PainelRecursosPareados::dataParaTeste(const Json* valor, qint64 agoraMs) {
    const std::optional<qint64> ms = contagemParaTeste(valor);
    // The tolerance allows for two computers whose clocks differ: with `agoraMs` at 1,000,000, a
    // time of 1,300,000 is accepted and 1,300,001 refused. There is no limit on age here, so old
    // timeline entries remain valid.
    if (!ms || *ms > agoraMs + kAdiantamentoMs) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms).toLocalTime();
}

// A bad time discards the whole sample, since it could not be placed on the chart. A bad
// measurement only leaves that field empty, which shows as a gap in its own series.
std::optional<AmostraRecursosTarefa> PainelRecursosPareados::amostraParaTeste(const Json& entrada,
                                                                              qint64 agoraMs) {
    if (!entrada.is_object()) return std::nullopt;
    const std::optional<QDateTime> em = dataParaTeste(json::campo(entrada, "at"), agoraMs);
    if (!em) return std::nullopt;
    const qint64 ms = em->toMSecsSinceEpoch();
    // A sample exactly 30 minutes old is kept; one ms more and it is dropped.
    if (agoraMs - ms > kJanelaMs) return std::nullopt;
    AmostraRecursosTarefa a;
    a.em = ms;
    a.cpuPc = numeroParaTeste(json::campo(entrada, "cpuPc"), 100.0);
    a.cpuTarefa = numeroParaTeste(json::campo(entrada, "cpuTask"), 100.0);
    a.memoriaPcMb = numeroParaTeste(json::campo(entrada, "memoryPcMb"));
    a.memoriaTarefaMb = numeroParaTeste(json::campo(entrada, "memoryTaskMb"));
    a.discoLivreMb = numeroParaTeste(json::campo(entrada, "freeDiskMb"));
    a.discoTarefaMb = numeroParaTeste(json::campo(entrada, "taskDiskMb"));
    return a;
}

QString PainelRecursosPareados::_estado(const QString& nome) {
    if (nome == u"rodando" || nome == u"ativa") return idioma::t(u"Em andamento"_s);
    if (nome == u"pausada" || nome == u"limiteAtingido") return idioma::t(u"Pausada"_s);
    if (nome == u"terminou" || nome == u"concluida") return idioma::t(u"Concluída"_s);
    if (nome == u"parada") return idioma::t(u"Parada"_s);
    if (nome == u"falhou") return idioma::t(u"Falhou"_s);
    // A state name this function does not know, as another program version might send, reads as
    // waiting and raises no error.
    return idioma::t(u"Aguardando"_s);
}

PainelRecursosPareados::PainelRecursosPareados(std::optional<Json> recursos, bool alcancavel,
                                               bool comRecursos, QWidget* pai)
    : QWidget(pai) {
    setObjectName(u"painel-recursos-pareados"_s);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Read once, so every sample and timeline entry in this snapshot is judged against the same
    // moment.
    const qint64 agora = relogio::agoraMs();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(tema::espaco::p);
    QLabel* titulo = componentes::textoSimples(idioma::t(u"Recursos do computador pareado"_s), 15,
                                               tema::atual().cores().naSuperficie, true);
    titulo->setObjectName(u"titulo-pareado"_s);
    v->addWidget(titulo);
    v->addWidget(textoDoPainel(
        idioma::t(u"Só acompanhamento. Os limites são configurados no computador executor."_s), 12, true));

    QList<Json> tarefas;
    bool metricas = false;
    if (recursos && recursos->is_object()) {
        if (const Json* lista = json::campo(*recursos, "tasks"); lista && lista->is_array())
            for (const Json& t : *lista) {
                // The limit counts only the objects kept: entries of other types are skipped
                // without using up one of the four places.
                if (tarefas.size() >= 4) break;
                if (t.is_object()) tarefas << t;
            }
        const Json* m = json::campo(*recursos, "metricsEnabled");
        // Metrics count as enabled only with an explicit boolean true. A missing field, a string
        // or a number leaves them off.
        metricas = m && m->is_boolean() && m->get<bool>();
    }
    // All five conditions must hold for any task to be shown; otherwise one message replaces the
    // list and the constructor ends here.
    if (!(alcancavel && comRecursos && recursos && metricas && !tarefas.isEmpty())) {
        QString mensagem;
        // The order matters, as several causes can hold at once and the first match wins: an
        // unreachable computer is reported before a missing snapshot. With metrics on, the only
        // cause left is an empty task list.
        if (!alcancavel)
            mensagem = idioma::t(u"Abra o Lumora no seu PC ou ligue um SSH para executar."_s);
        else if (!comRecursos)
            mensagem = idioma::t(u"Atualize o Lumora do computador executor para acompanhar as medições."_s);
        else if (!recursos)
            mensagem = idioma::t(u"Aguardando a primeira medição."_s);
        else if (metricas)
            mensagem = idioma::t(u"Nenhuma tarefa nesta pasta compartilhada."_s);
        else
            mensagem = idioma::t(u"Ative “Mostrar métricas no painel pareado” no computador executor."_s);
        v->addWidget(cartaoVazio(mensagem, QString(), u"pareado-mensagem"_s));
        return;
    }
    const auto texto = [](const Json& o, const char* chave) -> std::optional<QString> {
        const Json* c = json::campo(o, chave);
        if (!c || !c->is_string()) return std::nullopt;
        return json::qs(*c);
    };
    int numero = 0;
    for (const Json& t : std::as_const(tarefas)) {
        ++numero;
        auto* caixa = new QWidget;
        caixa->setObjectName(u"pareada-"_s + QString::number(numero));
        auto* cv = new QVBoxLayout(caixa);
        cv->setContentsMargins(0, 0, 0, 0);
        cv->setSpacing(tema::espaco::xs);
        // Defined inside the loop because it adds to the column of the current task. Bold lines
        // take the normal text colour and the others the muted one.
        const auto linha = [&](const QString& s, const QString& nome, bool negrito = false) {
            QLabel* l = textoDoPainel(s, 12, !negrito, negrito);
            l->setObjectName(nome);
            cv->addWidget(l);
        };
        // Tasks are titled by their position, from 1, and not by a name from the snapshot.
        linha(idioma::t(u"Tarefa {n} · {estado}"_s)
                  .replace(u"{n}"_s, QString::number(numero))
                  .replace(u"{estado}"_s, _estado(texto(t, "state").value_or(QString()))),
              u"tarefa"_s, true);
        if (const std::optional<QString> missao = texto(t, "missionState"))
            linha(idioma::t(u"Tarefa longa: {estado}"_s).replace(u"{estado}"_s, _estado(*missao)),
                  u"missao"_s);
        if (const std::optional<qint64> ciclo = contagemParaTeste(json::campo(t, "cycle")))
            linha(idioma::t(u"Ciclo {n}"_s).replace(u"{n}"_s, QString::number(*ciclo)), u"ciclo"_s);
        // A total of zero hides the line, so it never reads 0/0.
        if (const std::optional<qint64> total = contagemParaTeste(json::campo(t, "total"));
            total && *total > 0) {
            // Keeps the pair consistent whatever was sent: 12 completed of 10 shows as 10/10, and
            // a missing count as 0/10.
            const qint64 feitas =
                std::clamp<qint64>(contagemParaTeste(json::campo(t, "completed")).value_or(0), 0, *total);
            linha(idioma::t(u"Tarefas concluídas: {feitas}/{total}"_s)
                      .replace(u"{feitas}"_s, QString::number(feitas))
                      .replace(u"{total}"_s, QString::number(*total)),
                  u"concluidas"_s);
        }
        // A cost of zero is still shown; only a missing or refused value hides the line.
        if (const std::optional<qint64> custo = contagemParaTeste(json::campo(t, "costCentavos")))
            linha(idioma::t(u"Custo de API registrado: {valor}"_s)
                      .replace(u"{valor}"_s, formatos::formatarDinheiro(double(*custo))),
                  u"custo"_s);
        QList<AmostraRecursosTarefa> amostras;
        if (const Json* r = json::campo(t, "resources"); r && r->is_array()) {
            qsizetype i = 0;
            for (const Json& e : *r) {
                // At most 180 entries are examined, and invalid ones count towards that, so a long
                // array cannot hold up the interface.
                if (i++ >= 180) break;
                if (std::optional<AmostraRecursosTarefa> a = amostraParaTeste(e, agora)) amostras << *a;
            }
            std::stable_sort(
                amostras.begin(), amostras.end(),
                [](const AmostraRecursosTarefa& a, const AmostraRecursosTarefa& b) { return a.em < b.em; });
        }
        // Added even with no valid sample, in which case the card shows its text about waiting for
        // the first measurement.
        cv->addWidget(new GraficosDaTarefa(amostras));
        if (const Json* linhaDoTempo = json::campo(t, "timeline"); linhaDoTempo && linhaDoTempo->is_array()) {
            linha(idioma::t(u"Linha do tempo"_s), u"linha-do-tempo"_s, true);
            int vistos = 0;
            for (const Json& e : *linhaDoTempo) {
                if (!e.is_object()) continue;
                // Counts every object examined, including those then skipped for lacking a valid
                // time or cycle, so fewer than 30 rows may appear.
                if (vistos++ >= 30) break;
                const std::optional<QDateTime> quando = dataParaTeste(json::campo(e, "at"), agora);
                const std::optional<qint64> ciclo = contagemParaTeste(json::campo(e, "cycle"));
                if (!quando || !ciclo) continue;
                const Json* ck = json::campo(e, "checkpoint");
                // Anything but a boolean true makes the entry read as a start and not as a saved
                // checkpoint.
                const bool checkpoint = ck && ck->is_boolean() && ck->get<bool>();
                linha(formatos::formatarData(*quando, true, true) + u" · "_s +
                          idioma::t(u"Ciclo {n}"_s).replace(u"{n}"_s, QString::number(*ciclo)) + u" · "_s +
                          idioma::t(checkpoint ? u"Checkpoint salvo"_s : u"Iniciado"_s),
                      u"marco"_s);
            }
        }
        v->addWidget(caixa);
    }
}
