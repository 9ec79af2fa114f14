// The root's project registry, made here on the root's host (objetos_da_raiz.h), so the
// projects' wing does not reach into another wing for the process objects it works with.

#include "core/app_state/raiz/objetos_da_raiz.h"

#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/projetos/arquivos_do_projeto.h"

#include <memory>

namespace {
// The registry, made on first use; before that no project is current. The one a test's remake
// replaces is kept to the end of the process, not destroyed: a screen of the case may still name
// it, and its saves and checks in flight finish on it. It tells no one of them.
ParteFeitaNoUso<Projetos>& registroDaRaiz() {
    static ParteFeitaNoUso<Projetos> projetos(
        [&raiz = objetosDaRaiz()] { return std::make_unique<Projetos>(raiz); }, desligarAposentada<Projetos>,
        RefeitaPor::soPorTeste);
    return projetos;
}
} // namespace

ObjetosDaRaiz::ObjetosDaRaiz() {
    arquivos_do_projeto::ligarAoRegistro(*this);
    abrir_externo::instalar(this);
}

// Made on first use and kept for the whole process (a test's remake aside); the wings reach it
// through their hosts, the screens through servicos.h.
Projetos& ObjetosDaRaiz::projetos() {
    return *registroDaRaiz();
}

void ObjetosDaRaiz::refazerProjetosParaTeste() {
    registroDaRaiz().refazer();
}

// The permissions' current project (their model sits below the registry): the registry's, once
// it is up.
QString ObjetosDaRaiz::projetoAtual(const Zona& zona) {
    Projetos* registro = registroDaRaiz().feita();
    if (!registro) return {};
    const std::optional<Projeto> projeto = registro->atual(zona);
    return projeto ? projeto->identidadeNoCatalogo() : QString();
}

QString ObjetosDaRaiz::nomeDoProjetoAtual(const Zona& zona) {
    Projetos* registro = registroDaRaiz().feita();
    if (!registro) return {};
    const std::optional<Projeto> projeto = registro->atual(zona);
    return projeto ? projeto->rotulo() : QString();
}
