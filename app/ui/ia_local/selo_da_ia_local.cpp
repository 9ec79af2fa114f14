#include "ui/ia_local/selo_da_ia_local.h"

#include "ia_local/ia_local.h"
#include "ui/base/componentes.h"

using namespace Qt::StringLiterals;

SeloDaIaLocal::SeloDaIaLocal(IaLocal& ia, QWidget* botao) : QLabel(botao), _ia(ia) {
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = font();
    f.setPixelSize(8);
    f.setBold(true);
    setFont(f);
    setFixedHeight(12);
    connect(&_ia, &IaLocal::mudou, this, &SeloDaIaLocal::_atualizar);
    _atualizar();
}

QString SeloDaIaLocal::textoDoEstado(EstadoVisivel estado) {
    switch (estado) {
    case EstadoVisivel::desligado:
        return u"OFF"_s;
    case EstadoVisivel::carregando:
        return u"…"_s;
    case EstadoVisivel::ligado:
        return u"ON"_s;
    case EstadoVisivel::erro:
        return u"!"_s;
    }
    return QString();
}

void SeloDaIaLocal::_atualizar() {
    const tema::Cores& c = tema::atual().cores();
    _estado = estado_visivel::estadoVisivelDe(_ia);
    setObjectName(u"ia-local-selo-"_s + estado_visivel::nomeDoEstado(_estado));
    setText(textoDoEstado(_estado));
    if (_estado == EstadoVisivel::desligado)
        setStyleSheet(
            u"background:%1;color:%2;border:1px solid %3;border-radius:6px;padding:0 2px;font-size:8px;font-weight:700;"_s
                .arg(tema::css(c.superficieVariante), tema::css(c.naSuperficieVariante),
                     tema::css(c.contornoVariante)));
    else
        setStyleSheet(
            u"background:%1;color:#ffffff;border:none;border-radius:6px;padding:0 2px;font-size:8px;font-weight:700;"_s
                .arg(tema::css(estado_visivel::corDoEstado(_estado, c))));
    adjustSize();
    setMinimumWidth(16);
    if (QWidget* botao = parentWidget()) {
        move(botao->width() - width(), botao->height() - height());
        botao->setToolTip(componentes::dicaLiteral(estado_visivel::dicaDoEstado(_ia)));
    }
}
