/*
 * Builds website addresses from a path and shows each one on a page whose two buttons hand it to
 * the replaceable opener. abrirPaginaLegal picks the host: a panel when the caller already sits in
 * one, otherwise the root navigator. Either way its wait ends through the page's fechou signal,
 * which the _fechado flag limits to one emission, whether the page is closed by its back button or
 * simply destroyed.
 */
#include "ui/conta/pagina_legal.h"

#include "core/base/assincrono.h"
#include "core/registros/presets.h"
#include "core/texto/idioma.h"
#include "plataforma/abrir_externo.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"

#include <QFuture>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include <QCoro/QCoroFuture>

namespace pagina_legal {

// The path is appended as it is, so it must start with a slash: "/termos/" gives the domain
// followed by /termos/, while "termos/" would run into the host name.
QString endereco(const QString& caminho) {
    return u"https://" + presets::dominioDaCasa() + caminho;
}

QString enderecoDosTermos() {
    return endereco(QStringLiteral("/termos/"));
}

QString enderecoDaPrivacidade() {
    return endereco(QStringLiteral("/privacidade/"));
}

// Returns a reference to a function-local static, so assigning to the result changes the opener
// for every later click in the process.
std::function<bool(const QUrl&)>& abridor() {
    static std::function<bool(const QUrl&)> abrir = [](const QUrl& url) { return abrir_externo::abrir(url); };
    return abrir;
}

namespace {

// Starts at the widget itself and climbs to the top of the parent chain; a null widget gives
// false.
bool dentroDePainel(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (qobject_cast<largura::Painel*>(w)) return true;
    return false;
}

} // namespace

QCoro::Task<> abrirPaginaLegal(QWidget* contexto, QString titulo, QString endereco) {
    if (contexto && dentroDePainel(contexto)) {
        // The strings are copied into the builder, which runs inside abrirPainel. Here the back
        // button reaches the panel through fechou, since the page's parent is no navigator to
        // retire it.
        auto construir = [titulo, endereco](largura::Painel& painel) -> QWidget* {
            auto* pagina = new PaginaLegal(titulo, endereco);
            QObject::connect(pagina, &PaginaLegal::fechou, &painel, [&painel] { painel.fechar(); });
            return pagina;
        };
        co_await largura::abrirPainel(contexto, construir, {});
        co_return;
    }
    Navegador* nav = Navegador::atual();
    // Without a navigator nothing is shown and the caller's wait completes at once.
    if (!nav) co_return;
    auto* pagina = new PaginaLegal(std::move(titulo), std::move(endereco));
    auto fim = std::make_shared<QPromise<void>>();
    fim->start();
    QFuture<void> futuro = fim->future();
    // Connected before the push, so that no close can be missed. The slot shares ownership of the
    // promise, and because the destructor also emits fechou, the wait ends even when the page is
    // deleted without the back button.
    QObject::connect(pagina, &PaginaLegal::fechou, [fim] { fim->finish(); });
    nav->empurrar(pagina);
    co_await futuro;
}

} // namespace pagina_legal

// The parameters are moved from in the initialiser list, so the body has to read the members
// titulo and endereco, not t and e.
PaginaLegal::PaginaLegal(QString t, QString e, QWidget* pai)
    : QWidget(pai), titulo(std::move(t)), endereco(std::move(e)) {
    setObjectName(QStringLiteral("paginaLegal"));
    setProperty("papel", QStringLiteral("pagina"));
    // A QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    auto* voltar = componentes::botaoDeIcone(QStringLiteral("voltar"), idioma::t(u"Voltar"_qs));
    voltar->setObjectName(QStringLiteral("legal-voltar"));
    connect(voltar, &QToolButton::clicked, this, &PaginaLegal::fechar);
    auto* abrirNaBarra =
        componentes::botaoDeIcone(QStringLiteral("abrirFora"), idioma::t(u"Abrir no navegador"_qs));
    abrirNaBarra->setObjectName(QStringLiteral("legal-abrir-barra"));
    connect(abrirNaBarra, &QToolButton::clicked, this, &PaginaLegal::abrirNoNavegador);
    coluna->addWidget(componentes::barraDePagina(voltar, titulo, {abrirNaBarra}));

    auto* fundo = new QWidget;
    fundo->setProperty("papel", QStringLiteral("pagina"));
    fundo->setAttribute(Qt::WA_StyledBackground);
    auto* corpo = new QVBoxLayout(fundo);
    corpo->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::gg);
    corpo->setSpacing(tema::espaco::g);
    corpo->addStretch();
    auto* icone = new QLabel;
    icone->setPixmap(recursos::iconeDaInterface(QStringLiteral("documento"), c.primaria).pixmap(48, 48));
    icone->setAlignment(Qt::AlignHCenter);
    corpo->addWidget(icone);
    auto* texto = componentes::rotulo(idioma::t(u"Este documento abre no navegador."_qs), "secundario");
    texto->setAlignment(Qt::AlignHCenter);
    corpo->addWidget(texto);
    // Where it opens, to read or copy before going there: the address as written, never markup.
    const QUrl url(endereco, QUrl::TolerantMode);
    // The same test as in abrirNoNavegador, so an address is displayed just when the buttons would
    // open it. "/termos/" alone parses as a relative URL, has no scheme and gets no label.
    if (url.isValid() && !url.scheme().isEmpty()) {
        QLabel* onde = componentes::rotuloDeTexto(endereco);
        onde->setObjectName(QStringLiteral("legal-endereco"));
        onde->setAlignment(Qt::AlignHCenter);
        onde->setTextInteractionFlags(Qt::TextSelectableByMouse);
        onde->setStyleSheet(QStringLiteral("color: %1;").arg(tema::css(c.naSuperficieVariante)));
        corpo->addWidget(onde);
    }
    auto* abrir = componentes::botao(idioma::t(u"Abrir no navegador"_qs), "preenchido");
    abrir->setObjectName(QStringLiteral("legal-abrir"));
    abrir->setIcon(recursos::iconeDaInterface(QStringLiteral("abrirFora"), c.naPrimaria));
    connect(abrir, &QPushButton::clicked, this, &PaginaLegal::abrirNoNavegador);
    corpo->addWidget(abrir, 0, Qt::AlignHCenter);
    corpo->addStretch();
    coluna->addWidget(fundo, 1);
}

// Covers a page destroyed without fechar. The connections still exist at this point, so whoever
// waits on fechou is released.
PaginaLegal::~PaginaLegal() {
    if (!_fechado) {
        _fechado = true;
        Q_EMIT fechou();
    }
}

void PaginaLegal::abrirNoNavegador() {
    const QUrl url(endereco, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty()) return;
    pagina_legal::abridor()(url);
}

void PaginaLegal::fechar() {
    if (_fechado) return;
    // Set before the signal, so a slot that closes the page again returns early and the destructor
    // does not emit a second time.
    _fechado = true;
    Q_EMIT fechou();
    if (auto* nav = qobject_cast<Navegador*>(parentWidget())) nav->retirar(this);
}
