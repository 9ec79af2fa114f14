/*
 * Checks three rules of the provider service: which house engine fits code mode, what name a
 * person sees for a model, and whether a conversation's model accepts images. Engine rules are
 * called as static functions and the label table runs on a service of its own, with a host whose
 * admin flag the test sets. The remaining tests go through the whole application state, where that
 * role comes from the account.
 */
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/provedores/provedores_apoio.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

TEST(MotorDaCasa, CorrecaoEFiltroPeloModoCodigo) {
    // An empty result means "leave the model as it is". Matching ignores case and outer spaces: "
    // lumora " outside code mode comes back as "Lumora", while "tesku" in code mode already fits
    // and is not rewritten. Names that are not house engines are never corrected.
    const struct {
        QString modelo;
        bool codigo;
        std::optional<QString> corrigido;
    } casos[] = {{u"Lumora"_s, true, u"Tesku"_s},  {u" lumora "_s, false, u"Lumora"_s},
                 {u"TESKU"_s, false, u"Lumora"_s}, {u"tesku"_s, true, std::nullopt},
                 {u"gpt-x"_s, true, std::nullopt}, {u""_s, false, std::nullopt}};
    for (const auto& c : casos)
        EXPECT_EQ(Provedores::motorDaCasaCorrigido(c.modelo, c.codigo), c.corrigido)
            << c.modelo.toStdString();

    // The second argument turns the filter on and the third is code mode. Only the house engine of
    // the other mode is dropped; " tesku" is matched despite its space and returned with it.
    const QStringList modelos{u"Lumora"_s, u" tesku"_s, u"outro"_s};
    EXPECT_EQ(Provedores::motoresDoModo(modelos, false, true), modelos);
    EXPECT_EQ(Provedores::motoresDoModo(modelos, true, true), (QStringList{u" tesku"_s, u"outro"_s}));
    EXPECT_EQ(Provedores::motoresDoModo(modelos, true, false), (QStringList{u"Lumora"_s, u"outro"_s}));
}

class Rotulos : public ServicoDeProvedoresTeste {
public:
    void SetUp() override {
        ServicoDeProvedoresTeste::SetUp();
        ProviderProfile casa = perfil(u"casa"_s);
        casa.presetId = u"lumora"_s;
        // Three shapes of metadata: a label not marked as public, one that is, and an entry that
        // is not an object and must be treated as having no label.
        casa.modelInfo =
            lj(R"({"secreto":{"rotulo":" Projeto X "},"aberto":{"rotulo":"Aberto 2","nome_publico":true},
                               "torto":"texto"})");
        ProviderProfile claude = perfil(u"claude"_s);
        claude.presetId = u"conta-claude"_s;
        provedores.definirProvedores({casa, claude});
    }
};

// Through the central state: the model's capabilities come from the turn's side.
class VisaoDoModelo : public EstadoTeste {};

TEST_F(Rotulos, RotuloParaPessoas) {
    // The preset decides the lookup: "opus" has a label under "conta-claude" but is returned
    // unchanged under "outro". "lumora-zu" gets its label even under a preset that is not the
    // house's.
    const struct {
        QString modelo;
        std::optional<QString> preset;
        QString rotulo;
    } casos[] = {
        {u""_s, u"lumora"_s, u""_s},
        {u"opus"_s, u"conta-claude"_s, u"Opus 5.5"_s},
        {u" haiku "_s, u"conta-claude"_s, u"Haiku 4.5"_s},
        {u"opus"_s, u"outro"_s, u"opus"_s},
        {u"lumora-zu"_s, u"conta-claude"_s, u"Vandrel"_s},
        // House models people may not know by name are shown as the house engine.
        {u"desconhecido"_s, u"lumora"_s, u"Lumora 1.0"_s},
        {u"secreto"_s, u"lumora"_s, u"Lumora 1.0"_s},
        {u"aberto"_s, u"lumora"_s, u"Aberto 2"_s},
        {u"lumora-web"_s, u"lumora"_s, u"Lumora"_s},
        {u"torto"_s, u"lumora"_s, u"Lumora 1.0"_s},
        // Without a preset, the active provider's (here the house's, the first one).
        {u"talvex_operador"_s, std::nullopt, u"Vandrel"_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(provedores.rotuloDoModelo(c.modelo, c.preset), c.rotulo) << c.modelo.toStdString();

    // An administrator sees what others do not: the private label, trimmed from " Projeto X ", and
    // the raw id of a model without metadata.
    anfitriao.admin = true;
    EXPECT_EQ(provedores.rotuloDoModelo(u"secreto"_s, u"lumora"_s), u"Projeto X"_s);
    EXPECT_EQ(provedores.rotuloDoModelo(u"desconhecido"_s, u"lumora"_s), u"desconhecido"_s);
}

// The account's role is what makes an administrator.
TEST_F(VisaoDoModelo, AdministradorLeONomeDoServidor) {
    ProviderProfile casa = perfil(u"casa"_s);
    casa.presetId = u"lumora"_s;
    casa.modelInfo = lj(R"({"secreto":{"rotulo":"Projeto X"}})");
    estado().provedores().definirProvedores({casa});
    // No account has been set at this point, so the private label stays hidden. The same call is
    // repeated below with only the role changed.
    EXPECT_EQ(estado().provedores().rotuloDoModelo(u"secreto"_s, u"lumora"_s), u"Lumora 1.0"_s);
    ZuAccount admin;
    admin.role = u"admin"_s;
    estado().sessaoDaConta().definirContaParaTeste(admin);
    EXPECT_EQ(estado().provedores().rotuloDoModelo(u"secreto"_s, u"lumora"_s), u"Projeto X"_s);
}

// Whether a conversation's model sees images: the provider must support vision, and the
// model's metadata may deny it; absent metadata counts as seeing.
TEST_F(VisaoDoModelo, ModeloDaConversaVeImagens) {
    ProviderProfile visao = perfil(u"visao"_s, u"v1"_s);
    visao.supportsVision = true;
    // "sem" and "torto" mark the boundary: a missing vision entry counts as seeing, but one that
    // is present and not a boolean counts as a denial.
    visao.modelInfo = lj(R"({"cego":{"capacidades":{"visao":false}},"olhos":{"capacidades":{"visao":true}},
                            "sem":{"capacidades":{}},"torto":{"capacidades":{"visao":"sim"}}})");
    ProviderProfile semVisao = perfil(u"texto"_s);
    semVisao.supportsVision = false;
    estado().provedores().definirProvedores({visao, semVisao});
    const struct {
        const char* nome;
        QString provedor, modelo;
        bool ve;
    } casos[] = {
        {"default model, no metadata", u"visao"_s, u""_s, true},
        {"metadata allows", u"visao"_s, u"olhos"_s, true},
        {"metadata denies", u"visao"_s, u"cego"_s, false},
        {"capabilities without vision", u"visao"_s, u"sem"_s, true},
        {"vision not a boolean", u"visao"_s, u"torto"_s, false},
        {"provider without vision", u"texto"_s, u"olhos"_s, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(estado().provedores().veImagensNaConversa(conversa(u"c"_s, c.provedor, c.modelo)), c.ve)
            << c.nome;
    // The conversation still names a pair that gave true in the table, so the false comes from the
    // empty provider list alone.
    estado().provedores().definirProvedores({});
    EXPECT_FALSE(estado().provedores().veImagensNaConversa(conversa(u"c"_s, u"visao"_s, u"olhos"_s)))
        << "no provider at all";
}

} // namespace
