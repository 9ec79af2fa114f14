// Remote projects over SSH: connecting a conversation's terminal to its project with a local
// credential first and the account's key vault second, adopting a connection made by hand as
// a project, offering its key to the vault, reconnecting a dropped terminal through the vault
// and deleting this device's keys from it.

#include "core/app_state/religador/religador.h"

#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/projetos/credencial_ssh_nuvem.h"
#include "core/projetos/projeto.h"
#include "core/rede/transport_erro.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "sync/zu_sync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

using namespace Qt::StringLiterals;

namespace {

// The vault's client answers within this time.
constexpr qint64 kLimiteDoCofreMs = 20'000;
// The largest key file offered to the vault.
constexpr qint64 kMaiorChave = 65'536;

// Used both when a fetch failed in passing and when the vault stage threw, so a vault that could
// not be consulted is not reported as one that holds no key.
const QString kFalhaDoCofre =
    u"Não consegui buscar a chave SSH no cofre da conta. Confira a conexão com o Lumora e tente novamente."_s;

// Text and kind are both set before the change is announced, so a listener reads them as a pair.
// Callers pass the Portuguese text; the translation happens here.
void registrarFalha(Terminal& t, const QString& texto, TipoDaFalhaSsh tipo) {
    t.falha = idioma::t(texto);
    t.tipoDaFalha = tipo;
    t.avisarMudanca();
}

// A vault answer that is worth trying again: no status (the network), 408, 429 or 5xx.
bool falhaPassageiraDoCofre(std::exception_ptr erro) {
    // Throwing the stored exception again is how its type is recovered. An LlmException with no
    // status or with 503 gives true, one with 404 gives false, and an exception of another type
    // gives false.
    try {
        std::rethrow_exception(erro);
    } catch (const LlmException& e) {
        return !e.status || *e.status == 408 || *e.status == 429 || *e.status >= 500;
    } catch (...) {
        return false;
    }
}

// Counts one piece of background work while it lives.
struct EmCurso {
    // The destructor lowers the count on every way out of a coroutine, an early co_return or an
    // exception included. The counter is held by reference and must outlive the object.
    explicit EmCurso(int& n) : _n(n) { ++_n; }
    ~EmCurso() { --_n; }
    // A copy would lower the count a second time without having raised it.
    EmCurso(const EmCurso&) = delete;
    EmCurso& operator=(const EmCurso&) = delete;

private:
    int& _n;
};

} // namespace

// Identifies the account that work was started for. Coroutines take it before they suspend and
// compare it afterwards; a difference means the result belongs to an account no longer in use. The
// separator keeps the two parts apart: "ab" with "c" does not equal "a" with "bc".
QString Religador::_guardaDaConta() const {
    return _anfitriao.idDaConta() + u'\x1f' + servicos::store().contaLocal();
}

// The set covers the whole of conectarProjetoRemoto, including the vault lookup, when the terminal
// itself is not yet logging in. The terminal's own flag covers attempts started elsewhere.
bool Religador::conectandoProjeto(const QString& conversaId) const {
    if (_projetosReconectando.contains(conversaId)) return true;
    const auto t = servicos::terminais().porId(conversaId);
    return t && t->conectando;
}

// Decides whether an attempt may start, then leaves the work to _conectarProjeto. No co_await
// stands between the checks and the insertion into _projetosReconectando, so a second call on the
// same thread cannot slip in between. Apart from an empty name, each refusal is written on the
// terminal for the person to read.
QCoro::Task<bool> Religador::conectarProjetoRemoto(QString terminalId, QString nome, OpcoesDoProjetoRemoto opcoes) {
    if (nome.isEmpty()) co_return false;
    // Taken before the first suspension, so a change of account at any later point is noticed.
    const QString guarda = _guardaDaConta();
    Projetos& projetos = servicos::projetos();
    QList<Projeto> candidatos = projetos.comNome(nome);
    // Counted before the identity filter: two projects of one name are refused when no identity
    // was given, while an identity may still single one of them out.
    const qsizetype doNome = candidatos.size();
    if (opcoes.identidadeProjeto)
        candidatos.removeIf([&](const Projeto& p) { return p.identidadeNoCatalogo() != *opcoes.identidadeProjeto; });
    std::optional<Projeto> projeto;
    // Exactly one candidate must remain. None, several of the same identity, or a single local
    // folder leave this empty and end in the "not found" refusal below.
    if (candidatos.size() == 1 && candidatos.first().remoto()) projeto = candidatos.first();
    const std::shared_ptr<Terminal> terminal = servicos::terminais().de(terminalId);
    if (!opcoes.identidadeProjeto && doNome > 1) {
        registrarFalha(*terminal, u"Há lugares com o mesmo nome. Abra Conexões e selecione o destino."_s,
                       TipoDaFalhaSsh::passageira);
        co_return false;
    }
    if (!projeto) {
        registrarFalha(*terminal, u"Não encontrei esta pasta na sua conta; ressincronize e tente de novo."_s,
                       TipoDaFalhaSsh::passageira);
        co_return false;
    }
    // A live connection is not moved to another server: the same host, user and port count as
    // success, and a different destination is refused with the connection left as it is.
    if (terminal->conectado()) {
        if (terminal->host == projeto->host && terminal->usuario == projeto->usuario &&
            terminal->porta == projeto->porta)
            co_return true;
        registrarFalha(*terminal, u"Esta conversa está conectada a outro destino. Abra Conexões."_s,
                       TipoDaFalhaSsh::passageira);
        co_return false;
    }
    if (terminal->conectando) {
        registrarFalha(*terminal, u"Já estou tentando conectar esta pasta agora; aguarde um instante."_s,
                       TipoDaFalhaSsh::passageira);
        co_return false;
    }
    // Failures are remembered by project name, not by conversation, so one conversation's failure
    // also holds back unforced attempts from the others. A forced attempt forgets it first.
    if (opcoes.forcar) _falhasDeSsh.remove(nome);
    if (_falhasDeSsh.contains(nome)) {
        registrarFalha(*terminal,
                       u"Já tentei conectar esta pasta e não deu; toque em reconectar para tentar de novo agora."_s,
                       TipoDaFalhaSsh::passageira);
        co_return false;
    }
    if (_projetosReconectando.contains(terminalId)) {
        registrarFalha(*terminal, u"Já existe uma conexão em andamento para esta conversa."_s,
                       TipoDaFalhaSsh::passageira);
        co_return false;
    }
    // Inserted before the signal, so whoever asks conectandoProjeto on hearing it is already told
    // true.
    _projetosReconectando.insert(terminalId);
    terminal->limparFalha();
    Q_EMIT mudou();
    bool conectou = false;
    try {
        // The exception is caught here so that the removal below is always reached; an id left in
        // the set would have every later attempt for this terminal refused.
        conectou = co_await _conectarProjeto(terminalId, nome, opcoes, guarda);
    } catch (...) {
        // _conectarProjeto records its own failures; nothing escapes but a bug.
        depuracao::escrever(u"[ssh-projeto] "_s + depuracao::textoDoErro(std::current_exception()));
    }
    _projetosReconectando.remove(terminalId);
    // A connection made for a known project is no manual one to adopt.
    if (conectou) {
        // Noting the connection's start time makes _vigiarConexoes take it as seen. The id has
        // just left the set, which until then kept the watcher away, and there is no suspension
        // between the two steps.
        if (const auto t = servicos::terminais().porId(terminalId); t && t->conectadoDesde)
            _conexoesVistas.insert(terminalId, *t->conectadoDesde);
    }
    Q_EMIT mudou();
    co_return conectou;
}

// Tries this device's credential, then the account's vault. After each suspension the account is
// compared with `guarda`, and a change ends the attempt with false and no failure recorded, since
// that failure would be shown to another account. True is returned only after a login made under
// the same account.
QCoro::Task<bool> Religador::_conectarProjeto(QString terminalId, QString nome, OpcoesDoProjetoRemoto opcoes,
                                              QString guarda) {
    Projetos& projetos = servicos::projetos();
    QList<Projeto> candidatos = projetos.comNome(nome);
    if (opcoes.identidadeProjeto)
        candidatos.removeIf([&](const Projeto& p) { return p.identidadeNoCatalogo() != *opcoes.identidadeProjeto; });
    if (candidatos.size() != 1 || !candidatos.first().remoto()) co_return false;
    const Projeto projeto = candidatos.first();
    const std::shared_ptr<Terminal> terminal = servicos::terminais().de(terminalId);
    // Capturing `guarda` by reference is fine here: the parameter lives in the coroutine's frame,
    // as the lambda does.
    const auto contaMudou = [this, &guarda] { return _guardaDaConta() != guarda; };
    // Tells the outer catch which stage threw, the vault or the SSH login, as each has its own way
    // of judging the failure.
    bool buscandoNoCofre = false;
    try {
        // 1. A credential of this device.
        Store& s = servicos::store();
        // The project's own key path comes first, then the one the store keeps for this host, port
        // and user. With neither, the path is empty and temCredencialLocal still decides whether a
        // local login is worth trying.
        QString chave = projeto.chave.trimmed();
        if (chave.isEmpty()) chave = s.readSshKeyPath(projeto.host, projeto.porta, projeto.usuario).value_or(QString());
        const Servidor servidor{projeto.host, projeto.usuario, projeto.porta, chave, projeto.nome};
        QString falhaLocal;
        const bool temLocal = co_await servicos::terminais().temCredencialLocal(servidor);
        if (contaMudou()) co_return false;
        if (temLocal) {
            OpcoesDeConexao o;
            o.perguntarIdentidade = !opcoes.automatico;
            bool foi = false;
            // This inner try keeps a failed local login away from the outer catch, which would end
            // the attempt before the vault had its turn.
            try {
                co_await terminal->conectar(servidor, o);
                foi = true;
            } catch (...) {
                if (contaMudou()) co_return false;
            }
            if (contaMudou()) co_return false;
            if (foi) {
                _falhasDeSsh.remove(nome);
                co_return true;
            }
            // Kept so the vault stage does not cover a precise reason with a general one. If the
            // local login left a text and no account is connected, that text stays on the
            // terminal, and the name still goes into _falhasDeSsh.
            falhaLocal = terminal->falha.trimmed();
            // An automatic attempt stops at a refused credential or a changed identity.
            if (opcoes.automatico && terminal->tipoDaFalha != TipoDaFalhaSsh::passageira) co_return false;
        }

        // 2. The account's vault.
        if (projetos.referenciaSshAmbigua(projeto)) {
            // The name is not added to _falhasDeSsh here, so a later unforced attempt is not
            // turned away for this refusal.
            registrarFalha(*terminal, u"A referência desta conexão é ambígua. O acesso pela nuvem foi bloqueado."_s,
                           TipoDaFalhaSsh::passageira);
            co_return false;
        }
        const std::optional<ProviderProfile> perfil = _anfitriao.provedorDaSincronia();
        if (!perfil) {
            if (falhaLocal.isEmpty())
                registrarFalha(*terminal,
                               u"Este aparelho não tem a chave SSH e não está conectado à conta Lumora para buscá-la "
                               u"no cofre."_s,
                               TipoDaFalhaSsh::credencial);
            _falhasDeSsh.insert(nome);
            co_return false;
        }
        // From here until the lookup returns, anything thrown counts as a vault failure, the
        // reading of the account's key included.
        buscandoNoCofre = true;
        const QString chaveDaConta = co_await _anfitriao.chaveDoPerfil(perfil->id);
        if (contaMudou()) co_return false;
        const ZuSync cofre(perfil->baseUrl, chaveDaConta, kLimiteDoCofreMs);
        // Shared, so every copy of the fetcher's closure writes to the flag that is read after the
        // lookup.
        auto falhouABusca = std::make_shared<bool>(false);
        // The closure needs a name that lives across the co_await: a coroutine lambda reads its
        // captures from the closure object, not from its own frame, so a closure destroyed early
        // would leave them dangling.
        credencial_ssh_nuvem::Buscador buscar = [cofre, falhouABusca](QString conexaoId) -> QCoro::Task<Json> {
            try {
                co_return co_await cofre.nuvemChave(conexaoId);
            } catch (...) {
                // The failure is only noted, then thrown on, so the lookup still sees it. The note
                // serves the case where the lookup returns normally but without a usable
                // credential.
                if (falhaPassageiraDoCofre(std::current_exception())) *falhouABusca = true;
                throw;
            }
        };
        const CredencialSshNuvem credencial = co_await credencial_ssh_nuvem::localizarCredencialSshNuvem(
            servicos::store(), buscar, projeto, QString());
        // Lowered before the login below, so that an SSH error thrown there is judged by
        // terminal::tipoDaFalhaSsh and not as a vault failure.
        buscandoNoCofre = false;
        if (contaMudou()) co_return false;
        if (credencial.pronta()) {
            OpcoesDeConexao o;
            // The key travels as text in the options, which is why the server built below carries
            // an empty key path.
            o.chavePrivada = credencial.chave;
            o.perguntarIdentidade = !opcoes.automatico;
            if (!credencial.senhaDaChave.isEmpty()) o.senhaDaChave = credencial.senhaDaChave;
            // A named server: a temporary built inside a co_await's arguments is destroyed twice
            // by the compiler.
            const Servidor semArquivo{projeto.host, projeto.usuario, projeto.porta, QString(), projeto.nome};
            // A failed login throws to the outer catch, so reaching the next line means the
            // terminal connected.
            co_await terminal->conectar(semArquivo, o);
            if (contaMudou()) co_return false;
            _falhasDeSsh.remove(nome);
            co_return true;
        }
        // A fetch that failed in passing is reported first, even over the local login's text: the
        // vault may hold the key, so saying that none was found would mislead. Otherwise the local
        // reason, when there is one, stays.
        if (*falhouABusca)
            registrarFalha(*terminal, kFalhaDoCofre, TipoDaFalhaSsh::passageira);
        else if (falhaLocal.isEmpty())
            registrarFalha(*terminal,
                           u"Não encontrei uma chave SSH para este servidor neste aparelho nem no cofre da conta."_s,
                           TipoDaFalhaSsh::credencial);
        _falhasDeSsh.insert(nome);
        co_return false;
    } catch (...) {
        const std::exception_ptr erro = std::current_exception();
        if (contaMudou()) co_return false;
        _falhasDeSsh.insert(nome);
        // For example, a 503 from the vault is transient and a 401 is a credential failure, while
        // an error of the login itself gets the kind the terminal code gives it.
        const TipoDaFalhaSsh tipo = buscandoNoCofre ? (falhaPassageiraDoCofre(erro) ? TipoDaFalhaSsh::passageira
                                                                                    : TipoDaFalhaSsh::credencial)
                                                    : terminal::tipoDaFalhaSsh(erro);
        // A text already on the terminal is kept, and only its kind is replaced; the general text
        // is written when there is none.
        if (!terminal->falha.trimmed().isEmpty()) {
            terminal->tipoDaFalha = tipo;
            terminal->avisarMudanca();
        } else {
            registrarFalha(*terminal, buscandoNoCofre ? kFalhaDoCofre : terminal::motivoDaFalha(erro), tipo);
        }
        depuracao::escrever(u"[ssh-projeto] nao conectei "_s + nome + u" sozinho: "_s + depuracao::textoDoErro(erro));
        co_return false;
    }
}

// Turns a connection made by hand into a registered project, hands it to the automatic service and
// offers its key to the vault. Both parameters are taken by value because the caller lets the task
// go and does not wait. A failure is only logged and leaves the connection itself alone.
QCoro::Task<> Religador::adotarConexaoSsh(std::shared_ptr<Terminal> terminal, Servidor servidor) {
    const EmCurso emCurso(_adocoes);
    try {
        const QString guarda = _guardaDaConta();
        Projetos& projetos = servicos::projetos();
        // The name the server was connected under, else its host.
        const QString dado = servidor.apelido.trimmed();
        const QString apelido = dado.isEmpty() ? servidor.host : dado;
        // A server already known is updated, not registered twice. Its name is kept; a new one
        // gets a free name derived from the alias.
        const std::optional<Projeto> achado =
            projetos.porConexaoSsh(servidor.host, apelido, servidor.porta, servidor.usuario);
        Projeto p = achado ? *achado : Projeto{};
        p.nome = achado ? achado->nome : projetos.nomeDisponivel(apelido);
        // A server first added under its address takes the name it came back under (an ~/.ssh
        // alias); one the person named keeps that name.
        const bool soOEndereco =
            achado && (achado->apelido.trimmed().isEmpty() ||
                       achado->apelido.trimmed().compare(achado->host.trimmed(), Qt::CaseInsensitive) == 0);
        // For example, a project with host srv and no alias that comes back as casa takes casa;
        // one whose alias is already trabalho keeps it. When the server came back without a name,
        // a known project's alias is left as it was.
        if (!achado || (soOEndereco && !dado.isEmpty())) p.apelido = apelido;
        if (achado) {
            p.caminho = achado->caminho;
        } else {
            // The user's home folder: root's is not under /home.
            p.caminho = servidor.usuario == u"root" ? u"/root"_s : u"/home/"_s + servidor.usuario;
        }
        p.onde = u"ssh"_s;
        p.host = servidor.host;
        p.usuario = servidor.usuario;
        p.porta = servidor.porta;
        p.dono = QSysInfo::machineHostName();
        const QString chave = servidor.chave.trimmed();
        // The key path just used wins. A connection made without one does not erase the path the
        // known project had.
        p.chave = !chave.isEmpty() ? chave : (achado ? achado->chave : QString());
        co_await projetos.registrarSemAbrir(p);
        DestinoAutomatico destino;
        destino.host = servidor.host;
        destino.usuario = servidor.usuario;
        destino.porta = servidor.porta;
        ConexaoAutomatica& automatica = servicos::conexaoAutomatica();
        co_await automatica.registrarUso(destino);
        // The registrations above may suspend. If the account changed or the program is closing
        // meanwhile, the terminal is not handed to the service and the key is not offered to the
        // vault.
        if (_guardaDaConta() != guarda || _anfitriao.encerrando()) co_return;
        // The service keeps this connection up from now on, as one it made. Only while it is on
        // for the destination: a terminal marked automatic no longer reconnects by itself, so
        // one the service will not watch keeps its own reconnection.
        if (terminal && terminal->conectado() && automatica.ativaPara(ConexaoAutomatica::chaveDe(destino))) {
            terminal->automatico = true;
            // The session holds this same terminal, and its checks ask the terminal at the moment
            // they are called, so the service sees a later drop.
            automatica.observar(destino, _sessaoDe(terminal, true));
        }
        // Read back from the registry, so that the vault reference is taken from the project as it
        // was registered; the local copy serves if the lookup finds nothing.
        const Projeto registrado = projetos.porConexaoSsh(p.host, p.nome, p.porta, p.usuario).value_or(p);
        // Let go of, so adoption ends without waiting for the network. The upload counts itself in
        // _adocoes while it runs.
        assincrono::soltar(guardarChaveNaNuvem(registrado, servidor, terminal ? terminal->senhaDaChave : std::nullopt),
                           u"[ssh-nuvem] "_s);
    } catch (...) {
        depuracao::escrever(u"[ssh-projeto] nao adotei a conexao: "_s +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

// Sends the key file used for the login to the account's vault. It gives up without a message when
// the option is off, the project is hosted in the cloud, its reference is ambiguous, or there is
// no key path or account. A failed upload is only logged, as the connection does not depend on it.
QCoro::Task<> Religador::guardarChaveNaNuvem(Projeto projeto, Servidor servidor, std::optional<QString> senhaDaChave) {
    const EmCurso emCurso(_adocoes);
    const QString guarda = _guardaDaConta();
    if (!servicos::store().chaveNaNuvem()) co_return;
    if (projeto::hospedadoNaNuvem(projeto) || servicos::projetos().referenciaSshAmbigua(projeto)) co_return;
    const QString arquivo = servidor.chave.trimmed();
    const std::optional<ProviderProfile> perfil = _anfitriao.provedorDaSincronia();
    if (arquivo.isEmpty() || !perfil) co_return;
    QFile f(arquivo);
    // Directories and other things that are not plain files are turned away before opening, as is
    // a file already over the limit.
    if (!QFileInfo(arquivo).isFile() || QFileInfo(arquivo).size() > kMaiorChave || !f.open(QIODevice::ReadOnly))
        co_return;
    // Read one byte past the limit: a file that grew meanwhile is still refused.
    const QByteArray bytes = f.read(kMaiorChave + 1);
    // A file of 65,536 bytes passes; one that reaches 65,537 is refused whole, not sent cut short.
    if (bytes.size() > kMaiorChave) co_return;
    const QString texto = QString::fromUtf8(bytes).trimmed();
    // The content has to pass as a PEM key before it goes anywhere, so a path pointing at some
    // other file uploads nothing.
    if (!credencial_ssh_nuvem::abrePem(texto)) co_return;
    try {
        if (_guardaDaConta() != guarda) co_return;
        const QString chaveDaConta = co_await _anfitriao.chaveDoPerfil(perfil->id);
        // The account may have changed while its key was being read; stopping here keeps this
        // device's SSH key from being sent on behalf of the earlier account.
        if (_guardaDaConta() != guarda) co_return;
        const ZuSync cofre(perfil->baseUrl, chaveDaConta, kLimiteDoCofreMs);
        // The same reference that apagarChavesDoCofre deletes by; the two must stay in step, or
        // stored keys could no longer be removed.
        const QString conexaoId = projeto.referenciaCofreSsh();
        const QString senha = senhaDaChave.value_or(QString());
        co_await cofre.nuvemGuardarChave(texto, conexaoId, projeto.host, projeto.porta, senha, projeto.usuario);
        depuracao::escrever(u"[ssh-nuvem] chave de "_s + projeto.nome + u" guardada no cofre da conta"_s);
    } catch (...) {
        depuracao::escrever(u"[ssh-nuvem] nao guardei a chave de "_s + projeto.nome + u": "_s +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

// Finds the terminal's id and the first recent remote project with the same host, user and port,
// then goes through conectarProjetoRemoto, so the local credential is still tried before the
// vault. A terminal with no id, or a server that matches no project, gives false.
QCoro::Task<bool> Religador::reconectarTerminalPeloCofre(std::shared_ptr<Terminal> terminal, Servidor servidor) {
    const std::optional<QString> id = servicos::terminais().idDe(terminal);
    if (!id) co_return false;
    for (const Projeto& p : servicos::projetos().recentes()) {
        if (!p.remoto() || p.host != servidor.host || p.usuario != servidor.usuario || p.porta != servidor.porta)
            continue;
        // Forced, so a failure remembered for this name does not refuse the attempt. No identity
        // is given, so a name shared by several projects is still refused.
        const OpcoesDoProjetoRemoto forcado{false, true, std::nullopt};
        co_return co_await conectarProjetoRemoto(*id, p.nome, forcado);
    }
    co_return false;
}

// Goes through the recent projects one at a time and counts results, so one failed deletion does
// not stop the rest. An error while reading the account's key is not caught here and reaches the
// caller.
QCoro::Task<Religador::ChavesApagadas> Religador::apagarChavesDoCofre() {
    ChavesApagadas r;
    const std::optional<ProviderProfile> perfil = _anfitriao.provedorDaSincronia();
    if (!perfil) {
        // Lets the caller tell "no account connected" from an account for which nothing was
        // deleted.
        r.semConta = true;
        co_return r;
    }
    const QString chaveDaConta = co_await _anfitriao.chaveDoPerfil(perfil->id);
    const ZuSync cofre(perfil->baseUrl, chaveDaConta, kLimiteDoCofreMs);
    for (const Projeto& p : servicos::projetos().recentes()) {
        // Projects skipped here enter neither count.
        if (!p.remoto() || projeto::hospedadoNaNuvem(p)) continue;
        const QString id = p.referenciaCofreSsh();
        try {
            co_await cofre.nuvemDesligar(id);
        } catch (...) {
            depuracao::escrever(u"[ssh-nuvem] nao apaguei a chave de "_s + p.nome + u": "_s +
                                depuracao::textoDoErro(std::current_exception()));
            // The project counts as failed, and the older filing under its name is not tried.
            ++r.falharam;
            continue;
        }
        // A failure of this second deletion is ignored: the project still counts once as deleted,
        // as its current reference is already gone.
        if (p.nome != id) {
            // An older filing under the project's name.
            try {
                co_await cofre.nuvemDesligar(p.nome);
            } catch (...) {
            }
        }
        ++r.apagadas;
    }
    co_return r;
}

// Adopts connections made by hand as they appear. The earlier watch is dropped first, so calling
// this again does not adopt each connection twice. The signal does not say which terminal changed,
// so each one is looked at.
void Religador::_vigiarConexoes() {
    disconnect(_vigiaDasConexoes);
    _vigiaDasConexoes = connect(&servicos::terminais(), &Terminais::mudou, this, [this] {
        if (_anfitriao.encerrando()) return;
        Terminais& terminais = servicos::terminais();
        for (const QString& id : terminais.ids()) {
            const std::shared_ptr<Terminal> t = terminais.porId(id);
            if (!t || !t->conectado() || !t->conectadoDesde) {
                // Only a terminal that is gone or disconnected is forgotten; one that is connected
                // but has no start time yet keeps its entry and waits for a later change.
                if (!t || !t->conectado()) _conexoesVistas.remove(id);
                continue;
            }
            // Those of remote projects and of the automatic connections are known already.
            if (t->automatico || _projetosReconectando.contains(id)) continue;
            // Once per connection made by hand.
            if (_conexoesVistas.value(id, -1) == *t->conectadoDesde) continue;
            // Noted before adoption starts, so further changes announced during it do not start
            // another. With 5000 noted, a change that still shows 5000 is skipped, while a
            // reconnection at 9000 is adopted again; -1 stands for a terminal not seen yet.
            _conexoesVistas.insert(id, *t->conectadoDesde);
            const Servidor servidor{t->host, t->usuario, t->porta, t->chave, t->apelido};
            assincrono::soltar(adotarConexaoSsh(t, servidor), u"[ssh-projeto] "_s);
        }
    });
}
