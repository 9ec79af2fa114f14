#include "core/projetos/arquivos_do_executor.h"

#include "core/base/arquivo_atomico.h"
#include "core/permissoes/permissoes.h"
#include "core/terminal/canal_sftp.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void recusar(const char* codigo) {
    throw json::ErroDeFormato(codigo);
}

QString base(const QString& relativo) {
    const qsizetype barra = relativo.lastIndexOf(u'/');
    return barra < 0 ? relativo : relativo.mid(barra + 1);
}

void exigirPermissaoArquivos(const Zona& zona) {
    if (Permissoes::instance().de(zona, Capacidade::arquivos) == Permissao::negar)
        recusar("files_permission_denied");
}

void exigirLeitura(const Zona& zona, const QString& absoluto) {
    exigirPermissaoArquivos(zona);
    if (!Permissoes::instance().dentroDaCerca(zona, absoluto)) recusar("path_outside_allowed_folders");
}

bool dentroDaRaiz(const QString& raiz, const QString& caminho) {
    const QString r = QDir::cleanPath(raiz);
    const QString c = QDir::cleanPath(caminho);
    return c == r || c.startsWith(r == u"/" ? r : r + u'/');
}

// The real form of an entry inside the project: (real path, is folder, is file, size).
struct Resolvido {
    QString caminho;
    QString relativoReal;
    bool pasta = false;
    bool arquivo = false;
    qint64 tamanho = 0;
};

Resolvido resolver(const Projeto& projeto, const QString& relativo) {
    if (!relativo.isEmpty() && ArquivosDoExecutor::sensivel(relativo)) recusar("sensitive_path");
    const QString raiz = QFileInfo(projeto.caminho).canonicalFilePath();
    if (raiz.isEmpty()) throw ErroDeArquivo(u"A pasta do projeto não existe."_s, projeto.caminho);
    const QString candidato = relativo.isEmpty() ? raiz : raiz + u'/' + relativo;
    const QFileInfo info(candidato);
    if (!info.exists()) recusar("path_not_found");
    const QString real = info.canonicalFilePath();
    if (real.isEmpty()) recusar("path_not_found");
    if (!dentroDaRaiz(raiz, real)) recusar("path_outside_project");
    Resolvido r;
    r.caminho = real;
    r.relativoReal = real == raiz ? QString() : real.mid(raiz.size() + 1);
    // A link inside the project is followed only to a place that may be shown itself.
    if (!r.relativoReal.isEmpty() && ArquivosDoExecutor::sensivel(r.relativoReal)) recusar("sensitive_path");
    const QFileInfo alvo(real);
    r.pasta = alvo.isDir();
    r.arquivo = alvo.isFile();
    r.tamanho = r.arquivo ? alvo.size() : 0;
    return r;
}

// The content part of a read: at most the limit, cut at a character boundary, NUL refused,
// strict UTF-8.
QString conteudo(const QByteArray& lidos, bool& truncado) {
    QByteArray bytes = lidos;
    truncado = bytes.size() > ArquivosDoExecutor::kLimiteDeLeitura;
    if (truncado) bytes.truncate(ArquivosDoExecutor::corteUtf8(bytes, ArquivosDoExecutor::kLimiteDeLeitura));
    if (bytes.contains('\0')) recusar("binary_file_not_readable");
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = utf8.decode(bytes);
    if (utf8.hasError()) recusar("file_not_utf8");
    return texto;
}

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

Json respostaDeLista(const Projeto& projeto, const QString& relativo, QList<Item> itens, bool truncado) {
    std::sort(itens.begin(), itens.end(), [](const Item& a, const Item& b) {
        if (a.pasta != b.pasta) return a.pasta;
        return a.nome.toLower() < b.nome.toLower();
    });
    Json lista = Json::array();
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

QString raizRemota(const Projeto& projeto) {
    const QString r = projeto.caminho.trimmed();
    return QDir::cleanPath(r.isEmpty() ? u"."_s : r);
}

QString caminhoRemoto(const Projeto& projeto, const QString& relativo) {
    const QString raiz = raizRemota(projeto);
    return relativo.isEmpty() ? raiz : QDir::cleanPath(raiz + u'/' + relativo);
}

// Every level below the root, looked at without following it, must not be a link.
QCoro::Task<> exigirSemLinkRemoto(Projeto projeto, QString relativo, std::shared_ptr<ClienteSsh> sftp) {
    if (relativo.isEmpty()) co_return;
    QString atual = raizRemota(projeto);
    for (const QString& parte : relativo.split(u'/')) {
        atual = atual == u"/" ? QString(atual + parte) : QString(atual + u'/' + parte);
        const std::optional<canal_sftp::AtributosRemotos> a = co_await canal_sftp::atributos(sftp, atual);
        if (!a) throw ErroDeArquivo(u"Arquivo não encontrado."_s, atual);
        if (a->link) recusar("path_outside_project");
    }
}

QCoro::Task<Json> lerRemoto(Projeto projeto, QString caminho, std::shared_ptr<ClienteSsh> sftp) {
    const QString relativo = ArquivosDoExecutor::normalizarRelativo(caminho);
    if (!ArquivosDoExecutor::textoPermitido(relativo)) recusar("file_type_not_readable");
    co_await exigirSemLinkRemoto(projeto, relativo, sftp);
    const QString remoto = caminhoRemoto(projeto, relativo);
    const std::optional<canal_sftp::AtributosRemotos> a = co_await canal_sftp::atributos(sftp, remoto);
    if (!a || a->link || a->pasta || !a->arquivo) recusar("path_not_file");
    const std::optional<QByteArray> bytes =
        co_await canal_sftp::ler(sftp, remoto, ArquivosDoExecutor::kLimiteDeLeitura + 1);
    if (!bytes) recusar("path_not_file");
    bool truncado = false;
    const QString texto = conteudo(*bytes, truncado);
    co_return respostaDeLeitura(projeto, relativo, a->tamanho, texto, truncado);
}

QCoro::Task<Json> listarRemoto(Projeto projeto, QString caminho, std::shared_ptr<ClienteSsh> sftp) {
    const QString relativo = ArquivosDoExecutor::normalizarRelativo(caminho);
    if (!relativo.isEmpty() && ArquivosDoExecutor::sensivel(relativo)) recusar("sensitive_path");
    co_await exigirSemLinkRemoto(projeto, relativo, sftp);
    const QString remoto = caminhoRemoto(projeto, relativo);
    const std::optional<canal_sftp::AtributosRemotos> a = co_await canal_sftp::atributos(sftp, remoto);
    if (!a || !a->pasta || !a->modo) recusar("path_not_directory");
    const QList<canal_sftp::ItemRemoto> entradas = co_await canal_sftp::listar(sftp, remoto);
    QList<Item> itens;
    bool truncado = false;
    for (const canal_sftp::ItemRemoto& e : entradas) {
        if (e.nome == u"." || e.nome == u"..") continue;
        const QString rel = relativo.isEmpty() ? e.nome : relativo + u'/' + e.nome;
        if (ArquivosDoExecutor::sensivel(rel) || e.link) continue;
        if (itens.size() >= ArquivosDoExecutor::kLimiteDeItens) {
            truncado = true;
            break;
        }
        itens << Item{e.nome, rel, e.pasta, e.pasta ? 0 : e.tamanho};
    }
    co_return respostaDeLista(projeto, relativo, itens, truncado);
}

} // namespace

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
    for (const QString& p : partes)
        if (p == u"." || p == u".." || p.size() >= 256) recusar("invalid_relative_path");
    return partes.join(u'/');
}

bool ArquivosDoExecutor::segmentoSensivel(const QString& segmento) {
    const QString s = segmento.toLower();
    if (s.isEmpty()) return false;
    static const QSet<QString> pastas = {u".aws"_s,    u".azure"_s, u".git"_s,    u".gnupg"_s,    u".kube"_s,
                                         u".ssh"_s,    u".claude"_s, u".codex"_s, u".gemini"_s, u"auth.json"_s,
                                         u"key.properties"_s, u"local.properties"_s};
    if (pastas.contains(s)) return true;
    // These names also with any extension ("id_rsa.pub", "credentials.json", ".npmrc.bak").
    static const QSet<QString> nomes = {u".git-credentials"_s, u".netrc"_s,      u".npmrc"_s,  u".pypirc"_s,
                                        u"credentials"_s,      u"credenciais"_s, u"id_dsa"_s,  u"id_ecdsa"_s,
                                        u"id_ed25519"_s,       u"id_rsa"_s,      u"secrets"_s, u"segredos"_s};
    const qsizetype ponto = s.indexOf(u'.', 1);
    if (nomes.contains(s) || nomes.contains(ponto < 0 ? s : s.left(ponto))) return true;
    if (s.startsWith(u"id_rsa"_s) || s.startsWith(u"id_ed25519"_s)) return true;
    // ".env", ".env.local", ".envrc" and the like hold a project's secrets.
    if (s.startsWith(u".env"_s)) return true;
    if (s.contains(u"secret"_s) || s.contains(u"credential"_s)) return true;
    static const QStringList extensoes = {u".jks"_s, u".kdbx"_s,     u".key"_s, u".p12"_s,    u".pem"_s,
                                          u".pfx"_s, u".keystore"_s, u".db"_s,  u".sqlite"_s};
    const qsizetype ultimo = s.lastIndexOf(u'.');
    return ultimo > 0 && extensoes.contains(s.mid(ultimo));
}

bool ArquivosDoExecutor::sensivel(const QString& relativo) {
    QString barras = relativo;
    barras.replace(u'\\', u'/');
    for (const QString& parte : barras.split(u'/', Qt::SkipEmptyParts))
        if (segmentoSensivel(parte)) return true;
    return false;
}

bool ArquivosDoExecutor::textoPermitido(const QString& relativo) {
    if (relativo.isEmpty() || sensivel(relativo)) return false;
    static const QStringList nomes{u".dockerignore"_s, u".editorconfig"_s, u".gitattributes"_s, u".gitignore"_s,
                                   u"dockerfile"_s,    u"gemfile"_s,       u"makefile"_s,       u"procfile"_s};
    static const QStringList extensoes{
        u".bat"_s,  u".c"_s,        u".cjs"_s,   u".conf"_s,  u".cpp"_s,        u".cs"_s,   u".css"_s,  u".csv"_s,
        u".dart"_s, u".diff"_s,     u".dockerfile"_s, u".gql"_s, u".go"_s,      u".gradle"_s, u".graphql"_s,
        u".h"_s,    u".hpp"_s,      u".htm"_s,   u".html"_s,  u".ini"_s,        u".java"_s, u".js"_s,   u".json"_s,
        u".jsonc"_s, u".jsx"_s,     u".kt"_s,    u".kts"_s,   u".less"_s,       u".log"_s,  u".lua"_s,
        u".markdown"_s, u".md"_s,   u".mjs"_s,   u".patch"_s, u".php"_s,        u".pl"_s,   u".properties"_s,
        u".ps1"_s,  u".py"_s,       u".r"_s,     u".rb"_s,    u".rs"_s,         u".rtf"_s,  u".scss"_s, u".sh"_s,
        u".sql"_s,  u".srt"_s,      u".svg"_s,   u".swift"_s, u".toml"_s,       u".ts"_s,   u".tsv"_s,  u".tsx"_s,
        u".txt"_s,  u".vtt"_s,      u".vue"_s,   u".xml"_s,   u".yaml"_s,       u".yml"_s};
    const QString nome = base(relativo).toLower();
    if (nomes.contains(nome)) return true;
    const qsizetype ponto = nome.lastIndexOf(u'.');
    return ponto >= 0 && extensoes.contains(nome.mid(ponto));
}

qsizetype ArquivosDoExecutor::corteUtf8(const QByteArray& bytes, qsizetype limite) {
    if (bytes.size() <= limite) return bytes.size();
    qsizetype corte = limite;
    // Back over continuation bytes (10xxxxxx) to the start of the character the cut splits.
    qsizetype voltas = 0;
    while (corte > 0 && voltas < 4 && (uchar(bytes[corte]) & 0xC0) == 0x80) {
        --corte;
        ++voltas;
    }
    // The byte at the cut is not a continuation: cutting before it splits nothing. When four
    // continuation bytes came in a row the text is not UTF-8 anyway: keep the plain cut.
    return (uchar(bytes[corte]) & 0xC0) == 0x80 ? limite : corte;
}

QCoro::Task<Json> ArquivosDoExecutor::ler(Zona zona, Projeto projeto, QString caminho,
                                          std::shared_ptr<ClienteSsh> sftp) {
    exigirPermissaoArquivos(zona);
    if (projeto.remoto()) {
        if (!sftp) recusar("remote_executor_offline");
        co_return co_await lerRemoto(projeto, caminho, sftp);
    }
    const QString relativo = normalizarRelativo(caminho);
    if (!textoPermitido(relativo)) recusar("file_type_not_readable");
    const Resolvido r = resolver(projeto, relativo);
    if (!r.arquivo) recusar("path_not_file");
    exigirLeitura(zona, r.caminho);
    QFile f(r.caminho);
    if (!f.open(QIODevice::ReadOnly)) throw ErroDeArquivo(f.errorString(), r.caminho);
    const qint64 tamanho = f.size();
    const QByteArray lidos = f.read(kLimiteDeLeitura + 1);
    f.close();
    bool truncado = false;
    const QString texto = conteudo(lidos, truncado);
    co_return respostaDeLeitura(projeto, relativo, tamanho, texto, truncado);
}

QCoro::Task<Json> ArquivosDoExecutor::listar(Zona zona, Projeto projeto, QString caminho,
                                             std::shared_ptr<ClienteSsh> sftp) {
    exigirPermissaoArquivos(zona);
    if (projeto.remoto()) {
        if (!sftp) recusar("remote_executor_offline");
        co_return co_await listarRemoto(projeto, caminho, sftp);
    }
    const QString relativo = normalizarRelativo(caminho);
    const Resolvido pasta = resolver(projeto, relativo);
    if (!pasta.pasta) recusar("path_not_directory");
    exigirLeitura(zona, pasta.caminho);
    QList<Item> itens;
    bool truncado = false;
    const QFileInfoList entradas = QDir(pasta.caminho).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& e : entradas) {
        const QString nome = e.fileName();
        const QString rel = relativo.isEmpty() ? nome : relativo + u'/' + nome;
        if (sensivel(rel)) continue;
        Resolvido alvo;
        try {
            alvo = resolver(projeto, rel);
        } catch (const json::ErroDeFormato&) {
            continue;
        } catch (const ErroDeArquivo&) {
            continue;
        }
        if (itens.size() >= kLimiteDeItens) {
            truncado = true;
            break;
        }
        itens << Item{nome, rel, alvo.pasta, alvo.pasta ? 0 : alvo.tamanho};
    }
    co_return respostaDeLista(projeto, relativo, itens, truncado);
}
