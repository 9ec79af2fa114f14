// The copy area: a plain copy of a project folder that is not a clean repository's top
// level, recorded in a private snapshot repository that owes nothing to the person's own
// git configuration. The copy and its hashes run on a worker, never on the interface thread.

#include "core/isolamento/isolamento_git_copia.h"

#include "core/isolamento/isolamento_git.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/nucleo/cerca.h"
#include "core/permissoes/contexto_de_edicao.h"
#include "core/texto/idioma.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kBloco = 1 << 20;

QString erroDoTeto() {
    return idioma::t(u"Projeto sem Git ultrapassa o teto seguro da área isolada (768 MB ou 30 mil arquivos). "
                     u"Inicialize um repositório Git para usar worktree sem duplicar o projeto inteiro."_s);
}

std::function<void(const QString&)>& ganchoEntreOlharEAbrir() {
    static std::function<void(const QString&)> gancho;
    return gancho;
}

// The entries of an open folder, by name.
QList<QByteArray> nomesDe(int pasta) {
    QList<QByteArray> nomes;
    const int lista = ::dup(pasta);
    DIR* d = lista >= 0 ? ::fdopendir(lista) : nullptr;
    if (!d) {
        if (lista >= 0) ::close(lista);
        return nomes;
    }
    while (const dirent* e = ::readdir(d)) {
        const QByteArray n(e->d_name);
        if (n != "." && n != "..") nomes << n;
    }
    ::closedir(d);
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

// Whether the descriptor is still the entry looked at: a swap since then is not copied.
bool mesmaEntrada(int fd, const struct stat& visto, struct stat& aberto) {
    return ::fstat(fd, &aberto) == 0 && aberto.st_dev == visto.st_dev && aberto.st_ino == visto.st_ino;
}

// What a refusal of the fence means for one entry of the copy: one that became a link, a FIFO
// or a device, or went away, since it was looked at is left out like any link or special
// file; anything else stops the copy.
void pularOuFalhar(const nucleo::ForaDaCerca& e, const QString& caminho) {
    switch (e.codigo()) {
    case nucleo::MotivoDaRecusa::link:
    case nucleo::MotivoDaRecusa::especial:
    case nucleo::MotivoDaRecusa::ausente:
    case nucleo::MotivoDaRecusa::naoEArquivo:
    case nucleo::MotivoDaRecusa::naoEPasta:
        return;
    default:
        throw ErroDeArquivo(QString::fromUtf8(e.what()), caminho,
                            e.erro() ? std::optional<int>(e.erro()) : std::nullopt);
    }
}

// The project is read through the fence on its folder: each folder listed from a descriptor,
// each entry looked at without following a link, then opened beneath the project's folder by
// the fence (which refuses links that lead out and opens no FIFO or device) and copied only
// when it is still the entry looked at. A swap after the look is left out, never followed nor
// waited on.
struct Copia {
    QString origem;
    QString destino;
    // The area root when it lies inside the project: never copied into itself.
    QString raizDasAreas;
    // The worker's side of the copy: cancellation and progress.
    nucleo::Andamento* andamento = nullptr;
    qint64 bytes = 0;
    qint64 copiados = 0;
    int arquivos = 0;
    QList<QPair<QString, QString>> hashes;
    std::optional<QString> notas;

    // Copies one file in blocks, hashing what it reads, with the source's permission bits.
    void arquivo(int fonte, const QString& para, int modo, const QString& relativo) {
        QFile alvo(para);
        if (!alvo.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw ErroDeArquivo(alvo.errorString(), para);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        const bool ehNotas = QString(relativo).replace(u'\\', u'/').toLower() == u".lumora/notas.md"_s;
        QByteArray texto;
        QByteArray bloco(kBloco, Qt::Uninitialized);
        while (true) {
            andamento->conferir();
            const ssize_t n = ::read(fonte, bloco.data(), size_t(bloco.size()));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw ErroDeArquivo(u"read"_s, origem + u'/' + relativo, errno);
            if (n == 0) break;
            const QByteArrayView lido(bloco.constData(), n);
            hash.addData(lido);
            copiados += n;
            andamento->informar(copiados);
            if (ehNotas) texto += lido;
            if (alvo.write(lido.data(), n) != n) throw ErroDeArquivo(alvo.errorString(), para);
        }
        if (::fchmod(alvo.handle(), mode_t(modo)) != 0) throw ErroDeArquivo(u"chmod"_s, para, errno);
        alvo.close();
        hashes.append({relativo, QString::fromLatin1(hash.result().toHex())});
        if (ehNotas) notas = QString::fromUtf8(texto);
    }

    // `relativa` ("" for the project's folder) was looked at as `vista`.
    void pasta(const nucleo::Cerca& cerca, const QString& relativa, const struct stat& vista) {
        QList<std::pair<QByteArray, struct stat>> entradas;
        try {
            const nucleo::Descritor fd = cerca.abrirPasta(relativa.isEmpty() ? u"."_s : relativa);
            struct stat agora {};
            if (!mesmaEntrada(fd.fd(), vista, agora)) return;
            for (const QByteArray& n : nomesDe(fd.fd())) {
                struct stat st {};
                if (::fstatat(fd.fd(), n.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                    entradas.append({n, st});
            }
        } catch (const nucleo::ForaDaCerca& e) {
            pularOuFalhar(e, origem + u'/' + relativa);
            return;
        }
        for (const auto& [n, st] : entradas) {
            andamento->conferir();
            const QString nome = QFile::decodeName(n);
            const QString rel = relativa.isEmpty() ? nome : relativa + u'/' + nome;
            if (AreaIsoladaCopia::ignorarParaTeste(rel)) continue;
            if (origem + u'/' + rel == raizDasAreas) continue;
            // Links and special files are never copied, nor followed.
            if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
            if (const auto& gancho = ganchoEntreOlharEAbrir()) gancho(rel);
            if (S_ISDIR(st.st_mode)) {
                if (!QDir().mkpath(destino + u'/' + rel))
                    throw ErroDeArquivo(u"mkdir"_s, destino + u'/' + rel);
                pasta(cerca, rel, st);
                continue;
            }
            nucleo::Descritor aberto;
            try {
                aberto = cerca.abrirParaLer(rel);
            } catch (const nucleo::ForaDaCerca& e) {
                pularOuFalhar(e, origem + u'/' + rel);
                continue;
            }
            struct stat agora {};
            if (!mesmaEntrada(aberto.fd(), st, agora)) continue;
            bytes += agora.st_size;
            ++arquivos;
            if (bytes > AreaIsoladaCopia::kLimiteDeBytes || arquivos > AreaIsoladaCopia::kLimiteDeArquivos)
                throw ErroDeEstado(erroDoTeto());
            arquivo(aberto.fd(), destino + u'/' + rel, int(agora.st_mode & 0777), rel);
        }
    }
    // The whole project, from its folder opened by the fence.
    void tudo() {
        const nucleo::Cerca cerca(origem);
        pasta(cerca, QString(), *cerca.entrada(u"."_s));
    }
};

// The private repository's snapshot commit; none when git could not make the repository.
QCoro::Task<std::optional<QString>> criarCofre(QString pasta) {
    const QMap<QString, QString> ambiente = IsolamentoGit::_ambienteDoCofre();
    const QStringList argsInicio{u"init"_s, u"--quiet"_s};
    const GitResult inicio = co_await IsolamentoGit::_git(pasta, argsInicio, ambiente);
    if (!inicio.ok) {
        depuracao::escrever(u"[area-isolada] cofre sem git: "_s + inicio.saida);
        co_return std::nullopt;
    }
    co_await IsolamentoGit::marcarAreaParaTeste(pasta);
    const QList<QStringList> passos{
        {u"config"_s, u"user.name"_s, u"Lumora Snapshot"_s},
        {u"config"_s, u"user.email"_s, u"snapshot@lumora.localhost"_s},
        // The signing check of the runner reads the repository's own value.
        {u"config"_s, u"commit.gpgSign"_s, u"false"_s},
        {u"add"_s, u"--all"_s},
        {u"-c"_s, u"commit.gpgSign=false"_s, u"commit"_s, u"--quiet"_s, u"--allow-empty"_s, u"--no-verify"_s,
         u"-m"_s, u"snapshot seguro antes da tarefa"_s},
    };
    for (const QStringList& passo : passos) {
        const GitResult r = co_await IsolamentoGit::_git(pasta, passo, ambiente);
        if (!r.ok) throw ErroDeEstado(idioma::t(u"Falha ao preparar cofre local: "_s) + r.saida);
    }
    const QStringList argsCommit{u"rev-parse"_s, u"--verify"_s, u"HEAD^{commit}"_s};
    const GitResult commit = co_await IsolamentoGit::_git(pasta, argsCommit, ambiente);
    if (!commit.ok || commit.saida.isEmpty())
        throw ErroDeEstado(idioma::t(u"Falha ao preparar cofre local: "_s) + commit.saida);
    // The mark now also names the snapshot, so the clean-up sees a commit the task makes.
    co_await IsolamentoGit::marcarAreaParaTeste(pasta, commit.saida);
    co_return commit.saida;
}

} // namespace

AreaIsoladaCopia::AreaIsoladaCopia(AnfitriaoDoAcessoAosArquivos& anfitriao, Projeto projetoReal, QString raiz,
                                   QString caminho, QList<QPair<QString, QString>> hashesIniciais,
                                   std::optional<QString> notasIniciais, bool comGit,
                                   QString commitDoSnapshot)
    : AreaIsoladaDeTarefa(anfitriao), _projeto(std::move(projetoReal)), _raiz(std::move(raiz)),
      _caminho(std::move(caminho)), _hashesIniciais(std::move(hashesIniciais)),
      _notasIniciais(std::move(notasIniciais)), _comGit(comGit),
      _commitDoSnapshot(std::move(commitDoSnapshot)) {}

void AreaIsoladaCopia::entreOlharEAbrirParaTeste(std::function<void(const QString&)> gancho) {
    ganchoEntreOlharEAbrir() = std::move(gancho);
}

bool AreaIsoladaCopia::ignorarParaTeste(const QString& relativo) {
    static const QSet<QString> geradas{u".git"_s,         u".dart_tool"_s, u".gradle"_s, u".idea"_s,
                                       u".vs"_s,          u".vscode"_s,    u"build"_s,   u"dist"_s,
                                       u"node_modules"_s, u"target"_s};
    const QString barras = QString(relativo).replace(u'\\', u'/');
    const QStringList partes = barras.split(u'/', Qt::SkipEmptyParts);
    if (partes.isEmpty()) return false;
    if (partes.first().toLower() == u".lumora"_s)
        return partes.size() > 1 && barras.toLower() != u".lumora/notas.md"_s;
    for (const QString& p : partes)
        if (geradas.contains(p)) return true;
    return false;
}

QCoro::Task<std::shared_ptr<AreaIsoladaCopia>>
AreaIsoladaCopia::preparar(AnfitriaoDoAcessoAosArquivos& anfitriao, Projeto projeto, QString tarefaId,
                           QString raizWorktrees, Zona zona) {
    if (projeto.remoto() || projeto.naRede()) co_return {};
    const QString raiz = nucleo::caminhoReal(projeto.caminho);
    if (raiz.isEmpty() || !QFileInfo(raiz).isDir()) co_return {};
    const QString raizDasAreas = IsolamentoGit::resolverRaiz(raizWorktrees);
    const QString area =
        QDir(raizDasAreas).filePath(IsolamentoGit::nomeDaArea(raiz, tarefaId, relogio::agoraUs(), true));
    if (!QDir().mkpath(area)) co_return {};
    std::exception_ptr falha;
    Copia copia;
    std::optional<QString> snapshot;
    try {
        copia.origem = raiz;
        copia.destino = nucleo::caminhoReal(area);
        copia.raizDasAreas = nucleo::caminhoReal(raizDasAreas);
        co_await IsolamentoGit::trabalhoNaZona(zona, [&copia](nucleo::Andamento& andamento) {
            copia.andamento = &andamento;
            copia.tudo();
            copia.andamento = nullptr;
        });
        snapshot = co_await criarCofre(area);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) {
        // A partial copy is as large as what was copied: removed on a worker too.
        try {
            co_await nucleo::executar([area](nucleo::Andamento&) { QDir(area).removeRecursively(); });
        } catch (...) {
        }
        std::rethrow_exception(falha);
    }
    co_return std::make_shared<AreaIsoladaCopia>(anfitriao, std::move(projeto), raiz, copia.destino,
                                                 std::move(copia.hashes), std::move(copia.notas),
                                                 snapshot.has_value(), snapshot.value_or(QString()));
}

// The snapshot repository reads no configuration of the person's (global or system): no
// signing, no hooks, no excluded files of theirs.
QMap<QString, QString> IsolamentoGit::_ambienteDoCofre() {
    return {{u"GIT_CONFIG_GLOBAL"_s, u"/dev/null"_s}, {u"GIT_CONFIG_NOSYSTEM"_s, u"1"_s}};
}

namespace IsolamentoGit {

QCoro::Task<> trabalhoNaZona(Zona zona, std::function<void(nucleo::Andamento&)> trabalho) {
    ContextoDeEdicao::conferir(zona);
    auto cancelamento = std::make_shared<nucleo::Cancelamento>();
    // Lives until the work returned: the end of the session cancels only while it runs.
    const QObject ponte;
    if (const std::shared_ptr<SinalDeFim> fim = ContextoDeEdicao::cancelamento(zona)) {
        if (fim->completado()) cancelamento->cancelar();
        QObject::connect(fim.get(), &SinalDeFim::completou, &ponte,
                         [cancelamento] { cancelamento->cancelar(); });
    }
    nucleo::OpcoesDoTrabalho opcoes;
    opcoes.cancelamento = cancelamento;
    opcoes.aoProgresso = [zona, cancelamento](const nucleo::Progresso&) {
        try {
            ContextoDeEdicao::conferir(zona);
        } catch (...) {
            cancelamento->cancelar();
        }
    };
    bool cancelado = false;
    try {
        co_await nucleo::executar(std::move(trabalho), std::move(opcoes));
    } catch (const nucleo::TrabalhoCancelado&) {
        cancelado = true;
    }
    // The check says why the work stopped.
    ContextoDeEdicao::conferir(zona);
    if (cancelado) throw EdicaoEncerrada();
}

namespace {

// The SHA-256 of the regular file `relativo` under the fence, its folders resolved beneath
// the root and the file itself never a link; none for anything else.
std::optional<QString> hashSemLink(const nucleo::Cerca& cerca, const QString& relativo,
                                   nucleo::Andamento& andamento) {
    const qsizetype barra = relativo.lastIndexOf(u'/');
    const QString pai = barra < 0 ? u"."_s : relativo.left(barra);
    const QString nome = barra < 0 ? relativo : relativo.mid(barra + 1);
    nucleo::Descritor pasta;
    try {
        pasta = cerca.abrirPasta(pai);
    } catch (const nucleo::ForaDaCerca&) {
        return std::nullopt;
    }
    const nucleo::Descritor fd(::openat(pasta.fd(), QFile::encodeName(nome).constData(),
                                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st{};
    if (!fd.valido() || ::fstat(fd.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray bloco(kBloco, Qt::Uninitialized);
    while (true) {
        andamento.conferir();
        const ssize_t n = ::read(fd.fd(), bloco.data(), size_t(bloco.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        hash.addData(QByteArrayView(bloco.constData(), n));
    }
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

QCoro::Task<std::optional<QString>> primeiroMudado(QString raiz, QList<QPair<QString, QString>> hashes,
                                                   Zona zona) {
    std::optional<QString> mudado;
    co_await trabalhoNaZona(zona, [&raiz, &hashes, &mudado](nucleo::Andamento& andamento) {
        std::optional<nucleo::Cerca> cerca;
        try {
            cerca.emplace(raiz);
        } catch (const nucleo::ForaDaCerca&) {
        }
        qint64 feitos = 0;
        for (const auto& [caminho, hash] : hashes) {
            andamento.informar(feitos++, hashes.size());
            if (QString(caminho).replace(u'\\', u'/').toLower() == u".lumora/notas.md"_s) continue;
            std::optional<QString> agora;
            if (cerca) {
                try {
                    agora = hashSemLink(*cerca, nucleo::Cerca::relativo(cerca->raiz(), caminho), andamento);
                } catch (const nucleo::ForaDaCerca&) {
                }
            }
            if (agora != hash) {
                mudado = caminho;
                return;
            }
        }
    });
    co_return mudado;
}

} // namespace IsolamentoGit
