/*
 * Shows the scheduled automations as cards, with a quick request, templates, search and filters,
 * and sends what the user does to the Automacoes manager. Each change runs as a detached coroutine
 * through _mudar, which puts a failure in the status section instead of letting it escape. The way
 * back is the manager's mudou signal: it calls _montar, which reads the list again, narrows it by
 * conversation, search and filter, and replaces just the cards whose signature differs. Cards and
 * templates are not built before the first showEvent, so _montar does nothing until then. Dialogs
 * may run an event loop, so code after them checks a QPointer before touching the panel.
 */
#include "ui/automacoes_lumora_page/automacoes_painel.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_traduzivel.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/fluxo.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/secao_de_estado.h"
#include "ui/base/tema.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The manager's refusals, translated when shown.
[[maybe_unused]] constexpr const char16_t* kRecusas[] = {
    TEXTO_TRADUZIVEL(u"Automação precisa de conversa e instrução."),
    TEXTO_TRADUZIVEL(u"Automação inválida ou sem instrução."),
    TEXTO_TRADUZIVEL(u"Não é possível editar uma automação em execução."),
};

// Finds the text by rethrowing the stored exception and letting the catch clauses sort it by type.
// The two project errors hold a translatable message and stand before std::exception, which would
// otherwise take them if they derive from it; what() is shown untranslated.
QString mensagemDe(std::exception_ptr erro) {
    try {
        // With a null pointer nothing is thrown, and control runs past the handlers to the general
        // message, the same end that an unknown exception type reaches.
        if (erro) std::rethrow_exception(erro);
    } catch (const ErroDeArgumento& e) {
        return idioma::t(e.mensagem());
    } catch (const ErroDeEstado& e) {
        return idioma::t(e.mensagem());
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return idioma::t(u"Não foi possível concluir."_s);
}

} // namespace

namespace automacoes_painel {

// The conversation matters only when todas is false; then a blank id gives an empty list, not the
// full one. Just the argument is trimmed: " c1 " finds automations stored under "c1".
QList<Automacao> automacoesVisiveisParaConversa(const QList<Automacao>& lista, const QString& conversaId,
                                                bool todas) {
    if (todas) return lista;
    const QString id = conversaId.trimmed();
    QList<Automacao> r;
    if (id.isEmpty()) return r;
    for (const Automacao& a : lista)
        if (a.conversaId == id) r << a;
    return r;
}

// Takes the list by value because the kept elements are moved out of it. A blank search lets every
// automation through to the filter.
QList<Automacao> filtrar(QList<Automacao> lista, const QString& busca, FiltroAutomacao filtro) {
    const QString procurado = busca.trimmed().toLower();
    QList<Automacao> r;
    for (Automacao& a : lista) {
        // Title and instruction are joined by a space and searched as one text, so a search may
        // span both: title "Resumo" with instruction "diário" is found by "resumo diário".
        if (!procurado.isEmpty() && !(a.titulo + u' ' + a.instrucao).toLower().contains(procurado)) continue;
        if (filtro == FiltroAutomacao::ativas && !a.ativa) continue;
        if (filtro == FiltroAutomacao::pausadas && a.ativa) continue;
        r << std::move(a);
    }
    // The soonest run comes first. Being stable, the sort keeps the manager's order for equal
    // times, so cards don't swap places between two rebuilds.
    std::stable_sort(r.begin(), r.end(), [](const Automacao& x, const Automacao& y) {
        return x.proximaExecucao < y.proximaExecucao;
    });
    return r;
}

// The order of the tests decides: a running automation is amber even when its last run failed.
// States that match no test, the empty one included, get the neutral colour.
QColor corDoEstado(const Automacao& a) {
    if (a.executando) return QColor(0xFFD97706);
    if (a.ultimoEstado == u"terminou") return QColor(0xFF16A34A);
    // A substring test, so that both "falhou" and "falhou ao iniciar" take the error colour.
    if (a.ultimoEstado.contains(u"falhou"_s)) return tema::atual().cores().erro;
    return tema::atual().cores().naSuperficieVariante;
}

} // namespace automacoes_painel

// The interval is limited before it is compared and again before it is written, so the text gives
// the value after limiting. If 15 is within the limits and isn't the default, the label reads "A
// cada 15 min · " and then the date.
QString AutomacoesPainel::resumoDaAgenda(const Automacao& a) {
    QString tipo = DialogoDeAutomacao::nomeDaFrequencia(a.frequencia);
    // An interval other than the hour is said as it is.
    if (a.frequencia == FrequenciaAutomacao::aCadaHora &&
        automacoes::limitarIntervalo(a.intervaloMinutos) != automacoes::kIntervaloPadraoMinutos)
        tipo = idioma::t(u"A cada {n} min"_s)
                   .replace(u"{n}"_s, QString::number(automacoes::limitarIntervalo(a.intervaloMinutos)));
    return tipo + u" · "_s + dialogo_de_automacao::dataCurta(a.proximaExecucao);
}

// The comparisons use the stored state, which stays in Portuguese whatever the interface language;
// only the returned text is translated. corDoEstado reads the same stored words, so a renamed
// state must change in both.
QString AutomacoesPainel::nomeDoEstado(const QString& e) {
    if (e.isEmpty()) return idioma::t(u"Ainda não rodou"_s);
    if (e == u"iniciando") return idioma::t(u"Iniciando"_s);
    if (e == u"rodando") return idioma::t(u"Rodando"_s);
    if (e == u"falhou ao iniciar") return idioma::t(u"Falhou ao iniciar"_s);
    if (e == u"interrompida") return idioma::t(u"Interrompida"_s);
    if (e == u"terminou") return idioma::t(u"Terminou"_s);
    if (e == u"falhou") return idioma::t(u"Falhou"_s);
    if (e == u"parada") return idioma::t(u"Parada"_s);
    if (e == u"aguardando confirmação neste aparelho") return idioma::t(e);
    // A state from another version or the account: shown as written.
    return e;
}

namespace {

// Blocks in exec() until the box closes. Any result but Accepted, such as closing the window,
// counts as a no.
bool confirmarPelaCaixa(QWidget* pai) {
    QDialog d(pai);
    const auto botoes = componentes::montarConfirmacao(
        &d, idioma::t(u"Excluir automação?"_s),
        idioma::t(u"Isto remove apenas o agendamento. Trabalhos já concluídos continuam no histórico."_s),
        tema::atual().cores().erro, idioma::t(u"Cancelar"_s), idioma::t(u"Excluir"_s), "perigo");
    botoes.aceitar->setObjectName(u"confirmar-exclusao"_s);
    return d.exec() == QDialog::Accepted;
}

// An invalid colour asks for the default look: a background tinted from the primary colour under
// neutral text. A valid one serves both, with alpha 0.12 behind the text. The colours are written
// into the style sheet here, so a label follows a new theme only by being built again.
QLabel* etiqueta(const QString& texto, const QColor& cor, const QString& nome) {
    const tema::Cores& c = tema::atual().cores();
    auto* l = componentes::rotuloDeTexto(texto);
    l->setObjectName(nome);
    l->setStyleSheet(
        u"QLabel { background: %1; color: %2; border-radius: 8px; padding: 2px 8px; font-size: %3px; }"_s.arg(
            tema::css(componentes::comAlfa(cor.isValid() ? cor : c.primaria, 0.12)),
            tema::css(cor.isValid() ? cor : c.naSuperficieVariante),
            QString::number(tema::tamanhoDe(tema::Papel::legenda) * tema::atual().escalaTexto(), 'f', 1)));
    return l;
}

} // namespace

// The manager is held by reference and must outlive the panel; changes already started also keep a
// pointer to it.
AutomacoesPainel::AutomacoesPainel(Automacoes& automacoes, std::function<QString()> conversaAtual,
                                   std::function<QString(const QString&)> nomeDaConversa, bool todas,
                                   QWidget* pai, std::function<QList<EntradaDoMotor>()> motores)
    : QWidget(pai), _automacoes(automacoes), _conversaAtual(std::move(conversaAtual)),
      _nomeDaConversa(std::move(nomeDaConversa)), _motores(std::move(motores)), _todas(todas) {
    // abrirEditor and confirmarExclusao are replaceable callbacks, and these are their defaults.
    // The engine list is asked for at each opening, so the editor gets the current one; without a
    // source it is empty.
    abrirEditor = [this](QWidget* pai, const std::optional<Automacao>& atual,
                         const std::optional<ModeloAutomacao>& modelo, const QString& instrucaoInicial) {
        return DialogoDeAutomacao::pedir(pai, atual, _motores ? _motores() : QList<EntradaDoMotor>{}, modelo,
                                         instrucaoInicial);
    };
    confirmarExclusao = &confirmarPelaCaixa;
    setObjectName(u"painel-de-automacoes"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(tema::espaco::xs);

    // The header: the button beside the texts when there is room, under them otherwise.
    _cabeca = new QBoxLayout(QBoxLayout::LeftToRight);
    _cabeca->setSpacing(tema::espaco::p);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xxs);
    textos->addWidget(componentes::rotulo(idioma::t(u"Agendadas"_s), "tituloDeLista"));
    auto* explicacao = componentes::rotulo(
        idioma::t(u"Peça ao Lumora para agendar tarefas, lembretes ou acompanhamentos."_s), "secundario");
    explicacao->setWordWrap(true);
    textos->addWidget(explicacao);
    _cabeca->addLayout(textos, 1);
    _nova = componentes::botao(idioma::t(u"Nova"_s), "contorno");
    _nova->setObjectName(u"nova-automacao"_s);
    _cabeca->addWidget(_nova, 0, Qt::AlignRight | Qt::AlignVCenter);
    coluna->addLayout(_cabeca);

    // The quick request.
    auto* linhaDoPedido = new QHBoxLayout;
    linhaDoPedido->setSpacing(tema::espaco::xs);
    _pedido = new QLineEdit;
    _pedido->setObjectName(u"automacao-pedido-rapido"_s);
    _pedido->setPlaceholderText(idioma::t(u"Agende uma tarefa"_s));
    _iconeDoPedido = _pedido->addAction(QIcon(), QLineEdit::LeadingPosition);
    linhaDoPedido->addWidget(_pedido, 1);
    _agendar = componentes::botaoDeIcone(u"enviar"_s, idioma::t(u"Agendar"_s));
    _agendar->setObjectName(u"automacao-agendar"_s);
    linhaDoPedido->addWidget(_agendar);
    coluna->addLayout(linhaDoPedido);

    _interruptorTodas = new QCheckBox(idioma::t(u"Todas as conversas"_s));
    _interruptorTodas->setObjectName(u"todas-as-conversas"_s);
    // Set before toggled is connected further down, so the starting value doesn't call
    // mostrarTodas on a half-built panel.
    _interruptorTodas->setChecked(_todas);
    coluna->addWidget(_interruptorTodas);

    // The recommendations: open at first only while there is no automation at all.
    auto* secao = new QWidget;
    secao->setObjectName(u"automacoes-recomendadas"_s);
    auto* colunaDaSecao = new QVBoxLayout(secao);
    colunaDaSecao->setContentsMargins(0, tema::espaco::xs, 0, 0);
    colunaDaSecao->setSpacing(tema::espaco::xs);
    _recomendado = new QToolButton;
    _recomendado->setObjectName(u"recomendado"_s);
    _recomendado->setText(idioma::t(u"Recomendado"_s));
    _recomendado->setCheckable(true);
    _recomendado->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _recomendado->setAutoRaise(true);
    _recomendado->setCursor(Qt::PointingHandCursor);
    colunaDaSecao->addWidget(_recomendado);
    _modelos = new QWidget;
    _colunaDosModelos = new QVBoxLayout(_modelos);
    _colunaDosModelos->setContentsMargins(0, 0, 0, 0);
    _colunaDosModelos->setSpacing(tema::espaco::xs);
    colunaDaSecao->addWidget(_modelos);
    coluna->addWidget(secao);
    const bool abrir = _automacoes.todas().isEmpty();
    // The state is set before the connection on purpose: the handler calls _pintarIcones, which
    // uses the search actions created later in this constructor.
    _recomendado->setChecked(abrir);
    _modelos->setVisible(abrir);
    connect(_recomendado, &QToolButton::toggled, this, [this](bool aberto) {
        _modelos->setVisible(aberto);
        _pintarIcones();
    });

    // Search and filters.
    auto* linhaDosFiltros = new QHBoxLayout;
    linhaDosFiltros->setContentsMargins(0, tema::espaco::p, 0, 0);
    auto* suas = componentes::rotulo(idioma::t(u"Suas automações"_s));
    suas->setFont(tema::atual().fonte(tema::Papel::tituloDeLista));
    linhaDosFiltros->addWidget(suas, 1);
    _contagem = componentes::rotulo(QString(), "legenda");
    _contagem->setObjectName(u"contagem-de-automacoes"_s);
    linhaDosFiltros->addWidget(_contagem);
    coluna->addLayout(linhaDosFiltros);
    _busca = new QLineEdit;
    _busca->setObjectName(u"buscar-automacoes"_s);
    _busca->setPlaceholderText(idioma::t(u"Buscar automações"_s));
    _iconeDaBusca = _busca->addAction(QIcon(), QLineEdit::LeadingPosition);
    QAction* limpar = _busca->addAction(QIcon(), QLineEdit::TrailingPosition);
    _limparBusca = limpar;
    limpar->setObjectName(u"limpar-busca"_s);
    limpar->setToolTip(idioma::t(u"Limpar"_s));
    limpar->setVisible(false);
    // Clearing goes through textChanged like typing does, so the handler below hides this action
    // and rebuilds the list.
    connect(limpar, &QAction::triggered, _busca, &QLineEdit::clear);
    connect(_busca, &QLineEdit::textChanged, this, [this, limpar](const QString& t) {
        limpar->setVisible(!t.isEmpty());
        _montar();
    });
    coluna->addWidget(_busca);
    auto* fichas = new QWidget;
    auto* fluxo = new LayoutDeFluxo(tema::espaco::xs, tema::espaco::xs, Qt::AlignLeft, fichas);
    fluxo->setContentsMargins(0, 0, 0, 0);
    // The order here must follow the numeric values of FiltroAutomacao, because definirFiltro uses
    // the value as an index into _filtros.
    const std::pair<FiltroAutomacao, QString> nomes[] = {{FiltroAutomacao::todas, u"Todas"_s},
                                                         {FiltroAutomacao::ativas, u"Ativas"_s},
                                                         {FiltroAutomacao::pausadas, u"Pausadas"_s}};
    for (const auto& [filtro, nome] : nomes) {
        auto* b = new QPushButton(idioma::t(nome));
        // Made from the untranslated name, so it is "filtro-ativas" in every interface language.
        b->setObjectName(u"filtro-"_s + nome.toLower());
        b->setCheckable(true);
        // Qt applies this among buttons with the same parent, which is why the three have a
        // container of their own.
        b->setAutoExclusive(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setProperty("papel", u"ficha"_s);
        b->setChecked(filtro == _filtro);
        const FiltroAutomacao f = filtro;
        // Uses clicked and not toggled: the setChecked in definirFiltro doesn't emit clicked, so
        // the filter can't call itself back.
        connect(b, &QPushButton::clicked, this, [this, f] { definirFiltro(f); });
        fluxo->addWidget(b);
        _filtros << b;
    }
    coluna->addWidget(fichas);

    const secao_de_estado::Secao estado = secao_de_estado::montar(coluna, u"estado-das-automacoes"_s,
                                                                  u"lista-de-automacoes"_s, tema::espaco::xs);
    _estado = estado.estado;
    _lista = estado.lista;
    // The room left over stays under the cards, not between the sections.
    coluna->addStretch(1);

    connect(_nova, &QPushButton::clicked, this, [this] { nova(); });
    connect(_pedido, &QLineEdit::returnPressed, this, &AutomacoesPainel::pedidoRapido);
    connect(_agendar, &QToolButton::clicked, this, &AutomacoesPainel::pedidoRapido);
    connect(_interruptorTodas, &QCheckBox::toggled, this, &AutomacoesPainel::mostrarTodas);
    // This is how a finished change reaches the screen; the actions below don't touch the cards
    // themselves. A signal that arrives before the first show is dropped by _montar, and showEvent
    // reads the whole list anyway.
    connect(&_automacoes, &Automacoes::mudou, this, &AutomacoesPainel::_montar);
    // The line edit actions were created with empty icons, so this call has to come after all of
    // them exist.
    _pintarIcones();
    // The templates and the cards are built when the panel is first shown: the tasks side
    // panel makes it with its other tabs, and opening that panel must stay quick.
}

// Builds the contents once; later shows find _mostrado set and return. The flag must be set before
// _montar, which returns at once without it. The templates come first because _montar also enables
// or disables their buttons.
void AutomacoesPainel::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (_mostrado) return;
    _mostrado = true;
    _montarModelos();
    _montar();
}

// Appends to _usarModelo and to the column without emptying them, so it must run only once; a
// second call would repeat every row.
void AutomacoesPainel::_montarModelos() {
    const tema::Cores& c = tema::atual().cores();
    for (const ModeloAutomacao& m : dialogo_de_automacao::modelos()) {
        auto* linha = new QFrame;
        linha->setProperty("papel", u"cartao"_s);
        auto* l = new QHBoxLayout(linha);
        l->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::p, tema::espaco::p);
        l->setSpacing(tema::espaco::m);
        l->addWidget(componentes::iconeFixo(m.icone, c.primaria, 20), 0, Qt::AlignTop);
        auto* t = new QVBoxLayout;
        t->setSpacing(0);
        auto* titulo = componentes::rotulo(idioma::t(m.titulo));
        titulo->setFont(tema::atual().fonte(tema::Papel::tituloDeLista));
        t->addWidget(titulo);
        auto* descricao = new RotuloLimitado(idioma::t(m.descricao), 2);
        descricao->setProperty("papel", u"secundario"_s);
        t->addWidget(descricao);
        l->addLayout(t, 1);
        auto* usar = componentes::botaoDeIcone(u"adicionar"_s, idioma::t(u"Usar modelo"_s));
        usar->setObjectName(u"usar-modelo-"_s + m.titulo);
        l->addWidget(usar, 0, Qt::AlignVCenter);
        _usarModelo << usar;
        _colunaDosModelos->addWidget(linha);
        // The button may be pressed long after this loop has ended, so the handler holds a copy of
        // the template and not the loop's reference.
        const ModeloAutomacao modelo = m;
        connect(usar, &QToolButton::clicked, this, [this, modelo] { nova(modelo); });
    }
}

// Safe to repeat: it only sets icons, from the current theme and from the checked state of the
// section button, whose arrow points down when open and right when closed.
void AutomacoesPainel::_pintarIcones() {
    const tema::Cores& c = tema::atual().cores();
    _nova->setIcon(recursos::iconeDaInterface(u"adicionar"_s, c.primaria));
    _iconeDoPedido->setIcon(recursos::iconeDaInterface(u"adicionar"_s, c.naSuperficieVariante));
    _iconeDaBusca->setIcon(recursos::iconeDaInterface(u"buscar"_s, c.naSuperficieVariante));
    _limparBusca->setIcon(recursos::iconeDaInterface(u"fechar"_s, c.naSuperficieVariante));
    _recomendado->setIcon(recursos::iconeDaInterface(
        _recomendado->isChecked() ? u"chevronBaixo"_s : u"chevronDireita"_s, c.naSuperficie));
}

void AutomacoesPainel::changeEvent(QEvent* evento) {
    QWidget::changeEvent(evento);
    // A new theme: the icons and the cards' tinted labels are drawn again in its colours.
    if (evento->type() == QEvent::StyleChange && !_repintura) {
        // The flag joins a burst of style changes into one repaint: further events are ignored
        // until the queued call has run.
        _repintura = true;
        QPointer<AutomacoesPainel> eu(this);
        // Queued so that widgets are not replaced while Qt is still handing out the style change.
        // The flag is cleared before the work, so a change that comes during it queues another
        // repaint. The dark setting is part of each card's signature, so going from light to dark
        // makes _montar replace the cards.
        QMetaObject::invokeMethod(
            this,
            [eu] {
                if (!eu) return;
                eu->_repintura = false;
                eu->_pintarIcones();
                eu->_montar();
            },
            Qt::QueuedConnection);
    }
}

void AutomacoesPainel::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // The limit is inclusive: at 480 pixels the button is still beside the texts, at 479 it goes
    // under them. The layout is touched only when the side of the limit changes, not at every
    // resize.
    const QBoxLayout::Direction direcao = width() >= 480 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (_cabeca->direction() != direcao) {
        _cabeca->setDirection(direcao);
        _cabeca->setAlignment(_nova, direcao == QBoxLayout::LeftToRight ? Qt::AlignRight | Qt::AlignVCenter
                                                                        : Qt::AlignLeft);
    }
}

// Serves both the checkbox and callers in code. When code passes a new value, setChecked emits
// toggled and this method runs again inside itself; _todas is already set, so the inner call has
// nothing to flip, and the second _montar finds the signatures equal and keeps the cards.
void AutomacoesPainel::mostrarTodas(bool todas) {
    _todas = todas;
    if (_interruptorTodas->isChecked() != todas) _interruptorTodas->setChecked(todas);
    _montar();
}

void AutomacoesPainel::definirFiltro(FiltroAutomacao filtro) {
    _filtro = filtro;
    // Needed when the filter is set from code; after a click the button is checked already.
    _filtros.at(int(filtro))->setChecked(true);
    _montar();
}

// Reads the ids from the cards in the layout, so they come in screen order and after filtering.
// The id is what follows the prefix that _cartao puts in the object name: "automacao-42" gives
// "42". The empty-list notice sits in the same layout and is skipped.
QStringList AutomacoesPainel::idsVisiveis() const {
    if (!_mostrado) return {};
    QStringList r;
    for (int i = 0; i < _lista->count(); ++i)
        if (QWidget* w = _lista->itemAt(i)->widget(); w && w != _vazio)
            r << w->objectName().mid(QStringLiteral("automacao-").size());
    return r;
}

void AutomacoesPainel::_mostrar(const QString& texto, bool erro) {
    _ultimoEstado = texto;
    _estado->mostrar(texto, erro);
}

// Runs a change without waiting for it. The manager goes on with it even if the panel is destroyed
// meanwhile; then a failure is just not shown. For that reason the functions passed in capture the
// manager's pointer and copied values, not the panel.
void AutomacoesPainel::_mudar(std::function<QCoro::Task<>()> mudanca) {
    QPointer<AutomacoesPainel> eu(this);
    assincrono::soltar(
        [](QPointer<AutomacoesPainel> eu, std::function<QCoro::Task<>()> mudanca) -> QCoro::Task<> {
            std::exception_ptr falha;
            try {
                co_await mudanca();
            } catch (...) {
                falha = std::current_exception();
            }
            // The manager's refusal is said here, not left to the program's catch-all.
            if (falha && eu) eu->_mostrar(mensagemDe(falha), true);
        }(eu, std::move(mudanca)),
        u"[automacoes] "_s);
}

// Asks the callback at every call, so the answer follows the open conversation. Empty means that
// none is open, or that no callback was given.
QString AutomacoesPainel::_conversaParaNovas() const {
    return _conversaAtual ? _conversaAtual().trimmed() : QString();
}

void AutomacoesPainel::nova(const std::optional<ModeloAutomacao>& modelo, const QString& instrucaoInicial) {
    // Read before the editor opens: the automation belongs to the conversation that was open when
    // the user asked, even if another one is opened while the dialog is up.
    const QString conversa = _conversaParaNovas();
    if (conversa.isEmpty()) {
        _mostrar(idioma::t(u"Abra uma conversa para criar uma automação nela."_s), true);
        return;
    }
    QPointer<AutomacoesPainel> eu(this);
    const auto dados = abrirEditor(this, std::nullopt, modelo, instrucaoInicial);
    // No data means the editor was cancelled. The panel may have been destroyed while the editor
    // was open, so this test stands before any use of a member.
    if (!dados || !eu) return;
    // Replaces an earlier message with an empty one, so an old error doesn't stay beside the new
    // attempt.
    _mostrar(QString(), false);
    Automacoes* a = &_automacoes;
    const DadosDaAutomacao d = *dados;
    _mudar([a, conversa, d]() -> QCoro::Task<> {
        const Automacao criada = co_await a->criar(conversa, d.frequencia, d.instrucao, d.modelo, d.perfil,
                                                   d.proximaExecucao, d.provedorId, d.titulo);
        // Compares the limited wish with what the manager stored, so a second call is made only
        // for a real difference. If the new automation has 60 and the user chose 60, creating is
        // enough; a choice that is limited to 15 leads to the update.
        if (d.frequencia == FrequenciaAutomacao::aCadaHora &&
            automacoes::limitarIntervalo(d.intervaloMinutos) != criada.intervaloMinutos) {
            Automacoes::OpcoesDaEdicao opcoes;
            opcoes.intervaloMinutos = d.intervaloMinutos;
            // Creating keeps the default interval: another one is set right after.
            co_await a->atualizar(d.frequencia, criada.id, d.instrucao, d.proximaExecucao, d.titulo, opcoes);
        }
    });
}

// An empty text still opens the editor, with no instruction filled in. nova returns only after the
// editor has closed, and the panel may be gone by then, hence the guard before the field is
// cleared.
void AutomacoesPainel::pedidoRapido() {
    if (_conversaParaNovas().isEmpty()) return;
    const QString texto = _pedido->text().trimmed();
    QPointer<AutomacoesPainel> eu(this);
    nova(std::nullopt, texto);
    if (eu && !texto.isEmpty()) _pedido->clear();
}

void AutomacoesPainel::editar(const QString& id) {
    const auto atual = _automacoes.porId(id);
    // The automation may have disappeared since its card was drawn; then nothing opens.
    if (!atual) return;
    QPointer<AutomacoesPainel> eu(this);
    const auto dados = abrirEditor(this, atual, std::nullopt, QString());
    if (!dados || !eu) return;
    _mostrar(QString(), false);
    Automacoes* a = &_automacoes;
    const DadosDaAutomacao d = *dados;
    // Unlike creating, one call is enough here, because the interval travels in the options with
    // the model, profile and provider.
    _mudar([a, id, d]() -> QCoro::Task<> {
        Automacoes::OpcoesDaEdicao opcoes;
        opcoes.intervaloMinutos = d.intervaloMinutos;
        opcoes.modelo = d.modelo;
        opcoes.perfil = d.perfil;
        opcoes.provedorId = d.provedorId;
        co_await a->atualizar(d.frequencia, id, d.instrucao, d.proximaExecucao, d.titulo, opcoes);
    });
}

// The menu entry stays enabled while the automation is busy, so an error thrown by the manager
// reaches the user through _mudar.
void AutomacoesPainel::executarAgora(const QString& id) {
    Automacoes* a = &_automacoes;
    _mudar([a, id]() -> QCoro::Task<> { co_await a->executarAgora(id); });
}

void AutomacoesPainel::excluir(const QString& id) {
    QPointer<AutomacoesPainel> eu(this);
    // The order counts: without a callback nothing is deleted, and the panel is checked after the
    // question because it may be destroyed while the box is open.
    if (!confirmarExclusao || !confirmarExclusao(this) || !eu) return;
    Automacoes* a = &_automacoes;
    _mudar([a, id]() -> QCoro::Task<> { co_await a->excluir(id); });
}

void AutomacoesPainel::definirAtiva(const QString& id, bool ativa) {
    Automacoes* a = &_automacoes;
    _mudar([a, id, ativa]() -> QCoro::Task<> { co_await a->definirAtiva(id, ativa); });
}

// Builds a card without a parent; _montar puts it in the list and owns the decision to keep or
// replace it. Whatever is shown here must also enter the signature in _montar, or the card will go
// stale.
QFrame* AutomacoesPainel::_cartao(const Automacao& a) {
    const tema::Cores& c = tema::atual().cores();
    // Covers both a run in progress and one being dispatched. In either case the switch and the
    // edit entry are disabled and the clock gives way to the spinner.
    const bool ocupada = a.executando || _automacoes.emDespacho(a.id);
    auto* cartao = new QFrame;
    cartao->setObjectName(u"automacao-"_s + a.id);
    cartao->setProperty("papel", u"cartao"_s);
    auto* coluna = new QVBoxLayout(cartao);
    coluna->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::p, tema::espaco::p);
    coluna->setSpacing(tema::espaco::xs);
    auto* linha = new QHBoxLayout;
    linha->setSpacing(tema::espaco::p);
    if (ocupada) {
        QWidget* g = componentes::girador(16, 2.0, QColor(0xFFD97706));
        g->setObjectName(u"rodando"_s);
        linha->addWidget(g, 0, Qt::AlignVCenter);
    } else {
        QLabel* relogio =
            componentes::iconeFixo(u"relogio"_s, a.ativa ? c.primaria : c.naSuperficieVariante, 18);
        relogio->setObjectName(u"marca"_s);
        linha->addWidget(relogio, 0, Qt::AlignVCenter);
    }
    // Titles, instructions and conversation names may come from the account: plain text.
    auto* titulo = new RotuloLimitado(a.titulo.isEmpty() ? idioma::t(u"Automação"_s) : a.titulo, 1);
    titulo->setObjectName(u"titulo"_s);
    QFont negrito = tema::atual().fonte(tema::Papel::tituloDeLista);
    negrito.setBold(true);
    titulo->setFont(negrito);
    linha->addWidget(titulo, 1);
    auto* interruptor = new Interruptor;
    interruptor->setObjectName(u"ativa"_s);
    // Set before toggled is connected at the end; otherwise drawing an active automation would
    // itself send definirAtiva to the manager.
    interruptor->setChecked(a.ativa);
    interruptor->setEnabled(!ocupada);
    interruptor->setToolTip(a.ativa ? idioma::t(u"Ligada"_s) : idioma::t(u"Desligada"_s));
    linha->addWidget(interruptor, 0, Qt::AlignVCenter);
    auto* mais = componentes::botaoDeIcone(u"pontos"_s, idioma::t(u"Mais opções"_s));
    mais->setObjectName(u"mais-opcoes"_s);
    mais->setPopupMode(QToolButton::InstantPopup);
    mais->setProperty("papel", u"menu"_s);
    // The button is the menu's parent because setMenu doesn't take ownership; the menu is thus
    // deleted with the card.
    auto* menu = new QMenu(mais);
    menu->setObjectName(u"menu-da-automacao"_s);
    QAction* editar = menu->addAction(idioma::t(u"Editar"_s));
    editar->setObjectName(u"editar"_s);
    editar->setData(u"editar"_s);
    editar->setEnabled(!ocupada);
    QAction* executar = menu->addAction(idioma::t(u"Executar agora"_s));
    executar->setObjectName(u"executar"_s);
    executar->setData(u"executar"_s);
    QAction* excluir = menu->addAction(idioma::t(u"Excluir"_s));
    excluir->setObjectName(u"excluir"_s);
    excluir->setData(u"excluir"_s);
    mais->setMenu(menu);
    linha->addWidget(mais, 0, Qt::AlignVCenter);
    coluna->addLayout(linha);

    auto* instrucao = new RotuloLimitado(a.instrucao, 2);
    instrucao->setObjectName(u"instrucao"_s);
    instrucao->setProperty("papel", u"secundario"_s);
    coluna->addWidget(instrucao);

    auto* etiquetas = new QWidget;
    auto* fluxo = new LayoutDeFluxo(tema::espaco::xs, tema::espaco::xs, Qt::AlignLeft, etiquetas);
    fluxo->setContentsMargins(0, 0, 0, 0);
    fluxo->addWidget(etiqueta(resumoDaAgenda(a), QColor(), u"agenda"_s));
    if (!a.ultimoEstado.isEmpty())
        fluxo->addWidget(etiqueta(idioma::t(u"Última"_s) + u": "_s + nomeDoEstado(a.ultimoEstado),
                                  automacoes_painel::corDoEstado(a), u"ultimo-estado"_s));
    if (a.execucoes > 0)
        fluxo->addWidget(etiqueta(QString::number(a.execucoes) + u' ' + idioma::t(u"execução(ões)"_s),
                                  QColor(), u"execucoes"_s));
    const QString onde = _nomeDaConversa ? _nomeDaConversa(a.conversaId) : QString();
    if (!onde.isEmpty()) fluxo->addWidget(etiqueta(onde, QColor(), u"conversa"_s));
    coluna->addWidget(etiquetas);

    // The handlers outlive the reference to the automation, so they hold a copy of its id and the
    // manager looks up the current data by it.
    const QString id = a.id;
    connect(interruptor, &QAbstractButton::toggled, this,
            [this, id](bool ligada) { definirAtiva(id, ligada); });
    // The local actions editar and excluir hide the methods of the same name, so the calls need
    // this->.
    connect(editar, &QAction::triggered, this, [this, id] { this->editar(id); });
    connect(executar, &QAction::triggered, this, [this, id] { this->executarAgora(id); });
    connect(excluir, &QAction::triggered, this, [this, id] { this->excluir(id); });
    return cartao;
}

// Brings the whole panel in line with the manager, the open conversation, the search and the
// filter. It may be called at any time and as often as needed, since unchanged cards are reused.
void AutomacoesPainel::_montar() {
    if (!_mostrado) return;
    const QString aberta = _conversaParaNovas();
    const bool podeCriar = !aberta.isEmpty();
    const QString porQue =
        podeCriar ? QString() : idioma::t(u"Abra uma conversa para criar uma automação nela."_s);
    for (QWidget* w :
         {static_cast<QWidget*>(_nova), static_cast<QWidget*>(_pedido), static_cast<QWidget*>(_agendar)}) {
        w->setEnabled(podeCriar);
        // A disabled control explains in its tooltip why it can't be used. When creating is
        // possible, the icon-only schedule button gets its own hint back and the other two get
        // none.
        w->setToolTip(w == _agendar && podeCriar ? idioma::t(u"Agendar"_s) : porQue);
    }
    for (QToolButton* b : std::as_const(_usarModelo)) {
        b->setEnabled(podeCriar);
        b->setToolTip(podeCriar ? idioma::t(u"Usar modelo"_s) : porQue);
    }

    const QList<Automacao> itens = automacoes_painel::filtrar(
        automacoes_painel::automacoesVisiveisParaConversa(_automacoes.todas(), aberta, _todas),
        _busca->text(), _filtro);
    _contagem->setText(QString::number(itens.size()) + u' ' + idioma::t(u"resultado(s)"_s));

    // A card is built again only when what it shows changed; the others keep their widgets
    // (and a menu or switch being pressed in them).
    QHash<QString, CartaoMontado> antes = std::move(_cartoes);
    _cartoes.clear();
    // Deleting a layout item doesn't delete its widget. The cards survive this and are added again
    // below in the new order.
    while (QLayoutItem* item = _lista->takeAt(0))
        delete item;
    if (_vazio) {
        _vazio->hide();
        _vazio->deleteLater();
        _vazio = nullptr;
    }
    for (const Automacao& a : itens) {
        // The signature joins the automation's JSON with what else the card depends on: running,
        // in dispatch, conversation name and dark theme. A running automation not in dispatch adds
        // "10" after the JSON; when the run ends this becomes "00" and the card is replaced.
        const QByteArray assinatura =
            QByteArray::fromStdString(a.toJson().dump()) + (a.executando ? "1" : "0") +
            (_automacoes.emDespacho(a.id) ? "1" : "0") +
            (_nomeDaConversa ? _nomeDaConversa(a.conversaId).toUtf8() : QByteArray()) +
            QByteArray::number(int(tema::atual().escuro()));
        // For an id not seen before, take returns a default entry without a card, which leads to
        // building one.
        CartaoMontado montado = antes.take(a.id);
        if (!montado.cartao || montado.assinatura != assinatura) {
            if (montado.cartao) {
                // Hidden at once, deleted later: the control being pressed may live in it.
                montado.cartao->hide();
                montado.cartao->deleteLater();
            }
            montado = {_cartao(a), assinatura};
        }
        _lista->addWidget(montado.cartao);
        montado.cartao->show();
        _cartoes.insert(a.id, montado);
    }
    // These automations were deleted or no longer pass the filter. Their cards go the same way as
    // replaced ones, since an action in one of them may have led here.
    for (const CartaoMontado& velho : std::as_const(antes))
        if (velho.cartao) {
            velho.cartao->hide();
            velho.cartao->deleteLater();
        }
    if (itens.isEmpty()) {
        // Appears both when there are no automations and when the search or filter finds none. It
        // is kept in _vazio so that idsVisiveis can skip it and the next _montar can remove it.
        _vazio = new QWidget;
        _vazio->setObjectName(u"sem-automacoes"_s);
        auto* v = new QVBoxLayout(_vazio);
        v->setContentsMargins(0, tema::espaco::g, 0, tema::espaco::g);
        v->setSpacing(tema::espaco::xs);
        v->addWidget(componentes::iconeFixo(u"relogio"_s, tema::atual().cores().naSuperficieVariante, 28), 0,
                     Qt::AlignHCenter);
        auto* t = componentes::rotulo(idioma::t(u"Nenhuma automação encontrada."_s));
        t->setAlignment(Qt::AlignHCenter);
        t->setWordWrap(true);
        v->addWidget(t);
        auto* d = componentes::rotulo(
            idioma::t(u"Use uma sugestão acima ou descreva o que o Lumora deve fazer."_s), "legenda");
        d->setAlignment(Qt::AlignHCenter);
        d->setWordWrap(true);
        v->addWidget(d);
        _lista->addWidget(_vazio);
        _vazio->show();
    }
}
