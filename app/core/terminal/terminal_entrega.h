#pragma once

// Terminal output on its way to the screen and to the model. To the screen: the shell's
// text is queued, its overlong lines cut, and written to the emulator in bounded slices
// every 16 ms; a flood drops its oldest part and says so. To the model: carriage returns
// resolved as the screen shows them, long lines shortened, and a long output cut to its
// head, the error lines of the omitted middle and its tail.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

namespace relogio {
class Temporizador;
}

namespace terminal_entrega {

// The digits of n grouped by three from the right with "." (1234567 -> "1.234.567").
QString milhar(qint64 n);

// Each line as the screen finally shows it: the last non-empty piece between carriage returns.
QString comoNaTela(const QString& texto);
// Lines longer than `limite` keep their first `limite` characters and name how many went.
QString encurtarLinhasParaTeste(const QString& texto, qsizetype limite);
// The lines worth bringing back from an omitted middle.
const QRegularExpression& _linhaDeErro();
// At most about `teto` characters, lines cut to `tetoDaLinha`: a longer output keeps its
// first sixth, a note of what was omitted, up to a quarter of the budget of error and
// warning lines of the omitted part, and the tail. For the model: never translated.
QString recorteParaOModelo(const QString& saida, qsizetype teto = 16'000, qsizetype tetoDaLinha = 2'000);

} // namespace terminal_entrega

// Cuts the lines of a stream longer than `teto` characters, across chunks. A line ends at
// a line feed, a carriage return or an escape, so a line whose colour changes at least
// every `teto` characters is never cut. No cut separates a surrogate pair.
class CortadorDeLinhaLonga {
public:
    explicit CortadorDeLinhaLonga(qint64 teto = 4'000) : teto(teto) {}
    QString filtrar(const QString& pedaco);

    const qint64 teto;
    qint64 coluna = 0;
    qint64 omitidos = 0;
    qint64 linhasCortadas = 0;

private:
    friend class EntregaAoTerminal;
    // The 4000th character of a line was the first half of a pair: held back until the
    // next one tells whether the line is cut there.
    QChar _altoRetido;
};

// Paced delivery of a shell's text to the emulator: at most `fatia` characters per tick of
// 16 ms; more than `limiteDaFila` waiting drops the oldest down to half of it, with a dim
// notice of all that was dropped so far. Work that must see the screen after what came
// before it (a notice, a look at the prompt) waits in the queue in its place, so it never
// makes a flood be written all at once. Interface thread only.
class EntregaAoTerminal {
public:
    // Runs the callback once after that many milliseconds (a single-shot timer by default).
    using Agendar = std::function<void(int, std::function<void()>)>;
    explicit EntregaAoTerminal(std::function<void(const QString&)> escrever, Agendar agendar = {});
    ~EntregaAoTerminal();

    void receber(const QString& pedaco);
    // Runs `acao` once everything received before it is on the screen: at once when nothing
    // waits, else in its place among the paced slices. A flood's drop keeps it; discarding
    // the queue runs it.
    void aSeguir(std::function<void()> acao);
    // Writes everything queued at once (running what waits in it, in order).
    void descarregar();
    // Drops the text queued, runs what waited in it, and forgets the line being cut.
    void descartar();

    qint64 pendentes() const { return _pendentes; }
    qint64 descartados() const { return _descartados; }

    static constexpr int intervaloMs = 16;
    static constexpr qint64 fatia = 262'144;
    static constexpr qint64 limiteDaFila = 2'097'152;
    CortadorDeLinhaLonga cortador{4'000};

private:
    void _agendar();
    void _entregar();
    void _descartarMiolo();

    std::function<void(const QString&)> _escrever;
    Agendar _agendarFn;
    // Text on its way, or work that waits for the text before it (`acao` set).
    struct Item {
        QString texto;
        std::function<void()> acao;
    };
    std::deque<Item> _fila;
    qint64 _pendentes = 0;
    qint64 _descartados = 0;
    // The pending tick, by generation: a cancelled tick finds another number.
    bool _tickPendente = false;
    quint64 _geracao = 0;
    std::shared_ptr<EntregaAoTerminal*> _vivo;
    // The default pacing's timer: owned here, so a tick still pending when the delivery goes
    // is deleted with it instead of outliving it.
    std::unique_ptr<relogio::Temporizador> _tick;
    std::function<void()> _aoTick;
};
