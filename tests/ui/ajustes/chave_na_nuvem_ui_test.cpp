// The settings' switch for SSH keys in the account's vault, through the connections page: its
// value as stored (an unset one on), switching it off asks before deleting the keys this
// device put in the vault, and the deletion tells how many went.

#include "ui/ajustes/chave_na_nuvem_ui.h"

#include "core/app_state/estado_apoio.h"

#include "apoio/captura.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/integracao_navegador/integracao_navegador.h"
#include "core/obsidian/cofre_obsidian.h"
#include "ui/ajustes/conexoes_page.h"
#include "ui/base/tema.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace estado_teste;

namespace {

Projeto ssh(const QString& nome, const QString& host, const QString& dono = {}) {
    Projeto p;
    p.nome = nome;
    p.onde = u"ssh"_s;
    p.host = host;
    p.usuario = u"deploy"_s;
    p.dono = dono;
    return p;
}

class ChaveNaNuvemNaTela : public EstadoComConta {
public:
    void SetUp() override {
        EstadoComConta::SetUp();
        refazerParteDaRaiz<CofreObsidian>();
        refazerParteDaRaiz<IntegracaoNavegador>();
        servicos::integracaoNavegador().porta = 0;
        servidor.roteirizar("POST", u"/ssh-nuvem/desligar"_s, apoio::Roteiro::json(200, "{}"));
    }
    void TearDown() override {
        pagina.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        refazerParteDaRaiz<IntegracaoNavegador>();
        refazerParteDaRaiz<CofreObsidian>();
        tema::aplicar(tema::Modo::claro, 1.0);
        EstadoComConta::TearDown();
    }
    void abrir() {
        pagina = std::make_unique<ConexoesPage>(servicos::cofreObsidian(), servicos::integracaoNavegador());
        pagina->resize(900, 1300);
        pagina->show();
        girar();
    }
    InterruptorChaveNaNuvem* interruptor() const { return pagina->findChild<InterruptorChaveNaNuvem*>(); }
    QCheckBox* chave() const {
        return pagina->findChild<QCheckBox*>(u"conexoes-chave-na-nuvem-interruptor"_s);
    }
    QLabel* resultado() const { return pagina->findChild<QLabel*>(u"conexoes-chaves-apagadas"_s); }
    // Switches on by a click and waits until it is stored and the switch answers again.
    void ligar() {
        chave()->click();
        ate([&] { return servicos::store().chaveNaNuvem() && chave()->isEnabled(); });
    }
    // Switches off by a click and waits for the question.
    QDialog* desligar() {
        chave()->click();
        if (!apoio::girarAte([&] { return interruptor()->confirmacao() != nullptr; })) return nullptr;
        return interruptor()->confirmacao();
    }
    QStringList apagadas() const {
        QStringList ids;
        for (const apoio::PedidoGravado& p : servidor.pedidosEm(u"/ssh-nuvem/desligar"_s))
            ids << json::qs(json::ler(p.corpo)["conexao_id"]);
        return ids;
    }
    void capturar(QWidget* w, const QString& nome) {
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            girar();
            apoio::salvarCaptura(w, nome + (escuro ? u"_escuro"_s : u"_claro"_s));
        }
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    std::unique_ptr<ConexoesPage> pagina;
};

TEST_F(ChaveNaNuvemNaTela, TheSwitchShowsTheStoredChoiceAndAnUnsetOneIsOn) {
    struct Caso {
        const char* nome;
        std::optional<bool> guardada;
        bool ligada;
    };
    // A choice stored before (off was the earlier default, written by the same key) stays. The
    // fixture's store starts with nothing stored.
    for (const Caso& c : {Caso{"unset", std::nullopt, true}, Caso{"stored on", true, true},
                          Caso{"stored off", false, false}}) {
        SCOPED_TRACE(c.nome);
        if (c.guardada) ASSERT_TRUE(aguardar(servicos::store().setChaveNaNuvem(*c.guardada)));
        EXPECT_EQ(servicos::store().chaveNaNuvem(), c.ligada);
        abrir();
        ASSERT_TRUE(chave());
        EXPECT_TRUE(chave()->isVisible());
        EXPECT_EQ(chave()->text(), u"Chave SSH vai para a nuvem sozinha"_s);
        EXPECT_EQ(chave()->isChecked(), c.ligada);
        EXPECT_TRUE(chave()->isEnabled());
        EXPECT_FALSE(resultado()->isVisible());
    }
    // Switched on from off: stored, nothing asked, nothing deleted.
    ligar();
    girar();
    EXPECT_TRUE(chave()->isChecked());
    EXPECT_FALSE(interruptor()->confirmacao());
    EXPECT_TRUE(servidor.pedidosEm(u"/ssh-nuvem/desligar"_s).isEmpty());
}

TEST_F(ChaveNaNuvemNaTela, SwitchingOffAsksAndOnlyAYesDeletesThisDevicesKeysWithTheirCount) {
    const Projeto a = ssh(u"api"_s, u"a.exemplo.com"_s);
    const Projeto b = ssh(u"banco"_s, u"b.exemplo.com"_s);
    servicos::projetos().registrar(a);
    servicos::projetos().registrar(b);
    // Hosted by the house cloud: its key is no key of this device.
    servicos::projetos().registrar(ssh(u"da-casa"_s, u"c.exemplo.com"_s, u"lumora"_s));
    abrir();
    ASSERT_TRUE(chave()->isChecked());

    // Off, then "keep": the choice is stored, the vault untouched.
    QDialog* pergunta = desligar();
    ASSERT_TRUE(pergunta);
    EXPECT_TRUE(pergunta->isVisible());
    EXPECT_FALSE(servicos::store().chaveNaNuvem());
    EXPECT_FALSE(chave()->isChecked());
    EXPECT_EQ(pergunta->windowTitle(), u"Apagar do servidor as chaves que já subiram?"_s);
    capturar(pergunta, u"chave_na_nuvem_pergunta"_s);
    pergunta->findChild<QPushButton*>(u"manter"_s)->click();
    ate([&] { return !interruptor()->confirmacao(); });
    girar();
    EXPECT_TRUE(servidor.pedidosEm(u"/ssh-nuvem/desligar"_s).isEmpty());
    EXPECT_FALSE(resultado()->isVisible());
    EXPECT_FALSE(servicos::store().chaveNaNuvem());

    // On and off again, then "delete": this device's two places (each also under its older
    // filing by name), the count shown.
    ligar();
    pergunta = desligar();
    ASSERT_TRUE(pergunta);
    pergunta->findChild<QPushButton*>(u"apagar"_s)->click();
    ate([&] { return !interruptor()->apagando(); });
    EXPECT_EQ(resultado()->text(), u"2 chave(s) apagada(s) do servidor."_s);
    EXPECT_TRUE(resultado()->isVisible());
    EXPECT_TRUE(chave()->isEnabled());
    EXPECT_FALSE(chave()->isChecked());
    EXPECT_EQ(apagadas(), (QStringList{b.referenciaCofreSsh(), b.nome, a.referenciaCofreSsh(), a.nome}));
    EXPECT_EQ(servidor.pedidosEm(u"/ssh-nuvem/desligar"_s).first().cabecalho("Authorization"),
              "Bearer chave-1");
    EXPECT_TRUE(apoio::cortados(interruptor()).isEmpty())
        << apoio::cortados(interruptor()).join(u'\n').toStdString();
    capturar(pagina.get(), u"chave_na_nuvem_apagadas"_s);

    // The server refuses one place: its key is said to be still there, never that nothing was.
    servidor.limparPedidos();
    servidor.roteirizar("POST", u"/ssh-nuvem/desligar"_s, [&](const apoio::PedidoGravado& p) {
        const bool recusa = json::ler(p.corpo)["conexao_id"] == json::js(a.referenciaCofreSsh());
        return apoio::Roteiro::json(recusa ? 500 : 200, "{}");
    });
    ligar();
    pergunta = desligar();
    ASSERT_TRUE(pergunta);
    pergunta->findChild<QPushButton*>(u"apagar"_s)->click();
    ate([&] { return !interruptor()->apagando(); });
    EXPECT_EQ(resultado()->text(),
              u"1 chave(s) apagada(s) do servidor. 1 chave(s) ficaram no servidor porque ele "
              u"recusou apagá-las. Tente novamente."_s);
    servidor.roteirizar("POST", u"/ssh-nuvem/desligar"_s, apoio::Roteiro::json(200, "{}"));

    // Nothing of this device left to delete.
    objetosDaRaiz().refazerProjetosParaTeste();
    servidor.limparPedidos();
    ligar();
    pergunta = desligar();
    ASSERT_TRUE(pergunta);
    pergunta->findChild<QPushButton*>(u"apagar"_s)->click();
    ate([&] { return !interruptor()->apagando(); });
    EXPECT_EQ(resultado()->text(), u"Não havia chave guardada no servidor."_s);
    EXPECT_TRUE(servidor.pedidosEm(u"/ssh-nuvem/desligar"_s).isEmpty());
}

} // namespace
