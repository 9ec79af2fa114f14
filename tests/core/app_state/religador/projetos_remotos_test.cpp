// Remote projects over SSH against a real sshd on loopback and the loopback stand-in of the
// account server's key vault: which project a name means, a local key first and the vault's
// key second, failures left on the terminal with their kind, adoption of a connection made
// by hand, offering the key to the vault and deleting this device's keys from it.

#include "core/app_state/estado_apoio.h"

#include "apoio/servidor_simulado.h"
#include "apoio/terminais_de_teste.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/religador/religador.h"
#include "core/app_state/servicos.h"
#include "core/base/depuracao.h"
#include "core/projetos/projeto.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/terminal/conexao_automatica.h"
#include "core/terminal/identidade_pendente.h"
#include "core/terminal/terminal.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <pwd.h>

using namespace Qt::StringLiterals;
using namespace estado_teste;

namespace {

QByteArray bytesDoArquivoDeChave(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ProjetosRemotos : public EstadoComSshd {
public:
    void SetUp() override {
        EstadoComSshd::SetUp();
        ProviderProfile sync = perfil(u"sync"_s);
        sync.baseUrl = servidor.url() + u"/v1"_s;
        sync.zuSync = true;
        acrescentarPerfis({sync});
        cofre->itens.insert(u"apikey_sync"_s, u"chave-s"_s);
        depuracao::desviarParaTeste([this](const QString& l) { linhas << l; });
    }
    void TearDown() override {
        // Adoptions of the connections made here end before the test's world goes.
        ate([this] { return religador().adocoesEmCurso() == 0; });
        depuracao::desviarParaTeste(nullptr);
        EstadoComSshd::TearDown();
    }
    Religador& religador() { return estado().religador(); }
    bool conectar(const QString& conversa, OpcoesDoProjetoRemoto opcoes = {}) {
        return aguardar(religador().conectarProjetoRemoto(conversa, kProjeto, opcoes));
    }
    std::shared_ptr<Terminal> terminal(const QString& conversa) { return servicos::terminais().de(conversa); }
    // The vault answers the key of the test server.
    void cofreComAChave() {
        const QByteArray chave = bytesDoArquivoDeChave(sshd.chaveAutorizada());
        ASSERT_FALSE(chave.isEmpty());
        Json corpo{{"chave_pem", json::js(QString::fromUtf8(chave))},
                   {"host", "127.0.0.1"},
                   {"porta", sshd.porta()},
                   {"usuario", json::js(sshd.usuario())}};
        servidor.roteirizar("GET", u"/ssh-nuvem/chave"_s, apoio::Roteiro::json(200, json::bytes(corpo)));
    }
    Projeto projetoDoTeste() const { return *servicos::projetos().porNome(kProjeto); }

    apoio::ServidorSimulado servidor;
    QStringList linhas;
};

} // namespace

TEST_F(ProjetosRemotos, ANameOfTwoPlacesNeedsTheChosenOneAndAConnectedTerminalStaysOnItsServer) {
    ASSERT_TRUE(sshd.iniciar());
    Projeto outro = projetoDoTeste();
    outro.host = u"127.0.0.2"_s;
    // Two places of one name, as the account's list can bring them.
    servicos::projetos().substituirRecentes({outro, projetoDoTeste()});
    ASSERT_EQ(servicos::projetos().comNome(kProjeto).size(), 2);

    EXPECT_FALSE(conectar(u"c1"_s));
    EXPECT_EQ(terminal(u"c1"_s)->falha, u"Há lugares com o mesmo nome. Abra Conexões e selecione o destino."_s);
    EXPECT_EQ(terminal(u"c1"_s)->tipoDaFalha, TipoDaFalhaSsh::passageira);
    EXPECT_FALSE(terminal(u"c1"_s)->conectado());

    Projeto aqui;
    for (const Projeto& p : servicos::projetos().comNome(kProjeto))
        if (p.host == u"127.0.0.1") aqui = p;
    ASSERT_TRUE(conectar(u"c1"_s, OpcoesDoProjetoRemoto{false, false, aqui.identidadeNoCatalogo()}));
    EXPECT_TRUE(terminal(u"c1"_s)->conectado()) << terminal(u"c1"_s)->falha.toStdString();
    const qint64 desde = terminal(u"c1"_s)->conectadoDesde.value_or(0);
    // Already there: no second connection.
    EXPECT_TRUE(conectar(u"c1"_s, OpcoesDoProjetoRemoto{false, true, aqui.identidadeNoCatalogo()}));
    EXPECT_EQ(terminal(u"c1"_s)->conectadoDesde.value_or(-1), desde);
    // The other place of that name is another destination.
    EXPECT_FALSE(conectar(u"c1"_s, OpcoesDoProjetoRemoto{false, true, outro.identidadeNoCatalogo()}));
    EXPECT_EQ(terminal(u"c1"_s)->falha, u"Esta conversa está conectada a outro destino. Abra Conexões."_s);
    EXPECT_TRUE(terminal(u"c1"_s)->conectado());

    // A name nobody has.
    EXPECT_FALSE(aguardar(religador().conectarProjetoRemoto(u"c2"_s, u"nenhum"_s, OpcoesDoProjetoRemoto{})));
    EXPECT_EQ(terminal(u"c2"_s)->falha, u"Não encontrei esta pasta na sua conta; ressincronize e tente de novo."_s);
}

TEST_F(ProjetosRemotos, WithoutAKeyHereTheVaultsKeyConnectsAndItsFailuresAreToldByKind) {
    ASSERT_TRUE(sshd.iniciar());
    // This device has no key for the server.
    usarChave(pasta.filePath(u"nao-existe"_s));

    // No account-sync provider: nowhere to look.
    const QList<ProviderProfile> todos = estado().provedores().provedores();
    QList<ProviderProfile> semSincronia = todos;
    semSincronia.removeIf([](const ProviderProfile& p) { return p.zuSync; });
    estado().provedores().definirProvedores(semSincronia);
    EXPECT_FALSE(conectar(u"c1"_s));
    EXPECT_EQ(terminal(u"c1"_s)->falha,
              u"Este aparelho não tem a chave SSH e não está conectado à conta Lumora para buscá-la no cofre."_s);
    EXPECT_EQ(terminal(u"c1"_s)->tipoDaFalha, TipoDaFalhaSsh::credencial);
    // Failed once: not tried again unless forced.
    EXPECT_FALSE(conectar(u"c1"_s));
    EXPECT_EQ(terminal(u"c1"_s)->falha,
              u"Já tentei conectar esta pasta e não deu; toque em reconectar para tentar de novo agora."_s);
    estado().provedores().definirProvedores(todos);

    // The vault is down.
    servidor.roteirizar("GET", u"/ssh-nuvem/chave"_s, apoio::Roteiro::json(503, R"({"erro":"fora"})"));
    EXPECT_FALSE(conectar(u"c1"_s, OpcoesDoProjetoRemoto{false, true, std::nullopt}));
    EXPECT_EQ(terminal(u"c1"_s)->falha,
              u"Não consegui buscar a chave SSH no cofre da conta. Confira a conexão com o Lumora e tente novamente."_s);
    EXPECT_EQ(terminal(u"c1"_s)->tipoDaFalha, TipoDaFalhaSsh::passageira);
    // Asked by the stable reference, then by the older filing under the name.
    const QList<apoio::PedidoGravado> pedidos = servidor.pedidosEm(u"/ssh-nuvem/chave"_s);
    ASSERT_EQ(pedidos.size(), 2);
    EXPECT_EQ(pedidos[0].consulta, u"conexao_id="_s + projetoDoTeste().referenciaCofreSsh());
    EXPECT_EQ(pedidos[1].consulta, u"conexao_id="_s + kProjeto);
    EXPECT_EQ(pedidos[0].cabecalho("Authorization"), "Bearer chave-s");

    // The vault knows no key.
    servidor.roteirizar("GET", u"/ssh-nuvem/chave"_s, apoio::Roteiro::json(404, R"({"erro":"nada"})"));
    EXPECT_FALSE(conectar(u"c1"_s, OpcoesDoProjetoRemoto{false, true, std::nullopt}));
    EXPECT_EQ(terminal(u"c1"_s)->falha,
              u"Não encontrei uma chave SSH para este servidor neste aparelho nem no cofre da conta."_s);
    EXPECT_EQ(terminal(u"c1"_s)->tipoDaFalha, TipoDaFalhaSsh::credencial);

    // It has the key: connected with it, and the failure forgotten.
    cofreComAChave();
    ASSERT_TRUE(conectar(u"c1"_s, OpcoesDoProjetoRemoto{false, true, std::nullopt}));
    EXPECT_TRUE(terminal(u"c1"_s)->conectado());
    EXPECT_FALSE(religador().falhasDeSsh().contains(kProjeto));
}

TEST_F(ProjetosRemotos, AnAutomaticAttemptRefusedByTheServerDoesNotAskTheVault) {
    ASSERT_TRUE(sshd.iniciar());
    usarChave(sshd.chaveDesconhecida());
    cofreComAChave();
    // A server this device never saw: the attempt stops at its identity, the vault unasked.
    EXPECT_FALSE(conectar(u"c1"_s, OpcoesDoProjetoRemoto{true, true, std::nullopt}));
    EXPECT_EQ(terminal(u"c1"_s)->tipoDaFalha, TipoDaFalhaSsh::identidade);
    EXPECT_TRUE(servidor.pedidosEm(u"/ssh-nuvem/chave"_s).isEmpty());
    EXPECT_FALSE(servicos::chavesConhecidas().guardada(u"127.0.0.1"_s, sshd.porta(), u"ssh-ed25519"_s));

    // The person trusts it from the notice: the server refuses the key, the vault stays unasked.
    auto& pergunta = apoio::perguntasDosTerminais().identidade;
    const auto antes = pergunta;
    pergunta = [](DesafioDeIdentidade) -> QCoro::Task<bool> { co_return true; };
    EXPECT_TRUE(aguardar(terminal::conferirIdentidadePendente(servicos::terminais().anfitriao(),
                                                              u"127.0.0.1"_s, sshd.porta())));
    pergunta = antes;
    for (const DesafioDeIdentidade& d : terminal::identidadesPendentes())
        EXPECT_NE(d.porta, sshd.porta());
    EXPECT_FALSE(conectar(u"c1"_s, OpcoesDoProjetoRemoto{true, true, std::nullopt}));
    EXPECT_EQ(terminal(u"c1"_s)->tipoDaFalha, TipoDaFalhaSsh::credencial);
    EXPECT_TRUE(servidor.pedidosEm(u"/ssh-nuvem/chave"_s).isEmpty());
    EXPECT_FALSE(terminal(u"c1"_s)->conectado());
}

TEST_F(ProjetosRemotos, ASignInDuringTheConnectionEndsItQuietly) {
    ASSERT_TRUE(sshd.iniciar());
    usarChave(pasta.filePath(u"nao-existe"_s));
    // The vault answers once another account is signed in.
    servidor.roteirizar("GET", u"/ssh-nuvem/chave"_s, [this](const apoio::PedidoGravado&) {
        estado().sessaoDaConta().definirContaParaTeste(
            ZuAccount::fromJson(json::ler(std::string_view(R"({"id":"outra","email":"outra@x.com"})"))));
        return apoio::Roteiro::json(503, "{}");
    });
    EXPECT_FALSE(conectar(u"c1"_s));
    EXPECT_TRUE(terminal(u"c1"_s)->falha.isEmpty());
    EXPECT_FALSE(religador().falhasDeSsh().contains(kProjeto));
    EXPECT_FALSE(religador().conectandoProjeto(u"c1"_s));
}

TEST_F(ProjetosRemotos, AConnectionMadeByHandBecomesAProjectAndItsKeyGoesToTheVaultOnlyWhenChosen) {
    ASSERT_TRUE(sshd.iniciar());
    servidor.roteirizar("POST", u"/ssh-nuvem/guardar"_s, apoio::Roteiro::json(200, "{}"));
    const Servidor alvo{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()};
    // A server no project uses yet (the fixture's project is forgotten).
    objetosDaRaiz().refazerProjetosParaTeste();
    ASSERT_TRUE(aguardar(servicos::store().setChaveNaNuvem(true)));
    aguardar(terminal(u"manual"_s)->conectar(alvo));
    ASSERT_TRUE(terminal(u"manual"_s)->conectado());
    ate([&] { return servidor.pedidosEm(u"/ssh-nuvem/guardar"_s).size() == 1; });
    const std::optional<Projeto> adotado =
        servicos::projetos().porConexaoSsh(u"127.0.0.1"_s, {}, sshd.porta(), sshd.usuario());
    ASSERT_TRUE(adotado);
    EXPECT_EQ(adotado->onde, u"ssh"_s);
    EXPECT_EQ(adotado->nome, u"127.0.0.1"_s);
    // The user's own home folder as the server tells it (not "/home/" + the user, which
    // root's is not).
    // The user's home folder ("/root" for root, whose home is not under /home).
    const passwd* conta = ::getpwnam(sshd.usuario().toLocal8Bit().constData());
    ASSERT_TRUE(conta);
    EXPECT_EQ(adotado->caminho, QString::fromLocal8Bit(conta->pw_dir));
    EXPECT_EQ(adotado->dono, QSysInfo::machineHostName());
    EXPECT_EQ(adotado->chave, sshd.chaveAutorizada());
    const Json guardado = json::ler(servidor.pedidosEm(u"/ssh-nuvem/guardar"_s).first().corpo);
    EXPECT_EQ(guardado["conexao_id"], json::js(adotado->referenciaCofreSsh()));
    EXPECT_EQ(json::qs(guardado["chave_pem"]),
              QString::fromUtf8(bytesDoArquivoDeChave(sshd.chaveAutorizada())).trimmed());

    // A key file above 65,536 bytes, or one that is no PEM text, stays here.
    const QString grande = pasta.filePath(u"grande"_s);
    {
        QFile f(grande);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("-----BEGIN OPENSSH PRIVATE KEY-----\n" + QByteArray(65'537 - 36, 'a'));
    }
    ASSERT_EQ(QFileInfo(grande).size(), 65'537);
    const QString texto = pasta.filePath(u"texto"_s);
    {
        QFile f(texto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("nada de chave\n");
    }
    for (const QString& arquivo : {grande, texto}) {
        Servidor s = alvo;
        s.chave = arquivo;
        aguardar(religador().guardarChaveNaNuvem(*adotado, s, std::nullopt));
    }
    EXPECT_EQ(servidor.pedidosEm(u"/ssh-nuvem/guardar"_s).size(), 1);
    // Switched off: nothing leaves.
    ASSERT_TRUE(aguardar(servicos::store().setChaveNaNuvem(false)));
    aguardar(religador().guardarChaveNaNuvem(*adotado, alvo, std::nullopt));
    EXPECT_EQ(servidor.pedidosEm(u"/ssh-nuvem/guardar"_s).size(), 1);
}

TEST_F(ProjetosRemotos, DeletingTheVaultKeysCountsThisDevicesPlacesAndKeepsGoingPastAFailure) {
    Projeto nuvem = projetoDoTeste();
    nuvem.nome = u"da-casa"_s;
    nuvem.host = u"127.0.0.9"_s;
    nuvem.dono = u"lumora"_s;
    servicos::projetos().registrar(nuvem);
    Projeto falha = projetoDoTeste();
    falha.nome = u"falha"_s;
    falha.host = u"127.0.0.3"_s;
    servicos::projetos().registrar(falha);
    servidor.roteirizar("POST", u"/ssh-nuvem/desligar"_s, [&](const apoio::PedidoGravado& p) {
        const bool recusa = json::ler(p.corpo)["conexao_id"] == json::js(falha.referenciaCofreSsh());
        return apoio::Roteiro::json(recusa ? 500 : 200, "{}");
    });
    const Religador::ChavesApagadas r = aguardar(religador().apagarChavesDoCofre());
    EXPECT_EQ(r.apagadas, 1);
    EXPECT_EQ(r.falharam, 1);
    EXPECT_FALSE(r.semConta);
    QStringList ids;
    for (const apoio::PedidoGravado& p : servidor.pedidosEm(u"/ssh-nuvem/desligar"_s))
        ids << json::qs(json::ler(p.corpo)["conexao_id"]);
    // The refused one first (most recent), then the fixture's place and its older filing by name.
    EXPECT_EQ(ids, (QStringList{falha.referenciaCofreSsh(), projetoDoTeste().referenciaCofreSsh(), kProjeto}));
    EXPECT_TRUE(std::any_of(linhas.begin(), linhas.end(),
                            [](const QString& l) { return l.startsWith(u"[ssh-nuvem] nao apaguei a chave de falha: "_s); }));
}

TEST_F(ProjetosRemotos, AnAdoptedConnectionTakesItsNicknameAndTheAutomaticServiceWatchesIt) {
    ASSERT_TRUE(sshd.iniciar());
    ASSERT_TRUE(aguardar(servicos::store().setChaveNaNuvem(false)));
    objetosDaRaiz().refazerProjetosParaTeste();
    const DestinoAutomatico destino{u"127.0.0.1"_s, sshd.usuario(), sshd.porta()};
    const QString chave = ConexaoAutomatica::chaveDe(destino);
    ConexaoAutomatica& automatica = servicos::conexaoAutomatica();

    // Connected by hand under a nickname (a place's name, an ~/.ssh alias).
    aguardar(terminal(u"manual"_s)
                 ->conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada(),
                                     u" Banco de testes "_s}));
    ASSERT_TRUE(terminal(u"manual"_s)->conectado());
    ate([&] {
        return religador().adocoesEmCurso() == 0 && servicos::projetos().porNome(u"Banco de testes"_s);
    });
    const Projeto adotado = *servicos::projetos().porNome(u"Banco de testes"_s);
    EXPECT_EQ(adotado.apelido, u"Banco de testes"_s);
    EXPECT_EQ(adotado.host, u"127.0.0.1"_s);
    // Watched as an automatic connection from now on: the service, not the terminal, reconnects it.
    EXPECT_TRUE(terminal(u"manual"_s)->automatico);
    EXPECT_TRUE(automatica.ligadaPara(chave));
    EXPECT_EQ(automatica.estadoDe(chave), EstadoAutoConexao::conectada);
    EXPECT_TRUE(automatica.acompanhaParaTeste(chave));
    // Closed from the terminal: the service notices and pauses it.
    aguardar(terminal(u"manual"_s)->desconectar());
    ate([&] { return automatica.estadoDe(chave) == EstadoAutoConexao::parada; });
    EXPECT_FALSE(automatica.acompanhaParaTeste(chave));

    // Switched off by the person: adopted, but left to the terminal's own reconnection.
    servicos::terminais().fecharTodos();
    objetosDaRaiz().refazerProjetosParaTeste();
    aguardar(automatica.definir(destino, false));
    aguardar(terminal(u"outro"_s)
                 ->conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
    ASSERT_TRUE(terminal(u"outro"_s)->conectado());
    ate([&] { return religador().adocoesEmCurso() == 0 && servicos::projetos().porNome(u"127.0.0.1"_s); });
    // Without a nickname the host names it.
    EXPECT_TRUE(servicos::projetos().porNome(u"127.0.0.1"_s)->apelido == u"127.0.0.1"_s);
    EXPECT_FALSE(terminal(u"outro"_s)->automatico);
    EXPECT_EQ(automatica.estadoDe(chave), EstadoAutoConexao::desligada);
    EXPECT_FALSE(automatica.acompanhaParaTeste(chave));
    EXPECT_FALSE(automatica.ligadaPara(chave)) << "the person's choice stays";

    // Back under its ~/.ssh alias: the server named only by its address takes the alias, and
    // stays one place.
    aguardar(terminal(u"outro"_s)->desconectar());
    aguardar(terminal(u"outro"_s)
                 ->conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada(),
                                     u"casa"_s}));
    ASSERT_TRUE(terminal(u"outro"_s)->conectado());
    ate([&] {
        return religador().adocoesEmCurso() == 0 && servicos::projetos().porNome(u"127.0.0.1"_s) &&
               servicos::projetos().porNome(u"127.0.0.1"_s)->apelido == u"casa"_s;
    });
    EXPECT_EQ(servicos::projetos().porNome(u"127.0.0.1"_s)->apelido, u"casa"_s);
    qsizetype lugares = 0;
    for (const Projeto& p : servicos::projetos().todos())
        if (p.remoto() && p.host == u"127.0.0.1"_s) ++lugares;
    EXPECT_EQ(lugares, 1);
    // A name the person gave is never replaced by an alias.
    aguardar(servicos::projetos().renomearConexao(*servicos::projetos().porNome(u"127.0.0.1"_s),
                                                  u"Meu servidor"_s));
    aguardar(terminal(u"outro"_s)->desconectar());
    aguardar(terminal(u"outro"_s)
                 ->conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada(),
                                     u"outro-alias"_s}));
    ate([&] { return religador().adocoesEmCurso() == 0; });
    apoio::girarAte([] { return false; }, 300);
    EXPECT_EQ(servicos::projetos().porNome(u"127.0.0.1"_s)->apelido, u"Meu servidor"_s);
}
