#include "ui/base/servicos_da_interface.h"
#include "apoio/idioma_de_teste.h"
#include "ui/mensagem/message_view.h"
#include "ui/mensagem/transparencia_da_midia.h"

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/js/motor_js.h"
#include "core/tarefas/retomada_duravel.h"
#include "core/texto/idioma.h"
#include "equipe/chat_compartilhado.h"
#include "main/objetos_da_janela.h"
#include "apoio/movimento_de_teste.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/arquivos/visualizador_doc.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/faixa_do_topo.h"
#include "ui/base/marca_provedor.h"
#include "ui/base/navegador.h"
#include "ui/base/pontos_da_conversa.h"
#include "ui/base/tema.h"
#include "ui/mensagem/bloco_de_codigo.h"
#include "ui/mensagem/estado_da_resposta.h"
#include "ui/mensagem/formulas.h"
#include "ui/mensagem/markdown.h"
#include "ui/mensagem/midias_da_mensagem.h"
#include "ui/mensagem/pedaco_markdown.h"
#include "ui/mensagem/resposta_transmitida.h"
#include "ui/mensagem/texto_rico.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <tuple>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Message mensagem(const QString& role, const QString& texto, const QString& status = u"completed"_s) {
    QList<ContentPart> partes;
    if (!texto.isNull()) partes.append(ContentPart::text(texto));
    Message m(u"m1"_s, u"c1"_s, role, partes, 1'700'000'000'000, 1'700'000'002'500);
    m.status = status;
    return m;
}

struct MessageViewTeste : ::testing::Test {
    void SetUp() override {
        relogio::RelogioManual::instalar();
        apoio::refazerMovimentoReduzido();
        servicos::movimentoReduzido().definir(true);
        apoio::refazerObjetosDaJanela();
        message_view::esquecerTextosPublicosParaTeste();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    void TearDown() override {
        relogio::RelogioManual::desinstalar();
        apoio::refazerMovimentoReduzido();
        apoio::refazerObjetosDaJanela();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    static void mostrar(MessageView& v, const Message& m, ContextoDaMensagem ctx = {}, bool vivo = false) {
        EntradasDaMensagem e;
        e.mensagem = m;
        e.transmitindo = vivo;
        v.definir(e, std::move(ctx));
    }
    template <typename T = QWidget> static T* achar(MessageView& v, const char* nome) {
        return v.findChild<T*>(QString::fromLatin1(nome));
    }
};

TEST(MessageViewPredicados, VisualStreaming) {
    const struct {
        QString role, status;
        QString etapa;
        bool transmitindo;
        bool esperado;
    } casos[] = {
        {u"assistant"_s, u"streaming"_s, {}, true, true},
        {u"assistant"_s, u"streaming"_s, {}, false, false},
        {u"assistant"_s, u"blocked"_s, {}, true, false},
        {u"assistant"_s, u"completed"_s, {}, true, false},
        {u"assistant"_s, u"failed"_s, {}, true, false},
        {u"assistant"_s, u"cancelled"_s, {}, true, false},
        {u"assistant"_s, u"streaming"_s, u"concluida"_s, true, false},
        {u"assistant"_s, u"streaming"_s, u"executando"_s, true, true},
        {u"user"_s, u"streaming"_s, {}, true, false},
    };
    for (const auto& c : casos) {
        Message m = mensagem(c.role, u"x"_s, c.status);
        if (!c.etapa.isEmpty())
            m.execucao = ExecucaoDaTarefa::fromJson(u"{\"etapa\":\""_s + c.etapa + u"\"}"_s);
        EXPECT_EQ(message_view::respostaEstaVisualmenteEmStreaming(m, c.transmitindo), c.esperado)
            << c.role.toStdString() << " " << c.status.toStdString() << " " << c.etapa.toStdString();
    }
}

TEST(MessageViewTempo, DurationTexts) {
    const struct {
        std::optional<qint64> duracao;
        qint64 diferenca;
        std::optional<QString> esperado;
    } casos[] = {
        // With Portuguese's decimal sign (the other languages are in the meta line's test).
        {420, 0, u"0,42s"_s},
        {999, 0, u"1,00s"_s},
        {1000, 0, u"1,0s"_s},
        {12345, 0, u"12,3s"_s},
        {60000, 0, u"1min 0s"_s},
        {125000, 0, u"2min 5s"_s},
        {3'600'001, 0, u"60min 0s"_s},
        {std::nullopt, 3'600'001, std::nullopt},
        {std::nullopt, 2500, u"2,5s"_s},
        {std::nullopt, 0, std::nullopt},
        {std::nullopt, -5, std::nullopt},
        {0, 5000, std::nullopt},
    };
    for (const auto& c : casos) {
        Message m = mensagem(u"assistant"_s, u"x"_s);
        m.duracaoMs = c.duracao;
        m.updatedAt = m.createdAt + c.diferenca;
        EXPECT_EQ(MessageView::demoraParaTeste(m), c.esperado)
            << c.duracao.value_or(-1) << " " << c.diferenca;
    }
    // Prompts have no duration.
    Message pergunta = mensagem(u"user"_s, u"x"_s);
    pergunta.duracaoMs = 500;
    EXPECT_EQ(MessageView::demoraParaTeste(pergunta), std::nullopt);
    // The time of day in local time, two digits each.
    const QDate dia(2026, 3, 14);
    EXPECT_EQ(MessageView::horaParaTeste(QDateTime(dia, QTime(21, 5)).toMSecsSinceEpoch()), u"21:05"_s);
    EXPECT_EQ(MessageView::horaParaTeste(QDateTime(dia, QTime(9, 5)).toMSecsSinceEpoch()), u"09:05"_s);
}

TEST_F(MessageViewTeste, BlankPromptWithoutAttachmentsDrawsNothing) {
    MessageView v;
    mostrar(v, mensagem(u"user"_s, u"   "_s));
    EXPECT_TRUE(v.vazia());
    EXPECT_FALSE(achar(v, "copiar"));
    // With a mention: the chips and the action row, but no bubble.
    Message comMencao = mensagem(u"user"_s, QString());
    comMencao.parts.append(ContentPart::metadado(uR"({"rotulo":"projeto"})"_s, u"mencao"_s));
    mostrar(v, comMencao);
    EXPECT_FALSE(v.vazia());
    EXPECT_TRUE(achar(v, "ficha-de-mencao"));
    EXPECT_TRUE(achar(v, "copiar"));
    EXPECT_FALSE(achar(v, "bolha-do-usuario"));
}

// A document the person attached is a chip under the prompt; clicking it opens the document
// viewer on that part. Its name, written by whoever made the file, stays plain text.
TEST_F(MessageViewTeste, ADocumentChipOpensTheDocumentViewer) {
    Navegador nav;
    nav.definirInicio(new QWidget);
    nav.show();
    Message m = mensagem(u"user"_s, u"leia"_s);
    ContentPart::Campos campos;
    campos.type = u"doc"_s;
    campos.nome = u"P&D <b>.pdf"_s;
    campos.lido = false;
    campos.motivo = u"protegido por senha"_s;
    m.parts.append(ContentPart(campos));
    MessageView v;
    mostrar(v, m);
    auto* ficha = achar<QPushButton>(v, "ficha-doc");
    ASSERT_NE(ficha, nullptr);
    EXPECT_EQ(ficha->text(), u"P&&D <b>.pdf"_s);
    QTest::mouseClick(ficha, Qt::LeftButton);
    auto* pagina = qobject_cast<VisualizadorDoc*>(nav.paginaAtual());
    ASSERT_NE(pagina, nullptr);
    EXPECT_EQ(pagina->parte().nome(), std::optional<QString>(u"P&D <b>.pdf"_s));
    EXPECT_EQ(pagina->estado(), VisualizadorDoc::Estado::semTexto);
    pagina->fechar();
    EXPECT_FALSE(nav.podeVoltar());
}

TEST_F(MessageViewTeste, QueuedPromptHasNoEditMoreOrMenu) {
    MessageView v;
    mostrar(v, mensagem(u"user"_s, u"na fila"_s, u"queued"_s));
    EXPECT_TRUE(achar(v, "copiar"));
    EXPECT_FALSE(achar(v, "editar"));
    EXPECT_FALSE(achar(v, "mais"));
    QSignalSpy menu(&v, &MessageView::menuPedido);
    QContextMenuEvent clique(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    QApplication::sendEvent(&v, &clique);
    EXPECT_EQ(menu.count(), 0);

    mostrar(v, mensagem(u"user"_s, u"enviada"_s));
    ASSERT_TRUE(achar(v, "editar"));
    QSignalSpy agiu(&v, &MessageView::agiu);
    QTest::mouseClick(achar<QToolButton>(v, "editar"), Qt::LeftButton);
    ASSERT_EQ(agiu.count(), 1);
    EXPECT_EQ(agiu.first().first().toString(), u"edit"_s);
    QApplication::sendEvent(&v, &clique);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_TRUE(menu.first().at(1).toBool());
}

TEST_F(MessageViewTeste, TaskThatStoppedWithoutActingShowsOnlyContinue) {
    MessageView v;
    Message m = mensagem(u"assistant"_s, u"um texto que não aparece"_s);
    m.execucao = ExecucaoDaTarefa::fromJson(u"{\"etapa\":\"aguardando_continuacao\"}"_s);
    mostrar(v, m);
    QStringList textos;
    for (QLabel* l : v.findChildren<QLabel*>())
        textos.append(l->text());
    EXPECT_EQ(textos,
              QStringList{u"O modelo parou sem executar. Toque em Continuar para tentar novamente."_s});
    auto* continuar = achar<QPushButton>(v, "continuar-sem-acao");
    ASSERT_TRUE(continuar);
    EXPECT_EQ(continuar->text(), u"Continuar"_s);
    EXPECT_FALSE(v.corpo());
    QSignalSpy agiu(&v, &MessageView::agiu);
    QTest::mouseClick(continuar, Qt::LeftButton);
    ASSERT_EQ(agiu.count(), 1);
    EXPECT_EQ(agiu.first().first().toString(), u"continuar_sem_acao"_s);
}

TEST_F(MessageViewTeste, RatingOnlyForCompletedAnswers) {
    const struct {
        QString status;
        bool avaliacao;
    } casos[] = {{u"completed"_s, true}, {u"failed"_s, false}, {u"cancelled"_s, false}, {u"outro"_s, false}};
    for (const auto& c : casos) {
        MessageView v;
        mostrar(v, mensagem(u"assistant"_s, u"resposta"_s, c.status));
        EXPECT_EQ(bool(achar(v, "gostei")), c.avaliacao) << c.status.toStdString();
        EXPECT_EQ(bool(achar(v, "nao-gostei")), c.avaliacao) << c.status.toStdString();
        EXPECT_TRUE(achar(v, "copiar"));
        EXPECT_TRUE(achar(v, "regenerar"));
        EXPECT_TRUE(achar(v, "mais"));
    }
}

TEST_F(MessageViewTeste, SignInOnlyForAnExpiredSessionWhileSignedOut) {
    const struct {
        QString erro;
        bool conectada;
        bool entrar;
    } casos[] = {
        {u"sessao_expirada: token velho"_s, false, true},
        {u"sessao_expirada: token velho"_s, true, false},
        {u"timeout"_s, false, false},
    };
    for (const auto& c : casos) {
        MessageView v;
        Message m = mensagem(u"assistant"_s, QString(), u"failed"_s);
        m.error = c.erro;
        ContextoDaMensagem ctx;
        ctx.contaConectada = c.conectada;
        ctx.erroParaTela = u"Texto da falha"_s;
        mostrar(v, m, ctx);
        ASSERT_TRUE(achar(v, "caixa-de-falha"));
        EXPECT_EQ(achar<QLabel>(v, "texto-da-falha")->text(), u"Texto da falha"_s);
        EXPECT_EQ(bool(achar(v, "chat-entrar-novamente")), c.entrar) << c.erro.toStdString();
    }
}

TEST_F(MessageViewTeste, TheAnswerHeaderShowsTheProvidersBrandBadge) {
    ProviderProfile anthropic;
    anthropic.id = u"p1"_s;
    anthropic.presetId = u"anthropic"_s;
    const struct {
        QString modelo;
        std::optional<ProviderProfile> perfil;
        MarcaProvedor marca;
    } casos[] = {
        {u"modelo-x"_s, anthropic, MarcaProvedor::anthropic},
        // Without a profile, the model's name decides.
        {u"gpt-4o-mini"_s, std::nullopt, MarcaProvedor::openai},
        {u"modelo-x"_s, std::nullopt, MarcaProvedor::generico},
    };
    for (const auto& c : casos) {
        MessageView v;
        Message m = mensagem(u"assistant"_s, u"Resposta"_s);
        m.model = c.modelo;
        mostrar(v, m, ContextoDaMensagem{.perfilDoProvedor = c.perfil});
        auto* marca = achar<MarcaDoProvedor>(v, "marca-do-provedor");
        ASSERT_TRUE(marca) << c.modelo.toStdString();
        EXPECT_EQ(marca->marca(), c.marca) << c.modelo.toStdString();
        EXPECT_EQ(marca->size(), QSize(18, 18));
    }
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QWidget janela;
        janela.setAutoFillBackground(true);
        QPalette fundo = janela.palette();
        fundo.setColor(QPalette::Window, tema::atual().cores().fundo);
        janela.setPalette(fundo);
        auto* coluna = new QVBoxLayout(&janela);
        auto* v = new MessageView;
        coluna->addWidget(v);
        Message m = mensagem(u"assistant"_s, u"Resposta do modelo."_s);
        m.model = u"claude-sonnet"_s;
        mostrar(*v, m, ContextoDaMensagem{.rotuloDoModelo = u"Claude Sonnet"_s, .escuro = escuro});
        janela.resize(560, 160);
        janela.show();
        QApplication::processEvents();
        apoio::salvarCaptura(&janela,
                             escuro ? u"cabecalho_da_resposta_escuro"_s : u"cabecalho_da_resposta_claro"_s);
    }
}

TEST_F(MessageViewTeste, AdministratorsSeeTheModelUnderAFailure) {
    MessageView v;
    Message m = mensagem(u"assistant"_s, QString(), u"failed"_s);
    m.error = u"boom"_s;
    m.tokensOut = 12;
    ContextoDaMensagem ctx;
    ctx.souAdmin = true;
    mostrar(v, m, ctx);
    ASSERT_TRUE(achar(v, "meta-da-falha"));
    EXPECT_EQ(achar<QLabel>(v, "meta-da-falha")->text(), u"modelo: ? · 12 tokens de saída"_s);
}

TEST_F(MessageViewTeste, ActionBarMetaLineAndCopyOfTheWholeAnswer) {
    MessageView v;
    Message m = mensagem(u"assistant"_s, u"só o final"_s);
    m.tokensIn = 10;
    m.tokensOut = 20;
    EntradasDaMensagem e;
    e.mensagem = m;
    e.textoDaResposta = u"começo e final"_s;
    v.definir(e, {});
    const QString hora = MessageView::horaParaTeste(m.createdAt);
    EXPECT_EQ(achar<QLabel>(v, "meta-da-resposta")->text(),
              hora + u" · em 2,5s · tokens: 10 de entrada, 20 de saída"_s);
    // The meta line in each language: its words and its decimal sign, with 12,345 tokens in.
    {
        const struct {
            const char* lingua;
            const char16_t* esperada;
        } casos[] = {
            {"en", u" · in 2.5s · tokens: 12,345 in, 20 out"},
            {"es", u" · en 2,5s · tokens: 12.345 de entrada, 20 de salida"},
            {"ja", u" · 2.5sで完了 · トークン: 入力 12,345、出力 20"},
            {"pt", u" · em 2,5s · tokens: 12.345 de entrada, 20 de saída"},
        };
        Message grande = m;
        grande.tokensIn = 12'345;
        EntradasDaMensagem eg = e;
        eg.mensagem = grande;
        for (const auto& c : casos) {
            Idioma::aplicar(QString::fromLatin1(c.lingua));
            MessageView outra;
            outra.definir(eg, {});
            EXPECT_EQ(achar<QLabel>(outra, "meta-da-resposta")->text(), hora + QString::fromUtf16(c.esperada))
                << c.lingua;
        }
        Idioma::aplicar(u"pt"_s);
    }
    QSignalSpy copiado(&v, &MessageView::copiado);
    QTest::mouseClick(achar<QToolButton>(v, "copiar"), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), u"começo e final"_s);
    ASSERT_EQ(copiado.count(), 1);
    // Not the last piece of the answer: no action bar.
    e.fechaResposta = false;
    v.definir(e, {});
    EXPECT_FALSE(achar(v, "barra-de-acoes"));
}

// Copying an answer from its action bar says so at the top of the window, in the language of
// the interface, for the moment the copy takes.
TEST_F(MessageViewTeste, CopyingAnAnswerSaysCopiedAtTheTopOfTheWindow) {
    apoio::refazerFaixasDoTopo();
    QWidget janela;
    janela.resize(720, 320);
    auto* coluna = new QVBoxLayout(&janela);
    auto* v = new MessageView;
    coluna->addWidget(v);
    coluna->addStretch();
    EntradasDaMensagem e;
    e.mensagem = mensagem(u"assistant"_s, u"Uma resposta curta."_s);
    v->definir(e, {});
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    const struct {
        const char* lingua;
        const char16_t* aviso;
    } casos[] = {{"en", u"Copied"}, {"pt", u"Copiado"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lingua);
        Idioma::aplicar(QString::fromLatin1(c.lingua));
        AvisoNoTopo::esconderAvisos();
        QApplication::clipboard()->clear();
        QTest::mouseClick(achar<QToolButton>(*v, "copiar"), Qt::LeftButton);
        EXPECT_EQ(QApplication::clipboard()->text(), u"Uma resposta curta."_s);
        EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{QString::fromUtf16(c.aviso)});
        EXPECT_EQ(servicos_ui::faixasDoTopo().overlay(), &janela) << "on the window the answer is in";
        // A second copy replaces the notice: never two of them stacked.
        QTest::mouseClick(achar<QToolButton>(*v, "copiar"), Qt::LeftButton);
        EXPECT_EQ(AvisoNoTopo::avisosVisiveis().size(), 1);
    }
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        v->definir(e, ContextoDaMensagem{.escuro = escuro});
        AvisoNoTopo::esconderAvisos();
        QTest::mouseClick(achar<QToolButton>(*v, "copiar"), Qt::LeftButton);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        apoio::salvarCaptura(&janela, escuro ? u"resposta_copiada_escuro"_s : u"resposta_copiada_claro"_s);
    }
    AvisoNoTopo::esconderAvisos();
    apoio::refazerFaixasDoTopo();
}

// While a generation streams, the house service's media show where they come from; an
// outside provider's do not, nor a video whose own card the message already holds.
TEST_F(MessageViewTeste, AHouseGenerationShowsItsTransparencyCardWhileItStreams) {
    struct Caso {
        const char* nome;
        const char* geracao;
        bool comVideoGerado;
        bool cartao;
        const char* fila; // the queue line, when the card shows it
    };
    const Caso casos[] = {
        {"queued, 3rd", R"({"kind":"image","provenance":"house_gpu","state":"queued","queuePosition":3})",
         false, true, "3º na fila"},
        {"running with an estimate",
         R"({"kind":"video","provenance":"house_gpu","state":"running","estimatedSeconds":40})", false, true,
         "Aguardando informação da fila · cerca de 40 s"},
        {"completed", R"({"kind":"image","provenance":"house_gpu","state":"completed"})", false, true,
         nullptr},
        {"an outside provider", R"({"kind":"image","provenance":"external","state":"running"})", false, false,
         nullptr},
        {"unknown origin", R"({"kind":"image","provenance":"unknown","state":"running"})", false, false,
         nullptr},
        {"a video with its card", R"({"kind":"video","provenance":"house_gpu","state":"running"})", true,
         false, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        MessageView v;
        Message m = mensagem(u"assistant"_s, QString(), u"streaming"_s);
        m.geracaoAoVivo = lerJson(c.geracao);
        if (c.comVideoGerado)
            m.parts = {ContentPart::videoGerado(lerJson(R"({"id":"v1","estado":"gerando"})"))};
        mostrar(v, m, {}, true);
        // A video's own card shows its transparency itself: never a second one above it.
        const auto cartoes = v.findChildren<QWidget*>(u"transparencia-da-midia"_s);
        EXPECT_EQ(cartoes.size(), c.cartao || c.comVideoGerado ? 1 : 0);
        if (!c.cartao || cartoes.isEmpty()) continue;
        QWidget* cartao = cartoes.first();
        EXPECT_LE(cartao->maximumWidth(), 380);
        auto* fila = cartao->findChild<QLabel*>(u"transparencia-fila"_s);
        EXPECT_EQ(fila != nullptr, c.fila != nullptr);
        if (fila && c.fila) EXPECT_EQ(fila->text(), QString::fromUtf8(c.fila));
        if (&c == &casos[0])
            for (const auto& [modo, nome] :
                 {std::pair{tema::Modo::claro, u"claro"_s}, std::pair{tema::Modo::escuro, u"escuro"_s}}) {
                tema::aplicar(modo, 1.0);
                mostrar(v, m, {}, true);
                ASSERT_TRUE(v.hasHeightForWidth());
                v.resize(560, v.heightForWidth(560));
                apoio::salvarCaptura(&v, u"transparencia_ao_vivo_"_s + nome);
            }
        tema::aplicar(tema::Modo::claro, 1.0);
        // The queue moves: the card follows; the answer ends: it goes.
        if (c.fila && QString::fromUtf8(c.fila).startsWith(u"3"_s)) {
            m.geracaoAoVivo =
                lerJson(R"({"kind":"image","provenance":"house_gpu","state":"queued","queuePosition":1})");
            mostrar(v, m, {}, true);
            ASSERT_TRUE(achar(v, "transparencia-fila"));
            EXPECT_EQ(achar<QLabel>(v, "transparencia-fila")->text(),
                      TransparenciaDaMidia::linhaDaFila(1, std::nullopt));
        }
        m.status = u"completed"_s;
        m.geracaoAoVivo.reset();
        m.parts = {ContentPart::text(u"Pronto."_s)};
        mostrar(v, m, {}, true);
        EXPECT_FALSE(achar(v, "transparencia-da-midia"));
    }
}

TEST_F(MessageViewTeste, StreamingAnswerHasHeaderSpinnerAndNoActionBar) {
    MessageView v;
    Message m = mensagem(u"assistant"_s, QString(), u"streaming"_s);
    m.model = u"modelo-x"_s;
    ContextoDaMensagem ctx;
    ctx.rotuloDoModelo = u"Modelo X"_s;
    mostrar(v, m, ctx, true);
    EXPECT_EQ(achar<QLabel>(v, "rotulo-do-modelo")->text(), u"Modelo X"_s);
    EXPECT_TRUE(achar(v, "indicador-de-progresso"));
    EXPECT_TRUE(achar(v, "estado-ao-vivo"));
    EXPECT_FALSE(achar(v, "barra-de-acoes"));
    // The answer finishes: spinner and status go, the action bar comes.
    m.status = u"completed"_s;
    m.parts = {ContentPart::text(u"Pronto."_s)};
    mostrar(v, m, ctx, true);
    EXPECT_FALSE(achar(v, "indicador-de-progresso"));
    EXPECT_FALSE(achar(v, "estado-ao-vivo"));
    EXPECT_TRUE(achar(v, "barra-de-acoes"));
    // A model-less answer is the assistant's.
    m.model.clear();
    mostrar(v, m, {});
    EXPECT_EQ(achar<QLabel>(v, "rotulo-do-modelo")->text(), u"Assistente"_s);
}

namespace {
// Counts the widgets moved into a widget of another window than `janela` (a box made without
// a parent): each one leaving the window makes Qt walk the window's whole focus chain, every
// piece of a long answer in it.
class SaidasDaJanela : public QObject {
public:
    explicit SaidasDaJanela(QWidget* janela) : _janela(janela) { qApp->installEventFilter(this); }
    ~SaidasDaJanela() override { qApp->removeEventFilter(this); }
    QStringList nomes;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::ParentChange || !o->isWidgetType()) return false;
        // Widgets are followed from the moment they come into the window (made in it or moved
        // there); one of them moved under a widget of another window left it.
        auto* w = static_cast<QWidget*>(o);
        if (w->window() == _janela) {
            if (!_naJanela.contains(w)) {
                _naJanela.insert(w);
                connect(w, &QObject::destroyed, this, [this, w] { _naJanela.remove(w); });
            }
        } else if (_naJanela.contains(w) && w->parentWidget()) {
            nomes << QString::fromLatin1(w->metaObject()->className()) + u':' + w->objectName();
        }
        return false;
    }

private:
    QWidget* _janela;
    QSet<QObject*> _naJanela;
};
} // namespace

// The header, the action bar and the rest of a column are made inside the view's window, as
// the answer streams and when it ends: none of its pieces passes through a box outside it.
TEST_F(MessageViewTeste, AColumnsPiecesAreMadeInsideTheViewsWindow) {
    QWidget janela;
    auto* coluna = new QVBoxLayout(&janela);
    auto* v = new MessageView;
    coluna->addWidget(v);
    janela.resize(700, 500);
    janela.show();
    Message m = mensagem(u"assistant"_s, u"Primeiras palavras"_s, u"streaming"_s);
    m.model = u"modelo-x"_s;
    EntradasDaMensagem e;
    e.mensagem = m;
    e.transmitindo = true;
    e.podeParar = true;
    e.fechaResposta = true;
    SaidasDaJanela saidas(&janela);
    v->definir(e, {});
    QCoreApplication::processEvents();
    EXPECT_TRUE(saidas.nomes.isEmpty()) << saidas.nomes.join(u", "_s).toStdString();
    ASSERT_TRUE(achar(*v, "cabecalho-da-resposta"));
    for (const QString& status : {u"completed"_s, u"failed"_s}) {
        SCOPED_TRACE(status.toStdString());
        m.status = status;
        m.parts = {ContentPart::text(u"Primeiras palavras e o fim."_s)};
        e.mensagem = m;
        e.transmitindo = false;
        v->definir(e, {});
        QCoreApplication::processEvents();
        EXPECT_TRUE(achar(*v, "barra-de-acoes"));
        EXPECT_TRUE(saidas.nomes.isEmpty()) << saidas.nomes.join(u", "_s).toStdString();
        // Streaming again from the start, for the next end.
        m.status = u"streaming"_s;
        e.mensagem = m;
        e.transmitindo = true;
        v->definir(e, {});
        QCoreApplication::processEvents();
        EXPECT_TRUE(saidas.nomes.isEmpty()) << saidas.nomes.join(u", "_s).toStdString();
    }
}

// An answer that streamed and finished in its view is drawn as the same answer opened from the
// stored conversation, pixel for pixel: what the live column held (spinner, status, stop) is
// gone without a trace, and the action bar sits where a fresh build puts it.
TEST_F(MessageViewTeste, AFinishedAnswerLooksLikeTheStoredOneOpenedAfresh) {
    const QString texto = u"Uma resposta com **negrito**, uma lista:\n\n- um\n- dois\n\nE um fim."_s;
    const auto janelaCom = [](MessageView*& v) {
        auto* janela = new QWidget;
        auto* coluna = new QVBoxLayout(janela);
        coluna->setContentsMargins(0, 0, 0, 0);
        v = new MessageView;
        coluna->addWidget(v);
        coluna->addStretch();
        janela->resize(640, 420);
        janela->show();
        return std::unique_ptr<QWidget>(janela);
    };
    Message m = mensagem(u"assistant"_s, u"Uma resposta"_s, u"streaming"_s);
    m.model = u"modelo-x"_s;
    EntradasDaMensagem e;
    e.mensagem = m;
    e.transmitindo = true;
    e.podeParar = true;
    e.fechaResposta = true;
    MessageView* transmitida = nullptr;
    const std::unique_ptr<QWidget> primeira = janelaCom(transmitida);
    transmitida->definir(e, {});
    QCoreApplication::processEvents();
    m.parts = {ContentPart::text(texto)};
    m.status = u"completed"_s;
    e.mensagem = m;
    e.transmitindo = false;
    transmitida->definir(e, {});
    MessageView* aberta = nullptr;
    const std::unique_ptr<QWidget> segunda = janelaCom(aberta);
    aberta->definir(e, {});
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // The keyboard's focus (on the first button of the window shown last) is not the answer's look.
    for (QWidget* janela : {primeira.get(), segunda.get()})
        if (QWidget* foco = janela->focusWidget()) foco->clearFocus();
    const QImage a = primeira->grab().toImage();
    const QImage b = segunda->grab().toImage();
    apoio::salvarCaptura(a, u"resposta-terminada-transmitida"_s);
    apoio::salvarCaptura(b, u"resposta-terminada-aberta"_s);
    EXPECT_EQ(transmitida->height(), aberta->height());
    EXPECT_TRUE(a == b);
}

// While an answer streams, each new build shows the new text and keeps the rest of the
// column (header, live status, stop button) as the same widgets; anything else that changes
// the column is drawn, and the end of the answer draws the finished column.
TEST_F(MessageViewTeste, AStreamingAnswersNextBuildKeepsItsFrameAndShowsTheNewText) {
    MessageView v;
    Message m = mensagem(u"assistant"_s, u"Primeiras palavras"_s, u"streaming"_s);
    m.model = u"modelo-x"_s;
    ContextoDaMensagem ctx;
    ctx.rotuloDoModelo = u"Modelo X"_s;
    EntradasDaMensagem e;
    e.mensagem = m;
    e.transmitindo = true;
    e.podeParar = true;
    v.definir(e, ctx);
    QPointer<QWidget> cabecalho = achar(v, "cabecalho-da-resposta");
    QPointer<QWidget> parar = achar(v, "botao-parar");
    QPointer<EstadoDaResposta> estado = v.estado();
    QPointer<CorpoDaResposta> corpo = v.corpo();
    ASSERT_TRUE(cabecalho && parar && estado && corpo);
    const auto textoMostrado = [&v] {
        QString t;
        for (RespostaTransmitida* r : v.findChildren<RespostaTransmitida*>())
            t += r->textoEstavel();
        return t;
    };

    QString texto = u"Primeiras palavras"_s;
    for (int i = 0; i < 5; ++i) {
        texto += u" e mais"_s;
        m.parts = {ContentPart::text(texto)};
        e.mensagem = m;
        v.definir(e, ctx);
        EXPECT_EQ(achar(v, "cabecalho-da-resposta"), cabecalho.data());
        EXPECT_EQ(achar(v, "botao-parar"), parar.data());
        EXPECT_EQ(v.estado(), estado.data());
        EXPECT_EQ(v.corpo(), corpo.data());
        EXPECT_EQ(textoMostrado(), texto);
    }

    // Another label for the model is drawn at once.
    ctx.rotuloDoModelo = u"Modelo Y"_s;
    v.definir(e, ctx);
    EXPECT_EQ(achar<QLabel>(v, "rotulo-do-modelo")->text(), u"Modelo Y"_s);
    // A stop the side panel no longer offers goes.
    e.podeParar = false;
    v.definir(e, ctx);
    EXPECT_FALSE(achar(v, "botao-parar"));
    // An image that arrives mid-stream shows.
    m.parts = {ContentPart::text(texto), ContentPart::image(u"image/png"_s, u"/tmp/imagem.png"_s)};
    e.mensagem = m;
    v.definir(e, ctx);
    EXPECT_TRUE(v.findChild<ImagensDaMensagem*>());

    // The end: spinner, status and stop go, the action bar comes, the text stays whole.
    m.parts = {ContentPart::text(texto + u"."_s)};
    m.status = u"completed"_s;
    e.mensagem = m;
    e.podeParar = true;
    v.definir(e, ctx);
    EXPECT_FALSE(achar(v, "indicador-de-progresso"));
    EXPECT_FALSE(achar(v, "estado-ao-vivo"));
    EXPECT_FALSE(achar(v, "botao-parar"));
    EXPECT_TRUE(achar(v, "barra-de-acoes"));
    EXPECT_EQ(textoMostrado(), texto + u"."_s);
}

TEST_F(MessageViewTeste, InternetBlockSendsItsAction) {
    const struct {
        QString erro;
        const char* botao;
        QString acao;
    } casos[] = {{u"internet_desligada"_s, "ativar-internet", u"ativar_internet"_s},
                 {u"internet_indisponivel"_s, "configurar-internet", u"configurar_internet"_s}};
    for (const auto& c : casos) {
        MessageView v;
        Message m = mensagem(u"system"_s, QString(), u"blocked"_s);
        m.error = c.erro;
        mostrar(v, m);
        QSignalSpy agiu(&v, &MessageView::agiu);
        auto* b = achar<QPushButton>(v, c.botao);
        ASSERT_TRUE(b) << c.botao;
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_EQ(agiu.count(), 1);
        EXPECT_EQ(agiu.first().first().toString(), c.acao);
    }
}

TEST_F(MessageViewTeste, TextsAreTranslated) {
    Idioma::aplicar(u"ja"_s);
    MessageView v;
    Message m = mensagem(u"assistant"_s, u"x"_s);
    m.execucao = ExecucaoDaTarefa::fromJson(u"{\"etapa\":\"aguardando_continuacao\"}"_s);
    mostrar(v, m);
    EXPECT_NE(achar<QPushButton>(v, "continuar-sem-acao")->text(), u"Continuar"_s);
    mostrar(v, mensagem(u"assistant"_s, u"x"_s));
    EXPECT_NE(achar<QToolButton>(v, "regenerar")->toolTip(), u"Regenerar"_s);
    apoio::refazerIdioma();
}

// A conversation as a person sees it, saved light and dark at the chat's width.
TEST_F(MessageViewTeste, ConversationScreens) {
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        apoio::refazerObjetosDaJanela();
        QWidget tela;
        tela.setAutoFillBackground(true);
        auto* coluna = new QVBoxLayout(&tela);
        coluna->setContentsMargins(24, 16, 24, 16);
        const auto adicionar = [&](Message m, ContextoDaMensagem ctx = {}) {
            auto* v = new MessageView(&tela);
            EntradasDaMensagem e;
            e.mensagem = std::move(m);
            ctx.escuro = escuro;
            v->definir(e, ctx);
            coluna->addWidget(v);
        };
        adicionar(mensagem(u"user"_s, u"Explique a fórmula de Bhaskara com um exemplo."_s),
                  ContextoDaMensagem{.nomeDoUsuario = u"Ana"_s});
        Message r = mensagem(
            u"assistant"_s,
            u"## Fórmula\n\nPara $ax^2+bx+c=0$, as raízes são:\n\n$$x=\\frac{-b\\pm\\sqrt{b^2-4ac}}{2a}$$\n\n"
            u"- **Passo 1:** calcule o `delta`\n- Passo 2: ~~adivinhe~~ substitua\n\n"
            u"| a | b | c |\n|---|---|---|\n| 1 | -3 | 2 |\n\n"
            u"```python\nraizes = bhaskara(1, -3, 2)\n```\n\nVeja [[1]](https://mat.example/bhaskara)."_s);
        r.model = u"modelo-x"_s;
        r.tokensIn = 120;
        r.tokensOut = 380;
        r.sources = {
            WebSource{u"Bhaskara"_s, u"https://mat.example/bhaskara"_s, {}, u"mat.example"_s, {}, {}}};
        adicionar(r, ContextoDaMensagem{.rotuloDoModelo = u"Modelo X"_s});
        Message falha = mensagem(u"assistant"_s, QString(), u"failed"_s);
        falha.id = u"m3"_s;
        falha.error = u"sessao_expirada: x"_s;
        adicionar(falha,
                  ContextoDaMensagem{.erroParaTela = u"Sua sessão expirou. Entre de novo para continuar."_s});
        coluna->addStretch();
        tela.resize(760, 1100);
        tela.show();
        // Formulas are drawn on the JavaScript worker; the capture waits for them.
        ASSERT_TRUE(QTest::qWaitFor([] { return servicos::motorJs().pendentes() == 0; }, 120'000));
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        if (QWidget* foco = QApplication::focusWidget()) foco->clearFocus();
        const QString caminho =
            apoio::salvarCaptura(&tela, escuro ? u"mensagem-escuro"_s : u"mensagem-claro"_s);
        EXPECT_FALSE(caminho.isEmpty());
    }
}

TEST_F(MessageViewTeste, ReasoningAndSummaryPanelsStartFoldedAndKeepTheirState) {
    MessageView v;
    Message m = mensagem(u"assistant"_s, u"Resposta."_s);
    m.reasoning = u"Primeiro pensei.\nDepois conferi."_s;
    mostrar(v, m);
    auto* cab = achar<QToolButton>(v, "raciocinio-cabecalho");
    ASSERT_TRUE(cab);
    EXPECT_FALSE(achar(v, "texto-do-raciocinio"));
    QTest::mouseClick(cab, Qt::LeftButton);
    ASSERT_TRUE(achar<QLabel>(v, "texto-do-raciocinio"));
    EXPECT_TRUE(achar<QLabel>(v, "texto-do-raciocinio")->text().contains(u"Depois conferi."_s));
    // A rebuild of the same view keeps it open; a second tap folds it.
    mostrar(v, m);
    EXPECT_TRUE(achar(v, "texto-do-raciocinio"));
    v.resize(560, v.sizeHint().height());
    apoio::salvarCaptura(&v, u"raciocinio_aberto_claro"_s);
    QTest::mouseClick(achar<QToolButton>(v, "raciocinio-cabecalho"), Qt::LeftButton);
    EXPECT_FALSE(achar(v, "texto-do-raciocinio"));
    // Hidden by the preference, and while the answer streams.
    ContextoDaMensagem semRaciocinio;
    semRaciocinio.mostrarRaciocinio = false;
    mostrar(v, m, semRaciocinio);
    EXPECT_FALSE(achar(v, "raciocinio"));
    m.status = u"streaming"_s;
    mostrar(v, m, {}, true);
    EXPECT_FALSE(achar(v, "raciocinio"));
    EXPECT_TRUE(achar(v, "estado-ao-vivo"));

    MessageView r;
    mostrar(r, mensagem(u"summary"_s, u"Falamos de Lisboa e do Porto."_s));
    EXPECT_EQ(achar<QLabel>(r, "resumo-rotulo")->text(), u"conversa compactada"_s);
    EXPECT_FALSE(achar(r, "resumo-texto"));
    QTest::mouseClick(achar<QToolButton>(r, "resumo-titulo"), Qt::LeftButton);
    ASSERT_TRUE(achar<QLabel>(r, "resumo-texto"));
    r.resize(560, r.sizeHint().height());
    tema::aplicar(tema::Modo::escuro, 1.0);
    mostrar(r, mensagem(u"summary"_s, u"Falamos de Lisboa e do Porto."_s));
    r.resize(560, r.sizeHint().height());
    apoio::salvarCaptura(&r, u"resumo_aberto_escuro"_s);
}

TEST_F(MessageViewTeste, TheLiveStatusKeepsItsClockAcrossBuilds) {
    MessageView v;
    Message m = mensagem(u"assistant"_s, QString(), u"streaming"_s);
    mostrar(v, m, {}, true);
    EstadoDaResposta* antes = v.estado();
    ASSERT_TRUE(antes);
    EXPECT_EQ(antes->texto(), u"lendo sua mensagem..."_s);
    relogio::RelogioManual::atual()->avancar(5'000);
    m.parts = {ContentPart::text(u"Começando"_s)};
    mostrar(v, m, {}, true);
    EXPECT_EQ(v.estado(), antes);
    EXPECT_EQ(v.estado()->texto(), u"digitando..."_s);
    EXPECT_EQ(v.estado()->relogioDaLinha(), u"5s"_s);
    // A forge read from the reasoning while there is no text yet.
    Message f = mensagem(u"assistant"_s, QString(), u"streaming"_s);
    f.id = u"m2"_s;
    f.reasoning = u"Gerando o pdf do relatório"_s;
    mostrar(v, f, {}, true);
    EXPECT_NE(v.estado(), nullptr);
    EXPECT_EQ(v.estado()->entradas().forja, ForjaNaResposta::documento);
    EXPECT_EQ(v.estado()->decorridoMs(), 0);
}

TEST_F(MessageViewTeste, MediaNotesAndReadyFilesOfAnAnswer) {
    MessageView v;
    Message m = mensagem(u"assistant"_s, u"Aqui está."_s);
    for (int i = 0; i < 3; ++i)
        m.parts.append(ContentPart::metadado(QString(), u"media_deleted"_s));
    ContentPart::Campos pronto;
    pronto.type = u"arquivo_remoto"_s;
    pronto.text = u"https://arquivos.exemplo.com/relatorio.pdf"_s;
    pronto.nome = u"relatorio.pdf"_s;
    pronto.storage = u"remoto"_s;
    m.parts.append(ContentPart(pronto));
    mostrar(v, m);
    EXPECT_EQ(v.findChild<QFrame*>(u"midia-excluida"_s)->findChild<QLabel*>(u"texto"_s)->text(),
              u"Mídias excluídas (3)"_s);
    auto* chip = v.findChild<QToolButton*>(u"arquivo-pronto"_s);
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->toolTip(), u"https://arquivos.exemplo.com/relatorio.pdf"_s);
    EXPECT_EQ(chip->findChild<QLabel*>(u"nome"_s)->text(), u".relatorio.pdf"_s);
    EXPECT_FALSE(chip->findChild<QLabel*>(u"motivo"_s));
    v.resize(560, v.sizeHint().height());
    apoio::salvarCaptura(&v, u"midias_da_resposta_claro"_s);
}

} // namespace

TEST_F(MessageViewTeste, ASharedAnswerShowsTheTypingDotsUntilItsTextComes) {
    const auto compartilhada = [](const QString& texto, const QString& status) {
        Message m = mensagem(u"assistant"_s, texto, status);
        m.definirAutor(Json{{"sid", "sala-1"}});
        return m;
    };
    const struct {
        const char* caso;
        Message m;
        bool transmitindo;
        bool pontos;
        bool corpo;
        bool parar;
    } casos[] = {
        {"streaming, no text yet", compartilhada(QString(), u"streaming"_s), true, true, false, true},
        {"streaming, the first words came", compartilhada(u"Olá"_s, u"streaming"_s), true, false, true, true},
        {"finished with no text, still marked live", compartilhada(QString(), u"completed"_s), true, false,
         true, false},
        {"streaming, no longer followed", compartilhada(QString(), u"streaming"_s), false, false, true,
         false},
        // A personal answer shows its live status instead.
        {"personal answer", mensagem(u"assistant"_s, QString(), u"streaming"_s), true, false, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        MessageView v;
        EntradasDaMensagem e;
        e.mensagem = c.m;
        e.transmitindo = c.transmitindo;
        e.podeParar = true;
        v.definir(e, {});
        auto* pontos = achar<PontosDaConversa>(v, "pontos-da-conversa");
        EXPECT_EQ(pontos != nullptr, c.pontos);
        if (pontos) EXPECT_TRUE(pontos->parentWidget()->objectName() == u"bolha-compartilhada"_s);
        EXPECT_EQ(v.corpo() != nullptr, c.corpo);
        EXPECT_EQ(achar(v, "parar-compartilhado") != nullptr, c.parar);
    }
}

// One's own message in a shared chat carries the tick of how far it got: a refused prompt is
// marked failed, a prompt the room has not taken yet is sending; the rest follow the read marks.
TEST_F(MessageViewTeste, OnesOwnSharedMessageShowsHowFarItGotNeverFurther) {
    const Json sala{{"sala", {{"pessoas", Json::array({{{"id", "eu"}}, {{"id", "bia"}}})}}},
                    {"leituras", {{"bia", {{"vista", 9}, {"entregue", 9}}}}}};
    const auto minha = [](const QString& status, const Json& autor) {
        Message m = mensagem(u"user"_s, u"Qual é o plano?"_s, status);
        m.conversationId = u"sala_r1"_s;
        Json a{{"id", "eu"}, {"nome", "Ana"}};
        if (autor.is_object()) a.update(autor);
        m.definirAutor(a);
        return m;
    };
    const struct {
        const char* caso;
        Message m;
        const char* tique;
        const char* sinal;
    } casos[] = {
        {"refused by the room", minha(u"failed"_s, {{"sid", "m1"}, {"ordem", 3}}), "tique-falhou", "!"},
        {"not taken by the room yet", minha(u"queued"_s, {}), "tique-enviando", "○"},
        {"waiting in the room's queue, read by all",
         minha(u"queued"_s, {{"sid", "m1"}, {"fid", "f1"}, {"ordem", 3}}), "tique-lida", "✓✓"},
        {"waiting in the room's queue, beyond what anyone read",
         minha(u"queued"_s, {{"sid", "m2"}, {"fid", "f2"}, {"ordem", 12}}), "tique-enviado", "✓"},
        {"answered and read by all", minha(u"completed"_s, {{"sid", "m1"}, {"ordem", 3}}), "tique-lida",
         "✓✓"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        MessageView v;
        EntradasDaMensagem e;
        e.mensagem = c.m;
        ContextoDaMensagem ctx;
        ctx.idDaConta = u"eu"_s;
        ctx.salaCompartilhada = true;
        ctx.tique = ChatCompartilhado::tiqueDe(c.m, sala, u"eu"_s);
        v.definir(e, ctx);
        ASSERT_TRUE(achar(v, "bolha-compartilhada"));
        auto* tique = v.findChild<QLabel*>(QString::fromLatin1(c.tique));
        ASSERT_TRUE(tique);
        EXPECT_EQ(tique->text(), QString::fromUtf8(c.sinal));
        if (std::string_view(c.sinal) != "✓✓")
            for (const QLabel* l : v.findChildren<QLabel*>())
                EXPECT_FALSE(l->text().contains(u"✓✓"_s)) << l->objectName().toStdString();
    }
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QWidget tela;
        tela.setAutoFillBackground(true);
        auto* coluna = new QVBoxLayout(&tela);
        for (const auto& c : casos) {
            auto* v = new MessageView(&tela);
            EntradasDaMensagem e;
            e.mensagem = c.m;
            ContextoDaMensagem ctx;
            ctx.idDaConta = u"eu"_s;
            ctx.salaCompartilhada = true;
            ctx.escuro = escuro;
            ctx.tique = ChatCompartilhado::tiqueDe(c.m, sala, u"eu"_s);
            v->definir(e, ctx);
            coluna->addWidget(v);
        }
        tela.resize(420, tela.sizeHint().height());
        apoio::salvarCaptura(&tela,
                             escuro ? u"tiques_compartilhados_escuro"_s : u"tiques_compartilhados_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST_F(MessageViewTeste, TheTypingDotsAnimateWhileShownAndGoWithTheirAnswer) {
    servicos::movimentoReduzido().definir(false);
    Message m = mensagem(u"assistant"_s, QString(), u"streaming"_s);
    m.definirAutor(Json{{"sid", "sala-1"}});
    QWidget tela;
    tela.setAutoFillBackground(true);
    auto* coluna = new QVBoxLayout(&tela);
    auto* v = new MessageView(&tela);
    coluna->addWidget(v);
    coluna->addStretch();
    mostrar(*v, m, {}, true);
    tela.resize(420, 140);
    tela.show();
    QPointer<PontosDaConversa> pontos = achar<PontosDaConversa>(*v, "pontos-da-conversa");
    ASSERT_TRUE(pontos);
    EXPECT_TRUE(pontos->isVisible());
    EXPECT_TRUE(pontos->animando());
    // The desktop asks for fewer animations: the dots stand still.
    servicos::movimentoReduzido().definir(true);
    EXPECT_FALSE(pontos->animando());
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        mostrar(*v, m, ContextoDaMensagem{.escuro = escuro}, true);
        QApplication::processEvents();
        apoio::salvarCaptura(&tela, escuro ? u"pontos_na_mensagem_escuro"_s : u"pontos_na_mensagem_claro"_s);
    }
    pontos = achar<PontosDaConversa>(*v, "pontos-da-conversa");
    ASSERT_TRUE(pontos);
    // The first words arrive: the dots leave the row and their animation with them.
    m.parts.prepend(ContentPart::text(u"Aqui está."_s));
    mostrar(*v, m, {}, true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pontos.isNull());
    EXPECT_FALSE(v->findChild<PontosDaConversa*>());
    ASSERT_TRUE(v->corpo());
}

// An answer the application stopped in the middle of (closed at the next start) keeps what
// streamed, says in words that the app closed, and offers to regenerate; one stopped before
// its first word is never a blank answer.
TEST_F(MessageViewTeste, AnAnswerCutByTheAppClosingSaysSoAndOffersToRegenerate) {
    const QString erro = QString::fromUtf16(retomada_duravel::kErroInterrompida);
    const struct {
        const char* nome;
        QString texto;
    } casos[] = {{"partial", u"Era uma vez um farol no fim do mundo."_s}, {"empty", QString()}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            QWidget tela;
            tela.setAutoFillBackground(true);
            auto* coluna = new QVBoxLayout(&tela);
            coluna->setContentsMargins(24, 16, 24, 16);
            auto* v = new MessageView(&tela);
            Message m = mensagem(u"assistant"_s, c.texto, u"blocked"_s);
            m.model = u"modelo-x"_s;
            m.error = erro;
            // Closed ten minutes later, at the next start.
            m.updatedAt = m.createdAt + 600'000;
            mostrar(*v, m, ContextoDaMensagem{.rotuloDoModelo = u"Modelo X"_s, .escuro = escuro});
            coluna->addWidget(v);
            coluna->addStretch();
            tela.resize(760, 260);
            tela.show();
            QApplication::processEvents();

            EXPECT_FALSE(v->vazia());
            auto* linha = achar<QLabel>(*v, "interrompida-pelo-fechamento");
            ASSERT_TRUE(linha);
            EXPECT_TRUE(linha->isVisible());
            EXPECT_EQ(linha->text(), u"O aplicativo fechou antes de terminar esta resposta."_s);
            EXPECT_EQ(bool(v->corpo()), !c.texto.isEmpty()) << "the streamed text stays";
            if (v->corpo()) EXPECT_TRUE(v->corpo()->isVisible());
            EXPECT_FALSE(achar(*v, "caixa-de-falha")) << "not drawn as a failure";
            EXPECT_FALSE(achar(*v, "estado-ao-vivo"));
            EXPECT_FALSE(achar<QLabel>(*v, "meta-da-resposta")->text().contains(u" em "_s))
                << "the start that closed it is not the answer's duration";
            auto* regenerar = achar<QPushButton>(*v, "regenerar-interrompida");
            ASSERT_TRUE(regenerar);
            EXPECT_TRUE(regenerar->isVisible());
            QSignalSpy agiu(v, &MessageView::agiu);
            QTest::mouseClick(regenerar, Qt::LeftButton);
            ASSERT_EQ(agiu.count(), 1);
            EXPECT_EQ(agiu.first().first().toString(), QString::fromLatin1(message_view::acaoRegenerar));
            EXPECT_FALSE(apoio::salvarCaptura(&tela, u"interrompida_"_s + QString::fromLatin1(c.nome) +
                                                         (escuro ? u"_escuro"_s : u"_claro"_s))
                             .isEmpty());
        }
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    // Other blocked answers and answers stopped by the person have no such line.
    MessageView v;
    Message pendente = mensagem(u"assistant"_s, u"feito"_s, u"blocked"_s);
    pendente.error = u"verificacao_pendente: sem teste"_s;
    mostrar(v, pendente);
    EXPECT_FALSE(achar(v, "interrompida-pelo-fechamento"));
    mostrar(v, mensagem(u"assistant"_s, u"parte"_s, u"cancelled"_s));
    EXPECT_FALSE(achar(v, "interrompida-pelo-fechamento"));
    EXPECT_TRUE(achar(v, "interrompido"));

    // The line and its button in the person's language.
    const struct {
        const char* idioma;
        QString linha;
        QString botao;
    } idiomas[] = {
        {"en", u"The app closed before this answer was finished."_s, u"Regenerate answer"_s},
        {"es", u"La aplicación se cerró antes de terminar esta respuesta."_s, u"Regenerar respuesta"_s},
        {"ja", u"この回答が終わる前にアプリが閉じました。"_s, u"回答を再生成"_s},
    };
    Message cortada = mensagem(u"assistant"_s, QString(), u"blocked"_s);
    cortada.error = erro;
    for (const auto& i : idiomas) {
        Idioma::aplicar(QString::fromLatin1(i.idioma));
        MessageView traduzida;
        mostrar(traduzida, cortada);
        EXPECT_EQ(achar<QLabel>(traduzida, "interrompida-pelo-fechamento")->text(), i.linha) << i.idioma;
        EXPECT_EQ(achar<QPushButton>(traduzida, "regenerar-interrompida")->text(), i.botao) << i.idioma;
    }
    apoio::refazerIdioma();
}

// In a narrow column (the project panel open beside the chat) the answer's meta line is read
// whole: beside the buttons when it fits there on one line, under them otherwise, never cut
// at the column's edge ("10/2") nor split inside a figure.
TEST_F(MessageViewTeste, TheMetaLineIsWholeInANarrowColumn) {
    Message m = mensagem(u"assistant"_s, u"Resposta"_s);
    m.tokensIn = 10;
    m.tokensOut = 20;
    for (const auto& [escuro, largura] : {std::pair{false, 200},
                                          {false, 240},
                                          {false, 280},
                                          {false, 360},
                                          {false, 700},
                                          {true, 200},
                                          {true, 700}}) {
        SCOPED_TRACE(largura);
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QWidget coluna;
        auto* caixa = new QVBoxLayout(&coluna);
        caixa->setContentsMargins(0, 0, 0, 0);
        auto* v = new MessageView(&coluna);
        caixa->addWidget(v);
        EntradasDaMensagem e;
        e.mensagem = m;
        v->definir(e, {});
        coluna.resize(largura, 400);
        coluna.show();
        QCoreApplication::processEvents();
        auto* meta = achar<QLabel>(*v, "meta-da-resposta");
        ASSERT_NE(meta, nullptr);
        EXPECT_LE(meta->mapTo(&coluna, QPoint(meta->width(), 0)).x(), largura) << "runs past the column";
        // Each line it lays out fits its width, and its height holds them all.
        EXPECT_GE(meta->height(), meta->hasHeightForWidth() ? meta->heightForWidth(meta->width())
                                                            : meta->sizeHint().height());
        if (!meta->wordWrap()) EXPECT_GE(meta->width(), meta->fontMetrics().horizontalAdvance(meta->text()));
        for (QWidget* w = meta->parentWidget(); w && w != &coluna; w = w->parentWidget())
            EXPECT_LE(w->mapTo(&coluna, QPoint(w->width(), 0)).x(), largura) << w->objectName().toStdString();
        const QRect botoes = meta->parentWidget()->layout()->itemAt(0)->geometry();
        EXPECT_EQ(meta->y() >= botoes.bottom(), largura < 400) << "under the buttons only when narrow";
        // No line of the meta line starts inside a figure ("2,5s", "10", "20").
        QTextLayout disposicao(meta->text(), meta->font());
        disposicao.beginLayout();
        static const QRegularExpression figuras(u"\\d[\\d.,]*s?"_s);
        QList<std::pair<qsizetype, qsizetype>> trechos;
        for (auto it = figuras.globalMatch(meta->text()); it.hasNext();) {
            const auto f = it.next();
            trechos.append({f.capturedStart(), f.capturedEnd()});
        }
        for (QTextLine l = disposicao.createLine(); l.isValid(); l = disposicao.createLine()) {
            l.setLineWidth(meta->contentsRect().width());
            for (const auto& [de, ate] : std::as_const(trechos))
                EXPECT_FALSE(l.textStart() > de && l.textStart() < ate)
                    << "a figure split at " << l.textStart();
        }
        disposicao.endLayout();
        apoio::salvarCaptura(&coluna,
                             u"meta_da_resposta_%1_%2"_s.arg(largura).arg(escuro ? u"escuro"_s : u"claro"_s));
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

namespace {

// A window of `tamanho` holding a message view at its top, as a conversation's column does.
std::unique_ptr<QWidget> janelaComVista(MessageView*& v, QSize tamanho) {
    auto w = std::make_unique<QWidget>();
    auto* coluna = new QVBoxLayout(w.get());
    coluna->setContentsMargins(0, 0, 0, 0);
    v = new MessageView;
    coluna->addWidget(v);
    coluna->addStretch(1);
    w->resize(tamanho);
    w->show();
    return w;
}

// What a view shows, top to bottom and left to right as laid out: the place and height of
// every visible label, code block, table and formula, then the text of its rich texts in
// order with blanks folded (the streamed body may split one text into pieces the finished
// one draws as a whole; the words and their order are the same).
QStringList desenhoDaVista(MessageView& v) {
    QList<std::tuple<int, int, QString>> t;
    QList<std::tuple<int, int, QString>> ricos;
    for (QWidget* w : v.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&v)) continue;
        const QPoint canto = w->mapTo(&v, QPoint(0, 0));
        if (auto* r = qobject_cast<TextoRico*>(w)) ricos.append({canto.y(), canto.x(), r->textoSimples()});
        QString texto;
        if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) texto = l->text();
        if (qobject_cast<BlocoDeCodigo*>(w)) texto = u"código"_s;
        if (w->inherits("TabelaDaConversa")) texto = u"tabela"_s;
        if (w->objectName() == u"barra-de-acoes"_s) texto = u"barra"_s;
        if (!texto.isEmpty())
            t.append({canto.y(), canto.x(), texto + u" @"_s + QString::number(w->height())});
    }
    std::sort(t.begin(), t.end());
    std::sort(ricos.begin(), ricos.end());
    QStringList saida;
    for (const auto& [y, x, texto] : std::as_const(t))
        saida << QString::number(y) + u',' + QString::number(x) + u' ' + texto;
    QStringList palavras;
    for (const auto& [y, x, texto] : std::as_const(ricos))
        palavras << texto.simplified();
    saida << palavras.join(u' ');
    return saida;
}

// Every code block of the view coloured (their colours come from a worker).
bool coloridos(QWidget& w) {
    const QList<BlocoDeCodigo*> blocos = w.findChildren<BlocoDeCodigo*>();
    return std::all_of(blocos.cbegin(), blocos.cend(), [](BlocoDeCodigo* b) { return b->colorido(); });
}

// Every visible rich text of a view, top to bottom: its place, its size and its text. A streamed
// answer that ended is cut into the same rich texts as a fresh build of it, in the same places.
QStringList pecasDaVista(MessageView& v) {
    QList<std::tuple<int, int, QString>> t;
    for (TextoRico* r : v.findChildren<TextoRico*>()) {
        if (!r->isVisibleTo(&v)) continue;
        const QPoint canto = r->mapTo(&v, QPoint(0, 0));
        t.append({canto.y(), canto.x(),
                  QString::number(r->width()) + u'x' + QString::number(r->height()) + u' ' +
                      r->textoSimples().simplified().left(40)});
    }
    std::sort(t.begin(), t.end());
    QStringList saida;
    for (const auto& [y, x, texto] : std::as_const(t))
        saida << QString::number(y) + u',' + QString::number(x) + u' ' + texto;
    return saida;
}

} // namespace

// When a streamed answer becomes the finished one, its body stays the one the stream built:
// the same body and the same pieces when the final text is the streamed one, new pieces only
// where the final text differs. Either way the finished view draws what a view built from
// scratch for the finished message draws: the same labels, code, table and action bar in the
// same places and heights, the same rich texts in the same places and sizes, and the same height.
TEST_F(MessageViewTeste, TheEndOfAStreamKeepsTheStreamedBodyAndDrawsAsAFreshBuild) {
    // The stream cuts its body where the reveal happened to stop, a fresh build where its views
    // reach their size: long answers, revealed in steps that fall elsewhere, show whether the
    // finished answer's places and heights depend on those cuts (line heights are fractional).
    struct Resposta {
        int secoes;
        qsizetype passo;
        bool comBlocos;
    };
    const Resposta respostas[] = {
        {4, 90, true},
        {4, 37, false},
        {20, 90, true},
        {20, 37, true},
        {20, 90, false},
        {40, 37, true},
        {40, 90, false},
        {40, 37, false},
        // Past 8,000 code units a finished text is drawn in large pieces, each cut into views.
        {70, 90, true},
    };
    for (const Resposta& r : respostas) {
        SCOPED_TRACE(testing::Message() << r.secoes << " sections, steps of " << r.passo
                                        << (r.comBlocos ? ", with code and a table" : ", text only"));
        QString texto;
        for (int i = 0; i < r.secoes; ++i)
            texto += u"## Parte %1\n\nUm parágrafo com **negrito**, `código` e [um link](https://a.example/%1), "
                     "longo o bastante para quebrar em mais de uma linha na coluna.\n\n- um item\n- outro item\n\n"_s
                         .arg(i);
        if (r.comBlocos)
            texto += u"```cpp\nint soma(int a, int b) {\n    return a + b;\n}\n```\n\n"_s
                     u"| Entrada | Saída |\n|---|---:|\n| `[1, 2]` | 1 |\n| `[4, 1, 3]` | 2 |\n\n"_s;
        texto += u"A área vale $x^2$ e\n\n$$\\int_0^1 x\\,dx = \\frac{1}{2}$$\n\nFim da resposta."_s;
        const QString corrigido = QString(texto).replace(u"Parte 2"_s, u"Parte dois"_s) + u" Corrigida."_s;
        for (const QString& t : {texto, corrigido})
            for (const auto& f : markdown::separarMatematica(t).formulas)
                ASSERT_TRUE(apoio::girarAte([&] { return servicos_ui::formulas().svg(f.tex, f.exibida).has_value(); },
                                            120'000));

        // Texts the stored answer may end with: what streamed, or another, changed anywhere
        // (the whole streamed text is compared once the answer ends), and a word it shows.
        QString meioTrocado = texto;
        meioTrocado.replace(u"Parte 1\n"_s, u"PARTE 1\n"_s);
        const QString semOFim = texto.left(texto.indexOf(u"A área vale"_s)) + u"Fim mais curto."_s;
        const QString outroFim = texto.chopped(16) + u"Outro fim, novo."_s;
        struct Caso {
            const char* nome;
            QString final;
            bool mesmoTexto;
            QString mostra;
        };
        const Caso casos[] = {
            {"the stored text is the streamed one", texto, true, u"Parte 2 "_s},
            {"the provider's final text corrected a part", corrigido, false, u"Parte dois "_s},
            {"a middle changed, the same length", meioTrocado, false, u"PARTE 1 "_s},
            {"a shorter text", semOFim, false, u"Fim mais curto."_s},
            {"a corrected end", outroFim, false, u"Outro fim, novo."_s},
        };
        for (const Caso& caso : casos) {
            SCOPED_TRACE(caso.nome);
            ContextoDaMensagem ctx;
            ctx.rotuloDoModelo = u"Modelo X"_s;
            const auto janela = [](MessageView*& v) { return janelaComVista(v, QSize(640, 2400)); };
            MessageView* v = nullptr;
            const std::unique_ptr<QWidget> transmitida = janela(v);
            Message m = mensagem(u"assistant"_s, QString(), u"streaming"_s);
            m.model = u"modelo-x"_s;
            for (qsizetype n = r.passo; n < texto.size() + r.passo; n += r.passo) {
                m.parts = {ContentPart::text(texto.left(n))};
                mostrar(*v, m, ctx, true);
                QApplication::processEvents();
            }
            QPointer<CorpoDaResposta> corpo = v->corpo();
            ASSERT_TRUE(corpo);
            QList<QPointer<VistaDoPedaco>> antes;
            for (VistaDoPedaco* p : v->findChildren<VistaDoPedaco*>())
                antes << p;
            // A long answer streams in several pieces; one of about two views' worth, in one.
            if (r.secoes > 4)
                ASSERT_GT(antes.size(), 3);
            else
                ASSERT_GE(antes.size(), 1);

            // The answer ends as it is stored.
            m.status = u"completed"_s;
            m.parts = {ContentPart::text(caso.final)};
            mostrar(*v, m, ctx, false);
            EXPECT_EQ(v->corpo(), corpo.data());
            const QList<VistaDoPedaco*> depois = v->findChildren<VistaDoPedaco*>();
            const qsizetype mantidas = std::count_if(depois.cbegin(), depois.cend(), [&](VistaDoPedaco* p) {
                return std::any_of(antes.cbegin(), antes.cend(),
                                   [p](const QPointer<VistaDoPedaco>& a) { return a == p; });
            });
            if (caso.mesmoTexto) {
                // Not one piece built again.
                EXPECT_EQ(mantidas, depois.size());
                EXPECT_EQ(depois.size(), antes.size());
            } else if (texto.size() <= resposta_transmitida::limiteDeUmQuadro) {
                // (A longer one builds only the views near its end, which the change may not reach.)
                EXPECT_LT(mantidas, depois.size());
            }
            EXPECT_TRUE(achar(*v, "barra-de-acoes"));
            EXPECT_FALSE(achar(*v, "indicador-de-progresso"));

            MessageView* fresca = nullptr;
            const std::unique_ptr<QWidget> inteira = janela(fresca);
            mostrar(*fresca, m, ctx, false);
            // The code's colours come from a worker, asked for on the view's clock.
            ASSERT_TRUE(apoio::girarAte(
                [&] {
                    relogio::RelogioManual::atual()->avancar(50);
                    return coloridos(*v) && coloridos(*fresca);
                },
                60'000));
            for (int i = 0; i < 20; ++i)
                QApplication::processEvents();
            const QStringList desenho = desenhoDaVista(*v);
            EXPECT_EQ(desenho.filter(u"código @"_s).size(), r.comBlocos ? 1 : 0);
            EXPECT_EQ(desenho.filter(u"tabela @"_s).size(), r.comBlocos ? 1 : 0);
            EXPECT_EQ(desenho.filter(u"barra @"_s).size(), 1);
            EXPECT_TRUE(desenho.last().contains(caso.mostra));
            EXPECT_EQ(desenho, desenhoDaVista(*fresca));
            EXPECT_EQ(pecasDaVista(*v), pecasDaVista(*fresca));
            EXPECT_EQ(v->height(), fresca->height());
        }
    }
}

namespace {

// Every visible widget of a view outside its body, top to bottom: class, name, place, size and
// the text of labels and buttons; then the body's place and size.
QStringList moldaDaVista(MessageView& v) {
    QList<std::tuple<int, int, QString>> t;
    for (QWidget* w : v.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&v)) continue;
        bool noCorpo = false;
        for (QWidget* p = w->parentWidget(); p && p != &v && !noCorpo; p = p->parentWidget())
            noCorpo = p == v.corpo();
        if (noCorpo) continue;
        const QPoint canto = w->mapTo(&v, QPoint(0, 0));
        QString texto;
        if (auto* l = qobject_cast<QLabel*>(w)) texto = l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) texto = b->text() + u'/' + b->toolTip();
        t.append({canto.y(), canto.x(),
                  QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName() + u' ' +
                      QString::number(w->width()) + u'x' + QString::number(w->height()) + u' ' + texto});
    }
    std::sort(t.begin(), t.end());
    QStringList saida;
    for (const auto& [y, x, texto] : std::as_const(t))
        saida << QString::number(y) + u',' + QString::number(x) + u' ' + texto;
    saida << u"altura "_s + QString::number(v.height());
    return saida;
}

} // namespace

// A streamed answer that ends keeps its view: the header and the body stay the objects the
// stream made; the live parts go and the finished ones come (one action bar, the reasoning,
// the interrupted line, the failure box); a stored answer that changes only its figures writes
// its meta line again and nothing else; one whose rating changes is built again. After each
// step the view equals a view built afresh for that message, widget for widget and pixel for
// pixel, in both themes.
TEST_F(MessageViewTeste, TheEndOfAStreamFinishesTheViewInPlaceAsAFreshBuildDrawsIt) {
    struct Caso {
        const char* nome;
        QString status;
        QString raciocinio;
        std::optional<QString> erro;
        QString ultimoTexto;
    };
    const QString texto = u"Uma resposta curta, com **negrito** e `código`, que quebra em mais de uma linha na "
                          "coluna estreita da janela.\n\n- um item\n- outro item"_s;
    const Caso casos[] = {
        {"completed", u"completed"_s, {}, {}, texto},
        {"completed with reasoning", u"completed"_s, u"Pensei no caso."_s, {}, texto},
        {"completed with the provider's final text", u"completed"_s, {}, {}, texto + u" Corrigida."_s},
        {"failed", u"failed"_s, {}, u"provedor: limite"_s, texto},
        {"cancelled", u"cancelled"_s, {}, {}, texto},
    };
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        for (const Caso& caso : casos) {
            SCOPED_TRACE(std::string(caso.nome) + (escuro ? " dark" : " light"));
            ContextoDaMensagem ctx;
            ctx.rotuloDoModelo = u"Modelo X"_s;
            ctx.escuro = escuro;
            ctx.erroParaTela = u"O provedor recusou o pedido."_s;
            const auto janela = [](MessageView*& v) { return janelaComVista(v, QSize(420, 700)); };
            MessageView* v = nullptr;
            const std::unique_ptr<QWidget> transmitida = janela(v);
            Message m = mensagem(u"assistant"_s, QString(), u"streaming"_s);
            m.model = u"modelo-x"_s;
            m.reasoning = caso.raciocinio;
            EntradasDaMensagem e;
            e.transmitindo = true;
            e.podeParar = true;
            for (qsizetype n = 30; n < texto.size() + 30; n += 30) {
                m.parts = {ContentPart::text(texto.left(n))};
                e.mensagem = m;
                v->definir(e, ctx);
                QApplication::processEvents();
            }
            ASSERT_TRUE(achar(*v, "indicador-de-progresso"));
            ASSERT_TRUE(achar(*v, "botao-parar"));
            ASSERT_TRUE(v->estado());
            const MessageView::Montagens antes = v->montagens();
            EXPECT_EQ(antes.vista, 1);
            EXPECT_EQ(antes.cabecalho, 1);
            EXPECT_EQ(antes.barraDeAcoes, 0);
            const QPointer<QWidget> cabecalho = achar(*v, "cabecalho-da-resposta");
            const QPointer<CorpoDaResposta> corpo = v->corpo();

            // The stream ends: the answer as it is stored, before its figures come.
            m.status = caso.status;
            m.error = caso.erro;
            m.parts = {ContentPart::text(caso.ultimoTexto)};
            e.mensagem = m;
            e.transmitindo = false;
            e.podeParar = false;
            v->definir(e, ctx);
            EXPECT_EQ(v->montagens().vista, 1);
            EXPECT_EQ(v->montagens().cabecalho, 1);
            EXPECT_EQ(v->montagens().barraDeAcoes, 1);
            EXPECT_EQ(achar(*v, "cabecalho-da-resposta"), cabecalho.data());
            EXPECT_EQ(v->corpo(), corpo.data());
            EXPECT_FALSE(v->estado());
            EXPECT_FALSE(achar(*v, "indicador-de-progresso"));
            EXPECT_FALSE(achar(*v, "botao-parar"));
            EXPECT_EQ(bool(achar(*v, "raciocinio")), !caso.raciocinio.isEmpty());
            EXPECT_EQ(bool(achar(*v, "caixa-de-falha")), caso.status == u"failed"_s);
            EXPECT_EQ(bool(achar(*v, "interrompido")), caso.status == u"cancelled"_s);

            const auto comoNovo = [&](const char* passo) {
                SCOPED_TRACE(passo);
                MessageView* fresca = nullptr;
                const std::unique_ptr<QWidget> inteira = janela(fresca);
                mostrar(*fresca, m, ctx, false);
                for (int i = 0; i < 10; ++i)
                    QApplication::processEvents();
                EXPECT_EQ(moldaDaVista(*v), moldaDaVista(*fresca));
                EXPECT_EQ(desenhoDaVista(*v), desenhoDaVista(*fresca));
                // Keyboard focus is the window's, not the view's: a window shown afresh gives it
                // to its first button.
                for (QWidget* janelaDaVista : {transmitida.get(), inteira.get()})
                    if (QWidget* foco = janelaDaVista->focusWidget()) foco->clearFocus();
                EXPECT_EQ(v->grab().toImage(), fresca->grab().toImage());
            };
            comoNovo("the end");

            // The stored answer's figures come: only the meta line is written again, and the
            // copy button copies the stored text.
            const QPointer<QWidget> barra = achar(*v, "barra-de-acoes");
            m.duracaoMs = 4200;
            m.tokensIn = 12;
            m.tokensOut = 34;
            e.mensagem = m;
            v->definir(e, ctx);
            EXPECT_EQ(v->montagens().vista, 1);
            EXPECT_EQ(v->montagens().cabecalho, 1);
            EXPECT_EQ(v->montagens().barraDeAcoes, 1);
            EXPECT_EQ(v->montagens().meta, 1);
            EXPECT_EQ(achar(*v, "barra-de-acoes"), barra.data());
            EXPECT_EQ(achar<QLabel>(*v, "meta-da-resposta")->text(),
                      MessageView::horaParaTeste(m.createdAt) +
                          u" · em 4,2s · tokens: 12 de entrada, 34 de saída"_s);
            comoNovo("the stored figures");
            // The same message again changes nothing, the body included.
            const int definicoes = corpo->definicoes();
            v->definir(e, ctx);
            EXPECT_EQ(v->montagens().vista, 1);
            EXPECT_EQ(v->montagens().meta, 1);
            EXPECT_EQ(corpo->definicoes(), definicoes);
            achar<QToolButton>(*v, "copiar")->click();
            EXPECT_EQ(QApplication::clipboard()->text(), caso.ultimoTexto);

            // A rating changes the bar's buttons: the view is built again around the same body.
            if (caso.status == u"completed"_s) {
                m.parts.append(ContentPart::responseFeedback(u"up"_s));
                e.mensagem = m;
                v->definir(e, ctx);
                EXPECT_EQ(v->montagens().vista, 2);
                EXPECT_EQ(v->montagens().cabecalho, 2);
                EXPECT_EQ(v->montagens().barraDeAcoes, 2);
                EXPECT_EQ(v->corpo(), corpo.data());
                comoNovo("a rating");
            }
            if (caso.nome == casos[1].nome && !escuro)
                apoio::salvarCaptura(v, u"fim_no_lugar_claro"_s);
            if (caso.nome == casos[1].nome && escuro) apoio::salvarCaptura(v, u"fim_no_lugar_escuro"_s);
        }
    }
}
