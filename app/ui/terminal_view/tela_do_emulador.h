#pragma once

// The screen of a terminal emulator, as both terminal pages show it (a conversation's
// terminal and a cloud session): the last 1,000 lines of the scroll-back in the program's
// colours (the theme's sixteen, the 256-colour cube, exact ones), bold, italic, underline and
// inverse, a block cursor where the program has it, monospaced text of size 13 with lines
// 1.2 times that size apart, 8 px of margin, and the emulator's size fitted to the view.
// The text stays plain text. Keys typed go to the emulator (`EmuladorDeTerminal::digitar`),
// Tab included, and bring the view back to the last line when it was scrolled up.
//
// A selection is kept, with its text, while output arrives (new lines below it, old ones
// leaving the top); it goes when a line it covers changes or leaves the screen.

#include "core/terminal/emulador.h"
#include "ui/base/servicos_da_interface.h"

#include <QColor>
#include <QSize>
#include <QTextEdit>

#include <functional>
#include <optional>
#include <utility>

class QKeyEvent;

namespace terminal_view {

class TelaDoEmulador : public QTextEdit {
    Q_OBJECT
public:
    static constexpr int kTamanhoDoTexto = 13;
    // Lines are this many times the text's size apart.
    static constexpr double kAlturaDaLinha = 1.2;
    static constexpr int kMargem = 8;
    // The lines of the scroll-back shown: the last ones.
    static constexpr qsizetype kLinhasNaTela = 1'000;
    // Lines that left that window stay shown until this many have, then go together.
    static constexpr qsizetype kFolga = 250;

    // `emulador` outlives the screen. `cursorAtivo` tells whether the block cursor shows (a
    // shell is open, the session attached); none: always.
    // `avisos` tells of a theme change, which repaints the screen in the new colours.
    TelaDoEmulador(EmuladorDeTerminal& emulador, std::function<bool()> cursorAtivo, QWidget* pai = nullptr,
                   tema::Avisos& avisos = servicos_ui::avisos());

    // What a key sends to the shell; empty for a key that sends nothing.
    static QString teclaParaOShell(const QKeyEvent& evento);
    // The colour a cell's colour shows in, by the theme (dark or light); none for the
    // screen's default.
    static std::optional<QColor> corNaTela(const CorDoTerminal& cor, bool escuro);

    EmuladorDeTerminal& emulador() const { return _emulador; }
    // Reads the emulator's last lines and its cursor into the screen.
    void relerTela();
    // Shows the lines in their looks, the first being line number `primeira` of the emulator
    // (`EmuladorDeTerminal::numeroDaPrimeiraLinha` counting), with the block cursor at (line,
    // column) of them (none: no cursor). Only the lines that changed are written again; lines
    // that left above stay until kFolga of them have.
    void mostrar(const QList<LinhaComCores>& linhas, qint64 primeira, std::optional<std::pair<int, int>> cursor);
    // Where the block cursor is drawn (line and column of the lines shown), or none.
    std::optional<std::pair<int, int>> cursorNaTela() const { return _cursor; }
    // The distance between two lines, in pixels.
    double alturaDaLinha() const;
    // The screen's size in cells for its present size.
    QSize celulasQueCabem() const;
    // The selected text, lines joined by line feeds; empty without a selection.
    QString textoSelecionado() const;

    // The screen's own keys: Control+Shift+C copies the selection, Control+Shift+V and
    // Shift+Insert paste; every other key goes to the shell.
    enum class AcaoDaTecla { nenhuma, copiar, colar };
    static AcaoDaTecla acaoDaTecla(const QKeyEvent& evento);
    // Puts the selection on the clipboard (nothing without one).
    void copiarSelecao();
    // Pastes the clipboard's text into the shell (EmuladorDeTerminal::colar) and shows the
    // last line; false when nothing was sent.
    bool colarDaAreaDeTransferencia();
    // Scrolls to the last line.
    void irAoFim();

protected:
    // Runs before a key goes to the shell; true when it was taken (a page's own shortcuts).
    virtual bool teclaDaPagina(QKeyEvent* evento);

    void keyPressEvent(QKeyEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    bool focusNextPrevChild(bool proximo) override;

private:
    struct Selecao {
        qint64 linhaDaAncora;
        int colunaDaAncora;
        qint64 linha;
        int coluna;
    };
    std::optional<Selecao> _selecaoAtual() const;
    void _escreverLinha(QTextCursor& c, const LinhaComCores& linha);
    // The screen's colours for the theme in force.
    void _aplicarCores();
    void _ajustarEmulador();
    // Sets the text cursor without scrolling to it.
    void _colocarCursorDoTexto(const QTextCursor& c);

    EmuladorDeTerminal& _emulador;
    std::function<bool()> _cursorAtivo;
    QList<LinhaComCores> _linhas;
    qint64 _primeira = 0;
    std::optional<std::pair<int, int>> _cursor;
};

} // namespace terminal_view
