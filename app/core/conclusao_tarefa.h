#pragma once

// The deterministic completion audit of a Code turn. So far only what the turn's
// admission asks of it: whether a request is a plain question, and the new execution
// record of a request that asks for an action.

#include "core/execucao_tarefa.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class AcaoDaIa;
struct RespostaFerramenta;

// What an audit found over a turn's tool outcomes.
struct AuditoriaDaTarefa {
    QStringList pendencias; // what blocks the completion
    QStringList avisos;     // what does not block it
    QStringList verificacoes;
    QStringList alteracoes;
    QStringList falhas; // failures left unrepaired
    bool houveAcaoMaterial = false;
    bool houveAlteracao = false;
    bool houveSegundoPlano = false;
};

// One tool outcome as the audit reads it, whatever record it came from (a tool
// result, an AI action, a journal entry).
struct DesfechoDeFerramenta {
    QString ferramenta;
    bool ok = false;
    QString detalhe; // the command line of a command, the path of a file tool
    QString saida;
};

namespace ConclusaoDeterministica {

// After trimming and collapsing white space: false for an empty text; true when it
// holds "?".
bool ehConsulta(const QString& pedido);

// A new record (stage "analisando") only for a Code request outside ZU mode that is
// not a plain question; none otherwise.
std::optional<ExecucaoDaTarefa> iniciar(qint64 agora, bool zu, bool codigo, const QString& pedido);

AuditoriaDaTarefa _auditar(const QList<DesfechoDeFerramenta>& desfechos, bool exigeAcao, bool exigeAlteracao);
AuditoriaDaTarefa auditarRespostas(const QList<RespostaFerramenta>& respostas, bool exigeAcao,
                                   bool exigeAlteracao);
AuditoriaDaTarefa auditarAcoes(const QList<AcaoDaIa>& acoes, bool exigeAcao, bool exigeAlteracao = false);
// Over the record's finished journal entries when it has any, else over the actions,
// with the record's own requirements.
AuditoriaDaTarefa auditarExecucao(const ExecucaoDaTarefa& execucao, const QList<AcaoDaIa>& acoes);

bool _verificacao(const QString& detalhe, const QString& ferramenta, bool ok, const QString& saida);
bool _comandoDeVerificacao(const QString& comando);
bool _alteracaoExigeVerificacao(const QString& ferramenta, const QString& detalhe);
bool _falhaFoiTratada(const QList<DesfechoDeFerramenta>& desfechos, qsizetype i);
bool _alteracao(const QString& ferramenta);
bool _material(const QString& ferramenta);
bool _ehMcp(const QString& ferramenta);

} // namespace ConclusaoDeterministica
