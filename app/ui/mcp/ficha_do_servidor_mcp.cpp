/*
 * Builds a modal sheet about one MCP server: its name, labels, searchable tools, optional
 * resources and where it runs. The constructor lays out the sections from top to bottom from the
 * content it was given, then calls _filtrar() with an empty query for the first fill. Each change
 * of the search text calls _filtrar() again, which empties the tool area and builds it anew.
 * Rename and edit only set a flag and accept the dialog, leaving the work itself to whoever opened
 * it.
 */
#include "ui/mcp/ficha_do_servidor_mcp.h"

#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/esvaziar.h"
#include "ui/base/fluxo.h"
#include "ui/base/tema.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ficha_do_servidor_mcp {

// Looks for the query as one piece, ignoring case and outer spaces, in the title, name and
// description joined by spaces. "  READ " finds a tool named "read_file", but "file read" does not
// match that name, since the words are not searched separately. A blank query matches every tool.
bool ferramentaCorresponde(const FerramentaMcp& f, const QString& busca) {
    const QString b = busca.trimmed().toLower();
    return b.isEmpty() || (f.tituloAmigavel() + u' ' + f.nome + u' ' + f.descricao).toLower().contains(b);
}

// The reference case is tested first, so such a server shows the fixed sentence whatever its
// command or address holds. Otherwise a local server shows its command and a remote one its
// address, both passed through the redactor.
QString ondeRoda(const ServidorMcp& servidor) {
    if (servidor.referenciaLocal) return idioma::t(u"O comando permanece somente no computador de origem."_s);
    // Commands carry keys as arguments and addresses tokens in their query.
    return RedatorDeSegredos::redigir(servidor.local() ? servidor.comando : servidor.url);
}

} // namespace ficha_do_servidor_mcp

namespace {

// Returns a frame without a parent, so the caller has to put it in a layout that takes ownership.
// The style names the object because QLabel is itself a QFrame: a bare QFrame rule would also
// paint the label inside.
QWidget* etiqueta(const QString& icone, const QString& texto) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QFrame;
    w->setObjectName(u"etiqueta"_s);
    w->setStyleSheet(u"QFrame#etiqueta { background: %1; border-radius: 10px; }"_s.arg(
        tema::css(componentes::comAlfa(c.containerSecundario, 0.55))));
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(8, 3, 10, 3);
    l->setSpacing(4);
    l->addWidget(componentes::iconeFixo(icone, c.naSuperficie, 12));
    QLabel* t = componentes::textoSimples(texto, tema::Papel::legenda, c.naSuperficie, true);
    t->setObjectName(u"texto"_s);
    l->addWidget(t);
    return w;
}

} // namespace

// Everything is read from _c, since the parameter has been moved from. The events card is optional
// twice over: the callback may be unset, and it may return null. An empty abrirHabilidade leaves
// the resource buttons visible but without an action.
FichaDoServidorMcp::FichaDoServidorMcp(Conteudo conteudo, std::function<void(QWidget*, Json)> abrirHabilidade,
                                       QWidget* pai)
    : QDialog(pai), _c(std::move(conteudo)) {
    setObjectName(u"mcp-ficha-compacta"_s);
    setWindowTitle(_c.servidor.nome);
    setModal(true);
    const tema::Cores& c = tema::atual().cores();
    const ServidorMcp& s = _c.servidor;
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::g, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::p);

    auto* cabeca = new QHBoxLayout;
    auto* quadro = new QFrame;
    quadro->setFixedSize(38, 38);
    quadro->setStyleSheet(u"QFrame { background: %1; border-radius: 10px; }"_s.arg(
        tema::css(componentes::comAlfa(c.primaria, 0.14))));
    auto* ql = new QHBoxLayout(quadro);
    ql->setContentsMargins(0, 0, 0, 0);
    ql->addWidget(componentes::iconeFixo(u"rede"_s, c.primaria, 20), 0, Qt::AlignCenter);
    cabeca->addWidget(quadro);
    auto* nomes = new QVBoxLayout;
    nomes->setSpacing(0);
    QLabel* nome = componentes::textoSimples(s.nome, tema::Papel::tituloDeLista, c.naSuperficie, true);
    nome->setObjectName(u"ficha-nome"_s);
    nomes->addWidget(nome);
    // Counts all the server's tools and stays fixed, unlike _contagem further down, which follows
    // the search.
    QLabel* total =
        componentes::textoSimples(QString::number(_c.ferramentas.size()) + u' ' + idioma::t(u"ferramentas"_s),
                                  tema::Papel::legenda, c.naSuperficieVariante);
    total->setObjectName(u"ficha-total"_s);
    nomes->addWidget(total);
    cabeca->addLayout(nomes, 1);
    QToolButton* fechar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Fechar"_s));
    connect(fechar, &QToolButton::clicked, this, &QDialog::reject);
    cabeca->addWidget(fechar, 0, Qt::AlignTop);
    coluna->addLayout(cabeca);

    auto* info = new QFrame;
    info->setObjectName(u"ficha-info"_s);
    info->setStyleSheet(u"QFrame#ficha-info { background: %1; border-radius: 8px; }"_s.arg(
        tema::css(componentes::comAlfa(c.primaria, 0.08))));
    auto* il = new QHBoxLayout(info);
    il->addWidget(componentes::iconeFixo(u"info"_s, c.primaria, 16), 0, Qt::AlignTop);
    QLabel* explica =
        componentes::rotulo(idioma::t(u"Servidor de ferramentas que você conectou. A IA passa a poder "
                                      u"usar o que ele oferece, sempre atrás da permissão de Ferramentas "
                                      u"MCP."_s));
    explica->setWordWrap(true);
    il->addWidget(explica, 1);
    coluna->addWidget(info);

    auto* tags = new QWidget;
    tags->setObjectName(u"ficha-etiquetas"_s);
    auto* fluxo = new LayoutDeFluxo(tema::espaco::xs, tema::espaco::xs, Qt::AlignLeft, tags);
    // Only the exact value "utilidade" gets the first label; any other category, an empty one
    // included, is shown as "Sistema".
    fluxo->addWidget(_c.categoria == u"utilidade" ? etiqueta(u"blocos"_s, idioma::t(u"Utilidade"_s))
                                                  : etiqueta(u"servidor"_s, idioma::t(u"Sistema"_s)));
    if (s.exclusivo) fluxo->addWidget(etiqueta(u"cadeado"_s, idioma::t(u"Uso exclusivo"_s)));
    if (s.permiteProjetoLocal) fluxo->addWidget(etiqueta(u"pasta"_s, idioma::t(u"Projeto local"_s)));
    if (s.permiteProjetoRemoto) fluxo->addWidget(etiqueta(u"servidor"_s, idioma::t(u"Servidor remoto"_s)));
    coluna->addWidget(tags);
    // Its notifications and scheduled reports, for a server that has the event tools.
    if (_c.cartaoDeEventos)
        if (QWidget* eventos = _c.cartaoDeEventos()) coluna->addWidget(eventos);

    auto* linhaDaBusca = new QHBoxLayout;
    _contagem = componentes::textoSimples(QString(), tema::Papel::tituloDeLista, c.naSuperficie, true);
    _contagem->setObjectName(u"ficha-contagem"_s);
    linhaDaBusca->addWidget(_contagem, 1);
    // Without tools there is no search field, but _filtrar() still runs once to write the zero
    // count and the empty message.
    if (!_c.ferramentas.isEmpty()) {
        auto* busca = new QLineEdit;
        busca->setObjectName(u"ficha-busca"_s);
        busca->setPlaceholderText(idioma::t(u"Buscar ferramenta"_s));
        busca->setClearButtonEnabled(true);
        // The parent's window decides, because this dialog gets its own size only at the end: 800
        // pixels wide gives a 250 field, 700 or no parent gives 190.
        busca->setFixedWidth(pai && pai->window()->width() >= 760 ? 250 : 190);
        connect(busca, &QLineEdit::textChanged, this, &FichaDoServidorMcp::_filtrar);
        linhaDaBusca->addWidget(busca);
    }
    coluna->addLayout(linhaDaBusca);
    auto* rolagem = new QScrollArea;
    rolagem->setObjectName(u"mcp-ferramentas-grade-compacta"_s);
    // Lets the body follow the width of the viewport, so the cells share the space there is.
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    // On the sheet's own background.
    rolagem->viewport()->setAutoFillBackground(false);
    auto* corpo = new QWidget;
    corpo->setObjectName(u"ficha-grade"_s);
    corpo->setStyleSheet(u"QWidget#ficha-grade { background: transparent; }"_s);
    // A column of rows, not a real grid: _filtrar() adds one horizontal layout per row. The
    // stretch below the rows is added there too, since emptying the layout is part of each fill.
    _grade = new QVBoxLayout(corpo);
    _grade->setContentsMargins(0, 0, 0, 0);
    _grade->setSpacing(8);
    rolagem->setWidget(corpo);
    coluna->addWidget(rolagem, 1);

    if (!_c.adicionais.isEmpty()) {
        coluna->addWidget(componentes::textoSimples(idioma::t(u"Recursos opcionais deste servidor"_s) +
                                                        u" ("_s + QString::number(_c.adicionais.size()) +
                                                        u')',
                                                    tema::Papel::tituloDeLista, c.naSuperficie, true));
        auto* chips = new QHBoxLayout;
        for (const Json& r : _c.adicionais) {
            // Only a JSON true counts as switched on. A missing field, a null or the string "true"
            // gets the other icon, and testing the type first keeps get<bool>() from throwing on
            // them.
            const Json* ligada = json::campo(r, "ligada");
            auto* chip =
                componentes::botao(componentes::textoDeBotao(json::formaDeTexto(r.value("nome", Json("")))));
            chip->setObjectName(u"recurso-opcional"_s);
            chip->setIcon(recursos::iconeDaInterface(
                ligada && ligada->is_boolean() && ligada->get<bool>() ? u"check"_s : u"blocos"_s,
                c.primaria));
            // The entry is captured by value because the click comes long after the loop variable
            // is gone. The sheet passes itself along and stays open.
            if (abrirHabilidade)
                connect(chip, &QPushButton::clicked, this,
                        [this, abrirHabilidade, r] { abrirHabilidade(this, r); });
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        coluna->addLayout(chips);
    }

    auto* onde = new QFrame;
    onde->setObjectName(u"ficha-onde"_s);
    onde->setStyleSheet(u"QFrame#ficha-onde { border: 1px solid %1; border-radius: 8px; }"_s.arg(
        tema::css(c.contornoVariante)));
    auto* ol = new QHBoxLayout(onde);
    ol->addWidget(componentes::iconeFixo(s.local() || s.referenciaLocal ? u"terminal"_s : u"link"_s,
                                         c.naSuperficieVariante, 16));
    QLabel* ondeTexto =
        componentes::textoSimples(ficha_do_servidor_mcp::ondeRoda(s), tema::tamanhoDe(tema::Papel::legenda),
                                  c.naSuperficieVariante, false, u"monospace"_s);
    ondeTexto->setObjectName(u"ficha-onde-texto"_s);
    // With the width hint ignored, a long command or address is cut off instead of forcing the
    // whole sheet wider.
    ondeTexto->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ol->addWidget(ondeTexto, 1);
    coluna->addWidget(onde);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    auto* renomear = componentes::botao(idioma::t(u"Renomear"_s));
    renomear->setObjectName(u"ficha-renomear"_s);
    // The flag is set before accept() ends the modal run, so it is already readable when the
    // opener gets control back. The close buttons reject and set no flag.
    connect(renomear, &QPushButton::clicked, this, [this] {
        _pediuRenomear = true;
        accept();
    });
    botoes->addWidget(renomear);
    // A reference to another computer's process has nothing here to edit.
    if (!s.referenciaLocal) {
        auto* editar = componentes::botao(idioma::t(u"Editar"_s));
        editar->setObjectName(u"ficha-editar"_s);
        editar->setIcon(recursos::iconeDaInterface(u"ajustes"_s, c.primaria));
        connect(editar, &QPushButton::clicked, this, [this] {
            _pediuEditar = true;
            accept();
        });
        botoes->addWidget(editar);
    }
    auto* fecharBaixo = componentes::botao(idioma::t(u"Fechar"_s));
    fecharBaixo->setObjectName(u"ficha-fechar"_s);
    connect(fecharBaixo, &QPushButton::clicked, this, &QDialog::reject);
    botoes->addWidget(fecharBaixo);
    coluna->addLayout(botoes);

    // A parent window 820 wide or more gives 760; below that its width less 36, but at least 320,
    // so 600 gives 564 and 340 gives 320. The height is 700 from 760 up, otherwise nine tenths, so
    // 600 gives 540. Without a parent the sheet is 760 by 700.
    const QWidget* janela = pai ? pai->window() : nullptr;
    const int largura = janela ? (janela->width() >= 820 ? 760 : std::max(320, janela->width() - 36)) : 760;
    const int altura = janela ? (janela->height() >= 760 ? 700 : janela->height() * 9 / 10) : 700;
    resize(largura, altura);
    // Needs _contagem and _grade, so it comes after the layout is built.
    _filtrar(QString());
}

// Rebuilds the count, the cells and _mostradas together, so the list of names always matches the
// cells on screen, in the same order.
void FichaDoServidorMcp::_filtrar(const QString& busca) {
    componentes::esvaziar(_grade);
    const tema::Cores& c = tema::atual().cores();
    _mostradas.clear();
    // Points into _c.ferramentas to avoid copying the tools; the pointers are used only within
    // this call, while that list stays unchanged.
    QList<const FerramentaMcp*> achadas;
    for (const FerramentaMcp& f : _c.ferramentas)
        if (ficha_do_servidor_mcp::ferramentaCorresponde(f, busca)) {
            achadas << &f;
            _mostradas << f.nome;
        }
    _contagem->setText(idioma::t(u"O que ele sabe fazer"_s) + u" ("_s + QString::number(achadas.size()) +
                       u')');
    if (achadas.isEmpty()) {
        QLabel* vazio =
            componentes::rotulo(idioma::t(u"Nenhuma ferramenta listada. O servidor pode estar desligado, "
                                          u"fora do ar, ou ainda não respondeu."_s),
                                "secundario");
        vazio->setObjectName(u"ficha-sem-ferramentas"_s);
        vazio->setWordWrap(true);
        vazio->setAlignment(Qt::AlignCenter);
        _grade->addWidget(vazio);
        _grade->addStretch(1);
        return;
    }
    // Takes the width of the parent's window, not of the sheet, with the same 760 limit as the
    // search field. It is read at each fill, so a resized window changes the columns only at the
    // next search.
    const QWidget* janela = parentWidget() ? parentWidget()->window() : nullptr;
    const int colunas = janela && janela->width() >= 760 ? 2 : 1;
    // Picked by position among the matches, not by tool: the fifth cell repeats the first colour,
    // and a tool can change colour as the search narrows.
    static const QColor cores[] = {QColor(0xFF2563EB), QColor(0xFF7C3AED), QColor(0xFF0D9488),
                                   QColor(0xFFD97706)};
    QHBoxLayout* linha = nullptr;
    for (qsizetype i = 0; i < achadas.size(); ++i) {
        const FerramentaMcp& f = *achadas[i];
        // With two columns and five matches, rows start at indexes 0, 2 and 4; with one column, at
        // every index.
        if (i % colunas == 0) {
            linha = new QHBoxLayout;
            linha->setSpacing(8);
            _grade->addLayout(linha);
        }
        auto* celula = new QFrame;
        celula->setObjectName(u"ferramenta"_s);
        // One height for all cells keeps the rows even whether or not a tool has a description.
        celula->setFixedHeight(84);
        celula->setStyleSheet(u"QFrame#ferramenta { border: 1px solid %1; border-radius: 10px; }"_s.arg(
            tema::css(c.contornoVariante)));
        auto* h = new QHBoxLayout(celula);
        h->addWidget(componentes::iconeFixo(u"ferramenta"_s, cores[i % 4], 18), 0, Qt::AlignTop);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(0);
        QLabel* titulo =
            componentes::textoSimples(f.tituloAmigavel(), tema::Papel::corpo, c.naSuperficie, true);
        titulo->setObjectName(u"mcp-ferramenta-titulo-"_s + f.nome);
        titulo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        textos->addWidget(titulo);
        QLabel* nomeTecnico = componentes::textoSimples(f.nome, tema::tamanhoDe(tema::Papel::legenda),
                                                        c.naSuperficieVariante, false, u"monospace"_s);
        nomeTecnico->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        textos->addWidget(nomeTecnico);
        if (const QString d = f.descricao.trimmed(); !d.isEmpty()) {
            QLabel* descricao = componentes::textoSimples(d, tema::Papel::legenda, c.naSuperficieVariante);
            descricao->setWordWrap(true);
            // Room for two lines of the label's font plus 2 pixels: a line spacing of 14 allows
            // 30. Longer descriptions are cut there, which keeps them inside the fixed cell.
            descricao->setMaximumHeight(descricao->fontMetrics().lineSpacing() * 2 + 2);
            descricao->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            textos->addWidget(descricao);
        }
        textos->addStretch(1);
        h->addLayout(textos, 1);
        linha->addWidget(celula, 1);
    }
    // Fills the empty half of an unfinished row: five matches in two columns leave a remainder of
    // 1, and without the stretch the last cell would take the full width. With one column the
    // remainder is 0.
    if (linha && achadas.size() % colunas != 0) linha->addStretch(1);
    // Takes the spare height, so that a few rows stay together at the top.
    _grade->addStretch(1);
}
