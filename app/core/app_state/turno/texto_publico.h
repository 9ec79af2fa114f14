#pragma once

// The public text of an answer while it streams. Most pieces only extend a long text, so
// once the public text is long and nothing at the end of the raw text is left open (an
// internal block, half an opening tag, a terminal sequence), a new piece that cannot open
// one is appended as it is, also after internal blocks that were closed; anything else
// goes through the full cleaning again.

#include <QString>
#include <optional>

class TextoPublicoProgressivo {
public:
    explicit TextoPublicoProgressivo(QString inicial = {}) : _publico(std::move(inicial)) {}

    // The public text for the whole raw text so far.
    const QString& atualizar(const QString& bruto);
    // After text was taken back from the raw text.
    const QString& reporAposRetirada(const QString& bruto);
    const QString& publico() const { return _publico; }
    // How many times the whole raw text was cleaned.
    int limpezasCompletas() const { return _limpezas; }
    // How many times a piece moved the public text into newly allocated memory because a
    // copy of it was still held.
    int buffersNovos() const { return _buffersNovos; }
    // Code units written into the buffer the text moves to, over every piece so far.
    qint64 unidadesCopiadas() const { return _unidadesCopiadas; }

private:
    void acrescentar(QStringView resto);

    QString _publico;
    // The live answer and the page hold copies of the public text between pieces, and the
    // conversation keeps the last partial save's until the next one. Appending to a shared text
    // would copy it into fresh memory (every page of it faulted in) once per wake of the page;
    // instead the text moves between these buffers and its own, and one it left is reused once
    // nobody holds it. Each spells the start of the public text up to its count: it holds an
    // earlier public text, which the current one goes on from, so only the rest is written.
    // One for each of those three holders: with fewer, all of them are held at once more often
    // than not, and the text moves to new memory, copied whole, every few pieces.
    static constexpr int kReservas = 3;
    QString _reservas[kReservas];
    qsizetype _reservasValidas[kReservas] = {};
    void _esquecerReservas();
    int _buffersNovos = 0;
    qint64 _unidadesCopiadas = 0;
    // The recorded raw text, kept as its length and its last characters: holding the
    // text itself would make every append to the caller's buffer copy it, and comparing
    // it whole would cost the text's length on every piece.
    std::optional<qsizetype> _tamanhoDoBruto;
    QString _caudaDoBruto;
    int _limpezas = 0;
};

namespace app_state {

// Raw text shorter than this is always cleaned in full.
inline constexpr qsizetype kMinimoDoCaminhoRapido = 200;

} // namespace app_state
