/*
 * Exercises the channel by which one process asks another to write to its SQLite database: one
 * JSON line with token, operation and data goes out over a loopback socket, one JSON line comes
 * back and the writer closes. The first fixture runs a real server over the test's own database,
 * drives it with raw bytes or the client, then checks the tables with SQL. The second puts a plain
 * TCP listener in the writer's place to choose what the client receives. The last test starts this
 * binary again as a reader process and serves its writes.
 */
#include "core/app_state/servicos.h"
#include "data/db_ipc.h"

#include "apoio/banco_de_teste.h"
#include "core/base/erros.h"
#include "data/db.h"
#include "db_apoio.h"

#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <gmock/gmock.h>

#include <cstdio>
#include <unistd.h>

using namespace banco_teste;
using namespace Qt::StringLiterals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// One request's bytes sent as they are; everything the writer answers before it closes.
QByteArray trocaCrua(quint16 porta, const QByteArray& bytes) {
    // Goes around the client class so that a test decides the exact bytes, malformed ones
    // included. A new connection is opened per call because the writer closes after one reply.
    // Waits turn the event loop instead of blocking, as the writer that has to answer lives in
    // this same process.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, porta);
    // A writer that refuses at once may have answered and closed before the connected state is
    // seen here: what it sent is still read below.
    EXPECT_TRUE(apoio::girarAte([&] {
        return s.state() == QAbstractSocket::ConnectedState || s.state() == QAbstractSocket::UnconnectedState;
    }));
    s.write(bytes);
    QByteArray resposta;
    // The reply can arrive in pieces, so it is gathered until the peer closes. Its end is the
    // close and not the newline, so surplus bytes after the reply line would make a comparison
    // fail.
    EXPECT_TRUE(apoio::girarAte([&] {
        resposta += s.readAll();
        return s.state() == QAbstractSocket::UnconnectedState;
    })) << "the writer closes after its reply";
    return resposta + s.readAll();
}

// The final newline is what ends a request for the writer; a test that needs an unfinished line
// chops that one byte off. Keys are written in the order given here.
QByteArray pedido(const QString& token, const char* acao, const Json& dados) {
    return json::bytes(Json{{"token", json::js(token)}, {"acao", acao}, {"dados", dados}}) + '\n';
}

// An empty conta makes a memory without an owner, the kind that adotar_sem_dono hands to an
// account.
Memoria memoria(const QString& id, const QString& conta = {}) {
    Memoria m(id);
    m.texto = u"gosta de café"_s;
    m.conta = conta;
    m.createdAt = m.updatedAt = 1;
    return m;
}

// The image is the only part of the message, so index 0 addresses it. Two messages given the same
// path share one file, which decides whether a deletion may report that file as unused.
Message comImagem(const QString& id, const QString& conversa, qint64 criada, const QString& caminho) {
    return Message(id, conversa, u"user"_s, {ContentPart::image(u"image/png"_s, caminho)}, criada, criada);
}

// Turns the outcome of a call into text that also tells the exception type: no prefix for
// ErroDeEstado, "canal: " for a channel failure, "outro: " for the rest. The general handler has
// to come last or it would take the specific types too. A call that throws nothing gives "sem
// erro", so success can be compared the same way.
QString erroDe(const std::function<void()>& chamada) {
    try {
        chamada();
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const ErroDoCanalDoBanco& e) {
        return u"canal: "_s + e.mensagem();
    } catch (const std::exception& e) {
        return u"outro: "_s + QString::fromUtf8(e.what());
    }
    return u"sem erro"_s;
}

} // namespace

// The server runs operations on the same database that gravar fills and noBanco queries, so a test
// can prepare rows, send a request and look at the stored result directly.
class DbIpc : public BancoTeste {
protected:
    // The base prepares the database first because the server's executor works on it; TearDown
    // goes the other way and drops the server while that database is still set up.
    void SetUp() override {
        BancoTeste::SetUp();
        _servidor = ServidorBancoIpc::iniciar(ServidorBancoIpc::executorDoBanco(apoio::bancoDoProcesso()));
    }
    void TearDown() override {
        _servidor.reset();
        BancoTeste::TearDown();
    }
    quint16 porta() const { return _servidor->endpoint().porta; }
    const QString& token() const { return _servidor->endpoint().token; }
    // Uses a fresh client for one call. The client is a local that outlives the wait, so the task
    // never runs on after its client is gone. A refusal or channel failure leaves here as an
    // exception.
    Json executar(const char* acao, Json dados = Json::object()) {
        ClienteBancoIpc cliente(_servidor->endpoint());
        return apoio::aguardar(cliente.executar(QString::fromUtf8(acao), std::move(dados)));
    }
    // Meant for queries that give one number. QVariant turns NULL or unreadable text into 0, so an
    // expected 0 says most when the query is a COUNT.
    qint64 contar(const QString& sql) { return noBanco(sql).toLongLong(); }

    std::unique_ptr<ServidorBancoIpc> _servidor;
};

TEST_F(DbIpc, EndpointIsALoopbackPortAndA64DigitLowerCaseHexToken) {
    EXPECT_GT(porta(), 0);
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{64}$"_s).match(token()).hasMatch()) << token().toStdString();
    // Runs beside the fixture's server on the same database, so both endpoints are in use at the
    // same moment and can be compared.
    const auto outro = ServidorBancoIpc::iniciar(ServidorBancoIpc::executorDoBanco(apoio::bancoDoProcesso()));
    EXPECT_NE(outro->endpoint().token, token()) << "each start makes a new token";
    EXPECT_NE(outro->endpoint().porta, porta());
}

TEST_F(DbIpc, RightTokenRunsTheOperationAndAWrongOneRunsNothing) {
    // m1 is for the accepted request and m2 for the refused ones: m2 still being there at the end
    // shows that no wrong token got its deletion through.
    gravar(conversa("c"), {mensagem("m1", "c", 10), mensagem("m2", "c", 20)});

    EXPECT_EQ(trocaCrua(porta(), pedido(token(), "delete_message", {{"id", "m1"}})),
              QByteArray(R"({"ok":true,"resultado":null})"
                         "\n"));
    EXPECT_EQ(contar(u"SELECT COUNT(*) FROM messages WHERE id = 'm1'"_s), 0);

    QString quaseIgual = token();
    // Changes just the last of the 64 digits, and to another valid hex digit: '0' becomes '1' and
    // anything else becomes '0', so the result is certain to differ. A comparison that ignored the
    // tail would accept it.
    quaseIgual[63] = quaseIgual[63] == u'0' ? u'1' : u'0';
    // One fixed refusal for every kind of wrong token, so the reply does not tell the sender
    // whether the token was absent, short, long or nearly right.
    const QByteArray recusa = QByteArray(R"({"ok":false,"erro":"nao autorizado"})"
                                         "\n");
    const QByteArray semToken =
        json::bytes(Json{{"acao", "delete_message"}, {"dados", {{"id", "m2"}}}}) + '\n';
    // A token of the wrong JSON type counts as unauthorised, not as a malformed request, and must
    // not be converted to text on the way.
    const QByteArray tokenNumerico =
        json::bytes(Json{{"token", 12}, {"acao", "delete_message"}, {"dados", {{"id", "m2"}}}}) + '\n';
    // The 63-digit token is a prefix of the right one and the 65-digit token has the right one as
    // its prefix, so a comparison over the shorter length would let both in. The upper-case form
    // shows that hex digits are compared as text.
    for (const QByteArray& errado :
         {pedido(quaseIgual, "delete_message", {{"id", "m2"}}),
          pedido(token().left(63), "delete_message", {{"id", "m2"}}),
          pedido(token() + u'0', "delete_message", {{"id", "m2"}}),
          pedido(token().toUpper(), "delete_message", {{"id", "m2"}}), semToken, tokenNumerico})
        EXPECT_EQ(trocaCrua(porta(), errado), recusa) << errado.constData();
    EXPECT_EQ(contar(u"SELECT COUNT(*) FROM messages WHERE id = 'm2'"_s), 1);
}

TEST_F(DbIpc, MissingOrNullDadosIsAnEmptyObject) {
    // The first pass leaves the key out and the second sends null. The rows are written again in
    // each pass because the operation empties both tables.
    for (const char* dados : {"", R"(,"dados":null)"}) {
        gravar(conversa("a"), {mensagem("m", "a", 1)});
        gravar(conversa("b"));
        // Built by hand because pedido puts a dados key in its output whatever the value. The
        // operation needs no data, so an empty object is enough for it to succeed.
        const QByteArray linha =
            "{\"token\":\"" + token().toUtf8() + "\",\"acao\":\"delete_all_conversations\"" + dados + "}\n";
        EXPECT_EQ(trocaCrua(porta(), linha), QByteArray(R"({"ok":true,"resultado":null})"
                                                        "\n"));
        EXPECT_EQ(contar(u"SELECT COUNT(*) FROM conversations"_s), 0) << dados;
        EXPECT_EQ(contar(u"SELECT COUNT(*) FROM messages"_s), 0) << dados;
    }
}

TEST_F(DbIpc, MalformedRequestsGetAnErrorReplyAndChangeNothing) {
    gravar(conversa("c"), {mensagem("m", "c", 1)});
    const QByteArray tok = token().toUtf8();
    // erroComeca is only the start of the expected error, since a FormatException goes on with
    // details of the parse that the test does not pin down.
    struct Caso {
        const char* nome;
        QByteArray bytes;
        const char* erroComeca;
    };
    // The lines that do not parse carry no token and still answer FormatException, so parsing
    // comes before the token check. In the two-line case the empty first line is the request, and
    // the valid deletion after it must be left unread. The text "0" for created_at must not be
    // converted: delete_from with 0 would remove message m, created at 1.
    const Caso casos[] = {
        {"not JSON", "olá\n", "FormatException"},
        {"a JSON array", "[1,2]\n", "FormatException"},
        {"an empty line", "\n", "FormatException"},
        {"only the first line counts", "\n" + pedido(token(), "delete_message", {{"id", "m"}}),
         "FormatException"},
        {"dados that is not an object",
         "{\"token\":\"" + tok + "\",\"acao\":\"delete_message\",\"dados\":[\"m\"]}\n", "FormatException"},
        {"an unknown operation", pedido(token(), "drop_table", Json::object()),
         "Operacao SQLite IPC desconhecida: drop_table"},
        {"a missing operation name", "{\"token\":\"" + tok + "\"}\n", "Operacao SQLite IPC desconhecida: "},
        {"a number that is text",
         pedido(token(), "delete_from", {{"conversation_id", "c"}, {"created_at", "0"}}),
         "\"created_at\" precisa ser um número"},
        {"a missing number", pedido(token(), "marcar_compactadas", {{"conversation_id", "c"}}),
         "\"ate\" precisa ser um número"},
        {"a row that is not an object", pedido(token(), "upsert_message", {{"row", "m"}}), "FormatException"},
    };
    for (const Caso& c : casos) {
        const Json resposta = json::ler(trocaCrua(porta(), c.bytes));
        EXPECT_EQ(resposta["ok"], false) << c.nome;
        // A refusal has no resultado key at all, which is different from a success whose resultado
        // is null.
        EXPECT_FALSE(resposta.contains("resultado")) << c.nome;
        EXPECT_TRUE(json::qs(resposta["erro"]).startsWith(QString::fromUtf8(c.erroComeca)))
            << c.nome << ": " << resposta.dump();
    }
    // Several of the requests name m or its conversation with a valid token, so the row surviving
    // shows that a bad argument stops the operation before it touches the table.
    EXPECT_EQ(contar(u"SELECT COUNT(*) FROM messages"_s), 1);
    // Compares one whole refusal, fixing the key order and the absence of further keys that the
    // prefix checks above leave open.
    EXPECT_EQ(json::ler(trocaCrua(porta(), pedido(token(), "drop_table", Json::object()))).dump(),
              R"({"ok":false,"erro":"Operacao SQLite IPC desconhecida: drop_table"})");
}

TEST_F(DbIpc, LineEndsAtCarriageReturnOrLineFeedAndBadUtf8IsReplaced) {
    // The third id is the single character U+FFFD, given as its three UTF-8 bytes.
    gravar(conversa("c"), {mensagem("a", "c", 1), mensagem("b", "c", 2), mensagem("\xEF\xBF\xBD", "c", 3)});
    QByteArray soCr = pedido(token(), "delete_message", {{"id", "a"}});
    // With the newline replaced, the carriage return alone has to end the line; the text sent
    // after it has no line end and must be ignored.
    soCr.back() = '\r';
    EXPECT_EQ(json::ler(trocaCrua(porta(), soCr + "lixo depois"))["ok"], true);
    QByteArray crlf = pedido(token(), "delete_message", {{"id", "b"}});
    // Inserting at size minus one puts the carriage return before the newline, giving the usual CR
    // LF ending. The CR ends the line and must not become part of the JSON.
    crlf.insert(crlf.size() - 1, '\r');
    EXPECT_EQ(json::ler(trocaCrua(porta(), crlf))["ok"], true);
    // A lone 0xFF byte is read as U+FFFD, which is this message's id.
    const QByteArray invalido =
        "{\"token\":\"" + token().toUtf8() + "\",\"acao\":\"delete_message\",\"dados\":{\"id\":\"\xFF\"}}\n";
    EXPECT_EQ(json::ler(trocaCrua(porta(), invalido))["ok"], true);
    // Zero rows left shows that all three deletions hit their message, which the ok replies alone
    // do not spell out.
    EXPECT_EQ(contar(u"SELECT COUNT(*) FROM messages"_s), 0);
}

TEST_F(DbIpc, AConnectionThatSendsNothingIsAnsweredAfterTwentySeconds) {
    // The manual clock has to be in place before the connection is made, so that the writer's wait
    // is registered on it and twenty seconds can pass without real waiting.
    relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();
    const int antes = relogio.pendentes();
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, porta());
    // One more pending wait than before is the sign that the writer accepted the connection.
    // Advancing the clock earlier would move time before the deadline was set, and the reply would
    // not come.
    ASSERT_TRUE(apoio::girarAte([&] { return relogio.pendentes() > antes; })) << "the writer starts its wait";
    // Stops one millisecond short of the deadline; the loop is then turned once so that a reply
    // sent too early would have a chance to show up.
    relogio.avancar(db_ipc::kPrazoDoPedidoMs - 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.bytesAvailable(), 0);
    relogio.avancar(1);
    QByteArray resposta;
    ASSERT_TRUE(apoio::girarAte([&] {
        resposta += s.readAll();
        return s.state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_EQ(resposta, QByteArray(R"({"ok":false,"erro":"Tempo esgotado esperando o pedido"})"
                                   "\n"));
}

// A request line is held to a cap, and so is the number of connections still waiting for
// theirs: beyond either the writer answers the refusal at once, decodes nothing and runs
// nothing. No deadline passes here (the clock stands still): only the caps can answer.
TEST_F(DbIpc, OversizedLinesAndTooManyWaitingConnectionsAreRefusedAtOnce) {
    relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();
    gravar(conversa("c"), {mensagem("m1", "c", 1), mensagem("m2", "c", 2), mensagem("m3", "c", 3)});
    // Counts the calls that reach the database executor, so a refused request can be shown not to
    // have run at all, even where its effect on the tables would look the same.
    int execucoes = 0;
    const ExecutorBancoIpc banco = ServidorBancoIpc::executorDoBanco(apoio::bancoDoProcesso());
    const ExecutorBancoIpc contando = [&execucoes, banco](QString acao, Json dados) {
        ++execucoes;
        return banco(std::move(acao), std::move(dados));
    };
    // A second server with small limits: 4096 for the request line and 2 for connections still
    // waiting to send theirs. The fixture's own server keeps its limits and is not contacted here.
    const auto servidor = ServidorBancoIpc::iniciar(contando, LimitesBancoIpc{4096, 2});
    const quint16 p = servidor->endpoint().porta;
    const QString tok = servidor->endpoint().token;
    // The reading half of trocaCrua, for sockets that the test opens and keeps itself.
    const auto resposta = [](QTcpSocket& s) -> QByteArray {
        QByteArray r;
        EXPECT_TRUE(apoio::girarAte([&] {
            r += s.readAll();
            return s.state() == QAbstractSocket::UnconnectedState;
        }));
        return r + s.readAll();
    };

    // Within the cap a request runs; past it, with its end never sent, the refusal comes while
    // the peer is still sending.
    EXPECT_EQ(json::ler(trocaCrua(p, pedido(tok, "delete_message", {{"id", "m1"}})))["ok"], true);
    QTcpSocket grande;
    grande.connectToHost(QHostAddress::LocalHost, p);
    ASSERT_TRUE(apoio::girarAte([&] { return grande.state() == QAbstractSocket::ConnectedState; }));
    // The 8000 letters of padding take the line past 4096, and dropping the newline leaves it
    // unfinished. Since the clock does not move either, the refusal can only come from the size
    // cap.
    QByteArray semFim = pedido(tok, "delete_message", {{"id", "m2"}, {"x", std::string(8000, 'a')}});
    semFim.chop(1);
    grande.write(semFim);
    EXPECT_EQ(resposta(grande), QByteArray(R"({"ok":false,"erro":"pedido grande demais"})"
                                           "\n"));

    // Two connections waiting for their line take every place; a third is refused at once.
    const int antes = relogio.pendentes();
    QTcpSocket a, b;
    for (QTcpSocket* s : {&a, &b})
        s->connectToHost(QHostAddress::LocalHost, p);
    // Equality, not just an increase, makes sure that both connections hold a place and that none
    // of the earlier ones is still counted.
    ASSERT_TRUE(apoio::girarAte([&] { return relogio.pendentes() == antes + 2; }))
        << "the writer waits for both lines";
    // The token and the line are right, so the refusal depends on the number of waiting
    // connections alone. The writer may answer before this request is even written, the case
    // trocaCrua allows for while connecting.
    EXPECT_EQ(trocaCrua(p, pedido(tok, "delete_message", {{"id", "m2"}})),
              QByteArray(R"({"ok":false,"erro":"conexoes demais esperando"})"
                         "\n"));
    // A line that arrives frees its place.
    a.write(pedido(tok, "delete_message", {{"id", "m2"}}));
    // Once a is served only b still waits, so the next request finds one of the two places open.
    EXPECT_EQ(json::ler(resposta(a))["ok"], true);
    EXPECT_EQ(json::ler(trocaCrua(p, pedido(tok, "delete_message", {{"id", "m3"}})))["ok"], true);

    // The three runs are m1 at the start, m2 through a, and m3. The oversized line and the third
    // connection also named m2, and neither reached the executor.
    EXPECT_EQ(execucoes, 3) << "the refused requests ran nothing";
    EXPECT_EQ(contar(u"SELECT COUNT(*) FROM messages"_s), 0);
    // A waiting peer that goes away frees its place too.
    b.abort();
    EXPECT_TRUE(apoio::girarAte([&] { return relogio.pendentes() == antes; }))
        << "the writer lets the dropped connection go";
}

TEST_F(DbIpc, ClosedServerStopsAcceptingButAConnectionInProgressFinishes) {
    gravar(conversa("c"), {mensagem("m", "c", 1)});
    relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();
    const int antes = relogio.pendentes();
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, porta());
    // Makes sure the server itself has accepted the connection before it closes; one still queued
    // in the system would test something else.
    ASSERT_TRUE(apoio::girarAte([&] { return relogio.pendentes() > antes; }))
        << "the writer took the connection";
    // The endpoint is copied while the server is open, because the request below needs the token
    // and the new client needs the port after the close.
    const EndpointBancoIpc endpoint = _servidor->endpoint();
    _servidor->fechar();
    s.write(pedido(endpoint.token, "delete_message", {{"id", "m"}}));
    QByteArray resposta;
    ASSERT_TRUE(apoio::girarAte([&] {
        resposta += s.readAll();
        return s.state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_EQ(json::ler(resposta)["ok"], true);
    EXPECT_EQ(contar(u"SELECT COUNT(*) FROM messages"_s), 0);

    // A new connection to the old port has to fail as a channel error. Only the start is compared
    // because the socket's own reason follows it.
    const QString erro = erroDe([&] {
        ClienteBancoIpc cliente(endpoint);
        apoio::aguardar(cliente.executar(u"delete_all_conversations"_s));
    });
    EXPECT_TRUE(erro.startsWith(u"canal: Sem conexão com o escritor principal: "_s)) << erro.toStdString();
}

// Every operation over the channel, with "dados" as the wire format has them.
TEST_F(DbIpc, EveryOperationRoundTripsThroughTheChannel) {
    // Fixes the current time at 50000, the value that a touch without a time must store.
    relogio::RelogioManual::instalar(50'000);
    const Json conversaC = conversa("c").toRow().toJson();
    EXPECT_EQ(executar("upsert_conversation", {{"row", conversaC}}), Json());
    EXPECT_EQ(noBanco(u"SELECT title FROM conversations WHERE id = 'c'"_s), u"Conversa c"_s);

    EXPECT_EQ(executar("upsert_message", {{"row", mensagem("m1", "c", 10).toRow().toJson()}}), Json());
    EXPECT_EQ(executar("upsert_message", {{"row", mensagem("m2", "c", 20).toRow().toJson()}}), Json());
    EXPECT_EQ(contar(u"SELECT COUNT(*) FROM messages"_s), 2);

    // A fractional time is cut and not rounded, so 777.9 is stored as 777. A null time means the
    // writer's current clock, here 50000.
    executar("touch_conversation", {{"id", "c"}, {"at", 777.9}});
    EXPECT_EQ(contar(u"SELECT updated_at FROM conversations WHERE id = 'c'"_s), 777);
    executar("touch_conversation", {{"id", "c"}, {"at", nullptr}});
    EXPECT_EQ(contar(u"SELECT updated_at FROM conversations WHERE id = 'c'"_s), 50'000);

    // The limit is inclusive: with ate at 10, m1 created at 10 is marked and m2 created at 20 is
    // not.
    executar("marcar_compactadas", {{"conversation_id", "c"}, {"ate", 10}});
    EXPECT_EQ(contar(u"SELECT compacted FROM messages WHERE id = 'm1'"_s), 1);
    EXPECT_EQ(contar(u"SELECT compacted FROM messages WHERE id = 'm2'"_s), 0);

    // This limit is inclusive too: m2, created at exactly 20, is removed and m1 at 10 stays.
    executar("delete_from", {{"conversation_id", "c"}, {"created_at", 20}});
    EXPECT_EQ(contar(u"SELECT COUNT(*) FROM messages"_s), 1);
    executar("delete_message", {{"id", "m1"}});
    EXPECT_EQ(contar(u"SELECT COUNT(*) FROM messages"_s), 0);

    // Items that are not objects are skipped.
    executar("replace_messages", {{"conversation_id", "c"},
                                  {"messages", Json::array({mensagem("r1", "c", 1).toRow().toJson(), 5, "x",
                                                            mensagem("r2", "c", 2).toRow().toJson()})}});
    EXPECT_THAT(idsDe(apoio::aguardar(db().listMessages(u"c"_s))), ElementsAre(u"r1"_s, u"r2"_s));
    executar("replace_messages", {{"conversation_id", "c"}});
    EXPECT_EQ(contar(u"SELECT COUNT(*) FROM messages"_s), 0) << "a missing list is empty";

    executar("replace_conversation_snapshot", {{"row", conversa("d").toRow().toJson()},
                                               {"messages", {mensagem("d1", "d", 5).toRow().toJson()}}});
    EXPECT_THAT(idsDe(apoio::aguardar(db().listMessages(u"d"_s))), ElementsAre(u"d1"_s));

    Message resumo(u"s1"_s, u"d"_s, u"summary"_s, {ContentPart::text(u"resumo"_s)}, 6, 6);
    // The summary row and the mark on d1 travel in one request, so the writer can store both or
    // neither. The empty conta matches conversation d, which has no owner.
    executar("salvar_compactacao", {{"row", resumo.toRow().toJson()}, {"conta", ""}, {"ids", {"d1"}}});
    EXPECT_EQ(contar(u"SELECT compacted FROM messages WHERE id = 'd1'"_s), 1);
    EXPECT_EQ(contar(u"SELECT COUNT(*) FROM messages WHERE role = 'summary'"_s), 1);

    // The writer's own message comes back behind the operation name. erroDe adds no prefix, so a
    // refusal surfaces as ErroDeEstado and not as a channel failure.
    const QString junta = erroDe([&] {
        executar("juntar_conversas", {{"row", conversaC}, {"sai", "c"}, {"messages", Json::array()}});
    });
    EXPECT_EQ(junta,
              u"Escritor principal recusou juntar_conversas: Uma conversa não se junta com ela mesma"_s);
    // The conversation named in sai disappears, and c ends up with exactly the messages sent: j1,
    // without d1 or the summary s1.
    executar("juntar_conversas",
             {{"row", conversaC}, {"sai", "d"}, {"messages", {mensagem("j1", "c", 9).toRow().toJson()}}});
    EXPECT_EQ(contar(u"SELECT COUNT(*) FROM conversations WHERE id = 'd'"_s), 0);
    EXPECT_THAT(idsDe(apoio::aguardar(db().listMessages(u"c"_s))), ElementsAre(u"j1"_s));

    executar("upsert_memoria", {{"row", memoria(u"mem"_s).toRow().toJson()}});
    EXPECT_EQ(contar(u"SELECT COUNT(*) FROM memories WHERE conta = ''"_s), 1);
    // An empty account adopts nothing and answers 0. With a real account the answer is 1, and the
    // transfer after it also finds one memory under "dono", so the ownerless memory changed hands
    // along with the conversation.
    EXPECT_EQ(executar("adotar_sem_dono", {{"conta", ""}}), Json(0));
    EXPECT_EQ(contar(u"SELECT COUNT(*) FROM conversations WHERE conta = ''"_s), 1) << "nothing adopted";
    EXPECT_EQ(executar("adotar_sem_dono", {{"conta", "dono"}}), Json(1));
    EXPECT_EQ(executar("transferir_memorias", {{"de", "dono"}, {"para", "outro"}}), Json(1));
    EXPECT_EQ(contar(u"SELECT COUNT(*) FROM memories WHERE conta = 'outro'"_s), 1);
    executar("delete_memoria", {{"id", "mem"}});
    EXPECT_EQ(contar(u"SELECT COUNT(*) FROM memories"_s), 0);
    // Two memories with different owners, to show that limpar_memorias clears every account and
    // not just one.
    executar("upsert_memoria", {{"row", memoria(u"a"_s, u"x"_s).toRow().toJson()}});
    executar("upsert_memoria", {{"row", memoria(u"b"_s, u"y"_s).toRow().toJson()}});
    executar("limpar_memorias");
    EXPECT_EQ(contar(u"SELECT COUNT(*) FROM memories"_s), 0);

    // Library items: a missing remote index is −1 and a missing path empty.
    gravar(conversa("c"),
           {comImagem(u"i1"_s, u"c"_s, 30, u"/f/a.png"_s), comImagem(u"i2"_s, u"c"_s, 31, u"/f/a.png"_s)});
    // i2 still uses the same path, so the list of files free to delete is empty. The item that is
    // not an object is skipped without failing the rest.
    EXPECT_EQ(executar("excluir_midias", {{"itens", {{{"mensagem_id", "i1"}, {"indice", 0}}, "não é item"}}}),
              Json::array());
    // The image is replaced in place by a marker instead of being taken out of the content list.
    EXPECT_EQ(noBanco(u"SELECT content_json FROM messages WHERE id = 'i1'"_s),
              uR"([{"type":"media_deleted","storage":"local"}])"_s);
    EXPECT_EQ(executar("atualizar_storage_biblioteca", {{"mensagem_id", "i2"},
                                                        {"indice", 0},
                                                        {"storage", "cloud"},
                                                        {"cloud_id", "nv"},
                                                        {"remote_index", 2}}),
              Json());
    EXPECT_EQ(
        noBanco(u"SELECT content_json FROM messages WHERE id = 'i2'"_s),
        uR"([{"type":"image","path":"/f/a.png","mime":"image/png","remote_index":2,"cloud_id":"nv","storage":"cloud"}])"_s);
    // The remote index 7 differs from the stored 2 and the path is empty, yet the item is found.
    // The path in the answer therefore comes from the stored content, and it is reported now
    // because no other message uses the file.
    EXPECT_EQ(executar("excluir_midias",
                       {{"itens",
                         {{{"mensagem_id", "i2"}, {"indice", 0}, {"indice_remoto", 7}, {"caminho", ""}}}}}),
              Json::array({"/f/a.png"}));

    executar("delete_conversation", {{"id", "c"}});
    EXPECT_EQ(contar(u"SELECT COUNT(*) FROM conversations"_s), 0);
    // Gives the last operation a row to delete, as deleting c left the table empty.
    gravar(conversa("e"));
    executar("delete_all_conversations");
    EXPECT_EQ(contar(u"SELECT COUNT(*) FROM conversations"_s), 0);
}

TEST_F(DbIpc, AReaderProcessCannotServeWrites) {
    abrir();
    // Replaces the database object with a fresh, unused one on the same folder, since the remote
    // writer can only be set before the first use.
    apoio::reiniciarBanco({pasta()});
    db_ipc::usarEscritorRemoto(servicos::db(), _servidor->endpoint());
    // A reader forwards its writes, so it must refuse to carry out those of others; otherwise
    // requests could be passed along from one reader to the next.
    EXPECT_EQ(
        erroDe([&] { apoio::aguardar(db().executarIpc(u"delete_all_conversations"_s, Json::object())); }),
        u"Uma janela leitora nao pode virar escritora IPC."_s);
    EXPECT_EQ(erroDe([&] { db_ipc::usarEscritorRemoto(servicos::db(), _servidor->endpoint()); }), u"sem erro"_s)
        << "still before the first use";
    // Opens the database, after which its role is settled: the same call that was accepted a
    // moment ago is now an error.
    abrir();
    EXPECT_EQ(erroDe([&] { db_ipc::usarEscritorRemoto(servicos::db(), _servidor->endpoint()); }),
              u"O escritor IPC precisa ser definido antes do banco."_s);
}

// ---------------------------------------------------------------------------------------
// The client against writers that misbehave

class ClienteBancoIpcTeste : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port, which serverPort then gives to the client.
    void SetUp() override { ASSERT_TRUE(_falso.listen(QHostAddress::LocalHost, 0)); }
    void TearDown() override { relogio::RelogioManual::desinstalar(); }

    // Starts a call and waits until the fake writer has its request line.
    QCoro::Task<Json> chamarEsperandoPedido() {
        // The client is a member because the returned task is still running on it when this
        // function ends. The token can be any text, as the fake writer does not check it.
        _cliente = std::make_unique<ClienteBancoIpc>(EndpointBancoIpc{_falso.serverPort(), u"t0k"_s});
        // A QCoro task starts when it is called, not when it is awaited, so the request goes out
        // while the loop below turns.
        QCoro::Task<Json> tarefa = _cliente->executar(u"delete_message"_s, Json{{"id", "m"}});
        EXPECT_TRUE(apoio::girarAte([&] {
            if (!_conexao && _falso.hasPendingConnections()) _conexao = _falso.nextPendingConnection();
            if (_conexao) _pedido += _conexao->readAll();
            return _pedido.endsWith('\n');
        }));
        return tarefa;
    }
    QString falhaDe(QCoro::Task<Json> tarefa) {
        return erroDe([&] { apoio::aguardar(std::move(tarefa)); });
    }

    QTcpServer _falso;
    // Owned by the listener, as Qt makes accepted sockets its children; the fixture must not
    // delete it.
    QTcpSocket* _conexao = nullptr;
    QByteArray _pedido;
    std::unique_ptr<ClienteBancoIpc> _cliente;
};

TEST_F(ClienteBancoIpcTeste, SendsOneRequestLineAndReadsTheResultOfTheFirstReplyLine) {
    QCoro::Task<Json> tarefa = chamarEsperandoPedido();
    EXPECT_EQ(_pedido, QByteArray(R"({"token":"t0k","acao":"delete_message","dados":{"id":"m"}})"
                                  "\n"));
    // The second line contradicts the first, so the call can only succeed if reading stops at the
    // first line end.
    _conexao->write(R"({"ok":true,"resultado":[1,"dois"]})"
                    "\r\n{\"ok\":false}\n");
    EXPECT_EQ(apoio::aguardar(std::move(tarefa)), lerJson(R"([1,"dois"])"));
}

TEST_F(ClienteBancoIpcTeste, RefusalsAndBrokenRepliesFailTheCallAndCloseTheConnection) {
    struct Caso {
        const char* nome;
        QByteArray resposta;
        bool fecharSemResponder;
        const char* erro;
    };
    // In the second case the number 1 is not taken for true, and with no erro in the reply nothing
    // follows the colon. A refusal, a broken reply and a silent close each have their own kind of
    // error.
    const Caso casos[] = {
        {"refused",
         R"({"ok":false,"erro":"nao autorizado"})"
         "\n",
         false, "Escritor principal recusou delete_message: nao autorizado"},
        {"ok must be exactly true",
         R"({"ok":1,"resultado":null})"
         "\n",
         false, "Escritor principal recusou delete_message: "},
        {"a reply that is not JSON", "talvez\n", false, "outro: FormatException"},
        {"a reply that is not an object", "[true]\n", false,
         "canal: Resposta do escritor principal não é um objeto JSON"},
        {"closed without a reply", "", true, "canal: O escritor principal fechou a conexão sem responder"},
    };
    for (const Caso& c : casos) {
        _conexao = nullptr;
        // Without this the newline left from the previous case would end the wait at once, before
        // the new request had arrived.
        _pedido.clear();
        QCoro::Task<Json> tarefa = chamarEsperandoPedido();
        // Becomes null if the socket is destroyed during the call, so the check at the end cannot
        // touch a dead object.
        QPointer<QTcpSocket> conexao = _conexao;
        if (c.fecharSemResponder)
            conexao->disconnectFromHost();
        else
            conexao->write(c.resposta);
        EXPECT_TRUE(falhaDe(std::move(tarefa)).startsWith(QString::fromUtf8(c.erro))) << c.nome;
        // Failing the call is not enough: a client that kept the connection open would hold this
        // wait until it timed out.
        EXPECT_TRUE(apoio::girarAte([&] {
            return !conexao || conexao->state() == QAbstractSocket::UnconnectedState;
        })) << c.nome
            << ": the client closes its connection";
    }
}

// The reply is read under the same cap: a longer one fails the call without waiting for its end.
TEST_F(ClienteBancoIpcTeste, AReplyPastTheCapFailsTheCall) {
    // With the clock standing still the reply deadline cannot pass, so only the size cap can end
    // the call.
    relogio::RelogioManual::instalar();
    // Made here and not through chamarEsperandoPedido, which builds a client without choosing
    // limits.
    _cliente = std::make_unique<ClienteBancoIpc>(EndpointBancoIpc{_falso.serverPort(), u"t0k"_s},
                                                 LimitesBancoIpc{256, 8});
    QCoro::Task<Json> tarefa = _cliente->executar(u"delete_message"_s, Json{{"id", "m"}});
    ASSERT_TRUE(apoio::girarAte([&] {
        if (!_conexao && _falso.hasPendingConnections()) _conexao = _falso.nextPendingConnection();
        if (_conexao) _pedido += _conexao->readAll();
        return _pedido.endsWith('\n');
    }));
    // The thousand letters exceed the cap of 256, and neither the string nor the line is ever
    // finished.
    _conexao->write(R"({"ok":true,"resultado":")" + QByteArray(1000, 'x'));
    EXPECT_EQ(falhaDe(std::move(tarefa)), u"canal: Resposta do escritor principal grande demais"_s);
}

TEST_F(ClienteBancoIpcTeste, NoReplyWithinThirtySecondsFailsTheCall) {
    // Installed before the call starts, so that the client's deadline is set on this clock.
    relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();
    QCoro::Task<Json> tarefa = chamarEsperandoPedido();
    relogio.avancar(db_ipc::kPrazoDaRespostaMs);
    EXPECT_EQ(falhaDe(std::move(tarefa)), u"canal: Tempo esgotado esperando o escritor principal"_s);
}

// ---------------------------------------------------------------------------------------
// A real reader process: this test program started again as a child window would be, with
// the port on its command line and the token through its standard input.

namespace {

// Set only for the child run; its value is the folder of the database that both processes share.
const char* const kVarDoLeitor = "LUMORA_TESTE_LEITOR_DB";

EndpointBancoIpc endpointDoLeitor() {
    EndpointBancoIpc e;
    for (const QString& a : QCoreApplication::arguments())
        if (a.startsWith(u"--lumora-db-port="_s)) e.porta = quint16(a.mid(17).toUInt());
    QFile entrada;
    // Reads until end of file, so it returns only after the parent has closed its side of the
    // pipe.
    if (entrada.open(stdin, QIODevice::ReadOnly)) e.token = QString::fromUtf8(entrada.readAll()).trimmed();
    return e;
}

// Everything a reader writes, each write followed by a read on its own connection.
void escreverComoLeitor() {
    Db& db = servicos::db();
    // Reads go to the reader's own connection and not through the channel, so finding a row here
    // shows that the main process had stored it by the time the write call returned.
    const auto lidas = [&](const char* conversa) {
        return idsDe(apoio::aguardar(db.listMessages(QString::fromUtf8(conversa))));
    };

    apoio::aguardar(db.upsertConversation(conversa("c")));
    apoio::aguardar(db.upsertMessage(comImagem(u"m1"_s, u"c"_s, 10, u"/f/x.png"_s)));
    apoio::aguardar(db.upsertMessage(comImagem(u"m2"_s, u"c"_s, 20, u"/f/x.png"_s)));
    apoio::aguardar(db.upsertMessage(mensagem("m3", "c", 30)));
    ASSERT_THAT(lidas("c"), ElementsAre(u"m1"_s, u"m2"_s, u"m3"_s));
    // Confirms that this process really is a reader with a read-only connection; as a normal
    // writer it would pass the other checks without using the channel.
    ASSERT_TRUE(db.ehLeitor());
    EXPECT_TRUE(apoio::aguardar(db.db()).somenteLeitura());

    apoio::aguardar(db.touchConversation(u"c"_s, 777));
    EXPECT_EQ(apoio::aguardar(db.getConversation(u"c"_s))->updatedAt, 777);
    apoio::aguardar(db.marcarCompactadas(u"c"_s, 10));
    EXPECT_TRUE(apoio::aguardar(db.listMessages(u"c"_s)).front().compacted);

    ItemDaBiblioteca item;
    item.mensagemId = u"m1"_s;
    // Nothing to delete on disk yet, because m2 shows the same file. After m2's image goes too,
    // the second deletion reports the path.
    EXPECT_THAT(apoio::aguardar(db.excluirMidiasDaBiblioteca({item})), IsEmpty());
    item.mensagemId = u"m2"_s;
    apoio::aguardar(db.atualizarStorageDaBiblioteca(item, 3, u"cloud"_s, u"nv"_s));
    const PaginaDaBiblioteca pagina = apoio::aguardar(db.listarImagensDaBiblioteca({}, std::nullopt, 24));
    ASSERT_EQ(pagina.itens.size(), 1);
    EXPECT_EQ(pagina.itens.front().cloudId, u"nv"_s);
    EXPECT_THAT(apoio::aguardar(db.excluirMidiasDaBiblioteca({item})), ElementsAre(u"/f/x.png"_s));

    // Removes m3, created at 30, and the next line removes m1, which leaves m2 alone.
    apoio::aguardar(db.deleteFrom(u"c"_s, 30));
    apoio::aguardar(db.excluirMensagem(u"m1"_s));
    EXPECT_THAT(lidas("c"), ElementsAre(u"m2"_s));
    apoio::aguardar(db.replaceMessages(u"c"_s, {mensagem("r1", "c", 1), mensagem("r2", "c", 2)}));
    EXPECT_THAT(lidas("c"), ElementsAre(u"r1"_s, u"r2"_s));
    apoio::aguardar(db.replaceConversationSnapshot(conversa("d"), {mensagem("d1", "d", 1)}));
    EXPECT_THAT(lidas("d"), ElementsAre(u"d1"_s));
    Message resumo(u"s1"_s, u"c"_s, u"summary"_s, {ContentPart::text(u"resumo"_s)}, 3, 3);
    // A revision is given for r1 only; r2 is accepted without one. Both stay in the listing next
    // to the summary, as compaction marks messages and does not delete them.
    apoio::aguardar(db.salvarCompactacao({}, {u"r1"_s, u"r2"_s}, resumo, {{u"r1"_s, 1}}));
    EXPECT_THAT(lidas("c"), ElementsAre(u"r1"_s, u"r2"_s, u"s1"_s));
    EXPECT_EQ(erroDe([&] { apoio::aguardar(db.juntarConversas(conversa("c"), u"c"_s, {})); }),
              u"Escritor principal recusou juntar_conversas: Uma conversa não se junta com ela mesma"_s);
    apoio::aguardar(db.juntarConversas(conversa("c"), u"d"_s, {mensagem("j1", "c", 4)}));
    EXPECT_FALSE(apoio::aguardar(db.conversationExists(u"d"_s)));

    apoio::aguardar(db.upsertMemoria(memoria(u"mem"_s)));
    // Only conversation c is counted, d having gone in the merge. The memory is adopted as well,
    // which is why the transfer that follows finds one.
    EXPECT_EQ(apoio::aguardar(db.adotarSemDono(u"dono"_s)), 1);
    EXPECT_EQ(apoio::aguardar(db.transferirMemorias(u"dono"_s, u"outro"_s)), 1);
    EXPECT_EQ(apoio::aguardar(db.countMemorias(u"outro"_s)), 1);
    apoio::aguardar(db.deleteMemoria(u"mem"_s));
    apoio::aguardar(db.upsertMemoria(memoria(u"a"_s, u"outro"_s)));
    apoio::aguardar(db.limparMemorias());
    EXPECT_EQ(apoio::aguardar(db.countMemorias(u"outro"_s)), 0);

    apoio::aguardar(db.excluirConversa(u"c"_s));
    apoio::aguardar(db.upsertConversation(conversa("e")));
    apoio::aguardar(db.deleteAllConversations());
    EXPECT_FALSE(apoio::aguardar(db.conversationExists(u"e"_s)));

    // Left for the main process to find.
    apoio::aguardar(db.upsertConversation(conversa("do-leitor")));
    apoio::aguardar(db.upsertMessage(mensagem("fim", "do-leitor", 99, u"escrito pela janela"_s)));
}

} // namespace

TEST(DbIpcEntreProcessos, AReaderWindowsWritesLandInTheMainProcesssDatabase) {
    // The same test runs in two processes, and this variable tells which part to play. Without it
    // the child would take the parent's path and start a child of its own.
    if (const QString pasta = qEnvironmentVariable(kVarDoLeitor); !pasta.isEmpty()) {
        // A reader left behind by a parent that crashed ends on its own.
        ::alarm(240);
        apoio::reiniciarBanco({pasta});
        const EndpointBancoIpc endpoint = endpointDoLeitor();
        ASSERT_GT(endpoint.porta, 0);
        ASSERT_EQ(endpoint.token.size(), 64);
        // Has to come before anything opens the database, or it is refused.
        db_ipc::usarEscritorRemoto(servicos::db(), endpoint);
        escreverComoLeitor();
        apoio::reiniciarBanco();
        return;
    }

    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    apoio::reiniciarBanco({pasta.path()});
    // Opens the database in this process before the child starts, so the reader finds it already
    // in place for its read-only connection.
    apoio::aguardar(servicos::db().db());
    const auto servidor = ServidorBancoIpc::iniciar(ServidorBancoIpc::executorDoBanco(apoio::bancoDoProcesso()));

    QProcess leitor;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QString::fromLatin1(kVarDoLeitor), pasta.path());
    leitor.setProcessEnvironment(ambiente);
    leitor.setProcessChannelMode(QProcess::MergedChannels);
    // The filter keeps the child to this one test. Only the port is on the command line, where
    // other processes can see it.
    leitor.start(QCoreApplication::applicationFilePath(),
                 {u"--gtest_filter=DbIpcEntreProcessos.*"_s,
                  u"--lumora-db-port="_s + QString::number(servidor->endpoint().porta)});
    ASSERT_TRUE(leitor.waitForStarted());
    leitor.write(servidor->endpoint().token.toUtf8());
    // Gives the child its end of file; without it the child would wait for more of the token and
    // both processes would stall.
    leitor.closeWriteChannel();
    // This process serves the reader's writes meanwhile.
    ASSERT_TRUE(apoio::girarAte([&] { return leitor.state() == QProcess::NotRunning; }, 240'000));
    const QByteArray saida = leitor.readAll();
    EXPECT_EQ(leitor.exitCode(), 0) << saida.constData();
    // A zero exit code alone could also come from a filter that matched no test, so the child must
    // report one that passed.
    EXPECT_TRUE(saida.contains("[  PASSED  ] 1 test")) << saida.constData();

    const QList<Message> doLeitor = apoio::aguardar(servicos::db().listMessages(u"do-leitor"_s));
    ASSERT_EQ(doLeitor.size(), 1);
    EXPECT_EQ(doLeitor.front().text(), u"escrito pela janela"_s);
    // What the reader created and deleted along the way is gone here too, leaving only the
    // conversation it meant to leave.
    EXPECT_EQ(apoio::aguardar(servicos::db().listConversations()).size(), 1);
    // Lets go of the database while its folder still exists; the temporary folder is removed when
    // the test returns.
    apoio::reiniciarBanco();
}
