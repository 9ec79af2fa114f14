#include "core/projetos/foto_arquivos_runtime.h"

#include "core/base/erros.h"
#include "core/texto/idioma.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void recusar(const char16_t* portugues) {
    throw ErroDeEstado(idioma::t(QString::fromUtf16(portugues)));
}

struct Captura {
    FotoArquivosRuntime foto;
    qint64 total = 0;
    int arquivos = 0;
    QElapsedTimer relogio;
    std::function<void()> validar;

    void limite() {
        recusar(u"O projeto ultrapassa o limite seguro de revisão de arquivos. Escolha uma pasta menor; a "
                u"captura não foi concluída.");
    }

    void conferir() {
        if (validar) validar();
        if (relogio.elapsed() > FotoArquivosRuntime::kPrazoMs) recusar(u"A captura de arquivos excedeu o tempo seguro.");
    }

    void pasta(const QString& absoluta, const QString& relativa) {
        QDir d(absoluta);
        const QStringList nomes =
            d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& nome : nomes) {
            conferir();
            const QString rel = relativa.isEmpty() ? nome : relativa + u'/' + nome;
            if (FotoArquivosRuntime::ignorar(rel)) continue;
            const QString caminho = absoluta + u'/' + nome;
            const QByteArray nativo = QFile::encodeName(caminho);
            struct stat st {};
            if (::lstat(nativo.constData(), &st) != 0) continue;
            if (S_ISLNK(st.st_mode)) {
                QByteArray alvo(4096, '\0');
                const ssize_t n = ::readlink(nativo.constData(), alvo.data(), alvo.size());
                foto.links.insert(caminho, n >= 0 ? QFile::decodeName(alvo.left(n)) : QString());
            } else if (S_ISDIR(st.st_mode)) {
                pasta(caminho, rel);
            } else if (S_ISREG(st.st_mode)) {
                if (st.st_size > FotoArquivosRuntime::kLimiteDoArquivo) limite();
                total += st.st_size;
                if (total > FotoArquivosRuntime::kLimiteTotal || ++arquivos >= FotoArquivosRuntime::kLimiteDeArquivos)
                    limite();
                QFile f(caminho);
                if (!f.open(QIODevice::ReadOnly)) continue;
                const QByteArray bytes = f.read(FotoArquivosRuntime::kLimiteDoArquivo + 1);
                if (bytes.size() > FotoArquivosRuntime::kLimiteDoArquivo) limite();
                foto.conteudos.insert(caminho, bytes);
                foto.modos.insert(caminho, int(st.st_mode & 0777));
            }
        }
    }
};

QByteArray hash(const QByteArray& b) {
    return QCryptographicHash::hash(b, QCryptographicHash::Sha256);
}

} // namespace

QCoro::Task<FotoArquivosRuntime> FotoArquivosRuntime::capturar(QString pasta, std::function<void()> validar) {
    if (!QDir::isAbsolutePath(pasta)) recusar(u"O projeto precisa ter um caminho absoluto.");
    const QString limpa = QDir::cleanPath(pasta);
    struct stat st {};
    if (::lstat(QFile::encodeName(limpa).constData(), &st) != 0 || S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
        recusar(u"A pasta do projeto não está disponível para a captura.");
    Captura c;
    c.validar = std::move(validar);
    c.relogio.start();
    c.foto.raiz = limpa;
    c.pasta(limpa, QString());
    c.conferir();
    co_return std::move(c.foto);
}

QCoro::Task<FotoArquivosRuntime> FotoArquivosRuntime::capturar(QString pasta) {
    return capturar(std::move(pasta), std::function<void()>());
}

QList<AlteracaoArquivoRuntime> FotoArquivosRuntime::diferencas(const FotoArquivosRuntime& antes,
                                                                const FotoArquivosRuntime& depois) {
    if (antes.links != depois.links) recusar(u"Um link mudou durante a execução; a revisão automática foi interrompida.");
    QSet<QString> todos;
    for (auto i = antes.conteudos.cbegin(); i != antes.conteudos.cend(); ++i) todos.insert(i.key());
    for (auto i = depois.conteudos.cbegin(); i != depois.conteudos.cend(); ++i) todos.insert(i.key());
    QStringList caminhos(todos.cbegin(), todos.cend());
    caminhos.sort();
    QList<AlteracaoArquivoRuntime> r;
    for (const QString& c : caminhos) {
        const auto a = antes.conteudos.constFind(c);
        const auto d = depois.conteudos.constFind(c);
        const bool temA = a != antes.conteudos.cend();
        const bool temD = d != depois.conteudos.cend();
        if (temA && temD && hash(*a) == hash(*d)) continue;
        AlteracaoArquivoRuntime x;
        x.caminho = c;
        if (temA) x.antes = *a;
        if (temD) x.depois = *d;
        r.append(std::move(x));
    }
    return r;
}

bool FotoArquivosRuntime::ignorar(const QString& relativo) {
    static const QSet<QString> pastas{u".git"_s,  u".dart_tool"_s, u".gradle"_s,   u"build"_s,
                                      u"dist"_s,  u"node_modules"_s, u"target"_s,  u".pub-cache"_s,
                                      u".npm"_s,  u".cache"_s,     u".venv"_s,     u"venv"_s,
                                      u"__pycache__"_s, u"Pods"_s, u".next"_s,     u".nuxt"_s,
                                      u".terraform"_s, u".lumora-snapshots"_s};
    QString r = relativo;
    r.replace(u'\\', u'/');
    for (const QString& s : r.split(u'/', Qt::SkipEmptyParts))
        if (pastas.contains(s) || s.startsWith(u".lumora-anexos-"_s)) return true;
    return false;
}
