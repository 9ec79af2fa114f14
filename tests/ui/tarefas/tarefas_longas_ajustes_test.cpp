// The long tasks page's limits, policy, profiles and capabilities, over the real settings file,
// the real task service with real child processes and, for the SSH host, a real sshd.

#include "ui/tarefas/tarefas_longas_ajustes.h"

#include "apoio/captura.h"
#include "apoio/sshd_local.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/sinal_de_fim.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "core/ssh/cliente_ssh.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "data/store_preferencias.h"
#include "plataforma/sonda_de_hardware.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/tarefas/tarefas_longas_page.h"
#include "ui/tarefas/tarefas_longas_textos.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

using namespace estado_teste;
using namespace Qt::StringLiterals;
namespace ta = tarefas_longas_ajustes;

// ---- Values, texts, bounds and rules

TEST(ValoresDosAjustesDasTarefasLongas, AShownValueJoinsTheOfferedListInOrder) {
    // The functions under test run while the table is being built, so the loop below only
    // compares. The nome text is what tells a failing row apart, because all rows share one
    // expectation.
    struct Caso {
        const char* nome;
        QList<qint64> obtido;
        QList<qint64> esperado;
    };
    // A value the list lacks is inserted where the numbers stay ascending: 55 lands between 50 and
    // 60, and 128 goes in front of 512. A value already offered is not repeated, as 60 shows. The
    // two counts from 1 to 8 are closed lists, so neither 12 nor 0 gets an entry. Budgets are in
    // cents, with 0 first as the entry for no ceiling.
    const Caso casos[] = {
        {"stored custom CPU",
         ta::valoresDoCampo(CampoRecursoTarefaLonga::cpu, 55),
         {50, 55, 60, 70, 80, 90, 100}},
        {"CPU already offered",
         ta::valoresDoCampo(CampoRecursoTarefaLonga::cpu, 60),
         {50, 60, 70, 80, 90, 100}},
        {"computed memory",
         ta::valoresDoCampo(CampoRecursoTarefaLonga::memoria, 3072),
         {512, 1024, 2048, 3072, 4096, 8192, 16384, 32768, 65536}},
        {"memory under the list",
         ta::valoresDoCampo(CampoRecursoTarefaLonga::memoria, 128),
         {128, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536}},
        {"missions at once stay 1 to 8",
         ta::valoresDoCampo(CampoRecursoTarefaLonga::simultaneas, 12),
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"local processes stay 1 to 8",
         ta::valoresDoCampo(CampoRecursoTarefaLonga::processosLocais, 0),
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"processes per task",
         ta::valoresDoCampo(CampoRecursoTarefaLonga::processosPorTarefa, 48),
         {4, 8, 16, 32, 48, 64, 128, 256, 512}},
        {"disk reserve",
         ta::valoresDoCampo(CampoRecursoTarefaLonga::reservaDisco, 256),
         {256, 512, 1024, 2048, 5120, 10240, 20480, 51200}},
        {"duration", ta::duracoesOferecidas(30), {30, 120, 240, 480, 720, 1440, 2880}},
        {"budget", ta::orcamentosOferecidos(1234), {0, 1000, 1234, 2500, 5000, 10000}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(c.obtido, c.esperado) << c.nome;
}

// Sizes go in as MB, budgets as cents and durations as minutes. The expected texts pin the decimal
// comma, the currency form and the words used in place of a number.
TEST(ValoresDosAjustesDasTarefasLongas, ValuesReadInThePersonsLanguage) {
    Idioma::aplicar(u"pt"_s);
    struct Caso {
        QString obtido;
        QString esperado;
    };
    // 1536 MB is 1536 / 1024 = 1.5 GB, while whole results such as 3072 / 1024 = 3 drop the
    // decimals. 1450 minutes is 24 × 60 + 10, so hours run past a day instead of turning into
    // days. A CPU of 100 and a budget of 0 both mean no ceiling and share one text.
    const Caso casos[] = {
        {ta::textoDoTamanho(512), u"512 MB"_s},
        {ta::textoDoTamanho(1024), u"1 GB"_s},
        {ta::textoDoTamanho(1536), u"1,5 GB"_s},
        {ta::textoDoTamanho(3072), u"3 GB"_s},
        {ta::textoDaCpu(55), u"55%"_s},
        {ta::textoDaCpu(100), u"Sem teto adicional"_s},
        {ta::textoDoOrcamento(0), u"Sem teto adicional"_s},
        {ta::textoDoOrcamento(1000), u"R$ 10,00"_s},
        {ta::textoDoOrcamento(2500), u"R$ 25,00"_s},
        {ta::textoDaDuracao(120), u"2h 00min"_s},
        {ta::textoDaDuracao(30), u"0h 30min"_s},
        {ta::textoDaDuracao(1450), u"24h 10min"_s},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(c.obtido, c.esperado);
    // The same calls must now give English text and a decimal point, so the functions have to
    // consult the current language on each call.
    Idioma::aplicar(u"en"_s);
    EXPECT_EQ(ta::textoDoTamanho(1536), u"1.5 GB"_s);
    EXPECT_EQ(ta::textoDaCpu(100), u"No extra ceiling"_s);
    // The language belongs to the whole process, so it goes back to Portuguese for whatever test
    // runs next.
    Idioma::aplicar(u"pt"_s);
}

// An empty optional means the value is accepted; otherwise the optional holds the sentence shown
// to the person.
TEST(ValoresDosAjustesDasTarefasLongas, EveryResourceFieldRefusesOnlyWhatItsStoreWouldClamp) {
    Idioma::aplicar(u"pt"_s);
    struct Caso {
        CampoRecursoTarefaLonga campo;
        qint64 minimo;
        qint64 maximo;
    };
    // Both bounds are part of the accepted range. Memory and disk are in MB, so 65,536 is 64 GB
    // and 51,200 is 50 GB.
    const Caso casos[] = {
        {CampoRecursoTarefaLonga::simultaneas, 1, 8},
        {CampoRecursoTarefaLonga::processosLocais, 1, 8},
        {CampoRecursoTarefaLonga::processosPorTarefa, 4, 512},
        {CampoRecursoTarefaLonga::memoria, 256, 65'536},
        {CampoRecursoTarefaLonga::cpu, 1, 100},
        {CampoRecursoTarefaLonga::reservaDisco, 256, 51'200},
    };
    for (const Caso& c : casos) {
        const QString nome = ta::rotuloDoCampo(c.campo);
        EXPECT_FALSE(ta::foraDaFaixa(c.campo, c.minimo)) << nome.toStdString();
        EXPECT_FALSE(ta::foraDaFaixa(c.campo, c.maximo)) << nome.toStdString();
        // One step past each end shows that the bounds are exact: for CPU these are 0 and 101. The
        // value -1 and the largest qint64 add inputs that are nowhere near a field's range.
        for (const qint64 fora :
             {c.minimo - 1, c.maximo + 1, qint64(-1), std::numeric_limits<qint64>::max()}) {
            // The optional is dereferenced two lines further down, so its presence is asserted and
            // not merely expected.
            const std::optional<QString> recusa = ta::foraDaFaixa(c.campo, fora);
            ASSERT_TRUE(recusa) << nome.toStdString() << " " << fora;
            EXPECT_TRUE(recusa->startsWith(nome + u": "_s)) << recusa->toStdString();
        }
    }
    // The bounds in the sentence are written in the field's own unit: 256 and 65,536 appear as 256
    // MB and 64 GB here, and the CPU bounds below as percentages.
    EXPECT_EQ(ta::foraDaFaixa(CampoRecursoTarefaLonga::memoria, 128),
              std::optional<QString>(
                  u"Memória por tarefa: escolha um valor de 256 MB a 64 GB. Nada foi alterado."_s));
    EXPECT_EQ(ta::foraDaFaixa(CampoRecursoTarefaLonga::cpu, 0),
              std::optional<QString>(u"CPU por tarefa: escolha um valor de 1% a 100%. Nada foi alterado."_s));
}

TEST(ValoresDosAjustesDasTarefasLongas, IntenseUseComparesWithTheRecommendedLimits) {
    // Builds a set of limits from the values that matter to a row. The defaults leave the
    // remaining ones at or under the recommended set, so a row such as limites(2, 50) differs only
    // where it means to. The disk reserve comes fourth, before the processes per task.
    const auto limites = [](int simultaneas, int cpu, qint64 memoria = 1024, qint64 disco = 5120,
                            int processos = 16, int locais = 1) {
        LimitesTarefaLonga l;
        l.simultaneas = simultaneas;
        l.processosLocais = locais;
        l.cpuPercentual = cpu;
        l.memoriaMb = memoria;
        l.reservaDiscoMb = disco;
        l.processosPorTarefa = processos;
        return l;
    };
    // The reference set is one mission, 50 % CPU, 2048 MB, a 5120 MB disk reserve, 16 processes
    // per task and one local process.
    const LimitesTarefaLonga rec = limites(1, 50, 2048);
    struct Caso {
        const char* nome;
        CampoRecursoTarefaLonga campo;
        LimitesTarefaLonga atuais;
        bool intenso;
    };
    // CPU and memory are judged as totals over the simultaneous missions. Two missions at 50 %
    // make 100, above 50, while one at 50 % is not above it. Two at 1536 MB make 3072, above 2048,
    // but two at 1024 MB make exactly 2048 and stay light. The disk reserve works the other way
    // round: keeping less free space, 2048 against 5120, is the intense choice.
    const Caso casos[] = {
        {"two missions at 50 %", CampoRecursoTarefaLonga::cpu, limites(2, 50), true},
        {"one mission at 50 %", CampoRecursoTarefaLonga::cpu, limites(1, 50), false},
        {"one mission at 51 %", CampoRecursoTarefaLonga::cpu, limites(1, 51), true},
        {"more missions than recommended", CampoRecursoTarefaLonga::simultaneas, limites(2, 25), true},
        {"as many missions", CampoRecursoTarefaLonga::simultaneas, limites(1, 25), false},
        {"memory of all missions above", CampoRecursoTarefaLonga::memoria, limites(2, 25, 1536), true},
        {"same memory in total", CampoRecursoTarefaLonga::memoria, limites(2, 25, 1024), false},
        {"smaller disk reserve", CampoRecursoTarefaLonga::reservaDisco, limites(1, 50, 2048, 2048), true},
        {"larger disk reserve", CampoRecursoTarefaLonga::reservaDisco, limites(1, 50, 2048, 10240), false},
        {"more processes per task", CampoRecursoTarefaLonga::processosPorTarefa,
         limites(1, 50, 2048, 5120, 32), true},
        {"more local processes", CampoRecursoTarefaLonga::processosLocais, limites(1, 50, 2048, 5120, 16, 2),
         true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ta::usoIntenso(c.campo, c.atuais, rec), c.intenso) << c.nome;
}

// The CPU figure in the summary is the total, 2 missions × 50 % = 100 %, not the limit of one
// task. Memory stays per task and keeps one decimal here, so 4096 MB reads "4,0 GB".
TEST(ValoresDosAjustesDasTarefasLongas, TheSummaryNamesCoresOnlyForMeasuredHardware) {
    Idioma::aplicar(u"pt"_s);
    LimitesTarefaLonga l;
    l.simultaneas = 2;
    l.cpuPercentual = 50;
    l.memoriaMb = 4096;
    EXPECT_EQ(ta::resumoDoPerfil(l, HardwareTarefaLonga{8, 32768, true}),
              u"Tarefas simultâneas: 2 · CPU: 100% · Núcleos lógicos: 8 · Memória por tarefa: 4,0 GB"_s);
    // Default hardware counts as not measured, so the part about logical cores is left out instead
    // of showing a made-up number.
    EXPECT_EQ(ta::resumoDoPerfil(l, HardwareTarefaLonga{}),
              u"Tarefas simultâneas: 2 · CPU: 100% · Memória por tarefa: 4,0 GB"_s);
}

// ---- The page

namespace {

// Runs a real page inside a navigator, with its outside probes replaced by immediate answers.
// Theme, language, notices, preferences and child processes outlive a single test, so SetUp puts
// the first three into a known state and TearDown clears up what a test can leave behind.
class AjustesDasTarefasLongas : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        Idioma::aplicar(u"pt"_s);
        // Any non-empty id counts as visible, so made-up ids pass this rule without further
        // preparation.
        objetosDaRaiz().definirVisibilidadeDasTarefas([](const QString& id) { return !id.isEmpty(); });
        AvisoNoTopo::esconderAvisos();
        // The grant is for the empty zone, the same one iniciar passes when it starts its command.
        aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
        // The navigator has no parent, so the fixture owns it and TearDown deletes it.
        navegador = new Navegador(nullptr, false);
        navegador->resize(1000, 720);
        navegador->show();
    }
    void TearDown() override {
        // The navigator goes first, before the task and mission services are rebuilt below, and
        // the loop then runs once so that what its closing queued is handled while the old
        // services still exist.
        delete navegador;
        girar();
        AvisoNoTopo::esconderAvisos();
        // The settings path is freed before the store is written again below, in case a test ended
        // early while it was still blocked.
        desbloquearPreferencias();
        // The tasks end as a person would end them, under their own account.
        if (servicos::store().contaLocal() != u"eu") aguardar(servicos::store().setContaLocal(u"eu"_s));
        // The ids are gathered before anything is stopped, because waiting for parar runs the
        // event loop and changes the very tasks this loop reads. Paused tasks are included: their
        // child process still exists.
        QStringList vivas;
        for (const Tarefa& t : servicos::tarefas().tudo())
            if (t.estado == models::EstadoTarefa::rodando || t.estado == models::EstadoTarefa::pausada)
                vivas << t.id;
        for (const QString& id : std::as_const(vivas))
            aguardar(servicos::tarefas().parar(id));
        partes_da_raiz::refazerTarefas();
        // The condition is never true, so this simply runs the event loop for 100 ms. Late work
        // gets its turn before the folder of the tasks is removed.
        apoio::girarAte([] { return false; }, 100);
        QDir(Tarefas::pastaDasTarefas()).removeRecursively();
        partes_da_raiz::refazerMissoesLongas();
        TurnoDoDono::TearDown();
    }
    // The page with a diagnostic that answers at once and remembers the policy it was asked for.
    TarefasLongasPage* pagina() {
        // The first three jobs finish without doing anything, so what a test sees on the page does
        // not depend on which executors or paired devices the machine has.
        TrabalhosDaPaginaDeTarefas t;
        t.sondarExecutores = []() -> QCoro::Task<> { co_return; };
        t.sondarPareado = [](bool) -> QCoro::Task<> { co_return; };
        t.atualizarExecucoesExternas = []() -> QCoro::Task<> { co_return; };
        // The answer differs by policy, strong for no network and monitored for the others, so the
        // title on the page reveals which policy the diagnostic was asked about. The list it fills
        // also shows how often it was asked.
        t.diagnosticarIsolamento =
            [this](PoliticaRedeMissao rede) -> QCoro::Task<DiagnosticoIsolamentoTarefa> {
            politicasDiagnosticadas << rede;
            DiagnosticoIsolamentoTarefa d;
            d.nivel = rede == PoliticaRedeMissao::semRede ? NivelIsolamentoTarefa::forte
                                                          : NivelIsolamentoTarefa::monitorado;
            d.mecanismo = rede == PoliticaRedeMissao::semRede ? u"cerca de teste"_s : u"monitor Lumora"_s;
            d.explicacao = isolamento_tarefa::explicacaoDoMonitor();
            co_return d;
        };
        // The false argument gives the full page with its controls; the follow mode used in the
        // SSH test passes true.
        auto* p = new TarefasLongasPage(false, std::move(t));
        navegador->empurrar(p);
        // The loop has to run before a test looks at the page, so that the work queued by opening
        // it is done.
        girar();
        return p;
    }
    // A missing root or label gives an empty string instead of a crash. A comparison with real
    // text then fails cleanly, and a test that expects no text accepts an absent label.
    static QString texto(QWidget* raiz, const QString& nome) {
        auto* l = raiz ? raiz->findChild<QLabel*>(nome) : nullptr;
        return l ? l->text() : QString();
    }
    // Tests call this again after each change instead of keeping the pointer, because drawing the
    // tab again can replace the drop-downs. The result is null when the tab does not show that
    // field.
    static QComboBox* campo(TarefasLongasPage* p, const QString& nome) {
        return p->findChild<QComboBox*>(u"campo-"_s + nome);
    }
    // A null drop-down gives an empty list, so the failure message in escolher can be built from
    // whatever it was handed.
    static QStringList itens(QComboBox* c) {
        QStringList r;
        for (int i = 0; c && i < c->count(); ++i)
            r << c->itemText(i);
        return r;
    }
    // Picks the item with this text, as a person would.
    static void escolher(QComboBox* c, const QString& item) {
        // A fatal assertion in a helper returns only from the helper. The test goes on after it,
        // and its later checks fail as well.
        ASSERT_NE(c, nullptr);
        const int i = c->findText(item);
        ASSERT_GE(i, 0) << item.toStdString() << " in " << itens(c).join(u", "_s).toStdString();
        // Qt emits activated only when a person picks an item, not when code sets the index.
        // Without the explicit signal, a page listening to activated would never hear of the
        // choice.
        c->setCurrentIndex(i);
        Q_EMIT c->activated(i);
    }
    static void abrirAvancado(TarefasLongasPage* p) {
        // Choosing a tab draws it again, so this is skipped when the settings tab is already the
        // one shown.
        if (p->abaParaTeste() != AbaTarefasLongas::ajustes) {
            p->escolherAba(AbaTarefasLongas::ajustes);
            girar();
        }
        auto* secao = p->findChild<QWidget*>(u"secao-avancado"_s);
        ASSERT_NE(secao, nullptr);
        // The heading toggles the section. Pressing it while the section is open, as it is under
        // the custom profile, would close it.
        if (secao->property("aberto").toBool()) return;
        static_cast<Tocavel*>(p->findChild<QWidget*>(u"abrir-avancado"_s))->tocar();
        girar();
    }
    // Starts a real child process that sleeps for five minutes, far longer than the longest wait
    // of 20 seconds here, so it cannot end by itself in the middle of a test. TearDown stops it.
    static Tarefa iniciar(const QString& conversa) {
        OpcoesDoComando o;
        o.porIA = false;
        return aguardar(servicos::tarefas().iniciar(Zona{}, u"sleep 300"_s, conversa, QString(), o));
    }
    // Asks the service again each time, since a Tarefa kept by a test is a copy and does not
    // follow later changes. The id must belong to a known task, because the result is dereferenced
    // without a check.
    static models::EstadoTarefa estadoDe(const QString& id) { return servicos::tarefas().porId(id)->estado; }
    // The settings file can no longer be replaced: every write of it fails from now on.
    void bloquearPreferencias() {
        // The path of the file becomes a directory with something inside. A file cannot be renamed
        // over a non-empty directory, and this holds even for a user whom permission bits would
        // not stop.
        const QString caminho = Store::caminhoDasPreferencias();
        QFile::remove(caminho);
        ASSERT_TRUE(QDir().mkpath(caminho + u"/bloqueio"_s));
        bloqueado = true;
    }
    void desbloquearPreferencias() {
        // The flag keeps this from touching a normal settings file, and makes a second call
        // harmless: one test unblocks the path itself and TearDown does so again.
        if (bloqueado) QDir(Store::caminhoDasPreferencias()).removeRecursively();
        bloqueado = false;
    }
    // By default this opens a Code conversation without a project. The record is written first
    // because the open call receives nothing but the id.
    void abrirConversa(const QString& id, const QString& projeto = {}, bool codigo = true) {
        Conversation c = nova(id);
        c.projeto = projeto;
        c.codigo = codigo;
        aguardar(servicos::db().upsertConversation(c));
        aguardar(estado().conversaAberta().abrirConversa(id));
        girar();
    }

    Navegador* navegador = nullptr;
    // One entry is added per diagnosis, in the order asked, so tests can check both the policy and
    // the number of questions.
    QList<PoliticaRedeMissao> politicasDiagnosticadas;
    bool bloqueado = false;
};

} // namespace

TEST_F(AjustesDasTarefasLongas, TheAdvancedSectionShowsTheStoredAndComputedLimits) {
    // A stored custom CPU limit of 55 % is offered between 50 % and 60 %, and the custom
    // profile opens the section expanded.
    aguardar(servicos::store().setCpuMaximaPorTarefaLongaPercentual(55));
    // Nobody chose the custom profile here: writing a single resource limit was enough to leave
    // the preset.
    ASSERT_EQ(servicos::store().perfilTarefaLonga(), PerfilTarefaLonga::personalizado);
    TarefasLongasPage* p = pagina();
    ASSERT_TRUE(p->findChild<QWidget*>(u"secao-avancado"_s)->property("aberto").toBool());
    EXPECT_EQ(itens(campo(p, u"cpu"_s)), (QStringList{u"50%"_s, u"55%"_s, u"60%"_s, u"70%"_s, u"80%"_s,
                                                      u"90%"_s, u"Sem teto adicional"_s}));
    EXPECT_EQ(campo(p, u"cpu"_s)->currentText(), u"55%"_s);
    EXPECT_EQ(campo(p, u"duracao"_s)->currentText(), u"8h 00min"_s);
    EXPECT_EQ(campo(p, u"orcamento"_s)->currentText(), u"Sem teto adicional"_s);
    EXPECT_EQ(campo(p, u"rede"_s)->currentText(), u"Conforme permissões do Lumora"_s);
    EXPECT_EQ(campo(p, u"perda-ssh"_s)->currentText(), u"Aguardar e retomar"_s);
    // Four missions at 55 % each is more than half of the computer.
    EXPECT_EQ(texto(p, u"selo-cpu"_s), u"Uso intenso"_s);
    EXPECT_EQ(texto(p->findChild<QWidget*>(u"recurso-cpu"_s), u"titulo"_s), u"CPU máxima por tarefa: 55%"_s);

    // 100 % reads "Sem teto adicional" in the field and in the local resources card; a budget
    // of 1000 cents reads as money.
    aguardar(servicos::store().setCpuMaximaPorTarefaLongaPercentual(100));
    // With one mission the CPU total is that of a single task, and the card still has to show the
    // words for 100 % instead of the number.
    aguardar(servicos::store().setMaxTarefasLongasSimultaneas(1));
    aguardar(servicos::store().setOrcamentoTarefaLongaCentavos(1000));
    // The store was changed directly, behind the page, and choosing the tab again makes it draw
    // from the stored values.
    p->escolherAba(AbaTarefasLongas::ajustes);
    girar();
    EXPECT_EQ(campo(p, u"cpu"_s)->currentText(), u"Sem teto adicional"_s);
    EXPECT_EQ(texto(p->findChild<QWidget*>(u"recurso-cpu"_s), u"titulo"_s),
              u"CPU máxima por tarefa: Sem teto adicional"_s);
    EXPECT_EQ(campo(p, u"orcamento"_s)->currentText(), u"R$ 10,00"_s);

    // A preset's computed memory of 3072 MB is offered as "3 GB".
    aguardar(servicos::store().setPerfilTarefaLonga(PerfilTarefaLonga::recomendado));
    p->escolherAba(AbaTarefasLongas::ajustes);
    girar();
    EXPECT_FALSE(p->findChild<QWidget*>(u"secao-avancado"_s)->property("aberto").toBool())
        << "a preset opens the section closed";
    abrirAvancado(p);
    // A preset's limits are computed from the machine that runs the test, so the expected texts
    // are derived from what the page reports instead of being fixed.
    const LimitesTarefaLonga rec = p->limitesDaTelaParaTeste();
    EXPECT_EQ(campo(p, u"memoria"_s)->currentText(), ta::textoDoTamanho(rec.memoriaMb));
    EXPECT_TRUE(itens(campo(p, u"memoria"_s)).contains(ta::textoDoTamanho(rec.memoriaMb)));
    EXPECT_EQ(texto(p, u"selo-memoria"_s), u"Uso leve"_s);
    // The seal follows the total of missions × CPU: 2 × 25 = 50 still reads as light, while 2 × 30
    // = 60 reads as intense.
    EXPECT_EQ(texto(p, u"selo-cpu"_s),
              rec.simultaneas * rec.cpuPercentual > 50 ? u"Uso intenso"_s : u"Uso leve"_s);
}

TEST_F(AjustesDasTarefasLongas, AChoiceFarDownKeepsThePageWhereItWasAndTheWheelChangesNoField) {
    // Writing this limit makes the profile custom, which opens the advanced section and gives the
    // tab enough height to scroll.
    aguardar(servicos::store().setMaxTarefasLongasSimultaneas(2));
    navegador->resize(1000, 600);
    TarefasLongasPage* p = pagina();
    auto* rolagem = p->findChild<QScrollArea*>(u"rolagem-tarefas-ajustes"_s);
    ASSERT_NE(rolagem, nullptr);
    QScrollBar* barra = rolagem->verticalScrollBar();
    // Without a real scrolling range the position would be 0 before and after, and the comparison
    // at the end would prove nothing.
    ASSERT_GT(barra->maximum(), 400);
    barra->setValue(barra->maximum());
    girar();
    const int onde = barra->value();
    // The wheel over a drop-down scrolls; the field keeps the stored value.
    QComboBox* orcamento = campo(p, u"orcamento"_s);
    const QString antes = orcamento->currentText();
    // An angle delta of -120 is one notch of an ordinary wheel, turned down. The event goes
    // straight to the drop-down, which by default would answer it by moving to another item.
    QWheelEvent roda(QPointF(5, 5), orcamento->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(orcamento, &roda);
    EXPECT_EQ(orcamento->currentText(), antes);
    // Puts the page back where it was in case the wheel moved it, so the check below measures the
    // effect of the choice alone.
    barra->setValue(onde);
    girar();
    escolher(campo(p, u"orcamento"_s), u"R$ 50,00"_s);
    girar();
    EXPECT_EQ(servicos::store().orcamentoTarefaLongaCentavos(), 5000);
    // The scroll area is looked up again because drawing the tab anew may have replaced it, and
    // the old pointer must not be used after that.
    rolagem = p->findChild<QScrollArea*>(u"rolagem-tarefas-ajustes"_s);
    EXPECT_EQ(rolagem->verticalScrollBar()->value(), onde) << "the tab drawn again stays where it was";
    EXPECT_EQ(campo(p, u"orcamento"_s)->currentText(), u"R$ 50,00"_s);
}

TEST_F(AjustesDasTarefasLongas, TheGridHasTwoColumnsFrom620Wide) {
    // The custom profile that results from this write shows the advanced section open, so the grid
    // is laid out from the start.
    aguardar(servicos::store().setMaxTarefasLongasSimultaneas(2));
    TarefasLongasPage* p = pagina();
    auto* grade = p->findChild<QWidget*>(u"grade-politica"_s);
    ASSERT_NE(grade, nullptr);
    // Below the column's 920 ceiling the grid is the window less fixed margins.
    navegador->resize(720, 900);
    girar();
    // Measures how much wider the window is than the grid. As long as the window stays under the
    // ceiling this difference is constant, so a window of largura + fora gives a grid of exactly
    // largura, which the lambda confirms each time.
    const int fora = navegador->width() - grade->width();
    const auto colunas = [&](int largura) {
        navegador->resize(largura + fora, navegador->height());
        girar();
        EXPECT_EQ(grade->width(), largura);
        // Two columns put the second field beside the first.
        const QWidget* duracao = campo(p, u"duracao"_s)->parentWidget();
        const QWidget* simultaneas = campo(p, u"simultaneas"_s)->parentWidget();
        return duracao->y() == simultaneas->y() ? 2 : 1;
    };
    // The widths on both sides of the limit show that 620 itself already has two columns. The
    // return to 619 at the end shows that the layout also goes back from two columns to one.
    EXPECT_EQ(colunas(619), 1);
    EXPECT_EQ(colunas(620), 2);
    // The gap between columns is 12 px, so each column is (620 - 12) / 2 = 304 wide and the second
    // one begins at 304 + 12 = 316.
    EXPECT_EQ(campo(p, u"simultaneas"_s)->parentWidget()->x() - campo(p, u"duracao"_s)->parentWidget()->x(),
              (620 - 12) / 2 + 12);
    EXPECT_EQ(colunas(619), 1);
}

TEST_F(AjustesDasTarefasLongas, PlainWritesAndTheNetworkPolicyRedrawFromTheStore) {
    TarefasLongasPage* p = pagina();
    abrirAvancado(p);
    // There has been one diagnosis so far, for the default policy. The wait for two entries
    // further down depends on this starting count.
    ASSERT_EQ(politicasDiagnosticadas, QList<PoliticaRedeMissao>{PoliticaRedeMissao::conformePermissoes});
    EXPECT_EQ(texto(p->findChild<QWidget*>(u"recurso-protecao"_s), u"titulo"_s), u"Proteção monitorada"_s);
    EXPECT_EQ(texto(p->findChild<QWidget*>(u"recurso-protecao"_s), u"linha"_s),
              u"monitor Lumora · "_s + isolamento_tarefa::explicacaoDoMonitor());

    escolher(campo(p, u"duracao"_s), u"2h 00min"_s);
    girar();
    EXPECT_EQ(servicos::store().duracaoMaximaTarefaLongaMinutos(), 120);
    EXPECT_EQ(campo(p, u"duracao"_s)->currentText(), u"2h 00min"_s);
    escolher(campo(p, u"perda-rede"_s), u"Pausar para revisar"_s);
    girar();
    // The store keeps a fixed word and not the label on the screen, so the setting means the same
    // after a change of language.
    EXPECT_EQ(servicos::store().perdaRedeTarefaLonga(), u"pausar"_s);
    escolher(campo(p, u"orcamento"_s), u"R$ 25,00"_s);
    girar();
    EXPECT_EQ(servicos::store().orcamentoTarefaLongaCentavos(), 2500);
    // None of these is a resource change: the profile stays.
    EXPECT_EQ(servicos::store().perfilTarefaLonga(), PerfilTarefaLonga::recomendado);

    // "Sem acesso à rede" asks the diagnostic again for that policy and shows its answer.
    escolher(campo(p, u"rede"_s), u"Sem acesso à rede"_s);
    // The tab redraws once the store's write is on disk.
    ASSERT_TRUE(apoio::girarAte([&] { return politicasDiagnosticadas.size() == 2; }, 5'000));
    girar();
    EXPECT_EQ(servicos::store().politicaRedeTarefaLonga(), u"bloqueada"_s);
    // Still only two entries: the duration, the network loss choice and the budget were written in
    // between without asking for another diagnosis.
    EXPECT_EQ(politicasDiagnosticadas, (QList<PoliticaRedeMissao>{PoliticaRedeMissao::conformePermissoes,
                                                                  PoliticaRedeMissao::semRede}));
    EXPECT_EQ(texto(p->findChild<QWidget*>(u"recurso-protecao"_s), u"titulo"_s),
              u"Proteção forte do sistema"_s);

    // Switching long missions off disables the continuation switch and keeps its value.
    auto* continuar = p->findChild<QAbstractButton*>(u"continuar-automaticamente"_s);
    ASSERT_TRUE(continuar->isEnabled());
    p->findChild<QAbstractButton*>(u"tarefas-longas-ativas"_s)->click();
    // The switch is looked up inside the condition because the redraw can replace it while the
    // loop runs. The null check covers a moment in which no switch exists.
    EXPECT_TRUE(apoio::girarAte(
        [&] {
            const auto* c = p->findChild<QAbstractButton*>(u"continuar-automaticamente"_s);
            return c && !c->isEnabled();
        },
        5'000));
    EXPECT_FALSE(servicos::store().tarefasLongasAtivas());
    continuar = p->findChild<QAbstractButton*>(u"continuar-automaticamente"_s);
    EXPECT_FALSE(continuar->isEnabled());
    // Disabled and checked at once: the general switch only blocks this one, so the person's
    // choice is still there when long missions are switched on again.
    EXPECT_TRUE(continuar->isChecked());
    EXPECT_TRUE(servicos::store().continuarTarefaLongaAutomaticamente());
}

TEST_F(AjustesDasTarefasLongas, AResourceChangeStoresACustomProfileAndRestartsRunningTasksWithinIt) {
    // Three running command tasks under a custom profile of three local processes.
    aguardar(servicos::store().setMaxProcessosLocaisTarefaLonga(3));
    // The mission is tied to the conversation of the first task, so what happens to that task can
    // be seen in the mission's state.
    MissaoLonga m;
    m.id = u"m-c1"_s;
    m.conversaId = u"c1"_s;
    m.estado = EstadoMissaoLonga::ativa;
    m.iniciadaEm = m.atualizadaEm = relogio::agoraMs();
    servicos::missoesLongas().definirParaTeste({m});
    const QList<Tarefa> tarefas{iniciar(u"c1"_s), iniciar(u"c2"_s), iniciar(u"c3"_s)};
    // The preset allows fewer local processes than are now running. Setting it directly in the
    // store leaves the tasks running, so the excess remains for the page's own change to deal
    // with.
    aguardar(servicos::store().setPerfilTarefaLonga(PerfilTarefaLonga::recomendado));
    TarefasLongasPage* p = pagina();
    abrirAvancado(p);
    const LimitesTarefaLonga antes = p->limitesDaTelaParaTeste();
    // If this machine's preset had three slots or more, none of the tasks would have to stay
    // paused and the checks below would lose their meaning.
    ASSERT_LT(antes.processosLocais, 3);

    // A memory limit under the recommended one: the profile becomes custom, the other five
    // limits keep what they showed, and the running tasks are brought under its local slots.
    const qint64 menor = antes.memoriaMb > 512 ? 512 : 1024;
    escolher(campo(p, u"memoria"_s), ta::textoDoTamanho(menor));
    // The flag is already set when the choice returns, before the event loop runs. The profile
    // chips are disabled meanwhile, so a second change cannot start over the first.
    EXPECT_TRUE(p->aplicandoRecurso());
    EXPECT_FALSE(p->findChild<QToolButton*>(u"perfil-maximo"_s)->isEnabled());
    ASSERT_TRUE(apoio::girarAte([&] { return !p->aplicandoRecurso(); }, 20'000));
    EXPECT_EQ(servicos::store().perfilTarefaLonga(), PerfilTarefaLonga::personalizado);
    // The expected set is the preset's limits with the new memory. The priority becomes 10, the
    // custom profile's own value, whatever the preset used.
    LimitesTarefaLonga esperado = antes;
    esperado.memoriaMb = menor;
    esperado.nice = 10;
    EXPECT_EQ(p->limitesDaTelaParaTeste(), esperado);
    int rodando = 0;
    for (const Tarefa& t : tarefas) {
        const models::EstadoTarefa e = estadoDe(t.id);
        // Bringing tasks under the new limits only pauses and resumes them; none may have ended or
        // failed.
        EXPECT_TRUE(e == models::EstadoTarefa::rodando || e == models::EstadoTarefa::pausada);
        rodando += e == models::EstadoTarefa::rodando;
        bool pausou = false;
        // A copy of the task: a loop over a member of the temporary would outlive it.
        const Tarefa agora = *servicos::tarefas().porId(t.id);
        for (const EventoTarefa& ev : agora.eventos)
            pausou |= ev.tipo == u"pausa";
        EXPECT_TRUE(pausou) << "every running task was paused first";
    }
    // All three were paused, then only as many as there are local slots were resumed. With one
    // slot, one runs and two stay paused.
    EXPECT_EQ(rodando, antes.processosLocais);
    // The oldest task stays paused, and so does its mission; the notice says tasks stayed paused.
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"c1"_s)->estado, EstadoMissaoLonga::pausada);
    EXPECT_TRUE(
        AvisoNoTopo::avisosVisiveis().join(u'\n').contains(tarefas_longas_textos::textoTarefasPausadas()))
        << AvisoNoTopo::avisosVisiveis().join(u'\n').toStdString();
    EXPECT_TRUE(p->findChild<QToolButton*>(u"perfil-maximo"_s)->isEnabled());
    EXPECT_EQ(campo(p, u"memoria"_s)->currentText(), ta::textoDoTamanho(menor));
}

TEST_F(AjustesDasTarefasLongas, AFailedSaveLeavesTheStoredLimitsAndRunningWorkAsTheyWere) {
    // The command is started before the settings are blocked, so there is running work that a
    // change wrongly applied would pause.
    const Tarefa t = iniciar(u"c1"_s);
    TarefasLongasPage* p = pagina();
    abrirAvancado(p);
    const LimitesTarefaLonga antes = p->limitesDaTelaParaTeste();
    bloquearPreferencias();
    escolher(campo(p, u"reserva-disco"_s), u"50 GB"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return !p->aplicandoRecurso(); }, 20'000));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Não consegui salvar os limites das tarefas longas. Nada foi alterado."_s});
    // Nothing half-written: the profile and the six limits read as before, and the task was left
    // running.
    EXPECT_EQ(servicos::store().perfilTarefaLonga(), PerfilTarefaLonga::recomendado);
    EXPECT_EQ(p->limitesDaTelaParaTeste(), antes);
    // The number of missions was not the field chosen, but a change to the custom profile stores
    // the other shown limits too. The absence of both keys shows that neither the chosen limit nor
    // a copied one stayed behind.
    for (const char* chave : {"tarefas_longas_simultaneas", "tarefa_longa_reserva_disco_mb"})
        EXPECT_FALSE(servicos::store().preferencias().contem(QString::fromLatin1(chave))) << chave;
    EXPECT_EQ(estadoDe(t.id), models::EstadoTarefa::rodando);
    // The drop-down had already moved to 50 GB when the save failed, so it has to be drawn back to
    // the stored reserve.
    EXPECT_EQ(campo(p, u"reserva-disco"_s)->currentText(), ta::textoDoTamanho(antes.reservaDiscoMb));
    desbloquearPreferencias();

    // A value outside the field's bounds is refused before anything is stored.
    AvisoNoTopo::esconderAvisos();
    // Called directly because the drop-down does not offer 128 MB. The value is under the minimum
    // of 256, so the refusal comes with the settings file writable again.
    aguardar(p->alterarRecursoParaTeste(CampoRecursoTarefaLonga::memoria, 128));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Memória por tarefa: escolha um valor de 256 MB a 64 GB. Nada foi alterado."_s});
    EXPECT_EQ(servicos::store().perfilTarefaLonga(), PerfilTarefaLonga::recomendado);
}

TEST_F(AjustesDasTarefasLongas, AChangeSavedButNotAppliedToEveryTaskSaysSo) {
    // A running command task of the account whose process is gone cannot be paused.
    Tarefa perdida;
    perdida.id = u"t-perdida"_s;
    perdida.conversaId = u"c1"_s;
    // The task must carry the key of the current account, or it would not count as one of the
    // person's own tasks.
    perdida.donoLocal = servicos::store().chaveDoDonoDasTarefas();
    perdida.tipo = models::TipoTarefa::comando;
    perdida.estado = models::EstadoTarefa::rodando;
    perdida.inicio = relogio::agoraMs();
    // This is far above the highest process id Linux gives out, 4,194,304, so it cannot hit a real
    // process by accident.
    perdida.pid = 0x7ffffff0;
    servicos::tarefas().definirParaTeste({perdida});
    TarefasLongasPage* p = pagina();
    p->findChild<QToolButton*>(u"perfil-foco"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !p->aplicandoRecurso(); }, 20'000));
    // The profile is stored; the notice says it did not reach a running task.
    EXPECT_EQ(servicos::store().perfilTarefaLonga(), PerfilTarefaLonga::foco);
    EXPECT_EQ(
        AvisoNoTopo::avisosVisiveis(),
        QStringList{
            u"Não consegui aplicar o perfil a uma tarefa em andamento. Confira o acompanhamento antes de "
            u"continuar."_s});
    EXPECT_TRUE(p->findChild<QToolButton*>(u"perfil-foco"_s)->isEnabled()) << "the page stays usable";
    // The invented task is taken out again, because TearDown would otherwise try to stop a process
    // that does not exist.
    servicos::tarefas().definirParaTeste({});
}

TEST_F(AjustesDasTarefasLongas, AChangeOfContextDuringTheSaveIsStoredButNotApplied) {
    // Two running tasks of the account under two local slots; the change lowers them to one.
    aguardar(servicos::store().setMaxProcessosLocaisTarefaLonga(2));
    const QStringList ids{iniciar(u"c1"_s).id, iniciar(u"c1"_s).id};
    abrirConversa(u"c1"_s);
    TarefasLongasPage* p = pagina();
    // Counts pause events in the history instead of looking at the current state. A task that was
    // paused and then resumed would look as if nothing had happened.
    const auto pausas = [&] {
        int n = 0;
        for (const QString& id : ids) {
            const Tarefa t = *servicos::tarefas().porId(id);
            for (const EventoTarefa& ev : t.eventos)
                n += ev.tipo == u"pausa";
        }
        return n;
    };
    // The function mudarContexto runs while the save is held open, and aplicado says whether the
    // running tasks should then feel the new limit.
    struct Caso {
        const char* nome;
        std::function<void()> mudarContexto;
        bool aplicado;
    };
    // The second row does not go back to c1: the conversation opened by the first row stays open.
    // What counts is that the context does not change between the start and the end of a save.
    const Caso casos[] = {
        {"another conversation", [&] { abrirConversa(u"c2"_s); }, false},
        {"the same context", [] {}, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        AvisoNoTopo::esconderAvisos();
        const int antes = pausas();
        // The save waits for the test, which changes the context meanwhile.
        auto liberar = std::make_shared<SinalDeFim>();
        // A QCoro task starts running at once and returns at its first real wait. The change is
        // therefore already in progress when the flag is checked. The store is written before the
        // wait on the signal, which is why the new limit is kept in both rows.
        auto salvando = p->salvarEAplicarRecursoParaTeste([liberar]() -> QCoro::Task<> {
            co_await servicos::store().setMaxProcessosLocaisTarefaLonga(1);
            co_await liberar->aguardar();
        });
        ASSERT_TRUE(p->aplicandoRecurso());
        c.mudarContexto();
        // The context has changed by now, and only then is the save allowed to finish, so the page
        // has to notice the difference after its wait.
        liberar->completar();
        aguardar(std::move(salvando));
        EXPECT_FALSE(p->aplicandoRecurso());
        EXPECT_EQ(servicos::store().maxProcessosLocaisTarefaLonga(), 1) << "stored in either case";
        EXPECT_EQ(pausas() > antes, c.aplicado);
        // When the change is applied, two tasks compete for one slot, one stays paused and a
        // notice says so. When it is not applied, the page stays silent.
        EXPECT_EQ(AvisoNoTopo::avisosVisiveis().isEmpty(), !c.aplicado)
            << AvisoNoTopo::avisosVisiveis().join(u'\n').toStdString();
        // Restores the two slots before resuming, so that both tasks run again when the next row
        // begins.
        aguardar(servicos::store().setMaxProcessosLocaisTarefaLonga(2));
        for (const QString& id : ids)
            if (estadoDe(id) == models::EstadoTarefa::pausada) aguardar(servicos::tarefas().retomar(id));
    }
}

// Every profile chip is as wide as the text it draws, the chosen one in its bolder type too, in
// each language.
TEST_F(AjustesDasTarefasLongas, EveryProfileChipReadsWhole) {
    for (const char* lingua : {"pt", "en", "es", "ja"}) {
        SCOPED_TRACE(lingua);
        Idioma::aplicar(QString::fromLatin1(lingua));
        // A new page is pushed for each language, so its chips are built and sized with the texts
        // of that language.
        TarefasLongasPage* p = pagina();
        int chips = 0;
        for (const char* nome :
             {"perfil-recomendado", "perfil-foco", "perfil-maximo", "perfil-personalizado"}) {
            auto* b = p->findChild<QToolButton*>(QString::fromLatin1(nome));
            ASSERT_NE(b, nullptr) << nome;
            ++chips;
            // The chosen chip is measured in the weight it is drawn with. The plain font would
            // give a smaller width and let a cut text pass.
            QFont fonte = b->font();
            if (b->isChecked()) fonte.setWeight(QFont::DemiBold);
            const int texto = QFontMetrics(fonte).horizontalAdvance(b->text());
            // The sheet's side padding (12 px each side) and its border.
            EXPECT_GE(b->width(), texto + 2 * 12 + 2)
                << nome << " \"" << b->text().toStdString() << "\" is cut";
        }
        EXPECT_EQ(chips, 4);
        if (QByteArray(lingua) == "en") {
            apoio::salvarCaptura(p, u"tarefas_longas_perfis_claro"_s);
            tema::aplicar(tema::Modo::escuro, 1.0);
            // The new theme has to be handled by the event loop before the capture, or the picture
            // could still show the light one.
            QCoreApplication::processEvents();
            apoio::salvarCaptura(p, u"tarefas_longas_perfis_escuro"_s);
            tema::aplicar(tema::Modo::claro, 1.0);
        }
    }
    Idioma::aplicar(u"pt"_s);
}

TEST_F(AjustesDasTarefasLongas, TheProfileChipsStoreAndApplyAndMaximumAsksEveryTime) {
    TarefasLongasPage* p = pagina();
    ASSERT_NE(p->findChild<QToolButton*>(u"perfil-recomendado"_s), nullptr);
    EXPECT_EQ(p->findChild<QToolButton*>(u"perfil-recomendado"_s)->text(), u"Recomendado para este PC"_s);
    EXPECT_TRUE(p->findChild<QToolButton*>(u"perfil-recomendado"_s)->isChecked());

    // The real question: "Cancelar" changes nothing.
    p->findChild<QToolButton*>(u"perfil-maximo"_s)->click();
    QDialog* dialogo = nullptr;
    // The dialog is a window of its own, so it is searched for among the top-level widgets and not
    // under the page. The visibility test leaves out one that exists but is not shown.
    ASSERT_TRUE(apoio::girarAte([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"confirmacao-perfil-maximo" && w->isVisible())
                dialogo = qobject_cast<QDialog*>(w);
        return dialogo != nullptr;
    }));
    EXPECT_EQ(dialogo->windowTitle(), u"Máximo"_s);
    QPushButton* cancelar = nullptr;
    QPushButton* usar = nullptr;
    // The buttons are recognised by their Portuguese texts, which relies on the language chosen in
    // SetUp.
    for (QPushButton* b : dialogo->findChildren<QPushButton*>()) {
        if (b->text() == u"Cancelar") cancelar = b;
        if (b->text() == u"Usar perfil") usar = b;
    }
    ASSERT_NE(cancelar, nullptr);
    ASSERT_NE(usar, nullptr);
    cancelar->click();
    girar();
    EXPECT_EQ(servicos::store().perfilTarefaLonga(), PerfilTarefaLonga::recomendado);
    // The click itself moves the mark to the chip pressed, so a refusal also has to put it back on
    // the stored profile.
    EXPECT_TRUE(p->findChild<QToolButton*>(u"perfil-recomendado"_s)->isChecked());
    EXPECT_FALSE(p->findChild<QToolButton*>(u"perfil-maximo"_s)->isChecked());

    // Asked again on every choice, also once it is the stored profile.
    int perguntas = 0;
    bool resposta = true;
    // From here on the question is answered by the test. The counter and the answer are captured
    // by reference, so the next click can be given a different answer.
    p->confirmarMaximo = [&](QWidget*) -> QCoro::Task<bool> {
        ++perguntas;
        co_return resposta;
    };
    p->findChild<QToolButton*>(u"perfil-maximo"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !p->aplicandoRecurso(); }));
    EXPECT_EQ(servicos::store().perfilTarefaLonga(), PerfilTarefaLonga::maximo);
    EXPECT_TRUE(p->findChild<QToolButton*>(u"perfil-maximo"_s)->isChecked());
    resposta = false;
    p->findChild<QToolButton*>(u"perfil-maximo"_s)->click();
    girar();
    // A second question although the maximum was already stored, and the refusal leaves that
    // stored profile alone.
    EXPECT_EQ(perguntas, 2);
    EXPECT_EQ(servicos::store().perfilTarefaLonga(), PerfilTarefaLonga::maximo);

    // The focus profile: stored without a question, its own priority line.
    p->findChild<QToolButton*>(u"perfil-foco"_s)->click();
    // The flag for a change in progress is false both before it begins and after it ends. Waiting
    // for the stored profile first makes sure that the next wait sees the end.
    ASSERT_TRUE(
        apoio::girarAte([&] { return servicos::store().perfilTarefaLonga() == PerfilTarefaLonga::foco; }));
    ASSERT_TRUE(apoio::girarAte([&] { return !p->aplicandoRecurso(); }));
    EXPECT_EQ(perguntas, 2);
    // Whether the hardware can be measured depends on the machine, so the test accepts either text
    // according to what the store itself reports.
    const HardwareTarefaLonga aqui = servicos::store().hardwareTarefaLonga();
    EXPECT_EQ(texto(p, u"prioridade-perfil"_s),
              aqui.medido ? u"Mais espaço para você usar o computador. Prioridade ociosa."_s
                          : u"Hardware não medido: limites conservadores."_s);
    EXPECT_EQ(texto(p, u"resumo-perfil"_s),
              ta::resumoDoPerfil(LimitesTarefaLonga::calcular(aqui, PerfilTarefaLonga::foco), aqui));
    EXPECT_EQ(p->findChild<QLabel*>(u"divisao-perfil"_s), nullptr) << "one mission at a time";

    // "Personalizado" starts from what was shown.
    const LimitesTarefaLonga foco = p->limitesDaTelaParaTeste();
    p->findChild<QToolButton*>(u"perfil-personalizado"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] {
        return servicos::store().perfilTarefaLonga() == PerfilTarefaLonga::personalizado &&
               !p->aplicandoRecurso();
    }));
    LimitesTarefaLonga copiados = foco;
    copiados.nice = 10;
    // The custom profile accepts no less than 256 MB, while a computed limit may be smaller. A
    // preset with 200 MB would become 256, and one with 1024 would be kept.
    EXPECT_EQ(p->limitesDaTelaParaTeste().memoriaMb, std::max<qint64>(256, foco.memoriaMb));
    EXPECT_EQ(p->limitesDaTelaParaTeste().simultaneas, copiados.simultaneas);
    EXPECT_TRUE(p->findChild<QWidget*>(u"secao-avancado"_s)->property("aberto").toBool());

    // The metrics switch is a plain write.
    p->findChild<QAbstractButton*>(u"compartilhar-metricas"_s)->click();
    girar();
    EXPECT_TRUE(servicos::store().compartilharMetricasCodigo());
}

TEST_F(AjustesDasTarefasLongas, TheCapabilitiesFollowTheOpenConversation) {
    const QString pasta = QDir::tempPath() + u"/lumora-ajustes-"_s + QString::number(relogio::agoraMs());
    ASSERT_TRUE(QDir().mkpath(pasta));
    Projeto local;
    local.nome = u"local-ajustes"_s;
    local.caminho = pasta;
    // The project must be registered before a conversation names it, since the conversation
    // carries only the project's name.
    servicos::projetos().registrar(local);
    // Writes the three chips as digits in the order follow, control, run, so "001" means that only
    // running is available. A missing chip also reads as 0.
    const auto chips = [](TarefasLongasPage* p) {
        QString r;
        for (const char* nome : {"acompanhar", "controlar", "executar"}) {
            auto* chip = p->findChild<QWidget*>(u"capacidade-"_s + QString::fromLatin1(nome));
            r += chip && chip->property("disponivel").toBool() ? u'1' : u'0';
        }
        return r;
    };
    struct Caso {
        const char* nome;
        std::function<void()> abrir;
        QString disponiveis;
        bool motivo;
    };
    // The row without a conversation has to come first, because a conversation opened by a later
    // row stays open. The last two rows use the same project and differ only in the Code flag, so
    // that flag alone makes running available.
    const Caso casos[] = {
        {"no conversation", [] {}, u"000"_s, true},
        {"a chat without a project", [&] { abrirConversa(u"sem-projeto"_s); }, u"000"_s, true},
        {"a local project outside Code", [&] { abrirConversa(u"chat"_s, local.nome, false); }, u"000"_s,
         true},
        {"a local Code project", [&] { abrirConversa(u"codigo"_s, local.nome); }, u"001"_s, false},
    };
    for (const Caso& c : casos) {
        c.abrir();
        TarefasLongasPage* p = pagina();
        EXPECT_EQ(chips(p), c.disponiveis) << c.nome;
        // An absent label reads as an empty string through texto, so the last row holds when no
        // reason is shown.
        EXPECT_EQ(texto(p, u"motivo-capacidades"_s),
                  c.motivo ? u"Nenhum executor compatível está online para esta conversa."_s : QString())
            << c.nome;
        navegador->retirar(p);
        girar();
    }
    QDir(pasta).removeRecursively();
}

TEST_F(AjustesDasTarefasLongas, TheSettingsTabLooksRightInBothThemes) {
    aguardar(servicos::store().setMaxTarefasLongasSimultaneas(2));
    aguardar(servicos::store().registrarProtecaoTarefaLonga());
    // The custom profile is set last, so the advanced section is open and its fields are part of
    // the captures.
    aguardar(servicos::store().setPerfilTarefaLonga(PerfilTarefaLonga::personalizado));
    struct Vista {
        int largura;
        tema::Modo modo;
        QString idioma;
    };
    // The narrow width is also drawn in Japanese and English, where texts of other lengths might
    // no longer fit.
    const Vista vistas[] = {{1000, tema::Modo::claro, u"pt"_s}, {1000, tema::Modo::escuro, u"pt"_s},
                            {600, tema::Modo::claro, u"pt"_s},  {600, tema::Modo::escuro, u"pt"_s},
                            {600, tema::Modo::claro, u"ja"_s},  {600, tema::Modo::escuro, u"en"_s}};
    for (const Vista& v : vistas) {
        tema::aplicar(v.modo, 1.0);
        Idioma::aplicar(v.idioma);
        // The window is much taller than a normal one so that more of the tab fits into one
        // picture.
        navegador->resize(v.largura, 1900);
        TarefasLongasPage* p = pagina();
        girar();
        const QString nome = u"tarefas_longas_ajustes_"_s + QString::number(v.largura) + u'_' + v.idioma +
                             (v.modo == tema::Modo::escuro ? u"_escuro"_s : u"_claro"_s);
        apoio::salvarCaptura(navegador, nome);
        // The captures are for the eye; this is the check that can fail by itself, and it lists
        // the texts that do not fit.
        EXPECT_TRUE(apoio::cortados(p).isEmpty())
            << nome.toStdString() << apoio::cortados(p).join(u'\n').toStdString();
        navegador->retirar(p);
        girar();
        // The page goes as in the program's own loop: kept, every page before it would be
        // restyled again at each theme change (seconds a view under the sanitizers).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    Idioma::aplicar(u"pt"_s);
}

// ---- Against a real sshd

namespace {

// Adds a real SSH server on this computer to the same page fixture, so that connection and
// measurement run over a true SSH session.
class AjustesDasTarefasLongasNoSsh : public AjustesDasTarefasLongas {
protected:
    void SetUp() override {
        // The check comes before the base SetUp, so a skipped test prepares nothing.
        if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable())
            GTEST_SKIP() << "/usr/sbin/sshd is not installed (Debian package openssh-server)";
        AjustesDasTarefasLongas::SetUp();
        ASSERT_TRUE(sshd.iniciar()) << "sshd did not start; its log is " << sshd.registro().toStdString();
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after SetUp has skipped. The same check keeps it from
        // undoing a preparation that never took place.
        if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable()) return;
        // The terminals are closed while the server still runs, so the connections end from the
        // client's side. The server stops last.
        aguardar(servicos::terminais().fecharTodos());
        AjustesDasTarefasLongas::TearDown();
        sshd.parar();
    }
    apoio::SshdLocal sshd;
};

} // namespace

TEST_F(AjustesDasTarefasLongasNoSsh, AnSshConversationUsesTheMeasuredHostAndItsLiveConnection) {
    Projeto p;
    p.nome = u"remoto-ajustes"_s;
    p.onde = u"ssh"_s;
    p.host = u"127.0.0.1"_s;
    p.usuario = sshd.usuario();
    p.porta = sshd.porta();
    p.caminho = sshd.casa();
    servicos::projetos().registrar(p);
    abrirConversa(u"c-ssh"_s, p.nome);
    // The local variable hides the method of the same name, so the method is reached through this.
    TarefasLongasPage* pagina = this->pagina();
    EXPECT_FALSE(pagina->hardwareSsh()) << "no connection yet";
    EXPECT_EQ(texto(pagina, u"motivo-capacidades"_s),
              u"Nenhum executor compatível está online para esta conversa."_s);

    // The terminal is the one that belongs to the open conversation, which is how the page can
    // find the connection.
    const std::shared_ptr<Terminal> terminal = servicos::terminais().de(u"c-ssh"_s);
    aguardar(
        terminal->conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
    ASSERT_TRUE(terminal->clienteSsh() && terminal->clienteSsh()->aberto());
    // The signal is sent by hand to make the page look at the conversation again now that it has a
    // connection.
    Q_EMIT estado().conversaAberta().mudou();
    // At once the conservative assumption, then the host's measure.
    ASSERT_TRUE(pagina->hardwareSsh());
    EXPECT_EQ(*pagina->hardwareSsh(), HardwareTarefaLonga{});
    // The measurement itself goes through the connection, so it gets up to 20 seconds. Until then
    // the page holds the unmeasured default.
    ASSERT_TRUE(apoio::girarAte([&] { return pagina->hardwareSsh()->medido; }, 20'000));
    // The host is this computer, reached over SSH.
    const HardwareTarefaLonga aqui = aguardar(hardware_tarefa_longa::detectarHardwareTarefaLonga());
    EXPECT_EQ(*pagina->hardwareSsh(), aqui);
    pagina->escolherAba(AbaTarefasLongas::ajustes);
    girar();
    EXPECT_EQ(pagina->findChild<QToolButton*>(u"perfil-recomendado"_s)->text(),
              u"Recomendado para o host SSH"_s);
    EXPECT_TRUE(
        texto(pagina, u"resumo-perfil"_s).contains(u"Núcleos lógicos: "_s + QString::number(aqui.nucleos)));
    abrirAvancado(pagina);
    EXPECT_EQ(texto(pagina->findChild<QWidget*>(u"recurso-protecao"_s), u"titulo"_s),
              u"Proteção do host SSH"_s);
    // The limits come from the host's measured hardware, passed through the same store that serves
    // the local ones.
    EXPECT_EQ(pagina->limitesDaTelaParaTeste(), servicos::store().limitesParaHardware(aqui));
    // A live connection: follow and run, not control.
    for (const auto& [nome, disponivel] :
         {std::pair{"acompanhar", true}, std::pair{"controlar", false}, std::pair{"executar", true}})
        EXPECT_EQ(pagina->findChild<QWidget*>(u"capacidade-"_s + QString::fromLatin1(nome))
                      ->property("disponivel")
                      .toBool(),
                  disponivel)
            << nome;
    // With something available there is no reason to give, so the label is not created at all.
    EXPECT_EQ(pagina->findChild<QLabel*>(u"motivo-capacidades"_s), nullptr);

    // Follow mode shows the capabilities and none of the controls.
    auto* acompanhar = new TarefasLongasPage(true);
    navegador->empurrar(acompanhar);
    girar();
    acompanhar->escolherAba(AbaTarefasLongas::ajustes);
    girar();
    EXPECT_NE(acompanhar->findChild<QWidget*>(u"capacidades-da-conversa"_s), nullptr);
    EXPECT_EQ(acompanhar->findChild<QWidget*>(u"perfis-tarefas-longas"_s), nullptr);
    EXPECT_EQ(acompanhar->findChild<QWidget*>(u"secao-avancado"_s), nullptr);
    navegador->retirar(acompanhar);
    girar();
    // Leaving a page while its host is being measured changes nothing and raises nothing.
    auto* breve = new TarefasLongasPage(true);
    navegador->empurrar(breve);
    ASSERT_TRUE(breve->hardwareSsh());
    EXPECT_FALSE(breve->hardwareSsh()->medido);
    navegador->retirar(breve);
    // The full second passes because the condition is never true, which gives the abandoned
    // measurement time to finish after its page has gone.
    apoio::girarAte([] { return false; }, 1'000);
    EXPECT_TRUE(pagina->hardwareSsh()->medido);

    // The same connection is not measured again; a closed one takes the host away.
    Q_EMIT estado().conversaAberta().mudou();
    // Checked without running the loop first. A new measurement would have put the unmeasured
    // default back at once, as happened after the first signal.
    EXPECT_TRUE(pagina->hardwareSsh()->medido);
    // The page drops the host when it hears the signal and finds the connection closed, so the
    // order is to disconnect, signal, and then let the loop run.
    aguardar(terminal->desconectar());
    Q_EMIT estado().conversaAberta().mudou();
    girar();
    EXPECT_FALSE(pagina->hardwareSsh());
}
