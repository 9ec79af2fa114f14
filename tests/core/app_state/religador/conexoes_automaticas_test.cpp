#include "core/app_state/estado_apoio.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/religador/religador.h"
#include "core/terminal/emulador.h"
#include "core/terminal/conexao_automatica.h"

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
    EstadoTeste::estado().reiniciarParaTeste();
    Projetos::instance().reiniciarParaTeste();
    Projeto local;
    local.nome = QStringLiteral("local");
    Projeto daNuvem = projetoSsh(QStringLiteral("nuvem"), QStringLiteral("n.host"), 22);
    daNuvem.dono = QStringLiteral("lumora");
    for (const Projeto& p :
         {projetoSsh(QStringLiteral("a"), QStringLiteral("a.host"), 22), local, daNuvem,
          projetoSsh(QStringLiteral("b"), QStringLiteral("b.host"), 2222),
          projetoSsh(QStringLiteral("a2"), QStringLiteral(" A.HOST "), 22)})
        Projetos::instance().registrar(p); // each goes first
    // Registered last, a2 comes first; a, the same server written otherwise (one identity),
    // takes its place.
    const QList<DestinoAutomatico> esperados{{QStringLiteral("a.host"), QStringLiteral("eu"), 22},
                                             {QStringLiteral("b.host"), QStringLiteral("eu"), 2222}};
    EXPECT_EQ(EstadoTeste::estado().religador().destinosAutomaticos(), esperados);
    EXPECT_EQ(ConexaoAutomatica::chaveDe({QStringLiteral(" A.Host "), QStringLiteral(" eu "), 22}),
              QStringLiteral("eu@a.host:22"));
    Projetos::instance().reiniciarParaTeste();
}

// Signed in, with a connection to the project's server made by hand before (so it
// connects automatically).
class AutoConexao : public EstadoComSshd {
public:
    void SetUp() override {
        EstadoComSshd::SetUp();
        aguardar(Store::instance().setContaLocal(QStringLiteral("ana@x.com")));
        ZuAccount c;
        c.id = QStringLiteral("u1");
        estado().sessaoDaConta().definirContaParaTeste(c);
        usarChave(sshd.chaveAutorizada());
        ASSERT_TRUE(aguardar(Store::instance().writeSshLastConnection(QStringLiteral("127.0.0.1"),
                                                                      sshd.porta(), sshd.usuario(), 1)));
    }
    QString chave() const {
        return ConexaoAutomatica::chaveDe({QStringLiteral("127.0.0.1"), sshd.usuario(), sshd.porta()});
    }
    EstadoAutoConexao estadoAuto() const { return ConexaoAutomatica::instance().estadoDe(chave()); }
    static std::shared_ptr<Terminal> terminalAuto() {
        return Terminais::instance().porId(u"auto:"_s +
                                           Projetos::instance().porNome(u"remoto"_s)->identidadeNoCatalogo());
    }
};

TEST_F(AutoConexao, ConectaOUsadoAntesERecomecaQuandoODonoMuda) {
    ASSERT_TRUE(sshd.iniciar());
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

TEST_F(AutoConexao, AdotaOTerminalJaConectado) {
    ASSERT_TRUE(sshd.iniciar());
    ASSERT_TRUE(aguardar(estado().religador().conectarProjetoRemoto(QStringLiteral("c1"), kProjeto)));
    aguardar(estado().religador().iniciarConexoesAutomaticas());
    EXPECT_EQ(estadoAuto(), EstadoAutoConexao::conectada);
    EXPECT_FALSE(terminalAuto()) << "no second connection";
    EXPECT_TRUE(Terminais::instance().porId(QStringLiteral("c1"))->automatico);
}

TEST_F(AutoConexao, FalhasDecidemAsNovasTentativas) {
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
    apoio::aguardar(Terminais::instance().fecharTodos());
    ConexaoAutomatica::instance().pararTudo();
    usarChave(sshd.chaveDesconhecida());
    aguardar(ConexaoAutomatica::instance().iniciar(estado().religador().destinosAutomaticos()));
    EXPECT_EQ(estadoAuto(), EstadoAutoConexao::precisaEntrar);
    EXPECT_EQ(relogio::RelogioManual::atual()->pendentes(), 0);
}

TEST_F(AutoConexao, AnAutomaticConnectionAsksNobodyAboutTheHostKey) {
    ASSERT_TRUE(sshd.iniciar());
    int perguntas = 0;
    Terminal::ganchoPerguntaDeIdentidade() = [&](DesafioDeIdentidade) -> QCoro::Task<bool> {
        ++perguntas;
        co_return true;
    };
    aguardar(estado().religador().iniciarConexoesAutomaticas());
    EXPECT_EQ(estadoAuto(), EstadoAutoConexao::conectada);
    ASSERT_TRUE(terminalAuto());
    EXPECT_TRUE(terminalAuto()->emulador().texto().contains(u"Identidade anotada: ssh-ed25519 SHA256:"_s))
        << "a new key is noted on its screen";
    const auto guardada = ChavesConhecidas::instance().guardada(u"127.0.0.1"_s, sshd.porta(), u"ssh-ed25519"_s);
    ASSERT_TRUE(guardada);

    // The key changes: refused without a question, the stored one kept.
    apoio::aguardar(Terminais::instance().fecharTodos());
    ConexaoAutomatica::instance().pararTudo();
    sshd.parar();
    sshd.trocarChaveDoHost();
    ASSERT_TRUE(sshd.iniciar());
    aguardar(ConexaoAutomatica::instance().iniciar(estado().religador().destinosAutomaticos()));
    ASSERT_TRUE(terminalAuto());
    EXPECT_EQ(terminalAuto()->tipoDaFalha, TipoDaFalhaSsh::identidade);
    EXPECT_EQ(ChavesConhecidas::instance().guardada(u"127.0.0.1"_s, sshd.porta(), u"ssh-ed25519"_s), guardada);
    EXPECT_EQ(perguntas, 0);
    Terminal::ganchoPerguntaDeIdentidade() = nullptr;
}

} // namespace
