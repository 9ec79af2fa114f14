#include "core/diagnostico/relatos_politica.h"

#include <gtest/gtest.h>

using namespace relatos_politica;

namespace {
Json ler(const char* t) {
    return json::ler(std::string_view(t));
}
} // namespace

TEST(RelatosPoliticaTest, StateOfOneRecord) {
    struct Caso {
        const char* nome;
        const char* relato;
        bool concluido;
        bool ideia;
        bool aprovado;
        bool esperaAval;
        bool fechadoPelaConferencia;
    };
    const Caso casos[] = {
        {"old record done", R"({"status": "done"})", true, false, false, false, false},
        {"old record open", R"({"status": "open"})", false, false, false, true, false},
        {"defect without cycle fields is never concluded by status",
         R"({"natureza": "defeito", "status": "done"})", false, false, false, false, false},
        {"idea done by status", R"({"natureza": "ideia", "status": "failed"})", true, true, false, false,
         false},
        {"idea open, waiting for approval", R"({"natureza": "ideia"})", false, true, false, true, false},
        {"approved idea", R"({"natureza": "ideia", "aprovado": true})", false, true, true, false, false},
        {"approval of the owner wins over the old key", R"({"aprovado_pelo_dono": false, "aprovado": true})",
         false, false, false, true, false},
        {"cycle concluded", R"({"ciclo_status": "concluido", "conferencia": {"decisao": "obsoleto"}})", true,
         false, false, false, true},
        {"partial cycle", R"({"ciclo_status": "parcial", "status": "done"})", false, false, false, false,
         false},
        {"empty cycle status falls back to status", R"({"ciclo_status": "", "status": "done"})", true, false,
         false, false, false},
        {"platforms all closed",
         R"({"plataformas": {"mac": {"estado": "nao_afeta"}, "linux": {"estado": "corrigido_publicado"}},
          "conferencia": {"decisao": "resolvido"}})",
         true, false, false, false, true},
        {"one platform still open, even with cycle concluded",
         R"({"ciclo_status": "concluido", "plataformas": {"mac": {"estado": "corrigido_publicado"}, "linux": {"estado": "aberto"}}})",
         false, false, false, false, false},
        {"platforms not an object", R"({"plataformas": [], "status": "done"})", false, false, false, false,
         false},
        {"empty platforms object: no cycle", R"({"plataformas": {}, "status": "done"})", true, false, false,
         false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Json r = ler(c.relato);
        EXPECT_EQ(relatoConcluido(r), c.concluido);
        EXPECT_EQ(ideiaDoRelato(r), c.ideia);
        EXPECT_EQ(aprovadoPeloDono(r), c.aprovado);
        EXPECT_EQ(esperaAval(r), c.esperaAval);
        EXPECT_EQ(fechadoPelaConferencia(r), c.fechadoPelaConferencia);
    }
}

TEST(RelatosPoliticaTest, FiltersByStatePriorityAndSearch) {
    const QList<Json> relatos = {
        ler(R"({"id": 1, "titulo": "Tela congela", "status": "open", "prioridade": "Alta"})"),
        ler(R"({"id": 2, "natureza": "ideia", "descricao": "Modo escuro", "ideia_motivo": "olhos cansados"})"),
        ler(R"({"id": 3, "ciclo_status": "parcial", "solicitante": "Ana"})"),
        ler(R"({"id": 4, "status": "done", "origem": "chat", "conferencia": {"decisao": "resolvido"}})"),
        ler(R"({"id": 5, "natureza": "defeito", "aprovado": true})"),
    };
    auto ids = [](const QList<Json>& l) {
        QList<int> r;
        for (const Json& j : l)
            r.append(j["id"].get<int>());
        return r;
    };
    struct Caso {
        QString filtro, prioridade, busca;
        QList<int> ids;
    };
    const QList<Caso> casos = {
        {u"abertos"_qs, u"todas"_qs, {}, {1, 3, 5}},
        {u"parciais"_qs, u"todas"_qs, {}, {3}},
        {u"ideias"_qs, u"todas"_qs, {}, {2}},
        {u"aguardando"_qs, u"todas"_qs, {}, {1, 2}},
        {u"aprovados"_qs, u"todas"_qs, {}, {5}},
        {u"encerrados"_qs, u"todas"_qs, {}, {4}},
        {u"conferência"_qs, u"todas"_qs, {}, {4}},
        {u"todos"_qs, u"todas"_qs, {}, {1, 2, 3, 4, 5}},
        {u"todos"_qs, u"alta"_qs, {}, {1}},
        {u"todos"_qs, u"normal"_qs, {}, {2, 3, 4, 5}},
        {u"todos"_qs, u"todas"_qs, u"  OLHOS "_qs, {2}},
        {u"todos"_qs, u"todas"_qs, u"ana"_qs, {3}},
        {u"abertos"_qs, u"todas"_qs, u"chat"_qs, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QString(c.filtro + u"/" + c.prioridade + u"/" + c.busca).toStdString());
        EXPECT_EQ(ids(filtrarRelatos(relatos, c.filtro, c.prioridade, c.busca)), c.ids);
    }
}
