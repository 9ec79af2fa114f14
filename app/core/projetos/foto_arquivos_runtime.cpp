#include "core/projetos/foto_arquivos_runtime.h"

#include "core/base/erros.h"
#include "core/texto/idioma.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <atomic>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void recusar(const char16_t* portugues) {
    throw ErroDeEstado(idioma::t(QString::fromUtf16(portugues)));
}

// A refusal met by the walk on its worker thread, translated on the thread that asked.
struct RecusaDaCaptura {
    const char16_t* portugues;
};

// Walks the folder on a worker thread: it touches only the file system and its own containers.
struct Captura {
    FotoArquivosRuntime foto;
    qint64 total = 0;
    int arquivos = 0;
    QElapsedTimer relogio;
    std::shared_ptr<std::atomic<bool>> parar;

    void limite() {
        throw RecusaDaCaptura{u"O projeto ultrapassa o limite seguro de revisão de arquivos. Escolha uma pasta "
                              u"menor; a captura não foi concluída."};
    }

    void conferir() {
        if (parar && *parar) throw RecusaDaCaptura{nullptr};
        if (relogio.elapsed() > FotoArquivosRuntime::kPrazoMs)
            throw RecusaDaCaptura{u"A captura de arquivos excedeu o tempo seguro."};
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

} // namespace

QCoro::Task<FotoArquivosRuntime> FotoArquivosRuntime::capturar(QString pasta, std::function<void()> validar) {
    if (!QDir::isAbsolutePath(pasta)) recusar(u"O projeto precisa ter um caminho absoluto.");
    const QString limpa = QDir::cleanPath(pasta);
    struct stat st {};
    if (::lstat(QFile::encodeName(limpa).constData(), &st) != 0 || S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
        recusar(u"A pasta do projeto não está disponível para a captura.");
    // Reading every file would hold the interface thread for as long as the walk takes (about a
    // second for 20,000 files): the walk runs on a worker thread, and this thread keeps asking
    // `validar`, which may read state only it owns, until the walk ends. A refusal of `validar`
    // stops the walk and is what this call throws.
    struct Resultado {
        FotoArquivosRuntime foto;
        const char16_t* recusa = nullptr;
        bool recusada = false;
        std::exception_ptr erro;
    };
    const auto parar = std::make_shared<std::atomic<bool>>(false);
    // Named first (see core/base/gcc12.h).
    QFuture<Resultado> trabalho = QtConcurrent::run([limpa, parar] {
        Resultado r;
        try {
            Captura c;
            c.parar = parar;
            c.relogio.start();
            c.foto.raiz = limpa;
            c.pasta(limpa, QString());
            c.conferir();
            r.foto = std::move(c.foto);
        } catch (const RecusaDaCaptura& x) {
            r.recusada = true;
            r.recusa = x.portugues;
        } catch (...) {
            r.erro = std::current_exception();
        }
        return r;
    });
    std::exception_ptr doValidar;
    QTimer vigia;
    if (validar) {
        QObject::connect(&vigia, &QTimer::timeout, &vigia, [&validar, &doValidar, &parar] {
            if (doValidar) return;
            try {
                validar();
            } catch (...) {
                doValidar = std::current_exception();
                *parar = true;
            }
        });
        vigia.start(20);
        // Asked once before the walk starts reading, as it was asked before the first file.
        try {
            validar();
        } catch (...) {
            doValidar = std::current_exception();
            *parar = true;
        }
    }
    Resultado r = co_await trabalho;
    vigia.stop();
    if (doValidar) std::rethrow_exception(doValidar);
    if (r.erro) std::rethrow_exception(r.erro);
    if (r.recusada && r.recusa) recusar(r.recusa);
    if (validar) validar();
    co_return std::move(r.foto);
}

QCoro::Task<FotoArquivosRuntime> FotoArquivosRuntime::capturar(QString pasta) {
    return capturar(std::move(pasta), std::function<void()>());
}

QList<AlteracaoArquivoRuntime> FotoArquivosRuntime::diferencas(const FotoArquivosRuntime& antes,
                                                                const FotoArquivosRuntime& depois) {
    if (antes.links != depois.links) recusar(u"Um link mudou durante a execução; a revisão automática foi interrompida.");
    // Both maps are sorted by path: one walk over the two gives the paths in order. The bytes
    // are compared as they are (the size first): that tells what comparing their SHA-256
    // would, without digesting every file of both snapshots on the interface thread.
    QList<AlteracaoArquivoRuntime> r;
    auto a = antes.conteudos.cbegin();
    auto d = depois.conteudos.cbegin();
    const auto fimA = antes.conteudos.cend();
    const auto fimD = depois.conteudos.cend();
    while (a != fimA || d != fimD) {
        AlteracaoArquivoRuntime x;
        if (d == fimD || (a != fimA && a.key() < d.key())) {
            x.caminho = a.key();
            x.antes = a.value();
            ++a;
        } else if (a == fimA || d.key() < a.key()) {
            x.caminho = d.key();
            x.depois = d.value();
            ++d;
        } else {
            const bool igual = a.value() == d.value();
            if (!igual) {
                x.caminho = a.key();
                x.antes = a.value();
                x.depois = d.value();
            }
            ++a;
            ++d;
            if (igual) continue;
        }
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
