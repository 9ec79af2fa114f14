/*
 * Builds the content of the question dialog and turns each way of ending it into one callback,
 * `_fechar`. Option buttons, Enter in the free field and the send button go through `responder`,
 * which passes a text; the button that lets the AI decide and the timer go through `deixar`, which
 * passes none. `pedirRespostaDaPessoa` puts the widget in a panel, hands it a callback that closes
 * that panel, and waits for the panel's value to return it as the answer.
 */
#include "ui/chat/dialogo_pergunta.h"

#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/chat/compositor_da_conversa.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Questions and options come from the model: plain text, wrapped.
QLabel* texto(const QString& t, tema::Papel papel, const QColor& cor, bool negrito = false) {
    auto* l = componentes::textoSimples(t, papel, cor, negrito);
    l->setWordWrap(true);
    return l;
}

} // namespace

DialogoPergunta::DialogoPergunta(const PerguntaParaPessoa& pergunta,
                                 std::function<void(std::optional<QString>)> fechar, QWidget* pai)
    : QWidget(pai), _fechar(std::move(fechar)) {
    setObjectName(u"dialogo-pergunta"_s);
    const tema::Cores& cores = tema::atual().cores();
    auto* externo = new QVBoxLayout(this);
    externo->setContentsMargins(0, 0, 0, 0);
    auto* rolagem = new QScrollArea;
    rolagem->setFrameShape(QFrame::NoFrame);
    // The body takes the width of the viewport, so the wrapped labels reflow to it; that is what
    // lets the horizontal bar stay off.
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* corpo = new QWidget;
    auto* coluna = new QVBoxLayout(corpo);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::g, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::m);

    auto* topo = new QHBoxLayout;
    topo->setSpacing(tema::espaco::p);
    auto* icone = new QLabel;
    icone->setPixmap(recursos::iconeDaInterface(u"interrogacao"_s, cores.primaria).pixmap(22, 22));
    topo->addWidget(icone, 0, Qt::AlignVCenter);
    topo->addWidget(
        texto(idioma::t(u"A IA quer sua opinião"_s), tema::Papel::tituloDeDialogo, cores.naSuperficie, true),
        1);
    coluna->addLayout(topo);

    auto* q = texto(pergunta.pergunta, tema::Papel::corpoGrande, cores.naSuperficie);
    q->setObjectName(u"pergunta:texto"_s);
    q->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    coluna->addWidget(q);

    for (const QString& opcao : pergunta.opcoes) {
        auto* b = componentes::botao(opcao);
        b->setObjectName(u"opcao:"_s + opcao);
        b->setStyleSheet(
            u"QPushButton { border: 1px solid %1; border-radius: 10px; padding: 8px 12px; text-align: left; }"
            u"QPushButton:hover { background: %2; }"_s.arg(tema::css(cores.contorno),
                                                           tema::css(cores.hover)));
        // `opcao` is captured by copy: the loop variable refers into `pergunta`, which the caller
        // need not keep after the constructor returns.
        connect(b, &QPushButton::clicked, this, [this, opcao] { responder(opcao); });
        coluna->addWidget(b);
    }

    // Without a free answer `_campo` stays null, and so does what `campo()` returns.
    if (pergunta.permitirOutra) {
        coluna->addWidget(
            texto(idioma::t(u"Outra"_s), tema::Papel::legenda, cores.naSuperficieVariante, true));
        auto* linha = new QHBoxLayout;
        _campo = new QPlainTextEdit;
        _campo->setObjectName(u"pergunta:outra"_s);
        _campo->setPlaceholderText(idioma::t(u"Escreva sua resposta"_s));
        _campo->setAccessibleName(idioma::t(u"Outra"_s));
        // Tab leaves the field for the next control instead of typing a tab character.
        _campo->setTabChangesFocus(true);
        const int passo = _campo->fontMetrics().lineSpacing();
        // The layout of a plain text edit reports its height in lines, not pixels, so the value
        // can be clamped as a line count and multiplied by `passo` afterwards.
        auto ajustar = [this, passo] {
            // One to four lines; the scroll bar only beyond four.
            const int linhas = std::clamp(int(_campo->document()->size().height()), 1, 4);
            // Four lines and forty both clamp to 4, so from there on the policy leaves it to Qt to
            // show the bar only if the text overflows.
            _campo->setVerticalScrollBarPolicy(linhas < 4 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
            const QMargins m = _campo->contentsMargins();
            // With a line spacing of 17, a document margin of 4, a frame of 1 and no contents
            // margins, two lines give 34 + 8 + 2 + 20 = 64 pixels.
            _campo->setFixedHeight(passo * linhas + 2 * int(_campo->document()->documentMargin()) + m.top() +
                                   m.bottom() + 2 * _campo->frameWidth() + 20);
        };
        connect(_campo->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                ajustar);
        // The signal only comes when the size changes, so the empty field needs this first call to
        // start one line high.
        ajustar();
        // Enter and the send button both end in `responder`, so the trimming and the empty check
        // hold for either.
        new EnterEnvia(_campo, [this] { responder(_campo->toPlainText()); });
        linha->addWidget(_campo, 1);
        auto* enviar = componentes::botaoDeIcone(u"enviar"_s, idioma::t(u"Enviar resposta"_s));
        enviar->setObjectName(u"pergunta:enviar"_s);
        connect(enviar, &QToolButton::clicked, this, [this] { responder(_campo->toPlainText()); });
        linha->addWidget(enviar, 0, Qt::AlignBottom);
        coluna->addLayout(linha);
    }

    coluna->addWidget(
        texto(idioma::t(u"Sem resposta, a IA segue pela opção mais segura e conta qual escolheu."_s),
              tema::Papel::legenda, cores.naSuperficieVariante));
    auto* acoes = new QHBoxLayout;
    acoes->addStretch();
    auto* deixarBotao = componentes::botao(idioma::t(u"Deixar a IA decidir"_s));
    deixarBotao->setObjectName(u"pergunta:deixar"_s);
    connect(deixarBotao, &QPushButton::clicked, this, &DialogoPergunta::deixar);
    acoes->addWidget(deixarBotao);
    coluna->addLayout(acoes);
    coluna->addStretch();
    rolagem->setWidget(corpo);
    // As tall as the content, scrolling only when the window has no room for it.
    rolagem->setMinimumHeight(std::min(corpo->sizeHint().height() + 2, 560));
    externo->addWidget(rolagem);

    // Created last, once the whole content is built; `responder` and `deixar` use `_limite`
    // without a null check.
    _limite = std::make_unique<relogio::Temporizador>();
    connect(_limite.get(), &relogio::Temporizador::disparou, this, &DialogoPergunta::deixar);
    _limite->iniciar(PerguntaParaPessoa::kLimiteMs);
}

// Defined here because the header only forward-declares the timer class, and destroying the
// `unique_ptr` needs the complete type.
DialogoPergunta::~DialogoPergunta() = default;

void DialogoPergunta::responder(const QString& t) {
    const QString limpo = t.trimmed();
    // A text of spaces only leaves the dialog open and the time limit still running.
    if (limpo.isEmpty()) return;
    // Stopped before closing, so the limit cannot fire `deixar` after an answer was given.
    _limite->parar();
    if (_fechar) _fechar(limpo);
}

void DialogoPergunta::deixar() {
    _limite->parar();
    if (_fechar) _fechar(std::nullopt);
}

namespace dialogo_pergunta {

QCoro::Task<std::optional<QString>> pedirRespostaDaPessoa(QWidget* contexto, PerguntaParaPessoa pergunta) {
    auto construir = [pergunta](largura::Painel& painel) -> QWidget* {
        // A weak pointer, because the callback lives in the content and may be called when the
        // panel is already gone; it then does nothing.
        QPointer<largura::Painel> p = &painel;
        return new DialogoPergunta(pergunta, [p](std::optional<QString> resposta) {
            if (!p) return;
            if (resposta)
                p->fechar(*resposta);
            else
                p->fechar(std::nullopt);
        });
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 540;
    opcoes.dispensavel = false;
    auto painel = largura::abrirPainel(contexto, std::move(construir), opcoes);
    const std::optional<QVariant> valor = co_await std::move(painel);
    // Letting the AI decide and running out of time both arrive here as no value, so the caller
    // cannot tell them apart.
    if (!valor) co_return std::nullopt;
    co_return valor->toString();
}

} // namespace dialogo_pergunta
