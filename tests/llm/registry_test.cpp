// Which transport serves a profile, the official runtime as the central state installs it,
// the application version, and the official runtime's stand-in refusal.

#include "llm/registry.h"
#include "apoio/idioma_de_teste.h"

#include "apoio/tarefa.h"
#include "core/texto/idioma.h"
#include "llm/anthropic.h"
#include "llm/apoio_transporte.h"
#include "llm/gemini.h"
#include "llm/openai_compat.h"
#include "plataforma/pacote.h"
#include "runtime_oficial/runtime_oficial.h"

#include "apoio/agentes_oficiais.h"
#include "runtime_oficial/runtime_oficial_conta.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class RegistryTest : public ::testing::Test {
protected:
    // As the central state does when it starts.
    void SetUp() override {
        registry::instalarTransporteOficial([] { return RuntimeOficialTransport::instance(); });
    }
    void TearDown() override { plataforma::definirPacoteParaTeste(std::nullopt); }
    static ProviderProfile perfil(const char* json) { return ProviderProfile::fromJson(lerJson(json)); }
    static Json lerJson(const char* t) { return json::ler(std::string_view(t)); }
};

TEST_F(RegistryTest, TransportByAccessThenKind) {
    struct Caso {
        const char* perfil;
        const char* classe;
    } casos[] = {
        {R"({"id":"a","kind":"anthropic","access":"contaOficial"})", "runtime"},
        {R"({"id":"b","kind":"gemini","access":"contaOficial"})", "runtime"},
        {R"({"id":"c","kind":"gemini"})", "gemini"},
        {R"({"id":"d","kind":"anthropic"})", "anthropic"},
        {R"({"id":"e","kind":"openai"})", "openai"},
        {R"({"id":"f","kind":"mistral"})", "openai"},
        {R"({"id":"g"})", "openai"},
    };
    for (const Caso& c : casos) {
        const auto t = registry::transportFor(perfil(c.perfil));
        QString classe;
        if (t == RuntimeOficialTransport::instance())
            classe = "runtime";
        else if (dynamic_cast<GeminiTransport*>(t.get()))
            classe = "gemini";
        else if (dynamic_cast<AnthropicTransport*>(t.get()))
            classe = "anthropic";
        else if (dynamic_cast<OpenAiCompat*>(t.get()))
            classe = "openai";
        EXPECT_EQ(classe, QString::fromUtf8(c.classe)) << c.perfil;
    }
    // The vendor transports are new each time; the official runtime is one.
    EXPECT_NE(registry::transportFor(perfil(R"({"id":"c","kind":"gemini"})")),
              registry::transportFor(perfil(R"({"id":"c","kind":"gemini"})")));
}

TEST_F(RegistryTest, ContaOficialProfilesGetTheInstalledRuntimeAndFailWithoutOne) {
    // Any one transport stands for the runtime: the registry hands out that very object.
    const std::shared_ptr<LlmTransport> instalado = std::make_shared<OpenAiCompat>(QStringLiteral("1.0"));
    registry::instalarTransporteOficial([instalado] { return instalado; });
    for (const char* json : {R"({"id":"a","kind":"anthropic","access":"contaOficial"})",
                             R"({"id":"b","kind":"gemini","access":"contaOficial"})",
                             R"({"id":"c","kind":"openai","access":"contaOficial"})"})
        EXPECT_EQ(registry::transportFor(perfil(json)), instalado) << json;
    EXPECT_NE(registry::transportFor(perfil(R"({"id":"d","kind":"openai"})")), instalado);

    registry::instalarTransporteOficial(nullptr);
    EXPECT_THROW(registry::transportFor(perfil(R"({"id":"a","kind":"anthropic","access":"contaOficial"})")),
                 std::logic_error);
    EXPECT_TRUE(
        dynamic_cast<GeminiTransport*>(registry::transportFor(perfil(R"({"id":"c","kind":"gemini"})")).get()))
        << "the vendor transports need no installed runtime";
}

TEST_F(RegistryTest, VersionAndBuildFromThePackage) {
    EXPECT_EQ(VersaoDoApp().versao(), "0.0.0");
    EXPECT_EQ(VersaoDoApp().build(), 0);
    struct Caso {
        const char* versao;
        const char* build;
        const char* versaoLida;
        int buildLido;
    } casos[] = {
        {"2.3.4", "1000123", "2.3.4", 123}, {"", "999", "0.0.0", 999}, {"1.0", "abc", "1.0", 0},
        {"1.0", "1000", "1.0", 0},          {"1.0", "", "1.0", 0},
    };
    for (const Caso& c : casos) {
        VersaoDoApp v;
        plataforma::definirPacoteParaTeste(
            plataforma::InformacaoDoPacote{QString::fromUtf8(c.versao), QString::fromUtf8(c.build)});
        apoio::aguardar(v.carregar());
        EXPECT_EQ(v.versao(), QString::fromUtf8(c.versaoLida)) << c.versao << "/" << c.build;
        EXPECT_EQ(v.build(), c.buildLido) << c.versao << "/" << c.build;
    }
    // A package read again without a version keeps the one read before; its build still counts.
    VersaoDoApp v;
    plataforma::definirPacoteParaTeste(plataforma::InformacaoDoPacote{"2.3.4", "5"});
    apoio::aguardar(v.carregar());
    plataforma::definirPacoteParaTeste(plataforma::InformacaoDoPacote{"", "x"});
    apoio::aguardar(v.carregar());
    EXPECT_EQ(v.versao(), "2.3.4");
    EXPECT_EQ(v.build(), 0);
    // New transports carry the process's version in their user agent.
    plataforma::definirPacoteParaTeste(plataforma::InformacaoDoPacote{"7.1.0", "3"});
    apoio::aguardar(registry::carregarVersao());
    EXPECT_EQ(registry::versaoDoApp(), "7.1.0");
    EXPECT_EQ(registry::buildDoApp(), 3);
    const auto t = registry::transportFor(perfil(R"({"id":"d","kind":"anthropic"})"));
    const auto cabecalhos = dynamic_cast<AnthropicTransport&>(*t).headersParaTeste("k");
    EXPECT_EQ(cabecalhos.last(), (QPair<QByteArray, QByteArray>{"User-Agent", "ChatLumoraIA/7.1.0"}));
}

TEST_F(RegistryTest, TheBuildStampsItsOwnPackage) {
    // Without a test value the build's own version is read.
    apoio::aguardar(registry::carregarVersao());
    EXPECT_FALSE(plataforma::informacaoDoPacote().versao.isEmpty());
    EXPECT_EQ(registry::versaoDoApp(), plataforma::informacaoDoPacote().versao);
}

TEST_F(RegistryTest, TheOfficialRuntimeRefusesAClientThatIsNotInstalled) {
    Idioma::aplicar(QStringLiteral("pt"));
    runtime_oficial::pastasAntesDoPathParaTeste() = QStringList{};
    apoio::AgentesOficiais agentes;
    const ProviderProfile conta =
        perfil(R"({"id":"a","kind":"openai","access":"contaOficial","runtime_id":"muse"})");
    const auto t = registry::transportFor(conta);
    const apoio::Coleta c = apoio::aguardar(apoio::coletar(t->chat({}, {}, "m", {}, conta)));
    ASSERT_FALSE(c.erro);
    EXPECT_EQ(c.tipos(), QStringList{"error"});
    EXPECT_EQ(*c.eventos[0].erro, "Cliente oficial muse não encontrado neste computador.");
    ProviderProfile p = conta;
    EXPECT_THROW(apoio::aguardar(t->models({}, p)), LlmException);
    runtime_oficial::pastasAntesDoPathParaTeste().reset();
    apoio::refazerIdioma();
}

} // namespace
