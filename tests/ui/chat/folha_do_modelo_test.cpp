#include "core/app_state/servicos.h"
#include "ui/chat/folha_do_modelo.h"

#include "apoio/captura.h"
#include "apoio/servidor_simulado.h"
#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/texto/idioma.h"
#include "apoio/movimento_de_teste.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// ---- Levels: labels, phrases and whether a model offers the choice

TEST(RotulosDeRaciocinio, KnownLevelsEmptyAndUnknownTexts) {
    struct Caso {
        QString nivel, rotulo, frase;
    };
    const QList<Caso> casos{
        {u"auto"_s, u"automático"_s, u"o modelo decide"_s},
        {u"off"_s, u"off"_s, u"responde direto, o mais rápido"_s},
        {u"minimal"_s, u"mínimo"_s, u"quase sem pensar, bem rápido"_s},
        {u"xhigh"_s, u"muito"_s, u"pensa bem mais, mais lento"_s},
        {u"max"_s, u"ao máximo"_s, u"o mais profundo e o mais lento"_s},
        {QString(), u"automático"_s, QString()},
        {u"ultra"_s, u"Ultra"_s, QString()},
        // Compared exactly: another case is another level.
        {u"High"_s, u"High"_s, QString()},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(folha_do_modelo::rotuloDoNivelDeRaciocinio(c.nivel), c.rotulo) << c.nivel.toStdString();
        EXPECT_EQ(folha_do_modelo::fraseDoNivelDeRaciocinio(c.nivel), c.frase) << c.nivel.toStdString();
    }
    EXPECT_EQ(CartaoDeRaciocinio::maiuscula(QString()), QString());
}

TEST(SelosDoModelo, SealPlanAndCreditOnceEach) {
    struct Caso {
        const char* info;
        QStringList selos;
    };
    const QList<Caso> casos{
        {R"("texto")", {}},
        {R"({})", {}},
        {R"({"selo":" Novo ","plano":"Pro","cobranca":"credito"})", {u"Novo"_s, u"Pro"_s, u"crédito"_s}},
        {R"({"selo":"Pro","plano":"Pro"})", {u"Pro"_s}},
        {R"({"credito":true,"selo":"crédito"})", {u"crédito"_s}},
        {R"({"credito":"true","plano":"  "})", {}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(folha_do_modelo::selosDoModelo(Json::parse(c.info)), c.selos) << c.info;
}

TEST(LinhaDaFalhaDeFundo, KeysInTheAddressAreRedacted) {
    const QString linha = folha_do_modelo::linhaDaFalhaDeFundo(
        u"HTTP 400 em https://x.test/v1/models?key=AIzaSyAbcdefghijklmnopqrstuvwxyz0123456"_s);
    EXPECT_TRUE(linha.startsWith(
        u"[modelos] nao atualizei a lista sozinho: HTTP 400 em https://x.test/v1/models?key="_s));
    EXPECT_FALSE(linha.contains(u"AIzaSy"_s));
}

// The central state with a house provider and a generic one.
class FolhaDeModelos : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        janela = std::make_unique<QWidget>();
        janela->resize(900, 760);
        ancora = new QPushButton(u"Modelo"_s, janela.get());
        ancora->move(420, 690);
        janela->show();
        depuracao::desviarParaTeste([this](const QString& l) { linhas << l; });
    }
    void TearDown() override {
        depuracao::desviarParaTeste(nullptr);
        AvisoNoTopo::esconderAvisos();
        janela.reset();
        girar();
        TurnoDoDono::TearDown();
    }

    static ProviderProfile daCasa() {
        ProviderProfile p = perfil(u"casa"_s, u"Lumora"_s);
        p.presetId = u"lumora"_s;
        p.models = {u"Lumora"_s, u"Tesku"_s, u"Outro"_s};
        return p;
    }
    static ProviderProfile generico() {
        ProviderProfile p = perfil(u"p1"_s, u"modelo-a"_s);
        p.models = {u"modelo-a"_s, u"modelo-b"_s, u"visao-c"_s};
        return p;
    }

    FolhaDoModelo* folha(std::optional<Conversation> c = std::nullopt,
                         std::optional<QString> id = std::nullopt,
                         folha_do_modelo::AoEscolherNivel aoEscolher = {}) {
        auto* f = new FolhaDoModelo(std::move(aoEscolher), std::move(c), std::move(id), estado().provedores(),
                                    estado().ajustes(), estado().conversaAberta(), estado().sessaoDaConta(),
                                    janela.get());
        f->resize(380, 580);
        f->show();
        girar();
        return f;
    }
    static QStringList secoes(QWidget* f) {
        QStringList ids;
        for (QWidget* w : f->findChildren<QWidget*>())
            if (w->objectName().startsWith(u"model-provider-"_s) && w->isVisibleTo(f))
                ids << w->objectName().mid(15);
        ids.sort();
        return ids;
    }
    static QStringList linhasDe(QWidget* f, const QString& provedor) {
        QStringList modelos;
        const QString prefixo = u"modelo-"_s + provedor + u"-"_s;
        for (QWidget* w : f->findChildren<QWidget*>())
            if (w->objectName().startsWith(prefixo) && w->isVisibleTo(f))
                modelos << w->objectName().mid(prefixo.size());
        return modelos;
    }
    static QWidget* linha(QWidget* f, const QString& provedor, const QString& modelo) {
        return f->findChild<QWidget*>(u"modelo-"_s + provedor + u"-"_s + modelo);
    }

    std::unique_ptr<QWidget> janela;
    QPushButton* ancora = nullptr;
    QStringList linhas;
};

TEST_F(FolhaDeModelos, OfferedLevelsDependOnProviderModelAndZuMode) {
    estado().provedores().definirProvedores({daCasa(), generico()});
    Conversation c = conversa(u"c1"_s, u"casa"_s, u"Lumora"_s);
    EXPECT_EQ(estado().ajustes().niveisDeRaciocinioDe(c),
              (QStringList{u"off"_s, u"low"_s, u"medium"_s, u"xhigh"_s}));
    EXPECT_TRUE(folha_do_modelo::modeloEscolheRaciocinio(estado().ajustes(), c));

    Conversation g = conversa(u"c2"_s, u"p1"_s, u"modelo-a"_s);
    EXPECT_EQ(estado().ajustes().niveisDeRaciocinioDe(g),
              (QStringList{u"auto"_s, u"off"_s, u"low"_s, u"medium"_s, u"high"_s, u"xhigh"_s, u"max"_s}));
    EXPECT_TRUE(folha_do_modelo::modeloEscolheRaciocinio(estado().ajustes(), g));

    // One level: no choice.
    mudarPerfil(1, [&](ProviderProfile& alvo) {
        alvo.modelInfo = Json::parse(R"({"modelo-a":{"levels":["auto"]}})");
    });
    EXPECT_FALSE(folha_do_modelo::modeloEscolheRaciocinio(estado().ajustes(), g));
    // Not capable of reasoning: no choice.
    mudarPerfil(1, [&](ProviderProfile& alvo) {
        alvo.modelInfo = Json::parse(R"({"modelo-a":{"capacidades":{"raciocinio":false}}})");
    });
    EXPECT_FALSE(folha_do_modelo::modeloEscolheRaciocinio(estado().ajustes(), g));
    // ZU mode: no choice whatever the model.
    mudarPerfil(1, [&](ProviderProfile& alvo) { alvo.modelInfo = Json::object(); });
    g.zu = true;
    EXPECT_FALSE(folha_do_modelo::modeloEscolheRaciocinio(estado().ajustes(), g));
}

// ---- The card

TEST_F(FolhaDeModelos, ADragReportsOnceAtItsEndAndNothingWhenItComesBack) {
    CartaoDeRaciocinio cartao;
    cartao.resize(340, 90);
    cartao.show();
    cartao.definir({u"auto"_s, u"off"_s, u"low"_s, u"medium"_s, u"high"_s}, u"low"_s, u"auto"_s,
                   u"Modelo A"_s);
    QSignalSpy escolhas(&cartao, &CartaoDeRaciocinio::nivelEscolhido);
    QSlider* s = cartao.deslizante();
    EXPECT_EQ(s->value(), 2);
    EXPECT_EQ(cartao.titulo()->text(), u"Pouco"_s);
    EXPECT_EQ(s->toolTip(), u"Pouco: mais rápido"_s);

    // Across several stops and back to the start: nothing.
    s->setSliderDown(true);
    s->setSliderPosition(4);
    EXPECT_EQ(cartao.titulo()->text(), u"Bastante"_s);
    s->setSliderPosition(0);
    s->setSliderPosition(2);
    s->setSliderDown(false);
    EXPECT_EQ(escolhas.size(), 0);

    // A drag to another stop: one report, at the end.
    s->setSliderDown(true);
    s->setSliderPosition(3);
    s->setSliderPosition(4);
    EXPECT_EQ(escolhas.size(), 0);
    s->setSliderDown(false);
    ASSERT_EQ(escolhas.size(), 1);
    EXPECT_EQ(escolhas[0][0].toString(), u"high"_s);

    // Outside a drag (keys): every new stop reports.
    s->setValue(1);
    ASSERT_EQ(escolhas.size(), 2);
    EXPECT_EQ(escolhas[1][0].toString(), u"off"_s);
}

TEST_F(FolhaDeModelos, ResetComparesTextsAndFewLevelsDisableTheSlider) {
    CartaoDeRaciocinio cartao;
    QSignalSpy escolhas(&cartao, &CartaoDeRaciocinio::nivelEscolhido);
    // A current level outside the list shows the first stop; reset still compares texts.
    cartao.definir({u"low"_s, u"medium"_s}, u"ultra"_s, u"medium"_s, u"M"_s);
    EXPECT_EQ(cartao.indiceExibido(), 0);
    EXPECT_TRUE(cartao.restaurar()->isEnabled());
    cartao.restaurar()->click();
    ASSERT_EQ(escolhas.size(), 1);
    EXPECT_EQ(escolhas[0][0].toString(), u"medium"_s);
    cartao.definir({u"low"_s, u"medium"_s}, u"medium"_s, u"medium"_s, u"M"_s);
    EXPECT_FALSE(cartao.restaurar()->isEnabled());

    cartao.definir({u"auto"_s}, u"auto"_s, u"auto"_s, u"M"_s);
    EXPECT_FALSE(cartao.deslizante()->isEnabled());
    EXPECT_EQ(cartao.deslizante()->maximum(), 1);
    EXPECT_EQ(cartao.deslizante()->value(), 0);
    // An unknown level: its label alone in the tooltip.
    cartao.definir({u"ultra"_s, u"low"_s}, u"ultra"_s, u"low"_s, u"M"_s);
    EXPECT_EQ(cartao.deslizante()->toolTip(), u"Ultra"_s);
}

// ---- The sheet

TEST_F(FolhaDeModelos, SearchHidesProvidersWithoutMatchesAndExpandsTheOthers) {
    estado().provedores().definirProvedores({daCasa(), generico()});
    FolhaDoModelo* f = folha();
    // Only the open conversation's provider (the active one) starts expanded.
    EXPECT_EQ(f->expandidos(), QSet<QString>{u"casa"_s});
    EXPECT_EQ(linhasDe(f, u"p1"_s), QStringList());
    f->alternarBusca();
    auto* campo = f->findChild<QLineEdit*>(u"seletor-campo-busca"_s);
    ASSERT_TRUE(campo);
    QTest::keyClicks(campo, u"VISAO"_s);
    girar();
    EXPECT_EQ(f->busca(), u"visao"_s);
    EXPECT_EQ(secoes(f), QStringList{u"p1"_s});
    EXPECT_EQ(linhasDe(f, u"p1"_s), QStringList{u"visao-c"_s});
    // Hiding the field clears the text and brings the earlier expansion back.
    f->alternarBusca();
    EXPECT_EQ(f->busca(), QString());
    EXPECT_EQ(secoes(f), (QStringList{u"casa"_s, u"p1"_s}));
    EXPECT_EQ(linhasDe(f, u"p1"_s), QStringList());
}

TEST_F(FolhaDeModelos, TheHouseOffersItsCodingEngineOnlyInCodeMode) {
    estado().provedores().definirProvedores({daCasa()});
    Conversation c = conversa(u"c1"_s, u"casa"_s, u"Lumora"_s);
    aguardar(servicos::db().upsertConversation(c));
    estado().conversaAberta().mudarAtual(c);
    FolhaDoModelo* f = folha(c, c.id);
    EXPECT_EQ(linhasDe(f, u"casa"_s), (QStringList{u"Lumora"_s, u"Outro"_s}));
    EXPECT_TRUE(linha(f, u"casa"_s, u"Lumora"_s)->property("escolhido").toBool());
    delete f;
    c.codigo = true;
    estado().conversaAberta().mudarAtual(c);
    f = folha(c, c.id);
    EXPECT_EQ(linhasDe(f, u"casa"_s), (QStringList{u"Tesku"_s, u"Outro"_s}));
    // The section shows "Lumora" as its name, whatever the profile's own name.
    EXPECT_TRUE(f->findChild<QWidget*>(u"model-provider-casa"_s));
}

TEST_F(FolhaDeModelos, PickingForAnotherConversationLeavesTheActiveProviderAndDefault) {
    estado().provedores().definirProvedores({daCasa(), generico()});
    Conversation aberta = conversa(u"aberta"_s, u"casa"_s, u"Lumora"_s);
    Conversation outra = conversa(u"outra"_s, u"casa"_s, u"Lumora"_s);
    aguardar(servicos::db().upsertConversation(aberta));
    aguardar(servicos::db().upsertConversation(outra));
    estado().conversaAberta().mudarAtual(aberta);
    aguardar(estado().provedores().definirProvedorAtivo(u"casa"_s));
    FolhaDoModelo* f = folha(outra, outra.id);
    QSignalSpy fechar(f, &FolhaDoModelo::fecharPedido);
    aguardar(f->escolherModelo(generico(), u"modelo-b"_s));
    EXPECT_EQ(fechar.size(), 1);
    const std::optional<Conversation> gravada = aguardar(servicos::db().getConversation(u"outra"_s));
    ASSERT_TRUE(gravada);
    EXPECT_EQ(gravada->model, u"modelo-b"_s);
    EXPECT_EQ(gravada->providerId, u"p1"_s);
    EXPECT_EQ(servicos::store().activeProviderId().value_or(QString()), u"casa"_s);
    EXPECT_EQ(estado().provedores().provedores()[1].model, u"modelo-a"_s);
    EXPECT_EQ(estado().conversaAberta().atual()->model, u"Lumora"_s);

    // For the open conversation the provider becomes the active one and its default changes.
    aguardar(f->escolherModelo(generico(), u"modelo-b"_s));
    FolhaDoModelo* g = folha(aberta, aberta.id);
    aguardar(g->escolherModelo(generico(), u"visao-c"_s));
    EXPECT_EQ(estado().conversaAberta().atual()->model, u"visao-c"_s);
    EXPECT_EQ(servicos::store().activeProviderId().value_or(QString()), u"p1"_s);
    EXPECT_EQ(estado().provedores().provedores()[1].model, u"visao-c"_s);
}

TEST_F(FolhaDeModelos, AnUnavailableModelExplainsItselfInsteadOfBeingChosen) {
    ProviderProfile p = generico();
    p.modelInfo = Json::parse(R"({"modelo-b":{"status":"offline","status_hint":"Volta amanhã."},
                                   "visao-c":{"status":"manutencao"},
                                   "modelo-a":{"status":"online","descricao":"Rápido"}})");
    estado().provedores().definirProvedores({p});
    FolhaDoModelo* f = folha();
    QSignalSpy fechar(f, &FolhaDoModelo::fecharPedido);
    EXPECT_TRUE(linha(f, u"p1"_s, u"modelo-a"_s)->property("disponivel").toBool());
    EXPECT_FALSE(linha(f, u"p1"_s, u"modelo-b"_s)->property("disponivel").toBool());
    static_cast<Tocavel*>(linha(f, u"p1"_s, u"modelo-b"_s))->tocar();
    girar();
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Volta amanhã."_s));
    static_cast<Tocavel*>(linha(f, u"p1"_s, u"visao-c"_s))->tocar();
    girar();
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Esse motor está desligado no servidor."_s));
    EXPECT_EQ(fechar.size(), 0);
    // The hint is the second line of an unavailable row; the description of an available one.
    EXPECT_EQ(
        linha(f, u"p1"_s, u"modelo-b"_s)->findChild<QLabel*>(u"segunda-linha"_s)->property("textoInteiro"),
        u"Volta amanhã."_s);
    EXPECT_EQ(
        linha(f, u"p1"_s, u"modelo-a"_s)->findChild<QLabel*>(u"segunda-linha"_s)->property("textoInteiro"),
        u"Rápido"_s);
}

TEST_F(FolhaDeModelos, AFailedReloadShowsItsTextAndStopsTheSpinner) {
    apoio::ServidorSimulado servidor;
    registry::substituirParaTeste(nullptr);
    ProviderProfile p = generico();
    p.baseUrl = servidor.url() + u"/v1"_s;
    p.models.clear();
    estado().provedores().definirProvedores({p});
    servidor.roteirizar("GET", u"/v1/models"_s,
                        apoio::Roteiro::json(500, R"({"error":{"message":"quebrou"}})"));
    FolhaDoModelo* f = folha();
    // An empty list offers "Buscar".
    auto* buscar = f->findChild<QPushButton*>(u"buscar-modelos-p1"_s);
    ASSERT_TRUE(buscar);
    buscar->click();
    EXPECT_EQ(f->recarregando(), std::optional<QString>(u"p1"_s));
    EXPECT_TRUE(f->findChild<QWidget*>(u"recarregando-p1"_s));
    ate([&] { return !f->recarregando(); });
    ASSERT_TRUE(f->erro());
    EXPECT_FALSE(f->erro()->isEmpty());
    EXPECT_TRUE(f->findChild<QLabel*>(u"seletor-erro"_s)->isVisibleTo(f));
    EXPECT_EQ(f->findChild<QLabel*>(u"seletor-erro"_s)->text(), *f->erro());
    EXPECT_FALSE(f->findChild<QWidget*>(u"recarregando-p1"_s));
    EXPECT_TRUE(f->findChild<QToolButton*>(u"recarregar-p1"_s));

    // A reload that works clears the error and fills the list.
    servidor.roteirizar("GET", u"/v1/models"_s,
                        apoio::Roteiro::json(200, R"({"data":[{"id":"m1"},{"id":"m2"}]})"));
    f->findChild<QToolButton*>(u"recarregar-p1"_s)->click();
    ate([&] { return !f->recarregando(); });
    EXPECT_FALSE(f->erro());
    EXPECT_EQ(estado().provedores().provedores()[0].models, (QStringList{u"m1"_s, u"m2"_s}));
    EXPECT_EQ(linhasDe(f, u"p1"_s), (QStringList{u"m1"_s, u"m2"_s}));
}

TEST_F(FolhaDeModelos, ABackgroundRefreshFailureOnlyWritesADebugLine) {
    transporte->falharModelos = true;
    estado().provedores().definirProvedores({generico()});
    FolhaDoModelo* f = folha();
    f->comecar();
    ate([&] { return !linhas.isEmpty(); });
    EXPECT_TRUE(linhas.contains(u"[modelos] nao atualizei a lista sozinho: sem modelos"_s))
        << linhas.join(u'\n').toStdString();
    girar();
    EXPECT_FALSE(f->erro());
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty());
}

TEST_F(FolhaDeModelos, ChoosingALevelKeepsTheSheetOpenAndGoesToTheCallback) {
    estado().provedores().definirProvedores({generico()});
    QStringList recebidos;
    FolhaDoModelo* f = folha(std::nullopt, std::nullopt, [&recebidos](QString nivel) -> QCoro::Task<> {
        recebidos << nivel;
        co_return;
    });
    QSignalSpy fechar(f, &FolhaDoModelo::fecharPedido);
    auto* cartao = f->findChild<CartaoDeRaciocinio*>();
    ASSERT_TRUE(cartao);
    cartao->deslizante()->setValue(4);
    girar();
    EXPECT_EQ(recebidos, QStringList{u"high"_s});
    EXPECT_EQ(f->nivelEscolhido(), std::optional<QString>(u"high"_s));
    EXPECT_EQ(fechar.size(), 0);
    auto* resumo = f->findChild<QLabel*>(u"seletor-modelo-resumo"_s);
    EXPECT_EQ(resumo->property("textoInteiro").toString(),
              estado().provedores().rotuloDoModelo(u"modelo-a"_s) + u" · bastante"_s);
}

TEST_F(FolhaDeModelos, WithoutProvidersTheSummaryCountsNoModels) {
    estado().provedores().definirProvedores({});
    FolhaDoModelo* f = folha();
    EXPECT_EQ(f->findChild<QLabel*>(u"seletor-modelo-resumo"_s)->property("textoInteiro").toString(),
              u"0 · Modelos"_s);
    EXPECT_TRUE(f->findChild<QPushButton*>(u"seletor-gerenciar-provedores"_s));
    EXPECT_TRUE(f->findChild<QPushButton*>(u"seletor-adicionar-provedor"_s));
}

TEST_F(FolhaDeModelos, AFilteredProviderCountsItsChosenModelsAndShowsAll) {
    ProviderProfile p = generico();
    p.modelosVisiveis = QStringList{u"modelo-b"_s};
    estado().provedores().definirProvedores({p});
    FolhaDoModelo* f = folha();
    EXPECT_EQ(f->findChild<QLabel*>(u"contagem-p1"_s)->text(), u"1/3 modelos"_s);
    // The count in the other languages, filtered, whole and of a single model.
    {
        const struct {
            const char* lingua;
            const char16_t *filtrada, *inteira, *uma;
        } casos[] = {
            {"en", u"1/3 models", u"3 models", u"1 model"},
            {"es", u"1/3 modelos", u"3 modelos", u"1 modelo"},
            {"ja", u"1/3 件のモデル", u"3 件のモデル", u"1 件のモデル"},
        };
        ProviderProfile inteiro = generico();
        inteiro.id = u"p2"_s;
        ProviderProfile um = generico();
        um.id = u"p3"_s;
        um.models = QStringList{u"modelo-a"_s};
        estado().provedores().definirProvedores({p, inteiro, um});
        for (const auto& c : casos) {
            Idioma::aplicar(QString::fromLatin1(c.lingua));
            FolhaDoModelo* g = folha();
            for (const auto& [id, texto] :
                 {std::pair{u"contagem-p1"_s, c.filtrada}, std::pair{u"contagem-p2"_s, c.inteira},
                  std::pair{u"contagem-p3"_s, c.uma}}) {
                const QLabel* rotulo = g->findChild<QLabel*>(id);
                ASSERT_TRUE(rotulo) << id.toStdString();
                EXPECT_EQ(rotulo->text(), QString::fromUtf16(texto)) << c.lingua;
            }
            delete g;
        }
        Idioma::aplicar(u"pt"_s);
        estado().provedores().definirProvedores({p});
        f = folha();
    }
    EXPECT_EQ(linhasDe(f, u"p1"_s), QStringList{u"modelo-b"_s});
    auto* todos = f->findChild<QPushButton*>(u"mostrar-todos-p1"_s);
    ASSERT_TRUE(todos);
    EXPECT_EQ(todos->text(), u"Mostrar todos (3)"_s);
    todos->click();
    girar();
    EXPECT_EQ(linhasDe(f, u"p1"_s).size(), 3);
    EXPECT_EQ(f->findChild<QPushButton*>(u"mostrar-todos-p1"_s)->text(), u"Mostrar só os escolhidos"_s);
}

TEST_F(FolhaDeModelos, TheSheetOpensAnchoredAndClosesAfterAChoice) {
    ProviderProfile p = generico();
    p.modelInfo = Json::parse(R"({"modelo-a":{"descricao":"Rápido e barato","selo":"Novo"},
                                   "modelo-b":{"status":"offline","status_hint":"Em manutenção"}})");
    estado().provedores().definirProvedores({daCasa(), p});
    // The background refresh of each opening finds the same list. The scripted transport
    // hands its list over only once (GCC 12 moves the member out in its co_return), so it
    // is set again before each opening.
    const QStringList oferecidos = p.models;
    Conversation c = conversa(u"c1"_s, u"p1"_s, u"modelo-a"_s);
    aguardar(servicos::db().upsertConversation(c));
    estado().conversaAberta().mudarAtual(c);
    // Captured as it rests: a grab of the frame while its entrance still fades comes out black.
    servicos::movimentoReduzido().definir(true);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        transporte->modelosOferecidos = oferecidos;
        auto aberta = folha_do_modelo::showModelSheet(ancora, {}, c, c.id);
        girar();
        largura::Dropdown* d = largura::dropdownAberto(janela.get());
        ASSERT_TRUE(d);
        ASSERT_TRUE(d->findChild<FolhaDoModelo*>());
        EXPECT_EQ(d->geometria().largura, 380);
        apoio::salvarCaptura(janela.get(),
                             escuro ? u"folha_de_modelos_escuro"_s : u"folha_de_modelos_claro"_s);
        // Closed without a choice: nothing changes.
        d->fechar();
        aguardar(std::move(aberta));
        EXPECT_EQ(estado().conversaAberta().atual()->model, u"modelo-a"_s);
    }
    apoio::refazerMovimentoReduzido();
    tema::aplicar(tema::Modo::claro, 1.0);
    transporte->modelosOferecidos = oferecidos;
    auto aberta = folha_do_modelo::showModelSheet(ancora, {}, c, c.id);
    girar();
    auto* f = largura::dropdownAberto(janela.get())->findChild<FolhaDoModelo*>();
    QWidget* visao = linha(f, u"p1"_s, u"visao-c"_s);
    ASSERT_TRUE(visao);
    static_cast<Tocavel*>(visao)->tocar();
    aguardar(std::move(aberta));
    EXPECT_FALSE(largura::dropdownAberto(janela.get()));
    EXPECT_EQ(estado().conversaAberta().atual()->model, u"visao-c"_s);
    tema::aplicar(tema::Modo::claro, 1.0);
}

} // namespace

// On the narrowest window a long provider name, model summary and description end with an
// ellipsis within their row, the whole text in the tooltip; a short one is shown whole.
TEST_F(FolhaDeModelos, LongNamesEndWithAnEllipsisInsideANarrowSheet) {
    ProviderProfile p = generico();
    p.name = u"Personalizado (compatível com OpenAI) do servidor da sala de reuniões"_s;
    p.model = u"modelo-de-teste-com-um-nome-bem-comprido-que-nao-cabe"_s;
    p.models = {p.model, u"m2"_s};
    p.modelInfo = Json::object();
    p.modelInfo[json::utf8(u"m2"_s)] =
        Json{{"descricao", "Uma descrição longa de um modelo pequeno que "
                           "ocupa muito mais que a largura da folha estreita"}};
    estado().provedores().definirProvedores({p});
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        FolhaDoModelo* f = folha();
        f->resize(380, 580);
        girar();
        QStringList vistos;
        for (QLabel* l : f->findChildren<QLabel*>()) {
            const QString inteiro = l->property("textoInteiro").toString();
            if (inteiro.isEmpty() || !l->isVisibleTo(f)) continue;
            vistos << l->objectName();
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width())
                << l->objectName().toStdString() << ": " << l->text().toStdString();
            EXPECT_LE(l->mapTo(f, QPoint(l->width(), 0)).x(), f->width()) << l->objectName().toStdString();
            if (l->text() != inteiro) {
                EXPECT_TRUE(l->text().endsWith(u'…')) << l->text().toStdString();
                EXPECT_EQ(l->toolTip(), inteiro) << l->objectName().toStdString();
            }
        }
        EXPECT_TRUE(vistos.contains(u"nome-p1"_s)) << vistos.join(u", "_s).toStdString();
        auto* nome = f->findChild<QLabel*>(u"nome-p1"_s);
        EXPECT_NE(nome->text(), p.name) << "the name does not fit 380 px and is cut";
        apoio::salvarCaptura(f,
                             escuro ? u"folha_modelos_estreita_escuro"_s : u"folha_modelos_estreita_claro"_s);
        // Wide enough, the same row shows the whole name without a tooltip.
        f->resize(900, 580);
        girar();
        EXPECT_EQ(nome->text(), p.name);
        EXPECT_TRUE(nome->toolTip().isEmpty());
        delete f;
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}
