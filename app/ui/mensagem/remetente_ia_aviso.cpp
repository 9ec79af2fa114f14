/*
 * Turns a model name and an optional provider profile into the sender shown on a notification:
 * name, key, picture, glyph and background colour. The brand is settled first, then a separate
 * test for Z.ai overrides most brand choices. The two results pick the glyph and colour and the
 * organisation names whose logo is looked up in the caller's table. Nothing is downloaded here:
 * the sender only carries a function that fetches the logo.
 */
#include "ui/mensagem/remetente_ia_aviso.h"

#include "core/avisos/imagem_publica_aviso.h"
#include "ia_local/ia_local.h"
#include "ui/base/marca_provedor.h"
#include "ui/base/tema.h"

#include <QUrl>

namespace {

// The light scheme the senders' colours come from.
constexpr QRgb kSementeDosRemetentes = 0xFF4763A9;

struct Visual {
    char32_t glifo; // drawn in the system font: no brand icon font ships on this desktop
    // Empty when the brand has no colour of its own; the caller then takes one from the light
    // scheme, `naSuperficie` choosing between its two candidates.
    std::optional<QRgb> cor;
    bool primaria = false;
    bool naSuperficie = false;
};

Visual visualDe(MarcaProvedor marca) {
    switch (marca) {
    case MarcaProvedor::lumora:
        return {U'\u2726', std::nullopt, true};
    case MarcaProvedor::openai:
        return {U'O', std::nullopt, false, true};
    case MarcaProvedor::anthropic:
        return {U'A', 0xFFD97757};
    case MarcaProvedor::gemini:
        return {U'G', 0xFF8E75B2};
    case MarcaProvedor::copilot:
        return {U'C', std::nullopt, false, true};
    case MarcaProvedor::meta:
        return {U'M', 0xFF0467DF};
    case MarcaProvedor::qwen:
        return {U'Q', 0xFF6950EF};
    case MarcaProvedor::ollama:
        return {U'O', std::nullopt, false, true};
    case MarcaProvedor::mistral:
        return {U'M', 0xFFFA520F};
    case MarcaProvedor::deepseek:
        return {U'D', 0xFF5786FE};
    case MarcaProvedor::openrouter:
        return {U'R', std::nullopt, false, true};
    case MarcaProvedor::generico:
        break;
    }
    // Reached by `generico`, and by a value outside the enumeration.
    return {U'\u2601', std::nullopt, true};
}

// Keys to try in the logo table, in order of preference. `zai` is tested before the brand, so a
// GLM model whose brand came out as `qwen` still looks under "zai-org" first. An empty list means
// no logo.
QStringList organizacoesDe(MarcaProvedor marca, bool zai) {
    if (zai) return {u"zai-org"_qs, u"z.ai"_qs, u"zhipuai"_qs, u"glm"_qs};
    switch (marca) {
    case MarcaProvedor::qwen:
        return {u"qwen"_qs};
    case MarcaProvedor::gemini:
        return {u"google"_qs, u"gemma"_qs};
    case MarcaProvedor::openai:
        return {u"openai"_qs};
    case MarcaProvedor::anthropic:
        return {u"anthropic"_qs};
    case MarcaProvedor::deepseek:
        return {u"deepseek"_qs, u"deepseek-ai"_qs};
    case MarcaProvedor::meta:
        return {u"meta"_qs, u"meta-llama"_qs};
    case MarcaProvedor::mistral:
        return {u"mistralai"_qs};
    default:
        return {};
    }
}

bool ehHostZai(const QString& host) {
    const QString dominio = QString::fromUtf16(remetente_ia_aviso::kDominioZai);
    // The added dot accepts subdomains but not a longer name that merely ends in the same letters.
    return host == dominio || host.endsWith(u'.' + dominio);
}

} // namespace

RemetenteDoAviso remetenteIaDoAviso(const QString& modelo, const std::optional<ProviderProfile>& perfil,
                                    const QHash<QString, QString>& logosPorOrganizacao) {
    const MarcaProvedor marca = marca_provedor::marcaProvedorDaResposta(modelo, perfil);
    // Lowercased once because the searches below are case-sensitive: "GLM-4" matches as "glm-4".
    const QString texto = perfil ? QStringList{perfil->runtimeId, perfil->presetId.value_or(QString()),
                                               perfil->id, perfil->name, modelo}
                                       .join(u' ')
                                       .toLower()
                                 : (u"    "_qs + modelo).toLower();
    const QUrl base(perfil ? perfil->baseUrl : QString());
    const QString host = base.isValid() ? base.host().toLower() : QString();
    const bool zai = marca != MarcaProvedor::lumora &&
                     (texto.contains(u"glm") || texto.contains(u"z.ai") || texto.contains(u"qwen-zai") ||
                      texto.contains(u"zai-org") || texto.contains(u"zhipu") || ehHostZai(host));

    const Visual v = visualDe(marca);
    const tema::Cores esquema = tema::coresDe(kSementeDosRemetentes, false);
    QRgb cor = v.cor.value_or(v.naSuperficie ? esquema.naSuperficie.rgba() : esquema.primaria.rgba());

    QString logo;
    for (const QString& org : organizacoesDe(marca, zai)) {
        const QString caminho = logosPorOrganizacao.value(org);
        // The first accepted path wins; a refused one lets the next name be tried.
        if (ia_local::caminhoDeLogoSeguro(caminho)) {
            logo = caminho;
            break;
        }
    }

    RemetenteDoAviso r;
    r.nome = modelo;
    // The model is not part of the key, so two models of one brand with the same logo share it.
    // Without a logo a Z.ai sender gets "ia:zai:".
    r.chave = u"ia:"_qs + (zai ? u"zai"_qs : marca_provedor::nomeDaMarca(marca)) + u":"_qs + logo;
    if (zai)
        r.asset = u"assets/provedores/zai.png"_qs;
    else if (marca == MarcaProvedor::lumora)
        r.asset = u"assets/sinapses/bit-retrato.webp"_qs;
    if (!logo.isEmpty()) {
        const QString endereco =
            QString::fromUtf16(remetente_ia_aviso::kBasePublica) + u"/ia-local/"_qs + logo;
        // The address is captured by value, since the function may run after this call has
        // returned.
        r.carregarFoto = [endereco] { return ImagensPublicasDosAvisos::baixar(endereco); };
    }
    if (!zai) r.icone = IconeDoAviso{v.glifo, QString(), QString()};
    r.corDeFundo = zai ? QRgb(0xFFF5F5F5) : cor;
    return r;
}
