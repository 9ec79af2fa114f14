#include "core/ssh/encaminhamento_remoto.h"

#include "core/base/erros.h"
#include "core/ssh/cliente_ssh.h"
#include "core/texto/idioma.h"

#include <QByteArray>
#include <QList>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace encaminhamento_remoto {

namespace {

constexpr qsizetype kPendenteMaximo = 1 << 20;
constexpr auto kPausa = std::chrono::milliseconds(10);

struct Conexao {
    ssh_channel canal = nullptr;
    int socket = -1;
    QByteArray paraLocal;
    QByteArray paraRemoto;
    bool fimRemoto = false;
    bool fimLocal = false;
    bool eofEnviado = false;
};

// A non-blocking connection to 127.0.0.1:`porta`; -1 when it cannot be made.
int conectarLocal(quint16 porta) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(porta);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) | O_NONBLOCK);
    return s;
}

} // namespace

struct Estado {
    std::shared_ptr<ClienteSsh> cliente;
    quint16 portaLocal = 0;
    int portaRemota = 0;
    std::atomic<bool> pedirFecho{false};
};

namespace {

void fecharConexao(Conexao& c) {
    if (c.canal) {
        ssh_channel_close(c.canal);
        ssh_channel_free(c.canal);
        c.canal = nullptr;
    }
    if (c.socket >= 0) {
        ::close(c.socket);
        c.socket = -1;
    }
}

// The carrying loop, on a thread of its own.
void levar(std::shared_ptr<Estado> e) {
    QList<Conexao> conexoes;
    char bloco[16 * 1024];
    for (;;) {
        const bool fechar = e->pedirFecho.load();
        bool ativo = false;
        e->cliente->naVez([&](ssh_session sessao) {
            if (fechar || !ssh_is_connected(sessao)) {
                for (Conexao& c : conexoes)
                    fecharConexao(c);
                conexoes.clear();
                if (ssh_is_connected(sessao)) ssh_channel_cancel_forward(sessao, "127.0.0.1", e->portaRemota);
                return;
            }
            {
                int porta = 0;
                // libssh 0.10 marks this deprecated with no replacement for taking a forwarded
                // connection of a remote listener.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
                ssh_channel c = ssh_channel_accept_forward(sessao, 0, &porta);
#pragma GCC diagnostic pop
                // One past the most carried at once is refused at once: the client on the
                // host sees its connection closed instead of waiting on it.
                if (c && conexoes.size() >= Encaminhamento::kConexoesMaximas) {
                    ssh_channel_close(c);
                    ssh_channel_free(c);
                    c = nullptr;
                    ativo = true;
                }
                if (c) {
                    Conexao nova;
                    nova.canal = c;
                    nova.socket = conectarLocal(e->portaLocal);
                    if (nova.socket < 0) {
                        ssh_channel_close(c);
                        ssh_channel_free(c);
                    } else {
                        conexoes << nova;
                        ativo = true;
                    }
                }
            }
            for (Conexao& c : conexoes) {
                if (!c.fimRemoto && c.paraLocal.size() < kPendenteMaximo) {
                    const int n = ssh_channel_read_nonblocking(c.canal, bloco, sizeof bloco, 0);
                    if (n > 0) {
                        c.paraLocal.append(bloco, n);
                        ativo = true;
                    } else if (n == SSH_ERROR || ssh_channel_is_eof(c.canal) ||
                               ssh_channel_is_closed(c.canal)) {
                        c.fimRemoto = true;
                    }
                }
                if (!c.paraRemoto.isEmpty() && !ssh_channel_is_closed(c.canal)) {
                    const int w =
                        ssh_channel_write(c.canal, c.paraRemoto.constData(), uint32_t(c.paraRemoto.size()));
                    if (w > 0) {
                        c.paraRemoto.remove(0, w);
                        ativo = true;
                    } else if (w == SSH_ERROR) {
                        c.fimRemoto = true;
                        c.paraRemoto.clear();
                    }
                }
                if (c.fimLocal && c.paraRemoto.isEmpty() && !c.eofEnviado) {
                    ssh_channel_send_eof(c.canal);
                    c.eofEnviado = true;
                }
            }
        });
        if (fechar || (!e->cliente->aberto() && conexoes.isEmpty())) return;

        // This computer's side, outside the session's turn.
        for (Conexao& c : conexoes) {
            while (!c.paraLocal.isEmpty()) {
                const ssize_t w =
                    ::send(c.socket, c.paraLocal.constData(), size_t(c.paraLocal.size()), MSG_NOSIGNAL);
                if (w > 0) {
                    c.paraLocal.remove(0, qsizetype(w));
                    ativo = true;
                    continue;
                }
                if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
                c.paraLocal.clear();
                c.fimLocal = true;
                break;
            }
            if (!c.fimLocal && c.paraRemoto.size() < kPendenteMaximo) {
                const ssize_t n = ::recv(c.socket, bloco, sizeof bloco, 0);
                if (n > 0) {
                    c.paraRemoto.append(bloco, qsizetype(n));
                    ativo = true;
                } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    c.fimLocal = true;
                }
            }
            if (c.fimRemoto && c.paraLocal.isEmpty() && c.socket >= 0) ::shutdown(c.socket, SHUT_WR);
        }
        // A connection ends once both sides are done and nothing waits to be carried.
        QList<Conexao> acabadas;
        for (qsizetype i = conexoes.size() - 1; i >= 0; --i) {
            const Conexao& c = conexoes[i];
            if (c.fimRemoto && c.fimLocal && c.paraLocal.isEmpty() && c.paraRemoto.isEmpty())
                acabadas << conexoes.takeAt(i);
        }
        if (!acabadas.isEmpty())
            e->cliente->naVez([&](ssh_session) {
                for (Conexao& c : acabadas)
                    fecharConexao(c);
            });
        if (!ativo) std::this_thread::sleep_for(kPausa);
    }
}

} // namespace

Encaminhamento::~Encaminhamento() {
    fechar();
}

QCoro::Task<std::shared_ptr<Encaminhamento>> Encaminhamento::abrir(std::shared_ptr<ClienteSsh> cliente,
                                                                   quint16 portaLocal) {
    const QString recusa = idioma::t(u"O servidor recusou a ponte privada de aprovação."_s);
    if (!cliente || !cliente->aberto()) throw ErroDeEstado(recusa);
    auto estado = std::make_shared<Estado>();
    estado->cliente = cliente;
    estado->portaLocal = portaLocal;
    // Named first (see core/base/gcc12.h).
    QFuture<int> pedir = QtConcurrent::run([estado] {
        return estado->cliente->naVez([](ssh_session sessao) {
            int porta = 0;
            if (ssh_channel_listen_forward(sessao, "127.0.0.1", 0, &porta) != SSH_OK) return 0;
            return porta;
        });
    });
    const int porta = co_await pedir;
    if (porta <= 0 || porta > 65535) throw ErroDeEstado(recusa);
    estado->portaRemota = porta;
    std::thread(levar, estado).detach();
    auto e = std::shared_ptr<Encaminhamento>(new Encaminhamento());
    e->_estado = std::move(estado);
    co_return e;
}

quint16 Encaminhamento::portaRemota() const {
    return _estado ? quint16(_estado->portaRemota) : 0;
}

void Encaminhamento::fechar() {
    if (_estado) _estado->pedirFecho = true;
}

} // namespace encaminhamento_remoto
