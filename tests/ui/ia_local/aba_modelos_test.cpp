// The local AI page's models tab, downloads card, suggestion card and download start, driven
// through the page: the rows of the models found on this computer, removing one of the app's
// own (a split model as a whole), the downloads card's figures and buttons, the licence asked
// once and the disk of the models folder checked before a download from the Hugging Face
// stand-in, and the overview's cards that lead to the other tabs.

#include "apoio/hf_simulado.h"
#include "core/base/assincrono.h"
#include "ia_local/ponte/ponte_pc.h"
#include "ui/ia_local/dialogo_de_licenca.h"
#include "ui/ia_local/pagina_ia_local_fixture.h"

#include <QCheckBox>

namespace {

// Gives the non-empty label texts under a widget. A missing widget gives an empty list, so a check
// on its texts fails with a message instead of crashing.
QStringList textosDe(QWidget* w) {
    QStringList r;
    if (!w) return r;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (!l->text().isEmpty()) r << l->text();
    return r;
}

class ModelosDaIaLocal : public PaginaIaLocal {
protected:
    // All the memory is free and there is no graphics card, so the verdicts in these tests depend
    // on the ram argument.
    PerfilDoComputador perfilCom(qint64 ram) {
        PerfilDoComputador p;
        p.sistema = u"linux"_s;
        p.cpu = u"Processador de Teste"_s;
        p.ramTotal = ram;
        p.ramLivre = ram;
        p.discoLivre = 500 * GiB;
        return p;
    }
    // Returns a copy, which stays usable after the list is scanned again or cleared. Callers that
    // dereference it directly rely on the model having been found.
    std::optional<ModeloNoPc> modeloChamado(const QString& nome) const {
        for (const ModeloNoPc& m : ia->modelosNoPc)
            if (m.nome == nome) return m;
        return std::nullopt;
    }
    // Asks for a visible dialog, because a test may open several of the same name in turn, and one
    // just closed must not be taken for the next.
    QDialog* dialogo(const QString& nome) const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == nome && d->isVisible()) return d;
        return nullptr;
    }
    // A catalogue entry of one file the stand-in serves.
    ModeloParaBaixar entrada(const QByteArray& conteudo, const QString& licenca = u"apache-2.0"_s) {
        ModeloParaBaixar m;
        m.id = u"teste-modelo"_s;
        m.nome = u"Modelo <b>Teste</b>"_s;
        m.repo = u"org/modelo-teste"_s;
        m.licenca = licenca;
        m.familia = u"qwen"_s;
        m.arquivos = {{u"modelo-teste-Q4_K_M.gguf"_s, conteudo.size(), apoio_ia_local::sha(conteudo)}};
        return m;
    }
};

} // namespace

// Builds the list from real files in two folders and then edits it in memory, so the badge on the
// tab is checked at three models, at two and at none.
TEST_F(ModelosDaIaLocal, RowsShowOriginFitAndUseAndTheTabCountsThem) {
    arquivo(u"Qwen3-4B-Q4_K_M.gguf"_s, 2000);
    arquivo(u"gigante-70B-Q8_0.gguf"_s, 3000);
    // A model another local tool keeps, used where it is.
    const QString lm = _raiz.filePath(u"casa/.lmstudio/models/org/rep"_s);
    QDir().mkpath(lm);
    {
        // The inner block closes the file, and so flushes it, before the scan reads the folder.
        // The file begins with the GGUF mark and is 4 + 996 = 1000 bytes long.
        QFile f(lm + u"/Mistral-7B-Q4_K_M.gguf"_s);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("GGUF" + QByteArray(996, 'x'));
    }
    // The known folders are copied, changed in one field and put back, so the others stay as the
    // fixture set them.
    PastasConhecidas p = *ia->pastasConhecidas;
    p.lmStudio = {_raiz.filePath(u"casa/.lmstudio/models"_s)};
    ia->pastasConhecidas = p;
    // The scan comes after the folders are set, or the third model would not be found.
    apoio::aguardar(ia->atualizarModelosNoPc());
    ASSERT_EQ(ia->modelosNoPc.size(), 3);
    // The active one is the Qwen file; the other of the app's own is too big for this computer.
    ia->config.modeloAtivo = modeloChamado(u"Qwen3-4B-Q4_K_M.gguf"_s)->caminho;
    // 16 GiB without a graphics card: room for a 4B or a 7B at 4 bits, and too little for a 70B at
    // 8 bits, whose weights alone take about 70 GB.
    ia->perfil = perfilCom(16 * GiB);
    ia->cabecalhos.clear();
    abrir(AbaDaIaLocal::modelos);
    ASSERT_EQ(pagina->abaAtual(), AbaDaIaLocal::modelos);
    ASSERT_NE(achar(u"ia-local-modelos-no-pc"_s), nullptr);

    auto* barra = pagina->findChild<QTabBar*>(u"ia-local-abas"_s);
    // Index 2 is the models tab. The badge is a widget on the tab's right side, and the cast gives
    // null when there is none.
    auto* contador = qobject_cast<QLabel*>(barra->tabButton(2, QTabBar::RightSide));
    ASSERT_NE(contador, nullptr);
    EXPECT_EQ(contador->text(), u"3"_s);

    // These are copies, so they remain valid when the models are taken out of the list further
    // down.
    const ModeloNoPc qwen = *modeloChamado(u"Qwen3-4B-Q4_K_M.gguf"_s);
    const ModeloNoPc mistral = *modeloChamado(u"Mistral-7B-Q4_K_M.gguf"_s);
    // In use: the chip instead of "Usar", the delete icon disabled and saying why.
    EXPECT_NE(achar(u"ia-local-modelo-"_s + qwen.apelido())->findChild<QWidget*>(u"ia-local-em-uso"_s),
              nullptr);
    // The model in use has no "Usar" button at all, whereas one that does not fit keeps the button
    // disabled.
    EXPECT_EQ(achar(u"ia-local-usar-"_s + qwen.apelido()), nullptr);
    auto* apagarEmUso = achar<QToolButton>(u"ia-local-remover-"_s + qwen.apelido());
    ASSERT_NE(apagarEmUso, nullptr);
    EXPECT_FALSE(apagarEmUso->isEnabled());
    EXPECT_EQ(apagarEmUso->toolTip(), u"Em uso — escolha outro modelo antes de remover"_s);
    // Another tool's model: its origin named, usable, never removable from here.
    EXPECT_TRUE(textosDe(achar(u"ia-local-modelo-"_s + mistral.apelido())).contains(u"LM Studio · 0.0 GB"_s))
        << textosDe(achar(u"ia-local-modelo-"_s + mistral.apelido())).join(u" | "_s).toStdString();
    // There is no delete button at all here, unlike the model in use, whose button is there but
    // disabled.
    EXPECT_EQ(achar(u"ia-local-remover-"_s + mistral.apelido()), nullptr);
    auto* usar = achar<QPushButton>(u"ia-local-usar-"_s + mistral.apelido());
    ASSERT_NE(usar, nullptr);
    EXPECT_TRUE(usar->isEnabled());

    capturar(u"modelos"_s);

    // The tab follows the list: one model fewer, one fewer counted.
    ia->modelosNoPc.removeIf([&](const ModeloNoPc& m) { return m == mistral; });
    // Editing the list sends no signal, so it is emitted by hand and the event loop is given a
    // turn to bring the tab up to date.
    Q_EMIT ia->mudou();
    QCoreApplication::processEvents();
    // Read from the tab again, since the badge may have been replaced during the update.
    contador = qobject_cast<QLabel*>(barra->tabButton(2, QTabBar::RightSide));
    ASSERT_NE(contador, nullptr);
    EXPECT_EQ(contador->text(), u"2"_s);
    ia->modelosNoPc.clear();
    Q_EMIT ia->mudou();
    QCoreApplication::processEvents();
    EXPECT_EQ(barra->tabButton(2, QTabBar::RightSide), nullptr) << "no badge for an empty list";
    // The empty list offers the catalogue.
    EXPECT_TRUE(textosDe(achar(u"ia-local-modelos-no-pc"_s))
                    .contains(u"Nenhum modelo ainda. Escolha um no catálogo."_s));
    EXPECT_NE(achar(u"ia-local-abrir-catalogo"_s), nullptr);
}

// Not fitting blocks the use of a model but not its removal, so the two buttons of one row must
// end up in opposite states.
TEST_F(ModelosDaIaLocal, AModelThatDoesNotFitCannotBeUsedButCanBeRemoved) {
    arquivo(u"Qwen3-4B-Q4_K_M.gguf"_s, 2000);
    apoio::aguardar(ia->atualizarModelosNoPc());
    // A copy, since the names of the buttons are built from it after the page opens.
    const ModeloNoPc m = ia->modelosNoPc.first();
    // A parameter count read from the name: 4 B weights at 4 bits do not fit in 256 MiB.
    ia->perfil = perfilCom(256 * 1024 * 1024);
    abrir(AbaDaIaLocal::modelos);
    // Confirms the cause before the buttons are checked. The file is made with just 2000 bytes, so
    // the verdict has to come from the parameters and bits that its name declares.
    const std::optional<Veredito> v = ia->veredito(ia->especificacaoDe(m));
    ASSERT_TRUE(v);
    ASSERT_EQ(v->selo, Selo::naoCabe);
    auto* usar = achar<QPushButton>(u"ia-local-usar-"_s + m.apelido());
    ASSERT_NE(usar, nullptr);
    EXPECT_FALSE(usar->isEnabled());
    auto* apagar = achar<QToolButton>(u"ia-local-remover-"_s + m.apelido());
    ASSERT_NE(apagar, nullptr);
    EXPECT_TRUE(apagar->isEnabled());
    EXPECT_EQ(apagar->toolTip(), u"Remover do PC"_s);
}

// Removes the same model twice, cancelling first and confirming afterwards. A second model in the
// folder shows that the removal stops at the split set.
TEST_F(ModelosDaIaLocal, RemovingOnePartOfASplitModelAsksThenDeletesTheWholeSet) {
    const QString pasta = modelos() + u"/org/grande"_s;
    QDir().mkpath(pasta);
    QStringList partes;
    for (int i = 1; i <= 3; ++i) {
        // The number is padded to five digits, as in Grande-Q4_K_M-00001-of-00003.gguf, the
        // pattern by which the parts are recognised as one model.
        const QString nome = u"org/grande/Grande-Q4_K_M-%1-of-00003.gguf"_s.arg(i, 5, 10, QChar(u'0'));
        partes << arquivo(nome, 1500);
    }
    const QString outro = arquivo(u"Qwen3-4B-Q4_K_M.gguf"_s, 2000);
    apoio::aguardar(ia->atualizarModelosNoPc());
    // The other model is the active one, because a model in use cannot be removed.
    ia->config.modeloAtivo = outro;
    std::optional<ModeloNoPc> grande;
    // Searched for by the path of the first part. If the set were listed under another part, this
    // would find nothing.
    for (const ModeloNoPc& m : ia->modelosNoPc)
        if (m.caminho == partes.first()) grande = m;
    ASSERT_TRUE(grande) << "the split model is listed once, by its first part";
    abrir(AbaDaIaLocal::modelos);

    // Cancelled: nothing is deleted.
    achar<QToolButton>(u"ia-local-remover-"_s + grande->apelido())->click();
    QDialog* d = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (d = dialogo(u"ia-local-remover-dialogo"_s)) != nullptr; }, 5000));
    // The three parts add up to 4500 bytes, which is written as 0.0 GB.
    EXPECT_TRUE(d->findChild<QLabel*>(u"conteudo"_s)
                    ->text()
                    .startsWith(grande->nome + u" (0.0 GB) sai da pasta de modelos."_s))
        << d->findChild<QLabel*>(u"conteudo"_s)->text().toStdString();
    // The files are checked after the event loop has had a turn, so a deletion triggered by the
    // closing dialog would show.
    d->reject();
    QCoreApplication::processEvents();
    for (const QString& p : partes)
        EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();

    // Confirmed: every part goes, the other model stays, the notice says so.
    achar<QToolButton>(u"ia-local-remover-"_s + grande->apelido())->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (d = dialogo(u"ia-local-remover-dialogo"_s)) != nullptr; }, 5000));
    d->findChild<QPushButton*>(u"ia-local-remover-confirmar"_s)->click();
    // The removal goes on after the click returns. The notice marks its end, so the files are
    // looked at after it and not before.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !AvisoNoTopo::avisosVisiveis().isEmpty(); }, 10'000));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Modelo removido."_s});
    for (const QString& p : partes)
        EXPECT_FALSE(QFileInfo::exists(p)) << p.toStdString();
    EXPECT_TRUE(QFileInfo::exists(outro));
    EXPECT_EQ(ia->modelosNoPc.size(), 1);
}

// Puts one record of each state in the downloader by hand, so the figures stay still and no
// transfer runs. All four share one model of 12 GiB and differ in id, the key of their widgets.
TEST_F(ModelosDaIaLocal, TheDownloadsCardShowsEachUnfinishedDownload) {
    ModeloParaBaixar grande;
    grande.id = u"grande"_s;
    grande.nome = u"Grande <i>12</i>"_s;
    grande.repo = u"org/grande"_s;
    grande.arquivos = {{u"g.gguf"_s, 12 * GiB, QString()}};
    auto baixando = std::make_shared<Download>();
    baixando->modelo = grande;
    baixando->estado = EstadoDoDownload::baixando;
    // 9.96 is below 10 and so gets one decimal, which rounds to "10.0". The paused record below
    // has exactly 10 GiB and reads "10".
    baixando->baixados = qint64(9.96 * double(GiB));
    // 3,565,158 / 1,048,576 is 3.4, shown as 3.4 MB/s.
    baixando->velocidade = 3'565'158;
    auto pausado = std::make_shared<Download>();
    pausado->modelo = grande;
    pausado->modelo.id = u"pausado"_s;
    pausado->estado = EstadoDoDownload::pausado;
    pausado->baixados = 10 * GiB;
    // The same speed is left on the paused record to show that the card writes a speed while
    // downloading and leaves it out otherwise.
    pausado->velocidade = 3'565'158;
    auto comErro = std::make_shared<Download>();
    comErro->modelo = grande;
    comErro->modelo.id = u"com-erro"_s;
    comErro->estado = EstadoDoDownload::erro;
    // Markup in an error message has to come out as plain characters too.
    comErro->erro = u"O arquivo <b>baixado</b> não confere."_s;
    auto pronto = std::make_shared<Download>();
    pronto->modelo = grande;
    pronto->modelo.id = u"pronto"_s;
    pronto->estado = EstadoDoDownload::concluido;
    ia->baixador().downloads = {baixando, pausado, comErro, pronto};
    abrir(AbaDaIaLocal::modelos);

    QWidget* cartao = achar(u"ia-local-downloads"_s);
    ASSERT_NE(cartao, nullptr);
    EXPECT_EQ(cartao->findChild<QWidget*>(u"ia-local-download-pronto"_s), nullptr) << "a finished one leaves";
    // What a block must show for one download: its id, its figures, its status line and the name
    // of its main button.
    struct Caso {
        QString id, figuras, status, botao;
    };
    // Paused and failed downloads share the continue button. The failed one has received nothing,
    // hence 0.0, and its status is the error text itself.
    const QList<Caso> casos{
        {u"grande"_s, u"10.0 / 12 GB · 3.4 MB/s"_s, u"Baixando do Hugging Face…"_s,
         u"ia-local-pausar-grande"_s},
        {u"pausado"_s, u"10 / 12 GB"_s, u"Pausado — continua de onde parou"_s,
         u"ia-local-continuar-pausado"_s},
        {u"com-erro"_s, u"0.0 / 12 GB"_s, u"O arquivo <b>baixado</b> não confere."_s,
         u"ia-local-continuar-com-erro"_s},
    };
    for (const Caso& c : casos) {
        QWidget* bloco = cartao->findChild<QWidget*>(u"ia-local-download-"_s + c.id);
        ASSERT_NE(bloco, nullptr) << c.id.toStdString();
        EXPECT_EQ(bloco->findChild<QLabel*>(u"figuras"_s)->text(), c.figuras) << c.id.toStdString();
        auto* status = bloco->findChild<QLabel*>(u"status"_s);
        EXPECT_EQ(status->text(), c.status) << c.id.toStdString();
        EXPECT_EQ(status->textFormat(), Qt::PlainText);
        EXPECT_NE(bloco->findChild<QPushButton*>(c.botao), nullptr) << c.id.toStdString();
        EXPECT_NE(bloco->findChild<QPushButton*>(u"ia-local-cancelar-"_s + c.id), nullptr);
    }
    // 9.96 / 12 = 0.83.
    EXPECT_NEAR(cartao->findChild<QWidget*>(u"ia-local-download-grande"_s)
                    ->findChild<BarraPintada*>(u"barra"_s)
                    ->fracao(),
                0.83, 0.001);
    // The overview shows the same card in place of the empty one.
    pagina->irPara(AbaDaIaLocal::visao);
    EXPECT_NE(achar(u"ia-local-downloads"_s), nullptr);
    EXPECT_EQ(achar(u"ia-local-downloads-vazio"_s), nullptr);
    pagina->irPara(AbaDaIaLocal::modelos);
    capturar(u"downloads"_s);

    // "Pausar" pauses that download alone.
    achar<QPushButton>(u"ia-local-pausar-grande"_s)->click();
    EXPECT_EQ(baixando->estado, EstadoDoDownload::pausado);
    EXPECT_EQ(comErro->estado, EstadoDoDownload::erro);
    // The state changes with the click itself, but the button is swapped when the card is redrawn,
    // which needs the event loop.
    QCoreApplication::processEvents();
    EXPECT_NE(achar(u"ia-local-continuar-grande"_s), nullptr);
    // None unfinished: the card leaves the tab, and the overview says there is none.
    for (const DownloadPtr& d : ia->baixador().downloads)
        d->estado = EstadoDoDownload::concluido;
    pagina->redesenhar();
    // Looked for inside the models tab's own area, because the overview draws a card of the same
    // name.
    EXPECT_EQ(pagina->findChild<QScrollArea*>(u"ia-local-conteudo-modelos"_s)
                  ->findChild<QWidget*>(u"ia-local-downloads"_s),
              nullptr);
    pagina->irPara(AbaDaIaLocal::visao);
    EXPECT_NE(achar(u"ia-local-downloads-vazio"_s), nullptr);
}

// Repeats one request under changing conditions: refused, accepted with too little disk, accepted
// with just enough, and asked for once more. Each round relies on what the previous one did or did
// not record.
TEST_F(ModelosDaIaLocal, TheLicenceIsAskedOnceAndTheModelsFolderMustHoldTheModel) {
    apoio_ia_local::HfSimulado hf;
    const QByteArray conteudo = "GGUF" + QByteArray(4096, 'q');
    const ModeloParaBaixar m = entrada(conteudo);
    hf.arquivos[u"/org/modelo-teste/resolve/main/modelo-teste-Q4_K_M.gguf"_s] = conteudo;
    std::optional<qint64> livre;
    QStringList pastasPerguntadas;
    // Captures livre by reference, so the test sets the free space between attempts, and it notes
    // each folder asked about.
    ia->discoLivre = [&](const QString& pasta) {
        pastasPerguntadas << pasta;
        return livre;
    };
    apoio::aguardar(ia->iniciar());
    abrir();

    // Refused: nothing recorded, nothing downloaded.
    assincrono::soltar(pagina->pedirLicencaEBaixar(m), u"[teste] "_s);
    QDialog* d = nullptr;
    // The request does not finish until the dialog is answered, so it was let go above instead of
    // awaited: waiting for it would leave nobody to click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (d = dialogo(u"ia-local-licenca"_s)) != nullptr; }, 5000));
    EXPECT_EQ(d->findChild<QLabel*>(u"frase"_s)->text(),
              u"Modelo <b>Teste</b> é distribuído por org/modelo-teste sob a licença apache-2.0."_s);
    // The name holds markup, and the dialog must show it as plain text.
    EXPECT_EQ(d->findChild<QLabel*>(u"frase"_s)->textFormat(), Qt::PlainText);
    EXPECT_EQ(
        d->findChild<QLabel*>(u"nota"_s)->text(),
        u"É uma licença livre: pode usar, inclusive no trabalho. O download vem direto do Hugging Face."_s);
    // This entry has no licence address. The next test sets one and expects the button.
    EXPECT_EQ(d->findChild<QPushButton*>(u"ia-local-ler-licenca"_s), nullptr) << "no address, no link";
    auto* baixar = d->findChild<QPushButton*>(u"ia-local-aceitar-e-baixar"_s);
    auto* aceito = d->findChild<QCheckBox*>(u"ia-local-aceito"_s);
    EXPECT_FALSE(baixar->isEnabled());
    aceito->click();
    EXPECT_TRUE(baixar->isEnabled());
    aceito->click();
    EXPECT_FALSE(baixar->isEnabled()) << "a cleared box takes the acceptance back";
    apoio::salvarCaptura(d, u"ia_local_licenca"_s);
    d->reject();
    QCoreApplication::processEvents();
    // Turning the dialog down must leave no acceptance behind, or the next request would skip the
    // question.
    EXPECT_TRUE(ia->config.licencasAceitas.isEmpty());
    EXPECT_TRUE(ia->baixador().downloads.isEmpty());

    // Accepted, but the models folder's disk is one byte short of size + 1 GiB.
    livre = conteudo.size() + GiB - 1;
    assincrono::soltar(pagina->pedirLicencaEBaixar(m), u"[teste] "_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (d = dialogo(u"ia-local-licenca"_s)) != nullptr; }, 5000));
    d->findChild<QCheckBox*>(u"ia-local-aceito"_s)->click();
    d->findChild<QPushButton*>(u"ia-local-aceitar-e-baixar"_s)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !AvisoNoTopo::avisosVisiveis().isEmpty(); }, 5000));
    // A single byte is missing, which rounds to 0.0 GB. The point is that the download stops at
    // all.
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Falta espaço no disco: o modelo precisa de mais 0.0 GB livres nesta pasta."_s});
    // value(0) gives an empty string if no folder was asked about, so this fails cleanly instead
    // of reading past the end.
    EXPECT_EQ(pastasPerguntadas.value(0), ia->pastaDeModelos()) << "the models folder's disk is what counts";
    EXPECT_TRUE(ia->config.licencasAceitas.isEmpty())
        << "nothing is recorded for a download that did not start";
    EXPECT_TRUE(ia->baixador().downloads.isEmpty());

    // Exactly size + 1 GiB: the download starts, straight from the stand-in, checked, listed.
    livre = conteudo.size() + GiB;
    // The notices are cleared first, or the wait below would be satisfied by the one about the
    // disk.
    AvisoNoTopo::esconderAvisos();
    assincrono::soltar(pagina->pedirLicencaEBaixar(m), u"[teste] "_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (d = dialogo(u"ia-local-licenca"_s)) != nullptr; }, 5000));
    d->findChild<QCheckBox*>(u"ia-local-aceito"_s)->click();
    d->findChild<QPushButton*>(u"ia-local-aceitar-e-baixar"_s)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !AvisoNoTopo::avisosVisiveis().isEmpty(); }, 5000));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Baixando Modelo <b>Teste</b> direto do Hugging Face."_s});
    // The key joins the repository and the licence, so accepting one licence for a repository does
    // not cover another one.
    EXPECT_TRUE(ia->config.licencasAceitas.contains(u"org/modelo-teste|apache-2.0"_s));
    // Waits for the finished file and not for the end of the transfer. On a timeout the message
    // carries the download's own error, or nothing if the list is empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ia->jaBaixado(m).has_value(); }, 20'000))
        << (ia->baixador().downloads.isEmpty() ? std::string()
                                               : ia->baixador().downloads.first()->erro.toStdString());

    // The same repository and licence again: no dialog this time.
    ia->baixador().downloads.clear();
    // Cleared again, so that the notice awaited below belongs to this request.
    AvisoNoTopo::esconderAvisos();
    assincrono::soltar(pagina->pedirLicencaEBaixar(m), u"[teste] "_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !AvisoNoTopo::avisosVisiveis().isEmpty(); }, 5000));
    // By the time a notice is visible, the request is past the point where it would have asked.
    EXPECT_EQ(dialogo(u"ia-local-licenca"_s), nullptr);
    apoio::aguardar(ia->baixador().ocioso());
}

// Takes the failing path from start to end: a licence with no name, a body cut short, the offer to
// continue, and the question asked anew.
TEST_F(ModelosDaIaLocal, AnUnnamedLicenceIsAskedEveryTimeAndACutDownloadIsNeverListed) {
    apoio_ia_local::HfSimulado hf;
    const QByteArray conteudo = "GGUF" + QByteArray(200'000, 'c');
    // An empty licence reads as "não informada" in the sentence and gets the cautious note in
    // place of the one for free licences.
    ModeloParaBaixar m = entrada(conteudo, QString());
    m.licencaUrl = u"https://example.org/licenca"_s;
    hf.arquivos[u"/org/modelo-teste/resolve/main/modelo-teste-Q4_K_M.gguf"_s] = conteudo;
    // The connection drops after some of the body.
    hf.cortarEm = 50'000;
    ia->discoLivre = [](const QString&) { return std::optional<qint64>(); };
    apoio::aguardar(ia->iniciar());
    abrir();
    assincrono::soltar(pagina->pedirLicencaEBaixar(m), u"[teste] "_s);
    QDialog* d = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (d = dialogo(u"ia-local-licenca"_s)) != nullptr; }, 5000));
    EXPECT_EQ(d->findChild<QLabel*>(u"frase"_s)->text(),
              u"Modelo <b>Teste</b> é distribuído por org/modelo-teste sob a licença não informada."_s);
    EXPECT_EQ(d->findChild<QLabel*>(u"nota"_s)->text(),
              u"Esta licença pode ter restrições. Leia antes de usar."_s);
    EXPECT_NE(d->findChild<QPushButton*>(u"ia-local-ler-licenca"_s), nullptr);
    d->findChild<QCheckBox*>(u"ia-local-aceito"_s)->click();
    d->findChild<QPushButton*>(u"ia-local-aceitar-e-baixar"_s)->click();
    // Without a free-space figure the download goes ahead.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ia->baixador().downloads.isEmpty(); }, 5000));
    // Holds the record itself, so its state can be followed whatever happens to the list.
    const DownloadPtr dl = ia->baixador().downloads.first();
    // Waits for either outcome, so an unexpected success fails at once on the next check instead
    // of running into the time limit.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dl->estado == EstadoDoDownload::erro || dl->estado == EstadoDoDownload::concluido; },
        20'000));
    EXPECT_EQ(dl->estado, EstadoDoDownload::erro);
    EXPECT_FALSE(ia->jaBaixado(m)) << "a cut file never takes its final name";
    pagina->irPara(AbaDaIaLocal::modelos);
    pagina->redesenhar();
    // A failed download is still unfinished, so the card offers to continue it.
    EXPECT_NE(achar(u"ia-local-continuar-teste-modelo"_s), nullptr);
    EXPECT_TRUE(ia->config.licencasAceitas.isEmpty()) << "nothing is recorded for an unnamed licence";
    // So it asks again.
    assincrono::soltar(pagina->pedirLicencaEBaixar(m), u"[teste] "_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (d = dialogo(u"ia-local-licenca"_s)) != nullptr; }, 5000));
    d->reject();
    QCoreApplication::processEvents();
    apoio::aguardar(ia->baixador().cancelar(m.id));
}

// Follows the overview's buttons to their tabs and returns to the overview after each, because
// that is where the buttons are. It then checks the cards that follow changes in ia: the team
// count, the recent models and the suggestion.
TEST_F(ModelosDaIaLocal, TheOverviewLeadsToTheOtherTabsAndSuggestsAModel) {
    ia->perfil = perfilCom(32 * GiB);
    // Loaded before the page opens. The suggestion and the count of recent models both draw on it.
    apoio::aguardar(ia->carregarCatalogo());
    ASSERT_FALSE(ia->catalogo.isEmpty()) << "the built-in catalogue";
    abrir();
    // No model yet: "Trocar" and the shortcuts lead to their tabs.
    ASSERT_NE(achar(u"ia-local-abrir-catalogo"_s), nullptr);
    achar<QPushButton>(u"ia-local-trocar"_s)->click();
    // The change of tab is awaited, since it need not have happened when the click returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pagina->abaAtual() == AbaDaIaLocal::modelos; }, 2000));
    pagina->irPara(AbaDaIaLocal::visao);
    achar<QPushButton>(u"ia-local-atalho-modelos"_s)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pagina->abaAtual() == AbaDaIaLocal::modelos; }, 2000));
    // The button's name is made from the name of the tab, so one loop covers both shortcuts.
    for (const AbaDaIaLocal aba : {AbaDaIaLocal::computador, AbaDaIaLocal::ajustes}) {
        pagina->irPara(AbaDaIaLocal::visao);
        achar<QPushButton>(u"ia-local-atalho-"_s + IaLocalPage::nomeDaAba(aba))->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return pagina->abaAtual() == aba; }, 2000));
    }
    pagina->irPara(AbaDaIaLocal::visao);
    // The empty state's way to the catalogue.
    achar<QPushButton>(u"ia-local-abrir-catalogo"_s)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pagina->abaAtual() == AbaDaIaLocal::catalogo; }, 2000));
    pagina->irPara(AbaDaIaLocal::visao);

    // "Quem pode usar" counts the phone bridge's sessions and team authorisations, and follows a
    // team allowed to run its queue here.
    EXPECT_EQ(achar<QLabel>(u"ia-local-celular-sessoes"_s)->text(), u"Celular: 0 sessões conectadas"_s);
    EXPECT_EQ(achar<QLabel>(u"ia-local-equipe-autorizacoes"_s)->text(), u"Equipe: 0 autorizações"_s);
    apoio::aguardar(ia->ponteDoPc().definirEquipe(u"equipe-1"_s, true));
    // The label is looked up at each attempt and checked for null, because the update may replace
    // it between two attempts.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* l = pagina->findChild<QLabel*>(u"ia-local-equipe-autorizacoes"_s);
            return l && l->text() == u"Equipe: 1 autorizações"_s;
        },
        2000));
    // The phone card offers the bridge's main switch.
    EXPECT_NE(achar(u"ponte-usar-no-celular"_s), nullptr);
    // The catalogue's recent models.
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    // Adds one for each entry that novoEm accepts, so the expected number follows the catalogue
    // and today's date instead of being fixed here.
    int novos = 0;
    for (const ModeloParaBaixar& e : ia->catalogo)
        novos += e.novoEm(agora);
    EXPECT_EQ(achar<QLabel>(u"ia-local-recentes"_s)->text(), u"%1 modelos recentes no catálogo"_s.arg(novos));

    // The suggestion card follows the chosen intention.
    const std::optional<SugestaoLocal> s = pagina->sugestaoAtual();
    ASSERT_TRUE(s) << "32 GB runs something of the built-in catalogue";
    EXPECT_EQ(achar<QLabel>(u"ia-local-sugestao-nome"_s)->text(), s->modelo.nome);
    // The context is written in units of 1024, so 8192 would read 8K, and the kind of acceleration
    // follows it.
    EXPECT_TRUE(achar<QLabel>(u"ia-local-sugestao-fatos"_s)
                    ->text()
                    .contains(QString::number(s->contexto / 1024) + u"K · "_s + s->aceleracao))
        << achar<QLabel>(u"ia-local-sugestao-fatos"_s)->text().toStdString();
    achar<QPushButton>(u"ia-local-intencao-programar"_s)->click();
    // The card is redrawn after the click, so the buttons are read after a turn of the event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(pagina->intencao(), IntencaoLocal::programar);
    EXPECT_TRUE(achar<QPushButton>(u"ia-local-intencao-programar"_s)->isChecked());
    EXPECT_FALSE(achar<QPushButton>(u"ia-local-intencao-papear"_s)->isChecked());
    capturar(u"visao_sugestao"_s);

    // Nothing fits a computer of 256 MiB: the card says so for each kind of intention.
    ia->perfil = perfilCom(256 * 1024 * 1024);
    // A change of profile made directly on ia reaches the card through this redraw.
    pagina->redesenhar();
    EXPECT_EQ(achar<QLabel>(u"ia-local-sem-sugestao"_s)->text(),
              u"Nenhuma sugestão segura neste momento. Feche programas ou confira o catálogo."_s);
    // With this intention the text speaks of declared tools, so the reason given for having no
    // suggestion depends on what was asked for.
    pagina->escolherIntencao(IntencaoLocal::agente);
    pagina->redesenhar();
    EXPECT_EQ(achar<QLabel>(u"ia-local-sem-sugestao"_s)->text(),
              u"Nenhum modelo com ferramentas declaradas cabe com folga agora."_s);
}

// Takes the suggestion's own button through the same licence and disk steps as a catalogue
// download, and stops it at the last one before the queue.
TEST_F(ModelosDaIaLocal, UsingASuggestionNotYetDownloadedGoesThroughTheLicence) {
    ia->perfil = perfilCom(32 * GiB);
    apoio::aguardar(ia->carregarCatalogo());
    // Zero bytes free stops a model of any size. It differs from an empty value, which means
    // unknown and lets the download go ahead.
    ia->discoLivre = [](const QString&) { return std::optional<qint64>(0); };
    abrir();
    // Read before the click, so the dialog can be compared with the model the card was showing.
    const std::optional<SugestaoLocal> s = pagina->sugestaoAtual();
    ASSERT_TRUE(s);
    // With no acceptance on record, the dialog is certain to appear.
    ia->config.licencasAceitas.clear();
    achar<QPushButton>(u"ia-local-usar-sugestao"_s)->click();
    QDialog* d = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (d = dialogo(u"ia-local-licenca"_s)) != nullptr; }, 5000));
    EXPECT_EQ(d->findChild<QLabel*>(u"frase"_s)->text(), DialogoDeLicenca::frase(s->modelo));
    d->findChild<QCheckBox*>(u"ia-local-aceito"_s)->click();
    d->findChild<QPushButton*>(u"ia-local-aceitar-e-baixar"_s)->click();
    // A full disk stops it before anything is queued or applied.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !AvisoNoTopo::avisosVisiveis().isEmpty(); }, 5000));
    // Only the start is compared, because the missing amount depends on which model was suggested.
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().first().startsWith(u"Falta espaço no disco"_s));
    EXPECT_TRUE(ia->baixador().downloads.isEmpty());
    // Neither the queue nor the note of a suggestion waiting for its download may keep a trace, or
    // the model could be applied later without having been fetched.
    EXPECT_FALSE(ia->sugestaoEmDownload());
}

// Sets up one model on disk and one running download, so both cards have content in each language,
// and captures the models tab and the overview from the same page.
TEST_F(ModelosDaIaLocal, TheNewCardsInTheOtherLanguages) {
    ia->perfil = perfilCom(32 * GiB);
    apoio::aguardar(ia->carregarCatalogo());
    arquivo(u"Qwen3-4B-Q4_K_M.gguf"_s, 2000);
    apoio::aguardar(ia->atualizarModelosNoPc());
    auto d = std::make_shared<Download>();
    d->modelo = ia->catalogo.first();
    d->estado = EstadoDoDownload::baixando;
    // total() comes from the model, so it is assigned first. A third of it gives a bar that is
    // partly filled.
    d->baixados = d->total() / 3;
    d->velocidade = 5'000'000;
    ia->baixador().downloads = {d};
    for (const char* codigo : {"en", "es", "ja"}) {
        // Set before the page is opened. The page is thrown away at the end of the round, so the
        // next language starts with a new one.
        Idioma::aplicar(QString::fromLatin1(codigo));
        abrir(AbaDaIaLocal::modelos);
        EXPECT_NE(achar(u"ia-local-modelos-no-pc"_s)->findChild<QLabel*>(u"titulo"_s)->text(),
                  u"Modelos no seu PC"_s)
            << codigo;
        capturar(u"modelos_"_s + QString::fromLatin1(codigo));
        pagina->irPara(AbaDaIaLocal::visao);
        capturar(u"visao_completa_"_s + QString::fromLatin1(codigo));
        pagina.reset();
    }
    // The language is shared by the whole process, so the tests that follow need it back in
    // Portuguese.
    Idioma::aplicar(u"pt"_s);
}
