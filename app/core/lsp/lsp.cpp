// Choosing a language server for a file, its session root, the file checks and the message
// shown when no server is there.

#include "core/lsp/lsp.h"

#include "core/base/erros.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/processo.h"
#include "core/texto/idioma.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Maps a file's extension to the language servers that can serve it and turns a request for a
// project file into what a query needs: a checked path, a chosen server and a session root. The
// steps meet in _preparar, where the fence check comes first and the server lookup, the root
// search and the refusal message all work on the path it returned. The two extension tables are
// constant, keyed by lower-case extension with its dot. Refusals meant for a person leave as
// ErroDeEstado.
struct Candidato {
    QString executavel;
    QStringList argumentos;
};

// The order of `candidatos` is the order of preference: descobrir takes the first one that is
// installed.
struct LinhaDaTabela {
    QString extensao;
    std::vector<Candidato> candidatos;
};

// Built once on first use and never changed, so pointers into it, such as those candidatosDe
// returns, stay valid. A new extension must be written in lower case with its dot, or the lookup
// cannot match it.
const std::vector<LinhaDaTabela>& tabela() {
    static const std::vector<LinhaDaTabela> t = {
        {u".dart"_s, {{u"dart"_s, {u"language-server"_s, u"--protocol=lsp"_s}}}},
        {u".js"_s, {{u"typescript-language-server"_s, {u"--stdio"_s}}}},
        {u".jsx"_s, {{u"typescript-language-server"_s, {u"--stdio"_s}}}},
        {u".ts"_s, {{u"typescript-language-server"_s, {u"--stdio"_s}}}},
        {u".tsx"_s, {{u"typescript-language-server"_s, {u"--stdio"_s}}}},
        {u".py"_s, {{u"pyright-langserver"_s, {u"--stdio"_s}}, {u"pylsp"_s, {}}}},
        {u".go"_s, {{u"gopls"_s, {}}}},
        {u".rs"_s, {{u"rust-analyzer"_s, {}}}},
        {u".c"_s, {{u"clangd"_s, {}}}},
        {u".cc"_s, {{u"clangd"_s, {}}}},
        {u".cpp"_s, {{u"clangd"_s, {}}}},
        {u".h"_s, {{u"clangd"_s, {}}}},
        {u".hpp"_s, {{u"clangd"_s, {}}}},
        {u".php"_s, {{u"intelephense"_s, {u"--stdio"_s}}, {u"phpactor"_s, {u"language-server"_s}}}},
        {u".java"_s, {{u"jdtls"_s, {}}}},
        {u".kt"_s, {{u"kotlin-language-server"_s, {}}}},
        {u".kts"_s, {{u"kotlin-language-server"_s, {}}}},
        {u".cs"_s, {{u"csharp-ls"_s, {}}, {u"OmniSharp"_s, {u"-lsp"_s}}}},
        {u".rb"_s, {{u"ruby-lsp"_s, {}}, {u"solargraph"_s, {u"stdio"_s}}}},
        {u".swift"_s, {{u"sourcekit-lsp"_s, {}}}},
    };
    return t;
}

// Files whose presence marks the root of a build. An extension with no entry here, such as ".py",
// runs in the project root. One match from a list is enough, so the order inside a list does not
// change the result; a leading "*" means "any name with this ending".
const std::vector<std::pair<QString, QStringList>>& marcadores() {
    static const std::vector<std::pair<QString, QStringList>> m = {
        {u".php"_s, {u"composer.json"_s}},
        {u".java"_s,
         {u"pom.xml"_s, u"build.gradle"_s, u"build.gradle.kts"_s, u"settings.gradle"_s, u"settings.gradle.kts"_s}},
        {u".kt"_s,
         {u"build.gradle.kts"_s, u"build.gradle"_s, u"settings.gradle.kts"_s, u"settings.gradle"_s, u"pom.xml"_s}},
        {u".kts"_s, {u"build.gradle.kts"_s, u"settings.gradle.kts"_s, u"build.gradle"_s}},
        {u".cs"_s, {u"*.sln"_s, u"*.csproj"_s}},
        {u".rb"_s, {u"Gemfile"_s}},
        {u".swift"_s, {u"Package.swift"_s}},
    };
    return m;
}

// Keyed by executable name, case included. A name without an entry gives an empty string and
// mensagemIndisponivel leaves its hint out, so a server added to tabela() needs a line here too.
QString dicaDeInstalacao(const QString& executavel) {
    static const QHash<QString, QString> dicas = {
        {u"dart"_s, u"vem com o SDK do Dart ou do Flutter (https://dart.dev/get-dart)"_s},
        {u"typescript-language-server"_s, u"npm install -g typescript-language-server typescript"_s},
        {u"pyright-langserver"_s, u"npm install -g pyright"_s},
        {u"pylsp"_s, u"pip install python-lsp-server"_s},
        {u"gopls"_s, u"go install golang.org/x/tools/gopls@latest"_s},
        {u"rust-analyzer"_s, u"rustup component add rust-analyzer"_s},
        {u"clangd"_s, u"apt install clangd (ou instale o LLVM)"_s},
        {u"intelephense"_s, u"npm install -g intelephense"_s},
        {u"phpactor"_s, u"composer global require phpactor/phpactor"_s},
        {u"jdtls"_s,
         u"brew install jdtls (ou baixe em https://download.eclipse.org/jdtls/snapshots/)"_s},
        {u"kotlin-language-server"_s, u"brew install kotlin-language-server"_s},
        {u"csharp-ls"_s, u"dotnet tool install --global csharp-ls"_s},
        {u"OmniSharp"_s, u"baixe em https://github.com/OmniSharp/omnisharp-roslyn/releases"_s},
        {u"ruby-lsp"_s, u"gem install ruby-lsp"_s},
        {u"solargraph"_s, u"gem install solargraph"_s},
        {u"sourcekit-lsp"_s, u"vem com o toolchain Swift (https://www.swift.org/install/)"_s},
    };
    return dicas.value(executavel);
}

// _extensoes and capacidadesInstaladas identify a server by this name, so two executables must not
// share one.
QString nomeDeExibicao(const QString& executavel) {
    return executavel == u"dart" ? u"Dart Analysis Server"_s : executavel;
}

// The extension of a path as written, dot included; "" for no dot or a leading only dot.
QString extensaoComoEscrita(const QString& caminho) {
    const QString base = QFileInfo(caminho).fileName();
    // The last dot counts: "build.gradle.kts" gives ".kts".
    const qsizetype ponto = base.lastIndexOf(u'.');
    if (ponto <= 0) return QString();
    return base.mid(ponto);
}

// The pointer leads into the static table and is not owned by the caller. Null means that no
// server is configured for the extension, which is not the same as none being installed.
const std::vector<Candidato>* candidatosDe(const QString& caminho) {
    const QString ext = extensaoComoEscrita(caminho).toLower();
    if (ext.isEmpty()) return nullptr;
    for (const LinhaDaTabela& l : tabela())
        if (l.extensao == ext) return &l.candidatos;
    return nullptr;
}

} // namespace

// ---- records

Json ServidorLsp::toJson() const {
    return Json{{"nome", json::utf8(nome)}, {"executavel", json::utf8(QFileInfo(executavel).fileName())}};
}

Json ResultadoLsp::toJson() const {
    Json j = Json::object();
    j["servidor"] = json::js(servidor);
    j["operacao"] = json::js(operacao);
    j["dados"] = dados;
    return j;
}

// ---- paths

namespace lsp {

// A relative path is resolved against the process's current folder, not the project, so callers
// join it to the project root first.
QString normalizado(const QString& caminho) {
    return QDir::cleanPath(QDir(caminho).absolutePath());
}

namespace {

// Every branch must throw: lerDoProjeto and alvoLocalParaTeste end their handlers with this call
// and have no value to return after it.
[[noreturn]] void recusar(const nucleo::ForaDaCerca& e, const QString& raiz, const QString& caminho) {
    switch (e.codigo()) {
    case nucleo::MotivoDaRecusa::fora:
    case nucleo::MotivoDaRecusa::link:
        throw ErroDeEstado(idioma::t(u"Arquivo fora da pasta do projeto."_s));
    case nucleo::MotivoDaRecusa::ausente:
    case nucleo::MotivoDaRecusa::naoEArquivo:
    case nucleo::MotivoDaRecusa::naoEPasta:
    case nucleo::MotivoDaRecusa::raizIndisponivel:
        // A relative path is joined to the root before normalising, so the message names the place
        // that was tried: root "/p" and "src/../a.dart" give "/p/a.dart".
        throw ErroDeEstado(idioma::t(u"Arquivo não encontrado: %1"_s)
                               .arg(normalizado(QDir::isAbsolutePath(caminho) ? caminho : QDir(raiz).filePath(caminho))));
    default:
        throw ErroDeEstado(e.frase());
    }
}

} // namespace

// Translates the fence's and the reader's exceptions into ErroDeEstado, so callers have one error
// type to show for a refused, oversized or failed read.
QByteArray lerDoProjeto(const QString& raiz, const QString& caminho, qint64 teto) {
    try {
        return nucleo::Cerca(raiz).ler(caminho, teto);
    } catch (const nucleo::ForaDaCerca& e) {
        recusar(e, raiz, caminho);
    } catch (const nucleo::LeituraExcedida& e) {
        throw ErroDeEstado(e.frase());
    } catch (const nucleo::FalhaDeLeitura& e) {
        throw ErroDeEstado(e.frase());
    }
}

QString uriDe(const QString& caminho, bool pasta) {
    QString p = caminho;
    // Without the final slash a URI names the last segment as a file, and relative references
    // would resolve against its parent.
    if (pasta && !p.endsWith(u'/')) p += u'/';
    return QString::fromLatin1(QUrl::fromLocalFile(p).toEncoded(QUrl::FullyEncoded));
}

} // namespace lsp

// ---- discovery

Lsp::Lsp(AcharExecutavel acharExecutavel) : _acharExecutavel(std::move(acharExecutavel)) {}

std::optional<QString> Lsp::acharNoPathParaTeste(const QString& nome) {
    // Only absolute entries: a relative one ("." or "bin") would resolve in the session root,
    // inside the project.
    return nucleo::acharNoPath(nome);
}

// Looks only at the extension, so the file need not exist. For ".py", pylsp is tried only when
// pyright-langserver is not found. None covers both an unknown extension and no installed
// candidate; mensagemIndisponivel tells the two apart.
std::optional<ServidorLsp> Lsp::descobrir(const QString& caminho) const {
    const std::vector<Candidato>* candidatos = candidatosDe(caminho);
    if (!candidatos) return std::nullopt;
    for (const Candidato& c : *candidatos)
        if (const std::optional<QString> achado = _acharExecutavel(c.executavel))
            return ServidorLsp{nomeDeExibicao(c.executavel), *achado, c.argumentos};
    return std::nullopt;
}

QStringList Lsp::executaveisPara(const QString& caminho) const {
    QStringList saida;
    if (const std::vector<Candidato>* candidatos = candidatosDe(caminho))
        for (const Candidato& c : *candidatos)
            saida << c.executavel;
    return saida;
}

// Collects every extension the server is listed for, including those where it is only a later
// choice.
QStringList Lsp::_extensoes(const QString& nomeDoServidor) {
    QStringList saida;
    for (const LinhaDaTabela& l : tabela())
        for (const Candidato& c : l.candidatos)
            if (nomeDeExibicao(c.executavel) == nomeDoServidor && !saida.contains(l.extensao)) saida << l.extensao;
    return saida;
}

Json Lsp::capacidadesInstaladas() const {
    Json saida = Json::array();
    QStringList vistos;
    for (const LinhaDaTabela& l : tabela()) {
        // A made-up file name is enough to ask for the row's server. Since descobrir stops at the
        // first one found, a second choice such as solargraph is reported only when ruby-lsp is
        // missing.
        const std::optional<ServidorLsp> s = descobrir(u"arquivo"_s + l.extensao);
        // Several rows lead to the same server (clangd has five), and the first of them already
        // reports all its extensions.
        if (!s || vistos.contains(s->nome)) continue;
        vistos << s->nome;
        Json extensoes = Json::array();
        for (const QString& e : _extensoes(s->nome))
            extensoes.push_back(json::js(e));
        saida.push_back(Json{{"nome", json::utf8(s->nome)},
                             {"executavel", json::utf8(QFileInfo(s->executavel).fileName())},
                             {"extensoes", std::move(extensoes)}});
    }
    return saida;
}

QStringList Lsp::marcadoresDeRaizPara(const QString& caminho) const {
    const QString ext = extensaoComoEscrita(caminho).toLower();
    for (const auto& [e, lista] : marcadores())
        if (e == ext) return lista;
    return {};
}

// True as soon as one marker is found directly in `pasta`; subfolders are not searched.
bool Lsp::_temMarcador(const QString& pasta, const QStringList& lista) {
    for (const QString& m : lista) {
        if (m.startsWith(u'*')) {
            // "*.sln" becomes the ending ".sln", compared in lower case, so "App.SLN" matches as
            // well. Symbolic links do not count for these patterns.
            const QString sufixo = m.mid(1).toLower();
            QDir d(pasta);
            if (!d.exists()) continue;
            const QFileInfoList entradas = d.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
            for (const QFileInfo& e : entradas)
                if (!e.isSymLink() && e.isFile() && e.absoluteFilePath().toLower().endsWith(sufixo)) return true;
            continue;
        }
        if (QFileInfo(QDir(pasta).filePath(m)).isFile()) return true;
    }
    return false;
}

// Climbs from the file's folder and stops at the nearest marker: for "/p/app/src/A.java" with
// "/p/app/pom.xml", it tests "/p/app/src" and then returns "/p/app", even if "/p" has a pom.xml of
// its own.
QString Lsp::raizDaSessao(const QString& raizDoProjeto, const QString& caminho) const {
    const QStringList lista = marcadoresDeRaizPara(caminho);
    if (lista.isEmpty()) return raizDoProjeto;
    // Both ends are normalised because the loop compares them as text.
    const QString r = lsp::normalizado(raizDoProjeto);
    QString d = QFileInfo(lsp::normalizado(caminho)).path();
    while (nucleo::Cerca::dentro(r, d)) {
        if (_temMarcador(d, lista)) return d;
        // The project root has been tested by now, and the search must not go above it.
        if (d == r) break;
        const QString acima = QFileInfo(d).path();
        // The parent of the file system root is itself; without this stop the loop could go on for
        // ever.
        if (acima == d) break;
        d = acima;
    }
    return raizDoProjeto;
}

QString Lsp::alvoLocalParaTeste(const QString& raizDoProjeto, const QString& caminho) {
    try {
        const nucleo::Cerca cerca(raizDoProjeto);
        // Later steps use the resolved path, so the extension of a link's target, not of the link,
        // picks the server.
        const QString real = cerca.real(caminho);
        // Opened as a file once: a folder, FIFO or device is refused here, before a server starts.
        cerca.abrirParaLer(real);
        return cerca.absoluto(real);
    } catch (const nucleo::ForaDaCerca& e) {
        lsp::recusar(e, raizDoProjeto, caminho);
    }
}

// Picks between two messages: candidates exist but none was found, or nothing is configured for
// the file. The extension is shown as the person wrote it, although the lookup ignores case.
QString Lsp::mensagemIndisponivel(const QString& caminho) const {
    const QString e = extensaoComoEscrita(caminho);
    const QStringList x = executaveisPara(caminho);
    if (!x.isEmpty()) {
        QStringList nomes, dicas;
        for (const QString& n : x) {
            nomes << u'`' + n + u'`';
            if (const QString d = dicaDeInstalacao(n); !d.isEmpty()) dicas << n + u": "_s + d;
        }
        // The values go in through one arg() call, so a "%1" inside one of them is not taken for a
        // placeholder.
        return idioma::
            t(u"Servidor de linguagem para %1 ausente: %2 não está no PATH. Instale e tente de novo — %3."_s)
                .arg(e, nomes.join(u' ' + idioma::t(u"ou"_s) + u' '), dicas.join(u"; "_s));
    }
    // A file such as "Makefile" has no extension to show, so its whole name stands in.
    const QString nome = e.isEmpty() ? QFileInfo(caminho).fileName() : e;
    return idioma::t(u"O Lumora não tem servidor de linguagem configurado para \"%1\". Use buscar_arquivos ou "
                     u"validar_projeto para este arquivo."_s)
        .arg(nome);
}

Lsp::Preparo Lsp::_preparar(const QString& raiz, const QString& caminho) const {
    Preparo p;
    // Must come first: a path that is refused fails here, before any server is looked up.
    p.alvo = alvoLocalParaTeste(raiz, caminho);
    const std::optional<ServidorLsp> s = descobrir(p.alvo);
    if (!s) throw ErroDeEstado(mensagemIndisponivel(p.alvo));
    p.servidor = *s;
    p.raizDaSessao = raizDaSessao(raiz, p.alvo);
    return p;
}
