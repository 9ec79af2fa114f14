// What start-up gives the permissions: both prompts are the real dialog over the window,
// answered by the person through its buttons, while the conversation shows as waiting for
// the person; without a window every prompt is a no.

#include "main/pedidos_a_pessoa.h"

#include "apoio/avisos_do_processo.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/avisos/notificacoes.h"
#include "core/avisos/push.h"
#include "core/base/relogio.h"
#include "core/conversas/status_na_lista.h"
#include "core/permissoes/permissoes.h"
#include "core/texto/redator.h"
#include "ui/permissoes/permissoes_page.h"

#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// Runs the permission prompts end to end: a request is started as a coroutine, the dialog it
// raises is found under the window and clicked, and only then is the coroutine awaited.
// ligarPermissoes ties the prompts to a window, so each test calls it before its first request.
// The services belong to the application's root and are shared, so SetUp rebuilds the ones that
// remember answers or waiting conversations. The last two tests also replace the push hooks and
// the in-front check, which live outside the fixture, and undo that themselves.
class PedidosAPessoa : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar();
        apoio::abrirStoreDeTeste();
        aguardar(servicos::store().setContaLocal(u"ana@exemplo.com"_s));
        apoio::reiniciarPermissoes();
        refazerParteDaRaiz<StatusDasConversas>();
    }
    void TearDown() override {
        apoio::reiniciarPermissoes();
        relogio::RelogioManual::desinstalar();
    }
    // Spins the event loop until a dialog under the window is on screen, since it may exist before
    // it is shown. If the wait runs out the result can be null, so callers assert on it before
    // clicking.
    static DialogoDeAutorizacao* dialogoEm(QWidget& janela) {
        DialogoDeAutorizacao* d = nullptr;
        apoio::girarAte([&] {
            d = janela.findChild<DialogoDeAutorizacao*>();
            return d && d->isVisible();
        });
        return d;
    }
};

TEST_F(PedidosAPessoa, ACapacityPromptIsTheDialogAndTheConversationWaitsMeanwhile) {
    auto janela = std::make_unique<QWidget>();
    janela->show();
    pedidos_a_pessoa::ligarPermissoes(janela.get());
    Zona zona;
    zona.conversa = u"c1"_s;

    // Empty means not answered yet, which a plain bool could not tell from a refusal.
    std::optional<bool> resposta;
    // The captures live in this lambda object and not in the coroutine's frame, so it keeps a name
    // and outlives the task.
    auto pedir = [&]() -> QCoro::Task<> {
        resposta =
            co_await servicos::permissoes().autorizar(zona, Capacidade::navegador, u"abrir a página x"_s);
    };
    // A QCoro task runs at once up to its first suspension, so the request is already pending
    // here. Waiting for it now would hang: the click that answers it comes further down.
    auto tarefa = pedir();
    DialogoDeAutorizacao* d = dialogoEm(*janela);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->tipo(), DialogoDeAutorizacao::Tipo::comum);
    // Checked while the dialog is still open; the key is the conversation set in the zone, c1.
    EXPECT_TRUE(servicos::statusDasConversas().aguardando(u"c1"_s));
    QTest::mouseClick(d->botaoExecutar(), Qt::LeftButton);
    aguardar(std::move(tarefa));
    EXPECT_EQ(resposta, std::optional<bool>(true));
    EXPECT_FALSE(servicos::statusDasConversas().aguardando(u"c1"_s));
}

TEST_F(PedidosAPessoa, AFileChangeIsAOnceOnlyPromptWithThePathAndPreview) {
    auto janela = std::make_unique<QWidget>();
    janela->show();
    pedidos_a_pessoa::ligarPermissoes(janela.get());
    // Three outcomes stay distinct: approval empties the text, a refusal puts the exception's
    // detail in it, and "nenhuma" remains if neither happened.
    QString falha = u"nenhuma"_s;
    auto aprovar = [&]() -> QCoro::Task<> {
        try {
            co_await servicos::permissoes().aprovarEdicao(Zona{}, u"/p/a.txt"_s, u"+linha nova"_s);
            falha.clear();
        } catch (const SemPermissao& e) {
            falha = e.detalhe;
        }
    };
    auto tarefa = aprovar();
    DialogoDeAutorizacao* d = dialogoEm(*janela);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->tipo(), DialogoDeAutorizacao::Tipo::umaVez);
    // A once-only prompt has no button for a lasting answer, so the pointer is null.
    EXPECT_FALSE(d->botaoSempre());
    QTest::mouseClick(d->botaoRecusar(), Qt::LeftButton);
    aguardar(std::move(tarefa));
    EXPECT_EQ(falha, u"/p/a.txt"_s);
    EXPECT_EQ(servicos::permissoes().historico(Zona{}).first().decisao, u"edição recusada"_s);
}

TEST_F(PedidosAPessoa, WithoutAWindowEveryPromptIsANo) {
    auto janela = std::make_unique<QWidget>();
    pedidos_a_pessoa::ligarPermissoes(janela.get());
    // The window is destroyed after being tied, so the prompts meet one that is gone, not one that
    // was never given.
    janela.reset();
    EXPECT_FALSE(aguardar(servicos::permissoes().autorizar(Zona{}, Capacidade::navegador, u"x"_s)));
    // The same no takes two forms: autorizar returns false, while aprovarEdicao throws.
    EXPECT_THROW(aguardar(servicos::permissoes().aprovarEdicao(Zona{}, u"/p/a.txt"_s, u"+"_s)), SemPermissao);
}

// While the window is not in front, a prompt is announced to the account's other devices;
// the command's keys never leave this one.
TEST_F(PedidosAPessoa, TheNoticeOfAPromptCarriesNoKeys) {
    apoio::refazerNotificacoes();
    apoio::refazerPush();
    PushLumora& push = pushDaRaiz();
    QList<Json> enviados;
    push.contaAtual = [] { return u"u1"_s; };
    push.idDoAparelho = []() -> QCoro::Task<QString> { co_return u"aparelho-1"_s; };
    push.emPrimeiroPlano = [] { return false; };
    // Stands in for the network and keeps each body sent. It holds enviados by reference, so the
    // hook must be gone before that list is.
    push.requisitar = [&enviados](QString, QString, Json corpo) -> QCoro::Task<Json> {
        enviados << corpo;
        co_return Json::object();
    };
    push.abrirSessao();
    // The application is not in front.
    const std::function<bool()> naFrente = pedidos_a_pessoa::naFrenteParaTeste();
    // The accessor yields a reference to a shared function; the copy saved above is put back once
    // the dialog is answered.
    pedidos_a_pessoa::naFrenteParaTeste() = [] { return false; };
    // This window is never shown, yet the dialog must still become visible.
    auto janela = std::make_unique<QWidget>();
    pedidos_a_pessoa::ligarPermissoes(janela.get());
    // Set explicitly, so the prompt does not hang on the default for this capability.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::perguntar));

    const QString comando = u"curl -H \"Authorization: Bearer tok3n.secreto\" https://api.exemplo.com"_s;
    // A refused command throws; caught here, it does not come out of the wait below and end the
    // test.
    auto pedir = [&]() -> QCoro::Task<> {
        try {
            co_await servicos::permissoes().exigirComando(Zona{}, Capacidade::terminalLocal, comando);
        } catch (const SemPermissao&) {
        }
    };
    auto tarefa = pedir();
    DialogoDeAutorizacao* d = dialogoEm(*janela);
    ASSERT_TRUE(d);
    QTest::mouseClick(d->botaoRecusar(), Qt::LeftButton);
    aguardar(std::move(tarefa));
    // The answer does not prove that the notice has gone out, so the loop turns until a body
    // arrives.
    apoio::girarAte([&] { return !enviados.isEmpty(); });
    // Drops the hooks before the assertions, since a failed ASSERT leaves the test at once and
    // would skip any clean-up after it.
    apoio::refazerPush();
    pedidos_a_pessoa::naFrenteParaTeste() = naFrente;

    ASSERT_EQ(enviados.size(), 1);
    const QString texto = json::qs(enviados.first()["texto"]);
    EXPECT_FALSE(texto.contains(u"tok3n"_s)) << texto.toStdString();
    // The header's bare value runs to the end of its line and goes whole.
    EXPECT_EQ(texto, u"curl -H \"Authorization: "_s + QString::fromUtf16(RedatorDeSegredos::kMarca));
}

// A message to a customer waits for the person's confirmation: what leaves for the other devices
// is a generic line, never the customer's name nor the message.
TEST_F(PedidosAPessoa, TheNoticeOfAMessageSendSaysOnlyThatOneWaits) {
    apoio::refazerNotificacoes();
    apoio::refazerPush();
    PushLumora& push = pushDaRaiz();
    QList<Json> enviados;
    push.contaAtual = [] { return u"u1"_s; };
    push.idDoAparelho = []() -> QCoro::Task<QString> { co_return u"aparelho-1"_s; };
    push.emPrimeiroPlano = [] { return false; };
    push.requisitar = [&enviados](QString, QString, Json corpo) -> QCoro::Task<Json> {
        enviados << corpo;
        co_return Json::object();
    };
    push.abrirSessao();
    const std::function<bool()> naFrente = pedidos_a_pessoa::naFrenteParaTeste();
    pedidos_a_pessoa::naFrenteParaTeste() = [] { return false; };
    auto janela = std::make_unique<QWidget>();
    pedidos_a_pessoa::ligarPermissoes(janela.get());

    // The full text carries a name, a number and a code, so a leak of any of them would show in
    // the notice.
    const PedidoDeAutorizacao pedido{
        TipoDePedido::confirmacao,
        u"[CONFIRMAÇÃO OBRIGATÓRIA — mensagem para um contato]\nEnviar pelo WhatsApp "
        u"(Loja) para Bia Souza (+5511987654321):\n\nSeu código é 4821"_s,
        u"mensagem para um contato"_s};
    // Asks the prompt's own object directly, past the permission rules, so a refusal comes back as
    // false and not as an exception.
    auto tarefa = objetosDaRaiz().pedidosDasPermissoes()->pedirAutorizacao(Zona{}, Capacidade::mensagens, pedido);
    DialogoDeAutorizacao* d = dialogoEm(*janela);
    ASSERT_TRUE(d);
    QTest::mouseClick(d->botaoRecusar(), Qt::LeftButton);
    EXPECT_FALSE(aguardar(std::move(tarefa)));
    apoio::girarAte([&] { return !enviados.isEmpty(); });
    apoio::refazerPush();
    pedidos_a_pessoa::naFrenteParaTeste() = naFrente;

    ASSERT_EQ(enviados.size(), 1);
    // Equality with the whole line rules out any trace of the request's text, not just the name.
    EXPECT_EQ(json::qs(enviados.first()["texto"]), u"Um pedido nas Mensagens espera a sua confirmação.");
}

} // namespace
