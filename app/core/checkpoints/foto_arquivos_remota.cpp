// The project snapshot of a folder on an SSH host: the same walk and limits as on this
// computer, each step one request over the connection's file channel, the whole capture
// bounded in time (a step that outlives the capture's time fails it; the request itself runs
// on in the connection's turn and its answer is dropped).

#include "core/checkpoints/foto_arquivos_runtime.h"

#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/nucleo/cerca.h"
#include "core/ssh/canal_sftp.h"
#include "core/texto/idioma.h"

#include <QDir>

#include <algorithm>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void recusar(const char16_t* portugues) {
    throw ErroDeEstado(idioma::t(QString::fromUtf16(portugues)));
}

struct CapturaRemota {
    std::shared_ptr<ClienteSsh> cliente;
    std::function<void()> validar;
    QString raiz;
    FotoArquivosRuntime foto;
    qint64 inicioMs = 0;
    qint64 total = 0;
    int arquivos = 0;
    int entradas = 0;

    qint64 restanteMs() const { return FotoArquivosRuntime::kPrazoMs - (relogio::agoraMs() - inicioMs); }

    void conferir() const {
        if (validar) validar();
        if (restanteMs() <= 0) recusar(u"A captura de arquivos excedeu o tempo seguro.");
    }

    [[noreturn]] static void limite() {
        recusar(u"O projeto ultrapassa o limite seguro de revisão de arquivos. Escolha uma pasta menor; a "
                u"captura não foi concluída.");
    }

    void conferirTamanho(qint64 tamanho) const {
        if (tamanho > FotoArquivosRuntime::kLimiteDoArquivo ||
            tamanho + total > FotoArquivosRuntime::kLimiteTotal ||
            arquivos >= FotoArquivosRuntime::kLimiteDeArquivos)
            limite();
    }

    // One request under what is left of the capture's time.
    template <typename T> QCoro::Task<T> io(QCoro::Task<T> passo) {
        conferir();
        std::optional<T> r = co_await espera_com_prazo::comPrazo(std::move(passo), restanteMs());
        if (!r) recusar(u"A captura de arquivos excedeu o tempo seguro.");
        conferir();
        co_return std::move(*r);
    }

    QCoro::Task<> pasta(QString absoluta, QString relativa, int profundidade) {
        conferir();
        if (profundidade > FotoArquivosRuntime::kProfundidadeMaxima)
            recusar(u"O projeto ultrapassa a profundidade segura.");
        QList<canal_sftp::ItemRemoto> itens = co_await io(canal_sftp::listar(cliente, absoluta));
        // One order whatever the server's.
        std::sort(itens.begin(), itens.end(),
                  [](const canal_sftp::ItemRemoto& a, const canal_sftp::ItemRemoto& b) {
                      return a.nome.toUtf8() < b.nome.toUtf8();
                  });
        for (const canal_sftp::ItemRemoto& item : std::as_const(itens)) {
            conferir();
            const QString& nome = item.nome;
            if (++entradas > FotoArquivosRuntime::kLimiteDeEntradas || nome.isEmpty() || nome == u"." ||
                nome == u".." || nome.contains(u'/') || nome.contains(u'\\') || nome.contains(QChar(0)))
                recusar(u"A lista de arquivos não passou na conferência.");
            const QString rel = relativa.isEmpty() ? nome : relativa + u'/' + nome;
            if (FotoArquivosRuntime::ignorar(rel)) continue;
            const QString caminho = absoluta + u'/' + nome;
            if (!nucleo::Cerca::sobEstrito(raiz, caminho)) recusar(u"Arquivo fora da pasta selecionada.");
            // The type the listing gave, read without following a link.
            const std::optional<quint32> tipo =
                item.modo ? std::optional<quint32>(*item.modo & S_IFMT) : std::nullopt;
            if (item.link || tipo == quint32(S_IFLNK)) {
                foto.links.insert(caminho, co_await io(canal_sftp::lerLink(cliente, caminho)));
            } else if (item.pasta || tipo == quint32(S_IFDIR)) {
                co_await pasta(caminho, rel, profundidade + 1);
            } else if (tipo == quint32(S_IFREG)) {
                co_await arquivo(caminho, item.tamanho);
            } else {
                recusar(u"O projeto contém um arquivo remoto não revisável.");
            }
        }
    }

    QCoro::Task<> arquivo(QString caminho, qint64 tamanho) {
        conferirTamanho(tamanho);
        const canal_sftp::ArquivoDaFoto lido = co_await io(
            canal_sftp::lerArquivoDaFoto(cliente, caminho, FotoArquivosRuntime::kLimiteDoArquivo + 1));
        if (QDir::cleanPath(lido.realAntes) != caminho)
            recusar(u"O caminho mudou durante a captura de arquivos.");
        if (!lido.regular) recusar(u"O arquivo remoto mudou durante a captura.");
        conferirTamanho(lido.bytes.size());
        if (!lido.depois || !lido.depois->arquivo || lido.depois->tamanho != lido.bytes.size() ||
            QDir::cleanPath(lido.realDepois) != caminho)
            recusar(u"O arquivo remoto mudou durante a captura.");
        total += lido.bytes.size();
        ++arquivos;
        foto.conteudos.insert(caminho, lido.bytes);
    }
};

} // namespace

QCoro::Task<FotoArquivosRuntime> FotoArquivosRuntime::capturar(QString pasta,
                                                               std::shared_ptr<ClienteSsh> sftp,
                                                               std::function<void()> validar) {
    CapturaRemota c;
    c.inicioMs = relogio::agoraMs();
    c.cliente = std::move(sftp);
    c.validar = std::move(validar);
    if (!pasta.startsWith(u'/')) recusar(u"O projeto precisa ter um caminho absoluto.");
    c.raiz = QDir::cleanPath(pasta);
    c.foto.raiz = c.raiz;
    // The root and every folder above it, from the root up, must be folders themselves: a
    // link anywhere on the way could be turned elsewhere between two captures.
    for (QString p = c.raiz;;) {
        const std::optional<canal_sftp::AtributosRemotos> a =
            co_await c.io(canal_sftp::atributos(c.cliente, p));
        if (!a || !a->pasta || a->link) recusar(u"A raiz do projeto contém um link ou não existe.");
        if (p == u"/") break;
        const qsizetype barra = p.lastIndexOf(u'/');
        p = barra <= 0 ? u"/"_s : p.left(barra);
    }
    co_await c.pasta(c.raiz, QString(), 0);
    c.conferir();
    co_return std::move(c.foto);
}
