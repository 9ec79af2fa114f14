// The queue panel and the queue label: header, controls, list heights, the narrow sheet,
// dragging by the handle, the label's texts and menu, failures as notices, and the screens
// in light and dark.

#include "ui/filas/painel_da_fila.h"

#include "apoio/captura.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/assincrono.h"
#include "core/portas/chaves_da_fila.h"
#include "core/texto/idioma.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/tema.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// Gives each test a window with the queue panel at its bottom, over the real sending service of
// the base fixture. A test queues prompts, lets painelCom build and show the panel, then changes
// the queue by clicks, by drags or straight in the service. After a change it runs girar or ate
// before reading the widgets. Children are found by object name, so those names are part of what
// the tests rely on. The conversation with id "c" is shared by painelCom and idsDaFila.
class PainelDaFila : public EstadoTeste {
protected:
    // The theme and the notices on top outlive a single test, so both are put in a known state
    // before the window exists: light at scale 1.0, with no notice left to be taken for a new one.
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        tema::aplicar(tema::Modo::claro, 1.0);
        AvisoNoTopo::esconderAvisos();
        janela = std::make_unique<QWidget>();
        janela->resize(900, 640);
        coluna = new QVBoxLayout(janela.get());
        coluna->setContentsMargins(0, 0, 0, 0);
        // The stretch goes in first, so a panel added later is pushed to the bottom and takes only
        // the height it asks for, which is what the height checks measure.
        coluna->addStretch();
    }
    // The order matters: the window goes first, with the panels that were given the sending
    // service, and the base fixture takes its state down last. Objects waiting on deleteLater are
    // flushed in between, while that state still exists.
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        janela.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tema::aplicar(tema::Modo::claro, 1.0);
        EstadoTeste::TearDown();
    }
    // A conversation with these prompts waiting, its panel at the bottom of a window this wide.
    PainelDaFilaDaConversa*
    painelCom(const QStringList& textos, int largura = 900,
              PainelDaFilaDaConversa::Forma forma = PainelDaFilaDaConversa::Forma::pagina) {
        // The prompts are queued before the panel is built, so its first drawing already has them
        // and no change signal is needed.
        const Conversation c = conversa(u"c"_s);
        estado().lista().definirConversasParaTeste({c});
        for (const QString& t : textos)
            mensagens.append(enfileirar(c, t));
        janela->resize(largura, 640);
        // The panel has no parent here; addWidget hands it to the window, which deletes it in
        // TearDown.
        auto* p = new PainelDaFilaDaConversa(c.id, forma, estado().envio());
        coluna->addWidget(p);
        janela->show();
        // Sizes and visibility mean something only once the window is exposed and laid out, so
        // callers get the panel after that wait.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(janela.get()));
        girar();
        return p;
    }
    // Finds the first descendant of that type and name, at any depth. A miss is recorded as a
    // failure with the name, but the test goes on and the caller gets null.
    template <typename T> T* filho(QWidget* w, const QString& nome) {
        T* achado = w->findChild<T*>(nome);
        EXPECT_TRUE(achado) << nome.toStdString();
        return achado;
    }
    QString titulo(QWidget* w) { return filho<QLabel>(w, u"tituloDaFila"_s)->text(); }
    // Saves the window twice, with the suffixes _claro and _escuro, and ends in the light theme so
    // that the checks after a capture run under the same theme as those before it.
    void capturar(const QString& nome) {
        for (bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            girar();
            apoio::salvarCaptura(janela.get(), nome + (escuro ? u"_escuro"_s : u"_claro"_s));
        }
        tema::aplicar(tema::Modo::claro, 1.0);
        girar();
    }
    // Reads the order from the service and not from the labels, so a test can tell a stored
    // reorder from one that is merely drawn.
    QStringList idsDaFila() {
        QStringList ids;
        for (const Message& m : estado().envio().filaDe(u"c"_s))
            ids << m.id;
        return ids;
    }

    // Owns the layout and the widgets added to it; coluna is a plain pointer into this window and
    // is valid just as long as the window is.
    std::unique_ptr<QWidget> janela;
    QVBoxLayout* coluna = nullptr;
    // The prompts painelCom queued, in queue order. Prompts that a test queues by itself are not
    // added here.
    QList<Message> mensagens;
};

TEST_F(PainelDaFila, CabecalhoMostraContagemCapacidadeEPausa) {
    PainelDaFilaDaConversa* p = painelCom(
        {u"Revise o capítulo dois"_s, u"Resuma a reunião de ontem em tópicos"_s, u"Traduza o e-mail"_s});
    EXPECT_TRUE(p->isVisible());
    EXPECT_FALSE(p->estreito());
    EXPECT_EQ(titulo(p), u"3 na fila (máx. 15)"_s);
    // The tooltip says what each number counts.
    EXPECT_EQ(filho<QLabel>(p, u"tituloDaFila"_s)->toolTip(),
              u"3 prompts esperando, de até 15 que a fila comporta"_s);
    EXPECT_EQ(filho<QLabel>(p, u"previsaoDaFila"_s)->text(), u"Estimativa indisponível"_s);
    auto* alternar = filho<QPushButton>(p, u"alternarFila"_s);
    EXPECT_EQ(alternar->text(), u"Pausar fila"_s);
    ASSERT_EQ(p->findChildren<EtiquetaDaFila*>().size(), 3);
    capturar(u"painel_da_fila_900"_s);

    QTest::mouseClick(alternar, Qt::LeftButton);
    // The wait is on the service's own state, and girar then lets the panel catch up before its
    // text is read.
    ate([&] { return estado().envio().filaParadaDe(u"c"_s).has_value(); });
    girar();
    EXPECT_EQ(titulo(p), u"3 na fila (máx. 15) · Em pausa"_s);
    EXPECT_EQ(filho<QPushButton>(p, u"alternarFila"_s)->text(), u"Continuar"_s);
    capturar(u"painel_da_fila_pausado_900"_s);

    QTest::mouseClick(filho<QPushButton>(p, u"alternarFila"_s), Qt::LeftButton);
    ate([&] { return !estado().envio().filaParadaDe(u"c"_s).has_value(); });

    // Stop-on-error is this device's flag without a shared queue.
    QTest::mouseClick(filho<QPushButton>(p, u"pararEmErro"_s), Qt::LeftButton);
    ate([] { return FilasDePrompts::pararFilaEmErro(u"c"_s); });
    EXPECT_FALSE(p->findChild<QPushButton*>(u"avisarAoTerminar"_s)) << "only a shared queue notifies";

    // An empty queue shows no panel.
    for (const Message& m : mensagens)
        aguardar(estado().envio().removerDaFilaEm(u"c"_s, m.id));
    girar();
    EXPECT_FALSE(p->isVisible());
}

TEST_F(PainelDaFila, EstreitoMostraSoOCabecalhoEAbreAFolha) {
    // At 560 px the panel counts as narrow, against 900 px in the test above: the list widget is
    // not merely hidden, it does not exist.
    PainelDaFilaDaConversa* p = painelCom({u"Primeiro"_s, u"Segundo"_s, u"Terceiro"_s, u"Quarto"_s}, 560);
    EXPECT_TRUE(p->estreito());
    EXPECT_FALSE(p->findChild<QWidget*>(u"listaDaFila"_s));
    capturar(u"painel_da_fila_estreito_560"_s);

    QWidget* cabecalho = filho<QWidget>(p, u"cabecalhoDaFila"_s);
    QTest::mouseClick(cabecalho, Qt::LeftButton, {}, QPoint(20, 10));
    ate([&] { return largura::painelAberto(p) != nullptr; });
    largura::Painel* folha = largura::painelAberto(p);
    girar();
    // The sheet holds a second panel of the same class with its own labels and title. Searches
    // must start from naFolha, since the narrow panel behind it is still alive.
    auto* naFolha = folha->findChild<PainelDaFilaDaConversa*>();
    ASSERT_TRUE(naFolha);
    EXPECT_EQ(titulo(naFolha), u"Fila de prompts"_s);
    EXPECT_EQ(filho<QScrollArea>(naFolha, u"rolagemDaFila"_s)->height(), 200) << "four prompts in the sheet";
    capturar(u"folha_da_fila_560"_s);
    // The sheet follows the central state.
    aguardar(estado().envio().removerDaFilaEm(u"c"_s, mensagens.first().id));
    girar();
    EXPECT_EQ(naFolha->findChildren<EtiquetaDaFila*>().size(), 3);
    folha->fechar();
}

TEST_F(PainelDaFila, AlturaDaListaPorPromptComTetoInlineENaFolha) {
    PainelDaFilaDaConversa* p = painelCom({u"1"_s, u"2"_s, u"3"_s, u"4"_s});
    janela->resize(900, 1000);
    girar();
    // Rows are 50 px high, as the two-row minimum of 100 shows. Four rows need 200, a sixth of the
    // 1000 px window is 166, and the fixed inline ceiling of 160 wins.
    EXPECT_EQ(filho<QScrollArea>(p, u"rolagemDaFila"_s)->height(), 160) << "four prompts inline: capped";
    // On a smaller window the inline list takes a sixth of its height, never less than two rows,
    // and the bound follows the window as it is resized.
    const struct {
        int altura;
        // A sixth of 720 is 120, which is used as it is. A sixth of 500 is 83, raised to the
        // two-row minimum of 100. A sixth of 960 is exactly the ceiling of 160. The heights go
        // down and then up, so the bound must follow both ways.
        int lista;
    } janelas[] = {{720, 120}, {500, 100}, {960, 160}};
    for (const auto& j : janelas) {
        SCOPED_TRACE(j.altura);
        janela->resize(900, j.altura);
        girar();
        EXPECT_EQ(filho<QScrollArea>(p, u"rolagemDaFila"_s)->height(), j.lista);
    }
    auto* folha = new PainelDaFilaDaConversa(u"c"_s, PainelDaFilaDaConversa::Forma::folha, estado().envio());
    coluna->addWidget(folha);
    girar();
    // The sheet form ignores the inline ceiling: the same four prompts get their full 4 x 50 = 200
    // px in the same window.
    EXPECT_EQ(filho<QScrollArea>(folha, u"rolagemDaFila"_s)->height(), 200);
    for (int i = 5; i <= 8; ++i)
        enfileirar(conversa(u"c"_s), QString::number(i));
    // Queueing through enfileirar does not tell the panels, so the signal is emitted by hand.
    // Eight rows would need 400 px, and the sheet stops at its own ceiling of 380.
    Q_EMIT estado().envio().mudou();
    girar();
    EXPECT_EQ(filho<QScrollArea>(folha, u"rolagemDaFila"_s)->height(), 380) << "eight prompts in the sheet";
}

// On a 720 px window the panel leaves the conversation room: its controls share the header's
// row, the list is bounded by the window, and "no estimate" is said once, not on every row.
TEST_F(PainelDaFila, OnA720PixelWindowItTakesAQuarterAndSaysItHasNoEstimateOnce) {
    PainelDaFilaDaConversa* p = painelCom({u"Revise o capítulo dois"_s, u"Resuma a reunião de ontem"_s,
                                           u"Traduza o e-mail"_s, u"Liste as pendências"_s});
    janela->resize(1280, 720);
    girar();
    // About a quarter of the window (its list a sixth, plus header and margins); it took a third.
    const int quarto = 720 / 4 + tema::espaco::p;
    EXPECT_LE(p->height(), quarto);
    EXPECT_EQ(filho<QPushButton>(p, u"alternarFila"_s)->parentWidget()->objectName(), u"cabecalhoDaFila"_s)
        << "the controls sit on the header's row";
    // Counts the labels on screen that say there is no estimate. Hidden ones are skipped, because
    // what matters is how often the user reads it.
    const auto semEstimativa = [&] {
        int n = 0;
        for (const QLabel* l : p->findChildren<QLabel*>())
            if (l->isVisible() && l->text().contains(u"indisponível"_s)) ++n;
        return n;
    };
    EXPECT_EQ(semEstimativa(), 1);
    for (const EtiquetaDaFila* e : p->findChildren<EtiquetaDaFila*>())
        EXPECT_FALSE(e->findChild<QLabel*>(u"previsao"_s)) << "the header already said it";
    // The clipped texts are joined into the failure message, so a failing run names the labels
    // that did not fit.
    const QStringList cortados = apoio::cortados(janela.get());
    EXPECT_TRUE(cortados.isEmpty()) << cortados.join(u" | "_s).toStdString();
    capturar(u"painel_da_fila_720"_s);
    Idioma::aplicar(u"en"_qs);
    // The panel is rebuilt by hand so that its texts are made again in the new language. The
    // clipping check is then repeated, as the English texts have other widths.
    p->reconstruir();
    girar();
    EXPECT_EQ(titulo(p), u"4 in queue (max 15)"_s);
    EXPECT_TRUE(apoio::cortados(janela.get()).isEmpty());
    capturar(u"painel_da_fila_720_en"_s);
    // The language is global, so Portuguese is restored before the checks below, which expect
    // Portuguese text, and before the next test.
    Idioma::aplicar(u"pt"_qs);

    // Once past runs give an estimate, every row shows its own.
    for (qint64 duracao : {60'000, 120'000, 180'000})
        estado().envio().mudarEstadoParaTeste([&](EstadoFilasPrompts& f) {
            f.estimador.registrar(AmostraDeDuracao{.modelo = conversa(u"c"_s).model,
                                                   .modo = u"chat"_s,
                                                   .caracteres = 8,
                                                   .ferramentas = 0,
                                                   .duracaoMs = duracao});
        });
    p->reconstruir();
    girar();
    EXPECT_EQ(semEstimativa(), 0);
    EXPECT_TRUE(filho<QLabel>(p, u"previsaoDaFila"_s)->text().startsWith(u"Estimativa: ≈ "_s));
    for (const EtiquetaDaFila* e : p->findChildren<EtiquetaDaFila*>()) {
        const auto* linha = e->findChild<QLabel*>(u"previsao"_s);
        ASSERT_TRUE(linha);
        EXPECT_TRUE(linha->toolTip().startsWith(u"Estimativa: ≈ "_s));
    }
    // The rows now carry an estimate each, yet the panel must still fit the same quarter of the
    // window.
    EXPECT_LE(p->height(), quarto);
    capturar(u"painel_da_fila_720_com_estimativa"_s);
}

TEST_F(PainelDaFila, ArrastarPelaAlcaReordena) {
    PainelDaFilaDaConversa* p = painelCom({u"a"_s, u"b"_s, u"c"_s});
    const QStringList antes = idsDaFila();
    // A press on one label's handle and a release over another label's place.
    auto arrastar = [&](int de, int para, int yNaEtiqueta) {
        // The labels are looked up anew for each drag, since a stored reorder redraws the panel
        // and pointers from the drag before could be gone.
        const auto etiquetas = p->findChildren<EtiquetaDaFila*>();
        ASSERT_EQ(etiquetas.size(), 3);
        // Maps a zero-based place to its label by asking the service, whose positions start at 1.
        // The order in which findChildren returns the labels is not relied on.
        auto porPosicao = [&](int i) {
            for (EtiquetaDaFila* e : etiquetas)
                if (estado().envio().posicaoNaFila(e->mensagem()) == i + 1) return e;
            return static_cast<EtiquetaDaFila*>(nullptr);
        };
        QWidget* alca = porPosicao(de)->alca();
        const QPoint local(5, 5);
        QMouseEvent aperto(QEvent::MouseButtonPress, local, alca->mapToGlobal(local), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(alca, &aperto);
        const QPoint destino = porPosicao(para)->mapToGlobal(QPoint(60, yNaEtiqueta));
        // Qt keeps sending mouse events to the widget that took the press, so the release goes to
        // the handle too. Its local point then lies outside the handle, and the global point says
        // where the drop happened.
        const QPoint localDoDestino = alca->mapFromGlobal(destino);
        QMouseEvent solta(QEvent::MouseButtonRelease, localDoDestino, destino, Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(alca, &solta);
    };
    // The first, dropped over the last place: reorder(0, 3).
    arrastar(0, 2, 25);
    // The panel shows the new order once it is stored.
    ate([&] {
        for (EtiquetaDaFila* e : p->findChildren<EtiquetaDaFila*>())
            if (e->geometry().y() == 0) return e->mensagem().id == antes[1];
        return false;
    });
    // The last to the first place: reorder(2, 0).
    arrastar(2, 0, 5);
    ate([&] { return idsDaFila() == QStringList{antes[0], antes[1], antes[2]}; });
}

TEST_F(PainelDaFila, EtiquetaTextosPosicaoEMenu) {
    const Conversation c = conversa(u"c"_s);
    PainelDaFilaDaConversa* p = painelCom({u"Texto comum"_s});
    Message soAnexos = enfileirar(c, QString());
    soAnexos.parts = {ContentPart::image(u"image/png"_s, u"/x.png"_s, {})};
    // The queued prompt has empty text, and its stored copy is replaced by one with just an image
    // part. That forces the label to fall back to the text for attachments.
    estado().envio().mudarEstadoParaTeste([&](EstadoFilasPrompts& f) { f.locais[c.id].last() = soAnexos; });
    enfileirar(c, u"Terceiro"_s);
    Q_EMIT estado().envio().mudou();
    girar();
    const auto etiquetas = p->findChildren<EtiquetaDaFila*>();
    ASSERT_EQ(etiquetas.size(), 3);
    EXPECT_EQ(etiquetas[1]->findChild<QLabel*>(u"texto"_s)->toolTip(), u"Mensagem com anexos"_s);
    EXPECT_EQ(EtiquetaDaFila::rotuloDaPosicaoParaTeste(1), u"Próxima na fila"_s);
    // Place 0 reads the same as place 1; the number appears from later places, as in 3 below.
    EXPECT_EQ(EtiquetaDaFila::rotuloDaPosicaoParaTeste(0), u"Próxima na fila"_s);
    EXPECT_EQ(EtiquetaDaFila::rotuloDaPosicaoParaTeste(3), u"Na fila · 3"_s);
    EXPECT_TRUE(etiquetas[2]->findChild<QLabel*>(u"rotuloDaPosicao"_s)->isVisible()) << "wide page label";
    EXPECT_EQ(etiquetas[0]->objectName(), u"linha-fila-"_s + etiquetas[0]->mensagem().id);
    auto* orientar = etiquetas[0]->findChild<QPushButton*>(u"orientar-"_s + etiquetas[0]->mensagem().id);
    ASSERT_TRUE(orientar);
    EXPECT_EQ(orientar->text(), u"Orientar"_s) << "no shared queue";

    // A compact label never shows the place text.
    auto* compacta = new EtiquetaDaFila(etiquetas[2]->mensagem(), true, estado().envio());
    compacta->resize(600, 50);
    coluna->addWidget(compacta);
    girar();
    EXPECT_FALSE(compacta->findChild<QLabel*>(u"rotuloDaPosicao"_s)->isVisible());

    // The options menu: its entries in order, and "Mover para baixo" on the last prompt.
    assincrono::soltar(etiquetas[2]->abrirMenuParaTeste(), u"[teste] "_s);
    ate([&] { return janela->findChild<MenuAberto*>() != nullptr; });
    QStringList rotulos;
    for (QLabel* l : janela->findChild<MenuAberto*>()->findChildren<QLabel*>(u"rotulo"_s))
        rotulos << l->text();
    EXPECT_EQ(rotulos, (QStringList{u"Editar mensagem"_s, u"Abrir no chat lateral"_s, u"Desativar fila"_s,
                                    u"Mover para baixo"_s, u"Cancelar mensagem"_s}));
    janela->findChild<MenuAberto*>()->deleteLater();
    // deleteLater alone leaves the menu alive until its event is handled; flushing it here makes
    // sure the menu is gone before the next choice is made.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    girar();
    // Choosing to move the last prompt down changes nothing in the order and answers with a
    // notice.
    aguardar(etiquetas[2]->escolherParaTeste(u"baixo"_s));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Esta já é a última mensagem da fila."_s});

    // "alternar" reads the reason again: switched off, then on.
    aguardar(etiquetas[0]->escolherParaTeste(u"alternar"_s));
    // Must stop the test on failure, because the next line reads through the optional.
    ASSERT_TRUE(estado().envio().filaParadaDe(c.id));
    EXPECT_EQ(estado().envio().filaParadaDe(c.id)->motivo, MotivoDaParada::desativada);
    aguardar(etiquetas[0]->escolherParaTeste(u"alternar"_s));
    EXPECT_FALSE(estado().envio().filaParadaDe(c.id));
    // Resuming started the drain: it ends here, not in the next test. Without a model every
    // prompt is refused, and the queue goes on after errors: all three have their refusal stored.
    ate([&] {
        if (estado().envio().drenando() || estado().sessoesDoTurno().conversaOcupada(c.id) ||
            !estado().envio().filaDe(c.id).isEmpty())
            return false;
        // The stored refusals are counted besides the idle checks, so an empty queue alone does
        // not end the wait. One failed assistant message per prompt makes three.
        qsizetype recusas = 0;
        for (const Message& m : mensagensDe(c.id))
            if (m.role == u"assistant"_s && m.status == QLatin1String(models::statusFalhou)) ++recusas;
        return recusas == 3;
    });
}

TEST_F(PainelDaFila, OperacaoQueFalhaViraAvisoEFilaCompartilhadaMostraSeuEstado) {
    PainelDaFilaDaConversa* p = painelCom({u"a"_s, u"b"_s});
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
    // exception is therefore kept in the task and comes out where the panel awaits it, not at the
    // call.
    p->acao([]() -> QCoro::Task<bool> {
        throw std::runtime_error("offline");
        co_return true;
    });
    ate([] { return !AvisoNoTopo::avisosVisiveis().isEmpty(); });
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"A fila mudou ou está offline. Confira a ordem e tente novamente."_s});
    // The first notice is cleared so that the next wait can end only on a new one.
    AvisoNoTopo::esconderAvisos();
    // A refused reorder (an index the queue no longer has) is a failure too.
    p->soltar(5, 0);
    ate([] { return !AvisoNoTopo::avisosVisiveis().isEmpty(); });

    auto fila = std::make_shared<FilaRemota>(u"eu"_s);
    // The executor is another device than "eu", the one this queue was made for. The limit of 4
    // appears in the title in place of the 15 of a local queue, and notify sets the button that a
    // local queue does not have.
    fila->retrato = Json{{"executor_id", "outro"},
                         {"limit", 4},
                         {"notify", true},
                         {"items", Json::array({Json{{"id", "f1"}, {"state", "failed"}},
                                                Json{{"id", "f2"}, {"state", "expired"}},
                                                Json{{"id", "f3"}, {"state", "interrupted"}},
                                                Json{{"id", "r1"}, {"state", "running"}}})}};
    estado().envio().mudarEstadoParaTeste(
        [&](EstadoFilasPrompts& f) { f.compartilhadas.insert(u"c"_s, fila); });
    estado().envio().mudarEstadoParaTeste([&](EstadoFilasPrompts& f) {
        // The snapshot has just ids and states. The error text and the running prompt's message
        // come from separate maps keyed by the same item ids: f1 for the failure row, r1 for the
        // running row.
        f.itensAbertos.insert(u"f1"_s, Json{{"error", "Sem créditos na conta"}});
        Message rodando = usuario(u"c"_s, u"Compile o projeto"_s, 1);
        rodando.id = u"r1"_s;
        f.mensagensDosItens.insert(u"r1"_s, rodando);
    });
    Q_EMIT estado().envio().mudou();
    girar();
    ASSERT_EQ(p->findChildren<QLabel*>(u"tituloDaFila"_s).size(), 1) << "one header after rebuilds";
    EXPECT_EQ(titulo(p), u"2 na fila (máx. 4)"_s);
    EXPECT_TRUE(filho<QPushButton>(p, u"avisarAoTerminar"_s)->isChecked());
    EXPECT_TRUE(p->findChild<QLabel*>(u"aguardandoSincronizacao"_s)) << "not synchronised yet";
    EXPECT_EQ(filho<QLabel>(p, u"falha-f1"_s)->text(), u"Sem créditos na conta"_s);
    EXPECT_TRUE(p->findChild<QLabel*>(u"falha-f2"_s));
    EXPECT_FALSE(p->findChild<QLabel*>(u"falha-f3"_s)) << "the first two failures only";
    // The prompt running on the executor says so; with no estimate it adds none (the header said it).
    QWidget* rodando = filho<QWidget>(p, u"rodando-r1"_s);
    ASSERT_TRUE(rodando);
    QStringList linhas;
    for (const QLabel* l : rodando->findChildren<QLabel*>())
        if (!l->text().isEmpty()) linhas << l->text();
    // The comparison is exact, so any further non-empty label in the running row, such as an
    // estimate, would fail it.
    EXPECT_EQ(linhas, (QStringList{u"Compile o projeto"_s, u"Executando no aparelho vinculado"_s}));
    const auto etiquetas = p->findChildren<EtiquetaDaFila*>();
    ASSERT_FALSE(etiquetas.isEmpty());
    EXPECT_EQ(etiquetas[0]->findChild<QPushButton*>(u"orientar-"_s + etiquetas[0]->mensagem().id)->text(),
              u"Rodar agora"_s);
    capturar(u"painel_da_fila_compartilhada_900"_s);
    estado().envio().mudarEstadoParaTeste([&](EstadoFilasPrompts& f) { f.compartilhadas.remove(u"c"_s); });
}

// A content key this device began to use shows its fingerprint, as plain text, even with no
// prompt waiting; each conversation's panel shows its own.
TEST_F(PainelDaFila, ImpressaoDaChaveNovaDaFilaCompartilhada) {
    PainelDaFilaDaConversa* p = painelCom({});
    EXPECT_FALSE(p->findChild<QLabel*>(u"impressaoDaChave"_s)) << "nothing to compare yet";
    const QString impressao = ChavesDaFila::impressaoDoConteudo(ChavesDaFila::b64(QByteArray(32, '\x07')));
    estado().envio().mudarEstadoParaTeste([&](EstadoFilasPrompts& f) {
        f.impressoesNovas.insert(u"c"_s, impressao);
        // The other conversation's value looks like markup on purpose. text() returns the tags
        // whatever the format, so it is the PlainText check further down that shows they are not
        // rendered; QLabel's default would detect them as rich text.
        f.impressoesNovas.insert(u"outra"_s, u"<b>0000</b>"_s);
    });
    Q_EMIT estado().envio().mudou();
    girar();
    QLabel* rotulo = filho<QLabel>(p, u"impressaoDaChave"_s);
    ASSERT_TRUE(rotulo);
    EXPECT_TRUE(rotulo->isVisible());
    EXPECT_EQ(rotulo->text(), u"Chave desta fila compartilhada: 1804 3A27 AC9D DD67 6A0A. Confira se os "
                              u"outros aparelhos mostram a mesma."_s);
    EXPECT_EQ(rotulo->textFormat(), Qt::PlainText);
    capturar(u"painel_da_fila_impressao_900"_s);

    // Switching the conversation redraws the panel without a signal from the service, and the
    // fingerprint of the conversation left behind must not stay on screen.
    p->definirConversa(u"outra"_s);
    girar();
    QLabel* daOutra = filho<QLabel>(p, u"impressaoDaChave"_s);
    ASSERT_TRUE(daOutra);
    EXPECT_TRUE(daOutra->text().contains(u"<b>0000</b>"_s));
    EXPECT_FALSE(daOutra->text().contains(impressao));
    EXPECT_EQ(daOutra->textFormat(), Qt::PlainText);
    p->definirConversa(u"c"_s);
    estado().envio().mudarEstadoParaTeste([](EstadoFilasPrompts& f) { f.impressoesNovas.clear(); });
    Q_EMIT estado().envio().mudou();
    girar();
    EXPECT_FALSE(p->findChild<QLabel*>(u"impressaoDaChave"_s));
}

// The minutes are rounded from whole seconds: 61 000 ms is 61 s and gives 2, while 60 999 ms
// counts as 60 s and gives 1. The end time comes from the real remainder, not from the rounded
// minutes: 21:04:00 plus 59 s still reads 21:04. Zero is shown as 1 min, and an end past midnight
// wraps to 00:00.
TEST(RotuloPrevisaoDaFila, MinutesRoundUpNeverBelowOneAndTheEndHasTwoDigits) {
    const QDateTime noite(QDate(2026, 5, 4), QTime(21, 4, 0));
    const struct {
        qint64 restanteMs;
        QDateTime agora;
        const char16_t* esperado;
    } casos[] = {
        {61'000, noite, u"Estimativa: ≈ 2 min · termina ~21:05"},
        {59'000, noite, u"Estimativa: ≈ 1 min · termina ~21:04"},
        {0, QDateTime(QDate(2026, 5, 4), QTime(21, 5, 0)), u"Estimativa: ≈ 1 min · termina ~21:05"},
        {60'999, QDateTime(QDate(2026, 5, 4), QTime(23, 59, 30)), u"Estimativa: ≈ 1 min · termina ~00:00"},
        {7 * 60'000, QDateTime(QDate(2026, 5, 4), QTime(0, 0, 0)), u"Estimativa: ≈ 7 min · termina ~00:07"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(painel_da_fila::rotuloPrevisaoDaFila(PrevisaoDaFila{c.restanteMs, 3}, c.agora),
                  QString::fromUtf16(c.esperado));
    EXPECT_EQ(painel_da_fila::rotuloPrevisaoDaFila(std::nullopt, noite), u"Estimativa indisponível"_s);
}

TEST_F(PainelDaFila, TheQueueEstimateComesFromThePastRunsOfTheConversation) {
    const Conversation c = conversa(u"c1"_s);
    estado().lista().definirConversasParaTeste({c});
    // Nothing queued or running: nothing to estimate.
    EXPECT_EQ(painel_da_fila::rotuloPrevisaoDaFila(c.id), u"Estimativa indisponível"_s);
    const Message a = enfileirar(c, u"primeira"_s);
    // Queued, but fewer than three past runs to learn from.
    EXPECT_EQ(painel_da_fila::rotuloPrevisaoDaFila(c.id), u"Estimativa indisponível"_s);
    // A sample helps only if its mode is the conversation's own, so the mode is derived from the
    // same flags: codigo comes first, then zu, and "chat" is the rest.
    const QString modo = c.codigo ? u"code"_s : c.zu ? u"zu"_s : u"chat"_s;
    for (qint64 duracao : {60'000, 120'000, 180'000})
        estado().envio().mudarEstadoParaTeste([&](EstadoFilasPrompts& f) {
            f.estimador.registrar(AmostraDeDuracao{
                .modelo = c.model, .modo = modo, .caracteres = 8, .ferramentas = 0, .duracaoMs = duracao});
        });
    const auto toda = FilasDePrompts::previsaoDaFila(c.id);
    ASSERT_TRUE(toda);
    EXPECT_GT(toda->restanteMs, 0);
    EXPECT_TRUE(painel_da_fila::rotuloPrevisaoDaFila(c.id).startsWith(u"Estimativa: ≈ "_s));
    // Asking for one prompt gives the time until that prompt is done. Being the only one in the
    // queue, it ends when the whole queue does.
    EXPECT_EQ(FilasDePrompts::previsaoDaFila(c.id, a.id)->restanteMs, toda->restanteMs);
    estado().envio().definirFilaParaTeste(c.id, {});
}

} // namespace

TEST_F(PainelDaFila, FollowsTheSendingServiceAndNoUnrelatedOne) {
    PainelDaFilaDaConversa* p = painelCom({u"1"_s, u"2"_s});
    EXPECT_EQ(titulo(p), u"2 na fila (máx. 15)"_s);
    // Queued without telling the panel, which leaves the title behind the real queue. Whether it
    // still says 2 or already 3 then shows which signal caused a redraw.
    enfileirar(conversa(u"c"_s), u"3"_s);
    // Another service's change leaves the panel as it was drawn.
    Q_EMIT estado().provedores().mudou();
    girar();
    EXPECT_EQ(titulo(p), u"2 na fila (máx. 15)"_s);
    // The sending service's change draws it again.
    Q_EMIT estado().envio().mudou();
    girar();
    EXPECT_EQ(titulo(p), u"3 na fila (máx. 15)"_s);
}

// A theme change draws the panel again, but only the one of the theme signal it was given: a
// second window's signal leaves it as it was drawn.
TEST_F(PainelDaFila, RedrawsOnTheThemeSignalItWasGivenAndNoOther) {
    tema::Avisos proprios;
    const Conversation c = conversa(u"c"_s);
    estado().lista().definirConversasParaTeste({c});
    enfileirar(c, u"1"_s);
    // Built by hand and not by painelCom, because the panel needs a theme signal of its own as the
    // last argument.
    auto* p = new PainelDaFilaDaConversa(c.id, PainelDaFilaDaConversa::Forma::pagina, estado().envio(), nullptr,
                                         proprios);
    coluna->addWidget(p);
    janela->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.get()));
    girar();
    struct Caso {
        const char* nome;
        tema::Avisos* sinal;
        QString titulo;
    };
    // Each case queues one more prompt without telling the panel, then emits a theme signal.
    const Caso casos[] = {
        {"the process's signal", &servicos_ui::avisos(), u"1 na fila (máx. 15)"_s},
        {"the panel's own signal", &proprios, u"3 na fila (máx. 15)"_s},
    };
    // The panel is drawn with 1 prompt. The first case makes it 2 but emits the other signal, so
    // the title stays at 1. The second makes it 3 and emits the panel's signal, so the title jumps
    // straight to 3.
    for (const Caso& caso : casos) {
        enfileirar(c, u"mais"_s);
        Q_EMIT caso.sinal->mudou();
        girar();
        EXPECT_EQ(titulo(p), caso.titulo) << caso.nome;
    }
}

// The sending service changes often while a prompt waits; the rows are built again only when
// what they show changed: the prompts, their order and text, a pause, the queue emptied.
TEST_F(PainelDaFila, TheSendingServicesChangesRebuildTheRowsOnlyWhenWhatTheyShowChanged) {
    PainelDaFilaDaConversa* p = painelCom({u"1"_s, u"2"_s});
    // The rows live in one body widget that is replaced as a whole on a rebuild. Comparing its
    // address before and after a step tells a rebuild from a panel left alone.
    const auto corpo = [p] { return p->findChild<QWidget*>(u"corpoDaFila"_s); };
    QWidget* antes = corpo();
    ASSERT_TRUE(antes);
    struct Passo {
        const char* nome;
        std::function<void()> mudar;
        bool refeito;
        QString titulo;
    };
    // The steps build on each other and must stay in this order: each title includes the prompts
    // and the pause from the steps before. The signal is emitted after each step, even when
    // nothing changed.
    const QList<Passo> passos = {
        {"nothing changed", [] {}, false, u"2 na fila (máx. 15)"_s},
        {"a prompt added", [this] { enfileirar(conversa(u"c"_s), u"3"_s); }, true, u"3 na fila (máx. 15)"_s},
        {"nothing changed again", [] {}, false, u"3 na fila (máx. 15)"_s},
        {"the queue paused", [this] { estado().envio().desativarFilaEm(u"c"_s); }, true,
         u"3 na fila (máx. 15) · Em pausa"_s},
    };
    for (const Passo& passo : passos) {
        passo.mudar();
        Q_EMIT estado().envio().mudou();
        girar();
        QWidget* agora = corpo();
        ASSERT_TRUE(agora) << passo.nome;
        EXPECT_EQ(agora != antes, passo.refeito) << passo.nome;
        EXPECT_EQ(titulo(p), passo.titulo) << passo.nome;
        antes = agora;
    }
    // The prompts are read from the service, since the one added in the steps above is not in
    // mensagens.
    for (const Message& m : estado().envio().filaDe(u"c"_s))
        EXPECT_TRUE(aguardar(estado().envio().removerDaFilaEm(u"c"_s, m.id)));
    Q_EMIT estado().envio().mudou();
    girar();
    // With the last prompt gone the body is removed, not merely left empty, and the panel hides
    // itself.
    EXPECT_FALSE(corpo());
    EXPECT_TRUE(p->isHidden());
}
