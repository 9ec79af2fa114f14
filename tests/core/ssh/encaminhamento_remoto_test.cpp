// The remote port forward against a real sshd on loopback: connections made on the host's
// forwarded port reach a listener on this computer, sixteen at once and not one more, and
// closing cancels the forward once, after which no connection reaches this computer.

#include "core/ssh/encaminhamento_remoto.h"

#include "apoio/sshd_local.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/terminal/terminal.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using encaminhamento_remoto::Encaminhamento;

namespace {

// A listener on this computer's loopback that echoes every connection, counting them.
class Eco {
public:
    Eco() {
        _escuta = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_escuta, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(_escuta, 64);
        socklen_t n = sizeof a;
        ::getsockname(_escuta, reinterpret_cast<sockaddr*>(&a), &n);
        _porta = ntohs(a.sin_port);
        _aceitar = std::thread([this] {
            while (!_parar) {
                pollfd p{_escuta, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) continue;
                const int s = ::accept4(_escuta, nullptr, nullptr, SOCK_CLOEXEC);
                if (s < 0) continue;
                ++_aceitas;
                _aceitos.push_back(s);
                _ecos.emplace_back([s] {
                    char b[4096];
                    for (;;) {
                        const ssize_t r = ::recv(s, b, sizeof b, 0);
                        if (r <= 0 || ::send(s, b, size_t(r), MSG_NOSIGNAL) != r) break;
                    }
                    // The other side ended: this one ends too (the socket is closed at the end).
                    ::shutdown(s, SHUT_WR);
                });
            }
        });
    }
    ~Eco() {
        _parar = true;
        _aceitar.join();
        ::close(_escuta);
        for (const int s : _aceitos)
            ::shutdown(s, SHUT_RDWR);
        for (std::thread& t : _ecos)
            t.join();
        for (const int s : _aceitos)
            ::close(s);
    }
    quint16 porta() const { return _porta; }
    int aceitas() const { return _aceitas; }

private:
    int _escuta = -1;
    quint16 _porta = 0;
    std::atomic<bool> _parar{false};
    std::atomic<int> _aceitas{0};
    std::thread _aceitar;
    // Touched by the accepting thread only, until it is joined.
    std::vector<int> _aceitos;
    std::vector<std::thread> _ecos;
};

// A connection to the host's forwarded port, as a client on the host makes it; reads give up
// after 5 s.
int conectar(quint16 porta) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(porta);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    timeval limite{5, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
    return s;
}

// Sends `texto` and reads as many bytes back; what came back (short when the connection ended).
QByteArray ida(int s, const QByteArray& texto) {
    if (::send(s, texto.constData(), size_t(texto.size()), MSG_NOSIGNAL) != texto.size()) return {};
    QByteArray volta;
    char b[256];
    while (volta.size() < texto.size()) {
        const ssize_t r = ::recv(s, b, sizeof b, 0);
        if (r <= 0) break;
        volta.append(b, qsizetype(r));
    }
    return volta;
}

// Whether the other side closed the connection (not merely silent for 5 s).
bool fechadaDoOutroLado(int s) {
    char b;
    const ssize_t r = ::recv(s, &b, 1, 0);
    return r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

class EncaminhamentoRemoto : public ::testing::Test {
protected:
    void SetUp() override {
        partes_da_raiz::refazerChavesConhecidas();
        if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable())
            GTEST_SKIP() << "/usr/sbin/sshd is not installed (Debian package openssh-server)";
        // The server notes the global requests it gets.
        sshd.acrescentarAoConfig(u"LogLevel DEBUG1"_s);
        ASSERT_TRUE(sshd.iniciar()) << "sshd did not start; its log is " << sshd.registro().toStdString();
        aguardar(terminal.conectar(
            Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
        cliente = terminal.clienteSsh();
        ASSERT_TRUE(cliente);
    }
    void TearDown() override {
        aguardar(terminal.desconectar());
        partes_da_raiz::refazerChavesConhecidas();
        sshd.parar();
    }
    QByteArray registro() const {
        QFile f(sshd.registro());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // How many times the server's log notes `pedido`.
    int vezesNoRegistro(const QByteArray& pedido) const {
        QFile f(sshd.registro());
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count(pedido)) : -1;
    }

    apoio::SshdLocal sshd;
    Terminal terminal{servicos::terminais()};
    std::shared_ptr<ClienteSsh> cliente;
};

} // namespace

TEST_F(EncaminhamentoRemoto, SixteenConnectionsAreCarriedAtOnceAndOneMoreIsClosedAsItArrives) {
    Eco eco;
    const std::shared_ptr<Encaminhamento> f = aguardar(Encaminhamento::abrir(cliente, eco.porta()));
    ASSERT_GT(f->portaRemota(), 0);
    ASSERT_NE(f->portaRemota(), eco.porta());
    // The server was asked to listen on its own loopback address, on a port it chooses.
    EXPECT_EQ(vezesNoRegistro("tcpip-forward listen 127.0.0.1 port 0"), 1);

    std::vector<int> abertas;
    for (int i = 0; i < Encaminhamento::kConexoesMaximas; ++i) {
        const int s = conectar(f->portaRemota());
        ASSERT_GE(s, 0);
        abertas.push_back(s);
        const QByteArray texto = "ida " + QByteArray::number(i);
        ASSERT_EQ(ida(s, texto), texto) << i;
    }
    const int demais = conectar(f->portaRemota());
    ASSERT_GE(demais, 0) << "the host's listener takes the connection before it is forwarded";
    EXPECT_TRUE(fechadaDoOutroLado(demais));
    ::close(demais);
    // The sixteen go on working.
    for (int i = 0; i < Encaminhamento::kConexoesMaximas; ++i)
        EXPECT_EQ(ida(abertas[size_t(i)], "volta"), "volta") << i;
    EXPECT_EQ(eco.aceitas(), Encaminhamento::kConexoesMaximas);

    // One ended makes room for another.
    ::close(abertas.back());
    abertas.pop_back();
    int outra = -1;
    QByteArray resposta;
    for (int tentativa = 0; tentativa < 50 && resposta != "nova"; ++tentativa) {
        if (outra >= 0) ::close(outra);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        outra = conectar(f->portaRemota());
        resposta = ida(outra, "nova");
    }
    EXPECT_EQ(resposta, "nova");
    ::close(outra);
    for (const int s : abertas)
        ::close(s);
    f->fechar();
}

TEST_F(EncaminhamentoRemoto, ClosingTwiceCancelsTheForwardOnceAndNoLaterConnectionGetsThrough) {
    Eco eco;
    const std::shared_ptr<Encaminhamento> f = aguardar(Encaminhamento::abrir(cliente, eco.porta()));
    const quint16 porta = f->portaRemota();
    ASSERT_GT(porta, 0);
    f->fechar();
    f->fechar();
    EXPECT_TRUE(apoio::girarAte([&] { return vezesNoRegistro("rtype cancel-tcpip-forward") >= 1; }, 5'000));
    apoio::girarAte([] { return false; }, 300);
    EXPECT_EQ(vezesNoRegistro("rtype cancel-tcpip-forward"), 1) << registro().toStdString();

    const int depois = conectar(porta);
    if (depois >= 0) {
        EXPECT_TRUE(fechadaDoOutroLado(depois));
        ::close(depois);
    }
    EXPECT_EQ(eco.aceitas(), 0);
}

TEST_F(EncaminhamentoRemoto, AServerThatForbidsForwardingIsRefusedWithItsText) {
    aguardar(terminal.desconectar());
    sshd.parar();
    sshd.acrescentarAoConfig(u"AllowTcpForwarding no"_s);
    ASSERT_TRUE(sshd.iniciar()) << sshd.registro().toStdString();
    aguardar(
        terminal.conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
    cliente = terminal.clienteSsh();
    ASSERT_TRUE(cliente);
    try {
        aguardar(Encaminhamento::abrir(cliente, 1));
        ADD_FAILURE() << "the forward opened on a server that forbids it";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), u"O servidor recusou a ponte privada de aprovação.");
    }
}
