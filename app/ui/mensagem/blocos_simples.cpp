#include "ui/mensagem/blocos_simples.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/tema.h"
#include "ui/mensagem/texto_rico.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

TabelaDaConversa::TabelaDaConversa(const QList<markdown::LinhaDaTabela>& linhas,
                                   const markdown::EstiloDoMarkdown& estilo, QWidget* pai)
    : QFrame(pai) {
    const tema::Cores& c = tema::atual().cores();
    setObjectName(u"tabela"_qs);
    setStyleSheet(u"TabelaDaConversa { border: 1px solid "_qs + tema::css(c.contornoVariante) +
                  u"; border-radius: "_qs + QString::number(tema::raio::pequeno) + u"px; }"_qs);
    auto* grade = new QGridLayout(this);
    grade->setContentsMargins(tema::espaco::p, tema::espaco::xs, tema::espaco::p, tema::espaco::xs);
    grade->setHorizontalSpacing(tema::espaco::g);
    grade->setVerticalSpacing(tema::espaco::xs);
    QFont corpo = tema::atual().fonte(tema::Papel::corpo);
    corpo.setPixelSize(qRound(estilo.tamanhoDoCorpo * tema::atual().escalaTexto()));
    QStringList simples;
    for (int l = 0; l < linhas.size(); ++l) {
        const auto& linha = linhas.at(l);
        QList<QString> textos;
        for (int col = 0; col < linha.celulas.size(); ++col) {
            const auto& celula = linha.celulas.at(col);
            auto* t = new TextoRico(this);
            QString alinhar = celula.alinhamento == Qt::AlignHCenter ? u"center"_qs
                              : celula.alinhamento == Qt::AlignRight ? u"right"_qs
                                                                     : u"left"_qs;
            const QString html = linha.cabecalho ? u"<b>"_qs + celula.html + u"</b>"_qs : celula.html;
            t->definir(u"<p align=\""_qs + alinhar + u"\">"_qs + html + u"</p>"_qs, corpo, estilo.corDoTexto);
            connect(t, &TextoRico::linkAtivado, this, &TabelaDaConversa::linkAtivado);
            grade->addWidget(t, l, col);
            textos.append(celula.texto);
            _colunas = qMax(_colunas, int(col + 1));
        }
        _textos.append(textos);
        simples.append(textos.join(u'\t'));
    }
    _linhas = int(linhas.size());
    setProperty("textoSimples", simples.join(u'\n'));
}

QString TabelaDaConversa::textoDaCelula(int linha, int coluna) const {
    if (linha < 0 || linha >= _textos.size() || coluna < 0 || coluna >= _textos.at(linha).size()) return {};
    return _textos.at(linha).at(coluna);
}

ImagemDaConversa::ImagemDaConversa(const QString& destino, bool sensivel, bool podeGuardar, QWidget* pai)
    : QFrame(pai), _destino(destino), _sensivel(sensivel) {
    const tema::Cores& c = tema::atual().cores();
    setObjectName(u"imagem-da-conversa"_qs);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(u"ImagemDaConversa { background: "_qs + tema::css(c.superficieVariante) +
                  u"; border-radius: "_qs + QString::number(tema::raio::pequeno) + u"px; }"_qs);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    const QString host = QUrl(destino).host();
    auto* rotulo = new QLabel((sensivel ? idioma::t(u"Imagem sensível"_qs) : idioma::t(u"Imagem"_qs)) +
                                  (host.isEmpty() ? QString() : u" · "_qs + host),
                              this);
    rotulo->setStyleSheet(u"color: "_qs + tema::css(c.naSuperficieVariante) +
                          u"; background: transparent;"_qs);
    rotulo->setToolTip(idioma::t(u"Abrir imagem"_qs));
    linha->addWidget(rotulo, 1);
    if (podeGuardar) {
        auto* guardar = new QToolButton(this);
        guardar->setObjectName(u"guardar-imagem-sensivel"_qs);
        guardar->setText(idioma::t(u"Guardar imagem"_qs));
        guardar->setAutoRaise(true);
        connect(guardar, &QToolButton::clicked, this, [this] { Q_EMIT guardarPedido(_destino); });
        linha->addWidget(guardar);
    }
    setProperty("textoSimples", destino);
}

void ImagemDaConversa::mouseReleaseEvent(QMouseEvent* evento) {
    if (evento->button() == Qt::LeftButton && rect().contains(evento->position().toPoint()))
        Q_EMIT abrirPedido(_destino);
    QFrame::mouseReleaseEvent(evento);
}
