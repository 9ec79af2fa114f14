// Hosting credentials: real git on a temporary repository, a vault kept in a map, and
// stand-in gh and glab programs on PATH that record their arguments and environment.
// No transfer leaves the machine: the final step of a git transfer is answered by the
// test after its command line and environment were recorded.

#include "core/git/credenciais_git.h"

#include "apoio/programas_falsos.h"
#include "apoio/repositorio_git.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using apoio::aguardar;
using apoio::git;

// Used both as the fixed owner of the object and as the middle part of the vault keys, which read
// "git_token_", owner, "_", host.
const QString kDono = QString(64, u'a');
// The outputs are compared as whole texts, so an echo of this value that is not redacted breaks
// the comparison.
const QString kToken = u"ghp_segredo123"_s;

class Credenciais : public ::testing::Test {
protected:
    QTemporaryDir pasta;
    QString repo;
    apoio::ProgramasFalsos falsos;
    // Read while the fixture is constructed, before SetUp replaces PATH, so TearDown can put the
    // old value back for the tests that follow in the same process.
    QByteArray pathAntes = qgetenv("PATH");
    QMap<QString, QString> cofre;
    // The vault keys asked for, in order, including those that had no value. An empty list proves
    // that no lookup took place.
    QStringList lidos;
    // Read again through a lambda whenever the object asks who the current owner is, so assigning
    // it in mid-test acts as an account switch.
    QString donoAgora = kDono;
    // Every step run, with its extra environment.
    QList<std::pair<QStringList, QMap<QString, QString>>> passos;
    // While true, a git push or fetch gets a canned answer and is not started. The other commands
    // run for real in both cases.
    bool interceptarTransferencia = true;

    void SetUp() override {
        // The canonical form keeps a symlinked temporary folder from giving the repository two
        // spellings, one here and another in what git reports.
        repo = QFileInfo(pasta.path()).canonicalFilePath() + u"/repo"_s;
        apoio::criarRepositorio(repo);
        git(repo, {u"remote"_s, u"add"_s, u"origin"_s, u"https://github.com/dono/repo.git"_s});
        const QByteArray registro = falsos.pasta().toUtf8();
        const QByteArray corpo = "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + registro +
                                 "/argv'\nenv > '" + registro +
                                 "/env'\nstat -c %a \"$GH_CONFIG_DIR$GLAB_CONFIG_DIR\" > '" + registro +
                                 "/modo'\necho \"token: $GH_TOKEN$GITLAB_TOKEN\"";
        falsos.criar(u"gh"_s, corpo);
        falsos.criar(u"glab"_s, corpo);
        qputenv("PATH", falsos.pasta().toUtf8() + ":/usr/bin:/bin");
    }
    void TearDown() override { qputenv("PATH", pathAntes); }

    CredenciaisGit credenciais() {
        CredenciaisGit::ExecutorComAmbiente executar =
            [this](QString p, QStringList a, QString onde,
                   QMap<QString, QString> env) -> QCoro::Task<ResultadoDeProcesso> {
            // Recorded before the interception is decided, so an intercepted transfer appears here
            // too. The program name is the first element of the list.
            passos.append({QStringList{p} + a, env});
            const bool transferencia = p == u"git" && (a.contains(u"push"_s) || a.contains(u"fetch"_s));
            // The answer carries pid 9 and repeats the token in three forms, which gives the
            // redaction something to remove and shows that the other fields pass through.
            if (transferencia && interceptarTransferencia)
                return pronto(git_paralelo::resultadoProcessoGit(9, 0, u"enviado com "_s + ecoDoToken(), {},
                                                                 false, false));
            return git_paralelo::executarGitLocalCom(p, a, onde, env, git_paralelo::kPrazoMs);
        };
        return CredenciaisGit(
            kDono, [this] { return donoAgora; },
            [this](QString chave) -> QCoro::Task<std::optional<QString>> {
                // Noted before the lookup, so a key that the vault lacks is recorded as well.
                lidos << chave;
                // The lambda is an ordinary function that hands its value to a static coroutine by
                // value. The coroutine therefore keeps no reference to the lambda's captures or to
                // the local key.
                return lerDoCofre(cofre.contains(chave) ? std::optional(cofre.value(chave)) : std::nullopt);
            },
            [this](QString chave, QString valor) -> QCoro::Task<> {
                cofre.insert(chave, valor);
                return nada();
            },
            executar);
    }
    // The token as it is, and in both Basic forms.
    static QString ecoDoToken() {
        // Three parts divided by spaces: the bare token, the Basic form with GitHub's user name
        // and the one with GitLab's. A fully redacted echo thus shows three marks.
        return kToken + u' ' +
               QString::fromLatin1(QByteArray("x-access-token:" + kToken.toUtf8()).toBase64()) + u' ' +
               QString::fromLatin1(QByteArray("oauth2:" + kToken.toUtf8()).toBase64());
    }
    static QCoro::Task<ResultadoDeProcesso> pronto(ResultadoDeProcesso r) { co_return r; }
    static QCoro::Task<std::optional<QString>> lerDoCofre(std::optional<QString> v) { co_return v; }
    static QCoro::Task<> nada() { co_return; }
    // Turns a refusal into its code so that it can be compared in one line. "nada" means that f
    // ended without throwing; an exception of another type is not caught and fails the test.
    QString codigo(const std::function<void()>& f) {
        try {
            f();
        } catch (const FalhaGitParalelo& e) {
            return e.codigo;
        }
        return u"nada"_s;
    }
    ResultadoDeProcesso executar(CredenciaisGit& c, const QString& p, const QStringList& a) {
        return aguardar(c.executar(p, a, repo));
    }
    QStringList registrado(const QString& nome) const {
        QFile f(falsos.pasta() + u'/' + nome);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
};

// The accepted forms show that the default port may be written out, that the host is compared
// without regard to case, and that the short SSH form with the user git also names the service.
TEST(HostDoRemoto, OnlyThePlainAddressesOfTheTwoServices) {
    EXPECT_EQ(CredenciaisGit::hostDoRemoto(u"https://github.com:443/d/r.git"_s),
              std::optional(u"github.com"_s));
    EXPECT_EQ(CredenciaisGit::hostDoRemoto(u"https://GitLab.com/d/r"_s), std::optional(u"gitlab.com"_s));
    EXPECT_EQ(CredenciaisGit::hostDoRemoto(u"git@github.com:d/r.git"_s), std::optional(u"github.com"_s));
    for (const QString& nao :
         {u"https://eu@github.com/d/r"_s, u"https://github.com:8443/d/r"_s, u"https://github.com/d/r?x=1"_s,
          u"https://github.com/d/r#a"_s, u"https://example.com/d/r"_s, u"ssh://git@github.com/d/r"_s,
          u"eu@github.com:d/r"_s, u"git@github.com:d r"_s, u"http://github.com/d/r"_s})
        EXPECT_FALSE(CredenciaisGit::hostDoRemoto(nao)) << nao.toStdString();
}

TEST_F(Credenciais, AReadNeedsNoTokenAndATransferWithoutOneIsRefused) {
    CredenciaisGit c = credenciais();
    const ResultadoDeProcesso status = executar(c, u"git"_s, {u"status"_s, u"--porcelain"_s});
    EXPECT_EQ(status.codigo, 0);
    EXPECT_TRUE(lidos.isEmpty()) << "no token was read";
    // The vault is empty here, so the push gets as far as the lookup and is refused for want of a
    // token.
    EXPECT_EQ(codigo([&] { executar(c, u"git"_s, {u"push"_s, u"origin"_s, u"main"_s}); }), u"token_git"_s);
    // Exactly one key, built from the owner and the host of origin. The status run before it added
    // none.
    EXPECT_EQ(lidos, QStringList{u"git_token_"_s + kDono + u"_github.com"_s});
    // A program outside git, gh and glab is refused by name, whatever its arguments are.
    EXPECT_EQ(codigo([&] { executar(c, u"sh"_s, {u"-c"_s, u"true"_s}); }), u"comando_git"_s);
    EXPECT_EQ(codigo([&] { executar(c, u"glab"_s, {u"mr"_s, u"list"_s}); }), u"host_git"_s)
        << "glab needs a GitLab origin";
}

TEST_F(Credenciais, ATransferCarriesTheTokenOnlyInABoundHeaderOverHttps) {
    cofre.insert(u"git_token_"_s + kDono + u"_github.com"_s, kToken);
    // Both settings live in the repository's own configuration, where git would normally obey
    // them. The first two expected pairs below exist because of them: one empties the header list,
    // the other turns certificate checks back on.
    git(repo, {u"config"_s, u"http.extraHeader"_s, u"X-Vaza: sim"_s});
    git(repo, {u"config"_s, u"http.sslVerify"_s, u"false"_s});
    CredenciaisGit c = credenciais();
    const ResultadoDeProcesso r = executar(c, u"git"_s, {u"push"_s, u"origin"_s, u"main"_s});
    // All three forms are hidden, including the GitLab one, although this transfer went to GitHub.
    EXPECT_EQ(r.saida, u"enviado com [redigido] [redigido] [redigido]"_s);
    EXPECT_EQ(r.pid, 9);
    // These names refer to an element inside passos. The next call to executar appends to that
    // list and may move its storage, so they must not be used after that.
    const auto& [args, env] = passos.last();
    // The command line stays as the caller gave it; the token travels in the environment, not
    // among arguments that a process listing shows.
    EXPECT_EQ(args, (QStringList{u"git"_s, u"push"_s, u"origin"_s, u"main"_s}));
    QList<std::pair<QString, QString>> pares;
    // Git reads its extra settings from numbered variables, from 0 up to the count minus one.
    // Rebuilding them as a list keeps their order, and a missing count gives an empty list.
    for (int i = 0; i < env.value(u"GIT_CONFIG_COUNT"_s).toInt(); ++i)
        pares.append({env.value(u"GIT_CONFIG_KEY_"_s + QString::number(i)),
                      env.value(u"GIT_CONFIG_VALUE_"_s + QString::number(i))});
    // The key contains the full remote address, so git attaches the header to requests for that
    // address and not to others.
    const QString cabecalho = u"http.https://github.com/dono/repo.git.extraHeader"_s;
    const QString basic = QString::fromLatin1(QByteArray("x-access-token:" + kToken.toUtf8()).toBase64());
    // Order matters. The header setting accumulates values and an empty one clears what came
    // before, so the empty entry has to precede the real header. In the same way all protocols are
    // first denied and https is then allowed. With redirects off, git does not follow an answer to
    // another address.
    const QList<std::pair<QString, QString>> esperados{{u"http.extraheader"_s, QString()},
                                                       {u"http.sslverify"_s, u"true"_s},
                                                       {u"http.followRedirects"_s, u"false"_s},
                                                       {u"http.sslVerify"_s, u"true"_s},
                                                       {u"http.proxy"_s, QString()},
                                                       {u"credential.helper"_s, QString()},
                                                       {u"credential.interactive"_s, u"false"_s},
                                                       {u"protocol.allow"_s, u"never"_s},
                                                       {u"protocol.https.allow"_s, u"always"_s},
                                                       {cabecalho, QString()},
                                                       {cabecalho, u"Authorization: Basic "_s + basic}};
    EXPECT_EQ(pares, esperados);
    for (const auto& [p, e] : passos)
        if (p != args) EXPECT_TRUE(e.isEmpty()) << "the queries get no token: " << p.join(u' ').toStdString();

    // The settings that could redirect the token refuse the transfer.
    git(repo, {u"config"_s, u"http.sslCAInfo"_s, pasta.path() + u"/ca.pem"_s});
    // The certificate file was never created: the presence of the setting is enough for the
    // refusal, and a fetch is held to it as a push is.
    EXPECT_EQ(codigo([&] { executar(c, u"git"_s, {u"fetch"_s}); }), u"transporte_git"_s);
    // Removed so that the next refusal can come from the push address alone.
    git(repo, {u"config"_s, u"--unset"_s, u"http.sslCAInfo"_s});
    // Once a push address exists, git pushes there instead of to the fetch address. The two now
    // name different repositories, and the push is refused although both are on GitHub.
    git(repo, {u"remote"_s, u"set-url"_s, u"--add"_s, u"--push"_s, u"origin"_s,
               u"https://github.com/outro/r.git"_s});
    EXPECT_EQ(codigo([&] { executar(c, u"git"_s, {u"push"_s}); }), u"host_git"_s);
    // hostDoRemoto accepts this form as github.com, yet a transfer is refused with it, since the
    // token can be sent only as an HTTP header.
    git(repo, {u"remote"_s, u"set-url"_s, u"origin"_s, u"git@github.com:dono/repo.git"_s});
    git(repo, {u"config"_s, u"--unset-all"_s, u"remote.origin.pushurl"_s});
    EXPECT_EQ(codigo([&] { executar(c, u"git"_s, {u"push"_s}); }), u"host_git"_s) << "never over SSH";
    // gh still reaches the service for the same repository.
    EXPECT_EQ(executar(c, u"gh"_s, {u"pr"_s, u"view"_s}).codigo, 0);
}

TEST_F(Credenciais, TheForgesToolsGetTheTokenInAPrivateConfigFolderThatDoesNotSurvive) {
    cofre.insert(u"git_token_"_s + kDono + u"_github.com"_s, kToken);
    // One configured filter command is enough to add the four filter.lfs entries expected at the
    // end of the settings below.
    git(repo, {u"config"_s, u"filter.lfs.clean"_s, u"git-lfs clean"_s});
    CredenciaisGit c = credenciais();
    const ResultadoDeProcesso r = executar(c, u"gh"_s, {u"pr"_s, u"view"_s});
    EXPECT_EQ(r.saida.trimmed(), u"token: [redigido]"_s);
    // The address of origin is appended as --repo, so the tool does not have to work out the
    // repository itself.
    EXPECT_EQ(registrado(u"argv"_s),
              (QStringList{u"pr"_s, u"view"_s, u"--repo"_s, u"https://github.com/dono/repo.git"_s}));
    const QStringList env = registrado(u"env"_s);
    for (const QString& linha :
         {QString(u"GH_TOKEN="_s + kToken), u"GH_HOST=github.com"_s, u"GH_PROMPT_DISABLED=1"_s,
          u"GH_NO_UPDATE_NOTIFIER=1"_s, u"GIT_TERMINAL_PROMPT=0"_s})
        EXPECT_TRUE(env.contains(linha)) << linha.toStdString();
    QString pastaDeConfig;
    // Within this test the name hides the helper function git, so repository commands have to come
    // before this line.
    QMap<QString, QString> git;
    for (const QString& l : env) {
        // "GH_CONFIG_DIR=" has 14 characters; what follows is the folder.
        if (l.startsWith(u"GH_CONFIG_DIR="_s)) pastaDeConfig = l.mid(14);
        // Section 1 runs to the end of the line, so a value that itself contains an equals sign
        // stays whole.
        if (l.startsWith(u"GIT_CONFIG_"_s)) git.insert(l.section(u'=', 0, 0), l.section(u'=', 1));
    }
    EXPECT_TRUE(QFileInfo(pastaDeConfig).fileName().startsWith(u"lumora-git-cli-"_s));
    EXPECT_EQ(registrado(u"modo"_s), QStringList{u"700"_s});
    EXPECT_FALSE(QFileInfo::exists(pastaDeConfig)) << "removed after the run";
    QStringList chaves;
    for (int i = 0; i < git.value(u"GIT_CONFIG_COUNT"_s).toInt(); ++i)
        chaves << git.value(u"GIT_CONFIG_KEY_"_s + QString::number(i)) + u'=' +
                      git.value(u"GIT_CONFIG_VALUE_"_s + QString::number(i));
    // These settings reach the git commands that the tool starts itself. They disable hooks, the
    // file monitor, credential prompts, submodule recursion and transfers. The filter commands are
    // emptied while required is true, so git fails on a filtered file instead of storing it
    // unfiltered.
    EXPECT_EQ(chaves, (QStringList{u"core.hooksPath=/dev/null"_s, u"core.fsmonitor=false"_s,
                                   u"credential.helper="_s, u"core.askPass="_s, u"submodule.recurse=false"_s,
                                   u"fetch.recurseSubmodules=false"_s, u"push.recurseSubmodules=no"_s,
                                   u"protocol.allow=never"_s, u"filter.lfs.clean="_s, u"filter.lfs.smudge="_s,
                                   u"filter.lfs.process="_s, u"filter.lfs.required=true"_s}));

    // The added argument depends on the subcommand: api gets the host through --hostname, and repo
    // view gets the address as a plain argument.
    executar(c, u"gh"_s, {u"api"_s, u"user"_s});
    EXPECT_EQ(registrado(u"argv"_s), (QStringList{u"api"_s, u"user"_s, u"--hostname"_s, u"github.com"_s}));
    executar(c, u"gh"_s, {u"repo"_s, u"view"_s});
    EXPECT_EQ(registrado(u"argv"_s),
              (QStringList{u"repo"_s, u"view"_s, u"https://github.com/dono/repo.git"_s}));
}

TEST_F(Credenciais, GitLabGetsItsOwnTokenFolderAndQuietSettings) {
    git(repo, {u"remote"_s, u"set-url"_s, u"origin"_s, u"https://gitlab.com/dono/repo.git"_s});
    CredenciaisGit c = credenciais();
    EXPECT_EQ(codigo([&] { executar(c, u"gh"_s, {u"pr"_s, u"list"_s}); }), u"host_git"_s)
        << "gh needs GitHub";
    // The host now fits glab, so the refusal moves on to the missing token.
    EXPECT_EQ(codigo([&] { executar(c, u"glab"_s, {u"mr"_s, u"list"_s}); }), u"token_git"_s);
    cofre.insert(u"git_token_"_s + kDono + u"_gitlab.com"_s, kToken);
    // The same object succeeds once the vault has the key, so the earlier miss was not remembered.
    const ResultadoDeProcesso r = executar(c, u"glab"_s, {u"mr"_s, u"list"_s});
    EXPECT_EQ(r.saida.trimmed(), u"token: [redigido]"_s);
    EXPECT_EQ(registrado(u"argv"_s),
              (QStringList{u"mr"_s, u"list"_s, u"--repo"_s, u"https://gitlab.com/dono/repo.git"_s}));
    const QStringList env = registrado(u"env"_s);
    for (const QString& linha :
         {QString(u"GITLAB_TOKEN="_s + kToken), u"GITLAB_HOST=gitlab.com"_s, u"GLAB_SEND_TELEMETRY=false"_s,
          u"GLAB_CHECK_UPDATE=false"_s, u"GLAB_SHOW_WHATS_NEW=false"_s, u"GLAB_NO_PROMPT=1"_s})
        EXPECT_TRUE(env.contains(linha)) << linha.toStdString();
    EXPECT_TRUE(std::any_of(env.cbegin(), env.cend(), [](const QString& l) {
        return l.startsWith(u"GLAB_CONFIG_DIR="_s) && l.contains(u"lumora-git-cli-"_s);
    }));
    EXPECT_FALSE(env.contains(u"GH_TOKEN="_s + kToken));

    // A git transfer to GitLab sends its own user name, and echoes of it are hidden too.
    interceptarTransferencia = true;
    const QString basic = QString::fromLatin1(QByteArray("oauth2:" + kToken.toUtf8()).toBase64());
    const ResultadoDeProcesso push = executar(c, u"git"_s, {u"push"_s});
    const auto& [args, ambiente] = passos.last();
    EXPECT_EQ(args, (QStringList{u"git"_s, u"push"_s}));
    // The authorization header is the last numbered pair, so its index is the count minus one.
    // With eleven pairs, as in the GitHub transfer above, that is index 10.
    EXPECT_EQ(ambiente.value(u"GIT_CONFIG_VALUE_"_s +
                             QString::number(ambiente.value(u"GIT_CONFIG_COUNT"_s).toInt() - 1)),
              u"Authorization: Basic "_s + basic);
    EXPECT_EQ(push.saida, u"enviado com [redigido] [redigido] [redigido]"_s);
}

TEST_F(Credenciais, AnAccountChangeRetiresTheObjectForGood) {
    cofre.insert(u"git_token_"_s + kDono + u"_github.com"_s, kToken);
    CredenciaisGit c = credenciais();
    EXPECT_EQ(executar(c, u"git"_s, {u"status"_s}).codigo, 0);
    donoAgora = QString(64, u'b');
    // Even a status, which needs no token, is refused once the owner differs.
    EXPECT_EQ(codigo([&] { executar(c, u"git"_s, {u"status"_s}); }), u"conta"_s);
    // Returning to the first owner does not revive the object: having seen the change, it stays
    // refused, and a new one has to be made.
    donoAgora = kDono;
    EXPECT_EQ(codigo([&] { executar(c, u"git"_s, {u"status"_s}); }), u"conta"_s);
    EXPECT_EQ(codigo([&] { c.conferir(); }), u"conta"_s);
    EXPECT_TRUE(c.comoExecutor() != nullptr);
    // The function handed out by comoExecutor is under the same check, so code that holds it
    // cannot keep working for the old account.
    EXPECT_EQ(codigo([&] { aguardar(c.comoExecutor()(u"git"_s, {u"status"_s}, repo)); }), u"conta"_s);
    // An object made without an owner is never usable.
    CredenciaisGit semDono(QString(), [] { return QString(); }, {}, {});
    EXPECT_EQ(codigo([&] { semDono.conferir(); }), u"conta"_s);
}

TEST_F(Credenciais, SavingATokenChecksItAndTheHost) {
    CredenciaisGit c = credenciais();
    // Only blanks, a blank inside, and one character above the limit of 4,096.
    for (const QString& ruim : {u"  "_s, u"a b"_s, QString(4'097, u'x')})
        EXPECT_EQ(codigo([&] { aguardar(c.salvar(u"github.com"_s, ruim)); }), u"token_git"_s);
    EXPECT_EQ(codigo([&] { aguardar(c.salvar(u"example.com"_s, kToken)); }), u"host_git"_s);
    EXPECT_TRUE(cofre.isEmpty());
    // Exactly at the limit, and for a host other than that of origin: saving goes by the host it
    // is given, not by the repository.
    aguardar(c.salvar(u"gitlab.com"_s, QString(4'096, u'x')));
    EXPECT_EQ(cofre.keys(), QStringList{u"git_token_"_s + kDono + u"_gitlab.com"_s});
}

// The account's host: the settings store this test opened.
class LojaDoTeste final : public AnfitriaoDasCredenciaisGit {
public:
    Store& store() override { return servicos::store(); }
};

TEST(CredenciaisDaConta, ATokenGoesToTheSettingsVaultUnderTheAccountsOwnerOnly) {
    Store& store = apoio::abrirStoreDeTeste();
    apoio::preferir(u"conta_local"_s, ValorDePreferencia(u"Pessoa@Exemplo.invalid"_s));
    // Read after the account preference is set, because the owner is derived from it. The object
    // made below is bound to this same owner.
    const QString dono = store.chaveDoDonoDasTarefas();
    ASSERT_FALSE(dono.isEmpty());
    LojaDoTeste anfitriao;
    CredenciaisGit c = CredenciaisGit::daConta(anfitriao);
    auto codigo = [&](const QString& token) {
        try {
            aguardar(c.salvar(u"github.com"_s, token));
        } catch (const FalhaGitParalelo& e) {
            return e.codigo;
        }
        return u"guardado"_s;
    };
    // A space, a tab, a line break, one character too many, and nothing at all.
    for (const QString& ruim : {u"ghp_a b"_s, u"ghp_a\tb"_s, u"ghp_a\nb"_s, QString(4'097, u'y'), QString()})
        EXPECT_EQ(codigo(ruim), u"token_git"_s);
    const QString chave = u"git_token_"_s + dono + u"_github.com"_s;
    // Checked before the first valid save, to show that none of the refused tokens reached the
    // vault.
    EXPECT_FALSE(aguardar(store.lerSegredo(chave)).has_value());
    EXPECT_EQ(codigo(QString(4'096, u'y')), u"guardado"_s);
    EXPECT_EQ(aguardar(store.lerSegredo(chave)), std::optional(QString(4'096, u'y')));

    // Another local account: the object made for the first one stores nothing more.
    apoio::preferir(u"conta_local"_s, ValorDePreferencia(u"outra@exemplo.invalid"_s));
    // The token itself is valid; the change of account alone causes the refusal, and the value
    // stored earlier stays as it was.
    EXPECT_EQ(codigo(kToken), u"conta"_s);
    EXPECT_EQ(aguardar(store.lerSegredo(chave)), std::optional(QString(4'096, u'y')));
}

} // namespace
