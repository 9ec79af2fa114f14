/*
 * Supplies and paints the conversation rows of a list. ModeloDaCaixa holds the rows and tells the
 * view whether a new list refreshes the same rows or replaces them. DelegadoDaCaixa takes the
 * whole LinhaExibida from the model instead of asking for roles, so data() serves only text,
 * tooltip and key. The free functions turn tags, unread counts and channel names into what is
 * displayed.
 */
#include "ui/mensagens/linha_da_caixa.h"

#include "mensagens/visual_mensagens.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/navegacao/contador_de_nao_lidas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace linha_da_caixa {

// Shows the first tag and how many more there are: the tags a, b and c give "a +2".
QString textoDaEtiqueta(const QStringList& etiquetas) {
    if (etiquetas.isEmpty()) return {};
    if (etiquetas.size() == 1) return etiquetas.first();
    return etiquetas.first() + u" +"_s + QString::number(etiquetas.size() - 1);
}

int pesoDoNome(int naoLidas) {
    return naoLidas < 1 ? 600 : 700;
}

QString iconeDoCanal(const QString& nome) {
    if (nome == u"camera_alt") return u"camera"_s;
    if (nome == u"language") return u"globo"_s;
    if (nome == u"telegram") return u"enviar"_s;
    if (nome == u"facebook") return u"facebook"_s;
    // A name not translated above is used as it is when the interface has such an icon, and
    // conversa stands in when it has none. The colour plays no part, since the icon is only tested
    // for null.
    if (!recursos::iconeDaInterface(nome, Qt::black).isNull()) return nome;
    return u"conversa"_s;
}

} // namespace linha_da_caixa

// Compares keys by position. The same keys in the same order only emit dataChanged, so the view
// keeps its selection and scroll position. Any other list, even a reordering from A, B to B, A,
// resets the model, and views then drop their selection.
void ModeloDaCaixa::definir(QList<LinhaExibida> linhas) {
    bool mesmas = linhas.size() == _linhas.size();
    // mesmas starts false when the sizes differ, which also keeps the loop from indexing past the
    // shorter list.
    for (qsizetype i = 0; mesmas && i < linhas.size(); ++i)
        mesmas = linhas[i].chave == _linhas[i].chave;
    if (mesmas) {
        _linhas = std::move(linhas);
        if (!_linhas.isEmpty()) Q_EMIT dataChanged(index(0), index(int(_linhas.size()) - 1));
        return;
    }
    beginResetModel();
    _linhas = std::move(linhas);
    endResetModel();
}

QVariant ModeloDaCaixa::data(const QModelIndex& indice, int papel) const {
    const LinhaExibida* l = linha(indice.row());
    if (!l) return {};
    // The accessible text and the tooltip are plain: a name is never read as markup.
    if (papel == Qt::DisplayRole || papel == Qt::AccessibleTextRole) return l->nome;
    if (papel == Qt::ToolTipRole && !l->etiquetasDica.isEmpty()) return l->etiquetasDica.toHtmlEscaped();
    if (papel == Qt::UserRole) return l->chave;
    return {};
}

// The text scale counts only between 1.0 and 2.5: a narrow row at 1.5 is 68 * 1.5 = 102 high, a
// wide one at 3.0 is 64 * 2.5 = 160, and at 0.8 it stays 64.
int DelegadoDaCaixa::altura() const {
    const double escala = std::clamp(tema::atual().escalaTexto(), 1.0, 2.5);
    return int(std::round((_estreita ? 68 : 64) * escala));
}

namespace {

// The size is in pixels before text scaling, despite the parameter's name: 13 at scale 1.5 rounds
// to 20. The floor of 1 is there because setPixelSize does not accept 0.
QFont fonteDe(double pontos, int peso = 400) {
    QFont f = tema::atual().fonte(tema::Papel::corpo);
    f.setPixelSize(std::max(1, int(std::round(pontos * tema::atual().escalaTexto()))));
    f.setWeight(QFont::Weight(peso));
    return f;
}

// Draws one elided line. It leaves its font and pen on the painter, so shapes drawn afterwards
// must set their own pen.
void textoNaLinha(QPainter* p, const QRect& r, const QString& texto, const QFont& fonte, const QColor& cor,
                  Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter) {
    p->setFont(fonte);
    p->setPen(cor);
    const QString linha = QString(texto).replace(u'\n', u' ');
    p->drawText(r, int(alinhamento) | Qt::TextSingleLine,
                QFontMetrics(fonte).elidedText(linha, Qt::ElideRight, r.width()));
}

} // namespace

// The cast needs the view to use ModeloDaCaixa directly; behind a proxy model it yields null and
// nothing is drawn. That return comes before save, so save and restore stay paired.
void DelegadoDaCaixa::paint(QPainter* p, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const {
    const auto* modelo = qobject_cast<const ModeloDaCaixa*>(indice.model());
    const LinhaExibida* l = modelo ? modelo->linha(indice.row()) : nullptr;
    if (!l) return;
    const tema::Cores& c = tema::atual().cores();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = opcao.rect;
    if (l->destacada || l->selecionada)
        p->fillRect(r, componentes::comAlfa(c.containerSecundario, 0.55));
    else if (opcao.state & QStyle::State_MouseOver)
        p->fillRect(r, c.hover);

    const int margem = tema::espaco::g;
    const int lado = _estreita ? 36 : 32;
    const QRect avatar(r.left() + margem, r.center().y() - lado / 2, lado, lado);
    // The checkbox takes the avatar's place on hover or once a selection is active, and the
    // channel badge is left out with it.
    const bool caixaDeMarcar = l->selecionavel && (_selecaoAtiva || (opcao.state & QStyle::State_MouseOver));
    if (caixaDeMarcar) {
        const QRect caixa = avatar.adjusted(lado / 5, lado / 5, -lado / 5, -lado / 5);
        p->setPen(QPen(l->selecionada ? c.primaria : c.naSuperficieVariante, 2));
        p->setBrush(l->selecionada ? QBrush(c.primaria) : Qt::NoBrush);
        p->drawRoundedRect(caixa, 3, 3);
        if (l->selecionada)
            recursos::iconeDaInterface(u"check"_s, c.naPrimaria).paint(p, caixa.adjusted(1, 1, -1, -1));
    } else {
        p->setPen(Qt::NoPen);
        p->setBrush(QColor::fromRgba(l->corDoAvatar));
        p->drawEllipse(avatar);
        textoNaLinha(p, avatar, l->iniciais, fonteDe(lado * 0.38, 700), Qt::white, Qt::AlignCenter);
    }
    p->setPen(Qt::NoPen);
    // The channel's badge over the avatar's lower right corner.
    if (!l->icone.isEmpty() && !caixaDeMarcar) {
        const int selo = 14;
        // The badge reaches 2 pixels past the avatar's right and bottom edges. A disc 1 pixel
        // larger on each side, drawn first in the surface colour, separates the two.
        const QRect s(avatar.right() - selo + 3, avatar.bottom() - selo + 3, selo, selo);
        p->setBrush(c.superficie);
        p->drawEllipse(s.adjusted(-1, -1, 1, 1));
        p->setBrush(QColor::fromRgba(l->corDoIcone));
        p->drawEllipse(s);
        recursos::iconeDaInterface(l->icone, Qt::white).paint(p, s.adjusted(3, 3, -3, -3));
    }

    // The trailing column: the time and the unread badge.
    const QString hora = visual_mensagens::horaDaLista(l->atividade);
    const QFont fonteDaHora = fonteDe(10);
    const int larguraDaHora = std::max(QFontMetrics(fonteDaHora).horizontalAdvance(hora), 24);
    const int direita = r.right() - margem;
    // The time takes the 18 pixels above the row's middle and the unread badge starts 2 below it:
    // in a row 64 high, 14 to 32 and from 34 on.
    const QRect areaDaHora(direita - larguraDaHora, r.top() + r.height() / 2 - 18, larguraDaHora, 18);
    textoNaLinha(p, areaDaHora, hora, fonteDaHora,
                 l->naoLidas > 0 ? QColor::fromRgba(0xFF25D366) : c.naSuperficieVariante,
                 Qt::AlignRight | Qt::AlignVCenter);
    if (l->naoLidas > 0) {
        // This widget is never shown, only rendered into the row. No layout sizes it, so it is
        // resized by hand, and the inner save and restore keep the translation from moving what is
        // painted next.
        ContadorDeNaoLidas contador(l->naoLidas, true);
        const QSize t = contador.sizeHint();
        contador.resize(t);
        p->save();
        p->translate(direita - t.width(), r.top() + r.height() / 2 + 2);
        contador.render(p, QPoint(), QRegion(), QWidget::DrawChildren);
        p->restore();
    }

    const int esquerda = avatar.right() + 10 + 2;
    const int largura = direita - larguraDaHora - 8 - esquerda;
    const QFont fonteDoNome = fonteDe(13, linha_da_caixa::pesoDoNome(l->naoLidas));
    const QFont fonteDaOrigem = fonteDe(11);
    const QFont fonteDaPrevia = fonteDe(12);
    const int hNome = QFontMetrics(fonteDoNome).height();
    const int hOrigem = QFontMetrics(fonteDaOrigem).height();
    const int hPrevia = QFontMetrics(fonteDaPrevia).height();
    int y = r.top() + (r.height() - hNome - hOrigem - hPrevia) / 2;
    textoNaLinha(p, QRect(esquerda, y, largura, hNome), l->nome, fonteDoNome, c.naSuperficie);
    y += hNome;

    // The origin line: icon, origin text, tag chip.
    int x = esquerda;
    if (!l->icone.isEmpty()) {
        recursos::iconeDaInterface(l->icone, QColor::fromRgba(l->corDoIcone))
            .paint(p, QRect(x, y + (hOrigem - 12) / 2, 12, 12));
        x += 16;
    }
    int larguraDaEtiqueta = 0;
    QFont fonteDaEtiqueta = fonteDe(10, 500);
    // The tag reserves its text width plus 8 of padding, at most 72, plus a gap of 4: a text 90
    // wide reserves 76. The origin text gets what is left and is elided, down to a width of 0.
    if (!l->etiqueta.isEmpty())
        larguraDaEtiqueta =
            std::min(72, QFontMetrics(fonteDaEtiqueta).horizontalAdvance(l->etiqueta) + 8) + 4;
    const int larguraDaOrigem = std::max(0, esquerda + largura - x - larguraDaEtiqueta);
    // Elided here and not only in textoNaLinha, because the chip is placed right after the text as
    // shown.
    const QString origem = QFontMetrics(fonteDaOrigem).elidedText(l->origem, Qt::ElideRight, larguraDaOrigem);
    textoNaLinha(p, QRect(x, y, larguraDaOrigem, hOrigem), origem, fonteDaOrigem, c.naSuperficieVariante);
    if (larguraDaEtiqueta > 0) {
        const int xe = x + QFontMetrics(fonteDaOrigem).horizontalAdvance(origem) + 4;
        const QRect chip(xe, y + 1, larguraDaEtiqueta - 4, hOrigem - 2);
        QColor cor = QColor::fromRgba(l->corDaEtiqueta);
        QColor fundo = cor;
        fundo.setAlphaF(0.15);
        p->setPen(Qt::NoPen);
        p->setBrush(fundo);
        p->drawRoundedRect(chip, 4, 4);
        textoNaLinha(p, chip.adjusted(4, 0, -4, 0), l->etiqueta, fonteDaEtiqueta, cor);
    }
    y += hOrigem;

    // The preview line, after its marker.
    x = esquerda;
    if (l->marcador != LinhaExibida::Marcador::nenhum) {
        const bool precisa = l->marcador == LinhaExibida::Marcador::precisa;
        recursos::iconeDaInterface(precisa ? u"atendente"_s : u"cerebro"_s,
                                   QColor::fromRgba(precisa ? 0xFFE8A317 : 0xFF25D366))
            .paint(p, QRect(x, y + (hPrevia - 12) / 2, 12, 12));
        x += 16;
    }
    // After a marker x has moved by 16, and the width shrinks by the same amount, so the preview
    // still ends before the time column.
    textoNaLinha(p, QRect(x, y, esquerda + largura - x, hPrevia), l->previa, fonteDaPrevia,
                 c.naSuperficieVariante);
    p->restore();
}
