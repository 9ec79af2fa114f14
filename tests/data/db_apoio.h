#pragma once

// Shared pieces of the database tests: a fresh folder per test for the database file,
// direct SQL on files through the SQLite layer, and the local log's events.

#include "apoio/banco_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/depuracao.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/diagnostico/log_local.h"
#include "data/db.h"
#include "data/db_desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "apoio/impressao.h"

#include <ostream>

// Readable values in failure messages.
inline void PrintTo(const QVariant& v, std::ostream* saida) {
    if (!v.isValid())
        *saida << "NULL";
    else
        *saida << v.typeName() << '(' << v.toString().toStdString() << ')';
}

namespace banco_teste {

using db_desktop::Conexao;
using db_desktop::Linhas;
using db_desktop::Parametros;

// Runs SQL on a file through a connection of its own.
inline Linhas sql(const QString& arquivo, const QString& comando, Parametros parametros = {}) {
    Conexao c = apoio::aguardar(Conexao::abrir(arquivo, false));
    Linhas linhas;
    std::exception_ptr erro;
    try {
        linhas = apoio::aguardar(c.consultar(comando, std::move(parametros)));
    } catch (...) {
        erro = std::current_exception();
    }
    apoio::aguardar(c.fechar());
    if (erro) std::rethrow_exception(erro);
    return linhas;
}

inline void script(const QString& arquivo, const QString& comandos) {
    Conexao c = apoio::aguardar(Conexao::abrir(arquivo, false));
    apoio::aguardar(c.executar(comandos));
    apoio::aguardar(c.fechar());
}

inline QVariant valor(const QString& arquivo, const QString& comando, Parametros parametros = {}) {
    const Linhas l = sql(arquivo, comando, std::move(parametros));
    return l.isEmpty() || l.front().tamanho() == 0 ? QVariant() : l.front().colunas().first().second;
}

inline QStringList colunas(const QString& arquivo, const QString& tabela) {
    QStringList nomes;
    for (const Linha& l : sql(arquivo, QStringLiteral("PRAGMA table_info(") + tabela + QLatin1Char(')')))
        nomes << l.valor(u"name").toString();
    return nomes;
}

inline QString arquivoDoLog() {
    return QDir(LogLocal::_pasta()).filePath(QStringLiteral("lumora.jsonl"));
}

// Events of the local log, in order, once every queued line is written.
inline std::vector<Json> eventosDoLog() {
    servicos::log().esperarTudoParaTeste();
    std::vector<Json> eventos;
    QFile f(arquivoDoLog());
    if (!f.open(QIODevice::ReadOnly)) return eventos;
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (!linha.trimmed().isEmpty()) eventos.push_back(json::ler(linha));
    return eventos;
}

inline std::vector<Json> eventosDoLog(const char* nome) {
    std::vector<Json> so;
    for (Json& e : eventosDoLog())
        if (e["evento"] == nome) so.push_back(std::move(e));
    return so;
}

// Records for the tests: only what a case sets differs from a new record.
inline Conversation conversa(const QString& id, qint64 updatedAt = 1000, const QString& conta = {}) {
    return Conversation(id, QStringLiteral("Conversa ") + id, QStringLiteral("prov"),
                        QStringLiteral("modelo"), 1000, updatedAt, conta);
}

inline Message mensagem(const QString& id, const QString& conversationId, qint64 createdAt,
                        const QString& texto = QStringLiteral("oi"),
                        const QString& role = QStringLiteral("user")) {
    return Message(id, conversationId, role, {ContentPart::text(texto)}, createdAt, createdAt);
}

inline QStringList idsDe(const QList<Conversation>& conversas) {
    QStringList ids;
    for (const Conversation& c : conversas)
        ids << c.id;
    return ids;
}

inline QStringList idsDe(const QList<Message>& mensagens) {
    QStringList ids;
    for (const Message& m : mensagens)
        ids << m.id;
    return ids;
}

// While it lives, the caller of every job on a connection waits for the worker to end it
// first (db_desktop::definirTrabalhadorAFrenteParaTeste), also when a case stops early.
struct TrabalhadorAFrente {
    TrabalhadorAFrente() { db_desktop::definirTrabalhadorAFrenteParaTeste(true); }
    ~TrabalhadorAFrente() { db_desktop::definirTrabalhadorAFrenteParaTeste(false); }
    TrabalhadorAFrente(const TrabalhadorAFrente&) = delete;
    TrabalhadorAFrente& operator=(const TrabalhadorAFrente&) = delete;
};

// A fresh Db whose file lies in a temporary folder, with the debug lines captured.
class BancoTeste : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_pasta.isValid());
        servicos::log().esperarTudoParaTeste();
        QFile::remove(arquivoDoLog());
        depuracao::desviarParaTeste([this](const QString& l) { _linhas << l; });
        reiniciarDb();
    }

    void TearDown() override {
        apoio::reiniciarBanco();
        depuracao::desviarParaTeste({});
        relogio::RelogioManual::desinstalar();
    }

    void reiniciarDb(int esperaDeOcupadoMs = 5000) {
        apoio::reiniciarBanco({pasta(), esperaDeOcupadoMs});
    }

    Db& db() { return servicos::db(); }

    // Stores a conversation and its messages through the Db.
    void gravar(const Conversation& c, const QList<Message>& mensagens = {}) {
        apoio::aguardar(db().upsertConversation(c));
        for (const Message& m : mensagens)
            apoio::aguardar(db().upsertMessage(m));
    }
    QVariant noBanco(const QString& comando, Parametros parametros = {}) {
        return apoio::aguardar(abrir().valor(comando, std::move(parametros)));
    }
    QString pasta() const { return _pasta.path(); }
    QString arquivo() const { return QDir(pasta()).filePath(QStringLiteral("parlatro_zu.db")); }
    QString pastaDeBackups() const { return QDir(pasta()).filePath(QStringLiteral("db-backups")); }

    // Opens the database and waits for it.
    Conexao abrir() { return apoio::aguardar(db().db()); }
    void fechar() { apoio::aguardar(db().fechar()); }

    QStringList linhasDeDepuracao(const QString& comeco) const {
        QStringList so;
        for (const QString& l : _linhas)
            if (l.startsWith(comeco)) so << l;
        return so;
    }

    QTemporaryDir _pasta;
    QStringList _linhas;
};

} // namespace banco_teste
