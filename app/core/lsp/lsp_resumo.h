#pragma once

// Readable texts from language-server answers: a definition with its excerpts, a hover's
// description and a call hierarchy. Pure functions of an answer, apart from reading the
// excerpts; they never fail (malformed parts are skipped).

#include "core/base/json.h"

#include <QString>
#include <optional>
#include <vector>

namespace ResumoLsp {

// One place: a document URI and 1-based line and column.
struct Local {
    QString uri;
    int linha = 0;
    int coluna = 0;
    bool operator==(const Local&) const = default;
};
// How a URI is shown: relative to the root when below it, else the URI itself.
struct Exibicao {
    QString texto;
    bool dentro = false;
    std::optional<QString> caminho;
};

QString definicao(const Json& resposta, const QString& raiz, const QString& servidor);
QString descricao(const Json& resposta, const QString& servidor);
QString textoDoHover(const Json& resposta);
QString chamadas(const Json& resposta, const QString& raiz, const QString& servidor);

std::vector<Local> locaisDe(const Json& resposta);
std::optional<Local> _localDoItem(const Json& item);
std::optional<Local> _localDeIntervalo(const Json& uri, const Json& intervalo);
Exibicao _exibir(const QString& raiz, const QString& uri);
// Lines line-2 .. line+2 of a file of at most 2 MiB opened beneath `raiz`, the asked one marked
// ">"; "" otherwise (also for a file that is a link out of the root).
QString _trecho(const QString& raiz, const QString& caminho, int linha);

} // namespace ResumoLsp
