/*
 * Checks how text reaches an interactive shell: first the pure rules on what may be typed, pasted
 * or shown, then the private command file on a real disk, then live shells in a pseudo-terminal.
 * The central path is guardarComando, which stores a command in its own folder and returns a short
 * fixed line; that line, once entered, makes the shell source the file and print a mark with the
 * exit code. LadoDeTeste sits between guardarComando and the disk to inject failures and record
 * removals. ShellReal gathers output through signals into one growing string, and its waits look
 * for text in that string.
 */
#include "core/nucleo/entrada_shell.h"

#include "apoio/tarefa.h"
#include "core/terminal/pty_isolado.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using namespace entrada_shell;

namespace {

// Latin-1 maps each byte to the code point of the same value, so "\x01" becomes U+0001. The text
// ends at the first zero byte, which is why cases holding NUL are built from a QStringView with an
// explicit length instead.
QString cru(const char* bytes) {
    return QString::fromLatin1(bytes);
}

// ---- What may be typed

TEST(EntradaShell, ALineEditorGetsNoControlAndAPasteOnlyTabsAndLineBreaks) {
    // The two positions are UTF-16 indexes of the first character refused, and nullopt means the
    // text is accepted. In "echo echo X" followed by ^A, eleven characters come first, so both are
    // 11; in "a", TAB, "b", ESC, a line stops at the TAB (1) and a paste only at the ESC (3).
    struct Caso {
        const char* nome;
        QString texto;
        std::optional<qsizetype> naLinha;
        std::optional<qsizetype> naColagem;
    };
    // The literal after \x15 is split in two because a hex escape takes in every hex digit that
    // follows, and the "e" of "echo" is one. Surrogates are refused only when alone: the emoji's
    // pair passes.
    const Caso casos[] = {
        {"plain", u"echo 'ok' \"$HOME\" | wc -c; ç ü 日本"_s, std::nullopt, std::nullopt},
        {"emoji pair", u"echo 😀"_s, std::nullopt, std::nullopt},
        {"empty", QString(), std::nullopt, std::nullopt},
        {"^A", cru("echo echo X\x01"), 11, 11},
        {"^D", cru("\x04\x04\x04\x04\x04"), 0, 0},
        {"^E", cru("echo X\x05"), 6, 6},
        {"^U", cru("echo harmless\x15" "echo X"), 13, 13},
        {"ESC closing a paste", cru("\x1b[201~echo X"), 0, 0},
        {"NUL", QStringView(u"a\0b", 3).toString(), 1, 1},
        {"CR", u"echo a\recho b"_s, 6, 6},
        {"TAB", u"a\tb"_s, 1, std::nullopt},
        {"LF", u"a\nb"_s, 1, std::nullopt},
        {"TAB then ESC", cru("a\tb\x1b"), 1, 3},
        {"DEL", cru("ab\x7f"), 2, 2},
        {"C1 CSI", u"a\u009b201~"_s, 1, 1},
        {"C1 NEL", u"a\u0085b"_s, 1, 1},
        {"lone high surrogate", QStringView(u"a\xd83d", 2).toString(), 1, 1},
        {"lone low surrogate", QStringView(u"\xde00z", 2).toString(), 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The flag selects the rule: false for a typed line, true for a paste, which also lets TAB
        // and LF through.
        EXPECT_EQ(primeiroControle(c.texto, false), c.naLinha);
        EXPECT_EQ(primeiroControle(c.texto, true), c.naColagem);
        if (c.naLinha) EXPECT_THROW(linha(c.texto, true), EntradaRecusada);
        else EXPECT_EQ(linha(c.texto, true).texto(), c.texto + u'\r');
        if (c.naColagem) EXPECT_THROW(colagem(c.texto, false), EntradaRecusada);
        else EXPECT_EQ(colagem(c.texto, false).texto(), u"\x1b[200~"_s + c.texto + u"\x1b[201~"_s);
    }
    // The second argument decides whether Enter is sent. With false nothing follows the text; with
    // true a carriage return goes last. In a paste it must come after the closing ESC[201~,
    // because inside the brackets the line editor would take it as pasted text and not submit.
    EXPECT_EQ(linha(u"y"_s, false).texto(), u"y"_s);
    EXPECT_EQ(colagem(u"a\tb"_s, true).texto(), u"\x1b[200~a\tb\x1b[201~\r"_s);
    // Code 3 is Ctrl-C, which a terminal in its usual mode turns into an interrupt signal.
    EXPECT_EQ(interrupcao().texto(), QString(QChar(3)));
}

TEST(EntradaShell, TheRefusalNamesTheKeyThePersonWouldRecognise) {
    // Caret names add 0x40 to the control code: 0x01 gives "A", 0x15 gives "U" and 0 gives "@".
    // ESC, DEL, CR and TAB go by their key names, and a C1 control, which has no key, by its code
    // point.
    const std::pair<QString, QString> casos[] = {
        {cru("a\x01"), u"^A"_s},   {cru("a\x15"), u"^U"_s}, {cru("\x1b[201~"), u"ESC"_s},
        {cru("a\x7f"), u"DEL"_s},  {u"a\rb"_s, u"CR"_s},    {u"a\u009bb"_s, u"U+009B"_s},
        {u"a\tb"_s, u"TAB"_s},     {QStringView(u"\0", 1).toString(), u"^@"_s},
    };
    for (const auto& [texto, nome] : casos) {
        try {
            linha(texto, true);
            ADD_FAILURE() << "typed " << nome.toStdString();
        } catch (const EntradaRecusada& e) {
            EXPECT_EQ(e.mensagem(), u"Nada foi digitado no terminal: o texto tem um caractere de controle ("_s +
                                        nome + u"), que o shell leria como uma tecla."_s);
        }
    }
}

TEST(EntradaShell, TheScreenShowsEveryControlAsASymbol) {
    // Controls map to the Unicode control pictures at U+2400 plus the code, so ESC (0x1B) shows as
    // U+241B; DEL has its own at U+2421. A C1 control or a lone surrogate becomes U+FFFD. LF turns
    // into CR LF, since on a raw terminal LF alone moves down without returning to the first
    // column, and TAB stays as it is.
    const std::pair<QString, QString> casos[] = {
        {cru("echo echo X\x01"), u"echo echo X\u2401"_s},
        {cru("\x1b[201~ls"), u"\u241b[201~ls"_s},
        {cru("a\x7f"), u"a\u2421"_s},
        {u"um\ndois\tc"_s, u"um\r\ndois\tc"_s},
        {u"a\rb"_s, u"a\u240db"_s},
        {u"a\u009bb"_s, u"a\ufffdb"_s},
        {QStringView(u"x\xd83d", 2).toString(), u"x\ufffd"_s},
        {u"😀 ç"_s, u"😀 ç"_s},
    };
    for (const auto& [texto, tela] : casos)
        EXPECT_EQ(visivel(texto), tela) << texto.toStdString();
}

TEST(EntradaShell, APasswordPromptIsKnownByItsLastLine) {
    // A trailing line break does not hide the prompt, but a password word on an earlier line does
    // not count. "Spinning up: " contains the letters "pin" and ends in a colon, yet must not
    // match. The full-width colon is accepted like the plain one.
    const std::pair<QString, bool> casos[] = {
        {u"[sudo] password for ana: "_s, true},
        {u"Enter passphrase for key '/home/ana/.ssh/id_ed25519': "_s, true},
        {u"ana@servidor's password:"_s, true},
        {u"Password for 'https://ana@forja.exemplo': "_s, true},
        {u"Senha:"_s, true},
        {u"Contraseña: "_s, true},
        {u"パスワード："_s, true},
        {u"Enter PIN: "_s, true},
        {u"saida antiga\nNova senha (de novo): \n"_s, true},
        {u"Continuar? [s/N] "_s, false},
        {u"Digite seu nome: "_s, false},
        {u"Spinning up: "_s, false},
        {u"Password changed.\r\nana@pc:~$ "_s, false},
        {u"password: feito\n$ "_s, false},
        {QString(), false},
    };
    for (const auto& [tela, pede] : casos)
        EXPECT_EQ(pedeSenha(tela), pede) << tela.toStdString();
}

// ---- The command file

TEST(EntradaShell, TheFileRemovesItselfThenHoldsTheCommandAsItIs) {
    // The apostrophe is there to exercise quoting: inside single quotes it has to become '\''
    // (close, escaped quote, reopen), or the rest of the path would be read as shell code.
    const QString pasta = u"/x/it's/lumora-abc"_s;
    const QString arquivo = pasta + u"/comando"_s;
    // Holds a control byte, a heredoc and a tab, and has no final line break. The bytes must come
    // through unchanged, with one line break added after the closing FIM.
    const QString comando = cru("echo echo X\x01; cat <<'FIM'\n\tum\nFIM");
    const QByteArray bytes = conteudoDoArquivo(pasta, arquivo, comando);
    // The removal is the first line, so the file goes away before the command itself runs, even if
    // that command fails or exits the shell. The word "command" skips shell functions named rm or
    // rmdir, and "--" keeps a path from being read as an option.
    EXPECT_TRUE(bytes.startsWith("command rm -f -- '/x/it'\\''s/lumora-abc/comando'; command rmdir -- "
                                 "'/x/it'\\''s/lumora-abc' 2>/dev/null\n"))
        << bytes.toStdString();
    EXPECT_TRUE(bytes.endsWith(QByteArray("\n" + comando.toUtf8() + "\n"))) << bytes.toStdString();
    EXPECT_TRUE(conteudoDoArquivo(pasta, arquivo, u"ls\n"_s).endsWith("\nls\n"));
    // The leading space lets shells set to ignore such lines keep it out of their history. The
    // mark opens with a line break so that it starts a line even after output that ends without
    // one, and "$?" is still the status of the sourced file because nothing runs in between.
    EXPECT_EQ(linhaQueRoda(arquivo, u"abc"_s),
              u" . '/x/it'\\''s/lumora-abc/comando'; printf '\\n[lumora id=abc rc=%s]\\n' \"$?\""_s);
    EXPECT_EQ(citar(u"a'b"_s), u"'a'\\''b'"_s);
}

// A side that is this computer, with what a server might do differently.
class LadoDeTeste final : public LadoDoShell {
public:
    // Calls are passed on to this side, so the folders and files in these tests are real ones.
    std::shared_ptr<LadoDoShell> local = ladoLocal();
    // When set, the folder gets this mode right after it is made; when empty, the mode stays as
    // the local side left it.
    std::optional<int> modoDaPasta;
    // Makes criarArquivo throw before it writes, which leaves a folder without a file.
    bool arquivoFalha = false;
    // Paths are noted before the removal is tried, so a failed attempt is recorded too.
    QStringList removidos;

    QCoro::Task<> criarPasta(QString caminho) override {
        co_await local->criarPasta(caminho);
        // chmod is not filtered by the umask, so the folder ends up with exactly the mode asked
        // for.
        if (modoDaPasta) ::chmod(QFile::encodeName(caminho).constData(), mode_t(*modoDaPasta));
    }
    QCoro::Task<> criarArquivo(QString caminho, QByteArray bytes) override {
        if (arquivoFalha) throw ErroDeEstado(u"disco cheio"_s);
        co_await local->criarArquivo(caminho, bytes);
    }
    QCoro::Task<std::optional<EntradaNoDisco>> entrada(QString caminho) override {
        co_return co_await local->entrada(caminho);
    }
    QCoro::Task<> removerArquivo(QString caminho) override {
        removidos << caminho;
        co_await local->removerArquivo(caminho);
    }
    QCoro::Task<> removerPasta(QString caminho) override {
        removidos << caminho;
        co_await local->removerPasta(caminho);
    }
};

// Uses lstat so that a symbolic link is described itself and not its target. The mask drops the
// file type and keeps the permission bits with setuid, setgid and sticky; -1 means the entry could
// not be read and equals no mode.
int modoDe(const QString& caminho) {
    struct stat st {};
    if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

TEST(EntradaShell, TheCommandGoesIntoAFreshPrivateFolderWhateverTheUmask) {
    QTemporaryDir base;
    for (const mode_t mascara : {mode_t(0), mode_t(022), mode_t(077)}) {
        // The umask belongs to the whole process, so it is changed only around the creation. Mask
        // 0 filters nothing and would expose a file that relied on the umask for its privacy. The
        // mask also goes into the id in decimal (022 gives "m18"), which keeps the folders apart.
        const mode_t antes = ::umask(mascara);
        const QString id = u"m"_s + QString::number(mascara);
        // The base is passed with a trailing slash on purpose: the resulting path must still have
        // a single one.
        const ComandoGuardado g = aguardar(guardarComando(ladoLocal(), base.path() + u'/', id, u"echo oi"_s));
        ::umask(antes);
        EXPECT_EQ(g.pasta, base.path() + u"/lumora-"_s + id);
        EXPECT_EQ(g.arquivo, g.pasta + u"/comando"_s);
        EXPECT_EQ(g.linha, linhaQueRoda(g.arquivo, id));
        EXPECT_EQ(modoDe(g.pasta), 0700) << mascara;
        EXPECT_EQ(modoDe(g.arquivo), 0600) << mascara;
        QFile f(g.arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), conteudoDoArquivo(g.pasta, g.arquivo, u"echo oi"_s));
        // The line was never run here, so the file could not remove itself; descartar has to take
        // away both the file and its folder.
        aguardar(descartar(ladoLocal(), g));
        EXPECT_FALSE(QFileInfo::exists(g.pasta));
    }
}

TEST(EntradaShell, APlantedEntryIsNeverWrittenThroughNorRemoved) {
    QTemporaryDir base;
    QTemporaryDir alheia;
    const QString alvo = alheia.filePath(u"alvo"_s);
    // A link where the folder would go, and one where a file would go.
    ASSERT_TRUE(QFile::link(alheia.path(), base.filePath(u"lumora-plantada"_s)));
    // Nothing is made to fail here; this side serves only to show through removidos whether a
    // removal was tried. An attempt would hit an entry that guardarComando did not create.
    auto lado = std::make_shared<LadoDeTeste>();
    EXPECT_THROW(aguardar(guardarComando(lado, base.path(), u"plantada"_s, u"echo oi"_s)), EntradaRecusada);
    EXPECT_TRUE(QFileInfo(base.filePath(u"lumora-plantada"_s)).isSymLink()) << "not ours: left alone";
    EXPECT_TRUE(QDir(alheia.path()).isEmpty());
    EXPECT_TRUE(lado->removidos.isEmpty());

    // The link dangles, since alvo does not exist. An ordinary creating open would follow it and
    // make the file in the other folder.
    ASSERT_TRUE(QFile::link(alvo, base.filePath(u"pendurado"_s)));
    EXPECT_ANY_THROW(aguardar(ladoLocal()->criarArquivo(base.filePath(u"pendurado"_s), "x")));
    EXPECT_FALSE(QFileInfo::exists(alvo)) << "O_NOFOLLOW|O_EXCL never creates a link's target";
    QFile existente(base.filePath(u"existente"_s));
    ASSERT_TRUE(existente.open(QIODevice::WriteOnly));
    existente.write("original");
    existente.close();
    EXPECT_ANY_THROW(aguardar(ladoLocal()->criarArquivo(existente.fileName(), "novo")));
    ASSERT_TRUE(existente.open(QIODevice::ReadOnly));
    EXPECT_EQ(existente.readAll(), "original");
}

TEST(EntradaShell, AFolderThatIsNotPrivateOrAFailedWriteLeavesNothingBehind) {
    QTemporaryDir base;
    auto aberta = std::make_shared<LadoDeTeste>();
    // The local side makes the folder, then it is opened to 0755. The refusal therefore depends on
    // reading the mode back after creation, not on trusting the mode requested.
    aberta->modoDaPasta = 0755;
    try {
        aguardar(guardarComando(aberta, base.path(), u"aberta"_s, u"echo oi"_s));
        ADD_FAILURE() << "a folder others may enter";
    } catch (const EntradaRecusada& e) {
        EXPECT_EQ(e.mensagem(), u"A pasta do comando não ficou privada: "_s + base.path() + u"/lumora-aberta"_s);
    }
    auto cheio = std::make_shared<LadoDeTeste>();
    cheio->arquivoFalha = true;
    try {
        aguardar(guardarComando(cheio, base.path(), u"cheio"_s, u"echo oi"_s));
        ADD_FAILURE() << "a failed write reported as made";
    } catch (const EntradaRecusada& e) {
        EXPECT_EQ(e.mensagem(), u"Não consegui preparar o comando num arquivo privado: disco cheio"_s);
    }
    // Covers both attempts. In the second the folder existed but the file did not, so the cleanup
    // must still reach the folder when there is no file to remove.
    EXPECT_TRUE(QDir(base.path()).isEmpty()) << QDir(base.path()).entryList().join(u' ').toStdString();
}

TEST(EntradaShell, WhatTheFixedLineCouldNotCarryIsRefusedBeforeAnythingIsMade) {
    QTemporaryDir base;
    struct Caso {
        const char* nome;
        QString base;
        QString id;
        QString comando;
    };
    // The id and the base both end up in the line that is typed, so neither may carry quotes, path
    // steps or controls. The command goes into a file instead and may hold controls, but not NUL,
    // nor a lone surrogate, which has no valid UTF-8 form.
    const Caso casos[] = {
        {"an id that leaves the folder", base.path(), u"../x"_s, u"true"_s},
        {"an id that closes the quote", base.path(), u"a'b"_s, u"true"_s},
        {"an empty id", base.path(), QString(), u"true"_s},
        {"a relative base", u"tmp"_s, u"a"_s, u"true"_s},
        {"a base with a line break", base.path() + u"/x\ny"_s, u"a"_s, u"true"_s},
        {"a base with ESC", base.path() + cru("/\x1b[201~"), u"a"_s, u"true"_s},
        {"a NUL in the command", base.path(), u"a"_s, QStringView(u"echo a\0rm", 9).toString()},
        {"a lone surrogate in the command", base.path(), u"a"_s, QStringView(u"echo \xd800", 6).toString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_THROW(aguardar(guardarComando(ladoLocal(), c.base, c.id, c.comando)), EntradaRecusada);
    }
    EXPECT_TRUE(QDir(base.path()).isEmpty());
}

// ---- A real bash in a real pseudo-terminal

QString novoId() {
    // Base 36 yields only digits and lowercase letters, so the id can go into a path, the shell
    // line and a regular expression without escaping.
    return QString::number(QRandomGenerator::system()->generate64(), 36);
}

// Runs one shell for a test. The signal handlers capture this object's address, so it must stay in
// place while the pty can still emit.
class ShellReal {
public:
    ShellReal(const QString& programa, QHash<QString, QString> extras, const QString& pasta, const QString& casa) {
        QHash<QString, QString> ambiente{{u"HOME"_s, casa},          {u"PATH"_s, u"/usr/bin:/bin"_s},
                                         {u"TERM"_s, u"xterm-256color"_s}, {u"LC_ALL"_s, u"C.UTF-8"_s},
                                         {u"PS1"_s, u"$ "_s},          {u"HISTFILE"_s, casa + u"/.bash_history"_s}};
        // insert replaces an existing key, so a test's own values win over the defaults above.
        for (auto i = extras.cbegin(); i != extras.cend(); ++i)
            ambiente.insert(i.key(), i.value());
        pty = aguardar(PtyIsolado::iniciar(programa, ambiente, 200, 50, pasta));
        QObject::connect(pty.get(), &PtyIsolado::saida, [this](const QString& t) { saida += t; });
        QObject::connect(pty.get(), &PtyIsolado::terminouCom, [this](int) { terminou = true; });
        // Its first prompt: typed earlier, text is echoed twice.
        apoio::girarAte([this] { return !saida.isEmpty(); });
    }
    // The line editor asked for bracketed paste last.
    bool colagemLigada() const { return saida.lastIndexOf(u"\x1b[?2004h"_s) > saida.lastIndexOf(u"\x1b[?2004l"_s); }
    void digitar(const Digitavel& d) { pty->write(d.texto().toUtf8()); }
    // What the shell input would never type, to show what it prevents.
    void digitarCru(const QByteArray& bytes) { pty->write(bytes); }
    // Waits for a line of output that starts with `trecho`. The line editor turns bracketed
    // paste off (ESC[?2004l) just before the command runs, so the command's first line
    // follows that sequence instead of a line break; the echo of the typed line never
    // starts a line with the command's output.
    bool temLinha(const QString& trecho) const {
        // Without the multiline option, ^ matches only at the very start of the collected output;
        // later lines are found through the break before them.
        const QRegularExpression r(uR"((?:^|[\r\n]|\x1b\[\?2004l))"_s + QRegularExpression::escape(trecho));
        return r.match(saida).hasMatch();
    }
    bool esperarLinha(const QString& trecho) {
        // A shell that ends stops the wait early. The text is then looked for once more, because
        // it may have arrived before the end.
        return apoio::girarAte([&] { return terminou || temLinha(trecho); }) && temLinha(trecho);
    }
    // Sources `comando` from its private file, as the terminal does; its exit code.
    std::optional<int> rodar(const QString& base, const QString& comando) {
        // The output is never cleared, so a fresh id for each call keeps an earlier command's mark
        // from being taken for this one.
        const QString id = novoId();
        const ComandoGuardado g = aguardar(guardarComando(ladoLocal(), base, id, comando));
        digitar(colagemLigada() ? colagem(g.linha, true) : linha(g.linha, true));
        // The echo of the typed line cannot match: it shows a literal backslash and "rc=%s", while
        // this needs a real line break and digits.
        const QRegularExpression marca(u"\\n\\[lumora id="_s + id + u" rc=(\\d+)\\]"_s);
        // No value means that the wait ran out or the shell ended without printing the mark, which
        // differs from a command that failed with a code.
        if (!apoio::girarAte([&] { return terminou || marca.match(saida).hasMatch(); })) return std::nullopt;
        const QRegularExpressionMatch m = marca.match(saida);
        if (!m.hasMatch()) return std::nullopt;
        EXPECT_FALSE(QFileInfo::exists(g.pasta)) << "the file and its folder go as it is read";
        return m.captured(1).toInt();
    }
    bool sair() {
        // Shells normally write their history file on exit, so the history tests call this before
        // reading it.
        digitarCru("exit\r");
        return apoio::girarAte([this] { return terminou; });
    }

    std::shared_ptr<PtyIsolado> pty;
    // Everything the shell has printed since it started, echoes and escape sequences included; the
    // searches above always run over all of it.
    QString saida;
    bool terminou = false;
};

// GoogleTest builds a new fixture for each test, so the three folders start empty: base for
// command files, pasta as the working folder and casa as HOME. Cases in a loop within one test
// share them and must clear what they reuse.
class BashReal : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(base.isValid() && pasta.isValid() && casa.isValid());
        ::chmod(QFile::encodeName(base.path()).constData(), 0700);
    }
    QByteArray lido(const QString& nome) const {
        QFile f(pasta.filePath(nome));
        // The placeholder tells a missing file from an empty one, a difference the ESC case below
        // depends on.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<nenhum>");
    }
    QTemporaryDir base, pasta, casa;
};

// Each command holding keys a line editor would act on runs exactly as written (proved by
// what it wrote), and the shell lives on; typed, each is refused before a byte goes.
TEST_F(BashReal, CommandsWithLineEditorKeysRunExactlyAsApproved) {
    ShellReal bash(u"/bin/bash"_s, {}, pasta.path(), casa.path());
    ASSERT_TRUE(bash.colagemLigada()) << "bash turns bracketed paste on";
    struct Caso {
        const char* nome;
        QString comando;
        int codigo;
        QByteArray escrito;
    };
    // Code 127 is the shell's "command not found". The redirection is opened before the command is
    // looked up, so the ESC case leaves an empty file, not a missing one. "<any>" skips the
    // comparison where the file holds the shell's own error text.
    const Caso casos[] = {
        {"^A", cru("echo echo X\x01 > saida"), 0, "echo X\x01\n"},
        {"five ^D", cru("echo fim\x04\x04\x04\x04\x04 > saida"), 0, "fim\x04\x04\x04\x04\x04\n"},
        {"five ^D alone", cru("\x04\x04\x04\x04\x04 2> saida"), 127, "<any>"},
        {"^E", cru("echo X\x05 > saida"), 0, "X\x05\n"},
        // The command's name is the whole word with ESC: nothing named "echo" runs.
        {"a leading ESC[201~", cru("\x1b[201~echo X > saida"), 127, ""},
        {"^U", cru("echo harmless\x15" "echo X > saida"), 0, "harmless\x15" "echo X\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(pasta.filePath(u"saida"_s));
        EXPECT_EQ(bash.rodar(base.path(), c.comando), c.codigo) << bash.saida.right(400).toStdString();
        if (QByteArrayView(c.escrito) != "<any>") EXPECT_EQ(lido(u"saida"_s), c.escrito);
        EXPECT_THROW(linha(c.comando, true), EntradaRecusada);
        EXPECT_THROW(colagem(c.comando, true), EntradaRecusada);
    }
    // A further command on the same shell proves that the ^D bytes were read as data and did not
    // end it.
    EXPECT_EQ(bash.rodar(base.path(), u"echo vivo > saida"_s), 0);
    EXPECT_EQ(lido(u"saida"_s), "vivo\n");
    EXPECT_FALSE(bash.terminou);
}

// The same keys typed as they are make the shell run another command, or end it: what the
// refusal prevents.
TEST_F(BashReal, TypedAsKeysThosePayloadsRunSomethingElse) {
    ShellReal bash(u"/bin/bash"_s, {}, pasta.path(), casa.path());
    // ^U erases what was typed before it, so only "echo X > saida" is left when Enter arrives and
    // the file gets "X".
    bash.digitarCru("echo harmless\x15" "echo X > saida\r");
    ASSERT_TRUE(apoio::girarAte([&] { return lido(u"saida"_s) != "<nenhum>"; }));
    EXPECT_EQ(lido(u"saida"_s), "X\n");
    bash.digitarCru("\x04");
    EXPECT_TRUE(apoio::girarAte([&] { return bash.terminou; })) << "^D on an empty line ends the shell";
}

// A command of several lines with tabs runs exactly from its file, and through the paste
// this code opens and closes; a paste with its own closing sequence never leaves.
TEST_F(BashReal, SeveralLinesWithTabsRunExactly) {
    ShellReal bash(u"/bin/bash"_s, {}, pasta.path(), casa.path());
    // The quoted FIM stops expansion in the body, and << (unlike <<-) keeps leading tabs, so the
    // file must match byte for byte.
    const QString comando = u"cat > saida <<'FIM'\nprimeira\n\tsegunda\tcom tab\nFIM\nprintf '%s\\n' \"a\tb\" >> saida"_s;
    EXPECT_EQ(bash.rodar(base.path(), comando), 0);
    EXPECT_EQ(lido(u"saida"_s), "primeira\n\tsegunda\tcom tab\na\tb\n");

    // The command's end mark comes before the next prompt, which turns bracketed paste back on.
    ASSERT_TRUE(apoio::girarAte([&] { return bash.colagemLigada(); }));
    bash.digitar(colagem(u"cat > colada <<'FIM'\nx\n\ty\nFIM\necho fim-da-colagem"_s, true));
    ASSERT_TRUE(bash.esperarLinha(u"fim-da-colagem"_s)) << bash.saida.right(400).toStdString();
    EXPECT_EQ(lido(u"colada"_s), "x\n\ty\n") << "a tab in the paste is no completion";
    // The embedded ESC[201~ would close the paste early, and the carriage return and "touch fora"
    // after it would be taken as keys and run.
    EXPECT_THROW(colagem(cru("echo a\x1b[201~\rtouch fora"), true), EntradaRecusada);
}

// The AI's command leaves no trace in bash's history file, whatever the person's history
// settings; the person's own lines around it stay.
TEST_F(BashReal, TheHistoryFileKeepsNeitherTheCommandNorTheLineThatRanIt) {
    struct Caso {
        const char* nome;
        QHash<QString, QString> ambiente;
    };
    // Without HISTCONTROL the leading space has no effect, so that case needs more than the space.
    // With "history -a" in PROMPT_COMMAND, entries reach the file at each prompt, so a removal
    // left until exit would come too late.
    const Caso casos[] = {
        {"no HISTCONTROL", {}},
        {"ignorespace", {{u"HISTCONTROL"_s, u"ignorespace"_s}}},
        {"ignoreboth, written line by line",
         {{u"HISTCONTROL"_s, u"ignoreboth"_s}, {u"PROMPT_COMMAND"_s, u"history -a"_s}}},
        {"erasedups with timestamps", {{u"HISTCONTROL"_s, u"erasedups"_s}, {u"HISTTIMEFORMAT"_s, u"%F %T "_s}}},
        {"a history of two lines", {{u"HISTSIZE"_s, u"2"_s}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString historico = casa.filePath(u".bash_history"_s);
        QFile::remove(historico);
        ShellReal bash(u"/bin/bash"_s, c.ambiente, pasta.path(), casa.path());
        bash.digitarCru("echo pessoa-antes\r");
        ASSERT_TRUE(bash.esperarLinha(u"pessoa-antes"_s));
        EXPECT_EQ(bash.rodar(base.path(), u"echo token=abc"_s), 0);
        // Shows that the command really ran and printed, so its absence from the history below
        // means something.
        EXPECT_TRUE(bash.temLinha(u"token=abc"_s));
        bash.digitarCru("echo pessoa-depois\r");
        ASSERT_TRUE(bash.esperarLinha(u"pessoa-depois"_s));
        ASSERT_TRUE(bash.sair());
        QFile f(historico);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray h = f.readAll();
        EXPECT_FALSE(h.contains("token=abc")) << h.toStdString();
        // "lumora" occurs in the folder name and in the mark, so this one search covers the whole
        // fixed line.
        EXPECT_FALSE(h.contains("lumora")) << h.toStdString();
        EXPECT_TRUE(h.contains("echo pessoa-depois")) << h.toStdString();
        // With room for two entries, the later "echo pessoa-depois" and "exit" push the first line
        // out.
        if (!c.ambiente.contains(u"HISTSIZE"_s)) EXPECT_TRUE(h.contains("echo pessoa-antes")) << h.toStdString();
    }
}

// zsh, where it is installed: the command never reaches its history; the fixed line stays
// out with HIST_IGNORE_SPACE (zsh cannot drop an entry once read) and holds only the path.
TEST_F(BashReal, ZshKeepsNoCommandInItsHistory) {
    if (!QFileInfo(u"/usr/bin/zsh"_s).isExecutable()) GTEST_SKIP() << "zsh is not installed";
    for (const bool ignoraEspaco : {true, false}) {
        SCOPED_TRACE(ignoraEspaco ? "HIST_IGNORE_SPACE" : "no options");
        const QString historico = casa.filePath(u".zsh_history"_s);
        QFile::remove(historico);
        QFile rc(casa.filePath(u".zshrc"_s));
        // Truncate matters in the second round: the setopt line from the first must not survive.
        ASSERT_TRUE(rc.open(QIODevice::WriteOnly | QIODevice::Truncate));
        rc.write("HISTFILE=~/.zsh_history\nSAVEHIST=100\nHISTSIZE=100\nPS1='%% '\n");
        if (ignoraEspaco) rc.write("setopt HIST_IGNORE_SPACE\n");
        rc.close();
        // ZDOTDIR makes zsh read the .zshrc written above.
        ShellReal zsh(u"/usr/bin/zsh"_s, {{u"ZDOTDIR"_s, casa.path()}}, pasta.path(), casa.path());
        EXPECT_EQ(zsh.rodar(base.path(), cru("echo token=abc\x01 > saida")), 0) << zsh.saida.toStdString();
        EXPECT_EQ(lido(u"saida"_s), "token=abc\x01\n");
        ASSERT_TRUE(zsh.sair());
        QFile f(historico);
        const QByteArray h = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        EXPECT_FALSE(h.contains("token=abc")) << h.toStdString();
        // Checked in both directions: the fixed line is absent with the option and present without
        // it, while the command's own text is absent in both rounds.
        EXPECT_EQ(h.contains("lumora"), !ignoraEspaco) << h.toStdString();
    }
}

} // namespace
