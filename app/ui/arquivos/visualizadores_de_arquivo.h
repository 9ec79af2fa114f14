#pragma once

// Files shown in the in-app file viewer, as tabs per conversation, and which file names
// the viewer opens. Partial: the tabs are kept here, but no viewer panel draws them yet.

#include <QHash>
#include <QList>
#include <QObject>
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

class VisualizadoresDeArquivo : public QObject {
    Q_OBJECT
public:
    static VisualizadoresDeArquivo& instance();
    static void reiniciarParaTeste();

    // Opens the file as a tab of the conversation (key "_avulsa" without one): a tab with
    // the same identity gets the file and becomes active; else the file is added (at most
    // 12 tabs, the oldest dropped) and becomes active.
    void definir(const ArquivoVisualizavel& arquivo, const QString& conversaId);
    QList<ArquivoVisualizavel> abas(const QString& conversaId) const;
    // Index of the active tab, -1 when none.
    int ativa(const QString& conversaId) const;

Q_SIGNALS:
    void mudou();

private:
    struct Abas {
        QList<ArquivoVisualizavel> arquivos;
        int ativa = -1;
    };
    static QString _chave(const QString& conversaId);
    QHash<QString, Abas> _porConversa;
};
