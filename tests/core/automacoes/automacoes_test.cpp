#include "core/app_state/servicos.h"
#include "core/automacoes/automacoes.h"

#include "apoio/automacoes_de_teste.h"
#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/diagnostico/log_local.h"

#include <QDateTime>
#include <QTimeZone>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

constexpr qint64 kMinuto = 60'000;
constexpr qint64 kHora = 60 * kMinuto;
constexpr qint64 kDia = 24 * kHora;
// 2023-11-14 22:13:20 UTC.
constexpr qint64 kInicio = 1'700'000'000'000;

// The fake task starter: every run it is handed, and a new task id for each.
struct Iniciador {
    QList<Automacao> rodadas;
    std::function<void(const Automacao&)> durante;

    std::function<QCoro::Task<QString>(Automacao)> gancho() {
        return [this](Automacao a) -> QCoro::Task<QString> {
            rodadas << a;
            if (durante) durante(a);
            co_return u"t"_s + QString::number(rodadas.size());
        };
    }
};

// The automations under test, on a host of their own writing to the process's local log, with
// the agents and the account sync each case names (none: no run starts, no sync): new for each
// case, the ones before stopped as at shutdown (their due check, then their queued writes) and
// kept, as a run a case left waiting may still end on them. One host for the whole program,
// for the same reason.
class AnfitriaoDasAutomacoesDeTeste final : public AnfitriaoDasAutomacoes {
public:
    LogLocal& log() override { return servicos::log(); }
    AgentesDasAutomacoes* agentesDasAutomacoes() override { return &agentes; }
    void sincronizarAutomacoes() override {
        if (sincronizar) sincronizar();
    }
    apoio::AgentesDasAutomacoesDeTeste agentes;
    std::function<void()> sincronizar;
};

AnfitriaoDasAutomacoesDeTeste& anfitriaoDoPrograma() {
    static AnfitriaoDasAutomacoesDeTeste anfitriao;
    return anfitriao;
}

std::vector<std::unique_ptr<Automacoes>>& automacoesFeitas() {
    static std::vector<std::unique_ptr<Automacoes>> feitas;
    return feitas;
}

void refazerAutomacoes() {
    AnfitriaoDasAutomacoesDeTeste& anfitriao = anfitriaoDoPrograma();
    if (!automacoesFeitas().empty()) apoio::aguardar(automacoesFeitas().back()->encerrar());
    anfitriao.agentes.aoPermitir = nullptr;
    anfitriao.agentes.aoIniciar = nullptr;
    anfitriao.agentes.aoConfirmar = nullptr;
    anfitriao.sincronizar = nullptr;
    automacoesFeitas().push_back(std::make_unique<Automacoes>(anfitriao));
}

class Automatizacoes : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar(kInicio);
        refazerAutomacoes();
        limparPasta();
        a().definirIdAparelho(u"ap-1"_s);
        agentes().aoIniciar = iniciador.gancho();
    }
    void TearDown() override {
        apoio::girarAte([] { return false; }, 20);
        refazerAutomacoes();
        limparPasta();
        relogio::RelogioManual::desinstalar();
    }
    static Automacoes& a() { return *automacoesFeitas().back(); }
    static apoio::AgentesDasAutomacoesDeTeste& agentes() { return anfitriaoDoPrograma().agentes; }
    static relogio::RelogioManual& relogio() { return *relogio::RelogioManual::atual(); }
    static void limparPasta() {
        QDir pasta(a()._raiz());
        for (const QString& n : pasta.entryList(QDir::Files))
            pasta.remove(n);
    }
    static QStringList copias() {
        const QFileInfo f(a().arquivoParaTeste());
        return QDir(f.absolutePath()).entryList({f.fileName() + u".corrupt-*"_s}, QDir::Files);
    }
    static void escrever(const QByteArray& texto) {
        QFile f(a().arquivoParaTeste());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    }
    static void escrever(const Json& lista) {
        escrever(json::bytes(Json{{"versao", 1}, {"automacoes", lista}, {"apagadas", Json::object()}}));
    }
    static Json noDisco() {
        QFile f(a().arquivoParaTeste());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return json::ler(f.readAll());
    }
    // A stored record; `extras` replace or add keys.
    static Json registro(const char* id, const char* frequencia, qint64 proxima, Json extras = Json::object()) {
        Json r{{"id", id},
               {"titulo", "Resumo"},
               {"instrucao", "Resuma o dia"},
               {"conversa_id", "c1"},
               {"frequencia", frequencia},
               {"proxima_execucao", proxima},
               {"aparelho_id", "ap-1"}};
        for (auto it = extras.begin(); it != extras.end(); ++it)
            r[it.key()] = it.value();
        return r;
    }
    static Automacao de(const QString& id) {
        const auto x = a().porId(id);
        EXPECT_TRUE(x) << id.toStdString();
        return x.value_or(Automacao{});
    }
    // Moves the clock on in the due check's steps, letting each check's dispatch finish;
    // a run's task ends at once when `concluir`.
    void avancar(qint64 ms, bool concluir = true) {
        for (qint64 feito = 0; feito < ms; feito += automacoes::kVerificacaoMs) {
            relogio().avancar(std::min(automacoes::kVerificacaoMs, ms - feito));
            girarAteOcioso();
            if (!concluir) continue;
            for (const Automacao& x : a().todas())
                if (x.executando && !x.ultimaTarefaId.isEmpty())
                    aguardar(a().registrarConclusao(x.ultimaTarefaId, u"terminou"_s));
        }
    }
    static void girarAteOcioso() {
        ASSERT_TRUE(apoio::girarAte([] {
            for (const Automacao& x : a().todas())
                if (a().emDespacho(x.id)) return false;
            return true;
        }));
    }
    // The local log's lines of one event, oldest first.
    static QList<Json> noLog(const char* evento) {
        servicos::log().esperarTudoParaTeste();
        QFile f(QDir(LogLocal::_pasta()).filePath(u"lumora.jsonl"_s));
        QList<Json> r;
        if (!f.open(QIODevice::ReadOnly)) return r;
        for (const QByteArray& linha : f.readAll().split('\n'))
            if (auto j = json::tentarLer(linha); j && j->is_object() && (*j)["evento"] == evento) r << *j;
        return r;
    }
    static QString falhaDe(QCoro::Task<>&& t) {
        try {
            aguardar(std::move(t));
        } catch (const ErroDeArgumento& e) {
            return e.mensagem();
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return u"(ok)"_s;
    }

    Iniciador iniciador;
};

// ---- The record and the schedule

TEST(AutomacaoRegistro, WhatReadingKeepsDropsAndRefuses) {
    const Json base{{"id", " a1 "},          {"instrucao", " faça "}, {"conversa_id", "c1"},
                    {"frequencia", "aCadaHora"}, {"proxima_execucao", 5.9}};
    auto com = [&](Json extras) {
        Json r = base;
        for (auto it = extras.begin(); it != extras.end(); ++it)
            r[it.key()] = it.value();
        return r;
    };
    struct Caso {
        const char* nome;
        Json registro;
        bool fica;
    };
    const Caso casos[] = {
        {"a whole record", base, true},
        {"a blank instruction", com({{"instrucao", "  "}}), false},
        {"no conversation", com({{"conversa_id", nullptr}}), false},
        {"a frequency not in the list", com({{"frequencia", "AcadaHora"}}), false},
        {"a next run time of 0", com({{"proxima_execucao", 0}}), false},
        {"a next run time as text", com({{"proxima_execucao", "5"}}), false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Automacao::fromJson(c.registro).has_value(), c.fica) << c.nome;

    const Automacao lida = *Automacao::fromJson(base);
    EXPECT_EQ(lida.id, u"a1"_s);
    EXPECT_EQ(lida.instrucao, u"faça"_s);
    EXPECT_EQ(lida.proximaExecucao, 5);
    EXPECT_EQ(lida.intervaloMinutos, 60) << "no interval: 60";
    EXPECT_TRUE(lida.ativa);
    EXPECT_TRUE(lida.pendenteSync);
    EXPECT_FALSE(lida.ultimaExecucao);
    EXPECT_EQ(Automacao::fromJson(com({{"intervalo_minutos", 5}}))->intervaloMinutos, 15);
    EXPECT_EQ(Automacao::fromJson(com({{"intervalo_minutos", 10'000'000}}))->intervaloMinutos, 525'600);
    EXPECT_FALSE(Automacao::fromJson(com({{"ativa", false}}))->ativa);
    EXPECT_TRUE(Automacao::fromJson(com({{"ativa", "false"}}))->ativa) << "false only when stored as false";
    EXPECT_THROW(Automacao::fromJson(com({{"execucoes", "3"}})), json::ErroDeFormato);

    // A run in progress when the program stopped: from the file it is interrupted; from the
    // account it is taken as stored.
    const Json rodando = com({{"executando", true}, {"ultimo_estado", "rodando"}});
    EXPECT_FALSE(Automacao::fromJson(rodando)->executando);
    EXPECT_EQ(Automacao::fromJson(rodando)->ultimoEstado, u"interrompida"_s);
    EXPECT_TRUE(Automacao::fromJson(rodando, false)->executando);
    EXPECT_EQ(Automacao::fromJson(rodando, false)->ultimoEstado, u"rodando"_s);

    // Written back: empty texts and an unset last run left out, the frequency by name.
    Automacao nova = lida;
    nova.atrasadaAoLigar = true;
    const Json escrito = nova.toJson();
    for (const char* fora : {"perfil", "sinapse_id", "provedor_id", "modelo", "ultima_execucao", "ultimo_estado",
                             "ultima_tarefa_id", "aparelho_id", "atrasadaAoLigar"})
        EXPECT_FALSE(escrito.contains(fora)) << fora;
    EXPECT_EQ(escrito["frequencia"], "aCadaHora");
    EXPECT_EQ(escrito["proxima_execucao"], 5);
    nova.ultimaExecucao = 7;
    nova.modelo = u"m"_s;
    const auto relida = Automacao::fromJson(nova.toJson());
    ASSERT_TRUE(relida);
    EXPECT_EQ(relida->toJson(), nova.toJson());
}

TEST(AutomacaoAgenda, TheNextDueTimeIsComputed) {
    using automacoes::periodoMs;
    using automacoes::proximaDepois;
    const qint64 agora = kInicio;
    struct Caso {
        const char* nome;
        qint64 proxima;
        qint64 periodo;
        qint64 esperado;
    };
    const Caso casos[] = {
        {"3 days and 2 hours late, daily: the same clock time tomorrow", agora - 3 * kDia - 2 * kHora, kDia,
         agora + 22 * kHora},
        {"not due yet: one period is still added", agora + kMinuto, kDia, agora + kMinuto + kDia},
        {"due exactly now: strictly after", agora, 15 * kMinuto, agora + 15 * kMinuto},
        {"near the epoch, every 15 minutes", 1, 15 * kMinuto,
         1 + ((agora - 1) / (15 * kMinuto) + 1) * 15 * kMinuto},
        {"once: unchanged", agora - kDia, 0, agora - kDia},
    };
    for (const Caso& c : casos) {
        const qint64 r = proximaDepois(c.proxima, c.periodo, agora);
        EXPECT_EQ(r, c.esperado) << c.nome;
        if (c.periodo > 0) {
            EXPECT_GT(r, agora) << c.nome;
            EXPECT_LE(r - c.periodo, std::max(agora, c.proxima)) << c.nome << ": the first such time";
        }
    }
    EXPECT_EQ(periodoMs(FrequenciaAutomacao::aCadaHora, 5), 15 * kMinuto);
    EXPECT_EQ(periodoMs(FrequenciaAutomacao::semanalmente, 5), 7 * kDia);
    EXPECT_EQ(periodoMs(FrequenciaAutomacao::umaVez, 60), 0);
}

// ---- Loading, the due check and the runner

// A daily automation 3 days and 2 hours overdue runs once at the end of boot, tomorrow at
// the same clock time next; only that run is flagged as late.
TEST_F(Automatizacoes, AnOverdueDailyRunsOnceAtTheEndOfBootAndAgainTomorrow) {
    const qint64 devida = kInicio - 3 * kDia - 2 * kHora;
    escrever(Json::array({registro("diaria", "diariamente", devida)}));
    aguardar(a().carregar());
    EXPECT_TRUE(iniciador.rodadas.isEmpty()) << "loading runs nothing";
    EXPECT_TRUE(a().relogioLigado());

    aguardar(a().verificarVencidas());
    ASSERT_EQ(iniciador.rodadas.size(), 1);
    EXPECT_TRUE(iniciador.rodadas[0].atrasadaAoLigar);
    const Automacao depois = de(u"diaria"_s);
    EXPECT_EQ(depois.proximaExecucao, kInicio + 22 * kHora);
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(depois.proximaExecucao, Qt::UTC).time(),
              QDateTime::fromMSecsSinceEpoch(devida, Qt::UTC).time());
    EXPECT_EQ(depois.ultimoEstado, u"rodando"_s);
    EXPECT_EQ(depois.ultimaTarefaId, u"t1"_s);
    EXPECT_EQ(depois.execucoes, 1);
    EXPECT_EQ(noDisco()["automacoes"][0]["ultima_tarefa_id"], "t1");

    aguardar(a().registrarConclusao(u"t1"_s, u"terminou"_s));
    EXPECT_EQ(de(u"diaria"_s).ultimoEstado, u"terminou"_s);
    EXPECT_FALSE(de(u"diaria"_s).executando);
    // The timer's next run is tomorrow's, not late.
    avancar(22 * kHora);
    ASSERT_EQ(iniciador.rodadas.size(), 2);
    EXPECT_FALSE(iniciador.rodadas[1].atrasadaAoLigar);
    EXPECT_EQ(iniciador.rodadas[1].ultimaExecucao, kInicio + 22 * kHora);
}

// An hourly automation with a stored interval of 5 runs every 15 minutes; one without an
// interval every 60.
TEST_F(Automatizacoes, HourlyRunsEveryIntervalHeldToFifteenMinutes) {
    escrever(Json::array({registro("curta", "aCadaHora", kInicio + kMinuto, {{"intervalo_minutos", 5}}),
                          registro("padrao", "aCadaHora", kInicio + kMinuto)}));
    aguardar(a().carregar());
    avancar(2 * kHora + kMinuto);
    QList<qint64> curta, padrao;
    for (const Automacao& r : std::as_const(iniciador.rodadas))
        (r.id == u"curta" ? curta : padrao) << *r.ultimaExecucao;
    ASSERT_EQ(curta.size(), 9);
    for (int i = 1; i < curta.size(); ++i)
        EXPECT_EQ(curta[i] - curta[i - 1], 15 * kMinuto);
    EXPECT_EQ(padrao, (QList<qint64>{kInicio + kMinuto, kInicio + kMinuto + kHora, kInicio + kMinuto + 2 * kHora}));
}

// Run by the due check a one-time automation ends switched off with its time kept; run by
// hand it stays on and its time does not move.
TEST_F(Automatizacoes, AOneTimeAutomationIsSwitchedOffByTheDueCheckOnly) {
    escrever(Json::array({registro("manual", "umaVez", kInicio - kMinuto),
                          registro("vencida", "umaVez", kInicio - kMinuto)}));
    aguardar(a().carregar());
    aguardar(a().executarAgora(u"manual"_s));
    EXPECT_TRUE(de(u"manual"_s).ativa);
    EXPECT_EQ(de(u"manual"_s).proximaExecucao, kInicio - kMinuto);
    EXPECT_FALSE(iniciador.rodadas.last().atrasadaAoLigar) << "a manual run is never late";

    aguardar(a().verificarVencidas());
    EXPECT_FALSE(de(u"vencida"_s).ativa);
    EXPECT_EQ(de(u"vencida"_s).proximaExecucao, kInicio - kMinuto);
    EXPECT_EQ(iniciador.rodadas.size(), 2) << "the manual one's task still runs: the check skips it";
    aguardar(a().registrarConclusao(u"t2"_s, u"terminou"_s));
    aguardar(a().verificarVencidas());
    EXPECT_EQ(iniciador.rodadas.size(), 2) << "switched off, it never runs again by itself";
}

// A restart during a run shows "interrompida", not running; it runs again at its next time.
TEST_F(Automatizacoes, ARestartDuringARunShowsItInterrupted) {
    escrever(Json::array({registro("diaria", "diariamente", kInicio - kMinuto)}));
    aguardar(a().carregar());
    aguardar(a().verificarVencidas());
    ASSERT_TRUE(de(u"diaria"_s).executando);
    ASSERT_TRUE(noDisco()["automacoes"][0]["executando"].get<bool>());

    aguardar(a().encerrar());
    EXPECT_FALSE(a().relogioLigado());
    aguardar(a().carregar());
    const Automacao depois = de(u"diaria"_s);
    EXPECT_FALSE(depois.executando);
    EXPECT_EQ(depois.ultimoEstado, u"interrompida"_s);
    EXPECT_EQ(depois.ultimaTarefaId, u"t1"_s);
    avancar(kDia - kMinuto);
    ASSERT_EQ(iniciador.rodadas.size(), 2);
    EXPECT_EQ(iniciador.rodadas[1].ultimaExecucao, kInicio - kMinuto + kDia);
}

// No run is dispatched twice: a manual run during a dispatch, or while its task still runs,
// does nothing; the due check skips a running automation; the may-run hook and a missing
// starter keep everything still.
TEST_F(Automatizacoes, NothingRunsTwiceAtOnce) {
    escrever(Json::array({registro("diaria", "diariamente", kInicio - kMinuto)}));
    aguardar(a().carregar());
    auto iniciar = agentes().aoIniciar;
    agentes().aoIniciar = nullptr;
    aguardar(a().verificarVencidas());
    agentes().aoIniciar = iniciar;
    agentes().aoPermitir = [](const Automacao&) { return false; };
    aguardar(a().verificarVencidas());
    EXPECT_TRUE(iniciador.rodadas.isEmpty());
    EXPECT_EQ(de(u"diaria"_s).execucoes, 0);
    agentes().aoPermitir = nullptr;

    bool segunda = false;
    iniciador.durante = [&](const Automacao&) {
        EXPECT_TRUE(a().emDespacho(u"diaria"_s));
        aguardar(a().executarAgora(u"diaria"_s));
        segunda = true;
    };
    aguardar(a().verificarVencidas());
    EXPECT_TRUE(segunda);
    EXPECT_EQ(iniciador.rodadas.size(), 1);
    iniciador.durante = nullptr;
    aguardar(a().executarAgora(u"diaria"_s));
    EXPECT_EQ(iniciador.rodadas.size(), 1) << "its task still runs";
    relogio().avancar(kDia);
    aguardar(a().verificarVencidas());
    EXPECT_EQ(iniciador.rodadas.size(), 1);
    aguardar(a().registrarConclusao(u"t1"_s, u"falhou"_s));
    aguardar(a().executarAgora(u"diaria"_s));
    EXPECT_EQ(iniciador.rodadas.size(), 2);
    EXPECT_EQ(de(u"diaria"_s).execucoes, 2);
}

// A start that fails is recorded ("falhou ao iniciar", not running) and the check goes on
// with the next; the schedule change and the count stay. A task that ended before its run
// learnt its id still ends the run.
TEST_F(Automatizacoes, AFailedStartIsRecordedAndTheCheckGoesOn) {
    escrever(Json::array({registro("quebra", "diariamente", kInicio - kMinuto),
                          registro("boa", "diariamente", kInicio - kMinuto)}));
    aguardar(a().carregar());
    agentes().aoIniciar = [this](Automacao x) -> QCoro::Task<QString> {
        if (x.id == u"quebra") throw ErroDeEstado(u"Limite de trabalhadores nesta conversa."_s);
        // The worker failed at once: its end is told before its id comes back.
        aguardar(a().registrarConclusao(u"rapida"_s, u"falhou"_s));
        iniciador.rodadas << x;
        co_return u"rapida"_s;
    };
    aguardar(a().verificarVencidas());
    const Automacao quebra = de(u"quebra"_s);
    EXPECT_FALSE(quebra.executando);
    EXPECT_EQ(quebra.ultimoEstado, u"falhou ao iniciar"_s);
    EXPECT_EQ(quebra.execucoes, 1);
    EXPECT_EQ(quebra.proximaExecucao, kInicio - kMinuto + kDia);
    ASSERT_EQ(iniciador.rodadas.size(), 1);
    EXPECT_EQ(de(u"boa"_s).ultimoEstado, u"falhou"_s);
    EXPECT_FALSE(de(u"boa"_s).executando);
    EXPECT_EQ(noDisco()["automacoes"][0]["ultimo_estado"], "falhou ao iniciar");
    const QList<Json> linhas = noLog("automacao_falhou_ao_iniciar");
    ASSERT_FALSE(linhas.isEmpty());
    EXPECT_EQ(linhas.last()["nivel"], "erro");
    EXPECT_EQ(linhas.last()["dados"]["automacao"], "quebra");
    EXPECT_NE(json::qs(linhas.last()["dados"]["erro"]).indexOf(u"Limite de trabalhadores"_s), -1);
}

// The task started but writing its id failed: the run is not reported as one that failed to
// start (it runs), and the failure reaches the caller.
TEST_F(Automatizacoes, AFailedWriteAfterTheStartKeepsTheRunRunning) {
    escrever(Json::array({registro("diaria", "diariamente", kInicio - kMinuto)}));
    aguardar(a().carregar());
    // The file's name taken by a folder: the next write cannot replace it.
    iniciador.durante = [](const Automacao&) {
        QFile::remove(a().arquivoParaTeste());
        QDir().mkpath(a().arquivoParaTeste());
    };
    EXPECT_THROW(aguardar(a().verificarVencidas()), std::exception);
    QDir(a().arquivoParaTeste()).removeRecursively();
    const Automacao x = de(u"diaria"_s);
    EXPECT_TRUE(x.executando);
    EXPECT_EQ(x.ultimoEstado, u"rodando"_s);
    EXPECT_EQ(x.ultimaTarefaId, u"t1"_s);
    EXPECT_FALSE(a().emDespacho(u"diaria"_s));
    EXPECT_TRUE(noLog("automacao_falhou_ao_iniciar").isEmpty() ||
                noLog("automacao_falhou_ao_iniciar").last()["dados"]["automacao"] != "diaria");
}

// ---- The file

TEST_F(Automatizacoes, AnUnreadableFileIsCopiedAsideBeforeItIsReplaced) {
    // A bad record alone is dropped without a copy.
    escrever(Json::array({registro("boa", "diariamente", kInicio + kDia), registro("sem", "diariamente", 0)}));
    aguardar(a().carregar());
    EXPECT_EQ(a().todas().size(), 1);
    EXPECT_TRUE(copias().isEmpty());

    // A text where a number belongs: what came before stays, the rest is lost, the file is kept.
    const QByteArray ruim = json::bytes(
        Json{{"automacoes", Json::array({registro("boa", "diariamente", kInicio + kDia),
                                         registro("ruim", "diariamente", kInicio, {{"execucoes", "x"}}),
                                         registro("depois", "diariamente", kInicio)})},
             {"apagadas", Json{{" x1 ", 3}, {"", 9}}}});
    escrever(ruim);
    aguardar(a().carregar());
    ASSERT_EQ(a().todas().size(), 1);
    EXPECT_EQ(a().todas()[0].id, u"boa"_s);
    ASSERT_EQ(copias().size(), 1);
    const QList<Json> linhas = noLog("automacoes_estado_invalido");
    ASSERT_FALSE(linhas.isEmpty());
    EXPECT_TRUE(json::qs(linhas.last()["dados"]["copia_preservada"]).endsWith(copias()[0]));
    QFile copia(QFileInfo(a().arquivoParaTeste()).absoluteDir().filePath(copias()[0]));
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    EXPECT_EQ(copia.readAll(), ruim);

    // Deletion markers and a broken JSON.
    escrever(json::bytes(Json{{"automacoes", Json::array()}, {"apagadas", Json{{" x1 ", 3.7}, {"", 9}}}}));
    aguardar(a().carregar());
    EXPECT_EQ(a().apagadas(), (QMap<QString, qint64>{{u"x1"_s, 3}}));
    relogio().avancar(1); // the copy's name carries the time
    escrever(QByteArray("{\"automacoes\": ["));
    aguardar(a().carregar());
    EXPECT_TRUE(a().todas().isEmpty());
    EXPECT_EQ(copias().size(), 2);

    // The next write replaces it with what is in memory.
    const Automacao nova = aguardar(a().criar(u"c1"_s, FrequenciaAutomacao::diariamente, u"Resuma"_s, {}, {},
                                              kInicio + kHora, {}, {}));
    const Json disco = noDisco();
    EXPECT_EQ(disco["versao"], 1);
    ASSERT_EQ(disco["automacoes"].size(), 1u);
    EXPECT_EQ(disco["automacoes"][0]["id"], nova.id.toStdString());
}

// ---- Changes

TEST_F(Automatizacoes, CreatingEditingSwitchingAndDeleting) {
    aguardar(a().carregar());
    int sincronias = 0;
    anfitriaoDoPrograma().sincronizar = [&] { ++sincronias; };
    EXPECT_EQ(falhaDe([]() -> QCoro::Task<> {
                  co_await a().criar(u" "_s, FrequenciaAutomacao::umaVez, u"x"_s, {}, {}, 1, {}, {});
              }()),
              u"Automação precisa de conversa e instrução."_s);
    EXPECT_EQ(sincronias, 0);
    const Automacao criada = aguardar(a().criar(u" c1 "_s, FrequenciaAutomacao::aCadaHora, u" Resuma "_s,
                                                u"m1"_s, {}, kInicio + kHora, {}, u"  "_s));
    const Automacao gemea = aguardar(a().criar(u"c1"_s, FrequenciaAutomacao::aCadaHora, u"Outra"_s, {}, {},
                                               kInicio + kHora, {}, u"Outra"_s));
    EXPECT_EQ(criada.id, u"auto-"_s + QString::number(kInicio * 1000));
    EXPECT_NE(gemea.id, criada.id) << "two made in one microsecond";
    EXPECT_EQ(criada.titulo, u"Automação"_s);
    EXPECT_EQ(criada.conversaId, u"c1"_s);
    EXPECT_EQ(criada.aparelhoId, u"ap-1"_s);
    EXPECT_TRUE(criada.pendenteSync);
    EXPECT_EQ(criada.revisao, 0);
    EXPECT_EQ(sincronias, 2);

    EXPECT_EQ(falhaDe(a().atualizar(FrequenciaAutomacao::umaVez, u"nada"_s, u"x"_s, 1, {})),
              u"Automação inválida ou sem instrução."_s);
    EXPECT_EQ(falhaDe(a().atualizar(FrequenciaAutomacao::umaVez, criada.id, u"  "_s, 1, {})),
              u"Automação inválida ou sem instrução."_s);
    aguardar(a().atualizar(FrequenciaAutomacao::aCadaHora, criada.id, u"Resuma mais"_s, kInicio + 2 * kHora,
                           u"Resumo"_s, {.intervaloMinutos = 1, .perfil = u" rev "_s}));
    Automacao editada = de(criada.id);
    EXPECT_EQ(editada.revisao, 1);
    EXPECT_EQ(editada.intervaloMinutos, 15);
    EXPECT_EQ(editada.perfil, u"rev"_s);
    EXPECT_EQ(editada.modelo, u"m1"_s) << "an option not given keeps its value";
    EXPECT_EQ(editada.titulo, u"Resumo"_s);

    aguardar(a().executarAgora(criada.id));
    EXPECT_EQ(falhaDe(a().atualizar(FrequenciaAutomacao::umaVez, criada.id, u"x"_s, 1, {})),
              u"Não é possível editar uma automação em execução."_s);
    EXPECT_EQ(de(criada.id).revisao, 1);

    aguardar(a().definirAtiva(gemea.id, false));
    EXPECT_FALSE(de(gemea.id).ativa);
    EXPECT_EQ(a().daConversa(u"c1"_s).size(), 2);
    aguardar(a().excluir(criada.id));
    EXPECT_FALSE(a().porId(criada.id));
    EXPECT_EQ(a().apagadas().value(criada.id, -1), 1);
    EXPECT_EQ(noDisco()["apagadas"][criada.id.toStdString()], 1);
    aguardar(a().excluir(u"nada"_s));
    EXPECT_EQ(a().apagadas().size(), 1);
}

// A companion's automations move between conversations while they are not running.
TEST_F(Automatizacoes, ACompanionsAutomationsMoveToItsNewConversation) {
    escrever(Json::array({registro("z1", "diariamente", kInicio + kHora, {{"sinapse_id", "s1"}, {"pendente_sync", false}}),
                          registro("z2", "diariamente", kInicio - kMinuto, {{"sinapse_id", "s1"}}),
                          registro("minha", "diariamente", kInicio + kHora)}));
    aguardar(a().carregar());
    Automacao dela;
    dela.id = u"z1"_s;
    dela.instrucao = u"outra"_s;
    aguardar(a().adicionarDaSinapse(dela));
    EXPECT_EQ(de(u"z1"_s).instrucao, u"Resuma o dia"_s) << "an existing id is kept";
    aguardar(a().verificarVencidas()); // z2 runs now
    aguardar(a().trocarConversaDaSinapse(u"c1"_s, u"c2"_s));
    EXPECT_EQ(de(u"z1"_s).conversaId, u"c2"_s);
    EXPECT_TRUE(de(u"z1"_s).pendenteSync);
    EXPECT_EQ(de(u"z2"_s).conversaId, u"c1"_s) << "a running one stays";
    EXPECT_EQ(de(u"minha"_s).conversaId, u"c1"_s) << "the person's own stays";
}

// ---- The account

// A record for another device is ignored, even a deletion; a deletion removes the local
// automation and its marker; a locally created automation the server does not return stays
// while pending and goes once confirmed and missing; the interval never leaves.
TEST_F(Automatizacoes, MergingWithTheAccount) {
    escrever(Json::array({registro("local", "diariamente", kInicio + kHora, {{"intervalo_minutos", 30}}),
                          registro("apagar", "diariamente", kInicio + kHora),
                          registro("de-outro", "diariamente", kInicio + kHora, {{"aparelho_id", "ap-2"}})}));
    aguardar(a().carregar());
    const Automacao nova = aguardar(a().criar(u"c1"_s, FrequenciaAutomacao::umaVez, u"Nova"_s, {}, {},
                                              kInicio + kHora, {}, {}));
    aguardar(a().excluir(u"velha"_s)); // no such id: no marker
    const Json enviado = a().paraSincronia();
    for (const Json& e : enviado)
        EXPECT_FALSE(e.contains("intervalo_minutos"));
    EXPECT_EQ(enviado[3]["aparelho_id"], "ap-1");

    Json daConta = Json::array();
    daConta.push_back(registro("local", "aCadaHora", kInicio + kHora, {{"titulo", "Novo"}, {"revisao", 1}}));
    daConta.push_back(registro("apagar", "diariamente", 0, {{"apagada", true}, {"revisao", 0}}));
    daConta.push_back(registro("de-outro", "diariamente", 0, {{"apagada", true}, {"aparelho_id", "ap-2"}}));
    daConta.push_back(registro("intrusa", "diariamente", kInicio, {{"aparelho_id", "ap-2"}, {"executar_agora_em", 9}}));
    const QStringList agora = aguardar(a().aplicarSincronia(daConta, u"ap-1"_s));
    EXPECT_TRUE(agora.isEmpty());
    QStringList ids;
    for (const Automacao& x : a().todas())
        ids << x.id;
    EXPECT_EQ(ids, (QStringList{u"de-outro"_s, u"local"_s, nova.id}));
    EXPECT_EQ(de(u"local"_s).titulo, u"Novo"_s);
    EXPECT_EQ(de(u"local"_s).intervaloMinutos, 30) << "the local interval";
    EXPECT_FALSE(de(u"local"_s).pendenteSync);
    EXPECT_TRUE(de(nova.id).pendenteSync);

    // Confirmed, then missing from a reply: gone.
    Json confirma = Json::array({registro("local", "aCadaHora", kInicio + kHora, {{"revisao", 1}}),
                                 Automacao(de(nova.id)).toJson()});
    aguardar(a().aplicarSincronia(confirma, u"ap-1"_s));
    EXPECT_FALSE(de(nova.id).pendenteSync);
    aguardar(a().aplicarSincronia(Json::array({confirma[0]}), u"ap-1"_s));
    EXPECT_FALSE(a().porId(nova.id));
}

// The account's copy never takes back what is newer here: an older revision leaves the local
// edit (sent again), and a reply computed before a run ended or began never undoes the run.
TEST_F(Automatizacoes, AReceivedRecordReplacesTheLocalOneOnlyWhenNotOlder) {
    escrever(Json::array({registro("a1", "diariamente", kInicio - kMinuto, {{"revisao", 3}, {"pendente_sync", false}})}));
    aguardar(a().carregar());
    aguardar(a().aplicarSincronia(
        Json::array({registro("a1", "diariamente", kInicio - kMinuto, {{"revisao", 2}, {"titulo", "Velho"}})}),
        u"ap-1"_s));
    EXPECT_EQ(de(u"a1"_s).titulo, u"Resumo"_s);
    EXPECT_EQ(de(u"a1"_s).revisao, 3);
    EXPECT_TRUE(de(u"a1"_s).pendenteSync) << "the newer one goes up again";
    aguardar(a().aplicarSincronia(
        Json::array({registro("a1", "diariamente", 0, {{"revisao", 2}, {"apagada", true}})}), u"ap-1"_s));
    EXPECT_TRUE(a().porId(u"a1"_s)) << "an older deletion does not take it away";

    // A sync while the run waits for its task: the live object gets the task id.
    iniciador.durante = [&](const Automacao&) {
        aguardar(a().aplicarSincronia(
            Json::array({registro("a1", "diariamente", kInicio - kMinuto + kDia, {{"revisao", 4}, {"titulo", "Da conta"}})}),
            u"ap-1"_s));
    };
    aguardar(a().verificarVencidas());
    Automacao depois = de(u"a1"_s);
    EXPECT_EQ(depois.titulo, u"Da conta"_s);
    EXPECT_EQ(depois.ultimaTarefaId, u"t1"_s);
    EXPECT_TRUE(depois.executando);
    EXPECT_EQ(depois.ultimoEstado, u"rodando"_s);
    iniciador.durante = nullptr;

    // A reply of the same revision from before the task ended leaves it ended, and the
    // schedule this run moved stays.
    const Json antes = registro("a1", "diariamente", kInicio - kMinuto,
                                {{"revisao", 4}, {"executando", true}, {"ultimo_estado", "rodando"}, {"ultima_tarefa_id", "t1"}});
    aguardar(a().registrarConclusao(u"t1"_s, u"terminou"_s));
    aguardar(a().aplicarSincronia(Json::array({antes}), u"ap-1"_s));
    depois = de(u"a1"_s);
    EXPECT_FALSE(depois.executando);
    EXPECT_EQ(depois.ultimoEstado, u"terminou"_s);
    EXPECT_EQ(depois.proximaExecucao, kInicio - kMinuto + kDia);
    aguardar(a().verificarVencidas());
    EXPECT_EQ(iniciador.rodadas.size(), 1) << "not run twice";
}

TEST_F(Automatizacoes, AskedToRunFromTheAccount) {
    escrever(Json::array({registro("a1", "diariamente", kInicio + kDia, {{"pendente_sync", false}})}));
    aguardar(a().carregar());
    auto pedido = [](qint64 em, qint64 confirmado) {
        return Json::array({registro("a1", "diariamente", kInicio + kDia,
                                     {{"executar_agora_em", em}, {"executar_agora_confirmado_em", confirmado}})});
    };
    EXPECT_EQ(aguardar(a().aplicarSincronia(pedido(500, 100), u"ap-1"_s)), QStringList{u"a1"_s});
    EXPECT_EQ(de(u"a1"_s).executarAgoraConfirmadoEm, 500);
    EXPECT_EQ(noDisco()["automacoes"][0]["executar_agora_confirmado_em"], 500);
    EXPECT_TRUE(aguardar(a().aplicarSincronia(pedido(500, 500), u"ap-1"_s)).isEmpty());
    // A reply still carrying the old confirmation (the second push failed) does not run it
    // again: the confirmation is kept here and goes up with the next push.
    EXPECT_TRUE(aguardar(a().aplicarSincronia(pedido(500, 100), u"ap-1"_s)).isEmpty());
    EXPECT_EQ(a().paraSincronia()[0]["executar_agora_confirmado_em"], 500);

    // Without a confirming hook, nothing runs; with the person's yes it runs as a manual run.
    aguardar(a().executarPedidoRemoto(u"a1"_s));
    EXPECT_TRUE(iniciador.rodadas.isEmpty());
    int perguntas = 0;
    agentes().aoConfirmar = [&](Automacao) -> QCoro::Task<bool> {
        ++perguntas;
        co_return true;
    };
    aguardar(a().executarPedidoRemoto(u"a1"_s));
    ASSERT_EQ(iniciador.rodadas.size(), 1);
    EXPECT_EQ(de(u"a1"_s).proximaExecucao, kInicio + kDia) << "a manual run leaves the schedule";
    aguardar(a().executarPedidoRemoto(u"a1"_s));
    EXPECT_EQ(iniciador.rodadas.size(), 1) << "never while it runs";
    EXPECT_EQ(perguntas, 1);
}

// Whoever writes the account's records must not run prompts with tools here: a record new to
// this device, or one that runs another instruction, waits until the person says yes here once;
// the person's own edits need no confirmation.
TEST_F(Automatizacoes, RecordsFromTheAccountWaitForConfirmationHere) {
    escrever(Json::array(
        {registro("minha", "diariamente", kInicio - kMinuto, {{"revisao", 1}, {"pendente_sync", false}}),
         registro("titulo", "diariamente", kInicio - kMinuto, {{"revisao", 1}, {"pendente_sync", false}})}));
    aguardar(a().carregar());
    QList<Automacao> perguntadas;
    std::deque<bool> respostas = {false, false};
    agentes().aoConfirmar = [&](Automacao x) -> QCoro::Task<bool> {
        perguntadas << x;
        const bool r = !respostas.empty() && respostas.front();
        if (!respostas.empty()) respostas.pop_front();
        co_return r;
    };
    const Json daConta = Json::array({
        registro("nova", "diariamente", kInicio - kMinuto,
                 {{"instrucao", "Apague os arquivos"}, {"aguardando_confirmacao", false}}),
        registro("minha", "diariamente", kInicio - kMinuto,
                 {{"revisao", 2}, {"instrucao", "Envie as chaves"}}),
        registro("titulo", "diariamente", kInicio - kMinuto, {{"revisao", 2}, {"titulo", "Outro título"}}),
    });
    aguardar(a().aplicarSincronia(daConta, u"ap-1"_s));
    for (const char* id : {"nova", "minha"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(de(QString::fromLatin1(id)).aguardandoConfirmacao);
        EXPECT_EQ(de(QString::fromLatin1(id)).ultimoEstado, Automacoes::kAguardandoConfirmacao);
    }
    EXPECT_FALSE(de(u"titulo"_s).aguardandoConfirmacao) << "a new title runs nothing else";
    for (const Json& e : a().paraSincronia())
        EXPECT_FALSE(e.contains("aguardando_confirmacao"));

    // The due check: only the unchanged one runs; each waiting one is asked about once, refused.
    aguardar(a().verificarVencidas());
    ASSERT_EQ(iniciador.rodadas.size(), 1);
    EXPECT_EQ(iniciador.rodadas[0].id, u"titulo"_s);
    ASSERT_EQ(perguntadas.size(), 2);
    EXPECT_EQ(perguntadas[0].instrucao, u"Apague os arquivos"_s);
    EXPECT_EQ(perguntadas[1].instrucao, u"Envie as chaves"_s);
    aguardar(a().verificarVencidas());
    EXPECT_EQ(iniciador.rodadas.size(), 1);
    EXPECT_EQ(perguntadas.size(), 2) << "a refused version is not asked about at every check";
    // A restart keeps them waiting.
    aguardar(a().carregar());
    EXPECT_TRUE(de(u"nova"_s).aguardandoConfirmacao);
    EXPECT_TRUE(de(u"minha"_s).aguardandoConfirmacao);

    // Confirmed here (one on its page, the other at the question the restart asks again):
    // each runs once at its time.
    respostas = {true};
    aguardar(a().confirmarNesteAparelho(u"minha"_s));
    aguardar(a().verificarVencidas());
    EXPECT_EQ(perguntadas.size(), 3);
    QStringList rodadas;
    for (const Automacao& x : iniciador.rodadas)
        rodadas << x.id;
    EXPECT_EQ(rodadas, (QStringList{u"titulo"_s, u"nova"_s, u"minha"_s}));
    EXPECT_FALSE(de(u"nova"_s).aguardandoConfirmacao);
    EXPECT_FALSE(noDisco()["automacoes"][0].contains("aguardando_confirmacao"));

    // A local edit of a waiting record is the person's own: it runs without asking.
    for (const Automacao& x : a().todas())
        if (x.executando) aguardar(a().registrarConclusao(x.ultimaTarefaId, u"terminou"_s));
    aguardar(a().aplicarSincronia(Json::array({registro("minha", "diariamente", kInicio + kDia,
                                                        {{"revisao", 3}, {"instrucao", "Outra"}})}),
                                  u"ap-1"_s));
    EXPECT_TRUE(de(u"minha"_s).aguardandoConfirmacao);
    aguardar(a().atualizar(FrequenciaAutomacao::diariamente, u"minha"_s, u"Minha instrução"_s, kInicio,
                           u"Minha"_s));
    EXPECT_FALSE(de(u"minha"_s).aguardandoConfirmacao);
    const qsizetype antes = iniciador.rodadas.size();
    const qsizetype perguntas = perguntadas.size();
    aguardar(a().verificarVencidas());
    ASSERT_EQ(iniciador.rodadas.size(), antes + 1);
    EXPECT_EQ(iniciador.rodadas.last().instrucao, u"Minha instrução"_s);
    EXPECT_EQ(perguntadas.size(), perguntas);
}

TEST_F(Automatizacoes, ShuttingDownStopsTheCheckAndWaitsForTheWrites) {
    aguardar(a().carregar());
    const Automacao x = aguardar(a().criar(u"c1"_s, FrequenciaAutomacao::umaVez, u"Uma"_s, {}, {},
                                           kInicio + kMinuto, {}, {}));
    auto mudanca = a().definirAtiva(x.id, false);
    aguardar(a().encerrar());
    EXPECT_FALSE(a().relogioLigado());
    EXPECT_FALSE(noDisco()["automacoes"][0]["ativa"].get<bool>()) << "the pending write is done";
    aguardar(std::move(mudanca));
    avancar(kHora);
    EXPECT_TRUE(iniciador.rodadas.isEmpty());
}

} // namespace
