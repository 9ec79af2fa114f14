/*
 * Keeps restorable points of a project's files as git commits on private task branches, works on
 * local folders or over SFTP, and can return files to a point or join a point into the person's
 * branch. _raiz takes a snapshot of HEAD, branch and git folders that the later steps compare
 * against. Work that writes goes through _escrita, then _exclusivo, the project's queue; going
 * back, restoring and joining also hold git's index.lock and HEAD.lock. Each point has a JSON
 * record, written before its branch moves, so an interrupted step can be recognised and finished.
 */
#include "core/checkpoints/checkpoints_git_projeto.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/erros.h"
#include "core/checkpoints/acesso_do_projeto.h"
#include "core/checkpoints/aplicacao_bytes_exatos.h"
#include "core/nucleo/cerca.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/arquivos_do_executor.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/ssh/canal_sftp.h"
#include "core/texto/redator.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

// Limits the files of one point. _registrar applies it to the files of the turn and again to the
// map merged with the parent's, and the readers of records apply it to what they load.
constexpr int kArquivosPorPonto = 100;
// 8 MiB for one file and, below, 32 MiB for the files of one recording. Both comparisons use ">",
// so four files of exactly 8 MiB add up to 33,554,432 and still pass, while one byte more is
// refused.
constexpr qint64 kLimiteDoArquivo = 8'388'608;
constexpr qint64 kLimiteTotal = 33'554'432;
// 32 KiB bounds a record both when it is written and when it is read. The hash of a file alone
// takes 64 characters, so 100 files use 6,400 before their paths; many long paths can reach this
// limit before the file count does.
constexpr qint64 kLimiteDoRegistro = 32'768;
constexpr int kPontosListados = 200;
constexpr int kDescricao = 160;
// Relative to the project folder. _registrar skips paths under ".lumora/", so the records kept
// here do not become content of a point.
const QString kPastaDosRegistros = u".lumora/checkpoints"_s;

// State errors and format errors are kept apart on purpose of control flow: _listar and
// _pontoDoCommit catch json::ErroDeFormato and carry on, while an ErroDeEstado passes through them
// and ends the operation.
ErroDeEstado estado(const char* codigo) {
    return ErroDeEstado(QString::fromLatin1(codigo));
}
json::ErroDeFormato formato() {
    return json::ErroDeFormato("invalid_checkpoint");
}

QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// "-" for nothing, else the SHA-256 hex of the bytes.
QString hashDe(const std::optional<QByteArray>& bytes) {
    return bytes ? sha256Hex(*bytes) : u"-"_s;
}

// Accepts only a full lowercase object id, 40 digits for SHA-1 or 64 for SHA-256. An abbreviated
// id or a ref name fails, so two ids that pass can be compared as plain strings.
bool ehCommit(const QString& texto) {
    static const QRegularExpression forma(u"^(?:[a-f0-9]{40}|[a-f0-9]{64})$"_s);
    return forma.match(texto).hasMatch();
}

// `ate` is the last refused code, inclusive. Paths pass 0x1f, which lets a space through; branch
// names pass 0x20, which refuses it. DEL (0x7f) is refused in both cases.
bool temControle(const QString& texto, char16_t ate) {
    for (const QChar c : texto)
        if (c.unicode() <= ate || c.unicode() == 0x7f) return true;
    return false;
}

// A project-relative path a point may name: normalised (the executor's rule raises
// "invalid_relative_path"), not empty, no control character, not sensitive.
QString relativoSeguro(const QString& caminho) {
    const QString rel = ArquivosDoExecutor::normalizarRelativo(caminho);
    if (rel.isEmpty() || temControle(rel, 0x1f) || ArquivosDoExecutor::sensivel(rel))
        throw estado("sensitive_checkpoint_path");
    return rel;
}

// Takes the full ref name, so the 300 characters include the 11 of "refs/heads/". An empty name
// fails the prefix test.
bool branchUsuarioValido(const QString& b) {
    return b.startsWith(u"refs/heads/"_s) && b.size() <= 300 && !temControle(b, 0x20);
}

// Microseconds since the epoch, "-", and a secure random integer.
QString nonce() {
    // Other code depends on this shape of digits, hyphen, digits: _validarBackup, _listarBackups
    // and _recuperar match it with regular expressions, and _listarBackups sorts by the first
    // number. Changing the format would make the existing backups and pending joins
    // unrecognisable.
    return QString::number(QDateTime::currentMSecsSinceEpoch() * 1000) + u'-' +
           QString::number(QRandomGenerator::system()->generate());
}

// ISO-8601 local date-time without zone: three decimals, six when the microseconds are not
// zero (a QDateTime holds milliseconds, so three).
QString dataIso(const QDateTime& quando) {
    return quando.toLocalTime().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s);
}

// Reads what dataIso writes, and takes it as local time because the text carries no zone. The
// pattern checks only the shape: "2024-02-30T10:00:00" matches it and is then turned down by
// isValid.
std::optional<QDateTime> lerDataIso(const QString& texto) {
    static const QRegularExpression forma(
        u"^(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2})(?:\\.(\\d{1,6}))?$"_s);
    const QRegularExpressionMatch m = forma.match(texto);
    if (!m.hasMatch()) return std::nullopt;
    QDateTime d = QDateTime::fromString(m.captured(1), Qt::ISODate);
    if (!d.isValid()) return std::nullopt;
    d.setTimeSpec(Qt::LocalTime);
    const QString fracao = m.captured(2);
    // Padding on the right before cutting gives milliseconds whatever the number of digits: "5"
    // becomes "5000000" and then 500, "123456" becomes 123. Converting "5" directly would give 5
    // ms.
    if (!fracao.isEmpty()) d = d.addMSecs(QString(fracao + u"000000"_s).left(3).toInt());
    return d;
}

// Drops the newline git puts after a single value, so that ids and names can be compared directly.
// Line breaks inside a longer output remain.
QString linha(const QByteArray& saida) {
    return QString::fromUtf8(saida).trimmed();
}

// The system's identity for the git steps that write objects or an index named `indice`.
QHash<QString, QString> ambienteDaIdentidade(const QString& indice) {
    // GIT_INDEX_FILE sends every staging step to a private index, so the person's own index is not
    // touched while a tree is built. The explicit author and committer let commit-tree work where
    // no user name or e-mail is configured.
    return {{u"GIT_INDEX_FILE"_s, indice},
            {u"GIT_AUTHOR_NAME"_s, u"Lumora"_s},
            {u"GIT_AUTHOR_EMAIL"_s, CheckpointsGitProjeto::emailDoSistema()},
            {u"GIT_COMMITTER_NAME"_s, u"Lumora"_s},
            {u"GIT_COMMITTER_EMAIL"_s, CheckpointsGitProjeto::emailDoSistema()}};
}

} // namespace

// ---- The record

Json PontoGitProjeto::toJson() const {
    // The keys written here are the ones PontoGitProjeto::ler looks up; a renamed key makes the
    // existing records unreadable or drops them to a default.
    Json arquivosJson = Json::object();
    for (auto i = arquivos.cbegin(); i != arquivos.cend(); ++i)
        arquivosJson[i.key().toStdString()] = json::js(i.value());
    Json j = Json::object();
    j["id"] = json::js(id);
    j["commit"] = json::js(commit);
    j["base"] = json::js(base);
    j["branch"] = json::js(branch);
    j["descricao"] = json::js(descricao);
    j["criadoEm"] = json::js(dataIso(criadoEm));
    j["arquivos"] = arquivosJson;
    j["branchUsuario"] = json::js(branchUsuario);
    j["pai"] = json::js(pai);
    j["refExistia"] = refExistia;
    return j;
}

// Rebuilds a point from its record and refuses the whole record if one value is out of form. Ids,
// refs and paths from here later become git arguments and file names without being matched again
// in every place, so this check has to stay ahead of their use.
PontoGitProjeto PontoGitProjeto::ler(const Json& mapa) {
    if (!mapa.is_object()) throw formato();
    static const QRegularExpression id64(u"^[a-f0-9]{64}$"_s);
    static const QRegularExpression formaDoBranch(u"^lumora/[a-z0-9-]{1,96}$"_s);
    const Json* arquivosJson = json::campo(mapa, "arquivos");
    // An empty map is refused because _registrar makes no point when no file is left to remember.
    if (!arquivosJson || !arquivosJson->is_object() || arquivosJson->empty() ||
        arquivosJson->size() > std::size_t(kArquivosPorPonto))
        throw formato();
    PontoGitProjeto p;
    for (auto it = arquivosJson->begin(); it != arquivosJson->end(); ++it) {
        const QString chave = QString::fromStdString(it.key());
        // Called for its exception only. The key is stored as it was written, and users of the map
        // normalise it again.
        relativoSeguro(chave);
        if (!it.value().is_string()) throw formato();
        const QString valor = json::qs(it.value());
        // "-" records that the file did not exist at this point, the same mark hashDe gives for
        // missing bytes.
        if (valor != u"-" && !id64.match(valor).hasMatch()) throw formato();
        p.arquivos.insert(chave, valor);
    }
    // Absent and wrongly typed are treated differently: a missing optional key gives nullopt, but
    // a key that is present and not a string is refused even when it is optional.
    auto texto = [&](const char* chave, bool obrigatorio) -> std::optional<QString> {
        const Json* v = json::campo(mapa, chave);
        if (!v) {
            if (obrigatorio) throw formato();
            return std::nullopt;
        }
        if (!v->is_string()) throw formato();
        return json::qs(*v);
    };
    p.id = *texto("id", true);
    p.commit = *texto("commit", true);
    p.base = *texto("base", true);
    p.branch = *texto("branch", true);
    p.descricao = *texto("descricao", true);
    const std::optional<QDateTime> quando = lerDataIso(*texto("criadoEm", true));
    if (!quando) throw formato();
    p.criadoEm = *quando;
    p.branchUsuario = texto("branchUsuario", false).value_or(QString());
    // A record without "pai" is taken as a first point directly on the base. Without "refExistia"
    // the value is false, which _registrarDeNovo reads as "the task branch did not exist yet".
    p.pai = texto("pai", false).value_or(p.base);
    const Json* existia = json::campo(mapa, "refExistia");
    p.refExistia = existia && existia->is_boolean() && existia->get<bool>();
    if (!id64.match(p.id).hasMatch() || !ehCommit(p.commit) || !ehCommit(p.base) || !ehCommit(p.pai) ||
        p.descricao.size() > kDescricao || !formaDoBranch.match(p.branch).hasMatch() ||
        !branchUsuarioValido(p.branchUsuario))
        throw formato();
    return p;
}

// ---- The object

CheckpointsGitProjeto::CheckpointsGitProjeto(AnfitriaoDosPontosGit& anfitriao, Projeto projeto,
                                             Zona zona, std::function<void()> validarIO,
                                             std::shared_ptr<ClienteSsh> cliente)
    : _anfitriao(anfitriao), _projeto(std::move(projeto)), _zona(std::move(zona)),
      _cliente(_projeto.remoto() ? std::move(cliente) : nullptr), _validarIO(std::move(validarIO)),
      _pasta(QDir::cleanPath(_projeto.caminho)), _comandoProjeto(_projeto, _cliente, _validarIO) {}

// Returned by value, so each coroutine keeps its own copy in its frame for as long as it is
// suspended.
ComandoProjeto CheckpointsGitProjeto::_comando() const {
    return _comandoProjeto;
}

// Refuses a path if one of its components below the project folder is a link. The remote form asks
// the server once per level: ".lumora/checkpoints/x.json" takes up to three lookups. The argument
// is taken by value because a coroutine's reference parameter could outlive the temporary it was
// bound to.
QCoro::Task<> CheckpointsGitProjeto::_semLinkOnde(QString relativo) {
    if (!_projeto.remoto()) {
        _semLink(relativo);
        co_return;
    }
    if (!_cliente) throw estado("executor_unavailable");
    const QString rel = relativoSeguro(relativo);
    QString atual = _pasta;
    for (const QString& parte : rel.split(u'/')) {
        atual += u'/' + parte;
        const std::optional<canal_sftp::AtributosRemotos> a = co_await canal_sftp::atributos(_cliente, atual);
        _validar();
        // Nothing can exist below a missing component, so the walk may stop here without looking
        // at the rest.
        if (!a) co_return;
        if (a->link) throw estado("checkpoint_symlink");
    }
}

// Single entry for reading project files, with the same byte ceiling on both sides. Locally,
// nullopt means the file does not exist; a link, a folder or an oversized file raises an error, so
// callers can treat nullopt as a real absence.
QCoro::Task<std::optional<QByteArray>> CheckpointsGitProjeto::_ler(QString relativo, qint64 teto) {
    if (!_projeto.remoto()) co_return _bytes(relativo, teto);
    const QString rel = relativoSeguro(relativo);
    co_return co_await ComandoProjeto::lerLimitado(_anfitriao.permissoes(), _zona, _projeto, rel, _cliente,
                                                   _validarIO, teto);
}

// The same conversation and turn give the same id, which is how a repeated recording finds its
// earlier record. The NUL between the parts keeps "ab" + "c" distinct from "a" + "bc"; joined
// directly, both would hash the same text.
QString CheckpointsGitProjeto::idDoPonto(const QString& conversa, const QString& turno) {
    return sha256Hex(QString(conversa + QChar(0) + turno).toUtf8());
}

QString CheckpointsGitProjeto::emailDoSistema() {
    return u"checkpoint@lumora.invalid"_s;
}

// Runs the caller's check, if there is one. It returns nothing, so it can stop the work only by
// throwing. It is repeated after waits because the situation it checks may have changed while the
// coroutine was suspended.
void CheckpointsGitProjeto::_validar() const {
    if (_validarIO) _validarIO();
}

// Runs the work alone among the writers of the same project. Work that is already in the queue
// must not enter it again and wait, because it would wait for itself; that is why the inner
// methods call each other directly and juntar recovers an interrupted join before queuing its own
// work. The object must outlive the task, since the step holds `this`.
template <typename T>
QCoro::Task<T> CheckpointsGitProjeto::_exclusivo(std::function<QCoro::Task<T>()> trabalho) {
    // One queue per project identity for the whole process (every object of the same project
    // waits in it).
    std::shared_ptr<FilaSerial> fila = _anfitriao.filasDosPontosGit().daIdentidade(_projeto.identidadeNoCatalogo());
    std::function<QCoro::Task<T>()> passo = [this, trabalho]() -> QCoro::Task<T> {
        _validar();
        co_return co_await trabalho();
    };
    co_return co_await fila->executar<T>(std::move(passo));
}

// The gate for everything that writes. Public methods call it before queuing, so a refusal is
// immediate, and the queued work calls it again, because permissions may have changed while it
// waited. A path that cannot be resolved leaves `raiz` empty and counts as denied.
void CheckpointsGitProjeto::_escrita(bool confirmado) {
    _validar();
    if (!confirmado) throw estado("checkpoint_confirmation_required");
    if (_projeto.naRede() || (_projeto.remoto() && !_cliente)) throw estado("executor_unavailable");
    // caminhoReal resolves paths on this machine, so a remote project's folder is passed as it
    // stands.
    const QString raiz = _projeto.remoto() ? _pasta : nucleo::caminhoReal(_pasta);
    Permissoes& p = _anfitriao.permissoes();
    if (raiz.isEmpty() || !p.escritaDeArquivosAutorizada(_zona, raiz, _projeto.identidadeNoCatalogo()) ||
        !p.dentroDaCerca(_zona, raiz))
        throw estado("project_files_denied");
}

// QDir::filePath returns an absolute argument unchanged, so the caller has to pass a path that has
// already been through relativoSeguro.
QString CheckpointsGitProjeto::_absoluto(const QString& relativo) const {
    return QDir(_pasta).filePath(relativo);
}

// For git commands where a non-zero exit is a failure. Where the exit code is itself an answer, as
// with "merge-base --is-ancestor" or "cat-file -e", callers use comando.git and look at the code,
// because here a plain "no" would become an exception.
QCoro::Task<QString> CheckpointsGitProjeto::_texto(QStringList argumentos, QHash<QString, QString> ambiente) {
    ComandoProjeto::Opcoes opcoes;
    opcoes.ambiente = std::move(ambiente);
    const ComandoProjeto comando = _comando();
    const ComandoProjeto::Resultado r = co_await comando.git(std::move(argumentos), std::move(opcoes));
    if (r.codigo != 0) throw estado("git_operation_failed");
    co_return linha(r.saida);
}

// Compares HEAD's branch and commit with the snapshot from _raiz. It is called once the locks are
// held, so a commit or a branch switch made between the snapshot and the locks is caught here.
QCoro::Task<> CheckpointsGitProjeto::_conferirBaseDoUsuario(Repositorio repo) {
    const QStringList argsBranch{u"symbolic-ref"_s, u"-q"_s, u"HEAD"_s};
    const QStringList argsHead{u"rev-parse"_s, u"HEAD"_s};
    if (co_await _texto(argsBranch) != repo.branchUsuario || co_await _texto(argsHead) != repo.base)
        throw estado("checkpoint_base_changed");
}

// Takes the snapshot the other methods work from and refuses repositories they cannot handle. A
// repository with no commit, or with a detached HEAD, already fails in _texto, since "rev-parse
// HEAD" or "symbolic-ref -q HEAD" then exits with a non-zero code.
QCoro::Task<CheckpointsGitProjeto::Repositorio> CheckpointsGitProjeto::_raiz() {
    _validar();
    if (_projeto.naRede() || (_projeto.remoto() && !_cliente)) throw estado("executor_unavailable");
    const bool remoto = _projeto.remoto();
    // Real paths (every link resolved) where the project lives; empty where none resolves.
    auto reais = [this, remoto](QStringList caminhos) -> QCoro::Task<QStringList> {
        if (remoto) {
            QStringList r = co_await canal_sftp::caminhosReais(_cliente, caminhos);
            _validar();
            for (QString& c : r)
                if (!c.isEmpty()) c = QDir::cleanPath(c);
            co_return r;
        }
        QStringList r;
        for (const QString& c : caminhos)
            r << nucleo::caminhoReal(c);
        co_return r;
    };
    const QStringList argsTopo{u"rev-parse"_s, u"--show-toplevel"_s};
    const QString topo = co_await _texto(argsTopo);
    const QStringList topoEPasta{topo, _pasta};
    const QStringList topoERaiz = co_await reais(topoEPasta);
    // The project must be the top folder of its work tree: with the repository in /r and the
    // project in /r/app, the two real paths differ and the call fails. The test for an empty path
    // matters because two paths that both fail to resolve would otherwise compare as equal.
    if (topoERaiz.size() != 2 || topoERaiz[1].isEmpty() || topoERaiz[0] != topoERaiz[1])
        throw estado("checkpoint_requires_repository_root");
    const QStringList argsGit{u"rev-parse"_s, u"--absolute-git-dir"_s};
    // "--git-common-dir" can print a path relative to the current folder, hence the explicit
    // absolute format. In a linked worktree the two folders differ: index and HEAD belong to
    // pastaGit, objects and branches to pastaGitComum.
    const QStringList argsComum{u"rev-parse"_s, u"--path-format=absolute"_s, u"--git-common-dir"_s};
    const QStringList argsHead{u"rev-parse"_s, u"HEAD"_s};
    const QStringList argsBranch{u"symbolic-ref"_s, u"-q"_s, u"HEAD"_s};
    Repositorio r;
    r.pastaGit = co_await _texto(argsGit);
    r.pastaGitComum = co_await _texto(argsComum);
    r.base = co_await _texto(argsHead);
    r.branchUsuario = co_await _texto(argsBranch);
    bool nomeValido = false;
    if (ehCommit(r.base) && r.branchUsuario.startsWith(u"refs/heads/"_s)) {
        const QStringList argsFormato{u"check-ref-format"_s, r.branchUsuario};
        const ComandoProjeto comando = _comando();
        nomeValido = (co_await comando.git(argsFormato)).codigo == 0;
    }
    if (!nomeValido) throw estado("checkpoint_requires_user_branch");
    bool gitPorLink = false;
    if (remoto) {
        const auto a = co_await canal_sftp::atributos(_cliente, _pasta + u"/.git"_s);
        gitPorLink = a && a->link;
    } else {
        gitPorLink = QFileInfo(QDir(_pasta).filePath(u".git"_s)).isSymLink();
    }
    const QStringList doGit{r.pastaGit, r.pastaGitComum};
    const QStringList pastasGit = co_await reais(doGit);
    // Each real path must equal the path git reported, so a link anywhere along either one is
    // refused. The locks, indexes and transaction folders are created below these paths.
    if (gitPorLink || pastasGit.size() != 2 || pastasGit[0] != QDir::cleanPath(r.pastaGit) ||
        pastasGit[1] != QDir::cleanPath(r.pastaGitComum))
        throw estado("checkpoint_symlink");
    _validar();
    co_return r;
}

// Local counterpart of _semLinkOnde. isSymLink looks at the entry itself, so a link whose target
// is missing is refused too. The walk starts below _pasta; the project folder is not tested here.
void CheckpointsGitProjeto::_semLink(const QString& relativo) {
    const QString rel = relativoSeguro(relativo);
    QString atual = _pasta;
    for (const QString& parte : rel.split(u'/')) {
        atual += u'/' + parte;
        if (QFileInfo(atual).isSymLink()) throw estado("checkpoint_symlink");
        _validar();
    }
}

// Reads a local file whole or not at all. The order matters: links are refused first, then absence
// returns nullopt, and only a regular file is opened.
std::optional<QByteArray> CheckpointsGitProjeto::_bytes(const QString& relativo, qint64 teto) {
    _semLink(relativo);
    const QString caminho = _absoluto(relativoSeguro(relativo));
    const QFileInfo info(caminho);
    if (!info.exists()) return std::nullopt;
    if (!info.isFile()) throw estado("checkpoint_not_regular_file");
    if (info.size() > teto) throw estado("checkpoint_file_limit");
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) throw estado("checkpoint_not_regular_file");
    // Asks for one byte more than allowed. A file that grew after the size check then yields teto
    // + 1 bytes and is refused, instead of being cut silently at the limit and hashed as if it
    // were complete.
    const QByteArray bytes = f.read(teto + 1);
    if (bytes.size() > teto) throw estado("checkpoint_file_limit");
    _validar();
    return bytes;
}

// Resolves a ref to its full id. A non-zero exit reads as "no such ref" and gives nullopt; output
// that is not a full id is an error. "--end-of-options" keeps the name from being parsed as an
// option.
QCoro::Task<std::optional<QString>> CheckpointsGitProjeto::_ref(QString referencia) {
    const QStringList args{u"rev-parse"_s, u"--verify"_s, u"--end-of-options"_s, referencia};
    const ComandoProjeto comando = _comando();
    const ComandoProjeto::Resultado r = co_await comando.git(args);
    if (r.codigo != 0) co_return std::nullopt;
    const QString id = linha(r.saida);
    if (!ehCommit(id)) throw estado("invalid_checkpoint_ref");
    co_return id;
}

// A record is written before the branch moves, so its existence alone does not prove that the
// point was completed. The point counts as published when its commit is the branch tip or an
// ancestor of it; git treats a commit as its own ancestor, so the newest point passes as well.
QCoro::Task<bool> CheckpointsGitProjeto::_publicado(PontoGitProjeto ponto) {
    const std::optional<QString> tip = co_await _ref(u"refs/heads/"_s + ponto.branch);
    if (!tip) co_return false;
    const QStringList args{u"merge-base"_s, u"--is-ancestor"_s, ponto.commit, *tip};
    const ComandoProjeto comando = _comando();
    co_return (co_await comando.git(args)).codigo == 0;
}

// The id becomes part of a file name, so its form is checked before the path is built. A missing
// record gives nullopt and a malformed one throws a format error; _listar and _pontoDoCommit rely
// on that difference.
QCoro::Task<std::optional<PontoGitProjeto>> CheckpointsGitProjeto::_ponto(QString id) {
    static const QRegularExpression id64(u"^[a-f0-9]{64}$"_s);
    if (!id64.match(id).hasMatch()) throw formato();
    const QString registro = kPastaDosRegistros + u'/' + id + u".json"_s;
    const std::optional<QByteArray> bytes = co_await _ler(registro, kLimiteDoRegistro);
    if (!bytes) co_return std::nullopt;
    const std::optional<Json> lido = json::tentarLer(QString::fromUtf8(*bytes));
    if (!lido || !lido->is_object()) throw formato();
    co_return PontoGitProjeto::ler(*lido);
}

// Writes a record and reads it back to confirm it. With `novo` an existing record is an error,
// which protects points and fresh backups from being overwritten; without it the record is
// replaced, as joins do when they go from pending to concluded.
QCoro::Task<> CheckpointsGitProjeto::_json(QString relativo, Json mapa, bool novo) {
    co_await _semLinkOnde(relativo);
    const QByteArray bytes = QString(json::texto(mapa)).toUtf8();
    if (bytes.size() > kLimiteDoRegistro) throw estado("checkpoint_metadata_limit");
    // The existing record is read even when it may be replaced, so a link, a folder or an
    // oversized file at that place stops the write before anything changes.
    const std::optional<QByteArray> existente = co_await _ler(relativo, kLimiteDoRegistro);
    if (novo && existente) throw estado("checkpoint_metadata_exists");
    if (_projeto.remoto()) {
        _validar();
        const QString caminho = _pasta + u'/' + relativoSeguro(relativo);
        _anfitriao.permissoes().validarAlvoNoEscopoDeEscrita(_zona, caminho, _projeto.identidadeNoCatalogo());
        co_await canal_sftp::criarPasta(_cliente, QFileInfo(caminho).path());
        // Checked a second time, because the folders may have come into being, or been replaced,
        // since the check at the top.
        co_await _semLinkOnde(relativo);
        _validar();
        // A temporary file beside it, renamed over it: never half written.
        co_await canal_sftp::gravar(_cliente, caminho, bytes, 0600);
        _validar();
        // Comparing optionals makes a missing file count as unequal too, so success means that
        // exactly these bytes were read back.
        if (co_await _ler(relativo, kLimiteDoRegistro) != std::optional<QByteArray>(bytes))
            throw estado("checkpoint_metadata_not_confirmed");
        co_return;
    }
    _semLink(relativo);
    _validar();
    const QString caminho = _absoluto(relativoSeguro(relativo));
    _anfitriao.permissoes().validarAlvoNoEscopoDeEscrita(_zona, caminho, _projeto.identidadeNoCatalogo());
    if (!QDir().mkpath(QFileInfo(caminho).path())) throw estado("checkpoint_metadata_not_confirmed");
    _semLink(relativo);
    // Written as the system's own file, not as a change of the person's: it leaves no entry in
    // the permission history.
    ArquivoAtomico::Opcoes opcoes;
    opcoes.validar = _validarIO;
    co_await ArquivoAtomico::gravarBytes(caminho, bytes, opcoes);
    _validar();
    // The record has to be confirmed before the caller goes on: _registrar moves the branch and
    // _voltarTravado changes files on the strength of it.
    if (_bytes(relativo, kLimiteDoRegistro) != std::optional<QByteArray>(bytes))
        throw estado("checkpoint_metadata_not_confirmed");
}

// ---- Listing and observing

QCoro::Task<QList<PontoGitProjeto>> CheckpointsGitProjeto::listar() {
    // Listing takes neither the queue nor a confirmation, since it only reads. A point whose
    // branch has not moved yet is left out by _listar.
    const Repositorio repo = co_await _raiz();
    co_return co_await _listar(repo);
}

namespace {

// The trailer of a point's commit that names its record.
const QString kTrailerDoPonto = u"Lumora-Ponto"_s;

} // namespace

// Collects up to kPontosListados candidate ids, loads their records and keeps the points whose
// commit can be reached from their task branch. An id found in git is no guarantee that its record
// exists, and a record is no guarantee that its commit was published, so both are checked for each
// point.
QCoro::Task<QList<PontoGitProjeto>> CheckpointsGitProjeto::_listar(const Repositorio&) {
    static const QRegularExpression id64(u"^[a-f0-9]{64}$"_s);
    // The newest points first, from git itself: the task branches' commits carry their
    // record's id, and git lists them newest first. Records git names none of (points made
    // before the id went into their commit) fill what is left, in the folder's order.
    QStringList ids;
    // The NUL after each commit separates the entries; the newlines git adds around the values are
    // trimmed by linha, and commits without the trailer give an empty text that fails id64. The
    // limit of 200 counts every commit walked, including the person's own commits below the base,
    // not just points.
    const QStringList argsLog{
        u"log"_s, u"--format=%(trailers:key="_s + kTrailerDoPonto + u",valueonly)%x00"_s,
        u"--glob=refs/heads/lumora/tarefa-*"_s, u"-n"_s, QString::number(kPontosListados)};
    const ComandoProjeto comando = _comando();
    const ComandoProjeto::Resultado log = co_await comando.git(argsLog);
    _validar();
    // A failed log is not fatal: the ids then come from the record folder alone.
    if (log.codigo == 0)
        for (const QByteArray& parte : log.saida.split('\0')) {
            const QString id = linha(parte);
            if (id64.match(id).hasMatch() && !ids.contains(id)) ids << id;
        }
    static const QRegularExpression nomeValido(u"^[a-f0-9]{64}\\.json$"_s);
    // The pattern takes only "<64 hex digits>.json", which leaves out the "backup-" and
    // "integracao-" records in the same folder. left(64) turns the file name back into the id.
    for (const QString& nome : co_await _nomesDosRegistros()) {
        if (ids.size() >= kPontosListados) break;
        if (nomeValido.match(nome).hasMatch() && !ids.contains(nome.left(64))) ids << nome.left(64);
    }
    QList<PontoGitProjeto> lista;
    // Many points share a branch and a commit: each tip and each ancestry is asked once.
    QHash<QString, std::optional<QString>> tips;
    QHash<QString, bool> publicados;
    for (const QString& id : std::as_const(ids)) {
        std::optional<PontoGitProjeto> ponto;
        try {
            ponto = co_await _ponto(id);
        } catch (const json::ErroDeFormato&) {
            // An unreadable or invalid record is passed over; anything else ends the listing.
            continue;
        }
        if (!ponto) continue;
        if (!tips.contains(ponto->branch))
            tips.insert(ponto->branch, co_await _ref(u"refs/heads/"_s + ponto->branch));
        const std::optional<QString> tip = tips.value(ponto->branch);
        if (!tip) continue;
        // Ancestry depends on both ends, so the key holds the commit and the tip.
        const QString chave = ponto->commit + u' ' + *tip;
        if (!publicados.contains(chave)) {
            const QStringList args{u"merge-base"_s, u"--is-ancestor"_s, ponto->commit, *tip};
            const ComandoProjeto doAncestral = _comando();
            publicados.insert(chave, (co_await doAncestral.git(args)).codigo == 0);
        }
        if (publicados.value(chave)) lista << *ponto;
    }
    // Needed because the ids come from two sources: git's order for the first part, folder order
    // for the rest. Equal times keep the order in which they were found.
    std::stable_sort(lista.begin(), lista.end(), [](const PontoGitProjeto& a, const PontoGitProjeto& b) {
        return a.criadoEm > b.criadoEm;
    });
    co_return lista;
}

// Finds the record that belongs to a commit. The trailer gives the id directly, but the record
// must name the same commit and branch to be accepted; if it is missing, malformed or different,
// the slower search through the whole listing decides. `repo` is a reference, so the caller's
// object has to live until this finishes.
QCoro::Task<std::optional<PontoGitProjeto>>
CheckpointsGitProjeto::_pontoDoCommit(QString commit, QString branch, const Repositorio& repo) {
    static const QRegularExpression id64(u"^[a-f0-9]{64}$"_s);
    const QStringList argsId{u"show"_s, u"-s"_s,
                             u"--format=%(trailers:key="_s + kTrailerDoPonto + u",valueonly)"_s, commit};
    const QString id = co_await _texto(argsId);
    if (id64.match(id).hasMatch()) {
        std::optional<PontoGitProjeto> ponto;
        try {
            ponto = co_await _ponto(id);
        } catch (const json::ErroDeFormato&) {
        }
        if (ponto && ponto->commit == commit && ponto->branch == branch) co_return ponto;
    }
    for (const PontoGitProjeto& p : co_await _listar(repo))
        if (p.commit == commit && p.branch == branch) co_return p;
    co_return std::nullopt;
}

// Returns bare file names sorted without regard to case on both sides, so _listar fills its
// remaining places in the same order locally and remotely. A folder that does not exist yet is an
// empty list, not an error.
QCoro::Task<QStringList> CheckpointsGitProjeto::_nomesDosRegistros() {
    co_await _semLinkOnde(kPastaDosRegistros);
    const QString pasta = _absoluto(kPastaDosRegistros);
    QStringList nomes;
    if (_projeto.remoto()) {
        const std::optional<canal_sftp::AtributosRemotos> a = co_await canal_sftp::atributos(_cliente, pasta);
        _validar();
        if (!a || !a->pasta) co_return nomes;
        const QList<canal_sftp::ItemRemoto> itens = co_await canal_sftp::listar(_cliente, pasta);
        for (const canal_sftp::ItemRemoto& item : itens)
            if (!item.pasta && !item.link) nomes << item.nome;
        std::sort(nomes.begin(), nomes.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    } else {
        if (!QFileInfo(pasta).isDir()) co_return nomes;
        nomes = QDir(pasta).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    }
    _validar();
    co_return nomes;
}

// Two results can be compared to see whether the person committed, switched branch or staged
// something in between, since the hash covers the bytes of the index file. A repository without an
// index file ends in "git_operation_failed".
QCoro::Task<EstadoGitDoProjeto> CheckpointsGitProjeto::observarEstado() {
    const Repositorio repo = co_await _raiz();
    _validar();
    const QString caminho = QDir(repo.pastaGit).filePath(u"index"_s);
    const QByteArray bytes = co_await _lerAdmin(caminho);
    co_return EstadoGitDoProjeto{repo.base, repo.branchUsuario, sha256Hex(bytes)};
}

// ---- Recording

QCoro::Task<std::optional<PontoGitProjeto>>
CheckpointsGitProjeto::registrar(QList<ArquivoDoCheckpoint> arquivos, bool confirmado, QString descricao,
                                 QString turno, QString conversa) {
    // Refuses at once what is not allowed, without waiting for the queue. The lambda copies the
    // arguments, since it runs later from the queue.
    _escrita(confirmado);
    std::function<QCoro::Task<std::optional<PontoGitProjeto>>()> trabalho = [=, this]() {
        return _registrar(arquivos, confirmado, descricao, turno, conversa);
    };
    co_return co_await _exclusivo<std::optional<PontoGitProjeto>>(std::move(trabalho));
}

// Builds the point in a fixed order: objects and commit, then the record, then the branch. Before
// the last step the commit is unreachable and the point is not listed. If the work stops after the
// record, the same conversation and turn lead to the same id, and _registrarDeNovo finishes the
// job from what the record says.
QCoro::Task<std::optional<PontoGitProjeto>>
CheckpointsGitProjeto::_registrar(QList<ArquivoDoCheckpoint> arquivos, bool confirmado, QString descricao,
                                  QString turno, QString conversa) {
    _escrita(confirmado);
    const Repositorio repo = co_await _raiz();
    const QString id = idDoPonto(conversa, turno);
    if (const std::optional<PontoGitProjeto> existente = co_await _ponto(id))
        co_return co_await _registrarDeNovo(*existente, repo);

    // The branch depends on the conversation, the base commit and the person's branch. When the
    // person commits or switches branch, the next point therefore starts a new task branch.
    // Sixteen hex digits after "tarefa-" make 23 characters, well within the 96 that
    // PontoGitProjeto::ler accepts.
    const QString tag =
        sha256Hex(QString(conversa + QChar(0) + repo.base + QChar(0) + repo.branchUsuario).toUtf8()).left(16);
    const QString branch = u"lumora/tarefa-"_s + tag;
    const QString referencia = u"refs/heads/"_s + branch;
    const std::optional<QString> tip = co_await _ref(referencia);
    const QString pai = tip.value_or(repo.base);
    std::optional<PontoGitProjeto> registroDoPai;
    if (tip) registroDoPai = co_await _pontoDoCommit(pai, branch, repo);
    const PontoGitProjeto* doPai = registroDoPai ? &*registroDoPai : nullptr;
    // The file map is carried forward from the parent's record. Without that record the new point
    // would forget the files of earlier turns, so the work stops here.
    if (tip && !doPai) throw estado("checkpoint_parent_metadata_missing");

    QList<ArquivoDoCheckpoint> mantidos;
    for (const ArquivoDoCheckpoint& a : std::as_const(arquivos))
        if (a.mudou() && !a.restaurado) mantidos << a;
    if (mantidos.size() > kArquivosPorPonto) throw estado("checkpoint_file_count_limit");

    QList<QPair<QString, std::optional<QByteArray>>> lembrados;
    qint64 total = 0;
    for (const ArquivoDoCheckpoint& a : std::as_const(mantidos)) {
        QString caminho = a.caminhoDestino.isEmpty() ? a.caminho : a.caminhoDestino;
        if (QDir::isAbsolutePath(caminho)) caminho = QDir(_pasta).relativeFilePath(QDir::cleanPath(caminho));
        const QString rel = relativoSeguro(caminho);
        if (rel.startsWith(u".lumora/"_s)) continue;
        const std::optional<QByteArray> bytes = co_await _ler(rel, kLimiteDoArquivo);
        // The disk must still hold what the task left. A file edited since then has another hash,
        // and one the task deleted must still be absent, where both sides are "-". Otherwise later
        // changes would be stored as if they were the task's.
        if (hashDe(bytes) != a.hashDepois) throw estado("checkpoint_changed_since_task");
        // The sum is checked after each file instead of at the end, so reading stops at the file
        // that crosses the limit and the rest are not loaded into memory.
        total += bytes ? bytes->size() : 0;
        if (total > kLimiteTotal) throw estado("checkpoint_total_limit");
        if (bytes) {
            const QString texto = QString::fromUtf8(*bytes);
            // If redaction changes the text, it found something to hide, and the recording is
            // refused, since a commit would keep that content in the object store. Bytes that are
            // not valid UTF-8 are replaced before both sides of the comparison, so they do not
            // cause a difference by themselves.
            if (RedatorDeSegredos::redigir(texto) != texto) throw estado("sensitive_checkpoint_content");
        }
        lembrados.append({rel, bytes});
    }
    // Nothing changed, everything was restored, or only the system's own records were touched: no
    // point is made and no branch is created.
    if (lembrados.isEmpty()) co_return std::nullopt;

    // The map is cumulative: it starts from the parent's files and the new hashes overwrite
    // theirs. The limit is checked again because the union can exceed it even when each turn does
    // not, for example 60 earlier files and 60 new ones make 120.
    QMap<QString, QString> mapa = doPai ? doPai->arquivos : QMap<QString, QString>();
    for (const auto& [rel, bytes] : std::as_const(lembrados))
        mapa.insert(rel, hashDe(bytes));
    if (mapa.size() > kArquivosPorPonto) throw estado("checkpoint_file_count_limit");

    const QString marca = nonce();
    const QString indice = QDir(repo.pastaGit).filePath(u"lumora-index-"_s + marca);
    const QString blob = QDir(repo.pastaGit).filePath(u"lumora-blob-"_s + marca);
    const QHash<QString, QString> env = ambienteDaIdentidade(indice);
    QString commit;
    // C++ does not allow co_await inside a catch handler, and removing the temporary files has to
    // await. The exception is therefore stored, the removal runs on both outcomes, and the error
    // is thrown again afterwards. The same pattern returns in the other methods with cleanup.
    std::exception_ptr falha;
    try {
        // Starts the private index from the parent's whole tree, so files the turn did not touch
        // stay in the new commit unchanged.
        const QStringList argsLer{u"read-tree"_s, pai};
        co_await _texto(argsLer, env);
        for (const auto& [rel, bytes] : std::as_const(lembrados)) {
            _validar();
            if (!bytes) {
                const QStringList argsRemover{u"update-index"_s, u"--force-remove"_s, u"--"_s, rel};
                co_await _texto(argsRemover, env);
                continue;
            }
            // The exact bytes read above, not whatever the file holds by now.
            if (_projeto.remoto())
                co_await canal_sftp::gravar(_cliente, blob, *bytes, 0600);
            else
                co_await ArquivoAtomico::gravarBytes(blob, *bytes, ArquivoAtomico::Opcoes{.modoPosix = 0600});
            // "--no-filters" stores the bytes exactly, with no line-ending conversion. Going back
            // depends on it: _voltarTravado compares the SHA-256 of the blob with the hash in the
            // record. _canonizarIndice does the conversion later, when a point is joined.
            const QStringList argsBlob{u"hash-object"_s, u"-w"_s, u"--no-filters"_s, u"--"_s, blob};
            const QString idDoBlob = co_await _texto(argsBlob, env);
            if (!_projeto.remoto()) QFile::remove(blob);
            const QStringList argsModo{u"ls-tree"_s, pai, u"--"_s, rel};
            const QString doPaiNaArvore = co_await _texto(argsModo);
            // ls-tree prints a line such as "100755 blob <id>" followed by the path, so the prefix
            // shows whether the parent had the file as executable. A file the parent does not have
            // goes in as 100644.
            const QString modo = doPaiNaArvore.startsWith(u"100755 "_s) ? u"100755"_s : u"100644"_s;
            // "--cacheinfo" sets the entry from mode, id and path without looking at the work
            // tree, so a file that changes at this moment does not enter the commit.
            const QStringList argsAdd{u"update-index"_s, u"--add"_s, u"--cacheinfo"_s,
                                      modo + u',' + idDoBlob + u',' + rel};
            co_await _texto(argsAdd, env);
        }
        const QStringList argsArvore{u"write-tree"_s};
        const QString arvore = co_await _texto(argsArvore, env);
        QString guardada = RedatorDeSegredos::sanitizarDiagnostico(descricao);
        // Keeps the description on one line, so it cannot spill over into further paragraphs of
        // the commit message, where git looks for trailers. The cut to 160 characters follows,
        // since PontoGitProjeto::ler refuses a longer one.
        guardada.replace(u'\r', u' ').replace(u'\n', u' ');
        descricao = guardada.left(kDescricao);
        // The record's id as a trailer: the point is found from its commit without a listing.
        const QStringList argsCommit{u"commit-tree"_s, arvore,
                                     u"-p"_s,          pai,
                                     u"-m"_s,          u"Lumora: "_s + descricao,
                                     u"-m"_s,          kTrailerDoPonto + u": "_s + id};
        commit = co_await _texto(argsCommit, env);
    } catch (...) {
        falha = std::current_exception();
    }
    if (_projeto.remoto()) {
        // Whatever of the two is there goes; a failure to remove one is no failure of the point.
        for (const QString& temporario : {blob, indice}) {
            try {
                if (co_await canal_sftp::atributos(_cliente, temporario))
                    co_await canal_sftp::remover(_cliente, temporario);
            } catch (...) {
            }
        }
    } else {
        QFile::remove(blob);
        QFile::remove(indice);
    }
    if (falha) std::rethrow_exception(falha);
    if (!ehCommit(commit)) throw estado("git_operation_failed");

    PontoGitProjeto ponto;
    ponto.id = id;
    ponto.commit = commit;
    ponto.base = repo.base;
    ponto.branch = branch;
    ponto.descricao = descricao;
    ponto.criadoEm = QDateTime::currentDateTime();
    ponto.arquivos = mapa;
    ponto.branchUsuario = repo.branchUsuario;
    // The parent and whether the branch existed are stored so that _registrarDeNovo can tell "the
    // branch has not moved yet" from "someone else moved it".
    ponto.pai = pai;
    ponto.refExistia = tip.has_value();
    // Must come before update-ref. In the other order, a stop between the two would leave a branch
    // tip without a record, and the next recording would fail with
    // "checkpoint_parent_metadata_missing".
    co_await _json(kPastaDosRegistros + u'/' + id + u".json"_s, ponto.toJson(), true);

    // No git lock is held here, so the person may have committed or switched branch while the
    // objects were being built. In that case the branch stays where it was, although the record is
    // already written.
    const QStringList argsHead{u"rev-parse"_s, u"HEAD"_s};
    const QStringList argsBranch{u"symbolic-ref"_s, u"-q"_s, u"HEAD"_s};
    const ComandoProjeto comando = _comando();
    const auto head = co_await comando.git(argsHead);
    const auto atual = co_await comando.git(argsBranch);
    if (head.codigo != 0 || linha(head.saida) != repo.base || atual.codigo != 0 ||
        linha(atual.saida) != repo.branchUsuario)
        throw estado("checkpoint_base_changed");
    _validar();
    // update-ref changes the ref only if it still has this old value. An id made of zeros, 40 or
    // 64 to match the repository's hash, means that the ref must not exist yet. A branch that
    // moved in the meantime therefore makes the command fail and is not overwritten.
    const QString antigo = tip.value_or(QString(repo.base.size(), u'0'));
    const QStringList argsPublicar{u"update-ref"_s, referencia, commit, antigo};
    co_await _texto(argsPublicar);
    co_return ponto;
}

// Handles a turn that already has a record. A published point is returned as it is, even if the
// files have changed since. An unpublished one is finished only if the base, the branch, the files
// and the task ref are all as the record describes; no new commit is made.
QCoro::Task<std::optional<PontoGitProjeto>> CheckpointsGitProjeto::_registrarDeNovo(PontoGitProjeto ponto,
                                                                                    Repositorio repo) {
    if (co_await _publicado(ponto)) co_return ponto;
    if (ponto.base != repo.base || ponto.branchUsuario != repo.branchUsuario)
        throw estado("checkpoint_transaction_conflict");
    for (auto i = ponto.arquivos.cbegin(); i != ponto.arquivos.cend(); ++i) {
        const QString rel = relativoSeguro(i.key());
        const std::optional<QByteArray> bytes = co_await _ler(rel, kLimiteDoArquivo);
        if (hashDe(bytes) != i.value()) throw estado("checkpoint_transaction_conflict");
    }
    const QString referencia = u"refs/heads/"_s + ponto.branch;
    const std::optional<QString> atual = co_await _ref(referencia);
    // With refExistia the tip must still be the recorded parent; without it there must be no ref
    // at all. Any other value means that something else has used the branch.
    if (ponto.refExistia ? atual != std::optional<QString>(ponto.pai) : atual.has_value())
        throw estado("checkpoint_transaction_conflict");
    _validar();
    const QString antigo = atual.value_or(QString(repo.base.size(), u'0'));
    const QStringList argsPublicar{u"update-ref"_s, referencia, ponto.commit, antigo};
    co_await _texto(argsPublicar);
    co_return ponto;
}

// ---- Going back

QCoro::Task<std::optional<CheckpointDoTurno>> CheckpointsGitProjeto::voltar(PontoGitProjeto ponto,
                                                                            bool confirmado) {
    _escrita(confirmado);
    std::function<QCoro::Task<std::optional<CheckpointDoTurno>>()> trabalho = [=, this]() {
        // Checked again when its turn in the queue comes, since the wait can be long enough for
        // the permission to have changed.
        _escrita(confirmado);
        return _voltar(ponto);
    };
    co_return co_await _exclusivo<std::optional<CheckpointDoTurno>>(std::move(trabalho));
}

// Takes the locks, confirms that the snapshot still holds, runs the action and releases the locks
// in reverse order whether it succeeded or not. The locks are taken outside the try: if they
// cannot be had, _criarTravas has already undone its own part, and nothing here may remove a lock
// that belongs to another process.
template <typename T>
QCoro::Task<T> CheckpointsGitProjeto::_comTravas(Repositorio repo, std::function<QCoro::Task<T>()> acao) {
    // While both of git's own locks are held, nothing else changes the index or HEAD; a lock
    // someone else holds stops the work and stays where it is.
    const QString indiceLock = QDir(repo.pastaGit).filePath(u"index.lock"_s);
    const QString headLock = QDir(repo.pastaGit).filePath(u"HEAD.lock"_s);
    co_await _criarTravas(repo);
    // T can itself be an optional. The outer one tells that the action finished and the inner one
    // is its answer, so "nothing to change" stays a normal result.
    std::optional<T> resultado;
    std::exception_ptr falha;
    try {
        co_await _conferirBaseDoUsuario(repo);
        resultado = co_await acao();
    } catch (...) {
        falha = std::current_exception();
    }
    co_await _removerAdmin(headLock);
    co_await _removerAdmin(indiceLock);
    if (falha) std::rethrow_exception(falha);
    co_return std::move(*resultado);
}

QCoro::Task<std::optional<CheckpointDoTurno>> CheckpointsGitProjeto::_voltar(PontoGitProjeto pedido) {
    const Repositorio repo = co_await _raiz();
    std::function<QCoro::Task<std::optional<CheckpointDoTurno>>()> acao = [this, pedido, repo]() {
        return _voltarTravado(pedido, repo);
    };
    co_return co_await _comTravas<std::optional<CheckpointDoTurno>>(repo, std::move(acao));
}

// Returns the files to an older point in stages: check the state, collect the old and new bytes,
// store a backup, check again, replace everything, check the result. Until aplicarBytesExatos
// runs, an error leaves the project files as they were. The branch and the person's index stay
// unmoved; only files change.
QCoro::Task<std::optional<CheckpointDoTurno>> CheckpointsGitProjeto::_voltarTravado(PontoGitProjeto pedido,
                                                                                    Repositorio repo) {
    const std::optional<PontoGitProjeto> alvo = co_await _conhecido(pedido);

    const std::optional<QString> tip = co_await _ref(u"refs/heads/"_s + alvo->branch);
    std::optional<PontoGitProjeto> doTip;
    // The record at the tip tells what the files should hold now. Comparing the disk with the
    // target point instead would report every later change by the task as an edit by the person.
    if (tip) doTip = co_await _pontoDoCommit(*tip, alvo->branch, repo);
    const PontoGitProjeto* recente = doTip ? &*doTip : nullptr;
    if (!recente || repo.base != alvo->base || repo.branchUsuario != alvo->branchUsuario)
        throw estado("checkpoint_base_changed");
    // Names what is staged against HEAD. Any output stops the work, so files are not replaced
    // underneath changes the person has already staged.
    const QStringList argsIndice{u"diff"_s, u"--no-ext-diff"_s, u"--no-textconv"_s, u"--cached"_s,
                                 u"--name-only"_s};
    if (!(co_await _texto(argsIndice)).isEmpty()) throw estado("user_index_not_clean");

    // The union is needed because a later point may have touched files the target does not list;
    // those also have to return to the state they have in the target's commit.
    QStringList caminhos = recente->arquivos.keys();
    for (const QString& c : alvo->arquivos.keys())
        if (!caminhos.contains(c)) caminhos << c;
    QStringList argsDiff{u"diff"_s,        u"--no-ext-diff"_s, u"--no-textconv"_s,
                         u"--name-only"_s, recente->commit,    alvo->commit,
                         u"--"_s};
    argsDiff += caminhos;
    // The two commits agree on all these paths, so nothing needs restoring. It returns before a
    // backup is made.
    if ((co_await _texto(argsDiff)).isEmpty()) co_return std::nullopt;

    const QString idDoBackup = u"voltar-"_s + nonce();
    std::optional<CheckpointDoTurno> backup;
    QList<TrocaDoCheckpoint> trocas;
    QHash<QString, int> modosAtuais;
    QHash<QString, int> modosAlvo;
    Json modosJson = Json::object();
    for (const QString& c : std::as_const(caminhos)) {
        const QString rel = relativoSeguro(c);
        const QString doRecente = recente->arquivos.value(rel, u"-"_s);
        const std::optional<QByteArray> atual = co_await _lerConferindo(rel, doRecente);
        const QString absoluto = _absoluto(rel);
        std::optional<int> modoAntes;
        if (atual) modoAntes = co_await _modoDe(absoluto);
        if (modoAntes) {
            modosAtuais.insert(absoluto, *modoAntes);
            modosJson[absoluto.toStdString()] = *modoAntes;
        }
        _validar();
        // The task branch stands for the conversation in the vault's budget.
        backup = Checkpoints::guardarAntes(backup, atual.value_or(QByteArray()), absoluto, atual.has_value(),
                                           idDoBackup, modoAntes, alvo->branch);
        _validar();
        // Asks only whether the path exists in the target commit. If it does not, the file was
        // created afterwards and going back removes it.
        const QStringList argsExiste{u"cat-file"_s, u"-e"_s, alvo->commit + u':' + rel};
        std::optional<QByteArray> depois;
        const ComandoProjeto comando = _comando();
        if ((co_await comando.git(argsExiste)).codigo == 0) {
            const QStringList argsMostrar{u"cat-file"_s, u"blob"_s, alvo->commit + u':' + rel};
            ComandoProjeto::Opcoes doBlob;
            doBlob.teto = kLimiteDoArquivo;
            const ComandoProjeto::Resultado blob = co_await comando.git(argsMostrar, doBlob);
            if (blob.codigo != 0) throw estado("checkpoint_blob_unavailable");
            // The target's map covers only files touched up to that point. For another path the
            // default is the blob's own hash, so the comparison passes: its content comes from the
            // base commit, for which the record has no hash.
            const QString esperado = alvo->arquivos.value(rel, sha256Hex(blob.saida));
            if (sha256Hex(blob.saida) != esperado) throw estado("checkpoint_blob_mismatch");
            depois = blob.saida;
            const QStringList argsModo{u"ls-tree"_s, alvo->commit, u"--"_s, rel};
            const bool executavel = (co_await _texto(argsModo)).startsWith(u"100755 "_s);
            // Git keeps only the executable bit, so the other permissions come from the current
            // file. An executable over 0640 becomes 0751, a non-executable over 0755 becomes 0644,
            // and a file that is absent now starts from 0644.
            const int base = modoAntes.value_or(0644);
            const int novo = executavel ? (base | 0111) : (base & ~0111);
            modosAlvo.insert(absoluto, novo);
            Checkpoints::guardarDepois(*backup, absoluto, *depois, novo);
        } else {
            Checkpoints::guardarAusenciaDepois(*backup, absoluto);
        }
        trocas << TrocaDoCheckpoint{absoluto,
                                    EstadoDoArquivo{atual.value_or(QByteArray()), atual.has_value()},
                                    EstadoDoArquivo{depois.value_or(QByteArray()), depois.has_value()}};
    }
    // The backup is on disk before any file changes.
    Json registro = Json::object();
    registro["projeto"] = json::js(_projeto.identidadeNoCatalogo());
    registro["backup"] = backup->paraJson();
    registro["modos_posix"] = modosJson;
    // Kept in memory under the backup's id, where _restaurarBackup looks for the permissions.
    // _listarBackups fills the same map from the stored records, so it also works after a restart.
    _modosPosix.insert(idDoBackup, modosAtuais);
    co_await _json(kPastaDosRegistros + u"/backup-"_s + idDoBackup + u".json"_s, registro, true);
    // Collecting the bytes and writing the backup took time, so every file is compared once more
    // just before the replacement. A file edited meanwhile stops the operation while nothing has
    // been changed yet.
    for (const QString& c : std::as_const(caminhos)) {
        const QString rel = relativoSeguro(c);
        const QString doRecente = recente->arquivos.value(rel, u"-"_s);
        co_await _lerConferindo(rel, doRecente);
    }
    _validar();

    // The files go from what the newest point left to the older point's bytes and bits as one
    // unit: a failure puts back every file begun.
    QList<TrocaDeBytesExatos> exatas;
    for (const TrocaDoCheckpoint& t : std::as_const(trocas)) {
        TrocaDeBytesExatos e;
        e.caminho = t.caminho;
        // An unset `antes` says that the file is expected to be absent, and an unset `depois` that
        // it must be gone afterwards. An empty file is different: it has bytes, with length zero.
        if (t.atual.existe) e.antes = t.atual.bytes;
        if (t.alvo.existe) e.depois = t.alvo.bytes;
        if (modosAlvo.contains(t.caminho)) e.modoPosix = modosAlvo.value(t.caminho);
        if (modosAtuais.contains(t.caminho)) e.modoPosixEsperado = modosAtuais.value(t.caminho);
        exatas << e;
    }
    const AcessoAosArquivos acesso = _acesso();
    const aplicacao_bytes_exatos::OpcoesDosBytesExatos opcoes;
    co_await aplicarBytesExatos(acesso, exatas, _validarIO, opcoes);
    // Confirms on disk what was applied. At this stage the files are already replaced and the
    // backup record exists, so an error from here does not mean that nothing happened.
    for (const ArquivoDoCheckpoint& a : std::as_const(backup->arquivos)) {
        const QString rel = QDir(_pasta).relativeFilePath(a.caminho);
        const std::optional<QByteArray> agora = co_await _ler(rel, kLimiteDoArquivo);
        if (hashDe(agora) != a.hashDepois) throw estado("checkpoint_changed_after_restore");
    }
    co_return backup;
}

// Returns the same bytes it has checked. Reading again after the check could give other content
// than the one that was compared.
QCoro::Task<std::optional<QByteArray>> CheckpointsGitProjeto::_lerConferindo(QString relativo,
                                                                             QString esperado) {
    std::optional<QByteArray> bytes = co_await _ler(relativo, kLimiteDoArquivo);
    if (hashDe(bytes) != esperado) throw estado("checkpoint_changed_since_task");
    co_return bytes;
}

QCoro::Task<std::optional<int>> CheckpointsGitProjeto::_modoDe(QString absoluto) {
    if (_projeto.remoto()) {
        // The entry itself, a link not followed.
        const std::optional<canal_sftp::AtributosRemotos> a =
            co_await canal_sftp::atributos(_cliente, absoluto);
        _validar();
        co_return a ? a->modo : std::nullopt;
    }
    // Builds the mode from the owner, group and other flags; Qt's separate "User" flags describe
    // the current process and are left out. The result stays within 0777, the range _listarBackups
    // accepts when it reads the modes back.
    const QFileInfo info(absoluto);
    if (!info.exists()) co_return std::nullopt;
    const QFileDevice::Permissions q = info.permissions();
    int m = 0;
    if (q & QFileDevice::ReadOwner) m |= 0400;
    if (q & QFileDevice::WriteOwner) m |= 0200;
    if (q & QFileDevice::ExeOwner) m |= 0100;
    if (q & QFileDevice::ReadGroup) m |= 040;
    if (q & QFileDevice::WriteGroup) m |= 020;
    if (q & QFileDevice::ExeGroup) m |= 010;
    if (q & QFileDevice::ReadOther) m |= 04;
    if (q & QFileDevice::WriteOther) m |= 02;
    if (q & QFileDevice::ExeOther) m |= 01;
    co_return m;
}

AcessoAosArquivos CheckpointsGitProjeto::_acesso() const {
    if (_projeto.remoto()) return acesso_do_projeto::porSftp(_anfitriao, _zona, _projeto, _cliente);
    AcessoAosArquivos acesso = AcessoAosArquivos::local(_anfitriao, _zona);
    acesso.projeto = _projeto;
    return acesso;
}

// ---- Backups

void CheckpointsGitProjeto::_validarBackup(const CheckpointDoTurno& b) const {
    // Checks a backup read from disk before its paths are used for writing. The reference must
    // equal hash(id)/hash(path).bin, computed again here, so an entry cannot point at bytes stored
    // for another file or backup. A destination path must be empty, because going back does not
    // move files, and the system's own records under ".lumora/" are excluded.
    static const QRegularExpression formaDoId(u"^voltar-[0-9]+-[0-9]+$"_s);
    static const QRegularExpression id64(u"^[a-f0-9]{64}$"_s);
    auto invalido = [] { return json::ErroDeFormato("invalid_checkpoint_backup"); };
    if (!formaDoId.match(b.id).hasMatch() || b.arquivos.size() > kArquivosPorPonto) throw invalido();
    for (const ArquivoDoCheckpoint& a : b.arquivos) {
        const QString rel = relativoSeguro(QDir(_pasta).relativeFilePath(QDir::cleanPath(a.caminho)));
        const QString referencia =
            sha256Hex(b.id.toUtf8()) + u'/' + sha256Hex(a.caminho.toUtf8()) + u".bin"_s;
        if (rel.startsWith(u".lumora/"_s) || !a.caminhoDestino.isEmpty() || a.referencia != referencia ||
            (!a.hashAntes.isEmpty() && !id64.match(a.hashAntes).hasMatch()) ||
            (a.hashDepois != u"-" && !id64.match(a.hashDepois).hasMatch()))
            throw invalido();
    }
}

QCoro::Task<QList<CheckpointDoTurno>> CheckpointsGitProjeto::listarBackups() {
    // Called for its checks only; the snapshot is not used. _restaurarBackup calls _listarBackups
    // directly because it has already passed through _raiz.
    co_await _raiz();
    co_return co_await _listarBackups();
}

// Besides returning the backups, this fills _modosPosix with their permissions, and
// _restaurarBackup relies on that. It has to run before the modes are looked up.
QCoro::Task<QList<CheckpointDoTurno>> CheckpointsGitProjeto::_listarBackups() {
    QList<CheckpointDoTurno> lista;
    const QStringList nomes = co_await _nomesDosRegistros();
    static const QRegularExpression nomeValido(u"^backup-voltar-([0-9]+)-[0-9]+\\.json$"_s);
    // The newest 20 by the time in their names (a name order would keep the oldest 20 and
    // never list a newer backup again).
    QList<QPair<qulonglong, QString>> candidatos;
    for (const QString& nome : nomes)
        if (const QRegularExpressionMatch m = nomeValido.match(nome); m.hasMatch())
            candidatos.append({m.captured(1).toULongLong(), nome});
    std::stable_sort(candidatos.begin(), candidatos.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    int lidos = 0;
    for (const auto& [quando, nome] : std::as_const(candidatos)) {
        // Counts the files tried, not the backups accepted, so a damaged record or one of another
        // project also uses one of the 20 places.
        if (++lidos > 20) break;
        const QString relativo = kPastaDosRegistros + u'/' + nome;
        const std::optional<QByteArray> bytes = co_await _ler(relativo, kLimiteDoRegistro);
        if (!bytes) continue;
        // The decoder reports invalid UTF-8, whereas QString::fromUtf8 would replace it without
        // notice. hasError is meaningful only after the conversion on the next line has run.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString texto = utf8(*bytes);
        const std::optional<Json> j = utf8.hasError() ? std::nullopt : json::tentarLer(texto);
        if (!j || !j->is_object()) {
            // One damaged file does not hide the others.
            qWarning().noquote() << u"[checkpoints-git] backup ilegível ignorado:"_s << nome;
            continue;
        }
        const Json* projeto = json::campo(*j, "projeto");
        if (!projeto || !projeto->is_string() || json::qs(*projeto) != _projeto.identidadeNoCatalogo())
            continue;
        const Json* bruto = json::campo(*j, "backup");
        const std::optional<CheckpointDoTurno> backup =
            bruto ? CheckpointDoTurno::deJson(*bruto) : std::nullopt;
        if (!backup) continue;
        _validarBackup(*backup);
        if (const Json* modos = json::campo(*j, "modos_posix"); modos && !modos->is_null()) {
            auto invalidos = [] { return json::ErroDeFormato("invalid_checkpoint_modes"); };
            if (!modos->is_object() || modos->size() > std::size_t(kArquivosPorPonto)) throw invalidos();
            QHash<QString, int> mapa;
            for (auto it = modos->begin(); it != modos->end(); ++it) {
                const QString caminho = QString::fromStdString(it.key());
                const bool doBackup =
                    std::any_of(backup->arquivos.cbegin(), backup->arquivos.cend(),
                                [&](const ArquivoDoCheckpoint& a) { return a.caminho == caminho; });
                // Every path with a mode must belong to the backup, and the mode must lie in 0 to
                // 0777. JSON holds it as a decimal number, so 0644 appears as 420.
                if (!doBackup || !it.value().is_number_integer() || it.value().get<qint64>() < 0 ||
                    it.value().get<qint64>() > 0777)
                    throw invalidos();
                mapa.insert(caminho, int(it.value().get<qint64>()));
            }
            _modosPosix.insert(backup->id, mapa);
        }
        lista << *backup;
    }
    std::stable_sort(lista.begin(), lista.end(), [](const CheckpointDoTurno& a, const CheckpointDoTurno& b) {
        return a.criadoEm > b.criadoEm;
    });
    co_return lista;
}

QCoro::Task<ResultadoDeRestauracao> CheckpointsGitProjeto::restaurarBackup(CheckpointDoTurno backup,
                                                                           bool confirmado) {
    // Uses the same queue and git locks as voltar, so restoring a backup cannot overlap with going
    // back or joining in this project.
    _escrita(confirmado);
    std::function<QCoro::Task<ResultadoDeRestauracao>()> trabalho =
        [=, this]() -> QCoro::Task<ResultadoDeRestauracao> {
        _escrita(confirmado);
        const Repositorio repo = co_await _raiz();
        std::function<QCoro::Task<ResultadoDeRestauracao>()> acao = [this, backup]() {
            return _restaurarBackup(backup);
        };
        co_return co_await _comTravas<ResultadoDeRestauracao>(repo, std::move(acao));
    };
    co_return co_await _exclusivo<ResultadoDeRestauracao>(std::move(trabalho));
}

// Only the id of the request is used; paths, hashes and modes come from the stored record. Because
// it searches _listarBackups, a backup beyond the newest 20 is reported as unknown.
QCoro::Task<ResultadoDeRestauracao> CheckpointsGitProjeto::_restaurarBackup(CheckpointDoTurno pedido) {
    std::optional<CheckpointDoTurno> guardado;
    for (const CheckpointDoTurno& b : co_await _listarBackups())
        if (b.id == pedido.id) guardado = b;
    if (!guardado) throw estado("unknown_checkpoint_backup");
    auto relativo = [this](const QString& caminho) {
        return QDir(_pasta).relativeFilePath(QDir::cleanPath(caminho));
    };
    for (const ArquivoDoCheckpoint& a : std::as_const(guardado->arquivos)) {
        const QString rel = relativo(a.caminho);
        // The bytes are dropped. Reading all the files first brings out a link, a folder or an
        // oversized file before the first one is restored.
        co_await _ler(rel, kLimiteDoArquivo);
    }
    _validar();

    AcessoAosArquivos acesso = _acesso();
    acesso.validadores << _validarIO;
    OpcoesDeRestauracao opcoes;
    opcoes.validar = _validarIO;
    if (_modosPosix.contains(guardado->id)) opcoes.modosPosix = _modosPosix.value(guardado->id);
    // Gives the restore this class's own reader, so remote files, the link check and the size
    // limit work here as they do elsewhere. The lambdas hold `this`, which stays valid because the
    // restore is awaited below.
    opcoes.lerAtual = [this, relativo](QString caminho) -> QCoro::Task<EstadoDoArquivo> {
        const QString rel = relativo(caminho);
        const std::optional<QByteArray> bytes = co_await _ler(rel, kLimiteDoArquivo);
        co_return EstadoDoArquivo{bytes.value_or(QByteArray()), bytes.has_value()};
    };
    const CheckpointDoTurno referencia = *guardado;
    // Runs before a file is restored and demands the content that going back left there, so an
    // edit made since then is not lost. A path that is not in the backup leaves `esperado` empty
    // and is refused. `referencia` is a separate copy, independent of the object handed to
    // restaurarEm.
    opcoes.antesDeRestaurar = [this, relativo, referencia](QString caminho) -> QCoro::Task<> {
        QString esperado;
        for (const ArquivoDoCheckpoint& a : referencia.arquivos)
            if (a.caminho == caminho) esperado = a.hashDepois;
        const QString rel = relativo(caminho);
        const std::optional<QByteArray> agora = co_await _ler(rel, kLimiteDoArquivo);
        if (esperado.isEmpty() || hashDe(agora) != esperado) throw estado("checkpoint_changed_since_task");
        _validar();
        co_return;
    };
    const ResultadoDeRestauracao resultado = co_await Checkpoints::restaurarEm(acesso, *guardado, opcoes);
    _validar();
    Json registro = Json::object();
    registro["projeto"] = json::js(_projeto.identidadeNoCatalogo());
    registro["backup"] = guardado->paraJson();
    Json modos = Json::object();
    const QHash<QString, int> modosDoBackup = _modosPosix.value(guardado->id);
    for (auto i = modosDoBackup.cbegin(); i != modosDoBackup.cend(); ++i)
        modos[i.key().toStdString()] = i.value();
    registro["modos_posix"] = modos;
    // Replaces the existing record, hence `novo` false, with the backup as it stands after the
    // restore. The modes are written along with it; without them a later listing would find no
    // permissions for this backup.
    co_await _json(kPastaDosRegistros + u"/backup-"_s + guardado->id + u".json"_s, registro, false);
    co_return resultado;
}

// ---- What going back would change

QCoro::Task<QList<QPair<QString, bool>>> CheckpointsGitProjeto::mudancasDoVoltar(PontoGitProjeto pedido) {
    // A preview without locks or confirmation. It compares the two commits, not the files on disk,
    // so edits by the person do not show up here, although voltar would refuse to run over them.
    const Repositorio repo = co_await _raiz();
    const std::optional<PontoGitProjeto> alvo = co_await _conhecido(pedido);
    const std::optional<QString> tip = co_await _ref(u"refs/heads/"_s + alvo->branch);
    std::optional<PontoGitProjeto> doTip;
    if (tip) doTip = co_await _pontoDoCommit(*tip, alvo->branch, repo);
    const PontoGitProjeto* recente = doTip ? &*doTip : nullptr;
    if (!recente) throw estado("checkpoint_base_changed");
    QStringList caminhos = recente->arquivos.keys();
    for (const QString& c : alvo->arquivos.keys())
        if (!caminhos.contains(c)) caminhos << c;
    // The same paths going back compares; NUL-separated, so no name is quoted or split.
    QStringList args{u"diff"_s,         u"--no-ext-diff"_s, u"--no-textconv"_s,
                     u"--no-renames"_s, u"--name-status"_s, u"-z"_s,
                     recente->commit,   alvo->commit,       u"--"_s};
    args += caminhos;
    const ComandoProjeto comando = _comando();
    const ComandoProjeto::Resultado r = co_await comando.git(args);
    if (r.codigo != 0) throw estado("git_operation_failed");
    _validar();
    QList<QPair<QString, bool>> mudancas;
    const QList<QByteArray> partes = r.saida.split('\0');
    // Fields come in pairs: "M", "a.txt", "D", "b.txt" and the empty piece after the last NUL give
    // (a.txt, true) and (b.txt, false). The flag says whether the file exists after going back.
    // The condition i + 1 leaves the empty last piece out.
    for (qsizetype i = 0; i + 1 < partes.size(); i += 2) {
        const QByteArray situacao = partes[i];
        const QString caminho = QString::fromUtf8(partes[i + 1]);
        if (situacao.isEmpty() || caminho.isEmpty()) break;
        mudancas << qMakePair(caminho, !situacao.startsWith('D'));
    }
    co_return mudancas;
}

// ---- Joining a point into the person's branch

namespace {

// 16 MiB for a file of the git folder, which in practice bounds the index, and 12 MiB for the
// patch of a join. Both contents are held in memory as a whole.
constexpr qint64 kLimiteDoAdmin = 16'777'216;
constexpr qint64 kLimiteDoPatch = 12'582'912;

// A private file of the system's in the git folder, created only when nothing is there (a
// lock file of git's own among them); a failure after the creation removes it again.
void criarAdminLocal(const QString& caminho, const QByteArray& bytes, const std::function<void()>& validar) {
    if (validar) validar();
    QFile f(caminho);
    // NewOnly makes creation and the test for existence one step, which is what lets this work as
    // a lock. The open stands outside the try on purpose: if the file belongs to someone else, the
    // removal below must not run.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) throw estado("git_operation_failed");
    try {
        if (validar) validar();
        if (f.write(bytes) != bytes.size() || !f.flush()) throw estado("git_operation_failed");
        f.close();
        if (validar) validar();
    } catch (...) {
        f.close();
        QFile::remove(caminho);
        throw;
    }
}

// Renames over the target (git's own way of replacing the index).
void renomearAdminLocal(const QString& de, const QString& para, const std::function<void()>& validar) {
    if (validar) validar();
    // POSIX rename replaces an existing target in one step, so a reader sees the old index or the
    // new one. QFile::rename would refuse because the target exists.
    if (::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) != 0)
        throw estado("git_operation_failed");
    if (validar) validar();
}

// A whole admin file of the git folder: never through a link, at most 16 MiB.
QByteArray lerAdminLocal(const QString& caminho, const std::function<void()>& validar) {
    // The link test comes first because isFile and open both follow links. The size is checked
    // before reading and again on what was read, in case the file grew in between.
    const QFileInfo info(caminho);
    if (info.isSymLink()) throw estado("checkpoint_symlink");
    QFile f(caminho);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly)) throw estado("git_operation_failed");
    if (f.size() > kLimiteDoAdmin) throw estado("checkpoint_admin_limit");
    const QByteArray bytes = f.read(kLimiteDoAdmin + 1);
    if (validar) validar();
    if (bytes.size() > kLimiteDoAdmin) throw estado("checkpoint_admin_limit");
    return bytes;
}

// The private transaction folder of a finished join is no longer read by anyone: its four
// files and the folder go (what cannot be removed stays; it is no failure).
void removerTransacaoLocal(const QString& pasta) {
    // Only the four known names are deleted, and rmdir succeeds only on an empty folder, so
    // anything unexpected in there survives along with the folder.
    for (const char* nome : {"index-proximo", "index-anterior", "commondir", "HEAD"})
        QFile::remove(QDir(pasta).filePath(QString::fromLatin1(nome)));
    QDir().rmdir(pasta);
}

} // namespace

QCoro::Task<> CheckpointsGitProjeto::_criarAdmin(QString caminho, QByteArray bytes) {
    if (!_projeto.remoto()) {
        criarAdminLocal(caminho, bytes, _validarIO);
        co_return;
    }
    _validar();
    // Open create|write|exclusive, written and closed; the server's file goes again when a
    // step after its creation fails.
    bool criado = false;
    std::exception_ptr falha;
    try {
        co_await canal_sftp::criarArquivo(_cliente, caminho, bytes);
        // Divides the two kinds of failure. Before this, the path may be held by another process,
        // so it is left alone and the error becomes "git_operation_failed"; after it, the file
        // belongs to this call and is removed, and the original error is passed on.
        criado = true;
        _validar();
    } catch (const ErroDeEstado& e) {
        if (criado) {
            falha = std::current_exception();
        } else {
            qWarning().noquote() << u"[checkpoints-git]"_s << e.mensagem();
            falha = std::make_exception_ptr(estado("git_operation_failed"));
        }
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) {
        if (criado) co_await _removerAdmin(caminho);
        std::rethrow_exception(falha);
    }
}

QCoro::Task<> CheckpointsGitProjeto::_renomearAdmin(QString de, QString para) {
    if (!_projeto.remoto()) {
        renomearAdminLocal(de, para, _validarIO);
        co_return;
    }
    _validar();
    bool feito = false;
    try {
        co_await canal_sftp::substituir(_cliente, de, para);
        feito = true;
    } catch (const ErroDeEstado& e) {
        // The transport's message goes to the log, and callers get the same code as for a local
        // rename, so they need not distinguish the two.
        qWarning().noquote() << u"[checkpoints-git]"_s << e.mensagem();
    }
    if (!feito) throw estado("git_operation_failed");
    _validar();
}

// `conferir` set to false leaves the caller's check out. _juntar needs this while undoing a join:
// the check may be the very thing that failed, and it would then prevent the index from being
// read.
QCoro::Task<QByteArray> CheckpointsGitProjeto::_lerAdmin(QString caminho, bool conferir) {
    const std::function<void()> validar = conferir ? _validarIO : std::function<void()>();
    if (!_projeto.remoto()) co_return lerAdminLocal(caminho, validar);
    const std::optional<canal_sftp::AtributosRemotos> a = co_await canal_sftp::atributos(_cliente, caminho);
    if (validar) validar();
    if (a && a->link) throw estado("checkpoint_symlink");
    if (!a || !a->arquivo) throw estado("git_operation_failed");
    if (a->tamanho > kLimiteDoAdmin) throw estado("checkpoint_admin_limit");
    const std::optional<QByteArray> bytes = co_await canal_sftp::ler(_cliente, caminho, kLimiteDoAdmin + 1);
    if (validar) validar();
    if (!bytes) throw estado("git_operation_failed");
    if (bytes->size() > kLimiteDoAdmin) throw estado("checkpoint_admin_limit");
    co_return *bytes;
}

// Used in cleanup paths, so a file that is not there counts as done, and a failed removal does not
// replace the error being handled. Locally the result is ignored, remotely it is logged.
QCoro::Task<> CheckpointsGitProjeto::_removerAdmin(QString caminho) {
    if (!_projeto.remoto()) {
        QFile::remove(caminho);
        co_return;
    }
    try {
        if (co_await canal_sftp::atributos(_cliente, caminho))
            co_await canal_sftp::remover(_cliente, caminho);
    } catch (const ErroDeEstado& e) {
        // Left behind and said, so it can be found.
        qWarning().noquote() << u"[checkpoints-git] não removido:"_s << caminho << e.mensagem();
    }
}

QCoro::Task<> CheckpointsGitProjeto::_criarPastaAdmin(QString caminho) {
    _validar();
    bool feita = false;
    if (_projeto.remoto()) {
        try {
            co_await canal_sftp::criarUmaPasta(_cliente, caminho);
            feita = true;
        } catch (const ErroDeEstado& e) {
            qWarning().noquote() << u"[checkpoints-git]"_s << e.mensagem();
        }
    } else {
        // mkdir, unlike mkpath, fails if the folder is already there. Success therefore means the
        // folder is new and its contents are this operation's own.
        feita = QDir().mkdir(caminho);
    }
    if (!feita) throw estado("git_operation_failed");
    _validar();
}

QCoro::Task<> CheckpointsGitProjeto::_removerPastaAdmin(QString caminho) {
    if (!_projeto.remoto()) {
        QDir().rmdir(caminho);
        co_return;
    }
    try {
        co_await canal_sftp::removerPastaVazia(_cliente, caminho);
    } catch (const ErroDeEstado&) {
        // Not empty, or gone already: it stays as it is.
    }
}

// Writes into the lock file that already exists instead of creating it again. Removing and
// recreating it would open a moment in which another git process could take the lock.
QCoro::Task<> CheckpointsGitProjeto::_escreverTrava(QString caminho, QByteArray bytes) {
    _validar();
    if (_projeto.remoto()) {
        bool escrito = false;
        try {
            co_await canal_sftp::escreverNoLugar(_cliente, caminho, bytes);
            escrito = true;
        } catch (const ErroDeEstado& e) {
            qWarning().noquote() << u"[checkpoints-git]"_s << e.mensagem();
        }
        if (!escrito) throw estado("git_operation_failed");
        co_return;
    }
    QFile lock(caminho);
    if (!lock.open(QIODevice::WriteOnly | QIODevice::Truncate) || lock.write(bytes) != bytes.size() ||
        !lock.flush())
        throw estado("git_operation_failed");
    lock.close();
}

QCoro::Task<bool> CheckpointsGitProjeto::_ehLink(QString caminho) {
    if (!_projeto.remoto()) co_return QFileInfo(caminho).isSymLink();
    const std::optional<canal_sftp::AtributosRemotos> a = co_await canal_sftp::atributos(_cliente, caminho);
    _validar();
    co_return a && a->link;
}

// Remote counterpart of removerTransacaoLocal: the same four names first, then the folder, which
// goes only if it is empty.
QCoro::Task<> CheckpointsGitProjeto::_removerTransacao(QString pasta) {
    if (!_projeto.remoto()) {
        removerTransacaoLocal(pasta);
        co_return;
    }
    for (const char* nome : {"index-proximo", "index-anterior", "commondir", "HEAD"}) {
        const QString caminho = pasta + u'/' + QString::fromLatin1(nome);
        co_await _removerAdmin(caminho);
    }
    co_await _removerPastaAdmin(pasta);
}

// Takes both locks or neither. If HEAD.lock is occupied, the index.lock made just before is
// removed again, while the occupied one stays. Only the locks in `criadas` may be removed, since
// the other one has another owner.
QCoro::Task<> CheckpointsGitProjeto::_criarTravas(Repositorio repo) {
    const QString indiceLock = QDir(repo.pastaGit).filePath(u"index.lock"_s);
    const QString headLock = QDir(repo.pastaGit).filePath(u"HEAD.lock"_s);
    const QStringList travas{indiceLock, headLock};
    QStringList criadas;
    std::exception_ptr falha;
    for (const QString& trava : travas) {
        try {
            const QByteArray vazia;
            co_await _criarAdmin(trava, vazia);
            criadas << trava;
        } catch (...) {
            falha = std::current_exception();
        }
        if (falha) {
            // A lock left by a git or a checkpoint operation that stopped midway stays until
            // someone removes it; which file stops the work is said, so it can be found.
            qWarning().noquote() << u"[checkpoints-git] trava do git ocupada:"_s << trava;
            break;
        }
    }
    if (falha) {
        for (const QString& c : std::as_const(criadas))
            co_await _removerAdmin(c);
        std::rethrow_exception(falha);
    }
}

std::function<void(const char*)>& CheckpointsGitProjeto::falhaDeTeste() {
    // One hook for the whole process. _juntar calls it with "indice" before the new index is
    // written and with "desfazer" before the branch is moved back; a function that throws there
    // reproduces a failure at that exact step.
    static std::function<void(const char*)> falha;
    return falha;
}

QList<QPair<QString, QString>> PoliticaDeConversao::atributosDe(const QString& caminho) const {
    for (const auto& [c, a] : attrs)
        if (c == caminho) return a;
    return {};
}

QString PoliticaDeConversao::valorDe(const QString& chave) const {
    for (const auto& [c, v] : config)
        if (c == chave) return v;
    return {};
}

// Accepts a point only if its stored record names the same commit and that commit is on the task
// branch. It returns the stored record, so hashes and paths in the caller's copy have no influence
// on what follows.
QCoro::Task<PontoGitProjeto> CheckpointsGitProjeto::_conhecido(PontoGitProjeto pedido) {
    const std::optional<PontoGitProjeto> guardado = co_await _ponto(pedido.id);
    if (!guardado || guardado->commit != pedido.commit || !(co_await _publicado(*guardado)))
        throw estado("unknown_checkpoint");
    co_return *guardado;
}

// Files marked "-" are checked as well: one that the point deleted must still be absent.
QCoro::Task<> CheckpointsGitProjeto::_conferirArquivos(const PontoGitProjeto& ponto) {
    for (auto i = ponto.arquivos.cbegin(); i != ponto.arquivos.cend(); ++i) {
        const std::optional<QByteArray> bytes = co_await _ler(relativoSeguro(i.key()), kLimiteDoArquivo);
        if (hashDe(bytes) != i.value()) throw estado("checkpoint_changed_since_task");
    }
}

// There is one record per point id, and it may be replaced, so the concluded version takes the
// place of the pending one that _recuperar looks for.
QCoro::Task<> CheckpointsGitProjeto::_gravarIntegracao(const QString& id, Json registro) {
    co_await _json(kPastaDosRegistros + u"/integracao-"_s + id + u".json"_s, std::move(registro), false);
}

std::optional<QString> CheckpointsGitProjeto::registroLiteralParaTeste(const QByteArray& saida,
                                                                       const QString& caminho) {
    // Reads the output of a "-z" listing that should hold one entry: "100644 <id> 0", a tab,
    // "a.txt" and a NUL give "100644 <id> 0". No output means no entry and gives nullopt. A second
    // entry, a missing NUL or another path is an error, which covers a name that turns out to be a
    // folder with several files.
    if (saida.isEmpty()) return std::nullopt;
    const QList<QByteArray> partes = saida.split('\0');
    const auto invalido = [] { return estado("checkpoint_conversion_entry"); };
    if (partes.size() != 2 || !partes[1].isEmpty()) throw invalido();
    const QString registro = QString::fromUtf8(partes[0]);
    const qsizetype tab = registro.indexOf(u'\t');
    if (tab < 0 || registro.mid(tab + 1) != caminho) throw invalido();
    return registro.left(tab);
}

// Collects the settings and attributes that decide how git converts these files and puts a hash
// over them. _juntar calls it before taking the locks and again just before moving the branch;
// equal signatures show that the conversion rules are still those the new tree was built with.
QCoro::Task<PoliticaDeConversao> CheckpointsGitProjeto::politicaConversaoParaTeste(QStringList caminhos) {
    struct Chave {
        const char* nome;
        const char* padrao;
        QStringList aceitos;
    };
    const Chave chaves[] = {
        {"core.autocrlf", "false", {u"true"_s, u"false"_s, u"input"_s}},
        {"core.eol", "native", {u"native"_s, u"lf"_s, u"crlf"_s}},
        {"core.safecrlf", "false", {u"true"_s, u"false"_s, u"warn"_s}},
    };
    PoliticaDeConversao politica;
    const ComandoProjeto comando = _comando();
    for (const Chave& chave : chaves) {
        const QString nome = QString::fromLatin1(chave.nome);
        QStringList args{u"config"_s, u"--null"_s};
        // For the other two keys this makes git turn spellings such as "yes" or "on" into "true"
        // and leave words such as "input" alone. core.eol has no boolean form, so it is read as
        // written.
        if (nome != u"core.eol") args << u"--type=bool-or-str"_s;
        args << u"--get"_s << nome;
        const ComandoProjeto::Resultado r = co_await comando.git(args);
        QString valor;
        // git config exits with 1 when the key is not set, and the default from the table applies.
        // Other non-zero codes are real errors.
        if (r.codigo == 1) {
            valor = QString::fromLatin1(chave.padrao);
        } else if (r.codigo == 0) {
            QByteArray bruto = r.saida;
            if (bruto.endsWith('\0')) bruto.chop(1);
            valor = QString::fromUtf8(bruto).toLower();
        } else {
            throw estado("checkpoint_conversion_config");
        }
        if (!chave.aceitos.contains(valor)) throw estado("checkpoint_conversion_config");
        politica.config.append({nome, valor});
    }

    static const QStringList atributos{u"text"_s,  u"eol"_s,    u"crlf"_s,
                                       u"ident"_s, u"filter"_s, u"working-tree-encoding"_s};
    QStringList args = QStringList{u"check-attr"_s, u"-z"_s} + atributos + QStringList{u"--"_s} + caminhos;
    const ComandoProjeto::Resultado r = co_await comando.git(args);
    const auto invalidos = [] { return estado("checkpoint_conversion_attributes"); };
    if (r.codigo != 0) throw invalidos();
    QList<QByteArray> partes = r.saida.split('\0');
    // Each field ends with a NUL, so a complete output leaves one empty piece at the end, which is
    // removed. What remains must be path, attribute and value for six attributes per file: two
    // files give 36 fields.
    if (partes.isEmpty() || !partes.last().isEmpty()) throw invalidos();
    partes.removeLast();
    if (partes.size() != qsizetype(atributos.size()) * caminhos.size() * 3) throw invalidos();
    for (const QString& c : std::as_const(caminhos))
        politica.attrs.append({c, {}});
    static const QHash<QString, QStringList> aceitos{
        {u"text"_s, {u"set"_s, u"unset"_s, u"unspecified"_s, u"auto"_s}},
        {u"eol"_s, {u"lf"_s, u"crlf"_s, u"unset"_s, u"unspecified"_s}},
        {u"crlf"_s, {u"set"_s, u"unset"_s, u"unspecified"_s, u"input"_s}},
        {u"ident"_s, {u"set"_s, u"unset"_s, u"unspecified"_s}},
        {u"filter"_s, {u"unset"_s, u"unspecified"_s}},
        {u"working-tree-encoding"_s, {u"unset"_s, u"unspecified"_s}},
    };
    for (qsizetype i = 0; i < partes.size(); i += 3) {
        const QString caminho = QString::fromUtf8(partes[i]);
        const QString atributo = QString::fromUtf8(partes[i + 1]);
        const QString valor = QString::fromUtf8(partes[i + 2]);
        if (!atributos.contains(atributo)) throw invalidos();
        auto alvo = std::find_if(politica.attrs.begin(), politica.attrs.end(),
                                 [&](const auto& par) { return par.first == caminho; });
        if (alvo == politica.attrs.end()) throw invalidos();
        // Refusing a repeated attribute, together with the exact field count, means that every
        // path ends up with all six attributes once.
        for (const auto& [nome, v] : std::as_const(alvo->second))
            if (nome == atributo) throw invalidos();
        if (!aceitos.value(atributo).contains(valor)) {
            // A filter or a working-tree encoding would need a conversion that the scratch
            // repository of _canonizarIndice is not set up for, so such files stop the join with
            // an error of their own. For these two attributes only "unset" and "unspecified" are
            // accepted.
            if (atributo == u"filter") throw estado("checkpoint_external_filter");
            if (atributo == u"working-tree-encoding") throw estado("checkpoint_encoding_unsupported");
            throw invalidos();
        }
        alvo->second.append({atributo, valor});
    }

    Json config = Json::object();
    for (const auto& [c, v] : std::as_const(politica.config))
        config[c.toStdString()] = json::js(v);
    Json attrs = Json::object();
    for (const auto& [c, mapa] : std::as_const(politica.attrs)) {
        Json doCaminho = Json::object();
        for (const auto& [nome, v] : mapa)
            doCaminho[nome.toStdString()] = json::js(v);
        attrs[c.toStdString()] = doCaminho;
    }
    const Json par = Json::array({config, attrs});
    politica.assinatura = sha256Hex(QByteArray::fromStdString(json::compacto(par)));
    co_return politica;
}

// Points store files byte for byte, but the person's branch should hold what their own "git add"
// would store. For each file present in the point this adds the bytes under the fixed name
// "payload" in a scratch repository, takes the converted blob's id and puts it into `indice` under
// the real path, keeping the mode. The fixed name means that a path with special characters needs
// no quoting in the attributes file.
QCoro::Task<> CheckpointsGitProjeto::_canonizarIndice(Repositorio repo, PontoGitProjeto ponto, QString indice,
                                                      PoliticaDeConversao politica) {
    // A throw-away repository that sees only the person's line-ending settings and each
    // file's attributes, and writes its objects straight into the person's object store.
    const QString s = QDir(repo.pastaGit).filePath(u"lumora-canon-"_s + nonce());
    co_await _criarPastaAdmin(s);
    QStringList escritos;
    QStringList pastas;
    std::exception_ptr falha;
    // Written fresh each time: a file this call wrote before is removed first.
    auto escrever = [this, &s, &escritos](QString relativo, QByteArray bytes) -> QCoro::Task<> {
        const QString caminho = QDir(s).filePath(relativo);
        if (escritos.contains(caminho)) co_await _removerAdmin(caminho);
        escritos.removeAll(caminho);
        co_await _criarAdmin(caminho, bytes);
        escritos << caminho;
    };
    try {
        for (const char* nome : {"objects", "refs", "work"}) {
            const QString pasta = QDir(s).filePath(QString::fromLatin1(nome));
            co_await _criarPastaAdmin(pasta);
            // Prepending reverses the order of creation, so the removal at the end starts with the
            // folder made last.
            pastas.prepend(pasta);
        }
        // The object format follows the length of the base id, because the scratch repository
        // writes into the person's object store. SHA-256 needs format version 1 and the extension
        // line below.
        const bool sha256 = repo.base.size() == 64;
        QByteArray config =
            "[core]\nrepositoryformatversion = " + QByteArray(sha256 ? "1" : "0") +
            "\nbare = false\nfilemode = false\nautocrlf = " + politica.valorDe(u"core.autocrlf"_s).toUtf8() +
            "\neol = " + politica.valorDe(u"core.eol"_s).toUtf8() +
            "\nsafecrlf = " + politica.valorDe(u"core.safecrlf"_s).toUtf8() + "\n";
        if (sha256) config += "[extensions]\nobjectFormat = sha256\n";
        const QString nomeHead = u"HEAD"_s;
        const QByteArray head = "ref: refs/heads/lumora-canon\n";
        co_await escrever(nomeHead, head);
        // An empty file that stands in for the system and global configuration and for the
        // attributes file, so the machine's settings cannot affect the conversion; only the values
        // in `politica` count.
        const QString nomeVazio = u"vazio"_s;
        const QByteArray nada;
        co_await escrever(nomeVazio, nada);
        const QString nomeConfig = u"config"_s;
        co_await escrever(nomeConfig, config);

        const QString vazio = QDir(s).filePath(u"vazio"_s);
        QHash<QString, QString> ambienteDoRascunho = ambienteDaIdentidade(QDir(s).filePath(u"index"_s));
        ambienteDoRascunho.insert(u"GIT_DIR"_s, s);
        ambienteDoRascunho.insert(u"GIT_COMMON_DIR"_s, s);
        ambienteDoRascunho.insert(u"GIT_WORK_TREE"_s, QDir(s).filePath(u"work"_s));
        // Blobs created by the scratch repository land where the person's repository finds them,
        // so their ids can go straight into `indice` without copying objects.
        ambienteDoRascunho.insert(u"GIT_OBJECT_DIRECTORY"_s, QDir(repo.pastaGitComum).filePath(u"objects"_s));
        ambienteDoRascunho.insert(u"GIT_CONFIG_NOSYSTEM"_s, u"1"_s);
        ambienteDoRascunho.insert(u"GIT_CONFIG_SYSTEM"_s, vazio);
        ambienteDoRascunho.insert(u"GIT_CONFIG_GLOBAL"_s, vazio);
        ambienteDoRascunho.insert(u"GIT_ATTR_NOSYSTEM"_s, u"1"_s);
        const QStringList prefixoDoRascunho{u"-C"_s, QDir(s).filePath(u"work"_s),
                                            u"-c"_s, u"core.attributesFile="_s + vazio,
                                            u"-c"_s, u"gc.auto=0"_s,
                                            u"-c"_s, u"maintenance.auto=false"_s};
        ComandoProjeto::Opcoes rascunho;
        rascunho.ambiente = ambienteDoRascunho;
        ComandoProjeto::Opcoes doIndice;
        doIndice.ambiente = ambienteDaIdentidade(indice);
        // Paths are taken literally: a file named "a[1].txt" would otherwise be read as a pattern
        // and could match "a1.txt".
        doIndice.ambiente.insert(u"GIT_LITERAL_PATHSPECS"_s, u"1"_s);
        ComandoProjeto::Opcoes literal;
        literal.ambiente.insert(u"GIT_LITERAL_PATHSPECS"_s, u"1"_s);
        const ComandoProjeto comando = _comando();
        // The final 0 is the stage, so an entry in the middle of a merge is refused. Only regular
        // files match; links (120000) and submodules (160000) end in
        // "checkpoint_mode_unsupported".
        static const QRegularExpression formaDoIndice(u"^(100644|100755) (?:[a-f0-9]{40}|[a-f0-9]{64}) 0$"_s);
        static const QRegularExpression formaDaArvore(
            u"^(100644|100755) blob ((?:[a-f0-9]{40}|[a-f0-9]{64}))$"_s);

        for (auto i = ponto.arquivos.cbegin(); i != ponto.arquivos.cend(); ++i) {
            // A deleted file has no bytes to convert, and the applied patch has already taken it
            // out of `indice`.
            if (i.value() == u"-") continue;
            const QString p = relativoSeguro(i.key());
            const std::optional<QByteArray> bytes = co_await _ler(p, kLimiteDoArquivo);
            if (!bytes || sha256Hex(*bytes) != i.value()) throw estado("checkpoint_changed_since_task");

            const QStringList argsEntrada{u"ls-files"_s, u"--stage"_s, u"-z"_s, u"--"_s, p};
            const ComandoProjeto::Resultado entrada = co_await comando.git(argsEntrada, doIndice);
            if (entrada.codigo != 0) throw estado("git_operation_failed");
            const std::optional<QString> registro = registroLiteralParaTeste(entrada.saida, p);
            const QRegularExpressionMatch m =
                registro ? formaDoIndice.match(*registro) : QRegularExpressionMatch();
            if (!m.hasMatch()) throw estado("checkpoint_mode_unsupported");
            const QString modo = m.captured(1);

            QStringList linha{u"payload"_s};
            for (const auto& [nome, valor] : politica.atributosDe(i.key())) {
                // Turns git's answers back into attribute syntax: "set" gives "text", "unset"
                // gives "-text" and a value gives "eol=lf". With text=auto, eol=lf and nothing
                // else the line is "payload text=auto eol=lf". An unspecified attribute is left
                // out, because writing it would define it.
                if (valor == u"unspecified") continue;
                if (valor == u"set")
                    linha << nome;
                else if (valor == u"unset")
                    linha << QString(u'-' + nome);
                else
                    linha << QString(nome + u'=' + valor);
            }
            const QString nomeAtributos = u"work/.gitattributes"_s;
            const QByteArray atributos = QString(linha.join(u' ') + u'\n').toUtf8();
            co_await escrever(nomeAtributos, atributos);
            const QString nomeCarga = u"work/payload"_s;
            co_await escrever(nomeCarga, *bytes);
            const QString indiceDoRascunho = QDir(s).filePath(u"index"_s);
            // All files use the same name, so the previous file's index entry has to go before the
            // next one is added.
            co_await _removerAdmin(indiceDoRascunho);

            const QStringList argsBase{u"ls-tree"_s, u"-z"_s, repo.base, u"--"_s, p};
            const ComandoProjeto::Resultado naBase = co_await comando.git(argsBase, literal);
            if (naBase.codigo != 0) throw estado("git_operation_failed");
            const std::optional<QString> daBase = registroLiteralParaTeste(naBase.saida, p);
            // The base version is staged first because git's automatic conversion looks at the
            // indexed version: a file already stored with CRLF is not normalised. Without this
            // entry git would treat it as new and could change every line ending. A file the base
            // does not have is added without it.
            if (const QRegularExpressionMatch b =
                    daBase ? formaDaArvore.match(*daBase) : QRegularExpressionMatch();
                b.hasMatch()) {
                const QStringList argsAntes =
                    prefixoDoRascunho + QStringList{u"update-index"_s, u"--add"_s, u"--cacheinfo"_s,
                                                    b.captured(1) + u',' + b.captured(2) + u",payload"_s};
                co_await comando.texto(argsAntes, rascunho);
            }
            const QStringList argsAdd = prefixoDoRascunho + QStringList{u"add"_s, u"--"_s, u"payload"_s};
            co_await comando.texto(argsAdd, rascunho);
            const QStringList argsObjeto = prefixoDoRascunho + QStringList{u"rev-parse"_s, u":payload"_s};
            const QString objeto = co_await comando.texto(argsObjeto, rascunho);
            if (!ehCommit(objeto)) throw estado("checkpoint_conversion_blob");
            // Replaces the unconverted blob that the patch left in `indice`; mode and path stay
            // the same.
            const QStringList argsPor{u"update-index"_s, u"--add"_s, u"--cacheinfo"_s,
                                      modo + u',' + objeto + u',' + p};
            co_await comando.texto(argsPor, doIndice);
        }
    } catch (...) {
        falha = std::current_exception();
    }
    // The last written first, then the folders, each only when empty.
    escritos << QDir(s).filePath(u"index"_s) << QDir(s).filePath(u"index.lock"_s);
    for (auto i = escritos.crbegin(); i != escritos.crend(); ++i) {
        const QString caminho = *i;
        co_await _removerAdmin(caminho);
    }
    for (const QString& pasta : std::as_const(pastas))
        co_await _removerPastaAdmin(pasta);
    co_await _removerPastaAdmin(s);
    if (falha) std::rethrow_exception(falha);
}

// First settles a join of this point that was interrupted. If that completes it, nothing is left
// to do; if there was none, or it was called off, a new join starts. recuperarIntegracao queues
// itself, so it is called before this method's own work enters the queue.
QCoro::Task<> CheckpointsGitProjeto::juntar(PontoGitProjeto ponto, bool confirmado) {
    _escrita(confirmado);
    if (co_await recuperarIntegracao(ponto, confirmado)) co_return;
    std::function<QCoro::Task<int>()> trabalho = [=, this]() -> QCoro::Task<int> {
        _escrita(confirmado);
        co_await _juntar(ponto);
        co_return 0;
    };
    co_await _exclusivo<int>(std::move(trabalho));
}

// Puts the point's changes into the person's branch as one commit on top of the base. The work
// files are not written, because they must already hold the point's content; what changes is the
// branch and the index. Both cannot change in one step, so a pending record with both versions of
// the index is stored first, and _recuperar can bring either half-way state to an end.
QCoro::Task<> CheckpointsGitProjeto::_juntar(PontoGitProjeto pedido) {
    const Repositorio repo = co_await _raiz();
    const PontoGitProjeto ponto = co_await _conhecido(pedido);
    if (repo.base != ponto.base || repo.branchUsuario != ponto.branchUsuario)
        throw estado("checkpoint_base_changed");
    // Only the newest point can be joined. The work files hold the state of the newest one, so the
    // new index would not match them for an older one.
    if (co_await _ref(u"refs/heads/"_s + ponto.branch) != std::optional<QString>(ponto.commit))
        throw estado("checkpoint_not_latest");
    co_await _conferirArquivos(ponto);
    const QStringList caminhos = ponto.arquivos.keys();
    const PoliticaDeConversao politica = co_await politicaConversaoParaTeste(caminhos);

    const QDir git(repo.pastaGit);
    const QString indiceLock = git.filePath(u"index.lock"_s);
    const QString headLock = git.filePath(u"HEAD.lock"_s);
    const QString indice = git.filePath(u"index"_s);
    // The locks are handled here and not through _comTravas, because index.lock itself becomes the
    // new index when it is renamed and must then not be removed as a lock.
    co_await _criarTravas(repo);
    const QString marca = nonce();
    const QString temporario = git.filePath(u"lumora-join-"_s + marca);
    bool temporarioCriado = false;
    bool indiceTrocado = false;
    // A transaction folder no record names yet is nobody's: a failure before the pending
    // record removes it.
    QString transacaoSemRegistro;
    std::exception_ptr falha;
    try {
        co_await _conferirBaseDoUsuario(repo);
        const QStringList argsIndice{u"diff"_s, u"--no-ext-diff"_s, u"--no-textconv"_s, u"--cached"_s,
                                     u"--name-only"_s};
        if (!(co_await _texto(argsIndice)).isEmpty()) throw estado("user_index_not_clean");

        const QHash<QString, QString> identidade = ambienteDaIdentidade(temporario);
        ComandoProjeto::Opcoes comIdentidade;
        comIdentidade.ambiente = identidade;
        const ComandoProjeto comando = _comando();
        // Set before git runs, since a read-tree that fails may already have left the file behind.
        temporarioCriado = true;
        const QStringList argsLer{u"read-tree"_s, repo.base};
        co_await comando.texto(argsLer, comIdentidade);

        // The patch stays bytes: a text file need not be UTF-8.
        QStringList argsPatch{u"diff"_s,     u"--no-ext-diff"_s, u"--no-textconv"_s,
                              u"--binary"_s, ponto.base,         ponto.commit,
                              u"--"_s};
        argsPatch += caminhos;
        ComandoProjeto::Opcoes doPatch;
        doPatch.teto = kLimiteDoPatch;
        const ComandoProjeto::Resultado patch = co_await comando.git(argsPatch, doPatch);
        if (patch.codigo != 0) throw estado("git_operation_failed");
        // The point equals the base, so there is nothing to commit. This leaves from inside the
        // try, past the cleanup further down, so the temporary index and the locks are removed
        // here.
        if (patch.saida.trimmed().isEmpty()) {
            co_await _removerAdmin(temporario);
            co_await _removerAdmin(headLock);
            co_await _removerAdmin(indiceLock);
            co_return;
        }
        ComandoProjeto::Opcoes aplicar = comIdentidade;
        aplicar.entrada = patch.saida;
        // Applied to the private index only, with "--cached": the base's tree plus the point's
        // files, while the work tree is not touched.
        const QStringList argsAplicar{u"apply"_s, u"--cached"_s, u"--binary"_s, u"-"_s};
        co_await comando.texto(argsAplicar, aplicar);
        co_await _canonizarIndice(repo, ponto, temporario, politica);
        const QStringList argsArvore{u"write-tree"_s};
        const QString arvore = co_await comando.texto(argsArvore, comIdentidade);
        // The base is the only parent, so the intermediate commits of the task branch do not enter
        // the person's history.
        const QStringList argsCommit{u"commit-tree"_s, arvore,  u"-p"_s,
                                     repo.base,        u"-m"_s, u"Lumora: "_s + ponto.descricao};
        const QString juncao = co_await comando.texto(argsCommit, comIdentidade);
        if (!ehCommit(juncao)) throw estado("git_operation_failed");

        // The transaction folder: a private git folder with a detached HEAD at the base that
        // shares the person's objects and refs, so the branch moves while HEAD.lock is held.
        const QString transacao = git.filePath(u"lumora-tx-"_s + marca);
        co_await _criarPastaAdmin(transacao);
        transacaoSemRegistro = transacao;
        const QString headDaTransacao = QDir(transacao).filePath(u"HEAD"_s);
        const QByteArray baseComFim = (repo.base + u'\n').toUtf8();
        co_await _criarAdmin(headDaTransacao, baseComFim);
        const QString comumDaTransacao = QDir(transacao).filePath(u"commondir"_s);
        const QByteArray comumComFim = (repo.pastaGitComum + u'\n').toUtf8();
        co_await _criarAdmin(comumDaTransacao, comumComFim);
        ComandoProjeto::Opcoes naTransacao = comIdentidade;
        naTransacao.ambiente.insert(u"GIT_DIR"_s, transacao);
        naTransacao.ambiente.insert(u"GIT_COMMON_DIR"_s, repo.pastaGitComum);
        naTransacao.ambiente.insert(u"GIT_WORK_TREE"_s, _pasta);
        // Both versions are stored as whole files, the present index and the one for the new
        // commit. _recuperar needs the first to recognise what is in place and the second to
        // complete the join.
        const QByteArray antes = co_await _lerAdmin(indice);
        const QByteArray proximo = co_await _lerAdmin(temporario);
        const QString anterior = QDir(transacao).filePath(u"index-anterior"_s);
        co_await _criarAdmin(anterior, antes);
        const QString seguinte = QDir(transacao).filePath(u"index-proximo"_s);
        co_await _criarAdmin(seguinte, proximo);

        Json registro = Json::object();
        registro["projeto"] = json::js(_projeto.identidadeNoCatalogo());
        registro["branchUsuario"] = json::js(repo.branchUsuario);
        registro["base"] = json::js(repo.base);
        registro["commit"] = json::js(juncao);
        registro["admin"] = json::js(transacao);
        registro["hashIndiceAntes"] = json::js(sha256Hex(antes));
        registro["hashIndiceDepois"] = json::js(sha256Hex(proximo));
        // From the write on, a record may name the folder.
        transacaoSemRegistro.clear();
        co_await _gravarIntegracao(ponto.id, registro);

        // The last check before the branch moves. If it fails, the pending record stays with the
        // branch still at the base, and the next join calls that transaction off and starts again.
        const PoliticaDeConversao agora = co_await politicaConversaoParaTeste(caminhos);
        if (agora.assinatura != politica.assinatura) throw estado("checkpoint_conversion_changed");
        co_await _conferirArquivos(ponto);

        // The old value makes git refuse the move if the branch is no longer at the base. From
        // here until the rename below, the branch is ahead of the index; a stop in between is what
        // _recuperar completes.
        const QStringList argsMover{u"update-ref"_s, repo.branchUsuario, juncao, repo.base};
        co_await comando.texto(argsMover, naTransacao);
        std::exception_ptr falhaDoIndice;
        try {
            _validar();
            if (falhaDeTeste()) falhaDeTeste()("indice");
            // The new content goes into the lock already held, and renaming it both replaces the
            // index and releases the lock. Readers therefore do not see a partly written index.
            co_await _escreverTrava(indiceLock, proximo);
            co_await _renomearAdmin(indiceLock, indice);
            indiceTrocado = true;
        } catch (...) {
            falhaDoIndice = std::current_exception();
        }
        if (falhaDoIndice) {
            // The old index is still there: the branch goes back to the base, and the pending
            // record, with the branch at the base, is cancelled by the next join.
            bool velho = false;
            try {
                const QByteArray lido = co_await _lerAdmin(indice, false);
                // Decides by content whether the old index is still in place. If the new one is
                // there, or the file cannot be read, the branch stays at the join commit, since
                // moving it back under a new index would make the two disagree.
                velho = sha256Hex(lido) == sha256Hex(antes);
            } catch (...) {
            }
            if (velho) {
                try {
                    if (falhaDeTeste()) falhaDeTeste()("desfazer");
                    const QStringList argsVoltar{u"update-ref"_s, repo.branchUsuario, repo.base, juncao};
                    co_await comando.texto(argsVoltar, naTransacao);
                } catch (...) {
                    // Left at the join commit: the next join puts the new index in place.
                }
            }
            std::rethrow_exception(falhaDoIndice);
        }

        Json concluido = Json::object();
        concluido["projeto"] = registro["projeto"];
        concluido["branchUsuario"] = registro["branchUsuario"];
        concluido["base"] = registro["base"];
        concluido["commit"] = registro["commit"];
        concluido["concluida"] = true;
        concluido["admin"] = registro["admin"];
        // From now on _recuperar answers false at once for this point. If this write fails, the
        // pending record remains; the next call finds the branch at the join commit and the new
        // index in place, and only closes the record.
        co_await _gravarIntegracao(ponto.id, concluido);
        co_await _removerAdmin(temporario);
        co_await _removerAdmin(headLock);
        co_await _removerTransacao(transacao);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) {
        if (temporarioCriado) co_await _removerAdmin(temporario);
        co_await _removerAdmin(headLock);
        // Once renamed, "index.lock" is the index; a new one would be someone else's.
        if (!indiceTrocado) co_await _removerAdmin(indiceLock);
        if (!transacaoSemRegistro.isEmpty()) co_await _removerTransacao(transacaoSemRegistro);
        std::rethrow_exception(falha);
    }
}

// True means that an interrupted join was brought to completion. False covers three cases: no
// record, a join already concluded and one that was called off.
QCoro::Task<bool> CheckpointsGitProjeto::recuperarIntegracao(PontoGitProjeto ponto, bool confirmado) {
    _escrita(confirmado);
    std::function<QCoro::Task<bool>()> trabalho = [=, this]() -> QCoro::Task<bool> {
        _escrita(confirmado);
        co_return co_await _recuperar(ponto);
    };
    co_return co_await _exclusivo<bool>(std::move(trabalho));
}

// Settles a pending join according to where the branch stands. At the base, the join is cancelled;
// at the join commit, it is completed, with the index put in place if that is still missing. Any
// other position is a conflict, and the record and the files stay untouched.
QCoro::Task<bool> CheckpointsGitProjeto::_recuperar(PontoGitProjeto pedido) {
    static const QRegularExpression id64(u"^[a-f0-9]{64}$"_s);
    if (!id64.match(pedido.id).hasMatch()) throw formato();
    const QString relativo = kPastaDosRegistros + u"/integracao-"_s + pedido.id + u".json"_s;
    const std::optional<QByteArray> bytes = co_await _ler(relativo, kLimiteDoRegistro);
    if (!bytes) co_return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString texto = utf8(*bytes);
    const std::optional<Json> lido = utf8.hasError() ? std::nullopt : json::tentarLer(texto);
    if (!lido || !lido->is_object()) throw json::ErroDeFormato("invalid_checkpoint_transaction");
    const Json& registro = *lido;
    // Missing or wrongly typed values become an empty text, which then fails the comparisons
    // below. The lambda refers to `registro` in this coroutine's frame; the action below may use
    // it because the frame lives until _comTravas has finished.
    auto textoDe = [&](const char* chave) {
        const Json* v = json::campo(registro, chave);
        return v && v->is_string() ? json::qs(*v) : QString();
    };
    if (textoDe("projeto") != _projeto.identidadeNoCatalogo()) throw estado("invalid_checkpoint_transaction");
    if (const Json* feita = json::campo(registro, "concluida");
        feita && feita->is_boolean() && feita->get<bool>())
        co_return false;

    const Repositorio repo = co_await _raiz();
    const PontoGitProjeto ponto = co_await _conhecido(pedido);
    const QString transacao = textoDe("admin");
    const QString base = textoDe("base");
    const QString juncao = textoDe("commit");
    static const QRegularExpression nomeDaTransacao(u"^lumora-tx-[0-9]+-[0-9]+$"_s);
    const auto conflito = [] { return estado("checkpoint_transaction_conflict"); };
    const QFileInfo infoDaTransacao(transacao);
    // The folder named in the record will be read from and removed, so it must lie directly in
    // this repository's git folder and have the name _juntar gives. The branch and the base must
    // agree with the stored point, and HEAD must be at the base or at the join commit.
    if (QDir::cleanPath(infoDaTransacao.path()) != QDir::cleanPath(repo.pastaGit) ||
        !nomeDaTransacao.match(infoDaTransacao.fileName()).hasMatch() ||
        textoDe("branchUsuario") != repo.branchUsuario || repo.branchUsuario != ponto.branchUsuario ||
        base != ponto.base || !ehCommit(juncao) || (repo.base != base && repo.base != juncao))
        throw conflito();
    if (co_await _ehLink(transacao)) throw estado("checkpoint_symlink");

    std::function<QCoro::Task<bool>()> acao = [=, this]() -> QCoro::Task<bool> {
        const QString anterior = QDir(transacao).filePath(u"index-anterior"_s);
        const QString seguinte = QDir(transacao).filePath(u"index-proximo"_s);
        const QByteArray antes = co_await _lerAdmin(anterior);
        const QByteArray proximo = co_await _lerAdmin(seguinte);
        // Both stored indexes must have the hashes noted in the record; a truncated or altered
        // copy is not put in place.
        if (sha256Hex(antes) != textoDe("hashIndiceAntes") ||
            sha256Hex(proximo) != textoDe("hashIndiceDepois"))
            throw conflito();
        const QString indice = QDir(repo.pastaGit).filePath(u"index"_s);
        const QByteArray lido = co_await _lerAdmin(indice);
        const QString atual = sha256Hex(lido);
        Json fechado = Json::object();
        for (const char* chave :
             {"projeto", "branchUsuario", "base", "commit", "admin", "hashIndiceAntes", "hashIndiceDepois"})
            fechado[chave] = json::js(textoDe(chave));
        fechado["concluida"] = true;
        if (repo.base == base) {
            // The branch never moved: the join is called off.
            if (atual != sha256Hex(antes)) throw conflito();
            fechado["cancelada"] = true;
            co_await _gravarIntegracao(ponto.id, fechado);
            co_await _removerTransacao(transacao);
            co_return false;
        }
        if (atual != sha256Hex(antes) && atual != sha256Hex(proximo)) throw conflito();
        const ComandoProjeto comando = _comando();
        // Compares the join commit's tree with the tree the stored index describes. Only if they
        // are equal does putting that index in place leave nothing staged against the new HEAD.
        const QStringList argsArvore{u"rev-parse"_s, juncao + u"^{tree}"_s};
        const QString arvore = co_await comando.texto(argsArvore);
        // write-tree may store its cache in the index it reads: a copy is read, not the record.
        const QString copia = QDir(repo.pastaGit).filePath(u"lumora-recovery-tree-"_s + nonce());
        co_await _criarAdmin(copia, proximo);
        QString daCopia;
        std::exception_ptr falhaDaArvore;
        try {
            ComandoProjeto::Opcoes comIdentidade;
            comIdentidade.ambiente = ambienteDaIdentidade(copia);
            const QStringList argsEscrever{u"write-tree"_s};
            daCopia = co_await comando.texto(argsEscrever, comIdentidade);
        } catch (...) {
            falhaDaArvore = std::current_exception();
        }
        co_await _removerAdmin(copia);
        if (falhaDaArvore) std::rethrow_exception(falhaDaArvore);
        if (daCopia != arvore) throw conflito();
        if (atual == sha256Hex(antes)) {
            // The branch moved but the new index never landed: it is put in place now.
            _validar();
            // Goes through a file of its own, because here index.lock is only the lock, held by
            // _comTravas and removed by it at the end. After a successful rename nothing is left
            // under this name, and _removerAdmin accepts that.
            const QString r = QDir(repo.pastaGit).filePath(u"lumora-recovery-"_s + nonce());
            co_await _criarAdmin(r, proximo);
            std::exception_ptr falhaDaTroca;
            try {
                co_await _renomearAdmin(r, indice);
            } catch (...) {
                falhaDaTroca = std::current_exception();
            }
            co_await _removerAdmin(r);
            if (falhaDaTroca) std::rethrow_exception(falhaDaTroca);
        }
        // The record is closed before the folder is removed. In the other order, a stop in between
        // would leave a pending record pointing to files that are gone, and each later attempt
        // would fail when reading them.
        co_await _gravarIntegracao(ponto.id, fechado);
        co_await _removerTransacao(transacao);
        co_return true;
    };
    // Before the action runs, _comTravas checks once more that HEAD is where the snapshot saw it,
    // so the choice between cancelling and completing rests on a state that is still current.
    co_return co_await _comTravas<bool>(repo, std::move(acao));
}
