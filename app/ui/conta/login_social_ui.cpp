/*
 * Runs a social sign-in and draws its buttons and dialogs. fluxoLoginSocial obtains one credential
 * and sends it in a loop; when the server refuses with a question, a panel asks the person, the
 * answer goes into the same options, and the credential is sent again. pedirTermos gets the
 * consent for a new account, and ProvaDeDono gets a password or a mailed code that proves an
 * existing one is theirs. The panels answer through a value given to the panel's fechar, and an
 * empty or false answer ends the flow without a session.
 */
#include "ui/conta/login_social_ui.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/conta/dialogos_da_conta.h"
#include "ui/conta/pagina_legal.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

QString t(const char16_t* texto) {
    return idioma::t(QString::fromUtf16(texto));
}

// The colours are in AARRGGBB form; the leading FF makes them opaque when read with fromRgba.
constexpr QRgb kAzulGoogle = 0xFF4285F4;
constexpr QRgb kAzulFacebook = 0xFF1877F2;

// The range of 0 to 0 gives a busy bar without a percentage.
QProgressBar* girador() {
    auto* g = new QProgressBar;
    g->setRange(0, 0);
    g->setTextVisible(false);
    g->setFixedSize(18, 4);
    return g;
}

} // namespace

namespace login_social_ui {

// These strings are the keys used for icons, labels and object names, so they have to match the
// comparisons below. Apple is not in the list, though the icon and the button can draw it.
QStringList provedoresDoAparelho() {
    return {QStringLiteral("google"), QStringLiteral("facebook")};
}

// Draws the Google mark as a letter and takes the others from the interface icons. A key that is
// neither google nor facebook gets the Apple icon. Without `cor`, the first two use their own blue
// and the last uses the theme's text colour.
QPixmap iconeProvedor(const QString& provider, std::optional<QColor> cor) {
    const qreal dpr = 2.0;
    if (provider == u"google") {
        const int lado = 22;
        // The bitmap has 22 × 2 = 44 pixels a side. With the ratio set before the painter opens,
        // drawing still uses coordinates from 0 to 22.
        QPixmap px(int(lado * dpr), int(lado * dpr));
        px.setDevicePixelRatio(dpr);
        px.fill(Qt::transparent);
        QPainter p(&px);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont f = tema::atual().fonte(tema::Papel::corpo);
        // Turns a size of 18 pixels into points at 96 dpi: 18 × 0.75 = 13.5.
        f.setPointSizeF(18 * 0.75);
        f.setBold(true);
        p.setFont(f);
        p.setPen(cor.value_or(QColor::fromRgba(kAzulGoogle)));
        p.drawText(QRect(0, 0, lado, lado), Qt::AlignCenter, QStringLiteral("G"));
        return px;
    }
    const bool facebook = provider == u"facebook";
    const int lado = facebook ? 20 : 22;
    const QColor c =
        cor.value_or(facebook ? QColor::fromRgba(kAzulFacebook) : tema::atual().cores().naSuperficie);
    return recursos::iconeDaInterface(facebook ? QStringLiteral("facebook") : QStringLiteral("apple"), c)
        .pixmap(QSize(lado, lado), dpr);
}

// Resumes with true only through the create button, which needs the consent ticked; cancelling or
// closing the panel gives false.
QCoro::Task<bool> pedirTermos(QWidget* contexto, QString email) {
    auto construir = [email](largura::Painel& painel) -> QWidget* {
        QVBoxLayout* linhas = nullptr;
        QHBoxLayout* botoes = nullptr;
        QWidget* w = dialogos_da_conta::corpo(QStringLiteral("termos-social"),
                                              t(u"Criar sua conta do Lumora"), &linhas, &botoes);
        // The address is optional in the server's refusal, so an empty one selects a sentence that
        // does not name it.
        const QString texto =
            email.isEmpty()
                ? t(u"Ainda não existe conta para este login. Quer criar uma agora?")
                : t(u"Ainda não existe conta para") + u' ' + email + u". " + t(u"Quer criar uma agora?");
        auto* rotulo = componentes::rotulo(texto, "secundario");
        rotulo->setObjectName(QStringLiteral("termos-mensagem"));
        linhas->addWidget(rotulo);
        auto* termos = new LinhaDeTermos;
        // Here the documents open straight in the browser.
        QObject::connect(termos, &LinhaDeTermos::linkTocado, w, [](const QString&, const QString& endereco) {
            pagina_legal::abridor()(QUrl(endereco));
        });
        linhas->addWidget(termos);
        auto* cancelar = componentes::botao(t(u"Cancelar"));
        cancelar->setObjectName(QStringLiteral("termos-cancelar"));
        auto* criar = componentes::botao(t(u"Criar conta"), "preenchido");
        criar->setObjectName(QStringLiteral("termos-criar"));
        // The box starts unticked and mudou fires only on changes, so the button has to be
        // disabled by hand at the start. From then on it follows the box both ways.
        criar->setEnabled(false);
        QObject::connect(termos, &LinhaDeTermos::mudou, criar, &QPushButton::setEnabled);
        QPointer<largura::Painel> p(&painel);
        QObject::connect(cancelar, &QPushButton::clicked, w, [p] {
            if (p) p->fechar(false);
        });
        QObject::connect(criar, &QPushButton::clicked, w, [p] {
            if (p) p->fechar(true);
        });
        botoes->addWidget(cancelar);
        botoes->addWidget(criar);
        return w;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 440;
    const auto r = co_await largura::abrirPainel(contexto, std::move(construir), opcoes);
    co_return r && r->toBool();
}

namespace {

// The proof panel; its value, or none.
QCoro::Task<std::optional<QVariant>> pedirProva(QWidget* contexto, QString provider, QString emailMascarado,
                                                QStringList metodos, ProvaDeDono::Mandar mandar,
                                                QString mensagem) {
    auto construir = [=](largura::Painel& painel) -> QWidget* {
        auto* prova = new ProvaDeDono(provider, emailMascarado, metodos, mandar, mensagem);
        QPointer<largura::Painel> p(&painel);
        // An empty value means cancelled, and it is passed on as it is, so the caller sees no
        // proof at all rather than an empty one.
        QObject::connect(prova, &ProvaDeDono::concluiu, prova, [p](std::optional<QVariant> valor) {
            if (p) p->fechar(std::move(valor));
        });
        return prova;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 440;
    opcoes.dispensavel = false;
    co_return co_await largura::abrirPainel(contexto, std::move(construir), opcoes);
}

} // namespace

// Returns the session, or nullopt when the person gave up, the page went away or the attempts ran
// out. Errors that no dialog can answer are thrown to the caller, as are failures to obtain the
// credential.
QCoro::Task<std::optional<ZuSessao>> fluxoLoginSocial(QWidget* pagina, QString base, QString provider,
                                                      bool aceitou, bool criando) {
    // The page can be destroyed during any wait below, so it is checked again before each later
    // use.
    QPointer<QWidget> dono(pagina);
    const CredencialSocial credencial = co_await LoginSocial::credencial(base, provider);
    OpcoesDeEntrada opcoes;
    // Both flags need sign-up mode and the ticked consent. A sign-in with the box ticked, or a
    // sign-up without it, first asks the server with both false and may then reach pedirTermos.
    opcoes.criar = criando && aceitou;
    opcoes.aceitou = criando && aceitou;
    for (int tentativa = 0; tentativa < kTentativas; ++tentativa) {
        // The refusal is copied out of the handler because C++ does not allow co_await inside a
        // catch block, and the answers below need to wait for dialogs.
        std::optional<ErroLoginSocial> recusa;
        try {
            co_return co_await LoginSocial::entrar(base, credencial, opcoes);
        } catch (const ErroLoginSocial& e) {
            recusa.emplace(e);
        }
        if (!dono) co_return std::nullopt;
        const QString tipo = recusa->kind;
        // Only these four kinds lead to a dialog; any other goes to the throw at the end of the
        // loop.
        const bool respondivel = tipo == u"account_not_found" || tipo == u"link_required" ||
                                 tipo == u"invalid_credentials" || tipo == u"invalid_code";
        // The sixth refusal ends the flow: no dialog asks for an answer that would not be sent.
        if (respondivel && tentativa == kTentativas - 1) co_return std::nullopt;
        if (tipo == u"account_not_found") {
            // The field may be absent from the details, in which case the address stays empty.
            const Json* email = json::campo(recusa->details, "email");
            const QString endereco = email ? json::formaDeTexto(*email) : QString();
            const bool criar = co_await pedirTermos(dono, endereco);
            if (!criar || !dono) co_return std::nullopt;
            // The options outlive the iteration, so the consent given here is kept if a later
            // attempt asks for something else.
            opcoes.criar = true;
            opcoes.aceitou = true;
            continue;
        }
        if (tipo == u"link_required" || tipo == u"invalid_credentials" || tipo == u"invalid_code") {
            QStringList metodos = recusa->metodos();
            // Without a list of methods from the server, the mailed code is the one way offered.
            if (metodos.isEmpty()) metodos = {QStringLiteral("codigo")};
            // Asks for the code with fresh options, so the pending sign-in answers are not sent
            // along. The returned value is ignored: coming back without an exception is what the
            // dialog takes as mailed.
            ProvaDeDono::Mandar mandar = [base, credencial]() -> QCoro::Task<> {
                OpcoesDeEntrada pedido;
                pedido.enviarCodigo = true;
                co_await LoginSocial::entrar(base, credencial, pedido);
            };
            // A first request for proof has no error to show. After a refused password or code the
            // server's message is passed on, and the dialog also uses it to decide whether a code
            // is already on its way.
            const QString mensagem = tipo == u"link_required" ? QString() : recusa->message;
            const std::optional<QVariant> prova =
                co_await pedirProva(dono, provider, recusa->emailMascarado(), metodos, mandar, mensagem);
            if (!prova || !dono) co_return std::nullopt;
            const QVariantMap m = prova->toMap();
            // Both fields are written each time, and a key missing from the map gives an empty
            // string. So if a password was refused and a code is given next, the old password is
            // cleared before the next attempt.
            opcoes.senha = m.value(QStringLiteral("senha")).toString();
            opcoes.codigo = m.value(QStringLiteral("codigo")).toString();
            continue;
        }
        // Reached only by a kind without a dialog; the copied refusal is thrown on for the page to
        // show.
        throw *recusa;
    }
    co_return std::nullopt;
}

} // namespace login_social_ui

// ---- BotaoLoginSocial

BotaoLoginSocial::BotaoLoginSocial(QString p, std::function<void()> acao, bool criando, QWidget* pai,
                                   tema::Avisos& avisos)
    : QPushButton(pai), provider(std::move(p)), _criando(criando) {
    setObjectName(u"social-" + provider);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(46);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setIconSize(QSize(22, 22));
    // The slot reads _acao at the time of the click, so definirAcao can replace the action without
    // connecting again.
    connect(this, &QPushButton::clicked, this, [this] {
        if (_acao) _acao();
    });
    connect(&avisos, &tema::Avisos::mudou, this, &BotaoLoginSocial::_pintar);
    // Comes last because it stores the action, sets the enabled state and paints for the first
    // time, which needs provider and _criando in place.
    definirAcao(std::move(acao));
}

// An empty function disables the button, which is how a caller blocks it; passing an action
// enables it again.
void BotaoLoginSocial::definirAcao(std::function<void()> acao) {
    _acao = std::move(acao);
    setEnabled(bool(_acao));
    _pintar();
}

// Sets text, icon and style anew on each theme change, because the icon is a bitmap in a fixed
// colour and the style sheet holds fixed colour values.
void BotaoLoginSocial::_pintar() {
    const tema::Tema& tm = tema::atual();
    const tema::Cores& c = tm.cores();
    if (provider == u"apple") {
        // Filled: black on a light theme, white on a dark one.
        const QColor fundo = tm.escuro() ? QColor(Qt::white) : QColor(Qt::black);
        const QColor frente = tm.escuro() ? QColor(Qt::black) : QColor(Qt::white);
        // Only the Apple label changes with the sign-up mode; the other two read the same in both.
        setText(_criando ? t(u"Cadastrar com a Apple") : t(u"Continuar com a Apple"));
        setIcon(QIcon(login_social_ui::iconeProvedor(provider, frente)));
        setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; }")
                .arg(tema::css(fundo), tema::css(frente))
                .arg(tema::raio::botao));
        return;
    }
    setText(provider == u"google" ? t(u"Continuar com Google") : t(u"Continuar com Facebook"));
    setIcon(QIcon(login_social_ui::iconeProvedor(provider)));
    setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid %1; border-radius: %2px; background: transparent; }"
                       "QPushButton:hover { background: %3; }"
                       "QPushButton:disabled { color: %4; }")
            .arg(tema::css(c.contorno))
            .arg(tema::raio::botao)
            .arg(tema::css(c.hover), tema::css(c.contornoVariante)));
}

// ---- ProvaDeDono

ProvaDeDono::ProvaDeDono(QString p, QString email, QStringList m, Mandar mandar, QString mensagem,
                         QWidget* pai)
    : QWidget(pai), provider(std::move(p)), emailMascarado(std::move(email)), metodos(std::move(m)),
      _mandarCodigo(std::move(mandar)) {
    // The signal concluiu carries a map with one key, "senha" or "codigo", which fluxoLoginSocial
    // copies into its options; an empty optional means cancelled.
    setObjectName(QStringLiteral("prova-de-dono"));
    erro = mensagem;
    // A refused code is asked again without mailing another one.
    codigoEnviado = !mensagem.isEmpty() && !aceitaSenha();

    auto* c = new QVBoxLayout(this);
    c->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    c->setSpacing(tema::espaco::m);
    c->addWidget(componentes::rotulo(t(u"Esta conta já existe"), "tituloDeDialogo"));
    c->addWidget(
        componentes::rotulo(t(u"Já existe uma conta do Lumora com o e-mail") + u' ' + emailMascarado + u". " +
                                t(u"Para entrar com") + u' ' + LoginSocial::nomeDoProvedor(provider) + u' ' +
                                t(u"nela, confirme que a conta é sua. Nada é juntado sem essa confirmação."),
                            "secundario"));

    _senha = new QLineEdit;
    _senha->setObjectName(QStringLiteral("prova-senha"));
    _senha->setPlaceholderText(t(u"Senha atual da conta"));
    _senha->setEchoMode(QLineEdit::Password);
    dialogos_da_conta::estilizarCampo(_senha);
    // Enter in a field sends that field's proof directly, without going through the confirm
    // button.
    connect(_senha, &QLineEdit::returnPressed, this, &ProvaDeDono::enviarSenhaPeloCampo);
    c->addWidget(_senha);

    _textoDoCodigo = componentes::rotulo(
        t(u"Mandamos um código de 6 dígitos para") + u' ' + emailMascarado + u'.', "secundario");
    c->addWidget(_textoDoCodigo);
    _codigo = new QLineEdit;
    _codigo->setObjectName(QStringLiteral("prova-codigo"));
    _codigo->setPlaceholderText(t(u"Código do e-mail"));
    // The limit matches the length that the submit methods check for. The digits hint only suits
    // on-screen keyboards and does not stop other characters.
    _codigo->setMaxLength(6);
    _codigo->setInputMethodHints(Qt::ImhDigitsOnly);
    dialogos_da_conta::estilizarCampo(_codigo);
    connect(_codigo, &QLineEdit::returnPressed, this, &ProvaDeDono::enviarCodigoPeloCampo);
    c->addWidget(_codigo);

    auto* linhaMandar = new QHBoxLayout;
    _botaoMandar = componentes::botao(QString());
    _botaoMandar->setObjectName(QStringLiteral("prova-mandar"));
    _botaoMandar->setIcon(
        recursos::iconeDaInterface(QStringLiteral("email"), tema::atual().cores().primaria));
    connect(_botaoMandar, &QPushButton::clicked, this,
            [this] { assincrono::soltar(mandarParaTeste(), u"[login-social] "_qs); });
    linhaMandar->addWidget(_botaoMandar);
    _girando = girador();
    linhaMandar->addWidget(_girando);
    linhaMandar->addStretch();
    c->addLayout(linhaMandar);

    _erro = componentes::rotulo(QString());
    _erro->setObjectName(QStringLiteral("prova-erro"));
    _erro->setStyleSheet(QStringLiteral("color: %1;").arg(tema::css(tema::atual().cores().erro)));
    c->addWidget(_erro);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    auto* cancelar = componentes::botao(t(u"Cancelar"));
    cancelar->setObjectName(QStringLiteral("prova-cancelar"));
    connect(cancelar, &QPushButton::clicked, this, [this] { Q_EMIT concluiu(std::nullopt); });
    botoes->addWidget(cancelar);
    _confirmar = componentes::botao(t(u"Confirmar e vincular"), "preenchido");
    _confirmar->setObjectName(QStringLiteral("prova-confirmar"));
    connect(_confirmar, &QPushButton::clicked, this, &ProvaDeDono::confirmar);
    botoes->addWidget(_confirmar);
    c->addLayout(botoes);
    // Needs the fields, buttons and labels to exist already, so it closes the constructor.
    _atualizar();
}

// Shows one of two stages. Before a code is sent there is the mail button, plus the password field
// if aceitaSenha() allows it; afterwards only the code field remains. With no password accepted
// and no code sent, the confirm button is hidden because there is nothing to confirm.
void ProvaDeDono::_atualizar() {
    _senha->setVisible(aceitaSenha() && !codigoEnviado);
    _textoDoCodigo->setVisible(codigoEnviado);
    _codigo->setVisible(codigoEnviado);
    _botaoMandar->setVisible(!codigoEnviado);
    _botaoMandar->setText(aceitaSenha() ? t(u"Prefiro receber um código no e-mail")
                                        : t(u"Mandar código para o e-mail"));
    _botaoMandar->setEnabled(!enviando);
    _girando->setVisible(!codigoEnviado && enviando);
    _erro->setText(erro);
    _erro->setVisible(!erro.isEmpty());
    _confirmar->setVisible(codigoEnviado || aceitaSenha());
    // isVisible is false until the dialog itself is on screen, so the call from the constructor
    // does not move the focus; the one after a code was mailed does.
    if (codigoEnviado && _codigo->isVisible()) _codigo->setFocus();
}

// Asks for the code to be mailed and moves to the code stage only if that succeeded. After a
// failure codigoEnviado keeps its value, the message appears and the button can be pressed again.
QCoro::Task<> ProvaDeDono::mandarParaTeste() {
    if (enviando) co_return;
    // The dialog may be closed while the request runs, and the members below are written only if
    // it still exists.
    QPointer<ProvaDeDono> eu(this);
    enviando = true;
    erro.clear();
    _atualizar();
    QString falha;
    bool mandou = false;
    try {
        co_await _mandarCodigo();
        mandou = true;
    } catch (const ErroLoginSocial& e) {
        falha = e.message;
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
    }
    if (!eu) co_return;
    if (mandou) codigoEnviado = true;
    erro = falha;
    // Cleared on success and on failure alike; left set, it would make the guard above refuse
    // later requests.
    enviando = false;
    _atualizar();
}

// An empty password is ignored here, so Enter in a blank field does not use up one of the flow's
// attempts.
void ProvaDeDono::enviarSenhaPeloCampo() {
    if (_senha->text().isEmpty()) return;
    Q_EMIT concluiu(QVariant(QVariantMap{{QStringLiteral("senha"), _senha->text()}}));
}

void ProvaDeDono::enviarCodigoPeloCampo() {
    // The go action counts the characters as typed, then sends them trimmed.
    if (_codigo->text().size() != 6) return;
    Q_EMIT concluiu(QVariant(QVariantMap{{QStringLiteral("codigo"), _codigo->text().trimmed()}}));
}

// The stage decides which proof is sent: once a code was mailed, a password typed earlier is not
// looked at.
void ProvaDeDono::confirmar() {
    if (codigoEnviado) {
        const QString codigo = _codigo->text().trimmed();
        // Counted after trimming, so five digits and a space, six characters as typed, leave 5 and
        // nothing is sent.
        if (codigo.size() == 6) Q_EMIT concluiu(QVariant(QVariantMap{{QStringLiteral("codigo"), codigo}}));
        return;
    }
    if (aceitaSenha() && !_senha->text().isEmpty())
        Q_EMIT concluiu(QVariant(QVariantMap{{QStringLiteral("senha"), _senha->text()}}));
}
