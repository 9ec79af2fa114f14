/*
 * Builds a section's status line and the box for its items. Each message stores its error flag
 * before the line is painted, and a theme change paints again from that stored flag.
 */
#include "ui/base/secao_de_estado.h"

#include "ui/base/tema.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

LinhaDeEstado::LinhaDeEstado(const QString& nomeDoObjeto, QWidget* pai, tema::Avisos& avisos) : QLabel(pai) {
    setObjectName(nomeDoObjeto);
    setTextFormat(Qt::PlainText);
    setProperty("papel", u"secundario"_s);
    setWordWrap(true);
    hide();
    connect(&avisos, &tema::Avisos::mudou, this, &LinhaDeEstado::_pintar);
}

void LinhaDeEstado::mostrar(const QString& texto, bool erro) {
    _erro = erro;
    _pintar();
    setText(texto);
    setVisible(!texto.isEmpty());
}

void LinhaDeEstado::limpar() {
    mostrar(QString(), false);
}

void LinhaDeEstado::_pintar() {
    const tema::Cores& c = tema::atual().cores();
    // The line's own sheet overrides the colour the application sheet gives the secundario role.
    setStyleSheet(u"color: %1;"_s.arg(tema::css(_erro ? c.erro : c.naSuperficieVariante)));
}

namespace secao_de_estado {

Secao montar(QVBoxLayout* coluna, const QString& nomeDoEstado, const QString& nomeDaLista, int margemDeCima) {
    Secao s;
    // Made without a parent: the layout hands it to the widget it is installed on, which then owns
    // it.
    s.estado = new LinhaDeEstado(nomeDoEstado);
    coluna->addWidget(s.estado);
    auto* caixa = new QWidget;
    caixa->setObjectName(nomeDaLista);
    s.lista = new QVBoxLayout(caixa);
    s.lista->setContentsMargins(0, margemDeCima, 0, 0);
    s.lista->setSpacing(tema::espaco::p);
    coluna->addWidget(caixa);
    return s;
}

} // namespace secao_de_estado
