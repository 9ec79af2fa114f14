/*
 * Draws a sender's picture in memory, writes it as a PNG and hands out the file's path, reusing it
 * for later requests with the same key. A request first looks among the finished files, then joins
 * a drawing already under way, and only then starts its own. A generation counter, raised by each
 * clearing, lets work that was waiting at that moment notice it and fail instead of putting a file
 * back into the emptied cache.
 */
#include "core/avisos/avatar_do_aviso.h"

#include "core/avisos/contrato_aviso.h"
#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/json.h"
#include "plataforma/pastas.h"
#include "plataforma/recursos.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>

#include <unistd.h>
#include <utility>

namespace {

constexpr int lado = 128;
// Limits on untrusted-size input: 128 KiB of encoded photo, and 4,194,304 pixels, which is 2048 ×
// 2048.
constexpr qint64 maiorFoto = 131'072;
constexpr qint64 maisPixels = 4'194'304;
constexpr int maisArquivos = 128;
constexpr qint64 prazoDoCarregadorMs = 5'000;
constexpr QRgb paleta[4] = {0xFF4763A9, 0xFF227969, 0xFF875599, 0xFFA45438};
constexpr QRgb corDoSelo = 0xFF227969;

QString sha256Hex(const QByteArray& b) {
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

// Measures with the painter's current font, so the caller sets the font first. The huge height
// leaves only the width to force wrapping. A 60 × 56 text in the 128 frame starts at (34, 36).
void centrar(QPainter& p, const QRectF& quadro, const QString& texto) {
    const QFontMetricsF m(p.font());
    const QRectF caixa =
        m.boundingRect(QRectF(0, 0, quadro.width(), 1e6), Qt::AlignLeft | Qt::TextWordWrap, texto);
    const QPointF origem(quadro.left() + (quadro.width() - caixa.width()) / 2,
                         quadro.top() + (quadro.height() - caixa.height()) / 2);
    p.drawText(QRectF(origem, caixa.size()), Qt::AlignLeft | Qt::TextWordWrap, texto);
}

// False means nothing was drawn, and the caller falls back to a glyph or initials.
bool desenharFoto(QPainter& p, const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > maiorFoto) return false;
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader leitor(&buf);
    // The dimensions are asked for before decoding, so a small file that declares a huge image is
    // refused without allocating it. The product is taken in 64 bits because two large ints could
    // overflow.
    const QSize tamanho = leitor.size();
    if (!tamanho.isValid() || qint64(tamanho.width()) * tamanho.height() > maisPixels) return false;
    leitor.setScaledSize(QSize(lado, lado));
    const QImage quadro = leitor.read();
    if (quadro.isNull()) return false;
    // The circular clip must not outlive the photo: the badge reaches into the corner outside the
    // circle and would be cut.
    p.save();
    QPainterPath circulo;
    circulo.addEllipse(QRectF(0, 0, lado, lado));
    p.setClipPath(circulo);
    p.drawImage(QRectF(0, 0, lado, lado), quadro);
    p.restore();
    return true;
}

} // namespace

namespace {

// The pictures' folder, under the app's own data (private like all of it): a run that ends
// without its clean-up leaves its files there, never in the shared temporary folder, and the
// next run's first picture clears them.
QString pastaDosAvatares() {
    return pastas::noSuporte(u"avatares-dos-avisos"_qs);
}

// Removes the pictures in `pasta` (a link among them goes itself, never what it points at).
void apagarAvatares(const QString& pasta) {
    QDir d(pasta);
    for (const QString& nome : d.entryList({u"*.png"_qs}, QDir::Files | QDir::System | QDir::Hidden))
        QFile::remove(d.filePath(nome));
}

} // namespace

AvataresDosAvisos::AvataresDosAvisos() = default;
// The folder's files are kept while the program runs (a notice on screen still shows its file)
// and go with the program.
AvataresDosAvisos::~AvataresDosAvisos() {
    // Unlike `limpar`, this leaves the emptied folder in place.
    if (!_pasta.isEmpty()) apagarAvatares(_pasta);
}

// Serves as both cache key and file name. The photo enters as its hash, which keeps the hashed
// text short, and null keeps an absent asset distinct from an empty one.
QString AvataresDosAvisos::chaveParaTeste(const RemetenteDoAviso& r) {
    Json icone = nullptr, familia = nullptr, cor = nullptr;
    if (r.icone) {
        icone = qint64(r.icone->codigo);
        familia = json::js(r.icone->familia);
    }
    if (r.corDeFundo) cor = qint64(*r.corDeFundo);
    const Json partes = Json::array(
        {json::js(r.chave), json::js(r.nome), json::js(r.foto ? sha256Hex(*r.foto) : QString()),
         r.asset ? json::js(*r.asset) : Json(nullptr), json::js(r.letraDoSelo), icone, familia, cor});
    return sha256Hex(json::bytes(partes));
}

QCoro::Task<QByteArray> AvataresDosAvisos::renderizar(RemetenteDoAviso r) {
    // Sources are tried in order: the given photo, the loader, the asset. A later source is used
    // only when the earlier ones gave no bytes; bytes that turn out not to decode lead to the
    // glyph or initials, not to the next source.
    std::optional<QByteArray> bytes = r.foto;
    if (!bytes && r.carregarFoto) {
        try {
            if (auto veio = co_await espera_com_prazo::comPrazo(r.carregarFoto(), prazoDoCarregadorMs))
                bytes = *veio;
        } catch (...) {
            // A failing loader costs the sender only the photo, never the whole picture.
            bytes.reset();
        }
    }
    if (!bytes && r.asset) bytes = recursos::bytesDoAsset(*r.asset);

    QImage tela(lado, lado, QImage::Format_ARGB32_Premultiplied);
    tela.fill(Qt::transparent);
    QPainter p(&tela);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QRgb fundo = 0;
    if (r.corDeFundo) {
        fundo = *r.corDeFundo;
    } else {
        const QByteArray h = QCryptographicHash::hash(r.chave.toUtf8(), QCryptographicHash::Sha256);
        // The same `chave` always gets the same colour. A first hash byte of 0xA7 is 167, and 167
        // % 4 = 3 picks the last colour. The unsigned cast keeps the index from going negative
        // where char is signed.
        fundo = paleta[quint8(h.at(0)) % 4];
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(fundo));
    p.drawEllipse(QPointF(64, 64), 64, 64);

    // The disc is already painted, so it shows through a photo's transparent parts and is the
    // ground for the text otherwise.
    const bool comFoto = bytes && desenharFoto(p, *bytes);
    if (!comFoto) {
        QFont fonte;
        QString texto;
        if (r.icone) {
            fonte.setFamily(r.icone->pacote.isEmpty()
                                ? r.icone->familia
                                : u"packages/" + r.icone->pacote + u'/' + r.icone->familia);
            texto = QString::fromUcs4(&r.icone->codigo, 1);
        } else {
            texto = contrato_aviso::iniciaisDoAviso(r.nome);
        }
        fonte.setPixelSize(48);
        p.setFont(fonte);
        p.setPen(Qt::white);
        centrar(p, QRectF(0, 0, lado, lado), texto);
    }
    if (!r.letraDoSelo.isEmpty()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(corDoSelo));
        // Centre 106 and radius 22 span 84 to 128, touching the canvas edge; the letter's frame
        // below is that same square.
        p.drawEllipse(QPointF(106, 106), 22, 22);
        QFont fonte;
        fonte.setPixelSize(18);
        p.setFont(fonte);
        p.setPen(Qt::white);
        centrar(p, QRectF(84, 84, 44, 44), r.letraDoSelo);
    }
    p.end();
    QByteArray png;
    QBuffer saida(&png);
    saida.open(QIODevice::WriteOnly);
    if (!tela.save(&saida, "PNG")) throw ErroDeEstado(QStringLiteral("avatar não codificado"));
    co_return png;
}

QCoro::Task<QString> AvataresDosAvisos::preparar(RemetenteDoAviso remetente) {
    const QString chave = chaveParaTeste(remetente);
    if (auto it = _prontos.constFind(chave); it != _prontos.constEnd()) co_return *it;
    if (auto it = _emCurso.constFind(chave); it != _emCurso.constEnd()) {
        // The future is copied out because the hash may change during the wait and invalidate the
        // iterator.
        const QFuture<QString> pendente = *it;
        co_return co_await pendente;
    }
    auto promessa = std::make_shared<QPromise<QString>>();
    promessa->start();
    // Registered before the first wait, so a request for the same key that arrives meanwhile joins
    // this one instead of drawing again.
    _emCurso.insert(chave, promessa->future());
    const qint64 geracao = _geracao;
    try {
        const QString caminho = co_await _gerar(chave, std::move(remetente));
        // After a clearing, the entry under this key may belong to a newer request, so only the
        // generation that inserted it may remove it.
        if (geracao == _geracao) _emCurso.remove(chave);
        promessa->addResult(caminho);
        promessa->finish();
        co_return caminho;
    } catch (...) {
        if (geracao == _geracao) _emCurso.remove(chave);
        // Requests that joined receive the same failure. With the entry gone, the next request
        // tries again.
        promessa->setException(std::current_exception());
        promessa->finish();
        throw;
    }
}

QCoro::Task<QString> AvataresDosAvisos::_gerar(QString chave, RemetenteDoAviso remetente) {
    const qint64 geracao = _geracao;
    const QByteArray png = co_await renderizar(std::move(remetente));
    const auto contaAlterada = [] { return ErroDeEstado(QStringLiteral("conta alterada")); };
    // Checked after the wait and before touching the disk, so a cleared cache does not get its
    // folder recreated by old work.
    if (geracao != _geracao) throw contaAlterada();
    if (_pasta.isEmpty()) {
        const QString pasta = pastaDosAvatares();
        try {
            // 0700 and this user's own, or refused: nobody else plants a name in it.
            pastas::criarPrivada(pasta);
        } catch (const std::exception&) {
            throw ErroDeEstado(QStringLiteral("pasta de avatares indisponível"));
        }
        // What an earlier run left behind.
        apagarAvatares(pasta);
        // Set only once the folder is usable; after a failure it stays empty and the next picture
        // repeats the preparation.
        _pasta = pasta;
    }
    const QString caminho = QDir(_pasta).filePath(chave + u".png");
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(png) != png.size() || !f.flush())
        throw ErroDeEstado(QStringLiteral("avatar não gravado"));
    ::fsync(f.handle());
    f.close();
    if (geracao != _geracao) {
        QFile::remove(caminho);
        throw contaAlterada();
    }
    // The map and the order list change together, since eviction finds its file through both.
    _prontos.insert(chave, caminho);
    _ordem.append(chave);
    // The oldest written goes first, and being reused does not renew an entry. Writing the 129th
    // picture deletes the first one's file.
    while (_ordem.size() > maisArquivos) {
        const QString velha = _ordem.takeFirst();
        QFile::remove(_prontos.take(velha));
    }
    co_return caminho;
}

QCoro::Task<> AvataresDosAvisos::limpar() {
    // Raised before anything is emptied, so drawings still waiting fail when they resume. Requests
    // that joined them hold their own future and still get that failure after the map is cleared.
    ++_geracao;
    const QString pasta = std::exchange(_pasta, QString());
    _prontos.clear();
    _ordem.clear();
    _emCurso.clear();
    if (!pasta.isEmpty()) {
        apagarAvatares(pasta);
        // Removes the folder only if it is empty, so a file other than a picture keeps it there.
        QDir().rmdir(pasta);
    }
    co_return;
}
