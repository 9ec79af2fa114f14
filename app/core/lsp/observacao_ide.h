#pragma once

// Small services that make the project panel and the terminal feel like a light IDE: the
// command that runs or tests a project file, the file changes a conversation's latest agent
// run reported, the occurrences of a search text, a file reference clicked in terminal
// output, and the code problems of a language server's diagnostics. Plain functions over
// texts; they never fail (an unusable input gives none or an empty list).

#include "core/base/json.h"
#include "core/registros/execucao_tarefa.h"
#include "core/registros/models.h"
#include "core/terminal/resumo_de_testes.h"

#include <QList>
#include <QString>
#include <optional>

enum class TipoMudancaObservada { adicionada, modificada, removida };

struct MudancaObservada {
    QString caminho; // relative, "/" separators
    TipoMudancaObservada tipo = TipoMudancaObservada::modificada;
    bool operator==(const MudancaObservada&) const = default;
};

namespace observacao_ide {

QString extensaoParaTeste(const QString& caminho);
bool _relativoSeguro(const QString& caminho);
bool arquivoExecutavelNoLumora(const QString& caminho);
bool arquivoDeTesteNoLumora(const QString& caminho);
// "python -m pytest 'tests/test_api.py'" and the like; none when the file cannot run so.
std::optional<QString> comandoContextualDoArquivo(const QString& caminho, bool comoTeste);
// The execution state of the conversation's latest assistant answer that carries one.
std::optional<ExecucaoDaTarefa> execucaoObservadaDaConversa(const QList<Message>& mensagens,
                                                             const QString& conversaId);
QList<MudancaObservada> mudancasObservadasDaConversa(const QList<Message>& mensagens, const QString& conversaId);
// Offsets of the non-overlapping matches of the trimmed search text, ignoring case.
QList<qsizetype> ocorrenciasNoTexto(const QString& texto, const QString& busca);

} // namespace observacao_ide

namespace servicos_desenvolvimento {

struct ReferenciaDeTerminal {
    QString caminho; // as written in the output
    int linha = 1;
    bool operator==(const ReferenciaDeTerminal&) const = default;
};
// The "path:line" reference under the clicked offset of one line of terminal output.
std::optional<ReferenciaDeTerminal> referenciaDeTerminal(const QString& linha, qsizetype deslocamento);
// The code problems of a diagnostics list for one file.
QList<ProblemaCodigo> problemasDoLsp(const Json& diagnosticos, const QString& caminho);

} // namespace servicos_desenvolvimento
