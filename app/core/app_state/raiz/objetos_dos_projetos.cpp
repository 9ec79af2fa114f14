// The root's project registry, made here on the root's host (objetos_da_raiz.h), so the
// projects' wing does not reach into another wing for the process objects it works with.

#include "core/app_state/raiz/objetos_da_raiz.h"

// Made on first use (as before) and kept for the whole process. Transitional: the wings that
// still ask for it by name reach it here until each is handed the root's.
namespace {
// The registry once it is up; before that no project is current.
Projetos* g_projetos = nullptr;
} // namespace

Projetos& Projetos::instance() {
    static Projetos projetos(objetosDaRaiz());
    g_projetos = &projetos;
    return projetos;
}

// The permissions' current project (their model sits below the registry): the registry's, once
// it is up.
QString ObjetosDaRaiz::projetoAtual(const Zona& zona) {
    if (!g_projetos) return {};
    const std::optional<Projeto> projeto = g_projetos->atual(zona);
    return projeto ? projeto->identidadeNoCatalogo() : QString();
}

QString ObjetosDaRaiz::nomeDoProjetoAtual(const Zona& zona) {
    if (!g_projetos) return {};
    const std::optional<Projeto> projeto = g_projetos->atual(zona);
    return projeto ? projeto->rotulo() : QString();
}
