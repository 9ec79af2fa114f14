/*
 * Builds a five-tab panel with the tasks, runs, long missions, automations and parallel tasks of
 * one conversation, or of all of them when `_todas` is set. Changes in the services meet in a
 * zero-delay timer that leads to one `_redesenhar`, which reads everything again, updates the tab
 * counts and stops there if a digest of the picture is unchanged. Otherwise it turns the data into
 * entries, a key plus a constructor, for two lazy lists that build rows when needed. Clicks change
 * a few shared fields (open row, open worker, guidance draft, open sections) and redraw, so rows
 * keep little state of their own.
 */
#include "ui/tarefas/tarefas_painel.h"

#include "ui/mensagem/lista_de_mensagens.h"
#include "ui/mensagem/mensagem_viva.h"

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/erro_para_tela.h"
#include "core/app_state/servicos.h"
#include "core/app_state/trabalhadores/trabalhadores_da_conversa.h"
#include "core/automacoes/automacoes.h"
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/registros/leitura_da_execucao.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/contagem_nao_lidas.h"
#include "core/texto/idioma.h"
#include "equipe/coordenador_equipes.h"
#include "plataforma/recursos.h"
#include "ui/automacoes_lumora_page/automacoes_painel.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/contexto_conversa.h"
#include "ui/base/enter_envia.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/tema.h"
#include "ui/mensagem/markdown.h"
#include "ui/tarefas/falhas_recentes.h"
#include "ui/tarefas/icone_atividade.h"
#include "ui/tarefas/objetivo_conversa.h"
#include "ui/tarefas/tarefas_paralelas_painel.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// These three colours are fixed, while the others used here come from the current theme, so they
// stay the same after a theme change.
const QColor kVerdeDoPainel(0x32, 0x84, 0x65);
const QColor kAmbarDoPainel(0xB4, 0x53, 0x09);
const QColor kArdosiaDoPainel(0x64, 0x74, 0x8B);

// The tabs, in order; a tab request names one of these keys.
const QStringList& nomesDasAbas() {
    // The order is a contract: the tab labels and the pages added in the constructor, and the
    // array of counts in `_contar`, follow the same positions. A key moved here alone would open
    // one tab and show another's page or number.
    static const QStringList n = {u"agora"_s, u"longa"_s, u"historico"_s, u"automacoes"_s, u"paralelas"_s};
    return n;
}

// No id stays without value and a blank one becomes an empty string. The callers then use value_or
// with an empty string, so both cases end up meaning "no conversation".
std::optional<QString> idAparadoDoPainel(const std::optional<QString>& id) {
    if (!id) return std::nullopt;
    return id->trimmed();
}

// This test splits the tasks between "Agora" and "Histórico": a paused task still counts as
// active, and whatever is neither running nor paused belongs to the history.
bool tarefaAtivaNoPainel(const Tarefa& t) {
    return t.estado == models::EstadoTarefa::rodando || t.estado == models::EstadoTarefa::pausada;
}

// The colour and icon of a task's state (the label is tarefas_painel::rotuloDoEstado).
struct VisualDaTarefaNoPainel {
    QColor cor;
    QString icone;
};
VisualDaTarefaNoPainel visualDaTarefaNoPainel(const Tarefa& t) {
    const tema::Cores& c = tema::atual().cores();
    // The failure test has to come before the switch. A command that ended with exit code 2 has
    // the state `terminou`, and the switch alone would give it the green check mark. For the same
    // reason the `falhou` case below is never what decides the result.
    if (tarefas_painel::falhou(t)) return {c.erro, u"erro"_s};
    switch (t.estado) {
    case models::EstadoTarefa::rodando:
        return {c.primaria, u"atualizar"_s};
    case models::EstadoTarefa::pausada:
        return {kArdosiaDoPainel, u"pausaCirculo"_s};
    case models::EstadoTarefa::terminou:
        return {kVerdeDoPainel, u"marcado"_s};
    case models::EstadoTarefa::parada:
    case models::EstadoTarefa::falhou:
        break;
    }
    return {c.naSuperficieVariante, u"parar"_s};
}

// Turns a task's state into the inputs of the activity icon. A running task keeps its tool and is
// marked as running, a failed one is marked as an error, and a task that ended well keeps just the
// tool with no mark. The widget is created without a parent and belongs to the row whose layout
// receives it.
IconeDeAtividade* iconeDaTarefaNoPainel(const Tarefa& t) {
    EntradasDoIconeDeAtividade e;
    e.tamanho = 20;
    e.ferramenta = t.tipo == models::TipoTarefa::agente ? u"mcp_agente"_s : u"rodar_comando"_s;
    if (t.estado == models::EstadoTarefa::rodando) {
        e.rodando = true;
    } else if (tarefas_painel::falhou(t)) {
        e.erro = true;
    } else if (t.estado == models::EstadoTarefa::pausada) {
        // For paused and stopped tasks the tool is emptied and a named icon with its own colour is
        // set in its place, so the picture tells the state instead of the kind of work.
        e.ferramenta.clear();
        e.icone = u"pausa"_s;
        e.cor = kArdosiaDoPainel;
    } else if (t.estado == models::EstadoTarefa::parada) {
        e.ferramenta.clear();
        e.icone = u"parar"_s;
        e.cor = kArdosiaDoPainel;
    }
    return new IconeDeAtividade(e);
}

// Makes the small icon button shared by the rows. It shows no text, so `dica` serves both as
// tooltip and as the name read by assistive tools. Without a colour it takes the theme's muted
// one. The button has no parent until a layout takes it, and `acao` must hold a callable, since
// the click calls it without a check.
QToolButton* botaoDaLinhaDoPainel(const QString& icone, const QString& dica, const QString& nome,
                                  std::function<void()> acao, std::optional<QColor> cor = std::nullopt) {
    auto* b = new QToolButton;
    b->setObjectName(nome);
    b->setAutoRaise(true);
    b->setToolTip(dica);
    b->setAccessibleName(dica);
    b->setIcon(recursos::iconeDaInterface(icone, cor.value_or(tema::atual().cores().naSuperficieVariante)));
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(26, 26);
    b->setCursor(Qt::PointingHandCursor);
    QObject::connect(b, &QToolButton::clicked, b, [acao = std::move(acao)] { acao(); });
    return b;
}

QString iconeDoEventoNoPainel(const QString& tipo) {
    // A partial match, so that both "falha" and "falha_ferramenta" are drawn as errors.
    // `corDoEventoNoPainel` makes the same test, which keeps icon and colour in agreement; change
    // the two together.
    if (tipo.contains(u"falha"_s)) return u"erro"_s;
    if (tipo == u"checkpoint"_s) return u"fixar"_s;
    return u"check"_s;
}
QColor corDoEventoNoPainel(const QString& tipo) {
    const tema::Cores& c = tema::atual().cores();
    return tipo.contains(u"falha"_s) ? c.erro : c.primaria;
}

// A pill "label: value" with the value as its tooltip.
QWidget* chipDoPainel(const QString& icone, const QString& rotulo, const QString& valor) {
    // The full value goes into the tooltip because the visible text may be cut. The pill is at
    // most 230 px wide, and its margins (8 + 10), the 13 px icon and the 4 px gap use 35 of them,
    // which leaves room for the label's largest minimum width of 190.
    const tema::Cores& c = tema::atual().cores();
    auto* chip = new QFrame;
    chip->setObjectName(u"chip"_s);
    chip->setStyleSheet(
        u"QFrame#chip { background: %1; border-radius: 12px; }"_s.arg(tema::css(c.containerMaisAlto)));
    chip->setMaximumWidth(230);
    chip->setToolTip(componentes::dicaLiteral(valor));
    auto* h = new QHBoxLayout(chip);
    h->setContentsMargins(8, 3, 10, 3);
    h->setSpacing(4);
    h->addWidget(componentes::iconeFixo(icone, c.primaria, 13));
    auto* texto = new RotuloLimitado(rotulo + u": "_s + valor, 1);
    texto->setObjectName(u"valor"_s);
    texto->setStyleSheet(componentes::estiloDeTextoSimples(10.5, c.naSuperficie));
    // The style sheet sets the font size, and the font metrics read below would still be those of
    // the old font if the label were not polished first.
    texto->ensurePolished();
    // As wide as its text up to the pill's limit; a longer one is cut with an ellipsis.
    texto->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // A text 100 px wide asks for at least 104 px, while one of 400 px asks for 190 and has to be
    // shortened.
    texto->setMinimumWidth(std::min(texto->fontMetrics().horizontalAdvance(texto->textoInteiro()) + 4, 190));
    h->addWidget(texto, 1);
    return chip;
}

// A row of widgets that wraps onto more lines when narrow: kept simple, chips go two a line.
QWidget* faixaDeChipsDoPainel(const QList<QWidget*>& chips) {
    auto* faixa = new QWidget;
    auto* v = new QVBoxLayout(faixa);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    QHBoxLayout* linha = nullptr;
    // Even positions open a new line, so `linha` is set before its first use: five chips give
    // lines of 2, 2 and 1. The stretch added after the second chip, or after the last one, keeps
    // them to the left. An empty list gives an empty widget.
    for (qsizetype i = 0; i < chips.size(); ++i) {
        if (i % 2 == 0) {
            linha = new QHBoxLayout;
            linha->setSpacing(4);
            v->addLayout(linha);
        }
        linha->addWidget(chips[i]);
        if (i % 2 == 1 || i == chips.size() - 1) linha->addStretch(1);
    }
    return faixa;
}

QString tokensDaTarefaNoPainel(const Tarefa& t) {
    QString v = QString::number(t.tokensUsados);
    // A budget below 1 means there is none to show: 1200 tokens used read "1200", and with a
    // budget of 5000 they read "1200/5000".
    if (t.orcamentoTokens >= 1) v += u"/"_s + QString::number(t.orcamentoTokens);
    return v;
}

QLabel* vazioDoPainel(const QString& texto, const QString& nome) {
    auto* l =
        componentes::textoSimples(texto, tema::Papel::corpo, tema::atual().cores().naSuperficieVariante);
    l->setObjectName(nome);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// A titled section closed at first whose body shows while its header is checked.
QWidget* secaoDoPainel(const QString& nome, const QString& icone, const QString& titulo, bool aberta,
                       std::function<void(bool)> aoAlternar, std::function<QWidget*()> corpo) {
    // The open state lives outside this widget. The body is built here if `aberta` is true and
    // otherwise not at all, and a click on the header does not show or hide anything by itself: it
    // reports through `aoAlternar`, and the caller's redraw makes a new section in the new state.
    const tema::Cores& c = tema::atual().cores();
    auto* secao = new QWidget;
    secao->setObjectName(nome);
    auto* v = new QVBoxLayout(secao);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto* cabeca = new QToolButton;
    cabeca->setObjectName(u"cabeca"_s);
    cabeca->setAutoRaise(true);
    cabeca->setCheckable(true);
    // The header is checked before the signal is connected further down. In the other order,
    // building an open section would report a toggle and start a redraw from within the drawing.
    cabeca->setChecked(aberta);
    cabeca->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    cabeca->setIcon(recursos::iconeDaInterface(icone, c.naSuperficieVariante));
    cabeca->setText(titulo);
    cabeca->setCursor(Qt::PointingHandCursor);
    v->addWidget(cabeca);
    // `corpo` is called at once or dropped, never kept. The callers rely on that when their
    // lambdas capture a local reference.
    QWidget* conteudo = aberta ? corpo() : nullptr;
    if (conteudo) {
        conteudo->setObjectName(u"corpo"_s);
        v->addWidget(conteudo);
    }
    QObject::connect(cabeca, &QToolButton::toggled, secao,
                     [aoAlternar = std::move(aoAlternar)](bool v) { aoAlternar(v); });
    return secao;
}

// A label's text in the theme's scale, at `tamanho` px, in `cor`: by font and palette (a style
// sheet per label costs its own polish, and a history shows dozens of rows at once).

// The row's bar: a rounded tint while it stands out (the pointer over it, or open).
class BarraDaLinhaDoPainel : public QFrame {
public:
    using QFrame::QFrame;
    void destacar(bool sim) {
        // An unchanged state asks for no repaint; `_aplicar` can call this repeatedly with the
        // same value.
        if (sim == _destaque) return;
        _destaque = sim;
        update();
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        // The tint is painted before the base class, so that whatever the frame draws stays on top
        // of it.
        if (_destaque) {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(componentes::comAlfa(tema::atual().cores().containerMaisAlto, 0.45));
            p.drawRoundedRect(QRectF(rect()), 7, 7);
        }
        QFrame::paintEvent(e);
    }

private:
    bool _destaque = false;
};

// One slim row of the panel: icon, title, secondary text, its buttons and, under it, its detail.
// The hover buttons keep their room and show while the pointer is over the row or it is open.
class LinhaSlimDeTarefa : public QFrame {
public:
    LinhaSlimDeTarefa(QWidget* icone, const QString& titulo, const QString& subtitulo,
                      std::optional<QColor> corDoSubtitulo, bool expandida, std::function<void()> aoTocar,
                      QList<QWidget*> acoes, QList<QWidget*> acoesAoPassar, QWidget* detalhe)
        : _expandida(expandida), _aoTocar(std::move(aoTocar)) {
        // Assembles the row and takes over every widget it is given: the icon and both groups of
        // buttons go into the bar's layout, and the optional detail goes below the bar. Since the
        // detail sits outside `_linha`, clicks on it do not reach the filter that runs `aoTocar`.
        // The row never changes its own expanded state; the panel builds another row for that.
        const tema::Cores& c = tema::atual().cores();
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        _linha = new BarraDaLinhaDoPainel;
        _linha->setObjectName(u"linha"_s);
        _linha->setFixedHeight(34);
        _linha->setCursor(Qt::PointingHandCursor);
        auto* h = new QHBoxLayout(_linha);
        h->setContentsMargins(6, 0, 4, 0);
        h->setSpacing(8);
        h->addWidget(icone);
        auto* t = new RotuloLimitado(titulo, 1);
        t->setObjectName(u"titulo"_s);
        t->setStyleSheet(componentes::estiloDeTextoSimples(12, c.naSuperficie, true));
        h->addWidget(t, 3);
        auto* s = new RotuloLimitado(subtitulo, 1);
        s->setObjectName(u"subtitulo"_s);
        s->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        s->setProperty("cor", corDoSubtitulo.value_or(c.naSuperficieVariante));
        s->setStyleSheet(
            componentes::estiloDeTextoSimples(10.5, corDoSubtitulo.value_or(c.naSuperficieVariante)));
        h->addWidget(s, 2);
        for (QWidget* a : acoes)
            h->addWidget(a);
        for (QWidget* a : acoesAoPassar) {
            QSizePolicy p = a->sizePolicy();
            // A hidden widget normally gives up its place in the layout. Without this the title
            // and subtitle would change width each time the pointer came in or went out.
            p.setRetainSizeWhenHidden(true);
            a->setSizePolicy(p);
            h->addWidget(a);
            _aoPassar << a;
        }
        v->addWidget(_linha);
        if (detalhe) {
            detalhe->setParent(this);
            v->addWidget(detalhe);
        }
        // The filter is set on the bar alone, so hovering over an open detail does not count as
        // being over the row.
        _linha->installEventFilter(this);
        // Sets the first state of the hover buttons: visible in an expanded row, hidden in a
        // closed one until the pointer arrives.
        _aplicar();
    }
    bool sobre() const { return _sobre; }

protected:
    // Follows the pointer and the clicks of the bar. Entering a button inside the bar sends the
    // bar no Leave event, so the highlight holds while the pointer moves between its children. A
    // button handles its own mouse events, so pressing "stop" does not also open the row.
    bool eventFilter(QObject* alvo, QEvent* e) override {
        if (alvo == _linha) {
            if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) {
                _sobre = e->type() == QEvent::Enter;
                _aplicar();
            } else if (e->type() == QEvent::MouseButtonRelease && _aoTocar) {
                // The action usually redraws the panel and can take this very row down, so it
                // waits until the mouse event is over. The timer is tied to the row and is dropped
                // if the row is destroyed first; the function is copied for the same reason.
                QTimer::singleShot(0, this, [f = _aoTocar] { f(); });
                return true;
            }
        }
        return QFrame::eventFilter(alvo, e);
    }

private:
    void _aplicar() {
        // The buttons and the tint share one condition, so an expanded row keeps both after the
        // pointer has left.
        const bool destaque = _sobre || _expandida;
        for (QWidget* a : std::as_const(_aoPassar))
            a->setVisible(destaque);
        _linha->destacar(destaque);
    }
    bool _expandida;
    bool _sobre = false;
    std::function<void()> _aoTocar;
    BarraDaLinhaDoPainel* _linha = nullptr;
    QList<QWidget*> _aoPassar;
};

// Makes a page that scrolls vertically and hands the layout of its content back through `coluna`.
// The layout ends in a stretch that holds the content at the top, so callers must insert their
// widgets at index 0, before the stretch, rather than append them.
QScrollArea* rolagemDoPainel(const QString& nome, QVBoxLayout*& coluna) {
    auto* area = new QScrollArea;
    area->setObjectName(nome);
    area->setWidgetResizable(true);
    // As wide as the panel: rows and cards cut or wrap instead.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFrameShape(QFrame::NoFrame);
    auto* corpo = new QWidget;
    coluna = new QVBoxLayout(corpo);
    coluna->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::m);
    coluna->setSpacing(tema::espaco::p);
    coluna->addStretch(1);
    area->setWidget(corpo);
    return area;
}

QFrame* cartaoDoPainel(const QString& nome) {
    auto* f = new QFrame;
    f->setObjectName(nome);
    // The selector names the object, which keeps the border off the child frames and labels that
    // would otherwise inherit the rule.
    f->setStyleSheet(u"QFrame#%1 { border: 1px solid %2; border-radius: 10px; }"_s.arg(
        nome, tema::css(tema::atual().cores().cartaoBorda)));
    return f;
}

} // namespace

namespace tarefas_painel {

// Three conditions must hold together: the message has a run record, the message is still
// streaming, and the run's stage is one in progress. A run whose stage was left in progress after
// the stream ended is therefore not alive, and goes to the history.
bool execucaoEstaViva(const Message& mensagem) {
    if (!mensagem.execucao || mensagem.status != QLatin1StringView(models::statusStreaming)) return false;
    return contexto_conversa::etapaEmCurso(leitura_da_execucao::etapaEfetiva(*mensagem.execucao));
}

// The run's own time wins when it is at least 1. A missing record or a time of 0 falls back to the
// message's updatedAt, so old records still sort somewhere sensible.
qint64 momentoDaExecucao(const Message& m) {
    const qint64 r = m.execucao ? m.execucao->atualizadaEm() : 0;
    return r >= 1 ? r : m.updatedAt;
}

namespace {

// The tasks of the conversation (all with `todas`) that `cabe` keeps, copied once: the panel
// reads hundreds of tasks at each redraw, and every copy of them holds the interface thread.
template <typename F>
QList<Tarefa> visiveisQue(const QList<Tarefa>& tarefas, const std::optional<QString>& conversaId, bool todas,
                          F&& cabe) {
    // With `todas` the id is not looked at. Otherwise a missing or blank id gives an empty list,
    // so tasks that have an empty conversationId never match by accident.
    const QString id = todas ? QString() : idAparadoDoPainel(conversaId).value_or(QString());
    if (!todas && id.isEmpty()) return {};
    const auto fica = [&](const Tarefa& t) { return (todas || t.conversaId == id) && cabe(t); };
    // The first pass only counts, and the second copies what was counted. With 300 tasks and 12
    // that fit, that is 600 cheap tests but 12 copies into memory reserved once. `cabe` must
    // answer the same both times.
    qsizetype n = 0;
    for (const Tarefa& t : tarefas)
        if (fica(t)) ++n;
    // When nothing is left out the given list itself is returned; Qt lists share their data, so no
    // task is copied.
    if (n == tarefas.size()) return tarefas;
    QList<Tarefa> r;
    r.reserve(n);
    for (const Tarefa& t : tarefas)
        if (fica(t)) r << t;
    return r;
}

} // namespace

QList<Tarefa> tarefasVisiveisParaConversa(const QList<Tarefa>& tarefas,
                                          const std::optional<QString>& conversaId, bool todas) {
    return visiveisQue(tarefas, conversaId, todas, [](const Tarefa&) { return true; });
}

QList<Tarefa> tarefasAtuaisParaConversa(const QList<Tarefa>& tarefas,
                                        const std::optional<QString>& conversaId, bool todas) {
    return visiveisQue(tarefas, conversaId, todas, [](const Tarefa& t) { return tarefaAtivaNoPainel(t); });
}

// The exact complement of `tarefasAtuaisParaConversa`: for the same arguments a task is in one of
// the two results and never in both, which is what keeps the tab counts from overlapping.
QList<Tarefa> tarefasHistoricasParaConversa(const QList<Tarefa>& tarefas,
                                            const std::optional<QString>& conversaId, bool todas) {
    return visiveisQue(tarefas, conversaId, todas, [](const Tarefa& t) { return !tarefaAtivaNoPainel(t); });
}

// What comes out of here has a run record. The grouping, the digest and the row builders rely on
// it and dereference `execucao` without testing it.
QList<Message> execucoesVisiveisParaConversa(const QList<Message>& mensagens,
                                             const std::optional<QString>& conversaId, bool todas) {
    QList<Message> r;
    const QString id = idAparadoDoPainel(conversaId).value_or(QString());
    if (!todas && id.isEmpty()) return r;
    for (const Message& m : mensagens)
        if (m.execucao && (todas || m.conversationId == id)) r << m;
    return r;
}

// Shows a run and its resumptions as one. Runs are linked by origemRetomadaId, and the run at the
// start of the chain names the group. If C resumes B and B resumes A, all three have root A and
// the one with the latest moment is kept. The result is ordered from newest to oldest.
QList<Message> execucoesAgrupadasParaConversa(const QList<Message>& mensagens,
                                              const std::optional<QString>& conversaId, bool todas) {
    const QList<Message> visiveis = execucoesVisiveisParaConversa(mensagens, conversaId, todas);
    QHash<QString, qsizetype> indice;
    for (qsizetype i = 0; i < visiveis.size(); ++i)
        indice.insert(visiveis[i].id, i);
    // Climbs from a run to its origin until there is no origin, the origin is not among the
    // visible runs, or it was already passed. The last check ends a loop: if A and B name each
    // other, the climb from A stops at B and the climb from B stops at A, so both stay listed.
    const auto raizDe = [&](qsizetype i) {
        QSet<QString> visitados{visiveis[i].id};
        qsizetype atual = i;
        for (;;) {
            const QString origem = visiveis[atual].execucao->origemRetomadaId().value_or(QString()).trimmed();
            const auto it = indice.constFind(origem);
            if (origem.isEmpty() || it == indice.cend() || visitados.contains(origem))
                return visiveis[atual].id;
            visitados.insert(origem);
            atual = *it;
        }
    };
    // Each run's moment read once: reading it parses the run's record, and the sort below
    // would read it at every comparison.
    QList<qint64> momentos;
    momentos.reserve(visiveis.size());
    for (const Message& m : visiveis)
        momentos << momentoDaExecucao(m);
    // `mantida` holds the index of the chosen run for each root, and this list keeps the order in
    // which roots were first seen, since a hash has no order of its own.
    QStringList ordemDasRaizes;
    QHash<QString, qsizetype> mantida;
    for (qsizetype i = 0; i < visiveis.size(); ++i) {
        const QString raiz = raizDe(i);
        const auto it = mantida.find(raiz);
        if (it == mantida.end()) {
            mantida.insert(raiz, i);
            // On equal moments the later message in the list replaces the earlier one.
            ordemDasRaizes << raiz;
        } else if (momentos[i] >= momentos[*it]) {
            *it = i;
        }
    }
    QList<qsizetype> ordem;
    ordem.reserve(ordemDasRaizes.size());
    for (const QString& raiz : std::as_const(ordemDasRaizes))
        ordem << mantida.value(raiz);
    // Stable, so groups with the same moment keep the order of their first appearance and do not
    // swap places between redraws.
    std::stable_sort(ordem.begin(), ordem.end(),
                     [&](qsizetype a, qsizetype b) { return momentos[a] > momentos[b]; });
    QList<Message> r;
    r.reserve(ordem.size());
    for (const qsizetype i : std::as_const(ordem))
        r << visiveis[i];
    return r;
}

// The grouping comes first and the test for live runs second. An older run of a chain that still
// looks alive is dropped if a newer one stands for the group.
QList<Message> execucoesAtuaisParaConversa(const QList<Message>& mensagens,
                                           const std::optional<QString>& conversaId, bool todas) {
    QList<Message> r;
    for (const Message& m : execucoesAgrupadasParaConversa(mensagens, conversaId, todas))
        if (execucaoEstaViva(m)) r << m;
    return r;
}

// Gives messages from before run records existed a place in the history. An assistant message with
// actions but no `execucao` becomes a copy with a record put together from its actions, status and
// the request before it. The stored messages are not touched, and such copies never count as
// running in the panel.
QList<Message> execucoesLegadasIndexadasParaConversa(const QList<Message>& mensagens,
                                                     const std::optional<QString>& conversaId, bool todas) {
    const QString id = idAparadoDoPainel(conversaId).value_or(QString());
    if (!todas && id.isEmpty()) return {};
    QList<Message> daConversa;
    for (const Message& m : mensagens)
        if (todas || m.conversationId == id) daConversa << m;
    // Oldest first, because the loop below pairs each answer with the last request seen before it.
    // Messages created at the same time keep the order in which they came.
    std::stable_sort(daConversa.begin(), daConversa.end(),
                     [](const Message& a, const Message& b) { return a.createdAt < b.createdAt; });
    QHash<QString, QString> ultimoPedido;
    QList<Message> r;
    for (const Message& m : std::as_const(daConversa)) {
        // A request without text does not replace the previous one, so the next answer still finds
        // something to show. Requests are kept by conversation, since with `todas` several are
        // mixed in one list.
        if (m.role == u"user"_s) {
            const QString texto = m.text();
            if (!texto.isEmpty()) ultimoPedido.insert(m.conversationId, texto);
            continue;
        }
        if (m.role != u"assistant"_s || m.execucao || m.acoes.isEmpty()) continue;
        QStringList evidencias, pendencias;
        bool algumaFalhou = false;
        for (const AcaoDaIa& a : m.acoes) {
            // Successful actions become evidence and failed ones pending items, each label once:
            // three successful actions with the same label give one line of evidence.
            QStringList& destino = a.ok() ? evidencias : pendencias;
            if (!a.ok()) algumaFalhou = true;
            if (!destino.contains(a.rotulo())) destino << a.rotulo();
        }
        // The order of the tests decides the stage. A blocked message stays blocked even if an
        // action failed, and a single failed action is enough to turn an otherwise finished
        // message into a failure.
        QString etapa = u"concluida"_s;
        if (m.status == u"blocked"_s)
            etapa = u"bloqueada"_s;
        else if (m.status == u"failed"_s || m.status == u"cancelled"_s || algumaFalhou)
            etapa = u"falhou"_s;
        QString pedido = ultimoPedido.value(m.conversationId);
        // first() is valid here because messages without actions were skipped above.
        if (pedido.isEmpty()) pedido = m.acoes.first().rotulo();
        // The record is written as JSON and read back through ExecucaoDaTarefa::fromJson, so these
        // copies are the same type as real runs and use the same row code. Resuming is marked as
        // unavailable.
        Json registro = Json::object();
        registro["etapa"] = json::utf8(etapa);
        registro["pedido"] = json::utf8(pedido);
        registro["criterios"] = Json::array();
        Json ev = Json::array();
        for (const QString& e : std::as_const(evidencias))
            ev.push_back(json::utf8(e));
        Json pe = Json::array();
        for (const QString& p : std::as_const(pendencias))
            pe.push_back(json::utf8(p));
        registro["evidencias"] = ev;
        registro["pendencias"] = pe;
        registro["exige_acao"] = true;
        registro["exige_alteracao"] = false;
        registro["exige_verificacao"] = false;
        registro["retomada_disponivel"] = false;
        registro["ponto_seguro"] = "";
        registro["tentativas_retomada"] = 0;
        registro["edicao_direta"] = false;
        registro["atualizada_em"] = m.updatedAt;
        // The suffix keeps the copy's id apart from the real message's. The ids end up in row
        // keys, in `_expandida` and in the lookup of `_construtorDaExecucao`, where two equal ones
        // would open or show the wrong row.
        Message copia(m.id + u"-indice-legado"_s, m.conversationId, m.role, m.parts, m.createdAt,
                      m.updatedAt);
        copia.parentId = m.parentId;
        copia.status = m.status;
        copia.model = m.model;
        copia.acoes = m.acoes;
        copia.duracaoMs = m.duracaoMs;
        copia.syncState = m.syncState;
        copia.execucao = ExecucaoDaTarefa::fromJson(json::texto(registro));
        r << copia;
    }
    // The list was built from the oldest to the newest, and the panel shows the newest first.
    std::reverse(r.begin(), r.end());
    return r;
}

// The bounds are applied while the value is still a qsizetype, before it is narrowed to int. Any
// count above 100 gives the same label as 100.
QString textoDoContador(qsizetype n) {
    return contagem_nao_lidas::rotuloDoContador(int(std::clamp<qsizetype>(n, 0, 100)));
}

// Whole seconds, rounded down, with no hours: 59,999 ms gives "59s", 125,000 ms gives "2min 5s"
// and an hour gives "60min 0s". A negative duration, as a clock moved back could cause, reads
// "0s".
QString tempo(qint64 ms) {
    const qint64 s = std::max<qint64>(0, ms) / 1000;
    const qint64 m = s / 60;
    // Units, shown as they are in every language.
    if (m == 0) return u"%1s"_s.arg(s);
    return u"%1min %2s"_s.arg(m).arg(s - 60 * m);
}

QString horario(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(u"HH:mm"_s);
}

// A task can fail in two ways: by its state, or by ending with an exit code other than 0. A
// missing exit code is not a failure, and neither is a nonzero one on a task that was stopped,
// because the second test asks for the state `terminou`.
bool falhou(const Tarefa& t) {
    return t.estado == models::EstadoTarefa::falhou ||
           (t.estado == models::EstadoTarefa::terminou && t.codigoDeSaida && *t.codigoDeSaida != 0);
}

QString rotuloDoEstado(const Tarefa& t) {
    // Tested first for the same reason as in `visualDaTarefaNoPainel`: an ended command with a
    // nonzero code must not read as completed.
    if (falhou(t)) return idioma::t(u"falhou"_s);
    switch (t.estado) {
    case models::EstadoTarefa::rodando:
        return idioma::t(u"rodando"_s);
    case models::EstadoTarefa::pausada:
        return idioma::t(u"pausada"_s);
    case models::EstadoTarefa::terminou:
        return idioma::t(u"concluída"_s);
    case models::EstadoTarefa::parada:
    case models::EstadoTarefa::falhou:
        break;
    }
    return idioma::t(u"parada"_s);
}

// Joins the parts that exist with a dot. A remote command that failed after 125 seconds with exit
// code 2 gives its label, then "2min 5s", the exit code and "SSH". The code is added whenever it
// is nonzero, whatever the state.
QString metaDaTarefa(const Tarefa& t, const QString& rotulo) {
    QStringList partes{rotulo, tempo(t.duracaoMs())};
    if (t.codigoDeSaida && *t.codigoDeSaida != 0)
        partes << idioma::t(u"saída"_s) + u" "_s + QString::number(*t.codigoDeSaida);
    if (t.remota) partes << u"SSH"_s;
    if (const QString causa = causaDaTarefa(t); !causa.isEmpty()) partes << causa;
    return partes.join(u" · "_s);
}

QString causaDaTarefa(const Tarefa& t) {
    if (t.tipo != models::TipoTarefa::agente || t.estado != models::EstadoTarefa::falhou) return {};
    // Read from the end, so a worker that failed more than once shows its latest failure. Commands
    // and tasks in other states have no cause here.
    for (qsizetype i = t.eventos.size() - 1; i >= 0; --i)
        if (t.eventos[i].tipo == u"falha"_s) return app_state::causaDaFalha(t.eventos[i].detalhe);
    return {};
}

QString rotuloDoEvento(const QString& tipo, const QString& rotulo, const QString& detalhe) {
    // A tool's steps are stored as "<verb> <tool>": the verb is ours, the tool's name is not.
    static const QMap<QString, QString> passos{{u"Iniciou"_s, u"Iniciou {ferramenta}"_s},
                                               {u"Concluiu"_s, u"Concluiu {ferramenta}"_s},
                                               {u"Falhou"_s, u"Falhou {ferramenta}"_s},
                                               {u"Bloqueou"_s, u"Bloqueou {ferramenta}"_s}};
    static const QStringList tiposDePasso{u"antes_ferramenta"_s, u"depois_ferramenta"_s, u"teste"_s,
                                          u"falha_ferramenta"_s, u"ferramenta_bloqueada"_s};
    // The reduced-priority event reads by its kind, whatever label an older record kept.
    const QString chave = tipo == u"prioridade_parcial"_s ? u"Prioridade reduzida preservada"_s : rotulo;
    // The whole label is translated first, and this stays as the result if the label does not
    // split into a known verb and a tool.
    QString r = idioma::t(chave);
    if (tiposDePasso.contains(tipo)) {
        // "Concluiu rodar_comando" gives the verb "Concluiu". Its template is translated, and then
        // the tool's name is put in place of the marker. The name is everything after the first
        // space, so it may contain spaces itself, and it never goes through the translation.
        const QString verbo = rotulo.section(u' ', 0, 0);
        if (passos.contains(verbo))
            r = idioma::t(passos.value(verbo)).replace(u"{ferramenta}"_s, rotulo.section(u' ', 1));
    }
    // The detail of a failure is turned into a cause meant for the screen; other details are shown
    // as recorded.
    const QString d = tipo == u"falha"_s ? app_state::causaDaFalha(detalhe) : detalhe;
    if (!d.isEmpty()) r += u" · "_s + d;
    return r;
}

} // namespace tarefas_painel

using namespace tarefas_painel;

TarefasPainel::TarefasPainel(QString conversaId, QWidget* pai, std::function<QList<EntradaDoMotor>()> motores,
                             bool todas, FonteDeMensagens mensagens, ServicosDasTarefas servicos)
    : QWidget(pai), _conversaId(std::move(conversaId)), _todas(todas), _fonte(std::move(mensagens)),
      _servicos(servicos), _aberta(servicos.conversaAberta) {
    // Pages are built before the signals are connected, and the first redraw comes last, when the
    // lists, the timer and the requested tab are ready for it. After that the data comes in
    // through the services' signals.
    setObjectName(u"tarefas-painel"_s);
    // The request is taken at once, also when it names no tab of this panel.
    const std::optional<QString> pedido = objetivo_conversa::pedidoDeAbaDasTarefas().consumir();

    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, tema::espaco::xs, 0, 0);
    coluna->setSpacing(tema::espaco::xs);
    _abas = new QTabBar;
    _abas->setObjectName(u"abas-das-tarefas"_s);
    _abas->setDrawBase(false);
    _abas->setExpanding(false);
    // Five tabs in a narrow side panel: the bar scrolls sideways from the left; labels stay whole.
    _abas->setUsesScrollButtons(true);
    _abas->setElideMode(Qt::ElideNone);
    _abas->setStyleSheet(tema::atual().estiloDeAbas());
    // Same order as `nomesDasAbas`.
    for (const QString& rotulo :
         {u"Agora"_s, u"Tarefa longa"_s, u"Histórico"_s, u"Automações"_s, u"Em paralelo"_s})
        _abas->addTab(idioma::t(rotulo));
    coluna->addWidget(_abas);
    _paginas = new QStackedWidget;
    coluna->addWidget(_paginas, 1);

    // "Agora" and "Histórico" are lazy lists: a history of hundreds of tasks builds only the rows
    // in view, and a change builds only the rows it changed.
    const auto listaDoPainel = [this](const QString& nome) {
        // Made inside the pages: a page not shown yet is small, and builds few rows until it is.
        auto* lista = new ListaDeMensagens(_paginas);
        lista->setObjectName(nome);
        lista->definirMargens(QMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::m));
        lista->definirEspacamento(tema::espaco::xs);
        // Slim rows in a side panel: those just past the view are prepared in idle turns.
        lista->definirAlcanceExtra(60);
        lista->definirAoTopo(true);
        return lista;
    };
    _listaDoAgora = listaDoPainel(u"aba-agora"_s);
    // The list asks by position, and the answer comes from `_agora`. That is why
    // `_mostrarEntradas` must replace the entries before it hands over the new keys.
    _listaDoAgora->definirConstrutor([this](int i) { return _linhaDaLista(_agora.at(i)); });
    // A reference, not a copy: the list asks for every row's estimate at each layout.
    _listaDoAgora->definirEstimativa(
        [this](int i, int) { return i >= 0 && i < _agora.size() ? _agora.at(i).estimativa : 48; });
    _paginas->addWidget(_listaDoAgora);
    _paginas->addWidget(rolagemDoPainel(u"aba-longa"_s, _longa));
    _listaDoHistorico = listaDoPainel(u"aba-historico"_s);
    _listaDoHistorico->definirConstrutor([this](int i) { return _linhaDaLista(_historico.at(i)); });
    // A position outside the entries gets 48, the same estimate as a closed row.
    _listaDoHistorico->definirEstimativa(
        [this](int i, int) { return i >= 0 && i < _historico.size() ? _historico.at(i).estimativa : 48; });
    _paginas->addWidget(_listaDoHistorico);

    QVBoxLayout* va = nullptr;
    auto* automacoes = rolagemDoPainel(u"aba-automacoes"_s, va);
    // The lambda below takes a copy of the id, so it does not depend on the panel itself.
    const QString id = _conversaId;
    _automacoes = new AutomacoesPainel(
        _servicos.automacoes, [id] { return id; }, {}, _todas, nullptr, std::move(motores));
    va->insertWidget(0, _automacoes);
    _paginas->addWidget(automacoes);

    // The parallel tasks, each with its own terminal.
    _paralelas = new TarefasParalelasPainel(_conversaId, _todas, nullptr, _servicos);
    _paginas->addWidget(_paralelas);

    // With a zero interval the timer fires once the event loop is free again, so several signals
    // sent in a row are answered by one redraw.
    _redesenho = new QTimer(this);
    _redesenho->setSingleShot(true);
    _redesenho->setInterval(0);
    connect(_redesenho, &QTimer::timeout, this, &TarefasPainel::_redesenhar);

    // Tab and page are joined by position alone, so the pages have to be added in the order of the
    // tabs. Changing tabs does not redraw; the list out of view was already filled by the second
    // step of `_mostrarListas`.
    connect(_abas, &QTabBar::currentChanged, _paginas, &QStackedWidget::setCurrentIndex);
    connect(&_servicos.tarefas, &Tarefas::mudou, this, [this] {
        // The open worker's transcript follows the task service only: its conversation's
        // messages change with the worker's own steps, which the task's events mirror.
        if (_agenteAberto && _servicos.tarefas.porId(*_agenteAberto)) _carregarAgente();
        _mudou();
    });
    connect(&_servicos.automacoes, &Automacoes::mudou, this, &TarefasPainel::_mudou);
    connect(&_servicos.equipes, &CoordenadorEquipes::mudou, this, &TarefasPainel::_mudou);
    connect(&_aberta, &ConversaAberta::mudou, this, &TarefasPainel::_mudou);
    connect(&_servicos.missoes, &MissoesLongas::mudou, this, &TarefasPainel::_mudou);
    connect(&objetivo_conversa::pedidoDeAbaDasTarefas(), &objetivo_conversa::PedidoDeAba::mudou, this,
            &TarefasPainel::_irParaAbaPedida);
    // A theme change draws every row again in the new colours.
    connect(&_servicos.avisos, &tema::Avisos::mudou, this, [this] {
        _abas->setStyleSheet(tema::atual().estiloDeAbas());
        // Two things stand in the way of the new colours. Without the reset the digest, which
        // knows nothing of the theme, would end the redraw early, and without the new generation
        // the row keys would stay equal and the old rows would be kept.
        _assinatura.reset();
        ++_geracaoDoVisual;
        _agendarRedesenho();
    });
    // The tab asked for first, so its list is the one drawn at once.
    _abas->setCurrentIndex(std::max<qsizetype>(0, nomesDasAbas().indexOf(pedido.value_or(QString()))));
    // Called directly and not through the timer, so the panel has its content as soon as it is
    // constructed.
    _redesenhar();
}

TarefasPainel::~TarefasPainel() = default;

QString TarefasPainel::abaAtual() const {
    return nomesDasAbas().value(_abas->currentIndex());
}

std::optional<QString> TarefasPainel::_id() const {
    return _conversaId;
}

// The source may decline by returning no value, and then the messages of the open conversation are
// used. An empty list from the source is an answer and is taken as it is.
QList<Message> TarefasPainel::_mensagens() const {
    if (_fonte)
        if (std::optional<QList<Message>> m = _fonte()) return *m;
    return _aberta.mensagens();
}

void TarefasPainel::_irParaAbaPedida() {
    const std::optional<QString>& pedido = objetivo_conversa::pedidoDeAbaDasTarefas().valor();
    // An open panel follows a known tab only; any other request is left for whoever knows it.
    if (!pedido || !nomesDasAbas().contains(*pedido)) return;
    // `pedido` can refer to the request's own value, so the position is worked out before
    // `consumir` takes that value away.
    const qsizetype i = nomesDasAbas().indexOf(*pedido);
    objetivo_conversa::pedidoDeAbaDasTarefas().consumir();
    _abas->setCurrentIndex(int(i));
}

void TarefasPainel::_mudou() {
    _agendarRedesenho();
}

void TarefasPainel::_agendarRedesenho() {
    // Notices of one moment (a streaming answer repaints every few ms) make one redraw.
    if (!_redesenho->isActive()) _redesenho->start();
}

// An id in `_agenteAberto` is not enough: the task must still exist, be a worker and belong to
// this panel's conversation. When it does not, the field is left set and the normal list is shown.
// `_entradasDoAgora` relies on a true result here when it dereferences the task.
bool TarefasPainel::mostraAgente() const {
    if (!_agenteAberto) return false;
    const std::optional<Tarefa> t = _servicos.tarefas.porId(*_agenteAberto);
    return t && t->tipo == models::TipoTarefa::agente && (_todas || t->conversaId == _conversaId);
}

void TarefasPainel::_contar(const Contagens& n) {
    const tema::Cores& c = tema::atual().cores();
    // Listed in tab order, since the loop pairs the values with the tabs by index.
    const qsizetype valores[] = {n.agora, n.longa, n.historico, n.automacoes, n.paralelas};
    for (int i = 0; i < nomesDasAbas().size(); ++i) {
        const QString texto = textoDoContador(valores[i]);
        auto* atual = qobject_cast<QLabel*>(_abas->tabButton(i, QTabBar::RightSide));
        if (texto.isEmpty()) {
            if (atual) {
                // Taking the label off the tab bar hides it but does not delete it, so that is
                // done separately.
                _abas->setTabButton(i, QTabBar::RightSide, nullptr);
                atual->deleteLater();
            }
            continue;
        }
        if (!atual) {
            atual = new QLabel;
            atual->setObjectName(u"tarefas-contador-"_s + nomesDasAbas()[i]);
            atual->setTextFormat(Qt::PlainText);
            atual->setAlignment(Qt::AlignCenter);
            _abas->setTabButton(i, QTabBar::RightSide, atual);
        }
        // "Agora", at index 0, is the one badge in the primary colour.
        const QColor cor = i == 0 ? c.primaria : c.naSuperficieVariante;
        // The same badge is left as it is: a style sheet costs its polish.
        if (atual->text() == texto && atual->property("cor").value<QColor>() == cor) continue;
        atual->setProperty("cor", cor);
        atual->setText(texto);
        atual->setStyleSheet(u"QLabel { color: %1; background: %2; border-radius: 7px; padding: 0 5px; "
                             "font-size: 10px; font-weight: 600; }"_s.arg(
                                 tema::css(cor), tema::css(componentes::comAlfa(cor, 0.14))));
        // The size is measured with the style sheet's font already applied. The 12 px added to the
        // text hold the 5 px of padding on both sides plus 2 to spare, so a text 20 px wide gives
        // a badge of 32 by 16.
        atual->ensurePolished();
        atual->setFixedSize(atual->fontMetrics().horizontalAdvance(texto) + 12, 16);
    }
}

// Returns the callback that a section's header runs. It records the section as open or closed
// under its key and redraws. The open keys are part of the digest and of the identity of the rows
// that hold sections, and so the change gets past both checks and the row is built again.
std::function<void(bool)> TarefasPainel::_alternarSecao(QString chave) {
    return [this, chave](bool aberta) {
        if (aberta)
            _secoesAbertas.insert(chave);
        else
            _secoesAbertas.remove(chave);
        _redesenhar();
    };
}

// The single place where the panel reads its data. The steps depend on their order: read and
// group, count, compare the digest, store the snapshot in `_lidas`, fill the lists, restore the
// typing focus.
void TarefasPainel::_redesenhar() {
    const QList<Tarefa> daConta = _servicos.tarefas.daContaAtual();
    const QList<Message> mensagens = _mensagens();
    const std::optional<QString> id = _id();
    const QList<Tarefa> atuais = tarefasAtuaisParaConversa(daConta, id, _todas);
    const QList<Tarefa> historicas = tarefasHistoricasParaConversa(daConta, id, _todas);
    const QList<Message> agrupadas = execucoesAgrupadasParaConversa(mensagens, id, _todas);
    const QList<Message> legadas = execucoesLegadasIndexadasParaConversa(mensagens, id, _todas);
    qsizetype vivas = 0;
    for (const Message& m : agrupadas)
        if (execucaoEstaViva(m)) ++vivas;

    Contagens n;
    // With 2 active tasks, 5 grouped runs of which 1 is alive, 2 legacy copies and 3 ended tasks,
    // "Agora" shows 2 + 1 = 3 and "Histórico" shows 5 - 1 + 2 + 3 = 9.
    n.agora = atuais.size() + vivas;
    if (_todas) {
        for (const MissaoLonga& m : _servicos.missoes.tudo())
            if (objetivo_conversa::tarefaLongaVisivel(m.conversaId, _servicos.tarefas, _servicos.missoes)) ++n.longa;
        n.automacoes = _servicos.automacoes.todas().size();
    } else {
        n.longa = objetivo_conversa::tarefaLongaVisivel(_conversaId, _servicos.tarefas, _servicos.missoes) ? 1 : 0;
        n.automacoes = _servicos.automacoes.daConversa(_conversaId).size();
    }
    n.historico = agrupadas.size() - vivas + legadas.size() + historicas.size();
    // Tasks with a Git area are counted in any state, so the same task may also be part of the
    // count of "Agora" or of "Histórico".
    for (const Tarefa& t : daConta)
        if (t.areaGit && (_todas || t.conversaId == _conversaId)) ++n.paralelas;
    // The badges are updated before the digest is compared. The number of automations takes no
    // part in the digest, so a change in it alone would otherwise never reach its tab.
    _contar(n);

    // What the lists would show, as a digest; the same picture is not built again.
    size_t assinatura = qHashMulti(0, _expandida.value_or(QString()), _orientando.value_or(QString()),
                                   _agenteAberto.value_or(QString()), _geracaoDoAgente,
                                   QStringList(_secoesAbertas.values()).join(u','), Idioma::codigo());
    // Output and events go in by their size, which avoids reading long texts at each notice. The
    // digest covers the tasks of the whole account, so a change in another conversation may start
    // a rebuild here; the row keys then let the unchanged rows stay.
    for (const Tarefa& t : daConta)
        assinatura =
            qHashMulti(assinatura, t.id, t.instancia, int(t.estado), t.eventos.size(), t.tokensUsados,
                       t.orcamentoTokens, t.saida.size(), t.fim.value_or(0), t.titulo);
    for (const Message& m : agrupadas)
        assinatura = qHashMulti(assinatura, m.id, m.status, momentoDaExecucao(m), m.execucao->etapaEfetiva());
    for (const Message& m : legadas)
        assinatura = qHashMulti(assinatura, m.id, m.updatedAt);
    if (!_todas)
        if (const std::optional<PlanoEquipeAgentes> p =
                _servicos.equipes.porConversa(_conversaId))
            assinatura = qHashMulti(assinatura, json::texto(p->toJson()));
    for (const MissaoLonga& m : _servicos.missoes.tudo())
        assinatura = qHashMulti(assinatura, m.conversaId, m.atualizadaEm);
    // The second condition makes the first call build the long task page whatever the digest says.
    if (assinatura != _assinatura || !_corpoLonga) {
        _assinatura = assinatura;
        // The guidance field being typed in keeps its focus across the redraw.
        QWidget* foco = QApplication::focusWidget();
        // Looked at before the lists change, since the rebuild replaces the row that holds the
        // field and takes the focus with it.
        const bool digitando = foco && foco->objectName() == u"campo-orientacao"_s && isAncestorOf(foco);
        // Stored before the lists are filled: the runs' constructors and the delayed fill of the
        // other list read this snapshot later, when the local lists are gone.
        _lidas = Lidas{atuais, historicas, agrupadas, legadas};
        _mostrarListas(true);
        // Rows are normally built when the list lays itself out. Doing it now makes the new field
        // exist in time for the search below.
        if (digitando) _listaDoAgora->disporAgora();
        // In a conversation's panel the card is made once and stays. With `_todas` the set of
        // missions can change, so the page is built again at each new picture.
        if (!_corpoLonga || _todas) {
            componentes::tirarDaTela(_corpoLonga);
            _corpoLonga = _corpoDaLonga();
            _longa->insertWidget(0, _corpoLonga);
        }
        if (digitando)
            if (auto* campo = findChild<QPlainTextEdit*>(u"campo-orientacao"_s)) {
                // The new field was filled from `_orientacao`, which follows the typing, so the
                // text is already there; focus and cursor are what still has to be restored.
                campo->setFocus();
                campo->moveCursor(QTextCursor::End);
            }
    }
    _marcarFalhasVistas();
}

// Fills the list in view now and leaves the other for the next turn of the event loop, so a redraw
// shows its result sooner. If the page in front is neither of the two lists, "Agora" is the one
// filled first.
void TarefasPainel::_mostrarListas(bool soAVisivel) {
    const bool historicoNaTela = _paginas->currentWidget() == _listaDoHistorico;
    if (!soAVisivel || !historicoNaTela)
        _mostrarEntradas(_listaDoAgora, _agora, _entradasDoAgora(_lidas.atuais, _lidas.agrupadas));
    if (!soAVisivel || historicoNaTela)
        _mostrarEntradas(_listaDoHistorico, _historico,
                         _entradasDoHistorico(_lidas.historicas, _lidas.agrupadas, _lidas.legadas));
    // One delayed fill at a time is enough: it reads `_lidas` when it runs, so redraws that happen
    // in between are covered by the same timer.
    if (!soAVisivel || _outraPendente) return;
    _outraPendente = true;
    QTimer::singleShot(0, this, [this] {
        _outraPendente = false;
        const bool historicoNaTela = _paginas->currentWidget() == _listaDoHistorico;
        if (historicoNaTela)
            _mostrarEntradas(_listaDoAgora, _agora, _entradasDoAgora(_lidas.atuais, _lidas.agrupadas));
        else
            _mostrarEntradas(_listaDoHistorico, _historico,
                             _entradasDoHistorico(_lidas.historicas, _lidas.agrupadas, _lidas.legadas));
    });
}

void TarefasPainel::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // Made before it was shown (a layout shows it a moment later), it marks once on screen.
    _marcarFalhasVistas();
}

void TarefasPainel::_marcarFalhasVistas() {
    // A panel for all conversations has no single conversation whose failures could be marked as
    // seen.
    if (_todas) return;
    // After the frame that shows them, and only while the panel is on screen.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) _servicos.falhas.marcarVistas(_conversaId);
    });
}

// One key is open at a time across both lists, so opening a row closes the previous one. Tasks use
// their plain id and runs use "execucao-" plus the id, which keeps the two kinds apart in the same
// field.
void TarefasPainel::_alternar(const QString& chave) {
    if (_expandida == chave)
        _expandida.reset();
    else
        _expandida = chave;
    _redesenhar();
}

// A conversation's panel has one card for its own mission. The panel for all makes a card for each
// mission that passes the same visibility test used for the tab's count, so the cards and the
// badge agree, and shows a message if none passes.
QWidget* TarefasPainel::_corpoDaLonga() {
    auto* corpo = new QWidget;
    auto* v = new QVBoxLayout(corpo);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(tema::espaco::p);
    if (!_todas) {
        v->addWidget(new CartaoDaTarefaLonga(_conversaId, _servicos.provedores, nullptr,
                                             {_servicos.tarefas, _servicos.missoes, _servicos.avisos}));
        return corpo;
    }
    int n = 0;
    for (const MissaoLonga& m : _servicos.missoes.tudo()) {
        if (!objetivo_conversa::tarefaLongaVisivel(m.conversaId, _servicos.tarefas, _servicos.missoes)) continue;
        v->addWidget(new CartaoDaTarefaLonga(m.conversaId, _servicos.provedores, nullptr,
                                             {_servicos.tarefas, _servicos.missoes, _servicos.avisos}));
        ++n;
    }
    if (n == 0)
        v->addWidget(
            vazioDoPainel(idioma::t(u"Nenhuma tarefa longa em andamento."_s), u"sem-tarefa-longa-global"_s));
    return corpo;
}

namespace {

// What a task's row shows, as text: a row whose text changed is built anew.
// What an execution's row shows, as text.
QString versaoDaExecucao(const Message& m) {
    // The caller must pass a message that has a run record. The hash is written in base 36 just to
    // keep the key short.
    const ExecucaoDaTarefa& e = *m.execucao;
    return QString::number(qHashMulti(0, m.status, m.updatedAt, momentoDaExecucao(m), e.etapaEfetiva(),
                                      e.retomadaDisponivel(), e.pontoSeguro(), e.evidencias().size(),
                                      e.pendencias().join(u'|'), leitura_da_execucao::pedido(e)),
                           36);
}

// Hashes the fields that call for a new row. The elapsed time is not one of them, since a running
// task would otherwise get a new row at each redraw; the time shown is the one from when the row
// was built.
QString versaoDaTarefa(const Tarefa& t) {
    return QString::number(qHashMulti(0, t.instancia, int(t.estado), t.eventos.size(), t.tokensUsados,
                                      t.orcamentoTokens, t.saida.size(), t.fim.value_or(0),
                                      t.codigoDeSaida.value_or(-1), t.inicio, t.titulo, t.escopo, t.modelo),
                           36);
}

} // namespace

// Limits how many rows are built in one turn of the event loop. The first `kLinhasPorVolta` rows
// are built in full and the rest come back as empty placeholders whose constructors wait in
// `_adiadas`. If the list asks for three rows more than the limit, three are placeholders and
// `_completarAdiadas` fills them in later turns.
MensagemViva* TarefasPainel::_linhaDaLista(const EntradaDaLista& entrada) {
    // The timer is set with the first row of a turn even if nothing gets delayed, because it is
    // also what sets the counter back to 0.
    if (!_voltaAgendada) {
        _voltaAgendada = true;
        QTimer::singleShot(0, this, &TarefasPainel::_completarAdiadas);
    }
    if (_feitasNestaVolta < kLinhasPorVolta) {
        ++_feitasNestaVolta;
        return new MensagemViva(entrada.chave, entrada.construir());
    }
    auto* lugar = new QWidget;
    auto* v = new QVBoxLayout(lugar);
    v->setContentsMargins(0, 0, 0, 0);
    // At most the height of a closed row, so an expanded entry estimated at 260 holds 48 px until
    // its content arrives.
    lugar->setMinimumHeight(std::min(entrada.estimativa, 48));
    _adiadas.append({lugar, entrada.construir});
    return new MensagemViva(entrada.chave, lugar);
}

void TarefasPainel::_completarAdiadas() {
    // The flag and the counter are reset first, because building the rows below may lead back to
    // `_linhaDaLista`, which uses both.
    _voltaAgendada = false;
    _feitasNestaVolta = 0;
    while (!_adiadas.isEmpty() && _feitasNestaVolta < kLinhasPorVolta) {
        const auto [lugar, construir] = _adiadas.takeFirst();
        // A placeholder that no longer exists is passed over before the counter goes up, so it
        // takes nothing from the turn's limit.
        if (!lugar) continue;
        ++_feitasNestaVolta;
        // The placeholder's minimum height is lifted before the real row goes in; from here the
        // content decides the height.
        lugar->setMinimumHeight(0);
        lugar->layout()->addWidget(construir());
        // The row asks its list for its own height.
        lugar->updateGeometry();
    }
    // Asked again since a row built in the loop may already have set the next timer.
    if (!_adiadas.isEmpty() && !_voltaAgendada) {
        _voltaAgendada = true;
        QTimer::singleShot(0, this, &TarefasPainel::_completarAdiadas);
    }
}

std::function<QWidget*()> TarefasPainel::_construtorDaExecucao(const QString& id) {
    // Built from the execution the panel read last, looked up when the row comes into view (its
    // identity follows it).
    return [this, id]() -> QWidget* {
        // Legacy copies have a suffix in their ids, so looking through both lists for one id finds
        // at most the right kind. If a newer snapshot no longer has the run, an empty widget is
        // returned, because the callers place the result in a layout without testing it.
        for (const QList<Message>* lista : {&_lidas.agrupadas, &_lidas.legadas})
            for (const Message& m : *lista)
                if (m.id == id) return _execucaoPrincipal(m);
        return new QWidget;
    };
}

void TarefasPainel::_mostrarEntradas(ListaDeMensagens* lista, QList<EntradaDaLista>& destino,
                                     QList<EntradaDaLista> entradas) {
    QStringList chaves;
    chaves.reserve(entradas.size());
    for (const EntradaDaLista& e : std::as_const(entradas))
        chaves << e.chave;
    // Rows whose identity goes leave the screen at once, as a body taken down does (the list
    // deletes them later): nothing reads or shows a row of what changed.
    const QSet<QString> novas(chaves.cbegin(), chaves.cend());
    for (MensagemViva* linha : lista->construidas())
        if (!novas.contains(linha->idDaLinha())) componentes::tirarDaTela(linha);
    // The entries must be in place before `definirChaves`, because the list may then ask for rows
    // and heights by position, and those answers come from `destino`.
    destino = std::move(entradas);
    lista->definirChaves(chaves);
}

QList<TarefasPainel::EntradaDaLista> TarefasPainel::_entradasDoAgora(const QList<Tarefa>& atuais,
                                                                     const QList<Message>& agrupadas) {
    // Every row's identity carries what it shows and how it is shown (its section open, the
    // theme and language it was drawn in).
    const QString visual = u'#' + QString::number(_geracaoDoVisual) + Idioma::codigo();
    // One of three pictures results: the open worker alone, a message that nothing is running, or
    // the team's card followed by the live runs and the active tasks.
    QList<EntradaDaLista> r;
    if (mostraAgente()) {
        // The value is known to exist: `mostraAgente` has just found the same task.
        const Tarefa t = *_servicos.tarefas.porId(*_agenteAberto);
        // The number of messages is -1 until the transcript is loaded, which tells "not read yet"
        // apart from an empty transcript with 0. The draft of the guidance is not part of the key,
        // so typing does not rebuild the field under the cursor.
        const QString chave = u"painel-do-agente#"_s + t.id + u'#' + versaoDaTarefa(t) + u'#' +
                              QString::number(_geracaoDoAgente) + u'#' +
                              QString::number(_mensagensDoAgente ? _mensagensDoAgente->size() : -1) + u'#' +
                              QStringList(_secoesAbertas.values()).join(u',') + visual;
        r.append({chave, [this, t] { return _painelDoAgente(t); }, 600});
        return r;
    }
    QList<Message> execucoes;
    for (const Message& m : agrupadas)
        if (execucaoEstaViva(m)) execucoes << m;
    std::optional<PlanoEquipeAgentes> plano;
    // With `_todas` there is no single conversation to take a plan from, so the card is left out.
    if (!_todas) plano = _servicos.equipes.porConversa(_conversaId);
    if (atuais.isEmpty() && execucoes.isEmpty() && !plano) {
        r.append(
            {u"sem-tarefas"_s + visual,
             [] {
                 return vazioDoPainel(
                     idioma::t(u"Nada rodando agora. Quando a IA rodar algo demorado ou delegar uma frente a "
                               "outro trabalhador, acompanhe por aqui."_s),
                     u"sem-tarefas"_s);
             },
             80});
        return r;
    }
    if (plano) {
        const PlanoEquipeAgentes p = *plano;
        // The plan's whole JSON is hashed into the key, so any change in the plan makes a new
        // card.
        r.append({u"cartao-equipe#"_s + QString::number(qHash(json::texto(p.toJson()))) + u'#' +
                      QStringList(_secoesAbertas.values()).join(u',') + visual,
                  [this, p] { return _cartaoEquipe(p); }, 180});
    }
    const QString expandida = _expandida.value_or(QString());
    for (const Message& m : execucoes)
        r.append({u"execucao#"_s + m.id + u'#' + versaoDaExecucao(m) + u'#' +
                      (expandida == u"execucao-"_s + m.id ? u"1"_s : u"0"_s) + visual,
                  _construtorDaExecucao(m.id), 48});
    // A row is built from the task as it is when it comes into view (its identity follows).
    for (const Tarefa& t : atuais) {
        const QString id = t.id;
        // For example, id "a1" with version "k3f", expanded and not being guided, in generation 2
        // and Portuguese, gives "tarefa#a1#k3f#10#2pt". Closing the row turns "10" into "00", and
        // the list sees a new row in place of the old.
        r.append({u"tarefa#"_s + id + u'#' + versaoDaTarefa(t) + u'#' + (expandida == id ? u"1"_s : u"0"_s) +
                      (_orientando == id ? u"1"_s : u"0"_s) + visual,
                  [this, id]() -> QWidget* {
                      // The task may be gone by the time its row comes into view; an empty widget
                      // then takes its place until the next redraw drops the entry.
                      const std::optional<Tarefa> agora = _servicos.tarefas.porId(id);
                      return agora ? _linhaDaTarefa(*agora) : new QWidget;
                  },
                  expandida == id ? 260 : 48});
    }
    return r;
}

// Builds the row of an active task from its state and from the two fields that say whether it is
// open or being guided. The click handlers hold the id and not the task, so they act on whatever
// the task is at the time of the click.
QWidget* TarefasPainel::_linhaDaTarefa(const Tarefa& t) {
    const tema::Cores& c = tema::atual().cores();
    const QString id = t.id;
    const bool agente = t.tipo == models::TipoTarefa::agente;
    const bool expandida = _expandida == id;
    const bool orientando = _orientando == id;
    QList<QWidget*> acoes;
    // Any running task can be stopped, but of the paused ones only a worker. Pausing and resuming
    // below are offered to workers alone.
    if (t.estado == models::EstadoTarefa::rodando || (agente && t.estado == models::EstadoTarefa::pausada))
        acoes << botaoDaLinhaDoPainel(
            u"parar"_s, idioma::t(u"Parar"_s), u"acao-parar"_s,
            [id, &tarefas = _servicos.tarefas] { assincrono::soltar(tarefas.parar(id), u"[tarefas] "_s); },
            c.erro);
    QList<QWidget*> aoPassar;
    if (agente && t.estado == models::EstadoTarefa::rodando)
        aoPassar << botaoDaLinhaDoPainel(
            u"pausa"_s, idioma::t(u"Pausar"_s), u"acao-pausar"_s,
            [id, &tarefas = _servicos.tarefas] { assincrono::soltar(tarefas.pausar(id), u"[tarefas] "_s); });
    if (agente && t.estado == models::EstadoTarefa::pausada)
        aoPassar << botaoDaLinhaDoPainel(
            u"play"_s, idioma::t(u"Retomar"_s), u"acao-retomar"_s,
            [id, &tarefas = _servicos.tarefas] { assincrono::soltar(tarefas.retomar(id), u"[tarefas] "_s); });
    aoPassar << botaoDaLinhaDoPainel(expandida ? u"comprimir"_s : u"expandir"_s,
                                     idioma::t(expandida ? u"Esconder saída"_s : u"Ver saída"_s),
                                     u"acao-saida"_s, [this, id] { _alternar(id); });
    QWidget* detalhe = nullptr;
    // Guiding and expanding are independent: the field can appear without the details, and with
    // both set it stands above them.
    if (expandida || orientando) {
        detalhe = new QWidget;
        auto* dv = new QVBoxLayout(detalhe);
        dv->setContentsMargins(0, 0, 0, 0);
        if (orientando) dv->addWidget(_campoDeOrientacao(t));
        if (expandida) dv->addWidget(_detalhes(t, orientando));
    }
    const bool falha = falhou(t);
    auto* linha = new LinhaSlimDeTarefa(
        iconeDaTarefaNoPainel(t), t.titulo, metaDaTarefa(t, rotuloDoEstado(t)),
        falha ? std::optional<QColor>(visualDaTarefaNoPainel(t).cor) : std::nullopt, expandida,
        [this, id, agente] {
            // A tap on a worker opens its transcript and a tap on a command opens its output in
            // place. The output button does the latter for both.
            if (agente)
                abrirAgente(id);
            else
                _alternar(id);
        },
        acoes, aoPassar, detalhe);
    linha->setObjectName(u"tarefa-"_s + id);
    return linha;
}

QWidget* TarefasPainel::_campoDeOrientacao(const Tarefa& t) {
    const QString id = t.id;
    auto* caixa = new QWidget;
    auto* h = new QHBoxLayout(caixa);
    h->setContentsMargins(28, 2, 0, 2);
    auto* campo = new QPlainTextEdit;
    campo->setObjectName(u"campo-orientacao"_s);
    campo->setPlaceholderText(idioma::t(u"Corrija o rumo ou acrescente uma instrução…"_s));
    // Filled before textChanged is connected, so restoring the draft does not count as typing.
    campo->setPlainText(_orientacao);
    campo->moveCursor(QTextCursor::End);
    const int linha = campo->fontMetrics().lineSpacing();
    // The field grows from one line to three: with 15 px per line, from 29 to 59 px.
    campo->setMinimumHeight(linha + 14);
    campo->setMaximumHeight(3 * linha + 14);
    connect(campo, &QPlainTextEdit::textChanged, this, [this, campo] { _orientacao = campo->toPlainText(); });
    new EnterEnvia(campo, [this, id] { assincrono::soltar(enviarOrientacao(id), u"[tarefas] "_s); });
    h->addWidget(campo, 1);
    auto* enviar = botaoDaLinhaDoPainel(
        u"seta_cima"_s, idioma::t(u"Enviar orientação"_s), u"enviar-orientacao"_s,
        [this, id] { assincrono::soltar(enviarOrientacao(id), u"[tarefas] "_s); },
        tema::atual().cores().naPrimaria);
    enviar->setAutoRaise(false);
    enviar->setStyleSheet(u"QToolButton { background: %1; border-radius: 13px; border: none; }"_s.arg(
        tema::css(tema::atual().cores().primaria)));
    h->addWidget(enviar, 0, Qt::AlignBottom);
    // The field is not on screen yet while it is being built, so the focus is asked for in the
    // next turn. Tied to the field, the call is dropped if another redraw removes it first.
    QTimer::singleShot(0, campo, [campo] { campo->setFocus(); });
    return caixa;
}

// Sends the draft to a worker and, if it is accepted, closes the field and opens the task's
// details. The id is taken by value because the coroutine outlives the call that started it, and a
// reference could be left without its string while it waits.
QCoro::Task<> TarefasPainel::enviarOrientacao(QString tarefaId) {
    const QString texto = _orientacao.trimmed();
    if (texto.isEmpty()) co_return;
    // The panel may be closed during the wait. After it, no member may be touched until this
    // pointer has been tested.
    QPointer<TarefasPainel> eu = this;
    const bool ok = co_await _servicos.tarefas.orientar(tarefaId, texto);
    if (!eu) co_return;
    // On failure the draft and the open field are left alone, so the text can be sent again.
    if (!ok) {
        AvisoNoTopo::avisarNoTopo(this, idioma::t(u"Não foi possível orientar este trabalhador."_s));
        co_return;
    }
    _orientando.reset();
    _orientacao.clear();
    _expandida = tarefaId;
    // The field under a worker's transcript is emptied by hand: its row's key does not contain the
    // draft, so the redraw may keep the same field with the text just sent. The blocker spares a
    // needless pass through the textChanged handler.
    if (auto* campo = findChild<QPlainTextEdit*>(u"campo-orientacao-agente"_s)) {
        const QSignalBlocker b(campo);
        campo->clear();
    }
    _redesenhar();
}

// Builds the card under an open row. `orientando` just tells the guide button which way to switch:
// close the field if it is open, or open it for this task. The history passes false, and there the
// button does not appear because its tasks are not active.
QWidget* TarefasPainel::_detalhes(const Tarefa& t, bool orientando) {
    const tema::Cores& c = tema::atual().cores();
    auto* caixa = cartaoDoPainel(u"detalhes"_s);
    auto* v = new QVBoxLayout(caixa);
    v->setContentsMargins(10, 8, 10, 8);
    v->setSpacing(6);
    QList<QWidget*> chips{
        chipDoPainel(u"alca"_s, idioma::t(u"Escopo"_s), t.escopo.isEmpty() ? u"—"_s : t.escopo),
        chipDoPainel(u"grafico"_s, idioma::t(u"Tokens usados"_s), tokensDaTarefaNoPainel(t))};
    // Counts the inherited permissions whose value is "permitir"; the chip shows that number and
    // not the total.
    int permitidas = 0;
    for (const QString& valor : t.permissoesHerdadas)
        if (valor == u"permitir"_s) ++permitidas;
    chips << chipDoPainel(u"escudo"_s, idioma::t(u"Permissões"_s), QString::number(permitidas));
    if (t.perfilAgente)
        chips << chipDoPainel(u"usuario_verificado"_s, idioma::t(u"Perfil"_s), t.perfilAgente->nome);
    v->addWidget(faixaDeChipsDoPainel(chips));
    if (t.tipo == models::TipoTarefa::agente && tarefaAtivaNoPainel(t)) {
        const QString id = t.id;
        auto* orientar = new QToolButton;
        orientar->setObjectName(u"orientar-trabalhador"_s);
        orientar->setAutoRaise(true);
        orientar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        orientar->setIcon(recursos::iconeDaInterface(u"rota"_s, c.primaria));
        orientar->setText(idioma::t(u"Orientar trabalhador"_s));
        connect(orientar, &QToolButton::clicked, this, [this, id, orientando] {
            if (orientando)
                _orientando.reset();
            else
                _orientando = id;
            // The draft is shared by all guidance fields, so it is emptied when one is opened or
            // closed. Otherwise a text begun for one worker would show up in the field of the
            // next.
            _orientacao.clear();
            _redesenhar();
        });
        v->addWidget(orientar, 0, Qt::AlignLeft);
    }
    if (!t.eventos.isEmpty()) {
        v->addWidget(
            componentes::textoSimples(idioma::t(u"Eventos recentes"_s), 11, c.naSuperficieVariante, true));
        // The last eight events, oldest first: with 20 events the loop goes from index 12 to 19,
        // and with 5 it starts at 0.
        const qsizetype inicio = std::max<qsizetype>(0, t.eventos.size() - 8);
        for (qsizetype i = inicio; i < t.eventos.size(); ++i) {
            const EventoTarefa& e = t.eventos[i];
            auto* h = new QHBoxLayout;
            h->setSpacing(6);
            h->addWidget(
                componentes::iconeFixo(iconeDoEventoNoPainel(e.tipo), corDoEventoNoPainel(e.tipo), 14), 0,
                Qt::AlignTop);
            auto* rotulo = new RotuloLimitado(rotuloDoEvento(e.tipo, e.rotulo, e.detalhe), 2);
            rotulo->setObjectName(u"evento"_s);
            rotulo->setStyleSheet(componentes::estiloDeTextoSimples(11, c.naSuperficie));
            h->addWidget(rotulo, 1);
            v->addLayout(h);
        }
    }
    if (!t.saida.isEmpty()) {
        auto* saida = new QPlainTextEdit;
        saida->setObjectName(u"saida-da-tarefa"_s);
        saida->setReadOnly(true);
        saida->setPlainText(t.saida);
        saida->setMaximumHeight(180);
        saida->setStyleSheet(u"QPlainTextEdit { background: #171B23; color: #D1D5DB; border: none; "
                             "border-radius: 6px; font-family: monospace; font-size: 11px; }"_s);
        // Scrolled to the end twice. The scroll range depends on the height the layout gives the
        // field, which is not settled yet, so the delayed call repeats the step once it is.
        saida->verticalScrollBar()->setValue(saida->verticalScrollBar()->maximum());
        QTimer::singleShot(0, saida, [saida] {
            saida->verticalScrollBar()->setValue(saida->verticalScrollBar()->maximum());
        });
        v->addWidget(saida);
    }
    return caixa;
}

// Draws a run, live, ended or legacy, in the same slim row as a task. The state falls into exactly
// one of four cases (alive, failed, finished, interrupted), and icon, label and colour all follow
// from it.
QWidget* TarefasPainel::_execucaoPrincipal(const Message& m) {
    const tema::Cores& c = tema::atual().cores();
    const ExecucaoDaTarefa& e = *m.execucao;
    const QString etapa = leitura_da_execucao::etapaEfetiva(e);
    const bool viva = execucaoEstaViva(m);
    const bool concluida = etapa == u"concluida"_s || etapa == u"desfeita"_s;
    const bool falha = etapa == u"falhou"_s;
    // Interrupted is whatever is left over. It includes a stage such as "bloqueada", and a stage
    // still in progress whose message is no longer streaming.
    const bool interrompida = !viva && !concluida && !falha;
    const QString chave = u"execucao-"_s + m.id;
    const bool expandida = _expandida == chave;
    EntradasDoIconeDeAtividade ie;
    ie.tamanho = 20;
    if (viva) {
        ie.ferramenta = u"validar_projeto"_s;
        ie.rodando = true;
    } else if (falha) {
        ie.erro = true;
    } else if (concluida) {
        ie.icone = u"listaMarcada"_s;
        ie.cor = kVerdeDoPainel;
    } else {
        ie.icone = u"pausaCirculo"_s;
        ie.cor = kAmbarDoPainel;
    }
    QString textoDaEtapa;
    // An interrupted run whose stage is still in progress would otherwise read as if it were
    // working, so the label says that it stopped or can be resumed. A blocked run keeps its own
    // stage label.
    if (interrompida && contexto_conversa::etapaEmCurso(etapa))
        textoDaEtapa = idioma::t(e.retomadaDisponivel() ? u"Execução pronta para retomar"_s
                                                        : u"Parou antes de terminar"_s);
    else
        textoDaEtapa = contexto_conversa::rotuloDaEtapa(etapa);
    std::optional<QColor> cor;
    if (falha) cor = c.erro;
    if (interrompida) cor = kAmbarDoPainel;
    QWidget* detalhe = nullptr;
    if (expandida) {
        detalhe = new QWidget;
        auto* dv = new QVBoxLayout(detalhe);
        // The left margin lines the detail up with the title: 6 px of bar margin, the 20 px icon
        // and 8 px of spacing make 34.
        dv->setContentsMargins(34, 0, 6, 4);
        dv->setSpacing(4);
        const auto linha = [&](const QString& icone, const QString& rotulo, const QString& valor,
                               const QColor& cor) {
            auto* h = new QHBoxLayout;
            h->setSpacing(6);
            h->addWidget(componentes::iconeFixo(icone, cor, 14), 0, Qt::AlignTop);
            auto* l = new RotuloLimitado(rotulo + u" · "_s + valor, 3);
            l->setStyleSheet(componentes::estiloDeTextoSimples(11.5, c.naSuperficie));
            h->addWidget(l, 1);
            dv->addLayout(h);
        };
        // Empty parts get no line, so a run without a checkpoint, evidence or pending items opens
        // with an empty detail.
        if (!e.pontoSeguro().trimmed().isEmpty())
            linha(u"fixar"_s, idioma::t(u"Último checkpoint"_s), e.pontoSeguro(), c.primaria);
        if (!e.evidencias().isEmpty())
            linha(u"listaMarcada"_s, idioma::t(u"Evidências"_s), QString::number(e.evidencias().size()),
                  c.naSuperficieVariante);
        if (!e.pendencias().isEmpty())
            linha(u"erro"_s, idioma::t(u"Pendências"_s), e.pendencias().join(u'\n'), kAmbarDoPainel);
    }
    auto* botao = botaoDaLinhaDoPainel(expandida ? u"comprimir"_s : u"expandir"_s,
                                       idioma::t(expandida ? u"Recolher"_s : u"Detalhes"_s),
                                       u"acao-detalhes"_s, [this, chave] { _alternar(chave); });
    auto* linha = new LinhaSlimDeTarefa(
        new IconeDeAtividade(ie), leitura_da_execucao::pedido(e),
        textoDaEtapa + u" · "_s + horario(m.updatedAt), cor, expandida, [this, chave] { _alternar(chave); },
        {}, {botao}, detalhe);
    linha->setObjectName(u"tarefa-principal-"_s + m.id);
    return linha;
}

// Merges ended runs, legacy copies and ended tasks into one list by time. The local records point
// into the given lists for the sorting, but the constructors returned hold ids, because a row may
// be built after those lists have been replaced.
QList<TarefasPainel::EntradaDaLista> TarefasPainel::_entradasDoHistorico(const QList<Tarefa>& historicas,
                                                                         const QList<Message>& agrupadas,
                                                                         const QList<Message>& legadas) {
    const QString visual = u'#' + QString::number(_geracaoDoVisual) + Idioma::codigo();
    // Pointers into the lists given, which outlive this.
    struct Entrada {
        const Message* mensagem = nullptr;
        qint64 momento = 0;
        const Tarefa* tarefa = nullptr;
    };
    QList<Entrada> entradas;
    for (const Message& m : agrupadas)
        if (!execucaoEstaViva(m)) entradas.append({&m, momentoDaExecucao(m), nullptr});
    for (const Message& m : legadas)
        entradas.append({&m, momentoDaExecucao(m), nullptr});
    bool temTarefa = false;
    for (const Tarefa& t : historicas) {
        // A task takes its place by the time it ended, or by its start if no end was recorded.
        entradas.append({nullptr, t.fim.value_or(t.inicio), &t});
        temTarefa = true;
    }
    // Entries with the same moment stay in the order they were added: runs, then legacy copies,
    // then tasks.
    std::stable_sort(entradas.begin(), entradas.end(),
                     [](const Entrada& a, const Entrada& b) { return a.momento > b.momento; });
    QList<EntradaDaLista> r;
    if (entradas.isEmpty()) {
        r.append({u"sem-historico"_s + visual,
                  [] { return vazioDoPainel(idioma::t(u"Nada por aqui ainda."_s), u"sem-historico"_s); },
                  80});
        return r;
    }
    // The clearing row appears when at least one task is listed. The button acts on the task
    // service and has no effect on runs, so a history of runs alone does not offer it.
    if (temTarefa)
        r.append({u"limpar-terminadas"_s + visual,
                  [this] {
                      auto* linha = new QWidget;
                      auto* h = new QHBoxLayout(linha);
                      h->setContentsMargins(0, 0, 0, 0);
                      h->addStretch(1);
                      auto* limpar = new QToolButton;
                      limpar->setObjectName(u"limpar-terminadas"_s);
                      limpar->setAutoRaise(true);
                      limpar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                      limpar->setIcon(
                          recursos::iconeDaInterface(u"lixeira"_s, tema::atual().cores().primaria));
                      limpar->setText(idioma::t(u"Limpar terminadas"_s));
                      limpar->setCursor(Qt::PointingHandCursor);
                      // A conversation's panel clears what it lists: the ended commands of other
                      // conversations, which it does not show, stay.
                      connect(limpar, &QToolButton::clicked, this, [this] {
                          _servicos.tarefas.limparTerminadas(_todas ? std::nullopt
                                                                    : std::optional(_conversaId.trimmed()));
                      });
                      h->addWidget(limpar);
                      return linha;
                  },
                  32});
    const QString expandida = _expandida.value_or(QString());
    for (const Entrada& e : std::as_const(entradas)) {
        if (e.mensagem) {
            const Message& m = *e.mensagem;
            r.append({u"execucao#"_s + m.id + u'#' + versaoDaExecucao(m) + u'#' +
                          (expandida == u"execucao-"_s + m.id ? u"1"_s : u"0"_s) + visual,
                      _construtorDaExecucao(m.id), 48});
        } else {
            // Built from the task as it is when it comes into view (its identity follows).
            const QString id = e.tarefa->id;
            // The key takes the version from the task as listed, while the constructor reads the
            // task again when the row is built. If the two differ by then, the change also leads
            // to a redraw and a new key.
            r.append({u"historico#"_s + id + u'#' + versaoDaTarefa(*e.tarefa) + u'#' +
                          (expandida == id ? u"1"_s : u"0"_s) + visual,
                      [this, id]() -> QWidget* {
                          const std::optional<Tarefa> agora = _servicos.tarefas.porId(id);
                          return agora ? _tarefaHistorica(*agora) : new QWidget;
                      },
                      expandida == id ? 260 : 48});
        }
    }
    return r;
}

// Like `_linhaDaTarefa`, but with nothing to stop, pause or guide, and with the start time added.
// The detail is built just for an open row, so a long history does not pay for details out of
// sight.
QWidget* TarefasPainel::_tarefaHistorica(const Tarefa& t) {
    const QString id = t.id;
    const bool agente = t.tipo == models::TipoTarefa::agente;
    const bool expandida = _expandida == id;
    auto* botao = botaoDaLinhaDoPainel(expandida ? u"comprimir"_s : u"expandir"_s,
                                       idioma::t(expandida ? u"Esconder saída"_s : u"Ver saída"_s),
                                       u"acao-saida"_s, [this, id] { _alternar(id); });
    const bool falha = falhou(t);
    auto* linha = new LinhaSlimDeTarefa(
        iconeDaTarefaNoPainel(t), t.titulo, metaDaTarefa(t, rotuloDoEstado(t)) + u" · "_s + horario(t.inicio),
        falha ? std::optional<QColor>(visualDaTarefaNoPainel(t).cor) : std::nullopt, expandida,
        [this, id, agente] {
            if (!agente) {
                _alternar(id);
                return;
            }
            abrirAgente(id);
            // The worker is shown on "Agora": that tab comes forward.
            _abas->setCurrentIndex(0);
        },
        {}, {botao}, expandida ? _detalhes(t, false) : nullptr);
    linha->setObjectName(u"historico-"_s + id);
    return linha;
}

void TarefasPainel::abrirAgente(const QString& tarefaId) {
    _agenteAberto = tarefaId;
    // Emptied at once so that the previous worker's messages never appear under the new one's
    // title. The generation goes up before the load starts, because the load remembers the
    // generation it began with and is discarded if that has changed.
    _mensagensDoAgente.reset();
    ++_geracaoDoAgente;
    _carregarAgente();
    _redesenhar();
}

void TarefasPainel::fecharAgente() {
    _agenteAberto.reset();
    _mensagensDoAgente.reset();
    // Makes a load still under way useless: its generation no longer matches, and its messages are
    // dropped when they arrive.
    ++_geracaoDoAgente;
    _redesenhar();
}

// Reads the open worker's messages with one load at a time. A call during a load just leaves a
// note in `_recarregar`, and the load starts again when it ends. Say A is loading in generation 1
// and B is opened: the generation is 2 when A's messages arrive, so they are dropped, and the
// noted repeat reads B.
void TarefasPainel::_carregarAgente() {
    if (!_agenteAberto) return;
    if (_carregando) {
        _recarregar = true;
        return;
    }
    const std::optional<Tarefa> t = _servicos.tarefas.porId(*_agenteAberto);
    // Returns before `_carregando` is set. Setting it first would leave every later load waiting
    // for one that never began.
    if (!t) return;
    _carregando = true;
    const quint64 geracao = _geracaoDoAgente;
    QPointer<TarefasPainel> eu = this;
    // The lambda captures nothing and gets all it needs as parameters. A coroutine copies its
    // parameters into its own frame, while captures belong to the lambda object, which is gone at
    // the end of this statement although the coroutine may still be waiting.
    [](QPointer<TarefasPainel> eu, Tarefa t, quint64 geracao,
       TrabalhadoresDaConversa* trabalhadores) -> QCoro::Task<> {
        QList<Message> lidas = co_await trabalhadores->mensagensDoTrabalhador(t);
        if (!eu) co_return;
        eu->_carregando = false;
        if (geracao == eu->_geracaoDoAgente && eu->_agenteAberto == t.id) {
            eu->_mensagensDoAgente = std::move(lidas);
            // The messages are not part of the digest, so without the reset the redraw would find
            // the same picture and never show them.
            eu->_assinatura.reset();
            eu->_agendarRedesenho();
        }
        // The note is cleared before the new load starts, so that a request made during that load
        // is kept and not wiped out.
        if (std::exchange(eu->_recarregar, false)) eu->_carregarAgente();
    }(eu, *t, geracao, &_servicos.trabalhadores);
}

// Builds the whole view of an open worker as a single list row: a bar with the way back and the
// controls, the chips, the messages, the diary and, while the task is active, a field to guide it.
// `mostraAgente` lets just workers reach this point, so the buttons test the state and not the
// type.
QWidget* TarefasPainel::_painelDoAgente(const Tarefa& t) {
    const tema::Cores& c = tema::atual().cores();
    const VisualDaTarefaNoPainel vis = visualDaTarefaNoPainel(t);
    const QString id = t.id;
    auto* painel = new QWidget;
    painel->setObjectName(u"painel-do-agente"_s);
    auto* v = new QVBoxLayout(painel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);

    auto* barra = new QFrame;
    barra->setObjectName(u"barra-do-agente"_s);
    barra->setStyleSheet(u"QFrame#barra-do-agente { background: %1; border-bottom: 1px solid %2; }"_s.arg(
        tema::css(c.superficie), tema::css(c.divisor)));
    auto* h = new QHBoxLayout(barra);
    h->setContentsMargins(2, 4, 2, 4);
    h->setSpacing(6);
    auto* voltar = botaoDaLinhaDoPainel(u"voltar"_s, idioma::t(u"Voltar"_s), u"voltar-lista-agentes"_s,
                                        [this] { fecharAgente(); });
    h->addWidget(voltar);
    h->addWidget(componentes::iconeFixo(vis.icone, vis.cor, 16));
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    auto* titulo = new RotuloLimitado(t.titulo, 1);
    titulo->setObjectName(u"titulo-do-agente"_s);
    titulo->setStyleSheet(componentes::estiloDeTextoSimples(13, c.naSuperficie, true));
    textos->addWidget(titulo);
    QString sub =
        idioma::t(u"Agente auxiliar"_s) + u" · "_s + rotuloDoEstado(t) + u" · "_s + tempo(t.duracaoMs());
    if (!t.modelo.isEmpty()) sub += u" · "_s + t.modelo;
    auto* subtitulo = new RotuloLimitado(sub, 1);
    subtitulo->setObjectName(u"subtitulo-do-agente"_s);
    subtitulo->setStyleSheet(componentes::estiloDeTextoSimples(10.5, vis.cor));
    textos->addWidget(subtitulo);
    h->addLayout(textos, 1);
    // Adds the button to the bar itself, so the order of the calls below is the order on screen.
    const auto botaoGrande = [&](const QString& icone, const QString& dica, const QString& nome,
                                 std::function<void()> acao, std::optional<QColor> cor = std::nullopt) {
        QToolButton* b = botaoDaLinhaDoPainel(icone, dica, nome, std::move(acao), cor);
        b->setIconSize(QSize(18, 18));
        b->setFixedSize(30, 30);
        h->addWidget(b);
    };
    if (t.estado == models::EstadoTarefa::rodando)
        botaoGrande(
            u"pausa"_s, idioma::t(u"Pausar"_s), u"agente-pausar"_s,
            [id, &tarefas = _servicos.tarefas] { assincrono::soltar(tarefas.pausar(id), u"[tarefas] "_s); });
    if (t.estado == models::EstadoTarefa::pausada)
        botaoGrande(
            u"play"_s, idioma::t(u"Retomar"_s), u"agente-retomar"_s,
            [id, &tarefas = _servicos.tarefas] { assincrono::soltar(tarefas.retomar(id), u"[tarefas] "_s); });
    if (tarefaAtivaNoPainel(t))
        botaoGrande(
            u"parar"_s, idioma::t(u"Parar"_s), u"agente-parar"_s,
            [id, &tarefas = _servicos.tarefas] { assincrono::soltar(tarefas.parar(id), u"[tarefas] "_s); },
            c.erro);
    v->addWidget(barra);

    // The transcript: chips, the messages with text, then the diary.
    QList<QWidget*> chips{
        chipDoPainel(u"alca"_s, idioma::t(u"Escopo"_s), t.escopo),
        chipDoPainel(u"grafico"_s, idioma::t(u"Tokens usados"_s), tokensDaTarefaNoPainel(t))};
    if (t.perfilAgente)
        chips << chipDoPainel(u"usuario_verificado"_s, idioma::t(u"Perfil"_s), t.perfilAgente->nome);
    auto* eventos = componentes::textoSimples(
        QString::number(t.eventos.size()) + u" "_s + idioma::t(u"eventos"_s), 10.5, c.primaria, true);
    eventos->setObjectName(u"contagem-de-eventos"_s);
    eventos->setStyleSheet(eventos->styleSheet() +
                           u"QLabel { background: %1; border-radius: 10px; padding: 2px 8px; }"_s.arg(
                               tema::css(componentes::comAlfa(c.primaria, 0.12))));
    chips << eventos;
    v->addWidget(faixaDeChipsDoPainel(chips));

    int mostradas = 0;
    for (const Message& m : _mensagensDoAgente.value_or(QList<Message>())) {
        const QString texto = m.text();
        // Messages without visible text are skipped before they are counted, so a transcript made
        // up of those alone still shows the waiting text.
        if (texto.trimmed().isEmpty()) continue;
        ++mostradas;
        const bool pessoa = m.role == u"user"_s;
        auto* autor = componentes::textoSimples(
            pessoa ? idioma::t(u"Orientação"_s) : (m.model.isEmpty() ? idioma::t(u"Agente"_s) : m.model),
            10.5, pessoa ? c.primaria : c.naSuperficieVariante, true);
        autor->setObjectName(u"autor-do-agente"_s);
        v->addWidget(autor);
        if (pessoa) {
            // What the person wrote, as written.
            auto* corpo = componentes::textoSimples(texto, 12.5, c.naSuperficie);
            corpo->setObjectName(u"mensagem-do-agente"_s);
            corpo->setWordWrap(true);
            corpo->setTextInteractionFlags(Qt::TextSelectableByMouse);
            v->addWidget(corpo);
            continue;
        }
        // The agent writes markdown: drawn as the chat draws an answer, compact.
        markdown::EstiloDoMarkdown estilo = markdown::EstiloDoMarkdown::daDensidade(true);
        estilo.tamanhoDoCorpo = 12.5;
        estilo.corDoTexto = c.naSuperficie;
        estilo.corDeLink = c.primaria;
        auto* corpo = new markdown::VistaMarkdown(texto, estilo, {});
        corpo->setObjectName(u"mensagem-do-agente"_s);
        v->addWidget(corpo);
    }
    // Covers a transcript that has not been loaded as well as one with nothing to show. The
    // spinner appears for a running task only; a paused or ended one gets the text alone.
    if (mostradas == 0) {
        if (t.estado == models::EstadoTarefa::rodando) {
            QWidget* giro = componentes::girador(20, 2.0);
            giro->setObjectName(u"girador-do-agente"_s);
            v->addWidget(giro, 0, Qt::AlignHCenter);
        }
        v->addWidget(vazioDoPainel(idioma::t(u"O agente está preparando o primeiro retorno."_s),
                                   u"agente-preparando"_s));
    }
    if (!t.eventos.isEmpty()) {
        const QList<EventoTarefa> ev = t.eventos;
        v->addWidget(secaoDoPainel(
            u"diario-do-agente"_s, u"listaMarcada"_s,
            idioma::t(u"Diário do agente"_s) + u" · "_s + QString::number(ev.size()),
            _secoesAbertas.contains(u"diario"_s), _alternarSecao(u"diario"_s), [ev, &c] {
                auto* lista = new QWidget;
                auto* lv = new QVBoxLayout(lista);
                lv->setContentsMargins(4, 0, 4, 0);
                lv->setSpacing(3);
                // The last 30 events, newest first: with 45 events the loop goes from index 44
                // down to 15. The card in `_detalhes` lists its events the other way round.
                for (qsizetype i = ev.size() - 1; i >= std::max<qsizetype>(0, ev.size() - 30); --i) {
                    const EventoTarefa& e = ev[i];
                    auto* linha = new QWidget;
                    linha->setObjectName(u"evento-do-diario"_s);
                    auto* lh = new QHBoxLayout(linha);
                    lh->setContentsMargins(0, 0, 0, 0);
                    lh->setSpacing(6);
                    lh->addWidget(componentes::iconeFixo(iconeDoEventoNoPainel(e.tipo),
                                                         corDoEventoNoPainel(e.tipo), 14));
                    auto* r = new RotuloLimitado(rotuloDoEvento(e.tipo, e.rotulo, e.detalhe), 2);
                    r->setObjectName(u"evento"_s);
                    r->setStyleSheet(componentes::estiloDeTextoSimples(11, c.naSuperficie));
                    lh->addWidget(r, 1);
                    lh->addWidget(componentes::textoSimples(horario(e.quando), 9.5, c.naSuperficieVariante));
                    lv->addWidget(linha);
                }
                return lista;
            }));
    }
    // Takes up the spare height, so the footer stays at the bottom of a short transcript.
    v->addStretch(1);

    if (tarefaAtivaNoPainel(t)) {
        auto* rodape = new QWidget;
        rodape->setObjectName(u"rodape-do-agente"_s);
        auto* rh = new QHBoxLayout(rodape);
        rh->setContentsMargins(0, 4, 0, 4);
        auto* campo = new QPlainTextEdit;
        campo->setObjectName(u"campo-orientacao-agente"_s);
        campo->setPlaceholderText(idioma::t(u"Oriente este agente…"_s));
        // This field shares `_orientacao` with the one in the task rows, and both send through
        // `enviarOrientacao`. The height runs from one line to four: at 15 px per line, from 29 to
        // 74 px.
        campo->setPlainText(_orientacao);
        const int altura = campo->fontMetrics().lineSpacing();
        campo->setMinimumHeight(altura + 14);
        campo->setMaximumHeight(4 * altura + 14);
        campo->setStyleSheet(
            u"QPlainTextEdit { border: 1px solid %1; border-radius: 18px; padding: 4px 10px; }"_s.arg(
                tema::css(c.contornoVariante)));
        connect(campo, &QPlainTextEdit::textChanged, this,
                [this, campo] { _orientacao = campo->toPlainText(); });
        rh->addWidget(campo, 1);
        auto* enviar = botaoDaLinhaDoPainel(
            u"seta_cima"_s, idioma::t(u"Enviar orientação"_s), u"enviar-orientacao-agente"_s,
            [this, id] { assincrono::soltar(enviarOrientacao(id), u"[tarefas] "_s); }, c.naPrimaria);
        enviar->setStyleSheet(u"QToolButton { background: %1; border-radius: 13px; border: none; }"_s.arg(
            tema::css(c.primaria)));
        rh->addWidget(enviar, 0, Qt::AlignBottom);
        v->addWidget(rodape);
    }
    return painel;
}

// Draws the team's plan: a count with a progress bar, one line for each front, and two sections
// for the final text and the messages. It works on the copy of the plan that the entry captured,
// not on the coordinator's current one; a change brings a new entry with a new key.
QWidget* TarefasPainel::_cartaoEquipe(const PlanoEquipeAgentes& plano) {
    const tema::Cores& c = tema::atual().cores();
    auto* caixa = cartaoDoPainel(u"cartao-equipe"_s);
    auto* v = new QVBoxLayout(caixa);
    v->setContentsMargins(10, 8, 10, 8);
    v->setSpacing(5);
    qsizetype concluidas = 0;
    for (const FrenteAgente& f : plano.frentes)
        if (f.estado == EstadoFrenteAgente::concluida) ++concluidas;
    auto* topo = new QHBoxLayout;
    topo->addWidget(componentes::iconeFixo(u"hub"_s, c.primaria, 17));
    topo->addWidget(componentes::textoSimples(idioma::t(u"Equipe de agentes"_s), 12.5, c.naSuperficie, true),
                    1);
    auto* conta = componentes::textoSimples(QString::number(concluidas) + u"/"_s +
                                                QString::number(plano.frentes.size()),
                                            11, c.naSuperficieVariante);
    conta->setObjectName(u"equipe-contagem"_s);
    topo->addWidget(conta);
    v->addLayout(topo);
    auto* barra = new QProgressBar;
    barra->setObjectName(u"equipe-barra"_s);
    barra->setTextVisible(false);
    barra->setFixedHeight(3);
    barra->setRange(0, 100);
    // Whole percent, rounded down: 2 of 3 fronts give 66. A plan without fronts is handled apart,
    // as the division would be by zero.
    barra->setValue(plano.frentes.isEmpty() ? 0 : int(100 * concluidas / plano.frentes.size()));
    v->addWidget(barra);
    for (const FrenteAgente& f : plano.frentes) {
        auto* linha = new QFrame;
        linha->setObjectName(u"frente-"_s + f.id);
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(0, 1, 0, 1);
        h->setSpacing(6);
        // The starting values stand for any state not named below. A running front changes the
        // icon but keeps the muted colour.
        QString icone = u"radio_desligado"_s;
        QColor cor = c.naSuperficieVariante;
        if (f.estado == EstadoFrenteAgente::concluida) {
            icone = u"check"_s;
            cor = kVerdeDoPainel;
        } else if (f.estado == EstadoFrenteAgente::rodando) {
            icone = u"atualizar"_s;
        } else if (f.estado == EstadoFrenteAgente::falhou) {
            icone = u"erro"_s;
            cor = c.erro;
        }
        h->addWidget(componentes::iconeFixo(icone, cor, 14));
        auto* titulo = new RotuloLimitado(f.titulo, 1);
        titulo->setStyleSheet(componentes::estiloDeTextoSimples(11.5, c.naSuperficie));
        h->addWidget(titulo, 1);
        // At most two of the names are shown, to keep the line short.
        if (!f.ownership.isEmpty())
            h->addWidget(
                componentes::textoSimples(f.ownership.mid(0, 2).join(u", "_s), 10, c.naSuperficieVariante));
        const QString tarefaId = f.tarefaId.trimmed();
        // A front without a task id has no worker to open, so it gets neither the arrow nor the
        // click.
        if (!tarefaId.isEmpty()) {
            h->addWidget(componentes::iconeFixo(u"chevronDireita"_s, c.naSuperficieVariante, 14));
            linha->setCursor(Qt::PointingHandCursor);
            // The hidden button gives the line a click signal, which a plain frame lacks. The
            // filter turns a mouse release on the line into a click on it, and click() works on a
            // button that is not visible.
            auto* toque = new QToolButton(linha);
            toque->setObjectName(u"abrir-frente"_s);
            toque->hide();
            connect(toque, &QToolButton::clicked, this, [this, tarefaId] {
                // The plan may name a task that the service no longer has; opening it would leave
                // an id with nothing to show.
                if (_servicos.tarefas.porId(tarefaId)) abrirAgente(tarefaId);
            });
            class Toque : public QObject {
            public:
                using QObject::QObject;
                bool eventFilter(QObject*, QEvent* e) override {
                    // Put off to the next turn, because opening the worker takes down this card
                    // while its mouse event is still being handled. The button is the timer's
                    // context, so the click is dropped if the card goes first.
                    if (e->type() == QEvent::MouseButtonRelease)
                        QTimer::singleShot(0, parent(),
                                           [b = static_cast<QToolButton*>(parent())] { b->click(); });
                    return false;
                }
            };
            // The filter is a child of the button, and the button is a child of the line, so all
            // three go away together.
            linha->installEventFilter(new Toque(toque));
        }
        v->addWidget(linha);
    }
    const QString sintese = plano.sinteseFinal();
    // Both conditions are needed: a text may exist before the plan is finished, and a finished
    // plan may have none.
    if (plano.finalizado() && !sintese.isEmpty()) {
        v->addWidget(
            secaoDoPainel(u"sintese-da-equipe"_s, u"documento"_s, idioma::t(u"Síntese da equipe"_s),
                          _secoesAbertas.contains(u"sintese"_s), _alternarSecao(u"sintese"_s), [sintese, &c] {
                              auto* l = componentes::textoSimples(sintese, 11, c.naSuperficieVariante);
                              l->setWordWrap(true);
                              l->setTextInteractionFlags(Qt::TextSelectableByMouse);
                              return static_cast<QWidget*>(l);
                          }));
    }
    if (!plano.mensagens.isEmpty()) {
        const QList<MensagemEquipeAgentes> ms = plano.mensagens;
        v->addWidget(secaoDoPainel(
            u"mensagens-da-equipe"_s, u"conversa"_s,
            idioma::t(u"Mensagens da equipe"_s) + u" · "_s + QString::number(ms.size()),
            _secoesAbertas.contains(u"mensagens"_s), _alternarSecao(u"mensagens"_s), [ms, &c] {
                auto* lista = new QWidget;
                auto* lv = new QVBoxLayout(lista);
                lv->setContentsMargins(4, 0, 4, 0);
                lv->setSpacing(2);
                // The last 12 messages, newest first: with 20 the loop goes from index 19 down to
                // 8. The section's title still gives the full number.
                for (qsizetype i = ms.size() - 1; i >= std::max<qsizetype>(0, ms.size() - 12); --i) {
                    auto* l =
                        new RotuloLimitado(ms[i].de + u" → "_s + ms[i].para + u" · "_s + ms[i].resumo, 2);
                    l->setObjectName(u"mensagem-da-equipe"_s);
                    l->setStyleSheet(componentes::estiloDeTextoSimples(10.5, c.naSuperficieVariante));
                    lv->addWidget(l);
                }
                return lista;
            }));
    }
    return caixa;
}
