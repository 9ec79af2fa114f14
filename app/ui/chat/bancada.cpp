/*
 * Builds the frame around the chat column and keeps the terminal dock and the side panel in step
 * with the work-area layout and the open conversation. Shortcuts, header button and drag handles
 * change nothing here directly: they call the AreaTrabalho, whose change signal leads back to
 * _reconstruir. That method shows or hides both surfaces and compares a text key with the one
 * stored at the last build, so a body is replaced only when what it shows has changed.
 * Conversation, project, file and theme signals end in the same method. _acomodarPainel then
 * decides, from the bench's width, whether the panel sits beside the chat or over it.
 */
#include "ui/chat/bancada.h"

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/turno/memoria_do_turno.h"
#include "core/base/assincrono.h"
#include "core/projetos/projeto.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/ajustes/settings_page.h"
#include "ui/arquivos/visualizador_arquivo.h"
#include "ui/arquivos/visualizadores_de_arquivo.h"
#include "ui/automacoes_lumora_page/automacoes_lumora_page.h"
#include "ui/base/componentes.h"
#include "ui/base/contexto_conversa.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/chat/resumo_painel.h"
#include "ui/chat/tela_vazia.h"
#include "ui/projeto/memoria_projeto_ui.h"
#include "ui/projeto/projeto_painel.h"
#include "ui/tarefas/tarefas_painel.h"
#include "ui/terminal_view/terminal_view.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace area_trabalho {

// Alt has to match exactly, not just be allowed: Control+J fits an entry with `alt` false, while
// Control+Alt+J does not. Shift or Meta rules out every entry, so those combinations stay free for
// the focused view.
bool AtalhoDaBancada::aceita(const QKeyEvent& evento) const {
    const Qt::KeyboardModifiers m = evento.modifiers();
    if (!(m & Qt::ControlModifier) || (m & Qt::MetaModifier) || (m & Qt::ShiftModifier)) return false;
    if (bool(m & Qt::AltModifier) != alt) return false;
    return evento.key() == tecla;
}

// Built once, at the first call, and shared from then on. The order counts, since the first entry
// that accepts a key wins.
const QList<AtalhoDaBancada>& atalhosDaBancada() {
    static const QList<AtalhoDaBancada> atalhos = [] {
        // The inner lambda copies `p`, because this helper is gone once the list is built while
        // the actions live as long as the program.
        auto painel = [](Painel p) { return [p](AreaTrabalho& area) { area.abrirPainelEm(p); }; };
        auto doca = [](AreaTrabalho& area) { area.alternarDoca(); };
        return QList<AtalhoDaBancada>{
            {Qt::Key_QuoteLeft, false, doca},
            {Qt::Key_J, false, doca},
            {Qt::Key_S, true, painel(Painel::resumo)},
            {Qt::Key_T, true, painel(Painel::terminal)},
            {Qt::Key_P, true, painel(Painel::projeto)},
            {Qt::Key_V, true, painel(Painel::arquivo)},
            {Qt::Key_B, true, painel(Painel::tarefas)},
            {Qt::Key_Comma, false,
             [](AreaTrabalho&) {
                 // Only while the bench is on screen; the settings open in the layout.
                 Bancada* bancada = Bancada::naTela();
                 // With no bench on screen the action does nothing, yet atalhoDaBancada still
                 // reports the key as handled, since it answers by the match and not by what the
                 // action did.
                 if (!bancada) return;
                 tela_no_layout::abrirTela(
                     bancada, u"ajustes"_s, [] { return new SettingsPage(u"conta"_s); },
                     DestinoDoTrilho::ajustes, Navegador::atual());
             }},
        };
    }();
    return atalhos;
}

// A null event is answered with false. A true answer tells the caller to stop there, so the
// focused view must not handle the same key again.
bool atalhoDaBancada(QObject* foco, QKeyEvent* evento, AreaTrabalho& area) {
    Q_UNUSED(foco);
    if (!evento) return false;
    for (const AtalhoDaBancada& a : atalhosDaBancada())
        if (a.aceita(*evento)) {
            a.acao(area);
            return true;
        }
    return false;
}

} // namespace area_trabalho

namespace {

// The terminal's screen takes every key for its shell; the bench's shortcuts go first, on the
// window's layout.
[[maybe_unused]] const bool atalhosNoTerminal = [] {
    // Only the hook is set during static initialization. The work area is looked up inside the
    // lambda, at each key, so it isn't requested before the program is running.
    terminal_view::atalhosDaPagina() = [](QObject* foco, QKeyEvent* evento) {
        return area_trabalho::atalhoDaBancada(foco, evento, servicos_ui::areaTrabalho());
    };
    // The value itself means nothing; a namespace-scope constant needs an initializer, and that is
    // what makes the lambda run.
    return true;
}();

// The start of the side panel's key, which keeps two kinds for the same conversation apart:
// conversation c1 gives "resumo-c1" and "term-c1". The switch has no default, so a compiler can
// warn when a new kind is not listed.
QString prefixoDo(Painel p) {
    switch (p) {
    case Painel::projeto:
        return u"proj-"_s;
    case Painel::arquivo:
        return u"arquivo-"_s;
    case Painel::biblioteca:
        return u"biblioteca-"_s;
    case Painel::resumo:
        return u"resumo-"_s;
    case Painel::terminal:
        return u"term-"_s;
    case Painel::navegador:
        return u"web-"_s;
    case Painel::tarefas:
        break;
    }
    return u"tarefas-"_s;
}

// The bench last built or last given a key. QPointer turns null when that bench is destroyed, so a
// reader gets none instead of a dangling pointer. The function-local static is created at first
// use.
QPointer<Bancada>& bancadaNaTela() {
    static QPointer<Bancada> b;
    return b;
}

QString iconeDo(Painel p) {
    switch (p) {
    case Painel::projeto:
        return u"pasta"_s;
    case Painel::arquivo:
        return u"documento"_s;
    case Painel::biblioteca:
        return u"imagem"_s;
    case Painel::resumo:
        return u"artigo"_s;
    case Painel::terminal:
        return u"terminal"_s;
    case Painel::navegador:
        return u"globo"_s;
    case Painel::tarefas:
        break;
    }
    return u"listaMarcada"_s;
}

// The surface a panel or the dock sits on, with a thin outline on one edge.
void estilizarSuperficie(QFrame* f, bool bordaEmCima) {
    // The rule selects the frame by its object name, so the border and background don't spread to
    // the frames inside it. The name must therefore be set before this runs. It is run again on
    // each theme change.
    const tema::Cores& c = tema::atual().cores();
    f->setStyleSheet(u"QFrame#%1 { background: %2; border: none; border-%3: 1px solid %4; }"_s.arg(
        f->objectName(), tema::css(c.superficie), bordaEmCima ? u"top"_s : u"left"_s,
        tema::css(c.contornoVariante)));
}

// Returned without a parent; the bench's layout adopts it when it is added.
QFrame* superficie(const QString& nome, bool bordaEmCima) {
    auto* f = new QFrame;
    f->setObjectName(nome);
    f->setAttribute(Qt::WA_StyledBackground);
    estilizarSuperficie(f, bordaEmCima);
    auto* v = new QVBoxLayout(f);
    // One pixel is kept free on the outlined edge, the top for the dock and the left for the
    // panel, so that the content doesn't cover the outline.
    v->setContentsMargins(bordaEmCima ? 0 : 1, bordaEmCima ? 1 : 0, 0, 0);
    v->setSpacing(0);
    return f;
}

} // namespace

// ---- Resize handle

Puxador::Puxador(bool vertical, std::function<void(double)> arrastou, QWidget* pai)
    : QWidget(pai), _vertical(vertical), _arrastou(std::move(arrastou)) {
    setObjectName(vertical ? u"puxador-da-doca"_s : u"puxador-do-painel"_s);
    setCursor(vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    if (vertical)
        setFixedHeight(6);
    else
        setFixedWidth(6);
    // Takes the drag on its whole area; the dock's draws a grip in its middle.
    setAttribute(Qt::WA_NoSystemBackground);
    // Makes Qt send the hover events that event() turns into a repaint; without them the line
    // would not follow the pointer entering and leaving.
    setAttribute(Qt::WA_Hover);
    setToolTip(vertical ? idioma::t(u"Arraste para mudar a altura do terminal"_s) : QString());
}

void Puxador::paintEvent(QPaintEvent*) {
    const tema::Cores& c = tema::atual().cores();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The surfaces beside it draw their own borders; the line shows only while it is held or
    // under the pointer.
    const bool ativo = underMouse() || _ultimo.has_value();
    // The line is 2 px thick in the middle of the 6 px strip, from 2 to 4 across it.
    if (ativo) {
        if (_vertical)
            p.fillRect(QRectF(0, height() / 2.0 - 1, width(), 2), c.primaria);
        else
            p.fillRect(QRectF(width() / 2.0 - 1, 0, 2, height()), c.primaria);
    }
    // From here on only the dock's handle is drawn. Its grip is 36 by 4 px and centred: on a strip
    // 400 px wide it spans 182 to 218, and the corner radius of 2, half its height, rounds the
    // ends fully.
    if (!_vertical) return;
    // The dock's grip: a short pill a person sees and takes.
    const QRectF pega(width() / 2.0 - 18, height() / 2.0 - 2, 36, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(ativo ? c.primaria : c.contorno);
    p.drawRoundedRect(pega, 2, 2);
}

bool Puxador::event(QEvent* evento) {
    if (evento->type() == QEvent::HoverEnter || evento->type() == QEvent::HoverLeave) update();
    return QWidget::event(evento);
}

// _ultimo is both the last pointer position and the sign that a drag is running; only the left
// button sets it.
void Puxador::mousePressEvent(QMouseEvent* evento) {
    if (evento->button() == Qt::LeftButton) _ultimo = evento->globalPosition();
}

// Reports the step since the previous move, not the distance from the press: y going 500, 503, 501
// gives +3 and then -2. Positions are global because the handle itself moves as the surface is
// resized, which would distort coordinates relative to it. Down and right are positive.
void Puxador::mouseMoveEvent(QMouseEvent* evento) {
    if (!_ultimo) return;
    const QPointF agora = evento->globalPosition();
    const double delta = _vertical ? agora.y() - _ultimo->y() : agora.x() - _ultimo->x();
    // Stored before the callback runs, since the callback changes the layout and the next step
    // must start from this position.
    _ultimo = agora;
    if (delta != 0 && _arrastou) _arrastou(delta);
}

void Puxador::mouseReleaseEvent(QMouseEvent* evento) {
    Q_UNUSED(evento);
    _ultimo.reset();
    // The pointer may have left the strip during the drag; the repaint lets the line go out then.
    update();
}

// ---- Side-panel header

CabecalhoPainel::CabecalhoPainel(Painel painel, AreaTrabalho& area, QWidget* pai) : QFrame(pai) {
    setObjectName(u"cabecalho-do-painel"_s);
    setAttribute(Qt::WA_StyledBackground);
    const tema::Cores& c = tema::atual().cores();
    setStyleSheet(
        u"QFrame#cabecalho-do-painel { background: transparent; border: none; border-bottom: 1px solid %1; }"_s
            .arg(tema::css(c.contornoVariante)));
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(tema::espaco::m, tema::espaco::xs, tema::espaco::xs, tema::espaco::xs);
    linha->setSpacing(tema::espaco::p);
    linha->addWidget(componentes::iconeFixo(iconeDo(painel), c.naSuperficieVariante, 18));
    auto* rotulo = componentes::textoSimples(AreaTrabalho::rotulo(painel), tema::Papel::tituloDeLista,
                                             c.naSuperficie, true);
    rotulo->setObjectName(u"rotulo-do-painel"_s);
    linha->addWidget(rotulo, 1);
    auto* fechar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Fechar painel"_s));
    fechar->setObjectName(u"fechar-painel"_s);
    // The button makes the same call as the panel's shortcut and relies on it closing a kind that
    // is already open. `area` is held by reference, so it must outlive the header.
    connect(fechar, &QToolButton::clicked, this, [&area, painel] { area.abrirPainelEm(painel); });
    linha->addWidget(fechar);
}

// ---- The bench

Bancada::Bancada(QWidget* conteudo, ConversaAberta& conversa, const AjustesDaConversa& ajustes,
                 SessaoDaConta& sessao, ListaDeConversas& lista, QWidget* pai, RevisaoDeAlteracoes& revisao,
                 Projetos& projetos, AreaTrabalho& area, VisualizadoresDeArquivo& visualizadores,
                 tema::Avisos& avisos)
    : QWidget(pai), _aberta(conversa), _ajustes(ajustes), _sessao(sessao), _lista(lista), _revisao(revisao),
      _projetos(projetos), _area(area), _visualizadores(visualizadores), _avisos(avisos),
      _conteudo(conteudo) {
    setObjectName(QString::fromLatin1(area_trabalho::chaveDaBancada));
    // The starting values that _aoMudarEstado compares with later; the first build below already
    // uses _conversaId.
    const std::optional<Conversation>& aberta = _aberta.atual();
    _conversaId = aberta ? std::optional<QString>(aberta->id) : std::nullopt;
    _zu = _ajustes.zu();
    _codigo = aberta ? std::optional<bool>(aberta->codigo) : std::nullopt;
    _nomeDoProjeto = aberta ? aberta->projeto.trimmed() : QString();

    auto* linha = new QHBoxLayout(this);
    _linha = linha;
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(0);
    auto* esquerda = new QVBoxLayout;
    esquerda->setContentsMargins(0, 0, 0, 0);
    esquerda->setSpacing(0);
    // Only the content stretches. The dock has a fixed height, so what it gains or loses is taken
    // from or given to the chat.
    esquerda->addWidget(_conteudo, 1);
    _puxadorDaDoca = new Puxador(true, [&area = _area](double d) { area.redimensionarDoca(d); });
    esquerda->addWidget(_puxadorDaDoca);
    _doca = superficie(u"doca"_s, true);
    esquerda->addWidget(_doca);
    linha->addLayout(esquerda, 1);
    _puxadorDoPainel = new Puxador(false, [&area = _area](double d) { area.redimensionarPainel(d); });
    linha->addWidget(_puxadorDoPainel);
    _painel = superficie(u"painel-lateral"_s, false);
    linha->addWidget(_painel);

    connect(&_area, &AreaTrabalho::mudou, this, &Bancada::_reconstruir);
    connect(&_aberta, &ConversaAberta::mudou, this, &Bancada::_aoMudarEstado);
    connect(&_ajustes, &AjustesDaConversa::mudou, this, &Bancada::_aoMudarEstado);
    // A project renamed, moved or listed again under the conversation's name: the panel's key
    // tells whether what it shows changed.
    connect(&_projetos, &Projetos::mudou, this, [this] {
        // Registry changes matter only while the project panel is open; a panel opened later looks
        // the project up afresh.
        if (_area.painelAberto() && _area.atual().qual == Painel::projeto) _reconstruir();
    });
    connect(&_visualizadores, &VisualizadoresDeArquivo::mudou, this, [this] {
        if (_area.painelAberto() && _area.atual().qual == Painel::arquivo) _reconstruir();
    });
    connect(&_avisos, &tema::Avisos::mudou, this, [this] {
        estilizarSuperficie(_doca, true);
        estilizarSuperficie(_painel, false);
        // A built key is never empty, so clearing both forces new bodies in the new colours even
        // though the conversation and the panel are the same.
        _chaveDoPainel.clear();
        _chaveDaDoca.clear();
        _reconstruir();
    });
    // The shortcuts act wherever the focus is inside the bench, before any view takes the key.
    qApp->installEventFilter(this);
    // Registered before the first build. The build comes last because it uses both surfaces, both
    // handles and the layout made above.
    bancadaNaTela() = this;
    _reconstruir();
}

Bancada::~Bancada() {
    // Stops the application's events from reaching the filter before the members it reads are torn
    // down.
    qApp->removeEventFilter(this);
}

// Answers none also when the registered bench exists but is hidden, itself or through a parent.
Bancada* Bancada::naTela() {
    Bancada* b = bancadaNaTela();
    return b && b->isVisible() ? b : nullptr;
}

bool Bancada::eventFilter(QObject* objeto, QEvent* evento) {
    // The filter is installed on the application, so it sees the events of every object;
    // everything but key presses leaves at once. Answering false lets the event go on to its
    // target.
    if (evento->type() != QEvent::KeyPress) return false;
    auto* alvo = qobject_cast<QWidget*>(objeto);
    // Taken at its first delivery inside the bench: a handled key never travels on.
    if (!alvo || !isAncestorOf(alvo) || !isVisible()) return false;
    // Done before the shortcut runs, because the settings action asks naTela() for its bench and
    // must get the one that received the key.
    bancadaNaTela() = this;
    // True stops the delivery, so the focused view doesn't see a key that a shortcut took.
    return area_trabalho::atalhoDaBancada(alvo, static_cast<QKeyEvent*>(evento), _area);
}

// Both sources signal for more than the bench cares about. A notice that changes none of the four
// values ends at the comparison. The optionals keep "no conversation" distinct from a conversation
// whose flag is false.
void Bancada::_aoMudarEstado() {
    const std::optional<Conversation>& aberta = _aberta.atual();
    const std::optional<QString> id = aberta ? std::optional<QString>(aberta->id) : std::nullopt;
    const std::optional<bool> codigo = aberta ? std::optional<bool>(aberta->codigo) : std::nullopt;
    const QString nome = aberta ? aberta->projeto.trimmed() : QString();
    const bool zu = _ajustes.zu();
    if (id == _conversaId && zu == _zu && codigo == _codigo && nome == _nomeDoProjeto) return;
    _conversaId = id;
    _zu = zu;
    _codigo = codigo;
    _nomeDoProjeto = nome;
    _reconstruir();
}

std::optional<Projeto> Bancada::_projetoDaConversa() const {
    const std::optional<Conversation>& aberta = _aberta.atual();
    // Another signal can cause a rebuild before _aoMudarEstado has taken in a newly opened
    // conversation. With the ids apart the answer is none, so one conversation's project is not
    // joined to another's id.
    if (!aberta || !_conversaId || aberta->id != *_conversaId) return std::nullopt;
    const QString nome = aberta->projeto.trimmed();
    if (nome.isEmpty()) return std::nullopt;
    return _projetos.porNome(nome);
}

void Bancada::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    _acomodarPainel();
}

void Bancada::_acomodarPainel() {
    // Asks whether the panel would show if the bench did, so the placing also works before the
    // bench is on screen.
    const bool aberto = _painel->isVisibleTo(this);
    const int querida = int(std::lround(_area.larguraDoPainel()));
    // With 400 px asked for: a bench of 1000 leaves 1000 - 6 - 440 = 554, so the panel gets 400;
    // one of 800 leaves 354, and the panel narrows to 354; one of 700 leaves 254, under the
    // minimum of 280, so the panel goes over the chat.
    const int livre = width() - _puxadorDoPainel->minimumWidth() - kLarguraMinimaDoChat;
    const bool sobreposto = aberto && livre < kLarguraMinimaDoPainel;
    if (sobreposto != _sobreposto) {
        _sobreposto = sobreposto;
        if (sobreposto) {
            // Out of the layout the panel is still the bench's child but is placed by hand below.
            // Adding it back puts it last in the row, to the right of its handle, where it was.
            _linha->removeWidget(_painel);
        } else {
            _linha->addWidget(_painel);
        }
    }
    // Over the chat there is no boundary to drag, so the handle is hidden too.
    _puxadorDoPainel->setVisible(aberto && !sobreposto);
    if (!aberto) return;
    if (!sobreposto) {
        // Beside the chat: as wide as asked, narrower when the chat would lose its width.
        _painel->setFixedWidth(
            std::clamp(livre, kLarguraMinimaDoPainel, std::max(querida, kLarguraMinimaDoPainel)));
        return;
    }
    // Over the chat's right side, leaving a strip of the chat in view to click back into.
    const int largura =
        std::clamp(querida, kLarguraMinimaDoPainel, std::max(kLarguraMinimaDoPainel, width() - 48));
    // The cap matters in a bench narrower than the panel's minimum: at 250 px the width above
    // comes to 280, and is cut to 250 so that the left edge doesn't fall outside.
    _painel->setFixedWidth(std::min(largura, width()));
    _painel->setGeometry(width() - _painel->width(), 0, _painel->width(), height());
    _painel->raise();
}

QWidget* Bancada::_textoNoCentro(const QString& texto, const QString& nome) {
    auto* l =
        componentes::textoSimples(texto, tema::Papel::corpo, tema::atual().cores().naSuperficieVariante);
    l->setObjectName(nome);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
    return l;
}

// Makes a new widget at each call; _reconstruir decides when one is needed and calls it only with
// a conversation id that is not empty.
QWidget* Bancada::_conteudoDoPainel(Painel painel, const QString& id) {
    switch (painel) {
    case Painel::projeto: {
        const std::optional<Projeto> projeto = _projetoDaConversa();
        if (!projeto) {
            EstadoDaSuperficie::Campos campos;
            campos.titulo = idioma::t(u"Escolha a pasta do projeto."_s);
            campos.tom = TomDaSuperficie::informativo;
            campos.icone = u"pastaNova"_s;
            campos.rotuloDaAcao = idioma::t(u"Escolher pasta"_s);
            // The action runs when the button is pressed and goes on asynchronously, so it holds
            // the bench through a QPointer and the services by their own pointers, without relying
            // on `this`.
            QPointer<Bancada> eu = this;
            ConversaAberta* aberta = &_aberta;
            Projetos* projetos = &_projetos;
            AreaTrabalho* area = &_area;
            campos.acaoComContexto = [eu, aberta, projetos, area](QWidget* botao) {
                assincrono::soltar(
                    tela_vazia::escolherProjetoDaConversa(botao, eu.data(), false, *aberta, *projetos, *area),
                    u"[bancada] projeto: "_s);
            };
            auto* caixa = new QWidget;
            auto* v = new QVBoxLayout(caixa);
            v->setContentsMargins(tema::espaco::m, tema::espaco::m, tema::espaco::m, tema::espaco::m);
            v->addWidget(new EstadoDaSuperficie(std::move(campos)));
            v->addStretch(1);
            return caixa;
        }
        auto* p = new ProjetoPainel(*projeto, id);
        // The project memory's chip, for this conversation; tapping it opens the memory page.
        auto* memoria =
            new IndicadorMemoriaDoProjeto(*projeto, _aberta.atual() ? _aberta.atual()->id : QString(),
                                          app_state::anfitriaoDaMemoria(_lista, _sessao), nullptr,
                                          memoria_projeto_ui::turnosDaRevisao(_revisao));
        // The chip is the receiver in both connections, so they end with it when the panel is
        // replaced.
        connect(&_lista, &ListaDeConversas::mudou, memoria, &IndicadorMemoriaDoProjeto::mudou);
        connect(&_sessao, &SessaoDaConta::mudou, memoria, &IndicadorMemoriaDoProjeto::mudou);
        p->mostrarIndicadorDeMemoria(memoria);
        connect(p, &ProjetoPainel::fechar, this, [&area = _area] { area.abrirPainelEm(Painel::projeto); });
        return p;
    }
    case Painel::tarefas:
        return new TarefasPainel(id, nullptr, AutomacoesLumoraPage::motoresDoSistema());
    case Painel::arquivo:
        if (!_visualizadores.de(id))
            return _textoNoCentro(idioma::t(u"Abra um arquivo da conversa ou do projeto para visualizar."_s),
                                  u"sem-arquivo"_s);
        return new VisualizadorArquivo(id);
    case Painel::terminal:
        // The conversation's own terminal: the bench's shortcuts place it, its view offers no
        // placement buttons (only the loose terminal's view does).
        return new terminal_view::TerminalView(id, _sessao);
    case Painel::resumo:
        return new ResumoPainel({}, id, _lista, _aberta, nullptr, _avisos);
    case Painel::biblioteca:
    case Painel::navegador:
        break;
    }
    // The screens of these kinds belong to services this desktop does not offer yet.
    return _textoNoCentro(idioma::t(u"Este painel ainda não está disponível neste aparelho."_s),
                          u"painel-indisponivel"_s);
}

void Bancada::_reconstruir() {
    // Empty stands for no conversation in the rest of the method.
    const QString id = _conversaId.value_or(QString()).trimmed();
    const bool doca = _area.docaAberta();
    _puxadorDaDoca->setVisible(doca);
    _doca->setVisible(doca);
    // A closed dock keeps its terminal and its key, so opening it again for the same conversation
    // shows the same terminal instead of a new one.
    if (doca) {
        _doca->setFixedHeight(int(std::lround(_area.alturaDaDoca())));
        const QString chave = u"doca-"_s + (id.isEmpty() ? u"_avulsa"_s : id);
        // The second test covers a body destroyed elsewhere: the QPointer is null then, though the
        // key still matches.
        if (chave != _chaveDaDoca || !_corpoDaDoca) {
            componentes::tirarDaTela(_corpoDaDoca);
            _corpoDaDoca = new terminal_view::TerminalView(
                id.isEmpty() ? std::nullopt : std::optional<QString>(id), _sessao);
            _corpoDaDoca->setObjectName(u"terminal-da-doca"_s);
            _corpoDaDoca->setProperty("chave", chave);
            _doca->layout()->addWidget(_corpoDaDoca);
            _chaveDaDoca = chave;
        }
    }

    // A layout saved with a kind this desktop draws no screen for keeps the chat whole.
    const bool aberto = _area.painelAberto() && area_trabalho::temTela(_area.atual().qual);
    // Set before _acomodarPainel, which reads this visibility to choose the placing.
    _painel->setVisible(aberto);
    _acomodarPainel();
    if (!aberto) {
        // Unlike the dock, the panel is built anew at the next opening: the empty key matches
        // nothing, and the old widgets stay hidden until they are replaced.
        _chaveDoPainel.clear();
        return;
    }
    const Painel qual = _area.atual().qual;
    QString chave;
    if (id.isEmpty()) {
        chave = u"sem-conversa"_s;
    } else {
        if (qual == Painel::arquivo) {
            const auto ativo = _visualizadores.de(id);
            // The file's identity is part of the key, so choosing another file rebuilds the panel.
            // With no file the key is just "arquivo-", and opening the first one replaces the
            // hint.
            chave = u"arquivo-"_s + (ativo ? ativo->identidade() : QString());
        } else {
            chave = prefixoDo(qual) + id;
        }
        if (qual == Painel::projeto) {
            // For conversation c1 and a project named site the key is "proj-c1|site|" followed by
            // the identity. Without a project it is "proj-c1|", so choosing a folder changes the
            // key and the project panel takes the place of the prompt.
            const std::optional<Projeto> p = _projetoDaConversa();
            // The same place (host, user, port and path) keeps its panel; another is a new one.
            chave += u'|' + (p ? p->nome + u'|' + projeto_painel::identidade(p) : QString());
        }
    }
    if (chave == _chaveDoPainel && _corpoDoPainel) return;
    // Both old widgets leave first, then the header goes in before the body, since the vertical
    // layout stacks them in the order they are added.
    componentes::tirarDaTela(_cabecalhoDoPainel);
    componentes::tirarDaTela(_corpoDoPainel);
    _cabecalhoDoPainel = new CabecalhoPainel(qual, _area);
    _painel->layout()->addWidget(_cabecalhoDoPainel);
    _corpoDoPainel = id.isEmpty()
                         ? _textoNoCentro(idioma::t(u"Abra uma conversa primeiro."_s), u"sem-conversa"_s)
                         : _conteudoDoPainel(qual, id);
    _corpoDoPainel->setProperty("chave", chave);
    // The cast reaches the addWidget that takes a stretch, which plain QLayout lacks; the stretch
    // gives the body all the height under the header.
    qobject_cast<QVBoxLayout*>(_painel->layout())->addWidget(_corpoDoPainel, 1);
    _chaveDoPainel = chave;
}
