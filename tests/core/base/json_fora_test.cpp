#include "core/base/json_fora.h"

#include "apoio/tarefa.h"

#include <QThread>

#include <gtest/gtest.h>

#include <pthread.h>

using namespace json_fora;

namespace {

// A JSON string literal whose whole text is `tamanho` UTF-16 code units long.
QString textoJson(qsizetype tamanho) {
    return u'"' + QString(tamanho - 2, u'a') + u'"';
}

// A map of `n` small integers under four-character keys.
Json inteiros(int n) {
    Json mapa = Json::object();
    for (int i = 0; i < n; ++i)
        mapa[QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0')).toStdString()] = i;
    return mapa;
}

} // namespace

TEST(JsonFora, DecodesInlineUpToTheLimitAndOnAWorkerAbove) {
    struct Caso {
        qsizetype tamanho;
        bool inline_;
    };
    for (const Caso c : {Caso{2, true}, Caso{65'535, true}, Caso{65'536, false}, Caso{1'000'000, false}}) {
        SCOPED_TRACE(c.tamanho);
        const QString texto = textoJson(c.tamanho);
        QCoro::Task<Json> tarefa = jsonDecodeFora(texto);
        EXPECT_EQ(tarefa.isReady(), c.inline_);
        const Json valor = apoio::aguardar(std::move(tarefa));
        ASSERT_TRUE(valor.is_string());
        EXPECT_EQ(valor.get_ref<const std::string&>().size(), size_t(c.tamanho - 2));
    }
    // The limit counts UTF-16 code units, not bytes: 30,000 "é" are 60,000 bytes but stay inline.
    const QString acentos = u'"' + QString(30'000, u'é') + u'"';
    EXPECT_TRUE(jsonDecodeFora(acentos).isReady());
}

TEST(JsonFora, InvalidJsonIsAFormatErrorInlineAndOnAWorker) {
    // Inline the call itself throws, before any result exists.
    EXPECT_THROW((void)jsonDecodeFora(u"{\"a\": }"_qs), json::ErroDeFormato);

    // On a worker the call returns and the error arrives with the result.
    const QString grande = u"[\"" + QString(70'000, u'a') + u"\",]";
    std::optional<QCoro::Task<Json>> tarefa;
    ASSERT_NO_THROW(tarefa.emplace(jsonDecodeFora(grande)));
    EXPECT_THROW(apoio::aguardar(std::move(*tarefa)), json::ErroDeFormato);
}

TEST(JsonFora, DecodesEveryKindOfValue) {
    const Json pequeno = apoio::aguardar(jsonDecodeFora(u"{\"b\":[1,2.5,\"x\",true,null],\"a\":{}}"_qs));
    EXPECT_EQ(json::compacto(pequeno), R"({"b":[1,2.5,"x",true,null],"a":{}})");
    EXPECT_TRUE(apoio::aguardar(jsonDecodeFora(u"null"_qs)).is_null());
    EXPECT_EQ(apoio::aguardar(jsonDecodeFora(u"42"_qs)), Json(42));
}

TEST(JsonFora, EncodesInlineBelowTheEstimateAndOnAWorkerAbove) {
    const Json pequeno = {{"z", 1}, {"a", "é"}};
    QCoro::Task<QString> inline_ = jsonEncodeFora(pequeno);
    EXPECT_TRUE(inline_.isReady());
    EXPECT_EQ(apoio::aguardar(std::move(inline_)), u"{\"z\":1,\"a\":\"é\"}"_qs);

    Json grande = {{"texto", std::string(70'000, 'x')}, {"n", 1}};
    const QString esperado = json::texto(grande);
    // Above the limit the work goes to a worker (which may finish before this line, so the
    // task's readiness says nothing here); the worker's own naming is tested below.
    EXPECT_GT(estimarTamanhoJson(grande), kLimiteInline);
    QCoro::Task<QString> fora = jsonEncodeFora(grande);
    grande["n"] = 2; // changes after the call are not encoded
    EXPECT_EQ(apoio::aguardar(std::move(fora)), esperado);
}

TEST(JsonFora, SeveralWorkersAtOnce) {
    std::vector<QCoro::Task<Json>> tarefas;
    for (int i = 0; i < 6; ++i)
        tarefas.push_back(jsonDecodeFora(u"[" + QString::number(i) + u"," + textoJson(70'000) + u"]"));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(apoio::aguardar(std::move(tarefas[i]))[0], Json(i));
}

TEST(JsonFora, WorkRunsOnAThreadOfThatNameAndErrorsComeBack) {
    QString nomeQt;
    char nomeDoSistema[32] = {};
    const QThread* interface = QThread::currentThread();
    const QThread* onde = nullptr;
    apoio::aguardar(_fora(u"json-decode"_qs, [&] {
        onde = QThread::currentThread();
        nomeQt = onde->objectName();
        pthread_getname_np(pthread_self(), nomeDoSistema, sizeof nomeDoSistema);
    }));
    EXPECT_NE(onde, interface);
    EXPECT_EQ(nomeQt, u"json-decode"_qs);
    EXPECT_STREQ(nomeDoSistema, "json-decode");

    // The caller resumes on its own thread, with the worker's exception.
    bool voltouNaInterface = false;
    auto falhar = [&]() -> QCoro::Task<void> {
        const QString nome = u"json-encode"_qs;
        std::function<void()> trabalho = [] { throw json::ErroDeFormato("x"); };
        try {
            co_await _fora(nome, std::move(trabalho));
        } catch (const json::ErroDeFormato&) {
            voltouNaInterface = QThread::currentThread() == interface;
        }
    };
    apoio::aguardar(falhar());
    EXPECT_TRUE(voltouNaInterface);
}

TEST(JsonFora, EstimateCountsTextsAndScalarsAndStopsPastTheLimit) {
    struct Caso {
        const char* nome;
        Json valor;
        qint64 esperado;
    };
    const Caso casos[] = {
        {"key of 4 + text of 65,530", {{"abcd", std::string(65'530, 'v')}}, 4 + 2 + 65'530 + 2},
        {"1,000 integers under 4-char keys", inteiros(1'000), 1'000 * (4 + 2 + 8)},
        {"scalars", Json::array({1, 2.5, true, nullptr, Json::object()}), 8 * 4},
        {"UTF-16 units, not bytes", Json("é😀"), 3 + 2},
        {"nested", {{"a", {{"bb", {"c"}}}}}, (1 + 2) + (2 + 2) + (1 + 2)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(estimarTamanhoJson(c.valor), c.esperado);
    }

    // 10,000 entries would be 140,000; the walk stops within one entry past the limit.
    const qint64 grande = estimarTamanhoJson(inteiros(10'000));
    EXPECT_GT(grande, kLimiteInline);
    EXPECT_LE(grande, kLimiteInline + 14);

    // A huge text is not walked to its end.
    const qint64 enorme = estimarTamanhoJson(Json(std::string(5'000'000, 'x')));
    EXPECT_GT(enorme, kLimiteInline);
    EXPECT_LE(enorme, kLimiteInline + 3);
}
