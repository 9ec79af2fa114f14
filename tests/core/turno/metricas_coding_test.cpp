#include "core/turno/metricas_coding.h"

#include "apoio/store_de_teste.h"
#include "core/app_state/servicos.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

MetricasCoding::Registro registro(const QString& status, qint64 ferramentas = 3) {
    MetricasCoding::Registro r;
    r.status = status;
    r.ferramentas = ferramentas;
    r.duracaoMs = 1'500;
    r.tokens = 42;
    return r;
}

// The scoreboard over the test store (it keeps nothing of its own).
MetricasCoding placar() {
    return MetricasCoding(servicos::store());
}

QString guardado() {
    return servicos::store().eventosMetricasCoding().value_or(QString());
}

} // namespace

TEST(MetricasCoding, RecordsOneClampedEventPerTurn) {
    apoio::abrirStoreDeTeste();
    MetricasCoding::Registro r = registro(u"completed"_s, 20'000);
    r.falhas = -4;
    r.fallbacks = 5'000;
    r.duracaoMs = 100'000'000;
    r.custoCentavos = 17;
    apoio::aguardar(placar().registrar(r));
    apoio::aguardar(placar().registrar(registro(u"desconhecido"_s)));
    const QString dia = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    EXPECT_EQ(
        guardado(),
        uR"([{"dia":")"_s + dia +
            uR"(","status":"completed","ferramentas":10000,"testes":0,"falhas":0,"fallbacks":1000,"duracao_ms":86400000,"rodadas":0,"tokens":42,"custo_centavos":17},{"dia":")"_s +
            dia +
            uR"(","status":"failed","ferramentas":3,"testes":0,"falhas":0,"fallbacks":0,"duracao_ms":1500,"rodadas":0,"tokens":42}])"_s)
        << "an unknown status counts as failed; the cost only when known";
}

TEST(MetricasCoding, KeepsTheNewest400AndNothingWhileOff) {
    apoio::abrirStoreDeTeste();
    // 399 stored, then two more.
    Json lista = Json::array();
    for (int i = 0; i < 399; ++i)
        lista.push_back(Json{{"dia", "2026-01-01"}, {"status", "completed"}, {"ferramentas", i}});
    apoio::aguardar(servicos::store().setEventosMetricasCoding(json::texto(lista)));
    apoio::aguardar(placar().registrar(registro(u"completed"_s, 399)));
    apoio::aguardar(placar().registrar(registro(u"completed"_s, 400)));
    auto eventos = placar().eventos();
    ASSERT_EQ(eventos.size(), 400);
    EXPECT_EQ(eventos.first().ferramentas, 1);
    EXPECT_EQ(eventos.last().ferramentas, 400);

    apoio::aguardar(servicos::store().setMetricasCoding(false));
    apoio::aguardar(placar().registrar(registro(u"completed"_s)));
    EXPECT_EQ(placar().eventos().size(), 400) << "off stops recording but keeps what is stored";
}

TEST(MetricasCoding, UnreadableStoredEventsAreReplacedByTheNewOne) {
    apoio::abrirStoreDeTeste();
    const char* ilegiveis[] = {
        "nao e json",
        R"({"status":"completed"})",
        R"([{"status":"completed","ferramentas":"tres"}])",
    };
    for (const char* texto : ilegiveis) {
        apoio::aguardar(servicos::store().setEventosMetricasCoding(QString::fromUtf8(texto)));
        EXPECT_TRUE(placar().eventos().isEmpty()) << texto;
        apoio::aguardar(placar().registrar(registro(u"blocked"_s)));
        const auto eventos = placar().eventos();
        ASSERT_EQ(eventos.size(), 1) << texto;
        EXPECT_EQ(eventos[0].status, u"blocked");
    }
    // Elements with an unknown status are dropped, the others kept.
    apoio::aguardar(servicos::store().setEventosMetricasCoding(
        uR"([{"status":"talvez"},{"status":"cancelled","rodadas":2.9}])"_s));
    const auto eventos = placar().eventos();
    ASSERT_EQ(eventos.size(), 1);
    EXPECT_EQ(eventos[0].rodadas, 2);
}

TEST(MetricasCoding, SummaryExportAndClearing) {
    apoio::abrirStoreDeTeste();
    const MetricasCoding m = placar();
    EXPECT_EQ(
        json::texto(m.resumo().toJson()),
        uR"({"tarefas":0,"concluidas":0,"bloqueadas":0,"falhas":0,"testes":0,"fallbacks":0,)"
        uR"("duracao_media_ms":0,"rodadas_medias":0.0,"tokens":0,"custo_informado_pelo_provedor":false})"_s);
    const Json tres = json::ler(QByteArray(
        R"([{"dia":"2026-03-07","status":"completed","testes":2,"duracao_ms":1000,"rodadas":1,"tokens":5,"custo_centavos":10},)"
        R"({"dia":"2026-03-07","status":"blocked","fallbacks":1,"duracao_ms":1000,"rodadas":2,"custo_centavos":5},)"
        R"({"dia":"2026-03-08","status":"failed","falhas":4,"duracao_ms":1001,"rodadas":2}])"));
    apoio::aguardar(servicos::store().setEventosMetricasCoding(json::texto(tres)));
    EXPECT_EQ(
        json::texto(m.resumo().toJson()),
        uR"({"tarefas":3,"concluidas":1,"bloqueadas":1,"falhas":1,"testes":2,"fallbacks":1,)"
        uR"("duracao_media_ms":1000,"rodadas_medias":1.6666666666666667,"tokens":5,"custo_centavos":15,)"
        uR"("custo_informado_pelo_provedor":true})"_s);

    Json muitos = Json::array();
    for (int i = 0; i < 250; ++i)
        muitos.push_back(Json{{"dia", "2026-01-01"}, {"status", "completed"}, {"ferramentas", i}});
    apoio::aguardar(servicos::store().setEventosMetricasCoding(json::texto(muitos)));
    const QList<Json> exportados = m.replaySanitizado();
    ASSERT_EQ(exportados.size(), 100);
    EXPECT_EQ(exportados.first()["ferramentas"], 249);
    EXPECT_EQ(exportados.last()["ferramentas"], 150);

    apoio::aguardar(placar().limpar());
    EXPECT_TRUE(m.eventos().isEmpty());
    EXPECT_EQ(m.resumo().tarefas, 0);
}

TEST(MetricasCoding, EvaluationResultsCountTheirCases) {
    ResultadoAvaliacoesCoding vazio;
    EXPECT_EQ(json::texto(vazio.toJson()), uR"({"aprovados":0,"total":0,"passou":true,"casos":[]})"_s);
    ResultadoAvaliacoesCoding r{{{u"edita"_s, true, u"ok"_s}, {u"testa"_s, false, u"falhou"_s}}};
    EXPECT_EQ(
        json::texto(r.toJson()),
        uR"({"aprovados":1,"total":2,"passou":false,"casos":[{"nome":"edita","passou":true,"detalhe":"ok"},)"
        uR"({"nome":"testa","passou":false,"detalhe":"falhou"}]})"_s);
}
