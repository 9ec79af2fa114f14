// The conversation's checkpoint list and the review dialog it opens, on the real central
// state and database with the turns' files on disk: newest first, undo through the
// dialog, the completion check's order, and the answer cards' undo summary.

#include "core/app_state/servicos.h"
#include "ui/chat/lista_de_checkpoints.h"

#include "apoio/captura.h"
#include "apoio/repositorio_git.h"
#include "apoio/texto_de_fora.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/revisao/revisao_de_alteracoes.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/assincrono.h"
#include "core/registros/execucao_tarefa.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/chat/cartoes_da_resposta.h"
#include "ui/chat/sanfona_de_acoes.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// Holds what the list tests share: a saved conversation, a temporary git repository for the turns'
// files, and a window in which dropdowns and panels open. Tests replace global question hooks to
// answer without a person, so the fixture keeps the originals and puts them back.
class CheckpointsDaConversa : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        // The canonical path resolves symbolic links in the temporary directory, so paths built
        // from raiz can be compared as text with those the review reports.
        raiz = QFileInfo(arquivos.path()).canonicalFilePath();
        apoio::criarRepositorio(raiz);
        c = nova(u"c1"_s);
        // The conversation is stored before any answer that refers to its id.
        aguardar(servicos::db().upsertConversation(c));
        janela = std::make_unique<QWidget>();
        janela->resize(1000, 700);
        janela->show();
        girar();
    }
    // The hooks go back first, then whatever is open is closed and events run, which lets the
    // waiting coroutine finish. The task is dropped before the window whose pointer it was given,
    // and the base class is torn down last.
    void TearDown() override {
        DialogoDeRevisao::perguntarRecusa() = padrao;
        revisao_codigo::perguntar() = padraoDaPergunta;
        if (auto* p = largura::painelAberto(janela.get())) p->fechar();
        if (auto* d = largura::dropdownAberto(janela.get())) d->fechar();
        AvisoNoTopo::esconderAvisos();
        girar();
        tarefa.reset();
        janela.reset();
        tema::aplicar(tema::Modo::claro, 1.0);
        TurnoDoDono::TearDown();
    }
    // An answer `id` whose turn changed each file from "<name>-antes\n" to "<name>-depois\n".
    Message resposta(const QString& id, qint64 quando, const QStringList& nomes, const QString& pedido) {
        // Starts empty and is passed back in for each file, so one checkpoint gathers all the
        // names of the turn.
        std::optional<CheckpointDoTurno> cp;
        for (const QString& n : nomes) {
            const QString caminho = raiz + u'/' + n;
            cp = Checkpoints::guardarAntes(cp, n.toUtf8() + "-antes\n", caminho, true, id);
            cp->criadoEm = quando;
            const QByteArray depois = n.toUtf8() + "-depois\n";
            // The "-antes" text is never written to disk here; it exists in the checkpoint alone.
            // A test that later reads "a.txt-antes\n" from the file therefore knows the undo wrote
            // it.
            apoio::escreverArquivo(caminho, depois);
            Checkpoints::guardarDepois(*cp, caminho, depois);
        }
        Message m(id, c.id, u"assistant"_s, {ContentPart::text(u"feito"_s)}, quando, quando);
        ExecucaoDaTarefa e;
        e.definir("etapa", "concluida");
        e.definir("pedido", json::js(pedido));
        // Needs at least one name in nomes, because with an empty list there is no checkpoint to
        // turn into JSON.
        e.definir("checkpoint", cp->paraJson());
        m.execucao = e;
        aguardar(servicos::db().upsertMessage(m));
        return m;
    }
    // A file that cannot be opened gives "<ausente>", so it is not mistaken for an empty one.
    QByteArray ler(const QString& nome) const {
        QFile f(raiz + u'/' + nome);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
    }
    // The task outlives this call: it completes once the list, or the review opened from it, is
    // closed. Before calling this again a test waits for the earlier task, because the assignment
    // replaces it.
    void mostrar() {
        tarefa = lista_de_checkpoints::mostrarCheckpointsDaConversa(janela.get(), estado().revisao(), c.id);
        ASSERT_TRUE(apoio::girarAte([&] { return lista() != nullptr; }));
    }
    // Looked up afresh on each call and null when no dropdown is open, so no pointer is kept to a
    // list that has closed.
    ListaDeCheckpoints* lista() const {
        auto* d = largura::dropdownAberto(janela.get());
        return d ? d->findChild<ListaDeCheckpoints*>() : nullptr;
    }
    DialogoDeRevisao* dialogo() const {
        auto* p = largura::painelAberto(janela.get());
        return p ? p->findChild<DialogoDeRevisao*>() : nullptr;
    }

    // Copied when the fixture is built, before a test body can replace the hook.
    const std::function<QCoro::Task<bool>(QWidget*)> padrao = DialogoDeRevisao::perguntarRecusa();
    const std::function<QCoro::Task<bool>(QWidget*, QString, QString)> padraoDaPergunta =
        revisao_codigo::perguntar();
    QTemporaryDir arquivos;
    QString raiz;
    Conversation c = nova(u"c1"_s);
    std::unique_ptr<QWidget> janela;
    std::optional<QCoro::Task<>> tarefa;
};

} // namespace

// A result without conflicts or errors gives no message, and restored files are never mentioned.
// The optional text stands in for the conflicting paths, not for the errors: with /p/a in conflict
// and /p/b failed, the text replaces the first line and the second stays. Without conflicts the
// text is not used.
TEST(FalhaDoDesfazer, ConflictsFirstThenFailures) {
    ResultadoDeRestauracao r;
    EXPECT_FALSE(lista_de_checkpoints::falhaDoDesfazer(r));
    r.restaurados = {u"/p/ok"_s};
    r.conflitos = {u"/p/a"_s};
    r.erros = {u"/p/b: sem permissão"_s};
    EXPECT_EQ(lista_de_checkpoints::falhaDoDesfazer(r), u"/p/a\n/p/b: sem permissão"_s);
    EXPECT_EQ(lista_de_checkpoints::falhaDoDesfazer(r, u"O arquivo mudou depois deste turno."_s),
              u"O arquivo mudou depois deste turno.\n/p/b: sem permissão"_s);
    r.conflitos.clear();
    EXPECT_EQ(lista_de_checkpoints::falhaDoDesfazer(r, u"O trecho mudou depois deste turno."_s),
              u"/p/b: sem permissão"_s);
}

TEST(ResumoDoDesfazerTurno, WhatWasRestoredThenConflictsThenFailures) {
    // Each result lists restored files, conflicts and errors, in that order. Conflicts alone, with
    // nothing restored, give the single "Não desfiz" sentence; adding one error to the same
    // conflict switches to the detailed form that starts with "Nenhum arquivo restaurado."
    const struct {
        const char* nome;
        ResultadoDeRestauracao resultado;
        QString resumo;
    } casos[] = {
        {"complete", {{u"/p/a"_s, u"/p/b"_s}, {}, {}}, u"2 arquivo(s) restaurado(s)."_s},
        {"most files back, one changed since",
         {{u"/p/a"_s, u"/p/b"_s}, {u"/p/c"_s}, {}},
         u"2 arquivo(s) restaurado(s).\nMudaram depois deste turno e ficaram como estão:\n/p/c"_s},
        // A write failure is not "a file changed".
        {"a write failure",
         {{u"/p/a"_s}, {}, {u"Não consegui gravar /p/b."_s}},
         u"1 arquivo(s) restaurado(s).\nNão consegui restaurar:\nNão consegui gravar /p/b."_s},
        {"a later change stopped it before any write",
         {{}, {u"/p/a"_s}, {}},
         u"Não desfiz: há arquivo alterado depois deste turno."_s},
        {"nothing back",
         {{}, {u"/p/a"_s}, {u"Não consegui remover /p/b."_s}},
         u"Nenhum arquivo restaurado.\nMudaram depois deste turno e ficaram como estão:\n/p/a\n"
         u"Não consegui restaurar:\nNão consegui remover /p/b."_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(lista_de_checkpoints::resumoDoDesfazerTurno(c.resultado), c.resumo) << c.nome;
}

TEST_F(CheckpointsDaConversa, AnEmptyConversationSaysSo) {
    mostrar();
    auto* vazio = lista()->findChild<QLabel*>(u"checkpoints-vazio"_s);
    ASSERT_TRUE(vazio);
    EXPECT_EQ(vazio->text(), u"Nenhuma alteração de arquivo nesta conversa."_s);
    apoio::salvarCaptura(largura::dropdownAberto(janela.get())->moldura(), u"checkpoints_vazio_claro"_s);
    largura::dropdownAberto(janela.get())->fechar();
    // Closing the list without a choice must also end the task, and without opening a review.
    ASSERT_TRUE(apoio::girarAte([&] { return tarefa->isReady(); }));
    EXPECT_FALSE(dialogo());
}

TEST_F(CheckpointsDaConversa, NewestFirstAndUndoThroughTheReviewDialog) {
    // Saved oldest first, ten minutes apart (600'000 ms), so the expected order is the reverse of
    // the order of insertion.
    resposta(u"r1"_s, 1'700'000'000'000, {u"a.txt"_s}, u"primeiro pedido"_s);
    resposta(u"r2"_s, 1'700'000'600'000, {u"b.txt"_s, u"c.txt"_s}, u"corrija o <b>bug</b> do login"_s);
    // A turn whose files are all back already: listed with the restore icon.
    aguardar(estado().revisao().desfazerTurno(c.id, u"r1"_s));
    mostrar();
    QList<QPushButton*> linhas = lista()->findChildren<QPushButton*>();
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_EQ(linhas[0]->objectName(), u"checkpoint-r2"_s);
    EXPECT_EQ(linhas[1]->objectName(), u"checkpoint-r1"_s);
    EXPECT_TRUE(linhas[0]->findChild<QLabel*>(u"icone-diferencas"_s));
    EXPECT_TRUE(linhas[1]->findChild<QLabel*>(u"icone-restaurado"_s));
    // Cut to one line on screen; whole (and never markup) in its tooltip.
    auto* subtitulo = linhas[0]->findChild<QLabel*>(u"subtitulo"_s);
    EXPECT_EQ(apoio::dicaComoMostrada(subtitulo->toolTip()), u"2 arquivos · corrija o <b>bug</b> do login"_s);
    EXPECT_TRUE(subtitulo->text().startsWith(u"2 arquivos · corrija"_s));
    // Plain text keeps the <b> in the request as typed characters instead of turning it into bold.
    EXPECT_EQ(subtitulo->textFormat(), Qt::PlainText);
    EXPECT_EQ(linhas[0]->findChild<QLabel*>(u"titulo"_s)->text(),
              lista_de_checkpoints::tituloDaLinha(1'700'000'600'000));
    apoio::salvarCaptura(largura::dropdownAberto(janela.get())->moldura(), u"checkpoints_lista_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    largura::dropdownAberto(janela.get())->fechar();
    // The first task must be over before mostrar() puts a new one in its place.
    ASSERT_TRUE(apoio::girarAte([&] { return tarefa->isReady(); }));
    mostrar();
    apoio::salvarCaptura(largura::dropdownAberto(janela.get())->moldura(), u"checkpoints_lista_escuro"_s);

    // Choosing the newest turn opens its review; undoing one file puts it back on disk.
    QTest::mouseClick(lista()->findChild<QPushButton*>(u"checkpoint-r2"_s), Qt::LeftButton);
    // The dialog can appear before its files are loaded, so the wait is for the button that
    // refuses a file.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return dialogo() && dialogo()->findChild<QPushButton*>(u"rejeitar-arquivo"_s); }));
    EXPECT_EQ(dialogo()->selecionado(), raiz + u"/b.txt"_s);
    // Answers yes at once, in place of a question that would wait for a person.
    revisao_codigo::perguntar() = [](QWidget*, QString, QString) -> QCoro::Task<bool> { co_return true; };
    QTest::mouseClick(dialogo()->findChild<QPushButton*>(u"rejeitar-arquivo"_s), Qt::LeftButton);
    // Waits for the dialog to be idle as well as for the file, so that the next click does not
    // land while the undo is still finishing.
    ASSERT_TRUE(apoio::girarAte([&] { return ler(u"b.txt"_s) == "b.txt-antes\n" && !dialogo()->ocupado(); }));
    EXPECT_EQ(ler(u"c.txt"_s), "c.txt-depois\n");

    // Refusing everything with c.txt changed by hand: the dialog says so and stays open.
    apoio::escreverArquivo(raiz + u"/c.txt"_s, "à mão\n");
    DialogoDeRevisao::perguntarRecusa() = [](QWidget*) -> QCoro::Task<bool> { co_return true; };
    QTest::mouseClick(dialogo()->findChild<QPushButton*>(u"recusar-tudo"_s), Qt::LeftButton);
    // The notice names the file in conflict, which tells this refusal apart from a general
    // failure.
    ASSERT_TRUE(apoio::girarAte([&] { return AvisoNoTopo::avisosVisiveis().contains(raiz + u"/c.txt"_s); }));
    EXPECT_TRUE(dialogo());
    EXPECT_EQ(ler(u"c.txt"_s), "à mão\n");

    // While an answer runs, nothing is touched.
    estado().sessoesDoTurno().sessaoDe(c.id)->gerando = true;
    // The question hook still answers yes, so it is the running answer that stops the refusal.
    QTest::mouseClick(dialogo()->findChild<QPushButton*>(u"recusar-tudo"_s), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] {
        return AvisoNoTopo::avisosVisiveis().contains(
            u"Aguarde a resposta terminar antes de revisar alterações."_s);
    }));
    estado().sessoesDoTurno().sessaoDe(c.id)->gerando = false;
    largura::painelAberto(janela.get())->fechar();
    ASSERT_TRUE(apoio::girarAte([&] { return tarefa->isReady(); }));
}

TEST_F(CheckpointsDaConversa, TheCardsUndoTheTurnWithASummary) {
    const Message m = resposta(u"r1"_s, 1'700'000'000'000, {u"a.txt"_s, u"b.txt"_s}, u"pedido"_s);
    OperacoesDaSanfona op;
    // Fills the operations that apply to this message and leaves the others empty; the tests read
    // an empty function as "not offered".
    lista_de_checkpoints::ligarCartoes(ServicosDoChat{}, op, c.id, m);
    ASSERT_TRUE(op.desfazerTurno);
    ASSERT_TRUE(op.revisar);
    EXPECT_EQ(aguardar(op.desfazerTurno()), u"2 arquivo(s) restaurado(s)."_s);
    EXPECT_EQ(ler(u"a.txt"_s), "a.txt-antes\n");

    // Undone already: nothing left to undo; a file changed later blocks a later turn's undo.
    const auto guardada = estado_teste::EstadoTeste::guardada(c.id, u"r1"_s);
    // Read again from the database because m still carries the checkpoint as it was before the
    // undo, and the operations are decided from the message passed in.
    ASSERT_TRUE(guardada);
    OperacoesDaSanfona depois;
    lista_de_checkpoints::ligarCartoes(ServicosDoChat{}, depois, c.id, *guardada);
    EXPECT_FALSE(depois.desfazerTurno);
    const Message m2 = resposta(u"r2"_s, 1'700'000'100'000, {u"d.txt"_s}, u"outro"_s);
    apoio::escreverArquivo(raiz + u"/d.txt"_s, "à mão\n");
    OperacoesDaSanfona outro;
    lista_de_checkpoints::ligarCartoes(ServicosDoChat{}, outro, c.id, m2);
    // The disk holds "à mão\n" where the checkpoint recorded "d.txt-depois\n", so the undo counts
    // the file as changed later and writes nothing.
    EXPECT_EQ(aguardar(outro.desfazerTurno()), u"Não desfiz: há arquivo alterado depois deste turno."_s);
    EXPECT_EQ(ler(u"d.txt"_s), "à mão\n");

    // An answer without a checkpoint gets neither.
    Message sem(u"r3"_s, c.id, u"assistant"_s, {ContentPart::text(u"oi"_s)}, 1, 1);
    OperacoesDaSanfona nada;
    lista_de_checkpoints::ligarCartoes(ServicosDoChat{}, nada, c.id, sem);
    EXPECT_FALSE(nada.desfazerTurno);
    EXPECT_FALSE(nada.revisar);
}

TEST_F(CheckpointsDaConversa, TheTaskCardAsksThenUndoesWhatIsLeftOnDisk) {
    resposta(u"r1"_s, 1'700'000'000'000, {u"a.txt"_s, u"b.txt"_s, u"c.txt"_s}, u"pedido"_s);
    // One file put back already through the review: the question counts the two left.
    aguardar(estado().revisao().desfazerArquivo(c.id, u"r1"_s, raiz + u"/a.txt"_s));
    ASSERT_EQ(ler(u"a.txt"_s), "a.txt-antes\n");
    const std::optional<Message> guardada = EstadoTeste::guardada(c.id, u"r1"_s);
    ASSERT_TRUE(guardada && guardada->execucao);

    EntradasDaSanfona e;
    e.mensagemId = guardada->id;
    e.acoes = guardada->acoes;
    e.execucao = guardada->execucao;
    // The operations must be in place before the accordion is built, since it receives the entries
    // in its constructor.
    lista_de_checkpoints::ligarCartoes(ServicosDoChat{}, e.operacoes, c.id, *guardada);
    ASSERT_TRUE(e.operacoes.desfazerTurno);
    auto* sanfona = new SanfonaDeAcoes(e, janela.get());
    sanfona->show();
    auto* cartao = sanfona->findChild<CartaoDeTarefa*>(u"cartao-de-tarefa"_s);
    ASSERT_TRUE(cartao);
    cartao->alternar();
    SecaoDaTarefa* checkpoint = cartao->secao(u"Checkpoint local"_s);
    ASSERT_TRUE(checkpoint);
    // The header counts the files of the checkpoint, 3 with the restored a.txt, while the question
    // further down counts the 2 still to be undone.
    EXPECT_EQ(checkpoint->cabecalho(), u"Checkpoint local · 3"_s);
    EXPECT_TRUE(checkpoint->textos().contains(raiz + u"/a.txt — restaurado"_s));

    QStringList perguntas;
    bool sim = false;
    // Hides the fixture's member of the same name and holds a different hook. TearDown does not
    // restore this one, so the test does so at its end.
    const cartoes_da_resposta::Pergunta padrao = cartoes_da_resposta::perguntar();
    // Captures by reference, so changing sim later changes the answer without installing the hook
    // again. For the same reason the hook must not outlive these locals.
    cartoes_da_resposta::perguntar() = [&](QWidget*, QString, QString titulo, QString texto, QString,
                                           QString) -> QCoro::Task<bool> {
        perguntas << titulo + u'|' + texto;
        co_return sim;
    };
    // "Cancelar": nothing changes on disk.
    cartao->findChild<QPushButton*>(u"desfazer-turno"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return perguntas.size() == 1; }));
    EXPECT_EQ(perguntas[0],
              u"Desfazer alterações deste turno?|2 arquivo(s) voltarão ao estado anterior. Se algum "
              u"deles mudou depois, o Lumora não vai sobrescrever."_s);
    // Gives an undo that should not happen the time to show itself before the disk is checked.
    girar();
    EXPECT_EQ(ler(u"b.txt"_s), "b.txt-depois\n");
    sim = true;
    cartao->findChild<QPushButton*>(u"desfazer-turno"_s)->click();
    ASSERT_TRUE(apoio::girarAte(
        [&] { return AvisoNoTopo::avisosVisiveis().contains(u"2 arquivo(s) restaurado(s)."_s); }));
    EXPECT_EQ(ler(u"b.txt"_s), "b.txt-antes\n");
    EXPECT_EQ(ler(u"c.txt"_s), "c.txt-antes\n");
    // Removes the success notice so that the next wait looks at what the second card says.
    AvisoNoTopo::esconderAvisos();

    // A file edited after the turn: the undo refuses, says so, and leaves every file as it is.
    resposta(u"r2"_s, 1'700'000'100'000, {u"d.txt"_s, u"e.txt"_s}, u"outro"_s);
    apoio::escreverArquivo(raiz + u"/d.txt"_s, "à mão\n");
    const std::optional<Message> segunda = EstadoTeste::guardada(c.id, u"r2"_s);
    ASSERT_TRUE(segunda);
    EntradasDaSanfona e2;
    e2.mensagemId = segunda->id;
    e2.execucao = segunda->execucao;
    lista_de_checkpoints::ligarCartoes(ServicosDoChat{}, e2.operacoes, c.id, *segunda);
    auto* outra = new SanfonaDeAcoes(e2, janela.get());
    outra->show();
    auto* cartao2 = outra->findChild<CartaoDeTarefa*>(u"cartao-de-tarefa"_s);
    cartao2->alternar();
    // sim is still true, so the question is accepted and the refusal comes from comparing the
    // files.
    cartao2->findChild<QPushButton*>(u"desfazer-turno"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] {
        return AvisoNoTopo::avisosVisiveis().contains(
            u"Não desfiz: há arquivo alterado depois deste turno."_s);
    }));
    EXPECT_EQ(ler(u"d.txt"_s), "à mão\n");
    // e.txt still matched its checkpoint, yet it stays as it is: one changed file stops the undo
    // of the whole turn before the first write.
    EXPECT_EQ(ler(u"e.txt"_s), "e.txt-depois\n");
    cartoes_da_resposta::perguntar() = padrao;
}

TEST_F(CheckpointsDaConversa, TheEditsCardOpensTheReviewOfTheTurnsChangedFiles) {
    Message m = resposta(u"r1"_s, 1'700'000'000'000, {u"a.txt"_s, u"b.txt"_s}, u"pedido"_s);
    // The actions are added to the message in memory after it was stored, one for each changed
    // file, because the edits card is built from them and resposta() sets none.
    for (const QString& n : {u"a.txt"_s, u"b.txt"_s}) {
        AcaoDaIa::Campos a;
        a.ferramenta = u"editar_arquivo"_s;
        a.rotulo = u"Editou "_s + n;
        a.detalhe = raiz + u'/' + n;
        a.diferenca = u"+1 -1"_s;
        m.acoes << AcaoDaIa(a);
    }
    EntradasDaSanfona e;
    e.mensagemId = m.id;
    e.acoes = m.acoes;
    e.execucao = m.execucao;
    // The conversation is not the open one (a side panel's): the card still reviews its answer.
    lista_de_checkpoints::ligarCartoes(ServicosDoChat{}, e.operacoes, c.id, m);
    ASSERT_TRUE(e.operacoes.revisar);
    auto* sanfona = new SanfonaDeAcoes(e, janela.get());
    sanfona->show();
    auto* edicoes = sanfona->findChild<CartaoDeEdicoes*>(u"cartao-de-edicoes"_s);
    ASSERT_TRUE(edicoes);
    EXPECT_TRUE(edicoes->temRevisaoProfissional());
    edicoes->findChild<QPushButton*>(u"revisar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return dialogo() != nullptr; }));
    // Both files of the turn reach the dialog, and the card does not enter its own reviewing
    // state: its button still reads "Revisar".
    EXPECT_EQ(dialogo()->filtradosParaTeste().size(), 2);
    EXPECT_FALSE(edicoes->revisando());
    EXPECT_EQ(edicoes->findChild<QPushButton*>(u"revisar"_s)->text(), u"Revisar"_s);
}
