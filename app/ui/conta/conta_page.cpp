/*
 * Shows one page that both signs a person in and creates an account, by e-mail and password or by
 * a social provider, and offers a link for a forgotten password. The page's state lives in a few
 * flags and an error text; the widgets are built in one pass and a second method copies that state
 * onto them after a change. The two sign-in paths are coroutines that check the input, set the
 * busy flag, wait for the session object, and then either close the page or show a message.
 * Closing is announced once through a signal, which the static opener turns into the result it
 * awaits. Since the page can be destroyed during a wait, the coroutines check a guarded pointer
 * before touching it again.
 */
#include "ui/conta/conta_page.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/base/assincrono.h"
#include "core/base/espera_com_prazo.h"
#include "core/rede/transport_erro.h"
#include "core/registros/presets.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "sync/zu_sync.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/miolo.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/conta/dialogos_da_conta.h"
#include "ui/conta/login_social_ui.h"
#include "ui/conta/pagina_legal.h"

#include <QAction>
#include <QFrame>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include <QCoro/QCoroFuture>

namespace {

// Translates at the moment of the call, so a text follows the language in force when it is shown
// and not the one at program start.
QString t(const char16_t* texto) {
    return idioma::t(QString::fromUtf16(texto));
}

// These messages stay as untranslated source text; the place that shows one passes it through t().
constexpr char16_t kEmailInvalido[] = u"Informe um e-mail válido.";
constexpr char16_t kSenhaCurta[] = u"A senha precisa de pelo menos 8 caracteres.";
constexpr char16_t kAceiteOsTermos[] =
    u"Para criar a conta, aceite os Termos de Uso e a Política de Privacidade.";
// The password-reset request has no limit of its own; the page waits this long at most.
constexpr qint64 kPrazoDoEsqueciMs = 20'000;

// A 66-point rounded square, blue to teal, with a white sparkle.
QLabel* selo() {
    // Sizes here are logical points. With a ratio of 2 the pixmap holds 132 x 132 pixels, while
    // the painter below still draws in a 66 x 66 space.
    const int lado = 66;
    const qreal dpr = 2.0;
    QPixmap px(int(lado * dpr), int(lado * dpr));
    px.setDevicePixelRatio(dpr);
    // A new pixmap has undefined contents; without this fill the corners outside the rounded
    // square could show garbage.
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, lado, lado);
    g.setColorAt(0, QColor(0xFF2563EB));
    g.setColorAt(1, QColor(0xFF14B8A6));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, lado, lado), 18, 18);
    const QPixmap brilho =
        recursos::iconeDaInterface(QStringLiteral("brilhos"), Qt::white).pixmap(QSize(34, 34), dpr);
    // Centres the sparkle: (66 - 34) / 2 leaves 16 points on each side.
    p.drawPixmap(QPointF((lado - 34) / 2.0, (lado - 34) / 2.0), brilho);
    // Ends the painting before the label takes the pixmap, so no painter is still active on it.
    p.end();
    auto* l = new QLabel;
    l->setObjectName(QStringLiteral("conta-selo"));
    l->setPixmap(px);
    l->setFixedHeight(lado);
    l->setAlignment(Qt::AlignHCenter);
    return l;
}

// The text of a failure: an LlmException's readable message, else what it says, without
// a leading "Exception: ".
QString textoDaFalha(std::exception_ptr falha) {
    // The pointer must hold an exception, because rethrowing a null one is undefined. Rethrowing
    // is the way to learn its type; the specific handlers stand before std::exception so that the
    // general one cannot take their cases. An unknown type leaves the text empty.
    QString texto;
    try {
        std::rethrow_exception(falha);
    } catch (const LlmException& e) {
        texto = e.mensagem;
    } catch (const ErroLoginSocial& e) {
        texto = e.message;
    } catch (const std::exception& e) {
        texto = QString::fromUtf8(e.what());
    } catch (...) {
    }
    // The prefix is 11 characters long, counting the space, so "Exception: no route" becomes "no
    // route".
    if (texto.startsWith(u"Exception: ")) texto = texto.mid(11);
    return texto;
}

// The forgotten-password panel: the address typed, trimmed, or none.
QCoro::Task<std::optional<QString>> pedirEmailDoEsqueci(QWidget* contexto, QString inicial) {
    // The starting address is captured by value, so the builder holds its own copy whenever the
    // panel calls it.
    auto construir = [inicial](largura::Painel& painel) -> QWidget* {
        QVBoxLayout* linhas = nullptr;
        QHBoxLayout* botoes = nullptr;
        QWidget* w =
            dialogos_da_conta::corpo(QStringLiteral("esqueci"), t(u"Esqueci minha senha"), &linhas, &botoes);
        linhas->addWidget(
            componentes::rotulo(t(u"Diga o e-mail da conta — ou o seu e-mail de recuperação, se você "
                                  u"cadastrou um. Mandamos um link para criar uma senha nova."),
                                "secundario"));
        auto* campo = new QLineEdit(inicial);
        campo->setObjectName(QStringLiteral("esqueci-email"));
        campo->setPlaceholderText(t(u"E-mail"));
        campo->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
        dialogos_da_conta::estilizarCampo(campo);
        linhas->addWidget(campo);
        auto* cancelar = componentes::botao(t(u"Cancelar"));
        cancelar->setObjectName(QStringLiteral("esqueci-cancelar"));
        auto* mandar = componentes::botao(t(u"Mandar link"), "preenchido");
        mandar->setObjectName(QStringLiteral("esqueci-mandar"));
        // The buttons reach the panel through a guarded pointer, so a click that arrives after the
        // panel is gone does nothing.
        QPointer<largura::Painel> p(&painel);
        QObject::connect(cancelar, &QPushButton::clicked, w, [p] {
            if (p) p->fechar();
        });
        QObject::connect(mandar, &QPushButton::clicked, w, [p, campo] {
            if (p) p->fechar(QVariant(campo->text().trimmed()));
        });
        botoes->addWidget(cancelar);
        botoes->addWidget(mandar);
        return w;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 440;
    const auto r = co_await largura::abrirPainel(contexto, std::move(construir), opcoes);
    // No result means no address. Sending an empty field gives an empty string instead, which the
    // caller must also turn away.
    if (!r) co_return std::nullopt;
    co_return r->toString();
}

} // namespace

// ---- pure rules

QString ContaPage::emailLimpo(const QString& texto) {
    static const QRegularExpression espacos(QStringLiteral("\\s+"));
    return QString(texto).remove(espacos).toLower();
}

// Picks the sentence for a failed e-mail sign-in. Only an LlmException carries a status and a
// type; with other exceptions both stay empty and the connection message near the end applies.
QString ContaPage::mensagemDeFalha(std::exception_ptr falha) {
    std::optional<int> status;
    QString tipo;
    try {
        std::rethrow_exception(falha);
    } catch (const LlmException& e) {
        status = e.status;
        tipo = e.tipo.value_or(QString());
    } catch (...) {
    }
    const QString proprio = textoDaFalha(falha);
    // Tested first, so the type "invalid_credentials" gives this sentence whatever status came
    // with it.
    if (status == 401 || tipo == u"invalid_credentials")
        return t(u"E-mail ou senha não conferem. A senha diferencia letras maiúsculas e minúsculas.");
    if (status == 429) return t(u"Muitas tentativas seguidas. Espere alguns minutos e tente de novo.");
    // A conflict keeps the failure's own text, as do the remaining statuses below 500: a 400 falls
    // through to the last line, while a 503 gets the server sentence.
    if (status == 409) return proprio;
    if (status && *status > 499)
        return t(u"O servidor de contas não respondeu agora. Tente de novo em instantes.");
    // Without a status, the failure's own text is added in parentheses on a second line, so the
    // detail stays visible under the general advice.
    if (!status)
        return t(u"Não consegui falar com o servidor. Confira a internet e tente de novo.") + u"\n(" +
               proprio + u')';
    return proprio;
}

// ---- the page

ContaPage::ContaPage(bool criando, bool dialogo, SessaoDaConta& sessao, QWidget* pai, tema::Avisos& avisos)
    : QWidget(pai), noDialogo(dialogo), _sessao(sessao), _criando(criando) {
    setObjectName(QStringLiteral("contaPage"));
    setProperty("papel", QStringLiteral("pagina"));
    // A QWidget subclass needs this attribute for a style sheet to paint its background.
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The widgets must exist before the theme signal is connected, because its handler reads the
    // fields.
    _montar();
    connect(&avisos, &tema::Avisos::mudou, this, [this] {
        // The colours are drawn into the widgets: build again, keeping what was typed.
        const QString nome = _nome->text(), email = _email->text(), senha = _senha->text();
        const bool aceito = _termos->aceito();
        // Deleting the direct children takes their descendants with them. The old layout goes
        // next, since a widget accepts only one and _montar installs a new one.
        qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
        delete layout();
        // The buttons in this list were just deleted with their parents. Left in place, the
        // pointers would be deleted a second time by _criarSociais.
        _sociais.clear();
        _montar();
        _nome->setText(nome);
        _email->setText(email);
        _senha->setText(senha);
        _termos->definirAceito(aceito);
    });
}

// A page destroyed without _fechar still reports false, so a caller waiting in abrir gets an
// answer. The flag keeps a page that already closed from reporting twice.
ContaPage::~ContaPage() {
    if (!_fechado) {
        _fechado = true;
        Q_EMIT fechou(false);
    }
}

// Creates the widgets, many of them with no text or icon, and leaves whatever depends on mode,
// error or busy state to _atualizar at the end. The page must have no layout when this runs.
void ContaPage::_montar() {
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    QWidget* barra = nullptr;
    if (noDialogo) {
        auto* fechar = componentes::botaoDeIcone(QStringLiteral("fechar"), t(u"Fechar"));
        fechar->setObjectName(QStringLiteral("entrar-fechar"));
        connect(fechar, &QToolButton::clicked, this, [this] { _fechar(false); });
        barra = componentes::barraDePagina(nullptr, QString(), {fechar}, &_titulo);
    } else {
        auto* voltar = componentes::botaoDeIcone(QStringLiteral("voltar"), t(u"Voltar"));
        voltar->setObjectName(QStringLiteral("conta-voltar"));
        connect(voltar, &QToolButton::clicked, this, [this] { _fechar(false); });
        barra = componentes::barraDePagina(voltar, QString(), {}, &_titulo);
    }
    coluna->addWidget(barra);

    auto* rolagem = new QScrollArea;
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    coluna->addWidget(rolagem, 1);

    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(tema::espaco::m);

    col->addWidget(selo());
    _intro = componentes::rotulo(QString(), "secundario");
    _intro->setObjectName(QStringLiteral("conta-intro"));
    _intro->setAlignment(Qt::AlignHCenter);
    col->addWidget(_intro);

    _nome = new QLineEdit;
    _nome->setObjectName(QStringLiteral("conta-nome"));
    _nome->setPlaceholderText(t(u"Seu nome"));
    col->addWidget(_nome);

    _email = new QLineEdit;
    _email->setObjectName(QStringLiteral("conta-email"));
    _email->setPlaceholderText(t(u"E-mail"));
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase |
                                Qt::ImhNoPredictiveText);
    col->addWidget(_email);

    _senha = new QLineEdit;
    _senha->setObjectName(QStringLiteral("conta-senha"));
    _senha->setPlaceholderText(t(u"Senha"));
    _senha->setEchoMode(QLineEdit::Password);
    _senha->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    // The icon starts empty; _atualizar sets it along with the tooltip, according to whether the
    // password is hidden.
    _olho = _senha->addAction(QIcon(), QLineEdit::TrailingPosition);
    _olho->setObjectName(QStringLiteral("conta-olho"));
    connect(_olho, &QAction::triggered, this, [this] {
        _senhaOculta = !_senhaOculta;
        _atualizar();
    });
    col->addWidget(_senha);
    // Return in the address moves on to the password, and Return there submits. qOverload picks
    // the setFocus without arguments, as the name is overloaded.
    connect(_email, &QLineEdit::returnPressed, _senha, qOverload<>(&QWidget::setFocus));
    connect(_senha, &QLineEdit::returnPressed, this,
            [this] { assincrono::soltar(enviarParaTeste(), u"[conta] a entrada falhou: "_qs); });

    _notaDaSenha = componentes::rotulo(t(u"Pelo menos 8 caracteres."), "legenda");
    _notaDaSenha->setObjectName(QStringLiteral("conta-nota-senha"));
    col->addWidget(_notaDaSenha);

    _caixaDeErro = new QFrame;
    _caixaDeErro->setObjectName(QStringLiteral("conta-erro"));
    // The colours are written into the style text, so a theme change needs a rebuild. The object
    // name in the selector keeps the border and background off the widgets inside the frame.
    _caixaDeErro->setStyleSheet(QStringLiteral("QFrame#conta-erro { background: %1; border: 1px solid %2; "
                                               "border-radius: %3px; } QLabel { color: %4; }")
                                    .arg(tema::css(c.containerErro), tema::css(c.erro))
                                    .arg(tema::raio::pequeno)
                                    .arg(tema::css(c.naContainerErro)));
    auto* linhaErro = new QHBoxLayout(_caixaDeErro);
    linhaErro->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    auto* iconeErro = new QLabel;
    iconeErro->setPixmap(recursos::iconeDaInterface(QStringLiteral("erro"), c.erro).pixmap(18, 18));
    linhaErro->addWidget(iconeErro, 0, Qt::AlignTop);
    _textoDoErro = componentes::rotulo(QString());
    _textoDoErro->setObjectName(QStringLiteral("conta-erro-texto"));
    _textoDoErro->setTextInteractionFlags(Qt::TextSelectableByMouse);
    linhaErro->addWidget(_textoDoErro, 1);
    col->addWidget(_caixaDeErro);

    _termos = new LinhaDeTermos;
    connect(_termos, &LinhaDeTermos::linkTocado, this,
            [this](const QString& titulo, const QString& endereco) {
                assincrono::soltar(pagina_legal::abrirPaginaLegal(this, titulo, endereco), u"[legal] "_qs);
            });
    col->addWidget(_termos);

    _botaoEnviar = componentes::botao(QString(), "preenchido");
    _botaoEnviar->setObjectName(QStringLiteral("conta-enviar"));
    _botaoEnviar->setFixedHeight(50);
    auto* dentro = new QHBoxLayout(_botaoEnviar);
    _girando = new QProgressBar;
    // A range of 0 to 0 makes the bar show endless activity instead of a percentage. It sits
    // inside the button and takes the place of its text while busy.
    _girando->setRange(0, 0);
    _girando->setTextVisible(false);
    _girando->setFixedSize(22, 4);
    dentro->addWidget(_girando, 0, Qt::AlignCenter);
    connect(_botaoEnviar, &QPushButton::clicked, this,
            [this] { assincrono::soltar(enviarParaTeste(), u"[conta] a entrada falhou: "_qs); });
    col->addWidget(_botaoEnviar);

    auto* ou = new QHBoxLayout;
    ou->setSpacing(tema::espaco::m);
    ou->addWidget(componentes::divisor(), 1);
    auto* rotuloOu = componentes::rotulo(t(u"ou"), "legenda");
    // Without wrapping, the word keeps its full width between the two stretching lines.
    rotuloOu->setWordWrap(false);
    ou->addWidget(rotuloOu);
    ou->addWidget(componentes::divisor(), 1);
    col->addLayout(ou);

    _listaSocial = new QVBoxLayout;
    _listaSocial->setSpacing(8);
    col->addLayout(_listaSocial);
    // Needs _listaSocial to exist already, since the buttons are added to it.
    _criarSociais();

    _botaoModo = componentes::botao(QString());
    _botaoModo->setObjectName(QStringLiteral("conta-modo"));
    connect(_botaoModo, &QPushButton::clicked, this, &ContaPage::_alternarModo);
    col->addWidget(_botaoModo, 0, Qt::AlignHCenter);

    _botaoEsqueci = componentes::botao(t(u"Esqueci minha senha"));
    _botaoEsqueci->setObjectName(QStringLiteral("conta-esqueci"));
    connect(_botaoEsqueci, &QPushButton::clicked, this, [this] {
        assincrono::soltar(esqueciParaTeste(), u"[conta] o pedido de nova senha falhou: "_qs);
    });
    col->addWidget(_botaoEsqueci, 0, Qt::AlignHCenter);

    auto* nota =
        componentes::rotulo(t(u"Sua senha vai direto para o servidor da conta e não fica guardada aqui. O "
                              u"que fica é a chave de acesso, guardada no cofre criptografado do sistema."),
                            "legenda");
    nota->setObjectName(QStringLiteral("conta-rodape"));
    nota->setAlignment(Qt::AlignHCenter);
    col->addWidget(nota);
    col->addStretch();

    rolagem->setWidget(fundoDePagina(corpo, 760, tema::espaco::g));
    _atualizar();
}

// Copies the whole state onto the widgets and changes none of it, so it can be called at any time
// after the widgets exist. Code that changes _criando, _erro, _ocupado or _senhaOculta must call
// it for the change to appear.
void ContaPage::_atualizar() {
    const tema::Cores& c = tema::atual().cores();
    _titulo->setText(_criando ? t(u"Criar conta") : t(u"Entrar"));
    _intro->setText(
        _criando ? t(u"Crie sua conta Lumora. Depois é só conversar: a chave de acesso fica guardada no "
                     u"aparelho automaticamente.")
                 : t(u"Entre com o e-mail e a senha da sua conta Lumora."));
    _nome->setVisible(_criando);
    _notaDaSenha->setVisible(_criando);
    _senha->setEchoMode(_senhaOculta ? QLineEdit::Password : QLineEdit::Normal);
    _olho->setIcon(recursos::iconeDaInterface(
        _senhaOculta ? QStringLiteral("olho") : QStringLiteral("olhoFechado"), c.naSuperficieVariante));
    _olho->setToolTip(_senhaOculta ? t(u"Mostrar senha") : t(u"Esconder senha"));
    _textoDoErro->setText(_erro);
    _caixaDeErro->setVisible(!_erro.isEmpty());
    _termos->setVisible(_criando);
    _termos->setEnabled(!_ocupado);
    _botaoEnviar->setText(_ocupado ? QString() : (_criando ? t(u"Criar conta") : t(u"Entrar")));
    _botaoEnviar->setEnabled(!_ocupado);
    _girando->setVisible(_ocupado);
    // The buttons' actions hold a guarded pointer and their own copy of the provider name, so they
    // depend on neither the page nor the button staying alive.
    QPointer<ContaPage> eu(this);
    for (BotaoLoginSocial* b : _sociais) {
        const QString provider = b->provider;
        // While busy the button receives an empty action; the next refresh after the wait gives it
        // the real one back.
        b->definirAcao(_ocupado ? std::function<void()>() : [eu, provider] {
            if (eu)
                assincrono::soltar(eu->entrarSocialParaTeste(provider),
                                   u"[conta] a entrada social falhou: "_qs);
        });
    }
    _botaoModo->setText(_criando ? t(u"Já tenho conta, quero entrar") : t(u"Não tenho conta, quero criar"));
    _botaoModo->setEnabled(!_ocupado);
    _botaoEsqueci->setVisible(!_criando);
    _botaoEsqueci->setEnabled(!_ocupado);
}

// An empty text hides the error box. As this refreshes the whole page, callers that end a wait
// clear _ocupado first, so the controls are enabled in the same step.
void ContaPage::_definirErro(const QString& erro) {
    _erro = erro;
    _atualizar();
}

// The mode is given to each button when it is constructed, so a change of mode replaces them all.
// The new ones have no action until _atualizar runs, which both callers do afterwards.
void ContaPage::_criarSociais() {
    qDeleteAll(_sociais);
    _sociais.clear();
    for (const QString& provider : login_social_ui::provedoresDoAparelho()) {
        auto* b = new BotaoLoginSocial(provider, {}, _criando);
        _listaSocial->addWidget(b);
        _sociais << b;
    }
}

// Switches between signing in and creating an account. The typed fields are kept, but the error is
// dropped because it belonged to the other mode.
void ContaPage::_alternarModo() {
    if (_ocupado) return;
    _criando = !_criando;
    _erro.clear();
    _criarSociais();
    _atualizar();
}

void ContaPage::_fechar(bool resultado) {
    if (_fechado) return;
    // Set before the signal, so a handler that closes or destroys the page cannot cause a second
    // one.
    _fechado = true;
    Q_EMIT fechou(resultado);
    if (noDialogo) return; // the dialog takes the page down with it
    // Outside a dialog the page removes itself only when its parent is a navigator. Callers do
    // nothing with the page after this, as it may be going away.
    if (auto* nav = qobject_cast<Navegador*>(parentWidget())) nav->retirar(this);
}

// Opens the page on the current navigator and waits for it to close. The result is true only after
// a completed sign-in; going back, the page being destroyed, or having no navigator gives false.
QCoro::Task<bool> ContaPage::abrir(bool criando, SessaoDaConta& sessao) {
    Navegador* nav = Navegador::atual();
    if (!nav) co_return false;
    auto* pagina = new ContaPage(criando, false, sessao);
    auto resposta = std::make_shared<QPromise<bool>>();
    resposta->start();
    QFuture<bool> futuro = resposta->future();
    // The handler shares ownership of the promise, so it lives as long as the connection. One
    // result is enough because fechou is emitted once per page. Connecting before the page is
    // pushed means no early close is missed.
    connect(pagina, &ContaPage::fechou, [resposta](bool r) {
        resposta->addResult(r);
        resposta->finish();
    });
    nav->empurrar(pagina);
    co_return co_await futuro;
}

// ---- the actions

QCoro::Task<> ContaPage::enviarParaTeste() {
    if (_ocupado) co_return;
    const QString email = emailLimpo(_email->text());
    if (!email.contains(u'@') || email.size() < 6) {
        _definirErro(t(kEmailInvalido));
        co_return;
    }
    const QString senha = _senha->text(); // never trimmed
    // The minimum of 8 applies only when creating an account. When signing in, a password of 5
    // characters goes on to the server, which decides.
    if (senha.isEmpty() || (_criando && senha.size() < 8)) {
        _definirErro(t(kSenhaCurta));
        co_return;
    }
    if (_criando && !_termos->aceito()) {
        _definirErro(t(kAceiteOsTermos));
        co_return;
    }
    if (QWidget* foco = focusWidget()) foco->clearFocus();
    QPointer<ContaPage> eu(this);
    // Set before the first wait, so a second Return or click finds the page busy and leaves at the
    // top.
    _ocupado = true;
    _erro.clear();
    _atualizar();
    // The values are copied out of the fields before the wait, because a theme change meanwhile
    // would replace the widgets.
    const QString nome = _nome->text();
    const QString modo = _criando ? QStringLiteral("signup") : QStringLiteral("signin");
    std::exception_ptr falha;
    try {
        co_await _sessao.entrarNaConta(email, QString(), nome, modo, senha);
    } catch (...) {
        // The failure is kept for later, so that both outcomes first pass the check that the page
        // still exists.
        falha = std::current_exception();
    }
    if (!eu) co_return;
    _ocupado = false;
    if (!falha) {
        // The refresh comes before closing, since after _fechar the page may no longer be usable.
        _atualizar();
        _fechar(true);
        co_return;
    }
    _definirErro(mensagemDeFalha(falha));
}

// The provider is taken by value: the coroutine outlives the call that started it, and a reference
// could dangle.
QCoro::Task<> ContaPage::entrarSocialParaTeste(QString provider) {
    if (_ocupado) co_return;
    // Read before the wait and passed to the flow even when signing in, where the box is hidden
    // and acceptance is not required here.
    const bool aceitou = _termos->aceito();
    if (_criando && !aceitou) {
        _definirErro(t(kAceiteOsTermos));
        co_return;
    }
    QPointer<ContaPage> eu(this);
    _ocupado = true;
    _erro.clear();
    _atualizar();
    std::exception_ptr falha;
    bool entrou = false;
    try {
        const QString base = presets::baseUrlDaCasa();
        const std::optional<ZuSessao> sessao =
            co_await login_social_ui::fluxoLoginSocial(this, base, provider, aceitou, _criando);
        // The flow can end without a session, and the page can vanish during it. _sessao is
        // reached through the page, so it must not be touched unless the page is still there.
        if (sessao && eu) {
            co_await _sessao.entrarComSessao(*sessao);
            entrou = true;
        }
    } catch (...) {
        falha = std::current_exception();
    }
    if (!eu) co_return;
    _ocupado = false;
    if (entrou) {
        _atualizar();
        _fechar(true);
        co_return;
    }
    // Fixed sentences of the sign-in service have translations; the server's own do not.
    _definirErro(falha ? idioma::t(textoDaFalha(falha)) : QString());
}

// Asks for an address, requests the link and shows a confirmation. It never sets _ocupado, so the
// page stays usable while the request runs.
QCoro::Task<> ContaPage::esqueciParaTeste() {
    if (_ocupado) co_return;
    QPointer<ContaPage> eu(this);
    // Only the ends are trimmed. Unlike the sign-in address, this one keeps its capitals and inner
    // spaces.
    const QString inicial = _email->text().trimmed();
    const std::optional<QString> email = co_await pedirEmailDoEsqueci(this, inicial);
    if (!eu || !email || email->isEmpty()) co_return;
    // Wraps the request so that it yields a value for the timed wait. The lambda captures nothing
    // and takes its strings by value, so the coroutine owns what it uses.
    auto pedir = [](QString base, QString endereco) -> QCoro::Task<bool> {
        co_await ZuSync::esqueciSenha(std::move(base), std::move(endereco));
        co_return true;
    };
    // A failure and a wait cut off after 20 seconds are both swallowed here, and lead to the same
    // confirmation as a success.
    try {
        // Whatever the answer, the same confirmation follows: the page never tells whether
        // an account exists for the address.
        co_await espera_com_prazo::comPrazo(pedir(presets::baseUrlDaCasa(), *email), kPrazoDoEsqueciMs);
    } catch (...) {
    }
    if (!eu) co_return;
    co_await dialogos_da_conta::informar(
        this, QStringLiteral("esqueci-confirmacao"), t(u"Confira seu e-mail"),
        t(u"Se existir uma conta com esse endereço, o link para criar uma senha nova "
          u"já está a caminho. Ele vale por 2 horas."),
        t(u"Entendi"));
}
