/*
 * Finds out which version of a client is installed and which is published, and updates clients one
 * at a time. A check compares the client's own version output with the npm registry's; an update
 * picks a plan from the client's id and the place it was found, starts the child, passes trimmed
 * output lines to the caller and then reads the version again. That second reading, not the exit
 * code, decides success; the last output lines only help explain a failure. Two flags shared by
 * the whole process hold off a second update meanwhile. Unknown versions travel as empty strings,
 * which must be tested before a comparison is believed.
 */
#include "runtime_oficial/runtime_oficial_versao.h"

#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/executar_por_linhas.h"
#include "core/nucleo/processo.h"
#include "core/rede/download_limitado.h"
#include "core/texto/redator.h"
#include "runtime_oficial/runtime_atualizacao_local.h"
#include "runtime_oficial/runtime_oficial_conta.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringList>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The npm registry's "latest" document is a few kilobytes; anything larger is not one.
constexpr qint64 kTetoDoRegistro = 64 * 1024;
// What an updater may print in all; past it the run is stopped and counts as unfinished.
constexpr qint64 kTetoDoAtualizador = 4 * 1024 * 1024;
// Only the tail of the output is kept for working out why an update failed; the caller still
// receives the earlier lines as they come.
constexpr qsizetype kLinhasGuardadas = 6;
// Counted in UTF-16 units, without the ellipsis added after a cut, so a shortened line has at most
// 241.
constexpr qsizetype kTamanhoDaLinha = 240;

// The one update of the whole application, and whether its child runs now.
bool atualizando = false;
// Plain flags with no lock: they exclude a second update only while calls to atualizar come from
// one thread.
bool filhoRegistrado = false;

// Result of a short run: `ok` needs both a finished process and exit code 0, while `texto` is
// filled in even when the run failed.
struct Saida {
    bool ok = false;
    QString texto;
};

// Runs a program (a path, or a name found on PATH) with a limit on the system clock; each output line (both
// channels) goes to `aoLinha` as it comes.
QCoro::Task<Saida> rodar(QString programa, QStringList argumentos, qint64 limiteMs,
                         std::function<void(QString)> aoLinha = {}) {
    Saida s;
    const QString caminho =
        programa.contains(u'/') ? programa : runtime_oficial::localizarExecutavel(programa);
    // Not found on PATH gives the default result, so callers see the same `ok == false` as for a
    // failed run.
    if (caminho.isEmpty()) co_return s;
    const runtime_oficial::SaidaDoCliente r = co_await runtime_oficial::rodarCliente(
        caminho, std::move(argumentos), limiteMs, std::move(aoLinha), false);
    s.ok = r.terminou && r.codigo == 0;
    s.texto = r.texto;
    co_return s;
}

// The npm prefix a client installed globally lives under, from the path it was found at:
// "<prefix>/lib/node_modules/…" for its package, "<prefix>/bin/<command>" for its link;
// empty when the path says neither (a Windows path included).
QString prefixoNpmDe(const QString& executavel) {
    if (!executavel.startsWith(u'/')) return {};
    const QString limpo = QDir::cleanPath(executavel);
    const qsizetype modulos = limpo.indexOf(u"/lib/node_modules/"_s);
    // "/opt/node/lib/node_modules/@openai/codex/cli.js" gives "/opt/node".
    if (modulos > 0) return limpo.left(modulos);
    const QFileInfo info(limpo);
    if (QFileInfo(info.path()).fileName() == u"bin") {
        const QString prefixo = QFileInfo(info.path()).path();
        // "/usr/local/bin/codex" gives "/usr/local", but "/bin/codex" would give the root folder;
        // that is returned as empty, so npm gets no --prefix and uses its own default.
        return prefixo == u"/" ? QString() : prefixo;
    }
    return {};
}

// The npm plan: npm itself, started directly (a login shell would source the person's
// profile first, which runs whatever it holds), under the prefix the client was found in,
// so the copy that runs is the one replaced.
PlanoInstalacaoRuntime planoNpm(const QString& pacote, const QString& plataforma, const QString& executavel) {
    PlanoInstalacaoRuntime p;
    // The test hook replaces the whole install target, version tag included; otherwise the package
    // is asked for at its "latest" tag.
    const QString alvo = runtime_oficial::pacoteDaInstalacaoParaTeste().value_or(pacote + u"@latest"_s);
    if (plataforma == u"windows") {
        p.programa = u"cmd.exe"_s;
        // npm on Windows is a command script, so cmd.exe has to run it; /d skips AutoRun commands
        // and /c ends the shell after this one. passoManualDeAtualizacao drops these first two
        // arguments when it shows a cmd.exe plan.
        p.argumentos = {u"/d"_s, u"/c"_s, u"npm"_s, u"install"_s, u"-g"_s, alvo};
    } else {
        p.programa = u"npm"_s;
        p.argumentos = {u"install"_s, u"-g"_s};
        if (const QString prefixo = prefixoNpmDe(executavel); !prefixo.isEmpty())
            p.argumentos << u"--prefix"_s << prefixo;
        p.argumentos << alvo;
    }
    return p;
}

// Shared by install and upgrade, which differ only in the first word. The accept and silent
// switches matter because the run has nobody to answer a prompt.
QStringList argumentosDoWinget(const QString& acao) {
    return {acao,
            u"--id"_s,
            u"GitHub.Copilot"_s,
            u"--exact"_s,
            u"--accept-source-agreements"_s,
            u"--accept-package-agreements"_s,
            u"--silent"_s};
}

// Quotes text for a POSIX shell, where a single quote can't be escaped inside single quotes: the
// quoting is closed, a double-quoted quote is added and it is opened again, so it's becomes
// 'it'"'"'s'. The copy is needed because replace() changes the string in place.
QString aspasSimples(const QString& texto) {
    return u'\'' + QString(texto).replace(u"'"_s, u"'\"'\"'"_s) + u'\'';
}

} // namespace

// Several ids can share one command. The package lookup for qwen goes through here too, so a
// variant added to this list also gets its npm package; other ids are their own command.
QString RuntimeOficial::comando(const QString& id) {
    if (id == u"qwen" || id == u"qwen-zai" || id == u"qwen-deepseek") return QStringLiteral("qwen");
    return id;
}

// No value means the id has no npm package here. The registry query then gives an empty version
// and the install page falls back to a general address, while planoDeAtualizacao dereferences the
// result directly in its npm branches, so an id handled there must be listed here as well.
std::optional<QString> RuntimeOficial::pacoteNpmOficial(const QString& id) {
    if (id == u"codex") return QStringLiteral("@openai/codex");
    if (id == u"claude") return QStringLiteral("@anthropic-ai/claude-code");
    if (id == u"gemini") return QStringLiteral("@google/gemini-cli");
    if (id == u"copilot") return QStringLiteral("@github/copilot");
    if (comando(id) == u"qwen") return QStringLiteral("@qwen-code/qwen-code");
    return std::nullopt;
}

// Hands out a reference to one shared object: a change made through it applies to later version
// checks, registry queries and updates across the process.
RuntimeOficial::LimitesDaAtualizacao& RuntimeOficial::limitesDaAtualizacao() {
    static LimitesDaAtualizacao limites;
    return limites;
}

// The package name is appended straight to this text, so a replacement address must also end in a
// slash.
QString& RuntimeOficial::enderecoDoRegistroNpm() {
    static QString endereco = u"https://registry.npmjs.org/"_s;
    return endereco;
}

namespace runtime_atualizacao_local {

// Takes the first run of three dotted numbers wherever it stands: "codex-cli 0.42.1-beta.2" gives
// "0.42.1". Pre-release suffixes are lost, so a beta and its final release compare as equal.
QString versaoNumerica(const QString& texto) {
    static const QRegularExpression numero(QStringLiteral("\\d+\\.\\d+\\.\\d+"));
    const auto m = numero.match(texto);
    return m.hasMatch() ? m.captured(0) : QString();
}

// Returns -1, 0 or 1 for a below, equal to or above b. The 0 also stands for "can't compare", when
// either text holds no three-part version, so callers that read 0 as equal must first rule out
// empty input.
int compararVersoes(const QString& a, const QString& b) {
    const QStringList pa = versaoNumerica(a).split(u'.', Qt::SkipEmptyParts);
    const QStringList pb = versaoNumerica(b).split(u'.', Qt::SkipEmptyParts);
    if (pa.size() < 3 || pb.size() < 3) return 0;
    for (qsizetype i = 0; i < 3; ++i) {
        // Each run of digits is read whole, so "0.9.10" is below "0.10.0"; one too long for a
        // number reads as 0, as any other part that is not one.
        bool okA = false, okB = false;
        qulonglong x = pa[i].toULongLong(&okA), y = pb[i].toULongLong(&okB);
        if (!okA) x = 0;
        if (!okB) y = 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// Picks the path that decides how to update: the one found if it already points to an npm install,
// else its real path if that one does, so that a link elsewhere leading into an npm package is
// still updated by npm. When neither does, or the real path is empty, the original path is kept.
QCoro::Task<QString> executavelDoAtualizador(QString executavel) {
    if (origemDoCliente(executavel) == OrigemDoCliente::npm) co_return executavel;
    const QString real = nucleo::caminhoReal(executavel);
    if (!real.isEmpty() && origemDoCliente(real) == OrigemDoCliente::npm) co_return real;
    co_return executavel;
}

// Judges an update by the versions before and after. The exit code only helps choose a failure
// message: going from 1.2.3 to 1.3.0 is a success even with code -1.
ResultadoAtualizacaoRuntime avaliarAtualizacaoRuntime(const QString& antes, int codigo, const QString& depois,
                                                      const QString& passoManual, const QString& saida,
                                                      const QString& ultima) {
    ResultadoAtualizacaoRuntime r;
    r.versaoAntes = antes;
    r.versaoDepois = depois;
    // With no earlier version known, a readable version afterwards is enough to count as success.
    if (!depois.isEmpty() && (antes.isEmpty() || compararVersoes(depois, antes) > 0)) {
        r.sucesso = true;
        r.mensagem = antes.isEmpty() ? QString(u"Atualizado para "_s + depois + u'.')
                                     : QString(u"Atualizado de "_s + antes + u" para "_s + depois + u'.');
        return r;
    }
    // Must be ruled out before the "already newest" test: going from 1.3.0 to 1.2.0 while the
    // registry says 1.2.0 would otherwise be reported as success.
    const bool maisAntiga = !antes.isEmpty() && !depois.isEmpty() && compararVersoes(depois, antes) < 0;
    // An unchanged version is a success only when the registry confirms it; if that lookup failed,
    // `ultima` is empty and the code goes on to look for a cause.
    if (!maisAntiga && !depois.isEmpty() && !ultima.isEmpty() && compararVersoes(depois, ultima) >= 0) {
        r.sucesso = true;
        r.mensagem = u"Já está na versão mais nova ("_s + depois + u")."_s;
        return r;
    }
    r.passoManual = passoManual;
    // Lowercased once, so the search words below must be written in lower case.
    const QString s = saida.toLower();
    const auto tem = [&s](std::initializer_list<const char*> palavras) {
        for (const char* p : palavras)
            if (s.contains(QLatin1StringView(p))) return true;
        return false;
    };
    // The order sets which cause is told: the version facts come first, then words found in the
    // output, then an unfinished run. Permission is tested before network, so output holding both
    // "EACCES" and "network" is reported as a permission problem.
    if (maisAntiga)
        r.mensagem = QString::fromUtf16(RuntimeOficial::kFicouMaisAntiga);
    else if (depois.isEmpty())
        r.mensagem = QString::fromUtf16(RuntimeOficial::kSemVersaoDepois);
    else if (tem({"eacces", "eperm", "access is denied", "permission denied"}))
        r.mensagem = QString::fromUtf16(RuntimeOficial::kSemPermissao);
    else if (tem({"enotfound", "econn", "network", "etimedout"}))
        r.mensagem = QString::fromUtf16(RuntimeOficial::kSemRede);
    else if (codigo == -1)
        r.mensagem = QString::fromUtf16(RuntimeOficial::kNaoConcluiu);
    else
        r.mensagem = QString::fromUtf16(RuntimeOficial::kMesmaVersao);
    return r;
}

// Fixed at build time. The names are the ones the plan functions compare against, and a system
// that is neither Windows nor macOS counts as "linux".
QString plataformaAtual() {
#if defined(Q_OS_WIN)
    return u"windows"_s;
#elif defined(Q_OS_MACOS)
    return u"macos"_s;
#else
    return u"linux"_s;
#endif
}

} // namespace runtime_atualizacao_local

QCoro::Task<QString> RuntimeOficial::versaoInstalada(QString runtimeId) {
    // The copy a turn would run, so the version shown is the one that answers.
    const auto caminho = co_await executavel(runtimeId);
    if (!caminho) co_return QString();
    QStringList argumentos;
    argumentos << QStringLiteral("--version");
    // A run that fails or passes its limit gives an empty version, even if its output happened to
    // contain a number.
    const Saida s = co_await rodar(*caminho, std::move(argumentos), limitesDaAtualizacao().versaoMs);
    co_return s.ok ? runtime_atualizacao_local::versaoNumerica(s.texto) : QString();
}

QCoro::Task<QString> RuntimeOficial::ultimaVersaoPublicada(QString runtimeId) {
    const std::optional<QString> pacote = pacoteNpmOficial(runtimeId);
    if (!pacote) co_return QString();
    try {
        download_limitado::PedidoDeDownload pedido;
        // The slash of a scoped name is escaped so that the name stays a single path segment:
        // "@openai/codex" is asked for as "@openai%2Fcodex/latest".
        pedido.endereco =
            QUrl(enderecoDoRegistroNpm() + QString(*pacote).replace(u"/"_s, u"%2F"_s) + u"/latest"_s);
        pedido.cabecalhos = {{"accept", "application/json"}};
        pedido.limite = kTetoDoRegistro;
        // The lambda is itself a coroutine and reads its captured copy of the request while it
        // runs, so it is kept in a named local that outlives the awaited download.
        auto preparar = [pedido]() -> QCoro::Task<std::optional<download_limitado::PedidoDeDownload>> {
            co_return pedido;
        };
        const std::optional<QByteArray> corpo =
            co_await download_limitado::baixar(preparar, {}, limitesDaAtualizacao().registroMs, nullptr);
        if (!corpo) co_return QString();
        // Decoding and encoding again turns malformed bytes into replacement characters, so the
        // parser is given valid UTF-8.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString texto = utf8.decode(*corpo);
        const std::optional<Json> doc = json::tentarLer(texto.toUtf8(), 1024);
        if (!doc || !doc->is_object()) co_return QString();
        const Json* versao = json::campo(*doc, "version");
        // A missing field and one without a three-part number end alike, as an empty version.
        co_return runtime_atualizacao_local::versaoNumerica(versao ? json::qs(*versao) : QString());
    } catch (...) {
        // Failures here mean "unknown", not an error: conferirVersao then offers no update and
        // avaliarAtualizacaoRuntime can't confirm that the version is the newest.
        co_return QString();
    }
}

QCoro::Task<VersaoDoRuntime> RuntimeOficial::conferirVersao(QString runtimeId) {
    VersaoDoRuntime v;
    try {
        // QCoro tasks start when they are called, so the local run and the registry query overlap,
        // and the wait is roughly the longer of the two rather than their sum.
        QCoro::Task<QString> instalada = versaoInstalada(runtimeId);
        QCoro::Task<QString> ultima = ultimaVersaoPublicada(runtimeId);
        v.instalada = co_await std::move(instalada);
        v.ultima = co_await std::move(ultima);
    } catch (...) {
    }
    // An update is offered only when both versions are known and the installed one is lower: 1.2.9
    // against 1.3.0 gives true, while a copy ahead of the registry gives false.
    v.disponivel = !v.instalada.isEmpty() && !v.ultima.isEmpty() &&
                   runtime_atualizacao_local::compararVersoes(v.instalada, v.ultima) < 0;
    co_return v;
}

// An id without an npm package gets a general address instead of an error, which lets
// passoManualDeAtualizacao fall back on this when no plan can be made.
QUrl RuntimeOficial::paginaDeInstalacao(const QString& runtimeId) {
    // The npm page of the client's own package, which carries the vendor's instructions.
    if (const std::optional<QString> pacote = pacoteNpmOficial(runtimeId))
        return QUrl(u"https://www.npmjs.com/package/"_s + *pacote);
    return QUrl(u"https://lumora.app"_s);
}

// Gives either a program to start or, with `rodaScriptBaixado` set, an empty program and a page to
// open; callers must test that flag before running the plan. Unknown ids throw.
PlanoInstalacaoRuntime RuntimeOficial::planoDeInstalacao(const QString& runtimeId,
                                                         const QString& plataforma) {
    PlanoInstalacaoRuntime p;
    p.pagina = paginaDeInstalacao(runtimeId);
    const bool windows = plataforma == u"windows";
    if (runtimeId == u"gemini") {
        if (windows) {
            p.programa = u"powershell.exe"_s;
            // Installs Node.js through winget only when npm is missing. The Path of this
            // PowerShell process is then extended by hand, since a running process doesn't pick up
            // the installer's change, and npm is looked up a second time.
            p.argumentos = {
                u"-NoProfile"_s, u"-ExecutionPolicy"_s, u"Bypass"_s, u"-Command"_s,
                u"$npm = Get-Command npm.cmd -ErrorAction SilentlyContinue; if (-not $npm) { "
                u"winget install --id OpenJS.NodeJS.LTS --exact --accept-source-agreements "
                u"--accept-package-agreements --silent; $env:Path += ';' + "
                u"$env:ProgramFiles + '\\nodejs'; $npm = Get-Command npm.cmd -ErrorAction "
                u"SilentlyContinue }; if (-not $npm) { throw 'Node.js 20+ nao foi encontrado.' }; "
                u"& $npm.Source install -g @google/gemini-cli"_s};
        } else {
            p.programa = u"sh"_s;
            // Checks for npm first, to stop with a readable message and 127, the shell's usual
            // code for a command not found.
            p.argumentos = {u"-c"_s, u"command -v npm >/dev/null 2>&1 || { echo 'Node.js 20+ e npm sao "
                                     u"necessarios' >&2; exit 127; }; npm install -g @google/gemini-cli"_s};
        }
        return p;
    }
    // The two Windows cases must stay above the general branch below, which accepts the same ids
    // and would answer with a page instead.
    if (runtimeId == u"copilot" && windows) {
        p.programa = u"winget.exe"_s;
        p.argumentos = argumentosDoWinget(u"install"_s);
        return p;
    }
    if (runtimeId == u"muse" && windows)
        throw ErroDeEstado(u"O cliente oficial Muse Code ainda não oferece versão para Windows."_s);
    if (runtimeId == u"codex" || runtimeId == u"claude" || runtimeId == u"copilot" ||
        runtimeQwen(runtimeId) || runtimeId == u"muse") {
        // The vendors install these by a script fetched and handed straight to a shell, with
        // no pin or signature to check it by: the application never runs that, it sends the
        // person to the vendor's page instead.
        p.rodaScriptBaixado = true;
        return p;
    }
    throw ErroDeEstado(u"Runtime oficial desconhecido: "_s + runtimeId);
}

// Chooses the updater by where the client came from, so that the tool that installed a copy also
// replaces it. Throws for an id with no automatic update, and may return a plan marked
// `rodaScriptBaixado`, which atualizar refuses to run.
PlanoInstalacaoRuntime RuntimeOficial::planoDeAtualizacao(const QString& runtimeId, const QString& executavel,
                                                          const QString& plataforma) {
    const OrigemDoCliente origem = runtime_atualizacao_local::origemDoCliente(executavel);
    const std::optional<QString> pacote = pacoteNpmOficial(runtimeId);
    PlanoInstalacaoRuntime p;
    // The client updates itself, through the very path that was found rather than a name looked up
    // again.
    const auto proprio = [&] {
        p.programa = executavel;
        p.argumentos = {u"update"_s};
    };
    if (runtimeId == u"claude") {
        if (origem == OrigemDoCliente::npm)
            p = planoNpm(*pacote, plataforma, executavel);
        else
            proprio();
    } else if (runtimeId == u"copilot") {
        if (origem == OrigemDoCliente::winget) {
            p.programa = u"winget.exe"_s;
            p.argumentos = argumentosDoWinget(u"upgrade"_s);
        } else if (origem == OrigemDoCliente::npm) {
            p = planoNpm(*pacote, plataforma, executavel);
        } else {
            proprio();
        }
    } else if (runtimeId == u"gemini") {
        // This client goes through npm wherever it was found; the path only helps to work out the
        // prefix.
        p = planoNpm(*pacote, plataforma, executavel);
    } else if (runtimeId == u"codex" || runtimeQwen(runtimeId)) {
        // Outside npm this becomes the install plan, which for these ids has no program to run and
        // leads to the page.
        p = origem == OrigemDoCliente::npm ? planoNpm(*pacote, plataforma, executavel)
                                           : planoDeInstalacao(runtimeId, plataforma);
    } else {
        throw ErroDeEstado(u"Cliente sem atualização automática: "_s + runtimeId);
    }
    // Set last because the assignments above replace the whole plan, and planoNpm leaves the page
    // unset.
    p.pagina = paginaDeInstalacao(runtimeId);
    return p;
}

// Turns the plan into text a person can paste into a terminal, or into a page address when there
// is no command to show or planning throws. The platform passed is fixed, so an npm plan comes out
// in its direct "npm install -g …" form.
QString RuntimeOficial::passoManualDeAtualizacao(const QString& runtimeId, const QString& executavel) {
    PlanoInstalacaoRuntime p;
    try {
        p = planoDeAtualizacao(runtimeId, executavel, u"macos"_s);
    } catch (...) {
        return paginaDeInstalacao(runtimeId).toString();
    }
    if (p.rodaScriptBaixado || p.programa.isEmpty()) return p.pagina.toString();
    // For a shell plan the script is the last argument; the shell and its switches are left out.
    if (p.programa == u"powershell.exe" || p.programa == u"sh")
        return p.argumentos.value(p.argumentos.size() - 1);
    if (p.programa == u"cmd.exe") return p.argumentos.mid(2).join(u' ');
    if (p.programa == u"winget.exe") return u"winget "_s + p.argumentos.join(u' ');
    if (p.programa == u"npm") return u"npm "_s + p.argumentos.join(u' ');
    // A client that updates itself is shown by its full path, quoted because it may hold spaces:
    // '/opt/my tools/claude' update.
    return aspasSimples(p.programa) + u' ' + p.argumentos.join(u' ');
}

// Prepares one output line for display and for the failure search. Shortening comes last, so the
// redactor sees the line whole; cut first, a secret could reach it in part and no longer match its
// pattern.
QString RuntimeOficial::_linhaSeguraDaInstalacao(const QString& linha) {
    static const QRegularExpression quebras(QStringLiteral("[\\r\\n]+"));
    QString l = QString(linha).replace(quebras, u" "_s).trimmed();
    QString casa = qEnvironmentVariable("USERPROFILE");
    if (casa.isEmpty()) casa = qEnvironmentVariable("HOME");
    // The root folder as home would turn every path into the placeholder.
    if (!casa.isEmpty() && casa != u"/") l.replace(casa, u"[pasta pessoal]"_s);
    l = RedatorDeSegredos::redigir(l);
    if (l.size() <= kTamanhoDaLinha) return l;
    qsizetype corte = kTamanhoDaLinha;
    // Avoids splitting a surrogate pair: if unit 240 is the first half of an emoji, the line is
    // cut at 239.
    if (l.at(corte - 1).isHighSurrogate()) --corte;
    return l.left(corte) + u"…"_s;
}

QCoro::Task<ResultadoAtualizacaoRuntime> RuntimeOficial::atualizar(QString runtimeId,
                                                                   std::function<void(QString)> aoLinha) {
    ResultadoAtualizacaoRuntime r;
    // Tested and set with no wait in between: two requests never both pass.
    if (atualizando) {
        r.mensagem = QString::fromUtf16(kEmAndamento);
        co_return r;
    }
    atualizando = true;
    // Clears the flag on each way out, early returns and exceptions included; a return added later
    // needs no release of its own.
    struct Liberar {
        ~Liberar() { atualizando = false; }
    } liberar;

    const std::optional<QString> cliente = co_await executavel(runtimeId);
    if (!cliente) {
        r.mensagem = QString::fromUtf16(kNaoEncontrado);
        co_return r;
    }
    // Has to be read before the updater runs, since the outcome is judged against it.
    const QString antes = co_await versaoInstalada(runtimeId);
    const QString decisivo = co_await runtime_atualizacao_local::executavelDoAtualizador(*cliente);
    // Worked out ahead of the real plan so that the step is at hand both when no automatic update
    // exists and when one fails.
    const QString manual = passoManualDeAtualizacao(runtimeId, decisivo);
    if (filhoRegistrado) {
        r.versaoAntes = r.versaoDepois = antes;
        r.mensagem = QString::fromUtf16(kEmAndamento);
        co_return r;
    }
    std::optional<PlanoInstalacaoRuntime> plano;
    try {
        plano = planoDeAtualizacao(runtimeId, decisivo, runtime_atualizacao_local::plataformaAtual());
    } catch (...) {
    }
    if (!plano || plano->rodaScriptBaixado) {
        r.versaoAntes = r.versaoDepois = antes;
        r.mensagem = QString::fromUtf16(kSemAutomatica);
        r.passoManual = manual;
        co_return r;
    }

    QStringList ultimas;
    // Holds `ultimas` by reference, so both must live until the child has ended; as locals of this
    // coroutine they last across its waits. Lines left empty after trimming take no place among
    // the kept ones.
    const auto guardar = [&ultimas, aoLinha](const QString& linha) {
        const QString limpa = _linhaSeguraDaInstalacao(linha);
        if (limpa.isEmpty()) return;
        ultimas << limpa;
        if (ultimas.size() > kLinhasGuardadas) ultimas.removeFirst();
        if (aoLinha) aoLinha(limpa);
    };
    // -1 stands for "did not finish" and is what avaliarAtualizacaoRuntime tests for; it stays
    // unless the child ends by itself within its limits.
    int codigo = -1;
    filhoRegistrado = true;
    try {
        nucleo::Pedido pedido;
        // A bare name is looked up on the PATH the updater itself will see.
        const Ambiente ambiente = co_await prepararAmbiente(runtimeId, *cliente);
        pedido.programa = plano->programa;
        if (!pedido.programa.contains(u'/')) {
            const QString achado =
                runtime_oficial::procurarNoPath(pedido.programa, ambiente.value(u"PATH"_s));
            // Caught below, where the message goes through `guardar` and so reaches the caller
            // like a line of output.
            if (achado.isEmpty()) throw ErroDeEstado(u"Programa não encontrado: "_s + pedido.programa);
            pedido.programa = achado;
        }
        pedido.argumentos = plano->argumentos;
        pedido.ambiente = ambiente;
        // Error output is merged in because the words that reveal a permission or network failure
        // are usually printed there.
        pedido.canais = QProcess::MergedChannels;
        pedido.entradaNula = true;
        const nucleo::Resultado fim = co_await nucleo::executarPorLinhas(
            std::move(pedido), nucleo::Limites{kTetoDoAtualizador, limitesDaAtualizacao().atualizadorMs},
            [&guardar](QString linha) { guardar(linha); });
        if (!fim.iniciou) throw ErroDeEstado(fim.erroDeInicio);
        // The exit code is used only for a complete run that ended normally; a stopped or crashed
        // child counts as unfinished.
        codigo = fim.completo() && fim.saiuNormalmente ? fim.codigo : -1;
    } catch (const ErroDeEstado& e) {
        guardar(e.mensagem());
        codigo = -1;
    } catch (const std::exception& e) {
        guardar(QString::fromUtf8(e.what()));
        codigo = -1;
    } catch (...) {
        codigo = -1;
    }
    // Reached after failures too, since the handlers above swallow them; otherwise later updates
    // would be turned away as already in progress.
    filhoRegistrado = false;

    // Looks the client up afresh, so this is the version a turn would now run. It is read after a
    // failed run as well, because the updater may have replaced the client before failing.
    const QString depois = co_await versaoInstalada(runtimeId);
    const QString ultima = co_await ultimaVersaoPublicada(runtimeId);
    co_return runtime_atualizacao_local::avaliarAtualizacaoRuntime(antes, codigo, depois, manual,
                                                                   ultimas.join(u'\n'), ultima);
}
