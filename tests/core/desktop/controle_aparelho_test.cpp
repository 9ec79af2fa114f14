#include "core/desktop/controle_aparelho.h"

#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/desktop/compartilhado.h"
#include "apoio/canais_de_teste.h"
#include "plataforma/canal_de_metodos.h"

#include <gtest/gtest.h>

namespace {
QString falha(QCoro::Task<Json>&& t) {
    try {
        apoio::aguardar(std::move(t));
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    }
    return {};
}
} // namespace

TEST(ControleAparelho, WithoutANativeSideEveryCallFailsWithItsText) {
    apoio::refazerCanaisDeMetodos();
    ControleAparelho c;
    EXPECT_EQ(falha(c.agir(u"tocar"_qs, Json{{"x", 1}})),
              u"A integração nativa de controle não foi carregada.");
    EXPECT_EQ(falha(c.observar()), u"A integração nativa de controle não foi carregada.");
}

TEST(ControleAparelho, SendsTheActionAndMapsRefusals) {
    apoio::refazerCanaisDeMetodos();
    Json recebido;
    QString mensagemDaRecusa;
    CanalDeMetodos::de(u"parlatro.zu/controle_aparelho"_qs)
        .definirManipuladorDoHost([&](QString metodo, Json a) -> QCoro::Task<Json> {
            recebido = Json{{"metodo", json::utf8(metodo)}, {"args", a}};
            if (!mensagemDaRecusa.isNull())
                throw ErroDoCanal(ErroDoCanal::Tipo::plataforma, mensagemDaRecusa);
            if (metodo == u"observar") co_return Json(5); // not a map: empty
            co_return Json{{"ok", true}, {"mensagem", "feito"}};
        });
    ControleAparelho c;
    EXPECT_EQ(apoio::aguardar(c.agir(u"tocar"_qs, Json{{"x", 1}})),
              (Json{{"ok", true}, {"mensagem", "feito"}}));
    EXPECT_EQ(json::compacto(recebido), R"({"metodo":"agir","args":{"x":1,"acao":"tocar"}})");
    EXPECT_EQ(apoio::aguardar(c.observar()), Json::object());
    mensagemDaRecusa = u""_qs;
    EXPECT_EQ(falha(c.agir(u"tocar"_qs, {})), u"A ação foi recusada pelo aparelho.");
    EXPECT_EQ(falha(c.observar()), u"Controle do aparelho indisponível.");
    mensagemDaRecusa = u"tela bloqueada"_qs;
    EXPECT_EQ(falha(c.agir(u"tocar"_qs, {})), u"tela bloqueada");
    apoio::refazerCanaisDeMetodos();
}

TEST(Compartilhado, PendingPartsGoToTheFirstHandlerWithoutText) {
    Compartilhado c;
    c.receberParaTeste(u"olá"_qs, {ContentPart::text(u"parte"_qs)});
    QList<QPair<QString, int>> recebidos;
    c.aoChegar([&](const QString& texto, const QList<ContentPart>& partes) {
        recebidos.append({texto, int(partes.size())});
    });
    EXPECT_EQ(recebidos, (QList<QPair<QString, int>>{{QString(), 1}}));
    EXPECT_TRUE(c.partesPendentes().isEmpty());
    EXPECT_TRUE(c.textoPendente().isEmpty());
    c.aoChegar({});
}
