#include "core/permissoes/modo_plano.h"

using namespace Qt::StringLiterals;

namespace ModoPlano {

const QStringList& leituras() {
    static const QStringList nomes = {u"ler_arquivo"_s, u"listar_pasta"_s, u"encontrar_arquivos"_s,
                                      u"buscar_arquivos"_s};
    return nomes;
}

bool permite(const Zona& zona, const QString& ferramenta) {
    return !ativo(zona) || leituras().contains(ferramenta);
}

} // namespace ModoPlano
