#include "ui/mensagem/aviso_no_topo.h"

#include "core/base/relogio.h"
#include "ui/base/tema.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStringList>

namespace {

// One banner: a notice card at the top centre of its window that follows the window's size.
class Faixa : public QFrame {
public:
    Faixa(QWidget* janela, const QString& texto, bool erro) : QFrame(janela) {
        setObjectName(QStringLiteral("avisoNoTopo"));
        setProperty("papel", QStringLiteral("aviso"));
        setProperty("erro", erro);
        setAttribute(Qt::WA_StyledBackground);
        if (erro) {
            const tema::Cores& c = tema::atual().cores();
            setStyleSheet(
                QStringLiteral("QFrame#avisoNoTopo { background: %1; border: none; border-radius: %2px; }"
                               " QLabel { color: %3; background: transparent; }")
                    .arg(tema::css(c.erro))
                    .arg(tema::raio::aviso)
                    .arg(tema::css(c.naErro)));
        }
        auto* linha = new QHBoxLayout(this);
        linha->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
        _rotulo = new QLabel(texto, this);
        _rotulo->setWordWrap(true);
        _rotulo->setTextInteractionFlags(Qt::TextSelectableByMouse);
        linha->addWidget(_rotulo);
        janela->installEventFilter(this);
        _posicionar();
        _fim.setRepetir(false);
        QObject::connect(&_fim, &relogio::Temporizador::disparou, this, [this] { deleteLater(); });
        _fim.iniciar(AvisoNoTopo::kDuracaoMs);
    }
    QString texto() const { return _rotulo->text(); }

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override {
        if (alvo == parentWidget() && evento->type() == QEvent::Resize) _posicionar();
        return QFrame::eventFilter(alvo, evento);
    }

private:
    void _posicionar() {
        QWidget* janela = parentWidget();
        const int largura = std::min(560, janela->width() - 2 * tema::espaco::gg);
        const int altura = std::max(sizeHint().height(), heightForWidth(largura));
        setGeometry((janela->width() - largura) / 2, tema::espaco::m, std::max(0, largura), altura);
    }

    QLabel* _rotulo;
    relogio::Temporizador _fim;
};

QList<QPointer<Faixa>>& faixas() {
    static QList<QPointer<Faixa>> lista;
    return lista;
}

} // namespace

void AvisoNoTopo::avisarNoTopo(QWidget* contexto, const QString& texto, bool erro) {
    QWidget* janela = contexto ? contexto->window() : nullptr;
    if (!janela) return;
    auto* f = new Faixa(janela, texto, erro);
    f->show();
    f->raise();
    faixas().removeIf([](const QPointer<Faixa>& p) { return p.isNull(); });
    faixas() << f;
}

void AvisoNoTopo::esconderAvisos() {
    for (const QPointer<Faixa>& f : std::as_const(faixas()))
        if (f) f->deleteLater();
    faixas().clear();
}

bool AvisoNoTopo::ultimoEhErro() {
    for (auto it = faixas().crbegin(); it != faixas().crend(); ++it)
        if (*it && (*it)->isVisible()) return (*it)->property("erro").toBool();
    return false;
}

QStringList AvisoNoTopo::avisosVisiveis() {
    QStringList textos;
    for (const QPointer<Faixa>& f : std::as_const(faixas()))
        if (f && f->isVisible()) textos << f->texto();
    return textos;
}
