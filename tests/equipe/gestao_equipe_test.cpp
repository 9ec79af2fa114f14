// The rules of the team management screens: relative times and short dates, role labels,
// what a viewer may do to a member, the search, the invitation line, the mute choice, the
// cap typed in and the delete confirmation.

#include "equipe/gestao_equipe.h"

#include "core/texto/idioma.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <time.h>

using namespace Qt::StringLiterals;

namespace {

class RegrasDaGestao : public ::testing::Test {
protected:
    void SetUp() override {
        Idioma::aplicar(u"pt"_s);
        _antes = qgetenv("TZ");
        qputenv("TZ", "America/Sao_Paulo");
        tzset();
    }
    void TearDown() override {
        if (_antes.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", _antes);
        tzset();
    }
    static qint64 local(int ano, int mes, int dia, int h, int m) {
        return QDateTime(QDate(ano, mes, dia), QTime(h, m), Qt::LocalTime).toSecsSinceEpoch();
    }
    QByteArray _antes;
};

TEST_F(RegrasDaGestao, RelativeTimesAndShortDates) {
    const qint64 agora = local(2026, 3, 20, 15, 0);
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
    Idioma::aplicar(u"en"_s);
    EXPECT_EQ(gestao_equipe::textoDeHaQuanto(agora - 25 * 3600, agora), u"yesterday"_s);
    Idioma::aplicar(u"pt"_s);
    for (const auto& [papel, rotulo] : {std::pair{u"dono"_s, u"Dono"_s},
                                        {u"admin"_s, u"Admin"_s},
                                        {u"membro"_s, u"Membro"_s},
                                        {u""_s, u"Membro"_s},
                                        {u"Dono"_s, u"Membro"_s}})
        EXPECT_EQ(gestao_equipe::rotuloDoPapelDaEquipe(papel), rotulo) << papel.toStdString();
}

QStringList valores(const QList<gestao_equipe::AcaoDoMembro>& acoes) {
    QStringList r;
    for (const auto& a : acoes)
        r << a.valor;
    return r;
}

TEST_F(RegrasDaGestao, WhatAViewerMayDoToEachMember) {
    const Json dono{{"user_id", "u1"}, {"nome", "Ana"}, {"email", "ana@x.com"}, {"papel", "dono"}};
    const Json admin{{"user_id", "u2"}, {"nome", "Bruno"}, {"email", "bruno@x.com"}, {"papel", "admin"}};
    const Json membro{{"user_id", "u3"}, {"nome", "Carla"}, {"email", "  "}, {"papel", "membro"}};
    const Json nenhum = Json::array();
    const Json bloqueiaCarla = Json::array({"u3"});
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
        EXPECT_EQ(a.perigo, a.valor == u"bloquear" || a.valor == u"remover") << a.valor.toStdString();
        if (a.valor == u"remover") EXPECT_EQ(a.chave, u"membro-menu-remover"_s);
        if (a.valor == u"membro") EXPECT_EQ(a.rotulo, u"Tirar admin"_s);
    }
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

    for (const auto& [texto, teto] : {std::pair{u"abc"_s, qint64(0)},
                                      {u""_s, 0},
                                      {u"   "_s, 0},
                                      {u" 5000 "_s, 5000},
                                      {u"12.5"_s, 0},
                                      {u"0"_s, 0}})
        EXPECT_EQ(gestao_equipe::tetoDigitado(texto), teto) << texto.toStdString();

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

    const Json detalhe{{"membros", Json::array({Json{{"user_id", "a"}}, 3, "b", Json{{"user_id", "c"}}})}};
    EXPECT_EQ(gestao_equipe::objetosDe(detalhe, "membros").size(), 2);
    EXPECT_TRUE(gestao_equipe::objetosDe(Json::object(), "membros").isEmpty());
}

} // namespace
