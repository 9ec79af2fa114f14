#pragma once

// Projects the person registered. So far only what a turn and the account's workspace
// mirror ask: a registered project by name, its catalogue identity, the recent projects
// and the account's form of a project; the registry's storage and checks are still
// missing (projects are registered by code, tests included).

#include "core/base/json.h"

#include <QList>
#include <QString>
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
    // The folder check of a local project: {"verificada_em", "ausente_desde"} in ms.
    std::optional<Json> pastaEstado;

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

} // namespace projeto

class Projetos {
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

    // Forgets every project (the account they belonged to was left).
    void esquecerTudo() { _projetos.clear(); }

    // Test-only.
    void reiniciarParaTeste() { _projetos.clear(); }

private:
    Projetos() = default;
    QList<Projeto> _projetos;
};
