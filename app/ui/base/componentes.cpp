/*
 * Builds the labels, icons, buttons, pages, bars and confirmation dialogs that screens are
 * assembled from, and takes such pieces down again while events may still be running in them.
 * Plain labels start in rotuloSimples, which fixes the text format, and the larger pieces are put
 * together from the smaller ones. The page functions all go through pagina, which hands the
 * content column back through a reference. Many results have no parent yet, so the caller has to
 * place them in a layout or give them a parent for Qt to free them.
 */
#include "ui/base/componentes.h"
#include "ui/base/esvaziar.h"

#include "core/base/json.h"
#include "core/rede/transport_erro.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/saida_conjunta.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

QLabel* rotuloSimples(const QString& texto) {
    auto* l = new QLabel;
    // The format before the text: a label at Qt::AutoText reads markup.
    l->setTextFormat(Qt::PlainText);
    l->setText(texto);
    return l;
}

// The animation is a child of the widget and ends with it. Each tick stores the angle and asks for
// a repaint; paintEvent only reads the stored angle.
class Girador : public QWidget {
public:
    Girador(int lado, double espessura, QColor cor) : _espessura(espessura), _cor(std::move(cor)) {
        setFixedSize(lado, lado);
        auto* giro = new QVariantAnimation(this);
        giro->setStartValue(0);
        // 0 and 360 draw the same picture, so the endless loop (-1) shows no jump between turns of
        // 900 ms.
        giro->setEndValue(360);
        giro->setDuration(900);
        giro->setLoopCount(-1);
        connect(giro, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            _angulo = v.toInt();
            update();
        });
        giro->start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The fallback colour is looked up at each paint, so a ring made without a colour follows
        // a theme change from its next frame.
        p.setPen(QPen(_cor.isValid() ? _cor : tema::atual().cores().primaria, _espessura, Qt::SolidLine,
                      Qt::RoundCap));
        // A sixth of the side is left around the ring.
        const double margem = width() / 6.0;
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock;
        // the minus sign makes the ring turn clockwise. At _angulo 90 the arc starts at -1440,
        // which is six o'clock, and spans 270 degrees, leaving a quarter open. With a side of 24
        // the margin is 4 and the ring's box 16.
        p.drawArc(QRectF(rect()).adjusted(margem, margem, -margem, -margem), -_angulo * 16, 270 * 16);
    }

private:
    double _espessura;
    QColor _cor;
    int _angulo = 0;
};

} // namespace

namespace componentes {

QLabel* textoSimples(const QString& texto, tema::Papel papel, const QColor& cor, bool negrito) {
    QLabel* l = rotuloSimples(texto);
    QFont f = tema::atual().fonte(papel);
    // Set in both cases: with negrito false this also removes a bold weight that the theme's font
    // for the role may carry.
    f.setBold(negrito);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, cor);
    l->setPalette(p);
    return l;
}

// The size is scaled and then rounded to whole pixels: 13 at a text scale of 1.25 is 16.25,
// written as 16px. The scale is read once, so a later change needs a new style sheet.
QString estiloDeTextoSimples(double tamanho, const QColor& cor, bool negrito, const QString& familia) {
    const double escala = tema::atual().escalaTexto();
    QString css =
        QStringLiteral("color: %1; background: transparent; border: none; font-size: %2px; font-weight: %3;")
            .arg(tema::css(cor), QString::number(qRound(tamanho * escala)),
                 negrito ? QStringLiteral("700") : QStringLiteral("400"));
    if (!familia.isEmpty()) css += QStringLiteral(" font-family: \"%1\";").arg(familia);
    return css;
}

QLabel* textoSimples(const QString& texto, double tamanho, const QColor& cor, bool negrito,
                     const QString& familia) {
    QLabel* l = rotuloSimples(texto);
    l->setStyleSheet(estiloDeTextoSimples(tamanho, cor, negrito, familia));
    return l;
}

QColor comAlfa(QColor cor, double alfa) {
    cor.setAlphaF(float(alfa));
    return cor;
}

QWidget* girador(int lado, double espessura, const QColor& cor) {
    return new Girador(lado, espessura, cor);
}

void tirarDaTela(QWidget* peca) {
    if (!peca) return;
    peca->hide();
    QWidget* caixa = SaidaConjunta::caixaAtual();
    // The piece moves into the current box only within the same window. It can't be its own
    // parent, nor go under one of its own descendants, which would close a loop in the widget
    // tree. In the other cases it is left without a parent, already hidden so that it doesn't
    // appear as a window of its own.
    if (caixa && caixa != peca && !peca->isWindow() && caixa->window() == peca->window() &&
        !peca->isAncestorOf(caixa))
        peca->setParent(caixa);
    else
        peca->setParent(nullptr);
    // Deferred because a handler of a button inside the piece may still be on the call stack. If
    // the new parent is destroyed first, it takes the piece along and Qt drops the pending
    // deletion.
    peca->deleteLater();
}

// Leaves the layout itself in place and ready to be filled again.
void esvaziar(QLayout* lista) {
    if (!lista) return;
    while (QLayoutItem* item = lista->takeAt(0)) {
        if (QWidget* w = item->widget()) tirarDaTela(w);
        // A row's own layout would otherwise leave its widgets behind on the page.
        if (QLayout* dentro = item->layout()) esvaziar(dentro);
        // takeAt hands over ownership of the item. For a widget this frees only the wrapper; for a
        // nested row the item is the layout itself, which must be emptied before it goes.
        delete item;
    }
}

// Only the first request during a press is kept: a second call finds the mark on the button,
// answers true and drops its own refazer. So refazer has to read the current state when it runs,
// not rely on values captured at the call.
bool adiarAteSoltar(QWidget* peca, QObject* contexto, std::function<void()> refazer) {
    if (!peca) return false;
    static constexpr const char* kPendente = "lumora-refazer-ao-soltar";
    for (QAbstractButton* b : peca->findChildren<QAbstractButton*>()) {
        if (!b->isDown()) continue;
        // Queued: the button's own click runs first, then the rebuild, once per press.
        if (!b->property(kPendente).toBool()) {
            b->setProperty(kPendente, true);
            // With contexto as receiver, nothing runs once that object is gone. Single-shot, or a
            // button that survives the rebuild would trigger it again at each later release.
            QObject::connect(
                b, &QAbstractButton::released, contexto,
                [b = QPointer<QAbstractButton>(b), refazer = std::move(refazer)] {
                    // The button may have been destroyed before the queued call arrives, hence the
                    // QPointer. The mark is cleared before refazer so that the next press can
                    // defer again.
                    if (b) b->setProperty(kPendente, false);
                    refazer();
                },
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        }
        return true;
    }
    return false;
}

namespace {

class PontoColorido : public QWidget {
public:
    PontoColorido(QColor cor, int lado) : _cor(cor) { setFixedSize(lado, lado); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_cor);
        p.drawEllipse(rect());
    }

private:
    QColor _cor;
};

} // namespace

QWidget* ponto(const QColor& cor, int lado) {
    return new PontoColorido(cor, lado);
}

// The icon is drawn once in the given colour; unlike botaoDeIcone, it doesn't repaint when the
// theme changes.
QLabel* iconeFixo(const QString& nome, const QColor& cor, int lado) {
    auto* l = new QLabel;
    l->setPixmap(recursos::iconeDaInterface(nome, cor).pixmap(lado, lado));
    l->setFixedSize(lado, lado);
    return l;
}

// Rethrows to sort the failure by type, so falha must hold an exception. The specific handlers
// come before std::exception, which would otherwise catch whatever derives from it.
QString fraseDaFalha(std::exception_ptr falha) {
    try {
        std::rethrow_exception(falha);
    } catch (const LlmException& e) {
        return e.mensagem;
    } catch (const json::ErroDeFormato&) {
        return idioma::t(QStringLiteral("O servidor respondeu algo que não consegui ler."));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    // Reached only through the last handler, for a thrown value that matches none of the types
    // above.
    return idioma::t(QStringLiteral("Erro desconhecido"));
}

QLabel* rotuloDeTexto(const QString& texto, QWidget* pai) {
    QLabel* l = rotuloSimples(texto);
    if (pai) l->setParent(pai);
    return l;
}

// The label stays in rich format afterwards, so a later setText on it is read as markup too.
void textoRicoDoPrograma(QLabel* rotulo, const QString& html) {
    rotulo->setTextFormat(Qt::RichText);
    rotulo->setText(html);
}

QLabel* rotulo(const QString& texto, const char* papel, QWidget* pai) {
    auto* l = rotuloSimples(texto);
    if (pai) l->setParent(pai);
    // A dynamic property that style sheet selectors can match. Set it before the label is first
    // styled: Qt doesn't re-evaluate the selectors by itself when a property changes later.
    if (papel) l->setProperty("papel", QString::fromLatin1(papel));
    l->setWordWrap(true);
    return l;
}

QPushButton* botao(const QString& texto, const char* papel, QWidget* pai) {
    auto* b = new QPushButton(textoDeBotao(texto), pai);
    if (papel) b->setProperty("papel", QString::fromLatin1(papel));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QToolButton* botaoDeIcone(const QString& icone, const QString& dica, QWidget* pai, tema::Avisos& avisos) {
    auto* b = new QToolButton(pai);
    const auto pintar = [b, icone] {
        b->setIcon(recursos::iconeDaInterface(icone, tema::atual().cores().naSuperficieVariante));
    };
    pintar();
    // The button is the context object, so the connection ends with it and the captured pointer is
    // not used after its destruction.
    QObject::connect(&avisos, &tema::Avisos::mudou, b, pintar);
    b->setIconSize(QSize(tema::icone::acao, tema::icone::acao));
    b->setToolTip(dicaLiteral(dica));
    // The accessible name takes the text as given, while the tooltip goes through dicaLiteral
    // because Qt tooltips can interpret markup.
    b->setAccessibleName(dica);
    b->setCursor(Qt::PointingHandCursor);
    b->setObjectName(icone);
    return b;
}

QFrame* divisor(QWidget* pai) {
    auto* d = new QFrame(pai);
    d->setProperty("papel", QStringLiteral("divisor"));
    d->setFixedHeight(tema::linha::divisor);
    return d;
}

// The middle widget takes the available width up to largura, and the two stretches split what
// remains. With 1000 points inside the margins and largura 620, each side gets 190.
QWidget* pagina(QVBoxLayout*& coluna, int largura) {
    auto* p = new QWidget;
    p->setProperty("papel", QStringLiteral("pagina"));
    p->setAttribute(Qt::WA_StyledBackground);
    auto* fora = new QHBoxLayout(p);
    fora->setContentsMargins(tema::espaco::gg, tema::espaco::ggg, tema::espaco::gg, tema::espaco::gg);
    auto* miolo = new QWidget;
    miolo->setMaximumWidth(largura);
    coluna = new QVBoxLayout(miolo);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(tema::espaco::m);
    fora->addStretch();
    fora->addWidget(miolo, 1);
    fora->addStretch();
    return p;
}

// The owner must not have a layout yet, since a widget accepts only one.
QVBoxLayout* paginaEm(QWidget* dono, int largura) {
    auto* fora = new QVBoxLayout(dono);
    fora->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* coluna = nullptr;
    fora->addWidget(pagina(coluna, largura));
    return coluna;
}

QScrollArea* paginaRolavel(QVBoxLayout*& coluna, int largura) {
    auto* rolagem = new QScrollArea;
    // Lets the page follow the viewport's width, which the centring in pagina depends on.
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidget(pagina(coluna, largura));
    return rolagem;
}

// The returned layout has no parent; its labels get theirs when the caller adds it to a widget's
// layout.
QHBoxLayout* cabecaDeSecao(const QString& titulo, const QString& explicacao, QWidget* acao) {
    auto* cabeca = new QHBoxLayout;
    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xxs);
    textos->addWidget(rotulo(titulo, "tituloDeLista"));
    QLabel* texto = rotulo(explicacao, "secundario");
    texto->setWordWrap(true);
    textos->addWidget(texto);
    cabeca->addLayout(textos, 1);
    if (acao) cabeca->addWidget(acao, 0, Qt::AlignTop);
    return cabeca;
}

QWidget* barraDePagina(QWidget* inicio, const QString& titulo, QList<QWidget*> fim, QLabel** rotuloDoTitulo) {
    auto* barra = new QWidget;
    barra->setProperty("papel", QStringLiteral("barra"));
    barra->setAttribute(Qt::WA_StyledBackground);
    auto* linha = new QHBoxLayout(barra);
    linha->setContentsMargins(inicio ? tema::espaco::p : tema::espaco::g, tema::espaco::p, tema::espaco::p,
                              tema::espaco::p);
    linha->setSpacing(tema::espaco::p);
    if (inicio) linha->addWidget(inicio);
    auto* t = rotulo(titulo, "tituloDaBarra");
    // rotulo turns wrapping on; a bar's title stays on one line.
    t->setWordWrap(false);
    // The title takes the spare width, which pushes the closing widgets to the right edge.
    linha->addWidget(t, 1);
    for (QWidget* w : fim)
        linha->addWidget(w);
    if (rotuloDoTitulo) *rotuloDoTitulo = t;
    return barra;
}

// Needs a dialog without a layout. It only builds the contents; showing the dialog is left to the
// caller.
BotoesDaConfirmacao montarConfirmacao(QDialog* dialogo, const QString& titulo, const QString& texto,
                                      const QColor& corDoIcone, const QString& recusar,
                                      const QString& aceitar, const char* papelDoAceitar) {
    dialogo->setModal(true);
    dialogo->setWindowTitle(titulo);
    dialogo->setMinimumWidth(400);
    dialogo->setMaximumWidth(480);
    auto* coluna = new QVBoxLayout(dialogo);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::g);

    auto* icone = new QLabel;
    const int lado = tema::icone::acao + tema::espaco::xs * 2;
    icone->setPixmap(recursos::iconeDaInterface(QStringLiteral("aviso"), corDoIcone).pixmap(lado, lado));
    icone->setAlignment(Qt::AlignHCenter);
    coluna->addWidget(icone);
    auto* rotuloDoTitulo = rotulo(titulo, "tituloDeDialogo");
    rotuloDoTitulo->setAlignment(Qt::AlignHCenter);
    coluna->addWidget(rotuloDoTitulo);
    auto* conteudo = rotulo(texto, "secundario");
    conteudo->setObjectName(QStringLiteral("conteudo"));
    coluna->addWidget(conteudo);

    auto* botoes = new QHBoxLayout;
    botoes->setSpacing(tema::espaco::p);
    botoes->addStretch();
    BotoesDaConfirmacao b;
    b.recusar = botao(recusar);
    b.aceitar = botao(aceitar, papelDoAceitar);
    botoes->addWidget(b.recusar);
    botoes->addWidget(b.aceitar);
    coluna->addLayout(botoes);
    // Both slots close the dialog and set its result. Escape also leads to reject, so it counts as
    // a refusal.
    QObject::connect(b.recusar, &QPushButton::clicked, dialogo, &QDialog::reject);
    QObject::connect(b.aceitar, &QPushButton::clicked, dialogo, &QDialog::accept);
    b.recusar->setDefault(true);
    return b;
}

} // namespace componentes
