/*
 * Shows, replaces and removes the recovery e-mail of an account, as one page driven by a few state
 * fields. `_montar` builds the widgets, again at each theme change, and `_atualizar` copies the
 * fields into them, so an operation changes the fields first and redraws last. Sending a code,
 * confirming it and removing the address go through `_pedir`, which marks the page busy, makes the
 * request and turns a failure into the notice. The coroutines can outlive the page, so they check
 * that it still exists before touching it after a suspension. `fechou` is emitted once, by
 * `_fechar` or by the destructor, and `abrir` waits for it.
 */
#include "ui/conta/recuperacao_page.h"

#include "core/app_state/provedores/provedores.h"
#include "core/base/assincrono.h"
#include "core/diagnostico/falha_de_sync.h"
#include "core/rede/transport_erro.h"
#include "core/texto/idioma.h"
#include "data/store_cofre.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/miolo.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/conta/dialogos_da_conta.h"

#include <QFrame>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include <QCoro/QCoroFuture>

namespace {

QString t(const char16_t* texto) {
    return idioma::t(QString::fromUtf16(texto));
}

constexpr char16_t kNaoConsegui[] = u"Não consegui agora. Tente de novo.";

// Thrown when there is no account to ask.
struct SemConta : std::exception {
    // This text stays off the page: `_humano` catches it as a plain std::exception, finds neither
    // `message:` nor a server status, and returns the general sentence.
    const char* what() const noexcept override { return "sem provedor de sincronia"; }
};

} // namespace

// Rethrows the stored exception to sort it by type, with the specific handlers first because the
// first match wins. A vault failure returns its own sentence at once. The others leave their text
// for the checks below, and an unknown type leaves it empty, which ends in the general sentence.
QString RecuperacaoPage::_humano(std::exception_ptr falha) {
    QString texto;
    bool doServidor = false;
    try {
        std::rethrow_exception(falha);
    } catch (const CofreIndisponivel&) {
        return falha_de_sync::fraseDoCofreQueNaoRespondeu();
    } catch (const LlmException& e) {
        texto = e.mensagem;
        doServidor = e.status.has_value();
    } catch (const std::exception& e) {
        texto = QString::fromUtf8(e.what());
    } catch (...) {
    }
    // From `erro(message: código inválido, status: 400)` the 8 characters of `message:` are
    // skipped, the rest is cut at its first comma and trimmed, and `código inválido` is returned.
    // Without a comma the whole rest is used. This comes before the status check, so it applies to
    // failures with and without one.
    const qsizetype onde = texto.indexOf(u"message:");
    if (onde >= 0) {
        QString resto = texto.mid(onde + 8);
        const qsizetype virgula = resto.indexOf(u',');
        if (virgula >= 0) resto.truncate(virgula);
        return resto.trimmed();
    }
    // The server's refusal carries its reason (a wrong code, an address taken); only a
    // failure that never reached it gets the general sentence.
    if (doServidor && !texto.trimmed().isEmpty()) return texto;
    return t(kNaoConsegui);
}

RecuperacaoPage::RecuperacaoPage(Provedores& provedores, QWidget* pai, tema::Avisos& avisos)
    : QWidget(pai), _provedores(provedores) {
    setObjectName(QStringLiteral("recuperacaoPage"));
    setProperty("papel", QStringLiteral("pagina"));
    // A QWidget subclass does not paint a style sheet's background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    // The widgets must exist before `_carregar` starts. A QCoro task runs at once up to its first
    // suspension, and without a sync provider this one reaches `_atualizar` while still inside the
    // constructor.
    _montar();
    connect(&avisos, &tema::Avisos::mudou, this, [this] {
        // What was typed lives in the two fields about to be deleted, so it is carried across by
        // hand. The rest of the state is in members and returns through the `_atualizar` that ends
        // `_montar`.
        const QString digitado = _campoEndereco->text(), codigo = _campoCodigo->text();
        // Direct children suffice, because each one deletes its own descendants; a recursive list
        // would hold pointers already freed when their turn came. The old layout must go too,
        // since a widget that has a layout does not accept a second one.
        qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
        delete layout();
        _montar();
        _campoEndereco->setText(digitado);
        _campoCodigo->setText(codigo);
    });
    assincrono::soltar(_carregar(), u"[recuperacao] "_qs);
}

RecuperacaoPage::~RecuperacaoPage() {
    // A page destroyed without `_fechar`, for example along with its parent, must still release
    // whoever waits in `abrir`.
    if (!_fechado) {
        _fechado = true;
        Q_EMIT fechou();
    }
}

// Looks a button up by the object name given in `_montar`, such as `recuperacao-mandar`, and
// returns null when none matches. The pointer does not survive a theme change, which deletes the
// buttons and makes new ones.
QPushButton* RecuperacaoPage::botao(const QString& nome) const {
    return findChild<QPushButton*>(nome);
}

// Colours and translated texts are fixed into the widgets here, so a new theme needs a new build
// and not just a repaint. Whatever depends on the page's state is left blank or visible and
// settled by `_atualizar`.
void RecuperacaoPage::_montar() {
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    auto* voltar = componentes::botaoDeIcone(QStringLiteral("voltar"), t(u"Voltar"));
    voltar->setObjectName(QStringLiteral("recuperacao-voltar"));
    connect(voltar, &QToolButton::clicked, this, &RecuperacaoPage::_fechar);
    coluna->addWidget(componentes::barraDePagina(voltar, t(u"E-mail de recuperação")));

    auto* girando = new QProgressBar;
    girando->setObjectName(QStringLiteral("recuperacao-carregando"));
    // A range of 0 to 0 makes QProgressBar show a moving busy bar instead of progress.
    girando->setRange(0, 0);
    girando->setTextVisible(false);
    girando->setFixedSize(48, 4);
    _girando = new QWidget;
    auto* centro = new QVBoxLayout(_girando);
    centro->addWidget(girando, 0, Qt::AlignCenter);
    coluna->addWidget(_girando, 1);

    auto* rolagem = new QScrollArea;
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _corpo = rolagem;
    // The spinner's container and this area have the same stretch, but `_atualizar` shows one at a
    // time, so the visible one takes all the height under the bar.
    coluna->addWidget(rolagem, 1);

    auto* corpo = new QWidget;
    // A form reads from the top; the stretch at its end takes the rest.
    corpo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(tema::espaco::m);
    col->addWidget(
        componentes::rotulo(t(u"Um segundo endereço, só para o dia em que você perder o acesso ao primeiro. "
                              u"É por ele que dá para voltar para a sua conta."),
                            "secundario"));

    // The confirmed address.
    _cartao = new QWidget;
    auto* colCartao = new QVBoxLayout(_cartao);
    colCartao->setContentsMargins(0, 0, 0, 0);
    colCartao->setSpacing(tema::espaco::p);
    auto* moldura = new QFrame;
    moldura->setProperty("papel", QStringLiteral("cartao"));
    moldura->setObjectName(QStringLiteral("recuperacao-cartao"));
    auto* linhaCartao = new QHBoxLayout(moldura);
    linhaCartao->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    linhaCartao->setSpacing(tema::espaco::m);
    auto* selo = new QLabel;
    selo->setPixmap(
        recursos::iconeDaInterface(QStringLiteral("verificado"), QColor::fromRgba(tema::fixas::encontrado))
            .pixmap(24, 24));
    linhaCartao->addWidget(selo, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xxs);
    _enderecoNoCartao = componentes::rotulo(QString(), "tituloDeLista");
    _enderecoNoCartao->setObjectName(QStringLiteral("recuperacao-endereco"));
    QFont negrito = _enderecoNoCartao->font();
    negrito.setBold(true);
    _enderecoNoCartao->setFont(negrito);
    textos->addWidget(_enderecoNoCartao);
    textos->addWidget(componentes::rotulo(t(u"confirmado"), "legenda"));
    linhaCartao->addLayout(textos, 1);
    colCartao->addWidget(moldura);
    auto* acoes = new QHBoxLayout;
    auto* trocar = componentes::botao(t(u"Trocar"));
    trocar->setObjectName(QStringLiteral("recuperacao-trocar"));
    connect(trocar, &QPushButton::clicked, this, &RecuperacaoPage::_trocar);
    acoes->addWidget(trocar);
    acoes->addStretch();
    auto* tirar = componentes::botao(t(u"Tirar"));
    tirar->setObjectName(QStringLiteral("recuperacao-tirar"));
    tirar->setStyleSheet(QStringLiteral("color: %1;").arg(tema::css(c.erro)));
    connect(tirar, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_remover(), u"[recuperacao] "_qs); });
    acoes->addWidget(tirar);
    colCartao->addLayout(acoes);
    col->addWidget(_cartao);

    // The form.
    _formulario = new QWidget;
    auto* colForm = new QVBoxLayout(_formulario);
    colForm->setContentsMargins(0, 0, 0, 0);
    colForm->setSpacing(tema::espaco::m);
    colForm->addWidget(componentes::rotulo(t(u"E-mail de recuperação"), "tituloDeLista"));
    _campoEndereco = new QLineEdit;
    _campoEndereco->setObjectName(QStringLiteral("recuperacao-campo-email"));
    _campoEndereco->setPlaceholderText(QStringLiteral("voce@exemplo.com"));
    _campoEndereco->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    colForm->addWidget(_campoEndereco);
    // Created without a text, because `_atualizar` words it by whether a code is already awaited.
    _mandar = componentes::botao(QString(), "preenchido");
    _mandar->setObjectName(QStringLiteral("recuperacao-mandar"));
    connect(_mandar, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_mandarCodigo(), u"[recuperacao] "_qs); });
    colForm->addWidget(_mandar, 0, Qt::AlignLeft);
    _campoCodigo = new QLineEdit;
    _campoCodigo->setObjectName(QStringLiteral("recuperacao-campo-codigo"));
    _campoCodigo->setPlaceholderText(QStringLiteral("000000"));
    _campoCodigo->setInputMethodHints(Qt::ImhDigitsOnly);
    auto* rotuloCodigo = componentes::rotulo(t(u"Código que chegou por e-mail"), "tituloDeLista");
    // `_atualizar` finds the label by this name and dereferences the result, so the two strings
    // must change together.
    rotuloCodigo->setObjectName(QStringLiteral("recuperacao-rotulo-codigo"));
    colForm->addWidget(rotuloCodigo);
    colForm->addWidget(_campoCodigo);
    _confirmarBotao = componentes::botao(t(u"Confirmar"), "preenchido");
    _confirmarBotao->setObjectName(QStringLiteral("recuperacao-confirmar"));
    connect(_confirmarBotao, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_confirmar(), u"[recuperacao] "_qs); });
    colForm->addWidget(_confirmarBotao, 0, Qt::AlignLeft);
    col->addWidget(_formulario);

    _aviso = componentes::rotulo(QString(), "secundario");
    _aviso->setObjectName(QStringLiteral("recuperacao-aviso"));
    col->addWidget(_aviso);
    col->addStretch();

    rolagem->setWidget(fundoDePagina(corpo, 620, tema::espaco::g));
    // Has to come last, since it dereferences the widgets made above.
    _atualizar();
}

// Draws one of three views: the spinner while `carregando`, the card when `confirmado`, otherwise
// the form. The form has its code row just while `aguardandoCodigo`: with an address stored,
// `confirmado` false and `aguardandoCodigo` true, the code field shows and the first button offers
// another code. `ocupado` disables the two request buttons of the form.
void RecuperacaoPage::_atualizar() {
    _girando->setVisible(carregando);
    _corpo->setVisible(!carregando);
    _cartao->setVisible(confirmado);
    _enderecoNoCartao->setText(endereco);
    _formulario->setVisible(!confirmado);
    _mandar->setText(aguardandoCodigo ? t(u"Mandar outro código") : t(u"Mandar código"));
    _mandar->setEnabled(!ocupado);
    findChild<QLabel*>(QStringLiteral("recuperacao-rotulo-codigo"))->setVisible(aguardandoCodigo);
    _campoCodigo->setVisible(aguardandoCodigo);
    _confirmarBotao->setVisible(aguardandoCodigo);
    _confirmarBotao->setEnabled(!ocupado);
    _aviso->setText(aviso);
    _aviso->setVisible(!aviso.isEmpty());
}

// The flag is set before the signal, so neither a second click nor the destructor emits it again.
// Under a parent that is not a Navegador the page just reports the close.
void RecuperacaoPage::_fechar() {
    if (_fechado) return;
    _fechado = true;
    Q_EMIT fechou();
    if (auto* nav = qobject_cast<Navegador*>(parentWidget())) nav->retirar(this);
}

QCoro::Task<> RecuperacaoPage::abrir(Provedores& provedores) {
    Navegador* nav = Navegador::atual();
    // With no navigator there is nothing to push the page on, so the call completes at once and no
    // page is made.
    if (!nav) co_return;
    auto* pagina = new RecuperacaoPage(provedores);
    auto fim = std::make_shared<QPromise<void>>();
    fim->start();
    QFuture<void> futuro = fim->future();
    // Connected before the push, so that no close can be missed. The promise is shared with this
    // handler, and since `fechou` also comes from the destructor, the wait ends however the page
    // goes away.
    connect(pagina, &RecuperacaoPage::fechou, [fim] { fim->finish(); });
    nav->empurrar(pagina);
    co_await futuro;
}

// Built anew for each request from the current sync profile and the key held in `_chave`. `_pedir`
// turns an empty result into SemConta.
std::optional<ZuSync> RecuperacaoPage::_cliente() const {
    const std::optional<ProviderProfile> sync = _provedores.provedorDaSincronia();
    if (!sync) return std::nullopt;
    return ZuSync(sync->baseUrl, _chave, ZuSync::limitePadraoMs);
}

QCoro::Task<> RecuperacaoPage::_carregar() {
    QPointer<RecuperacaoPage> eu(this);
    const std::optional<ProviderProfile> sync = _provedores.provedorDaSincronia();
    if (sync) {
        try {
            const QString id = sync->id;
            // The key goes into a local first: the page may have been destroyed during the wait,
            // and writing straight to `_chave` would then touch freed memory.
            const QString chave = co_await _provedores.chaveDoPerfil(id);
            if (!eu) co_return;
            _chave = chave;
            const ZuSync cliente(sync->baseUrl, _chave, ZuSync::limitePadraoMs);
            const Json r = co_await cliente.recuperacao();
            if (!eu) co_return;
            const Json* e = json::campo(r, "email");
            endereco = e ? json::formaDeTexto(*e) : QString();
            const Json* c = json::campo(r, "confirmado");
            // Just a JSON `true` counts as confirmed; a missing field or the string "true" does
            // not. An address with `confirmado` false therefore opens the form with its code row,
            // ready for a code sent earlier.
            confirmado = c && c->is_boolean() && c->get<bool>();
            aguardandoCodigo = !endereco.isEmpty() && !confirmado;
        } catch (const CofreIndisponivel&) {
            // Without the account key nothing is asked; the person is told why.
            if (!eu) co_return;
            aviso = falha_de_sync::fraseDoCofreQueNaoRespondeu();
        } catch (...) {
            // A failed load shows the empty form, silently.
        }
        // The catch-all above is also reached when a wait fails after the page is gone, so the
        // check is repeated before the members are written.
        if (!eu) co_return;
    }
    // Reached with or without a provider and after a failure too, otherwise the spinner would stay
    // on.
    carregando = false;
    _atualizar();
}

// Callers test `ocupado` themselves before calling. `pedido` is taken by value, so the callable
// and what it captured stay alive in this coroutine's frame while the request runs.
QCoro::Task<RecuperacaoPage::Desfecho>
RecuperacaoPage::_pedir(std::function<QCoro::Task<Json>(const ZuSync&)> pedido) {
    QPointer<RecuperacaoPage> eu(this);
    ocupado = true;
    aviso.clear();
    _atualizar();
    std::exception_ptr falha;
    try {
        // A key the vault did not give at load time is read again: never a request without it.
        if (const std::optional<ProviderProfile> sync = _provedores.provedorDaSincronia();
            sync && _chave.isEmpty()) {
            const QString chave = co_await _provedores.chaveDoPerfil(sync->id);
            if (!eu) co_return Desfecho::fechada;
            _chave = chave;
        }
        const std::optional<ZuSync> cliente = _cliente();
        // Thrown inside the try, so that a lack of account takes the same path to the notice as a
        // failed request.
        if (!cliente) throw SemConta();
        co_await pedido(*cliente);
    } catch (...) {
        // Kept until the page is known to exist, since the notice it becomes is written to a
        // member.
        falha = std::current_exception();
    }
    if (!eu) co_return Desfecho::fechada;
    ocupado = false;
    // Returns without a redraw: the buttons stay disabled on screen until the caller has set its
    // own fields and called `_atualizar`.
    if (!falha) co_return Desfecho::feito;
    aviso = _humano(falha);
    _atualizar();
    co_return Desfecho::falhou;
}

QCoro::Task<> RecuperacaoPage::_mandarCodigo() {
    // The address is copied before the request, so `endereco` ends up as what was sent, even if
    // the field is edited meanwhile.
    const QString novo = _campoEndereco->text().trimmed();
    if (novo.isEmpty() || ocupado) co_return;
    const std::function<QCoro::Task<Json>(const ZuSync&)> pedido = [novo](const ZuSync& c) {
        return c.definirRecuperacao(novo);
    };
    const Desfecho desfecho = co_await _pedir(pedido);
    // `falhou` has already been drawn by `_pedir`, and after `fechada` no member may be touched.
    // `feito` means the page still exists, so no further check is needed.
    if (desfecho != Desfecho::feito) co_return;
    endereco = novo;
    confirmado = false;
    aguardandoCodigo = true;
    aviso = t(u"Mandamos um código de 6 dígitos para esse endereço.");
    _atualizar();
}

QCoro::Task<> RecuperacaoPage::_confirmar() {
    // Surrounding spaces from a paste are dropped, but length and digits are not checked here; the
    // request decides whether the code is right.
    const QString codigo = _campoCodigo->text().trimmed();
    if (codigo.isEmpty() || ocupado) co_return;
    const std::function<QCoro::Task<Json>(const ZuSync&)> pedido = [codigo](const ZuSync& c) {
        return c.confirmarRecuperacao(codigo);
    };
    const Desfecho desfecho = co_await _pedir(pedido);
    if (desfecho != Desfecho::feito) co_return;
    // `endereco` keeps the value set by the load or by `_mandarCodigo`, and the card shows it. The
    // notice about the mailed code was already cleared when `_pedir` began.
    confirmado = true;
    aguardandoCodigo = false;
    _campoCodigo->clear();
    _atualizar();
}

// Changes the view alone and sends no request. `endereco` is kept and put in the field, so the
// person edits the current address instead of typing it from nothing.
void RecuperacaoPage::_trocar() {
    confirmado = false;
    aguardandoCodigo = false;
    _campoEndereco->setText(endereco);
    _atualizar();
}

QCoro::Task<> RecuperacaoPage::_remover() {
    if (ocupado) co_return;
    QPointer<RecuperacaoPage> eu(this);
    const bool tirar = co_await dialogos_da_conta::confirmar(
        this, QStringLiteral("recuperacao-tirar-confirmacao"), t(u"Tirar o e-mail de recuperação?"),
        t(u"Sem ele, perder a senha do e-mail principal significa perder a conta — e com ela o histórico das "
          u"suas "
          u"conversas."),
        t(u"Cancelar"), t(u"Tirar"), true);
    // The page can be destroyed while the question is open, so its existence is tested before the
    // answer is acted on.
    if (!eu || !tirar) co_return;
    const std::function<QCoro::Task<Json>(const ZuSync&)> pedido = [](const ZuSync& c) {
        return c.removerRecuperacao();
    };
    // On failure the server may still hold the address: the notice says so and it stays.
    const Desfecho desfecho = co_await _pedir(pedido);
    if (desfecho != Desfecho::feito) co_return;
    endereco.clear();
    confirmado = false;
    aguardandoCodigo = false;
    _campoEndereco->clear();
    _atualizar();
}
