/*
 * Shows a page in an embedded web view, or hands it to a browser when the person prefers that or
 * the view fails. `abrirNoDestino` picks the route, `portaDireta` checks and records the
 * permission for the direct ones, and `testarUriNoLumora` puts a `PreviaPage` on the navigator.
 * The page begins on a progress ring, turns a file address into a preview server address, creates
 * the view and lets its first load decide between the page and the error message. The coroutines
 * can outlive the widgets they were given, so a `QPointer` is tested after a wait before a widget
 * is used again.
 */
#include "ui/arquivos/previa_page.h"

#include "core/base/assincrono.h"
#include "core/documentos/previa.h"
#include "core/permissoes/permissoes.h"
#include "core/texto/idioma.h"
#include "plataforma/canal_de_metodos.h"
#include "plataforma/visao_web.h"
#include "ui/arquivos/abrir_com.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/navegador.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// What the person reads when the page did not open: the engine is missing, it is there but
// cannot run on this device (`impedimento` says why), or the page could not be drawn.
QString mensagemDaFalha(bool motorAusente, const QString& impedimento) {
    // A missing engine is told first, because it is the one case with something to install. The
    // last text serves every other failure and is also the label's initial text.
    if (motorAusente)
        return idioma::t(u"A prévia do Linux precisa do Qt WebEngine. Instale libqt6webenginewidgets6 ou "
                         u"escolha outro navegador."_s);
    if (!impedimento.isEmpty())
        return idioma::t(u"A prévia embutida não pode rodar neste aparelho: {motivo}. Dá para abrir no seu "
                         u"navegador do mesmo jeito."_s)
            .replace(u"{motivo}"_s, impedimento);
    return idioma::t(u"A prévia embutida não abriu neste aparelho. Dá para abrir no seu navegador do mesmo "
                     u"jeito."_s);
}

// The origin a refused request went to: what the person needs to know, without the path or
// query (where a page would put what it tried to send).
QString origemDe(const QUrl& endereco) {
    // Addresses such as "data:" have no host, so the scheme alone is shown.
    if (endereco.host().isEmpty()) return endereco.scheme() + u':';
    QString origem = endereco.scheme() + u"://"_s + endereco.host();
    // `port()` is -1 when the address names none. A request to port 8443 keeps ":8443", and one
    // without a port gets no suffix.
    if (endereco.port() >= 0) origem += u':' + QString::number(endereco.port());
    return origem;
}

} // namespace

// ---- The page

PreviaPage::PreviaPage(QUrl endereco, std::optional<QString> caminhoLocal, QString nome, QWidget* pai,
                       AnfitriaoDaPrevia& previa)
    : QWidget(pai), _previa(previa), _endereco(std::move(endereco)), _caminhoLocal(std::move(caminhoLocal)),
      _nome(std::move(nome)) {
    setObjectName(u"previa"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    // The compact bar: back, a globe and the name on one line, and the way out to a browser.
    _barra = new QWidget;
    _barra->setObjectName(u"previa-barra-compacta"_s);
    _barra->setProperty("papel", u"barra"_s);
    _barra->setAttribute(Qt::WA_StyledBackground);
    _barra->setFixedHeight(46);
    auto* linha = new QHBoxLayout(_barra);
    linha->setContentsMargins(0, 0, tema::espaco::p, 0);
    linha->setSpacing(tema::espaco::p);
    auto* voltar = componentes::botaoDeIcone(u"voltar"_s, idioma::t(u"Voltar"_s));
    voltar->setObjectName(u"previa-voltar"_s);
    voltar->setFixedWidth(42);
    // Kept because `resizeEvent` changes its width together with the height of the bar.
    _voltar = voltar;
    connect(voltar, &QToolButton::clicked, this, &PreviaPage::_fechar);
    linha->addWidget(voltar);
    linha->addWidget(componentes::iconeFixo(u"globo"_s, c.naSuperficieVariante, 18));
    auto* rotuloDoTitulo = new RotuloLimitado(titulo(), 1);
    rotuloDoTitulo->setObjectName(u"previa-titulo"_s);
    // The title follows the text scale, rounded to whole pixels: at 1.25, 13 becomes 16.25 and is
    // drawn at 16.
    rotuloDoTitulo->setStyleSheet(
        u"color: %1; background: transparent; font-size: %2px; font-weight: 600;"_s.arg(
            tema::css(c.naSuperficie), QString::number(qRound(13 * tema::atual().escalaTexto()))));
    linha->addWidget(rotuloDoTitulo, 1);
    auto* fora = componentes::botaoDeIcone(u"abrirFora"_s, idioma::t(u"Abrir no navegador"_s));
    fora->setObjectName(u"previa-abrir-navegador"_s);
    // The button itself is passed along so that the menu opens under the control that was pressed.
    connect(fora, &QToolButton::clicked, this, [this, fora] { _abrirFora(fora); });
    linha->addWidget(fora);
    coluna->addWidget(_barra);
    coluna->addWidget(componentes::divisor());

    // What the page asked for outside its own server and did not get.
    _bloqueio = new QWidget;
    _bloqueio->setObjectName(u"previa-bloqueio"_s);
    _bloqueio->setAttribute(Qt::WA_StyledBackground);
    _bloqueio->setStyleSheet(
        u"QWidget#previa-bloqueio { background: %1; }"_s.arg(tema::css(c.containerSecundario)));
    auto* faixa = new QHBoxLayout(_bloqueio);
    faixa->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    faixa->setSpacing(tema::espaco::p);
    faixa->addWidget(componentes::iconeFixo(u"escudo"_s, c.naContainerSecundario, 16), 0, Qt::AlignTop);
    _textoDoBloqueio = componentes::textoSimples(QString(), tema::Papel::legenda, c.naContainerSecundario);
    _textoDoBloqueio->setObjectName(u"previa-bloqueio-texto"_s);
    _textoDoBloqueio->setWordWrap(true);
    faixa->addWidget(_textoDoBloqueio, 1);
    auto* foraDaFaixa = componentes::botao(idioma::t(u"Abrir no navegador"_s));
    foraDaFaixa->setObjectName(u"previa-bloqueio-abrir-navegador"_s);
    connect(foraDaFaixa, &QPushButton::clicked, this, [this, foraDaFaixa] { _abrirFora(foraDaFaixa); });
    faixa->addWidget(foraDaFaixa, 0, Qt::AlignVCenter);
    // Takes no room until `_aoBloquear` shows it; after that it stays for the life of the page.
    _bloqueio->hide();
    coluna->addWidget(_bloqueio);

    // The order of insertion matters: `_mostrarErro` selects the failure page by its index, 1. The
    // web view is added later, behind these two, and is selected by pointer.
    _corpo = new QStackedWidget;
    // 0: under way.
    auto* carregando = new QWidget;
    auto* centro = new QVBoxLayout(carregando);
    centro->addStretch();
    centro->addWidget(componentes::girador(28, 3), 0, Qt::AlignCenter);
    centro->addStretch();
    _corpo->addWidget(carregando);
    // 1: it did not open.
    auto* falha = new QWidget;
    falha->setObjectName(u"previa-falha"_s);
    auto* caixa = new QVBoxLayout(falha);
    caixa->setContentsMargins(tema::espaco::ggg, 0, tema::espaco::ggg, 0);
    caixa->setSpacing(tema::espaco::g);
    caixa->addStretch();
    caixa->addWidget(componentes::iconeFixo(u"globoRiscado"_s, c.naSuperficieVariante, 40), 0,
                     Qt::AlignCenter);
    // A starting text only; `_mostrarErro` sets the final one before this page is shown, once the
    // cause is known.
    _mensagemDoErro = componentes::textoSimples(mensagemDaFalha(false, QString()), tema::Papel::corpo,
                                                c.naSuperficieVariante);
    _mensagemDoErro->setObjectName(u"previa-erro"_s);
    _mensagemDoErro->setWordWrap(true);
    _mensagemDoErro->setAlignment(Qt::AlignCenter);
    caixa->addWidget(_mensagemDoErro);
    auto* abrirFora = componentes::botao(idioma::t(u"Abrir no navegador"_s), "preenchido");
    abrirFora->setObjectName(u"previa-erro-abrir-navegador"_s);
    connect(abrirFora, &QPushButton::clicked, this, [this, abrirFora] { _abrirFora(abrirFora); });
    caixa->addWidget(abrirFora, 0, Qt::AlignCenter);
    caixa->addStretch();
    _corpo->addWidget(falha);
    coluna->addWidget(_corpo, 1);

    // The ring is drawn first: mapping the engine the first time takes a moment.
    QTimer::singleShot(0, this, [this] { assincrono::soltar(_abrir(), u"[previa] "_s); });
}

PreviaPage::~PreviaPage() = default;

void PreviaPage::resizeEvent(QResizeEvent* evento) {
    // A narrow window gets the taller bar and the wider back area.
    const bool estreita = width() < 600;
    _barra->setFixedHeight(estreita ? 48 : 46);
    _voltar->setFixedWidth(estreita ? 44 : 42);
    QWidget::resizeEvent(evento);
}

QString PreviaPage::titulo() const {
    // Trimming only decides whether the name counts as empty; a name with outer spaces is returned
    // with them.
    return _nome.trimmed().isEmpty() ? idioma::t(u"Prévia"_s) : _nome;
}

// Runs once, started by the constructor's timer. Every way out either leaves the page in the error
// state, hands the address to the view, or finds the page already gone.
QCoro::Task<> PreviaPage::_abrir() {
    // Becomes null if the page is destroyed during the wait below, when `this` can no longer be
    // used.
    QPointer<PreviaPage> eu(this);
    const QString esquema = _endereco.scheme().toLower();
    if (esquema != u"http"_s && esquema != u"https"_s && esquema != u"file"_s) {
        _mostrarErro(u"endereço sem http, https ou file: "_s + _endereco.toString());
        co_return;
    }
    // A separate variable, so that `_endereco` keeps the address the page was given: `endereco()`
    // and the "Abrir com" menu go on using that one.
    QUrl carregar = _endereco;
    if (_endereco.isLocalFile()) {
        // A file is drawn from the preview server at its project's root, like every other
        // preview: the page gets its pictures and style sheets, and reaches no other file
        // of the person's.
        try {
            carregar =
                co_await Previa::enderecoLocal(_previa, _caminhoLocal.value_or(_endereco.toLocalFile()));
        } catch (const std::exception& e) {
            if (eu) _mostrarErro(QString::fromUtf8(e.what()));
            co_return;
        }
        // The person may have gone back while the server address was being prepared. There is no
        // further wait below, so this one test covers the rest of the function.
        if (!eu) co_return;
    }
    try {
        _visao = visao_web::criar();
    } catch (const ErroDoCanal& e) {
        // The two flags must be set before `_mostrarErro`, which chooses the person's message from
        // them. Any other error leaves both unset and gives the general message.
        _motorAusente = e.tipo() == ErroDoCanal::Tipo::plataforma && e.codigo() == visao_web::kIndisponivel;
        if (e.tipo() == ErroDoCanal::Tipo::plataforma && e.codigo() == visao_web::kImpedido)
            _impedimento = idioma::t(e.mensagem());
        _mostrarErro(e.mensagem());
        co_return;
    } catch (const std::exception& e) {
        _mostrarErro(QString::fromUtf8(e.what()));
        co_return;
    }
    _visao->setObjectName(u"previa-visao"_s);
    // The stack becomes the view's parent and owner. The ring stays in front, since adding a
    // widget does not make it the current one.
    _corpo->addWidget(_visao);
    // The first load decides what the page shows; later ones (the page's own links) are the
    // view's to show.
    connect(_visao, &VisaoWeb::carregou, this, [this](bool ok) {
        // Also keeps a late success from replacing an error that is already shown.
        if (_estado != Estado::carregando) return;
        if (!ok) {
            _mostrarErro(u"a página não carregou: "_s + _visao->endereco().toString());
            return;
        }
        // Set before `mudou`, so that a listener asking for `estado()` gets the new value.
        _estado = Estado::pronta;
        _corpo->setCurrentWidget(_visao);
        Q_EMIT mudou();
    });
    // Unlike the load result, this counts in any state: a page that was already shown gives way to
    // the error message.
    connect(_visao, &VisaoWeb::caiu, this, [this] { _mostrarErro(u"o processo da página terminou"_s); });
    connect(_visao, &VisaoWeb::bloqueou, this, &PreviaPage::_aoBloquear);
    // Comes after the connections, so that no result or refused request of the first load is
    // missed.
    _visao->carregar(carregar);
}

// Keeps two texts apart: `erro` goes to `erro()` as it came, while the label gets a message meant
// for the person. The view is not removed, only covered.
void PreviaPage::_mostrarErro(const QString& erro) {
    // An error without words still leaves `erro()` with something in it.
    _erro = erro.isEmpty() ? u"falhou"_s : erro;
    _estado = Estado::erro;
    _mensagemDoErro->setText(mensagemDaFalha(_motorAusente, _impedimento));
    _corpo->setCurrentIndex(1);
    Q_EMIT mudou();
}

void PreviaPage::_aoBloquear(const QUrl& endereco) {
    // Added before the text is built, so the count includes this request. Repeated requests to the
    // same place are counted each time.
    _bloqueados << endereco;
    const QString ultimo = origemDe(endereco);
    // One refusal names its origin; a third one reads "3 acessos" and names only the latest. The
    // count is filled in before the origin, so nothing inside the origin can be taken for the
    // count's placeholder.
    _textoDoBloqueio->setText(
        _bloqueados.size() == 1
            ? idioma::t(
                  u"Esta prévia só alcança o servidor dela. Bloqueei um acesso a {endereco}; para o que "
                  u"a página busca fora dele, abra no navegador."_s)
                  .replace(u"{endereco}"_s, ultimo)
            : idioma::t(u"Esta prévia só alcança o servidor dela. Bloqueei {quantidade} acessos, o último a "
                        u"{endereco}; para o que a página busca fora dele, abra no navegador."_s)
                  .replace(u"{quantidade}"_s, QString::number(_bloqueados.size()))
                  .replace(u"{endereco}"_s, ultimo));
    _bloqueio->show();
    Q_EMIT mudou();
}

void PreviaPage::_abrirFora(QWidget* controle) {
    // This page is where the person already is: the menu does not offer it again.
    assincrono::soltar(abrir_com::mostrarAbrirCom(controle, _endereco, _caminhoLocal.value_or(QString()), std::nullopt,
                                                  false, std::nullopt),
                       u"[previa] "_s);
}

void PreviaPage::_fechar() {
    // A second press on the back button before the page is gone must not emit `fechou` again or
    // ask for a second removal.
    if (_fechado) return;
    _fechado = true;
    Q_EMIT fechou();
    // Only a page whose parent is a `Navegador` removes itself. Placed anywhere else it just emits
    // `fechou`, and its host has to act on that.
    if (auto* nav = qobject_cast<Navegador*>(parentWidget())) nav->retirar(this);
}

// ---- The routes

namespace previa_page {

// The file is given both as an address and as a path. The `true` keeps the application's own
// preview among the choices, where `_abrirFora` passes `false`.
QCoro::Task<bool> testarNoDestinoPadrao(QWidget* contexto, QString arquivo) {
    const QUrl endereco = QUrl::fromLocalFile(arquivo);
    const std::optional<QString> semRaiz;
    const std::optional<QString> semConteudo;
    auto menu = abrir_com::mostrarAbrirCom(contexto, endereco, arquivo, semRaiz, true, semConteudo);
    const bool abriu = co_await std::move(menu);
    co_return abriu;
}

QCoro::Task<bool> portaDireta(QWidget* contexto, Capacidade capacidade, QString descricao, Permissoes& regras) {
    // Covers a null `contexto` as well: the answer is the same, only the notice is left out.
    QPointer<QWidget> guarda(contexto);
    // Only `negar` stops the opening. Any other level passes without a question, since the person
    // has just asked for it. A refusal returns before the history is written, so it leaves no
    // entry there.
    if (regras.de(Zona{}, capacidade) == Permissao::negar) {
        if (guarda)
            AvisoNoTopo::avisarNoTopo(guarda, idioma::t(CapacidadeInfo::nome(capacidade)) + u": "_s +
                                                  idioma::t(u"bloqueado em Ajustes → Permissões"_s) + u'.');
        co_return false;
    }
    const Zona zona{};
    // Awaited before answering, so the use is already noted when the caller opens anything.
    co_await regras.anotar(zona, capacidade, std::move(descricao), u"aberto por você"_s);
    co_return true;
}

QCoro::Task<bool> testarUriNoLumora(QWidget* contexto, QUrl endereco, QString nome,
                                    std::optional<QString> caminhoLocal, AnfitriaoDaPrevia& previa) {
    // Tested after each wait: if the widget that asked is gone, no page is opened and the answer
    // is false.
    QPointer<QWidget> guarda(contexto);
    const bool pode = co_await portaDireta(contexto, Capacidade::navegador, u"prévia interna: "_s + endereco.toString());
    if (!pode || !guarda) co_return false;
    if (endereco.isLocalFile()) {
        // Copies the path instead of moving it, because `caminhoLocal` is still handed to the page
        // further down.
        const QString arquivo = caminhoLocal.value_or(endereco.toLocalFile());
        try {
            // Resolved before the page exists, so a file that cannot be served gives a notice and
            // no page opens. The new page then gets the server address and does not convert it
            // again.
            endereco = co_await Previa::enderecoLocal(previa, arquivo);
        } catch (...) {
            if (guarda) AvisoNoTopo::avisarNoTopo(guarda, idioma::t(u"O arquivo não existe ainda"_s));
            co_return false;
        }
    }
    if (!guarda) co_return false;
    Navegador* nav = Navegador::atual();
    // Checked before the page is created: it has no parent yet, and without a navigator nobody
    // would own it.
    if (!nav) co_return false;
    nav->empurrar(new PreviaPage(endereco, std::move(caminhoLocal), std::move(nome), nullptr, previa));
    co_return true;
}

QCoro::Task<bool> testarUriNoNavegador(QWidget* contexto, QUrl endereco, std::optional<QString> caminhoLocal,
                                       bool preferirChrome, bool preferirEdge, AnfitriaoDaPrevia& previa) {
    QPointer<QWidget> guarda(contexto);
    // With no preferred browser the choice belongs to the menu, and its answer is returned as it
    // is. The missing file check and the door below are then not run by this function.
    if (!preferirChrome && !preferirEdge) {
        const std::optional<QString> semRaiz;
        const std::optional<QString> semConteudo;
        auto menu = abrir_com::mostrarAbrirCom(contexto, endereco, caminhoLocal.value_or(QString()), semRaiz,
                                               true, semConteudo);
        co_return co_await std::move(menu);
    }
    // Comes before the door, so a file that is not there adds nothing to the permission history.
    if (const std::optional<QString> ausente = Previa::arquivoAusente(endereco, caminhoLocal)) {
        // The notice shows only the last segment, with either kind of slash: "docs\site/a.html"
        // gives "a.html".
        if (guarda)
            AvisoNoTopo::avisarNoTopo(guarda, idioma::t(u"O arquivo não existe ainda"_s) + u": "_s +
                                                  ausente->split(QRegularExpression(u"[\\\\/]"_s)).last());
        co_return false;
    }
    // If both preferences are set, `preferirChrome` wins in this name.
    const QString navegador = preferirChrome ? u"Google Chrome"_s : u"Microsoft Edge"_s;
    const bool pode =
        co_await portaDireta(contexto, Capacidade::aplicativos, navegador + u": "_s + endereco.toString());
    if (!pode || !guarda) co_return false;
    bool abriu = co_await Previa::abrirUriFora(previa, endereco, caminhoLocal, preferirChrome, preferirEdge);
    // The second attempt drops both preferences, which means the default browser. It is skipped if
    // the asking widget has gone, and the answer is then false.
    if (!abriu && guarda) {
        // The chosen browser is not here: the default one, saying so.
        abriu = co_await Previa::abrirUriFora(previa, endereco, caminhoLocal);
        if (abriu && guarda)
            AvisoNoTopo::avisarNoTopo(
                guarda, idioma::t(preferirChrome ? u"Chrome não encontrado; abri no navegador padrão."_s
                                                 : u"Edge não encontrado; abri no navegador padrão."_s));
    }
    // Reached with false only when the default browser failed too, so the person gets this one
    // notice and not the one about the preferred browser.
    if (!abriu && guarda) AvisoNoTopo::avisarNoTopo(guarda, idioma::t(u"Não consegui abrir o navegador."_s));
    co_return abriu;
}

// `nome` matters only to the embedded page; the browser routes do not use it.
QCoro::Task<bool> abrirNoDestino(QWidget* contexto, QUrl endereco, QString nome,
                                 std::optional<QString> caminhoLocal, DestinoPrevia destino,
                                 AnfitriaoDaPrevia& previa) {
    switch (destino) {
    case DestinoPrevia::lumora:
        co_return co_await testarUriNoLumora(contexto, std::move(endereco), std::move(nome),
                                             std::move(caminhoLocal), previa);
    // Both preferences false leads to the "Abrir com" menu, not straight to a browser.
    case DestinoPrevia::navegadorPadrao:
        co_return co_await testarUriNoNavegador(contexto, std::move(endereco), std::move(caminhoLocal), false,
                                                false, previa);
    case DestinoPrevia::edge:
        co_return co_await testarUriNoNavegador(contexto, std::move(endereco), std::move(caminhoLocal), false,
                                                true, previa);
    // Leaves the switch for the return below, which a value outside the listed ones would reach
    // too.
    case DestinoPrevia::chrome:
        break;
    }
    co_return co_await testarUriNoNavegador(contexto, std::move(endereco), std::move(caminhoLocal), true,
                                            false, previa);
}

} // namespace previa_page
