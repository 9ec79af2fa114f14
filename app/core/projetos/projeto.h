#pragma once

// Projects the person registered: a registered project by name, its catalogue identity,
// the recent projects, the current one, the resolution of a tool's path and the working
// folder, the account's form of a project and the periodic check of local project folders. The registry's storage is still missing (projects are
// registered by code, tests included), so its changes live in memory.

#include "core/base/json.h"
#include "core/conversas/estado_da_pasta.h"
#include "core/permissoes/zona.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Projeto {
public:
    QString nome;
    QString caminho;
    // "local", "ssh" or "rede".
    QString onde = QStringLiteral("local");
    QString host;
    QString usuario;
    int porta = 22;
    QString dono;
    // Stable identity in the project catalogue; empty when it has none.
    QString id;
    QString apelido;
    // The folder check of a local project ("pasta_estado").
    std::optional<EstadoDaPasta> pastaEstado;

    bool remoto() const { return onde == u"ssh"; }
    bool naRede() const { return onde == u"rede"; }
    // The catalogue identity: the stable id, else "legado:" and the name.
    QString identidadeNoCatalogo() const;
    // Where the files really are: SHA-256 (lower-case hex) of the place kind, the owner,
    // host and user (trimmed, lower-cased), the port and the normalised path.
    QString identidadeEstavel() const;

    // The account's form: no key reference or pairing record ever leaves the device; the
    // folder check only for local projects with an owner; "credencial_ref" for SSH ones.
    Json toSyncJson() const;
    // Missing texts are empty, the port 22; the folder check only for local entries with
    // an owner.
    static Projeto fromSyncJson(const Json& entrada);
};

namespace projeto {

// A blank path, or any path that does not look like a Windows one.
bool caminhoCompativelComPlataforma(const QString& caminho);
// The trimmed path begins with a drive letter, ":" and a slash or backslash, or with two backslashes.
bool caminhoPareceWindows(const QString& caminho);
// An SSH place whose owner is the service's own cloud ("lumora").
bool hospedadoNaNuvem(const Projeto& p);
// The nickname when not blank, else the name.
QString nomeVisivel(const Projeto& p);
// "Nuvem" for a place hosted in the cloud, else the owner device, else "Este aparelho"
// (Portuguese; the caller translates).
QString hostRotulo(const Projeto& p);
// A local project without owner whose folder is known present and whose path suits this
// platform is owned by this device (`host`, trimmed); anything else is returned unchanged.
Projeto carimbarDonoDeProjetoLocalLegado(const QString& host, bool pastaPresente, Projeto p);
// Refuses a path that runs through a symbolic link (checkpoints never follow one). Network
// folders are not walked; an SSH project's path needs its file channel.
void conferirCaminhoSemLinks(const QString& caminho, const std::optional<Projeto>& projeto);

} // namespace projeto

class Projetos : public QObject {
    Q_OBJECT
public:
    static Projetos& instance();

    // None for an empty or unknown name.
    std::optional<Projeto> porNome(const QString& nome) const;
    void registrar(Projeto projeto);
    // A local project belongs to this computer when its folder is here.
    bool daquiMesmo(const Projeto& projeto) const;

    // The recent projects, most recent first, at most 12.
    QList<Projeto> recentes() const { return _projetos.mid(0, 12); }
    // Registers each project of the list and makes its first 12 the recent ones, in order.
    void substituirRecentes(const QList<Projeto>& projetos);
    // This device's host name, the owner written on its local projects.
    static QString _esteAparelho();
    const QList<Projeto>& todos() const { return _projetos; }

    // The current project; none when none is open.
    std::optional<Projeto> atual() const;
    // Makes the project with that name current; an empty or unknown name closes it.
    void irPara(const QString& nome);
    void fechar() { irPara(QString()); }
    // Registers and opens a project the person chose, then tells `aoAbrir` its name.
    void abrir(Projeto projeto);
    // Forgets one project (by name) and asks for a workspace mirror.
    void esquecer(const Projeto& projeto);
    // Called with the name of every project opened through abrir().
    std::function<void(QString)> aoAbrir;
    // Asks the account's workspace mirror to run (installed by the central state).
    std::function<void()> pedirEspelho;

    // Checks the folders of this device's local projects (each at most once per 60 s and
    // local account) and records their state; answers the run in progress when one runs.
    QCoro::Task<> conferirPastas();
    static constexpr qint64 intervaloDaConferenciaMs = 60'000;

    // Forgets every project (the account they belonged to was left).
    void esquecerTudo() {
        _projetos.clear();
        _atual.clear();
    }

    // The current project; none inside a companion's fence.
    std::optional<Projeto> atual(const Zona& zona) const;
    // Registers the project and makes it current; none closes the current one.
    void definirAtual(std::optional<Projeto> projeto);
    // The project a file operation applies to: the given one, else the current one. Inside
    // a companion's fence only its local folders serve; anything else fails.
    std::optional<Projeto> resolverProjeto(const Zona& zona, const std::optional<Projeto>& projeto) const;
    // The absolute path a path names for that project (a relative one joins its folder);
    // fails without a project.
    QString resolver(const Zona& zona, const QString& caminho, const std::optional<Projeto>& projeto,
                     bool porIA) const;
    // A local project's existing folder, else the home folder; inside a companion's fence
    // its first folder.
    QString pastaDeTrabalhoDe(const Zona& zona, const std::optional<Projeto>& projeto) const;

    // Test-only.
    void reiniciarParaTeste();

Q_SIGNALS:
    // The registry changed: projects, their folder states or the current project.
    void mudou();

private:
    Projetos() = default;
    QCoro::Task<> _conferir();
    QList<Projeto> _projetos;
    QString _atual;
    std::optional<QFuture<void>> _conferencia;
    // "<owner>|<catalogue identity>" -> time of the last folder check.
    QHash<QString, qint64> _conferidasEm;
};
