/*
 * Paints two icons, builds the command row with its copy button, and runs the card that checks and
 * updates the clients. The card keeps one copy of the updater's summary; definir replaces it and
 * _redesenhar derives texts, colours and visibility from it. Its clicks only emit signals, which
 * ligar turns into calls on the updater. The updater's `mudou` then brings a new summary back
 * through definir.
 */
#include "ui/conta/atualizar_provedor.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Amber of "updates available".
constexpr QRgb kAmbar = 0xFFD97706;

// A circular arrow: the update mark.
QPixmap iconeDeAtualizar(const QColor& cor, int lado) {
    QPixmap p(lado, lado);
    // A new QPixmap holds undefined pixels, so it is cleared before painting; otherwise noise
    // would show around the strokes.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const qreal m = lado * 0.2;
    const QRectF arco(m, m, lado - 2 * m, lado - 2 * m);
    QPen caneta(cor, lado / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    g.setPen(caneta);
    // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock: the arc
    // starts at 60° and sweeps 290° to 350°, leaving a 70° gap for the arrow.
    g.drawArc(arco, 60 * 16, 290 * 16);
    // The arrow head at the arc's start, pointing along it.
    const QPointF ponta(arco.center().x() + arco.width() / 2 * 0.5, arco.top() + arco.height() * 0.067);
    // The tip sits on the circle's 60° point: cos 60° = 0.5 of the radius to the right, and (1 −
    // sin 60°) / 2 ≈ 0.067 of the height below the top. With lado = 20 that is about (13, 4.8). A
    // new start angle for the arc needs new factors here.
    QPainterPath cabeca;
    cabeca.moveTo(ponta + QPointF(-lado * 0.02, -lado * 0.16));
    cabeca.lineTo(ponta + QPointF(lado * 0.1, lado * 0.02));
    cabeca.lineTo(ponta + QPointF(-lado * 0.12, lado * 0.08));
    g.drawPath(cabeca);
    return p;
}

// Two overlapping sheets: the copy mark.
QPixmap iconeDeCopiar(const QColor& cor, int lado) {
    QPixmap p(lado, lado);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(cor, lado / 12.0));
    g.setBrush(Qt::NoBrush);
    // The shapes are laid out on a 20-unit grid: with lado = 40, u is 2 and the front sheet is 20
    // by 22 pixels.
    const qreal u = lado / 20.0;
    g.drawRoundedRect(QRectF(7 * u, 7 * u, 10 * u, 11 * u), 2 * u, 2 * u);
    // The back sheet is an open line along its left and top edges only. Nothing is filled, so a
    // whole rectangle would show through the front sheet.
    QPainterPath atras;
    atras.moveTo(4 * u, 14 * u);
    atras.lineTo(4 * u, 4.5 * u);
    atras.quadTo(4 * u, 3 * u, 5.5 * u, 3 * u);
    atras.lineTo(13 * u, 3 * u);
    g.drawPath(atras);
    return p;
}

} // namespace

PassoManual::PassoManual(const QString& comando, QWidget* pai) : QWidget(pai), _comando(comando) {
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(tema::espaco::xs);
    coluna->addWidget(componentes::rotulo(idioma::t(QStringLiteral("No terminal, rode:")), "legenda", this));
    auto* linha = new QHBoxLayout;
    linha->setSpacing(tema::espaco::p);
    QLabel* texto = componentes::rotuloDeTexto(comando, this);
    texto->setObjectName(QStringLiteral("comando"));
    texto->setFont(tema::atual().fonte(tema::Papel::monoespacado));
    texto->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    texto->setWordWrap(true);
    auto* copiar = new QToolButton(this);
    copiar->setObjectName(QStringLiteral("copiar"));
    copiar->setToolTip(idioma::t(QStringLiteral("Copiar")));
    // The button carries only an icon, so a screen reader needs this name to announce it.
    copiar->setAccessibleName(copiar->toolTip());
    copiar->setCursor(Qt::PointingHandCursor);
    copiar->setIcon(iconeDeCopiar(tema::atual().cores().naSuperficieVariante, 40));
    copiar->setIconSize(QSize(tema::icone::acao, tema::icone::acao));
    // Copies the stored command, not the label's selection, so a partly selected text makes no
    // difference.
    connect(copiar, &QToolButton::clicked, this, [this] { QApplication::clipboard()->setText(_comando); });
    linha->addWidget(texto, 1);
    linha->addWidget(copiar, 0, Qt::AlignTop);
    coluna->addLayout(linha);
}

LinhaAtualizarProvedores::LinhaAtualizarProvedores(QWidget* pai, tema::Avisos& avisos) : QFrame(pai) {
    setObjectName(QStringLiteral("provedores-atualizar-todos"));
    setProperty("papel", QStringLiteral("cartao"));
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    coluna->setSpacing(tema::espaco::p);
    auto* topo = new QHBoxLayout;
    topo->setSpacing(tema::espaco::m);
    _icone = new QLabel(this);
    _icone->setObjectName(QStringLiteral("icone"));
    _icone->setFixedSize(tema::icone::lista, tema::icone::lista);
    _titulo = componentes::rotulo(QString(), "tituloDeLista", this);
    _titulo->setObjectName(QStringLiteral("titulo"));
    _progresso = new QProgressBar(this);
    _progresso->setObjectName(QStringLiteral("progresso"));
    // Equal minimum and maximum turn the bar into a busy indicator, as the summary gives no
    // percentage to show.
    _progresso->setRange(0, 0);
    _progresso->setTextVisible(false);
    _progresso->setFixedSize(48, 4);
    _botao = componentes::botao(QString(), nullptr, this);
    _botao->setObjectName(QStringLiteral("provedores-botao-atualizar-todos"));
    topo->addWidget(_icone, 0, Qt::AlignVCenter);
    topo->addWidget(_titulo, 1);
    topo->addWidget(_progresso, 0, Qt::AlignVCenter);
    topo->addWidget(_botao, 0, Qt::AlignVCenter);
    coluna->addLayout(topo);
    coluna->addWidget(componentes::divisor(this));
    _automatico = new QCheckBox(this);
    _automatico->setObjectName(QStringLiteral("provedores-atualizar-auto"));
    coluna->addWidget(_automatico);
    auto* subtitulo = componentes::rotulo(QString(), "subtituloDeLista", this);
    // This label has no member: _redesenhar finds it by this name and uses the result unchecked,
    // so the name must stay the same and the label must exist before the first redraw.
    subtitulo->setObjectName(QStringLiteral("subtitulo"));
    coluna->addWidget(subtitulo);

    // One button has two jobs, chosen at click time from the same count that sets its text: with 2
    // updates available it asks to update all, with 0 it asks for a check.
    connect(_botao, &QPushButton::clicked, this, [this] {
        if (_resumo.disponiveis > 0)
            Q_EMIT atualizarTodosPedido();
        else
            Q_EMIT conferirPedido();
    });
    // clicked fires for the person's action and not for setChecked, so a summary shown by
    // _redesenhar never comes back as a request.
    connect(_automatico, &QCheckBox::clicked, this, [this](bool ligado) { Q_EMIT automaticoPedido(ligado); });
    // The colours are baked into the pixmap and the style sheet, so a theme change needs a full
    // redraw.
    connect(&avisos, &tema::Avisos::mudou, this, [this] { _redesenhar(); });
    _redesenhar();
}

void LinhaAtualizarProvedores::definir(const ResumoDasAtualizacoes& resumo) {
    _resumo = resumo;
    _redesenhar();
}

void LinhaAtualizarProvedores::_redesenhar() {
    setVisible(_resumo.emUso > 0);
    const int n = _resumo.disponiveis;
    const QColor cor = n > 0 ? QColor::fromRgb(kAmbar) : tema::atual().cores().naSuperficieVariante;
    _icone->setPixmap(iconeDeAtualizar(cor, tema::icone::lista));
    _titulo->setText(n > 0
                         ? idioma::t(QStringLiteral("Atualizações disponíveis")) + u": " + QString::number(n)
                         : idioma::t(QStringLiteral("Provedores da sua conta em dia")));
    // Bar and button take turns: while the updater is busy there is no button here to start a
    // second run.
    _progresso->setVisible(_resumo.ocupado);
    _botao->setVisible(!_resumo.ocupado);
    _botao->setText(n > 0 ? idioma::t(QStringLiteral("Atualizar todos"))
                          : idioma::t(QStringLiteral("Conferir")));
    {
        // Blocks toggled and the other state signals while the stored value is shown, so the box
        // changes without announcing it.
        const QSignalBlocker sem(_automatico);
        _automatico->setChecked(_resumo.automatico);
    }
    _automatico->setText(idioma::t(QStringLiteral("Atualizar automaticamente")));
    // Empty when off and filled when on, in both themes.
    const tema::Cores& c = tema::atual().cores();
    _automatico->setStyleSheet(
        QStringLiteral("QCheckBox::indicator { width: 16px; height: 16px; border: 2px solid %1; "
                       "border-radius: 5px; background: transparent; }"
                       "QCheckBox::indicator:checked { background: %2; border-color: %2; }")
            .arg(tema::css(c.contorno), tema::css(c.primaria)));
    findChild<QLabel*>(QStringLiteral("subtitulo"))
        ->setText(
            idioma::t(QStringLiteral("Ao abrir o app e uma vez por dia, pelo instalador oficial de cada "
                                     "provedor, sem interromper conversas.")));
}

namespace atualizar_provedor {

// Call it once per row: a second call would connect everything again and run each action twice per
// click. The row is the context of every connection, so they end when it is destroyed. The lambdas
// hold `a` because `servicos` is a by-value parameter that ends with this call.
void ligar(LinhaAtualizarProvedores* linha, ServicosDoProvedorNaTela servicos) {
    // The updater is the process's own (or a test's that outlives the row).
    AtualizadorDeProvedores* a = &servicos.atualizador;
    // `mudou` tells only of later changes, so the current summary is shown first.
    linha->definir(a->resumo());
    QObject::connect(a, &AtualizadorDeProvedores::mudou, linha, [linha, a] { linha->definir(a->resumo()); });
    QObject::connect(linha, &LinhaAtualizarProvedores::conferirPedido, linha, [a] {
        assincrono::soltar(a->conferirTodos(false), QStringLiteral("[provedores] conferencia: "));
    });
    QObject::connect(linha, &LinhaAtualizarProvedores::atualizarTodosPedido, linha, [a] {
        assincrono::soltar(a->atualizarTodos(), QStringLiteral("[provedores] atualizacao: "));
    });
    QObject::connect(linha, &LinhaAtualizarProvedores::automaticoPedido, linha,
                     [a](bool ligado) { a->definirAutomatico(ligado); });
}

} // namespace atualizar_provedor
