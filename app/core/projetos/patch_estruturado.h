#pragma once

// A structured patch: a list of changes ("criar", "editar", "remover") over several files,
// checked and planned in memory so that nothing is written when any change is wrong.

#include "core/base/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct ArquivoDoPatch {
    QString caminho;
    // None: the file did not exist.
    std::optional<QString> antes;
    // None: the file is removed.
    std::optional<QString> depois;
};

class PatchEstruturado {
public:
    // The distinct trimmed paths in order of first appearance; throws ErroDeEstado for a
    // value that is no non-empty list of objects with paths.
    static QStringList caminhos(const Json& alteracoes);
    // The files whose text changes, in the order of `caminhos`; throws ErroDeEstado naming
    // the first wrong change. `atuais` maps every path to its text (none: absent);
    // `quebras` gives the line break of each file to create ("\n" when missing).
    static QList<ArquivoDoPatch> planejar(const Json& alteracoes,
                                          const QHash<QString, std::optional<QString>>& atuais,
                                          const QHash<QString, QString>& quebras);
};
