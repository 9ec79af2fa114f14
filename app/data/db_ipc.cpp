/*
 * Carries database operations from one process to another over loopback TCP, one connection per
 * call, one JSON line each way. On the writer's side an accepted connection goes from reading the
 * line, through the token check, to an executor and then a single reply, after which the socket is
 * closed. The client opens a socket, sends token, action and data, and turns the reply back into a
 * value or an exception. Both ends build on the same deadline-bound socket wait and the same
 * capped line reader. The last part maps action names to database methods, so those names and
 * their argument keys must match what the client sends.
 */
#include "data/db_ipc.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/json_fora.h"
#include "core/base/relogio.h"
#include "data/db.h"
#include "data/db_desktop.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <openssl/crypto.h>
#include <openssl/rand.h>

using namespace Qt::StringLiterals;

namespace {

// 32 random bytes become a token of 64 hex characters.
constexpr int kBytesDoToken = 32;

const QString kTagDoAtendimento = u"[banco-ipc] atendimento falhou: "_s;

// Fails instead of returning a token when RAND_bytes reports an error, so a server never starts
// with predictable bytes. Hex keeps the token plain ASCII, so it passes through JSON unchanged.
QString novoToken() {
    unsigned char bytes[kBytesDoToken];
    if (RAND_bytes(bytes, kBytesDoToken) != 1)
        throw ErroDoCanalDoBanco(u"Sem fonte segura de números aleatórios para o token do banco"_s);
    const QString token =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), kBytesDoToken).toHex());
    // OPENSSL_cleanse and not memset: a compiler may drop a memset on a buffer that is about to go
    // out of scope.
    OPENSSL_cleanse(bytes, kBytesDoToken);
    return token;
}

// The same time whatever the first differing character: a peer cannot find the token
// one character at a time by timing refusals.
bool tokenConfere(const QString& recebido, const QString& token) {
    const QByteArray a = recebido.toUtf8();
    const QByteArray b = token.toUtf8();
    // CRYPTO_memcmp reads b.size() bytes from both buffers, so unequal lengths must leave here
    // first. An empty expected token matches nothing, not even an empty received one.
    if (a.size() != b.size() || b.isEmpty()) return false;
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(b.size())) == 0;
}

// Position of the first line end (LF or CR) in `bytes` from `de`, or -1.
qsizetype fimDeLinha(const QByteArray& bytes, qsizetype de) {
    // Starting at `de` lets lerLinha scan just the bytes it has newly read. In "ab\r\n" the result
    // from 0 is 2, the CR.
    for (qsizetype i = de; i < bytes.size(); ++i)
        if (bytes.at(i) == '\n' || bytes.at(i) == '\r') return i;
    return -1;
}

// What Qt may hold unread for one connection: past it the peer waits (TCP flow control)
// instead of filling this process's memory.
constexpr qint64 kBufferDeLeitura = 1024 * 1024;

// Waits on a socket until `pronto(fechado)` holds; it is asked now and after every event
// of the socket, `fechado` telling whether the peer has closed. Fails with `noPrazo` once
// `prazoMs` pass on the system clock, with the socket's error when it breaks, and with
// `aoFechar` when the peer closed and `pronto(true)` does not hold.
QCoro::Task<> esperarNoSocket(QTcpSocket& s, std::function<bool(bool fechado)> pronto, qint64 prazoMs,
                              QString noPrazo, QString aoFechar, QString prefixoDeErro) {
    // Context object of the connections below: when this frame ends, its destruction drops them,
    // so no later socket signal can reach lambdas that capture the frame by reference.
    espera_com_prazo::Gatilho gatilho;
    relogio::Temporizador prazo;
    // The first outcome wins. One close can raise both errorOccurred and disconnected, and the
    // deadline may expire next to either; whatever comes after the first is ignored.
    bool fim = false;
    std::exception_ptr erro;
    const auto concluir = [&](std::exception_ptr e) {
        if (fim) return;
        fim = true;
        erro = std::move(e);
        prazo.parar();
        // Emitted last, because the code it wakes reads `erro`, which must already be set.
        Q_EMIT gatilho.disparou();
    };
    const auto verificar = [&](bool fechado) {
        if (fim) return;
        // `pronto` is asked before the close counts as a failure, so data that arrived just ahead
        // of the close can still complete the wait.
        if (pronto(fechado))
            concluir(nullptr);
        else if (fechado)
            concluir(std::make_exception_ptr(ErroDoCanalDoBanco(aoFechar)));
    };
    QObject::connect(&s, &QTcpSocket::readyRead, &gatilho, [&] { verificar(false); });
    QObject::connect(&s, &QTcpSocket::connected, &gatilho, [&] { verificar(false); });
    QObject::connect(&s, &QTcpSocket::disconnected, &gatilho, [&] { verificar(true); });
    QObject::connect(&s, &QTcpSocket::errorOccurred, &gatilho, [&](QAbstractSocket::SocketError e) {
        // A peer closing in the normal way is also reported as an error by Qt. Handling it as a
        // close lets lerLinha accept a last line without an end, and otherwise gives the
        // `aoFechar` text.
        if (e == QAbstractSocket::RemoteHostClosedError) {
            verificar(true);
            return;
        }
        concluir(std::make_exception_ptr(ErroDoCanalDoBanco(prefixoDeErro + s.errorString())));
    });
    QObject::connect(&prazo, &relogio::Temporizador::disparou, &gatilho,
                     [&] { concluir(std::make_exception_ptr(ErroDoCanalDoBanco(noPrazo))); });
    prazo.iniciar(prazoMs);
    // Bytes already buffered or a close that already happened would bring no new signal, so the
    // present state is checked once by hand. An unconnected socket counts as closed, which means
    // connectToHost must have been called before this wait.
    verificar(s.state() == QAbstractSocket::UnconnectedState);
    // If the check above already concluded, the trigger has fired and will not fire again; waiting
    // for it now would never end.
    if (!fim) co_await espera_com_prazo::proximo(gatilho);
    if (erro) std::rethrow_exception(erro);
}

// What a line read must stay within and say when it does not.
struct LimiteDaLinha {
    // Counts the line without its end: with a cap of 10, ten characters plus LF are accepted,
    // while eleven characters without an end fail.
    qint64 maiorBytes = db_ipc::kMaiorLinhaBytes;
    QString grandeDemais;
};

// The first line of the stream, without its end; the stream's end also ends a line. No more
// than the cap is ever read: a longer line fails with `limite.grandeDemais` as soon as it
// passes the cap.
QCoro::Task<QByteArray> lerLinha(QTcpSocket& s, LimiteDaLinha limite, qint64 prazoMs, QString noPrazo,
                                 QString semLinha, QString prefixoDeErro) {
    QByteArray lidos;
    qsizetype fim = -1;
    bool excedeu = false;
    // Called once per socket event, so what was read and found so far is kept in the captured
    // locals between calls. These stay alive because this frame waits in the co_await below.
    std::function<bool(bool)> pronto = [&](bool fechado) {
        while (fim < 0 && !excedeu && s.bytesAvailable() > 0) {
            const qsizetype antes = lidos.size();
            // Asks for at most one byte above the cap in total. That extra byte is either the line
            // end of a line of exactly the cap's size or the proof that the line is too long.
            lidos += s.read(std::min<qint64>(s.bytesAvailable(), limite.maiorBytes + 1 - antes));
            // A read that brings nothing would otherwise repeat forever while bytesAvailable()
            // stays positive.
            if (lidos.size() == antes) break;
            fim = fimDeLinha(lidos, antes);
            if (fim < 0 && lidos.size() > limite.maiorBytes) excedeu = true;
        }
        // At the stream's end, whatever was read becomes the line. With nothing read, `fim` stays
        // -1 and the wait fails with `semLinha`.
        if (fim < 0 && !excedeu && fechado && !lidos.isEmpty()) fim = lidos.size();
        return fim >= 0 || excedeu;
    };
    co_await esperarNoSocket(s, std::move(pronto), prazoMs, std::move(noPrazo), std::move(semLinha),
                             std::move(prefixoDeErro));
    if (excedeu) throw ErroDoCanalDoBanco(limite.grandeDemais);
    // Bytes read past the line end are dropped; a connection carries one line in each direction.
    co_return lidos.left(fim);
}

// Bytes read as UTF-8 with malformed sequences replaced, then decoded (large ones off this thread).
QCoro::Task<Json> decodificarLinha(QByteArray linha) {
    co_return co_await json_fora::jsonDecodeFora(QString::fromUtf8(linha));
}

// The LF is where lerLinha on the other side stops. JSON writes line breaks inside strings as
// escapes, so text containing them does not end the line early.
QCoro::Task<QByteArray> codificarLinha(Json valor) {
    QByteArray linha = (co_await json_fora::jsonEncodeFora(std::move(valor))).toUtf8();
    linha += '\n';
    co_return linha;
}

// The client lives in the call's frame for as long as the call runs.
QCoro::Task<Json> chamarCliente(std::shared_ptr<ClienteBancoIpc> cliente, QString acao, Json dados) {
    co_return co_await cliente->executar(std::move(acao), std::move(dados));
}

// Takes ownership of the socket, so the pointer passed in must have no parent or other owner.
std::shared_ptr<QTcpSocket> socketCompartilhado(QTcpSocket* s) {
    // Deleted from the event loop: its own signal handlers may still be on the stack.
    return std::shared_ptr<QTcpSocket>(s, [](QTcpSocket* p) { p->deleteLater(); });
}

} // namespace

// ---------------------------------------------------------------------------------------
// Server

std::unique_ptr<ServidorBancoIpc> ServidorBancoIpc::iniciar(ExecutorBancoIpc executor,
                                                            LimitesBancoIpc limites) {
    std::unique_ptr<ServidorBancoIpc> s(new ServidorBancoIpc());
    s->_servidor = std::make_unique<QTcpServer>();
    // Loopback only, and port 0 lets the system choose a free port. The real number is known only
    // after listen() succeeds, which is why the endpoint is filled in afterwards.
    if (!s->_servidor->listen(QHostAddress::LocalHost, 0))
        throw ErroDoCanalDoBanco(u"Não consegui abrir o canal do banco: "_s + s->_servidor->errorString());
    s->_endpoint = EndpointBancoIpc{s->_servidor->serverPort(), novoToken()};
    s->_executor = std::move(executor);
    QTcpServer* servidor = s->_servidor.get();
    const QString token = s->_endpoint.token;
    const ExecutorBancoIpc exec = s->_executor;
    // Connections accepted whose request line is not yet read. It is shared, like the copies of
    // token and executor, because detached _atender tasks may outlive the server object.
    auto esperando = std::make_shared<int>(0);
    s->_assinatura = QObject::connect(
        servidor, &QTcpServer::newConnection, servidor, [servidor, token, exec, limites, esperando] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied each time.
            while (servidor->hasPendingConnections()) {
                QTcpSocket* conexao = servidor->nextPendingConnection();
                // The connection outlives a server closed meanwhile and finishes on its own.
                conexao->setParent(nullptr);
                conexao->setReadBufferSize(kBufferDeLeitura);
                auto socket = socketCompartilhado(conexao);
                // With a limit of 2 and two connections still sending their request, a third gets
                // a refusal without its request being read. Requests already being executed do not
                // count.
                if (*esperando >= limites.esperandoPedido) {
                    Json recusa{{"ok", false}, {"erro", db_ipc::kConexoesDemais}};
                    assincrono::soltar(_responder(std::move(socket), std::move(recusa)), kTagDoAtendimento);
                    continue;
                }
                // Counted before _atender starts, since that call may begin reading at once and is
                // the one that takes the count back.
                ++*esperando;
                assincrono::soltar(_atender(std::move(socket), token, exec, limites, esperando),
                                   kTagDoAtendimento);
            }
        });
    return s;
}

// The returned executor keeps a reference, so `processo` must outlive it, its copies and the calls
// they started. The database is looked up anew on each call.
ExecutorBancoIpc ServidorBancoIpc::executorDoBanco(DbDoProcesso& processo) {
    return [&processo](QString acao, Json dados) -> QCoro::Task<Json> {
        co_return co_await processo.db().executarIpc(std::move(acao), std::move(dados));
    };
}

// Stops accepting new connections. Those already handed to _atender or _responder have no parent
// and hold their own socket, so they run to their end.
void ServidorBancoIpc::fechar() {
    QObject::disconnect(_assinatura);
    if (_servidor) _servidor->close();
}

ServidorBancoIpc::~ServidorBancoIpc() {
    fechar();
}

// Parameters are taken by value because the task runs detached. This also keeps the executor's
// closure alive while a coroutine made from it is still running. Failures in reading, decoding or
// executing become an "ok": false reply.
QCoro::Task<> ServidorBancoIpc::_atender(std::shared_ptr<QTcpSocket> s, QString token,
                                         ExecutorBancoIpc executor, LimitesBancoIpc limites,
                                         std::shared_ptr<int> esperando) {
    // Counted while the request line is read, whatever ends the reading.
    struct Esperando {
        std::shared_ptr<int> n;
        // May be called repeatedly: the reset makes the second call, usually the destructor's, do
        // nothing, so the counter drops exactly once.
        void parar() {
            if (n) --*n;
            n.reset();
        }
        ~Esperando() { parar(); }
    } esperandoPedido{std::move(esperando)};
    Json resposta;
    try {
        QByteArray linha;
        try {
            const LimiteDaLinha limite{limites.maiorLinhaBytes,
                                       QString::fromLatin1(db_ipc::kPedidoGrandeDemais)};
            linha = co_await lerLinha(*s, limite, db_ipc::kPrazoDoPedidoMs,
                                      u"Tempo esgotado esperando o pedido"_s, u"Conexão fechada sem pedido"_s,
                                      u"Falha ao ler o pedido: "_s);
        } catch (...) {
            // The place is given back before the error reply is sent, as that can itself wait on a
            // slow peer.
            esperandoPedido.parar();
            throw;
        }
        // From here on the request is in memory, so a long database operation does not keep new
        // connections out.
        esperandoPedido.parar();
        const Json pedido = co_await decodificarLinha(linha);
        if (!pedido.is_object()) throw json::ErroDeFormato("o pedido não é um objeto JSON");
        const Json* recebido = json::campo(pedido, "token");
        // Checked before the action and its data are looked at. A missing, non-text or wrong token
        // gets the same answer, and the executor is not reached.
        if (!recebido || !recebido->is_string() || !tokenConfere(json::qs(*recebido), token)) {
            resposta = Json{{"ok", false}, {"erro", db_ipc::kNaoAutorizado}};
        } else {
            const Json* acao = json::campo(pedido, "acao");
            const Json* dados = json::campo(pedido, "dados");
            // Missing "dados" is allowed and becomes an empty object below; a list or a text is an
            // error.
            if (dados && !dados->is_object()) throw json::ErroDeFormato("\"dados\" não é um objeto JSON");
            // Named before the co_await (see core/base/gcc12.h).
            QString nome = acao ? json::formaDeTexto(*acao) : QString();
            Json argumentos = dados ? *dados : Json::object();
            QCoro::Task<Json> execucao = executor(std::move(nome), std::move(argumentos));
            Json resultado = co_await std::move(execucao);
            resposta = Json{{"ok", true}, {"resultado", std::move(resultado)}};
        }
    } catch (...) {
        resposta = Json{{"ok", false}, {"erro", json::utf8(db_ipc::textoDoErro(std::current_exception()))}};
    }
    // Sent from outside the handler because C++ does not allow co_await inside a catch block; the
    // handler only builds the reply.
    co_await _responder(std::move(s), std::move(resposta));
}

QCoro::Task<> ServidorBancoIpc::_responder(std::shared_ptr<QTcpSocket> s, Json resposta) {
    // Holds an encoding or writing failure until the socket has been closed, then it is rethrown
    // at the end.
    std::exception_ptr falha;
    try {
        s->write(co_await codificarLinha(std::move(resposta)));
        s->flush();
    } catch (...) {
        falha = std::current_exception();
    }
    // Closes once the reply is out; a peer that never takes it is cut off.
    s->disconnectFromHost();
    std::function<bool(bool)> fechado = [&s](bool fim) {
        return fim || s->state() == QAbstractSocket::UnconnectedState;
    };
    // Timeouts and socket errors end here on purpose: the reply can no longer be helped, and
    // abort() drops whatever is left. That is also why the three texts are empty.
    try {
        co_await esperarNoSocket(*s, std::move(fechado), db_ipc::kPrazoDoPedidoMs, {}, {}, {});
    } catch (...) {
    }
    s->abort();
    if (falha) std::rethrow_exception(falha);
}

// ---------------------------------------------------------------------------------------
// Client

QCoro::Task<Json> ClienteBancoIpc::_executar(QString acao, Json dados) {
    const Json pedido{
        {"token", json::js(_endpoint.token)}, {"acao", json::js(acao)}, {"dados", std::move(dados)}};
    // Encoded before connecting, so the time spent on a large request does not run against the
    // server's deadline for receiving it.
    const QByteArray linha = co_await codificarLinha(pedido);

    const auto s = socketCompartilhado(new QTcpSocket());
    s->setReadBufferSize(kBufferDeLeitura);
    // Closed in every case, also when a step below fails.
    struct Fechar {
        QTcpSocket* s;
        ~Fechar() { s->abort(); }
    } fechar{s.get()};

    // Must come before the wait: it moves the socket out of UnconnectedState, which
    // esperarNoSocket would take as a closed connection.
    s->connectToHost(QHostAddress::LocalHost, _endpoint.porta);
    std::function<bool(bool)> conectado = [&s](bool) {
        return s->state() == QAbstractSocket::ConnectedState;
    };
    co_await esperarNoSocket(*s, std::move(conectado), db_ipc::kPrazoDeConexaoMs,
                             u"Tempo esgotado conectando ao escritor principal"_s,
                             u"O escritor principal fechou a conexão"_s,
                             u"Sem conexão com o escritor principal: "_s);
    s->write(linha);
    s->flush();
    const LimiteDaLinha limite{_limites.maiorLinhaBytes, u"Resposta do escritor principal grande demais"_s};
    // This one deadline spans sending the request, the writer's whole operation and the reply, not
    // just the transfer.
    const QByteArray linhaDaResposta = co_await lerLinha(
        *s, limite, db_ipc::kPrazoDaRespostaMs, u"Tempo esgotado esperando o escritor principal"_s,
        u"O escritor principal fechou a conexão sem responder"_s,
        u"Falha na conexão com o escritor principal: "_s);
    const Json resposta = co_await decodificarLinha(linhaDaResposta);
    if (!resposta.is_object())
        throw ErroDoCanalDoBanco(u"Resposta do escritor principal não é um objeto JSON"_s);
    const Json* ok = json::campo(resposta, "ok");
    // Only a boolean true is success; a missing "ok" or a 1 counts as refusal. Refusals, a
    // rejected token included, raise ErroDeEstado, while failures of the channel itself raise
    // ErroDoCanalDoBanco.
    if (!ok || !ok->is_boolean() || !ok->get<bool>()) {
        const Json* erro = json::campo(resposta, "erro");
        throw ErroDeEstado(u"Escritor principal recusou "_s + acao + u": "_s +
                           (erro ? json::formaDeTexto(*erro) : QString()));
    }
    // A success without "resultado" gives null, the same value as for operations that return
    // nothing.
    const Json* resultado = json::campo(resposta, "resultado");
    co_return resultado ? *resultado : Json();
}

// ---------------------------------------------------------------------------------------

namespace db_ipc {

// The closure and each running call share one client, so dropping or replacing the closure does
// not destroy the client under a call in progress.
void usarEscritorRemoto(Db& banco, EndpointBancoIpc endpoint) {
    auto cliente = std::make_shared<ClienteBancoIpc>(std::move(endpoint));
    banco.usarEscritorRemoto([cliente](QString acao, Json dados) {
        return chamarCliente(cliente, std::move(acao), std::move(dados));
    });
}

// Rethrows to find the type. The handlers with their own mensagem() stand before std::exception,
// which would otherwise catch any type derived from it. A null pointer gives an empty text.
QString textoDoErro(std::exception_ptr erro) {
    try {
        if (erro) std::rethrow_exception(erro);
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const ErroDeArgumento& e) {
        return e.mensagem();
    } catch (const ErroNaoSuportado& e) {
        return e.mensagem();
    } catch (const ErroDoCanalDoBanco& e) {
        return e.mensagem();
    } catch (const db_desktop::ErroSqlite& e) {
        return e.mensagem();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"erro desconhecido"_s;
    }
    return {};
}

} // namespace db_ipc

// ---------------------------------------------------------------------------------------
// The writer's side of each operation

namespace {

// Every text argument is the text form of its JSON value ("" when missing).
QString texto(const Json& dados, const char* chave) {
    const Json* v = json::campo(dados, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// A number argument, its fraction dropped; none when missing or null.
std::optional<qint64> numeroOpcional(const Json& dados, const char* chave) {
    const Json* v = json::campo(dados, chave);
    if (!v) return std::nullopt;
    // A present value of another type is an error, not a missing one: "5" as text fails here,
    // though texto() would accept the number 5.
    if (!v->is_number())
        throw ErroDeArgumento(u"\""_s + QString::fromUtf8(chave) + u"\" precisa ser um número"_s);
    return json::inteiroTruncado(dados, chave);
}

// For arguments the operation cannot do without: a missing value fails with the same message as
// one of the wrong type.
qint64 numero(const Json& dados, const char* chave) {
    const std::optional<qint64> n = numeroOpcional(dados, chave);
    if (!n) throw ErroDeArgumento(u"\""_s + QString::fromUtf8(chave) + u"\" precisa ser um número"_s);
    return *n;
}

// A missing row is passed on as null JSON, so Linha::fromJson decides what it yields.
Linha linha(const Json& dados, const char* chave) {
    const Json* v = json::campo(dados, chave);
    return Linha::fromJson(v ? *v : Json());
}

// A list of rows: items that are not objects are skipped; a missing list is empty.
QList<Message> mensagens(const Json& dados) {
    QList<Message> lista;
    const Json* v = json::campo(dados, "messages");
    if (!v || !v->is_array()) return lista;
    for (const Json& item : *v)
        if (item.is_object()) lista << Message::fromRow(Linha::fromJson(item));
    return lista;
}

// Unlike mensagens(), no item is skipped: each one is turned into text, so count and order are
// kept. A missing value or one that is not a list gives an empty result.
QStringList textos(const Json& dados, const char* chave) {
    QStringList lista;
    const Json* v = json::campo(dados, chave);
    if (v && v->is_array())
        for (const Json& item : *v)
            lista << json::formaDeTexto(item);
    return lista;
}

// {"a": 3, "b": 4.9} gives a → 3 and b → 4. One value that is not a number fails the whole
// operation, with its key in the message.
QHash<QString, qint64> revisoes(const Json& dados) {
    QHash<QString, qint64> mapa;
    const Json* v = json::campo(dados, "revisoes");
    if (!v || !v->is_object()) return mapa;
    for (auto it = v->begin(); it != v->end(); ++it)
        mapa.insert(QString::fromStdString(it.key()), numero(*v, it.key().c_str()));
    return mapa;
}

// A library item from the fields the channel carries; the rest stays empty.
ItemDaBiblioteca itemDaBiblioteca(const Json& dados) {
    ItemDaBiblioteca item;
    item.mensagemId = texto(dados, "mensagem_id");
    item.indice = int(numero(dados, "indice"));
    // -1 stands for no remote index; `indice` above has no such default and must be present.
    item.indiceRemoto = numeroOpcional(dados, "indice_remoto").value_or(-1);
    item.caminho = texto(dados, "caminho");
    item.mime = texto(dados, "mime");
    item.nome = texto(dados, "nome");
    item.tamanho = numeroOpcional(dados, "tamanho").value_or(0);
    // Derived here and not read from the request: message "abc" with index 2 gives "abc:2".
    item.chave = item.mensagemId + u':' + QString::number(item.indice);
    return item;
}

} // namespace

// Arguments are converted before the chosen method is called, so a malformed one fails with the
// database untouched by this request. Exceptions are left to the caller; _atender turns them into
// the error reply.
QCoro::Task<Json> Db::executarIpc(QString acao, Json dados) {
    if (ehLeitor()) throw ErroDeEstado(u"Uma janela leitora nao pode virar escritora IPC."_s);
    // Refers to the parameter held in this coroutine's frame, so it stays valid across each
    // co_await.
    const Json& d = dados;
    if (acao == u"upsert_memoria"_s) {
        co_await upsertMemoria(Memoria::fromRow(linha(d, "row")));
    } else if (acao == u"delete_memoria"_s) {
        co_await deleteMemoria(texto(d, "id"));
    } else if (acao == u"limpar_memorias"_s) {
        co_await limparMemorias();
    } else if (acao == u"salvar_compactacao"_s) {
        // Named first: the wrapper's braced default would be a temporary inside the co_await
        // (see core/base/gcc12.h).
        QCoro::Task<> salvar = salvarCompactacao(texto(d, "conta"), textos(d, "ids"),
                                                 Message::fromRow(linha(d, "row")), revisoes(d));
        co_await std::move(salvar);
    } else if (acao == u"marcar_compactadas"_s) {
        co_await marcarCompactadas(texto(d, "conversation_id"), numero(d, "ate"));
    } else if (acao == u"adotar_sem_dono"_s) {
        co_return Json(co_await adotarSemDono(texto(d, "conta")));
    } else if (acao == u"transferir_memorias"_s) {
        co_return Json(co_await transferirMemorias(texto(d, "de"), texto(d, "para")));
    } else if (acao == u"upsert_conversation"_s) {
        co_await upsertConversation(Conversation::fromRow(linha(d, "row")));
    } else if (acao == u"touch_conversation"_s) {
        // "at" may be absent and is then passed on as no value.
        co_await touchConversation(texto(d, "id"), numeroOpcional(d, "at"));
    } else if (acao == u"delete_conversation"_s) {
        co_await excluirConversa(texto(d, "id"));
    } else if (acao == u"delete_all_conversations"_s) {
        co_await deleteAllConversations();
    } else if (acao == u"upsert_message"_s) {
        co_await upsertMessage(Message::fromRow(linha(d, "row")));
    } else if (acao == u"delete_message"_s) {
        co_await excluirMensagem(texto(d, "id"));
    } else if (acao == u"delete_from"_s) {
        // "created_at" is required: without it the request fails instead of deleting from some
        // default point.
        co_await deleteFrom(texto(d, "conversation_id"), numero(d, "created_at"));
    } else if (acao == u"replace_messages"_s) {
        co_await replaceMessages(texto(d, "conversation_id"), mensagens(d));
    } else if (acao == u"replace_conversation_snapshot"_s) {
        co_await replaceConversationSnapshot(Conversation::fromRow(linha(d, "row")), mensagens(d));
    } else if (acao == u"juntar_conversas"_s) {
        co_await juntarConversas(Conversation::fromRow(linha(d, "row")), texto(d, "sai"), mensagens(d));
    } else if (acao == u"excluir_midias"_s) {
        QList<ItemDaBiblioteca> itens;
        // Items that are not objects are skipped, but an object without "indice" throws. The list
        // is complete before the deletion starts, so such an error deletes nothing.
        if (const Json* lista = json::campo(d, "itens"); lista && lista->is_array())
            for (const Json& item : *lista)
                if (item.is_object()) itens << itemDaBiblioteca(item);
        const QStringList caminhos = co_await excluirMidiasDaBiblioteca(std::move(itens));
        Json resultado = Json::array();
        for (const QString& c : caminhos)
            resultado.push_back(json::js(c));
        co_return resultado;
    } else if (acao == u"atualizar_storage_biblioteca"_s) {
        const Json* nuvem = json::campo(d, "cloud_id");
        // Keeps a missing "cloud_id" (no value) apart from one sent as an empty text.
        const std::optional<QString> cloudId =
            nuvem ? std::optional<QString>(json::formaDeTexto(*nuvem)) : std::nullopt;
        // The item's fields lie directly in `d`, beside "remote_index", which is a separate
        // argument from the item's own "indice_remoto".
        co_await atualizarStorageDaBiblioteca(itemDaBiblioteca(d), numeroOpcional(d, "remote_index"),
                                              texto(d, "storage"), cloudId);
    } else {
        // Reaches the client as a refusal that names the action, for instance when the two
        // processes do not know the same set of operations.
        throw ErroNaoSuportado(u"Operacao SQLite IPC desconhecida: "_s + acao);
    }
    // Null is the result for each operation that did not return a value above.
    co_return Json();
}
