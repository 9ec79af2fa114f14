// A terminal's own shell: the screen model and its paced delivery, opening and closing the
// local shell in its pseudo-terminal, the notices written on the screen, and the AI's
// commands run in that shell with an exit marker (through the shell input of the safety
// kernel: a private file the shell sources, and only checked text typed).

#include "core/terminal/terminal.h"
#include "core/terminal/terminal_estado.h"

#include "core/base/erros.h"
#include "core/base/fila_serial.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/checkpoints/checkpoints_comandos.h"
#include "core/nucleo/entrada_shell.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/processo.h"
#include "core/permissoes/formas_de_comando.h"
#include "core/permissoes/permissoes.h"
#include "core/ssh/canal_sftp.h"
#include "core/ssh/cliente_ssh.h"
#include "core/ssh/sessao_ssh.h"
#include "core/terminal/ambiente.h"
#include "core/terminal/emulador.h"
#include "core/terminal/pty_isolado.h"
#include "core/terminal/terminal_entrega.h"
#include "core/texto/idioma.h"
#include "plataforma/pastas.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

// The folder a local shell opens in when none is given.
QString pastaInicialDoShell(AnfitriaoDosTerminais& anfitriao, const Zona& zona) {
    if (std::optional<QString> pasta = anfitriao.pastaDoShell(zona)) return *pasta;
    return zona.cercaDaSinapse ? zona.primeiraPastaDaCerca() : pastas::inicio();
}

// The bracketed-paste mode the first such sequence in `t` sets; none without one.
std::optional<bool> modoDeColagem(QStringView t) {
    const qsizetype liga = t.indexOf(u"\x1b[?2004h"_s);
    const qsizetype desliga = t.indexOf(u"\x1b[?2004l"_s);
    if (liga < 0 && desliga < 0) return std::nullopt;
    return desliga < 0 || (liga >= 0 && liga < desliga);
}

// A run's marker showed in `cauda`: the shell draws its prompt after it. The mode comes from
// what follows the marker, else from the next output until something is typed.
void depoisDaMarca(Terminal::Estado& e, const QString& cauda, const QString& id) {
    const qsizetype marca = cauda.lastIndexOf(u"[lumora id="_s + id + u" rc="_s);
    const qsizetype fim = marca < 0 ? -1 : cauda.indexOf(u']', marca);
    const std::optional<bool> modo = fim < 0 ? std::nullopt : modoDeColagem(QStringView(cauda).mid(fim + 1));
    e.colagemAberta = !modo;
    if (modo) e.colagemProtegida = *modo;
}

// Every chunk of the shell's output: the screen first, then the command's capture.
void rotear(const std::shared_ptr<Terminal::Estado>& e, const QString& texto) {
    if (!e->dono) return;
    ++e->pedacos;
    if (e->colagemAberta)
        if (const std::optional<bool> modo = modoDeColagem(texto)) {
            e->colagemProtegida = *modo;
            e->colagemAberta = false;
        }
    e->dono->entrega().receber(texto);
    if (const std::shared_ptr<CapturaDeComando> c = e->captura) c->write(texto);
    if (const std::shared_ptr<CapturaDeComando> v = e->vigiaDaPendente; v && e->marcaPendente) {
        v->write(texto);
        // The marker ends with "]": only a chunk holding one may have finished it.
        if (!e->pendenteAcabou && texto.contains(u']') &&
            terminal::codigoDaExecucao(v->cauda(), *e->marcaPendente)) {
            e->pendenteAcabou = true;
            depoisDaMarca(*e, v->cauda(), *e->marcaPendente);
        }
    }
    if (const std::shared_ptr<SinalDeFim> s = std::exchange(e->aoChegar, nullptr)) s->completar();
}

QCoro::Task<std::optional<qint64>> pidDoShellRemoto(std::shared_ptr<ClienteSsh> cliente,
                                                    std::optional<qint64> anterior);

// The AI's run that waited for an answer is no longer waited on.
void esquecerPendente(Terminal::Estado& e) {
    e.marcaPendente.reset();
    e.frenteDaPendente.reset();
    e.vigiaDaPendente.reset();
    e.pendenteAcabou = false;
}

// Wakes whatever waits for the shell's next output: its end is news too.
void acordarEsperas(Terminal::Estado& e) {
    if (e.captura && e.captura->aoVerMarca) {
        auto f = std::move(e.captura->aoVerMarca);
        e.captura->aoVerMarca = nullptr;
        f();
    }
    if (const std::shared_ptr<SinalDeFim> s = std::exchange(e.aoChegar, nullptr)) s->completar();
}

} // namespace

Terminal::Terminal(Terminais& registro) : _registro(&registro), _e(std::make_shared<Estado>()) {
    _e->dono = this;
}

Terminal::~Terminal() {
    if (!_e || _e->dono != this) return;
    _e->dono = nullptr;
    _e->captura.reset();
    // No shell outlives its terminal, nor one it was still closing: an SSH shell's channel closes
    // with its session, which ends the shell on its host.
    const auto encerrar = [](auto& shell) {
        if (!shell) return;
        QObject::disconnect(shell.get(), nullptr, nullptr, nullptr);
        shell->kill();
        shell.reset();
    };
    encerrar(_e->pty);
    encerrar(_e->fechando);
    encerrar(_e->sessaoSsh);
    encerrar(_e->fechandoSsh);
}

EmuladorDeTerminal& Terminal::emulador() const {
    if (!_e->emulador) _e->emulador = std::make_unique<EmuladorDeTerminal>(80, 24, 8'000);
    return *_e->emulador;
}

EntregaAoTerminal& Terminal::entrega() const {
    if (!_e->entrega) {
        EmuladorDeTerminal* tela = &emulador();
        _e->entrega = std::make_unique<EntregaAoTerminal>([tela](const QString& t) { tela->escrever(t); });
    }
    return *_e->entrega;
}

std::shared_ptr<PtyIsolado> Terminal::pty() const {
    return _e->pty;
}

QString Terminal::titulo() const {
    if (!emSsh()) return u"bash"_s;
    return usuario + u'@' + host;
}

Capacidade Terminal::capacidade() const {
    return emSsh() ? Capacidade::terminalSsh : Capacidade::terminalLocal;
}

void Terminal::escreverNaTela(const QString& texto, int sgr) {
    // A notice may carry outside text (a synced project's host and user, a server's failure
    // text): without its controls it cannot move the cursor, recolour or draw a prompt.
    const QString linha =
        u"\r\n\x1b["_s + QString::number(sgr) + u'm' + entrada_shell::semControles(texto) + u"\x1b[0m\r\n"_s;
    // After the output that came before it, in its turn: a flood waiting to be drawn is never
    // written all at once for a notice.
    EmuladorDeTerminal* tela = &emulador();
    entrega().aSeguir([tela, linha] { tela->escrever(linha); });
}

void Terminal::limparFalha() {
    tipoDaFalha.reset();
    if (falha.isEmpty()) return;
    falha.clear();
    avisarMudanca();
}

void Terminal::limpar() {
    entrega().descartar();
    emulador().limpar();
    _e->avisosDeBloqueio.clear();
    avisarMudanca();
}

void Terminal::esquecerBloqueio() {
    const std::shared_ptr<Estado> e = _e;
    if (e->avisosDeBloqueio.isEmpty()) return;
    const QStringList avisos = std::exchange(e->avisosDeBloqueio, {});
    const bool eraOBloqueio = avisos.contains(falha);
    // After what waits to be drawn, as the notices themselves were: the screen is cleared
    // when nothing but them is on it; else the notices go only when they are the last thing
    // written and still on the screen, and what came before them stays. Blanks are left out
    // of the comparison, as a narrow screen wraps a notice over several lines.
    EmuladorDeTerminal* tela = &emulador();
    entrega().aSeguir([tela, avisos] {
        const QStringList linhas = tela->linhasDeTexto();
        QString resto = linhas.join(QString());
        resto.remove(u' ');
        for (QString aviso : avisos)
            resto.remove(aviso.remove(u' '));
        if (resto.isEmpty()) return tela->limpar();
        const EmuladorDeTerminal::Cursor cursor = tela->cursor();
        if (cursor.coluna != 0 || cursor.linha < linhas.size()) return;
        qsizetype inicio = linhas.size();
        for (auto aviso = avisos.crbegin(); aviso != avisos.crend(); ++aviso) {
            const QString alvo = QString(*aviso).remove(u' ');
            QString lido;
            while (inicio > 0 && lido.size() < alvo.size())
                lido.prepend(QString(linhas[--inicio]).remove(u' '));
            if (lido != alvo) return;
        }
        const qsizetype acima = cursor.linha - inicio;
        if (acima <= 0 || inicio < tela->linhasNaRolagem()) return;
        tela->escrever(u"\x1b["_s + QString::number(acima) + u"A\r\x1b[J"_s);
    });
    if (eraOBloqueio) {
        falha.clear();
        avisarMudanca();
    }
}

int Terminal::ouvir(std::function<void()> ouvinte) {
    const int id = _e->proximoOuvinte++;
    _e->ouvintes.append({id, std::move(ouvinte)});
    return id;
}

void Terminal::deixarDeOuvir(int id) {
    _e->ouvintes.removeIf([id](const auto& o) { return o.first == id; });
}

void Terminal::avisarMudanca() {
    // A listener may stop listening (or start another) while it is told.
    const auto ouvintes = _e->ouvintes;
    for (const auto& [id, ouvinte] : ouvintes) {
        const bool aindaOuve = std::any_of(_e->ouvintes.cbegin(), _e->ouvintes.cend(),
                                           [id](const auto& o) { return o.first == id; });
        if (aindaOuve && ouvinte) ouvinte();
    }
    _registro->avisar();
}

void Terminal::dispose() {
    descartado = true;
    _e->ouvintes.clear();
    if (_e->entrega) _e->entrega->descartar();
    _cliente.reset();
}

QCoro::Task<bool> Terminal::abrir(Zona zona, std::optional<QString> pasta) {
    if (shellRodando) co_return true;
    const std::shared_ptr<Estado> e = _e;
    if (e->abrindo) {
        // The opening in flight answers for this call too (its folder wins).
        const std::shared_ptr<SinalDeFim> emCurso = e->abrindo;
        co_await emCurso->aguardar();
        co_return e->dono == this&& shellRodando;
    }
    const auto sinal = std::make_shared<SinalDeFim>();
    e->abrindo = sinal;
    bool aberto = false;
    std::exception_ptr erro;
    try {
        aberto = co_await _abrir(std::move(zona), std::move(pasta));
    } catch (...) {
        erro = std::current_exception();
    }
    e->abrindo.reset();
    sinal->completar();
    if (erro) std::rethrow_exception(erro);
    co_return aberto;
}

QCoro::Task<bool> Terminal::_abrir(Zona zona, std::optional<QString> pasta) {
    AnfitriaoDosTerminais& anfitriao = _anfitriao();
    Permissoes& permissoes = anfitriao.permissoes();
    const Capacidade porta = capacidade();
    const std::shared_ptr<Estado> e = _e;
    if (permissoes.de(zona, porta) == Permissao::negar) {
        const QString bloqueio = idioma::t(u"Bloqueado: "_s) + idioma::t(CapacidadeInfo::nome(porta)) +
                                 idioma::t(u" está desligado nos Ajustes."_s);
        // Said once on the screen: a view built again asks to open again, and the screen
        // already holds the notice.
        if (falha != bloqueio) {
            escreverNaTela(bloqueio, 33);
            e->avisosDeBloqueio << bloqueio;
        }
        falha = bloqueio;
        const QString pedido = u"abrir terminal"_s;
        const QString decisao = u"bloqueado"_s;
        co_await permissoes.anotar(zona, porta, pedido, decisao);
        avisarMudanca();
        co_return false;
    }
    esquecerBloqueio();
    falha.clear();
    std::exception_ptr erro;
    QString onde = pasta.value_or(QString()).trimmed();
    try {
        if (emSsh()) {
            if (!conectado()) throw ErroDeEstado(idioma::t(u"Sem conexão. Escolha um servidor primeiro."_s));
            co_await _abrirSsh();
            if (e->dono != this) co_return false;
        } else {
            if (onde.isEmpty()) onde = pastaInicialDoShell(anfitriao, zona);
            const QString shell =
                ambiente::shellLocal(QProcessEnvironment::systemEnvironment().value(u"SHELL"_s));
            // The runner's clean environment and the terminal's own variables: the program's
            // secrets and settings never reach the person's shell nor what it starts.
            QHash<QString, QString> ambiente;
            const QMap<QString, QString> base = nucleo::ambienteBase();
            for (auto i = base.cbegin(); i != base.cend(); ++i)
                ambiente.insert(i.key(), i.value());
            ambiente.insert(u"TERM"_s, u"xterm-256color"_s);
            ambiente.insert(u"SHELL"_s, shell);
            EmuladorDeTerminal& tela = emulador();
            const std::shared_ptr<PtyIsolado> pty =
                co_await PtyIsolado::iniciar(shell, ambiente, tela.colunas(), tela.linhas(), onde);
            if (e->dono != this) co_return false;
            e->pty = pty;
            e->pedacos = 0;
            e->colagemProtegida = false;
            e->colagemAberta = true;
            PtyIsolado* p = pty.get();
            // The shell holds its terminal's state weakly: a state that kept its closing shell, and the
            // shell's callbacks that kept the state, would keep each other alive.
            const std::weak_ptr<Estado> estado = e;
            QObject::connect(p, &PtyIsolado::saida, p, [estado](const QString& texto) {
                if (const auto e = estado.lock()) rotear(e, texto);
            });
            std::weak_ptr<PtyIsolado> fraco = pty;
            QObject::connect(p, &PtyIsolado::terminouCom, p, [estado, fraco] {
                const auto e = estado.lock();
                if (!e) return;
                const auto qual = fraco.lock();
                if (e->dono && qual) e->dono->_morreu(qual);
                // Released after its own signal has returned.
                if (qual && e->fechando == qual)
                    QTimer::singleShot(0, [guardado = std::move(e->fechando)] {});
            });
            tela.aoDigitar = [estado, fraco](const QString& t) {
                // Whatever is typed, the prompt it lands at is no longer the one being drawn.
                if (const auto e = estado.lock()) e->colagemAberta = false;
                if (const auto pty = fraco.lock()) pty->write(t.toUtf8());
            };
            tela.aoRedimensionar = [fraco](int colunas, int linhas) {
                if (const auto pty = fraco.lock()) pty->resize(linhas, colunas);
            };
        }
        shellRodando = true;
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro) {
        try {
            std::rethrow_exception(erro);
        } catch (const ErroDeEstado& x) {
            falha = x.mensagem();
        } catch (const std::exception& x) {
            falha = QString::fromUtf8(x.what());
        } catch (...) {
            falha = u"?"_s;
        }
        escreverNaTela(falha, 31);
    } else {
        // The screens see the running shell at once, not only once the history's note is on disk.
        avisarMudanca();
        const QString pedido = u"abrir terminal em "_s + (onde.isEmpty() ? titulo() : onde);
        const QString decisao = u"aberto"_s;
        // Looked up again after the start's waits: the service may have been made anew meanwhile.
        co_await anfitriao.permissoes().anotar(zona, porta, pedido, decisao);
    }
    avisarMudanca();
    co_return shellRodando;
}

QCoro::Task<> Terminal::_abrirSsh() {
    const std::shared_ptr<Estado> e = _e;
    const std::shared_ptr<ClienteSsh> cliente = _cliente;
    EmuladorDeTerminal& tela = emulador();
    const int colunas = tela.colunas(), linhas = tela.linhas();
    struct Aberta {
        std::shared_ptr<SessaoSsh> sessao;
        QString erro;
    };
    // Named first (see core/base/gcc12.h).
    QFuture<Aberta> abertura = QtConcurrent::run([cliente, colunas, linhas] {
        Aberta a;
        try {
            a.sessao = SessaoSsh::abrir(cliente, colunas, linhas);
        } catch (const std::exception& x) {
            a.erro = QString::fromUtf8(x.what());
        }
        return a;
    });
    const Aberta aberta = co_await abertura;
    if (!aberta.sessao) throw std::runtime_error(aberta.erro.toStdString());
    if (e->dono != this || _cliente != cliente) co_return;
    const std::shared_ptr<SessaoSsh> sessao = aberta.sessao;
    e->sessaoSsh = sessao;
    e->pedacos = 0;
    e->colagemProtegida = false;
    e->colagemAberta = true;
    SessaoSsh* s = sessao.get();
    // Held weakly, as the local shell holds it.
    const std::weak_ptr<Estado> estado = e;
    QObject::connect(s, &SessaoSsh::saida, s, [estado](const QString& texto) {
        if (const auto e = estado.lock()) rotear(e, texto);
    });
    std::weak_ptr<SessaoSsh> fraca = sessao;
    QObject::connect(s, &SessaoSsh::terminouSessao, s, [estado, fraca] {
        const auto e = estado.lock();
        if (!e) return;
        const auto qual = fraca.lock();
        if (e->dono && qual) e->dono->_morreuSsh(qual);
        if (qual && e->fechandoSsh == qual) QTimer::singleShot(0, [guardada = std::move(e->fechandoSsh)] {});
    });
    tela.aoDigitar = [estado, fraca](const QString& t) {
        if (const auto e = estado.lock()) e->colagemAberta = false;
        if (const auto s = fraca.lock()) s->write(t.toUtf8());
    };
    tela.aoRedimensionar = [fraca](int colunas, int linhas) {
        if (const auto s = fraca.lock()) s->resize(colunas, linhas);
    };
    s->iniciar();
    // Who holds the server's terminal is read through the shell's process id.
    const std::optional<qint64> anterior = std::exchange(e->pidRemoto, std::nullopt);
    const std::optional<qint64> pid = co_await pidDoShellRemoto(cliente, anterior);
    if (e->dono == this && e->sessaoSsh == sessao) e->pidRemoto = pid;
}

void Terminal::_morreuSsh(const std::shared_ptr<SessaoSsh>& qual) {
    if (descartado || (_e->sessaoSsh && _e->sessaoSsh != qual)) return;
    const bool eraAtual = _e->sessaoSsh == qual;
    shellRodando = eraAtual ? false : shellRodando;
    if (eraAtual) {
        esquecerPendente(*_e);
        _esquecerTicket();
        acordarEsperas(*_e);
        QTimer::singleShot(0, [guardada = std::move(_e->sessaoSsh)] {});
        _e->sessaoSsh.reset();
        emulador().aoDigitar = nullptr;
        emulador().aoRedimensionar = nullptr;
    }
    // The shell ended with its connection: the connection dropped.
    if (_cliente && !_cliente->aberto()) {
        _caiuAConexao();
        return;
    }
    escreverNaTela(idioma::t(u"[sessão encerrada]"_s), 33);
    avisarMudanca();
}

void Terminal::_morreu(const std::shared_ptr<PtyIsolado>& qual) {
    if (descartado || (_e->pty && _e->pty != qual)) return;
    shellRodando = false;
    esquecerPendente(*_e);
    _esquecerTicket();
    acordarEsperas(*_e);
    if (_e->pty) QTimer::singleShot(0, [guardado = std::move(_e->pty)] {});
    _e->pty.reset();
    emulador().aoDigitar = nullptr;
    emulador().aoRedimensionar = nullptr;
    escreverNaTela(idioma::t(u"[sessão encerrada]"_s), 33);
    avisarMudanca();
}

QCoro::Task<> Terminal::fechar() {
    if (const std::shared_ptr<SessaoSsh> s = _e->sessaoSsh) {
        // Its end still comes and writes the closing notice.
        _e->sessaoSsh.reset();
        _e->fechandoSsh = s;
        s->kill();
    }
    if (const std::shared_ptr<PtyIsolado> p = _e->pty) {
        // Its end still comes and writes the closing notice.
        _e->pty.reset();
        _e->fechando = p;
        p->kill();
    }
    esquecerPendente(*_e);
    _esquecerTicket();
    shellRodando = false;
    acordarEsperas(*_e);
    avisarMudanca();
    co_return;
}

// ---- Command runs in the local shell

namespace {

// A notice in an SGR colour above the shell's line, the cursor left where the line editor
// believes it is: after the prompt (and whatever was typed after it), drawn again below the
// notice. The editor draws a line longer than the screen again by moving up from its prompt's
// row, so a notice written under that row would be overwritten by the redrawn line.
// Written in its turn after the output before it, so the line it redraws is the one on the
// screen then.
void anunciarAcimaDaLinha(Terminal& t, const QString& texto, int sgr) {
    EmuladorDeTerminal* tela = &t.emulador();
    t.entrega().aSeguir([tela, texto, sgr] {
        const EmuladorDeTerminal::Cursor cursor = tela->cursor();
        qsizetype inicio = 0;
        const QStringList fim = tela->ultimasLinhasDeTexto(tela->linhas(), &inicio);
        const qsizetype onde = cursor.linha - inicio;
        QString linha = onde >= 0 && onde < fim.size() ? fim[onde] : QString();
        // The line's text drops its trailing blanks ("$ " is "$"); the cursor's column does not.
        linha = linha.left(cursor.coluna).leftJustified(cursor.coluna, u' ');
        tela->escrever(u"\r\n\x1b["_s + QString::number(sgr) + u'm' + texto + u"\x1b[0m\r\n"_s + linha);
    });
}

// What the program types into the shell: only what the shell input's checks made.
bool digitar(Terminal& t, const entrada_shell::Digitavel& texto) {
    return t.emulador().digitar(texto.texto());
}

// The server's side of an SSH shell, over the connection's file channel. /tmp is there on
// every server; the folder made in it is private all the same.
class LadoSftp final : public entrada_shell::LadoDoShell {
public:
    explicit LadoSftp(std::shared_ptr<ClienteSsh> cliente) : _cliente(std::move(cliente)) {}
    QCoro::Task<> criarPasta(QString caminho) override {
        co_await canal_sftp::criarUmaPasta(_cliente, caminho, 0700);
    }
    QCoro::Task<> criarArquivo(QString caminho, QByteArray bytes) override {
        // Opened create|exclusive: an entry already there, a link too, fails it.
        co_await canal_sftp::criarArquivo(_cliente, caminho, bytes, 0600);
    }
    QCoro::Task<std::optional<entrada_shell::EntradaNoDisco>> entrada(QString caminho) override {
        const std::optional<canal_sftp::AtributosRemotos> a =
            co_await canal_sftp::atributos(_cliente, caminho);
        if (!a) co_return std::nullopt;
        using Tipo = entrada_shell::EntradaNoDisco::Tipo;
        entrada_shell::EntradaNoDisco e;
        e.tipo = a->link ? Tipo::outro : a->pasta ? Tipo::pasta : a->arquivo ? Tipo::arquivo : Tipo::outro;
        // A server that sends no mode proves nothing private.
        e.modo = a->modo.value_or(0777);
        co_return e;
    }
    QCoro::Task<> removerArquivo(QString caminho) override {
        co_await canal_sftp::remover(_cliente, caminho);
    }
    QCoro::Task<> removerPasta(QString caminho) override {
        co_await canal_sftp::removerPastaVazia(_cliente, caminho);
    }

    static constexpr char16_t base[] = u"/tmp";

private:
    std::shared_ptr<ClienteSsh> _cliente;
};

// A marker id nobody can guess: output that prints a marker line cannot end the run.
QString idDaMarca() {
    QString id;
    for (int i = 0; i < 4; ++i)
        id += QString::number(QRandomGenerator::system()->generate(), 36);
    return id;
}

// One step of a wait: at most 120 ms, or less when a chunk that may hold a marker arrives
// (`captura`), or when any chunk arrives (no capture).
QCoro::Task<> esperarPasso(std::shared_ptr<Terminal::Estado> e, std::shared_ptr<CapturaDeComando> captura) {
    const auto passo = std::make_shared<SinalDeFim>();
    std::weak_ptr<SinalDeFim> fraco = passo;
    auto completar = [fraco] {
        if (const auto p = fraco.lock()) p->completar();
    };
    if (captura)
        captura->aoVerMarca = completar;
    else
        e->aoChegar = passo;
    relogio::depois(120, passo.get(), completar);
    co_await passo->aguardar();
    if (captura) captura->aoVerMarca = nullptr;
}

} // namespace

namespace {

// The fields after the name of a process's line in the process table ("state ppid pgrp
// session tty_nr tpgid …"); none when it cannot be read. The line is short: its name is at
// most 16 bytes.
QList<QByteArray> camposDoProcesso(qint64 pid) {
    QFile stat(u"/proc/"_s + QString::number(pid) + u"/stat"_s);
    if (!stat.open(QIODevice::ReadOnly)) return {};
    QByteArray linha;
    try {
        linha = nucleo::lerDispositivo(stat, 4096, stat.fileName());
    } catch (const std::exception&) {
        return {};
    }
    // "pid (name) state …": the name may hold anything, ')' included.
    return linha.mid(linha.lastIndexOf(')') + 2).split(' ');
}

// The file name of a process's program as it was started (its first argument: "-bash" for a
// login shell); "?" when it cannot be read.
QString programaDoProcesso(qint64 pid) {
    QFile linhaDeComando(u"/proc/"_s + QString::number(pid) + u"/cmdline"_s);
    if (!linhaDeComando.open(QIODevice::ReadOnly)) return u"?"_s;
    QByteArray argumentos;
    try {
        argumentos = nucleo::lerDispositivo(linhaDeComando, 65'536, linhaDeComando.fileName());
    } catch (const std::exception&) {
        return u"?"_s;
    }
    const QString programa =
        QFileInfo(QString::fromUtf8(argumentos.left(argumentos.indexOf('\0')))).fileName();
    return programa.isEmpty() ? u"?"_s : programa;
}

// Who holds a shell's terminal: its foreground process group, whether that is the shell's
// own, and the program of that group's leader.
struct FrenteDoShell {
    qint64 grupo = 0;
    bool doShell = true;
    QString programa;
};

std::optional<FrenteDoShell> frenteLocal(const PtyIsolado& p) {
    const QList<QByteArray> campos = camposDoProcesso(p.pid());
    if (campos.size() < 6) return std::nullopt;
    FrenteDoShell f;
    f.grupo = campos[5].toLongLong();
    f.doShell = f.grupo <= 0 || f.grupo == p.pid() || f.grupo == campos[2].toLongLong();
    f.programa = programaDoProcesso(f.doShell ? p.pid() : f.grupo);
    return f;
}

// The same read on the server, on a command channel of the shell's own connection: the
// shell's terminal's foreground group and its own group, then the program of that
// group's leader.
QCoro::Task<std::optional<FrenteDoShell>> frenteRemota(std::shared_ptr<ClienteSsh> cliente, qint64 pid) {
    const QString p = QString::number(pid);
    const QString comando =
        u"ps -o tpgid= -o pgid= -p "_s + p + u" && ps -o comm= -p $(ps -o tpgid= -p "_s + p + u")"_s;
    const terminal::SaidaRemota r =
        co_await terminal::executarNoServidorLimitado(cliente, comando, 10'000, 4'096);
    if (!r.erro.isEmpty() || r.excedeu) co_return std::nullopt;
    const QStringList linhas = QString::fromUtf8(r.saida).split(u'\n');
    const QStringList numeros = linhas.value(0).simplified().split(u' ');
    if (numeros.size() != 2) co_return std::nullopt;
    bool okFrente = false, okGrupo = false;
    const qint64 frente = numeros[0].toLongLong(&okFrente);
    const qint64 grupo = numeros[1].toLongLong(&okGrupo);
    if (!okFrente || !okGrupo || frente <= 0 || grupo <= 0) co_return std::nullopt;
    FrenteDoShell f;
    f.grupo = frente;
    f.doShell = frente == grupo;
    f.programa = linhas.value(1).trimmed();
    if (f.programa.isEmpty()) f.programa = u"?"_s;
    co_return f;
}

// Who holds the terminal's shell now; none without a shell or when it cannot be read.
QCoro::Task<std::optional<FrenteDoShell>> frenteDoShell(std::shared_ptr<Terminal::Estado> e,
                                                        std::shared_ptr<ClienteSsh> cliente) {
    if (e->sessaoSsh) {
        const std::optional<qint64> pid = e->pidRemoto;
        if (!pid || !cliente) co_return std::nullopt;
        co_return co_await frenteRemota(cliente, *pid);
    }
    if (const std::shared_ptr<PtyIsolado> p = e->pty) co_return frenteLocal(*p);
    co_return std::nullopt;
}

// The shell itself holds its terminal. On this computer, without the process table nothing
// tells otherwise; a server whose holder cannot be read counts as busy.
QCoro::Task<bool> shellLivre(std::shared_ptr<Terminal::Estado> e, std::shared_ptr<ClienteSsh> cliente) {
    const bool remoto = bool(e->sessaoSsh);
    const std::optional<FrenteDoShell> f = co_await frenteDoShell(e, std::move(cliente));
    co_return f ? f->doShell : !remoto;
}

// The process id of the SSH shell just opened on `cliente`: the shell is a child of the
// server's process of this connection, as is the command run on another of its channels, and
// the only one of them with a terminal (the earlier shell of the same connection, still
// closing, left aside). Its terminal is set up just after it starts: looked for a few times.
QCoro::Task<std::optional<qint64>> pidDoShellRemoto(std::shared_ptr<ClienteSsh> cliente,
                                                    std::optional<qint64> anterior) {
    const QString fora = QString::number(anterior.value_or(0));
    const QString comando =
        u"n=0; while :; do l=$(ps -A -o pid= -o ppid= -o tty= | awk -v p=\"$PPID\" -v x="_s + fora +
        u" '$2 == p && $1 != x && $3 != \"?\" && $3 != \"??\" { print $1 }'); [ -n \"$l\" ] && break; "
        u"n=$((n + 1)); [ $n -ge 50 ] && break; sleep 0.1; done; printf '%s\\n' \"$l\""_s;
    const terminal::SaidaRemota r =
        co_await terminal::executarNoServidorLimitado(cliente, comando, 15'000, 4'096);
    if (!r.erro.isEmpty() || r.excedeu) co_return std::nullopt;
    const QStringList pids = QString::fromUtf8(r.saida).split(u'\n', Qt::SkipEmptyParts);
    if (pids.size() != 1) co_return std::nullopt;
    bool ok = false;
    const qint64 pid = pids.first().trimmed().toLongLong(&ok);
    if (!ok || pid <= 0) co_return std::nullopt;
    co_return pid;
}

} // namespace

bool Terminal::shellNaFrente() const {
    if (_e->sessaoSsh) return false;
    const auto p = _e->pty;
    if (!p) return false;
    // Without the process table nothing tells otherwise.
    const std::optional<FrenteDoShell> f = frenteLocal(*p);
    return !f || f->doShell;
}

QCoro::Task<> Terminal::_liberarShell() {
    const std::shared_ptr<Estado> e = _e;
    const std::shared_ptr<ClienteSsh> cliente = _cliente;
    if (e->marcaPendente) {
        // The AI's own earlier command still waits for an answer: it is given up.
        esquecerPendente(*e);
        digitar(*this, entrada_shell::interrupcao());
        co_await esperarPasso(e, nullptr);
        for (int i = 0; i < 10 && e->dono == this && shellRodando && !co_await shellLivre(e, cliente); ++i)
            co_await esperarPasso(e, nullptr);
    }
    if (e->dono == this && shellRodando && !co_await shellLivre(e, cliente))
        throw ErroDeEstado(
            idioma::t(u"O terminal está ocupado com outro programa. Peça à pessoa para encerrá-lo "
                      u"antes de rodar outro comando."_s));
}

void Terminal::_esquecerTicket() {
    _e->marcaDoTicket.reset();
    if (const std::optional<TicketDeComando> t = std::exchange(_e->ticketPendente, std::nullopt))
        _anfitriao().checkpoints().abandonar(t->chave);
}

QCoro::Task<std::optional<SaidaDoComando>> Terminal::_rodarNoShell(Zona zona, QString linha, QString comando,
                                                                   std::optional<QString> pasta,
                                                                   QString escopo) {
    const std::shared_ptr<Estado> e = _e;
    // Named before it is awaited (see core/base/gcc12.h).
    std::function<QCoro::Task<std::optional<SaidaDoComando>>()> passo =
        [this, e, zona, linha, comando, pasta, escopo]() -> QCoro::Task<std::optional<SaidaDoComando>> {
        if (e->dono != this) co_return std::nullopt;
        co_return co_await _rodarNoShellAgora(zona, linha, comando, pasta, escopo);
    };
    auto naVez = e->comandos.executar<std::optional<SaidaDoComando>>(std::move(passo));
    co_return co_await std::move(naVez);
}

QCoro::Task<std::optional<SaidaDoComando>> Terminal::_rodarNoShellAgora(Zona zona, QString linha,
                                                                        QString comando,
                                                                        std::optional<QString> pasta,
                                                                        QString escopo) {
    AnfitriaoDosTerminais& anfitriao = _anfitriao();
    const std::shared_ptr<Estado> e = _e;
    _esquecerTicket();
    // The project is kept before anything is typed: a failure here fails the run.
    std::optional<TicketDeComando> ticket;
    QString semCheckpoint;
    if (pasta) {
        AntesDoComando antes = co_await _checkpointAntes(zona, *pasta, escopo, linha);
        ticket = std::move(antes.ticket);
        semCheckpoint = std::move(antes.semCheckpoint);
    }
    if (e->dono != this) co_return std::nullopt;
    // A marker id of the run's own, fresh and random, kept only in the line typed into the
    // shell: not the snapshot's (its ref is in the project), not the command file's (the
    // command may read the path it is sourced from).
    const QString id = idDaMarca();
    if (ticket) {
        e->ticketPendente = ticket;
        e->marcaDoTicket = id;
    }
    // A run that types nothing keeps no ticket.
    auto semTicket = [this, e, ticket] {
        if (ticket && e->dono == this && e->ticketPendente && e->ticketPendente->chave == ticket->chave)
            _esquecerTicket();
    };
    if (!shellRodando && !co_await abrir(zona, pasta)) {
        semTicket();
        co_return std::nullopt;
    }
    if (e->dono != this) co_return std::nullopt;
    // A fresh shell is given its first prompt: typed earlier, the text would be echoed twice
    // (by the terminal, then by the line editor).
    for (int i = 0; i < 25 && e->dono == this && shellRodando && e->pedacos == 0; ++i)
        co_await esperarPasso(e, nullptr);
    // Never typed into a program that holds the terminal: it would read the command as its input.
    std::exception_ptr ocupado;
    try {
        co_await _liberarShell();
    } catch (...) {
        ocupado = std::current_exception();
    }
    if (ocupado) {
        semTicket();
        std::rethrow_exception(ocupado);
    }
    if (e->dono != this || !shellRodando) {
        semTicket();
        co_return std::nullopt;
    }
    const Capacidade porta = capacidade();
    const QString decisao = u"executado pela IA"_s;
    co_await anfitriao.permissoes().anotar(zona, porta, linha, decisao);
    if (e->dono != this || !shellRodando) {
        semTicket();
        co_return std::nullopt;
    }
    // The command is never typed: a line editor would take its controls for keys and the
    // shell's history would keep it. It waits in a private file on the shell's side, and a
    // fixed line sources it.
    const bool remoto = bool(e->sessaoSsh);
    const std::shared_ptr<ClienteSsh> cliente = _cliente;
    std::optional<entrada_shell::ComandoGuardado> guardado;
    std::shared_ptr<entrada_shell::LadoDoShell> lado;
    std::exception_ptr semArquivo;
    try {
        QString base;
        if (remoto) {
            lado = std::make_shared<LadoSftp>(cliente);
            base = QString::fromUtf16(LadoSftp::base);
        } else {
            lado = entrada_shell::ladoLocal();
            base = pastas::execucaoPrivada();
        }
        guardado = co_await entrada_shell::guardarComando(lado, base, idDaMarca(), linha);
        guardado->linha = entrada_shell::linhaQueRoda(guardado->arquivo, id);
    } catch (const entrada_shell::EntradaRecusada&) {
        semArquivo = std::current_exception();
    } catch (const std::exception& x) {
        semArquivo = std::make_exception_ptr(entrada_shell::EntradaRecusada(
            idioma::t(u"Não consegui preparar o comando num arquivo privado: "_s) +
            QString::fromUtf8(x.what())));
    }
    if (semArquivo) {
        semTicket();
        std::rethrow_exception(semArquivo);
    }
    // The shell ended or its connection changed while the file was written: nothing types.
    if (e->dono != this || !shellRodando || bool(e->sessaoSsh) != remoto || (remoto && _cliente != cliente)) {
        co_await entrada_shell::descartar(lado, *guardado);
        semTicket();
        co_return std::nullopt;
    }
    // Typed as a paste where the line editor takes one, so no typing widget of the editor
    // rewrites it.
    const entrada_shell::Digitavel digitado = e->colagemProtegida
                                                  ? entrada_shell::colagem(guardado->linha, true)
                                                  : entrada_shell::linha(guardado->linha, true);
    auto captura = std::make_shared<CapturaDeComando>(400'000);
    e->captura = captura;
    ultimoComando = linha;
    SaidaDoComando saida;
    saida.semCheckpoint = semCheckpoint;
    saida.digitado = guardado->linha + u"\r"_s;
    saida.marca = id;
    // The person's screen shows what runs, its controls as visible symbols; the shell's echo
    // of the fixed line follows.
    anunciarAcimaDaLinha(*this, entrada_shell::visivel(linha), 90);
    if (!digitar(*this, digitado)) co_await entrada_shell::descartar(lado, *guardado);

    const qint64 enviadoUs = relogio::agoraUs();
    qint64 silencioDesdeUs = enviadoUs;
    qint64 totalVisto = captura->total();
    const qint64 silencioMaximoUs = terminal::silencioMaximoParaComandoMs(comando) * 1'000;
    while (true) {
        co_await esperarPasso(e, captura);
        if (saida.marca)
            if (const auto codigo = terminal::codigoDaExecucao(captura->cauda(), id)) {
                saida.codigo = codigo;
                depoisDaMarca(*e, captura->cauda(), id);
                break;
            }
        if (e->dono != this || !shellRodando) {
            saida.terminalCaiu = true;
            break;
        }
        const qint64 agoraUs = relogio::agoraUs();
        if (captura->total() != totalVisto) {
            totalVisto = captura->total();
            silencioDesdeUs = agoraUs;
        }
        const bool calado = agoraUs - silencioDesdeUs > silencioMaximoUs;
        if (calado || agoraUs - enviadoUs > terminal::limiteTotalDoComandoMs * 1'000) {
            if (calado && terminal::pareceEsperandoResposta(captura->cauda())) {
                saida.esperandoResposta = true;
                // Still running: an answer may finish it and bring its marker.
                if (saida.marca) {
                    esquecerPendente(*e);
                    e->marcaPendente = id;
                    e->vigiaDaPendente = std::make_shared<CapturaDeComando>(16'000);
                }
                break;
            }
            digitar(*this, entrada_shell::interrupcao());
            saida.estourouOTempo = true;
            break;
        }
    }
    if (e->captura == captura) e->captura.reset();
    // Who holds the terminal while the command waits: an answer skips the check only while
    // that is still so.
    if (saida.esperandoResposta && e->marcaPendente == id) {
        const std::optional<FrenteDoShell> frente = co_await frenteDoShell(e, cliente);
        if (e->dono == this && e->marcaPendente == id && frente) e->frenteDaPendente = frente->grupo;
    }
    saida.texto = captura->toString();
    anotarConexao(EventoDeConexao::comando, std::nullopt, (relogio::agoraUs() - enviadoUs) / 1'000,
                  saida.codigo);
    if (saida.codigo && ticket) {
        if (e->ticketPendente && e->ticketPendente->chave == ticket->chave) {
            e->ticketPendente.reset();
            e->marcaDoTicket.reset();
        }
        co_await anfitriao.checkpoints().finalizarComando(ticket->chave);
    }
    co_return saida;
}

QCoro::Task<bool> Terminal::_pedeSenha() {
    const std::shared_ptr<Estado> e = _e;
    if (e->pty && e->pty->entradaOculta()) co_return true;
    // A server's terminal modes cannot be seen from here: its prompt's words tell, once the
    // output that came before is on the screen (drawn at its pace, never all at once).
    const auto naTela = std::make_shared<SinalDeFim>();
    entrega().aSeguir([naTela] { naTela->completar(); });
    co_await naTela->aguardar();
    if (e->dono != this || !e->emulador) co_return false;
    co_return entrada_shell::pedeSenha(e->emulador->ultimasLinhasDeTexto(3).join(u'\n'));
}

QCoro::Task<QString> Terminal::_responderNoShell(Zona zona, QString texto, bool enter, QString escopo) {
    AnfitriaoDosTerminais& anfitriao = _anfitriao();
    if (!shellRodando) co_return idioma::t(u"O terminal não está aberto."_s);
    // Refused before anyone is asked to approve it: its controls would be keys to the line editor.
    const entrada_shell::Digitavel digitado = entrada_shell::linha(texto, enter);
    const std::shared_ptr<Estado> e = _e;
    const bool senha = co_await _pedeSenha();
    if (e->dono != this || !shellRodando) co_return idioma::t(u"O terminal não está aberto."_s);
    if (senha)
        throw ErroDeEstado(
            idioma::t(u"O terminal está pedindo uma senha. A IA não responde senhas: peça à pessoa "
                      u"para digitá-la no terminal."_s));
    const std::shared_ptr<ClienteSsh> cliente = _cliente;
    // Whatever reads the answer may run it: the shell's prompt, a pager's "!", an editor's
    // ":!", a shell inside another program. Only a bare confirmation to the AI's own command,
    // while that command still holds the terminal, passes unchecked.
    const std::optional<FrenteDoShell> frente = co_await frenteDoShell(e, cliente);
    if (e->dono != this || !shellRodando) co_return idioma::t(u"O terminal não está aberto."_s);
    const bool daPendente = e->marcaPendente && !e->pendenteAcabou && frente && e->frenteDaPendente &&
                            frente->grupo == *e->frenteDaPendente;
    if (!daPendente || !terminal::ehConfirmacaoSimples(texto)) {
        // The person is told which program reads it, unless the shell's own prompt does.
        const bool noPrompt = frente && frente->doShell && !(e->marcaPendente && !e->pendenteAcabou);
        QString pedido = texto;
        if (!noPrompt)
            pedido += u"\n# "_s + idioma::t(u"digitado em "_s) + (frente ? frente->programa : u"?"_s);
        const Capacidade porta = capacidade();
        // A shell reads it as a command line; any other program may run what it reads ("!",
        // ":!"), however harmless the text looks: the forced confirmation, never "always".
        const bool lidoPorShell = frente && (frente->doShell || formas_de_comando::ehShell(frente->programa));
        if (lidoPorShell)
            co_await anfitriao.permissoes().exigirComando(zona, porta, pedido, escopo);
        else
            co_await anfitriao.permissoes().exigirResposta(zona, porta, pedido, texto, escopo);
        if (e->dono != this || !shellRodando) co_return idioma::t(u"O terminal não está aberto."_s);
        // What was approved was an answer to that program: another one reads nothing of it.
        const std::optional<FrenteDoShell> agora = co_await frenteDoShell(e, cliente);
        if (e->dono != this || !shellRodando) co_return idioma::t(u"O terminal não está aberto."_s);
        if (frente && (!agora || agora->grupo != frente->grupo))
            throw ErroDeEstado(idioma::t(u"Outro programa passou a ocupar o terminal enquanto a resposta era "
                                         u"conferida; nada foi digitado."_s));
    }
    const std::shared_ptr<CapturaDeComando> antes = e->captura;
    const std::optional<QString> pendente = e->marcaPendente;
    const std::optional<TicketDeComando> ticket = e->ticketPendente;
    const std::optional<QString> marcaDoTicket = e->marcaDoTicket;
    bool terminouOPendente = false;
    auto captura = std::make_shared<CapturaDeComando>(40'000);
    e->captura = captura;
    digitar(*this, digitado);
    const qint64 enviado = relogio::agoraMs();
    qint64 ultimaMudanca = enviado;
    qint64 visto = captura->total();
    while (relogio::agoraMs() - enviado < 20'000) {
        co_await esperarPasso(e, captura);
        // The command that waited for this answer has finished: nothing more comes.
        if (pendente && terminal::codigoDaExecucao(captura->cauda(), *pendente)) {
            depoisDaMarca(*e, captura->cauda(), *pendente);
            if (e->marcaPendente == pendente) esquecerPendente(*e);
            terminouOPendente = true;
            break;
        }
        if (e->dono != this || !shellRodando) break;
        const qint64 agora = relogio::agoraMs();
        if (captura->total() != visto) {
            visto = captura->total();
            ultimaMudanca = agora;
        } else if (agora - ultimaMudanca > 900) {
            break;
        }
    }
    if (e->captura == captura) e->captura = antes;
    // The command that waited has shown its exit code: its checkpoint is taken now.
    if (terminouOPendente && ticket && pendente == marcaDoTicket && e->ticketPendente &&
        e->ticketPendente->chave == ticket->chave) {
        e->ticketPendente.reset();
        e->marcaDoTicket.reset();
        co_await anfitriao.checkpoints().finalizarComando(ticket->chave);
    }
    co_return terminal::saidaSemEco(captura->toString(), digitado.texto(), pendente);
}
