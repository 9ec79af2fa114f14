#pragma once

// Quick-open over a project map: files found by a few typed letters in their name, their
// path or one of their symbol lines, best first, without touching the disk.

#include "core/projetos/inteligencia_projeto.h"

#include <QList>
#include <QString>

// One hit: the file, what the list shows (its path, or a symbol line, " — " and the path)
// and its score.
struct ItemBuscaRapida {
    ArquivoIndexado arquivo;
    QString texto;
    int pontos = 0;
};

class BuscaRapidaProjeto {
public:
    static constexpr int kMaximoDeItens = 40;

    // At most 40 hits, best first; with no word, the first 40 files in path order.
    QList<ItemBuscaRapida> buscar(const MapaDoProjeto& mapa, const QString& consulta) const;
    // 8 minus the length difference (at least 1) when the word's characters appear in the
    // name in order, else 0.
    static int _subsequencia(QStringView nome, QStringView palavra);
};
