#pragma once

// The process's local database "parlatro_zu.db" in Application Support: conversations,
// messages and memories. It opens lazily on the first operation that needs it; every
// operation is a task the caller awaits while the SQL runs on the connection's worker
// thread.
//
// The main window process is the writer: it checks, restores, migrates and backs up
// the file. A floating chat window process is a reader: its connection is read-only
// and each of its writes goes to the main process through the remote writer.

#include "core/json.h"
#include "data/db_desktop.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace relogio {
class Temporizador;
}

class Db : public QObject {
    Q_OBJECT
public:
    static Db& instance();

    // Test-only: drops the process's Db (its connection is closed, no backup is made)
    // so the next instance() starts afresh, with its file in `pasta` (Application
    // Support when empty) and SQLite's wait for a busy file set to `esperaDeOcupadoMs`.
    struct ConfiguracaoDeTeste {
        QString pasta;
        int esperaDeOcupadoMs = 5000;
    };
    static void redefinirParaTeste(ConfiguracaoDeTeste configuracao);
    static void redefinirParaTeste();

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

    // The database file's path.
    QString caminho() const;
    // True while a backup runs.
    bool backupEmAndamento() const;

    ~Db() override;

private:
    Db();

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
    static QCoro::Task<> _prepararArquivo(QString caminho);
    static QCoro::Task<bool> _restaurarUltimoBackup(QString caminho, std::exception_ptr erro);
    static QCoro::Task<> _backupOnline(db_desktop::Conexao conexao);
    QFuture<void> _executarBackupSeguro(db_desktop::Conexao conexao, QString evento);
    static QString _pastaDeBackups(const QString& caminho);

    // Writes of a reader go to the main process.
    QCoro::Task<Json> _enviar(QString acao, Json dados);

    std::optional<Abertura> _abertura;
    quint64 _geracao = 0;
    EscritorRemoto _escritorRemoto;
    std::unique_ptr<relogio::Temporizador> _temporizadorInicial;
    std::unique_ptr<relogio::Temporizador> _temporizadorPeriodico;
    std::optional<QFuture<void>> _backupPendente;
    quint64 _numeroDoBackup = 0;
    quint64 _backupPendenteNumero = 0;
    QString _pastaDeTeste;
    int _esperaDeOcupadoMs = 5000;
};
