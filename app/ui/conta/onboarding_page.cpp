/*
 * Runs the welcome page, from which the person reaches the chat as a guest, through an account, or
 * with a key for another provider. The guest start lives in a shared PartidaDoConvidado, apart
 * from the page: _comecar starts or joins it through partirOuJuntar, waits for a limited time, and
 * can still go to the chat if it succeeds late. The account and key paths wait for the result of
 * the page they open. All three end in _irParaOChat, which acts once and puts the page built by
 * paginaDoChat in place of this one. The page's coroutines check a QPointer after an await before
 * they touch the page again.
 */
#include "ui/conta/onboarding_page.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/espera_com_prazo.h"
#include "core/registros/presets.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "plataforma/pacote.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/miolo.h"
#include "ui/base/navegador.h"
#include "ui/conta/conta_page.h"
#include "ui/conta/dialogos_da_conta.h"
#include "ui/conta/provider_page.h"
#include "ui/conta/seletor_de_provedor.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

#include <QCoro/QCoroFuture>

namespace onboarding {

QCoro::Task<const Preset*> showProviderPicker(QWidget* chamador) {
    // A QPointer, because the parent window may delete the picker while the answer is awaited; the
    // deleteLater below must then be skipped.
    QPointer<SeletorDeProvedor> seletor = new SeletorDeProvedor(chamador ? chamador->window() : nullptr);
    // The answer travels through a promise, not a queued signal of the picker: when its
    // window takes the picker down, a queued signal would never arrive.
    auto resposta = std::make_shared<QPromise<const Preset*>>();
    resposta->start();
    QFuture<const Preset*> futuro = resposta->future();
    // With no receiver object the lambda runs directly inside the emit, so an answer sent during
    // teardown still gets through. It shares ownership of the promise with the coroutine.
    QObject::connect(seletor.data(), &SeletorDeProvedor::fechou, [resposta](const Preset* escolhido) {
        resposta->addResult(escolhido);
        resposta->finish();
    });
    seletor->open();
    const Preset* escolhido = co_await futuro;
    if (seletor) seletor->deleteLater();
    co_return escolhido;
}

QPushButton* botaoDoSeletor(QWidget* pagina, const QString& texto, const char* papel,
                            std::function<void(const Preset&)> aoEscolher) {
    auto* botao = componentes::botao(texto, papel);
    // A default name: a page with two of these buttons has to rename one to tell them apart, as
    // the welcome page does.
    botao->setObjectName(QStringLiteral("escolherProvedor"));
    QObject::connect(botao, &QPushButton::clicked, pagina, [pagina, aoEscolher] {
        // The page and the callback are parameters and not captures: parameters are copied into
        // the coroutine's frame, while captures would die with this lambda object when the click
        // handler returns, before the picker has answered.
        auto escolher = [](QPointer<QWidget> dono,
                           std::function<void(const Preset&)> aoEscolher) -> QCoro::Task<> {
            const Preset* p = co_await showProviderPicker(dono.data());
            // The callback may capture the page, so it runs only while the page lives; a null
            // preset means nothing was chosen.
            if (dono && p) aoEscolher(*p);
        };
        assincrono::soltar(escolher(pagina, aoEscolher), u"[provedores] o seletor de provedor falhou: "_qs);
    });
    return botao;
}

// Returns without waiting for the editor, and whatever profile the editor gives back is dropped;
// _comChave is the variant that acts on it.
void abrirEditor(const Preset* preset) {
    auto abrir = [](const Preset* p) -> QCoro::Task<> {
        const std::optional<ProviderProfile> semPerfil;
        co_await ProviderPage::abrir(p, semPerfil);
    };
    assincrono::soltar(abrir(preset), u"[provedores] o editor de provedor falhou: "_qs);
}

// Gives a reference to the single slot, so the builder is set by assigning to the result. Until
// then it is empty, and _irParaOChat emits its signal but does not navigate.
std::function<QWidget*()>& paginaDoChat() {
    static std::function<QWidget*()> construtor;
    return construtor;
}

} // namespace onboarding

namespace {

QString t(const char16_t* texto) {
    return idioma::t(QString::fromUtf16(texto));
}

// One guest start at a time, whatever page asked for it: a page that gave up waiting
// does not cancel it, so a second press joins the start still running instead of
// signing the device in twice.
struct PartidaDoConvidado {
    bool fim = false;
    // Null after a success. The page reads it only once `fim` is true.
    std::exception_ptr erro;
    // Read when the start succeeds: the box may be ticked while it runs.
    bool pularBoasVindas = false;
    // Only wakes the waiters; the outcome is in `fim` and `erro`.
    espera_com_prazo::Gatilho gatilho;
};

// A finished start stays in the slot until the next one replaces it, so callers must test `fim` as
// well as null.
std::shared_ptr<PartidaDoConvidado>& partidaEmCurso() {
    static std::shared_ptr<PartidaDoConvidado> partida;
    return partida;
}

// `sessao` outlives every page that starts the guest session; `loja` is asked for the store
// once the session started.
QCoro::Task<> correr(SessaoDaConta* sessao, std::shared_ptr<PartidaDoConvidado> partida,
                     std::function<Store&()> loja) {
    try {
        co_await sessao->comecarComoConvidado();
        if (partida->pularBoasVindas) co_await loja().setPulaBoasVindas();
    } catch (...) {
        // A throw from either step, starting the session or saving the choice, is kept here
        // instead of leaving the coroutine, so that each waiting page can see it.
        partida->erro = std::current_exception();
        depuracao::escrever(u"[boas-vindas] o início como convidado falhou: "_qs +
                            depuracao::textoDoErro(partida->erro));
    }
    // Set before the trigger fires: a woken waiter reads `fim` to learn whether the start ended or
    // its own limit passed.
    partida->fim = true;
    Q_EMIT partida->gatilho.disparou();
}

// Joins only a start that is still running. A finished one, successful or failed, is replaced, so
// pressing again after a failure really tries again. The caller gets its own share of the state,
// which stays valid when a later start takes the slot.
std::shared_ptr<PartidaDoConvidado> partirOuJuntar(SessaoDaConta& sessao, bool pular,
                                                   const std::function<Store&()>& loja) {
    std::shared_ptr<PartidaDoConvidado>& emCurso = partidaEmCurso();
    if (!emCurso || emCurso->fim) {
        emCurso = std::make_shared<PartidaDoConvidado>();
        emCurso->pularBoasVindas = pular;
        assincrono::soltar(correr(&sessao, emCurso, loja), u"[boas-vindas] "_qs);
    } else {
        // Joining can only add the wish to skip the page: false joined by true becomes true, and
        // true joined by false stays true. Unticking during a start goes through the check box's
        // handler, which assigns the value directly.
        emCurso->pularBoasVindas = emCurso->pularBoasVindas || pular;
    }
    return emCurso;
}

} // namespace

// The leading :: selects the free function above; without it the name would mean this same method.
bool OnboardingPage::partidaEmCurso() {
    const std::shared_ptr<PartidaDoConvidado>& emCurso = ::partidaEmCurso();
    return emCurso && !emCurso->fim;
}

namespace {

// True when the start ended within `ms` (none: no limit). Each waiter has its own
// trigger, so one waiter's limit never wakes another.
QCoro::Task<bool> esperarPartida(std::shared_ptr<PartidaDoConvidado> partida, std::optional<qint64> ms) {
    // A start that has ended does not fire again, so waiting for it would last until the limit, or
    // forever without one.
    if (partida->fim) co_return true;
    espera_com_prazo::Gatilho meu;
    // The end of the start and the deadline both fire the local trigger. Which of them came is not
    // recorded: `fim` decides, so a start that ends just as the limit passes counts as ended.
    QObject::connect(&partida->gatilho, &espera_com_prazo::Gatilho::disparou, &meu,
                     &espera_com_prazo::Gatilho::disparou);
    relogio::Temporizador prazo;
    QObject::connect(&prazo, &relogio::Temporizador::disparou, &meu, &espera_com_prazo::Gatilho::disparou);
    // Without a limit the timer is never started, and only the start can wake this waiter.
    if (ms) prazo.iniciar(*ms);
    co_await espera_com_prazo::proximo(meu);
    co_return partida->fim;
}

QLabel* iconeDoApp() {
    const int lado = 88;
    const qreal dpr = 2.0;
    // 88 times 2 gives 176 by 176 real pixels. With the ratio set to 2 the pixmap measures 88 by
    // 88 for the painter, so the coordinates below are in 88ths and the icon stays sharp on dense
    // screens.
    QPixmap px(int(lado * dpr), int(lado * dpr));
    px.setDevicePixelRatio(dpr);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath canto;
    canto.addRoundedRect(QRectF(0, 0, lado, lado), 20, 20);
    // A clip affects only what is drawn after it, so it comes before the picture; the corners
    // outside it keep the transparent fill.
    p.setClipPath(canto);
    p.drawPixmap(QRect(0, 0, lado, lado), recursos::iconeDoApp(int(lado * dpr)));
    // Painting ends before the label takes its copy of the pixmap.
    p.end();
    auto* l = new QLabel;
    l->setObjectName(QStringLiteral("boasvindas-icone"));
    l->setPixmap(px);
    l->setFixedHeight(lado);
    l->setAlignment(Qt::AlignHCenter);
    return l;
}

// The widget is returned without a parent and gets one when it is added to the page's layout. The
// fixed 28 for the icon column lines up the texts of successive items.
QWidget* item(const QString& icone, const QString& titulo, const QString& subtitulo) {
    auto* w = new QWidget;
    auto* linha = new QHBoxLayout(w);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(tema::espaco::m);
    auto* i = new QLabel;
    i->setPixmap(recursos::iconeDaInterface(icone, tema::atual().cores().primaria).pixmap(24, 24));
    i->setFixedWidth(28);
    linha->addWidget(i, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xxs);
    textos->addWidget(componentes::rotulo(titulo, "tituloDeLista"));
    textos->addWidget(componentes::rotulo(subtitulo, "subtituloDeLista"));
    linha->addLayout(textos, 1);
    return w;
}

// "0.0.0" is treated as no version: the result is then empty and the page leaves the version label
// out.
QString versaoDoApp() {
    const QString v = plataforma::informacaoDoPacote().versao;
    return v == u"0.0.0" ? QString() : v;
}

} // namespace

// Creates the widgets once; what depends on `preparando` and `erro` is left to _atualizar, which
// runs last because it uses the pointers set here. The session is held by reference and must
// outlive the page. The store is held as a function, so it is not asked for while the page is
// being built.
OnboardingPage::OnboardingPage(SessaoDaConta& sessao, QWidget* pai, std::function<Store&()> loja)
    : QWidget(pai), versao(versaoDoApp()), _sessao(sessao), _loja(std::move(loja)) {
    setObjectName(QStringLiteral("onboardingPage"));
    setProperty("papel", QStringLiteral("pagina"));
    setAttribute(Qt::WA_StyledBackground);
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    auto* rolagem = new QScrollArea;
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fora->addWidget(rolagem);

    auto* corpo = new QWidget;
    auto* c = new QVBoxLayout(corpo);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(tema::espaco::m);
    c->addWidget(iconeDoApp());
    auto* titulo = componentes::rotulo(t(u"Chat Lumora IA"), "tituloDePagina");
    titulo->setAlignment(Qt::AlignHCenter);
    c->addWidget(titulo);
    if (!versao.isEmpty()) {
        // Not translated.
        auto* v = componentes::rotulo(u"v" + versao, "legenda");
        v->setObjectName(QStringLiteral("boasvindas-versao"));
        v->setAlignment(Qt::AlignHCenter);
        c->addWidget(v);
    }
    auto* frase = componentes::rotulo(
        t(u"Converse, mande uma foto, peça para procurar na internet. Sem cadastro para começar."),
        "secundario");
    frase->setAlignment(Qt::AlignHCenter);
    c->addWidget(frase);
    c->addSpacing(tema::espaco::p);
    c->addWidget(item(QStringLiteral("raio"), t(u"Começa funcionando"),
                      t(u"O provedor da casa já vem pronto. É só falar.")));
    c->addWidget(item(QStringLiteral("cadeado"), t(u"Sem conta, tudo fica no aparelho"),
                      t(u"As conversas não saem daqui. Nada é enviado para lugar nenhum além do modelo.")));
    c->addWidget(item(QStringLiteral("nuvemSync"), t(u"Com conta, acompanha você"),
                      t(u"O histórico sincroniza e você continua a conversa em outro aparelho ou no site.")));
    c->addSpacing(tema::espaco::p);

    _erro = componentes::rotulo(QString());
    _erro->setObjectName(QStringLiteral("boasvindas-erro"));
    _erro->setAlignment(Qt::AlignHCenter);
    _erro->setStyleSheet(QStringLiteral("color: %1;").arg(tema::css(tema::atual().cores().erro)));
    c->addWidget(_erro);
    // Without the house provider (offline, a keyring that did not answer) the person's own key
    // is the road that is left: offered right under the failure.
    _usarChave = onboarding::botaoDoSeletor(this, t(u"Usar a chave de outro provedor"), nullptr,
                                            [this](const Preset& p) { _aoEscolherPreset(p); });
    _usarChave->setObjectName(QStringLiteral("boasvindas-usar-chave"));
    c->addWidget(_usarChave, 0, Qt::AlignHCenter);

    _comecarBotao = componentes::botao(QString(), "preenchido");
    _comecarBotao->setObjectName(QStringLiteral("boasvindas-comecar"));
    _comecarBotao->setMinimumHeight(46);
    // A layout inside the button places the bar at its left edge, while the button goes on
    // painting its own text.
    auto* dentro = new QHBoxLayout(_comecarBotao);
    dentro->setContentsMargins(tema::espaco::g, 0, tema::espaco::g, 0);
    _girando = new QProgressBar;
    _girando->setRange(0, 0);
    _girando->setTextVisible(false);
    _girando->setFixedSize(18, 4);
    dentro->addWidget(_girando, 0, Qt::AlignLeft | Qt::AlignVCenter);
    dentro->addStretch();
    connect(_comecarBotao, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_comecar(), u"[boas-vindas] "_qs); });
    c->addWidget(_comecarBotao);

    auto* lado = new QHBoxLayout;
    lado->setSpacing(tema::espaco::m);
    _criar = componentes::botao(t(u"Criar conta"), "contorno");
    _criar->setObjectName(QStringLiteral("boasvindas-criar"));
    connect(_criar, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_abrirConta(true), u"[boas-vindas] "_qs); });
    _entrar = componentes::botao(t(u"Entrar"), "contorno");
    _entrar->setObjectName(QStringLiteral("boasvindas-entrar"));
    connect(_entrar, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_abrirConta(false), u"[boas-vindas] "_qs); });
    lado->addWidget(_criar, 1);
    lado->addWidget(_entrar, 1);
    c->addLayout(lado);

    _naoMostrar = new QCheckBox(t(u"Não mostrar esta tela de novo"));
    _naoMostrar->setObjectName(QStringLiteral("boasvindas-nao-mostrar"));
    dialogos_da_conta::estilizarCaixa(_naoMostrar);
    connect(_naoMostrar, &QCheckBox::toggled, this, [this](bool marcado) {
        // Kept for a start not yet pressed: _comecar passes this value on when it begins or joins
        // one.
        naoMostrarDeNovo = marcado;
        // The box as it is when the start succeeds decides, ticked or unticked meanwhile.
        if (auto& emCurso = ::partidaEmCurso(); emCurso && !emCurso->fim) emCurso->pularBoasVindas = marcado;
    });
    c->addWidget(_naoMostrar, 0, Qt::AlignHCenter);
    c->addWidget(componentes::divisor());

    _chave = onboarding::botaoDoSeletor(this, t(u"Tenho a chave de outro provedor"), nullptr,
                                        [this](const Preset& p) { _aoEscolherPreset(p); });
    c->addWidget(_chave, 0, Qt::AlignHCenter);
    c->addStretch();

    rolagem->setWidget(fundoDePagina(corpo, 460, tema::espaco::ggg));
    _atualizar();
}

// The address of the preset is kept and also used across the wait in _comChave, so `p` must refer
// to a lasting preset and not to a temporary. The signal reports the choice, before the editor has
// saved anything.
void OnboardingPage::_aoEscolherPreset(const Preset& p) {
    _presetEscolhido = &p;
    Q_EMIT provedorEscolhido(p.id);
    assincrono::soltar(_comChave(&p), u"[boas-vindas] "_qs);
}

// Whoever changes `preparando` or `erro` must call this, since the widgets do not follow on their
// own. While preparing, the start, account and key buttons are off and the key button under the
// error is hidden; after a failure that one shows together with the message.
void OnboardingPage::_atualizar() {
    _erro->setText(erro.value_or(QString()));
    _erro->setVisible(erro.has_value());
    _usarChave->setVisible(erro.has_value() && !preparando);
    _comecarBotao->setText(preparando ? t(u"Preparando...") : t(u"Começar a conversar"));
    _comecarBotao->setIcon(preparando ? QIcon()
                                      : recursos::iconeDaInterface(QStringLiteral("conversa"),
                                                                   tema::atual().cores().naPrimaria));
    _comecarBotao->setEnabled(!preparando);
    _girando->setVisible(preparando);
    _criar->setEnabled(!preparando);
    _entrar->setEnabled(!preparando);
    _chave->setEnabled(!preparando);
}

void OnboardingPage::_irParaOChat() {
    // A late guest success can arrive after the account or key path has already gone to the chat;
    // the second arrival does nothing.
    if (_noChat) return;
    _noChat = true;
    // Emitted before any navigation, so listeners hear of it even when the page is not a direct
    // child of a Navegador or no chat builder is set.
    Q_EMIT foiParaOChat();
    auto* nav = qobject_cast<Navegador*>(parentWidget());
    const std::function<QWidget*()>& chat = onboarding::paginaDoChat();
    if (!nav || !chat) return;
    // At index 0 the page is the navigator's start, so the chat becomes the new start instead of
    // being pushed above it.
    if (nav->indexOf(this) == 0) {
        nav->definirInicio(chat());
        return;
    }
    // Pushed above another page: the chat takes its place, so back cannot return here.
    nav->empurrar(chat());
    nav->removeWidget(this);
    // Deferred, because a coroutine of this page is usually still running when it gets here and
    // the object must last until control is back in the event loop.
    deleteLater();
}

QCoro::Task<> OnboardingPage::_comecar() {
    if (preparando) co_return;
    // Taken before the first await, as the page can be deleted during the wait while the coroutine
    // goes on.
    QPointer<OnboardingPage> eu(this);
    preparando = true;
    erro.reset();
    _atualizar();
    const std::shared_ptr<PartidaDoConvidado> partida = partirOuJuntar(_sessao, naoMostrarDeNovo, _loja);
    const bool terminou = co_await esperarPartida(partida, kPrazoDoConvidadoMs);
    // No member may be touched before this check.
    if (!eu) co_return;
    if (!terminou) {
        // Cleared before the unlimited wait below, so the person can press again, open an account
        // or use a key while the old start runs on.
        preparando = false;
        erro =
            t(u"A preparação demorou demais. Confira a internet e, no Linux, se o chaveiro do sistema está "
              u"disponível. Depois tente novamente.");
        _atualizar();
        // The start runs on; when it still succeeds, the person is in after all.
        while (!partida->fim)
            co_await esperarPartida(partida, std::nullopt);
        // If the person pressed again meanwhile, `preparando` is true and that press, which joined
        // the same start, makes the move itself. A late failure changes nothing here, so the
        // message about the delay stays.
        if (eu && !eu->preparando && !partida->erro) eu->_irParaOChat();
        co_return;
    }
    // The person gets a general text; the error itself was already written out by correr. As the
    // start has ended, the next press begins a new one.
    if (partida->erro) {
        preparando = false;
        erro = t(u"Não consegui preparar o app agora. Confira sua internet e tente de novo.");
        _atualizar();
        co_return;
    }
    // `preparando` stays true on success, so the buttons remain disabled until the chat takes
    // over.
    _irParaOChat();
}

// Serves both account buttons, with `criando` telling them apart. When the account page ends
// without a sign-in, this page stays as it was.
QCoro::Task<> OnboardingPage::_abrirConta(bool criando) {
    QPointer<OnboardingPage> eu(this);
    const bool entrou = co_await ContaPage::abrir(criando, _sessao);
    if (eu && entrou) eu->_irParaOChat();
}

// Only a saved profile leads to the chat; closing the editor without one leaves the person here.
// This path does not start a guest session.
QCoro::Task<> OnboardingPage::_comChave(const Preset* preset) {
    QPointer<OnboardingPage> eu(this);
    const std::optional<ProviderProfile> semPerfil;
    const std::optional<ProviderProfile> salvo = co_await ProviderPage::abrir(preset, semPerfil);
    if (eu && salvo) eu->_irParaOChat();
}
