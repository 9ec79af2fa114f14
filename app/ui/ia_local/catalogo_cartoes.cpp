/*
 * Builds the widgets of the model catalogue: model cards, the recommended highlight, family
 * headings, the loading skeleton and the filter pills. Plain functions at the top turn dates,
 * tags, download states and widths into short texts, colours and column counts, and the builders
 * below put those into Qt layouts. A card does not decide its own button: the caller passes in an
 * action widget, such as the one acaoDoModelo makes, and the card's layout takes it over. Nothing
 * here is kept up to date after it is built, because texts, icons, most colours and callbacks are
 * chosen during construction; a new download state, selection or language needs a new widget.
 */
#include "ui/ia_local/catalogo_cartoes.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/fluxo.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/ia_local/blocos_ia_local.h"
#include "ui/ia_local/logo_do_modelo.h"
#include "ui/ia_local/vitrine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;
using componentes::comAlfa;
namespace bl = blocos_ia_local;

namespace catalogo_cartoes {

// Counts whole 24-hour periods since midnight UTC of `data`, so the wording follows the UTC day
// and not the local one. At 25 hours, 90,000 s / 86,400 gives 1, "ontem". A date in the future
// gives zero or a negative count and reads "hoje".
QString haQuanto(const QDate& data, const QDateTime& agora) {
    const qint64 d = QDateTime(data, QTime(0, 0), Qt::UTC).secsTo(agora.toUTC()) / 86'400;
    if (d < 1) return idioma::t(u"hoje"_s);
    if (d == 1) return idioma::t(u"ontem"_s);
    if (d < 30) return idioma::t(u"há {n} dias"_s).replace(u"{n}"_s, QString::number(d));
    // Months are blocks of 30 days and years blocks of 365, both cut down: 59 days is 1 month, 60
    // days is 2.
    const qint64 m = d / 30;
    if (m == 1) return idioma::t(u"há 1 mês"_s);
    if (m < 12) return idioma::t(u"há {n} meses"_s).replace(u"{n}"_s, QString::number(m));
    const qint64 a = d / 365;
    // Days 360 to 364 already make 12 months but still 0 years, so `<= 1` catches them as one
    // year. 729 days is also one year, and 730 gives 2.
    if (a <= 1) return idioma::t(u"há 1 ano"_s);
    return idioma::t(u"há {n} anos"_s).replace(u"{n}"_s, QString::number(a));
}

// Day and month are padded to two digits. Day 5 of month 3 starts "03/05" in English, ends "03/05"
// after the year in Japanese, and starts "05/03" in any other language.
QString dataCurta(const QDate& data, const QString& idioma) {
    const QString dia = u"%1"_s.arg(data.day(), 2, 10, QChar(u'0'));
    const QString mes = u"%1"_s.arg(data.month(), 2, 10, QChar(u'0'));
    const QString ano = QString::number(data.year());
    if (idioma == u"en"_s) return mes + u'/' + dia + u'/' + ano;
    if (idioma == u"ja"_s) return ano + u'/' + mes + u'/' + dia;
    return dia + u'/' + mes + u'/' + ano;
}

double alturaDoCartao(double escala) {
    return std::clamp(226.0 * escala, 226.0, 226.0 * 2.2);
}

// Maps a catalogue tag to its translated label, icon and colour. An unknown tag gives nullopt,
// which cartaoDoModelo skips without using up a place. The colours are ARGB and are read with
// QColor::fromRgba, so the leading FF is needed for an opaque colour.
std::optional<Etiqueta> etiquetaDoModelo(const QString& tag) {
    if (tag == u"codigo"_s) return Etiqueta{idioma::t(u"Programação"_s), u"codigo"_s, 0xFF2563EB};
    if (tag == u"raciocinio"_s) return Etiqueta{idioma::t(u"Raciocínio"_s), u"cerebro"_s, 0xFF7C3AED};
    if (tag == u"leve"_s) return Etiqueta{idioma::t(u"Leve"_s), u"nuvem"_s, 0xFF0F766E};
    if (tag == u"visao"_s) return Etiqueta{idioma::t(u"Visão"_s), u"olho"_s, 0xFFDB2777};
    return std::nullopt;
}

// The four states named here show a fixed word; any other state falls through to the percentage
// and, when it is known, the speed.
QString statusNoCartao(const Download& d) {
    switch (d.estado) {
    case EstadoDoDownload::naFila:
        return idioma::t(u"Na fila"_s);
    case EstadoDoDownload::conferindo:
        return idioma::t(u"Conferindo…"_s);
    case EstadoDoDownload::pausado:
        return idioma::t(u"Pausado"_s);
    case EstadoDoDownload::erro:
        return idioma::t(u"Parou com erro"_s);
    default:
        break;
    }
    // Rounds halves up before formatting, so number() gets a whole value and has nothing left to
    // round: 0.426 becomes floor(43.1), "43%".
    QString t = QString::number(std::floor(d.progresso() * 100 + 0.5), 'f', 0) + u"%"_s;
    // With no speed measured, the percentage stands alone instead of showing "0.0 MB/s". A
    // megabyte here is 1,048,576 bytes, so 3,145,728 bytes per second reads "3.0".
    if (d.velocidade > 0)
        t += u" · "_s +
             idioma::t(u"{n} MB/s"_s).replace(u"{n}"_s, QString::number(d.velocidade / 1'048'576.0, 'f', 1));
    return t;
}

// The catalogue has its own thresholds, lower than those of colunasDaGrade: at a width of 1,000 it
// has 3 columns where the page's grid has 2.
int colunasDoCatalogo(int largura) {
    if (largura >= 940) return 3;
    if (largura >= 600) return 2;
    return 1;
}

namespace {

// The one green for "fits well" and "already on this PC", shared by the seal, the installed pill
// and the card outline so that they match.
QColor verde() {
    return QColor::fromRgba(0xFF16A34A);
}

// One line, cut with an ellipsis where the width ends.
QLabel* linhaUnica(const QString& texto, tema::Papel papel, const QColor& cor, bool negrito = false) {
    auto* l = new RotuloLimitado(texto, 1);
    const tema::Cores& c = tema::atual().cores();
    // The catalogue rebuilds its cards on every change, and a style sheet per label is slow to
    // apply: body text and muted captions take the application sheet's own rules.
    if (cor == c.naSuperficie && papel == tema::Papel::corpo) {
        // Bold goes through the font rather than a style sheet, which keeps bold body text, such
        // as the model name on a card, on the fast path too.
        if (negrito) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
    } else if (cor == c.naSuperficieVariante && papel == tema::Papel::legenda && !negrito) {
        // The application sheet picks its caption rule by this property. It is set before the
        // label is first shown, because Qt does not restyle a widget by itself when a property
        // changes later.
        l->setProperty("papel", "legenda");
    } else {
        l->setStyleSheet(componentes::estiloDeTextoSimples(tema::tamanhoDe(papel), cor, negrito));
    }
    // Ignoring the width hint lets the layout squeeze the label below its text's natural width.
    // Otherwise a long model name would push its neighbours aside instead of being cut.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->setMinimumWidth(0);
    return l;
}

// The explanation, with the suggestion on a second line when there is one. Without a verdict the
// text is empty, so callers can pass the optional on unchecked.
QString dicaDoVeredito(const std::optional<Veredito>& v) {
    if (!v) return QString();
    return v->sugestao.isEmpty() ? v->explicacao : v->explicacao + u'\n' + v->sugestao;
}

QWidget* marca(const QString& rotulo, const QColor& cor, const QString& icone) {
    auto* w = new CaixaPintada(comAlfa(cor, 0.10), QColor(), 8);
    w->setObjectName(u"ia-local-marca"_s);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(6, 1, 8, 1);
    l->setSpacing(4);
    if (!icone.isEmpty()) l->addWidget(componentes::iconeFixo(icone, cor, 12));
    l->addWidget(bl::rotulo(rotulo, tema::Papel::pilulaCompacta, cor, true));
    return w;
}

// Background and text colour switch together: a theme without a tertiary colour gets the secondary
// pair, so the text keeps the colour meant for its background.
QWidget* marcaDeNovo(const QString& chave) {
    const tema::Cores& c = tema::atual().cores();
    const QColor fundo = c.terciaria.isValid() ? c.terciaria : c.secundaria;
    const QColor texto = c.terciaria.isValid() ? c.naTerciaria : c.naSecundaria;
    auto* w = new CaixaPintada(fundo, QColor(), 6);
    w->setObjectName(chave);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(6, 1, 6, 1);
    l->addWidget(bl::rotulo(idioma::t(u"Novo"_s), tema::Papel::pilulaCompacta, texto, true));
    w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return w;
}

// A grey block of the skeleton.
QWidget* bloco(int largura, int altura) {
    auto* w = new CaixaPintada(comAlfa(tema::atual().cores().containerMaisAlto, 0.7), QColor(), 4);
    // A width of 0 fixes just the height and leaves the layout to stretch the block across the
    // card.
    if (largura > 0)
        w->setFixedSize(largura, altura);
    else
        w->setFixedHeight(altura);
    return w;
}

} // namespace

// Returns a widget in both cases, so callers can add it to a layout without testing the verdict.
// With no verdict it is an invisible 0 × 0 placeholder that still carries `chave` as its object
// name.
QWidget* seloDoCatalogo(const std::optional<Veredito>& v, const QString& chave) {
    if (!v) {
        auto* vazio = new QWidget;
        vazio->setObjectName(chave);
        vazio->setFixedSize(0, 0);
        return vazio;
    }
    const tema::Cores& c = tema::atual().cores();
    // The error look is the starting value, so any seal other than `liso` or `lento` is drawn as
    // not fitting.
    QColor cor = c.erro;
    QString icone = u"erro"_s;
    if (v->selo == Selo::liso) {
        cor = verde();
        icone = u"check"_s;
    } else if (v->selo == Selo::lento) {
        cor = QColor::fromRgba(0xFFB45309);
        icone = u"relogio"_s;
    }
    auto* w = new CaixaPintada(comAlfa(cor, 0.12), comAlfa(cor, 0.28), 10);
    w->setObjectName(chave.isEmpty() ? u"ia-local-selo"_s : chave);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(6, 2, 8, 2);
    l->setSpacing(4);
    l->addWidget(componentes::iconeFixo(icone, cor, 12));
    QLabel* t = bl::rotulo(v->rotulo(), tema::Papel::pilulaCompacta, cor, true);
    t->setObjectName(u"texto"_s);
    l->addWidget(t);
    w->setToolTip(componentes::dicaLiteral(dicaDoVeredito(v)));
    w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return w;
}

// A row of icon and number pairs with a tooltip that spells them out in full. A missing value
// drops both its pair and its tooltip line, while a count of 0 is still shown, since the test is
// for presence.
QWidget* numerosDoHf(const ModeloParaBaixar& m, const QDateTime& agora) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    w->setObjectName(u"ia-local-numeros"_s);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    QStringList dicas;
    const QString codigo = Idioma::codigo();
    const auto item = [&](const QString& icone, const QString& texto) {
        // The extra gap goes in front of every pair but the first, so an icon sits closer to its
        // own number than to the previous pair.
        if (l->count() > 0) l->addSpacing(6);
        l->addWidget(componentes::iconeFixo(icone, c.naSuperficieVariante, 12));
        QLabel* r = bl::rotulo(texto, tema::Papel::legenda, c.naSuperficieVariante);
        r->setObjectName(u"item"_s);
        r->setWordWrap(false);
        l->addWidget(r);
    };
    if (m.downloads) {
        item(u"baixar"_s, vitrine::numeroCurto(*m.downloads, codigo));
        dicas << idioma::t(u"{n} downloads no último mês"_s).replace(u"{n}"_s, QString::number(*m.downloads));
    }
    if (m.curtidas) {
        item(u"gostei"_s, vitrine::numeroCurto(*m.curtidas, codigo));
        dicas << idioma::t(u"{n} curtidas no Hugging Face"_s).replace(u"{n}"_s, QString::number(*m.curtidas));
    }
    if (m.atualizadoEm) {
        item(u"atualizar"_s, haQuanto(*m.atualizadoEm, agora));
        dicas
            << idioma::t(u"Atualizado em {data}"_s).replace(u"{data}"_s, dataCurta(*m.atualizadoEm, codigo));
    }
    // The stretch takes the spare width and keeps the pairs together at the left.
    l->addStretch(1);
    w->setToolTip(componentes::dicaLiteral(dicas.join(u'\n')));
    return w;
}

// Picks one of three widgets, and the order of the tests matters: an installed model shows the "No
// seu PC" pill even if a download entry exists, a model without a download gets the button, and
// the rest get the progress block.
QWidget* acaoDoModelo(const AcaoDoCartao& a) {
    const tema::Cores& c = tema::atual().cores();
    const QString& id = a.modelo.id;
    if (a.noPc) {
        auto* w = new CaixaPintada(comAlfa(verde(), 0.10), comAlfa(verde(), 0.35), 10);
        w->setObjectName(u"ia-local-no-pc-"_s + id);
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(8, 4, 10, 4);
        l->setSpacing(4);
        l->addWidget(componentes::iconeFixo(u"check"_s, verde(), 14));
        l->addWidget(bl::rotulo(idioma::t(u"No seu PC"_s), tema::Papel::legenda, verde(), true));
        w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return w;
    }
    if (!a.download) {
        const QString texto =
            a.grande ? idioma::t(u"Baixar"_s) + u" · "_s + cabimento::gb(a.modelo.tamanho()) + u" GB"_s
                     : idioma::t(u"Baixar"_s);
        QPushButton* b = componentes::botao(texto, "preenchido");
        b->setObjectName(u"ia-local-baixar-"_s + id);
        b->setIcon(recursos::iconeDaInterface(u"baixar"_s, c.naPrimaria));
        // A model that does not fit keeps its button visible but disabled, so it emits no click
        // and `baixar` does not run.
        b->setEnabled(!a.naoCabe);
        // The callback is copied out of `a`, which is only a reference for the length of this
        // call, while the click comes later. An empty callback makes the click do nothing.
        const std::function<void()> baixar = a.baixar;
        QObject::connect(b, &QPushButton::clicked, b, [baixar] {
            if (baixar) baixar();
        });
        return b;
    }
    const Download& d = *a.download;
    auto* w = new QWidget;
    w->setObjectName(u"ia-local-progresso-"_s + id);
    // A fixed width keeps the block from changing size as the status text goes from "Na fila" to a
    // percentage with a speed.
    w->setFixedWidth(a.grande ? 260 : 170);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    auto* col = new QVBoxLayout;
    col->setSpacing(3);
    const bool erro = d.estado == EstadoDoDownload::erro;
    if (d.estado == EstadoDoDownload::naFila) {
        auto* barra = new QProgressBar;
        barra->setObjectName(u"indeterminada"_s);
        // A range of 0 to 0 puts QProgressBar in its busy mode. A queued download has no useful
        // fraction yet, and an empty bar would look stalled.
        barra->setRange(0, 0);
        barra->setTextVisible(false);
        barra->setFixedHeight(6);
        col->addWidget(barra);
    } else {
        auto* barra = new BarraPintada(d.progresso(), erro ? c.erro : c.primaria, 6);
        barra->setObjectName(u"barra"_s);
        col->addWidget(barra);
    }
    QLabel* status =
        linhaUnica(statusNoCartao(d), tema::Papel::legenda, erro ? c.erro : c.naSuperficieVariante);
    status->setObjectName(u"status"_s);
    // The card's line says just that the download stopped; the actual error text is reachable
    // through the tooltip.
    if (!d.erro.isEmpty()) status->setToolTip(componentes::dicaLiteral(d.erro));
    col->addWidget(status);
    l->addLayout(col, 1);
    // A paused or failed download offers "Continuar", which runs `retomar`; every other state,
    // queued and checking included, offers "Pausar". Icon, object name and callback all follow
    // this one flag, so they must stay tied to it.
    const bool parado = d.estado == EstadoDoDownload::pausado || erro;
    QToolButton* b = componentes::botaoDeIcone(parado ? u"play"_s : u"pausa"_s,
                                               parado ? idioma::t(u"Continuar"_s) : idioma::t(u"Pausar"_s));
    b->setObjectName((parado ? u"ia-local-card-continuar-"_s : u"ia-local-card-pausar-"_s) + id);
    const std::function<void()> f = parado ? a.retomar : a.pausar;
    QObject::connect(b, &QToolButton::clicked, b, [f] {
        if (f) f();
    });
    l->addWidget(b, 0, Qt::AlignVCenter);
    return w;
}

// Stacks the header, description, verdict row, tags and bottom row in a box of fixed size.
// `largura` is the width of this one card, raised to 160 if smaller. `acao` becomes a child of the
// card through the layout, so it must be a fresh widget for each card.
QWidget* cartaoDoModelo(LogosDaIaLocal& logos, const ModeloParaBaixar& m, const std::optional<Veredito>& v, const QString& logo,
                        std::optional<quint32> cor, QWidget* acao, bool novo, bool noPc,
                        const QDateTime& agora, int largura) {
    const tema::Cores& c = tema::atual().cores();
    const double escala = tema::atual().escalaTexto();
    auto* f = new CaixaPintada(c.superficie, noPc ? comAlfa(verde(), 0.45) : comAlfa(c.contornoVariante, 0.7),
                               tema::raio::cartao);
    f->setObjectName(u"ia-local-card-"_s + m.id);
    f->setFixedSize(qMax(160, largura), qRound(alturaDoCartao(escala)));
    auto* col = new QVBoxLayout(f);
    col->setContentsMargins(14, 14, 14, 12);
    col->setSpacing(8);

    auto* cabeca = new QHBoxLayout;
    cabeca->setSpacing(10);
    // The logo is given the family name, or the model's own name when the family is empty, so it
    // always has the best label available.
    auto* marcaLogo = new LogoDoModelo(logos, m.familia.isEmpty() ? m.nome : m.familia, logo, cor, 48);
    marcaLogo->setObjectName(u"ia-local-logo-"_s + m.id);
    cabeca->addWidget(marcaLogo, 0, Qt::AlignTop);
    auto* nomes = new QVBoxLayout;
    nomes->setSpacing(2);
    auto* linhaDoNome = new QHBoxLayout;
    linhaDoNome->setSpacing(6);
    QLabel* nome = linhaUnica(m.nome, tema::Papel::corpo, c.naSuperficie, true);
    nome->setObjectName(u"nome"_s);
    nome->setToolTip(componentes::dicaLiteral(m.nome));
    linhaDoNome->addWidget(nome, 1);
    if (novo) linhaDoNome->addWidget(marcaDeNovo(u"ia-local-novo-"_s + m.id));
    nomes->addLayout(linhaDoNome);
    // Family and licence are left out when empty, so the " · " separators never stand next to a
    // blank; the size is always present.
    QStringList info;
    if (!m.familia.isEmpty()) info << m.familia;
    info << cabimento::gb(m.tamanho()) + u" GB"_s;
    if (!m.licenca.isEmpty()) info << m.licenca;
    QLabel* linhaInfo = linhaUnica(info.join(u" · "_s), tema::Papel::legenda, c.naSuperficieVariante);
    linhaInfo->setObjectName(u"info"_s);
    nomes->addWidget(linhaInfo);
    cabeca->addLayout(nomes, 1);
    col->addLayout(cabeca);

    auto* descricao = new RotuloLimitado(m.descricaoNoIdioma(), 2);
    descricao->setObjectName(u"descricao"_s);
    descricao->setProperty("papel", "legenda");
    // The height is reserved even for a short or empty description, so the verdict rows of
    // neighbouring cards line up. It follows the text scale, as the card's height does.
    descricao->setFixedHeight(qRound(36 * escala));
    col->addWidget(descricao);

    auto* veredito = new QWidget;
    veredito->setObjectName(u"veredito"_s);
    auto* lv = new QHBoxLayout(veredito);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(6);
    // A missing verdict means the PC has not been assessed yet, so the row shows a waiting text in
    // place of a seal.
    if (!v) {
        lv->addWidget(componentes::iconeFixo(u"ampulheta"_s, c.naSuperficieVariante, 14));
        lv->addWidget(
            linhaUnica(idioma::t(u"Analisando este PC…"_s), tema::Papel::legenda, c.naSuperficieVariante), 1);
    } else {
        lv->addWidget(seloDoCatalogo(v, u"ia-local-selo-"_s + m.id));
        QLabel* porque = linhaUnica(v->explicacao, tema::Papel::legenda, c.naSuperficieVariante);
        porque->setObjectName(u"ia-local-porque-"_s + m.id);
        lv->addWidget(porque, 1);
    }
    // Set on the whole row, because the explanation beside the seal is cut to one line and the
    // suggestion is not shown on the card at all.
    veredito->setToolTip(componentes::dicaLiteral(dicaDoVeredito(v)));
    col->addWidget(veredito);

    auto* marcas = new QWidget;
    marcas->setObjectName(u"marcas"_s);
    // Fixed like the description, so a card without known tags keeps the same empty strip.
    marcas->setFixedHeight(qRound(20 * escala));
    auto* lm = new QHBoxLayout(marcas);
    lm->setContentsMargins(0, 0, 0, 0);
    lm->setSpacing(6);
    int n = 0;
    for (const QString& tag : m.tags) {
        // The limit counts the tags drawn, not the tags read. With an unknown tag followed by
        // "codigo", "leve", "visao" and "raciocinio", the unknown one is skipped, the next three
        // appear and "raciocinio" is left out.
        if (n == 3) break;
        if (const std::optional<Etiqueta> e = etiquetaDoModelo(tag)) {
            lm->addWidget(marca(e->rotulo, QColor::fromRgba(e->cor), e->icone));
            ++n;
        }
    }
    lm->addStretch(1);
    col->addWidget(marcas);
    // Takes up the spare height, which pins the numbers and the action to the bottom edge of every
    // card.
    col->addStretch(1);

    auto* baixo = new QHBoxLayout;
    baixo->setSpacing(8);
    QWidget* numeros = numerosDoHf(m, agora);
    // The numbers give up their width first, so on a narrow card the action keeps its full size.
    numeros->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    baixo->addWidget(numeros, 1);
    baixo->addWidget(acao, 0, Qt::AlignRight | Qt::AlignVCenter);
    col->addLayout(baixo);
    return f;
}

namespace {

// The highlight's box: a diagonal wash of the accent colour from 14 % to 4 %.
class CaixaDoDestaque : public QFrame {
public:
    explicit CaixaDoDestaque(QColor cor) : _cor(std::move(cor)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, comAlfa(_cor, 0.14));
        g.setColorAt(1, comAlfa(_cor, 0.04));
        QPainterPath caminho;
        // Moving the edges in by half a pixel centres the 1-wide outline on the pixels. On the
        // bare rectangle, half of the line would fall outside the widget and be clipped.
        caminho.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), tema::raio::cartao,
                               tema::raio::cartao);
        // The opaque surface goes down first because both ends of the gradient are nearly
        // transparent; without it the page behind would show through. It is read from the theme at
        // each paint, while `_cor` stays as given.
        p.fillPath(caminho, tema::atual().cores().superficie);
        p.fillPath(caminho, g);
        p.setPen(QPen(comAlfa(_cor, 0.35), 1));
        p.drawPath(caminho);
    }

private:
    QColor _cor;
};

} // namespace

// The wide counterpart of cartaoDoModelo, with no fixed size. Here `largura` is the width
// available to the box and serves only to place the action.
QWidget* destaqueRecomendado(LogosDaIaLocal& logos, const ModeloParaBaixar& m, const std::optional<Veredito>& v, const QString& logo,
                             std::optional<quint32> cor, QWidget* acao, const QDateTime& agora, int largura) {
    const tema::Cores& c = tema::atual().cores();
    // The model's own colour, when it has one, tints the box, the sparkle icon and the heading;
    // otherwise the theme's primary colour does.
    const QColor destaque = cor ? QColor::fromRgba(*cor) : c.primaria;
    auto* f = new CaixaDoDestaque(destaque);
    f->setObjectName(u"ia-local-recomendado"_s);
    auto* col = new QVBoxLayout(f);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(10);
    auto* linha = new QHBoxLayout;
    linha->setSpacing(14);
    auto* marcaLogo = new LogoDoModelo(logos, m.familia.isEmpty() ? m.nome : m.familia, logo, cor, 64);
    linha->addWidget(marcaLogo, 0, Qt::AlignTop);
    auto* conteudo = new QVBoxLayout;
    conteudo->setSpacing(4);
    auto* topo = new QHBoxLayout;
    topo->setSpacing(6);
    topo->addWidget(componentes::iconeFixo(u"brilhos"_s, destaque, 14));
    topo->addWidget(
        linhaUnica(idioma::t(u"Recomendado para o seu PC"_s), tema::Papel::legenda, destaque, true), 1);
    conteudo->addLayout(topo);
    auto* nomeESelo = new QWidget;
    // Name and seal share a flow layout, so the seal can move to the next line when a long name
    // leaves no room beside it.
    auto* fluxo = new LayoutDeFluxo(8, 4, Qt::AlignLeft, nomeESelo);
    fluxo->setContentsMargins(0, 0, 0, 0);
    QLabel* nome = bl::rotulo(m.nome, tema::Papel::tituloDePagina, c.naSuperficie, true);
    nome->setObjectName(u"nome"_s);
    nome->setWordWrap(true);
    fluxo->addWidget(nome);
    fluxo->addWidget(seloDoCatalogo(v, u"ia-local-recomendado-selo"_s));
    conteudo->addWidget(nomeESelo);
    QString texto = m.descricaoNoIdioma();
    // Joins the description and the verdict's explanation into one paragraph, without a leading
    // space when the description is empty. Both share the two-line limit below, so a long
    // description can crowd out the explanation.
    if (v) texto = texto.isEmpty() ? v->explicacao : texto + u' ' + v->explicacao;
    auto* sobre = new RotuloLimitado(texto, 2);
    sobre->setObjectName(u"texto"_s);
    sobre->setStyleSheet(
        componentes::estiloDeTextoSimples(tema::tamanhoDe(tema::Papel::corpo), c.naSuperficie));
    conteudo->addWidget(sobre);
    conteudo->addWidget(numerosDoHf(m, agora));
    linha->addLayout(conteudo, 1);
    // From 560 wide the action sits beside the text; below that it gets a row of its own at the
    // right, so the text keeps the width.
    if (largura >= 560) {
        linha->addWidget(acao, 0, Qt::AlignVCenter);
        col->addLayout(linha);
    } else {
        col->addLayout(linha);
        col->addWidget(acao, 0, Qt::AlignRight);
    }
    return f;
}

QWidget* cabecalhoDaFamilia(LogosDaIaLocal& logos, const QString& familia, const QString& org, const QString& logo,
                            std::optional<quint32> cor, int quantos) {
    const tema::Cores& c = tema::atual().cores();
    const QString titulo = familia.isEmpty() ? idioma::t(u"Outros"_s) : familia;
    const QColor destaque = cor ? QColor::fromRgba(*cor) : c.primaria;
    auto* w = new QWidget;
    // Models without a family use the fixed key "outros" here, while the visible title is
    // translated. The object name therefore stays the same in every language.
    w->setObjectName(u"ia-local-familia-"_s + (familia.isEmpty() ? u"outros"_s : familia));
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 4, 0, 0);
    l->setSpacing(8);
    l->addWidget(new LogoDoModelo(logos, titulo, logo, cor, 30));
    QLabel* t = bl::rotulo(titulo, tema::Papel::tituloDeLista, c.naSuperficie, true);
    t->setObjectName(u"titulo"_s);
    l->addWidget(t);
    // The organisation is shown when it adds something: it is dropped if empty or equal to the
    // title apart from case, as with "Abc" and "ABC".
    if (!org.isEmpty() && org.toLower() != titulo.toLower()) {
        QLabel* por = bl::rotulo(idioma::t(u"por {org}"_s).replace(u"{org}"_s, org), tema::Papel::legenda,
                                 c.naSuperficieVariante);
        por->setObjectName(u"org"_s);
        l->addWidget(por);
    }
    auto* n = new QLabel(QString::number(quantos));
    n->setObjectName(u"contagem"_s);
    n->setTextFormat(Qt::PlainText);
    n->setStyleSheet(
        u"QLabel { color: %1; background: %2; border-radius: 8px; padding: 0 6px; font-weight: 700; }"_s.arg(
            tema::css(destaque), tema::css(comAlfa(destaque, 0.12))));
    l->addWidget(n);
    auto* linha = new QFrame;
    linha->setFrameShape(QFrame::HLine);
    linha->setStyleSheet(u"color: %1;"_s.arg(tema::css(c.divisor)));
    // With the only stretch in the row, the divider fills whatever width the title, organisation
    // and count leave.
    l->addWidget(linha, 1);
    return w;
}

// Stands in for the catalogue while it loads, with two rows of cards: 3 columns give 6 cards.
// `largura` is one card's width, and the size, margins and outline repeat those of cartaoDoModelo,
// so the page does not jump when the real cards replace these.
QWidget* esqueletoDoCatalogo(int colunas, int largura) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    w->setObjectName(u"ia-local-catalogo-carregando"_s);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto* topo = new QHBoxLayout;
    topo->setSpacing(8);
    topo->addWidget(componentes::girador(16, 2));
    topo->addWidget(
        bl::rotulo(idioma::t(u"Carregando o catálogo…"_s), tema::Papel::corpo, c.naSuperficieVariante));
    topo->addStretch(1);
    col->addLayout(topo);
    auto* grade = new QWidget;
    auto* fluxo = new LayoutDeFluxo(12, 12, Qt::AlignLeft, grade);
    fluxo->setContentsMargins(0, 0, 0, 0);
    const int altura = qRound(alturaDoCartao(tema::atual().escalaTexto()));
    for (int i = 0; i < colunas * 2; ++i) {
        auto* f = new CaixaPintada(c.superficie, comAlfa(c.contornoVariante, 0.7), tema::raio::cartao);
        f->setObjectName(u"ia-local-esqueleto"_s);
        f->setFixedSize(qMax(160, largura), altura);
        auto* cl = new QVBoxLayout(f);
        cl->setContentsMargins(14, 14, 14, 12);
        cl->setSpacing(10);
        auto* cabeca = new QHBoxLayout;
        cabeca->setSpacing(10);
        // The blocks follow the real card's layout: a 48-pixel logo with two lines beside it, the
        // description, then the numbers and the button.
        cabeca->addWidget(bloco(48, 48));
        auto* barras = new QVBoxLayout;
        barras->setSpacing(8);
        barras->addWidget(bloco(120, 14));
        barras->addWidget(bloco(160, 10));
        barras->addStretch(1);
        cabeca->addLayout(barras, 1);
        cl->addLayout(cabeca);
        cl->addWidget(bloco(0, 10));
        cl->addWidget(bloco(180, 10));
        cl->addStretch(1);
        auto* baixo = new QHBoxLayout;
        baixo->addWidget(bloco(110, 10), 0, Qt::AlignVCenter);
        baixo->addStretch(1);
        baixo->addWidget(bloco(100, 30));
        cl->addLayout(baixo);
        fluxo->addWidget(f);
    }
    col->addWidget(grade);
    return w;
}

namespace {

// The pill's face, drawn by itself.
class FaceDaPilula : public QPushButton {
public:
    FaceDaPilula(const QString& rotulo, bool selecionada, const QString& icone, bool comMenu) {
        const tema::Cores& c = tema::atual().cores();
        setText(comMenu ? rotulo + u"  ▾"_s : rotulo);
        setCheckable(true);
        setChecked(selecionada);
        // Half of this height is the 16 px corner radius in the sheet below, which makes the ends
        // fully round; change the two together.
        setFixedHeight(32);
        const QColor texto = selecionada ? c.naContainerSecundario : c.naSuperficie;
        if (!icone.isEmpty()) setIcon(recursos::iconeDaInterface(icone, texto));
        // The colours are fixed into the sheet from `selecionada`, not from the button's checked
        // state, so a later toggle does not recolour the pill. A selected pill keeps the same
        // background on hover.
        setStyleSheet(u"QPushButton { background: %1; border: 1px solid %2; border-radius: 16px; color: %3;"
                      u" padding: 0 12px; font-weight: %4; }"
                      u"QPushButton:hover { background: %5; }"_s.arg(
                          tema::css(selecionada ? c.containerSecundario : c.superficie),
                          tema::css(selecionada ? c.containerSecundario : comAlfa(c.contornoVariante, 0.9)),
                          tema::css(texto), selecionada ? u"700"_s : u"500"_s,
                          tema::css(selecionada ? c.containerSecundario : c.hover)));
    }
};

} // namespace

QWidget* pilulaDeFiltro(const QString& rotulo, bool selecionada, std::function<void()> aoTocar,
                        const QString& icone, bool comMenu) {
    auto* b = new FaceDaPilula(rotulo, selecionada, icone, comMenu);
    // Without a callback the pill is for display: mouse events pass to the widget beneath it, and
    // the keyboard cannot focus it.
    if (!aoTocar) {
        b->setAttribute(Qt::WA_TransparentForMouseEvents);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    }
    // A checkable button has already toggled itself when `clicked` arrives, so the handler first
    // puts the state back. setChecked does not emit `clicked`, so this cannot loop. `b` is not
    // touched after aoTocar, which may lead to the pill being replaced.
    QObject::connect(b, &QPushButton::clicked, b, [b, selecionada, aoTocar](bool) {
        // The face shows the filter, not its own toggling; the page rebuilds it.
        b->setChecked(selecionada);
        aoTocar();
    });
    return b;
}

// A pill that opens a menu of (value, text) pairs. `ativa` sets the pill's look and `atual` the
// ticked entry, independently; if no value equals `atual`, nothing is ticked. `aoEscolher` must
// hold a function, as it is called without a test.
QWidget* pilulaComMenu(const QString& rotulo, const QList<std::pair<QString, QString>>& opcoes,
                       const QString& atual, std::function<void(QString)> aoEscolher, bool ativa,
                       const QString& icone) {
    auto* b = new FaceDaPilula(rotulo, ativa, icone, true);
    b->setToolTip(componentes::dicaLiteral(rotulo));
    QObject::connect(b, &QPushButton::clicked, b, [b, ativa, opcoes, atual, aoEscolher](bool) {
        b->setChecked(ativa);
        auto* menu = new QMenu(b);
        menu->setObjectName(u"ia-local-menu"_s);
        // A new menu is made on each click and deletes itself on closing, so they do not pile up
        // under the pill. Being the pill's child, it also goes away if the pill is destroyed
        // first.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const auto& [valor, texto] : opcoes) {
            QAction* a = menu->addAction(texto);
            a->setCheckable(true);
            a->setChecked(valor == atual);
            // The action carries the value itself, since the visible text is only a label and
            // could not be turned back into a value.
            a->setData(valor);
        }
        QObject::connect(menu, &QMenu::triggered, b, [aoEscolher](QAction* a) {
            // The value is copied out now because the action belongs to the menu, which will be
            // gone when the timer fires. The timer's lambda holds its own copies and needs neither
            // menu nor pill.
            const QString valor = a->data().toString();
            // After the menu has closed: the choice rebuilds the bar, this pill with it.
            QTimer::singleShot(0, [aoEscolher, valor] { aoEscolher(valor); });
        });
        // Opens just under the pill's lower left corner. popup returns at once, unlike exec, so
        // everything the menu needs later is captured by value or lives on the heap.
        menu->popup(b->mapToGlobal(QPoint(0, b->height())));
    });
    return b;
}

} // namespace catalogo_cartoes
