#include "mensagens/banco/midia_mensagens.h"

#include "core/base/cifra.h"
#include "core/base/erros.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/trabalho.h"
#include "core/texto/idioma.h"
#include "mensagens/banco/banco_mensagens.h"
#include "plataforma/pastas.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaiorNome = 128; // UTF-8 bytes
constexpr int kNonce = 12;
constexpr int kEtiqueta = 16;
constexpr char kPastaDoCache[] = "midia";

std::optional<qint64>& tetoDeTeste() {
    static std::optional<qint64> t;
    return t;
}

QString extensaoDe(const QString& mime) {
    const QString tipo = mime.section(u';', 0, 0).trimmed().toLower();
    static const QHash<QString, QString> extensoes = {
        {u"image/png"_s, u"png"_s},       {u"image/jpeg"_s, u"jpg"_s}, {u"image/webp"_s, u"webp"_s},
        {u"application/pdf"_s, u"pdf"_s}, {u"video/mp4"_s, u"mp4"_s},  {u"audio/mpeg"_s, u"mp3"_s},
        {u"audio/mp4"_s, u"m4a"_s},       {u"audio/ogg"_s, u"ogg"_s},
    };
    return extensoes.value(tipo, u"bin"_s);
}

QString pastaDaConta(const QString& contaId) {
    return QString::fromLatin1(kPastaDoCache) + u'/' +
           cifra::sha256Hex((u"lumora-mensagens-midia|"_s + contaId).toUtf8()).left(24);
}

struct Arquivo {
    QString relativo;
    qint64 tamanho = 0;
    qint64 quandoNs = 0;
};

// Every entry of the cache, beneath the fence: regular files with their size and time; anything
// else found there (a link, a FIFO, a file straight in "midia" left by an older version, which
// held its medium in clear) is removed.
QList<Arquivo> varrerCache(const nucleo::Cerca& cerca) {
    QList<Arquivo> arquivos;
    const QString raiz = QString::fromLatin1(kPastaDoCache);
    if (!cerca.existe(raiz)) return arquivos;
    const auto entradas = [&cerca](const QString& pasta) {
        QList<std::pair<QString, struct stat>> r;
        DIR* d = ::fdopendir(cerca.abrirPasta(pasta).liberar());
        if (!d) return r;
        while (const dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            struct stat st {};
            if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            r.append({pasta + u'/' + QFile::decodeName(e->d_name), st});
        }
        ::closedir(d);
        return r;
    };
    for (const auto& [conta, st] : entradas(raiz)) {
        if (!S_ISDIR(st.st_mode)) {
            cerca.remover(conta);
            continue;
        }
        for (const auto& [arquivo, sta] : entradas(conta)) {
            if (!S_ISREG(sta.st_mode)) {
                cerca.remover(arquivo, S_ISDIR(sta.st_mode));
                continue;
            }
            arquivos.append({arquivo, qint64(sta.st_size),
                             qint64(sta.st_mtim.tv_sec) * 1'000'000'000 + sta.st_mtim.tv_nsec});
        }
    }
    return arquivos;
}

// Past the ceiling the oldest files go first, until what is left fits. `recem`, the file just
// written, is made strictly newer than every other: files written within one tick of the
// file system's clock share their time, and the age order must not fall back to their names.
void aparar(const nucleo::Cerca& cerca, qint64 teto, const QString& recem) {
    QList<Arquivo> arquivos = varrerCache(cerca);
    qint64 maisNovaDasOutras = 0;
    for (const Arquivo& a : std::as_const(arquivos))
        if (a.relativo != recem) maisNovaDasOutras = std::max(maisNovaDasOutras, a.quandoNs);
    for (Arquivo& a : arquivos) {
        if (a.relativo != recem || a.quandoNs > maisNovaDasOutras) continue;
        const qint64 quando = maisNovaDasOutras + 1;
        const int barra = int(a.relativo.lastIndexOf(u'/'));
        const nucleo::Descritor pasta = cerca.abrirPasta(a.relativo.left(barra));
        const struct timespec tempos[2] = {{0, UTIME_OMIT},
                                           {time_t(quando / 1'000'000'000), long(quando % 1'000'000'000)}};
        if (::utimensat(pasta.fd(), QFile::encodeName(a.relativo.mid(barra + 1)).constData(), tempos,
                        AT_SYMLINK_NOFOLLOW) == 0)
            a.quandoNs = quando;
    }
    qint64 total = 0;
    for (const Arquivo& a : arquivos)
        total += a.tamanho;
    if (total <= teto) return;
    std::sort(arquivos.begin(), arquivos.end(), [](const Arquivo& a, const Arquivo& b) {
        return a.quandoNs != b.quandoNs ? a.quandoNs < b.quandoNs : a.relativo < b.relativo;
    });
    for (const Arquivo& a : std::as_const(arquivos)) {
        if (total <= teto) break;
        cerca.remover(a.relativo);
        total -= a.tamanho;
    }
}

qint64 tetoDoCache() {
    return tetoDeTeste().value_or(midia_mensagens::kTetoDoCache);
}

} // namespace

void midia_mensagens::definirTetoDoCacheParaTeste(std::optional<qint64> teto) {
    tetoDeTeste() = teto;
}

QString midia_mensagens::relativoDaMidiaParaTeste(const QString& contaId, const QString& midiaId) {
    return pastaDaConta(contaId) + u'/' + cifra::sha256Hex((contaId + u'|' + midiaId).toUtf8()).left(32);
}

QString midia_mensagens::arquivoDaMidia(const QString& contaId, const QString& midiaId) {
    return QDir(BancoMensagens::pasta()).filePath(relativoDaMidiaParaTeste(contaId, midiaId));
}

QCoro::Task<> midia_mensagens::guardarMidiaNoAparelho(QByteArray chave, QString contaId, QString midiaId,
                                                      QByteArray bytes) {
    if (chave.isEmpty() || midiaId.isEmpty() || bytes.isEmpty() || bytes.size() > Mensageiro::kMaiorAnexo)
        co_return;
    const QString relativo = relativoDaMidiaParaTeste(contaId, midiaId);
    const QString pasta = BancoMensagens::pasta();
    const qint64 teto = tetoDoCache();
    try {
        co_await nucleo::executar([pasta, relativo, chave, bytes, teto](nucleo::Andamento&) {
            // Bound to its own name: a file moved under another medium's name does not open.
            const QByteArray nonce = cifra::aleatorios(kNonce);
            const QByteArray selado = nonce + cifra::selarAesGcm(chave, nonce, relativo.toUtf8(), bytes);
            pastas::criarPrivada(pasta);
            nucleo::OpcoesDeGravacao opcoes;
            opcoes.criarPastas = true;
            opcoes.modo = 0600;
            const nucleo::Cerca cerca(pasta);
            cerca.gravar(relativo, selado, opcoes);
            aparar(cerca, teto, relativo);
        });
    } catch (const nucleo::ForaDaCerca& e) {
        qDebug().noquote() << "[mensagens] mídia não guardada:" << nucleo::codigoDaRecusa(e.codigo());
    } catch (const std::exception& e) {
        qDebug().noquote() << "[mensagens] mídia não guardada:" << e.what();
    }
}

QCoro::Task<std::optional<QByteArray>> midia_mensagens::lerMidiaDoAparelho(QByteArray chave, QString contaId,
                                                                           QString midiaId) {
    if (chave.isEmpty() || midiaId.isEmpty()) co_return std::nullopt;
    const QString relativo = relativoDaMidiaParaTeste(contaId, midiaId);
    const QString pasta = BancoMensagens::pasta();
    try {
        std::optional<QByteArray> bytes = co_await nucleo::executar(
            [pasta, relativo, chave](nucleo::Andamento&) -> std::optional<QByteArray> {
                const nucleo::Cerca cerca(pasta);
                if (!cerca.existe(relativo)) return std::nullopt;
                const QByteArray selado = cerca.ler(relativo, Mensageiro::kMaiorAnexo + kNonce + kEtiqueta);
                if (selado.size() <= kNonce + kEtiqueta) return std::nullopt;
                return cifra::abrirAesGcm(chave, selado.left(kNonce), relativo.toUtf8(), selado.mid(kNonce));
            });
        if (!bytes || bytes->isEmpty()) co_return std::nullopt;
        co_return bytes;
    } catch (const std::exception&) {
        // A link out of the folder, a FIFO or an overgrown file is no cached medium: the
        // caller downloads it again.
        co_return std::nullopt;
    }
}

QCoro::Task<> midia_mensagens::apagarMidiasDaConta(QString contaId) {
    const QString pasta = BancoMensagens::pasta();
    const QString daConta = pastaDaConta(contaId);
    co_await nucleo::executar([pasta, daConta](nucleo::Andamento&) {
        const nucleo::Cerca cerca(pasta);
        if (!cerca.existe(daConta)) return;
        DIR* d = ::fdopendir(cerca.abrirPasta(daConta).liberar());
        if (!d) return;
        QStringList nomes;
        QStringList pastasDentro;
        while (const dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            struct stat st {};
            if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            (S_ISDIR(st.st_mode) ? pastasDentro : nomes) << daConta + u'/' + QFile::decodeName(e->d_name);
        }
        ::closedir(d);
        for (const QString& n : std::as_const(nomes))
            cerca.remover(n);
        // The cache makes no folders inside an account's: one found there is removed if empty.
        for (const QString& p : std::as_const(pastasDentro))
            cerca.remover(p, true);
        cerca.remover(daConta, true);
    });
}

QCoro::Task<QByteArray> midia_mensagens::obterMidia(SessaoDeMensagens sessao, QByteArray chave,
                                                    ContaMensageiro conta, QString midiaId) {
    sessao.conferir();
    if (auto guardada = co_await lerMidiaDoAparelho(chave, conta.id, midiaId)) {
        sessao.conferir();
        co_return std::move(*guardada);
    }
    sessao.conferir();
    QByteArray bytes = co_await Mensageiros::de(conta.canal())->baixarMidia(sessao, conta, midiaId);
    sessao.conferir();
    co_await guardarMidiaNoAparelho(chave, conta.id, midiaId, bytes);
    sessao.conferir();
    co_return bytes;
}

QString midia_mensagens::nomeSeguro(const QString& nome, const QString& mime) {
    QString n = nome;
    n.replace(u'\\', u'/');
    n = n.section(u'/', -1);
    for (QChar& c : n) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || QStringView(u"<>:\"/\\|?*").contains(c)) c = u'_';
    }
    n = n.trimmed();
    if (n.isEmpty() || n == u"." || n == u"..") n = u"arquivo."_s + extensaoDe(mime);
    // Cut from the front, whole code points at a time, so the extension stays.
    while (n.toUtf8().size() > kMaiorNome)
        n.remove(0, n.at(0).isHighSurrogate() && n.size() > 1 ? 2 : 1);
    return n;
}

QCoro::Task<QString> midia_mensagens::arquivoParaSistema(QString contaId, QString midiaId, QString nome,
                                                         QString mime, QByteArray bytes) {
    const QString relativo = relativoDaMidiaParaTeste(contaId, midiaId) + u"--"_s + nomeSeguro(nome, mime);
    const QString pasta = BancoMensagens::pasta();
    const qint64 teto = tetoDoCache();
    try {
        co_await nucleo::executar([pasta, relativo, bytes, teto](nucleo::Andamento&) {
            pastas::criarPrivada(pasta);
            const nucleo::Cerca cerca(pasta);
            nucleo::OpcoesDeGravacao opcoes;
            opcoes.criarPastas = true;
            opcoes.somenteNovo = true;
            opcoes.modo = 0600;
            try {
                cerca.gravar(relativo, bytes, opcoes);
            } catch (const nucleo::ForaDaCerca& e) {
                // A regular file of ours already there is the medium saved before; a link, a
                // FIFO or a folder in its place is refused.
                if (e.codigo() != nucleo::MotivoDaRecusa::jaExiste) throw;
                (void)cerca.ler(relativo, Mensageiro::kMaiorAnexo);
            }
            // What is saved for the system counts in the cache's ceiling too; this file, the
            // newest, is the last to go.
            try {
                aparar(cerca, teto, relativo);
            } catch (const std::exception& e) {
                qDebug().noquote() << "[mensagens] cache de mídia não aparado:" << e.what();
            }
        });
    } catch (const std::exception&) {
        throw ErroDeEstado(idioma::t(u"Não foi possível salvar"_s));
    }
    co_return QDir(pasta).filePath(relativo);
}

QCoro::Task<Mensageiro::Anexo> midia_mensagens::lerAnexo(QString caminho) {
    const QString absoluto = QFileInfo(caminho).absoluteFilePath();
    QByteArray bytes;
    try {
        bytes = co_await nucleo::executar([absoluto](nucleo::Andamento&) {
            // A regular file only, never past the cap: the file may grow after it was picked.
            return nucleo::lerArquivoEscolhido(absoluto, Mensageiro::kMaiorAnexo);
        });
    } catch (const nucleo::LeituraExcedida&) {
        throw ErroDeEstado(idioma::t(u"Este arquivo passa de 16 MB e não pode ser anexado."_s));
    } catch (const nucleo::ForaDaCerca& e) {
        throw ErroDeEstado(e.frase());
    } catch (const nucleo::FalhaDeLeitura& e) {
        throw ErroDeEstado(e.frase());
    }
    if (bytes.isEmpty()) throw ErroDeEstado(idioma::t(u"Este arquivo está vazio."_s));
    Mensageiro::Anexo a;
    a.nome = QFileInfo(absoluto).fileName();
    a.mime = QMimeDatabase().mimeTypeForFileNameAndData(a.nome, bytes.left(512)).name();
    a.bytes = std::move(bytes);
    co_return a;
}
