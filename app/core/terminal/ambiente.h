#pragma once

// The programs the AI uses where its commands run (git, Node.js, …), what a probe found
// of them there, and the text that tells the model. Shared by the turn and the system
// tools page, which read the same kept findings.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ClienteSsh;

// One program of the system tools table.
struct FerramentaDoSistema {
    QString id; // the command that is probed
    QString nome;
    QString proposito; // Portuguese; translated when shown
    QString paginaWindows;
    QString pagina;
    QString comandoApt;
    QString comandoBrew;

    // The install hint: the Homebrew command, else the apt command, else the download page.
    QString comoInstalar() const;
};

// One probed program: the first line of its version output, empty when it is missing.
struct Achado {
    FerramentaDoSistema ferramenta;
    QString versao;

    bool encontrado() const { return !versao.isEmpty(); }
};

namespace ambiente {

// The six programs, always probed and reported in this order.
const QList<FerramentaDoSistema>& catalogo();

// The shell this computer's terminals run: the environment's SHELL when it names an
// executable login shell (listed in `shells`, the system's list of them, when that list
// exists), else "/bin/bash", else "/bin/sh". An account whose SHELL is "nologin" or "false"
// (services, some desktops' launchers) still gets a working terminal.
QString shellLocal(const QString& doAmbiente, const QString& shells = QStringLiteral("/etc/shells"));

// The place key of an SSH server: "user@host:port".
QString lugarSsh(const QString& usuario, const QString& host, int porta);

// The version text kept of a program's output: its first line, trimmed, at most 80 characters.
QString linhaDaVersao(const QString& saida);

// The one POSIX shell loop the remote probe runs: "id|first version line" per program.
QString comandoDaSondaRemota();
// The findings read from that loop's output bytes (UTF-8), in catalogue order.
QList<Achado> lerSondaRemota(const QByteArray& saida);

// "git 2.39.3" out of "git" and "git version 2.39.3"; the id alone when nothing is left.
QString nomeComVersao(const QString& id, const QString& versao);

// The program a failed shell command lacks, read from the command line and its output;
// none when the output does not say a command was not found.
std::optional<QString> ferramentaAusenteEm(const QString& comando, const QString& saida);

} // namespace ambiente

// The environment probe: per place ("local", or an SSH server's key), the last findings,
// when they were stored, and the probe running now, which concurrent callers share.
class Ambiente {
public:
    // The program's probe is the root's, kept for the whole process; the screens take it from
    // servicos.h. It must outlive its probes: one still running reaches it when it ends.
    Ambiente() = default;

    static constexpr qint64 kValidadeUs = 1'200'000'000; // 20 minutes
    static constexpr qint64 kLimiteLocalMs = 6'000;
    static constexpr qint64 kLimiteRemotoMs = 20'000;

    // Fresh findings are answered at once; otherwise a probe (over `cliente` when given,
    // else on this computer). A failed probe answers the findings kept before.
    QCoro::Task<QList<Achado>> sondar(std::shared_ptr<ClienteSsh> cliente = nullptr,
                                      QString onde = QStringLiteral("local"));
    // Starts the probe of this computer now, unless its findings are fresh or it runs already,
    // without waiting for it: a page that will ask for it soon (a chat page as it opens) has its
    // programs started while the person types, not with their first send.
    void adiantar();
    // The environment text for the model: where commands run and which programs exist.
    QString paraOModelo(const std::optional<QString>& host, const QString& onde) const;
    // The kept findings of this computer, none when it was never probed.
    std::optional<QList<Achado>> jaSabido() const;
    // Forgets this computer's findings, so the next request probes again.
    void esquecer();

    // No probe starts on it from here on: one asked for and not started yet answers the findings
    // kept, and runs nothing. One already running ends as it would. What the probe a test's
    // remake lets go of does, so nothing of a case is probed in the next.
    void parar();

private:
    struct SondaEmCurso;
    // The probe a request for `onde` shares: the one running, or one started now; none when the
    // findings kept are fresh.
    std::shared_ptr<SondaEmCurso> _comecar(std::shared_ptr<ClienteSsh> cliente, const QString& onde);
    QCoro::Task<> _rodar(std::shared_ptr<ClienteSsh> cliente, QString onde,
                         std::shared_ptr<SondaEmCurso> sonda);

    QHash<QString, QList<Achado>> _achados;
    QHash<QString, qint64> _sondadoEmUs;
    QHash<QString, std::shared_ptr<SondaEmCurso>> _emCurso;
    bool _parado = false;
};
