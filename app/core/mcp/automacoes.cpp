/*
 * Holds the automations in memory and reconciles them with the account's copy. Local edits are
 * marked pending and deletions leave a marker with the revision; paraSincronia sends both, and
 * aplicarSincronia rebuilds the list from the answer. That answer also yields the ids to run now,
 * which executarAgora can look up because the new list is already in place.
 */
#include "core/mcp/automacoes.h"

namespace {

QString textoDe(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

// A missing or non-numeric field counts as 0, so revisions, intervals and run-now times can be
// compared without further checks.
qint64 inteiroDe(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v && v->is_number() ? json::inteiroTruncado(o, chave).value_or(0) : 0;
}

} // namespace

QString Automacao::id() const {
    return textoDe(dados, "id");
}

QString Automacao::aparelhoId() const {
    return textoDe(dados, "aparelho_id");
}

bool Automacao::pendenteSync() const {
    const Json* v = json::campo(dados, "pendente_sync");
    return v && v->is_boolean() && v->get<bool>();
}

Automacoes& Automacoes::instance() {
    static Automacoes a;
    return a;
}

void Automacoes::salvar(Automacao automacao) {
    automacao.dados["pendente_sync"] = true;
    const QString id = automacao.id();
    bool trocou = false;
    for (Automacao& a : _lista)
        if (a.id() == id) {
            a = automacao;
            trocou = true;
        }
    if (!trocou) _lista.append(std::move(automacao));
    if (aoMudar) aoMudar();
}

void Automacoes::apagar(const QString& id) {
    // The marker is taken before the removal because the revision comes from the entry itself. An
    // unknown id leaves no marker.
    for (const Automacao& a : std::as_const(_lista))
        if (a.id() == id) _apagadas.insert(id, inteiroDe(a.dados, "revisao"));
    _lista.removeIf([&](const Automacao& a) { return a.id() == id; });
    if (aoMudar) aoMudar();
}

Json Automacoes::paraSincronia(const QString& idAparelho) const {
    Json lista = Json::array();
    for (const Automacao& a : _lista) {
        Json e = a.dados;
        // The interval stays on this device.
        e.erase("intervalo_minutos");
        e["aparelho_id"] = json::js(a.aparelhoId().isEmpty() ? idAparelho : a.aparelhoId());
        lista.push_back(std::move(e));
    }
    // Markers are sent again on each sync until the account's list mentions their id for this
    // device.
    for (auto it = _apagadas.cbegin(); it != _apagadas.cend(); ++it) {
        Json m = Json::object();
        m["id"] = json::js(it.key());
        m["revisao"] = it.value();
        m["apagada"] = true;
        m["aparelho_id"] = json::js(idAparelho);
        lista.push_back(std::move(m));
    }
    return lista;
}

QStringList Automacoes::aplicarSincronia(const Json& daConta, const QString& idAparelho) {
    _idAparelho = idAparelho;
    QList<Automacao> novas;
    QSet<QString> vistas;
    QStringList executar;
    auto local = [&](const QString& id) -> const Automacao* {
        for (const Automacao& a : std::as_const(_lista))
            if (a.id() == id) return &a;
        return nullptr;
    };
    if (daConta.is_array())
        for (const Json& e : daConta) {
            if (!e.is_object() || textoDe(e, "aparelho_id") != idAparelho) continue;
            const QString id = textoDe(e, "id");
            if (id.isEmpty()) continue;
            // Marked as seen before the deletion test: otherwise a pending local copy of an
            // automation deleted in the account would be kept by the second loop.
            vistas.insert(id);
            _apagadas.remove(id);
            const Json* apagada = json::campo(e, "apagada");
            if (apagada && apagada->is_boolean() && apagada->get<bool>()) continue;
            Automacao a{e};
            a.dados["pendente_sync"] = false;
            const Automacao* antes = local(id);
            if (textoDe(e, "sinapse_id").isEmpty() && antes && !textoDe(antes->dados, "sinapse_id").isEmpty())
                a.dados["sinapse_id"] = antes->dados["sinapse_id"];
            // The interval is never sent to the account, so the local value wins: 15 stays 15,
            // while an automation new to this device, or one with 0, gets 60.
            const qint64 intervalo = antes ? inteiroDe(antes->dados, "intervalo_minutos") : 0;
            a.dados["intervalo_minutos"] = intervalo > 0 ? intervalo : intervaloPadraoMinutos;
            // With a request at 500 and a confirmation at 300, the confirmation becomes 500 and
            // the id is returned once; equal times ask for nothing.
            if (inteiroDe(a.dados, "executar_agora_em") >
                inteiroDe(a.dados, "executar_agora_confirmado_em")) {
                a.dados["executar_agora_confirmado_em"] = a.dados["executar_agora_em"];
                executar.append(id);
            }
            novas.append(std::move(a));
        }
    // What the account did not mention: pending entries stay and are assigned to this device,
    // while synced ones owned by this device or by none are dropped.
    for (const Automacao& a : std::as_const(_lista)) {
        if (vistas.contains(a.id())) continue;
        const QString dono = a.aparelhoId();
        if (a.pendenteSync()) {
            Automacao pendente = a;
            pendente.dados["aparelho_id"] = json::js(idAparelho);
            novas.append(std::move(pendente));
        } else if (!dono.isEmpty() && dono != idAparelho) {
            novas.append(a); // another device's automation stays as it was
        }
    }
    // Swapped in last, since `antes` points into the old list. `aoMudar` is not called, so
    // adopting an answer does not ask for another sync.
    _lista = std::move(novas);
    return executar;
}

void Automacoes::executarAgora(const QString& id) {
    for (const Automacao& a : std::as_const(_lista))
        if (a.id() == id) {
            if (podeRodar && !podeRodar(a)) return;
            if (executor) executor(a);
            return;
        }
}

void Automacoes::reiniciarParaTeste() {
    _lista.clear();
    _apagadas.clear();
    _idAparelho.clear();
    executor = nullptr;
    podeRodar = nullptr;
    aoMudar = nullptr;
}
