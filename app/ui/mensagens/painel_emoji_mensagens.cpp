/*
 * Shows a searchable emoji grid with tabs and reports picks and favourite changes through the
 * callbacks in _e. The tab, the search text and the favourites set decide what visiveis returns,
 * and both the grid and the keyboard work from that list. The highlight is only an index into it,
 * so changing the tab or the search resets it to -1. Each change rebuilds the cells instead of
 * updating them in place.
 */
#include "ui/mensagens/painel_emoji_mensagens.h"

#include "mensagens/conversa/compacto_textos.h"
#include "mensagens/conversa/emojis_mensagens.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using compacto_textos::textoMensagensCompactas;
using emojis_mensagens::EntradaEmoji;

namespace {

// Shared by the grid and the arrow keys: Up and Down move by this many positions to land in the
// same column.
constexpr int kPorLinha = 6;

// Joins the sections in their own order, which is therefore the order of search results, recents
// and favourites.
QList<EntradaEmoji> todas() {
    QList<EntradaEmoji> r;
    for (const auto& [secao, entradas] : emojis_mensagens::secoes())
        r += entradas;
    return r;
}

} // namespace

PainelEmojiMensagens::PainelEmojiMensagens(Entradas e, QWidget* pai) : QWidget(pai), _e(std::move(e)) {
    setObjectName(u"mensagens-emoji-painel"_s);
    setFixedSize(340, 350);
    setFocusPolicy(Qt::StrongFocus);
    // The set answers quickly whether an emoji is a favourite, and the list keeps the order
    // received. A repeated entry counts once, at its first place: a, b, a gives a, b.
    for (const QString& f : std::as_const(_e.favoritos))
        if (!_favoritos.contains(f)) {
            _favoritos.insert(f);
            _ordemFavoritos << f;
        }
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(8, 8, 8, 6);
    coluna->setSpacing(6);

    auto* rolagemDasAbas = new QScrollArea(this);
    rolagemDasAbas->setFrameShape(QFrame::NoFrame);
    rolagemDasAbas->setWidgetResizable(true);
    rolagemDasAbas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagemDasAbas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagemDasAbas->setFixedHeight(32);
    rolagemDasAbas->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget{background:transparent;}"_s);
    auto* faixa = new QWidget;
    _abas = new QHBoxLayout(faixa);
    _abas->setContentsMargins(0, 0, 0, 0);
    _abas->setSpacing(0);
    rolagemDasAbas->setWidget(faixa);
    coluna->addWidget(rolagemDasAbas);

    _busca = new QLineEdit(this);
    _busca->setObjectName(u"mensagens-emoji-busca"_s);
    _busca->setPlaceholderText(textoMensagensCompactas(u"Buscar emoji"_s, _e.idioma));
    _busca->addAction(recursos::iconeDaInterface(u"buscar"_s, c.naSuperficieVariante),
                      QLineEdit::LeadingPosition);
    _busca->setClearButtonEnabled(true);
    connect(_busca, &QLineEdit::textChanged, this, [this] {
        // The old index would point at some other emoji in the new results, so it is dropped
        // before the grid is drawn.
        _destaque = -1;
        _montarGrade();
    });
    connect(_busca, &QLineEdit::returnPressed, this, &PainelEmojiMensagens::_escolherDestaque);
    coluna->addWidget(_busca);

    _grade = new QWidget(this);
    _celulas = new QGridLayout(_grade);
    _celulas->setContentsMargins(0, 0, 0, 0);
    _celulas->setSpacing(2);
    auto* rolagem = new QScrollArea(this);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget{background:transparent;}"_s);
    rolagem->setWidget(_grade);
    coluna->addWidget(rolagem, 1);
    _nada = componentes::textoSimples(textoMensagensCompactas(u"Nenhum emoji encontrado"_s, _e.idioma), 13,
                                      c.naSuperficieVariante);
    _nada->setObjectName(u"mensagens-emoji-nada"_s);
    _nada->setAlignment(Qt::AlignCenter);
    coluna->addWidget(_nada, 1);
    coluna->addWidget(componentes::divisor(this));
    auto* legenda =
        componentes::textoSimples(textoMensagensCompactas(u"Emoji"_s, _e.idioma), 11, c.naSuperficieVariante);
    coluna->addWidget(legenda);
    // Last, because _montarGrade reads the search field and shows or hides both _nada and the
    // scroll area around the grid.
    _montarAbas();
    _montarGrade();
}

void PainelEmojiMensagens::_montarAbas() {
    while (QLayoutItem* item = _abas->takeAt(0)) {
        if (QWidget* w = item->widget()) componentes::tirarDaTela(w);
        // takeAt hands the layout item over to the caller, and deleting it does not delete the
        // button, which is why the widget is dealt with separately.
        delete item;
    }
    // These names are also the identity compared with _aba and used in visiveis; only the text on
    // the button is translated.
    QStringList nomes{u"Recentes"_s, u"Favoritos"_s};
    for (const auto& [secao, entradas] : emojis_mensagens::secoes())
        nomes << secao;
    const tema::Cores& c = tema::atual().cores();
    for (const QString& nome : nomes) {
        auto* b = new QToolButton;
        b->setObjectName(u"mensagens-emoji-aba-"_s + nome);
        b->setText(componentes::textoDeBotao(textoMensagensCompactas(nome, _e.idioma)));
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        const bool escolhida = nome == _aba;
        b->setStyleSheet(
            u"QToolButton{color:%1;font-weight:%2;padding:1px 2px;border:none;font-size:11px;}"_s.arg(
                tema::css(escolhida ? c.primaria : c.naSuperficieVariante), escolhida ? u"600"_s : u"400"_s));
        connect(b, &QToolButton::clicked, this, [this, nome] { escolherAba(nome); });
        _abas->addWidget(b);
    }
    _abas->addStretch();
}

void PainelEmojiMensagens::escolherAba(const QString& aba) {
    // The copy comes first because aba may be the string held by the clicked button, and
    // _montarAbas takes that button away.
    _aba = aba;
    _destaque = -1;
    _montarAbas();
    _montarGrade();
}

// A search looks through all sections and ignores the tab; without one, the tab decides. A query
// of spaces alone counts as no query, and a tab name that matches no section gives an empty list.
QStringList PainelEmojiMensagens::visiveis() const {
    QStringList r;
    const QString consulta = _busca->text().toLower().trimmed();
    if (!consulta.isEmpty()) {
        // Matching the emoji itself as well as its words lets a pasted emoji be found.
        for (const EntradaEmoji& e : todas())
            if (e.emoji.contains(consulta) || e.palavras.toLower().contains(consulta)) r << e.emoji;
        return r;
    }
    if (_aba == u"Recentes" || _aba == u"Favoritos") {
        // In the set's order; what the set lacks is not shown.
        for (const EntradaEmoji& e : todas())
            if (_aba == u"Recentes" ? _e.recentes.contains(e.emoji) : _favoritos.contains(e.emoji))
                r << e.emoji;
        return r;
    }
    for (const auto& [secao, entradas] : emojis_mensagens::secoes())
        if (secao == _aba)
            for (const EntradaEmoji& e : entradas)
                r << e.emoji;
    return r;
}

void PainelEmojiMensagens::_montarGrade() {
    while (QLayoutItem* item = _celulas->takeAt(0)) {
        if (QWidget* w = item->widget()) componentes::tirarDaTela(w);
        delete item;
    }
    const QStringList lista = visiveis();
    _nada->setVisible(lista.isEmpty());
    // Inside a scroll area the grid's parent is the viewport and the next one up is the area
    // itself, so this hides the whole area and leaves its room to _nada.
    _grade->parentWidget()->parentWidget()->setVisible(!lista.isEmpty());
    const tema::Cores& c = tema::atual().cores();
    for (int i = 0; i < lista.size(); ++i) {
        const QString emoji = lista[i];
        auto* celula = new QToolButton(_grade);
        celula->setObjectName(u"mensagens-emoji-celula"_s);
        celula->setText(emoji);
        celula->setToolTip(componentes::dicaLiteral(emoji));
        celula->setFixedSize(48, 44);
        celula->setCursor(Qt::PointingHandCursor);
        // The border is 2 pixels wide in both states, just transparent when not highlighted, so
        // moving the highlight does not shift the emoji.
        celula->setStyleSheet(u"QToolButton{font-size:24px;border:2px solid %1;border-radius:10px;}"_s.arg(
            i == _destaque ? tema::css(c.primaria) : u"transparent"_s));
        connect(celula, &QToolButton::clicked, this, [this, emoji] {
            if (_e.aoEscolher) _e.aoEscolher(emoji);
        });
        // Without a callback for favourites the cells get no star at all.
        if (_e.aoFavoritar) {
            const bool fav = _favoritos.contains(emoji);
            auto* estrela = new QToolButton(celula);
            estrela->setObjectName(u"mensagens-emoji-estrela"_s);
            estrela->setText(fav ? u"★"_s : u"☆"_s);
            const QString dica = textoMensagensCompactas(
                fav ? u"Remover dos favoritos"_s : u"Adicionar aos favoritos"_s, _e.idioma);
            estrela->setAccessibleName(dica);
            estrela->setToolTip(componentes::dicaLiteral(dica));
            estrela->setStyleSheet(
                u"QToolButton{font-size:10px;border:none;color:%1;background:transparent;}"_s.arg(
                    tema::css(fav ? QColor(0xFFF2B01E) : c.naSuperficieVariante)));
            // Placed by hand over the cell's lower right corner: 32 + 14 = 46 of 48 across and 28
            // + 14 = 42 of 44 down, which leaves the 2-pixel border uncovered.
            estrela->setGeometry(32, 28, 14, 14);
            connect(estrela, &QToolButton::clicked, this, [this, emoji] { _favoritar(emoji); });
        }
        // Position 8 goes to row 1, column 2.
        _celulas->addWidget(celula, i / kPorLinha, i % kPorLinha);
    }
    // Rounding up gives the first row without cells: 13 emojis fill rows 0 to 2, so row 3 gets the
    // stretch.
    _celulas->setRowStretch(int((lista.size() + kPorLinha - 1) / kPorLinha), 1);
}

// Toggles: remove tells whether the emoji was in the set, and if not it is added at the end of the
// order. Set and list change together so they hold the same emojis.
void PainelEmojiMensagens::_favoritar(const QString& emoji) {
    if (_favoritos.remove(emoji)) {
        _ordemFavoritos.removeAll(emoji);
    } else {
        _favoritos.insert(emoji);
        _ordemFavoritos << emoji;
    }
    _montarGrade();
    if (_e.aoFavoritar) _e.aoFavoritar(emoji);
}

void PainelEmojiMensagens::_mover(int passo) {
    const int n = int(visiveis().size());
    if (n == 0) return;
    // With no highlight, the first arrow key only marks position 0, whatever its direction. After
    // that the move stops at the ends: from 4 in a list of 8, Down aims at 10 and lands on 7.
    _destaque = _destaque < 0 ? 0 : std::clamp(_destaque + passo, 0, n - 1);
    _montarGrade();
}

void PainelEmojiMensagens::_escolherDestaque() {
    const QStringList lista = visiveis();
    if (lista.isEmpty()) return;
    // With nothing highlighted the first visible emoji is chosen, so a search can be followed
    // directly by Enter.
    const QString emoji = lista.value(_destaque < 0 ? 0 : _destaque);
    if (_e.aoEscolher) _e.aoEscolher(emoji);
}

void PainelEmojiMensagens::keyPressEvent(QKeyEvent* evento) {
    switch (evento->key()) {
    case Qt::Key_Right:
        _mover(1);
        return;
    case Qt::Key_Left:
        _mover(-1);
        return;
    case Qt::Key_Down:
        _mover(kPorLinha);
        return;
    case Qt::Key_Up:
        _mover(-kPorLinha);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        _escolherDestaque();
        return;
    default:
        break;
    }
    // Typing while the grid holds the focus goes to the search.
    if (!evento->text().isEmpty() && evento->text().at(0).isPrint()) {
        _busca->setFocus();
        _busca->insert(evento->text());
        return;
    }
    QWidget::keyPressEvent(evento);
}

void PainelEmojiMensagens::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // The panel takes the focus itself, not the search field, so the arrow keys move through the
    // grid as soon as it opens.
    setFocus();
}
