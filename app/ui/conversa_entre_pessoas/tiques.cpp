/*
 * Turns message times and delivery states into what a conversation shows: short time texts, the
 * tick beside a message and the bar of quick reactions. The text functions keep no state, and the
 * two widgets build on them: the tick takes its object name from the state's name, and the bar
 * makes one button per emoji in the quick list. Both widgets read the current theme while they are
 * constructed and bake its colours into icons and style sheets, so a theme change needs new
 * widgets. What a click does is left to the callbacks passed in.
 */
#include "ui/conversa_entre_pessoas/tiques.h"

#include "core/base/relogio.h"
#include "core/texto/idioma.h"

#include "plataforma/recursos.h"
#include "ui/base/tema.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace tiques {

// Takes seconds since the epoch and gives local time; zero or a negative value means no time and
// yields an empty string.
QString horaCurta(qint64 segundos) {
    if (segundos < 1) return {};
    return QDateTime::fromSecsSinceEpoch(segundos).toLocalTime().toString(u"HH:mm"_s);
}

QString textoDoVistoPorUltimo(qint64 segundos) {
    const QDate dia = QDateTime::fromSecsSinceEpoch(segundos).toLocalTime().date();
    const QDate hoje = relogio::agora().toLocalTime().date();
    // Calendar days: dividing the time between two local midnights by 24 hours would call the
    // day before a 23-hour day "today".
    const qint64 dias = dia.daysTo(hoje);
    const QString hora = horaCurta(segundos);
    // A moment dated later than today gives a negative count and also reads as today. Seen on the
    // 3rd with today the 4th, the count is 1 and the text says yesterday.
    if (dias < 1) return idioma::t(u"visto por último hoje às"_s) + u' ' + hora;
    if (dias == 1) return idioma::t(u"visto por último ontem às"_s) + u' ' + hora;
    return idioma::t(u"visto por último em"_s) + u' ' + dia.toString(u"dd/MM"_s) + u' ' + idioma::t(u"às"_s) +
           u' ' + hora;
}

} // namespace tiques

namespace tiques {

// These names are identifiers, used in the tick's object name, so they do not pass through
// translation as the tooltips do.
QString nomeDoTique(EstadoDoTique estado) {
    switch (estado) {
    case EstadoDoTique::enviando:
        return u"enviando"_s;
    case EstadoDoTique::falhou:
        return u"falhou"_s;
    case EstadoDoTique::enviado:
        return u"enviado"_s;
    case EstadoDoTique::entregue:
        return u"entregue"_s;
    case EstadoDoTique::lida:
        return u"lida"_s;
    }
    return {};
}

QStringList reacoesRapidas() {
    // The heart carries U+FE0F, which asks for the coloured emoji form. The callback receives
    // these exact strings, so the selector is part of the reaction.
    return {u"👍"_s, u"❤\uFE0F"_s, u"😂"_s, u"😮"_s, u"😢"_s, u"🙏"_s};
}

} // namespace tiques

namespace {

// Draws the same check twice, the second shifted right by a third of the side. With side 15 the
// pixmap is 20 by 15 and the second check starts at 5, ending exactly at the right edge.
QPixmap duploCheck(const QColor& cor, int lado) {
    const QIcon check = recursos::iconeDaInterface(u"check"_s, cor);
    QPixmap px(lado + lado / 3, lado);
    // A new pixmap has undefined contents, so it must be cleared before painting.
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.drawPixmap(0, 0, check.pixmap(lado, lado));
    p.drawPixmap(lado / 3, 0, check.pixmap(lado, lado));
    return px;
}

} // namespace

Tique::Tique(EstadoDoTique estado, std::function<void()> aoTocar, QWidget* pai)
    : QToolButton(pai), _estado(estado) {
    const tema::Cores& c = tema::atual().cores();
    setObjectName(u"tique-"_s + tiques::nomeDoTique(estado));
    setAutoRaise(true);
    setStyleSheet(u"QToolButton { border: none; padding: 0; background: transparent; }"_s);
    int lado = 15;
    QIcon icone;
    QString dica;
    switch (estado) {
    case EstadoDoTique::enviando:
        _cor = c.naSuperficieVariante;
        lado = 13;
        icone = recursos::iconeDaInterface(u"relogio"_s, _cor);
        dica = idioma::t(u"Enviando…"_s);
        break;
    case EstadoDoTique::falhou:
        _cor = c.erro;
        icone = recursos::iconeDaInterface(u"erro"_s, _cor);
        dica = idioma::t(u"Não foi. Toque para mandar de novo."_s);
        break;
    case EstadoDoTique::enviado:
        _cor = c.naSuperficieVariante;
        icone = recursos::iconeDaInterface(u"check"_s, _cor);
        dica = idioma::t(u"Enviada"_s);
        break;
    case EstadoDoTique::entregue:
        _cor = c.naSuperficieVariante;
        icone = QIcon(duploCheck(_cor, lado));
        dica = idioma::t(u"Entregue"_s);
        break;
    case EstadoDoTique::lida:
        // The read colour is a fixed constant, unlike the other states, which follow the theme.
        _cor = QColor::fromRgba(tiques::kCorDaLida);
        icone = QIcon(duploCheck(_cor, lado));
        dica = idioma::t(u"Lida"_s);
        break;
    }
    setIcon(icone);
    const bool duplo = estado == EstadoDoTique::entregue || estado == EstadoDoTique::lida;
    // Must match the width made by duploCheck: a square 15 by 15 icon size would shrink the 20 by
    // 15 double check.
    setIconSize(QSize(duplo ? lado + lado / 3 : lado, lado));
    setToolTip(dica.toHtmlEscaped());
    setEnabled(true);
    if (aoTocar) {
        setCursor(Qt::PointingHandCursor);
        connect(this, &QToolButton::clicked, this, [aoTocar] { aoTocar(); });
    } else {
        // Without a callback the button stays enabled, as disabling it would grey the icon;
        // instead it takes no focus and lets clicks through to the widget beneath.
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

BarraReacoesMensagens::BarraReacoesMensagens(std::function<void(QString)> aoEscolher,
                                             std::function<void()> aoAbrirPainel, QWidget* extra,
                                             QWidget* pai)
    : QWidget(pai) {
    const tema::Cores& c = tema::atual().cores();
    setObjectName(u"barra-reacoes"_s);
    // A plain QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#barra-reacoes { background: %1; border-radius: 24px; border: 1px solid %2; }"_s.arg(
        c.containerMaisAlto.name(QColor::HexArgb), c.contornoVariante.name(QColor::HexArgb)));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(6, 2, 6, 2);
    l->setSpacing(0);
    for (const QString& emoji : tiques::reacoesRapidas()) {
        auto* b = new QToolButton(this);
        b->setObjectName(u"reacao-rapida"_s);
        b->setText(emoji);
        b->setToolTip(emoji);
        b->setAutoRaise(true);
        b->setFixedSize(36, 36);
        QFont f = b->font();
        f.setPixelSize(19);
        b->setFont(f);
        // The emoji is captured by value because the loop variable is gone by the time of the
        // click.
        connect(b, &QToolButton::clicked, this, [aoEscolher, emoji] {
            if (aoEscolher) aoEscolher(emoji);
        });
        l->addWidget(b);
    }
    auto* mais = new QToolButton(this);
    mais->setObjectName(u"reacao-painel"_s);
    mais->setIcon(recursos::iconeDaInterface(u"adicionar"_s, c.naSuperficie));
    mais->setIconSize(QSize(18, 18));
    mais->setToolTip(idioma::t(u"Reagir"_s));
    mais->setAutoRaise(true);
    mais->setFixedSize(36, 36);
    connect(mais, &QToolButton::clicked, this, [aoAbrirPainel] {
        if (aoAbrirPainel) aoAbrirPainel();
    });
    l->addWidget(mais);
    if (extra) {
        // The bar becomes the parent of the extra widget and so deletes it with itself; its size
        // is forced to that of the other buttons.
        extra->setParent(this);
        extra->setFixedSize(36, 36);
        l->addWidget(extra);
    }
}
