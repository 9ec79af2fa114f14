/*
 * Exercises the sheets of the provider page on their own: the choice of visible models, the choice
 * of one model and the card that shows a stored certification. The first two are built from a list
 * of models and the current choice, driven through their methods or real clicks, and checked by
 * their counters, rows and signals. The card is built from a verdict that CertificacaoDeModelo
 * reads out of the profile's JSON, and the test edits that JSON step by step to get complete,
 * partial and failed verdicts. Theme and language are process-wide and are read as a sheet is
 * built, so each test sets them first and puts them back afterwards.
 */
#include "ui/conta/provider_page.h"

#include "apoio/captura.h"
#include "apoio/raiz_nova.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "apoio/traducao.h"
#include "core/app_state/app_state.h"
#include "core/texto/idioma.h"
#include "ui/base/tema.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

namespace {

// The numbers have no leading zeros on purpose: "modelo-1" is also the start of modelo-10,
// modelo-11 and modelo-12, so filtering by it lists four of the twelve.
QStringList doze() {
    QStringList l;
    for (int i = 1; i <= 12; ++i)
        l << u"modelo-"_qs + QString::number(i);
    return l;
}

// Starts from the light theme, a test store and a fresh root, and leaves a fresh root behind for
// the next test.
struct Folhas : ::testing::Test {
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::abrirStoreDeTeste();
        apoio::raizNova();
    }
    void TearDown() override { apoio::raizNova(); }
};

} // namespace

TEST_F(Folhas, VisibleModelsSheetOpensAppliesAndRefuses) {
    const QStringList modelos = doze();
    // Each row starts from a stored filter, performs an action on the sheet and names the counter,
    // the state of the button and the list that applying must emit.
    const struct {
        const char* caso;
        // No stored filter and an empty one mean the same: every model is visible, so the sheet
        // opens with all twelve marked.
        std::optional<QStringList> atuais;
        std::function<void(VisiveisSheet&)> fazer;
        const char* contagem;
        bool podeAplicar;
        // An empty list stands for "no filter" when everything is marked. In rows where applying
        // is refused it is not looked at.
        QStringList resultado;
    } casos[] = {
        {"sem filtro guardado: todos marcados", std::nullopt, [](VisiveisSheet&) {}, "12/12", true, {}},
        {"filtro vazio vale como nenhum", QStringList{}, [](VisiveisSheet&) {}, "12/12", true, {}},
        {"filtro com modelos que sumiram",
         QStringList{u"modelo-3"_qs, u"velho"_qs, u"modelo-1"_qs},
         [](VisiveisSheet&) {},
         "2/12",
         true,
         {u"modelo-1"_qs, u"modelo-3"_qs}},
        {"filtro só com modelos que sumiram",
         QStringList{u"velho"_qs},
         [](VisiveisSheet&) {},
         "0/12",
         false,
         {}},
        {"desmarcar todos", std::nullopt, [](VisiveisSheet& s) { s.desmarcarTodos(); }, "0/12", false, {}},
        {"todos menos um, na ordem do provedor", std::nullopt,
         [](VisiveisSheet& s) { s.alternar(u"modelo-5"_qs, false); }, "11/12", true,
         [] {
             // Built in steps because removeAll returns how many entries it removed, not the list.
             QStringList l = doze();
             l.removeAll(u"modelo-5"_qs);
             return l;
         }()},
        {"marcar todos com um filtro digitado marca os escondidos",
         QStringList{u"modelo-2"_qs},
         [](VisiveisSheet& s) {
             // Upper case against lower-case names, to show that the filter ignores case.
             s.definirFiltro(u"MODELO-1"_qs);
             EXPECT_EQ(s.listados(),
                       (QStringList{u"modelo-1"_qs, u"modelo-10"_qs, u"modelo-11"_qs, u"modelo-12"_qs}));
             // Four rows are listed at this point, yet the counter must go from 1/12 to 12/12:
             // marking all works on the whole list, not on what the filter shows.
             s.marcarTodos();
         },
         "12/12",
         true,
         {}},
        {"o filtro não muda a seleção",
         QStringList{u"modelo-2"_qs, u"modelo-4"_qs},
         [](VisiveisSheet& s) { s.definirFiltro(u"9"_qs); },
         "2/12",
         true,
         {u"modelo-2"_qs, u"modelo-4"_qs}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        VisiveisSheet folha(modelos, c.atuais, u"openai"_qs);
        folha.resize(520, 600);
        // Attached before the action, so a signal sent too early would raise the count checked
        // after the click.
        QSignalSpy aplicou(&folha, &VisiveisSheet::aplicou);
        c.fazer(folha);
        EXPECT_EQ(folha.contagem(), QString::fromUtf8(c.contagem));
        EXPECT_EQ(folha.findChild<QLabel*>(u"contagem"_qs)->text(), QString::fromUtf8(c.contagem));
        auto* aplicar = folha.findChild<QPushButton*>(u"aplicar"_qs);
        EXPECT_EQ(aplicar->isEnabled(), c.podeAplicar);
        // The sheet is never shown in this test, so isVisible() would be false for any child.
        // isVisibleTo asks whether the notice would appear once the sheet does.
        EXPECT_EQ(folha.findChild<QLabel*>(u"avisoSemModelo"_qs)->isVisibleTo(&folha), !c.podeAplicar);
        if (!c.podeAplicar) {
            EXPECT_EQ(folha.findChild<QLabel*>(u"avisoSemModelo"_qs)->text(),
                      u"Marque pelo menos um modelo.");
            // With nothing marked the button is disabled, so there is no signal to wait for. An
            // empty result would also be read as "show all", the opposite of what was chosen.
            continue;
        }
        QTest::mouseClick(aplicar, Qt::LeftButton);
        ASSERT_EQ(aplicou.size(), 1);
        EXPECT_EQ(aplicou.first().first().toStringList(), c.resultado);
    }
}

TEST_F(Folhas, RowsOfTheVisibleModelsSheetAreCheckedByClick) {
    VisiveisSheet folha(doze(), std::nullopt, u"openai"_qs);
    folha.resize(520, 600);
    folha.show();
    auto* lista = folha.findChild<QListWidget*>(u"listaDeModelos"_qs);
    ASSERT_EQ(lista->count(), 12);
    // Changes the row itself, not the sheet, so this checks that a tick in the list reaches the
    // selection and the counter.
    lista->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(folha.selecionados().contains(u"modelo-1"_qs));
    EXPECT_EQ(folha.contagem(), u"11/12");
    QTest::keyClicks(folha.findChild<QLineEdit*>(u"filtroDeModelos"_qs), u"modelo-1"_qs);
    EXPECT_EQ(lista->count(), 4);
    // Row 0 is still modelo-1 under this filter. Its box must follow the selection and not come
    // back ticked when the list is narrowed.
    EXPECT_EQ(lista->item(0)->checkState(), Qt::Unchecked);
    QSignalSpy cancelou(&folha, &VisiveisSheet::cancelou);
    QTest::mouseClick(folha.findChild<QPushButton*>(u"cancelar"_qs), Qt::LeftButton);
    EXPECT_EQ(cancelou.size(), 1);
}

// The highlighted row needs the current model to be both in the provider's list and let through by
// the filter; otherwise nothing is selected. The filter "O" matches all three names, so o3 stays
// highlighted there.
TEST_F(Folhas, TheModelSheetFiltersWithoutCaseAndMarksTheCurrentModel) {
    const struct {
        const char* atual;
        const char* filtro;
        QStringList listados;
        // Empty when the current model has no row, which differs from a row with an empty name.
        std::optional<QString> selecionado;
    } casos[] = {
        {"gpt-4o", "", {u"gpt-4o"_qs, u"gpt-4o-mini"_qs, u"o3"_qs}, u"gpt-4o"_qs},
        {"fora-da-lista", "", {u"gpt-4o"_qs, u"gpt-4o-mini"_qs, u"o3"_qs}, std::nullopt},
        {"gpt-4o", "GPT-4O-M", {u"gpt-4o-mini"_qs}, std::nullopt},
        {"o3", "O", {u"gpt-4o"_qs, u"gpt-4o-mini"_qs, u"o3"_qs}, u"o3"_qs},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.filtro);
        ModelSheet folha({u"gpt-4o"_qs, u"gpt-4o-mini"_qs, u"o3"_qs}, QString::fromUtf8(c.atual), true);
        folha.definirFiltro(QString::fromUtf8(c.filtro));
        EXPECT_EQ(folha.listados(), c.listados);
        EXPECT_EQ(folha.selecionado(), c.selecionado);
        // The list on screen must hold as many rows as the sheet says it lists.
        EXPECT_EQ(folha.findChild<QListWidget*>()->count(), c.listados.size());
    }
}

TEST_F(Folhas, TheCertificationCardReadsTheStoredVerdict) {
    ProviderProfile p;
    p.id = u"p"_qs;
    p.baseUrl = u"http://127.0.0.1:9/v1"_qs;
    p.modelInfo = Json::object();
    // Taken from the model and the profile, then stored with the verdict and passed to avaliar, so
    // the verdict counts as made in the present environment.
    const QString assinatura = CertificacaoDeModelo::assinaturaAmbiente(u"modelo-x"_qs, p);
    Json provas = Json::object();
    // Six probes, each with its own detail, so that a tooltip shown on the wrong probe would be
    // noticed.
    for (const char* prova :
         {"ferramentas", "streaming", "cancelamento", "contextoLongo", "timeout", "retomada"})
        provas[prova] = {{"aprovado", true}, {"detalhe", std::string("ok ") + prova}};
    p.modelInfo["modelo-x"]["certificacao_code"] = {{"estado", "aprovado"},
                                                    {"motivo", ""},
                                                    {"quando", "2025-03-07T14:05:00Z"},
                                                    {"assinatura_ambiente", assinatura.toStdString()},
                                                    {"provas", provas}};
    const CertificacaoCode completo = CertificacaoDeModelo::avaliar(p, u"modelo-x"_qs, assinatura);
    ASSERT_TRUE(completo.completa());

    // The stored UTC time reads the same in any local time zone.
    const QByteArray fusoAntes = qgetenv("TZ");
    // Chosen to move the hour and the day: 14:05 UTC is 11:05 in São Paulo, 23:05 in Tokyo and
    // 04:05 of the next day in Kiritimati. A conversion to local time would change the line in
    // three of the four.
    for (const char* fuso : {"UTC", "America/Sao_Paulo", "Asia/Tokyo", "Pacific/Kiritimati"}) {
        SCOPED_TRACE(fuso);
        qputenv("TZ", fuso);
        // Makes the C library read the changed TZ variable; without it the earlier zone could stay
        // in force.
        tzset();
        CartaoDeHomologacao cartao(completo);
        EXPECT_EQ(cartao.linhaDaVerificacao(), u"Última verificação: 07/03/2025 · 14:05");
        EXPECT_EQ(cartao.findChild<QLabel*>(u"ultimaVerificacao"_qs)->text(),
                  u"Última verificação: 07/03/2025 · 14:05");
    }
    // An unset variable and an empty one look the same in fusoAntes. Both are restored as unset,
    // since setting TZ to an empty text is not the same as having none.
    if (fusoAntes.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", fusoAntes);
    tzset();
    // The date in the order each language reads it.
    {
        // The seventh of March was picked because day and month can be swapped and still form a
        // valid date, so a wrong order shows up in the text and not as an error.
        const struct {
            const char* lingua;
            const char16_t* linha;
        } linguas[] = {
            {"en", u"Last check: 03/07/2025 · 14:05"},
            {"es", u"Última verificación: 07/03/2025 · 14:05"},
            {"ja", u"最終確認: 2025/03/07 · 14:05"},
            {"pt", u"Última verificação: 07/03/2025 · 14:05"},
        };
        for (const auto& l : linguas) {
            Idioma::aplicar(QString::fromLatin1(l.lingua));
            EXPECT_EQ(CartaoDeHomologacao::linhaDaVerificacao(completo.quando), QString::fromUtf16(l.linha))
                << l.lingua;
        }
        // The texts compared next are Portuguese.
        Idioma::aplicar(u"pt"_qs);
    }

    CartaoDeHomologacao cartao(completo);
    EXPECT_EQ(cartao.selo(), u"6/6");
    EXPECT_TRUE(cartao.seloVerde());
    EXPECT_TRUE(cartao.findChild<QLabel*>(u"seloDaHomologacao"_qs)->styleSheet().contains(u"#16a34a"));
    QStringList rotulos;
    // QLabel is a QFrame too, so the search also returns labels; the name prefix keeps the probes.
    // The comparison below includes the order in which the card created them.
    for (QWidget* w : cartao.findChildren<QFrame*>())
        if (w->objectName().startsWith(u"prova-")) rotulos << w->accessibleName();
    EXPECT_EQ(rotulos, (QStringList{u"Ferramentas: Aprovado"_qs, u"Streaming: Aprovado"_qs,
                                    u"Cancelamento: Aprovado"_qs, u"Contexto longo: Aprovado"_qs,
                                    u"Tempo limite: Aprovado"_qs, u"Retomada: Aprovado"_qs}));
    EXPECT_EQ(cartao.findChild<QFrame*>(u"prova-streaming"_qs)->toolTip(), u"ok streaming");

    // Two columns from 500 px of inner width, one below.
    cartao.resize(700, 300);
    cartao.show();
    apoio::girarAte([] { return false; }, 20);
    // The limit applies to the inner width, while resize sets the outer one. This difference is
    // added back, so that asking for 499 or 500 inside gives exactly that.
    const int borda = cartao.width() - cartao.larguraInterna();
    // Crosses the limit upwards from 499 to 500 and then back down from 860 to 320, so the card
    // has to rearrange itself in both directions.
    for (const int interna : {499, 500, 860, 320}) {
        SCOPED_TRACE(interna);
        cartao.resize(interna + borda, 300);
        apoio::girarAte([&] { return cartao.larguraInterna() == interna; }, 1'000);
        EXPECT_EQ(cartao.colunas(), interna >= 500 ? 2 : 1);
    }
    EXPECT_EQ(CartaoDeHomologacao::colunasPara(499), 1);
    EXPECT_EQ(CartaoDeHomologacao::colunasPara(500), 2);

    // A partial verdict: its count, of the probes that ran, in the error colour; the probe that
    // never ran is neither passed nor failed.
    p.modelInfo["modelo-x"]["certificacao_code"]["provas"].erase("retomada");
    // Of the six probes one was just removed and one now fails, which leaves four passed out of
    // five that ran. The stored state still says "aprovado", so a green badge here would mean that
    // the card trusted the state over the probes.
    p.modelInfo["modelo-x"]["certificacao_code"]["provas"]["timeout"]["aprovado"] = false;
    const CertificacaoCode parcial = CertificacaoDeModelo::avaliar(p, u"modelo-x"_qs, assinatura);
    CartaoDeHomologacao incompleto(parcial);
    EXPECT_EQ(incompleto.selo(), u"4/5");
    EXPECT_FALSE(incompleto.seloVerde());
    EXPECT_EQ(incompleto.findChild<QFrame*>(u"prova-retomada"_qs)->toolTip(), u"Esta prova não rodou.");
    EXPECT_EQ(incompleto.findChild<QFrame*>(u"prova-retomada"_qs)->accessibleName(), u"Retomada: Não rodou");
    EXPECT_EQ(incompleto.findChild<QFrame*>(u"prova-timeout"_qs)->accessibleName(),
              u"Tempo limite: Reprovado");

    // The tool round failed, so only the streamed answer ran after it: the chat is ready, the
    // code checks after the tool round read as not run, in either language, and count for nothing.
    Json soDuas = Json::object();
    // Replaces the whole set of probes further down, so the four not named here are missing and do
    // not count as failed.
    soDuas["ferramentas"] = {
        {"aprovado", false},
        {"detalhe", "A primeira rodada não pediu a ferramenta com os argumentos esperados."}};
    soDuas["streaming"] = {{"aprovado", true}, {"detalhe", "Streaming entregou conteúdo e término."}};
    p.modelInfo["modelo-x"]["certificacao_code"]["estado"] = "reprovado";
    p.modelInfo["modelo-x"]["certificacao_code"]["provas"] = soDuas;
    const CertificacaoCode semFerramentas = CertificacaoDeModelo::avaliar(p, u"modelo-x"_qs, assinatura);
    const struct {
        const char* idioma;
        // The expected line about the chat, then the accessible names of three probes, in the
        // language of the row.
        QString chat, streaming, retomada, ferramentas;
    } idiomas[] = {
        {"pt", u"Conversa: o modelo responde e transmite a resposta."_qs, u"Streaming: Aprovado"_qs,
         u"Retomada: Não rodou"_qs, u"Ferramentas: Reprovado"_qs},
        {"en", u"Chat: the model answers and streams its reply."_qs, u"Streaming: Passed"_qs,
         u"Resumption: Not run"_qs, u"Tools: Failed"_qs},
        {"es", u"Conversación: el modelo responde y transmite la respuesta."_qs, u"Transmisión: Aprobado"_qs,
         u"Reanudación: No se ejecutó"_qs, u"Herramientas: Reprobado"_qs},
    };
    for (const auto& c : idiomas) {
        SCOPED_TRACE(c.idioma);
        Idioma::aplicar(QString::fromLatin1(c.idioma));
        // Built after the language is applied, because the card takes its texts when it is
        // created.
        CartaoDeHomologacao cartaoSemFerramentas(semFerramentas);
        // Two probes ran and one passed. The four that never ran are left out of the total, or
        // this would read 1/6.
        EXPECT_EQ(cartaoSemFerramentas.selo(), u"1/2");
        EXPECT_FALSE(cartaoSemFerramentas.seloVerde());
        EXPECT_EQ(cartaoSemFerramentas.findChild<QLabel*>(u"prontidaoDoChat"_qs)->text(), c.chat);
        EXPECT_EQ(cartaoSemFerramentas.findChild<QFrame*>(u"prova-streaming"_qs)->accessibleName(),
                  c.streaming);
        EXPECT_EQ(cartaoSemFerramentas.findChild<QFrame*>(u"prova-ferramentas"_qs)->accessibleName(),
                  c.ferramentas);
        // The part of c.retomada after the colon is the wording for a probe that did not run, such
        // as "Não rodou". The other probes must end with the same words after their own names.
        for (const char* naoRodou : {"cancelamento", "contextoLongo", "timeout", "retomada"})
            EXPECT_TRUE(cartaoSemFerramentas.findChild<QFrame*>(u"prova-"_qs + QString::fromLatin1(naoRodou))
                            ->accessibleName()
                            .endsWith(c.retomada.section(u": "_qs, 1)))
                << naoRodou;
        EXPECT_EQ(cartaoSemFerramentas.findChild<QFrame*>(u"prova-retomada"_qs)->accessibleName(),
                  c.retomada);
    }
    Idioma::aplicar(u"pt"_qs);

    // A probe's detail is a sentence of the certification: it is read in the chosen language.
    p.modelInfo["modelo-x"]["certificacao_code"]["provas"]["ferramentas"] = {
        {"aprovado", false}, {"detalhe", "A primeira rodada não pediu a ferramenta com os argumentos esperados."}};
    // The verdict is read while the language is still Portuguese and shown in English afterwards,
    // so the translation has to happen in the card and not in avaliar.
    const CertificacaoCode reprovado = CertificacaoDeModelo::avaliar(p, u"modelo-x"_qs, assinatura);
    Idioma::aplicar(u"en"_qs);
    {
        CartaoDeHomologacao emIngles(reprovado);
        EXPECT_EQ(emIngles.findChild<QFrame*>(u"prova-ferramentas"_qs)->toolTip(),
                  u"The first round did not call the tool with the expected arguments.");
    }
    Idioma::aplicar(u"pt"_qs);

    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        for (const int largura : {560, 400, 480}) {
            // Each width is tied to one verdict: 560 shows the complete one, 400 the partial one
            // and 480 the one without tools.
            CartaoDeHomologacao c(largura == 560 ? completo : largura == 400 ? parcial : semFerramentas);
            c.resize(largura, c.sizeHint().height());
            c.show();
            apoio::girarAte([] { return false; }, 20);
            // The height is asked for again once the card has been shown and laid out, since the
            // number of columns depends on the width and changes how tall the content is. The
            // first hint could cut the picture short.
            c.resize(largura, c.sizeHint().height());
            apoio::salvarCaptura(&c, u"homologacao_"_qs + QString::number(largura) +
                                         (escuro ? u"_escuro"_qs : u"_claro"_qs));
        }
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST_F(Folhas, SheetsToLookAtAndTranslated) {
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        VisiveisSheet visiveis(doze(), QStringList{u"modelo-2"_qs}, u"openai"_qs);
        visiveis.resize(520, 600);
        visiveis.show();
        apoio::salvarCaptura(&visiveis, escuro ? u"visiveis_escuro"_qs : u"visiveis_claro"_qs);
        visiveis.desmarcarTodos();
        apoio::salvarCaptura(&visiveis, escuro ? u"visiveis_vazio_escuro"_qs : u"visiveis_vazio_claro"_qs);
        ModelSheet modelos(doze(), u"modelo-3"_qs, false);
        modelos.resize(520, 560);
        modelos.show();
        apoio::salvarCaptura(&modelos, escuro ? u"modelos_escuro"_qs : u"modelos_claro"_qs);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    // Model names and counters are the same in any language, so they must not be reported as
    // untranslated.
    QStringList nomes = doze();
    nomes << u"1/12"_qs << u"0/12"_qs;
    // Spanish shares many words with Portuguese; English and Japanese show any row left out.
    for (const char* codigo : {"en", "ja"}) {
        SCOPED_TRACE(codigo);
        const auto sobras = apoio::naoTraduzidos(
            [] {
                auto w = std::make_unique<VisiveisSheet>(doze(), QStringList{}, u"openai"_qs);
                // Unmarking everything brings up the notice that asks for at least one model, so
                // that sentence is part of the check too.
                w->desmarcarTodos();
                w->resize(520, 600);
                // Gives the lambda the base type as its return type; returning w directly would
                // make it a pointer to VisiveisSheet.
                return std::unique_ptr<QWidget>(std::move(w));
            },
            QString::fromUtf8(codigo), nomes);
        EXPECT_TRUE(sobras.isEmpty()) << sobras.join(u" | "_qs).toStdString();
    }
}
