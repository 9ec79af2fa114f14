/*
 * Opens the database once for its callers, keeps it backed up and closes it. `db` shares one
 * future per opening, and `_openAcompanhado` fulfils it after `_open` has prepared the file,
 * connected with retries and set up the schema. Each opening has a generation number, so one that
 * ends late cannot disturb its successor. A reader skips the file preparation, the schema and the
 * backups. `fechar` detaches the opening first, then makes a last backup and checkpoint before
 * closing the connection.
 */
#include "data/db.h"
#include "data/eventos_do_banco.h"
#include "data/historicos_guardados.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "plataforma/pastas.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using db_desktop::Conexao;
using db_desktop::ErroSqlite;

namespace {

const QString kArquivo = QStringLiteral("parlatro_zu.db");
const QString kCheckpointAoFechar = QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)");

// Waits before each of the six attempts of the opening and of the file check.
constexpr qint64 kEsperasMs[] = {0, 250, 750, 1500, 2500, 4000};
// Must match the number of waits above, since `_abrir` indexes them by attempt. Together they come
// to 9 s of waiting before giving up.
constexpr int kTentativas = 6;

// 90 s after the opening, then every 6 hours.
constexpr qint64 kBackupInicialMs = 90'000;
constexpr qint64 kBackupPeriodicoMs = 21'600'000;

// The database file exists, readable by this user only, before SQLite opens it: SQLite
// gives its "-wal", "-shm" and journal files the database file's mode. A file left wider
// by an older version, and its companions, are narrowed. Failures are left to the opening.
void tornarArquivosPrivados(const QString& caminho) {
    // Neither names a file on disk whose mode could be narrowed.
    if (caminho.isEmpty() || caminho == QLatin1String(":memory:")) return;
    const auto estreitar = [](const QString& arquivo, int flags) {
        // The mode 0600 applies only to a file created here; an existing one keeps its own until
        // the fchmod. A symbolic link as the last part of the path is refused.
        const int fd = ::open(QFile::encodeName(arquivo).constData(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return;
        struct stat st {};
        // Keeps the owner's bits and drops the others: 0644 becomes 0600, while 0600 is left
        // untouched. Working on the descriptor means the file examined is the file changed.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0077) != 0)
            ::fchmod(fd, st.st_mode & 0700);
        ::close(fd);
    };
    // Only the database itself is created; SQLite accepts an empty file as a new database. A
    // companion that does not exist fails to open and is passed over.
    estreitar(caminho, O_RDONLY | O_CREAT);
    for (const char* sufixo : {"-wal", "-shm", "-journal"})
        estreitar(caminho + QLatin1String(sufixo), O_RDONLY);
}

} // namespace

Db::Db(Configuracao configuracao)
    : _pastaDada(std::move(configuracao.pasta)), _esperaDeOcupadoMs(configuracao.esperaDeOcupadoMs) {}

Db::~Db() = default;

QString Db::_pasta() const {
    if (_pastaDada.isEmpty()) return pastas::suporteDoApp();
    pastas::tornarPrivada(_pastaDada);
    return _pastaDada;
}

QString Db::caminho() const {
    return QDir(_pasta()).filePath(kArquivo);
}

bool Db::backupEmAndamento() const {
    return _backupPendente.has_value();
}

void Db::usarEscritorRemoto(EscritorRemoto escritor) {
    // `fechar` drops the opening, so the writer can be set again after it.
    if (_abertura) throw ErroDeEstado(QStringLiteral("O escritor IPC precisa ser definido antes do banco."));
    _escritorRemoto = std::move(escritor);
}

QCoro::Task<Db::Escrita> Db::_escrever(QString acao, DadosDoCanal dados) {
    // Copied into the frame, so replacing the member while the opening is awaited does not affect
    // this write.
    const EscritorRemoto escritor = _escritorRemoto;
    // Awaited even when the write goes to the remote writer, so a failed opening stops it before
    // it is sent. `dados` is called for the remote case alone; otherwise the caller gets the
    // connection to write on.
    Conexao conexao = co_await db();
    Escrita escrita;
    if (escritor)
        escrita.resultado = co_await escritor(std::move(acao), dados());
    else
        escrita.local = std::move(conexao);
    co_return escrita;
}

// ---------------------------------------------------------------------------------------
// Opening

QCoro::Task<Conexao> Db::db() {
    if (_abertura) {
        // A copy, because a failed opening or `fechar` may reset `_abertura` while this waits.
        QFuture<Conexao> futuro = _abertura->futuro;
        co_return co_await futuro;
    }
    historicosDoBanco().esquecer();
    auto promessa = std::make_shared<QPromise<Conexao>>();
    promessa->start();
    const quint64 geracao = ++_geracao;
    // Taken before the opening starts: one that fails before its first pause (the worker
    // already done when it is awaited) has dropped _abertura again by the time soltar returns.
    QFuture<Conexao> futuro = promessa->future();
    // Set before the opening starts, because `_openAcompanhado` looks here to learn whether it is
    // still the current one.
    _abertura = Abertura{futuro, geracao};
    assincrono::soltar(_openAcompanhado(promessa, geracao), QStringLiteral("[banco] abertura: "));
    co_return co_await futuro;
}

QCoro::Task<> Db::_openAcompanhado(std::shared_ptr<QPromise<Conexao>> promessa, quint64 geracao) {
    // The Db may be destroyed during the await, so after it members are reached only through this
    // pointer; what `_open` needs is copied into `p` beforehand.
    QPointer<Db> eu(this);
    Conexao conexao;
    std::exception_ptr erro;
    try {
        // Named first (see core/base/gcc12.h).
        Parametros p{caminho(), ehLeitor(), _esperaDeOcupadoMs};
        conexao = co_await _open(std::move(p));
    } catch (...) {
        erro = std::current_exception();
    }
    // If opening 1 is still running when `fechar` and a new `db` call start opening 2, the numbers
    // differ, and a failure of 1 leaves 2 in place.
    const bool atual = eu && eu->_abertura && eu->_abertura->geracao == geracao;
    if (erro) {
        // The next operation starts a fresh opening.
        if (atual) eu->_abertura.reset();
        promessa->setException(erro);
        promessa->finish();
        co_return;
    }
    if (!eu) {
        // The Db went away while opening: nobody will close this connection but us.
        co_await conexao.fechar();
        promessa->setException(std::make_exception_ptr(ErroDeEstado(QStringLiteral("banco descartado"))));
        promessa->finish();
        co_return;
    }
    // An opening detached by `fechar` gets no timers: they would run backups on a connection about
    // to be closed.
    if (atual && !eu->ehLeitor()) eu->_criarTemporizadores(conexao);
    // Delivered even when no longer current, because `fechar` waits on this same future to get the
    // connection it must close.
    promessa->addResult(conexao);
    promessa->finish();
}

void Db::_criarTemporizadores(const Conexao& conexao) {
    if (!_temporizadorInicial) {
        _temporizadorInicial = std::make_unique<relogio::Temporizador>();
        // The handler holds its own copy of the connection, so resetting the timers in `fechar` is
        // also what releases it.
        connect(_temporizadorInicial.get(), &relogio::Temporizador::disparou, this, [this, conexao] {
            _executarBackupSeguro(conexao, QStringLiteral("banco_backup_inicial_falhou"));
        });
        _temporizadorInicial->iniciar(kBackupInicialMs);
    }
    if (!_temporizadorPeriodico) {
        _temporizadorPeriodico = std::make_unique<relogio::Temporizador>();
        _temporizadorPeriodico->setRepetir(true);
        connect(_temporizadorPeriodico.get(), &relogio::Temporizador::disparou, this, [this, conexao] {
            _executarBackupSeguro(conexao, QStringLiteral("banco_backup_periodico_falhou"));
        });
        _temporizadorPeriodico->iniciar(kBackupPeriodicoMs);
    }
}

QCoro::Task<Conexao> Db::_open(Parametros p) {
    db_desktop::iniciar();
    // Asked before the preparation, since `tornarArquivosPrivados` creates the file and a new
    // database would then look like an old one.
    const bool existia = QFileInfo::exists(p.caminho);
    if (!p.leitor) {
        co_await _prepararArquivo(p.caminho);
        // Has to come before the connection: closing any descriptor of a file drops the POSIX
        // locks this process holds on it, including SQLite's.
        tornarArquivosPrivados(p.caminho);
    }
    Conexao conexao = co_await _abrir(p);
    if (!p.leitor && !existia) {
        const PassoNaConexao verificar = [](Conexao& c) -> QCoro::Task<> { co_await _verificarAberto(c); };
        co_await _comConexao(conexao, verificar, false);
    }
    co_return conexao;
}

QCoro::Task<Conexao> Db::_abrir(Parametros p) {
    for (int n = 1;; ++n) {
        // The first attempt runs at once, the second after 250 ms, the sixth after 4 s.
        if (kEsperasMs[n - 1] > 0) co_await relogio::esperar(kEsperasMs[n - 1]);
        std::exception_ptr erro;
        try {
            co_return co_await _abrirUmaVez(p);
        } catch (...) {
            erro = std::current_exception();
        }
        // Errors other than a busy file are passed on at once, since waiting would not cure them.
        if (n >= kTentativas || !_bloqueioTemporario(erro)) std::rethrow_exception(erro);
        depuracao::escrever(QStringLiteral("[banco] arquivo ocupado no arranque; nova tentativa %1/%2")
                                .arg(n + 1)
                                .arg(kTentativas));
    }
}

QCoro::Task<Conexao> Db::_abrirUmaVez(Parametros p) {
    if (p.leitor) co_return co_await Conexao::abrir(p.caminho, true);
    Conexao conexao = co_await Conexao::abrir(p.caminho, false);
    const int espera = p.esperaDeOcupadoMs;
    // The steps run in this order and a throw skips the rest. `_comConexao` then closes the
    // connection, so a retry starts with a fresh one.
    const PassoNaConexao preparar = [espera](Conexao& c) -> QCoro::Task<> {
        co_await _configurar(c, espera);
        co_await _passoDeVersao(c);
        co_await _garantirEsquema(c);
    };
    co_await _comConexao(conexao, preparar, false);
    co_return conexao;
}

QCoro::Task<> Db::_comConexao(Conexao conexao, PassoNaConexao passo, bool sempreFechar) {
    std::exception_ptr erro;
    try {
        co_await passo(conexao);
    } catch (...) {
        // Stored because C++ does not allow co_await inside a catch block, and the connection has
        // to be closed before the error goes on.
        erro = std::current_exception();
    }
    if (erro || sempreFechar) co_await conexao.fechar();
    if (erro) std::rethrow_exception(erro);
}

// An exception's type can be examined only by throwing it again. The message is searched as well,
// for busy errors that `ehBloqueio` does not recognise; a null pointer or another type gives
// false.
bool Db::_bloqueioTemporario(std::exception_ptr erro) {
    try {
        if (erro) std::rethrow_exception(erro);
    } catch (const ErroSqlite& e) {
        if (db_desktop::ehBloqueio(e)) return true;
        const QString texto = e.mensagem().toLower();
        return texto.contains(QLatin1String("database is locked")) ||
               texto.contains(QLatin1String("database is busy"));
    } catch (...) {
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Closing

QCoro::Task<> Db::fechar() {
    // Stopped first, so no timer starts a backup while the closing waits.
    _temporizadorInicial.reset();
    _temporizadorPeriodico.reset();
    if (!_abertura) co_return;
    const Abertura abertura = *_abertura;
    // Dropped before the first await, so a `db` call made during the closing opens a new
    // connection instead of getting the one on its way out.
    _abertura.reset();
    // Read now because the Db may be gone after the awaits below.
    const bool leitor = ehLeitor();
    QPointer<Db> eu(this);

    Conexao conexao;
    try {
        conexao = co_await QFuture<Conexao>(abertura.futuro);
    } catch (...) {
        // The opening failed, so there is no connection to close, and those waiting in `db`
        // receive the error themselves.
        co_return;
    }
    if (leitor) {
        co_await conexao.fechar();
        co_return;
    }
    std::exception_ptr erro;
    try {
        // Waits for a running backup so that the final one does not overlap it. A failure in any
        // of these steps skips those after it.
        if (eu && eu->_backupPendente) {
            QFuture<void> pendente = *eu->_backupPendente;
            co_await pendente;
        }
        co_await _backupOnline(conexao);
        // TRUNCATE copies the write-ahead log into the database file and cuts the log to zero
        // bytes.
        co_await conexao.consultar(kCheckpointAoFechar);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro) {
        Json dados = Json::object();
        dados["erro"] = json::js(depuracao::textoDoErro(erro));
        // Recorded instead of rethrown, so the connection is still closed below.
        eventos_do_banco::registrar(QStringLiteral("banco_falha_ao_fechar"), QStringLiteral("erro"), dados);
    }
    co_await conexao.fechar();
}
