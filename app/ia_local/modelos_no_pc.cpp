#include "ia_local/modelos_no_pc.h"

#include "core/base/json.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/trabalho.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A manifest is a small JSON document.
constexpr qint64 kTetoDoManifesto = 1'048'576;
// Deeper nesting than a manifest's is no manifest.
constexpr std::size_t kProfundidadeDoManifesto = 1024;

const QRegularExpression& sufixoDividido() {
    static const QRegularExpression re(uR"(-(\d{5})-of-(\d{5})\.gguf$)"_s,
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

struct Entrada {
    QString caminho;
    bool arquivoRegular = false;
};

// Every entry beneath `pasta`, links not followed; a link (to a file or a folder) is listed
// as neither. Listing stops quietly where the system refuses to go on.
QList<Entrada> listar(const QString& pasta) {
    QList<Entrada> entradas;
    QDirIterator it(pasta, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString caminho = it.next();
        struct stat st {};
        if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0) continue;
        if (S_ISREG(st.st_mode)) entradas.append({caminho, true});
    }
    return entradas;
}

// The size of a file listed a moment ago; none when it has gone since (removed, or put back
// as something other than a regular file). Any other refusal throws.
std::optional<qint64> tamanhoDe(const QString& caminho) {
    struct stat st {};
    if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw std::runtime_error(QString(u"não consegui ler o tamanho de "_s + caminho).toStdString());
    }
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    return qint64(st.st_size);
}

std::optional<QByteArray> lerPequeno(const QString& caminho, qint64 teto) {
    const int fd = ::open(QFile::encodeName(caminho).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::optional<QByteArray> bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        try {
            bytes = nucleo::lerDescritor(fd, teto, caminho);
        } catch (const std::exception&) {
        }
    }
    ::close(fd);
    return bytes;
}

} // namespace

QString ModeloNoPc::apelido() const {
    return modelos_no_pc::apelidoDe(nome);
}

PastasConhecidas PastasConhecidas::doAmbiente(const QMap<QString, QString>& ambiente) {
    PastasConhecidas p;
    p.home = ambiente.value(u"HOME"_s);
    if (p.home.isEmpty()) p.home = ambiente.value(u"USERPROFILE"_s);
    const auto junto = [&](std::initializer_list<const char16_t*> partes) {
        QString c = p.home;
        for (const char16_t* parte : partes)
            c = c.isEmpty() ? QString::fromUtf16(parte) : c + u'/' + QString::fromUtf16(parte);
        return c;
    };
    const QString ollama = ambiente.value(u"OLLAMA_MODELS"_s);
    if (!ollama.isEmpty()) p.ollama.append(ollama);
    p.ollama.append(junto({u".ollama", u"models"}));
    p.lmStudio = {junto({u".lmstudio", u"models"}), junto({u".cache", u"lm-studio", u"models"})};
    return p;
}

PastasConhecidas PastasConhecidas::doProcesso() {
    QMap<QString, QString> ambiente;
    const QProcessEnvironment sistema = QProcessEnvironment::systemEnvironment();
    for (const QString& chave : sistema.keys())
        ambiente.insert(chave, sistema.value(chave));
    return doAmbiente(ambiente);
}

namespace modelos_no_pc {

QString apelidoDe(const QString& nome) {
    static const QRegularExpression extensao(uR"(\.gguf$)"_s);
    static const QRegularExpression parte(uR"(-\d{5}-of-\d{5}$)"_s);
    static const QRegularExpression outros(uR"([^a-z0-9.:_-]+)"_s);
    static const QRegularExpression tracos(u"-+"_s);
    QString a = nome.toLower();
    a.remove(extensao);
    a.remove(parte);
    a.replace(outros, u"-"_s);
    a.replace(tracos, u"-"_s);
    return a.isEmpty() ? u"modelo-local"_s : a;
}

QString pastaPadrao(const QString& home) {
    return home.isEmpty() ? u"LumoraIA/modelos"_s : QDir(home).filePath(u"LumoraIA/modelos"_s);
}

bool ehGguf(const QString& caminho) {
    const int fd = ::open(QFile::encodeName(caminho).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st {};
    char b[4];
    const bool sim = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::read(fd, b, 4) == 4 &&
                     std::memcmp(b, "GGUF", 4) == 0;
    ::close(fd);
    return sim;
}

QList<ModeloNoPc> varrerGguf(const QString& pasta, OrigemDoModelo origem) {
    if (pasta.isEmpty() || !QFileInfo(pasta).isDir()) return {};
    QStringList arquivos;
    for (const Entrada& e : listar(pasta))
        arquivos.append(e.caminho);
    return modelosDosArquivos(arquivos, origem);
}

QList<ModeloNoPc> modelosDosArquivos(const QStringList& listados, OrigemDoModelo origem) {
    QStringList ordem;
    QHash<QString, QStringList> grupos;
    for (const QString& caminho : listados) {
        const QString nome = QFileInfo(caminho).fileName().toLower();
        if (!nome.endsWith(u".gguf"_s) || nome.contains(u"mmproj"_s)) continue;
        QString chave = caminho;
        chave.replace(sufixoDividido(), u".gguf"_s);
        if (!grupos.contains(chave)) ordem.append(chave);
        grupos[chave].append(caminho);
    }
    QList<ModeloNoPc> modelos;
    for (const QString& chave : ordem) {
        QStringList arquivos = grupos.value(chave);
        std::sort(arquivos.begin(), arquivos.end());
        const auto m = sufixoDividido().match(arquivos.first());
        if (m.hasMatch() && arquivos.size() != m.captured(2).toInt()) continue;
        ModeloNoPc modelo;
        modelo.caminho = arquivos.first();
        modelo.nome = QFileInfo(arquivos.first()).fileName();
        bool inteiro = true;
        for (const QString& a : arquivos) {
            const std::optional<qint64> tamanho = tamanhoDe(a);
            if (!tamanho) {
                inteiro = false;
                break;
            }
            modelo.tamanho += *tamanho;
        }
        // A file removed while the folder was being listed is no model any more, nor is a
        // split model that lost a part.
        if (!inteiro) continue;
        modelo.origem = origem;
        modelos.append(modelo);
    }
    return modelos;
}

QList<ModeloNoPc> modelosDoOllama(const QString& loja) {
    const QString manifestos = QDir(loja).filePath(u"manifests"_s);
    if (loja.isEmpty() || !QFileInfo(manifestos).isDir()) return {};
    // Only a plain digest names a blob: no separator or dot can lead out of the store.
    static const QRegularExpression digestValido(u"^sha256:([A-Za-z0-9]{1,128})$"_s);
    QList<ModeloNoPc> modelos;
    for (const Entrada& e : listar(manifestos)) {
        const auto bytes = lerPequeno(e.caminho, kTetoDoManifesto);
        if (!bytes) continue;
        const std::optional<Json> doc = json::tentarLer(*bytes, kProfundidadeDoManifesto);
        const Json* camadas = doc ? json::campo(*doc, "layers") : nullptr;
        if (!camadas || !camadas->is_array()) continue;
        const Json* camada = nullptr;
        for (const Json& v : *camadas) {
            const Json* tipo = json::campo(v, "mediaType");
            if (tipo && json::qs(*tipo) == u"application/vnd.ollama.image.model"_s) {
                camada = &v;
                break;
            }
        }
        if (!camada) continue;
        const Json* digest = json::campo(*camada, "digest");
        const auto m = digestValido.match(digest ? json::qs(*digest) : QString());
        if (!m.hasMatch()) continue;
        const QString blob = QDir(loja).filePath(u"blobs/sha256-"_s + m.captured(1));
        if (!ehGguf(blob)) continue;
        const QStringList partes =
            QDir(manifestos).relativeFilePath(e.caminho).split(u'/', Qt::SkipEmptyParts);
        const QString modelo = partes.size() >= 2 ? partes[partes.size() - 2] : u"modelo"_s;
        const QString tag = partes.isEmpty() ? QString() : partes.last();
        struct stat st {};
        if (::lstat(QFile::encodeName(blob).constData(), &st) != 0) continue;
        modelos.append({blob, modelo + u':' + tag, qint64(st.st_size), OrigemDoModelo::ollama});
    }
    return modelos;
}

QList<ModeloNoPc> procurarAgora(const QString& pastaDeModelos, const PastasConhecidas& pastas) {
    QList<ModeloNoPc> todos = varrerGguf(pastaDeModelos, OrigemDoModelo::lumora);
    for (const QString& p : pastas.lmStudio)
        todos += varrerGguf(p, OrigemDoModelo::lmStudio);
    for (const QString& p : pastas.ollama)
        todos += modelosDoOllama(p);
    QSet<QString> vistos;
    QList<ModeloNoPc> unicos;
    for (const ModeloNoPc& m : todos) {
        const QString chave = QDir::cleanPath(m.caminho);
        if (vistos.contains(chave)) continue;
        vistos.insert(chave);
        unicos.append(m);
    }
    std::stable_sort(unicos.begin(), unicos.end(), [](const ModeloNoPc& a, const ModeloNoPc& b) {
        return a.nome.toLower() < b.nome.toLower();
    });
    return unicos;
}

} // namespace modelos_no_pc

QCoro::Task<QList<ModeloNoPc>> procurarModelosNoPc(QString pastaDeModelos, PastasConhecidas pastas) {
    co_return co_await nucleo::executar([pastaDeModelos, pastas](nucleo::Andamento&) {
        return modelos_no_pc::procurarAgora(pastaDeModelos, pastas);
    });
}
