#include "ui/tarefas/tarefas_paralelas_painel.h"

#include "core/app_state/trabalhadores/trabalhadores_da_conversa.h"
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/fila_prompts/previsao_paralelas.h"
#include "core/git/git_paralelo.h"
#include "core/projetos/projeto.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/navegador.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/revisao_codigo/fluxo_git_guiado.h"
#include "ui/tarefas/formulario_paralelo.h"
#include "ui/tarefas/git_tarefa_paralela_page.h"
#include "ui/tarefas/tarefas_painel.h"
#include "ui/terminal_view/terminal_view.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarefas_paralelas_painel {

QString tempo(qint64 ms) {
    const qint64 segundos = std::max<qint64>(0, ms) / 1000;
    if (segundos >= 60) return QString::number(segundos / 60) + u"min"_s;
    return QString::number(segundos) + u"s"_s;
}

QString rotuloDoEstado(const Tarefa& tarefa) {
    if (tarefa.aguardandoVaga) return idioma::t(u"Esperando vaga"_s);
    switch (tarefa.estado) {
    case models::EstadoTarefa::rodando:
        return idioma::t(u"rodando"_s);
    case models::EstadoTarefa::pausada:
        return idioma::t(u"pausada"_s);
    case models::EstadoTarefa::terminou:
        return idioma::t(u"concluída"_s);
    case models::EstadoTarefa::falhou:
        return idioma::t(u"falhou"_s);
    case models::EstadoTarefa::parada:
        break;
    }
    return idioma::t(u"parada"_s);
}

qint64 tempoDeExecucao(const Tarefa& tarefa, qint64 agora) {
    for (const EventoTarefa& e : tarefa.eventos)
        if (e.tipo == u"inicio") return std::max<qint64>(0, tarefa.fim.value_or(agora) - e.quando);
    return 0;
}

std::optional<qint64> esperaEstimada(const Tarefa& tarefa, const Tarefas& tarefas) {
    const std::optional<int> posicao = tarefas.posicaoEstimadaNaFilaParalela(tarefa);
    if (!posicao) return std::nullopt;
    const qint64 agora = relogio::agoraMs();
    QList<qint64> finalizadas;
    QList<qint64> decorridos;
    // Held const: the list may be the service's own, shared, and iterating it must not copy it.
    const QList<Tarefa> daConta = tarefas.daContaAtual();
    for (const Tarefa& t : daConta) {
        if (t.areaParalela && t.estado == models::EstadoTarefa::terminou)
            finalizadas << tempoDeExecucao(t, agora);
        if (t.tipo == models::TipoTarefa::agente && t.estado == models::EstadoTarefa::rodando)
            decorridos << tempoDeExecucao(t, agora);
    }
    return previsao_paralelas::preverEsperaParalela(finalizadas, decorridos, *posicao,
                                                    tarefas.limiteParalelas());
}

QString idDaTelaDoTerminal(const QString& tarefaId) {
    return u"terminal-paralela-"_s + tarefaId;
}

} // namespace tarefas_paralelas_painel

namespace {

// The signed-in account's key for its tasks; empty while no account's store is open (a panel
// made before the sign-in offers no form and marks no row as its own).
QString donoDasTarefas(const Store& store) {
    return store.preferenciasCarregadas() ? store.chaveDoDonoDasTarefas() : QString();
}

using namespace tarefas_paralelas_painel;

// The rows of the panel: the account's tasks with a parallel work area, newest first.
QList<Tarefa> linhasDe(const Tarefas& tarefas, const QString& conversaId, bool todas) {
    QList<Tarefa> linhas;
    const QList<Tarefa> daConta = tarefas.daContaAtual();
    for (const Tarefa& t : daConta)
        if (t.areaParalela && t.areaGit && (todas || t.conversaId == conversaId)) linhas << t;
    return linhas;
}

// The page of a task's terminal: a bar with a back button and the task's title over the
// terminal view of the task's id.
QWidget* paginaDoTerminal(const QString& tarefaId, const QString& titulo, SessaoDaConta& sessao) {
    auto* pagina = new QWidget;
    pagina->setAutoFillBackground(true);
    auto* coluna = new QVBoxLayout(pagina);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    auto* voltar = componentes::botaoDeIcone(u"voltar"_s, idioma::t(u"Voltar"_s));
    voltar->setObjectName(u"terminal-paralela-voltar"_s);
    QObject::connect(voltar, &QToolButton::clicked, pagina, [pagina] {
        if (Navegador* nav = Navegador::de(pagina->parentWidget())) nav->voltar();
    });
    coluna->addWidget(componentes::barraDePagina(voltar, titulo));
    auto* vista = new terminal_view::TerminalView(tarefaId, sessao);
    vista->setObjectName(u"terminal-da-paralela"_s);
    coluna->addWidget(vista, 1);
    return pagina;
}

// The origin's pending changes in the guided git flow (diff, commit) in a panel over the window:
// what a parallel task waits for when the project is not clean.
QCoro::Task<> revisarAlteracoes(QPointer<QWidget> contexto, QString conversa, Projetos* projetos, Db* banco) {
    if (!contexto) co_return;
    FluxoGitGuiado::PastaDoProjeto pasta = [conversa, projetos,
                                            banco]() -> QCoro::Task<std::optional<QString>> {
        const std::optional<Conversation> c = co_await banco->getConversation(conversa);
        const std::optional<Projeto> p = c ? projetos->porNome(c->projeto) : std::nullopt;
        co_return p ? std::optional<QString>(p->caminho) : std::nullopt;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 720;
    opcoes.altura = std::max(360, contexto->window()->height() - 48);
    // The flow reads the repository once shown: its room is kept from the start.
    const int alturaDoFluxo = std::clamp(contexto->window()->height() - 220, 200, 460);
    co_await largura::abrirPainel(
        contexto,
        [pasta, alturaDoFluxo](largura::Painel& painel) -> QWidget* {
            auto* caixa = new QWidget;
            caixa->setObjectName(u"revisar-alteracoes"_s);
            auto* v = new QVBoxLayout(caixa);
            v->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::p, tema::espaco::m);
            auto* topo = new QHBoxLayout;
            topo->addWidget(
                componentes::rotulo(idioma::t(u"Alterações pendentes do projeto"_s), "tituloDeLista"), 1);
            auto* fechar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Fechar"_s));
            fechar->setObjectName(u"revisar-alteracoes-fechar"_s);
            QPointer<largura::Painel> alvo(&painel);
            QObject::connect(fechar, &QToolButton::clicked, caixa, [alvo] {
                if (alvo) alvo->fechar();
            });
            topo->addWidget(fechar, 0, Qt::AlignTop);
            v->addLayout(topo);
            auto* explica = componentes::rotulo(
                idioma::t(
                    u"Registre (commit) ou descarte o que mudou; depois volte e crie a tarefa em paralelo."_s),
                "secundario");
            explica->setWordWrap(true);
            v->addWidget(explica);
            auto* rolagem = new QScrollArea;
            rolagem->setWidgetResizable(true);
            rolagem->setFrameShape(QFrame::NoFrame);
            auto* miolo = new QWidget;
            auto* mv = new QVBoxLayout(miolo);
            mv->setContentsMargins(0, 0, 0, 0);
            mv->addWidget(new FluxoGitGuiado(pasta, QString()));
            mv->addStretch(1);
            rolagem->setWidget(miolo);
            rolagem->setMinimumHeight(alturaDoFluxo);
            v->addWidget(rolagem, 1);
            return caixa;
        },
        std::move(opcoes));
}

// Before the form's action: a project that is not ready for a work area is told in the form,
// which keeps what was typed; uncommitted changes offer their review.
QCoro::Task<std::optional<FormularioParalelo::Impedimento>>
conferirParalela(TrabalhadoresDaConversa& trabalhadores, QPointer<QWidget> contexto, QString conversa,
                 Projetos* projetos, Db* banco, QStringList valores) {
    std::exception_ptr falha;
    QString codigo;
    try {
        co_await trabalhadores.conferirTarefaParalela(conversa, valores.value(1), valores.value(0));
    } catch (const FalhaGitParalelo& f) {
        falha = std::current_exception();
        codigo = f.codigo;
    } catch (...) {
        falha = std::current_exception();
    }
    if (!falha) co_return std::nullopt;
    FormularioParalelo::Impedimento impedimento{mensagemGitParalelo(falha), {}, {}};
    if (codigo == u"alteracoes_pendentes") {
        impedimento.rotuloDaAcao = idioma::t(u"Revisar alterações"_s);
        impedimento.agir = [contexto, conversa, projetos, banco] {
            assincrono::soltar(revisarAlteracoes(contexto, conversa, projetos, banco), u"[paralelas] revisar: "_s);
        };
    }
    co_return impedimento;
}

// The form's action: a new parallel task of the conversation (its arguments are its own, so
// the form may go while it runs).
QCoro::Task<> criarParalela(TrabalhadoresDaConversa& trabalhadores, QString conversa, QString instrucao,
                            QString titulo) {
    co_await trabalhadores.iniciarTarefaParalela(conversa, instrucao, titulo, {});
}

} // namespace

TarefasParalelasPainel::TarefasParalelasPainel(QString conversaId, bool todas, QWidget* pai,
                                               ServicosDasTarefas servicos)
    : QWidget(pai), _conversaId(std::move(conversaId)), _todas(todas), _servicos(servicos),
      _sessao(servicos.sessaoDaConta) {
    setObjectName(u"tarefas-paralelas"_s);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(0, 0, 0, 0);
    _coluna->setSpacing(0);
    connect(&_servicos.tarefas, &Tarefas::mudou, this, &TarefasParalelasPainel::_reconstruir);
    // Running times and estimates move between the service's notices.
    _relogio = new QTimer(this);
    _relogio->setInterval(5'000);
    connect(_relogio, &QTimer::timeout, this, [this] {
        if (isVisible()) _reconstruir();
    });
    _relogio->start();
    _reconstruir();
}

TarefasParalelasPainel::~TarefasParalelasPainel() {
    if (_menu) _menu->deleteLater();
}

bool TarefasParalelasPainel::_linhaAtual(const QString& tarefaId, quint64 instancia,
                                         const QString& dono) const {
    if (dono != donoDasTarefas(_servicos.store)) return false;
    const std::optional<Tarefa> t = _servicos.tarefas.porId(tarefaId);
    if (!t || t->instancia != instancia || !_servicos.tarefas.pertenceAContaAtual(*t)) return false;
    // Still one of this panel's rows.
    return t->areaParalela && t->areaGit && (_todas || t->conversaId == _conversaId) && _lista &&
           _lista->findChild<QWidget*>(u"paralela-"_s + tarefaId);
}

void TarefasParalelasPainel::_prepararFormulario() {
    if (_todas || _conversaId.isEmpty()) return;
    const QString dono = donoDasTarefas(_servicos.store);
    if (_formulario && dono == _donoDoFormulario) return;
    // A form made for one account never runs for another: a switch makes a new one.
    componentes::tirarDaTela(_formulario);
    _donoDoFormulario = dono;
    const QString conversa = _conversaId;
    _formulario = new FormularioParalelo(
        idioma::t(u"Nova tarefa em paralelo"_s),
        {idioma::t(u"Nome da tarefa"_s), idioma::t(u"O que o agente deve fazer"_s)}, {}, false,
        [conversa, trabalhadores = &_servicos.trabalhadores](QStringList valores) {
            return criarParalela(*trabalhadores, conversa, valores.value(1), valores.value(0));
        },
        nullptr, _servicos.store);
    _formulario->definirConferencia([conversa, trabalhadores = &_servicos.trabalhadores,
                                     projetos = &_servicos.projetos, banco = &_servicos.banco,
                                     contexto = QPointer<QWidget>(this)](QStringList valores) {
        return conferirParalela(*trabalhadores, contexto, conversa, projetos, banco, std::move(valores));
    });
    _formulario->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    _coluna->insertWidget(0, _formulario);
}

void TarefasParalelasPainel::_reconstruir() {
    _prepararFormulario();
    // An open menu belongs to rows about to go; its actions check their row anyway.
    if (_menu) _menu->close();
    componentes::tirarDaTela(_lista);
    const tema::Cores& c = tema::atual().cores();
    const QList<Tarefa> linhas = linhasDe(_servicos.tarefas, _conversaId, _todas);
    if (linhas.isEmpty()) {
        auto* vazio = componentes::textoSimples(idioma::t(u"Nenhuma tarefa em paralelo."_s),
                                                tema::Papel::corpo, c.naSuperficieVariante);
        vazio->setObjectName(u"sem-paralelas"_s);
        vazio->setAlignment(Qt::AlignCenter);
        vazio->setWordWrap(true);
        _lista = vazio;
        _coluna->addWidget(_lista, 1);
        return;
    }
    auto* rolagem = new QScrollArea;
    rolagem->setObjectName(u"lista-de-paralelas"_s);
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto* corpo = new QWidget;
    auto* v = new QVBoxLayout(corpo);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    const QString dono = donoDasTarefas(_servicos.store);
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const Tarefa& t = linhas[i];
        if (i > 0) v->addWidget(componentes::divisor());
        auto* linha = new QWidget;
        linha->setObjectName(u"paralela-"_s + t.id);
        linha->setProperty("tarefa", t.id);
        linha->setProperty("instancia", QVariant::fromValue<quint64>(t.instancia));
        linha->setProperty("dono", dono);
        linha->setContextMenuPolicy(Qt::DefaultContextMenu);
        linha->installEventFilter(this);
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::p, tema::espaco::p);
        h->setSpacing(tema::espaco::p);
        auto* icone = componentes::iconeFixo(u"commit"_s, c.naSuperficieVariante, 18);
        h->addWidget(icone, 0, Qt::AlignTop);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(2);
        // The title and the branch come from the task's record: plain text only.
        auto* titulo = new RotuloLimitado(t.titulo, 1);
        titulo->setObjectName(u"titulo"_s);
        titulo->setStyleSheet(componentes::estiloDeTextoSimples(13, c.naSuperficie, true));
        textos->addWidget(titulo);
        const std::optional<qint64> espera = esperaEstimada(t, _servicos.tarefas);
        // A failed task says why in that line; a waiting one, how long it may wait.
        const QString causa = tarefas_painel::causaDaTarefa(t);
        const QString terceira = !causa.isEmpty() ? causa
                                 : espera         ? idioma::t(u"Espera estimada"_s) + u": "_s + tempo(*espera)
                                                  : idioma::t(u"Sem previsão ainda"_s);
        auto* subtitulo = new RotuloLimitado(rotuloDoEstado(t) + u" · "_s + tempo(t.duracaoMs()) + u'\n' +
                                                 t.areaGit->branch + u'\n' + terceira,
                                             3);
        subtitulo->setObjectName(u"subtitulo"_s);
        subtitulo->setStyleSheet(componentes::estiloDeTextoSimples(11.5, c.naSuperficieVariante));
        textos->addWidget(subtitulo);
        h->addLayout(textos, 1);
        auto* mais = componentes::botaoDeIcone(u"pontos"_s, idioma::t(u"Mais opções"_s));
        mais->setObjectName(u"mais-opcoes"_s);
        const QString id = t.id;
        connect(mais, &QToolButton::clicked, this, [this, id] {
            // A second press closes the open menu.
            if (_menu && _menu->isVisible() && _menu->property("tarefa").toString() == id) {
                _menu->close();
                return;
            }
            abrirMenu(id);
        });
        h->addWidget(mais, 0, Qt::AlignTop);
        v->addWidget(linha);
    }
    v->addStretch(1);
    rolagem->setWidget(corpo);
    _lista = rolagem;
    _coluna->addWidget(_lista, 1);
}

bool TarefasParalelasPainel::eventFilter(QObject* objeto, QEvent* evento) {
    // A tap on a row opens its git page.
    if (evento->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton) {
        auto* linha = qobject_cast<QWidget*>(objeto);
        const QString id = linha ? linha->property("tarefa").toString() : QString();
        if (!id.isEmpty()) {
            const quint64 instancia = linha->property("instancia").value<quint64>();
            const QString dono = linha->property("dono").toString();
            QTimer::singleShot(0, this,
                               [this, id, instancia, dono] { _agir(id, instancia, dono, u"git"_s); });
            return true;
        }
    }
    if (evento->type() == QEvent::ContextMenu) {
        auto* linha = qobject_cast<QWidget*>(objeto);
        const QString id = linha ? linha->property("tarefa").toString() : QString();
        if (!id.isEmpty()) {
            if (_menu) _menu->close();
            if (QMenu* menu = abrirMenu(id)) menu->move(static_cast<QContextMenuEvent*>(evento)->globalPos());
            return true;
        }
    }
    return QWidget::eventFilter(objeto, evento);
}

QMenu* TarefasParalelasPainel::abrirMenu(const QString& tarefaId) {
    QWidget* linha = _lista ? _lista->findChild<QWidget*>(u"paralela-"_s + tarefaId) : nullptr;
    if (!linha) return nullptr;
    const quint64 instancia = linha->property("instancia").value<quint64>();
    const QString dono = linha->property("dono").toString();
    const std::optional<Tarefa> t = _servicos.tarefas.porId(tarefaId);
    if (!t || t->instancia != instancia) return nullptr;
    if (_menu) _menu->deleteLater();
    _menu = new QMenu(this);
    _menu->setObjectName(u"menu-da-paralela"_s);
    _menu->setProperty("tarefa", tarefaId);
    const auto item = [&](const QString& texto, const QString& acao) {
        QAction* a = _menu->addAction(texto);
        a->setObjectName(u"paralela-"_s + acao);
        connect(a, &QAction::triggered, this,
                [this, tarefaId, instancia, dono, acao] { _agir(tarefaId, instancia, dono, acao); });
    };
    const bool rodando = t->estado == models::EstadoTarefa::rodando;
    const bool pausada = t->estado == models::EstadoTarefa::pausada;
    item(idioma::t(u"Git e revisão"_s), u"git"_s);
    item(idioma::t(u"Terminal"_s), u"terminal"_s);
    if (rodando) item(idioma::t(u"Pausar"_s), u"pausar"_s);
    if (pausada && !t->aguardandoVaga) item(idioma::t(u"Retomar"_s), u"retomar"_s);
    if (rodando || pausada) item(idioma::t(u"Cancelar"_s), u"cancelar"_s);
    // At the row's bottom right.
    auto* mais = linha->findChild<QToolButton*>(u"mais-opcoes"_s);
    const QPoint canto = linha->mapToGlobal(QPoint(linha->width(), linha->height()));
    _menu->popup(QPoint(canto.x() - _menu->sizeHint().width(), canto.y()));
    if (mais) mais->setDown(false);
    return _menu;
}

void TarefasParalelasPainel::_agir(const QString& tarefaId, quint64 instancia, const QString& dono,
                                   const QString& acao) {
    if (!_linhaAtual(tarefaId, instancia, dono)) return;
    Tarefas& tarefas = _servicos.tarefas;
    const QString rotulo = u"[paralelas] "_s + acao + u": "_s;
    if (acao == u"git")
        abrirGit(tarefaId);
    else if (acao == u"terminal")
        assincrono::soltar(abrirTerminal(tarefaId, instancia, dono), rotulo);
    else if (acao == u"pausar")
        assincrono::soltar(tarefas.pausar(tarefaId), rotulo);
    else if (acao == u"retomar")
        assincrono::soltar(tarefas.retomar(tarefaId), rotulo);
    else if (acao == u"cancelar")
        assincrono::soltar(tarefas.parar(tarefaId), rotulo);
}

void TarefasParalelasPainel::abrirGit(const QString& tarefaId) {
    const std::optional<Tarefa> t = _servicos.tarefas.porId(tarefaId);
    if (!t || !t->areaGit) return;
    const Tarefa tarefa = *t;
    tela_no_layout::abrirTela(
        this, git_tarefa_paralela_page::idDaTela(tarefaId),
        [tarefa, servicos = _servicos] { return new GitTarefaParalelaPage(tarefa, nullptr, servicos); },
        std::nullopt, nullptr);
}

QCoro::Task<bool> TarefasParalelasPainel::abrirTerminal(QString tarefaId, quint64 instancia, QString dono) {
    QPointer<TarefasParalelasPainel> eu = this;
    if (!_linhaAtual(tarefaId, instancia, dono)) co_return false;
    const std::optional<Tarefa> t = _servicos.tarefas.porId(tarefaId);
    const QString titulo = t->titulo;
    const QString pasta = t->areaGit->caminho;
    SessaoDaConta* sessao = &_sessao;
    // The task's own terminal, keyed by its id, started in its worktree.
    const std::shared_ptr<Terminal> terminal = _servicos.terminais.de(tarefaId);
    co_await terminal->abrir(Zona{}, pasta);
    if (!eu || !eu->isVisible() || !eu->_linhaAtual(tarefaId, instancia, dono)) co_return false;
    tela_no_layout::abrirTela(
        eu, idDaTelaDoTerminal(tarefaId),
        [tarefaId, titulo, sessao] { return paginaDoTerminal(tarefaId, titulo, *sessao); }, std::nullopt,
        nullptr);
    co_return true;
}
