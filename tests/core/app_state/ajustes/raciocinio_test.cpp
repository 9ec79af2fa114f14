/*
 * Checks which reasoning levels a model offers, which one a conversation ends up using, and where
 * a chosen level is written. The levels come from the provider's modelInfo when it has an entry
 * for the model, and otherwise from a list that differs for the house provider. A stored level is
 * resolved against that list, with the preferences as the source when the conversation has none.
 * The last test reads the resolved settings back as the JSON used for sharing.
 */
#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"

#include "core/app_state/servicos.h"
#include "core/mcp/mcp.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// Fixture with a house provider, told apart by its presetId, and another whose modelInfo describes
// three models.
class Raciocinio : public EstadoTeste {
public:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        ProviderProfile casa = perfil(u"casa"_s, u"Lumora"_s);
        casa.presetId = u"lumora"_s;
        ProviderProfile outro = perfil(u"outro"_s, u"modelo-a"_s);
        // The metadata is untidy on purpose. In "lista", blanks are trimmed, case is lowered, and
        // the repeated and empty entries are dropped, leaving high and low. The other two entries
        // test a missing default and a default outside the offered levels.
        outro.modelInfo = lj(R"({"lista":{"levels":[" High ","high","LOW",""],"default":"LOW"},
                                 "sem_padrao":{"levels":["High","low"]},
                                 "padrao_fora":{"levels":["low","high"],"default":"max"}})");
        estado().provedores().definirProvedores({casa, outro});
    }
    // Builds the conversation in memory only; a test that needs the row has to store it itself.
    static Conversation em(const QString& provedor, const QString& modelo, const QString& nivel = u"auto"_s) {
        Conversation c = conversa(u"c"_s, provedor, modelo);
        c.thinking = nivel;
        return c;
    }
};

// The default is the model's own when it is among the levels, otherwise the first level:
// "sem_padrao" gives high, and "padrao_fora" asks for max but gets low.
TEST_F(Raciocinio, NiveisEPadraoPorModelo) {
    const struct {
        const char* nome;
        QString provedor;
        QString modelo;
        QStringList niveis;
        QString padrao;
    } casos[] = {
        {"casa sem níveis",
         u"casa"_s,
         u"Lumora"_s,
         {u"off"_s, u"low"_s, u"medium"_s, u"xhigh"_s},
         u"medium"_s},
        {"outro sem metadados",
         u"outro"_s,
         u"modelo-a"_s,
         {u"auto"_s, u"off"_s, u"low"_s, u"medium"_s, u"high"_s, u"xhigh"_s, u"max"_s},
         u"auto"_s},
        {"lista limpa com padrão", u"outro"_s, u"lista"_s, {u"high"_s, u"low"_s}, u"low"_s},
        {"lista sem padrão: a primeira", u"outro"_s, u"sem_padrao"_s, {u"high"_s, u"low"_s}, u"high"_s},
        {"padrão que o modelo não oferece", u"outro"_s, u"padrao_fora"_s, {u"low"_s, u"high"_s}, u"low"_s},
    };
    for (const auto& c : casos) {
        const Conversation conv = em(c.provedor, c.modelo);
        EXPECT_EQ(estado().ajustes().niveisDeRaciocinioDe(conv), c.niveis) << c.nome;
        EXPECT_EQ(estado().ajustes().nivelRaciocinioPadraoDe(conv), c.padrao) << c.nome;
    }
}

// A stored level is trimmed and lowered before it is looked up, so " HIGH " gives high. One the
// model does not offer falls back to the default: the house has no max, so medium is used.
TEST_F(Raciocinio, NivelUsadoPelaConversa) {
    const struct {
        const char* nome;
        QString provedor;
        QString modelo;
        QString guardado;
        QString usado;
    } casos[] = {
        {"max numa casa usa o padrão da casa", u"casa"_s, u"Lumora"_s, u"max"_s, u"medium"_s},
        {"auto usa o padrão", u"outro"_s, u"lista"_s, u"auto"_s, u"low"_s},
        {"nível oferecido, com espaços e maiúsculas", u"outro"_s, u"lista"_s, u" HIGH "_s, u"high"_s},
        {"nível oferecido pela casa", u"casa"_s, u"Lumora"_s, u"xhigh"_s, u"xhigh"_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(estado().ajustes().nivelRaciocinioDe(em(c.provedor, c.modelo, c.guardado)), c.usado)
            << c.nome;
}

TEST_F(Raciocinio, SemConversaValeOPadraoDasPreferencias) {
    // Keeps only the second provider, whose level list for modelo-a includes high. With the house
    // provider present, high might not be on offer.
    estado().provedores().definirProvedores({estado().provedores().provedores()[1]});
    ASSERT_TRUE(aguardar(servicos::store().setDefaultThinking(u"high"_s)));
    EXPECT_EQ(estado().ajustes().nivelRaciocinioDe(std::nullopt), u"high"_s);
    // A conversation with an empty level takes the preferences' default too.
    EXPECT_EQ(estado().ajustes().nivelRaciocinioDe(em(u"outro"_s, u"modelo-a"_s, QString())), u"high"_s);
}

// With no conversation open, only the preference changes, with one signal. With one open, the
// level goes to the preference, the open copy and the row.
TEST_F(Raciocinio, EscolherUmNivel) {
    QSignalSpy mudou(&estado().ajustes(), &AjustesDaConversa::mudou);
    aguardar(estado().ajustes().definirRaciocinio(u"low"_s));
    EXPECT_EQ(servicos::store().defaultThinking(), u"low"_s);
    EXPECT_EQ(mudou.count(), 1);

    const Conversation c = em(u"outro"_s, u"modelo-a"_s);
    aguardar(servicos::db().upsertConversation(c));
    estado().conversaAberta().mudarAtual(c);
    aguardar(estado().ajustes().definirRaciocinio(u"xhigh"_s));
    EXPECT_EQ(servicos::store().defaultThinking(), u"xhigh"_s);
    EXPECT_EQ(estado().conversaAberta().atual()->thinking, u"xhigh"_s);
    EXPECT_EQ(aguardar(servicos::db().getConversation(u"c"_s))->thinking, u"xhigh"_s);
}

TEST_F(Raciocinio, AjustesParaCompartilharJuntamOsMcpsSemRepetir) {
    for (const char* nome : {"jira", "notion"}) {
        ServidorMcp s;
        s.nome = QString::fromLatin1(nome);
        servicos::mcp().registrar(s);
    }
    Conversation c = em(u"outro"_s, u"modelo-a"_s, u"high"_s);
    c.webMode = u"on"_s;
    ASSERT_TRUE(aguardar(servicos::store().setMcpsPorConversa({{u"c"_s, {u"notion"_s, u"jira"_s}}})));
    // jira is in both the conversation's list and the pinned list, and must come out once in the
    // result.
    ASSERT_TRUE(aguardar(servicos::store().setMcpsCravados({{u"c"_s, {u"jira"_s}}})));
    const Json ajustes = estado().ajustes().ajustesDaConversa(c);
    EXPECT_EQ(json::compacto(ajustes), R"({"mcps":["jira","notion"],"web":"on","thinking":"high"})");
}

} // namespace
