#pragma once

// A picture of this computer for a companion, made of metadata only: names, extensions, sizes
// and dates of files in the folders released to it and in Downloads, the pending tasks, a
// request about unanswered e-mails and the sites the browser extension saw. No file or e-mail
// is opened. What is collected is the exact text the person previews and may send.

#include "sinapses/zerudad.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct Automacao;
class Tarefa;
struct Conversation;

// What the person chose to share, in the dialog's order; all off at its start.
struct EscopoDaAnalise {
    bool pastas = false;
    bool downloads = false;
    bool tarefas = false;
    bool emails = false;
    bool sites = false;
};

// One site the browser extension gave, as it gave it.
struct SiteDaAnalise {
    QString titulo;
    QString dominio;
    QString hora;
};

// What a collection reads besides the files; each hook is handed down by whoever opens the
// dialog, so the collection reaches no service by itself.
struct FontesDaAnalise {
    // The platform's Downloads folder; empty when there is none.
    std::function<QString()> pastaDeDownloads;
    // The owner key of conversations and the local account preference ("conta_local" as
    // stored) read afresh: the failed tasks are read only while the two agree.
    std::function<QString()> donoDasConversas;
    std::function<QString()> contaLocal;
    // Every task, newest first, and the conversation that started one.
    std::function<QList<Tarefa>()> tarefas;
    std::function<QCoro::Task<std::optional<Conversation>>(QString)> conversa;
    // The scheduler's automations.
    std::function<QList<Automacao>()> automacoes;
    // Seven days of the extension's history; fails when reading it is not allowed.
    std::function<QCoro::Task<QList<SiteDaAnalise>>(int dias)> historico;
    // Whether the paired extension allows that read; false on any failure.
    std::function<QCoro::Task<bool>()> permiteHistorico;
    // Sends the text the person confirmed into the conversation as their prompt; true when
    // it went out (not queued or refused).
    std::function<QCoro::Task<bool>(QString conversaId, QString texto)> enviarNaConversa;
};

namespace AnaliseDoPc {

// The running program's sources, set by the root at start.
FontesDaAnalise& fontesDoPrograma();

inline constexpr int kLinhasDeArquivos = 300;
inline constexpr int kEntradasPorPasta = 1200;
inline constexpr int kLinhasDeSites = 300;
inline constexpr int kLinhasDeTarefas = 100;

// What one folder's walk gave: its file lines and how many entries it looked at.
struct Listagem {
    QStringList linhas;
    int examinadas = 0;
};

// Walks `pasta` (links never followed, nothing outside it opened) and gives one line per
// regular file: "name · .ext · N bytes · local ISO time". Stops once `teto` lines were made or
// past 1200 entries; files modified before `desde` are passed over. Runs on the calling
// thread; a missing folder gives nothing.
Listagem listarAqui(const QString& pasta, std::optional<QDateTime> desde = std::nullopt,
                    int teto = kLinhasDeArquivos);
// The same off the interface thread.
QCoro::Task<QStringList> _listar(QString pasta, std::optional<QDateTime> desde = std::nullopt,
                                 int teto = kLinhasDeArquivos);

// The whole analysis for the chosen scopes, in their order. Fails with "downloads_unavailable",
// "analysis_account_changed", the extension's refusal, or a file-system error.
QCoro::Task<QString> coletar(EscopoDaAnalise escopo, Zerudad sinapse, QStringList pastas,
                             FontesDaAnalise fontes);

} // namespace AnaliseDoPc
