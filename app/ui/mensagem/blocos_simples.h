#pragma once

// The plain blocks the markdown hooks draw until their rich forms exist: a fenced code
// block in a fixed-pitch font (the highlighter replaces its content through
// `definirHtmlDoCodigo`), an editable text block, a table and an image card. The image
// card never fetches anything by itself: a model's image address is shown as a card that
// opens like a link, so drawing an answer never sends a request the model chose.

#include <QFrame>
#include <QList>
#include <QString>
#include <functional>

#include "ui/mensagem/markdown.h"

class TextoRico;
class QLabel;

// A fenced code block: the language over the code, and a copy button.
class BlocoDeCodigo : public QFrame {
    Q_OBJECT
public:
    BlocoDeCodigo(const QString& linguagem, const QString& codigo, bool escuro, QWidget* pai = nullptr);
    const QString& linguagem() const { return _linguagem; }
    const QString& codigo() const { return _codigo; }
    // Replaces the plain code by a coloured drawing of the same text.
    void definirHtmlDoCodigo(const QString& html);
    TextoRico* texto() const { return _texto; }

Q_SIGNALS:
    void copiado(const QString& codigo);

private:
    QString _linguagem;
    QString _codigo;
    TextoRico* _texto = nullptr;
};

// A block of prose the person may correct in place (its key names it among the blocks
// of a stretch). `aoSalvar` is given only for a finished answer.
class BlocoDeTextoEditavel : public BlocoDeCodigo {
    Q_OBJECT
public:
    BlocoDeTextoEditavel(const QString& codigo, const QString& chave, bool escuro,
                         std::function<void(const QString&)> aoSalvar, QWidget* pai = nullptr);
    bool podeSalvar() const { return bool(_aoSalvar); }
    // Saves a new text for the block through the stretch's save action.
    void salvar(const QString& novo);

private:
    std::function<void(const QString&)> _aoSalvar;
};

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
