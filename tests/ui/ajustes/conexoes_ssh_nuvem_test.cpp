// The cloud side of the settings' SSH servers against the account server's loopback
// stand-in: handing a connection's key to the cloud through the cloud host dialog, the
// matching of a cloud session to a connection, and the cloud terminal opened from a
// connection the cloud holds, inside the account guard.

#include "ui/ajustes/conexoes_ssh.h"

#include "apoio/captura.h"
#include "apoio/conta_simulada.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/base/json.h"
#include "data/store.h"
#include "ui/base/tema.h"
#include "ui/mensagem/aviso_no_topo.h"
#include "ui/navegacao/largura.h"
#include "ui/terminal_view/dialogo_nuvem.h"
#include "ui/terminal_view/sessao_ssh_da_conta.h"
#include "ui/terminal_view/terminal_nuvem.h"

#include <QDir>
#include <QFile>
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

void guardarParaVer(QWidget* w, const QString& nome) {
    const QString captura = apoio::salvarCaptura(w, nome);
    const QString destino = u"/tmp/shots/n83/"_s + nome + u".png"_s;
    QDir().mkpath(u"/tmp/shots/n83"_s);
    QFile::remove(destino);
    QFile::copy(captura, destino);
}

Json registro(const QString& id, const QString& host, int porta, const QString& usuario, const char* estado) {
    return Json{{"conexao_id", json::js(id)},
                {"host", json::js(host)},
                {"porta", porta},
                {"usuario", json::js(usuario)},
                {"estado", estado}};
}

class ConexoesNaNuvem : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        tema::aplicar(tema::Modo::claro, 1.0);
        ASSERT_TRUE(aguardar(Store::instance().setContaLocal(u"eu"_s)));
        p.nome = u"vps"_s;
        p.onde = u"ssh"_s;
        p.host = u"vps.exemplo"_s;
        p.usuario = u"ana"_s;
        p.porta = 2222;
        p.caminho = u"/srv/app"_s;
        Projetos::instance().registrar(p);
        p = *Projetos::instance().porNome(u"vps"_s);
        janela.resize(1200, 800);
        janela.show();
    }
    void TearDown() override {
        Projetos::instance().esquecerTudo();
        servicos::provedores().definirProvedores({});
        AvisoNoTopo::esconderAvisos();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    void entrar() {
        ProviderProfile perfil;
        perfil.id = u"p1"_s;
        perfil.name = u"Conta"_s;
        perfil.baseUrl = conta.base();
        perfil.model = u"m"_s;
        perfil.zuSync = true;
        servicos::provedores().definirProvedores({perfil});
        aguardar(Store::instance().writeKey(u"p1"_s, u"chave-da-conta"_s));
    }
    QPushButton* botao(ConexoesSsh& lista, const char* nome) const {
        QWidget* l = lista.findChild<QWidget*>(u"conexao-ssh-vps"_s);
        return l ? l->findChild<QPushButton*>(QString::fromLatin1(nome)) : nullptr;
    }
    largura::Painel* painel() { return largura::painelAberto(&janela); }

    apoio::ContaSimulada conta;
    Projeto p;
    QWidget janela;
};

TEST(SessaoNaNuvemDeUmaConexao, MatchesByReferenceThenNameAndTheWholeDestination) {
    Projeto p;
    p.nome = u"vps"_s;
    p.onde = u"ssh"_s;
    p.host = u"VPS.exemplo"_s;
    p.usuario = u"ana"_s;
    p.porta = 2222;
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
        {"outro usuário", Json::array({registro(ref, u"vps.exemplo"_s, 2222, u"Ana"_s, "ligada")}), std::nullopt},
        {"outra porta", Json::array({registro(ref, u"vps.exemplo"_s, 22, u"ana"_s, "ligada")}), std::nullopt},
        {"outro host", Json::array({registro(ref, u"vps2.exemplo"_s, 2222, u"ana"_s, "ligada")}), std::nullopt},
        {"porta em texto",
         Json::array({Json{{"conexao_id", json::js(ref)}, {"host", "vps.exemplo"}, {"porta", "2222"},
                           {"usuario", "ana"}, {"estado", "ligada"}}}),
         std::nullopt},
        {"outra conexão", Json::array({registro(u"ssh-outra"_s, u"vps.exemplo"_s, 2222, u"ana"_s, "ligada")}),
         std::nullopt},
    };
    for (const Caso& c : casos) {
        const std::optional<Json> r = ConexoesSsh::sessaoNaNuvemDe(Json{{"data", c.lista}}, p);
        ASSERT_EQ(r.has_value(), c.estado.has_value()) << c.nome;
        if (r) EXPECT_EQ(json::qs((*r)["estado"]), *c.estado) << c.nome;
    }
    EXPECT_FALSE(ConexoesSsh::sessaoNaNuvemDe(Json::object(), p));
    EXPECT_FALSE(ConexoesSsh::sessaoNaNuvemDe(Json{{"data", "x"}}, p));
}

TEST_F(ConexoesNaNuvem, SignedOutKeepInTheCloudAsksToSignIn) {
    ConexoesSsh lista(servicos::sessaoDaConta(), servicos::lista(), &janela);
    lista.setGeometry(0, 0, 900, 300);
    lista.show();
    ASSERT_TRUE(botao(lista, "nuvem"));
    QTest::mouseClick(botao(lista, "nuvem"), Qt::LeftButton);
    ASSERT_TRUE(girarAte([] { return !AvisoNoTopo::avisosVisiveis().isEmpty(); }));
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Entre na sua conta para o Lumora poder segurar a conexão."_s));
    EXPECT_EQ(painel(), nullptr);
    EXPECT_TRUE(conta.servidor.pedidos().isEmpty());
}

TEST_F(ConexoesNaNuvem, TheVaultKeyGoesToTheCloudAndTheTerminalOpensThere) {
    entrar();
    conta.chavesDaNuvem.insert(p.referenciaCofreSsh(),
                               Json{{"chave_pem", json::js(kPem)}, {"senha_chave", "frase"}});
    std::optional<Json> ligado;
    conta.servidor.roteirizar("POST", u"/ssh-nuvem/ligar"_s, [&](const apoio::PedidoGravado& pedido) {
        ligado = json::ler(pedido.corpo);
        conta.sessoesDaNuvem = Json{
            {"data", Json::array({registro(p.referenciaCofreSsh(), p.host, p.porta, p.usuario, "ligada")})}};
        return apoio::Roteiro::json(200, R"({"ok":true})");
    });
    QStringList quadros;
    QPointer<QWebSocket> doServidor;
    conta.servidor.servidor().rotaWebSocket(u"/ssh-nuvem/ws"_s, [&](QWebSocket* ws) {
        doServidor = ws;
        QObject::connect(ws, &QWebSocket::textMessageReceived, ws, [&quadros, ws](const QString& q) {
            quadros << q;
            if (quadros.size() == 1)
                ws->sendTextMessage(u"{\"tipo\":\"saida\",\"dados\":\"ana@vps:~$ \"}"_s);
        });
    });

    ConexoesSsh lista(servicos::sessaoDaConta(), servicos::lista(), &janela);
    lista.setGeometry(0, 0, 900, 300);
    lista.show();
    ASSERT_TRUE(girarAte([&] { return conta.pedidos("GET", u"/ssh-nuvem/sessoes"_s) == 1; }));
    ASSERT_TRUE(botao(lista, "nuvem"));
    EXPECT_FALSE(botao(lista, "terminal-nuvem"));
    guardarParaVer(&lista, u"conexoes_ssh_nuvem_claro"_s);

    // The vault's key: the dialog opens ready, without a passphrase field.
    QTest::mouseClick(botao(lista, "nuvem"), Qt::LeftButton);
    terminal_view::DialogoHostNaNuvem* d = nullptr;
    ASSERT_TRUE(girarAte([&] {
        return painel() && (d = painel()->findChild<terminal_view::DialogoHostNaNuvem*>()) != nullptr;
    }));
    EXPECT_FALSE(d->selecionandoOutra());
    EXPECT_FALSE(d->pedeSenha());
    QTest::mouseClick(d->botaoAtivar, Qt::LeftButton);
    ASSERT_TRUE(girarAte([&] { return botao(lista, "terminal-nuvem") != nullptr; }));
    ASSERT_TRUE(ligado);
    EXPECT_EQ(json::qs((*ligado)["chave_pem"]), kPem);
    EXPECT_EQ(json::qs((*ligado)["conexao_id"]), p.referenciaCofreSsh());
    EXPECT_EQ(json::qs((*ligado)["host"]), u"vps.exemplo"_s);
    EXPECT_EQ(json::qs((*ligado)["usuario"]), u"ana"_s);
    EXPECT_EQ((*ligado)["porta"], 2222);
    // The vault held a passphrase with the key; it never travels to the server.
    EXPECT_EQ(ligado->dump().find("frase"), std::string::npos) << ligado->dump();
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Pronto: a nuvem segura esta conexão."_s));

    // The cloud holds it now: its terminal attaches through the account server.
    QTest::mouseClick(botao(lista, "terminal-nuvem"), Qt::LeftButton);
    terminal_view::NuvemTerminalPage* pagina = nullptr;
    ASSERT_TRUE(girarAte([&] {
        return painel() && (pagina = painel()->findChild<terminal_view::NuvemTerminalPage*>()) != nullptr;
    }));
    EXPECT_NE(painel()->findChild<terminal_view::SessaoSshDaConta*>(), nullptr);
    ASSERT_TRUE(girarAte([&] { return pagina->status() == u"Sessão na nuvem"; }));
    ASSERT_TRUE(girarAte([&] { return pagina->tela()->toPlainText().contains(u"ana@vps:~$"_s); }));
    ASSERT_FALSE(quadros.isEmpty());
    EXPECT_EQ(json::ler(quadros[0]),
              (Json{{"api_key", "chave-da-conta"}, {"conexao_id", json::js(p.referenciaCofreSsh())}}));
    guardarParaVer(painel(), u"conexoes_ssh_terminal_na_nuvem_claro"_s);

    // The back button closes the panel, which detaches.
    QPointer<terminal_view::NuvemTerminalPage> fechada(pagina);
    QSignalSpy pediu(pagina, &terminal_view::NuvemTerminalPage::fecharPedido);
    QTest::mouseClick(pagina->botaoVoltar(), Qt::LeftButton);
    EXPECT_EQ(pediu.count(), 1);
    ASSERT_TRUE(girarAte([&] { return painel() == nullptr; }, 5'000));
    // The closed panel goes at the event loop's next deferred deletion.
    ASSERT_TRUE(girarAte([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return fechada.isNull();
    }));
    ASSERT_TRUE(girarAte([&] { return !doServidor || doServidor->state() == QAbstractSocket::UnconnectedState; }, 5'000));
}

} // namespace
