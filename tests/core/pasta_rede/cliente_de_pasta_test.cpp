// The client of another device's shared folder against a loopback stand-in of that device:
// the key on every request, the device's refusals as sentences, reads that never hold more
// than their limit (also when the device lies about a length), writes that count the bytes
// the device received, names that survive the query, and one client per place.

#include "core/pasta_rede/cliente_de_pasta.h"

#include "apoio/aparelho_que_compartilha.h"
#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"
#include "core/app_state/erro_para_tela.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/rede/servidor_http.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// Talks to a test device over loopback and compares what the client returns or throws with what
// really lies in the shared folder. Each test gets its own folder, device and client; the device
// starts first because the client needs its port and certificate fingerprint. The shared root is a
// canonical path, so a temporary directory reached through a link does not look like a path
// outside it. Switches on the device make it misreport lengths, counts or results, which checks
// the client's own limits. The last two tests use no fixture: one covers how clients are kept per
// place, the other a device that never answers.
class ClienteNaPasta : public ::testing::Test {
protected:
    void SetUp() override {
        raiz = QFileInfo(pasta.path()).canonicalFilePath() + u"/comp"_s;
        QDir().mkpath(raiz);
        aparelho = std::make_unique<apoio::AparelhoQueCompartilha>(raiz, chave);
        cliente = std::make_unique<ClienteDePasta>(u"127.0.0.1"_s, aparelho->porta(), chave, aparelho->impressao());
    }
    // The sentence of a refusal; "(sem erro)" when it went through.
    template <typename F>
    QString recusa(F&& f) {
        // The call is made inside the try, so an error thrown before the first suspension is
        // caught as well. Only the folder's own error type becomes a sentence; any other exception
        // escapes and fails the test.
        try {
            aguardar(f());
        } catch (const ErroDePasta& e) {
            return e.mensagem();
        }
        return u"(sem erro)"_s;
    }
    // Members are destroyed in reverse order: the client goes before the device it talks to, and
    // the folder last.
    QTemporaryDir pasta;
    QString raiz;
    const QString chave = u"Qk3xY_9-aB2cD4eF"_s;
    std::unique_ptr<apoio::AparelhoQueCompartilha> aparelho;
    std::unique_ptr<ClienteDePasta> cliente;
};

} // namespace

TEST_F(ClienteNaPasta, TheKeyGoesWithEveryRequestAndTheDevicesRefusalsBecomeSentences) {
    apoio::escreverArquivo(raiz + u"/a.txt"_s, "a");
    // The link lies inside the shared folder but leads out of it, and the file behind it exists. A
    // refusal there cannot be mistaken for a missing file.
    QTemporaryDir fora;
    ASSERT_TRUE(QFile::link(fora.path(), raiz + u"/saida"_s));
    apoio::escreverArquivo(fora.path() + u"/segredo.txt"_s, "s");

    EXPECT_EQ(aguardar(cliente->lerBytes(raiz + u"/a.txt"_s)), "a");
    // Without this check an empty request list would let the loop below pass without comparing
    // anything.
    ASSERT_FALSE(aparelho->pedidos().isEmpty());
    for (const apoio::PedidoAoAparelho& p : aparelho->pedidos())
        EXPECT_EQ(p.autorizacao, "Bearer " + chave.toUtf8());

    // Holds the call as a function and not as a started task, so each request is sent only when
    // its case runs.
    struct Caso {
        const char* nome;
        std::function<QCoro::Task<>()> chamada;
        QString texto;
    };
    // Everything but the key matches the real client, so the refusal can only be about the key.
    ClienteDePasta errado(u"127.0.0.1"_s, aparelho->porta(), u"outra-chave-0000"_s, aparelho->impressao());
    // The path is taken by value because the coroutine may suspend: its frame then owns the
    // string, where a reference to the caller's temporary would dangle.
    const auto ler = [this](QString c) -> QCoro::Task<> { co_await cliente->lerBytes(c); };
    // A missing file and a folder read as a file share one sentence, while a conflict has none of
    // its own and shows the status number, 409.
    const QList<Caso> casos{
        {"a wrong key",
         [&]() -> QCoro::Task<> { co_await errado.listar(raiz); },
         u"O outro aparelho não reconheceu esta ligação. Ele pode ter parado de compartilhar — peça o código "
         u"de novo."_s},
        {"a path above the folder", [&] { return ler(raiz + u"/../fora.txt"_s); },
         u"Esse caminho está fora da pasta compartilhada."_s},
        {"a relative path climbing out", [&] { return ler(u"../../etc/passwd"_s); },
         u"Esse caminho está fora da pasta compartilhada."_s},
        {"a link to a folder outside", [&] { return ler(raiz + u"/saida/segredo.txt"_s); },
         u"Esse caminho está fora da pasta compartilhada."_s},
        {"a missing file", [&] { return ler(raiz + u"/nada.txt"_s); }, u"Não achei esse arquivo no outro aparelho."_s},
        {"a folder read as a file", [&] { return ler(raiz); }, u"Não achei esse arquivo no outro aparelho."_s},
        {"a move onto an existing name",
         [&]() -> QCoro::Task<> { co_await cliente->mover(raiz + u"/a.txt"_s, raiz + u"/a.txt"_s); },
         u"O outro aparelho respondeu 409."_s},
    };
    for (const Caso& c : casos) EXPECT_EQ(recusa(c.chamada), c.texto) << c.nome;

    // This variant turns a missing file into an empty optional, where the plain read above gives a
    // refusal.
    EXPECT_EQ(aguardar(cliente->lerBytesSeExistir(raiz + u"/nada.txt"_s, 10)), std::nullopt);
    EXPECT_TRUE(aguardar(cliente->existe(raiz + u"/a.txt"_s)));
    EXPECT_TRUE(aguardar(cliente->existe(raiz + u"/saida"_s))) << "the link itself is inside";
    EXPECT_FALSE(aguardar(cliente->existe(raiz + u"/nada.txt"_s)));
}

TEST_F(ClienteNaPasta, ReadsNeverHoldMoreThanTheirLimitWhateverTheDeviceDeclares) {
    apoio::escreverArquivo(raiz + u"/mil.bin"_s, QByteArray(1'000, 'm'));
    // The limit is inclusive: 1,000 bytes pass under a limit of 1,000 and fail under 999.
    EXPECT_EQ(aguardar(cliente->lerBytes(raiz + u"/mil.bin"_s, 1'000)).size(), 1'000);
    EXPECT_THROW(aguardar(cliente->lerBytes(raiz + u"/mil.bin"_s, 999)), LimiteDeLeituraDaPasta);
    // Too large is not the same as missing, so the variant that tolerates absence throws here as
    // well.
    EXPECT_THROW(aguardar(cliente->lerBytesSeExistir(raiz + u"/mil.bin"_s, 999)), LimiteDeLeituraDaPasta);
    // A negative limit is the caller's mistake and has its own error type, apart from what the
    // device may do.
    EXPECT_THROW(aguardar(cliente->lerBytes(raiz + u"/mil.bin"_s, -1)), ErroDeArgumento);

    // A device that declares ten gigabytes is refused on the declaration, before any body.
    aparelho->tamanhoDeclarado = 10'000'000'000LL;
    EXPECT_THROW(aguardar(cliente->lerBytes(raiz + u"/mil.bin"_s, 409'600)), LimiteDeLeituraDaPasta);
    // Cleared so that the next case meets a body with no declared length, where only counting the
    // received bytes can stop the read.
    aparelho->tamanhoDeclarado.reset();

    // One that streams far more than the file holds, without a length, is cut at the limit.
    aparelho->corpoDaLeitura = [](const QString&) { return QByteArray(5 * 1024 * 1024, 'z'); };
    EXPECT_THROW(aguardar(cliente->lerBytes(raiz + u"/mil.bin"_s, 1'000)), LimiteDeLeituraDaPasta);
    // Reading the beginning treats the limit as the amount wanted: it returns the first 409,601 of
    // the 5,242,880 bytes and does not throw.
    const QByteArray inicio = aguardar(cliente->lerInicio(raiz + u"/mil.bin"_s, 409'601));
    EXPECT_EQ(inicio, QByteArray(409'601, 'z'));
}

TEST_F(ClienteNaPasta, WritesCountTheBytesReceivedAndNamesSurviveTheQuery) {
    // Each name breaks if it is put raw in a query: "&", "=" and "#" end a part early, "+" can be
    // read as a space, and "cem%41.txt" would arrive as "cemA.txt".
    const QStringList nomes{u"a&b=c.txt"_s, u"mais+menos.txt"_s, u"cem%41.txt"_s, u"linha\nnova.txt"_s,
                            u"espaço e ç.txt"_s, u"#hash?.txt"_s};
    for (const QString& nome : nomes) {
        aguardar(cliente->gravarBytes(raiz + u'/' + nome, nome.toUtf8()));
        // Read from disk before being read through the client. If writing and reading garbled the
        // name in the same way, the round trip alone would still succeed.
        QFile f(raiz + u'/' + nome);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome.toStdString();
        EXPECT_EQ(f.readAll(), nome.toUtf8());
        EXPECT_EQ(aguardar(cliente->lerBytes(raiz + u'/' + nome)), nome.toUtf8());
    }
    QStringList listados;
    for (const auto& item : aguardar(cliente->listar(raiz))) listados << item.nome;
    // Both lists are sorted because only the set of names matters, not the order the device lists
    // them in.
    listados.sort();
    QStringList esperados = nomes;
    esperados.sort();
    EXPECT_EQ(listados, esperados);

    // The folder "sub" does not exist yet, so writing a file also has to create its parent.
    aguardar(cliente->gravarBytes(raiz + u"/sub/novo.txt"_s, "123"));
    EXPECT_TRUE(QFileInfo(raiz + u"/sub/novo.txt"_s).isFile());

    // A device that reports another count than it was sent has not written the file whole.
    aparelho->bytesGravadosDeclarados = 2;
    // Three bytes are sent and the device claims two, so the write is reported as incomplete,
    // naming the path.
    EXPECT_EQ(recusa([&] { return cliente->gravarBytes(raiz + u"/x.txt"_s, "123"); }),
              u"A gravação não chegou inteira ao outro aparelho: "_s + raiz + u"/x.txt."_s);
}

TEST_F(ClienteNaPasta, SearchAndStructureOperations) {
    apoio::escreverArquivo(raiz + u"/src/a.cpp"_s, "a");
    // Matches the pattern as well, but the search leaves this folder out, so a single hit is
    // expected.
    apoio::escreverArquivo(raiz + u"/node_modules/m.cpp"_s, "m");
    QStringList achados;
    for (const auto& i : aguardar(cliente->buscar(raiz, u"\\.cpp$"_s))) {
        EXPECT_FALSE(i.pasta);
        // Search hits carry no size: the file holds one byte and the value is still 0.
        EXPECT_EQ(i.tamanho, 0);
        achados << i.caminho;
    }
    EXPECT_EQ(achados, QStringList{raiz + u"/src/a.cpp"_s});
    // A device that answers beyond the limit it was asked for is cut to it.
    aparelho->itensAMaisNaBusca = 250;
    // No limit is passed here, so the default of 200 applies, and the 250 extra items the device
    // adds must not get through.
    EXPECT_EQ(aguardar(cliente->buscar(raiz, u"a"_s)).size(), 200);

    // The steps build on each other: the file is created in the new folder, moved out, then
    // removed from its new place. That leaves "nova" empty for the last check.
    aguardar(cliente->criarPasta(raiz + u"/nova"_s));
    aguardar(cliente->criarArquivo(raiz + u"/nova/f.txt"_s));
    aguardar(cliente->mover(raiz + u"/nova/f.txt"_s, raiz + u"/src/f.txt"_s));
    EXPECT_TRUE(QFileInfo(raiz + u"/src/f.txt"_s).isFile());
    aguardar(cliente->remover(raiz + u"/src/f.txt"_s));
    EXPECT_FALSE(QFileInfo::exists(raiz + u"/src/f.txt"_s));
    // The call ends without an error and the folder stays, even though it is empty.
    aguardar(cliente->remover(raiz + u"/nova"_s));
    EXPECT_TRUE(QFileInfo(raiz + u"/nova"_s).isDir()) << "a folder is never removed";
}

TEST(PastasEmRede, OneClientPerPlaceAndNoneWithoutAKeyOrAPin) {
    Projeto a;
    a.nome = u"casa"_s;
    a.onde = u"rede"_s;
    a.host = u"127.0.0.1"_s;
    a.porta = 40001;
    a.caminho = u"/home/ana/casa"_s;
    a.ficha = u"chave-a"_s;
    a.impressao = QString(64, u'a');
    // The copy keeps the name and the fingerprint and changes the port, path and key, so a lookup
    // by name alone would hand out the wrong device.
    Projeto b = a;
    b.porta = 40002;
    b.caminho = u"/home/bia/casa"_s;
    b.ficha = u"chave-b"_s;
    PastasEmRede pastas;
    const auto ca = pastas.de(a);
    const auto cb = pastas.de(b);
    ASSERT_TRUE(ca && cb);
    EXPECT_NE(ca, cb) << "two places of one name never share a client";
    EXPECT_EQ(cb->porta(), 40002);
    // Asking again for an unchanged place returns the same client, so it is not rebuilt at each
    // use.
    EXPECT_EQ(pastas.de(a), ca);

    Projeto pareadoDeNovo = a;
    // Pairing again changes only the key. The old client would keep sending the former one, so a
    // new client has to replace it.
    pareadoDeNovo.ficha = u"chave-nova"_s;
    const auto nova = pastas.de(pareadoDeNovo);
    EXPECT_NE(nova, ca);
    EXPECT_EQ(nova->chave(), u"chave-nova"_s);

    // The same place with another pinned certificate: a new client, pinned to it.
    Projeto outroCertificado = pareadoDeNovo;
    outroCertificado.impressao = QString(64, u'c');
    const auto repinado = pastas.de(outroCertificado);
    EXPECT_NE(repinado, nova);
    EXPECT_EQ(repinado->impressao(), QByteArray(64, 'c'));

    Projeto semChave = a;
    // Without a key there is nothing to identify this side with, so the lookup gives null and
    // callers must check for it.
    semChave.ficha.clear();
    EXPECT_EQ(pastas.de(semChave), nullptr);
    // Paired before certificates were pinned: no client until it is paired again.
    Projeto semPino = a;
    semPino.impressao.clear();
    EXPECT_EQ(pastas.de(semPino), nullptr);
    Projeto local = a;
    // Host, key and fingerprint are still filled in; the kind of place alone decides that a local
    // project gets no client.
    local.onde = u"local"_s;
    EXPECT_EQ(pastas.de(local), nullptr);
    EXPECT_EQ(pastas.de(std::nullopt), nullptr);

    pastas.fechar(u"casa"_s);
    EXPECT_NE(pastas.de(b), cb) << "closing by name drops every client of that name";
}

TEST(ClienteDePastaPrazo, ALateAnswerHeadIsTheResponseTimeoutWhoseSentenceThePersonReads) {
    // With a manual clock the wait of twenty seconds passes at once and does not depend on the
    // machine's speed.
    relogio::RelogioManual::instalar();
    // The destructor puts the real clock back even when an ASSERT leaves the test early. It is
    // declared before the server and the client, so it runs after both are gone.
    struct Desinstalar {
        ~Desinstalar() { relogio::RelogioManual::desinstalar(); }
    } desinstalar;
    // A device that takes the request and never answers.
    servidor_http::ServidorHttp mudo;
    mudo.definirTls(apoio::identidadeDeTeste().configuracaoDeServidor());
    // Holds the open responses without answering them. A QPointer turns null if the server deletes
    // its object, so the list never keeps a dangling pointer.
    QList<QPointer<servidor_http::RespostaDoServidorHttp>> pendentes;
    mudo.rotaPadrao([&pendentes](const servidor_http::PedidoAoServidorHttp&,
                                 servidor_http::RespostaDoServidorHttp* r) { pendentes << r; });
    ASSERT_TRUE(mudo.ouvir(QHostAddress::LocalHost, 0));
    ClienteDePasta cliente(u"127.0.0.1"_s, mudo.porta(), u"chave-0000000000"_s, apoio::identidadeDeTeste().impressao());
    std::optional<QString> codigo;
    auto pedido = [&]() -> QCoro::Task<> {
        try {
            co_await cliente.existe(u"a.txt"_s);
        } catch (const ErroDePrazo& e) {
            codigo = e.mensagem();
        }
    }();
    // The clock may move only once the device holds the request; what then runs out is the wait
    // for an answer and not the time for connecting.
    ASSERT_TRUE(apoio::girarAte([&] { return !pendentes.isEmpty(); }));
    relogio::RelogioManual::atual()->avancar(20'000);
    aguardar(std::move(pedido));
    // The optional stays empty if the call ends without a timeout, so this also fails when no
    // error was thrown.
    ASSERT_EQ(codigo, u"pasta_response_timeout"_s);
    // The code travels inside a longer text, after an exception name, and must still be recognised
    // and turned into the sentence for the person.
    EXPECT_EQ(app_state::erroParaTela(u"TimeoutException: pasta_response_timeout"_s, false),
              u"O outro aparelho não respondeu a tempo."_s);
}
