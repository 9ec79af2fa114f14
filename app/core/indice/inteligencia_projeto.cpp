// The index service: the scan of a root (on a worker thread), its cache, the stored index
// files and the git activity count.

#include "core/indice/inteligencia_projeto.h"

#include "core/indice/atalhos_compositor.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/assincrono.h"
#include "core/base/fila_serial.h"
#include "core/base/relogio.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/git.h"
#include "core/nucleo/leitura_limitada.h"
#include "plataforma/pastas.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace inteligencia_projeto {

namespace {

// The project index is a JSON file of ours; one past this is not read (and is made again).
constexpr qint64 kTetoDoIndice = 64 << 20;

QString erroDoSistema(int codigo) {
    return QString::fromLocal8Bit(std::strerror(codigo));
}

// A folder opened for the walk, closed on every way out.
struct Pasta {
    DIR* dir = nullptr;
    ~Pasta() {
        if (dir) closedir(dir);
    }
};

// A regular file of the walk's folder opened without following a link, read within `maximo`;
// none when it is anything else, unreadable or larger.
std::optional<QByteArray> lerArquivo(int pasta, const QByteArray& nome, qint64 maximo) {
    const nucleo::Descritor fd(openat(pasta, nome.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valido()) return std::nullopt;
    struct stat st {};
    if (fstat(fd.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    try {
        return nucleo::lerDescritor(fd.fd(), maximo);
    } catch (const nucleo::LeituraExcedida&) {
    } catch (const nucleo::FalhaDeLeitura&) {
    }
    return std::nullopt;
}

struct Caminhada {
    QString raiz;
    QSet<QString> alterados;
    QHash<QString, ArquivoIndexado> anteriores;
    Ignorador regras;
    QList<ArquivoIndexado> arquivos;
    bool truncado = false;
    int lidos = 0;
    // What is left of the entry budget, and when the walk's time ends.
    qint64 entradasRestantes = kMaximoDeEntradas;
    std::chrono::steady_clock::time_point prazo = std::chrono::steady_clock::time_point::max();
    // Whether the budget ran out (then the map is truncated).
    bool esgotou() {
        if (!truncado && (entradasRestantes < 0 || std::chrono::steady_clock::now() >= prazo))
            truncado = true;
        return truncado;
    }
};

std::function<void(const QString&)>& ganchoAntesDeEntrar() {
    static std::function<void(const QString&)> gancho;
    return gancho;
}

// Walks one folder (relative path, "" for the root), depth first in name order, entering
// no link and no folder the index never reads. The root is opened by the fence, every folder
// below from the descriptor of the one above it without following a link, so a folder swapped
// for a link once listed leads nowhere. Throws the text of a listing failure.
void caminhar(Caminhada& c, const QString& relativo, int pai = -1, const QByteArray& nomeNoPai = {}) {
    const QByteArray absoluta = QFile::encodeName(relativo.isEmpty() ? c.raiz : c.raiz + u'/' + relativo);
    Pasta p;
    int fd = -1;
    if (pai < 0) {
        try {
            fd = nucleo::Cerca(c.raiz).abrirPasta(u"."_s).liberar();
        } catch (const nucleo::ForaDaCerca& e) {
            errno = e.erro() ? e.erro() : ENOENT;
        }
    } else if (absoluta.size() >= PATH_MAX) {
        // As the system refuses such a path by name: a folder nested past it is not listed.
        errno = ENAMETOOLONG;
    } else {
        if (const auto& gancho = ganchoAntesDeEntrar()) gancho(relativo);
        fd = openat(pai, nomeNoPai.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        const int e = errno;
        // A folder that went away (or became a link) during the walk is no longer in the project.
        if (!relativo.isEmpty() && (e == ENOENT || e == ENOTDIR || e == ELOOP)) return;
        throw std::runtime_error(QString(u"Não consegui listar "_s + QString::fromLocal8Bit(absoluta) + u": "_s +
                                         erroDoSistema(e))
                                     .toStdString());
    }
    p.dir = fdopendir(fd);
    if (!p.dir) {
        const int e = errno;
        close(fd);
        throw std::runtime_error(QString(u"Não consegui listar "_s + QString::fromLocal8Bit(absoluta) + u": "_s +
                                         erroDoSistema(e))
                                     .toStdString());
    }
    struct Entrada {
        QByteArray nome;
        unsigned char tipo;
    };
    std::vector<Entrada> entradas;
    errno = 0;
    while (dirent* e = readdir(p.dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        // Every entry counts against the walk's budget: a folder of millions is never held whole.
        --c.entradasRestantes;
        if (c.esgotou()) return;
        entradas.push_back({QByteArray(e->d_name), e->d_type});
        errno = 0;
    }
    if (errno != 0)
        throw std::runtime_error(QString(u"Não consegui listar "_s + QString::fromLocal8Bit(absoluta) + u": "_s +
                                         erroDoSistema(errno))
                                     .toStdString());
    std::sort(entradas.begin(), entradas.end(), [](const Entrada& a, const Entrada& b) { return a.nome < b.nome; });
    const int pasta = dirfd(p.dir);
    for (const Entrada& e : entradas) {
        if (c.esgotou()) return;
        unsigned char tipo = e.tipo;
        struct stat st {};
        bool temStat = false;
        if (tipo == DT_UNKNOWN) {
            if (fstatat(pasta, e.nome.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            temStat = true;
            tipo = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
        }
        const QString nome = QFile::decodeName(e.nome);
        const QString rel = relativo.isEmpty() ? nome : relativo + u'/' + nome;
        if (tipo == DT_DIR) {
            // A folder whose whole content the rules ignore ("target/", ".venv/") is never
            // listed: as with git, nothing under it comes back.
            if (_pastaIgnorada(nome) || c.regras.ignora(rel + u'/')) continue;
            caminhar(c, rel, pasta, e.nome);
            continue;
        }
        if (tipo != DT_REG) continue;
        if (deveIgnorarParaTeste(rel, c.regras)) continue;
        if (c.arquivos.size() >= kMaximoDeArquivos) {
            c.truncado = true;
            return;
        }
        if (!temStat && fstatat(pasta, e.nome.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode)) continue;
        const qint64 tamanho = st.st_size;
        if (tamanho > kMaiorArquivo) continue;
        const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + qint64(st.st_mtim.tv_nsec) / 1'000'000;
        const auto anterior = c.anteriores.constFind(rel);
        if (anterior != c.anteriores.cend() && !c.alterados.contains(rel) && anterior->tamanho == tamanho &&
            anterior->modificadoEm == ms) {
            c.arquivos << *anterior;
            continue;
        }
        ++c.lidos;
        const std::optional<QByteArray> bytes = lerArquivo(pasta, e.nome, kMaiorArquivo);
        if (!bytes) continue;
        if (std::optional<ArquivoIndexado> a = _indexarBytes(rel, tamanho, ms, *bytes)) c.arquivos << std::move(*a);
    }
}

bool mesmasContagens(std::vector<std::pair<QString, qint64>> a, std::vector<std::pair<QString, qint64>> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

} // namespace

void gravarIndiceParaTeste(const MapaDoProjeto& mapa, const QString& arquivoDoIndice, const QString& sufixo) {
    const QByteArray bytes = json::bytes(mapa.toJson());
    const QString temporario = arquivoDoIndice + sufixo;
    QFile f(temporario);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ErroDeArquivo(u"Não consegui gravar o índice do projeto: "_s + f.errorString(), temporario);
    if (f.write(bytes) != bytes.size() || !f.flush() || fsync(f.handle()) != 0) {
        const QString erro = f.errorString();
        f.close();
        QFile::remove(temporario);
        throw ErroDeArquivo(u"Não consegui gravar o índice do projeto: "_s + erro, temporario);
    }
    f.close();
    // rename() replaces the old index in one step: a reader finds the old file or the new one.
    if (::rename(QFile::encodeName(temporario).constData(), QFile::encodeName(arquivoDoIndice).constData()) != 0) {
        const int e = errno;
        QFile::remove(temporario);
        throw ErroDeArquivo(u"Não consegui trocar o índice do projeto: "_s + erroDoSistema(e), arquivoDoIndice, e);
    }
}

std::optional<MapaDoProjeto> _lerIndice(const QString& arquivoDoIndice, const QString& raiz) {
    QFile f(arquivoDoIndice);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    try {
        const std::optional<Json> j =
            json::tentarLer(nucleo::lerDispositivo(f, kTetoDoIndice, arquivoDoIndice), 64);
        if (!j) return std::nullopt;
        std::optional<MapaDoProjeto> m = MapaDoProjeto::fromJson(*j);
        if (!m || m->raiz != raiz) return std::nullopt;
        return m;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void antesDeEntrarNaPastaParaTeste(std::function<void(const QString&)> gancho) {
    ganchoAntesDeEntrar() = std::move(gancho);
}

Varredura varrerParaTeste(const QString& raiz, const QSet<QString>& alterados, const QString& arquivoDoIndice,
                          qint64 agoraMs, LimitesDaCaminhada limites) {
    Varredura v;
    const std::optional<MapaDoProjeto> anterior = _lerIndice(arquivoDoIndice, raiz);
    Caminhada c;
    c.raiz = raiz;
    c.alterados = alterados;
    if (anterior)
        for (const ArquivoIndexado& a : anterior->arquivos)
            c.anteriores.insert(a.caminho, a);
    c.regras = Ignorador::criar(raiz);
    c.entradasRestantes = limites.entradas;
    c.prazo = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<qint64>(limites.ms, 0));
    try {
        caminhar(c, QString());
    } catch (const std::exception& e) {
        v.erro = QString::fromStdString(e.what());
        return v;
    }
    std::sort(c.arquivos.begin(), c.arquivos.end(),
              [](const ArquivoIndexado& a, const ArquivoIndexado& b) { return a.caminho < b.caminho; });
    MapaDoProjeto m;
    m.raiz = raiz;
    m.atualizadoEm = agoraMs;
    for (const ArquivoIndexado& a : c.arquivos)
        if (ehMarcador(a.caminho)) m.marcadores << a.caminho;
    QSet<QString> dependencias;
    lerMarcadoresParaTeste(raiz, m.marcadores, m.comandos, dependencias);
    m.dependencias = QStringList(dependencias.begin(), dependencias.end());
    std::sort(m.dependencias.begin(), m.dependencias.end());
    for (const ArquivoIndexado& a : c.arquivos) {
        if (a.linguagem.isEmpty()) continue;
        auto it = std::find_if(m.linguagens.begin(), m.linguagens.end(),
                               [&a](const auto& par) { return par.first == a.linguagem; });
        if (it == m.linguagens.end())
            m.linguagens.emplace_back(a.linguagem, 1);
        else
            ++it->second;
    }
    m.arquivos = std::move(c.arquivos);
    m.prepararBusca();
    m.truncado = c.truncado;
    if (anterior) m.atividadeGit = anterior->atividadeGit;
    try {
        gravarIndiceParaTeste(m, arquivoDoIndice, u".tmp"_s);
    } catch (const std::exception& e) {
        v.erro = QString::fromStdString(e.what());
        return v;
    }
    v.mapa = std::move(m);
    v.lidos = c.lidos;
    return v;
}

std::vector<std::pair<QString, qint64>> _contarAtividade(const QString& saida, const MapaDoProjeto& mapa) {
    QHash<QString, qint64> conta;
    QSet<QString> caminhos;
    for (const ArquivoIndexado& a : mapa.arquivos)
        caminhos.insert(a.caminho);
    static const QRegularExpression quebras(u"[\r\n]+"_s);
    for (const QString& bruta : saida.split(quebras, Qt::SkipEmptyParts)) {
        QString linha = bruta.trimmed();
        linha.replace(u'\\', u'/');
        if (caminhos.contains(linha)) ++conta[linha];
    }
    std::vector<std::pair<QString, qint64>> pares;
    for (auto it = conta.cbegin(); it != conta.cend(); ++it)
        pares.emplace_back(it.key(), it.value());
    std::sort(pares.begin(), pares.end());
    return pares;
}

} // namespace inteligencia_projeto

using namespace inteligencia_projeto;

InteligenciaProjeto::InteligenciaProjeto() = default;

QString& InteligenciaProjeto::programaGitParaTeste() {
    static QString programa = u"git"_s;
    return programa;
}

QString InteligenciaProjeto::_raiz() {
    const QString pasta = pastas::noSuporte(u"indices_de_projeto"_s);
    QDir().mkpath(pasta);
    return pasta;
}

QString InteligenciaProjeto::arquivoDoIndiceParaTeste(const QString& raiz) {
    const QByteArray soma = QCryptographicHash::hash(raiz.toUtf8(), QCryptographicHash::Sha256).toHex();
    return _raiz() + u'/' + QString::fromLatin1(soma) + u".json"_s;
}

QString InteligenciaProjeto::normalizar(const QString& caminho) {
    const QString t = caminho.trimmed();
    if (t.isEmpty()) return {};
    return QDir::cleanPath(QFileInfo(t).absoluteFilePath());
}

FilaSerial& InteligenciaProjeto::_filaDe(const QString& raiz) {
    auto& fila = _filas[raiz];
    if (!fila) fila = std::make_shared<FilaSerial>();
    return *fila;
}

QCoro::Task<std::optional<MapaDoProjeto>> InteligenciaProjeto::mapear(Projeto projeto) {
    if (projeto.remoto() || projeto.naRede()) co_return std::nullopt;
    const QString raiz = normalizar(projeto.caminho);
    if (raiz.isEmpty() || !QFileInfo(raiz).isDir()) co_return std::nullopt;
    // Scans of one root wait for each other: a second request finds the first one's map
    // fresh in the cache, and their index writes never interleave.
    _filaDe(raiz);
    const std::shared_ptr<FilaSerial> fila = _filas.value(raiz);
    std::function<QCoro::Task<std::optional<MapaDoProjeto>>()> passo = [this, raiz] { return _mapearNaFila(raiz); };
    co_return co_await fila->executar(std::move(passo));
}

QCoro::Task<std::optional<MapaDoProjeto>> InteligenciaProjeto::_mapearNaFila(QString raiz) {
    const auto emCache = _cache.constFind(raiz);
    if (emCache != _cache.cend() && relogio::agoraMs() - emCache->lidoEmMs < kFrescorMs &&
        _alterados.value(raiz).isEmpty())
        co_return *emCache->mapa;
    const QSet<QString> alterados = _alterados.take(raiz);
    const QString arquivo = arquivoDoIndiceParaTeste(raiz);
    const qint64 agora = relogio::agoraMs();
    // The composer's mention index is made with the map, off the interface thread, taken over
    // from the previous map when the files are the same, or updated from it for the few that
    // changed.
    std::shared_ptr<const MapaDoProjeto> anterior = emCache != _cache.cend() ? emCache->mapa : nullptr;
    auto fazer = [raiz, alterados, arquivo, agora, anterior] {
        Varredura v = varrerParaTeste(raiz, alterados, arquivo, agora);
        if (v.mapa) {
            if (anterior && anterior->candidatos && anterior->raiz == v.mapa->raiz &&
                anterior->arquivos == v.mapa->arquivos)
                v.mapa->candidatos = anterior->candidatos;
            // A few changed files replace only their own candidates.
            else if (!anterior || !BuscaDeMencoes::prepararAPartirDe(*anterior, *v.mapa))
                BuscaDeMencoes::prepararCandidatos(*v.mapa);
        }
        return v;
    };
    Varredura v = co_await QtConcurrent::run(fazer);
    if (!v.mapa) {
        // Nothing was indexed: the changed paths still need their next read.
        _alterados[raiz].unite(alterados);
        throw ErroDeArquivo(v.erro, raiz);
    }
    _lidos = v.lidos;
    auto mapa = std::make_shared<const MapaDoProjeto>(std::move(*v.mapa));
    _cache.insert(raiz, Entrada{relogio::agoraMs(), mapa});
    // The activity count follows the answer; its promise lets tests wait for it.
    auto promessa = std::make_shared<QPromise<void>>();
    promessa->start();
    _atividades.insert(raiz, promessa->future());
    auto contar = [](InteligenciaProjeto* eu, QString r, MapaDoProjeto m, QString a,
                     std::shared_ptr<QPromise<void>> fim) -> QCoro::Task<> {
        struct Fim {
            std::shared_ptr<QPromise<void>> p;
            ~Fim() { p->finish(); }
        } guarda{fim};
        co_await eu->_atualizarAtividadeGit(std::move(r), std::move(m), std::move(a));
    };
    assincrono::soltar(contar(this, raiz, *mapa, arquivo, promessa), u"[inteligencia-projeto] atividade git: "_s);
    co_return *mapa;
}

QCoro::Task<> InteligenciaProjeto::atividadeGitParaTeste(QString raiz) {
    const QFuture<void> f = _atividades.value(normalizar(raiz));
    if (!f.isFinished()) co_await f;
}

QCoro::Task<> InteligenciaProjeto::_atualizarAtividadeGit(QString raiz, MapaDoProjeto mapa, QString arquivo) {
    if (!QFileInfo(raiz + u"/.git"_s).isDir()) co_return;
    nucleo::PedidoGit pedido;
    pedido.programa = programaGitParaTeste() == u"git" ? QString() : programaGitParaTeste();
    pedido.pasta = raiz;
    pedido.argumentos = QStringList{u"log"_s, u"-n"_s, QString::number(kCommitsDoGit), u"--name-only"_s,
                                    u"--pretty=format:"_s};
    pedido.limites = nucleo::Limites{kLimiteDaSaidaDoGit, kLimiteDoGitMs};
    const nucleo::ResultadoGit r = co_await nucleo::executarGit(std::move(pedido));
    // A git that failed, was stopped or said more than the index keeps changes nothing.
    if (!r.ok() || r.codigo != 0) co_return;
    const QString saida = QString::fromUtf8(r.saida);
    const auto contagens = _contarAtividade(saida, mapa);
    if (contagens.empty() || mesmasContagens(contagens, mapa.atividadeGit)) co_return;

    std::function<QCoro::Task<int>()> gravar = [this, raiz, mapa, arquivo, contagens]() -> QCoro::Task<int> {
        const auto atual = _cache.constFind(raiz);
        if (atual == _cache.cend() || atual->mapa->atualizadoEm != mapa.atualizadoEm ||
            !_alterados.value(raiz).isEmpty())
            co_return 0;
        MapaDoProjeto copia = *atual->mapa;
        copia.atividadeGit = contagens;
        auto escrever = [copia, arquivo]() -> bool {
            try {
                gravarIndiceParaTeste(copia, arquivo, u".git.tmp"_s);
                return true;
            } catch (const std::exception&) {
                return false;
            }
        };
        const bool ok = co_await QtConcurrent::run(escrever);
        if (!ok) co_return 0;
        _cache.insert(raiz, Entrada{relogio::agoraMs(), std::make_shared<const MapaDoProjeto>(std::move(copia))});
        co_return 1;
    };
    co_await _filaDe(raiz).executar(std::move(gravar));
}

void InteligenciaProjeto::invalidar(const std::optional<Projeto>& projeto, const QString& caminho) {
    if (!projeto || projeto->remoto() || projeto->naRede()) return;
    const QString raiz = normalizar(projeto->caminho);
    if (raiz.isEmpty()) return;
    const QString alvo = QDir::isAbsolutePath(caminho) ? caminho : raiz + u'/' + caminho;
    const std::optional<QString> rel = nucleo::Cerca::abaixo(raiz, alvo);
    if (!rel) return;
    _alterados[raiz].insert(*rel);
    _cache.remove(raiz);
}

std::vector<std::pair<QString, qint64>> InteligenciaProjeto::linguagensRecentes() const {
    constexpr qint64 kSeisHorasMs = 21'600'000;
    const qint64 agora = relogio::agoraMs();
    // Maps in the order they were read, so equal totals keep a stable order.
    std::vector<std::pair<qint64, QString>> ordem;
    for (auto it = _cache.cbegin(); it != _cache.cend(); ++it)
        if (agora - it->lidoEmMs <= kSeisHorasMs) ordem.emplace_back(it->lidoEmMs, it.key());
    std::sort(ordem.begin(), ordem.end());
    std::vector<std::pair<QString, qint64>> totais;
    for (const auto& [quando, raiz] : ordem) {
        Q_UNUSED(quando);
        for (const auto& [nome, n] : _cache.value(raiz).mapa->linguagens) {
            if (nome.trimmed().isEmpty() || n <= 0) continue;
            auto t = std::find_if(totais.begin(), totais.end(), [&nome](const auto& p) { return p.first == nome; });
            if (t == totais.end())
                totais.emplace_back(nome, n);
            else
                t->second += n;
        }
    }
    std::stable_sort(totais.begin(), totais.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (totais.size() > 12) totais.resize(12);
    return totais;
}

QStringList InteligenciaProjeto::nomesDeSimbolos(const QString& texto, const QString& caminho) {
    QStringList nomes;
    for (const QString& s : simbolosParaTeste(texto, _linguagem(caminho)))
        nomes << nomeDoSimbolo(s);
    return nomes;
}
