#include "data/store.h"

#include "data/store_chaves.h"

namespace ch = store_chaves;

QList<ProviderProfile> Store::loadProviders() const {
    const QString texto = _texto(ch::providers);
    QList<ProviderProfile> perfis;
    if (texto.trimmed().isEmpty()) return perfis;
    const Json lista = json::ler(texto);
    if (!lista.is_array()) throw json::ErroDeFormato("preference providers is not a list");
    for (const Json& item : lista)
        perfis << ProviderProfile::fromJson(item);
    return perfis;
}

QCoro::Task<bool> Store::saveProviders(QList<ProviderProfile> perfis) {
    Json lista = Json::array();
    for (const ProviderProfile& p : perfis)
        lista.push_back(p.toJson());
    return _gravarJson(ch::providers, lista);
}
