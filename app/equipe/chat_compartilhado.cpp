#include "equipe/chat_compartilhado.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "equipe/equipe_estado.h"
#include "sync/zu_sync.h"

using namespace Qt::StringLiterals;

namespace {
constexpr QStringView kPrefixoDaSala = u"sala_";

QCoro::Task<> avisarPresenca(QString sala) {
    Json corpo = Json::object();
    corpo["digitando"] = true;
    auto pedido = EquipeApi::pedir("POST", u"/sala/"_s + ZeViru::segmento(sala) + u"/presenca"_s, corpo);
    co_await std::move(pedido);
}
} // namespace

ChatCompartilhado& ChatCompartilhado::instance() {
    static ChatCompartilhado c;
    return c;
}

void ChatCompartilhado::reiniciarParaTeste() {
    _ultimoDigitandoMs = 0;
}

std::optional<QString> ChatCompartilhado::salaDe(const QString& conversaId) const {
    if (!conversaId.startsWith(kPrefixoDaSala)) return std::nullopt;
    const QString sala = conversaId.mid(kPrefixoDaSala.size());
    if (sala.isEmpty()) return std::nullopt;
    return sala;
}

void ChatCompartilhado::digitando(const std::optional<QString>& conversaId) {
    if (!conversaId) return;
    const std::optional<QString> sala = salaDe(*conversaId);
    if (!sala) return;
    const qint64 agora = relogio::agoraMs();
    // Whole seconds since the last report must be above 2.
    if ((agora - _ultimoDigitandoMs) / 1000 <= 2) return;
    _ultimoDigitandoMs = agora;
    assincrono::soltar(avisarPresenca(*sala), u"[equipe] presenca: "_s);
}
