#pragma once

// Tool calls streamed in fragments joined into whole calls, the progress of a file
// being written while its arguments still arrive, and which tool results still send
// their images to the model.

#include "core/portas/transport_tipos.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <map>
#include <optional>

// How far a file-writing call has got.
struct ProgressoDeEscrita {
    QString arquivo;    // file name (last piece of the path)
    QString ferramenta; // "escrever_arquivo" or "editar_arquivo"
    qint64 linhas = 0;  // escaped line breaks of "conteudo" so far
    bool operator==(const ProgressoDeEscrita&) const = default;
};

// Joins the fragments of one request's tool calls, interleaved by index.
class MontadorDeChamadas {
public:
    // Null or empty values change nothing; argument pieces are appended.
    void pedaco(int indice, const std::optional<QString>& id, const std::optional<QString>& nome,
                const std::optional<QString>& argumentos);
    // Only for "escrever_arquivo" and "editar_arquivo" calls; none otherwise.
    std::optional<ProgressoDeEscrita> progresso(int indice);
    // The named calls in index order; the assembler is empty afterwards.
    QList<PedidoFerramenta> fechar();

    struct Parcial {
        QString id;
        QString nome;
        QString argumentos;
        // Progress is counted as the text grows, so a long file costs O(n) in all.
        qsizetype inicioConteudo = -1; // where "\"conteudo\"" starts, once seen
        qsizetype buscadoAte = 0;      // the key was looked for in the text before this
        qsizetype contadoAte = 0;      // escaped line breaks counted for pairs starting before this
        qint64 linhas = 0;
        std::optional<QString> caminho;
        qsizetype caminhoBuscadoAte = 0;

        PedidoFerramenta montar(const QString& indice) const;
    };

private:
    std::map<int, Parcial> _parciais;
};

namespace transport {

// (message position, result position) of the tool results whose images still travel:
// the four most recent results with images after the last real user message.
QSet<QPair<int, int>> resultadosComImagemQueViajam(const QList<OutMessage>& historico);

inline constexpr char16_t kNotaImagemJaVista[] =
    u"[imagem já vista antes; omitida para economizar contexto — peça de novo se precisar olhar outra vez]";

} // namespace transport
