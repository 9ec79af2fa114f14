// The database's schema: the connection's configuration, the tables of a new file, the
// versioned migration steps up to version 15 and the column repair run on every
// opening by the writer.

#include "data/db.h"
#include "data/db_sql.h"
#include "data/diario_em_partes.h"

#include "core/base/depuracao.h"

#include <utility>
#include <vector>

using db_desktop::Conexao;
using db_desktop::ErroSqlite;
using db_desktop::Operacoes;
using db_desktop::Transacao;

using namespace db_sql;

namespace {

constexpr int kVersao = 15;

const QString kLerModoDoDiario = QStringLiteral("PRAGMA journal_mode");
const QString kModoWal = QStringLiteral("PRAGMA journal_mode = WAL");
const QString kChavesEstrangeiras = QStringLiteral("PRAGMA foreign_keys = ON");
const QString kLerVersao = QStringLiteral("PRAGMA user_version");
const QString kGravarVersao = QStringLiteral("PRAGMA user_version = 15");

const QString kCriarConversas = QStringLiteral(R"(CREATE TABLE conversations (
  id TEXT PRIMARY KEY,
  remote_id TEXT,
  title TEXT NOT NULL DEFAULT '',
  provider_id TEXT NOT NULL DEFAULT '',
  model TEXT NOT NULL DEFAULT '',
  system_prompt TEXT NOT NULL DEFAULT '',
  temperature REAL,
  revision INTEGER NOT NULL DEFAULT 0,
  pinned INTEGER NOT NULL DEFAULT 0,
  sync_state TEXT NOT NULL DEFAULT 'local',
  thinking TEXT NOT NULL DEFAULT 'auto',
  web INTEGER NOT NULL DEFAULT 0,
  web_mode TEXT NOT NULL DEFAULT 'auto',
  vision INTEGER NOT NULL DEFAULT 1,
  zu INTEGER NOT NULL DEFAULT 0,
  codigo INTEGER NOT NULL DEFAULT 0,
  titulada_ia INTEGER NOT NULL DEFAULT 0,
  projeto TEXT NOT NULL DEFAULT '',
  conta TEXT NOT NULL DEFAULT '',
  sincroniza INTEGER NOT NULL DEFAULT 1,
  segundo_plano INTEGER NOT NULL DEFAULT 0,
  origem TEXT NOT NULL DEFAULT '',
  origem_remota TEXT NOT NULL DEFAULT '',
  conversa_pai_id TEXT NOT NULL DEFAULT '',
  estado_segundo_plano TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
))");

const QString kCriarMensagens = QStringLiteral(R"(CREATE TABLE messages (
  id TEXT PRIMARY KEY,
  conversation_id TEXT NOT NULL,
  parent_id TEXT,
  role TEXT NOT NULL,
  content_json TEXT NOT NULL DEFAULT '[]',
  reasoning TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'completed',
  model TEXT NOT NULL DEFAULT '',
  error TEXT,
  tokens_in INTEGER,
  tokens_out INTEGER,
  sources_json TEXT,
  acoes_json TEXT,
  execucao_json TEXT,
  compacted INTEGER NOT NULL DEFAULT 0,
  duracao_ms INTEGER,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  sync_state TEXT NOT NULL DEFAULT 'local',
  FOREIGN KEY (conversation_id) REFERENCES conversations(id) ON DELETE CASCADE
))");

const QString kCriarIndiceMensagens =
    QStringLiteral("CREATE INDEX idx_msg_conv ON messages (conversation_id, created_at)");
// The answers a stop left streaming, which every start reads: without it that read went
// through every message of the history. Only such answers are in it, so it stays small.
const QString kCriarIndiceEmAndamento =
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_msg_em_andamento ON messages (created_at) "
                   "WHERE role = 'assistant' AND status = 'streaming'");
// The list's page walks the conversations in its order (pinned first, then the newest) and stops
// at the page's end; without it every start sorted the whole history to pick the first page.
const QString kCriarIndiceDaLista =
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_conv_lista ON conversations (pinned, updated_at)");
// The background conversations, which every start reads: few, and found without a pass over
// every conversation.
const QString kCriarIndiceSegundoPlano =
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_conv_segundo_plano ON conversations (updated_at) WHERE "
                   "segundo_plano = 1");
const QString kCriarIndiceRemoto = QStringLiteral(
    "CREATE UNIQUE INDEX idx_conv_remote ON conversations (remote_id) WHERE remote_id IS NOT NULL");

const QString kCriarMemorias = QStringLiteral(R"(CREATE TABLE IF NOT EXISTS memories (
  id TEXT PRIMARY KEY,
  texto TEXT NOT NULL,
  remote_id TEXT,
  origem TEXT NOT NULL DEFAULT '',
  ativa INTEGER NOT NULL DEFAULT 1,
  automatica INTEGER NOT NULL DEFAULT 1,
  remote_revision INTEGER NOT NULL DEFAULT 0,
  sync_state TEXT NOT NULL DEFAULT 'local',
  conta TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
))");

const QString kWebLigadaVira = QStringLiteral("UPDATE conversations SET web_mode = 'on' WHERE web = 1");

QString lerColunas(const QString& tabela) {
    return QStringLiteral("PRAGMA table_info(") + tabela + QLatin1Char(')');
}
QString adicionarColuna(const QString& tabela, const QString& coluna, const QString& definicao) {
    return QStringLiteral("ALTER TABLE ") + tabela + QStringLiteral(" ADD COLUMN ") + coluna +
           QLatin1Char(' ') + definicao;
}

struct Coluna {
    QString nome;
    QString definicao;
};

const QString kTexto = QStringLiteral("TEXT");
const QString kTextoVazio = QStringLiteral("TEXT NOT NULL DEFAULT ''");
const QString kInteiro = QStringLiteral("INTEGER");
const QString kZero = QStringLiteral("INTEGER NOT NULL DEFAULT 0");
const QString kUm = QStringLiteral("INTEGER NOT NULL DEFAULT 1");
const QString kLocal = QStringLiteral("TEXT NOT NULL DEFAULT 'local'");

// Columns added to a table that lacks them, in this order (the repair map).
const std::vector<std::pair<QString, std::vector<Coluna>>>& mapaDeReparo() {
    static const std::vector<std::pair<QString, std::vector<Coluna>>> mapa = {
        {kConversas,
         {
             {QStringLiteral("remote_id"), kTexto},
             {QStringLiteral("title"), kTextoVazio},
             {QStringLiteral("provider_id"), kTextoVazio},
             {QStringLiteral("model"), kTextoVazio},
             {QStringLiteral("system_prompt"), kTextoVazio},
             {QStringLiteral("temperature"), QStringLiteral("REAL")},
             {QStringLiteral("revision"), kZero},
             {QStringLiteral("pinned"), kZero},
             {QStringLiteral("sync_state"), kLocal},
             {QStringLiteral("thinking"), QStringLiteral("TEXT NOT NULL DEFAULT 'auto'")},
             {QStringLiteral("web"), kZero},
             {QStringLiteral("web_mode"), QStringLiteral("TEXT NOT NULL DEFAULT 'auto'")},
             {QStringLiteral("vision"), kUm},
             {QStringLiteral("zu"), kZero},
             {QStringLiteral("codigo"), kZero},
             {QStringLiteral("titulada_ia"), kZero},
             {QStringLiteral("projeto"), kTextoVazio},
             {QStringLiteral("conta"), kTextoVazio},
             {QStringLiteral("sincroniza"), kUm},
             {QStringLiteral("segundo_plano"), kZero},
             {QStringLiteral("origem"), kTextoVazio},
             {QStringLiteral("origem_remota"), kTextoVazio},
             {QStringLiteral("conversa_pai_id"), kTextoVazio},
             {QStringLiteral("estado_segundo_plano"), kTextoVazio},
         }},
        {kMensagens,
         {
             {QStringLiteral("parent_id"), kTexto},
             {QStringLiteral("reasoning"), kTextoVazio},
             {QStringLiteral("status"), QStringLiteral("TEXT NOT NULL DEFAULT 'completed'")},
             {QStringLiteral("model"), kTextoVazio},
             {QStringLiteral("error"), kTexto},
             {QStringLiteral("tokens_in"), kInteiro},
             {QStringLiteral("tokens_out"), kInteiro},
             {QStringLiteral("sources_json"), kTexto},
             {QStringLiteral("acoes_json"), kTexto},
             {QStringLiteral("execucao_json"), kTexto},
             {QStringLiteral("compacted"), kZero},
             {QStringLiteral("duracao_ms"), kInteiro},
             {QStringLiteral("sync_state"), kLocal},
         }},
        {kMemorias,
         {
             {QStringLiteral("remote_id"), kTexto},
             {QStringLiteral("origem"), kTextoVazio},
             {QStringLiteral("ativa"), kUm},
             {QStringLiteral("automatica"), kUm},
             {QStringLiteral("remote_revision"), kZero},
             {QStringLiteral("sync_state"), kLocal},
             {QStringLiteral("conta"), kTextoVazio},
             // SQLite adds a NOT NULL column only with a default.
             {QStringLiteral("created_at"), kZero},
             {QStringLiteral("updated_at"), kZero},
         }},
    };
    return mapa;
}

// The migration steps, run in this order; each runs when the old version is below
// `abaixoDe` (step 13 adds its column only from version 2 on).
struct Passo {
    int abaixoDe;
    int aPartirDe; // 0: any old version
    bool criarMemorias;
    std::vector<std::pair<QString, Coluna>> colunas;
    bool copiarWeb = false;
};

const std::vector<Passo>& passosDeMigracao() {
    static const std::vector<Passo> passos = {
        {15, 0, false, {{kConversas, {QStringLiteral("origem_remota"), kTextoVazio}}}},
        {14,
         0,
         false,
         {{kConversas, {QStringLiteral("web_mode"), QStringLiteral("TEXT NOT NULL DEFAULT 'auto'")}}},
         true},
        {13,
         0,
         false,
         {{kConversas, {QStringLiteral("segundo_plano"), kZero}},
          {kConversas, {QStringLiteral("conversa_pai_id"), kTextoVazio}},
          {kConversas, {QStringLiteral("estado_segundo_plano"), kTextoVazio}}}},
        {12,
         0,
         true,
         {{kMemorias, {QStringLiteral("remote_revision"), kZero}},
          {kMemorias, {QStringLiteral("sync_state"), kLocal}}}},
        {11, 0, false, {{kMensagens, {QStringLiteral("execucao_json"), kTexto}}}},
        {9, 0, false, {{kMensagens, {QStringLiteral("duracao_ms"), kInteiro}}}},
        // Version 8 before version 10, as the files in the field were migrated.
        {8, 0, false, {{kConversas, {QStringLiteral("projeto"), kTextoVazio}}}},
        {10,
         0,
         false,
         {{kConversas, {QStringLiteral("conta"), kTextoVazio}},
          {kConversas, {QStringLiteral("sincroniza"), kUm}}}},
        {7, 0, false, {{kMensagens, {QStringLiteral("acoes_json"), kTexto}}}},
        {6, 0, false, {{kConversas, {QStringLiteral("titulada_ia"), kZero}}}},
        {5, 0, true, {{kMemorias, {QStringLiteral("remote_id"), kTexto}}}},
        {4,
         0,
         false,
         {{kConversas, {QStringLiteral("zu"), kZero}}, {kConversas, {QStringLiteral("codigo"), kZero}}}},
        // Step 13: its column only from version 2 on; the memories table in any case.
        {3, 2, false, {{kMensagens, {QStringLiteral("compacted"), kZero}}}},
        {3, 0, true, {}},
        {2,
         0,
         false,
         {{kConversas, {QStringLiteral("thinking"), QStringLiteral("TEXT NOT NULL DEFAULT 'auto'")}},
          {kConversas, {QStringLiteral("web"), kZero}},
          {kConversas, {QStringLiteral("vision"), kUm}},
          {kMensagens, {QStringLiteral("sources_json"), kTexto}},
          {kMensagens, {QStringLiteral("compacted"), kZero}}}},
    };
    return passos;
}

bool temColuna(const db_desktop::Linhas& info, const QString& coluna) {
    for (const Linha& l : info)
        if (l.valor(u"name").toString() == coluna) return true;
    return false;
}

} // namespace

QCoro::Task<> Db::_configurar(Conexao conexao, int esperaDeOcupadoMs) {
    conexao.definirEsperaDeOcupado(esperaDeOcupadoMs);
    const QVariant modo = co_await conexao.valor(kLerModoDoDiario);
    if (modo.toString().toLower() != QLatin1String("wal")) co_await conexao.executar(kModoWal);
    co_await conexao.executar(kChavesEstrangeiras);
}

QCoro::Task<> Db::_passoDeVersao(Conexao conexao) {
    const int versao = (co_await conexao.valor(kLerVersao)).toInt();
    if (versao == kVersao) co_return;
    std::function<QCoro::Task<>(Transacao&)> passo = [versao](Transacao& t) -> QCoro::Task<> {
        if (versao == 0) {
            co_await t.executar(kCriarConversas);
            co_await t.executar(kCriarMensagens);
            co_await t.executar(kCriarIndiceMensagens);
            co_await t.executar(kCriarIndiceRemoto);
            co_await t.executar(kCriarMemorias);
        } else if (versao < kVersao) {
            co_await _migrar(t, versao);
        }
        // A newer file is left as it is and marked with this version.
        co_await t.executar(kGravarVersao);
    };
    co_await conexao.transacao(std::move(passo), db_desktop::Inicio::Exclusivo);
}

QCoro::Task<> Db::_migrar(Transacao& t, int versao) {
    for (const Passo& passo : passosDeMigracao()) {
        if (versao >= passo.abaixoDe || versao < passo.aPartirDe) continue;
        if (passo.criarMemorias) co_await t.executar(kCriarMemorias);
        for (const auto& [tabela, coluna] : passo.colunas)
            co_await _addColuna(t, tabela, coluna.nome, coluna.definicao);
        if (passo.copiarWeb && temColuna(co_await t.consultar(lerColunas(kConversas)), QStringLiteral("web")))
            co_await t.executar(kWebLigadaVira);
    }
}

QCoro::Task<> Db::_garantirEsquema(Conexao conexao) {
    // The table of journals saved in parts (new in this version of the file's layout, so an
    // older file gets it at its first opening).
    co_await diario_em_partes::garantirTabela(conexao);
    co_await conexao.executar(kCriarIndiceEmAndamento);
    bool temConversas = false;
    for (const auto& [tabela, colunas] : mapaDeReparo()) {
        const db_desktop::Linhas info = co_await conexao.consultar(lerColunas(tabela));
        // A table that does not exist is not created here.
        if (info.empty()) continue;
        temConversas = temConversas || tabela == kConversas;
        for (const Coluna& c : colunas) {
            if (temColuna(info, c.nome)) continue;
            depuracao::escrever(QStringLiteral("[banco] coluna ") + tabela + QLatin1Char('.') + c.nome +
                                QStringLiteral(" faltava; adicionando"));
            co_await _addColuna(conexao, tabela, c.nome, c.definicao);
        }
    }
    // The conversations' indexes once their columns are all there (a file of a newer version may
    // lack some until the repair above).
    if (temConversas) {
        co_await conexao.executar(kCriarIndiceDaLista);
        co_await conexao.executar(kCriarIndiceSegundoPlano);
    }
}

QCoro::Task<> Db::_addColuna(Operacoes& conexao, QString tabela, QString coluna, QString definicao) {
    if (temColuna(co_await conexao.consultar(lerColunas(tabela)), coluna)) co_return;
    try {
        co_await conexao.executar(adicionarColuna(tabela, coluna, definicao));
    } catch (const ErroSqlite& e) {
        if (!e.mensagem().contains(QStringLiteral("duplicate column name: ") + coluna)) throw;
    }
}
