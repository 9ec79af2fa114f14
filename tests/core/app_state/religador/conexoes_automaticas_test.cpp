#include "apoio/raiz_nova.h"
#include "apoio/terminais_de_teste.h"
#include "core/app_state/estado_apoio.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/religador/religador.h"
#include "core/app_state/servicos.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/terminal/conexao_automatica.h"
#include "core/terminal/emulador.h"
#include "core/terminal/identidade_pendente.h"

#include <QTcpServer>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

Projeto projetoSsh(const QString& nome, const QString& host, int porta,
                   const QString& usuario = QStringLiteral("eu")) {
    Projeto p;
    p.nome = nome;
    p.onde = QStringLiteral("ssh");
    p.host = host;
    p.porta = porta;
    p.usuario = usuario;
    return p;
}

TEST(DestinosAutomaticos, UmPorIdentidadeSemANuvemDaCasa) {
    apoio::raizNova();
    objetosDaRaiz().refazerProjetosParaTeste();
    Projeto local;
    local.nome = QStringLiteral("local");
    Projeto daNuvem = projetoSsh(QStringLiteral("nuvem"), QStringLiteral("n.host"), 22);
    daNuvem.dono = QStringLiteral("lumora");
    for (const Projeto& p :
         {projetoSsh(QStringLiteral("a"), QStringLiteral("a.host"), 22), local, daNuvem,
          projetoSsh(QStringLiteral("b"), QStringLiteral("b.host"), 2222),
          projetoSsh(QStringLiteral("a2"), QStringLiteral(" A.HOST "), 22)})
        servicos::projetos().registrar(p); // each goes first
    // Registered last, a2 comes first; a, the same server written otherwise (one identity),
    // takes its place.
    const QList<DestinoAutomatico> esperados{{QStringLiteral("a.host"), QStringLiteral("eu"), 22},
                                             {QStringLiteral("b.host"), QStringLiteral("eu"), 2222}};
    EXPECT_EQ(EstadoTeste::estado().religador().destinosAutomaticos(), esperados);
    EXPECT_EQ(ConexaoAutomatica::chaveDe({QStringLiteral(" A.Host "), QStringLiteral(" eu "), 22}),
              QStringLiteral("eu@a.host:22"));
    objetosDaRaiz().refazerProjetosParaTeste();
}

// Signed in, with a connection to the project's server made by hand before (so it
// connects automatically).
class AutoConexao : public EstadoComSshd {
public:
    void SetUp() override {
        EstadoComSshd::SetUp();
        aguardar(servicos::store().setContaLocal(QStringLiteral("ana@x.com")));
        ZuAccount c;
        c.id = QStringLiteral("u1");
        estado().sessaoDaConta().definirContaParaTeste(c);
        usarChave(sshd.chaveAutorizada());
        ASSERT_TRUE(aguardar(servicos::store().writeSshLastConnection(QStringLiteral("127.0.0.1"),
                                                                      sshd.porta(), sshd.usuario(), 1)));
    }
    QString chave() const {
        return ConexaoAutomatica::chaveDe({QStringLiteral("127.0.0.1"), sshd.usuario(), sshd.porta()});
    }
    EstadoAutoConexao estadoAuto() const { return servicos::conexaoAutomatica().estadoDe(chave()); }
    // Starts the server, whose identity the connection made by hand before has trusted.
    void iniciarConhecido() {
        ASSERT_TRUE(sshd.iniciar());
        Terminal mao{servicos::terminais()};
        aguardar(mao.conectar(
            Servidor{QStringLiteral("127.0.0.1"), sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
        aguardar(mao.desconectar());
        ASSERT_TRUE(servicos::chavesConhecidas().guardada(u"127.0.0.1"_s, sshd.porta(), u"ssh-ed25519"_s));
    }
    static std::shared_ptr<Terminal> terminalAuto() {
        return servicos::terminais().porId(u"auto:"_s +
                                           servicos::projetos().porNome(u"remoto"_s)->identidadeNoCatalogo());
    }
};

TEST_F(AutoConexao, ConectaOUsadoAntesERecomecaQuandoODonoMuda) {
    iniciarConhecido();
    aguardar(estado().religador().iniciarConexoesAutomaticas());
    EXPECT_EQ(estadoAuto(), EstadoAutoConexao::conectada);
    ASSERT_TRUE(terminalAuto());
    EXPECT_TRUE(terminalAuto()->conectado());
    EXPECT_TRUE(terminalAuto()->automatico);

    // Another account signs in: the automatic terminals drop and the service starts over.
    ZuAccount outra;
    outra.id = QStringLiteral("u2");
    estado().sessaoDaConta().definirContaParaTeste(outra);
    estado().notificar();
    EXPECT_FALSE(terminalAuto()->conectado());
    ate([&] { return estadoAuto() == EstadoAutoConexao::conectada; });
    EXPECT_TRUE(terminalAuto()->conectado());
}

TEST_F(AutoConexao, AddingChangingOrRemovingAProjectRestartsTheServiceWithoutAnOwnerChange) {
    iniciarConhecido();
    const Projeto remoto = *servicos::projetos().porNome(kProjeto);
    const QString idAuto = u"auto:"_s + remoto.identidadeNoCatalogo();
    servicos::projetos().esquecer(remoto);
    aguardar(estado().religador().iniciarConexoesAutomaticas());
    EXPECT_EQ(estadoAuto(), EstadoAutoConexao::desligada);
    EXPECT_FALSE(servicos::terminais().porId(idAuto));

    // Added (as a synced list brings it): connected, the owner unchanged.
    servicos::projetos().registrar(remoto);
    ate([&] { return estadoAuto() == EstadoAutoConexao::conectada; });
    const std::shared_ptr<Terminal> t = servicos::terminais().porId(idAuto);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->conectado());
    EXPECT_TRUE(servicos::conexaoAutomatica().acompanhaParaTeste(chave()));

    // A change that keeps the destination (its nickname) leaves the connection alone.
    const qint64 desde = t->conectadoDesde.value_or(-1);
    Projeto renomeado = remoto;
    renomeado.apelido = u"servidor de testes"_s;
    servicos::projetos().registrar(renomeado);
    girar();
    EXPECT_EQ(t->conectadoDesde.value_or(-2), desde);
    EXPECT_EQ(estadoAuto(), EstadoAutoConexao::conectada);

    // Moved to a port nobody listens on: the old destination is dropped with its terminal, and
    // the new one (never used here) stays off.
    QTcpServer livre;
    ASSERT_TRUE(livre.listen(QHostAddress::LocalHost));
    const int portaMorta = livre.serverPort();
    livre.close();
    Projeto mudado = remoto;
    mudado.porta = portaMorta;
    servicos::projetos().esquecer(remoto);
    servicos::projetos().registrar(mudado);
    ate([&] { return !t->conectado(); });
    EXPECT_EQ(estadoAuto(), EstadoAutoConexao::desligada);
    EXPECT_FALSE(servicos::conexaoAutomatica().acompanhaParaTeste(chave()));
    const QString chaveMorta = ConexaoAutomatica::chaveDe({u"127.0.0.1"_s, sshd.usuario(), portaMorta});
    EXPECT_EQ(servicos::conexaoAutomatica().estadoDe(chaveMorta), EstadoAutoConexao::desligada);

    // Back on the real port: connected again.
    servicos::projetos().esquecer(mudado);
    servicos::projetos().registrar(remoto);
    ate([&] { return estadoAuto() == EstadoAutoConexao::conectada; });
    ASSERT_TRUE(servicos::terminais().porId(idAuto));
    EXPECT_TRUE(servicos::terminais().porId(idAuto)->conectado());

    // Removed: dropped, disconnected, nothing scheduled.
    servicos::projetos().esquecer(remoto);
    ate([&] { return !servicos::terminais().porId(idAuto)->conectado(); });
    EXPECT_EQ(estadoAuto(), EstadoAutoConexao::desligada);
    EXPECT_FALSE(servicos::conexaoAutomatica().acompanhaParaTeste(chave()));
    EXPECT_FALSE(servicos::conexaoAutomatica().temReligacaoParaTeste(chave()));
    EXPECT_EQ(relogio::RelogioManual::atual()->pendentes(), 0);

    // Stopped: a project added afterwards starts nothing.
    estado().religador().pararConexoesAutomaticas();
    servicos::projetos().registrar(remoto);
    girar();
    EXPECT_FALSE(servicos::terminais().porId(idAuto)->conectado());
}

TEST_F(AutoConexao, AdotaOTerminalJaConectado) {
    ASSERT_TRUE(sshd.iniciar());
    ASSERT_TRUE(aguardar(estado().religador().conectarProjetoRemoto(QStringLiteral("c1"), kProjeto)));
    aguardar(estado().religador().iniciarConexoesAutomaticas());
    EXPECT_EQ(estadoAuto(), EstadoAutoConexao::conectada);
    EXPECT_FALSE(terminalAuto()) << "no second connection";
    EXPECT_TRUE(servicos::terminais().porId(QStringLiteral("c1"))->automatico);
}

TEST_F(AutoConexao, FalhasDecidemAsNovasTentativas) {
    iniciarConhecido();
    sshd.parar();
    // Nobody listens: it waits 2 s, then 5 s, and tries again.
    aguardar(estado().religador().iniciarConexoesAutomaticas());
    EXPECT_EQ(estadoAuto(), EstadoAutoConexao::aguardando);
    ASSERT_TRUE(sshd.iniciar());
    avancar(1'999);
    girar();
    EXPECT_EQ(estadoAuto(), EstadoAutoConexao::aguardando);
    avancar(1);
    ate([&] { return estadoAuto() == EstadoAutoConexao::conectada; });

    // A refused key parks it without retries.
    apoio::aguardar(servicos::terminais().fecharTodos());
    servicos::conexaoAutomatica().pararTudo();
    usarChave(sshd.chaveDesconhecida());
    aguardar(servicos::conexaoAutomatica().iniciar(estado().religador().destinosAutomaticos()));
    EXPECT_EQ(estadoAuto(), EstadoAutoConexao::precisaEntrar);
    EXPECT_EQ(relogio::RelogioManual::atual()->pendentes(), 0);
}

TEST_F(AutoConexao, AnAutomaticConnectionTrustsNoFirstContactAndAsksNobody) {
    ASSERT_TRUE(sshd.iniciar());
    terminal::esquecerIdentidadesPendentes();
    int perguntas = 0;
    apoio::perguntasDosTerminais().identidade = [&](DesafioDeIdentidade) -> QCoro::Task<bool> {
        ++perguntas;
        co_return true;
    };
    // A project synced from another device: its server was never seen here.
    aguardar(estado().religador().iniciarConexoesAutomaticas());
    ASSERT_TRUE(terminalAuto());
    EXPECT_NE(estadoAuto(), EstadoAutoConexao::conectada);
    EXPECT_FALSE(terminalAuto()->conectado());
    EXPECT_EQ(terminalAuto()->tipoDaFalha, TipoDaFalhaSsh::identidade);
    EXPECT_FALSE(terminalAuto()->emulador().texto().contains(u"Identidade anotada"_s)) << "nothing noted";
    EXPECT_FALSE(servicos::chavesConhecidas().guardada(u"127.0.0.1"_s, sshd.porta(), u"ssh-ed25519"_s));
    EXPECT_EQ(perguntas, 0);
    ASSERT_EQ(terminal::identidadesPendentes().size(), 1);

    // The person answers the notice: the next automatic connection goes through, asking nobody.
    EXPECT_TRUE(aguardar(terminal::conferirIdentidadePendente(servicos::terminais().anfitriao(),
                                                              u"127.0.0.1"_s, sshd.porta())));
    EXPECT_EQ(perguntas, 1);
    apoio::aguardar(servicos::terminais().fecharTodos());
    servicos::conexaoAutomatica().pararTudo();
    aguardar(servicos::conexaoAutomatica().iniciar(estado().religador().destinosAutomaticos()));
    EXPECT_EQ(estadoAuto(), EstadoAutoConexao::conectada);
    ASSERT_TRUE(terminalAuto());
    EXPECT_TRUE(terminalAuto()->conectado());
    EXPECT_EQ(perguntas, 1);
    const auto guardada = servicos::chavesConhecidas().guardada(u"127.0.0.1"_s, sshd.porta(), u"ssh-ed25519"_s);
    ASSERT_TRUE(guardada);

    // The key changes: refused without a question, the stored one kept.
    apoio::aguardar(servicos::terminais().fecharTodos());
    servicos::conexaoAutomatica().pararTudo();
    sshd.parar();
    sshd.trocarChaveDoHost();
    ASSERT_TRUE(sshd.iniciar());
    aguardar(servicos::conexaoAutomatica().iniciar(estado().religador().destinosAutomaticos()));
    ASSERT_TRUE(terminalAuto());
    EXPECT_EQ(terminalAuto()->tipoDaFalha, TipoDaFalhaSsh::identidade);
    EXPECT_EQ(servicos::chavesConhecidas().guardada(u"127.0.0.1"_s, sshd.porta(), u"ssh-ed25519"_s), guardada);
    EXPECT_EQ(perguntas, 1);
    EXPECT_TRUE(terminal::identidadesPendentes().isEmpty()) << "a changed key is no first contact";
    apoio::perguntasDosTerminais().identidade = nullptr;
}

} // namespace
