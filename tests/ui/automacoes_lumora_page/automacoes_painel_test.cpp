/*
 * Drives the automations panel, its editor dialog and the two places that host the panel through
 * real widgets, found by object name, and compares what they show with what the shared automations
 * manager holds. Each test runs on a manual clock with the manager's files cleared, so times and
 * counts can be compared exactly. Tests that would open an editor or a picker put a lambda in its
 * place, and the answer flows from there into the manager and back into the cards. Changes to the
 * manager settle asynchronously, so most of them are polled with girarAte or awaited before the
 * cards are read.
 */
#include "ui/automacoes_lumora_page/automacoes_painel.h"

#include "apoio/automacoes_de_teste.h"
#include "apoio/captura.h"
#include "apoio/mcp_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/hooks_lumora/hooks_lumora.h"
#include "core/loja_plugins/loja_plugins.h"
#include "core/plugins_lumora/plugins_lumora.h"
#include "core/texto/idioma.h"
#include "ui/automacoes_lumora_page/automacoes_lumora_page.h"
#include "ui/automacoes_lumora_page/dialogo_de_automacao.h"
#include "ui/base/controles.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/tema.h"
#include "ui/tarefas/tarefas_painel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Where the manual clock stands in every test here. It lies 20 seconds past a full minute
// (1'700'000'000'000 % 60'000 is 20'000), so a default time that is not rounded down to the minute
// shows up as a mismatch.
constexpr qint64 kInicio = 1'700'000'000'000;

// Shared ground for the tests: the clock, an emptied manager and a start hook that records runs
// instead of launching an agent. The manager is the program-wide one from servicos, so whatever a
// test creates must be cleared before the next begins.
class PainelDeAutomacoes : public ::testing::Test {
protected:
    // The case's own catalogue, on the tests' MCP registry; first, so it outlives what uses it.
    CatalogoPluginsLumora plugins{apoio::mcpDeTeste().mcp};
    // The clock goes in before the automations part is rebuilt, and the files are cleared before a
    // test calls carregar(), which would otherwise read an earlier test's automations. The start
    // hook is set last, on the agents of the rebuilt part.
    void SetUp() override {
        relogio::RelogioManual::instalar(kInicio);
        partes_da_raiz::refazerAutomacoes();
        limpar();
        a().definirIdAparelho(u"ap-1"_s);
        apoio::agentesDasAutomacoesNaRaiz().aoIniciar = [this](Automacao x) -> QCoro::Task<QString> {
            // The id is appended before the size is read, so the first run is task "t1", the
            // second "t2". The page test finishes its run by that name, so changing this numbering
            // breaks it.
            rodadas << x.id;
            co_return u"t"_s + QString::number(rodadas.size());
        };
    }
    // Undoes the setup while the manual clock is still installed, then puts the light theme back,
    // because the theme is global and several tests switch it to dark for their captures.
    void TearDown() override {
        partes_da_raiz::refazerAutomacoes();
        limpar();
        relogio::RelogioManual::desinstalar();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // Asks servicos each time instead of keeping a reference, as refazerAutomacoes() runs between
    // tests and a stored reference might point at the earlier object.
    static Automacoes& a() { return servicos::automacoes(); }
    // Removes the plain files directly inside the manager's folder; the folder and any subfolders
    // stay. It touches the disk alone, so it goes together with refazerAutomacoes(), which deals
    // with what is in memory.
    static void limpar() {
        QDir pasta(a()._raiz());
        for (const QString& n : pasta.entryList(QDir::Files))
            pasta.remove(n);
    }
    // The shown card of an automation (rows of an earlier listing wait hidden for deletion).
    static QFrame* visivel(QWidget& onde, const QString& id) {
        // Several frames can carry the same name while a replaced card waits to be deleted, so
        // findChild could hand back the stale one. isVisible() also needs every ancestor shown: on
        // a hidden page or an unselected tab this finds nothing.
        for (QFrame* c : onde.findChildren<QFrame*>(u"automacao-"_s + id))
            if (c->isVisible()) return c;
        return nullptr;
    }
    // Counts the cards on screen, whichever automation they belong to. The prefix also begins
    // other names in the panel, such as "automacao-pedido-rapido" and "automacao-agendar", but
    // those are a line edit and a tool button, not QFrames, so they don't count. A new visible
    // QFrame with that prefix, labels included, would.
    static int visiveis(QWidget& onde) {
        int n = 0;
        for (QFrame* c : onde.findChildren<QFrame*>(QRegularExpression(u"^automacao-"_s)))
            n += c->isVisible();
        return n;
    }
    // Waits for the card to appear and returns the pointer found by the last poll, or null after a
    // failed expectation. A change to the automation can replace its card, so callers fetch it
    // again after each change instead of keeping the pointer.
    static QFrame* cartao(QWidget& onde, const QString& id) {
        QFrame* c = nullptr;
        EXPECT_TRUE(apoio::girarAte([&] { return (c = visivel(onde, id)) != nullptr; }, 5'000));
        return c;
    }
    // The ids handed to the start hook, in the order the runs began.
    QStringList rodadas;
};

// What the editor opens with: an empty one, a quick request's text (trimmed), a template (in
// Portuguese), an automation to edit; once, in an hour, unless told otherwise.
TEST_F(PainelDeAutomacoes, TheEditorOpensFromAQuickRequestATemplateOrAnAutomation) {
    tema::aplicar(tema::Modo::claro, 1.0);
    // One hour on, cut down to the full minute: 1'700'003'600'000 leaves 20'000 over, giving
    // 1'700'003'580'000. The editor is expected to propose exactly this.
    const qint64 emUmaHora = kInicio + 3'600'000 - (kInicio + 3'600'000) % 60'000;
    // Taken by position, so the title is asserted first: if the templates are reordered, the test
    // stops here instead of comparing the wrong one further down.
    const ModeloAutomacao& monitor = dialogo_de_automacao::modelos().at(1);
    ASSERT_EQ(monitor.titulo, u"Monitor de mensagens"_s);
    Automacao atual;
    atual.titulo = u"<b>Semanal</b>"_s;
    atual.instrucao = u"Revise"_s;
    atual.frequencia = FrequenciaAutomacao::semanalmente;
    // A day later and not rounded, still 20 seconds past the minute. The "edit" case expects it
    // back unchanged, so rounding applies to the proposed time and not to a stored one.
    atual.proximaExecucao = kInicio + 86'400'000;
    // Inputs first, then what the editor must show. The rows also fix the precedence: a typed
    // request replaces the template's instruction but keeps its title and frequency, and an
    // automation to edit beats both, which is why "edit" passes a template and a text that must
    // leave no trace.
    const struct {
        const char* caso;
        std::optional<Automacao> atual;
        std::optional<ModeloAutomacao> modelo;
        QString instrucaoInicial;
        QString titulo, instrucao;
        FrequenciaAutomacao frequencia;
        qint64 quando;
        QString botao;
    } casos[] = {
        {"empty", std::nullopt, std::nullopt, QString(), QString(), QString(), FrequenciaAutomacao::umaVez,
         emUmaHora, u"Agendar"_s},
        {"quick request", std::nullopt, std::nullopt, u"  x  "_s, QString(), u"x"_s,
         FrequenciaAutomacao::umaVez, emUmaHora, u"Agendar"_s},
        {"template", std::nullopt, monitor, QString(), u"Monitor de mensagens"_s, monitor.instrucao,
         FrequenciaAutomacao::aCadaHora, emUmaHora, u"Agendar"_s},
        {"template and text", std::nullopt, monitor, u" Só os do chefe "_s, u"Monitor de mensagens"_s,
         u"Só os do chefe"_s, FrequenciaAutomacao::aCadaHora, emUmaHora, u"Agendar"_s},
        {"edit", atual, monitor, u"ignorado"_s, u"<b>Semanal</b>"_s, u"Revise"_s,
         FrequenciaAutomacao::semanalmente, kInicio + 86'400'000, u"Salvar"_s},
    };
    for (const auto& c : casos) {
        DialogoDeAutomacao d(c.atual, {}, nullptr, c.modelo, c.instrucaoInicial);
        EXPECT_EQ(d.findChild<QLineEdit*>(u"automacao-titulo"_s)->text(), c.titulo) << c.caso;
        EXPECT_EQ(d.findChild<QPlainTextEdit*>(u"automacao-instrucao"_s)->toPlainText(), c.instrucao)
            << c.caso;
        // The chips are named after the frequency's stored name, not its label, so this lookup
        // doesn't depend on the interface's language. The null check has to stop the test, as the
        // next line dereferences the chip.
        auto* chip = d.findChild<QPushButton*>(u"frequencia-"_s + automacoes::nomeDe(c.frequencia));
        ASSERT_TRUE(chip) << c.caso;
        EXPECT_TRUE(chip->isChecked()) << c.caso;
        EXPECT_EQ(d.quando(), c.quando) << c.caso;
        EXPECT_EQ(d.findChild<QLabel*>(u"quando"_s)->text(), dialogo_de_automacao::dataCurta(c.quando))
            << c.caso;
        EXPECT_EQ(d.findChild<QPushButton*>(u"salvar-automacao"_s)->text(), c.botao) << c.caso;
    }
    // The chips' labels and the short date.
    EXPECT_EQ(DialogoDeAutomacao::nomeDaFrequencia(FrequenciaAutomacao::umaVez), u"Uma vez"_s);
    EXPECT_EQ(DialogoDeAutomacao::nomeDaFrequencia(FrequenciaAutomacao::aCadaHora), u"A cada hora"_s);
    EXPECT_EQ(DialogoDeAutomacao::nomeDaFrequencia(FrequenciaAutomacao::diariamente), u"Todos os dias"_s);
    EXPECT_EQ(DialogoDeAutomacao::nomeDaFrequencia(FrequenciaAutomacao::semanalmente), u"Toda semana"_s);
    // Built from a local date and time, so the expected text is the same in any time zone. The day
    // comes before the month, both padded to two digits, and the year is left out: 5 March 2027 at
    // 9:07 gives "05/03 09:07".
    EXPECT_EQ(dialogo_de_automacao::dataCurta(QDateTime(QDate(2027, 3, 5), QTime(9, 7)).toMSecsSinceEpoch()),
              u"05/03 09:07"_s);
    QStringList titulos;
    for (const ModeloAutomacao& m : dialogo_de_automacao::modelos())
        titulos << m.titulo;
    // Titles and order are both fixed here. The order matters to the lookup by position above, and
    // the titles are part of the "usar-modelo-" button names that the quick request test looks
    // for.
    EXPECT_EQ(titulos,
              (QStringList{u"Resumo diário"_s, u"Monitor de mensagens"_s, u"Revisão semanal do projeto"_s,
                           u"Monitor de disponibilidade"_s, u"Pesquisa periódica"_s}));
}

// "Agendar" without an instruction keeps the dialog open and says nothing; with one it gives
// the name and instruction as typed; the interval shows only for every-N-minutes and the
// dialog keeps its height either way.
TEST_F(PainelDeAutomacoes, TheEditorGivesWhatWasTyped) {
    // The theme is there before the dialog, as in the program.
    tema::aplicar(tema::Modo::claro, 1.0);
    // No automation and no engine entries: the plain new editor, with "once" selected and the
    // interval off.
    DialogoDeAutomacao d(std::nullopt, {});
    d.show();
    auto* salvar = d.findChild<QPushButton*>(u"salvar-automacao"_s);
    auto* instrucao = d.findChild<QPlainTextEdit*>(u"automacao-instrucao"_s);
    auto* intervalo = d.findChild<QSpinBox*>(u"intervalo"_s);
    auto* quando = d.findChild<QFrame*>(u"automacao-quando"_s);
    ASSERT_TRUE(salvar && instrucao && intervalo && quando);
    const auto chip = [&d](FrequenciaAutomacao f) {
        return d.findChild<QPushButton*>(u"frequencia-"_s + automacoes::nomeDe(f));
    };
    EXPECT_TRUE(salvar->isEnabled()) << "always enabled";
    EXPECT_FALSE(intervalo->isEnabled()) << "once by default";
    // Looks the label up by its text and returns null if none matches. The assertion after it
    // guards the later calls, which dereference the result directly.
    const auto rotuloDoIntervalo = [&d] {
        for (QLabel* l : d.findChildren<QLabel*>())
            if (l->text() == u"Intervalo em minutos (15 ou mais)"_s) return l;
        return static_cast<QLabel*>(nullptr);
    };
    ASSERT_TRUE(rotuloDoIntervalo());
    // Lets the pending layout run before measuring; a height read straight after show() might not
    // be the final one.
    QApplication::processEvents();
    const int altura = d.height();
    // Mapped to the dialog, because a widget's own position is relative to its parent and would
    // not reveal a container moving further up.
    const int topoDoQuando = quando->mapTo(&d, QPoint()).y();
    // The three frequencies without an interval. Ending on "once" means the click on the interval
    // frequency that follows starts from the state in which the height was measured.
    for (const FrequenciaAutomacao f :
         {FrequenciaAutomacao::diariamente, FrequenciaAutomacao::semanalmente, FrequenciaAutomacao::umaVez}) {
        chip(f)->click();
        QApplication::processEvents();
        EXPECT_FALSE(intervalo->isVisible()) << int(f);
        EXPECT_FALSE(rotuloDoIntervalo()->isVisible()) << int(f);
    }
    chip(FrequenciaAutomacao::aCadaHora)->click();
    QApplication::processEvents();
    EXPECT_TRUE(intervalo->isVisible());
    EXPECT_TRUE(rotuloDoIntervalo()->isVisible());
    // With the interval showing, height and position must equal those taken while it was hidden.
    // The hidden row therefore has to keep its space; merely hiding it in a layout would make the
    // fields below jump.
    EXPECT_EQ(d.height(), altura);
    EXPECT_EQ(quando->mapTo(&d, QPoint()).y(), topoDoQuando) << "the fields below moved";
    chip(FrequenciaAutomacao::diariamente)->click();
    QApplication::processEvents();
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QApplication::processEvents();
        apoio::salvarCaptura(&d, escuro ? u"dialogo_de_automacao_diaria_escuro"_s
                                        : u"dialogo_de_automacao_diaria_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    // An instruction made of spaces and line breaks counts as empty, just like no text at all. For
    // both, dados() stays empty and the refusal label, which the past-time check uses, must not
    // appear.
    for (const QString& vazia : {QString(), u"   \n "_s}) {
        instrucao->setPlainText(vazia);
        salvar->click();
        EXPECT_FALSE(d.dados());
        EXPECT_TRUE(d.isVisible()) << "stays open";
        EXPECT_FALSE(d.findChild<QLabel*>(u"recusa"_s)->isVisible()) << "silently";
    }
    instrucao->setPlainText(u" Resuma os e-mails "_s);
    chip(FrequenciaAutomacao::aCadaHora)->click();
    EXPECT_TRUE(intervalo->isEnabled());
    // The spin box's minimum does the work: setValue(5) is clamped to 15, so a shorter interval
    // can't even be entered.
    intervalo->setValue(5);
    EXPECT_EQ(intervalo->value(), 15) << "never under 15 minutes";
    d.findChild<QLineEdit*>(u"automacao-titulo"_s)->setText(u" E-mails "_s);
    QApplication::processEvents();
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QApplication::processEvents();
        apoio::salvarCaptura(&d, escuro ? u"dialogo_de_automacao_escuro"_s : u"dialogo_de_automacao_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    EXPECT_TRUE(apoio::cortados(&d).isEmpty()) << apoio::cortados(&d).join(u"; "_s).toStdString();
    salvar->click();
    ASSERT_TRUE(d.dados());
    // The surrounding spaces survive. Blankness is judged on the trimmed text, but the dialog
    // hands over the raw one; trimming happens for the quick request, before it reaches the
    // editor.
    EXPECT_EQ(d.dados()->instrucao, u" Resuma os e-mails "_s) << "as typed";
    EXPECT_EQ(d.dados()->titulo, u" E-mails "_s);
    EXPECT_EQ(d.dados()->frequencia, FrequenciaAutomacao::aCadaHora);
    EXPECT_EQ(d.dados()->intervaloMinutos, 15);
    // The time was never touched, so the proposed one must come through, still equal to the value
    // worked out from the clock when the dialog opened.
    EXPECT_EQ(d.dados()->proximaExecucao, kInicio + 3'600'000 - (kInicio + 3'600'000) % 60'000);
}

// "Alterar": a day from today up to ten years on, then an hour; cancelling either leaves the
// first run as it was; a picked time that already passed is refused, since a one-time
// automation would run at once; an edited one's past time left untouched is kept.
TEST_F(PainelDeAutomacoes, TheFirstRunIsPickedFromNowOn) {
    // The calendar and the hour are picked in local time while automations store milliseconds
    // since the epoch, so expectations about days are built from this local value.
    const QDateTime agora = QDateTime::fromMSecsSinceEpoch(kInicio).toLocalTime();
    const qint64 inicial = kInicio + 3'600'000 - (kInicio + 3'600'000) % 60'000;
    // Lives outside the loop so that it gathers the arguments of all three cases: the day the
    // calendar opens on, then the first and last day it allows.
    QList<std::tuple<QDate, QDate, QDate>> diasPedidos;
    // An empty dia or hora stands for a cancelled picker. "day cancelled" still offers 10:30,
    // which proves that an hour is not applied without a day. "both" picks two days ahead, so
    // 10:30 lies in the future whatever the local hour of the clock.
    const struct {
        const char* caso;
        std::optional<QDate> dia;
        std::optional<QTime> hora;
        std::optional<qint64> fica;
    } casos[] = {
        {"day cancelled", std::nullopt, QTime(10, 30), inicial},
        {"time cancelled", agora.date().addDays(2), std::nullopt, inicial},
        {"both", agora.date().addDays(2), QTime(10, 30),
         QDateTime(agora.date().addDays(2), QTime(10, 30)).toMSecsSinceEpoch()},
    };
    for (const auto& c : casos) {
        DialogoDeAutomacao d(std::nullopt, {});
        // Takes the place of the calendar window, which would wait for a user. The lambda gets the
        // widget, the initial day and the two limits, and its answer is what escolherData() goes
        // on with.
        d.escolherDia = [&](QWidget*, QDate i, QDate p, QDate u) {
            diasPedidos.append({i, p, u});
            return c.dia;
        };
        d.escolherHora = [&](QWidget*, QTime) { return c.hora; };
        d.escolherData();
        EXPECT_EQ(d.quando(), *c.fica) << c.caso;
        EXPECT_EQ(d.findChild<QLabel*>(u"quando"_s)->text(), dialogo_de_automacao::dataCurta(*c.fica))
            << c.caso;
    }
    ASSERT_EQ(diasPedidos.size(), 3);
    // The limits don't depend on what was answered, so the first request is enough to check them.
    const auto [dia, primeiro, ultimo] = diasPedidos.front();
    EXPECT_EQ(primeiro, agora.date());
    // 315'360'000 seconds are 3'650 days of 86'400 seconds, so the limit is ten years of 365 days
    // and falls a few days short of the same calendar date, because of leap days.
    EXPECT_EQ(ultimo, agora.addSecs(315'360'000).date());
    // The calendar opens on the day of the proposed run, which need not be today: where the local
    // clock reads 23:13, one hour later is already tomorrow. Comparing with today's date would
    // fail in such time zones.
    EXPECT_EQ(dia, QDateTime::fromMSecsSinceEpoch(inicial).toLocalTime().date());

    // A past first run: the calendar opens on today; a past time picked is refused.
    Automacao antiga;
    antiga.id = u"auto-1"_s;
    antiga.instrucao = u"Lembre"_s;
    // Five days before the clock, so the stored time is past and its day lies before the first day
    // the calendar allows.
    antiga.proximaExecucao = kInicio - 5 * 86'400'000LL;
    {
        // Saving without opening the pickers must hand the past time back as it was. The refusal
        // is for times chosen here, otherwise an old automation's text could not be edited without
        // rescheduling it.
        DialogoDeAutomacao d(antiga, {});
        d.findChild<QPushButton*>(u"salvar-automacao"_s)->click();
        ASSERT_TRUE(d.dados()) << "an untouched stored time is the manager's";
        EXPECT_EQ(d.dados()->proximaExecucao, antiga.proximaExecucao);
    }
    DialogoDeAutomacao d(antiga, {});
    QDate abertoEm;
    d.escolherDia = [&](QWidget*, QDate i, QDate, QDate) {
        abertoEm = i;
        return std::optional(agora.date());
    };
    const QTime passada = agora.time().addSecs(-3'600);
    d.escolherHora = [&](QWidget*, QTime) { return std::optional(passada); };
    d.escolherData();
    // The stored day is out of range, so the calendar is asked to open on today, the nearest day
    // it allows.
    EXPECT_EQ(abertoEm, agora.date());
    d.findChild<QPushButton*>(u"salvar-automacao"_s)->click();
    EXPECT_FALSE(d.dados()) << "a past time would run at once";
    // isVisibleTo() and not isVisible(), since this dialog is never shown and isVisible() would be
    // false for each of its children. It tells whether the label would show if the dialog did.
    EXPECT_TRUE(d.findChild<QLabel*>(u"recusa"_s)->isVisibleTo(&d));
    EXPECT_EQ(d.findChild<QLabel*>(u"recusa"_s)->text(),
              u"Esse horário já passou. Escolha um a partir de agora."_s);
    d.escolherHora = [&](QWidget*, QTime) { return std::optional(agora.time().addSecs(600)); };
    d.escolherData();
    // Checked before saving again: picking a new time has to clear the earlier refusal by itself,
    // or the message would sit beside a valid time.
    EXPECT_FALSE(d.findChild<QLabel*>(u"recusa"_s)->isVisibleTo(&d));
    d.findChild<QPushButton*>(u"salvar-automacao"_s)->click();
    ASSERT_TRUE(d.dados());
    EXPECT_GT(d.dados()->proximaExecucao, kInicio);
}

// The page from the account menu lists every conversation's automations with plain-text
// titles; a new one goes to the open conversation; switching, running now, editing and
// deleting (after a yes) reach the manager; the switch "Todas as conversas" narrows the list.
TEST_F(PainelDeAutomacoes, ThePageListsCreatesSwitchesRunsEditsAndDeletes) {
    // Read by the page through the lambda below, so the test can open a conversation by assigning
    // it. Assigning alone notifies nobody; the button is checked after carregar() has run.
    QString aberta;
    // The title callback knows "c1" alone and gives an empty text for other ids. Its answer
    // contains markup on purpose, to check that the card shows the tags literally.
    AutomacoesLumoraPage pagina(
        servicos::hooksLumora(), plugins, servicos::lojaPlugins(), {}, a(), [&] { return aberta; },
        [](const QString& id) { return id == u"c1" ? u"Planejamento <i>semanal</i>"_s : QString(); });
    pagina.resize(620, 720);
    pagina.show();
    AutomacoesPainel* painel = pagina.painelDeAutomacoes();
    ASSERT_TRUE(painel);
    EXPECT_TRUE(pagina.findChild<QWidget*>(u"sem-automacoes"_s));
    auto* nova = pagina.findChild<QPushButton*>(u"nova-automacao"_s);
    EXPECT_FALSE(nova->isEnabled()) << "no open conversation";
    int editores = 0;
    std::optional<DadosDaAutomacao> resposta;
    // Replaces the editor for both creating and editing. resposta is captured by reference, so
    // each step below sets what the "user" will answer; while it is empty, the editor counts as
    // cancelled.
    painel->abrirEditor = [&](QWidget*, const std::optional<Automacao>&,
                              const std::optional<ModeloAutomacao>&, const QString&) {
        ++editores;
        return resposta;
    };
    // Called directly, because a click on a disabled button does nothing. nova() must refuse on
    // its own, without opening the editor, and say why in the panel's status text.
    painel->nova();
    EXPECT_EQ(editores, 0);
    EXPECT_EQ(painel->textoDoEstado(), u"Abra uma conversa para criar uma automação nela."_s);

    aberta = u"c1"_s;
    apoio::aguardar(a().carregar());
    EXPECT_TRUE(nova->isEnabled());
    // The fields go by position: title, instruction, frequency, interval in minutes, first run,
    // then the optional profile, provider and model.
    resposta = DadosDaAutomacao{u"<b>Bom dia</b>"_s, u"Resuma a agenda de hoje"_s,
                                FrequenciaAutomacao::aCadaHora, 30, kInicio + 3'600'000};
    nova->click();
    ASSERT_TRUE(apoio::girarAte([] { return servicos::automacoes().todas().size() == 1; }, 5'000));
    // A second wait, because the automation can be listed before its interval has been set;
    // copying it after the first wait alone could catch it without the 30 minutes.
    ASSERT_TRUE(
        apoio::girarAte([] { return servicos::automacoes().todas()[0].intervaloMinutos == 30; }, 5'000));
    const Automacao criada = a().todas()[0];
    EXPECT_EQ(criada.conversaId, u"c1"_s);
    EXPECT_EQ(criada.titulo, u"<b>Bom dia</b>"_s);
    // A second automation in another conversation. It makes the switch below have something to
    // hide, and it must still be listed after the first one is deleted.
    apoio::aguardar(a().criar(u"c2"_s, FrequenciaAutomacao::diariamente, u"Feche o dia"_s, {}, {},
                              kInicio + 7'200'000, {}, u"Fechamento"_s));

    QFrame* c = cartao(pagina, criada.id);
    ASSERT_TRUE(c);
    auto* titulo = c->findChild<RotuloLimitado*>(u"titulo"_s);
    EXPECT_EQ(titulo->textoInteiro(), u"<b>Bom dia</b>"_s);
    // A QLabel left on automatic format would render "<b>" as bold. Titles come from the user or
    // an agent's reply, so the format has to stay plain.
    EXPECT_EQ(titulo->textFormat(), Qt::PlainText);
    EXPECT_EQ(c->findChild<QLabel*>(u"agenda"_s)->text(),
              u"A cada 30 min · "_s + dialogo_de_automacao::dataCurta(kInicio + 3'600'000));
    EXPECT_FALSE(c->findChild<QLabel*>(u"ultimo-estado"_s)) << "no run yet";
    EXPECT_EQ(c->findChild<QLabel*>(u"conversa"_s)->text(), u"Planejamento <i>semanal</i>"_s);
    EXPECT_EQ(c->findChild<QLabel*>(u"conversa"_s)->textFormat(), Qt::PlainText);
    QApplication::processEvents();
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QApplication::processEvents();
        apoio::salvarCaptura(&pagina, escuro ? u"automacoes_painel_escuro"_s : u"automacoes_painel_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    EXPECT_TRUE(apoio::cortados(&pagina).isEmpty()) << apoio::cortados(&pagina).join(u"; "_s).toStdString();
    // Narrow enough to force the labels to wrap or shorten; the same check for cut texts is then
    // repeated at this width.
    pagina.resize(420, 720);
    QApplication::processEvents();
    apoio::salvarCaptura(&pagina, u"automacoes_painel_estreito"_s);
    EXPECT_TRUE(apoio::cortados(&pagina).isEmpty()) << apoio::cortados(&pagina).join(u"; "_s).toStdString();

    // Only the open conversation's.
    pagina.findChild<QCheckBox*>(u"todas-as-conversas"_s)->click();
    // The page starts with every conversation shown, so the click turns the switch off and leaves
    // the card of "c1". The second click brings the other card back for the steps that follow.
    ASSERT_TRUE(apoio::girarAte([&] { return visiveis(pagina) == 1; }, 5'000));
    EXPECT_TRUE(visivel(pagina, criada.id));
    pagina.findChild<QCheckBox*>(u"todas-as-conversas"_s)->click();

    // Finds the card afresh on each call, since every change below may have replaced it, and gives
    // null if no card appears.
    const auto acao = [&](const char* nome) {
        QFrame* k = cartao(pagina, criada.id);
        return k ? k->findChild<QAction*>(QString::fromLatin1(nome)) : nullptr;
    };
    // Switched off, run now (then the switch and "Editar" wait for the task), edited, deleted.
    c = cartao(pagina, criada.id);
    c->findChild<Interruptor*>(u"ativa"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !servicos::automacoes().porId(criada.id)->ativa; }, 5'000));
    // The automation was just switched off and still has to run: the switch governs the schedule,
    // not a run asked for by hand.
    acao("executar")->trigger();
    ASSERT_TRUE(apoio::girarAte(
        [&] { return servicos::automacoes().porId(criada.id)->ultimoEstado == u"rodando"; }, 5'000));
    EXPECT_EQ(rodadas, QStringList{criada.id});
    // The manager already says "rodando", but the card follows later. The poll reassigns c each
    // time, so the checks after it look at the card now on screen and not at a replaced one.
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            c = visivel(pagina, criada.id);
            return c && c->findChild<QWidget*>(u"rodando"_s);
        },
        5'000));
    // While the task runs, what would change the automation is locked, but running it again and
    // deleting it stay available.
    EXPECT_FALSE(c->findChild<Interruptor*>(u"ativa"_s)->isEnabled());
    EXPECT_FALSE(c->findChild<QAction*>(u"editar"_s)->isEnabled());
    EXPECT_TRUE(c->findChild<QAction*>(u"executar"_s)->isEnabled());
    EXPECT_TRUE(c->findChild<QAction*>(u"excluir"_s)->isEnabled());
    EXPECT_EQ(c->findChild<QLabel*>(u"ultimo-estado"_s)->text(), u"Última: Rodando"_s);
    // "t1" is the id the start hook returned for the first run. That is how the manager ties this
    // ending to the automation, whose card then loses its running mark.
    apoio::aguardar(a().registrarConclusao(u"t1"_s, u"terminou"_s));
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            c = visivel(pagina, criada.id);
            return c && !c->findChild<QWidget*>(u"rodando"_s);
        },
        5'000));
    EXPECT_EQ(c->findChild<QLabel*>(u"ultimo-estado"_s)->text(), u"Última: Terminou"_s);
    EXPECT_EQ(c->findChild<QLabel*>(u"execucoes"_s)->text(), u"1 execução(ões)"_s);
    // The same lambda now answers for the edit, so this replaces the answer used when creating.
    resposta =
        DadosDaAutomacao{u"Bom dia"_s, u"Resuma a agenda"_s, FrequenciaAutomacao::semanalmente, 30, kInicio};
    acao("editar")->trigger();
    ASSERT_TRUE(
        apoio::girarAte([&] { return servicos::automacoes().porId(criada.id)->revisao == 2; }, 5'000));
    EXPECT_EQ(a().porId(criada.id)->frequencia, FrequenciaAutomacao::semanalmente);
    // "Excluir automação?": only a yes deletes.
    int perguntas = 0;
    // Starts as a no. It is captured by reference, so switching it to true below changes the
    // answer without installing another lambda.
    bool sim = false;
    painel->confirmarExclusao = [&](QWidget*) {
        ++perguntas;
        return sim;
    };
    acao("excluir")->trigger();
    // Gives a deletion that was wrongly started the chance to happen, so that finding the
    // automation afterwards means something.
    QApplication::processEvents();
    EXPECT_EQ(perguntas, 1);
    EXPECT_TRUE(a().porId(criada.id)) << "a no deletes nothing";
    sim = true;
    acao("excluir")->trigger();
    ASSERT_TRUE(apoio::girarAte([&] { return !servicos::automacoes().porId(criada.id); }, 5'000));
    // Both halves are needed: the deleted card is gone, and the one of "c2" remains, so the list
    // was not simply emptied.
    EXPECT_TRUE(apoio::girarAte([&] { return !visivel(pagina, criada.id) && visiveis(pagina) == 1; }, 5'000));
}

// The confirmation itself: its title, text and buttons; closing it any way but "Excluir" is a no.
TEST_F(PainelDeAutomacoes, DeletingAsksFirst) {
    apoio::aguardar(a().carregar());
    apoio::aguardar(a().criar(u"c1"_s, FrequenciaAutomacao::diariamente, u"Feche o dia"_s, {}, {},
                              kInicio + 60'000, {}, u"Fechamento"_s));
    // The last argument says whether every conversation is listed at first; here it is false, so
    // the list is that of "c1", where the automation lives.
    AutomacoesPainel painel(
        a(), [] { return u"c1"_s; }, {}, false);
    painel.show();
    const QString id = a().todas()[0].id;
    // The no comes first, because after a yes there would be nothing left to ask about.
    for (const bool aceitar : {false, true}) {
        // Queued before excluir(), which shows the confirmation and waits for its answer; the
        // timer fires inside that wait. Set afterwards, it would come too late, as the call would
        // not have returned.
        QTimer::singleShot(0, [aceitar] {
            // The dialog is created inside excluir(), so there is no pointer to it; it is found
            // among the application's top-level windows. Hidden ones are passed over, as an
            // earlier round's dialog may not have been deleted yet.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) {
                    EXPECT_EQ(d->windowTitle(), u"Excluir automação?"_s);
                    EXPECT_EQ(
                        d->findChild<QLabel*>(u"conteudo"_s)->text(),
                        u"Isto remove apenas o agendamento. Trabalhos já concluídos continuam no histórico."_s);
                    if (aceitar)
                        d->findChild<QPushButton*>(u"confirmar-exclusao"_s)->click();
                    else
                        d->reject();
                }
        });
        painel.excluir(id);
        if (!aceitar) {
            QApplication::processEvents();
            EXPECT_TRUE(a().porId(id)) << "closed without a yes";
        }
    }
    EXPECT_TRUE(apoio::girarAte([&] { return !servicos::automacoes().porId(id); }, 5'000));
}

// The visible list: another conversation's are left out unless all are shown (none for a
// blank conversation); a search in any case finds the same ones, the count follows; the
// filters; soonest first.
TEST_F(PainelDeAutomacoes, TheListIsSearchedFilteredAndSortedBySoonestRun) {
    // Builds just the fields that filtering and sorting look at; the rest keep their defaults.
    const auto automacao = [](QString id, QString conversa, QString titulo, QString instrucao, bool ativa,
                              qint64 quando) {
        Automacao x;
        x.id = id;
        x.conversaId = conversa;
        x.titulo = titulo;
        x.instrucao = instrucao;
        x.ativa = ativa;
        x.proximaExecucao = quando;
        return x;
    };
    // The times 300, 100 and 200 put the list out of order, so the sorted result is b, c, a.
    // "E-mails" is in the instruction of "a" and in the title of "b", in different case, so one
    // search covers both fields.
    const QList<Automacao> lista{
        automacao(u"a"_s, u"c1"_s, u"Resumo"_s, u"Resuma os E-MAILS"_s, true, 300),
        automacao(u"b"_s, u"c1"_s, u"E-mails de ontem"_s, u"Leia"_s, false, 100),
        automacao(u"c"_s, u"c2"_s, u"Backup"_s, u"Cheque o disco"_s, true, 200),
    };
    const auto ids = [](const QList<Automacao>& l) {
        QStringList r;
        for (const Automacao& x : l)
            r << x.id;
        return r;
    };
    // The search is one phrase over title and instruction joined, not a set of words. For "a" that
    // text runs "Resumo Resuma os E-MAILS": "resumo resuma" is found across the join, while
    // "resumo e-mails" is not, though both words occur. The conversation's id is trimmed before
    // comparing, and a blank one matches nothing.
    const struct {
        QString conversa;
        bool todas;
        QString busca;
        FiltroAutomacao filtro;
        QStringList esperado;
    } casos[] = {
        {u" c1 "_s, false, QString(), FiltroAutomacao::todas, {u"b"_s, u"a"_s}},
        {u"   "_s, false, QString(), FiltroAutomacao::todas, {}},
        {QString(), true, QString(), FiltroAutomacao::todas, {u"b"_s, u"c"_s, u"a"_s}},
        {QString(), true, u"  E-Mails "_s, FiltroAutomacao::todas, {u"b"_s, u"a"_s}},
        {QString(), true, u"e-mails"_s, FiltroAutomacao::todas, {u"b"_s, u"a"_s}},
        {QString(), true, u"e-mails"_s, FiltroAutomacao::ativas, {u"a"_s}},
        {QString(), true, QString(), FiltroAutomacao::pausadas, {u"b"_s}},
        {QString(), true, u"resumo e-mails"_s, FiltroAutomacao::todas, {}},
        {QString(), true, u"resumo resuma"_s, FiltroAutomacao::todas, {u"a"_s}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ids(automacoes_painel::filtrar(
                      automacoes_painel::automacoesVisiveisParaConversa(lista, c.conversa, c.todas), c.busca,
                      c.filtro)),
                  c.esperado)
            << c.conversa.toStdString() << " " << c.busca.toStdString() << " " << int(c.filtro);

    // On the panel: the count, and "Pausadas" drops a card switched on.
    apoio::aguardar(a().carregar());
    // The manager assigns its own ids, so from here on the test uses those and not "a", "b" and
    // "c". The small numbers become minutes after the clock's start, which keeps every run in the
    // future. Whether x was active is not passed on.
    for (const Automacao& x : lista)
        apoio::aguardar(a().criar(x.conversaId, FrequenciaAutomacao::diariamente, x.instrucao, {}, {},
                                  kInicio + x.proximaExecucao * 60'000, {}, x.titulo));
    // With true as the last argument the open conversation doesn't narrow the list, so the
    // automation of "c2" counts too.
    AutomacoesPainel painel(
        a(), [] { return u"c1"_s; }, {}, true);
    painel.resize(460, 900);
    painel.show();
    EXPECT_EQ(painel.idsVisiveis().size(), 3);
    EXPECT_EQ(painel.findChild<QLabel*>(u"contagem-de-automacoes"_s)->text(), u"3 resultado(s)"_s);
    painel.findChild<QLineEdit*>(u"buscar-automacoes"_s)->setText(u"E-MAILS"_s);
    // Read straight after setText(): the list and its count follow the search field at once,
    // without a wait.
    EXPECT_EQ(painel.idsVisiveis().size(), 2);
    EXPECT_EQ(painel.findChild<QLabel*>(u"contagem-de-automacoes"_s)->text(), u"2 resultado(s)"_s);
    QAction* limpar = painel.findChild<QAction*>(u"limpar-busca"_s);
    ASSERT_TRUE(limpar);
    // The clear action shows only while there is text to clear; after it is triggered, both the
    // text and the action itself must be gone.
    EXPECT_TRUE(limpar->isVisible());
    limpar->trigger();
    EXPECT_TRUE(painel.findChild<QLineEdit*>(u"buscar-automacoes"_s)->text().isEmpty());
    EXPECT_FALSE(limpar->isVisible());
    // Whichever the manager lists first. It is paused before the filter is clicked, so the
    // filtered list holds exactly this one.
    const QString primeira = a().todas()[0].id;
    apoio::aguardar(a().definirAtiva(primeira, false));
    painel.findChild<QPushButton*>(u"filtro-pausadas"_s)->click();
    EXPECT_EQ(painel.idsVisiveis(), QStringList{primeira});
    apoio::aguardar(a().definirAtiva(primeira, true));
    EXPECT_TRUE(painel.idsVisiveis().isEmpty()) << "switched on, it leaves the paused list";
    // An empty result of a filter brings up the same placeholder as having no automations.
    EXPECT_TRUE(painel.findChild<QWidget*>(u"sem-automacoes"_s)->isVisible());
    painel.findChild<QPushButton*>(u"filtro-todas"_s)->click();
    // A change rebuilds only the card it touched.
    const QStringList antes = painel.idsVisiveis();
    // Keeps the pointer, not the contents: the test is that the very same widget is still there
    // after another automation changes. With three cards listed, the first and the last are
    // different ones.
    QFrame* outro = painel.findChild<QFrame*>(u"automacao-"_s + antes.last());
    apoio::aguardar(a().definirAtiva(antes.first(), false));
    EXPECT_EQ(painel.findChild<QFrame*>(u"automacao-"_s + antes.last()), outro);
}

// The card's labels and the state colour: amber while running, green only for "terminou",
// red for any failure, muted otherwise.
TEST_F(PainelDeAutomacoes, TheCardsLabelsAndStateColour) {
    Automacao x;
    x.frequencia = FrequenciaAutomacao::diariamente;
    x.proximaExecucao = QDateTime(QDate(2027, 3, 5), QTime(9, 7)).toMSecsSinceEpoch();
    EXPECT_EQ(AutomacoesPainel::resumoDaAgenda(x), u"Todos os dias · 05/03 09:07"_s);
    x.frequencia = FrequenciaAutomacao::aCadaHora;
    // The interval is left at its default here and reads "A cada hora"; the page test, with 30
    // minutes, reads "A cada 30 min" for the same frequency.
    EXPECT_EQ(AutomacoesPainel::resumoDaAgenda(x), u"A cada hora · 05/03 09:07"_s);
    const tema::Cores& c = tema::atual().cores();
    // Green needs the exact word, so "terminou com aviso" stays muted, while failures are
    // recognised with more text behind them, as in "falhou ao iniciar". The last row shows that
    // running wins over the stored state: a former failure is amber, not red, while a new run is
    // under way.
    const struct {
        QString estado;
        bool executando;
        QColor cor;
    } casos[] = {
        {u"terminou"_s, false, QColor(0xFF16A34A)},
        {u"falhou"_s, false, c.erro},
        {u"falhou ao iniciar"_s, false, c.erro},
        {u"parada"_s, false, c.naSuperficieVariante},
        {u"terminou com aviso"_s, false, c.naSuperficieVariante},
        {u"falhou"_s, true, QColor(0xFFD97706)},
    };
    for (const auto& k : casos) {
        x.ultimoEstado = k.estado;
        x.executando = k.executando;
        EXPECT_EQ(automacoes_painel::corDoEstado(x), k.cor) << k.estado.toStdString();
    }
}

// The quick request opens the editor with its text trimmed and is emptied whatever the
// answer; the templates fill the editor; with every conversation shown and none open,
// "Nova", the quick request and "Usar modelo" are off; the recommendations start open only
// while there is no automation at all.
TEST_F(PainelDeAutomacoes, TheQuickRequestAndTheTemplatesOpenTheEditor) {
    apoio::aguardar(a().carregar());
    // Captured by reference by every panel below and changed between them, so each one sees a
    // different open conversation. Empty means none is open.
    QString aberta;
    {
        AutomacoesPainel painel(
            a(), [&] { return aberta; }, {}, true);
        painel.show();
        EXPECT_TRUE(painel.findChild<QToolButton*>(u"recomendado"_s)->isChecked()) << "no automation at all";
        // The template buttons are named after their titles. One has an accent, hence fromUtf8
        // here; reading the name as Latin-1 would garble it and find no button.
        for (const char* nome : {"nova-automacao", "automacao-pedido-rapido", "automacao-agendar",
                                 "usar-modelo-Monitor de mensagens", "usar-modelo-Resumo diário"})
            EXPECT_FALSE(painel.findChild<QWidget*>(QString::fromUtf8(nome))->isEnabled()) << nome;
    }
    aberta = u"c1"_s;
    AutomacoesPainel painel(
        a(), [&] { return aberta; }, {}, false);
    painel.resize(520, 900);
    painel.show();
    // One opening of the editor: which template and which text it was given.
    struct Pedido {
        std::optional<ModeloAutomacao> modelo;
        QString instrucao;
    };
    QList<Pedido> pedidos;
    std::optional<DadosDaAutomacao> resposta;
    painel.abrirEditor = [&](QWidget*, const std::optional<Automacao>& atual,
                             const std::optional<ModeloAutomacao>& m, const QString& instrucao) {
        // Neither the quick request nor a template may pass an automation to edit; that would turn
        // a new one into a change to an existing one.
        EXPECT_FALSE(atual);
        pedidos.append({m, instrucao});
        return resposta;
    };
    auto* pedido = painel.findChild<QLineEdit*>(u"automacao-pedido-rapido"_s);
    EXPECT_EQ(pedido->placeholderText(), u"Agende uma tarefa"_s);
    pedido->setText(u"  x  "_s);
    // Return in the field does the same as the "automacao-agendar" button. The editor lambda has
    // already run when the key click returns, so the count is read without waiting.
    QTest::keyClick(pedido, Qt::Key_Return);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].instrucao, u"x"_s);
    EXPECT_FALSE(pedidos[0].modelo);
    EXPECT_TRUE(pedido->text().isEmpty()) << "emptied though cancelled";
    painel.findChild<QToolButton*>(u"automacao-agendar"_s)->click();
    ASSERT_EQ(pedidos.size(), 2) << "an empty request still opens the editor";
    EXPECT_TRUE(pedidos[1].instrucao.isEmpty());
    // The title is left empty on purpose: the manager must fill in "Automação". The sixth field is
    // the profile, which has to reach the created automation as well.
    resposta = DadosDaAutomacao{QString(), u"Revise as mensagens"_s, FrequenciaAutomacao::aCadaHora,
                                60,        kInicio + 3'600'000,      u"revisor"_s};
    painel.findChild<QToolButton*>(u"usar-modelo-Monitor de mensagens"_s)->click();
    ASSERT_EQ(pedidos.size(), 3);
    ASSERT_TRUE(pedidos[2].modelo);
    EXPECT_EQ(pedidos[2].modelo->titulo, u"Monitor de mensagens"_s);
    ASSERT_TRUE(apoio::girarAte([] { return servicos::automacoes().todas().size() == 1; }, 5'000));
    const Automacao criada = a().todas()[0];
    EXPECT_EQ(criada.conversaId, u"c1"_s);
    EXPECT_EQ(criada.titulo, u"Automação"_s) << "an empty name";
    EXPECT_EQ(criada.frequencia, FrequenciaAutomacao::aCadaHora);
    EXPECT_EQ(criada.perfil, u"revisor"_s);
    EXPECT_EQ(criada.proximaExecucao, kInicio + 3'600'000);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QApplication::processEvents();
        apoio::salvarCaptura(&painel, escuro ? u"automacoes_painel_modelos_escuro"_s
                                             : u"automacoes_painel_modelos_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    EXPECT_TRUE(apoio::cortados(&painel).isEmpty()) << apoio::cortados(&painel).join(u"; "_s).toStdString();
    // Another conversation's automation is enough to start them closed.
    aberta = u"c9"_s;
    AutomacoesPainel outro(
        a(), [&] { return aberta; }, {}, false);
    EXPECT_FALSE(outro.findChild<QToolButton*>(u"recomendado"_s)->isChecked());
}

// A provider with the fields the engine menu uses; its id doubles as its name. padrao may be
// empty, for a provider without a default model.
ProviderProfile provedor(const QString& id, const QString& padrao, QStringList modelos) {
    ProviderProfile p;
    p.id = id;
    p.name = id;
    p.model = padrao;
    p.models = std::move(modelos);
    return p;
}

// The engine menu: the conversation's own first, each provider's default model then its other
// models once, then the agent profiles; an edited automation's engine is selected, one that is
// gone shows as the conversation's own and is handed back untouched; a choice replaces it.
// A run's state is shown in the interface's language, the wait for this device's
// confirmation included; a state this version does not know is shown as written.
TEST_F(PainelDeAutomacoes, TheLastStateIsShownInTheInterfacesLanguage) {
    // The language is global and TearDown does not reset it, so the test puts Portuguese back at
    // the end; the others compare Portuguese texts. The checks in between use EXPECT, which lets a
    // failure still reach that line.
    Idioma::aplicar(u"en"_s);
    // States are stored as Portuguese text and translated for display. An empty one means no run
    // so far, and an unknown one passes through unchanged, tags included.
    const struct {
        QString estado;
        QString mostrado;
    } casos[] = {
        {QString(), u"Has not run yet"_s},
        {u"terminou"_s, u"Finished"_s},
        {u"aguardando confirmação neste aparelho"_s, u"waiting for confirmation on this device"_s},
        {u"<b>outro</b>"_s, u"<b>outro</b>"_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(AutomacoesPainel::nomeDoEstado(c.estado), c.mostrado) << c.estado.toStdString();
    Idioma::aplicar(u"pt"_s);
}

// Goes from the engine menu's entries through what the dialog selects and returns to what the
// manager stores, both for a new automation and for an edited one.
TEST_F(PainelDeAutomacoes, TheEditorChoosesTheEngineThatRunsTheAutomation) {
    // "p1" lists its default "m-a" again among its models, and "p2" has no default but offers a
    // model of the same name. So "m-a" appears once for each provider: repeats are dropped within
    // a provider, not between them.
    const QList<EntradaDoMotor> motores =
        dialogo_de_automacao::entradasDoMotor({provedor(u"p1"_s, u"m-a"_s, {u"m-b"_s, u"m-a"_s}),
                                               provedor(u"p2"_s, QString(), {u"m-a"_s, u"x|y"_s})},
                                              {{u"revisor"_s, u"Revisor <b>chato</b>"_s}});
    QStringList valores, rotulos;
    for (const EntradaDoMotor& e : motores) {
        valores << e.valor;
        rotulos << e.rotulo;
    }
    // The values are "provider|model", or "perfil:" and the profile's id; the empty one is the
    // conversation's own engine. Two entries share the label "m-a", so the value, not the label,
    // identifies a choice.
    EXPECT_EQ(valores,
              (QStringList{u""_s, u"p1|m-a"_s, u"p1|m-b"_s, u"p2|m-a"_s, u"p2|x|y"_s, u"perfil:revisor"_s}));
    EXPECT_EQ(rotulos, (QStringList{u"Como esta conversa"_s, u"m-a"_s, u"m-b"_s, u"m-a"_s, u"x|y"_s,
                                    u"Perfil: Revisor <b>chato</b>"_s}));

    // Saves and returns the result. A refused save fails the expectation and gives default data,
    // so the caller's checks don't read an empty optional.
    const auto salvar = [](DialogoDeAutomacao& d) {
        d.findChild<QPushButton*>(u"salvar-automacao"_s)->click();
        EXPECT_TRUE(d.dados());
        return d.dados().value_or(DadosDaAutomacao{});
    };
    const auto escolher = [](DialogoDeAutomacao& d, const QString& valor) {
        auto* motor = d.findChild<QComboBox*>(u"automacao-motor"_s);
        const int i = motor->findData(valor);
        ASSERT_GE(i, 0) << valor.toStdString();
        motor->setCurrentIndex(i);
        // setCurrentIndex() does not emit activated, which Qt reserves for a user's choice, so it
        // is emitted by hand to act as one. The ASSERT above leaves this lambda alone; the test
        // would go on.
        Q_EMIT motor->activated(i);
    };
    Automacao atual;
    atual.instrucao = u"Revise"_s;
    atual.provedorId = u"p2"_s;
    atual.modelo = u"x|y"_s;
    {
        DialogoDeAutomacao d(atual, motores);
        // The model's name contains a bar itself. "p2|x|y" must split into "p2" and "x|y"; cutting
        // at the last bar would give provider "p2|x", which doesn't exist.
        EXPECT_EQ(d.findChild<QComboBox*>(u"automacao-motor"_s)->currentData().toString(), u"p2|x|y"_s);
        const DadosDaAutomacao r = salvar(d);
        EXPECT_EQ(r.provedorId, u"p2"_s) << "cut at the first bar";
        EXPECT_EQ(r.modelo, u"x|y"_s);
        EXPECT_TRUE(r.perfil.isEmpty());
    }
    {
        DialogoDeAutomacao d(atual, motores);
        // A profile and a provider with its model exclude each other, so choosing one has to clear
        // the stored other.
        escolher(d, u"perfil:revisor"_s);
        const DadosDaAutomacao r = salvar(d);
        EXPECT_EQ(r.perfil, u"revisor"_s);
        EXPECT_TRUE(r.provedorId.isEmpty() && r.modelo.isEmpty());
    }
    {
        DialogoDeAutomacao d(atual, motores);
        // The first entry's value is empty, and a null QString compares equal to it, so this picks
        // the conversation's own engine and must clear all three fields.
        escolher(d, QString());
        const DadosDaAutomacao r = salvar(d);
        EXPECT_TRUE(r.perfil.isEmpty() && r.provedorId.isEmpty() && r.modelo.isEmpty());
    }
    atual.provedorId = u"removido"_s;
    atual.modelo = u"velho"_s;
    atual.perfil = u"sumiu"_s;
    {
        DialogoDeAutomacao d(atual, motores);
        // Index 0 is also where choosing the conversation's engine ends up, but the outcome is the
        // opposite: here nobody chose, so the stored values come back. Saving straight from the
        // current entry would wipe them.
        EXPECT_EQ(d.findChild<QComboBox*>(u"automacao-motor"_s)->currentIndex(), 0)
            << "a gone engine shows as the conversation's";
        const DadosDaAutomacao r = salvar(d);
        EXPECT_EQ(r.perfil, u"sumiu"_s) << "untouched, the stored engine is kept";
        EXPECT_EQ(r.provedorId, u"removido"_s);
        EXPECT_EQ(r.modelo, u"velho"_s);
    }

    // What the editor gives reaches the automation, made or edited.
    apoio::aguardar(a().carregar());
    // The last argument supplies the engine entries; the lambda holds its own copy of the list.
    // The editor is replaced below, so this part checks the way from the returned data to the
    // manager.
    AutomacoesPainel painel(
        a(), [] { return u"c1"_s; }, {}, false, nullptr, [motores] { return motores; });
    std::optional<DadosDaAutomacao> resposta = DadosDaAutomacao{
        u"Revisão"_s, u"Revise o PR"_s, FrequenciaAutomacao::diariamente, 60, kInicio + 3'600'000, {},
        u"p1"_s,      u"m-b"_s};
    painel.abrirEditor = [&](QWidget*, const std::optional<Automacao>&, const std::optional<ModeloAutomacao>&,
                             const QString&) { return resposta; };
    painel.nova();
    ASSERT_TRUE(apoio::girarAte([] { return servicos::automacoes().todas().size() == 1; }, 5'000));
    const Automacao criada = a().todas()[0];
    EXPECT_EQ(criada.provedorId, u"p1"_s);
    EXPECT_EQ(criada.modelo, u"m-b"_s);
    EXPECT_TRUE(criada.perfil.isEmpty());
    // The provider and model are now empty and a profile is given. The edit must write the empty
    // values too, or the automation would keep "p1" and "m-b" beside the profile.
    resposta = DadosDaAutomacao{u"Revisão"_s,
                                u"Revise o PR"_s,
                                FrequenciaAutomacao::diariamente,
                                60,
                                kInicio + 3'600'000,
                                u"revisor"_s,
                                {},
                                {}};
    painel.editar(criada.id);
    ASSERT_TRUE(apoio::girarAte([&] { return servicos::automacoes().porId(criada.id)->perfil == u"revisor"; },
                                5'000));
    EXPECT_TRUE(a().porId(criada.id)->provedorId.isEmpty());
    EXPECT_TRUE(a().porId(criada.id)->modelo.isEmpty());

    tema::aplicar(tema::Modo::claro, 1.0);
    // Opened on the automation as the manager now stores it, so the captures show the engine box
    // standing on the profile.
    DialogoDeAutomacao d(*a().porId(criada.id), motores);
    d.show();
    QApplication::processEvents();
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QApplication::processEvents();
        apoio::salvarCaptura(&d, escuro ? u"dialogo_de_automacao_motor_escuro"_s
                                        : u"dialogo_de_automacao_motor_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    EXPECT_TRUE(apoio::cortados(&d).isEmpty()) << apoio::cortados(&d).join(u"; "_s).toStdString();
}

// A conversation's tasks side panel has its automations: the tab counts them, lists only
// them, and a new one is made for that conversation.
TEST_F(PainelDeAutomacoes, TheTasksPanelOfAConversationHoldsItsAutomations) {
    apoio::aguardar(a().carregar());
    // Made before the panel exists and in another conversation, so neither the tab's counter nor
    // its list may include it.
    apoio::aguardar(a().criar(u"outra"_s, FrequenciaAutomacao::diariamente, u"Feche o dia"_s, {}, {},
                              kInicio + 60'000, {}, u"De outra"_s));
    TarefasPainel painel(u"c1"_s);
    painel.resize(380, 640);
    painel.show();
    // The automations tab's position among the five; its text is checked so that a reordering is
    // noticed here.
    const int aba = 3;
    ASSERT_EQ(painel.abas()->count(), 5);
    EXPECT_EQ(painel.abas()->tabText(aba), u"Automações"_s);
    // With nothing to count the label does not exist at all, instead of showing zero.
    EXPECT_FALSE(painel.findChild<QLabel*>(u"tarefas-contador-automacoes"_s)) << "none of this conversation";
    // Has to come before counting cards: on an unselected tab they are not visible, and the count
    // would be 0 for the wrong reason.
    painel.abas()->setCurrentIndex(aba);
    EXPECT_EQ(painel.abaAtual(), u"automacoes"_s);
    AutomacoesPainel* automacoes = painel.painelDeAutomacoes();
    ASSERT_TRUE(automacoes);
    EXPECT_EQ(visiveis(painel), 0) << "another conversation's automation is not listed";
    automacoes->abrirEditor = [](QWidget*, const std::optional<Automacao>&,
                                 const std::optional<ModeloAutomacao>&, const QString&) {
        return std::optional(DadosDaAutomacao{u"Resumo <i>daqui</i>"_s, u"Resuma a conversa"_s,
                                              FrequenciaAutomacao::diariamente, 60, kInicio + 3'600'000});
    };
    // The panel was built for "c1", so the button works without an open conversation being set,
    // and the new automation must land in "c1".
    painel.findChild<QPushButton*>(u"nova-automacao"_s)->click();
    ASSERT_TRUE(
        apoio::girarAte([] { return servicos::automacoes().daConversa(u"c1"_s).size() == 1; }, 5'000));
    const Automacao criada = a().daConversa(u"c1"_s)[0];
    QFrame* c = cartao(painel, criada.id);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->findChild<RotuloLimitado*>(u"titulo"_s)->textoInteiro(), u"Resumo <i>daqui</i>"_s);
    EXPECT_EQ(visiveis(painel), 1);
    // The counter is updated apart from the list, so the card being there doesn't mean the label
    // is; it gets its own wait.
    ASSERT_TRUE(apoio::girarAte([&] { return painel.findChild<QLabel*>(u"tarefas-contador-automacoes"_s); }));
    EXPECT_EQ(painel.findChild<QLabel*>(u"tarefas-contador-automacoes"_s)->text(), u"1"_s);
    QApplication::processEvents();
    // Nothing runs past the side panel's right edge (it has no horizontal scroll).
    EXPECT_LE(automacoes->mapTo(&painel, QPoint(automacoes->width(), 0)).x(), painel.width());
    EXPECT_LE(c->mapTo(&painel, QPoint(c->width(), 0)).x(), painel.width());
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QApplication::processEvents();
        apoio::salvarCaptura(&painel, escuro ? u"tarefas_painel_automacoes_escuro"_s
                                             : u"tarefas_painel_automacoes_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    EXPECT_TRUE(apoio::cortados(&painel).isEmpty()) << apoio::cortados(&painel).join(u"; "_s).toStdString();
    // Its own switch shows every conversation's.
    painel.findChild<QCheckBox*>(u"todas-as-conversas"_s)->click();
    // Here the switch starts off, unlike on the account menu's page, so one click adds the other
    // conversation's card to the new one.
    ASSERT_TRUE(apoio::girarAte([&] { return visiveis(painel) == 2; }, 5'000));
}

} // namespace
