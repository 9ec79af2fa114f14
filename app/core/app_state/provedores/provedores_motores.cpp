// The house engines and the names of models for people.

#include "core/app_state/provedores/provedores.h"
#include "core/registros/ids.h"
#include "runtime_oficial/runtime_oficial.h"

namespace {

const QString kLumora = QStringLiteral("Lumora");
const QString kTesku = QStringLiteral("Tesku");

// Only modelo is trimmed, so motor must come without spaces: " TESKU " matches kTesku.
bool mesmoMotor(const QString& modelo, const QString& motor) {
    return modelo.trimmed().compare(motor, Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QString> Provedores::motorDaCasaCorrigido(const QString& modelo, bool modoCodigo) {
    // Models other than the two house engines are left alone, whatever the mode.
    if (!mesmoMotor(modelo, kLumora) && !mesmoMotor(modelo, kTesku)) return std::nullopt;
    const QString& desejado = modoCodigo ? kTesku : kLumora;
    // This comparison ignores case but not spaces. Outside code mode "lumora" needs no change,
    // while " Lumora " yields the clean "Lumora"; in code mode both yield "Tesku".
    if (modelo.toLower() == desejado.toLower()) return std::nullopt;
    return desejado;
}

// Names that are neither engine pass in both modes, and order is kept. Example: {"Lumora",
// "Tesku", "x"} with the filter on gives {"Tesku", "x"} in code mode and {"Lumora", "x"} outside
// it.
QStringList Provedores::motoresDoModo(const QStringList& modelos, bool filtrar, bool modoCodigo) {
    if (!filtrar) return modelos;
    QStringList saida;
    for (const QString& m : modelos) {
        if (mesmoMotor(m, kTesku) && !modoCodigo) continue;
        if (mesmoMotor(m, kLumora) && modoCodigo) continue;
        saida << m;
    }
    return saida;
}

bool Provedores::usoGerenciadoPeloLumora() const {
    // Follows the open conversation's provider when there is one, through provedorAtivo; with no
    // profiles the answer is false.
    const auto ativo = provedorAtivo();
    return ativo && ehDaCasa(*ativo);
}

std::optional<std::pair<QString, QString>> Provedores::statusDoModelo(const ProviderProfile& perfil,
                                                                      const QString& modelo) {
    if (!perfil.modelInfo.is_object()) return std::nullopt;
    const auto it = perfil.modelInfo.find(json::utf8(modelo));
    if (it == perfil.modelInfo.end() || !it->is_object()) return std::nullopt;
    const Json* status = json::campo(*it, "status");
    const QString textoStatus = status ? json::formaDeTexto(*status) : QString();
    if (textoStatus.isEmpty()) return std::nullopt;
    const Json* dica = json::campo(*it, "status_hint");
    // routes_to stands in only when status_hint is missing or null. With neither, the hint is
    // empty and the status is still returned.
    if (!dica || dica->is_null()) dica = json::campo(*it, "routes_to");
    const QString textoDica = dica && !dica->is_null() ? json::formaDeTexto(*dica) : QString();
    return std::pair{textoDica, textoStatus};
}

namespace {

// The "model_info" entry of a model in the profile of that preset (else the active one).
const Json* entradaDoModelo(const Provedores& provedores, const QString& modelo,
                            const std::optional<QString>& presetId, std::optional<ProviderProfile>& perfil) {
    // The pointer returned leads into this copy of the profile, not into the service's list. The
    // caller owns perfil and must keep it alive, unchanged, while it reads the entry.
    perfil.reset();
    // A named preset that no profile has gives nullptr, with no fallback to the active profile; an
    // absent or empty preset uses the active one.
    if (presetId && !presetId->isEmpty()) {
        for (const ProviderProfile& p : provedores.provedores())
            if (p.presetId == *presetId) {
                perfil = p;
                break;
            }
    } else {
        perfil = provedores.provedorAtivo();
    }
    if (!perfil || !perfil->modelInfo.is_object()) return nullptr;
    const auto it = perfil->modelInfo.find(json::utf8(modelo.trimmed()));
    if (it == perfil->modelInfo.end() || !it->is_object()) return nullptr;
    return &*it;
}

} // namespace

// Both levels must agree: the provider's flag is tested first, and only then is the model's
// metadata asked.
bool Provedores::veImagensNaConversa(const Conversation& conversa) const {
    const auto perfil = provedorDaConversa(conversa);
    return perfil && perfil->supportsVision &&
           _anfitriao.capacidadeDoModeloEm(conversa, QStringLiteral("visao"));
}

QString Provedores::_rotuloDoServidor(const QString& modelo, const std::optional<QString>& presetId) const {
    std::optional<ProviderProfile> perfil;
    const Json* entrada = entradaDoModelo(*this, modelo, presetId, perfil);
    if (!entrada) return {};
    const Json* rotulo = json::campo(*entrada, "rotulo");
    // A label that is missing or not text becomes "", which lets rotuloDoModelo try its next
    // source.
    return rotulo && rotulo->is_string() ? json::qs(*rotulo).trimmed() : QString();
}

bool Provedores::_nomePublicoDoServidor(const QString& modelo, const std::optional<QString>& presetId) const {
    std::optional<ProviderProfile> perfil;
    const Json* entrada = entradaDoModelo(*this, modelo, presetId, perfil);
    if (!entrada) return false;
    const Json* publico = json::campo(*entrada, "nome_publico");
    // Only a real JSON true makes the name public; the text "true" or a missing field keeps it
    // hidden.
    return publico && publico->is_boolean() && publico->get<bool>();
}

QString Provedores::rotuloDoModelo(const QString& modelo, const std::optional<QString>& presetId) const {
    if (modelo.isEmpty()) return {};
    QString preset;
    if (presetId) {
        preset = *presetId;
    } else if (const auto ativo = provedorAtivo()) {
        preset = ativo->presetId.value_or(QString());
    }
    const QString limpo = modelo.trimmed();
    const QString doServidor = _rotuloDoServidor(modelo, presetId);
    const QString doFornecedor =
        preset == u"conta-claude" ? runtime_oficial::rotuloDoModeloDaContaClaude(limpo) : QString();

    // Keys match the trimmed model exactly, letter case included.
    static const QHash<QString, QString> fixos{
        {QStringLiteral("talvex_operador.talvex-operador"), u"Vandrel"_qs},
        {QStringLiteral("talvex_operador"), u"Vandrel"_qs},
        {QStringLiteral("lumora-zu"), u"Vandrel"_qs},
        {QStringLiteral("lumora-web"), u"Lumora"_qs}};
    // First non-empty source wins: the server, the fixed table, the runtime's label, then the
    // model's name as received.
    QString rotulo = doServidor;
    if (rotulo.isEmpty()) rotulo = fixos.value(limpo);
    if (rotulo.isEmpty()) rotulo = doFornecedor;
    if (rotulo.isEmpty()) rotulo = modelo;

    // Outside the house preset, for administrators, or when the server declares the name public,
    // the label goes out as it is.
    if (preset != u"lumora" || _anfitriao.souAdmin() || _nomePublicoDoServidor(modelo, presetId))
        return rotulo;
    static const QStringList publicos{u"lumora"_qs, u"lumora 1.0"_qs, u"zu suporte"_qs, u"vandrel"_qs};
    // Other people see only the listed names. "lumora-zu" without a server label becomes "Vandrel"
    // and stays; a model "abc" without a label becomes "Lumora 1.0". Entries must be lowercase,
    // because the label is lowered before the search.
    return publicos.contains(rotulo.trimmed().toLower()) ? rotulo : u"Lumora 1.0"_qs;
}
