#pragma once

// Review and undo of what a turn changed: the answers that carry a checkpoint, reviewing,
// accepting or undoing one file, one of its hunks or the whole turn, and the git context of
// the conversation's local project.
//
// Concurrency: everything runs on the interface thread. Every step runs in a review context
// that is checked before the step and again after it: it stops when the account, the task
// owner or the conversation's account changed meanwhile and, for steps that change files,
// while an answer of the conversation runs. The outcome is recorded in the answer's task
// record and saved; a file the person changed after the turn is never overwritten.

#include "core/checkpoints/revisao_do_checkpoint.h"
#include "core/registros/leitura_da_conversa_aberta.h"
#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// What RevisaoDeAlteracoes needs of its neighbours; the central state implements it.
class AnfitriaoDaRevisao : public LeituraDaConversaAberta,
                           public EdicaoDaConversaAberta,
                           public LeituraDosTurnos,
                           public DonoDasConversas {
public:
    virtual ~AnfitriaoDaRevisao() = default;
};

class RevisaoDeAlteracoes : public QObject {
    Q_OBJECT
public:
    explicit RevisaoDeAlteracoes(AnfitriaoDaRevisao& anfitriao, QObject* pai = nullptr);

    // -- revisao_de_alteracoes.cpp: review and undo.
    // The conversation's answers whose checkpoint holds a changed file, newest first.
    QCoro::Task<QList<Message>> checkpointsDaConversa(QString conversaId);
    // Each step below that changes files throws "Aguarde a resposta terminar antes de revisar
    // alterações." while an answer of the conversation runs.
    QCoro::Task<ResultadoDeRestauracao> desfazerArquivo(QString conversaId, QString mensagemId,
                                                        QString caminho);
    QCoro::Task<> aceitarArquivo(QString conversaId, QString mensagemId, QString caminho);
    QCoro::Task<> aceitarTodasAsAlteracoes(QString conversaId, QString mensagemId);
    QCoro::Task<ResultadoDeRestauracao> desfazerTurno(QString conversaId, QString mensagemId);
    // The file of the answer's checkpoint set against its before-state.
    QCoro::Task<ArquivoParaRevisao> revisarArquivo(QString conversaId, QString mensagemId, QString caminho);
    // Undoes hunk `hunk` (its id in the review's diff) of one file; an incomplete result is
    // recorded as pending and returned, not thrown.
    QCoro::Task<ResultadoDeRestauracao> desfazerHunk(QString conversaId, QString mensagemId, QString caminho,
                                                     int hunk);
    // Records hunk `hunk` of one file as accepted.
    QCoro::Task<> aceitarHunk(QString conversaId, QString mensagemId, QString caminho, int hunk);
    // The folder of the conversation's local project (none for SSH and network projects).
    QCoro::Task<std::optional<QString>> pastaGitDaRevisao(QString conversaId);
    // "git status --short --branch" of that folder within 3 s; none on any failure.
    QCoro::Task<std::optional<QString>> contextoGitDaRevisao(QString conversaId);

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();

private:
    AnfitriaoDaRevisao& _anfitriao;
};
