// The rules of the team management screens: relative times and short dates, role labels,
// what a viewer may do to a member, the search, the invitation line, the mute choice, the
// cap typed in and the delete confirmation.

#include "equipe/gestao_equipe.h"

#include "core/texto/idioma.h"

#include <QDateTime>
#include <QSet>
#include <gtest/gtest.h>
#include <time.h>

using namespace Qt::StringLiterals;

namespace {

// Pins the pure functions of gestao_equipe with tables of inputs and expected texts, run in a
// fixed time zone and language so that the results don't depend on the machine. SetUp applies
// Portuguese and São Paulo time before each test, so a test may switch either one midway and leave
// it switched. The tests pass the current moment in as an argument instead of reading the clock.
// Most loops stream the input into the assertion, which tells which row of the table failed.
class RegrasDaGestao : public ::testing::Test {
protected:
    void SetUp() override {
        Idioma::aplicar(u"pt"_s);
        _antes = qgetenv("TZ");
        // TZ belongs to the whole process, so the previous value is kept first and put back in
        // TearDown. Without tzset the C library could go on using the zone it had already loaded.
        qputenv("TZ", "America/Sao_Paulo");
        tzset();
    }
    void TearDown() override {
        // qgetenv gives an empty array for a variable that is not set, so an empty value is
        // restored by removing TZ.
        if (_antes.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", _antes);
        tzset();
    }
    // Turns a wall-clock time into epoch seconds using the zone in force at the call. The same
    // arguments give another moment once TZ changes, so a test that switches zones must do so
    // before it calls this.
    static qint64 local(int ano, int mes, int dia, int h, int m) {
        return QDateTime(QDate(ano, mes, dia), QTime(h, m), Qt::LocalTime).toSecsSinceEpoch();
    }
    QByteArray _antes;
};

TEST_F(RegrasDaGestao, RelativeTimesAndShortDates) {
    const qint64 agora = local(2026, 3, 20, 15, 0);
    // The rows sit on both sides of each threshold. Units round down, so 23 h 59 min is still "há
    // 23 h". Days here are blocks of 24 hours, not calendar days: 47 hours before 15:00 on the
    // 20th is 16:00 on the 18th, yet it reads "ontem". From seven full days on, the short date
    // takes over. Zero and negative moments give an empty text.
    const struct {
        qint64 momento;
        QString texto;
    } casos[] = {
        {0, u""_s},
        {-3, u""_s},
        {agora - 30, u"agora"_s},
        {agora + 600, u"agora"_s}, // a moment in the future
        {agora - 60, u"há 1 min"_s},
        {agora - 59 * 60, u"há 59 min"_s},
        {agora - 3600, u"há 1 h"_s},
        {agora - (23 * 3600 + 59 * 60), u"há 23 h"_s},
        {agora - 25 * 3600, u"ontem"_s},
        {agora - 47 * 3600, u"ontem"_s},
        {agora - 48 * 3600, u"há 2 dias"_s},
        {agora - (6 * 86400 + 23 * 3600), u"há 6 dias"_s},
        {agora - 7 * 86400, u"13/03"_s},
        {local(2025, 12, 31, 23, 59), u"31/12"_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(gestao_equipe::textoDeHaQuanto(c.momento, agora), c.texto) << c.momento;
    EXPECT_EQ(gestao_equipe::dataCurta(0), QString());
    EXPECT_EQ(gestao_equipe::dataCurta(local(2026, 1, 5, 7, 3)), u"05/01 07:03"_s);
    EXPECT_EQ(gestao_equipe::dataCurta(local(2026, 11, 30, 23, 59)), u"30/11 23:59"_s);
    // The language is looked up at each call, so the same moment changes its wording at once.
    // Portuguese must come back before the role labels below are compared.
    Idioma::aplicar(u"en"_s);
    EXPECT_EQ(gestao_equipe::textoDeHaQuanto(agora - 25 * 3600, agora), u"yesterday"_s);
    Idioma::aplicar(u"pt"_s);
    // Role names match exactly, and whatever is not recognised, such as an empty text or "Dono"
    // with a capital, is labelled as a plain member. The first entry spells out std::pair because
    // the element type of the list is deduced from it; the bare braces then convert to that type.
    for (const auto& [papel, rotulo] : {std::pair{u"dono"_s, u"Dono"_s},
                                        {u"admin"_s, u"Admin"_s},
                                        {u"membro"_s, u"Membro"_s},
                                        {u""_s, u"Membro"_s},
                                        {u"Dono"_s, u"Membro"_s}})
        EXPECT_EQ(gestao_equipe::rotuloDoPapelDaEquipe(papel), rotulo) << papel.toStdString();
}

// Reduces the actions to their identifiers and keeps their order, so comparing with a QStringList
// also checks the order of the menu.
QStringList valores(const QList<gestao_equipe::AcaoDoMembro>& acoes) {
    QStringList r;
    for (const auto& a : acoes)
        r << a.valor;
    return r;
}

TEST_F(RegrasDaGestao, WhatAViewerMayDoToEachMember) {
    const Json dono{{"user_id", "u1"}, {"nome", "Ana"}, {"email", "ana@x.com"}, {"papel", "dono"}};
    const Json admin{{"user_id", "u2"}, {"nome", "Bruno"}, {"email", "bruno@x.com"}, {"papel", "admin"}};
    // The e-mail holds only spaces, which must count as having none: "copiar-email" is absent from
    // the expected lists for this member.
    const Json membro{{"user_id", "u3"}, {"nome", "Carla"}, {"email", "  "}, {"papel", "membro"}};
    const Json nenhum = Json::array();
    const Json bloqueiaCarla = Json::array({"u3"});
    // Rights depend on both roles. An admin may remove a plain member but not the owner or another
    // admin. The owner also gets the transfer and a role switch, whose value is the role to be
    // given: "membro" on an admin, "admin" on a member. A blocked target swaps "bloquear" for
    // "desbloquear". On one's own row only the copying entries remain, whatever the role.
    const struct {
        const char* nome;
        Json alvo;
        QString viewer;
        Json bloqueados;
        bool proprio;
        QStringList esperado;
    } casos[] = {
        {"an admin on the owner",
         dono,
         u"admin"_s,
         nenhum,
         false,
         {u"copiar-nome"_s, u"copiar-email"_s, u"direta"_s, u"bloquear"_s}},
        {"an admin on another admin",
         admin,
         u"admin"_s,
         nenhum,
         false,
         {u"copiar-nome"_s, u"copiar-email"_s, u"direta"_s, u"bloquear"_s}},
        {"an admin on a member (blank e-mail)",
         membro,
         u"admin"_s,
         nenhum,
         false,
         {u"copiar-nome"_s, u"direta"_s, u"bloquear"_s, u"remover"_s}},
        {"the owner on an admin",
         admin,
         u"dono"_s,
         nenhum,
         false,
         {u"copiar-nome"_s, u"copiar-email"_s, u"direta"_s, u"membro"_s, u"transferir"_s, u"bloquear"_s,
          u"remover"_s}},
        {"the owner on a blocked member",
         membro,
         u"dono"_s,
         bloqueiaCarla,
         false,
         {u"copiar-nome"_s, u"direta"_s, u"admin"_s, u"transferir"_s, u"desbloquear"_s, u"remover"_s}},
        {"a member on the owner",
         dono,
         u"membro"_s,
         nenhum,
         false,
         {u"copiar-nome"_s, u"copiar-email"_s, u"direta"_s, u"bloquear"_s}},
        {"an unknown role has no rights",
         membro,
         u"Dono"_s,
         nenhum,
         false,
         {u"copiar-nome"_s, u"direta"_s, u"bloquear"_s}},
        {"one's own row, even as owner",
         dono,
         u"dono"_s,
         nenhum,
         true,
         {u"copiar-nome"_s, u"copiar-email"_s}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(valores(gestao_equipe::acoesDe(c.alvo, c.viewer, c.bloqueados, c.proprio)), c.esperado)
            << c.nome;
    // The dangerous entries and the identifiers tests and screens address.
    for (const auto& a : gestao_equipe::acoesDe(admin, u"dono"_s, nenhum, false)) {
        // Checks both directions: the two entries listed must be marked as dangerous and the
        // others of this menu must not.
        EXPECT_EQ(a.perigo, a.valor == u"bloquear" || a.valor == u"remover") << a.valor.toStdString();
        // These conditions pass silently if the entry is missing; its presence is pinned by the
        // row "the owner on an admin" in the table above.
        if (a.valor == u"remover") EXPECT_EQ(a.chave, u"membro-menu-remover"_s);
        if (a.valor == u"membro") EXPECT_EQ(a.rotulo, u"Tirar admin"_s);
    }
    // A numeric id has to match its text form in the blocked list, so 7 equals "7".
    EXPECT_TRUE(gestao_equipe::bloqueado(Json{{"user_id", 7}}, Json::array({"7"})));
}

TEST_F(RegrasDaGestao, SearchInvitationLineMuteCapAndDeleteConfirmation) {
    const Json mariana{{"nome", "Mariana"}, {"email", "m@x.com"}};
    const Json porEmail{{"nome", "Zé"}, {"email", "joana@x.com"}};
    const Json outro{{"nome", "Pedro"}};
    for (const QString& busca : {u"ANA "_s, u"  ana"_s})
        EXPECT_TRUE(gestao_equipe::passaNaBusca(mariana, busca) &&
                    gestao_equipe::passaNaBusca(porEmail, busca) &&
                    !gestao_equipe::passaNaBusca(outro, busca));
    EXPECT_TRUE(gestao_equipe::passaNaBusca(outro, u"   "_s));

    const qint64 agora = local(2026, 3, 20, 15, 0);
    const qint64 expira = local(2026, 3, 23, 9, 5);
    // A max_usos of zero or below means no cap, so only the count is shown, with its singular and
    // plural. A fractional count is cut, not rounded: 3.7 gives 3. A missing role reads as
    // "Membro". An e-mail invitation leaves out its uses and shows the sending time only when
    // there is one: 7200 s before gives "há 2 h".
    const struct {
        Json convite;
        QString linha;
    } convites[] = {
        {Json{{"tipo", "link"}, {"papel", "membro"}, {"usos", 1}, {"max_usos", 0}, {"expira_em", expira}},
         u"Membro · vale até 23/03 09:05 · usado 1 vez"_s},
        {Json{{"tipo", "link"}, {"papel", "admin"}, {"usos", 3.7}, {"max_usos", -2}, {"expira_em", expira}},
         u"Admin · vale até 23/03 09:05 · usado 3 vezes"_s},
        {Json{
             {"tipo", "link"}, {"usos", 2}, {"max_usos", 5}, {"expira_em", expira}, {"convidado_por", "Ana"}},
         u"Membro · vale até 23/03 09:05 · usado 2 de 5 · por Ana"_s},
        {Json{{"tipo", "email"}, {"papel", "membro"}, {"expira_em", expira}, {"enviado_em", agora - 7200}},
         u"Membro · vale até 23/03 09:05 · enviado há 2 h"_s},
        {Json{{"tipo", "email"}, {"expira_em", expira}, {"usos", 4}}, u"Membro · vale até 23/03 09:05"_s},
    };
    for (const auto& c : convites)
        EXPECT_EQ(gestao_equipe::linhaDoConvite(c.convite, agora), c.linha)
            << json::texto(c.convite).toStdString();

    // The choice is 0 for not muted, -1 for no end, and otherwise 8 or 168 hours. Eight hours are
    // 28,800 s, and that limit is inclusive: one second more already selects 168. Only a boolean
    // true counts as muted, so the text "true" gives 0, and a false flag wins over an end of -1.
    // Muted with no end given falls to 8.
    const struct {
        Json detalhe;
        int escolha;
    } silencios[] = {
        {Json{{"silenciada", false}, {"silenciada_ate", -1}}, 0},
        {Json::object(), 0},
        {Json{{"silenciada", "true"}}, 0},
        {Json{{"silenciada", true}, {"silenciada_ate", -1}}, -1},
        {Json{{"silenciada", true}, {"silenciada_ate", agora + 28'800}}, 8},
        {Json{{"silenciada", true}, {"silenciada_ate", agora + 28'801}}, 168},
        {Json{{"silenciada", true}}, 8},
    };
    for (const auto& s : silencios)
        EXPECT_EQ(gestao_equipe::escolhaDoSilencio(s.detalhe, agora), s.escolha)
            << json::texto(s.detalhe).toStdString();

    // Text that is not a whole number gives 0, the same result as a typed zero, so callers can't
    // tell the two apart. The first pair writes qint64(0) to fix the type that the plain integers
    // below convert to.
    for (const auto& [texto, teto] : {std::pair{u"abc"_s, qint64(0)},
                                      {u""_s, 0},
                                      {u"   "_s, 0},
                                      {u" 5000 "_s, 5000},
                                      {u"12.5"_s, 0},
                                      {u"0"_s, 0}})
        EXPECT_EQ(gestao_equipe::tetoDigitado(texto), teto) << texto.toStdString();

    // Outer spaces are dropped on both sides, but case and length must agree.
    const struct {
        QString digitado, nome;
        bool pode;
    } apagar[] = {
        {u"Aurora"_s, u"Aurora"_s, true},  {u"  Aurora "_s, u"Aurora  "_s, true},
        {u"aurora"_s, u"Aurora"_s, false}, {u"Auror"_s, u"Aurora"_s, false},
        {u""_s, u"Aurora"_s, false},
    };
    for (const auto& a : apagar)
        EXPECT_EQ(gestao_equipe::nomeConfirmaApagar(a.digitado, a.nome), a.pode) << a.digitado.toStdString();

    // Elements that are not objects are skipped, so 3 and "b" drop out and two of the four remain.
    // A missing key gives an empty list.
    const Json detalhe{{"membros", Json::array({Json{{"user_id", "a"}}, 3, "b", Json{{"user_id", "c"}}})}};
    EXPECT_EQ(gestao_equipe::objetosDe(detalhe, "membros").size(), 2);
    EXPECT_TRUE(gestao_equipe::objetosDe(Json::object(), "membros").isEmpty());
}

TEST_F(RegrasDaGestao, ShortNumbersOfTheUsageTab) {
    // The unit and the number of decimals are chosen from the raw value, before rounding. That is
    // why 9999 keeps one decimal and becomes "10.0 mil" while 10000 gives "10 mil", and why 999600
    // becomes "1000 mil" instead of moving up to "mi". Values below 1000, negatives included, are
    // written as they are.
    const struct {
        qint64 n;
        const char16_t* texto;
    } casos[] = {{-5, u"-5"},          {0, u"0"},
                 {999, u"999"},        {1000, u"1.0 mil"},
                 {4560, u"4.6 mil"},   {9999, u"10.0 mil"},
                 {10000, u"10 mil"},   {12345, u"12 mil"},
                 {999499, u"999 mil"}, {999600, u"1000 mil"},
                 {1000000, u"1.0 mi"}, {2400000, u"2.4 mi"}};
    for (const auto& c : casos)
        EXPECT_EQ(gestao_equipe::numeroCurto(c.n), QString::fromUtf16(c.texto)) << c.n;
    // A point whatever the language.
    Idioma::aplicar(u"es"_s);
    EXPECT_EQ(gestao_equipe::numeroCurto(4560), u"4.6 mil"_s);
}

TEST_F(RegrasDaGestao, TheAuditLogTablesByExactKey) {
    // An action that is not in the tables still gets a usable row: the group "ajustes", its own
    // key as the label and the colour 0xFF0D9488. That colour alone does not mark an unknown
    // action, since "pessoas_conversa" has it too. Colours are 0xAARRGGBB, so the leading FF makes
    // them opaque.
    const struct {
        const char16_t* acao;
        const char16_t* grupo;
        const char16_t* rotulo;
        QRgb cor;
    } casos[] = {
        {u"criou", u"ajustes", u"criou a equipe", 0xFF2563EB},
        {u"entrou", u"pessoas", u"entrou", 0xFF16A34A},
        {u"removeu", u"pessoas", u"removeu", 0xFFDC2626},
        {u"cancelou_convite", u"pessoas", u"cancelou um convite", 0xFF64748B},
        {u"desarquivou_canal", u"conversas", u"desarquivou o canal", 0xFF64748B},
        {u"pessoas_conversa", u"conversas", u"mudou quem está numa conversa:", 0xFF0D9488},
        {u"denunciou", u"moderacao", u"denunciou uma mensagem de", 0xFFEA580C},
        {u"apagou_mensagem", u"moderacao", u"apagou uma mensagem de", 0xFFDC2626},
        {u"equipe_paga", u"ajustes", u"mudou \"a equipe paga\":", 0xFFCA8A04},
        {u"xyz", u"ajustes", u"xyz", 0xFF0D9488},
        {u"Entrou", u"ajustes", u"Entrou", 0xFF0D9488}, // case counts
        {u"", u"ajustes", u"", 0xFF0D9488},
    };
    for (const auto& c : casos) {
        const QString acao = QString::fromUtf16(c.acao);
        EXPECT_EQ(gestao_equipe::grupoDaAcao(acao), QString::fromUtf16(c.grupo)) << acao.toStdString();
        EXPECT_EQ(gestao_equipe::rotuloDaAcaoDaEquipe(acao), QString::fromUtf16(c.rotulo))
            << acao.toStdString();
        EXPECT_EQ(gestao_equipe::iconeDaAcao(acao).cor, c.cor) << acao.toStdString();
    }
    EXPECT_EQ(gestao_equipe::iconeDaAcao(u"xyz"_s).icone, gestao_equipe::iconeDaAcao(u"renomeou"_s).icone);
    // How the detail is read depends on the action. For "entrou", known values are translated and
    // others, like "qr", pass through. For "equipe_paga", anything but the exact "ligada" reads as
    // off, even an empty text. The JSON of "mudou_permissoes" is hidden, and the new name of
    // "renomeou" is shown as it is.
    const struct {
        const char16_t* acao;
        const char16_t* detalhe;
        const char16_t* texto;
    } detalhes[] = {
        {u"entrou", u"email", u"pelo convite por e-mail"},
        {u"entrou", u"link", u"pelo link"},
        {u"entrou", u"qr", u"qr"},
        {u"equipe_paga", u"ligada", u"ligada"},
        {u"equipe_paga", u"Ligada", u"desligada"},
        {u"equipe_paga", u"", u"desligada"},
        {u"mudou_permissoes", u"{\"cria_canal\":\"todos\"}", u""},
        {u"renomeou", u"Loja Norte", u"Loja Norte"},
    };
    for (const auto& d : detalhes)
        EXPECT_EQ(gestao_equipe::detalheDoRegistro(QString::fromUtf16(d.acao), QString::fromUtf16(d.detalhe)),
                  QString::fromUtf16(d.texto))
            << QString::fromUtf16(d.acao).toStdString();
}

TEST_F(RegrasDaGestao, DayLabelsAndTheThirtyDaysFollowTheCalendarAcrossAClockChange) {
    const qint64 agora = local(2026, 3, 20, 15, 0);
    // Here, unlike in textoDeHaQuanto, the calendar date decides. Midnight at the start of the
    // 19th is 39 hours before agora and still "Ontem", while one minute earlier belongs to the
    // 18th and gets a full date.
    const struct {
        qint64 momento;
        const char16_t* dia;
    } casos[] = {
        {local(2026, 3, 20, 0, 0), u"Hoje"},       {local(2026, 3, 19, 23, 59), u"Ontem"},
        {local(2026, 3, 19, 0, 0), u"Ontem"},      {local(2026, 3, 18, 23, 59), u"18/03/2026"},
        {local(2025, 1, 2, 10, 0), u"02/01/2025"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(gestao_equipe::diaDoRegistro(c.momento, agora), QString::fromUtf16(c.dia)) << c.momento;
    // Zero is treated as a real moment here, not as empty. The expected date is worked out in
    // local time because São Paulo, behind UTC, is still on 31/12/1969 at that instant.
    EXPECT_EQ(gestao_equipe::diaDoRegistro(0, agora),
              QDateTime::fromSecsSinceEpoch(0).toLocalTime().date().toString(u"dd/MM/yyyy"_s));

    // A day of 23 hours: 86,400 s before half past midnight lands two calendar days back.
    qputenv("TZ", "America/New_York");
    tzset();
    // Clocks in New York went forward on 8 March 2026. Taking 86,400 s from this moment gives
    // 23:30 on the 7th, so code that subtracts seconds would miss the 8th. The next two checks
    // need the 8th as yesterday and the 7th as a date.
    const qint64 depoisDaMudanca = local(2026, 3, 9, 0, 30);
    EXPECT_EQ(gestao_equipe::diaDoRegistro(local(2026, 3, 8, 12, 0), depoisDaMudanca), u"Ontem"_s);
    EXPECT_EQ(gestao_equipe::diaDoRegistro(local(2026, 3, 7, 23, 0), depoisDaMudanca), u"07/03/2026"_s);
    const QStringList dias = gestao_equipe::ultimosTrintaDias(depoisDaMudanca);
    // An assertion that stops the test, because the indexing below would run past the end of a
    // shorter list.
    ASSERT_EQ(dias.size(), 30);
    // The list runs from oldest to newest and includes today, so it starts 29 days before 9 March.
    // The check at index 28 proves that the short day is present, and the set at the end proves
    // that no day is repeated.
    EXPECT_EQ(dias.first(), u"2026-02-08"_s);
    EXPECT_EQ(dias[28], u"2026-03-08"_s);
    EXPECT_EQ(dias.last(), u"2026-03-09"_s);
    EXPECT_EQ(QSet<QString>(dias.begin(), dias.end()).size(), 30);
}

TEST_F(RegrasDaGestao, WhoIsOnlineCountsEachPersonOnceAndNeverTheViewerOrTheAI) {
    using gestao_equipe::SalaParaPresenca;
    const auto pessoa = [](const char* id, bool online) { return Json{{"id", id}, {"online", online}}; };
    const QString eq = u"e1"_s;
    // Each room holds its team id, its list of people and a single person, null when there is
    // none. Bruno is online in two rooms but counts once; Carla is offline, Edu is in another
    // team, and "eu" and "ia" are left out, which leaves three.
    const QList<SalaParaPresenca> salas{
        {eq, Json::array({pessoa("ana", true), pessoa("bruno", true), pessoa("eu", true)}), Json()},
        {eq, Json::array({pessoa("bruno", true), pessoa("carla", false)}), pessoa("ia", true)},
        {eq, Json::array(), pessoa("dani", true)},
        {u"outra"_s, Json::array({pessoa("edu", true)}), Json()},
    };
    EXPECT_EQ(gestao_equipe::onlineDaEquipe(eq, 0, 5, u"eu"_s, salas), 3); // ana, bruno, dani
    // These rooms hold nobody who counts, so the results below come from the numbers passed in.
    // The viewer is taken off, so 3 gives 2, but the result stays between zero and the member
    // count: 0 and -4 give 0, and 9 of 5 gives 5.
    const QList<SalaParaPresenca> ninguem{{eq, Json::array({pessoa("eu", true)}), pessoa("ia", true)}};
    const struct {
        qint64 online, membros;
        int esperado;
    } casos[] = {{3, 5, 2}, {0, 5, 0}, {1, 5, 0}, {9, 5, 5}, {-4, 5, 0}};
    for (const auto& c : casos)
        EXPECT_EQ(gestao_equipe::onlineDaEquipe(eq, c.online, c.membros, u"eu"_s, ninguem), c.esperado)
            << c.online << "/" << c.membros;
}

TEST_F(RegrasDaGestao, AnInvitationTokenIsTakenOutOfAPastedLink) {
    const QString token = u"Ab_9-cdEfGhIjKlMnOp"_s;
    // The token is the last part of the path, without outer spaces and without a query after "?".
    // When that part does not look like a token, because it holds "&" or is as short as "curto",
    // the pasted text comes back whole instead of a piece of it. The result is therefore not proof
    // that a token was found.
    const struct {
        QString colado;
        QString token;
    } casos[] = {
        {u"  "_s + token + u"\n"_s, token},
        {u"https://lumora.example/equipe/convite/"_s + token, token},
        {u"https://lumora.example/equipe/convite/"_s + token + u"?de=email"_s, token},
        {u"https://lumora.example/equipe/convite/"_s + token + u"&papel=admin"_s,
         u"https://lumora.example/equipe/convite/"_s + token + u"&papel=admin"_s},
        {u"abc&papel=admin"_s, u"abc&papel=admin"_s},
        {u"https://lumora.example/equipe/convite/curto"_s, u"https://lumora.example/equipe/convite/curto"_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(gestao_equipe::tokenDoConvite(c.colado), c.token) << c.colado.toStdString();
}

} // namespace
