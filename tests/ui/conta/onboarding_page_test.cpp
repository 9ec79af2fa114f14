// The first-run page: the guest start with its time limit, the account and own-key paths,
// the version line, and the preference that skips the page at the next start.

#include "ui/conta/onboarding_page.h"

#include "apoio/traducao.h"
#include "core/app_state/servicos.h"
#include "main/raiz.h"
#include "plataforma/pacote.h"
#include "ui/base/navegador.h"
#include "ui/chat/chat_page.h"
#include "ui/conta/apoio_da_conta.h"
#include "ui/conta/conta_page.h"
#include "ui/conta/dialogos_da_conta.h"
#include "ui/conta/seletor_de_provedor.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

using namespace conta_teste;
using namespace Qt::StringLiterals;

namespace {

// Sets the first-run page as the home of a navigator inside the test window, so that leaving it
// for the chat is real navigation. The tests hold the guest start open with cofrePreso, the vault
// that can be made to wait, and move the time limit with the manual clock.
class BoasVindas : public TelaDeConta {
protected:
    void SetUp() override {
        TelaDeConta::SetUp();
        // A fixed version makes the version line predictable. It is a global override, so TearDown
        // clears it.
        plataforma::definirPacoteParaTeste(plataforma::InformacaoDoPacote{u"2.4.1"_s, u"7"_s});
        nav = new Navegador(janela.get());
        nav->resize(janela->size());
        pagina = new OnboardingPage;
        nav->definirInicio(pagina);
        nav->show();
    }
    void TearDown() override {
        // A start the test left running ends before the services go: the next case's page
        // would join it, and it writes to this case's vault.
        cofrePreso->soltar();
        // The running start is asked for through a static call because it belongs to no single
        // page: it can go on after the page that began it has given up waiting.
        EXPECT_TRUE(apoio::girarAte([] { return !OnboardingPage::partidaEmCurso(); }));
        girar();
        plataforma::definirPacoteParaTeste(std::nullopt);
        TelaDeConta::TearDown();
    }
    QPushButton* botao(const char* nome) const {
        return pagina->findChild<QPushButton*>(QString::fromLatin1(nome));
    }
    // Visibility is judged relative to the page, so the result does not depend on the window being
    // on screen. A hidden label reads as no error, whatever text it holds.
    QString erroNaTela() const {
        auto* l = pagina->findChild<QLabel*>(u"boasvindas-erro"_s);
        return l && l->isVisibleTo(pagina) ? l->text() : QString();
    }
    // Looks at the bottom of the navigator's stack. True means the home itself was replaced by the
    // chat, not that a chat was opened on top of the first-run page.
    bool noChat() const { return qobject_cast<ChatPage*>(nav->widget(0)) != nullptr; }

    Navegador* nav = nullptr;
    // Guarded, since the page may be deleted when the chat takes its place; the pointer then reads
    // null instead of dangling.
    QPointer<OnboardingPage> pagina;
};

const Roteiro kDispositivo = Roteiro::json(200, R"({"api_key":"k-convidado"})");

} // namespace

TEST_F(BoasVindas, AGuestStartWithTheBoxTickedSkipsThePageFromNowOn) {
    servidor.roteirizar("POST", u"/zu/auth/dispositivo"_s, kDispositivo);
    QTest::mouseClick(pagina->findChild<QCheckBox*>(u"boasvindas-nao-mostrar"_s), Qt::LeftButton);
    // The box changes this flag at once, while the stored preference is written only when a start
    // succeeds.
    EXPECT_TRUE(pagina->naoMostrarDeNovo);
    clicar(botao("boasvindas-comecar"));
    ASSERT_TRUE(apoio::girarAte([&] { return noChat(); }));
    EXPECT_TRUE(servicos::store().pulaBoasVindas());
    // The first-run page is not left behind the chat to go back to.
    EXPECT_FALSE(nav->podeVoltar());
    const auto casa = estado().provedores().provedorDaCasa();
    ASSERT_TRUE(casa);
    // The house provider created this way is marked as guest access, which sets it apart from a
    // signed-in account.
    EXPECT_TRUE(casa->guestAccess);
    EXPECT_EQ(cofre->itens.value(u"apikey_"_s + casa->id), u"k-convidado"_s);
    // The next start: even without a provider, the home is the chat screen.
    estado().provedores().definirProvedores({});
    // With the list of providers emptied, only the stored preference can still make the app count
    // as set up.
    EXPECT_TRUE(Aparencia::de(estado()).configurado);
}

// The box decides as it is when the start ends: unticked while the start runs, the page
// shows again at the next start.
TEST_F(BoasVindas, UntickingTheBoxDuringARunningStartIsHeard) {
    servidor.roteirizar("POST", u"/zu/auth/dispositivo"_s, kDispositivo);
    auto* caixa = pagina->findChild<QCheckBox*>(u"boasvindas-nao-mostrar"_s);
    QTest::mouseClick(caixa, Qt::LeftButton);
    ASSERT_TRUE(caixa->isChecked());
    // Holding the vault stops the start midway and gives the test time to change the box.
    cofrePreso->preso = true;
    clicar(botao("boasvindas-comecar"));
    // Waits until the start has really reached the vault; only then is the click below one made
    // during a running start.
    ASSERT_TRUE(apoio::girarAte([&] { return cofrePreso->esperando(); }));
    QTest::mouseClick(caixa, Qt::LeftButton);
    EXPECT_FALSE(pagina->naoMostrarDeNovo);
    cofrePreso->soltar();
    ASSERT_TRUE(apoio::girarAte([&] { return noChat(); }));
    // The box was ticked when the start was pressed, so a value read at that moment would have
    // stored true here.
    EXPECT_FALSE(servicos::store().pulaBoasVindas());
}

TEST_F(BoasVindas, AFailedGuestStartShowsItsSentenceAndStoresNothing) {
    servidor.roteirizar("POST", u"/zu/auth/dispositivo"_s, Roteiro::json(503, "{}"));
    QTest::mouseClick(pagina->findChild<QCheckBox*>(u"boasvindas-nao-mostrar"_s), Qt::LeftButton);
    clicar(botao("boasvindas-comecar"));
    // Both conditions are needed: the error alone could be seen before the page is ready for
    // another try.
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina->preparando && pagina->erro; }));
    EXPECT_EQ(erroNaTela(), u"Não consegui preparar o app agora. Confira sua internet e tente de novo."_s);
    // The box was ticked, but a failed start must not hide the page next time, as the person would
    // then land in a chat without a provider.
    EXPECT_FALSE(servicos::store().pulaBoasVindas());
    EXPECT_FALSE(noChat());
    EXPECT_TRUE(botao("boasvindas-comecar")->isEnabled());
    EXPECT_EQ(botao("boasvindas-comecar")->text(), u"Começar a conversar"_s);
    girar();
    apoio::salvarCaptura(pagina, u"boas_vindas_falha"_s);
}

// A start that cannot reach the house provider points right under its failure to the road
// that works offline, the person's own key, and that button opens the provider picker.
TEST_F(BoasVindas, AFailedStartOffersTheOwnKeyRoadUnderItsSentence) {
    QPushButton* usar = botao("boasvindas-usar-chave");
    ASSERT_TRUE(usar);
    EXPECT_FALSE(usar->isVisibleTo(pagina)) << "nothing failed yet";
    servidor.roteirizar("POST", u"/zu/auth/dispositivo"_s, Roteiro::json(503, "{}"));
    clicar(botao("boasvindas-comecar"));
    EXPECT_FALSE(usar->isVisibleTo(pagina)) << "not while it is preparing";
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina->preparando && pagina->erro; }));
    ASSERT_TRUE(usar->isVisibleTo(pagina));
    EXPECT_EQ(usar->text(), u"Usar a chave de outro provedor"_s);
    auto* erro = pagina->findChild<QLabel*>(u"boasvindas-erro"_s);
    // The two widgets may have different parents, so both corners are mapped to the page before
    // comparing. A larger y is lower, which gives the order sentence, own-key button, start
    // button.
    EXPECT_GT(usar->mapTo(pagina, QPoint(0, 0)).y(), erro->mapTo(pagina, QPoint(0, 0)).y())
        << "right under it";
    EXPECT_LT(usar->mapTo(pagina, QPoint(0, 0)).y(),
              botao("boasvindas-comecar")->mapTo(pagina, QPoint(0, 0)).y());
    emTodosOsTemas([&](const QString& sufixo) {
        girar();
        apoio::salvarCaptura(pagina, u"boas_vindas_falha_com_chave_"_s + sufixo);
    });
    clicar(usar);
    SeletorDeProvedor* seletor = nullptr;
    // The picker is a window of its own and not a child of the page, so it is looked for among the
    // top-level widgets, taking only a visible one.
    ASSERT_TRUE(apoio::girarAte([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<SeletorDeProvedor*>(w); s && s->isVisible()) seletor = s;
        return seletor != nullptr;
    })) << "the provider picker opens";
    // Closed without a choice, so that the second try below starts from the page again.
    seletor->reject();
    girar();
    // Trying again hides it while preparing.
    servidor.roteirizar("POST", u"/zu/auth/dispositivo"_s, kDispositivo);
    clicar(botao("boasvindas-comecar"));
    // This start is left running on purpose; TearDown waits for it to end.
    EXPECT_FALSE(usar->isVisibleTo(pagina));
}

TEST_F(BoasVindas, ASlowStartTimesOutOnceAndARetryJoinsTheStartStillRunning) {
    servidor.roteirizar("POST", u"/zu/auth/dispositivo"_s, kDispositivo);
    // The server answers at once, so the held vault is what makes this start slow.
    cofrePreso->preso = true;
    clicar(botao("boasvindas-comecar"));
    ASSERT_TRUE(apoio::girarAte([&] { return cofrePreso->esperando(); }));
    EXPECT_TRUE(pagina->preparando);
    EXPECT_EQ(botao("boasvindas-comecar")->text(), u"Preparando..."_s);
    // While a start is under way the three ways forward are all locked, so two cannot run at the
    // same time.
    EXPECT_FALSE(botao("boasvindas-comecar")->isEnabled());
    EXPECT_FALSE(botao("boasvindas-entrar")->isEnabled());
    EXPECT_FALSE(botao("escolherProvedor")->isEnabled());
    apoio::salvarCaptura(pagina, u"boas_vindas_preparando"_s);

    // One millisecond short of the limit the page is still waiting; the single one added after it
    // reaches the limit exactly.
    avancar(OnboardingPage::kPrazoDoConvidadoMs - 1);
    girar();
    EXPECT_TRUE(pagina->preparando);
    avancar(1);
    // What ends here is the page's wait. The start itself is still stuck at the vault, which the
    // retry depends on.
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina->preparando; }));
    EXPECT_EQ(erroNaTela(),
              u"A preparação demorou demais. Confira a internet e, no Linux, se o chaveiro do sistema "
              u"está disponível. Depois tente novamente."_s);
    EXPECT_TRUE(botao("boasvindas-comecar")->isEnabled());

    // Trying again waits for the same start: the device signs in once.
    clicar(botao("boasvindas-comecar"));
    EXPECT_TRUE(pagina->preparando);
    cofrePreso->soltar();
    ASSERT_TRUE(apoio::girarAte([&] { return noChat(); }));
    EXPECT_EQ(servidor.pedidosEm(u"/zu/auth/dispositivo"_s).size(), 1);
}

TEST_F(BoasVindas, ALateSuccessAfterTheTimeOutStillLeadsToTheChat) {
    servidor.roteirizar("POST", u"/zu/auth/dispositivo"_s, kDispositivo);
    cofrePreso->preso = true;
    clicar(botao("boasvindas-comecar"));
    ASSERT_TRUE(apoio::girarAte([&] { return cofrePreso->esperando(); }));
    // The whole limit passes in one step, and the error appears while the start is still held.
    avancar(OnboardingPage::kPrazoDoConvidadoMs);
    ASSERT_TRUE(apoio::girarAte([&] { return pagina->erro.has_value(); }));
    // Nobody presses the button again: the start that was given up on finishes by itself and still
    // takes the person to the chat.
    cofrePreso->soltar();
    ASSERT_TRUE(apoio::girarAte([&] { return noChat(); }));
}

TEST_F(BoasVindas, TheAccountPageLeadsToTheChatOnlyWhenSignedIn) {
    clicar(botao("boasvindas-entrar"));
    auto* conta = qobject_cast<ContaPage*>(nav->paginaAtual());
    ASSERT_NE(conta, nullptr);
    EXPECT_FALSE(conta->criando());
    clicar(conta->findChild<QAbstractButton*>(u"conta-voltar"_s));
    ASSERT_TRUE(apoio::girarAte([&] { return nav->paginaAtual() == pagina; }));
    // One more turn of the event loop gives a wrong late move to the chat the chance to happen
    // before its absence is checked.
    girar();
    EXPECT_FALSE(noChat());

    servidor.roteirizar("POST", u"/zu/auth/signup"_s,
                        Roteiro::json(200, R"({"api_key":"k","user":{"email":"a@b.com"}})"));
    clicar(botao("boasvindas-criar"));
    // The second visit opens another account page, this time for creating, so the pointer from the
    // first visit is replaced.
    conta = qobject_cast<ContaPage*>(nav->paginaAtual());
    ASSERT_NE(conta, nullptr);
    EXPECT_TRUE(conta->criando());
    digitar(conta->campoEmail(), u"a@b.com"_s);
    digitar(conta->campoSenha(), u"12345678"_s);
    // Creating an account needs the terms accepted, or the send button would not lead to the
    // signup request.
    conta->termos()->definirAceito(true);
    clicar(conta->findChild<QPushButton*>(u"conta-enviar"_s));
    ASSERT_TRUE(apoio::girarAte([&] { return noChat(); }));
    EXPECT_FALSE(nav->podeVoltar());
    // The page may be deleted already or merely hidden; both count as gone.
    EXPECT_TRUE(pagina.isNull() || !pagina->isVisible());
}

TEST_F(BoasVindas, TheVersionLineFollowsThePackage) {
    auto* v = pagina->findChild<QLabel*>(u"boasvindas-versao"_s);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->text(), u"v2.4.1"_s);
    // Version 0.0.0 stands for an unknown version. A page built under it has an empty versao and
    // no version label at all, not an empty one.
    plataforma::definirPacoteParaTeste(plataforma::InformacaoDoPacote{u"0.0.0"_s, u"0"_s});
    OnboardingPage semVersao;
    EXPECT_EQ(semVersao.findChild<QLabel*>(u"boasvindas-versao"_s), nullptr);
    EXPECT_TRUE(semVersao.versao.isEmpty());
}

TEST_F(BoasVindas, ThePageIsTranslatedAndLooksRight) {
    for (const char* lingua : {"en", "es", "ja"}) {
        // The app's name and the version are excused because they read the same in every language.
        const QStringList sobra =
            apoio::naoTraduzidos([] { return std::make_unique<OnboardingPage>(); },
                                 QString::fromLatin1(lingua), {u"Chat Lumora IA"_s, u"v2.4.1"_s});
        EXPECT_TRUE(sobra.isEmpty()) << lingua << ": " << sobra.join(u" | "_s).toStdString();
    }
    emTodosOsTemas([&](const QString& sufixo) {
        // A wide and a narrow page of the same height, pictured in each theme; the width goes into
        // the file name, as in boas_vindas_420_ plus the theme's suffix.
        for (const auto& [largura, altura] : {std::pair{900, 820}, std::pair{420, 820}}) {
            OnboardingPage p;
            p.resize(largura, altura);
            p.show();
            girar();
            apoio::salvarCaptura(&p, u"boas_vindas_"_s + QString::number(largura) + u'_' + sufixo);
        }
    });
}
