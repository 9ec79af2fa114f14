/*
 * Exercises saving, loading, resolving and removing agent profiles through PerfisAgente, against a
 * test store and project registry prepared before each case. Profiles get in by two routes:
 * salvar, whose refusals erroDe turns into plain text, or raw JSON put in the store by guardar and
 * then read by carregar, in that order. The first route covers the rules a new profile must meet,
 * the second what is tolerated in text already stored. The last case covers the path identity that
 * ties a profile to its project.
 */
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/projetos/projeto.h"
#include "llm/perfis_agente.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The profiles under test, on the process's store and project registry of each call; each case
// makes its own.
class ProcessoDosPerfis final : public AnfitriaoDosPerfis {
public:
    Store& store() override { return servicos::store(); }
    Projetos& projetos() override { return servicos::projetos(); }
};

class PerfisAgenteTeste : public ::testing::Test {
protected:
    // GoogleTest builds the fixture, perfis included, before it calls SetUp. The host looks up the
    // store on each call, so perfis reaches the one opened here.
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        objetosDaRaiz().refazerProjetosParaTeste();
    }
    // Each case on profiles of its own.
    ProcessoDosPerfis anfitriao;
    // Must stay declared after anfitriao: members are initialised in declaration order and
    // destroyed in reverse, so the host exists before perfis takes it and outlives it.
    PerfisAgente perfis{anfitriao};
    static PerfilAgente perfil(const QString& id, const QString& nome,
                               const QString& conta = u"ana@x.com"_qs) {
        PerfilAgente p;
        p.id = id;
        p.nome = nome;
        p.conta = conta;
        return p;
    }
    static Projeto local(const QString& nome, const QString& caminho) {
        Projeto p;
        p.nome = nome;
        p.caminho = caminho;
        return p;
    }
    // Gives the refusal text without its prefix, or a null string when the save succeeded, so
    // comparing with QString() means "accepted". Other exception types are not caught here and
    // fail the case.
    QString erroDe(const PerfilAgente& p) {
        try {
            apoio::aguardar(perfis.salvar(p));
        } catch (const json::ErroDeFormato& e) {
            return QString::fromUtf8(e.what()).remove(u"FormatException: "_qs);
        }
        return {};
    }
    // Goes round the checks of salvar, which is how a case gets malformed entries into the store.
    static void guardar(const char* texto) { apoio::preferir(u"perfis_agente"_qs, QString::fromUtf8(texto)); }
};

TEST_F(PerfisAgenteTeste, SalvarRecusaComAMensagemDeCadaRegra) {
    servicos::projetos().registrar(local(u"app"_qs, u"/tmp/app"_qs));
    Projeto ssh = local(u"app"_qs, u"/srv/app"_qs);
    ssh.onde = u"ssh"_qs;
    ssh.host = u"h"_qs;
    servicos::projetos().registrar(ssh);

    // Two blanks count as an empty name, so the rule looks at the trimmed text.
    PerfilAgente semNome = perfil(u"a"_qs, u"  "_qs);
    PerfilAgente semProjeto = perfil(u"b"_qs, u"B"_qs);
    semProjeto.escopo = EscopoPerfilAgente::projeto;
    // The project registry keeps one project per name so far, so an unknown name stands
    // for the ambiguous one here: both leave no single identity.
    PerfilAgente ambiguo = semProjeto;
    ambiguo.projeto = u" fantasma "_qs;
    PerfilAgente fixo = perfil(u"c"_qs, u"C"_qs);
    fixo.modoModelo = ModeloPerfilAgente::fixo;
    // Only the provider is given; a fixed model with no modelo is what makes this one incomplete.
    fixo.provedorId = u"p"_qs;
    const struct {
        PerfilAgente p;
        QString erro;
    } casos[] = {{semNome, u"nome vazio"_qs},
                 {semProjeto, u"projeto vazio"_qs},
                 {ambiguo, u"projeto ambíguo"_qs},
                 {fixo, u"modelo fixo incompleto"_qs}};
    for (const auto& c : casos)
        EXPECT_EQ(erroDe(c.p), c.erro) << c.p.id.toStdString();
    // None of the four refused profiles may linger in memory.
    EXPECT_TRUE(perfis.todos().isEmpty());

    // With a stable identity the ambiguous name no longer matters.
    ambiguo.projetoId = perfis_agente::identidadeEstavelPerfilProjeto(ssh);
    EXPECT_EQ(erroDe(ambiguo), QString());
    EXPECT_EQ(perfis.todos().size(), 1);
}

TEST_F(PerfisAgenteTeste, NomeDuplicadoSoNoMesmoTrioDeContaEscopoEProjeto) {
    servicos::projetos().registrar(local(u"app"_qs, u"/tmp/app"_qs));
    ASSERT_EQ(erroDe(perfil(u"r1"_qs, u"Revisor"_qs)), QString());
    ASSERT_EQ(erroDe(perfil(u"r2"_qs, u"revisor"_qs, u"outra@x.com"_qs)), QString());
    PerfilAgente doProjeto = perfil(u"r3"_qs, u"REVISOR"_qs);
    doProjeto.escopo = EscopoPerfilAgente::projeto;
    doProjeto.projeto = u"app"_qs;
    ASSERT_EQ(erroDe(doProjeto), QString());

    // Collides with r1 although blanks and case differ in both name and account. r2 passed because
    // its account differs, r3 because its scope does.
    EXPECT_EQ(erroDe(perfil(u"r4"_qs, u" revisor "_qs, u" ANA@x.com"_qs)), u"nome duplicado"_qs);
    // Saving an id that already exists is an update, so r1 does not count as a duplicate of
    // itself.
    PerfilAgente mudado = perfil(u"r1"_qs, u"Revisor"_qs);
    mudado.descricao = u"novo"_qs;
    EXPECT_EQ(erroDe(mudado), QString());

    const auto todos = perfis.todos();
    ASSERT_EQ(todos.size(), 3);
    EXPECT_EQ(todos[0].descricao, u"novo"_qs); // replaced in place
    EXPECT_TRUE(todos[0].projetoId.isEmpty());
    // The case gave r3 only the project's name; saving filled in the stable identity. User
    // profiles keep it empty.
    EXPECT_FALSE(todos[2].projetoId.isEmpty());
    // What was written is what a new load reads.
    perfis.carregar();
    EXPECT_EQ(perfis.todos().size(), 3);
    EXPECT_EQ(perfis.todos()[0].descricao, u"novo"_qs);
}

TEST_F(PerfisAgenteTeste, ResolverEInstrucaoSeguemAContaEOProjeto) {
    servicos::projetos().registrar(local(u"app"_qs, u"/tmp/app"_qs));
    PerfilAgente revisor = perfil(u"p1"_qs, u" Revisor "_qs);
    revisor.descricao = u" revisa diffs "_qs;
    // This id equals the name of p1 once case and blanks are ignored, so a request for "revisor"
    // matches two profiles and the order of saving decides.
    PerfilAgente porId = perfil(u"revisor"_qs, u"Outro"_qs);
    PerfilAgente doProjeto = perfil(u"p3"_qs, u"Testes"_qs);
    doProjeto.escopo = EscopoPerfilAgente::projeto;
    doProjeto.projeto = u"app"_qs;
    for (const auto& p : {revisor, porId, doProjeto})
        apoio::aguardar(perfis.salvar(p));
    auto& r = perfis;

    EXPECT_EQ(r.resolver(u"REVISOR"_qs, u"Ana@X.com "_qs, {})->id, u"p1"_qs);
    EXPECT_EQ(r.resolver(u"revisor"_qs, u"ana@x.com"_qs, {})->id, u"p1"_qs); // first in stored order
    EXPECT_EQ(r.resolver(u"outro"_qs, u"ana@x.com"_qs, {})->id, u"revisor"_qs);
    EXPECT_FALSE(r.resolver(u"testes"_qs, u"ana@x.com"_qs, u"nenhum"_qs));
    EXPECT_EQ(r.resolver(u"testes"_qs, u"ana@x.com"_qs, u"app"_qs)->id, u"p3"_qs);
    EXPECT_FALSE(r.resolver(u"  "_qs, u"ana@x.com"_qs, {}));
    EXPECT_FALSE(r.resolver(u"revisor"_qs, u"bia@x.com"_qs, {}));

    EXPECT_EQ(r.instrucaoPara(u"bia@x.com"_qs, {}), QString());
    // The name is printed with its stored blanks while the description is trimmed. A profile
    // without a description ends after its id, and the project profile is left out because no
    // project is passed.
    EXPECT_EQ(r.instrucaoPara(u"ana@x.com"_qs, {}),
              u"Perfis de trabalhadores disponíveis para esta conversa:\n"
              u"-  Revisor  (perfil: p1): revisa diffs\n"
              u"- Outro (perfil: revisor)\n"
              u"Quando a pessoa pedir um deles, envie o nome ou id no campo `perfil` de "
              u"`delegar_em_segundo_plano`. Sem pedido explícito, delegue sem perfil."_qs);
}

TEST_F(PerfisAgenteTeste, LeituraDosValoresGuardados) {
    // Five entries become three: the one with an empty id and the bare 7 are dropped, while c
    // survives with its numeric name read as text.
    guardar(R"([{"id":"a","nome":"A","ferramentas_permitidas":null,"injetar_agents_md":"false","cor":12.9,
                 "destino_descoberto":{"origem":"x","outra":"y","mcp_slug":3}},
                {"id":"b","nome":"B","ferramentas_permitidas":["ler","ler","grep"],"injetar_agents_md":false,
                 "modo_modelo":"estranho","escopo":"??"},
                {"id":"","nome":"sem id"}, 7, {"id":"c","nome":7}])");
    perfis.carregar();
    const auto todos = perfis.todos();
    ASSERT_EQ(todos.size(), 3);
    // A key present with null yields an empty list, which is not the same as a missing key: that
    // yields no list at all, as the third entry shows.
    EXPECT_EQ(todos[0].ferramentasPermitidas, QStringList());
    // The text "false" is not the boolean false, so the value stays true; the second entry has the
    // real boolean.
    EXPECT_TRUE(todos[0].injetarAgentsMd);
    // The fraction of 12.9 is cut off, not rounded to 13.
    EXPECT_EQ(todos[0].cor, 12);
    EXPECT_EQ(todos[0].destinoDescoberto, (QMap<QString, QString>{{u"origem"_qs, u"x"_qs}}));
    EXPECT_EQ(todos[1].ferramentasPermitidas, (QStringList{u"ler"_qs, u"grep"_qs}));
    EXPECT_FALSE(todos[1].injetarAgentsMd);
    // Unknown words for mode and scope do not reject the entry; they fall back to inheriting the
    // model and to user scope.
    EXPECT_EQ(todos[1].modoModelo, ModeloPerfilAgente::herdar);
    EXPECT_EQ(todos[1].escopo, EscopoPerfilAgente::usuario);
    EXPECT_EQ(todos[2].nome, u"7"_qs);
    // No key: no restriction, and none is written back.
    EXPECT_FALSE(todos[2].ferramentasPermitidas);
    EXPECT_FALSE(todos[2].toJson().contains("ferramentas_permitidas"));
    EXPECT_EQ(todos[0].toJson()["ferramentas_permitidas"], Json::array());
    // Compared as exact text, so key order matters too. Account, scope and the discovered
    // destination are not part of a snapshot.
    EXPECT_EQ(
        json::compacto(todos[0].snapshot()),
        R"({"id":"a","nome":"A","cor":12,"descricao":"","modo_modelo":"herdar","provedor_id":"","modelo":"",)"
        R"("ferramentas_permitidas":[],"system_prompt":"","injetar_agents_md":true})");
}

TEST_F(PerfisAgenteTeste, ListaIlegivelFicaVaziaMasNaoEDestruidaPeloProximoSalvar) {
    // One colour given as text makes the whole list unreadable, including the well-formed entry b.
    const char* ilegivel = R"([{"id":"a","nome":"A","cor":"azul"},{"id":"b","nome":"B"}])";
    guardar(ilegivel);
    perfis.carregar();
    EXPECT_TRUE(perfis.todos().isEmpty());
    // Loading must leave the stored text alone, since at this point it is the only copy.
    EXPECT_EQ(servicos::store().perfisAgente(), QString::fromUtf8(ilegivel));

    apoio::aguardar(perfis.salvar(perfil(u"n"_qs, u"Novo"_qs)));
    const QString copia = perfis.copiaDoIlegivel();
    ASSERT_FALSE(copia.isEmpty());
    QFile arquivo(copia);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(arquivo.readAll(), QByteArray(ilegivel));
    // The mask keeps just the read bits of group and others; an empty result means neither can
    // read the copy.
    EXPECT_EQ(arquivo.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    EXPECT_TRUE(servicos::store().perfisAgente()->contains(u"\"id\":\"n\""_qs));
}

TEST_F(PerfisAgenteTeste, MigracaoDaIdentidadeERemocao) {
    servicos::projetos().registrar(local(u"app"_qs, u"/tmp/app/"_qs));
    guardar(R"([{"id":"a","nome":"A","escopo":"projeto","projeto":"app","conta":"ana@x.com"}])");
    perfis.carregar();
    ASSERT_EQ(perfis.todos().size(), 1);
    // The expected identity comes from another name and a path without the final slash, so neither
    // takes part in it.
    EXPECT_EQ(perfis.todos()[0].projetoId,
              perfis_agente::identidadeEstavelPerfilProjeto(local(u"x"_qs, u"/tmp/app"_qs)));
    // The identity is in memory as soon as carregar returns, but its write to the store may come
    // later, so the event loop has to turn first.
    apoio::girarAte([] { return servicos::store().perfisAgente()->contains(u"projeto_id"_qs); });
    EXPECT_TRUE(servicos::store().perfisAgente()->contains(u"projeto_id"_qs));

    // Created after the load so that it counts only what the removals emit.
    QSignalSpy mudou(&perfis, &PerfisAgente::mudou);
    EXPECT_FALSE(apoio::aguardar(perfis.remover(u"zz"_qs)));
    EXPECT_EQ(mudou.count(), 0);
    EXPECT_TRUE(apoio::aguardar(perfis.remover(u"a"_qs)));
    EXPECT_EQ(mudou.count(), 1);
    // Removing the last profile leaves an empty list in the store.
    EXPECT_EQ(servicos::store().perfisAgente(), u"[]"_qs);
}

TEST_F(PerfisAgenteTeste, IdentidadeDoCaminho) {
    using perfis_agente::identidadeEstavelPerfilProjeto;
    // A Windows path matches whatever its letter case or slash direction.
    Projeto win = local(u"w"_qs, u"C:\\Users\\Ana\\App"_qs);
    Projeto winBarra = local(u"w"_qs, u"c:/users/ana/app"_qs);
    EXPECT_EQ(identidadeEstavelPerfilProjeto(win), identidadeEstavelPerfilProjeto(winBarra));
    // Outer blanks, doubled slashes, ".." and the final slash are all resolved: " /tmp//a/b/../c/
    // " becomes "/tmp/a/c".
    EXPECT_EQ(identidadeEstavelPerfilProjeto(local(u"a"_qs, u" /tmp//a/b/../c/ "_qs)),
              identidadeEstavelPerfilProjeto(local(u"a"_qs, u"/tmp/a/c"_qs)));
    Projeto ssh = local(u"a"_qs, u"/tmp/a/c"_qs);
    ssh.onde = u"ssh"_qs;
    // The same path on an SSH host is another project, so the kind of place enters the identity.
    EXPECT_NE(identidadeEstavelPerfilProjeto(ssh),
              identidadeEstavelPerfilProjeto(local(u"a"_qs, u"/tmp/a/c"_qs)));
    EXPECT_EQ(identidadeEstavelPerfilProjeto(ssh).size(), 64);
}

} // namespace
