#pragma once

// Files shown in the in-app file viewer, as tabs per conversation, and which file names
// the viewer opens. The viewer panel (`VisualizadorArquivo`) draws them.

#include "ui/base/servicos_da_interface.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

struct ArquivoVisualizavel {
    QString caminhoLocal; // "" for generated content
    QString nome;
    QString tipoDeMidia;
    QString identidadeExplicita;
    QString conteudo; // inline content
    qint64 tamanho = 0;
    // The line to show first (1-based); 0 for the top.
    int linha = 0;
    // The explicit identity when not blank, else the trimmed path, else the display name.
    QString identidade() const;
};

// The file name's extension is one the viewer opens (pictures, documents, source).
bool arquivoPodeSerVisualizado(const QString& nome);

namespace copias_do_visualizador {
// Keeps `bytes` as a file with that extension in this program's private folder of copies
// (entered only by this user, its files readable only by them); none when it could not be
// written. A copy no tab of `abas` names any more is removed at that store's next change, and
// the folder with the last copy (a new one is made for the next).
std::optional<QString> guardar(const QByteArray& bytes, const QString& extensao,
                               VisualizadoresDeArquivo& abas = servicos_ui::visualizadoresDeArquivo());
// The private folder of copies (empty before the first copy).
QString pasta();
} // namespace copias_do_visualizador

class VisualizadoresDeArquivo : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaximoDeAbas = 12;

    // The key of a conversation's tabs: the given key trimmed; "_avulsa" when none or blank.
    // The store reads no conversation itself: a screen that means "the open one" passes its
    // id, read from the services its page holds.
    static QString chaveParaTeste(const std::optional<QString>& conversaId);

    // Opens the file as a tab of the conversation: a tab with the same identity gets the
    // file in its place and becomes active; else the file is added (at most 12 tabs, the
    // oldest dropped) and becomes active.
    void definir(const ArquivoVisualizavel& arquivo, const std::optional<QString>& conversaId);
    QList<ArquivoVisualizavel> abas(const std::optional<QString>& conversaId) const;
    // Index of the active tab (held to the tabs there are), -1 when none.
    int indiceAtivo(const std::optional<QString>& conversaId) const;
    int ativa(const std::optional<QString>& conversaId) const { return indiceAtivo(conversaId); }
    // The active tab's file, or none.
    std::optional<ArquivoVisualizavel> de(const std::optional<QString>& conversaId) const;
    // Closes the tab at `indice` (nothing for an index out of range); the key is forgotten
    // with its last tab. The tab after it (else before it) becomes active when it was.
    void fechar(const std::optional<QString>& conversaId, int indice);
    // Forgets every tab of a conversation that was deleted (their copies go with them).
    void descartar(const QString& conversaId);
    // Makes the tab at `indice` active (nothing out of range).
    void focar(const std::optional<QString>& conversaId, int indice);
    // The local files every tab of every conversation shows.
    QSet<QString> caminhosLocais() const;

Q_SIGNALS:
    void mudou();

private:
    struct Abas {
        QList<ArquivoVisualizavel> arquivos;
        int ativa = -1;
    };
    QHash<QString, Abas> _porConversa;
};
