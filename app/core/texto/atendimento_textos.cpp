#include "core/texto/atendimento_textos.h"

#include <QHash>

namespace atendimento_textos {

namespace {
struct Entrada {
    QString en;
    QString ja;
};
const QHash<QString, Entrada>& tabela() {
    static const QHash<QString, Entrada> t{
        {QStringLiteral("Entre novamente na sua conta Lumora."),
         {QStringLiteral("Sign in to your Lumora account again."),
          QStringLiteral("Lumora アカウントにもう一度サインインしてください。")}},
    };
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
