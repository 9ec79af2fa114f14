#include "mensagens/controle_conversa_remoto.h"

#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
apoio::Roteiro pulso(bool valida, const QByteArray& extra = {}) {
    return apoio::Roteiro::json(
        200, "{\"versao\":1,\"seq\":0,\"estado\":\"ok\",\"dados\":{\"revisao\":3,\"valida\":" +
                 QByteArray(valida ? "true" : "false") + extra + "}}");
}
ConfiguracaoJanelaMensagens configuracao(const apoio::ServidorSimulado& s) {
    return {s.porta(), u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"_qs};
}
} // namespace

TEST(ControleConversaRemoto, ConnectsWithTheTokenAndBecomesInvalidWhenTheMainProcessSaysSo) {
    auto& relogio = relogio::RelogioManual::instalar();
    apoio::ServidorSimulado s;
    bool valida = true;
    s.roteirizar("GET", u"/pulso"_qs, [&](const apoio::PedidoGravado&) { return pulso(valida); });
    auto c = apoio::aguardar(ControleConversaRemoto::conectar(configuracao(s)));
    ASSERT_TRUE(c->conectado());
    EXPECT_TRUE(c->valido());
    EXPECT_EQ(s.pedidos().first().cabecalho("authorization"),
              "Bearer 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

    QSignalSpy mudou(c.get(), &ControleConversaRemoto::mudou);
    relogio.avancar(2'000);
    ASSERT_TRUE(apoio::girarAte([&] { return s.pedidos().size() == 2; }));
    EXPECT_TRUE(c->valido());
    valida = false;
    // Each 2 s a pulse goes out (one at a time); the first invalid answer ends it.
    ASSERT_TRUE(apoio::girarAte([&] {
        relogio.avancar(2'000);
        return !c->valido();
    }));
    EXPECT_EQ(mudou.count(), 1);
    relogio::RelogioManual::desinstalar();
}

TEST(ControleConversaRemoto, FailsWhenTheMainProcessIsGoneOrAnswersWrong) {
    apoio::ServidorSimulado s;
    const quint16 semNinguem = [] {
        apoio::ServidorSimulado outro;
        return outro.porta();
    }();
    EXPECT_ANY_THROW(apoio::aguardar(ControleConversaRemoto::conectar({semNinguem, QString(64, u'f')})));
    s.roteirizar("GET", u"/pulso"_qs, pulso(true, ",\"extra\":1"));
    EXPECT_ANY_THROW(apoio::aguardar(ControleConversaRemoto::conectar(configuracao(s))));
    // A forged pulse that says "valida" twice is no pulse, whichever value a lenient reader keeps.
    s.roteirizar("GET", u"/pulso"_qs, pulso(false, ",\"valida\":true"));
    EXPECT_ANY_THROW(apoio::aguardar(ControleConversaRemoto::conectar(configuracao(s))));
    s.roteirizar(
        "GET", u"/pulso"_qs,
        apoio::Roteiro::json(
            200, R"({"versao":1,"seq":0,"estado":"ok","dados":{"valida":true,"revisao":1},"dados":{}})"));
    EXPECT_ANY_THROW(apoio::aguardar(ControleConversaRemoto::conectar(configuracao(s))));
    apoio::Roteiro texto = pulso(true);
    texto.tipo = "text/plain";
    s.roteirizar("GET", u"/pulso"_qs, texto);
    EXPECT_ANY_THROW(apoio::aguardar(ControleConversaRemoto::conectar(configuracao(s))));
}
