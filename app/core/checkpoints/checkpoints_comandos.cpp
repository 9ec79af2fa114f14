#include "core/checkpoints/checkpoints_comandos.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/checkpoints/acesso_do_projeto.h"
#include "core/checkpoints/checkpoint.h"
#include "core/checkpoints/checkpoints_git_projeto.h"
#include "core/checkpoints/revisao_do_checkpoint.h"
#include "core/git/git_paralelo.h"
#include "core/nucleo/cerca.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/arquivos_do_executor.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/ssh/canal_sftp.h"
#include "core/ssh/comando_no_servidor.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "plataforma/pastas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kLimiteDoRegistro = 262'144;
constexpr int kTicketsPendentes = 100;
constexpr int kArquivosPorCheckpoint = 100;
// The before and after bytes one capture may hold, all files together.
constexpr qint64 kBytesPorCaptura = 33'554'432;
// The git output of one listing of changed names.
constexpr qint64 kLimiteDaListagem = 1'048'576;
// The paths one record names as changed but not kept.
constexpr int kNaoGuardadosPorRegistro = 200;

QString hex(const QByteArray& bytes) {
    return RevisaoDoCheckpoint::sha256(bytes);
}

ErroDeEstado invalido() {
    return ErroDeEstado(u"invalid_command_checkpoint"_s);
}

QString linha(const QByteArray& saida) {
    return QString::fromUtf8(saida).trimmed();
}

// Content that carries a secret (anything the one redactor would still change: a value that
// is already its mark is none) is never copied into a checkpoint.
bool temSegredo(const std::optional<QByteArray>& bytes) {
    return bytes && RedatorDeSegredos::temSegredo(QString::fromUtf8(*bytes));
}

// The entries no snapshot holds: those git ignores in the project (a folder it collapses
// ends in "/") and untracked files of a sensitive name, each with what it is now: on this
// computer its change time and size, over SSH nothing (only new names are seen there). None
// when git could not list them.
QCoro::Task<std::optional<QHash<QString, QString>>> foraDosSnapshots(ComandoProjeto comando, QString raiz,
                                                                     bool local) {
    ComandoProjeto::Opcoes opcoes;
    opcoes.teto = kLimiteDaListagem;
    const QStringList argsIgnorados{u"ls-files"_s,           u"-z"_s,          u"--others"_s, u"--ignored"_s,
                                    u"--exclude-standard"_s, u"--directory"_s, u"--"_s,       u"."_s};
    const auto ignorados = co_await comando.git(argsIgnorados, opcoes);
    const QStringList argsSoltos{u"ls-files"_s,           u"-z"_s, u"--others"_s,
                                 u"--exclude-standard"_s, u"--"_s, u"."_s};
    const auto soltos = co_await comando.git(argsSoltos, opcoes);
    if (ignorados.codigo != 0 || soltos.codigo != 0) co_return std::nullopt;
    QStringList entradas;
    for (const QByteArray& bruto : ignorados.saida.split('\0'))
        entradas << QString::fromUtf8(bruto);
    for (const QByteArray& bruto : soltos.saida.split('\0'))
        if (const QString c = QString::fromUtf8(bruto); ArquivosDoExecutor::sensivel(c)) entradas << c;
    QHash<QString, QString> r;
    for (const QString& entrada : std::as_const(entradas)) {
        if (entrada.isEmpty() || entrada == u".lumora/"_s || entrada.startsWith(u".lumora/"_s)) continue;
        QString estado;
        if (local) {
            struct stat st{};
            const QString absoluto = raiz + u'/' + (entrada.endsWith(u'/') ? entrada.chopped(1) : entrada);
            if (::lstat(QFile::encodeName(absoluto).constData(), &st) == 0)
                estado = QString::number(qint64(st.st_mtim.tv_sec)) + u'.' +
                         QString::number(qint64(st.st_mtim.tv_nsec)) + u'/' +
                         QString::number(qint64(st.st_ctim.tv_sec)) + u'.' +
                         QString::number(qint64(st.st_ctim.tv_nsec)) + u'/' +
                         QString::number(qint64(st.st_size));
        }
        r.insert(entrada, estado);
    }
    co_return r;
}

// HEAD's commit, HEAD's branch ref and the hash of the index file of the repository of
// `raiz`, each empty ("-" for the index) when git has none.
struct EstadoGitObservado {
    QString head;
    QString branch;
    QString indice;
    bool operator==(const EstadoGitObservado&) const = default;
};

QCoro::Task<EstadoGitObservado> observarEstadoGit(ComandoProjeto comando) {
    // Named argument lists (see core/base/gcc12.h).
    const QStringList argsHead{u"rev-parse"_s, u"-q"_s, u"--verify"_s, u"HEAD^{commit}"_s};
    const QStringList argsBranch{u"symbolic-ref"_s, u"-q"_s, u"HEAD"_s};
    EstadoGitObservado e;
    const auto head = co_await comando.git(argsHead);
    if (head.codigo == 0) e.head = linha(head.saida);
    const auto branch = co_await comando.git(argsBranch);
    if (branch.codigo == 0) e.branch = linha(branch.saida);
    e.indice = co_await comando.hashDoIndice();
    co_return e;
}

// The state the ticket observed must still hold, and its snapshot ref still name its
// baseline: a command that committed, switched branch or staged files has no checkpoint.
QCoro::Task<> conferirEstadoGit(ComandoProjeto comando, Json campos) {
    const EstadoGitObservado agora = co_await observarEstadoGit(comando);
    const EstadoGitObservado doTicket{json::qs(campos["head"]), json::qs(campos["branch"]),
                                      json::qs(campos["indice"])};
    const QStringList args{u"rev-parse"_s, u"--verify"_s, u"--end-of-options"_s,
                           json::qs(campos["ref"]) + u"^{commit}"_s};
    const auto base = co_await comando.git(args);
    if (!(agora == doTicket) || base.codigo != 0 || linha(base.saida) != json::qs(campos["baseline"]))
        throw ErroDeEstado(u"command_checkpoint_git_changed"_s);
}

QCoro::Task<> gravarRegistro(QString pasta, QString id, Json registro) {
    const QByteArray bytes = QString(json::texto(registro)).toUtf8();
    if (bytes.size() > kLimiteDoRegistro) throw ErroDeEstado(u"command_checkpoint_metadata_limit"_s);
    co_await ArquivoAtomico::gravarBytes(QDir(pasta).filePath(id + u".json"_s), bytes,
                                         ArquivoAtomico::Opcoes{.modoPosix = 0600});
}

} // namespace

QString EscopoCheckpointComando::chave() const {
    return hex(QString(conta + QChar(0) + projeto.identidadeNoCatalogo()).toUtf8());
}

void EscopoCheckpointComando::conferir() const {
    if (validar) validar();
    if (conta.trimmed().isEmpty() || !permitido || !permitido())
        throw ErroDeEstado(u"command_checkpoint_not_authorized"_s);
}

ComandoProjeto EscopoCheckpointComando::comando() const {
    // The callback outlives no scope: every runner is made for one step of this scope.
    return ComandoProjeto(projeto, cliente, [this] { conferir(); });
}

QString EscopoCheckpointComando::raiz() const {
    if (projeto.remoto()) return QDir::cleanPath(projeto.caminho.trimmed());
    return nucleo::caminhoReal(projeto.caminho);
}

QCoro::Task<std::optional<QByteArray>> EscopoCheckpointComando::lerAtual(Permissoes& permissoes, Zona zona,
                                                                         QString absoluto) const {
    permissoes.validarAlvoNoEscopoDeEscrita(zona, absoluto, projeto.identidadeNoCatalogo());
    const QString base = raiz();
    // A path beneath the project's folder, never the folder itself.
    QString relativo;
    try {
        if (!base.isEmpty()) relativo = nucleo::Cerca::relativo(base, QDir::cleanPath(absoluto));
    } catch (const nucleo::ForaDaCerca&) {
    }
    if (relativo.isEmpty() || relativo == u".") throw ErroDeEstado(u"invalid_checkpoint_path"_s);
    Projeto real = projeto;
    real.caminho = base;
    std::function<void()> conferirEscopo = [this] { conferir(); };
    co_return co_await ComandoProjeto::lerLimitado(permissoes, zona, real, relativo, cliente,
                                                   std::move(conferirEscopo), Checkpoints::kLimiteDeBytes);
}

CheckpointsComandos::CheckpointsComandos(AnfitriaoDosCheckpoints& anfitriao) : _anfitriao(anfitriao) {}

void CheckpointsComandos::abrirEscopo(std::shared_ptr<EscopoCheckpointComando> escopo) {
    if (!escopo) return;
    escopo->conferir();
    _escopos.insert(escopo->turno, std::move(escopo));
}

std::shared_ptr<EscopoCheckpointComando> CheckpointsComandos::encerrarEscopo(const QString& turno) {
    const std::shared_ptr<EscopoCheckpointComando> escopo = _escopos.take(turno);
    if (!escopo) return escopo;
    // One scope after the turn serves every command the turn handed over.
    std::shared_ptr<EscopoCheckpointComando> sucessor;
    bool semSucessor = !escopo->aposOTurno;
    for (auto it = _tickets.begin(); it != _tickets.end();) {
        if (it->escopo != escopo) {
            ++it;
            continue;
        }
        if (it->aposOTurno && !semSucessor && !sucessor) {
            try {
                sucessor = escopo->aposOTurno();
            } catch (...) {
                depuracao::escrever(u"[checkpoint-comando] sem escopo após o turno "_s + turno + u": "_s +
                                    depuracao::textoDoErro(std::current_exception()));
            }
            semSucessor = !sucessor;
        }
        if (it->aposOTurno && sucessor) {
            it->escopo = sucessor;
            ++it;
        } else {
            it = _tickets.erase(it);
        }
    }
    return escopo;
}

void CheckpointsComandos::manterAposOTurno(const QString& chave) {
    if (const auto it = _tickets.find(chave); it != _tickets.end()) it->aposOTurno = true;
}

int CheckpointsComandos::pendentesDoTurno(const QString& turno) const {
    int n = 0;
    for (const Pendente& p : _tickets)
        if (p.escopo && p.escopo->turno == turno) ++n;
    return n;
}

void CheckpointsComandos::validarEscopo(const QString& turno) const {
    if (const auto e = _escopos.value(turno); e && e->validar) e->validar();
}

bool CheckpointsComandos::guardaComandosDe(const QString& turno) const {
    const std::shared_ptr<EscopoCheckpointComando> e = _escopos.value(turno);
    return e && e->permitido && e->permitido();
}

QString CheckpointsComandos::pastaDosRegistros(const EscopoCheckpointComando& escopo) {
    return pastas::noSuporte(u"command-checkpoints/"_s + escopo.chave());
}

std::optional<QString> CheckpointsComandos::caminhoSeguro(const QString& relativo) {
    QString t = relativo.trimmed();
    t.replace(u'\\', u'/');
    if (t.isEmpty() || t.size() > 1'024 || t.startsWith(u'/') || t.contains(QChar(0))) return std::nullopt;
    static const QRegularExpression unidade(u"^[A-Za-z]:"_s);
    static const QRegularExpression controle(u"[\\x00-\\x1f\\x7f]"_s);
    if (unidade.match(t).hasMatch() || controle.match(t).hasMatch()) return std::nullopt;
    const QStringList partes = t.split(u'/', Qt::SkipEmptyParts);
    if (partes.isEmpty()) return std::nullopt;
    for (const QString& p : partes)
        if (p == u"." || p == u".." || p.size() >= 256) return std::nullopt;
    const QString limpo = partes.join(u'/');
    if (limpo == u".lumora" || limpo.startsWith(u".lumora/"_s) || ArquivosDoExecutor::sensivel(limpo))
        return std::nullopt;
    return limpo;
}

QCoro::Task<std::optional<TicketDeComando>>
CheckpointsComandos::antes(QString idDoComando, QString turno, QString pasta,
                           std::optional<SnapshotDoProjeto> snapshot) {
    std::optional<TicketDeComando> ticket;
    std::exception_ptr falha;
    try {
        ticket = co_await _antes(idDoComando, turno, pasta, snapshot);
    } catch (...) {
        falha = std::current_exception();
    }
    // Decided: from here the ticket (or nothing) holds the snapshot's ref.
    if (snapshot) SnapshotsProjeto::emPreparo().remove(snapshot->referencia);
    // A snapshot no ticket came of is of no use: its ref goes now (a ticket's, with its capture).
    if (snapshot && snapshot->tipo == u"git"_s)
        if (const std::shared_ptr<EscopoCheckpointComando> escopo = _escopos.value(turno))
            co_await _podarSnapshots(escopo, ticket ? snapshot->referencia : QString(),
                                     ticket ? QString() : snapshot->referencia);
    if (falha) std::rethrow_exception(falha);
    co_return ticket;
}

QCoro::Task<> CheckpointsComandos::_podarSnapshots(std::shared_ptr<EscopoCheckpointComando> escopo,
                                                   QString manter, QString descartar) {
    try {
        if (escopo->projeto.naRede() ||
            (escopo->projeto.remoto() && (!escopo->cliente || terminal::conexaoEncerrada(*escopo->cliente))))
            co_return;
        QSet<QString> esperando{manter};
        for (const Pendente& p : std::as_const(_tickets))
            if (const Json* ref = json::campo(p.campos, "ref"); ref && ref->is_string())
                esperando.insert(json::qs(*ref));
        const ComandoProjeto comando = escopo->comando();
        const QStringList argsLista{u"for-each-ref"_s, u"--format=%(refname)"_s, u"refs/lumora/checkpoints/"_s};
        const auto lista = co_await comando.git(argsLista);
        if (lista.codigo != 0) co_return;
        static const QRegularExpression refValida(u"^refs/lumora/checkpoints/[A-Za-z0-9_.-]+$"_s);
        // A snapshot made for a command whose ticket is still being made is no leftover.
        const QSet<QString> emPreparo = SnapshotsProjeto::emPreparo();
        QByteArray pedidos;
        QStringList apagadas;
        for (const QByteArray& bruto : lista.saida.split('\n')) {
            const QString ref = QString::fromUtf8(bruto).trimmed();
            if (!refValida.match(ref).hasMatch() || esperando.contains(ref)) continue;
            if (ref == descartar || !emPreparo.contains(ref)) {
                pedidos += "delete " + ref.toUtf8() + '\n';
                apagadas << ref;
            }
        }
        if (pedidos.isEmpty()) co_return;
        const QStringList argsApagar{u"update-ref"_s, u"--stdin"_s};
        ComandoProjeto::Opcoes opcoes;
        opcoes.entrada = pedidos;
        const auto apagados = co_await comando.git(argsApagar, opcoes);
        if (apagados.codigo != 0)
            depuracao::escrever(u"[checkpoint-comando] refs de snapshot ficaram: "_s + apagados.erro);
        // A snapshot of this computer whose ref went takes its manifest along.
        else if (!escopo->projeto.remoto())
            for (const QString& ref : std::as_const(apagadas))
                SnapshotsProjeto::esquecerManifesto(ref);
    } catch (...) {
        depuracao::escrever(u"[checkpoint-comando] refs de snapshot ficaram: "_s +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

QCoro::Task<std::optional<TicketDeComando>>
CheckpointsComandos::_antes(QString idDoComando, QString turno, QString pasta,
                            std::optional<SnapshotDoProjeto> snapshot) {
    const std::shared_ptr<EscopoCheckpointComando> escopo = _escopos.value(turno);
    if (!escopo || !snapshot || snapshot->tipo != u"git") co_return std::nullopt;
    if (!escopo->permitido || !escopo->permitido()) co_return std::nullopt;
    const Projeto& projeto = escopo->projeto;
    if (projeto.naRede()) co_return std::nullopt;
    if (projeto.remoto() && (!escopo->cliente || terminal::conexaoEncerrada(*escopo->cliente))) {
        depuracao::escrever(u"[checkpoint-comando] projeto SSH sem conexão no escopo: sem checkpoint"_s);
        co_return std::nullopt;
    }
    const QString raizDoProjeto = escopo->raiz();
    const QString pastaPedida =
        projeto.remoto() ? QDir::cleanPath(pasta.trimmed()) : nucleo::caminhoReal(pasta.trimmed());
    if (raizDoProjeto.isEmpty() || pasta.trimmed().isEmpty() || pastaPedida != raizDoProjeto)
        co_return std::nullopt;
    static const QRegularExpression idValido(u"^[A-Za-z0-9_.:-]{1,300}$"_s);
    static const QRegularExpression refValida(u"^refs/lumora/checkpoints/[A-Za-z0-9_.-]+$"_s);
    if (!idValido.match(idDoComando).hasMatch() || !refValida.match(snapshot->referencia).hasMatch())
        throw invalido();
    escopo->conferir();

    const ComandoProjeto comando = escopo->comando();
    const std::optional<QString> raizDoGit = co_await comando.topoDoRepositorio();
    if (!raizDoGit) co_return std::nullopt;
    const EstadoGitObservado observado = co_await observarEstadoGit(comando);
    const QStringList args5{u"rev-parse"_s, u"--verify"_s, u"--end-of-options"_s,
                            snapshot->referencia + u"^{commit}"_s};
    const auto base = co_await comando.git(args5);
    if (base.codigo != 0) throw invalido();
    escopo->conferir();
    // Where the project lies inside its repository, with every link resolved on its side.
    QString raizReal = raizDoProjeto;
    if (projeto.remoto()) {
        const QStringList caminhos{raizDoProjeto};
        const QStringList reais = co_await canal_sftp::caminhosReais(escopo->cliente, caminhos);
        escopo->conferir();
        if (reais.size() != 1 || reais.first().isEmpty()) co_return std::nullopt;
        raizReal = QDir::cleanPath(reais.first());
    }
    if (!nucleo::Cerca::sob(*raizDoGit, raizReal)) co_return std::nullopt;

    const QString chave = escopo->chave();
    const QString registro =
        hex(QString(chave + QChar(0) + turno + QChar(0) + idDoComando + QChar(0) + snapshot->id).toUtf8());
    Json campos = Json::object();
    campos["v"] = 1;
    campos["id"] = json::js(registro);
    campos["conta"] = json::js(chave);
    campos["projeto"] = json::js(projeto.identidadeNoCatalogo());
    campos["geracao"] = escopo->geracao;
    campos["turno"] = json::js(turno);
    campos["conversa"] = json::js(escopo->conversa);
    campos["comando"] = json::js(idDoComando);
    campos["baseline"] = json::js(linha(base.saida));
    campos["ref"] = json::js(snapshot->referencia);
    campos["head"] = json::js(observado.head);
    campos["branch"] = json::js(observado.branch);
    campos["indice"] = json::js(observado.indice);
    const QString pastaDosRegistros = CheckpointsComandos::pastaDosRegistros(*escopo);
    if (!QDir().mkpath(pastaDosRegistros)) throw ErroDeEstado(u"command_checkpoint_folder"_s);
    QFile::setPermissions(pastaDosRegistros,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Json aguardando = campos;
    aguardando["estado"] = "aguardando_codigo_final";
    co_await gravarRegistro(pastaDosRegistros, registro, aguardando);
    if (_tickets.size() >= kTicketsPendentes) throw ErroDeEstado(u"command_checkpoint_pending_limit"_s);
    const QString doGit = nucleo::Cerca::abaixo(*raizDoGit, raizReal).value_or(u"."_s);
    const QString prefixo = doGit == u"." ? QString() : doGit;
    // Ignored and sensitive untracked files are in no snapshot: what the command does to them
    // is seen by their state.
    const std::optional<QHash<QString, QString>> ignorados =
        co_await foraDosSnapshots(comando, raizDoProjeto, !projeto.remoto());
    escopo->conferir();
    _tickets.insert(idDoComando, Pendente{escopo, registro, *raizDoGit, prefixo, linha(base.saida), campos,
                                          false, ignorados.value_or(QHash<QString, QString>())});
    co_return TicketDeComando{idDoComando, snapshot->id};
}

QCoro::Task<> CheckpointsComandos::finalizarComando(QString chave) {
    const auto i = _tickets.constFind(chave);
    if (i == _tickets.cend()) co_return;
    Pendente p = *i;
    _tickets.erase(i);
    const std::shared_ptr<EscopoCheckpointComando> escopo = p.escopo;
    QString refDoComando;
    if (const Json* ref = json::campo(p.campos, "ref"); ref && ref->is_string()) refDoComando = json::qs(*ref);
    std::exception_ptr falhou;
    try {
        co_await _capturar(std::move(p));
    } catch (...) {
        falhou = std::current_exception();
    }
    // The command's checkpoint ended: its snapshot (and any an earlier run left) goes.
    co_await _podarSnapshots(escopo, QString(), refDoComando);
    if (falhou)
        depuracao::escrever(u"[checkpoint-comando] não capturei o comando "_s + chave + u": "_s +
                            depuracao::textoDoErro(falhou));
}

QCoro::Task<> CheckpointsComandos::_capturar(Pendente p) {
    p.escopo->conferir();
    const std::shared_ptr<EscopoCheckpointComando> escopo = p.escopo;
    const QString raiz = escopo->raiz();
    if (raiz.isEmpty()) throw ErroDeEstado(u"command_checkpoint_not_authorized"_s);
    std::function<QCoro::Task<>(Zona)> corpo = [this, p](Zona zona) { return _capturarAutorizado(p, zona); };
    std::function<void()> conferir = [escopo] { escopo->conferir(); };
    co_await _anfitriao.permissoes().rodarComEscritaAutorizada<void>(
        escopo->zona, raiz, std::move(corpo), escopo->projeto.identidadeNoCatalogo(), std::move(conferir));
}

QCoro::Task<> CheckpointsComandos::_capturarAutorizado(Pendente p, Zona zona) {
    p.escopo->conferir();
    _anfitriao.permissoes().validarEscopoDeEscrita(zona);
    const QString raizDoProjeto = p.escopo->raiz();
    const ComandoProjeto comando = p.escopo->comando();
    co_await conferirEstadoGit(comando, p.campos);
    p.escopo->conferir();
    // Where the project lies inside its repository ("" at the top).
    const QString prefixo = p.prefixo;
    std::optional<QString> arvore;
    // Git's own reason (a nested repository without a commit, a broken object) is no code
    // of the capture's: whatever stops the tree, the capture fails as one whose tree failed.
    try {
        if (p.escopo->projeto.remoto())
            arvore = co_await SnapshotsProjeto::arvoreAtualRemota(p.escopo->cliente, p.raiz);
        else
            arvore = co_await SnapshotsProjeto::arvoreAtual(p.raiz);
    } catch (const ErroDeEstado&) {
        arvore.reset();
    } catch (const FalhaGitParalelo&) {
        arvore.reset();
    }
    if (!arvore) throw ErroDeEstado(u"command_checkpoint_tree_failed"_s);
    p.escopo->conferir();
    const QStringList args1{u"diff-tree"_s,    u"-r"_s,          u"-z"_s,    u"--raw"_s,
                            u"--no-renames"_s, u"--no-abbrev"_s, p.baseline, *arvore};
    ComandoProjeto::Opcoes listagem;
    listagem.teto = kLimiteDaListagem;
    const auto diff = co_await comando.git(args1, listagem);
    if (diff.codigo != 0) throw ErroDeEstado(u"command_checkpoint_diff_failed"_s);
    // ":<old mode> <new mode> <old id> <new id> <status>" NUL path NUL, for every change.
    struct Mudanca {
        QString relativo;
        QString doRepositorio;
        // The snapshot's blob, empty when the file was not in it.
        QString objetoAntes;
    };
    QList<Mudanca> mudancas;
    // What the command changed that no checkpoint keeps, named in the record for the undo.
    QSet<QString> naoGuardados;
    const QList<QByteArray> partes = diff.saida.split('\0');
    for (qsizetype k = 0; k + 1 < partes.size(); k += 2) {
        const QList<QByteArray> campos = partes[k].split(' ');
        if (campos.size() < 5) continue;
        const QByteArray antesModo = campos[0].mid(1), depoisModo = campos[1];
        const QString doRepositorio = QString::fromUtf8(partes[k + 1]);
        QString relativo = doRepositorio;
        if (!prefixo.isEmpty()) {
            const std::optional<QString> sob = nucleo::Cerca::abaixo(prefixo, doRepositorio);
            if (!sob || *sob == u".") continue;
            relativo = *sob;
        }
        const std::optional<QString> seguro = caminhoSeguro(relativo);
        if (!seguro) {
            // The app's own ".lumora" state is no file of the person's.
            const QString limpo = QDir::cleanPath(relativo);
            if (limpo != u".lumora"_s && !limpo.startsWith(u".lumora/"_s)) naoGuardados.insert(limpo);
            continue;
        }
        // A link or a submodule, before or after the command, is no file content an undo
        // could put back: the command keeps no checkpoint rather than one that leaves it out.
        auto arquivoComum = [](const QByteArray& modo) {
            return modo == "000000" || modo == "100644" || modo == "100755";
        };
        if (!arquivoComum(antesModo) || !arquivoComum(depoisModo))
            throw ErroDeEstado(u"command_checkpoint_not_file"_s);
        mudancas << Mudanca{*seguro, doRepositorio,
                            antesModo == "000000" ? QString() : QString::fromLatin1(campos[2])};
    }
    Json registro = p.campos;
    const auto anotarNaoGuardados = [&] {
        if (naoGuardados.isEmpty()) return;
        QStringList lista(naoGuardados.cbegin(), naoGuardados.cend());
        lista.sort();
        Json nomes = Json::array();
        for (const QString& n : lista.mid(0, kNaoGuardadosPorRegistro))
            nomes.push_back(json::js(n));
        registro["nao_guardados"] = nomes;
    };
    {
        const std::optional<QHash<QString, QString>> ignorados =
            co_await foraDosSnapshots(comando, raizDoProjeto, !p.escopo->projeto.remoto());
        p.escopo->conferir();
        if (ignorados)
            for (auto i = ignorados->cbegin(); i != ignorados->cend(); ++i) {
                const auto antes = p.ignoradosAntes.constFind(i.key());
                if (antes == p.ignoradosAntes.cend() || *antes != i.value())
                    naoGuardados.insert(i.key().endsWith(u'/') ? i.key().chopped(1) : i.key());
            }
        // One that went away is as lost to the undo.
        for (auto i = p.ignoradosAntes.cbegin(); i != p.ignoradosAntes.cend(); ++i)
            if (ignorados && !ignorados->contains(i.key()))
                naoGuardados.insert(i.key().endsWith(u'/') ? i.key().chopped(1) : i.key());
    }
    if (mudancas.isEmpty()) {
        anotarNaoGuardados();
        registro["estado"] = "sem_delta_publico";
        co_await gravarRegistro(pastaDosRegistros(*p.escopo), p.registro, registro);
        co_return;
    }
    if (mudancas.size() > kArquivosPorCheckpoint) throw ErroDeEstado(u"command_checkpoint_file_count"_s);
    std::optional<CheckpointDoTurno> checkpoint;
    QList<AlteracaoArquivoRuntime> alteracoes;
    const QString idDoCheckpoint = u"comando-"_s + p.registro;
    ComandoProjeto::Opcoes blob;
    blob.teto = Checkpoints::kLimiteDeBytes;
    qint64 total = 0;
    for (const Mudanca& m : std::as_const(mudancas)) {
        p.escopo->conferir();
        // The snapshot's bytes: none when the file was new; a blob that cannot be read, or one
        // above what a checkpoint keeps, leaves the command without a checkpoint rather than
        // one that would undo the file to nothing.
        std::optional<QByteArray> anterior;
        if (!m.objetoAntes.isEmpty()) {
            const auto tamanho = co_await comando.git({u"cat-file"_s, u"-s"_s, m.objetoAntes});
            if (tamanho.codigo != 0) throw ErroDeEstado(u"command_checkpoint_blob_failed"_s);
            bool ok = false;
            const qint64 bytes = QString::fromLatin1(tamanho.saida).trimmed().toLongLong(&ok);
            if (!ok || bytes > Checkpoints::kLimiteDeBytes)
                throw ErroDeEstado(u"command_checkpoint_file_limit"_s);
            const auto antes = co_await comando.git({u"cat-file"_s, u"blob"_s, m.objetoAntes}, blob);
            if (antes.codigo != 0) throw ErroDeEstado(u"command_checkpoint_blob_failed"_s);
            anterior = antes.saida;
        }
        const QString absoluto = raizDoProjeto + u'/' + m.relativo;
        const std::optional<QByteArray> depois =
            co_await p.escopo->lerAtual(_anfitriao.permissoes(), zona, absoluto);
        if (Checkpoints::hashEstado(anterior) == Checkpoints::hashEstado(depois)) continue;
        if (temSegredo(anterior) || temSegredo(depois)) {
            naoGuardados.insert(m.relativo);
            continue;
        }
        total += anterior.value_or(QByteArray()).size() + depois.value_or(QByteArray()).size();
        if (total > kBytesPorCaptura) throw ErroDeEstado(u"command_checkpoint_total_limit"_s);
        checkpoint =
            Checkpoints::guardarAntes(checkpoint, anterior.value_or(QByteArray()), absoluto,
                                      anterior.has_value(), idDoCheckpoint, std::nullopt, p.escopo->conversa);
        p.escopo->conferir();
        if (depois)
            Checkpoints::guardarDepois(*checkpoint, absoluto, *depois);
        else
            Checkpoints::guardarAusenciaDepois(*checkpoint, absoluto);
        alteracoes << AlteracaoArquivoRuntime{absoluto, anterior, depois};
    }
    p.escopo->conferir();
    anotarNaoGuardados();
    if (!checkpoint) {
        registro["estado"] = "sem_delta_publico";
        co_await gravarRegistro(pastaDosRegistros(*p.escopo), p.registro, registro);
        co_return;
    }
    registro["estado"] = "capturado";
    registro["checkpoint"] = checkpoint->paraJson();
    co_await gravarRegistro(pastaDosRegistros(*p.escopo), p.registro, registro);
    // A file that moved on while it was being kept would be undone to the wrong state.
    for (const AlteracaoArquivoRuntime& a : std::as_const(alteracoes)) {
        const std::optional<QByteArray> agora =
            co_await p.escopo->lerAtual(_anfitriao.permissoes(), zona, a.caminho);
        if (Checkpoints::hashEstado(agora) != Checkpoints::hashEstado(a.depois))
            throw ErroDeEstado(u"command_checkpoint_changed_after_capture"_s);
    }
    co_await conferirEstadoGit(comando, p.campos);
    p.escopo->conferir();
    // The observed state also becomes a point of the conversation's task branch. A project
    // that cannot carry one (not at the repository's top folder, a detached HEAD, …) keeps
    // its command checkpoint without it.
    std::optional<PontoGitProjeto> ponto;
    std::exception_ptr semPonto;
    try {
        const std::shared_ptr<EscopoCheckpointComando> escopo = p.escopo;
        CheckpointsGitProjeto git(
            _anfitriao, escopo->projeto, zona, [escopo] { escopo->conferir(); }, escopo->cliente);
        ponto =
            co_await git.registrar(checkpoint->arquivos, true, idioma::t(u"Estado observado após comando"_s),
                                   u"observado-"_s + p.registro, escopo->conversa);
    } catch (...) {
        semPonto = std::current_exception();
    }
    if (semPonto)
        depuracao::escrever(u"[checkpoint-comando] sem ponto git para "_s + p.registro + u": "_s +
                            depuracao::textoDoErro(semPonto));
    p.escopo->conferir();
    if (ponto) {
        registro["ponto"] = ponto->toJson();
        co_await gravarRegistro(pastaDosRegistros(*p.escopo), p.registro, registro);
    }
    if (p.escopo->aoCapturar) {
        std::sort(alteracoes.begin(), alteracoes.end(),
                  [](const AlteracaoArquivoRuntime& a, const AlteracaoArquivoRuntime& b) {
                      return a.caminho < b.caminho;
                  });
        co_await p.escopo->aoCapturar(alteracoes);
        p.escopo->conferir();
    }
}

// ---- Listing and restoring

namespace {

constexpr int kRegistrosListados = 100;

const QStringList& chavesDoRegistro() {
    static const QStringList chaves{
        u"v"_s,        u"id"_s,      u"conta"_s,      u"projeto"_s, u"geracao"_s,      u"turno"_s,
        u"conversa"_s, u"comando"_s, u"baseline"_s,   u"ref"_s,     u"head"_s,         u"branch"_s,
        u"indice"_s,   u"estado"_s,  u"checkpoint"_s, u"ponto"_s,   u"nao_guardados"_s};
    return chaves;
}

// The bytes of a record file, at most the record limit plus one; none for anything but a
// regular file that opens.
std::optional<QByteArray> lerRegistro(const QString& caminho) {
    const QFileInfo info(caminho);
    if (info.isSymLink() || !info.isFile()) return std::nullopt;
    if (info.size() > kLimiteDoRegistro) return QByteArray(kLimiteDoRegistro + 1, '\0');
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.read(kLimiteDoRegistro + 1);
}

std::optional<Json> objetoUtf8(const QByteArray& bytes) {
    QStringDecoder decodificador(QStringDecoder::Utf8);
    const QString texto = decodificador(bytes);
    if (decodificador.hasError()) return std::nullopt;
    const std::optional<Json> lido = json::tentarLer(texto);
    if (!lido || !lido->is_object()) return std::nullopt;
    return lido;
}

// A text field of a record, or empty.
QString textoDoRegistro(const Json& registro, const char* chave) {
    const Json* v = json::campo(registro, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

// Each record of `turno` in `pasta` for this account and project, but those whose id is in
// `pular`: valid names only, within the record's size, their id matching their name.
void cadaRegistroDoTurno(const QString& pasta, const QString& conta, const QString& projeto,
                         const QString& turno, const QSet<QString>& pular,
                         const std::function<void(const Json&)>& cada) {
    static const QRegularExpression nomeValido(u"^[a-f0-9]{64}\\.json$"_s);
    for (const QString& nome :
         QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted)) {
        if (!nomeValido.match(nome).hasMatch() || pular.contains(nome.chopped(5))) continue;
        const std::optional<QByteArray> bytes = lerRegistro(QDir(pasta).filePath(nome));
        if (!bytes || bytes->size() > kLimiteDoRegistro) continue;
        const std::optional<Json> registro = objetoUtf8(*bytes);
        if (!registro) continue;
        if (textoDoRegistro(*registro, "id") != nome.chopped(5) ||
            textoDoRegistro(*registro, "conta") != conta ||
            textoDoRegistro(*registro, "projeto") != projeto || textoDoRegistro(*registro, "turno") != turno)
            continue;
        cada(*registro);
    }
}

} // namespace

QCoro::Task<QList<RegistroCheckpointComando>>
CheckpointsComandos::listar(std::shared_ptr<EscopoCheckpointComando> escopo) {
    co_return co_await _lerRegistros(std::move(escopo), std::nullopt);
}

QCoro::Task<QList<RegistroCheckpointComando>>
CheckpointsComandos::_lerRegistros(std::shared_ptr<EscopoCheckpointComando> escopo,
                                   std::optional<QString> soId) {
    escopo->conferir();
    const QString pasta = pastaDosRegistros(*escopo);
    QList<RegistroCheckpointComando> lista;
    if (!QFileInfo(pasta).isDir() || QFileInfo(pasta).isSymLink()) co_return lista;
    escopo->conferir();
    const QString chave = escopo->chave();
    const QString identidade = escopo->projeto.identidadeNoCatalogo();
    const QString raiz = QDir::cleanPath(escopo->projeto.caminho);
    static const QRegularExpression nomeValido(u"^[a-f0-9]{64}\\.json$"_s);
    static const QRegularExpression comandoValido(u"^[A-Za-z0-9_.:-]{1,300}$"_s);
    // Records are never deleted: the newest files come first, so that the 100 listed are the
    // latest commands rather than whichever the folder yields first. A restore reads its own
    // record by name, so an older one stays restorable.
    QStringList nomes;
    if (soId)
        nomes << *soId + u".json"_s;
    else
        nomes = QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Time);
    for (const QString& nome : nomes) {
        if (lista.size() >= kRegistrosListados) break;
        if (!nomeValido.match(nome).hasMatch()) continue;
        const std::optional<QByteArray> bytes = lerRegistro(QDir(pasta).filePath(nome));
        if (!bytes) continue;
        if (escopo->validar) escopo->validar();
        if (escopo->conta.trimmed().isEmpty() || !escopo->permitido || !escopo->permitido())
            throw ErroDeEstado(u"command_checkpoint_not_authorized"_s);
        if (bytes->size() > kLimiteDoRegistro) continue;
        const std::optional<Json> registro = objetoUtf8(*bytes);
        if (!registro) continue;
        bool chavesConhecidas = true;
        for (auto it = registro->begin(); it != registro->end(); ++it)
            chavesConhecidas =
                chavesConhecidas && chavesDoRegistro().contains(QString::fromStdString(it.key()));
        if (!chavesConhecidas) continue;
        // A point is read only to prove it; a bad one ends the listing.
        if (const Json* ponto = json::campo(*registro, "ponto")) {
            if (!ponto->is_object()) continue;
            PontoGitProjeto::ler(*ponto);
        }
        const QString id = nome.chopped(5);
        auto texto = [&](const char* k) {
            const Json* v = json::campo(*registro, k);
            return v && v->is_string() ? json::qs(*v) : QString();
        };
        const Json* versao = json::campo(*registro, "v");
        if (texto("id") != id || !comandoValido.match(texto("comando")).hasMatch() || !versao ||
            !versao->is_number_integer() || versao->get<qint64>() != 1 || texto("conta") != chave ||
            texto("projeto") != identidade || texto("estado") != u"capturado")
            continue;
        const Json* bruto = json::campo(*registro, "checkpoint");
        const std::optional<CheckpointDoTurno> checkpoint =
            bruto ? CheckpointDoTurno::deJson(*bruto) : std::nullopt;
        if (!checkpoint || checkpoint->arquivos.size() > kArquivosPorCheckpoint ||
            checkpoint->id != u"comando-"_s + id)
            continue;
        const QString pastaDoTurno = hex(checkpoint->id.toUtf8());
        for (const ArquivoDoCheckpoint& a : checkpoint->arquivos) {
            const std::optional<QString> relativo =
                a.caminhoDestino.isEmpty() ? nucleo::Cerca::abaixo(raiz, a.caminho) : std::nullopt;
            const bool seguro = relativo && *relativo != u"." && caminhoSeguro(*relativo);
            if (!seguro || a.referencia != pastaDoTurno + u'/' + hex(a.caminho.toUtf8()) + u".bin"_s)
                throw invalido();
        }
        lista << RegistroCheckpointComando{id, *checkpoint};
    }
    co_return lista;
}

int CheckpointsComandos::semCapturaDoTurno(const EscopoCheckpointComando& escopo,
                                           const QString& turno) const {
    const QString pasta = pastaDosRegistros(escopo);
    if (turno.isEmpty() || !QFileInfo(pasta).isDir() || QFileInfo(pasta).isSymLink()) return 0;
    QSet<QString> esperando;
    for (const Pendente& p : _tickets)
        esperando.insert(p.registro);
    int n = 0;
    cadaRegistroDoTurno(pasta, escopo.chave(), escopo.projeto.identidadeNoCatalogo(), turno, esperando,
                        [&n](const Json& registro) {
                            if (textoDoRegistro(registro, "estado") == u"aguardando_codigo_final") ++n;
                        });
    return n;
}

QStringList CheckpointsComandos::naoGuardadosDoTurno(const EscopoCheckpointComando& escopo,
                                                     const QString& turno) const {
    const QString pasta = pastaDosRegistros(escopo);
    if (turno.isEmpty() || !QFileInfo(pasta).isDir() || QFileInfo(pasta).isSymLink()) return {};
    QSet<QString> nomes;
    cadaRegistroDoTurno(pasta, escopo.chave(), escopo.projeto.identidadeNoCatalogo(), turno, {},
                        [&nomes](const Json& registro) {
                            const Json* lista = json::campo(registro, "nao_guardados");
                            if (!lista || !lista->is_array()) return;
                            for (const Json& n : *lista)
                                if (n.is_string() && !json::qs(n).isEmpty()) nomes.insert(json::qs(n));
                        });
    QStringList r(nomes.cbegin(), nomes.cend());
    r.sort();
    return r;
}

QCoro::Task<ResultadoDeRestauracao>
CheckpointsComandos::restaurar(std::shared_ptr<EscopoCheckpointComando> escopo, QString id) {
    escopo->conferir();
    if (escopo->projeto.naRede() || (escopo->projeto.remoto() && !escopo->cliente))
        throw ErroDeEstado(u"unknown_command_checkpoint"_s);
    std::function<QCoro::Task<ResultadoDeRestauracao>(Zona)> corpo = [this, escopo, id](Zona zona) {
        return _restaurarAutorizado(escopo, id, zona);
    };
    std::function<void()> conferir = [escopo] { escopo->conferir(); };
    co_return co_await _anfitriao.permissoes().rodarComEscritaAutorizada<ResultadoDeRestauracao>(
        escopo->zona, QDir::cleanPath(escopo->projeto.caminho), std::move(corpo),
        escopo->projeto.identidadeNoCatalogo(), std::move(conferir));
}

QCoro::Task<ResultadoDeRestauracao>
CheckpointsComandos::_restaurarAutorizado(std::shared_ptr<EscopoCheckpointComando> escopo, QString id,
                                          Zona zona) {
    escopo->conferir();
    std::optional<RegistroCheckpointComando> registro;
    static const QRegularExpression idValido(u"^[a-f0-9]{64}$"_s);
    if (idValido.match(id).hasMatch())
        for (RegistroCheckpointComando& r : co_await _lerRegistros(escopo, id))
            if (r.id == id) registro = std::move(r);
    if (!registro) throw ErroDeEstado(u"unknown_command_checkpoint"_s);

    AcessoAosArquivos acesso =
        escopo->projeto.remoto()
            ? acesso_do_projeto::porSftp(_anfitriao, zona, escopo->projeto, escopo->cliente)
            : acesso_do_projeto::paraDesfazer(_anfitriao, zona, escopo->projeto);
    OpcoesDeRestauracao opcoes;
    opcoes.validar = [this, escopo, zona] {
        escopo->conferir();
        _anfitriao.permissoes().validarEscopoDeEscrita(zona);
    };
    // The present content as the project's own reader gives it: a second witness of what
    // the restore is about to replace.
    opcoes.lerAtual = [this, escopo, zona](QString caminho) -> QCoro::Task<EstadoDoArquivo> {
        escopo->conferir();
        const std::optional<QByteArray> bytes =
            co_await escopo->lerAtual(_anfitriao.permissoes(), zona, caminho);
        if (!bytes) co_return EstadoDoArquivo{};
        co_return EstadoDoArquivo{*bytes, true};
    };
    const CheckpointDoTurno capturado = registro->checkpoint;
    opcoes.antesDeRestaurar = [this, escopo, capturado, zona](QString caminho) -> QCoro::Task<> {
        escopo->conferir();
        const std::optional<QByteArray> agora =
            co_await escopo->lerAtual(_anfitriao.permissoes(), zona, caminho);
        for (const ArquivoDoCheckpoint& a : capturado.arquivos)
            if (Checkpoints::mesmoCaminho(a.caminho, caminho) &&
                Checkpoints::hashEstado(agora) != a.hashDepois)
                throw ErroDeEstado(u"command_checkpoint_restore_conflict"_s);
        co_return;
    };
    const ResultadoDeRestauracao resultado =
        co_await Checkpoints::restaurarEm(std::move(acesso), registro->checkpoint, std::move(opcoes));
    escopo->conferir();

    // The record keeps the checkpoint as the restore left it.
    const QString pasta = pastaDosRegistros(*escopo);
    const QString arquivo = QDir(pasta).filePath(id + u".json"_s);
    const QFileInfo info(arquivo);
    if (info.isSymLink() || !info.isFile()) throw invalido();
    const std::optional<QByteArray> bytes = lerRegistro(arquivo);
    escopo->conferir();
    if (!bytes) throw invalido();
    if (bytes->size() > kLimiteDoRegistro) throw ErroDeEstado(u"command_checkpoint_metadata_limit"_s);
    std::optional<Json> gravado = objetoUtf8(*bytes);
    auto texto = [&](const char* k) {
        const Json* v = gravado ? json::campo(*gravado, k) : nullptr;
        return v && v->is_string() ? json::qs(*v) : QString();
    };
    if (!gravado || texto("id") != id || texto("conta") != escopo->chave() ||
        texto("projeto") != escopo->projeto.identidadeNoCatalogo())
        throw invalido();
    (*gravado)["checkpoint"] = registro->checkpoint.paraJson();
    escopo->conferir();
    co_await gravarRegistro(pasta, id, *gravado);
    escopo->conferir();
    co_return resultado;
}
