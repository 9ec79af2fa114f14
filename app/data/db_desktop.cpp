#include "data/db_desktop.h"

#include <sqlite3.h>

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QStringEncoder>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <coroutine>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace db_desktop {

namespace {

const QString kComecarImediato = QStringLiteral("BEGIN IMMEDIATE");
const QString kComecarExclusivo = QStringLiteral("BEGIN EXCLUSIVE");
const QString kConfirmar = QStringLiteral("COMMIT");
const QString kDesfazer = QStringLiteral("ROLLBACK");

// Whether SQLite gives the text back exactly as given: valid UTF-16 without U+FFFE or
// U+FFFF, which its UTF-8 reader turns into U+FFFD, and not starting with U+FEFF, which it
// takes for a byte order mark of the UTF-16 and drops. Such a text is bound as its UTF-8
// bytes (what SQLite would have stored from its UTF-16, without its slower conversion).
// From `desde` on, when the text before it gives back the same and does not end with the
// first half of a pair.
bool voltaIgual(QStringView t, qsizetype desde = 0) {
    const char16_t* p = t.utf16();
    const qsizetype n = t.size();
    if (desde == 0 && n > 0 && p[0] == 0xFEFF) return false;
    for (qsizetype i = desde; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0xD800) continue;
        if (c < 0xDC00) {
            if (i + 1 == n || p[i + 1] < 0xDC00 || p[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (c < 0xE000 || c >= 0xFFFE) {
            return false;
        }
    }
    return true;
}

// How many code units both texts start with.
qsizetype prefixoComum(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    constexpr qsizetype kBloco = 4096;
    qsizetype i = 0;
    while (i + kBloco <= n && std::memcmp(a.utf16() + i, b.utf16() + i, kBloco * sizeof(char16_t)) == 0)
        i += kBloco;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// The UTF-8 length of a text without lone halves of a pair.
qsizetype tamanhoEmUtf8(QStringView t) {
    qsizetype n = 0;
    for (const QChar c : t)
        n += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 || c.isSurrogate() ? 2 : 3;
    return n;
}

} // namespace

// The last long text bound on a connection as its UTF-8, with those bytes. A streamed
// answer's row is written every quarter second, its text the last one's and a little more:
// only what follows the start both share is checked and converted again, in place when
// nothing else holds the bytes. Touched on the worker only.
struct TextoLembrado {
    static constexpr qsizetype kMinimo = 65'536;
    QString texto; // one that gives back the same (voltaIgual)
    QByteArray utf8;

    // Whether `t` is the text held: the same characters in the same place.
    bool eh(const QString& t) const { return t.size() == texto.size() && t.constData() == texto.constData(); }

    // Takes `t` with its UTF-8 when SQLite gives it back the same; false (and nothing
    // changed) otherwise.
    bool lembrar(const QString& t) {
        if (eh(t)) return true;
        qsizetype comum = prefixoComum(texto, t);
        // Never between the halves of a pair.
        if (comum > 0 && texto.at(comum - 1).isHighSurrogate()) --comum;
        if (!voltaIgual(t, comum)) return false;
        const QStringView resto = QStringView(t).sliced(comum);
        const qsizetype bytesDoComeco = utf8.size() - tamanhoEmUtf8(QStringView(texto).sliced(comum));
        QStringEncoder codificador(QStringEncoder::Utf8);
        utf8.resize(bytesDoComeco + codificador.requiredSpace(resto.size()));
        const char* fim = codificador.appendToBuffer(utf8.data() + bytesDoComeco, resto);
        utf8.truncate(fim - utf8.constData());
        texto = t;
        return true;
    }
};

namespace {

QString identificador(const QString& nome) {
    QString n = nome;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

} // namespace

ErroSqlite::ErroSqlite(int codigo, const QString& mensagem)
    : std::runtime_error("SqliteException(" + std::to_string(codigo) + "): " + mensagem.toStdString()),
      _codigo(codigo), _mensagem(mensagem) {}

bool ehBloqueio(const ErroSqlite& erro) {
    return erro.codigoPrimario() == SQLITE_BUSY || erro.codigoPrimario() == SQLITE_LOCKED;
}

bool ehFalhaDoArmazenamento(const ErroSqlite& erro) {
    switch (erro.codigoPrimario()) {
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return true;
    default:
        return ehBloqueio(erro);
    }
}

QCoro::Task<QList<ColunaDaTabela>> colunasDaTabela(Operacoes& operacoes, QString tabela) {
    static const QString kColunas =
        QStringLiteral("SELECT name, type, \"notnull\" AS nao_nula, pk, hidden FROM pragma_table_xinfo(?)");
    Parametros p = parametros(tabela);
    const Linhas linhas = co_await operacoes.consultar(kColunas, std::move(p));
    QList<ColunaDaTabela> colunas;
    colunas.reserve(linhas.size());
    for (const Linha& l : linhas)
        colunas.append({l.valor(u"name").toString(), l.valor(u"type").toString(),
                        l.valor(u"nao_nula").toLongLong() != 0, l.valor(u"pk").toLongLong() != 0,
                        int(l.valor(u"hidden").toLongLong())});
    co_return colunas;
}

namespace {

// The column's type affinity, by SQLite's rules on the declared type.
enum class Afinidade { Texto, Inteiro, Real, Numerica, Nenhuma };

Afinidade afinidade(const QString& tipo) {
    const QString t = tipo.toUpper();
    if (t.contains(u"INT")) return Afinidade::Inteiro;
    if (t.contains(u"CHAR") || t.contains(u"CLOB") || t.contains(u"TEXT")) return Afinidade::Texto;
    if (t.isEmpty() || t.contains(u"BLOB")) return Afinidade::Nenhuma;
    if (t.contains(u"REAL") || t.contains(u"FLOA") || t.contains(u"DOUB")) return Afinidade::Real;
    return Afinidade::Numerica;
}

// The value a read gives of `v` stored in `coluna`; none when it may differ from `v`. A text
// `lembrado` holds is known to give back the same.
std::optional<QVariant> comoLido(const ColunaDaTabela& coluna, const QVariant& v, const TextoLembrado* lembrado) {
    const Afinidade a = afinidade(coluna.tipo);
    if (!v.isValid()) {
        if (coluna.naoNula || coluna.chave) return std::nullopt;
        return v;
    }
    switch (v.typeId()) {
    case QMetaType::LongLong:
        if (a == Afinidade::Inteiro || a == Afinidade::Numerica || a == Afinidade::Nenhuma) return v;
        return std::nullopt;
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (std::isnan(d) || (d == 0 && std::signbit(d))) return std::nullopt;
        if (a == Afinidade::Real || a == Afinidade::Nenhuma) return v;
        return std::nullopt;
    }
    case QMetaType::QString: {
        if (a != Afinidade::Texto && a != Afinidade::Nenhuma) return std::nullopt;
        const QString t = v.toString();
        if (!(lembrado && lembrado->eh(t)) && !voltaIgual(t)) return std::nullopt;
        // A read makes every text, an empty one too, from SQLite's characters.
        if (t.isEmpty()) return QVariant(QString::fromUtf16(u"", 0));
        return v;
    }
    default:
        return std::nullopt;
    }
}

std::optional<Linha> linhaComoLida(const QList<ColunaDaTabela>& colunas, const Linha& escrita,
                                   const TextoLembrado* lembrado) {
    if (colunas.isEmpty() || escrita.tamanho() != colunas.size()) return std::nullopt;
    Linha lida;
    for (const ColunaDaTabela& c : colunas) {
        if (c.oculta != 0 || !escrita.contem(c.nome)) return std::nullopt;
        std::optional<QVariant> v = comoLido(c, escrita.valor(c.nome), lembrado);
        if (!v) return std::nullopt;
        lida.definir(c.nome, *v);
    }
    return lida;
}

} // namespace

std::optional<Linha> linhaComoLida(const QList<ColunaDaTabela>& colunas, const Linha& escrita) {
    return linhaComoLida(colunas, escrita, nullptr);
}

void iniciar() {
    static std::once_flag uma;
    std::call_once(uma, [] {
        // Each connection is used by one thread at a time (its worker), so SQLite's own
        // per-connection mutexes are not needed. Fails harmlessly when already set up.
        sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
        sqlite3_initialize();
    });
}

// Statements kept prepared on a connection, by their text, for the next job that runs the
// same one: a streamed answer's partial save writes the same row every quarter second, and
// preparing its statements anew each time took a quarter of the worker's time. Touched on
// the worker only. SQLite prepares a kept statement again itself when the schema changed.
struct Preparados {
    static constexpr size_t limite = 64;
    std::unordered_map<std::string, sqlite3_stmt*> livres;

    void fechar() {
        for (auto& [sql, stmt] : livres)
            sqlite3_finalize(stmt);
        livres.clear();
    }
};

// ---------------------------------------------------------------------------------------
// Connection state: the handle is touched only on the worker thread; the rest only on
// the thread that opened the connection.

struct Estado {
    QString caminho;
    bool somenteLeitura = false;
    bool aberta = false;

    sqlite3* db = nullptr;
    Preparados preparados; // with the handle, on the worker
    TextoLembrado lembrado; // likewise
    QThread* linha = nullptr;
    QObject* trabalhador = nullptr;

    // Turn-taking: a transaction holds the connection; other operations queue behind it.
    struct Vez {
        std::coroutine_handle<> h;
        bool exclusiva;
    };
    bool transacaoAtiva = false;
    std::deque<Vez> fila;

    ~Estado() { encerrarLinha(); }

    // Closes the handle after every job already queued, then ends the thread.
    void encerrarLinha() {
        if (!linha) return;
        if (linha->isRunning()) {
            QMetaObject::invokeMethod(
                trabalhador,
                [this] {
                    preparados.fechar();
                    if (db) sqlite3_close_v2(db);
                    db = nullptr;
                    QThread::currentThread()->quit();
                },
                Qt::QueuedConnection);
            linha->wait();
        }
        delete trabalhador;
        trabalhador = nullptr;
        delete linha;
        linha = nullptr;
    }
};

namespace {

[[noreturn]] void falhar(sqlite3* db, int rc) {
    const int codigo = db ? sqlite3_extended_errcode(db) : rc;
    const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw ErroSqlite(codigo ? codigo : rc, QString::fromUtf8(msg));
}

class Comando {
public:
    // With `preparados`, a text that is one whole statement is taken from them when kept there,
    // and given back once done.
    Comando(sqlite3* db, const std::string& sql, size_t inicio = 0, Preparados* preparados = nullptr,
            TextoLembrado* lembrado = nullptr)
        : _db(db), _lembrado(lembrado) {
        const bool inteiro = preparados && inicio == 0;
        if (inteiro) {
            if (auto i = preparados->livres.find(sql); i != preparados->livres.end()) {
                _stmt = i->second;
                preparados->livres.erase(i);
                _fim = sql.size();
                _preparados = preparados;
                _sql = sql;
                return;
            }
        }
        const char* resto = nullptr;
        const int rc = sqlite3_prepare_v2(db, sql.data() + inicio, int(sql.size() - inicio), &_stmt, &resto);
        if (rc != SQLITE_OK) falhar(db, rc);
        _fim = resto ? size_t(resto - sql.data()) : sql.size();
        if (inteiro && _stmt && _fim == sql.size()) {
            _preparados = preparados;
            _sql = sql;
        }
    }
    ~Comando() {
        if (_preparados && _preparados->livres.size() < Preparados::limite &&
            !_preparados->livres.contains(_sql)) {
            // Reset and unbound before the texts bound in place go.
            sqlite3_reset(_stmt);
            sqlite3_clear_bindings(_stmt);
            _preparados->livres.emplace(std::move(_sql), _stmt);
        } else {
            sqlite3_finalize(_stmt);
        }
    }
    Comando(const Comando&) = delete;
    Comando& operator=(const Comando&) = delete;

    bool vazio() const { return _stmt == nullptr; } // only white space or comments
    size_t fim() const { return _fim; }

    void ligar(const Parametros& parametros) {
        if (!_stmt) return;
        const int esperados = sqlite3_bind_parameter_count(_stmt);
        const int dados = int(parametros.size());
        if (dados != esperados)
            throw ErroSqlite(SQLITE_RANGE,
                             QStringLiteral("%1 parâmetros para %2 marcadores").arg(dados).arg(esperados));
        for (int i = 0; i < dados; ++i) {
            const QVariant& v = parametros[i];
            int rc = SQLITE_OK;
            switch (v.isValid() ? v.typeId() : QMetaType::UnknownType) {
            case QMetaType::UnknownType:
            case QMetaType::Nullptr:
                rc = sqlite3_bind_null(_stmt, i + 1);
                break;
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(_stmt, i + 1, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(_stmt, i + 1, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_text64(_stmt, i + 1, b.constData(), sqlite3_uint64(b.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            case QMetaType::QString: {
                const QString t = v.toString();
                // A long text the connection keeps in mind (never one whose characters live
                // elsewhere, which may change under it).
                const bool lembrar = _lembrado && t.size() >= TextoLembrado::kMinimo && t.data_ptr().isMutable();
                if (lembrar ? _lembrado->lembrar(t) : voltaIgual(t)) {
                    // Kept while bound (the statement is unbound when done), so SQLite need not copy it.
                    _textos.push_back(lembrar ? _lembrado->utf8 : t.toUtf8());
                    const QByteArray& b = _textos.back();
                    rc = sqlite3_bind_text64(_stmt, i + 1, b.constData(), sqlite3_uint64(b.size()),
                                             SQLITE_STATIC, SQLITE_UTF8);
                } else {
                    rc = sqlite3_bind_text16(_stmt, i + 1, t.utf16(), int(t.size() * 2), SQLITE_TRANSIENT);
                }
                break;
            }
            default: {
                // Every integer type; anything else goes as its text.
                bool inteiro = false;
                const qlonglong n = v.toLongLong(&inteiro);
                if (inteiro) {
                    rc = sqlite3_bind_int64(_stmt, i + 1, n);
                } else {
                    const QString t = v.toString();
                    rc = sqlite3_bind_text16(_stmt, i + 1, t.utf16(), int(t.size() * 2), SQLITE_TRANSIENT);
                }
                break;
            }
            }
            if (rc != SQLITE_OK) falhar(_db, rc);
        }
    }

    // Next row: true while there is one.
    bool passo() {
        if (!_stmt) return false;
        const int rc = sqlite3_step(_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        falhar(_db, rc);
    }

    Linha linha() const {
        Linha l;
        const int n = sqlite3_column_count(_stmt);
        for (int i = 0; i < n; ++i)
            l.definir(QString::fromUtf8(sqlite3_column_name(_stmt, i)), coluna(i));
        return l;
    }

    QVariant coluna(int i) const {
        switch (sqlite3_column_type(_stmt, i)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_column_int64(_stmt, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(_stmt, i));
        case SQLITE_NULL:
            return QVariant();
        default: {
            const auto* p = static_cast<const char16_t*>(sqlite3_column_text16(_stmt, i));
            return QVariant(QString::fromUtf16(p, sqlite3_column_bytes16(_stmt, i) / 2));
        }
        }
    }

private:
    sqlite3* _db;
    sqlite3_stmt* _stmt = nullptr;
    size_t _fim = 0;
    // Where the statement goes back when done, and its text; none when it is finalised.
    Preparados* _preparados = nullptr;
    std::string _sql;
    // The UTF-8 bytes of the texts bound, alive as long as they are bound.
    std::deque<QByteArray> _textos;
    TextoLembrado* _lembrado = nullptr;
};

// What a job on the connection's worker thread gives back: its value or its error.
// Reporting an error through the promise from the worker would let the caller's thread
// see the future as cancelled while the error is still being stored, and rethrow nothing;
// the worker only ever finishes the promise, after writing here.
template <typename T> struct SaidaDoTrabalhador {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> valor{};
    std::exception_ptr erro;
};

// Runs `f` with the handle on the connection's worker thread; the result (or the error)
// comes back to the caller's coroutine.
std::atomic<bool> trabalhadorAFrente = false;

template <typename T, typename F> QCoro::Task<T> noTrabalhador(std::shared_ptr<Estado> e, F f) {
    if (!e || !e->trabalhador) throw ErroSqlite(SQLITE_MISUSE, QStringLiteral("conexão fechada"));
    auto saida = std::make_shared<SaidaDoTrabalhador<T>>();
    auto promessa = std::make_shared<QPromise<void>>();
    QFuture<void> futuro = promessa->future();
    promessa->start();
    Estado* bruto = e.get();
    QMetaObject::invokeMethod(
        bruto->trabalhador,
        [bruto, promessa, saida, f = std::move(f)]() mutable {
            try {
                if (!bruto->db) throw ErroSqlite(SQLITE_MISUSE, QStringLiteral("conexão fechada"));
                if constexpr (std::is_void_v<T>) {
                    f(bruto->db);
                } else {
                    saida->valor = f(bruto->db);
                }
            } catch (...) {
                saida->erro = std::current_exception();
            }
            promessa->finish();
        },
        Qt::QueuedConnection);
    if (trabalhadorAFrente.load(std::memory_order_relaxed)) futuro.waitForFinished();
    // `e` stays in this frame until the answer arrives, so the state outlives the job.
    co_await futuro;
    // The wait ends only once the promise finished (under its lock), after the worker wrote.
    futuro.waitForFinished();
    if (saida->erro) std::rethrow_exception(saida->erro);
    if constexpr (!std::is_void_v<T>) {
        // A job dropped unrun (its thread stopped first) has no value to give.
        if (!saida->valor) throw ErroSqlite(SQLITE_MISUSE, QStringLiteral("conexão fechada"));
        co_return std::move(*saida->valor);
    }
}

struct AguardarVez {
    Estado* e;
    bool exclusiva;
    bool await_ready() const noexcept {
        if (e->transacaoAtiva || !e->fila.empty()) return false;
        if (exclusiva) e->transacaoAtiva = true;
        return true;
    }
    void await_suspend(std::coroutine_handle<> h) { e->fila.push_back({h, exclusiva}); }
    void await_resume() const noexcept {}
};

// Ends a transaction's turn: the operations queued behind it run, up to the next transaction.
void liberarVez(Estado* e) {
    e->transacaoAtiva = false;
    std::vector<std::coroutine_handle<>> prontos;
    while (!e->fila.empty()) {
        const Estado::Vez v = e->fila.front();
        if (v.exclusiva) {
            e->transacaoAtiva = true;
            e->fila.pop_front();
            prontos.push_back(v.h);
            break;
        }
        e->fila.pop_front();
        prontos.push_back(v.h);
    }
    for (auto h : prontos)
        h.resume();
}

std::string sqlDe(const QString& sql) {
    return sql.toStdString();
}

// One statement with its parameters, on the worker once any running transaction has
// ended (unless it is part of it); `ler` steps through its rows and gives the result.
template <typename T, typename Ler>
QCoro::Task<T> umComando(std::shared_ptr<Estado> e, bool dentroDeTransacao, QString sql,
                         Parametros parametros, Ler ler) {
    std::string s = sqlDe(sql);
    if (!dentroDeTransacao && e) co_await AguardarVez{e.get(), false};
    // Named before the co_await (see core/base/gcc12.h).
    Preparados* preparados = e ? &e->preparados : nullptr;
    TextoLembrado* lembrado = e ? &e->lembrado : nullptr;
    auto trabalho = [s = std::move(s), p = std::move(parametros), ler, preparados, lembrado](sqlite3* db) {
        Comando c(db, s, 0, preparados, lembrado);
        c.ligar(p);
        return ler(c, db);
    };
    co_return co_await noTrabalhador<T>(e, std::move(trabalho));
}

struct Montado {
    QString sql;
    Parametros parametros;
};

Montado montarInsercao(const QString& tabela, const Linha& linha, Conflito conflito) {
    if (linha.tamanho() == 0) throw ErroSqlite(SQLITE_MISUSE, QStringLiteral("linha vazia para ") + tabela);
    QStringList colunas, marcas;
    Parametros parametros;
    for (const auto& [nome, valor] : linha.colunas()) {
        colunas << identificador(nome);
        marcas << QStringLiteral("?");
        parametros << valor;
    }
    const QString verbo = conflito == Conflito::Substituir ? QStringLiteral("INSERT OR REPLACE INTO ")
                          : conflito == Conflito::Abortar  ? QStringLiteral("INSERT OR ABORT INTO ")
                                                           : QStringLiteral("INSERT INTO ");
    return {verbo + identificador(tabela) + QStringLiteral(" (") + colunas.join(QStringLiteral(", ")) +
                QStringLiteral(") VALUES (") + marcas.join(QStringLiteral(", ")) + QLatin1Char(')'),
            std::move(parametros)};
}

Parametros juntar(Parametros a, const Parametros& b) {
    a << b;
    return a;
}

} // namespace

void definirTrabalhadorAFrenteParaTeste(bool aFrente) {
    trabalhadorAFrente.store(aFrente, std::memory_order_relaxed);
}

void Lote::inserir(const QString& tabela, const Linha& linha, Conflito conflito) {
    Montado m = montarInsercao(tabela, linha, conflito);
    _itens.push_back({std::move(m.sql), std::move(m.parametros)});
}

// ---------------------------------------------------------------------------------------
// Operations. Outside a transaction each one first waits for any running transaction.

QCoro::Task<> Operacoes::_executar(QString sql, Parametros parametros) {
    // Several statements may come in one text; see umComando for the named job.
    std::string s = sqlDe(sql);
    Parametros p = std::move(parametros);
    auto e = _estado;
    if (!_dentroDeTransacao && e) co_await AguardarVez{e.get(), false};
    Preparados* preparados = e ? &e->preparados : nullptr;
    TextoLembrado* lembrado = e ? &e->lembrado : nullptr;
    auto trabalho = [s = std::move(s), p = std::move(p), preparados, lembrado](sqlite3* db) {
        size_t inicio = 0;
        bool primeiro = true;
        while (inicio < s.size()) {
            Comando c(db, s, inicio, preparados, lembrado);
            if (!c.vazio()) {
                // Parameters belong to the first statement; the others take none.
                c.ligar(primeiro ? p : Parametros());
                while (c.passo()) {
                }
                primeiro = false;
            }
            if (c.fim() <= inicio) break;
            inicio = c.fim();
        }
    };
    co_await noTrabalhador<void>(e, std::move(trabalho));
}

QCoro::Task<Linhas> Operacoes::_consultar(QString sql, Parametros parametros) {
    auto ler = [](Comando& c, sqlite3*) {
        Linhas linhas;
        while (c.passo())
            linhas.push_back(c.linha());
        return linhas;
    };
    return umComando<Linhas>(_estado, _dentroDeTransacao, std::move(sql), std::move(parametros), ler);
}

QCoro::Task<QVariant> Operacoes::_valor(QString sql, Parametros parametros) {
    auto ler = [](Comando& c, sqlite3*) {
        QVariant v;
        if (c.passo()) v = c.coluna(0);
        while (c.passo()) {
        }
        return v;
    };
    return umComando<QVariant>(_estado, _dentroDeTransacao, std::move(sql), std::move(parametros), ler);
}

QCoro::Task<int> Operacoes::_alterar(QString sql, Parametros parametros) {
    auto ler = [](Comando& c, sqlite3* db) {
        while (c.passo()) {
        }
        return sqlite3_changes(db);
    };
    return umComando<int>(_estado, _dentroDeTransacao, std::move(sql), std::move(parametros), ler);
}

QCoro::Task<Linhas> Operacoes::selecionar(const QString& tabela, const QStringList& colunas,
                                          const QString& onde, Parametros parametros, const QString& ordem,
                                          int limite) {
    QStringList cols;
    for (const QString& c : colunas)
        cols << identificador(c);
    QString sql = QStringLiteral("SELECT ") +
                  (cols.isEmpty() ? QStringLiteral("*") : cols.join(QStringLiteral(", "))) +
                  QStringLiteral(" FROM ") + identificador(tabela);
    if (!onde.isEmpty()) sql += QStringLiteral(" WHERE ") + onde;
    if (!ordem.isEmpty()) sql += QStringLiteral(" ORDER BY ") + ordem;
    if (limite > 0) sql += QStringLiteral(" LIMIT ") + QString::number(limite);
    return _consultar(std::move(sql), std::move(parametros));
}

QCoro::Task<> Operacoes::inserir(const QString& tabela, const Linha& linha, Conflito conflito) {
    Montado m = montarInsercao(tabela, linha, conflito);
    return _executar(std::move(m.sql), std::move(m.parametros));
}

QCoro::Task<std::optional<Linha>> Operacoes::_inserirComoLida(QString tabela, Linha linha, Conflito conflito,
                                                              QList<ColunaDaTabela> colunas) {
    Montado m = montarInsercao(tabela, linha, conflito);
    const TextoLembrado* lembrado = _estado ? &_estado->lembrado : nullptr;
    // On the worker, right after the bind: a long text it just kept in mind is known good.
    auto ler = [linha = std::move(linha), colunas = std::move(colunas), lembrado](Comando& c, sqlite3*) {
        while (c.passo()) {
        }
        return linhaComoLida(colunas, linha, lembrado);
    };
    return umComando<std::optional<Linha>>(_estado, _dentroDeTransacao, std::move(m.sql), std::move(m.parametros),
                                           ler);
}

QCoro::Task<int> Operacoes::atualizar(const QString& tabela, const Linha& valores, const QString& onde,
                                      Parametros parametros) {
    if (valores.tamanho() == 0)
        throw ErroSqlite(SQLITE_MISUSE, QStringLiteral("nada para atualizar em ") + tabela);
    QStringList sets;
    Parametros p;
    for (const auto& [nome, valor] : valores.colunas()) {
        sets << identificador(nome) + QStringLiteral(" = ?");
        p << valor;
    }
    QString sql = QStringLiteral("UPDATE ") + identificador(tabela) + QStringLiteral(" SET ") +
                  sets.join(QStringLiteral(", "));
    if (!onde.isEmpty()) sql += QStringLiteral(" WHERE ") + onde;
    return _alterar(std::move(sql), juntar(std::move(p), parametros));
}

QCoro::Task<int> Operacoes::apagar(const QString& tabela, const QString& onde, Parametros parametros) {
    QString sql = QStringLiteral("DELETE FROM ") + identificador(tabela);
    if (!onde.isEmpty()) sql += QStringLiteral(" WHERE ") + onde;
    return _alterar(std::move(sql), std::move(parametros));
}

QCoro::Task<> Operacoes::_aplicar(Lote lote) {
    if (lote.vazio()) co_return;
    auto itens = std::move(lote._itens);
    auto e = _estado;
    if (!_dentroDeTransacao && e) co_await AguardarVez{e.get(), false};
    Preparados* preparados = e ? &e->preparados : nullptr;
    TextoLembrado* lembrado = e ? &e->lembrado : nullptr;
    auto trabalho = [itens = std::move(itens), preparados, lembrado](sqlite3* db) {
        for (const auto& item : itens) {
            Comando c(db, sqlDe(item.sql), 0, preparados, lembrado);
            c.ligar(item.parametros);
            while (c.passo()) {
            }
        }
    };
    co_await noTrabalhador<void>(e, std::move(trabalho));
}

// ---------------------------------------------------------------------------------------

QCoro::Task<Conexao> Conexao::abrir(QString caminho, bool somenteLeitura) {
    iniciar();
    auto e = std::make_shared<Estado>();
    e->caminho = caminho;
    e->somenteLeitura = somenteLeitura;
    e->linha = new QThread();
    e->linha->setObjectName(QStringLiteral("sqlite"));
    e->trabalhador = new QObject();
    e->trabalhador->moveToThread(e->linha);
    e->linha->start();

    const std::string arquivo = caminho.toStdString();
    const int flags = (somenteLeitura ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                      SQLITE_OPEN_NOMUTEX;
    // Opening runs on the worker too, so the handle belongs to it from the start.
    auto saida = std::make_shared<SaidaDoTrabalhador<void>>();
    auto promessa = std::make_shared<QPromise<void>>();
    QFuture<void> futuro = promessa->future();
    promessa->start();
    Estado* bruto = e.get();
    QMetaObject::invokeMethod(
        bruto->trabalhador,
        [bruto, promessa, saida, arquivo, flags] {
            sqlite3* db = nullptr;
            const int rc = sqlite3_open_v2(arquivo.c_str(), &db, flags, nullptr);
            if (rc != SQLITE_OK) {
                const QString msg = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
                const int codigo = db ? sqlite3_extended_errcode(db) : rc;
                sqlite3_close_v2(db);
                saida->erro = std::make_exception_ptr(ErroSqlite(codigo, msg));
            } else {
                sqlite3_extended_result_codes(db, 1);
                bruto->db = db;
            }
            promessa->finish();
        },
        Qt::QueuedConnection);
    if (trabalhadorAFrente.load(std::memory_order_relaxed)) futuro.waitForFinished();
    co_await futuro;
    futuro.waitForFinished();
    if (saida->erro) std::rethrow_exception(saida->erro);
    e->aberta = true;
    co_return Conexao(std::move(e));
}

const QString& Conexao::caminho() const {
    return _estado->caminho;
}
bool Conexao::somenteLeitura() const {
    return _estado->somenteLeitura;
}
bool Conexao::aberta() const {
    return _estado && _estado->aberta;
}

void Conexao::definirEsperaDeOcupado(int ms) {
    Estado* bruto = _estado.get();
    QMetaObject::invokeMethod(
        bruto->trabalhador,
        [bruto, ms] {
            if (bruto->db) sqlite3_busy_timeout(bruto->db, ms);
        },
        Qt::QueuedConnection);
}

QCoro::Task<> Conexao::_transacao(std::function<QCoro::Task<>(Transacao&)> passo, Inicio inicio,
                                  std::function<void()> confirmada) {
    auto e = _estado;
    co_await AguardarVez{e.get(), true};
    Transacao t(e);
    std::exception_ptr erro;
    try {
        co_await t.executar(inicio == Inicio::Exclusivo ? kComecarExclusivo : kComecarImediato);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro) {
        liberarVez(e.get());
        std::rethrow_exception(erro);
    }
    try {
        co_await passo(t);
        co_await t.executar(kConfirmar);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro) {
        try {
            co_await t.executar(kDesfazer);
        } catch (...) {
            // The transaction is already gone (SQLite rolled it back itself).
        }
        liberarVez(e.get());
        std::rethrow_exception(erro);
    }
    // Committed: told before the operations queued behind it go on.
    if (confirmada) {
        try {
            confirmada();
        } catch (...) {
            erro = std::current_exception();
        }
    }
    liberarVez(e.get());
    if (erro) std::rethrow_exception(erro);
}

QCoro::Task<> Conexao::fechar() {
    auto e = _estado;
    if (!e || !e->aberta) co_return;
    e->aberta = false;
    // Waits for a running transaction; the statements queued before this run first.
    co_await AguardarVez{e.get(), true};
    try {
        auto trabalho = [](sqlite3*) {};
        co_await noTrabalhador<void>(e, std::move(trabalho));
    } catch (...) {
    }
    e->encerrarLinha();
    liberarVez(e.get());
}

} // namespace db_desktop
