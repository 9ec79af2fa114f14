/*
 * Turns the readings of one stall into a verdict, a place and a one-line summary, and supplies two
 * of the readings: a command line's program name and the resident memory. The Travamento methods
 * only read fields filled in beforehand, and resumo() calls onde() for the place. nomeDoPrograma()
 * gives out nothing but names from a fixed list, "outro" or an empty text, so paths and arguments
 * don't pass through it.
 */
#include "core/diagnostico/diagnostico_de_travamento.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <unistd.h>

namespace {

const QSet<QString>& programasConhecidos() {
    static const QSet<QString> p{
        u"npm"_qs, u"npx"_qs, u"pnpm"_qs, u"yarn"_qs, u"node"_qs, u"deno"_qs, u"bun"_qs, u"git"_qs, u"gh"_qs,
        u"python"_qs, u"python3"_qs, u"py"_qs, u"pip"_qs, u"pip3"_qs, u"uv"_qs, u"pytest"_qs, u"cargo"_qs,
        u"rustc"_qs, u"go"_qs, u"java"_qs, u"javac"_qs, u"mvn"_qs, u"gradle"_qs, u"gradlew"_qs, u"dotnet"_qs,
        u"msbuild"_qs, u"cmake"_qs, u"make"_qs, u"ninja"_qs, u"gcc"_qs, u"g++"_qs, u"clang"_qs, u"cl"_qs,
        u"docker"_qs, u"kubectl"_qs, u"ssh"_qs, u"scp"_qs, u"rsync"_qs, u"curl"_qs, u"wget"_qs, u"cat"_qs,
        u"type"_qs, u"ls"_qs, u"dir"_qs, u"find"_qs, u"grep"_qs, u"rg"_qs, u"findstr"_qs, u"tail"_qs,
        u"head"_qs, u"echo"_qs, u"php"_qs, u"composer"_qs, u"ruby"_qs, u"bundle"_qs, u"rails"_qs, u"tsc"_qs,
        u"eslint"_qs, u"prettier"_qs, u"vite"_qs, u"next"_qs, u"jest"_qs, u"vitest"_qs, u"powershell"_qs,
        u"pwsh"_qs, u"cmd"_qs, u"bash"_qs, u"sh"_qs, u"zsh"_qs, u"get-childitem"_qs, u"get-content"_qs,
        u"select-string"_qs, u"copy-item"_qs, u"remove-item"_qs, u"invoke-webrequest"_qs, u"tar"_qs,
        u"zip"_qs, u"unzip"_qs, u"sqlite3"_qs, u"psql"_qs, u"mysql"_qs, u"adb"_qs, u"xcodebuild"_qs,
        // The interface toolkit's own tools.
        u"qmake"_qs, u"qmake6"_qs};
    return p;
}

// Removes the folder change the command runner puts in front of a command.
QString semMudancaDePasta(QString c) {
    // A quote inside the path is written as two in PowerShell and as '"'"' in a POSIX shell; the
    // patterns step over both forms, so the match ends at the real closing quote. Then "cd -- '/a'
    // && npm test" becomes "npm test".
    static const QRegularExpression ps(QStringLiteral(R"(^Set-Location -LiteralPath '(?:[^']|'')*';\s*)"));
    static const QRegularExpression sh(QStringLiteral(R"(^cd -- '(?:[^']|'"'"')*' &&\s*)"));
    c.remove(ps);
    c.remove(sh);
    return c.trimmed();
}

QString texto(const Json& v) {
    if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("1") : QStringLiteral("0");
    if (v.is_string()) return json::qs(v);
    return json::texto(v);
}

} // namespace

QString Travamento::onde() const {
    // Doubling the build time avoids a division: for a stall of 3,000,000 µs, 1500 ms gives 3000 <
    // 3000, false, hence "quadro", while 1499 ms gives "fora_do_quadro".
    return 2 * montagemMs < paradaUs / 1000 ? QStringLiteral("fora_do_quadro") : QStringLiteral("quadro");
}

bool Travamento::indicaTravamento() const {
    // All four conditions are needed to dismiss a stall: no frame drawn, or a build or draw of
    // 2000 ms or more, counts as a freeze even in an inactive window.
    return !(vida == u"inactive" && quadros > 0 && montagemMs < 2000 && desenhoMs < 2000);
}

QString Travamento::resumo() const {
    QString r = u"tela parada " + QString::number(paradaUs / 1000) + u" ms · onde=" + onde();
    r += u" etapa=" + (etapa.isEmpty() ? QStringLiteral("-") : etapa);
    if (etapaAposMs) r += u'@' + QString::number(*etapaAposMs) + u"ms";
    r += u" quadros=" + QString::number(quadros) + u" vida=" + (vida.isEmpty() ? QStringLiteral("-") : vida) +
         u" mont=" + QString::number(montagemMs) + u" des=" + QString::number(desenhoMs) + u' ';
    static const char* quatro[] = {"tarefas", "missoes", "linhas", "sessoes"};
    // The short form needs all four keys as non-negative integers, e.g. carga=1:0:40:2. If one is
    // missing or of another kind, none is shortened and the loop below writes whatever is there as
    // key=value.
    bool temCarga = carga.is_object();
    for (const char* k : quatro)
        temCarga =
            temCarga && carga.contains(k) && carga[k].is_number_integer() && carga[k].get<qint64>() >= 0;
    if (temCarga) {
        QStringList v;
        for (const char* k : quatro)
            v << QString::number(carga[k].get<qint64>());
        r += u"carga=" + v.join(u':') + u' ';
    }
    if (anterior) r += u"ant=" + anterior->etapa + u':' + QString::number(anterior->duracaoMs) + u"ms ";
    if (duracaoEtapaMs) r += u"dur=" + QString::number(*duracaoEtapaMs) + u"ms ";
    if (pulso)
        r += u"iso=" + QString::number(pulso->batidas) + u':' + QString::number(pulso->maiorPausaMs) + u' ';
    QStringList outros;
    if (carga.is_object())
        for (auto it = carga.begin(); it != carga.end(); ++it) {
            const std::string& k = it.key();
            if (temCarga && (k == "tarefas" || k == "missoes" || k == "linhas" || k == "sessoes")) continue;
            outros << QString::fromStdString(k) + u'=' + texto(it.value());
        }
    r += outros.join(u' ');
    r += u" mem=" + QString::number(memoriaMb) + u" a11y=" +
         (acessibilidade ? QStringLiteral("true") : QStringLiteral("false")) + u" term=" +
         QString::number(terminais) + u" cmd=" + (comando.isEmpty() ? QStringLiteral("-") : comando) +
         u" rolagem_max=" + QString::number(rolagemMax) + u" esperando_tela=" +
         QString::number(esperandoTela) + u" omitidos_tela=" + QString::number(omitidosTela);
    return r;
}

namespace diagnostico_de_travamento {

QString nomeDoPrograma(const QString& linhaDeComando) {
    const QString c = semMudancaDePasta(linhaDeComando.trimmed());
    if (c.isEmpty()) return {};
    static const QRegularExpression separadores(QStringLiteral(R"([\s;|&]+)"));
    QString p = c.split(separadores, Qt::SkipEmptyParts).value(0);
    if (p.startsWith(u'\'') || p.startsWith(u'"')) p.remove(0, 1);
    if (p.endsWith(u'\'') || p.endsWith(u'"')) p.chop(1);
    // The name is taken after the last slash of either kind; with neither, lastIndexOf gives -1
    // and the + 1 keeps the whole word. /usr/bin/Node.EXE becomes node.exe, then node.
    p = p.mid(std::max(p.lastIndexOf(u'/'), p.lastIndexOf(u'\\')) + 1).toLower();
    for (const char16_t* ext : {u".exe", u".cmd", u".bat", u".ps1"})
        if (p.endsWith(QStringView(ext))) {
            // All four endings have four characters; only one is removed, so a.cmd.exe would end
            // as a.cmd.
            p.chop(4);
            break;
        }
    return programasConhecidos().contains(p) ? p : QStringLiteral("outro");
}

qint64 memoriaResidenteMb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> partes = f.read(4096).split(' ');
    if (partes.size() < 2) return 0;
    bool ok = false;
    const qint64 paginas = partes[1].toLongLong(&ok);
    if (!ok) return 0;
    // The second field of statm is the resident set in pages: with 4096-byte pages, 25,600 pages
    // give 100 MiB. The division drops the fraction.
    return paginas * sysconf(_SC_PAGESIZE) / 1'048'576;
}

} // namespace diagnostico_de_travamento
