#include "ui/mensagem/markdown.h"

#include "core/texto/links_no_texto.h"
#include "ui/base/componentes.h"
#include "ui/base/fora_da_folha.h"
#include "ui/base/tema.h"
#include "ui/mensagem/texto_assentado.h"
#include "ui/mensagem/texto_rico.h"

#include <QScopeGuard>
#include <QVBoxLayout>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

namespace markdown {

namespace {

// Private-use marks around a formula's number; nothing a model writes uses them.
constexpr char16_t abreFormula = 0xE000;
constexpr char16_t fechaFormula = 0xE001;

QString marca(int indice) {
    return QChar(abreFormula) + QString::number(indice) + QChar(fechaFormula);
}

// The closing backtick run of exactly `n` backticks from `de`, or -1.
qsizetype fechoDeCrases(QStringView texto, qsizetype de, qsizetype n) {
    qsizetype i = de;
    while (i < texto.size()) {
        if (texto[i] != u'`') {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < texto.size() && texto[j] == u'`')
            ++j;
        if (j - i == n) return i;
        i = j;
    }
    return -1;
}

// Takes the math out of a stretch that holds no fenced code.
void separarTrecho(QStringView trecho, TextoSemMatematica& r) {
    qsizetype i = 0;
    const qsizetype n = trecho.size();
    const auto formula = [&](QStringView tex, bool exibida) {
        r.formulas.append({tex.trimmed().toString(), exibida});
        r.texto += marca(int(r.formulas.size()) - 1);
    };
    while (i < n) {
        const QChar c = trecho[i];
        if (c == u'`') {
            qsizetype j = i;
            while (j < n && trecho[j] == u'`')
                ++j;
            const qsizetype fecho = fechoDeCrases(trecho, j, j - i);
            const qsizetype ate = fecho < 0 ? j : fecho + (j - i);
            r.texto += trecho.mid(i, ate - i);
            i = ate;
            continue;
        }
        if (c == u'\\' && i + 1 < n) {
            const QChar d = trecho[i + 1];
            if (d == u'(' || d == u'[') {
                const QString fecho = d == u'(' ? u"\\)"_qs : u"\\]"_qs;
                const qsizetype f = trecho.indexOf(fecho, i + 2);
                if (f > i + 2 && !trecho.mid(i + 2, f - i - 2).trimmed().isEmpty()) {
                    formula(trecho.mid(i + 2, f - i - 2), d == u'[');
                    i = f + 2;
                    continue;
                }
            }
            r.texto += trecho.mid(i, 2);
            i += 2;
            continue;
        }
        if (c == u'$' && i + 1 < n && trecho[i + 1] == u'$') {
            const qsizetype f = trecho.indexOf(u"$$"_qs, i + 2);
            if (f > i + 2 && !trecho.mid(i + 2, f - i - 2).trimmed().isEmpty()) {
                formula(trecho.mid(i + 2, f - i - 2), true);
                i = f + 2;
                continue;
            }
            r.texto += u"$$"_qs;
            i += 2;
            continue;
        }
        if (c == u'$' && i + 1 < n && !trecho[i + 1].isSpace()) {
            // "$x$" on one line; a closer after a space or before a digit is a price.
            qsizetype f = i + 1;
            qsizetype achado = -1;
            while (f < n && trecho[f] != u'\n') {
                if (trecho[f] == u'\\') {
                    f += 2;
                    continue;
                }
                if (trecho[f] == u'$') {
                    const bool antesEspaco = trecho[f - 1].isSpace();
                    const bool depoisDigito = f + 1 < n && trecho[f + 1].isDigit();
                    if (!antesEspaco && !depoisDigito && f > i + 1) achado = f;
                    break;
                }
                ++f;
            }
            if (achado > 0) {
                formula(trecho.mid(i + 1, achado - i - 1), false);
                i = achado + 1;
                continue;
            }
        }
        r.texto += c;
        ++i;
    }
}

// The font of the text runs of a drawing in `estilo`.
QFont fonteDoCorpo(const EstiloDoMarkdown& estilo) {
    QFont f = tema::atual().fonte(tema::Papel::corpo);
    f.setPixelSize(qRound(estilo.tamanhoDoCorpo * tema::atual().escalaTexto()));
    return f;
}

struct No {
    cmark_node* no;
    QString tipo() const { return QString::fromUtf8(cmark_node_get_type_string(no)); }
    QString literal() const {
        const char* l = cmark_node_get_literal(no);
        return l ? QString::fromUtf8(l) : QString();
    }
};

} // namespace

TextoSemMatematica separarMatematica(const QString& texto) {
    // Without a dollar or a backslash there is no math to take out.
    if (!texto.contains(u'$') && !texto.contains(u'\\')) return {texto, {}};
    TextoSemMatematica r;
    r.texto.reserve(texto.size());
    std::optional<QString> cerca;
    qsizetype pos = 0;
    qsizetype inicioDoTrecho = 0;
    while (pos <= texto.size()) {
        qsizetype fim = texto.indexOf(u'\n', pos);
        const bool ultima = fim < 0;
        if (ultima) fim = texto.size();
        const QStringView linha = QStringView(texto).mid(pos, fim - pos);
        const auto marcador = texto_assentado::marcadorValidoDeCerca(linha, cerca);
        const bool dentroAntes = cerca.has_value();
        if (marcador) {
            if (!cerca)
                cerca = marcador;
            else if (marcador->at(0) == cerca->at(0) && marcador->size() >= cerca->size() &&
                     linha.trimmed() == QStringView(*marcador))
                cerca.reset();
        }
        if (dentroAntes || marcador) {
            // Code: the stretch before it is searched, the line kept as written.
            separarTrecho(QStringView(texto).mid(inicioDoTrecho, pos - inicioDoTrecho), r);
            r.texto += QStringView(texto).mid(pos, fim - pos + (ultima ? 0 : 1));
            inicioDoTrecho = fim + 1;
        }
        if (ultima) break;
        pos = fim + 1;
    }
    if (inicioDoTrecho < texto.size()) separarTrecho(QStringView(texto).mid(inicioDoTrecho), r);
    return r;
}

EstiloDoMarkdown EstiloDoMarkdown::daDensidade(bool compacta) {
    EstiloDoMarkdown e;
    if (compacta) {
        e.tamanhoDoCorpo = 14;
        e.alturaDaLinha = 1.38;
        e.alturaDaLinhaDoTitulo = 1.12;
        e.espacoAcimaDoTitulo = 7;
        e.espacoAbaixoDoTitulo = 3;
    }
    const tema::Cores& c = tema::atual().cores();
    e.corDoTexto = c.naSuperficie;
    e.corDeLink = c.primaria;
    return e;
}

// Walks the tree and fills the view: flow blocks go into the current rich-text run,
// the others close it and become widgets.
struct Desenhista {
    VistaMarkdown& vista;
    const EstiloDoMarkdown& estilo;
    const TextoSemMatematica& fonte;
    // The parts (one per block) of the current rich-text run.
    QStringList fluxo;
    QList<TextoRico::FormulaEmLinha> formulas;
    int dentroDeLink = 0;
    // Pieces of the current rich-text run, and whether a table cell is being drawn
    // (cells keep the fragments).
    TextoRico::Pecas pecas;
    int emCelula = 0;
    // Text runs of an earlier drawing, filled again in order instead of made anew, and its
    // other components (code blocks may show new code).
    QList<TextoRico*> reaproveitaveis;
    QList<QWidget*>* componentes = nullptr;
    // Where the next component goes in the column.
    int posto = 0;
    // The run kept open by a drawing that goes on from the blocks of the last one.
    TextoRico* continuacao = nullptr;
    // The line the text drawn starts on, and where that line and the last line whose start was
    // looked up start.
    qsizetype linhaBase = 0;
    qsizetype linhaAchada = 0;
    qsizetype inicioAchado = 0;
    int desenhados = 0;

    QString pxDoCorpo(double fator = 1.0) const {
        return QString::number(qRound(estilo.tamanhoDoCorpo * fator));
    }

    // Formula marks back to their TeX (inside code) or to pictures.
    QString comFormulas(const QString& texto, bool comoImagem) const {
        if (!texto.contains(QChar(abreFormula))) return comoImagem ? texto.toHtmlEscaped() : texto;
        QString r;
        qsizetype i = 0;
        while (i < texto.size()) {
            const qsizetype a = texto.indexOf(QChar(abreFormula), i);
            const qsizetype f = a < 0 ? -1 : texto.indexOf(QChar(fechaFormula), a);
            if (a < 0 || f < 0) {
                r += comoImagem ? texto.mid(i).toHtmlEscaped() : texto.mid(i);
                break;
            }
            r += comoImagem ? texto.mid(i, a - i).toHtmlEscaped() : texto.mid(i, a - i);
            bool ok = false;
            const int n = texto.mid(a + 1, f - a - 1).toInt(&ok);
            if (ok && n >= 0 && n < fonte.formulas.size()) {
                const auto& fm = fonte.formulas.at(n);
                if (comoImagem)
                    r += u"<img src=\"formula:"_qs + QString::number(n) +
                         u"\" style=\"vertical-align: middle;\">"_qs;
                else
                    r += fm.exibida ? u"$$"_qs + fm.tex + u"$$"_qs : u"\\("_qs + fm.tex + u"\\)"_qs;
            }
            i = f + 1;
        }
        return r;
    }

    QString textoDe(cmark_node* no) const {
        QString r;
        for (cmark_node* f = cmark_node_first_child(no); f; f = cmark_node_next(f)) {
            const auto t = cmark_node_get_type(f);
            if (t == CMARK_NODE_TEXT || t == CMARK_NODE_CODE || t == CMARK_NODE_HTML_INLINE)
                r += comFormulas(No{f}.literal(), false);
            else if (t == CMARK_NODE_SOFTBREAK || t == CMARK_NODE_LINEBREAK)
                r += u' ';
            else
                r += textoDe(f);
        }
        return r;
    }

    // One link through the link hook, numbered for activation.
    QString ancora(const QString& visivel, const QString& htmlVisivel, const QString& destino,
                   const QString& titulo) {
        LinkNaLinha l = vista._ganchos.link ? vista._ganchos.link(visivel, htmlVisivel, destino)
                                            : LinkNaLinha{htmlVisivel, u"link"_qs};
        const int indice = int(vista._links.size());
        vista._links.append({visivel, destino, l.tipo});
        vista._titulosDosLinks.append(titulo);
        QString corpo = l.html;
        if (l.peca && emCelula == 0) {
            corpo = u"<img src=\"peca:"_qs + QString::number(pecas.size()) + u"\">"_qs;
            pecas.append(l.peca);
        }
        return u"<a href=\"#l"_qs + QString::number(indice) + u"\" style=\"text-decoration:none; color:"_qs +
               tema::css(estilo.corDeLink) + u";\">"_qs + corpo + u"</a>"_qs;
    }

    // Bare web addresses in running text become links like any markdown link, without
    // the punctuation that follows them.
    QString comUrlsCrus(const QString& texto) {
        QString r;
        qsizetype ultimo = 0;
        auto it = links_no_texto::padraoDoUrlCru().globalMatch(texto);
        while (it.hasNext()) {
            const auto m = it.next();
            QString achado = m.captured();
            // A formula's mark is never part of an address.
            const qsizetype marca = achado.indexOf(QChar(abreFormula));
            if (marca >= 0) achado.truncate(marca);
            const auto [link, sufixo] = links_no_texto::separarSufixoDoLink(achado);
            r += comFormulas(texto.mid(ultimo, m.capturedStart() - ultimo), true);
            ultimo = m.capturedStart() + achado.size();
            if (link.isEmpty()) {
                r += achado.toHtmlEscaped();
                continue;
            }
            r += ancora(link, link.toHtmlEscaped(), link, QString()) + sufixo.toHtmlEscaped();
        }
        r += comFormulas(texto.mid(ultimo), true);
        return r;
    }

    QString inline_(cmark_node* no) {
        QString r;
        for (cmark_node* f = cmark_node_first_child(no); f; f = cmark_node_next(f)) {
            const No n{f};
            switch (cmark_node_get_type(f)) {
            case CMARK_NODE_TEXT:
                r += dentroDeLink > 0 ? comFormulas(n.literal(), true) : comUrlsCrus(n.literal());
                break;
            case CMARK_NODE_SOFTBREAK:
                r += u' ';
                break;
            case CMARK_NODE_LINEBREAK:
                r += u"<br>"_qs;
                break;
            case CMARK_NODE_CODE: {
                const QString codigo = comFormulas(n.literal(), false);
                r += vista._ganchos.codigoEmLinha ? vista._ganchos.codigoEmLinha(codigo)
                                                  : u"<code>"_qs + codigo.toHtmlEscaped() + u"</code>"_qs;
                break;
            }
            case CMARK_NODE_HTML_INLINE:
                // Markup from a model is shown, never interpreted.
                r += n.literal().toHtmlEscaped();
                break;
            case CMARK_NODE_EMPH:
                r += u"<i>"_qs + inline_(f) + u"</i>"_qs;
                break;
            case CMARK_NODE_STRONG:
                r += u"<b>"_qs + inline_(f) + u"</b>"_qs;
                break;
            case CMARK_NODE_LINK: {
                ++dentroDeLink;
                const QString htmlVisivel = inline_(f);
                --dentroDeLink;
                r += ancora(textoDe(f), htmlVisivel, QString::fromUtf8(cmark_node_get_url(f)),
                            QString::fromUtf8(cmark_node_get_title(f)));
                break;
            }
            case CMARK_NODE_IMAGE: {
                // Images inside a line of text show as their description; whole-line
                // images become components of their own (see paragrafo).
                const QString alt = textoDe(f);
                r += u"<i>["_qs + (alt.isEmpty() ? u"imagem"_qs : alt).toHtmlEscaped() + u"]</i>"_qs;
                break;
            }
            default:
                if (n.tipo() == u"strikethrough")
                    r += u"<s>"_qs + inline_(f) + u"</s>"_qs;
                else
                    r += inline_(f);
            }
        }
        return r;
    }

    QString estiloDoParagrafo(int abaixo) const {
        return u"margin-top:0px; margin-bottom:"_qs + QString::number(abaixo) + u"px; line-height:"_qs +
               QString::number(qRound(estilo.alturaDaLinha * 100)) + u"%;"_qs;
    }

    // Blocks that can live inside a rich-text run (also nested in lists and quotes).
    QString blocoHtml(cmark_node* no, bool apertado) {
        const No n{no};
        const int abaixo = apertado ? 2 : qRound(estilo.tamanhoDoCorpo * 0.6);
        switch (cmark_node_get_type(no)) {
        case CMARK_NODE_PARAGRAPH: {
            const QString conteudo = inline_(no);
            if (apertado) return conteudo;
            return u"<p style=\""_qs + estiloDoParagrafo(abaixo) + u"\">"_qs + conteudo + u"</p>"_qs;
        }
        case CMARK_NODE_HEADING: {
            const int nivel = cmark_node_get_heading_level(no);
            static constexpr double fatores[] = {1.6, 1.35, 1.2, 1.07, 1.0, 0.93};
            const double fator = fatores[qBound(1, nivel, 6) - 1];
            return u"<p style=\"margin-top:"_qs + QString::number(estilo.espacoAcimaDoTitulo) +
                   u"px; margin-bottom:"_qs + QString::number(estilo.espacoAbaixoDoTitulo) +
                   u"px; line-height:"_qs + QString::number(qRound(estilo.alturaDaLinhaDoTitulo * 100)) +
                   u"%;\"><span style=\"font-size:"_qs + pxDoCorpo(fator) + u"px; font-weight:"_qs +
                   QString::number(estilo.pesoDoTitulo) + u";\">"_qs + inline_(no) + u"</span></p>"_qs;
        }
        case CMARK_NODE_LIST: {
            const bool ordenada = cmark_node_get_list_type(no) == CMARK_ORDERED_LIST;
            const bool justa = cmark_node_get_list_tight(no);
            QString r = ordenada ? u"<ol style=\"margin-top:0px; margin-bottom:"_qs
                                 : u"<ul style=\"margin-top:0px; margin-bottom:"_qs;
            r += QString::number(abaixo) + u"px;\">"_qs;
            for (cmark_node* item = cmark_node_first_child(no); item; item = cmark_node_next(item)) {
                QString marca;
                if (No{item}.tipo() == u"tasklist")
                    marca = cmark_gfm_extensions_get_tasklist_item_checked(item) ? u"☑ "_qs : u"☐ "_qs;
                r += u"<li style=\""_qs + estiloDoParagrafo(justa ? 2 : abaixo) + u"\">"_qs + marca;
                for (cmark_node* f = cmark_node_first_child(item); f; f = cmark_node_next(f))
                    r += blocoHtml(f, justa && cmark_node_get_type(f) == CMARK_NODE_PARAGRAPH);
                r += u"</li>"_qs;
            }
            return r + (ordenada ? u"</ol>"_qs : u"</ul>"_qs);
        }
        case CMARK_NODE_BLOCK_QUOTE: {
            QString r = u"<blockquote style=\"margin-left:14px; margin-top:0px; margin-bottom:"_qs +
                        QString::number(abaixo) + u"px; color:"_qs +
                        tema::css(tema::atual().cores().naSuperficieVariante) + u";\">"_qs;
            for (cmark_node* f = cmark_node_first_child(no); f; f = cmark_node_next(f))
                r += blocoHtml(f, false);
            return r + u"</blockquote>"_qs;
        }
        case CMARK_NODE_THEMATIC_BREAK:
            return u"<hr>"_qs;
        case CMARK_NODE_CODE_BLOCK:
        case CMARK_NODE_HTML_BLOCK: {
            // Nested code (in a list or a quote) stays inside the run, in a fixed-pitch font.
            return u"<pre style=\"margin-top:0px; margin-bottom:"_qs + QString::number(abaixo) +
                   u"px;\">"_qs + comFormulas(n.literal(), false).toHtmlEscaped() + u"</pre>"_qs;
        }
        default:
            if (n.tipo() == u"table") return tabelaComoTexto(no);
            return inline_(no);
        }
    }

    QString tabelaComoTexto(cmark_node* no) {
        QString r = u"<table cellpadding=\"4\">"_qs;
        for (const auto& linha : linhasDaTabela(no)) {
            r += u"<tr>"_qs;
            for (const auto& c : linha.celulas)
                r += (linha.cabecalho ? u"<th>"_qs : u"<td>"_qs) + c.html +
                     (linha.cabecalho ? u"</th>"_qs : u"</td>"_qs);
            r += u"</tr>"_qs;
        }
        return r + u"</table>"_qs;
    }

    QList<LinhaDaTabela> linhasDaTabela(cmark_node* no) {
        ++emCelula;
        const auto fim = qScopeGuard([this] { --emCelula; });
        QList<LinhaDaTabela> linhas;
        const uint16_t colunas = cmark_gfm_extensions_get_table_columns(no);
        const uint8_t* alinhamentos = cmark_gfm_extensions_get_table_alignments(no);
        for (cmark_node* l = cmark_node_first_child(no); l; l = cmark_node_next(l)) {
            LinhaDaTabela linha;
            linha.cabecalho = No{l}.tipo() == u"table_header";
            int i = 0;
            for (cmark_node* c = cmark_node_first_child(l); c; c = cmark_node_next(c), ++i) {
                CelulaDaTabela celula;
                celula.html = inline_(c);
                celula.texto = textoDe(c);
                const uint8_t a = (alinhamentos && i < colunas) ? alinhamentos[i] : 0;
                celula.alinhamento = a == 'c' ? Qt::AlignHCenter : a == 'r' ? Qt::AlignRight : Qt::AlignLeft;
                linha.celulas.append(celula);
            }
            linhas.append(linha);
        }
        return linhas;
    }

    void fecharFluxo() {
        if (fluxo.isEmpty()) return;
        TextoRico* texto = continuacao                 ? std::exchange(continuacao, nullptr)
                           : reaproveitaveis.isEmpty() ? nullptr
                                                       : reaproveitaveis.takeFirst();
        if (!texto) {
            texto = new TextoRico(&vista);
            QObject::connect(texto, &TextoRico::linkAtivado, &vista, [v = &vista](const QString& ancora) {
                if (ancora.startsWith(u"#l"_qs)) v->ativarLink(ancora.mid(2).toInt());
            });
        }
        texto->definirPorPartes(fluxo, fonteDoCorpo(estilo), estilo.corDoTexto, formulas, std::exchange(pecas, {}));
        colocar(texto);
        fluxo.clear();
    }

    void widget(QWidget* w) {
        if (!w) return;
        fecharFluxo();
        colocar(w);
    }

    // Puts the next component of the drawing in its place in the column. One already there (a
    // view drawn again in place) stays: the column is not laid out again for it.
    void colocar(QWidget* w) {
        QVBoxLayout* c = vista._coluna;
        if (posto < c->count() && c->itemAt(posto)->widget() == w) {
            ++posto;
            return;
        }
        c->removeWidget(w);
        c->insertWidget(posto++, w);
        // A widget a layout on screen takes is shown by Qt in a later turn of the loop, after
        // the frame this drawing is laid out for: that frame would lack it, and its showing
        // would lay every level up to the list out again for one more frame. Shown now, it
        // is laid out with the rest.
        if (vista.isVisible() && !(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))) w->show();
    }

    // A paragraph made only of images (and spaces) becomes image components; a paragraph
    // that is one display formula is centred.
    bool paragrafoEspecial(cmark_node* no) {
        bool soImagens = true;
        bool algumaImagem = false;
        for (cmark_node* f = cmark_node_first_child(no); f; f = cmark_node_next(f)) {
            const auto t = cmark_node_get_type(f);
            if (t == CMARK_NODE_IMAGE)
                algumaImagem = true;
            else if (!(t == CMARK_NODE_SOFTBREAK ||
                       (t == CMARK_NODE_TEXT && No{f}.literal().trimmed().isEmpty())))
                soImagens = false;
        }
        if (algumaImagem && soImagens && vista._ganchos.imagem) {
            for (cmark_node* f = cmark_node_first_child(no); f; f = cmark_node_next(f))
                if (cmark_node_get_type(f) == CMARK_NODE_IMAGE)
                    widget(vista._ganchos.imagem(QString::fromUtf8(cmark_node_get_url(f)), &vista));
            return true;
        }
        cmark_node* unico = cmark_node_first_child(no);
        if (unico && !cmark_node_next(unico) && cmark_node_get_type(unico) == CMARK_NODE_TEXT) {
            const QString t = No{unico}.literal().trimmed();
            if (t.size() >= 3 && t.front() == QChar(abreFormula) && t.back() == QChar(fechaFormula) &&
                t.count(QChar(abreFormula)) == 1) {
                const int n = t.mid(1, t.size() - 2).toInt();
                if (n >= 0 && n < fonte.formulas.size() && fonte.formulas.at(n).exibida) {
                    fluxo.append(u"<p align=\"center\" style=\""_qs +
                                 estiloDoParagrafo(qRound(estilo.tamanhoDoCorpo * 0.6)) + u"\">"_qs +
                                 comFormulas(t, true) + u"</p>"_qs);
                    return true;
                }
            }
        }
        return false;
    }

    // Where a line of the text drawn starts (lines are looked up in order).
    qsizetype inicioDaLinha(qsizetype linha) {
        while (linhaAchada < linha) {
            const qsizetype fim = fonte.texto.indexOf(u'\n', inicioAchado);
            if (fim < 0) break;
            inicioAchado = fim + 1;
            ++linhaAchada;
        }
        return inicioAchado;
    }

    // Whether a top-level block ends in a paragraph drawn in the run (alone, or the last of a
    // list or a quote) whose last inline is plain text: words that go on that text go on it.
    static bool terminaEmTexto(cmark_node* no) {
        while (no) {
            const auto t = cmark_node_get_type(no);
            if (t != CMARK_NODE_LIST && t != CMARK_NODE_ITEM && t != CMARK_NODE_BLOCK_QUOTE) break;
            no = cmark_node_last_child(no);
        }
        if (!no || cmark_node_get_type(no) != CMARK_NODE_PARAGRAPH) return false;
        const cmark_node* ultimo = cmark_node_last_child(no);
        return ultimo && cmark_node_get_type(const_cast<cmark_node*>(ultimo)) == CMARK_NODE_TEXT;
    }

    // What the drawing holds once a top-level block is drawn, for a later drawing that keeps it.
    void anotar(cmark_node* no) {
        ++desenhados;
        VistaMarkdown::BlocoDesenhado b;
        b.linha = linhaBase + qMax(1, cmark_node_get_start_line(no)) - 1;
        b.inicio = inicioDaLinha(b.linha);
        b.links = vista._links.size();
        b.posto = posto;
        b.emTexto = !fluxo.isEmpty();
        b.partes = fluxo.size();
        b.pecas = pecas.size();
        b.fimEmTexto = terminaEmTexto(no);
        // Blocks begin on lines of their own, one after another: a drawing that would cut the text
        // anywhere else draws everything again.
        if (linhaAchada != b.linha ||
            (!vista._blocos.isEmpty() && vista._blocos.constLast().linha >= b.linha))
            vista._blocosSeguros = false;
        vista._blocos.append(b);
    }

    void documento(cmark_node* raiz) {
        for (cmark_node* no = cmark_node_first_child(raiz); no; no = cmark_node_next(no)) {
            desenharBloco(no);
            anotar(no);
        }
        fecharFluxo();
    }

    void desenharBloco(cmark_node* no) {
        {
            const No n{no};
            const auto t = cmark_node_get_type(no);
            if (t == CMARK_NODE_CODE_BLOCK) {
                const QString info = QString::fromUtf8(cmark_node_get_fence_info(no)).trimmed();
                // While an answer streams in, a text that ends on the opening fence line holds
                // only part of the language's name ("pyt"): the block has no language yet.
                int comprimento = 0, recuo = 0;
                char marca = 0;
                const bool infoIncompleta = cmark_node_get_fenced(no, &comprimento, &recuo, &marca) &&
                                            !cmark_node_next(no) && n.literal().isEmpty() &&
                                            !fonte.texto.endsWith(u'\n');
                const QString linguagem = infoIncompleta ? QString() : info.section(u' ', 0, 0);
                QString codigo = comFormulas(n.literal(), false);
                if (codigo.endsWith(u'\n')) codigo.chop(1);
                if (componentes && !componentes->isEmpty() && vista._ganchos.reaproveitarBlocoDeCodigo &&
                    vista._ganchos.reaproveitarBlocoDeCodigo(componentes->first(), linguagem, codigo))
                    widget(componentes->takeFirst());
                else if (vista._ganchos.blocoDeCodigo)
                    widget(vista._ganchos.blocoDeCodigo(linguagem, codigo, &vista));
                else
                    fluxo.append(blocoHtml(no, false));
            } else if (n.tipo() == u"table" && vista._ganchos.tabela) {
                widget(vista._ganchos.tabela(linhasDaTabela(no), fonte.formulas, &vista));
            } else if (t == CMARK_NODE_PARAGRAPH && paragrafoEspecial(no)) {
                return;
            } else {
                fluxo.append(blocoHtml(no, false));
            }
        }
    }
};

namespace {
// The column of a drawing, laid out at the height its parts take at its width when it is given
// less: Qt lays out the column a part is shown in at the height the column has before the
// levels above it give it its new one, and so does a pass that lays a row out from the inside.
// Squeezed to fit, its tallest text would be made shorter and then given its height back, each
// size painting it whole again; laid out whole, it keeps its size, and what does not fit yet
// lies below the column's edge until the column grows.
class ColunaDoMarkdown final : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    void setGeometry(const QRect& r) override {
        const int altura = hasHeightForWidth() ? heightForWidth(r.width()) : r.height();
        QVBoxLayout::setGeometry(altura > r.height() ? QRect(r.topLeft(), QSize(r.width(), altura)) : r);
    }
};
} // namespace

VistaMarkdown::VistaMarkdown(const QString& texto, const EstiloDoMarkdown& estilo, GanchosDoMarkdown ganchos,
                             QWidget* pai)
    : QWidget(pai), _ganchos(std::move(ganchos)) {
    // Draws nothing of its own: grown, only what comes into its new part is painted.
    setAttribute(Qt::WA_StaticContents);
    _coluna = new ColunaDoMarkdown(this);
    _coluna->setContentsMargins(0, 0, 0, 0);
    _coluna->setSpacing(qRound(estilo.tamanhoDoCorpo * 0.6));
    _desenhar(separarMatematica(texto), estilo, {});
    _lembrarFonte(texto);
}

namespace {
// What a drawing's look depends on besides its text. Asked several times on every reveal step
// of a streaming tail with the same style and theme: the last one made is kept for those.
QString assinaturaDoEstiloDoMarkdown(const EstiloDoMarkdown& e) {
    const tema::Tema& t = tema::atual();
    struct Feita {
        EstiloDoMarkdown estilo;
        bool escuro = false;
        double escala = 0;
        QColor variante;
        QString assinatura;
    };
    static Feita feita;
    const QColor& variante = t.cores().naSuperficieVariante;
    const EstiloDoMarkdown& f = feita.estilo;
    if (!feita.assinatura.isEmpty() && f.tamanhoDoCorpo == e.tamanhoDoCorpo &&
        f.alturaDaLinha == e.alturaDaLinha && f.pesoDoTitulo == e.pesoDoTitulo &&
        f.alturaDaLinhaDoTitulo == e.alturaDaLinhaDoTitulo &&
        f.espacoAcimaDoTitulo == e.espacoAcimaDoTitulo && f.espacoAbaixoDoTitulo == e.espacoAbaixoDoTitulo &&
        f.corDoTexto == e.corDoTexto && f.corDeLink == e.corDeLink && feita.escuro == t.escuro() &&
        feita.escala == t.escalaTexto() && feita.variante == variante)
        return feita.assinatura;
    feita = {e, t.escuro(), t.escalaTexto(), variante, {}};
    feita.assinatura = QStringList{QString::number(e.tamanhoDoCorpo),
                                   QString::number(e.alturaDaLinha),
                                   QString::number(e.pesoDoTitulo),
                                   QString::number(e.alturaDaLinhaDoTitulo),
                                   QString::number(e.espacoAcimaDoTitulo),
                                   QString::number(e.espacoAbaixoDoTitulo),
                                   e.corDoTexto.name(QColor::HexArgb),
                                   e.corDeLink.name(QColor::HexArgb),
                                   QString::number(t.escuro()),
                                   QString::number(t.escalaTexto()),
                                   variante.name(QColor::HexArgb)}
                           .join(u'\x1f');
    return feita.assinatura;
}
} // namespace

qsizetype VistaMarkdown::_primeiroQuePodeMudar(const TextoSemMatematica& semMatematica,
                                               const EstiloDoMarkdown& estilo) const {
    const qsizetype n = _blocos.size();
    if (n < 2 || !_blocosSeguros || assinaturaDoEstiloDoMarkdown(estilo) != _estiloDesenhado) return 0;
    // A link reference defined anywhere changes the blocks before it; lines are told apart by
    // their line feeds alone.
    if (semMatematica.texto.contains(u"]:"_qs) || semMatematica.texto.contains(u'\r')) return 0;
    const QString& antes = _desenhado.texto;
    // The blocks before the last one were closed by the lines that followed them and stay as they
    // are while the text only grows, but the text drawn may end in the middle of its last line:
    // a block begun there ("#", "```", "<div") may yet turn out to be the line before going on
    // ("#x"), unless a blank line stands between them.
    qsizetype primeiro = n - 1;
    const BlocoDesenhado& ultimo = _blocos.at(n - 1);
    if (ultimo.inicio < 1) return 0;
    if (antes.indexOf(u'\n', ultimo.inicio) < 0) {
        const qsizetype inicioAnterior =
            ultimo.inicio >= 2 ? antes.lastIndexOf(u'\n', ultimo.inicio - 2) + 1 : 0;
        if (!QStringView(antes).mid(inicioAnterior, ultimo.inicio - 1 - inicioAnterior).trimmed().isEmpty())
            --primeiro;
    }
    if (primeiro < 1) return 0;
    // All of that holds for a text that goes on from the one drawn, as the parser reads it (math
    // taken out: a delimiter closed further on takes text before it into a formula), with the
    // same formulas.
    if (!semMatematica.texto.startsWith(antes) || semMatematica.formulas.size() < _desenhado.formulas.size())
        return 0;
    for (qsizetype i = 0; i < _desenhado.formulas.size(); ++i)
        if (semMatematica.formulas.at(i).tex != _desenhado.formulas.at(i).tex ||
            semMatematica.formulas.at(i).exibida != _desenhado.formulas.at(i).exibida)
            return 0;
    return primeiro;
}

void VistaMarkdown::_lembrarFonte(const QString& texto) {
    _fonte = texto;
    _semReferencias = !texto.contains(u"]:"_qs) && !texto.contains(u'\r');
}

namespace {
// A character that, written after another such inside a paragraph, stands for itself and
// changes nothing before it: no markup begins with it, it closes none, it is no entity's end
// and it makes no address of the word it goes on.
bool letraSimples(QChar c) {
    if (c.isLetter() || c.isDigit()) return c.category() != QChar::Other_PrivateUse;
    return c == u',' || c == u'.' || c == u'?' || c == u'%' || c == u'\'' || c == u'"';
}
} // namespace

bool VistaMarkdown::_acrescentarPalavras(const QString& texto, const EstiloDoMarkdown& estilo) {
    if (_blocos.isEmpty() || !_blocos.constLast().fimEmTexto || !_blocos.constLast().emTexto || !_semReferencias ||
        texto.size() <= _fonte.size() || !texto.startsWith(_fonte))
        return false;
    TextoRico* run = qobject_cast<TextoRico*>(_coluna->count() > 0 ? _coluna->itemAt(_coluna->count() - 1)->widget()
                                                                   : nullptr);
    if (!run) return false;
    // The text drawn ends on its last paragraph's last line with a letter, a digit or plain
    // punctuation (a space after it at most, which the paragraph does not show): what follows
    // goes on that word.
    const qsizetype inicioDaLinha = _fonte.lastIndexOf(u'\n') + 1;
    qsizetype fim = _fonte.size();
    while (fim > inicioDaLinha && _fonte.at(fim - 1) == u' ')
        --fim;
    if (fim == inicioDaLinha || _fonte.size() - fim > 1) return false;
    if (!letraSimples(_fonte.at(fim - 1))) return false;
    // A line of digits alone may yet be an ordered list's marker.
    bool temLetra = false;
    for (qsizetype i = inicioDaLinha; i < fim && !temLetra; ++i)
        temLetra = _fonte.at(i).isLetter();
    if (!temLetra) return false;
    // A word that is an address grows with what follows it.
    const qsizetype inicioDaPalavra = qMax(inicioDaLinha, _fonte.lastIndexOf(u' ', fim - 1) + 1);
    if (QStringView(_fonte).mid(inicioDaPalavra, fim - inicioDaPalavra).contains(u"://"_qs)) return false;
    // Words and single spaces; a space the text ends on waits for the word after it.
    QString escrito;
    bool espaco = _fonte.size() > fim;
    for (const QChar c : QStringView(texto).mid(_fonte.size())) {
        if (c == u' ') {
            if (espaco) return false;
            espaco = true;
            continue;
        }
        if (!letraSimples(c)) return false;
        if (espaco) escrito += u' ';
        espaco = false;
        escrito += c;
    }
    if (assinaturaDoEstiloDoMarkdown(estilo) != _estiloDesenhado) return false;
    if (!run->acrescentarTexto(escrito)) return false;
    // Math is taken out of what came before: the words have none.
    _desenhado.texto += QStringView(texto).mid(_fonte.size());
    _fonte = texto;
    _blocosDesenhados = 0;
    return true;
}

bool VistaMarkdown::_cortarNoBloco(const QString& texto, const EstiloDoMarkdown& estilo) {
    if (_blocos.size() < 2 || !_blocosSeguros || !_semReferencias || texto.size() >= _fonte.size() ||
        !_fonte.startsWith(texto))
        return false;
    const TextoSemMatematica semMatematica = separarMatematica(texto);
    const qsizetype corte = semMatematica.texto.size();
    qsizetype k = 1;
    while (k < _blocos.size() && _blocos.at(k).inicio < corte)
        ++k;
    if (k >= _blocos.size() || _blocos.at(k).inicio != corte) return false;
    // What is kept was read with the same formulas.
    if (!_desenhado.texto.startsWith(semMatematica.texto) || semMatematica.formulas.size() > _desenhado.formulas.size())
        return false;
    for (qsizetype i = 0; i < semMatematica.formulas.size(); ++i)
        if (semMatematica.formulas.at(i).tex != _desenhado.formulas.at(i).tex ||
            semMatematica.formulas.at(i).exibida != _desenhado.formulas.at(i).exibida)
            return false;
    if (assinaturaDoEstiloDoMarkdown(estilo) != _estiloDesenhado) return false;
    const BlocoDesenhado& ultimo = _blocos.at(k - 1);
    TextoRico* run = nullptr;
    if (ultimo.emTexto) {
        run = ultimo.posto < _coluna->count() ? qobject_cast<TextoRico*>(_coluna->itemAt(ultimo.posto)->widget())
                                              : nullptr;
        if (!run || run->partes().size() < ultimo.partes || run->pecas().size() < ultimo.pecas) return false;
    }
    // The run the last kept block is in keeps its parts up to that block; everything after goes.
    if (run) {
        QList<TextoRico::FormulaEmLinha> formulas;
        for (const auto& f : semMatematica.formulas)
            formulas.append({f.tex, f.exibida});
        run->definirPorPartes(run->partes().mid(0, ultimo.partes), fonteDoCorpo(estilo), estilo.corDoTexto,
                              std::move(formulas), run->pecas().mid(0, ultimo.pecas));
    }
    for (int i = _coluna->count() - 1; i >= ultimo.posto + (run ? 1 : 0); --i) {
        QWidget* w = _coluna->itemAt(i)->widget();
        if (!w) continue;
        _coluna->removeWidget(w);
        componentes::tirarDaTela(w);
    }
    _links.resize(ultimo.links);
    _titulosDosLinks.resize(ultimo.links);
    _blocos.resize(k);
    _desenhado = semMatematica;
    _lembrarFonte(texto);
    _blocosDesenhados = 0;
    return true;
}

void VistaMarkdown::redefinir(const QString& texto, const EstiloDoMarkdown& estilo, bool inteiro) {
    if (!inteiro && (_acrescentarPalavras(texto, estilo) || _cortarNoBloco(texto, estilo))) return;
    _lembrarFonte(texto);
    const TextoSemMatematica semMatematica = separarMatematica(texto);
    qsizetype mantidos = inteiro ? 0 : _primeiroQuePodeMudar(semMatematica, estilo);
    if (mantidos > 0) {
        const BlocoDesenhado& ultimo = _blocos.at(mantidos - 1);
        if (ultimo.emTexto && (ultimo.posto >= _coluna->count() ||
                               !qobject_cast<TextoRico*>(_coluna->itemAt(ultimo.posto)->widget())))
            mantidos = 0;
    }
    // What the kept blocks show stays in the column: the components after them, and the text
    // runs after them (the run the last kept block is in goes on), are drawn again.
    int deixados = 0;
    if (mantidos > 0) {
        const BlocoDesenhado& ultimo = _blocos.at(mantidos - 1);
        deixados = ultimo.posto + (ultimo.emTexto ? 1 : 0);
        _links.resize(ultimo.links);
        _titulosDosLinks.resize(ultimo.links);
    } else {
        _links.clear();
        _titulosDosLinks.clear();
    }
    // The components stay in the column while it is drawn again: those drawn in the same
    // place keep it, so a tail that only grew does not lay its column out again.
    QList<TextoRico*> textos;
    QList<QWidget*> outros;
    for (int i = deixados; i < _coluna->count(); ++i) {
        QWidget* w = _coluna->itemAt(i)->widget();
        if (auto* t = qobject_cast<TextoRico*>(w))
            textos.append(t);
        else if (w)
            outros.append(w);
    }
    if (const int espaco = qRound(estilo.tamanhoDoCorpo * 0.6); espaco != _coluna->spacing())
        _coluna->setSpacing(espaco);
    const QList<TextoRico*> sobras = _desenhar(semMatematica, estilo, std::move(textos), &outros, mantidos);
    for (TextoRico* t : sobras) {
        _coluna->removeWidget(t);
        componentes::tirarDaTela(t);
    }
    for (QWidget* w : std::as_const(outros)) {
        _coluna->removeWidget(w);
        componentes::tirarDaTela(w);
    }
}

QList<TextoRico*> VistaMarkdown::_desenhar(const TextoSemMatematica& semMatematica,
                                           const EstiloDoMarkdown& estilo, QList<TextoRico*> reaproveitaveis,
                                           QList<QWidget*>* componentes, qsizetype mantidos) {
    cmark_gfm_core_extensions_ensure_registered();
    Desenhista d{*this, estilo, semMatematica, {}, {}, 0};
    qsizetype corte = 0;
    if (mantidos > 0) {
        // Only the text from the first block drawn again is read: the blocks before it are kept.
        const BlocoDesenhado& ultimo = _blocos.at(mantidos - 1);
        corte = _blocos.at(mantidos).inicio;
        d.linhaBase = d.linhaAchada = _blocos.at(mantidos).linha;
        d.inicioAchado = corte;
        d.posto = ultimo.posto;
        if (ultimo.emTexto) {
            d.continuacao = qobject_cast<TextoRico*>(_coluna->itemAt(ultimo.posto)->widget());
            d.fluxo = d.continuacao->partes().mid(0, ultimo.partes);
            d.pecas = d.continuacao->pecas().mid(0, ultimo.pecas);
        }
        _blocos.resize(mantidos);
    } else {
        _blocos.clear();
        _blocosSeguros = true;
    }
    const QByteArray utf8 = QStringView(semMatematica.texto).mid(corte).toUtf8();
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT);
    for (const char* nome : {"table", "strikethrough", "tasklist"})
        if (cmark_syntax_extension* e = cmark_find_syntax_extension(nome))
            cmark_parser_attach_syntax_extension(parser, e);
    cmark_parser_feed(parser, utf8.constData(), size_t(utf8.size()));
    cmark_node* raiz = cmark_parser_finish(parser);
    // Adjacent text pieces become one, so a bare address is seen whole.
    cmark_consolidate_text_nodes(raiz);

    d.reaproveitaveis = std::move(reaproveitaveis);
    d.componentes = componentes;
    for (const auto& f : semMatematica.formulas)
        d.formulas.append({f.tex, f.exibida});
    d.documento(raiz);

    cmark_node_free(raiz);
    cmark_parser_free(parser);
    _blocosDesenhados = d.desenhados;
    _desenhado = semMatematica;
    _estiloDesenhado = assinaturaDoEstiloDoMarkdown(estilo);
    return d.reaproveitaveis;
}

VistaMarkdown::~VistaMarkdown() = default;

bool VistaMarkdown::event(QEvent* evento) {
    return tema::foraDaFolha(evento) || QWidget::event(evento);
}

QList<TextoRico*> VistaMarkdown::textos() const {
    return findChildren<TextoRico*>(QString(), Qt::FindDirectChildrenOnly);
}

QString VistaMarkdown::textoSimples() const {
    QStringList partes;
    for (int i = 0; i < _coluna->count(); ++i) {
        QWidget* w = _coluna->itemAt(i)->widget();
        if (auto* t = qobject_cast<TextoRico*>(w))
            partes.append(t->textoSimples());
        else if (w)
            partes.append(w->property("textoSimples").toString());
    }
    return partes.join(u'\n');
}

namespace {
TextoRico* textoEm(const QVBoxLayout* c, int i) {
    if (i < 0 || i >= c->count()) return nullptr;
    return qobject_cast<TextoRico*>(c->itemAt(i)->widget());
}
} // namespace

void VistaMarkdown::continuarDe(const VistaMarkdown* acima) {
    TextoRico* inicio = textoEm(_coluna, 0);
    if (!inicio) return;
    inicio->continuarDe(acima ? textoEm(acima->_coluna, acima->_coluna->count() - 1) : nullptr);
}

int VistaMarkdown::espacoAntes(const VistaMarkdown& seguinte) const {
    const auto texto = textoEm;
    TextoRico* fim = texto(_coluna, _coluna->count() - 1);
    if (fim && texto(seguinte._coluna, 0)) return fim->margemAbaixoDoFim();
    return _coluna->spacing();
}

void VistaMarkdown::ativarLink(int indice) {
    if (indice < 0 || indice >= _links.size() || !_ganchos.aoAtivarLink) return;
    _ganchos.aoAtivarLink(_links.at(indice).destino, _titulosDosLinks.at(indice));
}

} // namespace markdown
