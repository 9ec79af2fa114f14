/*
 * Checks the bridge's wire rules first as plain functions fed literal text, then as real sockets
 * talking over loopback. The function tests settle which addresses count as private, how
 * endpoints, lines, probes and invitations are read, and what gets them refused. The socket tests
 * put a raw QTcpSocket at one end and a channel at the other, so the test decides which bytes are
 * sent and where they are cut. The last test joins the parts: a UDP answerer asks the TCP listener
 * for its current port, and a client then connects there.
 */
#include "ia_local/ponte/ponte_protocolo.h"

#include "apoio/tarefa.h"
#include "core/portas/chaves_da_fila.h"
#include "ia_local/ponte/ponte_transporte.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

TEST(PonteProtocolo, EnderecosPrivados) {
    const std::vector<std::pair<const char*, bool>> casos{
        {"10.0.0.1", true},        {"172.15.0.1", false},  {"172.16.0.1", true},   {"172.31.255.255", true},
        {"172.32.0.1", false},     {"192.168.1.20", true}, {"192.169.0.1", false}, {"8.8.8.8", false},
        {"127.0.0.1", true},       {"169.254.3.4", true},  {"::1", true},          {"::ffff:10.0.0.1", true},
        {"::ffff:8.8.8.8", false}, {"fd12::1", true},      {"fc00::5", true},      {"fe80::1", true},
        {"2001:db8::1", false},    {"0.0.0.0", false},
    };
    for (const auto& [texto, privado] : casos)
        EXPECT_EQ(PonteProtocolo::enderecoPrivado(QHostAddress(QString::fromLatin1(texto))), privado)
            << texto;
    // A default-constructed QHostAddress is null, which is what text that fails to parse also
    // gives, so it must not count as private.
    EXPECT_FALSE(PonteProtocolo::enderecoPrivado(QHostAddress()));
}

// Every virtual interface in the list holds an address that would pass as private, so its name
// alone must rule it out. "Br-1234" shows that the name match ignores case.
TEST(PonteProtocolo, EnderecosLocaisPulamPontesVirtuaisLoopbackELinkLocal) {
    const QList<PonteProtocolo::InterfaceDaPonte> interfaces{
        {u"lo"_s, {QHostAddress(u"127.0.0.1"_s), QHostAddress(u"::1"_s)}},
        {u"en0"_s,
         {QHostAddress(u"192.168.1.20"_s), QHostAddress(u"fe80::1"_s), QHostAddress(u"fd12::1"_s),
          QHostAddress(u"8.8.8.8"_s)}},
        {u"docker0"_s, {QHostAddress(u"172.17.0.1"_s)}},
        {u"vmnet8"_s, {QHostAddress(u"192.168.50.1"_s)}},
        {u"Br-1234"_s, {QHostAddress(u"10.1.0.1"_s)}},
        {u"veth9"_s, {QHostAddress(u"10.2.0.1"_s)}},
        {u"virbr0"_s, {QHostAddress(u"10.3.0.1"_s)}},
        {u"lxcbr0"_s, {QHostAddress(u"10.4.0.1"_s)}},
        {u"wlan0"_s, {QHostAddress(u"::ffff:10.0.0.7"_s)}},
    };
    // From en0 the link-local and public addresses drop out, and wlan0's mapped address comes out
    // in plain dotted form. Order follows the input. IPv6 endpoints carry no brackets, so whoever
    // reads them has to split at the last colon.
    EXPECT_EQ(PonteProtocolo::enderecosDeParaTeste(interfaces, 47815),
              QStringList({u"192.168.1.20:47815"_s, u"fd12::1:47815"_s, u"10.0.0.7:47815"_s}));
    // The machine's own list never holds loopback.
    for (const QString& e : apoio::aguardar(PonteProtocolo::enderecosLocais(5000))) {
        // This depends on the machine running the test: with no usable interface the list is empty
        // and the loop checks nothing.
        EXPECT_FALSE(e.startsWith(u"127."_s)) << e;
        EXPECT_TRUE(e.endsWith(u":5000"_s)) << e;
    }
}

TEST(PonteProtocolo, MarcaDoPcELeituraDeEndpoints) {
    // The mark is the first ten characters of the id's base64 text. It has a fixed length, so a
    // short id is filled up with x: "pc" encodes to "cGM" and gets seven more, and an empty id
    // gives ten.
    EXPECT_EQ(PonteProtocolo::marcaDoPc(u"AbCdEfGhIjKlMnOp"_s),
              ChavesDaFila::b64("AbCdEfGhIjKlMnOp").left(10));
    EXPECT_EQ(PonteProtocolo::marcaDoPc(u"pc"_s), u"cGMxxxxxxx"_s);
    EXPECT_EQ(PonteProtocolo::marcaDoPc(QString()), u"xxxxxxxxxx"_s);

    struct Caso {
        const char* texto;
        std::optional<std::pair<const char*, quint16>> destino;
    };
    // The port is what follows the last colon, so "fd12::1:47815" gives host fd12::1. An
    // unreadable port, or one above 65535 such as 99999, falls back to 47815 and keeps the host. A
    // missing colon or an empty host yields nothing at all.
    const std::vector<Caso> casos{
        {"10.0.0.2:47900", {{"10.0.0.2", 47900}}},
        {"fd12::1:47815", {{"fd12::1", 47815}}},
        {"10.0.0.2:abc", {{"10.0.0.2", 47815}}},
        {"10.0.0.2:99999", {{"10.0.0.2", 47815}}},
        {":47815", std::nullopt},
        {"10.0.0.2", std::nullopt},
        {"", std::nullopt},
    };
    for (const Caso& c : casos) {
        const auto d = PonteProtocolo::lerEndpoint(QString::fromLatin1(c.texto));
        // Has to be an ASSERT: past this point both optionals are known to agree, so testing d
        // alone is enough before dereferencing c.destino.
        ASSERT_EQ(d.has_value(), c.destino.has_value()) << c.texto;
        if (!d) continue;
        EXPECT_EQ(d->host, QString::fromLatin1(c.destino->first)) << c.texto;
        EXPECT_EQ(d->porta, c.destino->second) << c.texto;
    }
}

// What a phone dials of an invitation's or a state frame's endpoints: literal private
// addresses only, each once, a few at most, in the order given.
TEST(PonteProtocolo, DestinosParaDiscarSoIpsPrivadosLiteraisUmaVezEPoucos) {
    // Flattens the destinations into strings so a mismatch prints readably. The separator is a bar
    // because IPv6 hosts contain colons themselves.
    const auto destinos = [](const QStringList& l) {
        QStringList r;
        for (const auto& d : PonteProtocolo::destinosParaDiscar(l))
            r << d.host + u'|' + QString::number(d.porta);
        return r;
    };
    const struct {
        const char* caso;
        QStringList entrada;
        QStringList saida;
    } casos[] = {
        {"private and loopback literals",
         {u"192.168.1.20:47815"_s, u"127.0.0.1:5000"_s, u"fd12::1:47815"_s},
         {u"192.168.1.20|47815"_s, u"127.0.0.1|5000"_s, u"fd12::1|47815"_s}},
        {"host names are never looked up",
         {u"localhost:47815"_s, u"pc.local:47815"_s, u"10.0.0.2:1"_s},
         {u"10.0.0.2|1"_s}},
        {"public addresses are no computer of this bridge", {u"8.8.8.8:47815"_s, u"2001:db8::1:47815"_s}, {}},
        {"repeats, in any spelling, once",
         {u"10.0.0.2:47815"_s, u"10.0.0.2:47815"_s, u"::ffff:10.0.0.2:47815"_s},
         {u"10.0.0.2|47815"_s}},
        {"no port or an unreadable one", {u"10.0.0.3"_s, u"10.0.0.3:abc"_s}, {u"10.0.0.3|47815"_s}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(destinos(c.entrada), c.saida);
    }
    QStringList mil;
    for (int i = 0; i < 1'000; ++i)
        mil << u"10.0."_s + QString::number(i / 250) + u'.' + QString::number(i % 250 + 1) + u":47815"_s;
    const auto poucos = PonteProtocolo::destinosParaDiscar(mil);
    ASSERT_EQ(int(poucos.size()), PonteProtocolo::kDestinosMaximos);
    EXPECT_EQ(poucos.front().host, u"10.0.0.1"_s);
}

TEST(PonteProtocolo, LeituraDeLinhasAceitaSoObjetos) {
    // The trailing carriage return is JSON whitespace, so a line ended with CRLF still parses
    // after the split at the line feed.
    EXPECT_EQ(PonteProtocolo::lerLinha(u"{\"t\":\"ola\"}\r"_s), Json({{"t", "ola"}}));
    // Valid JSON that is not an object is refused just like broken text. The run of 300 open
    // brackets checks that deep nesting also ends in an empty result.
    for (const QString& ruim : {u"[1]"_s, u"\"x\""_s, u"{"_s, QString(), u"nulo"_s, QString(300, u'[')})
        EXPECT_FALSE(PonteProtocolo::lerLinha(ruim).has_value()) << ruim;
}

// Starts from one probe that is answered and then changes one condition at a time, so each refusal
// has a single cause.
TEST(PonteProtocolo, RespostaDaDescobertaSoAoPcCertoDeOrigemPrivadaComOuvinte) {
    const QString marca = PonteProtocolo::marcaDoPc(u"AbCdEfGhIjKlMnOp"_s);
    const QByteArray sonda = PonteProtocolo::sondaDaDescoberta(marca);
    const QHostAddress casa(u"192.168.1.20"_s);
    EXPECT_EQ(PonteProtocolo::respostaDaDescoberta(sonda, casa, marca, 47815),
              "LMP!" + marca.toUtf8() + ":47815");
    EXPECT_FALSE(PonteProtocolo::respostaDaDescoberta(sonda, QHostAddress(u"8.8.8.8"_s), marca, 47815));
    EXPECT_FALSE(PonteProtocolo::respostaDaDescoberta(PonteProtocolo::sondaDaDescoberta(u"outroxxxxx"_s),
                                                      casa, marca, 47815));
    // Without a listening TCP port there is nothing to announce, so even a matching probe gets
    // silence.
    EXPECT_FALSE(PonteProtocolo::respostaDaDescoberta(sonda, casa, marca, std::nullopt));
    // The whole datagram must match: one extra byte after a correct probe is enough for no answer.
    // The next case holds a byte that is not valid UTF-8.
    EXPECT_FALSE(PonteProtocolo::respostaDaDescoberta(sonda + "\n", casa, marca, 47815));
    EXPECT_FALSE(PonteProtocolo::respostaDaDescoberta("LMP?\xff", casa, marca, 47815));
}

TEST(ConviteDaPonte, TextoIdaEVoltaEMotivosDeRecusa) {
    ConviteDaPonte c;
    c.pc = u"AbCdEfGhIjKlMnOp"_s;
    c.n = u"Estação ✓"_s;
    c.k = QByteArray(32, '\x05');
    c.s = QByteArray(16, '\x06');
    c.e = {u"192.168.1.20:47815"_s};
    // The expiry lies 300'000 past the clock value handed to the reader below. The reader takes
    // the current time as an argument, which keeps the test independent of the real clock.
    c.x = 1'700'000'300'000;
    const QString texto = c.texto();
    ASSERT_TRUE(texto.startsWith(u"lumoraponte:1:"_s));
    const ConviteDaPonte lido = ConviteDaPonte::ler(texto, 1'700'000'000'000);
    EXPECT_EQ(lido.pc, c.pc);
    EXPECT_EQ(lido.n, c.n);
    EXPECT_EQ(lido.k, c.k);
    EXPECT_EQ(lido.s, c.s);
    EXPECT_EQ(lido.e, c.e);
    EXPECT_EQ(lido.x, c.x);

    // Makes a variant of the valid invitation that differs in one field: strips the 14 characters
    // of "lumoraponte:1:", decodes the JSON, changes the field and encodes it again. A discarded
    // Json value stands for removing the field.
    const auto comCampo = [&](const char* chave, Json valor) -> QString {
        Json o = json::ler(ChavesDaFila::deB64(texto.mid(14)));
        if (valor.is_discarded())
            o.erase(chave);
        else
            o[chave] = valor;
        return u"lumoraponte:1:"_s + ChavesDaFila::b64(json::bytes(o));
    };
    // "outro" means the text is not an invitation of this version, "formato" that its content is
    // malformed, and "vencido" that it is well formed but past its time. The key and secret cases
    // are one byte short, at 31 and 15. The expired case is 1 below the clock value. 9.3e18 and
    // its unsigned twin exceed the largest signed 64-bit integer, about 9.22e18, so converting
    // them without a range check would go wrong.
    const std::vector<std::pair<QString, const char*>> casos{
        {u"lumoraponte:2:abc"_s, "outro"},
        {u"https://exemplo"_s, "outro"},
        {u"lumoraponte:1:@@"_s, "formato"},
        {QString(u"lumoraponte:1:"_s + ChavesDaFila::b64("[1,2]")), "formato"},
        {comCampo("pc", ""), "formato"},
        {comCampo("k", json::js(ChavesDaFila::b64(QByteArray(31, 'k')))), "formato"},
        {comCampo("s", json::js(ChavesDaFila::b64(QByteArray(15, 's')))), "formato"},
        {comCampo("x", Json::value_t::discarded), "formato"},
        {comCampo("x", 1'699'999'999'999), "vencido"},
        // Only an integer in range is an expiry.
        {comCampo("x", 1e300), "formato"},
        {comCampo("x", -1e300), "formato"},
        {comCampo("x", 9.3e18), "formato"},
        {comCampo("x", 1'700'000'300'000.75), "formato"},
        {comCampo("x", 1.5), "formato"},
        {comCampo("x", Json(quint64(9'300'000'000'000'000'000ull))), "formato"},
        {comCampo("x", "1700000300000"), "formato"},
        {QString(u"lumoraponte:1:"_s + QString(20'000, u'A')), "formato"},
    };
    for (const auto& [t, motivo] : casos) {
        try {
            ConviteDaPonte::ler(t, 1'700'000'000'000);
            // Reached only when the reader did not throw. It records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "aceitou " << t.left(60);
        } catch (const ConviteInvalido& e) {
            EXPECT_EQ(e.motivo(), QString::fromLatin1(motivo)) << t.left(60);
        }
    }
    // A longer secret is accepted.
    EXPECT_EQ(
        ConviteDaPonte::ler(comCampo("s", json::js(ChavesDaFila::b64(QByteArray(24, 's')))), 0).s.size(), 24);
}

// ---- Sockets on loopback

namespace {

// A connected pair on loopback: the channel under test on one side and a bare socket on the other.
// The constructor must listen before it connects, because the port is chosen by the system and
// read back from the server.
struct ParTcp {
    std::unique_ptr<QTcpServer> servidor = std::make_unique<QTcpServer>();
    std::unique_ptr<QTcpSocket> bruto; // the far end, written byte by byte by the test
    std::unique_ptr<CanalTcp> canal;

    ParTcp() {
        EXPECT_TRUE(servidor->listen(QHostAddress::LocalHost, 0));
        canal = apoio::aguardar(CanalTcp::conectar(u"127.0.0.1"_s, servidor->serverPort()));
        // The client's connect can finish before the server has picked up the connection, so the
        // pending socket is waited for separately.
        EXPECT_TRUE(apoio::girarAte([&] { return servidor->hasPendingConnections(); }, 10'000));
        bruto.reset(servidor->nextPendingConnection());
        // QTcpServer makes the accepted socket its child; detaching it leaves the unique_ptr as
        // sole owner.
        bruto->setParent(nullptr);
    }
    // Drains the write and then lets the event loop run for 20 ms, giving the channel time to read
    // this piece before the next is sent. Without the pause, successive calls could arrive merged,
    // and the split-line tests would no longer exercise a split.
    void escrever(const QByteArray& b) {
        bruto->write(b);
        bruto->flush();
        apoio::girarAte([&] { return bruto->bytesToWrite() == 0; }, 10'000);
        QTest::qWait(20);
    }
};

// Reads up to n lines but stops at the end of input, so a result shorter than n means the channel
// ended first. Callers use this by asking for more than they expect.
std::vector<QString> ler(CanalDaPonte& c, int n) {
    std::vector<QString> saida;
    for (int i = 0; i < n; ++i) {
        auto q = apoio::aguardar(c.proximo(), 20'000);
        if (!q) break;
        saida.push_back(*q);
    }
    return saida;
}

} // namespace

TEST(CanalTcp, LinhasJuntasPartidasVaziasECrlf) {
    ParTcp par;
    // Two frames in one segment, then one over three segments with a character cut in two.
    par.escrever("{\"a\":1}\n{\"b\":2}\n");
    const QByteArray euro = "€"; // three bytes
    // The first piece ends after one of the euro sign's three bytes. Decoding each segment by
    // itself would turn the fragments into replacement characters, so the channel must hold the
    // bytes until the line is complete.
    par.escrever("{\"c\":\"" + euro.left(1));
    par.escrever(euro.mid(1, 1));
    // The two empty lines are swallowed, so the next delivered line is the fourth. Its carriage
    // return is kept by the channel and left to the JSON reader.
    par.escrever(euro.mid(2) + "\"}\n\n\n{\"d\":4}\r\n");
    const auto quadros = ler(*par.canal, 4);
    ASSERT_EQ(quadros.size(), 4u);
    EXPECT_EQ(quadros[0], u"{\"a\":1}"_s);
    EXPECT_EQ(quadros[1], u"{\"b\":2}"_s);
    EXPECT_EQ(quadros[2], u"{\"c\":\"€\"}"_s);
    EXPECT_EQ(quadros[3], u"{\"d\":4}\r"_s);
    EXPECT_EQ(PonteProtocolo::lerLinha(quadros[3]), Json({{"d", 4}}));

    // Sending adds the line feed; malformed bytes arrive replaced, not dropped.
    par.canal->enviar(u"{\"op\":\"ping\"}"_s);
    // The text is 13 bytes long, and the added line feed makes 14.
    ASSERT_TRUE(apoio::girarAte([&] { return par.bruto->bytesAvailable() >= 14; }, 10'000));
    EXPECT_EQ(par.bruto->readAll(), "{\"op\":\"ping\"}\n");
    par.escrever("\xff\n");
    EXPECT_EQ(ler(*par.canal, 1), std::vector<QString>{QString(QChar::ReplacementCharacter)});

    // The far end closing ends the input.
    par.bruto->disconnectFromHost();
    EXPECT_EQ(apoio::aguardar(par.canal->proximo(), 20'000), std::nullopt);
    EXPECT_TRUE(par.canal->fechado());
}

TEST(CanalTcp, LinhaSemFimAlemDoLimiteFechaOCanalSemEntregar) {
    ParTcp par;
    // This short line must come first: the opening line has a much smaller limit, and the long one
    // below would otherwise hit that limit instead of the one tested here.
    par.escrever("{\"antes\":1}\n");
    // Exactly the limit stays open; one character more closes.
    par.escrever(QByteArray(PonteProtocolo::kMaximoDaLinha, 'a'));
    // The payload is large, so this allows more time than the wait inside escrever, whose outcome
    // is not checked there.
    apoio::girarAte([&] { return par.bruto->bytesToWrite() == 0; }, 30'000);
    QTest::qWait(200);
    EXPECT_FALSE(par.canal->fechado());
    par.escrever("a");
    ASSERT_TRUE(apoio::girarAte([&] { return par.canal->fechado(); }, 30'000));
    // What arrived before is still read, then the end; nothing of the long line.
    EXPECT_EQ(ler(*par.canal, 5), std::vector<QString>{u"{\"antes\":1}"_s});
    // Sending after the close does nothing and closing again is harmless.
    par.canal->enviar(u"{}"_s);
    par.canal->fechar();
}

// The first line is a hello, a pairing request or their answer: a peer that has sent
// nothing else yet may not make it longer than 64 KiB, terminated or not; after it, lines as
// long as a sealed chat may be.
TEST(CanalTcp, APrimeiraLinhaEPequena) {
    // The two terminated cases show that the line feed does not count towards the limit. The
    // unterminated one shows that the channel closes without waiting for a line end that may never
    // come.
    const struct {
        const char* caso;
        QByteArray primeira;
        bool fecha;
    } casos[] = {
        {"at the limit, terminated", QByteArray(CanalTcp::kMaximoDaPrimeiraLinha, 'a') + '\n', false},
        {"one more, terminated", QByteArray(CanalTcp::kMaximoDaPrimeiraLinha + 1, 'a') + '\n', true},
        {"one more, unterminated", QByteArray(CanalTcp::kMaximoDaPrimeiraLinha + 1, 'a'), true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ParTcp par;
        par.escrever(c.primeira);
        if (c.fecha) {
            ASSERT_TRUE(apoio::girarAte([&] { return par.canal->fechado(); }, 30'000));
            EXPECT_EQ(apoio::aguardar(par.canal->proximo(), 20'000), std::nullopt)
                << "nothing of it delivered";
            continue;
        }
        EXPECT_EQ(ler(*par.canal, 1).front().size(), CanalTcp::kMaximoDaPrimeiraLinha);
        // Later lines may be long.
        par.escrever(QByteArray(CanalTcp::kMaximoDaPrimeiraLinha * 4, 'b') + '\n');
        EXPECT_EQ(ler(*par.canal, 1).front().size(), CanalTcp::kMaximoDaPrimeiraLinha * 4);
        EXPECT_FALSE(par.canal->fechado());
    }
}

TEST(CanalTcp, ConexaoRecusadaOuFechamentoLocal) {
    // A port nobody listens on.
    quint16 livre = 0;
    {
        // Listening on port 0 obtains a port from the system, and leaving the scope closes it
        // again, so the number very likely has no listener when the connect runs.
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        livre = s.serverPort();
    }
    EXPECT_THROW(apoio::aguardar(CanalTcp::conectar(u"127.0.0.1"_s, livre)), PonteSemConexao);

    ParTcp par;
    // A reader waiting when the channel closes gets the end.
    auto espera = par.canal->proximo();
    par.canal->fechar();
    EXPECT_EQ(apoio::aguardar(std::move(espera), 10'000), std::nullopt);
    // A local close must also reach the peer, not merely end the local reader.
    ASSERT_TRUE(
        apoio::girarAte([&] { return par.bruto->state() == QAbstractSocket::UnconnectedState; }, 10'000));
}

TEST(DescobertaDaPonte, RespondeComAPortaDoOuvinteMesmoQuando47815EstaOcupada) {
    const QString marca = PonteProtocolo::marcaDoPc(u"AbCdEfGhIjKlMnOp"_s);
    // Sends one datagram and waits up to 1.5 seconds. An empty optional means silence, so every
    // probe expected to go unanswered costs that full time.
    const auto sondar = [](quint16 porta, const QByteArray& carga) -> std::optional<QByteArray> {
        QUdpSocket cliente;
        EXPECT_TRUE(cliente.bind(QHostAddress::LocalHost, 0));
        cliente.writeDatagram(carga, QHostAddress::LocalHost, porta);
        if (!apoio::girarAte([&] { return cliente.hasPendingDatagrams(); }, 1'500)) return std::nullopt;
        return cliente.receiveDatagram().data();
    };

    // 47815 held here (or by someone else already): the listener falls back to a free port.
    QTcpServer ocupante;
    ocupante.listen(QHostAddress::LocalHost, PonteProtocolo::kPortaTcp);
    OuvinteTcpDaPonte ouvinte;
    ASSERT_TRUE(ouvinte.ouvir(QHostAddress::LocalHost, PonteProtocolo::kPortaTcp));
    ASSERT_TRUE(ouvinte.porta().has_value());
    // Listening succeeds although the requested port is taken, so callers must read the real port
    // from porta() and never assume the one they asked for.
    EXPECT_NE(*ouvinte.porta(), PonteProtocolo::kPortaTcp);

    // The port is passed as a function, not a number, so the answer follows the listener's current
    // state. The lambda refers to ouvinte, which is declared earlier and therefore outlives the
    // answerer.
    DescobertaDaPonte descoberta(marca, [&] { return ouvinte.porta(); });
    QUdpSocket reserva; // an ephemeral UDP port for the answerer
    ASSERT_TRUE(reserva.bind(QHostAddress::LocalHost, 0));
    const quint16 portaUdp = reserva.localPort();
    // The reservation has to be released before the answerer binds the same port number.
    reserva.close();
    ASSERT_TRUE(descoberta.ouvir(QHostAddress::LocalHost, portaUdp));

    EXPECT_EQ(sondar(portaUdp, PonteProtocolo::sondaDaDescoberta(marca)),
              "LMP!" + marca.toUtf8() + ':' + QByteArray::number(*ouvinte.porta()));
    EXPECT_EQ(sondar(portaUdp, PonteProtocolo::sondaDaDescoberta(u"outroxxxxx"_s)), std::nullopt);

    // A connection to the listener comes out as a channel.
    std::unique_ptr<CanalTcp> aceito;
    // The handler is set before the client connects, so it is in place when the connection
    // arrives.
    ouvinte.aoAceitar([&](std::unique_ptr<CanalTcp> c) { aceito = std::move(c); });
    auto cliente = apoio::aguardar(CanalTcp::conectar(u"127.0.0.1"_s, *ouvinte.porta()));
    ASSERT_TRUE(apoio::girarAte([&] { return aceito != nullptr; }, 10'000));
    cliente->enviar(u"{\"t\":\"ola\"}"_s);
    EXPECT_EQ(ler(*aceito, 1), std::vector<QString>{u"{\"t\":\"ola\"}"_s});

    // The listener down: no answer.
    ouvinte.parar();
    EXPECT_EQ(sondar(portaUdp, PonteProtocolo::sondaDaDescoberta(marca)), std::nullopt);

    // With 47815 free the listener takes it and the answer names it.
    ocupante.close();
    OuvinteTcpDaPonte naPadrao;
    // Both conditions are needed, since ouvir also succeeds on a fallback port. If another process
    // holds 47815, this part is skipped.
    if (naPadrao.ouvir(QHostAddress::LocalHost, PonteProtocolo::kPortaTcp) &&
        naPadrao.porta() == PonteProtocolo::kPortaTcp) {
        DescobertaDaPonte outra(marca, [&] { return naPadrao.porta(); });
        // Frees the UDP port first, because the second answerer binds that same port on the next
        // line.
        descoberta.parar();
        ASSERT_TRUE(outra.ouvir(QHostAddress::LocalHost, portaUdp));
        EXPECT_EQ(sondar(portaUdp, PonteProtocolo::sondaDaDescoberta(marca)),
                  "LMP!" + marca.toUtf8() + ":47815");
    }
}
