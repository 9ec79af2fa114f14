// Reads and writes of single conversations and messages. Every operation waits for the
// database first; in a reader process each write goes to the main process and nothing
// is written locally.

#include "data/db.h"
#include "data/db_sql.h"
#include "data/diario_em_partes.h"
#include "data/historicos_guardados.h"
#include "data/mensagens_lidas.h"

#include "core/base/erros.h"
#include "core/registros/busca_historico.h"
#include "core/registros/conteudo_crescente.h"
#include "core/registros/ids.h"

#include <QCoro/QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <mutex>
#include <type_traits>

using db_desktop::Conexao;
using db_desktop::Conflito;
using db_desktop::Linhas;
using db_desktop::Lote;
using db_desktop::Parametros;
using db_desktop::parametros;
using db_desktop::Transacao;

using namespace db_sql;

namespace {

const QString kConversaPorId = QStringLiteral("SELECT * FROM conversations WHERE id = ? LIMIT 1");
const QString kConversaPorRemoto = QStringLiteral("SELECT * FROM conversations WHERE remote_id = ? LIMIT 1");
const QString kConversaExiste = QStringLiteral("SELECT 1 FROM conversations WHERE id = ? LIMIT 1");
const QString kConversasDaConta = QStringLiteral("SELECT * FROM conversations WHERE conta = ?");
const QString kConversasEmSegundoPlano =
    QStringLiteral("SELECT * FROM conversations WHERE segundo_plano = 1 ORDER BY updated_at DESC");
const QString kConversaVazia = QStringLiteral(R"(SELECT c.* FROM conversations c
LEFT JOIN messages m ON m.conversation_id = c.id
WHERE c.remote_id IS NULL AND c.segundo_plano = 0 AND (c.conversa_pai_id = '' OR c.conversa_pai_id IS NULL)
GROUP BY c.id HAVING COUNT(m.id) = 0
ORDER BY c.updated_at DESC LIMIT 1)");
const QString kPendentesDeVinculo = QStringLiteral(R"(SELECT * FROM conversations
WHERE remote_id IS NULL AND sincroniza = 1 AND segundo_plano = 0 AND created_at >= ?
  AND (conta = ? OR conta = '')
ORDER BY created_at DESC LIMIT 200)");
const QString kVinculadasEntre = QStringLiteral(R"(SELECT * FROM conversations
WHERE remote_id IS NOT NULL AND segundo_plano = 0 AND created_at BETWEEN ? AND ?
  AND (conta = ? OR conta = '')
LIMIT 50)");
// The account is compared in C++ (trimmed, full Unicode lower case), not with SQLite's ASCII lower().
const QString kImportacoesDaChave =
    QStringLiteral("SELECT id, conta FROM conversations WHERE id = ? OR id LIKE ? ESCAPE '!'");
const QString kConversasDeOrigem =
    QStringLiteral("SELECT id FROM conversations WHERE origem = 'sinapse' LIMIT 500");

const QString kMensagensDaConversa =
    QStringLiteral("SELECT * FROM messages WHERE conversation_id = ? ORDER BY created_at ASC");
const QString kCriacaoDaUltimaMensagem =
    QStringLiteral("SELECT MAX(created_at) FROM messages WHERE conversation_id = ?");
const QString kMensagensEmAndamento = QStringLiteral(
    "SELECT * FROM messages WHERE role = 'assistant' AND status = 'streaming' ORDER BY created_at ASC");

const QString kPorId = QStringLiteral("id = ?");
const QString kTocarConversa = QStringLiteral("UPDATE conversations SET updated_at = ? WHERE id = ?");
const QString kApagarTodasAsConversas = QStringLiteral("DELETE FROM conversations");
const QString kApagarMensagem = QStringLiteral("DELETE FROM messages WHERE id = ?");
const QString kApagarMensagensDesde =
    QStringLiteral("DELETE FROM messages WHERE conversation_id = ? AND created_at >= ?");
const QString kMarcarCompactadas = QStringLiteral(
    "UPDATE messages SET compacted = 1 WHERE conversation_id = ? AND created_at <= ? AND role <> 'summary'");

QList<Conversation> conversasDe(const Linhas& linhas) {
    QList<Conversation> r;
    r.reserve(linhas.size());
    for (const Linha& l : linhas)
        r << Conversation::fromRow(l);
    return r;
}

QList<Message> mensagensDe(const Linhas& linhas) {
    QList<Message> r;
    r.reserve(linhas.size());
    for (const Linha& l : linhas)
        r << Message::fromRow(l);
    return r;
}

// The threads that parse and encode message rows: their own, since a write waits for its row
// inside its turn, and the global pool also runs jobs that wait long (remote commands).
QThreadPool& trabalhadoresDasLinhas() {
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

// Runs `f` on a thread of trabalhadoresDasLinhas and gives back its value, or throws what it
// threw: parsing or encoding a long answer's rows takes tens of milliseconds the caller's
// thread (the interface's, most often) is not held for.
template <typename F> QCoro::Task<std::invoke_result_t<F>> foraDaInterface(F f) {
    using T = std::invoke_result_t<F>;
    auto erro = std::make_shared<std::exception_ptr>();
    auto trabalho = [f = std::move(f), erro]() mutable -> std::optional<T> {
        try {
            return f();
        } catch (...) {
            *erro = std::current_exception();
            return std::nullopt;
        }
    };
    QFuture<std::optional<T>> futuro = QtConcurrent::run(&trabalhadoresDasLinhas(), std::move(trabalho));
    std::optional<T> valor = co_await futuro;
    if (*erro) std::rethrow_exception(*erro);
    co_return std::move(*valor);
}

Json linhasEmJson(const QList<Message>& mensagens) {
    Json lista = Json::array();
    for (const Message& m : mensagens)
        lista.push_back(m.toRow().toJson());
    return lista;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Reads

QCoro::Task<std::optional<Conversation>> Db::getConversation(QString id) {
    Conexao c = co_await db();
    const Linhas linhas = co_await c.consultar(kConversaPorId, parametros(id));
    if (linhas.isEmpty()) co_return std::nullopt;
    co_return Conversation::fromRow(linhas.front());
}

QCoro::Task<std::optional<Conversation>> Db::byRemoteId(QString remoteId) {
    Conexao c = co_await db();
    const Linhas linhas = co_await c.consultar(kConversaPorRemoto, parametros(remoteId));
    if (linhas.isEmpty()) co_return std::nullopt;
    co_return Conversation::fromRow(linhas.front());
}

QCoro::Task<bool> Db::conversationExists(QString id) {
    Conexao c = co_await db();
    co_return (co_await c.valor(kConversaExiste, parametros(id))).isValid();
}

QCoro::Task<QList<Conversation>> Db::listConversationsDaConta(QString conta) {
    Conexao c = co_await db();
    co_return conversasDe(co_await c.consultar(kConversasDaConta, parametros(conta)));
}

QCoro::Task<QList<Conversation>> Db::listConversasEmSegundoPlano() {
    Conexao c = co_await db();
    co_return conversasDe(co_await c.consultar(kConversasEmSegundoPlano));
}

QCoro::Task<std::optional<Conversation>> Db::conversaVazia() {
    Conexao c = co_await db();
    const Linhas linhas = co_await c.consultar(kConversaVazia);
    if (linhas.isEmpty()) co_return std::nullopt;
    co_return Conversation::fromRow(linhas.front());
}

QCoro::Task<QList<Conversation>> Db::listPendentesDeVinculo(QString conta, qint64 desde) {
    Conexao c = co_await db();
    co_return conversasDe(co_await c.consultar(kPendentesDeVinculo, parametros(desde, conta)));
}

QCoro::Task<QList<Conversation>> Db::listVinculadasEntre(QString conta, qint64 inicio, qint64 fim) {
    Conexao c = co_await db();
    co_return conversasDe(co_await c.consultar(kVinculadasEntre, parametros(inicio, fim, conta)));
}

QCoro::Task<std::optional<QString>> Db::idDaImportacaoDaConta(QString chave, QString conta) {
    // The key with "!", "%" and "_" escaped, then "~" and anything.
    const QString literal = busca_historico::padraoDeBuscaLiteral(chave);
    const QString prefixo = literal.mid(1, literal.size() - 2) + QStringLiteral("~%");
    const QString dono = conta.trimmed().toLower();
    Conexao c = co_await db();
    for (const Linha& l : co_await c.consultar(kImportacoesDaChave, parametros(chave, prefixo)))
        if (l.valor(u"conta").toString().trimmed().toLower() == dono) co_return l.valor(u"id").toString();
    co_return std::nullopt;
}

QCoro::Task<QStringList> Db::idsDeConversasDeOrigem() {
    Conexao c = co_await db();
    QStringList ids;
    for (const Linha& l : co_await c.consultar(kConversasDeOrigem))
        ids << l.valor(u"id").toString();
    co_return ids;
}

QCoro::Task<QList<Message>> Db::listMessages(QString conversationId) {
    HistoricosGuardados& guardados = historicosDoBanco();
    Conexao c = co_await db();
    // Marks are of one connection: nothing is kept across a new opening.
    const quint64 abertura = guardados.abertura();
    const MarcaDoArquivo antes = co_await marcaDoArquivo(c);
    // Rows written since the history was kept (a long answer's last save) are parsed off this thread.
    std::optional<QList<Message>> guardadas;
    if (guardados.temPorLer(conversationId, antes)) {
        auto lerGuardadas = [&guardados, conversationId, antes] { return guardados.ler(conversationId, antes); };
        guardadas = co_await foraDaInterface(std::move(lerGuardadas));
    } else {
        guardadas = guardados.ler(conversationId, antes);
    }
    if (guardadas) co_return *std::move(guardadas);
    guardados.contarLeituraCompleta();
    Linhas linhas = co_await c.consultar(kMensagensDaConversa, parametros(conversationId));
    co_await diario_em_partes::juntar(c, linhas);
    // A whole history is parsed off this thread too, but for the rows the kept history's
    // messages were parsed from.
    mensagens_lidas::Leitura lidas;
    if (!linhas.isEmpty()) {
        auto lerLinhas = [&guardados, conversationId, &linhas] {
            return guardados.lerLinhas(conversationId, linhas);
        };
        lidas = co_await foraDaInterface(std::move(lerLinhas));
    }
    // Kept at the mark taken before the rows were read, also when a write came meanwhile: the
    // writes told since that mark bring it to the file's newest either way (each tells the
    // whole row it left, so one the rows already hold changes nothing). A long history read
    // while an answer streams is then kept, not read whole again at the next ask.
    if (abertura == guardados.abertura())
        guardados.guardar(conversationId, antes, lidas.mensagens, lidas.impressoes);
    co_return std::move(lidas.mensagens);
}

QCoro::Task<std::optional<qint64>> Db::criacaoDaUltimaMensagem(QString conversationId) {
    Conexao c = co_await db();
    const QVariant maior = co_await c.valor(kCriacaoDaUltimaMensagem, parametros(conversationId));
    if (!maior.isValid() || maior.isNull()) co_return std::nullopt;
    co_return maior.toLongLong();
}

QCoro::Task<QList<Message>> Db::listMessagesEmAndamento() {
    Conexao c = co_await db();
    Linhas linhas = co_await c.consultar(kMensagensEmAndamento);
    co_await diario_em_partes::juntar(c, linhas);
    co_return mensagensDe(linhas);
}

// ---------------------------------------------------------------------------------------
// Writes

QCoro::Task<> Db::_gravarConversa(Transacao& t, const Linha& linha) {
    // An existing row keeps its place and its children; only a new one is inserted.
    const int mudadas = co_await t.atualizar(kConversas, linha, kPorId, parametros(linha.valor(u"id")));
    if (mudadas == 0) co_await t.inserir(kConversas, linha);
}

// Each write names its channel data in a lambda made before the co_await (see core/base/gcc12.h).

QCoro::Task<> Db::upsertConversation(Conversation conversa) {
    const Linha linha = conversa.toRow();
    const DadosDoCanal dados = [&linha] { return Json{{"row", linha.toJson()}}; };
    Escrita escrita = co_await _escrever(QStringLiteral("upsert_conversation"), dados);
    if (!escrita.local) co_return;
    // One transaction, so a concurrent save of the same new row cannot insert it twice.
    std::function<QCoro::Task<>(Transacao&)> passo = [&linha](Transacao& t) -> QCoro::Task<> {
        co_await _gravarConversa(t, linha);
    };
    co_await escreverSemMensagens(*escrita.local, std::move(passo));
}

QCoro::Task<> Db::_touchConversation(QString id, std::optional<qint64> em) {
    const DadosDoCanal dados = [&] { return Json{{"id", json::js(id)}, {"at", em ? Json(*em) : Json()}}; };
    Escrita escrita = co_await _escrever(QStringLiteral("touch_conversation"), dados);
    if (!escrita.local) co_return;
    const qint64 quando = em.value_or(app_state::nowMs());
    std::function<QCoro::Task<>(Transacao&)> passo = [&](Transacao& t) -> QCoro::Task<> {
        co_await t.executar(kTocarConversa, parametros(quando, id));
    };
    co_await escreverSemMensagens(*escrita.local, std::move(passo));
}

QCoro::Task<> Db::excluirConversa(QString id) {
    const DadosDoCanal dados = [&id] { return Json{{"id", json::js(id)}}; };
    Escrita escrita = co_await _escrever(QStringLiteral("delete_conversation"), dados);
    if (!escrita.local) co_return;
    // Messages go with their rows through the foreign key.
    std::function<QCoro::Task<>(Transacao&)> passo = [&id](Transacao& t) -> QCoro::Task<> {
        co_await t.executar(kApagarFilhasEmSegundoPlano, parametros(id));
        co_await t.executar(kApagarConversa, parametros(id));
    };
    co_await escrita.local->transacao(std::move(passo));
}

QCoro::Task<> Db::deleteAllConversations() {
    const DadosDoCanal dados = [] { return Json::object(); };
    Escrita escrita = co_await _escrever(QStringLiteral("delete_all_conversations"), dados);
    if (escrita.local) co_await escrita.local->executar(kApagarTodasAsConversas);
}

QCoro::Task<> Db::upsertMessage(Message mensagem) {
    const QString id = mensagem.id;
    std::optional<ExecucaoDaTarefa> execucao = mensagem.execucao;
    // Named before the co_await (see core/base/gcc12.h).
    FazerLinha fazerLinha = [m = std::move(mensagem)](std::optional<QString> execucaoJson) {
        return execucaoJson ? m.toRow(Message::conteudoJson(m.parts), *std::move(execucaoJson)) : m.toRow();
    };
    co_await _gravarMensagem(id, std::move(fazerLinha), std::move(execucao));
}

QCoro::Task<> Db::upsertMessage(Message mensagem, std::shared_ptr<ConteudoCrescente> conteudo) {
    const QString id = mensagem.id;
    std::optional<ExecucaoDaTarefa> execucao = mensagem.execucao;
    FazerLinha fazerLinha = [m = std::move(mensagem),
                             c = std::move(conteudo)](std::optional<QString> execucaoJson) {
        return execucaoJson ? m.toRow(c->codificar(m.parts), *std::move(execucaoJson))
                            : m.toRow(c->codificar(m.parts));
    };
    co_await _gravarMensagem(id, std::move(fazerLinha), std::move(execucao));
}

QCoro::Task<> Db::upsertMessageRow(Linha linha) {
    const QString id = linha.valor(u"id").toString();
    FazerLinha fazerLinha = [l = std::move(linha)](std::optional<QString>) { return l; };
    co_await _gravarMensagem(id, std::move(fazerLinha), std::nullopt);
}

namespace {

// The messages table's columns for the write's connection: read again when another
// connection opened, or when the schema changed (another process may add a column).
QCoro::Task<QList<db_desktop::ColunaDaTabela>> colunasDasMensagens(Transacao& t, QString caminho, quint64 abertura) {
    struct Guardadas {
        QString caminho;
        quint64 abertura = 0;
        qint64 esquema = -1;
        QList<db_desktop::ColunaDaTabela> colunas;
    };
    static std::mutex trava;
    static Guardadas guardadas;
    static const QString kVersaoDoEsquema = QStringLiteral("SELECT schema_version FROM pragma_schema_version");
    const qint64 esquema = (co_await t.valor(kVersaoDoEsquema)).toLongLong();
    {
        std::lock_guard<std::mutex> l(trava);
        if (guardadas.caminho == caminho && guardadas.abertura == abertura && guardadas.esquema == esquema) {
            // A copy named here: GCC 12 moves from the operand of co_return, the kept list too.
            QList<db_desktop::ColunaDaTabela> copia = guardadas.colunas;
            co_return copia;
        }
    }
    QList<db_desktop::ColunaDaTabela> colunas = co_await db_desktop::colunasDaTabela(t, kMensagens);
    std::lock_guard<std::mutex> l(trava);
    guardadas = {caminho, abertura, esquema, colunas};
    co_return colunas;
}

} // namespace

QCoro::Task<> Db::_gravarMensagem(QString id, FazerLinha fazerLinha,
                                  std::optional<ExecucaoDaTarefa> execucao) {
    std::optional<Linha> linha;
    // A reader process hands the whole row to the main process.
    const DadosDoCanal dados = [&linha, &fazerLinha] {
        linha = fazerLinha(std::nullopt);
        return Json{{"row", linha->toJson()}};
    };
    Escrita escrita = co_await _escrever(QStringLiteral("upsert_message"), dados);
    if (!escrita.local) co_return;
    const quint64 abertura = historicosDoBanco().abertura();
    const QString caminho = escrita.local->caminho();
    MarcaDoArquivo antes, depois;
    Linhas gravada;
    // The record's parts the kept histories take with the row, when the row holds it in parts.
    std::optional<ExecucaoDaTarefa::PartesGuardadas> gravadaEmPartes;
    std::function<QCoro::Task<>(Transacao&)> passo = [&](Transacao& t) -> QCoro::Task<> {
        // A record with a journal is written in parts: its column without the entries, and
        // the entries the table does not hold yet (a row given whole is written whole).
        std::optional<ExecucaoDaTarefa::PartesGuardadas> partes;
        if (execucao) partes = execucao->partesGuardadas();
        // The row is made in the write's own turn, so writes keep the order they were asked in,
        // and off this thread: a long answer's JSON takes milliseconds to encode.
        if (!linha) {
            std::optional<QString> coluna;
            if (partes) coluna = diario_em_partes::textoComMarca(*partes);
            auto fazer = [&fazerLinha, coluna = std::move(coluna)] { return fazerLinha(coluna); };
            linha = co_await foraDaInterface(std::move(fazer));
        } else if (partes) {
            linha->definir(QStringLiteral("execucao_json"), diario_em_partes::textoComMarca(*partes));
        }
        antes = co_await marcaDoArquivo(t);
        const QList<db_desktop::ColunaDaTabela> colunas = co_await colunasDasMensagens(t, caminho, abertura);
        // The row as a read gives it back (the kept histories hold what reads gave): the
        // written one when every value comes back as it was given, read again otherwise. A
        // streamed answer's row is written every quarter second; reading its megabyte back
        // each time cost as much as writing it, and checking its text here held this thread.
        auto inserir = t.inserirComoLida(kMensagens, *linha, Conflito::Substituir, colunas);
        std::optional<Linha> lida = co_await std::move(inserir);
        if (partes)
            co_await diario_em_partes::gravar(t, id, *partes);
        else
            co_await diario_em_partes::apagar(t, id);
        if (lida) {
            // Its record is the one written, entries and all.
            gravadaEmPartes = std::move(partes);
            gravada.append(std::move(*lida));
        } else {
            historicosDoBanco().contarReleitura();
            gravada = co_await t.selecionar(kMensagens, {}, kPorId, parametros(id));
            co_await diario_em_partes::juntar(t, gravada);
        }
        depois = co_await marcaDoArquivo(t);
    };
    // Committed: the kept histories take the row before a read queued behind the write takes
    // the file's mark, or that read would find them a write behind and read the rows whole.
    std::function<void()> confirmada = [&] {
        if (abertura == historicosDoBanco().abertura())
            historicosDoBanco().mudouUmaMensagem(
                antes, depois, id, gravada.isEmpty() ? std::nullopt : std::optional<Linha>(gravada.first()),
                gravadaEmPartes);
    };
    co_await escrita.local->transacao(std::move(passo), db_desktop::Inicio::Imediato, std::move(confirmada));
}

QCoro::Task<> Db::excluirMensagem(QString id) {
    const DadosDoCanal dados = [&id] { return Json{{"id", json::js(id)}}; };
    Escrita escrita = co_await _escrever(QStringLiteral("delete_message"), dados);
    if (escrita.local) co_await escrita.local->executar(kApagarMensagem, parametros(id));
}

QCoro::Task<> Db::deleteFrom(QString conversationId, qint64 createdAt) {
    const DadosDoCanal dados = [&] {
        return Json{{"conversation_id", json::js(conversationId)}, {"created_at", createdAt}};
    };
    Escrita escrita = co_await _escrever(QStringLiteral("delete_from"), dados);
    if (escrita.local)
        co_await escrita.local->executar(kApagarMensagensDesde, parametros(conversationId, createdAt));
}

QCoro::Task<> Db::replaceMessages(QString conversationId, QList<Message> mensagens) {
    const DadosDoCanal dados = [&] {
        return Json{{"conversation_id", json::js(conversationId)}, {"messages", linhasEmJson(mensagens)}};
    };
    Escrita escrita = co_await _escrever(QStringLiteral("replace_messages"), dados);
    if (!escrita.local) co_return;
    Lote lote;
    for (const Message& m : mensagens)
        lote.inserir(kMensagens, m.toRow(), Conflito::Substituir);
    std::function<QCoro::Task<>(Transacao&)> passo = [&](Transacao& t) -> QCoro::Task<> {
        co_await t.executar(kApagarMensagensDaConversa, parametros(conversationId));
        co_await t.aplicar(std::move(lote));
    };
    co_await escrita.local->transacao(std::move(passo));
}

QCoro::Task<> Db::replaceConversationSnapshot(Conversation conversa, QList<Message> mensagens) {
    const Linha linha = conversa.toRow();
    const DadosDoCanal dados = [&] {
        return Json{{"row", linha.toJson()}, {"messages", linhasEmJson(mensagens)}};
    };
    Escrita escrita = co_await _escrever(QStringLiteral("replace_conversation_snapshot"), dados);
    if (!escrita.local) co_return;
    Lote lote;
    bool deOutra = false;
    for (const Message& m : mensagens) {
        deOutra = deOutra || m.conversationId != conversa.id;
        lote.inserir(kMensagens, m.toRow(), Conflito::Substituir);
    }
    std::function<QCoro::Task<>(Transacao&)> passo = [&](Transacao& t) -> QCoro::Task<> {
        co_await _gravarConversa(t, linha);
        co_await t.executar(kApagarMensagensDaConversa, parametros(conversa.id));
        if (deOutra) throw ErroDeEstado(QStringLiteral("Mensagem de outra conversa no retrato remoto"));
        co_await t.aplicar(std::move(lote));
    };
    co_await escrita.local->transacao(std::move(passo));
}

QCoro::Task<> Db::marcarCompactadas(QString conversationId, qint64 ate) {
    const DadosDoCanal dados = [&] {
        return Json{{"conversation_id", json::js(conversationId)}, {"ate", ate}};
    };
    Escrita escrita = co_await _escrever(QStringLiteral("marcar_compactadas"), dados);
    if (escrita.local) co_await escrita.local->executar(kMarcarCompactadas, parametros(conversationId, ate));
}
