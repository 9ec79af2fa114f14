#include "core/ferramentas/ditado.h"

#include "apoio/servidor_simulado.h"
#include "core/app_state/estado_apoio.h"
#include "plataforma/gravador_de_audio.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

TEST(EnderecosDoDitado, HealthOnTheHostAndTranscriptionUnderTheBasePath) {
    const struct {
        const char* base;
        const char* saude;
        const char* transcricao;
    } casos[] = {
        {"http://h/v1/", "http://h/health", "http://h/v1/audio/transcriptions"},
        {" https://h:8443/api// ", "https://h:8443/health", "https://h:8443/api/audio/transcriptions"},
        {"http://127.0.0.1:9", "http://127.0.0.1:9/health", "http://127.0.0.1:9/audio/transcriptions"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(ditado::enderecoDaSaude(QString::fromUtf8(c.base)).toString(), QString::fromUtf8(c.saude))
            << c.base;
        EXPECT_EQ(ditado::enderecoDaTranscricao(QString::fromUtf8(c.base)).toString(),
                  QString::fromUtf8(c.transcricao))
            << c.base;
    }
}

TEST(LimiteDaTranscricao, ThirtySecondsAMebibytePlusNinetyHeldTo90Through360) {
    constexpr qint64 mib = 1024 * 1024;
    const struct {
        qint64 bytes;
        qint64 ms;
    } casos[] = {
        {0, 90'000}, {mib / 10, 93'000}, {3 * mib, 180'000}, {9 * mib, 360'000}, {10 * mib, 360'000}};
    for (const auto& c : casos)
        EXPECT_EQ(ditado::limiteDaTranscricaoMs(c.bytes), c.ms) << c.bytes;
    EXPECT_EQ(ditado::caminhoDaGravacao(1234), QDir(QDir::tempPath()).filePath(u"ditado-1234.m4a"_s));
}

// Stands in for the microphone: a start "records" the given bytes into the file it is given.
class GravadorFalso : public GravadorDeAudio {
public:
    QByteArray audio = QByteArray(4'096, 'a');
    std::optional<QString> erroAoComecar;
    bool falharAoParar = false;
    QString caminho;

    std::optional<QString> comecar(const QString& c) override {
        caminho = c;
        if (erroAoComecar) return erroAoComecar;
        QFile f(c);
        if (f.open(QIODevice::WriteOnly)) f.write(audio);
        return std::nullopt;
    }
    QCoro::Task<QString> parar() override {
        if (falharAoParar) throw std::runtime_error("o gravador parou de responder");
        // A copy: the promise moves from what co_return is handed.
        const QString arquivo = caminho;
        co_return arquivo;
    }
};

// Dictation over the stand-in recorder, transcribed by the account server's stand-in.
class DitadoComGravador : public EstadoComConta {
public:
    void SetUp() override {
        EstadoComConta::SetUp();
        mudarPerfil(0, [&](ProviderProfile& alvo) { alvo.baseUrl = servidor.url() + u"/v1/"_s; });
        gravador = std::make_shared<GravadorFalso>();
        ditadoDoCaso.definirServico(ditado::servicoDoGravador(gravador));
    }
    // Records and stops; answers what reached the composer (none when nothing did).
    std::optional<QString> ditar() {
        std::optional<QString> recebido;
        Ditado& d = ditadoDoCaso;
        d.comecar(&dono, [&](const QString& t) { recebido = t; });
        if (!d.gravando()) return recebido;
        aguardar(d.parar());
        return recebido;
    }

    QObject dono;
    std::shared_ptr<GravadorFalso> gravador;
    // Each case's own dictation.
    Ditado ditadoDoCaso;
};

TEST_F(DitadoComGravador, ARecordingIsSentAsAFileAndItsTextReachesTheComposer) {
    servidor.roteirizar("POST", u"/v1/audio/transcriptions"_s,
                        apoio::Roteiro::json(200, R"({"text":"  olá, mundo \n"})"));
    EXPECT_EQ(ditar(), u"olá, mundo"_s);
    EXPECT_FALSE(ditadoDoCaso.transcrevendo());
    EXPECT_TRUE(ditadoDoCaso.tomarErro().isEmpty());

    ASSERT_EQ(servidor.pedidos().size(), 1);
    const apoio::PedidoGravado& p = servidor.pedidos().first();
    EXPECT_EQ(p.cabecalho("authorization"), "Bearer chave-1");
    EXPECT_TRUE(p.cabecalho("content-type").startsWith("multipart/form-data; boundary="));
    const QByteArray nome = QFileInfo(gravador->caminho).fileName().toUtf8();
    EXPECT_TRUE(nome.startsWith("ditado-") && nome.endsWith(".m4a")) << nome.toStdString();
    EXPECT_TRUE(p.corpo.contains("Content-Disposition: form-data; name=\"model\"\r\n\r\nwhisper-1\r\n"));
    const QByteArray parteDoArquivo = "Content-Disposition: form-data; name=\"file\"; filename=\"" + nome +
                                      "\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                                      gravador->audio + "\r\n";
    EXPECT_TRUE(p.corpo.contains(parteDoArquivo));
    // The recording is gone once it was sent.
    EXPECT_FALSE(QFile::exists(gravador->caminho));
}

TEST_F(DitadoComGravador, NothingHeardOrAShortPressGivesNoTextAndNoNotice) {
    servidor.roteirizar("POST", u"/v1/audio/transcriptions"_s, apoio::Roteiro::json(200, R"({"text":"  "})"));
    EXPECT_EQ(ditar(), std::nullopt);
    EXPECT_EQ(servidor.pedidos().size(), 1);

    // Under 2,048 bytes the recording is not even sent.
    gravador->audio = QByteArray(ditado::kMenorGravacao - 1, 'a');
    EXPECT_EQ(ditar(), std::nullopt);
    EXPECT_EQ(servidor.pedidos().size(), 1);
    EXPECT_TRUE(ditadoDoCaso.tomarErro().isEmpty());
    EXPECT_FALSE(QFile::exists(gravador->caminho));
}

TEST_F(DitadoComGravador, FailuresAreToldOnceAndTheRecordingIsAlwaysDeleted) {
    const struct {
        const char* caso;
        std::function<void(DitadoComGravador&)> preparar;
        QString erro;
    } casos[] = {
        {"the server refuses",
         [](DitadoComGravador& t) {
             t.servidor.roteirizar("POST", u"/v1/audio/transcriptions"_s,
                                   apoio::Roteiro::json(500, R"({"error":"x"})"));
         },
         u"Não consegui transcrever agora."_s},
        {"the answer is not JSON",
         [](DitadoComGravador& t) {
             t.servidor.roteirizar("POST", u"/v1/audio/transcriptions"_s,
                                   apoio::Roteiro::json(200, "texto solto"));
         },
         u"Não consegui transcrever agora."_s},
        {"no provider", [](DitadoComGravador&) { AppState::instance().provedores().definirProvedores({}); },
         u"Sem provedor configurado para transcrever."_s},
        {"the recorder fails on stop", [](DitadoComGravador& t) { t.gravador->falharAoParar = true; },
         u"o gravador parou de responder"_s},
    };
    const QList<ProviderProfile> provedores = estado().provedores().provedores();
    for (const auto& c : casos) {
        estado().provedores().definirProvedores(provedores);
        gravador->falharAoParar = false;
        c.preparar(*this);
        EXPECT_EQ(ditar(), std::nullopt) << c.caso;
        EXPECT_EQ(ditadoDoCaso.tomarErro(), c.erro) << c.caso;
        EXPECT_TRUE(ditadoDoCaso.tomarErro().isEmpty()) << c.caso;
        EXPECT_FALSE(ditadoDoCaso.transcrevendo()) << c.caso;
        EXPECT_FALSE(QFile::exists(gravador->caminho)) << c.caso;
    }

    // A recorder that cannot start says why; nothing records and no file is left.
    gravador->erroAoComecar = QString::fromUtf16(gravador_de_audio::kSemMicrofone);
    ditadoDoCaso.comecar(&dono, [](const QString&) {});
    EXPECT_FALSE(ditadoDoCaso.gravando());
    EXPECT_EQ(ditadoDoCaso.tomarErro(), u"Nenhum microfone encontrado neste computador."_s);
    EXPECT_FALSE(QFile::exists(gravador->caminho));
}

TEST_F(DitadoComGravador, TheServerCheckShowsOrHidesTheMicrophone) {
    const struct {
        int status;
        QByteArray corpo;
        std::optional<bool> disponivel;
    } casos[] = {
        {200, R"({"audio_stt":{"status":"ok"}})", true},
        {200, R"({"audio_stt":{"status":"down"}})", false},
        {200, R"({"audio_stt":"ok"})", std::nullopt}, // not an object: nothing known
        {200, R"({"outro":1})", std::nullopt},
        {200, "nao e json", std::nullopt},
        {503, R"({"audio_stt":{"status":"ok"}})", std::nullopt},
    };
    for (const auto& c : casos) {
        ditadoDoCaso.definirServico(ditado::servicoDoGravador(gravador)); // unknown again
        servidor.limparPedidos();
        servidor.roteirizar("GET", u"/health"_s, apoio::Roteiro::json(c.status, c.corpo));
        aguardar(ditadoDoCaso.conferirServidor());
        EXPECT_EQ(ditadoDoCaso.disponivel(), c.disponivel) << c.corpo.toStdString();
        ASSERT_EQ(servidor.pedidos().size(), 1);
        EXPECT_EQ(servidor.pedidos().first().cabecalho("authorization"), "Bearer chave-1");
    }
}

// This computer's own recorder. Where there is no audio input (as on the build machines),
// starting says so and leaves no file; with a microphone the rest of the path is the one
// the stand-in recorder drives above.
TEST(GravadorDoMicrofone, WithoutAnAudioInputStartingSaysSo) {
    if (gravador_de_audio::temMicrofone()) GTEST_SKIP() << "this computer has a microphone";
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(u"ditado-1.m4a"_s);
    auto gravador = gravador_de_audio::doMicrofone();
    EXPECT_EQ(gravador->comecar(caminho), QString::fromUtf16(gravador_de_audio::kSemMicrofone));
    EXPECT_EQ(apoio::aguardar(gravador->parar()), QString());
    EXPECT_FALSE(QFile::exists(caminho));
}

} // namespace
