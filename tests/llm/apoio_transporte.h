#pragma once

// Test helpers of the transports: a history message in one call, and reading an
// event stream to its end, keeping the events and the failure that ended it.

#include "llm/transport.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QStringList>
#include <exception>

namespace apoio {

inline OutMessage mensagem(const QString& role, const QString& conteudo) {
    OutMessage m;
    m.role = role;
    m.content = conteudo;
    return m;
}

struct Coleta {
    QList<LlmEvent> eventos;
    std::exception_ptr erro;

    QStringList tipos() const {
        QStringList t;
        for (const LlmEvent& e : eventos)
            t << e.type();
        return t;
    }
    QList<LlmEvent> doTipo(const QString& tipo) const {
        QList<LlmEvent> r;
        for (const LlmEvent& e : eventos)
            if (e.type() == tipo) r << e;
        return r;
    }
    // The text of the failure (an LlmException's own text), empty without one.
    QString textoDoErro() const {
        try {
            if (erro) std::rethrow_exception(erro);
        } catch (const LlmException& e) {
            return e.mensagem;
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    std::optional<LlmException> llm() const {
        try {
            if (erro) std::rethrow_exception(erro);
        } catch (const LlmException& e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
};

inline QCoro::Task<Coleta> coletar(QCoro::AsyncGenerator<LlmEvent> g) {
    Coleta c;
    try {
        QCORO_FOREACH(LlmEvent & e, g) {
            c.eventos << e;
        }
    } catch (...) {
        c.erro = std::current_exception();
    }
    co_return c;
}

} // namespace apoio
