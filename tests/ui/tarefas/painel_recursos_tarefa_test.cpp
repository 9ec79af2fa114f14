/*
 * Checks the charts and panels that show what tasks use of CPU, memory and disk, from plain
 * geometry up to whole widgets. The first tests call functions that need no window: samples go in,
 * pieces of line or checked values come out. The later ones use a fixture that puts made-up tasks,
 * missions and samples into the shared registries, shows panels in one window and finds their
 * labels by object name. The sampler is shared state, so the fixture swaps it before each test and
 * puts it back once the panels are gone. A manual clock drives the timers, so no test waits in
 * real time.
 */
#include "ui/tarefas/painel_recursos_tarefa.h"

#include "apoio/captura.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/tarefas/recursos_tarefa.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "ui/base/tema.h"
#include "ui/tarefas/recursos_executor_local.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace estado_teste;
using namespace Qt::StringLiterals;
using namespace painel_recursos_tarefa;

namespace {

// Builds a sample from its time and the two CPU values. The computer's figures are fixed and the
// task's disk use stays unset, so a test that needs the output line must fill in discoTarefaMb
// itself.
AmostraRecursosTarefa amostra(qint64 em, std::optional<double> cpuTarefa,
                              std::optional<double> cpuPc = 50.0) {
    AmostraRecursosTarefa a;
    a.em = em;
    a.cpuTarefa = cpuTarefa;
    a.cpuPc = cpuPc;
    a.memoriaPcMb = 2048;
    // Zero is a real reading here, not a missing one: the memory chart gets points from it, which
    // the test of the automatic maximum relies on.
    a.memoriaTarefaMb = 0;
    a.discoLivreMb = 10240;
    return a;
}

// A reader picks the one value a chart draws from each sample. It returns an optional, and an
// empty one breaks the line instead of drawing a zero.
const LeitorDaAmostra cpuDaTarefa = [](const AmostraRecursosTarefa& a) { return a.cpuTarefa; };
const LeitorDaAmostra memoriaDaTarefa = [](const AmostraRecursosTarefa& a) { return a.memoriaTarefaMb; };

} // namespace

// The numbers after the reader are the maximum, the width and the height. With 25 of 100 on a
// height of 70, y is 70 * 0.75 = 52.5, because y grows downwards and zero lies at 70.
TEST(GraficoDeRecursos, PointsSitByTimeFromTheRightEdgeAndBreakOnGaps) {
    // One sample: one dot at the right edge.
    const QList<QList<QPointF>> um = trechos({amostra(1000, 25)}, cpuDaTarefa, 100, 200, 70);
    ASSERT_EQ(um.size(), 1);
    ASSERT_EQ(um[0].size(), 1);
    EXPECT_DOUBLE_EQ(um[0][0].x(), 200);
    EXPECT_DOUBLE_EQ(um[0][0].y(), 70 * 0.75);

    // Five seconds are spread over the minimum span of ten: the points sit in the right half.
    QList<AmostraRecursosTarefa> curtas;
    // Six samples from 1000 to 6000 ms cover 5 s. Over the 10 s minimum the first one lies halfway
    // back, at 200 * (1 - 5/10) = 100, and the newest sits at 200.
    for (int i = 0; i <= 5; ++i)
        curtas << amostra(1000 + i * 1000, 10);
    const QList<QList<QPointF>> meio = trechos(curtas, cpuDaTarefa, 100, 200, 70);
    ASSERT_EQ(meio.size(), 1);
    EXPECT_DOUBLE_EQ(meio[0].first().x(), 100);
    EXPECT_DOUBLE_EQ(meio[0].last().x(), 200);

    // A gap of 36 s breaks the line; 34 s does not; a missing value always does.
    EXPECT_EQ(trechos({amostra(0, 1), amostra(36'000, 1)}, cpuDaTarefa, 100, 200, 70).size(), 2);
    EXPECT_EQ(trechos({amostra(0, 1), amostra(34'000, 1)}, cpuDaTarefa, 100, 200, 70).size(), 1);
    EXPECT_EQ(
        trechos({amostra(0, 1), amostra(1000, std::nullopt), amostra(2000, 1)}, cpuDaTarefa, 100, 200, 70)
            .size(),
        2);
    // NaN counts as missing. The result has no piece at all, not one empty piece, so code that
    // takes the first point of each piece stays valid.
    EXPECT_EQ(
        trechos({amostra(0, std::numeric_limits<double>::quiet_NaN())}, cpuDaTarefa, 100, 200, 70).size(), 0);

    // Samples older than 30 minutes stick to the left edge.
    const QList<QList<QPointF>> velhas =
        trechos({amostra(0, 1), amostra(3'600'000, 1)}, cpuDaTarefa, 100, 200, 70);
    // The samples are an hour apart, so the gap rule also splits them into two pieces. The old one
    // is held at x = 0; on a 30 minute window it would otherwise land at 200 * (1 - 60/30) = -200,
    // outside the chart.
    ASSERT_EQ(velhas.size(), 2);
    EXPECT_DOUBLE_EQ(velhas[0][0].x(), 0);
}

// The automatic maximum is the largest value plus a tenth, so 300 gives 330 and the line stays off
// the top edge. The floor of 1.1 keeps a chart of zeros from dividing by zero.
TEST(GraficoDeRecursos, TheAutomaticMaximumNeverFallsBelowOnePointOne) {
    const QList<AmostraRecursosTarefa> zeros = {amostra(0, 0, 0), amostra(1000, 0, 0)};
    const LeitorDaAmostra zero = [](const AmostraRecursosTarefa&) { return std::optional<double>(0.0); };
    EXPECT_DOUBLE_EQ(maximoDoGrafico(zeros, memoriaDaTarefa, zero, std::nullopt), 1.1);
    const QList<QList<QPointF>> baixo = trechos(zeros, memoriaDaTarefa, 1.1, 200, 70);
    ASSERT_EQ(baixo.size(), 1);
    for (const QPointF& p : baixo[0])
        EXPECT_DOUBLE_EQ(p.y(), 70) << "all on the bottom line";
    EXPECT_DOUBLE_EQ(maximoDoGrafico({amostra(0, 300)}, cpuDaTarefa, zero, std::nullopt), 330);
    // A maximum given by the caller wins even when a value exceeds it: 300 does not stretch a
    // scale fixed at 100.
    EXPECT_DOUBLE_EQ(maximoDoGrafico({amostra(0, 300)}, cpuDaTarefa, zero, 100.0), 100);
}

// This series has no times, so points are placed by index. Five entries on a width of 100 lie 25
// apart, which puts index 3 at x = 75 although index 2 is empty. With a maximum of 100 and a
// height of 26, the value 50 falls at y = 13.
TEST(SerieDoMedidorLocal, EvenlySpacedStretchesBrokenAtMissingValues) {
    EXPECT_TRUE(SerieDoExecutorLocal::trechos({5.0}, std::nullopt, 100, 26).isEmpty())
        << "one number is no history";
    // Two entries but one number: what counts is the values present, not the length of the list.
    EXPECT_TRUE(SerieDoExecutorLocal::trechos({5.0, std::nullopt}, std::nullopt, 100, 26).isEmpty());
    const QList<QList<QPointF>> t =
        SerieDoExecutorLocal::trechos({10.0, 20.0, std::nullopt, 40.0, 50.0}, 100.0, 100, 26);
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0].size(), 2);
    EXPECT_DOUBLE_EQ(t[1][0].x(), 75) << "missing entries keep their place";
    EXPECT_DOUBLE_EQ(t[1][1].y(), 13);
}

// A snapshot comes from another device, so its JSON is checked field by field and a bad value
// becomes an empty optional. Times may run a little ahead, to allow for clocks that differ: 4
// minutes pass, 10 do not.
TEST(PainelPareadoDeRecursos, SnapshotValuesAreCheckedBeforeUse) {
    const qint64 agora = 1'700'000'000'000;
    EXPECT_FALSE(PainelRecursosPareados::dataParaTeste(nullptr, agora));
    const Json futuro = agora + 10 * 60'000;
    EXPECT_FALSE(PainelRecursosPareados::dataParaTeste(&futuro, agora)) << "ten minutes ahead";
    const Json pouco = agora + 4 * 60'000;
    EXPECT_TRUE(PainelRecursosPareados::dataParaTeste(&pouco, agora));
    // A count must be a whole number that is not negative. Text is not converted, even when it
    // holds digits, and the last value is refused for its size although it would still fit in a
    // signed 64-bit integer.
    for (const Json& ruim : {Json(-1), Json(1.5), Json("12"), Json(9'000'000'000'000'000'001ULL)})
        EXPECT_FALSE(PainelRecursosPareados::contagemParaTeste(&ruim)) << ruim.dump();
    const Json cento = 150;
    // The second argument is an upper limit: 150 is refused against 100, while 99.5 passes
    // unchanged. Without a limit, as in the last call of this group, negative numbers are still
    // refused.
    EXPECT_FALSE(PainelRecursosPareados::numeroParaTeste(&cento, 100.0));
    const Json nove = 99.5;
    EXPECT_EQ(PainelRecursosPareados::numeroParaTeste(&nove, 100.0), 99.5);
    const Json negativo = -1;
    EXPECT_FALSE(PainelRecursosPareados::numeroParaTeste(&negativo));

    // A sample whose time cannot be used is dropped whole, since it could not be placed on the
    // chart. A bad reading beside a good time costs just that reading, as the mixed sample below
    // shows.
    Json velha = {{"at", agora - 31 * 60'000}, {"cpuPc", 10}};
    EXPECT_FALSE(PainelRecursosPareados::amostraParaTeste(velha, agora)) << "older than 30 minutes";
    Json adiante = {{"at", agora + 10 * 60'000}, {"cpuPc", 10}};
    EXPECT_FALSE(PainelRecursosPareados::amostraParaTeste(adiante, agora));
    EXPECT_FALSE(PainelRecursosPareados::amostraParaTeste(Json::array({1}), agora));
    Json boa = {
        {"at", agora - 1000}, {"cpuPc", 150}, {"cpuTask", 12.5}, {"memoryPcMb", "x"}, {"freeDiskMb", 2048}};
    const std::optional<AmostraRecursosTarefa> a = PainelRecursosPareados::amostraParaTeste(boa, agora);
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->cpuPc) << "150 % is no reading";
    EXPECT_EQ(a->cpuTarefa, 12.5);
    EXPECT_FALSE(a->memoriaPcMb);
    EXPECT_EQ(a->discoLivreMb, 2048);

    // The labels are translated, so the language must be set before they are compared. An unknown
    // state name falls back to the waiting label and is never shown raw.
    Idioma::aplicar(u"pt"_s);
    for (const auto& [nome, rotulo] : QList<std::pair<QString, QString>>{{u"ativa"_s, u"Em andamento"_s},
                                                                         {u"limiteAtingido"_s, u"Pausada"_s},
                                                                         {u"concluida"_s, u"Concluída"_s},
                                                                         {u"parada"_s, u"Parada"_s},
                                                                         {u"falhou"_s, u"Falhou"_s},
                                                                         {u"???"_s, u"Aguardando"_s}})
        EXPECT_EQ(PainelRecursosPareados::_estado(nome), rotulo) << nome.toStdString();
}

namespace {

// The panels over the real task, mission and sample registries, a signed-in owner and this
// computer's sampler replaced by a fixed one.
class PaineisDeRecursos : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        Idioma::aplicar(u"pt"_s);
        // Starts from a fresh sample registry, so readings from an earlier test cannot reach these
        // panels.
        partes_da_raiz::refazerRecursosDasTarefas();
        // Keep the old sampler before the assignment below. coletorLocal() gives access to the
        // shared one itself, and the replacement captures this fixture, so it must not outlive it.
        coletorAntigo = recursos_tarefa_longa::coletorLocal();
        recursos_tarefa_longa::coletorLocal() =
            [this]() -> QCoro::Task<std::optional<AmostraRecursosTarefa>> {
            ++leituras;
            AmostraRecursosTarefa a;
            a.em = relogio::agoraMs();
            a.cpuPc = 37.5;
            a.memoriaPcMb = 4096;
            a.discoLivreMb = 20480;
            co_return a;
        };
        // Every task with a non-empty id counts as visible, which lets the tests use short made-up
        // ids.
        objetosDaRaiz().definirVisibilidadeDasTarefas([](const QString& id) { return !id.isEmpty(); });
        janela.resize(560, 760);
        new QVBoxLayout(&janela);
        janela.layout()->setContentsMargins(12, 12, 12, 12);
        janela.show();
    }
    // The order matters. The panels go first and the event loop runs once more while the replaced
    // sampler and this fixture still exist; after that the shared sampler and registry are put
    // back.
    void TearDown() override {
        qDeleteAll(janela.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        girar();
        recursos_tarefa_longa::coletorLocal() = coletorAntigo;
        partes_da_raiz::refazerRecursosDasTarefas();
        TurnoDoDono::TearDown();
    }
    // The task belongs to the signed-in owner through the store's key and started one second ago.
    // Its title is "Build " plus the id, which the card tests match on.
    Tarefa comando(const QString& id, models::EstadoTarefa estado, const QString& conversa = u"c"_s,
                   models::TipoTarefa tipo = models::TipoTarefa::comando) const {
        Tarefa t;
        t.id = id;
        t.conversaId = conversa;
        t.tipo = tipo;
        t.estado = estado;
        t.titulo = u"Build "_s + id;
        t.donoLocal = servicos::store().chaveDoDonoDasTarefas();
        t.inicio = relogio::agoraMs() - 1000;
        return t;
    }
    // The id is derived from the conversation, so missao("a", ...) is "m-a". Two calls with the
    // same conversation describe the same mission.
    static MissaoLonga missao(const QString& conversa, EstadoMissaoLonga estado,
                              const QString& executorId = {}, const QString& executor = {}) {
        MissaoLonga m;
        m.id = u"m-"_s + conversa;
        m.conversaId = conversa;
        m.estado = estado;
        m.executorId = executorId;
        m.executor = executor;
        return m;
    }
    // Adding the widget to the layout makes the window its parent, so tests do not delete what
    // they show; TearDown does.
    template <typename W> W* mostrar(W* w) {
        janela.layout()->addWidget(w);
        girar();
        return w;
    }
    // A missing root or label gives an empty string, so a comparison with real text fails instead
    // of crashing. To prove that a label is absent, test findChild against nullptr.
    static QString texto(QWidget* raiz, const QString& nome) {
        auto* l = raiz ? raiz->findChild<QLabel*>(nome) : nullptr;
        return l ? l->text() : QString();
    }
    // Takes one picture per theme. Every panel in the window is deleted first, so pointers a test
    // holds to earlier panels dangle afterwards; call it as the last step.
    void capturar(const std::function<QWidget*()>& montar, const QString& nome) {
        for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
            tema::aplicar(modo, 1.0);
            qDeleteAll(janela.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
            // The panel is built anew after each theme change, which is why the caller passes a
            // function and not a widget.
            janela.layout()->addWidget(montar());
            static_cast<QVBoxLayout*>(janela.layout())->addStretch(1);
            girar();
            apoio::salvarCaptura(&janela, nome + (modo == tema::Modo::escuro ? u"_escuro"_s : u"_claro"_s));
        }
        tema::aplicar(tema::Modo::claro, 1.0);
    }

    QWidget janela;
    RecursosTarefaLonga::Coletor coletorAntigo;
    // Counts the calls made to the replaced sampler, which tells a skipped tick from a reading
    // that returned nothing.
    int leituras = 0;
};

} // namespace

// Without a mission the panel explains how to get started; with one that is paused it says the
// mission is not running. The second argument decides whether the title is there: with false the
// label is not created.
TEST_F(PaineisDeRecursos, WithoutTasksTheCardSaysWhereMeasurementsComeFrom) {
    auto* p = mostrar(new PainelRecursosTarefa(std::nullopt, true));
    EXPECT_EQ(texto(p, u"titulo-recursos"_s), u"Recursos ao vivo · últimos 30 minutos"_s);
    EXPECT_EQ(texto(p, u"primeira-linha"_s), u"Abra o Lumora no seu PC ou ligue um SSH para executar."_s);
    EXPECT_EQ(texto(p, u"segunda-linha"_s), u"As medições aparecem quando uma tarefa começa."_s);
    servicos::missoesLongas().definirParaTeste({missao(u"c"_s, EstadoMissaoLonga::pausada)});
    auto* daMissao = mostrar(new PainelRecursosTarefa(missao(u"c"_s, EstadoMissaoLonga::pausada), false));
    EXPECT_EQ(daMissao->findChild<QLabel*>(u"titulo-recursos"_s), nullptr);
    EXPECT_EQ(texto(daMissao, u"primeira-linha"_s), u"Esta missão não está em execução agora."_s);
}

TEST_F(PaineisDeRecursos, OnlyCommandTasksUpToFourAndTheirCardsChangeInPlace) {
    QList<Tarefa> ts;
    for (int i = 0; i < 6; ++i)
        ts << comando(u"r"_s + QString::number(i), models::EstadoTarefa::rodando);
    // The agent task goes in front, so a panel that took the first four without checking the type
    // would show "Build agente" and fail the prefix check below.
    ts.prepend(comando(u"agente"_s, models::EstadoTarefa::rodando, u"c"_s, models::TipoTarefa::agente));
    servicos::tarefas().definirParaTeste(ts);
    auto* p = mostrar(new PainelRecursosTarefa(std::nullopt, true));
    QStringList vistas;
    for (QLabel* l : p->findChildren<QLabel*>(u"titulo-da-tarefa"_s))
        vistas << l->text();
    EXPECT_EQ(vistas.size(), 4);
    for (const QString& v : vistas)
        EXPECT_TRUE(v.startsWith(u"Build r"_s) && v.endsWith(u" · Em andamento"_s)) << v.toStdString();
    // A task without samples: no readings, three charts with their grid and the waiting line.
    QWidget* cartao = p->findChild<QWidget*>(u"recursos-r0"_s);
    ASSERT_NE(cartao, nullptr);
    EXPECT_EQ(texto(cartao, u"linha-cpu"_s), u"CPU · Tarefa: Sem leitura · Computador: Sem leitura"_s);
    EXPECT_EQ(texto(cartao, u"linha-disco"_s), u"Disco livre no computador: Sem leitura"_s);
    EXPECT_TRUE(cartao->findChild<QLabel*>(u"aguardando-medicao"_s)->isVisibleTo(cartao));
    EXPECT_FALSE(cartao->findChild<QLabel*>(u"linha-saida"_s)->isVisibleTo(cartao));
    const QImage grade = cartao->findChild<LinhasDoGrafico*>(u"grafico-cpu"_s)->grab().toImage();
    EXPECT_GT(apoio::coresEm(grade, grade.rect()), 1) << "the grid lines are drawn";

    // cartao is read again after the new sample, which works only because the card stays the same
    // object. The counter proves it was not rebuilt.
    const int feitos = p->cartoesFeitos();
    AmostraRecursosTarefa a = amostra(relogio::agoraMs(), 12.25, 40);
    a.discoTarefaMb = 3.5;
    servicos::recursosDasTarefas().registrar(u"r0"_s, a);
    girar();
    EXPECT_EQ(p->cartoesFeitos(), feitos) << "a new sample changes the card, it is not made again";
    // The expected text goes through the same formatter as the meter's values, so this checks
    // which value lands where, not how decimals are written.
    EXPECT_EQ(texto(cartao, u"linha-cpu"_s),
              u"CPU · Tarefa: "_s + recursos_executor_local::valorComUnidade(12.25, u"%"_s) +
                  u" · Computador: "_s + recursos_executor_local::valorComUnidade(40, u"%"_s));
    EXPECT_EQ(texto(cartao, u"linha-saida"_s), u"Saída da tarefa em disco: 3,5 MB"_s);
    EXPECT_FALSE(cartao->findChild<QLabel*>(u"aguardando-medicao"_s)->isVisibleTo(cartao));
    // A chart given the same samples again does not repaint.
    auto* grafico = cartao->findChild<LinhasDoGrafico*>(u"grafico-memoria"_s);
    // Paint once by force to have a settled count. The later girar() gives a wrongly requested
    // update the chance to run before the counts are compared.
    grafico->repaint();
    const int pinturas = grafico->pinturas();
    p->redesenhar();
    girar();
    EXPECT_EQ(grafico->pinturas(), pinturas);
    // Off screen, notifications only mark it; shown again, it catches up once.
    p->hide();
    const int redesenhos = p->redesenhos();
    for (int i = 0; i < 5; ++i)
        servicos::recursosDasTarefas().registrar(u"r1"_s, amostra(relogio::agoraMs(), 1));
    girar();
    EXPECT_EQ(p->redesenhos(), redesenhos);
    p->show();
    girar();
    EXPECT_EQ(p->redesenhos(), redesenhos + 1);
    capturar(
        [] {
            // This runs once per theme, so the registry is emptied first; otherwise the second
            // picture would hold both sets of samples.
            partes_da_raiz::refazerRecursosDasTarefas();
            for (int i = 0; i < 30; ++i) {
                // Thirty samples, from 300 s down to 10 s ago. Steps of 10 s stay well below the
                // gap limit, so the pictures show unbroken lines.
                AmostraRecursosTarefa s =
                    amostra(relogio::agoraMs() - (30 - i) * 10'000, 20 + i, 45 + (i % 7));
                s.memoriaTarefaMb = 300 + i * 5;
                s.discoTarefaMb = 40 + i;
                servicos::recursosDasTarefas().registrar(u"r0"_s, s);
            }
            return new PainelRecursosTarefa(std::nullopt, true);
        },
        u"painel_recursos_tarefa"_s);
}

TEST_F(PaineisDeRecursos, TheLocalMeterShowsForMissionsThatRunHere) {
    ASSERT_TRUE(aguardar(servicos::store().setIdAparelho(u"este"_s)));
    // Spaces around the id and the case of the name do not matter. When an executor id is present
    // it decides: "local:outro" is refused even beside a local name, and the name counts when the
    // id is empty.
    EXPECT_TRUE(recursos_executor_local::missaoRodaNesteAparelho(
        missao(u"a"_s, EstadoMissaoLonga::ativa, u" local:este "_s)));
    EXPECT_FALSE(recursos_executor_local::missaoRodaNesteAparelho(
        missao(u"a"_s, EstadoMissaoLonga::ativa, u"local:outro"_s, u"macos local"_s)));
    EXPECT_TRUE(recursos_executor_local::missaoRodaNesteAparelho(
        missao(u"a"_s, EstadoMissaoLonga::ativa, {}, u" MacOS Local "_s)));
    EXPECT_FALSE(recursos_executor_local::missaoRodaNesteAparelho(
        missao(u"a"_s, EstadoMissaoLonga::ativa, {}, u"SSH"_s)));

    // Both missions belong to this device and differ in state. Waiting for a task counts as in
    // progress, paused does not.
    servicos::missoesLongas().definirParaTeste(
        {missao(u"p"_s, EstadoMissaoLonga::pausada, u"local:este"_s),
         missao(u"a"_s, EstadoMissaoLonga::aguardandoTarefa, u"local:este"_s)});
    QStringList locais;
    for (const MissaoLonga& m : recursos_executor_local::missoesLocaisEmAndamento())
        locais << m.id;
    EXPECT_EQ(locais, QStringList{u"m-a"_s}) << "a paused mission is never a local one in progress";

    auto* p = mostrar(new PainelRecursosTarefa(std::nullopt, true));
    auto* medidor = p->findChild<RecursosDoExecutorLocal*>();
    ASSERT_NE(medidor, nullptr);
    // The clock has not moved, so this first reading comes from showing the meter and not from its
    // timer.
    ate([&] { return medidor->medido(); });
    EXPECT_EQ(leituras, 1) << "measured at once when shown";
    EXPECT_EQ(texto(medidor->findChild<QWidget*>(u"medida-cpu"_s), u"valor"_s),
              recursos_executor_local::valorComUnidade(37.5, u"%"_s));
    EXPECT_EQ(texto(medidor->findChild<QWidget*>(u"medida-gpu"_s), u"valor"_s),
              u"Sem leitor de GPU neste computador"_s);
    EXPECT_EQ(texto(medidor->findChild<QWidget*>(u"medida-disco"_s), u"valor"_s), u"20,0 GB"_s);
    EXPECT_FALSE(medidor->findChild<QLabel*>(u"aguardando-medicao"_s)->isVisibleTo(medidor));
    // One sample: the CPU bar, no history line yet.
    QWidget* cpu = medidor->findChild<QWidget*>(u"medida-cpu"_s);
    EXPECT_TRUE(cpu->findChild<QWidget*>(u"barra"_s)->isVisibleTo(cpu));
    EXPECT_FALSE(cpu->findChild<QWidget*>(u"serie"_s)->isVisibleTo(cpu));
    relogio::RelogioManual::atual()->avancar(10'000);
    // Waiting for the count alone would be too early: it rises when the sampler starts, before the
    // meter has taken in the result.
    ate([&] { return leituras == 2 && !medidor->medindo(); });
    EXPECT_TRUE(cpu->findChild<QWidget*>(u"serie"_s)->isVisibleTo(cpu)) << "two readings make a history";
    // Hidden: the timer stops.
    p->hide();
    // Ten seconds were enough for the second reading, so thirty would bring more if the timer
    // still ran.
    relogio::RelogioManual::atual()->avancar(30'000);
    girar();
    EXPECT_EQ(leituras, 2);

    // A mission panel shows the meter only for that mission in progress here.
    auto* pausada = mostrar(new PainelRecursosTarefa(missao(u"p"_s, EstadoMissaoLonga::pausada), false));
    EXPECT_EQ(pausada->findChild<RecursosDoExecutorLocal*>(), nullptr);
    capturar([] { return new PainelRecursosTarefa(std::nullopt, true); }, u"medidor_executor_local"_s);
}

TEST_F(PaineisDeRecursos, AMeterWithoutSamplesWaitsAndSaysSo) {
    // Replaces the fixture's sampler with one that returns no sample but still counts. TearDown
    // restores the original one saved in SetUp.
    recursos_tarefa_longa::coletorLocal() = [this]() -> QCoro::Task<std::optional<AmostraRecursosTarefa>> {
        ++leituras;
        co_return std::nullopt;
    };
    // The gate holds the GPU reading open until the test completes it. That keeps the meter in the
    // middle of a measurement, the state the checks below need.
    std::shared_ptr<Portao> gpu = std::make_shared<Portao>();
    auto* m = mostrar(new RecursosDoExecutorLocal(
        [gpu]() -> QCoro::Task<std::optional<recursos_executor_local::LeituraDeGpu>> {
            co_await gpu->aguardar();
            co_return std::nullopt;
        }));
    EXPECT_EQ(texto(m->findChild<QWidget*>(u"medida-gpu"_s), u"valor"_s), u"Medindo…"_s);
    EXPECT_EQ(texto(m->findChild<QWidget*>(u"medida-cpu"_s), u"valor"_s), u"Sem leitura"_s);
    EXPECT_EQ(texto(m->findChild<QWidget*>(u"medida-memoria"_s), u"valor"_s), u"Sem leitura"_s);
    EXPECT_TRUE(m->findChild<QLabel*>(u"aguardando-medicao"_s)->isVisibleTo(m));
    // A tick while the reading still runs is skipped.
    relogio::RelogioManual::atual()->avancar(10'000);
    girar();
    // The same ten seconds triggered a reading in the previous test, so an unchanged count means
    // the tick was skipped and did not merely come too late.
    EXPECT_EQ(leituras, 1);
    gpu->completar();
    ate([&] { return m->medido(); });
    EXPECT_EQ(texto(m->findChild<QWidget*>(u"medida-gpu"_s), u"valor"_s),
              u"Sem leitor de GPU neste computador"_s);
}

TEST_F(PaineisDeRecursos, APairedSnapshotShowsItsTasksOrWhyNot) {
    // Builds a panel, reads its message and deletes it, so each case starts alone. The flags say
    // whether the device is reachable and whether it offers snapshots; they are looked at in that
    // order, before the snapshot itself.
    const auto mensagem = [&](std::optional<Json> r, bool alcancavel, bool comRecursos) {
        auto* p = mostrar(new PainelRecursosPareados(std::move(r), alcancavel, comRecursos));
        const QString t = texto(p->findChild<QWidget*>(u"pareado-mensagem"_s), u"primeira-linha"_s);
        delete p;
        return t;
    };
    EXPECT_EQ(mensagem(std::nullopt, false, false),
              u"Abra o Lumora no seu PC ou ligue um SSH para executar."_s);
    EXPECT_EQ(mensagem(std::nullopt, true, false),
              u"Atualize o Lumora do computador executor para acompanhar as medições."_s);
    EXPECT_EQ(mensagem(std::nullopt, true, true), u"Aguardando a primeira medição."_s);
    // Metrics must be on for this message. With them off, the request to turn them on wins even
    // over an empty task list.
    EXPECT_EQ(mensagem(Json{{"metricsEnabled", true}, {"tasks", Json::array()}}, true, true),
              u"Nenhuma tarefa nesta pasta compartilhada."_s);
    EXPECT_EQ(
        mensagem(Json{{"metricsEnabled", "true"}, {"tasks", Json::array({Json::object()})}}, true, true),
        u"Ative “Mostrar métricas no painel pareado” no computador executor."_s);

    const qint64 agora = relogio::agoraMs();
    // Mixes good and bad data on purpose: 9 completed of 5 is capped to 5/5, the samples are out
    // of order with one ten minutes ahead, and the timeline holds one valid entry, one with text
    // for a time and a bare number.
    Json tarefa = {{"state", "rodando"},
                   {"missionState", "ativa"},
                   {"cycle", 4},
                   {"total", 5},
                   {"completed", 9},
                   {"costCentavos", 250},
                   {"resources", Json::array({Json{{"at", agora - 2000}, {"cpuPc", 20}},
                                              Json{{"at", agora - 12'000}, {"cpuPc", 30}},
                                              Json{{"at", agora + 10 * 60'000}, {"cpuPc", 40}}})},
                   {"timeline", Json::array({Json{{"at", agora - 5000}, {"cycle", 4}, {"checkpoint", true}},
                                             Json{{"at", "ontem"}, {"cycle", 3}}, 7})}};
    // Five maps and one string. The string is left out and takes no number, so the cards run from
    // 1 to 4 and the fifth map gets none.
    Json snapshot = {{"metricsEnabled", true},
                     {"tasks", Json::array({tarefa, "nao", tarefa, tarefa, tarefa, tarefa})}};
    auto* p = mostrar(new PainelRecursosPareados(snapshot, true, true));
    EXPECT_NE(p->findChild<QWidget*>(u"pareada-4"_s), nullptr);
    EXPECT_EQ(p->findChild<QWidget*>(u"pareada-5"_s), nullptr) << "the first four maps";
    QWidget* primeira = p->findChild<QWidget*>(u"pareada-1"_s);
    EXPECT_EQ(texto(primeira, u"tarefa"_s), u"Tarefa 1 · Em andamento"_s);
    EXPECT_EQ(texto(primeira, u"missao"_s), u"Tarefa longa: Em andamento"_s);
    EXPECT_EQ(texto(primeira, u"ciclo"_s), u"Ciclo 4"_s);
    EXPECT_EQ(texto(primeira, u"concluidas"_s), u"Tarefas concluídas: 5/5"_s);
    EXPECT_EQ(primeira->findChildren<QLabel*>(u"marco"_s).size(), 1)
        << "entries without a valid time are skipped";
    auto* grafico = primeira->findChild<LinhasDoGrafico*>(u"grafico-cpu"_s);
    ASSERT_NE(grafico, nullptr);
    ASSERT_EQ(grafico->amostras().size(), 2) << "the sample from the future is dropped";
    // The snapshot lists the sample from 2 s ago before the one from 12 s ago. The chart needs
    // rising times, so the panel must sort them.
    EXPECT_LT(grafico->amostras()[0].em, grafico->amostras()[1].em) << "sorted by time";
    capturar(
        [&] {
            return new PainelRecursosPareados(
                Json{{"metricsEnabled", true}, {"tasks", Json::array({tarefa})}}, true, true);
        },
        u"painel_recursos_pareados"_s);
}
