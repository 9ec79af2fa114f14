/*
 * Builds a scrollable page that lists paired computers and lets the user refresh, pair and forget
 * them. The widget tree is never patched: the page's flags, the error text and the app's list feed
 * one rebuild, which runs after each change of state and on signals from the app or the theme
 * notices. Slow work runs in coroutines that can outlive the page, so they hold a guarded pointer
 * to it and test that after a wait before touching members. Pairing has two entrances, a QR reader
 * and a dialog for pasted text, and both end in the same pairing coroutine.
 */
#include "ui/ia_local/ponte/ia_do_meu_pc_page.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "ia_local/ponte/ponte_app.h"
#include "ia_local/ponte/ponte_pc.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/ia_local/blocos_ia_local.h"
#include "ui/ia_local/interruptor_contar_uso.h"
#include "ui/ia_local/logo_do_modelo.h"
#include "ui/ia_local/ponte/leitor_do_qr.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace bl = blocos_ia_local;

namespace {

// Material amber 800 and green 600.
constexpr QRgb kAmbarDaPagina = 0xFFFF8F00;
constexpr QRgb kVerdeDaPagina = 0xFF43A047;

} // namespace

// Only the outer scroll area is permanent; everything inside it comes from reconstruir. The first
// rebuild gives the page content from what the app already knows, then a refresh is started and
// left to run by itself, its failures labelled with the given prefix.
IaDoMeuPcPage::IaDoMeuPcPage(PonteCelularApp& app, LogosDaIaLocal& logos, QWidget* pai, tema::Avisos& avisos)
    : QWidget(pai), _app(app), _logos(logos) {
    setObjectName(u"ponte-celular-pagina"_s);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _rolagem = new QScrollArea;
    _rolagem->setObjectName(u"ponte-celular-lista"_s);
    _rolagem->setFrameShape(QFrame::NoFrame);
    _rolagem->setWidgetResizable(true);
    _rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    col->addWidget(_rolagem, 1);
    connect(&_app, &PonteCelularApp::mudou, this, &IaDoMeuPcPage::reconstruir);
    connect(&avisos, &tema::Avisos::mudou, this, &IaDoMeuPcPage::reconstruir);
    reconstruir();
    assincrono::soltar(atualizar(), u"[ponte] atualizar: "_s);
}

IaDoMeuPcPage::~IaDoMeuPcPage() {
    // QObject would drop this connection too, but only in its own destructor, after this class's
    // members are gone. Cutting it here keeps a late mudou from the app from reaching reconstruir
    // on a half-destroyed page.
    disconnect(&_app, nullptr, this, nullptr);
}

// Turns the connection state and the engine state into one line of text and its colour. The order
// of the tests matters: the two amber cases must come before the green ones, which look at the
// connection alone. For example, "casa" with "ligado" is green, while "casa" with any other engine
// value, even an empty one, is amber.
std::pair<QString, QColor> IaDoMeuPcPage::linhaDoEstado(const QString& estado, const QString& motor) {
    const tema::Cores& c = tema::atual().cores();
    const bool ligado = motor == u"ligado";
    if (estado == u"casa" && !ligado)
        return {idioma::t(u"Na rede de casa, mas a IA local do PC está desligada"_s),
                QColor::fromRgba(kAmbarDaPagina)};
    if (estado == u"nuvem" && !ligado)
        return {idioma::t(u"Pela internet, mas a IA local do PC está desligada"_s),
                QColor::fromRgba(kAmbarDaPagina)};
    if (estado == u"casa")
        return {idioma::t(u"Online · na rede de casa"_s), QColor::fromRgba(kVerdeDaPagina)};
    if (estado == u"nuvem")
        return {idioma::t(u"Online · pela internet (cifrado)"_s), QColor::fromRgba(kVerdeDaPagina)};
    // From here on the engine state plays no part: a computer that is offline or revoked gets the
    // same line whatever its engine last said.
    if (estado == u"offline") return {idioma::t(u"Offline: o PC pode estar dormindo ou desligado"_s), c.erro};
    if (estado == u"revogado") return {idioma::t(u"Acesso revogado no PC. Pareie de novo."_s), c.erro};
    // Fallback for an empty or unknown state, shown in a neutral colour rather than as an error.
    return {idioma::t(u"Procurando o PC…"_s), c.contorno};
}

// One refresh at a time: a call made while another runs returns at once. The rebuild before the
// wait disables the refresh button and shows the progress bar; the one after it undoes both.
QCoro::Task<> IaDoMeuPcPage::atualizar() {
    if (_atualizando) co_return;
    QPointer<IaDoMeuPcPage> eu(this);
    // Taken before the wait so the call goes through a local reference and not through a member of
    // a page that may be destroyed meanwhile.
    PonteCelularApp& app = _app;
    _atualizando = true;
    reconstruir();
    // The failure is kept in a local, since members may be written only once the page is known to
    // be alive.
    std::optional<QString> erro;
    try {
        co_await app.atualizar();
    } catch (const std::exception& e) {
        erro = PonteCelularApp::explicarErro(e);
    }
    if (!eu) co_return;
    // Success stores an empty string, so a good refresh also wipes an error left by an earlier
    // pairing.
    _erro = erro.value_or(QString());
    _atualizando = false;
    reconstruir();
}

// With text given, pairing starts straight away; without it, the QR reader is opened first and its
// result used. The call is ignored while a pairing runs or a reader is open, and that includes
// pasted text. The parameter is taken by value so the coroutine owns it across its waits.
QCoro::Task<> IaDoMeuPcPage::parear(std::optional<QString> texto) {
    if (_pareando || _leitor) co_return;
    QPointer<IaDoMeuPcPage> eu(this);
    PonteCelularApp& app = _app;
    if (!texto) texto = co_await abrirLeitor();
    // The page is tested first because _pareando is a member. That flag is checked again since
    // other calls could run while the reader was open. A reader closed without a result, or text
    // made only of spaces, ends here with no error shown.
    if (!eu || !texto || texto->trimmed().isEmpty() || _pareando) co_return;
    const QString convite = texto->trimmed();
    _pareando = true;
    _erro.clear();
    reconstruir();
    std::optional<QString> erro;
    QString nome;
    try {
        const PcPareado pc = co_await app.parear(convite, PonteDoPc::nome());
        nome = pc.nome;
    } catch (const std::exception& e) {
        erro = PonteCelularApp::explicarErro(e);
    }
    if (!eu) co_return;
    _pareando = false;
    if (erro) {
        _erro = *erro;
    } else if (isVisible()) {
        DescricaoDoAviso d = DescricaoDoAviso::deTexto(
            idioma::t(u"Pareado com {pc}. Escolha \"IA do meu PC\" no seletor de modelo."_s)
                .replace(u"{pc}"_s, nome));
        d.persistente = false;
        AvisoNoTopo::avisarNoTopo(this, d);
    }
    reconstruir();
}

LeitorDoQrDaPonte* IaDoMeuPcPage::leitor() const {
    return _leitor;
}

// Shows the reader and waits until it is destroyed, then returns the text read, or nullopt if it
// was closed without reading or if one was already open.
QCoro::Task<std::optional<QString>> IaDoMeuPcPage::abrirLeitor() {
    if (_leitor) co_return std::nullopt;
    auto* leitor = new LeitorDoQrDaPonte(nullptr, _abrirCamera);
    _leitor = leitor;
    // Shared between this coroutine and the lambda, so the text outlives both the reader and the
    // page.
    auto lido = std::make_shared<std::optional<QString>>();
    QPointer<Navegador> nav = Navegador::de(this);
    QPointer<LeitorDoQrDaPonte> l(leitor);
    // The text is stored before the reader is dismissed, because its destruction is what lets the
    // coroutine go on and read the value.
    connect(leitor, &LeitorDoQrDaPonte::leu, leitor, [lido, l, nav](const QString& texto) {
        *lido = texto;
        if (!l) return;
        if (nav)
            nav->retirar(l);
        else
            l->close();
    });
    if (nav) {
        // The wait below ends on the reader's destruction, so this path relies on the navigator
        // deleting the page it takes off.
        nav->empurrar(leitor);
    } else {
        // A page shown outside a navigator: the reader opens as its own window over it.
        leitor->setParent(window(), Qt::Window);
        // Without this attribute close() would only hide the window, destroyed would not fire and
        // the wait would not end.
        leitor->setAttribute(Qt::WA_DeleteOnClose);
        leitor->resize(size());
        leitor->show();
    }
    // The reader ends when it goes (read, back, closed): resumed from the event loop, not from
    // inside its deletion.
    auto* fim = new QTimer(QCoreApplication::instance());
    fim->setSingleShot(true);
    connect(leitor, &QObject::destroyed, fim, [fim] { fim->start(0); });
    co_await qCoro(fim, &QTimer::timeout);
    fim->deleteLater();
    // From the wait onwards no member is used, as the page may be gone; the caller makes that
    // check.
    const std::optional<QString> r = *lido;
    co_return r;
}

// Asks for the code in a dialog and hands it to parear, which trims it and applies its own guards.
QCoro::Task<> IaDoMeuPcPage::colar() {
    QPointer<IaDoMeuPcPage> eu(this);
    const tema::Cores& c = tema::atual().cores();
    // The dialog belongs to the window, so a rebuild of the page during the wait leaves it open.
    // The guarded pointer covers the window being destroyed with it.
    QPointer<QDialog> dialogo = new QDialog(window());
    dialogo->setObjectName(u"ponte-colar-dialogo"_s);
    dialogo->setWindowTitle(idioma::t(u"Colar o código do QR"_s));
    dialogo->setModal(true);
    auto* col = new QVBoxLayout(dialogo);
    col->setContentsMargins(20, 18, 20, 14);
    col->setSpacing(12);
    QLabel* titulo =
        bl::texto(idioma::t(u"Colar o código do QR"_s), tema::Papel::tituloDeDialogo, c.naSuperficie, true);
    titulo->setAlignment(Qt::AlignCenter);
    col->addWidget(titulo);
    auto* campo = new QPlainTextEdit;
    campo->setObjectName(u"ponte-colar-campo"_s);
    campo->setPlaceholderText(u"lumoraponte:…"_s);
    // Three lines of text at most are shown; a longer code scrolls.
    campo->setFixedHeight(campo->fontMetrics().lineSpacing() * 3 + 16);
    campo->setMinimumWidth(360);
    col->addWidget(campo);
    auto* acoes = new QHBoxLayout;
    acoes->addStretch(1);
    QPushButton* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    connect(cancelar, &QPushButton::clicked, dialogo, &QDialog::reject);
    acoes->addWidget(cancelar);
    QPushButton* ok = componentes::botao(idioma::t(u"Parear"_s), "preenchido");
    ok->setObjectName(u"ponte-colar-ok"_s);
    connect(ok, &QPushButton::clicked, dialogo, &QDialog::accept);
    acoes->addWidget(ok);
    col->addLayout(acoes);
    // open() returns at once, unlike exec(), so no nested event loop runs and the coroutine does
    // the waiting.
    dialogo->open();
    const int resposta = co_await qCoro(dialogo.data(), &QDialog::finished);
    // The field is a child of the dialog, so the dialog is tested before the field is read.
    // Cancelling yields an empty string, which the check below treats like an empty field.
    const QString texto = dialogo && resposta == QDialog::Accepted ? campo->toPlainText() : QString();
    if (dialogo) dialogo->deleteLater();
    if (!eu || texto.trimmed().isEmpty()) co_return;
    co_await eu->parear(texto);
}

// Asks for confirmation, then has the bridge forget the computer. The identifier is taken by value
// because the card whose button supplied it can be replaced by a rebuild while the dialog is open.
QCoro::Task<> IaDoMeuPcPage::esquecer(QString pc) {
    QPointer<IaDoMeuPcPage> eu(this);
    PonteCelularApp& app = _app;
    QPointer<QDialog> dialogo = new QDialog(window());
    dialogo->setObjectName(u"ponte-esquecer-dialogo"_s);
    const componentes::BotoesDaConfirmacao b = componentes::montarConfirmacao(
        dialogo, idioma::t(u"Esquecer este PC?"_s),
        idioma::t(
            u"O provedor \"IA do meu PC\" deste computador sai do seletor. Para voltar, pareie de novo."_s),
        tema::atual().cores().erro, idioma::t(u"Cancelar"_s), idioma::t(u"Esquecer"_s), "perigo");
    b.aceitar->setObjectName(u"ponte-esquecer-confirmar"_s);
    dialogo->open();
    const int resposta = co_await qCoro(dialogo.data(), &QDialog::finished);
    if (dialogo) dialogo->deleteLater();
    if (resposta != QDialog::Accepted) co_return;
    // Uses only the local reference and the copied identifier, so a confirmed removal goes ahead
    // even if the page closed in the meantime.
    co_await app.ponte().esquecer(pc);
}

// Builds the card of one computer from the bridge's present state. Object names end in the
// computer's identifier, which tells the cards apart when there are several.
QWidget* IaDoMeuPcPage::_cartaoDoPc(const PcPareado& pc) {
    const tema::Cores& c = tema::atual().cores();
    PonteDoCelular& ponte = _app.ponte();
    const auto [linha, cor] = linhaDoEstado(ponte.estadoDe(pc.pc), ponte.motorDe(pc.pc));
    auto* caixa = new CaixaPintada(c.containerMaisBaixo, c.cartaoBorda, tema::raio::cartao);
    caixa->setObjectName(u"ponte-pc-"_s + pc.pc);
    auto* col = new QVBoxLayout(caixa);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);
    auto* topo = new QHBoxLayout;
    topo->setSpacing(10);
    topo->addWidget(bl::icone(u"computador"_s, cor, 22), 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    // The computer's name is what the computer sent: plain text.
    QLabel* nome = bl::texto(pc.nome, tema::Papel::corpo, c.naSuperficie, true);
    nome->setObjectName(u"nome"_s);
    textos->addWidget(nome);
    QLabel* estado = bl::texto(linha, tema::Papel::legenda, cor);
    estado->setObjectName(u"ponte-estado-"_s + pc.pc);
    textos->addWidget(estado);
    topo->addLayout(textos, 1);
    col->addLayout(topo);
    const QString modelo = ponte.modeloDe(pc.pc);
    // The row is left out altogether when no model name is known.
    if (!modelo.isEmpty()) {
        auto* linhaDoModelo = new QHBoxLayout;
        linhaDoModelo->setSpacing(8);
        linhaDoModelo->addWidget(logos::logoPeloNome(_logos, modelo, nullptr, 18), 0, Qt::AlignVCenter);
        QLabel* m = bl::rotulo(modelo, tema::Papel::legenda, c.naSuperficie);
        m->setObjectName(u"ponte-modelo-"_s + pc.pc);
        // The Ignored policy keeps a long model name from dictating the card's width. The text is
        // cut with an ellipsis at 520 pixels, and the tooltip carries the full name.
        m->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m->setText(m->fontMetrics().elidedText(modelo, Qt::ElideRight, 520));
        m->setToolTip(componentes::dicaLiteral(modelo));
        linhaDoModelo->addWidget(m, 1);
        col->addLayout(linhaDoModelo);
    }
    auto* nuvem = new QWidget;
    nuvem->setObjectName(u"ponte-nuvem-"_s + pc.pc);
    auto* ln = new QHBoxLayout(nuvem);
    ln->setContentsMargins(0, 0, 0, 0);
    ln->setSpacing(12);
    auto* tn = new QVBoxLayout;
    tn->setSpacing(2);
    tn->addWidget(bl::texto(idioma::t(u"Se o PC não responder, usar a nuvem do Lumora"_s), tema::Papel::corpo,
                            c.naSuperficie));
    tn->addWidget(
        bl::texto(idioma::t(u"Desligado: a conversa avisa que o PC está fora em vez de trocar de motor."_s),
                  tema::Papel::legenda, c.naSuperficieVariante));
    ln->addLayout(tn, 1);
    auto* chave = new Interruptor;
    // Set before the connection below; the other way round, each rebuild of a card with the option
    // on would emit toggled and write the setting back.
    chave->setChecked(pc.nuvem);
    chave->setAccessibleName(idioma::t(u"Se o PC não responder, usar a nuvem do Lumora"_s));
    QPointer<PonteDoCelular> p(&ponte);
    // The lambdas keep a copy, since pc refers to an entry in the app's list that may have changed
    // by the time of a click.
    const QString id = pc.pc;
    connect(chave, &QAbstractButton::toggled, this, [p, id](bool v) {
        if (p) assincrono::soltar(p->definirNuvemSeSumir(id, v), u"[ponte] nuvem: "_s);
    });
    ln->addWidget(chave, 0, Qt::AlignVCenter);
    col->addWidget(nuvem);
    auto* baixo = new QHBoxLayout;
    baixo->addStretch(1);
    QPushButton* esquecer = componentes::botao(idioma::t(u"Esquecer este PC"_s));
    esquecer->setObjectName(u"ponte-esquecer-"_s + pc.pc);
    QPointer<IaDoMeuPcPage> eu(this);
    connect(esquecer, &QPushButton::clicked, this, [eu, id] {
        if (eu) assincrono::soltar(eu->esquecer(id), u"[ponte] esquecer: "_s);
    });
    baixo->addWidget(esquecer);
    col->addLayout(baixo);
    return caixa;
}

// Builds a complete new tree off screen and swaps it in at the end, keeping the scroll position.
// Buttons read _atualizando and _pareando only here, so code that changes a flag must call this
// afterwards for the change to show.
void IaDoMeuPcPage::reconstruir() {
    const tema::Cores& c = tema::atual().cores();
    QPointer<IaDoMeuPcPage> eu(this);
    auto* fora = new QWidget;
    auto* centro = new QHBoxLayout(fora);
    centro->setContentsMargins(20, 16, 20, 20);
    auto* miolo = new QWidget;
    // In a page 1400 pixels wide the side margins leave 1360, and the content stops growing at
    // 1180.
    miolo->setMaximumWidth(1180);
    centro->addWidget(miolo, 1);
    auto* col = new QVBoxLayout(miolo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    // Top bar.
    auto* topo = new QHBoxLayout;
    QLabel* titulo =
        bl::texto(idioma::t(u"IA do meu PC"_s), tema::Papel::tituloDePagina, c.naSuperficie, true);
    titulo->setObjectName(u"ponte-celular-titulo"_s);
    topo->addWidget(titulo, 1);
    QToolButton* atualizar = componentes::botaoDeIcone(u"atualizar"_s, idioma::t(u"Atualizar"_s));
    atualizar->setObjectName(u"ponte-atualizar"_s);
    atualizar->setEnabled(!_atualizando);
    connect(atualizar, &QToolButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->atualizar(), u"[ponte] atualizar: "_s);
    });
    topo->addWidget(atualizar);
    col->addLayout(topo);

    // Header card.
    auto* cabeca = new CaixaPintada(c.containerPrimario, QColor(), tema::raio::cartao);
    auto* lc = new QHBoxLayout(cabeca);
    lc->setContentsMargins(16, 14, 16, 14);
    lc->setSpacing(12);
    lc->addWidget(bl::icone(u"celular"_s, c.naContainerPrimario, 26), 0, Qt::AlignTop);
    auto* tc = new QVBoxLayout;
    tc->setSpacing(4);
    tc->addWidget(bl::texto(idioma::t(u"A potência do PC no seu celular"_s), tema::Papel::tituloDeLista,
                            c.naContainerPrimario, true));
    tc->addWidget(bl::texto(
        idioma::t(u"Modelos, contexto e auto-sugestão são configurados na IA local do computador."_s),
        tema::Papel::corpo, c.naContainerPrimario));
    lc->addLayout(tc, 1);
    col->addWidget(cabeca);

    const QList<PcPareado>& pcs = _app.ponte().pcs();
    auto* pecas = new QHBoxLayout;
    pecas->setSpacing(8);
    QWidget* contagem = bl::pastilha(
        u"computador"_s,
        pcs.size() == 1 ? idioma::t(u"1 PC pareado"_s)
                        : idioma::t(u"{n} PCs pareados"_s).replace(u"{n}"_s, QString::number(pcs.size())));
    contagem->setObjectName(u"ponte-pcs-pareados"_s);
    pecas->addWidget(contagem);
    pecas->addWidget(bl::pastilha(u"cadeado"_s, idioma::t(u"Conversa cifrada"_s)));
    pecas->addStretch(1);
    col->addLayout(pecas);

    col->addWidget(
        bl::texto(idioma::t(u"Conectar um computador"_s), tema::Papel::tituloDeLista, c.naSuperficie, true));
    col->addWidget(bl::texto(
        idioma::t(
            u"Converse com a IA que roda no seu computador: em casa pelo Wi-Fi e, fora de casa, pela sua "
            u"conta Lumora. A conversa vai cifrada ponta a ponta — nosso servidor só repassa, não lê e não "
            u"guarda."_s),
        tema::Papel::corpo, c.naSuperficieVariante));
    col->addWidget(bl::texto(
        idioma::t(
            u"No computador: Lumora › IA local › ligue a IA local e \"Usar no celular\" › Parear celular."_s),
        tema::Papel::legenda, c.naSuperficieVariante));

    auto* botoes = new QHBoxLayout;
    botoes->setSpacing(10);
    QPushButton* ler = componentes::botao(idioma::t(u"Parear com o PC (ler QR)"_s), "preenchido");
    ler->setObjectName(u"ponte-ler-qr"_s);
    ler->setEnabled(!_pareando);
    // While a pairing runs, a small spinner takes the icon's place.
    if (!_pareando) ler->setIcon(recursos::iconeDaInterface(u"lerQr"_s, c.naPrimaria));
    connect(ler, &QPushButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->parear(), u"[ponte] parear: "_s);
    });
    botoes->addWidget(ler);
    if (_pareando) botoes->addWidget(componentes::girador(16, 2), 0, Qt::AlignVCenter);
    botoes->addStretch(1);
    col->addLayout(botoes);
    auto* linhaDoColar = new QHBoxLayout;
    QPushButton* colar = componentes::botao(idioma::t(u"Colar o código do QR"_s));
    colar->setObjectName(u"ponte-colar"_s);
    // Both ways of pairing are disabled together, since they share the single _pareando flag.
    colar->setEnabled(!_pareando);
    connect(colar, &QPushButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->colar(), u"[ponte] colar: "_s);
    });
    linhaDoColar->addWidget(colar);
    linhaDoColar->addStretch(1);
    col->addLayout(linhaDoColar);
    if (!_erro.isEmpty()) {
        QLabel* erro = bl::texto(_erro, tema::Papel::corpo, c.erro);
        erro->setObjectName(u"ponte-erro"_s);
        col->addWidget(erro);
    }
    if (_atualizando) {
        auto* barra = new QProgressBar;
        barra->setObjectName(u"ponte-atualizando"_s);
        // Equal minimum and maximum put the bar in its busy mode, with no percentage.
        barra->setRange(0, 0);
        barra->setTextVisible(false);
        barra->setFixedHeight(4);
        col->addWidget(barra);
    }
    if (pcs.isEmpty()) {
        auto* vazio = new CaixaPintada(c.containerMaisBaixo, c.cartaoBorda, tema::raio::cartao);
        vazio->setObjectName(u"ponte-celular-vazio"_s);
        auto* lv = new QHBoxLayout(vazio);
        lv->setContentsMargins(14, 14, 14, 14);
        lv->setSpacing(10);
        lv->addWidget(bl::icone(u"qr"_s, c.naSuperficieVariante, 20), 0, Qt::AlignVCenter);
        lv->addWidget(bl::texto(idioma::t(u"Seu primeiro PC aparece aqui após o pareamento."_s),
                                tema::Papel::corpo, c.naSuperficieVariante),
                      1);
        col->addWidget(vazio);
    }
    for (const PcPareado& pc : pcs)
        col->addWidget(_cartaoDoPc(pc));
    // The usage switch appears only once there is a computer paired; until then the empty card
    // stands alone.
    if (!pcs.isEmpty()) {
        auto* contar = new InterruptorContarUsoIaLocal;
        contar->setObjectName(u"ponte-contar-uso"_s);
        col->addWidget(contar);
    }
    col->addStretch(1);
    // Read before the old tree is taken out, because the bar's range follows the widget inside the
    // area.
    const int rolado = _rolagem->verticalScrollBar() ? _rolagem->verticalScrollBar()->value() : 0;
    // setWidget deletes the widget it replaces, so the old tree is taken out first. This can run
    // inside a click on one of that tree's own buttons: the refresh button calls atualizar, which
    // rebuilds before its first wait. Deleting the tree on the spot would destroy the button while
    // it is still handling the click.
    if (QWidget* antigo = _rolagem->takeWidget()) componentes::tirarDaTela(antigo);
    _rolagem->setWidget(fora);
    // The bar clamps the value to its range: an old position of 600 with a new maximum of 400 ends
    // at 400.
    _rolagem->verticalScrollBar()->setValue(rolado);
}
