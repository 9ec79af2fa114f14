#include "core/desktop/janelas_flutuantes.h"

#include "apoio/tarefa.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/json.h"
#include "plataforma/argumentos_herdados.h"
#include "plataforma/pastas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// The children: this test program started again with a filter naming this case. As an
// ordinary test it only skips.
TEST(FilhoDeTeste, Janela) {
    const QByteArray modo = qgetenv("LUMORA_TESTE_FILHO");
    if (modo.isEmpty()) GTEST_SKIP() << "só roda como processo filho";
    if (modo == "ignorar_term") std::signal(SIGTERM, SIG_IGN);
    if (const QString saida = qEnvironmentVariable("LUMORA_TESTE_SAIDA"); !saida.isEmpty()) {
        Json r = {{"linha", Json::array()}, {"herdados", Json::array()}};
        for (const QString& a : QCoreApplication::arguments())
            r["linha"].push_back(json::js(a));
        for (const QString& a : argumentos_herdados::ler())
            r["herdados"].push_back(json::js(a));
        QFile f(saida + u".tmp");
        f.open(QIODevice::WriteOnly);
        f.write(json::bytes(r));
        f.close();
        QFile::rename(saida + u".tmp", saida);
    }
    for (;;)
        ::pause();
}

namespace {

class JanelasTest : public ::testing::Test {
protected:
    void SetUp() override {
        j.definirProgramaParaTeste(QCoreApplication::applicationFilePath(),
                                   {u"--gtest_filter=FilhoDeTeste.Janela"_qs});
        qputenv("LUMORA_TESTE_FILHO", "dormir");
        qunsetenv("LUMORA_TESTE_SAIDA");
    }
    void TearDown() override {
        for (qint64 pid : std::as_const(pids))
            ::kill(pid_t(pid), SIGKILL);
        // Its children stop and its timers go while the case's clock still stands; the
        // heartbeat a case left behind goes too.
        dono.reset();
        QFile::remove(JanelasFlutuantes::caminhoDoPulso());
        relogio::RelogioManual::desinstalar();
        qunsetenv("LUMORA_TESTE_FILHO");
        qunsetenv("LUMORA_TESTE_SAIDA");
    }

    static JanelasFlutuantes::Construtor imediato(QStringList argumentos = {}, QStringList segredos = {}) {
        return [argumentos, segredos]() -> QCoro::Task<LancamentoDoFilho> {
            co_return LancamentoDoFilho{argumentos, segredos};
        };
    }
    static JanelasFlutuantes::Construtor aposGatilho(espera_com_prazo::Gatilho* g) {
        return [g]() -> QCoro::Task<LancamentoDoFilho> {
            co_await espera_com_prazo::proximo(*g);
            co_return LancamentoDoFilho{};
        };
    }
    QCoro::Task<ResultadoJanelaFlutuante> mensagens(const QString& chave, JanelasFlutuantes::Construtor c,
                                                    int* fins = nullptr) {
        JanelasFlutuantes::AcaoFinal fim;
        if (fins)
            fim = [fins]() -> QCoro::Task<> {
                ++*fins;
                co_return;
            };
        return j.abrirMensagens({}, fim, chave, {}, std::move(c));
    }
    void lembrar(const QString& chave) {
        if (const qint64 pid = j.pidDeParaTeste(chave)) pids << pid;
    }

    // The case's own child windows.
    std::unique_ptr<JanelasFlutuantes> dono = std::make_unique<JanelasFlutuantes>();
    JanelasFlutuantes& j = *dono;
    QList<qint64> pids;
};

} // namespace

TEST_F(JanelasTest, FloatingChatsAreNotOfferedHereAndCreateNoHeartbeat) {
    EXPECT_EQ(apoio::aguardar(j.abrir(u"conversa-1"_qs)), ResultadoJanelaFlutuante::indisponivel);
    EXPECT_FALSE(j.pulsoAtivoParaTeste());
    EXPECT_FALSE(QFile::exists(JanelasFlutuantes::caminhoDoPulso()));
    EXPECT_EQ(j.quantidade(), 0);
}

TEST_F(JanelasTest, OneWindowPerKeyAndTwoAtMostOpeningsIncluded) {
    espera_com_prazo::Gatilho solta;
    auto primeira = mensagens(u"{\"a\":1}"_qs, aposGatilho(&solta));
    EXPECT_EQ(j.quantidade(), 1);
    EXPECT_EQ(apoio::aguardar(mensagens(u"{\"a\":1}"_qs, imediato())), ResultadoJanelaFlutuante::jaAberta);
    EXPECT_EQ(apoio::aguardar(mensagens(u"{\"b\":2}"_qs, imediato())), ResultadoJanelaFlutuante::abriu);
    lembrar(u"mensagens:{\"b\":2}"_qs);
    EXPECT_EQ(apoio::aguardar(mensagens(u"{\"c\":3}"_qs, imediato())), ResultadoJanelaFlutuante::limite);
    EXPECT_EQ(apoio::aguardar(mensagens(u"{\"b\":2}"_qs, imediato())), ResultadoJanelaFlutuante::jaAberta);
    Q_EMIT solta.disparou();
    EXPECT_EQ(apoio::aguardar(std::move(primeira)), ResultadoJanelaFlutuante::abriu);
    lembrar(u"mensagens:{\"a\":1}"_qs);
    EXPECT_TRUE(j.cheio());
    apoio::aguardar(j.fecharTodas());
    EXPECT_EQ(j.quantidade(), 0);
}

TEST_F(JanelasTest, AChildThatEndsRunsItsEndActionOnceAndFreesItsPlace) {
    int fins = 0;
    ASSERT_EQ(apoio::aguardar(mensagens(u"{}"_qs, imediato(), &fins)), ResultadoJanelaFlutuante::abriu);
    const qint64 pid = j.pidDeParaTeste(u"mensagens:{}"_qs);
    ASSERT_GT(pid, 0);
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(apoio::girarAte([&] { return fins == 1; }));
    EXPECT_EQ(j.quantidade(), 0);
    apoio::aguardar(j.fecharTodas());
    EXPECT_EQ(fins, 1);
}

TEST_F(JanelasTest, ClosingAllAbandonsAnOpeningInFlight) {
    espera_com_prazo::Gatilho solta;
    int fins = 0;
    auto abrindo = mensagens(u"{}"_qs, aposGatilho(&solta), &fins);
    apoio::aguardar(j.fecharTodas());
    Q_EMIT solta.disparou();
    EXPECT_EQ(apoio::aguardar(std::move(abrindo)), ResultadoJanelaFlutuante::falhou);
    EXPECT_EQ(fins, 1);
    EXPECT_EQ(j.quantidade(), 0);
}

TEST_F(JanelasTest, ClosingAllSendsSigtermAndKillsAChildStillRunningAfterThreeSeconds) {
    QTemporaryDir pasta;
    const QString pronto = pasta.filePath(u"pronto"_qs);
    qputenv("LUMORA_TESTE_FILHO", "ignorar_term");
    qputenv("LUMORA_TESTE_SAIDA", QFile::encodeName(pronto));
    int fins = 0;
    ASSERT_EQ(apoio::aguardar(mensagens(u"{}"_qs, imediato(), &fins)), ResultadoJanelaFlutuante::abriu);
    const qint64 pid = j.pidDeParaTeste(u"mensagens:{}"_qs);
    pids << pid;
    ASSERT_TRUE(
        apoio::girarAte([&] { return QFile::exists(pronto); }, 30'000)); // SIGTERM is ignored from here on

    auto& relogio = relogio::RelogioManual::instalar();
    auto fechando = j.fecharTodas();
    EXPECT_EQ(fins, 1);
    apoio::girarAte([] { return false; }, 200);
    relogio.avancar(2'999);
    apoio::girarAte([] { return false; }, 50);
    EXPECT_EQ(::kill(pid_t(pid), 0), 0) << "o filho ignora SIGTERM e segue vivo";
    bool terminou = false;
    auto observar = [](QCoro::Task<> t, bool* fim) -> QCoro::Task<> {
        co_await std::move(t);
        *fim = true;
    }(std::move(fechando), &terminou);
    EXPECT_FALSE(terminou);
    // Past its three seconds it is killed, and the close ends once it is seen gone.
    EXPECT_TRUE(apoio::girarAte([&] {
        relogio.avancar(20);
        return terminou;
    }));
    EXPECT_NE(::kill(pid_t(pid), 0), 0) << "o filho que ignora SIGTERM não fica para trás";
}

TEST_F(JanelasTest, SecretArgumentsNeverReachTheCommandLine) {
    QTemporaryDir pasta;
    const QString saida = pasta.filePath(u"argumentos.json"_qs);
    qputenv("LUMORA_TESTE_SAIDA", QFile::encodeName(saida));
    const QString token = u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"_qs;
    ASSERT_EQ(apoio::aguardar(mensagens(
                  u"{}"_qs, imediato({u"--lumora-mensagens-window=1"_qs, u"--lumora-mensagens-port=4711"_qs},
                                     {u"--lumora-mensagens-token="_qs + token}))),
              ResultadoJanelaFlutuante::abriu);
    const qint64 pid = j.pidDeParaTeste(u"mensagens:{}"_qs);
    pids << pid;
    ASSERT_TRUE(apoio::girarAte([&] { return QFile::exists(saida); }, 30'000));

    QFile linha(QStringLiteral("/proc/%1/cmdline").arg(pid));
    ASSERT_TRUE(linha.open(QIODevice::ReadOnly));
    const QByteArray cmdline = linha.readAll();
    EXPECT_TRUE(cmdline.contains("--lumora-mensagens-port=4711"));
    EXPECT_FALSE(cmdline.contains(token.toLatin1()));

    QFile f(saida);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const Json r = json::ler(f.readAll());
    EXPECT_EQ(r["herdados"], Json::array({json::js(u"--lumora-mensagens-token="_qs + token)}));
}

TEST_F(JanelasTest, HeartbeatIsPrivateRewrittenEveryTwoSecondsAndRemovedAtTheEnd) {
    auto& relogio = relogio::RelogioManual::instalar(1'700'000'000'000);
    const QString caminho = JanelasFlutuantes::caminhoDoPulso();
    // Someone planted a link under our name: it must not be followed.
    QTemporaryDir alheia;
    const QString vitima = alheia.filePath(u"vitima"_qs);
    {
        QFile v(vitima);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("intacto");
    }
    ASSERT_TRUE(QFile::link(vitima, caminho));
    {
        JanelasFlutuantes enganada;
        apoio::aguardar(enganada.garantirPulsoParaTeste());
        QFile v(vitima);
        ASSERT_TRUE(v.open(QIODevice::ReadOnly));
        EXPECT_EQ(v.readAll(), "intacto");
    }
    QFile::remove(caminho);

    EXPECT_EQ(apoio::aguardar(j.garantirPulsoParaTeste()), caminho);
    auto conteudo = [&] {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_EQ(conteudo(), "1700000000000");
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(caminho).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(QFileInfo(caminho).dir().path(), pastas::execucaoPrivada());
    relogio.avancar(2'000);
    EXPECT_EQ(conteudo(), "1700000002000");

    apoio::aguardar(j.fecharTodas());
    EXPECT_FALSE(QFile::exists(caminho));
    EXPECT_FALSE(j.pulsoAtivoParaTeste());
}

TEST_F(JanelasTest, ChangeHookHearsTheConversationsOfFloatingWindowsOneCallAtATime) {
    auto& relogio = relogio::RelogioManual::instalar();
    int chamadas = 0;
    QSet<QString> ultimas;
    espera_com_prazo::Gatilho solta;
    j.aoMudar = [&](QSet<QString> ids) -> QCoro::Task<> {
        ++chamadas;
        ultimas = ids;
        co_await espera_com_prazo::proximo(solta);
    };
    ASSERT_EQ(apoio::aguardar(j.abrirPreparadaParaTeste(u"conversa-7"_qs, true, imediato(), true)),
              ResultadoJanelaFlutuante::abriu);
    lembrar(u"conversa-7"_qs);
    apoio::aguardar(j.garantirPulsoParaTeste());
    relogio.avancar(2'000);
    relogio.avancar(2'000);
    EXPECT_EQ(chamadas, 1);
    EXPECT_EQ(ultimas, QSet<QString>{u"conversa-7"_qs});
    Q_EMIT solta.disparou();
    QCoreApplication::processEvents();
    relogio.avancar(2'000);
    EXPECT_EQ(chamadas, 2);
    Q_EMIT solta.disparou();
    apoio::aguardar(j.fecharTodas());
}

TEST(VigiaDaJanelaPrincipal, ClosesOnceTheHeartbeatIsTenSecondsOld) {
    auto& relogio = relogio::RelogioManual::instalar(1'700'000'000'000);
    const qint64 t0 = relogio::agoraMs();
    QTemporaryDir pasta;
    const QString pulso = pasta.filePath(u"lumora-main-1.alive"_qs);
    auto tocar = [&](qint64 quando) {
        QFile f(pulso);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::fromMSecsSinceEpoch(quando), QFileDevice::FileModificationTime));
    };
    int disparos = 0;
    EXPECT_EQ(janelas_flutuantes::vigiarJanelaPrincipal(QString(), [&] { ++disparos; }), nullptr);
    auto vigia = janelas_flutuantes::vigiarJanelaPrincipal(pulso, [&] { ++disparos; });
    tocar(t0 + 3'000 - 9'000); // 9 s old at the first tick
    relogio.avancar(3'000);
    EXPECT_EQ(disparos, 0);
    tocar(t0 + 6'000 - 10'000); // 10 s old at the second
    relogio.avancar(3'000);
    EXPECT_EQ(disparos, 1);
    relogio.avancar(3'000);
    EXPECT_EQ(disparos, 1);
    vigia.reset();

    // A heartbeat that cannot be read counts as a dead parent.
    auto cega = janelas_flutuantes::vigiarJanelaPrincipal(pasta.filePath(u"sumiu"_qs), [&] { ++disparos; });
    relogio.avancar(3'000);
    EXPECT_EQ(disparos, 2);
    cega.reset();
    relogio::RelogioManual::desinstalar();
}
