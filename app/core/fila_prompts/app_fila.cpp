// The local prompt queues of the central state object.

#include "core/fila_prompts/app_fila.h"

#include "core/app_state/app_state.h"
#include "core/registros/ids.h"
#include "data/db.h"

#include <algorithm>

void EstadoFilasPrompts::limpar() {
    for (const auto& f : std::as_const(compartilhadas))
        if (f) f->descartada = true;
    compartilhadas.clear();
    vinculadas.clear();
    aplicadas.clear();
    tomadasEm.clear();
    pausarAoTerminar.clear();
    ++geracao;
}

namespace FilasDePrompts {

std::shared_ptr<FilaRemota> filaCompartilhadaDe(const QString& conversaId) {
    return AppState::instance().filasPrompts.compartilhadas.value(conversaId);
}

bool _leaseDoPlanoViva(const QString& conversaId, const QString& mensagemId) {
    const auto fila = filaCompartilhadaDe(conversaId);
    if (!fila || fila->fechada || fila->descartada || !fila->sincronizada || !fila->executor()) return false;
    if (!fila->leases.contains(mensagemId)) return false;
    for (const Json& item : fila->itens()) {
        const Json* id = json::campo(item, "id");
        const Json* estado = json::campo(item, "state");
        if (id && json::formaDeTexto(*id) == mensagemId)
            return estado && estado->is_string() && json::qs(*estado) == u"running";
    }
    return false;
}

bool pararFilaEmErro(const QString& conversaId) {
    Q_UNUSED(conversaId)
    return true;
}

QCoro::Task<> _executarItemCompartilhado(Conversation conversa, Message mensagem,
                                         std::shared_ptr<FilaRemota> fila) {
    Q_UNUSED(fila)
    co_await AppState::instance()._generate(std::move(conversa), std::move(mensagem));
}

QCoro::Task<> prepararFilaCompartilhada(Conversation conversa, bool criarFila, bool atualizar) {
    Q_UNUSED(conversa)
    Q_UNUSED(criarFila)
    Q_UNUSED(atualizar)
    co_return;
}

QCoro::Task<ResultadoEnvio> _enfileirarCompartilhada(Conversation conversa, QString texto,
                                                     QList<ContentPart> anexos) {
    Q_UNUSED(conversa)
    Q_UNUSED(texto)
    Q_UNUSED(anexos)
    co_return ResultadoEnvio::indisponivel;
}

} // namespace FilasDePrompts

QList<Message> AppState::filaDe(const QString& conversaId) const {
    return filas.porConversa.value(conversaId);
}

void AppState::_pausarFila(const QString& conversaId, MotivoDaParada motivo, const QString& detalhe) {
    if (filaDe(conversaId).isEmpty()) return;
    if (motivo == MotivoDaParada::falhou && !FilasDePrompts::pararFilaEmErro(conversaId)) return;
    if (filasParadas.contains(conversaId)) return;
    filasParadas.insert(conversaId, ParadaDaFila{detalhe, motivo});
}

void AppState::_restaurarFila(const QString& conversaId) {
    // A queue still in memory is the live one; a shared chat's prompts wait on the server.
    if (filas.contains(conversaId) || _conversaOcupada(conversaId) || ehCompartilhada(conversaId)) return;
    if (!conversaAtual || conversaAtual->id != conversaId) return;
    QList<Message> esperando;
    for (const Message& m : std::as_const(mensagens))
        if (m.role == u"user" && m.status == QLatin1String(models::statusNaFila)) esperando << m;
    if (esperando.isEmpty()) return;
    std::stable_sort(esperando.begin(), esperando.end(),
                     [](const Message& a, const Message& b) { return a.createdAt < b.createdAt; });
    filas[conversaId] = esperando;
    // Reopened prompts wait for the person to resume them.
    _pausarFila(conversaId, MotivoDaParada::reaberta, QString());
}

void AppState::retomarFilaEm(const QString& conversaId) {
    if (filaDe(conversaId).isEmpty()) return;
    filasParadas.remove(conversaId);
    notificar();
    _agendarFila();
}
