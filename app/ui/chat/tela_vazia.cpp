/*
 * Builds what a conversation shows before its first message and turns presses on it into actions.
 * Signals from the conversation, settings, provider and account services, along with resize, show
 * and language events, lead to TelaVazia::reconstruir, which compares a signature of the shown
 * values with the last one built and replaces the whole content when they differ. Presses leave
 * through callbacks in the Acoes structs or go straight to a service, and the service's change
 * signal then brings the next content. Widgets are replaced with deferred deletion, because a
 * rebuild can start inside the press handler of a tile that is being replaced. Coroutines hold
 * widgets through QPointer and test them again after a wait.
 */
#include "ui/chat/tela_vazia.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"

#include "aprender/aprender_lumora.h"
#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_traduzivel.h"
#include "novidades/tela.h"
#include "plataforma/recursos.h"
#include "sinapses/sinapses_estado.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/componentes.h"
#include "ui/base/contexto_conversa.h"
#include "ui/base/fluxo.h"
#include "ui/base/tema.h"
#include "ui/chat/caixa_do_compositor.h"
#include "ui/chat/chat_page.h"
#include "ui/chat/mcp_conversa.h"
#include "ui/chat/mencoes_compositor.h"
#include "ui/projeto/projeto_painel.h"
#include "ui/sinapses/boas_vindas_da_sinapse.h"

#include <QCoro/QCoroTimer>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <chrono>

using namespace Qt::StringLiterals;
using componentes::comAlfa;

namespace tela_vazia {

// zu is tested first, so contextoDe(true, true) gives zuSuporte and the code flag has no effect.
ContextoVisual contextoDe(bool zu, bool codigo) {
    if (zu) return ContextoVisual::zuSuporte;
    return codigo ? ContextoVisual::vibeCoding : ContextoVisual::chatAgent;
}

QString convite(ContextoVisual contexto) {
    switch (contexto) {
    case ContextoVisual::vibeCoding:
        return idioma::t(u"Me conte o que você quer criar, corrigir ou testar."_s);
    case ContextoVisual::zuSuporte:
        return idioma::t(u"Me conte como a ZU pode ajudar você hoje."_s);
    case ContextoVisual::chatAgent:
        break;
    }
    // The plain chat case breaks out to this return, so a value outside the listed cases also gets
    // the chat invitation instead of running off the end of the function.
    return idioma::t(u"Me conte o que você quer conversar, escrever ou entender."_s);
}

// Trimming has to come before the split: " Ana  Maria" cut as it stands would have an empty part
// before its first run of blanks, and the greeting would lose the name. Trimmed, it gives "Ana".
QString nome(const std::optional<QString>& nomeDaConta) {
    const QString limpo = nomeDaConta.value_or(QString()).trimmed();
    if (limpo.isEmpty()) return {};
    static const QRegularExpression brancos(u"\\s+"_s);
    return limpo.section(brancos, 0, 0);
}

// The lists are built once, on the first call, and live as long as the program, so the returned
// reference stays valid. They hold the Portuguese source texts; callers pass them through
// idioma::t, which lets the same list serve after a language change. The prompts end in a colon
// and a blank because the person goes on typing after them.
const QList<Sugestao>& sugestoes(ContextoVisual contexto) {
    static const QList<Sugestao> zu = {
        {TEXTO_TRADUZIVEL(u"Consultar vendas"_s), u"grafico"_s,
         TEXTO_TRADUZIVEL(u"Consulte as vendas e me mostre: "_s)},
        {TEXTO_TRADUZIVEL(u"Gerenciar eventos"_s), u"evento"_s,
         TEXTO_TRADUZIVEL(u"Preciso cuidar deste evento: "_s)},
        {TEXTO_TRADUZIVEL(u"Hospedagem e suporte"_s), u"atendente"_s,
         TEXTO_TRADUZIVEL(u"Preciso de ajuda com hospedagem ou suporte: "_s)},
        {TEXTO_TRADUZIVEL(u"Criar um relatório"_s), u"barras"_s,
         TEXTO_TRADUZIVEL(u"Crie um relatório sobre: "_s)},
    };
    static const QList<Sugestao> chat = {
        {TEXTO_TRADUZIVEL(u"Explicar um assunto"_s), u"capelo"_s,
         TEXTO_TRADUZIVEL(u"Me explique de um jeito claro e no meu nível: "_s)},
        {TEXTO_TRADUZIVEL(u"Escrever ou revisar"_s), u"editar"_s,
         TEXTO_TRADUZIVEL(u"Escreva ou revise este texto: "_s)},
        {TEXTO_TRADUZIVEL(u"Resumir e organizar"_s), u"artigo"_s,
         TEXTO_TRADUZIVEL(u"Resuma e organize em tópicos: "_s)},
        {TEXTO_TRADUZIVEL(u"Planejar uma ideia"_s), u"lampada"_s,
         TEXTO_TRADUZIVEL(u"Me ajude a planejar esta ideia: "_s)},
    };
    static const QList<Sugestao> codigo = {
        {TEXTO_TRADUZIVEL(u"Criar uma funcionalidade"_s), u"cubo"_s,
         TEXTO_TRADUZIVEL(u"Quero criar esta funcionalidade: "_s)},
        {TEXTO_TRADUZIVEL(u"Corrigir um bug"_s), u"inseto"_s,
         TEXTO_TRADUZIVEL(u"Encontre, corrija e teste este problema: "_s)},
        {TEXTO_TRADUZIVEL(u"Revisar um projeto"_s), u"listaMarcada"_s,
         TEXTO_TRADUZIVEL(u"Revise este projeto e sugira melhorias: "_s)},
        {TEXTO_TRADUZIVEL(u"Testar e melhorar"_s), u"frasco"_s,
         TEXTO_TRADUZIVEL(u"Teste o que já existe e corrija as falhas: "_s)},
    };
    switch (contexto) {
    case ContextoVisual::zuSuporte:
        return zu;
    case ContextoVisual::vibeCoding:
        return codigo;
    case ContextoVisual::chatAgent:
        break;
    }
    return chat;
}

// The running guide lifts the wait for a folder but not the open question of the mode, which is
// tested first and hides the composer by itself.
bool mostraCompositor(const ConversaAberta& conversa, const AjustesDaConversa& ajustes,
                      const AprenderLumora& guia) {
    if (ajustes.precisaEscolherModo()) return false;
    const std::optional<Conversation>& aberta = conversa.atual();
    // The arguments are the same as in TelaVazia::reconstruir and must stay so, or the folder card
    // and the composer would disagree about whether a folder is awaited. With no open conversation
    // they become false, an empty project and false.
    const bool aguardandoLugar = contexto_conversa::aguardandoLugarDoCodigo(
        aberta && aberta->codigo, ajustes.zu(), aberta ? aberta->projeto : QString(),
        aberta.has_value() && conversa.mensagens().isEmpty());
    return !aguardandoLugar || guia.progresso().ativo;
}

// aberta, projetos and area are references that stay in use across the waits, so these services
// must outlive the coroutine. ancora is a raw pointer and is read here before the first wait only;
// tela is a QPointer because the screen can be deleted while the chooser is open.
QCoro::Task<> escolherProjetoDaConversa(QWidget* ancora, QPointer<QWidget> tela, bool abrirPainel,
                                        ConversaAberta& aberta, Projetos& projetos, AreaTrabalho& area) {
    if (!ancora || !tela) co_return;
    auto escolha = projeto_painel::escolherProjeto(ancora);
    co_await std::move(escolha);
    // If the screen went away or was hidden during the choice, the conversation keeps the project
    // it had.
    if (!tela || !tela->isVisible()) co_return;
    // The interface itself never runs inside a companion's folder fence: the current
    // project (none when there is none) becomes the conversation's.
    const std::optional<Projeto> atual = projetos.atual();
    auto definir = aberta.definirProjetoDaConversa(atual ? atual->nome : QString());
    co_await std::move(definir);
    // Binding is a second wait, so both the screen and the current project are asked again here;
    // the copy in atual may be out of date by now.
    if (tela && tela->isVisible() && abrirPainel && projetos.atual()) area.mostrarPainelEm(Painel::projeto);
}

// pagina must not be null, since its services are read at once. The callbacks watch the page
// through a QPointer but hold the services as plain pointers, so those must outlive the returned
// screen. The screen is created without a parent; the caller has to give it one or delete it.
TelaVazia* paraAPagina(ChatPage* pagina) {
    QPointer<ChatPage> eu = pagina;
    TelaVazia::Acoes acoes;
    acoes.porNoCompositor = [eu](const QString& texto) {
        if (!eu) return;
        eu->controlador()->definirTexto(texto);
        eu->compositor()->focarNoFim();
    };
    acoes.abrirAjustes = [eu] {
        if (eu) eu->openSettings();
    };
    ConversaAberta* aberta = &pagina->servicos().conversaAberta;
    Projetos* projetos = &pagina->servicos().projetos;
    AreaTrabalho* area = &pagina->servicos().area;
    // This lambda returns the task and is no coroutine itself, so the task does not depend on the
    // lambda's captures: the values are handed over as arguments. If the page is gone, eu.data()
    // is null and escolherProjetoDaConversa ends at its first test. The side panel stays closed
    // here because abrirPainel is false.
    acoes.escolherProjeto = [eu, aberta, projetos, area](QWidget* contexto) -> QCoro::Task<> {
        return escolherProjetoDaConversa(contexto, eu.data(), false, *aberta, *projetos, *area);
    };
    return new TelaVazia(std::move(acoes), pagina->servicos());
}

} // namespace tela_vazia

namespace {

QLabel* icone(const QString& nome, const QColor& cor, int lado) {
    auto* l = new QLabel;
    l->setPixmap(recursos::iconeDaInterface(nome, cor).pixmap(lado, lado));
    l->setFixedSize(lado, lado);
    // Set on the label itself so that a background or border from a parent's style sheet does not
    // show around the icon.
    l->setStyleSheet(u"background: transparent; border: none;"_s);
    return l;
}

bool teclaDeToque(const QKeyEvent* e) {
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
}

} // namespace

// ---- A choice tile

EscolhaDeModo::EscolhaDeModo(const QString& nomeDoIcone, const QString& titulo, const QString& descricao,
                             QColor destaque, std::function<void(QWidget*)> acao, QWidget* pai)
    : QFrame(pai), _acao(std::move(acao)) {
    setObjectName(u"escolha-de-modo"_s);
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(titulo);
    setAccessibleDescription(descricao);
    const tema::Cores& c = tema::atual().cores();
    const double fundo = tema::atual().escuro() ? 0.14 : 0.07;
    // The rules name the object because QLabel is a QFrame too: a bare QFrame rule would also draw
    // borders around the labels inside. The focus rule comes after the hover rule, so a tile that
    // is both hovered and focused gets the 2 px border. The colours are read once, in this
    // constructor; a theme change reaches the tile by building a new one.
    setStyleSheet(u"QFrame#escolha-de-modo { background: %1; border: 1px solid %2; border-radius: 16px; }"
                  u"QFrame#escolha-de-modo:hover { border: 1px solid %3; }"
                  u"QFrame#escolha-de-modo:focus { border: 2px solid %3; }"_s.arg(
                      tema::css(comAlfa(destaque, fundo)), tema::css(comAlfa(destaque, 0.30)),
                      tema::css(comAlfa(destaque, 0.75))));
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(16, 16, 14, 16);
    linha->setSpacing(14);
    auto* quadrado = new QFrame;
    quadrado->setObjectName(u"quadrado"_s);
    quadrado->setFixedSize(44, 44);
    quadrado->setStyleSheet(u"QFrame#quadrado { background: %1; border: none; border-radius: 12px; }"_s.arg(
        tema::css(comAlfa(destaque, 0.16))));
    auto* noQuadrado = new QHBoxLayout(quadrado);
    noQuadrado->setContentsMargins(0, 0, 0, 0);
    noQuadrado->addWidget(icone(nomeDoIcone, destaque, 24), 0, Qt::AlignCenter);
    linha->addWidget(quadrado, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(4);
    auto* t = componentes::textoSimples(titulo, 15, c.naSuperficie, true);
    t->setObjectName(u"titulo"_s);
    t->setWordWrap(true);
    textos->addWidget(t);
    auto* d = componentes::textoSimples(descricao, 12.5, c.naSuperficieVariante);
    d->setObjectName(u"descricao"_s);
    d->setWordWrap(true);
    textos->addWidget(d);
    textos->addStretch(1);
    linha->addLayout(textos, 1);
    linha->addWidget(icone(u"chevronDireita"_s, comAlfa(destaque, 0.9), 20), 0, Qt::AlignVCenter);
}

// The tile passes itself so that the action can anchor a chooser to it. The action may lead to a
// rebuild that discards this tile, which is why owners must remove it with deleteLater and not
// delete it directly.
void EscolhaDeModo::tocar() {
    if (_acao) _acao(this);
}

// The press counts on release and within the tile, so a person can cancel it by dragging the
// pointer off before letting go.
void EscolhaDeModo::mouseReleaseEvent(QMouseEvent* evento) {
    if (evento->button() == Qt::LeftButton && rect().contains(evento->position().toPoint())) tocar();
}

void EscolhaDeModo::keyPressEvent(QKeyEvent* evento) {
    if (teclaDeToque(evento)) return tocar();
    // Other keys go to the base class, which leaves them unaccepted so that a parent widget can
    // still use them.
    QFrame::keyPressEvent(evento);
}

// ---- The mode fork

BifurcacaoDeModo::BifurcacaoDeModo(Acoes acoes, bool ofereceZu, bool ofereceMcp, QWidget* pai)
    : QWidget(pai) {
    auto* externo = new QVBoxLayout(this);
    externo->setContentsMargins(0, 0, 0, 0);
    // Tiles start without a parent and are adopted by the body that _dispor creates at the end of
    // this constructor. Their order in _escolhas is their order on screen. The "modo" property
    // identifies a tile whatever language its title is in.
    _escolhas << new EscolhaDeModo(
        u"conversa"_s, idioma::t(u"Vou só conversar"_s),
        idioma::t(u"Perguntar, escrever, resumir, entender. Sem mexer em nada na sua máquina."_s),
        QColor::fromRgba(0xFFF59E0B), [f = acoes.conversar](QWidget*) {
            // The wrapper is itself a non-empty function, so the test in tocar passes even when f
            // is empty; f needs its own test. codar and mcp are handed on unwrapped, because they
            // take the tile, and the test in tocar covers them.
            if (f) f();
        });
    _escolhas.last()->setProperty("modo", u"conversar"_s);
    _escolhas << new EscolhaDeModo(
        u"terminal"_s, idioma::t(u"Vou codar"_s),
        idioma::t(u"A IA mexe em arquivos e roda comando. Você escolhe a pasta: deste "
                  u"aparelho, de um servidor ou de outro aparelho seu."_s),
        QColor::fromRgba(0xFF2563EB), acoes.codar);
    _escolhas.last()->setProperty("modo", u"codar"_s);
    if (ofereceZu) {
        _escolhas << new EscolhaDeModo(
            u"atendente"_s, idioma::t(u"Vou falar com a ZU"_s),
            idioma::t(u"Atendimento, eventos, vendas e serviços da sua conta, com as ferramentas da ZU."_s),
            QColor::fromRgba(0xFF16A34A), [f = acoes.zu](QWidget*) {
                if (f) f();
            });
        _escolhas.last()->setProperty("modo", u"zu"_s);
    }
    if (ofereceMcp) {
        _escolhas << new EscolhaDeModo(
            u"hub"_s, idioma::t(u"Vou usar um MCP"_s),
            idioma::t(u"Escolha quais conectores e ferramentas externas ficam disponíveis nesta conversa."_s),
            QColor::fromRgba(0xFF0F766E), acoes.mcp);
        _escolhas.last()->setProperty("modo", u"mcp"_s);
    }
    // Must come after the tiles are collected: _dispor lays out what _escolhas holds at that
    // moment, and nothing is added later. It starts as a list until the first resize tells the
    // real width.
    _dispor(false);
}

// Moves the same tiles into a new body instead of creating them again, so their focus policy,
// properties and callbacks stay. The test on _corpo lets the constructor's call through, when
// grade already equals _emGrade but no body exists yet.
void BifurcacaoDeModo::_dispor(bool grade) {
    if (_corpo && grade == _emGrade) return;
    _emGrade = grade;
    auto* novo = new QWidget;
    novo->setObjectName(grade ? u"lumora-mode-grid"_s : u"lumora-mode-list"_s);
    if (grade) {
        auto* g = new QGridLayout(novo);
        g->setContentsMargins(0, 0, 0, 0);
        g->setSpacing(14);
        for (int i = 0; i < _escolhas.size(); ++i) {
            // A fixed height sets both minimum and maximum, which the list branch has to undo or
            // its tiles would stay 164 high after the fork narrows. Index 2 goes to row 1, column
            // 0, so with three tiles the last cell stays empty.
            _escolhas[i]->setFixedHeight(164);
            g->addWidget(_escolhas[i], i / 2, i % 2);
        }
        g->setColumnStretch(0, 1);
        g->setColumnStretch(1, 1);
    } else {
        auto* v = new QVBoxLayout(novo);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(12);
        for (EscolhaDeModo* e : _escolhas) {
            e->setMinimumHeight(0);
            e->setMaximumHeight(QWIDGETSIZE_MAX);
            v->addWidget(e);
        }
    }
    layout()->addWidget(novo);
    // By now the tiles belong to the new body, so deleting the old one does not take them along.
    // The deletion is deferred because this can run inside a resize event.
    if (_corpo) _corpo->deleteLater();
    _corpo = novo;
    updateGeometry();
}

// Answers for the width asked about, not for the present arrangement, since a layout asks before
// it resizes the fork. The numbers 164, 14 and 12 must match the tile height and spacings in
// _dispor, or the fork gets too much or too little room.
int BifurcacaoDeModo::heightForWidth(int largura) const {
    if (largura >= tela_vazia::larguraDaGrade) {
        // Rounds up to whole rows: three or four tiles make 2 rows, so 2 * 164 + 14 = 342; two
        // tiles make 1 row of 164.
        const int linhas = int((_escolhas.size() + 1) / 2);
        return linhas * 164 + std::max(0, linhas - 1) * 14;
    }
    int total = 0;
    // In one column the height depends on how the titles and descriptions wrap, so the tiles' own
    // layouts are asked for their height at this width.
    for (EscolhaDeModo* e : _escolhas)
        total += e->layout()->hasHeightForWidth() ? e->layout()->totalHeightForWidth(largura)
                                                  : e->sizeHint().height();
    return total + std::max(0, int(_escolhas.size()) - 1) * 12;
}

QSize BifurcacaoDeModo::sizeHint() const {
    // As wide as the screen's content may be: the centred column then takes what the window
    // gives it up to that, whatever width the fork had before (its own width would keep a fork
    // built narrow in one column after the window widens, and a rebuilt one at a default width).
    const int largura = tela_vazia::larguraDoConteudo;
    return {largura, heightForWidth(largura)};
}

void BifurcacaoDeModo::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // The fork's own width decides, not the window's: with side margins of 32 the content around
    // it must be 684 wide to leave 620. Sizes on the same side of the limit return early in
    // _dispor.
    _dispor(width() >= tela_vazia::larguraDaGrade);
}

// ---- A suggested prompt

TagSugerida::TagSugerida(const QString& rotulo, const QString& nomeDoIcone, std::function<void()> acao,
                         QWidget* pai)
    : QFrame(pai), _acao(std::move(acao)) {
    setObjectName(u"tag-sugerida"_s);
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(rotulo);
    const tema::Cores& c = tema::atual().cores();
    // As in the mode tiles, the object name keeps the border off the labels inside the chip, and
    // the colours stay as they were at construction.
    setStyleSheet(u"QFrame#tag-sugerida { background: %1; border: 1px solid %2; border-radius: 18px; }"
                  u"QFrame#tag-sugerida:hover, QFrame#tag-sugerida:focus { border: 1px solid %3; }"_s.arg(
                      tema::css(c.containerMaisBaixo), tema::css(c.cartaoBorda), tema::css(c.primaria)));
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(12, 8, 14, 8);
    linha->setSpacing(8);
    linha->addWidget(icone(nomeDoIcone, c.primaria, 18));
    auto* t = componentes::textoSimples(rotulo, 13, c.naSuperficie);
    t->setObjectName(u"rotulo"_s);
    linha->addWidget(t);
}

void TagSugerida::tocar() {
    if (_acao) _acao();
}

void TagSugerida::mouseReleaseEvent(QMouseEvent* evento) {
    if (evento->button() == Qt::LeftButton && rect().contains(evento->position().toPoint())) tocar();
}

void TagSugerida::keyPressEvent(QKeyEvent* evento) {
    if (teclaDeToque(evento)) return tocar();
    QFrame::keyPressEvent(evento);
}

// ---- The screen

TelaVazia::TelaVazia(Acoes acoes, ServicosDoChat servicos, QWidget* pai)
    : QWidget(pai), _servicos(servicos), _conversa(servicos.conversaAberta), _ajustes(servicos.ajustes),
      _provedores(servicos.provedores), _sessao(servicos.sessaoDaConta), _acoes(std::move(acoes)) {
    setObjectName(u"conversa-vazia"_s);
    // It fills the space the history would take.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    _rolagem = new QScrollArea;
    _rolagem->setObjectName(u"lumora-empty-scroll"_s);
    // The content follows the viewport's size: its width drives text wrapping and centring, and
    // its height lets the stretches centre short content vertically. Taller content scrolls.
    _rolagem->setWidgetResizable(true);
    _rolagem->setFrameShape(QFrame::NoFrame);
    _rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _rolagem->setStyleSheet(u"QScrollArea#lumora-empty-scroll { background: transparent; }"_s);
    _rolagem->viewport()->setAutoFillBackground(false);
    coluna->addWidget(_rolagem);
    // These services may report changes that alter nothing here; the signature comparison in
    // reconstruir drops those. The services are held by reference and must outlive the screen.
    connect(&_conversa, &ConversaAberta::mudou, this, &TelaVazia::reconstruir);
    connect(&_ajustes, &AjustesDaConversa::mudou, this, &TelaVazia::reconstruir);
    connect(&_provedores, &Provedores::mudou, this, &TelaVazia::reconstruir);
    connect(&_sessao, &SessaoDaConta::mudou, this, &TelaVazia::reconstruir);
    connect(&_servicos.avisos, &tema::Avisos::mudou, this, [this] {
        // Colours are not part of the signature, so it is cleared to force a build. This holds for
        // a hidden screen too: the rebuild is put off, but _feita stays empty until then, and a
        // real signature is never empty because it contains its separators.
        _feita.clear();
        reconstruir();
    });
    // The first build happens here although the screen is not visible yet, because reconstruir
    // puts a build off only once content exists.
    reconstruir();
}

// Decides when a rebuild is due. If reconstruir starts to read another value that changes what is
// shown, that value needs a part here, or the old content stays up after it changes.
QString TelaVazia::_assinatura() const {
    const std::optional<Conversation>& aberta = _conversa.atual();
    // Of the conversation itself the screen shows its companion's welcome, its project and
    // its mode: a conversation created by a send shows what the screen already shows.
    const std::optional<Zerudad> sinapse = _servicos.sinapses.daConversa(aberta ? aberta->id : QString());
    const QStringList partes = {
        sinapse ? sinapse->id : QString(),
        aberta ? aberta->projeto : QString(),
        QString::number(int(_provedores.temProvedorConfigurado())),
        QString::number(int(_ajustes.precisaEscolherModo())),
        QString::number(int(_ajustes.zu())),
        QString::number(int(_ajustes.modoCodigo())),
        QString::number(int(aberta && aberta->codigo)),
        QString::number(int(_sessao.podeZu())),
        QString::number(int(_ajustes.temMcpParaEscolher())),
        QString::number(int(_conversa.mensagens().isEmpty())),
        _sessao.conta() ? _sessao.conta()->name : QString(),
        QString::number(int(Tela::ehLargo(this))),
        Idioma::codigo(),
    };
    // The separator keeps neighbouring parts apart: the ids and projects "a", "bc" and "ab", "c"
    // would otherwise join to the same text and hide a change.
    return partes.join(u'\x1f');
}

void TelaVazia::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // Most steps of a resize end at the signature comparison; crossing the wide limit changes the
    // Tela::ehLargo part and brings new margins and text sizes.
    reconstruir();
}

void TelaVazia::changeEvent(QEvent* evento) {
    QWidget::changeEvent(evento);
    if (evento->type() == QEvent::LanguageChange) {
        _feita.clear();
        reconstruir();
    }
}

// While the mode is still open the line greets with the brand and the name; afterwards it tells
// the mode with its label and adds the name behind a dot. An empty name drops its separator as
// well. The stretches at both ends centre the line.
QWidget* TelaVazia::_titulo(bool escolherModo, ContextoVisual contexto, const QString& nome, bool largo) {
    const tema::Cores& c = tema::atual().cores();
    auto* linha = new QWidget;
    linha->setObjectName(u"titulo-da-tela-vazia"_s);
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addStretch(1);
    const double tamanho = largo ? 24 : 21;
    if (escolherModo) {
        auto* marca = componentes::textoSimples(nome.isEmpty() ? u"Lumora"_s : u"Lumora, "_s + nome, tamanho,
                                                c.naSuperficie, true);
        marca->setObjectName(u"saudacao"_s);
        h->addWidget(marca);
    } else {
        auto* voce = componentes::textoSimples(idioma::t(u"Você está em"_s), tamanho, c.naSuperficie);
        voce->setObjectName(u"voce-esta-em"_s);
        h->addWidget(voce);
        auto* rotulo = new RotuloLumora(contexto, largo ? 17 : 15);
        rotulo->setObjectName(u"rotulo-do-modo"_s);
        h->addWidget(rotulo, 0, Qt::AlignVCenter);
        if (!nome.isEmpty()) {
            auto* n = componentes::textoSimples(u"· "_s + nome, tamanho, c.naSuperficie);
            n->setObjectName(u"nome"_s);
            h->addWidget(n);
        }
    }
    h->addStretch(1);
    return linha;
}

void TelaVazia::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // The widget already counts as visible inside its show event, so the rebuild passes the
    // visibility test. If the conversation has messages it is put off again and _adiada stays set.
    if (_adiada) reconstruir();
}

// Runs in a fixed order: put off if unseen, compare signatures, build the new content apart from
// the screen, then swap it into the scroll area. It can be called at any time and as often as
// wanted.
void TelaVazia::reconstruir() {
    // Once built, the screen is not built again while no one sees it: hidden, or about to be
    // hidden because the conversation has messages now (the send's first change). It is
    // brought up to date when it shows again.
    if (_conteudo && (!isVisible() || !_conversa.mensagens().isEmpty())) {
        _adiada = true;
        return;
    }
    _adiada = false;
    const QString assinatura = _assinatura();
    if (assinatura == _feita && _conteudo) return;
    _feita = assinatura;
    ++_reconstrucoes;
    const tema::Cores& c = tema::atual().cores();
    const bool largo = Tela::ehLargo(this);
    const std::optional<Conversation>& aberta = _conversa.atual();
    const bool temProvedor = _provedores.temProvedorConfigurado();

    auto* conteudo = new QWidget;
    conteudo->setObjectName(u"lumora-empty-content"_s);
    conteudo->setMaximumWidth(tela_vazia::larguraDoConteudo);
    auto* coluna = new QVBoxLayout(conteudo);
    const int margem = largo ? 32 : 20;
    coluna->setContentsMargins(margem, margem, margem, margem);
    coluna->setSpacing(largo ? 18 : 14);
    coluna->addStretch(1);
    // The old fork lives on until its deferred deletion, so the pointer is cleared by hand;
    // otherwise bifurcacao() would return it for a while although the new content may have no
    // fork.
    _bifurcacao = nullptr;

    QPointer<TelaVazia> eu = this;
    const std::optional<Zerudad> sinapse = _servicos.sinapses.daConversa(aberta ? aberta->id : QString());
    // A companion's welcome also needs a provider. Without one, its conversation falls to the
    // other branch, which asks for a key.
    if (sinapse && temProvedor) {
        coluna->addWidget(
            new BoasVindasDaSinapse(_servicos.sinapses, *sinapse, nullptr, _acoes.porNoCompositor,
                                    _servicos.movimentoReduzido && _servicos.movimentoReduzido()),
            0, Qt::AlignHCenter);
    } else {
        const bool escolherModo = _ajustes.precisaEscolherModo();
        const ContextoVisual contexto = tela_vazia::contextoDe(_ajustes.zu(), _ajustes.modoCodigo());
        // Does not look at the guide, unlike mostraCompositor: while the guide runs, the folder
        // card can appear together with the composer.
        const bool aguardandoLugar = contexto_conversa::aguardandoLugarDoCodigo(
            aberta && aberta->codigo, _ajustes.zu(), aberta ? aberta->projeto : QString(),
            aberta.has_value() && _conversa.mensagens().isEmpty());
        const QString nome =
            tela_vazia::nome(_sessao.conta() ? std::optional<QString>(_sessao.conta()->name) : std::nullopt);
        coluna->addWidget(_titulo(escolherModo, contexto, nome, largo));

        // Follows the order of the branches below: a missing provider comes before the choice of
        // mode, so a new person without either sees the key button and no fork. The wait for a
        // folder has no text of its own here and keeps the mode's invitation.
        const QString textoDoConvite = !temProvedor   ? idioma::t(u"Conecte um provedor para começar"_s)
                                       : escolherModo ? idioma::t(u"Como você quer usar o Lumora hoje?"_s)
                                                      : tela_vazia::convite(contexto);
        auto* convite = componentes::textoSimples(textoDoConvite, largo ? 18 : 16, c.naSuperficieVariante);
        convite->setObjectName(u"convite"_s);
        convite->setAlignment(Qt::AlignHCenter);
        convite->setWordWrap(true);
        coluna->addWidget(convite);
        coluna->addSpacing(largo ? 10 : 4);

        if (!temProvedor) {
            auto* botao = componentes::botao(idioma::t(u"Adicionar chave de API"_s), "preenchido");
            botao->setObjectName(u"adicionar-chave"_s);
            botao->setIcon(recursos::iconeDaInterface(u"chave"_s, c.naPrimaria));
            botao->setCursor(Qt::PointingHandCursor);
            connect(botao, &QPushButton::clicked, this, [eu] {
                if (eu && eu->_acoes.abrirAjustes) eu->_acoes.abrirAjustes();
            });
            coluna->addWidget(botao, 0, Qt::AlignHCenter);
        } else if (escolherModo) {
            // The actions for plain chat and zu capture the settings service and not the screen,
            // so they do not depend on the screen that their own change causes to be rebuilt.
            AjustesDaConversa* ajustes = &_ajustes;
            BifurcacaoDeModo::Acoes acoes;
            acoes.conversar = [ajustes] {
                assincrono::soltar(ajustes->escolherSoConversar(), u"[chat] só conversar: "_s);
            };
            // Code mode goes through the screen because a second step follows it, the folder
            // choice in _codar.
            acoes.codar = [eu](QWidget* tile) {
                if (eu) assincrono::soltar(eu->_codar(tile), u"[chat] codar: "_s);
            };
            acoes.zu = [ajustes] { assincrono::soltar(ajustes->escolherZu(), u"[chat] ZU: "_s); };
            acoes.mcp = [servicos = _servicos](QWidget* tile) {
                assincrono::soltar(mcp_conversa::abrirSeletorMcpDaConversa(tile, std::nullopt, servicos),
                                   u"[chat] MCP: "_s);
            };
            // Both offers are fixed at construction. They are also parts of the signature, so a
            // change in either builds a new fork.
            _bifurcacao =
                new BifurcacaoDeModo(std::move(acoes), _sessao.podeZu(), _ajustes.temMcpParaEscolher());
            coluna->addWidget(_bifurcacao);
        } else if (aguardandoLugar) {
            EstadoDaSuperficie::Campos campos;
            campos.titulo = idioma::t(u"Escolha a pasta do projeto."_s);
            campos.mensagem =
                idioma::t(u"No modo código a IA mexe em arquivos — ela precisa saber onde. Pode ser "
                          u"uma pasta deste aparelho, de um servidor por SSH ou de outro aparelho seu."_s);
            campos.tom = TomDaSuperficie::informativo;
            campos.icone = u"pastaNova"_s;
            campos.rotuloDaAcao = idioma::t(u"Escolher pasta"_s);
            campos.acaoComContexto = [eu](QWidget* botao) {
                if (eu && eu->_acoes.escolherProjeto)
                    assincrono::soltar(eu->_acoes.escolherProjeto(botao), u"[chat] escolher pasta: "_s);
            };
            auto* cartao = new EstadoDaSuperficie(std::move(campos));
            cartao->setMaximumWidth(560);
            coluna->addWidget(cartao, 0, Qt::AlignHCenter);
        } else {
            auto* chips = new QWidget;
            chips->setObjectName(u"sugestoes"_s);
            auto* fluxo = new LayoutDeFluxo(8, 8, Qt::AlignHCenter, chips);
            for (const tela_vazia::Sugestao& s : tela_vazia::sugestoes(contexto)) {
                const QString prompt = s.prompt;
                // The label is translated when the chip is built, the prompt when it is pressed.
                // The lambda holds its own copy of the prompt.
                auto* tag = new TagSugerida(idioma::t(s.rotulo), s.icone, [eu, prompt] {
                    if (eu && eu->_acoes.porNoCompositor) eu->_acoes.porNoCompositor(idioma::t(prompt));
                });
                fluxo->addWidget(tag);
            }
            coluna->addWidget(chips);
        }
    }
    coluna->addStretch(1);

    // Centred, at most 720 wide.
    auto* miolo = new QWidget;
    miolo->setObjectName(u"miolo-da-tela-vazia"_s);
    auto* h = new QHBoxLayout(miolo);
    h->setContentsMargins(0, 0, 0, 0);
    h->addStretch(0);
    h->addWidget(conteudo, 1);
    h->addStretch(0);
    h->setAlignment(conteudo, Qt::AlignHCenter);
    // takeWidget has to come before setWidget, which would delete the previous widget on the spot.
    // That widget may hold the tile whose press handler is still running, so it is deleted later
    // instead.
    QWidget* antigo = _rolagem->takeWidget();
    _rolagem->setWidget(miolo);
    _conteudo = conteudo;
    if (antigo) antigo->deleteLater();
}

// Switches to code mode and goes straight on to the folder choice, so one press covers both steps.
// contexto is a QPointer taken by value: it lives in the coroutine and turns null when the tile is
// deleted.
QCoro::Task<> TelaVazia::_codar(QPointer<QWidget> contexto) {
    using namespace std::chrono_literals;
    // Taken before the first wait; after it, members are reached through eu because the screen
    // itself may be gone.
    QPointer<TelaVazia> eu = this;
    co_await _ajustes.escolherCodar();
    // The tile is gone once code mode rebuilt the screen: the rebuilt screen's "Escolher pasta"
    // anchors the chooser, as when the person presses it, once its layout has placed it (a
    // whole screen as the anchor left the chooser a sliver above or below it).
    if (!eu || !eu->isVisible()) co_return;
    // A wait of zero still returns to the event loop, giving it a turn for pending layout work and
    // deferred deletions. The screen can disappear in that turn, hence the second test.
    co_await QCoro::sleepFor(0ms);
    if (!eu || !eu->isVisible()) co_return;
    // The anchor is the tile if it still exists, else the visible button of the folder card, and
    // the whole screen as the last resort.
    QWidget* ancora = contexto ? contexto.data() : static_cast<QWidget*>(eu);
    if (!contexto)
        if (auto* botao = eu->findChild<QPushButton*>(u"acao-do-estado"_s); botao && botao->isVisible())
            ancora = botao;
    if (eu->_acoes.escolherProjeto) {
        auto escolha = eu->_acoes.escolherProjeto(ancora);
        co_await std::move(escolha);
    }
}
