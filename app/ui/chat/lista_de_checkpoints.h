#pragma once

// The checkpoints of a conversation: the list of its answers that changed files (newest
// first), and opening one answer's review dialog with the change review's operations bound
// to that conversation and answer. The answer cards use the same operations.

#include "core/checkpoints/checkpoint.h"
#include "core/registros/models.h"
#include "ui/arquivos/revisao_codigo.h"
#include "ui/chat/sanfona_de_acoes.h"
#include "ui/chat/servicos_do_chat.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

namespace lista_de_checkpoints {

// The completion check of an undo: none when it completed, else the sentence to show: the
// files that changed since the turn first, then the failures, one per line. With
// `fraseDoConflito`, conflicts are said with that sentence instead of their paths (undoing
// one file or one hunk, where the path is known).
std::optional<QString> falhaDoDesfazer(const ResultadoDeRestauracao& resultado,
                                       const QString& fraseDoConflito = {});
// What "Desfazer" under an answer says once the restore ran file by file: "Não desfiz: há
// arquivo alterado depois deste turno." when a later change stopped it before any file was put
// back; otherwise the files put back, then those left as they are because they changed after
// the turn, then the failures, one per line.
QString resumoDoDesfazerTurno(const ResultadoDeRestauracao& resultado);
// The nine review operations bound to one answer; undo operations throw the completion
// check's sentence when the restoration was incomplete.
OperacoesDaRevisao operacoes(RevisaoDeAlteracoes& revisao, const QString& conversaId,
                             const QString& mensagemId);
// The answer's checkpoint files that the turn changed, in order.
QList<ArquivoDoCheckpoint> arquivosDaResposta(const Message& mensagem);
// A row's title (local short date · time) and subtitle ("N arquivos · request").
QString tituloDaLinha(qint64 criadoEmMs);
QString subtituloDaLinha(const Message& mensagem);

// The answer cards' operations: resuming the interrupted task or declining that, while its
// record offers resumption; undoing the whole turn (with a short summary) while its
// checkpoint can still be undone, "Revisar" while it has changed files, and opening the
// answer's isolated area while its folder is still there.
void ligarCartoes(const ServicosDoChat& servicos, OperacoesDaSanfona& operacoes, const QString& conversaId,
                  const Message& mensagem);
// Opens the review dialog of one answer (it must carry a checkpoint); completes when it closes.
QCoro::Task<> abrirCheckpointDaConversa(QWidget* contexto, RevisaoDeAlteracoes& revisao, QString conversaId,
                                        Message mensagem);
// Lists the conversation's answers with changes and opens the one chosen; completes when
// the list is dismissed or the review dialog closes. A failure of the listing reaches the
// caller before anything is shown.
QCoro::Task<> mostrarCheckpointsDaConversa(QWidget* contexto, RevisaoDeAlteracoes& revisao,
                                           QString conversaId);

} // namespace lista_de_checkpoints

// The list's content: a header, and one row per answer (or the empty sentence).
class ListaDeCheckpoints : public QWidget {
    Q_OBJECT
public:
    ListaDeCheckpoints(QList<Message> mensagens, std::function<void(int)> escolher, QWidget* pai = nullptr);
};
