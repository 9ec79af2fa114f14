#include "core/permissoes/classificador_de_comando.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr auto kInsensivel = QRegularExpression::CaseInsensitiveOption;

struct PadraoDestrutivo {
    QString motivo;
    QRegularExpression padrao;
};

// In the order they are tried; the first found gives the reason. Besides a removal at
// the start of a command, a removal behind a prefix that runs it (sudo, xargs, env…),
// through a full path (/bin/rm) or through find's -delete and -exec rm counts too: they
// remove exactly the same files.
const QList<PadraoDestrutivo>& destrutivos() {
    static const QList<PadraoDestrutivo> padroes = {
        {u"remoção recursiva ou forçada"_s,
         QRegularExpression(
             uR"((^|[;&|(]\s*)((?:sudo|doas|env|nohup|time|nice|command|exec|xargs)\b[^;&|\n]*?\s)?)"
             uR"((?:[^\s;&|]*/)?(rm\s+(-[^\s]*r|--recursive)|rmdir\b|del\s+/[sqf]|erase\b|)"
             uR"(remove-item\b[^\n;]*(?:-recurse|-force))|\bfind\b[^\n;&|]*\s-(?:delete\b|exec\s+(?:[^\s;&|]*/)?rm\b))"_s,
             kInsensivel)},
        {u"reescrita destrutiva do repositório"_s,
         QRegularExpression(
             uR"(\b(git\s+(?:reset\s+--hard|clean\s+-[^\s]*f|push\b[^\n;]*--force)|svn\s+revert\s+-R)\b)"_s,
             kInsensivel)},
        {u"remoção ampla de dados"_s,
         QRegularExpression(
             uR"(\b(drop\s+(?:database|schema|table)|truncate\s+table|delete\s+from\s+\S+\s*(?:;|\z)))"_s,
             kInsensivel)},
        {u"operação destrutiva de sistema ou infraestrutura"_s,
         QRegularExpression(uR"(\b(mkfs(?:\.\w+)?|format(?:\.com)?\s+[a-z]:|diskpart|dd\s+[^\n;]*\bof=/dev/|)"
                            uR"(docker\s+system\s+prune|kubectl\s+delete)\b)"_s,
                            kInsensivel)},
    };
    return padroes;
}

// Network clients by name, plus netcat, telnet, ftp and socat, which reach other hosts just
// the same, and inline scripts of an interpreter that open connections themselves.
const QRegularExpression& padraoDeRede() {
    static const QRegularExpression p(
        uR"(\b(curl|wget|invoke-webrequest|invoke-restmethod|git\s+(clone|fetch|pull|push)|)"
        uR"(npm\s+(install|i|publish|login)|pnpm\s+(install|publish)|yarn\s+(add|install|publish)|)"
        uR"(pip(?:3)?\s+install|cargo\s+(install|publish)|docker\s+(pull|push|login)|kubectl\s+(apply|create)|)"
        uR"(ssh|scp|sftp|rsync|nc|ncat|netcat|telnet|ftp|socat)\b|https?://|)"
        uR"(\b(?:python[0-9.]*|node|deno|perl|ruby|php)\b[^\n;&|]*\s-(?:c|e|r|-eval)\b[\s\S]*)"
        uR"(\b(?:urllib|requests|httpx|http\.client|socket|fetch|XMLHttpRequest|https?\.(?:get|request)|)"
        uR"(net\.connect|LWP|Net::HTTP|open-uri|file_get_contents|curl_exec)\b)"_s,
        kInsensivel);
    return p;
}

const QRegularExpression& padraoDeEscrita() {
    static const QRegularExpression p(
        uR"((^|[;&|]\s*)(cp|copy|mv|move|mkdir|new-item|set-content|add-content|)"
        uR"(git\s+(add|commit|checkout|switch|merge|rebase)|npm\s+run\s+build)\b|(^|[^>])>{1,2}[^>])"_s,
        kInsensivel);
    return p;
}

bool ehSeparador(QChar c) {
    return c == u';' || c == u'&' || c == u'|' || c == u'\r' || c == u'\n' || c == u'(' || c == u')' ||
           c == u'{' || c == u'}' || c == u'`';
}

bool ehPalavraSeparadora(const QString& p) {
    return p.size() == 1 && ehSeparador(p.at(0));
}

// A word that ends a command's arguments.
bool encerraArgumentos(const QString& p) {
    return p == u";" || p == u"&" || p == u"|" || p == u"\r" || p == u"\n";
}

QString ultimoSegmento(const QString& palavra) {
    const qsizetype i = std::max(palavra.lastIndexOf(u'/'), palavra.lastIndexOf(u'\\'));
    return i < 0 ? palavra : palavra.mid(i + 1);
}

bool temEspaco(const QString& t) {
    return std::any_of(t.cbegin(), t.cend(), [](QChar c) { return c.isSpace(); });
}

bool ehGit(const QString& palavra) {
    const QString s = ultimoSegmento(palavra).toLower();
    return s == u"git" || s == u"git.exe";
}

const QSet<QString> kOpcoesGitComValor = {u"-C"_s,          u"-c"_s,          u"--git-dir"_s,
                                          u"--work-tree"_s, u"--namespace"_s, u"--config-env"_s};

bool nomeiaCliDeRepositorio(const QString& palavra) {
    auto simples = [](const QString& p) {
        const QString s = ultimoSegmento(p).toLower();
        return s == u"gh" || s == u"gh.exe" || s == u"glab" || s == u"glab.exe";
    };
    if (!simples(palavra)) return false;
    if (!temEspaco(palavra)) return true;
    const QStringList dentro = ClassificadorDeComando::_palavrasDoComando(palavra);
    for (qsizetype i = 0; i + 1 < dentro.size(); ++i)
        if (simples(dentro[i])) return false;
    return true;
}

const QSet<QString> kTopicosGh = {u"api"_s,     u"auth"_s,      u"pr"_s,        u"issue"_s,  u"repo"_s,
                                  u"release"_s, u"workflow"_s,  u"run"_s,       u"gist"_s,   u"config"_s,
                                  u"alias"_s,   u"extension"_s, u"codespace"_s, u"search"_s, u"status"_s};
const QSet<QString> kTopicosGlab = {u"api"_s,       u"auth"_s,     u"mr"_s,     u"issue"_s,   u"repo"_s,
                                    u"release"_s,   u"ci"_s,       u"config"_s, u"alias"_s,   u"label"_s,
                                    u"milestone"_s, u"schedule"_s, u"user"_s,   u"variable"_s};
const QSet<QString> kAcoesDeCli = {
    u"create"_s, u"list"_s,     u"view"_s,     u"status"_s,  u"edit"_s,   u"close"_s,     u"reopen"_s,
    u"merge"_s,  u"checkout"_s, u"diff"_s,     u"checks"_s,  u"review"_s, u"comment"_s,   u"clone"_s,
    u"login"_s,  u"logout"_s,   u"token"_s,    u"refresh"_s, u"switch"_s, u"setup-git"_s, u"get"_s,
    u"set"_s,    u"delete"_s,   u"download"_s, u"upload"_s,  u"watch"_s,  u"cancel"_s,    u"rerun"_s};

// A call that only asks the forge's command line for its version or its help.
bool chamadaLocal(const QString& nome, const QStringList& argumentos) {
    static const QSet<QString> sozinhos = {u"version"_s, u"--version"_s, u"help"_s, u"--help"_s, u"-h"_s};
    if (argumentos.size() == 1 && sozinhos.contains(argumentos.first())) return true;
    std::optional<QStringList> resto;
    if (!argumentos.isEmpty() && argumentos.first() == u"help") {
        resto = argumentos.mid(1);
    } else {
        const auto pedeAjuda = [](const QString& a) { return a == u"--help" || a == u"-h"; };
        if (std::count_if(argumentos.cbegin(), argumentos.cend(), pedeAjuda) == 1) {
            QStringList outros = argumentos;
            outros.removeIf(pedeAjuda);
            resto = outros;
        }
    }
    if (!resto || resto->isEmpty() || resto->size() > 2) return false;
    const QSet<QString>& topicos = nome.startsWith(u"gh") ? kTopicosGh : kTopicosGlab;
    if (!topicos.contains(resto->first())) return false;
    return resto->size() == 1 || kAcoesDeCli.contains(resto->at(1));
}

} // namespace

QStringList ClassificadorDeComando::_palavrasDoComando(const QString& texto) {
    QStringList palavras;
    QString atual;
    bool aberta = false;
    QChar aspas; // null outside quotes
    auto fechar = [&] {
        if (aberta) palavras << atual;
        atual.clear();
        aberta = false;
    };
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (!aspas.isNull()) {
            if (c == aspas) {
                aspas = QChar();
            } else if (aspas == u'"' && c == u'\\' && i + 1 < texto.size() &&
                       (texto.at(i + 1) == u'"' || texto.at(i + 1) == u'\\')) {
                atual += texto.at(++i);
            } else {
                atual += c;
            }
            continue;
        }
        if (c == u'"' || c == u'\'') {
            aspas = c;
            aberta = true;
        } else if (ehSeparador(c)) {
            fechar();
            palavras << QString(c);
        } else if (c.isSpace()) {
            fechar();
        } else if (c == u'\\' && i + 1 < texto.size() && texto.at(i + 1).isSpace()) {
            atual += texto.at(++i);
            aberta = true;
        } else {
            atual += c;
            aberta = true;
        }
    }
    fechar();
    return palavras;
}

QList<ComandoGit> ClassificadorDeComando::_comandosGit(const QString& texto, int profundidade) {
    QList<ComandoGit> comandos;
    const QStringList palavras = _palavrasDoComando(texto);
    for (qsizetype i = 0; i < palavras.size(); ++i) {
        if (!ehGit(palavras[i])) continue;
        qsizetype j = i + 1;
        while (j < palavras.size() && palavras[j].startsWith(u'-')) {
            if (kOpcoesGitComValor.contains(palavras[j])) {
                if (j + 1 >= palavras.size() || ehPalavraSeparadora(palavras[j + 1])) {
                    ++j;
                    break;
                }
                j += 2;
            } else {
                ++j;
            }
        }
        if (j >= palavras.size()) continue;
        if (ehPalavraSeparadora(palavras[j])) {
            comandos << ComandoGit{{}, true, {}};
            continue;
        }
        ComandoGit git;
        git.verbo = palavras[j];
        for (qsizetype k = j + 1; k < palavras.size() && !encerraArgumentos(palavras[k]); ++k)
            git.argumentos << palavras[k];
        comandos << git;
    }
    static const QRegularExpression gitInteiro(uR"(\bgit(?:\.exe)?\b)"_s, kInsensivel);
    for (const QString& palavra : palavras) {
        if (palavra.size() >= texto.size() || !temEspaco(palavra) || !gitInteiro.match(palavra).hasMatch())
            continue;
        if (profundidade >= 2)
            comandos << ComandoGit{{}, true, {}};
        else
            comandos << _comandosGit(palavra, profundidade + 1);
    }
    return comandos;
}

bool ClassificadorDeComando::_gitDestrutivo(const ComandoGit& git) {
    if (git.opaco) return true;
    static const QRegularExpression curtaComF(uR"(^-[^-]*f)"_s);
    const auto forca = [](const QString& a) {
        return a == u"--force" || a == u"--force-with-lease" || a == u"--force-if-includes" ||
               a.startsWith(u"--force=") || a.startsWith(u"--force-with-lease=") ||
               curtaComF.match(a).hasMatch();
    };
    const bool comForca = std::any_of(git.argumentos.cbegin(), git.argumentos.cend(), forca);
    if (git.verbo == u"push" && comForca) return true;
    if (git.verbo == u"reset" && git.argumentos.contains(u"--hard"_s)) return true;
    return git.verbo == u"clean" && comForca;
}

bool ClassificadorDeComando::_cliDeRepositorioUsaRede(const QString& texto, int profundidade) {
    const QStringList palavras = _palavrasDoComando(texto);
    for (qsizetype i = 0; i < palavras.size(); ++i) {
        if (!nomeiaCliDeRepositorio(palavras[i])) continue;
        const QString nome = ultimoSegmento(palavras[i]).toLower();
        QStringList argumentos;
        for (qsizetype k = i + 1; k < palavras.size() && !ehPalavraSeparadora(palavras[k]); ++k)
            argumentos << palavras[k];
        if (!chamadaLocal(nome, argumentos)) return true;
    }
    static const QRegularExpression cliInteiro(uR"(\b(?:gh|glab)(?:\.exe)?\b)"_s, kInsensivel);
    for (const QString& palavra : palavras) {
        if (nomeiaCliDeRepositorio(palavra) || palavra.size() >= texto.size() || !temEspaco(palavra) ||
            !cliInteiro.match(palavra).hasMatch())
            continue;
        if (profundidade >= 2) return true;
        if (_cliDeRepositorioUsaRede(palavra, profundidade + 1)) return true;
    }
    return false;
}

QStringList ClassificadorDeComando::_destinos(const QString& texto) {
    static const QRegularExpression url(uR"(https?://([^/\s"']+))"_s, kInsensivel);
    QStringList destinos;
    for (auto it = url.globalMatch(texto); it.hasNext();) {
        const QString host = it.next().captured(1).toLower();
        if (!host.isEmpty() && !destinos.contains(host)) destinos << host;
    }
    if (destinos.isEmpty()) destinos << u"rede externa"_s;
    std::sort(destinos.begin(), destinos.end());
    return destinos;
}

AnaliseDeComando ClassificadorDeComando::analisar(const QString& comando) {
    const QString k = comando.trimmed();
    const QList<ComandoGit> gits = _comandosGit(k);
    const bool gitDeRede = std::any_of(gits.cbegin(), gits.cend(), [](const ComandoGit& g) {
        return g.opaco || g.verbo == u"clone" || g.verbo == u"fetch" || g.verbo == u"pull" ||
               g.verbo == u"push";
    });
    const bool usaRede = padraoDeRede().match(k).hasMatch() || _cliDeRepositorioUsaRede(k) || gitDeRede;

    QString motivo;
    for (const PadraoDestrutivo& d : destrutivos())
        if (d.padrao.match(k).hasMatch()) {
            motivo = d.motivo;
            break;
        }
    if (motivo.isEmpty() &&
        std::any_of(gits.cbegin(), gits.cend(), &ClassificadorDeComando::_gitDestrutivo)) {
        const bool opaco =
            std::any_of(gits.cbegin(), gits.cend(), [](const ComandoGit& g) { return g.opaco; });
        motivo = opaco ? u"Git em estrutura que excede o limite de inspeção exige revisão"_s
                       : u"reescrita destrutiva do repositório"_s;
    }
    if (!motivo.isEmpty())
        return {RiscoDeComando::destrutivo, motivo, usaRede ? _destinos(k) : QStringList{}, usaRede};
    if (usaRede)
        return {RiscoDeComando::rede, u"o comando acessa rede ou serviço externo"_s, _destinos(k), true};
    if (padraoDeEscrita().match(k).hasMatch())
        return {RiscoDeComando::escrita, u"o comando altera arquivos ou estado do projeto"_s, {}, false};
    return {RiscoDeComando::leitura, u"comando de leitura ou verificação"_s, {}, false};
}

bool ClassificadorDeComando::deveIrParaSegundoPlano(const QString& comando, std::optional<double> segundos) {
    if (segundos.value_or(0) >= 60) return true;
    const QString k = comando.trimmed();
    if (k.isEmpty()) return false;
    static const QRegularExpression longo(
        uR"((^|[;&|]\s*)(flutter\s+(?:build|test|pub\s+(?:get|upgrade))|dart\s+(?:test|compile|run\s+build_runner)|)"
        uR"((?:\.\\|\./)?gradlew?(?:\.bat)?\s+[^;&|]*(?:assemble|bundle|build|test)|)"
        uR"((?:mvnw?(?:\.cmd)?|mvn)\s+[^;&|]*(?:package|verify|install|test)|)"
        uR"((?:npm|pnpm|yarn|bun)\s+(?:install|ci|add|build|test)|(?:npm|pnpm|yarn|bun)\s+run\s+(?:build|test|package)|)"
        uR"((?:npx|pnpm\s+exec|yarn\s+dlx)\s+(?:playwright|cypress)\s+(?:install|test)|)"
        uR"(docker(?:\s+compose)?\s+(?:build|up|pull)|cargo\s+(?:build|test|install)|)"
        uR"(dotnet\s+(?:build|test|publish|restore)|go\s+(?:build|test|install|generate)|)"
        uR"((?:python(?:3)?\s+-m\s+)?(?:pytest|tox|nox)(?:\s|\z)|)"
        uR"((?:pip(?:3)?|pipx|uv|poetry|bundle|composer)\s+(?:install|sync|update)|)"
        uR"(git\s+(?:clone|fetch|pull|submodule\s+update)|cmake\s+--build|make(?:\s|\z)|ninja(?:\s|\z)|)"
        uR"(xcodebuild(?:\s|\z)|pod\s+install|(?:apt(?:-get)?|dnf|yum|pacman|brew|choco|winget)\s+[^;&|]*(?:install|upgrade)))"_s,
        kInsensivel);
    return longo.match(k).hasMatch();
}

bool ClassificadorDeComando::ehServidorLocal(const QString& comando) {
    static const QRegularExpression servidor(
        uR"((^|[\s;&|"])((?:npx\s+(?:-y\s+|--yes\s+)?)?(?:http-server|live-server|serve|lite-server)(?:\s|\z)|)"
        uR"(python(?:3)?(?:\.exe)?\s+-m\s+http\.server|php\s+-S\s|)"
        uR"((?:npm|pnpm|yarn|bun)\s+(?:run\s+)?(?:dev|start|serve|preview)(?:\s|\z)|)"
        uR"((?:npx\s+)?vite(?:\s+(?:dev|preview))?(?:\s|\z)|(?:npx\s+)?next\s+(?:dev|start)|)"
        uR"((?:npx\s+)?webpack(?:-dev-server|\s+serve)))"_s,
        kInsensivel);
    return servidor.match(comando.trimmed()).hasMatch();
}

bool ClassificadorDeComando::tentaAbrirPreviaGrafica(const QString& comando) {
    static const QRegularExpression arquivo(uR"(\.(?:html?|xhtml|svg)(?:[\s"')]|\z))"_s);
    static const QRegularExpression abridor(
        uR"((^|[;&|]\s*)(?:start(?:-process)?|invoke-item|ii|explorer(?:\.exe)?|xdg-open|gio\s+open|open)(?:\s|\z))"_s,
        kInsensivel);
    const QString k = comando.trimmed().toLower();
    return arquivo.match(k).hasMatch() && abridor.match(k).hasMatch();
}
