// Inspecting and applying an isolated area: what changed in it, whether that still fits the
// real project, and carrying it over.

#include "core/projetos/isolamento_git.h"

#include "core/base/erros.h"

using namespace Qt::StringLiterals;

// Tells whether a path relative to the project counts as the person's own file. Paths that
// FotoArquivosRuntime::ignorar picks out do not, and under .lumora just the notes file does.
bool AreaIsoladaGit::_arquivoDaPessoa(const QString& relativo) {
    if (FotoArquivosRuntime::ignorar(relativo)) return false;
    // Separators and case are evened out first, so ".Lumora\Notas.md" is recognised as
    // ".lumora/notas.md". The ignorar test above still gets the path as it was given.
    const QString barras = QString(relativo).replace(u'\\', u'/').toLower();
    // The slash in the prefix matters: ".lumorax/a" is not inside that folder and goes on to count
    // as the person's.
    if (barras.startsWith(u".lumora/"_s)) return barras == u".lumora/notas.md"_s;
    return true;
}

QCoro::Task<QList<TrocaDeBytesExatos>> AreaIsoladaGit::_trocas(QList<MudancaNaAreaIsolada>, Zona) const {
    throw ErroDeEstado(u"checkpoint_inventory_unavailable"_s);
    co_return {};
}

QCoro::Task<InspecaoDaAreaIsolada> AreaIsoladaGit::inspecionar(bool, Zona) {
    throw ErroDeEstado(u"checkpoint_inventory_unavailable"_s);
    co_return {};
}

QCoro::Task<QStringList> AreaIsoladaGit::aplicar(Zona) {
    // An area already marked as applied answers an empty list instead of failing.
    if (aplicada) co_return {};
    throw ErroDeEstado(u"checkpoint_inventory_unavailable"_s);
}

QCoro::Task<QList<AreaIsoladaCopia::_MudancaCofre>> AreaIsoladaCopia::_mudancas(Zona) const {
    co_return {};
}
QCoro::Task<QList<AreaIsoladaCopia::_MudancaCofre>> AreaIsoladaCopia::_mudancasComGit() const {
    co_return {};
}
QList<AreaIsoladaCopia::_MudancaCofre> AreaIsoladaCopia::_mudancasPorHashes(const Zona&) const {
    return {};
}
QCoro::Task<InspecaoDaAreaIsolada> AreaIsoladaCopia::inspecionar(bool, Zona) {
    throw ErroDeEstado(u"checkpoint_inventory_unavailable"_s);
    co_return {};
}
QCoro::Task<QStringList> AreaIsoladaCopia::aplicar(Zona) {
    if (aplicada) co_return {};
    throw ErroDeEstado(u"checkpoint_inventory_unavailable"_s);
}
