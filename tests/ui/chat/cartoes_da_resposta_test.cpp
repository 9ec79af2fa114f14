// The cards under an answer on screen: the task card's header following a changing record,
// its summary, sections, questions and buttons; the edits card's title, totals, listing and
// inline review; the action rows, change badges and coloured diffs; the tools card and the
// animated count of its running rows.

#include "ui/chat/cartoes_da_resposta.h"

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "main/objetos_da_janela.h"
#include "ui/base/animacao.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/tema.h"
#include "ui/chat/sanfona_de_acoes.h"
#include "ui/tarefas/icone_atividade.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGraphicsEffect>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// Builds an action labelled with the tool name plus " rótulo". The texts stay empty unless given,
// and an action with none of them makes a row that cannot be expanded.
AcaoDaIa acao(const QString& ferramenta, bool ok = true, const QString& detalhe = {},
              const QString& diferenca = {}, const QString& diff = {}, const QString& saida = {}) {
    AcaoDaIa::Campos c;
    c.ferramenta = ferramenta;
    c.rotulo = ferramenta + u" rótulo"_s;
    c.ok = ok;
    c.detalhe = detalhe;
    c.diferenca = diferenca;
    c.diff = diff;
    c.saida = saida;
    return AcaoDaIa(c);
}

// The badge text and the diff are independent here: a test can ask for "+10 -0" while the diff
// stays one line out and one line in.
AcaoDaIa edicao(const QString& caminho, const QString& diferenca = u"+1 -0"_s, bool ok = true) {
    return acao(u"editar_arquivo"_s, ok, caminho, diferenca, u"@@ -1 +1 @@\n-a\n+b\n"_s);
}

// A record with just a stage and a request, written by key. The request matters when there is
// nothing to count, since it then becomes the card's summary.
ExecucaoDaTarefa registro(const QString& etapa, const QString& pedido = u"Arrumar o login"_s) {
    ExecucaoDaTarefa e;
    e.definir("etapa", json::js(etapa));
    e.definir("pedido", json::js(pedido));
    return e;
}

// Holds what the proof's summary shows: one persisted file and two checks give "1 arquivo
// persistido · 2 verificações aprovadas". The two confirmed actions do not appear in that text.
ComprovanteDaTarefa comprovanteValido() {
    ComprovanteDaTarefa p;
    p.estado = u"concluida"_s;
    p.tipo = u"alteracao_codigo"_s;
    p.persistenciaConfirmada = true;
    p.acoesConfirmadas = 2;
    p.arquivosPersistidos = {u"src/a.c"_s};
    p.verificacoes = {u"ctest"_s, u"lint"_s};
    return p;
}

// Several short passes instead of one, so an event posted while another is handled gets its turn
// too. Each is limited to 5 ms, so this does not wait for animations or coroutines;
// apoio::girarAte does that.
void girar() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class CartoesNaTela : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::refazerObjetosDaJanela();
        // The question and the two page openers are replaceable functions shared by the whole
        // program, so the installed ones are copied before a test can swap them.
        padrao = cartoes_da_resposta::perguntar();
        lumora = cartoes_da_resposta::testarNoLumora();
        navegador = cartoes_da_resposta::testarNoNavegador();
    }
    // Replacements often capture a test's locals by reference. Left in place, they would have a
    // later test write into variables that no longer exist, so the saved functions go back first;
    // notices and window objects are shared as well and are cleared after them.
    void TearDown() override {
        cartoes_da_resposta::perguntar() = padrao;
        cartoes_da_resposta::testarNoLumora() = lumora;
        cartoes_da_resposta::testarNoNavegador() = navegador;
        AvisoNoTopo::esconderAvisos();
        apoio::refazerObjetosDaJanela();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // The functions found at SetUp, kept only to be put back by TearDown.
    cartoes_da_resposta::Pergunta padrao;
    std::function<QCoro::Task<>(QWidget*, QString, QString)> lumora;
    std::function<QCoro::Task<>(QWidget*, QString)> navegador;
};

// Each card built from this shares the key m1#tarefa, so within one test a later card opens the
// way an earlier one was left. transmitindo says whether the answer is still streaming, which
// changes how a working stage is shown.
EntradasDoCartaoDeTarefa tarefa(ExecucaoDaTarefa e, QList<AcaoDaIa> acoes = {}, bool transmitindo = false) {
    EntradasDoCartaoDeTarefa t;
    t.execucao = std::move(e);
    t.acoes = std::move(acoes);
    t.chave = u"m1#tarefa"_s;
    t.transmitindo = transmitindo;
    return t;
}

// isVisibleTo asks whether a button would show if w were shown, so this works for cards that were
// not put on screen.
QStringList nomesDosBotoes(QWidget* w) {
    QStringList r;
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->isVisibleTo(w)) r << b->objectName();
    return r;
}

} // namespace

TEST(EstadoDasSanfonas, KeepsAtMost4000KeysAndReSettingMakesAKeyTheNewest) {
    EstadoDasSanfonas s;
    // aberta returns an optional. EXPECT_FALSE on it means that no value is stored, while
    // EXPECT_EQ with false means stored as closed. A null key is not stored at all.
    s.definir(QString(), true);
    EXPECT_FALSE(s.aberta(QString()));
    // Fills the table exactly to its limit with k0 to k3999, the even ones open and the odd ones
    // closed.
    for (int i = 0; i < 4000; ++i)
        s.definir(u"k"_s + QString::number(i), i % 2 == 0);
    // Setting k0 again makes it the newest: the 4001st key pushes out k1, not k0.
    s.definir(u"k0"_s, false);
    s.definir(u"k4000"_s, true);
    EXPECT_EQ(s.aberta(u"k0"_s), false);
    EXPECT_FALSE(s.aberta(u"k1"_s));
    EXPECT_EQ(s.aberta(u"k2"_s), true);
    EXPECT_EQ(s.aberta(u"k4000"_s), true);
    // k2 was read a moment ago and is still the one pushed out, so reading does not make a key
    // newer; only setting does. k3 survives with its stored false.
    s.definir(u"k4001"_s, true);
    EXPECT_FALSE(s.aberta(u"k2"_s));
    EXPECT_EQ(s.aberta(u"k3"_s), false);
}

// Checks the text helpers without building a widget. The change totals further down come out as 3
// + 10 + 2 = 15 lines added and 1 + 0 + 7 = 8 removed: "+5" has no minus part and is skipped
// whole, and the "+100 -100" at the end of the last text is a second pair, so it is ignored.
TEST(CartoesDaResposta, LabelsSummariesAndCounts) {
    using namespace cartoes_da_resposta;
    // A change is a status letter, a tab and a path. A reads as created and D as removed, while
    // the other letters tried here read as edited; a text with no tab stands for the path itself,
    // so "M" alone gives "editado · M".
    EXPECT_EQ(rotuloDaMudanca(u"A\tsrc/a.txt"_s), u"criado · src/a.txt"_s);
    EXPECT_EQ(rotuloDaMudanca(u"D\tvelho.txt"_s), u"removido · velho.txt"_s);
    EXPECT_EQ(rotuloDaMudanca(u"M"_s), u"editado · M"_s);
    // A path with a tab of its own stays whole.
    EXPECT_EQ(rotuloDaMudanca(u"R\ta\tb"_s), u"editado · a\tb"_s);
    EXPECT_EQ(rotuloDaPromocao(u"aplicada"_s), u"Aplicada ao projeto"_s);
    EXPECT_EQ(rotuloDaPromocao(u"direta"_s), u"Edição direta no projeto"_s);
    // A state without a label of its own comes back unchanged.
    EXPECT_EQ(rotuloDaPromocao(u"outra_coisa"_s), u"outra_coisa"_s);
    EXPECT_EQ(rotuloEstadoDiario(u"concluida"_s), u"Confirmado"_s);
    EXPECT_EQ(rotuloEstadoDiario(u"incerta"_s), u"Estado incerto"_s);
    EXPECT_EQ(rotuloEstadoDiario(u"iniciada"_s), u"Em execução"_s);

    // Without a proof: actions counted; two edits of one path are one file.
    const ExecucaoDaTarefa e = registro(u"executando"_s);
    EXPECT_EQ(resumoDaTarefa(e, {edicao(u"src/a.c"_s)}), u"1 ação confirmada · 1 arquivo alterado"_s);
    // Paths are compared without the spaces around them, so " src/a.c " and "src/a.c" are one
    // file. The failed read adds to the failures and not to the confirmed actions.
    EXPECT_EQ(
        resumoDaTarefa(e, {edicao(u" src/a.c "_s), edicao(u"src/a.c"_s), acao(u"ler_arquivo"_s, false)}),
        u"2 ações confirmadas · 1 arquivo alterado · 1 falha"_s);
    // A failed edit changed no file; a read is no edit.
    EXPECT_EQ(resumoDaTarefa(e, {edicao(u"x.c"_s, u"+1 -0"_s, false), acao(u"ler_arquivo"_s, false)}),
              u"2 falhas"_s);
    // With nothing to count, the summary falls back to the text of the request.
    EXPECT_EQ(resumoDaTarefa(e, {}), u"Arrumar o login"_s);
    // With a proof its pieces speak, whatever the actions.
    ExecucaoDaTarefa provada = registro(u"executando"_s);
    provada.definirComprovante(comprovanteValido());
    EXPECT_EQ(resumoDaTarefa(provada, {}),
              u"Persistência confirmada · 1 arquivo persistido · 2 verificações aprovadas"_s);
    ComprovanteDaTarefa transferida;
    transferida.estado = u"transferida"_s;
    ExecucaoDaTarefa comHandoff = registro(u"transferida"_s);
    comHandoff.definirComprovante(transferida);
    // The proof says nothing of confirmed persistence, so that is reported, and the successful
    // edit passed beside it is not counted.
    EXPECT_EQ(resumoDaTarefa(comHandoff, {edicao(u"a.c"_s)}),
              u"Persistência não confirmada · Handoff recuperável"_s);

    // Change totals: the first "+N -M" of each text; a text without both adds nothing.
    EXPECT_EQ(totais({edicao(u"a"_s, u"+3 -1"_s), edicao(u"b"_s, u"+10 -0"_s), edicao(u"c"_s, u"+5"_s),
                      edicao(u"d"_s, u"mudou +2  -7 e +100 -100"_s)}),
              std::make_pair(qint64(15), qint64(8)));
    // The counter's length: |Δ| × 9 + 320 within [380, 1450].
    EXPECT_EQ(duracaoDaContagem(0, 400), 1450);
    // Worked through: 10 × 9 + 320 = 410 stays as it is, 1 × 9 + 320 = 329 is raised to 380, and
    // 500 × 9 + 320 = 4820 is cut to 1450. Counting down takes as long as counting up.
    EXPECT_EQ(duracaoDaContagem(400, 410), 410);
    EXPECT_EQ(duracaoDaContagem(10, 9), 380);
    EXPECT_EQ(duracaoDaContagem(500, 0), 1450);
}

TEST_F(CartoesNaTela, TheTaskHeaderFollowsTheRecordAndAFailureAfterCompletionShows) {
    // A valid proof reads as concluded: green check and the verified title.
    ExecucaoDaTarefa provada = registro(u"executando"_s);
    // The stage still says "executando": the valid proof alone makes the card read as concluded.
    provada.definirComprovante(comprovanteValido());
    CartaoDeTarefa concluida(tarefa(provada));
    EXPECT_EQ(concluida.iconeDoCabecalho(), u"concluida"_s);
    EXPECT_EQ(concluida.titulo(), u"Tarefa concluída e verificada"_s);
    EXPECT_TRUE(concluida.cabecalho()->resumo().startsWith(u"Persistência confirmada"_s));

    // Streaming "executando": the spinning badge; the stream over: the amber pause.
    CartaoDeTarefa viva(tarefa(registro(u"executando"_s), {}, true));
    EXPECT_EQ(viva.iconeDoCabecalho(), u"girando"_s);
    EXPECT_EQ(viva.titulo(), u"Executando a tarefa"_s);
    ASSERT_TRUE(viva.findChild<IconeDeAtividade*>());
    EXPECT_TRUE(viva.findChild<IconeDeAtividade*>()->girando());
    // The same stage without the streaming flag. Work that is no longer streaming is shown as
    // stopped, not as running.
    viva.definir(tarefa(registro(u"executando"_s)));
    EXPECT_EQ(viva.iconeDoCabecalho(), u"pausa"_s);
    EXPECT_EQ(viva.titulo(), u"Parou antes de terminar"_s);
    ExecucaoDaTarefa retomavel = registro(u"executando"_s);
    retomavel.definir("retomada_disponivel", true);
    EntradasDoCartaoDeTarefa comRetomada = tarefa(retomavel);
    int retomadas = 0;
    // A coroutine that counts its runs, so the test can see that the button started it.
    comRetomada.aoRetomar = [&retomadas]() -> QCoro::Task<QString> {
        ++retomadas;
        co_return QString();
    };
    comRetomada.aoCancelarRetomada = [] {};
    viva.definir(comRetomada);
    EXPECT_EQ(viva.titulo(), u"Execução pronta para retomar"_s);
    // The buttons belong to the body, so the card is opened before they are listed.
    viva.alternar();
    EXPECT_EQ(nomesDosBotoes(&viva),
              (QStringList{u"retomar"_s, u"revisar-diario"_s, u"cancelar-retomada"_s}));
    viva.findChild<QPushButton*>(u"retomar"_s)->click();
    // The click only starts the action, so events are run until the count moves instead of reading
    // it at once.
    ASSERT_TRUE(apoio::girarAte([&] { return retomadas == 1; }));

    // Seen "executando", then "falhou": the card follows both.
    CartaoDeTarefa segue(tarefa(registro(u"executando"_s), {}, true));
    segue.definir(tarefa(registro(u"falhou"_s)));
    EXPECT_EQ(segue.iconeDoCabecalho(), u"falha"_s);
    EXPECT_EQ(segue.titulo(), u"A tarefa falhou"_s);
    EXPECT_EQ(segue.cabecalho()->corDoTitulo(), tema::atual().cores().erro);

    // A completion then a working stage again keeps the completion; a failure after it is
    // shown as the failure (never a green check over a failed run).
    CartaoDeTarefa depois(tarefa(registro(u"concluida"_s)));
    // The card itself carries the completion from one definir to the next, so these records have
    // to go through the same object in this order.
    depois.definir(tarefa(registro(u"verificando"_s), {}, true));
    EXPECT_EQ(depois.iconeDoCabecalho(), u"concluida"_s);
    EXPECT_EQ(depois.titulo(), u"Tarefa concluída e verificada"_s);
    depois.definir(tarefa(registro(u"falhou"_s)));
    EXPECT_EQ(depois.iconeDoCabecalho(), u"falha"_s);
    EXPECT_EQ(depois.titulo(), u"A tarefa falhou"_s);

    // Expected icon and title by stage. "interrompida" reads as ready to resume even without the
    // resumption flag, and a stage the card does not know falls back to the pause icon and
    // "Pronto".
    const struct {
        const char* etapa;
        const char* icone;
        QString titulo;
    } casos[] = {
        {"interrompida", "pausa", u"Execução pronta para retomar"_s},
        {"aguardando_continuacao", "pausa", u"O modelo parou sem executar."_s},
        {"bloqueada", "pausa", u"Tarefa bloqueada"_s},
        {"desfeita", "desfazer", u"Alterações desfeitas"_s},
        {"transferida", "refazer", u"Execução retomada no turno seguinte"_s},
        {"cancelada", "bloqueada", u"Retomada cancelada"_s},
        {"qualquer", "pausa", u"Pronto"_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.etapa);
        // A new card for each stage, because one that had already shown a completion or a failure
        // could carry it into the next case.
        CartaoDeTarefa k(tarefa(registro(QString::fromLatin1(c.etapa))));
        EXPECT_EQ(k.iconeDoCabecalho(), QString::fromLatin1(c.icone));
        EXPECT_EQ(k.titulo(), c.titulo);
    }
}

TEST_F(CartoesNaTela, TheOpenTaskCardShowsItsSectionsAndRemembersFoldedOnes) {
    ExecucaoDaTarefa e = registro(u"executando"_s);
    e.definir("criterios",
              Json::array({"Atender ao pedido", "Executar as mudanças", "Verificar com testes"}));
    // Three shapes of evidence: a process result that gets reworded, a line whose "FALHA · " mark
    // is taken out of the text, and markup that must stay literal.
    e.definir("evidencias",
              Json::array({"Tarefa t1 terminou com código 0.", "FALHA · lint", "<b>bruto</b>"}));
    e.definir("pendencias", Json::array({"Rodar os testes"}));
    // The models are named in the record, but the section shows them only to an administrator;
    // both views are checked below.
    e.definir("trocas_de_motor",
              Json::array({Json{{"modelo_anterior", "m1"}, {"modelo_novo", "m2"}, {"motivo", "limite"}}}));
    e.definir("estado_da_promocao", "conflito");
    e.definir("destino_da_tarefa", "main");
    e.definir("tipo_area_isolada", "worktree");
    e.definir("rotulo_area_isolada", "t-9");
    e.definir("mudancas_na_area", Json::array({"A\tsrc/novo.c", "M"}));
    RegistroDoDiario d;
    d.rotulo = u"editar a.c"_s;
    d.estado = u"concluida"_s;
    RegistroDoDiario d2;
    d2.rotulo = u"rodar testes"_s;
    d2.estado = u"falhou"_s;
    e.definirDiario({d, d2});
    EntradasDoCartaoDeTarefa t = tarefa(e, {edicao(u"a.c"_s)});
    int abertas = 0;
    t.aoAbrirTarefas = [&abertas] { ++abertas; };
    // Held by pointer because a second card replaces it further down, to show what is remembered
    // between cards.
    auto cartao = std::make_unique<CartaoDeTarefa>(t);
    EXPECT_FALSE(cartao->aberto());
    // Sections do not exist while the card is closed: secao answers null until it is opened.
    EXPECT_FALSE(cartao->secao(u"Área de trabalho"_s));
    // This button sits on the closed card and must not open it. If it did, the tap on the header
    // below would close the card again and the next check would fail.
    cartao->findChild<QToolButton*>(u"abrir-tarefas"_s)->click();
    EXPECT_EQ(abertas, 1);
    cartao->cabecalho()->tocar();
    EXPECT_TRUE(cartao->aberto());
    // The tap also stores the open flag under the card's key, where later cards look for it.
    EXPECT_EQ(servicos_ui::sanfonas().aberta(u"m1#tarefa"_s), true);

    SecaoDaTarefa* area = cartao->secao(u"Área de trabalho"_s);
    ASSERT_TRUE(area);
    // The order is fixed: destination, kind and label of the area, state of the promotion, then
    // the changes one by one.
    EXPECT_EQ(area->textos(),
              (QStringList{u"Destino: main"_s, u"Worktree Git · t-9"_s, u"Conflito preservado"_s,
                           u"criado · src/novo.c"_s, u"editado · M"_s}));
    EXPECT_EQ(area->linhas().first().cor, tema::atual().cores().erro);
    SecaoDaTarefa* criterios = cartao->secao(u"Critérios de conclusão"_s);
    ASSERT_TRUE(criterios);
    // The criteria are judged one by one: in the same record the second is met while the first
    // stays unverified.
    ASSERT_EQ(criterios->linhas().size(), 3);
    EXPECT_EQ(criterios->linhas()[1].tom, TomDaLinha::sucesso);
    EXPECT_EQ(criterios->linhas()[1].dica, u"cumprido"_s);
    EXPECT_EQ(criterios->linhas()[0].dica, u"não verificado"_s);
    // Not an administrator: the models are not named.
    EXPECT_EQ(cartao->secao(u"Trocas automáticas de motor"_s)->textos(),
              QStringList{u"Alternativa automática ativada — limite"_s});
    EXPECT_EQ(cartao->secao(u"O que ainda falta"_s)->textos(), QStringList{u"Rodar os testes"_s});

    // Folded sections start closed with their count and stay open across a rebuild.
    SecaoDaTarefa* evidencias = cartao->secao(u"Evidências executadas"_s);
    ASSERT_TRUE(evidencias);
    EXPECT_FALSE(evidencias->aberta());
    EXPECT_EQ(evidencias->cabecalho(), u"Evidências executadas · 3"_s);
    // textos returns the lines even while the section is folded, so the content can be checked
    // without opening it.
    EXPECT_EQ(evidencias->textos(),
              (QStringList{u"Processo t1 terminou bem"_s, u"lint"_s, u"<b>bruto</b>"_s}));
    EXPECT_EQ(cartao->secao(u"Diário persistente"_s)->cabecalho(), u"Diário persistente · 2"_s);
    EXPECT_EQ(cartao->secao(u"Diário persistente"_s)->textos(),
              (QStringList{u"Confirmado — editar a.c"_s, u"Falhou — rodar testes"_s}));
    // A section has a flag of its own, stored under the card's key plus a suffix, so folding one
    // leaves the others and the card alone.
    evidencias->alternar();
    EXPECT_EQ(servicos_ui::sanfonas().aberta(u"m1#tarefa#evidencias"_s), true);
    // Outside text is plain text on every label.
    for (QLabel* l : cartao->findChildren<QLabel*>())
        EXPECT_TRUE(l->textFormat() == Qt::PlainText || l->text().isEmpty()) << l->text().toStdString();

    t.souAdmin = true;
    // The new card reads the stored flags: the card and the evidence section come back open, while
    // the diary, which was not toggled, starts folded.
    cartao = std::make_unique<CartaoDeTarefa>(t);
    EXPECT_TRUE(cartao->aberto());
    EXPECT_TRUE(cartao->secao(u"Evidências executadas"_s)->aberta());
    EXPECT_FALSE(cartao->secao(u"Diário persistente"_s)->aberta());
    EXPECT_EQ(cartao->secao(u"Trocas automáticas de motor"_s)->textos(), QStringList{u"m1 → m2 — limite"_s});
    // Without resumption there is no resume row; without the undo operation no undo button.
    EXPECT_FALSE(cartao->findChild<QPushButton*>(u"revisar-diario"_s));
    EXPECT_FALSE(cartao->findChild<QPushButton*>(u"desfazer-turno"_s));

    // Each card is built after the theme is applied. It opens by its stored flag, so the pictures
    // show the whole body, and the height comes from sizeHint so that nothing is cut off.
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        CartaoDeTarefa vista(t);
        vista.resize(640, vista.sizeHint().height());
        apoio::salvarCaptura(&vista, escuro ? u"cartao_de_tarefa_escuro"_s : u"cartao_de_tarefa_claro"_s);
    }
}

// An area that went over but stayed on disk (its task committed in it) says why under the work
// area, even once the record's proof makes it final.
TEST_F(CartoesNaTela, AnAppliedAreaThatStayedSaysWhyInTheWorkAreaSection) {
    const QString motivo =
        u"A tarefa fez commits na cópia segura; ela foi mantida em Área temporária do Lumora (c-1)."_s;
    ExecucaoDaTarefa e = registro(u"executando"_s);
    e.definir("estado_da_promocao", "aplicada");
    e.definir("tipo_area_isolada", "cofre");
    e.definir("rotulo_area_isolada", "c-1");
    e.definir("motivo_da_area", json::js(motivo));
    // The proof is added last, on top of the area's fields, so the next check shows that the
    // reason survives in a record that also carries a valid proof.
    e.definir("comprovante", comprovanteValido().toJson());
    ASSERT_EQ(json::qs(e.toJson().value("motivo_da_area", Json(""))), motivo) << "kept by the record";
    auto cartao = std::make_unique<CartaoDeTarefa>(tarefa(e));
    cartao->cabecalho()->tocar();
    SecaoDaTarefa* area = cartao->secao(u"Área de trabalho"_s);
    ASSERT_TRUE(area);
    // The record has no destination and no list of changes, so those lines are left out and the
    // reason comes last, after the state.
    EXPECT_EQ(area->textos(), (QStringList{u"Cofre local · c-1"_s, u"Aplicada ao projeto"_s, motivo}));
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        CartaoDeTarefa vista(tarefa(e)); // open, as the card above left it
        EXPECT_TRUE(vista.aberto());
        vista.resize(640, vista.sizeHint().height());
        apoio::salvarCaptura(&vista,
                             escuro ? u"cartao_area_mantida_escuro"_s : u"cartao_area_mantida_claro"_s);
    }
}

TEST_F(CartoesNaTela, CancellingTheResumptionAsksFirstAndAFailedUndoIsTold) {
    ExecucaoDaTarefa e = registro(u"interrompida"_s);
    e.definir("retomada_disponivel", true);
    EntradasDoCartaoDeTarefa t = tarefa(e);
    int canceladas = 0;
    // Counts real cancellations, so asking the question and acting on it can be told apart.
    t.aoCancelarRetomada = [&canceladas] { ++canceladas; };
    CartaoDeTarefa cartao(t);
    QStringList perguntas;
    // Captured by reference in the replaced question, so changing it later changes the next answer
    // without installing the function again.
    bool resposta = false;
    cartoes_da_resposta::perguntar() = [&](QWidget*, QString, QString titulo, QString texto, QString nao,
                                           QString sim) -> QCoro::Task<bool> {
        // Title, text, refusing button and accepting button joined in one string, so one
        // comparison covers the whole dialog.
        perguntas << titulo + u'|' + texto + u'|' + nao + u'|' + sim;
        co_return resposta;
    };
    // Awaited directly and not through the button, so the question and its effect are both
    // finished when the count is read. The first answer is no, and nothing may be cancelled.
    aguardar(cartao.confirmarCancelamento());
    EXPECT_EQ(canceladas, 0);
    ASSERT_EQ(perguntas.size(), 1);
    EXPECT_EQ(perguntas[0],
              u"Cancelar a retomada?|Cancelar a retomada não desfaz nenhum arquivo. O diário e os "
              u"checkpoints continuam salvos para revisão, mas a tarefa não será continuada "
              u"automaticamente.|Voltar|Cancelar retomada"_s);
    resposta = true;
    aguardar(cartao.confirmarCancelamento());
    EXPECT_EQ(canceladas, 1);

    // An undo that throws: its failure's text is the notice.
    CheckpointDoTurno cp;
    cp.id = u"m1"_s;
    ArquivoDoCheckpoint a;
    a.caminho = u"/p/a.c"_s;
    a.existia = true;
    // Two different hashes mark the file as changed by the turn; this single file is the "1
    // arquivo(s)" in the question below.
    a.hashAntes = u"h1"_s;
    a.hashDepois = u"h2"_s;
    cp.arquivos = {a};
    ExecucaoDaTarefa comCheckpoint = registro(u"concluida"_s);
    comCheckpoint.definir("checkpoint", cp.paraJson());
    EntradasDoCartaoDeTarefa d = tarefa(comCheckpoint);
    d.aoDesfazerTurno = []() -> QCoro::Task<QString> {
        // The unreachable co_return after this makes the lambda a coroutine, so the error appears
        // when the card awaits the undo, like a failure in the middle of a real one.
        throw ErroDeEstado(u"Um comando desta resposta ainda roda."_s);
        co_return QString();
    };
    // Declared before the card, which becomes its child and is destroyed with it.
    QWidget janela;
    auto* desfazivel = new CartaoDeTarefa(d, &janela);
    janela.show();
    desfazivel->alternar();
    // resposta is still true from the step above, so the question is accepted and the undo goes on
    // to throw.
    aguardar(desfazivel->confirmarDesfazer());
    EXPECT_TRUE(perguntas.last().startsWith(
        u"Desfazer alterações deste turno?|1 arquivo(s) voltarão ao estado anterior. Se algum deles mudou "
        u"depois, o Lumora não vai sobrescrever.|Cancelar|Desfazer"_s));
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Um comando desta resposta ainda roda."_s));
}

TEST_F(CartoesNaTela, TheDiaryDialogAndTheIsolatedAreaButton) {
    ExecucaoDaTarefa e = registro(u"interrompida"_s);
    e.definir("retomada_disponivel", true);
    // The angle brackets in the label would vanish if a label treated this text as markup; the
    // comparison below expects them intact.
    RegistroDoDiario feito;
    feito.rotulo = u"editar <a.c>"_s;
    feito.estado = u"concluida"_s;
    feito.detalhe = u"src/a.c"_s;
    feito.saida = u"ok"_s;
    // An entry without detail or output, to show that missing pieces leave no blank lines behind.
    RegistroDoDiario duvida;
    duvida.rotulo = u"rodar testes"_s;
    duvida.estado = u"incerta"_s;
    e.definirDiario({feito, duvida});
    EntradasDoCartaoDeTarefa t = tarefa(e);
    QList<QWidget*> areas;
    // The callback receives the widget that asked, and the check below expects the card itself,
    // not the button.
    t.aoAbrirAreaIsolada = [&areas](QWidget* w) { areas << w; };
    QWidget janela;
    auto* cartao = new CartaoDeTarefa(t, &janela);
    janela.show();
    cartao->alternar();
    cartao->findChild<QPushButton*>(u"abrir-area-isolada"_s)->click();
    EXPECT_EQ(areas, QList<QWidget*>{cartao});
    // No resume action given: only the diary and nothing to cancel.
    EXPECT_FALSE(cartao->findChild<QPushButton*>(u"retomar"_s));
    EXPECT_FALSE(cartao->findChild<QPushButton*>(u"cancelar-retomada"_s));
    cartao->findChild<QPushButton*>(u"revisar-diario"_s)->click();
    // Looked up from the window, since the dialog has to belong to it; a null here would make the
    // lines after it crash, hence the assertion.
    QDialog* dialogo = janela.findChild<QDialog*>(u"diario-da-execucao"_s);
    ASSERT_TRUE(dialogo);
    auto* lista = dialogo->findChild<QScrollArea*>(u"entradas-do-diario"_s);
    ASSERT_TRUE(lista);
    EXPECT_EQ(lista->size(), QSize(520, 280));
    const QList<QWidget*> entradas = dialogo->findChildren<QWidget*>(u"entrada-do-diario"_s);
    ASSERT_EQ(entradas.size(), 2);
    // The property joins label, state, detail and output with line breaks and skips the empty
    // ones: four lines for the first entry, two for the second.
    EXPECT_EQ(entradas[0]->property("texto").toString(), u"editar <a.c>\nConfirmado\nsrc/a.c\nok"_s);
    EXPECT_EQ(entradas[1]->property("texto").toString(), u"rodar testes\nEstado incerto"_s);
    for (QLabel* l : dialogo->findChildren<QLabel*>())
        EXPECT_TRUE(l->textFormat() == Qt::PlainText || l->text().isEmpty()) << l->text().toStdString();
    dialogo->findChild<QPushButton*>(u"fechar"_s)->click();
    // Closing does not remove the dialog at once, so events are run until the window no longer has
    // a child of that name.
    ASSERT_TRUE(apoio::girarAte([&] { return !janela.findChild<QDialog*>(u"diario-da-execucao"_s); }, 5'000));

    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        auto* outro = new CartaoDeTarefa(t, &janela);
        outro->show();
        // Called directly, so it does not matter whether this card is open and its buttons exist.
        outro->revisarDiario();
        QDialog* d = janela.findChild<QDialog*>(u"diario-da-execucao"_s);
        ASSERT_TRUE(d);
        girar();
        apoio::salvarCaptura(d, escuro ? u"diario_da_execucao_escuro"_s : u"diario_da_execucao_claro"_s);
        // The next pass looks for a dialog of the same name. Events run after closing so that this
        // one has gone by then and is not found in its place.
        d->close();
        girar();
        delete outro;
    }
}

TEST_F(CartoesNaTela, TheEditsCardCountsListsAndReviewsInline) {
    // Six edits, two more than an open card lists at first. Only the first removes a line, which
    // makes the totals easy to follow.
    QList<AcaoDaIa> seis;
    for (int i = 0; i < 6; ++i)
        seis << edicao(u"src/f"_s + QString::number(i) + u".c"_s, i == 0 ? u"+3 -1"_s : u"+10 -0"_s);
    EntradasDoCartaoDeEdicoes e;
    // acoes is set from this one edit and keeps it while edicoes changes below.
    e.edicoes = {seis[0]};
    e.acoes = e.edicoes;
    e.chave = u"m1#arquivos"_s;
    {
        CartaoDeEdicoes um(e);
        EXPECT_EQ(um.cabecalho()->titulo(), u"Editou 1 arquivo"_s);
        EXPECT_EQ(um.findChild<IconeDeAtividade*>()->iconeMostrado(), u"editar"_s);
    }
    // Two edits of one file: the title counts actions.
    e.edicoes = {seis[0], edicao(u"src/f0.c"_s, u"+10 -0"_s)};
    {
        CartaoDeEdicoes dois(e);
        // acoes still holds a single edit, so this title shows that the count comes from edicoes.
        // Both edits touch src/f0.c and still count as two.
        EXPECT_EQ(dois.cabecalho()->titulo(), u"Editou 2 arquivos"_s);
        auto* total = dois.findChild<Diferenca*>(u"total-de-linhas"_s);
        ASSERT_TRUE(total);
        // 3 + 10 lines added, 1 + 0 removed.
        EXPECT_EQ(total->mais(), u"+13"_s);
        EXPECT_EQ(total->menos(), u"-1"_s);
    }
    e.edicoes = seis;
    CartaoDeEdicoes cartao(e);
    EXPECT_FALSE(cartao.aberto());
    // A closed card lists no rows at all, not even the first four.
    EXPECT_TRUE(cartao.linhasVisiveis().isEmpty());
    cartao.cabecalho()->tocar();
    EXPECT_EQ(servicos_ui::sanfonas().aberta(u"m1#arquivos"_s), true);
    EXPECT_EQ(cartao.linhasVisiveis().size(), 4);
    auto* mais = cartao.findChild<QPushButton*>(u"mostrar-mais"_s);
    ASSERT_TRUE(mais);
    // Six edits minus the four already listed leave the two named on the button.
    EXPECT_EQ(mais->text(), u"Mostrar mais 2 arquivos"_s);
    mais->click();
    EXPECT_EQ(cartao.linhasVisiveis().size(), 6);
    EXPECT_EQ(mais->text(), u"Recolher arquivos"_s);
    mais->click();
    EXPECT_EQ(cartao.linhasVisiveis().size(), 4);

    // Without the review (no checkpoint): "Revisar" lists and opens every row, then reads
    // "Recolher"; that closes the rows while the card stays open with every edit listed.
    apoio::refazerObjetosDaJanela();
    // The rebuild above dropped the flag that the previous card left open under the same key, so
    // this one starts closed and only "Revisar" can have opened it.
    CartaoDeEdicoes inline_(e);
    inline_.findChild<QPushButton*>(u"revisar"_s)->click();
    EXPECT_TRUE(inline_.aberto());
    // Opening through the review stores nothing: the optional is empty, so another card on this
    // key is not opened by it.
    EXPECT_FALSE(servicos_ui::sanfonas().aberta(u"m1#arquivos"_s));
    ASSERT_EQ(inline_.linhasVisiveis().size(), 6);
    for (LinhaDeAcao* l : inline_.linhasVisiveis())
        EXPECT_TRUE(l->aberta());
    EXPECT_EQ(inline_.findChild<QPushButton*>(u"revisar"_s)->text(), u"Recolher"_s);
    // A person's own toggle lasts until the owner switches all rows.
    inline_.linhasVisiveis()[1]->alternar();
    EXPECT_FALSE(inline_.linhasVisiveis()[1]->aberta());
    // The second press closes the rows as a group, including the one toggled by hand just above.
    inline_.findChild<QPushButton*>(u"revisar"_s)->click();
    EXPECT_TRUE(inline_.aberto());
    ASSERT_EQ(inline_.linhasVisiveis().size(), 6);
    for (LinhaDeAcao* l : inline_.linhasVisiveis())
        EXPECT_FALSE(l->aberta());
    EXPECT_EQ(inline_.findChild<QPushButton*>(u"revisar"_s)->text(), u"Revisar"_s);
    // "Recolher arquivos" while reviewing also ends the review.
    inline_.findChild<QPushButton*>(u"revisar"_s)->click();
    // The press before this one started a new review, so folding the list has a review to end; the
    // listing drops back to four rows.
    inline_.findChild<QPushButton*>(u"mostrar-mais"_s)->click();
    EXPECT_FALSE(inline_.revisando());
    EXPECT_EQ(inline_.linhasVisiveis().size(), 4);

    // With the review and a changed checkpoint file, "Revisar" opens the review, not the rows.
    CheckpointDoTurno cp;
    ArquivoDoCheckpoint a;
    a.caminho = u"src/f0.c"_s;
    a.existia = true;
    a.hashAntes = u"h1"_s;
    a.hashDepois = u"h2"_s;
    cp.id = u"m1"_s;
    cp.arquivos = {a};
    ExecucaoDaTarefa x = registro(u"concluida"_s);
    x.definir("checkpoint", cp.paraJson());
    e.execucao = x;
    QList<QWidget*> revisoes;
    e.aoRevisar = [&revisoes](QWidget* w) { revisoes << w; };
    // The inputs now carry both conditions: a record with a changed file in its checkpoint, and a
    // callback to open the review.
    CartaoDeEdicoes pro(e);
    EXPECT_TRUE(pro.temRevisaoProfissional());
    pro.findChild<QPushButton*>(u"revisar"_s)->click();
    EXPECT_EQ(revisoes, QList<QWidget*>{&pro});
    EXPECT_FALSE(pro.revisando());
    // The rows were not opened, so the button must not offer to close them.
    EXPECT_EQ(pro.findChild<QPushButton*>(u"revisar"_s)->text(), u"Revisar"_s);

    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        apoio::refazerObjetosDaJanela();
        EntradasDoCartaoDeEdicoes v = e;
        // A mixed set for the pictures: two edits and a removal that failed, with only a minus
        // count and with output that ends in blank lines.
        v.edicoes = {seis[0], edicao(u"index.html"_s, u"+40 -2"_s),
                     acao(u"remover_arquivo"_s, false, u"velho.c"_s, u"-30"_s, {}, u"sem permissão\n\n"_s)};
        CartaoDeEdicoes vista(v);
        // vista has the review callback, so this call goes there and opens no row.
        vista.revisar();
        vista.resize(640, vista.sizeHint().height());
        vista.revisar();
        // Built from the same edits but with no record and no callback, so its revisar opens the
        // rows inline; this is the card that gets captured.
        CartaoDeEdicoes aberta(EntradasDoCartaoDeEdicoes{v.edicoes, v.acoes, std::nullopt, u"x"_s, {}});
        aberta.revisar();
        aberta.resize(640, aberta.sizeHint().height());
        apoio::salvarCaptura(&aberta, escuro ? u"cartao_de_edicoes_escuro"_s : u"cartao_de_edicoes_claro"_s);
    }
}

TEST_F(CartoesNaTela, ActionRowsBadgesAndDiffs) {
    // A failed action: failure badge, red label and red output.
    LinhaDeAcao falha(acao(u"rodar_comando"_s, false, u"make"_s, {}, {}, u"erro: falhou\n  \n"_s), false);
    EXPECT_TRUE(falha.expansivel());
    EXPECT_EQ(falha.findChild<IconeDeAtividade*>()->iconeMostrado(), u"erro"_s);
    EXPECT_TRUE(falha.findChild<QLabel*>(u"rotulo-da-acao"_s)
                    ->styleSheet()
                    .contains(tema::css(tema::atual().cores().erro)));
    // The output label is built only when the row opens, so it cannot be found before that.
    EXPECT_FALSE(falha.findChild<QLabel*>(u"saida"_s));
    falha.alternar();
    QLabel* saida = falha.findChild<QLabel*>(u"saida"_s);
    ASSERT_TRUE(saida);
    // The blank end of the output is cut: "erro: falhou\n  \n" shows as one line.
    EXPECT_EQ(saida->text(), u"erro: falhou"_s);
    EXPECT_TRUE(saida->styleSheet().contains(tema::css(tema::atual().cores().erro)));
    // Nothing to show: no chevron, a tap does nothing.
    LinhaDeAcao vazia(acao(u"ler_arquivo"_s), false);
    EXPECT_FALSE(vazia.expansivel());
    vazia.alternar();
    EXPECT_FALSE(vazia.aberta());
    EXPECT_FALSE(vazia.findChild<QToolButton*>(u"chevron"_s));

    // Page tests only for a successful edit of a page file.
    const struct {
        const char* caminho;
        bool ok;
        bool pode;
    } casos[] = {{"a/index.html", true, true}, {"b.htm", true, true},    {"c.xhtml", true, true},
                 {"d.svg", true, true},        {"e.php", true, true},    {"f.phtml", true, true},
                 {"g.css", true, false},       {"h.html", false, false}, {"README.md", true, false}};
    // The file's ending decides together with the result: h.html has a page ending but its edit
    // failed, so it gets no test.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caminho);
        LinhaDeAcao l(edicao(QString::fromLatin1(c.caminho), u"+1 -0"_s, c.ok), true);
        EXPECT_EQ(l.podeTestar(), c.pode);
        // The button has to follow podeTestar, so a row that cannot be tested does not offer it.
        EXPECT_EQ(bool(l.findChild<QPushButton*>(u"testar-no-lumora"_s)), c.pode);
    }
    // A page path and a success are not enough: this action read the file and did not edit it.
    EXPECT_FALSE(LinhaDeAcao(acao(u"ler_arquivo"_s, true, u"x.html"_s, u"+1 -0"_s), true).podeTestar());

    // A missing file: the notice and no preview; a file on disk goes to the destinations.
    QStringList aberturas;
    cartoes_da_resposta::testarNoLumora() = [&](QWidget*, QString arquivo, QString titulo) -> QCoro::Task<> {
        aberturas << u"lumora:"_s + arquivo + u':' + titulo;
        co_return;
    };
    cartoes_da_resposta::testarNoNavegador() = [&](QWidget* ancora, QString arquivo) -> QCoro::Task<> {
        // Logs the anchor's object name, which shows that the opener received the pressed button
        // and not the row.
        aberturas << u"navegador:"_s + arquivo + u':' + ancora->objectName();
        co_return;
    };
    QWidget janela;
    QTemporaryDir pasta;
    auto* ausente = new LinhaDeAcao(edicao(pasta.path() + u"/nao_existe.html"_s), true, &janela);
    // A folder named like a page is no page file either.
    QDir(pasta.path()).mkdir(u"pasta.html"_s);
    auto* pastaComoPagina = new LinhaDeAcao(edicao(pasta.path() + u"/pasta.html"_s), true, &janela);
    const QString pagina = pasta.path() + u"/index.html"_s;
    QFile f(pagina);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<p>oi</p>");
    f.close();
    // The path is padded with spaces on purpose: the openers must receive it trimmed, or the file
    // would not be found.
    auto* presente = new LinhaDeAcao(edicao(u"  "_s + pagina + u" "_s), true, &janela);
    janela.show();
    aguardar(ausente->testar(true));
    // The folder exists on disk, so a check for mere existence would let it through. The two calls
    // also cover both values of the flag.
    aguardar(pastaComoPagina->testar(false));
    EXPECT_TRUE(aberturas.isEmpty());
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Arquivo não está disponível neste aparelho."_s));
    presente->findChild<QPushButton*>(u"testar-no-lumora"_s)->click();
    presente->findChild<QPushButton*>(u"testar-no-navegador"_s)->click();
    // Each press starts a coroutine, so events are run until both openings are logged; the list
    // then also fixes their order.
    ASSERT_TRUE(apoio::girarAte([&] { return aberturas.size() == 2; }));
    EXPECT_EQ(aberturas, (QStringList{u"lumora:"_s + pagina + u":index.html"_s,
                                      u"navegador:"_s + pagina + u":testar-no-navegador"_s}));

    // Badges: the first "+" word and the first "-" word; a minus word alone shows only red.
    Diferenca d(u"+3 -1 +9"_s);
    // "+9" comes after a plus count was already taken and is dropped.
    EXPECT_EQ(d.mais(), u"+3"_s);
    EXPECT_EQ(d.menos(), u"-1"_s);
    Diferenca soMenos(u"-30"_s);
    EXPECT_TRUE(soMenos.mais().isEmpty());
    // The green label exists but is hidden, so the badge shows the red count alone without an
    // empty gap being mistaken for a zero.
    EXPECT_FALSE(soMenos.findChild<QLabel*>(u"mais"_s)->isVisibleTo(&soMenos));
    EXPECT_TRUE(soMenos.findChild<QLabel*>(u"menos"_s)->isVisibleTo(&soMenos));
    EXPECT_EQ(Diferenca::verde(), QColor(0x1E7B45));
    EXPECT_EQ(Diferenca::vermelho(), QColor(0xB3261E));
    // The badge colours are looked up at each call, so a change of theme shows without building a
    // new badge.
    tema::aplicar(tema::Modo::escuro, 1.0);
    EXPECT_EQ(Diferenca::verde(), QColor(0x6FCF97));
    EXPECT_EQ(Diferenca::vermelho(), QColor(0xEB8686));
    tema::aplicar(tema::Modo::claro, 1.0);

    // Diff lines: "+" green, "-" red, headers like their sign, anything else muted.
    DiffColorido diff(u"--- a/x\n+++ b/x\n@@ -1 +1 @@\n-velho\n+novo\n contexto\r\n"_s);
    // The line break at the end does not count as a seventh, empty line.
    EXPECT_EQ(diff.linhas().size(), 6);
    QList<int> tipos;
    for (const QString& l : diff.linhas())
        tipos << DiffColorido::tipoDaLinha(l);
    // The file headers follow their first character, so "---" counts as removed and "+++" as
    // added; the "@@" line and the context line are neutral.
    EXPECT_EQ(tipos, (QList<int>{-1, 1, 0, -1, 1, 0}));
    // A huge diff builds one painted block, not a widget per line.
    QString enorme;
    for (int i = 0; i < 50'000; ++i)
        enorme += u"+linha "_s + QString::number(i) + u'\n';
    DiffColorido grande(enorme);
    // A limit far below 50,000 fails at once if a widget per line ever comes back, while the bound
    // on the height keeps a long diff from stretching the card.
    EXPECT_LT(grande.findChildren<QWidget*>().size(), 20);
    EXPECT_LE(grande.sizeHint().height(), 300);
}

TEST_F(CartoesNaTela, TheToolsCardTitlesAndItsRunningRows) {
    {
        // A single tool gives the card the icon of its own kind; from the next case on, a group of
        // two gets a common icon instead.
        CartaoDeFerramentas um({acao(u"ler_arquivo"_s)}, {}, std::nullopt, u"m#ferramentas-0"_s);
        EXPECT_EQ(um.cabecalho()->titulo(), u"1 ferramenta"_s);
        EXPECT_TRUE(um.cabecalho()->resumo().isEmpty());
        EXPECT_EQ(um.icone()->iconeMostrado(), u"documento"_s);
        // Finished tools start folded by default.
        EXPECT_FALSE(um.aberto());
    }
    {
        CartaoDeFerramentas dois({acao(u"ler_arquivo"_s), acao(u"buscar"_s, false)}, {}, std::nullopt,
                                 u"k"_s);
        // Failed tools stay in the title's count, and the summary names the failures in the error
        // colour.
        EXPECT_EQ(dois.cabecalho()->titulo(), u"2 ferramentas"_s);
        EXPECT_EQ(dois.cabecalho()->resumo(), u"1 falha"_s);
        EXPECT_EQ(dois.cabecalho()->corDoResumo(), tema::atual().cores().erro);
        EXPECT_EQ(dois.icone()->iconeMostrado(), u"brilhos"_s);
    }
    CartaoDeFerramentas rodando({acao(u"ler_arquivo"_s), acao(u"listar_pasta"_s)}, {u"Rodando testes"_s},
                                std::nullopt, u"m#ferramentas-1"_s);
    // Two finished actions and one running step make three.
    EXPECT_EQ(rodando.cabecalho()->titulo(), u"Usando 3 ferramentas"_s);
    EXPECT_EQ(rodando.cabecalho()->resumo(), u"Rodando testes..."_s);
    EXPECT_TRUE(rodando.icone()->girando());
    rodando.alternar();
    // Once the card is open the running step has a row of its own, so the header drops its text
    // and stops spinning instead of showing the same thing twice.
    EXPECT_TRUE(rodando.cabecalho()->resumo().isEmpty());
    EXPECT_FALSE(rodando.icone()->girando());
    ASSERT_EQ(rodando.linhasEmCurso().size(), 1);
    // The group ends under the same key: the card stays open.
    rodando.definir({acao(u"ler_arquivo"_s), acao(u"listar_pasta"_s), acao(u"rodar_comando"_s)}, {},
                    std::nullopt, u"m#ferramentas-1"_s);
    // The new content has no running step and one more finished action. The card must not fold
    // under the reader just because the work ended.
    EXPECT_TRUE(rodando.aberto());
    EXPECT_EQ(rodando.cabecalho()->titulo(), u"3 ferramentas"_s);
    EXPECT_TRUE(rodando.linhasEmCurso().isEmpty());
    // The step that was running has become an ordinary action row, so there are three and none was
    // left behind.
    EXPECT_EQ(rodando.findChildren<LinhaDeAcao*>().size(), 3);

    // With the preference off, new cards start open; a toggled card keeps its flag.
    aguardar(servicos::store().setRecolherFerramentasConcluidas(false));
    CartaoDeFerramentas aberto({acao(u"ler_arquivo"_s)}, {}, std::nullopt, u"m#ferramentas-2"_s);
    EXPECT_TRUE(aberto.aberto());
    // The preference is only the starting state. This closes the card and stores that under its
    // key, so the next card on the key starts closed even with the preference still off.
    aberto.alternar();
    CartaoDeFerramentas denovo({acao(u"ler_arquivo"_s)}, {}, std::nullopt, u"m#ferramentas-2"_s);
    EXPECT_FALSE(denovo.aberto());
    // Put back before the pictures below, which count on an untouched card starting folded.
    aguardar(servicos::store().setRecolherFerramentasConcluidas(true));

    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        // Clears the flags of the previous theme's pass. Without it the toggle below would close
        // the second card instead of opening it.
        apoio::refazerObjetosDaJanela();
        QWidget coluna;
        auto* col = new QVBoxLayout(&coluna);
        // The two cards use different keys, so opening one leaves the other folded and the picture
        // shows both states.
        auto* fechado = new CartaoDeFerramentas({acao(u"ler_arquivo"_s), acao(u"buscar_web"_s, false)},
                                                {u"Escrevendo src/app.c"_s},
                                                Json{{"arquivo", "src/app.c"}, {"linhas", 120}}, u"a"_s);
        auto* aberto2 = new CartaoDeFerramentas(
            {acao(u"ler_arquivo"_s, true, u"src/a.c"_s),
             acao(u"rodar_comando"_s, false, u"make"_s, {}, {}, u"erro 2"_s)},
            {u"Escrevendo src/app.c"_s}, Json{{"arquivo", "src/app.c"}, {"linhas", 120}}, u"b"_s);
        aberto2->alternar();
        col->addWidget(fechado);
        col->addWidget(aberto2);
        coluna.resize(640, coluna.sizeHint().height());
        coluna.show();
        // Counting up to 120 lines takes 120 × 9 + 320 = 1400 ms, well inside the 5 seconds
        // allowed.
        ASSERT_TRUE(apoio::girarAte([&] { return !aberto2->linhasEmCurso().first()->animando(); }, 5'000));
        auto* selo = aberto2->linhasEmCurso().first()->findChild<Diferenca*>();
        // The count can be final while its badge is still sliding in. Waiting for position 0 and
        // for the effect to be off makes the picture the same on each run.
        ASSERT_TRUE(apoio::girarAte(
            [&] { return selo->pos().y() == 0 && !selo->graphicsEffect()->isEnabled(); }, 2'000));
        apoio::salvarCaptura(&coluna,
                             escuro ? u"cartao_de_ferramentas_escuro"_s : u"cartao_de_ferramentas_claro"_s);
    }
}

// A card keeps its open flag in the open states it is given: a later card on the same states
// opens as it was left, and the window root's states are neither read nor written.
TEST_F(CartoesNaTela, EachCardKeepsItsOpenFlagInTheStatesItIsGiven) {
    EntradasDoCartaoDeEdicoes edicoes;
    edicoes.edicoes = {edicao(u"src/a.c"_s)};
    // The same edit fills both lists, as it is the only action here.
    edicoes.acoes = edicoes.edicoes;
    edicoes.chave = u"m1#arquivos"_s;
    // Builds the card on `estados`, toggles it when asked, and answers whether it is open.
    using Abrir = std::function<bool(EstadoDasSanfonas & estados, bool alternar)>;
    // Wraps a function that builds a card into one that builds, perhaps toggles, and reports
    // whether it is open. This lets three card types with different constructors go through the
    // same checks.
    const auto abrir = [](auto criar) -> Abrir {
        return [criar](EstadoDasSanfonas& estados, bool alternar) {
            // The card lives only until this call returns, so whatever the next call finds must
            // have been kept in estados.
            auto cartao = criar(estados);
            if (alternar) cartao->alternar();
            return cartao->aberto();
        };
    };
    const struct {
        const char* nome;
        QString chave;
        Abrir abrir;
    } casos[] = {
        {"tarefa", u"m1#tarefa"_s, abrir([](EstadoDasSanfonas& s) {
             return std::make_unique<CartaoDeTarefa>(tarefa(registro(u"concluida"_s)), nullptr, s);
         })},
        {"edicoes", u"m1#arquivos"_s, abrir([edicoes](EstadoDasSanfonas& s) {
             return std::make_unique<CartaoDeEdicoes>(edicoes, nullptr, s);
         })},
        {"ferramentas", u"m1#ferramentas-1"_s, abrir([](EstadoDasSanfonas& s) {
             return std::make_unique<CartaoDeFerramentas>(QList<AcaoDaIa>{acao(u"ler_arquivo"_s)},
                                                          QStringList{}, std::nullopt, u"m1#ferramentas-1"_s,
                                                          nullptr, s);
         })},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Fresh states for each kind of card, so the first answer is that card's own default.
        EstadoDasSanfonas proprios;
        // The default is read and not assumed, so the checks below hold for a card that starts
        // open as well as for one that starts closed.
        const bool antes = c.abrir(proprios, false);
        EXPECT_EQ(c.abrir(proprios, true), !antes);
        EXPECT_EQ(proprios.aberta(c.chave), !antes);
        // An empty optional: toggling wrote nothing to the window root's states.
        EXPECT_EQ(servicos_ui::sanfonas().aberta(c.chave), std::nullopt);
        EXPECT_EQ(c.abrir(proprios, false), !antes);
        // Built on the root's states, the same card still shows its default, so the flag set in
        // proprios did not leak into them.
        EXPECT_EQ(c.abrir(servicos_ui::sanfonas(), false), antes);
    }
}

TEST_F(CartoesNaTela, TheLineCounterAnimatesWithinItsBounds) {
    QWidget janela;
    // Three rows for the three cases: no progress given, progress with zero lines, and progress
    // with 400 lines. For the last one 400 × 9 + 320 = 3920 is cut to 1450 ms.
    auto* sem = new LinhaEmCurso(u"Pensando"_s, std::nullopt, &janela);
    auto* zero = new LinhaEmCurso(u"Escrevendo"_s, Json{{"arquivo", "a.c"}, {"linhas", 0}}, &janela);
    auto* linha = new LinhaEmCurso(u"Escrevendo"_s, Json{{"arquivo", "a.c"}, {"linhas", 400}}, &janela);
    janela.show();
    // No progress, or 0 lines: no counter.
    EXPECT_FALSE(sem->findChild<QWidget*>(u"contador"_s)->isVisibleTo(&janela));
    EXPECT_FALSE(zero->findChild<QWidget*>(u"contador"_s)->isVisibleTo(&janela));
    EXPECT_FALSE(zero->animando());
    EXPECT_TRUE(sem->findChild<QLabel*>(u"rotulo-em-curso"_s));
    // 0 → 400 runs for the upper bound; the shown count climbs and ends on the target.
    EXPECT_EQ(linha->duracaoDaAnimacao(), 1450);
    EXPECT_TRUE(linha->findChild<QWidget*>(u"contador"_s)->isVisibleTo(&janela));
    // A count above zero shows that the animation has begun to climb; the wait after this one lets
    // it finish.
    ASSERT_TRUE(apoio::girarAte([&] { return linha->mostrado() > 0; }, 5'000));
    ASSERT_TRUE(apoio::girarAte([&] { return !linha->animando(); }, 5'000));
    EXPECT_EQ(linha->mostrado(), 400);
    // The accessible name carries the final number with its unit, so the count is available as
    // words and not only as a drawing.
    EXPECT_EQ(linha->findChild<QWidget*>(u"contador"_s)->accessibleName(), u"400 linhas recebidas"_s);
    // The last count has slid into place, fully shown.
    auto* selo = linha->findChild<Diferenca*>();
    ASSERT_TRUE(selo);
    // The number is final before its badge has finished moving, so the position gets a wait of its
    // own.
    ASSERT_TRUE(apoio::girarAte([&] { return selo->pos().y() == 0; }, 2'000));
    EXPECT_EQ(selo->mais(), u"+400"_s);
    // 400 → 410: 10 × 9 + 320.
    linha->definir(u"Escrevendo"_s, Json{{"arquivo", "a.c"}, {"linhas", 410}});
    EXPECT_EQ(linha->duracaoDaAnimacao(), 410);
    // The same count again starts nothing.
    ASSERT_TRUE(apoio::girarAte([&] { return !linha->animando(); }, 5'000));
    linha->definir(u"Escrevendo"_s, Json{{"arquivo", "a.c"}, {"linhas", 410}});
    EXPECT_FALSE(linha->animando());
    // Out of range: held to 0..999,999,999; a malformed count is none.
    linha->animarAte(5'000'000'000LL);
    ASSERT_TRUE(apoio::girarAte([&] { return !linha->animando(); }, 5'000));
    // Five billion does not fit in 32 bits; the count has to stop at the upper bound and not wrap
    // around.
    EXPECT_EQ(linha->mostrado(), 999'999'999);
    linha->animarAte(-5);
    ASSERT_TRUE(apoio::girarAte([&] { return !linha->animando(); }, 5'000));
    // The negative target is raised to 0, so the row counts all the way down and does not go below
    // it.
    EXPECT_EQ(linha->mostrado(), 0);
    auto* torta = new LinhaEmCurso(u"x"_s, Json{{"arquivo", "a.c"}, {"linhas", "muitas"}}, &janela);
    // The count is a word and not a number, so the target stays 0, the same as for a row with no
    // lines.
    EXPECT_EQ(torta->alvo(), 0);
    // A row that goes away mid-animation: later frames reach nothing.
    auto* curta = new LinhaEmCurso(u"x"_s, Json{{"linhas", 300}}, &janela);
    curta->show();
    girar();
    // Counting to 300 would take the full 1450 ms and girar runs for a small part of that, so the
    // row is deleted while its animation is still going. The girar after it gives late frames the
    // chance to arrive.
    delete curta;
    girar();
}
