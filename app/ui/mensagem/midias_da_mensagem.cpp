/*
 * Draws what a message carries besides its text: image cards with a cloud line under each,
 * download chips, a deleted-media note, action thumbnails with a hover preview, and mention chips.
 * Each widget builds its children in its constructor from the parts it is given; the free
 * functions at the top choose texts, check addresses and pick cover pictures. Cloud moves, the
 * save prompt and the thumbnail viewer go through a set of replaceable services. Slow work runs in
 * coroutines that nobody waits for, so they hold guarded pointers to widgets and test them after
 * each wait before showing anything.
 */
#include "ui/mensagem/midias_da_mensagem.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/assincrono.h"
#include "core/base/json.h"
#include "core/rede/transport_http.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/arquivos/visualizador_de_imagens.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/fluxo.h"
#include "ui/base/tema.h"
#include "ui/mensagem/previa_flutuante.h"

#include <QEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

using namespace Qt::StringLiterals;

namespace midias_da_mensagem {

// One item gives the bare singular; any other count goes in brackets after the plural, so 3 gives
// "Mídias excluídas (3)", and 0 would also take the plural form.
QString textoDasExcluidas(int quantidade) {
    if (quantidade == 1) return idioma::t(u"Mídia excluída"_s);
    return idioma::t(u"Mídias excluídas"_s) + u" ("_s + QString::number(quantidade) + u')';
}

// Reads each mention's text as JSON and keeps its "rotulo" string. Bad JSON, a non-object or a
// missing label is skipped without an error, so the result can be shorter than the number of
// mentions, or empty.
QStringList rotulosDasMencoes(const QList<ContentPart>& partes) {
    QStringList rotulos;
    int vistas = 0;
    for (const ContentPart& p : partes) {
        if (p.type() != u"mencao") continue;
        // The count goes up before the JSON is read, so malformed mentions use up places too: with
        // ten mentions of which the second is broken, the first eight are looked at and seven
        // labels come back.
        if (++vistas > 8) break;
        const std::optional<Json> lido = json::tentarLer(p.text().value_or(QString()));
        if (!lido || !lido->is_object()) continue;
        const Json* rotulo = json::campo(*lido, "rotulo");
        if (!rotulo || !rotulo->is_string()) continue;
        rotulos << json::qs(*rotulo);
    }
    return rotulos;
}

// The index counts from zero and the text from one: index 1 of 5 reads "label · 2 de 5" before
// translation.
QString legendaDaMidia(const QString& rotulo, int indice, int total) {
    return rotulo + u" · "_s + QString::number(indice + 1) + u' ' + idioma::t(u"de"_s) + u' ' +
           QString::number(total);
}

bool enderecoDoArquivoSeguro(const QString& endereco) {
    const QUrl url(endereco.trimmed(), QUrl::StrictMode);
    return url.isValid() && url.scheme() == u"https" && !url.host().isEmpty() && url.userInfo().isEmpty();
}

std::optional<QString> imagemDaCapa(const MidiaDaAcao& m, bool grande) {
    const bool imagem = m.mime.startsWith(u"image/"_s);
    if (grande && imagem && !m.fonte.isEmpty()) return m.fonte;
    if (!m.miniatura.isEmpty()) return m.miniatura;
    if (imagem && !m.fonte.isEmpty()) return m.fonte;
    return std::nullopt;
}

} // namespace midias_da_mensagem

namespace {

QLabel* rotuloPequeno(const QString& texto, const QColor& cor, double tamanho, QWidget* pai,
                      bool negrito = false) {
    // File names, reasons and mentions come from outside: plain text.
    QLabel* l = componentes::rotuloDeTexto(texto, pai);
    QFont f = l->font();
    // Sizes are pixels at text scale 1 and are rounded after scaling: 12 at scale 1.25 gives 15,
    // and 11.5 at scale 1 gives 12.
    f.setPixelSize(qRound(tamanho * tema::atual().escalaTexto()));
    f.setBold(negrito);
    l->setFont(f);
    // The colour goes in the palette, which is where the cloud line later changes it to fade its
    // labels.
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, cor);
    l->setPalette(p);
    return l;
}

QLabel* icone(const QString& nome, const QColor& cor, int lado, QWidget* pai) {
    auto* l = new QLabel(pai);
    l->setPixmap(recursos::iconeDaInterface(nome, cor).pixmap(lado, lado));
    l->setFixedSize(lado, lado);
    return l;
}

// A local picture read at a given width (none when it cannot be read).
QImage lerImagem(const QString& caminho, int largura) {
    QString arquivo = caminho;
    // Accepts both a plain path and a file: address. A path such as "C:/a.png" parses with the
    // scheme "c", is not taken for a local file address, and is used as it stands.
    if (const QUrl url(caminho); url.isLocalFile()) arquivo = url.toLocalFile();
    QImageReader leitor(arquivo);
    // Applies the orientation stored in the file, so a photo taken sideways is drawn upright.
    leitor.setAutoTransform(true);
    const QSize original = leitor.size();
    // Scaling while decoding avoids holding the full picture in memory. A 4000 x 3000 picture read
    // at width 160 becomes 160 x 120. Smaller pictures are not enlarged, and when the format
    // reports no size the picture is read whole. The minimum of 1 matters for very flat pictures:
    // 5000 x 10 would otherwise get height 0.
    if (original.isValid() && original.width() > largura)
        leitor.setScaledSize(QSize(largura, qMax(1, original.height() * largura / original.width())));
    // A failed read gives a null image, which the caller has to test before drawing.
    return leitor.read();
}

// A picture drawn into a fixed box: cropped to fill or fitted whole, with rounded corners.
class Figura : public QWidget {
public:
    Figura(QImage imagem, bool preencher, int raio, QWidget* pai)
        : QWidget(pai), _imagem(std::move(imagem)), _preencher(preencher), _raio(raio) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath caminho;
        caminho.addRoundedRect(QRectF(rect()), _raio, _raio);
        // The clip rounds the corners and also cuts off what overflows the box when the picture is
        // cropped to fill.
        p.setClipPath(caminho);
        const QSize alvo =
            _imagem.size().scaled(size(), _preencher ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        // Centres the picture; the offset is negative when it is larger than the box. A 160 x 120
        // picture filling 32 x 28 is drawn 37 x 28 from x = -2, while fitted whole into 320 x 220
        // it is drawn 293 x 220 from x = 13.
        const QRect r(QPoint((width() - alvo.width()) / 2, (height() - alvo.height()) / 2), alvo);
        p.drawImage(r, _imagem);
    }

private:
    QImage _imagem;
    bool _preencher;
    int _raio;
};

// A box with an icon (or a short text) in the middle, on the surface variant.
QWidget* caixaComIcone(const QString& nomeDoIcone, const QString& texto, const QSize& tamanho, QWidget* pai) {
    const tema::Cores& c = tema::atual().cores();
    auto* caixa = new QFrame(pai);
    caixa->setObjectName(u"capa-vazia"_s);
    caixa->setFixedSize(tamanho);
    // The rule names the object, so the border and background stay on the box and are not
    // inherited by the label inside it.
    caixa->setStyleSheet(u"#capa-vazia { background: %1; border: 1px solid %2; border-radius: 6px; }"_s.arg(
        tema::css(c.containerMaisAlto), tema::css(c.cartaoBorda)));
    auto* l = new QVBoxLayout(caixa);
    l->setContentsMargins(4, 4, 4, 4);
    // A text wins over the icon: the icon name is ignored whenever a text is given.
    if (!texto.isEmpty()) {
        auto* t = rotuloPequeno(texto, c.naSuperficieVariante, 12, caixa);
        t->setObjectName(u"capa-texto"_s);
        t->setAlignment(Qt::AlignCenter);
        t->setWordWrap(true);
        l->addWidget(t);
    } else {
        // The icon is 18 pixels wide unless the box is lower than 26, where the 4-pixel margins
        // above and below leave less room.
        auto* i = icone(nomeDoIcone, c.naSuperficieVariante, std::min(18, tamanho.height() - 8), caixa);
        i->setObjectName(u"capa-icone-"_s + nomeDoIcone);
        l->addWidget(i, 0, Qt::AlignCenter);
    }
    return caixa;
}

} // namespace

// ---- Images and their badges

ImagensDaMensagem::ImagensDaMensagem(const QList<ContentPart>& partes, bool minhas,
                                     std::optional<Message> mensagem, QWidget* pai, const SessaoDaConta& sessao,
                                     const Provedores& provedores)
    : QWidget(pai) {
    setObjectName(u"imagens-da-mensagem"_s);
    const Qt::Alignment lado = minhas ? Qt::AlignRight : Qt::AlignLeft;
    auto* fluxo = new LayoutDeFluxo(6, 6, lado, this);
    // Maps an image's place among the images to its place among all parts. For the parts text,
    // image, text, image it holds 1 and 3: the viewer counts by the first number, the cloud move
    // by the second.
    QList<int> posicoes;
    for (int k = 0; k < partes.size(); ++k) {
        const ContentPart& p = partes.at(k);
        if (p.type() != u"image") continue;
        posicoes << k;
        // The three lists must stay aligned by image index, so an image without a path still adds
        // an empty entry. They are filled completely before any card is made, because every card
        // receives the whole lists to page through.
        _caminhos << p.path().value_or(QString());
        _sensiveis << p.sensitive();
        _mimes << p.mime().value_or(u"image/jpeg"_s);
    }
    // Each image is a conversation card over all the message's images: bounded by the window,
    // a sensitive one blurred until revealed, the viewer on a click, the desktop menu.
    for (int i = 0; i < posicoes.size(); ++i) {
        const ContentPart& p = partes.at(posicoes[i]);
        auto* coluna = new QWidget(this);
        coluna->setObjectName(u"imagem-"_s + QString::number(i));
        auto* v = new QVBoxLayout(coluna);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        auto* cartao = new ImagemDaConversa(_caminhos, i, _mimes[i], _sensiveis[i], _sensiveis, {}, sessao,
                                            provedores, coluna);
        cartao->setObjectName(u"imagem-da-mensagem"_s);
        cartao->setToolTip(componentes::dicaLiteral(QFileInfo(_caminhos[i]).fileName()));
        cartao->setProperty("indiceDaImagem", i);
        v->addWidget(cartao, 0, lado);
        // Without a message there is nothing to update, so the position becomes -1 and the line
        // under the image is shown but cannot act.
        v->addWidget(new OndeMoraAImagem(p, mensagem, mensagem ? posicoes[i] : -1, coluna), 0, lado);
        fluxo->addWidget(coluna);
    }
}

// Opens the viewer over all the message's images, starting at the given image index, not at a part
// position. An index out of range does nothing.
void ImagensDaMensagem::abrir(int indice) {
    if (indice < 0 || indice >= _caminhos.size()) return;
    visualizador_de_imagens::OpcoesDoVisualizador opcoes;
    opcoes.sensiveis = _sensiveis;
    opcoes.mimes = _mimes;
    assincrono::soltar(visualizador_de_imagens::abrirImagem(this, _caminhos, indice, std::move(opcoes)),
                       u"[visualizador]"_s);
}

OndeMoraAImagem::OndeMoraAImagem(ContentPart parte, std::optional<Message> mensagem, int posicao,
                                 QWidget* pai, std::function<ServicosDasMidias&()> midias)
    : QWidget(pai), _parte(std::move(parte)), _mensagem(std::move(mensagem)), _posicao(posicao),
      _midias(std::move(midias)) {
    setObjectName(u"onde-mora-a-imagem"_s);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(2, 0, 2, 0);
    h->setSpacing(4);
    _desenhar();
}

// Acting needs a message, a part position, a stored path and a cloud service. The service is
// looked up at each call, so one that is set later takes effect at the next draw or click.
bool OndeMoraAImagem::podeAgir() const {
    return _mensagem && _posicao >= 0 && !_parte.path().value_or(QString()).isEmpty() &&
           bool(_midias().alternarNuvem);
}

// Rebuilds the whole row from the current state, so it must run after every change of _ocupado.
// The cast relies on the constructor having installed a horizontal layout before the first call.
void OndeMoraAImagem::_desenhar() {
    auto* h = static_cast<QHBoxLayout*>(layout());
    // Taking an item out of a layout hands over the item but leaves its widget a child of this
    // one, so the widget and the item are disposed of separately.
    while (QLayoutItem* item = h->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            componentes::tirarDaTela(w);
        }
        delete item;
    }
    const tema::Cores& c = tema::atual().cores();
    const bool nuvem = naNuvem();
    const QColor cor = nuvem ? c.primaria : c.naSuperficieVariante;
    if (_ocupado) {
        auto* gira = rotuloPequeno(u"◌"_s, cor, 11, this);
        gira->setObjectName(u"ocupado"_s);
        h->addWidget(gira);
    } else {
        h->addWidget(icone(nuvem ? u"nuvemSync"_s : u"nuvem"_s, cor, 14, this));
    }
    auto* t = rotuloPequeno(idioma::t(nuvem ? u"Salvo na sua nuvem"_s : u"Salvar na nuvem"_s), cor, 11, this);
    t->setObjectName(u"texto"_s);
    h->addWidget(t);
    const bool pode = podeAgir();
    setCursor(pode ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(pode ? Qt::TabFocus : Qt::NoFocus);
    // The accessible name says what a click will do, whereas the visible text says where the image
    // is now. It is empty when the line cannot act.
    setAccessibleName(pode ? idioma::t(nuvem ? u"Manter só neste aparelho"_s : u"Salvar na nuvem"_s)
                           : QString());
    auto* opacidade = pode ? nullptr : this;
    setStyleSheet(QString());
    if (opacidade) {
        // Faded when it cannot act.
        for (QLabel* l : findChildren<QLabel*>()) {
            QPalette p = l->palette();
            QColor x = cor;
            x.setAlphaF(0.75);
            p.setColor(QPalette::WindowText, x);
            l->setPalette(p);
        }
    }
}

void OndeMoraAImagem::mouseReleaseEvent(QMouseEvent* evento) {
    // The release must still be over the line, so a press can be abandoned by dragging away.
    if (evento->button() == Qt::LeftButton && rect().contains(evento->position().toPoint())) alternar();
    QWidget::mouseReleaseEvent(evento);
}

void OndeMoraAImagem::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Space) {
        alternar();
        return;
    }
    QWidget::keyPressEvent(evento);
}

void OndeMoraAImagem::alternar() {
    // Clicks and keys both come through here. The busy mark is set before the move starts, so a
    // second click during the move is ignored and two moves of one image cannot overlap.
    if (_ocupado || !podeAgir()) return;
    _ocupado = true;
    _desenhar();
    assincrono::soltar(_mover(), u"[midia] nuvem: "_s);
}

QCoro::Task<> OndeMoraAImagem::_mover() {
    // The message can be closed while the cloud answers. After the wait, members are reached
    // through this pointer, and a view that is gone ends the work without a notice.
    QPointer<OndeMoraAImagem> eu = this;
    // The direction is fixed before the wait, so the final notice describes what was asked for
    // even if the part's state has changed meanwhile.
    const bool paraANuvem = !naNuvem();
    auto mover = _midias().alternarNuvem(*_mensagem, _posicao, paraANuvem);
    const std::pair<bool, QString> r = co_await std::move(mover);
    if (!eu) co_return;
    eu->_ocupado = false;
    eu->_desenhar();
    AvisoNoTopo::esconderAvisos();
    QString texto;
    // A failure shows the service's own reason when it gives one, otherwise a general text.
    if (r.first)
        texto = idioma::t(paraANuvem ? u"Salvo na sua nuvem"_s : u"Só neste aparelho"_s);
    else
        texto = r.second.isEmpty() ? idioma::t(u"Não consegui atualizar a nuvem"_s) : r.second;
    DescricaoDoAviso aviso = DescricaoDoAviso::deTexto(texto);
    aviso.duracaoMs = 2000;
    AvisoNoTopo::avisarNoTopo(eu, aviso);
}

// ---- Ready files

ArquivosProntos::ArquivosProntos(const QList<ContentPart>& partes, QWidget* pai) : QWidget(pai) {
    setObjectName(u"arquivos-prontos"_s);
    auto* fluxo = new LayoutDeFluxo(6, 6, Qt::AlignLeft, this);
    const tema::Cores& c = tema::atual().cores();
    // Every part handed in becomes a chip, with no check of its type, so the caller must pass only
    // ready files. The part's text is the download address.
    for (const ContentPart& p : partes) {
        const QString endereco = p.text().value_or(QString());
        const QString nome = p.nome().value_or(QString());
        const QString motivo = p.motivo().value_or(QString());
        auto* chip = new QToolButton(this);
        chip->setObjectName(u"arquivo-pronto"_s);
        chip->setToolTip(componentes::dicaLiteral(endereco));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setAutoRaise(true);
        chip->setStyleSheet(
            u"QToolButton { border: 1px solid %1; border-radius: 10px; padding: 5px 10px; }"
            " QToolButton:hover { background: %2; }"_s.arg(tema::css(c.cartaoBorda), tema::css(c.hover)));
        auto* h = new QHBoxLayout(chip);
        h->setContentsMargins(10, 5, 10, 5);
        h->setSpacing(6);
        h->addWidget(icone(u"baixar"_s, c.primaria, 16, chip));
        // The name is shown after a dot, so "pdf" reads ".pdf".
        auto* n = rotuloPequeno(u"."_s + nome, c.naSuperficie, 13, chip, true);
        n->setObjectName(u"nome"_s);
        h->addWidget(n);
        if (!motivo.isEmpty()) {
            auto* m = rotuloPequeno(motivo, c.naSuperficieVariante, 11.5, chip);
            m->setObjectName(u"motivo"_s);
            h->addWidget(m);
        }
        // The labels lie over the button; letting the mouse through keeps its hover colour and its
        // click working across the whole chip.
        for (QLabel* l : chip->findChildren<QLabel*>())
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A tool button computes its size from its own text and icon, both empty here, and not
        // from a layout placed in it, so the size is taken from the layout.
        chip->setMinimumSize(h->sizeHint());
        chip->setFixedSize(h->sizeHint());
        QPointer<QToolButton> alvo = chip;
        connect(chip, &QToolButton::clicked, this, [alvo, endereco, nome] {
            // The button, address and name are passed as arguments and not captured: a coroutine
            // keeps its parameters until it ends, while the captures would go with the temporary
            // lambda at its first wait.
            assincrono::soltar(
                [](QPointer<QToolButton> b, QString e, QString n) -> QCoro::Task<> {
                    co_await baixarArquivo(b, std::move(e), std::move(n));
                }(alvo, endereco, nome),
                u"[midia] arquivo pronto: "_s);
        });
        fluxo->addWidget(chip);
    }
}

QCoro::Task<bool> ArquivosProntos::baixarArquivo(QWidget* contexto, QString endereco, QString nome,
                                                 const ServicosDasMidias& midias) {
    // Checks the address, asks where to save, downloads, then writes. Returns true only when the
    // file was written. A cancelled prompt returns false silently; other failures show a notice if
    // the calling widget still exists.
    QPointer<QWidget> tela = contexto;
    const auto avisar = [&tela](const QString& texto) {
        if (!tela) return;
        AvisoNoTopo::esconderAvisos();
        AvisoNoTopo::avisarNoTopo(tela, texto);
    };
    // Only a secure web address: never a local path, file: or data: address handed in
    // by the server.
    if (!midias_da_mensagem::enderecoDoArquivoSeguro(endereco)) {
        avisar(idioma::t(u"Não consegui salvar o arquivo"_s));
        co_return false;
    }
    const auto& ondeSalvar = midias.ondeSalvar;
    // Keeps the last path segment only, so a name such as "../../a.pdf" is suggested as "a.pdf".
    // With no name, the last segment of the address is used.
    const QString sugerido = QFileInfo(nome.isEmpty() ? QUrl(endereco).fileName() : nome).fileName();
    // A service that chooses the place replaces the system dialog. The question comes before the
    // request, so cancelling costs no network traffic.
    const std::optional<QString> destino =
        ondeSalvar ? ondeSalvar(tela, sugerido) : [&]() -> std::optional<QString> {
        const QString escolhido =
            QFileDialog::getSaveFileName(tela, idioma::t(u"Salvar arquivo"_s), sugerido);
        if (escolhido.isEmpty()) return std::nullopt;
        return escolhido;
    }();
    if (!destino) co_return false;
    try {
        // The client is declared before the response and so destroyed after it; the response
        // depends on the client's connection while the body is read.
        std::unique_ptr<QNetworkAccessManager> cliente = transport::newClient();
        transport::PedidoHttp pedido{QUrl(endereco)};
        pedido.definirCabecalho("Accept", "application/octet-stream");
        auto enviar = transport::sendOrThrow(*cliente, std::move(pedido));
        std::unique_ptr<transport::RespostaHttp> resposta = co_await std::move(enviar);
        // An answer such as 404 also has a body; throwing here keeps an error page from being
        // saved as the file and joins the failure path below.
        if (resposta->status() < 200 || resposta->status() >= 300) throw std::runtime_error("status");
        auto ler = resposta->corpo();
        // The whole body is held in memory before the destination is touched, so a download that
        // breaks off leaves an existing file there as it was.
        const QByteArray corpo = co_await std::move(ler);
        resposta.reset();
        auto gravar = ArquivoAtomico::gravarBytes(*destino, corpo);
        co_await std::move(gravar);
    } catch (...) {
        // Network errors, refused statuses and failed writes all end here with the same notice.
        avisar(idioma::t(u"Não consegui salvar o arquivo"_s));
        co_return false;
    }
    avisar(idioma::t(u"Arquivo salvo"_s));
    co_return true;
}

// The fixed size policy keeps the frame as wide as its content instead of stretching across the
// message.
MidiasExcluidas::MidiasExcluidas(int quantidade, bool minhas, QWidget* pai) : QFrame(pai) {
    setObjectName(u"midia-excluida"_s);
    const tema::Cores& c = tema::atual().cores();
    setStyleSheet(
        u"#midia-excluida { border: 1px solid %1; border-radius: 10px; }"_s.arg(tema::css(c.cartaoBorda)));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(10, 6, 12, 6);
    h->setSpacing(6);
    if (minhas) h->addStretch();
    h->addWidget(icone(u"imagemRiscada"_s, c.naSuperficieVariante, 16, this));
    auto* t =
        rotuloPequeno(midias_da_mensagem::textoDasExcluidas(quantidade), c.naSuperficieVariante, 12.5, this);
    t->setObjectName(u"texto"_s);
    h->addWidget(t);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// ---- Action thumbnails

namespace {

// A thumbnail that opens the viewer on a tap and previews the large cover on hover.
class Miniatura : public QWidget {
public:
    Miniatura(MiniaturasDaAcao* dono, int indice, const QString& legenda)
        : QWidget(dono), _dono(dono), _indice(indice), _legenda(legenda) {
        setObjectName(u"miniatura-acao-"_s + QString::number(indice));
        setFixedSize(32, 28);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(legenda);
        // No tooltip, since hovering already shows the preview with the same caption.
        setToolTip(QString());
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        // Reads the owner's media list, so the owner must have set it before it creates its
        // thumbnails.
        QWidget* capa = MiniaturasDaAcao::capa(dono->midias().at(indice), false, this);
        capa->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->addWidget(capa);
    }
    // The preview belongs to the window and not to this thumbnail, so it would stay on screen if
    // the thumbnail were destroyed while hovered.
    ~Miniatura() override { _esconder(); }
    QFrame* previa() const { return _previa; }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
            // Hidden first, because the viewer may open without a leave event having arrived.
            _esconder();
            _dono->abrir(_indice);
        }
    }
    void enterEvent(QEnterEvent*) override { _mostrar(); }
    void leaveEvent(QEvent*) override { _esconder(); }

private:
    void _mostrar() {
        QWidget* janela = window();
        if (!janela || _previa) return;
        // The window's width is held between 120 and 480 before the margin comes off: a window of
        // 800 gives a preview of 448, one of 300 gives 268.
        const int largura = std::clamp(janela->width(), 120, 480) - 32;
        _previa = new QFrame(janela);
        _previa->setObjectName(u"previa-da-miniatura"_s);
        _previa->setStyleSheet(previa_flutuante::decoracao(u"previa-da-miniatura"_s));
        // The preview may lie under the pointer. If it took the mouse, the thumbnail would get a
        // leave event, hide it, and show it again in a loop.
        _previa->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* v = new QVBoxLayout(_previa);
        v->setContentsMargins(8, 8, 8, 8);
        v->setSpacing(6);
        QWidget* grande = MiniaturasDaAcao::capa(_dono->midias().at(_indice), true, _previa);
        // Replaces the cover's standard width; the 16 is the preview's left and right margins of 8
        // each.
        grande->setFixedSize(largura - 16, 220);
        v->addWidget(grande);
        QLabel* legenda = componentes::rotuloDeTexto(_legenda, _previa);
        legenda->setObjectName(u"legenda"_s);
        legenda->setWordWrap(true);
        v->addWidget(legenda);
        _previa->setFixedWidth(largura);
        _previa->adjustSize();
        // The anchor is the middle of the thumbnail's top edge in window coordinates, because the
        // preview is a child of the window. Placing it needs its final size, so this follows
        // adjustSize.
        const QPoint ancora = mapTo(janela, QPoint(width() / 2, 0));
        _previa->setGeometry(previa_flutuante::posicaoDaPrevia(janela->size(), _previa->size(), ancora));
        _previa->show();
        _previa->raise();
    }
    // Can be called repeatedly. Deletion waits for the event loop, but the pointer is cleared at
    // once, so the next hover can build a new preview.
    void _esconder() {
        if (_previa) _previa->deleteLater();
        _previa = nullptr;
    }

    MiniaturasDaAcao* _dono;
    int _indice;
    QString _legenda;
    // Guarded, since the window can destroy the preview before this thumbnail goes.
    QPointer<QFrame> _previa;
};

} // namespace

MiniaturasDaAcao::MiniaturasDaAcao(const QList<MidiaDaAcao>& midias, const QString& rotulo, QWidget* pai,
                                   std::function<ServicosDasMidias&()> servicos)
    : QWidget(pai), _midias(models::protegerMidiasDaAcao(midias)), _rotulo(rotulo),
      _servicos(std::move(servicos)) {
    setObjectName(u"miniaturas-da-acao"_s);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    const int total = int(_midias.size());
    // At most three thumbnails are drawn, yet their captions count all the media: five items give
    // "1 de 5" to "3 de 5" followed by "+2".
    for (int i = 0; i < std::min(3, total); ++i)
        h->addWidget(new Miniatura(this, i, midias_da_mensagem::legendaDaMidia(_rotulo, i, total)));
    if (total > 3) {
        auto* mais = rotuloPequeno(u"+"_s + QString::number(total - 3),
                                   tema::atual().cores().naSuperficieVariante, 11, this);
        mais->setObjectName(u"miniaturas-mais"_s);
        h->addWidget(mais);
    }
    h->addStretch();
    setVisible(total > 0);
}

// Chooses the cover in a fixed order: a dropped capture, a sensitive item, a readable picture,
// then an icon by type. The result is always a widget of the standard size for its kind, owned by
// the given parent.
QWidget* MiniaturasDaAcao::capa(const MidiaDaAcao& m, bool grande, QWidget* pai) {
    const QSize tamanho = grande ? QSize(320, 220) : QSize(32, 28);
    if (m.fonte.isEmpty()) {
        // A temporary capture that was dropped.
        return grande ? caixaComIcone(QString(), idioma::t(u"Captura temporária encerrada"_s), tamanho, pai)
                      : caixaComIcone(u"ampulheta"_s, QString(), tamanho, pai);
    }
    // Tested before any file is read, so a sensitive picture is never decoded for a thumbnail or a
    // hover preview.
    if (m.sensivel) return caixaComIcone(u"cadeado"_s, QString(), tamanho, pai);
    if (const std::optional<QString> imagem = midias_da_mensagem::imagemDaCapa(m, grande)) {
        const QImage img = lerImagem(*imagem, grande ? 960 : 160);
        // An unreadable picture falls through to the type icon below.
        if (!img.isNull()) {
            auto* f = new Figura(img, !grande, grande ? 8 : 6, pai);
            f->setObjectName(u"capa-imagem"_s);
            f->setFixedSize(tamanho);
            return f;
        }
    }
    const QString nome = m.mime == u"application/pdf"     ? u"pdf"_s
                         : m.mime.startsWith(u"video/"_s) ? u"video"_s
                                                          : u"cubo"_s;
    return caixaComIcone(nome, QString(), tamanho, pai);
}

void MiniaturasDaAcao::abrir(int indice) {
    if (indice < 0 || indice >= _midias.size()) return;
    // An item whose source is gone still has its thumbnail, so a click on it explains why nothing
    // opens.
    if (_midias.at(indice).fonte.isEmpty()) {
        AvisoNoTopo::avisarNoTopo(this, idioma::t(u"Captura temporária encerrada"_s));
        return;
    }
    QToolTip::hideText();
    QStringList legendas;
    // Captions cover every item, including those behind the "+N" label, because the viewer
    // receives the full list.
    for (int i = 0; i < _midias.size(); ++i)
        legendas << midias_da_mensagem::legendaDaMidia(_rotulo, i, int(_midias.size()));
    // Without a viewer service the click has no effect.
    if (const auto& abrirImagem = _servicos().abrirImagem) abrirImagem(this, _midias, legendas, indice);
}

// ---- Mention chips

FichasDeMencoesDaMensagem::FichasDeMencoesDaMensagem(const QList<ContentPart>& partes, QWidget* pai)
    : QWidget(pai), _rotulos(midias_da_mensagem::rotulosDasMencoes(partes)) {
    setObjectName(u"fichas-de-mencoes"_s);
    auto* fluxo = new LayoutDeFluxo(4, 2, Qt::AlignRight, this);
    const tema::Cores& c = tema::atual().cores();
    for (const QString& rotulo : std::as_const(_rotulos)) {
        auto* chip = new QFrame(this);
        chip->setObjectName(u"ficha-de-mencao"_s);
        chip->setStyleSheet(u"#ficha-de-mencao { background: %1; border-radius: 8px; }"_s.arg(
            tema::css(c.containerSecundario)));
        auto* h = new QHBoxLayout(chip);
        h->setContentsMargins(6, 2, 8, 2);
        h->setSpacing(3);
        h->addWidget(icone(u"arroba"_s, c.naContainerSecundario, 12, chip));
        auto* t = rotuloPequeno(QString(), c.naContainerSecundario, 11, chip);
        t->setObjectName(u"rotulo"_s);
        // The label is created empty so that its final font exists before the text is measured;
        // longer names are cut at 220 pixels with an ellipsis, and the tooltip keeps the full
        // name.
        t->setText(t->fontMetrics().elidedText(rotulo, Qt::ElideRight, 220));
        t->setToolTip(componentes::dicaLiteral(rotulo));
        h->addWidget(t);
        chip->setFixedSize(h->sizeHint());
        fluxo->addWidget(chip);
    }
    // With no readable mention the row hides itself and takes no space in the message.
    setVisible(!_rotulos.isEmpty());
}
