// The provider page's layout for profiles that run through a vendor's own client: the
// client's state, its installation, the vendor's sign-in and its watch, sign-out and the
// code test. The subscription and its token stay in the client; the page never reads them.

#include "core/app_state/provedores/provedores.h"
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/provedores/atualizacao_provedores.h"
#include "core/registros/presets.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "runtime_oficial/runtime_oficial_versao.h"
#include "ui/base/componentes.h"
#include "ui/base/fileira.h"
#include "ui/base/marca_provedor.h"
#include "ui/base/tema.h"
#include "ui/conta/bloco_de_versao_do_provedor.h"
#include "ui/conta/provider_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The fixed literal is the lookup text, so whatever is added to a sentence, such as the client's
// own message, is joined after the translation.
QString t(const char16_t* texto) {
    return idioma::t(QString::fromUtf16(texto));
}

// The watch on a sign-in asks for the client's state every 3 s and gives up after 10 minutes,
// which is about 200 reads at most.
constexpr qint64 kPassoDaVigiaMs = 3'000;
constexpr qint64 kDuracaoDaVigiaMs = 600'000;

// A small wrapping row of chips.
class LinhaDeFichas : public QWidget {
public:
    explicit LinhaDeFichas(QWidget* pai = nullptr) : QWidget(pai) {}
    // The row becomes the chip's Qt parent, which shows it inside the row and destroys it with the
    // row. The list keeps plain pointers in display order, so a chip must not be deleted while the
    // row still lives. updateGeometry tells the layout that the height may have changed.
    void adicionar(QWidget* w) {
        w->setParent(this);
        _fichas << w;
        updateGeometry();
    }
    // Together with heightForWidth this lets the parent layout ask how tall the row gets at a
    // given width, as the chips wrap onto more lines when it narrows.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override { return _arrumar(largura, false); }
    QSize sizeHint() const override { return {300, heightForWidth(300)}; }
    // A minimum width of 0 lets the page shrink freely. The height is for the present width, or
    // for 300 px before the row has been given one.
    QSize minimumSizeHint() const override { return {0, heightForWidth(width() > 0 ? width() : 300)}; }

protected:
    void resizeEvent(QResizeEvent*) override { _arrumar(width(), true); }

private:
    // One walk both measures and places: with aplicar false it just returns the height, with true
    // it also moves the chips, so the height asked for and the real layout cannot differ. At width
    // 200, chips of 90, 80 and 60 by 24 px put the first two at x = 0 and 96; the third would end
    // at 242, so it wraps to y = 30 and the height is 54. An empty row has height 0.
    int _arrumar(int largura, bool aplicar) const {
        int x = 0, y = 0, linha = 0;
        for (QWidget* w : _fichas) {
            const QSize s = w->sizeHint();
            // A chip wider than the row is cut to the row's width, and the lower bound of 1 keeps
            // the width positive when the row has none.
            const int lw = std::min(s.width(), std::max(1, largura));
            // The x > 0 test keeps a chip that starts a line on that line, however wide it is, so
            // no empty line is left above it.
            if (x > 0 && x + lw > largura) {
                x = 0;
                y += linha + 6;
                linha = 0;
            }
            if (aplicar) w->setGeometry(x, y, lw, s.height());
            x += lw + 6;
            linha = std::max(linha, s.height());
        }
        return y + linha;
    }
    QList<QWidget*> _fichas;
};

} // namespace

// Builds the official layout from the state at this moment: the profile, the last state read from
// the client and whether an operation is running. The widgets do not follow later changes by
// themselves, which is why the methods below call _atualizarVista after changing that state.
void ProviderPage::_montarOficial(QVBoxLayout* coluna) {
    const tema::Cores& cores = tema::atual().cores();
    const QColor verde(tema::fixas::encontrado);

    // Header
    auto* cabeca = new QHBoxLayout;
    cabeca->setSpacing(tema::espaco::m);
    cabeca->addWidget(new MarcaDoProvedor(pParaTeste.model, pParaTeste, 44), 0, Qt::AlignTop);
    auto* nomes = new QVBoxLayout;
    nomes->setSpacing(tema::espaco::xs);
    auto* nome = componentes::rotulo(pParaTeste.name, "tituloDePagina");
    nome->setObjectName(QStringLiteral("nomeDoPerfil"));
    nomes->addWidget(nome);
    // The preset may not be found, and then the header shows the name alone.
    if (const Preset* preset = presets::presetById(pParaTeste.presetId);
        preset && !preset->description.isEmpty())
        nomes->addWidget(componentes::rotulo(idioma::t(preset->description), "secundario"));
    cabeca->addLayout(nomes, 1);
    coluna->addLayout(cabeca);

    // The client's state
    const std::optional<EstadoRuntimeOficial>& e = estadoContaParaTeste;
    const bool conectado = e && e->conectado;
    const bool semCliente = e && !e->instalado;
    auto* caixa = new QFrame;
    caixa->setObjectName(QStringLiteral("estadoDaConta"));
    caixa->setProperty("papel", QStringLiteral("cartao"));
    auto* linha = new QHBoxLayout(caixa);
    linha->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    linha->setSpacing(tema::espaco::m);
    auto* icone = new QLabel;
    icone->setPixmap(
        recursos::iconeDaInterface(conectado ? QStringLiteral("marcado") : QStringLiteral("escudo"),
                                   conectado ? verde : cores.naSuperficieVariante)
            .pixmap(24, 24));
    linha->addWidget(icone, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xxs);
    auto* titulo = componentes::rotulo(conectado    ? t(u"Conectado")
                                       : semCliente ? t(u"Cliente oficial não instalado")
                                                    : t(u"Conta não conectada"),
                                       "tituloDeLista");
    titulo->setObjectName(QStringLiteral("tituloDoEstado"));
    textos->addWidget(titulo);
    auto* detalhe = componentes::rotulo(
        e ? e->mensagem : t(u"A assinatura e o token permanecem no cliente oficial deste computador."),
        "secundario");
    detalhe->setObjectName(QStringLiteral("mensagemDoEstado"));
    // Room for three lines of the client's message plus 4 px, so a long one does not stretch the
    // card.
    detalhe->setMaximumHeight(detalhe->fontMetrics().lineSpacing() * 3 + 4);
    textos->addWidget(detalhe);
    linha->addLayout(textos, 1);
    // While an operation runs, a moving bar takes the place of the action button, so a second one
    // cannot be started from this card.
    if (ocupadoParaTeste) {
        auto* giro = new QProgressBar;
        giro->setObjectName(QStringLiteral("ocupado"));
        // A range of 0 to 0 makes Qt show a busy indicator with no percentage.
        giro->setRange(0, 0);
        giro->setTextVisible(false);
        giro->setFixedSize(40, 6);
        linha->addWidget(giro, 0, Qt::AlignVCenter);
    } else if (conectado) {
        auto* sair = componentes::botao(t(u"Desconectar"));
        sair->setObjectName(QStringLiteral("desconectar"));
        connect(sair, &QPushButton::clicked, this, [this] {
            assincrono::soltar(_desconectarContaOficial(),
                               u"[provedores] nao desconectei a conta oficial: "_qs);
        });
        linha->addWidget(sair, 0, Qt::AlignVCenter);
    } else {
        // One handler serves both labels: conectarContaOficialParaTeste reads the state again and
        // opens the install dialog by itself when the client is missing.
        auto* entrar = componentes::botao(semCliente ? t(u"Instalar") : t(u"Conectar"), "preenchido");
        entrar->setObjectName(semCliente ? QStringLiteral("instalar") : QStringLiteral("conectar"));
        connect(entrar, &QPushButton::clicked, this, [this] {
            assincrono::soltar(conectarContaOficialParaTeste(),
                               u"[provedores] nao conectei a conta oficial: "_qs);
        });
        linha->addWidget(entrar, 0, Qt::AlignVCenter);
    }
    coluna->addWidget(caixa);

    // The block needs an installed client to speak about, so it waits for a state that has been
    // read and says so.
    if (e && e->instalado)
        coluna->addWidget(new BlocoDeVersaoDoProvedor(pParaTeste.runtimeId, false, nullptr, _naTela));

    if (conectado && !pParaTeste.models.isEmpty()) {
        coluna->addWidget(componentes::rotulo(t(u"Modelos disponíveis"), "legenda"));
        auto* fichas = new LinhaDeFichas;
        fichas->setObjectName(QStringLiteral("modelosDaConta"));
        for (const QString& m : std::as_const(pParaTeste.models)) {
            // The profile's current model gets its own object name and the highlighted colours;
            // the others share the neutral ones.
            const bool padrao = m == pParaTeste.model;
            auto* ficha = componentes::rotulo(_provedores.rotuloDoModelo(m, pParaTeste.presetId));
            ficha->setWordWrap(false);
            ficha->setObjectName(padrao ? QStringLiteral("modeloPadrao") : QStringLiteral("modelo"));
            ficha->setStyleSheet(
                QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 3px 10px;")
                    .arg(tema::css(padrao ? cores.naContainerPrimario : cores.naSuperficie),
                         tema::css(padrao ? cores.containerPrimario : cores.superficieVariante)));
            fichas->adicionar(ficha);
        }
        coluna->addWidget(fichas);
    }

    auto* botoes = new QHBoxLayout;
    botoes->setSpacing(tema::espaco::m);
    auto* atualizar = componentes::botao(t(u"Atualizar status"), "contorno");
    atualizar->setObjectName(QStringLiteral("atualizarStatus"));
    atualizar->setEnabled(!ocupadoParaTeste);
    connect(atualizar, &QPushButton::clicked, this, [this] {
        assincrono::soltar(_carregarEstadoConta(), u"[provedores] nao li o estado do cliente oficial: "_qs);
    });
    _testar = componentes::botao(t(u"Testar Code"), "preenchido");
    _testar->setObjectName(QStringLiteral("testarCode"));
    connect(_testar, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_test(), u"[provedores] o teste falhou: "_qs); });
    botoes->addWidget(atualizar);
    botoes->addWidget(_testar);
    botoes->addStretch();
    coluna->addLayout(botoes);

    coluna->addWidget(componentes::rotulo(
        t(u"Este perfil usa somente o cliente oficial. Modelos, autenticação e limites são definidos pelo "
          u"provedor; "
          u"não há URL, chave de API, temperatura ou ajustes de modelo para editar aqui."),
        "legenda"));

    // Two empty holders, one for the status and one for the card. Their layouts are kept in
    // members so that content can be put in after this method has returned, and the zero margins
    // keep them from adding space of their own.
    auto* status = new QWidget;
    _lugarDoStatus = new QVBoxLayout(status);
    _lugarDoStatus->setContentsMargins(0, 0, 0, 0);
    coluna->addWidget(status);
    auto* cartao = new QWidget;
    _lugarDoCartao = new QVBoxLayout(cartao);
    _lugarDoCartao->setContentsMargins(0, 0, 0, 0);
    coluna->addWidget(cartao);
}

// Reads the client's state and version and brings the page in line with them. The page's first
// load, the login watch, the refresh button and a finished update can overlap, so calls are
// merged: ten calls during one read lead to one more read, not ten.
QCoro::Task<> ProviderPage::_carregarEstadoConta() {
    if (!ehOficial()) co_return;
    // One read in flight: a call meanwhile asks for one more read after it, and an answer
    // older than a state set since (by a test, a sign-out) is dropped.
    if (_lendoEstado) {
        _releitura = true;
        co_return;
    }
    QPointer<ProviderPage> eu(this);
    _lendoEstado = true;
    do {
        _releitura = false;
        // The number is taken before the wait. Whoever sets the state meanwhile raises
        // _geracaoDoEstado, the numbers stop matching, and the older answer is thrown away below.
        const quint64 geracao = ++_geracaoDoEstado;
        ++_leiturasIniciadas;
        const QString runtime = pParaTeste.runtimeId;
        // Both reads are started before either is awaited, so the wait is about as long as the
        // slower one and not the sum of the two.
        auto lerEstado = RuntimeOficial::estado(runtime);
        auto lerVersao = RuntimeOficial::versaoInstalada(runtime);
        const EstadoRuntimeOficial novo = co_await std::move(lerEstado);
        const QString versao = co_await std::move(lerVersao);
        // Comes before any member is touched, as the page may have been destroyed during the two
        // waits.
        if (!eu) co_return;
        // In a do-while, continue jumps to the condition at the bottom. A dropped answer thus
        // leads to another read if one was asked for, and otherwise leaves the loop.
        if (_fechado || geracao != _geracaoDoEstado) continue;
        // Taken before the new state is stored; the comparison at the end of the loop needs the
        // old value to see the moment of connecting.
        const bool antes = estadoContaParaTeste && estadoContaParaTeste->conectado;
        // The login watch reads every few seconds: an answer that changes nothing shown
        // leaves the layout (and the version block, which asks the updater once) in place.
        const bool mudou = !estadoContaParaTeste || !(*estadoContaParaTeste == novo) ||
                           _versaoInstalada != versao || (novo.conectado && aguardandoLoginParaTeste);
        estadoContaParaTeste = novo;
        _versaoInstalada = versao;
        // The sign-in the page was waiting for has come through, so the waiting flag and its
        // message go away together.
        if (novo.conectado && aguardandoLoginParaTeste) {
            aguardandoLoginParaTeste = false;
            mensagemParaTeste.reset();
        }
        // Once connected there is nothing left to watch for. Clearing the start time also makes a
        // tick that still arrives count as outside the watch.
        if (novo.conectado) {
            if (vigiaParaTeste) vigiaParaTeste->parar();
            _inicioDaVigia.reset();
        }
        if (mudou) _atualizarVista();
        // The models are fetched on the change from not connected to connected, and not at each
        // refresh of an account that already was.
        if (novo.conectado && !antes) {
            co_await _recarregarModelosDaConta();
            if (!eu) co_return;
        }
    } while (_releitura && !_fechado);
    _lendoEstado = false;
}

// Refreshes the account's model list by one of two ways. A profile the service already holds is
// refreshed there and then copied back to the page; one not saved yet is asked of the client
// directly, with a copy of the page's profile. The page is redrawn even after a failure.
QCoro::Task<> ProviderPage::_recarregarModelosDaConta() {
    QPointer<ProviderPage> eu(this);
    try {
        std::optional<ProviderProfile> guardado;
        for (const ProviderProfile& p : _provedores.provedores())
            if (p.id == pParaTeste.id) guardado = p;
        if (guardado) {
            // A copy of its own, because the service's list may change while the fetch is waiting.
            // For the same reason the list is searched again afterwards instead of keeping a
            // reference into it.
            const ProviderProfile buscar = *guardado;
            co_await _provedores.buscarModelos(buscar);
            if (!eu) co_return;
            // Just the three model fields are taken over, so other values held by the page's
            // profile are left as they are.
            for (const ProviderProfile& p : _provedores.provedores())
                if (p.id == pParaTeste.id) {
                    pParaTeste.models = p.models;
                    pParaTeste.model = p.model;
                    pParaTeste.modelInfo = p.modelInfo;
                    _modelo->setText(pParaTeste.model);
                }
        } else {
            // The model and its info are read back from this same copy after the call, next to the
            // returned list, so the three are replaced together and only when the call succeeded.
            ProviderProfile perfil = pParaTeste;
            const QStringList modelos = co_await RuntimeOficial::modelos(perfil);
            if (!eu) co_return;
            pParaTeste.models = modelos;
            pParaTeste.model = perfil.model;
            pParaTeste.modelInfo = perfil.modelInfo;
        }
    } catch (...) {
        // The previous list stays.
    }
    if (eu) _atualizarVista();
}

// Acts on the end of an update and on no other change. If the updater is seen as idle, updating,
// updating, idle, the first three calls just record the value and the fourth reads the state
// again.
void ProviderPage::_atualizacaoMudou() {
    const bool agora = _naTela.atualizador.estadoDe(pParaTeste.runtimeId).atualizando;
    const bool terminou = _atualizandoVisto && !agora;
    // Stored before the early return, or the next call would compare with an outdated value and
    // miss the end of the update.
    _atualizandoVisto = agora;
    if (!terminou || _fechado) return;
    // The id and the client must both match, since the page may have moved to another client than
    // the one saved under this id.
    for (const ProviderProfile& p : _provedores.provedores())
        if (p.id == pParaTeste.id && p.runtimeId == pParaTeste.runtimeId) pParaTeste.modelInfo = p.modelInfo;
    assincrono::soltar(_carregarEstadoConta(), u"[provedores] nao li o estado do cliente oficial: "_qs);
}

// Saves the profile and then makes it the active one, in that order, so the active id belongs to a
// profile already stored. The form is read before the first wait, while the page surely exists.
// Errors pass to the caller.
QCoro::Task<> ProviderPage::_salvarPerfilOficial() {
    const ProviderProfile perfil = _collect();
    // The service outlives the page, which may be gone after the first wait.
    Provedores& provedores = _provedores;
    co_await provedores.salvarProvedor(perfil);
    const QString id = perfil.id;
    co_await provedores.definirProvedorAtivo(id);
}

// The whole way to a connected account: read the state, install the client if it is missing, save
// and activate the profile, start the vendor's login, open its page and begin the watch. An error
// at any step lands in the one catch below, which shows it and lets the page become usable again.
QCoro::Task<> ProviderPage::conectarContaOficialParaTeste() {
    if (ocupadoParaTeste) co_return;
    QPointer<ProviderPage> eu(this);
    ocupadoParaTeste = true;
    _atualizarVista();
    const QString runtime = pParaTeste.runtimeId;
    try {
        EstadoRuntimeOficial e = co_await RuntimeOficial::estado(runtime);
        if (!eu) co_return;
        // Raised each time the state is set here, so that a read started earlier by
        // _carregarEstadoConta cannot put its older answer on top.
        ++_geracaoDoEstado;
        estadoContaParaTeste = e;
        _atualizarVista();
        // Turns false when the install dialog closes without an installed client. Nothing is saved
        // and no message is shown then; the page just stops being busy.
        bool seguir = true;
        if (!e.instalado) {
            const QString nome = pParaTeste.name;
            const bool instalado = co_await DialogoInstalacaoOficial::abrir(this, runtime, nome);
            if (!eu) co_return;
            seguir = instalado;
            if (instalado) {
                // The dialog's word is not enough: the client is asked again, and if it still does
                // not report itself as installed, its own message becomes the error.
                e = co_await RuntimeOficial::estado(runtime);
                if (!eu) co_return;
                ++_geracaoDoEstado;
                estadoContaParaTeste = e;
                _atualizarVista();
                if (!e.instalado) throw FalhaRuntimeOficial(e.mensagem);
            }
        }
        if (seguir && e.conectado) {
            co_await _salvarPerfilOficial();
            if (!eu) co_return;
            _definirMensagem(t(u"Conta já conectada no cliente oficial. ") + e.mensagem, true);
        } else if (seguir) {
            // The profile is saved before the login starts, so it is kept even if the person
            // leaves the browser page unfinished.
            co_await _salvarPerfilOficial();
            if (!eu) co_return;
            const InicioLoginOficial inicio = co_await RuntimeOficial::iniciarLogin(runtime);
            if (!eu) co_return;
            // A login may come without an address; there is then nothing to open and the message
            // alone guides the person.
            if (inicio.endereco) {
                // Only a secure address (or one on this computer) is opened.
                if (!runtime_oficial::enderecoSeguroParaAbrir(*inicio.endereco))
                    throw FalhaRuntimeOficial(
                        t(u"O endereço de login recebido não é seguro e não foi aberto."));
                bool abriu = false;
                try {
                    // An opener that throws and one that returns false end the same way, in the
                    // single error below.
                    abriu = abridorDeEnderecos()(QUrl(*inicio.endereco));
                } catch (...) {
                }
                if (!abriu) throw FalhaRuntimeOficial(t(u"Não consegui abrir a página oficial de login."));
            }
            _definirMensagem(idioma::t(inicio.mensagem), true);
            // If the login turns out to be done already, no watch is started.
            if (!inicio.jaConectado) {
                // Set before the watch begins: _carregarEstadoConta looks at this flag to know
                // that a connected answer ends a login and should clear its message.
                aguardandoLoginParaTeste = true;
                _vigiarLogin();
            }
        }
    } catch (...) {
        if (!eu) co_return;
        _mensagemDe(std::current_exception());
    }
    // Reached after success, failure and a declined install alike. The early returns above are for
    // a page that no longer exists, so a living page does not stay busy.
    if (!eu) co_return;
    ocupadoParaTeste = false;
    _atualizarVista();
}

// Starts the watch or restarts it with a full 10 minutes. The timer and its connection are made
// once and reused; connecting again at each login would cause several reads per tick.
void ProviderPage::_vigiarLogin() {
    if (vigiaParaTeste) vigiaParaTeste->parar();
    _inicioDaVigia = relogio::agoraMs();
    if (!vigiaParaTeste) {
        vigiaParaTeste = std::make_unique<relogio::Temporizador>();
        vigiaParaTeste->setRepetir(true);
        connect(vigiaParaTeste.get(), &relogio::Temporizador::disparou, this, [this] {
            // An elapsed time of exactly 600,000 ms still counts as inside. With no start time,
            // which is how a finished login leaves it, the watch stops.
            const bool dentro = _inicioDaVigia && relogio::agoraMs() - *_inicioDaVigia <= kDuracaoDaVigiaMs;
            if (_fechado || !dentro) {
                vigiaParaTeste->parar();
                return;
            }
            // A tick during a slow read does not start a second one; it just asks for one more
            // after it.
            assincrono::soltar(_carregarEstadoConta(),
                               u"[provedores] nao li o estado do cliente oficial: "_qs);
        });
    }
    vigiaParaTeste->iniciar(kPassoDaVigiaMs);
}

// Asks first, and marks the page as busy only after a yes, so a refusal leaves the page as it was.
QCoro::Task<> ProviderPage::_desconectarContaOficial() {
    if (ocupadoParaTeste) co_return;
    QPointer<ProviderPage> eu(this);
    const QString titulo = t(u"Desconectar conta oficial?");
    const QString texto =
        t(u"Isso encerra a sessão deste provedor neste computador. O cliente continua instalado e "
          u"você pode conectar novamente quando quiser.");
    const QString confirmar = t(u"Desconectar");
    // Kept in a local so that the callable outlives the wait on the question it asks.
    const Confirmacao pedir = confirmacao();
    const bool sim = co_await pedir(this, titulo, texto, confirmar);
    if (!eu || !sim) co_return;
    ocupadoParaTeste = true;
    mensagemParaTeste.reset();
    _atualizarVista();
    const QString runtime = pParaTeste.runtimeId;
    try {
        const ResultadoLogoutRuntime r = co_await RuntimeOficial::desconectar(_naTela.usoDaConta, runtime);
        if (!eu) co_return;
        // A sign-out that was not completed keeps the state last read; its message is shown in
        // both cases.
        if (r.concluido) {
            // The new state is written here without asking the client again, and raising the
            // number first makes a read still under way drop its answer, which might still say
            // connected.
            ++_geracaoDoEstado;
            estadoContaParaTeste = EstadoRuntimeOficial{true, false, idioma::t(r.mensagem),
                                                        runtime == u"codex" || runtime == u"claude"};
        }
        _definirMensagem(idioma::t(r.mensagem), true);
    } catch (...) {
        if (!eu) co_return;
        _mensagemDe(std::current_exception());
    }
    if (!eu) co_return;
    ocupadoParaTeste = false;
    _atualizarVista();
}
