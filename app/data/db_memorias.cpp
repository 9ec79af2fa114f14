// Memories, the owner of stored rows (adoption after sign-in, transfer between
// accounts), the merge of two conversations and the guarded compaction save. Merges and
// compaction saves each run in one transaction and store nothing when the data they were
// computed from has changed.

#include "data/db.h"
#include "data/db_sql.h"
#include "data/historicos_guardados.h"

#include "core/base/erros.h"

#include <QSet>

using db_desktop::Conexao;
using db_desktop::Conflito;
using db_desktop::Linhas;
using db_desktop::Lote;
using db_desktop::parametros;
using db_desktop::Transacao;

using namespace db_sql;

namespace {

const QString kApagarMemoria = QStringLiteral("DELETE FROM memories WHERE id = ?");
const QString kApagarTodasAsMemorias = QStringLiteral("DELETE FROM memories");
const QString kMemoriasDaConta =
    QStringLiteral("SELECT * FROM memories WHERE conta = ? ORDER BY updated_at DESC");
const QString kMemoriasAtivasDaConta =
    QStringLiteral("SELECT * FROM memories WHERE conta = ? AND ativa = 1 ORDER BY updated_at DESC");
// The account is part of the condition, so memories stored with an empty `conta` are not counted
// for any signed-in account until adotarSemDono gives them one.
const QString kContarMemorias = QStringLiteral("SELECT COUNT(*) FROM memories WHERE conta = ?");
const QString kMemoriaPorRemoto =
    QStringLiteral("SELECT * FROM memories WHERE remote_id = ? AND conta = ? LIMIT 1");
// Moved memories lose their server identity, so they are uploaded again under the new account.
const QString kTransferirMemorias =
    QStringLiteral("UPDATE memories SET conta = ?, remote_id = NULL, remote_revision = 0, sync_state = "
                   "'local' WHERE conta = ?");
// An empty `conta` marks a row that has no owner yet; rows that already belong to an account are
// never touched by either adoption statement.
const QString kAdotarMemorias = QStringLiteral("UPDATE memories SET conta = ? WHERE conta = ''");
const QString kAdotarConversas = QStringLiteral("UPDATE conversations SET conta = ? WHERE conta = ''");

// Selects a constant because only existence matters: the caller checks whether a value came back
// at all, not what it is.
const QString kConversaDaConta =
    QStringLiteral("SELECT 1 FROM conversations WHERE id = ? AND conta = ? LIMIT 1");
// The expected updated_at (third parameter) is checked only when given.
const QString kMarcarCompactada = QStringLiteral(
    "UPDATE messages SET compacted = 1 WHERE id = ?1 AND conversation_id = ?2 AND compacted = 0 "
    "AND role IN ('user', 'assistant') AND (?3 IS NULL OR updated_at = ?3)");

const QString kMesmaConversa = QStringLiteral("Uma conversa não se junta com ela mesma");
const QString kOutraConversaNaJuncao = QStringLiteral("Mensagem de outra conversa na junção");
const QString kCompactacaoInvalida = QStringLiteral("Compactação inválida.");
const QString kIdentidadeMudou = QStringLiteral("A identidade mudou durante a compactação.");
const QString kConversaMudou = QStringLiteral("A conversa mudou durante a compactação.");
const QString kHistoricoMudou = QStringLiteral("O histórico mudou durante a compactação.");

// Keeps the order of the rows, so the newest-first order of the queries reaches the caller.
QList<Memoria> memoriasDe(const Linhas& linhas) {
    QList<Memoria> r;
    r.reserve(linhas.size());
    for (const Linha& l : linhas)
        r << Memoria::fromRow(l);
    return r;
}

// Reads the count a writer sent back as JSON. The number passes through double and loses any
// fraction, and a reply that is not a number, such as null, counts as 0 instead of failing.
int inteiroDoResultado(const Json& resultado) {
    return resultado.is_number() ? int(resultado.get<double>()) : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Memories

QCoro::Task<> Db::upsertMemoria(Memoria memoria) {
    const Linha linha = memoria.toRow();
    const DadosDoCanal dados = [&linha] { return Json{{"row", linha.toJson()}}; };
    // `_escrever` decides where the write happens: with `local` set, this process runs the
    // statement itself; without it, the operation has already gone through the channel and nothing
    // more may be run here. Every write in this file branches the same way.
    Escrita escrita = co_await _escrever(QStringLiteral("upsert_memoria"), dados);
    if (!escrita.local) co_return;
    // Memories learnt after an answer leave the conversations' kept histories as they are.
    std::function<QCoro::Task<>(Transacao&)> passo = [&linha](Transacao& t) -> QCoro::Task<> {
        // Replacing on conflict is what makes this an upsert: a stored memory with the same key
        // gives way to the whole new row, so columns are not merged.
        co_await t.inserir(kMemorias, linha, Conflito::Substituir);
    };
    co_await escreverSemMensagens(*escrita.local, std::move(passo));
}

QCoro::Task<> Db::deleteMemoria(QString id) {
    const DadosDoCanal dados = [&id] { return Json{{"id", json::js(id)}}; };
    Escrita escrita = co_await _escrever(QStringLiteral("delete_memoria"), dados);
    if (escrita.local) co_await escrita.local->executar(kApagarMemoria, parametros(id));
}

QCoro::Task<> Db::limparMemorias() {
    const DadosDoCanal dados = [] { return Json::object(); };
    Escrita escrita = co_await _escrever(QStringLiteral("limpar_memorias"), dados);
    if (escrita.local) co_await escrita.local->executar(kApagarTodasAsMemorias);
}

// Both queries take the same single parameter and sort by `updated_at`, newest first;
// `somenteAtivas` only adds the `ativa = 1` condition.
QCoro::Task<QList<Memoria>> Db::_listMemorias(QString conta, bool somenteAtivas) {
    Conexao c = co_await db();
    co_return memoriasDe(
        co_await c.consultar(somenteAtivas ? kMemoriasAtivasDaConta : kMemoriasDaConta, parametros(conta)));
}

QCoro::Task<int> Db::countMemorias(QString conta) {
    Conexao c = co_await db();
    co_return (co_await c.valor(kContarMemorias, parametros(conta))).toInt();
}

// The server id is matched together with the account, so the same `remoteId` stored under another
// account is not returned. No match gives nullopt, not an error.
QCoro::Task<std::optional<Memoria>> Db::memoriaPorRemoto(QString remoteId, QString conta) {
    Conexao c = co_await db();
    const Linhas linhas = co_await c.consultar(kMemoriaPorRemoto, parametros(remoteId, conta));
    if (linhas.isEmpty()) co_return std::nullopt;
    co_return Memoria::fromRow(linhas.front());
}

QCoro::Task<int> Db::transferirMemorias(QString de, QString para) {
    // Each guard prevents a real change: an empty `de` would match the ownerless rows, an empty
    // `para` would strip the owner, and equal accounts would still clear `remote_id` and
    // `remote_revision`, causing every memory to be uploaded again.
    if (de.isEmpty() || para.isEmpty() || de == para) co_return 0;
    const DadosDoCanal dados = [&] { return Json{{"de", json::js(de)}, {"para", json::js(para)}}; };
    Escrita escrita = co_await _escrever(QStringLiteral("transferir_memorias"), dados);
    if (!escrita.local) co_return inteiroDoResultado(escrita.resultado);
    // The parameters follow the statement's order, SET before WHERE, so the destination comes
    // first. Swapping them would move the memories the other way.
    co_return co_await escrita.local->alterar(kTransferirMemorias, parametros(para, de));
}

// ---------------------------------------------------------------------------------------
// Owner of stored rows

QCoro::Task<int> Db::adotarSemDono(QString conta) {
    if (conta.isEmpty()) co_return 0;
    const DadosDoCanal dados = [&conta] { return Json{{"conta", json::js(conta)}}; };
    Escrita escrita = co_await _escrever(QStringLiteral("adotar_sem_dono"), dados);
    if (!escrita.local) co_return inteiroDoResultado(escrita.resultado);
    // Two statements without a transaction: rows adopted by the first stay adopted when the
    // second fails, and the next adoption takes the rest.
    co_await escrita.local->alterar(kAdotarMemorias, parametros(conta));
    // The result counts the conversations alone: adopting 3 memories and 2 conversations returns
    // 2.
    co_return co_await escrita.local->alterar(kAdotarConversas, parametros(conta));
}

// ---------------------------------------------------------------------------------------
// Merge

QCoro::Task<> Db::juntarConversas(Conversation mantida, QString sai, QList<Message> mensagens) {
    const Linha linha = mantida.toRow();
    // The writer refuses a merge with itself before touching the database; a reader sends
    // the request unchanged and the writer's refusal comes back.
    if (!ehLeitor() && sai == mantida.id) throw ErroDeEstado(kMesmaConversa);
    const DadosDoCanal dados = [&] {
        Json lista = Json::array();
        for (const Message& m : mensagens)
            lista.push_back(m.toRow().toJson());
        return Json{{"row", linha.toJson()}, {"sai", json::js(sai)}, {"messages", std::move(lista)}};
    };
    Escrita escrita = co_await _escrever(QStringLiteral("juntar_conversas"), dados);
    if (!escrita.local) co_return;
    Lote lote;
    // A message that names another conversation is only noted here; the error is raised inside the
    // transaction.
    bool deOutra = false;
    for (const Message& m : mensagens) {
        deOutra = deOutra || m.conversationId != mantida.id;
        lote.inserir(kMensagens, m.toRow(), Conflito::Substituir);
    }
    std::function<QCoro::Task<>(Transacao&)> passo = [&](Transacao& t) -> QCoro::Task<> {
        // The background children move while their old parent still exists. Once the row of `sai`
        // is deleted they would name a parent that is gone. The new parent is the first parameter,
        // the old one the second.
        co_await t.executar(kReparentarFilhasEmSegundoPlano, parametros(mantida.id, sai));
        co_await t.executar(kApagarMensagensDaConversa, parametros(sai));
        co_await t.executar(kApagarConversa, parametros(sai));
        co_await _gravarConversa(t, linha);
        // Both conversations have lost their messages by now, so `mensagens` must hold the
        // complete merged history: whatever is not in the list is gone after the commit, and an
        // empty list leaves the kept conversation empty.
        co_await t.executar(kApagarMensagensDaConversa, parametros(mantida.id));
        // Throwing from within the step abandons the transaction, so the deletions and the row
        // written above are undone too.
        if (deOutra) throw ErroDeEstado(kOutraConversaNaJuncao);
        co_await t.aplicar(std::move(lote));
    };
    co_await escrita.local->transacao(std::move(passo));
}

// ---------------------------------------------------------------------------------------
// Compaction save

QCoro::Task<> Db::_salvarCompactacao(QString conta, QStringList ids, Message resumo,
                                     QHash<QString, qint64> revisoes, IdentidadeValida identidadeValida) {
    const QSet<QString> unicos(ids.cbegin(), ids.cend());
    // Repeated ids are caught by size: for a, a the set holds 1 and the list 2. Without this, the
    // second a would find its message already compacted and be reported as a changed history. The
    // summary cannot list itself either, since only user and assistant messages can be marked.
    if (resumo.role != QLatin1String("summary") || ids.isEmpty() || unicos.size() != ids.size() ||
        unicos.contains(resumo.id))
        throw ErroDeArgumento(kCompactacaoInvalida);
    // The identity check is optional: an empty `identidadeValida` lets every call pass.
    const auto conferir = [&identidadeValida] {
        if (identidadeValida && !identidadeValida()) throw ErroDeEstado(kIdentidadeMudou);
    };
    // Runs before anything is sent or written. In a reader it is the only identity check made
    // here, because the callback is not part of the request.
    conferir();

    const Linha linha = resumo.toRow();
    const DadosDoCanal dados = [&] {
        Json listaDeIds = Json::array();
        for (const QString& id : ids)
            listaDeIds.push_back(json::js(id));
        Json mapa = Json::object();
        for (auto it = revisoes.cbegin(); it != revisoes.cend(); ++it)
            mapa[json::utf8(it.key())] = it.value();
        return Json{{"row", linha.toJson()},
                    {"conta", json::js(conta)},
                    {"ids", std::move(listaDeIds)},
                    {"revisoes", std::move(mapa)}};
    };
    Escrita escrita = co_await _escrever(QStringLiteral("salvar_compactacao"), dados);
    if (!escrita.local) co_return;

    // The checks run while the transaction holds the write lock, so no other write of this
    // process comes between a check and its mark; the identity is asked again after each
    // step because the caller's account may change meanwhile.
    std::function<QCoro::Task<>(Transacao&)> passo = [&](Transacao& t) -> QCoro::Task<> {
        conferir();
        if (!(co_await t.valor(kConversaDaConta, parametros(resumo.conversationId, conta))).isValid())
            throw ErroDeEstado(kConversaMudou);
        conferir();
        // The summary and the marks stand or fall together: if any message below cannot be marked,
        // this insertion is undone as well.
        co_await t.inserir(kMensagens, linha);
        for (const QString& id : ids) {
            const auto revisao = revisoes.constFind(id);
            // An id without an expected revision is bound as NULL, which the statement accepts at
            // any `updated_at`. With 500 expected, a row now at 501 does not match.
            const QVariant esperada = revisao == revisoes.cend() ? QVariant() : QVariant(*revisao);
            // Zero rows changed means the message was deleted, belongs to another conversation, is
            // already compacted, has another role or was updated since; one such id cancels the
            // whole save.
            if (co_await t.alterar(kMarcarCompactada, parametros(id, resumo.conversationId, esperada)) != 1)
                throw ErroDeEstado(kHistoricoMudou);
            conferir();
        }
        conferir();
    };
    co_await escrita.local->transacao(std::move(passo));
}
