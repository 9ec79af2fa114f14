#include "core/diagnostico/falha_operacional.h"

#include "apoio/tarefa.h"
#include "core/base/depuracao.h"
#include "core/checkpoints/checkpoint.h"
#include "core/portas/recusa_da_conta.h"
#include "core/diagnostico/falha_de_sync.h"
#include "core/rede/transport_erro.h"

#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>

using Tipo = TipoFalhaOperacional;
using Acao = AcaoRecuperacaoOperacional;
using Efeito = EstadoEfeitoOperacional;
using falha_operacional::classificarFalhaOperacional;
using falha_operacional::OpcoesDaFalha;

namespace {

template <typename E> std::exception_ptr como(E erro) {
    return std::make_exception_ptr(std::move(erro));
}

std::exception_ptr llm(std::optional<int> status, const QString& texto = u"falhou"_qs,
                       std::optional<QString> tipo = std::nullopt,
                       std::optional<Json> detalhes = std::nullopt) {
    return como(LlmException(texto, status, std::move(tipo), std::move(detalhes)));
}

std::exception_ptr arquivo(int codigo) {
    return como(
        std::filesystem::filesystem_error("falhou", std::error_code(codigo, std::generic_category())));
}

struct Esperado {
    Tipo tipo;
    Acao acao;
    const char* codigo;
    bool recuperavel;
    qint64 atrasoMs;
};

void conferir(const FalhaOperacional& f, const Esperado& e) {
    EXPECT_EQ(f.tipo, e.tipo) << f.codigo.toStdString();
    EXPECT_EQ(f.acao, e.acao) << f.codigo.toStdString();
    EXPECT_EQ(f.codigo, QString::fromUtf8(e.codigo));
    EXPECT_EQ(f.recuperavel, e.recuperavel) << f.codigo.toStdString();
    EXPECT_EQ(f.atrasoMs, e.atrasoMs) << f.codigo.toStdString();
}

} // namespace

TEST(FalhaOperacionalTest, ExceptionsByStatusAndKind) {
    struct Caso {
        const char* nome;
        std::exception_ptr falha;
        OpcoesDaFalha opcoes;
        Esperado esperado;
    };
    const OpcoesDaFalha nada;
    const OpcoesDaFalha troca{Efeito::naoIniciado, true, false};
    const OpcoesDaFalha retomar{Efeito::incerto, false, true};
    const QList<Caso> casos = {
        {"429", llm(429), nada, {Tipo::transporte, Acao::repetirComEspera, "limite_temporario", true, 8000}},
        {"429 resumes from a checkpoint",
         llm(429),
         retomar,
         {Tipo::transporte, Acao::retomarCheckpoint, "limite_temporario", true, 8000}},
        {"503 may switch engine",
         llm(503),
         troca,
         {Tipo::modelo, Acao::trocarMotor, "modelo_indisponivel", true, 2000}},
        {"503 alone",
         llm(503),
         nada,
         {Tipo::modelo, Acao::repetirComEspera, "modelo_indisponivel", true, 2000}},
        {"404 whatever the text",
         llm(404, u"qualquer"_qs),
         nada,
         {Tipo::modelo, Acao::repetirComEspera, "modelo_indisponivel", true, 2000}},
        {"418",
         llm(418, u"sou um bule"_qs),
         nada,
         {Tipo::desconhecida, Acao::encerrarFalha, "falha_nao_classificada", false, 0}},
        {"422 before the text rules",
         llm(422, u"cancelled by user"_qs),
         nada,
         {Tipo::requisicaoInvalida, Acao::solicitarAcao, "requisicao_recusada", false, 0}},
        {"401", llm(401), nada, {Tipo::credencial, Acao::solicitarAcao, "credencial_rejeitada", false, 0}},
        {"504", llm(504), nada, {Tipo::transporte, Acao::repetirComEspera, "transporte_timeout", true, 2000}},
        {"the head time-out text",
         llm(std::nullopt, u"A resposta demorou demais e foi encerrada. Tente de novo."_qs),
         nada,
         {Tipo::transporte, Acao::repetirComEspera, "transporte_timeout", true, 2000}},
        {"the account client's time-out",
         llm(std::nullopt, u"O servidor demorou demais para responder. Tente sincronizar novamente."_qs,
             u"rede"_qs),
         nada,
         {Tipo::transporte, Acao::repetirComEspera, "transporte_timeout", true, 2000}},
        {"no connection",
         llm(std::nullopt, u"Sem conexão com h: Connection refused"_qs, u"rede"_qs),
         nada,
         {Tipo::rede, Acao::aguardarRede, "rede_indisponivel", true, 8000}},
        // Written in the language of the moment, and the socket's reason in words none of the
        // other rules know.
        {"no connection, in English",
         llm(std::nullopt, u"No connection to h: Host h not found"_qs, u"rede"_qs),
         nada,
         {Tipo::rede, Acao::aguardarRede, "rede_indisponivel", true, 8000}},
        {"no connection, in Spanish",
         llm(std::nullopt, u"Sin conexión con h: Host h not found"_qs, u"rede"_qs),
         nada,
         {Tipo::rede, Acao::aguardarRede, "rede_indisponivel", true, 8000}},
        {"no connection, in Japanese",
         llm(std::nullopt, u"接続なし: h: Host h not found"_qs, u"rede"_qs),
         nada,
         {Tipo::rede, Acao::aguardarRede, "rede_indisponivel", true, 8000}},
        {"account refusal",
         llm(402, u"sem saldo"_qs, std::nullopt, Json{{"code", "saldo_insuficiente"}}),
         nada,
         {Tipo::conta, Acao::solicitarAcao, "recusa_da_conta", false, 0}},
        {"refusal code with another status",
         llm(500, u"x"_qs, std::nullopt, Json{{"code", "saldo_insuficiente"}}),
         nada,
         {Tipo::modelo, Acao::repetirComEspera, "modelo_indisponivel", true, 2000}},
        {"checkpoint error",
         como(CheckpointRuntimeIncompleto(u"task_drain_timeout"_qs)),
         OpcoesDaFalha{Efeito::confirmado, false, true},
         {Tipo::processo, Acao::solicitarAcao, "checkpoint_incompleto", false, 0}},
        {"disk full by OS code",
         arquivo(28),
         nada,
         {Tipo::disco, Acao::solicitarAcao, "disco_sem_espaco", false, 0}},
        {"access denied by OS code",
         arquivo(13),
         nada,
         {Tipo::permissao, Acao::solicitarAcao, "permissao_negada", false, 0}},
        {"EIO is not access denied here",
         arquivo(5),
         nada,
         {Tipo::desconhecida, Acao::encerrarFalha, "falha_nao_classificada", false, 0}},
        {"socket error",
         como(std::system_error(std::make_error_code(std::errc::connection_refused))),
         nada,
         {Tipo::rede, Acao::aguardarRede, "rede_indisponivel", true, 8000}},
        {"time-out error",
         como(std::system_error(std::make_error_code(std::errc::timed_out))),
         nada,
         {Tipo::transporte, Acao::repetirComEspera, "transporte_timeout", true, 2000}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        conferir(classificarFalhaOperacional(c.falha, c.opcoes), c.esperado);
    }
}

TEST(FalhaOperacionalTest, FailureTexts) {
    struct Caso {
        const char* nome;
        QString texto;
        OpcoesDaFalha opcoes;
        Esperado esperado;
    };
    const OpcoesDaFalha nada;
    const OpcoesDaFalha retomar{Efeito::incerto, false, true};
    const OpcoesDaFalha comCheckpoint{Efeito::naoIniciado, false, true};
    const QList<Caso> casos = {
        {"companion fence, whatever the options",
         u"cerca_sinapse: sem modelo"_qs,
         OpcoesDaFalha{Efeito::incerto, true, true},
         {Tipo::permissao, Acao::solicitarAcao, "cerca_sinapse", false, 0}},
        {"status carried by the text",
         u"http=403: cerca_sinapse: sem modelo"_qs,
         nada,
         {Tipo::credencial, Acao::solicitarAcao, "credencial_rejeitada", false, 0}},
        {"refused connection with a checkpoint",
         u"Connection Refused by host"_qs,
         retomar,
         {Tipo::rede, Acao::retomarCheckpoint, "rede_indisponivel", true, 8000}},
        {"refused connection before any effect",
         u"connection refused"_qs,
         comCheckpoint,
         {Tipo::rede, Acao::aguardarRede, "rede_indisponivel", true, 8000}},
        {"process ended",
         u"processo encerrou"_qs,
         nada,
         {Tipo::processo, Acao::solicitarAcao, "processo_falhou", false, 0}},
        {"process ended with a checkpoint",
         u"processo encerrou"_qs,
         comCheckpoint,
         {Tipo::processo, Acao::retomarCheckpoint, "processo_falhou", true, 0}},
        {"cancelled before ssh",
         u"ssh: cancelado pela pessoa"_qs,
         nada,
         {Tipo::cancelamento, Acao::encerrarCancelado, "cancelado_pela_pessoa", false, 0}},
        {"ssh as a word",
         u"falha ssh ao conectar"_qs,
         nada,
         {Tipo::ssh, Acao::aguardarSsh, "ssh_indisponivel", true, 8000}},
        {"an ssh path is not an SSH failure",
         u"arquivo ausente: /home/ana/.ssh/config"_qs,
         nada,
         {Tipo::desconhecida, Acao::encerrarFalha, "falha_nao_classificada", false, 0}},
        {"ssh inside another word",
         u"libssh não carregou"_qs,
         nada,
         {Tipo::desconhecida, Acao::encerrarFalha, "falha_nao_classificada", false, 0}},
        {"the application was updated",
         u"atualização do aplicativo durante a tarefa"_qs,
         nada,
         {Tipo::atualizacao, Acao::solicitarAcao, "processo_reiniciado", false, 0}},
        {"interrupted execution",
         u"execucao_interrompida: o aplicativo fechou"_qs,
         comCheckpoint,
         {Tipo::atualizacao, Acao::retomarCheckpoint, "processo_reiniciado", true, 0}},
        {"updating something else is not a restart",
         u"Falha ao atualizar o índice: database is locked"_qs,
         nada,
         {Tipo::disco, Acao::repetirComEspera, "arquivo_ocupado", true, 2000}},
        {"busy file with a checkpoint",
         u"resource busy"_qs,
         comCheckpoint,
         {Tipo::disco, Acao::retomarCheckpoint, "arquivo_ocupado", true, 2000}},
        {"suspended",
         u"system sleep/wake"_qs,
         nada,
         {Tipo::suspensao, Acao::solicitarAcao, "sistema_suspenso", false, 0}},
        {"tool cycle",
         u"fallback_ferramentas_esgotadas: x"_qs,
         nada,
         {Tipo::ferramenta, Acao::encerrarFalha, "ferramenta_nao_concluiu", false, 0}},
        {"empty answer",
         u"resposta_vazia"_qs,
         nada,
         {Tipo::modelo, Acao::repetirComEspera, "resposta_vazia", true, 2000}},
        {"model unavailable",
         u"Modelo indisponível agora"_qs,
         nada,
         {Tipo::modelo, Acao::repetirComEspera, "modelo_indisponivel", true, 2000}},
        {"refused request text",
         u"requisicao_recusada: grande"_qs,
         nada,
         {Tipo::requisicaoInvalida, Acao::solicitarAcao, "requisicao_recusada", false, 0}},
        {"account refusal text",
         u"limite_do_plano: acabou"_qs,
         nada,
         {Tipo::conta, Acao::solicitarAcao, "recusa_da_conta", false, 0}},
        {"anything else",
         u"algo estranho"_qs,
         nada,
         {Tipo::desconhecida, Acao::encerrarFalha, "falha_nao_classificada", false, 0}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        conferir(classificarFalhaOperacional(c.texto, c.opcoes), c.esperado);
    }
}

TEST(FalhaOperacionalTest, NamesRoundTripAndUnknownNamesFallBack) {
    for (int i = 0; i <= int(Tipo::desconhecida); ++i)
        EXPECT_EQ(falha_operacional::tipoPeloNome(falha_operacional::nomeDoTipo(Tipo(i))), Tipo(i));
    for (int i = 0; i <= int(Acao::encerrarFalha); ++i)
        EXPECT_EQ(falha_operacional::acaoPeloNome(falha_operacional::nomeDaAcao(Acao(i))), Acao(i));
    EXPECT_EQ(falha_operacional::nomeDoTipo(Tipo::requisicaoInvalida), u"requisicaoInvalida");
    EXPECT_EQ(falha_operacional::tipoPeloNome(u"outro"_qs), Tipo::desconhecida);
    EXPECT_EQ(falha_operacional::acaoPeloNome(u"outro"_qs), Acao::encerrarFalha);
}

TEST(FalhaDeSyncTest, NetworkFailures) {
    struct Caso {
        const char* nome;
        std::exception_ptr falha;
        bool rede;
    };
    const QList<Caso> casos = {
        {"kind rede whatever the status", llm(500, u"x"_qs, u"rede"_qs), true},
        {"504", llm(504, u"timeout"_qs), false},
        {"head time-out text", llm(std::nullopt, u"A resposta demorou demais e foi encerrada."_qs), true},
        {"same text with a status", llm(502, u"A resposta demorou demais"_qs), false},
        {"socket error", como(std::system_error(std::make_error_code(std::errc::connection_reset))), true},
        {"time-out error", como(std::system_error(std::make_error_code(std::errc::timed_out))), true},
        {"file error", arquivo(13), false},
        {"anything else", como(std::runtime_error("x")), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(falha_de_sync::falhaDeRede(c.falha), c.rede);
    }
}

TEST(FalhaDeSyncTest, QuietCancellation) {
    struct Teimosa : AssinaturaDeFluxo {
        QCoro::Task<> cancelar() override {
            throw std::runtime_error("já fechada");
            co_return;
        }
    };
    QStringList linhas;
    depuracao::desviarParaTeste([&](const QString& l) { linhas.append(l); });
    apoio::aguardar(falha_de_sync::cancelarEmSilencio(nullptr));
    Teimosa teimosa;
    apoio::aguardar(falha_de_sync::cancelarEmSilencio(&teimosa));
    depuracao::desviarParaTeste({});
    EXPECT_EQ(linhas, QStringList{u"[tempo-real] conexão largada caiu: já fechada"_qs});
}

TEST(RecusaDaContaTest, KnownCodesOnly) {
    EXPECT_TRUE(RecusaDaConta::de(llm(429, u"x"_qs, std::nullopt, Json{{"code", "limite_do_plano"}})));
    EXPECT_TRUE(
        RecusaDaConta::de(llm(std::nullopt, u"x"_qs, std::nullopt, Json{{"code", "saldo_insuficiente"}})));
    EXPECT_FALSE(RecusaDaConta::de(llm(402, u"x"_qs, std::nullopt, Json{{"code", "outro"}})));
    EXPECT_FALSE(RecusaDaConta::de(llm(402, u"saldo_insuficiente: x"_qs)));
    EXPECT_EQ(RecusaDaConta::de(u"saldo_insuficiente: acabou"_qs)->codigo, u"saldo_insuficiente");
    EXPECT_FALSE(RecusaDaConta::de(u"saldo_insuficiente acabou"_qs));
}
