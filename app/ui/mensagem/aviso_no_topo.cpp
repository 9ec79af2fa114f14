#include "ui/mensagem/aviso_no_topo.h"

#include "core/base/relogio.h"
#include "ui/base/tema.h"

#include <QEvent>
#include <QLabel>
#include <QList>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace AvisoNoTopo {

namespace {

QList<QPointer<QLabel>>& mostrados() {
    static QList<QPointer<QLabel>> m;
    return m;
}

// Keeps a banner centred at the top of its window when the window is resized.
class Posicionador : public QObject {
public:
    explicit Posicionador(QLabel* faixa) : QObject(faixa), _faixa(faixa) {
        faixa->parentWidget()->installEventFilter(this);
    }
    void posicionar() {
        QWidget* janela = _faixa->parentWidget();
        _faixa->setFixedWidth(std::max(96, std::min(560, janela->width() - 24)));
        _faixa->adjustSize();
        _faixa->move((janela->width() - _faixa->width()) / 2, 12);
        _faixa->raise();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) posicionar();
        return false;
    }

private:
    QLabel* _faixa;
};

} // namespace

void avisarNoTopo(QWidget* contexto, const Aviso& aviso) {
    if (!contexto) return;
    QWidget* janela = contexto->window();
    esconderAvisos();
    const tema::Cores& cores = tema::atual().cores();
    const QColor fundo = aviso.fundo.value_or(cores.containerPrimario);
    const QColor texto = aviso.fundo ? (fundo.lightnessF() < 0.55 ? QColor(Qt::white) : QColor(Qt::black))
                                     : cores.naContainerPrimario;
    auto* faixa = new QLabel(janela);
    faixa->setObjectName(u"aviso-no-topo"_s);
    faixa->setProperty("fundo", fundo);
    faixa->setWordWrap(true);
    faixa->setText(aviso.texto);
    faixa->setFont(tema::atual().fonte(tema::Papel::aviso));
    faixa->setStyleSheet(
        u"QLabel { background: %1; color: %2; border-radius: %3px; padding: 10px 16px; }"_s.arg(
            tema::css(fundo), tema::css(texto), QString::number(tema::raio::aviso)));
    (new Posicionador(faixa))->posicionar();
    faixa->show();
    mostrados() << faixa;
    if (!aviso.persistente) {
        QPointer<QLabel> alvo = faixa;
        relogio::depois(kDuracaoMs, faixa, [alvo] {
            if (alvo) alvo->deleteLater();
        });
    }
}

void esconderAvisos() {
    for (const QPointer<QLabel>& f : std::as_const(mostrados()))
        if (f) {
            f->hide();
            f->deleteLater();
        }
    mostrados().clear();
}

} // namespace AvisoNoTopo
