#include "sync/ausentes_no_servidor.h"

#include "apoio/impressao.h"
#include "core/diagnostico/falha_de_sync.h"
#include "core/rede/transport_erro.h"
#include "sync/zu_sync.h"

#include <gtest/gtest.h>

namespace {

LlmException conflito(const char* mensagem, int status = 409) {
    return LlmException(u"x"_qs, status, std::nullopt, Json{{"message", mensagem}});
}

} // namespace

TEST(AusentesNoServidor, ConflictRevisionFromTheServersMessage) {
    struct Caso {
        const char* mensagem;
        int status;
        std::optional<qint64> revisao;
    };
    const Caso casos[] = {
        {"Conflito: a revisão (12) é outra", 409, 12},
        {"revisao 7", 409, 7},
        {"revisão(  3", 409, 3},
        {"Revisão (12)", 409, std::nullopt},
        {"sem número", 409, std::nullopt},
        {"revisão (12)", 412, std::nullopt},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ausentes_no_servidor::revisaoDoConflito(conflito(c.mensagem, c.status)), c.revisao)
            << c.mensagem;
    EXPECT_EQ(ausentes_no_servidor::revisaoDoConflito(LlmException(u"x"_qs, 409)), std::nullopt);
}

TEST(AusentesNoServidor, MarksExpireAndStayBounded) {
    MapaDeInteiros r;
    for (int i = 0; i < AusentesNoServidor::limite; ++i)
        r.insert(u"s"_qs + QString::number(i), 1'000'000 + i);
    r.insert(u"velho"_qs, 1'000'000 - AusentesNoServidor::validadeSeg - 1);
    const auto marcado = AusentesNoServidor::marcar(r, u"novo"_qs, 1'000'000);
    EXPECT_EQ(marcado.size(), AusentesNoServidor::limite);
    EXPECT_FALSE(marcado.contains(u"velho"_qs));
    EXPECT_FALSE(marcado.contains(u"s0"_qs));
    EXPECT_TRUE(AusentesNoServidor::contem(marcado, u"novo"_qs, 1'000'000 + AusentesNoServidor::validadeSeg));
    EXPECT_FALSE(
        AusentesNoServidor::contem(marcado, u"novo"_qs, 1'000'001 + AusentesNoServidor::validadeSeg));
}

TEST(FalhaDeSync, TextsForAnAbortedPassAndAFailedPreparation) {
    const auto de = [](auto e) { return std::make_exception_ptr(e); };
    const auto rede = de(LlmException(u"Sem conexão com h: x"_qs, std::nullopt, u"rede"_qs));
    EXPECT_EQ(falha_de_sync::textoDaFalhaDeSync(rede),
              u"Não consegui falar com o servidor agora. Vou tentar de novo sozinho.");
    EXPECT_EQ(falha_de_sync::textoDaFalhaDeSync(de(LlmException(u"x"_qs, 403))),
              u"Sua sessão expirou. Entre de novo na conta para sincronizar.");
    EXPECT_EQ(falha_de_sync::textoDaFalhaDeSync(de(std::runtime_error("x"))),
              u"Não consegui terminar a sincronização agora. Vou tentar de novo sozinho.");
    EXPECT_EQ(falha_de_sync::textoDaFalhaDePreparo(rede),
              u"A conexão falhou. Seu texto continua na caixa. Confira a internet e tente novamente.");
    EXPECT_EQ(falha_de_sync::textoDaFalhaDePreparo(de(LlmException(u"x"_qs, 401))),
              u"Sua sessão expirou. Seu texto continua na caixa. Entre novamente em Ajustes → Conta.");
    // A 403 while preparing is about the attachments, not the session.
    EXPECT_EQ(
        falha_de_sync::textoDaFalhaDePreparo(de(LlmException(u"x"_qs, 403))),
        u"Não consegui preparar a mensagem. Seu texto continua na caixa. Revise os anexos antes de tentar "
        u"novamente.");
}

TEST(ZuSync, TheDescriptionOfASyncedVideo) {
    ZuCloudFile f;
    f.id = u"f1"_qs;
    f.size = 2048;
    f.sensitive = true;
    const Json info = zu_sync::infoDoVideoSincronizado(
        Json{{"id", "abc"}, {"duracao", 3}, {"resolucao", "720p"}, {"tipo", 7}, {"formato", nullptr}}, f);
    EXPECT_EQ(
        json::texto(info),
        uR"({"id":"abc","estado":"pronto","fase":"pronto","progresso":100,"duracao":3.0,"resolucao":"720p","tipo":"7","sensivel":true,"cloud_id":"f1","bytes":2048})");
}
