/*
 * Keeps the registered projects in memory in one process-wide list, newest first, and answers
 * lookups by exact name.
 */
#include "core/projeto.h"

#include <QFileInfo>

QString Projeto::identidadeNoCatalogo() const {
    return id.isEmpty() ? QStringLiteral("legado:") + nome : id;
}

Projetos& Projetos::instance() {
    static Projetos p;
    return p;
}

std::optional<Projeto> Projetos::porNome(const QString& nome) const {
    if (nome.trimmed().isEmpty()) return std::nullopt;
    for (const Projeto& p : _projetos)
        if (p.nome == nome) return p;
    return std::nullopt;
}

// The name is the key: registering "site" again replaces the old entry and moves it to the front.
void Projetos::registrar(Projeto projeto) {
    _projetos.removeIf([&](const Projeto& p) { return p.nome == projeto.nome; });
    _projetos.prepend(std::move(projeto));
}

bool Projetos::daquiMesmo(const Projeto& projeto) const {
    return !projeto.remoto() && !projeto.naRede() && !projeto.caminho.isEmpty() &&
           QFileInfo(projeto.caminho).isDir();
}
