#include "core/projetos/projeto.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

TEST(ProjetoNaConta, TheAccountFormNeverCarriesSecrets) {
    Projeto p;
    p.nome = u"servidor"_qs;
    p.onde = u"ssh"_qs;
    p.host = u"h"_qs;
    p.usuario = u"u"_qs;
    p.porta = 2222;
    const Json j = p.toSyncJson();
    EXPECT_FALSE(j.contains("chave"));
    EXPECT_FALSE(j.contains("pasta_estado"));
    EXPECT_TRUE(json::qs(j["credencial_ref"]).startsWith(u"ssh-"));
    const Projeto volta = Projeto::fromSyncJson(
        Json{{"nome", "x"}, {"onde", "local"}, {"pasta_estado", {{"verificada_em", 5}}}});
    EXPECT_EQ(volta.porta, 22);
    EXPECT_FALSE(volta.pastaEstado); // no owner: no folder check
    EXPECT_TRUE(projeto::caminhoCompativelComPlataforma(u"/home/a"_qs));
    EXPECT_FALSE(projeto::caminhoCompativelComPlataforma(u"C:\\Users\\a"_qs));
    EXPECT_FALSE(projeto::caminhoCompativelComPlataforma(u"\\\\srv\\a"_qs));
    Projeto legado;
    legado.caminho = u"/srv/x"_qs;
    EXPECT_EQ(projeto::carimbarDonoDeProjetoLocalLegado(u" pc "_qs, true, legado).dono, u"pc");
    EXPECT_EQ(projeto::carimbarDonoDeProjetoLocalLegado(u"pc"_qs, false, legado).dono, u"");
}
