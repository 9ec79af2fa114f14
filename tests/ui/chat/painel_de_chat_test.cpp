#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/chat/painel_de_chat.h"

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/indice/atalhos_compositor.h"
#include "core/tarefas/tarefas.h"
#include "data/store.h"
#include "apoio/movimento_de_teste.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/contexto_conversa.h"
#include "ui/base/tema.h"
#include "ui/chat/botao_de_painel.h"
#include "ui/chat/caixa_do_compositor.h"
#include "ui/chat/mencoes_compositor.h"
#include "ui/chat/preparo_de_anexos.h"
#include "ui/chat/resumo_painel.h"
#include "ui/filas/painel_da_fila.h"
#include "ui/mensagem/lista_de_mensagens.h"
#include "ui/mensagem/message_view.h"
#include "ui/navegacao/conversation_header.h"
#include "ui/tarefas/objetivo_conversa.h"
#include "ui/tarefas/tarefas_painel.h"
#include "ui/terminal_view/terminal_view.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

Message mensagem(const QString& conversa, const QString& papel, const QString& texto, qint64 em,
                 const char* status = models::statusConcluida) {
    Message m(app_state::newId(), conversa, papel, {ContentPart::text(texto)}, em, em);
    m.status = QString::fromLatin1(status);
    return m;
}

QStringList ids(const QList<Message>& mensagens) {
    QStringList saida;
    for (const Message& m : mensagens)
        saida << m.id;
    return saida;
}

} // namespace

TEST(PainelDeChatRegras, MessagesShownLeaveQueuedOutAndTakeTheLiveCopy) {
    const Message pergunta = mensagem(u"c"_s, u"user"_s, u"p"_s, 100);
    const Message naFila = mensagem(u"c"_s, u"user"_s, u"depois"_s, 50, models::statusNaFila);
    Message guardada = mensagem(u"c"_s, u"assistant"_s, u"resposta já longa"_s, 200, models::statusStreaming);
    Message curta = guardada;
    curta.parts = {ContentPart::text(u"resp"_s)};
    Message maisLonga = guardada;
    maisLonga.parts = {ContentPart::text(u"resposta já longa e mais"_s)};
    const Message nova = mensagem(u"c"_s, u"assistant"_s, u"nova"_s, 150, models::statusStreaming);

    struct Caso {
        const char* nome;
        QList<Message> guardadas;
        std::optional<Message> viva;
        QStringList ordem;
        QString textoDaResposta;
    };
    const Caso casos[] = {
        {"no live answer",
         {guardada, naFila, pergunta},
         std::nullopt,
         {pergunta.id, guardada.id},
         guardada.text()},
        {"a shorter live copy keeps the stored one",
         {pergunta, guardada},
         curta,
         {pergunta.id, guardada.id},
         guardada.text()},
        {"a longer live copy replaces it",
         {pergunta, guardada},
         maisLonga,
         {pergunta.id, guardada.id},
         maisLonga.text()},
        // Created before the stored answer: sorted into place.
        {"a live answer not stored is added by time",
         {pergunta, guardada},
         nova,
         {pergunta.id, nova.id, guardada.id},
         guardada.text()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QList<Message> mostradas = painel_de_chat::mensagensNaTela(c.guardadas, c.viva);
        EXPECT_EQ(ids(mostradas), c.ordem);
        for (const Message& m : mostradas)
            if (m.id == guardada.id) EXPECT_EQ(m.text(), c.textoDaResposta);
    }
}

TEST(PainelDeChatRegras, NoticesOfAnotherWindow) {
    EXPECT_EQ(painel_de_chat::avisoDaJanela(ResultadoJanelaFlutuante::abriu), std::nullopt);
    EXPECT_EQ(painel_de_chat::avisoDaJanela(ResultadoJanelaFlutuante::jaAberta),
              u"Esta conversa já está aberta em outra janela."_s);
    EXPECT_EQ(painel_de_chat::avisoDaJanela(ResultadoJanelaFlutuante::limite),
              u"Você pode manter até 2 conversas em janelas flutuantes."_s);
    EXPECT_EQ(painel_de_chat::avisoDaJanela(ResultadoJanelaFlutuante::indisponivel),
              u"Janelas flutuantes estão disponíveis no Lumora para Windows."_s);
    EXPECT_EQ(painel_de_chat::avisoDaJanela(ResultadoJanelaFlutuante::falhou),
              u"Não consegui abrir esta conversa em outra janela."_s);
}

namespace {

// A panel on a real central state, store and database, the model stood in by the scripted
// transport that answers "feito"; the main chat has its own open conversation "principal".
class PainelNaJanela : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::refazerMovimentoReduzido();
        servicos::movimentoReduzido().definir(true);
        apoio::refazerAreaTrabalho();
        principal = nova(u"principal"_s);
        aguardar(servicos::db().upsertConversation(principal));
        estado().conversaAberta().mudarAtual(principal);
        estado().conversaAberta().mudarMensagens(QList<Message>{});
        janela = std::make_unique<QWidget>();
        (new QVBoxLayout(janela.get()))->setContentsMargins(0, 0, 0, 0);
        janela->resize(520, 720);
        janela->show();
    }
    void TearDown() override {
        janela.reset();
        AvisoNoTopo::esconderAvisos();
        girar();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        apoio::refazerAreaTrabalho();
        TurnoDoDono::TearDown();
        apoio::refazerMovimentoReduzido();
    }
    // Opens the conversation beside the main chat and shows its panel once loaded.
    PainelDeChat* mostrar(const QString& id) {
        servicos_ui::areaTrabalho().abrirNoMosaico(id);
        painel = new PainelDeChat(id);
        janela->layout()->addWidget(painel);
        avisos = std::make_unique<QSignalSpy>(painel.data(), &PainelDeChat::avisou);
        girar();
        return painel;
    }
    Conversation guardar(const QString& id, bool codigo = false, const QString& projeto = QString()) {
        Conversation c = nova(id);
        c.title = u"Ao lado"_s;
        c.codigo = codigo;
        c.projeto = projeto;
        aguardar(servicos::db().upsertConversation(c));
        return c;
    }
    void digitar(const QString& texto) {
        QPlainTextEdit* e = painel->compositor()->entrada();
        e->setFocus();
        e->setPlainText(texto);
        e->moveCursor(QTextCursor::End);
    }
    static void pausarFila(const QString& id) {
        estado().envio().definirParadaParaTeste(id, ParadaDaFila{u"parada"_s, MotivoDaParada::desativada});
    }
    QString digitado() const { return painel->compositor()->entrada()->toPlainText(); }
    QString ultimoAviso() const { return avisos->isEmpty() ? QString() : avisos->last().at(0).toString(); }
    QStringList linhasMostradas() const {
        QStringList saida;
        for (MessageView* v : painel->findChildren<MessageView*>())
            if (v->entradas().mensagem) saida << v->entradas().mensagem->id;
        return saida;
    }
    void capturar(const QString& nome) {
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            girar();
            apoio::salvarCaptura(janela.get(), nome + (escuro ? u"_escuro"_s : u"_claro"_s));
        }
        tema::aplicar(tema::Modo::claro, 1.0);
        girar();
    }

    Conversation principal = nova(u"principal"_s);
    std::unique_ptr<QWidget> janela;
    QPointer<PainelDeChat> painel;
    std::unique_ptr<QSignalSpy> avisos;
};

} // namespace

TEST_F(PainelNaJanela, APanelWithoutARowLeavesTheMosaic) {
    mostrar(u"sumiu"_s);
    ate([] { return !servicos_ui::areaTrabalho().mosaico().contains(u"sumiu"_s); });
    EXPECT_FALSE(painel->conversa().has_value());
}

TEST_F(PainelNaJanela, ShowsItsOwnStoredMessagesAndNeverTheOpenConversation) {
    const Conversation c = guardar(u"lado"_s);
    const Message p = mensagem(c.id, u"user"_s, u"pergunta do lado"_s, 1000);
    const Message r = mensagem(c.id, u"assistant"_s, u"resposta do lado"_s, 2000);
    const Message fila = mensagem(c.id, u"user"_s, u"esperando"_s, 3000, models::statusNaFila);
    for (const Message& m : {p, r, fila})
        aguardar(servicos::db().upsertMessage(m));
    aguardar(servicos::db().upsertMessage(mensagem(principal.id, u"user"_s, u"da principal"_s, 500)));
    mostrar(c.id);
    ate([&] { return painel->conversa().has_value(); });
    girar();
    EXPECT_EQ(linhasMostradas(), (QStringList{p.id, r.id})) << "queued prompts are the queue panel's";
    EXPECT_TRUE(painel->lista()->isVisible());
    auto* cabecalho = qobject_cast<ConversationHeader*>(painel->cabecalho());
    ASSERT_NE(cabecalho, nullptr);
    EXPECT_NE(painel->findChild<QToolButton*>(u"fechar-painel"_s), nullptr);
    EXPECT_EQ(painel->findChild<QToolButton*>(u"painel-projeto"_s), nullptr)
        << "chat mode has no project button";
    EXPECT_EQ(painel->faixa()->faixa().contexto, ContextoVisual::chatAgent);
    EXPECT_TRUE(painel->compositor()->isVisible());
    // The queue panel has its place under the list and, with nothing queued here, shows nothing.
    EXPECT_TRUE(painel->fila()->parentWidget()->isVisibleTo(painel));
    EXPECT_FALSE(painel->fila()->isVisibleTo(painel));
    capturar(u"painel_chat_conversa"_s);

    // "Fechar painel" takes it out of the mosaic.
    painel->findChild<QToolButton*>(u"fechar-painel"_s)->click();
    EXPECT_FALSE(servicos_ui::areaTrabalho().mosaico().contains(c.id));
}

TEST_F(PainelNaJanela, EmptyStatesTellWhatToDo) {
    struct Caso {
        const char* nome;
        bool codigo;
        QString titulo;
        bool compositor;
        QString etapa;
    };
    const Caso casos[] = {
        {"a chat without messages", false, u"Nenhuma mensagem ainda."_s, true, QString()},
        {"code without a project", true, u"Escolha a pasta do projeto."_s, false, u"Aguardando projeto"_s},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString id = caso.codigo ? u"codigo"_s : u"vazia"_s;
        guardar(id, caso.codigo);
        mostrar(id);
        ate([&] { return painel->vazio() != nullptr; });
        EXPECT_EQ(painel->vazio()->campos().titulo, caso.titulo);
        EXPECT_TRUE(painel->vazio()->isVisible());
        EXPECT_EQ(painel->compositor()->isVisible(), caso.compositor);
        EXPECT_EQ(painel->fila()->parentWidget()->isVisibleTo(painel), caso.compositor);
        EXPECT_EQ(painel->findChild<QToolButton*>(u"painel-projeto"_s), nullptr);
        if (!caso.etapa.isEmpty()) EXPECT_EQ(painel->faixa()->faixa().rotuloDaEtapa, caso.etapa);
        capturar(u"painel_chat_"_s + id);
        if (caso.codigo) {
            // "Abrir" hands the conversation over to the main chat.
            ASSERT_NE(painel->vazio()->botao(), nullptr);
            painel->vazio()->botao()->click();
            ate([&] { return estado().conversaAberta().ehAberta(id); });
            ate([&] { return !servicos_ui::areaTrabalho().mosaico().contains(id); });
        }
        delete painel;
    }
}

TEST_F(PainelNaJanela, ASendGoesToThePanelsConversationAndTheEndOfTheTurnReloads) {
    const Conversation c = guardar(u"lado"_s);
    mostrar(c.id);
    ate([&] { return painel->conversa().has_value(); });
    const qint64 antes = painel->recargas();
    digitar(u"oi do painel"_s);
    QTest::keyClick(painel->compositor()->entrada(), Qt::Key_Return);
    ate([&] { return assistente(c.id).has_value() && !estado().sessoesDoTurno().conversaGerando(c.id); });
    ate([&] { return linhasMostradas().size() == 2; });
    EXPECT_GT(painel->recargas(), antes) << "the turn's start and end read the database again";
    EXPECT_EQ(digitado(), QString());
    EXPECT_TRUE(mensagensDe(principal.id).isEmpty()) << "the open conversation got nothing";
    EXPECT_EQ(estado().conversaAberta().atual()->id, principal.id);
    const QList<Message> guardadas = mensagensDe(c.id);
    ASSERT_EQ(guardadas.size(), 2);
    EXPECT_EQ(guardadas.first().text(), u"oi do painel"_s);
    EXPECT_EQ(assistente(c.id)->text(), u"feito"_s);
}

// The panel sends through the page's road: the same notice tells what to do.
TEST_F(PainelNaJanela, AFullQueueGivesTheTextBack) {
    const Conversation c = guardar(u"lado"_s);
    for (int i = 0; i < estado().envio().filaMaxima(); ++i)
        enfileirar(c, u"item "_s + QString::number(i));
    pausarFila(c.id);
    mostrar(c.id);
    ate([&] { return painel->conversa().has_value(); });
    digitar(u"mais um"_s);
    QTest::keyClick(painel->compositor()->entrada(), Qt::Key_Return, Qt::ControlModifier);
    ate([&] { return !avisos->isEmpty(); });
    EXPECT_EQ(ultimoAviso(), u"A fila está cheia (15). Espere terminar ou limpe a fila."_s);
    EXPECT_EQ(digitado(), u"mais um"_s);
    EXPECT_EQ(estado().envio().filaDe(c.id).size(), 15);
}

TEST_F(PainelNaJanela, AdjustingKeepsWhatOthersWroteAndTouchesOnlyThisRow) {
    Conversation c = guardar(u"lado"_s, true, u"proj"_s);
    mostrar(c.id);
    ate([&] { return painel->conversa().has_value(); });
    // Renamed elsewhere after the panel loaded.
    c.title = u"Renomeada"_s;
    aguardar(servicos::db().upsertConversation(c));
    const QString nivelDaPrincipal = principal.thinking;
    const qint64 geracaoDaLista = estado().lista().geracaoDaLista();
    aguardar(painel->ajustarParaTeste([](Conversation& x) {
        x.thinking = u"high"_s;
        x.codigo = false;
    }));
    const std::optional<Conversation> salva = aguardar(servicos::db().getConversation(c.id));
    ASSERT_TRUE(salva.has_value());
    EXPECT_EQ(salva->thinking, u"high"_s);
    EXPECT_EQ(salva->title, u"Renomeada"_s) << "no stale copy overwrites a rename";
    EXPECT_TRUE(salva->codigo) << "a panel never leaves code mode";
    EXPECT_EQ(aguardar(servicos::db().getConversation(principal.id))->thinking, nivelDaPrincipal);
    EXPECT_EQ(estado().conversaAberta().atual()->thinking, nivelDaPrincipal);
    // The list service wrote the row and reloaded its page.
    EXPECT_GT(estado().lista().geracaoDaLista(), geracaoDaLista);
}

TEST_F(PainelNaJanela, MessageActionsWriteIntoThePanelOrHandOver) {
    const Conversation c = guardar(u"lado"_s);
    const Message p = mensagem(c.id, u"user"_s, u"pergunta"_s, 1000);
    const Message r = mensagem(c.id, u"assistant"_s, u"resposta"_s, 2000);
    for (const Message& m : {p, r})
        aguardar(servicos::db().upsertMessage(m));
    mostrar(c.id);
    ate([&] { return painel->conversa().has_value(); });

    // Quoting: only the quote into an empty input, after a blank line otherwise.
    aguardar(painel->acaoDaMensagemParaTeste(r, u"citar"_s));
    const QString citacao = digitado();
    EXPECT_FALSE(citacao.isEmpty());
    digitar(u"antes"_s);
    aguardar(painel->acaoDaMensagemParaTeste(r, u"citar"_s));
    EXPECT_EQ(digitado(), u"antes\n\n"_s + citacao);

    // Dictation joins with one space, the caret at the end.
    digitar(u"olá"_s);
    painel->compositor()->ditou(u"mundo"_s);
    EXPECT_EQ(digitado(), u"olá mundo"_s);
    EXPECT_EQ(painel->controlador()->cursor(), int(u"olá mundo"_s.size()));

    // A message of another conversation is not this panel's.
    digitar(QString());
    aguardar(painel->acaoDaMensagemParaTeste(mensagem(principal.id, u"user"_s, u"x"_s, 1), u"citar"_s));
    EXPECT_EQ(digitado(), QString());

    // Another window is not offered on this desktop.
    aguardar(painel->abrirEmNovaJanelaParaTeste());
    EXPECT_EQ(ultimoAviso(), u"Janelas flutuantes estão disponíveis no Lumora para Windows."_s);
    EXPECT_TRUE(servicos_ui::areaTrabalho().mosaico().contains(c.id));

    // Regenerating moves the conversation to the main chat and closes the panel.
    aguardar(painel->acaoDaMensagemParaTeste(r, u"regenerate"_s));
    ASSERT_TRUE(estado().conversaAberta().atual().has_value());
    EXPECT_EQ(estado().conversaAberta().atual()->id, c.id);
    EXPECT_FALSE(servicos_ui::areaTrabalho().mosaico().contains(c.id));
    ate([&] { return !estado().sessoesDoTurno().conversaGerando(c.id); });
}

TEST_F(PainelNaJanela, TheTitleHandsTheConversationToTheMainChat) {
    const Conversation c = guardar(u"lado"_s);
    mostrar(c.id);
    ate([&] { return qobject_cast<ConversationHeader*>(painel->cabecalho()) != nullptr; });
    Q_EMIT qobject_cast<ConversationHeader*>(painel->cabecalho())->tocarTitulo();
    ate([&] { return estado().conversaAberta().ehAberta(c.id); });
    ate([&] { return !servicos_ui::areaTrabalho().mosaico().contains(c.id); });
}

TEST_F(PainelNaJanela, ASendWaitsForAttachmentsAndKeepsItsQueueFlag) {
    const Conversation c = guardar(u"lado"_s);
    pausarFila(c.id);
    mostrar(c.id);
    ate([&] { return painel->conversa().has_value(); });
    const auto arquivo = [&](const QString& nome, const QByteArray& conteudo, qint64 tamanho = -1) {
        const QString caminho = QDir(pasta.path()).filePath(nome);
        QFile f(caminho);
        f.open(QIODevice::WriteOnly);
        f.write(conteudo);
        if (tamanho >= 0) f.resize(tamanho);
        return ArquivoEscolhido::doCaminho(caminho);
    };

    painel->receberEscolhidosParaTeste({arquivo(u"notas.txt"_s, "anotações\n")});
    ASSERT_TRUE(painel->preparo()->ocupado());
    digitar(u"resuma"_s);
    QTest::keyClick(painel->compositor()->entrada(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(painel->pendente().has_value());
    EXPECT_TRUE(painel->pendente()->enfileirar);
    EXPECT_TRUE(painel->compositor()->linhaDeEspera()->isVisible());
    EXPECT_TRUE(mensagensDe(c.id).isEmpty());
    // Ready: the send goes out by itself, into the (paused) queue as first asked, and says so.
    ate([&] { return estado().envio().filaDe(c.id).size() == 1; });
    ate([&] { return ultimoAviso() == u"Entrou na fila — mas a fila está em pausa. Toque em Continuar."_s; });
    EXPECT_FALSE(painel->pendente().has_value());
    const Message naFila = estado().envio().filaDe(c.id).first();
    EXPECT_EQ(naFila.text(), u"resuma"_s);
    ASSERT_EQ(naFila.docs().size(), 1);
    EXPECT_EQ(naFila.docs().first().nome(), u"notas.txt"_s);
    EXPECT_EQ(digitado(), QString());
    EXPECT_TRUE(painel->anexos().isEmpty());

    // An attachment that fails while a send waits: nothing goes out, a notice says why.
    painel->receberEscolhidosParaTeste({arquivo(u"b.txt"_s, "b\n")});
    digitar(u"segundo"_s);
    QTest::keyClick(painel->compositor()->entrada(), Qt::Key_Return);
    ASSERT_TRUE(painel->pendente().has_value());
    painel->receberEscolhidosParaTeste({arquivo(u"enorme.txt"_s, "x", 20'971'521)});
    ate([&] { return !painel->pendente().has_value(); });
    EXPECT_EQ(ultimoAviso(), u"Um anexo não ficou pronto. Tente de novo ou remova antes de enviar."_s);
    EXPECT_EQ(estado().envio().filaDe(c.id).size(), 1);
    EXPECT_EQ(digitado(), u"segundo"_s);
}

TEST_F(PainelNaJanela, TheGoalChipSitsAboveTheComposerAndOpensTheTasksSideView) {
    objetosDaRaiz().definirVisibilidadeDasTarefas([](const QString&) { return true; });
    objetivo_conversa::pedidoDeAbaDasTarefas().consumir();
    const Conversation c = guardar(u"lado"_s, true, u"app"_s);
    aguardar(servicos::db().upsertMessage(mensagem(c.id, u"user"_s, u"migre a API"_s, 1000)));
    MissaoLonga m;
    m.id = u"m"_s;
    m.conversaId = c.id;
    m.pedido = u"Migrar a API e manter os testes verdes"_s;
    m.ciclo = 2;
    m.iniciadaEm = app_state::nowMs() - 75'000;
    servicos::missoesLongas().definirParaTeste({m});
    mostrar(c.id);
    ate([&] { return painel->conversa().has_value(); });
    girar();

    ObjetivoDaConversa* chip = painel->objetivo();
    ASSERT_NE(chip, nullptr);
    ASSERT_TRUE(chip->isVisible());
    QWidget* rodape = painel->compositor()->parentWidget();
    EXPECT_LE(chip->mapTo(painel, QPoint(0, chip->height())).y(), rodape->mapTo(painel, QPoint()).y())
        << "between the queue panel and the composer";
    EXPECT_FALSE(painel->vistaLateral());
    auto botao = [&] { return painel->findChild<BotaoDePainel*>(u"painel-tasks"_s); };
    ASSERT_NE(botao(), nullptr);
    EXPECT_FALSE(botao()->dados().selecionado);

    // The chip opens the tasks side view on its long-task tab.
    QTest::mouseClick(chip, Qt::LeftButton);
    girar();
    EXPECT_EQ(painel->vistaLateral(), u"tasks"_s);
    auto* tarefas = qobject_cast<TarefasPainel*>(painel->vista());
    ASSERT_NE(tarefas, nullptr);
    EXPECT_TRUE(tarefas->isVisible());
    EXPECT_EQ(tarefas->abaAtual(), u"longa"_s);
    EXPECT_FALSE(objetivo_conversa::pedidoDeAbaDasTarefas().valor());
    EXPECT_TRUE(botao()->dados().selecionado);
    // Messages and side view share the width five to four.
    EXPECT_NEAR(double(painel->lista()->width()) / tarefas->width(), 5.0 / 4.0, 0.08);
    capturar(u"painel_chat_objetivo_e_tarefas"_s);

    // A press on the selected button closes the side view; another press opens it again.
    botao()->click();
    girar();
    EXPECT_FALSE(painel->vistaLateral());
    EXPECT_EQ(painel->vista(), nullptr);
    botao()->click();
    girar();
    EXPECT_EQ(painel->vistaLateral(), u"tasks"_s);
    botao()->click();
    girar();

    // Without a visible mission the chip's row takes no room at all.
    aguardar(servicos::missoesLongas().parar(c.id, u"fim"_s));
    girar();
    EXPECT_FALSE(chip->isVisible());
    const QWidget* acima = painel->fila()->isVisible() ? static_cast<QWidget*>(painel->fila())
                                                       : painel->findChild<QWidget*>(u"miolo-do-painel"_s);
    EXPECT_EQ(rodape->geometry().top(), acima->geometry().bottom() + 1);
    delete painel;

    // While a code conversation waits for its place there is no chip, even with a mission.
    guardar(u"espera"_s, true);
    m.conversaId = u"espera"_s;
    servicos::missoesLongas().definirParaTeste({m});
    mostrar(u"espera"_s);
    ate([&] { return painel->vazio() != nullptr; });
    girar();
    EXPECT_FALSE(painel->objetivo()->isVisible());
    partes_da_raiz::refazerMissoesLongas();
}

// The side views beside the messages: the summary of this panel's own messages, the
// conversation's terminal in code mode only, and the tasks; one at a time, a press on the
// selected one closes it.
TEST_F(PainelNaJanela, TheSummaryAndTheTerminalSideViews) {
    // The main chat cites a source; a mosaic conversation never shows it as its own.
    Message daPrincipal = mensagem(principal.id, u"assistant"_s, u"da principal"_s, 500);
    daPrincipal.sources = {WebSource{u"Fonte da principal"_s, u"https://principal.exemplo/a"_s}};
    estado().conversaAberta().mudarMensagens(QList<Message>{daPrincipal});
    const auto fontes = [&] {
        QStringList r;
        if (painel && painel->vista())
            for (QLabel* l : painel->vista()->findChildren<QLabel*>(u"titulo-da-fonte"_s))
                r << l->text();
        return r;
    };
    // The header's button (a header the theme made again waits among the children to go).
    const auto botao = [&](const char* chave) -> BotaoDePainel* {
        return painel->cabecalho()->findChild<BotaoDePainel*>(u"painel-"_s + QString::fromLatin1(chave));
    };
    const auto abrirVista = [&](const char* chave) {
        botao(chave)->click();
        girar();
    };

    // A conversation with nothing yet: an empty summary of its own.
    guardar(u"vazia"_s);
    mostrar(u"vazia"_s);
    ate([&] { return painel->conversa().has_value(); });
    girar();
    ASSERT_NE(botao("resumo"), nullptr);
    abrirVista("resumo");
    auto* resumo = qobject_cast<ResumoPainel*>(painel->vista());
    ASSERT_NE(resumo, nullptr);
    EXPECT_EQ(resumo->objectName(), u"resumo-mosaico-vazia"_s);
    EXPECT_EQ(resumo->conversaId(), u"vazia"_s);
    EXPECT_NE(resumo->findChild<QLabel*>(u"resumo-vazio"_s), nullptr) << "nothing of the main chat";
    EXPECT_TRUE(fontes().isEmpty());
    delete painel;

    // A chat conversation: its own messages' sources; no terminal outside code mode.
    const Conversation chat = guardar(u"chat"_s);
    Message resposta = mensagem(chat.id, u"assistant"_s, u"com fonte"_s, 1000);
    resposta.sources = {WebSource{u"Fonte do painel"_s, u"https://painel.exemplo/b"_s}};
    aguardar(servicos::db().upsertMessage(mensagem(chat.id, u"user"_s, u"pergunta"_s, 900)));
    aguardar(servicos::db().upsertMessage(resposta));
    mostrar(chat.id);
    ate([&] { return painel->conversa().has_value(); });
    girar();
    EXPECT_EQ(botao("term"), nullptr);
    ASSERT_NE(botao("tasks"), nullptr);
    abrirVista("resumo");
    EXPECT_EQ(painel->vistaLateral(), u"resumo"_s);
    EXPECT_EQ(fontes(), QStringList{u"Fonte do painel"_s});
    EXPECT_TRUE(apoio::cortados(painel->vista()).isEmpty())
        << apoio::cortados(painel->vista()).join(u" | "_s).toStdString();
    EXPECT_TRUE(botao("resumo")->dados().selecionado);
    EXPECT_FALSE(botao("tasks")->dados().selecionado);
    capturar(u"painel_chat_resumo"_s);
    abrirVista("tasks");
    EXPECT_NE(qobject_cast<TarefasPainel*>(painel->vista()), nullptr);
    EXPECT_FALSE(botao("resumo")->dados().selecionado);
    abrirVista("tasks");
    EXPECT_FALSE(painel->vistaLateral());
    EXPECT_EQ(painel->vista(), nullptr);
    delete painel;

    // A code conversation: the terminal of this conversation beside its messages.
    const Conversation codigo = guardar(u"codigo"_s, true, u"app"_s);
    aguardar(servicos::db().upsertMessage(mensagem(codigo.id, u"user"_s, u"compile"_s, 1000)));
    mostrar(codigo.id);
    ate([&] { return painel->conversa().has_value(); });
    girar();
    ASSERT_EQ(painel->contexto(), ContextoVisual::vibeCoding);
    const QStringList ordem = [&] {
        QStringList r;
        for (BotaoDePainel* b : painel->cabecalho()->findChildren<BotaoDePainel*>())
            if (b->objectName().startsWith(u"painel-"_s)) r << b->objectName();
        return r;
    }();
    EXPECT_EQ(ordem, (QStringList{u"painel-resumo"_s, u"painel-term"_s, u"painel-tasks"_s}));
    ASSERT_NE(botao("term"), nullptr);
    abrirVista("term");
    auto* terminal = qobject_cast<terminal_view::TerminalView*>(painel->vista());
    ASSERT_NE(terminal, nullptr);
    EXPECT_EQ(terminal->objectName(), u"term-mosaico-codigo"_s);
    EXPECT_EQ(terminal->terminal(), servicos::terminais().porId(codigo.id));
    EXPECT_TRUE(terminal->isVisible());
    EXPECT_FALSE(terminal->botaoEmbaixo() && terminal->botaoEmbaixo()->isVisible())
        << "the conversation's terminal has no placement buttons";
    // Narrow as a side view is, nothing in it is cut.
    EXPECT_TRUE(apoio::cortados(terminal).isEmpty())
        << apoio::cortados(terminal).join(u" | "_s).toStdString();
    // The notice's button (this computer's terminal is off here) stands whole inside the view,
    // under its text: beside it, a narrow view would cut its label.
    auto* permissoes = terminal->findChild<QPushButton*>(u"abrir-permissoes"_s);
    ASSERT_NE(permissoes, nullptr);
    ASSERT_TRUE(permissoes->isVisible());
    const QRect ondeEsta(permissoes->mapTo(terminal, QPoint()), permissoes->size());
    EXPECT_TRUE(terminal->rect().contains(ondeEsta))
        << ondeEsta.x() << "+" << ondeEsta.width() << " in " << terminal->width();
    EXPECT_GE(permissoes->width(), permissoes->sizeHint().width());
    capturar(u"painel_chat_terminal"_s);

    // Out of code mode (ZU's support mode here) the terminal's view closes and its button goes.
    aguardar(painel->ajustarParaTeste([](Conversation& x) { x.zu = true; }));
    ate([&] { return painel->contexto() == ContextoVisual::zuSuporte; });
    girar();
    EXPECT_EQ(painel->vistaLateral(), u"term"_s);
    EXPECT_FALSE(painel->vistaEmEfeito());
    EXPECT_EQ(painel->vista(), nullptr);
    EXPECT_FALSE(painel->findChild<QWidget*>(u"lado-do-painel"_s)->isVisible());
    EXPECT_EQ(botao("term"), nullptr);
    ASSERT_NE(botao("resumo"), nullptr);
    abrirVista("resumo");
    EXPECT_NE(qobject_cast<ResumoPainel*>(painel->vista()), nullptr);
}
