#pragma once

// The project registry's file operations: existence, reading, listing, guarded writes,
// snippet edits, removal, the line break of a new file and the name search. Every path is
// resolved against the project (`Projetos::resolver`, the current project when none is
// given); `porIA` asks the AI file door, otherwise a denied door refuses. Outside a paired
// device's folder the path must be inside the folder fence.
//
// On a project of this computer every act (open, write, new file or folder, rename, removal,
// listing, search) goes through a fence on the project's folder made at the moment of the act
// (arquivos_locais), so a link swapped in after the checks (while a prompt is open) leads
// nowhere outside; on an SSH server the fence walks the path right before the act.
//
// An SSH project's files are reached over SFTP through the live terminal connected to its
// server ("Sem conexão com o servidor." without one); reads for a conversation go through its
// own file channel to that server when it has one (see ClienteDaConversa). There a path through a link below
// the project's folder is refused by the structure operations. A paired device's folder fails with "Sem
// ligação com o outro aparelho." while it has no paired client (`PastaCompartilhada::de`); with one, every
// operation goes to that device (which resolves links on its side), paths kept inside the
// project by their text.

#include "core/base/erros.h"
#include "core/projetos/projeto.h"
#include "core/registros/zona.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class ClienteSsh;

namespace arquivos_do_projeto {

// The port every operation below asks, at each call, for the registry it resolves its project
// and paths against (whose host gives the settings store and the permission doors). The
// root's host ties itself here when it is made; until then an operation fails.
void ligarAoRegistro(ProjetosDoProcesso& porta);

// The client a read of an SSH project goes through for the conversation its zone names
// (`Zona::conversa`): the conversation's own file channel to that server, or none when the
// conversation has none there. The tool executor installs it; without it, or when it gives
// none, a read goes through the live terminal connected to the project's server.
using ClienteDaConversa = std::function<QCoro::Task<std::shared_ptr<ClienteSsh>>(QString, Projeto)>;
void definirClienteDaConversa(ClienteDaConversa cliente);

// Folders never entered by a search: dependency, build, cache and snapshot trees.
const QStringList& pastasIgnoradas();
// A folder of that name is never entered by a file search: local, SSH and the device that
// shares a folder on the network all ask this one rule (names compared without case).
bool pastaIgnorada(const QString& nome);

// One entry of a folder listing.
struct ItemArquivo {
    QString nome;
    QString caminho;
    bool pasta = false;
    // Bytes; 0 for folders and when unknown.
    qint64 tamanho = 0;
};

// The state a file must still be in when a write or removal happens: its bytes (none for
// a file that did not exist) and whether it existed.
struct EstadoEsperado {
    std::optional<QByteArray> bytes;
    bool existia = false;
};

// Called just before a write or removal with whether the file existed and its old bytes.
using AntesDeMudar = std::function<QCoro::Task<>(bool, QByteArray)>;

struct OpcoesDeGravacaoDoProjeto {
    // Keep the old file's byte-order mark and dominant line break (a new file gets the
    // project's style); default: porIA.
    std::optional<bool> adaptarFormato;
    AntesDeMudar antesDeGravar;
    // Given the text that is really written.
    std::function<void(QString)> aoPrepararTexto;
    std::optional<EstadoEsperado> estadoEsperado;
    bool porIA = false;
    // The person's own save (the editor's): the files door, which says what the AI may do,
    // need not allow it; a door set to refuse still refuses.
    bool pelaPessoa = false;
};

// The file is no longer in the state a write or removal expected (`estadoEsperado`, or the
// state it was prepared from): nothing was written.
class ArquivoMudou : public ErroDeEstado {
public:
    using ErroDeEstado::ErroDeEstado;
};

struct EdicaoFeita {
    QString conteudo;
    bool tirouNumeracao = false;
    int trocas = 0;
};

struct ArquivosEncontrados {
    // Sorted, at most 200.
    QStringList caminhos;
    // Set when the search stopped early.
    QString aviso;
};

// A file's bytes read up to a limit.
struct BytesLimitados {
    QByteArray bytes;
    // The file's size when known (a file on a server that is too large has none).
    std::optional<qint64> tamanho;
    // The file holds more than the limit: nothing of it was kept.
    bool grandeDemais = false;
};

// The absolute path a model's path names for a tool that reaches the file by other means
// (an application, a download, a copy): inside the project's folder once links are
// followed (a link to nothing refused), inside an SSH project's folder by the path's
// text, and inside the folder fence. No door is asked.
QString confinar(const Zona& zona, const QString& caminho, const std::optional<Projeto>& projeto);

QCoro::Task<bool> existe(Zona zona, QString caminho, std::optional<Projeto> projeto, bool porIA = false);
// UTF-8 with malformed bytes replaced; cut after 409,600 bytes with a note.
QCoro::Task<QString> ler(Zona zona, QString caminho, std::optional<Projeto> projeto, bool porIA = false);
// A file's text as `ler` gives it, and why writing that text back would not give the file
// again: it was cut, holds NUL bytes, or is not valid UTF-8. A file of this computer is read
// only when it is a regular file (a FIFO or a device is refused without waiting for it).
struct TextoLido {
    QString texto;
    bool cortado = false;
    bool binario = false;
    bool utf8Invalido = false;
    // Began with a UTF-8 byte-order mark (left out of the text).
    bool marcaDeOrdem = false;
    // The bytes read (one past the cut at most): what an editor compares the file with later.
    QByteArray bytes;
    bool podeGravar() const { return !cortado && !binario && !utf8Invalido; }
};
QCoro::Task<TextoLido> lerTexto(Zona zona, QString caminho, std::optional<Projeto> projeto,
                                bool porIA = false);
// "Arquivo não encontrado: " + path for a missing file.
QCoro::Task<QByteArray> lerBytes(Zona zona, QString caminho, std::optional<Projeto> projeto,
                                 bool porIA = false);
// The bytes of a file of at most `limite` bytes: a larger one is not read (its size is
// looked at first); a local file is read on a worker.
// With `naCercaDoProjeto`, a link on an SSH server is followed only while it stays inside the
// project (as a model's read always is).
QCoro::Task<BytesLimitados> lerBytesAte(Zona zona, QString caminho, std::optional<Projeto> projeto,
                                        bool porIA, qint64 limite, bool naCercaDoProjeto = false);
// Folders first, then by lower-case name; links are not followed.
QCoro::Task<QList<ItemArquivo>> listar(Zona zona, QString pasta, std::optional<Projeto> projeto,
                                       bool porIA = false);
// Checks the expected state, adapts the format, calls antesDeGravar, asks the person's
// approval when the preference wants it, writes atomically, checks the file arrived and
// records "gravado" in the permission history.
QCoro::Task<> gravar(Zona zona, QString caminho, QString texto, std::optional<Projeto> projeto,
                     OpcoesDeGravacaoDoProjeto opcoes);
// Replaces the located snippet (every occurrence with `todas`); refuses several matches
// otherwise. Always on behalf of the AI.
QCoro::Task<EdicaoFeita> editar(Zona zona, QString caminho, QString antigo, QString novo,
                                AntesDeMudar antesDeGravar, std::optional<Projeto> projeto, bool todas);
// Removes one file, never a folder.
QCoro::Task<> remover(Zona zona, QString caminho, std::optional<Projeto> projeto, AntesDeMudar antesDeRemover,
                      std::optional<EstadoEsperado> estadoEsperado = std::nullopt, bool porIA = true);
// Writes made for the program itself (`porIA` false) need an authorised write scope that
// covers the path, or the files door set to allow; inside a scope every write must be
// covered by it.
// Permission bits of a byte write, here or on an SSH server: `modoPosix` (0..511) the file has
// from the moment it takes its name; `modoPosixEsperado` the bits (masked with 0777) the
// existing file must still have right before it is replaced (on a server read without
// following a link), else "checkpoint_mode_changed". A paired device's folder takes neither
// (an argument error: its protocol has no modes).
struct ModosDaGravacao {
    std::optional<int> modoPosix;
    std::optional<int> modoPosixEsperado;
};
// Writes bytes as they are (no format adaptation, no approval), atomically.
QCoro::Task<> gravarBytes(Zona zona, QString caminho, QByteArray bytes, std::optional<Projeto> projeto,
                          bool porIA, ModosDaGravacao modos = {});
// The file's bytes through `transformar` (given a copy of them), for the model: the door is
// asked, antesDeGravar gets the old bytes, the person approves when the preference wants it,
// and the file must still hold the old bytes when the result replaces them ("O arquivo mudou
// durante a aprovação. Nada foi gravado."). A missing file fails with "Arquivo não
// encontrado: " + path. The new bytes.
QCoro::Task<QByteArray> editarBytes(Zona zona, QString caminho,
                                    std::function<QCoro::Task<QByteArray>(QByteArray)> transformar,
                                    AntesDeMudar antesDeGravar, std::optional<Projeto> projeto);
// Creates the folder `nome` inside `pai` with its missing parents; the created path. Needs
// the files door set to allow without asking.
QCoro::Task<QString> criarPasta(Zona zona, QString pai, QString nome, std::optional<Projeto> projeto);
// The name trimmed; refuses an empty name, "." and "..", and a name with a slash, a
// backslash, a control character (C0, DEL, C1) or a character that hides or reorders what is
// read (line and paragraph separators, bidirectional marks and overrides, zero-width ones).
QString validarNome(const QString& nome);
// Creates the empty file `nome` inside the existing folder `pai`, never over an existing
// one; the created path. Needs the files door set to allow without asking.
QCoro::Task<QString> criarArquivo(Zona zona, QString pai, QString nome, std::optional<Projeto> projeto);
// Gives the item a new name in its folder; the new path.
QCoro::Task<QString> renomear(Zona zona, QString caminho, bool ehPasta, QString nome,
                              std::optional<Projeto> projeto);
// Moves the item into the project's ".lumora-trash" (made on first use) as
// "<microseconds>-<name>", or "<microseconds>-<n>-<name>" while that is taken; the new path.
// It then empties the trash of what has lain there too long: on a local project as
// limparLixeira does; on an SSH server by the same rule (an old folder removed whole, links
// removed, never followed); on a paired device only old files go, since the device never
// removes a folder. Emptying never fails the trashing.
QCoro::Task<QString> moverParaLixeira(Zona zona, QString caminho, bool ehPasta,
                                      std::optional<Projeto> projeto);
// How long a trashed item is kept before it is removed for good.
inline constexpr qint64 kDiasNaLixeira = 30;
// Removes for good, from the ".lumora-trash" directly in a local project's folder, the items
// whose "<microseconds>-" name dates them more than kDiasNaLixeira days before `agoraUs`;
// items named otherwise, or dated later, stay. A trash that is a link, or that resolves
// anywhere but the project's folder, is left alone; links in it are removed, never followed.
// The names removed, sorted.
QStringList limparLixeira(const QString& raizDoProjeto, qint64 agoraUs);
// Removes for good, from a repository's conflict backups folder (git's "lumora-conflicts"),
// the backups whose "<microseconds>" folder name dates them more than kDiasNaLixeira days
// before `agoraUs`; other names stay. A backups folder that is a link is left alone; links in
// it are removed, never followed. The names removed, sorted.
QStringList limparBackupsDeConflito(const QString& pasta, qint64 agoraUs);
// Moves or renames a file or folder to `destino` (never the project's folder itself); the
// new path (unchanged when both are the same). A link is moved itself, never followed, so one
// that leads outside or nowhere moves too. Needs the files door set to allow without asking.
QCoro::Task<QString> mover(Zona zona, QString origem, bool ehPasta, QString destino,
                           std::optional<Projeto> projeto);
// The line break a new file at that path gets.
QCoro::Task<QString> padraoParaArquivoNovo(Zona zona, QString caminho, std::optional<Projeto> projeto);
// Files whose name (or, for a pattern with "/", whose path relative to the start folder)
// matches a glob; stops at 200 paths, 2,000 folders or 20 seconds; on an SSH server it
// lists one folder at a time, at most 12 folders below the start. The start folder is the project's
// (or `pasta` inside it); without a project only a companion's folders serve. The door is
// asked with the folder and the pattern.
QCoro::Task<ArquivosEncontrados> encontrar(Zona zona, QString padrao, std::optional<QString> pasta,
                                           std::optional<Projeto> projeto);

// Refuses a path of an SSH project that runs through a symbolic link on the server
// (checkpoints never follow one); "Sem conexão com o servidor." without a live connection.
QCoro::Task<> conferirCaminhoSemLinksNoServidor(Zona zona, QString caminho, Projeto projeto);

// Test-only: called with the path right before each act on a project's files, on this
// computer or on an SSH server (after every check the operation makes, where another writer
// could swap a link in; on a server before the fence's last walk).
void antesDoAtoParaTeste(std::function<void(const QString& caminho)> gancho);

// An anchored, case-insensitive expression of a glob: "**/" any folders or none, "**"
// anything, "*" anything but "/", "?" one character but "/".
QString regexDeGlob(const QString& glob);

} // namespace arquivos_do_projeto
