#include "core/texto/credencial_na_url.h"

#include "core/texto/redator.h"

#include <QUrl>
#include <QUrlQuery>

namespace credencial_na_url {

QString semCredencial(const QString& url) {
    QUrl u(url.trimmed());
    if (!u.isValid() || u.scheme().isEmpty() || u.host().isEmpty()) return url;
    bool mudou = false;
    if (!u.userInfo().isEmpty()) {
        u.setUserInfo(QString());
        mudou = true;
    }
    if (u.hasQuery()) {
        const QUrlQuery consulta(u);
        QList<std::pair<QString, QString>> ficam;
        for (const auto& [nome, valor] : consulta.queryItems()) {
            if (RedatorDeSegredos::parametroDeSegredo(nome))
                mudou = true;
            else
                ficam.append({nome, valor});
        }
        if (mudou) {
            QUrlQuery resto;
            resto.setQueryItems(ficam);
            if (ficam.isEmpty())
                u.setQuery(QString());
            else
                u.setQuery(resto);
        }
    }
    return mudou ? u.toString() : url;
}

bool temCredencial(const QString& url) {
    return semCredencial(url) != url;
}

QString comCredencial(const QString& endereco, const std::optional<QString>& completa) {
    if (completa && !completa->isEmpty() && semCredencial(*completa) == endereco) return *completa;
    return endereco;
}

} // namespace credencial_na_url
