/*
 * Tests the local API server's controller by sending it HTTP requests while it launches a fake
 * engine as child processes. Most tests share a fixture that builds a temporary world of model
 * files, engine path, memory readings and account state, starts the local AI service on it, then
 * turns the server on and talks to it. The account state is held by reference, so a test edits it
 * and the running server meets the new value on its next check. Two tests need no server: they
 * check the static rules for budgets and ids, and the panel's field parsing. A server must be on
 * before its ids are read or a request is sent, because both go through the server object, which
 * is null once it is off.
 */
#include "ia_local/servidor_local/controlador_servidor_local.h"
#include "apoio/idioma_de_teste.h"

#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "core/nucleo/processo.h"
#include "core/texto/idioma.h"
#include "ia_local/cabimento.h"
#include "ia_local/ia_local.h"
#include "ui/base/tema.h"
#include "ui/ia_local/servidor_local_painel.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCoro/QCoroTimer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The central state as the local AI service sees it, with a signed-in account a test changes.
struct EstadoDoServidorLocal {
    QList<ProviderProfile> perfis;
    QHash<QString, QString> chaves;
    // No value here means signed out, which is different from an empty account name.
    std::optional<QString> conta = u"conta-1"_s;
    // The rest of the local API server's tie.
    QString contaDasConversas = u"conta-1"_s;
    // The id and the address are separate, so a test can move the address while the provider stays
    // the same, or clear both to mean no provider.
    std::optional<QString> idDaSincronia = u"sync-1"_s;
    std::optional<QString> urlDaSincronia = u"https://conta.lumora.teste"_s;
};

// In-memory host for the service. It implements profiles, session keys and account values on the
// shared state; the remaining calls do nothing or return empty, since these tests assert nothing
// about them.
class AnfitriaoDoServidorLocal final : public AnfitriaoDaIaLocal {
public:
    explicit AnfitriaoDoServidorLocal(EstadoDoServidorLocal& e) : _e(e) {}
    QList<ProviderProfile> perfis() const override { return _e.perfis; }
    // Replaces by removing the same id first and then appending, so an id appears at most once and
    // a saved profile moves to the end of the list.
    QCoro::Task<> salvarPerfil(ProviderProfile p) override {
        _e.perfis.removeIf([&](const ProviderProfile& q) { return q.id == p.id; });
        _e.perfis << p;
        co_return;
    }
    QCoro::Task<> removerPerfil(QString id) override {
        _e.perfis.removeIf([&](const ProviderProfile& q) { return q.id == id; });
        co_return;
    }
    void guardarChaveDaSessao(const QString& id, const QString& chave) override {
        _e.chaves.insert(id, chave);
    }
    void esquecerChaveDaSessao(const QString& id) override { _e.chaves.remove(id); }
    void marcarQueSaiDoAr(const QString&) override {}
    std::optional<QString> provedorAtivo() const override { return std::nullopt; }
    std::optional<ProviderProfile> motorDeReserva() const override { return std::nullopt; }
    QCoro::Task<> ativarProvedor(QString) override { co_return; }
    QCoro::Task<> realocarConversasDoLocal(QString, QString) override { co_return; }
    QStringList conversasDoProvedor(const QString&) const override { return {}; }
    void definirAvisoDoMotor(const QString&, const QString&) override {}
    void instalarDesvio(Desvio) override {}
    std::optional<QString> contaAtual() const override { return _e.conta; }
    // Built afresh from the state on each call. Caching it would hide the changes that the account
    // tests make while the server runs.
    ContaDoServidorLocal contaDoServidorLocal() const override {
        return {_e.conta, _e.contaDasConversas, _e.idDaSincronia, _e.urlDaSincronia};
    }

private:
    // Not owned. The fixture declares the state before the service that owns this host, so the
    // state is destroyed after it.
    EstadoDoServidorLocal& _e;
};

struct RespostaDaApi {
    int status = 0;
    QByteArray corpo;
    // A body that is not a JSON object gives an empty object, so a lookup on it yields empty
    // values and the test fails on its expectation rather than crashing.
    QJsonObject json() const { return QJsonDocument::fromJson(corpo).object(); }
};

// Each test gets its own temporary folder, service and state, with two models on disk and local AI
// on. The server itself starts off; a test calls ligar() when its own setup is ready.
class ControladorServidorLocalComMotor : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(modelos());
        const QString pasta = _raiz.filePath(u"motor"_s);
        QDir().mkpath(pasta);
        // The fake engine's path comes from the build. Linking it under the name llama-server
        // inside the temporary folder gives the environment variable below a path with the
        // expected file name.
        QFile::link(QStringLiteral(LUMORA_MOTOR_FALSO), pasta + u"/llama-server"_s);
        qputenv("LUMORA_LLAMA_SERVER", QFile::encodeName(pasta + u"/llama-server"_s));
        ia = std::make_unique<IaLocal>(std::make_unique<AnfitriaoDoServidorLocal>(estado), suporte());
        PastasConhecidas p;
        // Points the known home folder inside the temporary folder, to keep the developer's own
        // folders out of the test.
        p.home = _raiz.filePath(u"casa"_s);
        ia->pastasConhecidas = p;
        ia->config.pastaDeModelos = modelos();
        // Short polling and stopping times keep the engine tests quick.
        ia->motor.intervaloDaSondagem = 20ms;
        ia->motor.gracaAoParar = 2s;
        ia->passoDoDesvio = 10ms;
        // Stands for running a system command during the hardware analysis: it gives no output.
        // The 1 ms sleep makes it really suspend, so callers go through the asynchronous path.
        ia->executarDaAnalise = [](QString, QStringList) -> QCoro::Task<std::optional<QString>> {
            co_await QCoro::sleepFor(1ms);
            co_return std::nullopt;
        };
        // Reads the member at call time, so a test that assigns meminfo later changes the memory
        // found by the next analysis. Other paths give no value, as a missing file would.
        ia->lerDaAnalise = [this](QString caminho) -> std::optional<QString> {
            if (caminho == u"/proc/meminfo"_s) return meminfo;
            if (caminho == u"/proc/cpuinfo"_s)
                return u"processor : 0\nprocessor : 1\nprocessor : 2\nprocessor : 3\n"_s;
            return std::nullopt;
        };
        // The models must exist before iniciar() so that the first scan can list them. One name
        // uses hyphens and the other spaces, which also exercises the making of ids.
        arquivo(u"Alfa-7B-Q4_K_M.gguf"_s);
        arquivo(u"Beta 3B Q8_0.gguf"_s);
        apoio::aguardar(ia->iniciar());
        ia->config.ativo = true;
        // A system proxy could otherwise capture the requests meant for this machine.
        nam.setProxy(QNetworkProxy::NoProxy);
    }
    // Waits for shutdown while the temporary folder and the engine variable still exist. A test
    // may already have shut the service down itself, so encerrar() has to accept a second call.
    void TearDown() override {
        if (ia) apoio::aguardar(ia->encerrar());
        qunsetenv("LUMORA_LLAMA_SERVER");
    }
    QString suporte() const { return _raiz.filePath(u"suporte/ia_local"_s); }
    QString modelos() const { return _raiz.filePath(u"modelos"_s); }
    // Writes 1004 bytes: the GGUF signature and 1000 filler bytes. That is enough to be listed as
    // a model, and the file is closed on return, so its full size is on disk.
    QString arquivo(const QString& nome) {
        const QString c = QDir(modelos()).filePath(nome);
        QFile f(c);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("GGUF" + QByteArray(1000, 'x'));
        return c;
    }
    ControladorServidorLocal& controlador() { return ia->servidorLocal(); }
    // Waits for the whole start but does not check that it worked, because several tests want a
    // failure; callers test ligado(). Port 0 is the socket convention for any free port, and
    // requests take the real one from baseUrl().
    void ligar(int porta = 0) {
        apoio::aguardar(controlador().ligar(ConfigServidorApi::criar({}, porta, false)));
    }
    // Dereferences the server, so call it only after a successful start.
    QStringList ids() const {
        QStringList r;
        for (const ModeloApiLocal& m : ia->servidorLocal().servidor()->modelos()->modelos())
            r << m.id;
        return r;
    }
    // Sends a GET without a body and a POST with one, authorised with the server's current key.
    // The event loop keeps turning during the wait, which lets the client and the server in this
    // same process make progress. With no HTTP answer the status is 0.
    RespostaDaApi pedir(const QString& caminho, std::optional<QJsonObject> corpo = std::nullopt) {
        QNetworkRequest req(QUrl(controlador().baseUrl() + caminho));
        req.setRawHeader("Authorization", "Bearer " + controlador().servidor()->chave().toLatin1());
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply =
            corpo ? nam.post(req, QJsonDocument(*corpo).toJson(QJsonDocument::Compact)) : nam.get(req);
        EXPECT_TRUE(apoio::girarAte([&] { return reply->isFinished(); }, 60'000));
        // Deletion waits for the event loop, so the reply is still valid when the next line reads
        // it.
        reply->deleteLater();
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }
    QJsonObject conversa(const QString& modelo, bool fluxo = false) {
        return {{u"model"_s, modelo},
                {u"messages"_s, QJsonArray{QJsonObject{{u"role"_s, u"user"_s}, {u"content"_s, u"Hello"_s}}}},
                {u"stream"_s, fluxo}};
    }

    // Declared first, so it is destroyed last, after the service and anything else that may use
    // its files.
    QTemporaryDir _raiz;
    // In kB: 64 GiB in total and 48 GiB available, ample for both tiny models. Declared before the
    // service because the service's reader looks at it.
    QString meminfo = u"MemTotal: 67108864 kB\nMemAvailable: 50331648 kB\n"_s;
    EstadoDoServidorLocal estado;
    std::unique_ptr<IaLocal> ia;
    QNetworkAccessManager nam;
};

} // namespace

// Static rules with plain inputs: no engine, server or files take part.
TEST(ControladorServidorLocalRegras, ThreadsBudgetsAndIds) {
    // A quarter of the engine's threads, at least one: 1 up to 9 physical cores, 2 from 10.
    for (int nucleos : {1, 2, 4, 8, 9})
        EXPECT_EQ(ControladorServidorLocal::threadsDedicadas(nucleos), 1) << nucleos;
    for (int nucleos : {10, 16, 64})
        EXPECT_EQ(ControladorServidorLocal::threadsDedicadas(nucleos), 2) << nucleos;

    // Two cards: one reports only its total memory, the other also its free memory. The safe
    // profile keeps just the second, since a budget needs a measured free amount. Disk and folder
    // details are dropped as well.
    PerfilDoComputador p;
    p.sistema = u"linux"_s;
    p.ramTotal = 32LL << 30;
    p.ramLivre = 8LL << 30;
    GpuDetectada semMedida;
    semMedida.nome = u"Placa A"_s;
    semMedida.vram = 8LL << 30;
    GpuDetectada medida;
    medida.nome = u"Placa B"_s;
    medida.vram = 4LL << 30;
    medida.vramLivre = 3LL << 30;
    p.gpus = {semMedida, medida};
    p.discoLivre = 100;
    p.pasta = u"/x"_s;
    const PerfilDoComputador seguro = ControladorServidorLocal::perfilSeguroParaTeste(p);
    ASSERT_EQ(seguro.gpus.size(), 1);
    EXPECT_EQ(seguro.gpus[0].nome, u"Placa B"_s);
    EXPECT_FALSE(seguro.discoLivre.has_value());
    EXPECT_EQ(seguro.pasta, u""_s);
    const auto o = ControladorServidorLocal::orcamentoParaTeste(seguro);
    // The smaller of two limits: the total less the system's reserve, and the free memory less 512
    // MiB. Here the second is 8 GiB - 512 MiB = 8,053,063,680 bytes.
    EXPECT_EQ(o.ram,
              std::min(p.ramTotal - cabimento::reservaDoSistema(p.ramTotal), p.ramLivre - 536'870'912));
    // 3 GiB free less 200 MiB leaves 3,011,510,272 bytes.
    EXPECT_EQ(o.vram, (3LL << 30) - 209'715'200);
    PerfilDoComputador mac = p;
    mac.appleSilicon = true;
    // On Apple silicon the GPU shares the main memory, so a separate video budget would count the
    // same bytes twice.
    EXPECT_EQ(ControladorServidorLocal::orcamentoParaTeste(mac).vram, 0);
    PerfilDoComputador semMemoria = p;
    // With 100 bytes free, subtracting 512 MiB would go below zero; the budget must stop at 0.
    semMemoria.ramLivre = 100;
    EXPECT_EQ(ControladorServidorLocal::orcamentoParaTeste(semMemoria).ram, 0);

    // Ten hex digits are the first five bytes of the SHA-256 of the path text. The file need not
    // exist, and its content plays no part.
    EXPECT_EQ(ControladorServidorLocal::hashDoCaminho(u"/m/a.gguf"_s).size(), 10);
    EXPECT_EQ(ControladorServidorLocal::hashDoCaminho(u"/m/a.gguf"_s),
              QString::fromLatin1(
                  QCryptographicHash::hash("/m/a.gguf", QCryptographicHash::Sha256).toHex().left(10)));
}

// Follows one full life of the server: start, model list, a whole answer, a streamed answer, then
// a stop that leaves no process behind.
TEST_F(ControladorServidorLocalComMotor, TwoModelsServeThroughTheirOwnEngines) {
    int avisos = 0;
    // Declared after the counter, so it goes first and cuts the connection; a signal sent during
    // TearDown cannot then write to a dead variable.
    QObject contexto;
    QObject::connect(&controlador(), &ControladorServidorLocal::mudou, &contexto, [&] { ++avisos; });
    ligar();
    ASSERT_TRUE(controlador().ligado()) << controlador().erro().toStdString();
    EXPECT_FALSE(controlador().ocupado());
    EXPECT_EQ(controlador().erro(), u""_s);
    EXPECT_GT(avisos, 0);
    ASSERT_EQ(ia->modelosNoPc.size(), 2);
    QStringList esperados;
    for (const ModeloNoPc& m : ia->modelosNoPc) {
        const QString base =
            nomeSeguroDoModeloApi(m.apelido()) + u'-' + ControladorServidorLocal::hashDoCaminho(m.caminho);
        // Each model is offered twice, for chat and for embeddings. Two models therefore give four
        // ids in the order chat, embedding, chat, embedding, which is why the second chat model is
        // at index 2.
        esperados << base << base + u"-embedding"_s;
    }
    EXPECT_EQ(ids(), esperados);
    const QString a = esperados[0], b = esperados[2];

    const RespostaDaApi lista = pedir(u"/models"_s);
    EXPECT_EQ(lista.status, 200);
    EXPECT_EQ(lista.json().value(u"data"_s).toArray().size(), 4);

    const RespostaDaApi inteira = pedir(u"/chat/completions"_s, conversa(a));
    EXPECT_EQ(inteira.status, 200) << inteira.corpo.toStdString();
    // The dedicated engine was started with the profile id as its alias.
    EXPECT_EQ(inteira.json().value(u"model"_s).toString(), a);

    const RespostaDaApi fluxo = pedir(u"/chat/completions"_s, conversa(b, true));
    EXPECT_EQ(fluxo.status, 200);
    EXPECT_TRUE(fluxo.corpo.contains("Olá"));
    EXPECT_TRUE(fluxo.corpo.endsWith("data: [DONE]\n\n"));
    // Engines start on demand: listing the models loaded none, and each chat request loaded its
    // own. The embedding twins were never asked for, so they do not appear.
    EXPECT_EQ(controlador().carregados(), (QStringList{a, b}));
    ASSERT_EQ(controlador().motores().size(), 2u);
    for (const auto& [id, motor] : controlador().motores()) {
        // A folder per id under api keeps the engines' files apart, and it is where the orphan
        // cleanup later looks for engines left behind.
        EXPECT_EQ(motor->pastaDeTrabalho, QDir(*ia->motor.pastaDeTrabalho).filePath(u"api/"_s + id));
        EXPECT_EQ(motor->pedido()->threads, 1);
        EXPECT_FALSE(motor->pedido()->registrarLog);
        EXPECT_EQ(motor->pedido()->embeddings, id.endsWith(u"-embedding"_s));
    }
    // The three are the list, the whole answer and the streamed one. The wait allows for a record
    // written after the client already has its reply.
    ASSERT_TRUE(apoio::girarAte([&] { return controlador().servidor()->registros().size() == 3; }));
    EXPECT_EQ(controlador().servidor()->registros().last().tokens, 2);
    EXPECT_EQ(controlador().tokensPorSegundo(), 42.5);

    // Taken before the stop, because the controller's map of engines is empty afterwards.
    QList<qint64> pids;
    for (const auto& [id, motor] : controlador().motores())
        pids << motor->pidDoProcesso();
    apoio::aguardar(controlador().desligar());
    EXPECT_FALSE(controlador().ligado());
    EXPECT_FALSE(controlador().ocupado());
    EXPECT_EQ(controlador().baseUrl(), u""_s);
    EXPECT_TRUE(controlador().motores().empty());
    // An empty map does not prove that the processes ended, so each pid is polled until the system
    // no longer knows it, for at most 20 seconds.
    for (qint64 pid : pids)
        EXPECT_TRUE(apoio::girarAte([&] { return !nucleo::inicioDoProcesso(pid).has_value(); }, 20'000))
            << pid;
}

// Two layers are checked: the request is refused as soon as the account differs, and
// conferirConta() then stops the server.
TEST_F(ControladorServidorLocalComMotor, AnAccountChangeRefusesRequestsAndStopsTheServer) {
    ligar();
    ASSERT_TRUE(controlador().ligado());
    const QString a = ids()[0];
    // The controller is not told of the change; the next request has to notice it by itself.
    estado.conta = u"conta-2"_s;
    const RespostaDaApi r = pedir(u"/chat/completions"_s, conversa(a));
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(r.json().value(u"error"_s).toObject().value(u"code"_s).toString(), u"session_changed"_s);
    // The refusal comes before any engine is started for the model.
    EXPECT_TRUE(controlador().motores().empty());
    controlador().conferirConta();
    // The stop is asynchronous, so wait until the server is off and no longer busy before looking
    // at the result.
    ASSERT_TRUE(apoio::girarAte([&] { return !controlador().ligado() && !controlador().ocupado(); }));
    EXPECT_EQ(controlador().servidor(), nullptr);

    // Local AI switched off: the same refusal.
    estado.conta = u"conta-1"_s;
    ligar();
    ASSERT_TRUE(controlador().ligado());
    ia->config.ativo = false;
    // The server is still up here: it gives a proper 403 rather than a dropped connection.
    EXPECT_EQ(pedir(u"/models"_s).status, 403);
}

// Each of the four values the server is tied to, changed while it runs, stops it; requests in
// between are refused.
TEST_F(ControladorServidorLocalComMotor, EachValueOfTheAccountTieStopsTheServer) {
    // A copy of the starting values, since the cases below change the live state.
    const EstadoDoServidorLocal inicial = estado;
    const struct {
        const char* caso;
        std::function<void(EstadoDoServidorLocal&)> mudar;
    } casos[] = {
        {"signed out", [](EstadoDoServidorLocal& e) { e.conta.reset(); }},
        {"another account", [](EstadoDoServidorLocal& e) { e.conta = u"conta-2"_s; }},
        {"the conversations' account", [](EstadoDoServidorLocal& e) { e.contaDasConversas = u"conta-2"_s; }},
        {"another sync provider", [](EstadoDoServidorLocal& e) { e.idDaSincronia = u"sync-2"_s; }},
        {"no sync provider",
         [](EstadoDoServidorLocal& e) {
             // Having no provider clears both the id and the address, as one change.
             e.idDaSincronia.reset();
             e.urlDaSincronia.reset();
         }},
        {"the sync provider's address",
         [](EstadoDoServidorLocal& e) { e.urlDaSincronia = u"https://outra.lumora.teste"_s; }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Puts back the four values before each start. The server ties itself to what it finds
        // when it starts, so a value left from the previous case would become its new normal.
        estado.conta = inicial.conta;
        estado.contaDasConversas = inicial.contaDasConversas;
        estado.idDaSincronia = inicial.idDaSincronia;
        estado.urlDaSincronia = inicial.urlDaSincronia;
        ligar();
        ASSERT_TRUE(controlador().ligado()) << controlador().erro().toStdString();
        // Nothing changed: it keeps running.
        controlador().conferirConta();
        EXPECT_TRUE(controlador().ligado());
        c.mudar(estado);
        // Must come before conferirConta(): once the server has stopped there is no key or address
        // to send a request with.
        const RespostaDaApi r = pedir(u"/models"_s);
        EXPECT_EQ(r.status, 403);
        EXPECT_EQ(r.json().value(u"error"_s).toObject().value(u"code"_s).toString(), u"session_changed"_s);
        controlador().conferirConta();
        ASSERT_TRUE(apoio::girarAte([&] { return !controlador().ligado() && !controlador().ocupado(); }));
        EXPECT_EQ(controlador().servidor(), nullptr);
    }
}

// The refusal is a text in the current language, and a later successful start has to clear it.
TEST_F(ControladorServidorLocalComMotor, WithLocalAiOffTheStartSaysToTurnItOnFirst) {
    ia->config.ativo = false;
    ligar();
    EXPECT_FALSE(controlador().ligado());
    EXPECT_FALSE(controlador().ocupado());
    EXPECT_EQ(controlador().erro(), u"Ligue a IA local primeiro."_s);
    // The text is made when the start fails, so a second attempt is needed to see it in English.
    Idioma::aplicar(u"en"_s);
    ligar();
    EXPECT_EQ(controlador().erro(), u"Turn on local AI first."_s);
    // The language is global to the process; restoring it keeps the expectations below and the
    // other tests unaffected.
    apoio::refazerIdioma();
    ia->config.ativo = true;
    ligar();
    EXPECT_TRUE(controlador().ligado()) << controlador().erro().toStdString();
    EXPECT_TRUE(controlador().erro().isEmpty());
}

// The path is changed after SetUp, so this also shows that the engine is looked for again at each
// start. The message has to name the path that was tried.
TEST_F(ControladorServidorLocalComMotor, WithoutAnEngineTheStartSaysWhatWasLookedFor) {
    const QString sumiu = _raiz.filePath(u"sumiu/llama-server"_s);
    qputenv("LUMORA_LLAMA_SERVER", QFile::encodeName(sumiu));
    ligar();
    EXPECT_FALSE(controlador().ligado());
    EXPECT_EQ(controlador().erro(), ia->motor.motivoSemExecutavel(false));
    EXPECT_TRUE(controlador().erro().contains(sumiu)) << controlador().erro().toStdString();
}

// When the main engine already has a model loaded, the server borrows it for that model's chat
// profile instead of loading the same file twice.
TEST_F(ControladorServidorLocalComMotor, TheMainEngineIsLentForItsOwnModel) {
    apoio::aguardar(ia->atualizarModelosNoPc());
    ASSERT_EQ(ia->modelosNoPc.size(), 2);
    apoio::aguardar(ia->usar(ia->modelosNoPc[0]));
    ASSERT_EQ(ia->motor.estado(), EstadoDoMotor::ligado) << ia->motor.erro().toStdString();
    // A copy, because starting the server or switching models may rebuild the list.
    const ModeloNoPc principal = ia->modelosNoPc[0];
    ligar();
    ASSERT_TRUE(controlador().ligado()) << controlador().erro().toStdString();
    const QString id = nomeSeguroDoModeloApi(principal.apelido()) + u'-' +
                       ControladorServidorLocal::hashDoCaminho(principal.caminho);
    const auto& perfis = controlador().servidor()->modelos()->modelos();
    const auto it =
        std::find_if(perfis.begin(), perfis.end(), [&](const ModeloApiLocal& m) { return m.id == id; });
    ASSERT_NE(it, perfis.end());
    // Zero memory marks the borrowed profile: its model is already loaded. The embedding twin
    // below still has a cost, as it needs an engine of its own.
    EXPECT_EQ(it->bytesRam, 0);
    EXPECT_EQ(it->bytesVram, 0);
    const auto emb = std::find_if(perfis.begin(), perfis.end(),
                                  [&](const ModeloApiLocal& m) { return m.id == id + u"-embedding"_s; });
    ASSERT_NE(emb, perfis.end());
    EXPECT_GT(emb->bytesRam, 0);

    const RespostaDaApi r = pedir(u"/chat/completions"_s, conversa(id));
    EXPECT_EQ(r.status, 200) << r.corpo.toStdString();
    // The main engine answered (no dedicated engine was started), under the name the caller
    // asked for, not the engine's alias.
    EXPECT_EQ(r.json().value(u"model"_s).toString(), id);
    EXPECT_NE(id, ia->motor.pedido()->apelido);
    EXPECT_TRUE(controlador().motores().empty());

    // The main engine moves to the other model: the lent profile is gone.
    apoio::aguardar(ia->usar(ia->modelosNoPc[1]));
    // The id was promised to an engine that now holds another model, so the caller gets a 503 with
    // a code it can recognise, not an answer from the wrong model.
    const RespostaDaApi depois = pedir(u"/chat/completions"_s, conversa(id));
    EXPECT_EQ(depois.status, 503);
    EXPECT_EQ(depois.json().value(u"error"_s).toObject().value(u"code"_s).toString(), u"model_changed"_s);
    // The list keeps two ids for each of the two models.
    EXPECT_EQ(ids().size(), 4);
}

TEST_F(ControladorServidorLocalComMotor, TheLentModelNeedsNoMemoryEvenWhenNothingElseFits) {
    apoio::aguardar(ia->atualizarModelosNoPc());
    ASSERT_EQ(ia->modelosNoPc.size(), 2);
    apoio::aguardar(ia->usar(ia->modelosNoPc[0]));
    ASSERT_EQ(ia->motor.estado(), EstadoDoMotor::ligado) << ia->motor.erro().toStdString();
    const ModeloNoPc principal = ia->modelosNoPc[0];
    // The computer now has almost no memory: no model fits a dedicated engine.
    meminfo = u"MemTotal: 65536 kB\nMemAvailable: 1024 kB\n"_s;
    ligar();
    ASSERT_TRUE(controlador().ligado()) << controlador().erro().toStdString();
    const QString id = nomeSeguroDoModeloApi(principal.apelido()) + u'-' +
                       ControladorServidorLocal::hashDoCaminho(principal.caminho);
    // Even the same model's embedding profile is left out, because it would need a dedicated
    // engine.
    EXPECT_EQ(ids(), QStringList{id});
    const ModeloApiLocal& m = controlador().servidor()->modelos()->modelos().first();
    EXPECT_EQ(m.bytesRam, 0);
    EXPECT_EQ(m.bytesVram, 0);
    EXPECT_EQ(pedir(u"/chat/completions"_s, conversa(id)).status, 200);
}

// Covers both ways out, desativar() and encerrar(): each must wait for the server and its engines,
// or child processes would outlive the service.
TEST_F(ControladorServidorLocalComMotor, SwitchingLocalAiOffOrQuittingStopsTheServerFirst) {
    ligar();
    ASSERT_TRUE(controlador().ligado());
    ASSERT_EQ(pedir(u"/chat/completions"_s, conversa(ids()[0])).status, 200);
    ASSERT_EQ(controlador().motores().size(), 1u);
    const qint64 pid = controlador().motores().begin()->second->pidDoProcesso();
    apoio::aguardar(ia->desativar());
    EXPECT_FALSE(controlador().ligado());
    EXPECT_EQ(controlador().servidor(), nullptr);
    EXPECT_TRUE(controlador().motores().empty());
    EXPECT_TRUE(apoio::girarAte([&] { return !nucleo::inicioDoProcesso(pid).has_value(); }, 20'000));

    ia->config.ativo = true;
    ligar();
    ASSERT_TRUE(controlador().ligado());
    apoio::aguardar(ia->encerrar());
    EXPECT_FALSE(controlador().ligado());
}

// Cleanup works from what is on disk, not from a controller's memory, which is how engines from an
// earlier run can be found.
TEST_F(ControladorServidorLocalComMotor, EnginesLeftInTheApiFoldersAreKilledAtTheNextStart) {
    ligar();
    ASSERT_EQ(pedir(u"/chat/completions"_s, conversa(ids()[0])).status, 200);
    ASSERT_EQ(controlador().motores().size(), 1u);
    const qint64 pid = controlador().motores().begin()->second->pidDoProcesso();
    ASSERT_GT(pid, 0);
    // A folder reached through a link is never looked into.
    QTemporaryDir fora;
    // The api folder exists by now, since the request above gave an engine its folder there.
    ASSERT_TRUE(QFile::link(fora.path(), suporte() + u"/api/elo"_s));
    // The running engine looks, to another controller, like one a crashed run left behind.
    ControladorServidorLocal seguinte(*ia);
    apoio::aguardar(seguinte.limparOrfaos(suporte()));
    EXPECT_TRUE(apoio::girarAte([&] { return !nucleo::inicioDoProcesso(pid).has_value(); }, 20'000));
    // No api folder at all is nothing to do.
    QTemporaryDir vazio;
    apoio::aguardar(seguinte.limparOrfaos(vazio.path()));
}

// Three ways for a start not to finish: a port in use, no model, and a stop that arrives halfway.
TEST_F(ControladorServidorLocalComMotor, AFailedStartEndsInOneTextAndNoServer) {
    // Stays in scope for the whole test, so the port is really taken when the server tries to
    // listen.
    QTcpServer ocupada;
    ASSERT_TRUE(ocupada.listen(QHostAddress::LocalHost, 0));
    ligar(ocupada.serverPort());
    EXPECT_FALSE(controlador().ligado());
    EXPECT_FALSE(controlador().ocupado());
    EXPECT_EQ(controlador().servidor(), nullptr);
    EXPECT_EQ(controlador().erro(),
              u"Não foi possível ligar o servidor local. Confira o motor, os modelos e a porta."_s);
    // No model at all.
    for (const ModeloNoPc& m : ia->modelosNoPc)
        QFile::remove(m.caminho);
    ligar();
    EXPECT_FALSE(controlador().ligado());
    EXPECT_FALSE(controlador().erro().isEmpty());
    // A stop during a start wins.
    arquivo(u"Gama-Q4_K_M.gguf"_s);
    // Not awaited on purpose: the coroutine runs to its first suspension and returns, leaving the
    // start in progress.
    auto inicio = controlador().ligar(ConfigServidorApi::criar({}, 0, false));
    EXPECT_TRUE(controlador().ocupado());
    apoio::aguardar(controlador().desligar());
    // The interrupted start must also be awaited, so that it has ended before the final state is
    // checked and could not turn the server on late.
    apoio::aguardar(std::move(inicio));
    EXPECT_FALSE(controlador().ligado());
    EXPECT_FALSE(controlador().ocupado());
}

namespace {

// Gathers text from labels, line edits and buttons, tooltips included. Hidden widgets count too,
// so a search for the key is stricter than what a user could see.
QStringList textosVisiveis(QWidget* raiz) {
    QStringList r;
    for (QLabel* l : raiz->findChildren<QLabel*>())
        r << l->text();
    for (QLineEdit* e : raiz->findChildren<QLineEdit*>())
        r << e->text();
    for (QAbstractButton* b : raiz->findChildren<QAbstractButton*>())
        r << b->text() << b->toolTip();
    return r;
}

// The panel refuses port 0, so its test needs a concrete number. The system picks one, which must
// be read before close() because a closed server reports 0.
quint16 portaLivre() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

} // namespace

TEST(ServidorLocalPainelCampos, PortAndAddressesAreCheckedBeforeAnyStart) {
    EXPECT_TRUE(ServidorLocalPainel::configDosCampos(u"1024"_s, {}, false));
    // A public address passes here because the addresses are ignored while LAN access is off.
    EXPECT_TRUE(ServidorLocalPainel::configDosCampos(u"65535"_s, u"8.8.8.8"_s, false));
    for (const QString& porta : {u"1023"_s, u"65536"_s, u"abc"_s, u""_s, u"0"_s})
        EXPECT_FALSE(ServidorLocalPainel::configDosCampos(porta, {}, false)) << porta.toStdString();
    // With LAN access on, the list needs at least one private IPv4 address. Empty, public and
    // loopback entries fail, and one host name spoils a list whose other entry is good.
    for (const QString& ips : {u""_s, u"8.8.8.8"_s, u"127.0.0.1"_s, u"192.168.1.20, exemplo.com"_s})
        EXPECT_FALSE(ServidorLocalPainel::configDosCampos(u"8080"_s, ips, true)) << ips.toStdString();
    // Spaces are trimmed and the empty piece after the last comma is dropped, leaving two
    // addresses. Line breaks separate just as well, as the next case shows.
    const auto virgulas =
        ServidorLocalPainel::configDosCampos(u"8080"_s, u" 192.168.1.20 ,  192.168.1.21,"_s, true);
    ASSERT_TRUE(virgulas);
    EXPECT_EQ(virgulas->ipsPermitidos, (QSet<QString>{u"192.168.1.20"_s, u"192.168.1.21"_s}));
    const auto linhas = ServidorLocalPainel::configDosCampos(u"8080"_s, u"192.168.1.20\n10.0.0.3\n"_s, true);
    ASSERT_TRUE(linhas);
    EXPECT_EQ(linhas->ipsPermitidos.size(), 2);

    EXPECT_EQ(ServidorLocalPainel::linhaDoRegistro({u"/v1/models"_s, 200, 12, std::nullopt, std::nullopt}),
              u"200  /v1/models  12 ms"_s);
    // The token count is added when there is one; the speed, 9.5 here, is not part of the line.
    EXPECT_EQ(ServidorLocalPainel::linhaDoRegistro({u"/v1/chat/completions"_s, 200, 340, 17, 9.5}),
              u"200  /v1/chat/completions  340 ms · 17 tokens"_s);

    const auto exemplos = ServidorLocalPainel::exemplos(u"http://127.0.0.1:1234/v1"_s, u"qwen-abc"_s);
    ASSERT_EQ(exemplos.size(), 5);
    QStringList titulos;
    for (const auto& [titulo, texto] : exemplos)
        titulos << titulo;
    EXPECT_EQ(titulos, (QStringList{u"curl · Bash"_s, u"Python · openai"_s, u"Node · openai"_s,
                                    u"VS Code / Continue"_s, u"Cursor"_s}));
    // The space after the closing quote is part of the expected text.
    EXPECT_TRUE(exemplos[0].second.endsWith(u"\"stream\":true}' "_s));
    // The samples name an environment variable for the key, so they can be shown on screen without
    // revealing it.
    EXPECT_TRUE(exemplos[0].second.startsWith(
        u"curl http://127.0.0.1:1234/v1/models -H \"Authorization: Bearer $LUMORA_LOCAL_KEY\"\n"_s));
    EXPECT_EQ(exemplos[1].second.count(u'\n'), 3);
    EXPECT_EQ(exemplos[2].second.count(u'\n'), 2);
    const QStringList continuar = exemplos[3].second.split(u'\n');
    // The lines are checked by position because this sample is YAML, where order and indentation
    // carry meaning.
    ASSERT_EQ(continuar.size(), 10);
    EXPECT_EQ(continuar[4], u"  - name: Lumora Local"_s);
    EXPECT_EQ(continuar[6], u"    model: qwen-abc"_s);
    EXPECT_EQ(continuar[7], u"    apiBase: http://127.0.0.1:1234/v1"_s);
    EXPECT_EQ(continuar[9], u"    apiKey: ${{ secrets.LUMORA_LOCAL_KEY }}"_s);
}

// Drives the panel as a user would, by its named widgets and mouse clicks. The panel is local to
// the test, so it is gone before TearDown shuts down the service it refers to.
TEST_F(ControladorServidorLocalComMotor, ThePanelSwitchesTheServerAndNeverShowsTheKey) {
    auto painel = std::make_unique<ServidorLocalPainel>(controlador(), *ia);
    painel->resize(900, 1400);
    painel->show();
    auto* interruptor = painel->findChild<QAbstractButton*>(u"servidor-ligado"_s);
    auto* porta = painel->findChild<QLineEdit*>(u"servidor-porta"_s);
    auto* rede = painel->findChild<QAbstractButton*>(u"servidor-rede-local"_s);
    auto* ips = painel->findChild<QLineEdit*>(u"servidor-ips"_s);
    ASSERT_TRUE(interruptor && porta && rede && ips);
    ASSERT_NE(painel->findChild<QWidget*>(u"ia-local-conteudo-servidor"_s), nullptr);
    EXPECT_EQ(porta->text(), u"1234"_s);
    EXPECT_FALSE(ips->isVisible());

    // Refused input never reaches the controller.
    const quint64 antes = controlador().geracao();
    const struct {
        QString porta;
        bool rede;
        QString ips;
    } ruins[] = {{u"1023"_s, false, {}}, {u"65536"_s, false, {}},         {u"x"_s, false, {}},
                 {u"8080"_s, true, {}},  {u"8080"_s, true, u"8.8.8.8"_s}, {u"8080"_s, true, u"127.0.0.1"_s}};
    for (const auto& r : ruins) {
        porta->setText(r.porta);
        rede->setChecked(r.rede);
        ips->setText(r.ips);
        QTest::mouseClick(interruptor, Qt::LeftButton);
        EXPECT_EQ(painel->erroDoPainel(),
                  u"Use porta de 1024 a 65535 e IPs IPv4 privados separados por vírgula."_s)
            << r.porta.toStdString() << " " << r.ips.toStdString();
        // The click would normally leave the switch on, so a refusal has to put it back.
        EXPECT_FALSE(interruptor->isChecked());
        EXPECT_EQ(controlador().geracao(), antes);
    }
    EXPECT_TRUE(painel->findChild<QLabel*>(u"servidor-erro"_s)->isVisible());
    // The last bad row left LAN access on with a loopback address, which would make the next start
    // fail too.
    rede->setChecked(false);

    // An accepted start clears the error; while running the port and the LAN switch are locked.
    porta->setText(QString::number(portaLivre()));
    // The click returns while the start is still suspended, which gives the checks below a moment
    // to see the locked state.
    QTest::mouseClick(interruptor, Qt::LeftButton);
    EXPECT_EQ(painel->erroDoPainel(), u""_s);
    // While it starts, everything is locked and the progress shows.
    ASSERT_TRUE(controlador().ocupado());
    EXPECT_TRUE(painel->findChild<QProgressBar*>()->isVisible());
    EXPECT_FALSE(interruptor->isEnabled());
    EXPECT_FALSE(porta->isEnabled());
    EXPECT_FALSE(rede->isEnabled());
    EXPECT_FALSE(ips->isEnabled());
    ASSERT_TRUE(apoio::girarAte([&] { return controlador().ligado() && !controlador().ocupado(); }));
    EXPECT_FALSE(painel->findChild<QProgressBar*>()->isVisible());
    EXPECT_TRUE(interruptor->isEnabled());
    // Lets pending events reach the panel before its widgets are read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(interruptor->isChecked());
    EXPECT_FALSE(porta->isEnabled());
    EXPECT_FALSE(rede->isEnabled());
    EXPECT_EQ(painel->findChild<QLabel*>(u"servidor-base"_s)->text(), controlador().baseUrl());
    for (const QString& id : ids())
        EXPECT_NE(painel->findChild<QWidget*>(u"servidor-perfil-"_s + id), nullptr) << id.toStdString();

    // Requests: the newest 15, newest first, with tokens where the engine gave them.
    const QString a = ids()[0];
    // Sixteen list requests and one chat make 17 records, two more than the panel shows. The 15
    // lines should then be the chat followed by 14 list requests.
    for (int i = 0; i < 16; ++i)
        pedir(u"/models"_s);
    pedir(u"/chat/completions"_s, conversa(a));
    ASSERT_TRUE(apoio::girarAte([&] { return controlador().servidor()->registros().size() == 17; }));
    QCoreApplication::processEvents();
    QStringList linhas;
    // Row labels without text are not requests and are left out of the count.
    for (QLabel* l : painel->findChildren<QLabel*>(u"servidor-registro"_s))
        if (!l->text().isEmpty()) linhas << l->text();
    ASSERT_EQ(linhas.size(), 15);
    EXPECT_TRUE(linhas[0].startsWith(u"200  /v1/chat/completions  "_s)) << linhas[0].toStdString();
    EXPECT_TRUE(linhas[0].endsWith(u" ms · 2 tokens"_s)) << linhas[0].toStdString();
    EXPECT_TRUE(QRegularExpression(u"^200  /v1/models  \\d+ ms$"_s).match(linhas[1]).hasMatch());

    // The key is copied on the button, never displayed.
    const QString chave = controlador().servidor()->chave();
    for (const QString& texto : textosVisiveis(painel.get()))
        EXPECT_FALSE(texto.contains(chave)) << texto.toStdString();
    // Cleared first so that the comparison proves the button did the copying, and again afterwards
    // so that the key does not stay on the clipboard.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(painel->findChild<QAbstractButton*>(u"servidor-copiar-chave"_s), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), chave);
    QGuiApplication::clipboard()->clear();

    // Saves a picture in each theme. A new panel is made after each change, which also checks a
    // panel that opens when the server is already running.
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        auto visto = std::make_unique<ServidorLocalPainel>(controlador(), *ia);
        visto->resize(900, 1500);
        visto->show();
        for (QToolButton* b : visto->findChildren<QToolButton*>())
            if (b->text() == u"curl · Bash"_s) b->setChecked(true);
        QCoreApplication::processEvents();
        // A panel opened on a running server shows its port.
        EXPECT_EQ(visto->findChild<QLineEdit*>(u"servidor-porta"_s)->text(),
                  QString::number(QUrl(controlador().baseUrl()).port()));
        apoio::salvarCaptura(visto.get(), escuro ? u"servidor_local_escuro"_s : u"servidor_local_claro"_s);
    }
    // The theme is global, so it is put back for the tests that follow.
    tema::aplicar(tema::Modo::claro, 1.0);

    // Switching off stops the server; the panel's fields are editable again.
    QTest::mouseClick(interruptor, Qt::LeftButton);
    // The click just begins the stop; the fields unlock after the server is off and the controller
    // is idle.
    ASSERT_TRUE(apoio::girarAte([&] { return !controlador().ligado() && !controlador().ocupado(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(porta->isEnabled());
    EXPECT_FALSE(interruptor->isChecked());
}
