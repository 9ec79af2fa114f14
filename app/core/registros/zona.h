#pragma once

// The per-call context of a turn and of everything it awaits: plan mode, the companion's
// folder fence, the project's permission scope, the parallel-task mark, the authorised
// write scope, the edit context and the conversation the work belongs to. It is passed down the calls
// explicitly and copied into every continuation, so two turns running at once never see each other's values.
// Never global.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class ContextoDeEdicao;
struct EscritaAutorizada;

struct Zona {
    // Plan mode counts as on only when this is exactly true.
    std::optional<bool> modoPlano;
    // Set while the work runs inside a companion's fence: the folders released to it.
    std::optional<QStringList> cercaDaSinapse;
    // The permission scope: its owner and the project's catalogue identity.
    std::optional<QString> donoDasPermissoes;
    std::optional<QString> projetoDasPermissoes;
    // The conversation the work is done for (status marks of the list).
    std::optional<QString> conversa;
    // The edit session of the answer the work belongs to (see ContextoDeEdicao).
    std::shared_ptr<const ContextoDeEdicao> edicao;
    // The checkpoint context's guard: checkpoints of this work call it before they
    // touch the project, and stop when it throws.
    std::function<void()> guardaDoCheckpoint;
    // Set while a worker runs in its own parallel work area.
    bool tarefaParalela = false;
    // The authorised write scope the work runs in (see Permissoes::rodarComEscritaAutorizada).
    std::shared_ptr<EscritaAutorizada> escrita;

    Zona comModoPlano(bool ligado) const {
        Zona z = *this;
        z.modoPlano = ligado;
        return z;
    }
    // The first folder released to the companion; empty outside a fence or when none was released.
    QString primeiraPastaDaCerca() const {
        return cercaDaSinapse && !cercaDaSinapse->isEmpty() ? cercaDaSinapse->first() : QString();
    }
    Zona comConversa(const QString& id) const {
        Zona z = *this;
        z.conversa = id;
        return z;
    }
};
