/*
 * Shows pictures on a dark layer that covers a window, and turns a picture's source into a file
 * that can be saved or shared. The helpers sort a source into a private, data:, http(s) or local
 * one; the viewer draws what can be read locally, while saving also downloads. Work that waits is
 * bound to a session key built from the local account, the signed-in account and two providers: a
 * changed key makes a pending transfer fail and empties an open viewer. Inside the viewer, actions
 * change the page index, the zoom, the revealed set or the ended flag, and then _mostrarPagina
 * redraws from them. The end signal goes out once, from fechar() or the destructor, and
 * abrirImagemCom waits for it.
 */
#include "ui/arquivos/image_viewer.h"

#include "core/ferramentas/midia_privada.h"
#include "core/registros/models_partes.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/base/assincrono.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/rede/transport_http.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_literal.h"
#include "data/store.h"
#include "plataforma/abrir_externo.h"
#include "plataforma/recursos.h"
#include "ui/arquivos/visualizador_midia.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/mensagem/aviso_no_topo.h"
#include "ui/mensagem/midias_da_mensagem.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFuture>
#include <QGraphicsBlurEffect>
#include <QGridLayout>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPainter>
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

namespace image_viewer {

namespace {

// Used twice for one download: as the limit for the response headers and as the deadline for the
// whole transfer, body included.
constexpr qint64 kLimiteDaFonteRemotaMs = 20'000;

// An absent value becomes the text "null", so the session key keeps the same number of fields
// whatever is missing.
QString ouNulo(const std::optional<QString>& v) {
    return v ? *v : u"null"_s;
}

// A data: URI's bytes (base64 or percent-encoded); none when it is not one.
std::optional<QByteArray> bytesDoDado(const QString& fonte) {
    // For "data:image/png;base64,AAAA" the comma is at 21, so the header is the 16 characters from
    // position 5, "image/png;base64", and the data is "AAAA". Without a comma there is no data
    // part and the source counts as unreadable.
    if (!fonte.startsWith(u"data:"_s)) return std::nullopt;
    const qsizetype virgula = fonte.indexOf(u',');
    if (virgula < 0) return std::nullopt;
    const QString cabeca = fonte.mid(5, virgula - 5);
    const QByteArray dados = fonte.mid(virgula + 1).toLatin1();
    if (cabeca.endsWith(u";base64"_s, Qt::CaseInsensitive)) {
        // Percent escapes are undone first: an escaped "+" or "=" would otherwise be an illegal
        // character and abort the strict decoding. A decoding error gives none instead of a
        // truncated picture.
        auto r = QByteArray::fromBase64Encoding(QByteArray::fromPercentEncoding(dados),
                                                QByteArray::AbortOnBase64DecodingErrors);
        if (!r) return std::nullopt;
        return *r;
    }
    return QByteArray::fromPercentEncoding(dados);
}

// A local path or file URI made a path; empty for other kinds.
QString caminhoLocal(const QString& fonte) {
    // The other kinds must be ruled out first, since a private room source starts with "/" and
    // would pass for an absolute path. Whatever remains, even with an unknown scheme, is returned
    // as a path and not checked for existence here.
    if (_fonteAutenticada(fonte) || _fonteRemota(fonte) || fonte.startsWith(u"data:"_s)) return {};
    if (fonte.startsWith(u"file://"_s)) return QUrl(fonte).toLocalFile();
    return fonte;
}

// Throws once the session key differs from the one taken at the start. An empty function means the
// caller asked for no session check.
void conferir(const std::function<QString()>& sessao, const QString& chave) {
    if (sessao && sessao() != chave) throw FalhaDaFonte("sessão da mídia encerrada");
}

// Earlier notices are hidden first so that the new one replaces them. Nothing is shown when the
// widget has been destroyed meanwhile.
void avisar(const QPointer<QWidget>& tela, const DescricaoDoAviso& aviso) {
    if (!tela) return;
    AvisoNoTopo::esconderAvisos();
    AvisoNoTopo::avisarNoTopo(tela, aviso);
}

// A function set in ServicosDasMidias takes the place of the system dialog. No value means the
// person cancelled, which callers treat differently from a failure.
std::optional<QString> ondeSalvar(QWidget* tela, const QString& sugerido) {
    if (const auto& escolher = ServicosDasMidias::instance().ondeSalvar) return escolher(tela, sugerido);
    const QString escolhido = QFileDialog::getSaveFileName(tela, idioma::t(u"Salvar arquivo"_s), sugerido);
    if (escolhido.isEmpty()) return std::nullopt;
    return escolhido;
}

// The whole picture under a Gaussian blur of about `sigma` pixels.
QImage desfocada(const QImage& imagem, double sigma) {
    if (imagem.isNull()) return imagem;
    QGraphicsScene cena;
    // The scene owns the item and the item owns the effect, so both go away with the local scene.
    auto* item = new QGraphicsPixmapItem(QPixmap::fromImage(imagem));
    auto* efeito = new QGraphicsBlurEffect;
    efeito->setBlurRadius(sigma * 2);
    efeito->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(efeito);
    cena.addItem(item);
    QImage r(imagem.size(), QImage::Format_ARGB32_Premultiplied);
    // The blur fades out at the borders; the black fill lies behind those half-transparent pixels.
    r.fill(Qt::black);
    QPainter p(&r);
    cena.render(&p, QRectF(), QRectF(0, 0, imagem.width(), imagem.height()));
    return r;
}


} // namespace

// Builds the key that stands for the current session; it is compared for equality and not parsed.
// With generation 3 and no account or providers it is "3|null|null|null|null|null". A change in
// any of the six fields, such as a provider's address, makes a different key.
QString _sessaoDaMidia(const SessaoDaConta& sessao, const Provedores& provedores) {
    const auto& conta = sessao.conta();
    const auto sync = provedores.syncProvider();
    const auto casa = provedores.provedorDaCasa();
    const QStringList partes{
        QString::number(Store::instance().geracaoContaLocal()),
        conta ? conta->id : u"null"_s,
        ouNulo(sync ? std::optional<QString>(sync->id) : std::nullopt),
        ouNulo(sync ? std::optional<QString>(sync->baseUrl) : std::nullopt),
        ouNulo(casa ? std::optional<QString>(casa->id) : std::nullopt),
        ouNulo(casa ? std::optional<QString>(casa->baseUrl) : std::nullopt),
    };
    return partes.join(u'|');
}

// The whole fragment must equal the marker, in any letter case: "a.png#lumora-sensitive" counts,
// "a.png#lumora-sensitive-2" does not.
bool _fonteMarcadaComoSensivel(const QString& fonte) {
    const QUrl url(fonte, QUrl::StrictMode);
    return url.isValid() && url.hasFragment() && url.fragment().toLower() == u"lumora-sensitive"_s;
}

// The marker holds no "#", so cutting at the last one removes exactly the marker:
// "a.png#lumora-sensitive" becomes "a.png". An unmarked source, even with another fragment, comes
// back unchanged.
QString _fonteSemMarcaSensivel(const QString& fonte) {
    if (!_fonteMarcadaComoSensivel(fonte)) return fonte;
    return fonte.left(fonte.lastIndexOf(u'#'));
}

// The room pattern is anchored at both ends: an extra parameter or an upper-case hex digit makes
// it fail. The second test accepts the account's own private media.
bool _fonteAutenticada(const QString& fonte) {
    static const QRegularExpression sala(u"^/zu/equipe/sala/([0-9a-f]{32})/anexo\\?id=([0-9a-f]{64})$"_s);
    return sala.match(fonte).hasMatch() || models::ehFontePrivadaDeMidia(fonte);
}

QCoro::Task<std::optional<QByteArray>> _baixarAutenticada(QString fonte) {
    // Shared-room attachments need the team client, which this program does not have yet:
    // they give nothing, as any refused download does.
    if (!models::ehFontePrivadaDeMidia(fonte)) co_return std::nullopt;
    std::optional<QByteArray> bytes = co_await midia_privada::baixarMidiaPrivadaDaConta(fonte);
    co_return bytes;
}

// A plain path has no scheme and therefore does not count as remote.
bool _fonteRemota(const QString& fonte) {
    const QUrl url(fonte);
    const QString esquema = url.scheme().toLower();
    return url.isValid() && (esquema == u"http"_s || esquema == u"https"_s);
}

// Tries the given name, then the source, then the mime type, and always answers with a dot and an
// ending. "foto.PNG" gives ".png" and "a.tar.gz" gives ".gz".
QString _extensao(const QString& fonte, const QString& mime, const std::optional<QString>& nome) {
    // The ending becomes part of a file name, so only 1 to 12 lower-case letters or digits pass;
    // anything else falls through to the next candidate.
    static const QRegularExpression valida(u"^\\.[a-z0-9]{1,12}$"_s);
    auto de = [](const QString& caminho) -> QString {
        // Only the last path segment is searched, so the dot of a folder such as "v1.2/foto" is
        // not taken for an ending.
        const QString base = caminho.section(u'/', -1);
        const qsizetype ponto = base.lastIndexOf(u'.');
        return ponto < 0 ? QString() : base.mid(ponto).toLower();
    };
    if (nome) {
        const QString e = de(*nome);
        if (valida.match(e).hasMatch()) return e;
    }
    const QUrl url(fonte);
    // An address contributes its path alone, which drops the query: "b.webp?w=200" still gives
    // ".webp". Text without a scheme is examined as it stands.
    const QString e = de(url.isValid() && !url.scheme().isEmpty() ? url.path() : fonte);
    if (valida.match(e).hasMatch()) return e;
    const QString m = mime.toLower();
    if (m == u"image/png"_s) return u".png"_s;
    if (m == u"image/webp"_s) return u".webp"_s;
    if (m == u"image/gif"_s) return u".gif"_s;
    // Also the answer for image/jpeg, an empty mime type and every type not listed above.
    return u".jpg"_s;
}

// A given name is trimmed and cut to what follows its last slash, so "pasta/foto.png" suggests
// "foto.png". Without one the name comes from the clock: at 1234 ms a PNG becomes
// "lumora-1234.png".
QString nomeSugerido(const QString& fonte, const QString& mime, const std::optional<QString>& nome) {
    if (nome && !nome->trimmed().isEmpty()) return nome->trimmed().section(u'/', -1);
    return u"lumora-"_s + QString::number(relogio::agoraMs()) + _extensao(fonte, mime);
}

// Reads without any network access. Remote and private sources, malformed data: text and files
// that do not decode all give none, which the viewer shows as a crossed-out picture.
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

// Answers with the path of a readable file, or throws FalhaDaFonte. A local source is answered
// with its own path and other kinds with a new temporary file, so a caller must not delete the
// result: it may be the person's original.
QCoro::Task<QString> arquivoDaFonteNaSessao(QString fonte, QString mime, std::optional<QString> nome,
                                            std::function<QString()> sessao) {
    // The key is taken before the first wait; every later check compares against this value.
    const QString chave = sessao ? sessao() : QString();
    // An empty source enters this branch too, so that it fails as a missing file.
    if (const QString caminho = caminhoLocal(fonte); !caminho.isEmpty() || fonte.isEmpty()) {
        if (caminho.isEmpty() || !QFileInfo(caminho).isFile()) throw FalhaDaFonte("arquivo ausente");
        conferir(sessao, chave);
        co_return caminho;
    }
    QByteArray bytes;
    if (const auto dados = bytesDoDado(fonte)) {
        bytes = *dados;
    } else if (_fonteAutenticada(fonte)) {
        const std::optional<QByteArray> baixados = co_await _baixarAutenticada(fonte);
        if (!baixados) throw FalhaDaFonte("acesso indisponível");
        bytes = *baixados;
    } else if (_fonteRemota(fonte)) {
        // The address is a parameter and not a capture: a parameter lives in the coroutine's own
        // frame, while a capture would belong to the lambda object.
        auto baixar = [](QString endereco) -> QCoro::Task<QByteArray> {
            auto cliente = transport::clienteHttp()();
            // The client does not follow redirects by itself, and a 3xx status falls outside the
            // accepted 200 to 299: a 302 ends as "HTTP 302" instead of leading to another address.
            cliente->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
            transport::PedidoHttp pedido{QUrl(endereco)};
            pedido.limiteCabecalhoMs = kLimiteDaFonteRemotaMs;
            auto resposta = co_await transport::sendOrThrow(*cliente, std::move(pedido));
            const int status = resposta->status();
            if (status < 200 || status > 299) throw FalhaDaFonte("HTTP " + std::to_string(status));
            QByteArray corpo = co_await resposta->corpo();
            resposta.reset();
            co_return corpo;
        };
        // The request's own limit covers the headers; this deadline also covers a body that
        // arrives too slowly. No value means the time ran out.
        QCoro::Task<QByteArray> download = baixar(fonte);
        const std::optional<QByteArray> lidos =
            co_await espera_com_prazo::comPrazo(std::move(download), kLimiteDaFonteRemotaMs);
        if (!lidos) throw FalhaDaFonte("tempo esgotado ao baixar o arquivo");
        bytes = *lidos;
    } else {
        // Malformed data: text also ends here: it is not a path, did not decode and is neither
        // private nor remote.
        throw FalhaDaFonte("arquivo ausente");
    }
    // The session may have ended during the download, so it is checked before anything is written
    // to disk.
    conferir(sessao, chave);
    const QString pasta = QDir::tempPath();
    conferir(sessao, chave);
    const QString destino = QDir(pasta).filePath(u"lumora-arquivo-"_s + QString::number(relogio::agoraUs()) +
                                                 _extensao(fonte, mime, nome));
    // The bytes go to the final name only on commit(), so a failed or short write leaves no
    // partial file there.
    QSaveFile saida(destino);
    if (!saida.open(QIODevice::WriteOnly) || saida.write(bytes) != bytes.size() || !saida.commit())
        throw FalhaDaFonte("não consegui gravar o arquivo");
    // The file was created here, so it may be deleted here: nothing downloaded for an ended
    // session stays behind. The local branch above must not do this.
    if (sessao && sessao() != chave) {
        QFile::remove(destino);
        throw FalhaDaFonte("sessão da mídia encerrada");
    }
    co_return destino;
}

// Answers true once the file is at the chosen place. A cancelled dialog gives false with no
// notice; a failure gives false, a log line and, if the session still holds, a notice.
QCoro::Task<bool> baixarArquivoNaSessao(QWidget* contexto, QString origem, QString mime, QString nome,
                                        std::function<QString()> sessao) {
    // The widget can be destroyed during a wait; the guarded pointer then turns null instead of
    // dangling.
    QPointer<QWidget> tela = contexto;
    const QString chave = sessao ? sessao() : QString();
    // Gates the notices: a person who left the screen or changed session is not told about the
    // earlier one's files.
    const auto vale = [&] { return tela && (!sessao || sessao() == chave); };
    try {
        const std::optional<QString> comNome = nome.isEmpty() ? std::nullopt : std::optional(nome);
        const QString local = co_await arquivoDaFonteNaSessao(origem, mime, comNome, sessao);
        conferir(sessao, chave);
        const std::optional<QString> destino = ondeSalvar(tela, nomeSugerido(origem, mime, comNome));
        if (!destino) co_return false;
        // The dialog runs its own event loop, so the session can change while it is open.
        conferir(sessao, chave);
        // When the person picks the source file itself there is nothing to copy, and the removal
        // below would delete the only copy.
        if (QFileInfo(*destino).absoluteFilePath() != QFileInfo(local).absoluteFilePath()) {
            // QFile::copy does not overwrite, so an existing file at the destination has to go
            // first.
            QFile::remove(*destino);
            if (!QFile::copy(local, *destino)) throw FalhaDaFonte("não consegui copiar o arquivo");
        }
        if (vale()) {
            DescricaoDoAviso aviso = DescricaoDoAviso::deTexto(
                destino->isEmpty() ? idioma::t(u"Arquivo salvo"_s) : idioma::t(u"Arquivo salvo"_s) + u": "_s + *destino);
            aviso.duracaoMs = 2000;
            avisar(tela, aviso);
        }
        // Still true when the notice was withheld, because the file has been saved.
        co_return true;
    } catch (const std::exception& e) {
        qDebug().noquote() << u"baixarArquivo: "_s + QString::fromUtf8(e.what());
        if (vale()) avisar(tela, DescricaoDoAviso::deTexto(idioma::t(u"Não consegui salvar o arquivo"_s)));
        co_return false;
    }
}

// Resolves the source to a local file and then hands it to the save flow, so the answer tells
// whether it was saved.
QCoro::Task<bool> compartilharArquivoNaSessao(QWidget* contexto, QString origem, QString mime, QString nome,
                                              std::function<QString()> sessao) {
    QPointer<QWidget> tela = contexto;
    const QString chave = sessao ? sessao() : QString();
    const auto vale = [&] { return tela && (!sessao || sessao() == chave); };
    QString local;
    // Only the resolving is inside this try. The save step catches and reports its own failures,
    // so one failure does not bring two notices.
    try {
        const std::optional<QString> comNome = nome.isEmpty() ? std::nullopt : std::optional(nome);
        local = co_await arquivoDaFonteNaSessao(origem, mime, comNome, sessao);
        conferir(sessao, chave);
    } catch (const std::exception& e) {
        qDebug().noquote() << u"compartilharArquivo: "_s + QString::fromUtf8(e.what());
        if (vale()) avisar(tela, DescricaoDoAviso::deTexto(idioma::t(u"Não consegui compartilhar o arquivo"_s)));
        co_return false;
    }
    if (!vale()) co_return false;
    // The resolved path is passed as the source, which takes the local branch and avoids a second
    // download.
    const bool salvo = co_await baixarArquivoNaSessao(tela, local, mime, nome, sessao);
    co_return salvo;
}

// Completes when the viewer ends, however that happens. The session and provider objects are used
// by reference and must outlive the viewer; with no widget or no sources it returns at once.
QCoro::Task<> abrirImagemCom(QWidget* contexto, QStringList fontes, int inicio, OpcoesDoVisualizador opcoes,
                             const SessaoDaConta& sessao, const Provedores& provedores) {
    if (!contexto || fontes.isEmpty()) co_return;
    QWidget* janela = contexto->window();
    auto* visualizador = new VisualizadorDeImagens(std::move(fontes), inicio, std::move(opcoes), sessao, provedores, janela);
    // The connection's lambda shares the promise, so it lives as long as the viewer can still
    // signal. The signal comes once, hence finish() runs once.
    auto fim = std::make_shared<QPromise<void>>();
    fim->start();
    QFuture<void> futuro = fim->future();
    QObject::connect(visualizador, &VisualizadorDeImagens::fechou, [fim] { fim->finish(); });
    // The viewer is a child of the window, so the window's rect() is already in the right
    // coordinates.
    visualizador->setGeometry(janela->rect());
    visualizador->show();
    visualizador->raise();
    // Without focus the arrow keys and Escape would not reach keyPressEvent.
    visualizador->setFocus();
    co_await futuro;
}

// The button comes back without a parent; the layout the caller adds it to gives it one.
QToolButton* botaoSobreOEscuro(const QString& icone, const QString& dica, const QString& nome) {
    auto* b = new QToolButton;
    b->setObjectName(nome);
    QIcon desenho = recursos::iconeDaInterface(icone, Qt::white);
    // A paler drawing for the disabled state, used by the previous and next buttons at the ends of
    // the list.
    desenho.addPixmap(recursos::iconeDaInterface(icone, QColor(255, 255, 255, 70)).pixmap(22, 22), QIcon::Disabled);
    b->setIcon(desenho);
    b->setIconSize(QSize(22, 22));
    b->setToolTip(dica);
    b->setAccessibleName(dica);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    // A click leaves the focus on the viewer, so the arrow keys keep working afterwards.
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(u"QToolButton { background: transparent; border: none; border-radius: 18px; padding: 7px; }"
                     u"QToolButton:hover { background: rgba(255,255,255,0.14); }"
                     u"QToolButton:disabled { background: transparent; }"
                     u"QToolButton::menu-indicator { image: none; }"_s);
    return b;
}

} // namespace image_viewer

// ---- The viewer

VisualizadorDeImagens::VisualizadorDeImagens(QStringList fontes, int inicio, image_viewer::OpcoesDoVisualizador opcoes,
                                             const SessaoDaConta& sessao, const Provedores& provedores, QWidget* pai)
    : QWidget(pai), _fontes(std::move(fontes)), _opcoes(std::move(opcoes)), _sessao(sessao), _provedores(provedores),
      _chave(image_viewer::_sessaoDaMidia(sessao, provedores)), _reveladas(_opcoes.reveladas),
      _atual(std::clamp(inicio, 0, std::max(0, int(_fontes.size()) - 1))) {
    // The starting page was clamped in the initialiser list: 7 with three sources gives 2, and an
    // empty list gives 0.
    setObjectName(u"lightbox-imagem"_s);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground, false);
    // The layer follows its window's size.
    if (pai) pai->installEventFilter(this);
    // The key of the session that opened the viewer was also taken in the initialiser list. Either
    // signal merely prompts a comparison with it, so changes that leave the key alone have no
    // effect.
    connect(&_sessao, &SessaoDaConta::mudou, this, &VisualizadorDeImagens::conferirSessao);
    connect(&_provedores, &Provedores::mudou, this, &VisualizadorDeImagens::conferirSessao);
    // The widgets must exist before the page is shown, because _mostrarPagina sets their state
    // without testing for null.
    _montar();
    _mostrarPagina();
}

// Covers a viewer destroyed without fechar(), for example together with its window: whoever waits
// for the end is still released. The flag prevents a second signal.
VisualizadorDeImagens::~VisualizadorDeImagens() {
    if (!_avisouFim) {
        _avisouFim = true;
        Q_EMIT fechou();
    }
}

// Creates the widgets once: a top bar, a middle that takes the spare height, and a bottom bar.
// Texts and visibility that depend on the page are left to _mostrarPagina.
void VisualizadorDeImagens::_montar() {
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    _barraDoTopo = new QWidget;
    _barraDoTopo->setObjectName(u"lightbox-barra"_s);
    auto* topo = new QHBoxLayout(_barraDoTopo);
    topo->setContentsMargins(tema::espaco::p, tema::espaco::p, tema::espaco::p, tema::espaco::p);
    auto* fechar = image_viewer::botaoSobreOEscuro(u"fechar"_s, idioma::t(u"Fechar"_s), u"fechar-lightbox"_s);
    connect(fechar, &QToolButton::clicked, this, &VisualizadorDeImagens::fechar);
    topo->addWidget(fechar);
    _posicao = componentes::textoSimples(QString(), tema::tamanhoDe(tema::Papel::corpo), Qt::white);
    _posicao->setObjectName(u"posicao-lightbox"_s);
    topo->addWidget(_posicao);
    topo->addStretch();
    _baixar = image_viewer::botaoSobreOEscuro(u"baixar"_s, idioma::t(u"Baixar imagem"_s), u"baixar-imagem-lightbox"_s);
    connect(_baixar, &QToolButton::clicked, this, &VisualizadorDeImagens::baixar);
    topo->addWidget(_baixar);
    coluna->addWidget(_barraDoTopo);

    auto* meio = new QWidget;
    auto* linha = new QHBoxLayout(meio);
    linha->setContentsMargins(tema::espaco::p, 0, tema::espaco::p, 0);
    _anterior = image_viewer::botaoSobreOEscuro(u"voltar"_s, idioma::t(u"Anterior"_s), u"imagem-anterior"_s);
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
    // The picture and the reveal button share one grid cell; the button is added later and so lies
    // on top.
    pilha->addWidget(_imagem, 0, 0, Qt::AlignCenter);
    _revelar = new QPushButton(idioma::t(u"Ver conteúdo sensível"_s));
    _revelar->setIcon(recursos::iconeDaInterface(u"olho"_s, Qt::white));
    _revelar->setCursor(Qt::PointingHandCursor);
    _revelar->setStyleSheet(u"QPushButton { color: white; background: rgba(255,255,255,0.18); border: none; "
                            u"border-radius: 18px; padding: 9px 18px; font-weight: 600; }"
                            u"QPushButton:hover { background: rgba(255,255,255,0.28); }"_s);
    // The page is read at the time of the click, so one button serves all pages.
    connect(_revelar, &QPushButton::clicked, this, [this] { revelar(_atual); });
    pilha->addWidget(_revelar, 0, 0, Qt::AlignCenter);
    _area->setWidget(palco);
    // The viewport can change size while the viewer does not, as when the bottom bar grows with a
    // longer caption, so it is watched separately.
    _area->viewport()->installEventFilter(this);
    // The stage fills the viewport, which centres a small picture, and becomes scrollable once a
    // zoomed one is larger.
    _area->setWidgetResizable(true);
    linha->addWidget(_area, 1);
    _proxima = image_viewer::botaoSobreOEscuro(u"avancar"_s, idioma::t(u"Próxima"_s), u"imagem-proxima"_s);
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
    auto* menos = image_viewer::botaoSobreOEscuro(u"reduzir"_s, idioma::t(u"Diminuir zoom"_s), u"diminuir-zoom-lightbox"_s);
    // 0.8 is the inverse of the 1.25 used for enlarging, so one step each way returns to the same
    // size unless a limit was reached.
    connect(menos, &QToolButton::clicked, this, [this] { ampliar(0.8); });
    botoes->addWidget(menos);
    auto* mais = image_viewer::botaoSobreOEscuro(u"ampliar"_s, idioma::t(u"Aumentar zoom"_s), u"aumentar-zoom-lightbox"_s);
    connect(mais, &QToolButton::clicked, this, [this] { ampliar(1.25); });
    botoes->addWidget(mais);
    _copiar = image_viewer::botaoSobreOEscuro(u"copiar"_s, idioma::t(u"Copiar"_s), u"copiar-imagem-lightbox"_s);
    connect(_copiar, &QToolButton::clicked, this, &VisualizadorDeImagens::copiar);
    botoes->addWidget(_copiar);
    _abrirArquivo = image_viewer::botaoSobreOEscuro(u"play"_s, idioma::t(u"Abrir arquivo"_s), u"abrir-arquivo-lightbox"_s);
    connect(_abrirArquivo, &QToolButton::clicked, this, &VisualizadorDeImagens::abrirArquivo);
    botoes->addWidget(_abrirArquivo);
    _abrirOrigem = image_viewer::botaoSobreOEscuro(u"abrirFora"_s, idioma::t(u"Abrir origem"_s), u"origem-imagem-lightbox"_s);
    connect(_abrirOrigem, &QToolButton::clicked, this, &VisualizadorDeImagens::abrirOrigem);
    botoes->addWidget(_abrirOrigem);
    botoes->addStretch();
    baixo->addLayout(botoes);
    coluna->addWidget(_barraDeBaixo);
}

// Picks the current page's entry from an optional list that may be shorter than the sources: on
// page index 2 a list of two gives the fallback. An empty entry is returned as it is, not
// replaced.
QString VisualizadorDeImagens::_em(const std::optional<QStringList>& lista, const QString& fallback) const {
    if (!lista || lista->size() < _atual + 1) return fallback;
    return lista->at(_atual);
}

QString VisualizadorDeImagens::_mimeAtual() const {
    return _em(_opcoes.mimes, _opcoes.mime);
}

// A missing list, a shorter list or an index out of range all mean not flagged.
bool VisualizadorDeImagens::sinalizadaSensivel(int indice) const {
    return _opcoes.sensiveis && indice >= 0 && indice < _opcoes.sensiveis->size() && _opcoes.sensiveis->at(indice);
}

// Protected means flagged and not yet revealed. Revealing lifts the blur, but the flag stays and
// keeps copying and downloading unavailable for that page.
bool VisualizadorDeImagens::protegida(int indice) const {
    return sinalizadaSensivel(indice) && !_reveladas.contains(indice);
}

// Brings every widget in line with the current state. Whatever changes the page, zoom, revealed
// set or ended flag must call it afterwards. It reads and decodes the picture on each call.
void VisualizadorDeImagens::_mostrarPagina() {
    const bool varias = _fontes.size() > 1;
    _posicao->setVisible(varias && !_fechado);
    _posicao->setText(QString::number(_atual + 1) + u' ' + idioma::t(u"de"_s) + u' ' + QString::number(_fontes.size()));
    // Once the session has ended the picture and all actions disappear; the dark layer and the
    // close button remain.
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
    // Before the first layout the viewport may have no size, and fitting to it would give an empty
    // picture.
    const QSize caixa = _area->viewport()->size().isEmpty() ? QSize(640, 480) : _area->viewport()->size();
    if (fonte.isEmpty()) {
        _imagem->setPixmap(recursos::iconeDaInterface(u"arquivo"_s, QColor(255, 255, 255, 200)).pixmap(96, 96));
        return;
    }
    const std::optional<QImage> imagem = image_viewer::imagemLocalDaFonte(image_viewer::_fonteSemMarcaSensivel(fonte));
    if (!imagem) {
        _imagem->setPixmap(recursos::iconeDaInterface(u"imagemRiscada"_s, QColor(255, 255, 255, 110)).pixmap(48, 48));
        return;
    }
    // Fits the picture whole into the box, enlarging small ones too: in 800 by 800, a 4000 by 3000
    // picture becomes 800 by 600 and a 100 by 50 one becomes 800 by 400.
    QImage vista = imagem->scaled(caixa, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Zoom scales the original again and not the fitted copy, which keeps detail: 800 by 600 at
    // 1.25 becomes 1000 by 750.
    if (_escala != 1.0) vista = imagem->scaled(vista.size() * _escala, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The blur comes after the scaling, so its strength is in displayed pixels and does not depend
    // on the file's resolution. A black veil of 46% goes on top, and only this result reaches the
    // label.
    if (escondida) {
        vista = image_viewer::desfocada(vista, 28);
        QPainter p(&vista);
        p.fillRect(vista.rect(), QColor(0, 0, 0, int(255 * 0.46)));
    }
    _imagem->setPixmap(QPixmap::fromImage(vista));
}

// Stops at the ends instead of wrapping: with three sources, a step forward from index 2 stays at
// 2. The zoom returns to 1.0 even then.
void VisualizadorDeImagens::mover(int d) {
    if (_fechado || _fontes.isEmpty()) return;
    const int alvo = std::clamp(_atual + d, 0, int(_fontes.size()) - 1);
    _escala = 1.0;
    _atual = alvo;
    _mostrarPagina();
}

void VisualizadorDeImagens::ampliar(double fator) {
    if (_fechado) return;
    // The fitted size is the minimum and five times that the maximum. Seven enlarging steps give
    // about 4.77; the eighth would be 5.96 and is held at 5.0.
    _escala = std::clamp(_escala * fator, 1.0, 5.0);
    _mostrarPagina();
}

// Indexes are only added here, so a revealed page stays revealed when the person moves away and
// back.
void VisualizadorDeImagens::revelar(int indice) {
    if (_fechado) return;
    _reveladas.insert(indice);
    _mostrarPagina();
}

// Puts the original picture on the clipboard, not the scaled view. The conditions that hide the
// button are tested again here, so a direct call obeys them too.
void VisualizadorDeImagens::copiar() {
    if (_fechado || protegida(_atual) || sinalizadaSensivel(_atual)) return;
    const QString fonte = _fontes.value(_atual);
    // An entry that is not a picture (a video shown by its cover): its file's source text.
    if (!_mimeAtual().startsWith(u"image/"_s)) {
        QApplication::clipboard()->setText(_em(_opcoes.arquivos, fonte));
        return;
    }
    const std::optional<QImage> imagem = image_viewer::imagemLocalDaFonte(image_viewer::_fonteSemMarcaSensivel(fonte));
    if (!imagem) {
        AvisoNoTopo::avisarNoTopo(this, idioma::t(u"Não consegui copiar a imagem"_s));
        return;
    }
    QApplication::clipboard()->setImage(*imagem);
}

void VisualizadorDeImagens::baixar() {
    if (_fechado || sinalizadaSensivel(_atual)) return;
    const QString fonte = image_viewer::_fonteSemMarcaSensivel(_fontes.value(_atual));
    // The key function holds these two addresses and not the viewer, so it keeps working if the
    // viewer is closed while the download runs.
    const SessaoDaConta* sessao = &_sessao;
    const Provedores* provedores = &_provedores;
    auto chave = [sessao, provedores] { return image_viewer::_sessaoDaMidia(*sessao, *provedores); };
    // Everything is passed by value into the coroutine's frame. The guarded pointer lets the save
    // go on without its notices once the viewer is gone.
    auto salvar = [](QPointer<QWidget> tela, QString f, QString mime, std::function<QString()> k) -> QCoro::Task<> {
        const QString semNome;
        co_await image_viewer::baixarArquivoNaSessao(tela, std::move(f), std::move(mime), semNome, std::move(k));
    };
    assincrono::soltar(salvar(this, fonte, _mimeAtual(), chave), u"[visualizador]"_s);
}

void VisualizadorDeImagens::abrirArquivo() {
    if (_fechado) return;
    const QString arquivo = _em(_opcoes.arquivos, QString());
    if (arquivo.isEmpty()) return;
    // The file behind an entry comes with the content of a message: a program is not handed
    // to the system to run.
    if (visualizador_midia::extensaoExecutavel(QUrl(arquivo).path().isEmpty() ? arquivo : QUrl(arquivo).path())) {
        AvisoNoTopo::avisarNoTopo(
            this, idioma::t(u"Este tipo de arquivo não abre aqui por segurança. Baixe se confiar na origem."_s));
        return;
    }
    // "://" tells an address from a plain path; a path has to be converted to become a file URL.
    const QUrl url = arquivo.contains(u"://"_s) ? QUrl(arquivo) : QUrl::fromLocalFile(arquivo);
    abrir_externo::abrir(url);
}

void VisualizadorDeImagens::abrirOrigem() {
    if (_fechado) return;
    const QUrl origem(_em(_opcoes.origens, QString()));
    const QString esquema = origem.scheme().toLower();
    if (origem.isValid() && (esquema == u"http"_s || esquema == u"https"_s)) abrir_externo::abrir(origem);
}

// Ends the viewer for good: the flag is not cleared again, even if the earlier account comes back.
// The widget itself stays until the person closes it. One already hidden by fechar() ignores the
// signals.
void VisualizadorDeImagens::conferirSessao() {
    if (_fechado || !isVisible()) return;
    if (image_viewer::_sessaoDaMidia(_sessao, _provedores) == _chave) return;
    _fechado = true;
    _mostrarPagina();
}

// Calling it twice signals once. Deletion is deferred because the call usually comes from the
// viewer's own button or key handler, which must return first.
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
    case Qt::Key_Left: mover(-1); break;
    case Qt::Key_Right: mover(1); break;
    case Qt::Key_Escape: fechar(); break;
    // Other keys go to the base class, which lets them pass on to the parent.
    default: QWidget::keyPressEvent(evento); return;
    }
    evento->accept();
}

// The picture is fitted again to the new space; page and zoom are kept.
void VisualizadorDeImagens::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    if (!_fechado) _mostrarPagina();
}

bool VisualizadorDeImagens::eventFilter(QObject* objeto, QEvent* evento) {
    // The layer is not in a layout of its window, so it copies the new size itself. The filter
    // only observes: events still reach their own object.
    if (objeto == parentWidget() && evento->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // The picture is fitted to the page it is shown in.
    if (_area && objeto == _area->viewport() && evento->type() == QEvent::Resize && !_fechado) _mostrarPagina();
    return QWidget::eventFilter(objeto, evento);
}

// Paints black at 87% (alpha 221 of 255), so the window below stays faintly visible.
void VisualizadorDeImagens::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, int(255 * 0.87)));
}
