// This computer sharing a folder, against the real client in the same process over loopback
// TLS: discovery on a real UDP socket of 127.0.0.1 (never a broadcast address), pairing by the
// code exchange bound to the certificate (a device in the middle and a wrong pin refused),
// the code's lifetime, single use and replacement, the key on every route, paths confined through real links, body caps from
// the request's head, reference reads with their proof headers, and the task snapshot from
// stand-in task and mission registries.

#include "core/pasta_rede/servidor_de_pasta.h"

#include "apoio/aparelho_que_compartilha.h"
#include "apoio/caminhos_hostis.h"
#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"
#include "apoio/vigia_da_interface.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/nucleo/processo.h"
#include "core/pasta_rede/cliente_de_pasta.h"
#include "core/pasta_rede/troca_de_codigo.h"
#include "core/rede/transport_erro.h"
#include "core/rede/transport_http.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

struct Cru {
    int status = 0;
    QByteArray corpo;
    std::function<QByteArray(const QByteArray&)> cabecalho;
};

// One request as the caller writes it (any authorization text, any method and body), over
// TLS with the sharing server's certificate pinned unless another pin is given.
Cru pedirCru(int porta, const QByteArray& metodo, const QString& rota, const QUrlQuery& consulta = {},
             const QByteArray& autorizacao = {}, const QByteArray& corpo = {},
             std::optional<QByteArray> fixado = std::nullopt) {
    auto http = transport::newClient();
    QUrl url(u"https://127.0.0.1:%1%2"_s.arg(porta).arg(rota));
    if (!consulta.isEmpty()) url.setQuery(consulta);
    transport::PedidoHttp pedido(url, metodo);
    if (!autorizacao.isEmpty()) pedido.definirCabecalho("authorization", autorizacao);
    pedido.corpo = corpo;
    pedido.certificadoFixado = fixado.value_or(servicos::servidorDePasta().impressao());
    std::unique_ptr<transport::RespostaHttp> resposta;
    try {
        resposta = aguardar(transport::sendOrThrow(*http, std::move(pedido)));
    } catch (const LlmException& e) {
        // Cut before an answer (a body refused while it was still being sent).
        if (!e.deRede()) throw;
        return Cru{};
    }
    Cru c;
    c.status = resposta->status();
    c.corpo = aguardar(resposta->corpo());
    std::shared_ptr<transport::RespostaHttp> guardada(std::move(resposta));
    c.cabecalho = [guardada](const QByteArray& n) { return guardada->cabecalho(n); };
    // The answer is read whole; the client may go.
    http.release()->deleteLater();
    return c;
}

// The pairing exchange as a device runs it, step by step, for the statuses a screen never
// shows: the first step's status, and the second's status and body when the first gave 200.
struct Pareamento {
    int primeiro = 0;
    int segundo = 0;
    QByteArray corpo;
};
Pareamento parearCru(int porta, const QString& codigo) {
    pasta_rede::TrocaDeCodigo troca(pasta_rede::TrocaDeCodigo::Papel::cliente, codigo);
    const auto b64 = [](const QByteArray& b) {
        return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    Pareamento r;
    const Cru oferta = pedirCru(porta, "POST", u"/parear"_s, {}, {}, "{\"troca\":\"" + b64(troca.mensagem()) + "\"}");
    r.primeiro = oferta.status;
    if (oferta.status != 200) return r;
    const Json j = json::ler(oferta.corpo);
    const QByteArray dele = QByteArray::fromBase64(json::qs(j["troca"]).toLatin1(), QByteArray::Base64UrlEncoding);
    EXPECT_TRUE(troca.concluir(dele, servicos::servidorDePasta().impressao()));
    const Cru fim = pedirCru(porta, "POST", u"/parear"_s, {}, {},
                             "{\"sessao\":\"" + json::qs(j["sessao"]).toLatin1() + "\",\"confirmacao\":\"" +
                                 b64(troca.confirmacaoDoCliente()) + "\"}");
    r.segundo = fim.status;
    r.corpo = fim.corpo;
    return r;
}

QUrlQuery q(std::initializer_list<std::pair<QString, QString>> itens) {
    QUrlQuery r;
    for (const auto& [k, v] : itens)
        r.addQueryItem(k, QString::fromLatin1(QUrl::toPercentEncoding(v)));
    return r;
}

Tarefa tarefaEm(const QString& id, const QString& pasta, models::EstadoTarefa estado = models::EstadoTarefa::rodando,
                models::TipoTarefa tipo = models::TipoTarefa::comando) {
    Tarefa t;
    t.id = id;
    t.pastaDeTrabalho = pasta;
    t.estado = estado;
    t.tipo = tipo;
    t.donoLocal = u"dono-a"_s;
    return t;
}

class Compartilhando : public ::testing::Test {
protected:
    void SetUp() override {
        raiz = QFileInfo(pasta.path()).canonicalFilePath() + u"/comp"_s;
        QDir().mkpath(raiz);
        FonteDasTarefasDaPasta f;
        f.donoDasTarefas = [this] { return dono; };
        f.compartilharMetricas = [this] { return permitido; };
        f.tarefasDaConta = [this] { return tarefas; };
        f.amostras = [this](const Tarefa& t) { return amostras.value(t.id); };
        f.conversaVisivel = [](const QString& id) { return id == u"c-visivel"_s; };
        f.missaoDaConversa = [this](const QString&) { return missao; };
        servidor().definirFonte(f);
        ServidorDePasta::Opcoes o;
        o.enderecoHttp = QHostAddress::LocalHost;
        o.enderecoProcura = QHostAddress::LocalHost;
        // A port of the system's choosing: never the fixed one, never a broadcast.
        o.portaDaProcura = 0;
        o.aparelho = u"mesa-da-sala"_s;
        servidor().definirOpcoes(o);
        codigo = aguardar(servidor().ligar(raiz));
        chave = servidor().chaveParaTeste();
        cliente = std::make_unique<ClienteDePasta>(u"127.0.0.1"_s, servidor().porta(), chave, servidor().impressao());
    }
    void TearDown() override {
        cliente.reset();
        aguardar(servidor().desligar());
        servidor().restaurarFontePadrao();
        servidor().definirOpcoes({});
    }
    static ServidorDePasta& servidor() { return servicos::servidorDePasta(); }
    QByteArray bearer() const { return "Bearer " + chave.toUtf8(); }
    template <typename F> QString recusa(F&& f) {
        try {
            aguardar(f());
        } catch (const ErroDePasta& e) {
            return e.mensagem();
        }
        return u"(sem erro)"_s;
    }

    QTemporaryDir pasta;
    QString raiz;
    QString codigo;
    QString chave;
    std::unique_ptr<ClienteDePasta> cliente;
    QString dono = u"dono-a"_s;
    bool permitido = true;
    QList<Tarefa> tarefas;
    QHash<QString, QList<AmostraRecursosTarefa>> amostras;
    std::optional<MissaoNaPasta> missao;
};

} // namespace

TEST_F(Compartilhando, TheProbeIsAnsweredOnlyForTheExactTagAndTheSearchListsTheDeviceOnce) {
    ASSERT_NE(servidor().portaDaProcura(), 0);
    ASSERT_NE(servidor().portaDaProcura(), int(pasta_rede::kPortaDaProcura));
    QUdpSocket sonda;
    ASSERT_TRUE(sonda.bind(QHostAddress::LocalHost, 0));
    const auto destino = quint16(servidor().portaDaProcura());
    // The wrong tags go first: the only datagram that comes back answers the last one.
    sonda.writeDatagram("lumora-pasta-procura/1", QHostAddress::LocalHost, destino);
    sonda.writeDatagram("LUMORA-PASTA-PROCURA/2", QHostAddress::LocalHost, destino);
    sonda.writeDatagram("  LUMORA-PASTA-PROCURA/1\n", QHostAddress::LocalHost, destino);
    ASSERT_TRUE(apoio::girarAte([&] { return sonda.hasPendingDatagrams(); }));
    const QNetworkDatagram d = sonda.receiveDatagram();
    EXPECT_EQ(d.data(), "{\"aparelho\":\"mesa-da-sala\",\"pasta\":\"comp\",\"porta\":" +
                            QByteArray::number(servidor().porta()) + "}");
    // Answered to the asker's own port, and only once.
    sonda.writeDatagram("LUMORA-PASTA-PROCURA/1", QHostAddress::LocalHost, destino);
    ASSERT_TRUE(apoio::girarAte([&] { return sonda.hasPendingDatagrams(); }));
    sonda.receiveDatagram();
    EXPECT_FALSE(sonda.hasPendingDatagrams());

    // The real search, sent twice to loopback only: one device.
    ClienteDePasta::OpcoesDaProcura opcoes;
    opcoes.destinos = QList<QHostAddress>{QHostAddress::LocalHost, QHostAddress::LocalHost};
    opcoes.porta = destino;
    opcoes.esperaMs = 700;
    const QList<AparelhoNaRede> achados = aguardar(ClienteDePasta::procurar(opcoes));
    ASSERT_EQ(achados.size(), 1);
    EXPECT_EQ(achados[0].aparelho, u"mesa-da-sala"_s);
    EXPECT_EQ(achados[0].pasta, u"comp"_s);
    EXPECT_EQ(achados[0].endereco, u"127.0.0.1"_s);
    EXPECT_EQ(achados[0].porta, servidor().porta());
}

TEST(EnderecosDeTransmissao, TheProbeListIsComputedFromTheInterfacesWithoutSendingIt) {
    const QList<QHostAddress> r = ClienteDePasta::enderecosDeTransmissao(
        {QHostAddress(u"192.168.1.20"_s), QHostAddress(u"127.0.0.1"_s), QHostAddress(u"169.254.3.4"_s),
         QHostAddress(u"10.0.0.5"_s), QHostAddress(u"192.168.1.77"_s), QHostAddress(u"fe80::1"_s)});
    QStringList textos;
    for (const QHostAddress& a : r)
        textos << a.toString();
    EXPECT_EQ(textos, (QStringList{u"255.255.255.255"_s, u"127.0.0.1"_s, u"192.168.1.255"_s, u"10.0.0.255"_s}));
}

TEST_F(Compartilhando, PairingProvesTheCodeServesOnceAndWrongGuessesNeverCutPairedDevices) {
    relogio::RelogioManual::instalar();
    struct Desinstalar {
        ~Desinstalar() { relogio::RelogioManual::desinstalar(); }
    } desinstalar;
    // A share begun on the manual clock: its code's lifetime and the pauses run on it.
    codigo = aguardar(servidor().ligar(raiz));
    chave = servidor().chaveParaTeste();
    ASSERT_EQ(codigo.size(), 6);
    EXPECT_NE(codigo[0], u'0');
    const auto outro = [](const QString& c) { return c == u"123456"_s ? u"654321"_s : u"123456"_s; };
    const int porta = servidor().porta();
    const QString codigoErrado = u"Código errado. Confira o que está na tela do outro aparelho."_s;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(recusa([&]() -> QCoro::Task<> { co_await ClienteDePasta::parear(outro(codigo), u"127.0.0.1"_s, porta); }),
                  codigoErrado);
    ASSERT_EQ(servidor().codigo(), codigo);
    // The code itself is never accepted on the wire, and such a body counts nothing.
    EXPECT_EQ(pedirCru(porta, "POST", u"/parear"_s, {}, {}, "{\"codigo\":\"" + codigo.toUtf8() + "\"}").status, 400);
    const Pareamento certo = parearCru(porta, codigo);
    ASSERT_EQ(certo.primeiro, 200);
    ASSERT_EQ(certo.segundo, 200);
    const Json j = json::ler(certo.corpo);
    QStringList chaves;
    for (auto it = j.begin(); it != j.end(); ++it)
        chaves << QString::fromStdString(it.key());
    EXPECT_EQ(chaves, (QStringList{u"chave"_s, u"aparelho"_s, u"raiz"_s, u"pasta"_s}));
    const QString chaveRecebida = json::qs(j["chave"]);
    EXPECT_EQ(chaveRecebida, chave);
    EXPECT_TRUE(QRegularExpression(u"^[A-Za-z0-9_-]{16}$"_s).match(chaveRecebida).hasMatch());
    EXPECT_EQ(json::qs(j["raiz"]), raiz);
    EXPECT_EQ(json::qs(j["pasta"]), u"comp"_s);

    // One pairing per code: the used one no longer pairs, the new one on the screen does.
    ASSERT_NE(servidor().codigo(), codigo);
    EXPECT_EQ(recusa([&]() -> QCoro::Task<> { co_await ClienteDePasta::parear(codigo, u"127.0.0.1"_s, porta); }),
              codigoErrado);
    const PareamentoDePasta pareado =
        aguardar(ClienteDePasta::parear(u"  "_s + servidor().codigo() + u" "_s, u"127.0.0.1"_s, porta));
    EXPECT_EQ(pareado.cliente->chave(), chave);
    EXPECT_EQ(pareado.impressao, servidor().impressao());
    EXPECT_EQ(pareado.aparelho, u"mesa-da-sala"_s);

    // Three exchanges without a pairing replace the code and pause pairing, each pause twice
    // the last; the paired devices keep working all along.
    const QString agora = servidor().codigo();
    const int antes = servidor().estado();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(parearCru(porta, outro(agora)).segundo, 403);
    EXPECT_EQ(servidor().codigo(), agora);
    EXPECT_EQ(parearCru(porta, outro(agora)).segundo, 403);
    EXPECT_NE(servidor().codigo(), agora);
    EXPECT_GT(servidor().estado(), antes);
    EXPECT_EQ(parearCru(porta, servidor().codigo()).primeiro, 429);
    EXPECT_EQ(recusa([&]() -> QCoro::Task<> { co_await ClienteDePasta::parear(servidor().codigo(), u"127.0.0.1"_s, porta); }),
              u"O outro aparelho recebeu códigos errados demais e está esperando um pouco. Tente de novo daqui a "
              u"instantes, com o código que aparecer na tela dele."_s);
    EXPECT_EQ(servidor().chaveParaTeste(), chave);
    EXPECT_EQ(aguardar(pareado.cliente->ola())["aparelho"], "mesa-da-sala");
    relogio::RelogioManual::atual()->avancar(ServidorDePasta::kPausaDoPareamentoMs);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(parearCru(porta, outro(servidor().codigo())).segundo, 403);
    relogio::RelogioManual::atual()->avancar(ServidorDePasta::kPausaDoPareamentoMs);
    EXPECT_EQ(parearCru(porta, servidor().codigo()).primeiro, 429);
    relogio::RelogioManual::atual()->avancar(ServidorDePasta::kPausaDoPareamentoMs);
    EXPECT_EQ(parearCru(porta, servidor().codigo()).segundo, 200);

    // A confirmation that does not match, or of an exchange that is gone, gets no key.
    EXPECT_EQ(pedirCru(porta, "POST", u"/parear"_s, {}, {}, "{\"sessao\":\"nenhuma\",\"confirmacao\":\"AAAA\"}").status,
              403);

    // A code lives five minutes: then a new one shows, and the old one no longer pairs.
    const QString vencido = servidor().codigo();
    relogio::RelogioManual::atual()->avancar(ServidorDePasta::kValidadeDoCodigoMs);
    EXPECT_NE(servidor().codigo(), vencido);
    EXPECT_EQ(recusa([&]() -> QCoro::Task<> { co_await ClienteDePasta::parear(vencido, u"127.0.0.1"_s, porta); }),
              codigoErrado);
    EXPECT_EQ(aguardar(pareado.cliente->ola())["aparelho"], "mesa-da-sala");
}

namespace {

// A device in the middle: its own certificate to the client, the real server behind it. It
// relays every pairing body and keeps what the server answered.
class NoMeio {
public:
    explicit NoMeio(int portaReal) : _portaReal(portaReal) {
        _servidor.definirTls(apoio::identidadeDeTeste(1).configuracaoDeServidor());
        _servidor.rotaPadrao(
            [this](const servidor_http::PedidoAoServidorHttp& p, servidor_http::RespostaDoServidorHttp* r) {
                _tarefas.push_back(repassar(p, QPointer<servidor_http::RespostaDoServidorHttp>(r)));
            });
        if (!_servidor.ouvir(QHostAddress::LocalHost, 0)) qFatal("sem porta no meio");
    }
    int porta() const { return _servidor.porta(); }
    QList<QByteArray> respostas;

private:
    QCoro::Task<> repassar(servidor_http::PedidoAoServidorHttp p,
                           QPointer<servidor_http::RespostaDoServidorHttp> r) {
        auto http = transport::newClient();
        transport::PedidoHttp pedido(QUrl(u"https://127.0.0.1:%1%2"_s.arg(_portaReal).arg(p.caminho)), p.metodo);
        pedido.corpo = p.corpo;
        // The real server's certificate is no secret: the middle pins it too.
        pedido.certificadoFixado = servicos::servidorDePasta().impressao();
        auto resposta = co_await transport::sendOrThrow(*http, std::move(pedido));
        const int status = resposta->status();
        const QByteArray corpo = co_await resposta->corpo();
        respostas << corpo;
        if (r) r->responder(status, corpo);
    }
    int _portaReal;
    servidor_http::ServidorHttp _servidor;
    std::vector<QCoro::Task<>> _tarefas;
};

} // namespace

TEST_F(Compartilhando, ADeviceInTheMiddleAndAWrongPinAreRefused) {
    ASSERT_NE(apoio::identidadeDeTeste(1).impressao(), servidor().impressao());
    NoMeio meio(servidor().porta());
    // The right code through the middle: the server's proof covers its own certificate, not
    // the one the client saw, so the client stops before its confirmation and no key leaves.
    EXPECT_EQ(recusa([&]() -> QCoro::Task<> {
                  co_await ClienteDePasta::parear(servidor().codigo(), u"127.0.0.1"_s, meio.porta());
              }),
              u"Código errado. Confira o que está na tela do outro aparelho."_s);
    ASSERT_EQ(meio.respostas.size(), 1);
    EXPECT_FALSE(meio.respostas[0].contains("chave"));
    EXPECT_FALSE(meio.respostas[0].contains(servidor().codigo().toUtf8()));

    // A client whose pin is another certificate sends nothing, the key least of all.
    const QString outroAparelho =
        u"Esse aparelho não é o que foi pareado. Se ele foi reinstalado, pareie de novo com o código da tela dele."_s;
    QTemporaryDir outra;
    apoio::AparelhoQueCompartilha aparelho(outra.path(), chave);
    ClienteDePasta pinoErrado(u"127.0.0.1"_s, aparelho.porta(), chave, apoio::identidadeDeTeste(1).impressao());
    EXPECT_EQ(recusa([&]() -> QCoro::Task<> { co_await pinoErrado.ola(); }), outroAparelho);
    EXPECT_EQ(recusa([&]() -> QCoro::Task<> { co_await pinoErrado.gravarBytes(u"a.txt"_s, "x"); }), outroAparelho);
    ClienteDePasta semPino(u"127.0.0.1"_s, aparelho.porta(), chave, {});
    EXPECT_EQ(recusa([&]() -> QCoro::Task<> { co_await semPino.ola(); }),
              u"O outro aparelho não reconheceu esta ligação. Ele pode ter parado de compartilhar — peça o código de "
              u"novo."_s);
    EXPECT_TRUE(aparelho.pedidos().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(outra.path() + u"/a.txt"_s));
    // The same request with the right pin goes through.
    ClienteDePasta certo(u"127.0.0.1"_s, aparelho.porta(), chave, aparelho.impressao());
    aguardar(certo.ola());
    EXPECT_EQ(aparelho.pedidos().size(), 1);
    // A raw request pinned to another certificate gets no answer at all.
    EXPECT_EQ(pedirCru(servidor().porta(), "GET", u"/ola"_s, {}, bearer(), {}, apoio::identidadeDeTeste(1).impressao())
                  .status,
              0);
}

TEST_F(Compartilhando, TheKeyIsCheckedByExactSchemeAndBodiesWithoutItAreCappedBeforeReading) {
    const int porta = servidor().porta();
    struct Caso {
        const char* nome;
        QByteArray autorizacao;
        int status;
    };
    const QList<Caso> casos = {
        {"right", bearer(), 200},
        {"lower-case scheme", "bearer " + chave.toUtf8(), 401},
        {"two blanks", "Bearer  " + chave.toUtf8(), 401},
        {"no header", {}, 401},
        {"another key", "Bearer AAAAAAAAAAAAAAAA", 401},
        {"a prefix of the key", "Bearer " + chave.left(15).toUtf8(), 401},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Cru r = pedirCru(porta, "GET", u"/ola"_s, {}, c.autorizacao);
        EXPECT_EQ(r.status, c.status);
        if (c.status != 200) EXPECT_TRUE(r.corpo.isEmpty());
    }
    const Json ola = json::ler(pedirCru(porta, "GET", u"/ola"_s, {}, bearer()).corpo);
    EXPECT_EQ(json::texto(ola), u"{\"aparelho\":\"mesa-da-sala\",\"raiz\":\""_s + raiz +
                                    u"\",\"pasta\":\"comp\",\"resourcesV1\":true}"_s);
    EXPECT_EQ(pedirCru(porta, "GET", u"/nada"_s, {}, bearer()).status, 404);

    // Pairing and anyone without the key: a few KiB at most, refused from the head (413, or
    // the connection cut while the rest of the body was still on its way).
    const auto recusado = [](int status) { return status == 413 || status == 0; };
    EXPECT_PRED1(recusado, pedirCru(porta, "POST", u"/parear"_s, {}, {}, QByteArray(8 * 1024, 'x')).status);
    EXPECT_PRED1(recusado,
                 pedirCru(porta, "POST", u"/gravar"_s, q({{u"c"_s, u"g.bin"_s}}), {}, QByteArray(64 * 1024, 'x')).status);
    EXPECT_EQ(servidor().codigo(), codigo);
    EXPECT_FALSE(QFileInfo::exists(raiz + u"/g.bin"_s));
    // With the key a large write goes through.
    const Cru gravado =
        pedirCru(porta, "POST", u"/gravar"_s, q({{u"c"_s, u"g.bin"_s}}), bearer(), QByteArray(64 * 1024, 'x'));
    EXPECT_EQ(gravado.status, 200);
    EXPECT_EQ(gravado.corpo, "{\"ok\":true,\"bytes\":65536}");
    EXPECT_EQ(QFileInfo(raiz + u"/g.bin"_s).size(), 65536);
}

// Measures of the interface thread run alone (their suite's name ends in "SemTravar").
class CompartilhandoSemTravar : public Compartilhando {};

TEST_F(CompartilhandoSemTravar, AWriteOf100MiBFromAPairedDeviceNeverHoldsTheInterfaceThread) {
    // The device is another process (curl), so the interface thread serves the write alone.
    QTemporaryDir origem;
    QByteArray bytes(100 << 20, '\0');
    for (qsizetype i = 0; i < bytes.size(); i += 4096)
        bytes[i] = char(i / 4096);
    apoio::escreverArquivo(origem.path() + u"/grande.bin"_s, bytes);
    nucleo::Pedido curl;
    curl.programa = u"curl"_s;
    curl.argumentos = {u"-sS"_s,
                       u"-k"_s,
                       u"-o"_s,
                       u"/dev/null"_s,
                       u"-w"_s,
                       u"%{http_code}"_s,
                       u"-H"_s,
                       u"Authorization: Bearer "_s + chave,
                       u"--data-binary"_s,
                       u"@"_s + origem.path() + u"/grande.bin"_s,
                       u"https://127.0.0.1:%1/gravar?c=sub/grande.bin"_s.arg(servidor().porta())};
    // The watch starts once the device runs: starting it is the test's own work (a fork of
    // this sanitized program, which holds the file above in memory), not the server's.
    nucleo::Processo dispositivo(curl);
    ASSERT_TRUE(aguardar(dispositivo.iniciar())) << dispositivo.erroDeInicio().toStdString();
    apoio::VigiaDaInterface vigia;
    ASSERT_TRUE(aguardar(dispositivo.esperarFim(300'000), 360'000));
    // The figure, in the test report (--gtest_output=xml).
    RecordProperty("maior_retencao_ms", int(vigia.maiorRetencaoMs()));
    EXPECT_LE(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs) << vigia.resumo().toStdString();
    EXPECT_EQ(dispositivo.qprocess().readAllStandardOutput(), "200")
        << dispositivo.qprocess().readAllStandardError().toStdString();
    QFile gravado(raiz + u"/sub/grande.bin"_s);
    ASSERT_TRUE(gravado.open(QIODevice::ReadOnly));
    EXPECT_TRUE(gravado.readAll() == bytes);
}

TEST_F(Compartilhando, EveryRouteRefusesAClimbOrALinkLeadingOut) {
    QTemporaryDir fora;
    apoio::escreverArquivo(fora.path() + u"/segredo.txt"_s, "s");
    ASSERT_TRUE(QFile::link(fora.path(), raiz + u"/saida"_s));
    ASSERT_TRUE(QFile::link(fora.path() + u"/segredo.txt"_s, raiz + u"/atalho.txt"_s));
    apoio::escreverArquivo(raiz + u"/a.txt"_s, "a");
    const int porta = servidor().porta();
    struct Rota {
        QByteArray metodo;
        QString caminho;
        QString parametro;
    };
    const QList<Rota> rotas = {
        {"GET", u"/listar"_s, u"c"_s},        {"GET", u"/metricas"_s, u"c"_s},    {"GET", u"/existe"_s, u"c"_s},
        {"GET", u"/ler"_s, u"c"_s},           {"POST", u"/gravar"_s, u"c"_s},     {"POST", u"/criar-arquivo"_s, u"c"_s},
        {"POST", u"/criar-pasta"_s, u"c"_s},  {"DELETE", u"/remover"_s, u"c"_s},  {"GET", u"/buscar"_s, u"c"_s},
        {"POST", u"/mover"_s, u"de"_s},       {"POST", u"/mover"_s, u"para"_s},
    };
    const QStringList saidas = {u"../fora"_s, raiz + u"/../fora/x"_s, u"saida/segredo.txt"_s, u"saida/novo"_s,
                                fora.path() + u"/segredo.txt"_s};
    for (const Rota& r : rotas)
        for (const QString& s : saidas) {
            SCOPED_TRACE(QString(r.caminho + u' ' + r.parametro + u'=' + s).toStdString());
            QUrlQuery consulta = q({{r.parametro, s}});
            if (r.caminho == u"/mover"_s)
                consulta.addQueryItem(r.parametro == u"de"_s ? u"para"_s : u"de"_s, u"a.txt"_s);
            if (r.caminho == u"/buscar"_s) consulta.addQueryItem(u"re"_s, u"."_s);
            EXPECT_EQ(pedirCru(porta, r.metodo, r.caminho, consulta, bearer(), "x").status, 403);
        }
    // Nothing outside changed.
    EXPECT_EQ(QDir(fora.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{u"segredo.txt"_s});
    // The link itself, inside the folder, is an entry like any other: it exists and is
    // removed as a link, its target kept.
    EXPECT_TRUE(aguardar(cliente->existe(raiz + u"/atalho.txt"_s)));
    EXPECT_EQ(recusa([&]() -> QCoro::Task<> { co_await cliente->lerBytes(raiz + u"/atalho.txt"_s); }),
              u"Esse caminho está fora da pasta compartilhada."_s);
    aguardar(cliente->remover(raiz + u"/atalho.txt"_s));
    EXPECT_FALSE(QFileInfo(raiz + u"/atalho.txt"_s).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(fora.path() + u"/segredo.txt"_s));
}

TEST_F(Compartilhando, TheHostilePathsAreRefusedOrConfinedOnEveryRoute) {
    struct Rota {
        QByteArray metodo;
        QString caminho;
        QString parametro;
        // A read that must refuse (403/404) every hostile case but the huge file inside.
        bool leitura = false;
    };
    const QList<Rota> rotas = {
        {"GET", u"/ler"_s, u"c"_s, true},         {"GET", u"/listar"_s, u"c"_s},
        {"GET", u"/existe"_s, u"c"_s},            {"GET", u"/buscar"_s, u"c"_s},
        {"GET", u"/metricas"_s, u"c"_s},          {"POST", u"/gravar"_s, u"c"_s},
        {"POST", u"/criar-arquivo"_s, u"c"_s},    {"POST", u"/criar-pasta"_s, u"c"_s},
        {"POST", u"/mover"_s, u"de"_s},           {"POST", u"/mover"_s, u"para"_s},
        {"DELETE", u"/remover"_s, u"c"_s},
    };
    for (const Rota& rota : rotas) {
        // A scene of its own for every route: the routes that change things move its entries.
        apoio::CenaHostil cena(u"comp"_s);
        apoio::escreverArquivo(cena.raiz() + u"/a.txt"_s, "a");
        aguardar(servidor().ligar(cena.raiz()));
        const QByteArray chaveDaCena = "Bearer " + servidor().chaveParaTeste().toUtf8();
        const int porta = servidor().porta();
        for (const apoio::CasoHostil& caso : cena.casos()) {
            SCOPED_TRACE(QString(rota.caminho + u' ' + rota.parametro + u' ' + QString::fromUtf8(caso.nome)).toStdString());
            if (caso.tipo == apoio::TipoHostil::enorme && rota.caminho == u"/ler"_s) continue;
            std::optional<apoio::TrocaNaAbertura> troca;
            if (caso.tipo == apoio::TipoHostil::linkTrocadoNaAbertura) troca.emplace(cena);
            QUrlQuery consulta = q({{rota.parametro, caso.caminho}});
            if (rota.caminho == u"/mover"_s)
                consulta.addQueryItem(rota.parametro == u"de"_s ? u"para"_s : u"de"_s,
                                      rota.parametro == u"de"_s ? u"movido-"_s + QString::number(int(caso.tipo)) : u"a.txt"_s);
            if (rota.caminho == u"/buscar"_s) consulta.addQueryItem(u"re"_s, u"."_s);
            const Cru r = pedirCru(porta, rota.metodo, rota.caminho, consulta, chaveDaCena, "x");
            // Always answered, never with anything from outside.
            EXPECT_NE(r.status, 0);
            EXPECT_FALSE(r.corpo.contains(apoio::CenaHostil::bytesDoSegredo()));
            EXPECT_FALSE(r.corpo.contains(cena.fora().toUtf8()));
            EXPECT_FALSE(r.corpo.contains(QByteArray(64, '\0'))) << "bytes of /dev/zero";
            if (rota.leitura && caso.tipo != apoio::TipoHostil::linkTrocadoNaAbertura)
                EXPECT_TRUE(r.status == 403 || r.status == 404) << r.status;
        }
        EXPECT_TRUE(cena.foraIntacto()) << cena.conteudoDeFora().toStdString();
        aguardar(servidor().desligar());
    }
}

TEST_F(Compartilhando, TheRealClientWorksTheFolderThroughEveryRoute) {
    apoio::escreverArquivo(raiz + u"/src/main.c"_s, "int main;");
    // Inside the folders every search skips: never found.
    for (const QString& ignorada : {u"node_modules/x"_s, u".venv/lib"_s, u"vendor"_s, u"src/__pycache__"_s,
                                    u"lib/site-packages/p"_s, u"build"_s, u".git"_s})
        apoio::escreverArquivo(raiz + u'/' + ignorada + u"/main.c"_s, "dep");
    apoio::escreverArquivo(raiz + u"/docs/leia & veja.md"_s, "texto");

    aguardar(cliente->gravarBytes(raiz + u"/novo/fundo/a.txt"_s, "conteudo"));
    EXPECT_EQ(aguardar(cliente->lerBytes(raiz + u"/novo/fundo/a.txt"_s)), "conteudo");
    EXPECT_EQ(aguardar(cliente->lerBytes(u"docs/leia & veja.md"_s)), "texto");
    QStringList nomes;
    for (const auto& i : aguardar(cliente->listar(raiz)))
        nomes << i.nome + (i.pasta ? u"/"_s : QString());
    nomes.sort();
    EXPECT_EQ(nomes, (QStringList{u".git/"_s, u".venv/"_s, u"build/"_s, u"docs/"_s, u"lib/"_s, u"node_modules/"_s,
                                  u"novo/"_s, u"src/"_s, u"vendor/"_s}));
    QStringList achados;
    for (const auto& i : aguardar(cliente->buscar(raiz, u"main\\.c$"_s)))
        achados << i.caminho;
    EXPECT_EQ(achados, QStringList{raiz + u"/src/main.c"_s});
    EXPECT_TRUE(aguardar(cliente->buscar(raiz, QString())).isEmpty());
    EXPECT_EQ(pedirCru(servidor().porta(), "GET", u"/buscar"_s, q({{u"re"_s, u"(("_s}}), bearer()).status, 500);

    aguardar(cliente->criarPasta(raiz + u"/vazia"_s));
    aguardar(cliente->criarArquivo(raiz + u"/vazia/f.txt"_s));
    EXPECT_EQ(recusa([&]() -> QCoro::Task<> { co_await cliente->criarArquivo(raiz + u"/vazia/f.txt"_s); }),
              u"O outro aparelho respondeu 409."_s);
    EXPECT_EQ(recusa([&]() -> QCoro::Task<> { co_await cliente->criarPasta(raiz + u"/sem/pai"_s); }),
              u"O outro aparelho respondeu 500."_s);
    aguardar(cliente->mover(raiz + u"/vazia"_s, raiz + u"/movida"_s));
    EXPECT_TRUE(QFileInfo::exists(raiz + u"/movida/f.txt"_s));
    struct Mov {
        QString de, para, texto;
    };
    const QList<Mov> movs = {
        {raiz, raiz + u"/x"_s, u"Esse caminho está fora da pasta compartilhada."_s},
        {raiz + u"/movida"_s, raiz + u"/movida/dentro"_s, u"O outro aparelho respondeu 400."_s},
        {raiz + u"/movida"_s, raiz + u"/src"_s, u"O outro aparelho respondeu 409."_s},
        {raiz + u"/nada"_s, raiz + u"/y"_s, u"Não achei esse arquivo no outro aparelho."_s},
        {raiz + u"/src/main.c"_s, raiz + u"/sem/pai.c"_s, u"Não achei esse arquivo no outro aparelho."_s},
    };
    for (const Mov& m : movs) {
        SCOPED_TRACE(m.para.toStdString());
        EXPECT_EQ(recusa([&]() -> QCoro::Task<> { co_await cliente->mover(m.de, m.para); }), m.texto);
    }

    // A folder is never removed and a missing file is not removed: neither answers ok.
    const Cru removida = pedirCru(servidor().porta(), "DELETE", u"/remover"_s, q({{u"c"_s, raiz + u"/movida"_s}}), bearer());
    EXPECT_EQ(removida.status, 409);
    EXPECT_TRUE(QFileInfo(raiz + u"/movida"_s).isDir());
    EXPECT_EQ(recusa([&]() -> QCoro::Task<> { co_await cliente->remover(raiz + u"/movida"_s); }),
              u"O outro aparelho respondeu 409."_s);
    aguardar(cliente->remover(raiz + u"/movida/f.txt"_s));
    EXPECT_FALSE(QFileInfo::exists(raiz + u"/movida/f.txt"_s));
    EXPECT_EQ(recusa([&]() -> QCoro::Task<> { co_await cliente->remover(raiz + u"/movida/f.txt"_s); }),
              u"Não achei esse arquivo no outro aparelho."_s);

    const MetricasProjeto m = aguardar(cliente->metricas(raiz));
    ASSERT_TRUE(m.arquivos.has_value());
    EXPECT_GE(*m.arquivos, 3);

    // "/ler" of a folder, and limits out of range.
    EXPECT_EQ(pedirCru(servidor().porta(), "GET", u"/ler"_s, q({{u"c"_s, raiz}}), bearer()).status, 404);
    for (const QString& n : {u"0"_s, u"409601"_s, u"x"_s}) {
        SCOPED_TRACE(n.toStdString());
        EXPECT_EQ(pedirCru(servidor().porta(), "GET", u"/ler"_s,
                           q({{u"c"_s, u"src/main.c"_s}, {u"reference_max"_s, n}, {u"reference_root"_s, raiz}}), bearer())
                      .status,
                  400);
    }
    EXPECT_EQ(pedirCru(servidor().porta(), "GET", u"/listar"_s, q({{u"reference_max_items"_s, u"401"_s},
                                                                   {u"reference_root"_s, raiz}}), bearer())
                  .status,
              400);
    const Cru post = pedirCru(servidor().porta(), "POST", u"/tarefas-recursos"_s, {}, bearer());
    EXPECT_EQ(post.status, 405);
    EXPECT_EQ(post.cabecalho("cache-control"), "no-store");

    // A share that stopped refuses the connection; after it the server answers nothing.
    const int porta = servidor().porta();
    aguardar(servidor().desligar());
    EXPECT_EQ(servidor().porta(), 0);
    EXPECT_TRUE(servidor().codigo().isEmpty());
    EXPECT_EQ(recusa([&]() -> QCoro::Task<> { co_await ClienteDePasta::parear(u"123456"_s, u"127.0.0.1"_s, porta); }),
              u"Não alcancei esse aparelho. Os dois estão no mesmo wi-fi?"_s);
}

// A share in a git repository of this device: when a paired device makes the share's trash
// or moves an item into it, the repository keeps the trash out of its commits first, so a
// "git add --all" made here takes the deletion, never the trashed file.
TEST_F(Compartilhando, TheSharesTrashStaysOutOfItsRepositorysCommits) {
    apoio::criarRepositorio(raiz);
    const QString exclusao = raiz + u"/.git/info/exclude"_s;
    const auto linhas = [&] {
        QFile f(exclusao);
        return f.open(QIODevice::ReadOnly) ? f.readAll().split('\n').count(".lumora-trash/") : 0;
    };
    QFile::remove(exclusao);
    aguardar(cliente->criarPasta(raiz + u"/.lumora-trash"_s));
    EXPECT_EQ(linhas(), 1);
    // A trash made before the line existed: the move into it writes the line.
    QFile::remove(exclusao);
    aguardar(cliente->mover(raiz + u"/src/main.c"_s, raiz + u"/.lumora-trash/1-main.c"_s));
    EXPECT_EQ(linhas(), 1);
    apoio::git(raiz, {u"add"_s, u"--all"_s});
    EXPECT_EQ(apoio::git(raiz, {u"diff"_s, u"--cached"_s, u"--name-only"_s}), u"src/main.c"_s);
    // Anything else made or moved writes nothing.
    QFile::remove(exclusao);
    aguardar(cliente->criarPasta(raiz + u"/outra"_s));
    aguardar(cliente->mover(raiz + u"/.gitignore"_s, raiz + u"/outra/.gitignore"_s));
    EXPECT_FALSE(QFileInfo::exists(exclusao));
}

TEST_F(Compartilhando, ReferenceReadsAreCappedPublishableAndProvedByTheirHeaders) {
    QDir().mkpath(raiz + u"/muitos"_s);
    for (int i = 0; i < 401; ++i)
        apoio::escreverArquivo(raiz + u"/muitos/f%1.txt"_s.arg(i, 3, 10, QChar(u'0')), "x");
    apoio::escreverArquivo(raiz + u"/pequeno/.env"_s, "SEGREDO=1");
    apoio::escreverArquivo(raiz + u"/pequeno/ok.txt"_s, "ok");
    apoio::escreverArquivo(raiz + u"/pequeno/dez.txt"_s, "0123456789");
    ASSERT_TRUE(QFile::link(raiz + u"/pequeno/ok.txt"_s, raiz + u"/pequeno/elo.txt"_s));
    QTemporaryDir fora;
    ASSERT_TRUE(QFile::link(fora.path(), raiz + u"/raiz-falsa"_s));

    const Cru lista = pedirCru(servidor().porta(), "GET", u"/listar"_s,
                               q({{u"c"_s, raiz + u"/muitos"_s}, {u"reference_max_items"_s, u"400"_s},
                                  {u"reference_root"_s, raiz}}),
                               bearer());
    ASSERT_EQ(lista.status, 200);
    EXPECT_EQ(lista.cabecalho("X-Lumora-Reference-Checked"), "1");
    EXPECT_EQ(lista.cabecalho("X-Lumora-Reference-Root"),
              QCryptographicHash::hash(raiz.toUtf8(), QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(json::ler(lista.corpo)["itens"].size(), 400u);

    // Through the real client: ".env" left out, links never listed.
    QStringList nomes;
    for (const auto& i : aguardar(cliente->listarParaReferencia(raiz + u"/pequeno"_s, raiz, 5'000)))
        nomes << i.nome;
    nomes.sort();
    EXPECT_EQ(nomes, (QStringList{u"dez.txt"_s, u"ok.txt"_s}));
    EXPECT_EQ(aguardar(cliente->lerBytes(raiz + u"/pequeno/dez.txt"_s, 10, 5'000, raiz)), "0123456789");

    struct Caso {
        const char* nome;
        QString c;
        QString raizDaReferencia;
        qint64 n;
    };
    const QList<Caso> casos = {
        {"one byte over", raiz + u"/pequeno/dez.txt"_s, raiz, 9},
        {"not publishable", raiz + u"/pequeno/.env"_s, raiz, 100},
        {"a folder", raiz + u"/pequeno"_s, raiz, 100},
        {"a root through a link outside", raiz + u"/pequeno/ok.txt"_s, raiz + u"/raiz-falsa"_s, 100},
        {"outside the reference root", raiz + u"/muitos/f000.txt"_s, raiz + u"/pequeno"_s, 100},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(pedirCru(servidor().porta(), "GET", u"/ler"_s,
                           q({{u"c"_s, c.c}, {u"reference_max"_s, QString::number(c.n)},
                              {u"reference_root"_s, c.raizDaReferencia}}),
                           bearer())
                      .status,
                  500);
    }
    // The reasons, from the operations themselves.
    const auto codigoDe = [](auto&& f) -> std::string {
        try {
            aguardar(f());
        } catch (const json::ErroDeFormato& e) {
            return e.what();
        }
        return "(sem erro)";
    };
    EXPECT_EQ(codigoDe([&] {
                  return servidor().lerReferenciaLimitadaParaTeste(raiz + u"/pequeno/dez.txt"_s, raiz, 9);
              }),
              "FormatException: reference_too_large");
    EXPECT_EQ(codigoDe([&] {
                  return servidor().lerReferenciaLimitadaParaTeste(raiz + u"/pequeno/elo.txt"_s, raiz, 100);
              }),
              "(sem erro)");
    EXPECT_EQ(codigoDe([&] {
                  return servidor().listarReferenciaLimitadaParaTeste(raiz + u"/raiz-falsa"_s,
                                                                      raiz + u"/raiz-falsa"_s, 10);
              }),
              "FormatException: reference_outside_project");
}

TEST(ClienteDePastaReferencias, TheClientRefusesBadLimitsBeforeAskingAndAPeerWithoutTheProof) {
    QTemporaryDir pasta;
    const QString raiz = QFileInfo(pasta.path()).canonicalFilePath();
    apoio::escreverArquivo(raiz + u"/a.txt"_s, "a");
    apoio::AparelhoQueCompartilha antigo(raiz, u"chave-0000000000"_s);
    ClienteDePasta cliente(u"127.0.0.1"_s, antigo.porta(), u"chave-0000000000"_s, antigo.impressao());
    const auto codigoDe = [](auto&& f) -> std::string {
        try {
            aguardar(f());
        } catch (const json::ErroDeFormato& e) {
            return e.what();
        }
        return "(sem erro)";
    };
    for (const std::optional<qint64> n : {std::optional<qint64>(0), std::optional<qint64>(409'601), std::optional<qint64>()})
        EXPECT_EQ(codigoDe([&] { return cliente.lerBytes(raiz + u"/a.txt"_s, n, 5'000, raiz); }),
                  "FormatException: reference_limit_invalid");
    EXPECT_EQ(codigoDe([&] { return cliente.lerBytes(raiz + u"/a.txt"_s, 10, 5'000, QString()); }),
              "FormatException: reference_limit_invalid");
    EXPECT_TRUE(antigo.pedidos().isEmpty());
    // A device that does not apply the reference checks.
    EXPECT_EQ(codigoDe([&] { return cliente.lerBytes(raiz + u"/a.txt"_s, 10, 5'000, raiz); }),
              "FormatException: reference_peer_requires_update");
    EXPECT_EQ(codigoDe([&] { return cliente.listarParaReferencia(raiz, raiz, 5'000); }),
              "FormatException: reference_peer_requires_update");
}

TEST_F(Compartilhando, TheTaskSnapshotNeedsThePermissionTheSameAccountAndTheFolder) {
    QDir().mkpath(raiz + u"/sub"_s);
    QTemporaryDir fora;
    for (int i = 0; i < 5; ++i)
        tarefas << tarefaEm(u"t%1"_s.arg(i), i == 0 ? raiz + u"/sub"_s : raiz);
    tarefas << tarefaEm(u"longe"_s, fora.path());
    tarefas << tarefaEm(u"agente"_s, raiz, models::EstadoTarefa::rodando, models::TipoTarefa::agente);
    tarefas.prepend(tarefaEm(u"parada"_s, raiz, models::EstadoTarefa::parada));
    tarefas[1].conversaId = u"c-visivel"_s;
    const qint64 agora = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < 10; ++i) {
        AmostraRecursosTarefa a;
        a.em = agora - (10 - i) * 1000;
        a.cpuPc = i;
        a.memoriaPcMb = i == 3 ? std::optional<double>(-1) : std::optional<double>(100);
        amostras[u"t0"_s] << a;
    }
    MissaoNaPasta m;
    m.estado = u"ativa"_s;
    m.ciclo = 3;
    m.concluidas = 1;
    m.total = 2;
    m.custoCentavos = 42;
    for (int i = 0; i < 35; ++i)
        m.marcos << MarcoDaMissaoNaPasta{i, i / 5, i % 2 == 0};
    missao = m;

    const Json j = aguardar(cliente->recursosDasTarefas());
    EXPECT_EQ(j["metricsEnabled"], true);
    ASSERT_EQ(j["tasks"].size(), 4u);
    // Running ones first (the stopped one was newest), samples 0, 3, 6, 9 with bad values left out.
    const Json& primeira = j["tasks"][0];
    EXPECT_EQ(json::qs(primeira["state"]), u"rodando"_s);
    ASSERT_EQ(primeira["resources"].size(), 4u);
    QList<double> cpus;
    for (const Json& a : primeira["resources"])
        cpus << a["cpuPc"].get<double>();
    EXPECT_EQ(cpus, (QList<double>{0, 3, 6, 9}));
    EXPECT_FALSE(primeira["resources"][1].contains("memoryPcMb"));
    EXPECT_EQ(primeira["missionState"], "ativa");
    EXPECT_EQ(primeira["timeline"].size(), 30u);
    EXPECT_EQ(primeira["timeline"][0]["at"], 5);
    EXPECT_EQ(primeira["costCentavos"], 42);
    EXPECT_FALSE(j["tasks"][1].contains("missionState"));

    const QByteArray desligado = "{\"metricsEnabled\":false,\"tasks\":[]}";
    permitido = false;
    EXPECT_EQ(json::bytes(aguardar(cliente->recursosDasTarefas())), desligado);
    permitido = true;
    dono = u"outra-conta"_s;
    EXPECT_EQ(json::bytes(aguardar(servidor().recursosDasTarefasParaTeste())), desligado);
}
