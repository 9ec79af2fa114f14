/*
 * Draws the pieces shown inside a conversation: people's texts, AI answers, photo grids, the voice
 * waveform and the start of an empty channel. Both text widgets pass a tapped link through
 * linkSeguro, which either drops it or lets the link dialog start; previews in a person's text use
 * the same gate. The waveform stores just its fraction and works out heights and colours at each
 * paint. It therefore picks up the current theme when painted, while the AI text and the channel
 * start read their colours once, in their constructors.
 */
#include "ui/conversa_entre_pessoas/vistas_da_conversa.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "core/texto/links_no_texto.h"
#include "plataforma/recursos.h"
#include "ui/base/tema.h"
#include "ui/conversa_entre_pessoas/balao_da_conversa.h"
#include "ui/mensagem/links_da_conversa.h"
#include "ui/mensagem/markdown.h"
#include "ui/mensagem/previa_flutuante.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vistas_da_conversa {

// A relative address fails here for lack of a scheme. User information is refused because text
// before an "@" can pass for the host to a reader.
bool linkSeguro(const QUrl& uri) {
    const QString esquema = uri.scheme().toLower();
    return uri.isValid() && (esquema == u"http" || esquema == u"https") && !uri.host().isEmpty() &&
           uri.userInfo().isEmpty();
}

// 7 and 19 share no factor, so 19 bars in a row all differ before the pattern repeats: bars 0 to 3
// are 4, 11, 18 and 6 high, and bar 19 is 4 again. The range is 4 to 22, which fits the widget's
// height of 24.
int alturaDaBarra(int i) {
    return (7 * i) % 19 + 4;
}

// Fraction 0 already colours bar 0, since 0 ≥ 0; 0.5 colours bars 0 to 14, so 15; from 27/28 on
// all 28 are coloured. A negative fraction gives 0.
int barrasTocadas(qreal fracao) {
    int n = 0;
    for (int i = 0; i < 28; ++i)
        if (fracao >= qreal(i) / 28) ++n;
    return n;
}

} // namespace vistas_da_conversa

namespace comeco_do_canal {

QString nomeSemPrefixoDoCanal(const QString& nome) {
    static const QRegularExpression prefixo(u"^(#\\s*)+"_s);
    // The pattern is anchored at the start, so the first trim has to come before it: a leading
    // space would hide the "#". A name made of marks alone comes out empty.
    return nome.trimmed().remove(prefixo).trimmed();
}

} // namespace comeco_do_canal

// ---- A person's text

TextoDaConversa::TextoDaConversa(const QString& texto, QWidget* pai) : QWidget(pai) {
    setObjectName(u"texto-da-conversa"_s);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    _texto = new TextoComLinksSelecionavel(
        texto, [this](const QUrl& uri) { tocarLink(uri); },
        // A preview is fetched only for a link that could be opened.
        [](const QUrl& uri) -> QWidget* {
            return vistas_da_conversa::linkSeguro(uri) ? new CartaoPreviaDeLink(uri, QString()) : nullptr;
        },
        this);
    l->addWidget(_texto);
    // The text's own context menu gives way to the bubble's actions when it has them.
    for (QWidget* w : _texto->findChildren<QWidget*>())
        w->installEventFilter(this);
    // This must stay after the text is built, since findChildren above sees just the widgets that
    // exist by then.
    _texto->installEventFilter(this);
}

void TextoDaConversa::tocarLink(const QUrl& uri) {
    if (!vistas_da_conversa::linkSeguro(uri)) return;
    ++_dialogos;
    assincrono::soltar(links_da_conversa::mostrarAcoesDoLink(this, uri), u"[conversa] link: "_s);
}

bool TextoDaConversa::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::ContextMenu) {
        // The bubble is looked up when the event arrives, so this widget may be placed in one
        // after its construction. Returning true stops the event before the text can show its own
        // menu.
        BalaoDaConversa* b = BalaoDaConversa::de(this);
        if (b && b->temAcoes()) {
            QPointer<BalaoDaConversa> balao(b);
            b->abrirAcoes();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

// ---- An answer of the AI

TextoDaIa::TextoDaIa(const QString& texto, QWidget* pai) : QWidget(pai) {
    setObjectName(u"texto-da-ia"_s);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    const tema::Cores& c = tema::atual().cores();
    markdown::EstiloDoMarkdown estilo = markdown::EstiloDoMarkdown::daDensidade(true);
    estilo.corDoTexto = c.naSuperficie;
    estilo.corDeLink = c.primaria;
    markdown::GanchosDoMarkdown ganchos;
    // The hook reads _vista when a link is activated, so it can be set up before the view exists.
    ganchos.aoAtivarLink = [this](const QString& destino, const QString&) {
        const QUrl uri(destino);
        if (!vistas_da_conversa::linkSeguro(uri)) return;
        // If several links share the destination, the last one's visible text wins; with no match
        // the label stays empty.
        QString rotulo;
        for (const markdown::LinkDesenhado& d : _vista->links())
            if (d.destino == destino) rotulo = d.visivel;
        ++_dialogos;
        assincrono::soltar(links_da_conversa::mostrarAcoesDoLink(this, uri, rotulo), u"[conversa] link: "_s);
    };
    _vista = new markdown::VistaMarkdown(links_no_texto::normalizarLinksMarkdown(texto), estilo,
                                         std::move(ganchos), this);
    l->addWidget(_vista);
}

// ---- Photos

GradeDeFotosDaConversa::GradeDeFotosDaConversa(QList<QWidget*> fotos, QWidget* pai) : QWidget(pai) {
    setObjectName(u"grade-de-fotos"_s);
    if (fotos.isEmpty()) {
        setFixedSize(0, 0);
        return;
    }
    if (fotos.size() == 1) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        fotos.first()->setParent(this);
        l->addWidget(fotos.first());
        return;
    }
    auto* g = new QGridLayout(this);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(kEspaco);
    // (300 - 3) / 2 is 148 in whole pixels, so two squares and the gap take 299 of the 300. Photo
    // 3 goes to row 1, column 1; an odd count leaves the last cell empty.
    const int lado = (kLargura - kEspaco) / 2;
    for (int i = 0; i < fotos.size(); ++i) {
        fotos.at(i)->setParent(this);
        fotos.at(i)->setFixedSize(lado, lado);
        g->addWidget(fotos.at(i), i / 2, i % 2);
    }
    setFixedWidth(kLargura);
}

// ---- Waveform

OndaDeAudio::OndaDeAudio(qreal fracao, QWidget* pai) : QWidget(pai), _fracao(fracao) {
    setObjectName(u"onda-de-audio"_s);
    setFixedHeight(24);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OndaDeAudio::definirFracao(qreal fracao) {
    if (fracao == _fracao) return;
    _fracao = fracao;
    update();
}

void OndaDeAudio::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const tema::Cores& c = tema::atual().cores();
    const int tocadas = vistas_da_conversa::barrasTocadas(_fracao);
    // 28 bars have 27 gaps, and the 2 taken off is the last bar's width: at 160 wide the step is
    // 158 / 27, about 5.85, and bar 27 runs from 158 to 160.
    const qreal passo = (width() - 2) / 27.0;
    for (int i = 0; i < 28; ++i) {
        const int h = vistas_da_conversa::alturaDaBarra(i);
        const QRectF barra(i * passo, (height() - h) / 2.0, 2, h);
        QPainterPath c2;
        c2.addRoundedRect(barra, 1, 1);
        p.fillPath(c2, i < tocadas ? c.primaria : c.contornoVariante);
    }
}

// ---- Start of a channel

ComecoDoCanal::ComecoDoCanal(const QString& canal, const QString& descricao, std::function<void()> aoEscrever,
                             QWidget* pai)
    : QWidget(pai) {
    const tema::Cores& c = tema::atual().cores();
    setObjectName(u"equipe-canal-vazio"_s);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(24, 24, 24, 24);
    l->setSpacing(0);
    l->addStretch(1);
    auto* circulo = new QLabel(this);
    circulo->setFixedSize(56, 56);
    circulo->setAlignment(Qt::AlignCenter);
    circulo->setPixmap(recursos::iconeDaInterface(u"conversa"_s, c.naContainerPrimario).pixmap(28, 28));
    circulo->setStyleSheet(
        u"QLabel { background: %1; border-radius: 28px; }"_s.arg(c.containerPrimario.name()));
    l->addWidget(circulo, 0, Qt::AlignHCenter);
    l->addSpacing(16);
    // The name goes in after translation, so the translated sentence decides where it stands.
    // "geral" and "# geral" both end up as "#geral".
    auto* titulo =
        new QLabel(idioma::t(u"Este é o começo de {canal}"_s)
                       .replace(u"{canal}"_s, u"#"_s + comeco_do_canal::nomeSemPrefixoDoCanal(canal)),
                   this);
    titulo->setObjectName(u"equipe-canal-vazio-titulo"_s);
    // Plain text shows the name as typed, so a "<b>" in it is not read as markup.
    titulo->setTextFormat(Qt::PlainText);
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setWordWrap(true);
    titulo->setFont(tema::atual().fonte(tema::Papel::tituloDeDialogo));
    l->addWidget(titulo);
    l->addSpacing(8);
    auto* texto = new QLabel(descricao.trimmed().isEmpty()
                                 ? idioma::t(u"Compartilhe novidades e converse com a equipe neste canal."_s)
                                 : descricao,
                             this);
    texto->setObjectName(u"equipe-canal-vazio-descricao"_s);
    texto->setTextFormat(Qt::PlainText);
    texto->setAlignment(Qt::AlignCenter);
    texto->setWordWrap(true);
    QPalette pal = texto->palette();
    pal.setColor(QPalette::WindowText, c.naSuperficieVariante);
    texto->setPalette(pal);
    l->addWidget(texto);
    l->addSpacing(16);
    auto* escrever = new QPushButton(recursos::iconeDaInterface(u"editar"_s, c.primaria),
                                     idioma::t(u"Escrever mensagem"_s), this);
    escrever->setObjectName(u"equipe-canal-escrever"_s);
    escrever->setFlat(true);
    escrever->setIconSize(QSize(20, 20));
    connect(escrever, &QPushButton::clicked, this, [aoEscrever] {
        // Calling an empty std::function would throw.
        if (aoEscrever) aoEscrever();
    });
    l->addWidget(escrever, 0, Qt::AlignHCenter);
    l->addStretch(1);
}
