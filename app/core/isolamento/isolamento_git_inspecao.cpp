// Inspecting and applying an isolated area: what changed in it, whether that still fits the
// real project as the person has it now, and carrying it over. A worktree goes through the
// exact-bytes application; a copy applies in its own transaction (every touched file backed
// up first, all of it put back when a step fails), and merges the project notes.
//
// Nothing read from the area is trusted as a path: git listings are NUL-separated, every
// relative path must stay inside the area and the real project, and no read or write goes
// through a symbolic link on either side.

#include "core/isolamento/isolamento_git.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/permissoes/contexto_de_edicao.h"
#include "core/permissoes/permissoes.h"
#include "core/checkpoints/checkpoint.h"
#include "core/isolamento/isolamento_git_copia.h"
#include "core/texto/idioma.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A listing of a large area takes long.
constexpr qint64 kPrazoDaInspecaoMs = 10 * 60 * 1000;
constexpr qint64 kBlocoDaInspecao = 1 << 20;
// A file copied aside for a transaction or merged back is held whole in memory: past this it
// is refused, with the ceiling named, instead of filling the memory.
constexpr qint64 kTetoDaCopia = qint64(512) << 20;
const QString kNotasDaArea = u".lumora/notas.md"_s;
const QString kPrefixoDaTransacao = u".lumora_transacao_"_s;

[[noreturn]] void falhaDaInspecao(const char* codigo) {
    throw ErroDeEstado(QString::fromLatin1(codigo));
}

bool ehNotasDaArea(const QString& relativo) {
    return QString(relativo).replace(u'\\', u'/').toLower() == kNotasDaArea;
}

// The transaction folder an earlier failed application left in a copy is never one of its
// changes.
bool daTransacao(const QString& relativo) {
    return QString(relativo).replace(u'\\', u'/').section(u'/', 0, 0).startsWith(kPrefixoDaTransacao);
}

// A path relative to an area, checked: not absolute, no empty, "." or ".." segment.
QString relativoSeguroDaArea(const QString& relativo) {
    if (relativo.isEmpty() || relativo.startsWith(u'/') || relativo.startsWith(u'\\') ||
        QDir::isAbsolutePath(relativo))
        falhaDaInspecao("checkpoint_path_outside_project");
    for (const QString& parte : relativo.split(u'/'))
        if (parte.isEmpty() || parte == u".." || parte == u".")
            falhaDaInspecao("checkpoint_path_outside_project");
    return relativo;
}

// `relativo` under `raiz`, proven to stay inside it.
QString caminhoDaArea(const QString& raiz, const QString& relativo) {
    const QString caminho = QDir::cleanPath(raiz + u'/' + relativoSeguroDaArea(relativo));
    if (!nucleo::Cerca::sobEstrito(raiz, caminho)) falhaDaInspecao("checkpoint_path_outside_project");
    return caminho;
}

QString hashHex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The words of a failure as a person reads them.
QString textoDaFalhaDaArea(std::exception_ptr erro) {
    try {
        std::rethrow_exception(erro);
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const ErroDeArquivo& e) {
        return e.caminho().isEmpty() ? e.mensagem() : e.mensagem() + u": "_s + e.caminho();
    } catch (...) {
        return depuracao::textoDoErro(std::current_exception());
    }
}

// A git run of the inspection: the hardened runner (hooks, file monitor and the
// repository's filters off); `saida` the standard output as printed, `texto` both streams.
struct SaidaDaInspecao {
    bool ok = false;
    QString saida;
    QString texto;
};

QCoro::Task<SaidaDaInspecao> gitDaInspecao(QString pasta, QStringList argumentos,
                                           QMap<QString, QString> ambiente) {
    SaidaDaInspecao r;
    try {
        const QString git = u"git"_s;
        const ResultadoDeProcesso p =
            co_await git_paralelo::executarGitLocalCom(git, argumentos, pasta, ambiente, kPrazoDaInspecaoMs);
        r.ok = p.codigo == 0 && !p.saidaGitTruncada && !p.utf8GitInvalido;
        r.saida = p.saida;
        r.texto = QString(p.saida + p.erro).trimmed();
    } catch (const std::exception& e) {
        r.texto = QString::fromUtf8(e.what());
    }
    co_return r;
}

// "git diff --name-status -z" output: a status field, then the path, each ended by NUL.
QList<QPair<QString, QString>> linhasDoDiff(const QString& saida) {
    QList<QPair<QString, QString>> r;
    const QStringList campos = saida.split(QChar(0));
    for (qsizetype i = 0; i + 1 < campos.size(); i += 2) {
        const QString status = campos[i].trimmed();
        const QString& caminho = campos[i + 1];
        if (status.isEmpty() || caminho.isEmpty()) continue;
        r.append({status, caminho});
    }
    return r;
}

// A regular file read without following a link (none when there is no entry); anything
// else, or more than `limite` bytes, is "checkpoint_file_limit". `conferir` runs between steps.
struct LeituraDaArea {
    std::optional<QByteArray> bytes;
    int modo = 0;
};

LeituraDaArea lerSemLink(const QString& caminho, qint64 limite, const std::function<void()>& conferir) {
    const QByteArray nome = QFile::encodeName(caminho);
    struct stat s {};
    if (::lstat(nome.constData(), &s) != 0) {
        const int erro = errno;
        conferir();
        if (erro == ENOENT || erro == ENOTDIR) return {};
        throw ErroDeArquivo(u"Não consegui ler o arquivo."_s, caminho, erro);
    }
    conferir();
    if (!S_ISREG(s.st_mode) || (limite >= 0 && s.st_size > limite)) falhaDaInspecao("checkpoint_file_limit");
    const nucleo::Descritor fd(::open(nome.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valido()) throw ErroDeArquivo(u"Não consegui ler o arquivo."_s, caminho, errno);
    struct stat aberto {};
    if (::fstat(fd.fd(), &aberto) != 0 || !S_ISREG(aberto.st_mode) || aberto.st_ino != s.st_ino ||
        aberto.st_dev != s.st_dev)
        falhaDaInspecao("checkpoint_file_limit");
    QByteArray bytes;
    try {
        bytes = nucleo::lerDescritor(fd.fd(), limite >= 0 ? limite : kTetoDaCopia, caminho);
    } catch (const nucleo::LeituraExcedida&) {
        conferir();
        if (limite >= 0) falhaDaInspecao("checkpoint_file_limit");
        throw;
    } catch (const nucleo::FalhaDeLeitura& e) {
        conferir();
        throw ErroDeArquivo(u"Não consegui ler o arquivo."_s, caminho, e.erro());
    }
    conferir();
    return LeituraDaArea{std::move(bytes), int(aberto.st_mode & 0777)};
}

std::optional<int> modoSemLink(const QString& caminho) {
    struct stat s {};
    if (::lstat(QFile::encodeName(caminho).constData(), &s) != 0) return std::nullopt;
    return int(s.st_mode & 0777);
}

bool existeSemLink(const QString& caminho) {
    struct stat s {};
    return ::lstat(QFile::encodeName(caminho).constData(), &s) == 0;
}

// SHA-256 of a regular file read without following a link; none for anything else.
std::optional<QString> hashSemLink(const QString& caminho) {
    const QByteArray nome = QFile::encodeName(caminho);
    const int fd = ::open(nome.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    struct stat s {};
    if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (true) {
        const QByteArray bloco = f.read(kBlocoDaInspecao);
        if (bloco.isEmpty()) break;
        hash.addData(bloco);
    }
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    return QString::fromLatin1(hash.result().toHex());
}

// The local project record a path check of an area folder runs against.
Projeto projetoDaPastaDaArea(const QString& pasta) {
    Projeto p;
    p.nome = u"área"_s;
    p.caminho = pasta;
    p.porta = 22;
    return p;
}

// The guard of every change a copy makes in the real project: the turn, the checkpoint
// context, the write scope and the folder fence, and no link on the way.
struct GuardaDoProjetoReal {
    explicit GuardaDoProjetoReal(AcessoAosArquivos a) : acesso(std::move(a)) {}

    AcessoAosArquivos acesso;
    Projeto projeto;

    void conferir(const QString& caminho) const {
        ContextoDeEdicao::conferir(acesso.zona);
        conferirCaminho(caminho);
        Checkpoints::validarContexto(acesso);
        Permissoes& permissoes = acesso.anfitriao->permissoes();
        permissoes.validarAlvoNoEscopoDeEscrita(acesso.zona, caminho, projeto.identidadeNoCatalogo());
        if (!permissoes.dentroDaCerca(acesso.zona, caminho))
            throw ErroDeEstado(u"Fora das pastas permitidas: "_s + caminho);
        projeto::conferirCaminhoSemLinks(caminho, projeto);
    }
    // Only the path: inside the project, no link on the way. The undo of a failed
    // application still runs after the turn ended.
    void conferirCaminho(const QString& caminho) const {
        if (!nucleo::Cerca::sobEstrito(projeto.caminho, caminho))
            falhaDaInspecao("checkpoint_path_outside_project");
        projeto::conferirCaminhoSemLinks(caminho, projeto);
    }
};

// Writes `bytes` to "<destino>.lumora-<µs>.tmp" (a new file, never through a link), flushed,
// with `modo` when given, and renames it onto `destino` after `conferir`.
QCoro::Task<> gravarPorTemporario(QString destino, QByteArray bytes, std::optional<int> modo,
                                  std::function<void()> conferir) {
    conferir();
    const QString pai = QFileInfo(destino).path();
    if (!QDir().mkpath(pai)) throw ErroDeArquivo(u"mkdir"_s, pai);
    conferir();
    const QString temporario = destino + u".lumora-"_s + QString::number(relogio::agoraUs()) + u".tmp"_s;
    const QByteArray nome = QFile::encodeName(temporario);
    const int fd = ::open(nome.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          mode_t(modo.value_or(0644)));
    if (fd < 0) throw ErroDeArquivo(u"Não consegui gravar o arquivo."_s, temporario, errno);
    bool ok = true;
    qsizetype escrito = 0;
    while (ok && escrito < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + escrito, size_t(bytes.size() - escrito));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) escrito += n;
    }
    int erro = ok ? 0 : errno;
    if (ok && modo && ::fchmod(fd, mode_t(*modo)) != 0) {
        ok = false;
        erro = errno;
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        erro = errno;
    }
    ::close(fd);
    if (!ok) {
        ::unlink(nome.constData());
        throw ErroDeArquivo(u"Não consegui gravar o arquivo."_s, temporario, erro);
    }
    std::exception_ptr falha;
    try {
        const std::function<QCoro::Task<>()> nadaAntesDeTrocar;
        co_await ArquivoAtomico::substituir(temporario, destino, conferir, nadaAntesDeTrocar);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) {
        ::unlink(nome.constData());
        std::rethrow_exception(falha);
    }
}

// The inspection's own index, a private copy of the area's (git_paralelo::copiarIndicePrivado):
// its intent-to-add entries never hold the area's index lock while the task's own git runs
// there (a commit of the task's would fail on it), nor show up in the task's staging. Where no
// private folder can be made, the area's own index serves, as it always could.
struct IndiceDaInspecao {
    std::shared_ptr<QTemporaryDir> pasta;
    QMap<QString, QString> ambiente;
};

QCoro::Task<IndiceDaInspecao> indiceDaInspecao(QString area, QMap<QString, QString> ambiente) {
    IndiceDaInspecao r{std::make_shared<QTemporaryDir>(), ambiente};
    if (!r.pasta->isValid()) co_return r;
    QHash<QString, QString> doGit;
    for (auto i = ambiente.cbegin(); i != ambiente.cend(); ++i)
        doGit.insert(i.key(), i.value());
    const QString indice = r.pasta->filePath(u"index"_s);
    if (co_await git_paralelo::copiarIndicePrivado(area, indice, doGit))
        r.ambiente.insert(u"GIT_INDEX_FILE"_s, indice);
    co_return r;
}

// The real project's status, read without git's optional index refresh: the person's own git
// never finds its index locked by our look.
const QMap<QString, QString> kSemTravasOpcionais{{u"GIT_OPTIONAL_LOCKS"_s, u"0"_s}};

} // namespace

// ---- The worktree area

bool AreaIsoladaGit::_arquivoDaPessoa(const QString& relativo) {
    if (FotoArquivosRuntime::ignorar(relativo)) return false;
    const QString barras = QString(relativo).replace(u'\\', u'/').toLower();
    if (barras.startsWith(u".lumora/"_s)) return barras == kNotasDaArea;
    return true;
}

QCoro::Task<InspecaoDaAreaIsolada> AreaIsoladaGit::inspecionar(bool validarDestino, Zona zona) {
    const std::function<void()> conferir = [zona] { ContextoDeEdicao::conferir(zona); };
    conferir();
    const IndiceDaInspecao indice = co_await indiceDaInspecao(_caminho, {});
    conferir();
    const QStringList argsIntencao{u"add"_s, u"-N"_s, u"."_s};
    const SaidaDaInspecao intencao = co_await gitDaInspecao(_caminho, argsIntencao, indice.ambiente);
    conferir();
    if (!intencao.ok)
        co_return InspecaoDaAreaIsolada{
            {}, false, u"Não foi possível preparar a comparação da área isolada."_s};
    const QStringList argsDiff{u"diff"_s, u"--name-status"_s, u"--no-renames"_s,
                               u"-z"_s,   _commitBase,        u"--"_s};
    const SaidaDaInspecao diff = co_await gitDaInspecao(_caminho, argsDiff, indice.ambiente);
    conferir();
    if (!diff.ok) falhaDaInspecao("checkpoint_inventory_unavailable");

    // By path, in the order the first entry came; a later entry replaces it in place.
    QList<MudancaNaAreaIsolada> ordem;
    QHash<QString, qsizetype> posicao;
    const auto anotar = [&ordem, &posicao](const QString& status, const QString& caminho) {
        const auto i = posicao.constFind(caminho);
        if (i != posicao.cend()) {
            ordem[*i].status = status;
            return;
        }
        posicao.insert(caminho, ordem.size());
        ordem.append({status, caminho});
    };
    for (const auto& [status, caminho] : linhasDoDiff(diff.saida))
        anotar(status.left(1), caminho);

    const FotoArquivosRuntime agora = co_await FotoArquivosRuntime::capturar(_caminho, conferir);
    conferir();
    for (const AlteracaoArquivoRuntime& d : FotoArquivosRuntime::diferencas(_fotoDaArea, agora)) {
        const std::optional<QString> sob = nucleo::Cerca::abaixo(_caminho, d.caminho);
        if (!sob || *sob == u".") continue;
        const QString relativo = *sob;
        if (!_arquivoDaPessoa(relativo)) continue;
        anotar(!d.antes ? u"A"_s : !d.depois ? u"D"_s : u"M"_s, relativo);
    }
    for (auto i = agora.modos.cbegin(); i != agora.modos.cend(); ++i) {
        const auto antes = _fotoDaArea.modos.constFind(i.key());
        if (antes == _fotoDaArea.modos.cend() || *antes == i.value()) continue;
        const std::optional<QString> relativo = nucleo::Cerca::abaixo(_caminho, i.key());
        if (relativo && *relativo != u"." && _arquivoDaPessoa(*relativo)) anotar(u"M"_s, *relativo);
    }
    InspecaoDaAreaIsolada r;
    for (const MudancaNaAreaIsolada& m : std::as_const(ordem))
        if (_arquivoDaPessoa(m.caminho)) r.mudancas.append(m);
    if (!validarDestino) co_return r;

    const QStringList argsEstado{u"status"_s, u"--porcelain=v1"_s};
    const SaidaDaInspecao estado = co_await gitDaInspecao(_raiz, argsEstado, kSemTravasOpcionais);
    conferir();
    if (!estado.ok || !estado.texto.isEmpty()) {
        r.aplicavel = false;
        r.motivo = u"O projeto de destino mudou durante a tarefa."_s;
        co_return r;
    }
    bool encaixa = true;
    try {
        QList<TrocaDeBytesExatos> trocas = co_await trocasParaTeste(r.mudancas, zona);
        aplicacao_bytes_exatos::OpcoesDosBytesExatos opcoes;
        opcoes.somenteConferir = true;
        Projeto real = _projeto;
        real.caminho = _raiz;
        co_await aplicarBytesExatos(_anfitriao, zona, real, std::move(trocas), conferir, opcoes);
    } catch (...) {
        encaixa = false;
    }
    // A cancelled turn stops the inspection instead of reading as a misfit.
    conferir();
    if (!encaixa) {
        r.aplicavel = false;
        r.motivo = u"As alterações não encaixam mais no projeto de destino."_s;
    }
    co_return r;
}

QCoro::Task<QList<TrocaDeBytesExatos>> AreaIsoladaGit::trocasParaTeste(QList<MudancaNaAreaIsolada> mudancas,
                                                                       Zona zona) const {
    if (mudancas.size() > aplicacao_bytes_exatos::kLimiteDeTrocas)
        falhaDaInspecao("checkpoint_file_count_limit");
    const std::function<void()> conferir = [zona] { ContextoDeEdicao::conferir(zona); };
    const Projeto daArea = projetoDaPastaDaArea(_caminho);
    QList<TrocaDeBytesExatos> trocas;
    for (const MudancaNaAreaIsolada& m : std::as_const(mudancas)) {
        const QString naArea = caminhoDaArea(_caminho, m.caminho);
        projeto::conferirCaminhoSemLinks(naArea, daArea);
        conferir();
        const LeituraDaArea lida = lerSemLink(naArea, aplicacao_bytes_exatos::kLimiteDoArquivo, conferir);
        const std::optional<int> bits = lida.bytes ? std::optional<int>(lida.modo) : std::nullopt;
        const QString real = caminhoDaArea(_raiz, m.caminho);
        const QString hash = lida.bytes ? hashHex(*lida.bytes) : u"-"_s;
        if (hashesDoCheckpoint && hashesDoCheckpoint->value(real) != hash)
            falhaDaInspecao("checkpoint_private_changed_after_snapshot");
        const auto doCheckpoint = modosDoCheckpoint.constFind(real);
        if (doCheckpoint != modosDoCheckpoint.cend() && (!bits || *bits != *doCheckpoint))
            falhaDaInspecao("checkpoint_private_mode_changed_after_snapshot");
        const auto doProjeto = _modosDoProjeto.constFind(real);
        if (doProjeto != _modosDoProjeto.cend()) {
            const std::optional<int> atual = modoSemLink(real);
            if (atual && *atual != *doProjeto) falhaDaInspecao("checkpoint_mode_changed");
        }
        TrocaDeBytesExatos t;
        t.caminho = real;
        const auto antes = _fotoDoProjeto.conteudos.constFind(real);
        if (antes != _fotoDoProjeto.conteudos.cend()) t.antes = *antes;
        t.depois = lida.bytes;
        t.modoPosix = bits;
        if (doProjeto != _modosDoProjeto.cend()) t.modoPosixEsperado = *doProjeto;
        trocas.append(std::move(t));
    }
    co_return trocas;
}

QCoro::Task<QStringList> AreaIsoladaGit::aplicar(Zona zona) {
    if (aplicada) co_return QStringList{};
    const InspecaoDaAreaIsolada inspecao = co_await inspecionar(true, zona);
    if (!inspecao.aplicavel)
        throw ErroDeEstado(u"O projeto real mudou durante a tarefa. A área isolada foi preservada em "_s +
                           _caminho + u"."_s);
    QList<TrocaDeBytesExatos> trocas = co_await trocasParaTeste(inspecao.mudancas, zona);
    QStringList caminhos;
    for (const TrocaDeBytesExatos& t : std::as_const(trocas))
        caminhos << t.caminho;
    Projeto real = _projeto;
    real.caminho = _raiz;
    const std::function<void()> conferir = [zona] { ContextoDeEdicao::conferir(zona); };
    const aplicacao_bytes_exatos::OpcoesDosBytesExatos opcoes;
    co_await aplicarBytesExatos(_anfitriao, zona, real, std::move(trocas), conferir, opcoes);
    aplicada = true;
    const QMap<QString, QString> nada;
    const QStringList argsRemocao{u"worktree"_s, u"remove"_s, u"--force"_s, _caminho};
    const SaidaDaInspecao remocao = co_await gitDaInspecao(_raiz, argsRemocao, nada);
    if (!remocao.ok) {
        const QStringList argsPoda{u"worktree"_s, u"prune"_s};
        co_await gitDaInspecao(_raiz, argsPoda, nada);
    }
    co_return caminhos;
}

// ---- The copy area

QCoro::Task<QList<AreaIsoladaCopia::_MudancaCofre>> AreaIsoladaCopia::_mudancas(Zona zona) const {
    QList<_MudancaCofre> r;
    if (_comGit && !_commitDoSnapshot.isEmpty()) {
        r = co_await _mudancasComGit();
        ContextoDeEdicao::conferir(zona);
    }
    // Every file of the area hashed: on a worker, the zone checked here meanwhile. A path git
    // already listed keeps git's status (it also sees a mode that changed).
    QList<_MudancaCofre> porHashes;
    co_await IsolamentoGit::trabalhoNaZona(
        zona, [this, &porHashes](nucleo::Andamento&) { porHashes = _mudancasPorHashes(Zona{}); });
    QSet<QString> vistos;
    for (const _MudancaCofre& m : std::as_const(r))
        vistos.insert(m.caminho);
    for (const _MudancaCofre& m : std::as_const(porHashes))
        if (!vistos.contains(m.caminho)) r.append(m);
    std::sort(r.begin(), r.end(),
              [](const _MudancaCofre& a, const _MudancaCofre& b) { return a.caminho < b.caminho; });
    co_return r;
}

QCoro::Task<QList<AreaIsoladaCopia::_MudancaCofre>> AreaIsoladaCopia::_mudancasComGit() const {
    const IndiceDaInspecao indice = co_await indiceDaInspecao(_caminho, IsolamentoGit::_ambienteDoCofre());
    const QMap<QString, QString>& ambiente = indice.ambiente;
    const QStringList argsIntencao{u"add"_s, u"-N"_s, u"."_s};
    const SaidaDaInspecao intencao = co_await gitDaInspecao(_caminho, argsIntencao, ambiente);
    if (!intencao.ok)
        throw ErroDeEstado(u"Não foi possível preparar os arquivos novos do cofre: "_s + intencao.texto);
    // Against the snapshot commit, not HEAD: a commit the task made in the copy moves HEAD.
    const QStringList argsDiff{u"diff"_s, u"--name-status"_s, u"--no-renames"_s,
                               u"-z"_s,   _commitDoSnapshot,  u"--"_s};
    const SaidaDaInspecao diff = co_await gitDaInspecao(_caminho, argsDiff, ambiente);
    if (!diff.ok) throw ErroDeEstado(u"Não foi possível comparar o cofre: "_s + diff.texto);
    QList<_MudancaCofre> r;
    for (const auto& [status, caminho] : linhasDoDiff(diff.saida)) {
        if (ignorarParaTeste(caminho) || daTransacao(caminho)) continue;
        r.append({status, caminho});
    }
    co_return r;
}

QCoro::Task<bool> AreaIsoladaCopia::_headMudou() const {
    if (!_comGit) co_return false;
    const QStringList argsHead{u"rev-parse"_s, u"--verify"_s, u"HEAD^{commit}"_s};
    const SaidaDaInspecao head =
        co_await gitDaInspecao(_caminho, argsHead, IsolamentoGit::_ambienteDoCofre());
    co_return !head.ok || _commitDoSnapshot.isEmpty() || head.saida.trimmed() != _commitDoSnapshot;
}

QList<AreaIsoladaCopia::_MudancaCofre> AreaIsoladaCopia::_mudancasPorHashes(const Zona& zona) const {
    QHash<QString, QString> presentes;
    QStringList pendentes{QString()};
    while (!pendentes.isEmpty()) {
        const QString relativa = pendentes.takeLast();
        const QString aqui = relativa.isEmpty() ? _caminho : _caminho + u'/' + relativa;
        const QStringList nomes = QDir(aqui).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& nome : nomes) {
            ContextoDeEdicao::conferir(zona);
            const QString rel = relativa.isEmpty() ? nome : relativa + u'/' + nome;
            if (ignorarParaTeste(rel) || daTransacao(rel)) continue;
            struct stat s {};
            // Links are never followed, nor counted.
            if (::lstat(QFile::encodeName(_caminho + u'/' + rel).constData(), &s) != 0) continue;
            if (S_ISDIR(s.st_mode)) {
                pendentes << rel;
            } else if (S_ISREG(s.st_mode)) {
                // A file that cannot be read is not a deletion: the list would be incomplete.
                const std::optional<QString> h = hashSemLink(_caminho + u'/' + rel);
                if (!h && !existeSemLink(_caminho + u'/' + rel)) continue;
                if (!h)
                    throw ErroDeEstado(u"Não consegui ler "_s + rel +
                                       u" na cópia segura; ela foi preservada em "_s + _caminho + u"."_s);
                presentes.insert(rel, *h);
            }
        }
    }
    QList<_MudancaCofre> r;
    for (const auto& [caminho, hash] : _hashesIniciais) {
        const auto i = presentes.constFind(caminho);
        if (i == presentes.cend())
            r.append({u"D"_s, caminho});
        else if (*i != hash)
            r.append({u"M"_s, caminho});
        presentes.remove(caminho);
    }
    for (auto i = presentes.cbegin(); i != presentes.cend(); ++i)
        r.append({u"A"_s, i.key()});
    std::sort(r.begin(), r.end(),
              [](const _MudancaCofre& a, const _MudancaCofre& b) { return a.caminho < b.caminho; });
    return r;
}

QCoro::Task<InspecaoDaAreaIsolada> AreaIsoladaCopia::inspecionar(bool validarDestino, Zona zona) {
    ContextoDeEdicao::conferir(zona);
    const QList<_MudancaCofre> mudancas = co_await _mudancas(zona);
    InspecaoDaAreaIsolada r;
    for (const _MudancaCofre& m : mudancas)
        r.mudancas.append({m.status.left(1), m.caminho});
    if (!validarDestino) co_return r;
    QSet<QString> iniciais;
    for (const auto& [caminho, hash] : _hashesIniciais)
        iniciais.insert(caminho);
    if (co_await IsolamentoGit::primeiroMudado(_raiz, _hashesDasMudancas(mudancas), zona))
        r.motivo = u"O projeto de destino mudou durante a tarefa."_s;
    if (r.motivo.isEmpty()) {
        for (const _MudancaCofre& m : mudancas) {
            if (m.status.startsWith(u'D') || iniciais.contains(m.caminho)) continue;
            if (existeSemLink(caminhoDaArea(_raiz, m.caminho))) {
                r.motivo = u"Um arquivo novo com o mesmo nome apareceu no projeto de destino."_s;
                break;
            }
        }
    }
    ContextoDeEdicao::conferir(zona);
    r.aplicavel = r.motivo.isEmpty();
    co_return r;
}

namespace {

// What a copy's change left behind for its undo.
struct MudancaEmCurso {
    QString relativo;
    QString real;
    bool existia = false;
};

// The notes merged: the text to write, or none when nothing needs writing.
std::optional<QString> notasMescladas(const QString& inicial, const QString& daCopia,
                                      const std::optional<QString>& real) {
    const QString atual = real.value_or(QString());
    if (daCopia == atual) return std::nullopt;
    if (!real || atual == inicial) return daCopia;
    // The person edited the notes during the task.
    if (daCopia == inicial) return std::nullopt;
    if (daCopia.startsWith(inicial)) {
        const QString acrescimo = daCopia.mid(inicial.size());
        if (acrescimo.isEmpty() || atual.endsWith(acrescimo)) return std::nullopt;
        QString novo = atual;
        if (!atual.isEmpty() && !atual.endsWith(u'\n') && !acrescimo.startsWith(u'\n')) novo += u'\n';
        return novo + acrescimo;
    }
    static const QRegularExpression quebra(u"\r?\n"_s);
    const QStringList dasPessoa = atual.split(quebra);
    const QSet<QString> existentes(dasPessoa.cbegin(), dasPessoa.cend());
    QStringList novas;
    for (const QString& linha : daCopia.split(quebra))
        if (!linha.trimmed().isEmpty() && !existentes.contains(linha)) novas << linha;
    if (novas.isEmpty()) return std::nullopt;
    QString base = atual;
    while (!base.isEmpty() && base.back().isSpace())
        base.chop(1);
    return base + u'\n' + novas.join(u'\n') + u'\n';
}

// Copies a regular file (never through a link) to `destino` by a temporary, with its bits.
QCoro::Task<> copiarPorTemporario(QString origem, QString destino, std::function<void()> conferir) {
    const LeituraDaArea lida = lerSemLink(origem, -1, conferir);
    if (!lida.bytes) throw ErroDeArquivo(u"Não consegui ler o arquivo."_s, origem, ENOENT);
    co_await gravarPorTemporario(destino, *lida.bytes, lida.modo, conferir);
}

// Puts the backup back onto the real path: "<real>.lumora-rollback-<µs>.tmp" renamed onto
// it; a rename the file system refuses is tried again once the real file is gone.
void restaurarDaTransacao(const QString& copia, const QString& real, const GuardaDoProjetoReal& guarda) {
    guarda.conferirCaminho(real);
    const QString pai = QFileInfo(real).path();
    if (!QDir().mkpath(pai)) throw ErroDeArquivo(u"mkdir"_s, pai);
    const LeituraDaArea lida = lerSemLink(copia, -1, [] {});
    if (!lida.bytes) throw ErroDeArquivo(u"Não consegui ler o arquivo."_s, copia, ENOENT);
    const QString temporario =
        real + u".lumora-rollback-"_s + QString::number(relogio::agoraUs()) + u".tmp"_s;
    const QByteArray nome = QFile::encodeName(temporario);
    const int fd =
        ::open(nome.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(lida.modo));
    if (fd < 0) throw ErroDeArquivo(u"Não consegui gravar o arquivo."_s, temporario, errno);
    QFile f;
    const bool aberto = f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    const bool escrito = aberto && f.write(*lida.bytes) == lida.bytes->size() && f.flush() &&
                         ::fchmod(fd, mode_t(lida.modo)) == 0 && ::fsync(fd) == 0;
    if (aberto)
        f.close();
    else
        ::close(fd);
    if (!escrito) {
        ::unlink(nome.constData());
        throw ErroDeArquivo(u"Não consegui gravar o arquivo."_s, temporario);
    }
    const QByteArray alvo = QFile::encodeName(real);
    if (::rename(nome.constData(), alvo.constData()) == 0) return;
    if (existeSemLink(real)) ::unlink(alvo.constData());
    if (::rename(nome.constData(), alvo.constData()) == 0) return;
    const int erro = errno;
    ::unlink(nome.constData());
    throw ErroDeArquivo(u"Cannot rename file to '"_s + real + u'\'', temporario, erro);
}

} // namespace

QList<QPair<QString, QString>>
AreaIsoladaCopia::_hashesDasMudancas(const QList<_MudancaCofre>& mudancas) const {
    QSet<QString> tocados;
    for (const _MudancaCofre& m : mudancas)
        tocados.insert(m.caminho);
    QList<QPair<QString, QString>> r;
    for (const auto& par : _hashesIniciais)
        if (tocados.contains(par.first)) r.append(par);
    return r;
}

QCoro::Task<QStringList> AreaIsoladaCopia::aplicar(Zona zona) {
    if (aplicada) co_return QStringList{};
    const QList<_MudancaCofre> mudancas = co_await _mudancas(zona);
    // Only the files the task changed must be as they were: a log the project writes
    // meanwhile (a running server's) is no conflict.
    if (const std::optional<QString> mudado =
            co_await IsolamentoGit::primeiroMudado(_raiz, _hashesDasMudancas(mudancas), zona))
        throw ErroDeEstado(u"O projeto real mudou durante a tarefa ("_s + *mudado +
                           u"). A cópia segura foi preservada em "_s + _caminho + u"."_s);
    QSet<QString> iniciais;
    for (const auto& [caminho, hash] : _hashesIniciais)
        iniciais.insert(caminho);

    GuardaDoProjetoReal guarda(AcessoAosArquivos::local(_anfitriao, zona));
    Projeto real = _projeto;
    real.caminho = _raiz;
    guarda.projeto = real;
    guarda.acesso.projeto = real;
    const Projeto daCopia = projetoDaPastaDaArea(_caminho);
    const QString transacao = _caminho + u'/' + kPrefixoDaTransacao + QString::number(relogio::agoraUs());
    const auto naCopia = [this, &daCopia](const QString& relativo) {
        const QString c = caminhoDaArea(_caminho, relativo);
        projeto::conferirCaminhoSemLinks(c, daCopia);
        return c;
    };
    const std::function<void()> conferirNaCopia = [zona] { ContextoDeEdicao::conferir(zona); };

    QList<MudancaEmCurso> emCurso;
    QStringList resultado;
    std::exception_ptr falha;
    try {
        if (!QDir().mkpath(transacao)) throw ErroDeArquivo(u"mkdir"_s, transacao);
        // Every file a change will touch is backed up before the first change.
        QList<MudancaEmCurso> copias;
        for (const _MudancaCofre& m : mudancas) {
            MudancaEmCurso e{m.caminho, caminhoDaArea(_raiz, m.caminho), false};
            guarda.conferir(e.real);
            e.existia = existeSemLink(e.real);
            if (e.existia) {
                const QString reserva = caminhoDaArea(transacao, m.caminho);
                co_await copiarPorTemporario(e.real, reserva, conferirNaCopia);
            }
            copias << e;
        }
        for (qsizetype i = 0; i < mudancas.size(); ++i) {
            const _MudancaCofre& m = mudancas[i];
            const MudancaEmCurso& e = copias[i];
            const bool apaga = m.status.startsWith(u'D');
            if (ehNotasDaArea(m.caminho)) {
                if (apaga) continue;
                const QString notasDaCopia = naCopia(m.caminho);
                const LeituraDaArea copia = lerSemLink(notasDaCopia, -1, conferirNaCopia);
                if (!copia.bytes) continue;
                guarda.conferir(e.real);
                const LeituraDaArea atual = lerSemLink(e.real, -1, conferirNaCopia);
                const std::optional<QString> textoReal =
                    atual.bytes ? std::optional<QString>(QString::fromUtf8(*atual.bytes)) : std::nullopt;
                const std::optional<QString> novo = notasMescladas(
                    _notasIniciais.value_or(QString()), QString::fromUtf8(*copia.bytes), textoReal);
                if (!novo) continue;
                emCurso << e;
                const std::function<void()> conferirReal = [&guarda, caminho = e.real] {
                    guarda.conferir(caminho);
                };
                const QByteArray bytesNovos = novo->toUtf8();
                const std::optional<int> modoAtual =
                    atual.bytes ? std::optional<int>(atual.modo) : std::nullopt;
                co_await gravarPorTemporario(e.real, bytesNovos, modoAtual, conferirReal);
                resultado << e.real;
                continue;
            }
            if (!apaga && !iniciais.contains(m.caminho) && existeSemLink(e.real))
                throw ErroDeEstado(
                    u"Um arquivo novo com o mesmo nome apareceu no projeto real durante a tarefa ("_s +
                    m.caminho + u"). A cópia segura foi preservada em "_s + _caminho + u"."_s);
            guarda.conferir(e.real);
            if (apaga) {
                if (existeSemLink(e.real)) {
                    emCurso << e;
                    if (::unlink(QFile::encodeName(e.real).constData()) != 0)
                        throw ErroDeArquivo(u"Não consegui remover o arquivo."_s, e.real, errno);
                }
            } else {
                const QString origem = naCopia(m.caminho);
                if (!existeSemLink(origem)) continue;
                emCurso << e;
                const std::function<void()> conferirReal = [&guarda, caminho = e.real] {
                    guarda.conferir(caminho);
                };
                co_await copiarPorTemporario(origem, e.real, conferirReal);
            }
            resultado << e.real;
        }
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) {
        // Undone newest first; only what this call began.
        QStringList falhas;
        for (qsizetype k = emCurso.size() - 1; k >= 0; --k) {
            const MudancaEmCurso& e = emCurso[k];
            try {
                if (e.existia) {
                    restaurarDaTransacao(caminhoDaArea(transacao, e.relativo), e.real, guarda);
                } else if (existeSemLink(e.real)) {
                    guarda.conferirCaminho(e.real);
                    if (::unlink(QFile::encodeName(e.real).constData()) != 0)
                        throw ErroDeArquivo(u"Não consegui remover o arquivo."_s, e.real, errno);
                }
            } catch (...) {
                falhas << e.relativo + u": "_s + textoDaFalhaDaArea(std::current_exception());
            }
        }
        const QString original = textoDaFalhaDaArea(falha);
        if (!falhas.isEmpty())
            throw ErroDeEstado(
                u"A aplicação falhou e o rollback não conseguiu restaurar todo o conjunto: "_s +
                falhas.join(u" | "_s) + u". Erro original: "_s + original);
        throw ErroDeEstado(u"A aplicação transacional falhou e todas as mudanças foram revertidas: "_s +
                           original);
    }
    QDir(transacao).removeRecursively();
    aplicada = true;
    // Commits the task made in the copy are its own record of the work: the copy stays.
    if (co_await _headMudou()) {
        motivoDaPreservacao =
            idioma::t(u"A tarefa fez commits na cópia segura; ela foi mantida em "_s) + _caminho + u"."_s;
        co_return resultado;
    }
    co_await limparAreaAplicadaComRetentativa(_caminho);
    co_return resultado;
}
