#include "core/terminal/terminal.h"

#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/terminal/chaves_conhecidas.h"
#include "core/terminal/cliente_ssh.h"
#include "data/store.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <mutex>

using ssh_interno::Passo;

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
    conectando = true;
    Terminais::instance().avisar();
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
    conectando = false;
    if (falhou) {
        tipoDaFalha = terminal::tipoDaFalhaSsh(falhou);
        try {
            std::rethrow_exception(falhou);
        } catch (const std::exception& e) {
            falha = QString::fromUtf8(e.what());
        } catch (...) {
            falha.clear();
        }
        Terminais::instance().avisar();
        std::rethrow_exception(falhou);
    }
    _cliente = std::move(cliente);
    tipoDaFalha.reset();
    falha.clear();
    Terminais::instance().avisar();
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
    const bool tinha = _cliente || !host.isEmpty();
    _cliente.reset();
    host.clear();
    usuario.clear();
    porta = 22;
    if (tinha) Terminais::instance().avisar();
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
    avisar();
}

std::shared_ptr<Terminal> Terminais::de(const QString& pedido) {
    const QString id = pedido.isEmpty() ? u"_avulsa"_qs : pedido;
    auto& t = _terminais[id];
    if (t) return t;
    t = std::make_shared<Terminal>();
    const std::shared_ptr<Terminal> feito = t;
    avisar();
    return feito;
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
        if (it.value() == terminal) return it.key() == u"_avulsa" ? std::nullopt : std::optional<QString>(it.key());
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
    if (const auto t = _terminais.take(id)) {
        t->desconectar();
        avisar();
    }
}

void Terminais::fecharTodos() {
    for (const auto& t : std::as_const(_terminais))
        t->desconectar();
    const bool havia = !_terminais.isEmpty();
    _terminais.clear();
    if (havia) avisar();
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
