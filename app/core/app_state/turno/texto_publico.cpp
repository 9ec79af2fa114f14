#include "core/app_state/turno/texto_publico.h"

#include "core/texto/contexto_interno.h"

namespace {

constexpr QStringView kAbertura = u"<lumora_contexto_interno";

// A piece that can change nothing before it: no control character, and no "<" that
// begins the opening of an internal block, whole or cut at the end of the piece.
bool sufixoLimpo(QStringView s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (u == 127 || u == 155) return false;
        if (u < 32 && u != u'\n' && u != u'\t') return false;
        if (u == u'<' && kAbertura.startsWith(s.mid(i, kAbertura.size()), Qt::CaseInsensitive)) return false;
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

void TextoPublicoProgressivo::acrescentar(QStringView resto) {
    if (_publico.isDetached()) {
        _publico += resto;
        return;
    }
    const qsizetype preciso = _publico.size() + resto.size();
    QString destino = std::exchange(_reserva, QString());
    qsizetype valida = std::exchange(_reservaValida, 0);
    if (!destino.isDetached() || destino.capacity() < preciso) {
        destino = QString();
        // Room for the pieces until the next copy, so that the two buffers keep serving.
        destino.reserve(preciso + preciso / 2);
        valida = 0;
        ++_buffersNovos;
    }
    // The spare buffer holds an earlier public text: only what it lacks is written.
    valida = qMin(valida, qMin(destino.size(), _publico.size()));
    destino.resize(valida);
    destino.append(QStringView(_publico).mid(valida));
    destino.append(resto);
    _unidadesCopiadas += preciso - valida;
    // The text it leaves spells the start of the new one.
    _reservaValida = _publico.size();
    _reserva = std::exchange(_publico, std::move(destino));
}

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
            acrescentar(resto);
            gravar(bruto);
            return _publico;
        }
    }
    ++_limpezas;
    const QString candidato = contexto_interno::textoPublicoDoModelo(bruto);
    const bool tomado = _publico.isEmpty() || candidato.startsWith(_publico);
    // The spare buffer spells the start of the text it was left by, and so of one taken
    // that goes on from it.
    if (tomado && _publico.isEmpty()) _reservaValida = 0;
    if (tomado) _publico = candidato;
    // A long public text cannot become a truncation marker or an internal note any more.
    // What a later piece appends shows as it is unless the raw text ends inside something
    // still open: an unclosed block, half an opening tag, a carriage return or a terminal
    // sequence. A text that lost nothing to the cleaning ends in none of them; otherwise
    // one probe character tells.
    const bool aberto =
        bruto.endsWith(u'\r') || !semEscape(bruto) ||
        (candidato != bruto && contexto_interno::textoPublicoDoModelo(bruto + u'x') != candidato + u'x');
    if (tomado && !aberto && semEspacoInicial(candidato) >= app_state::kMinimoDoCaminhoRapido)
        gravar(bruto);
    else
        _tamanhoDoBruto.reset();
    return _publico;
}

const QString& TextoPublicoProgressivo::reporAposRetirada(const QString& bruto) {
    ++_limpezas;
    _publico = contexto_interno::textoPublicoDoModelo(bruto);
    _reservaValida = 0;
    _tamanhoDoBruto.reset();
    return _publico;
}
