/*
 * Opens, hands out and closes the one message database a process keeps open, and holds the key its
 * private columns are sealed with. A call to de() returns the store in the open slot when the
 * account matches, joins an opening already under way, or starts _abrir, which closes the previous
 * store, fetches the key, tests it against stored rows, creates the tables and only then fills the
 * slot. The key comes from segredo32DoAparelho, which tries the secret store first and a private
 * file second. Reads and writes elsewhere in the class rely on selaParaTeste and _abre here to
 * seal and open text.
 */
#include "mensagens/banco/banco_mensagens.h"

#include "core/base/assincrono.h"
#include "core/base/cifra.h"
#include "core/nucleo/cerca.h"
#include "core/portas/chaves_da_fila.h"
#include "data/store.h"
#include "mensagens/banco/cripto_mensagens.h"
#include "mensagens/banco/midia_mensagens.h"
#include "plataforma/pastas.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>

using namespace Qt::StringLiterals;
using db_desktop::parametros;

namespace {

// The longest fallback file read back: the secret is 43 characters of base64url.
constexpr qint64 kTetoDoArquivoReserva = 4096;
// How many sealed values the opening tries before it says the key does not open the store.
constexpr int kAmostraDaChave = 8;

const QString kCriarConversas = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS conversas (conta_id TEXT NOT NULL, conversa_id TEXT NOT NULL, "
    "ultimo_em INTEGER NOT NULL DEFAULT 0, nao_lidas INTEGER NOT NULL DEFAULT 0, "
    "ultima_entrada_em INTEGER NOT NULL DEFAULT 0, ultima_entrada_id TEXT NOT NULL DEFAULT '', "
    "meta_c TEXT NOT NULL DEFAULT '', PRIMARY KEY (conta_id, conversa_id))");
// A message id is unique within its account, not within its conversation, so storing the same id
// twice for one account hits the primary key whatever conversation it names.
const QString kCriarMensagens = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS mensagens (conta_id TEXT NOT NULL, conversa_id TEXT NOT NULL, id TEXT NOT "
    "NULL, "
    "ts INTEGER NOT NULL, minha INTEGER NOT NULL DEFAULT 0, interna INTEGER NOT NULL DEFAULT 0, "
    "status TEXT NOT NULL DEFAULT '', dados_c TEXT NOT NULL DEFAULT '', PRIMARY KEY (conta_id, id))");
const QString kCriarIndice =
    QStringLiteral("CREATE INDEX IF NOT EXISTS mensagens_conversa ON mensagens (conta_id, conversa_id, ts)");
const QString kCriarEstadosSite = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS estados_site (conta_id TEXT NOT NULL, conversa_id TEXT NOT NULL, "
    "revisao INTEGER NOT NULL, excluida INTEGER NOT NULL DEFAULT 0, dados_c TEXT NOT NULL DEFAULT '', "
    "PRIMARY KEY (conta_id, conversa_id))");
const QString kCriarAprendizados = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS aprendizados_propostos (id TEXT PRIMARY KEY, conta_id TEXT NOT NULL, "
    "ts INTEGER NOT NULL, dados_c TEXT NOT NULL)");

std::optional<QString>& pastaDeTeste() {
    static std::optional<QString> p;
    return p;
}

// The opening in progress: its account, and its outcome once the future finished.
struct Abertura {
    QString conta;
    std::shared_ptr<BancoMensagens> banco;
    std::exception_ptr erro;
    QPromise<void> promessa;
    QFuture<void> futuro;
};

// The process-wide slot of the open store. As a function-local static it is built on first use, so
// it does not depend on the initialisation order of other files.
std::shared_ptr<BancoMensagens>& slotAberto() {
    static std::shared_ptr<BancoMensagens> b;
    return b;
}

std::shared_ptr<Abertura>& slotAbrindo() {
    static std::shared_ptr<Abertura> a;
    return a;
}

// The secret's text kept in the fallback file, or none (missing, unreadable, a link, not a
// regular file, too long).
std::optional<QString> lerReserva(const QString& arquivo) {
    const QFileInfo info(arquivo);
    try {
        const nucleo::Cerca cerca(info.absolutePath());
        if (!cerca.existe(info.fileName())) return std::nullopt;
        const QString texto = QString::fromUtf8(cerca.ler(info.fileName(), kTetoDoArquivoReserva)).trimmed();
        // Blank content counts as no secret, so the caller goes on as if the file were missing.
        if (texto.isEmpty()) return std::nullopt;
        return texto;
    } catch (...) {
        return std::nullopt;
    }
}

// Writes the fallback file: a new 0600 file made O_EXCL beside the target and renamed over it
// (never a file that was ever readable by others, never written through a link).
void gravarReserva(const QString& arquivo, const QString& texto) {
    const QFileInfo info(arquivo);
    pastas::criarPrivada(info.absolutePath());
    const nucleo::Cerca cerca(info.absolutePath());
    // A file left by an older version keeps its own mode when replaced: remove it first.
    if (cerca.existe(info.fileName())) cerca.remover(info.fileName());
    nucleo::OpcoesDeGravacao opcoes;
    opcoes.modo = 0600;
    opcoes.somenteNovo = true;
    cerca.gravar(info.fileName(), texto.toUtf8(), opcoes);
}

// Failure is swallowed: the file is removed only after the secret store has accepted the same
// secret, so a leftover copy holds nothing different and the removal can be tried again at a later
// opening.
void removerReserva(const QString& arquivo) {
    const QFileInfo info(arquivo);
    try {
        const nucleo::Cerca cerca(info.absolutePath());
        if (cerca.existe(info.fileName())) cerca.remover(info.fileName());
    } catch (...) {
    }
}

// Accepts only text that decodes to exactly 32 bytes. 43 base64url characters carry 258 bits,
// enough for the 256 of a key; a shorter, longer or malformed text gives none, never a padded or
// cut key.
std::optional<QByteArray> decodificar32(const std::optional<QString>& texto) {
    if (!texto || texto->isEmpty()) return std::nullopt;
    try {
        QByteArray b = ChavesDaFila::deB64(*texto);
        if (b.size() == 32) return b;
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

// ---- The secret keeper

QCoro::Task<QByteArray> banco_mensagens::segredo32DoAparelho(Store& store, QString nome,
                                                             QString arquivoReserva, bool permitirNovo) {
    bool indisponivel = false;
    // No Secret Service at all (a desktop without a keyring, a headless machine) is not a
    // store that failed now: the fallback file is this computer's place for the secret.
    bool semServico = false;
    std::optional<QString> texto;
    // Without loaded preferences the secret store is not asked at all. This counts as a passing
    // failure, not as an absent service, so the fallback file may still answer but no new secret
    // can be made.
    if (!store.preferenciasCarregadas()) {
        indisponivel = true;
    } else {
        try {
            texto = co_await store.lerSegredo(nome);
        } catch (const CofreIndisponivel& e) {
            indisponivel = true;
            semServico = e.causa() == CofreIndisponivel::Causa::ausente;
        } catch (...) {
            indisponivel = true;
        }
    }
    bool doArquivo = false;
    // The file is consulted only when the secret store gave no text. A text that is present but
    // does not decode is not replaced by the file's.
    if (!texto || texto->isEmpty()) {
        texto = lerReserva(arquivoReserva);
        doArquivo = texto.has_value();
    }
    if (const auto segredo = decodificar32(texto)) {
        if (doArquivo && !indisponivel) {
            // The secret store works again: keep the secret there and drop the file.
            try {
                co_await store.gravarSegredo(nome, *texto);
                removerReserva(arquivoReserva);
            } catch (...) {
            }
        }
        co_return *segredo;
    }
    // A store that exists but failed now may well hold the secret, so making another here would
    // leave two keys for the same data. Only a missing service, or a store that answered without a
    // usable secret, lets the code go on.
    if (indisponivel && !semServico) throw std::runtime_error(cofreIndisponivel().toStdString());
    if (!permitirNovo) throw ChaveDasMensagensIlegivel();

    const QByteArray novo = CriptoMensagens::aleatorio(32);
    const QString novoTexto = ChavesDaFila::b64(novo);
    bool guardado = false;
    if (!indisponivel) {
        try {
            co_await store.gravarSegredo(nome, novoTexto);
            guardado = true;
        } catch (...) {
        }
    }
    // Errors from this write are not caught: a secret that could be kept nowhere must not be
    // returned, or rows sealed with it would be unreadable after a restart.
    if (!guardado) gravarReserva(arquivoReserva, novoTexto);
    co_return novo;
}

// ---- Names and folders

QString BancoMensagens::nomeDeParaTeste(const QString& conta) {
    // The same digest names the database, the fallback key file and the entry in the secret store,
    // so changing the prefix or the length would separate existing accounts from both their data
    // and their key.
    return cifra::sha256Hex((u"lumora-mensagens|"_s + conta).toUtf8()).left(24);
}

QString BancoMensagens::pasta() {
    if (pastaDeTeste()) return *pastaDeTeste();
    return pastas::noSuporte(u"mensagens"_s);
}

void BancoMensagens::definirPastaParaTeste(std::optional<QString> p) {
    pastaDeTeste() = std::move(p);
}

// ---- Opening and closing

std::shared_ptr<BancoMensagens> BancoMensagens::aberto() {
    return slotAberto();
}

// The loop is for callers that waited on another account's opening: when that one ends they look
// at the slots again, and may then start their own. Callers for the account being opened share its
// result.
QCoro::Task<std::shared_ptr<BancoMensagens>> BancoMensagens::de(Store& store, QString conta) {
    for (;;) {
        if (const auto b = slotAberto(); b && b->conta() == conta) co_return b;
        if (const std::shared_ptr<Abertura> a = slotAbrindo()) {
            co_await a->futuro;
            if (a->erro) std::rethrow_exception(a->erro);
            if (a->banco && a->banco->conta() == conta) co_return assincrono::copia(a->banco);
            continue;
        }
        auto a = std::make_shared<Abertura>();
        a->conta = conta;
        a->promessa.start();
        a->futuro = a->promessa.future();
        // Nothing suspends between finding this slot empty and filling it, so two callers on the
        // same thread cannot both start an opening.
        slotAbrindo() = a;
        try {
            a->banco = co_await _abrir(store, conta);
        } catch (...) {
            a->erro = std::current_exception();
        }
        // The slot is emptied before the promise finishes. A waiter for another account that still
        // found this opening would wait on an already finished future and loop without end.
        if (slotAbrindo() == a) slotAbrindo().reset();
        a->promessa.finish();
        if (a->erro) std::rethrow_exception(a->erro);
        co_return assincrono::copia(a->banco);
    }
}

QCoro::Task<> BancoMensagens::fechar() {
    // The slot is emptied before the wait, so aberto() does not hand out a store whose connection
    // is closing.
    std::shared_ptr<BancoMensagens> b = std::move(slotAberto());
    slotAberto().reset();
    if (b) co_await b->_db.fechar();
}

QCoro::Task<std::shared_ptr<BancoMensagens>> BancoMensagens::_abrir(Store& store, QString conta) {
    co_await fechar();
    db_desktop::iniciar();
    const QString dir = pasta();
    pastas::criarPrivada(dir);
    const QString nome = nomeDeParaTeste(conta);
    const QString caminho = QDir(dir).filePath(nome + u".db");

    // A database that already holds sealed rows never gets a new key: its rows would all read
    // as empty and the next writes would mix two keys in one file.
    db_desktop::Conexao db = co_await db_desktop::Conexao::abrir(caminho, false);
    std::shared_ptr<BancoMensagens> banco;
    std::exception_ptr falha;
    try {
        // SQLite reports user_version 0 for a new database, in which the tables may not exist yet;
        // the sampling below is therefore limited to version 1 and up.
        const qint64 versao = (co_await db.valor(u"PRAGMA user_version"_s)).toLongLong();
        QStringList amostra;
        if (versao >= 1) {
            // The limit applies to each query, so up to 8 values from each table, 16 in all, are
            // tried. Empty columns are left out because they say nothing about the key.
            const QStringList amostras{u"SELECT meta_c AS v FROM conversas WHERE meta_c != '' LIMIT ?"_s,
                                       u"SELECT dados_c AS v FROM mensagens WHERE dados_c != '' LIMIT ?"_s};
            for (const QString& sql : amostras) {
                for (const Linha& l : co_await db.consultar(sql, parametros(kAmostraDaChave)))
                    amostra << l.formaDeTexto(u"v");
            }
        }
        // An empty sample means no sealed conversation or message would be lost, and only then may
        // a new key be made.
        const QByteArray chave = co_await banco_mensagens::segredo32DoAparelho(
            store, u"mensagens_chave_"_s + nome, QDir(dir).filePath(nome + u".chave"), amostra.isEmpty());
        if (!amostra.isEmpty()) {
            // One value that opens is enough to accept the key, so a few damaged rows do not lock
            // the user out. A value opening to empty text does not count as proof.
            const bool algumAbre = std::any_of(amostra.cbegin(), amostra.cend(), [&](const QString& v) {
                try {
                    return !CriptoMensagens::_abrir(chave, v).isEmpty();
                } catch (...) {
                    return false;
                }
            });
            if (!algumAbre) throw ChaveDasMensagensIlegivel();
        }
        // The version is set in the same transaction as the tables. A failure part way leaves it
        // at 0, and the next opening runs the whole step again.
        if (versao < 1) {
            std::function<QCoro::Task<>(db_desktop::Transacao&)> passo =
                [](db_desktop::Transacao& t) -> QCoro::Task<> {
                co_await t.executar(kCriarConversas);
                co_await t.executar(kCriarMensagens);
                co_await t.executar(kCriarIndice);
                co_await t.executar(u"PRAGMA user_version = 1"_s);
            };
            co_await db.transacao(std::move(passo));
        }
        // These two tables are created outside the versioned step, at each opening, so a database
        // already at version 1 that lacks them gains them without a version change.
        co_await db.executar(kCriarEstadosSite);
        co_await db.executar(kCriarAprendizados);
        banco = std::make_shared<BancoMensagens>(db, chave, conta);
    } catch (...) {
        falha = std::current_exception();
    }
    // C++ does not allow co_await inside a catch block, so the exception is kept, the connection
    // closed here, and the exception then thrown again.
    if (falha) {
        co_await db.fechar();
        std::rethrow_exception(falha);
    }
    // The slot is filled last, so a store whose key or tables failed is never visible through
    // aberto().
    slotAberto() = banco;
    co_return banco;
}

// ---- Whole-account operations

QCoro::Task<> BancoMensagens::apagarConta(QString contaId) {
    // The id here is a channel account, a value of the conta_id column, not the signed-in account
    // that names the database. The loop needs each listed table to have that column.
    std::function<QCoro::Task<>(db_desktop::Transacao&)> passo =
        [contaId](db_desktop::Transacao& t) -> QCoro::Task<> {
        const QStringList tabelas{u"estados_site"_s, u"mensagens"_s, u"conversas"_s,
                                  u"aprendizados_propostos"_s};
        for (const QString& tabela : tabelas)
            co_await t.apagar(tabela, u"conta_id = ?"_s, parametros(contaId));
    };
    co_await _db.transacao(std::move(passo));
    try {
        co_await midia_mensagens::apagarMidiasDaConta(contaId);
    } catch (const std::exception& e) {
        // The rows are gone; media left behind are sealed and go with the cache's ceiling.
        qDebug().noquote() << "[mensagens] mídia da conta não apagada:" << e.what();
    }
}

QByteArray BancoMensagens::chaveDaMidia() const {
    // Both labels are inputs of the derivation. Changing either yields another key, and media
    // sealed with the former one would no longer open.
    return ChavesDaFila::hkdfSha256(_chave, QByteArrayLiteral("lumora-mensagens-midia/v1"),
                                    QByteArrayLiteral("midia"), 32);
}

QCoro::Task<QSet<QString>> BancoMensagens::contasGuardadas() {
    QSet<QString> r;
    // Accounts are taken from conversas alone, so one that has only website states or proposed
    // learnings is not listed.
    for (const Linha& l : co_await _db.consultar(u"SELECT DISTINCT conta_id FROM conversas"_s))
        r.insert(l.formaDeTexto(u"conta_id"));
    co_return r;
}

// ---- Sealing

QString BancoMensagens::selaParaTeste(const QString& texto) const {
    // The ordinary writes seal through this method too, not just tests; it and _abre must keep
    // using the same key.
    return CriptoMensagens::selar(_chave, texto);
}

// Failure and a sealed empty text both give an empty string, so callers cannot tell them apart and
// treat either as no content.
QString BancoMensagens::_abre(const QString& selado) const {
    try {
        return CriptoMensagens::_abrir(_chave, selado);
    } catch (...) {
        return {};
    }
}
