#pragma once

// Projects the person registered: the record of one place (a local folder, a folder on an
// SSH server, a folder another device shares on the network), its two identities and JSON
// forms; the registry of the current, recent and known projects kept in the settings store
// (the access keys of network folders in the vault); look-ups by name and identity, the
// resolution of a tool's path and the working folder, and the periodic check of local
// project folders.

#include "core/base/json.h"
#include "core/projetos/estado_da_pasta.h"
#include "core/registros/objetos_do_processo.h"
#include "core/registros/zona.h"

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
    // SSH: the private key file to use; empty for a password or the default key.
    QString chave;
    // Network folder: the access key received at pairing, the bearer of every request.
    // Kept in the vault, never in the stored lists.
    QString ficha;
    // Network folder: the SHA-256 (lower-case hexadecimal) of the sharing device's
    // certificate, pinned at pairing; no other certificate is accepted for this place.
    QString impressao;
    QString apelido;
    // The folder check of a local project ("pasta_estado").
    std::optional<EstadoDaPasta> pastaEstado;

    bool remoto() const { return onde == u"ssh"; }
    bool naRede() const { return onde == u"rede"; }
    // The stable identity, except for an SSH place whose user name is not all lower case:
    // then SHA-256 of the stable identity, NUL and the trimmed user, so "Ana" and "ana" keep
    // two catalogue entries (sharing one vault reference).
    QString identidadeNoCatalogo() const;
    // Where the files really are: lower-case hex SHA-256 of the NUL-joined kind and place
    // ("local"/"rede": owner and path; "ssh": user and host lower-cased, port and path).
    // Name and nickname take no part.
    QString identidadeEstavel() const;
    // "ssh-" and the stable identity: the vault name of the place's SSH secret.
    QString referenciaCofreSsh() const;
    // The nickname when not blank, else the name; SSH places add " — user@host".
    QString rotulo() const;

    // The local form, in a fixed key order; the access key included (the registry keeps it
    // out of the stored text).
    Json toJson() const;
    // Texts from any scalar; an unknown "onde" is local; a "porta" that is neither absent,
    // null nor a number throws ErroDeArgumento.
    static Projeto fromJson(const Json& entrada);

    // The account's form: no key reference or pairing record ever leaves the device; the
    // folder check only for local projects with an owner; "credencial_ref" for SSH ones.
    Json toSyncJson() const;
    // Missing texts are empty, the port 22; the folder check only for local entries with
    // an owner. Fails like fromJson on a bad port.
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

// The absolute path a tool's path names under a project root (see Projetos::resolver):
// Windows-looking paths keep backslashes, others use "/"; "." and ".." are folded, so the
// result may lie outside the root (callers check containment). With `porIA`, a relative
// path that begins with the root's own folder name is mapped into the root unless
// `pastaExiste` says the root holds such a subfolder.
QString resolverCaminhoDoProjeto(const QString& caminho, const QString& raiz,
                                 const std::function<bool(const QString&)>& pastaExiste = {},
                                 bool porIA = false);

} // namespace projeto

class Permissoes;
class Store;

// What the project registry and its wing's file operations use of the rest of the program:
// the settings store (the lists, the account, the vault) and the permission doors. The root
// answers it with its process objects as they are at each call (a test that replaces one is
// seen at once).
class AnfitriaoDosProjetos : public virtual StoreDoProcesso, public virtual PermissoesDoProcesso {
public:
    virtual ~AnfitriaoDosProjetos() = default;
};

class Projetos : public QObject {
    Q_OBJECT
public:
    // The program's registry is the root's, made on the root's host
    // (core/app_state/raiz/objetos_dos_projetos.cpp) and handed down: the wings reach it
    // through their hosts' ProjetosDoProcesso, the screens through servicos.h.
    explicit Projetos(AnfitriaoDosProjetos& anfitriao);

    // The host the registry was made on; the wing's file operations reach the store and the
    // permission doors through it.
    AnfitriaoDosProjetos& anfitriao() const { return _anfitriao; }

    // ---- Storage (preference "projetos"; network access keys in the vault)

    // Loads the lists from the store: the lists are in place when this returns to its first
    // wait; the access keys of network folders follow from the vault. A list it cannot read
    // leaves no recents and no current project, the catalogue keeps every readable record.
    // Never fails and never saves.
    QCoro::Task<> carregar();
    // Completes when every save asked for so far has been written (in order).
    QCoro::Task<> gravacoesFeitas();
    // The stored text of the lists (access keys left out).
    QString textoGravado() const;
    // Vault name of a network folder's access key.
    static QString nomeDaFichaNoCofre(const Projeto& projeto);
    static constexpr int maxRecentes = 12;
    static constexpr int maxConhecidos = 200;

    // ---- Look-ups (the current project, then the recents, then the catalogue)

    // None for an empty or unknown name: the current project, the first recent, else the
    // catalogue entry under that exact (trimmed) name.
    std::optional<Projeto> porNome(const QString& nome) const;
    // Every listed project with that name, one per catalogue identity.
    QList<Projeto> comNome(const QString& nome) const;
    std::optional<Projeto> porNomeUnico(const QString& nome) const;
    // The name itself when free, else "name (2)", "name (3)"…
    QString nomeDisponivel(const QString& nome) const;
    // By stable identity (an optional "project:" prefix) or exact name; none unless exactly one.
    std::optional<Projeto> porIdentidade(const QString& identidade) const;
    std::optional<Projeto> porConexaoSsh(const QString& host, const QString& nomePreferido, int porta,
                                         const QString& usuario) const;
    // Another listed SSH place shares this one's vault reference under another catalogue identity.
    bool referenciaSshAmbigua(const Projeto& projeto) const;
    // Puts the project first among the recents (replacing one of the same name) and in the
    // catalogue; saves. Neither stamps nor makes it current.
    void registrar(Projeto projeto);
    // Adds a project the person did not open now (an adopted SSH connection): stamps its
    // addition, puts it first among the recents and in the catalogue, saves and asks for a
    // workspace mirror; stops when the local account changed meanwhile.
    QCoro::Task<> registrarSemAbrir(Projeto projeto);
    // SSH and network places, a local one owned by this device, or an ownerless one whose
    // path suits this platform.
    bool daquiMesmo(const Projeto& projeto) const;

    // The recent projects, most recent first, at most 12.
    QList<Projeto> recentes() const { return _recentes.mid(0, maxRecentes); }
    // The known catalogue, in the order names were first stored.
    const QList<Projeto>& conhecidos() const { return _conhecidos; }
    // Registers each project of the list and makes its first 12 the recent ones, in order.
    void substituirRecentes(const QList<Projeto>& projetos);
    // This device's host name, the owner written on its local projects.
    static QString esteAparelho();
    // The recents, the catalogue and the current project, one record per name (its first).
    QList<Projeto> todos() const;

    // The current project; none when none is open.
    std::optional<Projeto> atual() const;
    // Makes the project with that name current; an empty or unknown name closes it.
    void irPara(const QString& nome);
    void fechar();
    // Opens a project the person chose: owned by this device when local and ownerless,
    // stamped, current and first among the recents; asks for a workspace mirror and announces
    // its name (`aberto`).
    void abrir(Projeto projeto);
    // Sets the nickname (trimmed, at most 60) of every listed record of that place; an empty
    // one removes it.
    QCoro::Task<> renomearConexao(Projeto projeto, QString apelido);
    // Forgets a project (every name of its catalogue identity) and asks for a workspace mirror.
    void esquecer(const Projeto& projeto);
    // The copy owned by this device of a legacy local record whose folder is present.
    Projeto normalizarDonoLocalLegado(const Projeto& projeto) const;

    // Checks the folders of this device's local projects (each at most once per 60 s and
    // local account) and records their state; answers the run in progress when one runs.
    QCoro::Task<> conferirPastas();
    // Whether the folder `caminho` of this computer is there, looked at off the interface
    // thread: false when it is gone (or is no folder), none when it cannot be reached now
    // (permissions, a loop of links, a mount that fails).
    static QCoro::Task<std::optional<bool>> conferirDiretorio(QString caminho);
    static constexpr qint64 intervaloDaConferenciaMs = 60'000;
    // Points a local project of this device at the folder it moved to: only when the new
    // path is an existing folder, the local account did not change, the project is still
    // listed and `permitido` agrees (asked before and after the stamp). Every record of its
    // catalogue identity is replaced by a copy with the new path, this device as owner and
    // the folder found now; the name's addition stamp is moved past any it had, so the
    // workspace sync prefers the move on other devices.
    QCoro::Task<> localizarPasta(Projeto projeto, QString novoCaminho, std::function<bool()> permitido);

    // Forgets every project (the account they belonged to was left) and saves the empty lists.
    void esquecerTudo();

    // The current project; none inside a companion's fence.
    std::optional<Projeto> atual(const Zona& zona) const;
    // Registers the project and makes it current; none closes the current one.
    void definirAtual(std::optional<Projeto> projeto);
    // The project a file operation applies to: the given one, else the current one. Inside
    // a companion's fence only its local folders serve (none when none is given); anything
    // else fails.
    std::optional<Projeto> resolverProjeto(const Zona& zona, const std::optional<Projeto>& projeto) const;
    // The absolute path a path names for that project (see resolverCaminhoDoProjeto); fails
    // without a project, or inside a fence with a path outside it.
    QString resolver(const Zona& zona, const QString& caminho, const std::optional<Projeto>& projeto,
                     bool porIA) const;
    // A local project's existing folder, else (no project, an SSH or shared folder) the home
    // folder; inside a companion's fence its first folder. A local project of this computer
    // whose folder vanished fails: its commands must not quietly run in the home folder.
    QString pastaDeTrabalhoDe(const Zona& zona, const std::optional<Projeto>& projeto) const;
    // A local project of this computer whose folder is no longer there.
    bool pastaSumiu(const Projeto& projeto) const;

Q_SIGNALS:
    // The registry changed: projects, their folder states or the current project.
    void mudou();
    // The account's workspace mirror should run: the registry's own changes are saved (the
    // central state listens).
    void espelhoPedido();
    // A project was opened through abrir(), with its name.
    void aberto(QString nome);

private:
    AnfitriaoDosProjetos& _anfitriao;
    QCoro::Task<> _conferir();
    // Puts a record into the catalogue under its name (keeping an existing entry's place),
    // then drops the oldest entry beyond 200.
    void _lembrar(const Projeto& projeto);
    // Removes from the recents every record of that catalogue identity and puts it first.
    void _porNaFrente(const Projeto& projeto);
    // Announces the change and queues a save of the lists as they are now.
    void _mudou();
    // Keeps a store write so gravacoesFeitas() can wait for it.
    void _acompanhar(QCoro::Task<> escrita);
    // "projetos_em"[nome]: now, or one past the deletion stamp when that is not older.
    void _carimbarAdicao(const QString& nome);
    QList<Projeto> _candidatos() const;
    QList<Projeto> _recentes;
    QList<Projeto> _conhecidos;
    std::optional<Projeto> _atual;
    std::optional<QFuture<void>> _conferencia;
    // "<owner>|<catalogue identity>" -> time of the last folder check.
    QHash<QString, qint64> _conferidasEm;
    qint64 _geracao = 0;
    QList<QFuture<void>> _pendentes;
    // Vault name -> the access key last written there by this process.
    QHash<QString, QString> _fichasGravadas;
};
