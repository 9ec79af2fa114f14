// The settings page's companion section and its background-mode switches: the real autostart
// entry in a temporary configuration folder, the real preferences and the companions' state.

#include "ui/sinapses/ajustes_das_sinapses.h"

#include "apoio/captura.h"
#include "apoio/portas_do_processo.h"
#include "apoio/sinapses_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/desktop/inicio_com_sistema.h"
#include "data/store.h"
#include "sinapses/sinapses_estado.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/tema.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Runs the settings widgets against a real autostart entry and real preferences. The configuration
// folder and the autostart object are new for each case, but the store, the theme, the notices and
// the companions' state belong to the process, so SetUp and TearDown start them over.
class AjustesDasSinapsesTest : public ::testing::Test {
protected:
    // The program's: a load a case leaves running ends on the state the next case made again.
    apoio::SinapsesDeTeste& sinapses = apoio::sinapsesDoPrograma();

    void SetUp() override {
        ASSERT_TRUE(config.isValid());
        apoio::abrirStoreDeTeste();
        tema::aplicar(tema::Modo::claro, 1.0);
        configAntes = qgetenv("XDG_CONFIG_HOME");
        // The autostart folder is reached through this variable, so it is set before a case turns
        // a switch on; otherwise the entry would land in the real configuration of whoever runs
        // the tests.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        inicio().definirExecutavelParaTeste(u"/opt/lumora/lumora"_s);
        sinapses.refazer();
        janela.resize(700, 900);
    }
    void TearDown() override {
        // A notice can outlive the case that raised it: one left by the failed write would break
        // another case's check that none is visible.
        AvisoNoTopo::esconderAvisos();
        sinapses.refazer();
        qputenv("XDG_CONFIG_HOME", configAntes);
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    InicioComSistema& inicio() { return _inicio; }
    ServicosDoSegundoPlano servicos() { return {servicos::store(), inicio()}; }
    static Zerudad sinapse(const char* id, const char* nome) {
        Zerudad s;
        s.id = QString::fromLatin1(id);
        s.nome = QString::fromUtf8(nome);
        return s;
    }
    template <typename T> static T* filho(QWidget* w, const char* nome) {
        return w->findChild<T*>(QString::fromLatin1(nome));
    }

    QTemporaryDir config;
    QByteArray configAntes;
    // The case's own launch at login.
    InicioComSistema _inicio{apoio::storeDoProcesso()};
    // Parent of the widgets the cases build as locals. Those are destroyed when the case's body
    // ends, before this window, so Qt has already unlinked them and does not delete them twice.
    QWidget janela;
};

TEST_F(AjustesDasSinapsesTest, TheBackgroundSwitchesShowTheRealStateAndChangeIt) {
    SegundoPlanoDaSinapse plano(servicos(), &janela);
    Interruptor* iniciar = filho<Interruptor>(&plano, "sinapse-iniciar-com-sistema");
    Interruptor* bandeja = filho<Interruptor>(&plano, "sinapse-fechar-na-bandeja");
    // A fresh profile keeps running when the window closes.
    EXPECT_TRUE(bandeja->isChecked());
    EXPECT_FALSE(iniciar->isChecked());

    iniciar->click();
    EXPECT_TRUE(plano.ocupado());
    EXPECT_FALSE(iniciar->isEnabled());
    EXPECT_FALSE(bandeja->isEnabled());
    iniciar->click(); // a second change waits for the first
    // The change ends through the event loop, which qWaitFor keeps running for at most 5000 ms.
    // The switch being on afterwards shows that the second click was dropped, as two changes would
    // have ended with it off.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !plano.ocupado(); }, 5000));
    EXPECT_TRUE(iniciar->isChecked());
    EXPECT_TRUE(QFileInfo::exists(config.filePath(u"autostart/ia.lumora.chat.desktop"_s)));

    iniciar->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !plano.ocupado(); }, 5000));
    EXPECT_FALSE(iniciar->isChecked());
    EXPECT_FALSE(QFileInfo::exists(config.filePath(u"autostart/ia.lumora.chat.desktop"_s)));

    bandeja->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !plano.ocupado(); }, 5000));
    EXPECT_FALSE(servicos::store().fecharNaBandeja());
    EXPECT_FALSE(bandeja->isChecked());
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty());
}

TEST_F(AjustesDasSinapsesTest, AFailedWriteIsToldAndTheSwitchShowsWhatReallyHolds) {
    // The autostart folder cannot be made: a plain file stands where it should be.
    QFile bloqueio(config.filePath(u"autostart"_s));
    // Opening for writing is what creates the file. With that name taken, no folder called
    // autostart can be made and no entry can be put inside it.
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    janela.show();
    SegundoPlanoDaSinapse plano(servicos(), &janela);
    plano.show();
    Interruptor* iniciar = filho<Interruptor>(&plano, "sinapse-iniciar-com-sistema");
    iniciar->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !plano.ocupado(); }, 5000));
    EXPECT_FALSE(iniciar->isChecked());
    EXPECT_FALSE(inicio().ativo());
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Não foi possível mudar agora. Tente novamente."_s});
}

TEST_F(AjustesDasSinapsesTest, TheSectionFollowsTheCompanionsAndTheirPreferences) {
    SinapsesEstado& estado = sinapses.estado();
    AjustesDasSinapses secao(servicos(), estado, &janela);
    // isHidden and not isVisible: the section itself is not shown, so isVisible would be false for
    // its children whatever the section decided.
    EXPECT_TRUE(filho<QWidget>(&secao, "sinapse-linha-qual")->isHidden()) << "no companion, no choice";

    estado.registrarParaTeste(sinapse("s1", "Lia"));
    estado.registrarParaTeste(sinapse("s2", "Tico"));
    estado.preferencias({.mascoteEscolhida = u"s9"_s}); // a chosen companion since deleted
    QComboBox* escolhida = filho<QComboBox>(&secao, "sinapse-escolhida");
    EXPECT_FALSE(filho<QWidget>(&secao, "sinapse-linha-qual")->isHidden());
    EXPECT_EQ(escolhida->count(), 2);
    EXPECT_EQ(escolhida->currentText(), u"Lia"_s); // the first one stands in

    escolhida->setCurrentIndex(1);
    // QComboBox emits activated for a person's choice but not for setCurrentIndex, so the case
    // emits it itself to have s2 stored.
    Q_EMIT escolhida->activated(1);
    EXPECT_EQ(estado.preferenciasAtuais().mascoteEscolhida, u"s2"_s);
    EXPECT_EQ(escolhida->currentText(), u"Tico"_s);

    // Each row pairs a switch with a function that reads the preference when called, so the value
    // compared is the one held after the click and not a copy taken before it.
    const struct {
        const char* chave;
        std::function<bool()> valor;
    } interruptores[] = {
        {"sinapse-mostrar-na-lista", [&estado] { return estado.preferenciasAtuais().mostrarNaLista; }},
        {"sinapse-olhos-cursor", [&estado] { return estado.preferenciasAtuais().seguirMouse; }},
    };
    for (const auto& i : interruptores) {
        SCOPED_TRACE(i.chave);
        Interruptor* s = filho<Interruptor>(&secao, i.chave);
        EXPECT_TRUE(s->isChecked());
        s->click();
        EXPECT_FALSE(i.valor());
        EXPECT_FALSE(s->isChecked());
    }
    secao.resize(620, secao.sizeHint().height());
    apoio::salvarCaptura(&secao, u"ajustes_das_sinapses_claro"_s);
    // The dark picture uses a second section built after the theme changes, on the same state, so
    // it shows Tico chosen and both switches off.
    tema::aplicar(tema::Modo::escuro, 1.0);
    AjustesDasSinapses escura(servicos(), estado, &janela);
    escura.resize(620, escura.sizeHint().height());
    apoio::salvarCaptura(&escura, u"ajustes_das_sinapses_escuro"_s);
}

} // namespace
