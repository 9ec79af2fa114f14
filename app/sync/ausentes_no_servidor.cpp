#include "sync/ausentes_no_servidor.h"

#include "core/base/json.h"
#include "core/rede/transport_erro.h"

#include <QRegularExpression>
#include <algorithm>
#include <vector>

MapaDeInteiros AusentesNoServidor::marcar(MapaDeInteiros registro, const QString& id, qint64 agora) {
    MapaDeInteiros r;
    for (auto it = registro.cbegin(); it != registro.cend(); ++it)
        if (it.value() >= agora - validadeSeg) r.insert(it.key(), it.value());
    r.insert(id, agora);
    return ausentes_no_servidor::manterMaisNovas(std::move(r), limite);
}

bool AusentesNoServidor::contem(const MapaDeInteiros& registro, const QString& id, qint64 agora) {
    const auto it = registro.constFind(id);
    return it != registro.cend() && it.value() >= agora - validadeSeg;
}

namespace ausentes_no_servidor {

std::optional<qint64> revisaoDoConflito(const LlmException& falha) {
    if (falha.status != 409) return std::nullopt;
    QString mensagem;
    if (falha.detalhes && falha.detalhes->is_object())
        if (const Json* m = json::campo(*falha.detalhes, "message")) mensagem = json::formaDeTexto(*m);
    static const QRegularExpression padrao(QStringLiteral(u"revis[aã]o\\s*\\(?\\s*(\\d+)"));
    const auto casou = padrao.match(mensagem);
    if (!casou.hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 n = casou.captured(1).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

MapaDeInteiros manterMaisNovas(MapaDeInteiros mapa, int limite) {
    if (mapa.size() <= limite) return mapa;
    std::vector<std::pair<QString, qint64>> itens;
    itens.reserve(mapa.size());
    for (auto it = mapa.cbegin(); it != mapa.cend(); ++it)
        itens.emplace_back(it.key(), it.value());
    std::stable_sort(itens.begin(), itens.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    MapaDeInteiros r;
    for (int i = 0; i < limite; ++i)
        r.insert(itens[i].first, itens[i].second);
    return r;
}

} // namespace ausentes_no_servidor
