#include "core/checkpoints/snapshots_projeto.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/diagnostico/log_local.h"
#include "core/git/comando_projeto.h"
#include "core/git/git_paralelo.h"
#include "core/nucleo/git.h"
#include "core/projetos/arquivos_do_executor.h"
#include "core/ssh/comando_no_servidor.h"
#include "plataforma/pastas.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

bool SnapshotsProjeto::semDesfazerDeComando(const std::optional<QString>& pasta) {
    if (!pasta || pasta->trimmed().isEmpty()) return false;
    QDir dir(pasta->trimmed());
    if (!dir.exists()) return false;
    // A ".git" folder, or the ".git" file of a worktree, anywhere up the tree.
    for (;;) {
        if (QFileInfo::exists(dir.filePath(QStringLiteral(".git")))) return false;
        if (!dir.cdUp()) return true;
    }
}

namespace {

constexpr char16_t kEmailDoCheckpoint[] = u"checkpoints@lumora.invalid";
// A remote snapshot prints a line or two and git's warnings (one a file at most); a server
// that prints without end is stopped there.
constexpr qint64 kTetoDoScriptRemoto = 1024 * 1024;
// The project trash (".lumora-trash" of a project at any depth of the work tree) is never
// part of a snapshot: what was thrown away, secrets too, is not copied into git.
constexpr char16_t kForaDaLixeira[] = u":(exclude,glob)**/.lumora-trash/**";

// A snapshot's id: when it was taken (UTC, to the microsecond when there are any), the
// process and the microseconds since the epoch, so ids sort by time and a reference met in a
// repository tells when it was taken. Only letters, digits, "_", "." and "-": the colons of
// the time become "-". Each id of this process is later than the one before it.
QString idNovo() {
    static qint64 ultimo = 0;
    qint64 us = relogio::agoraUs();
    if (us <= ultimo) us = ultimo + 1;
    ultimo = us;
    const QDateTime quando = QDateTime::fromMSecsSinceEpoch(us / 1'000, Qt::UTC);
    const QString fracao = us % 1'000 == 0 ? u"%1"_s.arg(us / 1'000 % 1'000, 3, 10, QChar(u'0'))
                                           : u"%1"_s.arg(us % 1'000'000, 6, 10, QChar(u'0'));
    QString id = quando.toString(u"yyyy-MM-ddTHH:mm:ss"_s) + u'.' + fracao + u"Z-"_s +
                 QString::number(QCoreApplication::applicationPid()) + u'-' + QString::number(us);
    static const QRegularExpression fora(u"[^0-9A-Za-z_.-]"_s);
    id.replace(fora, u"-"_s);
    return id;
}

// The manifest of a snapshot taken on this computer: what it is and where it came from,
// beside the app's other data, so a reference met in a repository leads back to its moment.
// A manifest that cannot be written costs the snapshot nothing (a debug line).
QCoro::Task<> gravarManifesto(SnapshotDoProjeto s, QString raiz, QString commit) {
    try {
        const QString pasta = SnapshotsProjeto::pastaDosManifestos();
        if (!QDir().mkpath(pasta)) throw ErroDeEstado(u"snapshot_manifest_folder"_s);
        QFile::setPermissions(pasta,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        Json m = Json::object();
        m["id"] = json::js(s.id);
        m["criado_em"] = json::js(relogio::agora().toString(Qt::ISODateWithMs));
        m["tipo"] = json::js(s.tipo);
        m["projeto"] = json::js(raiz);
        m["referencia"] = json::js(s.referencia);
        m["commit"] = json::js(commit);
        co_await ArquivoAtomico::gravarBytes(QDir(pasta).filePath(s.id + u".json"_s),
                                             QString(json::texto(m)).toUtf8(),
                                             ArquivoAtomico::Opcoes{.modoPosix = 0600});
    } catch (...) {
        depuracao::escrever(u"[snapshot] sem manifesto de "_s + s.id + u": "_s +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

QHash<QString, QString> identidade() {
    const QString email = QString::fromUtf16(kEmailDoCheckpoint);
    return {{u"GIT_AUTHOR_NAME"_s, u"Lumora Checkpoint"_s},
            {u"GIT_AUTHOR_EMAIL"_s, email},
            {u"GIT_COMMITTER_NAME"_s, u"Lumora Checkpoint"_s},
            {u"GIT_COMMITTER_EMAIL"_s, email}};
}

// The snapshot commit's message names its id, so a commit met in the repository's objects
// leads back to its reference.
QString mensagemDe(const QString& id) {
    return u"Lumora checkpoint "_s + id;
}

// Each snapshot taken leaves one line in the local log, so a reference met in a repository
// can be matched to the moment it was taken.
void registrarSnapshot(LogDoProcesso& registro, const QString& id) {
    Json dados = Json::object();
    dados["tipo"] = "git";
    dados["id"] = json::js(id);
    registro.log().registrar(u"snapshot_projeto"_s, u"info"_s, dados);
}

QString linha(const QByteArray& saida) {
    return QString::fromUtf8(saida).trimmed();
}

} // namespace

namespace {

// The options that empty every filter among the configuration names `nomes` (split by NUL)
// and take away its requirement (what the runner's own switches leave required, so a
// staging would fail).
QStringList semFiltrosDe(const QByteArray& nomes) {
    static const QRegularExpression nomeDoFiltro(
        u"^filter\\.([A-Za-z0-9_.-]+)\\.(clean|smudge|process|required)$"_s,
        QRegularExpression::CaseInsensitiveOption);
    QStringList drivers;
    for (const QByteArray& bruto : nomes.split('\0')) {
        const QRegularExpressionMatch m = nomeDoFiltro.match(QString::fromUtf8(bruto));
        if (m.hasMatch() && !drivers.contains(m.captured(1))) drivers << m.captured(1);
    }
    QStringList opcoes;
    for (const QString& d : std::as_const(drivers))
        opcoes << u"-c"_s << u"filter."_s + d + u".clean="_s << u"-c"_s << u"filter."_s + d + u".process="_s
               << u"-c"_s << u"filter."_s + d + u".required=false"_s;
    return opcoes;
}

// The same for the configuration of `raiz` on this computer.
QCoro::Task<QStringList> semFiltros(QString raiz) {
    const QStringList consulta{u"config"_s, u"--null"_s, u"--name-only"_s, u"--get-regexp"_s,
                               u"^filter\\..*\\.(clean|smudge|process|required)$"_s};
    const auto filtros = co_await git_paralelo::executarGitBruto(consulta, raiz);
    if (filtros.codigo != 0 && !(filtros.codigo == 1 && filtros.saida.isEmpty()))
        throw ErroDeEstado(filtros.erro.trimmed());
    co_return semFiltrosDe(filtros.saida);
}

// What a snapshot's script on a server needs, asked first through the project runner (each
// git run there with `env -i`, the safety options and the repository's programs switched
// off): the repository's top folder and git folder, the switches for its programs and for
// its filters, and the untracked files of a sensitive name that stay out.
struct PreparoRemoto {
    QString topo;
    QString pastaDoGit;
    QStringList neutralizadores;
    QStringList foraDoSnapshot;
};

// None for a folder outside git.
QCoro::Task<std::optional<PreparoRemoto>> prepararRemoto(std::shared_ptr<ClienteSsh> cliente, QString pasta) {
    Projeto projeto;
    projeto.onde = u"ssh"_s;
    projeto.caminho = pasta;
    const QStringList argsTopo{u"rev-parse"_s, u"--show-toplevel"_s, u"--absolute-git-dir"_s};
    const ComandoProjeto naPasta(projeto, cliente, {});
    const ComandoProjeto::Resultado topo = co_await naPasta.git(argsTopo);
    const QStringList linhas = QString::fromUtf8(topo.saida).split(u'\n', Qt::SkipEmptyParts);
    if (topo.codigo != 0 || linhas.size() != 2) co_return std::nullopt;
    PreparoRemoto r{QDir::cleanPath(linhas[0]), QDir::cleanPath(linhas[1]), {}, {}};
    projeto.caminho = r.topo;
    const ComandoProjeto comando(projeto, cliente, {});
    // The programs the runner asks for, and every filter's requirement.
    const QStringList pergunta{
        u"config"_s, u"--null"_s, u"--name-only"_s, u"--get-regexp"_s,
        u"^(filter\\..*\\.(clean|smudge|process|required)|merge\\..*\\.driver|core\\.sshcommand)$"_s};
    const ComandoProjeto::Resultado programas = co_await comando.git(pergunta);
    if (programas.codigo != 0 && !(programas.codigo == 1 && programas.saida.isEmpty()))
        throw ErroDeEstado(programas.erro.trimmed());
    r.neutralizadores =
        nucleo::neutralizadoresDoGit(QString::fromUtf8(programas.saida)) + semFiltrosDe(programas.saida);
    const QStringList argsSoltos{u"ls-files"_s,           u"-z"_s, u"--others"_s,
                                 u"--exclude-standard"_s, u"--"_s, u"."_s};
    ComandoProjeto::Opcoes listagem;
    listagem.teto = ComandoProjeto::kTetoDeArquivo;
    const ComandoProjeto::Resultado soltos = co_await comando.git(argsSoltos, listagem);
    if (soltos.codigo != 0) throw ErroDeEstado(soltos.erro.trimmed());
    for (const QByteArray& bruto : soltos.saida.split('\0'))
        if (const QString c = QString::fromUtf8(bruto); !c.isEmpty() && ArquivosDoExecutor::sensivel(c))
            r.foraDoSnapshot << c;
    co_return r;
}

// One git run of a snapshot's script on a server, as the project runner writes its own
// (ComandoProjeto::linhaRemota, the same safety options), in a subshell so the script goes
// on after it; `resto` are shell words put after git's own arguments ("$t").
QString gitNoServidor(const PreparoRemoto& preparo, const QHash<QString, QString>& ambiente,
                      const QStringList& argumentos, const QString& resto = {}) {
    const QStringList opcoes =
        QStringList{u"--no-optional-locks"_s, u"-c"_s, u"core.pager=cat"_s} + nucleo::opcoesFixasDoGit();
    const QString linha = ComandoProjeto::linhaRemota(
        preparo.topo, ambiente, opcoes + preparo.neutralizadores + nucleo::semProgramasNoComando(argumentos));
    return u"( "_s + linha + (resto.isEmpty() ? QString() : u' ' + resto) + u" )"_s;
}

// The shell steps that leave in "$t" the id of the work tree's tree, written through a
// private index in a folder of the repository's git folder (a copy of the person's index,
// whose file stamps spare hashing unchanged files), removed at the script's end.
QString passosDaArvore(const PreparoRemoto& preparo, const QString& id) {
    const QString privada = preparo.pastaDoGit + u"/lumora-snapshot-"_s + id;
    const QString doRepositorio = ComandoProjeto::citar(preparo.pastaDoGit + u"/index"_s);
    const QHash<QString, QString> indice{{u"GIT_INDEX_FILE"_s, privada + u"/index"_s}};
    QStringList adicao{u"add"_s, u"--all"_s, u"--"_s, u"."_s, QString::fromUtf16(kForaDaLixeira)};
    for (const QString& sensivel : preparo.foraDoSnapshot)
        adicao << u":(exclude,literal)"_s + sensivel;
    const QStringList escrita{u"write-tree"_s};
    return u"d="_s + ComandoProjeto::citar(privada) +
           u"; mkdir -m 700 -- \"$d\" || exit 5; trap 'rm -rf -- \"$d\"' EXIT; [ -f "_s + doRepositorio +
           u" ] && cp -- "_s + doRepositorio + u" \"$d/index\"; "_s + gitNoServidor(preparo, indice, adicao) +
           u" >/dev/null || exit 6; t=$( "_s + gitNoServidor(preparo, indice, escrita) + u") || exit 7; "_s;
}

} // namespace

QCoro::Task<QStringList> SnapshotsProjeto::naoRastreadosSensiveis(QString raiz) {
    const QStringList args{u"ls-files"_s, u"-z"_s, u"--others"_s, u"--exclude-standard"_s, u"--"_s, u"."_s};
    const auto lista = co_await git_paralelo::executarGitBruto(args, raiz);
    if (lista.codigo != 0) throw ErroDeEstado(lista.erro.trimmed());
    QStringList r;
    for (const QByteArray& bruto : lista.saida.split('\0')) {
        const QString caminho = QString::fromUtf8(bruto);
        if (!caminho.isEmpty() && ArquivosDoExecutor::sensivel(caminho)) r << caminho;
    }
    co_return r;
}

QString SnapshotsProjeto::referenciaDe(const QString& id) {
    return u"refs/lumora/checkpoints/"_s + id;
}

QString SnapshotsProjeto::pastaDosManifestos() {
    return pastas::noSuporte(u"project-snapshots"_s);
}

void SnapshotsProjeto::esquecerManifesto(const QString& referencia) {
    static const QRegularExpression valida(u"^refs/lumora/checkpoints/([A-Za-z0-9_.-]+)$"_s);
    const QRegularExpressionMatch m = valida.match(referencia);
    if (!m.hasMatch() || m.captured(1).startsWith(u'.')) return;
    QFile::remove(QDir(pastaDosManifestos()).filePath(m.captured(1) + u".json"_s));
}

QCoro::Task<std::optional<QString>> SnapshotsProjeto::arvoreAtual(QString raiz) {
    QTemporaryDir privada;
    if (!privada.isValid()) co_return std::nullopt;
    const QString indice = privada.filePath(u"index"_s);
    // The person's index copied first: its file stamps spare hashing unchanged files.
    if (!co_await git_paralelo::copiarIndicePrivado(raiz, indice)) co_return std::nullopt;
    const QHash<QString, QString> ambiente{{u"GIT_INDEX_FILE"_s, indice}};
    // The repository's filters (git-lfs and the like) emptied and not required: the private
    // index takes each file's bytes as they are on disk, and no filter program runs.
    const QStringList filtros = co_await semFiltros(raiz);
    QStringList args2 = filtros;
    args2 << u"add"_s << u"--all"_s << u"--"_s << u"."_s << QString::fromUtf16(kForaDaLixeira);
    // Untracked files of a sensitive name (.env, keys) stay out, as project checkpoints
    // leave them: a snapshot's objects can be published with the repository's refs.
    for (const QString& sensivel : co_await naoRastreadosSensiveis(raiz))
        args2 << u":(exclude,literal)"_s + sensivel;
    const auto adicionado = co_await git_paralelo::executarGitBruto(args2, raiz, ambiente);
    if (adicionado.codigo != 0) throw ErroDeEstado(adicionado.erro.trimmed());
    // The write too: an entry as new as the index is hashed again from the disk when the
    // index is written, which would meet the filter the runner's switches leave required.
    const QStringList args3 = filtros + QStringList{u"write-tree"_s};
    const auto arvore = co_await git_paralelo::executarGitBruto(args3, raiz, ambiente);
    if (arvore.codigo != 0) throw ErroDeEstado(arvore.erro.trimmed());
    co_return linha(arvore.saida);
}

QCoro::Task<std::optional<QString>> SnapshotsProjeto::arvoreAtualRemota(std::shared_ptr<ClienteSsh> cliente,
                                                                        QString raiz) {
    if (!cliente || raiz.trimmed().isEmpty()) co_return std::nullopt;
    std::optional<PreparoRemoto> preparo;
    try {
        preparo = co_await prepararRemoto(cliente, raiz.trimmed());
    } catch (const ErroDeEstado&) {
        co_return std::nullopt;
    }
    if (!preparo) co_return std::nullopt;
    const QString script = u"{ "_s + passosDaArvore(*preparo, idNovo()) + u"echo \"arvore $t\"; } 2>&1"_s;
    const terminal::SaidaRemota r =
        co_await terminal::executarNoServidor(cliente, script, 120'000, kTetoDoScriptRemoto);
    const QString saida = QString::fromUtf8(r.saida).trimmed();
    static const QRegularExpression arvore(u"(?:^|\n)arvore ([0-9a-f]{40}|[0-9a-f]{64})$"_s);
    const QRegularExpressionMatch m = arvore.match(saida);
    if (!r.erro.isEmpty() || r.codigo != 0 || !m.hasMatch()) co_return std::nullopt;
    co_return m.captured(1);
}

QCoro::Task<std::optional<SnapshotDoProjeto>> SnapshotsProjeto::antesDeComandoLocal(LogDoProcesso& registro,
                                                                                    QString pasta) {
    pasta = pasta.trimmed();
    if (pasta.isEmpty()) co_return std::nullopt;
    if (!QFileInfo(pasta).isDir()) throw ErroDeEstado(u"A pasta do projeto nao existe: "_s + pasta);
    git_paralelo::ResultadoBrutoDeGit topo;
    bool semGit = false;
    try {
        const QStringList args4{u"rev-parse"_s, u"--show-toplevel"_s};
        topo = co_await git_paralelo::executarGitBruto(args4, pasta);
    } catch (...) {
        // No git on this computer: nothing can be kept.
        semGit = true;
    }
    if (semGit || topo.codigo != 0) co_return std::nullopt;
    const QString raiz = linha(topo.saida);
    const std::optional<QString> arvore = co_await arvoreAtual(raiz);
    if (!arvore) co_return std::nullopt;
    // Never signed: signing would start the repository's signing program.
    QStringList argumentos{u"commit-tree"_s, u"--no-gpg-sign"_s};
    const QStringList args5{u"rev-parse"_s, u"-q"_s, u"--verify"_s, u"HEAD^{commit}"_s};
    const auto head = co_await git_paralelo::executarGitBruto(args5, raiz);
    if (head.codigo == 0) argumentos << u"-p"_s << linha(head.saida);
    SnapshotDoProjeto s{idNovo(), u"git"_s, QString()};
    argumentos << u"-m"_s << mensagemDe(s.id) << *arvore;
    const auto commit = co_await git_paralelo::executarGitBruto(argumentos, raiz, identidade());
    if (commit.codigo != 0) throw ErroDeEstado(commit.erro.trimmed());
    s.referencia = referenciaDe(s.id);
    emPreparo().insert(s.referencia);
    const QStringList args6{u"update-ref"_s, s.referencia, linha(commit.saida)};
    const auto ref = co_await git_paralelo::executarGitBruto(args6, raiz);
    if (ref.codigo != 0) {
        // No command takes this snapshot: nothing waits for its ref.
        emPreparo().remove(s.referencia);
        throw ErroDeEstado(ref.erro.trimmed());
    }
    co_await gravarManifesto(s, raiz, linha(commit.saida));
    registrarSnapshot(registro, s.id);
    co_return s;
}

QSet<QString>& SnapshotsProjeto::emPreparo() {
    static QSet<QString> refs;
    return refs;
}

QCoro::Task<std::optional<SnapshotDoProjeto>>
SnapshotsProjeto::antesDeComandoRemoto(LogDoProcesso& registro, std::shared_ptr<ClienteSsh> cliente,
                                       QString pasta) {
    pasta = pasta.trimmed();
    if (!cliente || pasta.isEmpty()) co_return std::nullopt;
    std::optional<PreparoRemoto> preparo;
    try {
        preparo = co_await prepararRemoto(cliente, pasta);
    } catch (const ErroDeEstado& e) {
        throw ErroDeEstado(u"Nao consegui proteger o projeto remoto: "_s + e.mensagem());
    }
    if (!preparo) {
        depuracao::escrever(u"[snapshot] sem git em "_s + pasta);
        co_return std::nullopt;
    }
    SnapshotDoProjeto s{idNovo(), u"git"_s, QString()};
    s.referencia = referenciaDe(s.id);
    emPreparo().insert(s.referencia);
    // The same steps as on this computer, in one shell run; what git says on its error
    // stream comes back on the output.
    const QStringList argsHead{u"rev-parse"_s, u"-q"_s, u"--verify"_s, u"HEAD^{commit}"_s};
    const QStringList argsCommit{u"commit-tree"_s, u"--no-gpg-sign"_s, u"-m"_s, mensagemDe(s.id)};
    const QStringList argsRef{u"update-ref"_s, s.referencia};
    const QString script = u"{ "_s + passosDaArvore(*preparo, s.id) + u"p=$( "_s +
                           gitNoServidor(*preparo, {}, argsHead) + u") && p=\"-p $p\"; c=$( "_s +
                           gitNoServidor(*preparo, identidade(), argsCommit, u"$p \"$t\""_s) +
                           u") || exit 8; "_s + gitNoServidor(*preparo, {}, argsRef, u"\"$c\""_s) +
                           u" || exit 9; echo ok; } 2>&1"_s;
    const terminal::SaidaRemota r =
        co_await terminal::executarNoServidor(cliente, script, 120'000, kTetoDoScriptRemoto);
    const QString saida = QString::fromUtf8(r.saida).trimmed();
    if (!r.erro.isEmpty() || r.codigo != 0 || !saida.endsWith(u"ok"_s)) {
        // No command takes this snapshot: a ref the script left is a leftover for the next clean-up.
        emPreparo().remove(s.referencia);
        // The run's own failure first (out of time, past its ceiling): then the output is
        // the server's flood, not git's word.
        throw ErroDeEstado(u"Nao consegui proteger o projeto remoto: "_s +
                           (r.erro.isEmpty() ? saida : r.erro));
    }
    registrarSnapshot(registro, s.id);
    co_return s;
}
