/*
 * Searches the project map on every change of the typed text and shows the hits as a list of
 * custom rows. `_itens` holds the hits in the order of the rows, so a row number is also an index
 * into it; `_atualizar` rebuilds both together to keep that true. Enter, activation and a click
 * all lead to `_escolher`, which stores the chosen file and closes the dialog as accepted.
 */
#include "ui/projeto/busca_rapida_dialogo.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// One hit: a document icon, the label on one line (elided) and the language beneath.
QWidget* linhaDoItem(const ItemBuscaRapida& item) {
    const tema::Cores& c = tema::atual().cores();
    auto* linha = new QWidget;
    auto* h = new QHBoxLayout(linha);
    // The list's own item padding (the theme's) surrounds the row.
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(tema::espaco::m);
    h->addWidget(componentes::iconeFixo(QStringLiteral("documento"), c.naSuperficieVariante, 18));
    auto* textos = new QVBoxLayout;
    textos->setSpacing(1);
    // Outside text (file names, symbols) stays plain text.
    auto* rotulo = componentes::textoSimples(QString(), tema::Papel::tituloDeLista, c.naSuperficie);
    rotulo->setObjectName(QStringLiteral("rotulo"));
    rotulo->setTextFormat(Qt::PlainText);
    rotulo->setToolTip(QString());
    // The row is not laid out yet and has no real width, so the room for text is derived from the
    // dialog's fixed width: minus both side margins, the 18 px icon and four times `m`, one of
    // which is the gap after the icon. A change to the margins or the icon size must be repeated
    // here.
    const int larguraUtil = DialogoDeBuscaRapida::kLargura - 2 * tema::espaco::gg - 18 - 4 * tema::espaco::m;
    rotulo->setText(rotulo->fontMetrics().elidedText(item.texto, Qt::ElideRight, larguraUtil));
    textos->addWidget(rotulo);
    if (!item.arquivo.linguagem.isEmpty()) {
        auto* lingua =
            componentes::textoSimples(item.arquivo.linguagem, tema::Papel::subtituloDeLista, c.naSuperficieVariante);
        lingua->setTextFormat(Qt::PlainText);
        lingua->setObjectName(QStringLiteral("linguagem"));
        textos->addWidget(lingua);
    }
    h->addLayout(textos, 1);
    return linha;
}

} // namespace

DialogoDeBuscaRapida::DialogoDeBuscaRapida(MapaDoProjeto mapa, QWidget* pai) : QDialog(pai), _mapa(std::move(mapa)) {
    // A map from the index comes prepared; any other is prepared once, not per keystroke.
    if (!_mapa.minusculas) _mapa.prepararBusca();
    setModal(true);
    setObjectName(QStringLiteral("buscaRapida"));
    setWindowTitle(idioma::t(QStringLiteral("Abrir rapidamente")));
    // linhaDoItem cuts its labels for exactly this width, so the dialog must not become resizable
    // without changing that sum.
    setFixedSize(kLargura, kAltura);
    const tema::Cores& c = tema::atual().cores();

    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::g, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::m);
    auto* titulo = componentes::rotulo(idioma::t(QStringLiteral("Abrir rapidamente")), "tituloDeDialogo", this);
    titulo->setObjectName(QStringLiteral("titulo"));
    coluna->addWidget(titulo);

    _campo = new QLineEdit(this);
    _campo->setObjectName(QStringLiteral("campo"));
    _campo->setPlaceholderText(idioma::t(QStringLiteral("Buscar arquivo ou símbolo")));
    _campo->addAction(recursos::iconeDaInterface(QStringLiteral("buscar"), c.naSuperficieVariante),
                      QLineEdit::LeadingPosition);
    _campo->setClearButtonEnabled(true);
    coluna->addWidget(_campo);

    _lista = new QListWidget(this);
    _lista->setObjectName(QStringLiteral("itens"));
    _lista->setFrameShape(QFrame::NoFrame);
    _lista->setUniformItemSizes(true);
    coluna->addWidget(_lista, 1);

    _vazio = componentes::rotulo(idioma::t(QStringLiteral("Nenhum arquivo encontrado.")), "secundario", this);
    _vazio->setObjectName(QStringLiteral("vazio"));
    _vazio->setAlignment(Qt::AlignCenter);
    // The list and this notice have the same stretch and are never shown together after
    // `_atualizar`, so one takes the other's place.
    coluna->addWidget(_vazio, 1);

    connect(_campo, &QLineEdit::textChanged, this, &DialogoDeBuscaRapida::_atualizar);
    // Enter works while the focus stays in the field. With no hits currentRow() is -1, which
    // `_escolher` ignores.
    connect(_campo, &QLineEdit::returnPressed, this, [this] { _escolher(_lista->currentRow()); });
    connect(_lista, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { _escolher(_lista->row(item)); });
    connect(_lista, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { _escolher(_lista->row(item)); });
    // textChanged has not fired yet, so the first search, with an empty text, is run by hand;
    // without it the empty list and the notice would both be visible on opening.
    _atualizar();
    _campo->setFocus();
}

void DialogoDeBuscaRapida::_atualizar() {
    _itens = BuscaRapidaProjeto().buscar(_mapa, _campo->text());
    _lista->clear();
    for (const ItemBuscaRapida& item : std::as_const(_itens)) {
        // Giving the list as parent appends the item at once, which keeps the rows in the order of
        // `_itens`.
        auto* linha = new QListWidgetItem(_lista);
        QWidget* visual = linhaDoItem(item);
        // Polished first, so the row is as tall as its two lines in their own fonts.
        visual->ensurePolished();
        for (QWidget* filho : visual->findChildren<QWidget*>())
            filho->ensurePolished();
        visual->adjustSize();
        // An item does not take its height from the widget set on it, so the height is given here,
        // with `p` added above and below. Width 0 makes no demand of its own, leaving the row to
        // the list's width.
        linha->setSizeHint(QSize(0, visual->sizeHint().height() + 2 * tema::espaco::p));
        _lista->setItemWidget(linha, visual);
    }
    // Selecting the first hit lets Enter open it without touching the list.
    if (!_itens.isEmpty()) _lista->setCurrentRow(0);
    _lista->setVisible(!_itens.isEmpty());
    _vazio->setVisible(_itens.isEmpty());
}

void DialogoDeBuscaRapida::_escolher(int linha) {
    if (linha < 0 || linha >= _itens.size()) return;
    // Stored before accept(), because accept() closes the dialog and notifies whoever waits for
    // the result. Cancelling never gets here, so `_escolhido` then stays as it was.
    _escolhido = _itens[linha].arquivo;
    accept();
}
