// The root's project registry, made here on the root's host (objetos_da_raiz.h), so the
// projects' wing does not reach into another wing for the process objects it works with.

#include "core/app_state/raiz/objetos_da_raiz.h"

#include "core/projetos/arquivos_do_projeto.h"

#include <memory>
#include <vector>

namespace {
// The registry once it is up; before that no project is current.
std::unique_ptr<Projetos>& registroAtual() {
    static std::unique_ptr<Projetos> projetos;
    return projetos;
}
} // namespace

ObjetosDaRaiz::ObjetosDaRaiz() {
    arquivos_do_projeto::ligarAoRegistro(*this);
}

// Made on first use and kept for the whole process (a test's remake aside); the wings reach it
// through their hosts, the screens through servicos.h.
Projetos& ObjetosDaRaiz::projetos() {
    auto& p = registroAtual();
    if (!p) p = std::make_unique<Projetos>(*this);
    return *p;
}

// The one it replaces is kept to the end of the process, not destroyed: a screen of the case
// may still name it, and its saves and checks in flight finish on it. It tells no one of them.
void ObjetosDaRaiz::refazerProjetosParaTeste() {
    static std::vector<std::unique_ptr<Projetos>> antigos;
    auto& p = registroAtual();
    if (p) {
        QObject::disconnect(p.get(), nullptr, nullptr, nullptr);
        antigos.push_back(std::move(p));
    }
    p = std::make_unique<Projetos>(*this);
}

// The permissions' current project (their model sits below the registry): the registry's, once
// it is up.
QString ObjetosDaRaiz::projetoAtual(const Zona& zona) {
    const auto& registro = registroAtual();
    if (!registro) return {};
    const std::optional<Projeto> projeto = registro->atual(zona);
    return projeto ? projeto->identidadeNoCatalogo() : QString();
}

QString ObjetosDaRaiz::nomeDoProjetoAtual(const Zona& zona) {
    const auto& registro = registroAtual();
    if (!registro) return {};
    const std::optional<Projeto> projeto = registro->atual(zona);
    return projeto ? projeto->rotulo() : QString();
}
