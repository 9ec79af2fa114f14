/*
 * Builds and paints the bar above a conversation from one `Dados` value. The constructor lays out
 * the row once and fixes its height; `definirConversa` later swaps the conversation and touches
 * just the title, icon and tint that differ. `acentoDe` supplies the tint both to that comparison
 * and to `paintEvent`. A left click on the title block reaches the owner as `tocarTitulo` through
 * an event filter.
 */
#include "ui/navegacao/conversation_header.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

int ConversationHeader::alturaPara(int alturaMinima, bool regrasAtivas, double escalaTexto) {
    // At scale 1 with rules the content needs 32 + 10 + 4 = 46, which beats a minimum of 44;
    // without rules it needs 36 and the minimum wins. The title's size counts from scale 2.56 up,
    // where 12.5 times the scale passes 32. Rounding up keeps a fractional height from cutting the
    // text.
    const double conteudo =
        std::max(32.0, 12.5 * escalaTexto) + (regrasAtivas ? 10.0 * escalaTexto : 0.0) + 4.0;
    return std::max(alturaMinima, int(std::ceil(conteudo)));
}

std::optional<QColor> ConversationHeader::acentoDe(const Conversation& conversa) {
    // A conversation with both flags set takes the `zu` colour, because that flag is tested first.
    if (conversa.zu) return QColor::fromRgba(0xFF16A34A);
    if (conversa.codigo) return QColor::fromRgba(0xFF5066A3);
    return std::nullopt;
}

ConversationHeader::ConversationHeader(Dados dados, QWidget* pai) : QWidget(pai), _dados(std::move(dados)) {
    const tema::Tema& t = tema::atual();
    const tema::Cores& c = t.cores();
    setObjectName(QStringLiteral("cabecalho-da-conversa"));
    setFixedHeight(alturaPara(_dados.alturaMinima, _dados.regrasAtivas, t.escalaTexto()));
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(10, 0, 8, 1);
    fila->setSpacing(8);
    // Adding these widgets to the layout makes them children of this header, which then destroys
    // them along with itself.
    if (_dados.inicio) fila->addWidget(_dados.inicio);
    if (_dados.sinapse) {
        fila->addWidget(_dados.sinapse);
    } else {
        _icone = new QLabel(this);
        _icone->setObjectName(QStringLiteral("icone-da-conversa"));
        _mostrarIcone();
        fila->addWidget(_icone);
    }
    _blocoDoTitulo = new QWidget(this);
    _blocoDoTitulo->setCursor(Qt::PointingHandCursor);
    _blocoDoTitulo->installEventFilter(this);
    auto* coluna = new QVBoxLayout(_blocoDoTitulo);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    _titulo = componentes::rotuloDeTexto(idioma::tituloDaConversa(_dados.conversa.title), _blocoDoTitulo);
    _titulo->setObjectName(QStringLiteral("titulo"));
    // The title's own width is ignored by the layout, so a long title gives way instead of pushing
    // the trailing controls out of the bar.
    _titulo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _titulo->setFont(t.fonte(tema::Papel::tituloDeLista));
    coluna->addWidget(_titulo);
    if (_dados.regrasAtivas) {
        auto* regras = new QLabel(idioma::t(QStringLiteral("Regras do projeto ativas")), _blocoDoTitulo);
        regras->setObjectName(QStringLiteral("regras"));
        QFont f = t.fonte(tema::Papel::legenda);
        f.setPixelSize(qRound(10 * t.escalaTexto()));
        regras->setFont(f);
        regras->setStyleSheet(QStringLiteral("color:%1;").arg(tema::css(c.naSuperficieVariante)));
        coluna->addWidget(regras);
    }
    fila->addWidget(_blocoDoTitulo, 1);
    for (QWidget* acao : std::as_const(_dados.acoes))
        fila->addWidget(acao);
}

void ConversationHeader::_mostrarIcone() {
    const QString nome =
        _dados.conversa.projeto.isEmpty() ? QStringLiteral("conversa") : QStringLiteral("pasta");
    // The label remembers the name of its icon as a property, so the pixmap is made again only
    // when the conversation enters or leaves a folder. On the first call the property is unset and
    // the icon is drawn.
    if (_icone->property("icone").toString() == nome) return;
    _icone->setPixmap(
        recursos::iconeDaInterface(nome, tema::atual().cores().naSuperficieVariante).pixmap(18, 18));
    _icone->setProperty("icone", nome);
}

void ConversationHeader::definirConversa(const Conversation& conversa) {
    // Compared before `_dados.conversa` is overwritten; after that both sides would be equal and a
    // new tint would not be painted.
    const bool outraCor = acentoDe(conversa) != acentoDe(_dados.conversa);
    _dados.conversa = conversa;
    const QString titulo = idioma::tituloDaConversa(conversa.title);
    if (_titulo->text() != titulo) _titulo->setText(titulo);
    if (_icone) _mostrarIcone();
    if (outraCor) update();
}

void ConversationHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const tema::Cores& c = tema::atual().cores();
    QColor fundo = c.barraDeApp.isValid() ? c.barraDeApp : c.superficie;
    if (const auto acento = acentoDe(_dados.conversa)) {
        // The accent at 10 % over the bar's colour.
        fundo = QColor::fromRgbF(fundo.redF() * 0.9 + acento->redF() * 0.1,
                                 fundo.greenF() * 0.9 + acento->greenF() * 0.1,
                                 fundo.blueF() * 0.9 + acento->blueF() * 0.1);
    }
    p.fillRect(rect(), fundo);
    QColor borda = c.contornoVariante;
    borda.setAlphaF(0.55);
    // The line takes the bottom pixel row, which the layout's bottom margin of 1 leaves free.
    p.fillRect(QRect(0, height() - 1, width(), 1), borda);
}

bool ConversationHeader::eventFilter(QObject* alvo, QEvent* evento) {
    if (alvo == _blocoDoTitulo && evento->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton)
        Q_EMIT tocarTitulo();
    // The base filter returns false, so the click is observed here but still delivered to the
    // title block.
    return QWidget::eventFilter(alvo, evento);
}
