// The read-only customer-service views: the report's figure formats and rows, the campaign
// ordinals, the share sent by the AI on the messages card, the summary chips' colours and the
// "/" shortcut rows. What a person reads is checked on the built widgets.

#include "ui/mensagens/atendimento_vistas.h"

#include "mensagens/atendente/atendimento_modelos.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
namespace av = atendimento_vistas;

namespace {

QStringList textosDosRotulos(QWidget* w, const QString& nome) {
    QStringList r;
    for (QLabel* l : w->findChildren<QLabel*>(nome))
        r << l->text();
    return r;
}

void salvarCaptura(QWidget* w, const QString& nome) {
    const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
    if (pasta.isEmpty()) return;
    QDir().mkpath(pasta);
    w->grab().save(QDir(pasta).filePath(nome + u".png"_s));
}

Json relatorioDeExemplo() {
    return Json{{"total", {{"volume", 12}, {"primeira_resposta_s", 90}, {"resolucao_s", 0}, {"csat", 4.2}}},
                {"por_dia", {{{"dia", "01/05"}, {"volume", 0}}, {{"dia", "02/05"}, {"volume", 0}}}},
                {"dimensoes",
                 {{"agente", {{{"nome", "  "}, {"primeira_resposta_s", 30}, {"csat", 5}, {"volume", 3}}}},
                  {"canal", {{{"nome", "whatsapp"}, {"volume", 9}}}},
                  {"etiquetas", "não é lista"}}},
                {"campanhas",
                 {{{"caixa", "w1"}, {"campanha", "A"}, {"estado", "enviado"}, {"total", 10}},
                  {{"caixa", "w1"}, {"campanha", "B"}, {"estado", "ignorado"}, {"total", 2}},
                  {{"caixa", "w1"}, {"campanha", "A"}, {"estado", "outro"}, {"total", 1}},
                  {{"campanha", "A"}, {"estado", "incerto"}, {"total", 4}}}}};
}

class VistasDeAtendimento : public ::testing::Test {
protected:
    void TearDown() override { tema::aplicar(tema::Modo::claro, 1.0); }
};

TEST_F(VistasDeAtendimento, FiguresAreFormattedByKind) {
    struct Caso {
        Json valor;
        bool tempo;
        QString esperado;
    };
    const QList<Caso> casos{
        {4, false, u"4"_s},      {4.2, false, u"4.2"_s}, {4.25, false, u"4.3"_s},
        {Json(), false, u"—"_s}, {"4", false, u"—"_s},   {90, true, u"1.5 min"_s},
        {0, true, u"0.0 min"_s}, {Json(), true, u"—"_s}, {-0.0, false, u"0"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor.dump());
        EXPECT_EQ(av::numeroDoRelatorio(c.valor.is_null() ? nullptr : &c.valor, c.tempo), c.esperado);
    }
}

TEST_F(VistasDeAtendimento, CampaignsAreNumberedByFirstAppearance) {
    const Json r = relatorioDeExemplo();
    EXPECT_EQ(av::numerosDasCampanhas(atendimento_modelos::mapas(r["campanhas"])), (QList<int>{1, 2, 1, 3}));
}

TEST_F(VistasDeAtendimento, TheReportShowsTilesDaysBreakdownsAndCampaigns) {
    std::unique_ptr<QWidget> w(av::relatorioAtendimento(relatorioDeExemplo(), u"pt"_s));
    w->resize(640, 900);
    w->show();
    EXPECT_EQ(textosDosRotulos(w.get(), u"atendimento-relatorio-valor"_s),
              (QStringList{u"12"_s, u"1.5 min"_s, u"0.0 min"_s, u"4.2 / 5"_s, u"—"_s}));
    // All-zero days: empty bars, and no "Sem dados".
    QList<double> fracoes;
    for (QWidget* b : w->findChildren<QWidget*>(u"atendimento-relatorio-barra"_s))
        fracoes << b->property("fracao").toDouble();
    EXPECT_EQ(fracoes, (QList<double>{0, 0}));
    EXPECT_FALSE(w->findChild<QLabel*>(u"atendimento-relatorio-sem-dados"_s));
    auto* agente = w->findChild<QWidget*>(u"atendimento-relatorio-agente"_s);
    ASSERT_TRUE(agente);
    EXPECT_EQ(textosDosRotulos(agente, u"atendimento-relatorio-linha-titulo"_s),
              QStringList{u"Não identificado"_s});
    EXPECT_EQ(textosDosRotulos(agente, u"atendimento-relatorio-linha-subtitulo"_s),
              QStringList{u"Primeira resposta: 0.5 min · CSAT 5"_s});
    EXPECT_FALSE(w->findChild<QWidget*>(u"atendimento-relatorio-etiquetas"_s));
    QStringList campanhas;
    for (QWidget* linha : w->findChildren<QWidget*>(u"atendimento-relatorio-campanha"_s))
        campanhas << textosDosRotulos(linha, u"atendimento-relatorio-linha-titulo"_s).join(QString()) + u'|' +
                         textosDosRotulos(linha, u"atendimento-relatorio-linha-subtitulo"_s).join(QString()) +
                         u'|' + textosDosRotulos(linha, u"atendimento-relatorio-linha-fim"_s).join(QString());
    EXPECT_EQ(campanhas, (QStringList{u"Campanha 1|Enviado|10"_s, u"Campanha 2|Ignorado|2"_s,
                                      u"Campanha 1|Pendente|1"_s, u"Campanha 3|Incerto|4"_s}));
    salvarCaptura(w.get(), u"atendimento_relatorio_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    std::unique_ptr<QWidget> escuro(av::relatorioAtendimento(relatorioDeExemplo(), u"pt"_s));
    escuro->resize(640, 900);
    escuro->show();
    salvarCaptura(escuro.get(), u"atendimento_relatorio_escuro"_s);
}

TEST_F(VistasDeAtendimento, AnEmptyReportSaysSoAndKeepsItsSections) {
    for (const Json& r : {Json::object(), Json{{"por_dia", Json::array()}}, Json::array()}) {
        SCOPED_TRACE(r.dump());
        std::unique_ptr<QWidget> w(av::relatorioAtendimento(r, u"en"_s));
        auto* sem = w->findChild<QLabel*>(u"atendimento-relatorio-sem-dados"_s);
        ASSERT_TRUE(sem);
        EXPECT_EQ(sem->text(), u"No data"_s);
        EXPECT_TRUE(w->findChildren<QWidget*>(u"atendimento-relatorio-barra"_s).isEmpty());
        EXPECT_EQ(textosDosRotulos(w.get(), u"atendimento-relatorio-valor"_s),
                  (QStringList{u"—"_s, u"—"_s, u"—"_s, u"— / 5"_s, u"—"_s}));
    }
    // The largest day sets the scale.
    std::unique_ptr<QWidget> w(av::relatorioAtendimento(
        Json{{"por_dia", {{{"dia", "a"}, {"volume", 2}}, {{"dia", "b"}, {"volume", 8}}, {{"dia", "c"}}}}},
        u"pt"_s));
    QList<double> fracoes;
    for (QWidget* b : w->findChildren<QWidget*>(u"atendimento-relatorio-barra"_s))
        fracoes << b->property("fracao").toDouble();
    EXPECT_EQ(fracoes, (QList<double>{0.25, 1, 0}));
}

TEST_F(VistasDeAtendimento, TheMessagesCardShowsTheAiShareRounded) {
    struct Caso {
        Json total;
        int parcela;
        QStringList numeros;
    };
    const QList<Caso> casos{
        {Json{{"recebidas", 10}, {"enviadas", 3}, {"enviadas_ia", 2}, {"enviadas_equipe", 1}},
         67,
         {u"10"_s, u"3"_s, u"67%"_s, u"1"_s}},
        {Json{{"enviadas", 0}, {"enviadas_ia", 5}}, 0, {u"0"_s, u"0"_s, u"0%"_s, u"0"_s}},
        {Json{{"enviadas", 8}, {"enviadas_ia", 1}}, 13, {u"0"_s, u"8"_s, u"13%"_s, u"0"_s}},
        {Json{{"recebidas", 7.9}, {"enviadas", 2.9}, {"enviadas_ia", 1}},
         50,
         {u"7"_s, u"2"_s, u"50%"_s, u"0"_s}},
        {Json{{"recebidas", "muitas"}}, 0, {u"0"_s, u"0"_s, u"0%"_s, u"0"_s}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.total.dump());
        EXPECT_EQ(av::parcelaDaIa(c.total), c.parcela);
        std::unique_ptr<QWidget> w(av::cartaoDeMensagens(Json{{"total", c.total}}));
        EXPECT_EQ(textosDosRotulos(w.get(), u"mensagens-relatorio-numero"_s), c.numeros);
    }
    std::unique_ptr<QWidget> antes(av::cartaoDeMensagens(std::nullopt));
    EXPECT_EQ(textosDosRotulos(antes.get(), u"mensagens-relatorio-numero"_s),
              (QStringList{u"0"_s, u"0"_s, u"0%"_s, u"0"_s}));
    std::unique_ptr<QWidget> w(av::cartaoDeMensagens(Json{{"total", casos[0].total}}));
    w->resize(420, 110);
    salvarCaptura(w.get(), u"mensagens_relatorio_claro"_s);
}

TEST_F(VistasDeAtendimento, SummaryChipsFollowTheRecordAndTheCatalogueOrder) {
    const QList<Json> etiquetas{Json{{"id", "a"}, {"nome", "Cinco"}, {"cor", "#12345"}},
                                Json{{"id", "b"}, {"nome", "Vermelha"}, {"cor", "#ff0000"}},
                                Json{{"id", "c"}, {"nome", "Nome"}, {"cor", "red"}},
                                Json{{"id", "d"}, {"nome", "Fora"}, {"cor", "#00ff00"}}};
    const Json registro{
        {"atrasada", true}, {"adiada", true}, {"estado", "resolvida"}, {"etiquetas", {"c", "b", "a"}}};
    std::unique_ptr<QWidget> w(av::resumoAtendimento(registro, etiquetas, u"pt"_s));
    QStringList fichas;
    for (QWidget* f : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        fichas << f->objectName();
    EXPECT_EQ(fichas, (QStringList{u"atendimento-resumo-atrasada"_s, u"atendimento-resumo-adiada"_s,
                                   u"atendimento-resumo-resolvida"_s, u"atendimento-resumo-etiqueta-a"_s,
                                   u"atendimento-resumo-etiqueta-b"_s, u"atendimento-resumo-etiqueta-c"_s}));
    const QColor primaria = tema::atual().cores().primaria;
    const auto corDe = [&](const char* id) {
        return w->findChild<QWidget*>(u"atendimento-resumo-etiqueta-"_s + QLatin1String(id))
            ->findChild<QLabel*>(u"atendimento-resumo-cor"_s)
            ->property("cor")
            .value<QColor>();
    };
    EXPECT_EQ(corDe("a"), primaria);
    EXPECT_EQ(corDe("b"), QColor(0xFF, 0, 0));
    EXPECT_EQ(corDe("c"), primaria);
    std::unique_ptr<QWidget> nada(av::resumoAtendimento(Json{{"estado", "aberta"}}, etiquetas, u"pt"_s));
    EXPECT_TRUE(nada->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
}

TEST_F(VistasDeAtendimento, ShortcutRowsShowAnAttachmentMarkAndChooseOnTap) {
    const QList<Json> respostas{
        Json{{"id", "r1"}, {"atalho", "oi"}, {"nome", "<b>Saudação</b>"}, {"texto", "Olá\nsegunda linha"}},
        Json{{"id", "r2"},
             {"atalho", "pix"},
             {"nome", "Pix"},
             {"texto", "Chave"},
             {"anexos", {{{"id", "x"}}}}}};
    QList<Json> escolhidos;
    std::unique_ptr<QWidget> w(av::atalhosAtendimento(
        respostas, [&](Json r) { escolhidos << r; }, u"ja"_s));
    w->resize(360, 200);
    w->show();
    EXPECT_LE(w->maximumHeight(), 200);
    auto* r1 = w->findChild<QWidget*>(u"atalho-r1"_s);
    auto* r2 = w->findChild<QWidget*>(u"atalho-r2"_s);
    ASSERT_TRUE(r1 && r2);
    auto* titulo = r1->findChild<QLabel*>(u"atalho-titulo"_s);
    EXPECT_EQ(titulo->text(), u"/oi · <b>Saudação</b>"_s);
    EXPECT_EQ(titulo->textFormat(), Qt::PlainText);
    EXPECT_EQ(r1->findChild<QLabel*>(u"atalho-texto"_s)->text(), u"Olá segunda linha"_s);
    EXPECT_FALSE(r1->findChild<QLabel*>(u"atalho-anexo"_s));
    ASSERT_TRUE(r2->findChild<QLabel*>(u"atalho-anexo"_s));
    EXPECT_EQ(r2->findChild<QLabel*>(u"atalho-anexo"_s)->toolTip(), u"添付ファイル"_s);
    QTest::mouseClick(r2, Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_EQ(escolhidos.size(), 1);
    EXPECT_EQ(escolhidos[0]["id"], "r2");
}

TEST_F(VistasDeAtendimento, EnumerationsHaveTheirDiagnosticsForm) {
    const QList<std::pair<QString, QString>> casos{
        {atendimento_modelos::diagnostico(PrioridadeAtendimentoConversa::urgente),
         u"PrioridadeAtendimentoConversa.urgente"_s},
        {atendimento_modelos::diagnostico(PrioridadeAtendimentoConversa::baixa),
         u"PrioridadeAtendimentoConversa.baixa"_s},
        {atendimento_modelos::diagnostico(EstadoAtendimentoConversa::adiada),
         u"EstadoAtendimentoConversa.adiada"_s},
    };
    for (const auto& [obtido, esperado] : casos)
        EXPECT_EQ(obtido, esperado);
}

} // namespace
