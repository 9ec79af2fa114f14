#include "core/nucleo/git.h"

#include "core/base/relogio.h"
#include "core/nucleo/execucao_bloqueante.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/trabalho.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace nucleo {

namespace {

// What the configuration query may give: names only, so far more than any real
// configuration holds.
constexpr qint64 kTetoDaPergunta = 1'048'576;

// Global options of git that take their value as the next argument.
bool opcaoComValor(const QString& a) {
    return a == u"-c" || a == u"-C" || a == u"--git-dir" || a == u"--work-tree" || a == u"--namespace" ||
           a == u"--config-env" || a == u"--super-prefix";
}

// Of the caller's variables, the query sees those that choose the repository and its
// configuration, so it reads what the run will read; nothing else it adds (a token, an
// askpass) goes to a run that does not need it.
bool escolheORepositorio(const QString& nome) {
    static const QStringList nomes{
        u"GIT_DIR"_s,           u"GIT_COMMON_DIR"_s,        u"GIT_WORK_TREE"_s,
        u"GIT_CONFIG_GLOBAL"_s, u"GIT_CONFIG_SYSTEM"_s,     u"GIT_CONFIG_NOSYSTEM"_s,
        u"GIT_CONFIG_COUNT"_s,  u"GIT_CONFIG_PARAMETERS"_s, u"XDG_CONFIG_HOME"_s};
    return nomes.contains(nome) || nome.startsWith(u"GIT_CONFIG_KEY_"_s) ||
           nome.startsWith(u"GIT_CONFIG_VALUE_"_s);
}

} // namespace

QStringList opcoesFixasDoGit() {
    return {u"--no-pager"_s, u"-c"_s, u"core.hooksPath=/dev/null"_s, u"-c"_s, u"core.fsmonitor=false"_s,
            u"-c"_s, u"core.untrackedCache=false"_s, u"-c"_s, u"submodule.recurse=false"_s, u"-c"_s,
            u"fetch.recurseSubmodules=false"_s, u"-c"_s, u"push.recurseSubmodules=no"_s, u"-c"_s,
            u"credential.helper="_s, u"-c"_s, u"core.askPass="_s,
            // A repository's own signature programs never run: not to show a signature in a
            // log, not to check one.
            u"-c"_s, u"log.showSignature=false"_s, u"-c"_s, u"gpg.program=false"_s, u"-c"_s,
            u"gpg.ssh.program=false"_s, u"-c"_s, u"gpg.x509.program=false"_s,
            // Remotes are reached over HTTPS and SSH only (see transportesDoComando): no
            // "ext::" command line, no repository on this disk whose own hooks a push would
            // run, no remote helper of the repository's choosing.
            u"-c"_s, u"protocol.allow=never"_s, u"-c"_s, u"protocol.https.allow=always"_s, u"-c"_s,
            u"protocol.ssh.allow=always"_s};
}

QStringList perguntaDosProgramasDoGit() {
    return {u"config"_s, u"--null"_s, u"--name-only"_s, u"--get-regexp"_s,
            u"^(filter\\..*\\.(clean|smudge|process)|merge\\..*\\.driver|core\\.sshcommand|"
            u"remote\\..*\\.(receivepack|uploadpack|vcs)|protocol\\..*\\.allow)$"_s};
}

namespace {

// The switches a repository's program for talking to a remote gets: the remote's name and its
// kind ("receivepack", "uploadpack", "vcs"), from a configuration name (none for another).
std::optional<std::pair<QString, QString>> programaDoRemoto(const QString& nome) {
    if (!nome.startsWith(u"remote."_s, Qt::CaseInsensitive)) return std::nullopt;
    const qsizetype ponto = nome.lastIndexOf(u'.');
    const QString chave = nome.mid(ponto + 1).toLower();
    if (ponto <= 7 || (chave != u"receivepack" && chave != u"uploadpack" && chave != u"vcs"))
        return std::nullopt;
    return std::pair{nome.mid(7, ponto - 7), chave};
}

} // namespace

QStringList neutralizadoresDoGit(const QString& nomes) {
    QStringList prefixo;
    QStringList vistos;
    for (const QString& nome : nomes.split(QChar(0), Qt::SkipEmptyParts)) {
        // A repository's own ssh command would run with every fetch or push over SSH:
        // the plain ssh program runs instead.
        if (nome.compare(u"core.sshCommand"_s, Qt::CaseInsensitive) == 0) {
            if (!vistos.contains(nome)) prefixo << u"-c"_s << u"core.sshCommand=ssh"_s;
            vistos << nome;
            continue;
        }
        // A repository's own program for a remote's other end (a receive or upload program,
        // a remote helper) runs git's own instead; a transport the repository allows is not.
        if (const auto remoto = programaDoRemoto(nome)) {
            const QString par = u"remote."_s + remoto->first + u'.' + remoto->second +
                                (remoto->second == u"receivepack"  ? u"=git-receive-pack"_s
                                 : remoto->second == u"uploadpack" ? u"=git-upload-pack"_s
                                                                   : u"="_s);
            if (!vistos.contains(par)) prefixo << u"-c"_s << par;
            vistos << par;
            continue;
        }
        if (nome.startsWith(u"protocol."_s, Qt::CaseInsensitive)) {
            const QString tipo = nome.mid(9, nome.size() - 9 - 6).toLower();
            if (tipo == u"https" || tipo == u"ssh") continue;
            const QString par = u"protocol."_s + nome.mid(9, nome.size() - 9 - 6) + u".allow=never"_s;
            if (!vistos.contains(par)) prefixo << u"-c"_s << par;
            vistos << par;
            continue;
        }
        if (nome.startsWith(u"merge."_s)) {
            const QString par = nome + u"=false"_s;
            if (!vistos.contains(par)) prefixo << u"-c"_s << par;
            vistos << par;
            continue;
        }
        const QString driver = nome.left(nome.lastIndexOf(u'.'));
        if (vistos.contains(driver)) continue;
        vistos << driver;
        for (const char16_t* fim : {u".clean=", u".smudge=", u".process=", u".required=true"})
            prefixo << u"-c"_s << driver + QString::fromUtf16(fim);
    }
    return prefixo;
}

namespace {

// Where the command's name stands among `argumentos` (after git's global options).
qsizetype indiceDoComando(const QStringList& argumentos) {
    qsizetype i = 0;
    while (i < argumentos.size()) {
        const QString& a = argumentos[i];
        if (opcaoComValor(a))
            i += 2;
        else if (a.startsWith(u'-'))
            ++i;
        else
            break;
    }
    return i;
}

} // namespace

bool falaComRemoto(const QStringList& argumentos) {
    static const QStringList comandos{u"push"_s,      u"fetch"_s,  u"pull"_s,    u"clone"_s,
                                      u"ls-remote"_s, u"remote"_s, u"archive"_s, u"submodule"_s};
    return comandos.contains(argumentos.value(indiceDoComando(argumentos)));
}

QStringList transportesDoComando(const QStringList& argumentos) {
    static const QStringList leem{u"fetch"_s, u"pull"_s, u"ls-remote"_s, u"clone"_s};
    if (!leem.contains(argumentos.value(indiceDoComando(argumentos)))) return {};
    return {u"-c"_s, u"protocol.file.allow=always"_s};
}

QStringList programasDoRemotoEm(const QStringList& neutralizadores) {
    QStringList nomes;
    for (qsizetype i = 0; i + 1 < neutralizadores.size(); ++i) {
        if (neutralizadores[i] != u"-c") continue;
        const QString& par = neutralizadores[i + 1];
        const QString nome = par.left(par.indexOf(u'='));
        if (programaDoRemoto(nome) && !nomes.contains(nome)) nomes << nome;
    }
    return nomes;
}

QStringList semProgramasNoComando(const QStringList& argumentos) {
    const qsizetype i = indiceDoComando(argumentos);
    if (i >= argumentos.size()) return argumentos;
    const QString& comando = argumentos[i];
    QStringList opcoes;
    // Only diff starts an external diff program; these also start text conversions.
    if (comando == u"diff") opcoes << u"--no-ext-diff"_s;
    if (comando == u"diff" || comando == u"log" || comando == u"show" || comando == u"whatchanged" ||
        comando == u"blame" || comando == u"annotate")
        opcoes << u"--no-textconv"_s;
    if (opcoes.isEmpty()) return argumentos;
    QStringList r = argumentos.mid(0, i + 1);
    r << opcoes << argumentos.mid(i + 1);
    return r;
}

QString localizarPrograma(const QString& nome, const QMap<QString, QString>& ambiente) {
    QString path;
    for (auto i = ambiente.cbegin(); i != ambiente.cend(); ++i)
        if (i.key().toUpper() == u"PATH") {
            path = i.value();
            break;
        }
    for (QString entrada : path.split(u':')) {
        if (entrada.size() >= 2 && entrada.startsWith(u'"') && entrada.endsWith(u'"'))
            entrada = entrada.mid(1, entrada.size() - 2);
        if (!QDir::isAbsolutePath(entrada)) continue;
        const QString candidato = QDir(entrada).filePath(nome);
        if (!QFileInfo::exists(candidato)) continue;
        const QString real = QFileInfo(candidato).canonicalFilePath();
        if (real.isEmpty()) continue;
        const QFileInfo info(real);
        if (info.isFile() && (info.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)))
            return real;
    }
    return {};
}

QMap<QString, QString> ambienteDoGit(const QMap<QString, QString>& adicoes) {
    QMap<QString, QString> env = ambienteBase();
    env.insert(u"GIT_TERMINAL_PROMPT"_s, u"0"_s);
    env.insert(u"GIT_EDITOR"_s, u"true"_s);
    env.insert(u"GIT_SEQUENCE_EDITOR"_s, u"true"_s);
    env.insert(u"GIT_MERGE_AUTOEDIT"_s, u"no"_s);
    env.insert(u"GIT_PAGER"_s, u"cat"_s);
    for (auto i = adicoes.cbegin(); i != adicoes.cend(); ++i)
        env.insert(i.key(), i.value());
    return env;
}

namespace {

// ---- The configuration query's answers, kept per repository
//
// The query's answer depends only on the files git reads for it (the system's, the person's,
// the repository's own configuration and, for a linked work tree, its shared store's), on which
// repository the folder is in (the entries of each folder from it up to the root, a ".git"
// file's target) and on the run's program and environment. Each answer is kept with what stat
// said of every one of those paths (a missing one too) and given again only while all of them
// are unchanged. A configuration that includes other files is asked every time: which files
// those are is git's to resolve.

// One path as stat saw it. A repository's store changes its own entries with almost every
// command (its index's lock file), so of it only the identity, kind and owner count.
struct Visto {
    QByteArray caminho;
    bool soIdentidade = false;
    bool existe = false;
    dev_t dispositivo = 0;
    ino_t inode = 0;
    mode_t modo = 0;
    uid_t dono = 0;
    off_t tamanho = 0;
    timespec modificado{};
    timespec alterado{};
};

bool mesmoInstante(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool mesmo(const Visto& a, const Visto& b) {
    if (a.caminho != b.caminho || a.soIdentidade != b.soIdentidade || a.existe != b.existe) return false;
    if (!a.existe) return true;
    if (a.dispositivo != b.dispositivo || a.inode != b.inode || a.modo != b.modo || a.dono != b.dono)
        return false;
    return a.soIdentidade || (a.tamanho == b.tamanho && mesmoInstante(a.modificado, b.modificado) &&
                              mesmoInstante(a.alterado, b.alterado));
}

bool mesmos(const QList<Visto>& a, const QList<Visto>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!mesmo(a[i], b[i])) return false;
    return true;
}

Visto ver(QByteArray caminho, bool soIdentidade = false) {
    Visto v;
    v.caminho = std::move(caminho);
    v.soIdentidade = soIdentidade;
    struct stat st {};
    if (::stat(v.caminho.constData(), &st) != 0) return v;
    v.existe = true;
    v.dispositivo = st.st_dev;
    v.inode = st.st_ino;
    v.modo = st.st_mode;
    v.dono = st.st_uid;
    v.tamanho = st.st_size;
    v.modificado = st.st_mtim;
    v.alterado = st.st_ctim;
    return v;
}

// A small file's bytes (a ".git" file, a "commondir"), empty when it cannot be read whole.
QByteArray lerPequeno(const QByteArray& caminho, qint64 teto) {
    const int fd = ::open(caminho.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    QByteArray b;
    try {
        b = lerDescritor(fd, teto, QFile::decodeName(caminho));
    } catch (const std::exception&) {
        b.clear();
    }
    ::close(fd);
    return b;
}

QByteArray juntar(const QByteArray& pasta, const QByteArray& nome) {
    if (pasta.endsWith('/')) return pasta + nome;
    return pasta + '/' + nome;
}

// `alvo` as written in a file of `pasta`: relative to it unless absolute.
QByteArray relativoA(const QByteArray& pasta, QByteArray alvo) {
    alvo = alvo.trimmed();
    if (alvo.startsWith('/')) return alvo;
    return juntar(pasta, alvo);
}

QByteArray pai(const QByteArray& pasta) {
    const qsizetype barra = pasta.lastIndexOf('/');
    return barra <= 0 ? QByteArrayLiteral("/") : pasta.left(barra);
}

// What the query in `pasta` with `ambiente` reads, as stat sees it now, in a fixed order;
// `configuracoes` gets the configuration files among them.
QList<Visto> dependenciasDaPergunta(const QString& programa, const QString& pasta,
                                    const QMap<QString, QString>& ambiente,
                                    QList<QByteArray>* configuracoes) {
    QList<Visto> vistos;
    const auto configuracao = [&](const QByteArray& caminho) {
        vistos << ver(caminho);
        if (configuracoes && vistos.last().existe) configuracoes->append(caminho);
    };
    vistos << ver(QFile::encodeName(programa));
    // The system's: the usual place and the one under the program's own prefix.
    if (ambiente.value(u"GIT_CONFIG_NOSYSTEM"_s).isEmpty()) {
        if (ambiente.contains(u"GIT_CONFIG_SYSTEM"_s)) {
            configuracao(QFile::encodeName(ambiente.value(u"GIT_CONFIG_SYSTEM"_s)));
        } else {
            configuracao(QByteArrayLiteral("/etc/gitconfig"));
            configuracao(pai(pai(QFile::encodeName(programa))) + "/etc/gitconfig");
        }
    }
    // The person's.
    const QByteArray casa = QFile::encodeName(ambiente.value(u"HOME"_s));
    if (ambiente.contains(u"GIT_CONFIG_GLOBAL"_s)) {
        configuracao(QFile::encodeName(ambiente.value(u"GIT_CONFIG_GLOBAL"_s)));
    } else {
        const QString xdg = ambiente.value(u"XDG_CONFIG_HOME"_s);
        if (!xdg.isEmpty()) configuracao(QFile::encodeName(xdg) + "/git/config");
        if (!casa.isEmpty()) {
            configuracao(casa + "/.config/git/config");
            configuracao(casa + "/.gitconfig");
        }
    }
    // The repository: named by the environment, or found from the folder up.
    const QByteArray origem = QFile::encodeName(QDir::cleanPath(QDir::current().absoluteFilePath(pasta)));
    QByteArray armazem;
    if (ambiente.contains(u"GIT_DIR"_s)) {
        armazem = relativoA(origem, QFile::encodeName(ambiente.value(u"GIT_DIR"_s)));
    } else {
        for (QByteArray d = origem;; d = pai(d)) {
            // Its entries: a ".git" (or a store) made or removed here moves the repository.
            vistos << ver(d);
            const QByteArray ponto = juntar(d, ".git");
            Visto v = ver(ponto);
            // A store's own entries change with its commands; a ".git" file's target is its text.
            if (v.existe && S_ISDIR(v.modo)) v.soIdentidade = true;
            vistos << v;
            if (v.existe && S_ISDIR(v.modo)) {
                armazem = ponto;
            } else if (v.existe && S_ISREG(v.modo)) {
                const QByteArray linha = lerPequeno(ponto, 4096);
                if (linha.startsWith("gitdir:")) armazem = relativoA(d, linha.mid(7).split('\n').value(0));
            } else if (ver(juntar(d, "HEAD")).existe && ver(juntar(d, "objects")).existe) {
                armazem = d;
            }
            if (!armazem.isEmpty() || d == "/") break;
        }
    }
    if (!armazem.isEmpty()) {
        vistos << ver(armazem, true) << ver(juntar(armazem, "HEAD"));
        configuracao(juntar(armazem, "config"));
        configuracao(juntar(armazem, "config.worktree"));
        QByteArray comum;
        if (ambiente.contains(u"GIT_COMMON_DIR"_s)) {
            comum = relativoA(origem, QFile::encodeName(ambiente.value(u"GIT_COMMON_DIR"_s)));
        } else {
            const QByteArray arquivo = juntar(armazem, "commondir");
            vistos << ver(arquivo);
            if (vistos.last().existe)
                comum = relativoA(armazem, lerPequeno(arquivo, 4096).split('\n').value(0));
        }
        if (!comum.isEmpty()) {
            vistos << ver(comum, true);
            configuracao(juntar(comum, "config"));
            configuracao(juntar(comum, "config.worktree"));
        }
    }
    return vistos;
}

// Whether an answer read with these files may be kept: none of them includes another (or
// could not be read), nor does the environment's configuration, and none changed in the
// instant the query started (a change in that same instant would keep its times).
bool podeGuardar(const QList<Visto>& vistos, const QList<QByteArray>& configuracoes,
                 const QMap<QString, QString>& ambiente, const timespec& inicio) {
    for (auto i = ambiente.cbegin(); i != ambiente.cend(); ++i)
        if (i.key().startsWith(u"GIT_CONFIG"_s) && i.value().contains(u"include"_s, Qt::CaseInsensitive))
            return false;
    const auto antes = [&inicio](const timespec& t) {
        return t.tv_sec < inicio.tv_sec || (t.tv_sec == inicio.tv_sec && t.tv_nsec < inicio.tv_nsec);
    };
    for (const Visto& v : vistos)
        if (v.existe && !v.soIdentidade && (!antes(v.modificado) || !antes(v.alterado))) return false;
    for (const QByteArray& c : configuracoes) {
        const QByteArray bytes = lerPequeno(c, 1 << 20);
        if (bytes.isEmpty() && ver(c).tamanho > 0) return false;
        if (bytes.toLower().contains("include")) return false;
    }
    return true;
}

struct RespostaGuardada {
    QList<Visto> vistos;
    QStringList neutralizadores;
};

struct RespostasDaPergunta {
    QMutex trava;
    QHash<QString, RespostaGuardada> porChave;
};

RespostasDaPergunta& respostasDaPergunta() {
    static RespostasDaPergunta r;
    return r;
}

// How many answers are kept: one per repository and environment a session works in.
constexpr qsizetype kRespostasGuardadas = 256;

QString chaveDaPergunta(const QString& programa, const QString& pasta,
                        const QMap<QString, QString>& ambiente) {
    QString chave = programa + QChar(0) + QDir::cleanPath(QDir::current().absoluteFilePath(pasta));
    for (auto i = ambiente.cbegin(); i != ambiente.cend(); ++i)
        chave += QChar(0) + i.key() + u'=' + i.value();
    return chave;
}

} // namespace

QCoro::Task<ResultadoGit> executarGit(PedidoGit pedido) {
    ResultadoGit r;
    // Nothing runs yet.
    r.parada.todosEncerrados = true;
    const qint64 fimMs = relogio::agoraMs() + pedido.limites.prazoMs;
    const QMap<QString, QString> env = ambienteDoGit(pedido.ambiente);
    QString programa = pedido.programa;
    if (programa.isEmpty()) programa = localizarPrograma(u"git"_s, env);
    if (programa.isEmpty()) {
        r.falha = FalhaDoGit::ausente;
        co_return r;
    }
    auto pedidoDe = [&](QStringList argumentos, QMap<QString, QString> ambiente) {
        Pedido p;
        p.programa = programa;
        p.argumentos = std::move(argumentos);
        p.pasta = pedido.pasta;
        p.ambiente = std::move(ambiente);
        return p;
    };
    // Fills the failures the runner reports; true when the run ended on its own.
    auto terminou = [&r](const Resultado& e) {
        if (e.iniciou) r.parada = e.parada;
        if (!e.iniciou) {
            r.falha = FalhaDoGit::naoIniciou;
            r.erroDeInicio = e.erroDeInicio;
        } else if (e.prazoEsgotado) {
            r.falha = FalhaDoGit::prazoEsgotado;
        } else if (e.saidaExcedeu) {
            r.falha = FalhaDoGit::saidaExcedeu;
        }
        return r.falha == FalhaDoGit::nenhuma;
    };
    const QStringList fixas = opcoesFixasDoGit();
    if (pedido.neutralizadores) {
        r.neutralizadores = *pedido.neutralizadores;
    } else {
        QMap<QString, QString> adicoesDaPergunta;
        for (auto i = pedido.ambiente.cbegin(); i != pedido.ambiente.cend(); ++i)
            if (escolheORepositorio(i.key())) adicoesDaPergunta.insert(i.key(), i.value());
        const qint64 restante = fimMs - relogio::agoraMs();
        if (restante <= 0) {
            r.falha = FalhaDoGit::prazoEsgotado;
            co_return r;
        }
        const QMap<QString, QString> ambienteDaPergunta = ambienteDoGit(adicoesDaPergunta);
        const QString chave = chaveDaPergunta(programa, pedido.pasta, ambienteDaPergunta);
        const QString pasta = pedido.pasta;
        // Read off the caller's thread: the folder may be on a slow disk.
        const QList<Visto> antes = co_await executar([programa, pasta, ambienteDaPergunta](Andamento&) {
            return dependenciasDaPergunta(programa, pasta, ambienteDaPergunta, nullptr);
        });
        std::optional<QStringList> guardados;
        {
            RespostasDaPergunta& g = respostasDaPergunta();
            QMutexLocker l(&g.trava);
            const auto i = g.porChave.constFind(chave);
            if (i != g.porChave.cend() && mesmos(i->vistos, antes)) guardados = i->neutralizadores;
        }
        if (guardados) {
            r.neutralizadores = *guardados;
        } else {
            // The instant as file times are stamped: a file changed from it on may keep its times.
            timespec inicio{};
            ::clock_gettime(CLOCK_REALTIME_COARSE, &inicio);
            const qint64 restanteDaPergunta = fimMs - relogio::agoraMs();
            if (restanteDaPergunta <= 0) {
                r.falha = FalhaDoGit::prazoEsgotado;
                co_return r;
            }
            const Resultado pergunta =
                co_await executar(pedidoDe(fixas + perguntaDosProgramasDoGit(), ambienteDaPergunta),
                                  Limites{kTetoDaPergunta, restanteDaPergunta});
            if (!terminou(pergunta)) {
                if (r.falha == FalhaDoGit::saidaExcedeu) r.falha = FalhaDoGit::configuracao;
                r.saida.clear();
                co_return r;
            }
            // 1: nothing of the kind is configured.
            if (pergunta.codigo != 0 && pergunta.codigo != 1) {
                r.falha = FalhaDoGit::configuracao;
                r.codigo = pergunta.codigo;
                r.erro = pergunta.erro;
                co_return r;
            }
            // A name git gave that is not text would be switched off under another name.
            QStringDecoder estrito(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString nomes = estrito.decode(pergunta.saida);
            if (estrito.hasError()) {
                r.falha = FalhaDoGit::configuracao;
                r.codigo = pergunta.codigo;
                co_return r;
            }
            r.neutralizadores = neutralizadoresDoGit(nomes);
            // Kept only when nothing it was read from changed while it was asked.
            const QStringList neutralizadores = r.neutralizadores;
            co_await executar([=](Andamento&) {
                QList<QByteArray> configuracoes;
                const QList<Visto> depois =
                    dependenciasDaPergunta(programa, pasta, ambienteDaPergunta, &configuracoes);
                if (!mesmos(antes, depois) || !podeGuardar(depois, configuracoes, ambienteDaPergunta, inicio))
                    return;
                RespostasDaPergunta& g = respostasDaPergunta();
                QMutexLocker l(&g.trava);
                if (g.porChave.size() >= kRespostasGuardadas) g.porChave.clear();
                g.porChave.insert(chave, RespostaGuardada{depois, neutralizadores});
            });
        }
    }
    // The repository names its own program for a remote's other end: a command that talks to a
    // remote does not run at all, so the person hears why instead of a run that behaves
    // otherwise than the repository says.
    if (falaComRemoto(pedido.argumentos)) {
        r.programasDoRemoto = programasDoRemotoEm(r.neutralizadores);
        if (!r.programasDoRemoto.isEmpty()) {
            r.falha = FalhaDoGit::programaDoRemoto;
            co_return r;
        }
    }
    const qint64 restante = fimMs - relogio::agoraMs();
    if (restante <= 0) {
        r.falha = FalhaDoGit::prazoEsgotado;
        co_return r;
    }
    const Resultado e =
        co_await executar(pedidoDe(fixas + r.neutralizadores + transportesDoComando(pedido.argumentos) +
                                       semProgramasNoComando(pedido.argumentos),
                                   env),
                          Limites{pedido.limites.tetoDeBytes, restante, pedido.limites.tetoDoErro},
                          std::move(pedido.entrada), std::move(pedido.aoPedaco));
    r.pid = e.pid;
    r.saida = e.saida;
    r.erro = e.erro;
    if (terminou(e)) r.codigo = e.codigo;
    co_return r;
}

QString linhaDoGitRemoto(const QString& raiz, const QMap<QString, QString>& ambiente,
                         const QStringList& argumentos) {
    // One word of a POSIX shell.
    const auto citar = [](QString t) -> QString { return u'\'' + t.replace(u"'"_s, u"'\"'\"'"_s) + u'\''; };
    QMap<QString, QString> variaveis{{u"GIT_TERMINAL_PROMPT"_s, u"0"_s},
                                     {u"GIT_NO_REPLACE_OBJECTS"_s, u"1"_s},
                                     {u"GIT_PAGER"_s, u"cat"_s}};
    for (auto i = ambiente.cbegin(); i != ambiente.cend(); ++i)
        variaveis.insert(i.key(), i.value());
    QStringList atribuicoes;
    for (auto i = variaveis.cbegin(); i != variaveis.cend(); ++i)
        atribuicoes << citar(i.key() + u'=' + i.value());
    QStringList palavras;
    for (const QString& a : argumentos)
        palavras << citar(a);
    return u"cd "_s + citar(raiz) + u" && exec env -i \"PATH=$PATH\" "_s + atribuicoes.join(u' ') +
           u" git "_s + palavras.join(u' ');
}

Resultado versaoDoGitBloqueando(Limites limites, const std::atomic<bool>* desistiu) {
    Pedido pedido;
    pedido.ambiente = ambienteDoGit();
    pedido.programa = localizarPrograma(u"git"_s, pedido.ambiente);
    if (pedido.programa.isEmpty()) return Resultado{};
    pedido.argumentos = opcoesFixasDoGit() + QStringList{u"version"_s};
    pedido.pasta = u"/"_s;
    return executarBloqueando(std::move(pedido), limites, desistiu);
}

} // namespace nucleo
