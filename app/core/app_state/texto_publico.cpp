/*
 * Keeps the public text of an answer current while its raw text grows. atualizar() appends a plain
 * suffix directly when _bruto holds the previous raw text, and otherwise filters the whole text
 * again. _bruto is kept just when filtering changed nothing, which is what makes appending equal
 * to filtering.
 */
#include "core/app_state/texto_publico.h"

#include "core/contexto_interno.h"

namespace {

bool sufixoLimpo(QStringView s) {
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u == u'<' || u == 127 || u == 155) return false;
        if (u < 32 && u != u'\n' && u != u'\t') return false;
    }
    return true;
}

bool semEscape(const QString& s) {
    return !s.contains(QChar(27)) && !s.contains(QChar(155));
}

qsizetype semEspacoInicial(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return s.size() - i;
}

} // namespace

const QString& TextoPublicoProgressivo::atualizar(const QString& bruto) {
    if (_bruto && _bruto->size() >= app_state::kMinimoDoCaminhoRapido && bruto.size() > _bruto->size() &&
        bruto.startsWith(*_bruto)) {
        const QStringView resto = QStringView(bruto).mid(_bruto->size());
        if (sufixoLimpo(resto)) {
            _publico += resto;
            _bruto = bruto;
            return _publico;
        }
    }
    const QString candidato = contexto_interno::textoPublicoDoModelo(bruto);
    // Text already published does not shrink here: with "abc" shown, a candidate "ab" is refused
    // and "abc" stays. reporAposRetirada() is the way to accept a shorter one.
    const bool tomado = _publico.isEmpty() || candidato.startsWith(_publico);
    if (tomado) _publico = candidato;
    if (tomado && candidato == bruto && semEscape(bruto) &&
        semEspacoInicial(bruto) >= app_state::kMinimoDoCaminhoRapido)
        _bruto = bruto;
    else
        _bruto.reset();
    return _publico;
}

const QString& TextoPublicoProgressivo::reporAposRetirada(const QString& bruto) {
    _publico = contexto_interno::textoPublicoDoModelo(bruto);
    _bruto.reset();
    return _publico;
}
