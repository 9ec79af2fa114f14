/*
 * Checks the card that lists the social logins linked to an account. A map of links and the name
 * of the busy provider go in through definir(), and the tests read back what each row shows.
 * Clicks on the row buttons come out as signals, with a question in between when a link is to be
 * removed. The remaining tests cover the confirmation dialog itself, the reading of the server's
 * map, the translations and the look in both themes.
 */
#include "ui/conta/logins_vinculados.h"

#include "apoio/captura.h"
#include "apoio/traducao.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// What a person sees in one row, copied into plain values so that a whole card can be written down
// as a list in the table of cases.
struct LinhaVista {
    QString subtitulo;
    QString acao; // the button's text, "" while a progress bar shows
    // Stays false for a row without a button, so busy and loading rows have one fixed form.
    bool habilitada = false;
};

// A missing row gives the subtitle "(sem linha)", so the comparison fails with a readable text
// instead of a null pointer. A row without a button leaves the action empty.
LinhaVista vista(LoginsVinculados& card, const QString& provedor) {
    auto* linha = card.findChild<QWidget*>(u"login-vinculado-"_s + provedor);
    if (!linha) return {u"(sem linha)"_s, {}, false};
    LinhaVista v;
    v.subtitulo = linha->findChild<QLabel*>(u"subtitulo"_s)->text();
    if (auto* b = linha->findChild<QPushButton*>(u"acao"_s)) {
        v.acao = b->text();
        v.habilitada = b->isEnabled();
    }
    return v;
}

struct LoginsVinculadosUi : ::testing::Test {
    void SetUp() override { tema::aplicar(tema::Modo::claro, 1.0); }
};

TEST_F(LoginsVinculadosUi, RowsFollowTheLinksAndWhoIsBusy) {
    // An empty map means the links are known and there are none; the loading case below passes no
    // map at all. The card must keep the two apart, "Não vinculado" against "…".
    const VinculosSociais nenhum;
    const VinculosSociais google{{u"google"_s, {true, u"a***@gmail.com"_s}}};
    const VinculosSociais semEmail{{u"facebook"_s, {true, {}}}};
    // Google is present here but not connected, which must look the same as a provider missing
    // from the map.
    const VinculosSociais apple{{u"apple"_s, {true, {}}}, {u"google"_s, {false, {}}}};
    const struct {
        const char* nome;
        std::optional<VinculosSociais> vinculos;
        QString ocupado;
        QStringList provedores;
        QList<LinhaVista> linhas; // in the order of the rows
    } casos[] = {
        {"loading",
         std::nullopt,
         {},
         {u"google"_s, u"facebook"_s},
         {{u"…"_s, {}, false}, {u"…"_s, {}, false}}},
        {"nothing linked",
         nenhum,
         {},
         {u"google"_s, u"facebook"_s},
         {{u"Não vinculado"_s, u"Vincular"_s, true}, {u"Não vinculado"_s, u"Vincular"_s, true}}},
        {"google linked with its e-mail",
         google,
         {},
         {u"google"_s, u"facebook"_s},
         {{u"a***@gmail.com"_s, u"Desvincular"_s, true}, {u"Não vinculado"_s, u"Vincular"_s, true}}},
        {"linked without e-mail",
         semEmail,
         {},
         {u"google"_s, u"facebook"_s},
         {{u"Não vinculado"_s, u"Vincular"_s, true}, {u"Vinculado"_s, u"Desvincular"_s, true}}},
        {"an Apple link made elsewhere is listed first and can go",
         apple,
         {},
         {u"apple"_s, u"google"_s, u"facebook"_s},
         {{u"Vinculado"_s, u"Desvincular"_s, true},
          {u"Não vinculado"_s, u"Vincular"_s, true},
          {u"Não vinculado"_s, u"Vincular"_s, true}}},
        {"one busy: its progress, the others wait",
         google,
         u"facebook"_s,
         {u"google"_s, u"facebook"_s},
         {{u"a***@gmail.com"_s, u"Desvincular"_s, false}, {u"Não vinculado"_s, {}, false}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        LoginsVinculados card;
        card.definir(c.vinculos, c.ocupado);
        // Stops this test on a mismatch, because the loop below takes the expected rows by the
        // same index as the providers.
        ASSERT_EQ(card.provedores(), c.provedores);
        for (qsizetype i = 0; i < c.provedores.size(); ++i) {
            const LinhaVista v = vista(card, c.provedores[i]);
            EXPECT_EQ(v.subtitulo, c.linhas[i].subtitulo) << c.provedores[i].toStdString();
            EXPECT_EQ(v.acao, c.linhas[i].acao) << c.provedores[i].toStdString();
            EXPECT_EQ(v.habilitada, c.linhas[i].habilitada) << c.provedores[i].toStdString();
            auto* linha = card.findChild<QWidget*>(u"login-vinculado-"_s + c.provedores[i]);
            // A row has either a button or a progress bar. An empty expected action therefore
            // demands a bar, and a text demands that there is none.
            EXPECT_EQ(linha->findChild<QProgressBar*>() != nullptr, c.linhas[i].acao.isEmpty());
            // The first ten characters are exactly "Entrar com"; the rest of the title varies with
            // the provider and is not checked.
            EXPECT_EQ(linha->findChild<QLabel*>(u"titulo"_s)->text().left(10), u"Entrar com"_s);
        }
    }
}

TEST_F(LoginsVinculadosUi, LinkAsksAtOnceAndUnlinkOnlyAfterTheConfirmation) {
    LoginsVinculados card;
    card.definir(VinculosSociais{{u"google"_s, {true, u"a@b.c"_s}}});
    QSignalSpy vincular(&card, &LoginsVinculados::vincularPedido);
    QSignalSpy desvincular(&card, &LoginsVinculados::desvincularPedido);
    QStringList perguntas;
    bool resposta = false;
    // The question is a replaceable function of the card, so the test answers it without opening a
    // modal dialog. The answer is captured by reference: changing resposta later changes what the
    // next click gets.
    card.confirmar = [&](QWidget*, const QString& p) {
        perguntas << p;
        return resposta;
    };
    const auto clicar = [&](const QString& provedor) {
        auto* linha = card.findChild<QWidget*>(u"login-vinculado-"_s + provedor);
        QTest::mouseClick(linha->findChild<QPushButton*>(u"acao"_s), Qt::LeftButton);
    };
    // Facebook is not in the map, so its button links. The list of questions checked after the
    // Google click holds only Google, which shows that linking asked nothing.
    clicar(u"facebook"_s);
    ASSERT_EQ(vincular.size(), 1);
    EXPECT_EQ(vincular.at(0).at(0).toString(), u"facebook");
    clicar(u"google"_s);
    // The question was put, yet no signal followed: the answer alone decides whether the request
    // leaves the card.
    EXPECT_EQ(perguntas, QStringList{u"google"_s});
    EXPECT_TRUE(desvincular.isEmpty()) << "the person said no";
    resposta = true;
    clicar(u"google"_s);
    ASSERT_EQ(desvincular.size(), 1);
    EXPECT_EQ(desvincular.at(0).at(0).toString(), u"google");
}

TEST_F(LoginsVinculadosUi, TheUnlinkDialogSaysWhatIsLostAndAnswersTheButtons) {
    const struct {
        QString provedor;
        QString titulo;
        QString texto;
        const char* botao;
        bool resposta;
    } casos[] = {
        {u"google"_s, u"Desvincular Google?"_s,
         u"Você deixa de entrar com Google nesta conta. Dá para vincular de novo depois."_s, "desvincular",
         true},
        {u"apple"_s, u"Desvincular Apple?"_s,
         u"Você deixa de entrar com a Apple nesta conta e o acesso do Lumora ao seu Apple ID é revogado."_s,
         "cancelar", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.provedor.toStdString());
        QString titulo, texto;
        // confirmarDesvinculo() does not return until the dialog is answered. The timer is queued
        // beforehand and fires inside the dialog's own event loop, where it reads the texts and
        // presses the button.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            // Copied while the dialog is up and compared only after the call has returned.
            titulo = d->windowTitle();
            texto = d->findChild<QLabel*>(u"texto"_s)->text();
            apoio::salvarCaptura(d, u"desvincular_"_s + c.provedor);
            QTest::mouseClick(d->findChild<QPushButton*>(QString::fromLatin1(c.botao)), Qt::LeftButton);
        });
        EXPECT_EQ(login_social_ui::confirmarDesvinculo(nullptr, c.provedor), c.resposta);
        EXPECT_EQ(titulo, c.titulo);
        EXPECT_EQ(texto, c.texto);
    }
}

TEST_F(LoginsVinculadosUi, ServerLinksMap) {
    // Three shapes of entry: connected with an e-mail, not connected, and a plain string where an
    // object belongs.
    const Json mapa = json::ler(std::string_view(
        R"({"google":{"conectado":true,"email":"x@y.z"},"facebook":{"conectado":false},"apple":"torto"})"));
    const VinculosSociais v = login_social_ui::vinculosDe(mapa);
    EXPECT_EQ(v.value(u"google"_s), (VinculoSocial{true, u"x@y.z"_s}));
    EXPECT_EQ(v.value(u"facebook"_s), VinculoSocial{});
    // The malformed entry reads as not linked. value() gives the same default for an absent key,
    // so the check holds whether the entry is kept or dropped.
    EXPECT_EQ(v.value(u"apple"_s), VinculoSocial{});
    // A root that is not an object gives an empty map.
    EXPECT_TRUE(login_social_ui::vinculosDe(Json::array()).isEmpty());
}

// A person who picked another language reads no Portuguese on the card; only the
// providers' names and the e-mails stay as they are.
TEST_F(LoginsVinculadosUi, EveryLanguageReplacesThePortuguese) {
    // Builds a new card for each language. Its rows cover linked without e-mail, linked with
    // e-mail and not linked, so the texts of these states are all on the card when it is searched.
    const auto construir = [] {
        auto card = std::make_unique<LoginsVinculados>();
        card->definir(VinculosSociais{{u"apple"_s, {true, {}}},
                                      {u"google"_s, {true, u"ana.s***@gmail.com"_s}},
                                      {u"facebook"_s, {false, {}}}});
        card->resize(520, card->sizeHint().height());
        return std::unique_ptr<QWidget>(std::move(card));
    };
    const QStringList nomes{u"Apple"_s, u"Google"_s, u"Facebook"_s, u"ana.s***@gmail.com"_s};
    // Spanish spells these words as Portuguese does.
    const QStringList iguaisEmEspanhol{u"Vinculado"_s, u"Vincular"_s, u"Desvincular"_s};
    // The words that Spanish shares are excused for Spanish alone; in English or Japanese the same
    // words would count as left untranslated.
    for (const QString& codigo : {u"en"_s, u"es"_s, u"ja"_s})
        EXPECT_EQ(apoio::naoTraduzidos(construir, codigo, codigo == u"es" ? nomes + iguaisEmEspanhol : nomes),
                  QStringList())
            << codigo.toStdString();
}

TEST_F(LoginsVinculadosUi, Captures) {
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QWidget pagina;
        pagina.setProperty("papel", u"pagina"_s);
        // Without this attribute a plain QWidget may not paint the background its style sheet
        // gives it, and the picture would lack the page colour.
        pagina.setAttribute(Qt::WA_StyledBackground);
        auto* card = new LoginsVinculados(&pagina);
        // One picture holds three kinds of row: linked without e-mail, linked with e-mail, and
        // busy.
        card->definir(
            VinculosSociais{{u"apple"_s, {true, {}}}, {u"google"_s, {true, u"ana.s***@gmail.com"_s}}},
            u"facebook"_s);
        card->setGeometry(24, 24, 520, card->sizeHint().height());
        // The card sits 24 from each edge: 24 + 520 + 24 gives the width of 568, and the height
        // likewise adds 48.
        pagina.resize(568, card->sizeHint().height() + 48);
        pagina.show();
        // Lets the pending layout and paint events run before the picture is taken and the texts
        // are measured.
        QCoreApplication::processEvents();
        apoio::salvarCaptura(&pagina, escuro ? u"logins_vinculados_escuro"_s : u"logins_vinculados_claro"_s);
        const QStringList cortados = apoio::cortados(&pagina);
        // Texts that do not fit their widget fail the test, and the message lists them.
        EXPECT_TRUE(cortados.isEmpty()) << cortados.join(u" | "_s).toStdString();
    }
    // Puts the light theme back, as the last round leaves the dark one set for the whole process.
    tema::aplicar(tema::Modo::claro, 1.0);
}

} // namespace
