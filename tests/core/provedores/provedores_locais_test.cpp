/*
 * Checks how model servers on this machine are found, from the fixed target table through HTTP
 * probes to the profile or picker that uses the result. The network tests share one fixture whose
 * `manipuladores` answer for the local ports and whose `caminhos` record the paths asked, both
 * indexed in target order: 0 for Ollama, 1 for LM Studio, 2 for llama.cpp. A test sets its
 * handlers first, runs `detectar` to its end, then reads the servers found and the recorded paths.
 * Limits are tested on a manual clock, which moves only when told to.
 */
#include "core/provedores/provedores_locais.h"

#include "apoio/portas_locais.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/rede/servidor_http.h"
#include "core/rede/transport_http.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QPointer>
#include <array>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

using servidor_http::PedidoAoServidorHttp;
using servidor_http::RespostaDoServidorHttp;
using servidor_http::ServidorHttp;

namespace {

using apoio::PortasLocais;

// A client that tells when a reply's head has arrived, so a test can move the clock
// only once the probe waits for the body.
class ClienteObservado : public QNetworkAccessManager {
public:
    // Zero turns off Qt's own transfer timeout, so real elapsed time can't abort a reply that the
    // test is holding back; the probe's limit is then what ends it.
    explicit ClienteObservado(bool& cabecaChegou) : _cabecaChegou(cabecaChegou) { setTransferTimeout(0); }

protected:
    // Requests of a QNetworkAccessManager are created through this virtual, so hooking it sees the
    // probe's reply without the probe knowing. The signal is connected before the reply is handed
    // back, so the arrival of the head can't be missed.
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& req, QIODevice* dados) override {
        QNetworkReply* r = QNetworkAccessManager::createRequest(op, req, dados);
        connect(r, &QNetworkReply::metaDataChanged, this, [this] { _cabecaChegou = true; });
        return r;
    }

private:
    // Refers to a flag owned by the test, which must outlive each client built on it.
    bool& _cabecaChegou;
};

// Keeps the order of the list, so one comparison checks both which servers were found and in what
// sequence.
QStringList ids(const QList<ProvedorLocalEncontrado>& l) {
    QStringList r;
    for (const auto& e : l)
        r << e.presetId;
    return r;
}

} // namespace

TEST(ProvedoresLocais, AlvosFixosEmOrdem) {
    const auto& a = ProvedoresLocais::alvos();
    // Stops the test here on a wrong size, because the loop below indexes three entries.
    ASSERT_EQ(a.size(), 3);
    const struct {
        const char* id;
        const char* nome;
        const char* base;
        // The probed address and the one stored in a profile are separate: Ollama is asked at
        // /api/tags but used through /v1, while the other two are asked under their own base.
        const char* rota;
    } esperados[] = {
        {"ollama", "Ollama", "http://127.0.0.1:11434/v1", "http://127.0.0.1:11434/api/tags"},
        {"lmstudio", "LM Studio", "http://127.0.0.1:1234/v1", "http://127.0.0.1:1234/v1/models"},
        {"llamacpp", "llama.cpp", "http://127.0.0.1:8080/v1", "http://127.0.0.1:8080/v1/models"},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a[i].presetId, QString::fromUtf8(esperados[i].id));
        EXPECT_EQ(a[i].nome, QString::fromUtf8(esperados[i].nome));
        EXPECT_EQ(a[i].baseUrl, QString::fromUtf8(esperados[i].base));
        EXPECT_EQ(a[i].rota, QString::fromUtf8(esperados[i].rota));
    }
}

// The rules for reading a model list: a `models` key wins over `data` even when it is no list,
// each object gives its first usable name among `name`, `model` and `id`, and names are trimmed
// with repeats folded. So {"id":"c","model":"b","name":"a"} gives "a", and the next object,
// without a name, gives "b".
TEST(ProvedoresLocais, ModelosDaResposta) {
    const struct {
        const char* nome;
        const char* resposta;
        QStringList modelos;
    } casos[] = {
        {"sem modelos", R"({})", {}},
        {"models vence data", R"({"models":[{"name":"a"}],"data":[{"id":"b"}]})", {"a"}},
        {"data quando não há models", R"({"data":[{"id":" qwen "},{"id":"llama"}]})", {"qwen", "llama"}},
        {"mesmo id em name e model",
         R"({"models":[{"name":"llama3:8b"},{"model":"llama3:8b"}]})",
         {"llama3:8b"}},
        {"name, model, id nessa ordem",
         R"({"models":[{"id":"c","model":"b","name":"a"},{"id":"c","model":"b"}]})",
         {"a", "b"}},
        {"vazios e não-objetos somem", R"({"models":["x",null,{"name":"  "},{},{"id":"z"}]})", {"z"}},
        {"número vira texto", R"({"data":[{"id":7}]})", {"7"}},
        {"models que não é lista", R"({"models":{"name":"a"}})", {}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ProvedoresLocais::modelosDaRespostaParaTeste(json::ler(QByteArray(c.resposta))), c.modelos)
            << c.nome;
}

TEST_F(PortasLocais, SoRespostaValidaContaComoServidor) {
    const struct {
        const char* nome;
        int status;
        // Held as bytes, not as a QString, so that a case can send a body that is not valid UTF-8.
        QByteArray corpo;
        bool encontrado;
    } casos[] = {
        {"200 objeto vazio", 200, "{}", true},
        {"204 ainda é sucesso", 299, R"({"models":[]})", true},
        {"status 404", 404, "{}", false},
        {"status 500", 500, R"({"models":[{"name":"a"}]})", false},
        {"lista em vez de objeto", 200, "[]", false},
        {"não é JSON", 200, "<html>", false},
        {"UTF-8 inválido", 200, "{\"models\":[{\"name\":\"\xff\xfe\"}]}", false},
    };
    for (const auto& c : casos) {
        manipuladores[0] = json(c.corpo, c.status);
        const auto achados = apoio::aguardar(ProvedoresLocais::detectar(QStringLiteral("ollama")));
        EXPECT_EQ(achados.size(), c.encontrado ? 1 : 0) << c.nome;
        // EXPECT doesn't stop the test, so the emptiness check keeps a failed case from indexing
        // an empty list.
        if (c.encontrado && !achados.isEmpty()) {
            EXPECT_EQ(achados[0].presetId, u"ollama");
            EXPECT_EQ(achados[0].baseUrl, u"http://127.0.0.1:11434/v1");
            EXPECT_TRUE(achados[0].modelos.isEmpty()) << c.nome;
        }
    }
    EXPECT_EQ(caminhos[0].first(), u"/api/tags");
    // Asking for one target never probes the others.
    EXPECT_TRUE(caminhos[1].isEmpty());
    EXPECT_TRUE(caminhos[2].isEmpty());
}

TEST_F(PortasLocais, DetectaTodosEmOrdemDosAlvos) {
    relogio::RelogioManual::instalar(); // no probe limit runs out on a busy machine
    manipuladores[2] = json(R"({"data":[{"id":"gemma"}]})");
    manipuladores[0] = json(R"({"models":[{"name":"llama3"},{"model":"llama3"},{"name":"qwen"}]})");
    const auto achados = apoio::aguardar(ProvedoresLocais::detectar());
    EXPECT_EQ(ids(achados), (QStringList{"ollama", "llamacpp"}));
    ASSERT_EQ(achados.size(), 2);
    // "llama3" comes once by `name` and once by `model`, and is listed a single time.
    EXPECT_EQ(achados[0].modelos, (QStringList{"llama3", "qwen"}));
    EXPECT_EQ(achados[1].nome, u"llama.cpp");
    EXPECT_EQ(achados[1].modelos, QStringList{"gemma"});
    // LM Studio's port was probed but dropped the connection (the client may retry once).
    ASSERT_FALSE(caminhos[1].isEmpty());
    EXPECT_EQ(caminhos[1].first(), u"/v1/models");
    EXPECT_EQ(caminhos[2], QStringList{"/v1/models"});

    // The picker: two servers keep it open with both marked; one closes it with its preset.
    const auto dois = seletor_de_provedor::resultadoDaBusca(achados);
    // With two servers there is no single answer to pick, so the choice stays null and the message
    // asks the user to choose.
    EXPECT_EQ(dois.escolhido, nullptr);
    EXPECT_EQ(dois.encontrados, (QSet<QString>{"ollama", "llamacpp"}));
    EXPECT_EQ(dois.mensagem, u"Mais de um servidor encontrado. Escolha abaixo.");

    // Without a handler port 0 no longer counts as a server, which leaves llama.cpp as the only
    // one found.
    manipuladores[0] = nullptr;
    const auto um = seletor_de_provedor::resultadoDaBusca(apoio::aguardar(ProvedoresLocais::detectar()));
    ASSERT_NE(um.escolhido, nullptr);
    EXPECT_EQ(um.escolhido->id, u"llamacpp");

    manipuladores[2] = nullptr;
    const auto nenhum = seletor_de_provedor::resultadoDaBusca(apoio::aguardar(ProvedoresLocais::detectar()));
    // The choice is null here as with two servers; the empty set and the message tell the two
    // outcomes apart.
    EXPECT_EQ(nenhum.escolhido, nullptr);
    EXPECT_TRUE(nenhum.encontrados.isEmpty());
    EXPECT_EQ(nenhum.mensagem, u"Nenhum servidor local respondeu neste computador.");
}

// The provider page's search: its preset's target only, and the first server found fills
// the profile in.
TEST_F(PortasLocais, PerfilDePresetLocalRecebeOServidorDoSeuPreset) {
    relogio::RelogioManual::instalar(); // no probe limit runs out on a busy machine
    // Takes the profile by value, so each call starts from the same old address and model,
    // whatever an earlier call filled in.
    const auto preencher = [](ProviderProfile perfil) -> std::optional<ProviderProfile> {
        const auto achados = apoio::aguardar(ProvedoresLocais::detectar(perfil.presetId));
        if (achados.isEmpty()) return std::nullopt;
        ProvedoresLocais::aplicarAoPerfil(perfil, achados.first());
        return perfil;
    };
    // Ollama answers too, but an LM Studio profile only ever asks LM Studio's port.
    manipuladores[0] = json(R"({"models":[{"name":"llama3"}]})");
    manipuladores[1] = json(R"({"data":[{"id":"qwen2.5-7b"},{"id":"phi-4"}]})");
    ProviderProfile perfil = presets::presetById(QStringLiteral("lmstudio"))->toProfile(QStringLiteral("p1"));
    // Address and model start out different from what the server offers, so the checks below can
    // only pass if they were replaced.
    perfil.baseUrl = QStringLiteral("http://127.0.0.1:9/v1");
    perfil.model = QStringLiteral("antigo");
    const auto preenchido = preencher(perfil);
    ASSERT_TRUE(preenchido.has_value());
    EXPECT_EQ(preenchido->id, u"p1");
    EXPECT_EQ(preenchido->baseUrl, u"http://127.0.0.1:1234/v1");
    EXPECT_EQ(preenchido->models, (QStringList{"qwen2.5-7b", "phi-4"}));
    // "antigo" is not in the list received, and the first model listed takes its place.
    EXPECT_EQ(preenchido->model, u"qwen2.5-7b");
    EXPECT_TRUE(caminhos[0].isEmpty());

    // A server without models still gives its address; the chosen model stays.
    manipuladores[1] = json("{}");
    const auto semModelos = preencher(perfil);
    ASSERT_TRUE(semModelos.has_value());
    EXPECT_EQ(semModelos->baseUrl, u"http://127.0.0.1:1234/v1");
    EXPECT_TRUE(semModelos->models.isEmpty());
    EXPECT_EQ(semModelos->model, u"antigo");

    manipuladores[1] = nullptr;
    EXPECT_FALSE(preencher(perfil).has_value());
}

TEST_F(PortasLocais, UmPresetDaNuvemNaoSondaNada) {
    // Each port would answer if asked, so an empty result can't be put down to silent servers.
    for (auto& m : manipuladores)
        m = json(R"({"models":[{"name":"x"}]})");
    EXPECT_TRUE(apoio::aguardar(ProvedoresLocais::detectar(QStringLiteral("openai"))).isEmpty());
    for (const auto& c : caminhos)
        EXPECT_TRUE(c.isEmpty()) << c.join(u',').toStdString();
}

TEST_F(PortasLocais, ServidorLentoNaoEEncontrado) {
    // The head late, or the head on time and the body late: each step has 850 ms.
    const struct {
        const char* nome;
        bool cabecaNaHora;
        qint64 espera;
        bool encontrado;
    } casos[] = {
        {"resposta depois de 1 s", false, 1'000, false},
        {"resposta aos 849 ms", false, 849, true},
        {"corpo depois de 1 s", true, 1'000, false},
    };
    bool cabecaChegou = false;
    // The client factory is global to the process; the copy lets the end of the test put it back
    // for later tests.
    const auto fabricaOriginal = transport::clienteHttp();
    transport::clienteHttp() = [&cabecaChegou] { return std::make_unique<ClienteObservado>(cabecaChegou); };
    for (const auto& c : casos) {
        auto& relogio = relogio::RelogioManual::instalar();
        cabecaChegou = false;
        // A QPointer becomes null when the response object is destroyed, so the code after the
        // clock jump can tell whether there is still something to answer.
        QPointer<RespostaDoServidorHttp> pendente;
        manipuladores[0] = [&](const PedidoAoServidorHttp&, RespostaDoServidorHttp* r) {
            pendente = r;
            // Announces a length of 2, the size of the "{}" written later, so the reply stays
            // incomplete until then.
            if (c.cabecaNaHora) r->iniciarCorpo(200, 2, "application/json");
        };
        auto tarefa = ProvedoresLocais::detectar(QStringLiteral("ollama"));
        // The clock may move only after the request has reached the server; moved earlier, it
        // would not measure the wait for the answer.
        ASSERT_TRUE(apoio::girarAte([&] { return !pendente.isNull(); })) << c.nome;
        if (c.cabecaNaHora) {
            ASSERT_TRUE(apoio::girarAte([&] { return cabecaChegou; })) << c.nome;
            // Runs the events still queued after the head's arrival, so the probe can go on to
            // wait for the body before the clock jumps.
            QCoreApplication::processEvents();
        }
        // One jump decides the case: 849 ms stays within the 850 ms limit, and 1,000 ms goes past
        // it.
        relogio.avancar(c.espera);
        if (pendente) {
            if (c.cabecaNaHora) {
                pendente->escrever("{}");
                pendente->terminar();
            } else {
                pendente->responder(200, "{}");
            }
        }
        EXPECT_EQ(apoio::aguardar(std::move(tarefa)).size(), c.encontrado ? 1 : 0) << c.nome;
        relogio::RelogioManual::desinstalar();
    }
    transport::clienteHttp() = fabricaOriginal;
}

TEST(SeletorDeProvedor, GruposNaOrdemDaTabelaDePresets) {
    const auto grupos = seletor_de_provedor::grupos();
    ASSERT_EQ(grupos.size(), 5);
    QStringList titulos;
    for (const auto& g : grupos)
        titulos << g.titulo;
    EXPECT_EQ(titulos, (QStringList{"Da casa", "Assinaturas oficiais", "Neste computador", "Na nuvem",
                                    "Personalizado"}));
    const auto idsDe = [](const seletor_de_provedor::Grupo& g) {
        QStringList r;
        for (const Preset* p : g.presets)
            r << p->id;
        return r;
    };
    EXPECT_EQ(idsDe(grupos[0]), QStringList{"lumora"});
    EXPECT_EQ(idsDe(grupos[2]), (QStringList{"ollama", "lmstudio", "llamacpp"}));
    EXPECT_EQ(idsDe(grupos[4]), QStringList{"custom"});
    for (const Preset* p : grupos[1].presets)
        EXPECT_EQ(p->access, ProviderAccess::contaOficial) << p->id.toStdString();
    // Every preset sits in exactly one group, keeping the table's order inside it.
    qsizetype total = 0;
    for (const auto& g : grupos) {
        total += g.presets.size();
        // Compares addresses: the pointers lead into the preset table, so rising addresses mean
        // table order, and the strict comparison also rules out a repeat within the group.
        for (qsizetype i = 1; i < g.presets.size(); ++i)
            EXPECT_LT(g.presets[i - 1], g.presets[i]) << g.titulo.toStdString();
    }
    // A single preset left out or placed in two groups would make this sum differ from the table's
    // size.
    EXPECT_EQ(total, presets::todos().size());
    EXPECT_FALSE(idsDe(grupos[3]).contains(u"custom"));
    EXPECT_TRUE(idsDe(grupos[3]).contains(u"openai"));
}
