#include "sync/zu_sync.h"

#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "llm/transport.h"

#include <gtest/gtest.h>

#include <functional>

using apoio::Roteiro;
using apoio::ServidorSimulado;

namespace {

struct CasoAdmin {
    const char* nome;
    std::function<QCoro::Task<Json>(const ZuSync&)> chamar;
    QByteArray verbo;
    QString caminho; // decoded, under /v1/zu
    QString consulta;
    QByteArray corpo; // empty: no body expected
};

} // namespace

TEST(ZeViruAdminTest, EachEndpointSendsItsVerbPathQueryAndBody) {
    ServidorSimulado servidor;
    const ZuSync z(servidor.url() + u"/v1/", u"k"_qs);
    // An id or origin holding "/", "?", "#" or "&" must stay inside its own part.
    const QString estranho = u"a/../b?c=1#d"_qs;
    const QList<CasoAdmin> casos = {
        {"contas com busca",
         [](const ZuSync& z) { return z.adminContas(u"ana b"_qs); },
         "GET",
         u"/admin/users"_qs,
         u"q=ana%20b"_qs,
         {}},
        {"contas sem busca",
         [](const ZuSync& z) { return z.adminContas({}); },
         "GET",
         u"/admin/users"_qs,
         {},
         {}},
        {"conta",
         [&](const ZuSync& z) { return z.adminConta(estranho); },
         "GET",
         u"/admin/users/"_qs + estranho,
         {},
         {}},
        {"ajustar: o extra substitui valor",
         [](const ZuSync& z) {
             return z.adminAjustar(u"u1"_qs, u"plano"_qs, 1, Json{{"valor", "pro"}, {"motivo", "x"}});
         },
         "POST",
         u"/admin/users/u1"_qs,
         {},
         R"({"acao":"plano","valor":"pro","motivo":"x"})"},
        {"historico",
         [](const ZuSync& z) { return z.adminHistoricoConta(u"u1"_qs, u"x&y"_qs, 20, 2, u"erro"_qs); },
         "GET",
         u"/admin/users/u1/historico"_qs,
         u"pagina=2&limite=20&q=x%26y&status=erro"_qs,
         {}},
        {"conversas sem filtros",
         [](const ZuSync& z) { return z.adminConversas(u"u1"_qs, {}, 10, 1, {}); },
         "GET",
         u"/admin/users/u1/conversas"_qs,
         u"pagina=1&limite=10"_qs,
         {}},
        {"avisos", [](const ZuSync& z) { return z.adminAvisos(); }, "GET", u"/admin/aviso"_qs, {}, {}},
        {"aviso",
         [](const ZuSync& z) { return z.adminAviso(u"Olá"_qs, u"T"_qs); },
         "POST",
         u"/admin/aviso"_qs,
         {},
         R"({"destino":"*","titulo":"T","texto":"Olá"})"},
        {"apagar aviso",
         [&](const ZuSync& z) { return z.adminApagarAviso(estranho); },
         "DELETE",
         u"/admin/aviso/"_qs + estranho,
         {},
         {}},
        {"catalogo", [](const ZuSync& z) { return z.adminCatalogo(); }, "GET", u"/admin/catalogo"_qs, {}, {}},
        {"salvar catalogo",
         [](const ZuSync& z) { return z.adminSalvarCatalogo(Json{{"z", 1}, {"a", 2}}); },
         "POST",
         u"/admin/catalogo"_qs,
         {},
         R"({"z":1,"a":2})"},
        {"modelos teste",
         [](const ZuSync& z) { return z.adminModelosTeste(); },
         "GET",
         u"/admin/modelos-teste"_qs,
         {},
         {}},
        {"modelos teste contas: q também vazio",
         [](const ZuSync& z) { return z.adminModelosTesteContas({}); },
         "GET",
         u"/admin/modelos-teste/contas"_qs,
         u"q="_qs,
         {}},
        {"alterar modelos teste",
         [](const ZuSync& z) { return z.adminModelosTesteAlterar(Json{{"m", true}}); },
         "POST",
         u"/admin/modelos-teste"_qs,
         {},
         R"({"m":true})"},
        {"feedback 0 vira 1",
         [](const ZuSync& z) { return z.adminFeedback(0); },
         "GET",
         u"/admin/feedback"_qs,
         u"days=1"_qs,
         {}},
        {"feedback 365 vira 90",
         [](const ZuSync& z) { return z.adminFeedback(365); },
         "GET",
         u"/admin/feedback"_qs,
         u"days=90"_qs,
         {}},
        {"relatos: origem codificada, limite sempre 60",
         [](const ZuSync& z) { return z.relatos(u"a&limite=1"_qs); },
         "GET",
         u"/admin/relatos"_qs,
         u"origem=a%26limite%3D1&limite=60"_qs,
         {}},
        {"decidir relato com retorno aparado",
         [](const ZuSync& z) { return z.decidirRelato(u"r1"_qs, u"fechar"_qs, u"  feito "_qs); },
         "POST",
         u"/admin/relatos"_qs,
         {},
         R"({"id":"r1","acao":"fechar","retorno_publico":"feito"})"},
        {"decidir relato sem retorno",
         [](const ZuSync& z) { return z.decidirRelato(u"r1"_qs, u"fechar"_qs, u"   "_qs); },
         "POST",
         u"/admin/relatos"_qs,
         {},
         R"({"id":"r1","acao":"fechar"})"},
        {"painel",
         [&](const ZuSync& z) { return z.painel(estranho); },
         "GET",
         u"/admin/painel/"_qs + estranho,
         {},
         {}},
        {"acao do painel",
         [](const ZuSync& z) { return z.acaoPainel(u"p"_qs, u"ir"_qs, Json{{"x", 1}}); },
         "POST",
         u"/admin/painel/p/acao"_qs,
         {},
         R"({"acao":"ir","dados":{"x":1}})"},
        {"analytics",
         [](const ZuSync& z) { return z.adminAnalytics(u"uso"_qs, u"2026-12-01"_qs, {}, 7); },
         "GET",
         u"/admin/analytics"_qs,
         u"aba=uso&dias=7&ate=2026-12-01"_qs,
         {}},
        {"relatorio de uso",
         [](const ZuSync& z) { return z.adminRelatorioUso(u"b"_qs, u"a"_qs, 30, u"pro"_qs); },
         "GET",
         u"/admin/relatorio-uso"_qs,
         u"dias=30&de=a&ate=b&plano=pro"_qs,
         {}},
        {"atividade padrao",
         [](const ZuSync& z) { return z.adminAtividade(); },
         "GET",
         u"/admin/atividade"_qs,
         u"janela=90&dias=30"_qs,
         {}},
        {"uso de recursos",
         [](const ZuSync& z) { return z.adminUsoDeRecursos(); },
         "GET",
         u"/admin/uso-recursos"_qs,
         u"dias=30"_qs,
         {}},
    };
    for (const CasoAdmin& caso : casos) {
        SCOPED_TRACE(caso.nome);
        servidor.limparPedidos();
        servidor.roteirizar(caso.verbo, u"/v1/zu"_qs + caso.caminho, Roteiro::json(200, R"({"ok": true})"));
        EXPECT_EQ(apoio::aguardar(caso.chamar(z)), (Json{{"ok", true}}));
        ASSERT_EQ(servidor.pedidos().size(), 1);
        const apoio::PedidoGravado& p = servidor.pedidos().first();
        EXPECT_EQ(p.metodo, caso.verbo);
        EXPECT_EQ(p.caminho, u"/v1/zu"_qs + caso.caminho);
        EXPECT_EQ(p.consulta, caso.consulta);
        EXPECT_EQ(p.corpo, caso.corpo);
        EXPECT_EQ(p.cabecalho("authorization"), "Bearer k");
    }
}

TEST(ZeViruAdminTest, ARefusalReachesTheCallerWithItsStatus) {
    ServidorSimulado servidor;
    servidor.roteirizar("GET", u"/zu/admin/catalogo"_qs,
                        Roteiro::json(403, R"({"error": {"message": "Sem permissão"}})"));
    const ZuSync z(servidor.url(), u"k"_qs);
    try {
        apoio::aguardar(z.adminCatalogo());
        ADD_FAILURE() << "não falhou";
    } catch (const LlmException& e) {
        EXPECT_EQ(e.status, 403);
    }
    EXPECT_EQ(servidor.pedidos().size(), 1); // no retry
}
