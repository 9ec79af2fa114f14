#include "ui/mensagem/message_view.h"

#include "core/registros/execucao_tarefa.h"

using namespace Qt::StringLiterals;

namespace message_view {

bool mensagemTemEstadoVisualFinal(const Message& m) {
    if (m.status == QLatin1StringView(models::statusConcluida) ||
        m.status == QLatin1StringView(models::statusFalhou) ||
        m.status == QLatin1StringView(models::statusCancelada))
        return true;
    return m.execucao && m.execucao->etapa() == u"concluida"_s;
}

bool respostaEstaVisualmenteEmStreaming(const Message& m, bool transmitindo) {
    return transmitindo && m.role == u"assistant"_s &&
           m.status != QLatin1StringView(models::statusBloqueada) && !mensagemTemEstadoVisualFinal(m);
}

} // namespace message_view
