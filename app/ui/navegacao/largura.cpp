#include "ui/navegacao/largura.h"

#include "ui/base/tema.h"

#include <QCoro/QCoroFuture>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPromise>
#include <QScrollArea>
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
    setParent(nullptr);
    Q_EMIT fechou(std::move(valor));
    deleteLater();
}

void Painel::_posicionar() {
    if (QWidget* janela = parentWidget()) setGeometry(janela->rect());
    const int w = std::max(0, std::min(_opcoes.largura, width() - 2 * kMargem));
    int h = std::min(_opcoes.altura, height() - 2 * kMargem);
    const bool expande = _conteudo && (_conteudo->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag);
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
    if (painel) {
        // Styled fonts first: wrapped text is measured with the size it is drawn at.
        conteudo->ensurePolished();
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
    for (QObject* o : janela->children())
        if (auto* p = qobject_cast<Painel*>(o); p && !p->fechado()) topo = p;
    return topo;
}

} // namespace largura

namespace largura {

QRect GeometriaDoDropdown::retangulo(int altura) const {
    const int h = std::clamp(altura, 0, alturaLimite);
    if (abaixo || fixadoNoTopo) return {esquerda, topo, largura, h};
    return {esquerda, base - h, largura, h};
}

GeometriaDoDropdown geometriaDoDropdown(QRect ancora, QSize tamanho, QMargins areaSegura, int tecladoAbaixo,
                                        int largura, int alturaMax) {
    const int W = tamanho.width();
    const int H = tamanho.height();
    const int T = areaSegura.top() + 8;
    const int B = H - std::max(tecladoAbaixo, areaSegura.bottom()) - 8;
    const auto limitar = [](int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); };
    const int aTop = limitar(ancora.top(), T, B);
    const int aBottom = limitar(ancora.top() + ancora.height(), T, B);
    const int acima = limitar(aTop - T - 6, 0, H);
    const int abaixo = limitar(B - aBottom - 6, 0, H);
    GeometriaDoDropdown g;
    g.abaixo = abaixo >= 180 || abaixo >= acima;
    int disponivel = g.abaixo ? abaixo : acima;
    if (disponivel < 96) {
        g.fixadoNoTopo = true;
        disponivel = limitar(B - T, 96, H);
    }
    g.alturaLimite = limitar(alturaMax, 96, disponivel);
    g.largura = limitar(largura, 0, limitar(W - 16, 0, W));
    int esquerda = ancora.left();
    if (esquerda + g.largura > W - 8) esquerda = W - g.largura - 8;
    if (esquerda < 8) esquerda = 8;
    g.esquerda = esquerda;
    if (g.fixadoNoTopo)
        g.topo = T;
    else if (g.abaixo)
        g.topo = aBottom + 6;
    else
        g.base = aTop - 6;
    return g;
}

Dropdown::Dropdown(QWidget* janela, QRect ancoraNaJanela, int largura, int alturaMax)
    : QWidget(janela), _ancora(ancoraNaJanela), _largura(largura), _alturaMax(alturaMax) {
    setObjectName(QStringLiteral("dropdown"));
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    _moldura = new QFrame(this);
    _moldura->setObjectName(QStringLiteral("moldura-do-dropdown"));
    _moldura->setAttribute(Qt::WA_StyledBackground);
    const tema::Cores& c = tema::atual().cores();
    _moldura->setStyleSheet(
        QStringLiteral("QFrame#moldura-do-dropdown { background: %1; border: 1px solid %2; "
                       "border-radius: 14px; }")
            .arg(tema::css(c.dialogo), tema::css(c.cartaoBorda)));
    auto* coluna = new QVBoxLayout(_moldura);
    coluna->setContentsMargins(1, 1, 1, 1);
    janela->installEventFilter(this);
    setGeometry(janela->rect());
}

Dropdown::~Dropdown() {
    if (!_fechado) {
        _fechado = true;
        Q_EMIT fechou(std::nullopt);
    }
}

void Dropdown::definirConteudo(QWidget* conteudo) {
    if (!conteudo) return;
    _conteudo = conteudo;
    _moldura->layout()->addWidget(conteudo);
    _posicionar();
}

void Dropdown::fechar(std::optional<QVariant> valor) {
    if (_fechado) return;
    _fechado = true;
    hide();
    setParent(nullptr);
    Q_EMIT fechou(std::move(valor));
    deleteLater();
}

void Dropdown::_posicionar() {
    QWidget* janela = parentWidget();
    if (!janela) return;
    setGeometry(janela->rect());
    _geometria = geometriaDoDropdown(_ancora, size(), {}, 0, _largura, _alturaMax);
    int altura = _geometria.alturaLimite;
    if (_conteudo) {
        const int h = _moldura->layout()->heightForWidth(_geometria.largura);
        altura = h > 0 ? h : _moldura->sizeHint().height();
    }
    _moldura->setGeometry(_geometria.retangulo(altura));
}

bool Dropdown::eventFilter(QObject* alvo, QEvent* evento) {
    if (alvo == parentWidget() && evento->type() == QEvent::Resize) _posicionar();
    if (alvo == _conteudo && evento->type() == QEvent::LayoutRequest) _posicionar();
    return QWidget::eventFilter(alvo, evento);
}

void Dropdown::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_Escape) {
        fechar();
        evento->accept();
        return;
    }
    QWidget::keyPressEvent(evento);
}

void Dropdown::mousePressEvent(QMouseEvent* evento) {
    if (!_moldura->geometry().contains(evento->position().toPoint())) fechar();
    evento->accept();
}

QCoro::Task<std::optional<QVariant>>
abrirDropdown(QWidget* ancora, std::function<QWidget*(Dropdown&)> construir, int largura, int alturaMax) {
    QWidget* janela = ancora ? ancora->window() : nullptr;
    if (!janela || !construir) co_return std::nullopt;
    const QRect caixa =
        ancora == janela ? QRect() : QRect(ancora->mapTo(janela, QPoint(0, 0)), ancora->size());
    QPointer<Dropdown> d = new Dropdown(janela, caixa, largura, alturaMax);
    auto resposta = std::make_shared<QPromise<std::optional<QVariant>>>();
    resposta->start();
    QFuture<std::optional<QVariant>> futuro = resposta->future();
    QObject::connect(d.data(), &Dropdown::fechou, [resposta](std::optional<QVariant> valor) {
        resposta->addResult(std::move(valor));
        resposta->finish();
    });
    QWidget* conteudo = construir(*d);
    if (d) {
        d->definirConteudo(conteudo);
        if (conteudo) conteudo->installEventFilter(d);
        d->show();
        d->raise();
        d->setFocus();
    }
    co_return co_await futuro;
}

Dropdown* dropdownAberto(QWidget* contexto) {
    QWidget* janela = contexto ? contexto->window() : nullptr;
    if (!janela) return nullptr;
    Dropdown* topo = nullptr;
    for (QObject* o : janela->children())
        if (auto* d = qobject_cast<Dropdown*>(o); d && !d->fechado()) topo = d;
    return topo;
}

QCoro::Task<std::optional<QVariant>> mostrarPainel(std::function<QWidget*(Painel&)> construir,
                                                   QWidget* contexto, std::optional<QColor> corDeFundo,
                                                   bool dispensavel, bool rolarConteudo) {
    OpcoesDoPainel opcoes;
    opcoes.largura = 680;
    opcoes.altura = 720;
    opcoes.dispensavel = dispensavel;
    opcoes.corDeFundo = corDeFundo;
    std::function<QWidget*(Painel&)> construtor = [construir, rolarConteudo](Painel& p) -> QWidget* {
        QWidget* conteudo = construir(p);
        if (!rolarConteudo || !conteudo) return conteudo;
        auto* rolagem = new QScrollArea;
        rolagem->setWidgetResizable(true);
        rolagem->setFrameShape(QFrame::NoFrame);
        rolagem->setWidget(conteudo);
        return rolagem;
    };
    co_return co_await abrirPainel(contexto, std::move(construtor), std::move(opcoes));
}

} // namespace largura
