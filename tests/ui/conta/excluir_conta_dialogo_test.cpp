// The account deletion dialog against the loopback account server.

#include "ui/conta/excluir_conta_dialogo.h"

#include "ui/conta/apoio_da_conta.h"

#include <QPushButton>

using namespace conta_teste;
using namespace Qt::StringLiterals;

namespace {

// Drives the account deletion dialog with a client that points at the scripted local server, and
// checks what is sent, what is locked meanwhile and how a refusal is shown. abrir leaves the
// dialog's task in tarefa. The test then ticks the box and clicks, and waits for the task, which
// gives true after a deletion and false when the user stays. The dialog's excluindo and erro tell
// when an attempt has ended.
class Exclusao : public TelaDeConta {
protected:
    // The key given here is the one expected later in the header as "Bearer chave-1".
    ZuSync cliente() const { return ZuSync(servidor.url(), u"chave-1"_s, ZuSync::limitePadraoMs); }
    ExcluirContaDialogo* abrir() {
        tarefa.emplace(ExcluirContaDialogo::abrir(janela.get(), cliente()));
        return noPainel<ExcluirContaDialogo>(u"excluir-conta"_s);
    }
    QList<Json> corpos() const {
        QList<Json> r;
        for (const auto& p : servidor.pedidosEm(u"/zu/conta/excluir"_s))
            r << json::ler(p.corpo);
        return r;
    }
    std::optional<QCoro::Task<bool>> tarefa;
};

} // namespace

TEST_F(Exclusao, TheButtonWaitsForTheBoxAndThePasswordGoesAsTyped) {
    servidor.roteirizar("POST", u"/zu/conta/excluir"_s, Roteiro::json(200, R"({"ok":true})"));
    // The empty password stands for an account confirmed by the box alone. The other has spaces at
    // both ends, which must survive.
    for (const QString senha : {QString(), u"  minha senha  "_s}) {
        SCOPED_TRACE(senha.toStdString());
        servidor.limparPedidos();
        ExcluirContaDialogo* d = abrir();
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->botaoExcluir()->isEnabled());
        // Clicks the disabled button on purpose: without the tick, nothing may reach the server.
        clicar(d->botaoExcluir());
        girar();
        EXPECT_TRUE(servidor.pedidos().isEmpty());
        if (!senha.isEmpty()) QTest::keyClicks(d->campoSenha(), senha);
        QTest::mouseClick(d->caixa(), Qt::LeftButton);
        EXPECT_TRUE(d->botaoExcluir()->isEnabled());
        // A click outside does not dismiss it.
        QTest::mouseClick(painel(), Qt::LeftButton, {}, QPoint(3, 3));
        ASSERT_EQ(noPainel<ExcluirContaDialogo>(u"excluir-conta"_s), d);
        clicar(d->botaoExcluir());
        EXPECT_TRUE(apoio::aguardar(std::move(*tarefa)));
        ASSERT_EQ(corpos().size(), 1);
        // With no password typed, the body has no "senha" field at all, not an empty one.
        EXPECT_EQ(corpos()[0], senha.isEmpty() ? estado_teste::lj(R"({"confirmar":true})")
                                               : Json({{"confirmar", true}, {"senha", json::js(senha)}}));
        EXPECT_EQ(servidor.pedidosEm(u"/zu/conta/excluir"_s)[0].cabecalho("Authorization"), "Bearer chave-1");
    }
}

TEST_F(Exclusao, ARefusalShowsItsTextAndWhileDeletingNothingReacts) {
    Roteiro lento = Roteiro::json(403, R"({"error":{"message":"Senha incorreta"}})");
    // Holds the refusal for five seconds, which gives the test time to look at the dialog in the
    // middle of a deletion.
    lento.segurarCabecaMs = 5'000;
    servidor.roteirizar("POST", u"/zu/conta/excluir"_s, lento);
    ExcluirContaDialogo* d = abrir();
    ASSERT_NE(d, nullptr);
    QTest::keyClicks(d->campoSenha(), u"errada"_s);
    QTest::mouseClick(d->caixa(), Qt::LeftButton);
    clicar(d->botaoExcluir());
    ASSERT_TRUE(apoio::girarAte([&] { return !servidor.pedidosEm(u"/zu/conta/excluir"_s).isEmpty(); }));
    EXPECT_TRUE(d->excluindo);
    EXPECT_FALSE(d->campoSenha()->isEnabled());
    EXPECT_FALSE(d->caixa()->isEnabled());
    // The button to stay is locked as well, so the dialog cannot be left while the outcome is
    // still open.
    EXPECT_FALSE(d->botaoFicar()->isEnabled());
    EXPECT_FALSE(d->botaoExcluir()->isEnabled());
    avancar(5'000);
    ASSERT_TRUE(apoio::girarAte([&] { return !d->excluindo; }));
    // The server's text comes after a prefix with the status, and no exception name may leak into
    // it.
    EXPECT_EQ(d->erro, u"Chave rejeitada (HTTP 403): Senha incorreta"_s);
    EXPECT_FALSE(d->erro.contains(u"Exception: "_s));
    EXPECT_TRUE(d->findChild<QLabel*>(u"excluir-erro"_s)->isVisible());
    EXPECT_TRUE(d->botaoExcluir()->isEnabled());
    // The typed password stays, so a small mistake can be corrected and sent again.
    EXPECT_EQ(d->campoSenha()->text(), u"errada"_s);
    clicar(d->botaoFicar());
    EXPECT_FALSE(apoio::aguardar(std::move(*tarefa)));
}

TEST_F(Exclusao, TheDialogLooksRightInBothThemes) {
    servidor.roteirizar("POST", u"/zu/conta/excluir"_s,
                        Roteiro::json(403, R"({"error":{"message":"Senha incorreta"}})"));
    emTodosOsTemas([&](const QString& sufixo) {
        ExcluirContaDialogo* d = abrir();
        ASSERT_NE(d, nullptr);
        apoio::salvarCaptura(janela.get(), u"excluir_conta_"_s + sufixo);
        QTest::keyClicks(d->campoSenha(), u"errada"_s);
        QTest::mouseClick(d->caixa(), Qt::LeftButton);
        clicar(d->botaoExcluir());
        // Both conditions are needed: excluindo is also false before the attempt starts, and only
        // the error text shows that it has ended.
        ASSERT_TRUE(apoio::girarAte([&] { return !d->excluindo && !d->erro.isEmpty(); }));
        apoio::salvarCaptura(janela.get(), u"excluir_conta_recusada_"_s + sufixo);
        clicar(d->botaoFicar());
        // Leaving by the stay button ends the task with false, which frees tarefa for the next
        // theme.
        EXPECT_FALSE(apoio::aguardar(std::move(*tarefa)));
    });
}
