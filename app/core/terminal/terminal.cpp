#include "core/terminal/terminal.h"

#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/terminal/chaves_conhecidas.h"
#include "data/store.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <mutex>

#include <libssh/libssh.h>

namespace {

constexpr long kLimiteDeConexaoSeg = 20;

QByteArray utf8(const QString& t) {
    return t.toUtf8();
}

// What the worker thread brings back from one blocking step.
struct Passo {
    QString erro; // empty: it worked
    QString tipoDaChave;
    QString impressao;
};

} // namespace

// One libssh session; its blocking calls run on a worker thread, one step at a time.
class ClienteSsh {
public:
    ClienteSsh() {
        static const int iniciado = ssh_init();
        Q_UNUSED(iniciado);
        sessao = ssh_new();
    }
    ~ClienteSsh() {
        if (!sessao) return;
        if (ssh_is_connected(sessao)) ssh_disconnect(sessao);
        ssh_free(sessao);
    }
    ClienteSsh(const ClienteSsh&) = delete;
    ClienteSsh& operator=(const ClienteSsh&) = delete;

    // TCP connection and key exchange; reads the server's key type and fingerprint.
    Passo ligar(const Servidor& s) {
        Passo p;
        const QByteArray host = utf8(s.host);
        const QByteArray usuario = utf8(s.usuario);
        unsigned int porta = unsigned(s.porta);
        long limite = kLimiteDeConexaoSeg;
        int naoLerConfig = 0;
        ssh_options_set(sessao, SSH_OPTIONS_HOST, host.constData());
        ssh_options_set(sessao, SSH_OPTIONS_PORT, &porta);
        ssh_options_set(sessao, SSH_OPTIONS_USER, usuario.constData());
        ssh_options_set(sessao, SSH_OPTIONS_TIMEOUT, &limite);
        // The person's ~/.ssh/config is read by its own reader, not behind our back.
        ssh_options_set(sessao, SSH_OPTIONS_PROCESS_CONFIG, &naoLerConfig);
        if (ssh_connect(sessao) != SSH_OK) {
            p.erro = QString::fromUtf8(ssh_get_error(sessao));
            return p;
        }
        ssh_key chave = nullptr;
        if (ssh_get_server_publickey(sessao, &chave) != SSH_OK) {
            p.erro = QString::fromUtf8(ssh_get_error(sessao));
            return p;
        }
        p.tipoDaChave = QString::fromLatin1(ssh_key_type_to_char(ssh_key_type(chave)));
        unsigned char* resumo = nullptr;
        size_t tamanho = 0;
        if (ssh_get_publickey_hash(chave, SSH_PUBLICKEY_HASH_SHA256, &resumo, &tamanho) == 0) {
            char* impressao = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, resumo, tamanho);
            p.impressao = QString::fromUtf8(impressao);
            ssh_string_free_char(impressao);
            ssh_clean_pubkey_hash(&resumo);
        } else {
            p.erro = QStringLiteral("host key: fingerprint unavailable");
        }
        ssh_key_free(chave);
        return p;
    }

    // Key file first, then the password.
    Passo autenticar(const QString& arquivoDaChave, const std::optional<QString>& senha) {
        Passo p;
        if (!arquivoDaChave.isEmpty()) {
            ssh_key chave = nullptr;
            if (ssh_pki_import_privkey_file(utf8(arquivoDaChave).constData(), nullptr, nullptr, nullptr,
                                            &chave) != SSH_OK) {
                p.erro = QStringLiteral("keydecode: could not read the private key");
            } else {
                const int r = ssh_userauth_publickey(sessao, nullptr, chave);
                ssh_key_free(chave);
                if (r == SSH_AUTH_SUCCESS) return p;
                p.erro = QStringLiteral("auth: key refused: ") + QString::fromUtf8(ssh_get_error(sessao));
            }
        }
        if (senha && !senha->isEmpty()) {
            if (ssh_userauth_password(sessao, nullptr, utf8(*senha).constData()) == SSH_AUTH_SUCCESS)
                return Passo{};
            p.erro = QStringLiteral("auth: password refused: ") + QString::fromUtf8(ssh_get_error(sessao));
        }
        if (p.erro.isEmpty()) p.erro = QStringLiteral("auth: no key or password available");
        return p;
    }

    bool aberto() const { return sessao && ssh_is_connected(sessao); }

    // One command on its own channel; its standard output until the server closes it.
    // Calls from several workers take turns: a libssh session is not thread-safe.
    terminal::SaidaRemota executar(const QByteArray& comando, qint64 limiteMs) {
        std::lock_guard<std::mutex> vez(_vez);
        terminal::SaidaRemota r;
        ssh_channel canal = ssh_channel_new(sessao);
        if (!canal) {
            r.erro = QString::fromUtf8(ssh_get_error(sessao));
            return r;
        }
        if (ssh_channel_open_session(canal) != SSH_OK ||
            ssh_channel_request_exec(canal, comando.constData()) != SSH_OK) {
            r.erro = QString::fromUtf8(ssh_get_error(sessao));
            ssh_channel_free(canal);
            return r;
        }
        // A socket deadline, so a silent server cannot hold this worker forever.
        const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(limiteMs);
        char bloco[4096];
        while (true) {
            const auto resta =
                std::chrono::duration_cast<std::chrono::milliseconds>(fim - std::chrono::steady_clock::now())
                    .count();
            if (resta <= 0) {
                r.erro = QStringLiteral("tempo esgotado");
                break;
            }
            const int n = ssh_channel_read_timeout(canal, bloco, sizeof bloco, 0, int(resta));
            if (n == SSH_ERROR) {
                r.erro = QString::fromUtf8(ssh_get_error(sessao));
                break;
            }
            if (n > 0) {
                r.saida.append(bloco, n);
                continue;
            }
            // Standard error is dropped, but it must be read: the channel only counts as
            // ended once both of its buffers are empty.
            while (ssh_channel_read_nonblocking(canal, bloco, sizeof bloco, 1) > 0) {
            }
            if (ssh_channel_is_eof(canal) || ssh_channel_is_closed(canal)) break;
        }
        if (r.erro.isEmpty()) r.codigo = ssh_channel_get_exit_status(canal);
        ssh_channel_close(canal);
        ssh_channel_free(canal);
        return r;
    }

    ssh_session sessao = nullptr;

private:
    std::mutex _vez;
};

IdentidadeDoServidorMudou::IdentidadeDoServidorMudou(const QString& host, int porta, const QString& tipo,
                                                     const QString& guardada, const QString& nova)
    : std::runtime_error(QString(QStringLiteral("A identidade de ") + host + QStringLiteral(" mudou (") +
                                 tipo + u' ' + guardada + QStringLiteral(" -> ") + nova + u')')
                             .toStdString()),
      host(host), porta(porta) {}

namespace terminal {

TipoDaFalhaSsh tipoDaFalhaSsh(std::exception_ptr erro) {
    try {
        if (erro) std::rethrow_exception(erro);
    } catch (const IdentidadeDoServidorMudou&) {
        return TipoDaFalhaSsh::identidade;
    } catch (const std::exception& e) {
        const QString t = QString::fromUtf8(e.what()).toLower();
        for (const char* marca : {"decrypt", "passphrase", "keydecode", "unsupported key", "auth"})
            if (t.contains(QLatin1String(marca))) return TipoDaFalhaSsh::credencial;
    } catch (...) {
    }
    return TipoDaFalhaSsh::passageira;
}

} // namespace terminal

bool Terminal::conectado() const {
    return _cliente && _cliente->aberto();
}

namespace terminal {

bool conexaoEncerrada(const ClienteSsh& cliente) {
    return !cliente.aberto();
}

QCoro::Task<SaidaRemota> executarNoServidor(std::shared_ptr<ClienteSsh> cliente, QString comando,
                                            qint64 limiteMs) {
    const QByteArray bytes = comando.toUtf8();
    // Named first (see core/base/gcc12.h).
    QFuture<SaidaRemota> execucao =
        QtConcurrent::run([cliente, bytes, limiteMs] { return cliente->executar(bytes, limiteMs); });
    co_return co_await execucao;
}

} // namespace terminal

QCoro::Task<> Terminal::conectar(Servidor servidor, std::optional<QString> senha) {
    desconectar();
    host = servidor.host;
    usuario = servidor.usuario;
    porta = servidor.porta;
    auto cliente = std::make_shared<ClienteSsh>();
    std::exception_ptr falhou;
    try {
        // Futures named first (see core/base/gcc12.h).
        QFuture<Passo> ligacao = QtConcurrent::run([cliente, servidor] { return cliente->ligar(servidor); });
        const Passo ligado = co_await ligacao;
        if (!ligado.erro.isEmpty()) throw std::runtime_error(ligado.erro.toStdString());
        ChavesConhecidas& conhecidas = ChavesConhecidas::instance();
        switch (conhecidas.conferir(servidor.host, servidor.porta, ligado.tipoDaChave, ligado.impressao)) {
        case Reconhecimento::conhecido:
            break;
        case Reconhecimento::novo:
            co_await conhecidas.confiar(servidor.host, servidor.porta, ligado.tipoDaChave, ligado.impressao);
            break;
        case Reconhecimento::trocado:
            throw IdentidadeDoServidorMudou(
                servidor.host, servidor.porta, ligado.tipoDaChave,
                conhecidas.guardada(servidor.host, servidor.porta, ligado.tipoDaChave)
                    .value_or(QStringLiteral("?")),
                ligado.impressao);
        }
        const QString chave = servidor.chave.trimmed();
        QFuture<Passo> autenticacao =
            QtConcurrent::run([cliente, chave, senha] { return cliente->autenticar(chave, senha); });
        const Passo autenticado = co_await autenticacao;
        if (!autenticado.erro.isEmpty()) throw std::runtime_error(autenticado.erro.toStdString());
    } catch (...) {
        falhou = std::current_exception();
    }
    if (falhou) {
        tipoDaFalha = terminal::tipoDaFalhaSsh(falhou);
        try {
            std::rethrow_exception(falhou);
        } catch (const std::exception& e) {
            falha = QString::fromUtf8(e.what());
        } catch (...) {
            falha.clear();
        }
        std::rethrow_exception(falhou);
    }
    _cliente = std::move(cliente);
    tipoDaFalha.reset();
    falha.clear();
    // Remembered so this destination can connect by itself later.
    Store& s = Store::instance();
    if (!s.preferenciasCarregadas()) co_return;
    std::exception_ptr naoGuardou;
    try {
        if (!co_await s.writeSshLastConnection(host, porta, usuario, relogio::agoraMs()))
            throw std::runtime_error("o arquivo de preferências recusou");
    } catch (...) {
        naoGuardou = std::current_exception();
    }
    if (naoGuardou)
        depuracao::escrever(QStringLiteral("[terminal] não consegui guardar a última conexão: ") +
                            depuracao::textoDoErro(naoGuardou));
}

void Terminal::desconectar() {
    _cliente.reset();
    host.clear();
    usuario.clear();
    porta = 22;
}

Terminais& Terminais::instance() {
    static Terminais t;
    return t;
}

std::optional<Terminal> Terminais::registrado(const QString& id) const {
    const auto t = _terminais.value(id);
    if (!t) return std::nullopt;
    return *t;
}

void Terminais::registrar(const QString& id, Terminal terminal) {
    _terminais.insert(id, std::make_shared<Terminal>(std::move(terminal)));
}

std::shared_ptr<Terminal> Terminais::de(const QString& id) {
    auto& t = _terminais[id];
    if (!t) t = std::make_shared<Terminal>();
    return t;
}

namespace {
bool miraEm(const Terminal& t, const QString& host, const QString& usuario, int porta) {
    return t.emSsh() && t.host.compare(host, Qt::CaseInsensitive) == 0 && t.usuario == usuario &&
           t.porta == porta;
}
} // namespace

std::shared_ptr<Terminal> Terminais::conectadoEm(const QString& host, const QString& usuario,
                                                 int porta) const {
    for (const auto& t : std::as_const(_terminais))
        if (miraEm(*t, host, usuario, porta) && t->conectado()) return t;
    return nullptr;
}

std::shared_ptr<Terminal> Terminais::terminalEm(const QString& host, const QString& usuario,
                                                int porta) const {
    for (const auto& t : std::as_const(_terminais))
        if (miraEm(*t, host, usuario, porta)) return t;
    return nullptr;
}

std::optional<QString> Terminais::idDe(const std::shared_ptr<Terminal>& terminal) const {
    for (auto it = _terminais.cbegin(); it != _terminais.cend(); ++it)
        if (it.value() == terminal) return it.key();
    return std::nullopt;
}

std::function<std::optional<QString>()>& Terminal::ganchoDaConversaAtual() {
    static std::function<std::optional<QString>()> gancho;
    return gancho;
}

std::shared_ptr<Terminal> Terminal::instance() {
    const auto& gancho = ganchoDaConversaAtual();
    const std::optional<QString> id = gancho ? gancho() : std::nullopt;
    if (!id || id->isEmpty()) return nullptr;
    return Terminais::instance().de(*id);
}

void Terminais::descartar(const QString& id) {
    if (const auto t = _terminais.take(id)) t->desconectar();
}

void Terminais::fecharTodos() {
    for (const auto& t : std::as_const(_terminais))
        t->desconectar();
    _terminais.clear();
}

QCoro::Task<> Terminais::religarCaidos() {
    const QList<std::shared_ptr<Terminal>> terminais = _terminais.values();
    for (const std::shared_ptr<Terminal>& t : terminais) {
        if (!t->emSsh() || t->conectado()) continue;
        Store& store = Store::instance();
        const Servidor servidor{t->host, t->usuario, t->porta,
                                store.readSshKeyPath(t->host, t->porta, t->usuario).value_or(QString())};
        std::optional<QString> senha;
        try {
            senha = co_await store.readSshPassword(t->host, t->porta, t->usuario);
        } catch (...) {
            // Without the vault only the key file can log in.
        }
        try {
            co_await t->conectar(servidor, senha);
        } catch (...) {
            depuracao::escrever(u"[ssh] não religuei "_qs + t->usuario + u'@' + t->host + u": "_qs +
                                depuracao::textoDoErro(std::current_exception()));
        }
    }
}
