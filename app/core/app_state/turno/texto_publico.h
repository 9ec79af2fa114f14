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

private:
    QString _publico;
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
