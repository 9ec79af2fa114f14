#pragma once

// The screen model of a terminal: a libvterm screen with 8000 lines of scroll-back, the
// callbacks an open shell sets (keys and commands to send, size changes) and what the
// terminal view and the tests read of it.

#include <QString>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A colour of a cell as the program asked for it: the screen's default, one of the 256
// indexed colours (0-15 are the theme's), or an exact one.
struct CorDoTerminal {
    enum class Tipo { padrao, indice, rgb };
    Tipo tipo = Tipo::padrao;
    int indice = 0;
    quint32 rgb = 0; // 0xRRGGBB
    bool operator==(const CorDoTerminal&) const = default;
};

// A run of cells of one line with the same look.
struct TrechoDaLinha {
    QString texto;
    CorDoTerminal frente, fundo;
    bool negrito = false;
    bool italico = false;
    bool sublinhado = false;
    bool inverso = false;
    bool operator==(const TrechoDaLinha&) const = default;
};
using LinhaComCores = QList<TrechoDaLinha>;

class EmuladorDeTerminal {
public:
    explicit EmuladorDeTerminal(int colunas = 80, int linhas = 24, int rolagem = 8'000);
    ~EmuladorDeTerminal();
    EmuladorDeTerminal(const EmuladorDeTerminal&) = delete;
    EmuladorDeTerminal& operator=(const EmuladorDeTerminal&) = delete;

    // Text (with escape sequences) as a shell wrote it.
    void escrever(const QString& texto);
    // Empties the scroll-back and the screen.
    void limpar();
    void colocarCursor(int linha, int coluna);
    // Changes the size and tells the shell (aoRedimensionar).
    void redimensionar(int colunas, int linhas);
    int colunas() const { return _colunas; }
    int linhas() const { return _linhas; }

    // Text for the shell: what the person types, and commands and answers sent for the AI.
    std::function<void(const QString&)> aoDigitar;
    std::function<void(int colunas, int linhas)> aoRedimensionar;
    // Sends text through aoDigitar when it is set; false otherwise.
    bool digitar(const QString& texto);
    // Sends pasted text as a terminal does: line breaks (CR LF, LF, CR) as Enter, TAB kept,
    // every other control dropped, so the text can neither end a bracketed paste early nor
    // act as keys; wrapped in ESC[200~ … ESC[201~ while the program asked for bracketed
    // paste. False when nothing is listening or there is nothing to paste.
    bool colar(const QString& texto);

    // Listeners told after every write, clear and resize (what the screen shows may have
    // changed); the answer stops one with `deixarDeOuvir`.
    int ouvir(std::function<void()> ouvinte);
    void deixarDeOuvir(int id);

    // The scroll-back and the screen as lines of text, trailing blanks dropped.
    QStringList linhasDeTexto() const;
    QString texto() const { return linhasDeTexto().join(u'\n'); }
    // The last `ultimas` of those lines (all when fewer); `inicio` gets the index of the first.
    // Only those lines are read, however long the scroll-back.
    QStringList ultimasLinhasDeTexto(qsizetype ultimas, qsizetype* inicio = nullptr) const;
    // The last `ultimas` of those lines (all when fewer), each as runs of one look; the text
    // of a line's runs is its text in linhasDeTexto. `inicio` gets the index of the first.
    QList<LinhaComCores> linhasComCores(qsizetype ultimas, qsizetype* inicio = nullptr) const;
    // The number of line 0 of linhasDeTexto: line i is line number numeroDaPrimeiraLinha() + i.
    // A number names one line for as long as it exists: lines dropped from the top of a full
    // scroll-back, or by `limpar`, take their numbers with them.
    qint64 numeroDaPrimeiraLinha() const;
    // Where the cursor is, counting lines as linhasDeTexto does (the scroll-back first), and
    // whether the program shows it.
    struct Cursor {
        int linha = 0;
        int coluna = 0;
        bool visivel = true;
    };
    Cursor cursor() const;
    // How many of linhasDeTexto's lines have scrolled off the screen (the screen's first row is
    // the line of that index).
    int linhasNaRolagem() const;

    // The foreground colour index (0-255) of the first character of the last place where
    // `trecho` shows on the screen; none when it does not show or has the default colour.
    std::optional<int> corDe(const QString& trecho) const;

    struct Interno;

private:
    void _avisar();
    // How many lines there are once trailing blank lines are dropped.
    qsizetype _totalSemBrancos() const;

    std::unique_ptr<Interno> _d;
    int _colunas, _linhas;
    int _proximoOuvinte = 0;
    std::vector<std::pair<int, std::function<void()>>> _ouvintes;
};
