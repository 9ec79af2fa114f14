/*
 * Turns a source string (data: URI, local path, account media or web address) into a picture or a
 * file on disk, and draws pictures as conversation thumbnails and in a dark layer over the window.
 * A session key made of the local account, the account and its providers ties the parts together:
 * work that waits takes the key first and drops its result if the key has changed since. Both
 * widgets try the local reading first and otherwise start a detached coroutine that holds a
 * QPointer to them, then redraw when it ends. Web pictures share one cache by key and source;
 * account pictures keep their encoded bytes in an ImagemCompartilhada and their decoded form in a
 * second cache. Sensitive pictures carry a flag or a mark in the source, and stay blurred until
 * revealed and without copy or download even after that.
 */
#include "ui/arquivos/visualizador_de_imagens.h"

#include "ui/base/lumora_title_bar.h"

#include "core/ferramentas/midia_privada.h"
#include "core/registros/models_partes.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/avisos/imagem_publica_aviso.h"
#include "core/base/arquivo_atomico.h"
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_literal.h"
#include "data/store.h"
#include "equipe/miniaturas_compartilhadas.h"
#include "plataforma/abrir_externo.h"
#include "plataforma/pastas.h"
#include "plataforma/recursos.h"
#include "ui/arquivos/visualizador_midia.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/servicos_das_midias.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QBuffer>
#include <QCache>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFuture>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

#include <QCoro/QCoroFuture>

using namespace Qt::StringLiterals;

namespace visualizador_de_imagens {

namespace {

// Milliseconds for one whole web download, redirects included. baixarDaWeb hands each request only
// what is left of it, so four slow hops cannot add up to four full waits.
constexpr qint64 kLimiteDaFonteRemotaMs = 20'000;

// An absent value becomes the word "null", so the joined session key has the same number of parts
// whether or not there is an account or a provider.
QString ouNulo(const std::optional<QString>& v) {
    return v ? *v : u"null"_s;
}

// A data: URI's bytes (base64 or percent-encoded); none when it is not one.
std::optional<QByteArray> bytesDoDado(const QString& fonte) {
    if (!fonte.startsWith(u"data:"_s)) return std::nullopt;
    const qsizetype virgula = fonte.indexOf(u',');
    if (virgula < 0) return std::nullopt;
    // Skips the five characters of "data:". For "data:image/png;base64,AAAA" the comma is at 21,
    // so the head is the 16 characters "image/png;base64" and the payload is "AAAA".
    const QString cabeca = fonte.mid(5, virgula - 5);
    const QByteArray dados = fonte.mid(virgula + 1).toLatin1();
    if (cabeca.endsWith(u";base64"_s, Qt::CaseInsensitive)) {
        // Percent escapes are undone first, because a URI may write "+", "/" or "=" as "%2B",
        // "%2F" or "%3D". Decoding stops at the first bad character and gives none, so a damaged
        // payload is not taken for a shorter picture.
        auto r = QByteArray::fromBase64Encoding(QByteArray::fromPercentEncoding(dados),
                                                QByteArray::AbortOnBase64DecodingErrors);
        if (!r) return std::nullopt;
        return *r;
    }
    return QByteArray::fromPercentEncoding(dados);
}

// A local path or file URI made a path; empty for other kinds.
QString caminhoLocal(const QString& fonte) {
    // The known non-local kinds are ruled out first, because whatever is left comes back unchanged
    // as a path. The path is not checked to exist here; an empty source also gives an empty
    // result.
    if (fonteAutenticadaParaTeste(fonte) || fonteRemota(fonte) || fonte.startsWith(u"data:"_s)) return {};
    if (fonte.startsWith(u"file://"_s)) return QUrl(fonte).toLocalFile();
    return fonte;
}

// Throws once the session key is no longer the one taken at the start. An empty `sessao` function
// means the work is bound to no session and passes. It is called again after each step that can
// let the account change.
void conferir(const std::function<QString()>& sessao, const QString& chave) {
    if (sessao && sessao() != chave) throw FalhaDaFonte("sessão da mídia encerrada");
}

// Does nothing when the widget died during a wait. Earlier notices are hidden first, so the new
// one replaces them instead of queuing behind.
void avisar(const QPointer<QWidget>& tela, const DescricaoDoAviso& aviso) {
    if (!tela) return;
    AvisoNoTopo::esconderAvisos();
    AvisoNoTopo::avisarNoTopo(tela, aviso);
}

// A picker supplied by the services takes the place of the system dialog, and its answer is passed
// on as it is. The dialog reports a cancel as an empty string, which becomes none here.
std::optional<QString> ondeSalvar(QWidget* tela, const QString& sugerido,
                                  const ServicosDasMidias& midias = servicos_ui::midias()) {
    if (const auto& escolher = midias.ondeSalvar) return escolher(tela, sugerido);
    const QString escolhido = QFileDialog::getSaveFileName(tela, idioma::t(u"Salvar arquivo"_s), sugerido);
    if (escolhido.isEmpty()) return std::nullopt;
    return escolhido;
}

// The whole picture under a Gaussian blur of about `sigma` pixels.
QImage desfocada(const QImage& imagem, double sigma) {
    // A null picture is returned at once, since a painter cannot start on an image without size.
    // Otherwise the scene owns the item and the item owns the effect, so both go when the scene
    // ends.
    if (imagem.isNull()) return imagem;
    QGraphicsScene cena;
    auto* item = new QGraphicsPixmapItem(QPixmap::fromImage(imagem));
    auto* efeito = new QGraphicsBlurEffect;
    efeito->setBlurRadius(sigma * 2);
    efeito->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(efeito);
    cena.addItem(item);
    QImage r(imagem.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Black also shows through wherever the blur or the
    // picture is transparent.
    r.fill(Qt::black);
    QPainter p(&r);
    // The empty target means the whole of `r`; the source rectangle is the picture's own, so the
    // blur that spreads past its edges is cut off and the result keeps the size of the input.
    cena.render(&p, QRectF(), QRectF(0, 0, imagem.width(), imagem.height()));
    return r;
}

} // namespace

// Builds the session key, compared only for equality. With generation 3, no account and no
// providers it is "3|null|null|null|null|null". A change of account, of provider or of a
// provider's base address gives another key, which is what makes waiting work and shown pictures
// count as belonging to an old session.
QString _sessaoDaMidia(const SessaoDaConta& sessao, const Provedores& provedores, const Store& loja) {
    const auto& conta = sessao.conta();
    const auto sync = provedores.provedorDaSincronia();
    const auto casa = provedores.provedorDaCasa();
    const QStringList partes{
        QString::number(loja.geracaoContaLocal()),
        conta ? conta->id : u"null"_s,
        ouNulo(sync ? std::optional<QString>(sync->id) : std::nullopt),
        ouNulo(sync ? std::optional<QString>(sync->baseUrl) : std::nullopt),
        ouNulo(casa ? std::optional<QString>(casa->id) : std::nullopt),
        ouNulo(casa ? std::optional<QString>(casa->baseUrl) : std::nullopt),
    };
    return partes.join(u'|');
}

// The mark is the fragment, in upper or lower case: "x.png#Lumora-Sensitive" is marked,
// "x.png#topo" is not. A source that does not parse strictly as a URL counts as unmarked.
bool fonteMarcadaComoSensivelParaTeste(const QString& fonte) {
    const QUrl url(fonte, QUrl::StrictMode);
    return url.isValid() && url.hasFragment() && url.fragment().toLower() == u"lumora-sensitive"_s;
}

// Cuts the text at the last "#", so "x.png#lumora-sensitive" becomes "x.png". The string is cut
// rather than rebuilt from a QUrl, so the rest keeps its exact spelling, which matters because it
// serves as a path and as a cache key. An unmarked source keeps its own fragment.
QString fonteSemMarcaSensivelParaTeste(const QString& fonte) {
    if (!fonteMarcadaComoSensivelParaTeste(fonte)) return fonte;
    return fonte.left(fonte.lastIndexOf(u'#'));
}

bool fonteAutenticadaParaTeste(const QString& fonte) {
    return miniaturas_compartilhadas::ehMidiaCompartilhada(fonte) || models::ehFontePrivadaDeMidia(fonte);
}

// Picks the fetcher by the kind of source and gives none for a source of neither kind. `fonte` is
// taken by value because a coroutine resumes after its caller may have dropped the original
// string.
QCoro::Task<std::optional<QByteArray>> _baixarAutenticada(QString fonte) {
    if (miniaturas_compartilhadas::ehMidiaCompartilhada(fonte)) {
        std::optional<QByteArray> bytes = co_await miniaturas_compartilhadas::baixarMidiaCompartilhada(fonte);
        co_return bytes;
    }
    if (!models::ehFontePrivadaDeMidia(fonte)) co_return std::nullopt;
    std::optional<QByteArray> bytes = co_await midia_privada::baixarMidiaPrivadaDaConta(fonte);
    co_return bytes;
}

// Both http and https count as web sources. baixarDaWeb accepts https only, so an http picture
// ends with the refusal sentence instead of being tried as a local path.
bool fonteRemota(const QString& fonte) {
    const QUrl url(fonte);
    const QString esquema = url.scheme().toLower();
    return url.isValid() && (esquema == u"http"_s || esquema == u"https"_s);
}

// Tries the given name, then the source, then the MIME type, and always returns an extension.
// "relatorio.PDF" gives ".pdf" whatever the source is; a name without a usable ending falls
// through to the source.
QString extensaoParaTeste(const QString& fonte, const QString& mime, const std::optional<QString>& nome) {
    // One dot and 1 to 12 letters or digits, tested after lowering the case. The result becomes
    // part of a generated file name, so slashes, spaces and overlong endings from a message are
    // turned down here.
    static const QRegularExpression valida(u"^\\.[a-z0-9]{1,12}$"_s);
    auto de = [](const QString& caminho) -> QString {
        const QString base = caminho.section(u'/', -1);
        const qsizetype ponto = base.lastIndexOf(u'.');
        return ponto < 0 ? QString() : base.mid(ponto).toLower();
    };
    if (nome) {
        const QString e = de(*nome);
        if (valida.match(e).hasMatch()) return e;
    }
    const QUrl url(fonte);
    // With a scheme, only the URL's path is looked at, so "foto.png?w=300" at the end of a web
    // address still gives ".png". A plain path has no scheme and is used whole.
    const QString e = de(url.isValid() && !url.scheme().isEmpty() ? url.path() : fonte);
    if (valida.match(e).hasMatch()) return e;
    const QString m = mime.toLower();
    // Three picture types have their own ending; any other type, a blank one included, ends as
    // ".jpg".
    if (m == u"image/png"_s) return u".png"_s;
    if (m == u"image/webp"_s) return u".webp"_s;
    if (m == u"image/gif"_s) return u".gif"_s;
    return u".jpg"_s;
}

// Only the part after the last "/" of a given name is offered: "fotos/praia.png" becomes
// "praia.png". A missing or blank name gives "lumora-", the clock in milliseconds and the derived
// extension.
QString nomeSugerido(const QString& fonte, const QString& mime, const std::optional<QString>& nome) {
    if (nome && !nome->trimmed().isEmpty()) return nome->trimmed().section(u'/', -1);
    return u"lumora-"_s + QString::number(relogio::agoraMs()) + extensaoParaTeste(fonte, mime);
}

// Answers at once, without a wait, which is why the viewer and the thumbnail try it before any
// other way. None means that the source needs a download or that its bytes are not a readable
// picture; the caller tells the two apart by the kind of source.
std::optional<QImage> imagemLocalDaFonte(const QString& fonte) {
    QImage imagem;
    if (const auto dados = bytesDoDado(fonte)) {
        imagem.loadFromData(*dados);
    } else {
        const QString caminho = caminhoLocal(fonte);
        if (caminho.isEmpty()) return std::nullopt;
        imagem.load(caminho);
    }
    if (imagem.isNull()) return std::nullopt;
    return imagem;
}

// Follows redirects itself, one pinned request per hop, so that each new address goes through the
// same test as the first. It reports how it ended instead of throwing, and the caller chooses the
// words. With `soImagens` false the limits accept any content type.
QCoro::Task<ArquivoDaWeb> baixarDaWeb(QString fonte, qint64 maiorCorpo, bool soImagens) {
    QUrl url(fonte.trimmed(), QUrl::StrictMode);
    // Accepts https on port 443 only, with a host and without a user name or password. A literal
    // IP address must also be public; a host name cannot be judged before it is resolved, so it
    // passes this test.
    const auto aceita = [](const QUrl& u) {
        if (!u.isValid() || u.scheme().toLower() != u"https"_s || u.host().isEmpty() ||
            !u.userInfo().isEmpty())
            return false;
        if (u.port(443) != 443) return false;
        QHostAddress ip;
        return !(ip.setAddress(u.host()) && !ImagensPublicasDosAvisos::publico(ip));
    };
    if (!aceita(url)) co_return ArquivoDaWeb{ArquivoDaWeb::Fim::recusado};
    url.setFragment(QString());
    ImagensPublicasDosAvisos::Limites limites;
    limites.maiorCorpo = maiorCorpo;
    limites.prazoResolverMs = 3'000;
    limites.prazoConectarMs = 5'000;
    limites.qualquerTipo = !soImagens;
    const qint64 inicio = relogio::agoraMs();
    // Four requests at most: the first and three redirects. A fourth redirect leaves the loop and
    // ends as `falhou`.
    for (int salto = 0; salto <= 3; ++salto) {
        // Each hop gets the rest of the common time: after 12,500 ms, 7,500 ms remain. The floor
        // of 1 keeps the limit positive when the time has run out between two hops.
        limites.prazoTotalMs = std::max<qint64>(1, kLimiteDaFonteRemotaMs - (relogio::agoraMs() - inicio));
        const std::optional<ImagensPublicasDosAvisos::RespostaFixada> r =
            co_await ImagensPublicasDosAvisos::buscarFixado(url, limites);
        if (!r) {
            // A missing answer carries no reason, so the clock decides: at 20,000 ms or more it is
            // `esgotado`, before that `falhou`.
            const bool esgotado = relogio::agoraMs() - inicio >= kLimiteDaFonteRemotaMs;
            co_return ArquivoDaWeb{esgotado ? ArquivoDaWeb::Fim::esgotado : ArquivoDaWeb::Fim::falhou};
        }
        // A redirect may give a relative target, so it is resolved against the current address and
        // then tested again; a public page cannot lead on to http or to a private literal address.
        // A 3xx answer without a target is not followed and ends as `status`.
        if (r->status >= 300 && r->status < 400 && !r->local.isEmpty()) {
            const QUrl proxima = url.resolved(QUrl(QString::fromUtf8(r->local), QUrl::StrictMode));
            if (!aceita(proxima)) co_return ArquivoDaWeb{ArquivoDaWeb::Fim::recusado};
            url = proxima;
            url.setFragment(QString());
            continue;
        }
        // Only 200 counts as received; a 204 or a 404 ends as `status` with its number, for the
        // caller to report.
        co_return ArquivoDaWeb{r->status == 200 ? ArquivoDaWeb::Fim::recebido : ArquivoDaWeb::Fim::status,
                               r->status, r->tipo, r->corpo};
    }
    co_return ArquivoDaWeb{ArquivoDaWeb::Fim::falhou};
}

// Decoding is the real test that the answer is a picture. The received bytes travel with the
// decoded image, so a save can write the file as it came and not a new encoding. A failure returns
// a sentence ready to be shown, with a separate one for a refused address.
QCoro::Task<ImagemDaWeb> baixarImagemDaWeb(QString fonte, qint64 maiorCorpo) {
    const ArquivoDaWeb r = co_await baixarDaWeb(std::move(fonte), maiorCorpo, true);
    if (r.fim == ArquivoDaWeb::Fim::recusado)
        co_return ImagemDaWeb{std::nullopt, idioma::t(u"Este endereço de imagem não é permitido."_s)};
    QImage imagem;
    if (r.fim != ArquivoDaWeb::Fim::recebido || !imagem.loadFromData(r.corpo) || imagem.isNull())
        co_return ImagemDaWeb{std::nullopt, idioma::t(u"Não consegui carregar a imagem."_s)};
    co_return ImagemDaWeb{std::move(imagem), QString(), r.corpo};
}

namespace {

// The pictures kept per session key and source, counted in kilobytes.
QCache<QString, QImage>& imagensDaWeb() {
    // Costs are given in kilobytes, so 64 * 1024 allows 64 MB of decoded pixels. Past that the
    // least recently used pictures are deleted, so a pointer from object() must be copied before
    // anything else is inserted.
    static QCache<QString, QImage> cache(64 * 1024);
    return cache;
}

// Counts decoded pixels, not the size of the file: 1000 x 1000 at 4 bytes is 4,000,000 bytes, a
// cost of 3906. A 10 x 10 icon would divide down to 0 and is counted as 1, so that it still weighs
// on the limit.
int custoEmKb(const QImage& imagem) {
    return int(std::max<qint64>(1, imagem.sizeInBytes() / 1024));
}

} // namespace

// Downloads once per session key and source while the picture stays cached. Failures are not
// stored, so a later call tries again.
QCoro::Task<ImagemDaWeb> imagemDaWeb(QString fonte, QString chave, qint64 maiorCorpo) {
    const QString k = chave + u'|' + fonte;
    // A cached answer has no encoded bytes, only the picture. Code that writes a file therefore
    // calls baixarImagemDaWeb directly.
    if (const QImage* guardada = imagensDaWeb().object(k)) co_return ImagemDaWeb{*guardada, QString(), {}};
    ImagemDaWeb r = co_await baixarImagemDaWeb(fonte, maiorCorpo);
    // The cache takes ownership of the new QImage and deletes it at once if it costs more than the
    // whole limit. The function returns its own `r` for that reason, never the cached pointer.
    if (r.imagem) imagensDaWeb().insert(k, new QImage(*r.imagem), custoEmKb(*r.imagem));
    co_return r;
}

std::optional<QImage> imagemDaWebGuardada(const QString& fonte, const QString& chave) {
    if (const QImage* guardada = imagensDaWeb().object(chave + u'|' + fonte)) return *guardada;
    return std::nullopt;
}

void esquecerImagensDaWebParaTeste() {
    imagensDaWeb().clear();
}

QString pastaPrivadaParaTeste() {
    return pastas::noSuporte(u"imagens-privadas"_s);
}

// Fetches the picture again instead of using the cache, because it needs the bytes as received. It
// gives false for a failed download, folder or write, and does not let a write error reach the
// caller.
QCoro::Task<bool> salvarNaAreaPrivada(QString fonte) {
    const QString f = fonteSemMarcaSensivelParaTeste(fonte);
    const ImagemDaWeb r = co_await baixarImagemDaWeb(f, kMaiorImagemDaWeb);
    if (!r.imagem || r.bytes.isEmpty()) co_return false;
    const QString pasta = pastaPrivadaParaTeste();
    if (!QDir().mkpath(pasta)) co_return false;
    // The name is the SHA-256 of the content, so saving the same picture twice leads to one file
    // and two different pictures do not overwrite each other. The extension comes from the
    // unmarked source, else ".jpg".
    const QString nome =
        QString::fromLatin1(QCryptographicHash::hash(r.bytes, QCryptographicHash::Sha256).toHex()) +
        extensaoParaTeste(f, u"image/jpeg"_s);
    try {
        // Mode 0600 lets only the owner of the file read and write it.
        co_await ArquivoAtomico::gravarBytes(QDir(pasta).filePath(nome), r.bytes,
                                             ArquivoAtomico::Opcoes{.modoPosix = 0600});
    } catch (const std::exception&) {
        co_return false;
    }
    co_return true;
}

// Gives a path that can be read as a file, or throws FalhaDaFonte. A local source returns its own
// path, so the caller holds the original and must not change or delete it; any other source is
// written to a new file in the temporary folder, which outlives this call.
QCoro::Task<QString> arquivoDaFonteNaSessao(QString fonte, QString mime, std::optional<QString> nome,
                                            std::function<QString()> sessao) {
    // Taken before the first wait: this is the key that every later check compares with.
    const QString chave = sessao ? sessao() : QString();
    if (const QString caminho = caminhoLocal(fonte); !caminho.isEmpty() || fonte.isEmpty()) {
        // An empty source enters this branch as well, so it fails here as a missing file. Folders
        // and paths that do not exist fail the same way.
        if (caminho.isEmpty() || !QFileInfo(caminho).isFile()) throw FalhaDaFonte("arquivo ausente");
        conferir(sessao, chave);
        co_return caminho;
    }
    QByteArray bytes;
    if (const auto dados = bytesDoDado(fonte)) {
        bytes = *dados;
    } else if (fonteAutenticadaParaTeste(fonte)) {
        const std::optional<QByteArray> baixados = co_await _baixarAutenticada(fonte);
        if (!baixados) throw FalhaDaFonte("acesso indisponível");
        bytes = *baixados;
    } else if (fonteRemota(fonte) && mime.trimmed().toLower().startsWith(u"image/"_s)) {
        // A web image is saved or shared as it is drawn: through the pinned public fetcher, so
        // a link in an answer never reaches this computer or its network.
        const ImagemDaWeb r = co_await baixarImagemDaWeb(fonte, kMaiorImagemDaWeb);
        if (!r.imagem || r.bytes.isEmpty()) throw FalhaDaFonte(r.erro.toStdString());
        bytes = r.bytes;
    } else if (fonteRemota(fonte)) {
        // Any other web file (a document of the media viewer) comes the same way: https to a
        // checked public address, no credentials, 20 s, at most kMaiorArquivoDaWeb bytes.
        const ArquivoDaWeb r = co_await baixarDaWeb(fonte, kMaiorArquivoDaWeb, false);
        // Only `recebido` goes on to the write; each other ending throws its own reason, which the
        // callers log.
        switch (r.fim) {
        case ArquivoDaWeb::Fim::recebido:
            break;
        case ArquivoDaWeb::Fim::status:
            throw FalhaDaFonte("HTTP " + std::to_string(r.status));
        case ArquivoDaWeb::Fim::recusado:
            throw FalhaDaFonte("endereço não permitido");
        case ArquivoDaWeb::Fim::esgotado:
            throw FalhaDaFonte("tempo esgotado ao baixar o arquivo");
        case ArquivoDaWeb::Fim::falhou:
            throw FalhaDaFonte("não consegui baixar o arquivo");
        }
        bytes = r.corpo;
    } else {
        throw FalhaDaFonte("arquivo ausente");
    }
    // Whichever way the bytes came, the key is compared before they reach the disk, so a download
    // that ended after a change of account leaves no file.
    conferir(sessao, chave);
    const QString pasta = QDir::tempPath();
    conferir(sessao, chave);
    // The clock in microseconds keeps the names of successive files apart, and the derived
    // extension lets the file's type still be told from its name.
    const QString destino = QDir(pasta).filePath(u"lumora-arquivo-"_s + QString::number(relogio::agoraUs()) +
                                                 extensaoParaTeste(fonte, mime, nome));
    // QSaveFile writes beside the target and renames on commit. If opening, a complete write or
    // the commit fails, nothing is left under the final name.
    QSaveFile saida(destino);
    if (!saida.open(QIODevice::WriteOnly) || saida.write(bytes) != bytes.size() || !saida.commit())
        throw FalhaDaFonte("não consegui gravar o arquivo");
    // The last comparison comes after the file exists, so here the file has to be removed before
    // the failure is thrown.
    if (sessao && sessao() != chave) {
        QFile::remove(destino);
        throw FalhaDaFonte("sessão da mídia encerrada");
    }
    co_return destino;
}

// Resolves the source to a file, asks where to save and copies it there. False means cancelled or
// failed; only a failure shows a notice, and only while the widget lives and the session is the
// same.
QCoro::Task<bool> baixarArquivoNaSessao(QWidget* contexto, QString origem, QString mime, QString nome,
                                        std::function<QString()> sessao) {
    QPointer<QWidget> tela = contexto;
    const QString chave = sessao ? sessao() : QString();
    const auto vale = [&] { return tela && (!sessao || sessao() == chave); };
    try {
        const std::optional<QString> comNome = nome.isEmpty() ? std::nullopt : std::optional(nome);
        const QString local = co_await arquivoDaFonteNaSessao(origem, mime, comNome, sessao);
        conferir(sessao, chave);
        const std::optional<QString> destino = ondeSalvar(tela, nomeSugerido(origem, mime, comNome));
        if (!destino) co_return false;
        // The person may keep the save dialog open for long, and the system dialog runs its own
        // event loop, so the account can change meanwhile. The key is compared again before
        // anything is written.
        conferir(sessao, chave);
        // When a local file is saved onto itself there is nothing to copy, and removing the target
        // would delete the only copy. For other targets the old file goes first, because
        // QFile::copy refuses to overwrite.
        if (QFileInfo(*destino).absoluteFilePath() != QFileInfo(local).absoluteFilePath()) {
            QFile::remove(*destino);
            if (!QFile::copy(local, *destino)) throw FalhaDaFonte("não consegui copiar o arquivo");
        }
        if (vale()) {
            DescricaoDoAviso aviso = DescricaoDoAviso::deTexto(
                destino->isEmpty() ? idioma::t(u"Arquivo salvo"_s)
                                   : idioma::t(u"Arquivo salvo"_s) + u": "_s + *destino);
            aviso.duracaoMs = 2000;
            avisar(tela, aviso);
        }
        co_return true;
    } catch (const std::exception& e) {
        qDebug().noquote() << u"baixarArquivo: "_s + QString::fromUtf8(e.what());
        if (vale()) avisar(tela, DescricaoDoAviso::deTexto(idioma::t(u"Não consegui salvar o arquivo"_s)));
        co_return false;
    }
}

// Brings the source to a local file and then offers to save it. The local path is passed on as the
// origin, so the second call takes its local branch and downloads nothing again. A failure of the
// first step has its own sentence here; later ones are reported by baixarArquivoNaSessao.
QCoro::Task<bool> compartilharArquivoNaSessao(QWidget* contexto, QString origem, QString mime, QString nome,
                                              std::function<QString()> sessao) {
    QPointer<QWidget> tela = contexto;
    const QString chave = sessao ? sessao() : QString();
    const auto vale = [&] { return tela && (!sessao || sessao() == chave); };
    QString local;
    try {
        const std::optional<QString> comNome = nome.isEmpty() ? std::nullopt : std::optional(nome);
        local = co_await arquivoDaFonteNaSessao(origem, mime, comNome, sessao);
        conferir(sessao, chave);
    } catch (const std::exception& e) {
        qDebug().noquote() << u"compartilharArquivo: "_s + QString::fromUtf8(e.what());
        if (vale())
            avisar(tela, DescricaoDoAviso::deTexto(idioma::t(u"Não consegui compartilhar o arquivo"_s)));
        co_return false;
    }
    if (!vale()) co_return false;
    const bool salvo = co_await baixarArquivoNaSessao(tela, local, mime, nome, sessao);
    co_return salvo;
}

// Opens the layer as a child of the top-level window and returns only when it ends. `sessao` and
// `provedores` are kept by reference in the viewer and must outlive it.
QCoro::Task<> abrirImagemCom(QWidget* contexto, QStringList fontes, int inicio, OpcoesDoVisualizador opcoes,
                             const SessaoDaConta& sessao, const Provedores& provedores) {
    if (!contexto || fontes.isEmpty()) co_return;
    QWidget* janela = contexto->window();
    auto* visualizador =
        new VisualizadorDeImagens(std::move(fontes), inicio, std::move(opcoes), sessao, provedores, janela);
    // The signal's lambda shares ownership of the promise, so it stays alive as long as the
    // connection does. The viewer emits `fechou` exactly once, from fechar() or from its
    // destructor, so the wait also ends when the window is destroyed.
    auto fim = std::make_shared<QPromise<void>>();
    fim->start();
    QFuture<void> futuro = fim->future();
    QObject::connect(visualizador, &VisualizadorDeImagens::fechou, [fim] { fim->finish(); });
    // Under the window's title bar: its own controls (close, maximise) stay in reach.
    visualizador->setGeometry(LumoraTitleBar::areaSobABarra(janela));
    visualizador->show();
    visualizador->raise();
    visualizador->setFocus();
    co_await futuro;
}

// The button has no parent; the caller's layout or a setParent takes it over. The disabled drawing
// is the same icon at alpha 70, so an arrow at the end of the list looks faint.
QToolButton* botaoSobreOEscuro(const QString& icone, const QString& dica, const QString& nome) {
    auto* b = new QToolButton;
    b->setObjectName(nome);
    QIcon desenho = recursos::iconeDaInterface(icone, Qt::white);
    desenho.addPixmap(recursos::iconeDaInterface(icone, QColor(255, 255, 255, 70)).pixmap(22, 22),
                      QIcon::Disabled);
    b->setIcon(desenho);
    b->setIconSize(QSize(22, 22));
    b->setToolTip(dica);
    b->setAccessibleName(dica);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    // Clicking a button does not take the keyboard focus, so the arrow keys and Escape go on
    // reaching the viewer.
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(
        u"QToolButton { background: transparent; border: none; border-radius: 18px; padding: 7px; }"
        u"QToolButton:hover { background: rgba(255,255,255,0.14); }"
        u"QToolButton:disabled { background: transparent; }"
        u"QToolButton::menu-indicator { image: none; }"_s);
    return b;
}

} // namespace visualizador_de_imagens

namespace visualizador_de_imagens {

namespace {

// Decoded pictures of authenticated sources, by session key, source and width, counted in
// kilobytes; each one's element evicts it when its session or source changes and at its end.
QCache<QString, QImage>& imagensAutenticadas() {
    // Room for 32 MB of decoded pixels. Losing an entry costs only time: the ImagemCompartilhada
    // keeps the encoded bytes and decodes them again.
    static QCache<QString, QImage> cache(32 * 1024);
    return cache;
}

} // namespace

int imagensAutenticadasNaMemoriaParaTeste() {
    return int(imagensAutenticadas().size());
}

} // namespace visualizador_de_imagens

// ---- The authenticated picture

ImagemCompartilhada::ImagemCompartilhada(QString fonte, std::optional<int> largura,
                                         const SessaoDaConta& sessao, const Provedores& provedores,
                                         QObject* pai)
    : QObject(pai), _fonte(std::move(fonte)), _largura(largura), _sessao(sessao), _provedores(provedores) {
    // The session key depends on both objects, so a change in either one leads to the same check.
    connect(&_sessao, &SessaoDaConta::mudou, this, &ImagemCompartilhada::conferirSessao);
    connect(&_provedores, &Provedores::mudou, this, &ImagemCompartilhada::conferirSessao);
    // Its `mudou` is emitted before the creator can connect, so the creator has to read estado()
    // after connecting.
    _carregar();
}

ImagemCompartilhada::~ImagemCompartilhada() {
    // Takes the decoded picture out of the shared cache, which would otherwise outlive this
    // object.
    _descartar();
}

// The width is part of the key, so the thumbnail's picture, limited to 680 pixels (twice 340), and
// the viewer's unlimited one ("null") are kept apart for the same source.
QString ImagemCompartilhada::_chaveDaImagem() const {
    return _chave + u'|' + _fonte + u'|' + (_largura ? QString::number(*_largura) : u"null"_s);
}

// Must run before `_chave` or `_fonte` changes: the cache key is built from them, and afterwards
// the old picture could no longer be found.
void ImagemCompartilhada::_descartar() {
    visualizador_de_imagens::imagensAutenticadas().remove(_chaveDaImagem());
    _bytes.reset();
}

void ImagemCompartilhada::definirFonte(QString fonte) {
    if (fonte == _fonte) return;
    _descartar();
    _fonte = std::move(fonte);
    _carregar();
}

// The signals also come for changes that do not touch the media session. An unchanged key keeps
// the picture; a new one drops it and loads again.
void ImagemCompartilhada::conferirSessao() {
    if (visualizador_de_imagens::_sessaoDaMidia(_sessao, _provedores) == _chave) return;
    _carregar();
}

// Decodes on demand and fills the cache from a const method. None unless the state is `pronta` and
// the bytes can be read as a picture.
std::optional<QImage> ImagemCompartilhada::imagem() const {
    if (_estado != Estado::pronta || !_bytes) return std::nullopt;
    if (const QImage* guardada = visualizador_de_imagens::imagensAutenticadas().object(_chaveDaImagem()))
        return *guardada;
    QBuffer dados;
    dados.setData(*_bytes);
    QImageReader leitor(&dados);
    // The reader scales while it decodes, so the full-size pixels need not be returned. INT_MAX as
    // height leaves the width as the only limit: 4000 x 3000 with a width of 680 gives 680 x 510.
    // Narrower pictures keep their size.
    if (_largura && leitor.size().isValid() && leitor.size().width() > *_largura)
        leitor.setScaledSize(leitor.size().scaled(QSize(*_largura, INT_MAX), Qt::KeepAspectRatio));
    QImage imagem = leitor.read();
    if (imagem.isNull()) return std::nullopt;
    visualizador_de_imagens::imagensAutenticadas().insert(
        _chaveDaImagem(), new QImage(imagem), int(std::max<qint64>(1, imagem.sizeInBytes() / 1024)));
    return imagem;
}

void ImagemCompartilhada::_carregar() {
    _descartar();
    _chave = visualizador_de_imagens::_sessaoDaMidia(_sessao, _provedores);
    _estado = Estado::carregando;
    // Numbers this load. A reply whose number is no longer the latest is dropped, even if the
    // source and the key have gone back to the same values in between.
    const quint64 pedido = ++_pedido;
    ++*_emCurso;
    // The lambda captures nothing and gets its data as parameters, because those are copied into
    // the coroutine frame while captures would die with the lambda. The counter is shared, so it
    // can be lowered even after this object is gone.
    auto tarefa = [](QPointer<ImagemCompartilhada> eu, QString fonte, QString chave, quint64 pedido,
                     std::shared_ptr<int> emCurso) -> QCoro::Task<> {
        std::optional<QByteArray> bytes = co_await visualizador_de_imagens::_baixarAutenticada(fonte);
        --*emCurso;
        // A load that was discarded meanwhile (another session, another source) gives nothing.
        if (!eu || eu->_pedido != pedido) co_return;
        // The key is worked out again from the live objects: the account may have changed before
        // the signal's own check ran. Bytes of another session are dropped and the state becomes
        // `falhou`.
        if (eu->_fonte != fonte ||
            visualizador_de_imagens::_sessaoDaMidia(eu->_sessao, eu->_provedores) != chave)
            bytes.reset();
        eu->_bytes = std::move(bytes);
        eu->_estado = eu->_bytes ? Estado::pronta : Estado::falhou;
        // Decodes at once, so that bytes that are not a picture end as `falhou` before anyone is
        // told. For good bytes this also fills the cache that the first drawing reads.
        if (eu->_bytes && !eu->imagem()) {
            eu->_bytes.reset();
            eu->_estado = Estado::falhou;
        }
        Q_EMIT eu->mudou();
    };
    assincrono::soltar(tarefa(this, _fonte, _chave, pedido, _emCurso), u"[imagem autenticada]"_s);
    Q_EMIT mudou();
}

// ---- The viewer

VisualizadorDeImagens::VisualizadorDeImagens(QStringList fontes, int inicio,
                                             visualizador_de_imagens::OpcoesDoVisualizador opcoes,
                                             const SessaoDaConta& sessao, const Provedores& provedores,
                                             QWidget* pai)
    : QWidget(pai), _fontes(std::move(fontes)), _opcoes(std::move(opcoes)), _sessao(sessao),
      _provedores(provedores), _chave(visualizador_de_imagens::_sessaoDaMidia(sessao, provedores)),
      _reveladas(_opcoes.reveladas), _atual(std::clamp(inicio, 0, std::max(0, int(_fontes.size()) - 1))) {
    setObjectName(u"lightbox-imagem"_s);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground, false);
    // The layer follows its window's size.
    if (pai) pai->installEventFilter(this);
    connect(&_sessao, &SessaoDaConta::mudou, this, &VisualizadorDeImagens::conferirSessao);
    connect(&_provedores, &Provedores::mudou, this, &VisualizadorDeImagens::conferirSessao);
    // The widgets must exist before the page is drawn. The start index was held to the list: 9
    // with three sources gives 2, and an empty list gives 0, for which `_fontes.value` returns an
    // empty source.
    _montar();
    _mostrarPagina();
}

VisualizadorDeImagens::~VisualizadorDeImagens() {
    // Covers the end that does not pass through fechar(), such as the window being destroyed:
    // without this signal abrirImagemCom would wait on.
    if (!_avisouFim) {
        _avisouFim = true;
        Q_EMIT fechou();
    }
}

// Builds three bands once: the top bar, the page between its two arrows, and the foot with caption
// and actions. Texts and visibility are left to _mostrarPagina, which sets them again for each
// page.
void VisualizadorDeImagens::_montar() {
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    _barraDoTopo = new QWidget;
    _barraDoTopo->setObjectName(u"lightbox-barra"_s);
    auto* topo = new QHBoxLayout(_barraDoTopo);
    topo->setContentsMargins(tema::espaco::p, tema::espaco::p, tema::espaco::p, tema::espaco::p);
    auto* fechar =
        visualizador_de_imagens::botaoSobreOEscuro(u"fechar"_s, idioma::t(u"Fechar"_s), u"fechar-lightbox"_s);
    connect(fechar, &QToolButton::clicked, this, &VisualizadorDeImagens::fechar);
    topo->addWidget(fechar);
    _posicao = componentes::textoSimples(QString(), tema::tamanhoDe(tema::Papel::corpo), Qt::white);
    _posicao->setObjectName(u"posicao-lightbox"_s);
    topo->addWidget(_posicao);
    topo->addStretch();
    _baixar = visualizador_de_imagens::botaoSobreOEscuro(u"baixar"_s, idioma::t(u"Baixar imagem"_s),
                                                         u"baixar-imagem-lightbox"_s);
    connect(_baixar, &QToolButton::clicked, this, &VisualizadorDeImagens::baixar);
    topo->addWidget(_baixar);
    coluna->addWidget(_barraDoTopo);

    auto* meio = new QWidget;
    auto* linha = new QHBoxLayout(meio);
    linha->setContentsMargins(tema::espaco::p, 0, tema::espaco::p, 0);
    _anterior = visualizador_de_imagens::botaoSobreOEscuro(u"voltar"_s, idioma::t(u"Anterior"_s),
                                                           u"imagem-anterior"_s);
    connect(_anterior, &QToolButton::clicked, this, [this] { mover(-1); });
    linha->addWidget(_anterior, 0, Qt::AlignVCenter);
    _area = new QScrollArea;
    _area->setObjectName(u"pagina-lightbox"_s);
    _area->setFrameShape(QFrame::NoFrame);
    _area->setAlignment(Qt::AlignCenter);
    _area->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    _area->viewport()->setAutoFillBackground(false);
    auto* palco = new QWidget;
    auto* pilha = new QGridLayout(palco);
    pilha->setContentsMargins(0, 0, 0, 0);
    _imagem = new QLabel;
    _imagem->setObjectName(u"imagem-lightbox"_s);
    _imagem->setAlignment(Qt::AlignCenter);
    // A web image's failure sentence is shown as it is, never as markup.
    _imagem->setTextFormat(Qt::PlainText);
    _imagem->setStyleSheet(u"color: rgba(255,255,255,0.78); background: transparent;"_s);
    pilha->addWidget(_imagem, 0, 0, Qt::AlignCenter);
    _revelar = new QPushButton(idioma::t(u"Ver conteúdo sensível"_s));
    _revelar->setIcon(recursos::iconeDaInterface(u"olho"_s, Qt::white));
    _revelar->setCursor(Qt::PointingHandCursor);
    _revelar->setStyleSheet(u"QPushButton { color: white; background: rgba(255,255,255,0.18); border: none; "
                            u"border-radius: 18px; padding: 9px 18px; font-weight: 600; }"
                            u"QPushButton:hover { background: rgba(255,255,255,0.28); }"_s);
    connect(_revelar, &QPushButton::clicked, this, [this] { revelar(_atual); });
    // Same grid cell as the picture, so the button lies over its centre.
    pilha->addWidget(_revelar, 0, 0, Qt::AlignCenter);
    _area->setWidget(palco);
    // The viewport changes size when the foot or the arrows appear, not only with the window; the
    // filter then fits the picture again.
    _area->viewport()->installEventFilter(this);
    // The stage grows to the viewport, which keeps a small picture centred, while a zoomed one
    // larger than the viewport can be scrolled.
    _area->setWidgetResizable(true);
    linha->addWidget(_area, 1);
    _proxima = visualizador_de_imagens::botaoSobreOEscuro(u"avancar"_s, idioma::t(u"Próxima"_s),
                                                          u"imagem-proxima"_s);
    connect(_proxima, &QToolButton::clicked, this, [this] { mover(1); });
    linha->addWidget(_proxima, 0, Qt::AlignVCenter);
    coluna->addWidget(meio, 1);

    _barraDeBaixo = new QWidget;
    _barraDeBaixo->setObjectName(u"lightbox-rodape"_s);
    _barraDeBaixo->setAttribute(Qt::WA_StyledBackground);
    _barraDeBaixo->setStyleSheet(u"#lightbox-rodape { background: rgba(0,0,0,0.55); }"_s);
    auto* baixo = new QVBoxLayout(_barraDeBaixo);
    baixo->setContentsMargins(tema::espaco::g, tema::espaco::p, tema::espaco::g, tema::espaco::p);
    baixo->setSpacing(tema::espaco::xs);
    _legenda = componentes::textoSimples(QString(), tema::tamanhoDe(tema::Papel::corpo), Qt::white);
    _legenda->setObjectName(u"legenda-lightbox"_s);
    _legenda->setAlignment(Qt::AlignHCenter);
    _legenda->setWordWrap(true);
    baixo->addWidget(_legenda);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    auto* menos = visualizador_de_imagens::botaoSobreOEscuro(u"reduzir"_s, idioma::t(u"Diminuir zoom"_s),
                                                             u"diminuir-zoom-lightbox"_s);
    // The two steps undo each other, 0.8 * 1.25 = 1, so one step in and one out return to the same
    // size.
    connect(menos, &QToolButton::clicked, this, [this] { ampliar(0.8); });
    botoes->addWidget(menos);
    auto* mais = visualizador_de_imagens::botaoSobreOEscuro(u"ampliar"_s, idioma::t(u"Aumentar zoom"_s),
                                                            u"aumentar-zoom-lightbox"_s);
    connect(mais, &QToolButton::clicked, this, [this] { ampliar(1.25); });
    botoes->addWidget(mais);
    _copiar = visualizador_de_imagens::botaoSobreOEscuro(u"copiar"_s, idioma::t(u"Copiar"_s),
                                                         u"copiar-imagem-lightbox"_s);
    connect(_copiar, &QToolButton::clicked, this, &VisualizadorDeImagens::copiar);
    botoes->addWidget(_copiar);
    _abrirArquivo = visualizador_de_imagens::botaoSobreOEscuro(u"play"_s, idioma::t(u"Abrir arquivo"_s),
                                                               u"abrir-arquivo-lightbox"_s);
    connect(_abrirArquivo, &QToolButton::clicked, this, &VisualizadorDeImagens::abrirArquivo);
    botoes->addWidget(_abrirArquivo);
    _abrirOrigem = visualizador_de_imagens::botaoSobreOEscuro(u"abrirFora"_s, idioma::t(u"Abrir origem"_s),
                                                              u"origem-imagem-lightbox"_s);
    connect(_abrirOrigem, &QToolButton::clicked, this, &VisualizadorDeImagens::abrirOrigem);
    botoes->addWidget(_abrirOrigem);
    botoes->addStretch();
    baixo->addLayout(botoes);
    coluna->addWidget(_barraDeBaixo);
}

// Per-entry lists may be absent or shorter than the list of sources. With two captions for three
// sources, the third page gets `fallback`.
QString VisualizadorDeImagens::_em(const std::optional<QStringList>& lista, const QString& fallback) const {
    if (!lista || lista->size() < _atual + 1) return fallback;
    return lista->at(_atual);
}

QString VisualizadorDeImagens::_mimeAtual() const {
    return _em(_opcoes.mimes, _opcoes.mime);
}

// Reads only the flags in the options, not the mark in a source; ImagemDaConversa::ativar folds
// the mark into these flags before it strips it. A missing list or an index outside it means not
// sensitive.
bool VisualizadorDeImagens::sinalizadaSensivel(int indice) const {
    return _opcoes.sensiveis && indice >= 0 && indice < _opcoes.sensiveis->size() &&
           _opcoes.sensiveis->at(indice);
}

// Goes false once the entry is revealed, while sinalizadaSensivel stays true. The blur follows
// this method; copying and downloading follow the other, so they stay withheld after a reveal.
bool VisualizadorDeImagens::protegida(int indice) const {
    return sinalizadaSensivel(indice) && !_reveladas.contains(indice);
}

// Redraws the whole page from the current state and is called after each change of index, zoom,
// reveal, size or loaded picture. It may return early while a picture loads; the end of that load
// calls it again.
void VisualizadorDeImagens::_mostrarPagina() {
    const bool varias = _fontes.size() > 1;
    _posicao->setVisible(varias && !_fechado);
    _posicao->setText(QString::number(_atual + 1) + u' ' + idioma::t(u"de"_s) + u' ' +
                      QString::number(_fontes.size()));
    // After the session has ended only the close button is left over the dark layer: no picture,
    // caption or action of the old session can be reached.
    if (_fechado) {
        for (QWidget* w : {static_cast<QWidget*>(_baixar), static_cast<QWidget*>(_anterior),
                           static_cast<QWidget*>(_proxima), static_cast<QWidget*>(_area),
                           static_cast<QWidget*>(_barraDeBaixo)})
            w->hide();
        return;
    }
    _baixar->setVisible(!sinalizadaSensivel(_atual));
    _anterior->setVisible(varias);
    _proxima->setVisible(varias);
    _anterior->setEnabled(_atual >= 1);
    _proxima->setEnabled(_atual < _fontes.size() - 1);
    _legenda->setVisible(_opcoes.legendas.has_value());
    _legenda->setText(_em(_opcoes.legendas, QString()));
    _copiar->setVisible(!protegida(_atual) && !sinalizadaSensivel(_atual));
    _abrirArquivo->setVisible(_opcoes.arquivos.has_value() && !_mimeAtual().startsWith(u"image/"_s));
    const QUrl origem(_em(_opcoes.origens, QString()));
    const QString esquema = origem.scheme().toLower();
    _abrirOrigem->setVisible(origem.isValid() && (esquema == u"http"_s || esquema == u"https"_s));

    const QString fonte = _fontes.value(_atual);
    const bool escondida = protegida(_atual);
    _revelar->setObjectName(u"revelar-lightbox-"_s + QString::number(_atual));
    _revelar->setVisible(escondida);
    // Before the first layout the viewport has no size, so 640 x 480 stands in; the viewport's
    // resize event brings the real fit.
    const QSize caixa = _area->viewport()->size().isEmpty() ? QSize(640, 480) : _area->viewport()->size();
    if (fonte.isEmpty()) {
        _imagem->setPixmap(
            recursos::iconeDaInterface(u"arquivo"_s, QColor(255, 255, 255, 200)).pixmap(96, 96));
        return;
    }
    const QString semMarca = visualizador_de_imagens::fonteSemMarcaSensivelParaTeste(fonte);
    std::optional<QImage> imagem = visualizador_de_imagens::imagemLocalDaFonte(semMarca);
    if (!imagem && visualizador_de_imagens::fonteAutenticadaParaTeste(semMarca)) {
        ImagemCompartilhada* autenticada = _autenticadaDe(semMarca);
        // The connection made in _autenticadaDe redraws this page when the state changes, so it is
        // enough to show the loading text and leave.
        if (autenticada->estado() == ImagemCompartilhada::Estado::carregando) {
            _imagem->setPixmap(QPixmap());
            _imagem->setText(idioma::t(u"Carregando imagem…"_s));
            return;
        }
        imagem = autenticada->imagem();
    }
    if (!imagem && visualizador_de_imagens::fonteRemota(semMarca)) {
        imagem = visualizador_de_imagens::imagemDaWebGuardada(semMarca, _chave);
        if (!imagem) {
            _imagem->setPixmap(QPixmap());
            const QString erro = _errosDaWeb.value(semMarca);
            _imagem->setText(erro.isEmpty() ? idioma::t(u"Carregando imagem…"_s) : erro);
            // Starts a download only when no error is on record for the source. The error stays
            // for the life of this viewer, so a resize does not send a failed request again.
            if (erro.isEmpty()) _carregarDaWeb(semMarca);
            return;
        }
    }
    _imagem->setText(QString());
    if (!imagem) {
        _imagem->setPixmap(
            recursos::iconeDaInterface(u"imagemRiscada"_s, QColor(255, 255, 255, 110)).pixmap(48, 48));
        return;
    }
    // Fitted down to the page, never blown up past its own size: a small picture shows as it is.
    const bool cabe = imagem->width() <= caixa.width() && imagem->height() <= caixa.height();
    QImage vista = cabe ? *imagem : imagem->scaled(caixa, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Zooms from the original and not from the fitted copy, which keeps the detail: 4000 x 3000 on
    // an 800 x 600 page is fitted to 800 x 600, and at 1.5 it is drawn anew at 1200 x 900.
    if (_escala != 1.0)
        vista = imagem->scaled(vista.size() * _escala, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (escondida) {
        // Blurs after scaling, so the strength is measured in pixels on screen and does not fade
        // for a large original shrunk to the page. A black cover of alpha 117 goes on top.
        vista = visualizador_de_imagens::desfocada(vista, 28);
        QPainter p(&vista);
        p.fillRect(vista.rect(), QColor(0, 0, 0, int(255 * 0.46)));
    }
    _imagem->setPixmap(QPixmap::fromImage(vista));
}

void VisualizadorDeImagens::_carregarDaWeb(const QString& fonte) {
    // _mostrarPagina asks again at each redraw while the picture is on its way; this keeps it to
    // one download per source.
    if (_carregando.contains(fonte)) return;
    _carregando.insert(fonte);
    auto carregar = [](QPointer<VisualizadorDeImagens> eu, QString fonte, QString chave) -> QCoro::Task<> {
        const visualizador_de_imagens::ImagemDaWeb r =
            co_await visualizador_de_imagens::imagemDaWeb(fonte, chave);
        // Shown only while this viewer is open for the session that asked.
        if (!eu || eu->_fechado || eu->_chave != chave) co_return;
        eu->_carregando.remove(fonte);
        if (!r.imagem) eu->_errosDaWeb.insert(fonte, r.erro);
        // Redraws only if the person is still on that page. Otherwise the picture waits in the
        // cache, or the error in `_errosDaWeb`, for when the page is shown.
        if (visualizador_de_imagens::fonteSemMarcaSensivelParaTeste(eu->_fontes.value(eu->_atual)) == fonte)
            eu->_mostrarPagina();
    };
    assincrono::soltar(carregar(this, fonte, _chave), u"[visualizador] imagem da web"_s);
}

// One loader per source for the life of the viewer, so going back to a page does not download it
// again. No width is given, because zooming needs the full picture.
ImagemCompartilhada* VisualizadorDeImagens::_autenticadaDe(const QString& fonte) {
    if (ImagemCompartilhada* ja = _autenticadas.value(fonte)) return ja;
    auto* nova = new ImagemCompartilhada(fonte, std::nullopt, _sessao, _provedores, this);
    _autenticadas.insert(fonte, nova);
    connect(nova, &ImagemCompartilhada::mudou, this, [this, fonte] {
        if (!_fechado &&
            visualizador_de_imagens::fonteSemMarcaSensivelParaTeste(_fontes.value(_atual)) == fonte)
            _mostrarPagina();
    });
    return nova;
}

// Stops at both ends instead of going round: -1 on the first page stays at 0. The zoom belongs to
// the page being left, so it goes back to 1.0.
void VisualizadorDeImagens::mover(int d) {
    if (_fechado || _fontes.isEmpty()) return;
    const int alvo = std::clamp(_atual + d, 0, int(_fontes.size()) - 1);
    _escala = 1.0;
    _atual = alvo;
    _mostrarPagina();
}

void VisualizadorDeImagens::ampliar(double fator) {
    if (_fechado) return;
    // 1.0 is the fitted size and the lowest zoom. From there seven steps of 1.25 give about 4.77
    // and the eighth is held at 5.0.
    _escala = std::clamp(_escala * fator, 1.0, 5.0);
    _mostrarPagina();
}

// Remembers the entry by its index, so it stays revealed when the person moves away and comes
// back.
void VisualizadorDeImagens::revelar(int indice) {
    if (_fechado) return;
    _reveladas.insert(indice);
    _mostrarPagina();
}

// Copies what has already been loaded and starts no download, so a picture still on its way ends
// in the failure notice.
void VisualizadorDeImagens::copiar() {
    if (_fechado || protegida(_atual) || sinalizadaSensivel(_atual)) return;
    const QString fonte = _fontes.value(_atual);
    // An entry that is not a picture (a video shown by its cover): its file's source text.
    if (!_mimeAtual().startsWith(u"image/"_s)) {
        QApplication::clipboard()->setText(_em(_opcoes.arquivos, fonte));
        return;
    }
    const QString semMarca = visualizador_de_imagens::fonteSemMarcaSensivelParaTeste(fonte);
    std::optional<QImage> imagem = visualizador_de_imagens::imagemLocalDaFonte(semMarca);
    // The order follows the cost: a local reading, then the web cache, then an account picture
    // that this viewer has already asked for.
    if (!imagem) imagem = visualizador_de_imagens::imagemDaWebGuardada(semMarca, _chave);
    if (const ImagemCompartilhada* autenticada = _autenticadas.value(semMarca); !imagem && autenticada)
        imagem = autenticada->imagem();
    if (!imagem) {
        AvisoNoTopo::avisarNoTopo(this, idioma::t(u"Não consegui copiar a imagem"_s));
        return;
    }
    QApplication::clipboard()->setImage(*imagem);
}

void VisualizadorDeImagens::baixar() {
    if (_fechado || sinalizadaSensivel(_atual)) return;
    // The file behind the entry (a video shown by its cover), else the picture on show.
    const QString arquivo = _em(_opcoes.arquivos, QString());
    const QString fonte = visualizador_de_imagens::fonteSemMarcaSensivelParaTeste(
        arquivo.isEmpty() ? _fontes.value(_atual) : arquivo);
    // The download can go on after the viewer is closed, so the key function holds pointers to the
    // session and the providers and not to the viewer.
    const SessaoDaConta* sessao = &_sessao;
    const Provedores* provedores = &_provedores;
    auto chave = [sessao, provedores] {
        return visualizador_de_imagens::_sessaoDaMidia(*sessao, *provedores);
    };
    auto salvar = [](QPointer<QWidget> tela, QString f, QString mime,
                     std::function<QString()> k) -> QCoro::Task<> {
        const QString semNome;
        co_await visualizador_de_imagens::baixarArquivoNaSessao(tela, std::move(f), std::move(mime), semNome,
                                                                std::move(k));
    };
    assincrono::soltar(salvar(this, fonte, _mimeAtual(), chave), u"[visualizador]"_s);
}

void VisualizadorDeImagens::abrirArquivo() {
    if (_fechado) return;
    const QString arquivo = _em(_opcoes.arquivos, QString());
    if (arquivo.isEmpty()) return;
    // The file behind an entry comes with the content of a message: a program is not handed
    // to the system to run.
    if (visualizador_midia::extensaoExecutavel(QUrl(arquivo).path().isEmpty() ? arquivo
                                                                              : QUrl(arquivo).path())) {
        AvisoNoTopo::avisarNoTopo(
            this,
            idioma::t(u"Este tipo de arquivo não abre aqui por segurança. Baixe se confiar na origem."_s));
        return;
    }
    // Only text with "://" is taken as a URL. A plain path such as "/tmp/a.mp4" has to be turned
    // into a file URL, or the system would get an address without a scheme.
    const QUrl url = arquivo.contains(u"://"_s) ? QUrl(arquivo) : QUrl::fromLocalFile(arquivo);
    abrir_externo::abrir(url);
}

void VisualizadorDeImagens::abrirOrigem() {
    if (_fechado) return;
    const QUrl origem(_em(_opcoes.origens, QString()));
    const QString esquema = origem.scheme().toLower();
    // Repeats the test that decides whether the button is visible, so a direct call cannot open
    // another scheme either. A page without an origin gives an address without a scheme and does
    // nothing.
    if (origem.isValid() && (esquema == u"http"_s || esquema == u"https"_s)) abrir_externo::abrir(origem);
}

void VisualizadorDeImagens::conferirSessao() {
    if (_fechado || !isVisible()) return;
    if (visualizador_de_imagens::_sessaoDaMidia(_sessao, _provedores) == _chave) return;
    // Set before the pictures are deleted: the callbacks and actions test it, so none of them
    // draws or loads again. The layer itself stays, with its close button, and `fechou` is not
    // emitted yet.
    _fechado = true;
    // Nothing of the old session stays: the authenticated pictures go with their bytes.
    const QList<ImagemCompartilhada*> autenticadas = _autenticadas.values();
    // The map is emptied before the objects are deleted, so no lookup can return a pointer to a
    // deleted one.
    _autenticadas.clear();
    qDeleteAll(autenticadas);
    _mostrarPagina();
}

// `fechou` goes out first, and the flag keeps the destructor from repeating it. deleteLater is
// needed because this often runs inside a click or key event of the viewer itself.
void VisualizadorDeImagens::fechar() {
    if (!_avisouFim) {
        _avisouFim = true;
        Q_EMIT fechou();
    }
    hide();
    deleteLater();
}

void VisualizadorDeImagens::keyPressEvent(QKeyEvent* evento) {
    switch (evento->key()) {
    case Qt::Key_Left:
        mover(-1);
        break;
    case Qt::Key_Right:
        mover(1);
        break;
    case Qt::Key_Escape:
        fechar();
        break;
    default:
        QWidget::keyPressEvent(evento);
        return;
    }
    evento->accept();
}

void VisualizadorDeImagens::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    if (!_fechado) _mostrarPagina();
}

// Watches two objects: the window, whose new size the layer takes, and the viewport, whose new
// size fits the picture again. `_area` can still be null, since the window's filter is installed
// before _montar. The events are passed on, never swallowed.
bool VisualizadorDeImagens::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == parentWidget() && evento->type() == QEvent::Resize)
        setGeometry(LumoraTitleBar::areaSobABarra(parentWidget()));
    // The picture is fitted to the page it is shown in.
    if (_area && objeto == _area->viewport() && evento->type() == QEvent::Resize && !_fechado)
        _mostrarPagina();
    return QWidget::eventFilter(objeto, evento);
}

void VisualizadorDeImagens::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Black at alpha 221, so the conversation stays faintly visible behind the layer.
    p.fillRect(rect(), QColor(0, 0, 0, int(255 * 0.87)));
}

// ---- ImagemDaConversa

ImagemDaConversa::ImagemDaConversa(QStringList fontes, int indice, QString mime, bool sensivel,
                                   std::optional<QList<bool>> sensiveis, SalvarPrivado salvarPrivado,
                                   const SessaoDaConta& sessao, const Provedores& provedores, QWidget* pai)
    : QFrame(pai), _fontes(std::move(fontes)),
      _indice(std::clamp(indice, 0, std::max(0, int(_fontes.size()) - 1))),
      _mime(mime.isEmpty() ? u"image/jpeg"_s : std::move(mime)), _sensivel(sensivel),
      _sensiveis(std::move(sensiveis)), _salvarPrivado(std::move(salvarPrivado)), _sessao(sessao),
      _provedores(provedores), _chave(visualizador_de_imagens::_sessaoDaMidia(sessao, provedores)) {
    setObjectName(u"abrir-imagem-"_s + fonte());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setProperty("textoSimples", fonte());

    _revelar = new QPushButton(idioma::t(u"Ver conteúdo sensível"_s), this);
    _revelar->setObjectName(u"revelar-imagem-"_s + fonte());
    _revelar->setIcon(recursos::iconeDaInterface(u"olho"_s, Qt::white));
    _revelar->setCursor(Qt::PointingHandCursor);
    _revelar->setStyleSheet(u"QPushButton { color: white; background: rgba(255,255,255,0.2); border: none; "
                            u"border-radius: 15px; padding: 6px 12px; font-weight: 600; }"
                            u"QPushButton:hover { background: rgba(255,255,255,0.3); }"_s);
    connect(_revelar, &QPushButton::clicked, this, &ImagemDaConversa::revelar);

    _pilula = new QToolButton(this);
    _pilula->setObjectName(u"salvar-privado-"_s + fonte());
    _pilula->setText(idioma::t(u"Salvar"_s));
    _pilula->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _pilula->setIconSize(QSize(13, 13));
    _pilula->setCursor(Qt::PointingHandCursor);
    _pilula->setStyleSheet(u"QToolButton { color: white; background: rgba(0,0,0,0.72); border: none; "
                           u"border-radius: 11px; padding: 3px 9px; font-size: 11px; font-weight: 700; }"_s);
    connect(_pilula, &QToolButton::clicked, this, &ImagemDaConversa::salvarPrivado);

    _baixar = visualizador_de_imagens::botaoSobreOEscuro(u"baixar"_s, idioma::t(u"Baixar imagem"_s),
                                                         u"baixar-imagem-"_s + fonte());
    // This button goes into no layout, so it has to be given its parent by hand; _atualizar and
    // resizeEvent place it.
    _baixar->setParent(this);
    _baixar->setIconSize(QSize(16, 16));
    _baixar->setStyleSheet(
        u"QToolButton { background: rgba(0,0,0,0.55); border: none; border-radius: 14px; padding: 6px; }"
        u"QToolButton:hover { background: rgba(0,0,0,0.72); }"_s);
    connect(_baixar, &QToolButton::clicked, this, &ImagemDaConversa::baixar);

    // Comes after the buttons because a picture found at once calls _atualizar, which uses them.
    // The call on the next line covers the loads that are still waiting and a source of no known
    // kind.
    _carregar();
    _atualizar();
}

QString ImagemDaConversa::fonteSemMarca() const {
    return visualizador_de_imagens::fonteSemMarcaSensivelParaTeste(fonte());
}

// A list entry wins over the single flag, which counts only for this picture's own index and when
// the list does not reach it. The mark in the source is added to either: a flag of false with a
// marked source is still sensitive.
bool ImagemDaConversa::sensivelEm(int i) const {
    const bool marcada = visualizador_de_imagens::fonteMarcadaComoSensivelParaTeste(_fontes.value(i));
    bool flag = false;
    if (_sensiveis && i >= 0 && i < _sensiveis->size())
        flag = _sensiveis->at(i);
    else if (i == _indice)
        flag = _sensivel;
    return flag || marcada;
}

// A window narrower than 700 pixels gets the smaller bound: 699 gives 240 x 180, 700 gives 340 x
// 230.
QSize ImagemDaConversa::maiorMiniatura(int larguraDaJanela) {
    return larguraDaJanela < 700 ? QSize(240, 180) : QSize(340, 230);
}

QString ImagemDaConversa::_chaveAgora() const {
    return visualizador_de_imagens::_sessaoDaMidia(_sessao, _provedores);
}

// Asked before a notice or a clipboard change that follows a wait: the thumbnail must still be on
// screen and the session the same.
bool ImagemDaConversa::_aindaValida(const QString& chave) const {
    return isVisible() && _chaveAgora() == chave;
}

// Shrinks to the bound but does not enlarge: 3000 x 2000 becomes 340 x 226. The box is at least 96
// x 72, so a 40 x 30 picture gets that minimum. Without a picture, a box of up to 150 x 120 holds
// the icon.
QSize ImagemDaConversa::_tamanhoDaCaixa() const {
    const QSize maior = maiorMiniatura(window() ? window()->width() : 1000);
    if (_imagem.isNull()) return QSize(std::min(150, maior.width()), std::min(120, maior.height()));
    QSize s = _imagem.size().scaled(maior, Qt::KeepAspectRatio);
    if (_imagem.width() <= maior.width() && _imagem.height() <= maior.height()) s = _imagem.size();
    s = s.expandedTo(QSize(96, 72));
    // A small sensitive picture still holds its whole reveal button (within the bounds).
    if (sensivelEm(_indice) && _revelar) {
        const QSize botao = _revelar->sizeHint() + QSize(16, 16);
        s = s.expandedTo(botao.boundedTo(maior));
    }
    return s;
}

// The blurred copy belongs to the previous picture and must go with it, or paintEvent would draw
// the old one. A null picture is how the loaders report a failure.
void ImagemDaConversa::_definirImagem(const QImage& imagem) {
    _imagem = imagem;
    _desfocada = QImage();
    _falhou = imagem.isNull();
    _atualizar();
}

// Tries what can be answered at once, so a cached picture shows without a loading step, and starts
// a task only for the rest.
void ImagemDaConversa::_carregar() {
    const QString f = fonteSemMarca();
    if (const std::optional<QImage> local = visualizador_de_imagens::imagemLocalDaFonte(f)) {
        _definirImagem(*local);
        return;
    }
    if (visualizador_de_imagens::fonteRemota(f)) {
        if (const auto guardada = visualizador_de_imagens::imagemDaWebGuardada(f, _chave)) {
            _definirImagem(*guardada);
            return;
        }
        auto carregar = [](QPointer<ImagemDaConversa> eu, QString f, QString chave) -> QCoro::Task<> {
            const visualizador_de_imagens::ImagemDaWeb r =
                co_await visualizador_de_imagens::imagemDaWeb(f, chave);
            // The reply counts only if the widget lives, the session is the same and it still
            // shows the source that was asked for.
            if (!eu || eu->_chaveAgora() != chave || eu->fonteSemMarca() != f) co_return;
            eu->_definirImagem(r.imagem.value_or(QImage()));
        };
        assincrono::soltar(carregar(this, f, _chave), u"[imagem da conversa]"_s);
        return;
    }
    if (visualizador_de_imagens::fonteAutenticadaParaTeste(f)) {
        // An account's picture follows the media session: another account's never lands here.
        _autenticada =
            new ImagemCompartilhada(f, maiorMiniatura(1000).width() * 2, _sessao, _provedores, this);
        auto mostrar = [this] {
            switch (_autenticada->estado()) {
            case ImagemCompartilhada::Estado::carregando:
                _imagem = QImage();
                _desfocada = QImage();
                _falhou = false;
                _atualizar();
                break;
            case ImagemCompartilhada::Estado::pronta:
                _definirImagem(_autenticada->imagem().value_or(QImage()));
                break;
            case ImagemCompartilhada::Estado::falhou:
                _definirImagem(QImage());
                break;
            }
        };
        connect(_autenticada, &ImagemCompartilhada::mudou, this, mostrar);
        // The loader's first signal came before the connection above, so a state that is already
        // final has to be shown by hand.
        if (_autenticada->estado() != ImagemCompartilhada::Estado::carregando) mostrar();
        return;
    }
    // A source of no known kind, or a local one that cannot be read, gets the crossed-out icon;
    // the constructor's _atualizar draws it.
    _falhou = true;
}

void ImagemDaConversa::_atualizar() {
    const bool borrada = desfocada();
    _revelar->setVisible(borrada);
    const bool remota = visualizador_de_imagens::fonteRemota(fonteSemMarca());
    const bool sensivel = sensivelEm(_indice);
    // Private saving is offered only for a sensitive web picture and when an action was given. It
    // shares the top right corner with the download button, which is hidden for sensitive
    // pictures, so the two never meet.
    _pilula->setVisible(sensivel && _salvarPrivado && remota);
    _pilula->setEnabled(!_salvando);
    _pilula->setIcon(_salvando ? QIcon() : recursos::iconeDaInterface(u"cadeado"_s, Qt::white));
    _pilula->setText(_salvando ? u"…"_s : idioma::t(u"Salvar"_s));
    _baixar->setVisible(!sensivel);
    setAccessibleName(borrada ? idioma::t(u"Revelar conteúdo sensível"_s) : idioma::t(u"Abrir imagem"_s));
    setToolTip(borrada ? QString() : idioma::t(u"Abrir imagem"_s));
    const QSize caixa = _tamanhoDaCaixa();
    setFixedSize(caixa);
    // setFixedSize brings a resizeEvent only when the box changes. The buttons may have changed
    // their own size through a new text, so they are sized and placed here as well.
    _revelar->adjustSize();
    _revelar->move((width() - _revelar->width()) / 2, (height() - _revelar->height()) / 2);
    _pilula->adjustSize();
    _pilula->move(width() - _pilula->width() - 8, 8);
    _baixar->adjustSize();
    _baixar->move(width() - _baixar->width() - 8, 8);
    update();
}

void ImagemDaConversa::resizeEvent(QResizeEvent* evento) {
    QFrame::resizeEvent(evento);
    _revelar->move((width() - _revelar->width()) / 2, (height() - _revelar->height()) / 2);
    _pilula->move(width() - _pilula->width() - 8, 8);
    _baixar->move(width() - _baixar->width() - 8, 8);
}

void ImagemDaConversa::paintEvent(QPaintEvent*) {
    const tema::Cores& c = tema::atual().cores();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Half a pixel inwards, so that a line one pixel wide falls on whole pixels instead of being
    // spread over two.
    const QRectF caixa = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath contorno;
    contorno.addRoundedRect(caixa, 10, 10);
    QColor fundo = c.superficieVariante;
    fundo.setAlphaF(0.6);
    p.fillPath(contorno, fundo);
    p.save();
    p.setClipPath(contorno);
    if (!_imagem.isNull()) {
        // Fitted to the box and centred. A 3000 x 100 picture in its 340 x 72 box is drawn 340 x
        // 11, starting 30 pixels down; the background fills the rest.
        const QSize alvo = _imagem.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect onde(QPoint((width() - alvo.width()) / 2, (height() - alvo.height()) / 2), alvo);
        if (desfocada()) {
            // The blur is costly, so it is made at the first drawing and kept until _definirImagem
            // clears it.
            if (_desfocada.isNull())
                _desfocada = visualizador_de_imagens::desfocada(
                    _imagem.scaled(alvo, Qt::KeepAspectRatio, Qt::SmoothTransformation), 22);
            p.drawImage(onde, _desfocada);
            p.fillRect(rect(), QColor(0, 0, 0, int(255 * 0.38)));
        } else {
            p.drawImage(onde, _imagem);
        }
    } else {
        const QColor tinta = c.naSuperficieVariante;
        const QString icone = _falhou ? u"imagemRiscada"_s : u"imagem"_s;
        const QPixmap desenho = recursos::iconeDaInterface(icone, tinta).pixmap(32, 32);
        p.drawPixmap((width() - 32) / 2, (height() - 32) / 2, desenho);
    }
    p.restore();
    QColor linha = c.contornoVariante;
    p.setPen(QPen(hasFocus() ? c.foco : linha, hasFocus() ? 2 : 1));
    p.drawPath(contorno);
}

void ImagemDaConversa::revelar() {
    if (_revelada) return;
    _revelada = true;
    _atualizar();
}

// On a covered picture the first activation only reveals it; the next one opens the viewer.
void ImagemDaConversa::ativar() {
    if (desfocada()) {
        revelar();
        return;
    }
    QStringList semMarca;
    QList<bool> flags;
    for (qsizetype i = 0; i < _fontes.size(); ++i) {
        semMarca << visualizador_de_imagens::fonteSemMarcaSensivelParaTeste(_fontes[i]);
        // The flag is read from the original list, mark included, while the viewer gets the
        // sources without marks. This is the step that carries the mark across.
        flags << sensivelEm(int(i));
    }
    visualizador_de_imagens::OpcoesDoVisualizador opcoes;
    opcoes.mime = _mime;
    opcoes.sensiveis = flags;
    // Only this picture opens revealed; the other sensitive ones keep their cover until the person
    // reveals each in the viewer.
    if (_revelada) opcoes.reveladas = {_indice};
    assincrono::soltar(visualizador_de_imagens::abrirImagemCom(this, semMarca, _indice, std::move(opcoes),
                                                               _sessao, _provedores),
                       u"[imagem da conversa] visualizador"_s);
}

void ImagemDaConversa::baixar() {
    // Tests the sensitivity and not the blur, so a revealed picture is still not downloaded from
    // here.
    if (sensivelEm(_indice)) return;
    auto sessao = [s = &_sessao, p = &_provedores] {
        return visualizador_de_imagens::_sessaoDaMidia(*s, *p);
    };
    auto tarefa = [](QPointer<ImagemDaConversa> eu, QString f, QString mime,
                     std::function<QString()> sessao) -> QCoro::Task<> {
        co_await visualizador_de_imagens::baixarArquivoNaSessao(eu.data(), std::move(f), std::move(mime),
                                                                QString(), std::move(sessao));
    };
    assincrono::soltar(tarefa(this, fonteSemMarca(), _mime, sessao), u"[imagem da conversa] baixar"_s);
}

void ImagemDaConversa::copiar() {
    if (sensivelEm(_indice)) return;
    auto tarefa = [](QPointer<ImagemDaConversa> eu, QString f, QString mime, QString chave,
                     std::function<QString()> sessao) -> QCoro::Task<> {
        const auto falhou = [&] {
            if (eu && eu->_aindaValida(chave))
                AvisoNoTopo::avisarNoTopo(eu.data(), idioma::t(u"Não consegui copiar a imagem"_s));
        };
        try {
            if (visualizador_de_imagens::fonteRemota(f)) {
                // A web image comes only through the bounded fetch, already capped.
                const visualizador_de_imagens::ImagemDaWeb r =
                    co_await visualizador_de_imagens::imagemDaWeb(f, chave);
                // Nothing reaches the clipboard once the thumbnail is off screen or the session
                // has changed, and no notice is shown then either.
                if (!eu || !eu->_aindaValida(chave)) co_return;
                if (!r.imagem) co_return falhou();
                QApplication::clipboard()->setImage(*r.imagem);
                co_return;
            }
            // Local, data: and account sources go through a file, so that a single size limit can
            // be applied before decoding.
            const QString local =
                co_await visualizador_de_imagens::arquivoDaFonteNaSessao(f, mime, std::nullopt, sessao);
            if (!eu || !eu->_aindaValida(chave)) co_return;
            // A picture this large is not put on the clipboard; nothing is said.
            if (QFileInfo(local).size() > ImagemDaConversa::kMaiorCopia) co_return;
            // Read as a regular file only (a FIFO or device never hangs the copy), within the ceiling.
            QImage imagem;
            if (!imagem.loadFromData(nucleo::lerArquivoEscolhido(local, ImagemDaConversa::kMaiorCopia)))
                co_return falhou();
            QApplication::clipboard()->setImage(imagem);
        } catch (const std::exception&) {
            falhou();
        }
    };
    auto sessao = [s = &_sessao, p = &_provedores] {
        return visualizador_de_imagens::_sessaoDaMidia(*s, *p);
    };
    assincrono::soltar(tarefa(this, fonteSemMarca(), _mime, _chaveAgora(), sessao),
                       u"[imagem da conversa] copiar"_s);
}

void ImagemDaConversa::salvarPrivado() {
    // `_salvando` holds back a second click while the first save runs; it also disables the button
    // and changes its text to "…".
    if (!_salvarPrivado || _salvando) return;
    _salvando = true;
    _atualizar();
    // The action is copied into the task, so it can finish even if the thumbnail is gone by then.
    auto tarefa = [](QPointer<ImagemDaConversa> eu, SalvarPrivado acao) -> QCoro::Task<> {
        bool ok = false;
        try {
            ok = co_await acao();
        } catch (const std::exception&) {
            ok = false;
        }
        if (!eu) co_return;
        // The button is freed whether the save worked or not, and also when the thumbnail is
        // hidden; only the notice needs it visible.
        eu->_salvando = false;
        eu->_atualizar();
        if (!eu->isVisible()) co_return;
        AvisoNoTopo::esconderAvisos();
        AvisoNoTopo::avisarNoTopo(
            eu.data(),
            ok ? idioma::t(u"Salva só neste aparelho, na área privada do Lumora."_s)
               : idioma::t(u"Não consegui salvar: o link desta imagem já expirou ou a conexão caiu."_s));
    };
    assincrono::soltar(tarefa(this, _salvarPrivado), u"[imagem da conversa] salvar privado"_s);
}

void ImagemDaConversa::abrirMenu(QPoint global) {
    // Taken when the menu opens, and compared once the person has chosen, since the menu can stay
    // open across a change of account.
    const QString chave = _chaveAgora();
    const bool borrada = desfocada();
    QList<ItemDoMenu> itens;
    itens << (borrada ? ItemDoMenu{idioma::t(u"Revelar conteúdo sensível"_s), u"olho"_s, u"abrir"_s}
                      : ItemDoMenu{idioma::t(u"Abrir imagem"_s), u"abrirFora"_s, u"abrir"_s});
    // A sensitive picture, even a revealed one, offers only the first item. Its text changes with
    // the cover, but both forms lead to ativar(), which reveals or opens.
    if (!sensivelEm(_indice)) {
        itens << ItemDoMenu{idioma::t(u"Salvar como"_s), u"baixar"_s, u"salvar"_s};
        itens << ItemDoMenu{idioma::t(u"Copiar imagem"_s), u"copiar"_s, u"copiar"_s};
    }
    auto tarefa = [](QPointer<ImagemDaConversa> eu, QPoint global, QList<ItemDoMenu> itens,
                     QString chave) -> QCoro::Task<> {
        QList<SecaoDoMenu> secoes;
        secoes << SecaoDoMenu{std::nullopt, std::move(itens)};
        const std::optional<QVariant> escolha = co_await menuComSecoes(eu.data(), global, std::move(secoes));
        // Nothing of another session: the account, its provider or the local account changed.
        if (!eu || !escolha || !eu->_aindaValida(chave)) co_return;
        const QString v = escolha->toString();
        if (v == u"abrir"_s)
            eu->ativar();
        else if (v == u"salvar"_s)
            eu->baixar();
        else if (v == u"copiar"_s)
            eu->copiar();
    };
    assincrono::soltar(tarefa(this, global, std::move(itens), chave), u"[imagem da conversa] menu"_s);
}

void ImagemDaConversa::mouseReleaseEvent(QMouseEvent* evento) {
    // Acts on release inside the box, so dragging off the picture before letting go cancels the
    // click.
    if (evento->button() == Qt::LeftButton && rect().contains(evento->position().toPoint())) ativar();
    QFrame::mouseReleaseEvent(evento);
}

void ImagemDaConversa::contextMenuEvent(QContextMenuEvent* evento) {
    // A menu asked for from the keyboard has no useful pointer position, so it opens at the centre
    // of the picture.
    abrirMenu(evento->reason() == QContextMenuEvent::Mouse ? evento->globalPos()
                                                           : mapToGlobal(rect().center()));
    evento->accept();
}

void ImagemDaConversa::keyPressEvent(QKeyEvent* evento) {
    // Shift+F10 opens the menu from the keyboard; it is tested before the keys that activate the
    // picture, and other keys go to QFrame.
    if (evento->key() == Qt::Key_F10 && (evento->modifiers() & Qt::ShiftModifier)) {
        abrirMenu(mapToGlobal(rect().center()));
        return;
    }
    if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter || evento->key() == Qt::Key_Space) {
        ativar();
        return;
    }
    QFrame::keyPressEvent(evento);
}
