/*
 * Checks the limits placed on a tool cycle: which limits an address and use select, how much time
 * a new round may take, the texts reported when time runs out, and a wrapper that cuts off an
 * event stream at a deadline. The first three tests call plain functions and compare results. The
 * stream tests share a fixture that joins a controllable source, a manual clock and an
 * interruption counter, so no real time has to pass. They cover three endings: normal completion,
 * timeout and a dropped consumer.
 */
#include "core/portas/orcamento_ciclo_ferramentas.h"
#include "core/rede/transport_erro.h"
#include "llm/tetos_ferramenta.h"

#include "apoio/impressao.h"
#include "apoio/tarefa.h"
#include "core/base/despertador.h"
#include "core/base/relogio.h"

#include <gtest/gtest.h>
#include <stdexcept>

using tetos_ferramenta::tetosPara;

namespace {

TEST(TetosFerramenta, SetChosenByPlaceAndUseThenProfileOverrides) {
    struct Caso {
        const char* base;
        std::optional<qint64> duracao;
        ModoDeUso uso;
        std::optional<qint64> voltas;
        TetosFerramenta esperado;
    };
    const Caso casos[] = {
        {"http://192.168.0.10:8080/v1", std::nullopt, ModoDeUso::code, std::nullopt, {8, 4, 480'000}},
        {"http://172.16.0.1/v1", std::nullopt, ModoDeUso::chat, std::nullopt, {8, 4, 480'000}},
        {"http://172.15.0.1/v1", std::nullopt, ModoDeUso::chat, std::nullopt, {60, 6, 900'000}},
        {"http://172.32.0.1/v1", std::nullopt, ModoDeUso::code, std::nullopt, {200, 8, 2'700'000}},
        {"http://[fd00::1]:11434/v1", std::nullopt, ModoDeUso::chat, std::nullopt, {8, 4, 480'000}},
        {"https://fdn.example.com/v1", std::nullopt, ModoDeUso::chat, std::nullopt, {60, 6, 900'000}},
        {"not a url at all ::", std::nullopt, ModoDeUso::chat, std::nullopt, {60, 6, 900'000}},
        {"runtime://claude", std::nullopt, ModoDeUso::code, std::nullopt, {200, 8, 2'700'000}},
        {"https://api.openai.com/v1", std::nullopt, ModoDeUso::chat, 0, {60, 6, 900'000}},
        {"https://api.openai.com/v1", std::nullopt, ModoDeUso::chat, 25, {25, 6, 900'000}},
        {"https://api.openai.com/v1", 600'000, ModoDeUso::chat, std::nullopt, {60, 6, 600'000}},
        {"https://api.openai.com/v1", 0, ModoDeUso::code, std::nullopt, {200, 8, 2'700'000}},
        {"http://localhost:1234/v1", 60'000, ModoDeUso::code, 3, {3, 4, 60'000}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(tetosPara(QString::fromLatin1(c.base), c.duracao, c.uso, c.voltas), c.esperado) << c.base;
    EXPECT_FALSE(tetos_ferramenta::enderecoLocal(""));
    // Surrounding blanks and letter case must not hide a local address, and no path is needed.
    EXPECT_TRUE(tetos_ferramenta::enderecoLocal("  HTTP://LOCALHOST:11434  "));
}

TEST(OrcamentoCicloFerramentas, WindowsOfNewRounds) {
    EXPECT_THROW(OrcamentoCicloFerramentas(0), std::invalid_argument);
    try {
        OrcamentoCicloFerramentas(-5);
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "O ciclo e o piso por rodada precisam ser finitos e positivos.");
    }

    // The shorter of cycle and mission time wins, here 100 s.
    const OrcamentoCicloFerramentas missaoCurta(480'000, 100'000);
    EXPECT_EQ(missaoCurta.duracaoAbsolutaMs(), 100'000);
    EXPECT_FALSE(missaoCurta.limiteDaVoltaMs(0, true)); // below the 120 s floor
    EXPECT_TRUE(missaoCurta.mensagem(true).startsWith("verificacao_pendente"));

    // When the cycle itself is shorter than 120 s the floor shrinks to the cycle length, so a full
    // 60 s round is still granted.
    const OrcamentoCicloFerramentas cicloCurto(60'000, 100'000);
    EXPECT_EQ(cicloCurto.duracaoAbsolutaMs(), 60'000);
    EXPECT_EQ(cicloCurto.limiteDaVoltaMs(0, true), 60'000);

    // A negative mission remainder is clamped to 0, which leaves no room even for a first round.
    EXPECT_EQ(OrcamentoCicloFerramentas(480'000, -10).duracaoAbsolutaMs(), 0);
    EXPECT_FALSE(OrcamentoCicloFerramentas(480'000, -10).limiteDaVoltaMs(0, true));

    const OrcamentoCicloFerramentas cem(100'000);
    EXPECT_EQ(cem.limiteDaVoltaMs(0, true), 100'000);
    EXPECT_FALSE(cem.limiteDaVoltaMs(30'000, false)); // 70 s left, the floor is the whole 100 s
    EXPECT_EQ(cem.limiteDaVoltaMs(0, false), 100'000);

    const OrcamentoCicloFerramentas longo(480'000);
    // Time past the end counts as 0, never negative.
    EXPECT_EQ(longo.restanteMs(500'000), 0);
    // The floor is inclusive: 480'000 - 360'000 leaves exactly 120'000 and passes, while one
    // millisecond later 119'999 is refused.
    EXPECT_EQ(longo.limiteDaVoltaMs(360'000, false), 120'000);
    EXPECT_FALSE(longo.limiteDaVoltaMs(360'001, false));
}

TEST(OrcamentoCicloFerramentas, TextsAndTheirRecognition) {
    const QString esperado =
        QStringLiteral("fallback_ferramentas_esgotadas") + ": o ciclo de ferramentas " +
        "atingiu o limite seguro de tempo" + "; Teto configurado: " + "480" + " segundo(s) por ciclo" + ". " +
        "Retome do último ponto seguro confirmado ou divida a tarefa em partes menores; confira "
        "ações sem resultado confirmado antes de repeti-las.";
    EXPECT_EQ(OrcamentoCicloFerramentas(480'000).mensagem(), esperado);
    // Seconds are cut off, not rounded: 480'500 ms prints as 480 and 99'900 ms as 99.
    const QString missao = OrcamentoCicloFerramentas(480'500, 99'900).mensagem(true);
    EXPECT_EQ(missao,
              "verificacao_pendente: o ciclo de ferramentas não iniciou outra rodada porque o tempo restante "
              "não comporta o piso de 120 segundo(s); Teto configurado: 480 segundo(s) por ciclo; orçamento "
              "restante da missão no início do ciclo: 99 segundo(s). A tarefa longa pode continuar "
              "automaticamente se houver progresso confirmado e a continuação automática estiver ativa. "
              "Retome do último ponto seguro confirmado ou divida a tarefa em partes menores; confira ações "
              "sem resultado confirmado antes de repeti-las.");
    // Before a round without a mission the prefix stays the exhausted one.
    EXPECT_TRUE(OrcamentoCicloFerramentas(100'000).mensagem(true).startsWith(
        "fallback_ferramentas_esgotadas: o ciclo de ferramentas não iniciou"));
    for (const QString& t : {esperado, missao, OrcamentoCicloFerramentas(1'000, 5).mensagem()})
        EXPECT_TRUE(orcamento_ciclo_ferramentas::ehLimiteDeTempoDoCiclo(t)) << t.toStdString();
    // Recognition needs more than a known prefix, and the text must start with it: a different
    // continuation, a bare prefix and a message wrapped in "Erro: " are all rejected.
    for (const char* t :
         {"fallback_ferramentas_esgotadas: outra coisa", "verificacao_pendente",
          "Erro: fallback_ferramentas_esgotadas: o ciclo de ferramentas atingiu o limite seguro de tempo;"})
        EXPECT_FALSE(orcamento_ciclo_ferramentas::ehLimiteDeTempoDoCiclo(QString::fromUtf8(t))) << t;
}

// A source that yields one event, then waits until released (or interrupted).
struct FonteControlada {
    Despertador soltar;
    bool interrompida = false;
    int eventosDepois = 1;
};

// Holds a raw pointer, so the FonteControlada must outlive the generator. The flag is read only
// after the wait ends; whoever interrupts has to set it before waking the source.
QCoro::AsyncGenerator<LlmEvent> fonte(FonteControlada* f) {
    co_yield LlmEvent::delta("a");
    co_await f->soltar.esperar();
    // This text differs from the limit message, so a test can tell which of the two errors reached
    // the consumer.
    if (f->interrompida)
        throw LlmException("Operation canceled (127.0.0.1)", std::nullopt, QStringLiteral("rede"));
    for (int i = 0; i < f->eventosDepois; ++i)
        co_yield LlmEvent::delta("b");
    co_yield LlmEvent::done(std::nullopt);
}

struct Resultado {
    QStringList tipos;
    QString erro;
};

// Takes the generator by value, so the coroutine owns it until it finishes. Events are recorded as
// "type:text", which makes a done event without text "done:". An LlmException ends up in erro
// beside the events already received; other exceptions propagate through the task.
QCoro::Task<Resultado> consumir(QCoro::AsyncGenerator<LlmEvent> g) {
    Resultado r;
    try {
        QCORO_FOREACH(const LlmEvent& e, g) {
            r.tipos << e.type() + ":" + e.text;
        }
    } catch (const LlmException& e) {
        r.erro = e.mensagem;
    }
    co_return r;
}

class ComLimiteAbsoluto : public ::testing::Test {
protected:
    // The manual clock has to be in place before a test builds its limited stream, since the
    // deadline is driven by advancing it.
    void SetUp() override { _relogio = &relogio::RelogioManual::instalar(); }
    void TearDown() override { relogio::RelogioManual::desinstalar(); }
    relogio::RelogioManual* _relogio = nullptr;
    FonteControlada _fonte;
    int _interrupcoes = 0;

    QCoro::AsyncGenerator<LlmEvent> limitado(qint64 limiteMs) {
        return orcamento_ciclo_ferramentas::comLimiteAbsoluto(
            fonte(&_fonte), limiteMs,
            [this] {
                ++_interrupcoes;
                // Set before the wake-up, otherwise the source could resume and carry on as if
                // released normally.
                _fonte.interrompida = true;
                _fonte.soltar.tocar();
                // Thrown on purpose: a failing interruption must neither replace the stream's
                // result nor reach the consumer.
                throw std::runtime_error("swallowed");
            },
            [] {
                return std::make_exception_ptr(LlmException(OrcamentoCicloFerramentas(480'000).mensagem()));
            });
    }
};

TEST_F(ComLimiteAbsoluto, NormalEndStillInterruptsOnce) {
    auto t = consumir(limitado(10'000));
    // Without this release the source would keep waiting, because nothing advances the clock here.
    _fonte.soltar.tocar();
    const auto r = apoio::aguardar(std::move(t));
    EXPECT_EQ(r.tipos, (QStringList{"delta:a", "delta:b", "done:"}));
    EXPECT_TRUE(r.erro.isEmpty());
    EXPECT_EQ(_interrupcoes, 1);
    _relogio->avancar(20'000); // the timer firing after the end does nothing more
    EXPECT_EQ(_interrupcoes, 1);
}

TEST_F(ComLimiteAbsoluto, TimeLimitInterruptsAndEndsWithTheFactoryError) {
    auto t = consumir(limitado(10'000));
    QCoreApplication::processEvents();
    // One millisecond short of the 10'000 limit nothing may happen; the next single step reaches
    // it exactly.
    _relogio->avancar(9'999);
    EXPECT_EQ(_interrupcoes, 0);
    _relogio->avancar(1);
    const auto r = apoio::aguardar(std::move(t));
    EXPECT_EQ(r.tipos, QStringList{"delta:a"});
    // The consumer sees the factory's error, not the "Operation canceled" one thrown by the
    // interrupted source.
    EXPECT_TRUE(orcamento_ciclo_ferramentas::ehLimiteDeTempoDoCiclo(r.erro)) << r.erro.toStdString();
    EXPECT_EQ(_interrupcoes, 1);
}

TEST_F(ComLimiteAbsoluto, DroppingTheOutputInterruptsOnce) {
    {
        auto g = limitado(10'000);
        // Reads one event and finishes while g stays alive outside it, so ending this task alone
        // must not interrupt the source.
        auto pegarUm = [&]() -> QCoro::Task<QString> {
            auto it = co_await g.begin();
            co_return (*it).text;
        };
        EXPECT_EQ(apoio::aguardar(pegarUm()), "a");
        EXPECT_EQ(_interrupcoes, 0);
    }
    // Leaving the block destroyed g, and that alone triggers the interruption. Advancing past the
    // deadline afterwards must not add a second one.
    EXPECT_EQ(_interrupcoes, 1);
    _relogio->avancar(20'000);
    EXPECT_EQ(_interrupcoes, 1);
}

} // namespace
