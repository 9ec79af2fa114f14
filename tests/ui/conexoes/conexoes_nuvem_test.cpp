// The cloud side of the workspaces centre against the account server's loopback stand-in:
// the cloud session that holds a connection, handing a connection's key to the cloud through
// the one cloud host dialog (from the centre and from the settings), and attaching to a
// session the cloud holds open through the cloud terminal, inside the account guard.

#include "ui/ajustes/conexoes_page.h"
#include "ui/conexoes/conexoes_detalhe.h"
#include "ui/conexoes/conexoes_page.h"

#include "apoio/tarefa.h"
#include "apoio/telas_ssh.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/base/json.h"
#include "core/integracao_navegador/integracao_navegador.h"
#include "core/obsidian/cofre_obsidian.h"
#include "data/store.h"
#include "ui/base/largura.h"
#include "ui/terminal_view/dialogo_nuvem.h"
#include "ui/terminal_view/sessao_ssh_da_conta.h"
#include "ui/terminal_view/terminal_nuvem.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWebSocket>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using apoio::girarAte;

namespace {

const QString kPem = u"-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXk=\n-----END OPENSSH PRIVATE KEY-----"_s;

Json registro(const QString& id, const QString& host, int porta, const QString& usuario, const char* estado) {
    return Json{{"conexao_id", json::js(id)},
                {"host", json::js(host)},
                {"porta", porta},
                {"usuario", json::js(usuario)},
                {"estado", estado}};
}

TEST(SessaoNaNuvemDeUmaConexao, MatchesByReferenceThenNameThenEndpointAndTheWholeDestination) {
    Projeto p;
    p.nome = u"vps"_s;
    p.onde = u"ssh"_s;
    p.host = u"VPS.exemplo"_s;
    p.usuario = u"ana"_s;
    p.porta = 2222;
    p.dono = u"lumora"_s;
    const QString ref = p.referenciaCofreSsh();
    struct Caso {
        const char* nome;
        Json lista;
        std::optional<QString> estado; // of the record found
    };
    const Caso casos[] = {
        {"pela referência", Json::array({registro(ref, u" vps.EXEMPLO "_s, 2222, u"ana"_s, "ligada")}), u"ligada"_s},
        {"pelo nome", Json::array({registro(u"vps"_s, u"vps.exemplo"_s, 2222, u"ana"_s, "parada")}), u"parada"_s},
        {"a referência antes do nome",
         Json::array({registro(u"vps"_s, u"vps.exemplo"_s, 2222, u"ana"_s, "parada"),
                      registro(ref, u"vps.exemplo"_s, 2222, u"ana"_s, "ligada")}),
         u"ligada"_s},
        // Under the reference but for another destination: the reference is ambiguous.
        {"outro usuário", Json::array({registro(ref, u"vps.exemplo"_s, 2222, u"Ana"_s, "ligada")}), std::nullopt},
        {"outra porta", Json::array({registro(ref, u"vps.exemplo"_s, 22, u"ana"_s, "ligada")}), std::nullopt},
        {"outro host", Json::array({registro(ref, u"vps2.exemplo"_s, 2222, u"ana"_s, "ligada")}), std::nullopt},
        // Another id for the same destination is found by its endpoint.
        {"outra conexão, o mesmo destino",
         Json::array({registro(u"ssh-outra"_s, u"vps.exemplo"_s, 2222, u"ana"_s, "ligada")}), u"ligada"_s},
        {"outra conexão, outro destino",
         Json::array({registro(u"ssh-outra"_s, u"vps.exemplo"_s, 2223, u"ana"_s, "ligada")}), std::nullopt},
    };
    for (const Caso& c : casos) {
        const QHash<QString, Json> tabela = lugares_trabalho::tabelaDeSessoes(Json{{"data", c.lista}});
        const bool ambigua = lugares_trabalho::referenciaAmbigua(p, tabela, false);
        const std::optional<Json> r = lugares_trabalho::sessaoDe(p, tabela, ambigua);
        ASSERT_EQ(r.has_value(), c.estado.has_value()) << c.nome;
        if (r) EXPECT_EQ(json::qs((*r)["estado"]), *c.estado) << c.nome;
    }
    // A port in text makes the whole answer unreadable; no answer holds nothing.
    const Json portaEmTexto{{"data", Json::array({Json{{"conexao_id", json::js(ref)}, {"host", "vps.exemplo"},
                                                      {"porta", "2222"}, {"usuario", "ana"}}})}};
    EXPECT_ANY_THROW(lugares_trabalho::tabelaDeSessoes(portaEmTexto));
    EXPECT_TRUE(lugares_trabalho::tabelaDeSessoes(Json::object()).isEmpty());
    EXPECT_ANY_THROW(lugares_trabalho::tabelaDeSessoes(Json{{"data", "x"}}));
}

class ConexoesNaNuvem : public apoio::TelasSsh {
protected:
    void SetUp() override {
        apoio::TelasSsh::SetUp();
        ASSERT_TRUE(aguardar(servicos::store().setContaLocal(u"eu"_s)));
        p.nome = u"vps"_s;
        p.onde = u"ssh"_s;
        p.host = u"vps.exemplo"_s;
        p.usuario = u"ana"_s;
        p.porta = 2222;
        p.caminho = u"/srv/app"_s;
        servicos::projetos().registrar(p);
        p = *servicos::projetos().porNome(u"vps"_s);
    }
    void TearDown() override {
        centro.reset();
        ajustes.reset();
        aguardar(servicos::integracaoNavegador().parar());
        refazerParteDaRaiz<IntegracaoNavegador>();
        refazerParteDaRaiz<CofreObsidian>();
        apoio::TelasSsh::TearDown();
    }
    QString id() const { return u"projeto:"_s + p.identidadeNoCatalogo(); }
    // The centre as the rail opens it (a page of its own), or as the settings embed it.
    ListaDeConexoes& abrir(bool nosAjustes) {
        QWidget* w = nullptr;
        if (nosAjustes) {
            refazerParteDaRaiz<IntegracaoNavegador>();
            servicos::integracaoNavegador().porta = 0;
            ajustes =
                std::make_unique<ConexoesPage>(servicos::cofreObsidian(), servicos::integracaoNavegador(),
                                               ServicosDasConexoes::doSistema(), &janela);
            w = ajustes.get();
        } else {
            centro = std::make_unique<ConexoesCentralPage>(false, ServicosDasConexoes::doSistema(), &janela);
            w = centro.get();
        }
        w->setGeometry(0, 0, 1200, 800);
        w->show();
        ListaDeConexoes& l = nosAjustes ? *ajustes->central()->lista() : *centro->lista();
        l.central()->selecionar(id());
        return l;
    }
    QPushButton* acao(ListaDeConexoes& l, const char* nome) const {
        auto* d = l.findChild<DetalheDoLugar*>();
        return d ? d->findChild<QPushButton*>(QString::fromLatin1(nome)) : nullptr;
    }
    LugarDeTrabalho lugar(ListaDeConexoes& l) const {
        for (const LugarDeTrabalho& x : l.reunidos().lugares)
            if (x.id == id()) return x;
        return {};
    }
    int pedidos(const QString& caminho) { return int(conta().servidor.pedidosEm(caminho).size()); }
    terminal_view::DialogoHostNaNuvem* dialogo() {
        return painel() ? painel()->findChild<terminal_view::DialogoHostNaNuvem*>() : nullptr;
    }

    Projeto p;
    std::unique_ptr<ConexoesCentralPage> centro;
    std::unique_ptr<ConexoesPage> ajustes;
};

TEST_F(ConexoesNaNuvem, SignedOutKeepInTheCloudAsksToSignIn) {
    ListaDeConexoes& l = abrir(false);
    (void)conta();
    ASSERT_TRUE(acao(l, "acao-nuvem"));
    EXPECT_EQ(acao(l, "acao-nuvem")->text(), u"Lumora segura na nuvem"_s);
    QTest::mouseClick(acao(l, "acao-nuvem"), Qt::LeftButton);
    ASSERT_TRUE(girarAte([&] { return !l.avisos().isEmpty(); }));
    EXPECT_EQ(l.avisos().last(), u"Entre na sua conta para o Lumora poder segurar a conexão.");
    EXPECT_EQ(painel(), nullptr);
    EXPECT_TRUE(conta().servidor.pedidos().isEmpty());
}

// The centre reached from the rail and the one the settings embed offer the key through the
// same cloud host dialog, with its warning and without a passphrase field; cancelled, nothing
// is sent.
TEST_F(ConexoesNaNuvem, TheOneKeyDialogOpensFromTheCentreAndFromTheSettings) {
    entrar();
    conta().chavesDaNuvem.insert(p.referenciaCofreSsh(), Json{{"chave_pem", json::js(kPem)}, {"senha_chave", "frase"}});
    for (const bool nosAjustes : {false, true}) {
        ListaDeConexoes& l = abrir(nosAjustes);
        ASSERT_TRUE(acao(l, "acao-nuvem")) << nosAjustes;
        QTest::mouseClick(acao(l, "acao-nuvem"), Qt::LeftButton);
        ASSERT_TRUE(girarAte([&] { return dialogo() != nullptr; }, 10'000)) << nosAjustes;
        EXPECT_FALSE(dialogo()->pedeSenha());
        EXPECT_FALSE(dialogo()->selecionandoOutra()) << "the vault's key is offered";
        auto* aviso = dialogo()->findChild<QLabel*>(u"aviso-da-chave"_s);
        ASSERT_TRUE(aviso);
        EXPECT_TRUE(aviso->isVisible());
        EXPECT_TRUE(aviso->text().startsWith(u"Atenção: a chave privada desta conexão será enviada"_s));
        EXPECT_FALSE(painel()->findChild<QWidget*>(u"dialogo-host-na-nuvem"_s)) << "no second key form";
        QTest::mouseClick(dialogo()->botaoCancelar, Qt::LeftButton);
        ASSERT_TRUE(girarAte([&] { return painel() == nullptr; }, 10'000));
        centro.reset();
        ajustes.reset();
    }
    EXPECT_EQ(pedidos(u"/ssh-nuvem/ligar"_s), 0);
}

TEST_F(ConexoesNaNuvem, TheVaultKeyGoesToTheCloudAndAttachingOpensTheCloudTerminal) {
    entrar();
    conta().chavesDaNuvem.insert(p.referenciaCofreSsh(), Json{{"chave_pem", json::js(kPem)}, {"senha_chave", "frase"}});
    QStringList quadros;
    QPointer<QWebSocket> doServidor;
    conta().servidor.servidor().rotaWebSocket(u"/ssh-nuvem/ws"_s, [&](QWebSocket* ws) {
        doServidor = ws;
        QObject::connect(ws, &QWebSocket::textMessageReceived, ws, [&quadros, ws](const QString& q) {
            quadros << q;
            if (quadros.size() == 1) ws->sendTextMessage(u"{\"tipo\":\"saida\",\"dados\":\"ana@vps:~$ \"}"_s);
        });
    });
    ListaDeConexoes& l = abrir(false);
    ASSERT_TRUE(girarAte([&] { return pedidos(u"/ssh-nuvem/sessoes"_s) >= 1 && !l.olhando(); }, 10'000));
    EXPECT_FALSE(acao(l, "acao-terminal")) << "nothing to attach yet";

    // The vault's key through the dialog; its passphrase never travels.
    QTest::mouseClick(acao(l, "acao-nuvem"), Qt::LeftButton);
    ASSERT_TRUE(girarAte([&] { return dialogo() != nullptr; }, 10'000));
    QTest::mouseClick(dialogo()->botaoAtivar, Qt::LeftButton);
    ASSERT_TRUE(girarAte([&] { return pedidos(u"/ssh-nuvem/ligar"_s) == 1 && !l.olhando(); }, 10'000));
    const Json corpo = json::ler(conta().servidor.pedidosEm(u"/ssh-nuvem/ligar"_s).first().corpo);
    EXPECT_EQ(json::qs(corpo["chave_pem"]), kPem);
    EXPECT_EQ(json::qs(corpo["conexao_id"]), p.referenciaCofreSsh());
    EXPECT_EQ(corpo.dump().find("frase"), std::string::npos) << corpo.dump();
    ASSERT_TRUE(girarAte([&] { return lugar(l).estado == EstadoDoLugar::conectado; }, 10'000));
    EXPECT_EQ(lugar(l).dono, u"Nuvem do Lumora");
    EXPECT_TRUE(l.avisos().contains(u"Pronto: a nuvem segura esta conexão."_s));

    // The cloud holds the session open: "Abrir terminal" attaches through the cloud terminal.
    ASSERT_TRUE(acao(l, "acao-terminal"));
    const int olhadas = pedidos(u"/ssh-nuvem/sessoes"_s);
    QTest::mouseClick(acao(l, "acao-terminal"), Qt::LeftButton);
    terminal_view::NuvemTerminalPage* pagina = nullptr;
    ASSERT_TRUE(girarAte([&] {
        return painel() && (pagina = painel()->findChild<terminal_view::NuvemTerminalPage*>()) != nullptr;
    }, 10'000));
    auto* guarda = painel()->findChild<terminal_view::SessaoSshDaConta*>();
    ASSERT_TRUE(guarda);
    EXPECT_TRUE(guarda->ativa());
    ASSERT_TRUE(girarAte([&] { return pagina->status() == u"Sessão na nuvem"; }, 10'000)) << pagina->status().toStdString();
    ASSERT_TRUE(girarAte([&] { return pagina->tela()->toPlainText().contains(u"ana@vps:~$"_s); }, 10'000));
    ASSERT_FALSE(quadros.isEmpty());
    EXPECT_EQ(json::ler(quadros[0]),
              (Json{{"api_key", "chave-da-conta"}, {"conexao_id", json::js(p.referenciaCofreSsh())}}));
    guardarParaVer(painel(), u"x77"_s, u"centro_terminal_na_nuvem_claro"_s);

    // Closing the page detaches and looks the sessions up again.
    QTest::mouseClick(pagina->botaoVoltar(), Qt::LeftButton);
    ASSERT_TRUE(girarAte([&] { return painel() == nullptr; }, 5'000));
    ASSERT_TRUE(girarAte([&] { return pedidos(u"/ssh-nuvem/sessoes"_s) > olhadas; }, 10'000));
    ASSERT_TRUE(girarAte([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !doServidor || doServidor->state() == QAbstractSocket::UnconnectedState;
    }, 5'000));

    // "Conectar" on a session in any other state connects on this computer: the SSH form.
    conta().sessoesDaNuvem = Json{{"data", Json::array({registro(p.referenciaCofreSsh(), p.host, p.porta, p.usuario,
                                                                 "conectando")})}};
    aguardar(l.olharParaTeste());
    auto conectando = l.agirParaTeste(lugar(l), AcaoDoLugar::conectar, &janela);
    ASSERT_TRUE(girarAte([&] { return painel() != nullptr; }, 10'000));
    EXPECT_FALSE(painel()->findChild<terminal_view::NuvemTerminalPage*>());
    painel()->fechar();
    aguardar(std::move(conectando));
}

} // namespace
