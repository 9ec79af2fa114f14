// Opening a conversation in its own messages window: the checks before anything starts, the
// appearance handed to the child, and the real child process (this program's build in
// messages-window mode) served by the relay until the person signs out.

#include "mensagens/janela/janelas_mensagens.h"

#include "core/app_state/servicos.h"
#include "mensagens_apoio.h"

#include "core/base/janela_secundaria.h"
#include "core/desktop/janelas_flutuantes.h"
#include "data/store.h"
#include "mensagens/janela/janela_mensagens_codec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

class AberturaDeJanela : public MensagensBase {
protected:
    // The case's own child windows.
    std::unique_ptr<JanelasFlutuantes> dono = std::make_unique<JanelasFlutuantes>();
    JanelasFlutuantes& janelas = *dono;

    void TearDown() override {
        aguardar(janelas.fecharTodas());
        // Its children stop and its timers go here, before the base's own cleanup.
        dono.reset();
        janela_secundaria::desmarcarParaTeste();
        MensagensBase::TearDown();
    }
    QCoro::Task<ResultadoJanelaFlutuante> abrir(const QString& caixa, const QString& conversa) {
        return janelas_mensagens::abrirJanelaMensagens(
            {estado(), servicos::store(), janelas}, &tela, caixa, conversa, {});
    }
    QWidget tela;
};

// The program's own build beside the test programs.
QString programa() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"../Chat_Lumora_IA"_s);
}

} // namespace

TEST_F(AberturaDeJanela, NothingStartsForAStaleOrUnknownConversation) {
    carregarCom(Json::array({contaWhats()}));
    janelas.definirProgramaParaTeste(u"/nao/existe"_s);
    EXPECT_EQ(aguardar(abrir(u"whatsapp:9"_s, u"5511"_s)), ResultadoJanelaFlutuante::falhou);
    EXPECT_EQ(aguardar(abrir(u"whatsapp:1"_s, u""_s)), ResultadoJanelaFlutuante::falhou);
    EXPECT_EQ(aguardar(janelas_mensagens::abrirJanelaMensagens(
                  {estado(), servicos::store(), janelas}, nullptr, u"whatsapp:1"_s,
                  u"5511"_s, {})),
              ResultadoJanelaFlutuante::falhou);
    EXPECT_EQ(janelas.quantidade(), 0);
    // A child process opens no windows of its own.
    janela_secundaria::marcarJanelaSecundaria();
    EXPECT_EQ(aguardar(abrir(u"whatsapp:1"_s, u"5511"_s)), ResultadoJanelaFlutuante::indisponivel);
    janela_secundaria::desmarcarParaTeste();
    conta.trocar(u""_s);
    EXPECT_EQ(aguardar(abrir(u"whatsapp:1"_s, u"5511"_s)), ResultadoJanelaFlutuante::falhou);
}

TEST_F(AberturaDeJanela, TheAppearanceHoldsTheTextScaleInRange) {
    struct Caso {
        std::optional<double> preferencia;
        double esperado;
    };
    for (const Caso& c : {Caso{std::nullopt, 1.0}, Caso{5.0, 3.0}, Caso{0.1, 0.5}, Caso{1.25, 1.25}}) {
        if (c.preferencia) aguardar(servicos::store().setFontScale(*c.preferencia));
        EXPECT_EQ(janelas_mensagens::escalaDoTexto(servicos::store()), c.esperado)
            << c.preferencia.value_or(-1);
    }
    const AparenciaJanelaConversa a = janelas_mensagens::aparenciaAtual(servicos::store());
    EXPECT_EQ(a.pidPai, QCoreApplication::applicationPid());
    // What the child is handed reads back under its own strict rules.
    EXPECT_NO_THROW(AparenciaJanelaConversa::deJson(a.paraJson()));
    EXPECT_EQ(janelas_mensagens::chaveDaJanela(u"ana"_s, u"whatsapp:1"_s, u"55\"11"_s),
              uR"(["ana","whatsapp:1","55\"11"])"_s);
}

TEST_F(AberturaDeJanela, TheWindowTakesTheThemeTheStartInstalled) {
    struct Caso {
        std::optional<QString> modo; // none: nothing installed
        QString esperado;
    };
    for (const Caso& c :
         {Caso{std::nullopt, u"system"_s}, Caso{u"dark"_s, u"dark"_s}, Caso{u"light"_s, u"light"_s},
          Caso{u"system"_s, u"system"_s}, Caso{u"Dark"_s, u"system"_s}, Caso{u""_s, u"system"_s}}) {
        if (c.modo)
            janelas_mensagens::instalarModoDoTema([m = *c.modo] { return m; });
        else
            janelas_mensagens::instalarModoDoTema({});
        EXPECT_EQ(janelas_mensagens::aparenciaAtual(servicos::store()).tema, c.esperado)
            << c.modo.value_or(u"(nenhum)"_s);
    }
    janelas_mensagens::instalarModoDoTema({});
}

TEST_F(AberturaDeJanela, RealChildWindowsCountTowardsTheLimitAndCloseWhenThePersonSignsOut) {
    if (!QFileInfo::exists(programa())) GTEST_SKIP() << "o programa não foi construído";
    carregarCom(Json::array({contaWhats()}));
    JanelasFlutuantes& j = janelas;
    j.definirProgramaParaTeste(programa());
    ASSERT_EQ(aguardar(abrir(u"whatsapp:1"_s, u"5511"_s)), ResultadoJanelaFlutuante::abriu);
    EXPECT_EQ(aguardar(abrir(u"whatsapp:1"_s, u"5511"_s)), ResultadoJanelaFlutuante::jaAberta);
    ASSERT_EQ(aguardar(abrir(u"whatsapp:1"_s, u"5512"_s)), ResultadoJanelaFlutuante::abriu);
    EXPECT_EQ(aguardar(abrir(u"whatsapp:1"_s, u"5513"_s)), ResultadoJanelaFlutuante::limite);
    EXPECT_EQ(j.quantidade(), 2);
    const QString chave =
        u"mensagens:"_s + janelas_mensagens::chaveDaJanela(u"ana"_s, u"whatsapp:1"_s, u"5511"_s);
    const qint64 pid = j.pidDeParaTeste(chave);
    ASSERT_GT(pid, 0);
    // A child that cannot reach its relay ends at once (exit code 70): after 3 s both still run.
    girar(3'000);
    EXPECT_EQ(j.quantidade(), 2);
    EXPECT_EQ(::kill(pid_t(pid), 0), 0);

    // Signing out revokes both relays; the children see it and close themselves.
    conta.trocar(u""_s);
    ASSERT_TRUE(apoio::girarAte([&] { return j.quantidade() == 0; }, 30'000));
    EXPECT_NE(::kill(pid_t(pid), 0), 0) << "the child is gone";
}
