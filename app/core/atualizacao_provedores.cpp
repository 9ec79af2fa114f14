/*
 * Compares two model lists and merges the difference into a profile's filter, and maps runtime ids
 * to display names.
 */
#include "core/atualizacao_provedores.h"

namespace atualizacao_provedores {

QStringList modelosNovos(const QStringList& antes, const QStringList& depois) {
    QStringList r;
    // With `antes` {a} and `depois` {auto, b, a, c} the result is {b, c}.
    for (const QString& m : depois)
        if (m != u"auto" && !antes.contains(m)) r << m;
    return r;
}

void incorporarModelosNovos(ProviderProfile& perfil, const QStringList& novos) {
    // An empty filter is left alone just like an absent one; filling it would turn it into a list
    // of only the new models.
    if (!perfil.modelosVisiveis || perfil.modelosVisiveis->isEmpty() || novos.isEmpty()) return;
    QStringList lista = *perfil.modelosVisiveis;
    for (const QString& m : novos)
        if (!lista.contains(m)) lista << m;
    perfil.modelosVisiveis = lista;
}

QString nomeDoClienteOficial(const QString& id) {
    if (id == u"codex") return QStringLiteral("Codex");
    if (id == u"claude") return QStringLiteral("Claude Code");
    if (id == u"gemini") return QStringLiteral("Gemini CLI");
    if (id == u"copilot") return QStringLiteral("Copilot CLI");
    if (id == u"qwen" || id == u"qwen-zai" || id == u"qwen-deepseek") return QStringLiteral("Qwen Code");
    if (id == u"muse") return QStringLiteral("Muse Code");
    return id;
}

} // namespace atualizacao_provedores
