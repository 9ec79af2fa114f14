#include "core/texto/atendimento_textos.h"

#include <QHash>

namespace atendimento_textos {

namespace {
struct Entrada {
    QString en;
    QString ja;
};
const QHash<QString, Entrada>& tabela() {
    static const QHash<QString, Entrada> t;
    return t;
}
} // namespace

QString textoAtendimento(const QString& portugues, const QString& idioma) {
    const auto it = tabela().constFind(portugues);
    if (it == tabela().constEnd()) return portugues;
    if (idioma == u"en" && !it->en.isEmpty()) return it->en;
    if (idioma == u"ja" && !it->ja.isEmpty()) return it->ja;
    return portugues;
}

} // namespace atendimento_textos
