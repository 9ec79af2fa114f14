// The local AI engine against the real inference engine (llama.cpp, tests/apoio/motor_llama)
// and tiny models it loads: our GGUF reader and the fit against what llama.cpp reads and
// reserves, the engine process as a person's engine runs (its health, output, exit codes and
// an engine left behind), and local AI switched on with it, streaming through the local
// OpenAI-compatible server to the official client and switched off.

#include "apoio/fontes.h"
#include "apoio/modelo_llama_minusculo.h"
#include "apoio/motor_llama.h"
#include "apoio/tarefa.h"
#include "core/nucleo/processo.h"
#include "ia_local/cabimento.h"
#include "ia_local/ia_local.h"
#include "ia_local/leitor_gguf.h"
#include "ia_local/modelos_no_pc.h"
#include "ia_local/motor_local.h"
#include "ia_local/servidor_local/controlador_servidor_local.h"
#include "ia_local/servidor_local/modelos_api_local.h"
#include "ia_local/servidor_local/servidor_api_local.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr double kMiB = 1'048'576.0;
// llama.cpp prints sizes in MiB with two decimals.
constexpr double kArredondamentoDoLlama = 0.005 * kMiB;

bool processoVivo(qint64 pid) {
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// The engine's output lines that report a buffer, by buffer key.
QHash<QString, qint64> buffersDasLinhas(const QStringList& linhas) {
    QHash<QString, qint64> r;
    for (const QString& l : linhas)
        if (const auto b = MotorLocal::bufferDaLinha(l)) r.insert(b->chave, b->bytes);
    return r;
}

class MotorLlamaDeVerdade : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString f = apoio::MotorLlama::falta(); !f.isEmpty()) GTEST_FAIL() << f.toStdString();
        if (const auto p = apoio::MotorLlama::motivoParaPular()) GTEST_SKIP() << p->toStdString();
    }
    void TearDown() override { qunsetenv("LUMORA_LLAMA_SERVER"); }

    QString caminho(const QString& nome) const { return _raiz.filePath(nome); }
    apoio::ModeloLlamaEscrito modelo(const QString& nome, const apoio::FormaDoModeloLlama& forma = {}) {
        QDir().mkpath(QFileInfo(caminho(nome)).absolutePath());
        return apoio::escreverModeloLlama(caminho(nome), forma);
    }
    std::unique_ptr<MotorLocal> motor(const QString& pasta = u"motor"_s) {
        auto m = std::make_unique<MotorLocal>(apoio::MotorLlama::executavel(), caminho(pasta));
        m->intervaloDaSondagem = 20ms;
        m->gracaAoParar = 5s;
        return m;
    }
    static PedidoPtr pedido(const QString& modelo, qint64 contexto = 2048) {
        auto p = std::make_shared<PedidoDoMotor>();
        p->caminhoDoModelo = modelo;
        p->apelido = u"minusculo"_s;
        p->contexto = contexto;
        // One thread: a tiny model gains nothing from more, and a busy machine loses much.
        p->threads = 1;
        return p;
    }

    QTemporaryDir _raiz;
};

} // namespace

// Our reader and llama.cpp read the same figures from the same file, for several shapes.
TEST_F(MotorLlamaDeVerdade, TheReaderReadsWhatLlamaCppReads) {
    struct Caso {
        const char* nome;
        apoio::FormaDoModeloLlama forma;
        qint64 contexto;
    };
    const Caso casos[] = {
        {"grouped-query attention", {}, 4096},
        {"one head of keys and values", {.camadas = 3, .cabecas = 8, .cabecasKv = 1, .contexto = 2048}, 2048},
        {"as many key heads as query heads", {.camadas = 2, .cabecasKv = 4, .contexto = 8192}, 1024},
        {"wider and deeper",
         {.camadas = 6, .embedding = 96, .cabecas = 6, .cabecasKv = 3, .feedForward = 256},
         3072},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const apoio::ModeloLlamaEscrito escrito = modelo(QString::fromLatin1(c.nome) + u".gguf"_s, c.forma);
        const apoio::LeituraDoLlama llama = apoio::MotorLlama::ler(escrito.caminho, c.contexto);
        ASSERT_TRUE(llama.figuras) << llama.linhas.toStdString();
        const apoio::FigurasDoLlama& f = *llama.figuras;
        const std::optional<CabecalhoGguf> nosso = LeitorGguf::lerAgora(escrito.caminho);
        ASSERT_TRUE(nosso);
        EXPECT_EQ(f.arquitetura, u"llama"_s);
        EXPECT_EQ(nosso->camadas, f.camadas);
        EXPECT_EQ(nosso->contextoMaximo, f.contextoDeTreino);
        ASSERT_TRUE(nosso->kvBytesPorToken);
        EXPECT_EQ(f.celulas, c.contexto);
        EXPECT_NEAR(double(*nosso->kvBytesPorToken * f.celulas), f.kvMiB* kMiB, kArredondamentoDoLlama);
        // The file the fit counts holds every tensor llama.cpp maps, and little else.
        EXPECT_EQ(escrito.bytesDosTensores, f.bytesDosTensores);
        const QList<ModeloNoPc> achados = modelos_no_pc::varrerGguf(_raiz.path(), OrigemDoModelo::lumora);
        const auto achado = std::find_if(achados.begin(), achados.end(),
                                         [&](const ModeloNoPc& m) { return m.caminho == escrito.caminho; });
        ASSERT_NE(achado, achados.end());
        EXPECT_GT(achado->tamanho, f.bytesDosTensores);
        EXPECT_LT(achado->tamanho - f.bytesDosTensores, 64 * 1024);
    }
    // The default model is tiny.
    EXPECT_LT(modelo(u"padrao.gguf"_s).bytesDoArquivo, qint64(2 * kMiB));
}

// The load check means something: llama.cpp refuses a model cut short or of an unknown
// architecture, in its own words, and the engine explains such a model to the person.
TEST_F(MotorLlamaDeVerdade, LlamaCppRefusesWhatItCannotLoad) {
    const apoio::ModeloLlamaEscrito inteiro = modelo(u"inteiro.gguf"_s);
    QFile f(inteiro.caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    struct Caso {
        const char* nome;
        QByteArray bytes;
        const char* linha;
    };
    QByteArray outraArquitetura = bytes;
    const qsizetype i = outraArquitetura.indexOf("llama");
    ASSERT_GT(i, 0);
    outraArquitetura.replace(i, 5, "lhama");
    const Caso casos[] = {
        {"cut in the tensors", bytes.left(bytes.size() / 2), "data is not within the file bounds"},
        {"unknown architecture", outraArquitetura, "unknown model architecture"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString estragado = caminho(QString::fromLatin1(c.nome) + u".gguf"_s);
        QFile e(estragado);
        ASSERT_TRUE(e.open(QIODevice::WriteOnly));
        e.write(c.bytes);
        e.close();
        const apoio::LeituraDoLlama llama = apoio::MotorLlama::ler(estragado, 2048);
        EXPECT_FALSE(llama.figuras);
        EXPECT_EQ(llama.codigo, 1);
        EXPECT_TRUE(llama.linhas.contains(QString::fromLatin1(c.linha))) << llama.linhas.toStdString();

        std::unique_ptr<MotorLocal> m = motor(QString::fromLatin1(c.nome));
        EXPECT_THROW(apoio::aguardar(m->ligar(pedido(estragado))), std::runtime_error);
        EXPECT_EQ(m->estado(), EstadoDoMotor::erro);
        EXPECT_EQ(m->erro(),
                  u"O motor não conseguiu abrir este modelo (arquivo incompatível ou corrompido)."_s);
        QFile log(*m->arquivoDeLog());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(log.readAll().contains("=== saiu com 1\n"));
    }
}

// The fit of the tiny model against what the running engine reserved: the KV cache it counts
// is the one llama.cpp allocates, and it never promises less memory than the engine takes.
// The engine's speed line after an answer gives the generation speed.
TEST_F(MotorLlamaDeVerdade, TheFitCountsWhatTheEngineReserves) {
    const apoio::ModeloLlamaEscrito escrito = modelo(u"modelos/minusculo-F32.gguf"_s);
    const std::optional<CabecalhoGguf> cabecalho = LeitorGguf::lerAgora(escrito.caminho);
    ASSERT_TRUE(cabecalho);
    EspecificacaoDoModelo ficha;
    ficha.tamanho = QFileInfo(escrito.caminho).size();
    ficha.arquivo = QFileInfo(escrito.caminho).fileName();
    ficha.camadas = cabecalho->camadas;
    ficha.kvBytesPorToken = cabecalho->kvBytesPorToken;
    ficha.contextoMaximo = cabecalho->contextoMaximo;
    PerfilDoComputador perfil;
    perfil.sistema = u"linux"_s;
    perfil.ramTotal = 16LL << 30;
    perfil.ramLivre = 8LL << 30;
    perfil.avx2 = true;
    const qint64 contexto = 2048;
    const Veredito v = cabimento::avaliarCabimento(ficha, perfil, contexto);
    EXPECT_EQ(v.selo, Selo::liso);
    EXPECT_EQ(v.camadasNaGpu, 0);

    std::unique_ptr<MotorLocal> m = motor();
    PedidoPtr p = pedido(escrito.caminho, contexto);
    auto comCamadas = std::make_shared<PedidoDoMotor>(*p);
    comCamadas->camadasNaGpu = v.camadasNaGpu;
    apoio::aguardar(m->ligar(comCamadas));
    ASSERT_EQ(m->estado(), EstadoDoMotor::ligado) << m->erro().toStdString();
    const QHash<QString, qint64> buffers = buffersDasLinhas(m->ultimasLinhasDoLog());
    ASSERT_TRUE(buffers.contains(u"CPU/KV"_s)) << m->ultimasLinhasDoLog().join(u'\n').toStdString();
    EXPECT_NEAR(double(buffers.value(u"CPU/KV"_s)), double(v.kvBytes), kArredondamentoDoLlama);
    ASSERT_TRUE(m->memoriaRamAlocada());
    EXPECT_EQ(m->memoriaGpuAlocada(), 0);
    const apoio::LeituraDoLlama llama = apoio::MotorLlama::ler(escrito.caminho, contexto);
    ASSERT_TRUE(llama.figuras) << llama.linhas.toStdString();
    EXPECT_GE(v.memoriaNecessaria, *m->memoriaRamAlocada() + llama.figuras->bytesDosTensores);

    // One answer, asked of the engine as the chat asks it, with the key it was started with.
    EXPECT_FALSE(m->tokensPorSegundo());
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest req(QUrl(m->baseUrl() + u"/chat/completions"_s));
    req.setRawHeader("Authorization", "Bearer " + m->chave().toLatin1());
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* r =
        nam.post(req, R"({"model":"minusculo","messages":[{"role":"user","content":"Oi"}],"max_tokens":16})");
    ASSERT_TRUE(apoio::girarAte([&] { return r->isFinished(); }));
    r->deleteLater();
    EXPECT_EQ(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const QJsonObject resposta = QJsonDocument::fromJson(r->readAll()).object();
    EXPECT_EQ(resposta.value(u"usage"_s).toObject().value(u"completion_tokens"_s).toInt(), 16);
    ASSERT_TRUE(apoio::girarAte([&] { return m->tokensPorSegundo().has_value(); }));
    EXPECT_GT(*m->tokensPorSegundo(), 0);
    // Without the key the engine answers nothing.
    QNetworkRequest semChave(QUrl(m->baseUrl() + u"/models"_s));
    QNetworkReply* recusa = nam.get(semChave);
    ASSERT_TRUE(apoio::girarAte([&] { return recusa->isFinished(); }));
    recusa->deleteLater();
    EXPECT_EQ(recusa->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
    apoio::aguardar(m->desligar());
}

// The engine exits at once when its port was taken between the probe and its start: the
// start tries one more port and the engine comes up there.
TEST_F(MotorLlamaDeVerdade, AnEngineWhosePortWasTakenGetsAnother) {
    const apoio::ModeloLlamaEscrito escrito = modelo(u"minusculo.gguf"_s);
    QTcpServer ocupada;
    ASSERT_TRUE(ocupada.listen(QHostAddress::LocalHost, 0));
    std::unique_ptr<MotorLocal> m = motor();
    int vezes = 0;
    m->acharPortaLivre = [&](bool preferida) -> std::optional<int> {
        if (vezes++ == 0) return ocupada.serverPort();
        return MotorLocal::acharPortaLivreDeVerdade(preferida);
    };
    apoio::aguardar(m->ligar(pedido(escrito.caminho)));
    EXPECT_EQ(m->estado(), EstadoDoMotor::ligado) << m->erro().toStdString();
    EXPECT_EQ(vezes, 2);
    EXPECT_NE(m->porta(), std::optional<int>(ocupada.serverPort()));
    QFile log(*m->arquivoDeLog());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray texto = log.readAll();
    EXPECT_TRUE(texto.contains("couldn't bind HTTP server socket")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("=== porta ocupada, tentando outra\n"));
    apoio::aguardar(m->desligar());
}

// An engine a crashed run left behind is found by its work folder's files and killed: the
// real engine's process keeps the command name the identity check reads.
TEST_F(MotorLlamaDeVerdade, AnEngineLeftBehindIsKilledByTheNextRun) {
    const apoio::ModeloLlamaEscrito escrito = modelo(u"minusculo.gguf"_s);
    std::unique_ptr<MotorLocal> anterior = motor(u"ia"_s);
    apoio::aguardar(anterior->ligar(pedido(escrito.caminho)));
    ASSERT_EQ(anterior->estado(), EstadoDoMotor::ligado) << anterior->erro().toStdString();
    const qint64 pid = anterior->pidDoProcesso();
    ASSERT_TRUE(processoVivo(pid));
    QFile identidade(caminho(u"ia/motor.identidade.json"_s));
    ASSERT_TRUE(identidade.open(QIODevice::ReadOnly));
    const QJsonObject salva = QJsonDocument::fromJson(identidade.readAll()).object();
    EXPECT_EQ(salva.value(u"pid"_s).toInteger(), pid);
    EXPECT_EQ(salva.value(u"comando"_s).toString(), u"llama-server"_s);

    std::unique_ptr<MotorLocal> seguinte = motor(u"ia"_s);
    apoio::aguardar(seguinte->matarOrfao());
    ASSERT_TRUE(apoio::girarAte([&] { return anterior->estado() == EstadoDoMotor::erro; }));
    EXPECT_FALSE(processoVivo(pid));
    EXPECT_FALSE(QFileInfo::exists(caminho(u"ia/motor.pid"_s)));
    apoio::aguardar(anterior->desligar());
}

namespace {

// The central state as the local AI service sees it.
struct EstadoDoMotorLlama {
    QList<ProviderProfile> perfis;
    QHash<QString, QString> chaves;
};

class AnfitriaoDoMotorLlama final : public AnfitriaoDaIaLocal {
public:
    explicit AnfitriaoDoMotorLlama(EstadoDoMotorLlama& e) : _e(e) {}
    QList<ProviderProfile> perfis() const override { return _e.perfis; }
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
    std::optional<QString> contaAtual() const override { return u"conta-1"_s; }

private:
    EstadoDoMotorLlama& _e;
};

} // namespace

// Local AI switched on with the tiny model: the engine runs it and the chat's provider points
// at it; the official OpenAI client reads the models, a whole and a streamed answer of the
// same seed (the same nonsense, piece by piece) and stops a long stream after three pieces,
// which stops the engine's generation; switched off, the engine, the provider and the local
// server are gone.
TEST_F(MotorLlamaDeVerdade, LocalAiOnStreamsToTheOfficialClientAndOff) {
    const QString fontes = apoio::pastaDasFontes();
    const QString modulos = QDir::cleanPath(fontes + u"/../js/node_modules"_s);
    const QString script = QDir::cleanPath(fontes + u"/../tests/apoio/cliente_openai/cliente.mjs"_s);
    ASSERT_TRUE(QFileInfo::exists(modulos + u"/openai/package.json"_s))
        << "the openai package (scripts/deps)";
    const apoio::ModeloLlamaEscrito escrito = modelo(u"modelos/Minusculo-F32.gguf"_s);
    qputenv("LUMORA_LLAMA_SERVER", QFile::encodeName(apoio::MotorLlama::executavel()));
    EstadoDoMotorLlama estado;
    auto ia = std::make_unique<IaLocal>(std::make_unique<AnfitriaoDoMotorLlama>(estado),
                                        caminho(u"suporte/ia_local"_s));
    PastasConhecidas pastas;
    pastas.home = caminho(u"casa"_s);
    ia->pastasConhecidas = pastas;
    ia->config.pastaDeModelos = caminho(u"modelos"_s);
    ia->motor.intervaloDaSondagem = 20ms;
    // No probe program answers: the analysis reads the machine from the files below.
    ia->executarDaAnalise = [](QString, QStringList) -> QCoro::Task<std::optional<QString>> {
        co_return std::nullopt;
    };
    ia->lerDaAnalise = [](QString c) -> std::optional<QString> {
        if (c == u"/proc/meminfo"_s) return u"MemTotal: 16777216 kB\nMemAvailable: 8388608 kB\n"_s;
        // One core: the engine gets one thread.
        if (c == u"/proc/cpuinfo"_s) return u"processor : 0\ncpu cores : 1\nflags : fpu sse2 avx2\n"_s;
        return std::nullopt;
    };
    // Whatever fails on the way, the service stops its engine before it goes.
    const auto encerrar = qScopeGuard([&] { apoio::aguardar(ia->encerrar()); });
    apoio::aguardar(ia->iniciar());
    ia->config.modeloAtivo = escrito.caminho;
    apoio::aguardar(ia->ativar());
    ASSERT_EQ(ia->motor.estado(), EstadoDoMotor::ligado) << ia->motor.erro().toStdString();
    const qint64 pid = ia->motor.pidDoProcesso();
    const auto local = std::find_if(estado.perfis.begin(), estado.perfis.end(),
                                    [](const ProviderProfile& p) { return p.id == u"lumora-local"_s; });
    ASSERT_NE(local, estado.perfis.end());
    EXPECT_EQ(local->baseUrl, ia->motor.baseUrl());
    EXPECT_EQ(estado.chaves.value(u"lumora-local"_s), ia->motor.chave());

    ControladorServidorLocal& controlador = ia->servidorLocal();
    apoio::aguardar(controlador.ligar(ConfigServidorApi::criar({}, 0, false)));
    ASSERT_TRUE(controlador.ligado()) << controlador.erro().toStdString();
    // The model is offered for generation and for embeddings.
    QJsonArray ids;
    QString geracao;
    for (const ModeloApiLocal& m : controlador.servidor()->modelos()->modelos()) {
        ids.append(m.id);
        if (!m.embedding) geracao = m.id;
    }
    ASSERT_FALSE(geracao.isEmpty());
    nucleo::Pedido cliente;
    cliente.programa = QStandardPaths::findExecutable(u"node"_s);
    cliente.argumentos = {script, modulos, u"motor"_s};
    cliente.ambiente.insert(u"LUMORA_BASE"_s, controlador.baseUrl());
    cliente.ambiente.insert(u"LUMORA_LOCAL_KEY"_s, controlador.servidor()->chave());
    cliente.ambiente.insert(u"LUMORA_MODELO"_s, geracao);
    const nucleo::Resultado r = apoio::aguardar(nucleo::executar(cliente, nucleo::Limites{1 << 20, 120'000}));
    ASSERT_TRUE(r.completo()) << r.erroDeInicio.toStdString();
    ASSERT_EQ(r.codigo, 0) << r.erro.toStdString();
    const QJsonObject visto = QJsonDocument::fromJson(r.saida).object();
    EXPECT_EQ(visto.value(u"modelos"_s).toArray(), ids);
    const QString inteira = visto.value(u"inteira"_s).toString();
    EXPECT_FALSE(inteira.isEmpty());
    EXPECT_EQ(visto.value(u"fimDaInteira"_s).toString(), u"length"_s);
    EXPECT_EQ(visto.value(u"tokensDaInteira"_s).toInt(), 24);
    QString juntos;
    const QJsonArray pedacos = visto.value(u"pedacos"_s).toArray();
    for (const QJsonValue& p : pedacos)
        juntos += p.toString();
    EXPECT_GT(pedacos.size(), 1);
    EXPECT_EQ(juntos, inteira);
    EXPECT_EQ(visto.value(u"fimDoFluxo"_s).toString(), u"length"_s);
    EXPECT_EQ(visto.value(u"tokensDoFluxo"_s).toInt(), 24);
    EXPECT_EQ(visto.value(u"antesDeParar"_s).toInt(), 3);
    // The client's stop reached the engine, which stopped generating long before its 3000
    // tokens (the engine's own slot says so; its lines stay out of the log while the local
    // server borrows it).
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    QJsonObject slot;
    ASSERT_TRUE(apoio::girarAte([&] {
        QNetworkRequest req(QUrl(u"http://127.0.0.1:%1/slots"_s.arg(*ia->motor.porta())));
        req.setRawHeader("Authorization", "Bearer " + ia->motor.chave().toLatin1());
        QNetworkReply* r = nam.get(req);
        while (!r->isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        r->deleteLater();
        slot = QJsonDocument::fromJson(r->readAll()).array().at(0).toObject();
        return slot.value(u"id_task"_s).toInt() == 2 && !slot.value(u"is_processing"_s).toBool(true);
    })) << QJsonDocument(slot).toJson().toStdString();
    const int gerados = slot.value(u"next_token"_s).toArray().at(0).toObject().value(u"n_decoded"_s).toInt();
    EXPECT_GE(gerados, 3);
    EXPECT_LT(gerados, 3000);
    // The relay's log: three answers, the whole one with its tokens.
    const QList<RegistroApiLocal> registros = controlador.servidor()->registros();
    ASSERT_GE(registros.size(), 3);
    EXPECT_TRUE(std::any_of(registros.begin(), registros.end(), [](const RegistroApiLocal& x) {
        return x.status == 200 && x.tokens == std::optional<qint64>(24);
    }));

    apoio::aguardar(ia->desativar());
    EXPECT_EQ(ia->motor.estado(), EstadoDoMotor::desligado);
    EXPECT_FALSE(ia->servidorLocal().ligado());
    EXPECT_FALSE(std::any_of(estado.perfis.begin(), estado.perfis.end(),
                             [](const ProviderProfile& p) { return p.id == u"lumora-local"_s; }));
    EXPECT_FALSE(estado.chaves.contains(u"lumora-local"_s));
    EXPECT_FALSE(processoVivo(pid));
}
