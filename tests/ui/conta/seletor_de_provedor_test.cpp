/*
 * Checks the provider picker: its grouped rows, the ways it closes, the two pages that open it and
 * its search for servers on this computer. A choice travels as a pointer to a preset, null meaning
 * none, through escolhido(), the fechou signal or the task of showProviderPicker. In a search, one
 * server that answers closes the dialog with its preset, two leave it open with both rows marked,
 * and none leaves a message. The search tests run on a fixture with scripted local ports and a
 * clock that stands still; the others drive the dialog with clicks, keys and reject().
 */
#include "ui/conta/seletor_de_provedor.h"

#include "apoio/captura.h"
#include "apoio/portas_locais.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/provedores/provedores_locais.h"
#include "core/registros/presets.h"
#include "ui/ajustes/settings_page.h"
#include "ui/base/tema.h"
#include "ui/conta/onboarding_page.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

#include <gtest/gtest.h>

namespace {

// findChildren searches the whole box and keeps the children's order, so comparing the result
// checks the order of the rows as well as their presence.
QStringList idsDasLinhas(const QWidget& caixa) {
    QStringList ids;
    for (auto* l : caixa.findChildren<LinhaDePreset*>())
        ids << l->preset().id;
    return ids;
}

QStringList marcadas(const SeletorDeProvedor& s) {
    QStringList ids;
    for (auto* l : s.linhas())
        if (l->marcada()) ids << l->preset().id;
    return ids;
}

// Gives null for an id with no row. Callers use the result unchecked, so the ids they pass must
// belong to presets the picker lists.
LinhaDePreset* linha(const SeletorDeProvedor& s, const QString& id) {
    for (auto* l : s.linhas())
        if (l->preset().id == id) return l;
    return nullptr;
}

QLabel* linhaDaMensagem(const SeletorDeProvedor& s) {
    return s.findChild<QLabel*>(QStringLiteral("mensagem"));
}

// The picker as showProviderPicker opens it over a window.
SeletorDeProvedor* seletorAberto(QWidget& janela) {
    // The assignment is part of the wait condition, so s holds the latest lookup and stays null if
    // no picker turned up; callers assert on that.
    SeletorDeProvedor* s = nullptr;
    apoio::girarAte([&] { return (s = janela.findChild<SeletorDeProvedor*>()) && s->isVisible(); });
    return s;
}

// The index into manipuladores selects the port: the tests below show 0 answering for ollama, 1
// for lmstudio and 2 for llamacpp. A null handler means no server there, and caminhos records what
// the ports were asked.
struct SeletorComServidores : apoio::PortasLocais {
    void SetUp() override {
        apoio::PortasLocais::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // rest of the setup would still run.
        if (IsSkipped()) return;
        // Time stands still, so a busy machine never pushes a stand-in past the probe limits.
        relogio::RelogioManual::instalar();
        tema::aplicar(tema::Modo::claro, 1.0);
        seletor = std::make_unique<SeletorDeProvedor>();
        seletor->show();
    }
    void TearDown() override {
        // After a skipped setup the pointer is null and the reset does nothing, so TearDown works
        // in both cases.
        seletor.reset();
        apoio::PortasLocais::TearDown();
    }
    std::unique_ptr<SeletorDeProvedor> seletor;
};

} // namespace

TEST(SeletorDeProvedor, MostraOsCincoGruposEmCaixasComSeusPresets) {
    tema::aplicar(tema::Modo::claro, 1.0);
    SeletorDeProvedor s;
    s.show();
    // The size is spelled out here, while the closing test compares with kLargura and kAltura;
    // changing those constants means changing this line too.
    EXPECT_EQ(s.size(), QSize(560, 680));
    EXPECT_EQ(s.findChild<QLabel*>(QStringLiteral("titulo"))->text(), u"Escolha o provedor");
    EXPECT_EQ(s.botaoProcurar()->text(), u"Encontrar servidor neste computador");
    EXPECT_TRUE(s.botaoProcurar()->isEnabled());
    EXPECT_FALSE(linhaDaMensagem(s)->isVisible());

    // One bordered box per group, in the groups' order, holding exactly that group's presets.
    QList<QFrame*> caixas;
    // Labels and scroll areas are QFrames as well, so the "papel" property is what singles out the
    // group boxes.
    for (auto* f : s.findChildren<QFrame*>())
        if (f->property("papel").toString() == u"cartao") caixas << f;
    const auto grupos = seletor_de_provedor::grupos();
    // The loop indexes both lists with the same i, so unequal sizes have to stop the test here.
    ASSERT_EQ(caixas.size(), grupos.size());
    for (qsizetype i = 0; i < grupos.size(); ++i) {
        QStringList esperados;
        for (const Preset* p : grupos[i].presets)
            esperados << p->id;
        // Each box carries its group's icon name as object name, which ties box i to group i
        // before the rows are compared.
        EXPECT_EQ(caixas[i]->objectName(), grupos[i].icone);
        EXPECT_EQ(idsDasLinhas(*caixas[i]), esperados) << grupos[i].titulo.toStdString();
        // Positions are mapped to the dialog so that boxes compare in one coordinate system; the
        // first box has none above it to compare with.
        if (i > 0) EXPECT_GT(caixas[i]->mapTo(&s, QPoint()).y(), caixas[i - 1]->mapTo(&s, QPoint()).y());
    }
    // Headings in capitals over their boxes.
    QStringList cabecalhos;
    // A heading is recognised as non-empty text that upper-casing leaves unchanged. A label made
    // just of digits or symbols would match too and break the exact list below.
    for (auto* l : s.findChildren<QLabel*>())
        if (l->text() == l->text().toUpper() && !l->text().isEmpty()) cabecalhos << l->text();
    EXPECT_EQ(cabecalhos, (QStringList{"DA CASA", "ASSINATURAS OFICIAIS", "NESTE COMPUTADOR", "NA NUVEM",
                                       "PERSONALIZADO"}));
    // A description shows when the preset has one; nothing is marked before a search.
    EXPECT_EQ(linha(s, u"ollama"_qs)->descricao(), u"Modelos do Ollama rodando neste computador.");
    EXPECT_TRUE(linha(s, u"openai"_qs)->descricao().isEmpty());
    // The description takes up room in its row, so the row that has one must be taller.
    EXPECT_GT(linha(s, u"ollama"_qs)->height(), linha(s, u"openai"_qs)->height());
    EXPECT_TRUE(marcadas(s).isEmpty());
    apoio::salvarCaptura(&s, QStringLiteral("seletor_de_provedor"));
}

TEST(SeletorDeProvedor, FechaComOPresetTocadoOuComNadaAoDispensar) {
    tema::aplicar(tema::Modo::claro, 1.0);
    // fechar receives the window's owning pointer by reference so that the last case can destroy
    // the window; the other cases leave it alone.
    const struct {
        const char* nome;
        std::function<void(SeletorDeProvedor*, std::unique_ptr<QWidget>&)> fechar;
        const char* esperado; // null: closed with nothing
    } casos[] = {
        {"toque numa linha",
         [](SeletorDeProvedor* s, auto&) { QTest::mouseClick(linha(*s, u"groq"_qs), Qt::LeftButton); },
         "groq"},
        {"espaço na linha em foco",
         [](SeletorDeProvedor* s, auto&) {
             auto* l = linha(*s, u"custom"_qs);
             l->setFocus();
             QTest::keyClick(l, Qt::Key_Space);
         },
         "custom"},
        {"botão fechar",
         [](SeletorDeProvedor* s, auto&) {
             QTest::mouseClick(s->findChild<QToolButton*>(QStringLiteral("fechar")), Qt::LeftButton);
         },
         nullptr},
        {"Esc", [](SeletorDeProvedor* s, auto&) { QTest::keyClick(s, Qt::Key_Escape); }, nullptr},
        {"a janela que o abriu some", [](SeletorDeProvedor*, auto& janela) { janela.reset(); }, nullptr},
    };
    for (const auto& c : casos) {
        auto janela = std::make_unique<QWidget>();
        janela->resize(800, 800);
        janela->show();
        auto tarefa = onboarding::showProviderPicker(janela.get());
        // The task is already under way; this wait runs the event loop until its dialog is on
        // screen.
        SeletorDeProvedor* s = seletorAberto(*janela);
        ASSERT_NE(s, nullptr) << c.nome;
        EXPECT_EQ(s->size(), QSize(SeletorDeProvedor::kLargura, SeletorDeProvedor::kAltura));
        EXPECT_TRUE(s->isModal());
        // In the last case this destroys the window and the picker with it, so s must not be used
        // from here on and janela has to be tested before use.
        c.fechar(s, janela);
        // Even with its window gone the task must finish, and give null, instead of waiting for a
        // dialog that no longer exists.
        const Preset* escolhido = apoio::aguardar(std::move(tarefa));
        if (c.esperado) {
            ASSERT_NE(escolhido, nullptr) << c.nome;
            EXPECT_EQ(escolhido->id, QString::fromUtf8(c.esperado)) << c.nome;
        } else {
            EXPECT_EQ(escolhido, nullptr) << c.nome;
        }
        // The picker does not outlive its answer.
        if (janela) EXPECT_TRUE(apoio::girarAte([&] { return !janela->findChild<SeletorDeProvedor*>(); }));
    }
}

TEST(SeletorDeProvedor, AsPaginasGuardamOPresetEscolhido) {
    // The settings page reads the close-to-tray preference of its companions' section.
    apoio::abrirStoreDeTeste();
    tema::aplicar(tema::Modo::claro, 1.0);
    // The pages share just QWidget here, so each row pairs a factory with a getter; the getter's
    // static_cast holds because the same row created the widget.
    const struct {
        const char* nome;
        std::function<QWidget*()> criar;
        std::function<const Preset*(QWidget*)> escolhido;
        const char* arquivo;
    } casos[] = {
        {"ajustes", [] { return new SettingsPage(u"conta"_qs); },
         [](QWidget* w) { return static_cast<SettingsPage*>(w)->presetEscolhido(); }, "ajustes"},
        {"boas-vindas", [] { return new OnboardingPage; },
         [](QWidget* w) { return static_cast<OnboardingPage*>(w)->presetEscolhido(); }, "boas_vindas"},
    };
    for (const auto& c : casos) {
        std::unique_ptr<QWidget> pagina(c.criar());
        pagina->resize(900, 700);
        pagina->show();
        // The spy uses the string form of the signal because pagina is a plain QWidget pointer.
        // The name is looked up at run time, so renaming the signal shows up as a failing test and
        // not as a compile error.
        QSignalSpy sinal(pagina.get(), SIGNAL(provedorEscolhido(QString)));
        auto* botao = pagina->findChild<QPushButton*>(QStringLiteral("escolherProvedor"));
        ASSERT_NE(botao, nullptr) << c.nome;
        apoio::salvarCaptura(pagina.get(), u"entrada_do_seletor_"_qs + QString::fromUtf8(c.arquivo));

        // Dismissed: nothing chosen.
        QTest::mouseClick(botao, Qt::LeftButton);
        SeletorDeProvedor* s = seletorAberto(*pagina);
        ASSERT_NE(s, nullptr) << c.nome;
        s->reject();
        // The first picker has to be gone before the second click; otherwise the next lookup could
        // find the old dialog again.
        ASSERT_TRUE(apoio::girarAte([&] { return !pagina->findChild<SeletorDeProvedor*>(); })) << c.nome;
        EXPECT_EQ(c.escolhido(pagina.get()), nullptr) << c.nome;
        EXPECT_EQ(sinal.count(), 0) << c.nome;

        QTest::mouseClick(botao, Qt::LeftButton);
        s = seletorAberto(*pagina);
        ASSERT_NE(s, nullptr) << c.nome;
        QTest::mouseClick(linha(*s, u"ollama"_qs), Qt::LeftButton);
        // The signal is awaited first, and the getter must then already hold the same preset;
        // exactly one signal also means the dismissed round added none.
        ASSERT_TRUE(apoio::girarAte([&] { return sinal.count() == 1; })) << c.nome;
        EXPECT_EQ(sinal.first().first().toString(), u"ollama") << c.nome;
        ASSERT_NE(c.escolhido(pagina.get()), nullptr) << c.nome;
        EXPECT_EQ(c.escolhido(pagina.get())->id, u"ollama") << c.nome;
    }
}

TEST_F(SeletorComServidores, DoisServidoresDeixamOSeletorAbertoComAsDuasMarcas) {
    manipuladores[0] = json(R"({"models":[{"name":"llama3"}]})");
    // A server counts as found even with an empty model list: lmstudio is marked below although
    // data is [].
    manipuladores[1] = json(R"({"data":[]})");
    QSignalSpy fechou(seletor.get(), &SeletorDeProvedor::fechou);

    // No wait separates this click from the expectations after it, so the busy state must be set
    // within the click itself.
    QTest::mouseClick(seletor->botaoProcurar(), Qt::LeftButton);
    // While it searches: the spinner's label, the button off, the message cleared.
    EXPECT_TRUE(seletor->procurando());
    EXPECT_FALSE(seletor->botaoProcurar()->isEnabled());
    EXPECT_EQ(seletor->botaoProcurar()->text(), u"Procurando…");
    EXPECT_FALSE(seletor->botaoProcurar()->icon().isNull());
    apoio::salvarCaptura(seletor.get(), QStringLiteral("seletor_de_provedor_procurando"));

    ASSERT_TRUE(apoio::girarAte([&] { return !seletor->procurando(); }));
    EXPECT_TRUE(seletor->isVisible());
    EXPECT_EQ(fechou.count(), 0);
    EXPECT_EQ(seletor->escolhido(), nullptr);
    // The marks come back in row order, whichever server answered first.
    EXPECT_EQ(marcadas(*seletor), (QStringList{"ollama", "lmstudio"}));
    EXPECT_EQ(linhaDaMensagem(*seletor)->text(), u"Mais de um servidor encontrado. Escolha abaixo.");
    EXPECT_TRUE(linhaDaMensagem(*seletor)->isVisible());
    EXPECT_TRUE(seletor->botaoProcurar()->isEnabled());
    EXPECT_EQ(seletor->botaoProcurar()->text(), u"Encontrar servidor neste computador");
    // The marked rows were scrolled into view.
    auto* ollama = linha(*seletor, u"ollama"_qs);
    // The row is mapped to the viewport, the visible part of the scroll area, and must fit in it
    // whole; a row cut at the edge would fail.
    QWidget* janelaDaRolagem = seletor->findChild<QScrollArea*>(QStringLiteral("rolagem"))->viewport();
    EXPECT_TRUE(
        janelaDaRolagem->rect().contains(QRect(ollama->mapTo(janelaDaRolagem, QPoint()), ollama->size())));
    apoio::salvarCaptura(seletor.get(), QStringLiteral("seletor_de_provedor_dois_servidores"));

    // A later search replaces the marks and the message: now nobody answers.
    manipuladores[0] = nullptr;
    manipuladores[1] = nullptr;
    // Calling buscar() directly gives a task to wait on, so the marks and the message are read
    // once the search has really ended.
    apoio::aguardar(seletor->buscar());
    EXPECT_TRUE(marcadas(*seletor).isEmpty());
    EXPECT_EQ(linhaDaMensagem(*seletor)->text(), u"Nenhum servidor local respondeu neste computador.");
    EXPECT_TRUE(seletor->isVisible());
    EXPECT_EQ(fechou.count(), 0);
}

TEST_F(SeletorComServidores, UmServidorFechaComOSeuPreset) {
    manipuladores[2] = json(R"({"data":[{"id":"gemma"}]})");
    QSignalSpy fechou(seletor.get(), &SeletorDeProvedor::fechou);
    apoio::aguardar(seletor->buscar());
    ASSERT_NE(seletor->escolhido(), nullptr);
    // This compares pointers: the picker must hand out the very entry that presetById returns, not
    // a copy with the same id.
    EXPECT_EQ(seletor->escolhido(), presets::presetById(u"llamacpp"_qs));
    EXPECT_EQ(seletor->result(), QDialog::Accepted);
    EXPECT_FALSE(seletor->isVisible());
    ASSERT_EQ(fechou.count(), 1);
    EXPECT_EQ(fechou.first().first().value<const Preset*>(), presets::presetById(u"llamacpp"_qs));
}

TEST_F(SeletorComServidores, FechadoDuranteABuscaNadaMaisAcontece) {
    // Two servers would mark rows and write the message; one would choose for the person.
    for (int servidores : {2, 1}) {
        // Each round needs a new picker, because the previous one is already closed with a result;
        // the spy below is then attached to the new one.
        seletor = std::make_unique<SeletorDeProvedor>();
        seletor->show();
        manipuladores[0] = json(R"({"models":[]})");
        // With 2 both ports answer, the case that would mark rows; with 1 the null handler leaves
        // a single server, the case that would accept its preset.
        manipuladores[1] = servidores == 2 ? json(R"({"data":[]})") : nullptr;
        QSignalSpy fechou(seletor.get(), &SeletorDeProvedor::fechou);
        auto busca = seletor->buscar();
        // The dialog is rejected while the search is still pending. The task is then awaited to
        // its end, so anything it does late shows in the expectations that follow.
        seletor->reject();
        apoio::aguardar(std::move(busca));
        EXPECT_EQ(seletor->escolhido(), nullptr) << servidores;
        EXPECT_EQ(seletor->result(), QDialog::Rejected) << servidores;
        EXPECT_TRUE(marcadas(*seletor).isEmpty()) << servidores;
        EXPECT_TRUE(seletor->mensagem().isEmpty()) << servidores;
        // The one signal is the null from reject(); a search that closed the dialog again would
        // make it two.
        ASSERT_EQ(fechou.count(), 1) << servidores;
        EXPECT_EQ(fechou.first().first().value<const Preset*>(), nullptr) << servidores;
        // A closed picker starts no new search: no port hears from it again.
        const auto antes = caminhos;
        apoio::aguardar(seletor->buscar());
        EXPECT_EQ(caminhos, antes) << servidores;
    }
}
