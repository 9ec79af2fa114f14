/*
 * Checks how a stored task execution is judged: whether its proof of completion holds, which stage
 * that implies, whether it can resume, and what its checkpoint can still undo. Each case is built
 * as JSON and goes through the real reader before the functions under test see it. The proof cases
 * start from one valid proof and spoil it, so a refusal points at the change made.
 */
#include "core/registros/leitura_da_execucao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The result is dereferenced without a check, so callers must pass JSON that fromJson accepts.
ExecucaoDaTarefa de(const Json& j) {
    return *ExecucaoDaTarefa::fromJson(QString::fromStdString(j.dump()));
}

// A proof that passes every check; the tests alter their own copy.
Json comprovante() {
    return {{"estado", "concluida"},          {"tipo", "alteracao_codigo"}, {"persistencia_confirmada", true},
            {"acoes_confirmadas", 1},         {"falhas", Json::array()},    {"pendencias", Json::array()},
            {"arquivos_persistidos", {"a.c"}}};
}

} // namespace

TEST(LeituraDaExecucao, AProofIsValidOnlyWhenEverythingWasConfirmed) {
    struct Caso {
        const char* nome;
        std::function<void(Json&)> mudar;
        bool valido;
    };
    // The last two rows belong together: an empty file list spoils a code change but not a proof
    // whose type is "acao".
    const QList<Caso> casos = {
        {"complete", [](Json&) {}, true},
        {"not finished", [](Json& c) { c["estado"] = "bloqueada"; }, false},
        {"persistence unconfirmed", [](Json& c) { c["persistencia_confirmada"] = false; }, false},
        {"no action", [](Json& c) { c["acoes_confirmadas"] = 0; }, false},
        {"a failure", [](Json& c) { c["falhas"] = {"x"}; }, false},
        {"pending", [](Json& c) { c["pendencias"] = {"y"}; }, false},
        {"code change without a file", [](Json& c) { c["arquivos_persistidos"] = Json::array(); }, false},
        {"an action without a file",
         [](Json& c) {
             c["tipo"] = "acao";
             c["arquivos_persistidos"] = Json::array();
         },
         true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Json prova = comprovante();
        c.mudar(prova);
        // The stored stage stays "verificando" throughout, so "concluida" below can only come from
        // the proof.
        const ExecucaoDaTarefa e = de({{"etapa", "verificando"}, {"pedido", "faça"}, {"comprovante", prova}});
        EXPECT_EQ(leitura_da_execucao::comprovanteValido(e), c.valido);
        EXPECT_EQ(leitura_da_execucao::etapaEfetiva(e), c.valido ? u"concluida"_s : u"verificando"_s);
    }
    const ExecucaoDaTarefa sem = de({{"etapa", "interrompida"}, {"retomada_disponivel", true}});
    EXPECT_TRUE(leitura_da_execucao::podeRetomar(sem));
    // Same stage and same flag as above, yet a valid proof rules out resuming.
    EXPECT_FALSE(leitura_da_execucao::podeRetomar(
        de({{"etapa", "interrompida"}, {"retomada_disponivel", true}, {"comprovante", comprovante()}})));
    EXPECT_EQ(leitura_da_execucao::arquivosPersistidos(de({{"comprovante", comprovante()}})),
              QStringList{u"a.c"_s});
}

TEST(LeituraDaExecucao, TheStoredCheckpointTellsWhatCanStillBeUndone) {
    const Json alterado = {
        {"caminho", "a.c"}, {"existia", true}, {"hash_antes", "h1"}, {"hash_depois", "h2"}};
    // Equal hashes before and after: listed in the checkpoint, but not counted as changed.
    const Json igual = {{"caminho", "b.c"}, {"existia", true}, {"hash_antes", "h1"}, {"hash_depois", "h1"}};
    const Json criado = {
        {"caminho", "area/c.c"}, {"caminho_destino", "c.c"}, {"existia", false}, {"hash_depois", "h3"}};
    auto checkpoint = [](Json arquivos, const char* estado = "ativo") {
        return CheckpointSalvo::de(
            de({{"checkpoint",
                 {{"id", "t1"}, {"criado_em", 5.9}, {"estado", estado}, {"arquivos", arquivos}}}}));
    };
    // The bare 3 is no file entry and is skipped, which leaves three of the four elements.
    auto c = checkpoint({alterado, igual, criado, 3});
    ASSERT_TRUE(c);
    // The fraction of 5.9 is cut off, not rounded.
    EXPECT_EQ(c->criadoEm, 5);
    ASSERT_EQ(c->arquivos.size(), 3);
    EXPECT_TRUE(c->arquivos[0].alterado);
    EXPECT_FALSE(c->arquivos[1].alterado);
    EXPECT_EQ(c->arquivos[2].caminhoDestino, u"c.c"_s);
    EXPECT_TRUE(c->podeDesfazer());
    // Everything changed is back, or the whole turn was restored: nothing to undo.
    Json devolvido = alterado;
    devolvido["restaurado"] = true;
    Json devolvidoCriado = criado;
    devolvidoCriado["restaurado"] = true;
    // The unchanged file needs no restored mark, since it has nothing to give back.
    EXPECT_FALSE(checkpoint({devolvido, igual, devolvidoCriado})->podeDesfazer());
    // Here the file itself is unmarked; the checkpoint's own state settles it.
    EXPECT_FALSE(checkpoint({alterado}, "restaurado")->podeDesfazer());
    // No checkpoint, or one without an id.
    EXPECT_FALSE(CheckpointSalvo::de(de({{"etapa", "x"}})));
    // An id of blanks counts as missing.
    EXPECT_FALSE(CheckpointSalvo::de(de({{"checkpoint", {{"id", "  "}}}})));
}
