#include "core/permissoes/comando_consulta.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

const QSet<QString>& comandosDeLeitura() {
    static const QSet<QString> nomes = {
        u"rg"_qs,
        u"grep"_qs,
        u"egrep"_qs,
        u"fgrep"_qs,
        u"findstr"_qs,
        u"select-string"_qs,
        u"sls"_qs,
        u"ag"_qs,
        u"ack"_qs,
        u"ls"_qs,
        u"dir"_qs,
        u"gci"_qs,
        u"get-childitem"_qs,
        u"cat"_qs,
        u"type"_qs,
        u"gc"_qs,
        u"get-content"_qs,
        u"head"_qs,
        u"tail"_qs,
        u"wc"_qs,
        u"find"_qs,
        u"where"_qs,
        u"which"_qs,
        u"whereis"_qs,
        u"test-path"_qs,
        u"resolve-path"_qs,
        u"pwd"_qs,
        u"get-location"_qs,
        u"tree"_qs,
        u"file"_qs,
        u"stat"_qs,
        u"du"_qs,
        u"echo"_qs,
        u"get-item"_qs,
        u"measure-object"_qs,
        u"sort"_qs,
        u"uniq"_qs,
        u"get-command"_qs,
        u"gcm"_qs,
    };
    return nomes;
}

QString nomeDoComando(const QString& palavra) {
    QString nome = palavra.toLower();
    const qsizetype barra = std::max(nome.lastIndexOf(QLatin1Char('/')), nome.lastIndexOf(QLatin1Char('\\')));
    nome = nome.mid(barra + 1);
    if (nome.endsWith(u".exe")) nome.chop(4);
    return nome;
}

// The options a reading program may be given and still only read. Long names end in "=" when
// they take a value (after "=" or as the next word) and in "[=]" when a value may follow "=".
// A long option matches as the programs match them: its whole name or any prefix of it (a
// prefix two names share is ambiguous to the program, which then refuses to run).
struct OpcoesDeLeitura {
    QStringView curtas;         // letters that take no value
    QStringView curtasComValor; // letters whose value is the rest of the word or the next word
    QStringList longas;
    QStringList proibidas = {}; // long names that run a program or write a file: never a read,
                                // whatever prefix of them is given
    bool numero = false;        // "-20" (head, tail, grep's context, git's count)
    QStringView curtasProibidas = {}; // letters that run a program or write a file
};

enum class ValorDaLonga { nenhum, obrigatorio, opcional };

struct Longa {
    QString nome;
    ValorDaLonga valor;
};

Longa lerLonga(const QString& declarada) {
    if (declarada.endsWith(u"[=]")) return {declarada.chopped(3), ValorDaLonga::opcional};
    if (declarada.endsWith(u'=')) return {declarada.chopped(1), ValorDaLonga::obrigatorio};
    return {declarada, ValorDaLonga::nenhum};
}

// Whether every option in `argumentos` (up to "--") is on the program's list.
bool soOpcoesDeLeitura(const QStringList& argumentos, const OpcoesDeLeitura& regras) {
    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        const QString& a = argumentos[i];
        if (a == u"--") return true;
        if (a.size() < 2 || a[0] != u'-') continue;
        if (a.startsWith(u"--")) {
            const qsizetype igual = a.indexOf(u'=');
            const QString nome = a.mid(2, igual < 0 ? -1 : igual - 2);
            if (nome.isEmpty()) return false;
            for (const QString& p : regras.proibidas)
                if (p.startsWith(nome)) return false;
            std::optional<Longa> achada;
            for (const QString& declarada : regras.longas) {
                const Longa l = lerLonga(declarada);
                if (l.nome == nome) {
                    achada = l;
                    break;
                }
                if (!achada && l.nome.startsWith(nome)) achada = l;
            }
            if (!achada) return false;
            if (achada->valor == ValorDaLonga::nenhum && igual >= 0) return false;
            if (achada->valor == ValorDaLonga::obrigatorio && igual < 0) ++i;
            continue;
        }
        if (regras.numero && std::all_of(a.begin() + 1, a.end(), [](QChar c) { return c.isDigit(); }))
            continue;
        for (qsizetype j = 1; j < a.size(); ++j) {
            if (regras.curtas.contains(a[j])) continue;
            if (!regras.curtasComValor.contains(a[j])) return false;
            if (j + 1 == a.size()) ++i;
            break;
        }
    }
    return true;
}

// Whether an option in `argumentos` (up to "--") runs a program or writes a file: one of the
// program's forbidden long names by any prefix, or one of its forbidden letters in a cluster.
bool temOpcaoQueRodaOuGrava(const QStringList& argumentos, const OpcoesDeLeitura& regras) {
    for (const QString& a : argumentos) {
        if (a == u"--") return false;
        if (a.size() < 2 || a[0] != u'-') continue;
        if (a.startsWith(u"--")) {
            const qsizetype igual = a.indexOf(u'=');
            const QString nome = a.mid(2, igual < 0 ? -1 : igual - 2);
            if (nome.isEmpty()) continue;
            for (const QString& p : regras.proibidas)
                if (p.startsWith(nome)) return true;
            continue;
        }
        // Letters up to the first one that takes a value (the rest of the word is its value).
        for (qsizetype j = 1; j < a.size(); ++j) {
            if (regras.curtasProibidas.contains(a[j])) return true;
            if (regras.curtasComValor.contains(a[j]) || !regras.curtas.contains(a[j])) break;
        }
    }
    return false;
}

const QHash<QString, OpcoesDeLeitura>& opcoesDosProgramas() {
    static const QStringList grepLongas = {u"extended-regexp"_qs,
                                           u"fixed-strings"_qs,
                                           u"basic-regexp"_qs,
                                           u"perl-regexp"_qs,
                                           u"regexp="_qs,
                                           u"file="_qs,
                                           u"ignore-case"_qs,
                                           u"no-ignore-case"_qs,
                                           u"word-regexp"_qs,
                                           u"line-regexp"_qs,
                                           u"null-data"_qs,
                                           u"no-messages"_qs,
                                           u"invert-match"_qs,
                                           u"version"_qs,
                                           u"help"_qs,
                                           u"max-count="_qs,
                                           u"byte-offset"_qs,
                                           u"line-number"_qs,
                                           u"no-line-number"_qs,
                                           u"line-buffered"_qs,
                                           u"with-filename"_qs,
                                           u"no-filename"_qs,
                                           u"label="_qs,
                                           u"only-matching"_qs,
                                           u"quiet"_qs,
                                           u"silent"_qs,
                                           u"binary-files="_qs,
                                           u"text"_qs,
                                           u"directories="_qs,
                                           u"devices="_qs,
                                           u"recursive"_qs,
                                           u"dereference-recursive"_qs,
                                           u"include="_qs,
                                           u"exclude="_qs,
                                           u"exclude-from="_qs,
                                           u"exclude-dir="_qs,
                                           u"files-without-match"_qs,
                                           u"files-with-matches"_qs,
                                           u"count"_qs,
                                           u"initial-tab"_qs,
                                           u"null"_qs,
                                           u"before-context="_qs,
                                           u"after-context="_qs,
                                           u"context="_qs,
                                           u"color[=]"_qs,
                                           u"colour[=]"_qs,
                                           u"binary"_qs};
    static const QHash<QString, OpcoesDeLeitura> programas = [] {
        QHash<QString, OpcoesDeLeitura> p;
        const OpcoesDeLeitura grep{u"EFGPiyvwxcLloqsbHhnTZzaIrRUV", u"efmABCdD", grepLongas, {}, true};
        for (const char16_t* n : {u"grep", u"egrep", u"fgrep"})
            p.insert(QString::fromUtf16(n), grep);
        p.insert(u"rg"_qs, {u"iSswxvnNlcoFuUaLqP0.bHIhp",
                            u"egtTABCmMjErd",
                            {u"regexp="_qs,
                             u"file="_qs,
                             u"glob="_qs,
                             u"iglob="_qs,
                             u"type="_qs,
                             u"type-not="_qs,
                             u"type-list"_qs,
                             u"files"_qs,
                             u"files-with-matches"_qs,
                             u"files-without-match"_qs,
                             u"count"_qs,
                             u"count-matches"_qs,
                             u"ignore-case"_qs,
                             u"smart-case"_qs,
                             u"case-sensitive"_qs,
                             u"word-regexp"_qs,
                             u"line-regexp"_qs,
                             u"invert-match"_qs,
                             u"line-number"_qs,
                             u"no-line-number"_qs,
                             u"column"_qs,
                             u"no-column"_qs,
                             u"heading"_qs,
                             u"no-heading"_qs,
                             u"with-filename"_qs,
                             u"no-filename"_qs,
                             u"max-count="_qs,
                             u"max-depth="_qs,
                             u"maxdepth="_qs,
                             u"max-filesize="_qs,
                             u"fixed-strings"_qs,
                             u"no-fixed-strings"_qs,
                             u"context="_qs,
                             u"after-context="_qs,
                             u"before-context="_qs,
                             u"color="_qs,
                             u"colors="_qs,
                             u"json"_qs,
                             u"vimgrep"_qs,
                             u"only-matching"_qs,
                             u"multiline"_qs,
                             u"multiline-dotall"_qs,
                             u"follow"_qs,
                             u"null"_qs,
                             u"null-data"_qs,
                             u"sort="_qs,
                             u"sortr="_qs,
                             u"stats"_qs,
                             u"trim"_qs,
                             u"pcre2"_qs,
                             u"engine="_qs,
                             u"hidden"_qs,
                             u"no-hidden"_qs,
                             u"no-ignore"_qs,
                             u"no-ignore-vcs"_qs,
                             u"no-ignore-dot"_qs,
                             u"no-ignore-parent"_qs,
                             u"no-ignore-global"_qs,
                             u"no-config"_qs,
                             u"no-messages"_qs,
                             u"quiet"_qs,
                             u"text"_qs,
                             u"binary"_qs,
                             u"unrestricted"_qs,
                             u"debug"_qs,
                             u"threads="_qs,
                             u"replace="_qs,
                             u"passthru"_qs,
                             u"byte-offset"_qs,
                             u"path-separator="_qs,
                             u"max-columns="_qs,
                             u"max-columns-preview"_qs,
                             u"encoding="_qs,
                             u"crlf"_qs,
                             u"one-file-system"_qs,
                             u"pretty"_qs,
                             u"help"_qs,
                             u"version"_qs,
                             u"ignore-file="_qs},
                            {u"pre"_qs, u"pre-glob"_qs, u"hostname-bin"_qs, u"search-zip"_qs},
                            false,
                            u"z"});
        p.insert(u"ag"_qs, {u"isSwvlLcoQuUatfz0",
                            u"GgABCmW",
                            {u"ignore-case"_qs,
                             u"case-sensitive"_qs,
                             u"smart-case"_qs,
                             u"word-regexp"_qs,
                             u"invert-match"_qs,
                             u"files-with-matches"_qs,
                             u"files-without-matches"_qs,
                             u"count"_qs,
                             u"only-matching"_qs,
                             u"literal"_qs,
                             u"unrestricted"_qs,
                             u"skip-vcs-ignores"_qs,
                             u"all-types"_qs,
                             u"all-text"_qs,
                             u"follow"_qs,
                             u"search-zip"_qs,
                             u"null"_qs,
                             u"hidden"_qs,
                             u"ignore="_qs,
                             u"ignore-dir="_qs,
                             u"depth="_qs,
                             u"nocolor"_qs,
                             u"color"_qs,
                             u"noheading"_qs,
                             u"heading"_qs,
                             u"nofilename"_qs,
                             u"filename"_qs,
                             u"column"_qs,
                             u"numbers"_qs,
                             u"nonumbers"_qs,
                             u"context="_qs,
                             u"after="_qs,
                             u"before="_qs,
                             u"max-count="_qs,
                             u"file-search-regex="_qs,
                             u"vimgrep"_qs,
                             u"stats"_qs,
                             u"silent"_qs,
                             u"one-device"_qs,
                             u"width="_qs,
                             u"search-binary"_qs,
                             u"help"_qs,
                             u"version"_qs},
                            {u"pager"_qs}});
        // ack reads option files from the project (".ackrc"), which may name a pager or an
        // output expression: only a run with --noenv is a read (checked below).
        p.insert(u"ack"_qs, {u"iIwvlLchHQfkrRsnx1",
                             u"gABCm",
                             {u"noenv"_qs,
                              u"ignore-case"_qs,
                              u"no-ignore-case"_qs,
                              u"smart-case"_qs,
                              u"word-regexp"_qs,
                              u"literal"_qs,
                              u"invert-match"_qs,
                              u"files-with-matches"_qs,
                              u"files-without-matches"_qs,
                              u"count"_qs,
                              u"nocolor"_qs,
                              u"color"_qs,
                              u"noheading"_qs,
                              u"heading"_qs,
                              u"nofilter"_qs,
                              u"column"_qs,
                              u"no-filename"_qs,
                              u"with-filename"_qs,
                              u"context="_qs,
                              u"after-context="_qs,
                              u"before-context="_qs,
                              u"max-count="_qs,
                              u"type="_qs,
                              u"ignore-dir="_qs,
                              u"noignore-dir="_qs,
                              u"sort-files"_qs,
                              u"follow"_qs,
                              u"nofollow"_qs,
                              u"recurse"_qs,
                              u"no-recurse"_qs,
                              u"help"_qs,
                              u"version"_qs},
                             {u"pager"_qs, u"output"_qs, u"ackrc"_qs}});
        p.insert(u"cat"_qs,
                 {u"AbeEnstTuv",
                  u"",
                  {u"show-all"_qs, u"number-nonblank"_qs, u"show-ends"_qs, u"number"_qs, u"squeeze-blank"_qs,
                   u"show-tabs"_qs, u"show-nonprinting"_qs, u"help"_qs, u"version"_qs}});
        p.insert(u"head"_qs, {u"qvz",
                              u"cn",
                              {u"bytes="_qs, u"lines="_qs, u"quiet"_qs, u"silent"_qs, u"verbose"_qs,
                               u"zero-terminated"_qs, u"help"_qs, u"version"_qs},
                              {},
                              true});
        p.insert(u"tail"_qs, {u"qvzfF",
                              u"cns",
                              {u"bytes="_qs, u"lines="_qs, u"quiet"_qs, u"silent"_qs, u"verbose"_qs,
                               u"zero-terminated"_qs, u"follow[=]"_qs, u"retry"_qs, u"sleep-interval="_qs,
                               u"pid="_qs, u"max-unchanged-stats="_qs, u"help"_qs, u"version"_qs},
                              {},
                              true});
        p.insert(u"wc"_qs, {u"cmlLw",
                            u"",
                            {u"bytes"_qs, u"chars"_qs, u"lines"_qs, u"max-line-length"_qs, u"words"_qs,
                             u"files0-from="_qs, u"total="_qs, u"help"_qs, u"version"_qs}});
        p.insert(u"ls"_qs, {u"aAbBcCdDfFgGhHiklLmnNopqQrRsStuUvxXZ1",
                            u"ITw",
                            {u"all"_qs,
                             u"almost-all"_qs,
                             u"author"_qs,
                             u"escape"_qs,
                             u"block-size="_qs,
                             u"ignore-backups"_qs,
                             u"color[=]"_qs,
                             u"directory"_qs,
                             u"dired"_qs,
                             u"classify[=]"_qs,
                             u"file-type"_qs,
                             u"format="_qs,
                             u"full-time"_qs,
                             u"group-directories-first"_qs,
                             u"no-group"_qs,
                             u"human-readable"_qs,
                             u"si"_qs,
                             u"dereference-command-line"_qs,
                             u"dereference-command-line-symlink-to-dir"_qs,
                             u"hide="_qs,
                             u"hyperlink[=]"_qs,
                             u"indicator-style="_qs,
                             u"inode"_qs,
                             u"ignore="_qs,
                             u"kibibytes"_qs,
                             u"dereference"_qs,
                             u"literal"_qs,
                             u"numeric-uid-gid"_qs,
                             u"hide-control-chars"_qs,
                             u"show-control-chars"_qs,
                             u"quote-name"_qs,
                             u"quoting-style="_qs,
                             u"reverse"_qs,
                             u"recursive"_qs,
                             u"size"_qs,
                             u"sort="_qs,
                             u"time="_qs,
                             u"time-style="_qs,
                             u"tabsize="_qs,
                             u"width="_qs,
                             u"context"_qs,
                             u"zero"_qs,
                             u"help"_qs,
                             u"version"_qs}});
        p.insert(u"du"_qs, {u"abchHklLmPsSx0D",
                            u"dBtX",
                            {u"all"_qs,
                             u"apparent-size"_qs,
                             u"block-size="_qs,
                             u"bytes"_qs,
                             u"total"_qs,
                             u"max-depth="_qs,
                             u"human-readable"_qs,
                             u"si"_qs,
                             u"summarize"_qs,
                             u"one-file-system"_qs,
                             u"dereference"_qs,
                             u"dereference-args"_qs,
                             u"no-dereference"_qs,
                             u"separate-dirs"_qs,
                             u"null"_qs,
                             u"exclude="_qs,
                             u"exclude-from="_qs,
                             u"threshold="_qs,
                             u"time[=]"_qs,
                             u"time-style="_qs,
                             u"count-links"_qs,
                             u"inodes"_qs,
                             u"files0-from="_qs,
                             u"help"_qs,
                             u"version"_qs}});
        p.insert(u"stat"_qs, {u"Lft",
                              u"c",
                              {u"dereference"_qs, u"file-system"_qs, u"format="_qs, u"printf="_qs,
                               u"terse"_qs, u"cached="_qs, u"help"_qs, u"version"_qs}});
        p.insert(u"file"_qs, {u"bcdEhiIkLlNnprsvzZ0S",
                              u"eFfmP",
                              {u"brief"_qs,
                               u"mime"_qs,
                               u"mime-type"_qs,
                               u"mime-encoding"_qs,
                               u"dereference"_qs,
                               u"no-dereference"_qs,
                               u"keep-going"_qs,
                               u"raw"_qs,
                               u"special-files"_qs,
                               u"uncompress"_qs,
                               u"uncompress-noreport"_qs,
                               u"exclude="_qs,
                               u"exclude-quiet="_qs,
                               u"extension"_qs,
                               u"apple"_qs,
                               u"separator="_qs,
                               u"files-from="_qs,
                               u"print0"_qs,
                               u"no-buffer"_qs,
                               u"no-pad"_qs,
                               u"magic-file="_qs,
                               u"preserve-date"_qs,
                               u"parameter="_qs,
                               u"help"_qs,
                               u"version"_qs},
                              {u"compile"_qs}});
        p.insert(u"tree"_qs, {u"adlfxpshugDFqNQvtcUriASnCJX",
                              u"LPIH",
                              {u"noreport"_qs, u"charset="_qs, u"filelimit="_qs, u"du"_qs, u"si"_qs,
                               u"prune"_qs, u"matchdirs"_qs, u"ignore-case"_qs, u"gitignore"_qs,
                               u"timefmt="_qs, u"sort="_qs, u"dirsfirst"_qs, u"filesfirst"_qs, u"info"_qs,
                               u"fromfile"_qs, u"noindent"_qs, u"help"_qs, u"version"_qs},
                              {u"output"_qs},
                              false,
                              u"o"});
        p.insert(u"sort"_qs, {u"bdfghiMnRrsucCzmV",
                              u"ktST",
                              {u"ignore-leading-blanks"_qs,
                               u"dictionary-order"_qs,
                               u"ignore-case"_qs,
                               u"general-numeric-sort"_qs,
                               u"human-numeric-sort"_qs,
                               u"ignore-nonprinting"_qs,
                               u"month-sort"_qs,
                               u"numeric-sort"_qs,
                               u"random-sort"_qs,
                               u"random-source="_qs,
                               u"reverse"_qs,
                               u"sort="_qs,
                               u"version-sort"_qs,
                               u"check[=]"_qs,
                               u"debug"_qs,
                               u"files0-from="_qs,
                               u"key="_qs,
                               u"merge"_qs,
                               u"stable"_qs,
                               u"buffer-size="_qs,
                               u"field-separator="_qs,
                               u"temporary-directory="_qs,
                               u"parallel="_qs,
                               u"unique"_qs,
                               u"zero-terminated"_qs,
                               u"help"_qs,
                               u"version"_qs},
                              {u"output"_qs, u"compress-program"_qs},
                              false,
                              u"o"});
        p.insert(u"uniq"_qs, {u"cdDiuz",
                              u"fsw",
                              {u"count"_qs, u"repeated"_qs, u"all-repeated[=]"_qs, u"skip-fields="_qs,
                               u"ignore-case"_qs, u"skip-chars="_qs, u"unique"_qs, u"check-chars="_qs,
                               u"zero-terminated"_qs, u"group[=]"_qs, u"help"_qs, u"version"_qs}});
        p.insert(u"pwd"_qs, {u"LP", u"", {u"logical"_qs, u"physical"_qs, u"help"_qs, u"version"_qs}});
        p.insert(u"which"_qs, {u"as", u"", {u"all"_qs, u"help"_qs, u"version"_qs}});
        p.insert(u"whereis"_qs, {u"bmsulf", u"BMS", {u"help"_qs, u"version"_qs}});
        return p;
    }();
    return programas;
}

// git's own options for the subcommands that read. Whatever else a subcommand is given (a
// pager, an output file, an external diff, a conversion filter, a signature check, an
// option this list does not know) may run a program or write: not a read.
const QHash<QString, OpcoesDeLeitura>& opcoesDoGit() {
    static const QStringList proibidas = {u"output"_qs,         u"ext-diff"_qs,
                                          u"textconv"_qs,       u"open-files-in-pager"_qs,
                                          u"show-signature"_qs, u"exec"_qs};
    static const QStringList diff = {u"patch"_qs,
                                     u"no-patch"_qs,
                                     u"unified="_qs,
                                     u"raw"_qs,
                                     u"patch-with-raw"_qs,
                                     u"minimal"_qs,
                                     u"patience"_qs,
                                     u"histogram"_qs,
                                     u"anchored="_qs,
                                     u"diff-algorithm="_qs,
                                     u"stat[=]"_qs,
                                     u"compact-summary"_qs,
                                     u"numstat"_qs,
                                     u"shortstat"_qs,
                                     u"dirstat[=]"_qs,
                                     u"cumulative"_qs,
                                     u"summary"_qs,
                                     u"patch-with-stat"_qs,
                                     u"name-only"_qs,
                                     u"name-status"_qs,
                                     u"submodule[=]"_qs,
                                     u"color[=]"_qs,
                                     u"no-color"_qs,
                                     u"color-moved[=]"_qs,
                                     u"no-color-moved"_qs,
                                     u"word-diff[=]"_qs,
                                     u"word-diff-regex="_qs,
                                     u"color-words[=]"_qs,
                                     u"no-renames"_qs,
                                     u"check"_qs,
                                     u"full-index"_qs,
                                     u"binary"_qs,
                                     u"abbrev[=]"_qs,
                                     u"break-rewrites[=]"_qs,
                                     u"find-renames[=]"_qs,
                                     u"find-copies[=]"_qs,
                                     u"find-copies-harder"_qs,
                                     u"irreversible-delete"_qs,
                                     u"diff-filter="_qs,
                                     u"pickaxe-all"_qs,
                                     u"pickaxe-regex"_qs,
                                     u"relative[=]"_qs,
                                     u"no-relative"_qs,
                                     u"text"_qs,
                                     u"ignore-cr-at-eol"_qs,
                                     u"ignore-space-at-eol"_qs,
                                     u"ignore-space-change"_qs,
                                     u"ignore-all-space"_qs,
                                     u"ignore-blank-lines"_qs,
                                     u"inter-hunk-context="_qs,
                                     u"function-context"_qs,
                                     u"exit-code"_qs,
                                     u"quiet"_qs,
                                     u"no-ext-diff"_qs,
                                     u"no-textconv"_qs,
                                     u"ignore-submodules[=]"_qs,
                                     u"src-prefix="_qs,
                                     u"dst-prefix="_qs,
                                     u"no-prefix"_qs,
                                     u"default-prefix"_qs,
                                     u"line-prefix="_qs,
                                     u"ita-invisible-in-index"_qs,
                                     u"cached"_qs,
                                     u"staged"_qs,
                                     u"merge-base"_qs,
                                     u"no-index"_qs,
                                     u"indent-heuristic"_qs,
                                     u"no-indent-heuristic"_qs,
                                     u"ws-error-highlight="_qs,
                                     u"rename-empty"_qs,
                                     u"no-rename-empty"_qs};
    static const QStringList historia = {u"oneline"_qs,
                                         u"pretty[=]"_qs,
                                         u"format="_qs,
                                         u"abbrev-commit"_qs,
                                         u"no-abbrev-commit"_qs,
                                         u"encoding="_qs,
                                         u"expand-tabs[=]"_qs,
                                         u"no-expand-tabs"_qs,
                                         u"notes[=]"_qs,
                                         u"no-notes"_qs,
                                         u"decorate[=]"_qs,
                                         u"no-decorate"_qs,
                                         u"source"_qs,
                                         u"use-mailmap"_qs,
                                         u"no-use-mailmap"_qs,
                                         u"full-diff"_qs,
                                         u"log-size"_qs,
                                         u"max-count="_qs,
                                         u"skip="_qs,
                                         u"since="_qs,
                                         u"after="_qs,
                                         u"until="_qs,
                                         u"before="_qs,
                                         u"author="_qs,
                                         u"committer="_qs,
                                         u"grep="_qs,
                                         u"all-match"_qs,
                                         u"invert-grep"_qs,
                                         u"regexp-ignore-case"_qs,
                                         u"basic-regexp"_qs,
                                         u"extended-regexp"_qs,
                                         u"fixed-strings"_qs,
                                         u"perl-regexp"_qs,
                                         u"remove-empty"_qs,
                                         u"merges"_qs,
                                         u"no-merges"_qs,
                                         u"min-parents="_qs,
                                         u"max-parents="_qs,
                                         u"first-parent"_qs,
                                         u"not"_qs,
                                         u"all"_qs,
                                         u"branches[=]"_qs,
                                         u"tags[=]"_qs,
                                         u"remotes[=]"_qs,
                                         u"glob="_qs,
                                         u"exclude="_qs,
                                         u"reflog"_qs,
                                         u"follow"_qs,
                                         u"graph"_qs,
                                         u"topo-order"_qs,
                                         u"date-order"_qs,
                                         u"author-date-order"_qs,
                                         u"reverse"_qs,
                                         u"date="_qs,
                                         u"relative-date"_qs,
                                         u"parents"_qs,
                                         u"children"_qs,
                                         u"left-right"_qs,
                                         u"cherry-pick"_qs,
                                         u"cherry-mark"_qs,
                                         u"cherry"_qs,
                                         u"left-only"_qs,
                                         u"right-only"_qs,
                                         u"boundary"_qs,
                                         u"simplify-by-decoration"_qs,
                                         u"full-history"_qs,
                                         u"dense"_qs,
                                         u"sparse"_qs,
                                         u"ancestry-path"_qs,
                                         u"no-walk[=]"_qs,
                                         u"do-walk"_qs,
                                         u"walk-reflogs"_qs,
                                         u"merge"_qs,
                                         u"diff-merges="_qs,
                                         u"no-diff-merges"_qs,
                                         u"combined-all-paths"_qs,
                                         u"dd"_qs,
                                         u"no-color"_qs,
                                         u"mailmap"_qs,
                                         u"no-mailmap"_qs,
                                         u"clear-decorations"_qs,
                                         u"stdin"_qs};
    static const QHash<QString, OpcoesDeLeitura> subcomandos = [] {
        QHash<QString, OpcoesDeLeitura> s;
        const OpcoesDeLeitura registro{u"pRsczmMCDbwWaRBtL", u"nUSGlLM", diff + historia, proibidas, true};
        s.insert(u"log"_qs, registro);
        s.insert(u"show"_qs, registro);
        s.insert(u"diff"_qs, {u"pRsczMCDbwWaBt", u"USGlU", diff, proibidas});
        s.insert(u"status"_qs,
                 {u"sbvz",
                  u"uM",
                  {u"short"_qs, u"branch"_qs, u"show-stash"_qs, u"porcelain[=]"_qs, u"long"_qs, u"verbose"_qs,
                   u"untracked-files[=]"_qs, u"ignore-submodules[=]"_qs, u"ignored[=]"_qs, u"column[=]"_qs,
                   u"no-column"_qs, u"ahead-behind"_qs, u"no-ahead-behind"_qs, u"renames"_qs,
                   u"no-renames"_qs, u"find-renames[=]"_qs, u"null"_qs},
                  proibidas});
        s.insert(u"ls-files"_qs, {u"cdmoiskutvfz",
                                  u"xX",
                                  {u"cached"_qs,
                                   u"deleted"_qs,
                                   u"modified"_qs,
                                   u"others"_qs,
                                   u"ignored"_qs,
                                   u"stage"_qs,
                                   u"directory"_qs,
                                   u"no-empty-directory"_qs,
                                   u"unmerged"_qs,
                                   u"killed"_qs,
                                   u"exclude="_qs,
                                   u"exclude-from="_qs,
                                   u"exclude-per-directory="_qs,
                                   u"exclude-standard"_qs,
                                   u"error-unmatch"_qs,
                                   u"with-tree="_qs,
                                   u"full-name"_qs,
                                   u"recurse-submodules"_qs,
                                   u"abbrev[=]"_qs,
                                   u"debug"_qs,
                                   u"eol"_qs,
                                   u"deduplicate"_qs,
                                   u"sparse"_qs,
                                   u"format="_qs,
                                   u"resolve-undo"_qs},
                                  proibidas});
        s.insert(u"grep"_qs, {u"aiIwvhHEGPFnlLcozqWp",
                              u"efABCm",
                              {u"cached"_qs,
                               u"no-index"_qs,
                               u"untracked"_qs,
                               u"no-exclude-standard"_qs,
                               u"exclude-standard"_qs,
                               u"recurse-submodules"_qs,
                               u"text"_qs,
                               u"ignore-case"_qs,
                               u"max-depth="_qs,
                               u"recursive"_qs,
                               u"no-recursive"_qs,
                               u"word-regexp"_qs,
                               u"invert-match"_qs,
                               u"full-name"_qs,
                               u"extended-regexp"_qs,
                               u"basic-regexp"_qs,
                               u"perl-regexp"_qs,
                               u"fixed-strings"_qs,
                               u"line-number"_qs,
                               u"column"_qs,
                               u"files-with-matches"_qs,
                               u"name-only"_qs,
                               u"files-without-match"_qs,
                               u"null"_qs,
                               u"only-matching"_qs,
                               u"count"_qs,
                               u"color[=]"_qs,
                               u"no-color"_qs,
                               u"break"_qs,
                               u"heading"_qs,
                               u"show-function"_qs,
                               u"context="_qs,
                               u"after-context="_qs,
                               u"before-context="_qs,
                               u"function-context"_qs,
                               u"max-count="_qs,
                               u"threads="_qs,
                               u"and"_qs,
                               u"or"_qs,
                               u"not"_qs,
                               u"all-match"_qs,
                               u"quiet"_qs},
                              proibidas,
                              true,
                              u"O"});
        s.insert(u"blame"_qs, {u"bslnfpetcwM",
                               u"LSC",
                               {u"root"_qs,         u"show-stats"_qs,        u"show-name"_qs,
                                u"show-number"_qs,  u"porcelain"_qs,         u"line-porcelain"_qs,
                                u"incremental"_qs,  u"encoding="_qs,         u"contents="_qs,
                                u"date="_qs,        u"progress"_qs,          u"no-progress"_qs,
                                u"reverse="_qs,     u"first-parent"_qs,      u"show-email"_qs,
                                u"ignore-rev="_qs,  u"ignore-revs-file="_qs, u"color-lines"_qs,
                                u"color-by-age"_qs, u"minimal"_qs,           u"abbrev[=]"_qs,
                                u"since="_qs},
                               proibidas});
        s.insert(u"rev-parse"_qs, {u"q",
                                   u"",
                                   {u"verify"_qs,
                                    u"quiet"_qs,
                                    u"short[=]"_qs,
                                    u"abbrev-ref[=]"_qs,
                                    u"symbolic"_qs,
                                    u"symbolic-full-name"_qs,
                                    u"all"_qs,
                                    u"branches[=]"_qs,
                                    u"tags[=]"_qs,
                                    u"remotes[=]"_qs,
                                    u"glob="_qs,
                                    u"exclude="_qs,
                                    u"show-toplevel"_qs,
                                    u"show-prefix"_qs,
                                    u"show-cdup"_qs,
                                    u"show-superproject-working-tree"_qs,
                                    u"git-dir"_qs,
                                    u"git-common-dir"_qs,
                                    u"absolute-git-dir"_qs,
                                    u"is-inside-git-dir"_qs,
                                    u"is-inside-work-tree"_qs,
                                    u"is-bare-repository"_qs,
                                    u"is-shallow-repository"_qs,
                                    u"git-path="_qs,
                                    u"show-object-format[=]"_qs,
                                    u"default="_qs,
                                    u"prefix="_qs,
                                    u"sq"_qs,
                                    u"not"_qs,
                                    u"revs-only"_qs,
                                    u"no-revs"_qs,
                                    u"flags"_qs,
                                    u"no-flags"_qs,
                                    u"local-env-vars"_qs,
                                    u"path-format="_qs,
                                    u"since="_qs,
                                    u"until="_qs},
                                   proibidas});
        s.insert(u"describe"_qs, {u"",
                                  u"",
                                  {u"all"_qs, u"tags"_qs, u"contains"_qs, u"abbrev="_qs, u"candidates="_qs,
                                   u"exact-match"_qs, u"debug"_qs, u"long"_qs, u"match="_qs, u"exclude="_qs,
                                   u"always"_qs, u"first-parent"_qs, u"dirty[=]"_qs, u"broken[=]"_qs},
                                  proibidas});
        return s;
    }();
    return subcomandos;
}

// Programs whose options are not the POSIX kind (PowerShell's and the Windows command
// interpreter's) or that print their arguments whatever they are: judged by name alone.
bool julgadoPeloNome(const QString& nome) {
    static const QSet<QString> nomes = {
        u"findstr"_qs,       u"select-string"_qs, u"sls"_qs,          u"dir"_qs,         u"gci"_qs,
        u"get-childitem"_qs, u"type"_qs,          u"gc"_qs,           u"get-content"_qs, u"where"_qs,
        u"test-path"_qs,     u"resolve-path"_qs,  u"get-location"_qs, u"get-item"_qs,    u"measure-object"_qs,
        u"get-command"_qs,   u"gcm"_qs,           u"echo"_qs};
    return nomes.contains(nome);
}

} // namespace

bool ComandoDeConsulta::segmentoSomenteLeitura(const QStringList& palavras) {
    if (palavras.isEmpty()) return false;
    const QString nome = nomeDoComando(palavras.first());
    const QStringList argumentos = palavras.mid(1);
    if (nome == u"git") return ComandoDeConsulta::_gitConsulta(argumentos);
    if (!comandosDeLeitura().contains(nome)) return false;
    const qsizetype fimOpcoes = argumentos.indexOf(u"--"_qs);
    const QStringList opcoes = fimOpcoes < 0 ? argumentos : argumentos.mid(0, fimOpcoes);

    if (nome == u"find") {
        // Its tests and actions, not options: only those that print or test.
        static const QSet<QString> predicados = {u"-name"_qs,
                                                 u"-iname"_qs,
                                                 u"-path"_qs,
                                                 u"-ipath"_qs,
                                                 u"-wholename"_qs,
                                                 u"-iwholename"_qs,
                                                 u"-regex"_qs,
                                                 u"-iregex"_qs,
                                                 u"-lname"_qs,
                                                 u"-ilname"_qs,
                                                 u"-type"_qs,
                                                 u"-xtype"_qs,
                                                 u"-maxdepth"_qs,
                                                 u"-mindepth"_qs,
                                                 u"-size"_qs,
                                                 u"-empty"_qs,
                                                 u"-mtime"_qs,
                                                 u"-mmin"_qs,
                                                 u"-atime"_qs,
                                                 u"-amin"_qs,
                                                 u"-ctime"_qs,
                                                 u"-cmin"_qs,
                                                 u"-newer"_qs,
                                                 u"-anewer"_qs,
                                                 u"-cnewer"_qs,
                                                 u"-perm"_qs,
                                                 u"-user"_qs,
                                                 u"-group"_qs,
                                                 u"-uid"_qs,
                                                 u"-gid"_qs,
                                                 u"-nouser"_qs,
                                                 u"-nogroup"_qs,
                                                 u"-links"_qs,
                                                 u"-inum"_qs,
                                                 u"-samefile"_qs,
                                                 u"-readable"_qs,
                                                 u"-writable"_qs,
                                                 u"-executable"_qs,
                                                 u"-print"_qs,
                                                 u"-print0"_qs,
                                                 u"-printf"_qs,
                                                 u"-ls"_qs,
                                                 u"-prune"_qs,
                                                 u"-quit"_qs,
                                                 u"-true"_qs,
                                                 u"-false"_qs,
                                                 u"-not"_qs,
                                                 u"-a"_qs,
                                                 u"-and"_qs,
                                                 u"-o"_qs,
                                                 u"-or"_qs,
                                                 u"-depth"_qs,
                                                 u"-xdev"_qs,
                                                 u"-mount"_qs,
                                                 u"-follow"_qs,
                                                 u"-noleaf"_qs,
                                                 u"-regextype"_qs,
                                                 u"-daystart"_qs,
                                                 u"-L"_qs,
                                                 u"-H"_qs,
                                                 u"-P"_qs,
                                                 u"-newermt"_qs,
                                                 u"-used"_qs,
                                                 u"-fstype"_qs,
                                                 u"-context"_qs,
                                                 u"-nowarn"_qs,
                                                 u"-warn"_qs,
                                                 u"-ignore_readdir_race"_qs,
                                                 u"-noignore_readdir_race"_qs,
                                                 u"-help"_qs,
                                                 u"-version"_qs,
                                                 u"!"_qs};
        for (const QString& a : argumentos)
            if (a.startsWith(u'-') && a.size() > 1 && !predicados.contains(a) && !a.startsWith(u"-newer"))
                return false;
        return true;
    }
    if (julgadoPeloNome(nome)) return true;
    if (nome == u"sort") {
        // The Windows sort's own switch for an output file.
        static const QRegularExpression barraO(u"^/o(?::|$)"_qs, QRegularExpression::CaseInsensitiveOption);
        for (const QString& o : opcoes)
            if (barraO.match(o).hasMatch()) return false;
    }
    if (nome == u"ack" && !opcoes.contains(u"--noenv"_qs)) return false;
    const auto regras = opcoesDosProgramas().constFind(nome);
    if (regras == opcoesDosProgramas().constEnd() || !soOpcoesDeLeitura(argumentos, *regras)) return false;
    if (nome == u"uniq") {
        // A second operand is the file uniq writes.
        int operandos = 0;
        bool depoisDoFim = false;
        for (qsizetype i = 0; i < argumentos.size(); ++i) {
            const QString& a = argumentos[i];
            if (!depoisDoFim && a == u"--") {
                depoisDoFim = true;
                continue;
            }
            if (!depoisDoFim && a.size() > 1 && a.startsWith(u'-')) {
                // The value of -f, -s and -w is the next word when the letter ends the word.
                if (!a.startsWith(u"--") && QStringView(u"fsw").contains(a.back()))
                    ++i;
                else if (a.startsWith(u"--") && !a.contains(u'=') &&
                         (u"--skip-fields"_qs.startsWith(a) || u"--skip-chars"_qs.startsWith(a) ||
                          u"--check-chars"_qs.startsWith(a)))
                    ++i;
                continue;
            }
            ++operandos;
        }
        if (operandos > 1) return false;
    }
    return true;
}

bool ComandoDeConsulta::opcaoQueRodaOuGrava(const QStringList& palavras) {
    if (palavras.isEmpty()) return false;
    const QString nome = nomeDoComando(palavras.first());
    const QStringList argumentos = palavras.mid(1);
    if (nome == u"git") {
        // Options before the subcommand that set configuration or the programs git runs.
        qsizetype i = 0;
        for (; i < argumentos.size() && argumentos[i].startsWith(u'-'); ++i) {
            const QString& o = argumentos[i];
            if (o == u"-c" || o.startsWith(u"--config-env") || o.startsWith(u"--exec-path")) return true;
            if (o == u"-C" || o == u"--git-dir" || o == u"--work-tree" || o == u"--namespace") ++i;
        }
        if (i >= argumentos.size()) return false;
        const auto regras = opcoesDoGit().constFind(argumentos[i]);
        return regras != opcoesDoGit().constEnd() && temOpcaoQueRodaOuGrava(argumentos.mid(i + 1), *regras);
    }
    if (!comandosDeLeitura().contains(nome)) return false;
    const auto regras = opcoesDosProgramas().constFind(nome);
    return regras != opcoesDosProgramas().constEnd() && temOpcaoQueRodaOuGrava(argumentos, *regras);
}

QString ComandoDeConsulta::semAspasExternasParaTeste(const QString& texto) {
    const QString t = texto.trimmed();
    if (t.size() >= 2 &&
        ((t.front() == u'"' && t.back() == u'"') || (t.front() == u'\'' && t.back() == u'\'')))
        return t.mid(1, t.size() - 2);
    return t;
}

bool ComandoDeConsulta::somenteLeitura(const QString& linha) {
    const QString t = linha.trimmed();
    if (t.isEmpty()) return false;
    static const QRegularExpression embrulho(
        u"^(?:powershell|pwsh)(?:\\.exe)?\\s+(?:-\\w+\\s+)*-(?:command|c)\\s+([\\s\\S]+)$|^cmd(?:\\.exe)?\\s+(?:/[a-z]\\s+)+([\\s\\S]+)$"_qs,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression interpretador(u"^cmd(?:\\.exe)?\\s"_qs,
                                                  QRegularExpression::CaseInsensitiveOption);
    QString interno = t;
    const QRegularExpressionMatch m = embrulho.match(t);
    if (m.hasMatch()) {
        interno = semAspasExternasParaTeste(m.capturedStart(1) >= 0 ? m.captured(1) : m.captured(2));
        if (interno.isEmpty()) return false;
    }
    const bool modoCmd = interpretador.match(t).hasMatch();
    // PowerShell's own quoting of a script given on its command line.
    if (m.hasMatch() && !modoCmd) interno.replace(u"\\\""_qs, u"\""_qs);
    const auto segmentos = separar(interno, modoCmd);
    if (!segmentos || segmentos->isEmpty()) return false;
    for (const QStringList& s : *segmentos)
        if (!segmentoSomenteLeitura(s)) return false;
    return true;
}

std::optional<QList<QStringList>> ComandoDeConsulta::separar(const QString& texto, bool modoCmd) {
    static const QRegularExpression expansao(u"[\\w({?*!#@$-]"_qs,
                                             QRegularExpression::UseUnicodePropertiesOption);
    QList<QStringList> segmentos;
    QStringList segmento;
    QString palavra;
    bool emPalavra = false;
    QChar aspa; // null, '\'' or '"'
    auto fecharPalavra = [&] {
        if (emPalavra) segmento << palavra;
        palavra.clear();
        emPalavra = false;
    };
    auto fecharSegmento = [&] {
        fecharPalavra();
        if (!segmento.isEmpty()) segmentos << segmento;
        segmento.clear();
    };
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        const QChar prox = i + 1 < texto.size() ? texto[i + 1] : QChar();
        if (aspa == u'\'') {
            if (c == u'\'')
                aspa = QChar();
            else
                palavra += c;
            continue;
        }
        if (c == u'`') return std::nullopt;
        if (c == u'$' && !prox.isNull() && expansao.match(QString(prox)).hasMatch()) return std::nullopt;
        if ((c == u'%' || c == u'!') && texto.indexOf(c, i + 2) >= 0) return std::nullopt;
        if (!modoCmd && c == u'\\' && !prox.isNull() &&
            (prox == u'"' || prox == u'\'' || prox.isSpace() || prox == u';' || prox == u'&' ||
             prox == u'|' || prox == u'\\')) {
            if (prox == u';' || prox == u'&' || prox == u'|') return std::nullopt;
            palavra += prox;
            ++i;
            emPalavra = true;
            continue;
        }
        if (aspa == u'"') {
            if (c == u'"')
                aspa = QChar();
            else
                palavra += c;
            continue;
        }
        if (c == u'"' || (c == u'\'' && !modoCmd)) {
            aspa = c;
            emPalavra = true;
            continue;
        }
        if (QStringView(u"<>(){}^").contains(c)) return std::nullopt;
        if (c == u';' || c == u'&' || c == u'|' || c == u'\n' || c == u'\r') {
            fecharSegmento();
            continue;
        }
        if (c.isSpace()) {
            fecharPalavra();
            continue;
        }
        palavra += c;
        emPalavra = true;
    }
    if (!aspa.isNull()) return std::nullopt;
    fecharSegmento();
    return segmentos;
}

bool ComandoDeConsulta::_gitConsulta(const QStringList& palavras) {
    qsizetype i = 0;
    while (i < palavras.size() && palavras[i] == u"-C")
        i += 2;
    if (i >= palavras.size()) return false;
    const QString sub = palavras[i];
    if (sub != u"branch" && !opcoesDoGit().contains(sub)) return false;
    const QStringList resto = palavras.mid(i + 1);
    if (sub == u"branch") {
        static const QSet<QString> permitidas = {
            u"-a"_qs,     u"--all"_qs,      u"-r"_qs,           u"--remotes"_qs,
            u"-v"_qs,     u"-vv"_qs,        u"--verbose"_qs,    u"--show-current"_qs,
            u"--list"_qs, u"--no-color"_qs, u"--color=never"_qs};
        for (const QString& p : resto)
            if (!permitidas.contains(p)) return false;
        return true;
    }
    return soOpcoesDeLeitura(resto, opcoesDoGit().value(sub));
}
