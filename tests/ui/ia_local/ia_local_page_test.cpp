// The local AI page driven through the stand-in engine: the header and the switch in every
// engine state, the notices of turning on and off, sending the chat to the local AI, the
// engine test against the stand-in's chat endpoint, the overview's cards and the engine tab,
// and the page opened from the rail with the engine badge.

#include "ui/ia_local/pagina_ia_local_fixture.h"
#include "apoio/idioma_de_teste.h"
#include "ui/ia_local/servidor_local_painel.h"

#include <QImage>
#include <QToolButton>

TEST_F(PaginaIaLocal, TabsPresentAndTheInitialTab) {
    abrir(AbaDaIaLocal::motor);
    auto* barra = pagina->findChild<QTabBar*>(u"ia-local-abas"_s);
    ASSERT_NE(barra, nullptr);
    const QStringList rotulos{u"Visão geral"_s,    u"Motor"_s,   u"Modelos"_s,       u"Catálogo"_s,
                              u"Meu computador"_s, u"Ajustes"_s, u"Servidor local"_s};
    ASSERT_EQ(barra->count(), rotulos.size());
    for (int i = 0; i < rotulos.size(); ++i) {
        EXPECT_EQ(barra->tabText(i), rotulos[i]);
        EXPECT_EQ(barra->tabData(i).toString(), IaLocalPage::nomeDaAba(AbaDaIaLocal(i)));
    }
    EXPECT_EQ(pagina->abaAtual(), AbaDaIaLocal::motor);
    EXPECT_NE(pagina->findChild<QScrollArea*>(u"ia-local-conteudo-motor"_s), nullptr);
    EXPECT_EQ(pagina->findChild<QScrollArea*>(u"ia-local-conteudo-visao"_s), nullptr)
        << "a tab out of view is built when it comes into view";
    barra->setCurrentIndex(0);
    EXPECT_EQ(pagina->abaAtual(), AbaDaIaLocal::visao);
    auto* visao = pagina->findChild<QScrollArea*>(u"ia-local-conteudo-visao"_s);
    ASSERT_NE(visao, nullptr);
    EXPECT_TRUE(visao->isVisibleTo(pagina.get()));
    // Each tab opens first when asked; the server tab holds the local API server's panel.
    for (const AbaDaIaLocal aba : {AbaDaIaLocal::ajustes, AbaDaIaLocal::catalogo, AbaDaIaLocal::servidor}) {
        pagina.reset();
        abrir(aba);
        EXPECT_EQ(pagina->abaAtual(), aba);
    }
    EXPECT_NE(pagina->findChild<ServidorLocalPainel*>(), nullptr);
    pagina->irPara(AbaDaIaLocal::modelos);
    EXPECT_EQ(pagina->abaAtual(), AbaDaIaLocal::modelos);
}

TEST_F(PaginaIaLocal, HeaderOffAndLoadingWithTheSwitchOn) {
    abrir();
    EXPECT_EQ(estadoNoCabecalho(), u"Desligada"_s);
    EXPECT_EQ(textoDoInterruptor(), u"OFF"_s);
    EXPECT_FALSE(interruptor()->isChecked());
    EXPECT_EQ(pagina->findChild<QWidget*>(u"ia-local-cabecalho"_s)->property("estado").toString(),
              u"desligado"_s);
    capturar(u"desligada"_s);

    // Switched on, the engine not started yet: loading, in amber, with the ring in the circle.
    ia->config.ativo = true;
    arquivo(u"gemma-3-4b-it-Q4_K_M.gguf"_s);
    apoio::aguardar(ia->atualizarModelosNoPc());
    ia->config.modeloAtivo = ia->modelosNoPc.first().caminho;
    pagina->redesenhar();
    EXPECT_EQ(estadoNoCabecalho(), u"Carregando o modelo… · gemma-3-4b-it-q4_k_m"_s);
    EXPECT_EQ(textoDoInterruptor(), u"ON"_s);
    EXPECT_TRUE(interruptor()->isChecked());
    EXPECT_NE(achar(u"ia-local-carregando"_s), nullptr);
    EXPECT_EQ(achar(u"ia-local-chip"_s), nullptr);
    auto* status = achar<RotuloLimitado>(u"ia-local-estado"_s);
    EXPECT_TRUE(status->styleSheet().contains(u"#d97706"_s)) << status->styleSheet();
    EXPECT_EQ(estado_visivel::dicaDoEstado(*ia), u"IA local · Carregando o modelo…"_s)
        << "no request yet: the hint has no model";
    capturar(u"carregando"_s);
}

TEST_F(PaginaIaLocal, TurningOnWithoutAModelEndsStoppedWithTheEngineError) {
    apoio::aguardar(ia->iniciar());
    abrir();
    // The turn-on measures the computer again first, and that measure takes a moment here, so
    // the busy state is there to be seen (without a wait the whole turn-on could end before
    // the click returns).
    ia->executarDaAnalise = [](QString, QStringList) -> QCoro::Task<std::optional<QString>> {
        co_await QCoro::sleepFor(100ms);
        co_return std::nullopt;
    };
    ia->perfil.reset();
    interruptor()->click();
    EXPECT_TRUE(pagina->ocupado());
    EXPECT_FALSE(interruptor()->isEnabled()) << "no second switch while one runs";
    // Loading and busy (the page redraws on the service's change): only the ring inside the circle turns.
    QCoreApplication::processEvents();
    EXPECT_EQ(estadoNoCabecalho(), u"Carregando o modelo…"_s);
    EXPECT_NE(achar(u"ia-local-carregando"_s), nullptr);
    EXPECT_EQ(achar(u"ia-local-ocupado"_s), nullptr);
    esperarLivre();
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty()) << AvisoNoTopo::avisosVisiveis().join(u"|"_s);
    EXPECT_EQ(estadoNoCabecalho(), u"Parada com erro"_s);
    EXPECT_EQ(textoDoInterruptor(), u"OFF"_s);
    EXPECT_FALSE(interruptor()->isChecked());
    EXPECT_TRUE(interruptor()->isEnabled());
    EXPECT_EQ(achar<QLabel>(u"ia-local-motor-erro"_s)->text(),
              u"Baixe um modelo do catálogo para ligar a IA local."_s);
    // In the error colour, which the application's sheet would turn into the body text's colour.
    EXPECT_TRUE(achar<QLabel>(u"ia-local-motor-erro"_s)
                    ->styleSheet()
                    .contains(tema::css(tema::atual().cores().erro)));
    EXPECT_EQ(estado_visivel::dicaDoEstado(*ia),
              u"IA local · Parada com erro · Baixe um modelo do catálogo para ligar a IA local."_s);
    // Local AI went off again: no "Religar" for an engine the person did not ask for.
    EXPECT_EQ(achar(u"ia-local-religar"_s), nullptr);
    // The empty "Modelo ativo" card.
    EXPECT_EQ(achar<QLabel>(u"mensagem"_s)->text(), u"Nenhum modelo ainda. Escolha um no catálogo."_s);
    capturar(u"erro"_s);
}

TEST_F(PaginaIaLocal, OnUseInChatTestAndOff) {
    roteiro(
        "saida=eval time =     100.00 ms /    10 tokens (   10.00 ms per token,    23.40 tokens per second)\n"
        "chat_registro=" +
        registroDoChat().toUtf8() + "\n");
    abrir();
    ASSERT_NO_FATAL_FAILURE(ligarComModelo());
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"IA local ligada. Escolha \"Lumora Local\" no seletor de modelo."_s});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ia->motor.tokensPorSegundo().has_value(); }, 10'000));
    pagina->redesenhar();
    EXPECT_EQ(estadoNoCabecalho(), u"Ligada · qwen3-4b-q4_k_m · 23 tokens/s"_s);
    EXPECT_EQ(textoDoInterruptor(), u"ON"_s);
    EXPECT_EQ(pagina->amostrasDeVelocidade(), QList<double>{23.4});
    EXPECT_EQ(achar<QLabel>(u"ia-local-este-pc"_s)->text(), u"Este PC: Ligada"_s);
    capturar(u"ligada"_s);

    // "Usar no chat" without an open conversation still makes the local provider the active one.
    achar<QPushButton>(u"ia-local-usar-no-chat"_s)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gravado.ativados.isEmpty(); }, 5'000));
    EXPECT_EQ(gravado.ativados, QStringList{u"lumora-local"_s});
    EXPECT_TRUE(gravado.trocas.isEmpty());
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Pronto: as próximas mensagens desta conversa vão para a IA local."_s});
    // With one open, that conversation moves to the local model and its engine notice goes.
    gravado.conversa = u"c1"_s;
    apoio::aguardar(pagina->usarNoChat());
    EXPECT_EQ(gravado.trocas, QStringList{u"lumora-local/qwen3-4b-q4_k_m"_s});
    EXPECT_EQ(gravado.avisosDispensados, QStringList{u"c1"_s});
    EXPECT_EQ(gravado.ativados.size(), 2);

    // The engine test, from the engine tab.
    pagina->irPara(AbaDaIaLocal::motor);
    pagina->redesenhar();
    auto* testar = achar<QPushButton>(u"ia-local-testar"_s);
    ASSERT_TRUE(testar->isEnabled());
    testar->click();
    EXPECT_TRUE(pagina->testando());
    pagina->redesenhar();
    EXPECT_EQ(achar<QPushButton>(u"ia-local-testar"_s)->text(), u"Testando…"_s);
    EXPECT_FALSE(achar<QPushButton>(u"ia-local-testar"_s)->isEnabled());
    pagina->irPara(AbaDaIaLocal::visao);
    EXPECT_FALSE(achar<QPushButton>(u"ia-local-testar"_s)->isEnabled()) << "the overview's button waits too";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pagina->testando(); }, 20'000));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Teste concluído. A velocidade vem do registro do motor."_s});
    QFile r(registroDoChat());
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    const QByteArray pedido = r.readAll();
    EXPECT_TRUE(pedido.startsWith("POST /v1/chat/completions HTTP/1.1\r\n")) << pedido.toStdString();
    const QByteArray autorizacao = "\r\nauthorization: Bearer " + ia->motor.chave().toUtf8() + "\r\n";
    EXPECT_TRUE(pedido.contains(autorizacao));
    EXPECT_TRUE(pedido.toLower().contains("\r\ncontent-type: application/json"));
    EXPECT_TRUE(pedido.contains("\r\n\r\n{\"model\":\"qwen3-4b-q4_k_m\",\"messages\":[{\"role\":\"user\","
                                "\"content\":\"Reply with a short "
                                "greeting.\"}],\"max_tokens\":32,\"stream\":false}\n--fim--"))
        << pedido.toStdString();
    EXPECT_EQ(ia->motor.estado(), EstadoDoMotor::ligado) << "the test leaves the engine as it was";

    // Off: the small ring while it stops, then the notice, the header and the switch.
    interruptor()->click();
    EXPECT_NE(achar(u"ia-local-ocupado"_s), nullptr);
    EXPECT_EQ(achar(u"ia-local-carregando"_s), nullptr);
    esperarLivre();
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"IA local desligada. Nenhum processo ficou rodando."_s});
    EXPECT_EQ(estadoNoCabecalho(), u"Desligada"_s);
    EXPECT_EQ(textoDoInterruptor(), u"OFF"_s);
    EXPECT_EQ(ia->motor.estado(), EstadoDoMotor::desligado);
    // Off again, the engine already stopped: the same notice.
    AvisoNoTopo::esconderAvisos();
    apoio::aguardar(pagina->alternar(false));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"IA local desligada. Nenhum processo ficou rodando."_s});
}

TEST_F(PaginaIaLocal, EngineTestFailures) {
    struct Caso {
        const char* nome;
        QByteArray roteiro;
    };
    const Caso casos[] = {
        {"still loading", "chat=503\n"},
        {"answer after the limit", "chat_atraso_ms=1500\n"},
    };
    abrir(AbaDaIaLocal::motor);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        roteiro(c.roteiro);
        ASSERT_NO_FATAL_FAILURE(ligarComModelo());
        pagina->limiteDoTeste = 400ms;
        AvisoNoTopo::esconderAvisos();
        apoio::aguardar(pagina->testarMotor());
        EXPECT_FALSE(pagina->testando());
        EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Não foi possível testar o motor agora."_s});
        EXPECT_EQ(ia->motor.estado(), EstadoDoMotor::ligado);
        EXPECT_TRUE(ia->motor.erro().isEmpty());
        EXPECT_TRUE(achar<QPushButton>(u"ia-local-testar"_s)->isEnabled());
        apoio::aguardar(pagina->alternar(false));
    }
    // The engine off: the test does nothing at all.
    AvisoNoTopo::esconderAvisos();
    apoio::aguardar(pagina->testarMotor());
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty());
    EXPECT_FALSE(achar<QPushButton>(u"ia-local-testar"_s)->isEnabled());
}

TEST_F(PaginaIaLocal, NoticesReplaceEachOtherAndAClosedPageTellsNothing) {
    abrir();
    pagina->aviso(u"primeiro"_s);
    pagina->aviso(u"segundo"_s);
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"segundo"_s});
    AvisoNoTopo::esconderAvisos();
    // The page closes while turning off: the action ends quietly and tells nothing.
    apoio::aguardar(ia->iniciar());
    ia->config.ativo = true;
    auto tarefa = pagina->alternar(false);
    pagina.reset();
    apoio::aguardar(std::move(tarefa));
    EXPECT_FALSE(ia->config.ativo);
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty());
}

TEST_F(PaginaIaLocal, RestartAfterAnEngineFailure) {
    abrir();
    ASSERT_NO_FATAL_FAILURE(ligarComModelo());
    ia->motor.definirErro(u"O motor da IA local parou de responder."_s);
    pagina->redesenhar();
    EXPECT_EQ(estadoNoCabecalho(), u"Parada com erro · qwen3-4b-q4_k_m"_s);
    EXPECT_EQ(achar<QLabel>(u"ia-local-motor-erro"_s)->text(), u"O motor da IA local parou de responder."_s);
    EXPECT_EQ(achar(u"ia-local-usar-no-chat"_s), nullptr);
    auto* religar = achar<QPushButton>(u"ia-local-religar"_s);
    ASSERT_NE(religar, nullptr);
    religar->click();
    EXPECT_TRUE(pagina->ocupado());
    pagina->redesenhar();
    EXPECT_FALSE(achar<QPushButton>(u"ia-local-religar"_s)->isEnabled());
    EXPECT_FALSE(interruptor()->isEnabled());
    esperarLivre();
    EXPECT_EQ(ia->motor.estado(), EstadoDoMotor::ligado);
    EXPECT_EQ(achar(u"ia-local-religar"_s), nullptr);
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty() ||
                AvisoNoTopo::avisosVisiveis() ==
                    QStringList{u"IA local ligada. Escolha \"Lumora Local\" no seletor de modelo."_s});
}

TEST_F(PaginaIaLocal, BackendPillByTheFirstRuleThatApplies) {
    abrir(AbaDaIaLocal::motor);
    const auto backend = [&] {
        pagina->redesenhar();
        return achar(u"ia-local-backend"_s)->findChild<QLabel*>(u"texto"_s)->text();
    };
    EXPECT_EQ(backend(), u"Vulkan / CPU"_s) << "no profile, no engine";
    PerfilDoComputador p;
    p.sistema = u"linux"_s;
    p.ramTotal = 32 * GiB;
    p.ramLivre = 24 * GiB;
    ia->perfil = p;
    ia->config.preferirCuda = true;
    EXPECT_EQ(backend(), u"Vulkan / CPU"_s) << "CUDA preferred but its build is not installed";
    ia->perfil->sistema = u"macos"_s;
    EXPECT_EQ(backend(), u"CPU"_s) << "an Intel Mac";
    ia->perfil->appleSilicon = true;
    EXPECT_EQ(backend(), u"Metal"_s) << "Apple Silicon, even with the engine stopped";
    // An engine started with every layer on the processor.
    ia->perfil->appleSilicon = false;
    ia->perfil->sistema = u"linux"_s;
    ia->perfil->gpus.clear();
    ASSERT_NO_FATAL_FAILURE(ligarComModelo());
    ASSERT_EQ(ia->motor.pedido()->camadasNaGpu, 0);
    EXPECT_EQ(backend(), u"CPU"_s);
    capturar(u"motor"_s);
}

TEST_F(PaginaIaLocal, OverviewCardsOfTheHardwareAndTheActiveModel) {
    PerfilDoComputador p;
    p.sistema = u"linux"_s;
    p.cpu = u"Processador <b>de</b> Teste"_s;
    p.ramTotal = 32 * GiB;
    p.ramLivre = 24 * GiB;
    GpuDetectada g;
    g.nome = u"NVIDIA GeForce RTX 4090"_s;
    g.fabricante = FabricanteGpu::nvidia;
    g.vram = 24 * GiB;
    g.vramLivre = 20 * GiB;
    g.temperatura = 61.6;
    p.gpus = {g};
    ia->perfil = p;
    arquivo(u"Qwen3-4B-Q4_K_M.gguf"_s, 3 * 1024 * 1024);
    apoio::aguardar(ia->atualizarModelosNoPc());
    ia->config.modeloAtivo = ia->modelosNoPc.first().caminho;
    abrir();
    auto* hardware = achar(u"ia-local-hardware-resumo"_s);
    ASSERT_NE(hardware, nullptr);
    QStringList textos;
    for (QLabel* l : hardware->findChildren<QLabel*>())
        if (!l->text().isEmpty()) textos << l->text();
    EXPECT_TRUE(textos.contains(u"Processador <b>de</b> Teste"_s)) << textos.join(u" | "_s).toStdString();
    EXPECT_TRUE(textos.contains(u"Memória (RAM): 24 / 32 GB livres"_s));
    EXPECT_TRUE(textos.contains(u"Placa de vídeo: NVIDIA GeForce RTX 4090"_s));
    EXPECT_TRUE(textos.contains(u"VRAM: 20 / 24 GB livres"_s));
    for (QLabel* l : hardware->findChildren<QLabel*>())
        EXPECT_NE(l->textFormat(), Qt::RichText);
    QStringList saude;
    for (QLabel* l : achar(u"ia-local-saude"_s)->findChildren<QLabel*>())
        saude << l->text();
    EXPECT_TRUE(saude.contains(u"Temperatura da GPU: 62 °C"_s)) << saude.join(u" | "_s).toStdString();
    EXPECT_TRUE(saude.contains(u"Nenhum erro do motor registrado nesta sessão."_s));
    EXPECT_EQ(achar<QLabel>(u"ia-local-modelo-ativo-nome"_s)->text(), u"Qwen3-4B-Q4_K_M.gguf"_s);
    QStringList pilulas;
    for (QWidget* w : achar(u"ia-local-modelo-ativo"_s)->findChildren<QWidget*>(u"ia-local-pastilha"_s))
        pilulas << w->findChild<QLabel*>(u"texto"_s)->text();
    EXPECT_EQ(pilulas, (QStringList{u"Qwen"_s, u"0.0 GB"_s, u"Q4_K_M"_s}));
    auto* selo = achar<QLabel>(u"ia-local-selo-cabimento"_s);
    ASSERT_NE(selo, nullptr);
    EXPECT_EQ(selo->text(), u"● Roda liso"_s);
    capturar(u"visao_com_hardware"_s);
    // A narrow window: one column, nothing cut.
    pagina->resize(560, 900);
    capturar(u"visao_estreita"_s);
    pagina->resize(1100, 900);

    // A failed refresh shows the band until one succeeds.
    ia->executarDaAnalise = [](QString, QStringList) -> QCoro::Task<std::optional<QString>> {
        throw std::runtime_error("falhou");
        co_return std::nullopt;
    };
    apoio::aguardar(pagina->reanalisarHardware());
    pagina->redesenhar();
    auto* faixa = achar(u"ia-local-erro-do-painel"_s);
    ASSERT_NE(faixa, nullptr);
    EXPECT_EQ(faixa->findChild<QLabel*>(u"texto"_s)->text(), u"Não foi possível atualizar o hardware."_s);
}

TEST_F(PaginaIaLocal, TextsInTheOtherLanguages) {
    for (const char* codigo : {"en", "es", "ja"}) {
        Idioma::aplicar(QString::fromLatin1(codigo));
        abrir();
        EXPECT_NE(estadoNoCabecalho(), u"Desligada"_s) << codigo;
        EXPECT_EQ(textoDoInterruptor(), u"OFF"_s) << "ON and OFF read the same everywhere";
        capturar(u"desligada_"_s + QString::fromLatin1(codigo));
        pagina.reset();
    }
    Idioma::aplicar(u"pt"_s);
}

// Opening the page loads the service (hardware analysis and the models' scan) without holding
// the interface thread.
class PaginaIaLocalSemTravar : public PaginaIaLocal {};

TEST_F(PaginaIaLocalSemTravar, OpeningLoadsTheHardwareAndTheModels) {
    for (int i = 0; i < 40; ++i)
        arquivo(u"modelo-%1-Q4_K_M.gguf"_s.arg(i));
    ia->executarDaAnalise = [](QString, QStringList) -> QCoro::Task<std::optional<QString>> {
        co_await QCoro::sleepFor(30ms);
        co_return std::nullopt;
    };
    // Building the page's widgets is the page's own cost; what is watched is the load after it.
    pagina = std::make_unique<IaLocalPage>(AbaDaIaLocal::visao, false, ia.get(), chat());
    pagina->show();
    // What earlier tests left to free (their pages, their notices) is freed before the watch.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    apoio::VigiaDaInterface vigia;
    apoio::aguardar(pagina->carregar());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ia->perfil.has_value() && ia->modelosNoPc.size() == 40; }, 30'000));
    EXPECT_LE(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs) << vigia.resumo();
    QCoreApplication::processEvents();
    EXPECT_EQ(pagina->amostrasDeMemoria().size(), 1);
    EXPECT_EQ(pagina->amostrasDeMemoria().first(), 8.0);
    EXPECT_TRUE(pagina->erroDoPainel().isEmpty());
}

TEST_F(PaginaIaLocal, ContextOptionsOfTheActiveModel) {
    PerfilDoComputador p;
    p.sistema = u"linux"_s;
    p.ramTotal = 16 * GiB;
    p.ramLivre = 12 * GiB;
    ia->perfil = p;
    const QString caminho = arquivo(u"Qwen3-4B-Q4_K_M.gguf"_s, 3 * 1024 * 1024);
    apoio::aguardar(ia->iniciar());
    apoio::aguardar(ia->atualizarModelosNoPc());
    // 36 layers, at most 32,768 tokens, 300 kB of cache a token: 32K needs some 9.4 GB more.
    ia->cabecalhos.insert(caminho, CabecalhoGguf{36, 32'768, 300'000});
    ia->config.modeloAtivo = caminho;
    abrir(AbaDaIaLocal::motor);
    QList<qint64> tamanhos;
    for (const OpcaoDeContexto& o : pagina->opcoesDeContexto())
        tamanhos << o.contexto;
    EXPECT_EQ(tamanhos, (QList<qint64>{4'096, 8'192, 16'384, 32'768}));
    const auto tile = [&](qint64 t) { return achar<Tocavel>(u"ia-local-contexto-"_s + QString::number(t)); };
    ASSERT_NE(tile(32'768), nullptr);
    EXPECT_EQ(tile(32'768)->findChild<QLabel*>(u"tamanho"_s)->text(), u"32K · Máximo do modelo"_s);
    EXPECT_EQ(tile(8'192)->findChild<QLabel*>(u"tamanho"_s)->text(), u"8K"_s);
    EXPECT_TRUE(tile(8'192)->property("selecionada").toBool());
    EXPECT_FALSE(tile(16'384)->property("selecionada").toBool());
    capturar(u"contexto"_s);

    // Choosing a size that fits keeps it; local AI off, nothing is started.
    tile(16'384)->tocar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pagina->ocupado() && ia->config.contexto == 16'384; }, 10'000));
    QFile config(_raiz.filePath(u"suporte/ia_local/config.json"_s));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_TRUE(config.readAll().contains(R"("contexto":16384)"));
    EXPECT_EQ(ia->motor.estado(), EstadoDoMotor::desligado);
    pagina->redesenhar();
    EXPECT_TRUE(tile(16'384)->property("selecionada").toBool());

    // A size that does not fit is shown but does not react.
    ia->cabecalhos.insert(caminho, CabecalhoGguf{36, 32'768, 1'000'000});
    pagina->redesenhar();
    const std::optional<OpcaoDeContexto> grande = [&]() -> std::optional<OpcaoDeContexto> {
        for (const OpcaoDeContexto& o : pagina->opcoesDeContexto())
            if (o.contexto == 32'768) return o;
        return std::nullopt;
    }();
    ASSERT_TRUE(grande);
    ASSERT_EQ(grande->veredito.selo, Selo::naoCabe);
    EXPECT_EQ(tile(32'768)->findChild<QLabel*>(u"carga"_s)->text(), u"Roda pesado / pode travar"_s);
    tile(32'768)->tocar();
    QTest::qWait(50);
    EXPECT_FALSE(pagina->ocupado());
    EXPECT_EQ(ia->config.contexto, 16'384);

    // With local AI on, a new size restarts the engine on it; while that runs no size reacts.
    ia->cabecalhos.insert(caminho, CabecalhoGguf{36, 32'768, 300'000});
    ASSERT_NO_FATAL_FAILURE(ligarComModelo());
    ASSERT_EQ(ia->config.modeloAtivo, caminho);
    pagina->irPara(AbaDaIaLocal::motor);
    pagina->redesenhar();
    tile(4'096)->tocar();
    ASSERT_TRUE(pagina->ocupado());
    pagina->redesenhar();
    tile(8'192)->tocar();
    esperarLivre();
    EXPECT_EQ(ia->config.contexto, 4'096);
    EXPECT_EQ(ia->motor.estado(), EstadoDoMotor::ligado);
    EXPECT_EQ(ia->motor.pedido()->contexto, 4'096);
}

TEST_F(PaginaIaLocal, TheEngineLogShowsItsLinesAsWritten) {
    roteiro("linha=<b>carregando</b> modelo &amp; pesos\n");
    abrir(AbaDaIaLocal::motor);
    achar<QPushButton>(u"ia-local-registro"_s)->click();
    auto* dialogo = pagina->findChild<QDialog*>(u"ia-local-registro-dialogo"_s);
    ASSERT_NE(dialogo, nullptr);
    EXPECT_EQ(dialogo->findChild<QPlainTextEdit*>(u"linhas"_s)->toPlainText(),
              u"O motor ainda não foi ligado."_s);
    dialogo->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NO_FATAL_FAILURE(ligarComModelo());
    pagina->irPara(AbaDaIaLocal::motor);
    achar<QPushButton>(u"ia-local-registro"_s)->click();
    dialogo = pagina->findChild<QDialog*>(u"ia-local-registro-dialogo"_s);
    ASSERT_NE(dialogo, nullptr);
    auto* linhas = dialogo->findChild<QPlainTextEdit*>(u"linhas"_s);
    EXPECT_TRUE(linhas->isReadOnly());
    EXPECT_TRUE(linhas->toPlainText().contains(u"<b>carregando</b> modelo &amp; pesos"_s))
        << linhas->toPlainText();
    dialogo->close();
}

TEST_F(PaginaIaLocal, TheBadgeFollowsTheEngineThroughItsStates) {
    QToolButton botao;
    botao.setFixedSize(40, 40);
    auto* selo = new SeloDaIaLocal(*ia, &botao);
    const auto ver = [&](const char* texto, const char* chave, std::optional<QRgb> fundo = std::nullopt) {
        EXPECT_EQ(selo->text(), QString::fromUtf8(texto));
        EXPECT_EQ(selo->objectName(), QString::fromLatin1(chave));
        EXPECT_EQ(botao.toolTip(), estado_visivel::dicaDoEstado(*ia));
        EXPECT_LE(selo->geometry().right(), botao.width() - 1) << "inside its button";
        if (fundo) {
            // The badge's ground, on its top and bottom rows between the rounded ends, where
            // no letter reaches.
            const QImage img = selo->grab().toImage();
            EXPECT_EQ(img.pixelColor(img.width() / 2, 0).rgb(), *fundo) << chave;
            EXPECT_EQ(img.pixelColor(img.width() / 2, img.height() - 1).rgb(), *fundo) << chave;
        }
    };
    ver("OFF", "ia-local-selo-desligado");
    EXPECT_EQ(botao.toolTip(), u"IA local · Desligada"_s);
    ia->config.ativo = true;
    Q_EMIT ia->mudou();
    ver("…", "ia-local-selo-carregando", 0xFFD97706);
    ia->config.ativo = false;
    ASSERT_NO_FATAL_FAILURE(abrir());
    ASSERT_NO_FATAL_FAILURE(ligarComModelo());
    ver("ON", "ia-local-selo-ligado", 0xFF16A34A);
    EXPECT_TRUE(botao.toolTip().startsWith(u"IA local · Ligada · qwen3-4b-q4_k_m"_s)) << botao.toolTip();
    ia->motor.definirErro(u"O motor da IA local parou de responder."_s);
    ver("!", "ia-local-selo-erro", tema::atual().cores().erro.rgb());
    EXPECT_EQ(botao.toolTip(),
              u"IA local · Parada com erro · qwen3-4b-q4_k_m · O motor da IA local parou de responder."_s);
    QLabel* rotulo = selo;
    EXPECT_EQ(rotulo->textFormat(), Qt::PlainText);
}

TEST_F(PaginaIaLocal, ThePeriodicRefreshMeasuresAgainAndShowsAFailureUntilOneSucceeds) {
    int medidas = 0;
    bool falhar = false;
    ia->executarDaAnalise = [&](QString, QStringList) -> QCoro::Task<std::optional<QString>> {
        ++medidas;
        if (falhar) throw std::runtime_error("sonda quebrada");
        co_return std::nullopt;
    };
    pagina = std::make_unique<IaLocalPage>(AbaDaIaLocal::visao, true, ia.get(), chat());
    pagina->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ia->perfil.has_value(); }, 10'000));
    pagina->definirIntervaloDeAtualizacao(50ms);
    falhar = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pagina->erroDoPainel().isEmpty(); }, 10'000));
    EXPECT_EQ(pagina->erroDoPainel(), u"Não foi possível atualizar o hardware."_s);
    QCoreApplication::processEvents();
    EXPECT_NE(achar(u"ia-local-erro-do-painel"_s), nullptr);
    falhar = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return pagina->erroDoPainel().isEmpty(); }, 10'000));
    QCoreApplication::processEvents();
    EXPECT_EQ(achar(u"ia-local-erro-do-painel"_s), nullptr);
    EXPECT_GE(pagina->amostrasDeMemoria().size(), 2);
    EXPECT_LE(pagina->amostrasDeMemoria().size(), 30);
    // The page gone, its refresh stops.
    pagina.reset();
    // The measure already under way ends; no other starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ia->analisando; }, 10'000));
    const int depois = medidas;
    QTest::qWait(200);
    EXPECT_EQ(medidas, depois);
}

// Each tab label reads whole in every language, the chosen one in its bold type too, from a
// wide window to a narrow one (the bar then scrolls and the chosen tab stays in view).
TEST_F(PaginaIaLocal, EveryTabReadsWholeInEveryLanguageAndWidth) {
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        for (const char* codigo : {"pt", "en", "es", "ja"})
            for (const int largura : {1100, 640}) {
                SCOPED_TRACE(std::string(codigo) + " " + std::to_string(largura) +
                             (escuro ? " dark" : " light"));
                Idioma::aplicar(QString::fromLatin1(codigo));
                pagina.reset();
                abrir(AbaDaIaLocal::servidor);
                pagina->resize(largura, 800);
                QCoreApplication::processEvents();
                auto* barra = pagina->findChild<QTabBar*>(u"ia-local-abas"_s);
                ASSERT_NE(barra, nullptr);
                for (int i = 0; i < barra->count(); ++i) {
                    QFont fonte = barra->font();
                    if (i == barra->currentIndex()) fonte.setWeight(QFont::DemiBold);
                    const int texto = QFontMetrics(fonte).horizontalAdvance(barra->tabText(i));
                    const QWidget* extra = barra->tabButton(i, QTabBar::RightSide);
                    EXPECT_GE(barra->tabRect(i).width(), texto + (extra ? extra->width() : 0))
                        << barra->tabText(i).toStdString() << " is cut";
                }
                // The chosen tab in view (where the bar scrolls, in its visible part).
                QWidget* visor = barra->parentWidget();
                const QRect atual(barra->mapTo(visor, barra->tabRect(barra->currentIndex()).topLeft()),
                                  barra->tabRect(barra->currentIndex()).size());
                EXPECT_GE(atual.left(), 0);
                EXPECT_LE(atual.right(), visor->width()) << "the chosen tab is in view";
                // Tabs that do not fit scroll, and the arrows that scroll them can be seen: drawn
                // in the theme's colour on the page's own background, not as two faint dots.
                if (largura == 640) {
                    int setas = 0, ativas = 0;
                    for (const char* nome : {"ia-local-abas-esquerda", "ia-local-abas-direita"}) {
                        auto* b = pagina->findChild<QToolButton*>(QString::fromLatin1(nome));
                        if (!b || !b->isVisible()) continue;
                        ++setas;
                        // One arrow is greyed at an end of the bar; the other must be seen.
                        if (!b->isEnabled()) continue;
                        ++ativas;
                        EXPECT_GE(b->width(), 20);
                        // The arrow against its background: drawn large enough to be seen (a
                        // glyph of many pixels at 3 to 1 or more, as any control), not two dots.
                        const QImage imagem = b->grab().toImage();
                        EXPECT_GE(apoio::pixelsVisiveisSobre(imagem, imagem.rect(), imagem.pixelColor(1, 1)),
                                  20)
                            << "the arrow can be seen";
                    }
                    EXPECT_EQ(setas, 2);
                    EXPECT_GE(ativas, 1);
                }
                if (largura == 640 && (QByteArray(codigo) == "en" || QByteArray(codigo) == "ja"))
                    apoio::salvarCaptura(pagina.get(),
                                         u"ia_local_abas_%1_%2"_s.arg(QString::fromLatin1(codigo))
                                             .arg(escuro ? u"escuro"_s : u"claro"_s));
            }
    }
    apoio::refazerIdioma();
}

// An unreadable settings file is named on the overview, the way a person opening the page
// reaches it; the next save that works takes the band away.
TEST_F(PaginaIaLocal, AnUnreadableSettingsFileIsShownOnTheOverview) {
    const QString suporte = _raiz.filePath(u"suporte/ia_local"_s);
    QDir().mkpath(suporte);
    QFile f(suporte + u"/config.json"_s);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"ativo\": tru");
    f.close();
    apoio::aguardar(ia->iniciar());
    abrir();
    auto* faixa = achar(u"ia-local-problema-da-configuracao"_s);
    ASSERT_NE(faixa, nullptr);
    const QString texto = faixa->findChild<QLabel*>(u"texto"_s)->text();
    EXPECT_TRUE(texto.startsWith(u"Os ajustes da IA local estavam ilegíveis e voltaram ao padrão."_s))
        << texto.toStdString();
    EXPECT_EQ(faixa->findChild<QLabel*>(u"texto"_s)->textFormat(), Qt::PlainText);
    capturar(u"visao_ajustes_ilegiveis"_s);
    apoio::aguardar(ia->salvar());
    pagina->redesenhar();
    EXPECT_EQ(achar(u"ia-local-problema-da-configuracao"_s), nullptr);
}
