/*
 * Reads or lists a project's files, local or over SSH, into a JSON reply, and refuses with a short
 * code thrown as json::ErroDeFormato. ler and listar check the files permission, then branch on
 * Projeto::remoto: a local path goes through nucleo::Cerca and a remote one through canal_sftp,
 * both given the same rule for sensitive places. The branches share conteudo, respostaDeLeitura
 * and respostaDeLista, so replies have one shape. The paired panel's consent is a separate entry
 * point, with its open questions and refusals kept in one process-wide record.
 */
#include "core/projetos/arquivos_do_executor.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/assincrono.h"
#include "core/nucleo/cerca.h"
#include "core/permissoes/permissoes.h"
#include "core/ssh/canal_sftp.h"
#include "core/texto/caminhos_publicaveis.h"
#include "core/texto/idioma.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

#include <dirent.h>

using namespace Qt::StringLiterals;

namespace {

// Refusals share this one exception type, which listar relies on to skip an entry it cannot
// resolve while other errors pass through.
[[noreturn]] void recusar(const char* codigo) {
    throw json::ErroDeFormato(codigo);
}

// "src/a.c" gives "a.c", and a path without a slash comes back whole.
QString base(const QString& relativo) {
    const qsizetype barra = relativo.lastIndexOf(u'/');
    return barra < 0 ? relativo : relativo.mid(barra + 1);
}

// Stops only on negar. The level perguntar passes here: putting the question for the panel is the
// work of exigirConsentimentoDoPainel, which ler and listar do not call.
void exigirPermissaoArquivos(AnfitriaoDosProjetos& anfitriao, const Zona& zona) {
    if (anfitriao.permissoes().de(zona, Capacidade::arquivos) == Permissao::negar)
        recusar("files_permission_denied");
}

// The paired panels' reads the person was asked about in this run of the program, by owner,
// project and pairing: a question still open, or a no.
struct ConsentimentosDoPainel {
    // A key stays here from before its question starts until it ends in whatever way, which keeps
    // repeated requests from opening a second dialog.
    QSet<QString> pendentes;
    // The zone is kept beside the key so that observarNiveis can later ask whether its level is
    // still perguntar.
    QHash<QString, Zona> recusados;
    // The permissions whose changes drop a no whose door left "perguntar".
    QPointer<Permissoes> observadas;
};

ConsentimentosDoPainel& consentimentos() {
    static ConsentimentosDoPainel c;
    return c;
}

// A project without an id is keyed by its name: owner "u1", project "site" and pairing "p1" give
// "u1", "legado:site" and "p1" on three lines.
QString chaveDoPainel(const Zona& zona, const Projeto& projeto, const QString& pareamento) {
    return zona.donoDasPermissoes.value_or(QString()) + u'\n' + projeto.identidadeNoCatalogo() + u'\n' +
           pareamento;
}

// What the door remembers a yes by: hashed whole (the '|' makes it so), so no other request
// of the door signs alike.
QString lembrancaDoPainel(const QString& pareamento) {
    return u"painel-executor|"_s + pareamento;
}

// Called after a refusal, so that a change of permissions can reopen the question. Each change
// drops the refusals whose level is no longer perguntar; if the level later returns to it, the
// person is asked again.
void observarNiveis(AnfitriaoDosProjetos& anfitriao) {
    ConsentimentosDoPainel& c = consentimentos();
    Permissoes& perm = anfitriao.permissoes();
    // One connection per Permissoes object is enough; without this check each refusal would add
    // another. The QPointer turns null when the object dies, so another one is connected afresh.
    if (c.observadas == &perm) return;
    c.observadas = &perm;
    QObject::connect(&perm, &Permissoes::mudou, &perm, [&anfitriao] {
        ConsentimentosDoPainel& c = consentimentos();
        for (auto it = c.recusados.begin(); it != c.recusados.end();) {
            bool ainda = false;
            // A level that cannot be read counts as changed: ainda stays false and the refusal is
            // dropped.
            try {
                ainda = anfitriao.permissoes().de(it.value(), Capacidade::arquivos) == Permissao::perguntar;
            } catch (...) {
            }
            // erase returns the next valid iterator, which is why the loop header does not
            // advance.
            it = ainda ? std::next(it) : c.recusados.erase(it);
        }
    });
}

// The host is the root's, alive for the whole process, so the question may outlive its caller.
QCoro::Task<> perguntarPeloPainel(AnfitriaoDosProjetos& anfitriao, Zona zona, QString nomeDoProjeto,
                                  QString pareamento, QString chave) {
    // Decides the record at the end: a no, an error while asking and an error while storing the
    // yes all leave it false.
    bool sim = false;
    try {
        const Permissoes& perm = anfitriao.permissoes();
        PedidoDeAutorizacao pedido;
        // Asked once for the pairing: the dialog offers no "always" of its own.
        pedido.tipo = TipoDePedido::confirmacao;
        pedido.motivo = u"o painel Web pareado quer ver os arquivos deste projeto"_s;
        pedido.pedido = idioma::t(u"Listar e ler os arquivos do projeto"_s) + u'\n' + nomeDoProjeto;
        auto perguntando = perm.perguntarAPessoa(zona, Capacidade::arquivos, pedido);
        sim = co_await std::move(perguntando);
        // An answer given while the door left "perguntar" counts for nothing.
        Permissoes& depois = anfitriao.permissoes();
        // A yes that meets another level is not stored, yet sim stays true, so no refusal is
        // recorded either and a later request under perguntar asks again.
        if (sim && depois.de(zona, Capacidade::arquivos) == Permissao::perguntar)
            co_await depois.lembrarSempre(zona, Capacidade::arquivos, lembrancaDoPainel(pareamento));
    } catch (...) {
        sim = false;
    }
    ConsentimentosDoPainel& c = consentimentos();
    // Reached on failure too, since the catch above swallows every exception; a key left behind
    // would block its question for the rest of the process.
    c.pendentes.remove(chave);
    if (!sim) {
        observarNiveis(anfitriao);
        c.recusados.insert(chave, zona);
    }
}

// Takes the absolute path found by resolver, not the one written in the request, so the allowed
// folders are judged by the place a link leads to.
void exigirLeitura(AnfitriaoDosProjetos& anfitriao, const Zona& zona, const QString& absoluto) {
    exigirPermissaoArquivos(anfitriao, zona);
    if (!anfitriao.permissoes().dentroDaCerca(zona, absoluto)) recusar("path_outside_allowed_folders");
}

// The project's sensitive places, asked by the fence about the path as written and about the
// real one a link leads to.
bool sensivelNaCerca(const QString& relativo) {
    // The root is written "." and is exempt, so listing the project folder does not depend on the
    // segment rule.
    return relativo != u"." && ArquivosDoExecutor::sensivel(relativo);
}

// A refusal of the fence as the channel's code; `naoEPasta` names a path whose folder is a file.
[[noreturn]] void recusarPelaCerca(const nucleo::ForaDaCerca& e, const char* naoEPasta = "path_not_found") {
    // Each branch ends in recusar, which does not return, so no break is needed. The only rule
    // these fences are given is sensivelNaCerca, hence sensitive_path for regra.
    switch (e.codigo()) {
    case nucleo::MotivoDaRecusa::regra:
        recusar("sensitive_path");
    case nucleo::MotivoDaRecusa::ausente:
        recusar("path_not_found");
    case nucleo::MotivoDaRecusa::naoEPasta:
        recusar(naoEPasta);
    case nucleo::MotivoDaRecusa::naoEArquivo:
    case nucleo::MotivoDaRecusa::especial:
        recusar("path_not_file");
    case nucleo::MotivoDaRecusa::vazio:
    case nucleo::MotivoDaRecusa::nulo:
    case nucleo::MotivoDaRecusa::controle:
        recusar("invalid_relative_path");
    default:
        recusar("path_outside_project");
    }
}

nucleo::Cerca cercaDoProjeto(const Projeto& projeto) {
    try {
        return nucleo::Cerca(projeto.caminho, sensivelNaCerca);
    } catch (const nucleo::ForaDaCerca&) {
        // A root that cannot be fenced is a problem of the project and not of the request, so it
        // leaves as ErroDeArquivo with the project's path instead of a refusal code.
        throw ErroDeArquivo(u"A pasta do projeto não existe."_s, projeto.caminho);
    }
}

// What the fence found at a relative path: its real absolute path, its kind and size.
struct Resolvido {
    QString caminho;
    bool pasta = false;
    bool arquivo = false;
    qint64 tamanho = 0;
};

// The entry at `relativo` (empty: the root) resolved beneath the project by the fence: links
// followed only inside it, and only to places that may be shown themselves.
Resolvido resolver(const nucleo::Cerca& cerca, const QString& relativo) {
    const QString rel = relativo.isEmpty() ? u"."_s : relativo;
    QString real;
    try {
        real = cerca.real(rel);
    } catch (const nucleo::ForaDaCerca& e) {
        recusarPelaCerca(e);
    }
    Resolvido r;
    // real is relative to the real root: with root "/srv/app", "." gives "/srv/app" and "src/a.c"
    // gives "/srv/app/src/a.c".
    r.caminho = real == u"." ? cerca.raizReal() : cerca.raizReal() + u'/' + real;
    const QFileInfo alvo(r.caminho);
    // The path was already resolved, so a link found here took the entry's place afterwards; it
    // then counts as neither folder nor file.
    r.pasta = alvo.isDir() && !alvo.isSymLink();
    r.arquivo = alvo.isFile() && !alvo.isSymLink();
    r.tamanho = r.arquivo ? alvo.size() : 0;
    return r;
}

// The names in a folder opened by the fence, "." and ".." left out.
QStringList nomesDaPasta(nucleo::Descritor pasta) {
    QStringList nomes;
    DIR* d = ::fdopendir(pasta.fd());
    if (!d) return nomes;
    // The DIR stream now owns the descriptor and closedir will close it, so pasta must let go of
    // it.
    pasta.liberar();
    while (const dirent* e = ::readdir(d)) {
        const QString nome = QFile::decodeName(e->d_name);
        if (nome != u"." && nome != u"..") nomes << nome;
    }
    ::closedir(d);
    return nomes;
}

// The content part of a read: at most the limit, cut at a character boundary, NUL refused,
// strict UTF-8.
QString conteudo(const QByteArray& lidos, bool& truncado) {
    QByteArray bytes = lidos;
    // Callers read one byte past the limit, so a larger size means the file goes on. A file of
    // exactly the limit is whole and leaves truncado false.
    truncado = bytes.size() > ArquivosDoExecutor::kLimiteDeLeitura;
    if (truncado) bytes.truncate(ArquivosDoExecutor::corteUtf8(bytes, ArquivosDoExecutor::kLimiteDeLeitura));
    if (bytes.contains('\0')) recusar("binary_file_not_readable");
    // Stateless makes an unfinished sequence at the end an error instead of keeping it for a next
    // call. The cut must therefore fall on a character boundary, or a long valid file would be
    // refused.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = utf8.decode(bytes);
    if (utf8.hasError()) recusar("file_not_utf8");
    return texto;
}

// tamanho is that of the whole file, even when texto was cut.
Json respostaDeLeitura(const Projeto& projeto, const QString& relativo, qint64 tamanho, const QString& texto,
                       bool truncado) {
    return Json{{"ok", true},
                {"operation", "project.read"},
                {"project", json::js(projeto.nome)},
                {"path", json::js(relativo)},
                {"name", json::js(base(relativo))},
                {"size", tamanho},
                {"content", json::js(texto)},
                {"truncated", truncado}};
}

struct Item {
    QString nome;
    QString relativo;
    bool pasta = false;
    qint64 tamanho = 0;
};

// itens comes by value because it is sorted here. A folder "src" precedes the file "Build.gradle",
// which precedes "main.c".
Json respostaDeLista(const Projeto& projeto, const QString& relativo, QList<Item> itens, bool truncado) {
    std::sort(itens.begin(), itens.end(), [](const Item& a, const Item& b) {
        if (a.pasta != b.pasta) return a.pasta;
        return a.nome.toLower() < b.nome.toLower();
    });
    Json lista = Json::array();
    // "readable" goes by the path alone: an entry marked true can still be refused by ler as
    // binary or as not UTF-8.
    for (const Item& i : itens)
        lista.push_back(Json{{"name", json::js(i.nome)},
                             {"path", json::js(i.relativo)},
                             {"directory", i.pasta},
                             {"size", i.pasta ? 0 : i.tamanho},
                             {"readable", !i.pasta && ArquivosDoExecutor::textoPermitido(i.relativo)}});
    return Json{{"ok", true},
                {"operation", "project.list"},
                {"project", json::js(projeto.nome)},
                {"path", json::js(relativo)},
                {"items", lista},
                {"truncated", truncado}};
}

// An empty path becomes ".", the folder the SFTP session starts in. cleanPath drops extra slashes,
// so "/srv/app/" becomes "/srv/app".
QString raizRemota(const Projeto& projeto) {
    const QString r = projeto.caminho.trimmed();
    return QDir::cleanPath(r.isEmpty() ? u"."_s : r);
}

// The spelling matters, because resolverRemoto compares this text with what the fence returns.
QString caminhoRemoto(const Projeto& projeto, const QString& relativo) {
    const QString raiz = raizRemota(projeto);
    return relativo.isEmpty() ? raiz : QDir::cleanPath(raiz + u'/' + relativo);
}

// The path walked on the server by the fence. Links below the root are not followed over SSH
// at all: one that stays inside is refused like one that leads out.
QCoro::Task<QString> resolverRemoto(Projeto projeto, QString relativo, std::shared_ptr<ClienteSsh> sftp,
                                    nucleo::UsoRemoto uso) {
    const QString escrito = caminhoRemoto(projeto, relativo);
    QString real;
    try {
        real = co_await canal_sftp::resolverNaCerca(
            sftp, raizRemota(projeto), relativo.isEmpty() ? u"."_s : relativo, uso, sensivelNaCerca);
    } catch (const nucleo::ForaDaCerca& e) {
        recusarPelaCerca(e, uso == nucleo::UsoRemoto::listar ? "path_not_directory" : "path_not_found");
    }
    // Equality as text is the whole link test: if "/srv/app/src" led to "/srv/app/lib", real would
    // differ from escrito and the request would be refused.
    if (real != escrito) recusar("path_outside_project");
    co_return real;
}

QCoro::Task<Json> lerRemoto(Projeto projeto, QString caminho, std::shared_ptr<ClienteSsh> sftp) {
    const QString relativo = ArquivosDoExecutor::normalizarRelativo(caminho);
    // Judged before any traffic, so a refused type costs no trip to the server.
    if (!ArquivosDoExecutor::textoPermitido(relativo)) recusar("file_type_not_readable");
    const QString remoto = co_await resolverRemoto(projeto, relativo, sftp, nucleo::UsoRemoto::ler);
    const std::optional<canal_sftp::AtributosRemotos> a = co_await canal_sftp::atributos(sftp, remoto);
    if (!a || a->link || a->pasta || !a->arquivo) recusar("path_not_file");
    const std::optional<QByteArray> bytes =
        co_await canal_sftp::ler(sftp, remoto, ArquivosDoExecutor::kLimiteDeLeitura + 1);
    if (!bytes) recusar("path_not_file");
    bool truncado = false;
    const QString texto = conteudo(*bytes, truncado);
    // The size comes from the attributes, since bytes stops one past the limit.
    co_return respostaDeLeitura(projeto, relativo, a->tamanho, texto, truncado);
}

QCoro::Task<Json> listarRemoto(Projeto projeto, QString caminho, std::shared_ptr<ClienteSsh> sftp) {
    const QString relativo = ArquivosDoExecutor::normalizarRelativo(caminho);
    // An empty path is the root and has no segment to judge.
    if (!relativo.isEmpty() && ArquivosDoExecutor::sensivel(relativo)) recusar("sensitive_path");
    const QString remoto = co_await resolverRemoto(projeto, relativo, sftp, nucleo::UsoRemoto::listar);
    const std::optional<canal_sftp::AtributosRemotos> a = co_await canal_sftp::atributos(sftp, remoto);
    if (!a || !a->pasta || !a->modo) recusar("path_not_directory");
    const QList<canal_sftp::ItemRemoto> entradas = co_await canal_sftp::listar(sftp, remoto);
    QList<Item> itens;
    bool truncado = false;
    for (const canal_sftp::ItemRemoto& e : entradas) {
        if (e.nome == u"." || e.nome == u"..") continue;
        const QString rel = relativo.isEmpty() ? e.nome : relativo + u'/' + e.nome;
        // Skipped before the limit is tested, so sensitive names and links neither take a place
        // nor set truncado.
        if (ArquivosDoExecutor::sensivel(rel) || e.link) continue;
        // truncado needs one more showable entry after the list is full; a folder with exactly
        // kLimiteDeItens of them is reported as whole.
        if (itens.size() >= ArquivosDoExecutor::kLimiteDeItens) {
            truncado = true;
            break;
        }
        itens << Item{e.nome, rel, e.pasta, e.pasta ? 0 : e.tamanho};
    }
    co_return respostaDeLista(projeto, relativo, itens, truncado);
}

} // namespace

// Both "src\main.cpp" and "src//main.cpp/" give "src/main.cpp", and an empty result means the
// project root. Absolute paths, drive letters as in "C:x" and "." or ".." segments are refused
// rather than repaired, so later steps can join the result to the root by plain concatenation.
QString ArquivosDoExecutor::normalizarRelativo(const QString& caminho) {
    const QString t = caminho.trimmed();
    if (t.isEmpty()) return {};
    static const QRegularExpression unidade(u"^[A-Za-z]:"_s);
    if (t.size() > 1024 || t.contains(QChar(0)) || t.startsWith(u'/') || t.startsWith(u'\\') ||
        unidade.match(t).hasMatch())
        recusar("invalid_relative_path");
    QString barras = t;
    barras.replace(u'\\', u'/');
    const QStringList partes = barras.split(u'/', Qt::SkipEmptyParts);
    if (partes.isEmpty()) recusar("invalid_relative_path");
    // Lengths count UTF-16 units: a segment of 255 passes, one of 256 does not.
    for (const QString& p : partes)
        if (p == u"." || p == u".." || p.size() >= 256) recusar("invalid_relative_path");
    return partes.join(u'/');
}

// One sensitive segment condemns the whole path, which covers everything under a sensitive folder.
// Backslashes are split here too because the names found while listing come without passing
// through normalizarRelativo.
bool ArquivosDoExecutor::sensivel(const QString& relativo) {
    QString barras = relativo;
    barras.replace(u'\\', u'/');
    for (const QString& parte : barras.split(u'/', Qt::SkipEmptyParts))
        if (caminhos_publicaveis::segmentoSensivel(parte)) return true;
    return false;
}

// Once the whole path is known not to be sensitive, the last segment alone decides, in lower case;
// an entry with a capital in either list would never match. "Dockerfile" passes by name and
// "a/Main.CPP" by ".cpp", while "x.tar.gz" fails on ".gz" and "README" for having no dot.
bool ArquivosDoExecutor::textoPermitido(const QString& relativo) {
    if (relativo.isEmpty() || sensivel(relativo)) return false;
    static const QStringList nomes{u".dockerignore"_s, u".editorconfig"_s, u".gitattributes"_s,
                                   u".gitignore"_s,    u"dockerfile"_s,    u"gemfile"_s,
                                   u"makefile"_s,      u"procfile"_s};
    static const QStringList extensoes{
        u".bat"_s,        u".c"_s,      u".cjs"_s,     u".conf"_s,  u".cpp"_s,        u".cs"_s,
        u".css"_s,        u".csv"_s,    u".dart"_s,    u".diff"_s,  u".dockerfile"_s, u".gql"_s,
        u".go"_s,         u".gradle"_s, u".graphql"_s, u".h"_s,     u".hpp"_s,        u".htm"_s,
        u".html"_s,       u".ini"_s,    u".java"_s,    u".js"_s,    u".json"_s,       u".jsonc"_s,
        u".jsx"_s,        u".kt"_s,     u".kts"_s,     u".less"_s,  u".log"_s,        u".lua"_s,
        u".markdown"_s,   u".md"_s,     u".mjs"_s,     u".patch"_s, u".php"_s,        u".pl"_s,
        u".properties"_s, u".ps1"_s,    u".py"_s,      u".r"_s,     u".rb"_s,         u".rs"_s,
        u".rtf"_s,        u".scss"_s,   u".sh"_s,      u".sql"_s,   u".srt"_s,        u".svg"_s,
        u".swift"_s,      u".toml"_s,   u".ts"_s,      u".tsv"_s,   u".tsx"_s,        u".txt"_s,
        u".vtt"_s,        u".vue"_s,    u".xml"_s,     u".yaml"_s,  u".yml"_s};
    const QString nome = base(relativo).toLower();
    if (nomes.contains(nome)) return true;
    const qsizetype ponto = nome.lastIndexOf(u'.');
    return ponto >= 0 && extensoes.contains(nome.mid(ponto));
}

// Returns only when the level is permitir or a yes for this pairing is already stored. It never
// waits for the person: the first request under perguntar starts the question in the background
// and is refused, and one made after a stored yes passes through jaLiberado.
void ArquivosDoExecutor::exigirConsentimentoDoPainel(AnfitriaoDosProjetos& anfitriao, const Zona& zona,
                                                     const Projeto& projeto, const QString& pareamento) {
    Permissoes& perm = anfitriao.permissoes();
    const Permissao nivel = perm.de(zona, Capacidade::arquivos);
    if (nivel == Permissao::permitir) return;
    if (nivel == Permissao::negar) recusar("files_permission_denied");
    if (perm.jaLiberado(zona, Capacidade::arquivos, lembrancaDoPainel(pareamento))) return;
    ConsentimentosDoPainel& c = consentimentos();
    const QString chave = chaveDoPainel(zona, projeto, pareamento);
    // A pending key means the question is still open, a refused one that the person said no or
    // that asking failed; either way the request is refused without asking again.
    if (!c.pendentes.contains(chave) && !c.recusados.contains(chave)) {
        // Inserted before the coroutine starts, because a QCoro task runs at once up to its first
        // suspension and could remove the key before this function goes on.
        c.pendentes.insert(chave);
        assincrono::soltar(perguntarPeloPainel(anfitriao, zona, projeto.nome, pareamento, chave),
                           u"[arquivos-do-executor] "_s);
    }
    recusar("files_permission_denied");
}

// Returns how many bytes to keep. With a limit of 10 and a three-byte character at indexes 8 to
// 10, the cut moves back over the continuation bytes at 10 and 9 and stops at 8, leaving that
// character out whole.
qsizetype ArquivosDoExecutor::corteUtf8(const QByteArray& bytes, qsizetype limite) {
    if (bytes.size() <= limite) return bytes.size();
    qsizetype corte = limite;
    // Back over continuation bytes (10xxxxxx) to the start of the character the cut splits.
    qsizetype voltas = 0;
    // In valid UTF-8 at most three continuation bytes follow a lead byte, so three steps back are
    // enough; the bound keeps malformed data from dragging the cut further. Reading bytes[corte]
    // is in range because the size exceeds limite.
    while (corte > 0 && voltas < 4 && (uchar(bytes[corte]) & 0xC0) == 0x80) {
        --corte;
        ++voltas;
    }
    // The byte at the cut is not a continuation: cutting before it splits nothing. When four
    // continuation bytes came in a row the text is not UTF-8 anyway: keep the plain cut.
    return (uchar(bytes[corte]) & 0xC0) == 0x80 ? limite : corte;
}

// zona, projeto and caminho come by value because the SSH branch can suspend after the caller's
// own objects are gone; anfitriao is a reference and must outlive the task.
QCoro::Task<Json> ArquivosDoExecutor::ler(AnfitriaoDosProjetos& anfitriao, Zona zona, Projeto projeto,
                                          QString caminho, std::shared_ptr<ClienteSsh> sftp) {
    // Comes before the path is looked at, so a denied request learns nothing about which files
    // exist.
    exigirPermissaoArquivos(anfitriao, zona);
    if (projeto.remoto()) {
        if (!sftp) recusar("remote_executor_offline");
        co_return co_await lerRemoto(projeto, caminho, sftp);
    }
    const QString relativo = normalizarRelativo(caminho);
    if (!textoPermitido(relativo)) recusar("file_type_not_readable");
    const nucleo::Cerca cerca = cercaDoProjeto(projeto);
    const Resolvido r = resolver(cerca, relativo);
    if (!r.arquivo) recusar("path_not_file");
    exigirLeitura(anfitriao, zona, r.caminho);
    // Opened by the fence again: a link swapped in since the look above is refused here.
    nucleo::Descritor d;
    try {
        d = cerca.abrirParaLer(relativo);
    } catch (const nucleo::ForaDaCerca& e) {
        recusarPelaCerca(e);
    }
    QFile f;
    // liberar hands the descriptor to f, and AutoCloseHandle makes f close it. The bytes thus come
    // from the file the fence opened, not from a second lookup by name.
    if (!f.open(d.liberar(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw ErroDeArquivo(f.errorString(), r.caminho);
    // Taken from the open file and not from r.tamanho, so the size belongs to the file being read.
    const qint64 tamanho = f.size();
    // One byte past the limit tells the answer it was cut.
    const QByteArray lidos = f.read(kLimiteDeLeitura + 1);
    f.close();
    bool truncado = false;
    const QString texto = conteudo(lidos, truncado);
    co_return respostaDeLeitura(projeto, relativo, tamanho, texto, truncado);
}

// The folder is looked up twice: resolver gives the kind and real path that the checks need, then
// abrirPasta opens the descriptor the names are read from.
QCoro::Task<Json> ArquivosDoExecutor::listar(AnfitriaoDosProjetos& anfitriao, Zona zona, Projeto projeto,
                                             QString caminho, std::shared_ptr<ClienteSsh> sftp) {
    exigirPermissaoArquivos(anfitriao, zona);
    if (projeto.remoto()) {
        if (!sftp) recusar("remote_executor_offline");
        co_return co_await listarRemoto(projeto, caminho, sftp);
    }
    const QString relativo = normalizarRelativo(caminho);
    const nucleo::Cerca cerca = cercaDoProjeto(projeto);
    const Resolvido pasta = resolver(cerca, relativo);
    if (!pasta.pasta) recusar("path_not_directory");
    exigirLeitura(anfitriao, zona, pasta.caminho);
    nucleo::Descritor aberta;
    try {
        // normalizarRelativo gives an empty text for the root, which the fence is asked for as
        // ".".
        aberta = cerca.abrirPasta(relativo.isEmpty() ? u"."_s : relativo);
    } catch (const nucleo::ForaDaCerca& e) {
        recusarPelaCerca(e, "path_not_directory");
    }
    QStringList nomes = nomesDaPasta(std::move(aberta));
    // Folders first, then by name, letter case aside.
    QList<std::pair<QString, Resolvido>> entradas;
    for (const QString& nome : nomes) {
        const QString rel = relativo.isEmpty() ? nome : relativo + u'/' + nome;
        if (sensivel(rel)) continue;
        try {
            // Each entry is resolved by itself, so a link shows the kind and size of its target.
            // One that leads outside the project, to a sensitive place or nowhere makes resolver
            // throw and is left out without failing the whole listing.
            entradas.append({nome, resolver(cerca, rel)});
        } catch (const json::ErroDeFormato&) {
        }
    }
    // Sorted before the cut, so a crowded folder keeps the first entries in this order and not
    // those readdir happened to give first.
    std::sort(entradas.begin(), entradas.end(), [](const auto& a, const auto& b) {
        if (a.second.pasta != b.second.pasta) return a.second.pasta;
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    QList<Item> itens;
    bool truncado = false;
    for (const auto& [nome, alvo] : entradas) {
        // Built from the entry's own name and not from a link's target, so the path sent back can
        // be used in a later request.
        const QString rel = relativo.isEmpty() ? nome : relativo + u'/' + nome;
        if (itens.size() >= kLimiteDeItens) {
            truncado = true;
            break;
        }
        itens << Item{nome, rel, alvo.pasta, alvo.pasta ? 0 : alvo.tamanho};
    }
    co_return respostaDeLista(projeto, relativo, itens, truncado);
}
