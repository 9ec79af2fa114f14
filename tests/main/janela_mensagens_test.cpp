#include "main/janela_mensagens.h"

#include "apoio/captura.h"
#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/janela_secundaria.h"
#include "core/base/relogio.h"

#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

TEST(JanelaMensagens, ShowsTheConversationViewAndClosesWhenTheMainProcessDropsIt) {
    auto& relogio = relogio::RelogioManual::instalar();
    apoio::ServidorSimulado principal;
    bool valida = true;
    principal.roteirizar("GET", u"/pulso"_qs, [&](const apoio::PedidoGravado&) {
        return apoio::Roteiro::json(200, "{\"versao\":1,\"seq\":0,\"estado\":\"ok\",\"dados\":{\"valida\":" +
                                             QByteArray(valida ? "true" : "false") + ",\"revisao\":1}}");
    });
    QList<int> saidas;
    QPointer<QWidget> janela = apoio::aguardar(janela_mensagens::_iniciarJanelaMensagens(
        {principal.porta(), u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"_qs},
        [&](int c) { saidas << c; }));
    ASSERT_TRUE(janela);
    EXPECT_TRUE(janela_secundaria::janelaSecundaria());
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(janela->windowTitle(), u"Mensagens · Lumora");
    // 760 × 820, kept on the screen (the test screen may be shorter).
    const QRect tela = janela->screen()->availableGeometry();
    EXPECT_EQ(janela->size(), QSize(std::min(760, tela.width()), std::min(820, tela.height())));
    EXPECT_EQ(janela->minimumSize(), QSize(360, 360));
    apoio::salvarCaptura(janela, u"janela_mensagens"_qs);

    valida = false;
    ASSERT_TRUE(apoio::girarAte([&] {
        relogio.avancar(2'000);
        return !janela;
    }));
    EXPECT_EQ(saidas, QList<int>{0});
    janela_secundaria::_desmarcarParaTeste();
    relogio::RelogioManual::desinstalar();
}

TEST(JanelaMensagens, WithoutTheMainProcessItEndsWith70) {
    const quint16 livre = [] {
        apoio::ServidorSimulado s;
        return s.porta();
    }();
    QList<int> saidas;
    EXPECT_EQ(apoio::aguardar(janela_mensagens::_iniciarJanelaMensagens({livre, QString(64, u'a')},
                                                                        [&](int c) { saidas << c; })),
              nullptr);
    EXPECT_EQ(saidas, QList<int>{70});
    janela_secundaria::_desmarcarParaTeste();
}
