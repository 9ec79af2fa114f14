/*
 * Checks how conversations become the rows of a list: group headers, each followed by its
 * conversations, or by nothing when collapsed. Grouping by date depends on the local calendar, so
 * a fixture fixes both the time zone and the clock, and the fixture must be active before any
 * local time is computed. Expected lists are compared as short texts, which puts order, counts and
 * the collapsed mark into one comparison. The last test covers the names of the enum values.
 */
#include "core/registros/models_lista.h"

#include "apoio/impressao.h"
#include "core/base/relogio.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace models;

namespace {

// Local time of the test's zone, as ms since the epoch.
qint64 local(int ano, int mes, int dia, int hora = 12, int minuto = 0) {
    // Uses the zone in force when called, so calls made before SetUp() would give other instants.
    return QDateTime(QDate(ano, mes, dia), QTime(hora, minuto)).toMSecsSinceEpoch();
}

// Tests that do not group by date pass small numbers such as 9 or 1 for the time.
Conversation conversa(const QString& id, qint64 updatedAt, const QString& projeto = {}, bool pinned = false) {
    Conversation c(id, id, QStringLiteral("p"), QStringLiteral("m"), updatedAt, updatedAt, {});
    c.projeto = projeto;
    c.pinned = pinned;
    return c;
}

// The rows as text: "#key(count)" for a header ("+" when collapsed), the id for a conversation.
QStringList emTexto(const QList<LinhaDaLista>& linhas) {
    QStringList t;
    for (const LinhaDaLista& l : linhas) {
        // A row is either a header or a conversation, so the else branch can take the other type
        // without checking.
        if (const auto* c = std::get_if<CabecalhoDeGrupo>(&l))
            t << QStringLiteral("#%1(%2)%3")
                     .arg(c->chave)
                     .arg(c->quantidade)
                     .arg(c->recolhido ? QStringLiteral("+") : QString());
        else
            t << std::get<LinhaDeConversa>(l).conversa.id;
    }
    return t;
}

// A fixed zone with a daylight-saving change, whatever the machine's.
class FusoDeBerlim : public ::testing::Test {
protected:
    // The order matters: the old zone is saved first, tzset() makes the C library take up the new
    // one, and only then is noon in Berlin turned into the clock's instant.
    void SetUp() override {
        _antes = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
        relogio::RelogioManual::instalar(local(2024, 3, 31, 12));
    }
    void TearDown() override {
        relogio::RelogioManual::desinstalar();
        // qgetenv() gives an empty array for an unset variable, so empty means "unset it again".
        // The variable must be back before tzset(), or later tests in the process would keep
        // Berlin time.
        if (_antes.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", _antes);
        tzset();
    }
    QByteArray _antes;
};

} // namespace

class ChaveDeData : public FusoDeBerlim {};

TEST_F(ChaveDeData, CalendarDaysDecideTheGroup) {
    // Noon on 31 March 2024, the day Berlin's clocks go forward.
    const QDateTime agora = QDateTime::fromMSecsSinceEpoch(local(2024, 3, 31, 12));
    struct Caso {
        qint64 ms;
        // The edges count whole days back from 31 March: 25 March is six days away and still
        // "semana", 24 March is seven and already "mes". 29 February lies in another month and
        // gets that month's key.
        const char* chave;
    } casos[] = {
        {local(2024, 3, 31, 23, 59), "hoje"},
        {local(2025, 1, 1), "hoje"}, // the future
        {local(2024, 3, 31, 0, 1), "hoje"},
        // 12.5 hours before, across the spring change: still yesterday.
        {local(2024, 3, 30, 23, 30), "ontem"},
        {local(2024, 3, 29, 0, 0), "semana"},
        {local(2024, 3, 25), "semana"},
        {local(2024, 3, 24), "mes"},
        {local(2024, 3, 1), "mes"},
        {local(2024, 2, 29), "m:2024-02"},
        {local(2023, 12, 31), "m:2023-12"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(chaveDeData(c.ms, agora), QString::fromLatin1(c.chave))
            << QDateTime::fromMSecsSinceEpoch(c.ms).toString().toStdString();
    // Seven days ago in the previous month gives that month.
    EXPECT_EQ(chaveDeData(local(2024, 2, 28), QDateTime::fromMSecsSinceEpoch(local(2024, 3, 6))),
              "m:2024-02");
}

class AgruparConversas : public FusoDeBerlim {};

TEST_F(AgruparConversas, WithoutGroupingTheOrderIsKept) {
    // The pinned conversation stays second and gets no header: without grouping, pinning moves
    // nothing here.
    const QList<Conversation> cs = {conversa("a", 1), conversa("b", 2, "", true)};
    EXPECT_EQ(emTexto(agruparConversas(cs, Agrupamento::nenhum, {}, {}, {})), (QStringList{"a", "b"}));
}

TEST_F(AgruparConversas, DateGroupsFollowTheFirstAppearanceOfTheirKeys) {
    const QList<Conversation> cs = {
        conversa("fixa-hoje", local(2024, 3, 31), "", true),
        conversa("hoje", local(2024, 3, 31, 9)),
        conversa("ontem", local(2024, 3, 30)),
        conversa("fixa-velha", local(2023, 1, 1), "", true), // after the others: its group comes late
        conversa("fev", local(2024, 2, 1)),
    };
    // No current time is passed, so the fixture's clock makes 31 March "hoje". Pinned
    // conversations leave their date groups: "fixa-velha" joins the first group and no group for
    // January 2023 appears.
    EXPECT_EQ(emTexto(agruparConversas(cs, Agrupamento::data, {}, {}, {})),
              (QStringList{"#fixadas(2)", "fixa-hoje", "fixa-velha", "#hoje(1)", "hoje", "#ontem(1)", "ontem",
                           "#m:2024-02(1)", "fev"}));
}

TEST_F(AgruparConversas, ProjectGroupsFollowTheOrderThenTheRestAndLastTheLooseOnes) {
    const QList<Conversation> cs = {
        conversa("solta", 9),   conversa("c1", 8, "c"),         conversa("a1", 7, "a"),
        conversa("b1", 6, "b"), conversa("fixa", 5, "a", true), conversa("a2", 4, "a"),
    };
    // "b" and "a" come in the given order, not in order of appearance. The listed project without
    // conversations still gets a header with 0, then "c", which no list names, and last the group
    // with no project, though "solta" came first. "fixa" belongs to "a" but is counted only among
    // the pinned, so "a" has 2.
    EXPECT_EQ(emTexto(agruparConversas(cs, Agrupamento::projeto, {"b", "a"}, {"pasta-vazia"}, {})),
              (QStringList{"#fixadas(1)", "fixa", "#p:b(1)", "b1", "#p:a(2)", "a1", "a2", "#p:pasta-vazia(0)",
                           "#p:c(1)", "c1", "#p:(1)", "solta"}));
}

TEST_F(AgruparConversas, CollapsedGroupsKeepTheirCountAndHideTheirRows) {
    const QList<Conversation> cs = {conversa("a1", 3, "a"), conversa("a2", 2, "a"), conversa("solta", 1)};
    // The list passes collapsed keys without "p:": a project by its name; the group
    // without project never collapses.
    EXPECT_EQ(emTexto(agruparConversas(cs, Agrupamento::projeto, {}, {}, {"a", ""})),
              (QStringList{"#p:a(2)+", "#p:(1)", "solta"}));
    // The full key with its prefix collapses the group as well.
    EXPECT_EQ(emTexto(agruparConversas(cs, Agrupamento::projeto, {}, {}, {"p:a"})),
              (QStringList{"#p:a(2)+", "#p:(1)", "solta"}));
    // Date keys carry no prefix, so "hoje" matches as it stands.
    EXPECT_EQ(
        emTexto(agruparConversas({conversa("h", local(2024, 3, 31))}, Agrupamento::data, {}, {}, {"hoje"})),
        QStringList{"#hoje(1)+"});
}

TEST(ValoresDosModelos, NamesAndTextForms) {
    EXPECT_EQ(agrupamentoDeTexto("data"), Agrupamento::data);
    EXPECT_EQ(agrupamentoDeTexto("projeto"), Agrupamento::projeto);
    // Names are matched by exact case; an unknown one means no grouping rather than an error.
    EXPECT_EQ(agrupamentoDeTexto("Data"), Agrupamento::nenhum);
    EXPECT_EQ(agrupamentoDeTexto(""), Agrupamento::nenhum);
    EXPECT_EQ(nomeDoAgrupamento(Agrupamento::projeto), "projeto");
    // textoDe() puts the type's name in front, nomeDe() gives the value's name alone.
    EXPECT_EQ(textoDe(EstadoTarefa::rodando), "EstadoTarefa.rodando");
    EXPECT_EQ(nomeDe(EstadoTarefa::parada), "parada");
    EXPECT_EQ(textoDe(TipoTarefa::agente), "TipoTarefa.agente");
    EXPECT_EQ(textoDe(Destino::ssh), "Destino.ssh");
}
