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

void TextoPublicoProgressivo::_esquecerReservas() {
    for (qsizetype& v : _reservasValidas)
        v = 0;
}

void TextoPublicoProgressivo::acrescentar(QStringView resto) {
    if (_publico.isDetached()) {
        _publico += resto;
        return;
    }
    const qsizetype preciso = _publico.size() + resto.size();
    // A spare nobody holds, the one that spells the most of the text first; else the text moves
    // to new memory and takes the place of the spare that spells least.
    int escolhida = -1;
    for (int j = 0; j < kReservas; ++j)
        if (_reservas[j].isDetached() && (escolhida < 0 || _reservasValidas[j] > _reservasValidas[escolhida]))
            escolhida = j;
    QString destino;
    qsizetype valida = 0;
    if (escolhida >= 0) {
        destino = std::exchange(_reservas[escolhida], QString());
        valida = qMin(_reservasValidas[escolhida], qMin(destino.size(), _publico.size()));
    } else {
        escolhida = 0;
        for (int j = 1; j < kReservas; ++j)
            if (_reservasValidas[j] < _reservasValidas[escolhida]) escolhida = j;
        ++_buffersNovos;
    }
    destino.resize(valida);
    // Room for the pieces until the next copy, so that the buffers keep serving. A spare the text
    // outgrew grows where it is, keeping what it spells (a large one's pages are moved, not
    // copied): taken anew instead, every buffer would be copied whole each time the text grows
    // past it.
    if (destino.capacity() < preciso) destino.reserve(preciso + preciso / 2);
    destino.append(QStringView(_publico).mid(valida));
    destino.append(resto);
    _unidadesCopiadas += preciso - valida;
    // The text it leaves spells the start of the new one.
    _reservasValidas[escolhida] = _publico.size();
    _reservas[escolhida] = std::exchange(_publico, std::move(destino));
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
    // The spare buffers spell the start of the texts they were left by, and so of one taken
    // that goes on from them.
    if (tomado && _publico.isEmpty()) _esquecerReservas();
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
    _esquecerReservas();
    _tamanhoDoBruto.reset();
    return _publico;
}
