/*
 * Lets a person pick and crop a team logo, draws the logo tile, and offers the team colours.
 * escolherLogoDaEquipe takes a path from seletorDeArquivo, reads the file under a size cap, checks
 * its first bytes and hands them to recortador, which by default runs recortarLogo and its crop
 * panel. The result is PNG bytes, and an empty optional stands for both a cancel and a failure.
 * LogoDaEquipe and SeletorDeCorDaEquipe both resolve the automatic colour through corDaEquipe, so
 * the tile and the swatch agree for the same seed.
 */
#include "ui/equipe/logo_da_equipe.h"

#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/trabalho.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/fluxo.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QBuffer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

using namespace Qt::StringLiterals;

namespace logo_da_equipe {

const QStringList& paleta() {
    static const QStringList p{u"#2563EB"_s, u"#7C3AED"_s, u"#0D9488"_s, u"#DB2777"_s, u"#EA580C"_s,
                               u"#16A34A"_s, u"#0891B2"_s, u"#9333EA"_s, u"#475569"_s, u"#CA8A04"_s};
    return p;
}

// Accepts the six digits with or without "#" and in either case, so "#2563EB" and " 2563eb " give
// the same opaque colour. Short forms such as "#fff", and empty text, give nullopt.
std::optional<QColor> corDoHex(const QString& texto) {
    QString t = texto;
    t.remove(u'#');
    t = t.trimmed();
    // Six digits only: a base-16 parse alone would also take a sign or blanks inside.
    static const QRegularExpression seis(u"^[0-9A-Fa-f]{6}$"_s);
    if (!seis.match(t).hasMatch()) return std::nullopt;
    return QColor::fromRgb(QRgb(0xFF000000u | t.toUInt(nullptr, 16)));
}

// A valid hex wins. An empty or malformed one falls back to the colour derived from the seed, so
// callers get a colour in either case.
QColor corDaEquipe(const QString& semente, const QString& hex) {
    if (const std::optional<QColor> c = corDoHex(hex)) return *c;
    return FotoDaPessoa::corDe(semente);
}

// The type is fixed, so the bytes passed in must already be PNG, as those from recortarLogo are.
Json logoParaEnviar(const QByteArray& png) {
    return Json{{"base64", png.toBase64().toStdString()}, {"tipo", "image/png"}};
}

// Leaves 96 around the square and keeps it between 200 and 320: a shorter side of 360 gives 264,
// 600 gives 320 and 250 gives 200.
int ladoDoRecorte(int menorLado) {
    return std::clamp(menorLado - 96, 200, 320);
}

// Returns a reference to one shared function, so assigning to it replaces the picker for later
// calls. A replacement must keep the contract that nullopt means nothing was chosen.
std::function<QCoro::Task<std::optional<QString>>(QWidget*)>& seletorDeArquivo() {
    static std::function<QCoro::Task<std::optional<QString>>(QWidget*)> f =
        [](QWidget* pai) -> QCoro::Task<std::optional<QString>> {
        // Both letter cases are listed because a file dialog may match patterns case-sensitively.
        const QString filtro =
            idioma::t(u"Imagem"_s) + u" (*.png *.jpg *.jpeg *.webp *.PNG *.JPG *.JPEG *.WEBP)"_s;
        const QString c = QFileDialog::getOpenFileName(pai, QString(), QString(), filtro);
        if (c.isEmpty()) co_return std::nullopt;
        co_return c;
    };
    return f;
}

// Replaceable in the same way as seletorDeArquivo. The default hands back the task of recortarLogo
// unchanged.
std::function<QCoro::Task<std::optional<QByteArray>>(QWidget*, QByteArray)>& recortador() {
    static std::function<QCoro::Task<std::optional<QByteArray>>(QWidget*, QByteArray)> f =
        [](QWidget* contexto, QByteArray bytes) { return recortarLogo(contexto, std::move(bytes)); };
    return f;
}

namespace {

// PNG, JPEG or WebP by their first bytes, whatever the file's name says.
bool ehImagemAceita(const QByteArray& b) {
    if (b.startsWith("\x89PNG\r\n\x1a\n")) return true;
    if (b.startsWith("\xFF\xD8\xFF")) return true;
    // A RIFF file carries its length in bytes 4 to 7 and its kind in bytes 8 to 11, so at least 12
    // bytes are needed and the length is skipped.
    return b.size() >= 12 && b.startsWith("RIFF") && b.mid(8, 4) == "WEBP";
}

// Says nothing when the widget is gone or hidden, so callers can report a failure after a wait
// without checking first.
void avisar(const QPointer<QWidget>& onde, const QString& texto) {
    if (onde && onde->isVisible()) AvisoNoTopo::avisarNoTopo(onde, texto);
}

} // namespace

QCoro::Task<std::optional<QByteArray>> escolherLogoDaEquipe(QWidget* contexto) {
    // The widget can be destroyed during any of the waits below, so it is tracked here and tested
    // again after each one before going on.
    QPointer<QWidget> onde(contexto);
    auto escolhendo = seletorDeArquivo()(contexto);
    const std::optional<QString> caminho = co_await std::move(escolhendo);
    if (!caminho || caminho->isEmpty() || !onde) co_return std::nullopt;
    QByteArray bytes;
    try {
        // The job captures its own copy of the path, as it runs on another thread.
        const QString c = *caminho;
        // A regular file only, read off the interface thread and never past the cap.
        bytes = co_await nucleo::executar(
            [c](nucleo::Andamento&) { return nucleo::lerArquivoEscolhido(c, kMaiorArquivo); });
    } catch (const nucleo::LeituraExcedida&) {
        avisar(onde, idioma::t(u"Imagem grande demais (até 12 MB)."_s));
        co_return std::nullopt;
    } catch (const std::exception&) {
        avisar(onde, idioma::t(u"Não consegui ler esse arquivo."_s));
        co_return std::nullopt;
    }
    if (!onde) co_return std::nullopt;
    // Tested before the crop opens, so a renamed text file is refused here. A damaged image with a
    // good signature passes and is caught by the decoding in recortarLogo.
    if (!ehImagemAceita(bytes)) {
        avisar(onde, idioma::t(u"Esse arquivo não é uma imagem PNG, JPEG ou WebP."_s));
        co_return std::nullopt;
    }
    auto recortando = recortador()(onde, std::move(bytes));
    std::optional<QByteArray> png = co_await std::move(recortando);
    // A finished crop is dropped if the widget that asked for it no longer exists.
    if (!onde) co_return std::nullopt;
    co_return png;
}

namespace {

// The square the person drags and zooms: the image covering it on white, 1× to 6×.
class RecorteDaLogo : public QWidget {
public:
    RecorteDaLogo(QImage imagem, int lado, QWidget* pai = nullptr)
        : QWidget(pai), _imagem(std::move(imagem)), _lado(lado) {
        setObjectName(u"equipe-recorte"_s);
        // The fixed size keeps widget coordinates equal to the units of _lado, in which the
        // offset, the limits and the drawing are all computed.
        setFixedSize(lado, lado);
        setCursor(Qt::OpenHandCursor);
    }
    // The square as drawn, without the frame, at `lado` pixels.
    QImage capturar(int lado) const {
        // The pixels start uninitialised. desenhar paints the whole square white first, which is
        // what gives them defined values.
        QImage r(lado, lado, QImage::Format_ARGB32);
        QPainter p(&r);
        // Drawing stays in units of _lado and is scaled to the output: a 320 square captured at
        // 640 uses a factor of 2. The picture is resampled from the source image, not from the
        // screen.
        p.scale(qreal(lado) / _lado, qreal(lado) / _lado);
        desenhar(p);
        return r;
    }
    void definirZoom(qreal z) {
        _zoom = std::clamp(z, 1.0, 6.0);
        // Zooming out shrinks the room for the offset, so the offset must be limited again or an
        // edge could show.
        _prender();
        update();
    }
    qreal zoom() const { return _zoom; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        desenhar(p);
        // The logo's shape over the picture.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        // The same 0.28 ratio as the corners in LogoDaEquipe::paintEvent, so the frame previews
        // what the tile will cut. Change both together. The captured image itself stays square.
        const qreal r = 0.28 * _lado;
        p.drawRoundedRect(QRectF(1, 1, _lado - 2, _lado - 2), r, r);
    }
    void mousePressEvent(QMouseEvent* e) override { _ultimo = e->position(); }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!(e->buttons() & Qt::LeftButton)) return;
        _desvio += e->position() - _ultimo;
        // Updated even when the offset is held at its limit, so movement past the edge is not
        // stored up and dragging back responds at once.
        _ultimo = e->position();
        _prender();
        update();
    }
    void wheelEvent(QWheelEvent* e) override {
        // The two factors are reciprocal, so a step in and a step out cancel unless a limit is
        // met: 2.0 goes to 2.2 and back.
        definirZoom(_zoom * (e->angleDelta().y() > 0 ? 1.1 : 1 / 1.1));
    }

private:
    QSizeF _desenhado() const {
        if (_imagem.isNull()) return QSizeF(_lado, _lado);
        // The larger ratio makes the image cover the square. An 800 by 400 image in a 320 square
        // has ratios 0.4 and 0.8, so it is drawn at 640 by 320 before zoom.
        const qreal cobre = std::max(qreal(_lado) / _imagem.width(), qreal(_lado) / _imagem.height());
        return QSizeF(_imagem.size()) * cobre * _zoom;
    }
    // The picture never leaves a gap inside the square.
    void _prender() {
        const QSizeF d = _desenhado();
        // The offset is measured from the centred position, so half of the excess is free on each
        // side: 640 by 320 in a 320 square allows 160 sideways and 0 up or down.
        const qreal mx = (d.width() - _lado) / 2, my = (d.height() - _lado) / 2;
        _desvio.setX(std::clamp(_desvio.x(), -mx, mx));
        _desvio.setY(std::clamp(_desvio.y(), -my, my));
    }
    void desenhar(QPainter& p) const {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Transparent parts of the picture come out white, both on screen and in the captured
        // logo.
        p.fillRect(QRectF(0, 0, _lado, _lado), Qt::white);
        if (_imagem.isNull()) return;
        const QSizeF d = _desenhado();
        // With a width of 640 in a 320 square, an offset of 0 puts the left edge at -160, and the
        // largest offset, 160, brings it to 0.
        const QPointF canto((_lado - d.width()) / 2 + _desvio.x(), (_lado - d.height()) / 2 + _desvio.y());
        p.save();
        p.setClipRect(QRectF(0, 0, _lado, _lado));
        p.drawImage(QRectF(canto, d), _imagem);
        p.restore();
    }

    QImage _imagem;
    int _lado;
    qreal _zoom = 1;
    QPointF _desvio;
    QPointF _ultimo;
};

} // namespace

QCoro::Task<std::optional<QByteArray>> recortarLogo(QWidget* contexto, QByteArray bytes) {
    QBuffer buffer(&bytes);
    QImageReader leitor(&buffer);
    // The real decoding, which can fail even after the signature check. The reader opens the
    // buffer by itself.
    const QImage imagem = leitor.read();
    if (imagem.isNull()) {
        if (contexto && contexto->isVisible())
            AvisoNoTopo::avisarNoTopo(contexto,
                                      idioma::t(u"Esse arquivo não é uma imagem PNG, JPEG ou WebP."_s));
        co_return std::nullopt;
    }
    QWidget* janela = contexto ? contexto->window() : nullptr;
    // Without a window, 600 stands in for its shorter side, which gives the largest square, 320.
    const int lado = ladoDoRecorte(janela ? std::min(janela->width(), janela->height()) : 600);
    // Captures the image and the side by value, so the builder does not lean on this function's
    // locals. Copying a QImage shares its pixels, so this is cheap.
    std::function<QWidget*(largura::Painel&)> construir = [imagem, lado](largura::Painel& painel) {
        auto* caixa = new QWidget;
        caixa->setObjectName(u"equipe-recorte-dialogo"_s);
        auto* coluna = new QVBoxLayout(caixa);
        coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
        coluna->setSpacing(tema::espaco::m);
        coluna->addWidget(componentes::rotulo(idioma::t(u"Ajustar a logo"_s), "tituloDeDialogo"));
        QLabel* dica = componentes::rotulo(
            idioma::t(u"Arraste e aproxime. O que ficar no quadro vira a logo."_s), "legenda");
        dica->setWordWrap(true);
        dica->setAlignment(Qt::AlignHCenter);
        coluna->addWidget(dica);
        auto* recorte = new RecorteDaLogo(imagem, lado);
        coluna->addWidget(recorte, 0, Qt::AlignHCenter);
        auto* linha = new QHBoxLayout;
        linha->addStretch();
        // The buttons hold the panel weakly, so a click that arrives after it is gone does
        // nothing.
        QPointer<largura::Painel> p(&painel);
        auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
        cancelar->setObjectName(u"cancelar"_s);
        QObject::connect(cancelar, &QPushButton::clicked, cancelar, [p] {
            if (p) p->fechar();
        });
        auto* usar = componentes::botao(idioma::t(u"Usar esta logo"_s), "preenchido");
        usar->setObjectName(u"equipe-usar-logo"_s);
        QObject::connect(usar, &QPushButton::clicked, usar, [p, recorte, usar] {
            if (!p) return;
            // Disabled while the logo is made, so a second click cannot produce and return it
            // again. It is enabled again if encoding fails, and the panel stays open for another
            // try.
            usar->setEnabled(false);
            QByteArray png;
            {
                // The inner scope ends the buffer before png is tested and handed over.
                QBuffer saida(&png);
                saida.open(QIODevice::WriteOnly);
                const QImage feita = recorte->capturar(kLadoDaLogo);
                // A failed save can leave partial bytes behind, so they are cleared and the
                // emptiness test below covers every failure.
                if (feita.isNull() || !feita.save(&saida, "PNG")) png.clear();
            }
            if (png.isEmpty()) {
                usar->setEnabled(true);
                return;
            }
            // The bytes travel as the panel's result and come out of the co_await at the end of
            // recortarLogo.
            p->fechar(QVariant(png));
        });
        linha->addWidget(cancelar);
        linha->addWidget(usar);
        coluna->addLayout(linha);
        return caixa;
    };
    largura::OpcoesDoPainel opcoes;
    // The panel grows with the square: a side of 320 gives a height of 540, which leaves 220 for
    // the title, the hint and the buttons.
    opcoes.largura = lado + 2 * tema::espaco::gg + 40;
    opcoes.altura = lado + 220;
    auto abrindo = largura::abrirPainel(contexto, std::move(construir), opcoes);
    const std::optional<QVariant> r = co_await std::move(abrindo);
    // Covers a panel closed without a value as well as one whose value cannot become a byte array.
    if (!r || !r->canConvert<QByteArray>()) co_return std::nullopt;
    co_return r->toByteArray();
}

} // namespace logo_da_equipe

// The base is initialised first and copies what it needs from dados before dados is moved into
// _logo. _cor reads _logo, so _logo has to be declared before it in the class.
LogoDaEquipe::LogoDaEquipe(Dados dados, QWidget* pai)
    : FotoDaPessoa(
          FotoDaPessoa::Dados{dados.nome, dados.foto, dados.semente, dados.bytes, qreal(dados.tamanho)}, pai),
      _logo(std::move(dados)), _cor(logo_da_equipe::corDaEquipe(_logo.semente, _logo.cor)) {
    setObjectName(u"equipe-logo-tile"_s);
}

void LogoDaEquipe::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal t = _logo.tamanho;
    const qreal raio = 0.28 * t;
    QPainterPath forma;
    forma.addRoundedRect(QRectF(0, 0, t, t), raio, raio);
    if (!imagem().isNull()) {
        p.setClipPath(forma);
        const QSizeF img = imagem().size();
        // Covers the tile and centres the excess: a 200 by 100 image on a 40 tile is scaled by 0.4
        // to 80 by 40 and starts at x = -20, with the rounded path cutting the rest.
        const qreal escala = std::max(t / img.width(), t / img.height());
        const QSizeF d = img * escala;
        p.drawImage(QRectF(QPointF((t - d.width()) / 2, (t - d.height()) / 2), d), imagem());
        return;
    }
    QLinearGradient g(0, 0, t, t);
    g.setColorAt(0, _cor);
    // Each channel moves 28% of the way to white, so 0.5 becomes 0.64. The gradient runs from the
    // team colour at the top left to this tint at the bottom right.
    const QColor claro =
        QColor::fromRgbF(_cor.redF() + (1 - _cor.redF()) * 0.28f, _cor.greenF() + (1 - _cor.greenF()) * 0.28f,
                         _cor.blueF() + (1 - _cor.blueF()) * 0.28f);
    g.setColorAt(1, claro);
    p.fillPath(forma, g);
    QFont fonte = font();
    fonte.setWeight(QFont::ExtraBold);
    // A tile of 40 gives 17.6, rounded to 18. The floor of 1 is there because Qt refuses a pixel
    // size of 0 or less.
    fonte.setPixelSize(std::max(1, int(std::lround(0.44 * t))));
    p.setFont(fonte);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, t, t), Qt::AlignCenter, FotoDaPessoa::inicialDe(_logo.nome));
}

namespace {

// One round colour swatch. Its mark is fixed at construction and a click does not move it. It is
// repeated as the "marcada" property so that selecionada can read it through a plain QToolButton.
class Amostra : public QToolButton {
public:
    Amostra(QColor cor, bool marcada, bool automatica, QWidget* pai = nullptr)
        : QToolButton(pai), _cor(cor), _marcada(marcada), _automatica(automatica) {
        setFixedSize(34, 34);
        setCursor(Qt::PointingHandCursor);
        setProperty("marcada", marcada);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(_marcada ? QPen(tema::atual().cores().naSuperficie, 2.5) : Qt::NoPen);
        p.setBrush(_cor);
        // The inset of 1.5 leaves room for the outer half of the 2.5 pen, 1.25, inside the 34
        // square.
        p.drawEllipse(QRectF(1.5, 1.5, 31, 31));
        // The check takes precedence, so the automatic swatch loses its own icon while it is the
        // marked one.
        const QString icone = _marcada ? u"check"_s : (_automatica ? u"brilhos"_s : QString());
        if (icone.isEmpty()) return;
        const int lado = _marcada ? 18 : 15;
        const QPixmap px = recursos::iconeDaInterface(icone, Qt::white).pixmap(lado, lado);
        p.drawPixmap(QPoint((34 - lado) / 2, (34 - lado) / 2), px);
        if (hasFocus()) {
            p.setPen(QPen(tema::atual().cores().primaria, 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(0.5, 0.5, 33, 33));
        }
    }

private:
    QColor _cor;
    bool _marcada;
    bool _automatica;
};

} // namespace

SeletorDeCorDaEquipe::SeletorDeCorDaEquipe(QString escolhida, QString semente,
                                           std::function<void(QString)> aoMudar, QWidget* pai)
    : QWidget(pai) {
    setObjectName(u"equipe-seletor-de-cor"_s);
    auto* fluxo = new LayoutDeFluxo(8, 8, Qt::AlignLeft, this);
    fluxo->setContentsMargins(0, 0, 0, 0);
    // The palette is written in capitals, so "#2563eb" has to be raised to match it. A colour
    // outside the palette marks no swatch.
    const QString alvo = escolhida.toUpper();
    // The empty string stands for the automatic colour and comes first. An empty escolhida
    // therefore marks that swatch.
    QStringList valores{QString()};
    valores << logo_da_equipe::paleta();
    for (const QString& v : valores) {
        const bool automatica = v.isEmpty();
        const QColor cor = automatica ? logo_da_equipe::corDaEquipe(semente, {}) : QColor(v);
        auto* b = new Amostra(cor, v == alvo, automatica);
        b->setObjectName(u"equipe-cor-"_s + (automatica ? u"auto"_s : v));
        b->setToolTip(automatica ? idioma::t(u"Automática"_s) : v);
        b->setAccessibleName(b->toolTip());
        // The value is copied because the loop variable is gone by the time of a click. The
        // callback receives an empty string for the automatic colour.
        connect(b, &QToolButton::clicked, this, [aoMudar, v] {
            if (aoMudar) aoMudar(v);
        });
        fluxo->addWidget(b);
    }
}

std::optional<QString> SeletorDeCorDaEquipe::selecionada() const {
    for (QToolButton* b : findChildren<QToolButton*>())
        if (b->property("marcada").toBool()) {
            // The value is read back from the object name, so this prefix must match the one set
            // in the constructor: "equipe-cor-#2563EB" gives "#2563EB". The automatic swatch gives
            // an empty string, which differs from the nullopt returned when nothing is marked.
            const QString n = b->objectName().mid(QStringLiteral("equipe-cor-").size());
            return n == u"auto" ? QString() : n;
        }
    return std::nullopt;
}
