/*
 * Draws a side panel with a conversation's summary, the web sources its messages cite and
 * thumbnails of its images. Notifications from the list, the open conversation and the theme lead
 * to one redraw method, which gathers the data again, compares it with what is on screen and
 * rebuilds the whole body only when something differs. A hidden panel ignores notifications, and
 * showing it catches up. The first show also asks the list, once, for a summary; after that only a
 * change of conversation asks again. Free helpers above the class extract sources and images, vet
 * links and cut thumbnails.
 */
#include "ui/chat/resumo_painel.h"

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "plataforma/abrir_externo.h"
#include "plataforma/recursos.h"
#include "ui/arquivos/visualizador_de_imagens.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/fluxo.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/tema.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// In logical pixels; the pixmap is cut at this side times the screen's pixel ratio.
constexpr int kLadoDaMiniatura = 62;
constexpr int kEspacoDasMiniaturas = 7;
// A thumbnail is cut from a file of at most this size; a larger one shows the broken tile.
constexpr qint64 kMaiorImagem = 40LL * 1024 * 1024;

// The image cropped to fill a square of `lado` device pixels, corners rounded; a null pixmap
// when the path is not a regular file that decodes.
QPixmap miniaturaDe(const QString& caminho, int lado) {
    const QFileInfo info(caminho);
    // Only a regular file is read: a FIFO or a device would never end or never stop.
    if (!info.isFile() || info.size() > kMaiorImagem) return {};
    QImageReader leitor(caminho);
    // Applies the orientation stored in the file when reading. The size read below is the one
    // before that turn, which does no harm: both sides are made at least `lado`, so the square is
    // covered even after a quarter turn.
    leitor.setAutoTransform(true);
    const QSize original = leitor.size();
    if (original.isValid() && original.width() > 0 && original.height() > 0) {
        // Decoded straight at the size that covers the square (a large photo is never held whole).
        const double escala = std::max(double(lado) / original.width(), double(lado) / original.height());
        // The larger of the two ratios is the one that covers. For `lado` 124 and a 1984 x 992
        // photo the ratios are 0.0625 and 0.125, so it decodes at 248 x 124. The ceiling and the
        // minimum keep rounding from leaving a side short. An image that would have to grow is
        // decoded as it is and enlarged afterwards.
        if (escala < 1.0)
            leitor.setScaledSize(QSize(std::max(lado, int(std::ceil(original.width() * escala))),
                                       std::max(lado, int(std::ceil(original.height() * escala)))));
    }
    const QImage imagem = leitor.read();
    if (imagem.isNull()) return {};
    const QImage coberta =
        imagem.scaled(lado, lado, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // Keeps the centre: 248 x 124 with `lado` 124 is cut from x = 62, y = 0.
    const QImage quadrada =
        coberta.copy((coberta.width() - lado) / 2, (coberta.height() - lado) / 2, lado, lado);
    QPixmap feito(lado, lado);
    // A new pixmap holds undefined pixels, and the clip below leaves the corners unpainted, so
    // they must be made transparent first.
    feito.fill(Qt::transparent);
    QPainter p(&feito);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath caminhoDoCanto;
    // The radius follows the side, so it looks the same on any screen: 62 * 0.13 is about 8
    // logical pixels, matching the 8px of the broken tile.
    caminhoDoCanto.addRoundedRect(QRectF(0, 0, lado, lado), lado * 0.13, lado * 0.13);
    p.setClipPath(caminhoDoCanto);
    p.drawImage(0, 0, quadrada);
    return feito;
}

// The heading of a section: its text in capitals, small, extra bold, spaced, muted.
QLabel* titulo(const QString& texto) {
    auto* r = componentes::rotuloDeTexto(texto.toUpper());
    r->setObjectName(u"titulo-da-secao"_s);
    // A narrow side view (a mosaic panel's) wraps the heading rather than cut its count off.
    r->setWordWrap(true);
    QFont f = r->font();
    f.setPixelSize(11);
    f.setWeight(QFont::ExtraBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    r->setFont(f);
    QPalette pal = r->palette();
    pal.setColor(QPalette::WindowText, tema::atual().cores().naSuperficieVariante);
    r->setPalette(pal);
    r->setStyleSheet(u"color: %1;"_s.arg(tema::css(tema::atual().cores().naSuperficieVariante)));
    return r;
}

QLabel* linhaApagada(const QString& texto, const QString& nome) {
    QLabel* r = componentes::textoSimples(texto, 13, tema::atual().cores().naSuperficieVariante);
    r->setWordWrap(true);
    r->setObjectName(nome);
    return r;
}

} // namespace

namespace resumo_painel {

// Sources in order of first appearance, one for each link. The comparison is on the exact text,
// and the first title seen wins: links A, B, A give A, B. Sources without a link are dropped,
// since there would be nothing to open.
QList<WebSource> fontes(const QList<Message>& mensagens) {
    QList<WebSource> r;
    QSet<QString> vistos;
    for (const Message& m : mensagens)
        for (const WebSource& f : m.sources) {
            if (f.link.isEmpty() || vistos.contains(f.link)) continue;
            vistos.insert(f.link);
            r << f;
        }
    return r;
}

// Paths of the image parts in message order. Repeats stay, so an image sent twice gets two
// thumbnails and counts twice; parts without a path are skipped.
QStringList imagens(const QList<Message>& mensagens) {
    QStringList r;
    for (const Message& m : mensagens)
        for (const ContentPart& p : m.parts)
            if (p.type() == u"image" && p.path() && !p.path()->isEmpty()) r << *p.path();
    return r;
}

// Only for display. A link that does not parse is shown whole, while a valid one without a host
// gives an empty text.
QString hostDoLink(const QString& link) {
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid()) return link;
    return url.host();
}

// Decides what a click may open. Links come from message data, so only http and https with a host
// pass; a file path or another program's scheme gives nullopt and is never handed to the system.
std::optional<QUrl> enderecoParaAbrir(const QString& link) {
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString esquema = url.scheme().toLower();
    if (esquema != u"http" && esquema != u"https") return std::nullopt;
    if (url.host().isEmpty()) return std::nullopt;
    return url;
}

} // namespace resumo_painel

// The list and the open conversation are held by reference and must outlive the panel. An empty
// `mensagens` function means the open conversation's messages are used, and a null `conversaId`
// means the panel follows the open conversation.
ResumoPainel::ResumoPainel(std::function<QList<Message>()> mensagens, std::optional<QString> conversaId,
                           ListaDeConversas& lista, const ConversaAberta& aberta, QWidget* pai,
                           tema::Avisos& avisos)
    : QWidget(pai), _fonteDasMensagens(std::move(mensagens)), _conversaId(std::move(conversaId)),
      _lista(lista), _aberta(aberta) {
    setObjectName(u"resumo-painel"_s);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    _coluna = v;
    connect(&_lista, &ListaDeConversas::mudou, this, &ResumoPainel::_mudou);
    connect(&_aberta, &ConversaAberta::mudou, this, &ResumoPainel::_mudou);
    // Its colours are the theme's, drawn in: a change of theme draws it again.
    connect(&avisos, &tema::Avisos::mudou, this, &ResumoPainel::_mudou);
    _desenhar();
}

ResumoPainel::~ResumoPainel() = default;

// A given id wins even when blank: it then yields an empty text, meaning no conversation, and does
// not fall back to the open one.
QString ResumoPainel::conversaId() const {
    if (_conversaId) return _conversaId->trimmed();
    return _aberta.idAberto().value_or(QString());
}

void ResumoPainel::definirConversa(std::optional<QString> conversaId) {
    // Taken before the assignment so that effective ids are compared: the same id with extra
    // spaces asks for nothing. Before the first request nothing is asked here either, because the
    // first show does it.
    const QString antes = this->conversaId();
    _conversaId = std::move(conversaId);
    if (this->conversaId() != antes && _pedidoPara) _garantirResumo();
    _desenhar();
}

QList<Message> ResumoPainel::_mensagens() const {
    // A host's empty list is its conversation's: another conversation's sources and images
    // never appear under this one's summary.
    if (_fonteDasMensagens) return _fonteDasMensagens();
    return _aberta.mensagens();
}

void ResumoPainel::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    _desenhar();
    if (_pedidoPara) return;
    // Asked once the first frame is on screen.
    QTimer::singleShot(0, this, [this] {
        // Checked again because hiding and showing the panel before the timer fires queues two
        // calls; the second finds the request already made.
        if (!_pedidoPara) _garantirResumo();
    });
}

void ResumoPainel::_garantirResumo() {
    const QString id = conversaId();
    // Recorded even when the id is empty: the first request counts as done, and `definirConversa`
    // will ask once a real id arrives.
    _pedidoPara = id;
    if (id.isEmpty()) return;
    ++_pedidos;
    // Makes the summary only when the conversation has none yet; its progress and its text
    // come back through the list's notifications.
    assincrono::soltar(_lista.atualizarResumoAutomatico(id, false), u"[resumo-painel] "_s);
}

void ResumoPainel::_mudou() {
    // Skipping work while hidden loses nothing, because `showEvent` always draws from current
    // data.
    if (isVisible()) _desenhar();
}

// False when the link is refused or the system could not open it.
bool ResumoPainel::abrirFonte(const QString& link) {
    const std::optional<QUrl> url = resumo_painel::enderecoParaAbrir(link);
    return url && abrir_externo::abrir(*url);
}

void ResumoPainel::_desenhar() {
    const QString id = conversaId();
    const QList<Message> mensagens = _mensagens();
    const bool vazio = mensagens.isEmpty();
    const bool emCurso = !id.isEmpty() && _lista.resumoEmCurso(id);
    const QString resumo = id.isEmpty() ? QString() : _lista.resumoDaConversa(id).trimmed();
    const QList<WebSource> fontes = resumo_painel::fontes(mensagens);
    const QStringList imagens = resumo_painel::imagens(mensagens);

    // What would be drawn, as one text: the same is left as it is.
    QStringList assinatura{vazio ? u"vazio"_s : u"cheio"_s, emCurso ? u"1"_s : u"0"_s,
                           tema::atual().escuro() ? u"escuro"_s : u"claro"_s, resumo};
    for (const WebSource& f : fontes)
        assinatura << f.title << f.link;
    // Marks where the sources end, so that a path cannot be taken for a source's title or link.
    assinatura << u"|"_s;
    assinatura << imagens;
    const QString desenho = assinatura.join(QChar(0x1f));
    // Notifications can come often; leaving the same body in place keeps the scroll position and
    // the text selection. The first call has no body yet and always draws.
    if (_corpo && desenho == _desenhado) return;
    _desenhado = desenho;
    componentes::tirarDaTela(_corpo);

    const tema::Cores& c = tema::atual().cores();
    if (vazio) {
        auto* caixa = new QWidget;
        auto* cv = new QVBoxLayout(caixa);
        cv->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::gg);
        QLabel* dica =
            linhaApagada(idioma::t(u"Comece a conversar e o resumo aparece aqui."_s), u"resumo-vazio"_s);
        dica->setAlignment(Qt::AlignCenter);
        cv->addStretch(1);
        cv->addWidget(dica);
        cv->addStretch(1);
        // Each branch must leave its new widget in `_corpo`, since the next redraw removes the old
        // body through it.
        _corpo = caixa;
        _coluna->addWidget(_corpo, 1);
        return;
    }

    auto* rolagem = new QScrollArea;
    rolagem->setObjectName(u"resumo-rolagem"_s);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* conteudo = new QWidget;
    auto* v = new QVBoxLayout(conteudo);
    v->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
    v->setSpacing(tema::espaco::p);

    v->addWidget(titulo(idioma::t(u"Pontos da conversa"_s)));
    if (emCurso) {
        auto* barra = new QProgressBar;
        barra->setObjectName(u"resumo-em-curso"_s);
        // An equal minimum and maximum turn the bar into a busy indicator, as the progress is not
        // known. While a summary is being made, the bar takes the place of any earlier text.
        barra->setRange(0, 0);
        barra->setTextVisible(false);
        barra->setFixedHeight(3);
        v->addWidget(barra);
    } else if (!resumo.isEmpty()) {
        QLabel* texto = componentes::textoSimples(resumo, 13, c.naSuperficie);
        texto->setObjectName(u"resumo-texto"_s);
        texto->setWordWrap(true);
        texto->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        v->addWidget(texto);
    } else {
        v->addWidget(
            linhaApagada(idioma::t(u"O resumo será criado automaticamente ao concluir a resposta."_s),
                         u"resumo-aguardando"_s));
    }

    v->addSpacing(tema::espaco::g);
    v->addWidget(
        titulo(idioma::t(u"Fontes da internet"_s) + u" ("_s + QString::number(fontes.size()) + u')'));
    if (fontes.isEmpty())
        v->addWidget(linhaApagada(idioma::t(u"Nenhuma. Ligue a busca na internet para a IA trazer links."_s),
                                  u"sem-fontes"_s));
    for (const WebSource& f : fontes) {
        // The click handler captures this copy, because the list being walked is local and gone by
        // the time of a click.
        const QString link = f.link;
        auto* entrada = new Tocavel([link] { ResumoPainel::abrirFonte(link); });
        entrada->setObjectName(u"fonte"_s);
        entrada->setProperty("link", link);
        entrada->setToolTip(componentes::dicaLiteral(link));
        auto* h = new QHBoxLayout(entrada);
        h->setContentsMargins(0, tema::espaco::xs, 0, tema::espaco::xs);
        h->setSpacing(tema::espaco::p);
        h->addWidget(componentes::iconeFixo(u"link"_s, c.primaria, 16), 0, Qt::AlignTop);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(1);
        auto* nome = new RotuloLimitado(f.title.isEmpty() ? link : f.title, 2);
        nome->setObjectName(u"titulo-da-fonte"_s);
        nome->setStyleSheet(componentes::estiloDeTextoSimples(13, c.naSuperficie, true));
        textos->addWidget(nome);
        auto* host = new RotuloLimitado(resumo_painel::hostDoLink(link), 1);
        host->setObjectName(u"host-da-fonte"_s);
        host->setStyleSheet(componentes::estiloDeTextoSimples(12, c.naSuperficieVariante));
        textos->addWidget(host);
        h->addLayout(textos, 1);
        v->addWidget(entrada);
    }

    v->addSpacing(tema::espaco::g);
    v->addWidget(
        titulo(idioma::t(u"Arquivos e imagens"_s) + u" ("_s + QString::number(imagens.size()) + u')'));
    if (imagens.isEmpty()) {
        v->addWidget(linhaApagada(idioma::t(u"Nada enviado nesta conversa."_s), u"sem-imagens"_s));
    } else {
        auto* grade = new QWidget;
        grade->setObjectName(u"miniaturas"_s);
        auto* fluxo = new LayoutDeFluxo(kEspacoDasMiniaturas, kEspacoDasMiniaturas, Qt::AlignLeft, grade);
        const qreal dpr = devicePixelRatioF();
        // At a ratio of 1.5 the thumbnail is cut at 93 device pixels and shown in 62 logical ones,
        // so it stays sharp.
        const int ladoReal = int(std::lround(kLadoDaMiniatura * dpr));
        for (int i = 0; i < imagens.size(); ++i) {
            const QString caminho = imagens.at(i);
            // Files are decoded once for each path and kept across redraws. A failure is stored
            // too, as a null pixmap, so the test is for the key and not for a usable image.
            if (!_miniaturas.contains(caminho)) _miniaturas.insert(caminho, miniaturaDe(caminho, ladoReal));
            QPixmap miniatura = _miniaturas.value(caminho);
            // Guards the click handler against a panel that no longer exists.
            QPointer<ResumoPainel> eu = this;
            auto* toque = new Tocavel([eu, imagens, i] {
                // The whole list goes along with the index, so `i` must be a position in
                // `imagens`, broken ones included.
                if (eu)
                    assincrono::soltar(visualizador_de_imagens::abrirImagem(eu, imagens, i),
                                       u"[resumo-painel] imagem: "_s);
            });
            toque->setObjectName(u"miniatura"_s);
            toque->setProperty("indice", i);
            toque->setFixedSize(kLadoDaMiniatura, kLadoDaMiniatura);
            toque->setToolTip(componentes::dicaLiteral(QFileInfo(caminho).fileName()));
            auto* th = new QHBoxLayout(toque);
            th->setContentsMargins(0, 0, 0, 0);
            if (miniatura.isNull()) {
                toque->setProperty("quebrada", true);
                toque->setStyleSheet(
                    u"background: %1; border-radius: 8px;"_s.arg(tema::css(c.superficieVariante)));
                th->addWidget(componentes::iconeFixo(u"imagemRiscada"_s, c.naSuperficieVariante, 24), 0,
                              Qt::AlignCenter);
            } else {
                // Set on this copy only; the cached pixmap keeps its own ratio.
                miniatura.setDevicePixelRatio(dpr);
                auto* figura = new QLabel;
                figura->setPixmap(miniatura);
                th->addWidget(figura);
            }
            fluxo->addWidget(toque);
        }
        v->addWidget(grade);
    }
    // Takes the spare height, so short content stays at the top.
    v->addStretch(1);
    // Given to the scroll area only once its layout is filled; the area then owns it.
    rolagem->setWidget(conteudo);
    _corpo = rolagem;
    _coluna->addWidget(_corpo, 1);
}
