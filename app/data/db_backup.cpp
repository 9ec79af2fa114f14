// Protection of the database file: the quick check before opening, the restore of the
// newest good backup over a damaged file, and online backups (at most one every 6
// hours, the 5 newest kept) in the folder "db-backups" beside the file.

#include "data/db.h"
#include "data/db_backup_retencao.h"
#include "data/eventos_do_banco.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/nucleo/leitura_limitada.h"
#include "plataforma/pastas.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

using db_desktop::Conexao;
using db_desktop::Operacoes;

db_backup::ApagarCopia& db_backup::apagarCopiaParaTeste() {
    static ApagarCopia apagar;
    return apagar;
}

namespace {

const QString kVerificacaoRapida = QStringLiteral("PRAGMA quick_check(1)");
// The target is a bound parameter, so no path can change the statement.
const QString kCopiaOnline = QStringLiteral("VACUUM INTO ?");

const QString kPastaDeBackups = QStringLiteral("db-backups");
const QString kPrefixoDoBackup = QStringLiteral("parlatro_zu-");
const QString kExtensao = QStringLiteral(".db");
const QString kSufixoPreservado = QStringLiteral(".problem-");
// SQLite's companion files of a WAL database.
const QStringList kCompanheiros = {QStringLiteral("-wal"), QStringLiteral("-shm")};

constexpr int kBackupsGuardados = 5;
// A restored backup is held whole in memory before it replaces the database.
constexpr qint64 kMaiorBackup = qint64(4) << 30;
constexpr qint64 kIntervaloDeBackupUs = 21'600'000'000;
constexpr qint64 kEsperasMs[] = {0, 250, 750, 1500, 2500, 4000};
constexpr int kTentativas = 6;

// Candidates, newest first: the names sort by time. Only ".db" files count, so the
// "-wal"/"-shm" companions SQLite leaves beside a checked copy are never taken for a
// backup, and an empty file (which SQLite reads as a good, empty database) neither.
QStringList candidatos(const QString& pasta) {
    QStringList caminhos;
    const QDir dir(pasta);
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden))
        if (f.fileName().startsWith(kPrefixoDoBackup) && f.fileName().endsWith(kExtensao) && f.size() > 0)
            caminhos << f.absoluteFilePath();
    std::sort(caminhos.begin(), caminhos.end(), std::greater<QString>());
    return caminhos;
}

// "parlatro_zu-" + yyyyMMdd-HHmmss (UTC, the year not padded) + ".db".
QString nomeDoBackup(const QDateTime& utc) {
    return kPrefixoDoBackup + QString::number(utc.date().year()) +
           utc.toString(QStringLiteral("MMdd-HHmmss")) + QStringLiteral(".db");
}

qint64 modificadoUs(const QString& caminho) {
    return QFileInfo(caminho).fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch() * 1000;
}

QString textoDe(std::exception_ptr erro) {
    return depuracao::textoDoErro(erro);
}

// The file itself is damaged (SQLite reads it as corrupt or as no database, or its quick
// check fails), as opposed to a file that cannot be reached: only the first may be set aside
// for an empty database.
bool danificado(const QString& caminho, std::exception_ptr erro) {
    if (!QFileInfo(caminho).isFile()) return false;
    try {
        std::rethrow_exception(erro);
    } catch (const db_desktop::ErroSqlite& e) {
        return e.codigoPrimario() == SQLITE_CORRUPT || e.codigoPrimario() == SQLITE_NOTADB;
    } catch (const ErroDeEstado& e) {
        return e.mensagem().startsWith(QLatin1String("quick_check: "));
    } catch (...) {
    }
    return false;
}

// Copies `de` to `para`, readable by this user only, failing when the copy cannot be made.
void copiar(const QString& de, const QString& para) {
    QFile origem(de);
    if (!origem.copy(para))
        throw ErroDeEstado(
            QStringLiteral("Não foi possível copiar %1 para %2: %3").arg(de, para, origem.errorString()));
    ArquivoAtomico::definirModoPosix(para, 0600);
}

// The backup's file, made empty and private before SQLite writes the copy into it (an empty
// file is what VACUUM INTO accepts besides a missing one).
void criarArquivoPrivado(const QString& caminho) {
    const int fd = ::open(QFile::encodeName(caminho).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw ErroDeEstado(QStringLiteral("Não foi possível criar %1: %2")
                               .arg(caminho, QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);
}

} // namespace

QString Db::_pastaDeBackups(const QString& caminho) {
    const QString pasta = QFileInfo(caminho).absoluteDir().filePath(kPastaDeBackups);
    pastas::tornarPrivada(pasta);
    return pasta;
}

QCoro::Task<> Db::_verificarAberto(Operacoes& conexao) {
    const db_desktop::Linhas linhas = co_await conexao.consultar(kVerificacaoRapida);
    QString resultado;
    if (!linhas.isEmpty() && linhas.front().tamanho() > 0)
        resultado = linhas.front().colunas().first().second.toString();
    if (resultado.toLower() != QLatin1String("ok"))
        throw ErroDeEstado(QStringLiteral("Falha de integridade SQLite: ") + resultado);
}

QCoro::Task<> Db::_verificarArquivoUmaVez(QString caminho) {
    QString resultado;
    const PassoNaConexao verificar = [&resultado](Conexao& c) -> QCoro::Task<> {
        resultado = (co_await c.valor(kVerificacaoRapida)).toString();
    };
    co_await _comConexao(co_await Conexao::abrir(caminho, true), verificar, true);
    if (resultado.toLower() != QLatin1String("ok"))
        throw ErroDeEstado(QStringLiteral("quick_check: ") + resultado);
}

QCoro::Task<> Db::_verificarCopia(QString caminho) {
    const PassoNaConexao verificar = [](Conexao& c) -> QCoro::Task<> { co_await _verificarAberto(c); };
    co_await _comConexao(co_await Conexao::abrir(caminho, true), verificar, true);
}

QCoro::Task<> Db::_prepararArquivo(QString caminho) {
    if (caminho == QLatin1String(":memory:") || !QFileInfo::exists(caminho)) co_return;
    for (int n = 1;; ++n) {
        if (kEsperasMs[n - 1] > 0) co_await relogio::esperar(kEsperasMs[n - 1]);
        std::exception_ptr erro;
        try {
            co_await _verificarArquivoUmaVez(caminho);
            co_return;
        } catch (...) {
            erro = std::current_exception();
        }
        if (_bloqueioTemporario(erro)) {
            if (n >= kTentativas) std::rethrow_exception(erro);
            continue;
        }
        if (co_await _restaurarUltimoBackup(caminho, erro)) co_return;
        if (danificado(caminho, erro)) throw BancoDanificado(textoDe(erro));
        std::rethrow_exception(erro);
    }
}

QCoro::Task<bool> Db::_restaurarUltimoBackup(QString caminho, std::exception_ptr erro) {
    QString escolhido;
    for (const QString& candidato : candidatos(_pastaDeBackups(caminho))) {
        bool bom = false;
        try {
            co_await _verificarCopia(candidato);
            bom = true;
        } catch (...) {
        }
        if (bom) {
            escolhido = candidato;
            break;
        }
    }
    if (escolhido.isEmpty()) {
        Json dados = Json::object();
        dados["erro"] = json::js(textoDe(erro));
        eventos_do_banco::registrar(QStringLiteral("banco_corrompido_sem_backup"), QStringLiteral("erro"),
                                    dados);
        co_return false;
    }

    const QString preservado = caminho + kSufixoPreservado + QString::number(relogio::agoraMs());
    copiar(caminho, preservado);
    for (const QString& sufixo : kCompanheiros) {
        if (!QFileInfo::exists(caminho + sufixo)) continue;
        copiar(caminho + sufixo, preservado + sufixo);
        if (!QFile::remove(caminho + sufixo))
            throw ErroDeEstado(QStringLiteral("Não foi possível apagar ") + caminho + sufixo);
    }
    QFile backup(escolhido);
    if (!backup.open(QIODevice::ReadOnly))
        throw ErroDeEstado(
            QStringLiteral("Não foi possível ler %1: %2").arg(escolhido, backup.errorString()));
    ArquivoAtomico::Opcoes opcoes;
    opcoes.modoPosix = 0600;
    co_await ArquivoAtomico::gravarBytes(caminho, nucleo::lerDispositivo(backup, kMaiorBackup, escolhido),
                                         opcoes);

    Json dados = Json::object();
    dados["backup"] = json::js(QFileInfo(escolhido).fileName());
    dados["preservado"] = json::js(QFileInfo(preservado).fileName());
    dados["erro"] = json::js(textoDe(erro));
    eventos_do_banco::registrar(QStringLiteral("banco_restaurado"), QStringLiteral("aviso"), dados);
    co_return true;
}

QString Db::comecarComBancoVazio() {
    if (ehLeitor()) throw ErroDeEstado(QStringLiteral("Só o processo principal troca o banco."));
    if (_abertura) throw ErroDeEstado(QStringLiteral("O banco está aberto."));
    const QString caminho = this->caminho();
    if (!QFileInfo::exists(caminho)) return {};
    // Moved, not copied: nothing is deleted, and the next opening finds no file and makes a
    // new one.
    const QString preservado = caminho + kSufixoPreservado + QString::number(relogio::agoraMs());
    auto mover = [](const QString& de, const QString& para) {
        QFile arquivo(de);
        if (!arquivo.rename(para))
            throw ErroDeEstado(
                QStringLiteral("Não foi possível mover %1 para %2: %3").arg(de, para, arquivo.errorString()));
    };
    // The kept copies hold conversation text: readable by this user only, whatever mode an
    // older version gave the damaged file.
    mover(caminho, preservado);
    ArquivoAtomico::definirModoPosix(preservado, 0600);
    for (const QString& sufixo : kCompanheiros)
        if (QFileInfo::exists(caminho + sufixo)) {
            mover(caminho + sufixo, preservado + sufixo);
            ArquivoAtomico::definirModoPosix(preservado + sufixo, 0600);
        }
    Json dados = Json::object();
    dados["preservado"] = json::js(QFileInfo(preservado).fileName());
    eventos_do_banco::registrar(QStringLiteral("banco_recomecado_vazio"), QStringLiteral("aviso"), dados);
    return preservado;
}

QCoro::Task<> Db::_backupOnline(Conexao conexao) {
    const QString caminho = conexao.caminho();
    if (caminho.isEmpty() || caminho == QLatin1String(":memory:")) co_return;
    const QString pasta = _pastaDeBackups(caminho);
    const QStringList antes = candidatos(pasta);
    if (!antes.isEmpty() && relogio::agoraUs() - modificadoUs(antes.front()) < kIntervaloDeBackupUs)
        co_return;

    const QString nome = nomeDoBackup(relogio::agora());
    const QString alvo = QDir(pasta).filePath(nome);
    criarArquivoPrivado(alvo);
    // The copy is read through a read-only connection of its own: WAL gives it a consistent
    // snapshot while the writer's saves go on, instead of waiting for the whole copy.
    const PassoNaConexao copiar = [&alvo](Conexao& leitura) -> QCoro::Task<> {
        co_await leitura.executar(kCopiaOnline, db_desktop::parametros(alvo));
    };
    co_await _comConexao(co_await Conexao::abrir(caminho, true), copiar, true);

    // A copy that fails its check stays in the folder, and the failure is reported.
    co_await _verificarCopia(alvo);

    // A copy that cannot be deleted makes this a failed backup: the folder keeps more than
    // it should, and the log says so instead of reporting success.
    const QStringList depois = candidatos(pasta);
    for (qsizetype i = kBackupsGuardados; i < depois.size(); ++i) {
        QString erro;
        bool apagou;
        if (const db_backup::ApagarCopia& apagar = db_backup::apagarCopiaParaTeste()) {
            apagou = apagar(depois.at(i), erro);
        } else {
            QFile velho(depois.at(i));
            apagou = velho.remove() || !velho.exists();
            erro = velho.errorString();
        }
        if (!apagou)
            throw ErroDeEstado(QStringLiteral("Não foi possível apagar o backup antigo %1: %2")
                                   .arg(QFileInfo(depois.at(i)).fileName(), erro));
    }

    Json dados = Json::object();
    dados["arquivo"] = json::js(nome);
    eventos_do_banco::registrar(QStringLiteral("banco_backup_ok"), QStringLiteral("info"), dados);
}

QFuture<void> Db::_executarBackupSeguro(Conexao conexao, QString evento) {
    if (_backupPendente) return *_backupPendente;
    auto promessa = std::make_shared<QPromise<void>>();
    promessa->start();
    const quint64 numero = ++_numeroDoBackup;
    _backupPendente = promessa->future();
    _backupPendenteNumero = numero;
    QPointer<Db> eu(this);
    auto tarefa = [](QPointer<Db> eu, Conexao conexao, QString evento, quint64 numero,
                     std::shared_ptr<QPromise<void>> promessa) -> QCoro::Task<> {
        std::exception_ptr erro;
        try {
            co_await _backupOnline(conexao);
        } catch (...) {
            erro = std::current_exception();
        }
        if (erro) {
            Json dados = Json::object();
            dados["erro"] = json::js(textoDe(erro));
            eventos_do_banco::registrar(evento, QStringLiteral("erro"), dados);
        }
        if (eu && eu->_backupPendenteNumero == numero) eu->_backupPendente.reset();
        promessa->finish();
    };
    assincrono::soltar(tarefa(eu, std::move(conexao), std::move(evento), numero, promessa),
                       QStringLiteral("[banco] backup: "));
    return promessa->future();
}
