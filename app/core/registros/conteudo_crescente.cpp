#include "core/registros/conteudo_crescente.h"

#include "core/registros/models.h"

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// The column up to the escaped text of a plain text part in first place, and what follows
// that text in the part.
constexpr QStringView kAbertura = u"[{\"type\":\"text\",\"text\":\"";
constexpr QStringView kFimDaParte = u"\",\"storage\":\"local\"}";

// A text part with nothing but its text: its compact JSON is kAbertura without the bracket,
// the escaped text, then kFimDaParte.
bool soTexto(const ContentPart& p) {
    const ContentPart::Campos& c = p.campos();
    return c.type == u"text" && c.text && !c.path && !c.mime && !c.remoteIndex && !c.cloudId &&
           c.storage == u"local" && !c.sensitive && !c.fonte && !c.nome && !c.tamanho && !c.lido && !c.motivo;
}

// Whether `texto` starts with `inicio`.
bool comecaCom(QStringView texto, QStringView inicio) {
    if (texto.size() < inicio.size()) return false;
    if (texto.utf16() == inicio.utf16()) return true;
    return std::memcmp(texto.utf16(), inicio.utf16(), size_t(inicio.size()) * sizeof(char16_t)) == 0;
}

} // namespace

void ConteudoCrescente::esquecer() {
    _ultimo = {};
    _anterior = {};
    _texto.clear();
}

QString ConteudoCrescente::codificar(const QList<ContentPart>& partes) {
    if (partes.isEmpty() || !soTexto(partes.first())) {
        esquecer();
        return Message::conteudoJson(partes);
    }
    const QString& texto = *partes.first().text();
    // The new text goes on from the last one's, and what it adds is whole: the last one had
    // no lone half of a pair, so then neither has this one.
    const bool continua = _ultimo.valido() && comecaCom(texto, _texto) &&
                          QStringView(texto).sliced(_texto.size()).isValidUtf16();
    Feito novo;
    if (continua) {
        ++_continuacoes;
        if (_anterior.valido() && _anterior.json.isDetached()) {
            // Nobody reads the one before the last any more: its memory takes the new column.
            ++_reaproveitamentos;
            novo = std::move(_anterior);
            novo.json.truncate(novo.fimDoTexto);
        } else {
            novo.json.reserve(_ultimo.json.size() + (texto.size() - _ultimo.tamanhoDoTexto) * 9 / 8 + 64);
            novo.json.append(QStringView(_ultimo.json).first(_ultimo.fimDoTexto));
            novo.tamanhoDoTexto = _ultimo.tamanhoDoTexto;
        }
        models::escreverNoJson(novo.json, QStringView(texto).sliced(novo.tamanhoDoTexto));
    } else {
        // A lone half goes through the part's other encoding, which replaces it.
        if (!texto.isValidUtf16()) {
            esquecer();
            return Message::conteudoJson(partes);
        }
        novo.json.reserve(texto.size() + texto.size() / 32 + 64);
        novo.json.append(kAbertura);
        models::escreverNoJson(novo.json, texto);
        _anterior = {};
    }
    novo.tamanhoDoTexto = texto.size();
    novo.fimDoTexto = novo.json.size();
    novo.json.append(kFimDaParte);
    for (qsizetype i = 1; i < partes.size(); ++i) {
        novo.json += u',';
        novo.json += partes.at(i).jsonCodificado();
    }
    novo.json += u']';
    if (continua) _anterior = std::move(_ultimo);
    _ultimo = novo;
    _texto = texto;
    return novo.json;
}
