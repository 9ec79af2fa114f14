/*
 * Tests the event side of the MCP code: JSON readers for preferences, event types, subscriptions
 * and scheduled reports, the grammar that turns a phrase into a schedule, chat orders built on
 * schedules, text folding, and the choice of time zone. The JSON readers signal bad input by
 * throwing, so those tests run them through a helper that returns the error text. The parsers
 * signal it with an empty optional, which the tables spell as nullopt. Many tests are tables of
 * input and expected result, with the input printed on failure so that the broken row can be
 * found.
 */
#include "core/mcp/mcp_eventos.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Runs f and returns the text of the std::exception it throws, or a null QString when it throws
// nothing. A reader that wrongly accepts its input therefore shows up as a mismatch with the
// expected message. Anything thrown that does not derive from std::exception passes through to
// gtest.
QString falhaDe(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// The readers share this one message for every rejected shape, and it is compared in full, prefix
// included. Rewording it in the readers breaks all the rejection checks here.
const QString kInvalido = u"FormatException: Eventos MCP: dados inválidos."_s;

// Flattens a parsed schedule into a tuple, so a table row can hold plain values and one EXPECT_EQ
// compares them all. The order is frequency, weekdays, day of month, hour, minute; the two
// integers at the end are easy to swap unnoticed.
std::optional<std::tuple<QString, QList<int>, std::optional<int>, int, int>> agenda(const QString& t) {
    const auto a = mcp_eventos::interpretarAgenda(t);
    if (!a) return std::nullopt;
    return std::tuple{a->freq, a->diasSemana, a->diaMes, a->hora, a->minuto};
}

} // namespace

TEST(EventosMcpLeitores, Preferences) {
    // An empty object is valid input and must equal the default-constructed value, so every key is
    // optional.
    EXPECT_EQ(PreferenciasDeEventos::fromJson(Json::object()), PreferenciasDeEventos{});
    // Mixes the accepted forms. The silence time is in seconds and may have a fraction: 1.5
    // becomes 1500 ms. A rest hour may be minutes since midnight or "HH:MM", so 540 and "09:00"
    // are the same moment, 9 * 60.
    const auto p = PreferenciasDeEventos::fromJson(Json{{"silenciado_ate", 1.5},
                                                        {"descanso_inicio", 540},
                                                        {"descanso_fim", "09:00"},
                                                        {"destinatarios", {{"a", true}, {"b", false}}},
                                                        {"tipos_desligados", Json::array({"x"})}});
    ASSERT_TRUE(p.silenciadoAte);
    EXPECT_EQ(p.silenciadoAte->toMSecsSinceEpoch(), 1500);
    EXPECT_EQ(p.descansoInicio, 540);
    EXPECT_EQ(p.descansoFim, 540);
    EXPECT_EQ(p.destinatarios, (QList<std::pair<QString, bool>>{{u"a"_s, true}, {u"b"_s, false}}));
    // Compared as text, so the order of the keys counts too. The rest hour given as 540 comes back
    // as "09:00": only the text form is written.
    EXPECT_EQ(
        json::compacto(p.toJson()),
        R"({"tipos_desligados":["x"],"silenciado_ate":1.5,"descanso_inicio":"09:00","descanso_fim":"09:00","destinatarios":{"a":true,"b":false}})");
    // Unset values are still written, the silence time as 0 and the rest hours as null, so no key
    // is left out of the output.
    EXPECT_EQ(
        json::compacto(PreferenciasDeEventos{}.toJson()),
        R"({"tipos_desligados":[],"silenciado_ate":0,"descanso_inicio":null,"descanso_fim":null,"destinatarios":{}})");
    // The 0 written for an unset silence time must read back as unset, not as the epoch.
    EXPECT_FALSE(PreferenciasDeEventos::fromJson(Json{{"silenciado_ate", 0}}).silenciadoAte);
    // Recipients may also come as a plain list of names; each one is then switched on.
    EXPECT_EQ(PreferenciasDeEventos::fromJson(Json{{"destinatarios", Json::array({"a", "b"})}}).destinatarios,
              (QList<std::pair<QString, bool>>{{u"a"_s, true}, {u"b"_s, true}}));

    // Values just outside the rules. 1440 is 24 * 60, one past the last minute of the day; "9:00"
    // lacks its leading zero; 540.0 is refused for being a floating-point number although it
    // equals 540. Blank names, non-boolean switches and a root that is no object fail as well.
    const QList<Json> invalidos = {
        Json{{"silenciado_ate", -1}},
        Json{{"silenciado_ate", 8'640'000'000'001LL}},
        Json{{"silenciado_ate", "1"}},
        Json{{"descanso_inicio", "24:00"}},
        Json{{"descanso_inicio", "9:00"}},
        Json{{"descanso_inicio", 1440}},
        Json{{"descanso_inicio", 540.0}},
        Json{{"destinatarios", {{" ", true}}}},
        Json{{"destinatarios", {{"a", "sim"}}}},
        Json{{"tipos_desligados", Json::array({""})}},
        Json::array(),
    };
    for (const Json& j : invalidos)
        EXPECT_EQ(falhaDe([&] { PreferenciasDeEventos::fromJson(j); }), kInvalido) << j.dump();
    // The largest silence time accepted, 8.64e12 seconds, which is 8.64e15 ms. The list above
    // holds the value one second higher, so the two together pin the limit.
    EXPECT_EQ(PreferenciasDeEventos::fromJson(Json{{"silenciado_ate", 8'640'000'000'000LL}})
                  .silenciadoAte->toMSecsSinceEpoch(),
              8'640'000'000'000'000LL);
}

TEST(EventosMcpLeitores, TypesSubscriptionsAndReports) {
    // An empty description is accepted, but the next check shows that leaving the key out is not.
    EXPECT_EQ(TipoDeEventoMcp::fromJson(
                  Json{{"id", "p"}, {"nome", "Pedido"}, {"descricao", ""}, {"severidade_padrao", "info"}})
                  .descricao,
              QString());
    EXPECT_EQ(falhaDe([] {
                  TipoDeEventoMcp::fromJson(Json{{"id", "p"}, {"nome", "P"}, {"severidade_padrao", "info"}});
              }),
              kInvalido);
    // The severity must be one of the known words; an unknown one is an error and does not fall
    // back to a default.
    EXPECT_EQ(falhaDe([] {
                  TipoDeEventoMcp::fromJson(
                      Json{{"id", "p"}, {"nome", "P"}, {"descricao", ""}, {"severidade_padrao", "x"}});
              }),
              kInvalido);
    const Json a = {
        {"id", "s1"}, {"conexao_slug", "loja"}, {"estado", "ativa"}, {"tipos", Json::array({"p"})}};
    EXPECT_EQ(json::compacto(AssinaturaDeEventos::fromJson(a).toJson()),
              R"({"id":"s1","conexao_slug":"loja","tipos":["p"],"estado":"ativa"})");
    // Each function spoils one field of a fresh copy of a valid subscription, so a rejection can
    // only come from that field. "pausada" is refused here, though a report accepts it as its
    // state.
    for (const auto& mudar : QList<std::function<void(Json&)>>{[](Json& j) { j["tipos"] = Json::array(); },
                                                               [](Json& j) { j["estado"] = "pausada"; },
                                                               [](Json& j) { j["id"] = " "; }}) {
        Json j = a;
        mudar(j);
        EXPECT_EQ(falhaDe([&] { AssinaturaDeEventos::fromJson(j); }), kInvalido) << j.dump();
    }

    // The keys are deliberately out of the order that toJson uses, and "motivo" is absent. The
    // output must restore the fixed order and write the absent reason as null.
    const Json r = {
        {"estado", "pausada"},
        {"id", "r1"},
        {"conexao_slug", "loja"},
        {"nome", "Vendas"},
        {"pedido", "o resumo"},
        {"agenda",
         {{"freq", "mensal"}, {"dias_semana", Json::array()}, {"dia_mes", 9}, {"hora", 8}, {"minuto", 0}}},
        {"fuso", "America/Sao_Paulo"}};
    const RelatorioProgramado lido = RelatorioProgramado::fromJson(r);
    // The state text becomes a flag on reading, and toJson turns the flag back into "pausada".
    EXPECT_TRUE(lido.pausado);
    EXPECT_EQ(
        json::compacto(lido.toJson()),
        R"({"id":"r1","conexao_slug":"loja","nome":"Vendas","pedido":"o resumo","agenda":{"freq":"mensal","dias_semana":[],"dia_mes":9,"hora":8,"minuto":0},"fuso":"America/Sao_Paulo","estado":"pausada","motivo":null})");
    // As with subscriptions, each change starts from a valid report. A day of 9.0 is no integer,
    // hour 24 is one past the last, and a reason may not be a number.
    for (const auto& mudar : QList<std::function<void(Json&)>>{[](Json& j) { j["agenda"]["dia_mes"] = 9.0; },
                                                               [](Json& j) {
                                                                   j["agenda"]["freq"] = "diaria";
                                                                   j["agenda"].erase("dias_semana");
                                                               },
                                                               [](Json& j) { j["agenda"]["hora"] = 24; },
                                                               [](Json& j) { j["motivo"] = 3; },
                                                               [](Json& j) { j["estado"] = "x"; }}) {
        Json j = r;
        mudar(j);
        EXPECT_EQ(falhaDe([&] { RelatorioProgramado::fromJson(j); }), kInvalido) << j.dump();
    }
}

TEST(EventosMcpAgenda, Grammar) {
    using A = std::tuple<QString, QList<int>, std::optional<int>, int, int>;
    // The frequency words are Portuguese whatever the language of the phrase: "every day" and 毎日
    // both give "diaria".
    const QString d = u"diaria"_s, s = u"semanal"_s, m = u"mensal"_s;
    struct Caso {
        QString texto;
        std::optional<A> esperado;
    };
    // Weekdays count from Monday as 0, so Friday is 4 and Sunday 6. On the 12-hour clock 12am
    // gives 0, 12pm gives 12 and 7pm gives 19, while 0am and 13pm are refused. Missing minutes
    // mean 0, but when given they need two digits: "9h30" is read and "9h5" is not. Accents and
    // fullwidth digits are folded first; a double space between words is not forgiven.
    const QList<Caso> casos = {
        {u"todo dia às 9h"_s, A{d, {}, std::nullopt, 9, 0}},
        {u"todos os dias 9:30"_s, A{d, {}, std::nullopt, 9, 30}},
        {u"every day at 7pm"_s, A{d, {}, std::nullopt, 19, 0}},
        {u"Todo Dia ÀS 9H"_s, A{d, {}, std::nullopt, 9, 0}},
        {u"every day at 12am"_s, A{d, {}, std::nullopt, 0, 0}},
        {u"every day at 12pm"_s, A{d, {}, std::nullopt, 12, 0}},
        {u"every day at 13pm"_s, std::nullopt},
        {u"every day at 0am"_s, std::nullopt},
        {u"todo dia 9"_s, A{d, {}, std::nullopt, 9, 0}},
        {u"todo dia 9:"_s, A{d, {}, std::nullopt, 9, 0}},
        {u"todo dia 9h5"_s, std::nullopt},
        {u"todo  dia 9h"_s, std::nullopt},
        {u"todo dia ９h"_s, A{d, {}, std::nullopt, 9, 0}},
        {u"todo día 9h"_s, A{d, {}, std::nullopt, 9, 0}},
        {u"toda segunda-feira às 8h"_s, A{s, {0}, std::nullopt, 8, 0}},
        {u"todo domingo 10h30"_s, A{s, {6}, std::nullopt, 10, 30}},
        {u"every friday at 6 pm"_s, A{s, {4}, std::nullopt, 18, 0}},
        {u"Terça-feira às 9h"_s, std::nullopt},
        {u"toda terça-feira às 9h"_s, A{s, {1}, std::nullopt, 9, 0}},
        {u"toda segundas 8h"_s, std::nullopt},
        {u"todo feriado 8h"_s, std::nullopt},
        {u"dia 5 de cada mês às 8h"_s, A{m, {}, 5, 8, 0}},
        {u"día 5 de cada mes a las 8h"_s, std::nullopt},
        {u"dia 0 de cada mes 8h"_s, std::nullopt},
        {u"dia 32 de cada mes 8h"_s, std::nullopt},
        {u"dia 31 de cada mes 25h"_s, std::nullopt},
        {u"毎日9時"_s, A{d, {}, std::nullopt, 9, 0}},
        {u"毎週月曜日 9時30分"_s, A{s, {0}, std::nullopt, 9, 30}},
        {u"毎週金曜 18時"_s, A{s, {4}, std::nullopt, 18, 0}},
        {u"毎月15日9時"_s, A{m, {}, 15, 9, 0}},
        {u"毎日24時"_s, std::nullopt},
        {u"毎日９時"_s, A{d, {}, std::nullopt, 9, 0}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(agenda(c.texto), c.esperado) << c.texto.toStdString();
}

TEST(EventosMcpAgenda, DescriptionsAndTimes) {
    // Hour 9 and minute 5 check that both parts are padded to two digits, giving 09:05. In the
    // next value, weekdays 0 and 2 are Monday and Wednesday.
    const AgendaDeRelatorio diaria{u"diaria"_s, {}, std::nullopt, 9, 5};
    const AgendaDeRelatorio semanal{u"semanal"_s, {0, 2}, std::nullopt, 18, 0};
    const AgendaDeRelatorio mensal{u"mensal"_s, {}, 15, 7, 30};
    EXPECT_EQ(diaria.descrever(u"pt"_s), u"Todo dia às 09:05"_s);
    EXPECT_EQ(diaria.descrever(u"ja"_s), u"毎日 09:05"_s);
    EXPECT_EQ(semanal.descrever(u"en"_s), u"Every Monday, Wednesday at 18:00"_s);
    EXPECT_EQ(semanal.descrever(u"es"_s), u"Cada lunes, miércoles a las 18:00"_s);
    EXPECT_EQ(semanal.descrever(u"pt"_s), u"Toda segunda, quarta às 18:00"_s);
    EXPECT_EQ(mensal.descrever(u"ja"_s), u"毎月15日 07:30"_s);
    EXPECT_EQ(mensal.descrever(u"es"_s), u"Día 15 de cada mes a las 07:30"_s);
    // 545 minutes are 9 * 60 + 5. An absent time stays absent instead of turning into midnight.
    EXPECT_EQ(mcp_eventos::horarioDeEventoMcp(545), u"09:05"_s);
    EXPECT_EQ(mcp_eventos::horarioDeEventoMcp(std::nullopt), std::nullopt);
}

TEST(EventosMcpAgenda, Orders) {
    using P = PedidoDeRelatorioNoChat;
    // Builds the expected result of a creation order. Its text field holds what the report should
    // contain; for pause, resume and remove the same field holds the report's name and the
    // schedule is empty.
    const auto criar = [](const char16_t* texto, AgendaDeRelatorio a) {
        return P{u"criar"_s, QString::fromUtf16(texto), a};
    };
    struct Caso {
        QString texto;
        std::optional<P> pedido;
    };
    const QList<Caso> casos = {
        {u"Pause o relatório Vendas Diárias"_s, P{u"pausar"_s, u"Vendas Diárias"_s, std::nullopt}},
        {u"cancel the report weekly"_s, P{u"remover"_s, u"weekly"_s, std::nullopt}},
        {u"resume report x"_s, P{u"retomar"_s, u"x"_s, std::nullopt}},
        {u"pausa o relatório?"_s, std::nullopt},
        {u"Programe um relatório todo dia às 9h com o resumo de vendas"_s,
         criar(u"o resumo de vendas", {u"diaria"_s, {}, std::nullopt, 9, 0})},
        {u"me manda todo dia às 9h com o resumo de vendas"_s,
         criar(u"o resumo de vendas", {u"diaria"_s, {}, std::nullopt, 9, 0})},
        {u"me manda todo dia às 9h"_s, std::nullopt},
        {u"send me every monday at 9am the sales summary"_s,
         criar(u"the sales summary", {u"semanal"_s, {0}, std::nullopt, 9, 0})},
        {u"me manda o resumo"_s, std::nullopt},
        {u"o que é um relatório"_s, std::nullopt},
        // The schedule part read with its accents, fullwidth digits and odd spaces folded.
        {u"Me Manda TODO DIA ÀS ９H com o resumo"_s,
         criar(u"o resumo", {u"diaria"_s, {}, std::nullopt, 9, 0})},
        {u"me manda todo dia às 9h com o resumo"_s, std::nullopt},
        {u"me manda todo dia às 9h30 with Ölsäure ﬁnal"_s,
         criar(u"Ölsäure ﬁnal", {u"diaria"_s, {}, std::nullopt, 9, 30})},
        // Every way a schedule can end: am/pm, a bare colon, 時 and 分.
        {u"me manda every day at 7pm with the sales"_s,
         criar(u"the sales", {u"diaria"_s, {}, std::nullopt, 19, 0})},
        {u"me manda todo dia 9: com x"_s, criar(u"x", {u"diaria"_s, {}, std::nullopt, 9, 0})},
        {u"me manda 毎日9時 com x"_s, criar(u"x", {u"diaria"_s, {}, std::nullopt, 9, 0})},
        {u"me manda 毎週月曜日 9時30分 com x y"_s, criar(u"x y", {u"semanal"_s, {0}, std::nullopt, 9, 30})},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(mcp_eventos::reconhecerPedidoDeRelatorio(c.texto), c.pedido) << c.texto.toStdString();

    // A lone surrogate: kept in the request as typed; inside the schedule no pattern reads it.
    QString noPedido = u"me manda todo dia às 9h com ab"_s;
    // Inserting at size() - 1 puts the surrogate between the final "a" and "b", which is where the
    // expected text has it as well.
    noPedido.insert(noPedido.size() - 1, QChar(0xD800));
    QString esperado = u"ab"_s;
    esperado.insert(1, QChar(0xD800));
    EXPECT_EQ(mcp_eventos::reconhecerPedidoDeRelatorio(noPedido),
              std::optional(P{u"criar"_s, esperado, AgendaDeRelatorio{u"diaria"_s, {}, std::nullopt, 9, 0}}));
    QString naAgenda = u"me manda todo dia às 9h com x"_s;
    naAgenda.insert(17, QChar(0xDC00)); // after "todo dia"
    EXPECT_EQ(mcp_eventos::reconhecerPedidoDeRelatorio(naAgenda), std::nullopt);
}

TEST(EventosMcpAgenda, ALongMessageWithManySpacesIsNoOrder) {
    // The opening is 28 characters long, the space after "com" included. With 2000 repeats of 10
    // characters the message has 20028, and the expected request has 19999, since its trailing
    // space is trimmed.
    QString t = u"me manda todo dia às 9h com "_s;
    for (int i = 0; i < 2000; ++i)
        t += u"relatório "_s;
    EXPECT_EQ(mcp_eventos::reconhecerPedidoDeRelatorio(t)->texto.size(), t.size() - 28 - 1);
    // The same long text without its schedule. Each space is a place where a matcher might try to
    // split, and the answer must still be that this is no order.
    EXPECT_FALSE(mcp_eventos::reconhecerPedidoDeRelatorio(u"me manda "_s + t.mid(28)));
}

TEST(EventosMcpNormalizacao, TheFoldingTable) {
    const auto& tabela = mcp_eventos_normalizacao::normalizacoesDeAgendaMcp();
    qsizetype caracteres = 0;
    // Counts the source characters of each entry up to its terminator. They are char32_t, so a
    // character outside the basic plane counts once, not as two surrogates.
    for (const auto& d : tabela)
        caracteres += std::char_traits<char32_t>::length(d.de);
    EXPECT_EQ(tabela.size(), 195);
    EXPECT_EQ(caracteres, 2906);
    // The map is as large as the number of characters listed, so none is lost to a duplicate key.
    // Any addition to the table has to change these counts too.
    EXPECT_EQ(mcp_eventos_normalizacao::mapaDeNormalizacao().size(), 2906);
    EXPECT_EQ(mcp_eventos::normalizar(u"Terça-feira às 9h"_s), u"terca-feira as 9h"_s);
    // Wide and no-break spaces become plain ones, and the one at the start is trimmed away.
    EXPECT_EQ(mcp_eventos::normalizar(u"\u3000Mês ０１２３４５６７８９\u00a0x\u2003"_s),
              u"mes 0123456789 x"_s);
    // One character may fold to several, as ㏠ does to "1日". The last one takes two UTF-16 units,
    // so folding has to go by code point.
    EXPECT_EQ(mcp_eventos::normalizar(u"㏠ ㋀ ⑩ ﬁ \U0001D7D8"_s), u"1日 1月 10 fi 0"_s);
}

TEST(EventosMcpFuso, ZoneFromTheLinkTheFileOrTheOffset) {
    // The Etc zones exist for whole hours only, so an offset of 5 h 30 min falls back to UTC.
    EXPECT_EQ(mcp_eventos_fuso::fusoPorDeslocamentoMcp(5 * 3600 + 1800), u"UTC"_s);
    // The sign in Etc names is reversed: three hours ahead of UTC is Etc/GMT-3, and three hours
    // behind is Etc/GMT+3.
    EXPECT_EQ(mcp_eventos_fuso::fusoPorDeslocamentoMcp(3 * 3600), u"Etc/GMT-3"_s);
    EXPECT_EQ(mcp_eventos_fuso::fusoPorDeslocamentoMcp(-3 * 3600), u"Etc/GMT+3"_s);
    // 14 hours is the furthest zone ahead of UTC; 15 has no name and gives UTC.
    EXPECT_EQ(mcp_eventos_fuso::fusoPorDeslocamentoMcp(14 * 3600), u"Etc/GMT-14"_s);
    EXPECT_EQ(mcp_eventos_fuso::fusoPorDeslocamentoMcp(15 * 3600), u"UTC"_s);
    EXPECT_EQ(mcp_eventos_fuso::fusoPorDeslocamentoMcp(0), u"UTC"_s);

    QTemporaryDir d;
    const QString zona = d.path() + u"/usr/share/zoneinfo/America/Sao_Paulo"_s;
    QDir().mkpath(QFileInfo(zona).absolutePath());
    // The zone file is left empty. The name must come from the part of the link's target after
    // "zoneinfo/", not from any content.
    QFile(zona).open(QIODevice::WriteOnly);
    const QString link = d.path() + u"/localtime"_s;
    ASSERT_TRUE(QFile::link(zona, link));
    const QString arquivo = d.path() + u"/timezone"_s;
    // The timezone file does not exist yet and the offset is 0, so only the link can produce this
    // answer.
    EXPECT_EQ(mcp_eventos_fuso::fusoDoAparelhoMcp(link, arquivo, 0), u"America/Sao_Paulo"_s);
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(" Asia/Tokyo\n");
    f.close();
    // With no link to follow, the file is read next, and the space and line break around the name
    // are trimmed.
    EXPECT_EQ(mcp_eventos_fuso::fusoDoAparelhoMcp(d.path() + u"/nada"_s, arquivo, 0), u"Asia/Tokyo"_s);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("não é zona; rm -rf /");
    f.close();
    EXPECT_EQ(mcp_eventos_fuso::fusoDoAparelhoMcp(d.path() + u"/nada"_s, arquivo, 3 * 3600), u"Etc/GMT-3"_s);
    // A file that is not a zone's name: one past the ceiling, a FIFO (never waited on), a
    // link to a device. Each falls back to the offset.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Trimmed, this would be a valid name. Only its length, 5010 bytes, can make it fall back to
    // the offset.
    f.write("Asia/Tokyo" + QByteArray(5000, ' '));
    f.close();
    const QString fila = d.path() + u"/fila"_s;
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // plain read would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fila).constData(), 0600), 0);
    const QString dispositivo = d.path() + u"/zero"_s;
    // /dev/zero never reaches an end, so a reader that waits for one would not return.
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, dispositivo));
    for (const QString& hostil : {arquivo, fila, dispositivo}) {
        SCOPED_TRACE(hostil.toStdString());
        EXPECT_EQ(mcp_eventos_fuso::fusoDoAparelhoMcp(d.path() + u"/nada"_s, hostil, -3 * 3600),
                  u"Etc/GMT+3"_s);
    }
}
