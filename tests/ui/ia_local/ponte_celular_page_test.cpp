#include "ui/ia_local/ponte/ia_do_meu_pc_page.h"
#include "apoio/idioma_de_teste.h"

#include "apoio/captura.h"
#include "apoio/cofre_na_memoria.h"
#include "apoio/motor_da_ponte_simulado.h"
#include "apoio/qr_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/texto/idioma.h"
#include "ia_local/logos.h"
#include "ia_local/ponte/ponte_app.h"
#include "ia_local/ponte/ponte_pc.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/ia_local/ponte/leitor_do_qr.h"
#include "ui/ia_local/ponte_pc_cartao.h"

#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A computer (the real bridge on loopback with the engine stand-in) and this device's side with
// its page in a shown window.
class PaginaIaDoMeuPc : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::refazerIdioma();
        AvisoNoTopo::esconderAvisos();
        apoio::abrirStoreDeTeste();
        ASSERT_TRUE(pasta.isValid());
        pc = std::make_unique<PonteDoPc>([](bool) -> QCoro::Task<> { co_return; },
                                         []() -> QCoro::Task<Json> { co_return Json::object(); },
                                         [this] { return motor.visao(estadoDoMotor); });
        pc->definirEscutaParaTeste(QHostAddress::LocalHost, 0, 0);
        apoio::aguardar(pc->carregar(pasta.path()));
        apoio::aguardar(pc->definirUsarNoCelular(true, true));
        app = std::make_unique<PonteCelularApp>(std::make_unique<PonteDoCelular>(
            std::make_unique<CofreDoSistema>(cofre, [] { return std::optional<QString>(u"conta-1"_s); })));
        pagina = std::make_unique<IaDoMeuPcPage>(*app, logos);
        pagina->resize(720, 900);
        pagina->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pagina->atualizando(); }, 10'000));
    }
    void TearDown() override {
        pagina.reset();
        apoio::aguardar(app->ponte().encerrar());
        app.reset();
        apoio::aguardar(pc->encerrar());
        apoio::girarAte([&] { return pc->sessoesAtivas() == 0; }, 10'000);
        pc.reset();
        AvisoNoTopo::esconderAvisos();
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::refazerIdioma();
    }
    template <typename T = QWidget> T* achar(const QString& chave) const {
        return pagina->findChild<T*>(chave);
    }
    QString convite() {
        ConviteDaPonte c = apoio::aguardar(pc->novoConvite());
        c.e = {u"127.0.0.1:"_s + QString::number(pc->portaEmUso().value_or(1))};
        return c.texto();
    }
    // Pastes `texto` in the paste dialog and answers with `botao`.
    void colar(const QString& texto, const QString& botao = u"ponte-colar-ok"_s) {
        achar<QPushButton>(u"ponte-colar"_s)->click();
        QDialog* d = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QDialog* x : pagina->window()->findChildren<QDialog*>(u"ponte-colar-dialogo"_s))
                    if (x->isVisible()) d = x;
                return d != nullptr;
            },
            5'000));
        d->findChild<QPlainTextEdit*>(u"ponte-colar-campo"_s)->setPlainText(texto);
        if (!capturaDoDialogo.isEmpty()) {
            // Grabbed in the theme it was built in.
            apoio::salvarCaptura(d, capturaDoDialogo);
            EXPECT_TRUE(apoio::cortados(d).isEmpty()) << apoio::cortados(d).join(u"; "_s).toStdString();
            capturaDoDialogo.clear();
        }
        if (botao.isEmpty()) {
            d->reject();
            return;
        }
        d->findChild<QPushButton*>(botao)->click();
    }
    void capturar(const QString& nome) {
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            QCoreApplication::processEvents();
            apoio::salvarCaptura(pagina.get(),
                                 u"ponte_pagina_"_s + nome + (escuro ? u"_escuro"_s : u"_claro"_s));
            EXPECT_TRUE(apoio::cortados(pagina.get()).isEmpty())
                << apoio::cortados(pagina.get()).join(u"; "_s).toStdString();
        }
        tema::aplicar(tema::Modo::claro, 1.0);
    }

    QTemporaryDir pasta;
    apoio::MotorDaPonteSimulado motor;
    QString estadoDoMotor = u"ligado"_s;
    apoio::CofreNaMemoria cofre;
    std::unique_ptr<PonteDoPc> pc;
    std::unique_ptr<PonteCelularApp> app;
    LogosDaIaLocal logos;
    std::unique_ptr<IaDoMeuPcPage> pagina;
    // When set, the next paste dialog is grabbed under this name.
    QString capturaDoDialogo;
};

// A camera for the reader's tests: frames come when the test gives them; its holder is
// watched so a test sees the camera released.
struct CameraDeTeste {
    QPointer<QObject> dono;
    std::function<void(const QImage&)> quadro;
    std::function<void(const QString&)> falhar;
    int aberturas = 0;
    LeitorDoQrDaPonte::AbrirCamera abridor() {
        return
            [this](QObject* d, std::function<void(const QImage&)> q, std::function<void(const QString&)> f) {
                ++aberturas;
                quadro = std::move(q);
                falhar = std::move(f);
                dono = new QObject(d);
                return dono.data();
            };
    }
};

// `codigos` drawn side by side in a 1280×720 grey frame, as a camera would see them.
QImage quadroCom(const QList<QImage>& codigos) {
    QImage q(1280, 720, QImage::Format_RGB32);
    q.fill(QColor(140, 140, 140));
    QPainter p(&q);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < codigos.size(); ++i)
        p.drawImage(QRectF(60 + i * 620, 120, 500, 500), codigos[i]);
    return q;
}

QImage codigoDe(const QString& texto) {
    return apoio::qr::desenhar(*apoio::qr::gerar(texto, apoio::qr::Nivel::M), 6);
}

} // namespace

TEST(IaDoMeuPcLinhas, EstadoEMotorDaoALinhaEACor) {
    apoio::refazerIdioma();
    const tema::Cores& c = tema::atual().cores();
    const QColor ambar = QColor::fromRgba(0xFFFF8F00), verde = QColor::fromRgba(0xFF43A047);
    struct Caso {
        const char* estado;
        const char* motor;
        QString linha;
        QColor cor;
    };
    const std::vector<Caso> casos{
        {"casa", "desligado", u"Na rede de casa, mas a IA local do PC está desligada"_s, ambar},
        {"casa", "", u"Na rede de casa, mas a IA local do PC está desligada"_s, ambar},
        {"nuvem", "ligando", u"Pela internet, mas a IA local do PC está desligada"_s, ambar},
        {"casa", "ligado", u"Online · na rede de casa"_s, verde},
        {"nuvem", "ligado", u"Online · pela internet (cifrado)"_s, verde},
        {"offline", "ligado", u"Offline: o PC pode estar dormindo ou desligado"_s, c.erro},
        {"revogado", "", u"Acesso revogado no PC. Pareie de novo."_s, c.erro},
        {"procurando", "", u"Procurando o PC…"_s, c.contorno},
    };
    for (const Caso& k : casos) {
        const auto [linha, cor] =
            IaDoMeuPcPage::linhaDoEstado(QString::fromLatin1(k.estado), QString::fromLatin1(k.motor));
        EXPECT_EQ(linha, k.linha) << k.estado << "/" << k.motor;
        EXPECT_EQ(cor, k.cor) << k.estado << "/" << k.motor;
    }
}

TEST_F(PaginaIaDoMeuPc, ColarPareiaMostraOPcEEsquece) {
    // Nothing paired: the empty card, no usage switch.
    EXPECT_NE(achar(u"ponte-celular-vazio"_s), nullptr);
    EXPECT_EQ(achar(u"ponte-contar-uso"_s), nullptr);
    EXPECT_EQ(achar(u"ponte-erro"_s), nullptr);
    capturar(u"vazia"_s);

    // A blank paste starts nothing.
    colar(u"   \n "_s);
    QTest::qWait(100);
    EXPECT_FALSE(pagina->pareando());
    EXPECT_TRUE(app->ponte().pcs().isEmpty());
    EXPECT_EQ(achar(u"ponte-erro"_s), nullptr);
    // Cancelling starts nothing either.
    colar(convite(), QString());
    QTest::qWait(100);
    EXPECT_TRUE(app->ponte().pcs().isEmpty());

    // A code of something else is explained under the buttons.
    tema::aplicar(tema::Modo::escuro, 1.0);
    capturaDoDialogo = u"ponte_dialogo_colar_escuro"_s;
    colar(u"https://exemplo.com"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return achar(u"ponte-erro"_s) != nullptr; }, 5'000));
    EXPECT_EQ(achar<QLabel>(u"ponte-erro"_s)->text(), u"Este QR não é da IA local do Lumora."_s);
    tema::aplicar(tema::Modo::claro, 1.0);

    // A good code pairs: the notice, the computer's card, the usage switch; the error is gone.
    capturaDoDialogo = u"ponte_dialogo_colar_claro"_s;
    colar(convite());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return app->ponte().pcs().size() == 1 && !pagina->pareando(); }, 20'000));
    const PcPareado pareado = app->ponte().pcs()[0];
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Pareado com "_s + pareado.nome +
                          u". Escolha \"IA do meu PC\" no seletor de modelo."_s});
    EXPECT_EQ(achar(u"ponte-erro"_s), nullptr);
    EXPECT_EQ(achar(u"ponte-celular-vazio"_s), nullptr);
    EXPECT_NE(achar(u"ponte-contar-uso"_s), nullptr);
    ASSERT_NE(achar(u"ponte-pc-"_s + pareado.pc), nullptr);
    // The refresh the pairing started connects at home and reads the model.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* l = achar<QLabel>(u"ponte-estado-"_s + pareado.pc);
            return l && l->text() == u"Online · na rede de casa"_s && achar(u"ponte-modelo-"_s + pareado.pc);
        },
        20'000));
    EXPECT_EQ(achar<QLabel>(u"ponte-modelo-"_s + pareado.pc)->textFormat(), Qt::PlainText);
    // One computer is counted in the singular.
    QStringList naContagem;
    for (const QLabel* l : achar(u"ponte-pcs-pareados"_s)->findChildren<QLabel*>())
        naContagem << l->text();
    EXPECT_TRUE(naContagem.contains(u"1 PC pareado"_s)) << naContagem.join(u" | "_s).toStdString();
    AvisoNoTopo::esconderAvisos();
    capturar(u"pareada"_s);
    for (const QString& lingua : {u"en"_s, u"es"_s, u"ja"_s}) {
        Idioma::aplicar(lingua);
        pagina->reconstruir();
        capturar(u"pareada_"_s + lingua);
    }
    apoio::refazerIdioma();
    pagina->reconstruir();

    // The cloud flag is the computer's record's.
    auto* nuvem = achar(u"ponte-nuvem-"_s + pareado.pc)->findChild<Interruptor*>();
    EXPECT_FALSE(nuvem->isChecked());
    nuvem->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->ponte().pcs()[0].nuvem; }, 5'000));

    // The computer's engine goes off: the next refresh shows the amber line.
    estadoDoMotor = u"desligado"_s;
    achar<QToolButton>(u"ponte-atualizar"_s)->click();
    EXPECT_TRUE(pagina->atualizando());
    EXPECT_FALSE(achar<QToolButton>(u"ponte-atualizar"_s)->isEnabled());
    apoio::aguardar(pagina->atualizar()); // a second refresh while one runs starts nothing
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* l = achar<QLabel>(u"ponte-estado-"_s + pareado.pc);
            return !pagina->atualizando() && l &&
                   l->text() == u"Na rede de casa, mas a IA local do PC está desligada"_s;
        },
        20'000));

    // Forgetting asks first, then the card goes.
    achar<QPushButton>(u"ponte-esquecer-"_s + pareado.pc)->click();
    QDialog* pergunta = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QDialog* x : pagina->window()->findChildren<QDialog*>(u"ponte-esquecer-dialogo"_s))
                if (x->isVisible()) pergunta = x;
            return pergunta != nullptr;
        },
        5'000));
    pergunta->findChild<QPushButton*>(u"ponte-esquecer-confirmar"_s)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return achar(u"ponte-celular-vazio"_s) != nullptr; }, 10'000));
    EXPECT_TRUE(app->ponte().pcs().isEmpty());
    EXPECT_EQ(cofre.itens.count(u"ponte-pc-chave:"_s + pareado.pc + u"@conta-1"_s), 0);
}

TEST_F(PaginaIaDoMeuPc, SairDaPaginaDuranteOPareamentoNaoAvisaNada) {
    const QString texto = convite();
    auto tarefa = pagina->parear(texto);
    EXPECT_TRUE(pagina->pareando());
    pagina.reset();
    apoio::girarAte([&] { return app->ponte().pcs().size() == 1; }, 20'000);
    QTest::qWait(100);
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty());
    EXPECT_EQ(app->ponte().pcs().size(), 1) << "o pareamento em si termina";
}

// The QR reader page on its own: this machine has no camera, so the real path says none was
// found and points to pasting the code; a test camera feeds frames, and one that fails to start
// shows the permission sentence.
class LeitorDoQr : public ::testing::Test {
protected:
    void SetUp() override { apoio::refazerIdioma(); }
    void TearDown() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::refazerIdioma();
    }
    CameraDeTeste camera;
};

TEST_F(LeitorDoQr, SemCameraDizQueNaoHaCameraEApontaParaColar) {
    LeitorDoQrDaPonte leitor; // this computer's camera: there is none here
    leitor.resize(420, 760);
    leitor.show();
    EXPECT_FALSE(leitor.cameraLigada());
    auto* frase = leitor.findChild<QLabel*>(u"ponte-leitor-sem-camera"_s);
    ASSERT_NE(frase, nullptr);
    EXPECT_EQ(frase->text(),
              u"Nenhuma câmera foi encontrada neste computador. Volte e toque em “Colar o código do "
              u"QR” para usar o texto do código."_s);
    EXPECT_EQ(frase->textFormat(), Qt::PlainText);
    {
        // A camera that is there but stops at its start: then the permission is worth checking.
        LeitorDoQrDaPonte falhou(nullptr, camera.abridor());
        ASSERT_TRUE(falhou.cameraLigada());
        camera.falhar(u"acesso negado"_s);
        EXPECT_FALSE(falhou.cameraLigada());
        auto* motivo = falhou.findChild<QLabel*>(u"ponte-leitor-sem-camera"_s);
        ASSERT_NE(motivo, nullptr);
        EXPECT_EQ(motivo->text(), u"Não consegui abrir a câmera. Verifique a permissão do aplicativo."_s);
        Idioma::aplicar(u"en"_s);
        LeitorDoQrDaPonte semNenhuma;
        EXPECT_EQ(
            semNenhuma.findChild<QLabel*>(u"ponte-leitor-sem-camera"_s)->text(),
            u"No camera was found on this computer. Go back and choose “Paste the QR code's text” to use "
            u"the code's text."_s);
        Idioma::aplicar(u"pt"_s);
    }
    QStringList titulos;
    for (QLabel* l : leitor.findChildren<QLabel*>())
        titulos << l->text();
    EXPECT_TRUE(titulos.contains(u"Ler o QR do PC"_s));
    for (const QString& lingua : {u"pt"_s, u"en"_s, u"es"_s, u"ja"_s})
        for (const bool escuro : {false, true}) {
            Idioma::aplicar(lingua);
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            LeitorDoQrDaPonte outro;
            outro.resize(420, 760);
            outro.show();
            QCoreApplication::processEvents();
            apoio::salvarCaptura(&outro, u"ponte_leitor_sem_camera_"_s + lingua +
                                             (escuro ? u"_escuro"_s : u"_claro"_s));
            EXPECT_TRUE(apoio::cortados(&outro).isEmpty())
                << apoio::cortados(&outro).join(u"; "_s).toStdString();
        }
    // Frames still read (a camera that never started sends none, but the seam is the same).
    QSignalSpy leu(&leitor, &LeitorDoQrDaPonte::leu);
    leitor.receberQuadro(quadroCom({codigoDe(u"lumoraponte:1:abc"_s)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return leu.count() == 1; }, 20'000));
}

TEST_F(LeitorDoQr, QuadroComDoisCodigosDevolveOConviteEIgnoraOOutro) {
    LeitorDoQrDaPonte leitor(nullptr, camera.abridor());
    leitor.resize(420, 760);
    leitor.show();
    ASSERT_TRUE(leitor.cameraLigada());
    EXPECT_EQ(leitor.findChild<QLabel*>(u"ponte-leitor-sem-camera"_s), nullptr);
    QSignalSpy leu(&leitor, &LeitorDoQrDaPonte::leu);

    // A code of another kind: passed over, the camera keeps going.
    camera.quadro(quadroCom({codigoDe(u"https://exemplo.com/cardapio"_s)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !leitor.lendo(); }, 20'000));
    EXPECT_EQ(leu.count(), 0);
    EXPECT_TRUE(leitor.cameraLigada());
    EXPECT_FALSE(leitor.achou());
    // The live picture fills the body.
    auto* imagem = leitor.findChild<QLabel*>(u"ponte-leitor-imagem"_s);
    ASSERT_NE(imagem, nullptr);
    EXPECT_EQ(imagem->pixmap().deviceIndependentSize().toSize(), imagem->size());
    apoio::salvarCaptura(&leitor, u"ponte_leitor_quadro"_s);

    // The other code first, the invitation second: the invitation comes back, raw.
    const QString convite = u"lumoraponte:1:eyJwYyI6InRlc3RlIn0"_s;
    camera.quadro(quadroCom({codigoDe(u"https://exemplo.com/cardapio"_s), codigoDe(convite)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return leu.count() == 1; }, 20'000));
    EXPECT_EQ(leu.at(0).at(0).toString(), convite);
    EXPECT_TRUE(leitor.achou());
    // The camera is released at once.
    EXPECT_FALSE(leitor.cameraLigada());
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera.dono.isNull(); }, 5'000));
}

TEST_F(LeitorDoQr, DeteccoesPeloEstadoDaPagina) {
    LeitorDoQrDaPonte leitor(nullptr, camera.abridor());
    QSignalSpy leu(&leitor, &LeitorDoQrDaPonte::leu);
    // None, blank and other texts are passed over; a prefix not at the start is no invitation.
    leitor.receberDeteccao({std::nullopt, u""_s, u"texto lumoraponte:1:x"_s, u"lumoraponte:2:x"_s});
    EXPECT_EQ(leu.count(), 0);
    // The first code whose trimmed text starts with the prefix wins, with its raw text.
    leitor.receberDeteccao({u"outro"_s, u"  lumoraponte:1:primeiro\n"_s, u"lumoraponte:1:segundo"_s});
    ASSERT_EQ(leu.count(), 1);
    EXPECT_EQ(leu.at(0).at(0).toString(), u"  lumoraponte:1:primeiro\n"_s);
    // The found flag stops a second close.
    leitor.receberDeteccao({u"lumoraponte:1:terceiro"_s});
    leitor.receberQuadro(quadroCom({codigoDe(u"lumoraponte:1:quarto"_s)}));
    QTest::qWait(50);
    EXPECT_EQ(leu.count(), 1);
    EXPECT_FALSE(leitor.lendo());
}

TEST_F(LeitorDoQr, CameraQueFalhaDepoisDeLigarMostraAFrase) {
    LeitorDoQrDaPonte leitor(nullptr, camera.abridor());
    leitor.show();
    ASSERT_TRUE(leitor.cameraLigada());
    camera.falhar(u"o aparelho sumiu"_s);
    EXPECT_FALSE(leitor.cameraLigada());
    ASSERT_NE(leitor.findChild<QLabel*>(u"ponte-leitor-sem-camera"_s), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera.dono.isNull(); }, 5'000));
}

TEST_F(LeitorDoQr, QuadrosQueChegamDuranteUmaLeituraSoOUltimoELido) {
    LeitorDoQrDaPonte leitor(nullptr, camera.abridor());
    leitor.resize(420, 760);
    leitor.show();
    QSignalSpy leu(&leitor, &LeitorDoQrDaPonte::leu);
    // While the first frame is read, three more come: only the newest waits its turn.
    camera.quadro(quadroCom({codigoDe(u"primeiro"_s)}));
    EXPECT_TRUE(leitor.lendo());
    camera.quadro(quadroCom({codigoDe(u"lumoraponte:1:velho"_s)}));
    camera.quadro(QImage());
    camera.quadro(quadroCom({codigoDe(u"lumoraponte:1:novo"_s)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return leu.count() == 1; }, 30'000));
    EXPECT_EQ(leu.at(0).at(0).toString(), u"lumoraponte:1:novo"_s);
}

// The page with its reader inside a navigator, as the program shows it.
TEST_F(PaginaIaDoMeuPc, LerOQrDoDialogoDoPcPareia) {
    pagina.reset();
    CameraDeTeste camera;
    Navegador nav(nullptr, false);
    auto* p = new IaDoMeuPcPage(*app, logos);
    p->definirCamera(camera.abridor());
    nav.definirInicio(p);
    nav.resize(720, 900);
    nav.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p->atualizando(); }, 10'000));
    // The main button reads the QR; pasting comes below it.
    auto* ler = p->findChild<QPushButton*>(u"ponte-ler-qr"_s);
    auto* colar = p->findChild<QPushButton*>(u"ponte-colar"_s);
    ASSERT_TRUE(ler && colar);
    EXPECT_EQ(ler->text(), u"Parear com o PC (ler QR)"_s);
    EXPECT_LT(ler->mapTo(p, QPoint()).y(), colar->mapTo(p, QPoint()).y());

    ler->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<LeitorDoQrDaPonte*>(nav.paginaAtual()); }, 5'000));
    auto* leitor = qobject_cast<LeitorDoQrDaPonte*>(nav.paginaAtual());
    EXPECT_EQ(p->leitor(), leitor);
    ASSERT_TRUE(leitor->cameraLigada());
    // A second tap while the reader is open starts nothing more.
    apoio::aguardar(p->parear());
    EXPECT_EQ(camera.aberturas, 1);

    // The computer's own pairing dialog drawing, seen by the camera.
    const QString texto = convite();
    camera.quadro(quadroCom({ponte_pc_cartao::desenharQr(texto, 260)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return nav.paginaAtual() == p; }, 20'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera.dono.isNull(); }, 5'000)) << "the camera is released";
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->ponte().pcs().size() == 1 && !p->pareando(); }, 20'000))
        << p->erro() << " " << p->pareando();
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Pareado com "_s + app->ponte().pcs()[0].nome +
                          u". Escolha \"IA do meu PC\" no seletor de modelo."_s});
    EXPECT_EQ(p->findChild<QLabel*>(u"ponte-erro"_s), nullptr);
}

TEST_F(PaginaIaDoMeuPc, SairDoLeitorNaoPareiaNemMostraErro) {
    pagina.reset();
    CameraDeTeste camera;
    Navegador nav(nullptr, false);
    auto* p = new IaDoMeuPcPage(*app, logos);
    p->definirCamera(camera.abridor());
    nav.definirInicio(p);
    nav.resize(720, 900);
    nav.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p->atualizando(); }, 10'000));
    p->findChild<QPushButton*>(u"ponte-ler-qr"_s)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<LeitorDoQrDaPonte*>(nav.paginaAtual()); }, 5'000));
    nav.paginaAtual()->findChild<QToolButton*>(u"voltar"_s)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return nav.paginaAtual() == p && !p->leitor(); }, 5'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera.dono.isNull(); }, 5'000));
    QTest::qWait(100);
    EXPECT_FALSE(p->pareando());
    EXPECT_TRUE(app->ponte().pcs().isEmpty());
    EXPECT_EQ(p->findChild<QLabel*>(u"ponte-erro"_s), nullptr);
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty());
    // The reader can be opened again.
    p->findChild<QPushButton*>(u"ponte-ler-qr"_s)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<LeitorDoQrDaPonte*>(nav.paginaAtual()); }, 5'000));
    EXPECT_EQ(camera.aberturas, 2);
}

TEST_F(PaginaIaDoMeuPc, BotoesDesligadosEnquantoPareia) {
    auto tarefa = pagina->parear(convite());
    ASSERT_TRUE(pagina->pareando());
    EXPECT_FALSE(achar<QPushButton>(u"ponte-ler-qr"_s)->isEnabled());
    EXPECT_FALSE(achar<QPushButton>(u"ponte-colar"_s)->isEnabled());
    EXPECT_TRUE(achar<QPushButton>(u"ponte-ler-qr"_s)->icon().isNull())
        << "the spinner takes the icon's place";
    capturar(u"pareando"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pagina->pareando(); }, 20'000));
    EXPECT_TRUE(achar<QPushButton>(u"ponte-ler-qr"_s)->isEnabled());
    EXPECT_FALSE(achar<QPushButton>(u"ponte-ler-qr"_s)->icon().isNull());
}

TEST_F(PaginaIaDoMeuPc, OErroFicaAteUmaAtualizacaoBemSucedida) {
    apoio::aguardar(pagina->parear(u"https://exemplo.com"_s));
    ASSERT_NE(achar<QLabel>(u"ponte-erro"_s), nullptr);
    EXPECT_EQ(achar<QLabel>(u"ponte-erro"_s)->text(), u"Este QR não é da IA local do Lumora."_s);
    // A change of the bridge rebuilds the page and keeps the sentence.
    pagina->reconstruir();
    ASSERT_NE(achar<QLabel>(u"ponte-erro"_s), nullptr);
    // A refresh that succeeds clears it.
    achar<QToolButton>(u"ponte-atualizar"_s)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pagina->atualizando(); }, 10'000));
    EXPECT_EQ(achar(u"ponte-erro"_s), nullptr);
    EXPECT_TRUE(pagina->erro().isEmpty());
}
