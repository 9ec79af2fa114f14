// The customer-service item editor on its own: what a form hands back for each kind (only the
// keys the person filled for a new record, the whole record for an existing one, the
// configuration with its gaps filled), the limits of its number and time fields, the rules of a
// macro's actions, and the fields it rebuilds (colours, attachments, intervals, team members).

#include "ui/mensagens/atendimento_editor.h"

#include "core/base/relogio.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The sample configuration has gaps on purpose. "equipes" is null, and there are no hours, service
// levels, daily limit or survey channels, so a test can tell a filled gap from a value that was
// stored. The ids here (r1, e1, e2, a1, a2) are the ones the tests expect in results and in widget
// names such as "anexo-a2", so renaming one breaks those lookups.
Json retratoDeExemplo() {
    return json::ler(std::string_view(R"({
        "config": {"fuso": "America/Sao_Paulo", "equipes": null, "ajuda_url": "https://ajuda.exemplo"},
        "respostas": [{"id": "r1", "nome": "Boas-vindas", "atalho": "oi", "texto": "Olá"}],
        "etiquetas": [{"id": "e1", "nome": "VIP", "cor": "#dc2626"}, {"id": "e2", "nome": "Atraso", "cor": "#d97706"}],
        "anexos": [{"id": "a1", "nome": "tabela.pdf", "mime": "application/pdf"}, {"id": "a2", "nome": "mapa.png"}]})"));
}

// Bruno carries "name" where the others carry "nome", and the tests still expect his label to read
// "Bruno", so the editor has to accept either key. Caio's role, "ver", is the one that must be
// missing from the lists of assignees and team members.
QList<Json> pessoasDeExemplo() {
    return {Json{{"id", "u1"}, {"nome", "Ana"}, {"papel", "dono"}},
            Json{{"id", "u2"}, {"name", "Bruno"}, {"papel", "responder"}},
            Json{{"id", "u3"}, {"nome", "Caio"}, {"papel", "ver"}}};
}

// Holds one live editor per test. Tests drive it through its child widgets, found by object name,
// and read the outcome from `dados()` and from the return of `salvar()`.
class EditorDoAtendimento : public ::testing::Test {
protected:
    // The program's clock stands still: two teams may be added within one tick of it.
    void SetUp() override { relogio::RelogioManual::instalar(1'700'000'000'000); }
    // The clock, the notices and the theme are shared by the whole process, so each is put back
    // here. Otherwise the next test would start with this one's leftovers.
    void TearDown() override {
        relogio::RelogioManual::desinstalar();
        editor.reset();
        AvisoNoTopo::esconderAvisos();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // Without `registro` the form starts a new record, or shows the snapshot's configuration when
    // the kind is "config". Assigning `editor` destroys the previous one, so a reference returned
    // earlier, and any widget pointer found through it, is dead after the next call.
    EditorAtendimento& abrir(const QString& tipo, std::optional<Json> registro = std::nullopt,
                             Json retrato = retratoDeExemplo()) {
        editor = std::make_unique<EditorAtendimento>(tipo, u"pt"_s, RetratoAtendimento(retrato),
                                                     std::move(registro), pessoasDeExemplo());
        editor->resize(900, 900);
        editor->show();
        QApplication::processEvents();
        return *editor;
    }
    // Returns null when no child has both that name and that type, which the tests also use to
    // prove that a field is absent. Some clicks rebuild part of the form, so a widget is looked up
    // again after such a click instead of reusing the old pointer.
    template <class T = QWidget> T* achar(const QString& nome) { return editor->findChild<T*>(nome); }
    // The message shown under the field named `nome` (empty when it passed).
    QString erroDe(const QString& nome) {
        // This text matches neither an expected message nor the empty string, so a missing or
        // misspelt field fails the comparison instead of passing as "no error".
        if (!achar(nome)) return u"<sem campo>"_s;
        // Shown or about to be, once the rebuilt form is laid out.
        auto* erro = achar<QLabel>(nome + u"-erro"_s);
        return erro && !erro->isHidden() ? erro->text() : QString();
    }
    // The editor as it stands, light and dark (built again in each theme from what it holds).
    void capturar(const QString& nome) {
        const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
        // Pictures are written only when the variable names a folder; an ordinary run stops here.
        if (pasta.isEmpty()) return;
        QDir().mkpath(pasta);
        const QString tipo = editor->tipo();
        const Json dados = editor->dados();
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            // A separate editor is drawn, so the one under test keeps its widgets and state, and
            // the test can go on using it after the capture.
            EditorAtendimento copia(tipo, u"pt"_s, RetratoAtendimento(retratoDeExemplo()),
                                    tipo == u"config" ? std::nullopt : std::optional<Json>(dados), pessoasDeExemplo());
            copia.resize(900, 1400);
            copia.show();
            QApplication::processEvents();
            copia.grab().save(QDir(pasta).filePath(nome + (escuro ? u"_escuro.png"_s : u"_claro.png"_s)));
        }
        // The loop ends in the dark theme, and the rest of the test expects the light one.
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    std::unique_ptr<EditorAtendimento> editor;
};

TEST_F(EditorDoAtendimento, TheConfigurationOpensWithItsGapsFilledAndHandsBackOnlyWhatWasChanged) {
    EditorAtendimento& e = abrir(u"config"_s);
    EXPECT_FALSE(e.horarioLigado()) << "no business hours were set";
    // The 50 here, and the 60 and 1440 below, are only shown in the fields. The snapshot holds
    // none of them, and the save further down must not write them.
    EXPECT_EQ(achar<QLineEdit>(u"atendimento-editor-limite_diario"_s)->text(), u"50"_s);
    for (const QString& p : {u"baixa"_s, u"normal"_s, u"alta"_s, u"urgente"_s}) {
        EXPECT_EQ(achar<QLineEdit>(u"sla-"_s + p + u"-primeira"_s)->text(), u"60"_s) << p.toStdString();
        EXPECT_EQ(achar<QLineEdit>(u"sla-"_s + p + u"-resolucao"_s)->text(), u"1440"_s) << p.toStdString();
    }
    capturar(u"atendimento_editor_config"_s);
    ASSERT_TRUE(e.salvar());
    // Comparing compact text also pins the key order: keys that were present stay in place, with
    // the null "equipes" turned into [] where it stood, and the filled ones follow at the end.
    EXPECT_EQ(json::compacto(e.dados()),
              R"({"fuso":"America/Sao_Paulo","equipes":[],"ajuda_url":"https://ajuda.exemplo","horarios":{},)"
              R"("csat_canais":[]})")
        << "saved untouched, no limit and no service levels appear";

    // Business hours on: Monday 09:00 to 18:00 and no other day.
    achar<QAbstractButton>(u"atendimento-horario-comercial"_s)->click();
    EXPECT_TRUE(e.horarioLigado());
    // Intervals are stored as minutes since midnight under the day's number: 9 × 60 = 540 and 18 ×
    // 60 = 1080.
    EXPECT_EQ(json::compacto(e.dados()["horarios"]), R"({"0":[[540,1080]]})");
    EXPECT_EQ(achar<QLineEdit>(u"horario-0-0-inicio"_s)->text(), u"09:00"_s);
    EXPECT_FALSE(achar(u"horario-1-0-inicio"_s));
    // A day takes four intervals, not a fifth.
    auto* mais = achar<QToolButton>(u"horario-2-adicionar"_s);
    // Day 2 starts with no interval, because switching the hours on filled day 0 alone. The button
    // is looked up again after each click.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(mais->isEnabled()) << i;
        mais->click();
        mais = achar<QToolButton>(u"horario-2-adicionar"_s);
    }
    EXPECT_FALSE(mais->isEnabled());
    EXPECT_EQ(e.dados()["horarios"]["2"].size(), 4u);
    achar<QToolButton>(u"horario-2-3-remover"_s)->click();
    EXPECT_EQ(e.dados()["horarios"]["2"].size(), 3u);
    // One service-level field changed stores that priority's pair only, the other at its default.
    achar<QLineEdit>(u"sla-alta-primeira"_s)->setText(u"30"_s);
    achar<QLineEdit>(u"atendimento-editor-limite_diario"_s)->setText(u"80"_s);
    achar<QPushButton>(u"csat-site"_s)->click();
    ASSERT_TRUE(e.salvar());
    // The fields are in minutes and the stored pair is in seconds: 30 × 60 = 1800 for the first
    // reply, and the untouched 1440 × 60 = 86400 for the resolution.
    EXPECT_EQ(json::compacto(e.dados()["sla"]), R"({"alta":[1800,86400]})");
    EXPECT_EQ(e.dados()["limite_diario"], 80);
    EXPECT_EQ(json::compacto(e.dados()["csat_canais"]), R"(["site"])");
    // Off again empties the hours.
    achar<QAbstractButton>(u"atendimento-horario-comercial"_s)->click();
    EXPECT_EQ(json::compacto(e.dados()["horarios"]), "{}");
}

// Each case opens a fresh form and changes one field, so a refusal can come only from that field.
// The upper limits are tested on both sides: 10080 minutes is 7 days, 43200 is 30 days, and one
// more is refused. Times need two digits for the hour, so "9:00" fails where "09:00" would be
// read.
TEST_F(EditorDoAtendimento, NumberAndTimeFieldsAcceptOnlyTheirRanges) {
    struct Caso {
        QString campo;
        QString texto;
        QString erro; // empty: accepted
    };
    const QString obrigatorio = u"Preencha os campos obrigatórios."_s;
    const QString agendamento = u"Agendamento inválido."_s;
    const Caso casos[] = {
        {u"sla-normal-primeira"_s, u"10080"_s, {}},
        {u"sla-normal-primeira"_s, u"10081"_s, obrigatorio},
        {u"sla-normal-primeira"_s, u"0"_s, obrigatorio},
        {u"sla-normal-primeira"_s, u"dez"_s, obrigatorio},
        {u"sla-urgente-resolucao"_s, u"43200"_s, {}},
        {u"sla-urgente-resolucao"_s, u"43201"_s, obrigatorio},
        {u"atendimento-editor-limite_diario"_s, u"1"_s, {}},
        {u"atendimento-editor-limite_diario"_s, u"100"_s, {}},
        {u"atendimento-editor-limite_diario"_s, u"101"_s, obrigatorio},
        {u"horario-0-0-fim"_s, u"24:00"_s, {}},
        {u"horario-0-0-fim"_s, u"24:30"_s, agendamento},
        {u"horario-0-0-inicio"_s, u"23:59"_s, {}},
        {u"horario-0-0-inicio"_s, u"9:00"_s, agendamento},
        {u"horario-0-0-inicio"_s, u"12:60"_s, agendamento},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QString(c.campo + u" = "_s + c.texto).toStdString());
        EditorAtendimento& e = abrir(u"config"_s);
        // Turning the hours on gives day 0 its 09:00 to 18:00 interval, which the "horario-0-0-"
        // cases need in order to have a field to type in.
        achar<QAbstractButton>(u"atendimento-horario-comercial"_s)->click();
        // Stops the test before the next line would use a null pointer.
        ASSERT_TRUE(achar<QLineEdit>(c.campo));
        achar<QLineEdit>(c.campo)->setText(c.texto);
        EXPECT_EQ(e.salvar(), c.erro.isEmpty());
        EXPECT_EQ(erroDe(c.campo), c.erro);
    }
    // "24:00" is the end of the day.
    EditorAtendimento& e = abrir(u"config"_s);
    achar<QAbstractButton>(u"atendimento-horario-comercial"_s)->click();
    achar<QLineEdit>(u"horario-0-0-fim"_s)->setText(u"24:00"_s);
    ASSERT_TRUE(e.salvar());
    // 24 × 60 = 1440, one past the last minute of the day, which is 1439.
    EXPECT_EQ(json::compacto(e.dados()["horarios"]), R"({"0":[[540,1440]]})");
    // A text that does not parse keeps the last value that did.
    achar<QLineEdit>(u"horario-0-0-fim"_s)->setText(u"2x:00"_s);
    EXPECT_FALSE(e.salvar());
    EXPECT_EQ(json::compacto(e.dados()["horarios"]), R"({"0":[[540,1440]]})");
}

// The first part runs whole macros through `salvar()`; the second edits one macro step by step and
// reads `dados()` after each change, without saving.
TEST_F(EditorDoAtendimento, AMacroNeedsAnActionAndResolvesOnlyLast) {
    struct Caso {
        Json acoes;
        bool aceita;
    };
    const Caso casos[] = {
        {json::ler(std::string_view(R"([{"tipo":"resolver"}])")), true},
        {json::ler(std::string_view(R"([{"tipo":"etiquetar","etiqueta":"e1"},{"tipo":"resolver"}])")), true},
        {json::ler(std::string_view(R"([{"tipo":"resolver"},{"tipo":"etiquetar","etiqueta":"e1"}])")), false},
        {Json::array(), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.acoes.dump());
        // Notices are not tied to an editor. One left by a refused case could still be showing
        // when a later accepted case checks that there is none.
        AvisoNoTopo::esconderAvisos();
        EditorAtendimento& e = abrir(u"macros"_s, Json{{"id", "m1"}, {"nome", "Fechar"}, {"acoes", c.acoes}});
        EXPECT_EQ(e.salvar(), c.aceita);
        // A faulty action list is reported in a notice at the top, not under a field, so `erroDe`
        // is of no use here.
        EXPECT_EQ(AvisoNoTopo::avisosVisiveis().contains(u"Preencha os campos obrigatórios."_s), !c.aceita);
    }
    // Changing a kind drops the earlier choice; the add button stops at ten actions.
    EditorAtendimento& e =
        abrir(u"macros"_s, Json{{"nome", "Marcar"},
                                {"acoes", Json::array({Json{{"tipo", "etiquetar"}, {"etiqueta", "e2"}}})}});
    auto* tipo = achar<QComboBox>(u"acao-0-tipo"_s);
    ASSERT_TRUE(tipo);
    EXPECT_EQ(achar<QComboBox>(u"acao-0-valor"_s)->currentText(), u"Atraso"_s);
    tipo->setCurrentIndex(2);
    // `setCurrentIndex` does not emit `activated`, which Qt keeps for a choice made by the user,
    // so the test emits it by hand. In this list index 1 is "atribuir" and index 2 is "responder".
    Q_EMIT tipo->activated(2);
    EXPECT_EQ(json::compacto(e.dados()["acoes"]), R"([{"tipo":"responder"}])");
    auto* valor = achar<QComboBox>(u"acao-0-valor"_s);
    ASSERT_TRUE(valor);
    // With nothing chosen the box must stay empty. Showing the first reply would look like a
    // choice that the data does not hold.
    EXPECT_EQ(valor->currentIndex(), -1);
    EXPECT_FALSE(e.salvar()) << "a reply not chosen yet";
    valor->setCurrentIndex(0);
    Q_EMIT valor->activated(0);
    EXPECT_EQ(json::compacto(e.dados()["acoes"]), R"([{"tipo":"responder","resposta":"r1"}])");
    auto* mais = achar<QPushButton>(u"atendimento-adicionar-acao"_s);
    // Counting starts at 1 because the macro already has one action, so nine clicks bring it to
    // ten.
    for (int i = 1; i < EditorAtendimento::kMaisAcoes; ++i) {
        ASSERT_TRUE(mais->isEnabled()) << i;
        mais->click();
        mais = achar<QPushButton>(u"atendimento-adicionar-acao"_s);
    }
    EXPECT_EQ(e.dados()["acoes"].size(), 10u);
    EXPECT_FALSE(mais->isEnabled());
    // "Atribuir" offers only people who may do more than look.
    achar<QComboBox>(u"acao-1-tipo"_s)->setCurrentIndex(1);
    Q_EMIT achar<QComboBox>(u"acao-1-tipo"_s)->activated(1);
    auto* agentes = achar<QComboBox>(u"acao-1-valor"_s);
    // Ana and Bruno; Caio is left out.
    ASSERT_EQ(agentes->count(), 2);
    EXPECT_EQ(agentes->itemText(1), u"Bruno"_s);
    capturar(u"atendimento_editor_macro"_s);
    achar<QToolButton>(u"acao-0-remover"_s)->click();
    EXPECT_EQ(e.dados()["acoes"].size(), 9u);
    // The later actions move up: the one set to "atribuir" at index 1 is now at index 0, and its
    // widgets are numbered to match.
    EXPECT_EQ(e.dados()["acoes"][0]["tipo"], "atribuir");
}

TEST_F(EditorDoAtendimento, RecordsKeepWhatTheyHadAndRequireWhatTheKindNeeds) {
    // A new canned reply with a name and a shortcut and no text saves with only those keys.
    EditorAtendimento& r = abrir(u"respostas"_s);
    EXPECT_FALSE(r.salvar());
    EXPECT_EQ(erroDe(u"atendimento-editor-nome"_s), u"Preencha os campos obrigatórios."_s);
    achar<QLineEdit>(u"atendimento-editor-nome"_s)->setText(u"  Prazo "_s);
    achar<QLineEdit>(u"atendimento-editor-atalho"_s)->setText(u"prazo"_s);
    achar<QCheckBox>(u"anexo-a2"_s)->click();
    ASSERT_TRUE(r.salvar());
    // The spaces around the name are trimmed, and the untouched text adds no key.
    EXPECT_EQ(json::compacto(r.dados()), R"({"nome":"Prazo","atalho":"prazo","anexos":["a2"]})");
    EXPECT_TRUE(achar<QCheckBox>(u"anexo-a2"_s)->isChecked());
    achar<QCheckBox>(u"anexo-a2"_s)->click();
    // Clearing the last tick leaves an empty list instead of removing the key. The form also goes
    // on accepting edits after a save.
    EXPECT_EQ(json::compacto(r.dados()["anexos"]), "[]");

    // An existing one keeps every key it had, its id included.
    EditorAtendimento& existente =
        abrir(u"respostas"_s,
              Json{{"id", "r1"}, {"nome", "Oi"}, {"atalho", "oi"}, {"extra", 7}, {"anexos", {"a1"}}});
    EXPECT_TRUE(achar<QCheckBox>(u"anexo-a1"_s)->isChecked());
    achar<QPlainTextEdit>(u"atendimento-editor-texto"_s)->setPlainText(u"Olá, {nome}! "_s);
    ASSERT_TRUE(existente.salvar());
    // "extra" stands for a key that the form does not edit and must carry through. "texto" was not
    // in the record, so it goes at the end, with its trailing space trimmed.
    EXPECT_EQ(json::compacto(existente.dados()),
              R"({"id":"r1","nome":"Oi","atalho":"oi","extra":7,"anexos":["a1"],"texto":"Olá, {nome}!"})");

    // An article needs its text.
    EditorAtendimento& artigo = abrir(u"artigos"_s);
    achar<QLineEdit>(u"atendimento-editor-nome"_s)->setText(u"Trocas"_s);
    EXPECT_FALSE(artigo.salvar());
    EXPECT_EQ(erroDe(u"atendimento-editor-texto"_s), u"Preencha os campos obrigatórios."_s);
    achar<QPlainTextEdit>(u"atendimento-editor-texto"_s)->setPlainText(u"Em até 7 dias."_s);
    achar<QAbstractButton>(u"atendimento-editor-publicado"_s)->click();
    ASSERT_TRUE(artigo.salvar());
    // The switch adds "publicado" once it is clicked.
    EXPECT_EQ(json::compacto(artigo.dados()),
              R"({"nome":"Trocas","texto":"Em até 7 dias.","publicado":true})");

    // A label whose colour field was cleared after a chip cannot be saved; a chip refills it.
    EditorAtendimento& etiqueta = abrir(u"etiquetas"_s);
    achar<QLineEdit>(u"atendimento-editor-nome"_s)->setText(u"Urgente"_s);
    achar<QPushButton>(u"cor-#9333ea"_s)->click();
    EXPECT_EQ(achar<QLineEdit>(u"atendimento-editor-nome"_s)->text(), u"Urgente"_s)
        << "the rebuild keeps the name";
    EXPECT_EQ(achar<QLineEdit>(u"atendimento-editor-cor"_s)->text(), u"#9333ea"_s);
    achar<QLineEdit>(u"atendimento-editor-cor"_s)->clear();
    EXPECT_FALSE(etiqueta.salvar());
    achar<QPushButton>(u"cor-#0891b2"_s)->click();
    EXPECT_EQ(achar<QLineEdit>(u"atendimento-editor-cor"_s)->text(), u"#0891b2"_s);
    ASSERT_TRUE(etiqueta.salvar());
    // Picking a second colour replaces the first, so a single "cor" is saved.
    EXPECT_EQ(json::compacto(etiqueta.dados()), R"({"nome":"Urgente","cor":"#0891b2"})");
}

TEST_F(EditorDoAtendimento, TeamMembersJoinWithCapacityTenAndTeamsGetIdsOfTheirOwn) {
    EditorAtendimento& e = abrir(u"config"_s);
    auto* mais = achar<QPushButton>(u"atendimento-adicionar-equipe"_s);
    mais->click();
    // Both clicks happen at the same frozen instant, so an id built from the time alone would come
    // out twice.
    achar<QPushButton>(u"atendimento-adicionar-equipe"_s)->click();
    ASSERT_EQ(e.dados()["equipes"].size(), 2u);
    // The id is made at run time, so it is read back here to build the names of this team's
    // widgets.
    const QString id = json::qs(e.dados()["equipes"][0]["id"]);
    EXPECT_TRUE(id.startsWith(u'e'));
    EXPECT_NE(e.dados()["equipes"][0]["id"], e.dados()["equipes"][1]["id"]) << "two teams added at once";
    EXPECT_EQ(e.dados()["equipes"][0]["nome"], "Equipe");
    // The key appears with the first member. After that member is cleared it stays as an empty
    // list, as checked below.
    EXPECT_FALSE(e.dados()["equipes"][0].contains("membros"));
    // Viewers are not offered; a ticked person joins with capacity 10, and again after a clear.
    EXPECT_FALSE(achar(u"equipe-"_s + id + u"-pessoa-u3"_s));
    auto* bruno = achar<QCheckBox>(u"equipe-"_s + id + u"-pessoa-u2"_s);
    ASSERT_TRUE(bruno);
    EXPECT_EQ(bruno->text(), u"Bruno"_s);
    bruno->click();
    EXPECT_EQ(json::compacto(e.dados()["equipes"][0]["membros"]), R"([{"id":"u2","capacidade":10}])");
    achar<QLineEdit>(u"equipe-"_s + id + u"-capacidade-u2"_s)->setText(u"35"_s);
    // A valid capacity reaches `dados()` as it is typed, with no save in between.
    EXPECT_EQ(e.dados()["equipes"][0]["membros"][0]["capacidade"], 35);
    achar<QCheckBox>(u"equipe-"_s + id + u"-pessoa-u2"_s)->click();
    EXPECT_EQ(json::compacto(e.dados()["equipes"][0]["membros"]), "[]");
    achar<QCheckBox>(u"equipe-"_s + id + u"-pessoa-u2"_s)->click();
    // The 35 typed earlier is not remembered: clearing the tick dropped the whole entry, so the
    // person joins again with 10.
    EXPECT_EQ(json::compacto(e.dados()["equipes"][0]["membros"]), R"([{"id":"u2","capacidade":10}])");
    achar<QLineEdit>(u"equipe-"_s + id + u"-capacidade-u2"_s)->setText(u"101"_s);
    EXPECT_FALSE(e.salvar());
    // 100 is the highest capacity accepted. The 101 has to be replaced, or the save below would be
    // refused as well.
    achar<QLineEdit>(u"equipe-"_s + id + u"-capacidade-u2"_s)->setText(u"100"_s);
    // The name is kept as typed.
    achar<QLineEdit>(u"equipe-"_s + id + u"-nome"_s)->setText(u" Vendas "_s);
    ASSERT_TRUE(e.salvar());
    // A team's name keeps its outer spaces even after a save, unlike the name of a canned reply,
    // which is trimmed.
    EXPECT_EQ(e.dados()["equipes"][0]["nome"], " Vendas ");
    capturar(u"atendimento_editor_equipes"_s);
}

} // namespace
