// The attendant's messages report, reached as the attendant page's fourth tab, over the
// account server's stand-in: the query of the period and filters, the figures and blocks the
// answer gives, only the latest load kept, and the exports written to a private folder under a
// name no server text steers.

#include "ui/mensagens/relatorio_mensagens.h"

#include "mensagens/atendente/atendente_estado.h"
#include "mensagens/mensagens_apoio.h"

#include "core/base/assincrono.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/servicos_das_midias.h"
#include "ui/base/tema.h"
#include "ui/graficos/graficos.h"
#include "ui/mensagens/atendente_page.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

// Fixture for the tests below. It keeps the window and the page apart so that a test can destroy
// and rebuild the page alone, and abrir() is the way in: a test prepares the server's answers or
// failures first, calls it, then waits for the report's answer or error.
class RelatorioDoAtendente : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        // Notices can outlive the test that raised them, and the export test reads the visible
        // ones, so each test starts with none.
        AvisoNoTopo::esconderAvisos();
    }
    void TearDown() override {
        // The page goes before the window it was built with as parent. The other way round, Qt
        // would delete the child with its parent and the unique_ptr would delete it a second time.
        pagina.reset();
        janela.reset();
        // The hook is shared by the whole process, and the export test's lambda captures that
        // test's locals by reference, so leaving it set would keep dangling references.
        servicos_ui::midias().ondeSalvar = {};
        AvisoNoTopo::esconderAvisos();
        // The layout test ends in the dark theme; later tests expect the light one.
        tema::aplicar(tema::Modo::claro, 1.0);
        MensagensBase::TearDown();
    }
    // The page, on its reports tab.
    RelatorioDeMensagens* abrir() {
        servidor.mensagens.atendente = Json{{"agentes", Json::array()}};
        carregarCom(Json::array({contaWhats(u"whatsapp:1"_s, u"dono"_s)}));
        janela = std::make_unique<QWidget>();
        janela->resize(1100, 900);
        janela->show();
        ServicosDoAtendente s;
        s.estado = &atendente();
        s.sessao = [] { return MensagensApi::capturarSessao(); };
        s.contas = [] { return estado().contas(); };
        pagina = std::make_unique<AtendentePage>(s, janela.get());
        pagina->resize(1100, 900);
        pagina->show();
        // Checked before the tab changes, as the next line is what creates the report. Tab indexes
        // start at 0, so 3 is the fourth tab. EXPECT is used because gtest's ASSERT macros need a
        // function that returns void.
        EXPECT_FALSE(pagina->relatorio()) << "the report loads only once its tab is shown";
        pagina->findChild<QTabWidget*>()->setCurrentIndex(3);
        // Short turn of the event loop only: the report exists by then, but its load may still be
        // running, so callers wait on resposta() or erro() before they read any figure.
        girar(20);
        return pagina->relatorio();
    }
    // Raw query strings of the report requests, in the order the server recorded them. Tests also
    // compare its size before and after an action to know that a new request went out.
    QList<QString> consultas() {
        QList<QString> r;
        for (const auto& p : servidor.mensagens.pedidos("GET", u"/atendente/relatorio"_s))
            r << p.consulta;
        return r;
    }
    // Writes a picture only when the environment variable names a folder, so an ordinary run
    // leaves no files behind.
    void capturar(QWidget* w, const QString& nome) {
        const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
        if (pasta.isEmpty()) return;
        QDir().mkpath(pasta);
        w->grab().save(QDir(pasta).filePath(nome + u".png"_s));
    }
    // Declared before the page, so that if TearDown does not run the members' reverse destruction
    // order still removes the page first.
    std::unique_ptr<QWidget> janela;
    std::unique_ptr<AtendentePage> pagina;
};

// A full answer with irregular parts on purpose: an account entry that is plain text, a day that
// is not a date, an empty list, rows without some of their fields and a member whose name must be
// replaced. The layout and query tests rely on these exact gaps.
Json relatorioCompleto() {
    Json motivos = Json::array();
    // Eleven reasons with counts falling from 11 to 1, one more than the chart draws. The first
    // has its own code, so the test can check its translated label in first place.
    for (int i = 0; i < 11; ++i)
        motivos.push_back(Json{{"motivo", i == 0 ? "nao_sei" : "outro"}, {"n", 11 - i}});
    Json r = json::ler(std::string_view(R"({
        "conversas": 42,
        "total": {"recebidas": 310, "enviadas": 280, "pct_ia": 64.5, "pct_humano": 35.5,
                  "tempo_1a_resposta_s": 59.6, "tempo_1a_ia_s": 4, "passagens": 9,
                  "sugestoes": 20, "sugestoes_usadas": 12},
        "opcoes": {"contas": [{"id": "whatsapp:1", "apelido": "Loja"}, "solto"],
                   "agentes": [{"id": "ag1", "nome": "Aurora"}], "membros": [{"id": "m1", "nome": "Bruno"}]},
        "por_dia": [{"dia": "2026-12-01", "enviadas_ia": 3, "enviadas_humano": 1}, {"dia": "seg", "enviadas_ia": 0}],
        "por_canal": [{"canal_nome": "WhatsApp", "recebidas": 300, "enviadas_ia": 180, "enviadas": 250, "passagens": 8}],
        "por_conta": [],
        "por_membro": [{"id": "celular", "nome": "Ignorado", "enviadas": 7},
                       {"id": "m1", "nome": "Bruno", "enviadas": 5, "tempo_1a_resposta_s": 90}],
        "de": "2026-12-01", "ate": "2026-12-30"})"));
    r["passagens_por_motivo"] = motivos;
    return r;
}

TEST_F(RelatorioDoAtendente, TimesRoundHalvesAwayAndFileNamesKeepOnlySafeCharacters) {
    // Rounding happens twice, first to whole seconds and then to minutes from 60 s up. 59.6
    // becomes 60 and shows 1 min, while 149.5 becomes 150, which is 2.5 minutes and shows 3;
    // dividing 149.5 directly would give 2.49 and show 2. A missing time is a dash, not 0 s.
    const QList<std::pair<std::optional<double>, QString>> tempos{
        {59.4, u"59 s"_s}, {59.6, u"1 min"_s}, {89, u"1 min"_s},       {90, u"2 min"_s},
        {0, u"0 s"_s},     {29.5, u"30 s"_s},  {std::nullopt, u"–"_s}, {149.5, u"3 min"_s},
    };
    for (const auto& [s, esperado] : tempos)
        EXPECT_EQ(RelatorioDeMensagens::tempo(s), esperado) << (s ? *s : -1);
    // No answer and an answer without dates both leave the two date places empty, hence the double
    // dash. Dots and both kinds of slash are dropped while the dashes of a date stay, so
    // "../../etc" becomes "etc" and a/b\c becomes "abc".
    const QList<std::tuple<std::optional<Json>, QString, QString>> nomes{
        {std::nullopt, u"pdf"_s, u"lumora-mensagens--.pdf"_s},
        {Json::object(), u"csv"_s, u"lumora-mensagens--.csv"_s},
        {Json{{"de", "2026-12-01"}, {"ate", "2026-12-30"}}, u"pdf"_s,
         u"lumora-mensagens-2026-12-01-2026-12-30.pdf"_s},
        {Json{{"de", "../../etc"}, {"ate", "a/b\\c"}}, u"csv"_s, u"lumora-mensagens-etc-abc.csv"_s},
    };
    for (const auto& [resposta, tipo, esperado] : nomes)
        EXPECT_EQ(RelatorioDeMensagens::nomeDoArquivo(resposta, tipo), esperado);
}

TEST_F(RelatorioDoAtendente, TheQueryCarriesThePeriodAndOnlyTheChosenFilters) {
    // Set before abrir(), because showing the tab already sends the first request.
    servidor.mensagens.relatoriosDoAtendente.insert(QString(), relatorioCompleto());
    RelatorioDeMensagens* r = abrir();
    ASSERT_TRUE(r);
    ASSERT_TRUE(apoio::girarAte([&] { return r->resposta().has_value(); }, 20'000));
    EXPECT_EQ(consultas(), QList<QString>{u"dias=30"_s});
    // Picks an entry as a user would and returns the decoded fields of the request that follows.
    // Decoding keeps the comparison independent of how the colon in "whatsapp:1" is escaped.
    const auto escolher = [&](const QString& filtro, int indice) {
        auto* c = r->findChild<QComboBox*>(u"relatorio-filtro-"_s + filtro);
        EXPECT_TRUE(c);
        // Counted before the choice; otherwise a request sent at once would be included and the
        // wait below would never end.
        const auto antes = consultas().size();
        c->setCurrentIndex(indice);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is
        // sent by hand.
        Q_EMIT c->activated(indice);
        EXPECT_TRUE(apoio::girarAte([&] { return consultas().size() > antes && r->resposta(); }, 20'000));
        girar(20);
        return QUrlQuery(consultas().last()).queryItems(QUrl::FullyDecoded);
    };
    auto* contas = r->findChild<QComboBox*>(u"relatorio-filtro-conta"_s);
    ASSERT_EQ(contas->count(), 2) << "the all-items entry and the one account object";
    EXPECT_EQ(contas->itemText(1), u"Loja"_s);
    using Itens = QList<QPair<QString, QString>>;
    // Choices add up across calls: the account stays when a member is added, and going back to
    // entry 0 removes the account alone. The lists are compared in order, so the account must come
    // before the member.
    EXPECT_EQ(escolher(u"conta"_s, 1), (Itens{{u"dias"_s, u"30"_s}, {u"conta"_s, u"whatsapp:1"_s}}));
    EXPECT_EQ(escolher(u"membro"_s, 1),
              (Itens{{u"dias"_s, u"30"_s}, {u"conta"_s, u"whatsapp:1"_s}, {u"membro"_s, u"m1"_s}}));
    EXPECT_EQ(escolher(u"conta"_s, 0), (Itens{{u"dias"_s, u"30"_s}, {u"membro"_s, u"m1"_s}}));
    const auto antes = consultas().size();
    r->findChild<QPushButton*>(u"relatorio-dias-90"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return consultas().size() > antes; }, 20'000));
    EXPECT_EQ(QUrlQuery(consultas().last()).queryItemValue(u"dias"_s), u"90"_s);
}

TEST_F(RelatorioDoAtendente, TheAnswerIsLaidOutWithItsBlocksAndEmptyListsLeaveTheirsOut) {
    servidor.mensagens.relatoriosDoAtendente.insert(QString(), relatorioCompleto());
    RelatorioDeMensagens* r = abrir();
    ASSERT_TRUE(apoio::girarAte([&] { return r->resposta().has_value(); }, 20'000));
    girar(30);
    // Joins a card's value and its optional detail with a bar. A missing card gives a marker text,
    // so the comparison fails with a readable message instead of a null pointer crash.
    const auto valor = [&](const QString& k) {
        QWidget* cartao = r->findChild<QWidget*>(u"relatorio-kpi-"_s + k);
        if (!cartao) return u"<sem cartão>"_s;
        QString v = cartao->findChild<QLabel*>(u"relatorio-valor"_s)->text();
        if (auto* d = cartao->findChild<QLabel*>(u"relatorio-detalhe"_s)) v += u" | "_s + d->text();
        return v;
    };
    EXPECT_EQ(valor(u"conversas"_s), u"42"_s);
    EXPECT_EQ(valor(u"recebidas"_s), u"310 | 280 enviadas"_s);
    EXPECT_EQ(valor(u"ia"_s), u"64.5% | equipe 35.5%"_s);
    // 59.6 s rounds up to a minute, and the team's own time is absent from the answer, so it shows
    // a dash.
    EXPECT_EQ(valor(u"resposta"_s), u"1 min | IA 4 s · equipe –"_s);
    EXPECT_EQ(valor(u"passagens"_s), u"9"_s);
    EXPECT_EQ(valor(u"sugestoes"_s), u"20 | 12 usadas"_s);
    auto* grafico = r->findChild<GraficoColunas*>(u"relatorio-por-dia"_s);
    ASSERT_TRUE(grafico);
    ASSERT_EQ(grafico->colunas().size(), 2);
    // A full date is labelled with its day alone and keeps the whole date as its hint, while text
    // that is not a date, such as "seg", stays as it came.
    EXPECT_EQ(grafico->colunas()[0].rotulo, u"01"_s);
    EXPECT_EQ(grafico->colunas()[0].dica, u"2026-12-01"_s);
    EXPECT_EQ(grafico->colunas()[1].rotulo, u"seg"_s);
    // This day has no enviadas_humano at all; the missing count is drawn as 0, so both series keep
    // a value for each day.
    EXPECT_EQ(grafico->colunas()[1].valores, (QList<double>{0, 0}));
    auto* motivos = r->findChild<BarrasRanking*>(u"relatorio-motivos"_s);
    ASSERT_TRUE(motivos);
    EXPECT_EQ(motivos->itens().size(), 10) << "eleven reasons draw ten bars";
    EXPECT_EQ(motivos->itens()[0].rotulo, u"A IA não tinha a informação"_s);
    // Rows are found by the answer's list key plus their position, such as por_canal-0.
    const auto linha = [&](const QString& chave) -> QString {
        QWidget* w = r->findChild<QWidget*>(chave);
        if (!w) return u"<sem linha>"_s;
        return w->findChild<QLabel*>(u"relatorio-linha-titulo"_s)->text() + u" | "_s +
               w->findChild<QLabel*>(u"relatorio-linha-subtitulo"_s)->text();
    };
    EXPECT_EQ(linha(u"por_canal-0"_s), u"WhatsApp | recebidas 300 · IA 180 · equipe 250 · passagens 8"_s)
        << "without enviadas_humano the row shows enviadas";
    // The id "celular" decides the title, so the name sent with it is not shown.
    EXPECT_EQ(linha(u"por_membro-0"_s), u"Celular (app do WhatsApp) | enviadas 7 · 1ª resposta –"_s);
    EXPECT_EQ(linha(u"por_membro-1"_s), u"Bruno | enviadas 5 · 1ª resposta 2 min"_s);
    QStringList textos;
    for (QLabel* l : r->findChildren<QLabel*>())
        textos << l->text();
    // Exact label texts are compared. por_conta is present but empty and a list for agents is
    // absent from the answer: both cases must leave the heading out.
    EXPECT_FALSE(textos.contains(u"Por conta"_s)) << "an empty list leaves its heading out";
    EXPECT_FALSE(textos.contains(u"Por agente"_s));
    EXPECT_TRUE(textos.contains(u"Por canal"_s));
    capturar(pagina.get(), u"atendente_relatorio_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    // The page is rebuilt so that it is constructed under the dark theme. From here r points to a
    // destroyed report and must not be used.
    pagina.reset();
    ServicosDoAtendente s;
    s.estado = &atendente();
    // The accounts function is left unset this time, and the report must still load.
    s.sessao = [] { return MensagensApi::capturarSessao(); };
    pagina = std::make_unique<AtendentePage>(s, janela.get());
    pagina->resize(1100, 900);
    pagina->show();
    pagina->findChild<QTabWidget*>()->setCurrentIndex(3);
    ASSERT_TRUE(
        apoio::girarAte([&] { return pagina->relatorio() && pagina->relatorio()->resposta(); }, 20'000));
    girar(30);
    capturar(pagina.get(), u"atendente_relatorio_escuro"_s);
}

TEST_F(RelatorioDoAtendente, OnlyTheLatestLoadIsKeptAndALaterFailureKeepsTheFigures) {
    // Each answer's figure equals its period, so the value read later tells which of the two loads
    // was kept.
    servidor.mensagens.relatoriosDoAtendente.insert(u"30"_s, Json{{"conversas", 30}});
    servidor.mensagens.relatoriosDoAtendente.insert(u"7"_s, Json{{"conversas", 7}});
    // The first answer (30 days) comes after the second (7 days).
    apoio::Falha lenta;
    lenta.status = 0;
    lenta.atrasoMs = 1'500;
    // Registered before abrir() so that it meets the first load. This call takes the full path
    // with its prefix, unlike mensagens.falhar further down, which takes the short one.
    servidor.falharAssim("GET", apoio::MensagensDaConta::prefixo() + u"/atendente/relatorio"_s, lenta);
    RelatorioDeMensagens* r = abrir();
    // The 30-day request must have reached the server before the period changes, or the order of
    // the two loads would not be certain.
    ASSERT_TRUE(apoio::girarAte([&] { return consultas().size() == 1; }, 20'000));
    r->escolherPeriodo(7);
    ASSERT_TRUE(apoio::girarAte([&] { return r->resposta().has_value(); }, 20'000));
    EXPECT_EQ(r->resposta()->value("conversas", 0), 7);
    // The slow one arrives too (its delay runs on the test's clock), and is dropped.
    const auto respondidas = [&] {
        int n = 0;
        for (const auto& p : servidor.servidor.pedidos())
            n += p.caminho.endsWith(u"/atendente/relatorio"_s);
        return n;
    };
    ASSERT_EQ(respondidas(), 2);
    // Moves the clock past the 1500 ms delay. The condition on the next line is never true, so it
    // just runs the event loop for its whole limit; without that, the check could pass only
    // because the late answer had not been handled yet.
    avancar(2'000);
    apoio::girarAte([] { return false; }, 300);
    EXPECT_EQ(r->resposta()->value("conversas", 0), 7);
    servidor.mensagens.falhar("GET", u"/atendente/relatorio"_s, {500});
    const auto antes = consultas().size();
    r->escolherPeriodo(30);
    // Waits for the new request as well as the error, so the check belongs to this load.
    ASSERT_TRUE(apoio::girarAte([&] { return consultas().size() > antes && r->erro(); }, 20'000));
    EXPECT_EQ(r->resposta()->value("conversas", 0), 7) << "the previous figures stay";
    // The error is recorded, but its label takes the middle of the report only when there are no
    // figures to show.
    EXPECT_FALSE(r->findChild<QLabel*>(u"relatorio-erro"_s));
}

TEST_F(RelatorioDoAtendente, AFirstLoadThatFailsShowsItsSentenceInTheMiddle) {
    servidor.mensagens.falhar("GET", u"/atendente/relatorio"_s, {503});
    RelatorioDeMensagens* r = abrir();
    ASSERT_TRUE(apoio::girarAte([&] { return r->erro().has_value(); }, 20'000));
    // The error value can be set before the label is laid out, so the loop turns once more before
    // the label is looked up.
    girar(20);
    auto* erro = r->findChild<QLabel*>(u"relatorio-erro"_s);
    ASSERT_TRUE(erro);
    // isVisible is true only when every ancestor is shown too, which is why abrir() shows both the
    // window and the page.
    EXPECT_TRUE(erro->isVisible());
    EXPECT_EQ(erro->text(), u"falha simulada"_s);
}

TEST_F(RelatorioDoAtendente, AnExportIsSavedFromAPrivateFolderAndARefusalSaysSo) {
    QStringList sugeridos;
    QTemporaryDir destino;
    ASSERT_TRUE(destino.isValid());
    // The name differs from the suggested one, so finding the bytes here proves that the chosen
    // path was used.
    const QString salvo = destino.filePath(u"meu.pdf"_s);
    // Replaces the save dialog: it records the suggested name and answers at once with a fixed
    // path.
    servicos_ui::midias().ondeSalvar = [&](QWidget*, QString sugerido) -> std::optional<QString> {
        sugeridos << sugerido;
        return salvo;
    };
    servidor.mensagens.relatoriosDoAtendente.insert(QString(), Json{{"conversas", 1}});
    // A listing taken before the export and compared after it, so files left by other runs do not
    // fail the test.
    const QStringList antes =
        QDir(QDir::tempPath()).entryList({u"lumora-mensagens-*"_s}, QDir::Dirs | QDir::Files);
    RelatorioDeMensagens* r = abrir();
    ASSERT_TRUE(apoio::girarAte([&] { return r->resposta().has_value(); }, 20'000));
    aguardar(r->exportar(u"pdf"_s));
    // The answer has no dates, so the suggested name has empty date places.
    EXPECT_EQ(sugeridos, QStringList{u"lumora-mensagens--.pdf"_s});
    QFile f(salvo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), servidor.mensagens.arquivoDoRelatorio) << "the server's bytes, unchanged";
    const auto pedidos = servidor.mensagens.pedidos("GET", u"/atendente/relatorio.pdf"_s);
    ASSERT_EQ(pedidos.size(), 1);
    // The file is asked for with the same query as the figures on screen.
    EXPECT_EQ(pedidos[0].consulta, u"dias=30"_s);
    EXPECT_EQ(QDir(QDir::tempPath()).entryList({u"lumora-mensagens-*"_s}, QDir::Dirs | QDir::Files), antes)
        << "nothing is left in, nor written straight into, the shared temporary folder";
    servidor.mensagens.falhar("GET", u"/atendente/relatorio.csv"_s, {404});
    aguardar(r->exportar(u"csv"_s));
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Não consegui gerar o arquivo agora."_s))
        << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
    // Still one suggestion: a refused export never gets as far as asking where to save.
    EXPECT_EQ(sugeridos.size(), 1);
}

} // namespace
