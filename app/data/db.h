#pragma once

// The process's local database "parlatro_zu.db" in Application Support: conversations,
// messages and memories. It opens lazily on the first operation that needs it; every
// operation is a task the caller awaits while the SQL runs on the connection's worker
// thread.
//
// The main window process is the writer: it checks, restores, migrates and backs up
// the file. A floating chat window process is a reader: its connection is read-only
// and each of its writes goes to the main process through the remote writer.

#include "core/base/json.h"
#include "core/registros/biblioteca.h"
#include "core/registros/models.h"
#include "data/db_desktop.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class ConteudoCrescente;

namespace relogio {
class Temporizador;
}

// The database file is damaged and no backup could take its place. Printed as the error of
// the file's check.
class BancoDanificado : public std::runtime_error {
public:
    explicit BancoDanificado(const QString& erro) : std::runtime_error(erro.toStdString()) {}
};

class Db : public QObject {
    Q_OBJECT
public:
    // The file lies in `pasta` (Application Support when empty); SQLite waits up to
    // `esperaDeOcupadoMs` for a busy file.
    struct Configuracao {
        QString pasta;
        int esperaDeOcupadoMs = 5000;
    };
    // Made by the root, which keeps one for the process (core/app_state/raiz/objetos_do_banco.cpp).
    // Nothing is opened until the first operation.
    explicit Db(Configuracao configuracao);

    // Sends one write to the main process: the operation name and its "dados"; answers
    // its "resultado".
    using EscritorRemoto = std::function<QCoro::Task<Json>(QString acao, Json dados)>;
    // Makes this process a reader whose writes go through `escritor`. Only before the
    // first use of the database.
    void usarEscritorRemoto(EscritorRemoto escritor);
    bool ehLeitor() const { return bool(_escritorRemoto); }

    // The open connection; the first call starts the opening, later calls share it.
    QCoro::Task<db_desktop::Conexao> db();
    // Orderly close at shutdown: backup when due, WAL checkpoint, close. Never throws.
    QCoro::Task<> fechar();

    // ---- Conversations and messages ------------------------------------------------
    // Reads use the local connection; in a reader process each write goes to the main
    // process instead and nothing is written here.

    QCoro::Task<std::optional<Conversation>> getConversation(QString id);
    QCoro::Task<std::optional<Conversation>> byRemoteId(QString remoteId);
    QCoro::Task<bool> conversationExists(QString id);
    // Rows whose conta is exactly `conta`, in no particular order.
    QCoro::Task<QList<Conversation>> listConversationsDaConta(QString conta);
    // Background conversations, last changed first.
    QCoro::Task<QList<Conversation>> listConversasEmSegundoPlano();
    // The newest unlinked foreground conversation without any message, which a new chat may reuse.
    QCoro::Task<std::optional<Conversation>> conversaVazia();
    // Unlinked conversations to sync created at or after `desde`, of the account or ownerless; newest first,
    // 200 at most.
    QCoro::Task<QList<Conversation>> listPendentesDeVinculo(QString conta, qint64 desde);
    // Linked foreground conversations created within [inicio, fim], of the account or ownerless; 50 at most.
    QCoro::Task<QList<Conversation>> listVinculadasEntre(QString conta, qint64 inicio, qint64 fim);
    // Id of a conversation of the account imported under `chave` (the key itself or "chave~…").
    QCoro::Task<std::optional<QString>> idDaImportacaoDaConta(QString chave, QString conta);
    // Ids of the companion's conversations, 500 at most.
    QCoro::Task<QStringList> idsDeConversasDeOrigem();

    // A conversation's messages, oldest first.
    QCoro::Task<QList<Message>> listMessages(QString conversationId);
    // When the newest of a conversation's messages was created (none without any): read from
    // the index, without reading the messages.
    QCoro::Task<std::optional<qint64>> criacaoDaUltimaMensagem(QString conversationId);
    // Answers left "streaming" (cut off when the application closed), oldest first.
    QCoro::Task<QList<Message>> listMessagesEmAndamento();

    // Updates every column of the row with its id, or inserts it when there is none.
    QCoro::Task<> upsertConversation(Conversation conversa);
    // Sets updated_at to `em`, or to now.
    QCoro::Task<> touchConversation(QString id, std::optional<qint64> em = std::nullopt) {
        return _touchConversation(std::move(id), em);
    }
    // The conversation and its background children, with all their messages.
    QCoro::Task<> excluirConversa(QString id);
    QCoro::Task<> deleteAllConversations();
    QCoro::Task<> upsertMessage(Message mensagem);
    // The same with its content column made by `conteudo`, from the columns it made before.
    QCoro::Task<> upsertMessage(Message mensagem, std::shared_ptr<ConteudoCrescente> conteudo);
    QCoro::Task<> upsertMessageRow(Linha linha);
    QCoro::Task<> excluirMensagem(QString id);
    // Deletes the conversation's messages created at or after `createdAt`.
    QCoro::Task<> deleteFrom(QString conversationId, qint64 createdAt);
    // Replaces all messages of the conversation; each message is stored under its own conversation.
    QCoro::Task<> replaceMessages(QString conversationId, QList<Message> mensagens);
    // The conversation row and all its messages at once; a message of another conversation
    // stores nothing.
    QCoro::Task<> replaceConversationSnapshot(Conversation conversa, QList<Message> mensagens);
    // Marks the conversation's messages up to `ate` (not summaries) as compacted.
    QCoro::Task<> marcarCompactadas(QString conversationId, qint64 ate);

    // ---- Memories, owners, merges and compaction -----------------------------------

    QCoro::Task<> upsertMemoria(Memoria memoria);
    QCoro::Task<> deleteMemoria(QString id);
    // Every memory of every account.
    QCoro::Task<> limparMemorias();
    QCoro::Task<QList<Memoria>> listMemorias(QString conta, bool somenteAtivas = false) {
        return _listMemorias(std::move(conta), somenteAtivas);
    }
    QCoro::Task<int> countMemorias(QString conta);
    QCoro::Task<std::optional<Memoria>> memoriaPorRemoto(QString remoteId, QString conta);
    // Moves the memories of `de` to `para`, to be uploaded again; the number moved.
    QCoro::Task<int> transferirMemorias(QString de, QString para);
    // Gives ownerless memories and conversations to `conta`; the number of conversations.
    QCoro::Task<int> adotarSemDono(QString conta);
    // `sai` goes away; the kept conversation gets exactly `mensagens`.
    QCoro::Task<> juntarConversas(Conversation mantida, QString sai, QList<Message> mensagens);
    // Stores `resumo` with the compacted marks of the messages `ids`, only when none of them
    // changed (`revisoes`: the updated_at each is expected to still have) and `identidadeValida`
    // (when given) holds at every step.
    using IdentidadeValida = std::function<bool()>;
    QCoro::Task<> salvarCompactacao(QString conta, QStringList ids, Message resumo,
                                    QHash<QString, qint64> revisoes, IdentidadeValida identidadeValida = {}) {
        return _salvarCompactacao(std::move(conta), std::move(ids), std::move(resumo), std::move(revisoes),
                                  std::move(identidadeValida));
    }

    // ---- The conversation list ---------------------------------------------------------

    // Named arguments of listConversations. Inside a coroutine fill a named variable first (see
    // core/base/gcc12.h).
    struct FiltroDaLista {
        QString conta;
        QString query;
        QSet<QString> excluirIds;
        std::optional<QSet<QString>> somenteIds;
        std::optional<QSet<QString>> projetos;
        bool incluirChatSolto = false;
        int limit = 0;
    };
    // Listable conversations with the preview of their newest message, pinned first, then
    // last changed first.
    QCoro::Task<QList<Conversation>> listConversations(FiltroDaLista filtro);
    QCoro::Task<QList<Conversation>> listConversations();
    // Listable conversations per project ('' for those outside projects).
    QCoro::Task<QHash<QString, int>> contarPorProjeto(QString conta, QSet<QString> excluirIds, QString query);
    // Projects with any conversation of the account or without owner.
    QCoro::Task<QSet<QString>> projetosComConversas(QString conta);
    // "conversas", "mensagens" and "sincronizadas", of the account (or of all when empty).
    QCoro::Task<QHash<QString, qint64>> stats(QString conta);

    // ---- Media library: media found inside the messages (core/biblioteca) ---------------

    // One page of library items, newest message first: messages of the conversation (any
    // when empty) of the account `conta` or without owner, created within
    // [inicio, fimExclusivo). The page holds the media of up to `tamanhoDaPagina` messages.
    QCoro::Task<PaginaDaBiblioteca>
    listarImagensDaBiblioteca(QString conta, std::optional<QString> conversationId, int tamanhoDaPagina,
                              FiltroBiblioteca filtro = FiltroBiblioteca::todas,
                              std::optional<qint64> inicio = std::nullopt,
                              std::optional<qint64> fimExclusivo = std::nullopt, int offset = 0) {
        return _listarImagensDaBiblioteca(std::move(conta), std::move(conversationId), tamanhoDaPagina,
                                          filtro, inicio, fimExclusivo, offset);
    }
    // Puts a deleted-media mark in place of each image or document item; answers the paths
    // that no stored message mentions any more (the caller deletes those files).
    QCoro::Task<QStringList> excluirMidiasDaBiblioteca(QList<ItemDaBiblioteca> itens);
    // Records that an image or document moved to ("cloud") or from ("local") the account
    // server's storage.
    QCoro::Task<> atualizarStorageDaBiblioteca(ItemDaBiblioteca item, std::optional<qint64> remoteIndex,
                                               QString storage,
                                               std::optional<QString> cloudId = std::nullopt) {
        return _atualizarStorageDaBiblioteca(std::move(item), remoteIndex, std::move(storage),
                                             std::move(cloudId));
    }

    // ---- Writes sent by reader processes ------------------------------------------------

    // Runs one write a reader process sent over the single-writer channel (data/db_ipc):
    // the operation `acao` with its "dados"; answers its "resultado".
    QCoro::Task<Json> executarIpc(QString acao, Json dados);

    // After a BancoDanificado: moves the damaged file (and its "-wal" and "-shm") aside as
    // "<path>.problem-<ms>", so the next opening makes an empty database. Writer only, while
    // no opening is under way. Answers the kept file's path (empty when there was no file).
    QString comecarComBancoVazio();

    // The database file's path.
    QString caminho() const;
    // True while a backup runs.
    bool backupEmAndamento() const;

    // Drops the connection without a backup; the orderly close is fechar().
    ~Db() override;

private:
    struct Abertura {
        QFuture<db_desktop::Conexao> futuro;
        quint64 geracao = 0;
    };

    QCoro::Task<> _openAcompanhado(std::shared_ptr<QPromise<db_desktop::Conexao>> promessa, quint64 geracao);
    // What one opening needs, taken when it starts.
    struct Parametros {
        QString caminho;
        bool leitor = false;
        int esperaDeOcupadoMs = 5000;
    };
    static QCoro::Task<db_desktop::Conexao> _open(Parametros p);
    static QCoro::Task<db_desktop::Conexao> _abrir(Parametros p);
    static QCoro::Task<db_desktop::Conexao> _abrirUmaVez(Parametros p);
    static bool _bloqueioTemporario(std::exception_ptr erro);
    // Runs `passo` on `conexao`; a failure closes the connection (`sempreFechar`: so does
    // success) and goes on.
    using PassoNaConexao = std::function<QCoro::Task<>(db_desktop::Conexao&)>;
    static QCoro::Task<> _comConexao(db_desktop::Conexao conexao, PassoNaConexao passo, bool sempreFechar);
    QString _pasta() const;
    void _criarTemporizadores(const db_desktop::Conexao& conexao);

    // Schema: configuration, version step with its migrations, column repair.
    static QCoro::Task<> _configurar(db_desktop::Conexao conexao, int esperaDeOcupadoMs);
    static QCoro::Task<> _passoDeVersao(db_desktop::Conexao conexao);
    static QCoro::Task<> _migrar(db_desktop::Transacao& t, int versao);
    static QCoro::Task<> _garantirEsquema(db_desktop::Conexao conexao);
    static QCoro::Task<> _addColuna(db_desktop::Operacoes& conexao, QString tabela, QString coluna,
                                    QString definicao);

    // Integrity, restore and backups.
    static QCoro::Task<> _verificarAberto(db_desktop::Operacoes& conexao);
    static QCoro::Task<> _verificarArquivoUmaVez(QString caminho);
    // Opens a copy read-only and runs _verificarAberto on it.
    static QCoro::Task<> _verificarCopia(QString caminho);
    static QCoro::Task<> _prepararArquivo(QString caminho);
    static QCoro::Task<bool> _restaurarUltimoBackup(QString caminho, std::exception_ptr erro);
    static QCoro::Task<> _backupOnline(db_desktop::Conexao conexao);
    QFuture<void> _executarBackupSeguro(db_desktop::Conexao conexao, QString evento);
    static QString _pastaDeBackups(const QString& caminho);

    // The start of every write: on the writer, the connection to write on; on a reader,
    // nothing local and the main process's answer to the operation `acao` with `dados()`.
    struct Escrita {
        std::optional<db_desktop::Conexao> local;
        Json resultado;
    };
    using DadosDoCanal = std::function<Json()>;
    QCoro::Task<Escrita> _escrever(QString acao, DadosDoCanal dados);

    // Writes the message row `id` that `fazerLinha` makes (off the caller's thread, in the write's turn).
    // `fazerLinha` makes the row, with the record's column given when it has a value.
    // `execucao`: the message's record, whose journal is then saved in parts (see
    // data/diario_em_partes.h); without it the row is written as `fazerLinha` makes it.
    using FazerLinha = std::function<Linha(std::optional<QString> execucaoJson)>;
    QCoro::Task<> _gravarMensagem(QString id, FazerLinha fazerLinha,
                                  std::optional<ExecucaoDaTarefa> execucao);
    QCoro::Task<> _touchConversation(QString id, std::optional<qint64> em);
    QCoro::Task<QList<Memoria>> _listMemorias(QString conta, bool somenteAtivas);
    QCoro::Task<> _salvarCompactacao(QString conta, QStringList ids, Message resumo,
                                     QHash<QString, qint64> revisoes, IdentidadeValida identidadeValida);
    // Update-then-insert of a conversation row, inside the caller's transaction.
    static QCoro::Task<> _gravarConversa(db_desktop::Transacao& t, const Linha& linha);

    QCoro::Task<PaginaDaBiblioteca>
    _listarImagensDaBiblioteca(QString conta, std::optional<QString> conversationId, int tamanhoDaPagina,
                               FiltroBiblioteca filtro, std::optional<qint64> inicio,
                               std::optional<qint64> fimExclusivo, int offset);
    QCoro::Task<> _atualizarStorageDaBiblioteca(ItemDaBiblioteca item, std::optional<qint64> remoteIndex,
                                                QString storage, std::optional<QString> cloudId);

    std::optional<Abertura> _abertura;
    quint64 _geracao = 0;
    EscritorRemoto _escritorRemoto;
    std::unique_ptr<relogio::Temporizador> _temporizadorInicial;
    std::unique_ptr<relogio::Temporizador> _temporizadorPeriodico;
    std::optional<QFuture<void>> _backupPendente;
    quint64 _numeroDoBackup = 0;
    quint64 _backupPendenteNumero = 0;
    const QString _pastaDada;
    const int _esperaDeOcupadoMs;
};
