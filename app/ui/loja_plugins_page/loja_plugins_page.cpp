/*
 * Shows the plugin store as a page that is rebuilt from a few fields whenever something changes.
 * The first showing or the refresh button starts `_carregar`, which fetches the list in a
 * coroutine, records items or an error and calls `_redesenhar`. Installing, from a card or by
 * link, also runs as a coroutine and ends in a redraw, as does any change signalled by the
 * installed catalogue. Since the page may be destroyed during any of these waits, each coroutine
 * checks a QPointer before touching it again. The store, catalogue and actions are held by
 * reference and must outlive the page.
 */
#include "ui/loja_plugins_page/loja_plugins_page.h"

#include "core/base/assincrono.h"
#include "core/plugins_lumora/plugins_lumora.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/esvaziar.h"
#include "ui/base/tema.h"
#include "ui/plugins_acoes/plugins_acoes.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSet>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kLinhasDaDescricao = 3;

// `texto` cut to the lines `rotulo` shows at `largura`, ending with an ellipsis when cut.
QString emLinhas(const QString& texto, const QFontMetrics& medida, int largura, int linhas) {
    // Before the first layout there is no usable width, so the text is returned whole and cut at a
    // later resize.
    if (largura <= 0) return texto;
    // The height of 100000 is only a generous limit for the wrapped text; the measured rectangle
    // is what gets compared with the allowed lines.
    const QRect caixa = medida.boundingRect(QRect(0, 0, largura, 100000), Qt::TextWordWrap, texto);
    if (caixa.height() <= medida.lineSpacing() * linhas) return texto;
    QString t = texto;
    // Each round removes a twentieth of what is left, at least one character: 400 characters lose
    // 20, then 19 of the remaining 380. Long texts shrink in few measurements, at the price of
    // sometimes cutting a little more than needed. The ellipsis is measured along with the text,
    // since it can itself start a new line.
    while (!t.isEmpty() &&
           medida.boundingRect(QRect(0, 0, largura, 100000), Qt::TextWordWrap, t + u'…').height() >
               medida.lineSpacing() * linhas)
        t.chop(qMax<qsizetype>(1, t.size() / 20));
    return t.trimmed() + u'…';
}

// A text of at most `linhas` lines at the width the label gets, cut with an ellipsis.
class TextoEmLinhas : public QLabel {
public:
    TextoEmLinhas(QString texto, int linhas) : _todo(std::move(texto)), _linhas(linhas) {
        // The text comes from a plugin's manifest, so any markup in it is shown literally instead
        // of being interpreted.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setText(_todo);
    }

protected:
    void resizeEvent(QResizeEvent* evento) override {
        QLabel::resizeEvent(evento);
        // The cut always starts from the full text in `_todo`, not from the text on display, so a
        // label that grows wider gets its words back.
        const QString cortado = emLinhas(_todo, fontMetrics(), contentsRect().width(), _linhas);
        // Setting a text updates the label's geometry and can bring another resize; skipping an
        // equal text lets that settle.
        if (cortado != text()) setText(cortado);
    }

private:
    QString _todo;
    int _linhas;
};

} // namespace

// An empty `fonte` selects the built-in catalogue address.
LojaPluginsPage::LojaPluginsPage(LojaPlugins& loja, CatalogoPluginsLumora& catalogo, AcoesDePlugins& acoes,
                                 QString fonte, QWidget* pai)
    : QWidget(pai), _loja(loja), _catalogo(catalogo), _acoes(acoes),
      _fonte(fonte.isEmpty() ? LojaPlugins::catalogoDaCasa() : std::move(fonte)) {
    setObjectName(u"loja-plugins"_s);
    // A page: as tall as the panel that holds it lets it be, whatever the list holds.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* barra = new QHBoxLayout;
    barra->setContentsMargins(tema::espaco::p, tema::espaco::p, tema::espaco::p, tema::espaco::p);
    barra->setSpacing(tema::espaco::p);
    QToolButton* voltar = componentes::botaoDeIcone(u"voltar"_s, idioma::t(u"Voltar"_s));
    voltar->setObjectName(u"loja-plugins-voltar"_s);
    // `this->` is needed because the local button has the same name as the signal and would hide
    // it inside the lambda.
    connect(voltar, &QToolButton::clicked, this, [this] { Q_EMIT this->voltar(); });
    barra->addWidget(voltar);
    QLabel* titulo = componentes::rotulo(idioma::t(u"Loja de plugins"_s), "tituloDeDialogo");
    barra->addWidget(titulo, 1);
    QToolButton* link = componentes::botaoDeIcone(u"link"_s, idioma::t(u"Instalar por link"_s));
    link->setObjectName(u"loja-plugins-link"_s);
    connect(link, &QToolButton::clicked, this,
            [this] { assincrono::soltar(_instalarPorLink(), u"[plugins] "_s); });
    barra->addWidget(link);
    QToolButton* atualizar = componentes::botaoDeIcone(u"atualizar"_s, idioma::t(u"Atualizar"_s));
    atualizar->setObjectName(u"loja-plugins-atualizar"_s);
    connect(atualizar, &QToolButton::clicked, this,
            [this] { assincrono::soltar(_carregar(), u"[plugins] "_s); });
    barra->addWidget(atualizar);
    v->addLayout(barra);
    v->addWidget(componentes::divisor());

    auto* conteudo = new QWidget;
    _corpo = new QVBoxLayout(conteudo);
    _corpo->setContentsMargins(12, 8, 12, 24);
    _corpo->setSpacing(8);
    auto* rolagem = new QScrollArea;
    rolagem->setObjectName(u"loja-plugins-rolagem"_s);
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    // Centred across, at most 880 wide; the list starts at the top.
    auto* faixa = new QWidget;
    auto* h = new QHBoxLayout(faixa);
    h->setContentsMargins(0, 0, 0, 0);
    conteudo->setMaximumWidth(kLarguraMaxima);
    h->addStretch(1);
    // The 100 to 1 stretch gives the content nearly all the width until it reaches its maximum;
    // after that the sides share the rest. A 1200 px strip leaves 320 px, so 160 on each side.
    h->addWidget(conteudo, 100);
    h->addStretch(1);
    rolagem->setWidget(faixa);
    v->addWidget(rolagem, 1);
    // A plugin installed elsewhere (by link, from a file) shows as installed here too.
    connect(&_catalogo, &CatalogoPluginsLumora::mudou, this, &LojaPluginsPage::_redesenhar);
    // Draws the initial state only; fetching waits for the first `showEvent`, so a page that is
    // never opened requests nothing.
    _redesenhar();
}

void LojaPluginsPage::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // Showing the page again keeps the list it had; after the first time, only the refresh button
    // loads anew.
    if (_mostrada) return;
    _mostrada = true;
    assincrono::soltar(_carregar(), u"[plugins] "_s);
}

QCoro::Task<> LojaPluginsPage::_carregar() {
    QPointer<LojaPluginsPage> eu(this);
    // Only the latest load applies: a slower, older answer never replaces a newer list.
    const qint64 geracao = ++_geracao;
    _carregando = true;
    // The old error is cleared at the start, and the redraw puts the spinner up before the wait
    // begins.
    _erro.clear();
    _redesenhar();
    QList<ItemDaLoja> itens;
    QString falha;
    bool falhou = false;
    try {
        itens = co_await _loja.catalogo(_fonte);
    } catch (...) {
        // The message is taken inside the handler because `std::current_exception` refers to this
        // failure only while it is being handled.
        falhou = true;
        falha = acoes_de_plugins::textoDaFalha(std::current_exception());
    }
    // Leaving the page while the catalogue loads applies nothing.
    if (!eu || geracao != eu->_geracao) co_return;
    // A failure leaves `_itens` untouched, so a list loaded earlier is still drawn under the error
    // card.
    if (falhou)
        eu->_erro = falha;
    else
        eu->_itens = std::move(itens);
    eu->_carregando = false;
    eu->_redesenhar();
    // Emitted last, when the fields and the widgets already match, so a listener sees the finished
    // page. A superseded load returned earlier and emits nothing.
    Q_EMIT eu->carregou();
}

// The manifest is a by-value parameter so that it lives in the coroutine's frame, independent of
// the card that started the installation.
QCoro::Task<> LojaPluginsPage::_instalar(ManifestoPluginLumora manifesto) {
    QPointer<LojaPluginsPage> eu(this);
    const bool instalado = co_await _acoes.instalar(this, std::move(manifesto));
    // Without an installation nothing on the page has changed, so the redraw is skipped.
    if (eu && instalado) eu->_redesenhar();
}

QCoro::Task<> LojaPluginsPage::_instalarPorLink() {
    QPointer<LojaPluginsPage> eu(this);
    co_await _acoes.instalarPorLink(this);
    // The outcome is not examined here; the redraw simply reads the installed catalogue again.
    if (eu) eu->_redesenhar();
}

// Empties the body and builds it anew, so no widget made here may be kept across calls. Loading
// shows the spinner alone; otherwise an error card or the empty notice comes first, followed by
// the items held in `_itens`.
void LojaPluginsPage::_redesenhar() {
    const tema::Cores& c = tema::atual().cores();
    componentes::esvaziar(_corpo);
    if (_carregando) {
        auto* linha = new QHBoxLayout;
        linha->addStretch();
        QWidget* girador = componentes::girador(28, 3);
        girador->setObjectName(u"loja-plugins-carregando"_s);
        linha->addWidget(girador);
        linha->addStretch();
        _corpo->addSpacing(tema::espaco::gg);
        _corpo->addLayout(linha);
        _corpo->addStretch();
        // Returning here keeps the previous list off the screen during a reload, though `_itens`
        // still holds it.
        return;
    }
    if (!_erro.isEmpty()) {
        auto* cartao = new QFrame;
        cartao->setObjectName(u"loja-plugins-erro"_s);
        // The selector names this one frame because QLabel derives from QFrame: a bare `QFrame`
        // rule would also paint the labels inside the card.
        cartao->setStyleSheet(u"QFrame#loja-plugins-erro { background: %1; border-radius: 12px; }"_s.arg(
            tema::css(c.containerErro)));
        auto* h = new QHBoxLayout(cartao);
        h->setContentsMargins(tema::espaco::m, tema::espaco::m, tema::espaco::m, tema::espaco::m);
        h->setSpacing(tema::espaco::m);
        h->addWidget(componentes::iconeFixo(u"nuvem"_s, c.naContainerErro, 22), 0, Qt::AlignTop);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(tema::espaco::xxs);
        textos->addWidget(componentes::textoSimples(idioma::t(u"Não consegui abrir a loja"_s),
                                                    tema::Papel::tituloDeLista, c.naContainerErro, true));
        QLabel* texto = componentes::textoSimples(_erro, tema::Papel::subtituloDeLista, c.naContainerErro);
        texto->setObjectName(u"loja-plugins-erro-texto"_s);
        texto->setWordWrap(true);
        textos->addWidget(texto);
        h->addLayout(textos, 1);
        _corpo->addWidget(cartao);
    } else if (_itens.isEmpty()) {
        // Reached only without an error, so a failed load is never presented as an empty store.
        auto* vazio = new QWidget;
        vazio->setObjectName(u"loja-vazia"_s);
        auto* vv = new QVBoxLayout(vazio);
        vv->setContentsMargins(tema::espaco::p, tema::espaco::p, tema::espaco::p, tema::espaco::p);
        vv->addWidget(componentes::textoSimples(idioma::t(u"Nenhum plugin publicado ainda."_s),
                                                tema::Papel::tituloDeLista, c.naSuperficie));
        QLabel* dica =
            componentes::textoSimples(idioma::t(u"Você ainda pode instalar por link, no ícone acima."_s),
                                      tema::Papel::subtituloDeLista, c.naSuperficieVariante);
        dica->setWordWrap(true);
        vv->addWidget(dica);
        _corpo->addWidget(vazio);
    }
    // Gathering the ids once makes each card's check a hash lookup. The match is by id alone, so
    // an installed plugin counts as such whatever its version.
    QSet<QString> instalados;
    for (const ManifestoPluginLumora& m : _catalogo.itens())
        instalados.insert(m.id);
    // `std::as_const` keeps the loop from detaching the implicitly shared list, which would copy
    // it.
    for (const ItemDaLoja& item : std::as_const(_itens)) {
        const ManifestoPluginLumora& m = item.manifesto;
        auto* cartao = new QFrame;
        cartao->setObjectName(u"loja-"_s + m.id);
        cartao->setProperty("papel", u"cartao"_s);
        auto* h = new QHBoxLayout(cartao);
        h->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
        h->setSpacing(tema::espaco::m);
        h->addWidget(componentes::iconeFixo(u"blocos"_s, c.primaria, 24), 0, Qt::AlignTop);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(tema::espaco::xxs);
        QLabel* nome =
            componentes::textoSimples(m.nome + u' ' + m.versao, tema::Papel::tituloDeLista, c.naSuperficie);
        nome->setWordWrap(true);
        textos->addWidget(nome);
        QString linha = idioma::t(u"de"_s) + u' ' + m.autor;
        if (!m.descricao.isEmpty()) linha += u" · "_s + m.descricao;
        auto* detalhe = new TextoEmLinhas(linha, kLinhasDaDescricao);
        detalhe->setStyleSheet(componentes::estiloDeTextoSimples(
            tema::tamanhoDe(tema::Papel::subtituloDeLista), c.naSuperficieVariante));
        detalhe->setObjectName(u"loja-detalhe"_s);
        // The label may show only the first three lines, so the tooltip carries the whole text.
        detalhe->setToolTip(componentes::dicaLiteral(linha));
        textos->addWidget(detalhe);
        h->addLayout(textos, 1);
        if (!instalados.contains(m.id)) {
            QPushButton* instalar = componentes::botao(idioma::t(u"Instalar"_s), "preenchido");
            instalar->setObjectName(u"instalar"_s);
            // The lambda needs a manifest of its own: `m` refers into `_itens`, which a later load
            // replaces while the button may still be waiting for a click.
            const ManifestoPluginLumora copia = m;
            connect(instalar, &QPushButton::clicked, this,
                    [this, copia] { assincrono::soltar(_instalar(copia), u"[plugins] "_s); });
            h->addWidget(instalar, 0, Qt::AlignVCenter);
        } else {
            QLabel* chip = componentes::textoSimples(idioma::t(u"instalado"_s), 11, c.naContainerSecundario);
            chip->setObjectName(u"instalado"_s);
            // `setStyleSheet` replaces the whole sheet, so the chip's background is appended to
            // the style the label already has.
            chip->setStyleSheet(chip->styleSheet() +
                                u" background: %1; border-radius: 8px; padding: 2px 8px;"_s.arg(
                                    tema::css(c.containerSecundario)));
            h->addWidget(chip, 0, Qt::AlignVCenter);
        }
        _corpo->addWidget(cartao);
    }
    // The closing stretch takes the spare height, so a short list stays at the top instead of
    // spreading its cards.
    _corpo->addStretch();
}
