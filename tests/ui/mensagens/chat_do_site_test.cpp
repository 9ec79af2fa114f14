// A website chat's personal notifications: the dialog loads the member's choice from the
// account server's stand-in, shows the defaults the server left out, sends exactly what the
// boxes hold, keeps the server's refusal under the fields, sends one save for two presses, and
// never outlives the request that opened it.

#include "ui/mensagens/chat_do_site.h"

#include "mensagens/mensagens_apoio.h"

#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

const QString kSite = u"w00000000000000a1"_s;

// Notices are reached through static calls rather than through `tela`, so they are cleared at both
// ends to keep one test's notice out of the next one's checks.
class NotificacoesDoChatSite : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        AvisoNoTopo::esconderAvisos();
        servidor.mensagens.sites.append(Json{{"id", json::js(kSite)}, {"nome", "Loja"}});
        tela.resize(720, 640);
        tela.show();
    }
    void TearDown() override {
        if (largura::Painel* p = largura::painelAberto(&tela)) p->fechar();
        // Gives the closing panel and its pending task time to finish while the window and the
        // server still exist.
        girar(50);
        AvisoNoTopo::esconderAvisos();
        tema::aplicar(tema::Modo::claro, 1.0);
        MensagensBase::TearDown();
    }
    QString rota() const { return u"/site/"_s + kSite + u"/notificacoes"_s; }
    // Built anew from the recorded requests at each call, in the order they were listed, so a list
    // taken earlier doesn't grow with later saves.
    QList<Json> salvos() const {
        QList<Json> r;
        for (const apoio::PedidoGravado& p : servidor.mensagens.pedidos("PATCH", rota()))
            r << json::ler(p.corpo);
        return r;
    }
    largura::Painel* aberto() { return largura::painelAberto(&tela); }
    // Null when no dialog is open, it has no content, or no child has both this type and this
    // name. The lookup runs afresh each time, so nothing is held across a close.
    template <class T> T* parte(const QString& nome) {
        largura::Painel* p = aberto();
        return p && p->conteudo() ? p->conteudo()->findChild<T*>(nome) : nullptr;
    }
    // Starts the opening and waits for the dialog on screen.
    QCoro::Task<> abrir(chat_do_site::OpcoesDasNotificacoes opcoes = {}) {
        auto t = chat_do_site::abrirNotificacoesDoChatSite(&tela, kSite, std::move(opcoes));
        // EXPECT, since a gtest ASSERT returns without a value and can't be used in a function
        // that returns a task. Callers therefore assert aberto() themselves before touching
        // widgets.
        EXPECT_TRUE(apoio::girarAte([&] { return aberto() != nullptr; }, 20'000));
        girar(30);
        return t;
    }
    void capturar(const QString& nome, const QString& antes = {}) {
        const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
        if (pasta.isEmpty()) return;
        // QPixmap::save() doesn't create missing folders, so the folder is made first.
        QDir().mkpath(pasta);
        tela.grab().save(QDir(pasta).filePath(nome + antes + u".png"_s));
    }
    QWidget tela;
};

} // namespace

TEST_F(NotificacoesDoChatSite, AnEmptyAnswerShowsTheDefaultsAndTheBoxesAreSentAsTheyStand) {
    carregarCom(
        Json::array({Json{{"id", json::js(u"site:"_s + kSite)}, {"canal", "site"}, {"papel", "dono"}}}));
    tema::aplicar(tema::Modo::claro, 1.0);
    auto t = abrir();
    ASSERT_TRUE(aberto());
    ASSERT_TRUE(parte<QComboBox>(u"modo"_s));
    EXPECT_EQ(parte<QComboBox>(u"modo"_s)->currentText(), u"Só quando precisa de pessoa");
    auto* silencio = parte<Interruptor>(u"silencio"_s);
    ASSERT_TRUE(silencio);
    EXPECT_FALSE(silencio->isChecked());
    // The hours stay hidden while the quiet switch is off and appear once it is clicked.
    EXPECT_FALSE(parte<QWidget>(u"horas"_s)->isVisible());
    capturar(u"notificacoes_chat_site_claro"_s);
    silencio->click();
    girar(30);
    EXPECT_TRUE(parte<QWidget>(u"horas"_s)->isVisible());
    EXPECT_EQ(parte<QLineEdit>(u"inicio"_s)->text(), u"22:00");
    EXPECT_EQ(parte<QLineEdit>(u"fim"_s)->text(), u"08:00");
    EXPECT_EQ(parte<QLineEdit>(u"fuso"_s)->text(), u"America/Sao_Paulo");
    for (int dia = 0; dia < 7; ++dia)
        EXPECT_TRUE(parte<QPushButton>(u"dia-"_s + QString::number(dia))->isChecked()) << dia;
    capturar(u"notificacoes_chat_site_horas_claro"_s);
    // Monday off and on again goes to the end; the start box is sent trimmed.
    parte<QPushButton>(u"dia-0"_s)->click();
    // The days start as 0 to 6. The first press takes out 0, leaving 1 to 6, and this one appends
    // it, which gives the 1, 2, 3, 4, 5, 6, 0 expected in the saved body.
    parte<QPushButton>(u"dia-0"_s)->click();
    parte<QLineEdit>(u"inicio"_s)->setText(u"  23:30 "_s);
    parte<QComboBox>(u"modo"_s)->setCurrentIndex(1);
    // setCurrentIndex() doesn't emit activated(), which Qt keeps for a user's choice, so the
    // signal is sent by hand.
    Q_EMIT parte<QComboBox>(u"modo"_s)->activated(1);
    parte<QPushButton>(u"salvar"_s)->click();
    // The task ends once the save is answered and the dialog has closed, so the recorded requests
    // can be counted after it.
    aguardar(std::move(t));
    EXPECT_FALSE(aberto());
    ASSERT_EQ(salvos().size(), 1);
    EXPECT_EQ(salvos()[0], (Json{{"modo", "tudo"},
                                 {"silencio",
                                  {{"ligado", true},
                                   {"dias", Json::array({1, 2, 3, 4, 5, 6, 0})},
                                   {"fuso", "America/Sao_Paulo"},
                                   {"inicio", "23:30"},
                                   {"fim", "08:00"}}}}));
    // The next opening reads the choice again, from the server.
    auto outra = abrir();
    EXPECT_EQ(parte<QComboBox>(u"modo"_s)->currentText(), u"Todas as mensagens");
    EXPECT_EQ(parte<QLineEdit>(u"inicio"_s)->text(), u"23:30");
    parte<QPushButton>(u"cancelar"_s)->click();
    aguardar(std::move(outra));
    // Still the one save from the first opening: cancelling ends the task without a PATCH.
    EXPECT_EQ(salvos().size(), 1);
}

TEST_F(NotificacoesDoChatSite, TheServersRefusalStaysUnderTheFieldsAndTwoPressesSendOneSave) {
    carregarCom(Json::array({contaWhats()}));
    tema::aplicar(tema::Modo::escuro, 1.0);
    // Quiet hours on with only "ligado": the boxes take their defaults, the unknown key goes back.
    servidor.mensagens.notificacoesDoSite[kSite] =
        Json{{"modo", "nada"}, {"silencio", {{"ligado", true}, {"extra", 7}}}};
    auto t = abrir();
    ASSERT_TRUE(aberto());
    EXPECT_EQ(parte<QComboBox>(u"modo"_s)->currentText(), u"Não notificar");
    EXPECT_EQ(parte<QLineEdit>(u"inicio"_s)->text(), u"22:00");
    parte<QLineEdit>(u"inicio"_s)->setText(u"11pm"_s);
    // Two quick presses: the buttons are off from the first press until the answer.
    parte<QPushButton>(u"salvar"_s)->click();
    // Checked with no turn of the event loop in between, so the buttons must go off within the
    // click itself, before any answer can arrive.
    EXPECT_FALSE(parte<QPushButton>(u"salvar"_s)->isEnabled());
    EXPECT_FALSE(parte<QPushButton>(u"cancelar"_s)->isEnabled());
    // click() does nothing on a disabled button, so this press adds no request.
    parte<QPushButton>(u"salvar"_s)->click();
    ASSERT_TRUE(apoio::girarAte(
        [&] { return parte<QLabel>(u"erro"_s) && parte<QLabel>(u"erro"_s)->isVisible(); }, 20'000));
    ASSERT_EQ(salvos().size(), 1);
    // The text goes out as typed; it is the server that turns down the format, and its message is
    // what appears under the fields.
    EXPECT_EQ(json::qs(salvos()[0]["silencio"]["inicio"]), u"11pm");
    EXPECT_EQ(salvos()[0]["silencio"]["extra"], 7);
    EXPECT_EQ(parte<QLabel>(u"erro"_s)->text(), u"Use o formato HH:MM.");
    EXPECT_TRUE(parte<QPushButton>(u"salvar"_s)->isEnabled());
    // The refused text stays in the box to be corrected, and the same dialog and task carry on to
    // the second save.
    EXPECT_EQ(parte<QLineEdit>(u"inicio"_s)->text(), u"11pm");
    capturar(u"notificacoes_chat_site_erro_escuro"_s);
    parte<QLineEdit>(u"inicio"_s)->setText(u"23:00"_s);
    parte<QPushButton>(u"salvar"_s)->click();
    aguardar(std::move(t));
    EXPECT_EQ(salvos().size(), 2);
    EXPECT_EQ(servidor.mensagens.notificacoesDoSite[kSite]["silencio"]["inicio"], "23:00");
}

TEST_F(NotificacoesDoChatSite, AFailedLoadOpensNothingAndANoticeOnlyWhileStillWanted) {
    carregarCom(Json::array({contaWhats()}));
    servidor.mensagens.falhar("GET", rota(), {500});
    // Awaited directly because abrir() would wait up to 20 seconds for a dialog that a failed load
    // never shows.
    aguardar(chat_do_site::abrirNotificacoesDoChatSite(&tela, kSite));
    EXPECT_FALSE(aberto());
    EXPECT_FALSE(AvisoNoTopo::avisosVisiveis().isEmpty());
    // Cleared so that the empty check further down speaks for the second request alone.
    AvisoNoTopo::esconderAvisos();
    // A request no longer wanted sends nothing and tells nothing.
    chat_do_site::OpcoesDasNotificacoes opcoes;
    opcoes.aindaValido = [] { return false; };
    // Earlier requests are already on record, so the check is that the count doesn't move, not
    // that it is zero.
    const int antes = int(servidor.mensagens.pedidos("GET", rota()).size());
    aguardar(chat_do_site::abrirNotificacoesDoChatSite(&tela, kSite, std::move(opcoes)));
    EXPECT_FALSE(aberto());
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty());
    EXPECT_EQ(servidor.mensagens.pedidos("GET", rota()).size(), antes);
    // A chat id that is not one path segment never reaches another route.
    aguardar(chat_do_site::abrirNotificacoesDoChatSite(&tela, u"../conta"_s));
    EXPECT_FALSE(aberto());
    // Put into the route unchecked, the id would give /site/../conta/notificacoes, which resolves
    // to /conta/notificacoes; that is the path looked up here.
    EXPECT_TRUE(servidor.mensagens.pedidos("GET", u"/conta/notificacoes"_s).isEmpty());
}

TEST_F(NotificacoesDoChatSite, UnderCustodyTheDialogTellsItOpenedAndClosesItselfOnceTheRequestLapses) {
    carregarCom(Json::array({contaWhats()}));
    // Both locals are captured by reference, so they must outlive the task; it is awaited before
    // the test returns.
    bool valido = true;
    int aberturas = 0;
    // Shared ownership lets the test keep a handle on the custody after the options have been
    // moved into the opening.
    auto custodia = std::make_shared<janelas_mensagens::CustodiaDoPedido>();
    chat_do_site::OpcoesDasNotificacoes opcoes;
    opcoes.sessao = MensagensApi::capturarSessao();
    opcoes.custodia = custodia;
    opcoes.aindaValido = [&valido] { return valido; };
    opcoes.aoAbrir = [&aberturas] { ++aberturas; };
    auto t = abrir(std::move(opcoes));
    ASSERT_TRUE(aberto());
    girar(30);
    EXPECT_EQ(aberturas, 1);
    // A save pressed after the request lapsed sends nothing; the custody then closes the dialog.
    valido = false;
    parte<QPushButton>(u"salvar"_s)->click();
    girar(50);
    EXPECT_TRUE(salvos().isEmpty());
    // Withdrawing the custody is what ends the task here: no button is pressed after it, and the
    // dialog must be gone once the wait returns.
    custodia->definir(false);
    aguardar(std::move(t));
    EXPECT_FALSE(aberto());
    EXPECT_EQ(aberturas, 1);
}
