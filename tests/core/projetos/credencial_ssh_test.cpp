// Where an SSH project's key comes from (a local file, else the account's vault on the
// account server's loopback stand-in) and the connection test of the SSH form against a
// real sshd.

#include "core/projetos/credencial_ssh_nuvem.h"

#include "apoio/conta_simulada.h"
#include "apoio/sshd_local.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "apoio/terminais_de_teste.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/terminal/terminal.h"
#include "sync/zu_sync.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <chrono>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

const QByteArray kPem = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXk=\n-----END OPENSSH PRIVATE KEY-----\n";

class CredencialSsh : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        projeto.nome = u"servidor de casa"_s;
        projeto.onde = u"ssh"_s;
        projeto.host = u"192.0.2.10"_s;
        projeto.usuario = u"ana"_s;
        projeto.porta = 2222;
        projeto.caminho = u"/srv/app"_s;
    }
    // The vault of the account server's stand-in, as the central state asks it.
    credencial_ssh_nuvem::Buscador buscador() {
        return [this](QString id) -> QCoro::Task<Json> {
            pedidos << id;
            ZuSync zu(conta.base(), u"chave-da-conta"_s);
            co_return co_await zu.nuvemChave(id);
        };
    }
    QString arquivo(const QString& nome, const QByteArray& bytes) {
        const QString caminho = pasta.filePath(nome);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return caminho;
    }
    CredencialSshNuvem localizar(const QString& senhaLocal = {}) {
        return aguardar(credencial_ssh_nuvem::localizarCredencialSshNuvem(servicos::store(), buscador(),
                                                                          projeto, senhaLocal));
    }
    apoio::ContaSimulada conta;
    QTemporaryDir pasta;
    Projeto projeto;
    QStringList pedidos;
};

TEST_F(CredencialSsh, ALocalKeyFileComesFirst) {
    projeto.chave = arquivo(u"id_casa"_s, "\n  " + kPem);
    const CredencialSshNuvem c = localizar(u"frase"_s);
    EXPECT_EQ(c.origem, OrigemCredencialSsh::arquivoLocal);
    EXPECT_EQ(c.chave, QString::fromUtf8(kPem).trimmed());
    EXPECT_EQ(c.senhaDaChave, u"frase"_s);
    EXPECT_TRUE(c.pronta());
    EXPECT_TRUE(pedidos.isEmpty()) << "the vault is not asked";

    // A project whose own key path is gone falls back to the path stored for its server.
    const QString guardada = arquivo(u"id_guardada"_s, kPem);
    ASSERT_TRUE(aguardar(servicos::store().writeSshKeyPath(projeto.host, projeto.porta, projeto.usuario, guardada)));
    projeto.chave = pasta.filePath(u"sumiu"_s);
    EXPECT_EQ(localizar().origem, OrigemCredencialSsh::arquivoLocal);
    EXPECT_TRUE(pedidos.isEmpty());
}

TEST_F(CredencialSsh, TheVaultIsAskedByIdentityThenByName) {
    // A local key of 65,536 bytes is not used.
    projeto.chave = arquivo(u"grande"_s, kPem + QByteArray(65'536 - kPem.size(), '\n'));
    ASSERT_EQ(QFileInfo(projeto.chave).size(), 65'536);
    conta.chavesDaNuvem.insert(projeto.nome, Json{{"chave_pem", kPem.toStdString()}, {"senha_chave", "s3"}});
    const CredencialSshNuvem c = localizar();
    EXPECT_EQ(pedidos, (QStringList{u"ssh-"_s + projeto.identidadeEstavel(), projeto.nome}));
    EXPECT_EQ(c.origem, OrigemCredencialSsh::cofreDaConta);
    EXPECT_EQ(c.chave, QString::fromUtf8(kPem).trimmed());
    EXPECT_EQ(c.senhaDaChave, u"s3"_s);

    // The identity's answer wins; a non-PEM answer is skipped for the next id.
    pedidos.clear();
    conta.chavesDaNuvem.insert(u"ssh-"_s + projeto.identidadeEstavel(), Json{{"chave_pem", "not a key"}});
    EXPECT_EQ(localizar().origem, OrigemCredencialSsh::cofreDaConta);
    EXPECT_EQ(pedidos.size(), 2);
    conta.chavesDaNuvem.insert(u"ssh-"_s + projeto.identidadeEstavel(), Json{{"chave_pem", kPem.toStdString()}});
    pedidos.clear();
    EXPECT_EQ(localizar().senhaDaChave, QString());
    EXPECT_EQ(pedidos.size(), 1);
}

TEST_F(CredencialSsh, NothingFoundIsTheAbsentCredential) {
    // The name's answer is for another server: never handed to this one.
    conta.chavesDaNuvem.insert(projeto.nome, Json{{"chave_pem", kPem.toStdString()}, {"host", "203.0.113.9"}});
    CredencialSshNuvem c = localizar();
    EXPECT_EQ(c.origem, OrigemCredencialSsh::ausente);
    EXPECT_TRUE(c.chave.isEmpty());
    EXPECT_FALSE(c.pronta());
    EXPECT_EQ(pedidos.size(), 2) << "the 404 of the first id skips to the next";

    // An unreachable account server: absent, never an error.
    conta.falhar("GET", u"/ssh-nuvem/chave"_s, {500, 500});
    EXPECT_EQ(localizar().origem, OrigemCredencialSsh::ausente);
    // A name equal to the identity's id is asked once.
    pedidos.clear();
    projeto.nome = u"ssh-"_s + projeto.identidadeEstavel();
    localizar();
    EXPECT_EQ(pedidos.size(), 1);
}

class TesteDeConexao : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        partes_da_raiz::refazerChavesConhecidas();
        if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable())
            GTEST_SKIP() << "/usr/sbin/sshd is not installed (Debian package openssh-server)";
        ASSERT_TRUE(sshd.iniciar()) << sshd.registro().toStdString();
    }
    void TearDown() override {
        apoio::perguntasDosTerminais().identidade = nullptr;
        partes_da_raiz::refazerChavesConhecidas();
    }
    Servidor servidor(const QString& chave, int porta = 0) const {
        return Servidor{u"127.0.0.1"_s, sshd.usuario(), porta ? porta : sshd.porta(), chave};
    }
    std::optional<QString> testar(const Servidor& s, std::optional<QString> senha = std::nullopt,
                                  std::optional<QString> senhaDaChave = std::nullopt) {
        return aguardar(terminal::testarConexao(servicos::terminais().anfitriao(), s, std::move(senha),
                                                std::move(senhaDaChave)));
    }
    apoio::SshdLocal sshd;
};

TEST_F(TesteDeConexao, AnswersNothingOrTheReason) {
    EXPECT_EQ(testar(servidor(sshd.chaveAutorizada())), std::nullopt);
    EXPECT_TRUE(servicos::chavesConhecidas().guardada(u"127.0.0.1"_s, sshd.porta(), u"ssh-ed25519"_s))
        << "a first contact is noted as by every connection";
    EXPECT_EQ(testar(servidor(sshd.chaveDesconhecida())), u"O servidor recusou a chave SSH configurada."_s);
    EXPECT_EQ(testar(servidor(QString())),
              u"O servidor recusou a autenticação SSH; nenhuma senha ou chave válida chegou à tentativa."_s)
        << "no password given: none offered";
    EXPECT_EQ(testar(servidor(sshd.chaveDesconhecida()), u"errada"_s),
              u"O servidor recusou a chave SSH e a senha configuradas."_s);

    // A missing key file is told only once the server took the TCP connection.
    QTemporaryDir pasta;
    const QString sumida = pasta.filePath(u"id_sumida"_s);
    EXPECT_EQ(testar(servidor(sumida)), u"Não achei o arquivo de chave: "_s + sumida);
    int fechada = 0;
    {
        QTcpServer livre;
        livre.listen(QHostAddress::LocalHost, 0);
        fechada = livre.serverPort();
    }
    EXPECT_EQ(testar(servidor(sumida, fechada)), u"O servidor respondeu, mas recusou a porta. O SSH está ligado nela?"_s);

    // A changed identity, refused by the person, is the identity's sentence.
    sshd.parar();
    sshd.trocarChaveDoHost();
    ASSERT_TRUE(sshd.iniciar());
    const std::optional<QString> antes =
        servicos::chavesConhecidas().guardada(u"127.0.0.1"_s, sshd.porta(), u"ssh-ed25519"_s);
    std::optional<Reconhecimento> perguntado;
    apoio::perguntasDosTerminais().identidade = [&](DesafioDeIdentidade d) -> QCoro::Task<bool> {
        perguntado = d.reconhecimento;
        co_return false;
    };
    EXPECT_EQ(testar(servidor(sshd.chaveAutorizada())),
              u"A identidade de 127.0.0.1 mudou desde a última vez. Ou o servidor foi reinstalado, ou tem alguém no "
              u"meio do caminho. Não conecte até ter certeza."_s);
    EXPECT_EQ(perguntado, Reconhecimento::trocado);
    EXPECT_EQ(servicos::chavesConhecidas().guardada(u"127.0.0.1"_s, sshd.porta(), u"ssh-ed25519"_s), antes);
}

TEST_F(TesteDeConexao, AWrongPassphraseIsTold) {
    QTemporaryDir pasta;
    const QString cifrada = pasta.filePath(u"cifrada"_s);
    ASSERT_EQ(QProcess::execute(u"ssh-keygen"_s, {u"-q"_s, u"-t"_s, u"ed25519"_s, u"-N"_s, u"certa"_s, u"-f"_s, cifrada}),
              0);
    EXPECT_EQ(testar(servidor(cifrada), std::nullopt, u"errada"_s), u"A senha da chave não abriu o arquivo."_s);
}

// The first test of a new server asks about its key; the person may take longer than the
// network's limit to read the fingerprint. That time is not the network's: once trusted, the
// login runs under a limit of its own and the test passes (the key is remembered).
TEST_F(TesteDeConexao, TheTimeSpentOnTheKeyQuestionIsNotTheNetworks) {
    relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();
    bool perguntado = false;
    std::optional<bool> confia;
    apoio::perguntasDosTerminais().identidade = [&](DesafioDeIdentidade) -> QCoro::Task<bool> {
        perguntado = true;
        while (!confia)
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        co_return *confia;
    };
    std::optional<std::optional<QString>> resposta;
    const Servidor s = servidor(sshd.chaveAutorizada());
    auto rodar = [&]() -> QCoro::Task<> {
        QCoro::Task<std::optional<QString>> teste =
            terminal::testarConexao(servicos::terminais().anfitriao(), s, std::nullopt, std::nullopt);
        resposta = co_await std::move(teste);
    };
    QCoro::Task<> emCurso = rodar();
    ASSERT_TRUE(apoio::girarAte([&] { return perguntado || bool(resposta); }, 20'000));
    ASSERT_FALSE(resposta) << resposta->value_or(QString()).toStdString();
    // The person reads the fingerprint for 25 s of the program's clock, then trusts it.
    relogio.avancar(25'000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(resposta) << "no timeout while the person reads";
    confia = true;
    ASSERT_TRUE(apoio::girarAte([&] { return bool(resposta); }, 20'000));
    EXPECT_EQ(*resposta, std::nullopt) << resposta->value_or(QString()).toStdString();
    EXPECT_TRUE(servicos::chavesConhecidas().guardada(u"127.0.0.1"_s, sshd.porta(), u"ssh-ed25519"_s));
    relogio::RelogioManual::desinstalar();
}

// A server that takes the TCP connection and never speaks: the test gives up at 20 s on the
// system clock.
TEST_F(TesteDeConexao, ASilentServerEndsAtTheLimit) {
    QTcpServer mudo;
    ASSERT_TRUE(mudo.listen(QHostAddress::LocalHost, 0));
    relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();
    std::optional<std::optional<QString>> resposta;
    const Servidor calado = servidor(QString(), mudo.serverPort());
    auto rodar = [&]() -> QCoro::Task<> {
        // Named before it is awaited (see core/base/gcc12.h).
        QCoro::Task<std::optional<QString>> teste = terminal::testarConexao(
            servicos::terminais().anfitriao(), calado, std::optional<QString>(), std::optional<QString>());
        resposta = co_await std::move(teste);
    };
    QCoro::Task<> emCurso = rodar();
    ASSERT_TRUE(apoio::girarAte([&] { return mudo.hasPendingConnections() || bool(resposta); }));
    EXPECT_FALSE(resposta);
    relogio.avancar(19'000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(resposta) << "not before the limit";
    relogio.avancar(1'000);
    ASSERT_TRUE(apoio::girarAte([&] { return bool(resposta); }));
    EXPECT_EQ(*resposta, u"O servidor não respondeu. Pode ser a rede, o firewall ou a porta."_s);
    relogio::RelogioManual::desinstalar();
}

} // namespace
