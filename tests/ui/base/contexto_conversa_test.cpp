#include "ui/base/contexto_conversa.h"

#include "apoio/captura.h"
#include "apoio/pinturas.h"
#include "apoio/store_de_teste.h"
#include "core/base/relogio.h"
#include "apoio/movimento_de_teste.h"
#include "core/app_state/servicos.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/base/animacao.h"
#include "ui/base/fundo_opaco.h"
#include "ui/base/tema.h"

#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace contexto_conversa;

namespace {

Message resposta(const QString& id, std::optional<QString> etapa, const char* papel = "assistant") {
    Message m(id, u"c"_s, QString::fromLatin1(papel), {ContentPart::text(u"t"_s)}, 1, 1);
    if (etapa)
        m.execucao =
            ExecucaoDaTarefa::fromJson(QString::fromStdString(Json{{"etapa", etapa->toStdString()}}.dump()));
    return m;
}

std::optional<QString> etapaDe(const std::optional<ExecucaoDaTarefa>& e) {
    return e ? std::optional<QString>(e->etapa()) : std::nullopt;
}

} // namespace

TEST(ContextoDaConversa, StageLabelsAndRunningStages) {
    struct Caso {
        std::optional<QString> etapa;
        bool respondendo;
        const char* rotulo;
        bool emCurso;
    };
    const QList<Caso> casos = {
        {std::nullopt, true, "Respondendo", true},
        {u""_s, true, "Respondendo", true},
        {u"planejando"_s, true, "Planejando a execução", true},
        {u"executando"_s, false, "Executando a tarefa", true},
        {u"recuperando"_s, false, "Continuando com outro motor", true},
        {u"interrompida"_s, false, "Execução pronta para retomar", false},
        {u"aguardando_continuacao"_s, false, "O modelo parou sem executar.", false},
        {u"concluida"_s, false, "Tarefa concluída e verificada", false},
        {u"qualquer"_s, false, "Pronto", false},
        {std::nullopt, false, "Pronto", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.etapa.value_or(u"(none)"_s).toStdString());
        EXPECT_EQ(rotuloDaEtapa(c.etapa, c.respondendo), QString::fromUtf8(c.rotulo));
        EXPECT_EQ(etapaEmCurso(c.etapa, c.respondendo), c.emCurso);
    }
}

TEST(ContextoDaConversa, TheStripFollowsTheNewestAnswerOrTheStreamingOne) {
    // Idle: a record left "executando" by a restart is not followed ("Pronto"); an older
    // answer is never consulted.
    EXPECT_FALSE(execucaoDaFaixa(false, std::nullopt,
                                 {resposta(u"a"_s, u"falhou"_s), resposta(u"b"_s, u"executando"_s)}));
    EXPECT_EQ(etapaDe(execucaoDaFaixa(false, std::nullopt,
                                      {resposta(u"a"_s, u"falhou"_s), resposta(u"b"_s, u"interrompida"_s),
                                       resposta(u"p"_s, std::nullopt, "user")})),
              u"interrompida"_s);
    EXPECT_FALSE(execucaoDaFaixa(false, std::nullopt,
                                 {resposta(u"a"_s, u"falhou"_s), resposta(u"b"_s, std::nullopt)}));
    // Generating: the streaming message's record, none without one.
    const QList<Message> lista = {resposta(u"a"_s, u"falhou"_s), resposta(u"b"_s, u"planejando"_s)};
    EXPECT_EQ(etapaDe(execucaoDaFaixa(true, u"b"_s, lista)), u"planejando"_s);
    EXPECT_FALSE(execucaoDaFaixa(true, u"x"_s, lista));
    EXPECT_FALSE(execucaoDaFaixa(true, std::nullopt, lista));
    EXPECT_FALSE(execucaoDaFaixa(true, u""_s, lista));

    EXPECT_TRUE(aguardandoLugarDoCodigo(true, false, u"   "_s, true));
    EXPECT_FALSE(aguardandoLugarDoCodigo(true, true, u""_s, true));
    EXPECT_FALSE(aguardandoLugarDoCodigo(true, false, u"site"_s, true));
    EXPECT_FALSE(aguardandoLugarDoCodigo(true, false, u""_s, false));
    EXPECT_FALSE(aguardandoLugarDoCodigo(false, false, u""_s, true));
}

class FaixaNaTela : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
};

TEST_F(FaixaNaTela, ANarrowStripShowsARunningStageAsASpinnerOnly) {
    FaixaDeTrabalho f;
    f.contexto = ContextoVisual::vibeCoding;
    f.rotuloDaEtapa = u"Executando a tarefa"_s;
    f.etapaEmCurso = true;
    f.rotuloDoProjeto = u"  "_s;
    f.rotuloDoLugar = u"Neste aparelho"_s;
    f.rotuloMcp = u"github"_s;
    f.mcpFixo = true;
    EXPECT_EQ(f.textoDoLugar(), u"Neste aparelho"_s);
    EXPECT_EQ(f.rotuloAcessivel(), u"Lumora Code. Neste aparelho. github. Executando a tarefa"_s);

    FaixaDeTrabalhoView faixa(f);
    faixa.resize(599, 30);
    faixa.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(faixa.pastilhaDaEtapa());
    EXPECT_TRUE(faixa.pastilhaDaEtapa()->semRotulo());
    EXPECT_EQ(faixa.pastilhaDaEtapa()->objectName(), u"etapa-mobile-animada"_s);
    EXPECT_EQ(faixa.pastilhaDaEtapa()->toolTip(), u"Executando a tarefa"_s);
    ASSERT_TRUE(faixa.pastilhaDoLugar());
    EXPECT_EQ(faixa.pastilhaDoLugar()->campos().rotulo, u"Neste aparelho"_s);
    ASSERT_TRUE(faixa.pastilhaMcp());
    EXPECT_TRUE(faixa.pastilhaMcp()->campos().travada);
    EXPECT_EQ(faixa.pastilhaMcp()->toolTip(), u"MCP fixo nesta conversa"_s);
    apoio::salvarCaptura(&faixa, u"faixa_599_claro"_s);

    faixa.resize(600, 30);
    QCoreApplication::processEvents();
    EXPECT_FALSE(faixa.pastilhaDaEtapa()->campos().somenteIcone);
    apoio::salvarCaptura(&faixa, u"faixa_600_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    faixa.definir(f);
    QCoreApplication::processEvents();
    apoio::salvarCaptura(&faixa, u"faixa_600_escuro"_s);
    tema::aplicar(tema::Modo::claro, 1.0);

    // Outside code mode there is no place pill; unpinned MCP has no tooltip.
    f.contexto = ContextoVisual::chatAgent;
    f.mcpFixo = false;
    faixa.definir(f);
    EXPECT_FALSE(faixa.pastilhaDoLugar());
    EXPECT_TRUE(faixa.pastilhaMcp()->toolTip().isEmpty());
    // The same strip given again keeps the pills it built (the spinner turning on); another
    // stage is shown by the same stage pill, in place; another place builds them anew.
    PastilhaDaFaixa* etapa = faixa.pastilhaDaEtapa();
    ASSERT_TRUE(etapa);
    faixa.definir(f);
    EXPECT_EQ(faixa.pastilhaDaEtapa(), etapa);
    f.rotuloDaEtapa = u"Pronto"_s;
    f.etapaEmCurso = false;
    faixa.definir(f);
    EXPECT_EQ(faixa.pastilhaDaEtapa(), etapa);
    EXPECT_EQ(faixa.pastilhaDaEtapa()->campos().rotulo, u"Pronto"_s);
    EXPECT_FALSE(faixa.pastilhaDaEtapa()->campos().carregando);
    EXPECT_FALSE(faixa.pastilhaDaEtapa()->findChild<GiroNoRelogio*>());
    f.rotuloMcp = u"outro"_s;
    faixa.definir(f);
    EXPECT_NE(faixa.pastilhaDaEtapa(), etapa);

    // A pill squeezed below 44 px keeps only its mark, its label as tooltip.
    PastilhaDaFaixa pilula({u"ponto"_s, u"Pronto"_s, QColor(Qt::red), false, {}, {}, false, false, false});
    pilula.resize(40, 20);
    pilula.show();
    EXPECT_TRUE(pilula.semRotulo());
    EXPECT_EQ(pilula.toolTip(), u"Pronto"_s);
    pilula.resize(120, 20);
    EXPECT_FALSE(pilula.semRotulo());
    EXPECT_TRUE(pilula.toolTip().isEmpty());
}

// A pill painted over part of itself (its spinner turning, a pointer at its label's start,
// all of it) shows there what a whole painting of it shows: a part left of the label leaves
// the label alone, any part that reaches it draws it.
TEST_F(FaixaNaTela, APillPaintedInPartShowsWhatItsWholePaintingShows) {
    const struct {
        const char* nome;
        PastilhaDaFaixa::Campos campos;
    } pilulas[] = {
        {"girando", {u""_s, u"Respondendo"_s, QColor(0x3B82F6), false, {}, {}, true, false, false}},
        {"girando, estreita, travada",
         {u""_s, u"Executando a tarefa"_s, QColor(0x16A34A), true, {}, u"Fixo"_s, true, false, true}},
        {"com ponto e ação", {u"ponto"_s, u"Neste aparelho"_s, QColor(Qt::red), false, [](QWidget*) {}, {}, false,
                              false, false}},
    };
    for (const auto& caso : pilulas) {
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            PastilhaDaFaixa pilula(caso.campos);
            pilula.resize(pilula.sizeHint());
            const QColor atras = escuro ? QColor(0xFF1B1F24) : QColor(Qt::white);
            QImage inteira(pilula.size(), QImage::Format_ARGB32_Premultiplied);
            inteira.fill(atras);
            pilula.render(&inteira, QPoint(), QRegion(), QWidget::RenderFlags());
            const int meio = pilula.height() / 2;
            const QRect partes[] = {
                // The spinner's square and a little around it, as a turn repaints it.
                QRect(7, meio - 8, 16, 16),
                // Ending where the label starts, and one pixel into it.
                QRect(0, 0, 24, pilula.height()),
                QRect(0, 0, 26, pilula.height()),
                QRect(24, 0, 20, pilula.height()),
                pilula.rect(),
            };
            for (const QRect& parte : partes) {
                QImage emParte(pilula.size(), QImage::Format_ARGB32_Premultiplied);
                emParte.fill(atras);
                // The part is drawn where it lies in the pill (render puts a region's corner at the offset).
                pilula.render(&emParte, (parte & pilula.rect()).topLeft(), QRegion(parte), QWidget::RenderFlags());
                const QRect dentro = parte & pilula.rect();
                bool iguais = true;
                for (int y = dentro.top(); iguais && y <= dentro.bottom(); ++y)
                    for (int x = dentro.left(); iguais && x <= dentro.right(); ++x)
                        iguais = emParte.pixel(x, y) == inteira.pixel(x, y);
                EXPECT_TRUE(iguais) << caso.nome << (escuro ? " escuro " : " claro ") << parte.x() << "+"
                                    << parte.width();
            }
        }
    }
}

// The stage pill's spinner turns on its own: the pill keeps a copy of the strip under it and
// is opaque, so a turn paints neither the strip nor the widget the strip sits in, each of its
// dozen angles is drawn once and then copied, and the screen shows what a whole painting of
// the strip shows at that angle, in either theme, wide or narrow (a spinner alone); a change
// painted under it is taken up, and once the stage is over the strip paints under the pill again.
TEST_F(FaixaNaTela, ATurningStageSpinnerPaintsNothingUnderItAndShowsAWholePainting) {
    relogio::RelogioManual::instalar();
    servicos::movimentoReduzido().definir(false);
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        for (const int largura : {900, 480}) {
            SCOPED_TRACE(modo == tema::Modo::claro ? "light" : "dark");
            SCOPED_TRACE(largura);
            tema::aplicar(modo, 1.0);
            FaixaDeTrabalho f;
            f.contexto = ContextoVisual::vibeCoding;
            f.rotuloDaEtapa = u"Executando a tarefa"_s;
            f.etapaEmCurso = true;
            f.rotuloDoLugar = u"Neste aparelho"_s;
            QWidget base;
            base.setAutoFillBackground(true);
            base.resize(largura, 40);
            auto* faixa = new FaixaDeTrabalhoView(f, &base);
            faixa->setGeometry(0, 3, largura, 30);
            base.show();
            apoio::quadrosDoRelogio(10);
            PastilhaDaFaixa* etapa = faixa->pastilhaDaEtapa();
            ASSERT_TRUE(etapa && etapa->fundo());
            EXPECT_TRUE(etapa->testAttribute(Qt::WA_OpaquePaintEvent));
            QScreen* tela = base.screen();
            ASSERT_TRUE(tela);
            const QRect lugar(etapa->mapTo(&base, QPoint()), etapa->size());
            const auto naTela = [&] {
                return tela->grabWindow(base.winId(), lugar.x(), lugar.y(), lugar.width(), lugar.height()).toImage();
            };
            // What the screen shows of the pill equals the pill painted whole again at the same
            // angle (the pixels that differ, and the first of them). The repaint is waited for on
            // the window's own update timer; the spinner's clock stands still meanwhile.
            const auto igualAUmaPinturaInteira = [&](const char* quando) {
                const QImage mostrada = naTela();
                apoio::PinturasContadas daPastilha;
                etapa->installEventFilter(&daPastilha);
                const int antes = etapa->quadrosDesenhados();
                etapa->update();
                EXPECT_TRUE(QTest::qWaitFor([&] { return daPastilha.n.value(etapa) > 0; }, 2000)) << quando;
                etapa->removeEventFilter(&daPastilha);
                if (etapa->fundo()) EXPECT_GT(etapa->quadrosDesenhados(), antes) << quando << ": drawn whole, not copied";
                const QImage inteira = naTela();
                ASSERT_EQ(mostrada.size(), inteira.size()) << quando;
                int diferentes = 0;
                QPoint primeiro(-1, -1);
                for (int y = 0; y < inteira.height(); ++y)
                    for (int x = 0; x < inteira.width(); ++x)
                        if (mostrada.pixel(x, y) != inteira.pixel(x, y) && diferentes++ == 0) primeiro = QPoint(x, y);
                EXPECT_EQ(diferentes, 0) << quando << ": first at " << primeiro.x() << "," << primeiro.y();
            };

            apoio::PinturasContadas pinturas;
            qApp->installEventFilter(&pinturas);
            const int copias = etapa->fundo()->copias();
            const int desenhados = etapa->quadrosDesenhados();
            apoio::quadrosDoRelogio(160);
            qApp->removeEventFilter(&pinturas);
            EXPECT_GT(pinturas.n.value(etapa), 10) << "it turned";
            EXPECT_EQ(pinturas.n.value(faixa), 0);
            EXPECT_EQ(pinturas.n.value(&base), 0);
            EXPECT_LE(etapa->quadrosDesenhados() - desenhados, 12);
            EXPECT_EQ(etapa->fundo()->copias(), copias) << "the copy is taken once while nothing under it changes";
            for (int i = 0; i < 13; ++i) {
                apoio::quadrosDoRelogio(4);
                igualAUmaPinturaInteira("turning");
            }

            // The strip's own background changes: the spinner's frames show it too.
            const int antes = etapa->fundo()->copias();
            faixa->setStyleSheet(u"#faixa-de-trabalho { background: #209060; }"_s);
            apoio::quadrosDoRelogio(6);
            EXPECT_GT(etapa->fundo()->copias(), antes);
            for (int i = 0; i < 5; ++i) {
                apoio::quadrosDoRelogio(4);
                igualAUmaPinturaInteira("after the change");
            }

            // The stage is over: see-through again, what the strip paints shows under it.
            f.etapaEmCurso = false;
            f.rotuloDaEtapa = u"Pronto"_s;
            faixa->definir(f);
            apoio::quadrosDoRelogio(4);
            ASSERT_EQ(faixa->pastilhaDaEtapa(), etapa);
            EXPECT_EQ(etapa->fundo(), nullptr);
            EXPECT_FALSE(etapa->testAttribute(Qt::WA_OpaquePaintEvent));
            igualAUmaPinturaInteira("ready");
        }
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    apoio::refazerMovimentoReduzido();
    relogio::RelogioManual::desinstalar();
}

// A stage shown in place (answering, then ready, and back) looks as a strip built for it: the
// same pill, name, tooltip, spinner and size, narrow or wide, with or without an action; the
// strip keeps its height.
TEST_F(FaixaNaTela, AnotherStageInPlaceLooksAsAStripBuiltForIt) {
    struct Caso {
        int largura;
        ContextoVisual contexto;
        bool comAcao;
    };
    for (const Caso caso : {Caso{480, ContextoVisual::chatAgent, false}, Caso{900, ContextoVisual::chatAgent, false},
                            Caso{480, ContextoVisual::vibeCoding, true}, Caso{900, ContextoVisual::vibeCoding, true}}) {
        SCOPED_TRACE(caso.largura);
        SCOPED_TRACE(int(caso.contexto));
        const auto faixaNa = [&](bool emCurso) {
            FaixaDeTrabalho f;
            f.contexto = caso.contexto;
            f.rotuloDaEtapa = emCurso ? u"Respondendo"_s : u"Pronto"_s;
            f.etapaEmCurso = emCurso;
            if (caso.contexto == ContextoVisual::vibeCoding) f.rotuloDoLugar = u"Neste aparelho"_s;
            if (caso.comAcao) f.acaoDaEtapa = [](QWidget*) {};
            return f;
        };
        FaixaDeTrabalhoView faixa(faixaNa(false));
        faixa.resize(caso.largura, 30);
        faixa.show();
        QCoreApplication::processEvents();
        const int altura = faixa.heightForWidth(caso.largura) > 0 ? faixa.heightForWidth(caso.largura)
                                                                   : faixa.sizeHint().height();
        PastilhaDaFaixa* etapa = faixa.pastilhaDaEtapa();
        for (const bool emCurso : {true, false, true}) {
            SCOPED_TRACE(emCurso);
            faixa.definir(faixaNa(emCurso));
            QCoreApplication::processEvents();
            FaixaDeTrabalhoView nova(faixaNa(emCurso));
            nova.resize(caso.largura, 30);
            nova.show();
            QCoreApplication::processEvents();
            ASSERT_EQ(faixa.pastilhaDaEtapa(), etapa);
            const PastilhaDaFaixa* feita = nova.pastilhaDaEtapa();
            EXPECT_EQ(etapa->objectName(), feita->objectName());
            EXPECT_EQ(etapa->toolTip(), feita->toolTip());
            EXPECT_EQ(etapa->accessibleName(), feita->accessibleName());
            EXPECT_EQ(etapa->sizeHint(), feita->sizeHint());
            EXPECT_EQ(etapa->semRotulo(), feita->semRotulo());
            EXPECT_EQ(etapa->rotuloVisivel(), feita->rotuloVisivel());
            EXPECT_EQ(etapa->cursor().shape(), feita->cursor().shape());
            EXPECT_EQ(bool(etapa->findChild<GiroNoRelogio*>()), emCurso);
            EXPECT_EQ(etapa->geometry(), feita->geometry());
            EXPECT_EQ(faixa.accessibleName(), nova.accessibleName());
            const int alturaAgora = faixa.heightForWidth(caso.largura) > 0 ? faixa.heightForWidth(caso.largura)
                                                                            : faixa.sizeHint().height();
            EXPECT_EQ(alturaAgora, altura);
        }
    }
}

TEST_F(FaixaNaTela, ANarrowStripsPillsAreNoWiderThanTheirWords) {
    // At the narrowest window the stage pill sits after the product label at its own width;
    // the room left over stays empty instead of stretching the pill across the bar.
    for (const ContextoVisual contexto : {ContextoVisual::chatAgent, ContextoVisual::vibeCoding}) {
        FaixaDeTrabalho f;
        f.contexto = contexto;
        f.rotuloDaEtapa = u"Pronto"_s;
        f.rotuloDoLugar = u"Neste aparelho"_s;
        for (const int largura : {480, 599}) {
            SCOPED_TRACE(largura);
            FaixaDeTrabalhoView faixa(f);
            faixa.resize(largura, 30);
            faixa.show();
            QCoreApplication::processEvents();
            for (PastilhaDaFaixa* p : {faixa.pastilhaDaEtapa(), faixa.pastilhaDoLugar()}) {
                if (!p) continue;
                EXPECT_LE(p->width(), p->sizeHint().width()) << p->campos().rotulo.toStdString();
                EXPECT_FALSE(p->semRotulo()) << "there is room for the words";
            }
            if (largura == 480)
                apoio::salvarCaptura(&faixa, contexto == ContextoVisual::vibeCoding ? u"faixa_480_codigo_claro"_s
                                                                                     : u"faixa_480_chat_claro"_s);
        }
    }
}

TEST_F(FaixaNaTela, AWideStripWrapsItsPillsOntoMoreLinesCentredInEachLine) {
    FaixaDeTrabalho f;
    f.contexto = ContextoVisual::vibeCoding;
    f.rotuloDaEtapa = u"Verificando o resultado"_s;
    f.etapaEmCurso = true;
    f.rotuloDoProjeto = u"migracao-do-faturamento-2024"_s;
    f.rotuloDoLugar = u"Servidor de homologação"_s;
    f.rotuloMcp = u"github, postgres, sentry"_s;
    QWidget moldura;
    auto* coluna = new QVBoxLayout(&moldura);
    coluna->setContentsMargins(0, 0, 0, 0);
    auto* faixa = new FaixaDeTrabalhoView(f);
    coluna->addWidget(faixa);
    coluna->addStretch();
    const auto medir = [&](int largura) {
        moldura.resize(largura, 200);
        moldura.show();
        QCoreApplication::processEvents();
        coluna->activate();
    };
    const auto centro = [](QWidget* w) { return w->geometry().center().y(); };

    // Wide enough: one line, every item in the middle of it.
    medir(1200);
    QWidget* rotulo = faixa->findChild<RotuloLumora*>();
    ASSERT_TRUE(rotulo && faixa->pastilhaDoLugar() && faixa->pastilhaMcp() && faixa->pastilhaDaEtapa());
    const int umaLinha = faixa->height();
    for (QWidget* w :
         {static_cast<QWidget*>(faixa->pastilhaDoLugar()), static_cast<QWidget*>(faixa->pastilhaMcp()),
          static_cast<QWidget*>(faixa->pastilhaDaEtapa())})
        EXPECT_LE(std::abs(centro(w) - centro(rotulo)), 1) << w->objectName().toStdString();
    EXPECT_FALSE(faixa->pastilhaDaEtapa()->semRotulo()) << "wide: the stage keeps its label while running";

    // At 600 the items no longer fit on one line: the strip grows a line, 5 px apart, and
    // no item is cut.
    medir(600);
    EXPECT_GT(faixa->height(), umaLinha + 5);
    EXPECT_GT(faixa->pastilhaDaEtapa()->y(), rotulo->geometry().bottom());
    for (QWidget* w :
         {static_cast<QWidget*>(faixa->pastilhaDoLugar()), static_cast<QWidget*>(faixa->pastilhaMcp()),
          static_cast<QWidget*>(faixa->pastilhaDaEtapa())}) {
        EXPECT_TRUE(faixa->rect().contains(w->geometry())) << w->objectName().toStdString();
        EXPECT_EQ(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
    }
    EXPECT_FALSE(faixa->pastilhaDaEtapa()->semRotulo());
    apoio::salvarCaptura(&moldura, u"faixa_600_quebra_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    faixa->definir(f);
    medir(600);
    apoio::salvarCaptura(&moldura, u"faixa_600_quebra_escuro"_s);
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST_F(FaixaNaTela, TheSurfaceCardShowsItsButtonOnlyWithAnAction) {
    EstadoDaSuperficie::Campos c;
    c.titulo = u"Nenhum modelo configurado."_s;
    c.mensagem = u"Escolha um provedor de IA para começar."_s;
    c.tom = TomDaSuperficie::erro;
    c.rotuloDaAcao = u"Configurar"_s;
    EstadoDaSuperficie semAcao(c);
    EXPECT_FALSE(semAcao.botao());
    EXPECT_TRUE(semAcao.property("regiaoViva").toBool());
    int vezes = 0;
    c.acao = [&vezes] { ++vezes; };
    c.compacta = true;
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        EstadoDaSuperficie cartao(c);
        ASSERT_TRUE(cartao.botao());
        cartao.resize(600, cartao.sizeHint().height());
        cartao.show();
        cartao.botao()->click();
        // Narrower than 430: the button goes under the row.
        const int alturaLarga = cartao.sizeHint().height();
        cartao.resize(400, 200);
        EXPECT_GT(cartao.sizeHint().height(), alturaLarga);
        cartao.resize(400, cartao.sizeHint().height());
        apoio::salvarCaptura(&cartao, escuro ? u"estado_superficie_escuro"_s : u"estado_superficie_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    EXPECT_EQ(vezes, 2);
    c.tom = TomDaSuperficie::atencao;
    c.mensagem = u"  "_s;
    EstadoDaSuperficie atencao(c);
    EXPECT_FALSE(atencao.property("regiaoViva").toBool());
    EXPECT_FALSE(atencao.findChild<QLabel*>(u"mensagem"_s));
    EXPECT_EQ(atencao.accessibleName(), u"Nenhum modelo configurado."_s);
}
