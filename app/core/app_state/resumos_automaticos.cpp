/*
 * Writes the topic summary of a conversation with the conversation's own model and keeps it in
 * `estado.resumos`, and in the store once preferences are loaded. A request takes the
 * conversation's runner from a map held by a child object of the state and hands it `resumir` as
 * the job. While that job runs, the id sits in `resumosEmCurso`. The runner found in the map also
 * serves as the permission to write: after a wait, `ainda` compares it with the job's own runner
 * before the summary or the mark is touched.
 */
#include "core/app_state/resumos_automaticos.h"

#include "core/app_state/app_state.h"
#include "core/app_state/provedores/provedores.h"
#include "core/base/depuracao.h"
#include "core/base/sincronia_coalescida.h"
#include "data/db.h"
#include "data/store.h"
#include "llm/cerebro.h"

#include <QHash>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One coalescing runner per conversation, kept beside the state object (and gone with it).
class SincroniasDeResumo : public QObject {
public:
    explicit SincroniasDeResumo(QObject* pai) : QObject(pai) { setObjectName(u"sincronias-de-resumo"_s); }
    QHash<QString, std::shared_ptr<SincroniaCoalescida>> porConversa;
};

// Created on first use and owned by the state through the Qt parent. The class has no Q_OBJECT, so
// the lookup depends on the object name, which must stay unique among the state's direct children.
SincroniasDeResumo& sincronias(AppState& estado) {
    auto* s = estado.findChild<SincroniasDeResumo*>(u"sincronias-de-resumo"_s, Qt::FindDirectChildrenOnly);
    return s ? *s : *new SincroniasDeResumo(&estado);
}

bool conta(const Message& m) {
    if (m.role != u"user" && m.role != u"assistant") return false;
    if (m.status == QLatin1String(models::statusStreaming) || m.status == QLatin1String(models::statusNaFila))
        return false;
    return !m.text().trimmed().isEmpty();
}

// Deleting the conversation drops its runner: a run of a dropped runner writes nothing.
bool ainda(AppState& estado, const QString& id, const std::weak_ptr<SincroniaCoalescida>& propria) {
    // The test for null matters: with the map entry gone and the runner destroyed, both sides
    // would be null and compare equal. A conversation forgotten and requested again has a new
    // runner, so the old job still gets false.
    const auto atual = sincronias(estado).porConversa.value(id);
    return atual && atual == propria.lock();
}

QCoro::Task<> resumir(AppState* estado, QString id, std::weak_ptr<SincroniaCoalescida> propria) {
    if (!ainda(*estado, id, propria)) co_return;
    // Marked and announced before the first wait, so the interface shows the run from its start.
    estado->resumosEmCurso.insert(id);
    estado->notificar();
    try {
        const auto conversa = co_await Db::instance().getConversation(id);
        const auto perfil = conversa && !conversa->segundoPlano
                                ? estado->provedores().provedorDaConversa(conversa)
                                : std::nullopt;
        if (perfil) {
            QList<Message> mensagens;
            for (const Message& m : co_await Db::instance().listMessages(id))
                if (m.conversationId == id && conta(m)) mensagens << m;
            // One prompt whose answer is still streaming counts as 1, so the model is not called
            // yet.
            if (mensagens.size() >= 2) {
                const QString chave = co_await estado->provedores().keyOf(perfil->id);
                const QString modelo = conversa->model.isEmpty() ? perfil->model : conversa->model;
                auto pedido =
                    TituloAutomatico::emTopicos(Cerebro::instance(), chave, mensagens, modelo, *perfil);
                const QString resumo = (co_await std::move(pedido)).trimmed();
                // The model call may take long and the conversation may be forgotten meanwhile,
                // hence the second check. An empty reply leaves the old summary in place.
                if (!resumo.isEmpty() && ainda(*estado, id, propria)) {
                    estado->resumos.insert(id, resumo);
                    Store& s = Store::instance();
                    if (s.preferenciasCarregadas()) co_await s.setResumosConversas(estado->resumos);
                }
            }
        }
    } catch (...) {
        depuracao::escrever(u"[resumo-automatico] "_s + id + u": "_s +
                            depuracao::textoDoErro(std::current_exception()));
    }
    // A dropped run must leave the mark alone, because a newer runner for the same id may have set
    // it.
    if (ainda(*estado, id, propria)) estado->resumosEmCurso.remove(id);
    estado->notificar();
}

} // namespace

namespace app_state {

QCoro::Task<> atualizarResumoAutomatico(AppState& estado, QString id, bool forcar) {
    id = id.trimmed();
    if (id.isEmpty()) co_return;
    if (!forcar && !estado.resumos.value(id).isEmpty()) co_return;
    std::shared_ptr<SincroniaCoalescida>& vaga = sincronias(estado).porConversa[id];
    // `vaga` refers into the hash, so it is copied to a local before anything suspends or changes
    // the map.
    if (!vaga) vaga = std::make_shared<SincroniaCoalescida>();
    // Held here: deleting the conversation may drop the map's copy during the run.
    const std::shared_ptr<SincroniaCoalescida> sincronia = vaga;
    AppState* dono = &estado;
    // Weak, so that the job does not keep its own runner alive and `ainda` can see that it was
    // dropped.
    const std::weak_ptr<SincroniaCoalescida> propria = sincronia;
    SincroniaCoalescida::Trabalho trabalho = [dono, id, propria]() { return resumir(dono, id, propria); };
    co_await sincronia->executar(std::move(trabalho));
}

QString resumoDaConversa(const AppState& estado, const QString& id) {
    return estado.resumos.value(id.trimmed());
}

bool resumoEmCurso(const AppState& estado, const QString& id) {
    return estado.resumosEmCurso.contains(id.trimmed());
}

void esquecerSincroniaDeResumo(AppState& estado, const QString& id) {
    sincronias(estado).porConversa.remove(id);
}

void esquecerSincroniasDeResumo(AppState& estado) {
    sincronias(estado).porConversa.clear();
}

} // namespace app_state
