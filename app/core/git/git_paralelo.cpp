#include "core/git/git_paralelo.h"

#include "core/nucleo/cerca.h"
#include "core/nucleo/git.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/processo.h"
#include "core/texto/idioma.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <memory>

using namespace Qt::StringLiterals;

FalhaGitParalelo::FalhaGitParalelo(QString c, QString d)
    : std::runtime_error((d.isEmpty() ? c : c + u": "_s + d).toStdString()), codigo(std::move(c)),
      detalhe(std::move(d)) {}

QString FalhaGitParalelo::toString() const {
    return detalhe.isEmpty() ? codigo : codigo + u": "_s + detalhe;
}

QString FalhaGitParalelo::fraseDe(const QString& codigo) {
    static const QMap<QString, QString> frases{
        {u"config_git"_s, u"Não foi possível validar a configuração do Git."_s},
        {u"comando_git"_s, u"Não foi possível validar a configuração do Git."_s},
        {u"assinatura_git"_s, u"Este repositório exige commits assinados. Faça esta operação no terminal."_s},
        {u"filtro_git"_s, u"Este repositório usa filtros Git. Faça esta operação no terminal."_s},
        {u"programa_remoto_git"_s, u"Este repositório define um programa próprio para o outro lado do "
                                   u"remoto, que o Lumora não executa. "
                                   u"Faça esta operação no terminal."_s},
        {u"transporte_git_recusado"_s,
         u"O Lumora só fala com remotos por HTTPS ou SSH. Para este remoto, use o terminal."_s},
        {u"cli_git_ausente"_s,
         u"Instale Git e a ferramenta oficial do GitHub ou GitLab no computador executor."_s},
        {u"saida_git_incompleta"_s, u"A saída do Git está incompleta ou não é texto."_s},
        {u"transporte_git"_s, u"Não foi possível validar a conexão segura do Git."_s},
        {u"host_git"_s, u"Use um origin do GitHub ou GitLab correspondente à credencial."_s},
        {u"token_git"_s, u"Informe um token válido para guardar no cofre do sistema."_s},
        {u"conta"_s, u"A conta mudou. Abra a tarefa novamente."_s},
        {u"permissoes_git"_s, u"Não foi possível preservar as permissões do arquivo."_s},
        {u"raiz_do_repositorio"_s, u"Abra a pasta raiz do repositório Git."_s},
        {u"alteracoes_pendentes"_s, u"Revise e registre as alterações pendentes antes de continuar."_s},
        {u"operacao_pendente"_s, u"Conclua ou aborte o merge ou rebase pendente."_s},
        {u"sem_operacao"_s, u"Não há merge ou rebase pendente."_s},
        {u"branch_base"_s, u"Selecione uma branch base antes de criar a tarefa."_s},
        {u"raiz_privada"_s, u"Escolha uma pasta de worktrees fora do projeto."_s},
        {u"destino_mudou"_s, u"A branch original mudou. Volte à branch base antes de integrar."_s},
        {u"area_divergente"_s, u"A área da tarefa mudou. Confira a branch e o repositório."_s},
        {u"projeto_local"_s, u"Abra um projeto Git local no aplicativo para computador."_s},
        {u"fila_cheia"_s, u"A fila está cheia. Conclua ou cancele uma tarefa."_s},
        {u"tarefa_viva"_s, u"Pause ou conclua o agente antes de alterar o Git."_s},
    };
    const auto i = frases.constFind(codigo);
    return i != frases.cend() ? idioma::t(*i) : QString();
}

QString FalhaGitParalelo::frase() const {
    if (codigo == u"git") return idioma::t(u"Git: "_s) + detalhe;
    const QString propria = fraseDe(codigo);
    // What the repository set, so the person knows what to look at (shown as plain text).
    if ((codigo == u"programa_remoto_git" || codigo == u"transporte_git_recusado") && !detalhe.isEmpty())
        return propria + u" ("_s + detalhe + u')';
    if (!propria.isEmpty()) return propria;
    return idioma::t(u"Git"_s) + u": "_s + detalhe;
}

PrazoDoGitEsgotado::PrazoDoGitEsgotado(qint64 ms)
    : std::runtime_error("Prazo do Git esgotado"), prazoMs(ms) {}

namespace git_paralelo {

namespace {

QString decodificar(const QByteArray& bytes, bool& invalido) {
    QStringDecoder estrito(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = estrito.decode(bytes);
    if (estrito.hasError()) {
        invalido = true;
        // Qt's decoder already put U+FFFD in place of each malformed sequence.
        QStringDecoder substituindo(QStringDecoder::Utf8);
        texto = substituindo.decode(bytes);
    }
    return texto;
}

qint64 restante(const QElapsedTimer& relogio, qint64 prazoMs) {
    const qint64 r = prazoMs - relogio.elapsed();
    if (r <= 0) throw PrazoDoGitEsgotado(prazoMs);
    return r;
}

// Whether `executavel` is git, by its name or a path to it (a link included): git starts only
// through the kernel's executor, never as a plain program.
bool ehGit(const QString& executavel) {
    if (executavel == u"git") return true;
    if (!executavel.contains(u'/')) return false;
    return QFileInfo(executavel).fileName() == u"git" ||
           QFileInfo(nucleo::caminhoReal(executavel)).fileName() == u"git";
}

// The one start of a program that is not git (the hosts' own tools, gh and glab): through the
// process runner, found on the PATH of `ambiente` when named bare, with the variables that
// keep it and any git it starts from stopping to ask. Each stream is capped at kLimiteDeBytes:
// past it the run is stopped and its output marked cut. `restanteMs` is what is left of the
// caller's deadline.
QCoro::Task<ResultadoDeProcesso> executarOutroPrograma(QString executavel, QStringList argumentos,
                                                       QString pasta, QMap<QString, QString> ambiente,
                                                       qint64 restanteMs, qint64 prazoMs) {
    const QString programa = resolverExecutavelGit(executavel, ambiente);
    // A bare name that led to git on this PATH is refused: git runs only through the executor.
    if (ehGit(programa)) throw FalhaGitParalelo(u"comando_git"_s, executavel);
    if (executavel == u"glab") {
        ambiente.insert(u"GLAB_SEND_TELEMETRY"_s, u"false"_s);
        ambiente.insert(u"GLAB_CHECK_UPDATE"_s, u"false"_s);
        ambiente.insert(u"GLAB_SHOW_WHATS_NEW"_s, u"false"_s);
        ambiente.insert(u"GLAB_NO_PROMPT"_s, u"1"_s);
    }
    ambiente.insert(u"GIT_TERMINAL_PROMPT"_s, u"0"_s);
    ambiente.insert(u"GIT_EDITOR"_s, u"true"_s);
    ambiente.insert(u"GIT_SEQUENCE_EDITOR"_s, u"true"_s);
    ambiente.insert(u"GIT_MERGE_AUTOEDIT"_s, u"no"_s);
    nucleo::Pedido pedido;
    pedido.programa = programa;
    pedido.argumentos = std::move(argumentos);
    pedido.pasta = std::move(pasta);
    pedido.ambiente = std::move(ambiente);
    const nucleo::Resultado p =
        co_await nucleo::executar(std::move(pedido), nucleo::Limites{kLimiteDeBytes, restanteMs});
    if (!p.iniciou) throw std::runtime_error(QString(executavel + u": "_s + p.erroDeInicio).toStdString());
    if (p.prazoEsgotado) throw PrazoDoGitEsgotado(prazoMs);
    ResultadoDeProcesso r;
    r.pid = p.pid;
    r.codigo = p.codigo;
    r.saida = decodificar(p.saida, r.utf8GitInvalido);
    r.erro = decodificar(p.erro, r.utf8GitInvalido);
    r.saidaGitTruncada = p.saidaExcedeu;
    co_return r;
}

const QStringList& comandosQueAssinam() {
    static const QStringList c{u"commit"_s, u"merge"_s, u"rebase"_s, u"cherry-pick"_s, u"revert"_s, u"am"_s};
    return c;
}

} // namespace

QMap<QString, QString> ambienteBaseGit(const QMap<QString, QString>& aplicacao) {
    return nucleo::ambienteBase(aplicacao);
}

QMap<QString, QString> ambienteBaseGit() {
    return nucleo::ambienteBase();
}

QString resolverExecutavelGit(const QString& nome, const QMap<QString, QString>& ambiente) {
    if (nome != u"git" && nome != u"gh" && nome != u"glab") return nome;
    const QString real = nucleo::localizarPrograma(nome, ambiente);
    if (real.isEmpty()) throw FalhaGitParalelo(u"cli_git_ausente"_s, nome);
    return real;
}

QStringList prefixoSeguroGit() {
    return nucleo::opcoesFixasDoGit();
}

ResultadoDeProcesso resultadoProcessoGit(qint64 pid, int codigo, QString saida, QString erro, bool truncada,
                                         bool utf8Invalido) {
    ResultadoDeProcesso r;
    r.pid = pid;
    r.codigo = codigo;
    r.saida = std::move(saida);
    r.erro = std::move(erro);
    r.saidaGitTruncada = truncada;
    r.utf8GitInvalido = utf8Invalido;
    return r;
}

QStringList perguntaDosProgramasDoRepositorio() {
    return nucleo::perguntaDosProgramasDoGit();
}

QStringList neutralizadoresDe(const QString& nomes) {
    return nucleo::neutralizadoresDoGit(nomes);
}

namespace {

const QRegularExpression& filtroRecusado() {
    static const QRegularExpression filtro(u"(?:clean|smudge) filter '.+' failed"_s);
    return filtro;
}

// Git refused the remote's transport (only HTTPS and SSH are allowed): its name.
const QRegularExpression& transporteRecusado() {
    static const QRegularExpression transporte(u"transport '([^']*)' not allowed"_s);
    return transporte;
}

// One git run through the kernel's executor, its failures as this runner's: the time as
// PrazoDoGitEsgotado, a configuration that could not be read as "config_git". Output past
// `teto` comes back marked (`saidaExcedeu`). `programa`: a path to git, empty for the one on
// the PATH.
QCoro::Task<nucleo::ResultadoGit> rodarGit(QString programa, QStringList argumentos, QString pasta,
                                           QMap<QString, QString> ambiente,
                                           std::optional<QStringList> neutralizadores, QElapsedTimer relogio,
                                           qint64 prazoMs, qint64 teto) {
    nucleo::PedidoGit pedido;
    pedido.programa = std::move(programa);
    pedido.argumentos = std::move(argumentos);
    pedido.pasta = std::move(pasta);
    pedido.ambiente = std::move(ambiente);
    pedido.neutralizadores = std::move(neutralizadores);
    pedido.limites = nucleo::Limites{teto, restante(relogio, prazoMs)};
    nucleo::ResultadoGit r = co_await nucleo::executarGit(std::move(pedido));
    switch (r.falha) {
    case nucleo::FalhaDoGit::nenhuma:
    case nucleo::FalhaDoGit::saidaExcedeu:
        break;
    case nucleo::FalhaDoGit::ausente:
        throw FalhaGitParalelo(u"cli_git_ausente"_s, u"git"_s);
    case nucleo::FalhaDoGit::naoIniciou:
        throw std::runtime_error(QString(u"git: "_s + r.erroDeInicio).toStdString());
    case nucleo::FalhaDoGit::configuracao:
        throw FalhaGitParalelo(u"config_git"_s);
    case nucleo::FalhaDoGit::prazoEsgotado:
        throw PrazoDoGitEsgotado(prazoMs);
    case nucleo::FalhaDoGit::programaDoRemoto:
        throw FalhaGitParalelo(u"programa_remoto_git"_s, r.programasDoRemoto.join(u", "_s));
    }
    co_return r;
}

// A command that may sign asks first whether the repository wants signed commits, which
// this runner cannot make.
QCoro::Task<> conferirAssinatura(QString programa, const QStringList& argumentos, QString pasta,
                                 QElapsedTimer relogio, qint64 prazoMs) {
    const bool assina = !argumentos.contains(u"--abort"_s) &&
                        std::any_of(argumentos.cbegin(), argumentos.cend(),
                                    [](const QString& a) { return comandosQueAssinam().contains(a); });
    if (!assina) co_return;
    // A configuration read runs no program of the repository: no query before it.
    const QStringList pergunta{u"config"_s, u"--bool"_s, u"--get"_s, u"commit.gpgSign"_s};
    const nucleo::ResultadoGit r =
        co_await rodarGit(programa, pergunta, pasta, {}, QStringList{}, relogio, prazoMs, kLimiteDeBytes);
    if (r.falha != nucleo::FalhaDoGit::nenhuma || (r.codigo != 0 && r.codigo != 1))
        throw FalhaGitParalelo(u"config_git"_s);
    if (QString::fromUtf8(r.saida).trimmed() == u"true") throw FalhaGitParalelo(u"assinatura_git"_s);
}

} // namespace

QCoro::Task<ResultadoDeProcesso> executarGitLocalCom(QString executavel, QStringList argumentos,
                                                     QString pasta, QMap<QString, QString> ambiente,
                                                     qint64 prazoMs) {
    QElapsedTimer relogio;
    relogio.start();
    if (!ehGit(executavel)) {
        QMap<QString, QString> env = ambienteBaseGit();
        for (auto i = ambiente.cbegin(); i != ambiente.cend(); ++i)
            env.insert(i.key(), i.value());
        const qint64 ms = restante(relogio, prazoMs);
        co_return co_await executarOutroPrograma(executavel, argumentos, pasta, env, ms, prazoMs);
    }
    const QString programa = executavel == u"git" ? QString() : executavel;
    co_await conferirAssinatura(programa, argumentos, pasta, relogio, prazoMs);
    const nucleo::ResultadoGit g = co_await rodarGit(programa, argumentos, pasta, ambiente, std::nullopt,
                                                     relogio, prazoMs, kLimiteDeBytes);
    ResultadoDeProcesso r;
    r.pid = g.pid;
    r.codigo = g.codigo;
    r.saida = decodificar(g.saida, r.utf8GitInvalido);
    r.erro = decodificar(g.erro, r.utf8GitInvalido);
    r.saidaGitTruncada = g.falha == nucleo::FalhaDoGit::saidaExcedeu;
    if (r.codigo != 0 && filtroRecusado().match(r.erro).hasMatch()) throw FalhaGitParalelo(u"filtro_git"_s);
    if (r.codigo != 0)
        if (const QRegularExpressionMatch m = transporteRecusado().match(r.erro); m.hasMatch())
            throw FalhaGitParalelo(u"transporte_git_recusado"_s, m.captured(1));
    co_return r;
}

QCoro::Task<ResultadoBrutoDeGit> executarGitBruto(QStringList argumentos, QString pasta,
                                                  QHash<QString, QString> ambiente) {
    QElapsedTimer relogio;
    relogio.start();
    QMap<QString, QString> env;
    for (auto i = ambiente.cbegin(); i != ambiente.cend(); ++i)
        env.insert(i.key(), i.value());
    co_await conferirAssinatura(QString(), argumentos, pasta, relogio, kPrazoMs);
    const nucleo::ResultadoGit g = co_await rodarGit(QString(), argumentos, pasta, env, std::nullopt, relogio,
                                                     kPrazoMs, kLimiteBrutoDeBytes);
    // A blob or listing cut short would be taken for the whole one.
    if (g.falha == nucleo::FalhaDoGit::saidaExcedeu) throw FalhaGitParalelo(u"saida_git_incompleta"_s);
    ResultadoBrutoDeGit r;
    r.codigo = g.codigo;
    r.saida = g.saida;
    r.erro = QString::fromUtf8(g.erro);
    if (r.codigo != 0 && filtroRecusado().match(r.erro).hasMatch()) throw FalhaGitParalelo(u"filtro_git"_s);
    co_return r;
}

QCoro::Task<bool> copiarIndicePrivado(QString pasta, QString destino, QHash<QString, QString> ambiente) {
    const QStringList args{u"rev-parse"_s, u"--path-format=absolute"_s, u"--git-path"_s, u"index"_s};
    const ResultadoBrutoDeGit r = co_await executarGitBruto(args, pasta, ambiente);
    const QString caminho = QString::fromUtf8(r.saida).trimmed();
    if (r.codigo != 0 || caminho.isEmpty()) co_return false;
    // An index is a few hundred bytes per tracked file: a quarter of a GiB is far past any real one.
    constexpr qint64 kTetoDoIndice = 268'435'456;
    const QFileInfo info(QDir(pasta).absoluteFilePath(caminho));
    QByteArray bytes;
    try {
        const nucleo::Cerca pastaDoIndice(info.path());
        if (!pastaDoIndice.existe(info.fileName())) co_return true;
        bytes = pastaDoIndice.ler(info.fileName(), kTetoDoIndice);
    } catch (const nucleo::ForaDaCerca&) {
        co_return true;
    } catch (const nucleo::LeituraExcedida&) {
        co_return true;
    }
    const QFileInfo alvo(destino);
    nucleo::Cerca(alvo.path()).gravar(alvo.fileName(), bytes);
    co_return true;
}

QCoro::Task<ResultadoDeProcesso> executarGitLocal(QString executavel, QStringList argumentos, QString pasta) {
    const QMap<QString, QString> nada;
    co_return co_await executarGitLocalCom(std::move(executavel), std::move(argumentos), std::move(pasta),
                                           nada, kPrazoMs);
}

bool referenciaGitSegura(const QString& nome) {
    static const QRegularExpression forma(u"^[A-Za-z0-9][A-Za-z0-9._/-]{0,180}$"_s);
    if (!forma.match(nome).hasMatch() || nome.contains(u".."_s) || nome.contains(u"//"_s) ||
        nome.endsWith(u'/') || nome.endsWith(u'.'))
        return false;
    for (const QString& parte : nome.split(u'/'))
        if (parte.startsWith(u'.') || parte.endsWith(u".lock"_s)) return false;
    return true;
}

} // namespace git_paralelo
