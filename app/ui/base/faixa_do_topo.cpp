/*
 * Shows a stack of notices at the top of a window. `FaixasDoTopo` holds the list of records and
 * announces each change with `mudou`; `PilhaDeFaixas`, a child of the overlay widget, answers by
 * rebuilding its column with one `Faixa` per record. Clicks, upward drags and timers in a `Faixa`
 * go back to `FaixasDoTopo::dispensar`, which publishes again. The deadline and the already-shown
 * mark live in the record, not in the widget, so a stack can be replaced without restarting
 * either. A generation number tells the current stack from one that is still waiting to be
 * deleted.
 */
#include "ui/base/faixa_do_topo.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/animacao.h"
#include "ui/base/avatares.h"
#include "ui/base/componentes.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/tema.h"

#include <QEnterEvent>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kLarguraMaxima = 460;
constexpr int kMargemLateral = 10;
constexpr int kEspacoAbaixo = 6;
constexpr int kSombra = 6; // room around the card for its shadow
constexpr qreal kArrasteParaDispensar = 24;

using componentes::comAlfa;

// The font of a text role: set on the widget and in its style sheet, where the
// application's sheet would otherwise impose its own size.
void aplicarFonte(QWidget* w, double tamanho, int peso, const QColor& cor) {
    QFont f = tema::atual().fonte(tema::Papel::corpo);
    // Rounded once and used for both the font and the sheet, so the two agree: 13.5 at a text
    // scale of 1.0 gives 14 px.
    const int px = qRound(tamanho * tema::atual().escalaTexto());
    f.setPixelSize(px);
    f.setWeight(QFont::Weight(peso));
    w->setFont(f);
    w->setStyleSheet(
        u"color: %1; font-size: %2px; font-weight: %3;"_qs.arg(tema::css(cor)).arg(px).arg(peso));
}

// The same size calculation without a style sheet, for the action button, which sets a sheet of
// its own.
QFont fonteDe(double tamanho, int peso = QFont::Normal) {
    QFont f = tema::atual().fonte(tema::Papel::corpo);
    f.setPixelSize(qRound(tamanho * tema::atual().escalaTexto()));
    f.setWeight(QFont::Weight(peso));
    return f;
}

// The interface icon that draws a notice's Material icon name; "" for an unknown one.
QString iconeDaInterface(const QString& material) {
    // Style suffixes go first: "check_circle_rounded" becomes "check_circle" and matches by its
    // prefix. The cloud, network and copy names are compared whole, so "cloud_done" finds nothing
    // and the caller falls back on the tone.
    const QString base = QString(material).remove(u"_rounded"_qs).remove(u"_outlined"_qs);
    if (base.startsWith(u"check") || base.startsWith(u"done")) return u"marcado"_qs;
    if (base.startsWith(u"error")) return u"erro"_qs;
    if (base.startsWith(u"warning") || base == u"report_problem") return u"aviso"_qs;
    if (base == u"cloud_off" || base == u"cloud") return u"nuvem"_qs;
    if (base == u"wifi_off") return u"rede"_qs;
    if (base.startsWith(u"info")) return u"sobre"_qs;
    if (base == u"content_copy" || base == u"copy") return u"copiar"_qs;
    return {};
}

QColor corDoTom(TomDoAviso tom) {
    const tema::Cores& c = tema::atual().cores();
    switch (tom) {
    case TomDoAviso::erro:
        return c.erro;
    case TomDoAviso::sucesso:
        // A fixed green in both light and dark themes, unlike the other tones, which follow the
        // theme's colours.
        return QColor(0xFF16A34A);
    case TomDoAviso::info:
        break;
    }
    return c.primaria;
}

} // namespace

// ----- banner record -----

std::shared_ptr<FaixaDoAviso> FaixaDoAviso::doApp(std::function<void()> aoAgir, std::optional<QString> chave,
                                                  std::function<QWidget*()> conteudo,
                                                  std::optional<qint64> duracaoMs, QString icone,
                                                  std::optional<QString> rotuloDaAcao, QString texto,
                                                  std::optional<TomDoAviso> tom) {
    auto f = std::make_shared<FaixaDoAviso>();
    // Built before `texto` is moved away on the next line. Without an explicit key the text is the
    // key, so showing "Salvo" twice uses "app:Salvo" both times and the second replaces the first.
    f->chave = chave.value_or(u"app:"_qs + texto);
    f->texto = std::move(texto);
    f->icone = std::move(icone);
    f->tom = tom;
    f->rotuloDaAcao = std::move(rotuloDaAcao);
    f->aoAgir = std::move(aoAgir);
    f->duracaoMs = duracaoMs;
    f->conteudo = std::move(conteudo);
    return f;
}

std::function<QWidget*()>& overlayDoApp() {
    // Returned by reference so the application can assign the hook; until then it is empty, and
    // callers test it before calling.
    static std::function<QWidget*()> gancho;
    return gancho;
}

// ----- the stack -----

void FaixasDoTopo::_publicar(QList<FaixaPtr> lista) {
    // The list is replaced before the signal, as the stack reads it back while handling `mudou`.
    // Passing `_faixas` itself announces a change inside a record.
    _faixas = std::move(lista);
    Q_EMIT mudou();
}

void FaixasDoTopo::mostrar(const FaixaPtr& faixa, QWidget* overlay) {
    if (!faixa) return;
    QPointer<QWidget> alvo = overlay;
    // An explicit overlay comes first, then the application's hook; if both give nothing,
    // `garantirEntradaParaTeste` falls back on the overlay already in use.
    if (!alvo && overlayDoApp()) alvo = overlayDoApp()();
    QList<FaixaPtr> copia = _faixas;
    for (qsizetype i = 0; i < copia.size(); ++i) {
        if (copia[i]->chave == faixa->chave) {
            // The new record takes over the count of the one it replaces: after a record at 2, the
            // new one stands at 3. The old one is removed, so a key appears once in the list.
            faixa->vezes = copia[i]->vezes + 1;
            copia.removeAt(i);
            break;
        }
    }
    // Newest first, so trimming from the end drops the oldest records.
    copia.prepend(faixa);
    while (copia.size() > kMaximo)
        copia.removeLast();
    _publicar(std::move(copia));
    garantirEntradaParaTeste(alvo);
}

void FaixasDoTopo::garantirEntradaParaTeste(QWidget* overlay) {
    // Copied before `_tirarEntrada` below clears `_overlay`. With no overlay to be found, the
    // records stay listed without a deadline until a later call brings one.
    QPointer<QWidget> alvo = overlay ? overlay : _overlay.data();
    if (!alvo || _faixas.isEmpty()) return;
    if (_entrada) _tirarEntrada();
    // Takes the number that `_tirarEntrada` has just advanced, so this stack differs from the one
    // it replaces.
    _entrada = new PilhaDeFaixas(alvo, _geracao, *this);
    _overlay = alvo;
    _entrada->show();
    _entrada->raise();
    const qint64 agora = relogio::agoraMs();
    bool armou = false;
    for (const FaixaPtr& f : std::as_const(_faixas)) {
        // Only records without a deadline are armed, so moving to a new stack gives no extra time
        // to those already counting.
        if (!f->expiraEm) {
            f->expiraEm = agora + f->duracaoEfetivaMs();
            armou = true;
        }
    }
    // The stack was built before these deadlines existed, so its banners started no timers;
    // publishing again makes each one call `programar`.
    if (armou) _publicar(_faixas);
}

void FaixasDoTopo::_tirarEntrada() {
    // Advanced before the old stack goes. Its destructor runs later and reports its own number,
    // say 3 against a current 4, and is ignored; with equal numbers it would wipe the new entry
    // and the list.
    ++_geracao;
    QPointer<PilhaDeFaixas> entrada = _entrada;
    _entrada = nullptr;
    _overlay = nullptr;
    if (entrada) {
        // Deleted later: the call may come from a button inside it.
        componentes::tirarDaTela(entrada);
    }
}

void FaixasDoTopo::dispensar(const FaixaPtr& faixa) {
    QList<FaixaPtr> copia = _faixas;
    // Matched by record, not by key, so a late timer of a replaced banner cannot dismiss its
    // successor. A record no longer listed changes nothing.
    copia.removeIf([&](const FaixaPtr& f) { return f == faixa; });
    if (copia.size() == _faixas.size()) return;
    _publicar(std::move(copia));
    if (_faixas.isEmpty()) _tirarEntrada();
}

void FaixasDoTopo::dispensarAvisosDoApp() {
    // Iterates over a copy because each dismissal replaces `_faixas`. Records without a tone, the
    // message banners, are left alone.
    const QList<FaixaPtr> copia = _faixas;
    for (const FaixaPtr& f : copia)
        if (f->tom) dispensar(f);
}

void FaixasDoTopo::_segurar(const FaixaPtr& faixa) {
    // With no deadline, the rebuild that follows makes `programar` stop the banner's timer.
    faixa->expiraEm.reset();
    _publicar(_faixas);
}

void FaixasDoTopo::_armar(const FaixaPtr& faixa) {
    // Gives the full duration, not the remainder: a 5000 ms notice held with 200 ms left gets 5000
    // ms again.
    faixa->expiraEm = relogio::agoraMs() + faixa->duracaoEfetivaMs();
    _publicar(_faixas);
}

void FaixasDoTopo::_soltar(const FaixaPtr& faixa) {
    // A leave event may come after the banner was dismissed; a record off the list must not be
    // armed.
    if (_faixas.contains(faixa)) _armar(faixa);
}

void FaixasDoTopo::pilhaDesmontadaParaTeste(int geracao) {
    // Goes on only for the current stack, which means the overlay itself was destroyed; the
    // records then have nowhere to be shown and are dropped.
    if (geracao != _geracao) return;
    _entrada = nullptr;
    _overlay = nullptr;
    _publicar({});
}

// ----- the overlay entry -----

PilhaDeFaixas::PilhaDeFaixas(QWidget* overlay, int geracao, FaixasDoTopo& faixas)
    : QWidget(overlay), _geracao(geracao), _faixas(&faixas) {
    setObjectName(u"pilha-de-faixas"_qs);
    setAttribute(Qt::WA_TranslucentBackground);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(0, 0, 0, 0);
    _coluna->setSpacing(0);
    overlay->installEventFilter(this);
    connect(&faixas, &FaixasDoTopo::mudou, this, &PilhaDeFaixas::_reconstruir);
    // The records published before this stack existed sent their signal already, so the first
    // build is done by hand.
    _reconstruir();
}

PilhaDeFaixas::~PilhaDeFaixas() {
    if (!_faixas) return;
    // Must come before the report below, which publishes an empty list and would otherwise call
    // `_reconstruir` on a stack in the middle of its destruction.
    disconnect(_faixas.data(), nullptr, this, nullptr);
    _faixas->pilhaDesmontadaParaTeste(_geracao);
}

QList<Faixa*> PilhaDeFaixas::widgets() const {
    QList<Faixa*> lista;
    for (const QPointer<Faixa>& f : _ordem)
        if (f) lista << f;
    return lista;
}

QRect PilhaDeFaixas::geometriaPara(int largura, int alturaDoConteudo) {
    const int topo = (largura >= 900 ? 44 : 52) + 6;
    // The width includes the shadow's room on both sides. An overlay 1000 wide gives min(472, 992)
    // = 472 at x 264, y 44; one 400 wide gives 392 at x 4, y 52, which leaves the card itself 10
    // px from the edge.
    const int l =
        std::max(0, std::min(kLarguraMaxima + 2 * kSombra, largura - 2 * kMargemLateral + 2 * kSombra));
    return {(largura - l) / 2, topo - kSombra, l, alturaDoConteudo};
}

void PilhaDeFaixas::_reconstruir() {
    if (!_faixas) return;
    const QList<FaixaPtr>& lista = _faixas->faixas();
    QHash<FaixaDoAviso*, QPointer<Faixa>> novos;
    QList<QPointer<Faixa>> ordem;
    for (const FaixaPtr& f : lista) {
        // Taking the widget out of the old map reuses it, along with its animation and hover
        // state; what remains in the map afterwards belongs to records that are gone.
        QPointer<Faixa> w = _porFaixa.take(f.get());
        if (!w) {
            FaixaPtr guardada = f;
            w = new Faixa(
                f,
                [guardada, faixas = _faixas] {
                    if (faixas) faixas->dispensar(guardada);
                },
                this, *_faixas);
        } else {
            // The deadline may have been set, moved or removed since the last build, so the timer
            // is matched to it again.
            w->programar();
        }
        novos.insert(f.get(), w);
        ordem << w;
    }
    for (const QPointer<Faixa>& velho : std::as_const(_porFaixa)) {
        if (!velho) continue;
        componentes::tirarDaTela(velho);
    }
    _porFaixa = std::move(novos);
    _ordem = ordem;
    while (QLayoutItem* item = _coluna->takeAt(0))
        delete item;
    for (const QPointer<Faixa>& w : std::as_const(_ordem))
        _coluna->addWidget(w);
    _posicionar();
}

void PilhaDeFaixas::_posicionar() {
    QWidget* overlay = parentWidget();
    if (!overlay) return;
    // Only the position and width are needed from this call; the height depends on how the texts
    // wrap at that width and is worked out next.
    const QRect g = geometriaPara(overlay->width(), 0);
    _coluna->activate();
    const int altura = _coluna->totalHeightForWidth(g.width());
    setGeometry(g.x(), g.y(), g.width(), std::max(0, altura));
    raise();
}

bool PilhaDeFaixas::eventFilter(QObject* alvo, QEvent* evento) {
    if (alvo == parentWidget() && evento->type() == QEvent::Resize) _posicionar();
    // A widget added to the overlay later would be stacked above the banners.
    if (alvo == parentWidget() && evento->type() == QEvent::ChildAdded) raise();
    return QWidget::eventFilter(alvo, evento);
}

// ----- one banner -----

Faixa::Faixa(FaixaPtr aviso, std::function<void()> aoDispensar, QWidget* pai, FaixasDoTopo& faixas)
    : QFrame(pai), _aviso(std::move(aviso)), _aoDispensar(std::move(aoDispensar)), _faixas(&faixas) {
    setObjectName(u"faixa-do-topo"_qs);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleDescription(_aviso->texto);
    _fim.setRepetir(false);
    // The timer, the close button and the gestures share this callback, which goes through
    // `dispensar`, so the list stays the single source of what is shown.
    connect(&_fim, &relogio::Temporizador::disparou, this, [this] {
        if (_aoDispensar) _aoDispensar();
    });
    if (_aviso->tom)
        _avisoDoApp();
    else
        _avisoDeMensagem();
    _entrar();
    // Set only after `_entrar` has read it; the other way round, no banner would ever play its
    // entrance.
    _aviso->jaMostrada = true;
    programar();
}

Faixa::~Faixa() {
    _fim.parar();
}

void Faixa::programar() {
    _fim.parar();
    // No deadline means held under the pointer or not armed yet, so no timer runs.
    if (!_aviso->expiraEm) return;
    // With a deadline of 10000, a call at 9400 waits 600 ms; a call at 10300 is clamped to 0 and
    // the banner goes at the next timer run.
    _fim.iniciar(std::max<qint64>(0, *_aviso->expiraEm - relogio::agoraMs()));
}

void Faixa::_entrar() {
    _inicioDaEntrada = _aviso->jaMostrada ? 1.0 : 0.0;
    if (_inicioDaEntrada >= 1.0) return;
    auto* opacidade = new QGraphicsOpacityEffect(this);
    opacidade->setOpacity(0);
    setGraphicsEffect(opacidade);
    _anim = new AnimacaoNoRelogio(260, QEasingCurve::OutCubic, this);
    // From 1.2 of its own height above its place, fading in.
    connect(_anim, &AnimacaoNoRelogio::passo, this, [this](double t) {
        if (auto* e = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect())) e->setOpacity(t);
        // A banner 80 px high starts at -96 and stands at -48 when t is 0.5. The margin moves the
        // layout's contents, and `paintEvent` adds the same value so the card moves with them.
        setContentsMargins(0, qRound(-(1.0 - t) * 1.2 * height()), 0, 0);
        update();
    });
    connect(_anim, &AnimacaoNoRelogio::terminou, this, [this] {
        // Removing the effect also deletes it, so the settled banner is painted directly.
        setGraphicsEffect(nullptr);
        setContentsMargins(0, 0, 0, 0);
    });
    _anim->iniciar();
}

double Faixa::progressoDaEntrada() const {
    return _anim ? _anim->valor() : 1.0;
}

QString Faixa::horaParaTeste(const std::optional<QDateTime>& quando) {
    const QDateTime t = quando.value_or(relogio::agora()).toLocalTime();
    // A record without a time shows the current one; any time is converted to the local zone
    // first.
    return t.toString(u"HH:mm"_qs);
}

void Faixa::_avisoDoApp() {
    const tema::Cores& c = tema::atual().cores();
    const bool escuro = tema::atual().escuro();
    const TomDoAviso tom = _aviso->tom.value_or(TomDoAviso::info);
    const QColor acento = corDoTom(tom);

    auto* corpo = new QWidget(this);
    auto* linha = new QHBoxLayout(corpo);
    linha->setContentsMargins(14, 10, 6, 10);
    linha->setSpacing(10);

    auto* icone = new QLabel(corpo);
    icone->setObjectName(u"faixa-do-topo-icone"_qs);
    icone->setFixedSize(32, 32);
    icone->setAlignment(Qt::AlignCenter);
    QString nome = iconeDaInterface(_aviso->icone);
    // An icon name that is empty or unknown is replaced by one that fits the tone.
    if (nome.isEmpty())
        nome = tom == TomDoAviso::erro      ? u"erro"_qs
               : tom == TomDoAviso::sucesso ? u"marcado"_qs
                                            : u"sobre"_qs;
    icone->setPixmap(recursos::iconeDaInterface(nome, acento).pixmap(18, 18));
    icone->setStyleSheet(
        u"background: %1; border-radius: 16px;"_qs.arg(tema::css(comAlfa(acento, escuro ? 0.22 : 0.12))));
    linha->addWidget(icone, 0, Qt::AlignTop);

    // A custom widget takes the place of the text; a factory that returns null falls back to the
    // text.
    QWidget* conteudo = _aviso->conteudo ? _aviso->conteudo() : nullptr;
    if (conteudo) {
        conteudo->setParent(corpo);
        linha->addWidget(conteudo, 1);
    } else {
        auto* texto = new RotuloLimitado(_aviso->texto, 3, corpo);
        texto->setObjectName(u"faixa-do-topo-texto"_qs);
        aplicarFonte(texto, 13.5, QFont::Normal, c.naSuperficie);
        texto->setTextInteractionFlags(Qt::TextSelectableByMouse);
        linha->addWidget(texto, 1, Qt::AlignVCenter);
    }

    if (_aviso->rotuloDaAcao) {
        auto* acao = new QPushButton(componentes::textoDeBotao(*_aviso->rotuloDaAcao), corpo);
        acao->setObjectName(u"faixa-do-topo-acao"_qs);
        acao->setFlat(true);
        acao->setCursor(Qt::PointingHandCursor);
        acao->setFont(fonteDe(13.5, QFont::DemiBold));
        acao->setStyleSheet(
            u"QPushButton { color: %1; background: transparent; border: none; padding: 6px 8px; }"
            "QPushButton:hover { background: %2; border-radius: 8px; }"_qs.arg(tema::css(c.primaria),
                                                                               tema::css(c.hover)));
        FaixaPtr aviso = _aviso;
        connect(acao, &QPushButton::clicked, this, [this, aviso] {
            // The action is copied out and run last, so it finds the notice already off the list.
            // The captured record keeps it valid while the banner is being dismissed.
            std::function<void()> agir = aviso->aoAgir;
            if (_aoDispensar) _aoDispensar();
            if (agir) agir();
        });
        linha->addWidget(acao, 0, Qt::AlignVCenter);
    }

    auto* fechar = new QToolButton(corpo);
    fechar->setObjectName(u"faixa-do-topo-fechar"_qs);
    fechar->setAutoRaise(true);
    fechar->setIcon(recursos::iconeDaInterface(u"fechar"_qs, c.naSuperficieVariante));
    fechar->setIconSize({18, 18});
    fechar->setFixedSize(32, 32);
    fechar->setToolTip(idioma::t(u"Fechar"_qs));
    fechar->setCursor(Qt::PointingHandCursor);
    connect(fechar, &QToolButton::clicked, this, [this] {
        if (_aoDispensar) _aoDispensar();
    });
    linha->addWidget(fechar, 0, Qt::AlignTop);

    auto* caixa = new QVBoxLayout(this);
    // The bottom margin is 6 + 6 = 12. These margins must match the card rectangle in
    // `paintEvent`, or the contents would slip off the painted card.
    caixa->setContentsMargins(kSombra, kSombra, kSombra, kSombra + kEspacoAbaixo);
    caixa->addWidget(corpo);
    setAccessibleName(idioma::t(u"Aviso"_qs));
}

void Faixa::_avisoDeMensagem() {
    const tema::Cores& c = tema::atual().cores();
    const bool temOnde = !_aviso->onde.isEmpty();
    const QString titulo = temOnde ? _aviso->onde : _aviso->autor;
    // With a place "Equipe", author "Ana" and text "Oi", the title is "Equipe" and the body "Ana:
    // Oi"; without a place they are "Ana" and "Oi".
    const QString corpoTexto = temOnde ? _aviso->autor + u": "_qs + _aviso->texto : _aviso->texto;

    auto* corpo = new QWidget(this);
    auto* linha = new QHBoxLayout(corpo);
    linha->setContentsMargins(14, 10, 14, 10);
    linha->setSpacing(12);
    auto* avatar = new AvatarUsuario(40, corpo);
    avatar->setObjectName(u"faixa-do-topo-avatar"_qs);
    // Starts with the name and no picture, which stays as it is if `_carregarFoto` finds none.
    avatar->definir(QImage(), _aviso->autor);
    linha->addWidget(avatar, 0, Qt::AlignTop);
    _carregarFoto(avatar);
    if (_aviso->selo) {
        if (QWidget* selo = _aviso->selo(avatar)) {
            selo->setObjectName(u"faixa-do-topo-selo"_qs);
            selo->setParent(avatar);
            selo->adjustSize();
            selo->move(40 - selo->width() + 2, 40 - selo->height() + 2);
            // Setting a parent hides a widget, and no layout manages this one, so it has to be
            // shown explicitly.
            selo->show();
        }
    }

    auto* coluna = new QVBoxLayout;
    coluna->setSpacing(2);
    auto* primeira = new QHBoxLayout;
    primeira->setSpacing(8);
    auto* tituloRotulo = new RotuloLimitado(titulo, 1, corpo);
    tituloRotulo->setObjectName(u"faixa-do-topo-titulo"_qs);
    tituloRotulo->setWordWrap(false);
    aplicarFonte(tituloRotulo, 14, QFont::Bold, c.naSuperficie);
    primeira->addWidget(tituloRotulo, 1);
    if (_aviso->vezes > 1) {
        auto* vezes = new QLabel(QString::number(_aviso->vezes) + u" "_qs + idioma::t(u"novas"_qs), corpo);
        vezes->setObjectName(u"faixa-do-topo-vezes"_qs);
        aplicarFonte(vezes, 11, QFont::DemiBold, c.primaria);
        primeira->addWidget(vezes);
    }
    auto* hora = new QLabel(horaParaTeste(_aviso->quando), corpo);
    hora->setObjectName(u"faixa-do-topo-hora"_qs);
    aplicarFonte(hora, 11, QFont::Normal, c.naSuperficieVariante);
    primeira->addWidget(hora);
    coluna->addLayout(primeira);
    auto* texto = new RotuloLimitado(corpoTexto, 2, corpo);
    texto->setObjectName(u"faixa-do-topo-texto"_qs);
    aplicarFonte(texto, 13, QFont::Normal, c.naSuperficie);
    coluna->addWidget(texto);
    linha->addLayout(coluna, 1);

    auto* caixa = new QVBoxLayout(this);
    caixa->setContentsMargins(kSombra, kSombra, kSombra, kSombra + kEspacoAbaixo);
    caixa->addWidget(corpo);
    setCursor(Qt::PointingHandCursor);
}

void Faixa::_carregarFoto(AvatarUsuario* avatar) {
    const QString foto = _aviso->foto;
    const QString autor = _aviso->autor;
    // An inline picture is shown at once; anything else comes from the producer's loader.
    if (foto.startsWith(u"data:image")) {
        const qsizetype i = foto.indexOf(u"base64,");
        const auto bytes = i < 0 ? std::nullopt
                                 : std::optional(QByteArray::fromBase64Encoding(
                                       foto.mid(i + 7).toLatin1(), QByteArray::AbortOnBase64DecodingErrors));
        // Two tests: the outer one fails when the "base64," marker is missing, the inner one when
        // the data after its 7 characters is not valid base64. Either way the avatar keeps the
        // name alone.
        if (bytes && *bytes) avatar->definir(QImage::fromData(**bytes), autor);
        return;
    }
    if (foto.isEmpty() || !_aviso->carregarFoto) return;
    QPointer<AvatarUsuario> alvo(avatar);
    // Captures nothing on purpose of lifetime: the parameters are copied into the coroutine frame,
    // so the record stays alive during the load even after this function returns.
    auto carregando = [](QPointer<AvatarUsuario> alvo, FaixaPtr aviso) -> QCoro::Task<> {
        auto lendo = aviso->carregarFoto();
        const std::optional<QByteArray> bytes = co_await std::move(lendo);
        // The banner may be dismissed while the picture loads, so the avatar is tested after the
        // wait.
        if (!alvo || !bytes) co_return;
        const QImage imagem = QImage::fromData(*bytes);
        if (!imagem.isNull()) alvo->definir(imagem, aviso->autor);
    };
    assincrono::soltar(carregando(alvo, _aviso), u"[faixa] foto: "_qs);
}

void Faixa::enterEvent(QEnterEvent* evento) {
    // Only notices with a tone are held by the pointer; message banners keep counting down.
    if (_aviso->tom && _faixas) _faixas->_segurar(_aviso);
    QFrame::enterEvent(evento);
}

void Faixa::leaveEvent(QEvent* evento) {
    if (_aviso->tom && _faixas) _faixas->_soltar(_aviso);
    QFrame::leaveEvent(evento);
}

void Faixa::mousePressEvent(QMouseEvent* evento) {
    _pressionado = evento->position();
    evento->accept();
}

void Faixa::mouseReleaseEvent(QMouseEvent* evento) {
    if (!_pressionado) return;
    const qreal dy = evento->position().y() - _pressionado->y();
    _pressionado.reset();
    // Upward movement is negative. Pressed at y 40 and released at 15, the difference of -25
    // dismisses; released at 16 it is exactly -24 and does not.
    if (dy < -kArrasteParaDispensar) {
        if (_aoDispensar) _aoDispensar();
        return;
    }
    // A shorter movement that ends inside the banner counts as a tap, for message banners only.
    // The handler is copied before the dismissal and called after it.
    if (!_aviso->tom && rect().contains(evento->position().toPoint())) {
        std::function<void()> tocar = _aviso->aoTocar;
        if (_aoDispensar) _aoDispensar();
        if (tocar) tocar();
    }
}

void Faixa::paintEvent(QPaintEvent*) {
    const bool escuro = tema::atual().escuro();
    const tema::Cores& c = tema::atual().cores();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF cartao = QRectF(rect()).adjusted(kSombra, kSombra + contentsMargins().top(), -kSombra,
                                                  -(kSombra + kEspacoAbaixo));
    // A soft shadow in a few widening rings.
    const double alfa = escuro ? 0.50 : 0.18;
    // Each ring is a filled shape, drawn from the widest inwards, so the overlaps darken towards
    // the card. They sit 2 px low: the widest reaches 4 px above the card and 8 px below, within
    // the 6 and 12 px kept free.
    for (int i = kSombra; i >= 1; --i) {
        QPainterPath sombra;
        sombra.addRoundedRect(cartao.adjusted(-i, -i + 2, i, i + 2), 16 + i, 16 + i);
        // The strength is spread over the rings: 255 * 0.18 / 9.6 rounds to an alpha of 5 in the
        // light theme, and 0.50 gives 13 in the dark one.
        p.fillPath(sombra, QColor(0, 0, 0, qRound(255 * alfa / (kSombra * 1.6))));
    }
    QPainterPath forma;
    forma.addRoundedRect(cartao, 16, 16);
    p.fillPath(forma, escuro ? c.containerMaisAlto : c.containerMaisBaixo);
    p.setPen(QPen(c.cartaoBorda, 1));
    p.drawPath(forma);
}
