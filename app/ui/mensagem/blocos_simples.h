#pragma once

// The plain blocks the markdown hooks draw until their rich forms exist: a table and an
// image card. The image card never fetches anything by itself: a model's image address is
// shown as a card that opens like a link, so drawing an answer never sends a request the
// model chose.

#include <QFrame>
#include <QList>
#include <QString>

#include "ui/mensagem/markdown.h"

class TextoRico;
class QLabel;

// A table of cells drawn as rich text, with a header row.
class TabelaDaConversa : public QFrame {
    Q_OBJECT
public:
    TabelaDaConversa(const QList<markdown::LinhaDaTabela>& linhas, const markdown::EstiloDoMarkdown& estilo,
                     QWidget* pai = nullptr);
    int linhas() const { return _linhas; }
    int colunas() const { return _colunas; }
    QString textoDaCelula(int linha, int coluna) const;

Q_SIGNALS:
    void linkAtivado(const QString& ancora);

private:
    int _linhas = 0;
    int _colunas = 0;
    QList<QList<QString>> _textos;
};

// An image of an answer as a card: its description, its host and whether it is
// sensitive; pressing it asks to open the address like a link.
class ImagemDaConversa : public QFrame {
    Q_OBJECT
public:
    // `podeGuardar`: an administrator may keep a sensitive image of a finished answer.
    ImagemDaConversa(const QString& destino, bool sensivel, bool podeGuardar, QWidget* pai = nullptr);
    const QString& destino() const { return _destino; }
    bool sensivel() const { return _sensivel; }

Q_SIGNALS:
    void abrirPedido(const QString& destino);
    void guardarPedido(const QString& destino);

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;

private:
    QString _destino;
    bool _sensivel = false;
};
