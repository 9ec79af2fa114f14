/*
 * Drives the automatic connection switches with real clicks while connection attempts are scripted
 * and time moves only by hand. A click reaches the shared connections object, which calls the
 * fixture's conectar; that counts the attempt, waits on the manual clock and answers with the
 * failure held in proxima. Tests therefore set proxima, click, advance the clock and read the
 * subtitle. A separate table test covers which projects yield an automatic destination at all.
 */
#include "ui/base/conexao_automatica_ui.h"

#include "apoio/captura.h"
#include "apoio/conexao_automatica_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The automatic connections of one account on the real settings store; every attempt
// answers, after 100 ms on the clock, the next scripted outcome.
struct ConexaoAutomaticaUi : ::testing::Test {
    // The manual clock goes in first, so that later waits run on it, and the local account is
    // awaited before usarLoja is called.
    void SetUp() override {
        relogio = &relogio::RelogioManual::instalar();
        apoio::abrirStoreDeTeste();
        ConexaoAutomatica& c = conexoes();
        apoio::conexaoAutomaticaDoPrograma().reiniciar();
        ASSERT_TRUE(apoio::aguardar(servicos::store().setContaLocal(u"ana@exemplo.com"_qs)));
        c.usarLoja();
        // The captured this lives in the stored lambda, not in the coroutine's frame, so conectar
        // must stay in place while an attempt is waiting.
        apoio::conexaoAutomaticaDoPrograma().anfitriao.conectar = [this](DestinoAutomatico) -> QCoro::Task<SessaoAutomatica> {
            // Counted before the wait, so a test can see that an attempt has begun while its
            // answer is still pending; proxima is read only after the wait.
            ++tentativas;
            co_await relogio::esperar(100);
            SessaoAutomatica s;
            s.falha = proxima;
            co_return s;
        };
    }
    void TearDown() override {
        apoio::conexaoAutomaticaDoPrograma().reiniciar();
        relogio::RelogioManual::desinstalar();
    }
    // The switches the screens under test are handed.
    static ConexaoAutomatica& conexoes() { return apoio::conexaoAutomaticaDoPrograma().conexoes(); }
    // Moving the clock alone may leave queued events behind; they are processed here so the
    // widgets are up to date when the caller checks them.
    void avancar(qint64 ms) {
        relogio->avancar(ms);
        QCoreApplication::processEvents();
    }
    relogio::RelogioManual* relogio = nullptr;
    TipoDaFalhaSsh proxima = TipoDaFalhaSsh::credencial;
    int tentativas = 0;
    const DestinoAutomatico destino{u"servidor"_qs, u"root"_qs, 22};
};

// Takes the first label found, or an empty string without one. The switch's own title does not
// interfere, since it is the text of a check box.
QString subtitulo(QWidget& w) {
    const auto rotulos = w.findChildren<QLabel*>();
    return rotulos.isEmpty() ? QString() : rotulos.first()->text();
}

} // namespace

TEST_F(ConexaoAutomaticaUi, TheSwitchTriesAtOnceShowsTheStateAndOffersARetryWhenParked) {
    InterruptorConexaoAutomatica interruptor(destino, nullptr, conexoes());
    interruptor.resize(420, 120);
    interruptor.show();
    auto* chave = interruptor.findChild<QCheckBox*>(u"auto-conexao-interruptor"_qs);
    auto* tentar = interruptor.findChild<QPushButton*>(u"auto-conexao-tentar"_qs);
    ASSERT_TRUE(chave && tentar);
    EXPECT_EQ(chave->text(), u"Conectar automaticamente ao abrir o Lumora");
    EXPECT_FALSE(chave->isChecked());
    EXPECT_EQ(subtitulo(interruptor), u"Usa só a chave ou senha já guardada neste aparelho");
    EXPECT_TRUE(tentar->isHidden());

    QTest::mouseClick(chave, Qt::LeftButton);
    // The first attempt is waited for by turning the event loop, whereas the retry further down is
    // counted as soon as its click returns.
    ASSERT_TRUE(apoio::girarAte([&] { return tentativas == 1; }));
    EXPECT_TRUE(chave->isChecked());
    EXPECT_EQ(subtitulo(interruptor), u"Conectando automaticamente…");
    avancar(100);
    EXPECT_EQ(subtitulo(interruptor), u"Corrigir credencial");
    EXPECT_FALSE(tentar->isHidden());
    apoio::salvarCaptura(&interruptor, u"conexao_automatica_credencial"_qs);

    // Set before the click so that the second attempt ends in a passing failure, which the switch
    // reports as retried without the person's help.
    proxima = TipoDaFalhaSsh::passageira;
    QTest::mouseClick(tentar, Qt::LeftButton);
    EXPECT_EQ(tentativas, 2);
    avancar(100);
    EXPECT_EQ(subtitulo(interruptor), u"Sem conexão; tentando de novo em breve");

    // The global switch off: the destination stays on but says where it was turned off.
    ChaveGlobalConexaoAutomatica global(nullptr, conexoes());
    auto* chaveGlobal = global.findChild<QCheckBox*>(u"auto-conexao-global"_qs);
    ASSERT_TRUE(chaveGlobal);
    EXPECT_TRUE(chaveGlobal->isChecked());
    QTest::mouseClick(chaveGlobal, Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([] { return !conexoes().global(); }));
    EXPECT_TRUE(chave->isChecked());
    EXPECT_EQ(subtitulo(interruptor), u"Desligado em Ajustes para todas as conexões");
    EXPECT_TRUE(tentar->isHidden());
    // A minute is far more than the 100 ms an attempt takes, so a retry still scheduled within it
    // would raise the count above 2.
    avancar(60'000);
    EXPECT_EQ(tentativas, 2) << "no retry while the global switch is off";

    QWidget pagina;
    auto* coluna = new QVBoxLayout(&pagina);
    coluna->addWidget(new ChaveGlobalConexaoAutomatica(nullptr, conexoes()));
    // Built after the global switch went off, so the capture shows widgets that start in that
    // state; the layout hands them to pagina, which deletes them.
    coluna->addWidget(new InterruptorConexaoAutomatica(destino, nullptr, conexoes()));
    pagina.resize(460, 200);
    apoio::salvarCaptura(&pagina, u"conexao_automatica_global_desligada"_qs);
}

TEST(DestinoAutomatico, OnlySshPlacesOutsideTheCloudWithHostAndUser) {
    // Port 2222 differs from the 22 used by the fixture, so the last row shows that the project's
    // own port is carried over.
    const auto ssh = [](QString host, QString usuario, QString dono) {
        Projeto p;
        p.onde = u"ssh"_qs;
        p.host = std::move(host);
        p.usuario = std::move(usuario);
        p.porta = 2222;
        p.dono = std::move(dono);
        return p;
    };
    // Host and user are filled in and onde is left at its default, so only the kind of place can
    // rule this project out.
    Projeto local;
    local.host = u"srv"_qs;
    local.usuario = u"ana"_qs;
    // Blank hosts and users are refused, yet the last row keeps the spaces around its host: blanks
    // count for the check but the stored text is passed on untrimmed.
    const struct {
        const char* caso;
        std::optional<Projeto> projeto;
        std::optional<DestinoAutomatico> esperado;
    } casos[] = {
        {"sem projeto", std::nullopt, std::nullopt},
        {"local", local, std::nullopt},
        {"na nuvem", ssh(u"srv"_qs, u"ana"_qs, u"lumora"_qs), std::nullopt},
        {"host em branco", ssh(u"   "_qs, u"ana"_qs, QString()), std::nullopt},
        {"usuário em branco", ssh(u"srv"_qs, u" "_qs, QString()), std::nullopt},
        {"como guardado", ssh(u" srv.exemplo.com "_qs, u"ana"_qs, u"notebook"_qs),
         DestinoAutomatico{u" srv.exemplo.com "_qs, u"ana"_qs, 2222}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(conexao_automatica_ui::destinoAutomaticoDe(c.projeto), c.esperado) << c.caso;
}
