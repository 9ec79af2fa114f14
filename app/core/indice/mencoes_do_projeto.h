#pragma once

// The project side of the composer's mentions, for every kind of place: the map of a
// project's files (and their symbols) that "@" ranks against, and the reading of one
// mentioned file, confined to the project and within a short budget.
//
// Local projects are mapped by the project index and read on this disk. SSH projects borrow the SSH connection
// of the conversation's terminal (never another one) and check every step on the server
// through its real paths; network folders go through the sharing device's reference
// reads, which apply the same checks there. Remote maps are kept 20 seconds per
// conversation, place and symbol flag. Refusals are short codes (json::ErroDeFormato):
// "reference_blocked", "project_disconnected", "reference_outside_project",
// "reference_too_large", "reference_changed"; an exhausted budget is ErroDePrazo
// "reference_timeout".
//
// Not yet: a remote project's mentions come from a bounded walk (at most 24 folders and 200 files,
// symbols from at most 24 files), which is also the map a turn of an SSH or shared-folder project
// reads (names only, and only where reading files needs no question).

#include "core/indice/anfitriao_das_mencoes.h"
#include "core/indice/atalhos_compositor.h"
#include "core/indice/inteligencia_projeto.h"
#include "core/projetos/projeto.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace MencoesDoProjeto {

inline constexpr qint64 kPrazoDaLeituraMs = 5'000;
inline constexpr qint64 kPrazoDoMapaMs = 6'000;
inline constexpr qint64 kMaiorArquivo = 409'600;
inline constexpr int kEntradasPorPasta = 400;
inline constexpr int kPastasPorMapa = 24;
inline constexpr int kArquivosPorMapa = 200;
inline constexpr int kPastasNaFila = 100;
inline constexpr int kLeiturasDeSimbolos = 24;
inline constexpr qint64 kMaiorArquivoDeSimbolos = 65'536;
inline constexpr int kMapasGuardados = 20;
inline constexpr qint64 kValidadeDoMapaMs = 20'000;

// None for no project; a local project's index (InteligenciaProjeto::mapear: its files with
// their symbol lines); a remote project's bounded breadth-first map with bare symbol names
// read by the index's rules, or none when its place offers no client (no matching live
// terminal of the conversation, no paired device, a companion's fence).
QCoro::Task<std::optional<MapaDoProjeto>> mapear(AnfitriaoDasMencoes& anfitriao,
                                                 std::optional<Projeto> projeto, QString conversaId,
                                                 bool lerSimbolos, qint64 prazoMs);
inline QCoro::Task<std::optional<MapaDoProjeto>> mapear(AnfitriaoDasMencoes& anfitriao,
                                                        std::optional<Projeto> projeto, QString conversaId) {
    return mapear(anfitriao, std::move(projeto), std::move(conversaId), true, kPrazoDoMapaMs);
}
// The text of one mentioned file (relative to the project's folder), malformed UTF-8
// replaced: a local project through the confined local reader; an SSH project over SFTP on
// the conversation's own terminal when it is connected to the project's server; a network
// folder through the paired device's reference read.
QCoro::Task<QString> ler(AnfitriaoDasMencoes& anfitriao, Projeto projeto, QString conversaId,
                         QString caminho);

// Test-only: forgets the kept maps.
void esquecerMapasParaTeste();

} // namespace MencoesDoProjeto
