#pragma once

// Quick-open over a project map: files found by a few typed letters in their name, their
// path or one of their symbol lines, best first, without touching the disk.

#include "core/indice/inteligencia_projeto.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// One hit: the file, what the list shows (its path, or a symbol line, " — " and the path)
// and its score.
struct ItemBuscaRapida {
    ArquivoIndexado arquivo;
    QString texto;
    int pontos = 0;
};

// What the quick search derives once from a map, so a keystroke only compares: the lower-cased
// forms, the lower-cased paths one after another in one text (read in order, they stream from
// memory instead of each being fetched from its own allocation), where each path and each
// file's name starts in that text, and which characters each path holds (a word with a character its path
// lacks matches neither the name nor the path, so those are not read), and each file's place in path order
// (empty when the files are already in that order, as an index's map is).
struct PreparoDaBuscaRapida {
    std::shared_ptr<const FormasMinusculasDoMapa> formas;
    QString caminhos;
    std::vector<int> inicioDoCaminho; // one more than the files: where the text ends
    std::vector<int> inicioDoNome;
    std::vector<quint64> caracteresDoCaminho;
    std::vector<int> ordem;

    static quint64 _caracteresDe(QStringView texto);

private:
    static quint64 _bitDe(char16_t c) {
        if (c >= u'a' && c <= u'z') return quint64(1) << (c - u'a');
        if (c >= u'0' && c <= u'9') return quint64(1) << (26 + c - u'0');
        return quint64(1) << (36 + c % 28);
    }
};

class BuscaRapidaProjeto {
public:
    static constexpr int kMaximoDeItens = 40;

    // Made once per map (its files are not changed after it is made); safe to share between
    // threads once made.
    static std::shared_ptr<const PreparoDaBuscaRapida> preparar(const MapaDoProjeto& mapa);

    // At most 40 hits, best first; with no word, the first 40 files in path order.
    QList<ItemBuscaRapida> buscar(const MapaDoProjeto& mapa, const QString& consulta) const;
    // The same over what `preparar` made for `mapa`. `conferir`, called between blocks of
    // files, may throw to end a search nobody waits for any more.
    QList<ItemBuscaRapida> buscar(const MapaDoProjeto& mapa, const PreparoDaBuscaRapida& preparo,
                                  const QString& consulta, const std::function<void()>& conferir = {}) const;
    // 8 minus the length difference (at least 1) when the word's characters appear in the
    // name in order, else 0.
    static int subsequenciaParaTeste(QStringView nome, QStringView palavra);
};
