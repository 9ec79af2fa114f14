#pragma once

// Shell input: the one way the program puts text into a person's interactive shell. A line
// editor takes control characters as keys (^A goes to the line's start, ^U erases it, ^D
// ends the shell, a literal ESC[201~ ends a paste early), so text typed there holds none of
// them: it is refused with a sentence for the person. The AI's commands are not typed at
// all: each goes into a private file on the shell's side (0600, created exclusively and
// never through a link, in a fresh 0700 folder), and a fixed line sources it, so the shell
// runs byte for byte what was approved and its history keeps neither the command nor that
// line.
//
// CR is refused wherever text is typed, inside a paste too: the one Enter is the CR these
// functions append themselves, and a CR inside a paste is an Enter to some line editors.
// Inside the bracketed paste this code opens and closes, TAB and LF pass (the line editor
// inserts them as they are there); ESC never does, so the text cannot close the paste.
//
// History: lines read from a sourced file are never history entries. The fixed line starts
// with a space (left out by bash's HISTCONTROL=ignorespace and zsh's HIST_IGNORE_SPACE), and
// in bash the file's first lines delete the fixed line's entry when it is there, so bash
// keeps nothing whatever its settings. zsh cannot drop an entry once it is read: without
// HIST_IGNORE_SPACE it keeps the fixed line, which holds only the file's path and the marker.

#include "core/base/erros.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>

namespace entrada_shell {

// Text the shell may not get, or a command file that could not be made; the message is for
// the person, translated.
class EntradaRecusada : public ErroDeEstado {
public:
    using ErroDeEstado::ErroDeEstado;
};

class Digitavel;
Digitavel linha(const QString& texto, bool enter);
Digitavel colagem(const QString& texto, bool enter);
Digitavel interrupcao();

// Text the checks let into a line editor; only the functions below make one, so whatever
// types for the program can only type what they allowed.
class Digitavel {
public:
    const QString& texto() const { return _texto; }

private:
    explicit Digitavel(QString texto) : _texto(std::move(texto)) {}
    QString _texto;
    friend Digitavel linha(const QString&, bool);
    friend Digitavel colagem(const QString&, bool);
    friend Digitavel interrupcao();
};

// Where the first character a line editor could take as a key stands in `texto`: a C0
// control, DEL, a C1 control, or half of a surrogate pair alone (no encoding carries it as
// it is). TAB and LF pass when `naColagem`. None when there is none.
std::optional<qsizetype> primeiroControle(QStringView texto, bool naColagem);
// Outside text for a terminal's screen without its C0 and C1 controls (and DEL): it cannot move
// the cursor, recolour or draw a prompt there.
QString semControles(QStringView texto);
// `texto` as typed keys, then Enter when `enter`. Throws EntradaRecusada naming the first
// control it holds.
Digitavel linha(const QString& texto, bool enter);
// `texto` inside a bracketed paste opened and closed here, then Enter when `enter`. Throws
// EntradaRecusada for any control but TAB and LF.
Digitavel colagem(const QString& texto, bool enter);
// Ctrl-C: what the runner sends to interrupt the command it started.
Digitavel interrupcao();

// `texto` for the person's screen as plain characters: every control but TAB drawn as its
// symbol ("␁", "␛", "␡"; a C1 control as "�"), each line break as CR LF.
QString visivel(const QString& texto);
// The last line of `tela` (a screen's text) asks for a password or a passphrase, in any of
// the languages a system prompts in most. The AI never answers one.
bool pedeSenha(const QString& tela);

// ---- The AI's commands in a private file

// One entry as a file step sees it, the entry itself (a link is not followed).
struct EntradaNoDisco {
    enum class Tipo { pasta, arquivo, outro };
    Tipo tipo = Tipo::outro;
    // The permission bits (0..0777).
    int modo = 0;
    // Another user owns it (false where the side cannot tell).
    bool alheia = false;
};

// The side a shell runs on, as its command files are made there: this computer, or a server
// over its file channel.
class LadoDoShell {
public:
    virtual ~LadoDoShell() = default;
    // One folder with mode 0700 (less by the side's umask); fails when anything is there.
    virtual QCoro::Task<> criarPasta(QString caminho) = 0;
    // A new file holding `bytes` with mode 0600 (less by the umask); fails when anything is
    // there, a link included.
    virtual QCoro::Task<> criarArquivo(QString caminho, QByteArray bytes) = 0;
    // None when nothing is there.
    virtual QCoro::Task<std::optional<EntradaNoDisco>> entrada(QString caminho) = 0;
    // Nothing when it is not there; a folder must be empty.
    virtual QCoro::Task<> removerArquivo(QString caminho) = 0;
    virtual QCoro::Task<> removerPasta(QString caminho) = 0;
};

// This computer, with the system's own calls (mkdir, open with O_CREAT|O_EXCL|O_NOFOLLOW,
// lstat), on the calling thread: the files are a few KiB in a private folder.
std::shared_ptr<LadoDoShell> ladoLocal();

// A command kept on the shell's side and the line that runs it.
struct ComandoGuardado {
    QString pasta;
    QString arquivo;
    // Typed into the shell, then Enter: sources the file and prints the exit marker
    // "[lumora id=<id> rc=<status>]" on a line of its own.
    QString linha;
};

// The command file's bytes: it removes itself and its folder, takes the line that sourced it
// out of bash's history when it is there, then holds `comando` as it is (a final line break
// added when it has none).
QByteArray conteudoDoArquivo(const QString& pasta, const QString& arquivo, const QString& comando);
// The fixed line for that file and marker id.
QString linhaQueRoda(const QString& arquivo, const QString& id);

// Writes `comando` into "<base>/lumora-<id>/comando" on `lado`: the folder made fresh and
// found private (a folder of this user that nobody else may enter) before the file goes in.
// `base` is an absolute path without controls, `id` matches [A-Za-z0-9_-]{1,80}. Throws
// EntradaRecusada for a command holding NUL or a lone surrogate, for a bad base or id, for a
// folder that is not private, and when the side fails (what was made is removed first).
QCoro::Task<ComandoGuardado> guardarComando(std::shared_ptr<LadoDoShell> lado, QString base, QString id,
                                            QString comando);
// Removes what guardarComando made, for a run that never typed its line; never throws.
QCoro::Task<> descartar(std::shared_ptr<LadoDoShell> lado, ComandoGuardado guardado);

// The text quoted as one word of a POSIX shell.
QString citar(const QString& texto);

} // namespace entrada_shell
