/*
 * Builds the detail view of one companion: a column of cards rebuilt from the shared state, and
 * the header button that opens that column in a dialog. The panel keeps little of its own beyond
 * the connected-account flags, so a change notice from the state simply clears the column and
 * fills it again. Clicks start coroutines that are let go through `_soltar`; those that write
 * mostly pass through `acao`, which turns an exception into a notice at the top. Widgets can
 * disappear while a coroutine waits, so handlers copy ids and values, and code that resumes checks
 * a `QPointer` before it touches the panel again.
 */
#include "ui/sinapses/painel_da_sinapse.h"

#include "core/app_state/envio/fila_de_envio.h"
#include "core/automacoes/automacoes.h"
#include "core/base/assincrono.h"
#include "core/fila_prompts/app_fila.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "sinapses/missoes_da_sinapse.h"
#include "sinapses/personagem_da_sinapse.h"
#include "sinapses/sinapses_estado.h"
#include "sinapses/textos.h"
#include "sinapses/vigia_do_humor.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/fluxo.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/equipe/com_menu_de_contexto.h"
#include "ui/habilidades_page/habilidades_page.h"
#include "ui/sinapses/ajustes_das_sinapses.h"
#include "ui/sinapses/balao_de_alerta.h"
#include "ui/sinapses/dialogo_analise_pc.h"
#include "ui/sinapses/diario_e_resultados.h"
#include "ui/sinapses/editar_rotina.h"
#include "ui/sinapses/mascote_da_sinapse.h"
#include "ui/sinapses/mascote_vivo.h"
#include "ui/tarefas/objetivo_conversa.h"
#include "ui/tarefas/tarefas_painel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kTag = u"[sinapses] "_s;

// The large avatar: the figure in a soft circle of the companion's colour; a tap pets it.
class AvatarDoPainel : public QWidget {
public:
    // The colour is copied once, so a changed appearance shows when the panel builds a new avatar.
    // The mood engine is shared and not owned here, which is why it is held in a `QPointer`.
    AvatarDoPainel(const Zerudad& sinapse, const ServicosDaPersonalizacao& servicos)
        : _cor(aparencia::corDaAparencia(sinapse.aparencia)),
          _motor(&VigiaDoHumor::compartilhado(servicos.estado, sinapse)) {
        setObjectName(u"sinapse-avatar"_s);
        setFixedSize(116, 116);
        setCursor(Qt::PointingHandCursor);
        // Living: its eyes follow the page's one pointer source.
        auto* figura = new MascoteVivoDaSinapse(sinapse, 100, servicos, this);
        // The figure covers most of the avatar and handles mouse releases itself. Letting the
        // mouse pass through it brings the tap to the avatar's own `mouseReleaseEvent`.
        figura->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Centres the figure: (116 - 100) / 2 = 8 px on each side.
        figura->move(8, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient's radius is half the width, 58 px, so the colour fades from 28% opacity at
        // the centre to 4% exactly at the circle's edge.
        QRadialGradient g(rect().center(), width() / 2.0);
        g.setColorAt(0, componentes::comAlfa(_cor, 0.28));
        g.setColorAt(1, componentes::comAlfa(_cor, 0.04));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(rect());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The pointer turns null if the engine is destroyed first, and the tap then does nothing.
        if (e->button() == Qt::LeftButton && _motor) _motor->carinho();
    }

private:
    QColor _cor;
    QPointer<VigiaDoHumor> _motor;
};

// A section card: a rounded surface of the scheme's lowest container tone.
class CartaoDaSecao : public QFrame {
public:
    CartaoDaSecao() {
        const tema::Cores& c = tema::atual().cores();
        // A scheme may leave the lowest container tone unset; the plain surface colour stands in
        // for it.
        _cor = c.containerMaisBaixo.isValid() ? c.containerMaisBaixo : c.superficie;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_cor);
        p.drawRoundedRect(rect(), 12, 12);
    }

private:
    QColor _cor;
};

// A status dot: green when on, grey when off.
QWidget* pontoDeEstado(bool ligado) {
    // The object name differs between the two states, so a lookup by name can tell them apart as
    // well as the colour does.
    QWidget* p = componentes::ponto(ligado ? QColor(0x4C, 0xAF, 0x50) : QColor(0x9E, 0x9E, 0x9E), 9);
    p->setObjectName(ligado ? u"sinapse-ponto-ligado"_s : u"sinapse-ponto-desligado"_s);
    return p;
}

// A row that runs `aoTocar` on a click.
class Tocavel : public QWidget {
public:
    explicit Tocavel(std::function<void()> aoTocar) : _aoTocar(std::move(aoTocar)) {
        // A row without an action keeps the normal cursor, though it still takes keyboard focus.
        if (_aoTocar) setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The release has to land inside the row: pressing, dragging out and letting go cancels
        // the click.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _aoTocar) _aoTocar();
    }
    void keyPressEvent(QKeyEvent* e) override {
        // Return, Enter and Space act like a click for keyboard users. Other keys, and these three
        // on a row without an action, go to the base class so that the parent can still receive
        // them.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) &&
            _aoTocar)
            _aoTocar();
        else
            QWidget::keyPressEvent(e);
    }

private:
    std::function<void()> _aoTocar;
};

// Icon, title and subtitle (both plain: a routine's title is the person's or another
// device's), then `fim` when given.
QWidget* linha(const QString& icone, const QColor& corDoIcone, const QString& titulo,
               const QString& subtitulo, QWidget* fim = nullptr, std::function<void()> aoTocar = {},
               int linhasDoTitulo = 1) {
    // The row takes ownership of `fim` through its layout. An empty subtitle adds no label, so the
    // title is then centred alone beside the icon.
    const tema::Cores& c = tema::atual().cores();
    auto* caixa = new Tocavel(std::move(aoTocar));
    auto* h = new QHBoxLayout(caixa);
    h->setContentsMargins(0, 6, 0, 6);
    h->setSpacing(12);
    h->addWidget(componentes::iconeFixo(icone, corDoIcone, 20), 0, Qt::AlignVCenter);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(1);
    QLabel* t = componentes::textoSimples(titulo, tema::Papel::tituloDeLista, c.naSuperficie);
    t->setObjectName(u"titulo"_s);
    t->setWordWrap(linhasDoTitulo > 1);
    // Word wrap alone would let a long title grow without limit. The cap is whole lines: with a
    // line spacing of 18 px and two lines the label stops at 36 px, and text beyond that is not
    // shown.
    if (linhasDoTitulo > 1) t->setMaximumHeight(t->fontMetrics().lineSpacing() * linhasDoTitulo);
    textos->addWidget(t);
    if (!subtitulo.isEmpty()) {
        QLabel* s =
            componentes::textoSimples(subtitulo, tema::Papel::subtituloDeLista, c.naSuperficieVariante);
        s->setObjectName(u"subtitulo"_s);
        s->setWordWrap(true);
        textos->addWidget(s);
    }
    h->addLayout(textos, 1);
    if (fim) h->addWidget(fim, 0, Qt::AlignVCenter);
    return caixa;
}

QToolButton* botaoDeFechar(const QString& nome) {
    QToolButton* b = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Remover"_s));
    b->setObjectName(nome);
    b->setIconSize({18, 18});
    return b;
}

// A button whose text is cut with an ellipsis (the whole text in its tooltip) when its row is
// narrower than the text: the companion's column beside the chat is 310 px wide.
class BotaoQueEncurta : public QPushButton {
public:
    explicit BotaoQueEncurta(QString texto) : _completo(std::move(texto)) {
        setText(componentes::textoDeBotao(_completo));
        // Its row may narrow it below its text.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // Reports the width of the whole text even while a shortened one is displayed. Without adding
    // `_cortado` back, the hint would shrink with the cut text and the layout would have no reason
    // to widen the button again.
    QSize sizeHint() const override {
        QSize s = QPushButton::sizeHint();
        s.setWidth(s.width() + _cortado);
        return s;
    }
    // Lets a row squeeze the button down to 120 px, but a button whose full width is smaller, say
    // 90 px, keeps those 90 px as its minimum.
    QSize minimumSizeHint() const override {
        const QSize s = sizeHint();
        return {std::min(s.width(), 120), s.height()};
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QPushButton::resizeEvent(e);
        const QFontMetrics m = fontMetrics();
        // This must be read before `_cortado` changes, because `sizeHint()` combines the text
        // shown now with the amount cut from it. Example: the whole text is 200 px and the frame
        // 28, so `cheio` is 228 and `folga` 28. At a width of 160 the text gets 132 px; if the
        // shortened text measures 130, `_cortado` becomes 70, and the next hint is again 130 + 28
        // + 70 = 228.
        const int cheio = sizeHint().width();
        const int folga = cheio - m.horizontalAdvance(_completo);
        const QString mostrar = width() >= cheio
                                    ? _completo
                                    : m.elidedText(_completo, Qt::ElideRight, std::max(0, width() - folga));
        _cortado = m.horizontalAdvance(_completo) - m.horizontalAdvance(mostrar);
        setText(componentes::textoDeBotao(mostrar));
        // The tooltip appears just while something is cut; an empty string removes it once the
        // whole text fits.
        setToolTip(mostrar == _completo ? QString() : componentes::dicaLiteral(_completo));
    }

private:
    QString _completo;
    // How much narrower the shown text is than the whole one.
    int _cortado = 0;
};

QPushButton* botaoTonal(const QString& texto, const QString& nome) {
    QPushButton* b = new BotaoQueEncurta(texto);
    b->setCursor(Qt::PointingHandCursor);
    b->setObjectName(nome);
    const tema::Cores& c = tema::atual().cores();
    // The colours are written into the style sheet at creation, so a button keeps them until it is
    // built again. Disabled buttons use the surface's text colour at 8% for the background and 38%
    // for the text.
    b->setStyleSheet(
        u"QPushButton { background: %1; color: %2; border: none; border-radius: 16px; padding: 6px 14px; }"
        "QPushButton:disabled { background: %3; color: %4; }"_s.arg(
            tema::css(c.containerSecundario), tema::css(c.naContainerSecundario),
            tema::css(componentes::comAlfa(c.naSuperficie, 0.08)),
            tema::css(componentes::comAlfa(c.naSuperficie, 0.38))));
    return b;
}

QLabel* mudo(const QString& texto) {
    QLabel* l =
        componentes::textoSimples(texto, tema::Papel::corpo, tema::atual().cores().naSuperficieVariante);
    l->setWordWrap(true);
    return l;
}

} // namespace

namespace sinapse_page {

PainelDaSinapse::PainelDaSinapse(QString sinapseId, ServicosDaPersonalizacao servicos, QWidget* pai)
    : QWidget(pai), _sinapseId(std::move(sinapseId)), _servicos(servicos) {
    setObjectName(u"sinapse-painel"_s);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(16, 16, 16, 16);
    _coluna->setSpacing(0);
    // Handlers in this class do not patch the widgets after a write; the redraw comes from this
    // notice. The panel is the connection's context, so the connection ends with it.
    connect(&_servicos.estado.avisos(), &AvisosDasSinapses::mudou, this, [this] {
        // A click whose press rebuilt the panel would be lost: the rebuild waits for it.
        if (!componentes::adiarAteSoltar(this, this, [this] { _montar(); })) _montar();
    });
    _montar();
}

QString PainelDaSinapse::aparelho() const {
    // Without a scheduler the id is empty. `_rotinas` then counts as local just the computer
    // routines that name no device.
    const Automacoes* agendador = _servicos.estado.agendador();
    return agendador ? agendador->idAparelho() : QString();
}

void PainelDaSinapse::_soltar(QCoro::Task<> tarefa) {
    // The task is detached: nobody waits for it, so code that needs a result must await the
    // coroutine instead of using this.
    assincrono::soltar(std::move(tarefa), kTag + u"painel: "_s);
}

// `trabalho` is taken by value and therefore lives in this coroutine's frame until the work ends.
// Callers rely on that: a lambda that is itself a coroutine reads its captures from the closure
// object, which would otherwise be gone after its first suspension.
QCoro::Task<> PainelDaSinapse::acao(std::function<QCoro::Task<>()> trabalho) {
    QPointer<PainelDaSinapse> eu(this);
    try {
        // The call is inside the `try` too, so an exception thrown before the first suspension is
        // handled like a later one. Nothing is rethrown, which means code after `co_await
        // acao(...)` also runs when the work failed.
        co_await trabalho();
    } catch (...) {
        const QString texto = sinapses_estado::mensagemDeErroDaSinapse(std::current_exception());
        // The work may outlive the panel. With the panel gone or hidden, the error text is
        // dropped.
        if (eu && eu->isVisible()) AvisoNoTopo::avisarNoTopo(eu, texto);
    }
}

void PainelDaSinapse::_montar() {
    // Tells `_buscarContas` that the column is being filled. The guard clears the flag on each way
    // out, including the early return for an unknown companion.
    _montando = true;
    const auto fim = qScopeGuard([this] { _montando = false; });
    // `takeAt` hands the layout item over to this loop, and deleting an item does not delete its
    // widget. The widget is therefore taken away separately; spacers have none and just lose their
    // item.
    while (QLayoutItem* item = _coluna->takeAt(0)) {
        if (QWidget* w = item->widget()) componentes::tirarDaTela(w);
        delete item;
    }
    // The build works on this one snapshot, so the cards agree with each other even if the state
    // changes later.
    const std::optional<Zerudad> sinapse = _servicos.estado.porId(_sinapseId);
    // An unknown companion (deleted, another account) leaves the panel empty.
    if (!sinapse) return;
    const tema::Cores& c = tema::atual().cores();
    _coluna->addWidget(new AvatarDoPainel(*sinapse, _servicos), 0, Qt::AlignHCenter);
    auto* balao = new BalaoDeAlertaDaSinapse(sinapse->id, _servicos);
    _coluna->addSpacing(4);
    _coluna->addWidget(balao, 0, Qt::AlignHCenter);
    _coluna->addSpacing(8);
    // The name is the companion's own: plain text, never translated.
    QLabel* nome = componentes::textoSimples(sinapse->nome.trimmed().isEmpty() ? sinapse->id : sinapse->nome,
                                             22, c.naSuperficie, true);
    nome->setObjectName(u"sinapse-painel-nome"_s);
    nome->setAlignment(Qt::AlignHCenter);
    nome->setWordWrap(true);
    _coluna->addWidget(nome);
    _coluna->addSpacing(8);
    QLabel* estado = componentes::textoSimples(
        sinapse->estado == u"pausada" ? idioma::t(u"Pausada"_s) : textos::ativaHa(sinapse->ativaDesde), 13,
        c.naSuperficieVariante);
    estado->setObjectName(u"sinapse-painel-estado"_s);
    estado->setAlignment(Qt::AlignHCenter);
    _coluna->addWidget(estado);
    _coluna->addSpacing(16);
    QPushButton* personalizar = componentes::botao(idioma::t(u"Personalizar"_s));
    personalizar->setObjectName(u"sinapse-personalizar-abrir"_s);
    // The snapshot ends with this function while the click comes later, so the lambda captures its
    // own copy.
    const Zerudad s = *sinapse;
    connect(personalizar, &QPushButton::clicked, this,
            [this, s] { _soltar(personalizar::personalizarSinapse(this, s, _servicos)); });
    _coluna->addWidget(personalizar, 0, Qt::AlignLeft);
    _coluna->addSpacing(16);
    // The section builders receive `s` by reference and it is valid only during the build.
    // Whatever their click handlers need is copied into the lambdas.
    _coluna->addWidget(_computadores());
    _coluna->addWidget(_contasConectadas(s));
    _coluna->addWidget(_objetivos(s));
    _coluna->addWidget(_rotinas(s));
    _coluna->addWidget(_pastas(s));
    _coluna->addWidget(_analise(s));
    _coluna->addWidget(_atividade(s));
    _coluna->addWidget(_resultados(s));
    _coluna->addWidget(_diario(s));
    QPushButton* criar = botaoTonal(idioma::t(u"Criar outra Zerudad"_s), u"sinapse-criar-outra"_s);
    // An empty `Zerudad{}` goes to the same dialog as the edit button above, which passes the
    // existing companion instead.
    connect(criar, &QPushButton::clicked, this,
            [this] { _soltar(personalizar::personalizarSinapse(this, Zerudad{}, _servicos)); });
    _coluna->addWidget(criar, 0, Qt::AlignLeft);
    // Takes up the spare height, so the cards stay together at the top.
    _coluna->addStretch();
}

QWidget* PainelDaSinapse::_cartao(const QString& titulo, QList<QWidget*> filhos,
                                  std::function<void()> adicionar) {
    const tema::Cores& c = tema::atual().cores();
    auto* fora = new QWidget;
    auto* margem = new QVBoxLayout(fora);
    // The 16 px gap below belongs to the outer widget, outside the rounded surface that
    // `CartaoDaSecao` paints.
    margem->setContentsMargins(0, 0, 0, 16);
    auto* cartao = new CartaoDaSecao;
    // The title arrives already translated, so this object name changes with the interface
    // language.
    cartao->setObjectName(u"sinapse-secao-"_s + titulo);
    auto* coluna = new QVBoxLayout(cartao);
    coluna->setContentsMargins(16, 8, 16, 16);
    coluna->setSpacing(0);
    auto* cabeca = new QWidget;
    cabeca->setFixedHeight(40);
    auto* h = new QHBoxLayout(cabeca);
    h->setContentsMargins(0, 0, 0, 0);
    QLabel* nomeDoCartao =
        componentes::textoSimples(titulo, tema::Papel::tituloDeLista, c.naSuperficie, true);
    nomeDoCartao->setWordWrap(true);
    h->addWidget(nomeDoCartao, 1);
    if (adicionar) {
        QToolButton* mais = componentes::botaoDeIcone(u"adicionar"_s, idioma::t(u"Adicionar"_s));
        mais->setObjectName(u"sinapse-adicionar"_s);
        mais->setIconSize({20, 20});
        // The card is the connection's context and the lambda owns a copy of `adicionar`, so both
        // go away when the card is rebuilt.
        connect(mais, &QToolButton::clicked, cartao, [adicionar] { adicionar(); });
        h->addWidget(mais);
    }
    coluna->addWidget(cabeca);
    // The children are added first and adjusted in a second pass, because `setAlignment` finds a
    // widget only once it is in the layout.
    for (QWidget* f : filhos)
        coluna->addWidget(f, 0, Qt::AlignLeft);
    // Left alignment holds a child at its preferred width, which suits push buttons. Rows and
    // wrapping labels have the alignment cleared so that they fill the card's width. The check is
    // made on the child itself, so a button nested in another widget does not count.
    for (QWidget* f : filhos)
        if (qobject_cast<QPushButton*>(f) == nullptr) coluna->setAlignment(f, {});
    margem->addWidget(cartao);
    return fora;
}

QWidget* PainelDaSinapse::_computadores() {
    const tema::Cores& c = tema::atual().cores();
    // The cloud is ready once the account answered; this computer is the one running here.
    const bool nuvem = _servicos.estado.temConta() && _servicos.estado.buscado();
    QList<QWidget*> filhos;
    filhos << linha(u"nuvem"_s, c.naSuperficieVariante, idioma::t(u"Nuvem do Lumora"_s),
                    nuvem ? idioma::t(u"Pronto · rotinas sem o seu PC"_s) : idioma::t(u"Não conectado"_s),
                    pontoDeEstado(nuvem));
    filhos << linha(u"computador"_s, c.naSuperficieVariante, idioma::t(u"Este computador"_s),
                    idioma::t(u"Conectado"_s), pontoDeEstado(true));
    // The background row needs the store, so it is left out when the services carry none.
    if (_servicos.loja) filhos << new SegundoPlanoDaSinapse({*_servicos.loja});
    filhos << mudo(idioma::t(u"Rotinas no PC rodam quando um PC com o Lumora estiver ligado"_s));
    return _cartao(idioma::t(u"Computadores"_s), filhos);
}

// ---- Connected accounts and ready-made routines

RotinaDaSinapse PainelDaSinapse::rotinaDosEmails() {
    RotinaDaSinapse r;
    // `_contasConectadas` looks for this exact id among the companion's routines to decide whether
    // to offer the button. Changing it in one place alone would keep offering a routine that is
    // already saved.
    r.id = u"pronta_emails"_s;
    r.titulo = idioma::t(u"E-mails importantes"_s);
    r.instrucao = idioma::t(
        u"Procure no Gmail os e-mails recebidos desde a última rodada (no máximo as últimas 4 horas) que "
        u"precisam da "
        "pessoa: pedidos, prazos, cobranças, respostas esperadas e promessas de envio sem anexo. Resuma cada "
        "um em "
        "uma linha com remetente e o que fazer. Se não houver nada importante, responda exatamente [SEM_NOVIDADE]."_s);
    // 240 minutes is the same 4 hours that the instruction names as its furthest look back; the
    // two should change together.
    r.quando = Json{{"freq", "intervalo"}, {"minutos", 240}};
    r.onde = u"nuvem"_s;
    return r;
}

RotinaDaSinapse PainelDaSinapse::rotinaDaAgenda() {
    RotinaDaSinapse r;
    // Matched by `_contasConectadas` in the same way as the e-mail routine's id.
    r.id = u"pronta_agenda"_s;
    r.titulo = idioma::t(u"Agenda de amanhã"_s);
    r.instrucao = idioma::t(u"Leia a Google Agenda de amanhã e faça um resumo curto: horários, com quem e o "
                            u"que preparar antes. Lembre "
                            "também o que ficou pendente dos objetivos. Se a agenda estiver vazia e não "
                            "houver pendência, responda "
                            "exatamente [SEM_NOVIDADE]."_s);
    // It runs in the evening at 18:00, so the "tomorrow" in the instruction is the day after the
    // run.
    r.quando = Json{{"freq", "diaria"}, {"hora", "18:00"}, {"dia_semana", 1}};
    r.onde = u"nuvem"_s;
    return r;
}

// No value means that this account was not looked up yet or its entry was dropped. A stored value
// with all flags off means that the lookup ended without a connected service, or failed.
std::optional<ContasConectadas> PainelDaSinapse::contasDaConta() const {
    const QString conta = _servicos.estado._conta();
    const auto it = _contas.constFind(conta);
    if (it == _contas.cend()) return std::nullopt;
    return *it;
}

// The account is a parameter by value because the answer belongs to the account that asked, even
// if another one is signed in when it arrives.
QCoro::Task<> PainelDaSinapse::_buscarContas(QString conta) {
    QPointer<PainelDaSinapse> eu(this);
    ContasConectadas lidas;
    try {
        if (_servicos.contasConectadas) {
            lidas = co_await _servicos.contasConectadas();
        } else {
            SinapsesEstado& estado = _servicos.estado;
            ContasConectadas::Fonte fonte{[&estado] { return estado._conta(); },
                                          HabilidadesPage::servicosDoSistema().cliente};
            lidas = co_await ContasConectadas::carregar(std::move(fonte));
        }
    } catch (...) {
        // A failed lookup is stored as "nothing connected". That keeps each rebuild from asking
        // again; `conectarGoogle` drops the entry, which leads to a new attempt.
        lidas = {};
    }
    // The panel may have been destroyed during the wait, so this check comes before any member is
    // used.
    if (!eu) co_return;
    _buscando.remove(conta);
    // The answer is kept under its own account even when that account is no longer current, so
    // switching back finds it. The redraw below happens just for the current account.
    _contas.insert(conta, lidas);
    // With an injected lookup that finishes without suspending, this point is reached inside
    // `_montar` itself. Rebuilding there would empty the column while the outer call is still
    // filling it, hence the zero-delay timer below. The timer has the panel as context and is
    // dropped with it.
    if (_servicos.estado._conta() != conta) co_return;
    // An answer that came while the panel was being built redraws it after that build.
    if (_montando)
        QTimer::singleShot(0, this, [this] { _montar(); });
    else
        _montar();
}

QWidget* PainelDaSinapse::_contasConectadas(const Zerudad& sinapse) {
    const tema::Cores& c = tema::atual().cores();
    const QString conta = _servicos.estado._conta();
    // This runs at each rebuild, so a lookup starts just when no answer is stored, none is under
    // way and someone is signed in.
    if (!_contas.contains(conta) && !_buscando.contains(conta) && !conta.isEmpty()) {
        // The mark has to be set before the task starts. QCoro tasks begin running at once, so a
        // lookup that ends immediately would remove the mark first, and setting it afterwards
        // would block later lookups for this account.
        _buscando.insert(conta);
        _soltar(_buscarContas(conta));
    }
    // Until the lookup ends every service reads as not connected.
    const ContasConectadas f = contasDaConta().value_or(ContasConectadas{});
    QList<QWidget*> filhos;
    const auto servico = [&c](const QString& icone, const QString& nome, bool ligado) {
        QWidget* l =
            linha(icone, c.naSuperficieVariante, nome,
                  ligado ? idioma::t(u"Conectado"_s) : idioma::t(u"Não conectado"_s), pontoDeEstado(ligado));
        return l;
    };
    filhos << servico(u"email"_s, u"Gmail"_s, f.gmail) << servico(u"relogio"_s, u"Google Agenda"_s, f.agenda)
           << servico(u"documento"_s, u"Google Drive"_s, f.drive);
    // The connect button stays until the three services are connected: Gmail and Agenda without
    // Drive still show it.
    if (!(f.gmail && f.agenda && f.drive)) {
        auto* espaco = new QWidget;
        espaco->setFixedHeight(8);
        filhos << espaco;
        QPushButton* conectar = componentes::botao(idioma::t(u"Conectar o Google"_s));
        conectar->setObjectName(u"sinapse-conectar-google"_s);
        conectar->setIcon(recursos::iconeDaInterface(u"link"_s, c.primaria));
        connect(conectar, &QPushButton::clicked, this, [this] { _soltar(conectarGoogle()); });
        filhos << conectar;
    }
    // Holds the companion by reference, so it is for use during this build and must not be
    // captured by a click handler.
    const auto tem = [&sinapse](const QString& id) {
        return std::any_of(sinapse.rotinas.cbegin(), sinapse.rotinas.cend(),
                           [&id](const RotinaDaSinapse& r) { return r.id == id; });
    };
    // The ready-made routines wrap: the companion's column beside the chat is narrow.
    auto* prontas = new QWidget;
    auto* fila = new LayoutDeFluxo(8, 8, Qt::AlignLeft, prontas);
    fila->setContentsMargins(0, 8, 0, 8);
    const QString id = sinapse.id;
    if (!tem(u"pronta_emails"_s)) {
        QPushButton* b =
            botaoTonal(idioma::t(u"Avisar sobre e-mails importantes"_s), u"sinapse-pronta-emails"_s);
        // The button is visible but disabled until Gmail is connected, and so also while the
        // lookup is still running.
        b->setEnabled(f.gmail);
        connect(b, &QPushButton::clicked, this, [this, id] {
            // The routine is created at the click, so its texts use the language active at that
            // moment. Once the state holds its id, the next build no longer adds this button.
            _soltar(acao([this, id] { return _servicos.estado.salvarRotina(id, rotinaDosEmails()); }));
        });
        fila->addWidget(b);
    }
    if (!tem(u"pronta_agenda"_s)) {
        QPushButton* b = botaoTonal(idioma::t(u"Agenda de amanhã"_s), u"sinapse-pronta-agenda"_s);
        b->setEnabled(f.agenda);
        connect(b, &QPushButton::clicked, this, [this, id] {
            _soltar(acao([this, id] { return _servicos.estado.salvarRotina(id, rotinaDaAgenda()); }));
        });
        fila->addWidget(b);
    }
    if (!tem(u"pronta_drive"_s)) {
        QPushButton* b = botaoTonal(idioma::t(u"Procurar no Drive"_s), u"sinapse-pronta-drive"_s);
        b->setEnabled(f.drive);
        // Unlike the two buttons above, this one saves no routine: it sends a single request to
        // the companion's conversation.
        connect(b, &QPushButton::clicked, this, [this] { _soltar(procurarNoDrive()); });
        fila->addWidget(b);
    }
    filhos << prontas;
    QLabel* nota = componentes::textoSimples(
        idioma::t(
            u"Ela só lê. Para escrever no e-mail ou na agenda, ela pede sua confirmação na conversa."_s),
        tema::Papel::legenda, c.naSuperficieVariante);
    nota->setWordWrap(true);
    filhos << nota;
    return _cartao(idioma::t(u"Contas conectadas"_s), filhos);
}

QCoro::Task<> PainelDaSinapse::procurarNoDrive() {
    QPointer<PainelDaSinapse> eu(this);
    SinapsesEstado& estado = _servicos.estado;
    // The services, the id and the state reference are taken out of the panel first. The work
    // below uses no panel member, so it can go on if opening the companion takes the panel away.
    const ServicosDaPersonalizacao servicos = _servicos;
    const QString id = _sinapseId;
    co_await acao([eu, &estado, servicos, id]() -> QCoro::Task<> {
        // The account is remembered and compared again after opening the companion and after the
        // conversation is ready. If the person switched accounts in between, the message is not
        // sent.
        const QString conta = estado._conta();
        if (servicos.abrirSinapse) servicos.abrirSinapse(id);
        // The companion is read from the state here instead of reusing the panel's snapshot; one
        // deleted in the meantime ends the work silently.
        const std::optional<Zerudad> sinapse = estado.porId(id);
        if (!sinapse || estado._conta() != conta) co_return;
        const QString conversa = co_await estado.garantirConversa(*sinapse);
        if (estado._conta() != conta) co_return;
        const QString texto = idioma::t(
            u"Procure no meu Google Drive os arquivos mexidos nesta semana e me diga o que parece pendente."_s);
        if (servicos.enviarEm)
            co_await servicos.enviarEm(conversa, texto);
        else
            co_await servicos::envio().enviarEm(conversa, texto);
    });
}

QCoro::Task<> PainelDaSinapse::conectarGoogle() {
    QPointer<PainelDaSinapse> eu(this);
    const QString conta = _servicos.estado._conta();
    co_await acao([this]() -> QCoro::Task<> {
        // An injected connections screen replaces the built-in dialog, and its task is expected to
        // end when that screen is done, since the flags are read again right after.
        if (_servicos.abrirConexoes) {
            co_await _servicos.abrirConexoes(this);
            co_return;
        }
        HabilidadesPage::Opcoes opcoes;
        opcoes.categoriaFixa = u"conexao"_s;
        opcoes.abaInicial = 0;
        // The dialog belongs to the window and can be destroyed with it during the wait, so it is
        // held in a `QPointer` and checked afterwards.
        QPointer<QDialog> dialogo = new QDialog(window());
        dialogo->setObjectName(u"sinapse-conexoes"_s);
        dialogo->setWindowTitle(idioma::t(u"Conexões"_s));
        auto* fora = new QVBoxLayout(dialogo);
        fora->setContentsMargins(0, 0, 0, 0);
        fora->addWidget(new HabilidadesPage(HabilidadesPage::servicosDoSistema(), opcoes));
        dialogo->resize(720, 640);
        // `open()` returns at once and the event loop keeps running; the coroutine waits for
        // `finished` instead of blocking in `exec()`.
        dialogo->open();
        co_await qCoro(dialogo.data(), &QDialog::finished);
        // The dialog does not delete itself on close, so it is released here.
        if (dialogo) dialogo->deleteLater();
    });
    // The flags are read again once the connections screen is closed.
    if (!eu || _servicos.estado._conta() != conta) co_return;
    // Removing the stored entry is what makes the rebuild start a new lookup. Until that answers,
    // the three services read as not connected. This also runs after a failed attempt, because
    // `acao` does not pass the exception on.
    _contas.remove(conta);
    _montar();
}

// ---- Goals

QWidget* PainelDaSinapse::_objetivos(const Zerudad& sinapse) {
    const tema::Cores& c = tema::atual().cores();
    QList<QWidget*> filhos;
    const QString id = sinapse.id;
    for (const Objetivo& o : sinapse.objetivos) {
        auto* bloco = new QWidget;
        bloco->setObjectName(u"sinapse-objetivo-"_s + o.id);
        auto* v = new QVBoxLayout(bloco);
        v->setContentsMargins(0, 0, 0, 8);
        v->setSpacing(4);
        auto* h = new QHBoxLayout;
        auto* feito = new QCheckBox;
        feito->setObjectName(u"sinapse-objetivo-feito"_s);
        // The box is set before the handler is connected, and `clicked` reports just the person's
        // own action, so building the row does not write to the state.
        feito->setChecked(o.feito);
        feito->setAccessibleName(o.texto);
        // `o` belongs to the snapshot and is gone by the time of a click; the handlers keep the
        // id.
        const QString objetivoId = o.id;
        connect(feito, &QCheckBox::clicked, this, [this, id, objetivoId](bool marcado) {
            _soltar(acao([this, id, objetivoId, marcado] {
                return _servicos.estado.marcar(id, objetivoId, marcado);
            }));
        });
        h->addWidget(feito, 0, Qt::AlignVCenter);
        QLabel* texto = componentes::textoSimples(o.texto, tema::Papel::corpo, c.naSuperficie);
        texto->setObjectName(u"sinapse-objetivo-texto"_s);
        texto->setWordWrap(true);
        h->addWidget(texto, 1);
        QToolButton* fechar = botaoDeFechar(u"sinapse-objetivo-remover"_s);
        connect(fechar, &QToolButton::clicked, this, [this, id, objetivoId] {
            _soltar(acao([this, id, objetivoId] { return _servicos.estado.remover(id, objetivoId); }));
        });
        h->addWidget(fechar, 0, Qt::AlignVCenter);
        v->addLayout(h);
        // The id of a mission's routine is derived from the goal's id. Finding that id among the
        // companion's routines means the goal is already being worked on, so the button to start
        // it is left out; a goal marked as done has no such button either.
        const QString missao = MissoesDaSinapse::rotinaId(o.id);
        const bool temMissao = std::any_of(sinapse.rotinas.cbegin(), sinapse.rotinas.cend(),
                                           [&missao](const RotinaDaSinapse& r) { return r.id == missao; });
        if (!o.feito && !temMissao) {
            QPushButton* trabalhar = componentes::botao(idioma::t(u"Trabalhar nisso até terminar"_s));
            trabalhar->setObjectName(u"sinapse-objetivo-missao"_s);
            // Creating the mission needs the whole goal and not just its id, so the goal is copied
            // into the handler.
            const Objetivo objetivo = o;
            connect(trabalhar, &QPushButton::clicked, this, [this, id, objetivo] {
                _soltar(acao([this, id, objetivo] {
                    return MissoesDaSinapse::criar(_servicos.estado, id, objetivo);
                }));
            });
            v->addWidget(trabalhar, 0, Qt::AlignLeft);
        }
        filhos << bloco;
    }
    return _cartao(idioma::t(u"Objetivos"_s), filhos, [this] { _soltar(_pedirObjetivo()); });
}

QCoro::Task<> PainelDaSinapse::_pedirObjetivo() {
    QPointer<PainelDaSinapse> eu(this);
    const std::optional<QString> texto = co_await _pedirTexto(this, idioma::t(u"Adicionar objetivo"_s));
    // A cancelled dialog gives no value, and text of spaces alone is ignored. Trimming serves this
    // check only: the text is passed on as it was typed.
    if (!eu || !texto || texto->trimmed().isEmpty()) co_return;
    const QString id = _sinapseId;
    const QString t = *texto;
    co_await acao([this, id, t] { return _servicos.estado.adicionarObjetivo(id, t); });
}

// ---- Routines

QWidget* PainelDaSinapse::_rotinas(const Zerudad& sinapse) {
    const tema::Cores& c = tema::atual().cores();
    QList<QWidget*> filhos;
    // Read once for the whole list; each computer routine is compared with it.
    const QString aqui = aparelho();
    for (const RotinaDaSinapse& r : sinapse.rotinas) {
        const bool noPc = r.onde == u"pc";
        // A computer routine without a device counts as local. With this device "A", routines for
        // "" and "A" read as this computer, and one for "B" as another.
        const QString onde =
            noPc ? (r.aparelho.isEmpty() || r.aparelho == aqui ? idioma::t(u"Neste computador"_s)
                                                               : idioma::t(u"Em outro computador"_s))
                 : idioma::t(u"Na nuvem"_s);
        auto* menu = new QToolButton;
        menu->setObjectName(u"sinapse-rotina-menu"_s);
        menu->setAutoRaise(true);
        menu->setText(u"⋮"_s);
        menu->setToolTip(idioma::t(u"Mais opções"_s));
        const RotinaDaSinapse rotina = r;
        const QString id = sinapse.id;
        connect(menu, &QToolButton::clicked, this, [this, menu, rotina] {
            // Opens the menu at the button's lower left corner, in the global coordinates that
            // `menuDaRotina` expects.
            _soltar(menuDaRotina(rotina, menu->mapToGlobal(QPoint(0, menu->height()))));
        });
        // An active routine has its icon in the primary colour, a paused one in a slightly
        // darkened muted tone. Clicking the row goes straight to the editor.
        QWidget* l = linha(noPc ? u"computador"_s : u"nuvem"_s,
                           r.ativa ? c.primaria : c.naSuperficieVariante.darker(110), r.titulo,
                           textos::quandoDaRotina(r) + u" · "_s + onde, menu,
                           [this, rotina] { _soltar(editarRotina(rotina)); });
        l->setObjectName(u"sinapse-rotina-"_s + r.id);
        l->setMinimumWidth(0);
        // The context menu and the ⋮ button lead to the same `menuDaRotina`, differing only in
        // where it opens.
        auto* comMenu = new ComMenuDeContexto(
            l, [this, rotina](QPoint global) { _soltar(menuDaRotina(rotina, global)); });
        filhos << comMenu;
    }
    return _cartao(idioma::t(u"Rotinas"_s), filhos, [this] { _soltar(editarRotina(std::nullopt)); });
}

QCoro::Task<> PainelDaSinapse::editarRotina(std::optional<RotinaDaSinapse> rotina) {
    QPointer<PainelDaSinapse> eu(this);
    // The namespace is needed: inside the class, the plain name finds this method and not the free
    // function that shows the editor. No routine passed in means a new one.
    const std::optional<RotinaDaSinapse> nova =
        co_await sinapse_page::editarRotina(this, std::move(rotina), aparelho());
    // Closing the editor without a result leaves the routine as it was.
    if (!eu || !nova) co_return;
    const QString id = _sinapseId;
    const RotinaDaSinapse r = *nova;
    co_await acao([this, id, r] { return _servicos.estado.salvarRotina(id, r); });
}

QCoro::Task<> PainelDaSinapse::menuDaRotina(RotinaDaSinapse rotina, QPoint global) {
    QPointer<PainelDaSinapse> eu(this);
    QList<ItemDoMenu> itens;
    itens << ItemDoMenu{idioma::t(u"Editar"_s), u"editar"_s, u"editar"_s};
    // The account runs only its own routines on demand; a computer routine runs here.
    if (rotina.onde == u"nuvem") itens << ItemDoMenu{idioma::t(u"Executar agora"_s), u"play"_s, u"agora"_s};
    itens << ItemDoMenu{idioma::t(u"Excluir"_s), u"cancelar"_s, u"excluir"_s, true};
    // The third field of each item is the value compared below. Dismissing the menu gives no
    // value.
    const std::optional<QVariant> valor =
        co_await menuComSecoes(this, global, {SecaoDoMenu{std::nullopt, itens}});
    if (!eu || !valor) co_return;
    const QString escolha = valor->toString();
    const QString id = _sinapseId;
    if (escolha == u"editar") {
        co_await editarRotina(rotina);
    } else if (escolha == u"excluir") {
        co_await acao([this, id, rotina] { return _servicos.estado.removerRotina(id, rotina.id); });
    } else {
        // This branch takes whatever is neither edit nor delete, which today can only be "agora",
        // offered for cloud routines. A new menu item needs its own branch before it, or choosing
        // it would run the routine.
        co_await acao([this, id, rotina] { return _servicos.estado.executarRotina(id, rotina.id); });
    }
}

// ---- Folders

QWidget* PainelDaSinapse::_pastas(const Zerudad& sinapse) {
    const tema::Cores& c = tema::atual().cores();
    QList<QWidget*> filhos;
    filhos << mudo(idioma::t(u"Só neste computador"_s));
    const QString id = sinapse.id;
    for (const QString& pasta : _servicos.estado.pastasDe(id)) {
        QToolButton* fechar = botaoDeFechar(u"sinapse-pasta-remover"_s);
        connect(fechar, &QToolButton::clicked, this, [this, id, pasta] {
            // The list is read at the click and not at the build, so folders added or removed
            // since then are not overwritten by an old copy.
            QStringList resto = _servicos.estado.pastasDe(id);
            resto.removeAll(pasta);
            // `definirPastas` is not awaited; the small coroutine around it gives `acao` a task,
            // so an exception is reported like those of the other actions.
            _soltar(acao([this, id, resto]() -> QCoro::Task<> {
                _servicos.estado.definirPastas(id, resto);
                co_return;
            }));
        });
        // The path is the title and may take two lines, being often longer than the card is wide.
        // The row itself has no click action.
        QWidget* l = linha(u"pasta"_s, c.naSuperficieVariante, pasta, {}, fechar, {}, 2);
        l->setObjectName(u"sinapse-pasta"_s);
        filhos << new ComMenuDeContexto(
            l, [this, pasta](QPoint global) { _soltar(menuDaPasta(pasta, global)); });
    }
    return _cartao(idioma::t(u"Pastas que ela pode usar"_s), filhos, [this] { _soltar(adicionarPasta()); });
}

QCoro::Task<> PainelDaSinapse::adicionarPasta() {
    QPointer<PainelDaSinapse> eu(this);
    std::optional<QString> escolhida;
    if (_servicos.escolherPasta) {
        escolhida = co_await _servicos.escolherPasta(this);
    } else {
        // The system dialog runs its own event loop while this call waits, so the panel can be
        // gone on return; that is why `eu` is checked below. Cancelling gives an empty path.
        const QString p = QFileDialog::getExistingDirectory(this, idioma::t(u"Pastas que ela pode usar"_s));
        if (!p.isEmpty()) escolhida = p;
    }
    if (!eu || !escolhida || escolhida->isEmpty()) co_return;
    const QString id = _sinapseId;
    QStringList pastas;
    // Joins the old and new folders in order and skips repeats: A, B plus A stays A, B. The
    // comparison is by exact text, so two spellings of one folder count as two.
    for (const QString& p : _servicos.estado.pastasDe(id) + QStringList{*escolhida})
        if (!pastas.contains(p)) pastas << p;
    co_await acao([this, id, pastas]() -> QCoro::Task<> {
        _servicos.estado.definirPastas(id, pastas);
        co_return;
    });
}

QCoro::Task<> PainelDaSinapse::menuDaPasta(QString pasta, QPoint global) {
    QPointer<PainelDaSinapse> eu(this);
    const QList<ItemDoMenu> itens = {ItemDoMenu{idioma::t(u"Copiar caminho"_s), u"copiar"_s, u"copiar"_s},
                                     ItemDoMenu{idioma::t(u"Remover"_s), u"fechar"_s, u"remover"_s}};
    const std::optional<QVariant> valor =
        co_await menuComSecoes(this, global, {SecaoDoMenu{std::nullopt, itens}});
    if (!eu || !valor) co_return;
    // Copying leaves the state untouched; the other item, remove, continues below.
    if (valor->toString() == u"copiar") {
        QGuiApplication::clipboard()->setText(pasta);
        co_return;
    }
    const QString id = _sinapseId;
    // Read after the menu closed, so a change made while it was open is kept.
    QStringList resto = _servicos.estado.pastasDe(id);
    resto.removeAll(pasta);
    co_await acao([this, id, resto]() -> QCoro::Task<> {
        _servicos.estado.definirPastas(id, resto);
        co_return;
    });
}

// ---- Activity, results, logbook

QWidget* PainelDaSinapse::_atividade(const Zerudad& sinapse) {
    const tema::Cores& c = tema::atual().cores();
    QList<QWidget*> filhos;
    if (sinapse.atividade.isEmpty()) filhos << mudo(idioma::t(u"Ainda não há atividade."_s));
    // Shows the first `kAtividades` entries in the order in which the state holds them; nothing is
    // sorted here.
    for (int i = 0; i < std::min<qsizetype>(kAtividades, sinapse.atividade.size()); ++i) {
        const AtividadeDaSinapse& a = sinapse.atividade[i];
        const bool erro = a.estado == u"erro";
        // Any state other than error or running gets the done mark.
        const QString icone = erro ? u"erro"_s : a.estado == u"rodando" ? u"relogio"_s : u"marcado"_s;
        // A value other than cloud or phone reads as the PC.
        const QString onde = a.onde == u"nuvem"     ? idioma::t(u"Na nuvem"_s)
                             : a.onde == u"celular" ? idioma::t(u"No celular"_s)
                                                    : idioma::t(u"No PC"_s);
        QWidget* l = linha(icone, erro ? c.erro : c.primaria, a.titulo,
                           textos::haQuanto(a.quando) + u" · "_s + onde, nullptr, {}, 2);
        l->setObjectName(u"sinapse-atividade"_s);
        filhos << l;
    }
    return _cartao(idioma::t(u"Atividade recente"_s), filhos);
}

QWidget* PainelDaSinapse::_resultados(const Zerudad& sinapse) {
    const tema::Cores& c = tema::atual().cores();
    QList<QWidget*> filhos;
    filhos << mudo(idioma::t(u"Os resultados ficam na conversa desta Zerudad."_s));
    const QString conversa = _servicos.estado.conversaDe(sinapse.id);
    // Before the companion has a conversation the id is empty, and the list of results is not
    // created.
    if (!conversa.isEmpty()) filhos << new ResultadosDaSinapse(sinapse.id, _servicos);
    int n = 0;
    // A task's row leads to the companion's tasks: the panel closes and the tasks of its
    // conversation open as the screen inside the layout.
    const QString tela = u"sinapse-resultados-"_s + sinapse.id;
    // The lambda is copied into each task's row, and it uses the panel for `window()` at the
    // click, when the panel may sit in a page or in the floating dialog.
    const auto abrirTarefas = [this, tela, conversa] {
        QWidget* janela = window();
        auto* dialogo = qobject_cast<QDialog*>(janela);
        // When the panel is in a dialog, the new screen opens in the window behind it, since the
        // dialog is about to close. Otherwise the panel's own window is used.
        QWidget* contexto = dialogo && dialogo->parentWidget() ? dialogo->parentWidget()->window() : janela;
        tela_no_layout::abrirTela(
            contexto, tela,
            [conversa] {
                auto* pagina = new QWidget;
                pagina->setObjectName(u"sinapse-tela-resultados"_s);
                auto* v = new QVBoxLayout(pagina);
                v->setContentsMargins(0, 0, 0, 0);
                v->setSpacing(0);
                v->addWidget(componentes::barraDePagina(nullptr, idioma::t(u"Resultados"_s)));
                // A finished or failed task is in the history.
                objetivo_conversa::pedidoDeAbaDasTarefas().pedir(u"historico"_s);
                v->addWidget(new TarefasPainel(conversa, pagina), 1);
                return pagina;
            },
            std::nullopt, nullptr);
        // Closing comes last. The dialog of `abrirPainel` is deleted on close and takes the panel
        // and this row with it, so nothing of theirs should be needed after this.
        if (dialogo) dialogo->close();
    };
    for (const Tarefa& t : _servicos.tarefas.daConversa(conversa)) {
        if (n >= kTarefas) break;
        const bool terminou = t.estado == models::EstadoTarefa::terminou;
        // Tasks that neither finished nor failed are skipped before the count goes up, so they do
        // not use up the limit. From one running, one finished and one failed task, two rows are
        // made and `n` ends at 2.
        if (!terminou && t.estado != models::EstadoTarefa::falhou) continue;
        QWidget* l = linha(terminou ? u"marcado"_s : u"erro"_s, terminou ? c.primaria : c.erro, t.titulo, {},
                           nullptr, abrirTarefas);
        l->setObjectName(u"sinapse-tarefa"_s);
        filhos << l;
        ++n;
    }
    return _cartao(idioma::t(u"Resultados"_s), filhos);
}

QWidget* PainelDaSinapse::_diario(const Zerudad& sinapse) {
    // The logbook receives the account current at the build, and a later rebuild passes it again.
    return _cartao(idioma::t(u"Diário de bordo"_s),
                   {new DiarioNoPainel(_servicos.estado._conta(), sinapse.id, _servicos)});
}

// ---- "Analisar meu computador": the person chooses the scope and confirms the exact text sent.

QWidget* PainelDaSinapse::_analise(const Zerudad& sinapse) {
    const tema::Cores& c = tema::atual().cores();
    QPushButton* analisar = componentes::botao(idioma::t(u"Escolher escopo"_s));
    analisar->setObjectName(u"sinapse-analisar-pc"_s);
    analisar->setIcon(recursos::iconeDaInterface(u"buscar"_s, c.primaria));
    const QString id = sinapse.id;
    // Captures the id alone; the state is passed at the click, and the scope dialog gets the panel
    // as its context widget.
    connect(analisar, &QPushButton::clicked, this,
            [this, id] { _soltar(analisarComputador(this, id, _servicos.estado)); });
    return _cartao(idioma::t(u"Analisar meu computador"_s), {analisar});
}

// ---- The header's button

DetalhesDaSinapse::DetalhesDaSinapse(QString sinapseId, ServicosDaPersonalizacao servicos, QWidget* pai)
    : QToolButton(pai), _sinapseId(std::move(sinapseId)), _servicos(servicos) {
    setObjectName(u"sinapse-detalhes"_s);
    setToolTip(idioma::t(u"Detalhes da Zerudad"_s));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this, [this] { abrirPainel(); });
    // Runs at once, without the panel's wait for the mouse release: `_montar` leaves an existing
    // figure in place.
    connect(&_servicos.estado.avisos(), &AvisosDasSinapses::mudou, this, [this] { _montar(); });
    _montar();
}

void DetalhesDaSinapse::_montar() {
    const std::optional<Zerudad> sinapse = _servicos.estado.porId(_sinapseId);
    // With the mascot switched off the button stays usable and shows a plain icon in place of the
    // figure.
    const bool desligado = _servicos.estado.preferenciasAtuais().modoMascote == u"desligado";
    // The figure follows the state itself: made again at every change, its balloon would go
    // in the middle of a tap that writes into the state.
    if (sinapse && !desligado && findChild<MascoteComAlertaDaSinapse*>({}, Qt::FindDirectChildrenOnly))
        return;
    // Reached when the companion is unknown, the mascot is off or no figure exists yet. Old
    // children go first, so a figure does not remain above the icon.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        componentes::tirarDaTela(w);
    if (!sinapse) {
        // Without a companion the button hides and takes no room. It still listens for notices, so
        // it comes back if the companion appears.
        setFixedSize(0, 0);
        setVisible(false);
        return;
    }
    setVisible(true);
    setFixedSize(36, 36);
    if (desligado) {
        setIcon(recursos::iconeDaInterface(u"brilhos"_s, tema::atual().cores().naSuperficieVariante));
        setIconSize({20, 20});
        return;
    }
    // Clears the icon left from a time with the mascot off, which would otherwise be painted
    // behind the figure.
    setIcon({});
    // Its alert hangs under the button; a tap on the figure is the button's.
    auto* figura = new MascoteComAlertaDaSinapse(*sinapse, 28, false, _servicos, this);
    // Centres the 28 px figure in the 36 px button: (36 - 28) / 2 = 4.
    figura->move(4, 4);
    // Qt does not show a child added to an already visible parent by itself, and this can run long
    // after the button appeared.
    figura->show();
}

QDialog* DetalhesDaSinapse::abrirPainel() {
    auto* dialogo = new QDialog(window());
    dialogo->setObjectName(u"sinapse-painel-flutuante"_s);
    // The dialog owns itself from here on: the pointer returned to the caller is valid only until
    // the dialog is closed.
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    dialogo->setWindowTitle(idioma::t(u"Detalhes da Zerudad"_s));
    // The selector names this dialog, so the background does not spread to the dialogs and cards
    // inside it.
    dialogo->setStyleSheet(u"QDialog#sinapse-painel-flutuante { background: %1; }"_s.arg(
        tema::css(tema::atual().cores().dialogo)));
    // The panel's figures look where the page's figures look: the same pointer holder.
    if (std::shared_ptr<PortadorDoPonteiro> portador = OlharDaSinapse::de(this))
        new OlharDaSinapse(dialogo, std::move(portador));
    auto* fora = new QVBoxLayout(dialogo);
    fora->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    // The panel follows the width of the scroll area, which lets its labels wrap; what is too tall
    // scrolls.
    area->setWidgetResizable(true);
    area->setWidget(new PainelDaSinapse(_sinapseId, _servicos));
    fora->addWidget(area);
    const QSize janela = window()->size();
    // Leaves 40 px of the window free, within fixed limits. A window of 1000 x 700 gives 620 x
    // 660; one of 300 x 400 gives the minimum, 360 x 420, even though that is larger than the
    // window.
    dialogo->resize(std::min(620, std::max(360, janela.width() - 40)),
                    std::min(760, std::max(420, janela.height() - 40)));
    dialogo->open();
    return dialogo;
}

// Gives no value when the person cancels or the dialog is destroyed, and otherwise the text as
// typed. That text may be empty, so the caller has to check it.
QCoro::Task<std::optional<QString>> _pedirTexto(QWidget* contexto, QString titulo) {
    QPointer<QDialog> dialogo = new QDialog(contexto ? contexto->window() : nullptr);
    dialogo->setObjectName(u"sinapse-pedir-texto"_s);
    dialogo->setWindowTitle(titulo);
    const tema::Cores& c = tema::atual().cores();
    dialogo->setStyleSheet(u"QDialog#sinapse-pedir-texto { background: %1; }"_s.arg(tema::css(c.dialogo)));
    auto* v = new QVBoxLayout(dialogo);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(16);
    v->addWidget(componentes::textoSimples(titulo, tema::Papel::tituloDeDialogo, c.naSuperficie));
    auto* campo = new QLineEdit;
    campo->setObjectName(u"sinapse-pedir-texto-campo"_s);
    // The limit is enforced while typing or pasting, so the returned text has at most 300
    // characters.
    campo->setMaxLength(300);
    campo->setMinimumWidth(360);
    v->addWidget(campo);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    QPushButton* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    QPushButton* adicionar = componentes::botao(idioma::t(u"Adicionar"_s), "preenchido");
    adicionar->setObjectName(u"sinapse-pedir-texto-adicionar"_s);
    // Cancel, Escape and closing the window end in `finished` with a result other than Accepted,
    // so one wait covers them together with the add button.
    QObject::connect(cancelar, &QPushButton::clicked, dialogo, &QDialog::reject);
    QObject::connect(adicionar, &QPushButton::clicked, dialogo, &QDialog::accept);
    botoes->addWidget(cancelar);
    botoes->addWidget(adicionar);
    v->addLayout(botoes);
    campo->setFocus();
    dialogo->open();
    co_await qCoro(dialogo.data(), &QDialog::finished);
    // The parent window may have been destroyed with the dialog. `campo` is a child of the dialog,
    // so it must not be read before this check.
    if (!dialogo) co_return std::nullopt;
    const bool aceito = dialogo->result() == QDialog::Accepted;
    const QString texto = campo->text();
    // The field goes with the dialog, a moment after it closed.
    QTimer::singleShot(1000, dialogo.data(), &QObject::deleteLater);
    if (!aceito) co_return std::nullopt;
    co_return texto;
}

} // namespace sinapse_page
