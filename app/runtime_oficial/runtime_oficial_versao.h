#pragma once

// The versions of the vendors' command-line agents, the newest release on the npm registry,
// their update plans and installation plans, and the update itself: one at a time in the
// whole application, run directly (never through a shell) and judged by the versions before
// and after, never by the updater's exit code.

#include "core/registros/models_provedor.h"
#include "core/texto/texto_traduzivel.h"
#include "runtime_oficial/runtime_oficial_conta.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

struct VersaoDoRuntime {
    QString instalada; // numeric form, "" when not installed
    QString ultima;    // latest on the npm registry, "" when unknown
    bool disponivel = false;
};

struct ResultadoAtualizacaoRuntime {
    bool sucesso = false;
    QString versaoAntes;
    QString versaoDepois;
    QString mensagem;    // Portuguese; the screens translate it
    QString passoManual; // empty on success
};

// One way to install or update a client: a program started with its arguments as they are.
struct PlanoInstalacaoRuntime {
    QString programa; // a name found on PATH or a full path
    QStringList argumentos;
    QUrl pagina; // the vendor's installation page
    // The plan fetches a script from the network and hands it to a shell unchecked: it is
    // shown to the person as a command to run by hand, never run by the application.
    bool rodaScriptBaixado = false;
};

namespace runtime_atualizacao_local {

// The first group of three dot-separated digit runs in the text ("codex-cli 0.46.0 (build 7)"
// gives "0.46.0", "1.2.3-beta.4" gives "1.2.3"), or "".
QString versaoNumerica(const QString& texto);
// -1, 0 or 1 comparing the numeric versions of both texts part by part as integers; 0 when
// either has no numeric version.
int compararVersoes(const QString& a, const QString& b);
// The executable whose origin decides the update plan: the client itself when it came from
// npm, else the file its links lead to when that came from npm, else the client itself.
QCoro::Task<QString> executavelDoAtualizador(QString executavel);
// The outcome of an update from the versions before (B) and after (D), the updater's exit
// code, the manual command, its collected output and the newest published version (U):
// only the versions decide success.
ResultadoAtualizacaoRuntime avaliarAtualizacaoRuntime(const QString& antes, int codigo, const QString& depois,
                                                      const QString& passoManual, const QString& saida,
                                                      const QString& ultima);
// The platform of this computer as the plans name it: "linux", "macos" or "windows".
QString plataformaAtual();

} // namespace runtime_atualizacao_local

class UsoContaOficial;

class RuntimeOficial {
public:
    // Executable of a runtime id: "qwen" for the three qwen ids; other ids unchanged.
    static QString comando(const QString& runtimeId);
    // The npm package of codex, claude, gemini, copilot and the qwen ids.
    static std::optional<QString> pacoteNpmOficial(const QString& runtimeId);
    // Desktop systems run every agent.
    static bool suportadoNoDispositivo(const QString&) { return true; }
    // No client is started through a shell here: every one runs directly.
    static bool precisaShell(const QString&) { return false; }
    // "qwen", "qwen-zai" and "qwen-deepseek": one command, separate home folders.
    static bool runtimeQwen(const QString& runtimeId);

    // ---- Executables and environment (runtime_atualizacao_local.cpp)

    using Ambiente = QMap<QString, QString>;
    // What "which" answers for the command (3 s), an absolute path only; none otherwise.
    static QCoro::Task<std::optional<QString>> noPathParaTeste(QString comando);
    // The variables every client child starts with: the runner's base (PATH, HOME, the
    // locale and temporary folders), the proxy settings and the session's non-secret
    // folders and user names; never the application's other variables (provider keys and
    // tokens stay here). The qwen family gets QWEN_HOME and QWEN_RUNTIME_DIR of its own id.
    // Creates nothing.
    static Ambiente ambienteDoRuntime(const QString& runtimeId);
    // ambienteDoRuntime with the qwen folders created, and with the executable's folder
    // first on PATH when one is given. Fails when a folder cannot be created.
    static QCoro::Task<Ambiente> prepararAmbiente(QString runtimeId, std::optional<QString> executavel);
    // At most 500 characters, then "…".
    static QString curto(const QString& texto);

    // ---- The client and its account (runtime_oficial_conta.cpp)

    // Installed, signed in and its message; each client run is limited to 8 s.
    static QCoro::Task<EstadoRuntimeOficial> estado(QString runtimeId);
    // The client's executable, or none when it is not installed (runtime_atualizacao_local.cpp):
    // HOME/.local/bin (HOME/.qwen-code/bin/qwen for the qwen family; nothing for gemini) wins
    // without asking PATH; then what PATH names unless it is the copy shipped inside the
    // application; then HOME/.local/bin, HOME/.npm-global/bin, /opt/homebrew/bin and
    // /usr/local/bin; then the shipped copy.
    static QCoro::Task<std::optional<QString>> executavel(QString runtimeId);
    // One short exchange through the official-client transport; fails when no text came.
    static QCoro::Task<> validarConta(ProviderProfile perfil);
    // The client's models, "auto" first where the client has it: codex's and copilot's as
    // the client lists them (codex's with their information in the profile's model_info),
    // else the stored list. May move the profile's model to the account's default; the
    // caller saves the profile.
    static QCoro::Task<QStringList> modelos(ProviderProfile& perfil);
    // Records the account's default model `padrao` and moves the profile's model to it unless
    // the person chose another one of `lista`.
    static void adotarPadraoDaConta(ProviderProfile& perfil, const QStringList& lista, const QString& padrao);
    // The label of a short alias: "Auto", "Flash Lite", else the alias with its first letter
    // upper-cased.
    static QString rotuloDoApelido(const QString& apelido);
    // The aliases' entries of `info` relabelled: from the Claude catalogue (with its
    // description and the model behind the alias) or from the alias itself, unless a label
    // came from a model that ran or was the person's own.
    static Json rotularApelidos(const QString& runtimeId, const Json& info);
    // The short aliases a client accepts (claude and gemini), in order.
    static QStringList apelidosDoRuntime(const QString& runtimeId);
    // Records behind the alias `pedido` the readable name of the model the client reported
    // running; true when the profile changed (the caller saves it).
    static bool registrarModeloQueRodou(ProviderProfile& perfil, const QString& pedido, const QString& rodou);
    // Starts the vendor's own sign-in (a browser address for Codex, a terminal for the
    // clients that sign in there, the client's login command for the others). Fails with the
    // sentence the page shows.
    static QCoro::Task<InicioLoginOficial> iniciarLogin(QString runtimeId);
    // Signs the client out: the qwen profiles lose their own folders, gemini opens in a
    // terminal, the others run their logout (30 s). Forgets the client's usage figures in `uso`
    // first.
    static QCoro::Task<ResultadoLogoutRuntime> desconectar(UsoContaOficial& uso, QString runtimeId);
    // The sign-in arguments of a client that signs in by a command or in a terminal; throws
    // FalhaRuntimeOficial "Runtime oficial desconhecido: <id>" for any other (codex signs in
    // through its app server).
    static QStringList invocacaoDeLogin(const QString& runtimeId);
    // The logout arguments; throws FalhaRuntimeOficial "Runtime sem logout direto: <id>".
    static QStringList invocacaoDeLogout(const QString& runtimeId);
    // Codex's browser sign-in through its app server (JSON lines: initialize, initialized,
    // account/login/start, 8 s and 12 s to answer): the https address to open. The app server
    // stays until "account/login/completed", 900 s, another sign-in or a sign-out; any
    // failure ends it first.
    static QCoro::Task<InicioLoginOficial> iniciarLoginCodexParaTeste(QString programa);
    // Ends the pending Codex sign-in, if any: the termination signal to its app server.
    static QCoro::Task<> encerrarLoginCodexParaTeste();
    // Installs the client from its official npm package (npm run directly, never a shell),
    // one installation at a time in the whole application, reporting progress; stopped after
    // 900 s. Always answers a result once it runs: a failure's message is the installer's last
    // 8 cleaned lines, or its exit code. Only an id without a plan throws.
    static QCoro::Task<ResultadoInstalacaoRuntime>
    instalar(QString runtimeId, std::function<void(ProgressoInstalacaoRuntime)> progresso);
    // The same with the command the person was shown (comandoDeInstalacao), run as it is.
    static QCoro::Task<ResultadoInstalacaoRuntime>
    instalarCom(QString runtimeId, std::function<void(ProgressoInstalacaoRuntime)> progresso,
                ComandoDeInstalacao comando);
    // The installation command of a client, its version read from the registry (18 s at
    // most). Only an id without a plan throws.
    static QCoro::Task<ComandoDeInstalacao> comandoDeInstalacao(QString runtimeId);
    // Marks the installation cancelled; a running installer and everything it started get
    // the termination signal (what is left two seconds later is killed).
    static void cancelarInstalacao();
    static bool instalando();
    // The numeric version "<comando> --version" prints (8 s); "" when missing or failing.
    static QCoro::Task<QString> versaoInstalada(QString runtimeId);
    // The numeric version of the npm package's "latest" document on the registry, or "";
    // never fails. The body is read up to 64 KiB within the time limit.
    static QCoro::Task<QString> ultimaVersaoPublicada(QString runtimeId);
    // Both versions asked at the same time. Never fails: unknown parts are empty, and then no
    // update is available.
    static QCoro::Task<VersaoDoRuntime> conferirVersao(QString runtimeId);
    // Runs the client's update plan, every cleaned output line to `aoLinha`, keeping the last
    // 6 for the judgement; one update at a time in the whole application (a second call
    // answers at once). Plans that would run a downloaded script are not run: their command
    // is the manual step.
    static QCoro::Task<ResultadoAtualizacaoRuntime> atualizar(QString runtimeId,
                                                              std::function<void(QString)> aoLinha = {});
    // The update plan of a client from the origin of `executavel`; throws ErroDeEstado
    // "Cliente sem atualização automática: <id>" for a client without one.
    static PlanoInstalacaoRuntime planoDeAtualizacao(const QString& runtimeId, const QString& executavel,
                                                     const QString& plataforma = QStringLiteral("macos"));
    // The vendor's installation of a client; throws ErroDeEstado for an unknown id and for
    // a client the platform has no build of.
    static PlanoInstalacaoRuntime planoDeInstalacao(const QString& runtimeId,
                                                    const QString& plataforma = QStringLiteral("macos"));
    static QUrl paginaDeInstalacao(const QString& runtimeId);
    // The command a person can run by hand to update the client, or the installation page.
    static QString passoManualDeAtualizacao(const QString& runtimeId, const QString& executavel);

    struct LimitesDaAtualizacao {
        qint64 versaoMs = 8'000;
        qint64 registroMs = 18'000; // connection and whole answer
        qint64 atualizadorMs = 600'000;
    };
    // Tests shorten them.
    static LimitesDaAtualizacao& limitesDaAtualizacao();
    // The npm registry's base address, ending in "/"; tests point it at a stand-in.
    static QString& enderecoDoRegistroNpm();

    static constexpr char16_t kEmAndamento[] = TEXTO_TRADUZIVEL(u"Já existe uma atualização em andamento.");
    static constexpr char16_t kNaoEncontrado[] =
        TEXTO_TRADUZIVEL(u"Cliente oficial não encontrado neste computador.");
    static constexpr char16_t kSemAutomatica[] =
        TEXTO_TRADUZIVEL(u"Este cliente não oferece atualização automática neste computador.");
    static constexpr char16_t kFicouMaisAntiga[] =
        TEXTO_TRADUZIVEL(u"A versão instalada ficou mais antiga. A atualização não foi confirmada.");
    static constexpr char16_t kSemVersaoDepois[] = TEXTO_TRADUZIVEL(
        u"Não foi possível conferir a versão do cliente após a atualização. Tente novamente.");
    static constexpr char16_t kSemPermissao[] = TEXTO_TRADUZIVEL(
        u"O computador não permitiu atualizar o cliente. Confira as permissões da instalação.");
    static constexpr char16_t kSemRede[] =
        TEXTO_TRADUZIVEL(u"Não foi possível baixar a atualização. Confira a conexão e tente novamente.");
    static constexpr char16_t kNaoConcluiu[] =
        TEXTO_TRADUZIVEL(u"O atualizador não concluiu a atualização. Tente novamente.");
    static constexpr char16_t kMesmaVersao[] = TEXTO_TRADUZIVEL(
        u"O cliente continua na mesma versão. A atualização não foi confirmada. Tente novamente.");

private:
    // Opens a terminal window of the desktop running the program with its arguments and the
    // qwen folders of `ambiente` (comandoDoClienteInterativo); done once the terminal started.
    // Fails when no terminal emulator is found or none starts.
    static QCoro::Task<> _abrirClienteInterativo(QString programa, QStringList argumentos, Ambiente ambiente);

    // One line of updater output on one line, the home folder as "[pasta pessoal]", secrets
    // redacted, at most 240 characters and "…".
    static QString _linhaSeguraDaInstalacao(const QString& linha);
};
