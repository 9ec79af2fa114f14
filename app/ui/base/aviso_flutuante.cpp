/*
 * Describes the persistent error notice and draws its content with a countdown bar. The
 * description carries the text as a piece of its own type, which the top-notice conversion
 * recognises. In the view, an animation updates the remaining fraction and asks the bar to
 * repaint; the bar keeps no progress itself and reads the fraction back from its owner.
 */
#include "ui/base/aviso_flutuante.h"

#include "plataforma/recursos.h"
#include "ui/base/animacao.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// Only the type and the text cross over. The duration and persistence stay behind, so a view
// rebuilt from the piece starts from the struct's defaults.
PecaDoAviso ConteudoDoAviso::comoPeca() const {
    PecaDoAviso p;
    p.tipo = PecaDoAviso::Tipo::conteudoDoAviso;
    p.texto = texto;
    return p;
}

DescricaoDoAviso avisoFlutuante(QWidget* contexto, AcaoDoAviso acao, const QString& texto) {
    DescricaoDoAviso d;
    d.conteudo = ConteudoDoAviso{texto}.comoPeca();
    const QWidget* janela = contexto ? contexto->window() : nullptr;
    // The test is strict: a window exactly 760 wide, or no context at all, leaves the width unset.
    if (janela && janela->width() > 760) d.largura = 560;
    d.acao = std::move(acao);
    // Being different from kDuracaoPadraoMs, this value passes through faixaDoSnackBar unchanged.
    d.duracaoMs = 8'000;
    d.persistente = true;
    return d;
}

// The 2 px bar with round ends: the filled part over a faint track.
class ConteudoDoAvisoView::Barra : public QWidget {
public:
    explicit Barra(const ConteudoDoAvisoView* dono, QWidget* pai) : QWidget(pai), _dono(dono) {
        setFixedHeight(2);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const tema::Cores& c = tema::atual().cores();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor trilho = c.contornoVariante.isValid() ? c.contornoVariante : c.naSuperficie;
        trilho.setAlphaF(0.5);
        QPainterPath fundo;
        fundo.addRoundedRect(QRectF(rect()), 2, 2);
        p.fillPath(fundo, trilho);
        // At 300 wide with 0.25 remaining, 75 pixels are filled; at zero only the track is left.
        const double largura = width() * _dono->restante();
        if (largura <= 0) return;
        QColor cheio = c.erro;
        cheio.setAlphaF(0.7);
        QPainterPath parte;
        parte.addRoundedRect(QRectF(0, 0, largura, height()), 2, 2);
        p.fillPath(parte, cheio);
    }

private:
    // Not owned. The bar is a child widget of this view, so it does not outlive it.
    const ConteudoDoAvisoView* _dono;
};

ConteudoDoAvisoView::ConteudoDoAvisoView(ConteudoDoAviso conteudo, QWidget* pai)
    : QWidget(pai), _conteudo(std::move(conteudo)) {
    setObjectName(u"conteudo-do-aviso"_qs);
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(9);
    auto* linha = new QHBoxLayout;
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(9);
    auto* icone = new QLabel(this);
    icone->setObjectName(u"conteudo-do-aviso-icone"_qs);
    icone->setPixmap(recursos::iconeDaInterface(u"erro"_qs, c.erro).pixmap(16, 16));
    icone->setFixedSize(16, 16);
    linha->addWidget(icone, 0, Qt::AlignTop);
    // Texts of a notice may come from a server or a host: never read as markup.
    QLabel* texto = componentes::rotuloDeTexto(_conteudo.texto, this);
    texto->setObjectName(u"conteudo-do-aviso-texto"_qs);
    texto->setWordWrap(true);
    texto->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    texto->setStyleSheet(u"color: %1;"_qs.arg(tema::css(c.naSuperficie)));
    linha->addWidget(texto, 1);
    coluna->addLayout(linha);
    _barra = new Barra(this, this);
    _barra->setObjectName(u"conteudo-do-aviso-barra"_qs);
    coluna->addWidget(_barra);

    // A countdown tells how long the notice stays: reduced motion keeps it.
    _contagem = new AnimacaoNoRelogio(_conteudo.duracaoMs, QEasingCurve::Linear, this, true);
    connect(_contagem, &AnimacaoNoRelogio::passo, this, [this](double v) {
        // The animation counts up while the bar empties: a step of 0.25 leaves 0.75 filled.
        _restante = 1.0 - v;
        _barra->update();
    });
    // Started last, because the step handler uses _barra and a step sent before the connection
    // would be lost.
    _contagem->iniciar();
}
