/*
 * Moves a provider profile and its key between two devices, with a page that swaps between a send
 * panel and a receive panel. The sender loads the key first, then encrypts the profile and key
 * under a fresh code. It either publishes the envelope in a box on the pairing server or draws
 * code and envelope together as a QR. A one-second timer replaces whichever of the two is on
 * screen once it expires. The receiver derives the box from the typed code, decrypts the envelope,
 * asks for confirmation and stores the result. Since a panel can be deleted during any wait, the
 * coroutines hold a QPointer to it and test it before touching its state again.
 */
#include "ui/conta/pareamento_page.h"

#include "core/app_state/provedores/provedores.h"
#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/conta/pareamento.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "data/store_cofre.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/conta/falha_do_cofre.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <qrencode.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A notice: an icon and a text in a rounded box tinted with its colour at 10 %.
QWidget* aviso(const QString& icone, const QString& texto, std::optional<QColor> cor = std::nullopt) {
    // Without a colour, the icon and the tint take the muted surface colour and the text the
    // normal one; with a colour, all three follow it.
    const QColor c = cor.value_or(tema::atual().cores().naSuperficieVariante);
    QColor fundo = c;
    fundo.setAlphaF(0.10);
    auto* caixa = new QFrame;
    caixa->setObjectName(QStringLiteral("aviso"));
    caixa->setStyleSheet(
        u"QFrame#aviso { background: %1; border-radius: 12px; } QLabel { color: %2; }"_qs.arg(
            tema::css(fundo), tema::css(cor ? c : tema::atual().cores().naSuperficie)));
    auto* linha = new QHBoxLayout(caixa);
    linha->setContentsMargins(12, 10, 12, 10);
    auto* i = new QLabel(icone);
    QFont f = i->font();
    f.setPixelSize(18);
    i->setFont(f);
    i->setStyleSheet(u"color: %1;"_qs.arg(tema::css(c)));
    i->setAlignment(Qt::AlignTop);
    QLabel* l = componentes::rotuloDeTexto(texto);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The icon goes in before the text. PainelReceber finds its message label as the last QLabel
    // of this box, so this order must hold.
    linha->addWidget(i);
    linha->addWidget(l, 1);
    return caixa;
}

qint64 agoraUs() {
    return relogio::agoraUs();
}

} // namespace

// Returns a null image when the text cannot be encoded, for instance when it exceeds the QR
// capacity; _qrNaTela shows a message in that case. Version 0 lets the library choose the smallest
// symbol that fits, and level L spends the least room on error correction.
QImage desenharQr(const QString& texto) {
    const QByteArray bytes = texto.toUtf8();
    QRcode* qr = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_L);
    if (!qr) return {};
    const int lado = 340, margem = 12;
    QImage imagem(lado, lado, QImage::Format_RGB32);
    imagem.fill(Qt::white);
    QPainter p(&imagem);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The modules share what is left inside the margins: 340 - 2 * 12 = 316 pixels, so a symbol 21
    // modules wide gets about 15.05 pixels per module.
    const double modulo = double(lado - 2 * margem) / qr->width;
    for (int y = 0; y < qr->width; ++y)
        for (int x = 0; x < qr->width; ++x)
            if (qr->data[y * qr->width + x] & 1)
                p.drawRect(QRectF(margem + x * modulo, margem + y * modulo, modulo + 0.01, modulo + 0.01));
    p.end();
    QRcode_free(qr);
    return imagem;
}

// ---- Send panel

PainelEnviar::PainelEnviar(Provedores& provedores, QWidget* pai, const Store& store)
    : QWidget(pai), _provedores(provedores), _store(store), _coluna(new QVBoxLayout(this)),
      _relogio(std::make_unique<relogio::Temporizador>()), _rendezvous(std::make_unique<Rendezvous>()) {
    _coluna->setContentsMargins(0, 0, 0, 0);
    const QList<ProviderProfile>& lista = _provedores.provedores();
    // The first profile is preselected. With an empty list escolhido stays unset, and the panel
    // shows a notice instead of the tabs.
    if (!lista.isEmpty()) escolhido = lista.first();
    _carregarChave();
    _relogio->setRepetir(true);
    connect(_relogio.get(), &relogio::Temporizador::disparou, this, &PainelEnviar::tiqueParaTeste);
    _relogio->iniciar(1000);
    _redesenhar();
}

// Asks the server to delete the box still on offer, so that a code left behind by a closed panel
// stops being redeemable without waiting for its expiry.
PainelEnviar::~PainelEnviar() {
    _relogio->parar();
    if (idDaCaixa) assincrono::soltar(_rendezvous->apagar(*idDaCaixa), u"[pareamento] "_qs);
}

void PainelEnviar::_carregarChave() {
    if (!escolhido) {
        carregandoChave = false;
        return;
    }
    // The panel and the id are parameters, not captures, because a coroutine copies its parameters
    // into its own frame, while captures would die with the lambda object.
    auto passo = [](QPointer<PainelEnviar> eu, QString id) -> QCoro::Task<> {
        // A vault that did not answer is not an empty key: nothing is sent without the key.
        QString lida;
        bool semCofre = false;
        try {
            lida = co_await eu->_provedores.chaveDoPerfil(id);
        } catch (const CofreIndisponivel&) {
            semCofre = true;
        }
        // Drops an answer that comes too late: the panel is gone, or another provider was chosen
        // during the read, and that choice has started its own load.
        if (!eu || !eu->escolhido || eu->escolhido->id != id) co_return;
        eu->chave = lida;
        eu->chaveIlegivel = semCofre;
        eu->carregandoChave = false;
        if (semCofre) {
            const QString frase = idioma::t(u"Não consegui ler a chave no cofre de senhas do sistema, e nada foi "
                                            u"enviado. Desbloqueie o cofre e abra esta tela de novo."_qs);
            // Both tabs get the message, since neither can offer anything without the key.
            // chaveIlegivel also makes montarPacoteParaTeste return nothing, so the retry button
            // and the tab buttons cannot send a package without its key.
            eu->erroCodigo = frase;
            eu->erroQr = frase;
            eu->_redesenhar();
            co_return;
        }
        eu->_redesenhar();
        // Just the visible tab is prepared. The other one is generated when it is first opened, in
        // trocarAbaParaTeste.
        if (eu->aba == 0)
            co_await eu->girarCodigoParaTeste();
        else
            co_await eu->_girarQr();
    };
    assincrono::soltar(passo(this, escolhido->id), u"[pareamento] "_qs);
}

// An empty key that was read successfully still makes a package, with the configuration alone; a
// key that could not be read makes none.
std::optional<Pacote> PainelEnviar::montarPacoteParaTeste() const {
    if (!escolhido || chaveIlegivel) return std::nullopt;
    return Pacote::deProvedor(*escolhido, chave, _store.localName());
}

// Publishes the package under a new code and swaps it in once the server has accepted it.
// codigoOcupado admits one rotation at a time, so the timer, the retry button and a tab change
// cannot overlap. An error leaves the former code and box id in the fields, though the error
// notice is drawn in their place.
QCoro::Task<> PainelEnviar::girarCodigoParaTeste() {
    const std::optional<Pacote> pacote = montarPacoteParaTeste();
    if (!pacote || codigoOcupado) co_return;
    QPointer<PainelEnviar> eu(this);
    codigoOcupado = true;
    erroCodigo.reset();
    _redesenhar();
    const std::optional<QString> anterior = idDaCaixa;
    // A copy held in the coroutine's frame, because the panel's own object is destroyed with the
    // panel while this may still be waiting.
    const Rendezvous rendezvous = *_rendezvous;
    std::optional<QString> erro;
    try {
        for (int tentativas = 0;; ++tentativas) {
            const QString novo = Pareamento::novoCodigo();
            const QString envelope = co_await Pareamento::cifrar(*pacote, novo);
            const QString caixa = co_await Pareamento::idDaCaixa(novo);
            try {
                co_await rendezvous.publicar(envelope, caixa);
            } catch (const RendezvousErro& e) {
                // The box id derives from the code, so a taken id needs a new code and a new
                // encryption, not a plain repeat. The counter starts at 0, so a kRetentativas of 3
                // would allow four attempts before the error goes on to the handlers below.
                if ((e.tipo == u"pairing_id_taken" || e.status == 409) && tentativas < kRetentativas)
                    continue;
                throw;
            }
            // A box published after the panel closed is left to expire on the server.
            if (!eu) co_return;
            codigo = novo;
            idDaCaixa = caixa;
            publicadoEmUs = agoraUs();
            // The old box goes after the new one is published, and without waiting, so a slow or
            // failed deletion does not hold up the new code.
            if (anterior) assincrono::soltar(rendezvous.apagar(*anterior), u"[pareamento] "_qs);
            break;
        }
    } catch (const PareamentoErro& e) {
        erro = e.mensagem;
    } catch (...) {
        erro = idioma::t(u"Não consegui falar com o servidor de pareamento."_s);
    }
    if (!eu) co_return;
    if (erro) erroCodigo = erro;
    codigoOcupado = false;
    _redesenhar();
}

// The QR counterpart of girarCodigoParaTeste. Nothing is published: the drawing carries both the
// code and the envelope, so there is no box to delete or id to collide.
QCoro::Task<> PainelEnviar::_girarQr() {
    const std::optional<Pacote> pacote = montarPacoteParaTeste();
    if (!pacote || qrOcupado) co_return;
    QPointer<PainelEnviar> eu(this);
    qrOcupado = true;
    erroQr.reset();
    _redesenhar();
    try {
        const QString novo = Pareamento::novoCodigo();
        const QString envelope = co_await Pareamento::cifrar(*pacote, novo);
        if (!eu) co_return;
        const QString texto = Pareamento::textoDoQr(novo, envelope);
        // Checked before drawing. The old QR and its time are cleared together with setting the
        // error, so the timer has nothing left to renew and does not retry a text that will not
        // fit.
        if (texto.size() > kMaiorQr) {
            textoQr.reset();
            qrEmUs.reset();
            erroQr = idioma::t(
                u"Este provedor não cabe num QR (a instrução de sistema é longa demais). Use o código "
                u"digitado."_s);
        } else {
            textoQr = texto;
            qrEmUs = agoraUs();
        }
    } catch (const PareamentoErro& e) {
        if (eu) erroQr = e.mensagem;
    } catch (...) {
    }
    if (!eu) co_return;
    qrOcupado = false;
    _redesenhar();
}

int PainelEnviar::restaCodigoParaTeste() const {
    if (!publicadoEmUs) return 0;
    // Whole seconds, rounded down and held between 0 and 30 to match the progress bar's range.
    // With 12,900,000 µs left it gives 12; once expired it stays at 0 until a new code is
    // published.
    return int(std::clamp<qint64>((kVidaDoCodigoUs - (agoraUs() - *publicadoEmUs)) / 1'000'000, 0, 30));
}

int PainelEnviar::restaQrParaTeste() const {
    if (!qrEmUs) return 0;
    return int(std::clamp<qint64>((kVidaDoQrUs - (agoraUs() - *qrEmUs)) / 1'000'000, 0, 60));
}

void PainelEnviar::tiqueParaTeste() {
    // codigo and publicadoEmUs are set and cleared together, which is why testing codigo is enough
    // before reading the time. The same holds for textoQr and qrEmUs. The busy flags keep later
    // ticks from starting another rotation while one is waiting on the network.
    if (aba == 0 && codigo && !codigoOcupado && kVidaDoCodigoUs - (agoraUs() - *publicadoEmUs) < 0)
        assincrono::soltar(girarCodigoParaTeste(), u"[pareamento] "_qs);
    else if (aba == 1 && textoQr && !qrOcupado && kVidaDoQrUs - (agoraUs() - *qrEmUs) < 0)
        assincrono::soltar(_girarQr(), u"[pareamento] "_qs);
    const int resta = aba == 0 ? restaCodigoParaTeste() : restaQrParaTeste();
    if (_rotuloResta)
        _rotuloResta->setText((aba == 0 ? idioma::t(u"Troca em"_s) : idioma::t(u"Vale por mais"_s)) + u' ' +
                              QString::number(resta) + u's');
    if (_barraResta) _barraResta->setValue(resta);
}

// A code or QR that already exists is shown again as it is; if it expired while its tab was
// hidden, the next tick replaces it. While the key is loading nothing is started here, because the
// loader picks the current tab when it finishes.
void PainelEnviar::trocarAbaParaTeste(int nova) {
    aba = nova;
    if (!carregandoChave) {
        if (aba == 0 && !codigo) assincrono::soltar(girarCodigoParaTeste(), u"[pareamento] "_qs);
        if (aba == 1 && !textoQr) assincrono::soltar(_girarQr(), u"[pareamento] "_qs);
    }
    _redesenhar();
}

void PainelEnviar::escolherParaTeste(const QString& id) {
    for (const ProviderProfile& p : std::as_const(_provedores.provedores()))
        if (p.id == id) escolhido = p;
    // Set before the redraw, so that the busy bar hides the previous provider's key state until
    // the new key has been read.
    carregandoChave = true;
    // Everything offered so far belongs to the previous provider: the code, the QR and their times
    // are dropped, and the published box is deleted so that its code no longer delivers that
    // provider.
    codigo.reset();
    textoQr.reset();
    publicadoEmUs.reset();
    qrEmUs.reset();
    if (idDaCaixa) assincrono::soltar(_rendezvous->apagar(*idDaCaixa), u"[pareamento] "_qs);
    idDaCaixa.reset();
    _redesenhar();
    _carregarChave();
}

QWidget* PainelEnviar::_codigoNaTela() {
    auto* w = new QWidget;
    auto* c = new QVBoxLayout(w);
    c->setContentsMargins(0, 0, 0, 0);
    // Three states in this order: an error hides any code still held, no code yet shows a busy
    // bar, and otherwise the code appears with its countdown. A range of 0 to 0 makes the bar
    // indeterminate.
    if (erroCodigo) {
        c->addWidget(aviso(u"⚠"_qs, *erroCodigo, tema::atual().cores().erro));
        QPushButton* denovo = componentes::botao(u"⟳  "_qs + idioma::t(u"Tentar de novo"_s));
        denovo->setEnabled(!codigoOcupado);
        connect(denovo, &QPushButton::clicked, this,
                [this] { assincrono::soltar(girarCodigoParaTeste(), u"[pareamento] "_qs); });
        c->addWidget(denovo, 0, Qt::AlignLeft);
        return w;
    }
    if (!codigo) {
        auto* barra = new QProgressBar;
        barra->setRange(0, 0);
        c->addWidget(barra);
        return w;
    }
    c->addWidget(componentes::rotulo(idioma::t(u"Digite este código no outro aparelho"_s)));
    auto* caixa = new QLabel(Pareamento::formatar(*codigo));
    caixa->setObjectName(QStringLiteral("codigoDePareamento"));
    QFont f = caixa->font();
    f.setPixelSize(34);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 5);
    f.setStyleHint(QFont::Monospace);
    caixa->setFont(f);
    caixa->setAlignment(Qt::AlignCenter);
    caixa->setMinimumHeight(80);
    caixa->setStyleSheet(
        u"background: %1; border-radius: 14px;"_qs.arg(tema::css(tema::atual().cores().containerPrimario)));
    c->addWidget(caixa);
    auto* linha = new QHBoxLayout;
    auto* resta = new QProgressBar;
    resta->setRange(0, 30);
    resta->setValue(restaCodigoParaTeste());
    resta->setTextVisible(false);
    resta->setFixedSize(60, 6);
    linha->addWidget(resta);
    // Kept so that each tick can update the bar and its label in place, without rebuilding the
    // panel.
    _barraResta = resta;
    _rotuloResta = componentes::rotulo(
        idioma::t(u"Troca em"_s) + u' ' + QString::number(restaCodigoParaTeste()) + u's', "secundario");
    linha->addWidget(_rotuloResta);
    linha->addStretch();
    c->addLayout(linha);
    c->addWidget(aviso(
        u"🔒"_qs, idioma::t(u"A chave sobe cifrada com este código, e o código não sai daqui. O servidor "
                           u"guarda um bloco que ele mesmo não consegue abrir, e apaga assim que o outro "
                           u"aparelho recebe."_s)));
    return w;
}

QWidget* PainelEnviar::_qrNaTela() {
    auto* w = new QWidget;
    auto* c = new QVBoxLayout(w);
    c->setContentsMargins(0, 0, 0, 0);
    if (erroQr) {
        c->addWidget(aviso(u"⚠"_qs, *erroQr, tema::atual().cores().erro));
        return w;
    }
    if (!textoQr) {
        auto* barra = new QProgressBar;
        barra->setRange(0, 0);
        c->addWidget(barra);
        return w;
    }
    c->addWidget(componentes::rotulo(idioma::t(u"Aponte a câmera do outro aparelho para o desenho"_s)));
    auto* desenho = new QLabel;
    desenho->setObjectName(QStringLiteral("desenhoQr"));
    desenho->setFixedSize(340, 340);
    desenho->setAlignment(Qt::AlignCenter);
    desenho->setWordWrap(true);
    const QImage imagem = desenharQr(*textoQr);
    if (imagem.isNull())
        desenho->setText(
            idioma::t(u"Este provedor não cabe num QR (a instrução de sistema é longa demais). Use o código "
                      u"digitado."_s));
    else
        desenho->setPixmap(QPixmap::fromImage(imagem));
    c->addWidget(desenho, 0, Qt::AlignHCenter);
    _rotuloResta = componentes::rotulo(
        idioma::t(u"Vale por mais"_s) + u' ' + QString::number(restaQrParaTeste()) + u's', "secundario");
    c->addWidget(_rotuloResta, 0, Qt::AlignHCenter);
    c->addWidget(
        aviso(u"⌁"_qs,
              idioma::t(u"O QR não passa por servidor nenhum: a chave vai do desenho para a câmera. Ele "
                        u"vence sozinho — QR de chave que vale para sempre é senha colada no monitor."_s)));
    return w;
}

// Rebuilds the whole body from the current fields, so whoever changes the state calls this
// afterwards.
void PainelEnviar::_redesenhar() {
    if (_corpo) {
        _coluna->removeWidget(_corpo);
        // Deferred deletion, because a redraw often starts in a click on a button or list inside
        // this very body, and that widget must survive until its signal returns.
        _corpo->deleteLater();
    }
    _corpo = new QWidget(this);
    auto* c = new QVBoxLayout(_corpo);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(12);
    _coluna->addWidget(_corpo);
    if (carregandoChave && escolhido) {
        auto* barra = new QProgressBar;
        barra->setRange(0, 0);
        c->addWidget(barra);
        return;
    }
    if (!escolhido) {
        c->addWidget(aviso(u"ⓘ"_qs, idioma::t(u"Não há provedor configurado neste aparelho para enviar."_s)));
        return;
    }
    c->addWidget(componentes::rotulo(idioma::t(u"Provedor a enviar"_s), "legenda"));
    auto* lista = new QComboBox;
    lista->setObjectName(QStringLiteral("provedorAEnviar"));
    // The name is shortened for display at 420 pixels; the id travels as item data and is what
    // selects the provider, so equal or cut names do not matter.
    for (const ProviderProfile& p : std::as_const(_provedores.provedores()))
        lista->addItem(QFontMetrics(lista->font()).elidedText(p.name, Qt::ElideRight, 420), p.id);
    lista->setCurrentIndex(lista->findData(escolhido->id));
    // activated fires on a choice by the person and not on the setCurrentIndex above, so a redraw
    // does not reload the key in a loop.
    connect(lista, &QComboBox::activated, this,
            [this, lista](int i) { escolherParaTeste(lista->itemData(i).toString()); });
    c->addWidget(lista);
    if (chave.isEmpty() && !chaveIlegivel)
        c->addWidget(aviso(
            u"⚠"_qs,
            idioma::t(u"Este provedor não tem chave salva neste aparelho. Vai passar só a configuração — no "
                      u"celular será preciso colar a chave."_s),
            tema::atual().cores().erro));
    auto* abas = new QHBoxLayout;
    const QStringList nomes{u"#  "_qs + idioma::t(u"Código"_s), u"▦  "_qs + idioma::t(u"QR code"_s)};
    for (int i = 0; i < 2; ++i) {
        QPushButton* b = componentes::botao(nomes[i], aba == i ? "preenchido" : nullptr);
        b->setObjectName(i == 0 ? u"abaCodigo"_qs : u"abaQr"_qs);
        connect(b, &QPushButton::clicked, this, [this, i] { trocarAbaParaTeste(i); });
        abas->addWidget(b);
    }
    c->addLayout(abas);
    c->addWidget(aba == 0 ? _codigoNaTela() : _qrNaTela());
}

// ---- Receive panel

std::function<bool(QWidget*, const QString&, const QString&)>& PainelReceber::confirmar() {
    static std::function<bool(QWidget*, const QString&, const QString&)> f =
        [](QWidget* pai, const QString& titulo, const QString& texto) {
            // The text names a provider and an address from the other device: plain text.
            QMessageBox caixa(QMessageBox::Question, titulo, texto, QMessageBox::Yes | QMessageBox::No, pai);
            caixa.setTextFormat(Qt::PlainText);
            return caixa.exec() == QMessageBox::Yes;
        };
    return f;
}

PainelReceber::PainelReceber(Provedores& provedores, QWidget* pai, Store& store)
    : QWidget(pai), _provedores(provedores), _store(store) {
    auto* c = new QVBoxLayout(this);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(12);
    c->addWidget(componentes::rotulo(idioma::t(u"Código do outro aparelho"_s), "legenda"));
    _campo = new QLineEdit;
    _campo->setPlaceholderText(QStringLiteral("ABCD-EFGH"));
    _campo->setAlignment(Qt::AlignCenter);
    _campo->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    QFont f = _campo->font();
    f.setPixelSize(26);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    _campo->setFont(f);
    // The code formatter: at most 8 valid characters, a dash after the fourth.
    connect(_campo, &QLineEdit::textEdited, this, [this](const QString& texto) {
        // Normalising first strips the dash that formatting adds, so the limit of 8 counts code
        // characters alone. setText does not emit textEdited, hence no recursion, and the cursor
        // is then put at the end.
        const QString formatado = Pareamento::formatar(Pareamento::normalizar(texto).left(8));
        if (formatado != texto) _campo->setText(formatado);
        _campo->setCursorPosition(int(_campo->text().size()));
        _redesenhar();
    });
    connect(_campo, &QLineEdit::returnPressed, this, [this] {
        if (!ocupado) assincrono::soltar(porCodigoParaTeste(), u"[pareamento] "_qs);
    });
    c->addWidget(_campo);
    _botao = componentes::botao(u"↓  "_qs + idioma::t(u"Receber provedor"_s), "preenchido");
    connect(_botao, &QPushButton::clicked, this,
            [this] { assincrono::soltar(porCodigoParaTeste(), u"[pareamento] "_qs); });
    c->addWidget(_botao);
    auto* avisoErro = aviso(u"⚠"_qs, {}, tema::atual().cores().erro);
    auto* avisoSucesso = aviso(u"✓"_qs, {}, QColor(0x16, 0xA3, 0x4A));
    // The last label in each notice is its text; the one before it is the icon.
    _erro = avisoErro->findChildren<QLabel*>().last();
    _sucesso = avisoSucesso->findChildren<QLabel*>().last();
    _erro->setObjectName(QStringLiteral("erroDoRecebimento"));
    _sucesso->setObjectName(QStringLiteral("sucessoDoRecebimento"));
    c->addWidget(avisoErro);
    c->addWidget(avisoSucesso);
    c->addWidget(aviso(
        u"🔒"_qs, idioma::t(u"O código vale 30 segundos e serve uma vez só. Se der errado, gere outro no "
                           u"computador em vez de repetir o mesmo."_s)));
    c->addStretch();
    _redesenhar();
}

// Mirrors the fields into the widgets. The label's parent is the whole notice box, so an absent
// message hides the icon and the tinted background as well.
void PainelReceber::_redesenhar() {
    _botao->setEnabled(!ocupado && Pareamento::codigoCompleto(_campo->text()));
    _erro->setText(erro.value_or(QString()));
    _erro->parentWidget()->setVisible(erro.has_value());
    _sucesso->setText(sucesso.value_or(QString()));
    _sucesso->parentWidget()->setVisible(sucesso.has_value());
}

QCoro::Task<> PainelReceber::porCodigoParaTeste() {
    const QString codigo = Pareamento::normalizar(_campo->text());
    // Tested again here because the Enter key does not pass through the button's enabled state: an
    // incomplete code or a reception already running is ignored.
    if (ocupado || !Pareamento::codigoCompleto(codigo)) co_return;
    QPointer<PainelReceber> eu(this);
    ocupado = true;
    erro.reset();
    sucesso.reset();
    _redesenhar();
    const Rendezvous rendezvous;
    // The message is held in a local, since the panel may be gone by the time an error is caught;
    // it is copied to the panel after the check below.
    std::optional<QString> falha;
    try {
        const QString caixa = co_await Pareamento::idDaCaixa(codigo);
        const QString envelope = co_await rendezvous.buscar(caixa);
        const Pacote pacote = co_await Pareamento::decifrar(envelope, codigo);
        if (!eu) co_return;
        // _aplicar reports vault and profile-list failures through erro itself and then returns
        // normally, so the handlers below deal mainly with the server and the decryption.
        co_await _aplicar(pacote);
        assincrono::soltar(rendezvous.apagar(caixa), u"[pareamento] "_qs);
    } catch (const RendezvousErro& e) {
        falha = e.naoEncontrado() ? idioma::t(u"Código incorreto ou já vencido. Confira no computador."_s)
                                  : e.mensagem;
    } catch (const PareamentoErro& e) {
        falha = e.mensagem;
    } catch (...) {
        falha = idioma::t(u"Não consegui falar com o servidor de pareamento."_s);
    }
    if (!eu) co_return;
    if (falha) erro = falha;
    ocupado = false;
    _redesenhar();
}

// Stores a received package: confirm, write the key, save and activate the profile, then fetch its
// models. The package is taken by value so that it lives in the coroutine through all the waits.
QCoro::Task<> PainelReceber::_aplicar(Pacote pacote) {
    QPointer<PainelReceber> eu(this);
    // The services outlive the panel, which may be gone after a wait.
    Provedores& provedores = _provedores;
    Store& store = _store;
    ProviderProfile perfil = pacote.provedor;
    // Account sync follows only a profile made on this device: a received one could
    // point sync and key use at an endpoint the sender chose.
    perfil.zuSync = false;
    bool substitui = false;
    for (const ProviderProfile& p : std::as_const(provedores.provedores()))
        substitui = substitui || p.id == perfil.id;
    QString texto = idioma::t(u"“{nome}” usa o endereço {url}."_s)
                        .replace(u"{nome}"_qs, perfil.name)
                        .replace(u"{url}"_qs, perfil.baseUrl);
    if (substitui)
        texto += u"\n\n"_qs + idioma::t(u"Ele vai substituir o provedor de mesmo nome neste aparelho."_s);
    // Refusing leaves the device untouched and shows neither success nor error.
    if (!confirmar()(this, idioma::t(u"Receber este provedor?"_s), texto)) co_return;

    // The key first: a vault failure then leaves the profiles as they were. An empty
    // received key keeps whatever key this device already has.
    const QString chave = pacote.chave.trimmed();
    if (!chave.isEmpty()) {
        try {
            co_await store.writeKey(perfil.id, chave);
        } catch (const CofreIndisponivel& e) {
            if (eu) erro = fraseDaChaveNaoGuardada(e.causa());
            co_return;
        }
    }
    try {
        co_await provedores.salvarProvedor(perfil);
        co_await provedores.definirProvedorAtivo(perfil.id);
    } catch (const ErroDeEstado& e) {
        // The profile list could not be written: say so, not that the pairing server failed.
        if (eu) erro = e.mensagem();
        co_return;
    }
    try {
        // Fetching the model list is an extra: the profile is already saved and active, so a
        // failure here still counts as a successful reception.
        co_await provedores.buscarModelos(perfil);
    } catch (...) {
    }
    if (!eu) co_return;
    sucesso = perfil.name + u' ' + idioma::t(u"chegou neste aparelho."_s);
    // Clearing the field does not emit textEdited, so the button's state is brought up to date by
    // the redraw at the end of porCodigoParaTeste.
    _campo->clear();
}

// ---- Page

PareamentoPage::PareamentoPage(Provedores& provedores, QWidget* pai, Store& store)
    : QWidget(pai), _provedores(provedores), _store(store), _troca(new QButtonGroup(this)) {
    _coluna = componentes::paginaEm(this, 620);
    _coluna->addWidget(
        componentes::rotulo(idioma::t(u"Passar provedor para outro aparelho"_s), "tituloDePagina"));
    auto* linha = new QHBoxLayout;
    const QStringList nomes{u"↑  "_qs + idioma::t(u"Enviar"_s), u"↓  "_qs + idioma::t(u"Receber"_s)};
    for (int i = 0; i < 2; ++i) {
        QPushButton* b = componentes::botao(nomes[i]);
        b->setCheckable(true);
        b->setObjectName(i == 0 ? u"ladoEnviar"_qs : u"ladoReceber"_qs);
        _troca->addButton(b, i);
        linha->addWidget(b);
    }
    _coluna->addLayout(linha);
    connect(_troca, &QButtonGroup::idClicked, this, &PareamentoPage::mostrar);
    mostrar(0);
}

// Builds the chosen panel anew each time, so switching sides discards a typed code or a pending
// offer.
void PareamentoPage::mostrar(int lado) {
    // Needed when the call does not come from a click, as in the constructor. idClicked reacts to
    // clicks alone, so checking the button here does not call mostrar again.
    _troca->button(lado)->setChecked(true);
    if (_painel) {
        // Closing the send panel deletes its box at once.
        _coluna->removeWidget(_painel);
        // Immediate deletion works here because the buttons that lead to this call belong to the
        // page, not to the panel being deleted.
        delete _painel;
    }
    _painel = lado == 0 ? static_cast<QWidget*>(new PainelEnviar(_provedores, nullptr, _store))
                        : new PainelReceber(_provedores, nullptr, _store);
    // The title and the row of buttons were added to the column before, and the panel goes in
    // after them; the layout also makes the page its parent.
    _coluna->insertWidget(2, _painel);
}
