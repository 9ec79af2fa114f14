/*
 * Drives the external-executor settings of the long tasks page through its real widgets, with a
 * loopback server answering as the executor, and checks what the page shows, what the catalogue
 * and vault hold and which requests arrived. Plain tests cover the text parsers and the two
 * dialogs alone; two fixtures push the page into a window, one over local state and one over a
 * signed-in account. Both fixtures prepare the base state, then theme and language, then an empty
 * catalogue, then the transport and scripted replies, and the window last. Saves, probes and runs
 * finish on the event loop, so a test clicks, turns the loop until a condition or a notice shows,
 * and only then asserts. Services, theme and language outlive a single test, so what one changes
 * has to be put back.
 */
#include "core/app_state/servicos.h"
#include "ui/tarefas/executores_externos.h"

#include "apoio/captura.h"
#include "apoio/executor_no_loopback.h"
#include "apoio/repositorio_git.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/tarefas/execucoes_externas.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/tarefas/tarefas_longas_page.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace estado_teste;
using namespace Qt::StringLiterals;

// What is typed into the fields becomes ids, cents and minutes, or is refused.
TEST(TextosDosExecutoresExternos, IdsBudgetsAndLimitsAreReadStrictly) {
    using namespace executores_externos;
    // The name is lowercased and a run of characters outside a-z and 0-9 becomes one hyphen: the
    // space and "#" before the 2 give a single "-". The second argument is appended as the last
    // part.
    EXPECT_EQ(idNovo(u"Build Mac #2"_s, 1700), u"external.build-mac-2.1700"_s);
    // Nothing usable is left of this name, so the slug falls back to "executor" instead of being
    // empty.
    EXPECT_EQ(idNovo(u"#!?  ..."_s, 5), u"external.executor.5"_s);
    // Accented letters are not turned into plain ones: "çã" collapses into one hyphen and "á" into
    // another, giving "a-o-r-pida". Hyphens at both ends are dropped.
    EXPECT_EQ(idNovo(u"  --Ação Rápida--  "_s, 5), u"external.a-o-r-pida.5"_s);
    // A slug past 105 characters makes an id the catalogue refuses.
    ConfiguracaoExecutorExterno longo;
    // The length adds up to 9 for "external.", 106 for the slug, 1 for the dot and 13 digits,
    // which is 129. With 105 letters it would be exactly 128.
    longo.id = idNovo(QString(106, u'a'), 1'700'000'000'000);
    longo.name = u"x"_s;
    longo.endpoint = QUrl(u"https://exemplo.com"_s);
    EXPECT_GT(longo.id.size(), 128);
    // Reaching the line after validar() is itself the failure; when it throws, the message is
    // compared so that a refusal for some other field does not count as a pass.
    try {
        longo.validar();
        ADD_FAILURE() << "a long id passed";
    } catch (...) {
        EXPECT_EQ(textoDaFalha(std::current_exception()), u"ID de executor inválido."_s);
    }

    // An empty optional means refused. A comma or a point may mark the decimals, with at most two
    // digits after it: "12,5" is 12 × 100 + 50 = 1250. Both marks together, a third decimal, a
    // sign or an exponent are refused, and 9999999999 is refused because its cents do not fit an
    // int.
    const struct {
        const char16_t* texto;
        std::optional<int> centavos;
    } orcamentos[] = {{u"12,5", 1250}, {u"12.50", 1250},  {u" 0 ", 0},     {u"7", 700},
                      {u"0,01", 1},    {u"1.234,56", {}}, {u"abc", {}},    {u"-3", {}},
                      {u"", {}},       {u"1e3", {}},      {u"12,345", {}}, {u"9999999999", {}}};
    for (const auto& caso : orcamentos)
        EXPECT_EQ(centavosDoOrcamento(QString::fromUtf16(caso.texto)), caso.centavos)
            << QString::fromUtf16(caso.texto).toStdString();
    // Only the reading of the number is checked here. 2000 is a readable limit and passes, though
    // a run asking for 2000 minutes is refused later, when the request is prepared.
    EXPECT_EQ(minutosDoLimite(u"45"_s), 45);
    EXPECT_EQ(minutosDoLimite(u" 2000 "_s), 2000);
    for (const QString& ruim : {u"4.5"_s, u""_s, u"dez"_s, u"-1"_s})
        EXPECT_FALSE(minutosDoLimite(ruim).has_value()) << ruim.toStdString();
}

namespace {

// The long tasks page with controls over the real catalogue, registry and vault, its executors
// reached on loopback through the same transport the program installs (the token read from the
// vault).
class ExecutoresNaPagina : public TurnoDoDono {
protected:
    // The executor parts are reset before the transport is attached, and the replies are scripted
    // before any page exists, because opening a page with saved executors probes them straight
    // away.
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        // The tests find buttons by their text and compare whole Portuguese notices, so the
        // language has to be fixed before any widget is built.
        Idioma::aplicar(u"pt"_s);
        limpar();
        estado().ligarTransporteDosExecutores();
        // These values come back in the assertions: the platforms and the limit of 2 in the notice
        // after a test, and the system, architecture, version, limit and free space in the row's
        // subtitle.
        ex.responder(u"capabilities"_s, apoio::sucesso(Json{{"platforms", {"macos-arm64", "linux-x64"}},
                                                            {"concurrencyLimit", 2},
                                                            {"costEstimate", true},
                                                            {"executorVersion", "1.4"},
                                                            {"system", "linux"},
                                                            {"architecture", "x64"},
                                                            {"freeDiskBytes", 5'368'709'120}}));
        // 340 cents must appear as "3,40" in the confirmation of a run.
        ex.responder(u"execution.estimate"_s, apoio::sucesso(Json{{"estimatedCostCents", 340}}));
        // The reply puts the run in the running state at once, and queuePosition 2 is what the
        // history row shows as "2º na fila".
        ex.responder(u"execution.submit"_s,
                     apoio::sucesso(Json{{"id", "r-1"}, {"state", "rodando"}, {"queuePosition", 2}}));
        navegador = new Navegador;
        navegador->resize(1000, 800);
        navegador->show();
    }
    // Runs in the reverse order of SetUp: the window goes while the services its page uses are
    // still there, the loop then turns so that pending work can finish, and the base fixture is
    // torn down last.
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        delete navegador;
        girar();
        limpar();
        TurnoDoDono::TearDown();
    }
    // Both halves are needed: the services hold entries in memory and the files hold them on disk,
    // so clearing one alone could bring old entries back. It runs at both ends of a test, and
    // removing a file that does not exist does no harm.
    static void limpar() {
        partes_da_raiz::refazerExecutoresExternos();
        QFile::remove(CatalogoExecutoresExternos::arquivoParaTeste());
        QFile::remove(ExecucoesExternas::arquivoParaTeste());
    }
    // Pushes a new page and goes to the settings tab, where the executors card is. Executors meant
    // for the probe at start must be saved before this call.
    TarefasLongasPage* abrir() {
        auto* p = new TarefasLongasPage;
        navegador->empurrar(p);
        p->escolherAba(AbaTarefasLongas::ajustes);
        girar();
        // Replaces the popup menu with a function that returns at once. It keeps the offered items
        // for the test to inspect and answers with whatever escolha holds at the moment of the
        // click.
        p->executores()->escolherNoMenu = [this](QWidget*, const QList<QPair<QString, QString>>& itens) {
            itensDoMenu = itens;
            return escolha;
        };
        return p;
    }
    // The name carries HTML tags so that tests can tell whether it is shown as typed. The endpoint
    // uses the "/exec" path, which the loopback executor answers, and rede defaults to false,
    // which leaves the network switch of the run dialog disabled.
    ConfiguracaoExecutorExterno executor(const QString& id = u"external.ci.1"_s, bool rede = false) {
        ConfiguracaoExecutorExterno c;
        c.id = id;
        c.name = u"CI <b>da casa</b>"_s;
        c.endpoint = QUrl(ex.servidor.url() + u"/exec"_s);
        c.networkAllowed = rede;
        return c;
    }
    // Turns the loop for up to 5 seconds until a visible top-level widget of type D appears, and
    // returns nullptr if none does. Visibility matters because a dialog already closed may still
    // be in the list. When D is plain QDialog, pass the object name, as the other dialogs match
    // that type too.
    template <typename D> static D* dialogo(const QString& nome = {}) {
        D* achado = nullptr;
        apoio::girarAte(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<D*>(w);
                        d && d->isVisible() && (nome.isEmpty() || d->objectName() == nome))
                        achado = d;
                return achado != nullptr;
            },
            5'000);
        return achado;
    }
    // Compares the whole label, so the result depends on the language in force; nullptr means that
    // no button below raiz has that text.
    static QPushButton* botaoCom(QWidget* raiz, const QString& texto) {
        for (QPushButton* b : raiz->findChildren<QPushButton*>())
            if (b->text() == texto) return b;
        return nullptr;
    }
    // Rows are found by the executor's id in their object name. Look the row up again after a
    // change instead of keeping the pointer, since the page may have rebuilt its rows.
    QWidget* linha(TarefasLongasPage* p, const QString& id) {
        return p->findChild<QWidget*>(u"executor-"_s + id);
    }
    // escolha must be set before the click, because the menu function reads it while the click is
    // being handled. The ASSERT leaves only this helper, so the calling test goes on after a
    // missing row.
    void escolherNoMenu(TarefasLongasPage* p, const QString& id, const QString& acao) {
        escolha = acao;
        QWidget* l = linha(p, id);
        ASSERT_NE(l, nullptr);
        l->findChild<QToolButton*>(u"opcoes-do-executor"_s)->click();
    }
    // Waits up to 10 seconds for a visible notice whose whole text is equal. A notice left from an
    // earlier step would satisfy it at once, which is why tests hide the old ones before repeating
    // an action.
    static bool avisou(const QString& texto) {
        return apoio::girarAte([&] { return AvisoNoTopo::avisosVisiveis().contains(texto); }, 10'000);
    }
    // The conversation is stored first and then opened by its id; each step is awaited because the
    // second reads what the first wrote.
    void abrirConversaCode(const QString& projeto = u"app"_s) {
        Conversation c = nova(u"c1"_s);
        c.codigo = true;
        c.projeto = projeto;
        aguardar(servicos::db().upsertConversation(c));
        aguardar(estado().conversaAberta().abrirConversa(c.id));
        girar();
    }

    // GoogleTest builds a new fixture object for every test, so the recorded calls start empty and
    // the counts of submits and estimates belong to one test alone.
    apoio::ExecutorNoLoopback ex;
    Navegador* navegador = nullptr;
    std::optional<QString> escolha;
    QList<QPair<QString, QString>> itensDoMenu;
};

} // namespace

// An empty catalogue: the card says so and nothing is probed.
TEST_F(ExecutoresNaPagina, AnEmptyCatalogueSaysSoAndProbesNothing) {
    TarefasLongasPage* p = abrir();
    auto* cartao = p->findChild<QWidget*>(u"cartao-executores-externos"_s);
    ASSERT_NE(cartao, nullptr);
    EXPECT_TRUE(cartao->isVisible());
    auto* vazio = cartao->findChild<QLabel*>(u"sem-executores"_s);
    ASSERT_NE(vazio, nullptr);
    EXPECT_EQ(vazio->text(), u"Nenhum executor externo configurado."_s);
    // The loop is given time to run first, so that a probe, had one been started, could reach the
    // executor; asserting right after opening would prove little.
    girar(40);
    EXPECT_TRUE(ex.chamadas.isEmpty());
    // Follow mode shows no executors at all.
    auto* seguindo = new TarefasLongasPage(true);
    navegador->empurrar(seguindo);
    seguindo->escolherAba(AbaTarefasLongas::ajustes);
    girar();
    EXPECT_EQ(seguindo->findChild<QWidget*>(u"cartao-executores-externos"_s), nullptr);
}

// Added through its dialog, an executor gets its id from its name and its token goes to the vault
// alone; the probe at start and a test mark it available; an edit without a token keeps the
// reference, an edit to a LAN http address is refused and writes nothing; removing it takes its
// vault entry along.
TEST_F(ExecutoresNaPagina, AddTestEditAndRemoveAnExecutor) {
    TarefasLongasPage* p = abrir();
    p->findChild<QToolButton*>(u"adicionar-executor"_s)->click();
    auto* d = dialogo<DialogoExecutorExterno>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), u"Adicionar executor"_s);
    // The spaces around the name and the token are deliberate: the saved name and the vault entry
    // are compared below without them.
    d->findChild<QLineEdit*>(u"nome"_s)->setText(u"  Build Mac #2 "_s);
    d->findChild<QLineEdit*>(u"endpoint"_s)->setText(ex.servidor.url() + u"/exec"_s);
    d->findChild<QLineEdit*>(u"token"_s)->setText(u" tok-secreto-1 "_s);
    EXPECT_EQ(d->findChild<QLineEdit*>(u"token"_s)->echoMode(), QLineEdit::Password);
    botaoCom(d, u"Salvar"_s)->click();
    // Saving finishes on the event loop, so the entry is awaited in the catalogue before first()
    // is called on it.
    ASSERT_TRUE(apoio::girarAte([] { return servicos::executoresExternos().itens().size() == 1; }));
    const ConfiguracaoExecutorExterno salvo = servicos::executoresExternos().itens().first();
    // Only the prefix is compared, because the last part of the id is chosen at saving time and
    // the test does not know it.
    EXPECT_TRUE(salvo.id.startsWith(u"external.build-mac-2."_s)) << salvo.id.toStdString();
    EXPECT_EQ(salvo.name, u"Build Mac #2"_s);
    // The vault key is derived from the id, not from the name, so the rename further down leaves
    // the token where it is.
    EXPECT_EQ(salvo.vaultReference, u"executor_"_s + salvo.id);
    EXPECT_EQ(aguardar(servicos::store().readKey(salvo.vaultReference)),
              std::optional<QString>(u"tok-secreto-1"_s));
    // Reads the catalogue's file directly, since the token must be missing from the disk as well
    // as from the fields in memory.
    QFile arquivo(CatalogoExecutoresExternos::arquivoParaTeste());
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_FALSE(arquivo.readAll().contains("tok-secreto-1"));
    girar();
    QWidget* l = linha(p, salvo.id);
    ASSERT_NE(l, nullptr);
    // Never probed: no badge, only the host.
    EXPECT_EQ(l->findChild<QLabel*>(u"selo-do-executor"_s), nullptr);
    EXPECT_EQ(l->findChild<QLabel*>(u"subtitulo-do-executor"_s)->text(), u"127.0.0.1"_s);

    escolherNoMenu(p, salvo.id, u"test"_s);
    ASSERT_TRUE(avisou(u"Conectado · macos-arm64, linux-x64 · Concorrência: 2"_s));
    EXPECT_EQ(itensDoMenu.size(), 4);
    EXPECT_EQ(itensDoMenu[0].second, u"Nova execução"_s);
    EXPECT_EQ(itensDoMenu[3].second, u"Excluir"_s);
    l = linha(p, salvo.id);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->findChild<QLabel*>(u"selo-do-executor"_s)->text(), u"Disponível"_s);
    const QString sub = l->findChild<QLabel*>(u"subtitulo-do-executor"_s)->text();
    EXPECT_TRUE(sub.startsWith(u"127.0.0.1 · "_s)) << sub.toStdString();
    // The latency before " ms" changes from run to run and the free space comes formatted, so only
    // the fixed text between them is matched.
    EXPECT_TRUE(sub.contains(u" ms · linux x64 · v1.4 · Capacidade: 2 · Espaço livre: "_s))
        << sub.toStdString();
    // The executor was asked with the vault's token as its bearer.
    EXPECT_EQ(ex.servidor.pedidos().last().cabecalho("authorization"), "Bearer tok-secreto-1");

    // An edit with the token left empty keeps the reference and the vault entry.
    AvisoNoTopo::esconderAvisos();
    escolherNoMenu(p, salvo.id, u"edit"_s);
    d = dialogo<DialogoExecutorExterno>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), u"Editar executor"_s);
    EXPECT_EQ(d->findChild<QLineEdit*>(u"nome"_s)->text(), u"Build Mac #2"_s);
    EXPECT_TRUE(d->findChild<QLineEdit*>(u"token"_s)->text().isEmpty());
    d->findChild<QLineEdit*>(u"nome"_s)->setText(u"Build Mac"_s);
    d->findChild<Interruptor*>(u"rede"_s)->setChecked(true);
    botaoCom(d, u"Salvar"_s)->click();
    // The number of entries stays at 1 during an edit and cannot signal the end of the save, so
    // the new name is awaited instead.
    ASSERT_TRUE(
        apoio::girarAte([] { return servicos::executoresExternos().itens().first().name == u"Build Mac"; }));
    ConfiguracaoExecutorExterno editado = servicos::executoresExternos().itens().first();
    // The name went from "Build Mac #2" to "Build Mac", yet the id must not be built again: rows,
    // runs and the vault entry are all tied to it.
    EXPECT_EQ(editado.id, salvo.id);
    EXPECT_EQ(editado.vaultReference, salvo.vaultReference);
    EXPECT_TRUE(editado.networkAllowed);
    EXPECT_EQ(aguardar(servicos::store().readKey(salvo.vaultReference)),
              std::optional<QString>(u"tok-secreto-1"_s));

    // A LAN address over http is refused, with nothing written.
    escolherNoMenu(p, salvo.id, u"edit"_s);
    d = dialogo<DialogoExecutorExterno>();
    ASSERT_NE(d, nullptr);
    d->findChild<QLineEdit*>(u"endpoint"_s)->setText(u"http://192.168.1.5"_s);
    // A new token is typed together with the refused address to check the order of the save: the
    // address has to be validated before the vault is touched, so the old token must still be
    // there afterwards.
    d->findChild<QLineEdit*>(u"token"_s)->setText(u"outro-token"_s);
    botaoCom(d, u"Salvar"_s)->click();
    ASSERT_TRUE(avisou(u"Executor externo exige HTTPS; HTTP só é aceito no próprio aparelho."_s));
    EXPECT_EQ(servicos::executoresExternos().itens().first().endpoint, editado.endpoint);
    EXPECT_EQ(aguardar(servicos::store().readKey(salvo.vaultReference)),
              std::optional<QString>(u"tok-secreto-1"_s));

    // Removing asks first; "Cancelar" keeps it, "Remover" takes the vault entry too.
    escolherNoMenu(p, salvo.id, u"remove"_s);
    // Asked for by name, since any open dialog of the page would match plain QDialog.
    QDialog* confirmacao = dialogo<QDialog>(u"confirmacao-executor"_s);
    ASSERT_NE(confirmacao, nullptr);
    botaoCom(confirmacao, u"Cancelar"_s)->click();
    girar();
    EXPECT_EQ(servicos::executoresExternos().itens().size(), 1);
    escolherNoMenu(p, salvo.id, u"remove"_s);
    confirmacao = dialogo<QDialog>(u"confirmacao-executor"_s);
    ASSERT_NE(confirmacao, nullptr);
    botaoCom(confirmacao, u"Remover"_s)->click();
    ASSERT_TRUE(apoio::girarAte([] { return servicos::executoresExternos().itens().isEmpty(); }));
    EXPECT_EQ(aguardar(servicos::store().readKey(salvo.vaultReference)), std::nullopt);
}

// The probe at start gives an unreachable executor "Indisponível" with its failure in the subtitle.
TEST_F(ExecutoresNaPagina, TheProbeAtStartMarksEachExecutor) {
    // Both executors are saved before the page opens, because it is the opening that starts the
    // probe.
    aguardar(servicos::executoresExternos().salvar(executor()));
    ConfiguracaoExecutorExterno fora = executor(u"external.fora.2"_s);
    // The same live server under a path it does not serve: the connection works but the answer is
    // an HTTP error, so the subtitle speaks of an HTTP reply and not of a failed connection.
    fora.endpoint = QUrl(ex.servidor.url() + u"/nada"_s);
    aguardar(servicos::executoresExternos().salvar(fora));
    TarefasLongasPage* p = abrir();
    // A failed probe also leaves a diagnosis, so the wait is for two entries, one per executor.
    ASSERT_TRUE(apoio::girarAte([&] { return p->executores()->diagnosticos().size() == 2; }));
    girar();
    EXPECT_EQ(linha(p, u"external.ci.1"_s)->findChild<QLabel*>(u"selo-do-executor"_s)->text(),
              u"Disponível"_s);
    QWidget* l = linha(p, u"external.fora.2"_s);
    EXPECT_EQ(l->findChild<QLabel*>(u"selo-do-executor"_s)->text(), u"Indisponível"_s);
    EXPECT_TRUE(
        l->findChild<QLabel*>(u"subtitulo-do-executor"_s)->text().contains(u"Executor respondeu HTTP"_s));
    // The executor's name is outside text: shown as typed.
    EXPECT_EQ(linha(p, u"external.ci.1"_s)->findChild<QLabel*>(u"nome-do-executor"_s)->textFormat(),
              Qt::PlainText);
}

// A run needs an open Code conversation with a project; its dialog refuses numbers it cannot
// read, offers "linux" when the executor lists no platform (which then fails to prepare), and a
// reviewed, confirmed run is listed at once.
TEST_F(ExecutoresNaPagina, ANewRunIsCheckedReviewedConfirmedAndListed) {
    aguardar(servicos::executoresExternos().salvar(executor()));
    TarefasLongasPage* p = abrir();
    escolherNoMenu(p, u"external.ci.1"_s, u"run"_s);
    ASSERT_TRUE(avisou(u"Abra uma conversa Code vinculada a um projeto para executar."_s));
    EXPECT_EQ(ex.quantas(u"execution.submit"_s), 0);

    abrirConversaCode();
    p->escolherAba(AbaTarefasLongas::ajustes);
    girar();
    // Scripting a method again replaces its reply. Capabilities are read anew for each run dialog,
    // not taken from the probe at start, so the empty platform list reaches the dialog opened
    // next.
    ex.responder(u"capabilities"_s,
                 apoio::sucesso(Json{{"platforms", Json::array()}, {"costEstimate", true}}));
    escolherNoMenu(p, u"external.ci.1"_s, u"run"_s);
    auto* d = dialogo<DialogoNovaExecucaoExterna>();
    ASSERT_NE(d, nullptr);
    auto* plataforma = d->findChild<QComboBox*>(u"plataforma"_s);
    ASSERT_EQ(plataforma->count(), 1);
    EXPECT_EQ(plataforma->currentText(), u"linux"_s);
    EXPECT_EQ(d->findChild<QLineEdit*>(u"revisao"_s)->text(), u"HEAD"_s);
    EXPECT_EQ(d->findChild<QLineEdit*>(u"limite"_s)->text(), u"45"_s);
    // The saved executor has networkAllowed false, and a run cannot ask for more than its executor
    // allows, so the switch is disabled.
    EXPECT_FALSE(d->findChild<Interruptor*>(u"rede"_s)->isEnabled());
    d->findChild<QLineEdit*>(u"repositorio"_s)->setText(u"https://git.exemplo/app.git"_s);
    d->findChild<QPlainTextEdit*>(u"comando"_s)->setPlainText(u"make test"_s);
    botaoCom(d, u"Revisar e executar"_s)->click();
    ASSERT_TRUE(avisou(u"O executor não oferece a plataforma solicitada."_s))
        << AvisoNoTopo::avisosVisiveis().join(u'\n').toStdString();

    ex.responder(u"capabilities"_s,
                 apoio::sucesso(Json{{"platforms", {"macos-arm64", "linux-x64"}}, {"costEstimate", true}}));
    AvisoNoTopo::esconderAvisos();
    escolherNoMenu(p, u"external.ci.1"_s, u"run"_s);
    d = dialogo<DialogoNovaExecucaoExterna>();
    ASSERT_NE(d, nullptr);
    plataforma = d->findChild<QComboBox*>(u"plataforma"_s);
    // The executor listed macos-arm64 first, so this order shows that the dialog sorts the
    // platforms. The first one is preselected, which is why the confirmed run below is for
    // linux-x64.
    EXPECT_EQ(plataforma->itemText(0), u"linux-x64"_s);
    EXPECT_EQ(plataforma->itemText(1), u"macos-arm64"_s);
    d->findChild<QLineEdit*>(u"repositorio"_s)->setText(u" https://git.exemplo/app.git "_s);
    d->findChild<QPlainTextEdit*>(u"comando"_s)->setPlainText(u"  make test \n"_s);
    // A budget it cannot read keeps the dialog open and says why, rather than running unbounded.
    d->findChild<QLineEdit*>(u"orcamento"_s)->setText(u"1.234,56"_s);
    botaoCom(d, u"Revisar e executar"_s)->click();
    girar();
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->findChild<QLabel*>(u"erro"_s)->isVisible());
    EXPECT_EQ(d->findChild<QLabel*>(u"erro"_s)->text(),
              u"Digite o orçamento como um número, por exemplo 12,50."_s);
    // The dialog that stayed open is corrected and used again. Now the budget reads as 1250 cents
    // and 2000 reads as a number, but the request itself is refused for its limit; the same run
    // with 30 goes through below.
    d->findChild<QLineEdit*>(u"orcamento"_s)->setText(u"12,5"_s);
    d->findChild<QLineEdit*>(u"limite"_s)->setText(u"2000"_s);
    botaoCom(d, u"Revisar e executar"_s)->click();
    ASSERT_TRUE(avisou(u"Pedido de execução externa inválido."_s));
    // The request is checked before the executor is asked for a price, so an invalid one costs no
    // call.
    EXPECT_EQ(ex.quantas(u"execution.estimate"_s), 0);

    // The same run reviewed, estimated and then cancelled at the confirmation: nothing goes to
    // the executor (which is what would charge it) and nothing is listed or recorded.
    const auto revisar = [&] {
        // Goes from the menu to the confirmation dialog with one fixed set of values, so the
        // cancelled and the confirmed run differ only in the last button pressed.
        AvisoNoTopo::esconderAvisos();
        escolherNoMenu(p, u"external.ci.1"_s, u"run"_s);
        auto* novo = dialogo<DialogoNovaExecucaoExterna>();
        EXPECT_NE(novo, nullptr);
        // ASSERT macros need a function that returns void, hence the explicit check here. The cast
        // gives both returns of the lambda the type QDialog*, as a bare nullptr would not match
        // the other one.
        if (!novo) return static_cast<QDialog*>(nullptr);
        novo->findChild<QLineEdit*>(u"repositorio"_s)->setText(u"https://git.exemplo/app.git"_s);
        novo->findChild<QPlainTextEdit*>(u"comando"_s)->setPlainText(u"make test"_s);
        novo->findChild<QLineEdit*>(u"orcamento"_s)->setText(u"12,5"_s);
        novo->findChild<QLineEdit*>(u"limite"_s)->setText(u"30"_s);
        botaoCom(novo, u"Revisar e executar"_s)->click();
        return dialogo<QDialog>(u"confirmacao-executor"_s);
    };
    QDialog* cancelada = revisar();
    ASSERT_NE(cancelada, nullptr);
    const int estimativas = ex.quantas(u"execution.estimate"_s);
    EXPECT_GE(estimativas, 1) << "the cost was estimated before the question";
    botaoCom(cancelada, u"Cancelar"_s)->click();
    // The condition is never true, so this simply runs the loop for 300 ms, long enough for a
    // submit sent by mistake to arrive and be counted.
    apoio::girarAte([] { return false; }, 300);
    EXPECT_EQ(ex.quantas(u"execution.submit"_s), 0);
    EXPECT_TRUE(servicos::execucoesExternas().registros().isEmpty());
    EXPECT_EQ(p->findChild<QWidget*>(u"execucao-externa"_s), nullptr);
    QFile guardadas(ExecucoesExternas::arquivoParaTeste());
    // The file may not exist at all, which is fine: open() then fails, the && stops there and the
    // expectation holds.
    EXPECT_FALSE(guardadas.open(QIODevice::ReadOnly) && guardadas.readAll().contains("make test"))
        << "a cancelled run is not kept";

    QDialog* confirmacao = revisar();
    ASSERT_NE(confirmacao, nullptr);
    const QString texto = confirmacao->findChild<QLabel*>(u"conteudo"_s)->text();
    // The confirmation starts with the executor's name and platform, then the command, a blank
    // line and the estimate. The amount is checked on its own below, so the spacing after "R$" is
    // not pinned down.
    EXPECT_TRUE(texto.startsWith(u"CI <b>da casa</b> · linux-x64\nmake test\n\nEstimativa: R$"_s))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"3,40"_s)) << texto.toStdString();
    botaoCom(confirmacao, u"Executar"_s)->click();
    // Recorded as waiting at once, then as the executor answered.
    ASSERT_TRUE(apoio::girarAte([] { return servicos::execucoesExternas().registros().size() == 1; }));
    // Two waits are needed because the record exists before the executor has answered; the first
    // also makes first() valid for the second.
    ASSERT_TRUE(apoio::girarAte([] {
        return servicos::execucoesExternas().registros().first().state == EstadoExecucaoExterna::rodando;
    }));
    girar();
    const RegistroExecucaoExterna r = servicos::execucoesExternas().registros().first();
    // The values typed in the dialog arrive converted: "12,5" as 1250 cents and "30" as 30
    // minutes.
    EXPECT_EQ(r.request.budgetCents, 1250);
    EXPECT_EQ(r.request.timeoutMinutes, 30);
    EXPECT_EQ(r.request.conversationId, u"c1"_s);
    EXPECT_EQ(r.request.platform, u"linux-x64"_s);
    // Exactly one submit over the whole test, counting the refused and the cancelled attempts.
    EXPECT_EQ(ex.quantas(u"execution.submit"_s), 1);
    ASSERT_TRUE(apoio::girarAte([&] { return p->findChild<QWidget*>(u"execucao-externa"_s) != nullptr; }));
    QWidget* linhaDaExecucao = p->findChild<QWidget*>(u"execucao-externa"_s);
    EXPECT_EQ(linhaDaExecucao->findChild<QLabel*>(u"titulo-da-execucao"_s)->text(), u"linux-x64 · HEAD"_s);
    EXPECT_TRUE(linhaDaExecucao->findChild<QLabel*>(u"subtitulo-da-execucao"_s)
                    ->text()
                    .startsWith(u"CI <b>da casa</b> · Em execução · 2º na fila"_s))
        << linhaDaExecucao->findChild<QLabel*>(u"subtitulo-da-execucao"_s)->text().toStdString();
    // A running run of a known executor can be both stopped and refreshed; the history test checks
    // that a finished one loses the stop button.
    EXPECT_NE(linhaDaExecucao->findChild<QToolButton*>(u"cancelar-execucao"_s), nullptr);
    EXPECT_NE(linhaDaExecucao->findChild<QToolButton*>(u"atualizar-execucao"_s), nullptr);
}

// The history lists the newest 20 runs; a run of an executor that left the catalogue names the
// executor by its id and offers no buttons. Looked at light and dark, wide and narrow.
TEST_F(ExecutoresNaPagina, TheHistoryShowsTwentyAndARemovedExecutorsRunHasNoButtons) {
    Json lista = Json::array();
    // The creation time grows with i, so run 24 is the newest. The page should list 24 down to 5
    // and leave out the five oldest.
    for (int i = 0; i < 25; ++i) {
        PedidoExecucaoExterna pedido;
        pedido.id = u"run-%1"_s.arg(i);
        pedido.conversationId = u"c1"_s;
        pedido.repository = u"https://git.exemplo/app.git"_s;
        pedido.revision = u"abc%1"_s.arg(i);
        pedido.platform = u"linux-x64"_s;
        pedido.command = u"make"_s;
        RegistroExecucaoExterna r;
        r.localId = pedido.id;
        // Only the newest run belongs to an executor that is never saved in the catalogue, which
        // places that case in the first row.
        r.executorId = i == 24 ? u"external.removido.9"_s : u"external.ci.1"_s;
        r.request = pedido;
        r.remoteId = u"r-%1"_s.arg(i);
        // Even numbers failed and odd ones finished: the first row (24) is a failed run and the
        // second (23) a finished one, as the checks below rely on.
        r.state = i % 2 ? EstadoExecucaoExterna::concluida : EstadoExecucaoExterna::falhou;
        r.createdAt = 1'000 + i;
        r.updatedAt = 1'000 + i;
        r.estimatedCostCents = 150;
        r.error = i % 2 ? QString() : u"Executor recusou o pedido."_s;
        lista.push_back(r.toJson());
    }
    // The runs are written straight to the file, whose folder may not exist yet at this point.
    QDir().mkpath(QFileInfo(ExecucoesExternas::arquivoParaTeste()).absolutePath());
    apoio::escreverArquivo(
        ExecucoesExternas::arquivoParaTeste(),
        json::bytes(Json{{"schema", "lumora.external-executions.v1"}, {"executions", lista}}));
    // The file was written after the registry was made, so it has to be loaded explicitly.
    aguardar(servicos::execucoesExternas().carregar());
    // All 25 stay in the registry; the limit of 20 applies only to what the page lists.
    ASSERT_EQ(servicos::execucoesExternas().registros().size(), 25);
    aguardar(servicos::executoresExternos().salvar(executor()));
    TarefasLongasPage* p = abrir();
    const QList<QWidget*> linhas = p->findChildren<QWidget*>(u"execucao-externa"_s);
    // Fatal on purpose, since first() and linhas[1] below need these rows to exist.
    ASSERT_EQ(linhas.size(), 20);
    QWidget* primeira = linhas.first();
    EXPECT_EQ(primeira->findChild<QLabel*>(u"titulo-da-execucao"_s)->text(), u"linux-x64 · abc24"_s);
    EXPECT_TRUE(primeira->findChild<QLabel*>(u"subtitulo-da-execucao"_s)
                    ->text()
                    .startsWith(u"external.removido.9 · Falhou · R$"_s));
    EXPECT_TRUE(primeira->findChildren<QToolButton*>().isEmpty());
    // A finished run of a known executor can be refreshed, not stopped.
    EXPECT_NE(linhas[1]->findChild<QToolButton*>(u"atualizar-execucao"_s), nullptr);
    EXPECT_EQ(linhas[1]->findChild<QToolButton*>(u"cancelar-execucao"_s), nullptr);

    // Two themes by two widths give four captures, each with its own file name. The loop turns
    // after every change so that the layout is settled before cut texts are looked for.
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        girar();
        for (const int largura : {1000, 560}) {
            navegador->resize(largura, 900);
            girar();
            EXPECT_TRUE(apoio::cortados(p).isEmpty()) << apoio::cortados(p).join(u'\n').toStdString();
            apoio::salvarCaptura(navegador, u"tarefas_longas_executores_%1_%2"_s
                                                .arg(modo == tema::Modo::escuro ? u"escuro"_s : u"claro"_s)
                                                .arg(largura));
        }
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

// Both dialogs, looked at light and dark: every label whole at their fixed widths.
TEST(DialogosDosExecutoresExternos, BothDialogsReadWholeInBothThemes) {
    // Unlike the executor of the page tests, this one allows the network, so the run dialog must
    // leave its switch enabled.
    ConfiguracaoExecutorExterno c;
    c.id = u"external.ci.1"_s;
    c.name = u"CI"_s;
    c.endpoint = QUrl(u"https://build.exemplo.com/exec"_s);
    c.networkAllowed = true;
    CapacidadesExecutorExterno capacidades;
    capacidades.platforms = {u"linux-x64"_s, u"macos-arm64"_s};
    // Two languages, two themes and three dialogs make twelve captures; the suffix holds language
    // and theme so that none overwrites another.
    for (const char* codigo : {"pt", "ja"}) {
        Idioma::aplicar(QString::fromLatin1(codigo));
        for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
            tema::aplicar(modo, 1.0);
            const QString sufixo =
                QString::fromLatin1(codigo) + (modo == tema::Modo::escuro ? u"_escuro"_s : u"_claro"_s);
            for (const bool editar : {false, true}) {
                // Without a configuration the dialog is in its adding form, with one in its
                // editing form. It is shown without exec(), so the test goes on and the dialog
                // dies with its scope.
                DialogoExecutorExterno d(editar ? std::optional(c) : std::nullopt);
                d.show();
                QCoreApplication::processEvents();
                EXPECT_TRUE(apoio::cortados(&d).isEmpty()) << apoio::cortados(&d).join(u'\n').toStdString();
                apoio::salvarCaptura(&d,
                                     (editar ? u"executor_editar_"_s : u"executor_adicionar_"_s) + sufixo);
            }
            DialogoNovaExecucaoExterna n(c, capacidades, u"c1"_s);
            n.show();
            QCoreApplication::processEvents();
            EXPECT_TRUE(n.findChild<Interruptor*>(u"rede"_s)->isEnabled());
            EXPECT_TRUE(apoio::cortados(&n).isEmpty()) << apoio::cortados(&n).join(u'\n').toStdString();
            apoio::salvarCaptura(&n, u"executor_nova_execucao_"_s + sufixo);
        }
    }
    // No fixture cleans up after this test, so the language and theme that the others expect are
    // put back here.
    Idioma::aplicar(u"pt"_s);
    tema::aplicar(tema::Modo::claro, 1.0);
}

namespace {

// The page over a signed-in account whose server is a stand-in, and a loopback executor the
// home cloud's address points at.
class NuvemNaPagina : public EstadoComConta {
protected:
    // Follows the order of the other fixture, but only the catalogue's file is removed, as no run
    // is started here. The single platform and the limit of 2 are what the notice and the
    // connected line must show.
    void SetUp() override {
        EstadoComConta::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        Idioma::aplicar(u"pt"_s);
        partes_da_raiz::refazerExecutoresExternos();
        QFile::remove(CatalogoExecutoresExternos::arquivoParaTeste());
        estado().ligarTransporteDosExecutores();
        ex.responder(u"capabilities"_s,
                     apoio::sucesso(Json{{"platforms", {"linux"}}, {"concurrencyLimit", 2}}));
        servidor.roteirizar("POST", u"/zu/uso"_s, apoio::Roteiro::json(200, "{}"));
        navegador = new Navegador;
        navegador->resize(1000, 800);
        navegador->show();
    }
    // The window is deleted before the services are remade, and the account's base fixture goes
    // last.
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        delete navegador;
        girar();
        partes_da_raiz::refazerExecutoresExternos();
        QFile::remove(CatalogoExecutoresExternos::arquivoParaTeste());
        EstadoComConta::TearDown();
    }
    TarefasLongasPage* abrir() {
        auto* p = new TarefasLongasPage;
        navegador->empurrar(p);
        p->escolherAba(AbaTarefasLongas::ajustes);
        girar();
        return p;
    }
    // Looked up on every use, as connecting may rebuild the block and change the button's label.
    static QPushButton* botao(TarefasLongasPage* p) {
        return p->findChild<QPushButton*>(u"conectar-nuvem"_s);
    }
    // A missing label gives an empty string, so the comparison fails with a readable message
    // instead of crashing.
    static QString linha(TarefasLongasPage* p) {
        auto* l = p->findChild<QLabel*>(u"linha-nuvem-da-casa"_s);
        return l ? l->text() : QString();
    }
    static bool avisou(const QString& texto) {
        return apoio::girarAte([&] { return AvisoNoTopo::avisosVisiveis().contains(texto); }, 10'000);
    }

    apoio::ExecutorNoLoopback ex;
    Navegador* navegador = nullptr;
};

} // namespace

// Signed out or answered without an address, the block says why and keeps "Conectar"; once the
// account gives the address and token, the house executor is registered and tested.
TEST_F(NuvemNaPagina, TheHomeCloudConnectsThroughTheAccountAndIsTested) {
    // Switching zuSync off in the first profile is what makes the page answer as signed out; it is
    // switched on again below, with the same page still open.
    mudarPerfil(0, [](ProviderProfile& p) { p.zuSync = false; });
    TarefasLongasPage* p = abrir();
    ASSERT_NE(botao(p), nullptr);
    EXPECT_EQ(botao(p)->text(), u"Conectar"_s);
    EXPECT_EQ(linha(p), u"Build no servidor da Talvex, com limite de CPU, memória e tempo por tarefa."_s);
    botao(p)->click();
    ASSERT_TRUE(avisou(u"Entre na sua conta Lumora."_s));
    girar();
    ASSERT_NE(botao(p), nullptr);
    EXPECT_EQ(botao(p)->text(), u"Conectar"_s);
    // A failed attempt must register nothing. The home cloud has a fixed id, unlike executors
    // added by hand, so it can be looked up directly.
    EXPECT_FALSE(servicos::executoresExternos().porId(u"talvex-nuvem"_s).has_value());

    mudarPerfil(0, [](ProviderProfile& p) { p.zuSync = true; });
    // This reply has base_url but no token, and the page answers with the notice about a missing
    // address: an address alone does not connect.
    servidor.roteirizar("GET", u"/zu/nuvem"_s,
                        apoio::Roteiro::json(200, R"({"base_url":"https://nuvem.exemplo.com"})"));
    AvisoNoTopo::esconderAvisos();
    botao(p)->click();
    ASSERT_TRUE(avisou(u"A nuvem não respondeu com um endereço."_s));

    // Joined at run time because the loopback server's address is known only then. The raw string
    // pieces supply the quotes around it, giving an object with base_url ending in "/exec" and
    // token "tk-casa".
    const QByteArray resposta =
        R"({"base_url":")" + (ex.servidor.url() + u"/exec"_s).toUtf8() + R"(","token":"tk-casa"})";
    // Replaces the earlier reply for the same route, so the next click gets both the address and
    // the token.
    servidor.roteirizar("GET", u"/zu/nuvem"_s, apoio::Roteiro::json(200, resposta));
    AvisoNoTopo::esconderAvisos();
    girar();
    botao(p)->click();
    // This notice comes from the test of the executor, not from the account's answer, so it shows
    // that registering and probing both worked from one click.
    ASSERT_TRUE(avisou(u"Conectado · linux · Concorrência: 2"_s))
        << AvisoNoTopo::avisosVisiveis().join(u'\n').toStdString();
    EXPECT_TRUE(servicos::executoresExternos().porId(u"talvex-nuvem"_s).has_value());
    girar();
    EXPECT_EQ(botao(p)->text(), u"Reconectar"_s);
    EXPECT_EQ(linha(p), u"Conectada · 127.0.0.1 · Capacidade: 2"_s);
    // The executor was asked with the account's token from the vault.
    EXPECT_EQ(ex.servidor.pedidos().last().cabecalho("authorization"), "Bearer tk-casa");
    // The connected state has a longer line and another button label than the first one, so it is
    // checked for cut texts in both themes, down to a width of 520.
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        for (const int largura : {1000, 520}) {
            navegador->resize(largura, 800);
            girar();
            EXPECT_TRUE(apoio::cortados(p).isEmpty()) << apoio::cortados(p).join(u'\n').toStdString();
            apoio::salvarCaptura(navegador, u"tarefas_longas_nuvem_%1_%2"_s
                                                .arg(modo == tema::Modo::escuro ? u"escuro"_s : u"claro"_s)
                                                .arg(largura));
        }
    }
    // The theme is global to the application, so the light one is put back for whatever runs next.
    tema::aplicar(tema::Modo::claro, 1.0);
}
