// The account page against the loopback account server: sign-in and sign-up, the input
// checks, the failure sentences, the forgotten password, the dialog form and the guest test.

#include "ui/conta/conta_page.h"

#include "apoio/traducao.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/servicos.h"
#include "ui/base/navegador.h"
#include "ui/conta/apoio_da_conta.h"
#include "ui/conta/dialogos_da_conta.h"
#include "ui/conta/entrar.h"
#include "ui/conta/login_social_ui.h"
#include "ui/conta/pagina_legal.h"

#include <QPushButton>
#include <QScrollArea>

using namespace conta_teste;
using namespace Qt::StringLiterals;

namespace {

// Drives the account page as a user would, against a scripted local server. A test scripts an
// answer, opens the page, types and clicks, then compares the requests received, the sentence on
// the screen and the dialog's result. abrirDialogo leaves the running sign-in task in tarefa, and
// resultado moves it out and waits for it, so each call of resultado needs a fresh abrirDialogo
// before it. Tests that need no dialog build a ContaPage directly and wait on enviarParaTeste
// instead. Cases that share one server or one base URL set them again in each pass.
class PaginaDeConta : public TelaDeConta {
protected:
    // The sign-in dialog over the window, and its page.
    ContaPage* abrirDialogo(bool criando) {
        // The task is stored, not awaited: it finishes when the dialog closes, and the test still
        // has to type and click before that.
        tarefa.emplace(entrar::abrirEntrar(janela.get(), criando));
        // A missing page is recorded as a failure but does not stop the test here, because EXPECT
        // goes on. Callers therefore check the returned pointer with ASSERT_NE before they use it.
        ContaPage* p = noPainel<ContaPage>(u"contaPage"_s);
        EXPECT_NE(p, nullptr);
        return p;
    }
    // The optional still holds a value after the move, but that task is spent. A second call needs
    // another abrirDialogo first.
    bool resultado() { return apoio::aguardar(std::move(*tarefa)); }
    static QPushButton* botao(ContaPage* p, const char* nome) {
        return p->findChild<QPushButton*>(QString::fromLatin1(nome));
    }
    // Gives an empty string both when the error box does not exist and when it is hidden, so a
    // leftover text in a hidden box does not count as a shown error.
    static QString erroNaTela(ContaPage* p) {
        auto* caixa = p->findChild<QWidget*>(u"conta-erro"_s);
        // isHidden tells whether the box itself was hidden, whatever the state of its parents.
        // isVisible would also be false for a box inside a window that is not on the screen.
        if (!caixa || caixa->isHidden()) return {};
        return p->findChild<QLabel*>(u"conta-erro-texto"_s)->text();
    }
    void preencher(ContaPage* p, const QString& email, const QString& senha) {
        digitar(p->campoEmail(), email);
        digitar(p->campoSenha(), senha);
    }
    // Optional, so the fixture can exist without a task and a loop can put a new one in for each
    // case.
    std::optional<QCoro::Task<bool>> tarefa;
};

} // namespace

TEST_F(PaginaDeConta, SignInSendsTheCleanedAddressAndEntersTheAccount) {
    servidor.roteirizar("POST", u"/zu/auth/signin"_s,
                        Roteiro::json(200, R"({"api_key":"k","user":{"email":"a@b.com"}})"));
    ContaPage* p = abrirDialogo(false);
    ASSERT_NE(p, nullptr);
    preencher(p, u" A@B.Co m "_s, u" s3nha longa "_s);
    clicar(botao(p, "conta-enviar"));
    EXPECT_TRUE(resultado());

    const auto pedidos = servidor.pedidosEm(u"/zu/auth/signin"_s);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].metodo, "POST");
    EXPECT_EQ(pedidos[0].cabecalho("X-Lumora-Client"), "parlatro-zu");
    EXPECT_EQ(json::ler(pedidos[0].corpo),
              estado_teste::lj(R"({"email":"a@b.com","password":" s3nha longa "})"));
    // A successful sign-in has to leave four traces that agree: a synced house provider, its key
    // in the vault under "apikey_" plus the provider's id, that provider as the active one, and a
    // user who is no longer a guest.
    const auto casa = estado().provedores().provedorDaCasa();
    ASSERT_TRUE(casa);
    EXPECT_TRUE(casa->zuSync);
    EXPECT_EQ(cofre->itens.value(u"apikey_"_s + casa->id), u"k"_s);
    EXPECT_EQ(servicos::store().activeProviderId(), casa->id);
    EXPECT_FALSE(entrar::ehConvidado(estado().provedores(), estado().sessaoDaConta()));
    // The dialog has to be gone from the window too, not just finished as a task.
    EXPECT_EQ(painel(), nullptr);
}

TEST_F(PaginaDeConta, TheReturnKeyOfThePasswordSubmitsAndANameSurvivesAModeChange) {
    servidor.roteirizar("POST", u"/zu/auth/signin"_s,
                        Roteiro::json(200, R"({"api_key":"k","user":{"email":"a@b.com"}})"));
    // Starts in sign-up, the mode that shows the name field, so a name can be typed before the
    // switch to sign-in.
    ContaPage* p = abrirDialogo(true);
    ASSERT_NE(p, nullptr);
    // isVisibleTo(p) asks whether the field would show if the page did, so the answer does not
    // depend on the window being on the screen.
    EXPECT_TRUE(p->campoNome()->isVisibleTo(p));
    digitar(p->campoNome(), u"  Ana Lima "_s);
    clicar(botao(p, "conta-modo"));
    EXPECT_FALSE(p->criando());
    EXPECT_FALSE(p->campoNome()->isVisibleTo(p));
    preencher(p, u"a@b.com"_s, u"abc"_s);
    QTest::keyClick(p->campoSenha(), Qt::Key_Return);
    EXPECT_TRUE(resultado());
    // The hidden field still counts: "  Ana Lima " typed during sign-up travels with the sign-in
    // request, trimmed to "Ana Lima".
    EXPECT_EQ(json::ler(servidor.pedidosEm(u"/zu/auth/signin"_s).first().corpo),
              estado_teste::lj(R"({"email":"a@b.com","password":"abc","name":"Ana Lima"})"));
}

TEST_F(PaginaDeConta, InputChecksStopBeforeAnyRequest) {
    const QString email = u"Informe um e-mail válido."_s;
    const QString senha = u"A senha precisa de pelo menos 8 caracteres."_s;
    const QString termos = u"Para criar a conta, aceite os Termos de Uso e a Política de Privacidade."_s;
    const struct {
        const char* caso;
        bool criando;
        const char* email;
        const char* senha;
        bool aceitar;
        const char* botao;
        QString erro;
    } casos[] = {
        {"5 caracteres com @", false, "a@b.c", "segredo1", false, "conta-enviar", email},
        {"sem @", false, "ab.com.br", "segredo1", false, "conta-enviar", email},
        {"6 caracteres passam, a senha vazia não", false, "a@b.co", "", false, "conta-enviar", senha},
        {"cadastro com 7", true, "a@b.com", "1234567", true, "conta-enviar", senha},
        {"cadastro sem os termos", true, "a@b.com", "12345678", false, "conta-enviar", termos},
        {"Google sem os termos", true, "", "", false, "social-google", termos},
        {"Facebook sem os termos", true, "", "", false, "social-facebook", termos},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // A new page for each row, so a sentence left by the row before cannot pass for this
        // one's.
        auto pagina = std::make_unique<ContaPage>(c.criando, false);
        pagina->resize(460, 900);
        pagina->show();
        preencher(pagina.get(), QString::fromUtf8(c.email), QString::fromUtf8(c.senha));
        pagina->termos()->definirAceito(c.aceitar);
        // Looked up as QAbstractButton, the common base, because the same line has to find the
        // submit button and the social ones.
        clicar(pagina->findChild<QAbstractButton*>(QString::fromLatin1(c.botao)));
        girar();
        EXPECT_EQ(erroNaTela(pagina.get()), c.erro);
        // A refused input must not leave the page in its busy state, or the user could not correct
        // it and try again.
        EXPECT_FALSE(pagina->ocupado());
    }
    // Counts requests to any path, after all rows, so a social sign-in that started too early
    // would show up here as well.
    EXPECT_TRUE(servidor.pedidos().isEmpty());

    // What the checks let through is sent: 3 characters signing in, 8 signing up.
    servidor.roteirizar("POST", u"/zu/auth/*"_s, Roteiro::json(401, "{}"));
    // std::pair{...} turns both literals into const char*, so the two pairs have one type and fit
    // in the same list although the texts differ in length.
    for (const auto& [criando, senhaOk] : {std::pair{false, "abc"}, std::pair{true, "12345678"}}) {
        auto pagina = std::make_unique<ContaPage>(criando, false);
        pagina->show();
        preencher(pagina.get(), u"a@b.com"_s, QString::fromLatin1(senhaOk));
        // Accepted in both passes, so that the terms cannot be what stops a request and the
        // password length is the only thing under test.
        pagina->termos()->definirAceito(true);
        // Waiting for the whole submission ensures that the request has reached the server before
        // last() is read.
        aguardar(pagina->enviarParaTeste());
        EXPECT_EQ(json::formaDeTexto(json::ler(servidor.pedidos().last().corpo)["password"]),
                  QString::fromLatin1(senhaOk));
    }
    // One request for each pass. The count starts from zero because the checks above sent nothing.
    EXPECT_EQ(servidor.pedidos().size(), 2);
}

TEST_F(PaginaDeConta, FailuresBecomeTheirSentences) {
    // The first three rows get a fixed sentence whatever the body says: "nope" in the 401 must not
    // appear. For 409 the server's message stands alone, while another status puts its number in
    // front, as in "Falha HTTP 400: Endereço bloqueado".
    const struct {
        const char* caso;
        int status;
        const char* corpo;
        QString esperado;
    } casos[] = {
        {"401", 401, R"({"error":{"message":"nope"}})",
         u"E-mail ou senha não conferem. A senha diferencia letras maiúsculas e minúsculas."_s},
        {"429", 429, "{}", u"Muitas tentativas seguidas. Espere alguns minutos e tente de novo."_s},
        {"503", 503, "{}", u"O servidor de contas não respondeu agora. Tente de novo em instantes."_s},
        {"409: o texto da falha", 409, R"({"error":{"message":"Esse e-mail já tem uma conta aqui"}})",
         u"Esse e-mail já tem uma conta aqui"_s},
        {"outro status: o texto da falha", 400, R"({"error":{"message":"Endereço bloqueado"}})",
         u"Falha HTTP 400: Endereço bloqueado"_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Scripted again in each pass, so that the page meets the status of its own row.
        servidor.roteirizar("POST", u"/zu/auth/signin"_s, Roteiro::json(c.status, c.corpo));
        ContaPage pagina(false, false);
        pagina.show();
        preencher(&pagina, u"a@b.com"_s, u"segredo"_s);
        aguardar(pagina.enviarParaTeste());
        EXPECT_EQ(erroNaTela(&pagina), c.esperado);
        EXPECT_FALSE(pagina.ocupado());
        // After a failure the address stays in the field and the button works again, so the user
        // can retry without typing everything anew.
        EXPECT_EQ(pagina.campoEmail()->text(), u"a@b.com"_s);
        EXPECT_TRUE(pagina.findChild<QPushButton*>(u"conta-enviar"_s)->isEnabled());
    }
    // A kind of refusal alone is enough for the credentials sentence.
    EXPECT_EQ(ContaPage::mensagemDeFalha(
                  std::make_exception_ptr(LlmException(u"x"_s, 400, u"invalid_credentials"_s))),
              u"E-mail ou senha não conferem. A senha diferencia letras maiúsculas e minúsculas."_s);

    // Nothing listens: the connection sentence with the failure's own text on a second line.
    presets::definirBaseUrlDaCasaParaTeste(u"http://127.0.0.1:"_s + QString::number(portaFechada()));
    ContaPage pagina(false, false);
    pagina.show();
    preencher(&pagina, u"a@b.com"_s, u"segredo"_s);
    aguardar(pagina.enviarParaTeste());
    const QString erro = erroNaTela(&pagina);
    // The fixed part ends in an opening bracket, because the failure's own text follows between
    // brackets. That text can differ between systems, so the test checks only what surrounds it.
    const QString frase = u"Não consegui falar com o servidor. Confira a internet e tente de novo.\n("_s;
    EXPECT_TRUE(erro.startsWith(frase)) << erro.toStdString();
    EXPECT_TRUE(erro.endsWith(u')'));
    // The whole is the sentence, the detail and one closing bracket. More than frase.size() + 1
    // characters means that the detail is not empty.
    EXPECT_GT(erro.size(), frase.size() + 1);
}

TEST_F(PaginaDeConta, ThePasswordOfAPublicAddressNeverTravelsInClear) {
    // Plain http to a host that is not this machine, unlike the loopback addresses of the other
    // tests. Names under .invalid are reserved and never resolve, so no real host can be reached
    // from here.
    presets::definirBaseUrlDaCasaParaTeste(u"http://contas.exemplo.invalid/v1"_s);
    ContaPage pagina(false, false);
    pagina.show();
    preencher(&pagina, u"a@b.com"_s, u"segredo"_s);
    aguardar(pagina.enviarParaTeste());
    EXPECT_TRUE(erroNaTela(&pagina).contains(u"https://"_s)) << erroNaTela(&pagina).toStdString();
}

// The user sees the same confirmation whether the server accepts, fails or cannot be reached, so
// the screen does not reveal which of these happened.
TEST_F(PaginaDeConta, ForgottenPasswordAlwaysEndsInTheSameConfirmation) {
    const struct {
        const char* caso;
        std::function<void()> preparar;
        // False when the server is out of reach: the confirmation still has to appear, but there
        // is no request to look at.
        bool pedidoChega;
    } casos[] = {
        {"o servidor aceita",
         [&] { servidor.roteirizar("POST", u"/v1/zu/senha/esqueci"_s, Roteiro::json(200, "{}")); }, true},
        {"o servidor responde 500",
         [&] { servidor.roteirizar("POST", u"/v1/zu/senha/esqueci"_s, Roteiro::json(500, "{}")); }, true},
        {"o servidor está fora",
         [&] {
             // Replaces the base URL that the loop has just set with a port where nothing listens.
             presets::definirBaseUrlDaCasaParaTeste(u"http://127.0.0.1:"_s + QString::number(portaFechada()) +
                                                    u"/v1"_s);
         },
         false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // A base URL with a path: the request goes to its host's root.
        presets::definirBaseUrlDaCasaParaTeste(servidor.url() + u"/api/v9"_s);
        // The server lives through all the cases, and the check for exactly one request holds only
        // if the earlier ones are forgotten.
        servidor.limparPedidos();
        // Has to come after the base URL is set, since the last case overrides it. In the other
        // order that case would reach the live server.
        c.preparar();
        ContaPage* p = abrirDialogo(false);
        ASSERT_NE(p, nullptr);
        digitar(p->campoEmail(), u"  Quem@Exemplo.com "_s);
        clicar(botao(p, "conta-esqueci"));
        auto* campo = noPainel<QLineEdit>(u"esqueci-email"_s);
        ASSERT_NE(campo, nullptr);
        // The address is carried over from the sign-in form trimmed but with its capitals, unlike
        // the sign-in request, which sends it in lower case.
        EXPECT_EQ(campo->text(), u"Quem@Exemplo.com"_s);
        // The edited address is the one that must be sent, not the one carried over, and again
        // only its outer spaces are dropped.
        digitar(campo, u" Outro@Exemplo.com  "_s);
        clicar(painel()->findChild<QPushButton*>(u"esqueci-mandar"_s));
        ASSERT_NE(noPainel(u"esqueci-confirmacao"_s), nullptr);
        if (c.pedidoChega) {
            // The base URL ends in /api/v9, yet the request must arrive at /v1/zu/senha/esqueci.
            // The path of the base URL is dropped, not extended.
            const auto pedidos = servidor.pedidosEm(u"/v1/zu/senha/esqueci"_s);
            ASSERT_EQ(pedidos.size(), 1);
            EXPECT_EQ(pedidos[0].cabecalho("Content-Type"), "application/json");
            EXPECT_EQ(json::ler(pedidos[0].corpo), estado_teste::lj(R"({"email":"Outro@Exemplo.com"})"));
        }
        clicar(painel()->findChild<QPushButton*>(u"ok"_s));
        // Back on the sign-in dialog, which is closed for the next case.
        ASSERT_TRUE(apoio::girarAte([&] { return noPainel<ContaPage>(u"contaPage"_s) != nullptr; }));
        clicar(painel()->findChild<QAbstractButton*>(u"entrar-fechar"_s));
        // Asking for a new password is not a sign-in, so closing the dialog afterwards still gives
        // false. This also uses up the task before the next pass opens another.
        EXPECT_FALSE(resultado());
    }
}

TEST_F(PaginaDeConta, ForgottenPasswordWithAnEmptyFieldOrCancelledSendsAndShowsNothing) {
    for (const char* acao : {"esqueci-mandar", "esqueci-cancelar"}) {
        SCOPED_TRACE(acao);
        ContaPage pagina(false, false);
        pagina.setParent(janela.get());
        // Must follow setParent, because Qt hides a widget when its parent changes.
        pagina.show();
        // Kept aside while the test clicks, since the task waits for the answer of the dialog it
        // opens.
        auto tarefaEsqueci = pagina.esqueciParaTeste();
        auto* campo = noPainel<QLineEdit>(u"esqueci-email"_s);
        ASSERT_NE(campo, nullptr);
        EXPECT_TRUE(campo->text().isEmpty());
        clicar(painel()->findChild<QPushButton*>(QString::fromLatin1(acao)));
        aguardar(std::move(tarefaEsqueci));
        // Neither the question nor a confirmation may remain: sending an empty field ends just
        // like cancelling.
        EXPECT_EQ(painel(), nullptr);
        pagina.setParent(nullptr);
    }
    EXPECT_TRUE(servidor.pedidos().isEmpty());
}

TEST_F(PaginaDeConta, AHangingResetRequestStillEndsInTheConfirmation) {
    Roteiro preso = Roteiro::json(200, "{}");
    // Holds the answer back for 600,000 ms, far longer than the page is expected to wait.
    preso.segurarCabecaMs = 600'000;
    servidor.roteirizar("POST", u"/v1/zu/senha/esqueci"_s, preso);
    presets::definirBaseUrlDaCasaParaTeste(servidor.url() + u"/v1"_s);
    ContaPage* p = abrirDialogo(false);
    ASSERT_NE(p, nullptr);
    digitar(p->campoEmail(), u"a@b.com"_s);
    clicar(botao(p, "conta-esqueci"));
    ASSERT_NE(noPainel<QLineEdit>(u"esqueci-email"_s), nullptr);
    clicar(painel()->findChild<QPushButton*>(u"esqueci-mandar"_s));
    // The request has to be at the server before time moves on. Otherwise the test would not show
    // a request that hangs.
    ASSERT_TRUE(apoio::girarAte([&] { return !servidor.pedidosEm(u"/v1/zu/senha/esqueci"_s).isEmpty(); }));
    girar();
    EXPECT_EQ(painel()->findChild<QWidget*>(u"esqueci-confirmacao"_s), nullptr);
    // After 20,000 of the 600,000 ms the answer is still held, so the confirmation can only come
    // from the page giving up the wait.
    avancar(20'000);
    EXPECT_NE(noPainel(u"esqueci-confirmacao"_s), nullptr);
    // The held answer goes out at last, so no reply is still waiting when the test ends.
    avancar(600'000);
    girar();
}

TEST_F(PaginaDeConta, TheDialogClosesWithFalseByItsButtonOrAClickOutside) {
    ContaPage* p = abrirDialogo(false);
    ASSERT_NE(p, nullptr);
    clicar(p->findChild<QAbstractButton*>(u"entrar-fechar"_s));
    EXPECT_FALSE(resultado());

    ASSERT_NE(abrirDialogo(true), nullptr);
    // The point (5, 5) is in the corner of the panel that covers the window, away from the dialog
    // in it.
    QTest::mouseClick(painel(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(resultado());
    EXPECT_TRUE(servidor.pedidos().isEmpty());
}

TEST_F(PaginaDeConta, TheFullPageReturnsItsResultToWhoPushedIt) {
    Navegador nav;
    nav.definirInicio(new QWidget);
    nav.resize(700, 800);
    nav.show();
    // The navigator is not passed in, so it has to exist and be set up before this call. The page
    // then shows up as its current one.
    auto volta = ContaPage::abrir(false);
    auto* p = qobject_cast<ContaPage*>(nav.paginaAtual());
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->noDialogo);
    clicar(p->findChild<QAbstractButton*>(u"conta-voltar"_s));
    EXPECT_FALSE(aguardar(std::move(volta)));
    // Only the start page is left, so leaving the account page removed it from the stack and did
    // not put another page on top.
    EXPECT_FALSE(nav.podeVoltar());
}

// Starts from a guest and changes one condition at a time, undoing it before the next. Each one
// alone is enough to end the guest state: a loading account, a known account, or a provider with
// zuSync.
TEST_F(PaginaDeConta, AGuestIsNeitherSyncedNorLoadingNorKnown) {
    EXPECT_TRUE(entrar::ehConvidado(estado().provedores(), estado().sessaoDaConta()));
    estado().sessaoDaConta().definirCarregandoContaParaTeste(true);
    EXPECT_FALSE(entrar::ehConvidado(estado().provedores(), estado().sessaoDaConta()));
    estado().sessaoDaConta().definirCarregandoContaParaTeste(false);
    estado().sessaoDaConta().definirContaParaTeste(contaDe("u1", "a@b.com"));
    EXPECT_FALSE(entrar::ehConvidado(estado().provedores(), estado().sessaoDaConta()));
    estado().sessaoDaConta().definirContaParaTeste(std::nullopt);
    ProviderProfile p = perfil(u"sync"_s);
    p.zuSync = true;
    estado().provedores().definirProvedores({p});
    EXPECT_FALSE(entrar::ehConvidado(estado().provedores(), estado().sessaoDaConta()));
}

TEST_F(PaginaDeConta, TheTermsLinksOpenTheLegalPagesInsideTheDialog) {
    QStringList abertos;
    // The opener is one shared function. It is replaced by one that only notes the address, so no
    // browser opens, and the copy kept here goes back at the end, because the replacement refers
    // to a local list.
    const auto original = pagina_legal::abridor();
    pagina_legal::abridor() = [&](const QUrl& u) {
        abertos << u.toString();
        return true;
    };
    ContaPage* p = abrirDialogo(true);
    ASSERT_NE(p, nullptr);
    // Sends the signal that a click on the link would send, which spares the test from finding
    // where the word lies in the laid-out text.
    Q_EMIT p->termos()->texto()->linkActivated(u"privacidade"_s);
    auto* legal = noPainel<QWidget>(u"paginaLegal"_s);
    ASSERT_NE(legal, nullptr);
    clicar(legal->findChild<QPushButton*>(u"legal-abrir"_s));
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_TRUE(abertos[0].endsWith(u"/privacidade/"_s));
    EXPECT_TRUE(abertos[0].startsWith(u"https://"_s));
    clicar(legal->findChild<QAbstractButton*>(u"legal-voltar"_s));
    // Compares with p itself: going back must show the same page again, not a new one that has
    // lost what was typed.
    ASSERT_TRUE(apoio::girarAte([&] { return noPainel<ContaPage>(u"contaPage"_s) == p; }));
    // A click on the words flips the box; the box itself too.
    EXPECT_FALSE(p->termos()->aceito());
    QTest::mouseClick(p->termos()->caixa(), Qt::LeftButton);
    EXPECT_TRUE(p->termos()->aceito());
    clicar(p->findChild<QAbstractButton*>(u"entrar-fechar"_s));
    EXPECT_FALSE(resultado());
    pagina_legal::abridor() = original;
}

TEST_F(PaginaDeConta, ScreensAreTranslatedAndLookRight) {
    for (const bool criando : {false, true}) {
        // The helper gets a function that builds the page and returns the texts left untranslated.
        // The last list holds texts that may stay the same, such as "E-mail" in English.
        const QStringList sobra = apoio::naoTraduzidos(
            [criando] {
                auto p = std::make_unique<ContaPage>(criando, true);
                p->resize(460, 900);
                return p;
            },
            u"en"_s, {u"E-mail"_s});
        EXPECT_TRUE(sobra.isEmpty()) << sobra.join(u" | "_s).toStdString();
        for (const char* lingua : {"es", "ja"})
            EXPECT_TRUE(apoio::naoTraduzidos([criando] { return std::make_unique<ContaPage>(criando, true); },
                                             QString::fromLatin1(lingua),
                                             {u"E-mail"_s, u"Google"_s, u"Facebook"_s})
                            .isEmpty())
                << lingua;
    }

    emTodosOsTemas([&](const QString& sufixo) {
        for (const bool criando : {false, true}) {
            ContaPage* p = abrirDialogo(criando);
            ASSERT_NE(p, nullptr);
            // Three characters are below the minimum of six, so the click brings up the address
            // error and the picture includes the error box.
            digitar(p->campoEmail(), u"a@b"_s);
            clicar(p->findChild<QPushButton*>(u"conta-enviar"_s));
            girar();
            apoio::salvarCaptura(janela.get(),
                                 u"conta_dialogo_"_s + (criando ? u"cadastro_"_s : u"entrada_"_s) + sufixo);
            // Closed in each pass, so that the next picture starts from a window without a dialog.
            clicar(p->findChild<QAbstractButton*>(u"entrar-fechar"_s));
            EXPECT_FALSE(resultado());
        }
        ContaPage pagina(true, false);
        pagina.resize(900, 1100);
        pagina.show();
        apoio::salvarCaptura(&pagina, u"conta_pagina_cadastro_"_s + sufixo);
    });
}
