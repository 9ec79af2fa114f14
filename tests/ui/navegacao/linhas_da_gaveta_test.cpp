// The drawer's rows and headers: which mark a row shows, what its gestures report, the
// connection dot and text of a folder header, the private drop type, the archived row and
// the point a long press or a key opens a menu at.

#include "ui/navegacao/linhas_da_gaveta.h"

#include "apoio/captura.h"
#include "apoio/impressao.h"
#include "apoio/pinturas.h"
#include "core/base/relogio.h"
#include "apoio/movimento_de_teste.h"
#include "core/app_state/servicos.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/base/fundo_opaco.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/tema.h"
#include "ui/navegacao/status_na_lista_visual.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMimeData>
#include <QPaintEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

namespace {

DadosDaLinha linha(StatusNaLista status = StatusNaLista::nenhum) {
    DadosDaLinha d;
    d.id = u"c1"_qs;
    d.titulo = u"Plano da viagem"_qs;
    d.quando = u"2 h"_qs;
    d.status = status;
    return d;
}

TEST(LinhaDaGaveta, LeftMarkFirstMatchWins) {
    struct Caso {
        const char* nome;
        std::function<void(DadosDaLinha&)> preparar;
        QString marca;
    };
    const Caso casos[] = {
        {"rodando em zu",
         [](DadosDaLinha& d) {
             d.status = StatusNaLista::rodando;
             d.modoZu = true;
         },
         u"status"_qs},
        {"zu parado", [](DadosDaLinha& d) { d.modoZu = true; }, u"premio"_qs},
        {"codigo com mcp",
         [](DadosDaLinha& d) {
             d.modoCodigo = true;
             d.comMcp = true;
         },
         u"terminal"_qs},
        {"mcp", [](DadosDaLinha& d) { d.comMcp = true; }, u"hub"_qs},
        {"falhou",
         [](DadosDaLinha& d) {
             d.status = StatusNaLista::falhou;
             d.modoZu = true;
         },
         u"status"_qs},
        {"ssh",
         [](DadosDaLinha& d) {
             d.lugarSsh = true;
             d.soNesteAparelho = true;
         },
         u"servidor"_qs},
        {"so aqui", [](DadosDaLinha& d) { d.soNesteAparelho = true; }, u"celular"_qs},
        {"nada", [](DadosDaLinha&) {}, u"conversa"_qs},
    };
    for (const Caso& c : casos) {
        DadosDaLinha d = linha();
        c.preparar(d);
        LinhaDaConversa l(d);
        EXPECT_EQ(l.marcaDaEsquerda(), c.marca) << c.nome;
    }
    DadosDaLinha zu = linha(StatusNaLista::rodando);
    zu.modoZu = true;
    LinhaDaConversa girando(zu);
    auto* marca = girando.findChild<MarcaDeStatus*>();
    ASSERT_NE(marca, nullptr);
    EXPECT_EQ(marca->corDoGirador(), QColor::fromRgba(linhas_da_gaveta::corZu));
    // A failed row carries the red wash; a running one none.
    EXPECT_TRUE(status_na_lista_visual::fundoDoStatus(StatusNaLista::falhou, false, 100).has_value());
    EXPECT_FALSE(status_na_lista_visual::fundoDoStatus(StatusNaLista::rodando, false, 100).has_value());
    EXPECT_EQ(status_na_lista_visual::corDoStatus(StatusNaLista::falhou, true), QColor::fromRgba(0xFFF87171));
    EXPECT_EQ(status_na_lista_visual::rotuloDoStatus(StatusNaLista::atencao), u"Precisa de você");
}

namespace {

// The pixels of `com` that differ from `sem`, split by whether they lie on the spinner's
// ring (2.5 to 6 px from the mark's centre) or off it.
std::pair<int, int> diferencasDoGiro(const QImage& com, const QImage& sem) {
    int noAnel = 0, foraDoAnel = 0;
    for (int y = 0; y < com.height(); ++y)
        for (int x = 0; x < com.width(); ++x) {
            if (com.pixel(x, y) == sem.pixel(x, y)) continue;
            const double r = std::hypot(x + 0.5 - 5.5, y + 0.5 - 5.5);
            (r >= 2.5 && r <= 6.0 ? noAnel : foraDoAnel) += 1;
        }
    return {noAnel, foraDoAnel};
}

} // namespace

// A running row's spinner turns on its own: it is opaque and paints what lies under it (the
// open row's tint on the drawer's colour), so no widget under it paints again, and it shows no
// square of its own in either theme; a change painted under it is taken up.
TEST(LinhaDaGaveta, ATurningSpinnerPaintsWhatLiesUnderItAndNothingUnderItRepaints) {
    relogio::RelogioManual::instalar();
    servicos::movimentoReduzido().definir(false);
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        SCOPED_TRACE(modo == tema::Modo::claro ? "light" : "dark");
        tema::aplicar(modo, 1.0);
        QWidget base;
        base.setAutoFillBackground(true);
        base.resize(260, 41);
        DadosDaLinha d = linha(StatusNaLista::rodando);
        d.ativa = true;
        auto* fileira = new LinhaDaConversa(d, &base);
        fileira->setGeometry(0, 4, 260, 33);
        base.show();
        auto* marca = fileira->findChild<MarcaDeStatus*>();
        ASSERT_TRUE(marca && marca->fundo());
        apoio::quadrosDoRelogio(10);
        EXPECT_TRUE(marca->testAttribute(Qt::WA_OpaquePaintEvent));
        const QRect lugar(marca->mapTo(&base, QPoint()), marca->size());

        // What lies under the mark, drawn without it.
        const auto sob = [&] {
            marca->setVisible(false);
            const QImage sem = base.grab(lugar).toImage();
            marca->setVisible(true);
            apoio::quadrosDoRelogio(2);
            return sem;
        };
        const QImage sem = sob();
        // The row as shown, and the mark's corner of it four times as large.
        EXPECT_FALSE(apoio::salvarCaptura(&base, modo == tema::Modo::claro ? u"giro_na_linha_claro"_qs
                                                                           : u"giro_na_linha_escuro"_qs)
                         .isEmpty());
        EXPECT_FALSE(apoio::salvarCaptura(base.grab(lugar.adjusted(-8, -8, 8, 8)).toImage().scaled(108, 108),
                                          modo == tema::Modo::claro ? u"giro_de_perto_claro"_qs
                                                                    : u"giro_de_perto_escuro"_qs)
                         .isEmpty());
        const auto [noAnel, foraDoAnel] = diferencasDoGiro(base.grab(lugar).toImage(), sem);
        EXPECT_GT(noAnel, 8) << "the arc is drawn";
        EXPECT_EQ(foraDoAnel, 0) << "off its ring the mark shows exactly what lies under it";

        apoio::PinturasContadas pinturas;
        qApp->installEventFilter(&pinturas);
        const int copias = marca->fundo()->copias();
        const int desenhados = marca->quadrosDesenhados();
        apoio::quadrosDoRelogio(120);
        qApp->removeEventFilter(&pinturas);
        // Each of its dozen angles is drawn once over the kept background, then copied; what
        // the screen shows is the arc over exactly what lies under it.
        EXPECT_LE(marca->quadrosDesenhados() - desenhados, 12);
        QScreen* tela = base.screen();
        ASSERT_TRUE(tela);
        const auto naTela = [&] {
            return tela->grabWindow(base.winId(), lugar.x(), lugar.y(), lugar.width(), lugar.height())
                .toImage();
        };
        {
            const auto [arco, fora] = diferencasDoGiro(naTela(), sem);
            EXPECT_GT(arco, 8) << "on screen the arc is drawn";
            EXPECT_EQ(fora, 0) << "on screen, off its ring the mark shows what lies under it";
        }
        EXPECT_GT(pinturas.n.value(marca), 10) << "it turned";
        EXPECT_EQ(pinturas.n.value(fileira), 0);
        EXPECT_EQ(pinturas.n.value(&base), 0);
        EXPECT_EQ(marca->fundo()->copias(), copias)
            << "the copy is taken once while nothing under it changes";

        // The colour under the row changes: the next frames show it under the spinner too.
        QPalette paleta = base.palette();
        paleta.setColor(QPalette::Window, QColor(0x20, 0x90, 0x60));
        base.setPalette(paleta);
        base.update();
        apoio::quadrosDoRelogio(6);
        EXPECT_EQ(marca->fundo()->copias(), copias + 1);
        const QImage novo = sob();
        EXPECT_NE(novo, sem);
        EXPECT_EQ(diferencasDoGiro(base.grab(lugar).toImage(), novo).second, 0);
        // On screen too: no frame drawn over the old background is shown again.
        apoio::quadrosDoRelogio(30);
        EXPECT_EQ(diferencasDoGiro(naTela(), novo).second, 0);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    apoio::refazerMovimentoReduzido();
    relogio::RelogioManual::desinstalar();
}

// The spinner's copy of what lies under it is read from what the window painted there, for
// a spinner that comes (a row built again) and after a change under it: the rest of the window
// is not reached, so its cost does not grow with the window (a long conversation beside the
// drawer). A hidden widget elsewhere keeps the move and resize Qt holds for it until shown.
TEST(LinhaDaGaveta, ASpinnersCopyReachesNothingElseInTheWindow) {
    relogio::RelogioManual::instalar();
    servicos::movimentoReduzido().definir(false);
    struct Mudancas : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Move || e->type() == QEvent::Resize) ++n;
            return false;
        }
    };
    QWidget janela;
    janela.resize(300, 120);
    auto* base = new QWidget(&janela);
    base->setAutoFillBackground(true);
    base->setGeometry(0, 0, 260, 41);
    auto* longe = new QWidget(&janela);
    longe->hide();
    longe->setGeometry(0, 60, 200, 40);
    Mudancas mudancas;
    longe->installEventFilter(&mudancas);
    janela.show();
    apoio::quadrosDoRelogio(4);
    for (const char* quando : {"a new spinner", "after a change under it"}) {
        SCOPED_TRACE(quando);
        if (std::string_view(quando) == "a new spinner") {
            auto* fileira = new LinhaDaConversa(linha(StatusNaLista::rodando), base);
            fileira->setGeometry(0, 4, 260, 33);
            fileira->show();
        } else {
            base->update();
        }
        auto* marca = base->findChild<MarcaDeStatus*>();
        ASSERT_TRUE(marca && marca->fundo());
        const int copias = marca->fundo()->copias();
        apoio::quadrosDoRelogio(8);
        EXPECT_EQ(marca->fundo()->copias(), copias + 1);
        EXPECT_TRUE(marca->testAttribute(Qt::WA_OpaquePaintEvent));
        EXPECT_EQ(mudancas.n, 0);
        EXPECT_TRUE(longe->testAttribute(Qt::WA_PendingResizeEvent));
    }
    apoio::refazerMovimentoReduzido();
    relogio::RelogioManual::desinstalar();
}

TEST(LinhaDaGaveta, GesturesOpenOrAskForTheMenu) {
    QWidget janela;
    janela.resize(300, 60);
    auto* l = new LinhaDaConversa(linha(), &janela);
    l->setGeometry(0, 0, 300, 33);
    janela.show();
    QSignalSpy abrir(l, &LinhaDaConversa::abrir);
    QSignalSpy menu(l, &LinhaDaConversa::menu);
    QTest::mouseClick(l, Qt::LeftButton, {}, QPoint(80, 16));
    EXPECT_EQ(abrir.count(), 1);
    QTest::keyClick(l, Qt::Key_F10, Qt::ShiftModifier);
    QTest::keyClick(l, Qt::Key_Menu);
    ASSERT_EQ(menu.count(), 2);
    const QPoint centro = l->mapToGlobal(l->rect().center());
    EXPECT_EQ(menu.at(0).at(0).toPoint(), centro);
    EXPECT_EQ(menu.at(1).at(0).toPoint(), centro);
    auto* mais = l->findChild<QToolButton*>(u"pontos"_qs);
    ASSERT_NE(mais, nullptr);
    QTest::mouseClick(mais, Qt::LeftButton);
    ASSERT_EQ(menu.count(), 3);
    EXPECT_EQ(menu.at(2).at(0).toPoint(), mais->mapToGlobal(QPoint(0, mais->height())));
    EXPECT_EQ(abrir.count(), 1);
}

TEST(CabecalhoDaGaveta, ConnectionDotAndText) {
    using linhas_da_gaveta::Ponto;
    DadosDoCabecalho d;
    d.ehPasta = true;
    EXPECT_EQ(linhas_da_gaveta::pontoDe(d), Ponto::vazio);
    EXPECT_EQ(linhas_da_gaveta::textoDaConexao(d), u"só o computador que hospeda sabe");
    d.naNuvem = true;
    EXPECT_EQ(linhas_da_gaveta::textoDaConexao(d), u"não consegui perguntar agora");
    d.naNuvem = false;
    d.ssh = true;
    d.conectado = false;
    d.autoConexao = EstadoAutoConexao::precisaEntrar;
    EXPECT_EQ(linhas_da_gaveta::pontoDe(d), Ponto::problema);
    EXPECT_EQ(linhas_da_gaveta::textoDaConexao(d), u"Corrigir credencial");
    d.autoConexao = EstadoAutoConexao::conectando;
    EXPECT_EQ(linhas_da_gaveta::pontoDe(d), Ponto::tentando);
    d.autoConexao = EstadoAutoConexao::desligada;
    EXPECT_EQ(linhas_da_gaveta::pontoDe(d), Ponto::desconectado);
    EXPECT_EQ(linhas_da_gaveta::textoDaConexao(d), u"Desconectado");
    d.conectado = true;
    EXPECT_EQ(linhas_da_gaveta::pontoDe(d), Ponto::conectado);
    EXPECT_EQ(linhas_da_gaveta::textoDaConexao(d), u"Conectado");
    d.autoConexao = EstadoAutoConexao::conectada;
    EXPECT_EQ(linhas_da_gaveta::textoDaConexao(d), u"Conectado automaticamente");
}

TEST(CabecalhoDaGaveta, MenuKeyOnlyOnFoldersAndOnlyConversationsDrop) {
    QWidget janela;
    janela.resize(300, 100);
    DadosDoCabecalho data;
    data.chave = u"hoje"_qs;
    data.titulo = u"Hoje"_qs;
    auto* dia = new CabecalhoDoGrupo(data, &janela);
    dia->setGeometry(0, 0, 300, 30);
    DadosDoCabecalho pasta;
    pasta.chave = u"p:notas"_qs;
    pasta.titulo = u"notas"_qs;
    pasta.ehPasta = pasta.comMenu = pasta.aceitaSoltar = pasta.comNovaConversa = true;
    auto* cab = new CabecalhoDoGrupo(pasta, &janela);
    cab->setGeometry(0, 40, 300, 30);
    janela.show();

    QSignalSpy menuDoDia(dia, &CabecalhoDoGrupo::menu);
    QSignalSpy tocouDia(dia, &CabecalhoDoGrupo::tocar);
    QTest::keyClick(dia, Qt::Key_F10, Qt::ShiftModifier);
    QTest::mouseClick(dia, Qt::LeftButton, {}, QPoint(100, 15));
    EXPECT_EQ(menuDoDia.count(), 0);
    EXPECT_EQ(tocouDia.count(), 1);

    QSignalSpy menu(cab, &CabecalhoDoGrupo::menu);
    QTest::keyClick(cab, Qt::Key_Menu);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu.at(0).at(0).toPoint(), cab->mapToGlobal(cab->rect().center()));
    EXPECT_TRUE(cab->acceptDrops());
    EXPECT_FALSE(dia->acceptDrops());

    // Only the private type is taken: plain text is never a conversation id.
    QSignalSpy soltou(cab, &CabecalhoDoGrupo::soltarConversa);
    const auto soltar = [&](QMimeData* dados) {
        QDragEnterEvent entrar(QPoint(10, 10), Qt::MoveAction, dados, Qt::LeftButton, {});
        QCoreApplication::sendEvent(cab, &entrar);
        if (!entrar.isAccepted()) return false;
        QDropEvent soltar(QPointF(10, 10), Qt::MoveAction, dados, Qt::LeftButton, {});
        QCoreApplication::sendEvent(cab, &soltar);
        return true;
    };
    QMimeData texto;
    texto.setText(u"c1"_qs);
    EXPECT_FALSE(soltar(&texto));
    QMimeData conversa;
    conversa.setData(QString::fromLatin1(linhas_da_gaveta::tipoDoArrasto), "c1");
    EXPECT_TRUE(soltar(&conversa));
    ASSERT_EQ(soltou.count(), 1);
    EXPECT_EQ(soltou.at(0).at(0).toString(), u"c1");
}

TEST(CabecalhoDaGaveta, HiddenButtonsLeaveTheFolderNameItsRoomUntilThePointerComes) {
    QWidget janela;
    janela.resize(288, 80);
    DadosDoCabecalho pasta;
    pasta.chave = u"p:servidor-web"_qs;
    pasta.titulo = u"servidor-web"_qs;
    pasta.ehPasta = pasta.comMenu = pasta.comNovaConversa = pasta.ssh = pasta.comReconectar = true;
    pasta.rotuloDoHost = u"Este aparelho"_qs;
    pasta.quantidade = 1;
    // Away from the pointer's resting place, so no hover starts by itself.
    auto* cab = new CabecalhoDoGrupo(pasta, &janela);
    cab->setGeometry(0, 40, 288, 30);
    janela.show();
    QCoreApplication::processEvents();
    auto* titulo = cab->findChild<QLabel*>(u"titulo"_qs);
    auto* menu = cab->findChild<QToolButton*>(u"pontos"_qs);
    ASSERT_NE(titulo, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_GE(titulo->width(), titulo->fontMetrics().horizontalAdvance(pasta.titulo));
    const int larguraSemBotoes = titulo->width();

    QEnterEvent entrar(QPointF(20, 15), QPointF(20, 15), cab->mapToGlobal(QPointF(20, 15)));
    QCoreApplication::sendEvent(cab, &entrar);
    QCoreApplication::processEvents();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(menu->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_LT(titulo->width(), larguraSemBotoes);
    QEvent sair(QEvent::Leave);
    QCoreApplication::sendEvent(cab, &sair);
    EXPECT_TRUE(menu->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(LinhaDosArquivadosDaGaveta, TextAndToggle) {
    LinhaDosArquivados l(3, false);
    EXPECT_EQ(l.texto(), u"Arquivados (3)");
    EXPECT_EQ(l.accessibleDescription(), u"expandido");
    QSignalSpy tocou(&l, &LinhaDosArquivados::tocar);
    l.resize(200, 30);
    l.show();
    QTest::mouseClick(&l, Qt::LeftButton, {}, QPoint(50, 15));
    EXPECT_EQ(tocou.count(), 1);
}

TEST(PontoDoToqueDaGaveta, CentreBeforeAnyPressThenThePress) {
    QWidget w;
    w.resize(120, 40);
    w.show();
    PontoDoToque ponto(&w);
    EXPECT_EQ(ponto.ler(), w.mapToGlobal(w.rect().center()));
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(7, 9));
    EXPECT_EQ(ponto.ler(), w.mapToGlobal(QPoint(7, 9)));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(7, 9));
    QWidget fora;
    PontoDoToque semTela(&fora);
    EXPECT_EQ(semTela.ler(), QPoint());
}

} // namespace
