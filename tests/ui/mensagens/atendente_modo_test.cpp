// The attendant mode editor: what it opens on for each target and configuration, the exact
// configuration "Salvar" hands back (key order, days ascending, no hours key when they are
// off, an empty agent when the AI does not act, the scope's hidden values kept), the label
// box's normalisation and the time picker's starting time.

#include "ui/mensagens/atendente_modo.h"

#include "apoio/tarefa.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The order matters to the tests: the editor is expected to preselect the first entry, "Ana IA",
// and combo index 1 must map to "ag2".
const QList<Json> kDoisAgentes{Json{{"id", "ag1"}, {"nome", "Ana IA"}},
                               Json{{"id", "ag2"}, {"nome", "Beto IA"}}};

// Each test opens an editor through abrir, drives it by finding child widgets by object name, and
// then reads configuracao() or listens for salvou. The widget names are therefore part of what is
// tested: renaming one in the editor breaks the lookups here.
class EditorDoModo : public ::testing::Test {
protected:
    void TearDown() override {
        // The editor goes first, so the theme is restored with no editor left to restyle.
        // Restoring it keeps a test that switched to dark from changing what the next one starts
        // with.
        editor.reset();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // May be called several times in one test. The new editor replaces the old one, which is
    // destroyed, so pointers obtained earlier through parte must not be used afterwards. Two
    // channels are offered by default because the channel chips appear only from two kinds up.
    void abrir(bool padrao, std::optional<Json> config, QList<Json> agentes = kDoisAgentes,
               QStringList canais = {u"whatsapp"_s, u"instagram"_s}) {
        editor = std::make_unique<EditorDeModo>(
            padrao, std::move(config), std::move(agentes),
            QList<EditorDeModo::ConversaOferecida>{{u"c1"_s, u"Clara"_s}, {u"c2"_s, u"Davi"_s}},
            std::move(canais));
        editor->resize(680, 720);
        editor->show();
    }
    // Gives null when no child has that name and type, which the tests also use to prove that a
    // control is not shown.
    template <class T> T* parte(const QString& nome) { return editor->findChild<T*>(nome); }
    // Looks for a QAbstractButton so that push buttons and radio buttons both match. A failed
    // ASSERT leaves only this helper, not the calling test.
    void clicar(const QString& nome) {
        auto* b = parte<QAbstractButton>(nome);
        ASSERT_TRUE(b) << nome.toStdString();
        b->click();
        // Lets queued work from the click run before the test looks at the widgets again.
        QCoreApplication::processEvents();
    }
    void enviarEtiqueta(const QString& texto) {
        auto* caixa = parte<QLineEdit>(u"modo-nova-etiqueta"_s);
        ASSERT_TRUE(caixa);
        caixa->setText(texto);
        // setText does not submit anything by itself; the Return key does.
        QTest::keyClick(caixa, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Writes a PNG only when LUMORA_CAPTURAS names a folder; in an ordinary run it does nothing.
    void capturar(const QString& nome) {
        const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
        if (pasta.isEmpty()) return;
        QDir().mkpath(pasta);
        editor->grab().save(QDir(pasta).filePath(nome + u".png"_s));
    }
    std::unique_ptr<EditorDeModo> editor;
};

TEST_F(EditorDoModo, AnInboxWithoutConfigurationSavesTheDefaultAtOnce) {
    abrir(false, std::nullopt);
    EXPECT_TRUE(parte<QRadioButton>(u"modo-padrao"_s)->isChecked());
    ASSERT_TRUE(parte<QPushButton>(u"modo-salvar"_s)->isEnabled());
    // The spy records only what is emitted after its creation, so it has to exist before the
    // click.
    QSignalSpy salvo(editor.get(), &EditorDeModo::salvou);
    clicar(u"modo-salvar"_s);
    ASSERT_EQ(salvo.size(), 1);
    // Comparing the whole compact text pins the key order and the presence of empty lists, which a
    // comparison by value could miss.
    EXPECT_EQ(
        json::compacto(salvo[0][0].value<Json>()),
        R"({"modo":"padrao","agente":"","escopo":{"conversas":"todas","lista":[],"so_novos":false,"etiquetas":[],"canais":[]}})");
}

TEST_F(EditorDoModo, TheDefaultOpensOffWithTheFirstAgentReadyForWhenTheAiActs) {
    abrir(true, std::nullopt);
    EXPECT_FALSE(parte<QRadioButton>(u"modo-padrao"_s)) << "the default has no default to follow";
    EXPECT_TRUE(parte<QRadioButton>(u"modo-desligado"_s)->isChecked());
    EXPECT_FALSE(parte<QComboBox>(u"modo-agente"_s));
    clicar(u"modo-automatico"_s);
    auto* agente = parte<QComboBox>(u"modo-agente"_s);
    ASSERT_TRUE(agente);
    EXPECT_EQ(agente->currentText(), u"Ana IA"_s);
    agente->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt reserves for a user's choice, so the test
    // emits it by hand.
    Q_EMIT agente->activated(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->configuracao()["agente"], "ag2");
    // Back to off: the agent goes out empty while the scope stays.
    enviarEtiqueta(u"vip"_s);
    clicar(u"modo-desligado"_s);
    const Json c = editor->configuracao();
    EXPECT_EQ(c["modo"], "desligado");
    EXPECT_EQ(c["agente"], "");
    EXPECT_EQ(c["escopo"]["etiquetas"], Json::array({"vip"}));
}

TEST_F(EditorDoModo, WithoutAgentsTheAiCannotBeSwitchedOn) {
    for (const QString& modo : {u"sugerir"_s, u"automatico"_s}) {
        SCOPED_TRACE(modo.toStdString());
        abrir(false, std::nullopt, {});
        clicar(u"modo-"_s + modo);
        auto* aviso = parte<QLabel>(u"modo-sem-agente"_s);
        ASSERT_TRUE(aviso);
        EXPECT_EQ(aviso->text(), u"Crie um agente antes: sem agente, a IA não responde ninguém."_s);
        EXPECT_FALSE(parte<QPushButton>(u"modo-salvar"_s)->isEnabled());
        int salvos = 0;
        QObject::connect(editor.get(), &EditorDeModo::salvou, [&] { ++salvos; });
        // click() on a disabled button does nothing, so the count must stay at zero.
        clicar(u"modo-salvar"_s);
        EXPECT_EQ(salvos, 0);
    }
}

TEST_F(EditorDoModo, LabelsAreTrimmedLowerCasedAndAddedOnce) {
    abrir(false, Json{{"modo", "automatico"}, {"agente", "ag1"}});
    // " VIP " becomes "vip", the second "vip" is a duplicate, the blanks trim to nothing and
    // "Atraso" becomes "atraso", leaving two labels. The box is emptied even when the text adds
    // none.
    for (const QString& t : {u" VIP "_s, u"vip"_s, u"   "_s, u"Atraso"_s}) {
        enviarEtiqueta(t);
        EXPECT_EQ(parte<QLineEdit>(u"modo-nova-etiqueta"_s)->text(), QString()) << t.toStdString();
    }
    EXPECT_EQ(editor->configuracao()["escopo"]["etiquetas"], Json::array({"vip", "atraso"}));
    // Clicking a label's own button removes it.
    clicar(u"modo-etiqueta-vip"_s);
    EXPECT_EQ(editor->configuracao()["escopo"]["etiquetas"], Json::array({"atraso"}));
}

TEST_F(EditorDoModo, OfficeDaysGoOutAscendingAndOnlyWhileTheHoursAreOn) {
    // The stored hours lack a start and an end, so 09:00 and 18:00 below are the editor's
    // defaults, and the time zone carries spaces that must be trimmed. With no days stored, each
    // click below adds one.
    abrir(true,
          Json{{"modo", "automatico"},
               {"agente", "ag1"},
               {"escopo",
                {{"horario", {{"ligado", true}, {"dias", Json::array()}, {"fuso", "  Asia/Tokyo "}}}}}});
    for (int dia : {4, 0, 2})
        clicar(u"modo-dia-"_s + QString::number(dia));
    Json c = editor->configuracao();
    EXPECT_EQ(json::compacto(c["escopo"]["horario"]),
              R"({"ligado":true,"dias":[0,2,4],"inicio":"09:00","fim":"18:00","fuso":"Asia/Tokyo"})");
    capturar(u"modo_editor_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    abrir(true, c);
    capturar(u"modo_editor_escuro"_s);
    // Switched off, the hours key is left out altogether.
    parte<QAbstractButton>(u"modo-horario"_s)->click();
    QCoreApplication::processEvents();
    c = editor->configuracao();
    // contains checks for the key itself; indexing a non-const Json would insert a missing key as
    // null.
    EXPECT_FALSE(c["escopo"].contains("horario")) << c.dump();
    EXPECT_FALSE(parte<QPushButton>(u"modo-dia-0"_s));
}

TEST_F(EditorDoModo, TheTimePickerStartsFromTheStoredText) {
    // Text without a colon or with an unreadable hour falls back to 09:00, so "7" does not give
    // 07:00. A readable hour survives bad minutes: "12:xx" gives 12:00.
    const QList<std::pair<QString, QTime>> casos{
        {u"ab:cd"_s, QTime(9, 0)},  {u"07:05"_s, QTime(7, 5)}, {u"7"_s, QTime(9, 0)},
        {u"12:xx"_s, QTime(12, 0)}, {QString(), QTime(9, 0)},  {u"23:59"_s, QTime(23, 59)},
    };
    for (const auto& [texto, hora] : casos)
        EXPECT_EQ(EditorDeModo::horaDe(texto), hora) << texto.toStdString();
    abrir(false, Json{{"modo", "sugerir"},
                      {"agente", "ag1"},
                      {"escopo", {{"horario", {{"ligado", true}, {"inicio", "ab:cd"}}}}}});
    // The button shows the stored text as it stands, although the picker would start at 09:00.
    EXPECT_EQ(parte<QPushButton>(u"modo-inicio"_s)->text(), u"das ab:cd"_s);
    editor->definirHora(true, QTime(7, 5));
    EXPECT_EQ(parte<QPushButton>(u"modo-inicio"_s)->text(), u"das 07:05"_s);
    EXPECT_EQ(editor->configuracao()["escopo"]["horario"]["inicio"], "07:05");
}

TEST_F(EditorDoModo, ChannelChipsNeedTwoKindsAndHiddenScopeValuesTravelOn) {
    const Json config{{"modo", "automatico"},
                      {"agente", "ag1"},
                      {"escopo", {{"conversas", "exceto"}, {"lista", {"c9"}}, {"canais", {"telegram"}}}}};
    // With one channel kind there are no chips, yet the stored "telegram" must survive, as must
    // the conversation choice that the default does not show.
    abrir(true, config, kDoisAgentes, {u"whatsapp"_s});
    EXPECT_FALSE(parte<QPushButton>(u"modo-canal-whatsapp"_s));
    EXPECT_FALSE(parte<QRadioButton>(u"modo-conversas-todas"_s)) << "the default has no conversation list";
    Json c = editor->configuracao();
    EXPECT_EQ(c["escopo"]["canais"], Json::array({"telegram"}));
    EXPECT_EQ(c["escopo"]["conversas"], "exceto");
    EXPECT_EQ(c["escopo"]["lista"], Json::array({"c9"}));
    abrir(true, config, kDoisAgentes, {u"whatsapp"_s, u"telegram"_s});
    ASSERT_TRUE(parte<QPushButton>(u"modo-canal-telegram"_s));
    EXPECT_TRUE(parte<QPushButton>(u"modo-canal-telegram"_s)->isChecked());
    clicar(u"modo-canal-whatsapp"_s);
    clicar(u"modo-canal-telegram"_s);
    EXPECT_EQ(editor->configuracao()["escopo"]["canais"], Json::array({"whatsapp"}));
    // An inbox picks its own conversations.
    abrir(false, Json{{"modo", "automatico"}, {"agente", "ag1"}});
    clicar(u"modo-conversas-escolhidas"_s);
    auto* lista = parte<QListWidget>(u"modo-lista"_s);
    ASSERT_TRUE(lista);
    // Row 1 is ticked before row 0, and the expected list follows the order of ticking, not of the
    // rows.
    lista->item(1)->setCheckState(Qt::Checked);
    lista->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(editor->configuracao()["escopo"]["lista"], Json::array({"c2", "c1"}));
}

TEST_F(EditorDoModo, ThePanelHandsBackTheSavedConfigurationOrNothing) {
    QWidget janela;
    janela.resize(900, 800);
    janela.show();
    for (const bool salvar : {true, false}) {
        SCOPED_TRACE(salvar);
        auto tarefa = EditorDeModo::abrir(&janela, false, std::nullopt, kDoisAgentes, {}, {});
        // The outer optional tells whether the task has finished, the inner one whether it
        // returned a configuration. Closing without saving ends as a set outer with an empty
        // inner.
        std::optional<std::optional<Json>> fim;
        // The coroutine reaches its captures through the lambda object, so the lambda is kept in a
        // named variable that outlives the wait.
        auto espera = [&]() -> QCoro::Task<> { fim = co_await std::move(tarefa); };
        auto t = espera();
        // The panel may not be open yet when the task starts, so the event loop is turned for up
        // to five seconds.
        ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(&janela) != nullptr; }, 5'000));
        largura::Painel* p = largura::painelAberto(&janela);
        if (salvar)
            p->findChild<QPushButton*>(u"modo-salvar"_s)->click();
        else
            p->fechar();
        ASSERT_TRUE(apoio::girarAte([&] { return fim.has_value(); }, 5'000));
        EXPECT_EQ(fim->has_value(), salvar);
        if (salvar) EXPECT_EQ((**fim)["modo"], "padrao");
    }
}

} // namespace
