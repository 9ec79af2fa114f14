#include "core/app_state/turno/texto_publico.h"

#include "core/texto/contexto_interno.h"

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

constexpr qsizetype kCauda = 64;

} // namespace

const QString& TextoPublicoProgressivo::atualizar(const QString& bruto) {
    const auto gravar = [this](const QString& b) {
        _tamanhoDoBruto = b.size();
        _caudaDoBruto = b.right(kCauda);
        _caudaDoBruto.detach();
    };
    if (_tamanhoDoBruto && *_tamanhoDoBruto >= app_state::kMinimoDoCaminhoRapido &&
        bruto.size() > *_tamanhoDoBruto &&
        QStringView(bruto).mid(*_tamanhoDoBruto - _caudaDoBruto.size(), _caudaDoBruto.size()) ==
            _caudaDoBruto) {
        const QStringView resto = QStringView(bruto).mid(*_tamanhoDoBruto);
        if (sufixoLimpo(resto)) {
            _publico += resto;
            gravar(bruto);
            return _publico;
        }
    }
    const QString candidato = contexto_interno::textoPublicoDoModelo(bruto);
    const bool tomado = _publico.isEmpty() || candidato.startsWith(_publico);
    if (tomado) _publico = candidato;
    if (tomado && candidato == bruto && semEscape(bruto) &&
        semEspacoInicial(bruto) >= app_state::kMinimoDoCaminhoRapido)
        gravar(bruto);
    else
        _tamanhoDoBruto.reset();
    return _publico;
}

const QString& TextoPublicoProgressivo::reporAposRetirada(const QString& bruto) {
    _publico = contexto_interno::textoPublicoDoModelo(bruto);
    _tamanhoDoBruto.reset();
    return _publico;
}
