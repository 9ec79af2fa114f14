#pragma once

// How a task run reads on screen: its proof, its evidence lines and its completion
// criteria turned into lines with a tone, and the colour of each tone. The task card under
// an answer shows them in its "Resumo verificável", "Critérios de conclusão" and
// "Evidências executadas" sections. (The visual context of a chat, `ContextoVisual`, lives
// with the Lumora label in ui/base/rotulo_lumora.)

#include "core/registros/execucao_tarefa.h"
#include "core/registros/leitura_da_execucao.h"
#include "core/registros/models.h"

#include <QColor>
#include <QList>
#include <QString>

namespace tema {
struct Cores;
}

// In this order.
enum class TomDaLinha { sucesso, neutro, atencao, falha };
enum class EstadoDoCriterio { cumprido, naoCumprido, naoVerificado };

struct LinhaVisual {
    QString texto;
    TomDaLinha tom = TomDaLinha::neutro;
    bool operator==(const LinhaVisual&) const = default;
};

struct EstadoDeCriterio {
    EstadoDoCriterio estado = EstadoDoCriterio::naoVerificado;
    QString texto;
    bool operator==(const EstadoDeCriterio&) const = default;
};

namespace execucao_visual {

// The lines of a run's proof (the record's "comprovante"): persistence, confirmed actions,
// persisted files, verifications, the missing-verification warning of a code change,
// failures and the recoverable handoff. Empty without a proof.
QList<LinhaVisual> itensDoResumoVerificavel(const ExecucaoDaTarefa& execucao);
// One evidence line as it reads: a task's end, an "OK · " or "FALHA · " line, or neutral.
LinhaVisual lerEvidencia(const QString& evidencia);
// One state per completion criterion, in the criteria's order.
QList<EstadoDeCriterio> estadoDosCriterios(const ExecucaoDaTarefa& execucao, const QList<AcaoDaIa>& acoes);
QColor corDoTom(TomDaLinha tom, const tema::Cores& cores);

} // namespace execucao_visual
