/*
 * Dims a window and shows one framed block of content centred over it, then hands back a single
 * answer. abrirPainel creates the panel, lets the caller build the content and awaits a future
 * that the fechou signal fills. The _fechado flag is set before that signal goes out, by fechar or
 * by the destructor, so the promise finishes once whichever way the panel ends.
 */
#include "ui/navegacao/largura.h"

#include "ui/base/tema.h"

#include <QCoro/QCoroFuture>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPromise>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace largura {

namespace {
constexpr int kMargem = 16;
} // namespace

Painel::Painel(QWidget* janela, OpcoesDoPainel opcoes) : QWidget(janela), _opcoes(std::move(opcoes)) {
    setObjectName(QStringLiteral("painelDeLargura"));
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    _moldura = new QFrame(this);
    _moldura->setProperty("papel", QStringLiteral("painel"));
    _moldura->setAttribute(Qt::WA_StyledBackground);
    _estilizar();
    connect(&tema::Avisos::instance(), &tema::Avisos::mudou, this, &Painel::_estilizar);
    auto* coluna = new QVBoxLayout(_moldura);
    coluna->setContentsMargins(0, 0, 0, 0);
    if (janela) {
        janela->installEventFilter(this);
        setGeometry(janela->rect());
    }
}

Painel::~Painel() {
    // When the window deletes its children, the panel ends here without fechar. The connections
    // still exist until ~QObject runs, so the waiting coroutine gets its empty answer.
    if (!_fechado) {
        _fechado = true;
        Q_EMIT fechou(std::nullopt);
    }
}

void Painel::_estilizar() {
    const QColor fundo = _opcoes.corDeFundo.value_or(tema::atual().cores().dialogo);
    _moldura->setStyleSheet(
        QStringLiteral("QFrame[papel=\"painel\"] { background: %1; border: %2px solid %3; "
                       "border-radius: %4px; }")
            .arg(tema::css(fundo))
            .arg(tema::linha::borda)
            .arg(tema::css(tema::atual().cores().cartaoBorda))
            .arg(tema::raio::dialogo));
    update();
}

void Painel::definirConteudo(QWidget* conteudo) {
    if (!conteudo) return;
    _conteudo = conteudo;
    _moldura->layout()->addWidget(conteudo);
    _posicionar();
}

void Painel::fechar(std::optional<QVariant> valor) {
    if (_fechado) return;
    _fechado = true;
    // Off the window at once; deleted later, as the sender of this close may be inside it.
    hide();
    // Leaving the parent takes the panel out of the window's children, so painelAberto no longer
    // meets it and a window deleted next does not delete it too.
    setParent(nullptr);
    Q_EMIT fechou(std::move(valor));
    deleteLater();
}

void Painel::_posicionar() {
    if (QWidget* janela = parentWidget()) setGeometry(janela->rect());
    // A 500 px wide window with largura 560 gives min(560, 468) = 468, placed at x = 16. The clamp
    // to 0 covers windows narrower than both margins.
    const int w = std::max(0, std::min(_opcoes.largura, width() - 2 * kMargem));
    int h = std::min(_opcoes.altura, height() - 2 * kMargem);
    const bool expande = _conteudo && (_conteudo->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag);
    // Content that does not expand vertically shrinks the frame to its own height, within the
    // limit already in h. heightForWidth gives -1 when the height does not depend on the width,
    // and sizeHint then decides.
    if (!expande) {
        const int preferida = _moldura->layout()->heightForWidth(w);
        const int dica = preferida > 0 ? preferida : _moldura->sizeHint().height();
        h = std::min(h, std::max(dica, _moldura->minimumSizeHint().height()));
    }
    h = std::max(0, h);
    _moldura->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

bool Painel::eventFilter(QObject* alvo, QEvent* evento) {
    if (alvo == parentWidget() && evento->type() == QEvent::Resize) _posicionar();
    if (alvo == _conteudo && evento->type() == QEvent::LayoutRequest) _posicionar();
    return QWidget::eventFilter(alvo, evento);
}

void Painel::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_Escape) {
        if (_opcoes.dispensavel) fechar();
        evento->accept();
        return;
    }
    QWidget::keyPressEvent(evento);
}

void Painel::mousePressEvent(QMouseEvent* evento) {
    // Clicks that the content ignores propagate up to the panel, so the frame's area has to be
    // ruled out before closing.
    if (!_moldura->geometry().contains(evento->position().toPoint()) && _opcoes.dispensavel) fechar();
    evento->accept();
}

void Painel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, tema::atual().escuro() ? 150 : 90));
}

QCoro::Task<std::optional<QVariant>>
abrirPainel(QWidget* contexto, std::function<QWidget*(Painel&)> construir, OpcoesDoPainel opcoes) {
    QWidget* janela = contexto ? contexto->window() : nullptr;
    if (!janela || !construir) co_return std::nullopt;
    QPointer<Painel> painel = new Painel(janela, std::move(opcoes));
    // The answer travels through a promise: a queued signal would never arrive once the
    // window takes the panel down with it.
    auto resposta = std::make_shared<QPromise<std::optional<QVariant>>>();
    resposta->start();
    QFuture<std::optional<QVariant>> futuro = resposta->future();
    QObject::connect(painel.data(), &Painel::fechou, [resposta](std::optional<QVariant> valor) {
        resposta->addResult(std::move(valor));
        resposta->finish();
    });
    QWidget* conteudo = construir(*painel);
    // construir may destroy the panel or its window. The QPointer is then null, and the answer
    // already stored in the future ends the wait below.
    if (painel) {
        painel->definirConteudo(conteudo);
        conteudo->installEventFilter(painel);
        painel->show();
        painel->raise();
        painel->setFocus();
    }
    co_return co_await futuro;
}

Painel* painelAberto(QWidget* contexto) {
    QWidget* janela = contexto ? contexto->window() : nullptr;
    if (!janela) return nullptr;
    Painel* topo = nullptr;
    // raise() moves a widget to the end of its parent's children, so the last open panel found is
    // the topmost.
    for (QObject* o : janela->children())
        if (auto* p = qobject_cast<Painel*>(o); p && !p->fechado()) topo = p;
    return topo;
}

} // namespace largura
