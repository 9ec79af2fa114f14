#include "core/terminal/terminal.h"

#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/terminal/chaves_conhecidas.h"
#include "core/terminal/cliente_ssh.h"
#include "data/store.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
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

void Terminal::anotarConexao(EventoDeConexao evento, std::optional<FalhaDeConexao> falhaDoEvento,
                             std::optional<qint64> duracaoMs, std::optional<int> codigo) {
    if (!emSsh() || !contaDoDiario) return;
    RegistroDeConexao r;
    r.destino = diario_conexoes::destinoSsh(usuario, host, porta);
    r.evento = evento;
    r.em = relogio::agora().toLocalTime();
    r.falha = falhaDoEvento;
    r.duracao = duracaoMs;
    r.codigo = codigo;
    DiarioDeConexoes::instance().anotar(std::move(r), *contaDoDiario);
}

QCoro::Task<> Terminal::conectar(Servidor servidor, std::optional<QString> senha) {
    co_await desconectar();
    host = servidor.host;
    usuario = servidor.usuario;
    porta = servidor.porta;
    contaDoDiario = DiarioDeConexoes::instance().conta();
    anotarConexao(EventoDeConexao::conectando);
    const qint64 inicio = relogio::agoraMs();
    auto cliente = std::make_shared<ClienteSsh>();
    std::exception_ptr falhou;
    conectando = true;
    avisarMudanca();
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
        anotarConexao(EventoDeConexao::erro, *tipoDaFalha == TipoDaFalhaSsh::identidade   ? FalhaDeConexao::identidade
                                             : *tipoDaFalha == TipoDaFalhaSsh::credencial ? FalhaDeConexao::autenticacao
                                                                                           : FalhaDeConexao::rede);
        try {
            std::rethrow_exception(falhou);
        } catch (const std::exception& e) {
            falha = QString::fromUtf8(e.what());
        } catch (...) {
            falha.clear();
        }
        avisarMudanca();
        std::rethrow_exception(falhou);
    }
    _cliente = std::move(cliente);
    tipoDaFalha.reset();
    falha.clear();
    const QString chave = contaDoDiario.value_or(QString()) + QChar(0) + usuario + u'@' + host + u':' +
                          QString::number(porta);
    anotarConexao(ultimaConexao == chave ? EventoDeConexao::retomou : EventoDeConexao::conectou, std::nullopt,
                  relogio::agoraMs() - inicio);
    ultimaConexao = chave;
    avisarMudanca();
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

QCoro::Task<> Terminal::desconectar() {
    const bool tinha = _cliente || !host.isEmpty();
    if (emSsh() && (conectado() || conectando)) anotarConexao(EventoDeConexao::desconectou);
    // Cleared before it is closed, so its end is no dropped connection.
    std::shared_ptr<ClienteSsh> antigo = std::move(_cliente);
    _cliente.reset();
    host.clear();
    usuario.clear();
    porta = 22;
    co_await fechar();
    antigo.reset();
    if (tinha) avisarMudanca();
}

Terminais& Terminais::instance() {
    static Terminais t;
    return t;
}

std::optional<Terminal> Terminais::registrado(const QString& id) const {
    const auto t = porId(id);
    if (!t) return std::nullopt;
    return *t;
}

void Terminais::registrar(const QString& id, Terminal terminal) {
    auto novo = std::make_shared<Terminal>(std::move(terminal));
    bool trocou = false;
    for (auto& [chave, t] : _terminais)
        if (chave == id) {
            t = novo;
            trocou = true;
        }
    if (!trocou) _terminais.append({id, std::move(novo)});
    avisar();
}

std::shared_ptr<Terminal> Terminais::porId(const QString& id) const {
    for (const auto& [chave, t] : _terminais)
        if (chave == id) return t;
    return nullptr;
}

QList<std::shared_ptr<Terminal>> Terminais::todos() const {
    QList<std::shared_ptr<Terminal>> lista;
    lista.reserve(_terminais.size());
    for (const auto& par : _terminais)
        lista << par.second;
    return lista;
}

QStringList Terminais::ids() const {
    QStringList lista;
    for (const auto& par : _terminais)
        lista << par.first;
    return lista;
}

std::shared_ptr<Terminal> Terminais::de(const QString& pedido) {
    const QString id = pedido.isEmpty() ? u"_avulsa"_qs : pedido;
    if (auto t = porId(id)) return t;
    auto feito = std::make_shared<Terminal>();
    _terminais.append({id, feito});
    avisar();
    return feito;
}

namespace {
bool miraEm(const Terminal& t, const QString& host, const QString& usuario, int porta) {
    return t.emSsh() && t.host == host && t.usuario == usuario && t.porta == porta;
}
} // namespace

std::shared_ptr<Terminal> Terminais::conectadoEm(const QString& host, const QString& usuario,
                                                 int porta) const {
    for (const auto& par : _terminais)
        if (miraEm(*par.second, host, usuario, porta) && par.second->conectado()) return par.second;
    return nullptr;
}

std::shared_ptr<Terminal> Terminais::terminalEm(const QString& host, const QString& usuario,
                                                int porta) const {
    std::shared_ptr<Terminal> conectando, ultimo;
    for (const auto& par : _terminais) {
        const auto& t = par.second;
        if (!miraEm(*t, host, usuario, porta)) continue;
        if (t->conectado()) return t;
        if (t->conectando) conectando = t;
        ultimo = t;
    }
    return conectando ? conectando : ultimo;
}

std::optional<QString> Terminais::idDe(const std::shared_ptr<Terminal>& terminal) const {
    for (const auto& [chave, t] : _terminais)
        if (t == terminal) return chave == u"_avulsa" ? std::nullopt : std::optional<QString>(chave);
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

std::function<QCoro::Task<bool>(std::shared_ptr<Terminal>, Servidor)>& Terminal::ganchoReligarPeloCofre() {
    static std::function<QCoro::Task<bool>(std::shared_ptr<Terminal>, Servidor)> gancho;
    return gancho;
}

QCoro::Task<> Terminais::descartar(QString id) {
    std::shared_ptr<Terminal> t;
    for (qsizetype i = 0; i < _terminais.size(); ++i)
        if (_terminais[i].first == id) {
            t = _terminais.takeAt(i).second;
            break;
        }
    if (!t) co_return;
    avisar();
    std::exception_ptr falhou;
    try {
        co_await t->fechar();
        co_await t->desconectar();
    } catch (...) {
        falhou = std::current_exception();
    }
    t->dispose();
    if (falhou) std::rethrow_exception(falhou);
}

QCoro::Task<> Terminais::fecharTodos() {
    const QList<std::shared_ptr<Terminal>> terminais = todos();
    _terminais.clear();
    if (!terminais.isEmpty()) avisar();
    // Every terminal is closed even when an earlier one failed: a shell or a connection left
    // open here would outlive the registry that knew it.
    std::exception_ptr primeira;
    for (const std::shared_ptr<Terminal>& t : terminais) {
        try {
            co_await t->fechar();
            co_await t->desconectar();
        } catch (...) {
            if (!primeira) primeira = std::current_exception();
        }
        t->dispose();
    }
    if (primeira) std::rethrow_exception(primeira);
}

QCoro::Task<bool> Terminal::temCredencialLocal(Servidor servidor) {
    Store& store = Store::instance();
    QString chave = servidor.chave.trimmed();
    if (chave.isEmpty() || !QFileInfo(chave).isFile())
        chave = store.readSshKeyPath(servidor.host, servidor.porta, servidor.usuario).value_or(QString()).trimmed();
    if (!chave.isEmpty() && QFileInfo(chave).isFile()) co_return true;
    std::optional<QString> senha;
    try {
        senha = co_await store.readSshPassword(servidor.host, servidor.porta, servidor.usuario);
    } catch (...) {
        // Without the vault only a key file logs in.
    }
    co_return senha && !senha->isEmpty();
}

QCoro::Task<> Terminais::religarCaidos() {
    const QList<std::shared_ptr<Terminal>> terminais = todos();
    for (const std::shared_ptr<Terminal>& t : terminais) {
        if (!t->emSsh() || t->conectado() || t->conectando || t->automatico) continue;
        Store& store = Store::instance();
        const Servidor servidor{t->host, t->usuario, t->porta,
                                store.readSshKeyPath(t->host, t->porta, t->usuario).value_or(QString())};
        const bool daqui = co_await Terminal::temCredencialLocal(servidor);
        if (daqui) {
            std::optional<QString> senha;
            try {
                senha = co_await store.readSshPassword(t->host, t->porta, t->usuario);
            } catch (...) {
                // Without the vault only the key file can log in.
            }
            try {
                co_await t->conectar(servidor, senha);
            } catch (...) {
                depuracao::escrever(u"[terminal] nao religuei "_qs + t->host + u": "_qs +
                                    depuracao::textoDoErro(std::current_exception()));
            }
            continue;
        }
        const auto& cofre = Terminal::ganchoReligarPeloCofre();
        if (!cofre) continue;
        try {
            co_await cofre(t, servidor);
        } catch (...) {
            // The vault's own failure is ignored: the person can still use Reconectar.
        }
    }
}
