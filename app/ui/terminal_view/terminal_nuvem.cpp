/*
 * Builds the page of a cloud session and its screen, both fed by one NuvemTerminal that the page
 * owns. `telaMudou` makes the screen re-read the emulator; `mudou` does so too, for the block
 * cursor, and also runs `_redesenhar`, which turns `estado()` into the dot's colour, the status
 * text and the retry button. `conectar()` is started at the end of the page's constructor and
 * again from the retry button, without being awaited in either place.
 */
#include "ui/terminal_view/terminal_nuvem.h"

#include "core/base/assincrono.h"
#include "core/terminal/nuvem_terminal.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tamanho_estavel.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace terminal_view {

// The cursor's condition asks the session for `estado()` at each call instead of keeping a copy,
// so it cannot lag behind a drop or a reconnection.
TelaDaNuvem::TelaDaNuvem(NuvemTerminal& nuvem, QWidget* pai)
    : TelaDoEmulador(nuvem.emulador(), [n = &nuvem] { return n->estado() == NuvemTerminal::ligado; }, pai) {
    setObjectName(u"tela-da-nuvem"_s);
    connect(&nuvem, &NuvemTerminal::telaMudou, this, &TelaDaNuvem::relerTela);
    // The block cursor comes and goes with the session.
    connect(&nuvem, &NuvemTerminal::mudou, this, &TelaDaNuvem::relerTela);
    // The signals tell only of later changes; this first reading shows what the emulator already
    // holds.
    relerTela();
}

// The bar's and the banner's colours are taken from the theme once, here; `_redesenhar` reads the
// theme again for the dot alone.
NuvemTerminalPage::NuvemTerminalPage(QString urlBase, QString apiKey, QString conexaoId, QString titulo,
                                     QWidget* pai)
    : QWidget(pai),
      _nuvem(std::make_unique<NuvemTerminal>(std::move(urlBase), std::move(apiKey), std::move(conexaoId))) {
    setObjectName(u"nuvem-terminal-page"_s);
    // A page: it takes the height it is given (a panel keeps a content that does not to its hint).
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_StyledBackground);
    const tema::Cores& c = tema::atual().cores();
    setStyleSheet(u"#nuvem-terminal-page { background: %1; }"_s.arg(tema::css(c.fundo)));
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    auto* barra = new QWidget;
    barra->setObjectName(u"barra-da-nuvem"_s);
    barra->setProperty("papel", u"barra"_s);
    barra->setAttribute(Qt::WA_StyledBackground);
    auto* linha = new QHBoxLayout(barra);
    linha->setContentsMargins(tema::espaco::p, tema::espaco::p, tema::espaco::g, tema::espaco::p);
    linha->setSpacing(tema::espaco::p);
    _voltar = componentes::botaoDeIcone(u"voltar"_s, idioma::t(u"Voltar"_s));
    _voltar->setObjectName(u"voltar"_s);
    connect(_voltar, &QToolButton::clicked, this, &NuvemTerminalPage::fecharPedido);
    linha->addWidget(_voltar, 0, Qt::AlignVCenter);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xxs);
    // user@host comes from outside: plain text.
    auto* nome = componentes::textoSimples(titulo, tema::Papel::tituloDaBarra, c.naSuperficie, true);
    nome->setObjectName(u"titulo"_s);
    nome->setToolTip(componentes::dicaLiteral(titulo));
    textos->addWidget(nome);
    auto* estado = new QHBoxLayout;
    estado->setSpacing(tema::espaco::xs + 2);
    _ponto = new QLabel;
    _ponto->setObjectName(u"ponto"_s);
    _ponto->setFixedSize(8, 8);
    estado->addWidget(_ponto, 0, Qt::AlignVCenter);
    _status = componentes::textoSimples(QString(), tema::Papel::legenda, c.naSuperficieVariante);
    _status->setObjectName(u"status"_s);
    estado->addWidget(_status, 1);
    textos->addLayout(estado);
    linha->addLayout(textos, 1);
    _tentar = componentes::botao(idioma::t(u"Tentar de novo"_s), "contorno");
    _tentar->setObjectName(u"tentar-de-novo"_s);
    connect(_tentar, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_nuvem->conectar(), u"[nuvem-terminal] "_s); });
    linha->addWidget(_tentar, 0, Qt::AlignVCenter);
    coluna->addWidget(barra);

    auto* faixa = new QLabel(idioma::t(u"Esta sessão vive no servidor. Fechar esta tela não a derruba — o que "
                                       u"estiver rodando continua, e você volta de onde parou."_s));
    faixa->setObjectName(u"faixa-da-nuvem"_s);
    faixa->setTextFormat(Qt::PlainText);
    faixa->setWordWrap(true);
    faixa->setContentsMargins(tema::espaco::g, tema::espaco::p, tema::espaco::g, tema::espaco::p);
    faixa->setStyleSheet(componentes::estiloDeTextoSimples(12, c.naSuperficieVariante) +
                         u" background: %1;"_s.arg(tema::css(c.superficieVariante)));
    coluna->addWidget(faixa);

    _tela = new TelaDaNuvem(*_nuvem);
    _estavel = new TamanhoEstavel(_tela, 150);
    _estavel->setObjectName(u"tamanho-estavel"_s);
    _estavel->setMinimumSize(120, 80);
    coluna->addWidget(_estavel, 1);

    connect(_nuvem.get(), &NuvemTerminal::mudou, this, &NuvemTerminalPage::_redesenhar);
    // The status label was made empty, so the first state is written by hand. `conectar()` comes
    // after the connection to `mudou`, so that a change it signals at once is already heard.
    _redesenhar();
    assincrono::soltar(_nuvem->conectar(), u"[nuvem-terminal] "_s);
}

// The connections to the page are cut first: a `mudou` sent while the session detaches or is
// disposed of would otherwise run `_redesenhar` on a page being destroyed. Detaching comes before
// `dispose()`.
NuvemTerminalPage::~NuvemTerminalPage() {
    disconnect(_nuvem.get(), nullptr, this, nullptr);
    _nuvem->desanexar();
    _nuvem->dispose();
}

// The screen takes the focus each time the page is shown, so typing reaches the session without a
// click.
void NuvemTerminalPage::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    _tela->setFocus(Qt::OtherFocusReason);
}

QString NuvemTerminalPage::status() const {
    return _status->text();
}

// A state other than the three tested here reads as "Anexando..." in the neutral colour. `caido`
// and `recusado` share the error colour, but only `recusado` shows the retry button.
void NuvemTerminalPage::_redesenhar() {
    const tema::Cores& c = tema::atual().cores();
    const QString& e = _nuvem->estado();
    QColor cor = c.naSuperficieVariante;
    QString texto = idioma::t(u"Anexando..."_s);
    if (e == NuvemTerminal::ligado) {
        cor = QColor(tema::fixas::encontrado);
        texto = idioma::t(u"Sessão na nuvem"_s);
    } else if (e == NuvemTerminal::caido) {
        cor = c.erro;
        texto = idioma::t(u"Caiu — tentando de novo"_s);
    } else if (e == NuvemTerminal::recusado) {
        cor = c.erro;
        texto = idioma::t(u"A nuvem recusou a sessão"_s);
    }
    _ponto->setStyleSheet(u"background: %1; border-radius: 4px;"_s.arg(tema::css(cor)));
    _status->setText(texto);
    _tentar->setVisible(e == NuvemTerminal::recusado);
}

} // namespace terminal_view
