/*
 * Cuts a long text into pages of offsets and shows one page at a time in a read-only view, with
 * four buttons to move between them. The text, its offsets and the page index form one state: the
 * constructor and definirTexto set text and offsets together, irPara moves only the index, and
 * _desenhar then repaints everything from the three. Since dividir gives at least one page even
 * for an empty text, the index always has a page to point at.
 */
#include "ui/projeto/texto_memoria_paginado.h"

#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace texto_memoria_paginado {

QList<QPair<qsizetype, qsizetype>> dividir(const QString& texto) {
    QList<QPair<qsizetype, qsizetype>> partes;
    const qsizetype total = texto.size();
    qsizetype inicio = 0;
    for (;;) {
        // A text of 30,000 units gives (0, 12000), (12000, 24000) and (24000, 30000).
        qsizetype fim = std::min(inicio + kUnidadesPorPagina, total);
        // A surrogate pair stays whole on the next page.
        if (fim < total && fim > inicio && texto.at(fim - 1).isHighSurrogate() &&
            texto.at(fim).isLowSurrogate())
            --fim;
        // Appended before the end test, so an empty text still yields (0, 0), and one of exactly
        // 12,000 units yields one page with no empty page after it.
        partes.append({inicio, fim});
        if (fim >= total) break;
        inicio = fim;
    }
    return partes;
}

} // namespace texto_memoria_paginado

// _partes is computed from the member, because the parameter has already been moved from; this
// needs _texto declared before _partes in the class.
TextoMemoriaPaginado::TextoMemoriaPaginado(QString texto, QWidget* pai)
    : QWidget(pai), _texto(std::move(texto)), _partes(texto_memoria_paginado::dividir(_texto)) {
    setObjectName(u"texto-memoria-paginado"_s);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(tema::espaco::p);
    _navegacao = new QWidget(this);
    _navegacao->setObjectName(u"navegacao-das-partes"_s);
    auto* h = new QHBoxLayout(_navegacao);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    _rotulo = componentes::rotuloDeTexto(QString(), _navegacao);
    _rotulo->setObjectName(u"parte"_s);
    _rotulo->setStyleSheet(componentes::estiloDeTextoSimples(12, tema::atual().cores().naSuperficieVariante));
    auto botao = [this](const QString& icone, const QString& dica, const QString& nome) {
        QToolButton* b = componentes::botaoDeIcone(icone, dica, _navegacao);
        b->setObjectName(nome);
        // The buttons show only an icon, so the tooltip also serves as the name a screen reader
        // speaks.
        b->setAccessibleName(b->toolTip());
        return b;
    };
    _primeira = botao(u"voltar"_s, idioma::t(u"Primeira parte"_s), u"primeira-parte"_s);
    _anterior = botao(u"chevronDireita"_s, idioma::t(u"Parte anterior"_s), u"parte-anterior"_s);
    _proxima = botao(u"chevronDireita"_s, idioma::t(u"Próxima parte"_s), u"proxima-parte"_s);
    _ultima = botao(u"avancar"_s, idioma::t(u"Última parte"_s), u"ultima-parte"_s);
    // The previous page's chevron points left.
    _anterior->setIcon(QIcon(_anterior->icon().pixmap(16, 16).transformed(QTransform().scale(-1, 1))));
    h->addWidget(_rotulo);
    h->addStretch(1);
    h->addWidget(_primeira);
    h->addWidget(_anterior);
    h->addWidget(_proxima);
    h->addWidget(_ultima);
    connect(_primeira, &QToolButton::clicked, this, [this] { irPara(0); });
    connect(_anterior, &QToolButton::clicked, this, [this] { irPara(_pagina - 1); });
    connect(_proxima, &QToolButton::clicked, this, [this] { irPara(_pagina + 1); });
    connect(_ultima, &QToolButton::clicked, this, [this] { irPara(int(_partes.size()) - 1); });
    v->addWidget(_navegacao);

    // A rich text view shown only as plain text: a plain text view gives its lines no line
    // height of their own, and the part reads at 1.5.
    _visor = new QTextEdit(this);
    _visor->setObjectName(u"texto-da-parte"_s);
    _visor->setAcceptRichText(false);
    _visor->setReadOnly(true);
    _visor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _visor->setLineWrapMode(QTextEdit::NoWrap);
    // 13 pixels of monospace.
    QFont f(tema::familiaMonoespacada());
    // 9.75 points, which is 13 pixels at 96 dots per inch.
    f.setPointSizeF(13 * 0.75);
    _visor->setFont(f);
    v->addWidget(_visor, 1);
    _desenhar();
}

void TextoMemoriaPaginado::definirTexto(const QString& texto) {
    // Returning here also keeps the reader's scroll position and selection, which setPlainText
    // would reset.
    if (texto == _texto) return;
    _texto = texto;
    _partes = texto_memoria_paginado::dividir(_texto);
    // The old index may lie past the end of the new pages, and _desenhar reads _partes.at(_pagina)
    // without a check.
    _pagina = 0;
    _desenhar();
}

void TextoMemoriaPaginado::irPara(int indice) {
    // With three pages, 7 becomes 2 and -1 becomes 0. The upper bound is never below 0, as clamp
    // requires, because there is at least one page.
    const int alvo = std::clamp(indice, 0, int(_partes.size()) - 1);
    if (alvo == _pagina) return;
    _pagina = alvo;
    _desenhar();
}

void TextoMemoriaPaginado::_desenhar() {
    const int total = int(_partes.size());
    _navegacao->setVisible(total > 1);
    _rotulo->setText(idioma::t(u"Parte {atual} de {total}"_s)
                         .replace(u"{atual}"_s, QString::number(_pagina + 1))
                         .replace(u"{total}"_s, QString::number(total)));
    _primeira->setEnabled(_pagina > 0);
    _anterior->setEnabled(_pagina > 0);
    _proxima->setEnabled(_pagina < total - 1);
    _ultima->setEnabled(_pagina < total - 1);
    const auto [inicio, fim] = _partes.at(_pagina);
    // The end offset is excluded, so page (24000, 30000) takes 6,000 units from 24000.
    _visor->setPlainText(_texto.mid(inicio, fim - inicio));
    QTextCursor tudo(_visor->document());
    tudo.select(QTextCursor::Document);
    QTextBlockFormat altura;
    altura.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    // Must follow setPlainText, which rebuilds the blocks: the line height belongs to each block,
    // not to the view.
    tudo.mergeBlockFormat(altura);
}
