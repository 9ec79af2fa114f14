#pragma once

// The stored histories of the conversations read last, each with the mark the file had when
// it was read (see db_desktop::MarcaDoArquivo). A read whose mark is still the kept one is
// given the kept history without asking SQLite: nothing was written to the file since. A
// write this process makes to one message row brings the histories it knows up to the mark
// after the write, so reading a conversation again after its own messages changed costs the
// changed row, not the whole history. What a read returns is what a full read of the same
// rows returns, in the same order.

#include "core/registros/linha.h"
#include "core/registros/models.h"
#include "data/db_desktop.h"
#include "data/mensagens_lidas.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QCoro/QCoroTask>
#include <atomic>
#include <functional>
#include <optional>

// Where a connection's file stands: the rows this connection has changed since it opened
// (SQLite's total_changes()) and its data_version, which moves whenever another connection
// commits. Two equal marks taken on one connection mean nothing was written to the file
// between them.
struct MarcaDoArquivo {
    qint64 mudancas = -1;
    qint64 versao = -1;
    bool operator==(const MarcaDoArquivo&) const = default;
};

class HistoricosGuardados {
public:
    using Marca = MarcaDoArquivo;

    // `conversa`'s history when it was kept at `marca`; none otherwise. Rows written since the
    // history was kept are parsed now, outside the lock: throws what Message::fromRow throws.
    std::optional<QList<Message>> ler(const QString& conversa, const Marca& marca);
    // Whether ler(conversa, marca) would parse rows (the history is kept at `marca` and rows
    // were written to it since it was read).
    bool temPorLer(const QString& conversa, const Marca& marca);
    // Keeps `mensagens`, read at `marca`, as `conversa`'s history; the one used least lately
    // goes when more than kConversasLembradas would be kept. A write told (mudouUmaMensagem,
    // nenhumaMensagemMudou) before the read was kept but after it was made, or before an
    // earlier write was told (continuations of reads and writes run on different threads),
    // is applied to it too, in the order of the marks, so it is kept at the file's newest mark.
    // `impressoes`: by id, the fingerprints of the rows the messages were parsed from, for
    // lerLinhas; a message without one is parsed again there.
    void guardar(const QString& conversa, const Marca& marca, const QList<Message>& mensagens,
                 const QHash<QString, Impressao>& impressoes = {});
    // `conversa`'s rows, read whole from SQLite, as messages: those whose rows are still the
    // ones the kept messages were parsed from are the kept ones, whatever the history's mark;
    // the others are parsed, outside the lock. Throws what Message::fromRow throws.
    mensagens_lidas::Leitura lerLinhas(const QString& conversa, const QList<Linha>& linhas);
    // One write, between `antes` and `depois`, changed the message row `id` only: it now holds
    // `linha` (none when the row is gone). The histories kept at `antes` move to `depois` with
    // that row in its place; one where two rows would share a creation time is dropped, since
    // the order SQLite gives such rows is not known here.
    // `execucao`: the parts of the message's record when the row's column holds it without its
    // journal (see data/diario_em_partes.h): the row is parsed with the record's whole text.
    // Parts, not the record: a record kept here would make the turn's next journal step copy it.
    void mudouUmaMensagem(const Marca& antes, const Marca& depois, const QString& id,
                          const std::optional<Linha>& linha,
                          const std::optional<ExecucaoDaTarefa::PartesGuardadas>& execucao = std::nullopt);
    // One write, between `antes` and `depois`, changed no message row.
    void nenhumaMensagemMudou(const Marca& antes, const Marca& depois);
    // Forgets every history: marks belong to one connection, and a new one is being opened.
    void esquecer();
    // Moves on with every esquecer(): a read or write that began before it keeps nothing.
    quint64 abertura() const { return _abertura; }

    // Reads of a whole history from SQLite (those no kept history answered), for tests and
    // benchmarks.
    quint64 leiturasCompletas() const { return _leiturasCompletas; }
    void contarLeituraCompleta() { ++_leiturasCompletas; }
    // Message rows read back after their write (those the written row could not stand for).
    quint64 releituras() const { return _releituras; }
    void contarReleitura() { ++_releituras; }

    static constexpr qsizetype kConversasLembradas = 4;
    // The last writes told, applied to a history kept after them.
    static constexpr qsizetype kMudancasLembradas = 16;

private:
    // A row written since a history was read, with the parts of the record whose whole text
    // goes in its column when it was written in parts.
    struct PorLer {
        Linha linha;
        std::optional<ExecucaoDaTarefa::PartesGuardadas> execucao;
        Message ler() const;
    };
    struct DaConversa {
        Marca marca;
        QList<Message> mensagens;
        // Rows written since the read, by id, parsed into `mensagens` at the next read; their
        // entries there hold only the id and the creation time until then.
        QHash<QString, PorLer> porLer;
        // By id, the fingerprint of the row a message in `mensagens` was parsed from, while it
        // is known (a full read's rows; a written row's message has none).
        QHash<QString, Impressao> impressoes;
        quint64 uso = 0;
    };

    // One write told: from `antes` to `depois`, the row `id` now `linha` (none: gone), or no
    // message row at all when `id` is empty.
    struct Mudanca {
        Marca antes, depois;
        QString id;
        std::optional<Linha> linha;
        std::optional<ExecucaoDaTarefa::PartesGuardadas> execucao;
    };
    // Brings `d`, `conversa`'s history, across `m` when it is kept at `m.antes`; false when
    // the history must be dropped (its order is not known).
    static bool aplicar(const QString& conversa, DaConversa& d, const Mudanca& m);
    // Brings `d` across every remembered write that follows its mark, in order; false as aplicar.
    bool seguir(const QString& conversa, DaConversa& d) const;
    void lembrar(Mudanca m);

    QMutex _trava;
    QHash<QString, DaConversa> _conversas;
    QList<Mudanca> _mudancas;
    quint64 _usos = 0;
    std::atomic<quint64> _abertura = 0;
    std::atomic<quint64> _leiturasCompletas = 0;
    std::atomic<quint64> _releituras = 0;
};

// The process's database's kept histories.
HistoricosGuardados& historicosDoBanco();

// The file's mark now, on a connection or inside one of its transactions.
QCoro::Task<MarcaDoArquivo> marcaDoArquivo(db_desktop::Operacoes& operacoes);

// Runs `passo` in one transaction of `conexao`, a write that changes no message row (a
// conversation's row, a memory): the kept histories are still the file's once it committed.
QCoro::Task<> escreverSemMensagens(db_desktop::Conexao conexao,
                                   std::function<QCoro::Task<>(db_desktop::Transacao&)> passo);
