// The review operations of the tool executor: the person undoing or accepting what a turn
// changed. Each checks the file door and the allowed folders, lets the checkpoint store do
// the work and notes in the permission history what was restored or accepted.

#include "core/ferramentas/ferramentas_revisao.h"

#include "core/checkpoints/acesso_do_projeto.h"
#include "core/ferramentas/ferramentas.h"

#include "core/base/erros.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/texto/idioma.h"

using namespace Qt::StringLiterals;

namespace {

// Only an explicit `negar` throws; every other permission value passes, so this is a refusal test
// and not a request for consent. Callers run it before they build the file access, so a blocked
// door ends the operation before any file is touched.
void exigirArquivosLiberados(Permissoes& permissoes, const Zona& zona) {
    if (permissoes.de(zona, Capacidade::arquivos) == Permissao::negar)
        throw ErroDeEstado(
            idioma::t(u"Arquivos estão bloqueados. Libere a porta em Ajustes → Permissões."_s));
}

} // namespace

// Returns nothing on success and reports a refusal only by throwing, so callers must run it before
// they change anything. The door comes first: with files blocked, the person sees that message
// even when the path is also outside the fence.
void Ferramentas::_conferirPastasDoCheckpoint(const Zona& zona, const ArquivoDoCheckpoint& arquivo,
                                              const std::optional<Projeto>& projeto) {
    exigirArquivosLiberados(_anfitriao.permissoes(), zona);
    // A project on the network skips the folder fence, but only after the door check above has
    // passed.
    if (projeto && projeto->naRede()) return;
    // A file with both paths set must pass twice: if `caminho` is inside the fence and
    // `caminhoDestino` is outside, it throws naming the destination. An empty path is skipped, so
    // a record without a destination is judged by `caminho` alone.
    for (const QString& caminho : {arquivo.caminho, arquivo.caminhoDestino})
        if (!caminho.isEmpty() && !_anfitriao.permissoes().dentroDaCerca(zona, caminho))
            throw ErroDeEstado(idioma::t(u"Fora das pastas permitidas: "_s) + caminho);
}

QCoro::Task<ResultadoDeRestauracao>
Ferramentas::desfazerCheckpoint(Zona zona, std::shared_ptr<CheckpointDoTurno> checkpoint, QString conversaId,
                                std::optional<Projeto> projeto, std::optional<QStringList> somente) {
    Q_UNUSED(conversaId);
    // Needed besides the check inside the loop: when `somente` selects no file the loop checks
    // nothing, and a closed door must still refuse.
    exigirArquivosLiberados(_anfitriao.permissoes(), zona);
    // All selected files are checked before the first one is restored, so a single path outside
    // the fence refuses the whole undo instead of leaving it half done.
    for (const ArquivoDoCheckpoint& a : checkpoint->arquivos)
        if (Checkpoints::contemCaminho(somente, a.caminho)) _conferirPastasDoCheckpoint(zona, a, projeto);
    // Restored where the change happened: an SSH project's files on its server.
    const AcessoAosArquivos acesso = acesso_do_projeto::paraDesfazer(_anfitriao, zona, projeto);
    OpcoesDeRestauracao opcoes;
    // The same filter that chose the paths to check. A wider one here would let the restore reach
    // paths the fence never judged.
    opcoes.somente = somente;
    const ResultadoDeRestauracao r = co_await Checkpoints::restaurarEm(acesso, *checkpoint, opcoes);
    // Notes follow the paths reported as restored, not the ones asked for.
    for (const QString& caminho : r.restaurados)
        co_await _anfitriao.permissoes().anotar(zona, Capacidade::arquivos, caminho,
                                                u"restaurado pela pessoa"_s);
    co_return r;
}

QCoro::Task<QString> Ferramentas::aceitarArquivoDoCheckpoint(Zona zona,
                                                             std::shared_ptr<CheckpointDoTurno> checkpoint,
                                                             QString caminho, QString conversaId,
                                                             std::optional<Projeto> projeto) {
    Q_UNUSED(conversaId);
    const ArquivoDoCheckpoint* a = checkpoint->arquivo(caminho);
    if (!a) throw ErroDeEstado(idioma::t(u"Arquivo fora deste checkpoint."_s));
    _conferirPastasDoCheckpoint(zona, *a, projeto);
    const AcessoAosArquivos acesso = acesso_do_projeto::paraDesfazer(_anfitriao, zona, projeto);
    // Looked up again because `a` is a pointer to const and accepting takes the checkpoint's own
    // entry. Nothing suspends between the two lookups, so the null test above still holds.
    const QString onde = co_await RevisaoDoCheckpoint::aceitar(acesso, *checkpoint->arquivo(caminho));
    // Noted under the path returned by the acceptance, which may differ from the `caminho` asked
    // for.
    co_await _anfitriao.permissoes().anotar(zona, Capacidade::arquivos, onde,
                                            u"alteração aceita pela pessoa"_s);
    co_return onde;
}

QCoro::Task<> Ferramentas::aceitarTodosDoCheckpoint(Zona zona, std::shared_ptr<CheckpointDoTurno> checkpoint,
                                                    QString conversaId, std::optional<Projeto> projeto) {
    Q_UNUSED(conversaId);
    // Files that did not change or were already restored are not checked, so an old path outside
    // the fence does not block accepting the rest. One refused path among the others stops
    // everything before any is accepted.
    for (const ArquivoDoCheckpoint& a : checkpoint->arquivos)
        if (a.mudou() && !a.restaurado) _conferirPastasDoCheckpoint(zona, a, projeto);
    // Covers the case where the loop found no pending file and so never tested the door.
    exigirArquivosLiberados(_anfitriao.permissoes(), zona);
    const AcessoAosArquivos acesso = acesso_do_projeto::paraDesfazer(_anfitriao, zona, projeto);
    co_await RevisaoDoCheckpoint::aceitarTodos(acesso, *checkpoint);
}

// `executor` is held by reference across suspensions, so it must outlive the task; `checkpoint` is
// a shared pointer copied into the coroutine, which keeps the entry's owner alive while the review
// waits.
QCoro::Task<ArquivoParaRevisao>
ferramentas::revisarArquivoDoCheckpoint(Ferramentas& executor, Zona zona,
                                        std::shared_ptr<CheckpointDoTurno> checkpoint, QString caminho,
                                        QString conversaId, std::optional<Projeto> projeto) {
    Q_UNUSED(conversaId);
    const ArquivoDoCheckpoint* a = checkpoint->arquivo(caminho);
    if (!a) throw ErroDeEstado(idioma::t(u"Arquivo fora deste checkpoint."_s));
    executor._conferirPastasDoCheckpoint(zona, *a, projeto);
    const AcessoAosArquivos acesso = acesso_do_projeto::paraDesfazer(executor.servicos(), zona, projeto);
    co_return co_await RevisaoDoCheckpoint::revisar(acesso, *a);
}

QCoro::Task<ResultadoDeRestauracao>
ferramentas::desfazerHunkDoCheckpoint(Ferramentas& executor, Zona zona,
                                      std::shared_ptr<CheckpointDoTurno> checkpoint, QString caminho,
                                      int hunk, QString conversaId, std::optional<Projeto> projeto) {
    Q_UNUSED(conversaId);
    // Not const, unlike in the review: restoring a hunk receives both the checkpoint and this
    // entry for modification.
    ArquivoDoCheckpoint* a = checkpoint->arquivo(caminho);
    if (!a) throw ErroDeEstado(idioma::t(u"Arquivo fora deste checkpoint."_s));
    executor._conferirPastasDoCheckpoint(zona, *a, projeto);
    const AcessoAosArquivos acesso = acesso_do_projeto::paraDesfazer(executor.servicos(), zona, projeto);
    const ResultadoDeRestauracao r = co_await RevisaoDoCheckpoint::restaurarHunk(acesso, *checkpoint, *a, hunk);
    // One note per path reported back; if the hunk restored nothing, the history gets no entry.
    for (const QString& restaurado : r.restaurados)
        co_await executor.servicos().permissoes().anotar(zona, Capacidade::arquivos, restaurado,
                                                         u"trecho restaurado pela pessoa"_s);
    co_return r;
}

// The review's result is discarded; it is awaited for its exceptions. An unknown path, a closed
// door or a path outside the fence throws there and leaves this coroutine before the hunk is
// accepted, so the review must stay first.
QCoro::Task<> ferramentas::aceitarTrechoDoCheckpoint(Ferramentas& executor, Zona zona,
                                                     std::shared_ptr<CheckpointDoTurno> checkpoint,
                                                     QString caminho, int hunk, QString conversaId,
                                                     std::optional<Projeto> projeto) {
    // The review step checks the door and the folders.
    co_await revisarArquivoDoCheckpoint(executor, zona, checkpoint, caminho, conversaId, projeto);
    const AcessoAosArquivos acesso = acesso_do_projeto::paraDesfazer(executor.servicos(), zona, projeto);
    co_await RevisaoDoCheckpoint::aceitarHunk(acesso, *checkpoint->arquivo(caminho), hunk);
}
