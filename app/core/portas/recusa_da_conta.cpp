/*
 * Recognises an account refusal by its code, either at the start of a failure text or in the
 * details of an LlmException; both paths accept only the list in codigos.
 */
#include "core/portas/recusa_da_conta.h"

#include "core/rede/transport_erro.h"

const QStringList& RecusaDaConta::codigos() {
    static const QStringList c = {QStringLiteral("saldo_insuficiente"), QStringLiteral("limite_do_plano")};
    return c;
}

std::optional<RecusaDaConta> RecusaDaConta::de(const QString& texto) {
    // The separator is part of the match, so a longer code that merely begins with a known one is
    // not taken for it.
    for (const QString& c : codigos())
        if (texto.startsWith(c + u": ")) return RecusaDaConta{c};
    return std::nullopt;
}

std::optional<RecusaDaConta> RecusaDaConta::de(std::exception_ptr falha) {
    if (!falha) return std::nullopt;
    try {
        std::rethrow_exception(falha);
    } catch (const LlmException& e) {
        // A missing status is accepted, but a known code under status 500, for example, is not a
        // refusal.
        if (e.detalhes && e.detalhes->is_object() && (!e.status || *e.status == 402 || *e.status == 429)) {
            if (const Json* c = json::campo(*e.detalhes, "code"); c && c->is_string()) {
                const QString codigo = json::qs(*c);
                if (codigos().contains(codigo)) return RecusaDaConta{codigo};
            }
        }
    } catch (...) {
    }
    return std::nullopt;
}
