#include "ui/tarefas/tarefas_longas_page.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/base/assincrono.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/pasta_rede/cliente_de_pasta.h"
#include "core/projetos/projeto.h"
#include "core/tarefas/execucoes_externas.h"
#include "core/tarefas/executor_externo.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/tarefas/executores_externos.h"
#include "ui/tarefas/painel_recursos_tarefa.h"
#include "ui/tarefas/tarefas_longas_central.h"
#include "ui/tarefas/tarefas_longas_textos.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarefas_longas_page {

QFrame* caixa(QWidget* conteudo) {
    const tema::Cores& c = tema::atual().cores();
    auto* f = new QFrame;
    f->setObjectName(u"caixa-tarefas-longas"_s);
    f->setAttribute(Qt::WA_StyledBackground);
    f->setStyleSheet(
        u"QFrame#caixa-tarefas-longas { background: %1; border: 1px solid %2; border-radius: %3px; }"_s.arg(
            tema::css(c.containerMaisBaixo), tema::css(componentes::comAlfa(c.contornoVariante, 0.6)),
            QString::number(tema::raio::cartao)));
    auto* v = new QVBoxLayout(f);
    v->setContentsMargins(1, 1, 1, 1);
    v->addWidget(conteudo);
    return f;
}

QLabel* tag(const QString& texto, const QColor& cor) {
    auto* l = new QLabel;
    l->setTextFormat(Qt::PlainText);
    l->setText(texto);
    l->setObjectName(u"tag"_s);
    l->setStyleSheet(
        u"QLabel { background: %1; color: %2; border-radius: 8px; padding: 2px 8px; font-size: 11px; "
        "font-weight: 700; }"_s.arg(tema::css(componentes::comAlfa(cor, 0.1)), tema::css(cor)));
    l->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return l;
}

QString nomeDaAba(AbaTarefasLongas aba) {
    switch (aba) {
    case AbaTarefasLongas::missoes:
        return u"missoes"_s;
    case AbaTarefasLongas::recursos:
        return u"recursos"_s;
    case AbaTarefasLongas::ajustes:
        return u"ajustes"_s;
    }
    return QString();
}

std::function<QWidget*()>& paginaDoDiagnostico() {
    static std::function<QWidget*()> construtor;
    return construtor;
}

} // namespace tarefas_longas_page

using tarefas_longas_page::nomeDaAba;

namespace {

QLabel* tituloDeSecao(const QString& texto) {
    QLabel* l = componentes::textoSimples(texto, 16, tema::atual().cores().naSuperficie, true);
    l->setObjectName(u"titulo-de-secao"_s);
    l->setWordWrap(true);
    return l;
}

} // namespace

// -- The regression scenario card.

CenarioRegressaoCard::CenarioRegressaoCard(CenarioRegressaoMissao regressao, QWidget* pai, MissoesLongas& missoes)
    : QFrame(pai), _regressao(std::move(regressao)) {
    setObjectName(u"cenario-"_s + _regressao.id);
    const tema::Cores& c = tema::atual().cores();
    auto* conteudo = new QWidget;
    auto* v = new QVBoxLayout(conteudo);
    v->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    v->setSpacing(tema::espaco::p);
    auto* topo = new QHBoxLayout;
    topo->setSpacing(tema::espaco::p);
    topo->addWidget(componentes::iconeFixo(u"frasco"_s, c.primaria, 18));
    QLabel* titulo =
        componentes::textoSimples(idioma::t(u"Rascunho sanitizado de regressão"_s), 14, c.naSuperficie, true);
    titulo->setWordWrap(true);
    topo->addWidget(titulo, 1);
    topo->addWidget(
        tarefas_longas_page::tag(idioma::t(u"Aguardando revisão humana"_s), QColor(0xF5, 0x7C, 0x00)));
    v->addLayout(topo);
    QLabel* cenario = componentes::textoSimples(_regressao.cenario, 13, c.naSuperficie);
    cenario->setObjectName(u"cenario"_s);
    cenario->setWordWrap(true);
    v->addWidget(cenario);
    QLabel* detalhe = componentes::textoSimples(
        idioma::t(u"Motivo fechado: {motivo}"_s).replace(u"{motivo}"_s, _regressao.motivo) + u" · "_s +
            idioma::t(u"Ciclo {n}"_s).replace(u"{n}"_s, QString::number(_regressao.ciclo)) + u" · "_s +
            (_regressao.temCheckpoint ? idioma::t(u"Checkpoint salvo"_s) : idioma::t(u"Sem checkpoint"_s)),
        11.5, c.naSuperficieVariante);
    detalhe->setObjectName(u"detalhe"_s);
    detalhe->setWordWrap(true);
    v->addWidget(detalhe);
    QLabel* garantia = componentes::textoSimples(
        idioma::t(u"Nenhum prompt, resposta, caminho, saída ou identificador reversível foi copiado."_s),
        11.5, c.naSuperficieVariante);
    garantia->setWordWrap(true);
    v->addWidget(garantia);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    QPushButton* descartar = componentes::botao(idioma::t(u"Descartar"_s));
    descartar->setObjectName(u"descartar-cenario"_s);
    QPushButton* aprovar = componentes::botao(idioma::t(u"Aprovar cenário"_s), "preenchido");
    aprovar->setObjectName(u"aprovar-cenario"_s);
    botoes->addWidget(descartar);
    botoes->addWidget(aprovar);
    v->addLayout(botoes);
    for (const auto& [botao, aprovado] : {std::pair{descartar, false}, std::pair{aprovar, true}})
        connect(botao, &QPushButton::clicked, this, [id = _regressao.id, aprovado, missoes = &missoes] {
            // A scenario already reviewed is left as it is: the registry answers false and the
            // page, which lists only those still waiting, redraws without this card.
            assincrono::soltar(missoes->revisarRegressao(relogio::agoraMs(), aprovado, id),
                               u"[missoes] "_s);
        });
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    fora->addWidget(tarefas_longas_page::caixa(conteudo));
}

// -- The partial-priority notice.

AvisoPrioridadeParcial::AvisoPrioridadeParcial(bool prioridadeParcial, int tarefasPausadas, QWidget* pai)
    : QWidget(pai) {
    setObjectName(u"aviso-prioridade-parcial"_s);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(tema::espaco::xs);
    const QColor cor = tema::atual().cores().naSuperficieVariante;
    if (prioridadeParcial) {
        QLabel* l = componentes::textoSimples(tarefas_longas_textos::textoPrioridadeParcial(), 12, cor);
        l->setObjectName(u"prioridade-parcial"_s);
        l->setWordWrap(true);
        v->addWidget(l, 0, Qt::AlignLeft);
    }
    if (tarefasPausadas > 0) {
        QLabel* l = componentes::textoSimples(tarefas_longas_textos::textoTarefasPausadas(), 12, cor);
        l->setObjectName(u"perfil-tarefas-pausadas"_s);
        l->setWordWrap(true);
        v->addWidget(l, 0, Qt::AlignLeft);
    }
}

// -- The page.

TarefasLongasPage::TarefasLongasPage(bool acompanhar, TrabalhosDaPaginaDeTarefas trabalhos, QWidget* pai,
                                     ServicosDasTarefas servicos)
    : QWidget(pai), _acompanhar(acompanhar), _trabalhos(std::move(trabalhos)), _servicos(servicos),
      _aberta(servicos.conversaAberta), _vivo(std::make_shared<bool>(true)) {
    setObjectName(acompanhar ? u"tarefas-longas-acompanhar"_s : u"tarefas-longas"_s);
    auto* externa = new QVBoxLayout(this);
    externa->setContentsMargins(0, 0, 0, 0);
    externa->setSpacing(0);
    auto* voltar = Navegador::botaoVoltar(this);
    externa->addWidget(componentes::barraDePagina(voltar, idioma::t(u"Tarefas longas"_s)));
    _montarAbas();
    externa->addWidget(_barraDeAbas);
    externa->addWidget(componentes::divisor());
    _conteudo = new QVBoxLayout;
    _conteudo->setContentsMargins(0, 0, 0, 0);
    externa->addLayout(_conteudo, 1);

    // Start: the listeners, the first background jobs (none awaited), then the clock.
    connect(&_servicos.missoes, &MissoesLongas::mudou, this, &TarefasLongasPage::_mudouMissoes);
    connect(&_servicos.executores, &CatalogoExecutoresExternos::mudou, this,
            &TarefasLongasPage::_mudouMissoes);
    connect(&_servicos.execucoes, &ExecucoesExternas::mudou, this, &TarefasLongasPage::_mudouMissoes);
    connect(&_aberta, &ConversaAberta::mudou, this, &TarefasLongasPage::_mudouConversa);
    // Another theme: the tab's content is made again in its colours.
    connect(&_servicos.avisos, &tema::Avisos::mudou, this, [this] {
        _assinaturaDoCorpo.clear();
        _esquecerCorposGuardados();
        _pontoEmExecucao->setStyleSheet(
            u"background: %1; border-radius: 3px;"_s.arg(tema::css(tema::atual().cores().primaria)));
        _emExecucao->setStyleSheet(
            componentes::estiloDeTextoSimples(12, tema::atual().cores().primaria, true));
        _redesenhar();
    });
    _contextoVisto = _contextoAtual();
    // The executors' own jobs, unless the caller gave others; a page opened from here gets what
    // this one was given, and makes its own.
    _trabalhosRecebidos = _trabalhos;
    _executores = new ExecutoresExternosDaPagina(this, _aberta, _servicos.executores, _servicos.execucoes,
                                                 _servicos.store);
    _executores->conectarNuvem = [sessao = &_servicos.sessaoDaConta] {
        return sessao->conectarNuvemDaCasa();
    };
    connect(_executores, &ExecutoresExternosDaPagina::mudou, this, &TarefasLongasPage::_mudouMissoes);
    if (!_trabalhos.sondarExecutores)
        _trabalhos.sondarExecutores = [e = QPointer(_executores)]() -> QCoro::Task<> {
            if (e) co_await e->sondarExecutores();
        };
    if (!_trabalhos.sondarPareado)
        _trabalhos.sondarPareado = [eu = QPointer(this)](bool forcar) -> QCoro::Task<> {
            if (eu) co_await eu->sondarPareadoParaTeste(forcar);
        };
    if (!_trabalhos.atualizarExecucoesExternas)
        _trabalhos.atualizarExecucoesExternas = [e = QPointer(_executores)]() -> QCoro::Task<> {
            if (e) co_await e->atualizarExecucoes();
        };
    _carregarDiagnostico();
    assincrono::soltar(_sondarHardware(), u"[tarefas longas] "_s);
    if (_trabalhos.sondarExecutores) _iniciar(_trabalhos.sondarExecutores, _sondandoExecutores);
    if (_trabalhos.sondarPareado)
        _iniciar([f = _trabalhos.sondarPareado] { return f(true); }, _sondandoPareado);
    _relogio = new relogio::Temporizador(this);
    _relogio->setRepetir(true);
    connect(_relogio, &relogio::Temporizador::disparou, this, &TarefasLongasPage::_tique);
    _relogio->iniciar(1000);
    _redesenhar();
}

CentralDeMissoes* TarefasLongasPage::central() const {
    return _central.data();
}

TarefasLongasPage::~TarefasLongasPage() {
    *_vivo = false;
}

QList<MissaoLonga> TarefasLongasPage::_missoesVisiveis() const {
    QList<MissaoLonga> r;
    const Tarefas& tarefas = _servicos.tarefas;
    for (const MissaoLonga& m : _servicos.missoes.tudo())
        if (tarefas.conversaVisivel(m.conversaId)) r << m;
    return r;
}

QString TarefasLongasPage::_contextoAtual() const {
    const QChar nul(u'\0');
    const std::optional<Conversation>& conversa = _aberta.atual();
    const QString semConversa = u"<sem-conversa>"_s;
    const QString semProjeto = u"<sem-projeto>"_s;
    return _servicos.store.contaLocal() + nul + (conversa ? conversa->id : semConversa) + nul +
           (conversa && !conversa->projeto.isEmpty() ? conversa->projeto : semProjeto);
}

bool TarefasLongasPage::emPareadoParaTeste() const {
    const std::optional<Conversation>& conversa = _aberta.atual();
    if (!conversa || !_servicos.tarefas.conversaVisivel(conversa->id) || conversa->projeto.isEmpty())
        return false;
    const std::optional<Projeto> projeto = _servicos.projetos.porNome(conversa->projeto);
    return projeto && projeto->naRede();
}

bool TarefasLongasPage::comControlesParaTeste() const {
    return !_acompanhar && !emPareadoParaTeste();
}

AbaTarefasLongas TarefasLongasPage::abaParaTeste() const {
    return _abaCom(_missoesVisiveis().isEmpty());
}

AbaTarefasLongas TarefasLongasPage::_abaCom(bool semMissoes) const {
    if (_abaEscolhida) return *_abaEscolhida;
    if (!semMissoes) return AbaTarefasLongas::missoes;
    if (emPareadoParaTeste()) return AbaTarefasLongas::recursos;
    if (comControlesParaTeste()) return AbaTarefasLongas::ajustes;
    return AbaTarefasLongas::missoes;
}

void TarefasLongasPage::escolherAba(AbaTarefasLongas aba) {
    _abaEscolhida = aba;
    _redesenhar();
}

void TarefasLongasPage::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // Drawn when made and nothing came while hidden: the first show draws nothing again.
    if (std::exchange(_redesenharAoMostrar, false)) _redesenhar();
}

void TarefasLongasPage::hideEvent(QHideEvent* evento) {
    QWidget::hideEvent(evento);
    // Hidden, the page stops following its missions' clocks: shown again, it is drawn anew.
    _redesenharAoMostrar = true;
}

void TarefasLongasPage::_esquecerCorposGuardados() {
    for (const CorpoGuardado& g : std::as_const(_corposGuardados))
        if (g.corpo) componentes::tirarDaTela(g.corpo);
    _corposGuardados.clear();
}

void TarefasLongasPage::_iniciar(std::function<QCoro::Task<>()> trabalho, bool& emCurso) {
    // A job still running from an earlier tick is left to finish: no second one beside it.
    if (emCurso) return;
    emCurso = true;
    std::shared_ptr<bool> vivo = _vivo;
    bool* bandeira = &emCurso;
    assincrono::soltar(
        [](std::function<QCoro::Task<>()> trabalho, std::shared_ptr<bool> vivo,
           bool* bandeira) -> QCoro::Task<> {
            try {
                auto t = trabalho();
                co_await std::move(t);
            } catch (...) {
                if (*vivo) *bandeira = false;
                throw;
            }
            if (*vivo) *bandeira = false;
        }(std::move(trabalho), vivo, bandeira),
        u"[tarefas longas] "_s);
}

void TarefasLongasPage::_tique() {
    if (isVisible()) {
        const Tarefas& tarefas = _servicos.tarefas;
        const QList<MissaoLonga>& todas = _servicos.missoes.tudo();
        const bool emAndamento = std::any_of(todas.cbegin(), todas.cend(), [&](const MissaoLonga& m) {
            return m.emAndamento() && tarefas.conversaVisivel(m.conversaId);
        });
        if (emAndamento) _redesenhar();
    } else {
        _redesenharAoMostrar = true;
    }
    ++_tiques;
    if (_tiques % 10 == 0) {
        if (_trabalhos.atualizarExecucoesExternas)
            _iniciar(_trabalhos.atualizarExecucoesExternas, _atualizandoExternas);
        if (_trabalhos.sondarPareado)
            _iniciar([f = _trabalhos.sondarPareado] { return f(false); }, _sondandoPareado);
    }
    if (_tiques % 30 == 0 && _trabalhos.sondarExecutores)
        _iniciar(_trabalhos.sondarExecutores, _sondandoExecutores);
}

void TarefasLongasPage::_mudouConversa() {
    const QString contexto = _contextoAtual();
    if (contexto != _contextoVisto && isVisible()) {
        _contextoVisto = contexto;
        // The paired machine's data belonged to the conversation that was open: cleared, the
        // probe that follows runs at once.
        _limparPareado();
        _redesenhar();
    } else if (contexto != _contextoVisto) {
        _redesenharAoMostrar = true;
    }
    assincrono::soltar(_sondarHardware(), u"[tarefas longas] "_s);
    if (_trabalhos.sondarPareado)
        _iniciar([f = _trabalhos.sondarPareado] { return f(false); }, _sondandoPareado);
}

void TarefasLongasPage::_limparPareado() {
    _chaveDoPareado.clear();
    pareadoAlcancavel = false;
    pareadoComRecursos = false;
    recursosDoPareado.reset();
    _pareadoSondadoEm.reset();
}

std::optional<Projeto> TarefasLongasPage::_projetoVisivel() const {
    const std::optional<Conversation>& conversa = _aberta.atual();
    if (!conversa || !_servicos.tarefas.conversaVisivel(conversa->id) || conversa->projeto.isEmpty())
        return std::nullopt;
    return _servicos.projetos.porNome(conversa->projeto);
}

bool TarefasLongasPage::pareadoAtualParaTeste() const {
    const std::optional<Projeto> projeto = _projetoVisivel();
    return !_chaveDoPareado.isEmpty() && projeto && projeto->identidadeEstavel() == _chaveDoPareado;
}

QCoro::Task<> TarefasLongasPage::sondarPareadoParaTeste(bool forcar) {
    const std::shared_ptr<bool> vivo = _vivo;
    const QString dono = _servicos.store.chaveDoDonoDasTarefas();
    const std::optional<Projeto> projeto = _projetoVisivel();
    const QString chave = projeto && projeto->naRede() ? projeto->identidadeEstavel() : QString();
    if (chave.isEmpty()) {
        if (!_chaveDoPareado.isEmpty() || pareadoAlcancavel) {
            _limparPareado();
            if (isVisible())
                _redesenhar();
            else
                _redesenharAoMostrar = true;
        }
        co_return;
    }
    const qint64 inicio = relogio::agoraMs();
    const bool recente = _pareadoSondadoEm && inicio - *_pareadoSondadoEm < 8'000;
    if (!forcar && chave == _chaveDoPareado && recente) co_return;
    bool alcancavel = false;
    bool comRecursos = false;
    std::optional<Json> instantaneo;
    // No client without a pairing record: the machine counts as unreachable.
    if (const std::shared_ptr<ClienteDePasta> cliente = _servicos.pastasEmRede.de(projeto)) {
        try {
            const std::optional<Json> ola = co_await espera_com_prazo::comPrazo(cliente->ola(), 7'000);
            if (ola) {
                alcancavel = true;
                comRecursos = ola->is_object() && ola->value("resourcesV1", false) == true;
            }
        } catch (...) {
            alcancavel = false;
        }
        if (comRecursos) {
            try {
                instantaneo = co_await espera_com_prazo::comPrazo(cliente->recursosDasTarefas(), 13'000);
            } catch (...) {
                instantaneo.reset();
            }
        }
    }
    if (!*vivo || !isVisible()) co_return;
    // Up to 20 seconds passed: the answer counts only for the same owner and the same project.
    const std::optional<Projeto> agora = _projetoVisivel();
    if (_servicos.store.chaveDoDonoDasTarefas() != dono || !agora || agora->identidadeEstavel() != chave)
        co_return;
    _chaveDoPareado = chave;
    pareadoAlcancavel = alcancavel;
    pareadoComRecursos = comRecursos;
    recursosDoPareado = std::move(instantaneo);
    _pareadoSondadoEm = inicio;
    _redesenhar();
}

void TarefasLongasPage::_mudouMissoes() {
    if (isVisible())
        _redesenhar();
    else
        _redesenharAoMostrar = true;
}

void TarefasLongasPage::_montarAbas() {
    const tema::Cores& c = tema::atual().cores();
    auto* faixa = new QWidget;
    auto* h = new QHBoxLayout(faixa);
    h->setContentsMargins(tema::espaco::g, tema::espaco::xs, tema::espaco::g, tema::espaco::xs);
    h->setSpacing(tema::espaco::xs);
    const std::pair<AbaTarefasLongas, const char16_t*> abas[] = {{AbaTarefasLongas::missoes, u"rota"},
                                                                 {AbaTarefasLongas::recursos, u"grafico"},
                                                                 {AbaTarefasLongas::ajustes, u"ajustes"}};
    for (const auto& [aba, icone] : abas) {
        auto* b = new QToolButton;
        b->setObjectName(u"aba-tarefas-"_s + nomeDaAba(aba));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setProperty("icone", QString::fromUtf16(icone));
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QToolButton::clicked, this, [this, aba = aba] { escolherAba(aba); });
        h->addWidget(b);
        _botoesDasAbas << b;
    }
    h->addSpacing(tema::espaco::m);
    auto* ponto = new QFrame;
    ponto->setFixedSize(7, 7);
    ponto->setStyleSheet(u"background: %1; border-radius: 3px;"_s.arg(tema::css(c.primaria)));
    _pontoEmExecucao = ponto;
    h->addWidget(ponto, 0, Qt::AlignVCenter);
    _emExecucao = componentes::textoSimples(QString(), 12, c.primaria, true);
    _emExecucao->setObjectName(u"tarefas-em-execucao"_s);
    h->addWidget(_emExecucao, 0, Qt::AlignVCenter);
    h->addStretch(1);
    _barraDeAbas = new FaixaRolavelDasTarefasLongas(faixa);
}

namespace {

// A tab's body fresh on screen shows its first sections at once and the rest a few a turn:
// laying out and styling a whole tab of sections at once held the window.
constexpr int kSecoesPorVez = 3;

void mostrarAosPoucos(QPointer<QWidget> dono, QList<QPointer<QWidget>> ocultas) {
    if (!dono || ocultas.isEmpty()) return;
    QTimer::singleShot(0, dono, [dono, ocultas]() mutable {
        for (int i = 0; i < kSecoesPorVez && !ocultas.isEmpty(); ++i)
            if (const QPointer<QWidget> e = ocultas.takeFirst()) e->show();
        mostrarAosPoucos(dono, std::move(ocultas));
    });
}

} // namespace

QWidget* TarefasLongasPage::_rolavel(AbaTarefasLongas aba, QList<QWidget*> elementos, bool aosPoucos) {
    // Made from the page down, the sections last: each widget given a new parent has its whole
    // subtree styled again under the program's style sheet, so a body of sections put into a
    // column, the column into the scroll area and that into the page was styled four times.
    auto* rolagem = new QScrollArea(this);
    rolagem->setObjectName(u"rolagem-tarefas-"_s + nomeDaAba(aba));
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* fundo = new QWidget;
    auto* h = new QHBoxLayout(fundo);
    h->setContentsMargins(16, 12, 16, 36);
    auto* coluna = new QWidget(fundo);
    coluna->setMaximumWidth(920);
    auto* v = new QVBoxLayout(coluna);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(tema::espaco::m);
    h->addWidget(coluna, 1);
    rolagem->setWidget(fundo);
    QList<QPointer<QWidget>> ocultas;
    for (QWidget* e : elementos) {
        // A section its maker hid stays hidden.
        const bool escondida = e->testAttribute(Qt::WA_WState_ExplicitShowHide) && e->isHidden();
        if (aosPoucos && v->count() >= kSecoesPorVez && !escondida) {
            e->hide();
            ocultas << e;
        }
        v->addWidget(e);
    }
    v->addStretch(1);
    mostrarAosPoucos(rolagem, std::move(ocultas));
    return rolagem;
}

QWidget* TarefasLongasPage::_cabecalho() {
    const tema::Cores& c = tema::atual().cores();
    const bool seguindo = _acompanhar || emPareadoParaTeste();
    auto* w = new QWidget;
    w->setObjectName(u"cabecalho-tarefas-longas"_s);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(tema::espaco::m);
    auto* ladrilho = new QFrame;
    ladrilho->setFixedSize(44, 44);
    ladrilho->setStyleSheet(
        u"QFrame { background: %1; border-radius: 12px; }"_s.arg(tema::css(c.containerPrimario)));
    auto* li = new QVBoxLayout(ladrilho);
    li->setContentsMargins(11, 11, 11, 11);
    li->addWidget(componentes::iconeFixo(u"rota"_s, c.naContainerPrimario, 22));
    h->addWidget(ladrilho, 0, Qt::AlignTop);
    auto* v = new QVBoxLayout;
    v->setSpacing(tema::espaco::xxs);
    QLabel* titulo = componentes::textoSimples(seguindo ? idioma::t(u"Acompanhar tarefas"_s)
                                                        : idioma::t(u"Seu computador, no seu ritmo"_s),
                                               20, c.naSuperficie, true);
    titulo->setObjectName(u"titulo-cabecalho"_s);
    titulo->setWordWrap(true);
    v->addWidget(titulo);
    QLabel* linha = componentes::textoSimples(
        seguindo
            ? idioma::t(u"Acompanhe o trabalho do executor. Configure os limites no computador que executa a "
                        u"tarefa."_s)
            : idioma::t(u"Escolha quanto do computador o Lumora pode usar. Cada ciclo salva um checkpoint "
                        u"antes de continuar."_s),
        13, c.naSuperficieVariante);
    linha->setObjectName(u"linha-cabecalho"_s);
    linha->setWordWrap(true);
    v->addWidget(linha);
    h->addLayout(v, 1);
    return w;
}

QList<QWidget*> TarefasLongasPage::_ajustes() {
    const tema::Cores& c = tema::atual().cores();
    QList<QWidget*> r{_cabecalho(), _capacidadesDaConversa()};
    if (comControlesParaTeste()) {
        r << _perfis();
        auto* acompanhar = new QToolButton;
        acompanhar->setObjectName(u"abrir-acompanhar-tarefas"_s);
        acompanhar->setText(idioma::t(u"Acompanhar tarefas"_s));
        acompanhar->setIcon(recursos::iconeDaInterface(u"grafico"_s, c.primaria));
        acompanhar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        acompanhar->setAutoRaise(true);
        acompanhar->setCursor(Qt::PointingHandCursor);
        acompanhar->setStyleSheet(u"QToolButton { color: %1; }"_s.arg(tema::css(c.primaria)));
        connect(acompanhar, &QToolButton::clicked, this, [this] {
            Navegador* nav = Navegador::de(parentWidget());
            if (!nav) nav = Navegador::atual();
            if (nav) nav->empurrar(new TarefasLongasPage(true, _trabalhosRecebidos, nullptr, _servicos));
        });
        r << acompanhar;
        r << _avancado();
        r << tituloDeSecao(idioma::t(u"Executores externos"_s));
        r << tarefas_longas_page::caixa(_executores->cartao());
    }
    const QList<CenarioRegressaoMissao> regressoes = _servicos.missoes.aguardandoRevisao();
    if (!regressoes.isEmpty()) {
        r << tituloDeSecao(idioma::t(u"Regressões aguardando revisão humana"_s));
        for (const CenarioRegressaoMissao& cenario : regressoes)
            r << new CenarioRegressaoCard(cenario, nullptr, _servicos.missoes);
    }
    r << _botaoExportarDiagnostico();
    return r;
}

QWidget* TarefasLongasPage::_botaoExportarDiagnostico() {
    const tema::Cores& c = tema::atual().cores();
    auto* linha = new QWidget;
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(0, tema::espaco::p, 0, 0);
    auto* exportar = componentes::botao(idioma::t(u"Exportar diagnóstico sanitizado"_s), "contorno");
    exportar->setObjectName(u"exportar-diagnostico-tarefas"_s);
    exportar->setIcon(recursos::iconeDaInterface(u"baixar"_s, c.primaria));
    exportar->setCursor(Qt::PointingHandCursor);
    connect(exportar, &QPushButton::clicked, this, [this] {
        const std::function<QWidget*()>& diagnostico = tarefas_longas_page::paginaDoDiagnostico();
        Navegador* nav = Navegador::de(parentWidget());
        if (!nav) nav = Navegador::atual();
        if (nav && diagnostico) nav->empurrar(diagnostico());
    });
    h->addWidget(exportar);
    if (!tarefas_longas_page::paginaDoDiagnostico()) exportar->hide();
    h->addStretch(1);
    return linha;
}

QWidget* TarefasLongasPage::_recursosPareados() {
    // The data of another paired project is never shown for this one.
    const bool atual = pareadoAtualParaTeste();
    return new PainelRecursosPareados(atual ? recursosDoPareado : std::nullopt, atual && pareadoAlcancavel,
                                      atual && pareadoComRecursos);
}

QWidget* TarefasLongasPage::_recursosDaMissao(const MissaoLonga& missao) {
    if (emPareadoParaTeste()) return _recursosPareados();
    return new PainelRecursosTarefa(missao, false, nullptr, _servicos);
}

void TarefasLongasPage::_redesenhar() {
    ++_redesenhos;
    const tema::Cores& c = tema::atual().cores();
    const QList<MissaoLonga> missoes = _missoesVisiveis();
    const AbaTarefasLongas aba = _abaCom(missoes.isEmpty());
    const bool controles = comControlesParaTeste();
    const bool pareado = emPareadoParaTeste();
    for (QToolButton* b : std::as_const(_botoesDasAbas)) {
        const QString nome = b->objectName().mid(QStringLiteral("aba-tarefas-").size());
        QString rotulo;
        if (nome == u"missoes")
            rotulo =
                idioma::t(u"Missões · {n}"_s)
                    .replace(u"{n}"_s, missoes.size() >= 100 ? u"99+"_s : QString::number(missoes.size()));
        else if (nome == u"recursos")
            rotulo = tarefas_longas_textos::rotuloAbaRecursos();
        else
            rotulo = controles ? idioma::t(u"Ajustes"_s) : idioma::t(u"Sobre"_s);
        const bool atual = nome == nomeDaAba(aba);
        b->setText(rotulo);
        b->setIcon(recursos::iconeDaInterface(b->property("icone").toString(),
                                              atual ? c.primaria : c.naSuperficieVariante));
        b->setStyleSheet(
            atual ? u"QToolButton { color: %1; background: %2; border-radius: 8px; padding: 4px 10px; "
                    "font-weight: 600; }"_s.arg(tema::css(c.primaria),
                                                tema::css(componentes::comAlfa(c.containerPrimario, 0.3)))
                  : u"QToolButton { color: %1; background: transparent; border: none; padding: 4px 10px; }"_s
                        .arg(tema::css(c.naSuperficieVariante)));
    }
    qsizetype emAndamento = 0;
    for (const MissaoLonga& m : missoes)
        if (m.emAndamento()) ++emAndamento;
    _pontoEmExecucao->setVisible(emAndamento >= 1);
    _emExecucao->setVisible(emAndamento >= 1);
    _emExecucao->setText(idioma::t(u"{n} em execução"_s).replace(u"{n}"_s, QString::number(emAndamento)));

    QString assinatura = nomeDaAba(aba) + u'|' + (controles ? u"c"_s : u""_s) + (pareado ? u"p"_s : u""_s);
    if (aba == AbaTarefasLongas::ajustes) {
        for (const CenarioRegressaoMissao& r : _servicos.missoes.aguardandoRevisao())
            assinatura += u'|' + r.id;
        if (controles) assinatura += u'|' + _executores->assinatura();
        assinatura += u'|' + _assinaturaDosAjustes();
    }
    if (aba == AbaTarefasLongas::recursos && pareado)
        assinatura +=
            u'|' + (recursosDoPareado ? QString::fromStdString(json::compacto(*recursosDoPareado)) : u""_s) +
            (pareadoAlcancavel ? u"a"_s : u""_s) + (pareadoComRecursos ? u"r"_s : u""_s) + _chaveDoPareado;
    std::function<void()> aoConfigurar;
    if (controles)
        aoConfigurar = [eu = QPointer<TarefasLongasPage>(this)] {
            if (eu) eu->escolherAba(AbaTarefasLongas::ajustes);
        };
    const RecursosDaMissao recursos = [eu = QPointer<TarefasLongasPage>(this)](QWidget*,
                                                                               const MissaoLonga& m) {
        return eu ? eu->_recursosDaMissao(m) : nullptr;
    };
    if (assinatura == _assinaturaDoCorpo && _corpo) {
        // The same tab in the same form: only the missions change.
        if (_central) _central->definir(missoes, true, recursos, aoConfigurar);
        return;
    }
    // The same tab drawn again keeps where the person had scrolled to.
    int rolagem = 0;
    if (auto* antiga = qobject_cast<QScrollArea*>(_corpo);
        antiga && antiga->objectName() == u"rolagem-tarefas-"_s + nomeDaAba(aba))
        rolagem = antiga->verticalScrollBar()->value();
    // Another tab: this one's body waits hidden for the way back; the same tab drawn anew lets
    // its old body go.
    if (_corpo) {
        if (_abaDoCorpo != nomeDaAba(aba)) {
            _corpo->hide();
            const CorpoGuardado antigo = _corposGuardados.take(_abaDoCorpo);
            if (antigo.corpo) componentes::tirarDaTela(antigo.corpo);
            _corposGuardados.insert(_abaDoCorpo, CorpoGuardado{_assinaturaDoCorpo, _corpo});
        } else {
            componentes::tirarDaTela(_corpo);
        }
        _corpo = nullptr;
    }
    _central = nullptr;
    _assinaturaDoCorpo = assinatura;
    _abaDoCorpo = nomeDaAba(aba);
    const CorpoGuardado guardado = _corposGuardados.take(_abaDoCorpo);
    if (guardado.corpo && guardado.assinatura == assinatura) {
        _corpo = guardado.corpo;
        _corpo->show();
        _central = qobject_cast<CentralDeMissoes*>(_corpo);
        if (_central) _central->definir(missoes, true, recursos, aoConfigurar);
        return;
    }
    if (guardado.corpo) componentes::tirarDaTela(guardado.corpo);
    switch (aba) {
    case AbaTarefasLongas::missoes:
        _central = new CentralDeMissoes(missoes, true, recursos, aoConfigurar);
        _corpo = _central;
        break;
    case AbaTarefasLongas::recursos:
        _corpo = _rolavel(
            aba, {pareado ? _recursosPareados()
                          : new PainelRecursosTarefa(std::nullopt, true, nullptr, _servicos)});
        break;
    case AbaTarefasLongas::ajustes:
        // Drawn again where the person had scrolled to: whole at once, so the place holds.
        _corpo = _rolavel(aba, _ajustes(), rolagem == 0);
        break;
    }
    _conteudo->addWidget(_corpo, 1);
    if (auto* nova = qobject_cast<QScrollArea*>(_corpo); nova && rolagem > 0) {
        nova->widget()->adjustSize();
        nova->verticalScrollBar()->setValue(rolagem);
        QTimer::singleShot(0, nova, [nova, rolagem] { nova->verticalScrollBar()->setValue(rolagem); });
    }
}
