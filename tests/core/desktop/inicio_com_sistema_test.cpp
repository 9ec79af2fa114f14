#include "core/desktop/inicio_com_sistema.h"

#include "apoio/portas_do_processo.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
std::optional<bool> iniciarComSistema() {
    return servicos::store().preferencias().lerBool(u"sinapse-iniciar-sistema"_qs);
}

QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class InicioComSistemaTest : public ::testing::Test {
protected:
    void SetUp() override {
        casa = qgetenv("HOME");
        config = qgetenv("XDG_CONFIG_HOME");
        apoio::abrirStoreDeTeste();
    }
    void TearDown() override {
        qputenv("HOME", casa);
        qputenv("XDG_CONFIG_HOME", config);
    }
    // The case's own.
    InicioComSistema i{apoio::storeDoProcesso()};
    QByteArray casa, config;
};
} // namespace

TEST_F(InicioComSistemaTest, TurningOnWritesTheAutostartEntryThatStartsHidden) {
    i.definirExecutavelParaTeste(u"/opt/A&B's app/Chat_Lumora_IA"_qs);
    QSignalSpy mudou(&i, &InicioComSistema::mudou);
    EXPECT_EQ(i.arquivo(), QString::fromUtf8(config) + u"/autostart/ia.lumora.chat.desktop");
    apoio::aguardar(i.definir(true));
    EXPECT_TRUE(i.ativo());
    EXPECT_EQ(iniciarComSistema(), true);
    EXPECT_EQ(mudou.count(), 1);
    EXPECT_EQ(ler(i.arquivo()), QByteArray("[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Version=1.0\n"
                                           "Name=Chat Lumora IA\n"
                                           "Exec=\"/opt/A&B's app/Chat_Lumora_IA\" --segundo-plano\n"
                                           "Terminal=false\n"
                                           "X-GNOME-Autostart-enabled=true\n"));
    // Turning on again rewrites the same file.
    apoio::aguardar(i.definir(true));
    EXPECT_EQ(mudou.count(), 2);

    apoio::aguardar(i.definir(false));
    EXPECT_FALSE(QFile::exists(i.arquivo()));
    EXPECT_FALSE(i.ativo());
    EXPECT_EQ(iniciarComSistema(), false);
    apoio::aguardar(i.definir(false)); // no file: only the state
    EXPECT_FALSE(i.ativo());
}

TEST_F(InicioComSistemaTest, ExecArgumentsReadBackAsThemselves) {
    struct Caso {
        QString caminho, esperado;
    };
    const Caso casos[] = {
        {u"/usr/bin/lumora"_qs, u"\"/usr/bin/lumora\""_qs},
        {u"/a b/$HOME/`x`/\"q\"/100%/c\\d"_qs,
         u"\"/a b/\\\\$HOME/\\\\`x\\\\`/\\\\\"q\\\\\"/100%%/c\\\\\\\\d\""_qs},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(InicioComSistema::argumentoExecParaTeste(c.caminho), c.esperado) << c.caminho.toStdString();
}

TEST_F(InicioComSistemaTest, WithoutAHomeTurningOnFailsAndChangesNothing) {
    qputenv("HOME", "");
    qunsetenv("USERPROFILE");
    try {
        apoio::aguardar(i.definir(true));
        ADD_FAILURE() << "ligou sem pasta pessoal";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), u"autostart_home_missing");
    }
    EXPECT_FALSE(i.ativo());
    EXPECT_FALSE(QFile::exists(i.arquivo()));
    EXPECT_EQ(iniciarComSistema(), std::nullopt);
}

TEST_F(InicioComSistemaTest, LoadingReportsAnEntryRemovedByHand) {
    apoio::aguardar(i.definir(true));
    ASSERT_TRUE(QFile::remove(i.arquivo()));
    apoio::aguardar(i.carregar());
    EXPECT_FALSE(i.ativo());
    apoio::aguardar(i.definir(true));
    // A new process finds the entry the last one wrote.
    InicioComSistema depois{apoio::storeDoProcesso()};
    EXPECT_FALSE(depois.ativo());
    apoio::aguardar(depois.carregar());
    EXPECT_TRUE(depois.ativo());
}

TEST_F(InicioComSistemaTest, FirstCompanionHookTurnsItOnAndClosesToTheTray) {
    // Set by the tray wiring; here as that wiring sets it.
    inicio_com_sistema::aoCriarPrimeiraSinapse() = [this]() -> QCoro::Task<> {
        co_await i.definir(true);
        co_await servicos::store().setFecharNaBandeja(true);
    };
    apoio::preferir(u"fechar_na_bandeja"_qs, false);
    apoio::aguardar(inicio_com_sistema::aoCriarPrimeiraSinapse()());
    EXPECT_TRUE(i.ativo());
    EXPECT_TRUE(servicos::store().fecharNaBandeja());
    inicio_com_sistema::aoCriarPrimeiraSinapse() = {};
}
