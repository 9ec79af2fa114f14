#include "core/turno/fallback_motor.h"

#include "apoio/impressao.h"
#include "core/base/erros.h"
#include "core/diagnostico/falha_operacional.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace fallback_motor;

namespace {

ProviderProfile perfil(const char* json) {
    return ProviderProfile::fromJson(lerJson(json));
}

QStringList rotas(const QList<RotaDeMotor>& r) {
    QStringList t;
    for (const RotaDeMotor& x : r) {
        t << x.perfil.id + "/" + x.modelo;
        EXPECT_TRUE(x.recusa.isEmpty());
    }
    return t;
}

const RotaUtilizavel kTodas = [](const ProviderProfile&, const QString&) { return true; };

TEST(PlanejarFallback, DeclaredThenShownThenOtherProfiles) {
    const ProviderProfile p = perfil(R"({"id":"p","model":"e","models":["a","d"],
        "model_info":{"x":{"routes_to":"a; b|c"}}})");
    EXPECT_EQ(rotas(planejarFallbackDeMotor("x", p, {p}, kTodas)), (QStringList{"p/a", "p/b", "p/c", "p/d"}));

    // Fewer declared: the default model, then other profiles that allow coding fallback.
    const ProviderProfile q = perfil(R"({"id":"q","model":"e","models":["a","x"],
        "model_info":{"x":{"fallback_models":["x"," a ",""]}}})");
    const ProviderProfile outro =
        perfil(R"({"id":"o","model":"o1","models":["o2","o1","o3"],"fallback_coding":true})");
    const ProviderProfile semFallback = perfil(R"({"id":"s","model":"s1","models":["s2"]})");
    EXPECT_EQ(rotas(planejarFallbackDeMotor("x", q, {semFallback, q, outro}, kTodas)),
              (QStringList{"q/a", "q/e", "o/o1", "o/o2"}));
    // Profiles without "fallback_coding" never help, even when nothing else is left.
    const ProviderProfile so = perfil(R"({"id":"so","model":"m","models":["m"]})");
    EXPECT_TRUE(planejarFallbackDeMotor("m", so, {so, semFallback}, kTodas).isEmpty());
}

TEST(PlanejarFallback, ZuOnlyModelsRefusedPairsAndTheFailingEngine) {
    const ProviderProfile p = perfil(R"({"id":"p","model":"m","models":["m","zu1","zu2","ok"],
        "model_info":{"m":{"routes_to":["m","zu1","zu2","ok"]},"zu1":{"modo":"zu"},"zu2":{"forca_zu":true}}})");
    EXPECT_EQ(rotas(planejarFallbackDeMotor("m", p, {p}, kTodas)), QStringList{"p/ok"});

    // The caller's predicate decides; a refused pair is not offered again later.
    int perguntas = 0;
    const RotaUtilizavel semOk = [&](const ProviderProfile&, const QString& m) {
        ++perguntas;
        return m != "ok";
    };
    EXPECT_TRUE(planejarFallbackDeMotor("m", p, {p}, semOk).isEmpty());
    EXPECT_EQ(perguntas, 1);
}

TEST(DestinosDeclarados, ListTextOrNothing) {
    const ProviderProfile p = perfil(R"({"id":"p","model_info":{
        "a":{"routes_to":[" b ", 3, ""],"fallback_models":"z"},
        "b":{"routes_to":null,"fallback_models":"c,d"},
        "c":{"routes_to":7},
        "d":"texto"}})");
    EXPECT_EQ(destinosDeclaradosParaTeste(p, "a"), (QStringList{"b", "3"}));
    EXPECT_EQ(destinosDeclaradosParaTeste(p, "b"), (QStringList{"c", "d"}));
    EXPECT_EQ(destinosDeclaradosParaTeste(p, "c"), QStringList{"7"});
    EXPECT_TRUE(destinosDeclaradosParaTeste(p, "d").isEmpty());
    EXPECT_TRUE(destinosDeclaradosParaTeste(p, "nenhum").isEmpty());
}

TEST(DiagnosticarFalha, KindsHintsAndRecovery) {
    using T = TipoDeFalhaDoMotor;
    struct Caso {
        LlmException falha;
        T tipo;
        bool recuperavel;
        QString dica;
    } casos[] = {
        {LlmException("checkpoint_incompleto: A confirmação do checkpoint falhou."), T::permissao, false,
         "confira os arquivos e o checkpoint antes de continuar"},
        {LlmException("Sem saldo disponível no provedor (HTTP 402)", 402), T::saldo, false,
         "saldo indisponível"},
        {LlmException("Falha HTTP 400: bad", 400), T::requisicaoInvalida, false,
         "o servidor recusou o conteúdo desta mensagem"},
        {LlmException("resposta vazia"), T::respostaVazia, true, "o motor terminou sem resposta"},
        {LlmException(
             "fallback_ferramentas_esgotadas: o ciclo de ferramentas atingiu o limite seguro de tempo; x"),
         T::cicloEsgotado, true, "o motor não concluiu o ciclo de ferramentas"},
        {LlmException("O JSON da ferramenta veio quebrado"), T::ferramentaInvalida, true,
         "o motor devolveu uma ferramenta inválida"},
        {LlmException("Sem conexão com api.exemplo: Connection refused", std::nullopt, "rede"), T::conexao,
         true, "a conexão de rede caiu"},
        {LlmException("Chave rejeitada (HTTP 401)", 401), T::credencial, false,
         "a credencial ou o acesso foi rejeitado"},
        {LlmException("Limite de uso atingido (HTTP 429)", 429), T::limiteTemporario, true,
         "o provedor atingiu um limite temporário"},
        {LlmException("A resposta demorou demais e foi encerrada. Tente de novo."), T::timeout, true,
         "a operação excedeu o tempo de resposta"},
        {LlmException("Provedor com erro (HTTP 503)", 503), T::indisponivel, true,
         "o modelo não conseguiu concluir a resposta"},
        {LlmException("Geração cancelada pela pessoa"), T::cancelamento, false,
         "tarefa interrompida pela pessoa"},
        {LlmException("algo estranho"), T::desconhecida, false, "a falha exige revisão antes de continuar"},
    };
    for (const Caso& c : casos) {
        const DiagnosticoDoMotor d = diagnosticarFalhaDoMotor(c.falha);
        EXPECT_EQ(int(d.tipo), int(c.tipo)) << c.falha.mensagem.toStdString();
        EXPECT_EQ(d.recuperavel, c.recuperavel) << c.falha.mensagem.toStdString();
        EXPECT_EQ(d.dica, c.dica) << c.falha.mensagem.toStdString();
    }
}

TEST(TrocaPorCredito, OnlyQuotaAndCreditFailuresThatWereNotRefused) {
    struct Caso {
        LlmException falha;
        bool troca;
    } casos[] = {
        {LlmException("Sem saldo disponível no provedor (HTTP 402)", 402), true},
        {LlmException("Falha HTTP 400: insufficient_quota", 400), false},
        {LlmException("You exceeded your current quota (insufficient_quota)", 429), true},
        {LlmException("Your credit balance is too low to access the API"), true},
        {LlmException("Créditos esgotados neste mês"), true},
        {LlmException("checkpoint_incompleto: quota_exceeded", 402), false},
        {LlmException("requisicao_recusada: out of credits"), false},
        {LlmException("Provedor com erro (HTTP 500)", 500), false},
        // The readable text of a 429 is itself one of the phrases.
        {LlmException("Limite de uso atingido (HTTP 429)", 429), true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(permiteTrocaAutomaticaPorCredito(c.falha), c.troca) << c.falha.mensagem.toStdString();
}

RespostaFerramenta resultado(int i, bool ok) {
    RespostaFerramenta r;
    r.nome = "passo" + QString::number(i);
    r.ok = ok;
    r.saida = "  saída\n\n  " + QString::number(i);
    return r;
}

TEST(NotaDeTransferencia, ListsOnlyTheLastTwelveResults) {
    QList<RespostaFerramenta> vinte;
    for (int i = 0; i < 20; ++i)
        vinte << resultado(i, i != 19);
    const QString nota = notaDeTransferenciaDoMotor({"testes passam", "sem avisos"}, "saldo indisponível",
                                                    "  corrigir o build  ", vinte);
    EXPECT_TRUE(nota.startsWith(u"<lumora_contexto_interno tipo=\"transferencia_de_motor\">\nContexto "
                                u"operacional privado do Lumora."));
    EXPECT_TRUE(
        nota.contains(u"\n[TRANSFERÊNCIA INTERNA DE MOTOR — não é uma nova solicitação]\nMotivo: saldo "
                      u"indisponível.\nObjetivo original: corrigir o build\nCritérios de conclusão:\n- "
                      u"testes passam\n- sem avisos\nResultados de ferramentas já preservados:\n- SUCESSO "
                      u"passo8: saída 8\n"));
    EXPECT_FALSE(nota.contains(u"passo7:"));
    EXPECT_EQ(nota.count(u"\n- SUCESSO passo"), 11);
    EXPECT_TRUE(nota.contains(
        u"\n- FALHA passo19: saída 19\nContinue do ponto em que parou. Não repita efeitos já "
        u"executados. Revise falhas, conclua o que falta, teste e entregue uma conclusão clara.\n"
        u"</lumora_contexto_interno>"));

    const QString vazia =
        notaDeTransferenciaDoMotor({}, "a rota anterior não oferecia ferramentas de código", "x", {});
    EXPECT_TRUE(vazia.contains(
        u"Objetivo original: x\nResultados de ferramentas já preservados:\n- nenhuma ferramenta "
        u"terminou antes da troca\nContinue"));
    EXPECT_FALSE(vazia.contains(u"Critérios"));
}

TEST(ErroParaGravar, TextFormsAndPrefixes) {
    struct Caso {
        std::exception_ptr falha;
        QString gravado;
    } casos[] = {
        {std::make_exception_ptr(LlmException("cerca_sinapse: pasta fora da cerca", 403)),
         "http=403: cerca_sinapse: pasta fora da cerca"},
        {std::make_exception_ptr(LlmException("cerca_sinapse: sem status")), "cerca_sinapse: sem status"},
        {std::make_exception_ptr(LlmException("Falha HTTP 400: bad", 400)),
         "requisicao_recusada: Falha HTTP 400: bad"},
        {std::make_exception_ptr(LlmException("requisicao_recusada: já marcada")),
         "requisicao_recusada: já marcada"},
        {std::make_exception_ptr(ErroDeEstado("account_changed")), "Bad state: account_changed"},
        {std::make_exception_ptr(std::runtime_error("qualquer")), "qualquer"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(erroDoMotorParaGravar(c.falha), c.gravado);
    // The classifier reads the status back from the stored fence refusal.
    const auto falha =
        falha_operacional::classificarFalhaOperacional(QStringLiteral("http=403: cerca_sinapse: x"));
    EXPECT_EQ(falha.tipo, TipoFalhaOperacional::credencial);
}

} // namespace
