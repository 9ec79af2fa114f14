#pragma once

// A parallel request of the web panel as this desktop accepts it: the operation name, the
// request's own arguments (kept as received, never rewritten), and the rules its keys obey.

#include "core/base/json.h"

#include <QString>
#include <QStringList>

class PedidoParalelo {
public:
    // The operation names, in the order the project status lists them.
    static const QStringList& operacoes();
    // The read-only ones; every other operation writes.
    static bool somenteLeitura(const QString& operacao);

    // The validated request. Throws json::ErroDeFormato "operation_not_allowed" (an unknown
    // operation), "invalid_parallel_request" (a key rule broken) or "invalid_parallel_path"
    // (a path that could leave the work area or touch git's own folder).
    static PedidoParalelo ler(const Json& pedido);

    const QString& operacao() const { return _operacao; }
    const Json& argumentos() const { return _argumentos; }
    // "taskId" when it is text, else empty.
    QString tarefaId() const;
    bool escreve() const { return !somenteLeitura(_operacao); }
    // The text of a key; empty when absent or not text.
    QString texto(const char* chave) const;
    // A boolean key ("staged", "destination"): absent or null read false.
    bool marcado(const char* chave) const;

private:
    QString _operacao;
    Json _argumentos = Json::object();
};
