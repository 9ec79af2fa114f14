#include "core/nucleo/git.h"

#include "core/base/relogio.h"
#include "core/nucleo/execucao_bloqueante.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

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
        const Resultado pergunta =
            co_await executar(pedidoDe(fixas + perguntaDosProgramasDoGit(), ambienteDoGit(adicoesDaPergunta)),
                              Limites{kTetoDaPergunta, restante});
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
