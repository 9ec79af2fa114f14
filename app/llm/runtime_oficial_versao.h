#pragma once

// The versions of the vendors' command-line agents and their update through the official
// npm package. Partial: what keeping the agents current needs; running an agent is the
// official runtime transport's.

#include "core/registros/models_provedor.h"
#include "core/texto/texto_traduzivel.h"
#include "llm/runtime_oficial_conta.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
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
    QString mensagem;
    QString passoManual;
};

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
    static bool _runtimeQwen(const QString& runtimeId);

    // ---- Executables and environment (runtime_atualizacao_local.cpp)

    using Ambiente = QMap<QString, QString>;
    // What "which" answers for the command (3 s), an absolute path only; none otherwise.
    static QCoro::Task<std::optional<QString>> _noPath(QString comando);
    // The variables every client child starts with: the runner's base (PATH, HOME, the
    // locale and temporary folders), the proxy settings and the session's non-secret
    // folders and user names; never the application's other variables (provider keys and
    // tokens stay here). The qwen family gets QWEN_HOME and QWEN_RUNTIME_DIR of its own id.
    // Creates nothing.
    static Ambiente ambienteDoRuntime(const QString& runtimeId);
    // ambienteDoRuntime with the qwen folders created, and with the executable's folder
    // first on PATH when one is given. Fails when a folder cannot be created.
    static QCoro::Task<Ambiente> _prepararAmbiente(QString runtimeId, std::optional<QString> executavel);
    // At most 500 characters, then "…".
    static QString _curto(const QString& texto);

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
    // clients that sign in there, the client's login command for the others).
    static QCoro::Task<InicioLoginOficial> iniciarLogin(QString runtimeId);
    static QCoro::Task<ResultadoLogoutRuntime> desconectar(QString runtimeId);
    // Installs the client from its official npm package, one installation at a time,
    // reporting progress; stopped after 900 s.
    static QCoro::Task<ResultadoInstalacaoRuntime>
    instalar(QString runtimeId, std::function<void(ProgressoInstalacaoRuntime)> progresso);
    // Marks the running installation cancelled and kills the installer.
    static void cancelarInstalacao();
    static bool instalando();
    // "<comando> --version" (8 s); "" when missing or failing.
    static QCoro::Task<QString> versaoInstalada(QString runtimeId);
    // Never fails: unknown parts are empty, and then no update is available.
    static QCoro::Task<VersaoDoRuntime> conferirVersao(QString runtimeId);
    // "npm install -g <package>@latest", every output line to `aoLinha`; one update at a
    // time in the whole process.
    static QCoro::Task<ResultadoAtualizacaoRuntime> atualizar(QString runtimeId,
                                                              std::function<void(QString)> aoLinha = {});

    // The dotted number found in a version text ("codex-cli 0.41.0" -> "0.41.0").
    static QString numeroDaVersao(const QString& texto);
    // -1, 0 or 1 comparing dotted numbers part by part.
    static int comparar(const QString& a, const QString& b);

    static constexpr char16_t kEmAndamento[] = TEXTO_TRADUZIVEL(u"Já existe uma atualização em andamento.");
    static constexpr char16_t kNaoEncontrado[] =
        TEXTO_TRADUZIVEL(u"Cliente oficial não encontrado neste computador.");
    static constexpr char16_t kSemAutomatica[] =
        TEXTO_TRADUZIVEL(u"Este cliente não oferece atualização automática neste computador.");
};
