#pragma once

// The media of one answer written on this desktop for a shared room: its publisher (only with
// a team credential), the room form of the answer's actions as last published, and at most one
// publication at a time, so a pulse tick never waits for files, hashes or uploads.

#include "core/base/json.h"
#include "core/registros/models.h"
#include "equipe/miniaturas_compartilhadas.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class MidiasDaResposta {
public:
    // None without a team credential (the actions then go to the room without media). `atual`
    // is the answer's session check.
    // `baixarCapa` fetches the account's private video covers (none: they are not published).
    static QCoro::Task<std::unique_ptr<MidiasDaResposta>>
    abrir(QString sala, QString fid, std::function<bool()> atual,
          MiniaturasCompartilhadas::Opcoes::BaixarCapa baixarCapa);
    MidiasDaResposta(std::unique_ptr<MiniaturasCompartilhadas> publicador);
    ~MidiasDaResposta();

    // Starts publishing the live answer's actions unless a publication is running; returns at
    // once.
    void preparar(const Message& viva);
    // The answer's actions in room form (secrets redacted) from the last publication that
    // finished; none before one did.
    const std::optional<Json>& acoes() const;
    // Waits for a running publication, then publishes the final answer's actions.
    QCoro::Task<Json> finais(QList<AcaoDaIa> acoes);
    void fechar();

    struct Estado;

private:
    std::shared_ptr<Estado> _e;
};
