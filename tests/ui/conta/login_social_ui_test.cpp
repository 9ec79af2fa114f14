// The social sign-in conversation against the loopback account server: the browser step
// and its polling on the manual clock, the terms for a login without an account, the
// proof of ownership, the end after six refusals, and the refusals that reach the page.

#include "ui/conta/login_social_ui.h"

#include "ui/conta/apoio_da_conta.h"
#include "ui/conta/conta_page.h"
#include "ui/conta/dialogos_da_conta.h"
#include "ui/conta/entrar.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace conta_teste;
using namespace Qt::StringLiterals;

namespace {

// Builds the body of a refusal. The extra text is spliced in raw after the message, still inside
// the error object, so it has to begin with a comma and hold whole members. recusa("blocked")
// gives {"error":{"type":"blocked","message":"recusado blocked"}}; the type is repeated in the
// message so that a test can recognise on screen which refusal it came from.
QByteArray recusa(const char* tipo, const char* extra = "") {
    return QByteArray(R"({"error":{"type":")") + tipo + R"(","message":"recusado )" + tipo + "\"" + extra +
           "}}";
}

// Scripts the parts of the conversation that stay the same, the start and the polling, so that
// most tests only have to list the answers to the sign-in attempts through respostas(). The page
// under test runs as a coroutine held in tarefa while the test plays the person.
class FluxoSocial : public TelaDeConta {
protected:
    void SetUp() override {
        TelaDeConta::SetUp();
        // The browser opener is reached through a static call that returns a reference, so the
        // replacement stays in force after the test. It captures this fixture, and would write
        // into a destroyed one if TearDown did not put the old opener back.
        navegadorOriginal = LoginSocial::abrirNavegador();
        LoginSocial::abrirNavegador() = [this](const QUrl& u) {
            abertos << u.toString();
            return true;
        };
        servidor.roteirizar(
            "POST", u"/zu/social/iniciar"_s,
            Roteiro::json(200,
                          R"({"poll_key":"pk1","state":"s1","url":"https://contas.exemplo/autorizar"})"));
        // Two pending answers before the done one make the flow go through its polling interval
        // twice; the first test counts exactly three of these requests.
        servidor.roteirizarEmSequencia("POST", u"/zu/social/estado"_s,
                                       {Roteiro::json(200, R"({"status":"pending"})"),
                                        Roteiro::json(200, R"({"status":"pending"})"),
                                        Roteiro::json(200, R"({"status":"done"})")});
    }
    void TearDown() override {
        LoginSocial::abrirNavegador() = navegadorOriginal;
        TelaDeConta::TearDown();
    }
    // The answers of POST /zu/auth/social, in order (the last one repeats).
    void respostas(QList<Roteiro> r) {
        servidor.roteirizarEmSequencia("POST", u"/zu/auth/social"_s, std::move(r));
    }
    // Reads the recorded requests anew at each call, in the order they arrived. The count
    // therefore falls back to zero after servidor.limparPedidos(), which the test that runs two
    // rounds relies on.
    QList<Json> tentativas() const {
        QList<Json> r;
        for (const auto& p : servidor.pedidosEm(u"/zu/auth/social"_s))
            r << json::ler(p.corpo);
        return r;
    }
    // Moves the clock a polling step at a time, each time waiting for the request it
    // lets out, until `pronto` holds.
    template <typename F> bool conduzir(F&& pronto) {
        // The clock moves only when the wait ends with neither the condition met nor a new
        // request. When a request did go out, the pass starts over without moving time, so its
        // answer can be handled first. The bound of 200 passes turns a stuck flow into a false
        // result instead of an endless loop.
        for (int passo = 0; passo < 200 && !pronto(); ++passo) {
            const auto antes = servidor.pedidos().size();
            if (apoio::girarAte([&] { return pronto() || servidor.pedidos().size() > antes; }, 300)) continue;
            avancar(LoginSocial::kIntervaloMs);
        }
        // Asked once more because the loop also ends when the passes run out.
        return pronto();
    }
    // Starts the sign-in page and presses one provider's button, leaving the flow under way. The
    // task is parked in the fixture because it has to live until the test awaits it. Null means
    // the page never appeared, so callers assert on the result before using it.
    ContaPage* abrirEClicar(const char* provider, bool criando = false) {
        tarefa.emplace(entrar::abrirEntrar(janela.get(), criando));
        ContaPage* p = noPainel<ContaPage>(u"contaPage"_s);
        if (!p) return nullptr;
        if (criando) p->termos()->definirAceito(true);
        clicar(p->findChild<QPushButton*>(u"social-"_s + QString::fromLatin1(provider)));
        return p;
    }
    // Gives the open panel's content only if it carries this object name. No panel, an empty panel
    // and another dialog all give null, which makes it fit for polling in conduzir().
    QWidget* painelNomeado(const char* nome) {
        largura::Painel* p = painel();
        return p && p->conteudo() && p->conteudo()->objectName() == QString::fromLatin1(nome) ? p->conteudo()
                                                                                              : nullptr;
    }
    // Text left in a hidden box counts as no error. isHidden() looks only at the box's own state,
    // so the answer does not depend on whether the page around it is on screen.
    static QString erroNaTela(ContaPage* p) {
        auto* caixa = p->findChild<QWidget*>(u"conta-erro"_s);
        return caixa && !caixa->isHidden() ? p->findChild<QLabel*>(u"conta-erro-texto"_s)->text() : QString();
    }

    std::function<bool(const QUrl&)> navegadorOriginal;
    // The addresses handed to the replaced opener, in order. No real browser starts.
    QStringList abertos;
    // Optional because the task exists only once the page is opened. Tests move it into
    // aguardar(), and the next abrirEClicar() puts a new one in its place.
    std::optional<QCoro::Task<bool>> tarefa;
};

const Roteiro kSessao = Roteiro::json(200, R"({"api_key":"k-social","user":{"email":"novo@x.com"}})");

} // namespace

TEST_F(FluxoSocial, ALoginWithoutAccountAsksForTheTermsAndTheNextAttemptCreatesIt) {
    // The first attempt is refused with the e-mail the question will name; the second, sent after
    // the terms, gets the session.
    respostas({Roteiro::json(404, recusa("account_not_found", R"(,"email":"novo@x.com")")), kSessao});
    ContaPage* p = abrirEClicar("google");
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(conduzir([&] { return painelNomeado("termos-social") != nullptr; }));
    // One opening of the browser serves the whole flow: the address comes from the start answer
    // and is passed on unchanged.
    EXPECT_EQ(abertos, QStringList{u"https://contas.exemplo/autorizar"_s});
    EXPECT_EQ(servidor.pedidosEm(u"/zu/social/estado"_s).size(), 3);
    EXPECT_EQ(json::ler(servidor.pedidosEm(u"/zu/social/iniciar"_s).first().corpo),
              estado_teste::lj(R"({"app":"lumora","provider":"google","purpose":"login"})"));
    ASSERT_EQ(tentativas().size(), 1);
    // The whole body is compared, so an extra field fails as well. The first attempt is a plain
    // sign-in with accepted false, which means no account is asked for before the person has seen
    // the terms.
    EXPECT_EQ(tentativas()[0],
              estado_teste::lj(R"({"poll_key":"pk1","state":"s1","mode":"signin","accepted":false})"));

    QWidget* termos = painelNomeado("termos-social");
    EXPECT_EQ(termos->findChild<QLabel*>(u"termos-mensagem"_s)->text(),
              u"Ainda não existe conta para novo@x.com. Quer criar uma agora?"_s);
    auto* criar = termos->findChild<QPushButton*>(u"termos-criar"_s);
    // The create button is locked until the box is ticked, so the second attempt cannot go out
    // without consent.
    EXPECT_FALSE(criar->isEnabled());
    QTest::mouseClick(termos->findChild<QCheckBox*>(u"termos-caixa"_s), Qt::LeftButton);
    EXPECT_TRUE(criar->isEnabled());
    clicar(criar);
    EXPECT_TRUE(apoio::aguardar(std::move(*tarefa)));
    ASSERT_EQ(tentativas().size(), 2);
    // The poll key and state are those of the first attempt, so the finished browser step is used
    // again; only mode and accepted change.
    EXPECT_EQ(tentativas()[1],
              estado_teste::lj(R"({"poll_key":"pk1","state":"s1","mode":"signup","accepted":true})"));
    // The session counts as stored when its key is in the vault under the house provider's own id.
    EXPECT_EQ(cofre->itens.value(u"apikey_"_s + estado().provedores().provedorDaCasa()->id), u"k-social"_s);
}

TEST_F(FluxoSocial, TermsRefusedOrDismissedEndWithoutSessionOrMessage) {
    // Both ways of saying no run through the same checks: first the Cancel button, then a click
    // outside the dialog.
    for (const bool porFora : {false, true}) {
        SCOPED_TRACE(porFora ? "clique fora" : "Cancelar");
        // The two rounds share one fixture. Without clearing the log, the second round would count
        // the first one's attempt too and the check for a single attempt would fail.
        servidor.limparPedidos();
        servidor.roteirizarEmSequencia("POST", u"/zu/social/estado"_s,
                                       {Roteiro::json(200, R"({"status":"done"})")});
        // This refusal carries no e-mail, so the question has to fall back to "este login" instead
        // of naming an address.
        respostas({Roteiro::json(404, recusa("account_not_found"))});
        ContaPage* p = abrirEClicar("facebook");
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(conduzir([&] { return painelNomeado("termos-social") != nullptr; }));
        EXPECT_EQ(painelNomeado("termos-social")->findChild<QLabel*>(u"termos-mensagem"_s)->text(),
                  u"Ainda não existe conta para este login. Quer criar uma agora?"_s);
        // The point (3, 3) is near the panel's top left corner, away from the dialog's content, so
        // the panel takes the click as one outside.
        if (porFora)
            QTest::mouseClick(painel(), Qt::LeftButton, {}, QPoint(3, 3));
        else
            clicar(painelNomeado("termos-social")->findChild<QPushButton*>(u"termos-cancelar"_s));
        // Declining leads back to the sign-in page, no longer busy. It is a choice and not a
        // failure, so no error shows and no second attempt is sent.
        ASSERT_TRUE(apoio::girarAte([&] { return !p->ocupado(); }));
        EXPECT_TRUE(erroNaTela(p).isEmpty());
        EXPECT_EQ(tentativas().size(), 1);
        // The page is still open after the refusal and its task still runs; closing the page is
        // what ends it, with false for no session.
        clicar(p->findChild<QAbstractButton*>(u"entrar-fechar"_s));
        EXPECT_FALSE(apoio::aguardar(std::move(*tarefa)));
    }
}

TEST_F(FluxoSocial, ProofWithoutNamedWaysOffersTheCodeAndARefusedCodeIsAskedAgain) {
    // Four answers for four requests to the same address: proof needed, code mailed, code refused,
    // session. The request that mails the code counts in tentativas() like the others, which is
    // why the first typed code is found at index 2.
    respostas({Roteiro::json(409, recusa("link_required", R"(,"email":"a***@x.com","metodos":[])")),
               Roteiro::json(200, R"({"codigo_enviado":true})"),
               Roteiro::json(400, recusa("invalid_code", R"(,"email":"a***@x.com","metodos":["codigo"])")),
               kSessao});
    ContaPage* p = abrirEClicar("google");
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(conduzir([&] { return painel() && painel()->findChild<ProvaDeDono*>(); }));
    auto* prova = painel()->findChild<ProvaDeDono*>();
    // With an empty list of ways the dialog shows neither field and no confirm button. Mailing a
    // code is the only step it offers.
    EXPECT_FALSE(prova->campoSenha()->isVisibleTo(prova));
    EXPECT_FALSE(prova->campoCodigo()->isVisibleTo(prova));
    auto* mandar = prova->findChild<QPushButton*>(u"prova-mandar"_s);
    EXPECT_EQ(mandar->text(), u"Mandar código para o e-mail"_s);
    EXPECT_FALSE(prova->findChild<QPushButton*>(u"prova-confirmar"_s)->isVisibleTo(prova));
    // Not dismissed by a click outside.
    QTest::mouseClick(painel(), Qt::LeftButton, {}, QPoint(3, 3));
    // Comparing the pointer shows that the dialog is still the same one, and was not closed and
    // built again.
    ASSERT_EQ(painel()->findChild<ProvaDeDono*>(), prova);

    clicar(mandar);
    // The flag is set once the answer to the mailing request has come back, so waiting for it also
    // makes sure that request is in the log.
    ASSERT_TRUE(apoio::girarAte([&] { return prova->codigoEnviado; }));
    ASSERT_EQ(tentativas().size(), 2);
    EXPECT_EQ(
        tentativas()[1],
        estado_teste::lj(
            R"({"poll_key":"pk1","state":"s1","mode":"signin","accepted":false,"enviar_codigo":true})"));
    EXPECT_TRUE(prova->campoCodigo()->isVisibleTo(prova));
    // Five digits are too few: confirming sends nothing and the count stays at two. The sixth
    // digit makes the code usable.
    digitar(prova->campoCodigo(), u"12345"_s);
    clicar(prova->findChild<QPushButton*>(u"prova-confirmar"_s));
    girar();
    EXPECT_EQ(tentativas().size(), 2);
    digitar(prova->campoCodigo(), u"123456"_s);
    clicar(prova->findChild<QPushButton*>(u"prova-confirmar"_s));

    // The refused code: a fresh dialog straight in code entry with the server's message.
    ASSERT_TRUE(apoio::girarAte([&] {
        auto* nova = painel() ? painel()->findChild<ProvaDeDono*>() : nullptr;
        return nova && nova != prova;
    }));
    // From here on the name stands for the new dialog; the earlier pointer is not used again.
    prova = painel()->findChild<ProvaDeDono*>();
    EXPECT_EQ(tentativas()[2]["codigo"], Json("123456"));
    EXPECT_TRUE(prova->codigoEnviado);
    EXPECT_EQ(prova->findChild<QLabel*>(u"prova-erro"_s)->text(), u"recusado invalid_code"_s);
    // The dialog opened after a refused code does not offer to mail another one, since it starts
    // with codigoEnviado already true.
    EXPECT_FALSE(prova->findChild<QPushButton*>(u"prova-mandar"_s)->isVisibleTo(prova));
    digitar(prova->campoCodigo(), u"654321"_s);
    QTest::keyClick(prova->campoCodigo(), Qt::Key_Return);
    EXPECT_TRUE(apoio::aguardar(std::move(*tarefa)));
    ASSERT_EQ(tentativas().size(), 4);
    EXPECT_EQ(tentativas()[3]["codigo"], Json("654321"));
    // Only the way the person used is sent: an attempt with a code has no password field at all.
    EXPECT_EQ(tentativas()[3].count("senha"), 0u);
}

TEST_F(FluxoSocial, SixRefusedAttemptsEndTheFlowQuietly) {
    // The single answer repeats, so every attempt of this test is refused.
    respostas({Roteiro::json(401, recusa("invalid_credentials", R"(,"metodos":["senha","codigo"])"))});
    ContaPage* p = abrirEClicar("google");
    ASSERT_NE(p, nullptr);
    int dialogos = 0;
    // The first attempt goes out without a dialog and each dialog leads to one more. With a limit
    // of six that makes five dialogs, the kTentativas - 1 checked below.
    while (tentativas().size() < login_social_ui::kTentativas) {
        // The last refusal opens no dialog, so the wait also ends once the limit is reached;
        // waiting for a dialog alone would run out of passes and fail.
        ASSERT_TRUE(conduzir([&] {
            return (painel() && painel()->findChild<ProvaDeDono*>()) ||
                   tentativas().size() >= login_social_ui::kTentativas;
        }));
        if (tentativas().size() >= login_social_ui::kTentativas) break;
        auto* prova = painel()->findChild<ProvaDeDono*>();
        ++dialogos;
        EXPECT_TRUE(prova->campoSenha()->isVisibleTo(prova));
        digitar(prova->campoSenha(), u" senha "_s);
        QTest::keyClick(prova->campoSenha(), Qt::Key_Return);
        // The answered dialog has to be gone before the next round, or the same one would be found
        // again and counted twice.
        ASSERT_TRUE(apoio::girarAte([&] { return !prova->isVisible(); }));
    }
    ASSERT_TRUE(apoio::girarAte([&] { return !p->ocupado(); }));
    EXPECT_EQ(tentativas().size(), login_social_ui::kTentativas);
    EXPECT_EQ(dialogos, login_social_ui::kTentativas - 1);
    // A password goes out with its outer spaces, which may be part of it.
    EXPECT_EQ(tentativas().last()["senha"], Json(" senha "));
    EXPECT_TRUE(erroNaTela(p).isEmpty());
    // Running out of attempts stores no provider and leaves the person on the same sign-in page.
    EXPECT_FALSE(estado().provedores().provedorDaCasa());
    EXPECT_EQ(painel()->findChild<ContaPage*>(), p);
}

TEST_F(FluxoSocial, OtherFailuresReachThePageAsTheirOwnText) {
    // Each case scripts only what differs. Clearing the requests does not clear the scripts, so an
    // answer set by one case stays in force for the next unless that case replaces it.
    const struct {
        const char* caso;
        const char* provider;
        std::function<void()> preparar;
        QString esperado;
    } casos[] = {
        {"apple, sem pedido", "apple", [] {}, u"Sign in with Apple só existe no iPhone e no iPad."_s},
        {"outra recusa", "google", [&] { respostas({Roteiro::json(403, recusa("blocked"))}); },
         u"recusado blocked"_s},
        {"endereço sem https", "google",
         [&] {
             // An address without https is turned down before the browser opens, and the page
             // shows a sentence that names the provider.
             servidor.roteirizar(
                 "POST", u"/zu/social/iniciar"_s,
                 Roteiro::json(200, R"({"poll_key":"pk1","state":"s1","url":"http://contas.exemplo/a"})"));
         },
         u"Não consegui abrir o Google agora."_s},
        {"o provedor falha", "facebook",
         [&] {
             // Sets a good https address again, since the case before left the http one in the
             // script.
             servidor.roteirizar(
                 "POST", u"/zu/social/iniciar"_s,
                 Roteiro::json(200, R"({"state":"s1","poll_key":"pk1","url":"https://contas.exemplo/a"})"));
             // A poll can end in failure too; the message it brings is shown word for word.
             servidor.roteirizar("POST", u"/zu/social/estado"_s,
                                 Roteiro::json(200, R"({"status":"error","message":"Facebook recusou"})"));
         },
         u"Facebook recusou"_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        servidor.limparPedidos();
        c.preparar();
        ContaPage pagina(false, false);
        pagina.setParent(janela.get());
        pagina.show();
        // Runs the flow on a page built here, without the sign-in panel. The task is ready once
        // the flow ends, whether after polling or, as for Apple, without any request.
        auto t = pagina.entrarSocialParaTeste(QString::fromLatin1(c.provider));
        ASSERT_TRUE(conduzir([&] { return t.isReady(); }));
        EXPECT_EQ(erroNaTela(&pagina), c.esperado);
        EXPECT_FALSE(pagina.ocupado());
        // Apple is refused on the device itself, so the server hears nothing.
        if (QString::fromLatin1(c.provider) == u"apple") EXPECT_TRUE(servidor.pedidos().isEmpty());
        pagina.setParent(nullptr);
    }
    EXPECT_TRUE(abertos.isEmpty() || !abertos.last().startsWith(u"http:"_s));
}

// Drives the dialog alone, without page or server. The signal concluiu is its answer, so the
// number of signals tells whether an input was good enough to close it.
TEST(ProvaDeDono, EachWayOfProofClosesOnlyWithAUsableAnswer) {
    tema::aplicar(tema::Modo::claro, 1.0);
    // A code already mailed: the field's go action counts as typed and sends it trimmed;
    // the button counts after trimming.
    {
        // Only the code way plus an error text is how the dialog looks after a refused code: it
        // starts in code entry without mailing anything.
        ProvaDeDono prova(
            u"google"_s, u"a***@x.com"_s, {u"codigo"_s}, []() -> QCoro::Task<> { co_return; },
            u"Código errado"_s);
        prova.show();
        QSignalSpy fim(&prova, &ProvaDeDono::concluiu);
        ASSERT_TRUE(prova.codigoEnviado);
        // Six characters as typed, five once trimmed. The button trims first and finds 5, so
        // nothing is sent; the Return key counts 6 and sends "12345".
        QTest::keyClicks(prova.campoCodigo(), u" 12345"_s);
        prova.confirmar();
        EXPECT_EQ(fim.count(), 0);
        QTest::keyClick(prova.campoCodigo(), Qt::Key_Return);
        ASSERT_EQ(fim.count(), 1);
        const auto valor = fim.first().first().value<std::optional<QVariant>>();
        ASSERT_TRUE(valor);
        EXPECT_EQ(valor->toMap(), (QVariantMap{{u"codigo"_s, u"12345"_s}}));
    }
    // A password account: the password as typed; empty closes nothing; mailing may fail
    // and be tried again.
    {
        int tentativasDeMandar = 0;
        ProvaDeDono::Mandar mandar = [&]() -> QCoro::Task<> {
            ++tentativasDeMandar;
            throw ErroLoginSocial(u"rate"_s, u"Espere um pouco."_s);
            // Never reached, but its presence makes the lambda a coroutine. The exception then
            // travels inside the task to whoever awaits it; without this line it would be thrown
            // at the call itself.
            co_return;
        };
        ProvaDeDono prova(u"facebook"_s, u"a***@x.com"_s, {u"senha"_s, u"codigo"_s}, mandar, QString());
        prova.show();
        QSignalSpy fim(&prova, &ProvaDeDono::concluiu);
        EXPECT_FALSE(prova.codigoEnviado);
        EXPECT_TRUE(prova.campoSenha()->isVisible());
        EXPECT_EQ(prova.findChild<QPushButton*>(u"prova-mandar"_s)->text(),
                  u"Prefiro receber um código no e-mail"_s);
        apoio::aguardar(prova.mandarParaTeste());
        EXPECT_EQ(tentativasDeMandar, 1);
        // After a failed mailing the dialog stays on the password, keeps the server's sentence and
        // frees the button for another try.
        EXPECT_FALSE(prova.codigoEnviado);
        EXPECT_EQ(prova.erro, u"Espere um pouco."_s);
        EXPECT_TRUE(prova.findChild<QPushButton*>(u"prova-mandar"_s)->isEnabled());
        prova.confirmar();
        EXPECT_EQ(fim.count(), 0);
        // The password comes back with both spaces, unlike the code, which is trimmed.
        QTest::keyClicks(prova.campoSenha(), u" s "_s);
        prova.confirmar();
        ASSERT_EQ(fim.count(), 1);
        EXPECT_EQ(fim.first().first().value<std::optional<QVariant>>()->toMap(),
                  (QVariantMap{{u"senha"_s, u" s "_s}}));
    }
}

TEST(LoginSocialUi, ProvidersAndTheirButtons) {
    // Apple is left out here, although the button below can still be drawn for it.
    EXPECT_EQ(login_social_ui::provedoresDoAparelho(), (QStringList{u"google"_s, u"facebook"_s}));
    for (const auto& [modo, sufixo] :
         {std::pair{tema::Modo::claro, "claro"}, std::pair{tema::Modo::escuro, "escuro"}}) {
        tema::aplicar(modo, 1.0);
        QWidget coluna;
        auto* l = new QVBoxLayout(&coluna);
        int chamadas = 0;
        for (const char* p : {"google", "facebook", "apple"})
            l->addWidget(new BotaoLoginSocial(
                QString::fromLatin1(p), [&] { ++chamadas; }, false));
        // With true as the last argument the label speaks of signing up, and with an empty
        // callback the button is disabled.
        l->addWidget(new BotaoLoginSocial(u"apple"_s, {}, true));
        coluna.resize(420, 240);
        coluna.show();
        const auto botoes = coluna.findChildren<BotaoLoginSocial*>();
        EXPECT_EQ(botoes[0]->text(), u"Continuar com Google"_s);
        EXPECT_EQ(botoes[1]->text(), u"Continuar com Facebook"_s);
        EXPECT_EQ(botoes[2]->text(), u"Continuar com a Apple"_s);
        EXPECT_EQ(botoes[3]->text(), u"Cadastrar com a Apple"_s);
        EXPECT_FALSE(botoes[3]->isEnabled());
        EXPECT_EQ(botoes[0]->height(), 46);
        QTest::mouseClick(botoes[1], Qt::LeftButton);
        EXPECT_EQ(chamadas, 1);
        apoio::salvarCaptura(&coluna, u"social_botoes_"_s + QString::fromLatin1(sufixo));
    }
    // The theme is global, so the light one is put back for the tests that follow.
    tema::aplicar(tema::Modo::claro, 1.0);
    // The marks: the provider's own colour unless one is given.
    const QImage g = login_social_ui::iconeProvedor(u"google"_s).toImage();
    const QImage f = login_social_ui::iconeProvedor(u"facebook"_s, QColor(Qt::red)).toImage();
    // One fully opaque pixel of the exact colour is enough. Edge pixels are blended with
    // transparency and would not match, hence the check on alpha.
    bool azul = false, vermelho = false;
    for (int y = 0; y < g.height(); ++y)
        for (int x = 0; x < g.width(); ++x)
            azul = azul || (g.pixelColor(x, y).alpha() == 255 &&
                            g.pixelColor(x, y).rgb() == QColor(0xFF4285F4).rgb());
    for (int y = 0; y < f.height(); ++y)
        for (int x = 0; x < f.width(); ++x)
            vermelho = vermelho || (f.pixelColor(x, y).alpha() == 255 && f.pixelColor(x, y).red() == 255 &&
                                    f.pixelColor(x, y).green() == 0);
    EXPECT_TRUE(azul);
    EXPECT_TRUE(vermelho);
}

TEST_F(FluxoSocial, TheDialogsLookRightInBothThemes) {
    emTodosOsTemas([&](const QString& sufixo) {
        // The call returns a task that is still waiting; the ticks and clicks below give its
        // answer, and true means the terms were accepted.
        auto termos = login_social_ui::pedirTermos(janela.get(), u"novo.usuario@exemplo.com"_s);
        QWidget* w = noPainel(u"termos-social"_s);
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w->findChild<QCheckBox*>(u"termos-caixa"_s), Qt::LeftButton);
        apoio::salvarCaptura(janela.get(), u"social_termos_"_s + sufixo);
        clicar(w->findChild<QPushButton*>(u"termos-criar"_s));
        EXPECT_TRUE(apoio::aguardar(std::move(termos)));

        // Two looks of the same dialog: the password first with the code as second way, then code
        // entry with the text of a refused code.
        for (const bool comSenha : {true, false}) {
            auto prova = largura::abrirPainel(
                janela.get(),
                [comSenha](largura::Painel&) -> QWidget* {
                    return new ProvaDeDono(
                        u"google"_s, u"a***@exemplo.com"_s,
                        comSenha ? QStringList{u"senha"_s, u"codigo"_s} : QStringList{u"codigo"_s},
                        []() -> QCoro::Task<> { co_return; },
                        comSenha ? QString() : u"Código errado. Confira e tente de novo."_s);
                },
                {});
            ASSERT_NE(noPainel<ProvaDeDono>(u"prova-de-dono"_s), nullptr);
            apoio::salvarCaptura(janela.get(),
                                 u"social_prova_"_s + (comSenha ? u"senha_"_s : u"codigo_"_s) + sufixo);
            // The panel is closed before its task is awaited, since nothing else in this test
            // answers the dialog. It also leaves the window free for the next look.
            painel()->fechar();
            apoio::aguardar(std::move(prova));
        }
    });
}
