/*
 * Checks a tasks panel at two levels: first the plain functions that group, synthesize and label
 * records, then the real widget inside a shown window. The widget tests put tasks into the
 * in-memory registry with `definirParaTeste`, or records into a message source, turn the event
 * loop with `girar` so that the panel redraws, and then find widgets by object name and read them.
 * Pausing, resuming and guiding go to hooks that write into `feitas`, while worker transcripts are
 * read from a database. A pointer found before a redraw may not survive it, which is why rows and
 * fields are looked up again after clicks. The last suite opens large histories and bounds the
 * longest time the interface thread is held.
 */
#include "ui/tarefas/tarefas_painel.h"

#include "apoio/agentes_de_teste.h"
#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/vigia_da_interface.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "equipe/coordenador_equipes.h"
#include "main/objetos_da_janela.h"
#include "main/telas_por_link.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/destino_do_aviso.h"
#include "ui/base/navegador.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"
#include "ui/mensagem/markdown.h"
#include "ui/tarefas/falhas_recentes.h"
#include "ui/tarefas/objetivo_conversa.h"

#include <QAbstractScrollArea>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace estado_teste;
using namespace Qt::StringLiterals;
using namespace tarefas_painel;

namespace {

// An answer of `conversa` carrying a task-run record at `etapa`, updated at `momento`.
Message execucaoDoPainel(const QString& id, const QString& conversa, const QString& etapa, qint64 momento,
                         const QString& status = u"completed"_s, const QString& origem = {}) {
    // The creation and update times are both `momento`, and the record's own `atualizada_em`
    // repeats it, so the order of results does not depend on which of the three a function reads.
    Message m(id, conversa, u"assistant"_s, {ContentPart::text(u"feito"_s)}, momento, momento);
    // `status` and `etapa` are separate facts: the first is the state of the answer, the second
    // the stage its record stopped at. Tests combine them, such as a completed answer still at
    // "executando".
    m.status = status;
    ExecucaoDaTarefa e;
    e.definir("etapa", json::utf8(etapa));
    e.definir("pedido", json::utf8(u"Pedido "_s + id));
    e.definir("atualizada_em", momento);
    // The key is left out when there is no origin, so the record starts a chain instead of
    // pointing at an empty id.
    if (!origem.isEmpty()) e.definir("origem_retomada_id", json::utf8(origem));
    m.execucao = e;
    return m;
}

// The label is also the id, so two actions made with the same label are equal in both.
AcaoDaIa acaoDoPainel(const QString& rotulo, bool ok) {
    AcaoDaIa::Campos c;
    c.id = rotulo;
    c.ferramenta = u"rodar_comando"_s;
    c.rotulo = rotulo;
    c.ok = ok;
    return AcaoDaIa(c);
}

// Keeps the order of the list, so comparing its result checks the sorting as well as the
// selection.
QStringList idsDoPainel(const QList<Message>& ms) {
    QStringList r;
    for (const Message& m : ms)
        r << m.id;
    return r;
}

} // namespace

TEST(RotinasDoPainelDeTarefas, AResumeChainIsListedOnceAsItsLatestExecution) {
    // The chain is a, resumed by b, resumed by c3. Its latest execution is b, at 300, although c3
    // is the last link, at 250: the moment decides, not the position in the chain. x stands alone
    // at 200.
    const QList<Message> cadeia = {
        execucaoDoPainel(u"a"_s, u"c"_s, u"concluida"_s, 100),
        execucaoDoPainel(u"b"_s, u"c"_s, u"concluida"_s, 300, u"completed"_s, u"a"_s),
        execucaoDoPainel(u"x"_s, u"c"_s, u"concluida"_s, 200),
        execucaoDoPainel(u"c3"_s, u"c"_s, u"concluida"_s, 250, u"completed"_s, u"b"_s),
        execucaoDoPainel(u"fora"_s, u"outra"_s, u"concluida"_s, 999)};
    // The spaces around the conversation id are ignored. The result runs from newest to oldest: b
    // at 300 and then x at 200, with "fora" left out because it belongs to another conversation.
    EXPECT_EQ(idsDoPainel(execucoesAgrupadasParaConversa(cadeia, u" c "_s, false)),
              (QStringList{u"b"_s, u"x"_s}));
    // With no conversation and the flag set, every conversation is taken, so "fora" at 999 comes
    // first.
    EXPECT_EQ(idsDoPainel(execucoesAgrupadasParaConversa(cadeia, std::nullopt, true)),
              (QStringList{u"fora"_s, u"b"_s, u"x"_s}));
    // A blank id without the flag gives nothing. It must not be read as a request for every
    // conversation.
    EXPECT_TRUE(execucoesAgrupadasParaConversa(cadeia, u"  "_s, false).isEmpty());
    // Two that resume each other are each their own root: both are listed.
    const QList<Message> ciclo = {
        execucaoDoPainel(u"b"_s, u"c"_s, u"concluida"_s, 100, u"completed"_s, u"c3"_s),
        execucaoDoPainel(u"c3"_s, u"c"_s, u"concluida"_s, 200, u"completed"_s, u"b"_s)};
    EXPECT_EQ(idsDoPainel(execucoesAgrupadasParaConversa(ciclo, u"c"_s, false)),
              (QStringList{u"c3"_s, u"b"_s}));
    // Equal moments in one chain: the later in the list is kept.
    const QList<Message> empate = {
        execucaoDoPainel(u"a"_s, u"c"_s, u"concluida"_s, 100),
        execucaoDoPainel(u"b"_s, u"c"_s, u"concluida"_s, 100, u"completed"_s, u"a"_s)};
    EXPECT_EQ(idsDoPainel(execucoesAgrupadasParaConversa(empate, u"c"_s, false)), QStringList{u"b"_s});
}

TEST(RotinasDoPainelDeTarefas, OnlyAStreamingExecutionAtAWorkingStageIsCurrent) {
    // The three records cover a working stage without streaming, a working stage with streaming,
    // and streaming at a finished stage. Both conditions are needed, so only the middle one is
    // current.
    const QList<Message> ms = {execucaoDoPainel(u"parou"_s, u"c"_s, u"executando"_s, 100),
                               execucaoDoPainel(u"viva"_s, u"c"_s, u"executando"_s, 200, u"streaming"_s),
                               execucaoDoPainel(u"pronta"_s, u"c"_s, u"concluida"_s, 300, u"streaming"_s)};
    EXPECT_EQ(idsDoPainel(execucoesAtuaisParaConversa(ms, u"c"_s, false)), QStringList{u"viva"_s});
    EXPECT_FALSE(execucaoEstaViva(ms[0])) << "a record left at \"executando\" by a stopped answer";
}

TEST(RotinasDoPainelDeTarefas, LegacyAnswersWithActionsBecomeSyntheticExecutions) {
    // The spaces around the request are deliberate: the synthetic record is expected to carry
    // "Arrume o build" without them.
    Message pedido(u"u1"_s, u"c"_s, u"user"_s, {ContentPart::text(u"  Arrume o build  "_s)}, 10, 10);
    Message bloqueada(u"r1"_s, u"c"_s, u"assistant"_s, {}, 20, 25);
    // The blocked status outranks the actions: the only action here succeeded, yet the stage
    // becomes "bloqueada" and not "concluida".
    bloqueada.status = u"blocked"_s;
    bloqueada.acoes = {acaoDoPainel(u"ler"_s, true)};
    Message boa(u"r2"_s, u"c"_s, u"assistant"_s, {}, 30, 35);
    // "ler" is given twice and must appear once in the evidence, at the place of its first
    // appearance.
    boa.acoes = {acaoDoPainel(u"ler"_s, true), acaoDoPainel(u"ler"_s, true), acaoDoPainel(u"testar"_s, true)};
    Message falha(u"r3"_s, u"c"_s, u"assistant"_s, {}, 40, 45);
    // One failed action among successful ones is enough for "falhou", and its label alone becomes
    // the pending item.
    falha.acoes = {acaoDoPainel(u"compilar"_s, false), acaoDoPainel(u"ler"_s, true)};
    // An answer without actions and without a record leaves no trace of a task, so no synthetic
    // execution is made for it.
    Message semAcoes(u"r4"_s, u"c"_s, u"assistant"_s, {}, 50, 55);
    Message primeira(u"s1"_s, u"sem-pedido"_s, u"assistant"_s, {}, 5, 6);
    primeira.acoes = {acaoDoPainel(u"listar pasta"_s, true)};
    // Given out of order: they are walked by creation time.
    const QList<Message> legadas = execucoesLegadasIndexadasParaConversa(
        {falha, boa, semAcoes, bloqueada, pedido, primeira}, u"c"_s, false);
    // The newest update comes first: r3 at 45, r2 at 35, r1 at 25. The suffix keeps the synthetic
    // id different from the id of the answer it was made from.
    ASSERT_EQ(idsDoPainel(legadas),
              (QStringList{u"r3-indice-legado"_s, u"r2-indice-legado"_s, u"r1-indice-legado"_s}));
    EXPECT_EQ(legadas[2].execucao->etapa(), u"bloqueada"_s);
    EXPECT_EQ(legadas[1].execucao->etapa(), u"concluida"_s);
    EXPECT_EQ(legadas[1].execucao->evidencias(), (QStringList{u"ler"_s, u"testar"_s}));
    EXPECT_EQ(legadas[0].execucao->etapa(), u"falhou"_s);
    EXPECT_EQ(legadas[0].execucao->pendencias(), QStringList{u"compilar"_s});
    // The request is carried forward over the answers that follow it: r3 still gets the text of u1
    // although r1 and r2 stand between them.
    EXPECT_EQ(legadas[0].execucao->pedido(), u"Arrume o build"_s);
    // The record takes the answer's update time, 45, and not its creation time, 40.
    EXPECT_EQ(legadas[0].execucao->atualizadaEm(), 45);
    EXPECT_EQ(legadas[0].conversationId, u"c"_s);
    const QList<Message> semPedido =
        execucoesLegadasIndexadasParaConversa({primeira}, u"sem-pedido"_s, false);
    ASSERT_EQ(semPedido.size(), 1);
    EXPECT_EQ(semPedido[0].execucao->pedido(), u"listar pasta"_s) << "no request before it: its first action";
    EXPECT_TRUE(execucoesLegadasIndexadasParaConversa({boa}, u" "_s, false).isEmpty());
}

TEST(RotinasDoPainelDeTarefas, CountersDurationsAndTaskMeta) {
    // The values around 99 fix where the plus sign begins. The two at 2 to the power 40 guard
    // against narrowing: cut to 32 bits they become 0, and the large positive count would then
    // show no text at all.
    for (const auto& [n, texto] : QList<std::pair<qsizetype, QString>>{{0, {}},
                                                                       {-1, {}},
                                                                       {1, u"1"_s},
                                                                       {99, u"99"_s},
                                                                       {100, u"99+"_s},
                                                                       {150, u"99+"_s},
                                                                       {qsizetype(1) << 40, u"99+"_s},
                                                                       {-(qsizetype(1) << 40), {}}})
        EXPECT_EQ(textoDoContador(n), texto) << n;
    // Below a minute only seconds are written. From there on it is whole minutes and the
    // remainder, with no hours: 125,000 ms is 2 × 60,000 plus 5,000, and two hours stay "120min
    // 0s".
    for (const auto& [ms, texto] : QList<std::pair<qint64, QString>>{{59'000, u"59s"_s},
                                                                     {60'000, u"1min 0s"_s},
                                                                     {125'000, u"2min 5s"_s},
                                                                     {7'200'000, u"120min 0s"_s}})
        EXPECT_EQ(tempo(ms), texto) << ms;

    // The task ended normally as far as its state goes, but its exit code is 2, so `falhou` has to
    // look at the code too. The label, the duration, the code and the remote mark are then joined
    // in that order.
    Tarefa t;
    t.estado = models::EstadoTarefa::terminou;
    t.codigoDeSaida = 2;
    t.remota = true;
    t.inicio = 1'000'000;
    t.fim = t.inicio + 125'000;
    EXPECT_TRUE(falhou(t));
    EXPECT_EQ(metaDaTarefa(t, rotuloDoEstado(t)), u"falhou · 2min 5s · saída 2 · SSH"_s);
    // With code 0 the same state reads as concluded, and the exit part disappears instead of
    // showing "saída 0".
    t.codigoDeSaida = 0;
    t.remota = false;
    EXPECT_FALSE(falhou(t));
    EXPECT_EQ(metaDaTarefa(t, rotuloDoEstado(t)), u"concluída · 2min 5s"_s);
}

TEST(RotinasDoPainelDeTarefas, TheReducedPriorityEventSpeaksTheInterfaceLanguage) {
    for (const auto& [idioma, texto] :
         QList<std::pair<QString, QString>>{{u"pt"_s, u"Prioridade reduzida preservada · 10"_s},
                                            {u"es"_s, u"Prioridad reducida conservada · 10"_s},
                                            {u"en"_s, u"Reduced priority preserved · 10"_s},
                                            {u"ja"_s, u"低い優先度を維持 · 10"_s}}) {
        // The language is shared by the whole process, so it is put back to Portuguese after the
        // loop; the texts expected by the other tests are Portuguese.
        Idioma::aplicar(idioma);
        // The title "x" is absent from the expected texts: for this event type the label is
        // translated and only the detail "10" is kept from the event.
        EXPECT_EQ(rotuloDoEvento(u"prioridade_parcial"_s, u"x"_s, u"10"_s), texto) << idioma.toStdString();
    }
    Idioma::aplicar(u"pt"_s);
    // Another event type keeps its own title, and an empty detail adds no separator after it.
    EXPECT_EQ(rotuloDoEvento(u"inicio"_s, u"Começou"_s, {}), u"Começou"_s);
}

namespace {

// A tasks panel over the task registry held in memory and a real database; pausing, resuming,
// stopping and guiding a worker are noted (guidance answered as `aceitarOrientacao` says).
class PainelDeTarefas : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::refazerObjetosDaJanela();
        // A tab request stays pending until something consumes it. One left over from an earlier
        // test would reach the first panel made here and could open it on another tab.
        objetivo_conversa::pedidoDeAbaDasTarefas().consumir();
        // The hooks capture this fixture, so they may not outlive it; `TearDown` clears them
        // before anything else.
        apoio::agentesDeTeste().aoPausar = [this](Tarefa t) -> QCoro::Task<bool> {
            feitas << u"pausar "_s + t.id;
            co_return true;
        };
        apoio::agentesDeTeste().aoRetomar = [this](Tarefa t) -> QCoro::Task<bool> {
            feitas << u"retomar "_s + t.id;
            co_return true;
        };
        apoio::agentesDeTeste().aoOrientar = [this](Tarefa t, QString texto) -> QCoro::Task<bool> {
            feitas << u"orientar "_s + t.id + u": "_s + texto;
            // The answer is read when guidance is sent, so a test can refuse one attempt and
            // accept the next.
            co_return aceitarOrientacao;
        };
        janela.resize(420, 640);
        new QVBoxLayout(&janela);
        janela.layout()->setContentsMargins(0, 0, 0, 0);
        // The window is shown before any panel is added because a widget counts as visible only
        // when its ancestors are shown. The checks on hover buttons and on hidden panels depend on
        // this.
        janela.show();
    }
    void TearDown() override {
        apoio::agentesDeTeste().aoPausar = nullptr;
        apoio::agentesDeTeste().aoRetomar = nullptr;
        apoio::agentesDeTeste().aoOrientar = nullptr;
        AvisoNoTopo::esconderAvisos();
        // Only direct children are collected. A recursive list would also hold widgets that their
        // parents had already deleted, and these would be deleted twice.
        qDeleteAll(janela.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        apoio::refazerObjetosDaJanela();
        // Lets work that is still queued run while the base fixture is set up, before its own
        // `TearDown`.
        girar();
        TurnoDoDono::TearDown();
    }
    // Builds a task that began 30 seconds ago, which is where the "30s" in later expected texts
    // comes from. Running and paused tasks keep the default end time; the others end now.
    Tarefa tarefa(const QString& id, models::EstadoTarefa estado,
                  models::TipoTarefa tipo = models::TipoTarefa::comando,
                  const QString& conversa = u"c"_s) const {
        Tarefa t;
        t.id = id;
        t.conversaId = conversa;
        t.tipo = tipo;
        t.estado = estado;
        t.titulo = u"Tarefa "_s + id;
        t.comando = u"sleep 30"_s;
        t.donoLocal = servicos::store().chaveDoDonoDasTarefas();
        t.inicio = relogio::agoraMs() - 30'000;
        if (estado != models::EstadoTarefa::rodando && estado != models::EstadoTarefa::pausada)
            t.fim = relogio::agoraMs();
        return t;
    }
    // The panel is made without a parent; adding it to the layout gives it to the window, which
    // `TearDown` empties. The loop is turned before returning, so callers get a panel that has had
    // time for its first draw.
    TarefasPainel* painel(const QString& conversa = u"c"_s, bool todas = false,
                          TarefasPainel::FonteDeMensagens mensagens = {}) {
        auto* p = new TarefasPainel(conversa, nullptr, {}, todas, std::move(mensagens));
        janela.layout()->addWidget(p);
        girar();
        return p;
    }
    // A missing badge gives a null string, which compares equal to an empty one, so "no badge" is
    // checked against `QString()`.
    static QString contador(TarefasPainel* p, const QString& aba) {
        auto* l = p->findChild<QLabel*>(u"tarefas-contador-"_s + aba);
        return l ? l->text() : QString();
    }
    static QWidget* linha(TarefasPainel* p, const QString& nome) { return p->findChild<QWidget*>(nome); }
    // Names are sorted, so the tests fix which buttons a row offers and not where they stand. A
    // missing row gives an empty list, which differs from each list expected here.
    static QStringList botoes(QWidget* linha) {
        QStringList r;
        if (linha)
            for (QToolButton* b : linha->findChildren<QToolButton*>())
                if (b->objectName().startsWith(u"acao-"_s)) r << b->objectName();
        r.sort();
        return r;
    }
    static QString subtitulo(QWidget* linha) {
        auto* l = linha ? linha->findChild<RotuloLimitado*>(u"subtitulo"_s) : nullptr;
        return l ? l->textoInteiro() : QString();
    }
    static QStringList textos(QWidget* raiz, const QString& nome) {
        QStringList r;
        for (RotuloLimitado* l : raiz->findChildren<RotuloLimitado*>(nome))
            r << l->textoInteiro();
        return r;
    }
    // A failed assertion leaves this helper only, and the calling test goes on. A null root is
    // reported the same way as a missing button. `click()` does not need the button to be visible,
    // so hover buttons and rows on a tab in the background can be used directly.
    static void clicar(QWidget* raiz, const QString& nome) {
        auto* b = raiz ? raiz->findChild<QToolButton*>(nome) : nullptr;
        ASSERT_TRUE(b) << nome.toStdString();
        b->click();
        girar();
    }
    // Sends a real mouse click to the inner "linha" widget, so the row's own handling of the mouse
    // is exercised, unlike `clicar`, which triggers a button from code.
    static void tocar(QWidget* linhaSlim) {
        ASSERT_TRUE(linhaSlim);
        QWidget* l = linhaSlim->findChild<QWidget*>(u"linha"_s);
        ASSERT_TRUE(l);
        QTest::mouseClick(l, Qt::LeftButton, {}, QPoint(60, l->height() / 2));
        girar();
    }
    // Stores a background worker conversation of "c" with these messages (role, model, text).
    void conversaDoTrabalhador(const QString& id,
                               const QList<std::tuple<QString, QString, QString>>& mensagens) {
        // Parent and child are upserted, so a second call with the same id keeps one conversation
        // of each and only adds messages, which get new ids.
        Conversation pai = nova(u"c"_s);
        aguardar(servicos::db().upsertConversation(pai));
        Conversation filha = nova(id);
        filha.segundoPlano = true;
        filha.conversaPaiId = u"c"_s;
        aguardar(servicos::db().upsertConversation(filha));
        // Each message is one millisecond later than the one before it, so the stored times keep
        // the order of the list and no two in one call are equal.
        qint64 quando = relogio::agoraMs() - 10'000;
        for (const auto& [papel, modelo, texto] : mensagens) {
            ++quando;
            Message m(app_state::newId(), id, papel, {}, quando, quando);
            // A null text leaves the message without parts, which is how a test stores an answer
            // that has not said anything yet. An empty text that is not null would still add a
            // part.
            if (!texto.isNull()) m.parts = {ContentPart::text(texto)};
            m.model = modelo;
            aguardar(servicos::db().upsertMessage(m));
        }
    }
    // Saves the window once in each theme, turning the loop after each change so that the picture
    // shows the new colours. The light theme is put back because later colour checks compare with
    // it.
    void capturar(const QString& nome) {
        for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
            tema::aplicar(modo, 1.0);
            girar();
            apoio::salvarCaptura(&janela, nome + (modo == tema::Modo::escuro ? u"_escuro"_s : u"_claro"_s));
        }
        tema::aplicar(tema::Modo::claro, 1.0);
    }

    QWidget janela;
    // What the hooks were asked to do, in call order, such as "pausar ar" or "orientar ag: text".
    // Comparing the whole list also proves that nothing else was asked.
    QStringList feitas;
    bool aceitarOrientacao = true;
};

} // namespace

TEST_F(PainelDeTarefas, ARequestedTabIsOpenedAndConsumed) {
    // Asked before the panel exists, so this checks the request being read at construction, not
    // the reaction to a change.
    objetivo_conversa::pedidoDeAbaDasTarefas().pedir(u"historico"_s);
    TarefasPainel* p = painel();
    EXPECT_EQ(p->abaAtual(), u"historico"_s);
    EXPECT_EQ(p->abas()->tabText(p->abas()->currentIndex()), u"Histórico"_s);
    EXPECT_FALSE(objetivo_conversa::pedidoDeAbaDasTarefas().valor());
    // The first panel has to go, since a panel on show also follows requests and could take the
    // ones meant for the second.
    delete p;

    objetivo_conversa::pedidoDeAbaDasTarefas().pedir(u"xyz"_s);
    p = painel();
    EXPECT_EQ(p->abaAtual(), u"agora"_s);
    EXPECT_FALSE(objetivo_conversa::pedidoDeAbaDasTarefas().valor())
        << "an unknown key is consumed at start too";
    // Shown, it follows a known key and leaves any other for whoever knows it.
    objetivo_conversa::pedidoDeAbaDasTarefas().pedir(u"paralelas"_s);
    // The loop is not turned before this check: a shown panel changes tabs during the call to
    // `pedir`.
    EXPECT_EQ(p->abaAtual(), u"paralelas"_s);
    EXPECT_FALSE(objetivo_conversa::pedidoDeAbaDasTarefas().valor());
    objetivo_conversa::pedidoDeAbaDasTarefas().pedir(u"xyz"_s);
    EXPECT_EQ(p->abaAtual(), u"paralelas"_s);
    EXPECT_EQ(objetivo_conversa::pedidoDeAbaDasTarefas().valor(), u"xyz"_s);
    EXPECT_EQ(p->abas()->count(), 5);
}

TEST_F(PainelDeTarefas, TheNowBadgeCountsCurrentWorkUpToNinetyNinePlus) {
    TarefasPainel* p = painel();
    EXPECT_EQ(contador(p, u"agora"_s), QString()) << "nothing running: no badge";
    EXPECT_TRUE(p->findChild<QLabel*>(u"sem-tarefas"_s));
    // One panel goes through all three counts, so the badge is seen capped, then exact, then taken
    // away, and not merely right at creation.
    for (const auto& [n, texto] :
         QList<std::pair<int, QString>>{{150, u"99+"_s}, {99, u"99"_s}, {0, QString()}}) {
        QList<Tarefa> lista;
        for (int i = 0; i < n; ++i)
            lista << tarefa(u"t"_s + QString::number(i), models::EstadoTarefa::rodando);
        // The call replaces the whole registry. The panel redraws only afterwards, in the loop, so
        // reading the badge without `girar` would give the old count.
        servicos::tarefas().definirParaTeste(lista);
        girar();
        EXPECT_EQ(contador(p, u"agora"_s), texto) << n;
    }
    // Ended tasks count in the history, a parallel one in "Em paralelo" whatever its state.
    Tarefa paralela = tarefa(u"p"_s, models::EstadoTarefa::terminou, models::TipoTarefa::agente);
    paralela.areaParalela = true;
    paralela.areaGit = AreaGitParalela{};
    servicos::tarefas().definirParaTeste(
        {tarefa(u"h1"_s, models::EstadoTarefa::terminou), paralela,
         tarefa(u"alheia"_s, models::EstadoTarefa::rodando, models::TipoTarefa::comando, u"outra"_s)});
    girar();
    // The parallel task is counted twice, once in each tab: the history holds h1 and p, while the
    // parallel tab holds p alone. The running task of "outra" is in neither.
    EXPECT_EQ(contador(p, u"historico"_s), u"2"_s);
    EXPECT_EQ(contador(p, u"paralelas"_s), u"1"_s);
    EXPECT_EQ(contador(p, u"agora"_s), QString()) << "another conversation's task";
}

TEST_F(PainelDeTarefas, TaskRowsOfferWhatTheirKindAndStateAllow) {
    Tarefa comandoPausado = tarefa(u"cp"_s, models::EstadoTarefa::pausada);
    Tarefa agentePausado = tarefa(u"ap"_s, models::EstadoTarefa::pausada, models::TipoTarefa::agente);
    Tarefa agenteRodando = tarefa(u"ar"_s, models::EstadoTarefa::rodando, models::TipoTarefa::agente);
    Tarefa comandoRodando = tarefa(u"cr"_s, models::EstadoTarefa::rodando);
    servicos::tarefas().definirParaTeste({comandoPausado, agentePausado, agenteRodando, comandoRodando});
    TarefasPainel* p = painel();
    // A paused command offers its output and nothing else, while a paused agent can also be
    // stopped or resumed. Running, a command can be stopped but not paused.
    EXPECT_EQ(botoes(linha(p, u"tarefa-cp"_s)), QStringList{u"acao-saida"_s});
    EXPECT_EQ(botoes(linha(p, u"tarefa-ap"_s)),
              (QStringList{u"acao-parar"_s, u"acao-retomar"_s, u"acao-saida"_s}));
    EXPECT_EQ(botoes(linha(p, u"tarefa-ar"_s)),
              (QStringList{u"acao-parar"_s, u"acao-pausar"_s, u"acao-saida"_s}));
    EXPECT_EQ(botoes(linha(p, u"tarefa-cr"_s)), (QStringList{u"acao-parar"_s, u"acao-saida"_s}));
    // The hover buttons show on hover only; "Parar" always.
    auto* pausar = linha(p, u"tarefa-ar"_s)->findChild<QToolButton*>(u"acao-pausar"_s);
    EXPECT_FALSE(pausar->isVisible());
    EXPECT_TRUE(linha(p, u"tarefa-ar"_s)->findChild<QToolButton*>(u"acao-parar"_s)->isVisible());
    // No pointer really moves in the test, so the enter event is delivered by hand to the widget
    // that reacts to hovering.
    QEvent entrar(QEvent::Enter);
    QApplication::sendEvent(linha(p, u"tarefa-ar"_s)->findChild<QWidget*>(u"linha"_s), &entrar);
    EXPECT_TRUE(pausar->isVisible());
    pausar->click();
    girar();
    EXPECT_EQ(feitas, QStringList{u"pausar ar"_s});
    // Tapping a command row opens its details; opening another row closes it.
    tocar(linha(p, u"tarefa-cr"_s));
    EXPECT_EQ(p->expandida(), u"cr"_s);
    EXPECT_TRUE(linha(p, u"tarefa-cr"_s)->findChild<QWidget*>(u"detalhes"_s));
    clicar(linha(p, u"tarefa-cp"_s), u"acao-saida"_s);
    // `expandida` holds one id, so opening "cp" necessarily closes "cr"; the next check confirms
    // that the details widget went with it.
    EXPECT_EQ(p->expandida(), u"cp"_s);
    EXPECT_FALSE(linha(p, u"tarefa-cr"_s)->findChild<QWidget*>(u"detalhes"_s));
    // Tapping an agent row opens its worker; its own output button still expands it.
    tocar(linha(p, u"tarefa-ar"_s));
    EXPECT_TRUE(p->mostraAgente());
    EXPECT_TRUE(p->findChild<QWidget*>(u"painel-do-agente"_s));
}

TEST_F(PainelDeTarefas, AFailedRowReadsInTheErrorColourAndItsDetailsShowTheNewestEvents) {
    Tarefa ssh = tarefa(u"ssh"_s, models::EstadoTarefa::terminou);
    ssh.codigoDeSaida = 2;
    ssh.remota = true;
    // Set 125 seconds before the end so that the duration reads "2min 5s", as in the test of
    // `metaDaTarefa`.
    ssh.inicio = relogio::agoraMs() - 125'000;
    ssh.fim = relogio::agoraMs();
    Tarefa agente = tarefa(u"ag"_s, models::EstadoTarefa::rodando, models::TipoTarefa::agente);
    agente.tokensUsados = 900;
    agente.orcamentoTokens = 950;
    // The scope contains markup on purpose. It must reach the label as written, and the check of
    // text formats further down would fail if a label could read it as rich text.
    agente.escopo = u"src/<b>login</b>"_s;
    // Only the permissions granted are counted: two say "permitir" and one "negar", so the details
    // must show 2.
    agente.permissoesHerdadas = {
        {u"rede"_s, u"permitir"_s}, {u"escrita"_s, u"permitir"_s}, {u"shell"_s, u"negar"_s}};
    // Twenty events are more than the details show. The last eight, 13 to 20, are expected.
    for (int i = 1; i <= 20; ++i)
        agente.eventos << EventoTarefa{u"passo"_s, u"Passo "_s + QString::number(i), {}, relogio::agoraMs()};
    agente.saida = u"linha 1\nlinha 2\n"_s;
    servicos::tarefas().definirParaTeste({ssh, agente});
    TarefasPainel* p = painel();
    // Index 2 is the history tab here and in the tests below; changing the order of the tabs would
    // break them.
    p->abas()->setCurrentIndex(2);
    QWidget* falha = linha(p, u"historico-ssh"_s);
    ASSERT_TRUE(falha);
    // Only the beginning is compared, because another part follows the last separator.
    EXPECT_TRUE(subtitulo(falha).startsWith(u"falhou · 2min 5s · saída 2 · SSH · "_s))
        << subtitulo(falha).toStdString();
    EXPECT_EQ(falha->findChild<RotuloLimitado*>(u"subtitulo"_s)->property("cor").value<QColor>(),
              tema::atual().cores().erro);

    // The history tab is still in front, but the row is on "Agora"; the click made from code
    // reaches it all the same.
    clicar(linha(p, u"tarefa-ag"_s), u"acao-saida"_s);
    QWidget* detalhes = linha(p, u"tarefa-ag"_s)->findChild<QWidget*>(u"detalhes"_s);
    ASSERT_TRUE(detalhes);
    EXPECT_TRUE(textos(detalhes, u"valor"_s).contains(u"Tokens usados: 900/950"_s));
    EXPECT_TRUE(textos(detalhes, u"valor"_s).contains(u"Escopo: src/<b>login</b>"_s));
    EXPECT_TRUE(textos(detalhes, u"valor"_s).contains(u"Permissões: 2"_s));
    QStringList esperados;
    for (int i = 13; i <= 20; ++i)
        esperados << u"Passo "_s + QString::number(i);
    EXPECT_EQ(textos(detalhes, u"evento"_s), esperados) << "the 8 newest, oldest at the top";
    auto* saida = detalhes->findChild<QPlainTextEdit*>(u"saida-da-tarefa"_s);
    ASSERT_TRUE(saida);
    EXPECT_EQ(saida->toPlainText(), agente.saida);
    // A label left at Qt's automatic format would treat text such as `<b>` as rich text. Every
    // non-empty label on both tabs must therefore be explicitly plain.
    for (const char* aba : {"aba-agora", "aba-historico"})
        for (QLabel* l : p->findChild<QWidget*>(QString::fromLatin1(aba))->findChildren<QLabel*>())
            if (!l->text().isEmpty()) EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
    // A budget of zero means no limit is shown: the text becomes "900" alone, not "900/0". The row
    // is expected to stay open across the redraw.
    agente.orcamentoTokens = 0;
    servicos::tarefas().definirParaTeste({ssh, agente});
    girar();
    EXPECT_TRUE(textos(linha(p, u"tarefa-ag"_s), u"valor"_s).contains(u"Tokens usados: 900"_s));
    capturar(u"tarefas_painel_detalhes"_s);
}

TEST_F(PainelDeTarefas, GuidanceIsSentTrimmedKeptOnRefusalAndListedOnSuccess) {
    Tarefa agente = tarefa(u"ag"_s, models::EstadoTarefa::rodando, models::TipoTarefa::agente);
    servicos::tarefas().definirParaTeste({agente});
    TarefasPainel* p = painel();
    clicar(linha(p, u"tarefa-ag"_s), u"acao-saida"_s);
    clicar(linha(p, u"tarefa-ag"_s), u"orientar-trabalhador"_s);
    auto* campo = p->findChild<QPlainTextEdit*>(u"campo-orientacao"_s);
    ASSERT_TRUE(campo);
    // Spaces only: trimming leaves nothing, so the hook must not be reached and `feitas` stays
    // empty.
    campo->setPlainText(u"   "_s);
    clicar(linha(p, u"tarefa-ag"_s), u"enviar-orientacao"_s);
    EXPECT_TRUE(feitas.isEmpty()) << "blank guidance does nothing";

    aceitarOrientacao = false;
    // The field is fetched again because the panel may have replaced it while handling the click.
    campo = p->findChild<QPlainTextEdit*>(u"campo-orientacao"_s);
    campo->setPlainText(u"  use a branch nova  "_s);
    // Enter sends, as the button does.
    QTest::keyClick(campo, Qt::Key_Return);
    // The refusal comes back through a coroutine, so the test turns the loop until the notice
    // appears instead of expecting it at once.
    ASSERT_TRUE(apoio::girarAte([&] { return !AvisoNoTopo::avisosVisiveis().isEmpty(); }));
    // The worker gets the trimmed text, while the field checked below keeps the spaces: trimming
    // applies to what is sent, never to the draft.
    EXPECT_EQ(feitas, QStringList{u"orientar ag: use a branch nova"_s});
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Não foi possível orientar este trabalhador."_s});
    campo = p->findChild<QPlainTextEdit*>(u"campo-orientacao"_s);
    ASSERT_TRUE(campo) << "the field stays open";
    EXPECT_EQ(campo->toPlainText(), u"  use a branch nova  "_s);

    aceitarOrientacao = true;
    // Leaving the tab and coming back must not lose the draft. Nothing is typed again before the
    // next send, so that send proves the text survived.
    p->abas()->setCurrentIndex(1);
    p->abas()->setCurrentIndex(0);
    clicar(linha(p, u"tarefa-ag"_s), u"enviar-orientacao"_s);
    // The field disappearing is the sign of success; after a refusal it stays open for another
    // try.
    ASSERT_TRUE(apoio::girarAte([&] { return !p->findChild<QPlainTextEdit*>(u"campo-orientacao"_s); }));
    EXPECT_EQ(p->orientacao(), QString());
    EXPECT_EQ(p->expandida(), u"ag"_s);
    // The hook just answers true and adds no event, so this line does not come from the fixture.
    // It shows the guidance trimmed.
    EXPECT_TRUE(
        textos(linha(p, u"tarefa-ag"_s), u"evento"_s).contains(u"Orientação recebida · use a branch nova"_s));
}

TEST_F(PainelDeTarefas, TheWorkerPanelShowsTheWorkersOwnTranscriptAndDiary) {
    Tarefa agente = tarefa(u"ag"_s, models::EstadoTarefa::rodando, models::TipoTarefa::agente);
    agente.conversaFilhaId = u"filha"_s;
    agente.escopo = u"docs"_s;
    // Forty-five events are more than the 30 the diary lists, and the last has a type of its own.
    for (int i = 1; i <= 45; ++i)
        agente.eventos << EventoTarefa{i == 45 ? u"falha_rede"_s : u"passo"_s,
                                       u"Evento "_s + QString::number(i),
                                       {},
                                       relogio::agoraMs()};
    // The stored answer has no parts, so the worker has a conversation but no text. That must look
    // the same as one that has not answered: a spinner and the preparing notice.
    conversaDoTrabalhador(u"filha"_s, {{u"assistant"_s, QString(), QString()}});
    servicos::tarefas().definirParaTeste({agente});
    TarefasPainel* p = painel();
    p->abrirAgente(u"ag"_s);
    girar();
    QWidget* agora = p->findChild<QWidget*>(u"painel-do-agente"_s);
    ASSERT_TRUE(agora);
    EXPECT_TRUE(agora->findChild<QWidget*>(u"girador-do-agente"_s)) << "running with no text yet";
    EXPECT_TRUE(agora->findChild<QLabel*>(u"agente-preparando"_s));
    EXPECT_EQ(agora->findChild<QLabel*>(u"agente-preparando"_s)->text(),
              u"O agente está preparando o primeiro retorno."_s);
    EXPECT_EQ(agora->findChild<QLabel*>(u"contagem-de-eventos"_s)->text(), u"45 eventos"_s);
    // The parts are the kind, the state and the time since the start, which `tarefa` puts 30
    // seconds back.
    EXPECT_EQ(agora->findChild<RotuloLimitado*>(u"subtitulo-do-agente"_s)->textoInteiro(),
              u"Agente auxiliar · rodando · 30s"_s)
        << "no model: no model part";
    auto* diario = agora->findChild<QWidget*>(u"diario-do-agente"_s);
    ASSERT_TRUE(diario);
    auto* cabeca = diario->findChild<QToolButton*>(u"cabeca"_s);
    EXPECT_EQ(cabeca->text(), u"Diário do agente · 45"_s);
    EXPECT_FALSE(diario->findChild<QWidget*>(u"corpo"_s)) << "closed at first";
    cabeca->click();
    girar();
    // Opening the diary redraws it, so the widget is looked up again before its lines are read.
    diario = p->findChild<QWidget*>(u"diario-do-agente"_s);
    const QStringList linhas = textos(diario, u"evento"_s);
    // The 30 newest of 45 are 45 down to 16. The newest is at the top here, the reverse of the
    // details of a row, where the oldest shown comes first.
    ASSERT_EQ(linhas.size(), 30);
    EXPECT_EQ(linhas.first(), u"Evento 45"_s);
    EXPECT_EQ(linhas.last(), u"Evento 16"_s);

    // The worker's messages with text, from its own conversation in the database.
    conversaDoTrabalhador(
        u"filha"_s, {{u"user"_s, QString(), u"Vá por <b>aqui</b>"_s},
                     {u"assistant"_s, QString(), u"Entendido."_s},
                     {u"assistant"_s, u"modelo-x"_s, u"**Pronto.** Veja `docs.md`:\n\n- um\n- dois"_s}});
    // The messages are already stored at this point; setting the changed task afterwards gives the
    // panel something to react to. The transcript is read asynchronously, hence the wait. Three
    // are expected, as the earlier answer without text is not shown.
    agente.eventos << EventoTarefa{u"passo"_s, u"Mais um"_s, {}, relogio::agoraMs()};
    servicos::tarefas().definirParaTeste({agente});
    ASSERT_TRUE(
        apoio::girarAte([&] { return p->findChildren<QWidget*>(u"mensagem-do-agente"_s).size() == 3; }));
    QStringList autores;
    for (QLabel* l : p->findChildren<QLabel*>(u"autor-do-agente"_s))
        autores << l->text();
    // The author depends on role and model: a user message is guidance, an assistant message shows
    // its model, and without a model it reads "Agente".
    EXPECT_EQ(autores, (QStringList{u"Orientação"_s, u"Agente"_s, u"modelo-x"_s}));
    // The person's guidance as written; the agent's markdown drawn, not shown as marks.
    const QList<QWidget*> mensagens = p->findChildren<QWidget*>(u"mensagem-do-agente"_s);
    // Messages share one object name but not one class, so the casts tell how each is drawn: a
    // plain label for the guidance, a markdown view for the agent's answer.
    auto* orientacao = qobject_cast<QLabel*>(mensagens[0]);
    ASSERT_TRUE(orientacao);
    EXPECT_EQ(orientacao->textFormat(), Qt::PlainText);
    auto* desenhada = qobject_cast<markdown::VistaMarkdown*>(mensagens[2]);
    ASSERT_TRUE(desenhada);
    EXPECT_EQ(desenhada->textoSimples().contains(u"**"_s), false) << desenhada->textoSimples().toStdString();
    EXPECT_TRUE(desenhada->textoSimples().contains(u"Pronto."_s));
    EXPECT_TRUE(desenhada->textoSimples().contains(u"dois"_s));
    // The worker is still running, but it has text now, and that alone ends the spinner.
    EXPECT_FALSE(p->findChild<QWidget*>(u"girador-do-agente"_s));
    capturar(u"tarefas_painel_trabalhador"_s);

    // A paused worker: no spinner; back closes the panel.
    clicar(p, u"voltar-lista-agentes"_s);
    EXPECT_FALSE(p->findChild<QWidget*>(u"painel-do-agente"_s));
    EXPECT_TRUE(linha(p, u"tarefa-ag"_s));
}

TEST_F(PainelDeTarefas, AWorkerOfAnotherConversationLoadsNothing) {
    Tarefa agente = tarefa(u"ag"_s, models::EstadoTarefa::pausada, models::TipoTarefa::agente);
    agente.conversaFilhaId = u"filha"_s;
    // The stored worker conversation belongs to another parent.
    Conversation filha = nova(u"filha"_s);
    filha.segundoPlano = true;
    // The task belongs to "c" and names this conversation as its worker's, but the stored parent
    // is "outra". The link has to hold from both sides before a message is shown.
    filha.conversaPaiId = u"outra"_s;
    aguardar(servicos::db().upsertConversation(filha));
    Message m(u"m1"_s, u"filha"_s, u"assistant"_s, {ContentPart::text(u"segredo"_s)}, 1, 1);
    aguardar(servicos::db().upsertMessage(m));
    servicos::tarefas().definirParaTeste({agente});
    TarefasPainel* p = painel();
    p->abrirAgente(u"ag"_s);
    // There is no event to wait for when nothing should load, so the loop is given many turns in
    // which a wrong load would have time to appear.
    girar(60);
    EXPECT_TRUE(p->findChild<QLabel*>(u"agente-preparando"_s));
    EXPECT_TRUE(p->findChildren<QLabel*>(u"mensagem-do-agente"_s).isEmpty());
    EXPECT_FALSE(p->findChild<QWidget*>(u"girador-do-agente"_s)) << "paused: no spinner";
    // The task gone, "Agora" lists again.
    servicos::tarefas().definirParaTeste({});
    girar();
    // The open worker cannot outlast its task: once the registry no longer holds it, the panel
    // leaves the worker view by itself.
    EXPECT_FALSE(p->mostraAgente());
    EXPECT_TRUE(p->findChild<QLabel*>(u"sem-tarefas"_s));
}

TEST_F(PainelDeTarefas, TheTeamCardCountsFrontsAndOpensTheirWorkers) {
    Tarefa trabalhador = tarefa(u"w1"_s, models::EstadoTarefa::rodando, models::TipoTarefa::agente);
    // Only w1 is registered. The worker named by front f1, "fantasma", is not, so that front has
    // an id that leads nowhere, while f3 and f4 have none.
    servicos::tarefas().definirParaTeste({trabalhador});
    QList<FrenteAgente> frentes = {
        FrenteAgente({}, u"f1"_s, 0, {u"src/a"_s, u"src/b"_s, u"src/c"_s}, {}, u"Frente 1"_s,
                     EstadoFrenteAgente::concluida, u"ok"_s, u"fantasma"_s),
        FrenteAgente({}, u"f2"_s, 0, {u"docs"_s}, {}, u"Frente 2"_s, EstadoFrenteAgente::rodando, {},
                     u"w1"_s),
        FrenteAgente({}, u"f3"_s, 0, {u"testes"_s}, {}, u"Frente 3"_s, EstadoFrenteAgente::pausada),
        FrenteAgente({}, u"f4"_s, 0, {u"ci"_s}, {}, u"Frente 4"_s, EstadoFrenteAgente::falhou)};
    QList<MensagemEquipeAgentes> mensagens;
    // The number is also the moment of the message, so "Nota 30" is the newest.
    for (int i = 1; i <= 30; ++i)
        mensagens << MensagemEquipeAgentes(u"f1"_s, u"coordenador"_s, u"Nota "_s + QString::number(i),
                                           TipoMensagemEquipe::progresso, i);
    aguardar(
        servicos::coordenadorEquipes().adicionar(PlanoEquipeAgentes(u"c"_s, frentes, u"e1"_s, mensagens)));
    TarefasPainel* p = painel();
    QWidget* equipe = p->findChild<QWidget*>(u"cartao-equipe"_s);
    ASSERT_TRUE(equipe);
    // One front in four is concluded, so the bar stands at 25. The failed front is final but does
    // not count as done.
    EXPECT_EQ(equipe->findChild<QLabel*>(u"equipe-contagem"_s)->text(), u"1/4"_s);
    EXPECT_EQ(equipe->findChild<QProgressBar*>(u"equipe-barra"_s)->value(), 25);
    EXPECT_FALSE(equipe->findChild<QWidget*>(u"sintese-da-equipe"_s)) << "a paused front: not finished";
    auto* cabeca =
        equipe->findChild<QWidget*>(u"mensagens-da-equipe"_s)->findChild<QToolButton*>(u"cabeca"_s);
    EXPECT_EQ(cabeca->text(), u"Mensagens da equipe · 30"_s);
    cabeca->click();
    girar();
    const QStringList notas =
        textos(p->findChild<QWidget*>(u"mensagens-da-equipe"_s), u"mensagem-da-equipe"_s);
    // The 12 newest of 30 are 30 down to 19, newest first, while the heading keeps the full count.
    ASSERT_EQ(notas.size(), 12);
    EXPECT_EQ(notas.first(), u"f1 → coordenador · Nota 30"_s);
    EXPECT_EQ(notas.last(), u"f1 → coordenador · Nota 19"_s);
    capturar(u"tarefas_painel_equipe"_s);

    // A front without a worker and one whose worker is gone do nothing; a live one opens it.
    QTest::mouseClick(p->findChild<QWidget*>(u"frente-f3"_s), Qt::LeftButton);
    QTest::mouseClick(p->findChild<QWidget*>(u"frente-f1"_s), Qt::LeftButton);
    girar();
    // Both clicks left the list in place: a front opens a worker only when its id is found among
    // the tasks.
    EXPECT_FALSE(p->mostraAgente());
    QTest::mouseClick(p->findChild<QWidget*>(u"frente-f2"_s), Qt::LeftButton);
    girar();
    EXPECT_TRUE(p->mostraAgente());
    EXPECT_EQ(p->agenteAberto(), u"w1"_s);

    // Every front final: the synthesis shows.
    for (FrenteAgente& f : frentes)
        if (f.estado == EstadoFrenteAgente::pausada || f.estado == EstadoFrenteAgente::rodando)
            f.estado = f.estado == EstadoFrenteAgente::pausada ? EstadoFrenteAgente::cancelada
                                                               : EstadoFrenteAgente::concluida;
    // The team again, its fronts final: with its file gone, a load leaves the coordinator empty.
    QFile::remove(servicos::coordenadorEquipes().arquivoParaTeste());
    // Loading comes before adding, so the coordinator starts empty and the same team id is not
    // there twice.
    aguardar(servicos::coordenadorEquipes().carregar());
    aguardar(
        servicos::coordenadorEquipes().adicionar(PlanoEquipeAgentes(u"c"_s, frentes, u"e1"_s, mensagens)));
    // The worker opened from front f2 is still in view; closing it brings back the list where the
    // team card is drawn.
    p->fecharAgente();
    girar();
    EXPECT_TRUE(p->findChild<QWidget*>(u"sintese-da-equipe"_s));
}

TEST_F(PainelDeTarefas, TheHistoryListsNewestFirstAndClearsOnlyEndedCommands) {
    const QDateTime dia(QDate(2026, 12, 31), QTime(0, 0));
    // Gives the moment h hours and m minutes after midnight in milliseconds, so the rows can be
    // ordered by readable clock times.
    const auto as = [&](int h, int m) { return dia.addSecs(h * 3600 + m * 60).toMSecsSinceEpoch(); };
    Tarefa terminada = tarefa(u"cmd"_s, models::EstadoTarefa::terminou);
    terminada.inicio = as(10, 0);
    terminada.fim = as(10, 7);
    Tarefa agente = tarefa(u"ag"_s, models::EstadoTarefa::parada, models::TipoTarefa::agente);
    agente.inicio = as(8, 0);
    agente.fim = as(8, 1);
    // Belongs to "c2", so this panel neither lists nor counts it. It is there to show later that
    // clearing leaves it alone.
    Tarefa deOutra = tarefa(u"outra"_s, models::EstadoTarefa::terminou, models::TipoTarefa::comando, u"c2"_s);
    Message pedido(u"u1"_s, u"c"_s, u"user"_s, {ContentPart::text(u"Arrume"_s)}, as(9, 40), as(9, 40));
    // Created at 9:45 and updated at 9:50. It has actions but no record, so it can reach the
    // history only as a synthetic execution.
    Message legada(u"r0"_s, u"c"_s, u"assistant"_s, {}, as(9, 45), as(9, 50));
    legada.acoes = {acaoDoPainel(u"ler"_s, true)};
    QList<Message> mensagens = {pedido, legada, execucaoDoPainel(u"e1"_s, u"c"_s, u"concluida"_s, as(10, 5))};

    // Only executions: no clearing.
    servicos::tarefas().definirParaTeste({});
    objetivo_conversa::pedidoDeAbaDasTarefas().pedir(u"historico"_s);
    TarefasPainel* p = painel(u"c"_s, false, [&] { return std::optional(mensagens); });
    // Clearing acts on tasks, and executions come from messages, so with executions alone the
    // button has nothing to clear and is not offered.
    EXPECT_FALSE(p->findChild<QToolButton*>(u"limpar-terminadas"_s));
    EXPECT_TRUE(linha(p, u"tarefa-principal-e1"_s));

    servicos::tarefas().definirParaTeste({terminada, agente, deOutra});
    girar();
    // The rows from the top of the list down.
    QList<QWidget*> linhas;
    QWidget* historico = p->findChild<QWidget*>(u"aba-historico"_s);
    for (QWidget* w : historico->findChildren<QWidget*>())
        if (w->objectName().startsWith(u"historico-"_s) || w->objectName().startsWith(u"tarefa-principal-"_s))
            linhas << w;
    // `findChildren` follows the widget tree, not the screen. Positions are mapped to the history
    // tab because rows may have different parents, whose own coordinates could not be compared.
    std::sort(linhas.begin(), linhas.end(), [historico](QWidget* a, QWidget* b) {
        return a->mapTo(historico, QPoint(0, 0)).y() < b->mapTo(historico, QPoint(0, 0)).y();
    });
    QStringList ordem;
    for (QWidget* w : linhas)
        ordem << w->objectName();
    // Tasks and executions are merged into one order by their last moment: the command ended at
    // 10:07, e1 was updated at 10:05, r0 at 9:50, and the agent ended at 8:01.
    EXPECT_EQ(ordem, (QStringList{u"historico-cmd"_s, u"tarefa-principal-e1"_s,
                                  u"tarefa-principal-r0-indice-legado"_s, u"historico-ag"_s}));
    EXPECT_EQ(contador(p, u"historico"_s), u"4"_s);
    capturar(u"tarefas_painel_historico"_s);

    // Tapping the ended agent opens its worker on "Agora".
    tocar(linha(p, u"historico-ag"_s));
    EXPECT_TRUE(p->mostraAgente());
    EXPECT_EQ(p->abaAtual(), u"agora"_s);
    // Opening the worker moved the panel to "Agora", so the view is closed and the history chosen
    // again before clearing.
    p->fecharAgente();
    p->abas()->setCurrentIndex(2);

    clicar(p, u"limpar-terminadas"_s);
    QStringList restantes;
    for (const Tarefa& t : servicos::tarefas().tudo())
        restantes << t.id;
    // The agent has ended too, but clearing takes only commands, so its row and its worker remain
    // reachable.
    EXPECT_EQ(restantes, (QStringList{u"ag"_s, u"outra"_s}))
        << "this conversation's ended commands go; the agent and another conversation's stay";
    EXPECT_TRUE(linha(p, u"historico-ag"_s));
    EXPECT_FALSE(linha(p, u"historico-cmd"_s));
    // Every conversation's panel clears every conversation's.
    TarefasPainel* todas = painel(QString(), true);
    // Two panels now share the window, so clicks and lookups start from `todas`; a search from the
    // window could find the button of the other.
    todas->abas()->setCurrentIndex(2);
    clicar(todas, u"limpar-terminadas"_s);
    restantes.clear();
    for (const Tarefa& t : servicos::tarefas().tudo())
        restantes << t.id;
    // The command of "c2" goes as well. The agent stays even here, since the wider form changes
    // which conversations are cleared and not which kinds.
    EXPECT_EQ(restantes, QStringList{u"ag"_s});
}

TEST_F(PainelDeTarefas, AnInterruptedExecutionReadsInAmberAndExpandsItsLines) {
    // The stage says "executando" but the answer is completed, so the record is not alive and
    // belongs in the history as interrupted.
    Message parou = execucaoDoPainel(u"e1"_s, u"c"_s, u"executando"_s, relogio::agoraMs());
    parou.execucao->definir("ponto_seguro", "passo 3");
    parou.execucao->definir("pendencias", Json::array({"rodar testes", "revisar"}));
    QList<Message> mensagens = {parou};
    TarefasPainel* p = painel(u"c"_s, false, [&] { return std::optional(mensagens); });
    p->abas()->setCurrentIndex(2);
    QWidget* l = linha(p, u"tarefa-principal-e1"_s);
    ASSERT_TRUE(l);
    EXPECT_TRUE(subtitulo(l).startsWith(u"Parou antes de terminar · "_s)) << subtitulo(l).toStdString();
    EXPECT_EQ(l->findChild<RotuloLimitado*>(u"subtitulo"_s)->property("cor").value<QColor>(),
              QColor(0xB4, 0x53, 0x09));
    // The stage stays as it was; this flag alone changes the text from stopped to ready to resume.
    mensagens[0].execucao->definir("retomada_disponivel", true);
    mensagens[0].updatedAt += 1;
    mensagens[0].execucao->definir("atualizada_em", relogio::agoraMs() + 1);
    // The source captures `mensagens` by reference, so the edits above are already visible to it.
    // The signal tells the panel to read it again.
    Q_EMIT servicos::conversaAberta().mudou();
    girar();
    l = linha(p, u"tarefa-principal-e1"_s);
    EXPECT_TRUE(subtitulo(l).startsWith(u"Execução pronta para retomar · "_s));
    tocar(l);
    // The key has the prefix "execucao-", unlike the bare id used for tasks, so a task and an
    // execution with the same id cannot open each other's details.
    EXPECT_EQ(p->expandida(), u"execucao-e1"_s);
    // Streaming again: it is current, in "Agora" and no longer in the history.
    mensagens[0].status = u"streaming"_s;
    Q_EMIT servicos::conversaAberta().mudou();
    girar();
    EXPECT_TRUE(p->findChild<QWidget*>(u"aba-agora"_s)->findChild<QWidget*>(u"tarefa-principal-e1"_s));
    EXPECT_FALSE(p->findChild<QWidget*>(u"aba-historico"_s)->findChild<QWidget*>(u"tarefa-principal-e1"_s));
    EXPECT_EQ(contador(p, u"agora"_s), u"1"_s);
}

TEST_F(PainelDeTarefas, FailuresStayUnseenForTwoHoursUntilAConversationPanelShowsThem) {
    Tarefa limite = tarefa(u"limite"_s, models::EstadoTarefa::falhou);
    // Two hours are 7,200,000 ms. This failure sits on the limit and the next one, at 7,201,000, a
    // second beyond it.
    limite.fim = relogio::agoraMs() - 7'200'000;
    Tarefa velha = tarefa(u"velha"_s, models::EstadoTarefa::terminou);
    velha.codigoDeSaida = 1;
    velha.fim = relogio::agoraMs() - 7'201'000;
    Tarefa boa = tarefa(u"boa"_s, models::EstadoTarefa::terminou);
    boa.codigoDeSaida = 0;
    Tarefa alheia = tarefa(u"alheia"_s, models::EstadoTarefa::falhou, models::TipoTarefa::comando, u"c2"_s);
    servicos::tarefas().definirParaTeste({limite, velha, boa, alheia});
    // Only "limite" counts: "velha" is too old, "boa" ended with code 0, and "alheia" belongs to
    // "c2".
    EXPECT_EQ(servicos_ui::falhasRecentes().naoVistas(u"c"_s), 1) << "exactly two hours is still recent";

    // The all-conversations form marks nothing.
    TarefasPainel* todas = painel(QString(), true);
    girar();
    EXPECT_EQ(servicos_ui::falhasRecentes().naoVistas(u"c"_s), 1);
    EXPECT_EQ(servicos_ui::falhasRecentes().naoVistas(u"c2"_s), 1);
    // Removed before the next step so that the marks checked there can come only from the
    // conversation's own panel.
    delete todas;

    // The spy is attached before the panel is made, so it would also catch a signal sent during
    // construction.
    QSignalSpy mudou(&servicos_ui::falhasRecentes(), &FalhasRecentes::mudou);
    TarefasPainel* p = painel();
    ASSERT_TRUE(apoio::girarAte([] { return servicos_ui::falhasRecentes().naoVistas(u"c"_s) == 0; }));
    EXPECT_EQ(servicos_ui::falhasRecentes().naoVistas(u"c2"_s), 1) << "another conversation's failure";
    // A single signal for the whole mark: seeing failures must not announce a change again at each
    // redraw.
    EXPECT_EQ(mudou.count(), 1);
    // A new failure while the panel is open is seen after its next redraw.
    Tarefa nova = tarefa(u"nova"_s, models::EstadoTarefa::falhou);
    servicos::tarefas().definirParaTeste({limite, velha, boa, alheia, nova});
    // Read before the loop turns, while the panel has not redrawn yet. Being open does not count
    // as having shown the failure; the check after `girar` does.
    EXPECT_EQ(servicos_ui::falhasRecentes().naoVistas(u"c"_s), 1);
    girar();
    EXPECT_EQ(servicos_ui::falhasRecentes().naoVistas(u"c"_s), 0);
    // Hidden, it marks nothing.
    p->hide();
    Tarefa escondida = tarefa(u"escondida"_s, models::EstadoTarefa::falhou);
    servicos::tarefas().definirParaTeste({limite, velha, boa, alheia, nova, escondida});
    girar();
    // The list changed and the loop turned, but a hidden panel has shown nothing to anyone, so the
    // new failure stays unseen.
    EXPECT_EQ(servicos_ui::falhasRecentes().naoVistas(u"c"_s), 1);
    // A blank conversation id is ignored; it must not mark the failures of every conversation.
    servicos_ui::falhasRecentes().marcarVistas(u"  "_s);
    EXPECT_EQ(servicos_ui::falhasRecentes().naoVistas(u"c"_s), 1);
}

TEST_F(PainelDeTarefas, ATasksNoticeWithoutAConversationOpensEveryConversationsPanel) {
    // As the program wires it at start.
    telas_por_link::ligarDestinos();
    servicos::tarefas().definirParaTeste(
        {tarefa(u"a"_s, models::EstadoTarefa::rodando),
         tarefa(u"b"_s, models::EstadoTarefa::rodando, models::TipoTarefa::comando, u"c2"_s)});
    // Once it is in the layout the navigator belongs to the window, so `TearDown` deletes it
    // together with the panel it opened.
    auto* nav = new Navegador;
    janela.layout()->addWidget(nav);
    girar();
    // The conversation is left unset, which is what selects the form for every conversation; the
    // kind and the tab are the only things given.
    DestinoDoAviso d;
    d.tipo = TipoDeDestino::tarefas;
    d.aba = u"historico"_s;
    aguardar(destino_do_aviso::abrirDestinoDoAviso(nav, d));
    girar();
    auto* p = nav->findChild<TarefasPainel*>();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->todas());
    EXPECT_EQ(p->abaAtual(), u"historico"_s);
    p->abas()->setCurrentIndex(0);
    EXPECT_TRUE(linha(p, u"tarefa-a"_s));
    EXPECT_TRUE(linha(p, u"tarefa-b"_s));
    // The two running tasks belong to different conversations, so a count of 2 proves that no
    // filter by conversation is applied.
    EXPECT_EQ(contador(p, u"agora"_s), u"2"_s);
    capturar(u"tarefas_painel_todas"_s);
    // The destinations are shared by the process. They are emptied so that the wiring made at the
    // start of this test does not remain for the ones after it.
    servicos_ui::destinoDosAvisos() = ServicosDoDestino();
}

// ---- Measures of the interface thread (run alone: the suite's name ends in "SemTravar")

namespace {

class PainelDeTarefasSemTravar : public PainelDeTarefas {
protected:
    // A panel opened and closed once with one task first: the first widgets of each kind this
    // process makes pay the font database's loading and the style's and icons' first costs,
    // which the running program paid long before; what is measured is what the tasks cost.
    void SetUp() override {
        PainelDeTarefas::SetUp();
        servicos::tarefas().definirParaTeste({tarefa(u"aquecer"_s, models::EstadoTarefa::terminou)});
        auto* p = new TarefasPainel(u"c"_s, nullptr, {}, false, {});
        janela.layout()->addWidget(p);
        // Visits each tab, with a few turns on each, so widgets that are made only when a tab is
        // opened are made here, outside the measurement.
        for (int aba = 0; aba < p->abas()->count(); ++aba) {
            p->abas()->setCurrentIndex(aba);
            girar(5);
        }
        delete p;
        girar();
        // The measured run starts with no panel and no tasks, so what it pays for is its own list.
        servicos::tarefas().definirParaTeste({});
    }
    // 500 ended commands of "c" (newest last), each with a few events and some output.
    QList<Tarefa> historicas(int n, const QString& conversa = u"c"_s) const {
        // Task i begins n − i minutes before now: of 500, h0 began 500 minutes ago and h499 one
        // minute ago. Every seventh, starting with h0, is a failure, which makes 72 of 500. The
        // product is computed in `int`, which overflows above n = 35,791.
        QList<Tarefa> r;
        for (int i = 0; i < n; ++i) {
            Tarefa t = tarefa(u"h"_s + QString::number(i),
                              i % 7 == 0 ? models::EstadoTarefa::falhou : models::EstadoTarefa::terminou,
                              models::TipoTarefa::comando, conversa);
            t.inicio = relogio::agoraMs() - (n - i) * 60'000;
            t.fim = t.inicio + 30'000;
            t.saida = u"linha de saída\n"_s.repeated(20);
            for (int k = 0; k < 5; ++k)
                t.eventos << EventoTarefa{u"saida"_s, u"Saída"_s, QString::number(k), t.inicio + k};
            r << t;
        }
        return r;
    }
    // The longest hold while `passo` runs and the loop then turns `voltas` times.
    template <typename F> qint64 retencao(F&& passo, QString& resumo, int voltas = 40) {
        // The watch starts before the step and ends after the turns of the loop. A redraw that is
        // merely queued by the step would otherwise escape the measurement. `resumo` is
        // overwritten at each call and describes the latest one.
        apoio::VigiaDaInterface vigia;
        passo();
        girar(voltas);
        resumo = vigia.resumo();
        return vigia.maiorRetencaoMs();
    }
};

} // namespace

TEST_F(PainelDeTarefasSemTravar, AHistoryOfFiveHundredTasksOpensChangesSwitchesAndScrolls) {
    QList<Tarefa> todas = historicas(500);
    // Appended after the 500 ended tasks, so it is at index 500, which the changes below use.
    todas << tarefa(u"viva"_s, models::EstadoTarefa::rodando);
    servicos::tarefas().definirParaTeste(todas);
    QString resumo;
    TarefasPainel* p = nullptr;
    const qint64 abrir = retencao(
        [&] {
            p = new TarefasPainel(u"c"_s, nullptr, {}, false, {});
            janela.layout()->addWidget(p);
        },
        resumo);
    // The figure is recorded in the test report whether or not the limit holds, so a slow drift
    // can be seen before it fails.
    RecordProperty("abrir_ms", int(abrir));
    EXPECT_LE(abrir, apoio::VigiaDaInterface::kRetencaoAceitaMs) << resumo.toStdString();
    EXPECT_TRUE(linha(p, u"tarefa-viva"_s));
    EXPECT_EQ(contador(p, u"historico"_s), u"99+"_s);

    // Five changes to the task list, one after another.
    qint64 mudancas = 0;
    for (int i = 0; i < 5; ++i) {
        // Both the events and the output grow at each pass, so no pass sets a list equal to the
        // previous one.
        todas[500].eventos << EventoTarefa{u"saida"_s, u"Saída"_s, QString::number(i), relogio::agoraMs()};
        todas[500].saida += u"mais\n"_s;
        // The worst of the five is kept: one long hold is felt even when the others are short, and
        // an average would hide it.
        mudancas = std::max(mudancas, retencao([&] { servicos::tarefas().definirParaTeste(todas); }, resumo));
    }
    RecordProperty("mudancas_ms", int(mudancas));
    EXPECT_LE(mudancas, apoio::VigiaDaInterface::kRetencaoAceitaMs) << resumo.toStdString();

    const qint64 trocar = retencao([&] { p->abas()->setCurrentIndex(2); }, resumo);
    RecordProperty("historico_ms", int(trocar));
    EXPECT_LE(trocar, apoio::VigiaDaInterface::kRetencaoAceitaMs) << resumo.toStdString();
    // Newest first.
    EXPECT_TRUE(p->findChild<QWidget*>(u"aba-historico"_s)->findChild<QWidget*>(u"historico-h499"_s));
    // The tab widget is itself the scroll area, so its scroll bar is reached without looking for
    // an inner view.
    auto* rolagem = p->findChild<QAbstractScrollArea*>(u"aba-historico"_s);
    ASSERT_TRUE(rolagem);
    qint64 rolar = 0;
    // Ten steps of one page each, measured separately with 10 turns instead of 40; the longest
    // hold of a single step is what counts.
    for (int i = 0; i < 10; ++i)
        rolar = std::max(rolar, retencao(
                                    [&] {
                                        QScrollBar* barra = rolagem->verticalScrollBar();
                                        barra->setValue(barra->value() + barra->pageStep());
                                    },
                                    resumo, 10));
    RecordProperty("rolar_ms", int(rolar));
    EXPECT_LE(rolar, apoio::VigiaDaInterface::kRetencaoAceitaMs) << resumo.toStdString();
    // Far down, older rows are there.
    const qint64 fim = retencao(
        [&] { rolagem->verticalScrollBar()->setValue(rolagem->verticalScrollBar()->maximum()); }, resumo);
    EXPECT_LE(fim, apoio::VigiaDaInterface::kRetencaoAceitaMs) << resumo.toStdString();
    // h0 is the oldest task, so finding it shows that jumping to the end brings in the last rows,
    // within the same limit as the other steps.
    EXPECT_TRUE(p->findChild<QWidget*>(u"historico-h0"_s));
}

TEST_F(PainelDeTarefasSemTravar, EveryConversationsHistoryOfFiveHundredTasksAndExecutions) {
    QList<Tarefa> todas;
    for (int c = 0; c < 10; ++c)
        todas << historicas(50, u"c"_s + QString::number(c));
    // `historicas` numbers from h0 in each call, so the ten lists repeat the same ids. They are
    // renumbered t0 to t499 because the panel finds and names rows by id.
    for (int i = 0; i < todas.size(); ++i)
        todas[i].id = u"t"_s + QString::number(i);
    servicos::tarefas().definirParaTeste(todas);
    QList<Message> mensagens;
    // Twenty executions for each of the ten conversations, each a second older than the one
    // before, so e0 is the newest.
    for (int i = 0; i < 200; ++i)
        mensagens << execucaoDoPainel(u"e"_s + QString::number(i), u"c"_s + QString::number(i % 10),
                                      u"concluida"_s, relogio::agoraMs() - i * 1000);
    // Asked before the panel is made, so the opening measured below includes building the history
    // and not just the lighter "Agora" tab.
    objetivo_conversa::pedidoDeAbaDasTarefas().pedir(u"historico"_s);
    QString resumo;
    TarefasPainel* p = nullptr;
    const qint64 abrir = retencao(
        [&] {
            p = new TarefasPainel(QString(), nullptr, {}, true, [&] { return std::optional(mensagens); });
            janela.layout()->addWidget(p);
        },
        resumo);
    RecordProperty("abrir_ms", int(abrir));
    EXPECT_LE(abrir, apoio::VigiaDaInterface::kRetencaoAceitaMs) << resumo.toStdString();
    EXPECT_EQ(p->abaAtual(), u"historico"_s);
    // The newest execution has to be there right after opening, without scrolling, among tasks and
    // executions from every conversation.
    EXPECT_TRUE(p->findChild<QWidget*>(u"tarefa-principal-e0"_s));
}
