/*
 * Turns chosen files into message parts, a limited number at a time, and draws a card for each one
 * in the meantime. receber queues each accepted file with an attempt number, _bombear starts jobs
 * while slots are free, and _rodar awaits the preparing callback, then delivers the parts, records
 * an error or discards the result. The attempt number and the discarded flags tell a finished job
 * whether its item is still wanted. Cards share ownership of their item and redraw on its signal.
 * The functions at the end supply files from the system dialogs or the camera.
 */
#include "ui/chat/preparo_de_anexos.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/documentos/documentos.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// One counter for the whole process, so items of different queues get different ids; the first is
// "1". It has no lock, so items must be created on one thread.
quint64& contador() {
    static quint64 n = 0;
    return n;
}

} // namespace

// ---- AnexoEmPreparo

AnexoEmPreparo::AnexoEmPreparo(ArquivoEscolhido a, bool imagem)
    : id(QString::number(++contador())), arquivo(std::move(a)), ehImagem(imagem),
      _inicioMs(relogio::agoraMs()) {}

// Runs against the clock until an end time is set, then stays fixed: start 1000 and end 3500 give
// 2500.
qint64 AnexoEmPreparo::decorridoMs() const {
    return _fimMs.value_or(relogio::agoraMs()) - _inicioMs;
}

// An empty path is reported as none, which sends decodificar to the preview bytes instead.
std::optional<QString> AnexoEmPreparo::caminho() const {
    if (arquivo.caminho.isEmpty()) return std::nullopt;
    return arquivo.caminho;
}

// ---- PreparoDeAnexos

PreparoDeAnexos::PreparoDeAnexos(Preparar preparar, AoFicarPronto aoFicarPronto, QObject* pai)
    : QObject(pai), _preparar(std::move(preparar)), _aoFicarPronto(std::move(aoFicarPronto)) {}

// Items are shared and can outlive the queue, so they are marked as discarded here too.
PreparoDeAnexos::~PreparoDeAnexos() {
    dispose();
}

// Goes by the items' states, not by the running count: a retried item still in the queue counts, a
// removed one whose job still runs does not.
bool PreparoDeAnexos::ocupado() const {
    return std::any_of(_itens.cbegin(), _itens.cend(),
                       [](const AnexoPtr& a) { return a->_estado == EstadoDoAnexo::preparando; });
}

bool PreparoDeAnexos::temErro() const {
    return std::any_of(_itens.cbegin(), _itens.cend(),
                       [](const AnexoPtr& a) { return a->_estado == EstadoDoAnexo::erro; });
}

// The lookup is exact, so the extension must come in lower case and without its dot.
bool PreparoDeAnexos::extensaoRecusada(const QString& extensao) {
    static const QSet<QString> recusadas = {
        u"exe"_s,      u"msi"_s,    u"msp"_s,  u"com"_s,     u"scr"_s,     u"dll"_s,      u"so"_s,
        u"dylib"_s,    u"apk"_s,    u"app"_s,  u"dmg"_s,     u"pkg"_s,     u"deb"_s,      u"rpm"_s,
        u"iso"_s,      u"img"_s,    u"bin"_s,  u"jar"_s,     u"class"_s,   u"bat"_s,      u"cmd"_s,
        u"ps1"_s,      u"vbs"_s,    u"vbe"_s,  u"wsf"_s,     u"wsh"_s,     u"sh"_s,       u"bash"_s,
        u"zsh"_s,      u"reg"_s,    u"lnk"_s,  u"desktop"_s, u"service"_s, u"zip"_s,      u"rar"_s,
        u"7z"_s,       u"tar"_s,    u"gz"_s,   u"gzip"_s,    u"bz2"_s,     u"xz"_s,       u"cab"_s,
        u"arj"_s,      u"tgz"_s,    u"tbz"_s,  u"tbz2"_s,    u"txz"_s,     u"zst"_s,      u"lz4"_s,
        u"ace"_s,      u"war"_s,    u"ear"_s,  u"crx"_s,     u"xpi"_s,     u"hta"_s,      u"pif"_s,
        u"cpl"_s,      u"ocx"_s,    u"sys"_s,  u"command"_s, u"run"_s,     u"appimage"_s, u"gadget"_s,
        u"workflow"_s, u"action"_s, u"scpt"_s, u"scptd"_s,   u"wasm"_s,    u"elf"_s};
    return recusadas.contains(extensao);
}

// A refused file is reported and skipped while the rest go on. With sempreDocumento an image is
// treated as a document and must pass the extension test as well.
void PreparoDeAnexos::receber(const QList<ArquivoEscolhido>& arquivos, std::function<bool()> aindaValido,
                              std::function<void(QString)> avisar, bool sempreDocumento) {
    if (_descartada) return;
    bool algum = false;
    for (const ArquivoEscolhido& arquivo : arquivos) {
        const QString nome = arquivo.nome();
        const bool imagem = !sempreDocumento && anexos::ehImagemAnexavel(nome);
        const QString extensao = Documentos::extensaoDe(nome);
        if (!imagem && (extensao.isEmpty() || extensaoRecusada(extensao))) {
            if (avisar) avisar(nome + u": "_s + idioma::t(u"tipo de arquivo não suportado"_s) + u'.');
            continue;
        }
        auto a = std::make_shared<AnexoEmPreparo>(arquivo, imagem);
        _itens << a;
        // The check must be stored before the item is queued, because queuing can start the job at
        // once.
        _validade.insert(a->id, aindaValido);
        _enfileirar(a);
        algum = true;
    }
    // One signal covers the whole batch, and none is sent when every file was refused.
    if (algum) Q_EMIT mudou();
}

// The queue entry carries a copy of the attempt number. An entry holding 3 for an item that has
// moved on to 4 is recognised as stale.
void PreparoDeAnexos::_enfileirar(const AnexoPtr& a) {
    ++a->_tentativa;
    _fila.emplace_back(a, a->_tentativa);
    _bombear();
}

void PreparoDeAnexos::_bombear() {
    while (!_descartada && _emCurso < kMaximoEmCurso && !_fila.empty()) {
        // This copies the pair, so it stays usable after the entry is popped.
        auto [a, tentativa] = _fila.front();
        _fila.pop_front();
        // A stale entry is dropped without using a slot.
        if (tentativa != a->_tentativa || a->_descartado) continue;
        // The slot is taken before the start because the task runs at once up to its first wait,
        // and may even finish and re-enter this method.
        ++_emCurso;
        assincrono::soltar(_rodar(a, tentativa), u"[anexos] preparo: "_s);
    }
}

bool PreparoDeAnexos::_atual(const AnexoPtr& a, int tentativa) const {
    return !_descartada && !a->_descartado && a->_tentativa == tentativa;
}

// A missing or empty check counts as valid. After _tirar has removed the check this would
// therefore return true, so ask before removing.
bool PreparoDeAnexos::_valido(const AnexoPtr& a) const {
    const auto verificar = _validade.value(a->id);
    return !verificar || verificar();
}

// The caller must hold its own pointer to the item, as the list's copy goes away here.
void PreparoDeAnexos::_tirar(const AnexoPtr& a) {
    _itens.removeIf([&](const AnexoPtr& x) { return x == a; });
    _validade.remove(a->id);
    a->_descartado = true;
}

// The item is taken by value so that the coroutine's frame keeps it alive. After the wait the
// queue is reached through the QPointer alone, as it may be gone.
QCoro::Task<> PreparoDeAnexos::_rodar(AnexoPtr a, int tentativa) {
    QPointer<PreparoDeAnexos> eu = this;
    // Progress from a stale job is ignored, and a repeated text sends no signal.
    auto etapa = [eu, a, tentativa](QString texto) {
        if (!eu || !eu->_atual(a, tentativa)) return;
        if (a->_etapa == texto) return;
        a->_etapa = texto;
        Q_EMIT a->mudou();
    };
    // Lets the preparing callback ask midway whether its work is still wanted.
    auto valido = [eu, a, tentativa] { return eu && eu->_atual(a, tentativa) && eu->_valido(a); };
    std::optional<QList<ContentPart>> partes;
    std::exception_ptr falha;
    try {
        // Called inside the try so that an exception thrown before the first wait is caught as
        // well.
        auto tarefa = _preparar(a, etapa, valido);
        partes = co_await std::move(tarefa);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!eu) {
        // The owner is gone: what was made for it is never sent.
        if (partes) anexos::descartarArquivos(*partes);
        co_return;
    }
    if (eu->_atual(a, tentativa)) {
        // Exactly one of partes and falha is set at this point.
        if (partes) {
            const bool ok = eu->_valido(a);
            a->_fimMs = relogio::agoraMs();
            // The item leaves the list before the parts are delivered, so the callback no longer
            // finds it there and ocupado no longer counts it.
            eu->_tirar(a);
            // The parts either go to the callback or have their files discarded; an outdated
            // context or a missing callback leads to the second.
            if (ok && !partes->isEmpty() && eu->_aoFicarPronto)
                eu->_aoFicarPronto(*partes);
            else
                anexos::descartarArquivos(*partes);
            // Owners that react to the queue going quiet already hold the new parts.
            Q_EMIT eu->mudou();
        } else if (eu->_validade.value(a->id) && !eu->_validade.value(a->id)()) {
            // The context changed meanwhile: the attachment leaves without a word.
            eu->_tirar(a);
            Q_EMIT eu->mudou();
        } else {
            // A failed item stays in the list, and temErro reports it until it is retried or
            // removed.
            a->_estado = EstadoDoAnexo::erro;
            a->_etapa.reset();
            QString mensagem;
            try {
                // Rethrown to sort by type: a refusal brings its own sentence and rules out a
                // retry, while other failures get a general sentence with the error's text and can
                // be retried.
                std::rethrow_exception(falha);
            } catch (const AnexoRecusado& r) {
                mensagem = r.mensagem();
                a->_podeTentarDeNovo = false;
            } catch (...) {
                mensagem = idioma::t(u"Não consegui preparar o anexo"_s) + u": "_s +
                           depuracao::textoDoErro(std::current_exception());
                a->_podeTentarDeNovo = true;
            }
            a->_erro = mensagem;
            a->_fimMs = relogio::agoraMs();
            Q_EMIT a->mudou();
            // The item's signal redraws its card; this one tells whoever follows the list.
            Q_EMIT eu->mudou();
        }
    } else if (partes) {
        // A stale job (removed, retried or disposed meanwhile) adds nothing.
        anexos::descartarArquivos(*partes);
    }
    // Stale jobs give their slot back too. Otherwise each removal during a run would lower the
    // limit until nothing started.
    --eu->_emCurso;
    eu->_bombear();
}

// Only a listed item that failed and may be retried gets through, so a second click finds it
// already preparing and does nothing.
void PreparoDeAnexos::tentarDeNovo(const AnexoPtr& a) {
    if (_descartada || !a || !_itens.contains(a) || a->_estado != EstadoDoAnexo::erro ||
        !a->_podeTentarDeNovo)
        return;
    a->_estado = EstadoDoAnexo::preparando;
    a->_erro.reset();
    a->_etapa.reset();
    // The elapsed time starts again from zero for the new attempt.
    a->_inicioMs = relogio::agoraMs();
    a->_fimMs.reset();
    _enfileirar(a);
    Q_EMIT a->mudou();
    Q_EMIT mudou();
}

// A running job is not stopped: it keeps its slot until it ends, and the raised attempt number
// then makes _rodar discard its parts.
void PreparoDeAnexos::remover(const AnexoPtr& a) {
    if (!a || !_itens.contains(a)) return;
    _itens.removeIf([&](const AnexoPtr& x) { return x == a; });
    a->_descartado = true;
    ++a->_tentativa;
    _validade.remove(a->id);
    Q_EMIT mudou();
}

// Can be called more than once; the destructor calls it again. Jobs still running find the queue
// discarded and drop their parts, and no further one starts.
void PreparoDeAnexos::dispose() {
    if (_descartada) return;
    _descartada = true;
    for (const AnexoPtr& a : std::as_const(_itens))
        a->_descartado = true;
    _fila.clear();
    // Cuts off every receiver of this signal, so nobody hears from a disposed queue.
    disconnect(this, &PreparoDeAnexos::mudou, nullptr, nullptr);
}

// ---- CartaoDeAnexoEmPreparo

namespace {

constexpr int kLadoDaImagem = 72;
constexpr int kLarguraDoDocumento = 168;
constexpr int kRaio = 12;
constexpr int kFechar = 22;

// Decodes a small preview from the file or from the bytes in memory. Unreadable data gives a null
// pixmap, for which the card paints its placeholder.
QPixmap decodificar(const AnexoPtr& a) {
    QImage imagem;
    if (a->caminho()) {
        QImageReader leitor(*a->caminho());
        // Applies the orientation stored in the file, so that a rotated photo does not lie on its
        // side.
        leitor.setAutoTransform(true);
        const QSize tamanho = leitor.size();
        // Scaling during the read avoids holding a large photo at full size: 4000 x 3000 becomes
        // 144 x 108. The height bound of 1152 matters only for very tall images.
        if (tamanho.isValid() && tamanho.width() > 144)
            leitor.setScaledSize(tamanho.scaled(144, 144 * 8, Qt::KeepAspectRatio));
        imagem = leitor.read();
    } else if (!a->bytesDaPrevia().isEmpty()) {
        imagem = QImage::fromData(a->bytesDaPrevia());
        if (!imagem.isNull() && imagem.width() > 144)
            imagem = imagem.scaledToWidth(144, Qt::SmoothTransformation);
    }
    return imagem.isNull() ? QPixmap() : QPixmap::fromImage(imagem);
}

} // namespace

CartaoDeAnexoEmPreparo::CartaoDeAnexoEmPreparo(AnexoPtr anexo, std::function<void()> aoRemover,
                                               std::function<void()> aoTentarDeNovo, QWidget* pai)
    : QFrame(pai), _anexo(std::move(anexo)) {
    setObjectName(u"anexo-em-preparo-"_s + _anexo->id);
    // The close button sits 4 px outside the card's corner: the frame keeps that margin.
    const int largura = _anexo->ehImagem ? kLadoDaImagem : kLarguraDoDocumento;
    // Half of the 22 px button is 11, so an image card takes 87 x 87 px and a document card 183 x
    // 87.
    setFixedSize(largura + 4 + kFechar / 2, kLadoDaImagem + 4 + kFechar / 2);
    // Decoded once here, so that repaints only scale the small result.
    if (_anexo->ehImagem) _previa = decodificar(_anexo);

    _tentar = new QToolButton(this);
    _tentar->setObjectName(u"anexo-tentar-de-novo-"_s + _anexo->id);
    _tentar->setAutoRaise(true);
    _tentar->setIconSize(QSize(22, 22));
    _tentar->setToolTip(idioma::t(u"Tentar de novo"_s));
    connect(_tentar, &QToolButton::clicked, this, [aoTentarDeNovo] {
        if (aoTentarDeNovo) aoTentarDeNovo();
    });

    _remover = new QToolButton(this);
    _remover->setObjectName(u"anexo-em-preparo-remover-"_s + _anexo->id);
    _remover->setFixedSize(kFechar, kFechar);
    _remover->setIconSize(QSize(12, 12));
    _remover->setIcon(recursos::iconeDaInterface(u"fechar"_s, Qt::white));
    _remover->setToolTip(idioma::t(u"Remover anexo"_s));
    // The radius of 11 is half the button's side, which makes it a circle; the two must change
    // together.
    _remover->setStyleSheet(
        u"QToolButton { background: rgba(0,0,0,0.78); border-radius: 11px; border: none; }"_s);
    // Relies on the fixed size set above, since the position comes from width().
    _remover->move(width() - kFechar, 0);
    connect(_remover, &QToolButton::clicked, this, [aoRemover] {
        if (aoRemover) aoRemover();
    });

    connect(_anexo.get(), &AnexoEmPreparo::mudou, this, &CartaoDeAnexoEmPreparo::_atualizar);
    // For an item that has already failed, _atualizar stops this timer straight away.
    _temporizador = startTimer(80);
    _atualizar();
}

QString CartaoDeAnexoEmPreparo::texto() const {
    if (_anexo->estado() == EstadoDoAnexo::erro) return idioma::t(u"Falhou"_s);
    return _anexo->etapa().value_or(idioma::t(u"Preparando..."_s));
}

void CartaoDeAnexoEmPreparo::_atualizar() {
    const bool erro = _anexo->estado() == EstadoDoAnexo::erro;
    const QString t = texto();
    // The card itself has room only for a short word, so the full error goes into the tooltip.
    setToolTip(componentes::dicaLiteral(erro ? _anexo->erro().value_or(idioma::t(u"Falhou"_s))
                                             : _anexo->nome() + u" · "_s + t));
    setAccessibleName(_anexo->nome() + u": "_s + t);
    const int largura = _anexo->ehImagem ? kLadoDaImagem : kLarguraDoDocumento;
    // Comes to a top of 11, the same rectangle paintEvent draws; if they differed, the retry
    // button would sit off centre.
    const QRect cartao(0, kFechar / 2 - 4 + 4, largura, kLadoDaImagem);
    _tentar->setVisible(erro && _anexo->podeTentarDeNovo());
    _tentar->setIcon(recursos::iconeDaInterface(u"atualizar"_s, Qt::white));
    _tentar->setFixedSize(30, 30);
    // Half of the button's 30 px. On an image card the centre is (35, 46), so it lands at (20,
    // 31).
    _tentar->move(cartao.center() - QPoint(15, 15));
    // The timer runs only while there is something to animate, and a retry starts it again. Zero
    // means no timer.
    if (erro && _temporizador) {
        killTimer(_temporizador);
        _temporizador = 0;
    } else if (!erro && !_temporizador) {
        _temporizador = startTimer(80);
    }
    update();
}

// Steps of 30 degrees every 80 ms make a full turn in 12 ticks, about a second.
void CartaoDeAnexoEmPreparo::timerEvent(QTimerEvent*) {
    _giro = (_giro + 30) % 360;
    update();
}

void CartaoDeAnexoEmPreparo::paintEvent(QPaintEvent*) {
    const tema::Cores& cores = tema::atual().cores();
    const bool erro = _anexo->estado() == EstadoDoAnexo::erro;
    const int largura = _anexo->ehImagem ? kLadoDaImagem : kLarguraDoDocumento;
    const QRect cartao(0, kFechar / 2, largura, kLadoDaImagem);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath forma;
    forma.addRoundedRect(cartao, kRaio, kRaio);
    // Keeps the preview, the veil and the text inside the rounded corners.
    p.setClipPath(forma);

    // The preview, or the placeholder.
    if (!_previa.isNull()) {
        // The preview covers the card and the excess is split between both sides: 144 x 108
        // becomes 96 x 72 on a 72 px card, shifted 12 px to the left and clipped.
        const QPixmap coberta =
            _previa.scaled(cartao.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawPixmap(cartao.topLeft() - QPoint((coberta.width() - cartao.width()) / 2,
                                               (coberta.height() - cartao.height()) / 2),
                     coberta);
    } else {
        p.fillRect(cartao, cores.containerSecundario);
        const QIcon icone = recursos::iconeDaInterface(_anexo->ehImagem ? u"imagem"_s : u"documento"_s,
                                                       cores.naContainerSecundario);
        if (_anexo->ehImagem) {
            icone.paint(&p, QRect(cartao.center() - QPoint(12, 12), QSize(24, 24)));
        } else {
            icone.paint(&p, QRect(cartao.left() + 10, cartao.top() + 10, 20, 20));
            QFont f = tema::atual().fonte(tema::Papel::legenda);
            p.setFont(f);
            p.setPen(cores.naContainerSecundario);
            // Starts to the right of the icon and leaves the bottom free for the state text: 124 x
            // 42 px on a document card.
            const QRect caixa(cartao.left() + 36, cartao.top() + 8, cartao.width() - 44,
                              cartao.height() - 30);
            QString nome = _anexo->nome();
            // At most two lines, cut with an ellipsis.
            const QFontMetrics fm(f);
            const QString primeira = fm.elidedText(nome, Qt::ElideNone, caixa.width());
            QString linhas;
            int corte = 0;
            // Finds the longest start of the name that fits, one character at a time. The cut goes
            // by width and can split a word; what remains becomes the second line.
            while (corte < nome.size() && fm.horizontalAdvance(nome.left(corte + 1)) <= caixa.width())
                ++corte;
            linhas = nome.left(corte);
            if (corte < nome.size())
                linhas += u'\n' + fm.elidedText(nome.mid(corte), Qt::ElideRight, caixa.width());
            Q_UNUSED(primeira)
            p.drawText(caixa, Qt::AlignLeft | Qt::AlignTop, linhas);
        }
    }

    // The veil, then the state in the middle.
    p.fillRect(cartao, QColor(0, 0, 0, erro ? 140 : 97));
    // A final refusal gets a warning icon and running work gets the wheel. For an error that can
    // be retried nothing is painted, as the retry button sits there.
    if (erro && !_anexo->podeTentarDeNovo()) {
        recursos::iconeDaInterface(u"aviso"_s, Qt::white)
            .paint(&p, QRect(cartao.center() - QPoint(11, 12), QSize(22, 22)));
    } else if (!erro) {
        QPen caneta(Qt::white, 2.4);
        caneta.setCapStyle(Qt::RoundCap);
        p.setPen(caneta);
        const QRect roda(cartao.center() - QPoint(11, 14), QSize(22, 22));
        // Angles are in sixteenths of a degree and negative ones run clockwise. The arc spans 270
        // degrees, and the open quarter makes the turning visible.
        p.drawArc(roda, -_giro * 16, 270 * 16);
    }

    // The text along the bottom edge, scaled down to fit one line.
    QFont f = tema::atual().fonte(tema::Papel::legenda);
    f.setPointSizeF(10);
    f.setWeight(QFont::DemiBold);
    const QString t = texto();
    const QRect faixa(cartao.left() + 6, cartao.bottom() - 20, cartao.width() - 12, 16);
    QFontMetricsF fm(f);
    const qreal largo = fm.horizontalAdvance(t);
    // On an image card the strip is 60 px wide: a text of 80 px drops to 7.5 points, while one of
    // 120 px would need 5 and stops at 6.
    if (largo > faixa.width()) f.setPointSizeF(std::max(6.0, 10.0 * faixa.width() / largo));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(faixa, Qt::AlignHCenter | Qt::AlignVCenter, t);
}

namespace anexos {

// Nothing is awaited here: the static dialog blocks until it closes. Cancelling gives an empty
// list.
QCoro::Task<QList<ArquivoEscolhido>> escolherArquivosDoSistema(QWidget* pai) {
    const QStringList caminhos =
        QFileDialog::getOpenFileNames(pai, QString(), QString(), idioma::t(u"Arquivos"_s) + u" (*)"_s);
    QList<ArquivoEscolhido> escolhidos;
    for (const QString& c : caminhos)
        escolhidos << ArquivoEscolhido::doCaminho(c);
    co_return escolhidos;
}

QString filtroDeImagens() {
    QStringList padroes;
    // Both cases are listed because name filters can be case-sensitive, giving "*.jpg *.JPG" and
    // so on.
    for (const char16_t* ext : {u"jpg", u"jpeg", u"png", u"webp", u"gif"}) {
        const QString e = QString::fromUtf16(ext);
        padroes << u"*."_s + e << u"*."_s + e.toUpper();
    }
    return idioma::t(u"Imagens"_s) + u" ("_s + padroes.join(u' ') + u')';
}

// Returns a reference, so assigning to the result replaces the query for the rest of the process.
std::function<bool()>& consultaDaCameraParaTeste() {
    static std::function<bool()> f = [] { return camera::temCamera(); };
    return f;
}

// Replaceable in the same way. The returned bool says whether the camera opened; the photo or
// error comes later through the callback.
std::function<bool(QWidget*, camera::AoTerminar)>& abridorDaCameraParaTeste() {
    static std::function<bool(QWidget*, camera::AoTerminar)> f = [](QWidget* pai, camera::AoTerminar fim) {
        return camera::abrirCamera(pai, std::move(fim));
    };
    return f;
}

// An emptied query counts as no camera.
bool temCamera() {
    return consultaDaCameraParaTeste() && consultaDaCameraParaTeste()();
}

QCoro::Task<QList<ArquivoEscolhido>> escolherImagens(QWidget* pai, bool daCamera) {
    QList<ArquivoEscolhido> escolhidos;
    if (daCamera) {
        struct Resultado {
            QImage foto;
            QString erro;
        };
        // The signal and the result are shared with the callback, so they stay valid however late
        // it runs.
        auto fim = std::make_shared<SinalDeFim>();
        auto resultado = std::make_shared<Resultado>();
        const bool aberta = abridorDaCameraParaTeste() &&
                            abridorDaCameraParaTeste()(pai, [fim, resultado](QImage foto, QString erro) {
                                resultado->foto = std::move(foto);
                                resultado->erro = std::move(erro);
                                fim->completar();
                            });
        // Without an open camera the callback may never run, so this throws instead of waiting.
        if (!aberta) throw std::runtime_error(idioma::t(u"nenhuma câmera encontrada"_s).toStdString());
        co_await fim->aguardar();
        if (!resultado->erro.isEmpty()) throw std::runtime_error(resultado->erro.toStdString());
        // Neither a photo nor an error gives an empty list, the same result as a cancelled file
        // dialog.
        if (resultado->foto.isNull()) co_return escolhidos;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!resultado->foto.save(&buffer, "PNG"))
            throw std::runtime_error(idioma::t(u"a foto não pôde ser guardada"_s).toStdString());
        // Named for when it was taken, as a camera names its photos.
        escolhidos << ArquivoEscolhido::daMemoria(
            bytes, u"foto-"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s) + u".png"_s);
        co_return escolhidos;
    }
    // A dialog of its own, not the blocking static call: the loop keeps turning while it is
    // open, and it is read only while it still exists.
    QPointer<QFileDialog> dialogo = new QFileDialog(pai);
    dialogo->setObjectName(u"seletor-de-imagens"_s);
    dialogo->setWindowTitle(idioma::t(u"Escolher imagens"_s));
    dialogo->setFileMode(QFileDialog::ExistingFiles);
    dialogo->setAcceptMode(QFileDialog::AcceptOpen);
    dialogo->setNameFilter(filtroDeImagens());
    auto fechou = std::make_shared<SinalDeFim>();
    QObject::connect(dialogo.data(), &QDialog::finished, fechou.get(), &SinalDeFim::completar);
    // Covers a parent deleted while the dialog is open, which would otherwise leave the wait
    // without an end.
    QObject::connect(dialogo.data(), &QObject::destroyed, fechou.get(), &SinalDeFim::completar);
    dialogo->open();
    co_await fechou->aguardar();
    if (!dialogo) co_return escolhidos;
    if (dialogo->result() == QDialog::Accepted)
        for (const QString& c : dialogo->selectedFiles())
            escolhidos << ArquivoEscolhido::doCaminho(c);
    // Closing only hides the dialog, so it is deleted here once its selection has been read.
    dialogo->deleteLater();
    co_return escolhidos;
}

} // namespace anexos
