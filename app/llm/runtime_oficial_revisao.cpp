#include "llm/runtime_oficial.h"

#include "core/base/assincrono.h"
#include "core/base/cifra.h"
#include "core/base/sinal_de_fim.h"
#include "core/nucleo/trabalho.h"
#include "core/checkpoints/checkpoint.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t kSaidaDaAcao[] = u"Alteração realizada pelo runtime oficial e conferida pelo Lumora.";

// The names in a folder opened without following a link; none when it cannot be read.
std::optional<QList<QByteArray>> nomesDaPasta(const QByteArray& nativo) {
    const int fd = ::open(nativo.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return std::nullopt;
    }
    QList<QByteArray> nomes;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray nome(e->d_name);
        if (nome != "." && nome != "..") nomes << nome;
    }
    ::closedir(d);
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

// The file's hash and lines, read in pieces; none when it cannot be read or is no longer a
// regular file (never waits on a FIFO swapped in).
std::optional<FotoLeveDeArquivo> fotoDoArquivo(const QByteArray& nativo, QByteArray& pedaco) {
    const int fd = ::open(nativo.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    cifra::Sha256 hash;
    qint64 bytes = 0;
    qint64 quebras = 0;
    while (true) {
        const ssize_t n = ::read(fd, pedaco.data(), size_t(pedaco.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        const QByteArrayView vista(pedaco.constData(), n);
        hash.adicionar(vista);
        quebras += vista.count('\n');
        bytes += n;
    }
    ::close(fd);
    return FotoLeveDeArquivo{hash.hex(), quebras + (bytes > 0 ? 1 : 0)};
}

struct FotoLeve {
    FotoLeveRuntime mapa;
    int arquivos = 0;
    QByteArray pedaco = QByteArray(1 << 16, Qt::Uninitialized);

    // False once the snapshot is over (the file cap, or a read that failed).
    bool pasta(const QString& absoluta, const QString& relativa) {
        const auto nomes = nomesDaPasta(QFile::encodeName(absoluta));
        if (!nomes) return false;
        for (const QByteArray& bruto : *nomes) {
            const QString nome = QFile::decodeName(bruto);
            const QString rel = relativa.isEmpty() ? nome : relativa + u'/' + nome;
            // An ignored folder is not entered: its files would all be passed over.
            if (RuntimeOficialTransport::ignorarParaTeste(rel)) continue;
            const QString caminho = absoluta + u'/' + nome;
            const QByteArray nativo = QFile::encodeName(caminho);
            struct stat st{};
            if (::lstat(nativo.constData(), &st) != 0) return false;
            if (S_ISDIR(st.st_mode)) {
                if (!pasta(caminho, rel)) return false;
                continue;
            }
            if (!S_ISREG(st.st_mode)) continue;
            if (++arquivos > RuntimeOficialTransport::kArquivosDaFotoLeve) return false;
            const auto foto = fotoDoArquivo(nativo, pedaco);
            if (!foto) return false;
            mapa.insert(rel, *foto);
        }
        return true;
    }
};

QString rotuloDaAcao(const QString& ferramenta, const QString& relativo) {
    const QString verbo = ferramenta == u"remover_arquivo"    ? u"Removeu "_s
                          : ferramenta == u"escrever_arquivo" ? u"Criou "_s
                                                              : u"Editou "_s;
    return verbo + relativo;
}

RespostaFerramenta acao(int indice, const QString& ferramenta, const QString& relativo,
                        const QString& detalhe) {
    RespostaFerramenta r;
    r.id = u"runtime-file-"_s + QString::number(indice);
    r.nome = ferramenta;
    r.ok = true;
    r.saida = QString::fromUtf16(kSaidaDaAcao);
    r.rotulo = rotuloDaAcao(ferramenta, relativo);
    r.detalhe = detalhe;
    return r;
}

} // namespace

bool RuntimeOficialTransport::ignorarParaTeste(const QString& relativo) {
    static const QSet<QString> pastas{
        u".git"_s,   u".dart_tool"_s, u".gradle"_s,     u"build"_s,       u"dist"_s,   u"node_modules"_s,
        u"target"_s, u".pub-cache"_s, u".npm"_s,        u".npm-global"_s, u".cache"_s, u".local"_s,
        u".venv"_s,  u"venv"_s,       u"__pycache__"_s, u"vendor"_s,      u"Pods"_s,   u".next"_s,
        u".nuxt"_s,  u".terraform"_s, u".idea"_s};
    for (const QString& s : relativo.split(u'/', Qt::SkipEmptyParts))
        if (pastas.contains(s) || s.startsWith(u".lumora-anexos-"_s)) return true;
    return false;
}

QCoro::Task<FotoLeveRuntime> RuntimeOficialTransport::snapshotParaTeste(QString pasta) {
    const QString raiz = QDir::cleanPath(pasta);
    co_return co_await nucleo::executar([raiz](nucleo::Andamento&) {
        FotoLeve f;
        f.pasta(raiz, QString());
        return std::move(f.mapa);
    });
}

QList<RespostaFerramenta> RuntimeOficialTransport::acoesDeArquivoParaTeste(const FotoLeveRuntime& antes,
                                                                           const FotoLeveRuntime& depois,
                                                                           const QString& pasta) {
    QStringList caminhos = antes.keys();
    for (auto it = depois.cbegin(); it != depois.cend(); ++it)
        if (!antes.contains(it.key())) caminhos << it.key();
    std::sort(caminhos.begin(), caminhos.end(),
              [](const QString& a, const QString& b) { return QStringView(a).compare(QStringView(b)) < 0; });
    QList<RespostaFerramenta> r;
    for (const QString& c : std::as_const(caminhos)) {
        const auto a = antes.constFind(c);
        const auto d = depois.constFind(c);
        const bool temAntes = a != antes.cend();
        const bool temDepois = d != depois.cend();
        if (temAntes && temDepois && a->hash == d->hash) continue;
        const QString ferramenta = !temDepois  ? u"remover_arquivo"_s
                                   : !temAntes ? u"escrever_arquivo"_s
                                               : u"editar_arquivo"_s;
        const qint64 linhasAntes = temAntes ? a->linhas : 0;
        const qint64 linhasDepois = temDepois ? d->linhas : 0;
        RespostaFerramenta x = acao(int(r.size()), ferramenta, c, QDir(pasta).filePath(c));
        x.diferenca = u"+"_s + QString::number(std::max<qint64>(0, linhasDepois - linhasAntes)) + u" -"_s +
                      QString::number(std::max<qint64>(0, linhasAntes - linhasDepois));
        r << x;
    }
    return r;
}

QCoro::Task<FotoArquivosRuntime> RuntimeOficialTransport::_capturarArquivos(QString pasta,
                                                                            ChatOptions opcoes) {
    if (opcoes.validarCofre) opcoes.validarCofre();
    FotoArquivosRuntime foto = co_await FotoArquivosRuntime::capturar(pasta);
    if (opcoes.validarCofre) opcoes.validarCofre();
    co_return foto;
}

QList<RespostaFerramenta>
RuntimeOficialTransport::acoesCapturadasParaTeste(const QList<AlteracaoArquivoRuntime>& alteracoes,
                                                  const QString& pasta) {
    QList<RespostaFerramenta> r;
    const QDir raiz(pasta);
    for (qsizetype i = 0; i < alteracoes.size(); ++i) {
        const AlteracaoArquivoRuntime& a = alteracoes[i];
        const QString ferramenta = !a.depois  ? u"remover_arquivo"_s
                                   : !a.antes ? u"escrever_arquivo"_s
                                              : u"editar_arquivo"_s;
        r << acao(int(i), ferramenta, raiz.relativeFilePath(a.caminho), a.caminho);
    }
    return r;
}

// ---- The change confirmation

ConfirmacaoArquivosRuntime::ConfirmacaoArquivosRuntime(Captura capturarAlteracoes,
                                                       RegistroDePermissao concluirCheckpoint)
    : _capturarAlteracoes(std::move(capturarAlteracoes)), _concluirCheckpoint(std::move(concluirCheckpoint)) {
}

ConfirmacaoArquivosRuntime::~ConfirmacaoArquivosRuntime() = default;

QCoro::Task<QList<AlteracaoArquivoRuntime>> ConfirmacaoArquivosRuntime::concluir() {
    const auto eu = shared_from_this();
    if (!_resultado) {
        _resultado = std::make_shared<SinalDeFim>();
        // The work holds the object: a caller that goes away mid-way does not end it.
        auto corpo = [](std::shared_ptr<ConfirmacaoArquivosRuntime> c) -> QCoro::Task<> {
            co_await c->_concluir();
            c->_resultado->completar();
        };
        assincrono::soltar(corpo(eu), u"[runtime] "_s);
    }
    const auto fim = _resultado;
    if (!fim->completado()) co_await fim->aguardar();
    if (_falha) std::rethrow_exception(_falha);
    // A copy: co_return may move from what it is given, and the list is every caller's.
    QList<AlteracaoArquivoRuntime> lista = _alteracoes;
    co_return lista;
}

QCoro::Task<> ConfirmacaoArquivosRuntime::_concluir() {
    _iniciada = true;
    try {
        _alteracoes = co_await _capturarAlteracoes();
        std::exception_ptr ultima;
        for (int tentativa = 0; tentativa < 2; ++tentativa) {
            try {
                co_await _concluirCheckpoint(_alteracoes);
                _concluida = true;
                co_return;
            } catch (...) {
                ultima = std::current_exception();
            }
        }
        std::rethrow_exception(ultima);
    } catch (const CheckpointRuntimeIncompleto&) {
        _falha = std::current_exception();
    } catch (...) {
        _falha = std::make_exception_ptr(CheckpointRuntimeIncompleto(std::current_exception()));
    }
}
