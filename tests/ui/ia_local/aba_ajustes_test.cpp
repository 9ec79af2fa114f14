// The local AI page's settings tab driven through the page: the cloud reserve switch saved to
// the configuration, the models folder changed (saved, rescanned, re-analysed; a cancelled
// pick and a second change while one runs change nothing), and the engine log viewer reading
// the end of "motor.log" when the engine holds no lines.

#include "ui/ia_local/pagina_ia_local_fixture.h"

#include "core/nucleo/cerca.h"
#include "ui/ia_local/interruptor_contar_uso.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// Adds two lookups to the page fixture, both evaluated afresh on each call so that tests can poll
// them inside qWaitFor. The tests find widgets by object name, click them, and then compare the
// state held in `ia` with what the page shows and what reached the disk.
class AjustesDaIaLocal : public PaginaIaLocal {
protected:
    // Null while no viewer exists, which is how the tests detect both its opening and its
    // destruction.
    QDialog* registro() const { return pagina->findChild<QDialog*>(u"ia-local-registro-dialogo"_s); }
    // An unreadable or absent file gives an empty string, so polling before the first save simply
    // finds no match.
    QString configSalva() const {
        QFile f(_raiz.filePath(u"suporte/ia_local/config.json"_s));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

} // namespace

TEST_F(AjustesDaIaLocal, TheCloudReserveSwitchIsSaved) {
    apoio::aguardar(ia->iniciar());
    abrir(AbaDaIaLocal::ajustes);
    ASSERT_EQ(pagina->abaAtual(), AbaDaIaLocal::ajustes);
    auto* nuvem = achar<Interruptor>(u"ia-local-nuvem"_s);
    ASSERT_NE(nuvem, nullptr);
    EXPECT_FALSE(nuvem->isChecked());
    nuvem->click();
    // The value in memory must change within the click itself, while the file gets up to five
    // seconds to follow. The text searched for has no space after the colon, so it depends on
    // compact JSON.
    EXPECT_TRUE(ia->config.nuvemQuandoNaoAguentar);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return configSalva().contains(u"\"nuvemQuandoNaoAguentar\":true"_s); }, 5000))
        << configSalva().toStdString();
    // The switch is looked up again after the redraw instead of through `nuvem`, so the check
    // covers what the page now shows.
    pagina->redesenhar();
    EXPECT_TRUE(achar<Interruptor>(u"ia-local-nuvem"_s)->isChecked());
    EXPECT_NE(achar(u"ia-local-estatisticas"_s)->findChild<InterruptorContarUsoIaLocal*>(), nullptr);
    EXPECT_NE(achar(u"ia-local-contexto-cartao"_s)->findChild<QWidget*>(u"ia-local-seletor-de-contexto"_s),
              nullptr);
    EXPECT_EQ(achar<QLabel>(u"ia-local-pasta"_s)->text(), ia->pastaDeModelos());
    capturar(u"ajustes"_s);
}

TEST_F(AjustesDaIaLocal, ChangingTheModelsFolderSavesRescansAndMeasuresAgain) {
    apoio::aguardar(ia->iniciar());
    // Listed before the change, so the later list holding just the new model proves that the
    // rescan replaces entries and does not add to them.
    arquivo(u"Velho-Q4_K_M.gguf"_s);
    apoio::aguardar(ia->atualizarModelosNoPc());
    const QString nova = _raiz.filePath(u"outra pasta"_s);
    QDir().mkpath(nova);
    {
        QFile f(nova + u"/Novo-Q4_K_M.gguf"_s);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("GGUF" + QByteArray(996, 'n'));
    }
    int analises = 0;
    // Stands in for the analysis runner: it counts calls and returns no output.
    ia->executarDaAnalise = [&analises](QString, QStringList) -> QCoro::Task<std::optional<QString>> {
        ++analises;
        co_return std::nullopt;
    };
    // The picker answers what the test says, once the test lets it.
    std::optional<QString> resposta;
    // Gate for the picker below: while false, the picker keeps polling every 10 ms and the folder
    // change stays in progress. `resposta` is read after the gate opens.
    bool liberar = false;
    QString comecouEm;
    int perguntas = 0;
    abrir(AbaDaIaLocal::ajustes);
    pagina->escolherPasta = [&](QString inicio) -> QCoro::Task<std::optional<QString>> {
        ++perguntas;
        comecouEm = inicio;
        while (!liberar)
            co_await QCoro::sleepFor(10ms);
        co_return resposta;
    };

    // Cancelled: nothing changes.
    liberar = true;
    // The gate is already open and `resposta` is still empty, which the page receives as a
    // cancelled pick.
    achar<QPushButton>(u"ia-local-trocar-pasta"_s)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pagina->trocandoPasta(); }, 5000));
    EXPECT_EQ(comecouEm, ia->pastaDeModelos()) << "the picker starts in the current folder";
    EXPECT_EQ(ia->config.pastaDeModelos, modelos());
    EXPECT_EQ(analises, 0);

    // Chosen: saved, the new folder's models listed, the computer measured again. A second
    // change asked while the first runs is not started.
    liberar = false;
    resposta = nova;
    achar<QPushButton>(u"ia-local-trocar-pasta"_s)->click();
    // One question came from the cancelled pick, so a count of 2 means this change is now
    // suspended inside the picker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return perguntas == 2; }, 2000));
    pagina->redesenhar();
    EXPECT_FALSE(achar<QPushButton>(u"ia-local-trocar-pasta"_s)->isEnabled());
    // Calls the method directly, bypassing the disabled button, so the method itself must refuse.
    // It has to return while the gate is still closed, and the count stays at 2.
    apoio::aguardar(pagina->trocarPasta());
    EXPECT_EQ(perguntas, 2);
    liberar = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pagina->trocandoPasta(); }, 10'000));
    // The saved path is the resolved one, which can differ from `nova` if the temporary folder is
    // reached through a symbolic link.
    EXPECT_EQ(ia->config.pastaDeModelos, nucleo::caminhoReal(nova));
    EXPECT_TRUE(configSalva().contains(u"outra pasta"_s)) << configSalva().toStdString();
    QStringList nomes;
    for (const ModeloNoPc& m : ia->modelosNoPc)
        nomes << m.nome;
    EXPECT_EQ(nomes, QStringList{u"Novo-Q4_K_M.gguf"_s});
    // A lower bound, so the test does not fix how many times one measurement calls the runner.
    EXPECT_GE(analises, 1);
    EXPECT_TRUE(QFileInfo::exists(modelos() + u"/Velho-Q4_K_M.gguf"_s)) << "nothing is moved between folders";
    pagina->redesenhar();
    EXPECT_EQ(achar<QLabel>(u"ia-local-pasta"_s)->text(), nucleo::caminhoReal(nova));
}

TEST_F(AjustesDaIaLocal, TheLogViewerShowsTheEndOfTheLogFile) {
    apoio::aguardar(ia->iniciar());
    ASSERT_TRUE(ia->motor.pastaDeTrabalho);
    ASSERT_TRUE(ia->motor.ultimasLinhasDoLog().isEmpty());
    abrir(AbaDaIaLocal::ajustes);
    // No file yet: the engine was never started.
    achar<QPushButton>(u"ia-local-abrir-registro"_s)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return registro() != nullptr; }, 5000));
    EXPECT_EQ(registro()->findChild<QPlainTextEdit*>(u"linhas"_s)->toPlainText(),
              u"O motor ainda não foi ligado."_s);
    ASSERT_NE(registro()->findChild<QPushButton*>(u"ia-local-copiar-caminho"_s), nullptr);
    registro()->findChild<QPushButton*>(u"ia-local-fechar-registro"_s)->click();
    // Delivers the pending deferred deletion now; otherwise `registro()` could still find the
    // closed dialog and the next wait would pass on it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(registro(), nullptr);

    // A log of 350 lines and none in memory: lines 151 to 350.
    QDir().mkpath(*ia->motor.pastaDeTrabalho);
    {
        QFile f(*ia->motor.arquivoDeLog());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The viewer keeps the last 200 lines, so the first one shown is 350 - 200 + 1 = 151. The
        // tags check that markup appears as plain text.
        for (int i = 1; i <= 350; ++i)
            f.write("linha " + QByteArray::number(i) + " <b>x</b>\n");
    }
    achar<QPushButton>(u"ia-local-abrir-registro"_s)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return registro() != nullptr; }, 5000));
    const QStringList linhas =
        registro()->findChild<QPlainTextEdit*>(u"linhas"_s)->toPlainText().split(u'\n');
    // A final newline left in the text would add an empty 201st item to the split.
    ASSERT_EQ(linhas.size(), 200);
    EXPECT_EQ(linhas.first(), u"linha 151 <b>x</b>"_s);
    EXPECT_EQ(linhas.last(), u"linha 350 <b>x</b>"_s);
    registro()->findChild<QPushButton*>(u"ia-local-copiar-caminho"_s)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), *ia->motor.arquivoDeLog());
    EXPECT_NE(registro(), nullptr) << "copying leaves the viewer open";
    apoio::salvarCaptura(registro(), u"ia_local_registro"_s);
    registro()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A log that is not a regular file is never read.
    QFile::remove(*ia->motor.arquivoDeLog());
    // The old log is removed first because a link cannot be created over an existing file. Reading
    // /dev/zero never reaches an end, so the viewer must give the same message as for an absent
    // log.
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, *ia->motor.arquivoDeLog()));
    achar<QPushButton>(u"ia-local-abrir-registro"_s)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return registro() != nullptr; }, 5000));
    EXPECT_EQ(registro()->findChild<QPlainTextEdit*>(u"linhas"_s)->toPlainText(),
              u"O motor ainda não foi ligado."_s);
    registro()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Without a work folder there is no path to copy.
    ia->motor.pastaDeTrabalho.reset();
    achar<QPushButton>(u"ia-local-abrir-registro"_s)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return registro() != nullptr; }, 5000));
    EXPECT_EQ(registro()->findChild<QPushButton*>(u"ia-local-copiar-caminho"_s), nullptr);
    registro()->close();
}

TEST_F(AjustesDaIaLocal, TheTabInTheOtherLanguages) {
    for (const char* codigo : {"en", "es", "ja"}) {
        Idioma::aplicar(QString::fromLatin1(codigo));
        abrir(AbaDaIaLocal::ajustes);
        capturar(u"ajustes_"_s + QString::fromLatin1(codigo));
        // Destroys the page so that the next round does not reuse widgets built in this language.
        pagina.reset();
    }
    // The language outlives this test, and the log viewer test compares Portuguese text.
    Idioma::aplicar(u"pt"_s);
}
