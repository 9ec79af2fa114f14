/*
 * Drives an SSH terminal from connection to drop and reconnection, keeps the registry that maps
 * ids to terminals, and runs the connection test of the SSH form. `conectar` is the centre: it
 * ends the old connection, finds credentials, checks the host identity before offering any of
 * them, logs in, opens the shell and starts the watch timer. The client's network calls run on
 * worker threads while a coroutine waits, so fields can change during any wait. For that reason
 * the code holds the shared state `_e` and compares `dono`, the client or the account again
 * afterwards. Failures travel as exceptions whose type or text `tipoDaFalhaSsh` and
 * `motivoDaFalha` turn into a class and a sentence.
 */
#include "core/terminal/terminal.h"

#include "core/terminal/identidade_pendente.h"

#include "core/avisos/notificacoes.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/nucleo/entrada_shell.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/ssh/cliente_ssh.h"
#include "core/terminal/terminal_estado.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "core/texto/saida_de_comando.h"
#include "data/store.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QTcpSocket>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <mutex>

using ssh_interno::PassoDoTrabalhadorSsh;

// Host and port are kept as fields besides the text, because `motivoDaFalha` builds its own
// sentence from `host` and doesn't use this one.
IdentidadeDesconhecida::IdentidadeDesconhecida(const QString& host, int porta)
    : std::runtime_error(QString(QStringLiteral("a identidade de ") + host + u':' + QString::number(porta) +
                                 QStringLiteral(" ainda não é conhecida"))
                             .toStdString()),
      host(host), porta(porta) {}

namespace terminal {

// Sorts a failure by rethrowing it and looking at its type, then at its text.
// `IdentidadeDesconhecida` needs its handler before the one for `std::exception`, from which it
// derives. "Authentication failed" contains "auth" and gives `credencial`; "connection refused"
// matches no marker and gives `passageira`, as do a null pointer and an exception of a foreign
// type. The class decides whether `_tentarReligar` schedules another attempt.
TipoDaFalhaSsh tipoDaFalhaSsh(std::exception_ptr erro) {
    try {
        if (erro) std::rethrow_exception(erro);
    } catch (const IdentidadeDoServidorMudou&) {
        return TipoDaFalhaSsh::identidade;
    } catch (const IdentidadeDesconhecida&) {
        return TipoDaFalhaSsh::identidade;
    } catch (const std::exception& e) {
        const QString t = QString::fromUtf8(e.what()).toLower();
        // The text was lowered above, so a new marker must be written in lower case or it will
        // match nothing.
        for (const char* marca : {"decrypt", "passphrase", "keydecode", "unsupported key", "auth"})
            if (t.contains(QLatin1String(marca))) return TipoDaFalhaSsh::credencial;
    } catch (...) {
    }
    return TipoDaFalhaSsh::passageira;
}

} // namespace terminal

// Holding a client is not enough: one that has stopped being open counts as disconnected even
// before `_caiuAConexao` lets go of it.
bool Terminal::conectado() const {
    return _cliente && _cliente->aberto();
}

// Writes one event to the connection diary, and nothing outside SSH or before `conectar` has set
// `contaDoDiario`. The destination is read from the current fields, so an event must be noted
// before they are cleared, as `desconectar` does. The account is the one noted when the connection
// began, so later events stay with it.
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
    _anfitriao().diario().anotar(std::move(r), *contaDoDiario);
}

// Shortcut for callers with at most a password: the other options, such as a key given as text or
// leave to ask about the identity, keep the defaults of `OpcoesDeConexao`.
QCoro::Task<> Terminal::conectar(Servidor servidor, std::optional<QString> senha) {
    OpcoesDeConexao o;
    o.senha = std::move(senha);
    co_await conectar(std::move(servidor), std::move(o));
}

namespace {

// Lives as long as the process. `conectar` adds a password only after a login with it succeeded,
// and `esquecerSenha` takes it out.
QHash<QString, QString>& senhasNaMemoria() {
    static QHash<QString, QString> senhas;
    return senhas;
}

// The run's passwords are kept per account and server.
QString chaveDoServidor(AnfitriaoDosTerminais& anfitriao, const Servidor& s) {
    Store& store = anfitriao.store();
    const QString local = store.preferenciasCarregadas() ? store.contaLocal() : QString();
    // The zero characters keep the parts from running together: account "ab" with local "c" and
    // account "a" with local "bc" give different keys.
    return anfitriao.diario().conta() + QChar(0) + local + QChar(0) + s.usuario + u'@' + s.host + u':' +
           QString::number(s.porta);
}

// An exception that doesn't derive from `std::exception` gives an empty text, which matches no
// marker in `motivoDaFalha` and so ends in its general sentence.
QString textoDoErro(std::exception_ptr erro) {
    try {
        std::rethrow_exception(erro);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QString();
}

} // namespace

namespace terminal {

// Returns the first problem found, in the order address, user, port, or `nullopt` when the form
// can be used. Address, user and port are trimmed before they are judged, so only a space inside
// the address is refused.
std::optional<QString> conferirFormulario(const QString& servidor, const QString& porta,
                                          const QString& usuario) {
    const QString host = servidor.trimmed();
    if (host.isEmpty()) return u"Falta o endereço do servidor."_qs;
    if (host.contains(u' ')) return u"O endereço não pode ter espaço."_qs;
    if (usuario.trimmed().isEmpty()) return u"Falta o usuário."_qs;
    bool numero = false;
    const QString p = porta.trimmed();
    const int n = p.toInt(&numero);
    // Digits only: "+22" or " 2 2" is no port.
    static const QRegularExpression digitos(u"^[0-9]{1,5}$"_qs);
    // The pattern and the range complete each other: "+22" converts to 22 but fails the pattern,
    // "70000" has five digits but fails the range, and "00022" passes as 22.
    if (numero && digitos.match(p).hasMatch() && n >= 1 && n <= 65'535) return std::nullopt;
    return u"A porta precisa ser um número entre 1 e 65535."_qs;
}

// Turns a failure into the sentence shown to the person. Identity failures are recognised by type,
// the rest by markers in the text, and the first group that matches wins. `usouChave` and
// `usouSenha` tell what was offered to the server and only choose among the sentences for a
// refused login.
QString motivoDaFalha(std::exception_ptr erro, bool usouChave, bool usouSenha) {
    try {
        if (erro) std::rethrow_exception(erro);
    } catch (const IdentidadeDoServidorMudou& e) {
        return idioma::t(u"A identidade de "_qs) + e.host +
               idioma::t(
                   u" mudou desde a última vez. Ou o servidor foi reinstalado, ou tem alguém no meio do "
                   u"caminho. Não conecte até ter certeza."_qs);
    } catch (const IdentidadeDesconhecida& e) {
        return idioma::t(u"Este aparelho ainda não conhece a identidade de "_qs) + e.host +
               idioma::t(u". A conexão automática parou antes de entregar qualquer credencial; confira a "
                         u"identidade no aviso ou conecte à mão."_qs);
    } catch (...) {
    }
    const QString t = textoDoErro(erro).toLower();
    auto tem = [&t](std::initializer_list<const char*> marcas) {
        for (const char* m : marcas)
            if (t.contains(QLatin1String(m))) return true;
        return false;
    };
    // These groups depend on texts made elsewhere: `abrirTcp` and `testarConexao` throw "failed
    // host lookup", "connection refused" and "timed out" just so that they match here. Changing a
    // text on one side needs the same change on the other.
    if (tem({"failed host lookup", "nodename nor servname", "could not resolve",
             "name or service not known"}))
        return idioma::t(u"Não achei esse servidor. Confira o endereço."_qs);
    if (tem({"connection refused"}))
        return idioma::t(u"O servidor respondeu, mas recusou a porta. O SSH está ligado nela?"_qs);
    if (tem({"timed out", "timeout", "network is unreachable", "socketexception"}))
        return idioma::t(u"O servidor não respondeu. Pode ser a rede, o firewall ou a porta."_qs);
    // The key file's markers come before "auth", so a text with both "passphrase" and "auth"
    // blames the file and not the server.
    if (tem({"decrypt", "passphrase"})) return idioma::t(u"A senha da chave não abriu o arquivo."_qs);
    if (tem({"keydecode", "unsupported key"}))
        return idioma::t(u"Não consegui ler esse arquivo de chave."_qs);
    if (tem({"auth"})) {
        if (usouChave && usouSenha)
            return idioma::t(u"O servidor recusou a chave SSH e a senha configuradas."_qs);
        if (usouChave) return idioma::t(u"O servidor recusou a chave SSH configurada."_qs);
        if (usouSenha) return idioma::t(u"O servidor recusou a senha SSH configurada."_qs);
        return idioma::t(
            u"O servidor recusou a autenticação SSH; nenhuma senha ou chave válida chegou à tentativa."_qs);
    }
    return idioma::t(u"Não consegui conectar."_qs);
}

} // namespace terminal

// The value compared before and after a wait to notice a change of account. It joins the diary's
// account and the store's local one; the second half is empty until the preferences are loaded, so
// loading them can change the value too.
QString Terminais::contaDaConexao() const {
    Store& store = _anfitriao.store();
    return _anfitriao.diario().conta() + QChar(0) +
           (store.preferenciasCarregadas() ? store.contaLocal() : QString());
}

// Called after the waits of a connection in progress. It cancels the planned reconnection before
// throwing, so no timer goes on trying for an account that is no longer the current one.
void Terminal::_conferirConta(const QString& doInicio) {
    if (_registro->contaDaConexao() == doInicio) return;
    _pararReligamento();
    throw ErroDeEstado(idioma::t(u"A conta mudou durante a conexão. Conecte novamente."_qs));
}

namespace {

// Who answers that question of the person, or none.
PerguntasDosTerminais* quemResponde(AnfitriaoDosTerminais& anfitriao, PerguntaDoTerminal pergunta) {
    // Somebody may be there to answer and still not take this kind of question. Both cases give
    // null, and callers treat it as nobody to ask. The pointer isn't owned here.
    PerguntasDosTerminais* perguntas = anfitriao.perguntasDosTerminais();
    return perguntas && perguntas->responde(pergunta) ? perguntas : nullptr;
}

} // namespace

// Builds one shell line that creates the folders and appends a connection record. The four values
// are arguments of printf and not part of its format, so a % in a user or host name is written as
// it is; their order must follow the four %s. The steps are joined with &&, so the first that
// fails ends the line with its exit code.
QString Terminal::comandoDaCasa(const QString& computador, const QString& usuario, const QString& host) {
    using terminal::aspasDeShell;
    // Only the server's user reads what Lumora keeps there.
    return u"umask 077 && mkdir -p ~/.lumora/chats ~/.lumora/logs && printf "_qs +
           aspasDeShell(u"%s conectado por %s (%s@%s)\\n"_qs) + u" \"$(date '+%Y-%m-%d %H:%M:%S')\" "_qs +
           aspasDeShell(computador) + u' ' + aspasDeShell(usuario) + u' ' + aspasDeShell(host) +
           u" >> ~/.lumora/logs/conexoes.log"_qs;
}

// `conectar` starts this without waiting for it, so it works on its own copies of the state and
// the client. A stored answer is used without asking. With no stored answer and nobody to ask, it
// leaves without storing anything, and the question stays open for a later connection.
QCoro::Task<> Terminal::_prepararCasa(Servidor servidor, bool podePerguntar) {
    const std::shared_ptr<Estado> e = _e;
    const std::shared_ptr<ClienteSsh> cliente = _cliente;
    if (!cliente) co_return;
    AnfitriaoDosTerminais& anfitriao = _anfitriao();
    Store& store = anfitriao.store();
    std::optional<bool> permitida = store.readSshCasaRemota(servidor.host, servidor.porta, servidor.usuario);
    if (!permitida) {
        PerguntasDosTerminais* perguntas = quemResponde(anfitriao, PerguntaDoTerminal::casa);
        if (!podePerguntar || !perguntas) co_return;
        // Named before it is awaited (see core/base/gcc12.h).
        QCoro::Task<bool> pergunta = perguntas->permitirCasa(servidor);
        permitida = co_await std::move(pergunta);
        // Before the preferences are loaded the answer counts for this connection only.
        if (store.preferenciasCarregadas())
            co_await store.writeSshCasaRemota(servidor.host, servidor.porta, servidor.usuario, *permitida);
    }
    // The connection the answer was for may be gone by now.
    if (!*permitida || e->dono != this || _cliente != cliente) co_return;
    const QString comando = comandoDaCasa(QSysInfo::machineHostName(), servidor.usuario, servidor.host);
    // It prints nothing of its own: what a login shell prints besides is kept to a small ceiling.
    const terminal::SaidaRemota r =
        co_await terminal::executarNoServidor(cliente, comando, 20'000, 64 * 1024);
    // A missing exit code counts as failure: it is read as 1 in this test and written as -1 in the
    // log. The failure goes no further, since the terminal works without the folder.
    if (!r.erro.isEmpty() || r.codigo.value_or(1) != 0)
        depuracao::escrever(
            u"[lumora-remoto] nao preparei ~/.lumora: "_qs +
            (r.erro.isEmpty() ? u"código "_qs + QString::number(r.codigo.value_or(-1)) : r.erro));
}

// Makes a conversation name fit to be a file name in the remote command. Each UTF-16 unit outside
// ASCII letters, digits, ".", "_" and "-" becomes "_": "minha conversa/1" gives
// "minha_conversa_1", and a character stored as two units gives "__". A name that is empty or made
// only of dots gets a leading "_", so ".." becomes "_..".
QString Terminal::nomeDoArquivoDeConversa(const QString& nome) {
    QString limpo;
    limpo.reserve(nome.size());
    for (const QChar c : nome) {
        const char16_t u = c.unicode();
        const bool vale = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                          u == u'.' || u == u'_' || u == u'-';
        limpo += vale ? c : QChar(u'_');
    }
    // "", "." and ".." would name the folder itself or its parent.
    if (limpo.count(u'.') == limpo.size()) limpo.prepend(u'_');
    return limpo;
}

// The path goes unquoted so that the shell expands the "~"; this relies on the cleaned name
// holding no character with a meaning to the shell. The umask covers a file created now, while
// chmod also narrows one that already existed with wider permissions.
QString Terminal::comandoDoArquivo(const QString& nome) {
    const QString arquivo = u"~/.lumora/chats/"_qs + nomeDoArquivoDeConversa(nome);
    return u"umask 077 && mkdir -p ~/.lumora/chats && cat >> "_qs + arquivo + u" && chmod 600 "_qs + arquivo;
}

// Appends text to the conversation's file on the server. It gives true once the text is written,
// false when there is nothing to do or no permission, and throws when the write itself failed, so
// the caller can tell a refusal from an error.
QCoro::Task<bool> Terminal::arquivarChat(QString nome, QString texto, bool podePerguntar) {
    const std::shared_ptr<Estado> e = _e;
    const std::shared_ptr<ClienteSsh> cliente = _cliente;
    if (!cliente || terminal::conexaoEncerrada(*cliente) || !emSsh() || texto.isEmpty()) co_return false;
    const Servidor servidor{host, usuario, porta, chave};
    AnfitriaoDosTerminais& anfitriao = _anfitriao();
    const Terminais& registro = *_registro;
    Store& store = anfitriao.store();
    // One question per server and owner, even when several answers end together.
    static QSet<QString> perguntando;
    const QString conta = registro.contaDaConexao();
    const QString qual = conta + QChar(0) + usuario + u'@' + host + u':' + QString::number(porta);
    // Waits while the same question is open for another answer; the store is read only afterwards,
    // so that the answer just given is found. No co_await stands between the end of this loop and
    // the insert below, so two coroutines on one thread can't both go on to ask.
    while (perguntando.contains(qual))
        co_await relogio::esperar(100);
    std::optional<bool> permitido = store.readSshArquivoDeConversas(host, porta, usuario);
    if (!permitido) {
        PerguntasDosTerminais* perguntas = quemResponde(anfitriao, PerguntaDoTerminal::arquivo);
        // Without loaded preferences the answer could not be kept and each archived message would
        // ask again, so nothing is asked.
        if (!podePerguntar || !perguntas || !store.preferenciasCarregadas()) co_return false;
        perguntando.insert(qual);
        std::exception_ptr falhou;
        try {
            // Named before it is awaited (see core/base/gcc12.h).
            QCoro::Task<bool> pergunta = perguntas->permitirArquivo(servidor);
            permitido = co_await std::move(pergunta);
            // The answer belongs to the account that was asked. If another took its place while
            // the question was open, nothing is stored under the new one.
            if (store.preferenciasCarregadas() && registro.contaDaConexao() == conta)
                co_await store.writeSshArquivoDeConversas(servidor.host, servidor.porta, servidor.usuario,
                                                          *permitido);
        } catch (...) {
            // The exception is held until the entry has been removed from `perguntando`. If it
            // stayed there, each later call for this server would wait in the loop above without
            // end.
            falhou = std::current_exception();
        }
        perguntando.remove(qual);
        if (falhou) std::rethrow_exception(falhou);
    }
    // The connection the answer was for may be gone by now.
    if (!*permitido || e->dono != this || _cliente != cliente) co_return false;
    const QByteArray comando = comandoDoArquivo(nome).toUtf8();
    // Secrets are redacted before the text leaves this computer, and the size used for the limit
    // is that of the redacted UTF-8 bytes. 10 KiB gives 20 s, while 100 KiB gives 1 + 2 = 3
    // shares, or 60 s.
    const QByteArray bytes = RedatorDeSegredos::redigir(texto).toUtf8();
    // 20 s for every 48 KiB begun, as the server is given for any write of that size.
    const qint64 limiteMs = 20'000 * (1 + bytes.size() / (48 * 1024));
    // Named first (see core/base/gcc12.h).
    QFuture<terminal::SaidaRemota> escrita = QtConcurrent::run([cliente, comando, bytes, limiteMs] {
        // The text travels as the input that the remote `cat` reads, not inside the command, so it
        // needs no quoting. The captured pointer keeps the client alive on the worker thread even
        // if the terminal lets go of it meanwhile.
        return cliente->executar(comando, limiteMs, 64 * 1024, bytes);
    });
    const terminal::SaidaRemota r = co_await escrita;
    if (!r.erro.isEmpty() || r.codigo.value_or(1) != 0)
        throw std::runtime_error(
            (r.erro.isEmpty() ? u"código "_qs + QString::number(r.codigo.value_or(-1)) : r.erro)
                .toStdString());
    co_return true;
}

namespace {

// The unknown identities automatic connections stopped at, by "host:port", in arrival order.
QList<DesafioDeIdentidade>& pendentes() {
    static QList<DesafioDeIdentidade> lista;
    return lista;
}

// Gives -1 when nothing is pending for that host and port. The index holds only until the list
// changes, so it must be looked up again after a wait.
qsizetype pendenteDe(const QString& host, int porta) {
    const QList<DesafioDeIdentidade>& lista = pendentes();
    for (qsizetype i = 0; i < lista.size(); ++i)
        if (lista[i].host == host && lista[i].porta == porta) return i;
    return -1;
}

} // namespace

namespace terminal {

// The caller gets a list of its own, which later arrivals and removals don't touch.
QList<DesafioDeIdentidade> identidadesPendentes() {
    return pendentes();
}

// A notification may still be on the screen after this; tapping it finds no entry, and
// `conferirIdentidadePendente` answers false.
void esquecerIdentidadesPendentes() {
    pendentes().clear();
}

// Keeps one challenge per host and port. A second stop at the same server replaces the entry in
// its place, so the list holds the key presented last, and the person is notified again.
void deixarIdentidadePendente(AnfitriaoDosTerminais& anfitriao, const DesafioDeIdentidade& desafio) {
    const qsizetype i = pendenteDe(desafio.host, desafio.porta);
    if (i >= 0)
        pendentes()[i] = desafio;
    else
        pendentes().append(desafio);
    // Control characters are taken out only for the text on display. The action below keeps the
    // host as it came, since the pending entry is found by exact comparison.
    const QString onde = entrada_shell::semControles(desafio.host) + u':' + QString::number(desafio.porta);
    const QString texto =
        idioma::t(u"A conexão automática com "_qs) + onde +
        idioma::t(u" parou: este aparelho ainda não conhece a identidade do servidor. Toque para "
                  u"conferi-la."_qs);
    const QString host = desafio.host;
    const int porta = desafio.porta;
    // The action runs whenever the person taps, long after this function has returned. Host and
    // port are therefore copied, while `anfitriao` is held by reference and has to outlive the
    // notification.
    std::function<void()> aoTocar = [&anfitriao, host, porta] {
        assincrono::soltar(terminal::conferirIdentidadePendente(anfitriao, host, porta), u"[terminal] "_qs);
    };
    assincrono::soltar(anfitriao.notificacoes().avisar(texto, idioma::t(u"Identidade do servidor"_qs),
                                                       Notificacoes::idPadrao, std::nullopt,
                                                       std::move(aoTocar)),
                       u"[terminal] "_qs);
}

// Asks about a challenge left by an automatic connection, and gives true only after the key has
// been stored as trusted. It doesn't connect; that is left to whoever called or to a later
// attempt.
QCoro::Task<bool> conferirIdentidadePendente(AnfitriaoDosTerminais& anfitriao, QString host, int porta) {
    const qsizetype i = pendenteDe(host, porta);
    PerguntasDosTerminais* perguntas = quemResponde(anfitriao, PerguntaDoTerminal::identidade);
    if (i < 0 || !perguntas) co_return false;
    // A copy, because the list may change while the question is open.
    const DesafioDeIdentidade desafio = pendentes()[i];
    // Named before it is awaited (see core/base/gcc12.h).
    QCoro::Task<bool> pergunta = perguntas->confiarNaIdentidade(desafio);
    const bool confia = co_await std::move(pergunta);
    // A refusal leaves the challenge in the list, so the same server can be looked at again.
    if (!confia) co_return false;
    // Another key may have been presented meanwhile: only the one the person saw is trusted.
    const qsizetype agora = pendenteDe(host, porta);
    if (agora < 0 || pendentes()[agora].impressao != desafio.impressao ||
        pendentes()[agora].tipo != desafio.tipo)
        co_return false;
    pendentes().removeAt(agora);
    co_await anfitriao.chavesConhecidas().confiar(desafio.host, desafio.porta, desafio.tipo,
                                                  desafio.impressao);
    co_return true;
}

// Returns normally only when the key is already known or the person accepts it; every other way
// out throws, so a caller may offer credentials as soon as this has finished. With somebody to
// ask, both a new and a changed key are put to the person. With nobody, a new key is left pending
// and a changed one is refused outright.
QCoro::Task<> conferirIdentidade(AnfitriaoDosTerminais& anfitriao, Servidor servidor, QString tipo,
                                 QString impressao, bool perguntar, std::function<void()> depoisDaPergunta) {
    ChavesConhecidas& conhecidas = anfitriao.chavesConhecidas();
    const Reconhecimento r = conhecidas.conferir(servidor.host, servidor.porta, tipo, impressao);
    if (r == Reconhecimento::conhecido) co_return;
    // Read before the question, as it is shown there next to the presented key and also goes into
    // the exception for a changed identity.
    const std::optional<QString> guardada =
        conhecidas.guardadaDoServidor(servidor.host, servidor.porta, tipo);
    PerguntasDosTerminais* perguntas = quemResponde(anfitriao, PerguntaDoTerminal::identidade);
    if (perguntar && perguntas) {
        const DesafioDeIdentidade desafio{servidor.host, servidor.porta, tipo, impressao, guardada, r};
        // Named before it is awaited (see core/base/gcc12.h).
        QCoro::Task<bool> pergunta = perguntas->confiarNaIdentidade(desafio);
        const bool confia = co_await std::move(pergunta);
        // Runs before the answer is used: when `conectar` passes its account check here and the
        // account has changed, the throw comes before any key is stored.
        if (depoisDaPergunta) depoisDaPergunta();
        if (confia) {
            co_await conhecidas.confiar(servidor.host, servidor.porta, tipo, impressao);
            co_return;
        }
        // Refusing a changed key stays an identity failure with both fingerprints, while refusing
        // a new one below is only an error text.
        if (r == Reconhecimento::trocado)
            throw IdentidadeDoServidorMudou(servidor.host, servidor.porta, tipo, guardada.value_or(u"?"_qs),
                                            impressao);
        throw std::runtime_error("host key refused by the person");
    }
    if (r == Reconhecimento::novo) {
        // A connection nobody watches, or one with nobody to ask, trusts no first contact: DNS
        // or a network position would be enough to stand in for the server.
        deixarIdentidadePendente(
            anfitriao, DesafioDeIdentidade{servidor.host, servidor.porta, tipo, impressao, guardada, r});
        throw IdentidadeDesconhecida(servidor.host, servidor.porta);
    }
    // Reached only for a changed key with nobody to ask. It isn't added to the pending list, which
    // takes first contacts only.
    throw IdentidadeDoServidorMudou(servidor.host, servidor.porta, tipo, guardada.value_or(u"?"_qs),
                                    impressao);
}

} // namespace terminal

// Connects and logs in, then opens the shell. A failure before the login is complete goes to
// `falha`, the screen and the diary, and is thrown to the caller. Later trouble with the vault or
// the shell leaves the connection up, but a change of account still ends it.
QCoro::Task<> Terminal::conectar(Servidor servidor, OpcoesDeConexao opcoes) {
    AnfitriaoDosTerminais& anfitriao = _anfitriao();
    const Terminais& registro = *_registro;
    Store& store = anfitriao.store();
    // The account the connection is made for: a change during any wait ends it.
    const QString contaDoInicio = registro.contaDaConexao();
    _pararReligamento();
    // Clears `host`, `usuario`, `porta` and `chave`, so the target must come in as a value of its
    // own and not be read from the fields after this.
    co_await desconectar();
    _conferirConta(contaDoInicio);
    const std::shared_ptr<Estado> e = _e;
    // The key file: the server's, else the one stored for it.
    if (!opcoes.chavePrivada) {
        // A key path from the caller is kept only if it names a file. Otherwise the stored path
        // takes its place, again only if it names one. None of this is done when the key came as
        // text.
        const QString dada = servidor.chave.trimmed();
        if (dada.isEmpty() || !QFileInfo(dada).isFile()) {
            const QString guardada = store.readSshKeyPath(servidor.host, servidor.porta, servidor.usuario)
                                         .value_or(QString())
                                         .trimmed();
            if (!guardada.isEmpty() && QFileInfo(guardada).isFile()) servidor.chave = guardada;
        }
    }
    host = servidor.host;
    usuario = servidor.usuario;
    porta = servidor.porta;
    chave = servidor.chave;
    apelido = servidor.apelido.trimmed();
    // Set before the first event is noted, because `anotarConexao` writes nothing without it.
    contaDoDiario = anfitriao.diario().conta();
    anotarConexao(EventoDeConexao::conectando);
    falha.clear();
    const QString chaveDaSenha = chaveDoServidor(anfitriao, servidor);
    // The password is looked for in order: the one given, the one that worked earlier in this run,
    // then the vault. An empty one counts as none at each step, so the vault is read only when the
    // first two gave nothing.
    std::optional<QString> senha = opcoes.senha;
    if (!senha || senha->isEmpty()) {
        if (senhasNaMemoria().contains(chaveDaSenha)) senha = senhasNaMemoria().value(chaveDaSenha);
    }
    if (!senha || senha->isEmpty()) {
        try {
            senha = co_await store.readSshPassword(servidor.host, servidor.porta, servidor.usuario);
        } catch (...) {
            // Without the vault, the key or a typed password.
        }
    }
    const bool usouSenha = senha && !senha->isEmpty();
    // While this is true, `religarCaidos` and `_tentarReligar` leave the terminal alone.
    conectando = true;
    const qint64 inicio = relogio::agoraMs();
    avisarMudanca();
    escreverNaTela(idioma::t(u"Conectando em "_qs) + usuario + u'@' + host + u':' + QString::number(porta) +
                       u"..."_qs,
                   36);
    // A key file that does not exist is no key.
    const QString arquivo =
        QFileInfo(servidor.chave.trimmed()).isFile() ? servidor.chave.trimmed() : QString();
    const bool usouChave = (opcoes.chavePrivada && !opcoes.chavePrivada->trimmed().isEmpty()) ||
                           (!arquivo.isEmpty() && QFileInfo(arquivo).isFile());
    // Kept in a local until the login succeeds. `_cliente` stays empty meanwhile, so a failed
    // attempt has no half-open client to undo and `conectado` doesn't answer true too early.
    auto cliente = std::make_shared<ClienteSsh>();
    std::exception_ptr falhou;
    try {
        // Futures named first (see core/base/gcc12.h).
        QFuture<PassoDoTrabalhadorSsh> ligacao =
            QtConcurrent::run([cliente, servidor] { return cliente->ligar(servidor); });
        const PassoDoTrabalhadorSsh ligado = co_await ligacao;
        _conferirConta(contaDoInicio);
        // The worker reports trouble as text in its result. It is turned into an exception here so
        // that each failure of the attempt takes the same road through the handler below.
        if (!ligado.erro.isEmpty()) throw std::runtime_error(ligado.erro.toStdString());
        // The host identity, before any credential is offered.
        // Named before they are awaited (see core/base/gcc12.h).
        std::function<void()> depois = [this, contaDoInicio] { _conferirConta(contaDoInicio); };
        QCoro::Task<> identidade =
            terminal::conferirIdentidade(anfitriao, servidor, ligado.tipoDaChave, ligado.impressao,
                                         opcoes.perguntarIdentidade, std::move(depois));
        co_await std::move(identidade);
        const std::optional<QString> senhaDaChave = opcoes.senhaDaChave;
        const std::optional<QString> textoDaChave = opcoes.chavePrivada;
        // The worker gets copies of the path, password, passphrase and key text, so it touches no
        // field of the terminal from its own thread.
        QFuture<PassoDoTrabalhadorSsh> autenticacao =
            QtConcurrent::run([cliente, arquivo, senha, senhaDaChave, textoDaChave] {
                return cliente->autenticar(arquivo, senha, senhaDaChave, textoDaChave);
            });
        const PassoDoTrabalhadorSsh autenticado = co_await autenticacao;
        _conferirConta(contaDoInicio);
        if (!autenticado.erro.isEmpty()) throw std::runtime_error(autenticado.erro.toStdString());
    } catch (...) {
        // Only held here: whether the failure may be written to the terminal depends on the
        // ownership check that follows.
        falhou = std::current_exception();
    }
    // Ended meanwhile (its conversation deleted): nothing of it is left to update.
    if (e->dono != this) {
        if (falhou) std::rethrow_exception(falhou);
        co_return;
    }
    conectando = false;
    if (falhou) {
        tipoDaFalha = terminal::tipoDaFalhaSsh(falhou);
        // The classes map to the diary's values one to one: `identidade` to `identidade`,
        // `credencial` to `autenticacao`, and `passageira` to `rede`.
        anotarConexao(EventoDeConexao::erro,
                      *tipoDaFalha == TipoDaFalhaSsh::identidade   ? FalhaDeConexao::identidade
                      : *tipoDaFalha == TipoDaFalhaSsh::credencial ? FalhaDeConexao::autenticacao
                                                                   : FalhaDeConexao::rede);
        falha = terminal::motivoDaFalha(falhou, usouChave, usouSenha);
        escreverNaTela(falha, 31);
        avisarMudanca();
        std::rethrow_exception(falhou);
    }
    _cliente = std::move(cliente);
    tipoDaFalha.reset();
    falha.clear();
    // Measured from the start of the attempt, so it includes the time the person took to answer an
    // identity question.
    duracaoDaConexaoMs = relogio::agoraMs() - inicio;
    conectadoDesde = relogio::agoraMs();
    senhaDaChave = opcoes.senhaDaChave;
    // A password that worked is kept for this run even when the vault refuses it.
    if (usouSenha) {
        // Stored under the key worked out before the waits, so the password stays with the account
        // the connection began for. The vault is tried second, and its failure is only logged.
        senhasNaMemoria().insert(chaveDaSenha, *senha);
        std::exception_ptr naoGuardou;
        try {
            co_await store.writeSshPassword(host, porta, usuario, *senha);
        } catch (...) {
            naoGuardou = std::current_exception();
        }
        if (naoGuardou)
            depuracao::escrever(u"[terminal] não consegui guardar senha no cofre: "_qs +
                                depuracao::textoDoErro(naoGuardou));
    }
    if (e->dono != this) co_return;
    // The path is remembered only now that a login with that file available has succeeded, and not
    // when the key was given as text.
    if (!opcoes.chavePrivada && !arquivo.isEmpty() && QFileInfo(arquivo).isFile() &&
        store.preferenciasCarregadas())
        co_await store.writeSshKeyPath(host, porta, usuario, arquivo);
    if (e->dono != this) co_return;
    // The shell; a failure is on the screen and in `falha`, not the connection's.
    try {
        co_await abrir();
    } catch (...) {
    }
    if (e->dono != this) co_return;
    // The account changed after the login. The shell and the client are taken down first, and then
    // `_conferirConta` reports the change to the caller.
    if (registro.contaDaConexao() != contaDoInicio) {
        co_await fechar();
        _cliente.reset();
        _pararVigia();
        avisarMudanca();
        _conferirConta(contaDoInicio);
    }
    const QString chaveDaConexao =
        contaDoDiario.value_or(QString()) + QChar(0) + usuario + u'@' + host + u':' + QString::number(porta);
    // Same account, user, host and port as the last successful connection makes this a resumption;
    // anything else is a new connection. `ultimaConexao` is updated after the comparison, or each
    // connection would look resumed.
    anotarConexao(ultimaConexao == chaveDaConexao ? EventoDeConexao::retomou : EventoDeConexao::conectou,
                  std::nullopt, duracaoDaConexaoMs);
    ultimaConexao = chaveDaConexao;
    // Not waited for, so a slow server or an unanswered question doesn't hold the connection back.
    // A connection that may not ask about the identity may not ask about the folder either.
    assincrono::soltar(_prepararCasa(servidor, opcoes.perguntarIdentidade), u"[lumora-remoto]"_qs);
    _vigiar();
    avisarMudanca();
    // Remembered so this destination can connect by itself later.
    if (!store.preferenciasCarregadas()) co_return;
    std::exception_ptr naoGuardou;
    try {
        // A write that answers false is made an exception, so refusal and error end in the same
        // log line.
        if (!co_await store.writeSshLastConnection(host, porta, usuario, relogio::agoraMs()))
            throw std::runtime_error("o arquivo de preferências recusou");
    } catch (...) {
        naoGuardou = std::current_exception();
    }
    if (naoGuardou)
        depuracao::escrever(QStringLiteral("[terminal] não consegui guardar a última conexão: ") +
                            depuracao::textoDoErro(naoGuardou));
}

// Ends the connection and forgets its target. `conectar` also calls it on a terminal that never
// connected; `tinha` then stays false and no change is announced.
QCoro::Task<> Terminal::desconectar() {
    _pararReligamento();
    _pararVigia();
    const bool tinha = _cliente || !host.isEmpty();
    // Noted while host, user and port are still set, since the diary's destination is built from
    // them.
    if (emSsh() && (conectado() || conectando)) anotarConexao(EventoDeConexao::desconectou);
    // Cleared before it is closed, so its end is no dropped connection.
    std::shared_ptr<ClienteSsh> antigo = std::move(_cliente);
    _cliente.reset();
    host.clear();
    usuario.clear();
    porta = 22;
    chave.clear();
    apelido.clear();
    // `antigo` keeps this method's hold on the client while the shell closes, and gives it up only
    // on the next line.
    co_await fechar();
    antigo.reset();
    if (tinha) avisarMudanca();
}

AnfitriaoDosTerminais& Terminal::_anfitriao() const {
    return _registro->anfitriao();
}

// Gives a `Terminal` copied from the registered one, not the shared object that `porId` returns.
std::optional<Terminal> Terminais::registrado(const QString& id) const {
    const auto t = porId(id);
    if (!t) return std::nullopt;
    return *t;
}

// An id already present keeps its position and only its terminal is exchanged. Whoever still holds
// the former pointer keeps that object, which is not closed or disposed here.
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

// Finds the shared pointer that belongs to a bare address. `_religarSePossivel` needs it because a
// terminal knows itself only as `this`; the answer is null once the terminal has left the
// registry.
std::shared_ptr<Terminal> Terminais::deEndereco(const Terminal* terminal) const {
    for (const auto& [chave, t] : _terminais)
        if (t.get() == terminal) return t;
    return nullptr;
}

// A snapshot that also holds the terminals alive. Loops that wait between elements walk this list,
// so the registry may change under them.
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

// Gives the terminal of that id and creates it when missing, so the result is never null. An empty
// id stands for the shared "_avulsa" one, which `idDe` later reports as having no id.
std::shared_ptr<Terminal> Terminais::de(const QString& pedido) {
    const QString id = pedido.isEmpty() ? u"_avulsa"_qs : pedido;
    if (auto t = porId(id)) return t;
    auto feito = std::make_shared<Terminal>(*this);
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

// Picks the best terminal for a server: a connected one at once, else one that is connecting, else
// the last one aimed there. With idle A, connecting B and idle C the answer is B; without B it is
// C.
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

// `nullopt` covers two cases: a terminal that isn't registered, and the one without a
// conversation.
std::optional<QString> Terminais::idDe(const std::shared_ptr<Terminal>& terminal) const {
    for (const auto& [chave, t] : _terminais)
        if (t == terminal) return chave == u"_avulsa" ? std::nullopt : std::optional<QString>(chave);
    return std::nullopt;
}

// Goes through `de`, so an open conversation that has no terminal yet gets one here.
std::shared_ptr<Terminal> Terminais::daConversaAberta() {
    const std::optional<QString> id = _anfitriao.conversaDosTerminais();
    if (!id || id->isEmpty()) return nullptr;
    return de(*id);
}

// The terminal leaves the registry before the first wait, so no other caller can find it while it
// closes; the local pointer keeps it alive until the end. It is disposed even when closing failed,
// and the failure is thrown only after that.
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
    // Emptied before the waits, so a terminal created while the old ones close enters a fresh list
    // and isn't lost.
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
            // Only the first failure is kept for the caller, and it is thrown after the last
            // terminal has been disposed.
            if (!primeira) primeira = std::current_exception();
        }
        t->dispose();
    }
    if (primeira) std::rethrow_exception(primeira);
}

// Tells whether this computer could log in by itself, without trying it against the server. The
// key file and this run's passwords are looked at first; the vault comes last, being the only
// source that has to be waited for.
QCoro::Task<bool> Terminais::temCredencialLocal(Servidor servidor) {
    Store& store = _anfitriao.store();
    QString chave = servidor.chave.trimmed();
    if (chave.isEmpty() || !QFileInfo(chave).isFile())
        chave = store.readSshKeyPath(servidor.host, servidor.porta, servidor.usuario)
                    .value_or(QString())
                    .trimmed();
    if (!chave.isEmpty() && QFileInfo(chave).isFile()) co_return true;
    // A password that worked during this run, even when the vault did not keep it.
    if (!senhasNaMemoria().value(chaveDoServidor(_anfitriao, servidor)).isEmpty()) co_return true;
    std::optional<QString> senha;
    try {
        senha = co_await store.readSshPassword(servidor.host, servidor.porta, servidor.usuario);
    } catch (...) {
        // Without the vault only a key file logs in.
    }
    co_return senha && !senha->isEmpty();
}

// The copy in memory goes first, so it is gone whatever the vault does. The stored key path is
// forgotten as well, so afterwards neither credential is offered from storage.
QCoro::Task<> Terminais::esquecerSenha(Servidor servidor) {
    senhasNaMemoria().remove(chaveDoServidor(_anfitriao, servidor));
    Store& store = _anfitriao.store();
    try {
        co_await store.deleteSshPassword(servidor.host, servidor.porta, servidor.usuario);
    } catch (...) {
        // A vault that cannot delete keeps its item; the run's copy is gone.
    }
    if (store.preferenciasCarregadas())
        co_await store.deleteSshKeyPath(servidor.host, servidor.porta, servidor.usuario);
}

// Tries the dropped terminals one after the other. Those marked `automatico` are skipped, as the
// automatic connections look after them. One that fails is logged and doesn't stop the next.
QCoro::Task<> Terminais::religarCaidos() {
    const QList<std::shared_ptr<Terminal>> terminais = todos();
    for (const std::shared_ptr<Terminal>& t : terminais) {
        if (!t->emSsh() || t->conectado() || t->conectando || t->automatico) continue;
        Store& store = _anfitriao.store();
        // Built as a separate value because `conectar` clears the terminal's own fields before it
        // uses the target.
        const Servidor servidor{t->host, t->usuario, t->porta,
                                store.readSshKeyPath(t->host, t->porta, t->usuario).value_or(QString())};
        const bool daqui = co_await temCredencialLocal(servidor);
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
        try {
            // Named before it is awaited (see core/base/gcc12.h).
            QCoro::Task<std::optional<bool>> cofre = _anfitriao.religarPeloCofre(t, servidor);
            // The answer isn't needed: reconnected or not, the loop goes on to the next terminal.
            co_await std::move(cofre);
        } catch (...) {
            // The vault's own failure is ignored: the person can still use Reconectar.
        }
    }
}

// ---- A dropped connection and the terminal's own reconnection

int Terminal::tentativas() const {
    return _e->tentativas;
}

bool Terminal::religando() const {
    return bool(_e->religamento);
}

bool Terminal::reconectando() const {
    return religando() || (conectando && _e->tentativas > 0);
}

// Letting go of the timer cancels the attempt it was waiting to make, and the count starts again
// from zero. `conectar` calls this too, which is why `_tentarReligar` has to put its count back
// after a failure.
void Terminal::_pararReligamento() {
    _e->tentativas = 0;
    _e->religamento.reset();
}

void Terminal::_pararVigia() {
    _e->vigia.reset();
}

void Terminal::_vigiar() {
    auto vigia = std::make_shared<relogio::Temporizador>();
    vigia->setRepetir(true);
    // Weakly: the state keeps this timer.
    const std::weak_ptr<Estado> estado = _e;
    // The timer is its own context object, so the handler goes away with it. The check is reached
    // through `dono`, so it runs on the terminal that owns the state at that moment, or on none.
    QObject::connect(vigia.get(), &relogio::Temporizador::disparou, vigia.get(), [estado] {
        const auto e = estado.lock();
        if (e && e->dono) assincrono::soltar(e->dono->verificarConexaoSsh(), u"[terminal]"_qs);
    });
    vigia->iniciar(30'000);
    _e->vigia = std::move(vigia);
}

// Asks the server to run `true` and takes the lack of a proper answer within 8 s as a dropped
// connection. The timer runs for other terminals too, but only `automatico` ones are checked.
// `clienteEmVerificacao` keeps two checks of the same client from overlapping.
QCoro::Task<> Terminal::verificarConexaoSsh() {
    const std::shared_ptr<Estado> e = _e;
    const std::shared_ptr<ClienteSsh> cliente = _cliente;
    if (descartado || !automatico || !cliente || e->clienteEmVerificacao == cliente) co_return;
    e->clienteEmVerificacao = cliente;
    const QString comando = u"true"_qs;
    const terminal::SaidaRemota r = co_await terminal::executarNoServidor(cliente, comando, 8'000, 4'096);
    if (e->dono != this) co_return;
    // An exit code of any value proves that the server answered, so only an error or a missing
    // code counts as a drop. The client is compared again so that a late answer about an old
    // connection doesn't bring down the new one.
    if ((!r.erro.isEmpty() || !r.codigo) && _cliente == cliente) {
        depuracao::escrever(u"[terminal] a verificação da conexão falhou: "_qs +
                            (r.erro.isEmpty() ? u"sem código de saída"_qs : r.erro));
        _caiuAConexao();
    }
    if (e->clienteEmVerificacao == cliente) e->clienteEmVerificacao.reset();
}

// Handles a drop once: the client is released first, and a second report of the same drop finds
// none and returns. Observers told afterwards already see the terminal as disconnected.
void Terminal::_caiuAConexao() {
    if (!_cliente) return;
    _cliente.reset();
    _pararVigia();
    shellRodando = false;
    _e->sessaoSsh.reset();
    anotarConexao(EventoDeConexao::caiu);
    if (host.isEmpty()) {
        falha =
            idioma::t(u"A conexão caiu e este aparelho não tem uma chave ou senha disponível para reconectar "
                      u"sozinho."_qs);
        avisarMudanca();
        escreverNaTela(idioma::t(u"[a conexão caiu]"_qs), 31);
        return;
    }
    falha = idioma::t(u"A conexão caiu. Verificando a credencial protegida."_qs);
    avisarMudanca();
    // The automatic connections reconnect the terminals they watch.
    if (!automatico) assincrono::soltar(_religarSePossivel(), u"[terminal]"_qs);
}

// Decides how to recover from a drop. With a key or password on this computer the timed attempts
// begin; otherwise the host is asked to reconnect through the vault, and only if that fails too is
// the person told to act.
QCoro::Task<> Terminal::_religarSePossivel() {
    const std::shared_ptr<Estado> e = _e;
    const Servidor servidor{host, usuario, porta, chave};
    const bool daqui = co_await _registro->temCredencialLocal(servidor);
    if (e->dono != this || descartado) co_return;
    if (daqui) {
        falha = idioma::t(u"A conexão caiu. O Lumora está tentando religar sozinho."_qs);
        avisarMudanca();
        _agendarReligamento();
        co_return;
    }
    bool religou = false;
    try {
        // Named before it is awaited (see core/base/gcc12.h).
        std::shared_ptr<Terminal> eu = _registro->deEndereco(this);
        QCoro::Task<std::optional<bool>> tarefa = _anfitriao().religarPeloCofre(eu, servidor);
        // No answer at all counts as not reconnected, the same as false.
        religou = (co_await std::move(tarefa)).value_or(false);
    } catch (...) {
        religou = false;
    }
    if (e->dono != this || religou) co_return;
    falha = idioma::t(u"A conexão caiu e este aparelho não tem uma chave ou senha disponível para reconectar "
                      u"sozinho."_qs);
    avisarMudanca();
    escreverNaTela(idioma::t(u"[a conexão caiu]"_qs), 31);
}

// Plans the next attempt, with at most one timer waiting and five attempts in a row. With two
// failures counted, `n` becomes 3 and the screen shows "(3/5)"; with five counted, it stops and
// asks for Reconectar.
void Terminal::_agendarReligamento() {
    const std::shared_ptr<Estado> e = _e;
    if (e->religamento) return;
    if (e->tentativas >= 5) {
        falha =
            idioma::t(u"Não consegui religar após 5 tentativas. Use Reconectar para tentar novamente."_qs);
        avisarMudanca();
        escreverNaTela(idioma::t(u"[não consegui religar; use Reconectar]"_qs), 31);
        return;
    }
    const int n = ++e->tentativas;
    const qint64 espera = falha_ssh::esperaParaReligar(n);
    escreverNaTela(idioma::t(u"[a conexão caiu; religando em %1s (%2/5)]"_qs)
                       .arg(QString::number(espera / 1'000), QString::number(n)),
                   33);
    auto timer = std::make_shared<relogio::Temporizador>();
    // Weakly: the state keeps this timer.
    const std::weak_ptr<Estado> estado = e;
    QObject::connect(timer.get(), &relogio::Temporizador::disparou, timer.get(), [estado, n] {
        const auto e = estado.lock();
        if (e && e->dono) assincrono::soltar(e->dono->_tentarReligar(n), u"[terminal]"_qs);
    });
    timer->iniciar(espera);
    e->religamento = std::move(timer);
}

// Runs inside the signal of the timer that `_e` owns, so that timer is moved into a later event
// and not destroyed here. Emptying `religamento` also lets `_agendarReligamento` set a new timer
// if this attempt fails.
QCoro::Task<> Terminal::_tentarReligar(int tentativa) {
    const std::shared_ptr<Estado> e = _e;
    // Released after its own signal has returned.
    if (e->religamento) QTimer::singleShot(0, [t = std::move(e->religamento)] {});
    e->religamento.reset();
    // The person or another caller may have connected while the timer was waiting.
    if (conectado() || conectando || descartado) co_return;
    const Servidor servidor{host, usuario, porta, chave};
    std::exception_ptr falhou;
    try {
        co_await conectar(servidor, std::optional<QString>());
    } catch (...) {
        falhou = std::current_exception();
    }
    if (e->dono != this) co_return;
    if (!falhou) {
        e->tentativas = 0;
        co_return;
    }
    depuracao::escrever(u"[terminal] religamento falhou: "_qs + depuracao::textoDoErro(falhou));
    // `conectar` set the count to zero on its way in. Without putting it back, each failure would
    // look like the first and the limit of five would never be reached.
    e->tentativas = tentativa;
    // Only a transient failure is worth another attempt.
    if (!conectado() && terminal::tipoDaFalhaSsh(falhou) == TipoDaFalhaSsh::passageira) _agendarReligamento();
}

// ---- The connection test of the SSH form

namespace {

// Opens a TCP connection to the server, or throws with a text the failure sentences know.
QCoro::Task<> abrirTcp(QString host, int porta, qint64 limiteMs) {
    // A probe only: it ends as soon as the port accepts, and `ligar` makes its own connection
    // later. Success, socket error and time limit all fire the same `fim`, and whichever comes
    // first ends the wait.
    QTcpSocket socket;
    espera_com_prazo::Gatilho fim;
    bool conectou = false;
    // The flag is set before the signal, so the resumed coroutine already sees which of the three
    // events it was.
    QObject::connect(&socket, &QTcpSocket::connected, &fim, [&] {
        conectou = true;
        Q_EMIT fim.disparou();
    });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &fim, &espera_com_prazo::Gatilho::disparou);
    relogio::Temporizador prazo;
    QObject::connect(&prazo, &relogio::Temporizador::disparou, &fim, &espera_com_prazo::Gatilho::disparou);
    prazo.iniciar(limiteMs);
    socket.connectToHost(host, quint16(porta));
    co_await espera_com_prazo::proximo(fim);
    if (conectou) {
        socket.abort();
        co_return;
    }
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        throw std::runtime_error("connection refused");
    case QAbstractSocket::HostNotFoundError:
        throw std::runtime_error("failed host lookup");
    case QAbstractSocket::UnknownSocketError:
        // No error yet: the limit came first.
        throw std::runtime_error("timed out");
    default:
        // The prefix leads `motivoDaFalha` to its sentence about a server that didn't answer,
        // whatever the system's own words are.
        throw std::runtime_error(QString(u"socketexception: "_qs + socket.errorString()).toStdString());
    }
}

} // namespace

namespace terminal {

// Tries address, identity and login with a client of its own and gives `nullopt` when all went
// well, else the sentence to show. It opens no shell and stores no password, but a key the person
// accepts on the way is stored as trusted.
QCoro::Task<std::optional<QString>> testarConexao(AnfitriaoDosTerminais& anfitriao, Servidor servidor,
                                                  std::optional<QString> senha,
                                                  std::optional<QString> senhaDaChave) {
    constexpr qint64 kLimite = 20'000;
    const QString caminho = servidor.chave.trimmed();
    const bool usouChave = !caminho.isEmpty();
    const bool usouSenha = senha && !senha->isEmpty();
    // The limit holds for the network's steps, each on its own: reaching the server and
    // reading its key, then the login. The person's answer to a new key's question comes
    // between them and is not the network's time: a fingerprint read slowly is no timeout
    // (the server may still end a login kept waiting past its own grace time: then its words).
    struct Alcance {
        std::optional<QString> frase; // a key file that does not exist
        PassoDoTrabalhadorSsh ligado;
    };
    // Shared with the worker threads, because a call that passes the limit may still be running
    // when the test has already answered.
    auto cliente = std::make_shared<ClienteSsh>();
    // Both helpers capture nothing and take their values as parameters. A coroutine keeps its
    // parameters in its own frame, whereas captures would stay in the lambda object.
    auto alcancar = [](Servidor s, QString caminho,
                       std::shared_ptr<ClienteSsh> cliente) -> QCoro::Task<Alcance> {
        co_await abrirTcp(s.host, s.porta, kLimite);
        // Checked after the server was reached, so a wrong address is reported before a wrong key
        // path.
        if (!caminho.isEmpty() && !QFileInfo::exists(caminho))
            co_return Alcance{idioma::t(u"Não achei o arquivo de chave: "_qs) + caminho, {}};
        QFuture<PassoDoTrabalhadorSsh> ligacao =
            QtConcurrent::run([cliente, s] { return cliente->ligar(s); });
        PassoDoTrabalhadorSsh ligado = co_await ligacao;
        if (!ligado.erro.isEmpty()) throw std::runtime_error(ligado.erro.toStdString());
        co_return Alcance{std::nullopt, std::move(ligado)};
    };
    auto entrar = [](std::shared_ptr<ClienteSsh> cliente, QString caminho, std::optional<QString> senha,
                     std::optional<QString> senhaDaChave) -> QCoro::Task<bool> {
        // A password is offered only when one was given.
        const std::optional<QString> comSenha = senha && !senha->isEmpty() ? senha : std::nullopt;
        QFuture<PassoDoTrabalhadorSsh> autenticacao =
            QtConcurrent::run([cliente, caminho, comSenha, senhaDaChave] {
                return cliente->autenticar(caminho, comSenha, senhaDaChave);
            });
        const PassoDoTrabalhadorSsh autenticado = co_await autenticacao;
        if (!autenticado.erro.isEmpty()) throw std::runtime_error(autenticado.erro.toStdString());
        co_return true;
    };
    // The identity change the check refused, which is the failure whatever the client says.
    std::exception_ptr mudou;
    std::exception_ptr falhou;
    try {
        QCoro::Task<Alcance> alcance = alcancar(servidor, caminho, cliente);
        QCoro::Task<std::optional<Alcance>> alcanceComLimite =
            espera_com_prazo::comPrazo(std::move(alcance), kLimite);
        const std::optional<Alcance> alcancado = co_await std::move(alcanceComLimite);
        // An empty result means the limit came first. The text is one that `motivoDaFalha` knows,
        // so it becomes the sentence about a server that didn't answer.
        if (!alcancado) throw std::runtime_error("timed out");
        if (alcancado->frase) co_return alcancado->frase;
        try {
            // The question is allowed, since a person is waiting for the test. No check is passed
            // to run after the answer.
            QCoro::Task<> identidade =
                conferirIdentidade(anfitriao, servidor, alcancado->ligado.tipoDaChave,
                                   alcancado->ligado.impressao, true, std::function<void()>());
            co_await std::move(identidade);
        } catch (const IdentidadeDoServidorMudou&) {
            mudou = std::current_exception();
            throw;
        }
        // Started only after the identity check has returned, so a refused or unknown key ends the
        // test before any credential is sent.
        QCoro::Task<bool> login = entrar(cliente, caminho, std::move(senha), std::move(senhaDaChave));
        QCoro::Task<std::optional<bool>> loginComLimite =
            espera_com_prazo::comPrazo(std::move(login), kLimite);
        const std::optional<bool> entrou = co_await std::move(loginComLimite);
        if (!entrou) throw std::runtime_error("timed out");
        co_return std::optional<QString>();
    } catch (...) {
        falhou = std::current_exception();
    }
    // Both kinds of failure end in the same sentences that `conectar` uses, so the form and the
    // terminal explain a problem in the same words.
    co_return motivoDaFalha(mudou ? mudou : falhou, usouChave, usouSenha);
}

} // namespace terminal
