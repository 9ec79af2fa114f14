#include "ui/ia_local/ponte/ponte_celular_page.h"

#include "apoio/captura.h"
#include "apoio/cofre_na_memoria.h"
#include "apoio/motor_da_ponte_simulado.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/texto/idioma.h"
#include "ia_local/ponte/ponte_app.h"
#include "ia_local/ponte/ponte_pc.h"
#include "ui/base/controles.h"
#include "ui/base/tema.h"
#include "ui/mensagem/aviso_no_topo.h"

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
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
        Idioma::reiniciarParaTeste();
        AvisoNoTopo::esconderAvisos();
        apoio::abrirStoreDeTeste();
        ASSERT_TRUE(pasta.isValid());
        pc = std::make_unique<PonteDoPc>([](bool) -> QCoro::Task<> { co_return; },
                                         []() -> QCoro::Task<QJsonObject> { co_return QJsonObject{}; },
                                         [this] { return motor.visao(estadoDoMotor); });
        pc->_definirEscuta(QHostAddress::LocalHost, 0, 0);
        apoio::aguardar(pc->carregar(pasta.path()));
        apoio::aguardar(pc->definirUsarNoCelular(true, true));
        app = std::make_unique<PonteCelularApp>(std::make_unique<PonteDoCelular>(
            std::make_unique<CofreDoSistema>(cofre, [] { return std::optional<QString>(u"conta-1"_s); })));
        pagina = std::make_unique<IaDoMeuPcPage>(*app);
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
        Idioma::reiniciarParaTeste();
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
    std::unique_ptr<IaDoMeuPcPage> pagina;
    // When set, the next paste dialog is grabbed under this name.
    QString capturaDoDialogo;
};

} // namespace

TEST(IaDoMeuPcLinhas, EstadoEMotorDaoALinhaEACor) {
    Idioma::reiniciarParaTeste();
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
    AvisoNoTopo::esconderAvisos();
    capturar(u"pareada"_s);
    for (const QString& lingua : {u"en"_s, u"es"_s, u"ja"_s}) {
        Idioma::aplicar(lingua);
        pagina->reconstruir();
        capturar(u"pareada_"_s + lingua);
    }
    Idioma::reiniciarParaTeste();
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
