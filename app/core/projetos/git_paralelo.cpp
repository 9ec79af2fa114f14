#include "core/projetos/git_paralelo.h"

#include "core/base/espera_com_prazo.h"
#include "core/nucleo/processo.h"
#include "core/texto/idioma.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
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

QString FalhaGitParalelo::frase() const {
    static const QMap<QString, QString> frases{
        {u"config_git"_s, u"Não foi possível validar a configuração do Git."_s},
        {u"comando_git"_s, u"Não foi possível validar a configuração do Git."_s},
        {u"assinatura_git"_s, u"Este repositório exige commits assinados. Faça esta operação no terminal."_s},
        {u"filtro_git"_s, u"Este repositório usa filtros Git. Faça esta operação no terminal."_s},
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
    if (codigo == u"git") return idioma::t(u"Git: "_s) + detalhe;
    const auto i = frases.constFind(codigo);
    if (i != frases.cend()) return idioma::t(*i);
    return idioma::t(u"Git"_s) + u": "_s + detalhe;
}

PrazoDoGitEsgotado::PrazoDoGitEsgotado(qint64 ms) : std::runtime_error("Prazo do Git esgotado"), prazoMs(ms) {}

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

// What one process gave back before decoding.
struct Bruto {
    qint64 pid = 0;
    int codigo = -1;
    QByteArray saida;
    QByteArray erro;
    bool cortado = false;
};

// Starts one resolved program through the process runner and collects its output, each
// stream capped at `limite` bytes: past it the run is stopped and marked cut. `restanteMs`
// is what is left of the caller's deadline.
QCoro::Task<Bruto> executarProcessoBruto(QString executavel, QStringList argumentos, QString pasta,
                                         QMap<QString, QString> ambiente, qint64 restanteMs, qint64 prazoMs,
                                         qint64 limite) {
    const QString programa = resolverExecutavelGit(executavel, ambiente);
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
    const nucleo::Resultado r = co_await nucleo::executar(std::move(pedido), nucleo::Limites{limite, restanteMs});
    if (!r.iniciou) throw std::runtime_error(QString(executavel + u": "_s + r.erroDeInicio).toStdString());
    if (r.prazoEsgotado) throw PrazoDoGitEsgotado(prazoMs);
    Bruto b;
    b.codigo = r.codigo;
    b.saida = r.saida;
    b.erro = r.erro;
    b.cortado = r.saidaExcedeu;
    co_return b;
}

// The same, capped and decoded.
QCoro::Task<ResultadoDeProcesso> executarProcessoGit(QString executavel, QStringList argumentos, QString pasta,
                                                     QMap<QString, QString> ambiente, qint64 restanteMs,
                                                     qint64 prazoMs) {
    const Bruto b = co_await executarProcessoBruto(std::move(executavel), std::move(argumentos), std::move(pasta),
                                                   std::move(ambiente), restanteMs, prazoMs, kLimiteDeBytes);
    ResultadoDeProcesso r;
    r.pid = b.pid;
    r.codigo = b.codigo;
    r.saida = decodificar(b.saida, r.utf8GitInvalido);
    r.erro = decodificar(b.erro, r.utf8GitInvalido);
    r.saidaGitTruncada = b.cortado;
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
    throw FalhaGitParalelo(u"cli_git_ausente"_s, nome);
}

QStringList prefixoSeguroGit() {
    return {u"--no-pager"_s,
            u"-c"_s,
            u"core.hooksPath=/dev/null"_s,
            u"-c"_s,
            u"core.fsmonitor=false"_s,
            u"-c"_s,
            u"core.untrackedCache=false"_s,
            u"-c"_s,
            u"submodule.recurse=false"_s,
            u"-c"_s,
            u"fetch.recurseSubmodules=false"_s,
            u"-c"_s,
            u"push.recurseSubmodules=no"_s,
            u"-c"_s,
            u"credential.helper="_s,
            u"-c"_s,
            u"core.askPass="_s,
            // A repository's own signature programs never run: not to show a signature in a
            // log, not to check one.
            u"-c"_s,
            u"log.showSignature=false"_s,
            u"-c"_s,
            u"gpg.program=false"_s,
            u"-c"_s,
            u"gpg.ssh.program=false"_s,
            u"-c"_s,
            u"gpg.x509.program=false"_s};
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
    return {u"config"_s, u"--null"_s, u"--name-only"_s, u"--get-regexp"_s,
            u"^(filter\\..*\\.(clean|smudge|process)|merge\\..*\\.driver|core\\.sshcommand)$"_s};
}

QStringList neutralizadoresDe(const QString& nomes) {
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

// The safety prefix for one git command: the fixed options, after the signing check, with
// the repository's filters, merge drivers and ssh command switched off.
QCoro::Task<QStringList> prefixoPara(QStringList argumentos, QString pasta, QMap<QString, QString> base,
                                     QElapsedTimer relogio, qint64 prazoMs) {
    QStringList prefixo = prefixoSeguroGit();
    const bool assina = !argumentos.contains(u"--abort"_s) &&
                        std::any_of(argumentos.cbegin(), argumentos.cend(),
                                    [](const QString& a) { return comandosQueAssinam().contains(a); });
    if (assina) {
        const QStringList pergunta = prefixo + QStringList{u"config"_s, u"--bool"_s, u"--get"_s, u"commit.gpgSign"_s};
        const qint64 ms = restante(relogio, prazoMs);
        const ResultadoDeProcesso r = co_await executarProcessoGit(u"git"_s, pergunta, pasta, base, ms, prazoMs);
        if (r.codigo != 0 && r.codigo != 1) throw FalhaGitParalelo(u"config_git"_s);
        if (r.saida.trimmed() == u"true") throw FalhaGitParalelo(u"assinatura_git"_s);
    }
    const QStringList pergunta = prefixo + perguntaDosProgramasDoRepositorio();
    const qint64 ms = restante(relogio, prazoMs);
    const ResultadoDeProcesso r = co_await executarProcessoGit(u"git"_s, pergunta, pasta, base, ms, prazoMs);
    if ((r.codigo != 0 && r.codigo != 1) || r.saidaGitTruncada || r.utf8GitInvalido)
        throw FalhaGitParalelo(u"config_git"_s);
    prefixo << neutralizadoresDe(r.saida);
    co_return prefixo;
}

const QRegularExpression& filtroRecusado() {
    static const QRegularExpression filtro(u"(?:clean|smudge) filter '.+' failed"_s);
    return filtro;
}

} // namespace

QCoro::Task<ResultadoDeProcesso> executarGitLocalCom(QString executavel, QStringList argumentos, QString pasta,
                                                     QMap<QString, QString> ambiente, qint64 prazoMs) {
    QElapsedTimer relogio;
    relogio.start();
    const QMap<QString, QString> base = ambienteBaseGit();
    QStringList prefixo;
    if (executavel == u"git") prefixo = co_await prefixoPara(argumentos, pasta, base, relogio, prazoMs);
    QMap<QString, QString> env = base;
    for (auto i = ambiente.cbegin(); i != ambiente.cend(); ++i)
        env.insert(i.key(), i.value());
    const QStringList tudo = prefixo + argumentos;
    const qint64 ms = restante(relogio, prazoMs);
    ResultadoDeProcesso r = co_await executarProcessoGit(executavel, tudo, pasta, env, ms, prazoMs);
    if (r.codigo != 0 && filtroRecusado().match(r.erro).hasMatch()) throw FalhaGitParalelo(u"filtro_git"_s);
    co_return r;
}

QCoro::Task<ResultadoBrutoDeGit> executarGitBruto(QStringList argumentos, QString pasta,
                                                 QHash<QString, QString> ambiente) {
    QElapsedTimer relogio;
    relogio.start();
    const QMap<QString, QString> base = ambienteBaseGit();
    const QStringList prefixo = co_await prefixoPara(argumentos, pasta, base, relogio, kPrazoMs);
    QMap<QString, QString> env = base;
    for (auto i = ambiente.cbegin(); i != ambiente.cend(); ++i)
        env.insert(i.key(), i.value());
    const QStringList tudo = prefixo + argumentos;
    const qint64 ms = restante(relogio, kPrazoMs);
    const Bruto b = co_await executarProcessoBruto(u"git"_s, tudo, pasta, env, ms, kPrazoMs, kLimiteBrutoDeBytes);
    // A blob or listing cut short would be taken for the whole one.
    if (b.cortado) throw FalhaGitParalelo(u"saida_git_incompleta"_s);
    ResultadoBrutoDeGit r;
    r.codigo = b.codigo;
    r.saida = b.saida;
    r.erro = QString::fromUtf8(b.erro);
    if (r.codigo != 0 && filtroRecusado().match(r.erro).hasMatch()) throw FalhaGitParalelo(u"filtro_git"_s);
    co_return r;
}

QCoro::Task<ResultadoDeProcesso> executarGitLocal(QString executavel, QStringList argumentos, QString pasta) {
    const QMap<QString, QString> nada;
    co_return co_await executarGitLocalCom(std::move(executavel), std::move(argumentos), std::move(pasta), nada,
                                           kPrazoMs);
}

bool referenciaGitSegura(const QString& nome) {
    static const QRegularExpression forma(u"^[A-Za-z0-9][A-Za-z0-9._/-]{0,180}$"_s);
    if (!forma.match(nome).hasMatch() || nome.contains(u".."_s) || nome.contains(u"//"_s) || nome.endsWith(u'/') ||
        nome.endsWith(u'.'))
        return false;
    for (const QString& parte : nome.split(u'/'))
        if (parte.startsWith(u'.') || parte.endsWith(u".lock"_s)) return false;
    return true;
}

} // namespace git_paralelo
