/*
 * Draws a person's round avatar, and rows of overlapping avatars ending in a "+N" for those left
 * out. An avatar looks for its picture in the bytes it was given, then among the photos already
 * decoded, then on the server; until one arrives it paints an icon or an initial on a tinted
 * circle. Avatars wanting the same photo at the same width wait on one download, which stores the
 * image and repaints them all. The stores they share have no lock, so everything here belongs on
 * the interface thread.
 */
#include "ui/equipe/foto_da_pessoa.h"

#include "core/base/assincrono.h"
#include "core/conversas/conversa_entre_pessoas.h"
#include "core/rede/download_limitado.h"
#include "equipe/equipe_estado.h"
#include "equipe/foto_do_aviso.h"
#include "ui/base/tema.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A photo is a small picture: anything bigger is not one.
constexpr qint64 kMaiorFoto = 8LL * 1024 * 1024;
constexpr qint64 kPrazoMs = 5'000;

// Decoded photos by address and width, shared by every avatar (a member list rebuilt every
// reload asks again for the same ones).
QHash<QString, QImage>& fotosGuardadas() {
    static QHash<QString, QImage> f;
    return f;
}
// Avatars waiting for each key. An entry exists from the moment a fetch is asked for until _baixar
// takes it out.
QHash<QString, QList<QPointer<FotoDaPessoa>>>& buscando() {
    static QHash<QString, QList<QPointer<FotoDaPessoa>>> b;
    return b;
}
int& buscas() {
    static int n = 0;
    return n;
}

QImage decodificar(const QByteArray& bytes, int largura) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader leitor(&buffer);
    if (largura > 0 && leitor.size().isValid() && leitor.size().width() > 0) {
        const QSize original = leitor.size();
        // Must be set before read(), which then decodes straight to this size. A 400x300 photo at
        // width 96 becomes 96x72; the floor of 1 keeps a very flat picture from rounding to no
        // height.
        leitor.setScaledSize(QSize(
            largura, std::max(1, int(std::lround(qreal(original.height()) * largura / original.width())))));
    }
    // Bytes that are not a readable picture give a null image, which paintEvent treats as having
    // no photo.
    return leitor.read();
}

// The key goes only with the address it was checked for: never to another account's server.
QCoro::Task<std::optional<download_limitado::PedidoDeDownload>> pedidoDaFoto(QUrl endereco, QString foto) {
    const std::optional<EquipeApi::Credencial> c = EquipeApi::credencialEmCache();
    // The account may have changed since the avatar was built, so the address is worked out again
    // from the current credential. A different one, or none at all, cancels the request.
    if (!c || FotoDaPessoa::enderecoDaFoto(c->baseUrl, foto) != endereco) co_return std::nullopt;
    download_limitado::PedidoDeDownload pedido;
    pedido.endereco = endereco;
    pedido.cabecalhos = {{"Authorization", "Bearer " + c->chave.toUtf8()}};
    pedido.limite = kMaiorFoto;
    co_return pedido;
}

} // namespace

FotoDaPessoa::FotoDaPessoa(Dados dados, QWidget* pai) : QWidget(pai), _dados(std::move(dados)) {
    // The online dot and its outline reach two pixels past the circle, so a 32 avatar with the dot
    // takes 34.
    const int lado = int(std::ceil(_dados.tamanho)) + (_dados.online ? 2 : 0);
    setFixedSize(lado, lado);
    setAttribute(Qt::WA_TranslucentBackground);
    // Bytes given directly win over the photo's address and need no account; width 0 decodes them
    // at their own size.
    if (!_dados.bytes.isEmpty()) {
        _imagem = decodificar(_dados.bytes, 0);
        return;
    }
    if (_dados.foto.isEmpty()) return;
    const std::optional<EquipeApi::Credencial> credencial = EquipeApi::credencialEmCache();
    if (!credencial) return;
    const std::optional<QUrl> endereco = enderecoDaFoto(credencial->baseUrl, _dados.foto);
    if (!endereco) return;
    // The width is part of the key: one photo shown at 32 and at 40 is kept twice, at 96 and at
    // 120 pixels.
    const QString chave =
        endereco->toString() + u'|' + QString::number(larguraDeDecodificacao(_dados.tamanho));
    // A null image found here is an earlier failure, and it too ends the search without a new
    // request.
    if (const auto it = fotosGuardadas().constFind(chave); it != fotosGuardadas().constEnd()) {
        _imagem = *it;
        return;
    }
    _buscar(*endereco, chave);
}

QColor FotoDaPessoa::corDe(const QString& chave) {
    return QColor::fromRgba(conversa_entre_pessoas::corDaPessoa(chave));
}

// "  ana" gives "A"; a blank name gives "?".
QString FotoDaPessoa::inicialDe(const QString& nome) {
    const QString limpo = nome.trimmed();
    if (limpo.isEmpty()) return u"?"_s;
    // A letter outside the basic plane is one character of two units.
    const int n = limpo.at(0).isHighSurrogate() && limpo.size() > 1 ? 2 : 1;
    return limpo.left(n).toUpper();
}

// Three tenths of the avatar, held between 8 and 14: 20 gives 8, 32 gives 9.6, 60 gives 14.
qreal FotoDaPessoa::diametroDoOnline(qreal tamanho) {
    return std::clamp(0.3 * tamanho, 8.0, 14.0);
}

// Three decoded pixels for each unit of diameter, so 32 asks for 96 and stays sharp on dense
// screens.
int FotoDaPessoa::larguraDeDecodificacao(qreal tamanho) {
    return int(std::lround(3 * tamanho));
}

std::optional<QUrl> FotoDaPessoa::enderecoDaFoto(const QString& baseUrl, const QString& foto) {
    return foto_do_aviso::enderecoDaFotoDaEquipe(baseUrl, foto, true);
}

void FotoDaPessoa::_buscar(const QUrl& endereco, const QString& chave) {
    // Avatars of one photo wait for one fetch.
    QList<QPointer<FotoDaPessoa>>& esperando = buscando()[chave];
    // Joined before the fetch starts, so that even one that ends at once finds this avatar in the
    // list.
    esperando << QPointer<FotoDaPessoa>(this);
    // A second entry means a fetch is already under way. Avatars destroyed meanwhile still count,
    // so their fetch is not started twice.
    if (esperando.size() > 1) return;
    ++buscas();
    assincrono::soltar(_baixar(endereco, chave, larguraDeDecodificacao(_dados.tamanho), _dados.foto),
                       u"[equipe] foto: "_s);
}

// Everything by value: the coroutine outlives its caller.
QCoro::Task<> FotoDaPessoa::_baixar(QUrl endereco, QString chave, int largura, QString foto) {
    // The credential is checked when the download asks for its request, not when the avatar was
    // built.
    std::function<QCoro::Task<std::optional<download_limitado::PedidoDeDownload>>()> preparar =
        [endereco, foto]() { return pedidoDaFoto(endereco, foto); };
    auto download = download_limitado::baixar(std::move(preparar), {}, kPrazoMs, nullptr);
    const std::optional<QByteArray> bytes = co_await std::move(download);
    const QImage imagem = bytes ? decodificar(*bytes, largura) : QImage();
    // A failed fetch is kept too: a list rebuilt on every reload does not ask again.
    fotosGuardadas().insert(chave, imagem);
    // Taking the list out closes the entry and leaves a private copy to walk, so a slot that
    // creates or deletes avatars cannot disturb the loop. The image is stored before this, so an
    // avatar created by such a slot finds it.
    const QList<QPointer<FotoDaPessoa>> avisar = buscando().take(chave);
    for (const QPointer<FotoDaPessoa>& f : avisar)
        if (f) {
            f->_imagem = imagem;
            f->update();
            // Sent after a failed fetch as well, when the image is null.
            Q_EMIT f->imagemMudou();
        }
}

void FotoDaPessoa::esquecerFotosParaTeste() {
    fotosGuardadas().clear();
    buscando().clear();
    buscas() = 0;
}

int FotoDaPessoa::buscasParaTeste() {
    return buscas();
}

QSize FotoDaPessoa::sizeHint() const {
    return size();
}

void FotoDaPessoa::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal t = _dados.tamanho;
    const QRectF circulo(0, 0, t, t);
    if (!_imagem.isNull()) {
        QPainterPath recorte;
        recorte.addEllipse(circulo);
        // The circular clip must be undone before the online dot, which reaches outside the
        // circle.
        p.save();
        p.setClipPath(recorte);
        // Covering: the shorter side fills the circle, the rest is cut.
        const QSizeF img = _imagem.size();
        // For a 96x72 image in a circle of 32 the scales are 0.33 and 0.44; the larger gives about
        // 42.7x32, with some 5.3 cut from each side.
        const qreal escala = std::max(t / img.width(), t / img.height());
        const QSizeF desenhado = img * escala;
        p.drawImage(QRectF(QPointF((t - desenhado.width()) / 2, (t - desenhado.height()) / 2), desenhado),
                    _imagem);
        p.restore();
    } else {
        // The id comes before the name, so a person keeps the same colour after a rename.
        const QColor cor = corDe(_dados.id.isEmpty() ? _dados.nome : _dados.id);
        QColor fundo = cor;
        fundo.setAlphaF(0.18f);
        p.setPen(Qt::NoPen);
        p.setBrush(fundo);
        p.drawEllipse(circulo);
        if (_dados.icone) {
            const qreal lado = 0.55 * t;
            const QRect alvo(QPointF((t - lado) / 2, (t - lado) / 2).toPoint(), QSizeF(lado, lado).toSize());
            QPixmap icone = _dados.icone->pixmap(alvo.size(), devicePixelRatioF());
            QPainter tinta(&icone);
            // SourceIn keeps the icon's transparency and replaces its colours, leaving its shape
            // in the person's colour.
            tinta.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tinta.fillRect(icone.rect(), cor);
            // The painter has to finish with the pixmap before the pixmap is drawn.
            tinta.end();
            p.drawPixmap(alvo, icone);
        } else {
            QFont fonte = font();
            fonte.setBold(true);
            fonte.setPixelSize(std::max(1, int(std::lround(0.44 * t))));
            p.setFont(fonte);
            p.setPen(cor);
            p.drawText(circulo, Qt::AlignCenter, inicialDe(_dados.nome));
        }
    }
    if (_dados.online) {
        const qreal d = diametroDoOnline(t);
        // One pixel outside the square on both sides, over the lower right.
        const QRectF ponto(t + 1 - d, t + 1 - d, d, d);
        // An outline in the window's colour sets the dot apart from the photo.
        p.setPen(QPen(palette().color(QPalette::Window), 2));
        p.setBrush(QColor::fromRgba(kCorOnline));
        p.drawEllipse(ponto);
    }
}

// ---- Stacks of people

namespace {
// Ring left around each stacked photo; fotosDe takes it off both sides of the diameter.
constexpr qreal kAnel = 1.4;
// Distance between neighbours as a share of the diameter: each avatar covers 38% of the slot
// before it.
constexpr qreal kPasso = 0.62;
} // namespace

// 3 shown of 8 gives "+5"; a total equal to or below the number shown gives an empty text.
QString PilhaDeAvatares::textoDoResto(int mostrados, int total) {
    return total - mostrados > 0 ? u"+"_s + QString::number(total - mostrados) : QString();
}

PilhaDeAvatares::PilhaDeAvatares(QList<QWidget*> avatares, int total, qreal tamanho, QWidget* pai)
    : QWidget(pai), _avatares(std::move(avatares)), _mostrados(int(_avatares.size())), _tamanho(tamanho) {
    _resto = textoDoResto(_mostrados, total);
    // Every avatar but the last adds one step: three at 32 take 2 * 19.84 + 32 = 71.68, rounded up
    // to 72.
    const qreal largura = _mostrados > 0 ? (_mostrados - 1) * kPasso * tamanho + tamanho : 0;
    int x = int(std::ceil(largura));
    for (int i = 0; i < _avatares.size(); ++i) {
        QWidget* a = _avatares.at(i);
        // The stack becomes the avatars' parent and so deletes them with itself.
        a->setParent(this);
        const QSize s = a->size();
        // Centres a widget smaller than its slot: one 30 wide in a slot of 32 starts 1 pixel in,
        // which leaves the ring visible.
        a->move(int(std::lround(kPasso * tamanho * i + (tamanho - s.width()) / 2)),
                int(std::lround((tamanho - s.height()) / 2)));
        a->raise();
    }
    if (!_resto.isEmpty()) {
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(std::max(1, int(std::lround(0.52 * tamanho))));
        // Kept as the widget's font because paintEvent writes with font(); the text must be drawn
        // in the font it is measured in here.
        setFont(f);
        x += (_mostrados > 0 ? 4 : 0) + QFontMetrics(f).horizontalAdvance(_resto) + 1;
    }
    // At least one pixel wide, even with no avatars and no text.
    setFixedSize(std::max(x, 1), int(std::ceil(tamanho)));
}

void PilhaDeAvatares::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const tema::Cores& c = tema::atual().cores();
    // The rings, under each avatar, so a later one covers the one before.
    for (int i = 0; i < _mostrados; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.superficie);
        p.drawEllipse(QRectF(kPasso * _tamanho * i, 0, _tamanho, _tamanho));
    }
    if (_resto.isEmpty()) return;
    // Repeats the constructor's width and gap of 4; change both together or the text no longer
    // fits the room measured for it.
    const qreal x0 = _mostrados > 0 ? (_mostrados - 1) * kPasso * _tamanho + _tamanho + 4 : 0;
    p.setPen(c.naSuperficieVariante);
    p.setFont(font());
    p.drawText(QRectF(x0, 0, width() - x0, height()), Qt::AlignLeft | Qt::AlignVCenter, _resto);
}

namespace {
QList<QWidget*> fotosDe(const QList<Json>& pessoas, qreal tamanho, int maximo) {
    QList<QWidget*> r;
    for (int i = 0; i < pessoas.size() && i < maximo; ++i) {
        const Json& p = pessoas.at(i);
        // An entry that is not an object, or lacks a field, yields empty texts. It still gets an
        // avatar, showing "?", so the number shown matches the entries used.
        const auto campo = [&p](const char* chave) {
            const Json* v = p.is_object() ? json::campo(p, chave) : nullptr;
            return v ? json::formaDeTexto(*v) : QString();
        };
        FotoDaPessoa::Dados d;
        d.nome = campo("nome");
        d.foto = campo("foto");
        d.id = campo("id");
        // A slot of 32 holds a photo of 29.2.
        d.tamanho = tamanho - 2 * kAnel;
        r << new FotoDaPessoa(std::move(d));
    }
    return r;
}
} // namespace

// A `total` below the list's own size is ignored. Eight people with `maximo` 3 show "+5" without a
// total or with 6, and "+17" with 20.
PilhaDeFotos::PilhaDeFotos(const QList<Json>& pessoas, qreal tamanho, int maximo, std::optional<int> total,
                           QWidget* pai)
    : PilhaDeAvatares(fotosDe(pessoas, tamanho, maximo),
                      total && *total >= pessoas.size() ? *total : int(pessoas.size()), tamanho, pai) {
    setObjectName(u"pilha-de-fotos"_s);
}
