#include "ui/mensagem/tabela_da_conversa.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/fora_da_folha.h"
#include "ui/base/tema.h"
#include "ui/mensagem/bloco_de_codigo.h"
#include "ui/mensagem/texto_rico.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace tabela_da_conversa {

QList<double> pesosDasColunas(const QList<markdown::LinhaDaTabela>& linhas) {
    int colunas = 0;
    for (const auto& l : linhas)
        colunas = qMax(colunas, int(l.celulas.size()));
    QList<double> pesos(colunas, 1.0);
    for (int c = 0; c < colunas; ++c) {
        qsizetype maior = 0;
        for (const auto& l : linhas)
            if (c < l.celulas.size()) maior = qMax(maior, l.celulas.at(c).texto.trimmed().size());
        pesos[c] = qBound(1.0, double(maior) / 18.0, 3.5);
    }
    return pesos;
}

QString textoTabuladoDaTabela(const QList<markdown::LinhaDaTabela>& linhas) {
    static const QRegularExpression quebras(u"[\\t\\r\\n]+"_qs);
    QStringList saida;
    for (const auto& l : linhas) {
        QStringList campos;
        for (const auto& c : l.celulas)
            campos.append(c.texto.trimmed().replace(quebras, u" "_qs));
        saida.append(campos.join(u'\t'));
    }
    return saida.join(u'\n');
}

ArquivoVisualizavel arquivoDaTabelaParaTeste(const QList<markdown::LinhaDaTabela>& linhas) {
    ArquivoVisualizavel a;
    a.nome = u"tabela-da-conversa.tsv"_qs;
    a.tipoDeMidia = u"text/tab-separated-values"_qs;
    a.conteudo = textoTabuladoDaTabela(linhas);
    a.tamanho = a.conteudo.toUtf8().size();
    return a;
}

void _visualizarTabela(const QList<markdown::LinhaDaTabela>& linhas, const QString& conversaId,
                       VisualizadoresDeArquivo& visualizadores, AreaTrabalho& area) {
    visualizadores.definir(arquivoDaTabelaParaTeste(linhas), conversaId);
    area.mostrarPainelEm(Painel::arquivo);
}

QList<int> largurasDasColunas(const QList<int>& estiramentos, int largura, int menorColuna) {
    int soma = 0;
    for (int e : estiramentos)
        soma += e;
    if (estiramentos.isEmpty() || soma <= 0 || largura <= 0) return {};
    // Shared as a grid shares room to spare by its columns' stretches: in 1/256 pixel, each
    // column rounded and its remainder carried to the next.
    QList<int> r;
    const qint64 espaco = qint64(largura) * 256;
    qint64 acumulado = 0;
    for (int e : estiramentos) {
        acumulado += espaco * e / soma;
        const int w = int(acumulado / 256 + (acumulado % 256 >= 128 ? 1 : 0));
        acumulado -= qint64(w) * 256;
        // A column narrower than its cells would like is shared otherwise: no guess.
        if (w < menorColuna) return {};
        r.append(w);
    }
    return r;
}

} // namespace tabela_da_conversa

namespace {
// What a cell's text asks for before it has a width of its own: the 100 pixels every new child
// widget has.
constexpr int larguraDeUmTextoNovo = 100;

// The table's frame and its cells' lines and header shade, drawn in one pass: a style sheet
// per cell would make every cell and its text be styled again through its own sheet.
// The grid and its cells paint themselves (or hold a text that does): out of the sheet's reach.
class CelulaDaTabelaPintada : public QWidget {
public:
    using QWidget::QWidget;

protected:
    bool event(QEvent* evento) override { return tema::foraDaFolha(evento) || QWidget::event(evento); }
};

class GradeDaTabelaPintada : public QWidget {
public:
    using QWidget::QWidget;
    struct Celula {
        QWidget* widget;
        bool ultimaColuna, ultimaLinha, cabecalho;
    };
    QList<Celula> celulas;
    QColor borda;
    QColor sombra;

protected:
    bool event(QEvent* evento) override { return tema::foraDaFolha(evento) || QWidget::event(evento); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        for (const Celula& c : std::as_const(celulas)) {
            const QRect r = c.widget->geometry();
            if (c.cabecalho) p.fillRect(r, sombra);
            // Each cell's line on its right and below, but the last column's and row's.
            if (!c.ultimaColuna) p.fillRect(QRect(r.right(), r.top(), 1, r.height()), borda);
            if (!c.ultimaLinha)
                p.fillRect(QRect(r.left(), r.bottom(), r.width() - (c.ultimaColuna ? 0 : 1), 1), borda);
        }
        bloco_de_codigo::desenharCaixa(p, rect(), tema::raio::pequeno, Qt::transparent, borda);
    }
};
} // namespace

TabelaDaConversa::TabelaDaConversa(const QList<markdown::LinhaDaTabela>& linhas,
                                   const markdown::EstiloDoMarkdown& estilo, const QString& conversaId,
                                   const QList<markdown::TextoSemMatematica::Formula>& formulas, QWidget* pai)
    : QWidget(pai), _linhas(linhas) {
    QList<TextoRico::FormulaEmLinha> formulasDasCelulas;
    for (const auto& f : formulas)
        formulasDasCelulas.append({f.tex, f.exibida});
    setObjectName(u"tabela"_qs);
    _nLinhas = int(linhas.size());
    for (const auto& l : linhas)
        _colunas = qMax(_colunas, int(l.celulas.size()));
    setProperty("textoSimples", tabela_da_conversa::textoTabuladoDaTabela(linhas));
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(tema::espaco::xs);
    // Without cells the table is an empty box.
    if (_colunas == 0) return;
    const tema::Cores& c = tema::atual().cores();

    auto* topo = new QHBoxLayout();
    topo->addStretch();
    _visualizar = new QPushButton(recursos::iconeDaInterface(u"abrirFora"_qs, c.primaria),
                                  idioma::t(u"Visualizar"_qs), this);
    _visualizar->setObjectName(u"visualizar-tabela-chat"_qs);
    _visualizar->setFlat(true);
    _visualizar->setIconSize(QSize(14, 14));
    _visualizar->setCursor(Qt::PointingHandCursor);
    _visualizar->setFont(tema::atual().fonte(tema::Papel::legenda));
    _visualizar->setStyleSheet(u"QPushButton { color: "_qs + tema::css(c.primaria) +
                               u"; border: none; padding: 2px 6px; }"_qs);
    connect(_visualizar, &QPushButton::clicked, this,
            [this, conversaId] { tabela_da_conversa::_visualizarTabela(_linhas, conversaId); });
    topo->addWidget(_visualizar);
    coluna->addLayout(topo);

    auto* grade = new GradeDaTabelaPintada(this);
    grade->setObjectName(u"grade-da-tabela"_qs);
    grade->borda = c.contornoVariante;
    // The outline takes a pixel from what is inside, and one more stands inside it. (In the
    // layout's margins, not the grid's: a layout measuring the height its widget wants counts
    // the widget's own margins twice, and would lay the cells out wider than they get.)
    auto* g = new QGridLayout(grade);
    g->setContentsMargins(2, 2, 2, 2);
    g->setSpacing(0);
    QFont corpo = tema::atual().fonte(tema::Papel::corpo);
    corpo.setPixelSize(qRound(estilo.tamanhoDoCorpo * tema::atual().escalaTexto()));
    grade->sombra = c.naSuperficie;
    grade->sombra.setAlphaF(0.06);
    const QList<double> pesos = tabela_da_conversa::pesosDasColunas(linhas);
    QList<int> estiramentos;
    for (int col = 0; col < _colunas; ++col) {
        estiramentos.append(qRound(pesos.at(col) * 100));
        g->setColumnStretch(col, estiramentos.last());
    }
    const QMargins margensDaCelula(tema::espaco::p + 2, tema::espaco::xs + 2, tema::espaco::p + 2,
                                   tema::espaco::xs + 2);
    // The width each cell's text will get in a table as wide as its column announced, so the
    // texts are laid out once, at that width. With none (nothing announced, or a column that
    // would be narrower than its cells want) a cell announces nothing: the widths its texts
    // hint at share the columns, as they always did.
    const int larguraDaGrade = TextoRico::larguraPrevista() - g->contentsMargins().left() -
                               g->contentsMargins().right();
    const QList<int> larguras = tabela_da_conversa::largurasDasColunas(
        estiramentos, larguraDaGrade, margensDaCelula.left() + margensDaCelula.right() + 1 + larguraDeUmTextoNovo);
    for (int l = 0; l < linhas.size(); ++l) {
        const auto& linha = linhas.at(l);
        for (int col = 0; col < _colunas; ++col) {
            auto* celula = new CelulaDaTabelaPintada(grade);
            celula->setObjectName(u"celula"_qs);
            grade->celulas.append({celula, col == _colunas - 1, l == linhas.size() - 1, linha.cabecalho});
            auto* caixa = new QVBoxLayout(celula);
            // One text: no spacing to ask the style for.
            caixa->setSpacing(0);
            // The cell's lines take their pixel from its margins, on the right but in the last
            // column, and below but in the last row. (In the layout's margins, not the cell's:
            // a layout measuring the height its cell wants counts the cell's own margins twice,
            // and would lay the text out at a pixel wider than the one it gets.)
            caixa->setContentsMargins(margensDaCelula + QMargins(0, 0, col == _colunas - 1 ? 0 : 1,
                                                                 l == linhas.size() - 1 ? 0 : 1));
            if (col < linha.celulas.size()) {
                const auto& dado = linha.celulas.at(col);
                const TextoRico::LarguraPrevista larguraDoTexto(
                    larguras.isEmpty() ? 0
                                       : larguras.at(col) - margensDaCelula.left() - margensDaCelula.right() -
                                             (col == _colunas - 1 ? 0 : 1));
                auto* t = new TextoRico(celula);
                const QString alinhar = dado.alinhamento == Qt::AlignHCenter ? u"center"_qs
                                        : dado.alinhamento == Qt::AlignRight ? u"right"_qs
                                                                             : u"left"_qs;
                const QString html = linha.cabecalho ? u"<span style=\"font-weight:600;\">"_qs +
                                                           dado.html.trimmed() + u"</span>"_qs
                                                     : dado.html.trimmed();
                t->definir(u"<p align=\""_qs + alinhar + u"\" style=\"margin:0px;\">"_qs + html + u"</p>"_qs,
                           corpo, estilo.corDoTexto, formulasDasCelulas);
                connect(t, &TextoRico::linkAtivado, this, &TabelaDaConversa::linkAtivado);
                caixa->addWidget(t, 0, Qt::AlignVCenter);
            }
            g->addWidget(celula, l, col);
        }
    }
    coluna->addWidget(grade);
}

bool TabelaDaConversa::event(QEvent* evento) {
    return tema::foraDaFolha(evento) || QWidget::event(evento);
}

QString TabelaDaConversa::textoDaCelula(int linha, int coluna) const {
    if (linha < 0 || linha >= _linhas.size() || coluna < 0 || coluna >= _linhas.at(linha).celulas.size())
        return {};
    return _linhas.at(linha).celulas.at(coluna).texto;
}
