#include "ui/chat/sanfona_de_acoes.h"

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/raiz_nova.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/base/assincrono.h"
#include "core/projetos/projeto.h"
#include "main/objetos_da_janela.h"
#include "ui/base/tema.h"
#include "ui/chat/entrega_da_tarefa.h"
#include "ui/chat/lista_de_checkpoints.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <functional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

AcaoDaIa acao(const QString& ferramenta, bool ok = true, const QString& saida = {},
              const QString& diferenca = {}, const QString& detalhe = {}) {
    AcaoDaIa::Campos c;
    c.ferramenta = ferramenta;
    c.rotulo = ferramenta;
    c.ok = ok;
    c.saida = saida;
    c.diferenca = diferenca;
    c.detalhe = detalhe;
    return AcaoDaIa(c);
}

using Estado = PassoDoPlano::Estado;

} // namespace

TEST(SanfonaDeAcoes, OnlyToolsThatChangedAFileCountAsEdits) {
    struct Caso {
        const char* ferramenta;
        const char* diferenca;
        bool edicao;
    };
    for (const Caso& c : {Caso{"editar_arquivo", "+2 -1", true}, Caso{"escrever_arquivo", "+10", true},
                          Caso{"aplicar_patch", "+1 -1", true}, Caso{"remover_arquivo", "-30", true},
                          Caso{"editar_arquivo", "", false}, Caso{"editar_arquivo", "   \n", false},
                          Caso{"ler_arquivo", "+2", false}, Caso{"rodar_comando", "+2", false}}) {
        SCOPED_TRACE(std::string(c.ferramenta) + " / " + c.diferenca);
        EXPECT_EQ(chat_page::acaoEhEdicaoDeArquivo(
                      acao(QString::fromLatin1(c.ferramenta), true, {}, QString::fromLatin1(c.diferenca))),
                  c.edicao);
    }
}

TEST(SanfonaDeAcoes, TheLastSuccessfulWorkPlanGivesTheSteps) {
    const auto plano = [](const QString& saida, bool ok = true) {
        return acao(u"plano_de_trabalho"_s, ok, saida);
    };
    // Three states, CR/LF line breaks, short and unknown lines skipped.
    auto passos = PassoDoPlano::doUltimoPlano(
        {plano(u"[x] a\r\n[>] b\r[ ] c\n[X] maiúsculo\n[x]\n  [x] d  \n- [ ] lista"_s)});
    ASSERT_TRUE(passos);
    const QList<PassoDoPlano> esperado = {{u"a"_s, Estado::feito},
                                          {u"b"_s, Estado::fazendo},
                                          {u"c"_s, Estado::pendente},
                                          {u"d"_s, Estado::feito}};
    EXPECT_EQ(*passos, esperado);

    // The later successful plan wins; a later failed one does not hide it.
    passos = PassoDoPlano::doUltimoPlano(
        {plano(u"[x] velho"_s), plano(u"[ ] novo"_s), plano(u"[x] falhou"_s, false)});
    ASSERT_TRUE(passos);
    EXPECT_EQ(passos->first().texto, u"novo"_s);

    // Nothing readable, or no plan at all: no card.
    EXPECT_FALSE(PassoDoPlano::doUltimoPlano({plano(u"[x]\n[>]\nab\n* item"_s)}));
    EXPECT_FALSE(PassoDoPlano::doUltimoPlano({acao(u"ler_arquivo"_s)}));
    EXPECT_FALSE(PassoDoPlano::doUltimoPlano({plano(u"[x] a"_s, false)}));

    CartaoDePlano cartao(*PassoDoPlano::doUltimoPlano({plano(u"[x] a\n[>] b\n[ ] c"_s)}));
    EXPECT_EQ(cartao.contagem(), u"1/3"_s);
}

TEST(SanfonaDeAcoes, PathsIntoTaskAreasReadAsProjectPaths) {
    const QString troca = u"Área temporária do Lumora → Projeto/"_s;
    struct Caso {
        QString entrada;
        QString saida;
    };
    const QList<Caso> casos = {
        {u"x/areas_de_tarefa/abc/src/a.c"_s, troca + u"src/a.c"_s},
        {u"editou /home/ana/.lumora/areas_de_tarefa/t-9/lib/b.py agora"_s, troca + u"lib/b.py agora"_s},
        {u"C:\\Users\\ana\\AREAS_DE_TAREFA\\t1\\main.rs"_s, troca + u"main.rs"_s},
        {u"/p/areas_de_tarefa/a/x.c\nsem área\n/q/areas_de_tarefa/b/y.c"_s,
         troca + u"x.c\nsem área\n"_s + troca + u"y.c"_s},
        {u"nada a encurtar"_s, u"nada a encurtar"_s},
        // The area's own folder with nothing after it is not a path into the area.
        {u"/p/areas_de_tarefa/abc"_s, u"/p/areas_de_tarefa/abc"_s},
        // Two paths on one line: the second goes with what precedes it from the end of the first.
        {u"cp /a/areas_de_tarefa/t/x.c /b/areas_de_tarefa/t/y.c"_s, troca + troca + u"y.c"_s},
        {u"antes\r\nrodou em /p/areas_de_tarefa/t/z.rs\r\ndepois"_s,
         u"antes\r\n"_s + troca + u"z.rs\r\ndepois"_s},
        // A 100 KB line of an MCP call's arguments ending in an area folder without a path
        // after it comes back as it is, then with one its whole start goes.
        {QString(100'000, u'x') + u" \"cwd\":\"/h/areas_de_tarefa/t1\"}"_s,
         QString(100'000, u'x') + u" \"cwd\":\"/h/areas_de_tarefa/t1\"}"_s},
        {QString(100'000, u'x') + u" /h/areas_de_tarefa/t1/a.c"_s, troca + u"a.c"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.entrada.toStdString());
        EXPECT_EQ(chat_page::caminhoDeAreaParaExibicao(c.entrada), c.saida);
    }
}

class SanfonaNaTela : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        tema::aplicar(tema::Modo::claro, 1.0);
        // The window root's objects made anew, the deliveries' kept answers among them.
        apoio::refazerObjetosDaJanela();
    }
    void TearDown() override { apoio::refazerObjetosDaJanela(); }
};

TEST_F(SanfonaNaTela, TheCardsFollowWhatTheAnswerDid) {
    // Reads and searches alone: no edits card; a blank change is no edit.
    EntradasDaSanfona e;
    e.mensagemId = u"m1"_s;
    e.acoes = {acao(u"ler_arquivo"_s), acao(u"editar_arquivo"_s, true, {}, u" "_s, u"a.c"_s)};
    EXPECT_TRUE(SanfonaDeAcoes(e).cartoes().isEmpty());

    e.acoes << acao(u"plano_de_trabalho"_s, true, u"[x] ler\n[>] editar\n[ ] testar"_s)
            << acao(u"editar_arquivo"_s, true, {}, u"+3 -1"_s, u"/p/areas_de_tarefa/t/src/a.c"_s)
            << acao(u"escrever_arquivo"_s, true, {}, u"+5"_s, u"b.c"_s);
    e.execucao = ExecucaoDaTarefa();
    int abertas = 0;
    e.operacoes.abrirTarefas = [&abertas] { ++abertas; };
    SanfonaDeAcoes sanfona(e);
    EXPECT_EQ(sanfona.cartoes(),
              (QStringList{u"cartao-de-plano"_s, u"cartao-de-tarefa"_s, u"cartao-de-edicoes"_s}));
    auto* edicoes = sanfona.findChild<CartaoDeEdicoes*>(u"cartao-de-edicoes"_s);
    ASSERT_TRUE(edicoes);
    EXPECT_EQ(edicoes->cabecalho()->titulo(), u"Editou 2 arquivos"_s);
    edicoes->alternar();
    QStringList arquivos;
    for (LinhaDeAcao* l : edicoes->linhasVisiveis()) {
        l->alternar();
        arquivos << l->findChild<QLabel*>(u"detalhe"_s)->text();
    }
    EXPECT_EQ(arquivos, (QStringList{u"Área temporária do Lumora → Projeto/src/a.c"_s, u"b.c"_s}));
    // The task card opens the tasks panel; its open state is remembered by key.
    auto* tarefa = sanfona.findChild<CartaoDeTarefa*>(u"cartao-de-tarefa"_s);
    ASSERT_TRUE(tarefa);
    EXPECT_FALSE(tarefa->aberto());
    tarefa->alternar();
    tarefa->findChild<QToolButton*>(u"abrir-tarefas"_s)->click();
    EXPECT_EQ(abertas, 1);
    EXPECT_EQ(servicos_ui::sanfonas().aberta(u"m1#tarefa"_s), true);
    // No checkpoint in the record: no undo button, even with the operation.
    EntradasDaSanfona comDesfazer = e;
    comDesfazer.operacoes.desfazerTurno = []() -> QCoro::Task<QString> {
        co_return u"2 arquivo(s) restaurado(s)."_s;
    };
    SanfonaDeAcoes desfazivel(comDesfazer);
    EXPECT_FALSE(desfazivel.findChild<QPushButton*>(u"desfazer-turno"_s));
    SanfonaDeAcoes denovo(e);
    EXPECT_TRUE(denovo.findChild<CartaoDeTarefa*>(u"cartao-de-tarefa"_s)->aberto());

    // A stack with the same cards takes new state in place; a plan card, or other cards,
    // make it be built again.
    EXPECT_FALSE(denovo.atualizar(e));
    EntradasDaSanfona semPlano = e;
    semPlano.acoes.removeAt(2);
    SanfonaDeAcoes viva(semPlano);
    auto* cartaoVivo = viva.findChild<CartaoDeTarefa*>(u"cartao-de-tarefa"_s);
    EntradasDaSanfona concluida = semPlano;
    ExecucaoDaTarefa fim;
    fim.definir("etapa", "concluida");
    concluida.execucao = fim;
    EXPECT_TRUE(viva.atualizar(concluida));
    EXPECT_EQ(viva.findChild<CartaoDeTarefa*>(u"cartao-de-tarefa"_s), cartaoVivo);
    EXPECT_EQ(cartaoVivo->titulo(), u"Tarefa concluída e verificada"_s);
    EntradasDaSanfona outra = concluida;
    outra.mensagemId = u"m2"_s;
    EXPECT_FALSE(viva.atualizar(outra));
    EntradasDaSanfona semEdicoes = concluida;
    semEdicoes.acoes = {acao(u"ler_arquivo"_s)};
    EXPECT_FALSE(viva.atualizar(semEdicoes));
    // Cards drawn in one theme are drawn again in another.
    tema::aplicar(tema::Modo::escuro, 1.0);
    EXPECT_FALSE(viva.atualizar(concluida));
    tema::aplicar(tema::Modo::claro, 1.0);

    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        SanfonaDeAcoes vista(e);
        vista.findChild<CartaoDeEdicoes*>(u"cartao-de-edicoes"_s)->alternar();
        vista.resize(640, vista.sizeHint().height());
        apoio::salvarCaptura(&vista, escuro ? u"sanfona_escuro"_s : u"sanfona_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

// The stack hands its open states to its cards: each card's flag goes there, never to the
// window root's, and a stack built again on the same states shows the cards as they were left.
TEST_F(SanfonaNaTela, TheCardsKeepTheirOpenFlagsInTheStacksStates) {
    EntradasDaSanfona e;
    e.mensagemId = u"m1"_s;
    e.acoes = {acao(u"editar_arquivo"_s, true, {}, u"+3 -1"_s, u"a.c"_s)};
    e.execucao = ExecucaoDaTarefa();
    const struct {
        const char* nome;
        QString chave;
        std::function<QFrame*(SanfonaDeAcoes&)> cartao;
        std::function<bool(QFrame*)> aberto;
    } casos[] = {
        {"cartao-de-tarefa", u"m1#tarefa"_s,
         [](SanfonaDeAcoes& s) -> QFrame* { return s.findChild<CartaoDeTarefa*>(u"cartao-de-tarefa"_s); },
         [](QFrame* c) { return static_cast<CartaoDeTarefa*>(c)->aberto(); }},
        {"cartao-de-edicoes", u"m1#arquivos"_s,
         [](SanfonaDeAcoes& s) -> QFrame* { return s.findChild<CartaoDeEdicoes*>(u"cartao-de-edicoes"_s); },
         [](QFrame* c) { return static_cast<CartaoDeEdicoes*>(c)->aberto(); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EstadoDasSanfonas proprios;
        {
            SanfonaDeAcoes sanfona(e, nullptr, proprios);
            QFrame* cartao = c.cartao(sanfona);
            ASSERT_TRUE(cartao);
            EXPECT_FALSE(c.aberto(cartao));
            if (auto* t = qobject_cast<CartaoDeTarefa*>(cartao)) t->alternar();
            if (auto* d = qobject_cast<CartaoDeEdicoes*>(cartao)) d->alternar();
        }
        EXPECT_EQ(proprios.aberta(c.chave), true);
        EXPECT_EQ(servicos_ui::sanfonas().aberta(c.chave), std::nullopt);
        SanfonaDeAcoes denovo(e, nullptr, proprios);
        EXPECT_TRUE(c.aberto(c.cartao(denovo)));
        SanfonaDeAcoes doProcesso(e);
        EXPECT_FALSE(c.aberto(c.cartao(doProcesso)));
    }
}

// A run that stopped short says why on its card (its record's words, as plain text, or its
// proof's), and "Continuar com segurança" answers on the card: nothing when the resumption
// started, its reason when the engine refused it. The real engine refuses a conversation
// that is not on this device, and the card reads that reason.
TEST_F(SanfonaNaTela, ABlockedRunSaysWhyAndItsResumeAnswersOnTheCard) {
    ExecucaoDaTarefa bloqueada;
    bloqueada.definir("etapa", "bloqueada");
    bloqueada.definir("pendencias",
                      Json::array({"O ciclo não confirmou progresso material.", "<b>sem ferramentas</b>"}));
    bloqueada.definir("retomada_disponivel", true);
    const struct {
        const char* nome;
        ExecucaoDaTarefa execucao;
        QStringList esperado;
    } casos[] = {
        {"record's pending items",
         bloqueada,
         {u"O ciclo não confirmou progresso material."_s, u"<b>sem ferramentas</b>"_s}},
        {"running: no reason", ExecucaoDaTarefa(), {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(chat_page::motivosDaParada(c.execucao), c.esperado);
    }
    ExecucaoDaTarefa pelaProva;
    pelaProva.definir("etapa", "falhou");
    ComprovanteDaTarefa prova;
    prova.falhas = {u"o teste falhou"_s};
    prova.pendencias = {u"o teste falhou"_s, u"rodar de novo"_s};
    pelaProva.definirComprovante(prova);
    EXPECT_EQ(chat_page::motivosDaParada(pelaProva), (QStringList{u"o teste falhou"_s, u"rodar de novo"_s}));

    EntradasDaSanfona e;
    e.mensagemId = u"m-bloq"_s;
    e.execucao = bloqueada;
    QString resposta = u"A conversa está ocupada."_s;
    int pedidos = 0;
    e.operacoes.retomar = [&]() -> QCoro::Task<QString> {
        ++pedidos;
        co_return assincrono::copia(resposta);
    };
    e.operacoes.abrirTarefas = [] {};
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        SanfonaDeAcoes sanfona(e);
        auto* cartao = sanfona.findChild<CartaoDeTarefa*>(u"cartao-de-tarefa"_s);
        ASSERT_TRUE(cartao);
        if (!cartao->aberto()) cartao->alternar();
        auto* motivo = cartao->findChild<QLabel*>(u"motivo-da-tarefa"_s);
        ASSERT_TRUE(motivo);
        EXPECT_EQ(motivo->textFormat(), Qt::PlainText);
        EXPECT_EQ(motivo->text(), u"O ciclo não confirmou progresso material.\n<b>sem ferramentas</b>"_s);
        // Said once: the pending items are the reason, not listed again below.
        EXPECT_FALSE(cartao->secao(u"O que ainda falta"_s));
        auto* botao = cartao->findChild<QPushButton*>(u"retomar"_s);
        ASSERT_TRUE(botao);
        auto* dito = cartao->findChild<QLabel*>(u"resposta-da-retomada"_s);
        ASSERT_TRUE(dito);
        resposta = u"A conversa está ocupada."_s;
        botao->click();
        ASSERT_TRUE(apoio::girarAte([&] { return dito->isVisibleTo(cartao); }));
        EXPECT_EQ(dito->text(), u"A conversa está ocupada."_s);
        EXPECT_TRUE(botao->isEnabled());
        resposta.clear();
        botao->click();
        ASSERT_TRUE(apoio::girarAte([&] { return !dito->isVisibleTo(cartao); }));
        sanfona.resize(640, sanfona.sizeHint().height());
        resposta = u"A conversa está ocupada."_s;
        botao->click();
        ASSERT_TRUE(apoio::girarAte([&] { return dito->isVisibleTo(cartao); }));
        sanfona.resize(640, sanfona.sizeHint().height());
        apoio::salvarCaptura(&sanfona, escuro ? u"sanfona_bloqueada_escuro"_s : u"sanfona_bloqueada_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    EXPECT_EQ(pedidos, 6);

    // The card's operation from the real engine: a conversation that is not here is refused,
    // and the reason comes back to the card in the interface's language.
    apoio::raizNova();
    Message m(u"m-bloq"_s, u"conversa-que-nao-existe"_s, u"assistant"_s, {ContentPart::text(u"feito"_s)},
              1'700'000'000'000, 1'700'000'000'000);
    m.execucao = bloqueada;
    OperacoesDaSanfona op;
    lista_de_checkpoints::ligarCartoes(ServicosDoChat{}, op, u"conversa-que-nao-existe"_s, m);
    ASSERT_TRUE(op.retomar);
    const QString recusa = apoio::aguardar(op.retomar());
    EXPECT_EQ(recusa, u"A conversa desta tarefa não está mais neste aparelho."_s);
    apoio::raizNova();
}

TEST_F(SanfonaNaTela, TheToolsCardCountsRunningToolsAndFailures) {
    SanfonaIntercaladaDeAcoes rodando({acao(u"ler_arquivo"_s)}, {u"buscar"_s, u"listar"_s}, std::nullopt);
    EXPECT_EQ(rodando.cabecalho()->titulo(), u"Usando 3 ferramentas"_s);
    EXPECT_EQ(rodando.cabecalho()->resumo(), u"listar..."_s);
    SanfonaIntercaladaDeAcoes fim({acao(u"ler_arquivo"_s), acao(u"buscar"_s, false)}, {}, std::nullopt);
    EXPECT_EQ(fim.cabecalho()->titulo(), u"2 ferramentas"_s);
    EXPECT_EQ(fim.cabecalho()->resumo(), u"1 falha"_s);
    // Finished tools are folded by default.
    EXPECT_FALSE(fim.aberto());
}
