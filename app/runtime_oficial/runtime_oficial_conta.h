#pragma once

// What the provider pages need of a vendor's command-line client: whether it is
// installed and signed in, its installation through the official npm package, and the
// start of its own sign-in and sign-out. The subscription and its token stay in the
// client: nothing here reads or keeps them.

#include <QCoro/QCoroTask>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

struct EstadoRuntimeOficial {
    bool instalado = false;
    bool conectado = false;
    QString mensagem;
    // The client can tell whether it is signed in (codex and claude, and the states of a
    // missing client or a failed read, which count as not connected).
    bool podeInformarLogin = true;
    // Installed, and signed in when the client can tell.
    bool podeExecutar() const { return instalado && (!podeInformarLogin || conectado); }
    bool operator==(const EstadoRuntimeOficial&) const = default;
};

struct ProgressoInstalacaoRuntime {
    QString etapa;
    QString detalhe;
    std::optional<double> fracao;
};

struct ResultadoInstalacaoRuntime {
    bool sucesso = false;
    QString mensagem;
};

// How a client is installed on this computer, shown before it runs: npm itself with the
// vendor's package, pinned to the newest version the registry names ("@latest" when it could
// not be read), under the home folder's prefix. `recusa` says why it cannot be done (no npm
// package, no npm); then nothing else is set.
struct ComandoDeInstalacao {
    QString programa;
    QStringList argumentos;
    // Where the package goes, and where its program will be.
    QString prefixo;
    QString executavel;
    QString versao;
    QString recusa;
    // The command as a person would type it.
    QString texto() const;
};

struct InicioLoginOficial {
    bool jaConectado = false;
    QString mensagem;
    std::optional<QString> endereco; // a sign-in page to open in the browser
};

struct ResultadoLogoutRuntime {
    bool concluido = false;
    QString mensagem;
};

// A failure of a client operation, printed "Exception: " + its message.
class FalhaRuntimeOficial : public std::runtime_error {
public:
    explicit FalhaRuntimeOficial(const QString& mensagem);
    const QString& mensagem() const { return _mensagem; }

private:
    QString _mensagem;
};

namespace runtime_oficial {

// The expected installation time of a client: 180 s for gemini, 120 s for copilot, 90 s
// for codex and claude, 120 s for the others.
qint64 tempoEsperadoDaInstalacaoMs(const QString& runtimeId);
// The install bar's value: the reported fraction clamped to 0..1, else an estimate from
// the elapsed time kept between 0.12 and 0.88.
double progressoVisualDaInstalacao(qint64 decorridoMs, std::optional<double> fracao,
                                   const QString& runtimeId);
// The expected time minus the elapsed time; none once that is negative.
std::optional<qint64> tempoRestanteVisualDaInstalacao(qint64 decorridoMs, const QString& runtimeId);

// The path of a client command: the home folder's .local/bin and .npm-global/bin,
// /opt/homebrew/bin and /usr/local/bin, then PATH; empty when it is nowhere.
QString localizarExecutavel(const QString& comando);
// A program on `path` (":"-separated; this process's PATH when none), looked for in its
// absolute entries only: "." or any relative entry would resolve against the working folder,
// where anyone may have left a file of that name. Empty when none has it.
QString procurarNoPath(const QString& comando, const std::optional<QString>& path = std::nullopt);
// The folders searched before PATH by localizarExecutavel; none: "~/.local/bin",
// "~/.npm-global/bin", "/opt/homebrew/bin" and "/usr/local/bin". When set, it also takes the
// place of the machine's folders ("/opt/homebrew/bin", "/usr/local/bin") among the
// alternatives of RuntimeOficial::executavel. Tests that put fake clients on a PATH of their
// own set it, so no client installed on the machine answers in their place.
std::optional<QStringList>& pastasAntesDoPathParaTeste();
// A vendor plan's display name ("max_20x" → "Max 20x").
QString nomeDoPlanoParaTeste(const QString& plano);
// The model names copilot's help text lists under its `model` setting.
QStringList modelosDoHelpDoCopilot(const QString& texto);
// A vendor model id's readable name ("claude-haiku-4-5" → "Haiku 4.5", "gpt-5.6-terra" →
// "GPT-5.6 Terra"), or "".
QString nomeLegivelDeModeloOficial(const QString& modelo);
// An address a client gave that may be opened in the browser: https, or http on loopback.
bool enderecoSeguroParaAbrir(const QString& endereco);
// The shell command line a terminal window runs for an interactive client: the QWEN_HOME and
// QWEN_RUNTIME_DIR entries of `ambiente` as assignments, then the program and its arguments,
// every value in single quotes (a quote inside written '\'').
QString comandoDoClienteInterativo(const QString& programa, const QStringList& argumentos,
                                   const QMap<QString, QString>& ambiente);
// What npm installs in place of the client's published package (a local package file); tests
// set it, so no installation reaches the network.
std::optional<QString>& pacoteDaInstalacaoParaTeste();

// What a client run left.
struct SaidaDoCliente {
    bool iniciou = false;
    bool terminou = false; // before its limit, not killed
    int codigo = -1;
    QString texto; // its lines, both channels, joined
};
// Runs a client (or npm) through the runner with an argument list, both channels merged and
// its output under a ceiling; each complete line goes to `aoLinha` as it comes. With `rede`
// it sees the proxy settings (npm fetches from the registry itself). (A coroutine: no
// default arguments, see core/base/gcc12.h.)
QCoro::Task<SaidaDoCliente> rodarCliente(QString caminho, QStringList argumentos, qint64 limiteMs,
                                         std::function<void(QString)> aoLinha, bool rede);

} // namespace runtime_oficial
