/*
 * Pins down the rating event built from a DadosDaAvaliacao: its exact serialized text, the
 * clamping of its counts, the fallbacks of its text fields and the refusal of an unknown rating.
 * base() supplies a complete, valid "down" record; the tests change fields on a fresh copy and
 * read what eventoDeAvaliacaoResposta returns. The reason normalizer is also tested alone.
 */
#include "core/turno/avaliacao_resposta.h"

#include "core/base/erros.h"
#include "plataforma/plataforma.h"

#include <gtest/gtest.h>

using avaliacao_resposta::DadosDaAvaliacao;
using avaliacao_resposta::eventoDeAvaliacaoResposta;
using avaliacao_resposta::normalizarMotivoAvaliacao;

namespace {

// turns and the previous rating are not set here, so tests that expect "turns":0 or no previous
// keys rely on the struct's own defaults. The padded, upper-case reason makes the full event prove
// normalization too: "  LOOPED " must leave as "looped".
DadosDaAvaliacao base() {
    DadosDaAvaliacao d;
    d.version = QStringLiteral("3.2.1");
    d.build = 412;
    d.provider = QStringLiteral("openai");
    d.model = QStringLiteral("gpt-4o-mini");
    d.mode = QStringLiteral("code");
    d.status = QStringLiteral("failed");
    d.rating = QStringLiteral("down");
    d.reason = QStringLiteral("  LOOPED ");
    d.tools = 3;
    d.tests = 2;
    d.failures = 1;
    d.fallbacks = 1;
    d.durationMs = 5'000;
    d.tokens = 1'200;
    return d;
}

} // namespace

// Outer whitespace and letter case are ignored, then the whole word must be a known reason. "
// Ignored_Request " becomes "ignored_request", but "tool failed", with a space for the underscore,
// gives an empty string. An unknown reason is dropped without an error.
TEST(AvaliacaoResposta, MotivosConhecidosSaoNormalizadosEOsDemaisSomem) {
    const struct {
        const char* entrada;
        const char* esperado;
    } casos[] = {
        {"incorrect", "incorrect"},
        {" Ignored_Request ", "ignored_request"},
        {"LOOPED", "looped"},
        {"tool_failed", "tool_failed"},
        {"unclear\n", "unclear"},
        {"offensive", "offensive"},
        {"slow", ""},
        {"", ""},
        {"tool failed", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(normalizarMotivoAvaliacao(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.esperado))
            << c.entrada;
}

TEST(AvaliacaoResposta, EventoCompletoSaiComAsChavesNaOrdemDoFio) {
    const Json e = eventoDeAvaliacaoResposta(base());
    // Comparing the dumped text makes key order part of the contract: a Json that sorted its keys
    // would put "build" first and fail. The platform name is spliced in unescaped, so it must hold
    // no character that JSON escapes.
    const std::string esperado =
        R"({"consent":true,"platform":")" + plataforma::nome().toStdString() +
        R"(","version":"3.2.1","build":412,"provider":"openai","model":"gpt-4o-mini","mode":"code",)"
        R"("status":"failed","tools":3,"tests":2,"failures":1,"fallbacks":1,"duration_ms":5000,)"
        R"("turns":0,"tokens":1200,"rating":"down","reason":"looped"})";
    EXPECT_EQ(e.dump(), esperado);
}

TEST(AvaliacaoResposta, ContagensFicamDentroDosLimites) {
    const struct {
        const char* nome;
        // The member pointer lets one loop aim each row at a different count; the field must be a
        // qint64.
        qint64 DadosDaAvaliacao::*campo;
        const char* chave;
        qint64 valor;
        qint64 enviado;
    } casos[] = {
        {"tokens acima", &DadosDaAvaliacao::tokens, "tokens", 3'000'000'000, 1'000'000'000},
        {"tokens no teto", &DadosDaAvaliacao::tokens, "tokens", 1'000'000'000, 1'000'000'000},
        {"duração negativa", &DadosDaAvaliacao::durationMs, "duration_ms", -5, 0},
        {"duração acima de 7 dias", &DadosDaAvaliacao::durationMs, "duration_ms", 604'800'001, 604'800'000},
        {"ferramentas", &DadosDaAvaliacao::tools, "tools", 10'001, 10'000},
        {"verificações negativas", &DadosDaAvaliacao::tests, "tests", -1, 0},
        {"falhas", &DadosDaAvaliacao::failures, "failures", 99'999, 10'000},
        {"trocas de motor", &DadosDaAvaliacao::fallbacks, "fallbacks", 1'001, 1'000},
    };
    // Values outside a bound are moved to it, not refused: 3,000,000,000 tokens are sent as
    // 1,000,000,000 and -5 ms as 0. The duration limit is 7 × 24 × 3600 × 1000 = 604,800,000 ms,
    // and one more is cut back to it.
    for (const auto& c : casos) {
        DadosDaAvaliacao d = base();
        d.*c.campo = c.valor;
        const Json e = eventoDeAvaliacaoResposta(d);
        EXPECT_EQ(e[c.chave].get<qint64>(), c.enviado) << c.nome;
        EXPECT_EQ(e["turns"], 0) << c.nome;
    }
}

// The reason depends on the rating: "up" drops even the valid "looped". An unknown mode falls back
// to "chat" and the unknown status "streaming" to "completed". The previous pair follows the same
// rule: a previous "up" loses its reason, and the invalid "meh" removes both keys.
TEST(AvaliacaoResposta, ModoStatusEAvaliacaoAnteriorNormalizados) {
    const struct {
        const char* nome;
        const char* rating;
        const char* reason;
        const char* mode;
        const char* status;
        const char* previousRating;
        const char* previousReason;
        const char* esperadoFim; // the event from "mode" on, without the counts
    } casos[] = {
        {"up nunca leva motivo", "up", "looped", "zu", "completed", "", "", R"(zu|completed|up|-|-|-)"},
        {"motivo desconhecido some", "down", "slow", "chat", "streaming", "", "",
         R"(chat|completed|down|-|-|-)"},
        {"modo desconhecido vira chat", "down", "unclear", "plan", "cancelled", "up", "looped",
         R"(chat|cancelled|down|unclear|up|-)"},
        {"anterior down leva motivo normalizado", "up", "", "code", "blocked", "down", " Tool_Failed ",
         R"(code|blocked|up|-|down|tool_failed)"},
        {"anterior inválido some com o motivo", "down", "offensive", "code", "failed", "meh", "looped",
         R"(code|failed|down|offensive|-|-)"},
    };
    // An absent key shows as "-", which keeps it apart from a key sent with an empty value; that
    // would leave an empty slot and fail the comparison.
    const auto campo = [](const Json& e, const char* k) {
        return e.contains(k) ? e[k].get<std::string>() : std::string("-");
    };
    for (const auto& c : casos) {
        DadosDaAvaliacao d = base();
        d.rating = QString::fromUtf8(c.rating);
        d.reason = QString::fromUtf8(c.reason);
        d.mode = QString::fromUtf8(c.mode);
        d.status = QString::fromUtf8(c.status);
        d.previousRating = QString::fromUtf8(c.previousRating);
        d.previousReason = QString::fromUtf8(c.previousReason);
        const Json e = eventoDeAvaliacaoResposta(d);
        const std::string obtido = campo(e, "mode") + "|" + campo(e, "status") + "|" + campo(e, "rating") +
                                   "|" + campo(e, "reason") + "|" + campo(e, "previous_rating") + "|" +
                                   campo(e, "previous_reason");
        EXPECT_EQ(obtido, c.esperadoFim) << c.nome;
        // The optional keys come last, in table order.
        std::vector<std::string> chaves;
        for (auto it = e.begin(); it != e.end(); ++it)
            chaves.push_back(it.key());
        const auto rating = std::find(chaves.begin(), chaves.end(), "rating");
        // Stops before rating + 1 is computed, which would be undefined on an end iterator.
        ASSERT_NE(rating, chaves.end()) << c.nome;
        const std::vector<std::string> depois(rating + 1, chaves.end());
        std::vector<std::string> ordenadas;
        for (const char* k : {"reason", "previous_rating", "previous_reason"})
            if (e.contains(k)) ordenadas.push_back(k);
        EXPECT_EQ(depois, ordenadas) << c.nome;
    }
}

// Unlike mode and status, the rating has no fallback and its case matters: "UP" throws. The
// message must name the field and the accepted values.
TEST(AvaliacaoResposta, AvaliacaoQueNaoEUpNemDownERecusada) {
    for (const char* rating : {"", "UP", "Down", "neutral"}) {
        DadosDaAvaliacao d = base();
        d.rating = QString::fromUtf8(rating);
        try {
            eventoDeAvaliacaoResposta(d);
            ADD_FAILURE() << "aceitou " << rating;
        } catch (const ErroDeArgumento& erro) {
            EXPECT_TRUE(erro.mensagem().contains(u"rating")) << rating;
            EXPECT_TRUE(erro.mensagem().contains(u"use up ou down")) << rating;
        }
    }
}
