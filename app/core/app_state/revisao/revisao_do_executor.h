#pragma once

// The review requests of a web panel paired as this desktop's executor, for one request of
// one conversation bound to a project: list the turn checkpoints, look at one file's hunks,
// accept or reject a hunk or a whole turn, and read or switch the mode in which the person
// approves each file write. Everything runs on the existing review of what a turn changed
// (RevisaoDeAlteracoes); this class only checks, bounds and shapes.
//
// Files are named by their path relative to the project folder; a path that is not inside
// it, or that ArquivosDoExecutor finds sensitive, is never listed, reviewed or changed.
// Answers are bounded: 40 checkpoints of 200 files, 2,000 hunks and 10,000 lines for one
// file, 409,600 bytes of JSON. Refusals are json::ErroDeFormato whose text is the code;
// `respostaDeFalha` gives the channel's {"ok": false, "error": code}.
//
// The panel may switch the approval mode on, never off: turning off the person's own
// safety preference is done on this computer only ("approval_mode_local_only").

#include "core/base/json.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "core/checkpoints/revisao_do_checkpoint.h"
#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

class RevisaoDeAlteracoes;

class RevisaoDoExecutor {
public:
    inline static constexpr int kCheckpoints = 40;
    inline static constexpr int kArquivos = 200;
    inline static constexpr int kTrechos = 2'000;
    inline static constexpr int kLinhas = 10'000;
    inline static constexpr qint64 kBytesDaResposta = 409'600;

    Projeto projeto;
    // Throws json::ErroDeFormato "account_changed" or "review_busy".
    std::function<void()> guarda;
    // The conversation's answers whose checkpoint has a changed file, newest first.
    std::function<QCoro::Task<QList<Message>>()> carregarCheckpoints;
    std::function<QCoro::Task<ArquivoParaRevisao>(QString mensagemId, QString caminho)> revisarArquivo;
    std::function<QCoro::Task<>(QString mensagemId, QString caminho, int trecho)> aceitarTrecho;
    // The rejecters throw "review_conflict" when the undo did not complete.
    std::function<QCoro::Task<>(QString mensagemId, QString caminho, int trecho)> rejeitarTrecho;
    std::function<QCoro::Task<>(QString mensagemId)> aceitarTurno;
    std::function<QCoro::Task<>(QString mensagemId)> rejeitarTurno;
    std::function<bool()> lerModoDeAprovacao;
    std::function<QCoro::Task<>(bool)> gravarModoDeAprovacao;
    // The permission of the capacity "arquivos" where the project lives.
    std::function<Permissao()> permissaoDeArquivos;

    // The answer to one request ({"operation", …}); throws json::ErroDeFormato with a code.
    QCoro::Task<Json> executar(Json pedido);

    // {"ok": false, "error": code} for a failure of `executar`: the format error's code,
    // "executor_failed" for anything else.
    static Json respostaDeFalha(std::exception_ptr falha);

private:
    Json _conferir(Json resposta) const;

    // The checkpoint file's path relative to the project (its destination when it has one);
    // none when it lies outside the project folder or is sensitive.
    std::optional<QString> _relativo(const ArquivoDoCheckpoint& arquivo) const;
};

namespace revisao_do_executor {

// A review of conversation `conversaId` of `projeto` over the review service: each step in
// its review context, the guard failing "account_changed" when `contaConfere` no longer
// holds and "review_busy" while `conversaOcupada`.
RevisaoDoExecutor sobreARevisao(RevisaoDeAlteracoes& revisao, Projeto projeto, QString conversaId,
                                std::function<bool()> contaConfere, std::function<bool()> conversaOcupada,
                                std::function<Permissao()> permissaoDeArquivos);

} // namespace revisao_do_executor
