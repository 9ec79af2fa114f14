/*
 * Builds the guide's card from the current step of a shared AprenderLumora and frames the widget
 * that step talks about. The card's buttons never edit the card: they act on the guide through
 * `mudar`, and the card is thrown away and built anew when `mudou` arrives. Each AlvoAprender
 * listens to the same signal and compares its own key with the current step, so card and frames
 * agree without knowing each other. After a rebuild, a show or a resize, the card's height is
 * measured again against the window.
 */
#include "ui/chat/guia_no_chat.h"

#include "aprender/aprender_lumora.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_traduzivel.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace guia_no_chat {

TextoDoPasso textoDoPasso(const QString& chave) {
    if (chave == u"rascunho"_s)
        return {QStringLiteral(TEXTO_TRADUZIVEL("Escreva sem enviar")),
                QStringLiteral(
                    TEXTO_TRADUZIVEL("Na caixa destacada, escreva uma pergunta de exemplo com pelo menos "
                                     "12 letras. Não use dados pessoais e não envie."))};
    if (chave == u"modelo"_s)
        return {QStringLiteral(TEXTO_TRADUZIVEL("Conheça o modelo")),
                QStringLiteral(TEXTO_TRADUZIVEL("Abra o botão com o nome do modelo, perto de enviar. Veja as "
                                                "opções e feche sem mudar nada."))};
    if (chave == u"biblioteca"_s)
        return {QStringLiteral(TEXTO_TRADUZIVEL("Encontre seus arquivos")),
                QStringLiteral(TEXTO_TRADUZIVEL("Abra Biblioteca para conhecer o lugar dos seus arquivos. "
                                                "Não precisa anexar nem baixar nada."))};
    if (chave == u"ajustes"_s)
        return {QStringLiteral(TEXTO_TRADUZIVEL("Encontre os ajustes")),
                QStringLiteral(TEXTO_TRADUZIVEL("Abra Configurações. É lá que você muda idioma, tema e "
                                                "preferências. Depois volte ao chat."))};
    // Reached by the "perfil-" keys and by any unknown or empty key, so a step always has a title
    // and an instruction.
    return {
        QStringLiteral(TEXTO_TRADUZIVEL("Prepare um pedido claro")),
        QStringLiteral(TEXTO_TRADUZIVEL("Escreva três linhas de exemplo: o que quer, um contexto inventado e "
                                        "como quer a resposta. Não envie."))};
}

QString exemploDoPerfil(const QString& chave) {
    if (chave == u"perfil-trabalho"_s)
        return QStringLiteral(
            TEXTO_TRADUZIVEL("Exemplo: organize uma reunião / projeto inventado / faça uma lista."));
    if (chave == u"perfil-programar"_s)
        return QStringLiteral(
            TEXTO_TRADUZIVEL("Exemplo: explique uma função / código de exemplo / mostre os cuidados."));
    if (chave == u"perfil-equipe"_s)
        return QStringLiteral(
            TEXTO_TRADUZIVEL("Exemplo: prepare uma pauta / equipe inventada / separe por assunto."));
    return QStringLiteral(
        TEXTO_TRADUZIVEL("Exemplo: explique um assunto / estou começando / use palavras simples."));
}

} // namespace guia_no_chat

namespace {

QPushButton* botaoDoGuia(const QString& chave, const QString& texto, const char* papel = nullptr) {
    auto* b = componentes::botao(texto, papel);
    b->setObjectName(chave);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

// The scroll area must exist before the first `_reconstruir`, which takes the old card out of it
// without a null check.
GuiaNoChat::GuiaNoChat(AprenderLumora& guia, std::function<void(QString)> irAoAlvo, QWidget* pai,
                       tema::Avisos& avisos)
    : QWidget(pai), _guia(guia), _irAoAlvo(std::move(irAoAlvo)) {
    setObjectName(u"guia-no-chat"_s);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, 0);
    _rolagem = new QScrollArea;
    _rolagem->setObjectName(u"rolagem-do-guia"_s);
    _rolagem->setFrameShape(QFrame::NoFrame);
    _rolagem->setWidgetResizable(true);
    _rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _rolagem->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    coluna->addWidget(_rolagem);
    QPointer<GuiaNoChat> eu = this;
    connect(&_guia, &AprenderLumora::mudou, this, [eu] {
        // Later: the pressed button may be inside the card that is rebuilt.
        QTimer::singleShot(0, eu, [eu] {
            if (eu) eu->_reconstruir();
        });
    });
    // The card's colours are written into style sheets as fixed values, so a theme change needs a
    // whole new card, not just a repaint.
    connect(&avisos, &tema::Avisos::mudou, this, &GuiaNoChat::_reconstruir);
    _reconstruir();
}

QSize GuiaNoChat::sizeHint() const {
    QSize s = QWidget::sizeHint();
    // `maximumHeight()` is the height last fixed by `_limitarAltura`, so the hint never asks for
    // more than that limit.
    if (_cartao) s.setHeight(std::min(_cartao->sizeHint().height() + tema::espaco::p, maximumHeight()));
    return s;
}

bool GuiaNoChat::eventFilter(QObject* objeto, QEvent* evento) {
    // `_limitarAltura` puts this filter on the window, because the height limit depends on the
    // window's height and this widget may get no resize of its own. The comparison with `window()`
    // ignores a former window that still has the filter after a reparent. The event is only
    // observed and goes on to its receiver.
    if (objeto == window() && evento->type() == QEvent::Resize) _limitarAltura();
    return QWidget::eventFilter(objeto, evento);
}

void GuiaNoChat::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // The widget may have been built before it was placed in its final window; by now `window()`
    // is the one to measure and to watch.
    _limitarAltura();
}

void GuiaNoChat::resizeEvent(QResizeEvent* evento) {
    // `_limitarAltura` fixes the height, which can bring another resize event. That one changes
    // the height alone, so comparing widths ends the cycle.
    const int antes = evento->oldSize().width();
    QWidget::resizeEvent(evento);
    // Wrapped text takes another height at another width.
    if (antes != evento->size().width()) _limitarAltura();
}

void GuiaNoChat::_limitarAltura() {
    // At most 26% of the window's height; the card scrolls inside it.
    QWidget* janela = window();
    // Without a parent this widget is its own window, and a share of its own height would shrink
    // it at each pass.
    if (!janela || janela == this) return;
    // Removing first keeps a single registration, however many times this runs.
    janela->removeEventFilter(this);
    janela->installEventFilter(this);
    // Rounded down: a window 1000 high gives 260, one 905 high gives 235.
    const int maximo = int(janela->height() * 0.26);
    // The width left for the card between the layout's side margins; it stops at 0 for a widget
    // not yet laid out, and the size hint is used then.
    const int larguraDoCartao = std::max(0, width() - 2 * tema::espaco::m);
    const int alturaDoCartao = !_cartao ? 0
                               : _cartao->hasHeightForWidth() && larguraDoCartao > 0
                                   ? _cartao->heightForWidth(larguraDoCartao)
                                   : _cartao->sizeHint().height();
    // The added space is the layout's top margin; the bottom one is 0. With no card the height
    // becomes 0.
    const int desejada = _cartao ? alturaDoCartao + tema::espaco::p : 0;
    setFixedHeight(std::min(desejada, maximo));
}

// Replaces the whole card from the guide's present state. With no current step it only removes the
// old card and hides the widget.
void GuiaNoChat::_reconstruir() {
    AprenderLumora& guia = _guia;
    const ProgressoAprender& progresso = guia.progresso();
    const std::optional<QString> passo = progresso.passoAtual();
    // `takeWidget` hands the card back to this code, which must then dispose of it. Deletion waits
    // for the event loop, so code still running for a widget inside the card does not lose it
    // midway.
    if (QWidget* antigo = _rolagem->takeWidget()) antigo->deleteLater();
    // Cleared before `setVisible`, which may run `showEvent` and so `_limitarAltura` at once; the
    // card being discarded must not be measured there.
    _cartao = nullptr;
    setVisible(passo.has_value());
    if (!passo) return;

    const tema::Cores& cores = tema::atual().cores();
    auto* cartao = new QFrame;
    cartao->setObjectName(u"cartao-do-guia"_s);
    cartao->setAttribute(Qt::WA_StyledBackground);
    QColor fundo = cores.primaria;
    fundo.setAlphaF(tema::atual().escuro() ? 0.14 : 0.07);
    QColor borda = cores.primaria;
    borda.setAlphaF(0.35);
    // The selector names the card, so the border and background do not spread to the labels and
    // buttons inside it.
    cartao->setStyleSheet(
        u"QFrame#cartao-do-guia { background: %1; border: 1px solid %2; border-radius: %3px; }"_s.arg(
            tema::css(fundo), tema::css(borda), QString::number(tema::raio::cartao)));
    auto* coluna = new QVBoxLayout(cartao);
    coluna->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    coluna->setSpacing(tema::espaco::xs);

    if (guia.falhouAoSalvar()) {
        auto* linha = new QHBoxLayout;
        auto* falha = componentes::rotulo(
            idioma::t(u"Não foi possível salvar o progresso. Mantenha o app aberto e tente novamente."_s));
        falha->setObjectName(u"falha-do-guia"_s);
        falha->setWordWrap(true);
        falha->setStyleSheet(u"color: %1;"_s.arg(tema::css(cores.erro)));
        linha->addWidget(falha, 1);
        auto* salvar = botaoDoGuia(u"salvar-novamente"_s, idioma::t(u"Salvar novamente"_s));
        // Passes no change to the progress: the button asks for saving again, not for another
        // step.
        connect(salvar, &QPushButton::clicked, this, [guia = &_guia] { guia->mudar({}); });
        linha->addWidget(salvar, 0, Qt::AlignVCenter);
        coluna->addLayout(linha);
    }

    const guia_no_chat::TextoDoPasso texto = guia_no_chat::textoDoPasso(*passo);
    auto* topo = new QHBoxLayout;
    topo->setSpacing(tema::espaco::xs);
    // `posicao` counts from 0: position 2 of 5 steps shows "3/5".
    auto* titulo = componentes::rotulo(QString::number(progresso.posicao + 1) + u'/' +
                                           QString::number(progresso.passos().size()) + u" · "_s +
                                           idioma::t(texto.titulo),
                                       "tituloDeLista");
    titulo->setObjectName(u"titulo-do-guia"_s);
    titulo->setTextFormat(Qt::PlainText);
    topo->addWidget(titulo, 1);
    // A copy of the key, which the click handler below keeps after this function returns.
    const QString chave = *passo;
    if (progresso.posicao > 0) {
        auto* voltar = botaoDoGuia(u"guia-voltar"_s, idioma::t(u"Voltar"_s));
        connect(voltar, &QPushButton::clicked, this,
                [guia = &_guia] { guia->mudar([](ProgressoAprender& p) { p.voltar(); }); });
        topo->addWidget(voltar);
    }
    // Only these two steps ask the person to open another place, so only they offer the jump. The
    // callback may be empty, and the click then does nothing.
    if (chave == u"biblioteca"_s || chave == u"ajustes"_s) {
        auto* ir = botaoDoGuia(u"guia-ir"_s, idioma::t(u"Ir ao botão"_s), "contorno");
        connect(ir, &QPushButton::clicked, this, [this, chave] {
            if (_irAoAlvo) _irAoAlvo(chave);
        });
        topo->addWidget(ir);
    }
    auto* pular = botaoDoGuia(u"guia-pular"_s, idioma::t(u"Pular"_s));
    connect(pular, &QPushButton::clicked, this,
            [guia = &_guia] { guia->mudar([](ProgressoAprender& p) { p.pular(); }); });
    topo->addWidget(pular);
    auto* pausar = botaoDoGuia(u"guia-pausar"_s, idioma::t(u"Pausar"_s));
    // Only `ativo` is changed here; the position is left as it is.
    connect(pausar, &QPushButton::clicked, this,
            [guia = &_guia] { guia->mudar([](ProgressoAprender& p) { p.ativo = false; }); });
    topo->addWidget(pausar);
    coluna->addLayout(topo);

    auto* instrucao = componentes::rotulo(idioma::t(texto.instrucao), "secundario");
    instrucao->setObjectName(u"instrucao-do-guia"_s);
    instrucao->setWordWrap(true);
    coluna->addWidget(instrucao);
    // Matches the prefix, not a list of keys: a profile without an example of its own still gets
    // the beginner's line.
    if (chave.startsWith(u"perfil-"_s)) {
        auto* exemplo = componentes::rotulo(idioma::t(guia_no_chat::exemploDoPerfil(chave)), "legenda");
        exemplo->setObjectName(u"exemplo-do-guia"_s);
        exemplo->setWordWrap(true);
        coluna->addWidget(exemplo);
    }
    // The scroll area owns the card from here on. `_cartao` is set before the height is limited,
    // since `_limitarAltura` would otherwise fix it at 0.
    _rolagem->setWidget(cartao);
    _cartao = cartao;
    _limitarAltura();
}

// ---- AlvoAprender

namespace {

// The frame over a target; it lets every pointer event through to the child.
class MolduraDoAlvo : public QWidget {
public:
    explicit MolduraDoAlvo(QWidget* pai) : QWidget(pai) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(tema::atual().cores().primaria, 3));
        p.setBrush(Qt::NoBrush);
        // The inset is half of the 3-wide pen, which draws to both sides of its path. In a 100 by
        // 40 widget the path is 97 by 37 and the stroke's outer edge just meets the border instead
        // of being clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 12, 12);
    }
};

} // namespace

// Wraps the child without margins, so marker and child cover the same area. The frame is a sibling
// of the child kept out of the layout, so it takes no space and has to be placed by hand.
AlvoAprender::AlvoAprender(AprenderLumora& guia, QString passo, QWidget* filho, QWidget* pai,
                           tema::Avisos& avisos)
    : QWidget(pai), _guia(guia), _passo(std::move(passo)), _filho(filho) {
    setObjectName(u"alvo-aprender-"_s + _passo);
    auto* caixa = new QVBoxLayout(this);
    caixa->setContentsMargins(0, 0, 0, 0);
    caixa->setSpacing(0);
    caixa->addWidget(_filho);
    // Copies the child's policy so that the surrounding layout stretches the marker as it would
    // the child; a later change of the child's policy is not followed.
    setSizePolicy(_filho->sizePolicy());
    _moldura = new MolduraDoAlvo(this);
    _moldura->setObjectName(u"alvo-aprender-moldura"_s);
    connect(&_guia, &AprenderLumora::mudou, this, &AlvoAprender::_atualizar);
    // A repaint is enough here, because the frame reads its colour each time it paints.
    connect(&avisos, &tema::Avisos::mudou, _moldura, qOverload<>(&QWidget::update));
    _atualizar();
}

void AlvoAprender::_atualizar() {
    const std::optional<QString> atual = _guia.progresso().passoAtual();
    // With "perfil-equipe" current, the "rascunho" marker lights up, since profile steps are also
    // written in the message box, while a "modelo" marker stays dark.
    _destacado = atual && (*atual == _passo || (_passo == u"rascunho"_s && atual->startsWith(u"perfil-"_s)));
    _moldura->setVisible(_destacado);
    if (_destacado) {
        _moldura->setGeometry(rect());
        // Brings the frame above its sibling, the child, which could otherwise cover it.
        _moldura->raise();
    }
}

void AlvoAprender::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // Done while hidden too, so the frame already fits when its step comes.
    _moldura->setGeometry(rect());
}
