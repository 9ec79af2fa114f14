// The conversation list: its one query with the newest message's preview, the counts of
// its folders and headers, and the totals of the profile page. Reads only, on the local
// connection of every process.

#include "data/db_consultas.h"

#include "core/registros/busca_historico.h"

using db_desktop::Conexao;
using db_desktop::Linhas;
using db_desktop::Parametros;
using db_desktop::parametros;

namespace {

// A conversation is listed when it has a message, is not a background or child
// conversation and is not the companion's (which has its own item).
const QString kListavel = QStringLiteral(
    "EXISTS (SELECT 1 FROM messages mx WHERE mx.conversation_id = c.id) AND c.segundo_plano = 0 "
    "AND (c.conversa_pai_id = '' OR c.conversa_pai_id IS NULL) AND c.origem IS NOT 'sinapse'");
const QString kDaConta = QStringLiteral(" AND (c.conta = ? OR c.conta = '')");
// JSON pattern over the contents, plain pattern over the title.
const QString kBusca = QStringLiteral(" AND (EXISTS (SELECT 1 FROM messages ms WHERE ms.conversation_id = "
                                      "c.id AND ms.content_json LIKE ? ESCAPE '!')"
                                      " OR c.title LIKE ? ESCAPE '!')");
const QString kForaDe = QStringLiteral(" AND c.id NOT IN (%1)");
const QString kSomente = QStringLiteral(" AND c.id IN (%1)");
const QString kDosProjetos = QStringLiteral("c.projeto IN (%1)");
const QString kSoltas = QStringLiteral("c.projeto = ''");
const QString kNenhuma = QStringLiteral(" AND 0");

// The page is chosen by sorting row ids alone (whole rows would cost with every conversation
// listed), then only its rows are read, with the preview: the newest message's content_json
// with its escaped line breaks as spaces, cut at 220 characters.
const QString kListarFiltradas = QStringLiteral("SELECT c.rowid FROM conversations c WHERE ");
const QString kOrdem = QStringLiteral(" ORDER BY c.pinned DESC, c.updated_at DESC");
const QString kLimite = QStringLiteral(" LIMIT ?");
const QString kComPrevia = QStringLiteral(
    "SELECT c.*, (SELECT substr(replace(m.content_json, '\\n', ' '), 1, 220) FROM messages m "
    "WHERE m.conversation_id = c.id ORDER BY m.created_at DESC LIMIT 1) AS preview FROM conversations c "
    "WHERE c.rowid IN (%1)");

const QString kContarPorProjeto =
    QStringLiteral("SELECT IFNULL(c.projeto, '') AS projeto, COUNT(*) AS n FROM conversations c WHERE ");
const QString kAgruparPorProjeto = QStringLiteral(" GROUP BY IFNULL(c.projeto, '')");

const QString kProjetosComConversas = QStringLiteral(
    "SELECT DISTINCT projeto FROM conversations WHERE projeto <> '' AND (conta = ? OR conta = '')");

const QString kTotalDeConversas = QStringLiteral("SELECT COUNT(*) FROM conversations c WHERE 1");
const QString kTotalDeMensagens = QStringLiteral(
    "SELECT COUNT(*) FROM messages m JOIN conversations c ON c.id = m.conversation_id WHERE 1");
const QString kTotalDeSincronizadas =
    QStringLiteral("SELECT COUNT(*) FROM conversations c WHERE c.remote_id IS NOT NULL");

QString marcadores(qsizetype n) {
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

// The conditions shared by the list and its counts, with their parameters in order:
// the account, the two search patterns, the excluded ids.
struct Filtro {
    QString sql;
    Parametros parametros;
};

Filtro filtroComum(const QString& conta, const QString& query, const QSet<QString>& excluirIds) {
    Filtro f{kListavel, {}};
    if (!conta.isEmpty()) {
        f.sql += kDaConta;
        f.parametros << conta;
    }
    if (!query.isEmpty()) {
        f.sql += kBusca;
        f.parametros << busca_historico::padraoDeBuscaLiteral(query, true)
                     << busca_historico::padraoDeBuscaLiteral(query);
    }
    if (!excluirIds.isEmpty()) {
        f.sql += kForaDe.arg(marcadores(excluirIds.size()));
        for (const QString& id : excluirIds)
            f.parametros << id;
    }
    return f;
}

Filtro consultaDaLista(const Db::FiltroDaLista& filtro) {
    Filtro f = filtroComum(filtro.conta, filtro.query, filtro.excluirIds);
    if (filtro.somenteIds) {
        f.sql += kSomente.arg(marcadores(filtro.somenteIds->size()));
        for (const QString& id : *filtro.somenteIds)
            f.parametros << id;
    }
    if (filtro.projetos) {
        QStringList alternativas;
        if (!filtro.projetos->isEmpty()) {
            alternativas << kDosProjetos.arg(marcadores(filtro.projetos->size()));
            for (const QString& p : *filtro.projetos)
                f.parametros << p;
        }
        if (filtro.incluirChatSolto) alternativas << kSoltas;
        if (alternativas.isEmpty())
            f.sql += kNenhuma;
        else
            f.sql += QStringLiteral(" AND (") + alternativas.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    f.sql = kListarFiltradas + f.sql + kOrdem;
    if (filtro.limit >= 1) {
        f.sql += kLimite;
        f.parametros << filtro.limit;
    }
    f.sql = kComPrevia.arg(f.sql) + kOrdem;
    return f;
}

} // namespace

namespace db_consultas {

std::pair<QString, QVariantList> consultaDaLista(const Db::FiltroDaLista& filtro) {
    Filtro f = ::consultaDaLista(filtro);
    return {f.sql, f.parametros};
}

} // namespace db_consultas

QCoro::Task<QList<Conversation>> Db::listConversations() {
    FiltroDaLista todas;
    co_return co_await listConversations(std::move(todas));
}

QCoro::Task<QList<Conversation>> Db::listConversations(FiltroDaLista filtro) {
    if (filtro.somenteIds && filtro.somenteIds->isEmpty()) co_return QList<Conversation>();
    Filtro consulta = consultaDaLista(filtro);
    Conexao c = co_await db();
    const Linhas linhas = co_await c.consultar(consulta.sql, std::move(consulta.parametros));
    QList<Conversation> conversas;
    conversas.reserve(linhas.size());
    for (const Linha& l : linhas)
        conversas << Conversation::fromRow(l);
    co_return conversas;
}

QCoro::Task<QHash<QString, int>> Db::contarPorProjeto(QString conta, QSet<QString> excluirIds,
                                                      QString query) {
    const Filtro f = filtroComum(conta, query, excluirIds);
    const QString sql = kContarPorProjeto + f.sql + kAgruparPorProjeto;
    Conexao c = co_await db();
    QHash<QString, int> contagem;
    for (const Linha& l : co_await c.consultar(sql, f.parametros))
        contagem.insert(l.valor(u"projeto").toString(), l.valor(u"n").toInt());
    co_return contagem;
}

QCoro::Task<QSet<QString>> Db::projetosComConversas(QString conta) {
    Conexao c = co_await db();
    QSet<QString> projetos;
    for (const Linha& l : co_await c.consultar(kProjetosComConversas, parametros(conta)))
        projetos.insert(l.valor(u"projeto").toString());
    co_return projetos;
}

QCoro::Task<QHash<QString, qint64>> Db::stats(QString conta) {
    const QString daConta = conta.isEmpty() ? QString() : kDaConta;
    const db_desktop::Parametros p = conta.isEmpty() ? db_desktop::Parametros() : parametros(conta);
    const QString conversas = kTotalDeConversas + daConta;
    const QString mensagens = kTotalDeMensagens + daConta;
    const QString sincronizadas = kTotalDeSincronizadas + daConta;
    Conexao c = co_await db();
    QHash<QString, qint64> totais;
    totais.insert(QStringLiteral("conversas"), (co_await c.valor(conversas, p)).toLongLong());
    totais.insert(QStringLiteral("mensagens"), (co_await c.valor(mensagens, p)).toLongLong());
    totais.insert(QStringLiteral("sincronizadas"), (co_await c.valor(sincronizadas, p)).toLongLong());
    co_return totais;
}
