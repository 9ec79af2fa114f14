/*
 * Builds a small card with an icon, a line on where the work is done, a queue line while the job
 * is active and a button that opens the connections section of the personalise page. The
 * constructor does the work once: it takes the theme's colours and writes the text composed by the
 * static linhaDaFila into a label that no member keeps. A later position or estimate does not
 * reach a card already built.
 */
#include "ui/mensagem/transparencia_da_midia.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/personalizar_page/personalizar_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;
using componentes::iconeFixo;
using componentes::textoSimples;

QString TransparenciaDaMidia::linhaDaFila(std::optional<double> posicao, std::optional<double> estimativaS) {
    // A missing, infinite or NaN position becomes 0, and the cast drops the fraction: 3.7 gives 3,
    // 1.9 gives 1 and reads as next in the queue, 0.5 gives 0 and reads as waiting for
    // information.
    const qint64 n = posicao && std::isfinite(*posicao) ? static_cast<qint64>(*posicao) : 0;
    QString linha = n > 1    ? idioma::t(u"{n}º na fila"_s).replace(u"{n}"_s, QString::number(n))
                    : n == 1 ? idioma::t(u"Próximo da fila"_s)
                             : idioma::t(u"Aguardando informação da fila"_s);
    // An estimate of zero or below adds nothing. Otherwise it is rounded to the nearest second, so
    // 12.6 shows 13.
    if (estimativaS && std::isfinite(*estimativaS) && *estimativaS > 0)
        linha += u" · "_s +
                 idioma::t(u"cerca de {s} s"_s).replace(u"{s}"_s, QString::number(std::lround(*estimativaS)));
    return linha;
}

TransparenciaDaMidia::TransparenciaDaMidia(bool ativa, std::optional<double> posicao,
                                           std::optional<double> estimativaS, QWidget* pai)
    : QFrame(pai) {
    setObjectName(u"transparencia-da-midia"_s);
    const tema::Cores& c = tema::atual().cores();
    QColor fundo = c.primaria;
    fundo.setAlphaF(0.06);
    // The selector names this frame's id, so the background and border do not spread to the labels
    // and the button inside it.
    setStyleSheet(
        u"#transparencia-da-midia { background: %1; border: 1px solid %2; border-radius: 12px; }"_s.arg(
            tema::css(fundo), tema::css(c.cartaoBorda)));
    setMaximumWidth(380);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 8, 12, 8);
    h->setSpacing(10);
    auto* marca = iconeFixo(u"computador"_s, c.primaria, 18);
    h->addWidget(marca, 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    auto* origem = textoSimples(idioma::t(u"Feito no servidor do Lumora, na placa de vídeo da casa."_s),
                                tema::Papel::legenda, c.naSuperficie);
    origem->setObjectName(u"transparencia-origem"_s);
    origem->setWordWrap(true);
    col->addWidget(origem);
    // For a job that is not active both numbers are ignored and the card has no queue line.
    if (ativa) {
        auto* fila =
            textoSimples(linhaDaFila(posicao, estimativaS), tema::Papel::legenda, c.naSuperficieVariante);
        fila->setObjectName(u"transparencia-fila"_s);
        fila->setWordWrap(true);
        col->addWidget(fila);
    }
    // Which connections the house service can use: the personalise page's connections.
    auto* conectar = new QPushButton(idioma::t(u"Ver conexões disponíveis"_s));
    conectar->setObjectName(u"transparencia-conectar"_s);
    conectar->setFlat(true);
    conectar->setCursor(Qt::PointingHandCursor);
    conectar->setIcon(recursos::iconeDaInterface(u"link"_s, c.primaria));
    conectar->setStyleSheet(
        u"QPushButton { color: %1; border: none; padding: 2px 0; text-align: left; }"_s.arg(
            tema::css(c.primaria)));
    connect(conectar, &QPushButton::clicked, this, [this] {
        tela_no_layout::abrirTela(
            this, u"personalizar"_s, [] { return PersonalizarPage::doSistema(SecaoPersonalizar::conexoes); },
            DestinoDoTrilho::personalizar, Navegador::atual());
    });
    col->addWidget(conectar, 0, Qt::AlignLeft);
    h->addLayout(col, 1);
}
