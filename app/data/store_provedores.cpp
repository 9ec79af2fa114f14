/*
 * Splits provider addresses that carry a credential between two places: the preference list keeps
 * the address without it plus the mark "url_no_cofre", and the vault keeps the full address under
 * a digest of the profile id. _urlsDeProvedores holds the full addresses in memory and
 * _provedoresComUrlNoCofre the marked ids. _migrarECarregarUrlsDeProvedores fills both from
 * storage and has to end before loadProviders, which joins the parts from memory without asking
 * the vault. saveProviders splits them again and brings both up to date.
 */
#include "data/store.h"

#include "core/base/depuracao.h"
#include "core/texto/credencial_na_url.h"
#include "data/store_chaves.h"

namespace ch = store_chaves;

namespace {

bool marcado(const Json& item, const char* chave) {
    const Json* v = json::campo(item, chave);
    return v && v->is_boolean() && v->get<bool>();
}

} // namespace

QList<ProviderProfile> Store::loadProviders() const {
    const QString texto = _texto(ch::providers);
    QList<ProviderProfile> perfis;
    if (texto.trimmed().isEmpty()) return perfis;
    const Json lista = json::ler(texto);
    // Blank text is an empty list of providers, but a stored value of another shape is an error
    // for the caller, not an empty result.
    if (!lista.is_array()) throw json::ErroDeFormato("preference providers is not a list");
    for (const Json& item : lista) {
        ProviderProfile p = ProviderProfile::fromJson(item);
        if (const auto it = _urlsDeProvedores.constFind(p.id); it != _urlsDeProvedores.cend())
            p.baseUrl = credencial_na_url::comCredencial(p.baseUrl, *it);
        perfis << std::move(p);
    }
    return perfis;
}

QCoro::Task<bool> Store::saveProviders(QList<ProviderProfile> perfis) {
    Json lista = Json::array();
    QSet<QString> comCredencial;
    for (const ProviderProfile& p : perfis) {
        Json j = p.toJson();
        if (credencial_na_url::temCredencial(p.baseUrl)) {
            // An address equal to the one in memory is already in the vault, so saving an
            // unrelated change does not write to it.
            if (_urlsDeProvedores.value(p.id) != p.baseUrl) {
                bool ok = true;
                try {
                    co_await _cofre->gravar(ch::cofreProviderUrl + digest(p.id), p.baseUrl);
                } catch (...) {
                    ok = false;
                }
                // The vault comes before the list: if it refuses, the stored list stays as it was,
                // and no address loses its credential without a copy kept.
                if (!ok) co_return false;
                _urlsDeProvedores.insert(p.id, p.baseUrl);
            }
            j["base_url"] = json::js(credencial_na_url::semCredencial(p.baseUrl));
            comCredencial.insert(p.id);
        } else if (_provedoresComUrlNoCofre.contains(p.id) && !_urlsDeProvedores.contains(p.id)) {
            // The vault could not give it at the opening: it stays marked for a later one.
            comCredencial.insert(p.id);
        }
        if (comCredencial.contains(p.id)) j["url_no_cofre"] = true;
        lista.push_back(std::move(j));
    }
    const bool gravou = co_await _gravarJson(ch::providers, lista);
    // Old credentials are erased only after the new list is accepted; until then the stored list
    // may still refer to them.
    if (!gravou) co_return false;
    // Credentials of addresses that lost them, or of profiles that are gone.
    const QStringList antigas = _urlsDeProvedores.keys();
    for (const QString& id : antigas) {
        if (comCredencial.contains(id)) continue;
        _urlsDeProvedores.remove(id);
        co_await _apagarIgnorando(ch::cofreProviderUrl + digest(id));
    }
    _provedoresComUrlNoCofre = comCredencial;
    co_return true;
}

QCoro::Task<> Store::_migrarECarregarUrlsDeProvedores() {
    _urlsDeProvedores.clear();
    _provedoresComUrlNoCofre.clear();
    const QString texto = _texto(ch::providers);
    if (texto.trimmed().isEmpty()) co_return;
    const std::optional<Json> lida = json::tentarLer(texto);
    // An unreadable list is loadProviders' to report; nothing is moved from it.
    if (!lida || !lida->is_array()) co_return;
    // A working copy: it is written back once, after the loop, and only if some address moved.
    Json lista = *lida;
    bool mudou = false;
    for (Json& item : lista) {
        if (!item.is_object()) continue;
        const Json* id = json::campo(item, "id");
        if (!id || !id->is_string()) continue;
        const QString chave = json::qs(*id);
        const Json* base = json::campo(item, "base_url");
        const QString url = base && base->is_string() ? json::qs(*base) : QString();
        if (credencial_na_url::temCredencial(url)) {
            // An older list kept them in the preferences: moved to the vault, or, with the
            // vault refusing, left where they were until a later opening.
            bool ok = true;
            try {
                co_await _cofre->gravar(ch::cofreProviderUrl + digest(chave), url);
            } catch (...) {
                ok = false;
            }
            if (!ok) {
                depuracao::escrever(QStringLiteral("[store] o cofre recusou o endereço de um provedor"));
                // The item stays unchanged, with its full address and no mark, so the next run
                // finds the credential and tries again.
                continue;
            }
            _urlsDeProvedores.insert(chave, url);
            _provedoresComUrlNoCofre.insert(chave);
            item["base_url"] = json::js(credencial_na_url::semCredencial(url));
            item["url_no_cofre"] = true;
            mudou = true;
        } else if (marcado(item, "url_no_cofre")) {
            _provedoresComUrlNoCofre.insert(chave);
            const std::optional<QString> completa = co_await _lerOuNada(ch::cofreProviderUrl + digest(chave));
            // When the vault gives nothing, the id is still marked but has no address in memory;
            // saveProviders recognises that pair and keeps the mark.
            if (completa && !completa->isEmpty()) _urlsDeProvedores.insert(chave, *completa);
        }
    }
    if (mudou) co_await _gravarJson(ch::providers, lista);
}
