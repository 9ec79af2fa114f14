/*
 * Remembers which side panel each conversation has open and writes the choice to the store's work
 * area preference. The saved map is read once, when `instance` first builds the object; from then
 * on the map in memory answers. `mostrarPainelEm` updates it, starts the save and signals without
 * waiting for the save to end.
 */
#include "ui/chat/area_trabalho.h"

#include "core/app_state/app_state.h"
#include "core/base/assincrono.h"
#include "data/store.h"

#include <memory>

namespace {
std::unique_ptr<AreaTrabalho> g_area;
constexpr std::pair<Painel, const char*> textos[] = {{Painel::arquivo, "arquivo"},
                                                     {Painel::tarefas, "tarefas"},
                                                     {Painel::terminal, "terminal"},
                                                     {Painel::projeto, "projeto"}};
} // namespace

AreaTrabalho& AreaTrabalho::instance() {
    if (!g_area) g_area.reset(new AreaTrabalho());
    return *g_area;
}

void AreaTrabalho::reiniciarParaTeste() {
    g_area.reset();
}

QString AreaTrabalho::texto(Painel painel) {
    for (const auto& [p, t] : textos)
        if (p == painel) return QString::fromLatin1(t);
    return {};
}

AreaTrabalho::AreaTrabalho() {
    const auto salvo = Store::instance().areaTrabalho();
    if (!salvo || !salvo->contains("paineis") || !(*salvo)["paineis"].is_object()) return;
    for (const auto& [id, valor] : (*salvo)["paineis"].items()) {
        // An entry that is no string, or whose name is missing from `textos`, is skipped, and that
        // conversation counts as having no open panel.
        if (!valor.is_string()) continue;
        for (const auto& [p, t] : textos)
            if (valor.get<std::string>() == t) _abertos.insert(QString::fromStdString(id), p);
    }
}

void AreaTrabalho::mostrarPainelEm(Painel painel) {
    const auto& atual = AppState::instance().conversaAtual;
    const QString id = atual ? atual->id : QString();
    _abertos.insert(id, painel);
    // Starts from the stored object, so its keys other than "paineis" survive the save.
    Json objeto = Store::instance().areaTrabalho().value_or(Json::object());
    if (!objeto.is_object()) objeto = Json::object();
    Json paineis = Json::object();
    for (auto it = _abertos.cbegin(); it != _abertos.cend(); ++it)
        paineis[it.key().toStdString()] = texto(it.value()).toStdString();
    objeto["paineis"] = paineis;
    // The object goes in as a parameter because a coroutine keeps its parameters in its own frame,
    // while captures would vanish with the temporary lambda.
    assincrono::soltar(
        [](Json o) -> QCoro::Task<> {
            co_await Store::instance().setAreaTrabalho(std::move(o));
        }(std::move(objeto)),
        u"[area] não salvei: "_qs);
    Q_EMIT mudou();
}

std::optional<Painel> AreaTrabalho::painelAberto(const QString& conversaId) const {
    const auto it = _abertos.constFind(conversaId);
    if (it == _abertos.cend()) return std::nullopt;
    return *it;
}
