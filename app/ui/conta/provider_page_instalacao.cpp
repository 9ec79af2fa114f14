// The official client's install dialog: it shows the exact command and the folder it installs
// in, runs the vendor's installer only when the person asks, shows an estimated progress with
// elapsed and remaining time, and closes with whether the client ended installed.

#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "runtime_oficial/runtime_oficial_versao.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/conta/provider_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace {

// Turns a UTF-16 literal into a QString and looks it up in the current language. Placeholders such
// as {nome} are filled by the callers after this returns, so the text used for the lookup stays
// the fixed literal.
QString t(const char16_t* texto) {
    return idioma::t(QString::fromUtf16(texto));
}

// A brain badge travelling from the left toward a cloud at the right edge and back, out in
// the first half of each cycle and back in the second; three dots of rising opacity stay
// at the start of its path.
class CerebroBuscandoNuvem : public QWidget {
public:
    explicit CerebroBuscandoNuvem(QWidget* pai = nullptr) : QWidget(pai) {
        setObjectName(QStringLiteral("cerebroBuscandoNuvem"));
        setFixedHeight(52);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Receives the animation's value, 0 to 1, on each step. It stores the value and asks for a
    // repaint; the drawing itself happens later in paintEvent, which reads _fase.
    void definirFase(double fase) {
        _fase = fase;
        update();
    }
    // How far the badge travels at this width: the width less 84 px, kept to 20..320.
    static double percurso(int largura) { return std::clamp(double(largura) - 84.0, 20.0, 320.0); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const tema::Cores& c = tema::atual().cores();
        // A triangle wave: phases 0.25 and 0.75 both give 0.5, and phases 0 and 1 both give 0. The
        // loop can therefore jump from 1 back to 0 without the badge jumping on screen.
        const double ida = _fase < 0.5 ? _fase * 2 : (1.0 - _fase) * 2;
        // The 84 px taken off in percurso pay for this 4 px start, the 36 px badge and the cloud's
        // 40 px from the right, leaving 4 px between badge and cloud at full reach. At width 300
        // the badge goes to x = 220 and ends at 256, with the cloud starting at 260. Changing one
        // of these sizes means changing the others.
        const double x = 4 + percurso(width()) * ida;
        for (int i = 0; i < 3; ++i) {
            QColor ponto = c.primaria;
            // Opacity 0.25, 0.5 and 0.75 for the dots centred at x = 14, 24 and 34.
            ponto.setAlphaF(0.25 + 0.25 * i);
            p.setBrush(ponto);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(14 + i * 10, 26), 2.5, 2.5);
        }
        recursos::iconeDaInterface(QStringLiteral("nuvem"), c.naSuperficieVariante)
            .paint(&p, QRect(width() - 40, 10, 32, 32));
        // Drawn after the dots on purpose: at rest the badge spans x 4 to 40 and covers all three,
        // and they come into view as it leaves.
        QColor fundo = c.containerPrimario;
        p.setBrush(fundo);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(x, 8, 36, 36));
        // A 20 px icon inset 8 px on each side of the 36 px circle; the two must keep the same
        // truncated or exact x to stay centred.
        recursos::iconeDaInterface(QStringLiteral("cerebro"), c.naContainerPrimario)
            .paint(&p, QRect(int(x) + 8, 16, 20, 20));
    }

private:
    double _fase = 0;
};

} // namespace

// Builds every widget once and leaves what is shown, enabled and coloured to _redesenhar. The
// install does not start here: the constructor reads the command, and a button has to be pressed
// before anything is run.
DialogoInstalacaoOficial::DialogoInstalacaoOficial(QString runtimeId, QString nome, QWidget* pai,
                                                   tema::Avisos& avisos)
    : QWidget(pai), _runtimeId(std::move(runtimeId)), _nome(std::move(nome)) {
    setObjectName(QStringLiteral("dialogoInstalacaoOficial"));
    _relogio = std::make_unique<relogio::Temporizador>();
    _relogio->setRepetir(true);
    // The elapsed and remaining times change even when the installer reports nothing, so the tick
    // redraws the dialog by itself. Outside an attempt a tick does nothing.
    connect(_relogio.get(), &relogio::Temporizador::disparou, this, [this] {
        if (_instalando) _redesenhar();
    });
    _animacao = new QVariantAnimation(this);
    _animacao->setStartValue(0.0);
    _animacao->setEndValue(1.0);
    _animacao->setDuration(2200);
    // A loop count of -1 repeats until stop() is called, so the end of an attempt and the closing
    // of the dialog each have to stop it. One cycle of 2200 ms is 1100 ms out and 1100 ms back.
    _animacao->setLoopCount(-1);

    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::m);
    auto* cabeca = new QHBoxLayout;
    _icone = new QLabel;
    cabeca->addWidget(_icone);
    _titulo = componentes::rotulo(t(u"Instalar {nome}").replace(u"{nome}"_qs, _nome), "tituloDeDialogo");
    cabeca->addWidget(_titulo, 1);
    coluna->addLayout(cabeca);
    coluna->addWidget(componentes::rotulo(t(u"O Lumora usa somente o instalador oficial do fabricante. Senha "
                                            u"e token continuam fora do Lumora."),
                                          "secundario"));
    // What will run, word for word, and where it puts the client, before anything runs.
    auto* comandoTitulo = componentes::rotulo(t(u"Comando que será executado:"), "tituloDeLista");
    comandoTitulo->setObjectName(QStringLiteral("tituloDoComando"));
    coluna->addWidget(comandoTitulo);
    _comandoRotulo = componentes::textoSimples(t(u"Lendo a versão mais nova no registro do npm…"),
                                               tema::Papel::monoespacado, tema::atual().cores().naSuperficie);
    _comandoRotulo->setObjectName(QStringLiteral("comando"));
    _comandoRotulo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long path breaks at its words; the box (its margins, not a style sheet's padding, which
    // a wrapped label's height does not count) holds it whole.
    _comandoRotulo->setWordWrap(true);
    _comandoRotulo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _caixaDoComando = new QFrame;
    _caixaDoComando->setObjectName(QStringLiteral("caixaDoComando"));
    auto* dentro = new QVBoxLayout(_caixaDoComando);
    dentro->setContentsMargins(tema::espaco::m, tema::espaco::m, tema::espaco::m, tema::espaco::m);
    dentro->addWidget(_comandoRotulo);
    _caixaDoComando->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    coluna->addWidget(_caixaDoComando);
    _ondeRotulo = componentes::rotulo(QString(), "secundario");
    _ondeRotulo->setObjectName(QStringLiteral("ondeInstala"));
    coluna->addWidget(_ondeRotulo);
    _avisoDoPacote =
        componentes::rotulo(t(u"O npm baixa o pacote oficial do registro, confere a integridade dele e "
                              u"roda os scripts de instalação que o pacote trouxer."),
                            "legenda");
    _avisoDoPacote->setObjectName(QStringLiteral("avisoDoPacote"));
    coluna->addWidget(_avisoDoPacote);
    auto* cerebro = new CerebroBuscandoNuvem;
    _cerebroBuscandoNuvem = cerebro;
    // The badge is the connection's context object, so the lambda holding its raw pointer is
    // disconnected when the badge is destroyed.
    connect(_animacao, &QVariantAnimation::valueChanged, cerebro,
            [cerebro](const QVariant& v) { cerebro->definirFase(v.toDouble()); });
    coluna->addWidget(cerebro);
    auto* linha = new QHBoxLayout;
    _percentual = componentes::rotulo(QString(), "tituloDeLista");
    _percentual->setObjectName(QStringLiteral("percentual"));
    _percentual->setWordWrap(false);
    _etapaRotulo = componentes::rotulo(QString(), "secundario");
    _etapaRotulo->setObjectName(QStringLiteral("etapa"));
    _etapaRotulo->setWordWrap(false);
    linha->addWidget(_percentual);
    linha->addStretch();
    linha->addWidget(_etapaRotulo);
    coluna->addLayout(linha);
    _barra = new QProgressBar;
    _barra->setObjectName(QStringLiteral("barra"));
    // Steps of a tenth of a percent, so the thin bar moves smoothly between whole percents;
    // _redesenhar multiplies the fraction by 1000 to match.
    _barra->setRange(0, 1000);
    _barra->setTextVisible(false);
    _barra->setFixedHeight(6);
    coluna->addWidget(_barra);
    _tempoRotulo = componentes::rotulo(QString(), "legenda");
    _tempoRotulo->setObjectName(QStringLiteral("tempo"));
    coluna->addWidget(_tempoRotulo);
    // Kept in a local and not in a member: _redesenhar finds this label again by its object name,
    // so the name here and the one there must stay equal. The scroll area below works the same
    // way.
    auto* etapaTitulo = componentes::rotulo(QString(), "tituloDeLista");
    etapaTitulo->setObjectName(QStringLiteral("tituloDaEtapa"));
    coluna->addWidget(etapaTitulo);
    _detalhe = componentes::rotulo(QString(), "secundario");
    _detalhe->setObjectName(QStringLiteral("detalhe"));
    _detalhe->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _detalhe->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A failed installer's last lines can run long: they scroll in place, none cut off.
    auto* rolagem = new QScrollArea;
    rolagem->setObjectName(QStringLiteral("rolagemDoDetalhe"));
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setWidget(_detalhe);
    rolagem->viewport()->setAutoFillBackground(false);
    _detalhe->setAutoFillBackground(false);
    coluna->addWidget(rolagem);
    _nota = componentes::rotulo(
        t(u"O instalador oficial não informa bytes; percentual e tempo são estimados."), "legenda");
    coluna->addWidget(_nota);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    _tentarDeNovo = componentes::botao(t(u"Tentar novamente"));
    _tentarDeNovo->setObjectName(QStringLiteral("tentarNovamente"));
    connect(_tentarDeNovo, &QPushButton::clicked, this, [this] {
        // The coroutine lambda captures nothing and gets the dialog as a parameter. Parameters are
        // copied into the coroutine's frame, while captures would live in the lambda object, which
        // is gone when the click handler returns.
        auto tentar = [](QPointer<DialogoInstalacaoOficial> d) -> QCoro::Task<> {
            if (d) co_await d->instalarParaTeste();
        };
        // The task is started by the call and goes on after this handle is dropped. A retry takes
        // the same path as the first attempt, which clears the old result itself.
        [[maybe_unused]] auto emCurso = tentar(this);
    });
    _cancelar = componentes::botao(t(u"Cancelar"));
    _cancelar->setObjectName(QStringLiteral("cancelarOuFechar"));
    // Cancel, Close and Continue share one handler; what the dialog reports comes from _resultado
    // and not from which button was pressed.
    connect(_cancelar, &QPushButton::clicked, this, &DialogoInstalacaoOficial::_fechar);
    _continuar = componentes::botao(t(u"Continuar"), "preenchido");
    _continuar->setObjectName(QStringLiteral("continuar"));
    connect(_continuar, &QPushButton::clicked, this, &DialogoInstalacaoOficial::_fechar);
    _instalar = componentes::botao(t(u"Instalar"), "preenchido");
    _instalar->setObjectName(QStringLiteral("instalar"));
    connect(_instalar, &QPushButton::clicked, this, [this] {
        auto instalar = [](QPointer<DialogoInstalacaoOficial> d) -> QCoro::Task<> {
            if (d) co_await d->instalarParaTeste();
        };
        [[maybe_unused]] auto emCurso = instalar(this);
    });
    botoes->addWidget(_tentarDeNovo);
    botoes->addWidget(_cancelar);
    botoes->addWidget(_continuar);
    botoes->addWidget(_instalar);
    coluna->addLayout(botoes);
    // The command's box takes the theme's colours again when the theme changes.
    connect(&avisos, &tema::Avisos::mudou, this, [this] { _redesenhar(); });
    // The first redraw and the command read come last because both touch the widgets made above.
    // The read can reach _redesenhar as well, so no widget may be created after it.
    _redesenhar();
    [[maybe_unused]] auto lendo = _lerComando();
}

// The number of lines the command wraps into depends on the width, so its minimum height is worked
// out again on each resize.
void DialogoInstalacaoOficial::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    _ajustarComando();
}

// Gives the wrapped command label the height it needs at the width it really gets: the dialog's
// width less the side margins of the outer layout and of the box. With margins of 20 outside and
// 10 inside, a 480 px dialog would leave 420 px for the text.
void DialogoInstalacaoOficial::_ajustarComando() {
    // A wrapped label's own hint is for another width: the layout would squeeze its lines.
    const QMargins fora = layout() ? layout()->contentsMargins() : QMargins();
    const QMargins dentro = _caixaDoComando->layout()->contentsMargins();
    const int largura = width() - fora.left() - fora.right() - dentro.left() - dentro.right();
    // A dialog not yet laid out or too narrow leaves nothing for the text; the former minimum is
    // then kept instead of asking for the height of a negative width.
    if (largura > 0) _comandoRotulo->setMinimumHeight(_comandoRotulo->heightForWidth(largura));
}

// Fetches the command and stores it in _comando. A failure is stored too, as a command whose
// recusa holds the reason, so _comando is filled after either outcome and _redesenhar can tell
// "still reading" (empty) from "refused" (filled, with recusa set).
QCoro::Task<> DialogoInstalacaoOficial::_lerComando() {
    QPointer<DialogoInstalacaoOficial> eu(this);
    // The answer is gathered in a local, and the dialog's fields are written after the check
    // below, since the dialog can be destroyed during the wait.
    ComandoDeInstalacao c;
    try {
        c = co_await RuntimeOficial::comandoDeInstalacao(_runtimeId);
    } catch (const FalhaRuntimeOficial& f) {
        c.recusa = f.mensagem();
    } catch (const std::exception& e) {
        c.recusa = QString::fromUtf8(e.what());
    }
    // The order matters: eu has to be tested before _fechado is read through it. A closed dialog
    // keeps its last look until it is destroyed.
    if (!eu || eu->_fechado) co_return;
    eu->_comando = std::move(c);
    eu->_redesenhar();
}

// Covers a dialog destroyed without passing through _fechar, for instance along with its parent.
// _fechar clears _instalando, so an install it has cancelled is not cancelled a second time here.
DialogoInstalacaoOficial::~DialogoInstalacaoOficial() {
    if (_relogio) _relogio->parar();
    if (_instalando) RuntimeOficial::cancelarInstalacao();
}

// Shows the dialog in a panel and waits for the answer. The dialog emits terminou, the lambda
// closes the panel with that bool, and the bool comes back as the panel's result. A panel that
// ends with no result counts as not installed.
QCoro::Task<bool> DialogoInstalacaoOficial::abrir(QWidget* contexto, QString runtimeId, QString nome) {
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 480;
    opcoes.altura = 640;
    opcoes.dispensavel = false;
    auto construir = [runtimeId, nome](largura::Painel& painel) -> QWidget* {
        auto* d = new DialogoInstalacaoOficial(runtimeId, nome);
        // The panel may go away before the dialog emits, so it is held by a QPointer and tested
        // before fechar is called.
        QPointer<largura::Painel> p(&painel);
        QObject::connect(d, &DialogoInstalacaoOficial::terminou, d, [p](bool instalado) {
            if (p) p->fechar(instalado);
        });
        return d;
    };
    const auto r = co_await largura::abrirPainel(contexto, std::move(construir), opcoes);
    co_return r && r->toBool();
}

// Runs one attempt from start to end, for both Instalar and Tentar novamente. It resets the state
// of the previous attempt, starts the clocks, waits for the installer and stores a result; on the
// way _redesenhar turns that state into what is seen.
QCoro::Task<> DialogoInstalacaoOficial::instalarParaTeste() {
    if (_instalando) co_return;
    QPointer<DialogoInstalacaoOficial> eu(this);
    // The command run is the one shown: read first when it is not there yet.
    if (!_comando) {
        co_await _lerComando();
        // _instalando is still false during the wait above, so a second click gets past the first
        // guard too. Whichever call resumes first sets it, and the other stops here, so one
        // installer is started.
        if (!eu || _fechado || _instalando) co_return;
    }
    _relogio->parar();
    _inicioMs = relogio::agoraMs();
    // Zero means "not finished", which makes decorridoMs count up to the present again after an
    // earlier attempt had frozen it.
    _fimMs = 0;
    if (_animacao->state() != QAbstractAnimation::Running) _animacao->start();
    _instalando = true;
    _resultado.reset();
    // A small known fraction to start with, so the first redraw shows step 1 and not step 2, which
    // stands for an unknown fraction.
    _progresso = {t(u"Preparando instalação"), t(u"Conectando ao instalador oficial do fabricante…"), 0.04};
    // Each attempt gets its own number. Progress or a result carrying an older number is ignored,
    // so a late report from attempt 1 cannot overwrite what attempt 2 shows.
    const quint64 tentativa = ++_tentativa;
    _relogio->iniciar(1'000);
    _redesenhar();
    const QString runtime = _runtimeId;
    // Holds the dialog weakly and the attempt by value, since it may be called when the dialog is
    // gone, closed or already on another attempt.
    auto aoProgresso = [eu, tentativa](ProgressoInstalacaoRuntime p) {
        if (!eu || eu->_fechado || eu->_tentativa != tentativa) return;
        // The step's title is translated once here; its detail is translated at each redraw.
        p.etapa = idioma::t(p.etapa);
        eu->_progresso = std::move(p);
        eu->_redesenhar();
    };
    ResultadoInstalacaoRuntime r;
    try {
        r = co_await RuntimeOficial::instalarCom(runtime, aoProgresso, *_comando);
    } catch (const std::exception& e) {
        r = {false, QString::fromUtf8(e.what())};
    }
    if (!eu || eu->_tentativa != tentativa) co_return;
    // All the state is settled before the redraw: _fimMs freezes the elapsed time, and _instalando
    // and _resultado decide which widgets appear. A redraw placed earlier would show a mix of
    // running and finished.
    _relogio->parar();
    _fimMs = relogio::agoraMs();
    _animacao->stop();
    _instalando = false;
    _resultado = r;
    _redesenhar();
}

// Ends the dialog once, whatever the state. A second click finds _fechado set and returns, so
// terminou is emitted once from here.
void DialogoInstalacaoOficial::_fechar() {
    if (_fechado) return;
    // Has to come before _instalando is cleared below, or a running install would go on after the
    // dialog closed.
    if (_instalando) RuntimeOficial::cancelarInstalacao();
    _fechado = true;
    _relogio->parar();
    _animacao->stop();
    // Closing during an attempt finds _resultado empty and reports false, as does closing after a
    // failure. Closing after a success reports true, even through the Fechar button.
    const bool instalado = _resultado && _resultado->sucesso;
    _instalando = false;
    Q_EMIT terminou(instalado);
}

// Zero before the first attempt, the running time during one, and a fixed length after it ends.
// Started at 10,000 and ended at 95,000, it stays at 85,000.
qint64 DialogoInstalacaoOficial::decorridoMs() const {
    if (_inicioMs == 0) return 0;
    return (_fimMs ? _fimMs : relogio::agoraMs()) - _inicioMs;
}

// Blends the elapsed time with the reported fraction, which may be empty. The percentage and the
// bar both come through here, so they agree.
double DialogoInstalacaoOficial::_progressoVisual() const {
    return runtime_oficial::progressoVisualDaInstalacao(decorridoMs(), _progresso.fracao, _runtimeId);
}

// Picks the step from the fraction alone: none gives 2, 0.9 or more gives 3, and anything lower
// gives 1. The starting 0.04 is step 1. The empty case must be tested first, because the next line
// dereferences the optional.
int DialogoInstalacaoOficial::etapa() const {
    if (!_progresso.fracao) return 2;
    return *_progresso.fracao >= 0.9 ? 3 : 1;
}

// Minutes and seconds with two digits each: 125,000 ms is 125 s and gives "02:05". Parts of a
// second are dropped and negative input gives "00:00". Minutes do not roll over into hours, so
// 3,725,000 ms gives "62:05".
QString DialogoInstalacaoOficial::tempo(qint64 ms) {
    const qint64 s = std::max<qint64>(0, ms / 1000);
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// With 42 s gone and 78 s estimated it gives "00:42 decorrido · ~01:18 restante" before
// translation. When the estimate has no remaining time to offer, the second half says it is
// finishing instead. Once there is a result the line is empty.
QString DialogoInstalacaoOficial::linhaDeTempo() const {
    if (_resultado) return {};
    const qint64 decorrido = decorridoMs();
    QString linha = t(u"{tempo} decorrido").replace(u"{tempo}"_qs, tempo(decorrido));
    if (const auto resta = runtime_oficial::tempoRestanteVisualDaInstalacao(decorrido, _runtimeId))
        linha += u" · " + t(u"~{tempo} restante").replace(u"{tempo}"_qs, tempo(*resta));
    else
        linha += u" · " + t(u"Finalizando…");
    return linha;
}

// During an attempt a fraction of 0.256 gives 26 and is marked as estimated. The plain 100% is
// kept for a reported success, and a failure shows a word and no number.
QString DialogoInstalacaoOficial::linhaDePercentual() const {
    if (!_resultado)
        return t(u"{p}% · estimado")
            .replace(u"{p}"_qs, QString::number(std::lround(_progressoVisual() * 100)));
    return _resultado->sucesso ? QStringLiteral("100%") : t(u"Interrompido");
}

// Derives the whole look from _comando, _instalando, _resultado and _progresso, with nothing
// remembered from the previous call. Ticks, progress, theme changes and results can thus call it
// in whatever order. A new visual state belongs here and not in the handlers.
void DialogoInstalacaoOficial::_redesenhar() {
    const tema::Cores& c = tema::atual().cores();
    const QColor verde(tema::fixas::encontrado);
    const bool falhou = _resultado && !_resultado->sucesso;
    const bool deuCerto = _resultado && _resultado->sucesso;
    _icone->setPixmap(recursos::iconeDaInterface(deuCerto ? QStringLiteral("marcado")
                                                 : falhou ? QStringLiteral("erro")
                                                          : QStringLiteral("instalar"),
                                                 deuCerto ? verde
                                                 : falhou ? c.erro
                                                          : c.primaria)
                          .pixmap(26, 26));
    // Before the first attempt only the command, where it goes and the button that runs it.
    const bool antes = !_instalando && !_resultado;
    const bool recusado = _comando && !_comando->recusa.isEmpty();
    // While _comando is empty neither branch runs, and the label keeps the "reading" text the
    // constructor gave it.
    if (_comando && !recusado) {
        _comandoRotulo->setText(_comando->texto());
        _ondeRotulo->setText(t(u"Instala em {pasta}; o programa fica em {programa}.")
                                 .replace(u"{pasta}"_qs, _comando->prefixo)
                                 .replace(u"{programa}"_qs, _comando->executavel));
    } else if (recusado) {
        _comandoRotulo->setText(_comando->recusa);
    }
    _comandoRotulo->setStyleSheet(
        u"color: %1; background: transparent;"_qs.arg(tema::css(recusado ? c.erro : c.naSuperficie)));
    _caixaDoComando->setStyleSheet(u"QFrame#caixaDoComando { background: %1; border-radius: 8px; }"_qs.arg(
        tema::css(c.superficieVariante)));
    // Must follow the setText calls above, as the new text may wrap into a different number of
    // lines.
    _ajustarComando();
    // Once it runs, the command stays in view; where it goes and what npm does were read.
    _ondeRotulo->setVisible(antes && _comando && !recusado);
    _avisoDoPacote->setVisible(antes && !recusado);
    _instalar->setVisible(antes);
    // Disabled while the command is being read and for good when it was refused, so from this
    // button nothing runs that was not shown.
    _instalar->setEnabled(_comando && !recusado);
    for (QWidget* w :
         {static_cast<QWidget*>(_percentual), static_cast<QWidget*>(_barra), static_cast<QWidget*>(_nota)})
        w->setVisible(!antes);
    _cerebroBuscandoNuvem->setVisible(_instalando);
    _percentual->setText(linhaDePercentual());
    // The empty sheet matters as much as the red one: it removes the failure colour when a retry
    // begins. The bar's sheet below does the same.
    _percentual->setStyleSheet(falhou ? QStringLiteral("color: %1;").arg(tema::css(c.erro)) : QString());
    _etapaRotulo->setVisible(!_resultado && !antes);
    _etapaRotulo->setText(t(u"Etapa {n} de 3").replace(u"{n}"_qs, QString::number(etapa())));
    // A finished attempt fills the bar even when it failed; the colour tells the two apart. During
    // an attempt 0.256 becomes 256 of 1000.
    _barra->setValue(_resultado ? 1000 : int(std::lround(_progressoVisual() * 1000)));
    _barra->setStyleSheet(
        falhou ? QStringLiteral("QProgressBar::chunk { background: %1; }").arg(tema::css(c.erro))
               : QString());
    _tempoRotulo->setVisible(!_resultado && !antes);
    _tempoRotulo->setText(linhaDeTempo());
    if (auto* titulo = findChild<QLabel*>(QStringLiteral("tituloDaEtapa"))) {
        titulo->setVisible(!antes);
        titulo->setText(deuCerto ? t(u"Instalação concluída")
                        : falhou
                            ? t(u"A instalação falhou")
                            : (_progresso.etapa.isEmpty() ? t(u"Preparando instalação") : _progresso.etapa));
    }
    // Once there is a result its message replaces the progress detail, so a failed installer's
    // output lands in the scrolling area.
    const QString detalhe = _resultado ? idioma::t(_resultado->mensagem) : idioma::t(_progresso.detalhe);
    _detalhe->setText(detalhe);
    if (auto* rolagem = findChild<QScrollArea*>(QStringLiteral("rolagemDoDetalhe"))) {
        // Nine lines of room for a failure and four otherwise, plus 4 px of slack. Longer text
        // scrolls inside that height and does not push the buttons down.
        const int linhas = falhou ? 9 : 4;
        rolagem->setMaximumHeight(_detalhe->fontMetrics().lineSpacing() * linhas + 4);
    }
    _nota->setVisible(!_resultado && !antes);
    _tentarDeNovo->setVisible(falhou && !_instalando);
    // The button stays in all phases and changes its label: it cancels while the installer runs
    // and otherwise just closes.
    _cancelar->setText(_instalando ? t(u"Cancelar") : t(u"Fechar"));
    _continuar->setVisible(deuCerto);
}
