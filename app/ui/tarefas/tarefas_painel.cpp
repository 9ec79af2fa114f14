#include "ui/tarefas/tarefas_painel.h"

#include "core/automacoes/automacoes.h"
#include "core/registros/leitura_da_execucao.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "ui/automacoes_lumora_page/automacoes_painel.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/chat/contexto_conversa.h"
#include "ui/chat/objetivo_conversa.h"
#include "ui/tarefas/tarefas_paralelas_painel.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarefas_painel {

bool execucaoEstaViva(const Message& mensagem) {
    if (!mensagem.execucao || mensagem.status != QLatin1StringView(models::statusStreaming)) return false;
    return contexto_conversa::etapaEmCurso(leitura_da_execucao::etapaEfetiva(*mensagem.execucao));
}

} // namespace tarefas_painel

namespace {

// The tabs this panel has, in order.
const QStringList& nomesDasAbas() {
    static const QStringList n = {u"agora"_s, u"longa"_s, u"automacoes"_s, u"paralelas"_s};
    return n;
}
} // namespace

TarefasPainel::TarefasPainel(QString conversaId, QWidget* pai, std::function<QList<EntradaDoMotor>()> motores)
    : QWidget(pai), _conversaId(std::move(conversaId)) {
    setObjectName(u"tarefas-painel"_s);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, tema::espaco::xs, 0, 0);
    coluna->setSpacing(tema::espaco::xs);
    _abas = new QTabBar;
    _abas->setObjectName(u"abas-das-tarefas"_s);
    _abas->setDrawBase(false);
    _abas->setExpanding(false);
    // Every tab stays on screen in a narrow side panel: compact tabs underlined when chosen,
    // and a label that still does not fit is cut, never scrolled away.
    _abas->setUsesScrollButtons(false);
    _abas->setElideMode(Qt::ElideRight);
    _abas->setStyleSheet(tema::atual().estiloDeAbas());
    _abas->addTab(idioma::t(u"Agora"_s));
    _abas->addTab(idioma::t(u"Tarefa longa"_s));
    _abas->addTab(idioma::t(u"Automações"_s));
    _abas->addTab(idioma::t(u"Em paralelo"_s));
    coluna->addWidget(_abas);
    _paginas = new QStackedWidget;
    coluna->addWidget(_paginas, 1);

    auto* agora = new QScrollArea;
    agora->setObjectName(u"aba-agora"_s);
    agora->setWidgetResizable(true);
    // As wide as the panel: its rows and the card wrap instead.
    agora->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    agora->setFrameShape(QFrame::NoFrame);
    auto* corpo = new QWidget;
    _agora = new QVBoxLayout(corpo);
    _agora->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::m);
    _agora->setSpacing(tema::espaco::p);
    _agora->addStretch(1);
    agora->setWidget(corpo);
    _paginas->addWidget(agora);

    auto* longa = new QScrollArea;
    longa->setObjectName(u"aba-longa"_s);
    longa->setWidgetResizable(true);
    longa->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    longa->setFrameShape(QFrame::NoFrame);
    auto* corpoLongo = new QWidget;
    auto* v = new QVBoxLayout(corpoLongo);
    v->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::m);
    v->addWidget(new CartaoDaTarefaLonga(_conversaId));
    v->addStretch(1);
    longa->setWidget(corpoLongo);
    _paginas->addWidget(longa);

    // This conversation's automations; the panel's own switch shows every conversation's.
    auto* automacoes = new QScrollArea;
    automacoes->setObjectName(u"aba-automacoes"_s);
    automacoes->setWidgetResizable(true);
    automacoes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    automacoes->setFrameShape(QFrame::NoFrame);
    auto* corpoDasAutomacoes = new QWidget;
    auto* va = new QVBoxLayout(corpoDasAutomacoes);
    va->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::m);
    const QString id = _conversaId;
    _automacoes = new AutomacoesPainel(Automacoes::instance(), [id] { return id; }, {}, false, nullptr,
                                       std::move(motores));
    va->addWidget(_automacoes);
    va->addStretch(1);
    automacoes->setWidget(corpoDasAutomacoes);
    _paginas->addWidget(automacoes);

    // This conversation's parallel tasks, each with its own terminal.
    _paralelas = new TarefasParalelasPainel(_conversaId);
    _paginas->addWidget(_paralelas);

    connect(_abas, &QTabBar::currentChanged, _paginas, &QStackedWidget::setCurrentIndex);
    connect(&Automacoes::instance(), &Automacoes::mudou, this, &TarefasPainel::_contarAutomacoes);
    _contarAutomacoes();
    connect(&Tarefas::instance(), &Tarefas::mudou, this, &TarefasPainel::_reconstruirAgora);
    connect(&objetivo_conversa::pedidoDeAbaDasTarefas(), &objetivo_conversa::PedidoDeAba::mudou, this,
            &TarefasPainel::_atenderPedido);
    _reconstruirAgora();
    // A new panel takes the requested tab (the first for none or an unknown name).
    const std::optional<QString> pedido = objetivo_conversa::pedidoDeAbaDasTarefas().consumir();
    _abas->setCurrentIndex(std::max<qsizetype>(0, nomesDasAbas().indexOf(pedido.value_or(QString()))));
}

void TarefasPainel::_contarAutomacoes() {
    const qsizetype n = Automacoes::instance().daConversa(_conversaId).size();
    const int i = int(nomesDasAbas().indexOf(u"automacoes"_s));
    _abas->setTabText(i, n > 0 ? idioma::t(u"Automações"_s) + u" · "_s + QString::number(n) : idioma::t(u"Automações"_s));
}

QString TarefasPainel::abaAtual() const {
    return nomesDasAbas().value(_abas->currentIndex());
}

void TarefasPainel::_atenderPedido() {
    const std::optional<QString>& pedido = objetivo_conversa::pedidoDeAbaDasTarefas().valor();
    // An open panel follows a known tab only.
    if (!pedido || !nomesDasAbas().contains(*pedido)) return;
    const qsizetype i = nomesDasAbas().indexOf(*pedido);
    objetivo_conversa::pedidoDeAbaDasTarefas().consumir();
    _abas->setCurrentIndex(int(i));
}

void TarefasPainel::_reconstruirAgora() {
    componentes::tirarDaTela(_listaDoAgora);
    _listaDoAgora = new QWidget;
    auto* v = new QVBoxLayout(_listaDoAgora);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(tema::espaco::p);
    const tema::Cores& c = tema::atual().cores();
    int n = 0;
    for (const Tarefa& t : Tarefas::instance().tudo()) {
        if (t.conversaId != _conversaId) continue;
        if (t.estado != models::EstadoTarefa::rodando && t.estado != models::EstadoTarefa::pausada) continue;
        const QString estado =
            idioma::t(t.estado == models::EstadoTarefa::rodando ? u"rodando"_s : u"pausada"_s);
        const QString titulo = t.titulo.trimmed().isEmpty() ? t.comando : t.titulo;
        auto* linha =
            componentes::textoSimples(titulo + u" — "_s + estado, tema::Papel::corpo, c.naSuperficie);
        linha->setObjectName(u"tarefa-"_s + t.id);
        linha->setWordWrap(true);
        v->addWidget(linha);
        ++n;
    }
    if (n == 0) {
        auto* vazio = componentes::textoSimples(idioma::t(u"Nenhuma tarefa em andamento nesta conversa."_s),
                                                tema::Papel::corpo, c.naSuperficieVariante);
        vazio->setObjectName(u"sem-tarefas"_s);
        vazio->setWordWrap(true);
        vazio->setAlignment(Qt::AlignCenter);
        v->addWidget(vazio);
    }
    _agora->insertWidget(0, _listaDoAgora);
}
