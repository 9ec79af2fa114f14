#include "core/git/credenciais_git.h"

#include "data/store.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <cstdlib>

using namespace Qt::StringLiterals;

struct CredenciaisGit::Estado {
    QString dono;
    std::function<QString()> donoAtual;
    LerSegredo lerSegredo;
    GravarSegredo gravarSegredo;
    ExecutorComAmbiente executarProcesso;
    bool descartada = false;

    void conferir() {
        if (dono.isEmpty() || !donoAtual || donoAtual() != dono) descartada = true;
        if (descartada) throw FalhaGitParalelo(u"conta"_s);
    }
};

namespace {

QCoro::Task<ResultadoDeProcesso> executarLocal(QString executavel, QStringList argumentos, QString pasta,
                                               QMap<QString, QString> ambiente) {
    co_return co_await git_paralelo::executarGitLocalCom(std::move(executavel), std::move(argumentos),
                                                         std::move(pasta), std::move(ambiente),
                                                         git_paralelo::kPrazoMs);
}

// The names of a configuration query; "config_git" when git's answer cannot be trusted.
QStringList nomesDaConsulta(const ResultadoDeProcesso& r) {
    if ((r.codigo != 0 && r.codigo != 1) || r.saidaGitTruncada || r.utf8GitInvalido)
        throw FalhaGitParalelo(u"config_git"_s);
    return r.saida.split(QChar(0), Qt::SkipEmptyParts);
}

QStringList consulta(const QString& padrao) {
    return {u"config"_s, u"--null"_s, u"--name-only"_s, u"--get-regexp"_s, padrao};
}

// Ordered configuration pairs where a later setting of a key replaces the earlier value.
struct Pares {
    QList<std::pair<QString, QString>> lista;
    void definir(const QString& chave, const QString& valor) {
        for (auto& [k, v] : lista)
            if (k == chave) {
                v = valor;
                return;
            }
        lista.append({chave, valor});
    }
    void noAmbiente(QMap<QString, QString>& env) const {
        env.insert(u"GIT_CONFIG_COUNT"_s, QString::number(lista.size()));
        for (qsizetype i = 0; i < lista.size(); ++i) {
            env.insert(u"GIT_CONFIG_KEY_"_s + QString::number(i), lista[i].first);
            env.insert(u"GIT_CONFIG_VALUE_"_s + QString::number(i), lista[i].second);
        }
    }
};

// A private folder that is removed with everything in it when this goes away.
struct PastaTemporaria {
    QString caminho;
    PastaTemporaria() {
        QByteArray modelo = QFile::encodeName(QDir::tempPath() + u"/lumora-git-cli-XXXXXX"_s);
        if (char* feito = ::mkdtemp(modelo.data())) caminho = QFile::decodeName(feito);
        if (caminho.isEmpty()) throw std::runtime_error("mkdtemp: lumora-git-cli");
    }
    ~PastaTemporaria() { QDir(caminho).removeRecursively(); }
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;
};

QString chaveDoToken(const QString& dono, const QString& host) {
    if (host != QStringView(git_paralelo::kHostGithub) && host != QStringView(git_paralelo::kHostGitlab))
        throw FalhaGitParalelo(u"host_git"_s);
    return u"git_token_"_s + dono + u'_' + host;
}

QString limpar(QString texto, const QString& token) {
    const QString redigido = u"[redigido]"_s;
    for (const QString& forma :
         {token, QString::fromLatin1(QString(u"x-access-token:"_s + token).toUtf8().toBase64()),
          QString::fromLatin1(QString(u"oauth2:"_s + token).toUtf8().toBase64())})
        texto.replace(forma, redigido);
    return texto;
}

} // namespace

CredenciaisGit::CredenciaisGit(QString dono, std::function<QString()> donoAtual, LerSegredo lerSegredo,
                               GravarSegredo gravarSegredo, ExecutorComAmbiente executarProcesso)
    : _e(std::make_shared<Estado>()) {
    _e->dono = std::move(dono);
    _e->donoAtual = std::move(donoAtual);
    _e->lerSegredo = std::move(lerSegredo);
    _e->gravarSegredo = std::move(gravarSegredo);
    _e->executarProcesso =
        executarProcesso ? std::move(executarProcesso) : ExecutorComAmbiente(executarLocal);
}

CredenciaisGit CredenciaisGit::daConta(AnfitriaoDasCredenciaisGit& anfitriao) {
    Store& store = anfitriao.store();
    const QString dono = store.preferenciasCarregadas() ? store.chaveDoDonoDasTarefas() : QString();
    return CredenciaisGit(
        dono,
        [&anfitriao] {
            Store& s = anfitriao.store();
            return s.preferenciasCarregadas() ? s.chaveDoDonoDasTarefas() : QString();
        },
        [&anfitriao](QString nome) { return anfitriao.store().lerSegredo(std::move(nome)); },
        [&anfitriao](QString nome, QString valor) {
            return anfitriao.store().gravarSegredo(std::move(nome), std::move(valor));
        });
}

std::optional<QString> CredenciaisGit::hostDoRemoto(const QString& endereco) {
    const QString github = QString::fromUtf16(git_paralelo::kHostGithub);
    const QString gitlab = QString::fromUtf16(git_paralelo::kHostGitlab);
    const QUrl url(endereco, QUrl::StrictMode);
    if (url.isValid() && url.scheme() == u"https") {
        if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment() ||
            (url.port() != -1 && url.port() != 443))
            return std::nullopt;
        const QString host = url.host().toLower();
        if (host == github || host == gitlab) return host;
        return std::nullopt;
    }
    static const QRegularExpression ssh(u"^git@(github\\.com|gitlab\\.com):\\S+$"_s);
    const auto m = ssh.match(endereco);
    if (m.hasMatch()) return m.captured(1);
    return std::nullopt;
}

void CredenciaisGit::conferir() const {
    _e->conferir();
}

bool CredenciaisGit::descartada() const {
    return _e->descartada;
}

QString CredenciaisGit::chaveParaTeste(const QString& host) const {
    return chaveDoToken(_e->dono, host);
}

ExecutorDeGit CredenciaisGit::comoExecutor() const {
    const std::shared_ptr<Estado> e = _e;
    return [e](QString executavel, QStringList argumentos, QString pasta) {
        return _executar(e, std::move(executavel), std::move(argumentos), std::move(pasta));
    };
}

QCoro::Task<ResultadoDeProcesso> CredenciaisGit::executar(QString executavel, QStringList argumentos,
                                                          QString pasta) const {
    co_return co_await _executar(_e, std::move(executavel), std::move(argumentos), std::move(pasta));
}

QCoro::Task<> CredenciaisGit::salvar(QString host, QString token) const {
    co_await _salvar(_e, std::move(host), std::move(token));
}

QCoro::Task<> CredenciaisGit::_salvar(std::shared_ptr<Estado> e, QString host, QString token) {
    e->conferir();
    static const QRegularExpression espaco(u"\\s"_s);
    if (token.trimmed().isEmpty() || token.size() > kTamanhoMaximoDoToken || espaco.match(token).hasMatch())
        throw FalhaGitParalelo(u"token_git"_s);
    const QString chave = chaveDoToken(e->dono, host);
    co_await e->gravarSegredo(chave, token);
    e->conferir();
}

QCoro::Task<ResultadoDeProcesso> CredenciaisGit::_executar(std::shared_ptr<Estado> e, QString executavel,
                                                           QStringList argumentos, QString pasta) {
    e->conferir();
    const bool git = executavel == u"git";
    if (!git && executavel != u"gh" && executavel != u"glab") throw FalhaGitParalelo(u"comando_git"_s);
    const QMap<QString, QString> nada;
    auto passo = [&e](QString prog, QStringList args, QString onde,
                      QMap<QString, QString> env) -> QCoro::Task<ResultadoDeProcesso> {
        return e->executarProcesso(std::move(prog), std::move(args), std::move(onde), std::move(env));
    };
    const bool transferencia = std::any_of(argumentos.cbegin(), argumentos.cend(), [](const QString& a) {
        return a == u"push" || a == u"fetch" || a == u"pull";
    });
    if (git && !transferencia) {
        ResultadoDeProcesso r = co_await passo(executavel, argumentos, pasta, nada);
        e->conferir();
        co_return r;
    }

    const QStringList perguntaOrigem{u"remote"_s, u"get-url"_s, u"origin"_s};
    const ResultadoDeProcesso origemLida = co_await passo(u"git"_s, perguntaOrigem, pasta, nada);
    e->conferir();
    const QString origem = origemLida.saida.trimmed();
    const std::optional<QString> host = hostDoRemoto(origem);
    if (origemLida.codigo != 0 || origemLida.saidaGitTruncada || origemLida.utf8GitInvalido || !host)
        throw FalhaGitParalelo(u"host_git"_s);
    if ((executavel == u"gh" && *host != QStringView(git_paralelo::kHostGithub)) ||
        (executavel == u"glab" && *host != QStringView(git_paralelo::kHostGitlab)))
        throw FalhaGitParalelo(u"host_git"_s);

    if (git) {
        static const QRegularExpression transporte(
            u"^http\\..*(curloptresolve|sslcainfo|sslcapath|sslcert|sslkey|cookiefile)$"_s,
            QRegularExpression::CaseInsensitiveOption);
        const QStringList args =
            consulta(u"^http\\..*(curloptresolve|sslcainfo|sslcapath|sslcert|sslkey|cookiefile)$"_s);
        const ResultadoDeProcesso r = co_await passo(u"git"_s, args, pasta, nada);
        e->conferir();
        for (const QString& nome : nomesDaConsulta(r))
            if (transporte.match(nome).hasMatch()) throw FalhaGitParalelo(u"transporte_git"_s);
    }

    const QString chave = chaveDoToken(e->dono, *host);
    const std::optional<QString> lido = co_await e->lerSegredo(chave);
    e->conferir();
    const QString token = lido.value_or(QString());
    if (token.isEmpty()) throw FalhaGitParalelo(u"token_git"_s);

    QMap<QString, QString> env;
    std::optional<PastaTemporaria> temporaria;
    if (git) {
        if (!origem.startsWith(u"https://"_s)) throw FalhaGitParalelo(u"host_git"_s);
        const QStringList perguntaPush{u"remote"_s, u"get-url"_s, u"--push"_s, u"--all"_s, u"origin"_s};
        const ResultadoDeProcesso push = co_await passo(u"git"_s, perguntaPush, pasta, nada);
        e->conferir();
        if (push.codigo != 0 || push.saidaGitTruncada || push.utf8GitInvalido ||
            push.saida.trimmed() != origem)
            throw FalhaGitParalelo(u"host_git"_s);

        static const QRegularExpression http(u"^http\\..*(extraheader|sslverify|followredirects|proxy)$"_s,
                                             QRegularExpression::CaseInsensitiveOption);
        const QStringList args = consulta(u"^http\\..*(extraheader|sslverify|followredirects|proxy)$"_s);
        const ResultadoDeProcesso r = co_await passo(u"git"_s, args, pasta, nada);
        e->conferir();
        Pares pares;
        for (const QString& nome : nomesDaConsulta(r)) {
            if (!http.match(nome).hasMatch()) continue;
            const QString baixo = nome.toLower();
            pares.lista.append({nome, baixo.endsWith(u"sslverify"_s)         ? u"true"_s
                                      : baixo.endsWith(u"followredirects"_s) ? u"false"_s
                                                                             : QString()});
        }
        const QString usuario =
            *host == QStringView(git_paralelo::kHostGithub) ? u"x-access-token"_s : u"oauth2"_s;
        const QString cabecalho = u"Authorization: Basic "_s +
                                  QString::fromLatin1(QString(usuario + u':' + token).toUtf8().toBase64());
        const QString chaveDoCabecalho = u"http."_s + origem + u".extraHeader"_s;
        for (const auto& par : QList<std::pair<QString, QString>>{{u"http.followRedirects"_s, u"false"_s},
                                                                  {u"http.sslVerify"_s, u"true"_s},
                                                                  {u"http.proxy"_s, QString()},
                                                                  {u"credential.helper"_s, QString()},
                                                                  {u"credential.interactive"_s, u"false"_s},
                                                                  {u"protocol.allow"_s, u"never"_s},
                                                                  {u"protocol.https.allow"_s, u"always"_s},
                                                                  {chaveDoCabecalho, QString()},
                                                                  {chaveDoCabecalho, cabecalho}})
            pares.lista.append(par);
        pares.noAmbiente(env);
    } else {
        const QStringList args = consulta(u"^(filter\\..*\\.(clean|smudge|process)|merge\\..*\\.driver)$"_s);
        const ResultadoDeProcesso r = co_await passo(u"git"_s, args, pasta, nada);
        e->conferir();
        Pares pares;
        for (const auto& [k, v] :
             QList<std::pair<QString, QString>>{{u"core.hooksPath"_s, u"/dev/null"_s},
                                                {u"core.fsmonitor"_s, u"false"_s},
                                                {u"credential.helper"_s, QString()},
                                                {u"core.askPass"_s, QString()},
                                                {u"submodule.recurse"_s, u"false"_s},
                                                {u"fetch.recurseSubmodules"_s, u"false"_s},
                                                {u"push.recurseSubmodules"_s, u"no"_s},
                                                {u"protocol.allow"_s, u"never"_s}})
            pares.definir(k, v);
        for (const QString& nome : nomesDaConsulta(r)) {
            if (nome.startsWith(u"filter."_s) &&
                (nome.endsWith(u".clean"_s) || nome.endsWith(u".smudge"_s) || nome.endsWith(u".process"_s))) {
                const QString driver = nome.left(nome.lastIndexOf(u'.'));
                pares.definir(driver + u".clean"_s, QString());
                pares.definir(driver + u".smudge"_s, QString());
                pares.definir(driver + u".process"_s, QString());
                pares.definir(driver + u".required"_s, u"true"_s);
            } else if (nome.startsWith(u"merge."_s) && nome.endsWith(u".driver"_s)) {
                pares.definir(nome, u"false"_s);
            }
        }
        pares.noAmbiente(env);
        temporaria.emplace();
        if (executavel == u"gh") {
            env.insert(u"GH_TOKEN"_s, token);
            env.insert(u"GH_HOST"_s, *host);
            env.insert(u"GH_PROMPT_DISABLED"_s, u"1"_s);
            env.insert(u"GH_NO_UPDATE_NOTIFIER"_s, u"1"_s);
            env.insert(u"GH_CONFIG_DIR"_s, temporaria->caminho);
        } else {
            env.insert(u"GITLAB_TOKEN"_s, token);
            env.insert(u"GITLAB_HOST"_s, *host);
            env.insert(u"GLAB_CONFIG_DIR"_s, temporaria->caminho);
        }
        const QString primeiro = argumentos.value(0);
        if (executavel == u"gh" && (primeiro == u"auth" || primeiro == u"api"))
            argumentos << u"--hostname"_s << *host;
        else if (executavel == u"gh" && primeiro == u"repo" && argumentos.value(1) == u"view")
            argumentos << origem;
        else
            argumentos << u"--repo"_s << origem;
    }

    ResultadoDeProcesso r = co_await passo(executavel, argumentos, pasta, env);
    temporaria.reset();
    e->conferir();
    co_return git_paralelo::resultadoProcessoGit(r.pid, r.codigo, limpar(r.saida, token),
                                                 limpar(r.erro, token), r.saidaGitTruncada,
                                                 r.utf8GitInvalido);
}
