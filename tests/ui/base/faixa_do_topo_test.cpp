#include "ui/base/faixa_do_topo.h"

#include "apoio/janela_de_teste.h"
#include "apoio/tarefa.h"
#include "ui/base/avatares.h"

#include "apoio/captura.h"
#include "core/base/relogio.h"
#include "apoio/movimento_de_teste.h"
#include "core/app_state/servicos.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QBuffer>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

#include <gtest/gtest.h>

namespace {

class FaixasTest : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar();
        apoio::refazerFaixasDoTopo();
        overlayDoApp() = nullptr;
        tema::aplicar(tema::Modo::claro, 1.0);
        janela = std::make_unique<QWidget>();
        janela->resize(1000, 400);
        janela->show();
    }
    void TearDown() override {
        janela.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        apoio::refazerFaixasDoTopo();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        relogio::RelogioManual::desinstalar();
        tema::aplicar(tema::Modo::claro, 1.0);
    }

    static FaixaPtr aviso(const QString& texto, TomDoAviso tom = TomDoAviso::info) {
        return FaixaDoAviso::doApp({}, std::nullopt, {}, std::nullopt, {}, std::nullopt, texto, tom);
    }
    static FaixaPtr mensagem(const QString& sala, const QString& autor, const QString& onde,
                             const QString& texto) {
        auto f = std::make_shared<FaixaDoAviso>();
        f->chave = sala;
        f->autor = autor;
        f->onde = onde;
        f->texto = texto;
        return f;
    }
    QStringList textos() const {
        QStringList r;
        for (const FaixaPtr& f : servicos_ui::faixasDoTopo().faixas())
            r << f->texto;
        return r;
    }
    Faixa* widgetDe(const FaixaPtr& f) const {
        PilhaDeFaixas* p = servicos_ui::faixasDoTopo().entrada();
        if (!p) return nullptr;
        for (Faixa* w : p->widgets())
            if (w->aviso() == f) return w;
        return nullptr;
    }
    void avancar(qint64 ms) { relogio::RelogioManual::atual()->avancar(ms); }

    std::unique_ptr<QWidget> janela;
};

} // namespace

TEST_F(FaixasTest, AtMostThreeNewestFirstAndRepeatsCountUnderOneKey) {
    FaixasDoTopo& pilha = servicos_ui::faixasDoTopo();
    for (const QString t : {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs})
        pilha.mostrar(aviso(t), janela.get());
    EXPECT_EQ(textos(), (QStringList{u"d"_qs, u"c"_qs, u"b"_qs}));

    // The same notice three times in a row: one banner on top counting 3.
    for (int i = 0; i < 3; ++i)
        pilha.mostrar(aviso(u"Salvo."_qs), janela.get());
    EXPECT_EQ(textos(), (QStringList{u"Salvo."_qs, u"d"_qs, u"c"_qs}));
    EXPECT_EQ(pilha.faixas().first()->vezes, 3);

    // Three messages of one room: one message banner showing "3 novas".
    for (const QString t : {u"oi"_qs, u"tudo bem?"_qs, u"vamos"_qs})
        pilha.mostrar(mensagem(u"sala-1"_qs, u"Ana"_qs, {}, t), janela.get());
    ASSERT_EQ(pilha.faixas().size(), 3);
    const FaixaPtr topo = pilha.faixas().first();
    EXPECT_EQ(topo->vezes, 3);
    EXPECT_EQ(topo->texto, u"vamos");
    Faixa* w = widgetDe(topo);
    ASSERT_TRUE(w);
    auto* vezes = w->findChild<QLabel*>(u"faixa-do-topo-vezes"_qs);
    ASSERT_TRUE(vezes);
    EXPECT_EQ(vezes->text(), u"3 novas");
}

TEST_F(FaixasTest, ExpiryHoverHoldAndReleaseWithTheFullDuration) {
    FaixasDoTopo& pilha = servicos_ui::faixasDoTopo();
    const FaixaPtr app = aviso(u"Salvo."_qs);
    pilha.mostrar(app, janela.get());
    avancar(5'999);
    EXPECT_EQ(textos(), QStringList{u"Salvo."_qs});
    avancar(1);
    EXPECT_TRUE(pilha.faixas().isEmpty()) << "6 s by default";
    EXPECT_EQ(pilha.entrada(), nullptr) << "the last banner gone takes the entry away";

    // Held while the pointer rests on it, however long; leaving grants the full duration.
    const FaixaPtr segurado = aviso(u"Segure"_qs);
    segurado->duracaoMs = 3'000;
    pilha.mostrar(segurado, janela.get());
    avancar(2'000);
    Faixa* w = widgetDe(segurado);
    ASSERT_TRUE(w);
    QEnterEvent entra(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(w, &entra);
    EXPECT_FALSE(segurado->expiraEm.has_value());
    avancar(60'000);
    EXPECT_TRUE(pilha.faixas().contains(segurado));
    QEvent sai(QEvent::Leave);
    QApplication::sendEvent(widgetDe(segurado), &sai);
    avancar(2'999);
    EXPECT_TRUE(pilha.faixas().contains(segurado));
    avancar(1);
    EXPECT_FALSE(pilha.faixas().contains(segurado));

    // A held banner is armed again when a new notice arrives.
    const FaixaPtr outro = aviso(u"Outro"_qs);
    pilha.mostrar(outro, janela.get());
    QEnterEvent entra2(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(widgetDe(outro), &entra2);
    EXPECT_FALSE(outro->expiraEm.has_value());
    avancar(1'000);
    pilha.mostrar(aviso(u"Novo"_qs), janela.get());
    ASSERT_TRUE(outro->expiraEm.has_value());
    EXPECT_EQ(*outro->expiraEm, relogio::agoraMs() + 6'000);

    // A message banner under the pointer still expires.
    apoio::refazerFaixasDoTopo();
    FaixasDoTopo& nova = servicos_ui::faixasDoTopo();
    const FaixaPtr msg = mensagem(u"sala"_qs, u"Ana"_qs, {}, u"oi"_qs);
    nova.mostrar(msg, janela.get());
    QEnterEvent entra3(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(widgetDe(msg), &entra3);
    avancar(6'000);
    EXPECT_TRUE(nova.faixas().isEmpty());
}

TEST_F(FaixasTest, DismissingAppNoticesLeavesMessagesAndStaleTeardownsChangeNothing) {
    FaixasDoTopo& pilha = servicos_ui::faixasDoTopo();
    pilha.mostrar(mensagem(u"sala"_qs, u"Ana"_qs, u"Equipe · Geral"_qs, u"oi"_qs), janela.get());
    pilha.mostrar(aviso(u"Um"_qs), janela.get());
    pilha.mostrar(aviso(u"Dois"_qs, TomDoAviso::erro), janela.get());
    pilha.dispensarAvisosDoApp();
    EXPECT_EQ(textos(), QStringList{u"oi"_qs});

    // Dismissing the last banner takes the entry out; the next notice builds a new one.
    const int antes = pilha.geracao();
    pilha.dispensar(pilha.faixas().first());
    EXPECT_EQ(pilha.entrada(), nullptr);
    EXPECT_GT(pilha.geracao(), antes);
    pilha.mostrar(aviso(u"Três"_qs), janela.get());
    ASSERT_TRUE(pilha.entrada());
    // The old stack widget goes away later with its old generation: nothing changes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pilha.pilhaDesmontadaParaTeste(antes);
    EXPECT_EQ(textos(), QStringList{u"Três"_qs});
    ASSERT_TRUE(pilha.entrada());

    // The overlay torn down under the stack: the list is cleared.
    janela.reset();
    EXPECT_TRUE(pilha.faixas().isEmpty());
    EXPECT_EQ(pilha.entrada(), nullptr);
}

TEST_F(FaixasTest, WithoutAnOverlayBannersWaitUnarmedUntilOneComes) {
    FaixasDoTopo& pilha = servicos_ui::faixasDoTopo();
    const FaixaPtr esperando = aviso(u"Esperando"_qs);
    pilha.mostrar(esperando);
    EXPECT_EQ(pilha.entrada(), nullptr);
    EXPECT_FALSE(esperando->expiraEm.has_value());
    avancar(60'000);
    EXPECT_EQ(textos(), QStringList{u"Esperando"_qs});

    overlayDoApp() = [this]() -> QWidget* { return janela.get(); };
    pilha.mostrar(aviso(u"Agora"_qs));
    ASSERT_TRUE(pilha.entrada());
    EXPECT_EQ(pilha.entrada()->parentWidget(), janela.get());
    ASSERT_TRUE(esperando->expiraEm.has_value());
    EXPECT_EQ(*esperando->expiraEm, relogio::agoraMs() + 6'000);
}

TEST_F(FaixasTest, BannerPartsActAndFirstTimeBannersEnterOnce) {
    FaixasDoTopo& pilha = servicos_ui::faixasDoTopo();
    int agiu = 0;
    bool listaNaHoraDeAgir = true;
    const FaixaPtr comAcao = FaixaDoAviso::doApp(
        [&] {
            ++agiu;
            listaNaHoraDeAgir = pilha.faixas().isEmpty() ? false : true;
        },
        std::nullopt, {}, std::nullopt, {}, u"Tentar de novo"_qs, u"Não consegui reconectar"_qs,
        TomDoAviso::erro);
    pilha.mostrar(comAcao, janela.get());
    Faixa* w = widgetDe(comAcao);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->inicioDaEntrada(), 0.0) << "a banner seen for the first time slides in";
    EXPECT_TRUE(comAcao->jaMostrada);
    auto* acao = w->findChild<QPushButton*>(u"faixa-do-topo-acao"_qs);
    ASSERT_TRUE(acao);
    QTest::mouseClick(acao, Qt::LeftButton);
    EXPECT_EQ(agiu, 1);
    EXPECT_FALSE(listaNaHoraDeAgir) << "the banner is dismissed before the action runs";

    const FaixaPtr primeiro = aviso(u"Primeiro"_qs);
    pilha.mostrar(primeiro, janela.get());
    pilha.mostrar(aviso(u"Segundo"_qs), janela.get());
    Faixa* recriado = widgetDe(primeiro);
    ASSERT_TRUE(recriado);
    EXPECT_EQ(recriado->inicioDaEntrada(), 1.0) << "banners already shown do not move again";

    auto* fechar = recriado->findChild<QToolButton*>(u"faixa-do-topo-fechar"_qs);
    ASSERT_TRUE(fechar);
    EXPECT_EQ(fechar->toolTip(), u"Fechar");
    QTest::mouseClick(fechar, Qt::LeftButton);
    EXPECT_EQ(textos(), QStringList{u"Segundo"_qs});

    // A message banner: the place as title, the author and text as body; a tap opens it.
    int tocou = 0;
    auto m = mensagem(u"sala"_qs, u"Ana"_qs, u"Equipe · Geral"_qs, u"oi"_qs);
    m->aoTocar = [&] { ++tocou; };
    pilha.mostrar(m, janela.get());
    Faixa* mw = widgetDe(m);
    ASSERT_TRUE(mw);
    EXPECT_EQ(mw->findChild<QLabel*>(u"faixa-do-topo-titulo"_qs)->text(), u"Equipe · Geral");
    EXPECT_EQ(mw->findChild<QLabel*>(u"faixa-do-topo-texto"_qs)->text(), u"Ana: oi");
    EXPECT_EQ(mw->findChild<QLabel*>(u"faixa-do-topo-hora"_qs)->text(), Faixa::horaParaTeste(std::nullopt));
    QTest::mouseClick(mw, Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_EQ(tocou, 1);
    EXPECT_FALSE(pilha.faixas().contains(m));

    auto direto = mensagem(u"dm"_qs, u"Bia"_qs, {}, u"olá"_qs);
    pilha.mostrar(direto, janela.get());
    EXPECT_EQ(widgetDe(direto)->findChild<QLabel*>(u"faixa-do-topo-titulo"_qs)->text(), u"Bia");
    EXPECT_EQ(widgetDe(direto)->findChild<QLabel*>(u"faixa-do-topo-texto"_qs)->text(), u"olá");
}

TEST_F(FaixasTest, AFirstBannerSlidesAndFadesInOverItsEntranceOnTheClock) {
    apoio::refazerMovimentoReduzido();
    FaixasDoTopo& pilha = servicos_ui::faixasDoTopo();
    const FaixaPtr f = aviso(u"Salvo."_qs, TomDoAviso::sucesso);
    pilha.mostrar(f, janela.get());
    Faixa* w = widgetDe(f);
    ASSERT_TRUE(w);
    const auto opacidade = [&]() -> std::optional<double> {
        auto* e = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
        return e ? std::optional(e->opacity()) : std::nullopt;
    };
    EXPECT_EQ(w->progressoDaEntrada(), 0.0);
    EXPECT_EQ(opacidade(), 0.0);

    avancar(128);
    EXPECT_GT(w->progressoDaEntrada(), 0.5) << "easing out: past half way at half the time";
    EXPECT_LT(w->progressoDaEntrada(), 1.0);
    ASSERT_TRUE(opacidade());
    EXPECT_DOUBLE_EQ(*opacidade(), w->progressoDaEntrada());

    avancar(144);
    EXPECT_EQ(w->progressoDaEntrada(), 1.0);
    EXPECT_FALSE(opacidade()) << "settled: drawn without the effect";
    EXPECT_EQ(w->contentsMargins().top(), 0);

    // With reduced motion a new banner is in place at once.
    servicos::movimentoReduzido().definir(true);
    const FaixaPtr g = aviso(u"Copiado"_qs);
    pilha.mostrar(g, janela.get());
    ASSERT_TRUE(widgetDe(g));
    EXPECT_EQ(widgetDe(g)->progressoDaEntrada(), 1.0);
    EXPECT_FALSE(widgetDe(g)->graphicsEffect());
    apoio::refazerMovimentoReduzido();
}

TEST_F(FaixasTest, AMessageBannerShowsTheAuthorsPhotoAndBadge) {
    QImage png(8, 8, QImage::Format_ARGB32);
    png.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    png.save(&buffer, "PNG");
    FaixasDoTopo& pilha = servicos_ui::faixasDoTopo();

    // An inline photo shows at once.
    auto inline_ = mensagem(u"s1"_qs, u"Ana"_qs, {}, u"oi"_qs);
    inline_->foto = u"data:image/png;base64,"_qs + QString::fromLatin1(bytes.toBase64());
    pilha.mostrar(inline_, janela.get());
    EXPECT_EQ(widgetDe(inline_)->findChild<AvatarUsuario*>(u"faixa-do-topo-avatar"_qs)->forma(), u"foto");

    // A fetched photo replaces the initial when it arrives; the badge sits on the avatar.
    int pedidos = 0;
    auto remota = mensagem(u"s2"_qs, u"Bia"_qs, {}, u"olá"_qs);
    remota->foto = u"https://exemplo.com/bia.png"_qs;
    remota->carregarFoto = [&]() -> QCoro::Task<std::optional<QByteArray>> {
        ++pedidos;
        const std::optional<QByteArray> foto = bytes;
        co_return foto;
    };
    remota->selo = [](QWidget* avatar) { return new QLabel(u"✓"_qs, avatar); };
    pilha.mostrar(remota, janela.get());
    auto* avatar = widgetDe(remota)->findChild<AvatarUsuario*>(u"faixa-do-topo-avatar"_qs);
    EXPECT_GE(pedidos, 1);
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            avancar(1);
            return avatar->forma() == u"foto";
        },
        5'000));
    EXPECT_GE(pedidos, 1);
    EXPECT_NE(avatar->findChild<QLabel*>(u"faixa-do-topo-selo"_qs), nullptr);

    // No loader: the initial stays.
    auto sem = mensagem(u"s3"_qs, u"Caio"_qs, {}, u"e aí"_qs);
    sem->foto = u"https://exemplo.com/caio.png"_qs;
    pilha.mostrar(sem, janela.get());
    EXPECT_EQ(widgetDe(sem)->findChild<AvatarUsuario*>(u"faixa-do-topo-avatar"_qs)->forma(), u"letra");
}

// A list can go before the stacks it made: one it took down (deleted later) and the one still
// on the overlay, each with a banner the pointer holds. Both go afterwards without reaching
// the list, and the banner's hover changes nothing.
TEST_F(FaixasTest, StacksThatOutliveTheirListReachNothing) {
    auto lista = std::make_unique<FaixasDoTopo>();
    lista->mostrar(aviso(u"primeira"_qs), janela.get());
    QPointer<PilhaDeFaixas> tirada = lista->entrada();
    ASSERT_TRUE(tirada);
    lista->dispensar(lista->faixas().first());
    lista->mostrar(aviso(u"segunda"_qs), janela.get());
    QPointer<PilhaDeFaixas> viva = lista->entrada();
    ASSERT_TRUE(viva);
    ASSERT_NE(viva, tirada);
    ASSERT_EQ(viva->widgets().size(), 1);
    QPointer<Faixa> banner = viva->widgets().first();
    lista.reset();

    QEnterEvent entrada(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(banner, &entrada);
    QEvent saida(QEvent::Leave);
    QCoreApplication::sendEvent(banner, &saida);
    avancar(60'000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(tirada);
    delete viva.data();
    EXPECT_FALSE(banner);
}

TEST_F(FaixasTest, TheStackSitsUnderTheTitleBarAtMost460Wide) {
    EXPECT_EQ(PilhaDeFaixas::geometriaPara(1000, 0).top() + 6, 50);
    EXPECT_EQ(PilhaDeFaixas::geometriaPara(800, 0).top() + 6, 58);
    EXPECT_EQ(PilhaDeFaixas::geometriaPara(1000, 0).width() - 12, 460);
    EXPECT_EQ(PilhaDeFaixas::geometriaPara(300, 0).width() - 12, 280);
}

TEST_F(FaixasTest, Screenshots) {
    for (const bool escuro : {false, true}) {
        apoio::refazerFaixasDoTopo();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        janela->setObjectName(u"janela"_qs);
        janela->setStyleSheet(u"#janela { background: %1; }"_qs.arg(tema::css(tema::atual().cores().fundo)));
        FaixasDoTopo& pilha = servicos_ui::faixasDoTopo();
        auto m = mensagem(u"sala"_qs, u"Ana Souza"_qs, u"Produto · Lançamento"_qs,
                          u"Subi a versão nova para revisão, podem olhar antes da reunião de amanhã?"_qs);
        pilha.mostrar(m, janela.get());
        pilha.mostrar(
            mensagem(u"sala"_qs, u"Ana Souza"_qs, u"Produto · Lançamento"_qs,
                     u"Subi a versão nova para revisão, podem olhar antes da reunião de amanhã?"_qs),
            janela.get());
        auto ok = aviso(u"Configurações salvas."_qs, TomDoAviso::sucesso);
        pilha.mostrar(ok, janela.get());
        pilha.mostrar(
            FaixaDoAviso::doApp({}, std::nullopt, {}, std::nullopt, {}, u"Tentar de novo"_qs,
                                u"Não consegui reconectar: a chave do servidor mudou desde a última "
                                u"conexão e precisa ser conferida antes de continuar."_qs,
                                TomDoAviso::erro),
            janela.get());
        // The picture shows the banners at rest: re-create the entry with every banner shown.
        pilha.garantirEntradaParaTeste(janela.get());
        apoio::salvarCaptura(janela.get(), escuro ? u"faixas_do_topo_escuro"_qs : u"faixas_do_topo_claro"_qs);
        // Every banner's texts and buttons read whole at rest.
        const QStringList cortados = apoio::cortados(janela.get());
        EXPECT_TRUE(cortados.isEmpty()) << (escuro ? "dark: " : "light: ") << cortados.join(u" | "_qs).toStdString();
    }
}
