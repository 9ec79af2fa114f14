#include "plataforma/leitor_qr.h"

#include "plataforma/modulo_opcional.h"

using namespace Qt::StringLiterals;

namespace leitor_qr {

QList<CodigoLido> lerCodigos(const QImage& imagem) {
    using Ler = void (*)(const QImage*, QList<CodigoLido>*);
    static const auto ler = reinterpret_cast<Ler>(modulo_opcional::resolver(u"Qr"_s, "lumora_ler_qr"));
    QList<CodigoLido> lidos;
    if (ler) ler(&imagem, &lidos);
    return lidos;
}

} // namespace leitor_qr
