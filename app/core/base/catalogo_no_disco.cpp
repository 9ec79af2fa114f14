/*
 * Checks a parsed catalogue's outer shape before its entries are read, and sets an unreadable file
 * aside.
 */
#include "core/base/catalogo_no_disco.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/depuracao.h"

namespace catalogo_no_disco {

void recusar(const QString& texto) {
    throw json::ErroDeFormato(texto.toStdString());
}

const Json* listaDoCatalogo(const Json& raiz, const Nomes& nomes) {
    const Json* esquema = json::campo(raiz, "schema");
    // The type is tested before the conversion, so a numeric schema gets this refusal too.
    if (!raiz.is_object() || !esquema || !esquema->is_string() || esquema->get<std::string>() != nomes.esquema)
        recusar(u"Catálogo de " + nomes.plural + u" incompatível.");
    const Json* lista = json::campo(raiz, nomes.lista);
    // A missing list is accepted: null comes back and `ler` yields an empty list.
    if (lista && !lista->is_array()) recusar(u'"' + QString::fromLatin1(nomes.lista) + u"\" não é uma lista.");
    return lista;
}

QCoro::Task<> guardarIlegivel(QString caminho, QString etiqueta, QString motivo) {
    depuracao::escrever(etiqueta + u" catálogo ilegível: " + motivo);
    try {
        // A failed copy is logged, not thrown, so the awaiting caller carries on.
        co_await ArquivoAtomico::preservarInvalido(caminho);
    } catch (const std::exception& e) {
        depuracao::escrever(etiqueta + u" não consegui guardar a cópia do catálogo: " + QString::fromUtf8(e.what()));
    }
}

} // namespace catalogo_no_disco
